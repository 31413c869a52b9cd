// The developer's report of one cell, written to "Query.txt" by the query tool's debug click.

#include "gameui/query/VYRQueryTexts.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRConstructionOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "framework/cPXFileWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefPtr.h"
#include "util/cPXDate.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

// The file lies in the current directory under this fixed name: nothing from outside chooses
// where it goes.
constexpr const char* kReportFileName = "Query.txt";
// Closes a block of the report, while the short rule parts entries inside a block. Both carry
// their own line end, so a caller adds none.
constexpr const char* kReportLongRule =
    "|-----------------------------------------------------------\n";
constexpr const char* kReportShortRule = "|----------------------------------------\n";
constexpr const char* kReportSpacer = "| \n";
// A piece is cut at this many characters.
constexpr size_t kReportPieceLimit = 511;

// The stream QueryDumpPrintf writes to, not owned here. It is null unless a cVYRQueryTextSink is
// alive, and text printed then is dropped.
cIKWWriteStream* gReportSink = nullptr;

// Indexed by the lot's state as it stands, so the order is fixed. ReportLot also tests 2, 3 and 4
// as bare numbers, which have to keep meaning constructing, occupied and vacant.
constexpr const char* kReportStates[] = {"created", "empty",       "constructing", "occupied",
                                         "vacant",  "destructing", "destroyed"};
// Each begins with a blank because it is appended straight after the state's name.
constexpr const char* kReportConditions[] = {
    " new", " unpowered", " distressed1", " distressed2", " abandoned", " scorched1", " scorched2"};
constexpr const char* kReportFacings[] = {"north", "east", "south", "west"};
// Looked up with the lot's level less one: level 1 is "low", and level 0 falls outside the table.
constexpr const char* kReportWealths[] = {"low", "medium", "high"};
constexpr const char* kReportStages[] = {"Build Base", "Build Scaffold", "Construct Building",
                                         "Remove Scaffold", "Shutdown"};
constexpr const char* kReportVacateReasons[] = {"low desirability", "lack of power",
                                                "lack of water",    "terrible commute",
                                                "kicked out",       "negative demand"};
constexpr const char* kReportLandValueLevels[] = {"Low", "Medium", "High"};

// The network types by index, and the neighbour connection kind each crosses the edge as; 0
// for the kinds never listed.
struct sReportNetwork
{
    const char* name;
    // Passed to WriteNeighbourConnection as the kind to look for. A 0 drops the network from the
    // report altogether, even where a piece carries it.
    Uint32 connection;
};
// The position in the table is the type number given to CarriesNetworkType and
// HasConnectionOnSide, so a row can't be moved or removed without shifting the meaning of those
// after it.
constexpr sReportNetwork kReportNetworks[13] = {
    {"Road", 2},
    {"Rail", 1},
    {"Highway", 3},
    {"Street", 0},
    {"Pipe", 5},
    {"Power Line", 0},
    {"Avenue", 8},
    {"Subway", 6},
    {"Light Rail", 7},
    {"Monorail", 11},
    {"One-Way Road", 0},
    {"Dirt Road", 10},
    {"Ground Highway", 12},
};
// In the order of the side numbers HasConnectionOnSide takes, and in step with kReportSideSteps
// below.
constexpr const char* kReportSides[4] = {"W ", "N ", "E ", "S "};
// The x and z steps to the cell beyond each side. North is towards smaller z: side 1 of cell (5,
// 0) leads to (5, -1).
constexpr Sint32 kReportSideSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The developer types of each zone family with the headings of their sections.
struct sReportDeveloper
{
    // The key for all three lookups of ReportFamily: the desirability breakdown, the latest growth
    // log and the failure log.
    Uint32 type;
    const char* desirability;
    const char* failed;
};
constexpr sReportDeveloper kReportResidential[] = {
    {0x1010, "| Desirability equation for R$\n", "| Last failed R$ build\n"},
    {0x1020, "| Desirability equation for R$$\n", "| Last failed R$$ build\n"},
    {0x1030, "| Desirability equation for R$$$\n", "| Last failed R$$$ build\n"},
};
constexpr sReportDeveloper kReportCommercial[] = {
    {0x3110, "| Desirability equation for Cs$\n", "| Last failed Cs$ build\n"},
    {0x3120, "| Desirability equation for Cs$$\n", "| Last failed Cs$$ build\n"},
    {0x3130, "| Desirability equation for Cs$$$\n", "| Last failed Cs$$$ build\n"},
    {0x3320, "| Desirability equation for Co$$\n", "| Last failed Co$$ build\n"},
    {0x3330, "| Desirability equation for Co$$$\n", "| Last failed Co$$$ build\n"},
};
constexpr sReportDeveloper kReportIndustrial[] = {
    {0x4100, "| Desirability equation for I resource\n", "| Last failed Ir build\n"},
    {0x4200, "| Desirability equation for I dirty\n", "| Last failed Id build\n"},
    {0x4300, "| Desirability equation for I manufacturing\n", "| Last failed Im build\n"},
    {0x4400, "| Desirability equation for I high tech\n", "| Last failed Iht build\n"},
};

