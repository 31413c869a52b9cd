/*
 * Formats diagnostic figures of the running city as text, for one building or one map cell, and
 * appends them to a string the caller owns. The reports look up subsystems when called and keep
 * nothing between calls. A subsystem that is absent drops its lines or turns its figures into 0,
 * so the rest of the report still appears. The cell report collects its text in a local string,
 * lets the traffic report write into that same string, and hands everything over at the end.
 */
#include "gameui/query/VYRQueryTexts.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

namespace
{

// VYRDeveloperTypeName searches this by id, so the order of the entries does not matter. The ids
// are the same numbers AppendDemandText passes to DebugDeveloper.
constexpr std::pair<Uint32, const char*> kDebugDeveloperTypeNames[] = {
    {0x1010, "R$"},   {0x1020, "R$$"},  {0x1030, "R$$$"},  {0x3110, "Cs$"},
    {0x3120, "Cs$$"}, {0x3130, "Cs$$$"}, {0x3320, "Co$$"}, {0x3330, "Co$$$"},
    {0x4100, "Ir"},   {0x4200, "Id"},   {0x4300, "Im"},    {0x4400, "Ih"},
};

// The zone type is the index, so an entry's position is its meaning. AppendDemandText relies on
// the same numbering with its ranges 1 to 3, 4 to 6 and 7 to 9, and AppendCellQueryText with 14
// for landfill; inserting a name in the middle would shift them apart.
constexpr const char* kDebugZoneTypeNames[16] = {
    "None", "R#",       "R##",     "R###",    "C#",        "C##",      "C###",        "Ir",
    "Il",   "Ih",       "Military", "Airport", "Seaport", "Spaceport", "Landfill", "Plopped Bldg",
};

// The result can be null, and each use below tests for that before it reads a figure.
template <typename T>
T* DebugSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// The grids the reports need are reached through the concrete class, while the simulator hands out
// an interface, hence the cast. Null comes back when there is no simulator, when it returns no
// developer for the type, or when the developer is of another class.
cVYRGrowthDeveloper* DebugDeveloper(Uint32 type)
{
    const auto* buildings = DebugSubsystem<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    return buildings ? dynamic_cast<cVYRGrowthDeveloper*>(buildings->GetDeveloper(type))
                     : nullptr;
}

// Takes city cell coordinates, not the grid's own. The bounds test needs grid coordinates, so it
// shifts them first: with a shift of 2, city cell 13 falls in grid cell 3. GetValue is given the
// unshifted pair.
template <typename T>
T DebugGridAt(const cIVYRZurGridT<T>* grid, Sint32 x, Sint32 z)
{
    // Negative coordinates are turned away before the shift, and T() makes the answer 0 for the
    // number types used here, the same as for a cell off the grid.
    if (!grid || x < 0 || z < 0)
        return T();
    const Sint32 shift = grid->GetCellSizeShift();
    return grid->IsValidCell(x >> shift, z >> shift) ? grid->GetValue(x, z) : T();
}

// Exemplar amounts times 100 overflow 32 bits above 42,949,672.
Sint32 DebugPercent(Uint32 amount, Uint32 capacity)
{
    // The capacity must not be 0; the callers test that first. The division drops the fraction, so
    // 2 of 3 gives 66, and use above capacity is shown as it is: 300 of 200 gives 150. Only
    // results beyond the signed 32-bit range are cut, because the value is printed with %d.
    const Uint64 percent = static_cast<Uint64>(amount) * 100u / capacity;
    return static_cast<Sint32>(std::min<Uint64>(percent, std::numeric_limits<Sint32>::max()));
}

void DebugLine(cIKWString& text, const cPXString& line)
{
    text.Append(line);
}

// Indexed by network class, in step with the capacity and classVolume arrays of
// AppendCellTrafficText.
constexpr const char* kDebugNetworkClassNames[6] = {"Wk", "Rd", "Rl", "Su", "El", "Mo"};
// Indexed by travel mode, in step with the volume array. The order differs from that of the
// classes, so the two tables cannot stand in for each other.
constexpr const char* kDebugTravelModeNames[9] = {"Wk", "Ca", "Bu", "Pt", "Tr", "Ft", "Su", "El", "Mo"};

} // namespace

