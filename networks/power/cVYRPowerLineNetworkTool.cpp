/*
 * Prices, previews and builds a power line along a dragged path of cells, and mends lines when a
 * rectangle is cleared. SolveOwnPath takes the old preview back, cuts the path where it is blocked
 * and hands it to UpdatePath; there _ChoosePoles turns cells into pole records and wire spans, and
 * _BuildLines turns those into occupants. Records and spans refer to each other by index, so they
 * are filled and emptied together. mbRealMode decides between marked preview poles and a real,
 * wired line, and must be set before poles are placed. RemoveInRect uses the same choosing and
 * building for its repairs.
 */
#include "networks/power/cVYRPowerLineNetworkTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cVYRNetworkRemappingTables.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/power/VYRCellWalker.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/KWResourceText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cIPXFile.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{

constexpr Uint32 kPowerLineToolMaximumSpanProperty = 0x098b25c8;
// The path's markers: blue where a wire passes, red where the line cannot go.
constexpr Uint32 kPowerLineToolOpenCellColour = 0x800000ff;
constexpr Uint32 kPowerLineToolCutCellColour = 0x80ff0000;
constexpr Uint32 kPowerLineToolPoleHeightProperty = 0x098b27d0;
constexpr Uint32 kPowerLineToolCostPerPoleProperty = 0x4a5f5953;
constexpr Uint32 kPowerLineToolCostPerWireCellProperty = 0x0a5f596b;
constexpr Uint32 kPowerLineToolExemplarType = 0x6534284a;
// Underground occupants answer it; the power line ignores their cells.
constexpr Uint32 kPowerLineToolUndergroundIID = 0x4a10afc2;
constexpr Uint8 kPowerLineToolPreviewHighlight = 3;
// Negative, so that path index 0 and run 0 can be told from no index at all.
constexpr Sint64 kPowerLineToolNone = -1;
// Zone types on which a line may stand: none, and the two kinds of unzoned land.
constexpr Sint32 kPowerLineToolOpenZones[] = {0, 14, 15};

// The two poles are compared in the order they are stored, so the same wire with its poles swapped
// does not match.
bool PowerLineToolSameCrossing(const cVYRPowerLineNetworkTool::sPoleRecord& record,
                               const cVYRPowerLineNetworkTool::sCrossing& crossing)
{
    return record.crossingA == crossing.a && record.crossingB == crossing.b &&
           record.joinA == crossing.joinA && record.joinB == crossing.joinB;
}

} // namespace

// Shared by all tools and indexed by kind mask, one bit for each of the four directions of
// VYRGetCellDirection. A pole linked along x (bit 0) and along z (bit 2) has mask 5.
Uint32 cVYRPowerLineNetworkTool::sPoleKinds[kPoleKinds] = {};
bool cVYRPowerLineNetworkTool::sbPoleKindsLoaded = false;

cVYRPowerLineNetworkTool::cVYRPowerLineNetworkTool()
    : cVYRNetworkPlacementTool(kVYRNetworkPowerLine)
{
}

cVYRPowerLineNetworkTool::~cVYRPowerLineNetworkTool()
{
    // A tool already shut down returns at once, as mActivated is 0 by then.
    cVYRPowerLineNetworkTool::Shutdown();
}

// Both key and value are read as numbers. A mask the section does not name keeps the entry it had,
// which is 0 after a reset.
void cVYRPowerLineNetworkTool::ReadPoleKinds(cPXIniFile& rules)
{
    rules.ForEachEntry(
        cPXString("PowerPoles"),
        [](const cPXString& key, const cPXString& value, void*)
        {
            // Only the sixteen kind masks have a place in the table.
            const Uint32 mask = PXStrToUint32(key.c_str());
            if (mask < kPoleKinds)
                sPoleKinds[mask] = PXStrToUint32(value.c_str());
        },
        nullptr);
}

// The next Init of an inactive tool reads the rules again. Init of an active tool returns before
// it looks at the flag, so it does not refill the table.
void cVYRPowerLineNetworkTool::ResetPoleKinds()
{
    std::fill(std::begin(sPoleKinds), std::end(sPoleKinds), 0u);
    sbPoleKindsLoaded = false;
}

void cVYRPowerLineNetworkTool::_LoadPoleKinds()
{
    // Set before the read, so that a failed read is not tried again at every Init; only
    // ResetPoleKinds allows another attempt.
    sbPoleKindsLoaded = true;
    cKWRefPtr<cIPXFile> text;
    if (!ReadResourceAsText(cKWPersistResourceKey(0, cVYRNetworkRemappingTables::kRulesGroup,
                                                  cVYRNetworkRemappingTables::kRulesInstance),
                            text.AsOutParam()))
        return;
    {
        // The inner scope ends the reader before the file it was given is closed.
        cPXIniFile rules(text.get());
        ReadPoleKinds(rules);
    }
    text->Close();
}

bool cVYRPowerLineNetworkTool::Init()
{
    if (mActivated)
        return true;
    if (!sbPoleKindsLoaded)
        _LoadPoleKinds();
    mActivated = 1;
    cVYRNetworkPlacementTool::Init();
    // These defaults stand when there is no tuning exemplar. The two costs get no default here and
    // keep what the members hold.
    mMaximumSpan = 20;
    mPoleHeight = 7.0f;
    if (cKWRefPtr<cIKWExemplar> tuning = cVYRPowerPoleOccupant::GetTuningExemplar())
    {
        const cIKWPropertyHolder* properties = tuning->GetPropertySet();
        GetPropertyUint32(properties, kPowerLineToolMaximumSpanProperty, mMaximumSpan);
        GetPropertyFloat32(properties, kPowerLineToolPoleHeightProperty, mPoleHeight);
        GetPropertyUint32(properties, kPowerLineToolCostPerPoleProperty, mCostPerPole);
        GetPropertyFloat32(properties, kPowerLineToolCostPerWireCellProperty, mCostPerWireCell);
    }
    _ClearRecords();
    return true;
}

bool cVYRPowerLineNetworkTool::Shutdown()
{
    if (!mActivated)
        return true;
    mActivated = 0;
    if (IsInitialized())
    {
        mPathCells.clear();
        mDragPoints.clear();
        mRuns.clear();
        Reset();
        // This takes poles out through the occupant manager, so it comes before the base shuts
        // down.
        RemovePreviewOccupants();
        cVYRNetworkPlacementTool::Shutdown();
    }
    _ClearRecords();
    return true;
}

