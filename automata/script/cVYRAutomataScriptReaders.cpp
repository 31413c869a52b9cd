/*
 * Copies values out of the automata script's Lua tables into controller templates and into the
 * drive records of occupant groups. Each reader takes the stack index of a table, works on the
 * state in mConfigState and answers true even when there was nothing to read, leaving defaults or
 * what the target already held. Drive records are filled by walking constant tables that pair a
 * script key with a field. _ReadDriveParamSets picks the records a group gets and hands each
 * pushed sub-table on as index -1.
 */
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/script/VYRAutomataScriptValues.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "script/VYRLuaUtilities.h"
#include "script/cIKWLuaState.h"
#include "util/PXNumbers.h"

#include <lua.h>

#include <iterator>
#include <list>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace
{

// Pairs a boolean script key with the bit of mFlags that it controls; _ReadTemplateFlags walks the
// rows, so a further flag needs only a row here.
struct sReadersFlagKey
{
    const char* key;
    Uint32 bit;
};
constexpr sReadersFlagKey kReadersFlagKeys[] = {
    {"use_lot_facing", kVYRControllerUseLotFacing},
    {"use_lot_center", kVYRControllerUseLotCenter},
    {"ignore_lot", kVYRControllerIgnoreLot},
    {"transient", kVYRControllerTransient},
    {"ground_only", kVYRControllerGroundOnly},
    {"destroy_automata", kVYRControllerDestroyAutomata},
    {"follow_roads", kVYRControllerFollowRoads},
    {"follow_rail", kVYRControllerFollowRail},
    {"persist_offscreen", kVYRControllerPersistOffscreen},
};

// Pairs a script key with a pointer to the Float32 member it fills. The pointer is tied to
// tRecord, so a row meant for one record does not compile in the table of another.
template <typename tRecord>
struct sReadersRealKey
{
    const char* key;
    Float32 tRecord::*field;
};

// The stringized field name is the script key, so the two cannot drift apart. Renaming a field
// therefore also renames the key that scripts must spell, letter for letter, as Lua keys are
// case-sensitive.
#define VYR_DRIVE_KEY(record, name)                                                                \
    {                                                                                              \
#name, &record::name                                                                       \
    }

// MinZoom, StartingZoom and OffRoadTurnAngleRange have no row because they do not map one key to
// one Float32; _ReadPlayerDriveParams reads them itself. ReadersDriveKeys leaves a field without a
// row untouched.
constexpr sReadersRealKey<cVYRPlayerDriveParams> kReadersPlayerKeys[] = {
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, MaxSpeed),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, MinSpeed),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, AccelPerSecond),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, DecelPerSecond),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, OffRoadSpeedModifier),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, DecaySpeedPerSec),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, MaxTurnAngle),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, TurnPerSec),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, RestoreTurnPerSec),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, TurnAngleThreshhold),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, GripPercentage),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, GuardrailDotTolerance),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, GuardrailDistance),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, GuardrailPercentage),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, RelativeDensity),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, TrainDerailmentThrottleDuration),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, TrainFullThrottlePitchMax),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, MaxTapDuration),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, TankTurnInPlace),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, HitPoints),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, AccelRate),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, BankRate),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, ClimbRate),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, DiveRate),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, RudderRate),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, ReturnToCenterFactor),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, MinThrottle),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, FlapRateClimb),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, FlapRateDive),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, LandingThrottle),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, LandingElevator),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, TrimRate),
    VYR_DRIVE_KEY(cVYRPlayerDriveParams, MaxTrim),
};

constexpr sReadersRealKey<cVYRAirplaneDriveParams> kReadersAirplaneKeys[] = {
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, Mass),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, WingArea),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, TakeOffSpeed),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, MaxSpeed),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, ElevatorMax),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, ElevatorChangeRate),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, AileronMax),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, AileronChangeRate),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, RudderMax),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, RudderChangeRate),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, ThrottleMax),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, ThrottleChangeRate),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, FlapsMax),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, FlapsChangeRate),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, StallAngle),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, LiftFactorLevelFlight),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, LiftFactorMaxClimb),
    VYR_DRIVE_KEY(cVYRAirplaneDriveParams, LiftFactorFullStall),
};

// The order of rows does not matter, as each is looked up by its key alone. MaxSpeed and Mass also
// occur in other tables, but every row points into its own record and is read from that record's
// own sub-table.
constexpr sReadersRealKey<cVYRHelicopterDriveParams> kReadersHelicopterKeys[] = {
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, Mass),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, Power),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, SpeedMultiplier),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, MaxSpeed),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, DragFactor),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, RotationalDragFactor),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, BankMax),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, BankChangeRate),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, PitchMax),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, PitchChangeRate),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, YawRateMax),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, BankMultiplier),
    VYR_DRIVE_KEY(cVYRHelicopterDriveParams, PitchMultiplier),
};