// Looks a name up, giving the fallback for an index outside the table. The index is signed and
// wide so that callers with values counted from 1 can subtract first: an unsigned 0 becomes -1 and
// gets the fallback, where 32-bit unsigned arithmetic would wrap round.
template <typename T, size_t N>
T ReportName(const T (&names)[N], Sint64 index, T otherwise)
{
    return index >= 0 && index < static_cast<Sint64>(N) ? names[index] : otherwise;
}

// The result may be null, and the callers here test it, so a report without some subsystem still
// gets written with zeros, empty names or lines left out.
template <typename T>
T* ReportSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// Reads one grid cell, taking the result type from the grid so that byte and float grids share the
// code. A null grid or a negative coordinate gives that type's zero.
template <typename tGrid>
auto ReportGridAt(const tGrid* grid, Sint32 x, Sint32 z) -> decltype(grid->GetValue(x, z))
{
    return grid && x >= 0 && z >= 0 ? grid->GetValue(x, z) : decltype(grid->GetValue(x, z)){};
}

// Writes the lot's lines and, as a side effect, replaces the search rectangle with the lot's own
// cells, which ReportBuilding then searches. The x and z are the queried cell, needed only to look
// for a construction occupant.
void ReportLot(cIVYRLot& lot, Sint32 x, Sint32 z, Sint32 (&search)[4])
{
    Sint32 originX = 0, originZ = 0;
    lot.GetAnchor(originX, originZ);
    Uint8 width = 0, depth = 0;
    lot.GetSize(width, depth);
    lot.GetCellRect(search[0], search[1], search[2], search[3]);
    const Uint8 state = lot.GetState();
    cPXString stateText(ReportName(kReportStates, state, ""));
    // Only an occupied or vacant lot shows its condition: state 3 with condition 1 reads "occupied
    // unpowered", while state 2 reads just "constructing".
    if (state == 3 || state == 4)
        stateText.Append(ReportName(kReportConditions, lot.GetCondition(), ""));
    // Stays "none" for a lot without a configuration. Otherwise it is the name and the id padded
    // to eight hex digits, so id 0x1234 ends in "_00001234".
    cPXString configuration("none");
    if (const cIVYRLotConfiguration* lotConfiguration = lot.GetLotConfiguration())
    {
        cPXString name;
        lotConfiguration->GetName(name);
        configuration.Sprintf("%s_%08x", name.ToChar(), lotConfiguration->GetID());
    }
    QueryDumpPrintf("| Lot: (%d, %d) %dx%d, %s-facing, state: %s, configuration: %s\n", originX,
                    originZ, width, depth, ReportName(kReportFacings, lot.GetFacing(), ""),
                    stateText.ToChar(), configuration.ToChar());
    // Level and reason both count from 1 here. Level 2 with reason 2 gives "medium" and "lack of
    // power"; a reason of 0 or 7 misses the six names and gives "unknown cause".
    if (state == 4)
        QueryDumpPrintf(
            "| Former occupants were %s wealth and vacated due to %s\n",
            ReportName(kReportWealths, Sint64{lot.GetLevel()} - 1, "unknown"),
            ReportName(kReportVacateReasons, Sint64{lot.GetReason()} - 1, "unknown cause"));
    // Both corners of the search are the queried cell, so a construction occupant elsewhere on the
    // lot is reported as not found. Unlike level and reason, the stage counts from 0.
    if (state == 2)
    {
        auto* occupants = ReportSubsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
        const Sint32 cell[2] = {x, z};
        cIVYROccupant* found =
            occupants
                ? occupants->FindOccupantInCellRectOfType(cell, cell, kVYROccupantTypeConstruction)
                : nullptr;
        cKWRefPtr<cIVYRConstructionOccupant> site;
        if (!found)
            QueryDumpPrintf("| Construction occupant not found\n");
        else if (found->QueryInterface(kVYRConstructionOccupantIID, site.AsPPVoid()) && site)
            QueryDumpPrintf("| Construction occupant state: %s\n",
                            ReportName(kReportStages, Sint64{site->GetStage()}, "error"));
    }
    const auto* traffic = ReportSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    // A lot whose jobs lead to another lot names that lot's anchor instead of the travel figures,
    // and the return keeps the second jobs line from being written as well.
    if (cIVYRLot* destination = lot.GetJobDestinationLot())
    {
        Sint32 toX = 0, toZ = 0;
        destination->GetAnchor(toX, toZ);
        QueryDumpPrintf("| Jobs $%.1f $$%.1f $$$%.1f -> (%d, %d)\n",
                        static_cast<double>(lot.GetTrafficFigure(1)),
                        static_cast<double>(lot.GetTrafficFigure(2)),
                        static_cast<double>(lot.GetTrafficFigure(3)), toX, toZ);
        return;
    }
    // The two sources number the three wealth columns differently: the lot's own figures run from
    // 1 to 3, the simulator's from 0 to 2. Without a simulator the travel figures are 0.
    QueryDumpPrintf("| Jobs $%.1f $$%.1f $$$%.1f - Travel Jobs $%d $$%d $$$%d\n",
                    static_cast<double>(lot.GetTrafficFigure(1)),
                    static_cast<double>(lot.GetTrafficFigure(2)),
                    static_cast<double>(lot.GetTrafficFigure(3)),
                    traffic ? traffic->GetLotTrafficFigure(&lot, 0) : 0,
                    traffic ? traffic->GetLotTrafficFigure(&lot, 1) : 0,
                    traffic ? traffic->GetLotTrafficFigure(&lot, 2) : 0);
}