// Links hold indices into both lists, so clearing one alone would leave indices that lead to
// nothing or to the wrong span. The pole and wire counts are left to the caller.
void cVYRPowerLineNetworkTool::_ClearRecords()
{
    mPoleRecords.clear();
    mSpans.clear();
}

// A single pole is no line and costs nothing, and so does a tool whose records were cleared by a
// commit. The wire part is cut to whole units: 3 poles at 10 and 12 wire cells at 0.3 come to 30 +
// 3 = 33, not 33.6.
Uint32 cVYRPowerLineNetworkTool::EstimateCost()
{
    if (mPoleRecords.size() < 2)
        return 0;
    return mCostPerPole * mPoleCount +
           static_cast<Uint32>(static_cast<Float32>(mWireCellCount) * mCostPerWireCell);
}

// Reason 0 can still yield a text, namely when the drag ends on zoned land. In the other cases of
// reason 0 the output string is left untouched.
void cVYRPowerLineNetworkTool::GetFailureReasonString(Uint32 reason, cIKWString& out)
{
    if (reason != 0)
    {
        cVYRNetworkPlacementTool::GetFailureReasonString(reason, out);
        return;
    }
    // A plant's lot has a zone type too, but it is no zoned land.
    const cIVYRZoneManager* zones =
        VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (!mDragPoints.empty() && zones &&
        _IsZonedAgainstLines(zones->GetZoneType(mDragPoints.back().x, mDragPoints.back().z)))
        cVYRLocalizedString::Load(out, kVYRNetworkFailureTextGroup, kVYRPowerLineZonedEndText,
                                  nullptr);
}

// Works from the list of open types, so a type that is not listed counts as zoned: 14 passes, 3
// does not.
bool cVYRPowerLineNetworkTool::_IsZonedAgainstLines(Sint32 zoneType)
{
    return std::find(std::begin(kPowerLineToolOpenZones), std::end(kPowerLineToolOpenZones),
                     zoneType) == std::end(kPowerLineToolOpenZones);
}

// Gives the middle of the cell in world units, half a unit above its highest corner, so that the
// base is not below the ground on a slope. With a cell size of 16, cell (2, 5) lies at x 40 and z
// 88. Without a terrain the height is 0.5.
void cVYRPowerLineNetworkTool::GetPolePosition(Uint32 x, Uint32 z, Float32 (&position)[3]) const
{
    position[0] = (static_cast<Float32>(x) + 0.5f) * mCellSize;
    position[2] = (static_cast<Float32>(z) + 0.5f) * mCellSize;
    position[1] = 0.5f;
    if (!mpTerrain)
        return;
    const bool water = mpTerrain->CellHasWater(x, z);
    Float32 top = -FLT_MAX;
    for (Uint32 k = 0; k < 4; ++k)
    {
        // The two bits of k pick the corner: 0 to 3 give (x, z), (x+1, z), (x, z+1) and (x+1,
        // z+1).
        const Uint32 vx = x + (k & 1);
        const Uint32 vz = z + (k >> 1);
        // A row has one vertex more than it has cells, hence the + 1 in the index of the water
        // surface.
        top = std::max(top, water ? mpTerrain->GetWaterSurfaceAltitudeByIndex(
                                        vz * (mpTerrain->GetCellCountX() + 1) + vx)
                                  : mpTerrain->GetVertexAltitude(vx, vz));
    }
    position[1] = top + 0.5f;
}

// The cell serves as both corners of the rectangle. Without an occupant manager the list gets
// nothing, and the cell then looks empty to the callers.
void cVYRPowerLineNetworkTool::_CellOccupants(Uint32 x, Uint32 z, cVYROccupantRefList& out)
{
    const Sint32 cell[2] = {static_cast<Sint32>(x), static_cast<Sint32>(z)};
    if (mpOccupantManager)
        mpOccupantManager->GetOccupantsInCellRect(out, cell, cell, nullptr, 0xffffffff);
}

// Zoning is asked first and settles the matter, so a building on zoned land is reported as zoned
// and not as a building. CheckRuns and _ChoosePoles treat the two differently: a building cuts the
// path, a zone only interrupts the line.
Uint32 cVYRPowerLineNetworkTool::ClassifyCell(Uint32 x, Uint32 z)
{
    if (const cIVYRZoneManager* zones =
            VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager))
    {
        if (_IsZonedAgainstLines(
                zones->GetZoneType(static_cast<Sint32>(x), static_cast<Sint32>(z))))
            return kCellZoned;
    }
    cVYROccupantRefList occupants;
    _CellOccupants(x, z, occupants);
    Uint32 verdict = kCellFree;
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        const Uint32 type = occupant->GetOccupantType();
        cKWRefPtr<cIKWUnknown> underground;
        if (type == kVYROccupantTypeBuilding)
            verdict = kCellBuilding;
        else if (type == kVYROccupantTypeNetwork &&
                 !occupant->QueryInterface(kPowerLineToolUndergroundIID, underground.AsPPVoid()))
            verdict = kCellNetwork;
    }
    // A lot's cell without a building standing on it yet is taken as well.
    if (verdict == kCellFree)
        if (const auto* lots =
                VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
            lots && lots->GetLot(static_cast<Sint32>(x), static_cast<Sint32>(z), false))
            verdict = kCellBuilding;
    return verdict;
}

// Being listed for the cell is not enough: the pole's own position must map back to the same cell.
// The result is null when no such pole is found.
bool cVYRPowerLineNetworkTool::_FindPoleAt(Uint32 x, Uint32 z,
                                           cKWRefPtr<cVYRPowerPoleOccupant>& out)
{
    out = nullptr;
    _ForEachInCell(
        x, z, kVYRPowerPoleOccupantIID,
        [&](cIVYROccupant* occupant, cIKWUnknown* found)
        {
            Float32 position[3];
            occupant->GetPosition(position);
            Sint32 cellX = -1;
            Sint32 cellZ = -1;
            // The manager needs no check here, because without one the cell's list is empty and
            // this is not reached.
            mpOccupantManager->WorldToCell(position[0], position[2], cellX, cellZ);
            cVYRPowerPoleOccupant* own =
                cVYRPowerPoleOccupant::FromInterface(static_cast<cIVYRPowerPoleOccupant*>(found));
            if (own && cellX == static_cast<Sint32>(x) && cellZ == static_cast<Sint32>(z))
                out = own;
        });
    return out != nullptr;
}