constexpr sReadersRealKey<cVYRWatercraftDriveParams> kReadersWatercraftKeys[] = {
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, DecelPerSecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, TurnsPerSecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, RestoreTurnsPerSecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, DecaySpeedPerSecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, SpeedModifier),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, SwitchTurnDirectionsModifier),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MinSpeed),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MaxSpeed),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MinTurn),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MaxTurn),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MaxSpeedChangePerMillisecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, BaseForwardTurnRadius),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, BaseBackwardTurnRadius),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, AIMaxSpeedChangePerMillisecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, AIMaxTurnChangePerMillisecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, AICrashSpeedAnimateCollisionThreshold),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, AICrashSpeedInanimateCollisionThreshold),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, ForwardMotionPitchModifier),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, ForwardMotionPitchMaxAngle),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, SideMotionPitchModifier),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, SideMotionPitchMaxAngle),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashSequenceMillisecondMax),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashPitchTotal),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashRunAgroundSpeedReductionModifier),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashRunAgroundRollTotal),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashClimableTerrainAngleThreshold),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashMaxAltitudeIncrease),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashSpeedAnimateCollisionThreshold),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashSpeedInanimateCollisionThreshold),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, CrashAnimateCollisionSpeedScalingFactor),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MinAcceleration),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MaxAcceleration),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, ReverseInertialTime),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, ForwardInertialTime),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, TurnInPlacePerSec),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, MaxMillisecondDelta),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, FerryQueueDistance),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, FerryDockDistance),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, FerryMaxDockingOrientationChangePerMillisecond),
    VYR_DRIVE_KEY(cVYRWatercraftDriveParams, FerryMaxDockingPositionChangePerMillisecond),
};

#undef VYR_DRIVE_KEY

// An absent key stores 0 over what the field held; a value that is no number gives 0.
Float32 ReadersNumberKey(cIKWLuaState& state, const char* key, int table)
{
    // This lookup pushes a value even for an absent key, namely nil, so the Pop below is
    // unconditional. VYRScriptField differs: when it fails there is nothing to pop.
    VYRScriptGet(state, key, table);
    const double value = state.IsNil(-1) ? 0.0 : state.ToNumber(-1);
    state.Pop(1);
    return VYRScriptToFloat32(value);
}

// Overwrites every listed field, so nothing of an earlier read survives in them: a key that the
// table lacks gives 0, and so do all keys when index leads to no table. N is deduced from the
// array, which lets tables of different lengths share one loop.
template <typename tRecord, size_t N>
void ReadersDriveKeys(cIKWLuaState& state, int index, tRecord& target,
                      const sReadersRealKey<tRecord> (&keys)[N])
{
    const cVYRScriptStackGuard guard(state);
    // Resolved once for all rows. 0 is never a valid Lua stack position, so it can stand for an
    // index that leads to no table.
    index = VYRScriptTableIndex(state, index);
    for (const sReadersRealKey<tRecord>& entry : keys)
        target.*entry.field = index ? ReadersNumberKey(state, entry.key, index) : 0.0f;
}

} // namespace

// Rebuilds mFlags from nothing: the enabled bit is set first and stays even without a state or a
// table, then each key that is true adds its bit. A table with only transient and follow_roads
// true ends with the enabled, transient and follow-roads bits.
bool cVYRAutomataScriptSystem::_ReadTemplateFlags(int index, cVYRAutomataControllerTemplate& target)
{
    cIKWLuaState* state = mConfigState.get();
    target.mFlags = kVYRControllerEnabled;
    if (!state)
        return true;
    const cVYRScriptStackGuard guard(*state);
    if ((index = VYRScriptTableIndex(*state, index)) == 0)
        return true;
    for (const sReadersFlagKey& flag : kReadersFlagKeys)
    {
        if (VYRScriptIsTrue(*state, flag.key, index))
            target.mFlags |= flag.bit;
        else
            target.mFlags &= ~flag.bit;
    }
    return true;
}

