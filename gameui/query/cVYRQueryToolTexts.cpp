/*
 * Fills the title, text, icons and meter of the query tool's tip, either for the zone under the
 * last pointed-at position or for the picked building. Both builders write through reference
 * parameters and return early when they have nothing to show, so the caller's values act as
 * defaults. For a building, its occupant group list is matched against a priority table; the
 * matching row gives the icons and decides which simulator supplies the meter. The helpers turn
 * simulator figures into a meter value and leave it alone when the simulator is absent. Lot notes
 * are added after the other text.
 */
#include "gameui/query/cVYRQueryTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryTexts.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

constexpr Uint32 kTipZoneTitle = 0x6a5bbca6;
// Indexed directly by zone type, so the order of the entries matters. BuildZoneTip takes its bound
// from the size of this array.
constexpr Uint32 kTipZoneDescriptions[16] = {
    0xaa5bbde4, 0x0a5bbdef, 0xaa5bbe08, 0x8a5bbe12, 0x6a5bbe1f, 0x6a5bbe29,
    0xaa5bbe33, 0x0a5bbe3c, 0xca5bbe4a, 0x0a5bbe51, 0x6a5bbe61, 0xaa5bbe69,
    0x2a5bbe6f, 0xca5bbe78, 0x2a5bbe80, 0x2a5bbe85,
};

// A building's tip by the first of these groups its group list holds.
struct sTipGroup
{
    Uint32 group;
    Uint32 mainIcon;
    // Zero means the row sets no meter icon of its own; the caller's icon then stays unless a
    // later branch picks one.
    Uint32 meterIcon;
};
// Order is priority, because the search stops at the first row the building holds. 0x1501 stands
// before 0x1500, so a building with both groups gets the jail meter, not the station strength.
constexpr sTipGroup kTipGroups[] = {
    {0x1000, 0x14416208, 0},          {0x1001, 0x14416202, 0},
    {0x1002, 0x14416206, 0},          {0x1003, 0x14416209, 0},
    {0x1004, 0x1441620a, 0},          {0x1501, 0x14416207, 0x14416212},
    {0x1500, 0x14416207, 0x14416212}, {0x1502, 0x14416203, 0x14416211},
    {0x1503, 0x14416201, 0x14416210}, {0x1504, 0x14416201, 0x14416210},
    {0x1505, 0x14416201, 0x14416210}, {0x1506, 0x14416201, 0x14416210},
    {0x1507, 0x14416201, 0x14416216}, {0x150a, 0x1441620c, 0},
    {0x150b, 0x1441620c, 0},          {0x1006, 0x14416204, 0},
};
// Used when a group list was read but no row above matches it. A building without a readable list
// keeps the caller's icon instead.
constexpr Uint32 kTipOtherIcon = 0x14416200;

// The wealth texts of the growable families by developer type.
constexpr std::pair<Uint32, Uint32> kTipWealthTexts[] = {
    {0x1010, 0xca95f27e}, {0x1020, 0x6a95f2b0}, {0x1030, 0xca95f2b8}, {0x3110, 0x8a95f2bf},
    {0x3120, 0xaa95f2dc}, {0x3130, 0x8a95f2e4}, {0x3320, 0x0a95f39a}, {0x3330, 0x6a95f3b3},
    {0x4100, 0x4a95f2eb}, {0x4200, 0x2a95f324}, {0x4300, 0x6a95f313}, {0x4400, 0xca95f31c},
};

// The transport meters: the first sub-group of the list found.
constexpr std::pair<Uint32, Uint32> kTipTransportMeters[] = {
    {0x1307, 0x1441621c}, {0x1300, 0x1441621b}, {0x1301, 0x1441621a}, {0x1302, 0x1441621c},
    {0x1303, 0x1441621c}, {0x1304, 0x14416215}, {0x130b, 0x1441620f},
};

// The utility meters of group 0x1004 by sub-group.
constexpr std::pair<Uint32, Uint32> kTipUtilityMeters[] = {
    {0x1400, 0x14416218}, {0x1401, 0x14416219}, {0x1402, 0x14416217}};