// Unlike the search for a pole, this takes any wire listed for the cell, and the last one where
// there are several.
bool cVYRPowerLineNetworkTool::_FindLineAt(Uint32 x, Uint32 z,
                                           cKWRefPtr<cIVYRPowerLineOccupant>& out)
{
    out = nullptr;
    _ForEachInCell(x, z, kVYRPowerLineOccupantIID,
                   [&](cIVYROccupant*, cIKWUnknown* found)
                   { out = static_cast<cIVYRPowerLineOccupant*>(found); });
    return out != nullptr;
}

// The visitor casts the found pointer itself, so iid must belong to the type it casts to. The
// reference is dropped after each visit; a visitor that wants to keep the object must take its
// own, as both searches do by assigning to a reference pointer.
void cVYRPowerLineNetworkTool::_ForEachInCell(
    Uint32 x, Uint32 z, Uint32 iid, const std::function<void(cIVYROccupant*, cIKWUnknown*)>& visit)
{
    cVYROccupantRefList occupants;
    _CellOccupants(x, z, occupants);
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        cKWRefPtr<cIKWUnknown> found;
        if (occupant->QueryInterface(iid, found.AsPPVoid()))
            visit(occupant.get(), found.get());
    }
}

// Each cell becomes a run of its own, so run k is path cell k and distances in runs are distances
// in cells. _ChoosePoles relies on that when it measures the longest span.
void cVYRPowerLineNetworkTool::MakeRuns()
{
    mRuns.clear();
    for (Uint32 i = 0; i < mPathCells.size(); ++i)
        mRuns.push_back({i, i, kSegmentPlain});
}

// Overwrites the drag points, path and runs of the tool, so what the last drag left there is lost.
// The old records stay until _ChoosePoles clears them.
void cVYRPowerLineNetworkTool::_RouteBetween(const VYRNetworkCell& from, const VYRNetworkCell& to)
{
    // _ChoosePoles forces poles at the drag points, so naming both ends here asks for a pole at
    // each.
    mDragPoints = {from, to};
    VYRNetworkCell start = from;
    VYRNetworkCell end = to;
    BuildPath(start, end, true, kVYRNetworkPowerLine);
    MakeRuns();
    mValidRuns = static_cast<Uint32>(mRuns.size());
}

// Shortens the count to the part of the path a line may use. Zoned and network cells only note a
// reason, as the line may resume beyond them, while a building ends the walk. Of free, zoned,
// free, zoned, zoned the first three runs remain, since the count ends at the last free run.
void cVYRPowerLineNetworkTool::CheckRuns(Uint32& runCount)
{
    // Signed, because a building in run 0 makes it -1, which comes out as a count of 0. If the
    // walk meets neither a free cell nor a building, the count stays as it was.
    Sint64 lastGood = static_cast<Sint64>(runCount) - 1;
    Uint32 before = kCellFree;
    bool first = true;
    for (Uint32 k = 0; k < runCount && k < mRuns.size(); ++k)
    {
        bool stop = false;
        for (Uint32 i = mRuns[k].firstCell; i <= mRuns[k].lastCell && !stop; ++i)
        {
            const Uint32 verdict = ClassifyCell(static_cast<Uint32>(mPathCells[i].x),
                                                static_cast<Uint32>(mPathCells[i].z));
            if (verdict == kCellFree)
                lastGood = k;
            else if (verdict == kCellZoned)
                mFailureReason = kVYRPowerLineFailZoned;
            else if (verdict == kCellBuilding)
            {
                mFailureReason = kVYRPowerLineFailBuilding;
                // A building in run 3 of 6 leaves runs 0 to 2, a count of 3.
                lastGood = static_cast<Sint64>(k) - 1;
                stop = true;
            }
            else
            {
                mFailureReason = kVYRPowerLineFailNetwork;
                // A network cell matters here only at the very end of the path, straight after a
                // free cell: the line then stops one cell short of it.
                if (k + 1 == runCount && !first && before == kCellFree)
                {
                    lastGood = static_cast<Sint64>(k) - 1;
                    stop = true;
                }
            }
            before = verdict;
            first = false;
        }
        if (stop)
            break;
    }
    runCount = static_cast<Uint32>(lastGood + 1);
}

bool cVYRPowerLineNetworkTool::SolveOwnPath(bool, bool allowExtension)
{
    // Must come first: previewed poles are occupants of the city, and _FindPoleAt would otherwise
    // take them for poles that already stand.
    RemovePreviewOccupants();
    MakeRuns();
    Uint32 runs = static_cast<Uint32>(mRuns.size());
    CheckRuns(runs);
    // Kept apart from mFailureReason, which _ChoosePoles clears at each free cell. It is 0 when
    // nothing was cut, even if CheckRuns noted a reason on the way.
    mCutReason = runs < mRuns.size() ? mFailureReason : 0;
    // Only an uncut path still ends where the player dragged it, so only then can its last cell
    // lead to a neighbour.
    if (allowExtension && runs == mRuns.size())
        _PlanEdgeConnection();
    // The cells beyond the cut are gathered before the resize below drops the runs that name them;
    // DrawPathCells paints them.
    mCutCells.clear();
    for (Uint32 k = runs; k < mRuns.size(); ++k)
        for (Uint32 i = mRuns[k].firstCell; i <= mRuns[k].lastCell && i < mPathCells.size(); ++i)
            mCutCells.push_back(mPathCells[i]);
    mRuns.resize(runs);
    const bool commit = mbCommitMode;
    const bool built = UpdatePath(commit);
    // The connection goes in only with a line that was really built, not with a preview or a
    // refused commit.
    if (built && !mEdgeConnections.empty())
        CommitEdgeConnections();
    // A line built for real has nothing left to show; its records are gone.
    if (!commit)
        DrawPathCells();
    return true;
}

