/*
 * Describes the avatar's surroundings to the script by writing trip_ fields on traffic, pollution,
 * crime, ratings, lots, a landmark and disasters. _UpdateTripNeighbourhood decides from the
 * dispatch's place, idle flag and travel mode, and from the phase it is given, which groups are
 * written; each SetLocal method fills one group. World coordinates serve the simulator grids, cell
 * coordinates the lots, the disasters and the congestion factor. Each group deals with a missing
 * subsystem by itself: some write nothing, others write zeros.
 */
#include "advisors/avatars/cVYRMyPell.h"

#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZurGrid.h"
#include "city/VYRCityGlobals.h"
#include "effects/cIVYRDisasterLayer.h"
#include "script/cIKWLuaState.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kNeighbourhoodLandmarkGroup = 0x150a;
constexpr Uint32 kNeighbourhoodLandmarkBudgetProperty = 0xaa59670c;
constexpr Uint32 kNeighbourhoodScriptTypeString = 1;
// Trip modes for which no travel time multiplier is asked.
constexpr Sint32 kNeighbourhoodNoMode = 0xfe;
constexpr Sint32 kNeighbourhoodUnknownMode = 0xff;

// The cast is unchecked, so T has to be the interface that belongs to the given subsystem id. The
// result is null without a city.
template <typename T>
T* NeighbourhoodSubsystem(eVYRCitySubsystem which)
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<T*>(city->GetSubsystem(which)) : nullptr;
}

// The grid's value at a world position; 0 off the grid.
template <typename T>
double NeighbourhoodGridValue(const cIVYRZurGridT<T>* grid, Float32 x, Float32 z)
{
    if (!grid)
        return 0.0;
    Sint32 gridX = 0;
    Sint32 gridZ = 0;
    grid->WorldToCell(x, z, &gridX, &gridZ);
    // A position past the edge gives a cell outside the grid, so the cell is tested before it is
    // read.
    if (!grid->IsValidCell(gridX, gridZ))
        return 0.0;
    return static_cast<double>(grid->GetCellValue(gridX, gridZ));
}

// Truncated toward zero; what a float cannot give as an integer reads as 0.
double NeighbourhoodTruncate(double value)
{
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}

} // namespace

// Covers only the simulators that _UpdateTripNeighbourhood insists on; the aura, residential,
// budget, lot and disaster subsystems may be absent and are tested where they are used.
bool cVYRMyPell::HasNeighbourhoodSimulators()
{
    return NeighbourhoodSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator) &&
           NeighbourhoodSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator) &&
           NeighbourhoodSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
}

void cVYRMyPell::SetLocalTrafficFields(Float32 x, Float32 z, Sint32 cellX, Sint32 cellZ,
                                       Sint32 mode)
{
    auto* traffic = NeighbourhoodSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (!traffic)
        return;
    _SetNumberField("trip_traffic_congestion",
                    NeighbourhoodGridValue(traffic->GetCongestionByteGrid(), x, z));
    // Without a mode to ask about, the ratio is a neutral 1. Otherwise the factor loses its
    // fraction, so 1.8 is written as 1.
    const bool noMode = mode == kNeighbourhoodNoMode || mode == kNeighbourhoodUnknownMode;
    _SetNumberField("trip_time_ratio",
                    noMode ? 1.0
                           : NeighbourhoodTruncate(traffic->GetCongestionFactor(
                                 cellX, cellZ, static_cast<Uint32>(mode))));
}