// Writes one group for each network class with capacity at the cell, then one for each travel mode
// with volume. Classes and modes are numbered differently, so the mode volumes are first folded
// into classes.
void AppendCellTrafficText(const cIVYRTrafficSimulator& traffic, Sint32 x, Sint32 z,
                           cIKWString& text)
{
    // Entry 0 is never filled and stays 0, so the first class is never printed; people on foot
    // show up only in the list of modes.
    Float32 capacity[6] = {};
    for (Uint32 k = 1; k < 6; ++k)
        capacity[k] = traffic.GetCellClassCapacity(k, x, z);
    Float32 volume[9] = {};
    // The two records of a mode, read with the last argument false and true, are added into one
    // volume.
    for (Uint32 m = 0; m < 9; ++m)
        volume[m] = static_cast<Float32>(traffic.GetCellModeRecord(x, z, m, false).publishedTotal +
                                         traffic.GetCellModeRecord(x, z, m, true).publishedTotal);
    // Buses count toward no class.
    const Float32 classVolume[6] = {0.0f,      volume[4] + volume[1], volume[5] + volume[3],
                                    volume[6], volume[7],             volume[8]};
    cPXString part;
    for (Uint32 k = 0; k < 6; ++k)
        if (capacity[k] != 0.0f)
        {
            // Congestion is volume over capacity: modes 1 and 4 with 400 and 100 on a capacity of
            // 1000 print vol(500) and cong(0.5). The test for nonzero capacity also keeps this
            // division from dividing by zero.
            part.Sprintf(" %s: cap(%.0f) vol(%.0f) cong(%.1f)", kDebugNetworkClassNames[k],
                         static_cast<double>(capacity[k]), static_cast<double>(classVolume[k]),
                         static_cast<double>(classVolume[k] / capacity[k]));
            text.Append(part);
        }
    for (Uint32 m = 0; m < 9; ++m)
        if (volume[m] != 0.0f)
        {
            part.Sprintf(" %s: %.0f", kDebugTravelModeNames[m], static_cast<double>(volume[m]));
            text.Append(part);
        }
    // The closing blank is written even when no class or mode was, so text that follows is always
    // set apart.
    text.Append(" ", 1);
}

const char* VYRDeveloperTypeName(Uint32 type)
{
    for (const auto& [id, name] : kDebugDeveloperTypeNames)
        if (id == type)
            return name;
    // An id outside the table gives an empty string rather than null, so the result can go
    // straight to a %s.
    return "";
}

const char* VYRZoneTypeName(Sint32 zoneType)
{
    // The lower bound matters because the type is signed: AppendDemandText, for one, reads zone
    // types as signed bytes, and a negative number must not index the table.
    return zoneType >= 0 && zoneType < static_cast<Sint32>(std::size(kDebugZoneTypeNames))
               ? kDebugZoneTypeNames[zoneType]
               : "Unknown";
}