void cVYRPowerLineNetworkTool::_PlanEdgeConnection()
{
    if (mPathCells.size() < 2)
        return;
    // A line dragged onto the edge, towards it, goes on into the neighbour beyond: its last
    // pole stands on the edge cell.
    const VYRNetworkCell last = mPathCells.back();
    const VYRNetworkCell before = mPathCells[mPathCells.size() - 2];
    // Repeats the last step once more: with a city 64 cells wide, going from (62, 10) to (63, 10)
    // gives (64, 10) outside.
    const Sint32 dx = last.x - before.x;
    const Sint32 dz = last.z - before.z;
    const VYRNetworkCell outside = {last.x + dx, last.z + dz};
    // A straight step adds up to 1 and a diagonal one to 2, so a line that reaches the edge
    // diagonally gets no connection.
    if (std::abs(dx) + std::abs(dz) != 1 || IsInCity(outside.x, outside.z) ||
        ClassifyCell(static_cast<Uint32>(last.x), static_cast<Uint32>(last.z)) != kCellFree)
        return;
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    // An outside cell that already has a power connection does not get a second one.
    if (!neighbours || neighbours->HasConnection(kVYRConnectionPowerLine, outside.x, outside.z))
        return;
    const Uint32 key = VYRPackCellKey(static_cast<Uint32>(last.x), static_cast<Uint32>(last.z));
    mEdgeConnections.push_back({key, 0, outside.x, outside.z, kVYRConnectionPowerLine, 0});
}

void cVYRPowerLineNetworkTool::DrawPathCells()
{
    if (!mpFeedbackDrawable)
        return;
    const auto mark = [this](const VYRNetworkCell& cell, Uint32 colour)
    {
        // An older quad of the cell goes first, so that markers do not pile up over repeated
        // solves.
        mpFeedbackDrawable->RemoveCell(cell.x, cell.z);
        mpFeedbackDrawable->AddPlainQuad(cell.x, cell.z, colour, nullptr, 0.0f, false);
    };
    for (const VYRSegmentRecord& run : mRuns)
        for (Uint32 i = run.firstCell; i <= run.lastCell && i < mPathCells.size(); ++i)
        {
            const VYRNetworkCell& cell = mPathCells[i];
            const bool pole = std::any_of(mPoleRecords.begin(), mPoleRecords.end(),
                                          [&cell](const sPoleRecord& record) {
                                              return static_cast<Sint32>(record.x) == cell.x &&
                                                     static_cast<Sint32>(record.z) == cell.z;
                                          });
            if (!pole)
                mark(cell, kPowerLineToolOpenCellColour);
        }
    for (const VYRNetworkCell& cell : mCutCells)
        mark(cell, kPowerLineToolCutCellColour);
}

// Looks from the top of the last recorded pole to the top of a pole imagined on the given path
// cell. Without a renderer, a recorded pole or such a cell nothing counts as blocked.
bool cVYRPowerLineNetworkTool::IsSightBlocked(Uint32 pathIndex) const
{
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (!render || mPoleRecords.empty() || pathIndex >= mPathCells.size())
        return false;
    const sPoleRecord& last = mPoleRecords.back();
    const VYRNetworkCell& next = mPathCells[pathIndex];
    Float32 from[3];
    Float32 to[3];
    GetPolePosition(last.x, last.z, from);
    GetPolePosition(static_cast<Uint32>(next.x), static_cast<Uint32>(next.z), to);
    from[1] += mPoleHeight;
    to[1] += mPoleHeight;
    const Float32 d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const Float32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written this way round so that a length that is not a number is turned away along with zero,
    // before the division.
    if (!(length > 0.0f))
        return false;
    const Float32 direction[3] = {d[0] / length, d[1] / length, d[2] / length};
    Float32 hit[3];
    if (!render->PickTerrainAlongRay(from, direction, hit, false, 0))
        return false;
    const Float32 h[3] = {hit[0] - from[0], hit[1] - from[1], hit[2] - from[2]};
    // The ray runs on past the target, so only ground up to it counts: with the poles 100 apart, a
    // hit at 40 blocks the view and one at 130 does not.
    return std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) <= length;
}

// Relies on the counts _ChoosePoles has just made, so it must be asked after it. A city without a
// budget simulator can pay for everything.
bool cVYRPowerLineNetworkTool::_CanAfford()
{
    const cIVYRBudgetSimulator* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    return !budget || budget->CanSpendFunds(static_cast<Sint64>(EstimateCost()));
}

// Returns true only when the line was built for real. Fewer than two runs give no poles, and thus
// neither a preview nor a cost.
bool cVYRPowerLineNetworkTool::UpdatePath(bool commit)
{
    mWireCellCount = 0;
    mPoleCount = 0;
    _ClearRecords();
    mValidRuns = static_cast<Uint32>(mRuns.size());
    if (mRuns.size() >= 2)
    {
        _ChoosePoles();
        if (mPoleRecords.empty())
            mValidRuns = 0;
    }
    // The free cells before a building clear the walk's own reasons, not the one that cut the
    // path: a line dragged across a building is refused, and says why.
    if (mFailureReason == 0)
        mFailureReason = mCutReason;
    // A commit that goes ahead builds the chosen poles for real at once: a preview of them
    // would only be taken back.
    const bool real = commit && mValidRuns == mRuns.size() && mRuns.size() >= 2 &&
                      mDragPoints.size() >= 2 && mFailureReason == 0 && _CanAfford();
    // _PlacePole and _BuildLines read this flag. A commit that is refused leaves it false, and the
    // chosen poles are then shown as a preview.
    mbRealMode = real;
    if (!mPoleRecords.empty())
        _BuildLines(true);
    mbRealMode = false;
    // EstimateCost gives 0 from here until the next solve. Preview poles are kept in their own
    // lists and can still be taken back.
    if (commit)
        _ClearRecords();
    return real;
}

// Only a pole without links may go, since a linked one is named by index in its neighbour. As it
// is the last, no other index shifts.
void cVYRPowerLineNetworkTool::_DropLastRecord()
{
    if (!mPoleRecords.empty() && mPoleRecords.back().links.empty())
        mPoleRecords.pop_back();
}