// The rectangle holds one corner in its first two values and the opposite one in the last two,
// hence search + 2. Only the first building found is described. The occupancy shares belong to the
// queried cell and are written even when no building was found.
void ReportBuilding(const Sint32 (&search)[4], Sint32 x, Sint32 z)
{
    auto* occupants = ReportSubsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    cVYROccupantRefList buildings;
    if (occupants)
        occupants->GetOccupantsInCellRectOfType(buildings, search, search + 2,
                                                kVYROccupantTypeBuilding, 1);
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!buildings.empty() && buildings.front() &&
        buildings.front()->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) && building)
    {
        cPXString text;
        text.Copy(building->GetBuildingDisplayName());
        const auto* records = ReportSubsystem<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        // The record only adds to the display name, and a building without one keeps the bare
        // name. A capacity of 40 and wealth 2 append ", 40 $$"; a capacity of 0 or a wealth
        // outside 1 to 3 appends nothing.
        if (const sVYRBuildingRecord* record =
                records ? records->FindBuildingRecord(building->GetBuildingKey()) : nullptr)
        {
            if (record->ownCapacity != 0)
                text.AppendSprintf(", %d", record->ownCapacity);
            static constexpr const char* kWealthMarks[] = {" $", " $$", " $$$"};
            text.Append(ReportName(kWealthMarks, Sint64{record->wealth} - 1, ""));
        }
        QueryDumpPrintf("| Building: %s\n", text.ToChar());
    }
    cPXString shares;
    AppendOccupancyShareText(x, z, shares);
    if (shares.Strlen() != 0)
        QueryDumpPrintf("| Occupancy--building (tract): %s", shares.ToChar());
}