// Each block stands alone and adds its lines only when its source has an answer, so the length of
// the report varies with the building. A null occupant adds nothing.
void AppendBuildingUtilityText(cIVYROccupant* occupant, cIKWString& text)
{
    if (!occupant)
        return;
    cPXString line;
    // The building interface is optional: an occupant without it skips capacity and wealth but
    // still gets its utility lines.
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) && building)
    {
        const sVYRBuildingRecord& record = building->GetBuildingRecord();
        if (record.ownCapacity != 0)
        {
            line.Sprintf("Capacity: %d\n", static_cast<int>(record.ownCapacity));
            DebugLine(text, line);
        }
        static constexpr const char* kWealth[] = {"Wealth $\n", "Wealth $$\n", "Wealth $$$\n"};
        // Wealth counts from 1 and the table from 0. Any value outside 1 to 3 prints no line.
        if (record.wealth >= 1 && record.wealth <= 3)
            text.Append(kWealth[record.wealth - 1], static_cast<Uint32>(
                                                        std::char_traits<char>::length(
                                                            kWealth[record.wealth - 1])));
    }
    if (const auto* power = DebugSubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator))
    {
        Uint32 consumed = 0;
        if (power->GetConsumption(occupant, consumed))
        {
            line.Sprintf("Power consumed: %d\n", static_cast<int>(consumed));
            DebugLine(text, line);
        }
        Sint32 produced = 0;
        Sint32 used = 0;
        // Consumption and production are asked for separately, as one occupant may have both. The
        // percentage needs nonzero production as its divisor: 1500 used of 6000 prints 25%.
        if (power->GetCapacityAndOutput(occupant, produced, used))
        {
            line.Sprintf("Power produced: %d\n", produced);
            DebugLine(text, line);
            if (produced != 0)
            {
                line.Sprintf("Power capacity used: %d%%\n",
                             DebugPercent(static_cast<Uint32>(used), static_cast<Uint32>(produced)));
                DebugLine(text, line);
            }
        }
    }
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    auto* pollution = DebugSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    // The disposal and treatment capacities as the pollution simulator scales them, with the
    // amount each took.
    struct sDisposalLine
    {
        // Both numbers are property ids. The first goes to the pollution simulator for the scaled
        // capacity, the second is read from the occupant's own properties.
        Uint32 capacity;
        const char* capacityLine;
        Uint32 amount;
        const char* usedLine;
    };
    // The strings are used as Sprintf formats, so each must keep exactly one %d, and a literal
    // percent sign must be doubled.
    static constexpr sDisposalLine kDisposalLines[] = {
        {0xa8ebcf0c, "Incinerator Capacity: %d\n", 0xa8fcdba8, "Incinerator capacity used: %d%%\n"},
        {0x48ebd0b1, "Waste to energy capacity: %d\n", 0x28fcdbb0,
         "Waste to energy capacity used: %d%%\n"},
        {0xc8ebd131, "Water treatment capacity: %d\n", 0x08fcdb69,
         "Water treatment capacity used: %d%%\n"},
    };
    for (const sDisposalLine& disposal : kDisposalLines)
    {
        Uint32 capacity = 0;
        // A missing simulator or a refused query skips the whole entry, including the power line
        // of the waste to energy entry.
        if (!pollution || !pollution->GetEffectiveCapacity(disposal.capacity, occupant, capacity))
            continue;
        line.Sprintf(disposal.capacityLine, static_cast<int>(capacity));
        DebugLine(text, line);
        Uint32 amount = 0;
        // A capacity of 0 is still printed above, but has no share in use and would be a zero
        // divisor in DebugPercent.
        if (capacity != 0 && GetPropertyUint32(properties, disposal.amount, amount))
        {
            line.Sprintf(disposal.usedLine, DebugPercent(amount, capacity));
            DebugLine(text, line);
        }
        Uint32 generated = 0;
        // Only the waste to energy entry has this extra figure, and it is recognised by its
        // capacity id.
        if (disposal.capacity == 0x48ebd0b1 && GetPropertyUint32(properties, 0x08fd1613, generated))
        {
            // An amount of power, so no percent sign.
            line.Sprintf("Max power generated: %u\n", static_cast<unsigned>(generated));
            DebugLine(text, line);
        }
    }
    // The building's own reduction: the city's recycling effect is no figure of a building.
    Float32 reduction = 0.0f;
    // The reduction is a fraction, scaled to percent below: 0.125 becomes 12.5 and prints as 12,
    // while 0.375 becomes 37.5 and prints as 38.
    if (pollution && pollution->GetRecyclingReduction(occupant, reduction))
    {
        // Halves go to the even neighbour; tuning out of range saturates.
        line.Sprintf(
            "Recycling center %% reduction: %d%%\n",
            VYRTruncateSaturating(std::nearbyint(static_cast<Float64>(reduction) * 100.0)));
        DebugLine(text, line);
    }
    const auto* plumbing = DebugSubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    Uint32 water = 0;
    if (GetPropertyUint32(properties, 0xc8ed2d84, water) && water > 0)
    {
        line.Sprintf("Water consumed: %d%s", static_cast<int>(water),
                     plumbing && plumbing->IsOccupantWatered(occupant) ? " (watered)\n"
                                                                       : " (unwatered)\n");
        DebugLine(text, line);
    }
    // The variable is reused; the value from the line above cannot leak in, because the test of
    // the return value comes first.
    if (GetPropertyUint32(properties, 0x88ed3303, water) && water > 0)
    {
        // The first number is the output the plumbing simulator reports now, the second the
        // building's property. Without the simulator the output shows as 0.
        const Uint32 current = plumbing ? plumbing->GetSourceOutput(occupant) : 0;
        line.Sprintf("Water Produced: %d//%d\n", static_cast<int>(current),
                     static_cast<int>(water));
        DebugLine(text, line);
    }
    Float32 age = 0.0f;
    if (GetPropertyFloat32(properties, 0xc910b4cf, age) && age > 0.0f)
    {
        // The property is a fraction, so 0.25 prints as 25.00%.
        line.Sprintf("Age Degradation: %02.2f%%\n", static_cast<double>(age) * 100.0);
        DebugLine(text, line);
    }
}