// Walks the runs once and makes each cell a pole, a wire cell or nothing. While chain is true the
// next pole is tied to the one before it, and span gathers the wire cells between the two. A zoned
// stretch ends the chain, and the next free cell starts a new one without a wire across the gap.
void cVYRPowerLineNetworkTool::_ChoosePoles()
{
    _ClearRecords();
    mWireCellCount = 0;
    const Uint32 runCount = std::min<Uint32>(mValidRuns, static_cast<Uint32>(mRuns.size()));
    Uint32 anchor = 0;
    bool chain = false;
    Uint32 chainRecords = 0;
    Sint64 lastPoleRun = kPowerLineToolNone;
    Sint64 lastFree = kPowerLineToolNone;
    Uint32 lastFreeRun = 0;
    sCrossing crossing;
    bool poleHere = false;
    std::vector<VYRPowerSpanCell> span;
    const Uint32 lastIndex = runCount ? mRuns[runCount - 1].lastCell : 0;
    auto dropCrossing = [&crossing]() { crossing = sCrossing(); };
    // Ends the current span at this cell. The record takes the index the span is about to get, so
    // the push must follow at once. The first pole of a walk is not linked, so no link names span
    // 0.
    auto placePole = [&](Uint32 i, Uint32 k)
    {
        _AddPoleRecord(i, chain, static_cast<Sint32>(mSpans.size()), crossing);
        mSpans.push_back(std::move(span));
        span.clear();
        dropCrossing();
        ++chainRecords;
        chain = true;
        lastPoleRun = k;
        lastFree = kPowerLineToolNone;
    };
    // The last cell of the walk is left to a pole and so is not counted as wire.
    auto addSpanCell = [&](Uint32 i, const VYRNetworkCell& cell, bool atCorner)
    {
        if (i >= lastIndex)
            return;
        span.push_back({static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z), nullptr,
                        static_cast<Uint8>(atCorner ? 1 : 0)});
        ++mWireCellCount;
    };
    // A chain of one pole with no free cell after it has nothing to be wired to, so its record is
    // taken back. Returns whether that was the case.
    auto dropLonePole = [&]()
    {
        if (chainRecords == 1 && lastFree == kPowerLineToolNone)
        {
            chainRecords = 0;
            _DropLastRecord();
            return true;
        }
        return false;
    };
    for (Uint32 k = 0; k < runCount; ++k)
        for (Uint32 i = mRuns[k].firstCell; i <= mRuns[k].lastCell; ++i)
        {
            const VYRNetworkCell cell = mPathCells[i];
            const Uint32 x = static_cast<Uint32>(cell.x);
            const Uint32 z = static_cast<Uint32>(cell.z);
            // Each run is one cell, its own corner.
            const bool atCorner = true;
            const Uint32 verdict = ClassifyCell(x, z);
            bool forced = false;
            // Poles are forced at the drag points, taken in order, and at the last usable cell,
            // which stands in for the drag's end when the path was cut. Each match uses up one
            // point.
            if (anchor < mDragPoints.size() &&
                ((mDragPoints[anchor].x == cell.x && mDragPoints[anchor].z == cell.z) ||
                 (k + 1 == runCount && i == mRuns[k].lastCell)))
            {
                forced = true;
                ++anchor;
            }
            // With a longest span of 20 and the last pole in run 5, run 25 must take a pole.
            if (atCorner && chain && lastPoleRun != kPowerLineToolNone &&
                static_cast<Sint64>(k) - lastPoleRun >= static_cast<Sint64>(mMaximumSpan))
                forced = true;
            // The wish for a pole is kept over cells that cannot hold one and is met at the next
            // free cell.
            if (forced)
                poleHere = true;
            if (verdict == kCellFree)
            {
                // A free cell shows that the line got past whatever was noted before, so only an
                // obstacle after the last free cell leaves its reason.
                mFailureReason = 0;
                lastFree = i;
                lastFreeRun = k;
                cKWRefPtr<cVYRPowerPoleOccupant> existing;
                cKWRefPtr<cIVYRPowerLineOccupant> line;
                if (_FindPoleAt(x, z, existing))
                    poleHere = poleHere || atCorner;
                else if (_FindLineAt(x, z, line))
                {
                    // A wire already passes here, so the line crosses another one, and its two
                    // poles are noted for _BuildLines to part.
                    crossing = sCrossing();
                    line->GetPoles(crossing.a.AsOutParam(), crossing.b.AsOutParam(), nullptr);
                    Sint32 ax = 0, az = 0, bx = 0, bz = 0;
                    if (crossing.a)
                        crossing.a->GetCell(ax, az);
                    if (crossing.b)
                        crossing.b->GetCell(bx, bz);
                    // Holds when the other wire is diagonal or its poles share a cell; such a wire
                    // is not treated as a crossing. Poles at (4, 2) and (4, 9) differ in z only
                    // and pass, while (4, 2) and (7, 9) do not.
                    if (!crossing.a || !crossing.b || ((ax != bx) == (az != bz)))
                        dropCrossing();
                    else
                    {
                        poleHere = true;
                        bool seen = false;
                        // For a wire from (4, 2) to (4, 9), a record with x 4, z 2 or z 9 already
                        // rules the crossing out, as does a record of the same crossing.
                        for (const sPoleRecord& record : mPoleRecords)
                            seen = seen || PowerLineToolSameCrossing(record, crossing) ||
                                   static_cast<Sint32>(record.x) == ax ||
                                   static_cast<Sint32>(record.z) == az ||
                                   static_cast<Sint32>(record.x) == bx ||
                                   static_cast<Sint32>(record.z) == bz;
                        if (seen)
                        {
                            dropCrossing();
                            // The crossing no longer asks for a pole, but a drag point or the
                            // longest span still may.
                            poleHere = forced;
                        }
                    }
                }
                // Where the ground hides the next cell's pole from the last one, the wires would
                // run through it: a pole stands here instead.
                if (!poleHere && i < lastIndex && IsSightBlocked(i + 1))
                    poleHere = true;
                if (poleHere)
                    placePole(i, k);
                else
                    addSpanCell(i, cell, atCorner);
                poleHere = false;
            }
            else if (verdict == kCellZoned)
            {
                // The line closes on the last free cell before the zone. With cells 0 to 5 free, 6
                // to 8 zoned and the rest free, a line begun at 0 with clear sight gets a pole at
                // 5 and starts afresh at 9.
                if (!dropLonePole() && lastFree > 0 && chain)
                {
                    _AddPoleRecord(static_cast<Uint32>(lastFree), true,
                                   static_cast<Sint32>(mSpans.size()), crossing);
                    mSpans.push_back(std::move(span));
                    span.clear();
                    dropCrossing();
                    chainRecords = 0;
                    lastFree = kPowerLineToolNone;
                    lastPoleRun = k;
                }
                chain = false;
                poleHere = true;
            }
            else if ((chain && lastPoleRun != kPowerLineToolNone) || forced)
            {
                mFailureReason =
                    verdict == kCellBuilding ? kVYRPowerLineFailBuilding : kVYRPowerLineFailNetwork;
                // Wires may pass over a network cell, but a pole cannot stand on one. So a forced
                // pole here, or a building, makes the walk forget the last free cell and drop a
                // pole left alone.
                if (verdict == kCellNetwork && !forced)
                    addSpanCell(i, cell, atCorner);
                else
                {
                    dropLonePole();
                    lastFree = kPowerLineToolNone;
                }
            }
            else
                addSpanCell(i, cell, atCorner);
        }
    // The last chain may also have come to a single pole, which would stand there without a wire.
    if (chainRecords == 1)
        _DropLastRecord();
    // Counts up to the last free cell. UpdatePath compares it with the number of runs, so a line
    // that ends on a blocked cell is not built.
    mValidRuns = static_cast<Uint32>(lastFreeRun + 1);
    mPoleCount = static_cast<Uint32>(mPoleRecords.size());
}