// Builds a mask with one bit per listed day. Without the key all 32 bits are set; once the key is
// there the mask starts from 0, so an empty list leaves no bit at all.
bool cVYRAutomataScriptSystem::_ReadCalendar(int index, cVYRAutomataControllerTemplate& target)
{
    cIKWLuaState* state = mConfigState.get();
    target.mCalendar = 0xFFFFFFFFu;
    if (!state)
        return true;
    // The guard restores the stack height on every way out, which is why the list pushed below is
    // never popped by hand.
    const cVYRScriptStackGuard guard(*state);
    if ((index = VYRScriptTableIndex(*state, index)) == 0)
        return true;
    if (!VYRScriptField(*state, "calendar", index))
        return true;
    target.mCalendar = 0;
    // The & 31 keeps the shift within the 32 bits of the mask, as a larger shift is undefined in
    // C++; higher numbers wrap. The list 1, 15, 33 sets bits 1 and 15, since 33 & 31 is 1, and
    // gives 0x8002.
    for (Uint32 day : VYRScriptIntList(*state))
        target.mCalendar |= 1u << (day & 31u);
    return true;
}

// A missing key leaves mSounds as it was, whereas the flags, the calendar and the ignored states
// go back to a default.
bool cVYRAutomataScriptSystem::_ReadTemplateSounds(int index,
                                                   cVYRAutomataControllerTemplate& target)
{
    cIKWLuaState* state = mConfigState.get();
    if (!state)
        return true;
    const cVYRScriptStackGuard guard(*state);
    if ((index = VYRScriptTableIndex(*state, index)) == 0)
        return true;
    if (VYRScriptField(*state, "sfx", index))
        target.mSounds = VYRScriptHexList(*state);
    return true;
}

// The list is emptied before anything can return early, so a template read again without the key
// does not keep its former states.
bool cVYRAutomataScriptSystem::_ReadIgnoreStates(int index, cVYRAutomataControllerTemplate& target)
{
    cIKWLuaState* state = mConfigState.get();
    target.mIgnoredStates.clear();
    if (!state)
        return true;
    const cVYRScriptStackGuard guard(*state);
    if ((index = VYRScriptTableIndex(*state, index)) == 0)
        return true;
    if (VYRScriptField(*state, "ignore_states", index))
        target.mIgnoredStates = VYRScriptIntList(*state);
    return true;
}

// Turns a table of hour and value pairs into a curve. Without a state, a table or the key, the
// curve is a flat 1 from hour 0 to hour 24. A time_of_day that is there but is no table gives a
// curve without points instead.
bool cVYRAutomataScriptSystem::_ReadTimeOfDay(int index, cVYRAutomataControllerTemplate& target)
{
    cIKWLuaState* state = mConfigState.get();
    if (!state)
    {
        target.mTimeOfDay.SetPoints({{0.0f, 1.0f}, {24.0f, 1.0f}});
        return true;
    }
    const cVYRScriptStackGuard guard(*state);
    index = VYRScriptTableIndex(*state, index);
    if (index == 0 || !VYRScriptField(*state, "time_of_day", index))
    {
        target.mTimeOfDay.SetPoints({{0.0f, 1.0f}, {24.0f, 1.0f}});
        return true;
    }
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    const int table = state->GetTop();
    if (state->IsTable(table))
    {
        state->PushNil();
        while (state->Next(table) != 0)
        {
            const cVYRPiecewiseLinearCurve::cPoint point(static_cast<Float32>(state->ToNumber(-2)),
                                                         static_cast<Float32>(state->ToNumber(-1)));
            // Equal hours keep the order in which they were met.
            auto at = points.begin();
            // Lua walks a table in no fixed order, so each point is inserted at its place by hour:
            // pairs met as 18, 6, 12 end up as 6, 12, 18.
            while (at != points.end() && at->first <= point.first)
                ++at;
            points.insert(at, point);
            // Only the value goes; the key has to stay on top, because Next continues from it.
            state->Pop(1);
        }
    }
    target.mTimeOfDay.SetPoints(points);
    return true;
}

// Both lists are emptied first and each is filled only if its own key is there, so a template read
// twice does not mix old triggers with new ones.
bool cVYRAutomataScriptSystem::_ReadTriggers(int index, cVYRAutomataControllerTemplate& target)
{
    cIKWLuaState* state = mConfigState.get();
    target.mEffectTriggers.clear();
    target.mDeactivateTriggers.clear();
    if (!state)
        return true;
    const cVYRScriptStackGuard guard(*state);
    if ((index = VYRScriptTableIndex(*state, index)) == 0)
        return true;
    if (VYRScriptField(*state, "effect_trigger", index))
    {
        target.mEffectTriggers = VYRScriptHexList(*state);
        // Dropped here because another key is still to be looked up; the second list is left to
        // the guard.
        state->Pop(1);
    }
    if (VYRScriptField(*state, "deactivate_trigger", index))
        target.mDeactivateTriggers = VYRScriptHexList(*state);
    return true;
}