void cVYRMyPell::SetLocalGridFields(Float32 x, Float32 z)
{
    auto* pollution =
        NeighbourhoodSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    auto* crime = NeighbourhoodSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    // Leaves before the first field, so pollution is not written without crime. A missing aura or
    // residential simulator further down only gives 0 for its own fields.
    if (!pollution || !crime)
        return;
    _SetNumberField("trip_pollution_air",
                    NeighbourhoodGridValue(pollution->GetPollutionGrid(0), x, z));
    _SetNumberField("trip_pollution_water",
                    NeighbourhoodGridValue(pollution->GetPollutionGrid(1), x, z));
    _SetNumberField("trip_pollution_garbage",
                    NeighbourhoodGridValue(pollution->GetPollutionGrid(2), x, z));
    // A crime grid of another cell type makes the cast null, which NeighbourhoodGridValue reads as
    // 0.
    _SetNumberField("trip_crime", NeighbourhoodGridValue(
                                      dynamic_cast<cIVYRZurGridUint8*>(crime->GetCrimeGrid()), x, z));
    auto* aura = NeighbourhoodSubsystem<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    _SetNumberField("trip_mayor_rating",
                    NeighbourhoodGridValue(aura ? aura->GetAuraGrid() : nullptr, x, z));
    double eq = 0.0;
    double hq = 0.0;
    if (auto* residents =
            NeighbourhoodSubsystem<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator))
    {
        // One pointer serves both grids in turn, so eq has to be read before the second grid is
        // asked for.
        cKWRefPtr<cIVYRZurGridFloat32> grid;
        residents->CreateAverageEQGrid(grid.AsOutParam(), nullptr, nullptr);
        eq = NeighbourhoodTruncate(NeighbourhoodGridValue(grid.get(), x, z));
        residents->CreateAverageHQGrid(grid.AsOutParam(), nullptr, nullptr);
        hq = NeighbourhoodTruncate(NeighbourhoodGridValue(grid.get(), x, z));
    }
    _SetNumberField("trip_eq", eq);
    _SetNumberField("trip_hq", hq);
}

// Writes shares of the built lots in the rectangle and the first landmark among them. fromEnd
// affects only which landmark is found, because the counts do not depend on the order.
void cVYRMyPell::SetLocalLotFields(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, bool fromEnd)
{
    Uint32 total = 0;
    Uint32 distress[3] = {0, 0, 0};
    Uint32 wealth[3] = {0, 0, 0};
    cIVYRBuildingOccupant* landmark = nullptr;
    cVYRLotRefList lots;
    if (auto* zones = NeighbourhoodSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
        zones->GetLotsInRect(lots, x1, z1, x2, z2, false);
    if (fromEnd)
        std::reverse(lots.begin(), lots.end());
    for (const auto& lot : lots)
    {
        cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
        if (!building)
            continue;
        // Counted after the building test, so empty lots do not thin out the percentages.
        ++total;
        const Uint8 level = lot->GetCondition();
        // Conditions 2, 3 and 4 go into slots 0, 1 and 2, and a condition of 5 is held at 4, so it
        // lands in slot 2 as well. Conditions 0 and 1 count in the total but in no slot.
        if (level >= 2)
            ++distress[std::min<Uint8>(level, 4) - 2];
        const Uint8 lotWealth = lot->GetLevel();
        // Levels 1, 2 and 3 or more go into slots 0, 1 and 2; the test keeps level 0 from giving
        // the index -1.
        if (lotWealth >= 1)
            ++wealth[std::min<Uint8>(lotWealth, 3) - 1];
        const cIVYROccupant* occupant = building->GetOccupant();
        if (!landmark && occupant && occupant->IsInGroup(kNeighbourhoodLandmarkGroup))
            landmark = building;
    }
    // The small addend keeps an area without built lots from dividing by zero; its shares are then
    // 0. It also pulls even shares just under their value before they are truncated: 1 of 4 gives
    // 24.999 and is written as 24.
    const Float32 r = 1.0f / (static_cast<Float32>(total) + 0.0001f);
    const auto percent = [r](Uint32 count)
    { return std::trunc(static_cast<Float32>(count) * r * 100.0f); };
    _SetNumberField("trip_distress1_p", percent(distress[0]));
    _SetNumberField("trip_distress2_p", percent(distress[1]));
    _SetNumberField("trip_distress3_p", percent(distress[2]));
    _SetNumberField("trip_wealth_low_p", percent(wealth[0]));
    _SetNumberField("trip_wealth_med_p", percent(wealth[1]));
    _SetNumberField("trip_wealth_high_p", percent(wealth[2]));

    _SetNumberField("trip_landmark_nearby", landmark ? 1 : 0);
    // The name and the funding are written without a landmark too, so that those of an earlier
    // place do not linger.
    const cKWRefPtr<cPXString> name(cPXString::Create());
    Float32 funding = 0.0f;
    if (landmark)
    {
        landmark->GetName(*name);
        cIVYROccupant* occupant = landmark->GetOccupant();
        auto* budget = NeighbourhoodSubsystem<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
        sVYRBudgetItem item;
        // Funding stays 0 unless the landmark's budget item is found; a fraction of 0.5 is written
        // as 50.
        if (budget && occupant &&
            budget->FindOccupantBudgetItem(occupant->GetPropertyHolder(),
                                           kNeighbourhoodLandmarkBudgetProperty, item))
            funding = item.fraction;
    }
    _SetObjectField("trip_landmark_name", static_cast<cIKWString*>(name.get()),
                    kNeighbourhoodScriptTypeString);
    _SetNumberField("trip_landmark_funding_p", NeighbourhoodTruncate(funding * 100.0f));
}

void cVYRMyPell::SetLocalDisasterFields(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    bool fire = false;
    bool riot = false;
    bool any = false;
    if (auto* layer = NeighbourhoodSubsystem<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer))
    {
        const Uint32 count = layer->GetDisasterCount();
        // Stopping once fire and riot are both known loses nothing, because finding either has
        // already set any.
        for (Uint32 i = 0; i < count && !(fire && riot); ++i)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            cIVYRDisaster* disaster = layer->GetDisaster(i, x, z);
            // The borders belong to the rectangle; x1 must not exceed x2, nor z1 exceed z2, or
            // nothing matches.
            if (!disaster || x < x1 || x > x2 || z < z1 || z > z2)
                continue;
            any = true;
            const Uint32 kind = disaster->GetKind();
            riot = riot || kind == kVYRDisasterKindRiot;
            fire = fire || kind == kVYRDisasterKindFire;
        }
    }
    _SetNumberField("trip_fire_nearby", fire ? 1 : 0);
    _SetNumberField("trip_riot_nearby", riot ? 1 : 0);
    _SetNumberField("trip_any_disaster_nearby", any ? 1 : 0);
}