void cVYRPowerLineNetworkTool::_AddPoleRecord(Uint32 pathIndex, bool link, Sint32 span,
                                              sCrossing& crossing)
{
    sPoleRecord record;
    record.index = static_cast<Uint32>(mPoleRecords.size());
    record.x = static_cast<Uint32>(mPathCells[pathIndex].x);
    record.z = static_cast<Uint32>(mPathCells[pathIndex].z);
    record.pathIndex = pathIndex;
    record.crossingA = crossing.a;
    record.crossingB = crossing.b;
    record.joinA = crossing.joinA;
    record.joinB = crossing.joinB;
    mPoleRecords.push_back(std::move(record));
    // Linked only after the push, because growing the list may move the records and leave earlier
    // references dangling.
    if (link && mPoleRecords.size() >= 2)
        _LinkRecords(mPoleRecords[mPoleRecords.size() - 2], mPoleRecords.back(), span);
}

// Both ends note each other with the same span. The direction is the same seen from either end, so
// one bit serves both: (2, 3) and (2, 9) give direction 2, which sets bit value 4 in each mask.
void cVYRPowerLineNetworkTool::_LinkRecords(sPoleRecord& a, sPoleRecord& b, Sint32 span)
{
    a.links.push_back({b.index, span});
    b.links.push_back({a.index, span});
    const Uint8 bit = static_cast<Uint8>(1u << VYRGetCellDirection(a.x, a.z, b.x, b.z));
    a.kindMask |= bit;
    b.kindMask |= bit;
}