// Gathers all figures first, with 0 or false for whatever cannot be read, then formats them in one
// go. The caller supplies the zone type; it is not looked up from the position.
void AppendCellQueryText(Sint32 zoneType, const Float32 (&position)[3], cIKWString& text)
{
    const cIVYRCity* city = VYRGetCity();
    Sint32 x = 0, z = 0;
    // Elements 0 and 2 are the horizontal axes. Without a city the cell stays at 0, 0.
    if (city)
        city->WorldToCell(position[0], position[2], x, z);
    const auto* land = DebugSubsystem<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
    const Sint32 valueA = land ? land->GetLandValue(x, z) : 0;
    const Sint32 valueB = land ? DebugGridAt(land->GetTerrainValueGrid(), x, z) : 0;
    const Sint32 level = land ? land->GetLandValueLevel(x, z) : 0;
    static constexpr const char* kLevels[] = {"Low", "Medium", "High"};
    // Levels count from 1; anything else leaves the brackets empty.
    const char* levelName = level >= 1 && level <= 3 ? kLevels[level - 1] : "";
    const auto* terrain = DebugSubsystem<cITRNTerrain>(kVYRSubsystemTerrain);
    const Sint32 altitude =
        terrain ? VYRTruncateSaturating(terrain->GetAltitude(position[0], position[2])) : 0;
    const auto* power = DebugSubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    const bool powered = power && power->IsPoweredAt(x, z);
    auto* pollution = DebugSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    Sint32 air = 0, waterPollution = 0, garbage = 0;
    bool radioactive = false;
    if (pollution)
    {
        pollution->GetAirPollution(x, z, air);
        pollution->GetWaterPollution(x, z, waterPollution);
        pollution->GetGarbage(x, z, garbage);
        // Just the low 15 bits are reported: 0x8005 prints as 5.
        garbage &= 0x7fff;
        radioactive = pollution->IsRadioactive(x, z);
    }
    const auto* flammability =
        DebugSubsystem<cIVYRFlammabilitySimulator>(kVYRSubsystemFlammabilitySimulator);
    const Sint32 flam = flammability ? DebugGridAt(flammability->GetFlammabilityGrid(), x, z) : 0;

    cPXString cell;
    cell.Sprintf("Zoned: %s\nLand Value %d:%d (%s)\nAlt: %d Flam: %d\n%s\nPollution: Air:%d "
                 "Water:%d Garbage:%d Rad?:%d",
                 VYRZoneTypeName(zoneType), valueA, valueB, levelName, altitude, flam,
                 powered ? "Powered" : "Unpowered", air, waterPollution, garbage,
                 radioactive ? 1 : 0);
    if (zoneType == 14)
    {
        Uint32 used = 0, capacity = 0;
        if (auto* landfill =
                DebugSubsystem<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper))
            landfill->GetLandfillCapacity(used, capacity);
        // A city without landfill capacity has used none of it.
        const double share = capacity != 0 ? static_cast<double>(used) * 100.0 / capacity : 0.0;
        cell.AppendSprintf("Used landfill capacity: %.0f%%\n", share);
    }
    auto* traffic = DebugSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    auto* occupants = DebugSubsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    cVYROccupantRefList networks;
    const Sint32 cellAt[2] = {x, z};
    // Both corners are the same cell, so the search covers that cell alone. Only whether a network
    // occupant was found matters; the list itself is not read.
    if (traffic && occupants &&
        occupants->GetOccupantsInCellRectOfType(networks, cellAt, cellAt, kVYROccupantTypeNetwork,
                                                1) &&
        !networks.empty())
        AppendCellTrafficText(*traffic, x, z, cell);
    auto* lots = DebugSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (cIVYRLot* lot = traffic && lots ? lots->GetLot(x, z, false) : nullptr)
    {
        // The byte spans 0 to the maximum commute time: 51 with a maximum of 100 gives 100 * 51 /
        // 255 = 20.00. A 0 means no trip length and prints n/a.
        const Uint8 trip = DebugGridAt(traffic->GetTrafficGrid(0), x, z);
        if (trip != 0)
            cell.AppendSprintf("Trip length(%.2f) ",
                               static_cast<double>(static_cast<Float32>(
                                   traffic->GetMaxCommuteTime() * trip * (1.0f / 255.0f))));
        else
            cell.Append("Trip length(n/a) ");
        // Job figures are printed just for a lot that has no job destination lot.
        if (!lot->GetJobDestinationLot())
            cell.AppendSprintf("Jobs %d:%d:%d", traffic->GetLotTrafficFigure(lot, 0),
                               traffic->GetLotTrafficFigure(lot, 1),
                               traffic->GetLotTrafficFigure(lot, 2));
    }
    text.Append(cell);
}

