/*
 * Lights the night-lit props and keeps timed and dated props in step with the clock and the
 * calendar. Lights change in two ways: _ApplyLightsToAll sets the whole list at once, while
 * _StartLightsWalk shuffles it and _StepLights then sets one batch per step, both sharing the
 * walk's index, mode and batch size.
 */
#include "advisors/cIVYR24HourClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRPropOccupant.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/props/cVYRPropDeveloper.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{

constexpr Uint32 kLightsBatches = 8;
constexpr Uint32 kLightsStepMilliseconds = 200;
// The clock's minute as a fraction of an hour, stored as a float.
constexpr Float32 kLightsMinute = 1.0f / 60.0f;

} // namespace

void cVYRPropDeveloper::_ApplyLightsToAll(bool on)
{
    // Empty references go first, because the loop below dereferences each entry.
    std::erase_if(mNightLitProps, [](const tPropRef& prop) { return !prop; });
    for (const tPropRef& prop : mNightLitProps)
        prop->SetState(on && IsPoweredAt(prop->GetOccupant()) ? 1 : 0);
    mLightsWalkIndex = 0;
    mLightsWalkMode = 0;
}

void cVYRPropDeveloper::_OnDayNightChange(Uint32 dayBegins)
{
    const auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock);
    if (!clock)
        return;
    if (dayBegins == 0 && clock->GetMode() == kVYRClockModeNightOnly)
        _ApplyLightsToAll(true);
    else if (dayBegins == 1 && clock->GetMode() == kVYRClockModeDayOnly)
        _ApplyLightsToAll(false);
}

void cVYRPropDeveloper::_StartLightsWalk(bool on)
{
    mLightsWalkMode = on ? 1 : 2;
    mbLightsOn = on;
    const Uint32 count = static_cast<Uint32>(mNightLitProps.size());
    // Entry i trades places with one from 0 to i, so the batches are spread at random over the
    // city.
    for (Uint32 i = 1; i < count; ++i)
        std::swap(mNightLitProps[i], mNightLitProps[static_cast<Uint32>(std::rand()) % (i + 1)]);
    // Rounded up so that no prop is left over: 17 props give batches of 3, and 16 give batches of
    // 2.
    mLightsBatchSize = count / kLightsBatches + (count % kLightsBatches != 0 ? 1 : 0);
    mLightsWalkIndex = 0;
}

void cVYRPropDeveloper::_StepLights(Uint32 elapsed)
{
    mLightsElapsed += elapsed;
    if (mLightsElapsed <= kLightsStepMilliseconds)
        return;
    mLightsElapsed = 0;
    // Read before the mode is cleared below, since the last batch still needs it.
    const Uint32 mode = mLightsWalkMode;
    const Uint64 count = mNightLitProps.size();
    // Wide: a stored index and batch may be anything.
    Uint64 end = static_cast<Uint64>(mLightsWalkIndex) + mLightsBatchSize;
    // The test is strict: 16 props in batches of 2 are all set after eight steps, and a ninth,
    // empty one clears the mode.
    if (count < end)
    {
        mLightsWalkMode = 0;
        end = count;
    }
    for (; mLightsWalkIndex < end; ++mLightsWalkIndex)
        // An entry that a load could not resolve is passed over.
        if (const tPropRef& prop = mNightLitProps[mLightsWalkIndex])
            prop->SetState(mode == 1 && IsPoweredAt(prop->GetOccupant()) ? 1 : 0);
}

void cVYRPropDeveloper::_OnClockTimeChanged()
{
    const auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock);
    if (!clock)
        return;
    const Float32 t = static_cast<Float32>(clock->GetHour()) +
                      static_cast<Float32>(clock->GetMinute()) * kLightsMinute;
    if (std::fabs(mLastHour - t) < mHourStep)
        return;
    mLastHour = t;
    std::erase_if(mTimedProps, [](const tPropRef& prop) { return !prop; });
    for (const tPropRef& prop : mTimedProps)
    {
        Float32 start = 0.0f;
        Float32 end = 0.0f;
        prop->GetTimeOfDayWindow(start, end);
        // Both ends count as inside. A window with start above end runs over midnight: from 20 to
        // 6, 23 is inside and 12 is not.
        const bool inside = start <= end ? start <= t && t <= end : t <= end || t >= start;
        prop->SetConditionFlag(kVYRPropConditionTimeOfDay, inside);
    }
}

void cVYRPropDeveloper::_OnNewDayDated()
{
    cIVYRSimulator* driver = mRegistrations.GetDriver();
    if (!driver)
        driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!driver)
        return;
    const cIPXDate& today = driver->GetDate();
    for (const tPropRef& prop : mDatedProps)
        if (prop)
            prop->UpdateTiming(today);
}