// Null without a resource manager or type rules, or when the resource is not found; the callers
// then leave out the step that needs it.
cKWRefPtr<cIKWExemplar> cVYRPowerLineNetworkTool::_PoleExemplar(Uint32 mask) const
{
    cKWRefPtr<cIKWExemplar> exemplar;
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    if (resources && mpTypeRules)
        resources->GetResource(cKWPersistResourceKey(kPowerLineToolExemplarType,
                                                     mpTypeRules->pieceGroup, GetPoleKind(mask)),
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    return exemplar;
}

// Finds or makes the pole of a record and dresses it for its links. It does not put a new pole
// into the city; callers do that where isNew is set.
void cVYRPowerLineNetworkTool::_PlacePole(sPoleRecord& record)
{
    Uint32 mask = record.kindMask;
    cKWRefPtr<cVYRPowerPoleOccupant> existing;
    if (!_FindPoleAt(record.x, record.z, existing))
    {
        record.pole = new cVYRPowerPoleOccupant();
        record.isNew = 1;
        if (cKWRefPtr<cIKWExemplar> exemplar = _PoleExemplar(mask))
            record.pole->Init(exemplar.get(), mask);
    }
    else
    {
        record.pole = existing;
        // An old pole keeps the directions it has and gains the new ones, and its exemplar is
        // chosen for the sum: mask 1 joined by mask 4 becomes 5.
        mask |= existing->GetKindMask();
        if (cKWRefPtr<cIKWExemplar> exemplar = _PoleExemplar(mask))
            existing->SetExemplar(exemplar.get());
        record.isNew = 0;
    }
    record.pole->SetKindMask(mask);
    Float32 position[3];
    GetPolePosition(record.x, record.z, position);
    record.pole->SetPosition(position[0], position[1], position[2]);
    // A preview marks old poles too, which is why RemovePreviewOccupants clears the mark on them.
    record.pole->SetSimulationMark(mbRealMode ? 0 : 1);
}

// Works in stages over all records: place the poles, part crossed lines, wire the links, insert
// everything, then tie the joins. The argument is true on the outer call and false on the nested
// one, which keeps joins from being followed without end.
void cVYRPowerLineNetworkTool::_BuildLines(bool first)
{
    // All poles must exist before the links are walked, since a link can lead to a later record.
    for (sPoleRecord& record : mPoleRecords)
        _PlacePole(record);
    // Crossed lines are parted; the crossing poles that join are tied to this record's pole.
    std::vector<std::pair<cKWRefPtr<cIVYRPowerPoleOccupant>, cKWRefPtr<cVYRPowerPoleOccupant>>>
        joins;
    for (sPoleRecord& record : mPoleRecords)
    {
        if (!record.crossingA || !record.crossingB)
            continue;
        cVYRPowerPoleOccupant* a = cVYRPowerPoleOccupant::FromInterface(record.crossingA.get());
        cVYRPowerPoleOccupant* b = cVYRPowerPoleOccupant::FromInterface(record.crossingB.get());
        if (!mbRealMode)
        {
            // A preview does not disconnect the crossed poles. It calls UpdateOwnership with false
            // on both and remembers the pair, so that RemovePreviewOccupants can call it with
            // true.
            if (a)
                a->UpdateOwnership(b, false);
            if (b)
                b->UpdateOwnership(a, false);
            mPreviewCrossings.push_back(
                {record.crossingA, record.crossingB, record.joinA, record.joinB});
        }
        else
        {
            if (a)
                a->Disconnect(b, false);
            if (b)
                b->Disconnect(a, false);
        }
        if (record.joinA)
            joins.push_back({record.crossingA, record.pole});
        if (record.joinB)
            joins.push_back({record.crossingB, record.pole});
    }
    // Wires are made only for a real line; a preview shows their cells with the markers of
    // DrawPathCells.
    if (mbRealMode)
        for (sPoleRecord& record : mPoleRecords)
            for (const auto& [otherIndex, spanIndex] : record.links)
            {
                sPoleRecord& other = mPoleRecords[otherIndex];
                // Each link is noted in both of its records, so it comes up twice. The second
                // time, or where old poles were joined before, the connection is found and
                // skipped.
                bool connected = false;
                for (const auto& connection : record.pole->GetConnections())
                    connected = connected || connection.pole.get() == other.pole.get();
                if (connected)
                    continue;
                // The pole with the lower z, then the lower x, becomes the owner, whichever way
                // the line was dragged: (5, 2) comes before (1, 7).
                const bool lower =
                    record.z < other.z || (record.z == other.z && record.x < other.x);
                cVYRPowerPoleOccupant* owner = lower ? record.pole.get() : other.pole.get();
                cVYRPowerPoleOccupant* second = lower ? other.pole.get() : record.pole.get();
                std::vector<VYRPowerSpanCell>* span =
                    spanIndex >= 0 && static_cast<size_t>(spanIndex) < mSpans.size()
                        ? &mSpans[static_cast<size_t>(spanIndex)]
                        : nullptr;
                if (span)
                    for (VYRPowerSpanCell& cell : *span)
                    {
                        if (cell.wire)
                            continue;
                        cell.wire = new cVYRPowerLineOccupant();
                        cell.wire->Init();
                        cell.wire->SetMarked(0);
                        cell.wire->SetPoles(owner, second, cell.flags != 0);
                        Float32 position[3];
                        GetPolePosition(cell.x, cell.z, position);
                        cell.wire->SetPosition(position[0], position[1], position[2]);
                    }
                // Only the owner is given the span with its wires. The other pole gets the
                // connection alone, so the wires are not handed over twice.
                owner->Connect(second, span);
                second->Connect(owner, nullptr);
            }
    for (sPoleRecord& record : mPoleRecords)
    {
        if (record.isNew && mpOccupantManager)
            mpOccupantManager->InsertOccupant(static_cast<cIVYROccupant*>(record.pole.get()), 0);
        if (!mbRealMode)
        {
            // Old and new poles go to separate lists, since taking back the preview removes the
            // new ones but must leave the old ones standing.
            record.pole->SetHighlight(kPowerLineToolPreviewHighlight, false);
            (record.isNew ? mPreviewNewPoles : mPreviewOldPoles).push_back(record.pole);
        }
    }
    if (mbRealMode)
    {
        // The poles hold their wires now.
        for (sPoleRecord& record : mPoleRecords)
            for (const auto& [otherIndex, spanIndex] : record.links)
                if (spanIndex > 0 && static_cast<size_t>(spanIndex) < mSpans.size())
                    for (VYRPowerSpanCell& cell : mSpans[static_cast<size_t>(spanIndex)])
                        cell.wire = nullptr;
        // Runs after the loop that inserts the new poles, so both ends of each wire are in place
        // by then.
        for (sPoleRecord& record : mPoleRecords)
            record.pole->InsertWires();
    }
    // Cells and links stay in the records for pricing and drawing; only the pole references go.
    // The joins hold their own references, so their poles live on through the loop below.
    for (sPoleRecord& record : mPoleRecords)
        record.pole = nullptr;
    for (const auto& [crossingPole, pole] : joins)
    {
        if (!mbRealMode)
        {
            // In a preview the two poles are tied directly, without wire cells.
            if (cVYRPowerPoleOccupant* crossing =
                    cVYRPowerPoleOccupant::FromInterface(crossingPole.get()))
            {
                crossing->Connect(pole.get(), nullptr);
                pole->Connect(crossing, nullptr);
            }
        }
        else if (first)
        {
            Sint32 x = 0, z = 0;
            crossingPole->GetCell(x, z);
            Sint32 poleX = 0, poleZ = 0;
            pole->GetCell(poleX, poleZ);
            // The join is laid as a line of its own. This replaces the path and the records, which
            // is why nothing after this point reads the outer line's records.
            _RouteBetween({x, z}, {poleX, poleZ});
            _ChoosePoles();
            _BuildLines(false);
        }
    }
}

// Undoes what a preview did: new poles leave the city, old ones lose highlight and mark, and
// crossed poles get their ownership call reversed. The lists are emptied, so a second call finds
// nothing left to undo here.
void cVYRPowerLineNetworkTool::RemovePreviewOccupants()
{
    for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : mPreviewNewPoles)
    {
        pole->SetHighlight(0, false);
        if (mpOccupantManager)
            mpOccupantManager->RemoveOccupant(static_cast<cIVYROccupant*>(pole.get()), true, 0);
    }
    for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : mPreviewOldPoles)
    {
        pole->SetHighlight(0, false);
        pole->SetSimulationMark(0);
    }
    for (const sCrossing& crossing : mPreviewCrossings)
    {
        cVYRPowerPoleOccupant* a = cVYRPowerPoleOccupant::FromInterface(crossing.a.get());
        cVYRPowerPoleOccupant* b = cVYRPowerPoleOccupant::FromInterface(crossing.b.get());
        if (a)
            a->UpdateOwnership(b, true);
        if (b)
            b->UpdateOwnership(a, true);
    }
    mPreviewNewPoles.clear();
    mPreviewOldPoles.clear();
    mPreviewCrossings.clear();
    cVYRNetworkPlacementTool::RemovePreviewOccupants();
}

// Walks the cells of a span from one index by step and puts an end pole on the first free cell
// outside the rectangle, then lays a line from there to the given pole. The end index is not
// visited, so -1 lets a downward walk reach cell 0. If cells 3 to 5 are being cleared, a walk up
// from 4 stops at 6 when that is free.
void cVYRPowerLineNetworkTool::_RelinkAround(const Sint32 (&rect)[4],
                                             const std::vector<VYRNetworkCell>& cells, Sint32 from,
                                             Sint32 to, Sint32 step, cIVYRPowerPoleOccupant* pole)
{
    for (Sint32 i = from; i != to && i >= 0 && i < static_cast<Sint32>(cells.size()); i += step)
    {
        const VYRNetworkCell& cell = cells[static_cast<size_t>(i)];
        const bool inside =
            cell.x >= rect[0] && cell.x <= rect[2] && cell.z >= rect[1] && cell.z <= rect[3];
        if (inside ||
            ClassifyCell(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z)) != kCellFree)
            continue;
        sPoleRecord end;
        end.x = static_cast<Uint32>(cell.x);
        end.z = static_cast<Uint32>(cell.z);
        Sint32 poleX = 0, poleZ = 0;
        if (pole)
        {
            pole->GetCell(poleX, poleZ);
            // The direction is set beforehand so that the pole is made with the right exemplar
            // even before a link gives it one.
            end.kindMask = static_cast<Uint8>(
                1u << VYRGetCellDirection(end.x, end.z, static_cast<Uint32>(poleX),
                                          static_cast<Uint32>(poleZ)));
        }
        _PlacePole(end);
        // Inserted before the routing, so that _ChoosePoles and _PlacePole find this pole on its
        // cell and use it instead of making a second.
        if (end.isNew && mpOccupantManager)
            mpOccupantManager->InsertOccupant(static_cast<cIVYROccupant*>(end.pole.get()), 0);
        end.pole = nullptr;
        if (pole)
        {
            _RouteBetween(cell, {poleX, poleZ});
            _ChoosePoles();
            _BuildLines(true);
        }
        // One end pole is enough; the walk stops at the first cell that can take it.
        return;
    }
}

