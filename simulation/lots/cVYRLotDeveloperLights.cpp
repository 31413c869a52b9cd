/*
 * Changes the lights of the listed buildings between day and night, either all in one call or in
 * small batches. A day/night change takes the first way when the clock is fixed in the mode that
 * matches. Otherwise it shuffles the building list, sets the walk mode and resets a cursor, and
 * the timed step then carries on from that cursor. Both ways end in the same per-building routine,
 * which also messages the props on the building's lot. The walk mode is 2 towards night, 1 towards
 * day and 0 when finished.
 */
#include "advisors/cIVYR24HourClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"

#include <cstdlib>
#include <utility>

namespace
{

constexpr Uint32 kLotLightsStepMilliseconds = 200;
// A prop property: lit at night with its building.
constexpr Uint32 kLotLightsNightLitProperty = 0x4a9f188b;

} // namespace

void cVYRLotDeveloper::OnDayNightChange(Uint32 dayBegins)
{
    // Only 0 (night) and 1 (day) have a meaning here; larger values change nothing.
    if (dayBegins > 1)
        return;
    const bool night = dayBegins == 0;
    const auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock);
    const Uint32 fixedMode = night ? kVYRClockModeNightOnly : kVYRClockModeDayOnly;
    if (clock && clock->GetMode() == fixedMode)
    {
        SwitchAllLights(night);
        if (mpMessageServer)
        {
            cKWRefPtr<cKWMessage> refresh(new cKWMessage(kVYRMessagePostViewRefresh));
            mpMessageServer->Post(refresh, false);
        }
        return;
    }
    mWalkMode = night ? 2 : 1;
    // Each entry swaps with a random one at or before it, itself included, so the buildings change
    // over in a new order each time.
    for (size_t i = 1; i < mBuildings.size(); ++i)
        std::swap(mBuildings[i], mBuildings[static_cast<size_t>(std::rand()) % (i + 1)]);
    mBuildingCursor = 0;
}

void cVYRLotDeveloper::SwitchAllLights(bool night)
{
    // A building's props may leave the city meanwhile; the list itself stays as it is.
    const std::deque<cKWRefPtr<cIVYRBuildingOccupant>> buildings = mBuildings;
    for (const cKWRefPtr<cIVYRBuildingOccupant>& building : buildings)
        SetVisualState(building, night);
    mBuildingCursor = 0;
    mWalkMode = 0;
}

void cVYRLotDeveloper::StepLights(Uint32 elapsed)
{
    mLightsElapsedTime += elapsed;
    // The total must exceed 200, and the excess is dropped: steps of 150 and 150 run one batch and
    // restart from 0, not from 100.
    if (mLightsElapsedTime <= kLotLightsStepMilliseconds)
        return;
    mLightsElapsedTime = 0;
    const bool night = mWalkMode == 2;
    for (Uint32 n = 0; n < mLightsBatchSize; ++n)
    {
        if (mBuildingCursor >= mBuildings.size())
        {
            mWalkMode = 0;
            return;
        }
        // The cursor moves on first, and the local reference keeps the building alive during the
        // call.
        const cKWRefPtr<cIVYRBuildingOccupant> building = mBuildings[mBuildingCursor++];
        SetVisualState(building, night);
    }
}

void cVYRLotDeveloper::SetVisualState(cIVYRBuildingOccupant* building, bool night)
{
    if (!building)
        return;
    building->SetLit(night);
    cIVYROccupant* occupant = building->GetOccupant();
    if (!occupant || !mpLotManager || !mpPropManager)
        return;
    Sint32 cells[4] = {};
    occupant->GetCellRect(cells);
    // The lot is looked up at the rectangle's middle cell, rounded by integer division: cells 10
    // to 13 give 11.
    cIVYRLot* lot = mpLotManager->GetLot((cells[0] + cells[2]) / 2, (cells[1] + cells[3]) / 2,
                                         false);
    if (!lot)
        return;
    Sint32 rect[4] = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    cVYROccupantRefList props;
    mpPropManager->GetPropsInCellRect(props, rect);
    for (const cKWRefPtr<cIVYROccupant>& prop : props)
    {
        bool lit = false;
        if (GetPropertyBool(prop->GetPropertyHolder(), kLotLightsNightLitProperty, lit) && lit)
            prop->PostOccupantMessage(kVYRMessageBuildingVisualStateChange, 0);
    }
}