// Lists the developer types of the lot at the cell in ascending id order, since the map is sorted.
// Each entry shows the lot's share and, in brackets, the local desirability. Without a lot nothing
// is added, not even the line end.
void AppendOccupancyShareText(Sint32 x, Sint32 z, cIKWString& text)
{
    auto* lots = DebugSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    if (!lot)
        return;
    std::map<Uint32, Float32> shares;
    lot->GetKeyShares(shares);
    cPXString line;
    for (const auto& [type, share] : shares)
    {
        const cVYRGrowthDeveloper* developer = DebugDeveloper(type);
        const Uint16 capacity = lot->GetTypeCapacity(type, false);
        const Sint16 d = developer ? DebugGridAt(developer->GetDesirabilityGrid(), x, z) : 0;
        // Desirability is taken as hundredths and held between 0 and 1: 45 prints 45%, 250 prints
        // 100% and -30 prints 0%. A type without capacity in the lot shows 0% whatever its
        // desirability.
        const double local = capacity == 0 ? 0.0 : std::clamp(d * 0.01, 0.0, 1.0);
        line.Sprintf("%s %.0f%% (%.0f%%), ", VYRDeveloperTypeName(type),
                     static_cast<double>(share) * 100.0, local * 100.0);
        text.Append(line);
    }
    text.Append("\n", 1);
}

void AppendDemandText(Sint32 x, Sint32 z, cIKWString& text)
{
    const auto* zones = DebugSubsystem<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    // Read as a signed byte, so values above 127 turn negative and match none of the ranges below.
    // Without a zone manager the zone is 0, which adds no text either.
    const Sint32 zone = zones ? static_cast<Sint8>(zones->GetZoneType(x, z)) : 0;
    struct sFigures
    {
        int mc = 0, c = 0, d = 0;
    };
    // Looks up one developer type at this cell: maximum capacity, existing capacity and
    // desirability. A type without a developer gives three zeros, so the line keeps its shape.
    const auto figures = [x, z](Uint32 type) {
        sFigures f;
        if (const cVYRGrowthDeveloper* developer = DebugDeveloper(type))
        {
            f.mc = DebugGridAt(developer->GetMaximumCapacityGrid(), x, z);
            f.c = DebugGridAt(developer->GetExistingCapacityGrid(), x, z);
            f.d = DebugGridAt(developer->GetDesirabilityGrid(), x, z);
        }
        return f;
    };
    cPXString line;
    // The zone picks the set of developers: residential by wealth, commercial with desirability
    // alone, industrial with four types. The arguments must follow the order of the labels in each
    // format.
    if (zone >= 1 && zone <= 3)
    {
        const sFigures a = figures(0x1010), b = figures(0x1020), c = figures(0x1030);
        line.Sprintf("R demand mc$:%d, c$:%d, d$:%d\nR demand mc$$:%d, c$$:%d, d$$:%d\nR demand "
                     "mc$$$:%d, c$$$:%d, d$$$:%d\n",
                     a.mc, a.c, a.d, b.mc, b.c, b.d, c.mc, c.c, c.d);
    }
    else if (zone >= 4 && zone <= 6)
        line.Sprintf("Cs demand: d$:%d; d$$:%d; d$$$:%d\nCo demand d$$:%d; d$$$:%d\n",
                     figures(0x3110).d, figures(0x3120).d, figures(0x3130).d, figures(0x3320).d,
                     figures(0x3330).d);
    else if (zone >= 7 && zone <= 9)
    {
        const sFigures a = figures(0x4100), b = figures(0x4200), c = figures(0x4300),
                       d = figures(0x4400);
        line.Sprintf("I Demand mc$:%d, c$:%d, d$:%d\nI Demand mc$$d:%d, c$$d:%d, d$$d:%d\nI "
                     "Demand mc$$m:%d, c$$m:%d, d$$m:%d; mc$$$:%d, c$$$:%d, d$$$:%d\n",
                     a.mc, a.c, a.d, b.mc, b.c, b.d, c.mc, c.c, c.d, d.mc, d.c, d.d);
    }
    else
        return;
    text.Append(line);
}