bool TipHolds(const std::vector<Uint32>& groups, Uint32 group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A figure as a meter: at most full; a negative or unreadable figure shows it empty.
Float32 TipMeter(Float64 value)
{
    // Written as a negated test so that NaN, which fails every comparison, also ends up as an
    // empty meter.
    if (!(value > 0.0))
        return 0.0f;
    return value >= 1.0 ? 1.0f : static_cast<Float32>(value);
}

// An amount against another, both read as unsigned. Against nothing, any amount fills the meter
// rather than dividing by zero.
Float32 TipRatio(Uint32 value, Uint32 of)
{
    if (of == 0)
        return value != 0 ? 1.0f : 0.0f;
    // The conversion to Float64 keeps this from being an integer division: 3 of 4 gives 0.75,
    // where whole numbers would give 0.
    return TipMeter(static_cast<Float64>(value) / of);
}

// The disposal and treatment capacities of a building with the amounts it takes.
constexpr Uint32 kTipIncineratorCapacity = 0xa8ebcf0c;
constexpr Uint32 kTipWasteToEnergyCapacity = 0x48ebd0b1;
constexpr Uint32 kTipWaterTreatmentCapacity = 0xc8ebd131;
constexpr Uint32 kTipWaterShutDownText = 0x4a5fb66a;

// The meter of a power, water or garbage building, and the warning of a water source that
// pollution shut down. Without the simulator the caller's value stays.
void TipUtilityMeter(cIVYROccupant* occupant, Uint32 sub, Float32& meterValue, cIKWString& body)
{
    // The sub-group comes from kTipUtilityMeters, so the last branch, which tests no number,
    // serves 0x1402.
    if (sub == 0x1400)
    {
        const auto* power =
            VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
        Sint32 capacity = 0, output = 0;
        if (power && power->GetCapacityAndOutput(occupant, capacity, output))
            meterValue = TipRatio(static_cast<Uint32>(output), static_cast<Uint32>(capacity));
    }
    else if (sub == 0x1401)
    {
        const auto* plumbing =
            VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
        Uint32 output = 0, delivered = 0;
        bool shutDown = false;
        if (plumbing &&
            plumbing->GetSourceInfo(occupant, &output, nullptr, nullptr, &shutDown, &delivered))
        {
            // The meter shows how much of the source's output is delivered: 30 delivered of 120
            // gives 0.25. An output and delivery of zero both read as empty.
            meterValue = TipRatio(delivered, output);
            if (shutDown)
                cVYRLocalizedString::Load(body, kVYRQueryTextGroup, kTipWaterShutDownText, nullptr);
        }
    }
    else if (auto* pollution = VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(
                 kVYRSubsystemPollutionSimulator))
    {
        // The capacities are tried in turn and the first one the building has decides which amount
        // is read. A building that answers to several is measured by the earliest only.
        Uint32 capacity = 0, used = 0;
        if (pollution->GetEffectiveCapacity(kTipIncineratorCapacity, occupant, capacity))
            pollution->GetIncineratorUsed(occupant, used);
        else if (pollution->GetEffectiveCapacity(kTipWasteToEnergyCapacity, occupant, capacity))
            pollution->GetWasteToEnergyUsed(occupant, used);
        else if (pollution->GetEffectiveCapacity(kTipWaterTreatmentCapacity, occupant, capacity))
            pollution->GetWaterTreated(occupant, used);
        // Unlike the power and water branches, this one writes the meter whenever the simulator
        // exists; if no capacity was found, used is still zero and the meter is emptied.
        meterValue = used > 0 ? TipRatio(used, capacity) : 0.0f;
    }
}

// The meter of a police, fire, school or hospital building. Without the simulator, or a school
// or hospital the simulator does not know, the caller's value stays.
void TipServiceMeter(cIVYROccupant* occupant, Uint32 group, Float32& meterValue)
{
    // Both police groups share the simulator lookup, but 0x1500 shows the station's own strength
    // and 0x1501 goes on to the jail figures.
    if (group == 0x1500 || group == 0x1501)
    {
        auto* police =
            VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
        if (!police)
            return;
        Float32 figure = 0.0f;
        if (group == 0x1500)
        {
            police->GetStationStrength(&figure, occupant);
            meterValue = TipMeter(figure);
            return;
        }
        // The fullness is asked for without naming a building, so the same share is applied to
        // this jail's own capacity to get the number held here.
        police->GetJailFullness(&figure);
        const Uint32 capacity = police->GetJailCapacity(occupant);
        // In single precision, so that nine tenths of a hundred are ninety, not 89.
        const Float32 held = std::trunc(static_cast<Float32>(capacity) * figure);
        // The test for a positive count keeps a negative or NaN figure out of the conversion to
        // unsigned, where it would be undefined. The minimum caps an overfull jail: capacity 100
        // at fullness 1.25 gives 125, passed on as 100.
        meterValue = CapacityHeadroom(
            held > 0.0f ? static_cast<Uint32>(std::min<Float64>(held, capacity)) : 0, capacity);
    }
    else if (group == 0x1502)
    {
        auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
            kVYRSubsystemFireProtectionSimulator);
        // Starts at zero, so the meter reads empty if the call leaves the figure unwritten.
        Float32 figure = 0.0f;
        if (fire)
        {
            fire->GetStationEffectiveness(&figure, occupant);
            meterValue = TipMeter(figure);
        }
    }
    else if (group >= 0x1503 && group <= 0x1507)
    {
        auto* residents = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
            kVYRSubsystemResidentialSimulator);
        sVYRServiceBuildingInfo record;
        // 0x1507 asks for the health record and the four groups below it for the school record.
        // The level is read only after a successful lookup.
        const bool found =
            residents && (group == 0x1507 ? residents->GetHealthBuildingInfo(occupant, &record)
                                          : residents->GetSchoolBuildingInfo(occupant, &record));
        if (found)
            meterValue = TipMeter(record.level);
    }
}

