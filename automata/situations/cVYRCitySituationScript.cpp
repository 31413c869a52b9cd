// Both directions between the situation manager and Lua: the table "sitmgr" that scripts use,
// and the functions of a situation's own table that the manager calls.
#include "advisors/cIVYRCitySituationAdvice.h"
#include "automata/VYRAutomataScriptIds.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/situations/VYRCitySituationRules.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "framework/KWMessages.h"
#include "framework/cKWCommandParameters.h"
#include "script/VYRLuaExtensionObjects.h"
#include "script/cIKWLuaState.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cmath>

namespace
{

// Must keep the order of eCallback, because _LookUpCallbacks uses one index for both this array
// and mCallbacks. Two swapped names would run the wrong script function without any error.
constexpr const char* kSituationCallbackNames[] = {
    "on_success", "on_failure", "check_success", "find_target", "create_target", "init",
    "get_time_limit",
};
// In seconds, since _Evaluate compares the limit with mElapsed, which grows by dtMs / 1000. It
// stands whenever get_time_limit cannot be called, fails or returns no number.
constexpr Float32 kSituationDefaultTimeLimit = 60.0f;
// The speed of an automaton without an occupant group record, in units per millisecond.
constexpr Float64 kSituationDefaultSpeed = 0.0222222;

// Gives null when the context is missing the manager interface. The query's reference ends on
// return, so the pointer is borrowed and good only while something else holds the manager. The
// static cast relies on cVYRCitySituationManager being the class behind that interface.
cVYRCitySituationManager* SituationManagerOf(cIKWUnknown* context)
{
    cKWRefPtr<cIVYRCitySituationManager> manager;
    if (!KWQuery(context, kVYRCitySituationManagerIID, manager.AsOutParam()))
        return nullptr;
    return static_cast<cVYRCitySituationManager*>(manager.get());
}

// Fills slot 0 on both paths: a null object or a failed query becomes a null object value, so a
// script finds a result either way.
void SituationReturnObject(cKWCommandParameters& output, cIKWUnknown* object)
{
    cKWRefPtr<cIKWUnknown> base;
    if (object && object->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        output.SetValue(0, cKWVariant(base.get()));
    else
        output.SetValue(0, cKWVariant(static_cast<cIKWUnknown*>(nullptr)));
}

bool SituationGetSuccessCount(cIKWUnknown* context, cKWCommandParameters& input,
                              cKWCommandParameters& output)
{
    cVYRCitySituationManager* manager = SituationManagerOf(context);
    // Id 0 stands for no situation: a call without arguments ends here with 0 and gets a count of
    // 0.
    const Uint32 id = input.GetParameterCount() > 0 ? ParseScriptId(input.GetValue(0)) : 0;
    const Uint32 count = manager && id != 0 ? manager->GetSuccessCount(id) : 0;
    output.SetValue(0, cKWVariant(static_cast<Float64>(count)));
    return true;
}

bool SituationActivate(cIKWUnknown* context, cKWCommandParameters& input,
                       cKWCommandParameters& output)
{
    const Uint32 id = input.GetParameterCount() > 0 ? ParseScriptId(input.GetValue(0)) : 0;
    bool ask = false;
    if (input.GetParameterCount() > 1)
        input.GetValue(1).GetBool(ask);
    // The tests run left to right, so no message goes out without a manager or with id 0. The
    // script learns whether the message was sent, not whether the situation then started.
    const bool posted = SituationManagerOf(context) && id != 0 &&
                        SendGameMessage(kVYRMessageActivateCitySituation, id, ask ? 1 : 0, 0);
    output.SetValue(0, cKWVariant(posted));
    return true;
}

bool SituationGetCurrentTarget(cIKWUnknown* context, cKWCommandParameters&,
                               cKWCommandParameters& output)
{
    cVYRCitySituationManager* manager = SituationManagerOf(context);
    SituationReturnObject(output, manager ? manager->GetCurrentTarget() : nullptr);
    return true;
}

bool SituationGetActiveAuto(cIKWUnknown* context, cKWCommandParameters&,
                            cKWCommandParameters& output)
{
    cVYRCitySituationManager* manager = SituationManagerOf(context);
    // The script gets the automaton's occupant rather than the automaton, or a null object when no
    // mission automaton is assigned.
    cIVYRAutomaton* automaton = manager ? manager->GetMissionAutomaton() : nullptr;
    SituationReturnObject(output, automaton ? automaton->GetOccupant() : nullptr);
    return true;
}

bool SituationGetTargetName(cIKWUnknown* context, cKWCommandParameters&,
                            cKWCommandParameters& output)
{
    cVYRCitySituationManager* manager = SituationManagerOf(context);
    // GetTargetName returns a temporary string that lives until the end of this statement. Storing
    // the c_str() pointer in a variable first would leave it dangling.
    output.SetValue(0, cKWVariant(manager ? manager->GetTargetName().c_str() : ""));
    return true;
}

bool SituationShowMarkers(cIKWUnknown* context, cKWCommandParameters& input,
                          cKWCommandParameters& output)
{
    cVYRCitySituationManager* manager = SituationManagerOf(context);
    // A call without an argument means show. The previous setting is returned, so a script can put
    // it back afterwards; without a manager the answer is true.
    bool show = true;
    if (input.GetParameterCount() > 0)
        input.GetValue(0).GetBool(show);
    bool before = true;
    if (manager)
    {
        before = manager->GetShowOfferMarkers();
        manager->SetShowOfferMarkers(show);
    }
    output.SetValue(0, cKWVariant(before));
    return true;
}

bool SituationTargetsRemaining(cIKWUnknown* context, cKWCommandParameters&,
                               cKWCommandParameters& output)
{
    cVYRCitySituationManager* manager = SituationManagerOf(context);
    // Without a manager the answer is 1, so a script that waits for 0 does not take that case as
    // the end of the targets.
    const Uint32 left = manager ? manager->GetNumTargetsRemaining() : 1;
    output.SetValue(0, cKWVariant(static_cast<Float64>(left)));
    return true;
}

// A script's number into a 32-bit count: saturated, NaN and negatives giving 0.
bool SituationAccessCount(void* variable, cKWVariant& value, bool write)
{
    // The variable must be a Uint32, as mNumTargets and mCurTargetIndex are; the cast cannot check
    // it. Reading widens to a double, which holds any 32-bit integer exactly.
    auto* count = static_cast<Uint32*>(variable);
    if (!write)
    {
        value.SetFloat64(static_cast<Float64>(*count));
        return true;
    }
    Float64 number = 0.0;
    if (!VYRLuaValueToNumber(value, number))
        return false;
    // The range is tested before the cast because converting NaN or an out-of-range double to an
    // unsigned integer is undefined. So -3 gives 0, 2.9 gives 2 and 5000000000 gives 0xffffffff.
    if (std::isnan(number) || number <= 0.0)
        *count = 0;
    else if (number >= 4294967295.0)
        *count = 0xffffffffu;
    else
        *count = static_cast<Uint32>(number);
    return true;
}

} // namespace

// ---- The table "sitmgr"

void cVYRCitySituationManager::_RegisterScript(bool add)
{
    cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry();
    if (!registry)
        return;
    cIKWUnknown* self = static_cast<cIVYRCitySituationManager*>(this);
    // Removal hands the object over and binds nothing; the code below is for adding.
    if (!add)
    {
        VYRHandOverUnknown(self, registry);
        return;
    }
    if (!RegisterLuaExtensionObject(self, "sitmgr", nullptr, registry))
        return;
    // Two lists, because the two counters are bound between them: four functions, then num_targets
    // and cur_target_index, then three functions.
    const struct
    {
        KWLuaExtensionFunction function;
        const char* name;
    } first[] = {
        {SituationGetSuccessCount, "get_success_count"},
        {SituationActivate, "activate_situation"},
        {SituationGetCurrentTarget, "get_current_target"},
        {SituationGetActiveAuto, "get_active_auto"},
    },
      last[] = {
          {SituationGetTargetName, "get_target_name"},
          {SituationShowMarkers, "show_CSI"},
          {SituationTargetsRemaining, "num_targets_remaining"},
      };
    for (const auto& f : first)
        _ScriptBindWithFlag(f.function, f.name, self, 0, self, VYRGetLuaExtensionRegistry());
    // Bound by address, so a script's write lands directly in the member through
    // SituationAccessCount, and the manager must outlive the binding. A cur_target_index past the
    // end of a sequence is set back to 0 by _TargetKinds.
    _ScriptBindWithoutFlag(&mNumTargets, "num_targets", SituationAccessCount, self, 2, nullptr,
                           VYRGetLuaExtensionRegistry());
    _ScriptBindWithoutFlag(&mCurTargetIndex, "cur_target_index", SituationAccessCount, self, 2,
                           nullptr, VYRGetLuaExtensionRegistry());
    for (const auto& f : last)
        _ScriptBindWithFlag(f.function, f.name, self, 0, self, VYRGetLuaExtensionRegistry());
}

// Empty when there is no target or when the target is not a building occupant, as with a coverage
// point.
std::string cVYRCitySituationManager::GetTargetName() const
{
    cKWRefPtr<cIVYRBuildingOccupant> named;
    if (!mpTarget || !KWQuery(mpTarget.get(), kVYRBuildingOccupantIID, named.AsOutParam()))
        return {};
    cPXString name;
    named->GetName(name);
    return name.c_str();
}

// ---- The situation's functions

void cVYRCitySituationManager::_LookUpCallbacks()
{
    // Slots are written only for functions that are found, so they must hold -2, Lua's value for
    // no reference, beforehand. _ReleaseCallbacks leaves them so; a second lookup without it would
    // lose the old references.
    if (!mpScript || !mpSituation)
        return;
    cIKWLuaState& lua = *mpScript;
    const int top = lua.GetTop();
    // Expects the table on top of the stack. GetTable replaces the pushed name by its value, and
    // then either Ref or Pop takes that value off, so the table is on top again for the next name.
    auto lookUp = [&lua](Sint32& slot, const char* name)
    {
        lua.PushString(name);
        lua.GetTable(-2);
        if (lua.IsFunction(-1))
            slot = lua.Ref();
        else
            lua.Pop(1);
    };
    const Sint32 table = mpSituation->GetMissionTableRef();
    if (table != -2)
    {
        lua.GetRef(table);
        if (lua.IsTable(-1))
            for (int i = 0; i < kCallbackCount; ++i)
                lookUp(mCallbacks[i], kSituationCallbackNames[i]);
        lua.SetTop(top);
    }
    // Only the time limit has a fallback: a situation without its own get_time_limit uses the one
    // of base_citysituation_advice. The other slots stay at -2, and _PushCallback then refuses
    // them.
    if (mCallbacks[kGetTimeLimit] == -2)
    {
        lua.GetGlobal("base_citysituation_advice");
        if (lua.IsTable(-1))
            lookUp(mCallbacks[kGetTimeLimit], kSituationCallbackNames[kGetTimeLimit]);
    }
    lua.SetTop(top);
}

void cVYRCitySituationManager::_ReleaseCallbacks()
{
    for (Sint32& ref : mCallbacks)
    {
        // Must run while mpScript is still the state that issued the references, since a reference
        // means nothing to another state. The slot is reset even without a script.
        if (ref != -2 && mpScript)
            mpScript->Unref(ref);
        ref = -2;
    }
}

// On true the function and its first argument, the situation's table or nil, are on the stack, so
// callers count that argument in PCall. On false a value that is no function may remain, which is
// why callers restore the stack top themselves.
bool cVYRCitySituationManager::_PushCallback(eCallback which)
{
    if (!mpScript || !mpSituation || mCallbacks[which] == -2)
        return false;
    // The agent simulator gives no agent whose script object would be published.
    mpScript->GetRef(mCallbacks[which]);
    if (!mpScript->IsFunction(-1))
        return false;
    const Sint32 table = mpSituation->GetMissionTableRef();
    if (table != -2)
        mpScript->GetRef(table);
    else
        mpScript->PushNil();
    return true;
}

void cVYRCitySituationManager::_CallWithoutResult(eCallback which)
{
    if (!mpScript)
        return;
    const int top = mpScript->GetTop();
    if (_PushCallback(which))
        mpScript->PCall(1, 0);
    // Also drops the error message that a failed PCall leaves; the failure itself is not passed
    // on.
    mpScript->SetTop(top);
}

bool cVYRCitySituationManager::_CallCheckSuccess(Uint32& state)
{
    if (!mpScript)
        return false;
    const int top = mpScript->GetTop();
    bool changed = false;
    // The state is touched only after a call that succeeded and returned a number. Otherwise
    // _Evaluate goes on with the state it had.
    if (_PushCallback(kCheckSuccess) && mpScript->PCall(1, 1) == 0 && mpScript->IsNumber(-1))
    {
        state = static_cast<Uint32>(VYRSituationScriptState(mpScript->ToNumber(-1)));
        changed = true;
    }
    mpScript->SetTop(top);
    return changed;
}

Float64 cVYRCitySituationManager::_MissionSpeed() const
{
    // The top of the occupant group's cruising range, else its lowest, per millisecond.
    const cVYROccupantGroup* group = mpMissionAutomaton ? mpMissionAutomaton->GetTemplate() : nullptr;
    const Float32 kph = !group                        ? 0.0f
                        : group->mSpeedRange[1] > 0.0f ? group->mSpeedRange[1]
                                                       : group->mSpeedRange[0];
    // Kilometres per hour over 3600 are metres per millisecond: 90 / 3600 = 0.025. The default
    // corresponds to 80 kilometres per hour.
    return kph > 0.0f ? static_cast<Float64>(kph) / 3600.0 : kSituationDefaultSpeed;
}

Float32 cVYRCitySituationManager::_CallGetTimeLimit()
{
    if (!mpScript || !mpMissionAutomaton)
        return kSituationDefaultTimeLimit;
    const int top = mpScript->GetTop();
    Float32 limit = kSituationDefaultTimeLimit;
    if (_PushCallback(kGetTimeLimit))
    {
        // After the table come the distance from the automaton itself, not from its service
        // effect, and the speed per second: 0.025 * 1000 = 25. With the table that makes the 3
        // arguments of PCall.
        mpScript->PushNumber(static_cast<Float64>(_DistanceToTarget(true)));
        mpScript->PushNumber(_MissionSpeed() * 1000.0);
        // The script's number is taken without a range check. _Evaluate treats a limit below 1 as
        // no limit.
        if (mpScript->PCall(3, 1) == 0 && mpScript->IsNumber(-1))
            limit = static_cast<Float32>(mpScript->ToNumber(-1));
    }
    mpScript->SetTop(top);
    return limit;
}

// Shared by find_target and create_target. The result is null when the function is absent, fails
// or returns something that is no occupant.
cKWRefPtr<cIVYROccupant> cVYRCitySituationManager::_CallTargetFunction(eCallback which,
                                                                       const cKindList& kinds)
{
    cKWRefPtr<cIVYROccupant> target;
    if (!mpScript)
        return target;
    const int top = mpScript->GetTop();
    if (_PushCallback(which))
    {
        // The kinds in order, under the keys 1 to n.
        mpScript->NewTable();
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            mpScript->PushNumber(static_cast<Float64>(kinds[i]));
            // RawSetI takes the number off, leaving the new table on top as the second argument of
            // the call.
            mpScript->RawSetI(-2, static_cast<int>(i + 1));
        }
        cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry();
        // The query takes a reference of its own before SetTop drops the Lua value, so the target
        // does not depend on Lua keeping the object.
        if (mpScript->PCall(2, 1) == 0 && registry)
            if (cIKWUnknown* object = mpScript->GetExtensionObject(registry, -1))
                KWQuery(object, kVYROccupantIID, target.AsOutParam());
    }
    mpScript->SetTop(top);
    return target;
}
