/*
 * Reads the script's tuning constants and hands them to the balloon view, the dispatch and the
 * avatar itself, and shows the avatar's thoughts as props in the city. One thought is held at a
 * time in mpThought: showing a new one first passes a throttle, then removes the old prop, then
 * creates, places and inserts the new one.
 */
#include "advisors/avatars/cVYRMyPell.h"

#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "resdb/cKWPersistResourceKey.h"
#include "script/cKWLuaListReader.h"

#include <cmath>

namespace
{
constexpr Uint32 kThoughtExemplarType = 0x6534284a;
constexpr Uint32 kThoughtExemplarGroup = 0xc977c536;
constexpr Uint32 kHomeThoughtFemale = 0x6a5fb141;
constexpr Uint32 kHomeThoughtMale = 0x2a5f9cdc;
constexpr Uint32 kAtHomeThoughtFemale = 0x4a5fc52a;
constexpr Uint32 kAtHomeThoughtMale = 0x6a5fc4f2;
constexpr Uint32 kThrottleSeconds = 4;

// Ties a script key to the tuning member it fills. duration marks times, for which negative
// numbers are refused: ReadTuning casts the balloon times to Uint32, where -1 would become
// 4294967295.
struct sTuningKey
{
    const char* name;
    Sint32 sVYRMyPellTuning::*field;
    bool duration;
};
// In the order they are read.
constexpr sTuningKey kTuningKeys[] = {
    {"MYPELL_BALLOON_FADE_DURATION", &sVYRMyPellTuning::balloonFade, true},
    {"MYPELL_BALLOON_SHOWN_DURATION", &sVYRMyPellTuning::balloonShown, true},
    {"MYPELL_BALLOON_HIDDEN_DURATION", &sVYRMyPellTuning::balloonHidden, true},
    {"MYPELL_TRIP_MIN_TIME_AT_LOCATION", &sVYRMyPellTuning::minTimeAtLocation, true},
    {"MYPELL_TRIP_MIN_TIME_AT_TRANSIT_SWITCH", &sVYRMyPellTuning::minTimeAtTransitSwitch, true},
    {"MYPELL_TRIP_MIN_TIME_IDLE", &sVYRMyPellTuning::minTimeIdle, true},
    {"MYPELL_TRIP_DESTINATION_PROXIMITY_MIN", &sVYRMyPellTuning::destinationProximityMin, false},
    {"MYPELL_TRIP_LOCAL_AREA_SIZE", &sVYRMyPellTuning::localAreaSize, false},
    {"MYPELL_TRIP_APPROACH_DISTANCE", &sVYRMyPellTuning::approachDistance, false},
    {"MYPELL_TRIP_DEFAULT_CAR_MODEL", &sVYRMyPellTuning::defaultCarModel, false},
};
} // namespace

sVYRMyPellTuning cVYRMyPell::ReadTuningTable(cIKWLuaState* lua)
{
    sVYRMyPellTuning tuning;
    cKWLuaListReader table(lua);
    if (!lua || !table.OpenTable("tuning_constants"))
        return tuning;
    for (const sTuningKey& key : kTuningKeys)
    {
        if (!table.HasNumberOrStringField(key.name))
            continue;
        const double value = table.GetNumber(key.name);
        // A rejected value leaves the default in place, as a missing key does, so one bad entry
        // does not cost the others.
        if (!std::isfinite(value) || (key.duration && value < 0.0))
            continue;
        tuning.*key.field = cKWLuaListReader::ClampToInt(value);
    }
    // The local area is centred on the avatar and halved, so it spans at least one cell.
    if (tuning.localAreaSize < 1)
        tuning.localAreaSize = 1;
    return tuning;
}

// Succeeds even without a script table, since the defaults are applied then. A view or dispatch
// made after this call does not get the values until the next one.
bool cVYRMyPell::ReadTuning()
{
    const sVYRMyPellTuning tuning = ReadTuningTable(mpLua.get());
    if (mpBalloonView)
    {
        mpBalloonView->SetPauseTime(static_cast<Uint32>(tuning.balloonHidden));
        mpBalloonView->SetDisplayTime(static_cast<Uint32>(tuning.balloonShown));
        // The view's window takes its fade times at Init, so this has to come before Init to
        // change the fade.
        mpBalloonView->SetFadeTime(static_cast<Uint32>(tuning.balloonFade));
    }
    if (mpDispatch)
        mpDispatch->SetTuning(tuning.approachDistance, tuning.destinationProximityMin,
                              tuning.minTimeIdle, tuning.minTimeAtLocation,
                              tuning.minTimeAtTransitSwitch);
    mLocalAreaSize = tuning.localAreaSize;
    mDefaultCarModel = static_cast<Uint32>(tuning.defaultCarModel);
    return true;
}

// Asking uses up the turn, as a true answer restarts the wait. With the last balloon at 10, a call
// at 14 is refused and one at 15 passes.
bool cVYRMyPell::PassBalloonThrottle()
{
    if (mState == kMyPellStateNone)
        return false;
    const Uint32 now = mLifeTimer.GetElapsedTime();
    if (now - mLastBalloonTime <= kThrottleSeconds)
        return false;
    mLastBalloonTime = now;
    return true;
}

void cVYRMyPell::_ShowThought(Uint32 instance)
{
    if (!PassBalloonThrottle())
        return;
    // Comes after the throttle, so that a refused call leaves the present thought standing.
    _RemoveThought();
    const cIVYRCity* city = VYRGetCity();
    auto* props = city ? static_cast<cIVYRPropManager*>(city->GetPropManager()) : nullptr;
    if (!props ||
        !props->CreateProp(
            cKWPersistResourceKey(kThoughtExemplarType, kThoughtExemplarGroup, instance),
            mpThought.AsOutParam()) ||
        !mpThought)
        return;
    cIVYROccupant* occupant = mpThought->GetOccupant();
    if (!occupant)
        return;
    // The position is set before the insertion, so the occupant enters the city already at the
    // avatar's place.
    occupant->SetPosition(mPosition[0], mPosition[1], mPosition[2]);
    if (auto* occupants = static_cast<cIVYROccupantManager*>(city->GetOccupantManager()))
        occupants->InsertOccupant(occupant, 0);
}

void cVYRMyPell::_ShowHomeThought()
{
    _ShowThought(IsMale() ? kHomeThoughtMale : kHomeThoughtFemale);
}

// True means that the avatar is at home, not that a thought appeared: the throttle may still have
// held it back.
bool cVYRMyPell::ShowHomeBalloon()
{
    if (mState != kMyPellStateAtHome)
        return false;
    _ShowThought(IsMale() ? kAtHomeThoughtMale : kAtHomeThoughtFemale);
    return true;
}

void cVYRMyPell::_RemoveThought()
{
    if (!mpThought)
        return;
    const cIVYRCity* city = VYRGetCity();
    auto* props = city ? static_cast<cIVYRPropManager*>(city->GetPropManager()) : nullptr;
    if (props && mpThought->GetOccupant())
        props->RemoveProp(mpThought->GetOccupant());
    // Dropped last, because the occupant to remove is reached through it; without a city only this
    // reference goes.
    mpThought = nullptr;
}