// Gives null when there is no lot manager, no occupant or no lot for it, so callers must test the
// result.
cIVYRLot* TipLotOf(cIVYROccupant* occupant)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots && occupant ? lots->GetLotAtOccupant(occupant) : nullptr;
}

} // namespace

void cVYRQueryTool::BuildZoneTip(cIKWString& title, cIKWString& body) const
{
    const cIVYRCity* city = VYRGetCity();
    // Leaves before title and body are touched, so the caller's texts survive.
    if (!city || IsNoPosition(mLastWorld))
        return;
    Sint32 cx = 0, cz = 0;
    city->WorldToCell(mLastWorld[0], mLastWorld[2], cx, cz);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // The sign tests must come before the casts, since a cell of -1 would turn into 4294967295. A
    // water cell gets no zone tip at all.
    if (terrain && cx >= 0 && cz >= 0 &&
        terrain->CellHasWater(static_cast<Uint32>(cx), static_cast<Uint32>(cz)))
        return;
    cVYRLocalizedString::Load(title, kVYRQueryTextGroup, kTipZoneTitle, nullptr);
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    // Without a zone manager the type falls back to 0, so the first description is shown.
    const Sint32 zone = zones ? zones->GetZoneType(cx, cz) : 0;
    // Cleared first so that a zone type outside the table, such as 16, leaves only the lot notes
    // in the body.
    body.FromChar("");
    if (zone >= 0 && zone < static_cast<Sint32>(std::size(kTipZoneDescriptions)))
        cVYRLocalizedString::Load(body, kVYRQueryTextGroup, kTipZoneDescriptions[zone], nullptr);
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (cIVYRLot* lot = lots ? lots->GetLot(cx, cz, false) : nullptr)
    {
        tVYRLotNotes notes;
        CollectLotNotes(lot, notes);
        AppendFirstLotNotes(notes, body);
    }
}