// Builds a line per network piece on the cell out of several prints: the networks it carries, the
// sides each connects on and, at the city's edge, the neighbour reached. The line end comes only
// after the last type, so nothing printed in between may carry one.
void ReportNetworks(Sint32 x, Sint32 z)
{
    auto* occupants = ReportSubsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants)
        return;
    cVYROccupantRefList pieces;
    const Sint32 cell[2] = {x, z};
    occupants->GetOccupantsInCellRectOfType(pieces, cell, cell, kVYROccupantTypeNetwork,
                                            static_cast<Uint32>(-1));
    for (const cKWRefPtr<cIVYROccupant>& occupant : pieces)
    {
        QueryDumpPrintf("| Network: ");
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
            !piece)
            continue;
        for (Uint8 type = 0; type < std::size(kReportNetworks); ++type)
        {
            if (kReportNetworks[type].connection == 0 || !piece->CarriesNetworkType(type))
                continue;
            QueryDumpPrintf("%s ", kReportNetworks[type].name);
            for (Uint32 side = 0; side < 4; ++side)
                if (piece->HasConnectionOnSide(side, type))
                {
                    QueryDumpPrintf("%s", kReportSides[side]);
                    // Called for each connected side, since the callee itself drops cells inside
                    // the city. A road piece at (0, 5) connected on side 0 asks for kind 2 at (-1,
                    // 5); at (3, 5) the same side prints just "W ".
                    WriteNeighbourConnection(x + kReportSideSteps[side][0],
                                             z + kReportSideSteps[side][1],
                                             kReportNetworks[type].connection);
                }
        }
        QueryDumpPrintf("\n");
    }
}

// Writes the cell's volume and congestion, then a heading for each of the ten travel types. A type
// with traffic also gets two 4 by 4 matrices side by side, the record asked for with false on the
// left and with true on the right.
void ReportTraffic(Sint32 x, Sint32 z)
{
    const auto* traffic = ReportSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    QueryDumpPrintf("| Traffic Volume: %d   Traffic Congestion: %d\n",
                    traffic ? ReportGridAt(traffic->GetTrafficVolumeByteGrid(), x, z) : 0,
                    traffic ? ReportGridAt(traffic->GetCongestionByteGrid(), x, z) : 0);
    for (Uint32 type = 0; type <= 9; ++type)
    {
        // Stands in when there is no traffic simulator, and is static so that the reference stays
        // valid. Its total has to be 0: the test below then skips the rest of the loop, where
        // traffic is used without a null check.
        static const sVYRCellModeRecord kNone;
        const sVYRCellModeRecord& out =
            traffic ? traffic->GetCellModeRecord(x, z, type, false) : kNone;
        QueryDumpPrintf("| Edge Density Matrix for travel type %d (total = %d):\n", type,
                        out.publishedTotal);
        if (out.publishedTotal == 0)
            continue;
        const sVYRCellModeRecord& back = traffic->GetCellModeRecord(x, z, type, true);
        for (Uint32 row = 0; row < 4; ++row)
        {
            // The sixteen turns lie row after row, so row 2 starts at element 8.
            const Uint16* a = out.publishedTurns + row * 4;
            const Uint16* b = back.publishedTurns + row * 4;
            QueryDumpPrintf("| %3d %3d %3d %3d     %3d %3d %3d %3d\n", a[0], a[1], a[2], a[3], b[0],
                            b[1], b[2], b[3]);
        }
    }
}