// Does nothing until the required simulators exist, and needs mpDispatch to be set. force writes
// every group whatever the phase, mode or idle flag.
void cVYRMyPell::_UpdateTripNeighbourhood(Sint32 phase, bool force)
{
    if (!HasNeighbourhoodSimulators())
        return;
    const cVYRMyPellDispatch& dispatch = *mpDispatch;
    cVYRMyPellPlace place = dispatch.GetCurrentPlace();
    if (force)
        place.cellX = place.cellZ = 0;
    // A damaged size must not turn the area inside out.
    const Sint32 h = std::max(GetLocalAreaSize(), 0) / 2;
    const bool idle = dispatch.HasFlag(kTripIdle);
    const Sint32 mode = dispatch.GetTravelMode();
    if (phase == kTripStateInTransit || force)
    {
        // An idle trip in transit still gets its grid fields but no traffic fields; the idle test
        // further down gives it the lots and disasters as well.
        if (!idle || force)
        {
            SetLocalTrafficFields(place.x, place.z, place.cellX, place.cellZ, mode);
            // The dispatch keeps no wait length.
            _SetNumberField("trip_wait_length", 0);
        }
        SetLocalGridFields(place.x, place.z);
    }
    if (force || phase == kTripStateAtLocation || mode == 0 || mode == 1 || idle)
    {
        // The square reaches h cells to each side of the centre: a local area size of 4 or 5 gives
        // h = 2 and 5 by 5 cells, a size of 1 just the centre cell.
        const Sint32 x1 = place.cellX - h;
        const Sint32 z1 = place.cellZ - h;
        const Sint32 x2 = place.cellX + h;
        const Sint32 z2 = place.cellZ + h;
        SetLocalLotFields(x1, z1, x2, z2, false);
        SetLocalDisasterFields(x1, z1, x2, z2);
    }
}