// Clears the poles whose cells lie in the rectangle and reconnects what remains outside. It works
// on a real removal only; otherwise nothing changes. Lines are mended first and poles removed
// last.
void cVYRPowerLineNetworkTool::RemoveInRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, bool real)
{
    if (!real || !mpOccupantManager)
        return;
    // The repairs place poles and wires through the same methods as a commit, and without this
    // flag they would come out as a preview.
    mbRealMode = true;
    // The corners may come in any order, as they are sorted into low and high here.
    const Sint32 rect[4] = {std::min(x0, x1), std::min(z0, z1), std::max(x0, x1), std::max(z0, z1)};
    const Sint32 minimum[2] = {rect[0], rect[1]};
    const Sint32 maximum[2] = {rect[2], rect[3]};
    cVYROccupantRefList occupants;
    mpOccupantManager->GetOccupantsInCellRect(occupants, minimum, maximum, nullptr, 0xffffffff);
    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> doomed;
    std::vector<cKWRefPtr<cIVYRPowerLineOccupant>> lines;
    std::vector<std::pair<cIVYRPowerPoleOccupant*, cIVYRPowerPoleOccupant*>> pairs;
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        cKWRefPtr<cIVYRPowerPoleOccupant> found;
        cKWRefPtr<cIVYRPowerLineOccupant> line;
        if (occupant->QueryInterface(kVYRPowerPoleOccupantIID, found.AsPPVoid()))
        {
            cVYRPowerPoleOccupant* pole = cVYRPowerPoleOccupant::FromInterface(found.get());
            Sint32 x = 0, z = 0;
            if (!pole)
                continue;
            pole->GetCell(x, z);
            // The query can list a pole that stands outside the rectangle; such a pole stays.
            if (x < rect[0] || x > rect[2] || z < rect[1] || z > rect[3])
                continue;
            doomed.emplace_back(pole);
            for (Uint32 j = 0; j < pole->GetConnectionCount(); ++j)
            {
                std::vector<VYRNetworkCell> cells;
                cIVYRPowerPoleOccupant* neighbour = pole->GetConnectedPole(j);
                if (!pole->GetSpanCells(j, cells) || cells.size() < 2)
                    continue;
                const Sint32 count = static_cast<Sint32>(cells.size());
                // The span may be listed from either end, so the walk starts next to this pole and
                // leads away from it. With 8 cells that is 1 up to 7, or 6 down to 0.
                if (cells[0].x == x && cells[0].z == z)
                    _RelinkAround(rect, cells, 1, count, 1, neighbour);
                else
                    _RelinkAround(rect, cells, count - 2, -1, -1, neighbour);
            }
        }
        else if (occupant->QueryInterface(kVYRPowerLineOccupantIID, line.AsPPVoid()))
        {
            cKWRefPtr<cIVYRPowerPoleOccupant> a, b;
            line->GetPoles(a.AsOutParam(), b.AsOutParam(), nullptr);
            const std::pair<cIVYRPowerPoleOccupant*, cIVYRPowerPoleOccupant*> pair{a.get(),
                                                                                   b.get()};
            // A span has wires on many cells, and several may lie in the rectangle. Keeping the
            // first for each pair of poles makes sure the span is mended once.
            if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
            {
                pairs.push_back(pair);
                lines.push_back(line);
            }
        }
    }
    auto isDoomed = [&doomed](cIVYRPowerPoleOccupant* pole)
    {
        return std::any_of(doomed.begin(), doomed.end(),
                           [pole](const cKWRefPtr<cVYRPowerPoleOccupant>& kept)
                           { return static_cast<cIVYRPowerPoleOccupant*>(kept.get()) == pole; });
    };
    for (const cKWRefPtr<cIVYRPowerLineOccupant>& line : lines)
    {
        cKWRefPtr<cIVYRPowerPoleOccupant> a, b;
        line->GetPoles(a.AsOutParam(), b.AsOutParam(), nullptr);
        // Spans that end at a doomed pole were dealt with in the loop above; what is left are
        // lines that only pass through.
        if (!a || !b || isDoomed(a.get()) || isDoomed(b.get()))
            continue;
        std::vector<VYRNetworkCell> cells;
        if (!a->GetSpanCellsTo(b.get(), cells))
            continue;
        Sint32 x = 0, z = 0;
        line->GetCell(x, z);
        const auto at =
            std::find_if(cells.begin(), cells.end(),
                         [x, z](const VYRNetworkCell& c) { return c.x == x && c.z == z; });
        if (at == cells.end())
            continue;
        const Sint32 m = static_cast<Sint32>(at - cells.begin());
        // Each pole keeps its own connection, so both sides are parted. This comes before the
        // repairs, or the old wires would still run through the cleared cells.
        if (cVYRPowerPoleOccupant* own = cVYRPowerPoleOccupant::FromInterface(a.get()))
            own->Disconnect(b.get(), false);
        if (cVYRPowerPoleOccupant* own = cVYRPowerPoleOccupant::FromInterface(b.get()))
            own->Disconnect(a.get(), false);
        // Two walks start at the wire's cell, up the list to rejoin b and down to rejoin a. Each
        // skips the rectangle and sets at most one new end pole.
        _RelinkAround(rect, cells, m, static_cast<Sint32>(cells.size()), 1, b.get());
        _RelinkAround(rect, cells, m, -1, -1, a.get());
    }
    // Removed only now, because the loops above still read the connections and spans of these
    // poles.
    for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : doomed)
    {
        pole->DisconnectAll(true);
        mpOccupantManager->RemoveOccupant(static_cast<cIVYROccupant*>(pole.get()), true, 0);
    }
    mbRealMode = false;
}