// Writes three blocks for a zone family: the desirability of each type, the latest successful
// build of the whole family, and the last failed build of each type. Entries are parted by the
// short rule and the last is closed by the long one, so three types give short, short, long.
template <size_t N>
void ReportFamily(Sint32 x, Sint32 z, const sReportDeveloper (&developers)[N],
                  const char* successHeading)
{
    for (size_t i = 0; i < N; ++i)
    {
        QueryDumpPrintf("%s", kReportSpacer);
        QueryDumpPrintf("%s", developers[i].desirability);
        WriteDesirabilityBreakdown(x, z, developers[i].type);
        QueryDumpPrintf("%s", kReportSpacer);
        QueryDumpPrintf("%s", i + 1 < N ? kReportShortRule : kReportLongRule);
    }
    const auto* buildings = ReportSubsystem<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    // The logs are read through the concrete tract developer, so another implementation gives null
    // here. The headings and rules are still written then, with no log under them.
    const auto* tracts =
        buildings ? dynamic_cast<const cVYRTractDeveloper*>(buildings->GetTractDeveloper())
                  : nullptr;
    QueryDumpPrintf("%s", kReportSpacer);
    QueryDumpPrintf("%s", successHeading);
    if (tracts)
    {
        // All the family's types go into one lookup, which yields a single log for the family. The
        // list is handed over by the move and must not be used afterwards.
        auto types = std::make_unique<std::vector<Uint32>>();
        for (const sReportDeveloper& developer : developers)
            types->push_back(developer.type);
        DumpDevelopmentReport(tracts->FindLatestGrowthLog(x, z, std::move(types)));
    }
    QueryDumpPrintf("%s", kReportSpacer);
    QueryDumpPrintf("%s", kReportLongRule);
    for (size_t i = 0; i < N; ++i)
    {
        QueryDumpPrintf("%s", kReportSpacer);
        QueryDumpPrintf("%s", developers[i].failed);
        if (tracts)
            DumpDevelopmentReport(tracts->FindFailureLog(x, z, developers[i].type));
        QueryDumpPrintf("%s", kReportSpacer);
        QueryDumpPrintf("%s", i + 1 < N ? kReportShortRule : kReportLongRule);
    }
}

} // namespace

// Keeps the current sink before replacing it, so sinks can nest. The stream is only pointed to and
// has to outlive this object.
cVYRQueryTextSink::cVYRQueryTextSink(cIKWWriteStream& stream) : mpPrevious(gReportSink)
{
    gReportSink = &stream;
}

// Puts back the sink found at construction, which is right only if nested sinks end in reverse
// order, as local objects do.
cVYRQueryTextSink::~cVYRQueryTextSink()
{
    gReportSink = mpPrevious;
}

// Formats into a fixed buffer and writes the characters without the closing null. The arguments
// must match the format, as nothing checks them here. Text that is not a literal is best passed
// through "%s", as the callers do, so that a percent sign in it isn't read as a format.
void QueryDumpPrintf(const char* format, ...)
{
    char piece[kReportPieceLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(piece, sizeof piece, format, arguments);
    va_end(arguments);
    if (!gReportSink || length <= 0)
        return;
    // vsnprintf returns the length the full text would have had, not what fitted. A text of 600
    // characters returns 600 while the buffer holds 511, so without the minimum the write would
    // run past its end.
    gReportSink->WriteBytes(piece, static_cast<Uint32>(std::min<size_t>(static_cast<size_t>(length),
                                                                        kReportPieceLimit)));
}

// Adds "-> name " to the line ReportNetworks is building, hence the trailing blank and no line
// end. Writes nothing for a cell inside the city or one without a connection of this kind.
void WriteNeighbourConnection(Sint32 x, Sint32 z, Uint32 connectionType)
{
    // A connection lies on the cell just beyond the city's edge.
    const cIVYRCity* city = VYRGetCity();
    auto* neighbours = ReportSubsystem<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!city || !neighbours || city->IsCellInCity(x, z) ||
        !neighbours->HasConnection(connectionType, x, z))
        return;
    // The name shown when a connection exists but no neighbour city is found at the cell.
    cPXString name("PellNation");
    if (const cIVYRRegionalCity* neighbour = neighbours->GetNeighborCityAt(x, z))
        neighbour->GetCityName(name);
    QueryDumpPrintf("-> %s ", name.ToChar());
}