// Callers must set all five outputs beforehand, because several paths leave some of them
// unwritten: with nothing picked none changes, and a debug click never touches the meter icon or
// value.
void cVYRQueryTool::BuildBuildingTip(cIKWString& title, cIKWString& body, Uint32& mainIcon,
                                     Uint32& meterIcon, Float32& meterValue) const
{
    cIVYROccupant* occupant = mpPicked.get();
    if (!occupant)
        return;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    cIVYRLot* lot = TipLotOf(occupant);
    // A debug click replaces the whole normal tip with raw figures and returns, so no wealth text,
    // meter or lot notes follow.
    if (IsDebugClick())
    {
        mainIcon = 0;
        GetPropertyString(properties, 0x20, title);
        body.FromChar("");
        AppendBuildingUtilityText(occupant, body);
        if (lot)
        {
            Float32 center[3] = {};
            lot->GetCenter(center);
            // The demand and zone figures are taken at the cell of the lot's centre, not at the
            // clicked one. Without a city the cell stays 0, 0.
            Sint32 cx = 0, cz = 0;
            if (const cIVYRCity* city = VYRGetCity())
                city->WorldToCell(center[0], center[2], cx, cz);
            AppendOccupancyShareText(cx, cz, body);
            AppendDemandText(cx, cz, body);
            const auto* zones =
                VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
            AppendCellQueryText(zones ? zones->GetZoneType(cx, cz) : 0, center, body);
        }
        return;
    }
    cKWRefPtr<cIVYRBuildingOccupant> building;
    // An occupant that is not a building gets a blank title, but its groups and lot notes are
    // still handled below.
    if (occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) && building)
        title.Copy(building->GetBuildingDisplayName());
    else
        title.FromChar("");

    std::vector<Uint32> groups;
    const cIKWProperty* list = properties ? properties->GetProperty(kVYROccupantGroupsProperty)
                                          : nullptr;
    // The pointer only proves that the property is present; the values come from the array read.
    // If either fails, icons and meter keep the caller's values.
    if (list && GetPropertyUint32Array(properties, kVYROccupantGroupsProperty, groups))
    {
        const sTipGroup* found = nullptr;
        // The outer loop runs over the table, not the building's list, so the order inside that
        // list has no effect. Groups 0x1502 and 0x1003 together give 0x1003.
        for (const sTipGroup& row : kTipGroups)
            if (TipHolds(groups, row.group))
            {
                found = &row;
                break;
            }
        mainIcon = found ? found->mainIcon : kTipOtherIcon;
        if (found)
        {
            if (found->meterIcon != 0)
                meterIcon = found->meterIcon;
            const Uint32 group = found->group;
            // Covers 0x1000 to 0x1002, the lowest rows of the table. Without a lot such a building
            // falls through to TipServiceMeter, which ignores these groups.
            if (group <= 0x1002 && lot)
            {
                const auto* buildings = VYRGetCachedCitySubsystemAs<
                    cIVYRBuildingDevelopmentSimulator>(kVYRSubsystemBuildingDevelopmentSimulator);
                const sVYRBuildingRecord* record =
                    buildings ? buildings->FindBuildingRecord(lot->GetBuildingTypeId(false))
                              : nullptr;
                // A record can only come from an existing simulator, so testing it covers
                // buildings as well. Without one the type is 0, which matches no wealth text and
                // leaves the body as it was.
                const Uint32 type =
                    record ? buildings->GetDemandId(record->purpose, GetLotWealth(lot)) : 0;
                for (const auto& [developer, text] : kTipWealthTexts)
                    if (developer == type)
                        cVYRLocalizedString::Load(body, kVYRQueryTextGroup, text, nullptr);
            }
            else if (group == 0x1003)
            {
                if (TipHolds(groups, 0x1508) || TipHolds(groups, 0x1509))
                {
                    // A building with both port groups counts as an airport, which selects the
                    // icon and the developer that is asked for usage.
                    const bool airport = TipHolds(groups, 0x1508);
                    meterIcon = airport ? 0x14416214 : 0x14416215;
                    auto* ports = VYRGetCachedCitySubsystemAs<cIVYRPortDeveloper>(
                        airport ? kVYRSubsystemAirportDeveloper : kVYRSubsystemSeaportDeveloper);
                    Uint32 used = 0, capacity = 0;
                    if (lot && ports && ports->GetPortUsageAndCapacity(lot, used, capacity))
                        meterValue = CapacityHeadroom(used, capacity);
                }
                else
                {
                    sVYRTransitStopInfo record;
                    const bool found = VYRQueryTrafficRecord(occupant, record);
                    // Written whether or not a record was found; the flag is passed along so that
                    // the meter function can tell the two cases apart.
                    meterValue = VYRQueryTrafficMeter(found, record);
                    for (const auto& [sub, icon] : kTipTransportMeters)
                        if (TipHolds(groups, sub))
                        {
                            meterIcon = icon;
                            break;
                        }
                }
            }
            else if (group == 0x1004)
            {
                // If none of the utility sub-groups is held, neither the meter icon nor its value
                // changes.
                for (const auto& [sub, icon] : kTipUtilityMeters)
                    if (TipHolds(groups, sub))
                    {
                        meterIcon = icon;
                        TipUtilityMeter(occupant, sub, meterValue, body);
                        break;
                    }
            }
            else
                TipServiceMeter(occupant, group, meterValue);
        }
    }
    // Runs last so that the notes follow any wealth text or shutdown warning, and also for
    // buildings without a group list.
    AppendLotNotes(occupant, body);
}