// Fills the record in three steps: the two zoom numbers, the Float32 fields by table, then the
// off-road turn range. If index leads to no table, the first two steps still run and store zeros,
// and only the range is skipped. Without a state nothing is written.
bool cVYRAutomataScriptSystem::_ReadPlayerDriveParams(int index, cVYRPlayerDriveParams& target)
{
    cIKWLuaState* state = mConfigState.get();
    if (!state)
        return true;
    const cVYRScriptStackGuard guard(*state);
    index = VYRScriptTableIndex(*state, index);
    // Both fields are whole numbers, so they cannot be rows of kReadersPlayerKeys. They share one
    // type, which lets a single loop over key and member pointer serve both.
    for (auto [key, field] : {std::pair{"MinZoom", &cVYRPlayerDriveParams::MinZoom},
                              std::pair{"StartingZoom", &cVYRPlayerDriveParams::StartingZoom}})
    {
        target.*field = 0;
        if (index == 0)
            continue;
        VYRScriptGet(*state, key, index);
        if (!state->IsNil(-1))
            target.*field = VYRScriptToUint32(state->ToNumber(-1));
        state->Pop(1);
    }
    ReadersDriveKeys(*state, index, target, kReadersPlayerKeys);
    if (index == 0)
        return true;
    // Given last: the ends that the value leaves out keep what they held.
    if (VYRScriptField(*state, "OffRoadTurnAngleRange", index))
    {
        // A table of 10 and 45 gives a minimum of 10 and a maximum of 45; a list with 10 alone
        // sets the minimum and leaves the maximum.
        const std::list<Float32> range = VYRScriptNumberList(*state);
        if (!range.empty())
            target.OffRoadTurnAngleMin = range.front();
        if (range.size() >= 2)
            target.OffRoadTurnAngleMax = *std::next(range.begin());
    }
    return true;
}

// ReadersDriveKeys resolves the index and guards the stack, so only the state has to be checked
// here; the helicopter and watercraft readers work the same way. Without a state the record keeps
// its contents.
bool cVYRAutomataScriptSystem::_ReadAirplaneDriveParams(int index, cVYRAirplaneDriveParams& target)
{
    if (mConfigState)
        ReadersDriveKeys(*mConfigState, index, target, kReadersAirplaneKeys);
    return true;
}

bool cVYRAutomataScriptSystem::_ReadHelicopterDriveParams(int index,
                                                          cVYRHelicopterDriveParams& target)
{
    if (mConfigState)
        ReadersDriveKeys(*mConfigState, index, target, kReadersHelicopterKeys);
    return true;
}

bool cVYRAutomataScriptSystem::_ReadWatercraftDriveParams(int index,
                                                          cVYRWatercraftDriveParams& target)
{
    if (mConfigState)
        ReadersDriveKeys(*mConfigState, index, target, kReadersWatercraftKeys);
    return true;
}

// Gives a group at most one motion record and, independently of it, an optional player record.
// Both are dropped first, so a group read again without these keys ends with neither.
bool cVYRAutomataScriptSystem::_ReadDriveParamSets(int index, cVYROccupantGroup& group)
{
    cIKWLuaState* state = mConfigState.get();
    group.mMotionDrive = std::monostate();
    group.mPlayerDrive.reset();
    if (!state)
        return true;
    const cVYRScriptStackGuard guard(*state);
    if ((index = VYRScriptTableIndex(*state, index)) == 0)
        return true;
    // The first key present wins: a table with both airplane and helicopter gets the airplane
    // record alone, as the variant holds one alternative at a time. emplace builds a new record in
    // place, and -1 is the value that the lookup has just pushed.
    if (VYRScriptField(*state, "airplane", index))
        _ReadAirplaneDriveParams(-1, group.mMotionDrive.emplace<cVYRAirplaneDriveParams>());
    else if (VYRScriptField(*state, "helicopter", index))
        _ReadHelicopterDriveParams(-1, group.mMotionDrive.emplace<cVYRHelicopterDriveParams>());
    else if (VYRScriptField(*state, "WatercraftDriveParams", index))
        _ReadWatercraftDriveParams(-1, group.mMotionDrive.emplace<cVYRWatercraftDriveParams>());
    // Drops the sub-table of whichever branch was taken; if none was, the stack already has this
    // height.
    state->SetTop(guard.Top());
    if (VYRScriptField(*state, "playerdrive", index))
    {
        // The record is made only if the key is there, so a null mPlayerDrive means that the
        // script gave none. A value that is no table still makes a record, with zeros in the
        // fields that kReadersPlayerKeys lists.
        group.mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
        _ReadPlayerDriveParams(-1, *group.mPlayerDrive);
    }
    return true;
}