// Gathers the whole report for one cell. The sink is declared after the file and so is destroyed
// first, which takes the pointer to the stream out of use before the stream itself goes.
void WriteCellQueryReport(Sint32 x, Sint32 z)
{
    const cIVYRCity* city = VYRGetCity();
    cPXFileWriteStream file(cPXString(kReportFileName), true, false, false, false);
    const cVYRQueryTextSink sink(file);
    Float32 centre[3] = {};
    // Fills only the x and z of the centre, which the altitude is sampled at further down; the
    // middle value stays 0.
    if (city)
        city->CellCenterToWorld(x, z, centre[0], centre[2]);
    cPXString date;
    if (const auto* simulator = ReportSubsystem<cIVYRSimulator>(kVYRSubsystemSimulator))
        cPXDate(simulator->GetDate()).Format(date, 0);

    QueryDumpPrintf("\n");
    QueryDumpPrintf("%s", kReportLongRule);
    QueryDumpPrintf("| Query info for cell (%d, %d) on %s\n", x, z, date.ToChar());
    QueryDumpPrintf("%s", kReportLongRule);

    auto* lots = ReportSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    // Starts as the single cell and grows to the lot's cells in ReportLot, which therefore has to
    // run before ReportBuilding. Without a lot only the cell itself is searched for a building.
    Sint32 search[4] = {x, z, x, z};
    if (lot)
        ReportLot(*lot, x, z, search);
    ReportBuilding(search, x, z);

    const auto* zones = ReportSubsystem<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    const Sint32 zone = zones ? zones->GetZoneType(x, z) : 0;
    QueryDumpPrintf("| Zoned: %s\n", VYRZoneTypeName(zone));
    const auto* terrain = ReportSubsystem<cITRNTerrain>(kVYRSubsystemTerrain);
    QueryDumpPrintf("| Altitude: %.1f\n",
                    terrain ? static_cast<double>(terrain->GetAltitude(centre[0], centre[2]))
                            : 0.0);
    const auto* land = ReportSubsystem<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
    // The level counts from 1, so level 2 reads "Medium". Without the simulator the index is -1,
    // which leaves the brackets empty.
    QueryDumpPrintf("| Land value, intrinsic: %d, total: %d (%s)\n",
                    land ? ReportGridAt(land->GetTerrainValueGrid(), x, z) : 0,
                    land ? land->GetLandValue(x, z) : 0,
                    ReportName(kReportLandValueLevels,
                               land ? Sint64{land->GetLandValueLevel(x, z)} - 1 : -1, ""));
    // The lot's own slope takes precedence; the grid's value for the cell serves only where there
    // is no lot.
    const Float32 slope =
        lot ? lot->GetSlope() : (land ? ReportGridAt(land->GetSlopeGrid(), x, z) : 0.0f);
    QueryDumpPrintf("| Slope: %.1f\n", static_cast<double>(slope));
    const auto* power = ReportSubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    QueryDumpPrintf("| Powered: %s\n", power && power->IsPoweredAt(x, z) ? "yes" : "no");
    const auto* water = ReportSubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    QueryDumpPrintf("| Watered: %s\n", water && water->HasWater(x, z) ? "yes" : "no");
    // 14 is the landfill zone. Use is turned into a double before the multiplication by 100, so
    // large figures can't overflow: 50 of 200 gives 25%.
    if (zone == 14)
    {
        Uint32 used = 0, capacity = 0;
        if (auto* landfill =
                ReportSubsystem<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper))
            landfill->GetLandfillCapacity(used, capacity);
        // A landfill without capacity has used none of it.
        QueryDumpPrintf("| Landfill use: %u / %u = %.0f%%\n", used, capacity,
                        capacity != 0 ? static_cast<double>(used) * 100.0 / capacity : 0.0);
    }
    ReportNetworks(x, z);
    ReportTraffic(x, z);
    QueryDumpPrintf("%s", kReportLongRule);

    // The zone numbers run in threes: 1 to 3 residential, 4 to 6 commercial, 7 to 9 industrial.
    // Any other zone, including the 0 used without a zone manager, ends the report after the
    // traffic.
    if (zone >= 1 && zone <= 3)
        ReportFamily(x, z, kReportResidential, "| Last successful R build\n");
    else if (zone >= 4 && zone <= 6)
        ReportFamily(x, z, kReportCommercial, "| Last successful C build\n");
    else if (zone >= 7 && zone <= 9)
        ReportFamily(x, z, kReportIndustrial, "| Last successful I build\n");

    file.Flush();
}
