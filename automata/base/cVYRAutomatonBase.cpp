/*
 * Carries the common life of an automaton: its stack of states, models, effects, sounds, movement
 * and saving. Update advances the speed, fade and animation, lets the top state act through
 * UpdateState, and walks toward mDestination when no state took the step. Movement goes through
 * MoveTo, and OnMoved then passes the change on to the bounds, the renderer and the occupant
 * manager. EnterState and LeaveState bracket a record's time on top, saving flags and restoring
 * them. Shutdown has to come before destruction, because it ends the states and releases the
 * models. Ticks are in milliseconds, while fade and template times are in seconds.
 */
#include "automata/base/cVYRAutomatonBase.h"

#include "audio/cISndEventService.h"
#include "audio/game/VYRAudioEvents.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "automata/base/VYRAutomatonSounds.h"

#include "automata/VYRAutomataGlobals.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "effects/cIVYREffectInstance.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRModelInstance.h"
#include "render/cIVYRModelResource.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelData.h"
#include "render/models/cVYRModelInstance.h"
#include "render/textures/VYROrientation.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <set>

// A model key given here is only queued by AddModelKey, which also makes it the main key; the
// model itself is loaded in Init.
cVYRAutomatonBase::cVYRAutomatonBase(Uint32, const cKWPersistResourceKey& model)
{
    mType = kVYROccupantTypeAutomaton;
    SetFlags(0x10);
    mShadowInstance = cVYRModelInstance::Create().get();
    mModelInstance = cVYRModelInstance::Create().get();
    if (model.instance != 0)
        AddModelKey(model);
}

cVYRAutomatonBase::~cVYRAutomatonBase()
{
    if (mShadowModel)
        mShadowModel->GetDrawable()->Release();
    // Shutdown has ended them; only the storage is left.
    for (cVYRAutomatonStateRecord* state : mStates)
        delete state;
}

// A successful query adds a reference that the caller has to release, and an unknown id leaves out
// untouched. The casts matter because each base class may sit at its own address inside the
// object.
bool cVYRAutomatonBase::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kKWUnknownIID:
        case kVYRAutomatonIID:
            *out = static_cast<cIVYRAutomaton*>(this);
            break;
        case kVYROccupantIID:
            *out = static_cast<cIVYROccupant*>(this);
            break;
        case kKWMessageTargetIID:
            *out = static_cast<cIKWMessageTarget*>(this);
            break;
        case kKWSerializableObjectIID:
            *out = static_cast<cIKWSerializableObject*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

void cVYRAutomatonBase::GetPosition(Float32 (&position)[3]) const
{
    std::copy(mPosition, mPosition + 3, position);
}

void cVYRAutomatonBase::GetDestination(Float32 (&destination)[3]) const
{
    std::copy(mDestination, mDestination + 3, destination);
}

bool cVYRAutomatonBase::GetDirection(Float32 (&direction)[3]) const
{
    std::copy(mDirection, mDirection + 3, direction);
    return true;
}

void cVYRAutomatonBase::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy(mBoundsMin, mBoundsMin + 3, minimum);
    std::copy(mBoundsMax, mBoundsMax + 3, maximum);
}

// A target is kept once however often it is added, so it hears each event once. The list holds a
// reference until RemoveListener or Shutdown.
void cVYRAutomatonBase::AddListener(cIKWMessageTarget* target)
{
    if (!target)
        return;
    for (const cKWRefPtr<cIKWMessageTarget>& listener : mListeners)
        if (listener.get() == target)
            return;
    mListeners.emplace_back(target);
}

void cVYRAutomatonBase::RemoveListener(cIKWMessageTarget* target)
{
    const auto it = std::find_if(mListeners.begin(), mListeners.end(),
                                 [target](const cKWRefPtr<cIKWMessageTarget>& listener)
                                 { return listener.get() == target; });
    if (it != mListeners.end())
        mListeners.erase(it);
}

// Marks the automaton for removal and leaves the deleting to others. At once, it turns transparent
// without an event. Otherwise event 2 goes out, which ends the wait of an automaton waiting for
// this one, and the models fade over the tuned time.
void cVYRAutomatonBase::Dismiss(bool removeNow)
{
    SetFlag(kVYRAutomatonFlagRemove | 0x10000000, true);
    if (removeNow)
    {
        StartFade(0.0f, 0.0f);
        mEffects.StopAll(0);
        return;
    }
    SendEvent(2, 0);
    StartFade(0.0f, VYRGetAutomataTuning().fadeSeconds);
    mEffects.StopAll(1);
    mEffects.SetOwner(nullptr);
}

// ---- Events

void cVYRAutomatonBase::SendEvent(Uint32 kind, Uint32 data)
{
    if (mListeners.empty())
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAutomataEvent);
    // DoMessage reads this same layout: the sender in field 1, the kind in data 2 and the detail
    // in data 3.
    message->SetDataPointer(1, static_cast<cIVYRAutomaton*>(this));
    message->SetData2(kind);
    message->SetData3(data);
    // A listener may drop itself while it hears the event.
    const std::vector<cKWRefPtr<cIKWMessageTarget>> listeners = mListeners;
    for (const cKWRefPtr<cIKWMessageTarget>& listener : listeners)
        listener->DoMessage(message);
}

// Ends a wait when the awaited automaton reports event 2 or 3. For those two kinds the answer is
// true even when nothing was waiting.
bool cVYRAutomatonBase::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageAutomataEvent)
        return false;
    const Uint32 kind = message->GetData2();
    if (kind != 2 && kind != 3)
        return false;
    auto* sender = message->GetDataAs<cIVYRAutomaton>(1);
    auto* waiting = static_cast<cVYRAutomatonWaitState*>(FindState(kVYRStateWaitForAutomaton));
    if (waiting && sender && waiting->mOther.get() == sender)
    {
        waiting->mOther.Reset();
        PopState();
    }
    return true;
}

// Looked up afresh on each call by mGroupId. Null is an ordinary answer, for an automaton without
// a group or a city without scripts, and callers have to allow for it.
const cVYROccupantGroup* cVYRAutomatonBase::GetTemplate() const
{
    const auto* scripts =
        VYRGetCachedCitySubsystemAs<cIVYRAutomataScriptSystem>(kVYRSubsystemAutomataScriptSystem);
    return mGroupId != 0 && scripts ? scripts->GetOccupantGroup(mGroupId) : nullptr;
}

void cVYRAutomatonBase::ApplyTemplate(const cVYROccupantGroup* group)
{
    if (!group)
        return;
    mGroupId = group->mGroupId;
    const Float32 minimum = group->mSpeedRange[0];
    if (minimum > 0.0f)
    {
        // An upper end that is not set comes from the first ancestor group with a positive one.
        Float32 maximum = group->mSpeedRange[1];
        if (!(maximum > 0.0f))
        {
            maximum = 0.0f;
            for (const cVYROccupantGroup* ancestor : group->GetAncestors())
                if (ancestor->mSpeedRange[1] > 0.0f)
                {
                    maximum = ancestor->mSpeedRange[1];
                    break;
                }
        }
        // The range is per hour and ticks are in milliseconds, so dividing by 3600 turns 36 km/h
        // into 0.01 m per millisecond.
        const Float64 kph = VYRGetAutomataRandom().RangeDouble(minimum, maximum);
        mMaxSpeed = static_cast<Float32>(kph / 3600.0);
        SetTargetSpeed(mMaxSpeed, 0.0f);
    }
    // Both calls look the group up through mGroupId, so it has to be set before them.
    StopDisabledTemplateEffects();
    CreateTemplateEffects();
}

bool cVYRAutomatonBase::ResolveTemplate()
{
    // Only a loaded automaton without a group needs this: saves older than version 8 carry no
    // group id, and Read leaves it alone.
    if (!mLoadedFromSave || mGroupId != 0 || !VYRGetCity())
        return true;
    std::set<Uint32> groups;
    if (!GetGroups(groups))
        return true;
    const auto* scripts =
        VYRGetCachedCitySubsystemAs<cIVYRAutomataScriptSystem>(kVYRSubsystemAutomataScriptSystem);
    // The most specific group the scripts know names the automaton best.
    Uint32 chosen = *groups.begin();
    Uint32 chosenDepth = 0;
    // The set runs in ascending order and only a greater depth replaces the choice, so among
    // equally deep groups the lowest id wins. With no group known to the scripts, the lowest id of
    // the set is taken.
    for (const Uint32 id : groups)
    {
        const cVYROccupantGroup* record = scripts ? scripts->GetOccupantGroup(id) : nullptr;
        const Uint32 depth = record ? record->GetGroupDepth() : 0;
        if (depth > chosenDepth)
        {
            chosen = id;
            chosenDepth = depth;
        }
    }
    mGroupId = chosen;
    return true;
}

// The groups come from the model's property, not from mGroupId, and the first one that knows the
// name wins. An unknown name gives 0, which PlayAnimation treats as the main model itself.
Uint32 cVYRAutomatonBase::FindGroupAnimation(const char* name)
{
    const auto* scripts =
        VYRGetCachedCitySubsystemAs<cIVYRAutomataScriptSystem>(kVYRSubsystemAutomataScriptSystem);
    std::vector<Uint32> groups;
    if (!scripts ||
        !GetPropertyUint32Array(GetPropertyHolder(), kVYROccupantGroupsProperty, groups))
        return 0;
    for (Uint32 id : groups)
    {
        Uint32 animation = 0;
        if (const cVYROccupantGroup* group = scripts->GetOccupantGroup(id))
            if (group->FindAnim(name, animation))
                return animation;
    }
    return 0;
}

// ---- Sounds

void cVYRAutomatonBase::_PostSound(Uint32 type, Uint32 soundId)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetObject(2, static_cast<cIVYROccupant*>(this));
    message->SetData1(soundId);
    // The handle ties a later stop to the sound it belongs to, so PlaySound has to set it before
    // posting.
    message->SetData2(mSoundHandle);
    server->Post(message, false);
}

namespace
{

// The audio event of a drive control that has reached its use limit.
constexpr Uint32 kAutomatonSpentControlEvent = 0x14;
constexpr Uint32 kAutomatonLoopSoundsProperty = 0x6c044bb5;
constexpr Uint32 kAutomatonLoopSoundStart = 0xea451903;
constexpr Uint32 kAutomatonLoopSoundMove = 0xca45190f;
constexpr Uint32 kAutomatonLoopSoundStop = 0x6a451908;

cKWRefPtr<cISndEventService> AutomatonSoundSystem()
{
    cKWRefPtr<cISndEventService> sounds;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, sounds))
        sounds.Reset();
    return sounds;
}

// The shadow copy's draw attribute and colour.
constexpr Uint8 kShadowDrawBit = 0x20;
constexpr Float32 kShadowColour[4] = {0.6f, 1.0f, 0.6f, 0.5f};

bool AutomatonPlayerDrives()
{
    cIVYRCity* city = VYRGetCity();
    const auto* vehicles =
        city ? static_cast<const cIVYRAutomataManager*>(city->GetVehicleManager()) : nullptr;
    return vehicles && vehicles->IsDriveToolActive();
}

} // namespace

// The list is read again each time the loop is switched on. Switching off keeps it, because
// UpdateLoopSound returns early on an empty list and would then not stop the running loop.
void cVYRAutomatonBase::EnableLoopSound(bool on)
{
    if (!mLoopSoundEnabled && on)
    {
        mLoopSounds.clear();
        if (!GetPropertyUint32Array(GetPropertyHolder(), kAutomatonLoopSoundsProperty, mLoopSounds))
            mLoopSounds.clear();
    }
    mLoopSoundEnabled = on;
}

// Compares the wanted loop with the playing one and sends stop, start and move commands to match.
// The work is done at intervals, not on each tick.
void cVYRAutomatonBase::UpdateLoopSound(Float32 dt)
{
    cKWRefPtr<cISndEventService> sounds = AutomatonSoundSystem();
    if (!sounds || mLoopSounds.empty())
        return;
    // A NaN tick would hold the timer at NaN, and the loop would never be looked at again.
    if (std::isfinite(dt))
        mLoopSoundTimer += dt;
    // With ticks of 16 ms the timer passes 100 on the seventh, at 112. It then restarts from 0,
    // and the excess is dropped.
    if (!(mLoopSoundTimer > 100.0f))
        return;
    mLoopSoundTimer = 0.0f;
    Uint32 wanted = 0;
    if (mLoopSoundEnabled && !AutomatonPlayerDrives())
    {
        const cVYRViewTransform* view = VYRGetCurrentViewTransform();
        const size_t zoom = view ? static_cast<size_t>(std::max<Sint32>(view->zoomIndex, 0)) : 0;
        // The list has one sound per zoom, and a zoom past its end takes the last: with three
        // sounds, zoom 4 uses index 2. The list cannot be empty here.
        wanted = mLoopSounds[std::min(zoom, mLoopSounds.size() - 1)];
    }
    // A wanted sound of 0, when the loop is off or the player drives, also ends the running one.
    if (mLoopSoundHandle != 0 && mLoopSoundId != wanted)
        _StopLoopSound();
    if (mLoopSoundHandle == 0 && wanted != 0)
    {
        mLoopSoundHandle = NewAudioHandle();
        mLoopSoundId = wanted;
        sounds->PostEventData(kAutomatonLoopSoundStart, mLoopSoundId, mLoopSoundHandle, 0, 0);
    }
    // This follows the start, so a loop begun in this pass gets its position at once.
    if (mLoopSoundHandle != 0)
        sounds->PostEventData(kAutomatonLoopSoundMove, mLoopSoundHandle,
                              VYRSoundCoordinate(mPosition[0]), VYRSoundCoordinate(mPosition[1]),
                              VYRSoundCoordinate(mPosition[2]));
}

// Handle and id are cleared even when the sound service is missing, so that a later update can
// start a loop afresh.
void cVYRAutomatonBase::_StopLoopSound()
{
    if (cKWRefPtr<cISndEventService> sounds = AutomatonSoundSystem())
        sounds->PostEventData(kAutomatonLoopSoundStop, mLoopSoundHandle, 0, 0, 0);
    mLoopSoundHandle = 0;
    mLoopSoundId = 0;
}

// Only one handle is kept, so StopSound reaches the sound started last.
bool cVYRAutomatonBase::PlaySound(Uint32 soundId)
{
    if (soundId == 0)
        return false;
    mSoundHandle = NewAudioHandle();
    _PostSound(kVYRMessageAutomataPlaySFX, soundId);
    return true;
}

bool cVYRAutomatonBase::StopSound(Uint32 soundId)
{
    if (mSoundHandle != 0)
        _PostSound(kVYRMessageAutomataStopSFX, soundId);
    return true;
}

// ---- The state stack

cVYRAutomatonStateRecord* cVYRAutomatonBase::FindState(Uint32 id) const
{
    // The search runs from the top down, so when an id is stacked twice the record nearest the top
    // is found.
    for (auto it = mStates.rbegin(); it != mStates.rend(); ++it)
        if ((*it)->mStateId == id)
            return *it;
    return nullptr;
}

cVYRAutomatonStateRecord*
cVYRAutomatonBase::GetStateBelow(const cVYRAutomatonStateRecord* state) const
{
    // mIndex is the record's own place in the stack: a record at 2 gives the one at 1, and the
    // bottom record gives null.
    if (!state || state->mIndex == 0 || state->mIndex > mStates.size())
        return nullptr;
    return mStates[state->mIndex - 1];
}

// Covers the current state with a new one. The old record is left but stays on the stack, and it
// is entered again when the new one is popped. The answer is false when nothing was pushed.
bool cVYRAutomatonBase::PushState(Uint32 id, cIVYRAutomataController* target, Float32 durationMs,
                                  bool locked, Uint32 animation, Uint32 sound,
                                  const cVYRAutomataStateTemplate* stateTemplate)
{
    // Id 0 without a target empties the stack: ReplaceState pops the records, and its own push of
    // id 0 then finds nothing to replace. A locked record stops the popping.
    if (id == 0 && !target)
    {
        if (mStates.empty())
            return false;
        ReplaceState(0, nullptr, durationMs, locked, animation, sound, stateTemplate);
        return true;
    }
    cVYRAutomatonStateRecord* current = GetCurrentState();
    // Asking again for the state and target already on top does not restart its animation, sound
    // or timers.
    if (current && current->mStateId == id && current->mTarget.get() == target)
        return false;
    LeaveState(current);
    cVYRAutomatonStateRecord* state = CreateState(id);
    // The record goes on the stack and is filled before EnterState, which reads its animation,
    // sound and template and may reach listeners that look it up.
    mStates.push_back(state);
    state->mTarget = target;
    state->mDuration = durationMs;
    state->mLocked = locked;
    state->mAnimation = animation;
    state->mSound = sound;
    state->mTemplate = stateTemplate;
    state->mIndex = static_cast<Uint32>(mStates.size() - 1);
    EnterState(state);
    return true;
}

// The record is left while it is still on the stack, so a listener hearing event 13 can still find
// it. After that the stack, which owns its records, deletes it.
bool cVYRAutomatonBase::PopState()
{
    if (mStates.empty())
        return false;
    cVYRAutomatonStateRecord* top = mStates.back();
    LeaveState(top);
    // A locked state is not removed: the dismiss state covers it, and the automaton begins to go.
    // The dismiss state is exempt, or popping a locked one would try to push another.
    if (top->mLocked && top->mStateId != kVYRStateDismiss)
    {
        PushState(kVYRStateDismiss, nullptr, -1.0f, false, 0, 0, nullptr);
        return true;
    }
    mStates.pop_back();
    top->mTarget.Reset();
    delete top;
    // The uncovered state is entered anew, not resumed: its animation and sound start again, a
    // wander begins with its rest, and event 12 is sent. An automaton on its way out starts
    // nothing more.
    if (!IsRemoving() && !mStates.empty())
        EnterState(mStates.back());
    return true;
}

// Stops at the first locked record and answers false, but the records above that one are already
// gone. A state uncovered along the way is entered briefly before it is popped too.
bool cVYRAutomatonBase::ReplaceState(Uint32 id, cIVYRAutomataController* target, Float32 durationMs,
                                     bool locked, Uint32 animation, Uint32 sound,
                                     const cVYRAutomataStateTemplate* stateTemplate)
{
    while (!mStates.empty())
    {
        if (mStates.back()->mLocked)
            return false;
        if (!PopState())
            break;
    }
    return PushState(id, target, durationMs, locked, animation, sound, stateTemplate);
}

// One animation name and one sound are drawn at random from the template's lists, and an empty
// list gives 0. The record keeps the template's pointer, so the template has to outlive the state.
bool cVYRAutomatonBase::PushStateFromTemplate(const cVYRAutomataStateTemplate* stateTemplate,
                                              cIVYRAutomataController* target)
{
    if (!stateTemplate)
        return false;
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    Uint32 animation = 0;
    if (const auto& names = stateTemplate->mAnimations; !names.empty())
        animation =
            FindGroupAnimation(names[random.Uniform(static_cast<Uint32>(names.size()))].c_str());
    Uint32 sound = 0;
    if (const auto& sounds = stateTemplate->mSounds; !sounds.empty())
        sound = sounds[random.Uniform(static_cast<Uint32>(sounds.size()))];
    return PushState(stateTemplate->mStateId, target, stateTemplate->GetTimeoutMs(),
                     stateTemplate->mLocked, animation, sound, stateTemplate);
}

// Locks do not hold here as they do in ReplaceState, because ClearStates drops the whole stack.
// Only the top record needs LeaveState, since the covered ones were left when they were covered.
void cVYRAutomatonBase::ResetToTemplateState(const cVYRAutomataStateTemplate* stateTemplate,
                                             cIVYRAutomataController* target)
{
    LeaveState(GetCurrentState());
    ClearStates();
    PushStateFromTemplate(stateTemplate, target);
}

void cVYRAutomatonBase::ClearStates()
{
    // Taken off the stack first: ending a record may call back into the automaton.
    std::vector<cVYRAutomatonStateRecord*> states;
    states.swap(mStates);
    for (cVYRAutomatonStateRecord* state : states)
    {
        state->End(*this);
        delete state;
    }
}

void cVYRAutomatonBase::DetachController(cIVYRAutomataController* controller)
{
    if (!controller)
        return;
    // A locked state of the controller is covered by state 1, which has no controller.
    while (!mStates.empty() && mStates.back()->mTarget.get() == controller)
        PopState();
    // These are the controller's records buried under others. They were left when they were
    // covered, so they are only erased. The index stays put after an erase, because the next
    // record has moved into that place.
    for (size_t i = 0; i < mStates.size();)
    {
        cVYRAutomatonStateRecord* state = mStates[i];
        if (state->mTarget.get() != controller)
        {
            ++i;
            continue;
        }
        mStates.erase(mStates.begin() + static_cast<std::ptrdiff_t>(i));
        state->mTarget.Reset();
        delete state;
    }
    // Indices follow the records that are left.
    for (size_t i = 0; i < mStates.size(); ++i)
        mStates[i]->mIndex = static_cast<Uint32>(i);
    // The reference goes last, after the states that pointed at the controller have been dealt
    // with.
    if (mController.get() == controller)
        mController.Reset();
}

void cVYRAutomatonBase::ApplyStateSpeed(const cVYRAutomataStateTemplate* stateTemplate)
{
    if (!stateTemplate)
        return;
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    Float32 speed = mMaxSpeed;
    const Sint32 low = stateTemplate->mSpeedRange[0];
    const Sint32 high = stateTemplate->mSpeedRange[1];
    // The range counts only with both ends positive: 36 to 36 gives 0.01 per millisecond, and a
    // multiplier of 0.5 makes it 0.005. The default of -1 leaves mMaxSpeed in use.
    if (low > 0 && high > 0)
        speed = static_cast<Float32>(low == high ? low : random.Range(low, high)) / 3600.0f;
    const Float32 m0 = stateTemplate->mSpeedMultiplier[0];
    const Float32 m1 = stateTemplate->mSpeedMultiplier[1];
    const Float32 multiplier = m0 == m1 ? m0 : static_cast<Float32>(random.RangeDouble(m0, m1));
    SetTargetSpeed(speed * multiplier, stateTemplate->mSpeedChangeTime);
}

void cVYRAutomatonBase::EnterState(cVYRAutomatonStateRecord* state)
{
    if (!state)
    {
        PlayAnimation(0);
        SendEvent(12, 0);
        return;
    }
    // Saved before the state sets flags of its own, so that LeaveState can work out what to put
    // back.
    state->mSavedFlags = mFlags;
    PlayAnimation(state->mAnimation);
    if (state->mSound != 0)
        PlaySound(state->mSound);
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    switch (state->mStateId)
    {
        case kVYRStateWander:
        {
            // The casts in this switch rely on CreateState making the record type that belongs to
            // the id.
            auto& wander = static_cast<cVYRAutomatonWanderState&>(*state);
            std::copy(mDirection, mDirection + 3, wander.mHeading);
            // Begins with a rest.
            wander.mWalkTimer = -0.01f;
            // A turn timer of 0 makes the first walking step choose a new heading.
            wander.mTurnTimer = 0.0f;
            wander.mRestAnimationStarted = false;
            break;
        }
        case 14:
        {
            auto& record = static_cast<cVYRAutomatonState14&>(*state);
            record.mValues[0] = -1.0f / 240.0f;
            record.mValues[1] = 0.5f;
            record.mValues[2] = mDirection[1];
            record.mValues[3] = static_cast<Float32>(random.RangeDouble(1.0, 2.5)) * 1000.0f;
            record.mValues[4] = 0.0f;
            record.mFlag = false;
            break;
        }
        case kVYRStateHop:
        {
            auto& hop = static_cast<cVYRAutomatonHopState&>(*state);
            hop.mGroundHeight = mPosition[1];
            // The draw is per hour, so 36 becomes 0.01 per millisecond upward. The height at entry
            // is the floor that UpdateHopState keeps to.
            hop.mVerticalSpeed = static_cast<Float32>(random.RangeDouble(30.0, 50.0)) / 3600.0f;
            break;
        }
        case kVYRStateControlled:
        {
            auto& controlled = static_cast<cVYRAutomatonControlledState&>(*state);
            for (int i = 0; i < 3; ++i)
            {
                // The rear point lies half a radius behind the position: at x = 100, heading along
                // x with a radius of 8, it is at 96.
                controlled.mRearPoint[i] = mPosition[i] - mRadius * mDirection[i] * 0.5f;
                controlled.mHeading[i] = mDirection[i];
                controlled.mHeadingCopy[i] = mDirection[i];
            }
            std::fill(std::begin(controlled.mCounters), std::end(controlled.mCounters), 0u);
            controlled.mExtra = 0.0f;
            controlled.mYawStep = 0.0f;
            controlled.mFurther[0] = -1;
            controlled.mFurther[1] = -1;
            // An automaton may be taken over while it is fading away, so the removal is called off
            // and it is made opaque at once.
            SetRemoving(false);
            StartFade(1.0f, 0.0f);
            SetFlag(0x2000000 | kVYRAutomatonFlagSelfControl | 0x10000, true);
            mSpeed = cVYRFader{};
            for (auto& control : controlled.mControls)
                control = cVYRAutomatonControlledState::sControl{};
            std::fill(std::begin(controlled.mEffectEnabled), std::end(controlled.mEffectEnabled),
                      0);
            // Control 4 starts switched on, without its event.
            controlled.mControls[4].mOnTime = 0.0f;
            break;
        }
        case kVYRStateFollow:
            SetFlag(0x2000000 | 0x2000, true);
            break;
        case kVYRStateCollision:
            // Entering answers nothing, so an effect that cannot be made goes unreported.
            _StartCollisionEffect(static_cast<cVYRAutomatonCollisionState&>(*state));
            break;
        default:
            break;
    }
    if (state->mTemplate)
    {
        // The template's switches are added after the flags were saved, so they last only as long
        // as the state is on top.
        SetFlag(state->mTemplate->GetSwitchFlags(), true);
        ApplyStateSpeed(state->mTemplate);
    }
    if (state->mStateId == kVYRStateDismiss)
        Dismiss(false);
    // Listeners, and after them the target, hear of the state last, when its flags, speed and own
    // values are already set.
    SendEvent(12, state->mStateId);
    if (state->mTarget)
        state->mTarget->OnStateEntered(this, state->mStateId);
}

// Undoes what entering began, both when the state is popped and when another covers it. The record
// itself survives, as it may be entered again. The answer is the target's own, or true without a
// target.
bool cVYRAutomatonBase::LeaveState(cVYRAutomatonStateRecord* state)
{
    if (!state)
        return true;
    if (state->mStateId == kVYRStateControlled)
    {
        auto& controlled = static_cast<cVYRAutomatonControlledState&>(*state);
        // The table is cleared first because StopDisabledTemplateEffects stops the effects whose
        // entry is 0.
        std::fill(std::begin(controlled.mEffectEnabled), std::end(controlled.mEffectEnabled), 0);
        StopDisabledTemplateEffects();
        state->End(*this);
    }
    if (state->mStateId == kVYRStateAttachedModel)
    {
        auto& attached = static_cast<cVYRAutomatonAttachedModelState&>(*state);
        // DetachModel releases the part, so the record's pointer to it is dropped straight
        // afterwards.
        if (attached.mModel)
            DetachModel(attached.mModel);
        attached.SetModel(nullptr);
    }
    if (state->mStateId == kVYRStateCollision)
        state->End(*this);
    if (state->mSound != 0)
        StopSound(state->mSound);
    mFlags = VYRFlagsOnLeavingState(mFlags, state->mSavedFlags);
    SendEvent(13, state->mStateId);
    if (state->mTarget)
        return state->mTarget->OnStateLeft(this, state->mStateId);
    return true;
}

// Counts the timeout down, then offers the step to the state's controller and after that to the
// automaton's own handler. True means the step is used up, so Update does not walk toward the
// destination.
bool cVYRAutomatonBase::UpdateState(Float32 dt)
{
    if (mStates.empty())
        return false;
    cVYRAutomatonStateRecord* state = mStates.back();
    if (state->mDuration > 0.0f)
    {
        state->mDuration -= dt;
        // Landing on exactly 0 would read as no limit from now on: the state ends on the next
        // step instead.
        if (state->mDuration == 0.0f)
            state->mDuration = std::numeric_limits<Float32>::denorm_min();
        else if (state->mDuration < 0.0f)
        {
            // The state that is now on top gets this same tick. After a locked state that is the
            // dismiss state which PopState has just pushed.
            PopState();
            if (mStates.empty())
                return true;
            state = mStates.back();
        }
    }
    // A controller that answers true takes the whole step, and the automaton's own handler for the
    // state does not run.
    if (state->mTarget && state->mTarget->OnStateUpdate(this, state->mStateId, dt))
        return true;
    return _UpdateStateById(*state, dt);
}

// A removing automaton no longer acts in the attractor, hop, controlled and follow states. They
// answer false, which leaves Update free to carry on toward the destination.
bool cVYRAutomatonBase::_UpdateStateById(cVYRAutomatonStateRecord& state, Float32 dt)
{
    switch (state.mStateId)
    {
        case kVYRStateDismiss:
            if (!IsRemoving())
                Dismiss(false);
            return true;
        case kVYRStateAttractors:
            return !IsRemoving() && UpdateState7(dt);
        case kVYRStateIdle:
            return UpdateState10(dt);
        case kVYRStateWander:
            return UpdateWanderState(dt);
        case kVYRStateHop:
            return !IsRemoving() && UpdateHopState(dt);
        case kVYRStateControlled:
            return !IsRemoving() && UpdateControlledState(dt);
        case kVYRStateFollow:
            return !IsRemoving() && UpdateFollowState(dt);
        case kVYRStateAttachedModel:
            return UpdateAttachedModelState(dt);
        case kVYRStateCollision:
            return UpdateState20(dt);
        default:
            return false;
    }
}

// An on time of -1 means released, and 0 or more is how long the control has been held. Events 14
// and 15 are sent only on a change, and pressing a held control lets its time run on.
bool cVYRAutomatonBase::SetControl(Uint32 index, bool on)
{
    auto* controlled = static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    if (!controlled || index >= cVYRAutomatonControlledState::kControlCount)
        return false;
    auto& control = controlled->mControls[index];
    if (on)
    {
        if (control.mOnTime < 0.0f)
        {
            control.mOnTime = 0.0f;
            SendEvent(14, index);
        }
        return true;
    }
    if (control.mOnTime >= 0.0f)
        SendEvent(15, index);
    control.mOnTime = -1.0f;
    return true;
}

// Answers only while the waiting state is on top and still has its automaton. On false the offset
// is not written.
bool cVYRAutomatonBase::GetOffsetToOther(Float32 (&offset)[3]) const
{
    const cVYRAutomatonStateRecord* state = GetCurrentState();
    if (!state || state->mStateId != kVYRStateWaitForAutomaton)
        return false;
    const auto& waiting = static_cast<const cVYRAutomatonWaitState&>(*state);
    if (!waiting.mOther)
        return false;
    Float32 other[3];
    waiting.mOther->GetPosition(other);
    for (int i = 0; i < 3; ++i)
        offset[i] = other[i] - mPosition[i];
    return true;
}

// ---- Life cycle and movement

namespace
{

// A direction that can be normalised: no NaN height and some component of at least 1e-5.
bool AutomatonUsableDirection(const Float32* d)
{
    // MoveTo passes null for a heading that does not change, and false here is what makes it keep
    // the old one.
    if (!d || std::isnan(d[1]))
        return false;
    // A vector such as (0.000001, 0, 0) is refused, since dividing by so small a length would blow
    // rounding noise up into a heading.
    if (std::fabs(d[0]) < 1e-5f && std::fabs(d[1]) < 1e-5f && std::fabs(d[2]) < 1e-5f)
        return false;
    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]);
}

cIVYROccupantManager* AutomatonOccupantManager()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
}

} // namespace

bool cVYRAutomatonBase::Init()
{
    if (IsInitialized())
        return true;
    const bool ok = LoadModels();
    // The effects need a model's drawable as their owner, so they are attached only after the
    // models are loaded.
    if (ok)
        AttachEffectsToMainModel();
    // The base part is initialised even when loading failed. The result reports only whether the
    // models came in.
    cVYROccupant::Init();
    return ok;
}

// Takes the automaton apart in the reverse order of its dependencies. Unpublishing and letting go
// of the effects are done even for one that was never initialised.
bool cVYRAutomatonBase::Shutdown()
{
    // The script registry's references may be the last ones: one is held until the end.
    cKWRefPtr<cIVYRAutomaton> keep;
    if (_IsPublished())
        keep = this;
    UnpublishFromScript();
    mEffects.StopAll(1);
    mEffects.SetOwner(nullptr);
    if (!IsInitialized())
        return true;
    // The states end while the models still exist, because leaving an attached-model state takes
    // its part off the list. Only then come the renderer, the shadow copy and the models.
    LeaveState(GetCurrentState());
    ClearStates();
    mLinkedAutomaton.Reset();
    if (TestFlags(kVYROccupantFlagFiled))
        SetInCity(false);
    // SetInCity has already hidden a filed automaton; this covers one that is shown without being
    // filed.
    if (TestFlags(kVYROccupantFlagShown))
        SetRendered(false);
    RemoveShadow();
    ReleaseModels();
    mListeners.clear();
    mController.Reset();
    mFlags = 0;
    mRadius = 0.0f;
    mUserValue = 0;
    if (mLoopSoundHandle != 0)
        _StopLoopSound();
    cVYROccupant::Shutdown();
    return true;
}

// Once filed or shown, the position has to change through MoveTo, or the bounds, the renderer and
// the occupant manager would keep the old place. Before that it is simply stored.
void cVYRAutomatonBase::SetPosition(const Float32 (&position)[3])
{
    if (TestFlags(kVYROccupantFlagFiled | kVYROccupantFlagShown))
    {
        MoveTo(position, nullptr);
        return;
    }
    std::copy(position, position + 3, mPosition);
    for (cIVYRAnimatedModel* part : mModels)
        part->SetPosition(mPosition);
}

void cVYRAutomatonBase::SetDestination(const Float32 (&destination)[3])
{
    std::copy(destination, destination + 3, mDestination);
}

void cVYRAutomatonBase::SetDirection(const Float32 (&direction)[3])
{
    if (TestFlags(kVYROccupantFlagFiled | kVYROccupantFlagShown))
    {
        MoveTo(nullptr, direction);
        return;
    }
    // A zero or NaN direction would put a NaN into the heading.
    if (!AutomatonUsableDirection(direction))
        return;
    // The heading is kept at unit length, as the step and rear-point sums need: (3, 0, 4) becomes
    // (0.6, 0, 0.8).
    const Float32 length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                     direction[2] * direction[2]);
    for (int i = 0; i < 3; ++i)
        mDirection[i] = direction[i] / length;
    for (cIVYRAnimatedModel* part : mModels)
        ApplyModelTransform(*part);
}

// Effects follow visibility. Hiding stops them, while showing goes through RefreshEffects, which
// starts only those allowed to run.
void cVYRAutomatonBase::SetVisible(bool visible)
{
    visible ? SetFlags(kVYROccupantFlagVisible) : ClearFlags(kVYROccupantFlagVisible);
    if (IsInitialized())
        SetRendered(visible);
    if (visible)
        RefreshEffects();
    else
        mEffects.StopAll(1);
}

// Adds the automaton to the occupant manager or takes it out. The filed flag changes only after
// the manager has done its part, and asking for the present state changes nothing.
bool cVYRAutomatonBase::SetInCity(bool on)
{
    if (TestFlags(kVYROccupantFlagFiled) == on)
        return true;
    cIVYROccupantManager* occupants = AutomatonOccupantManager();
    if (!occupants)
        return false;
    if (on)
    {
        _UpdateBoundsFromMainModel();
        if (!occupants->InsertOccupant(this, 0))
            return false;
        SetFlags(kVYROccupantFlagFiled);
        return true;
    }
    // A shown automaton is also a filed one, so it leaves the renderer before it leaves the city.
    if (TestFlags(kVYROccupantFlagShown))
        SetRendered(false);
    occupants->RemoveOccupant(this, false, 0);
    ClearFlags(kVYROccupantFlagFiled);
    return true;
}

bool cVYRAutomatonBase::SetRendered(bool on)
{
    if (TestFlags(kVYROccupantFlagShown) == on)
        return true;
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    if (!on)
    {
        // Without a renderer there is nothing to take out, but the shown flag is still cleared.
        if (renderer)
            for (cIVYRAnimatedModel* part : mModels)
                renderer->RemoveRenderObject(part->GetDrawable());
        ClearFlags(kVYROccupantFlagShown);
        return true;
    }
    if (!renderer)
        return false;
    // Filing can fail, so the flag is tested again below instead of being taken for granted.
    if (!TestFlags(kVYROccupantFlagFiled))
        SetInCity(true);
    if (TestFlags(kVYROccupantFlagFiled))
    {
        // Parts loaded in the middle of a fade have not had its level yet, so it is applied before
        // they are drawn.
        _ApplyOpacity(mFade.GetValue());
        bool added = true;
        // The call stands to the left of the &&, so the remaining parts are still offered after
        // one is refused. The shown flag needs each of them to be accepted.
        for (cIVYRAnimatedModel* part : mModels)
            added = renderer->AddRenderObject(part->GetDrawable()) && added;
        if (added)
            SetFlags(kVYROccupantFlagShown);
    }
    return false;
}

// Either pointer may be null, and that half then keeps its value. An unusable heading is ignored
// in the same way, while a position outside the city dismisses most kinds of automaton.
void cVYRAutomatonBase::MoveTo(const Float32* position, const Float32* direction)
{
    bool directionChanged = false;
    bool positionChanged = false;
    if (AutomatonUsableDirection(direction))
    {
        const Float32 length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                         direction[2] * direction[2]);
        for (int i = 0; i < 3; ++i)
            mDirection[i] = direction[i] / length;
        directionChanged = true;
    }
    // A NaN position would spread into the bounds and the occupant index.
    if (position && std::isfinite(position[0]) && std::isfinite(position[1]) &&
        std::isfinite(position[2]))
    {
        cIVYRCity* city = VYRGetCity();
        // A cell is 16 units wide, so 64 cells give 1024: an x of 1023.9 is inside and 1024 is
        // outside. Without a city the extent is 0 and each position counts as outside.
        const Float32 extentX = city ? static_cast<Float32>(city->GetCellCountX()) * 16.0f : 0.0f;
        const Float32 extentZ = city ? static_cast<Float32>(city->GetCellCountZ()) * 16.0f : 0.0f;
        if ((position[0] < 0.0f || position[2] < 0.0f || position[0] >= extentX ||
             position[2] >= extentZ) &&
            !_KeepsOutsideCity())
        {
            // The return comes before the position is stored, so the automaton fades out at the
            // last place it held inside the city.
            Dismiss(false);
            return;
        }
        std::copy(position, position + 3, mPosition);
        // A dismissal here does not stop the move: the automaton finishes this step and fades out
        // where it arrives.
        if (!IsRemoving() && TestFlag(kVYRAutomatonFlagAvoidLots | kVYRAutomatonFlagAvoidRoads))
        {
            // Rounding down gives the cell: a position of 40 lies in cell 2, which covers 32 up to
            // 48.
            const auto cellX = static_cast<Sint32>(std::floor(position[0] / 16.0f));
            const auto cellZ = static_cast<Sint32>(std::floor(position[2] / 16.0f));
            const auto* lots = static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager());
            const auto* roads =
                static_cast<const cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap());
            if (TestFlag(kVYRAutomatonFlagAvoidLots) && lots && lots->GetLot(cellX, cellZ, false))
                Dismiss(false);
            else if (TestFlag(kVYRAutomatonFlagAvoidRoads) && roads &&
                     roads->FindOccupantAt(cellX, cellZ, kVYRAutomatonRoadTypes, false))
                Dismiss(false);
        }
        positionChanged = true;
    }
    if (positionChanged || directionChanged)
    {
        // The parts are moved before OnMoved runs, because it reads the new bounds back from the
        // main model's drawable.
        for (cIVYRAnimatedModel* part : mModels)
            ApplyModelTransform(*part);
        PoseModelInstances();
        UpdateEffectTransforms();
    }
    OnMoved(positionChanged, directionChanged);
}

// Brings the rest of the program up to date after a move. A shown automaton is moved in the
// renderer and the occupant manager, a visible one not yet shown is filed and shown, and a hidden
// one only gets new bounds.
void cVYRAutomatonBase::OnMoved(bool positionChanged, bool directionChanged)
{
    _UpdateBoundsFromMainModel();
    if (TestFlags(kVYROccupantFlagVisible) && TestFlags(kVYROccupantFlagShown))
    {
        // Either change moves the drawable's box, so both take the renderer's move.
        cIVYR3DRender* renderer = VYRGetCurrent3DRender();
        if (renderer && (positionChanged || directionChanged))
            for (cIVYRAnimatedModel* part : mModels)
                renderer->MoveRenderObject(part->GetDrawable());
        if (TestFlags(kVYROccupantFlagFiled))
            if (cIVYROccupantManager* occupants = AutomatonOccupantManager())
                occupants->MoveOccupant(this, true);
    }
    else if (TestFlags(kVYROccupantFlagVisible))
    {
        // This is where an automaton that was made visible without being filed enters the city, on
        // its first move.
        if (!TestFlags(kVYROccupantFlagFiled))
            SetInCity(true);
        else if (cIVYROccupantManager* occupants = AutomatonOccupantManager())
            occupants->MoveOccupant(this, true);
        if (TestFlags(kVYROccupantFlagFiled))
            SetRendered(true);
    }
    // StepAnimation adds the ticks to this clock, so event 9 goes out at most once in a little
    // over 100 ms of animation.
    if (mAnimationClock > 100.0f)
    {
        SendEvent(9, 0);
        mAnimationClock = 0.0f;
    }
}

// The speed and fade advance first, so the state and the walk below use this tick's values.
bool cVYRAutomatonBase::Update(Uint32, Float32 dt)
{
    mSpeed.Advance(dt);
    UpdateFade(dt);
    StepAnimation(dt);
    // The automaton walks by itself only if it controls itself, no state took the step and the
    // destination is still ahead.
    if (TestFlag(kVYRAutomatonFlagSelfControl) && !UpdateState(dt) &&
        !TestFlag(kVYRAutomatonFlagReachedDest))
    {
        // A negative coordinate stands for no destination. The automaton's own place is put in
        // instead, so the distance is 0 and arrival is reported in this same step.
        if (mDestination[0] < 0.0f || mDestination[1] < 0.0f || mDestination[2] < 0.0f)
            std::copy(mPosition, mPosition + 3, mDestination);
        Float32 delta[3];
        for (int i = 0; i < 3; ++i)
            delta[i] = mDestination[i] - mPosition[i];
        const Float32 length =
            std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        // Arriving within 0.01 is near enough. The flag keeps the walk from being entered again,
        // so event 4 is sent once for a destination.
        if (length <= 0.01f)
        {
            SetFlag(kVYRAutomatonFlagReachedDest, true);
            SendEvent(4, 0);
        }
        else if (dt > 0.0f)
        {
            // A zero tick would make the measured speed a NaN: the step waits for the next.
            const Float32 step = GetSpeed() * GetSpeedFactor() * dt;
            Float32 previous[3];
            Float32 target[3];
            for (int i = 0; i < 3; ++i)
            {
                mDirection[i] = delta[i] / length;
                previous[i] = mPosition[i];
                target[i] = mPosition[i] + mDirection[i] * step;
            }
            if (!TestFlag(kVYRAutomatonFlagIgnoreRoads))
                if (cIVYRCity* city = VYRGetCity())
                    if (const auto* roads = static_cast<const cIVYRTrafficNetworkMap*>(
                            city->GetTrafficNetworkMap()))
                        roads->KeepOnNetwork(kVYRAutomatonRoadTypes, target, previous);
            MoveTo(target, mDirection);
            // The speed is taken from target as it stands after KeepOnNetwork, not from the
            // intended step: 0.8 units in 16 ms is 0.05.
            Float32 moved = 0.0f;
            for (int i = 0; i < 3; ++i)
                moved += (target[i] - previous[i]) * (target[i] - previous[i]);
            mMeasuredSpeed = std::sqrt(moved) / dt;
        }
    }
    // Event 0 is sent on each update, whether a state, the walk or nothing moved the automaton.
    SendEvent(0, 0);
    return true;
}

// The other one must be open to collisions and not marked for removal. The test is one-sided: this
// automaton's own collide flag is not looked at.
bool cVYRAutomatonBase::CanCollideWith(cIVYRAutomaton* other)
{
    if (!other || other == this)
        return false;
    if (!other->TestFlag(kVYRAutomatonFlagCollide) || other->TestFlag(kVYRAutomatonFlagRemove))
        return false;
    // An automaton of the collision class meets one outside the class only while that one is
    // visible.
    if (TestFlag(kVYRAutomatonFlagCollisionClass) &&
        !other->TestFlag(kVYRAutomatonFlagCollisionClass))
    {
        cIVYROccupant* occupant = other->GetOccupant();
        return occupant && occupant->TestFlags(kVYROccupantFlagVisible);
    }
    return true;
}

void cVYRAutomatonBase::OnArrived()
{
    SetFlag(kVYRAutomatonFlagReachedDest | kVYRAutomatonFlagStopped, true);
    SendEvent(5, 0);
    if (!TestFlag(0x1000000))
        Dismiss(false);
}

void cVYRAutomatonBase::GetRearPoint(Float32 (&point)[3]) const
{
    for (int i = 0; i < 3; ++i)
        point[i] = mPosition[i] - mRadius * mDirection[i];
}

Float32 cVYRAutomatonBase::GetManagerSpeedLimit() const
{
    return static_cast<Float32>(VYRGetAutomataTuning().speedLimits[1]) / 3600.0f;
}

Float32 cVYRAutomatonBase::GetSpeedFactor() const
{
    const Float32 factor = VYRGetAutomataSpeedFactor();
    // An emergency vehicle ignores the game speed but still stands still with it: a factor of 3 or
    // 0.5 gives 1, and 0 gives 0.
    if (TestFlag(kVYRAutomatonFlagEmergency))
        return factor > 0.0f ? 1.0f : 0.0f;
    return factor;
}

// ---- State updates

namespace
{

// Used by wander states pushed without a template of their own.
const cVYRAutomataStateTemplate kAutomatonDefaultWander;

Float32 AutomatonRandom(Float32 low, Float32 high)
{
    // Equal ends are returned as they are, without using up a random number.
    return low == high ? low : static_cast<Float32>(VYRGetAutomataRandom().RangeDouble(low, high));
}

} // namespace

// Alternates between resting and walking by the sign of mWalkTimer, which is in seconds. On a walk
// it turns now and then, leans toward the attractor's pull and moves one step.
bool cVYRAutomatonBase::UpdateWanderState(Float32 dt)
{
    auto* wander = static_cast<cVYRAutomatonWanderState*>(FindState(kVYRStateWander));
    if (!wander)
        return false;
    const cVYRAutomataStateTemplate& p =
        wander->mTemplate ? *wander->mTemplate : kAutomatonDefaultWander;
    const Float32 t = dt * 0.001f;
    // A rest counts up from a negative value. When it reaches 0 the walk time is drawn, and the
    // speed and walking animation come back, but the first step waits for the next tick.
    if (wander->mWalkTimer < 0.0f)
    {
        wander->mWalkTimer += t;
        if (wander->mWalkTimer >= 0.0f)
        {
            wander->mWalkTimer = AutomatonRandom(p.mWalkTime[0], p.mWalkTime[1]);
            ApplyStateSpeed(&p);
            wander->mRestAnimationStarted = false;
            PlayAnimation(wander->mAnimation);
        }
        else if (!wander->mRestAnimationStarted && GetSpeed() < 0.01f)
        {
            // The idle animation waits until the automaton has all but stopped, and the flag keeps
            // it from starting again on later ticks of the same rest.
            wander->mRestAnimationStarted = true;
            PlayNamedAnimation("idle");
        }
        return true;
    }
    // A walk range of (0, 0) never rests.
    if (std::fabs(p.mWalkTime[0] - 1e-5f) >= 0.0001f)
    {
        wander->mWalkTimer -= t;
        if (wander->mWalkTimer <= 0.0f)
        {
            // A rest of 7 seconds is stored as -7, which the branch at the top counts back up to
            // 0.
            wander->mWalkTimer = -AutomatonRandom(p.mRestTime[0], p.mRestTime[1]);
            // No step is taken during the rest. The falling speed decides when the idle animation
            // begins.
            SetTargetSpeed(0.0f, p.mStopTime);
            return true;
        }
    }
    constexpr Float32 kTurn = 6.2831853f;
    wander->mTurnTimer -= t;
    // One tick may span several turn intervals, and each of them gets its turn.
    while (wander->mTurnTimer <= 0.0f)
    {
        const Float32 interval = AutomatonRandom(p.mTurnInterval[0], p.mTurnInterval[1]);
        wander->mTurnTimer += interval;
        // r is a share of a full turn. The small margin keeps the two ends apart, so r can fall to
        // either side even when mTurnAmount is 0.
        const Float32 r = AutomatonRandom(-p.mTurnAmount - 1e-5f, p.mTurnAmount + 1e-5f);
        Float32 angle = std::atan2(wander->mHeading[2], wander->mHeading[0]) + r * kTurn;
        // The minimum is added on the side r fell to. With the default 0.1 and 0.2, an r of 0.05
        // gives 0.25 of a turn, or 90 degrees, and a turn always lies between about 72 and 108.
        angle += (r >= 0.0f ? 1.0f : -1.0f) * p.mMinimumTurn * kTurn;
        wander->mHeading[0] = std::cos(angle);
        wander->mHeading[1] = 0.0f;
        wander->mHeading[2] = std::sin(angle);
        // A script's interval that is not positive would turn for ever: one turn per step.
        if (!(interval > 0.0f))
            break;
    }
    // The pull is added to a copy, so that the wander heading itself is not changed by the
    // attractor.
    Float32 h[3] = {wander->mHeading[0], wander->mHeading[1], wander->mHeading[2]};
    if (!TestFlag(kVYRAutomatonFlagIgnoreAttractors))
        for (int i = 0; i < 3; ++i)
            h[i] += mAttractorPull[i];
    Float32 direction[3];
    // The heading eases toward the wanted one: a tick of 50 ms adds a tenth of h before the result
    // is brought back to unit length.
    for (int i = 0; i < 3; ++i)
        direction[i] = mDirection[i] + h[i] * dt * 0.002f;
    const Float32 length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                     direction[2] * direction[2]);
    // The old heading and the wanted one can cancel out, which leaves no direction, and the step
    // is then skipped.
    if (!(length > 0.0f) || !std::isfinite(length))
        return true;
    Float32 previous[3];
    Float32 target[3];
    const Float32 step = GetSpeed() * GetSpeedFactor() * dt;
    for (int i = 0; i < 3; ++i)
    {
        direction[i] /= length;
        previous[i] = mPosition[i];
        target[i] = mPosition[i] + direction[i] * step;
    }
    cIVYRCity* city = VYRGetCity();
    const auto* roads =
        city ? static_cast<const cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
    // An automaton held to the roads is corrected by the network. One that ignores them takes the
    // surface height, unless it is to keep its own.
    if (roads && !TestFlag(kVYRAutomatonFlagIgnoreRoads))
        roads->KeepOnNetwork(kVYRAutomatonRoadTypes, target, previous);
    else if (roads && !TestFlag(kVYRAutomatonFlagKeepHeight))
        target[1] = roads->GetSurfaceHeight(target[0], target[2]);
    MoveTo(target, direction);
    // This comes last because it may pop and delete the wander record, and neither wander nor p is
    // used after it.
    if (!TestFlag(kVYRAutomatonFlagIgnoreAttractors))
        CheckAttractors();
    return true;
}

// Moves only the height, with the heading left as it is. After landing the target falls below the
// floor on each tick and is set back to it, so the automaton stays down until the state ends.
bool cVYRAutomatonBase::UpdateHopState(Float32 dt)
{
    auto* hop = static_cast<cVYRAutomatonHopState*>(FindState(kVYRStateHop));
    if (!hop)
        return false;
    Float32 target[3] = {mPosition[0], mPosition[1] + dt * hop->mVerticalSpeed, mPosition[2]};
    // The upward speed falls by 1/18000 per millisecond: starting at 0.01 it reaches 0 after 180
    // ms, about 0.9 units up.
    if (target[1] >= hop->mGroundHeight)
        hop->mVerticalSpeed += -1.0f / 18000.0f * dt;
    else
        target[1] = hop->mGroundHeight;
    MoveTo(target, nullptr);
    return true;
}

// Ages the held controls, has UpdateControls act on them and notes the cell the automaton stands
// in. Nothing here moves it.
bool cVYRAutomatonBase::UpdateControlledState(Float32 dt)
{
    auto* controlled = static_cast<cVYRAutomatonControlledState*>(GetCurrentState());
    if (!controlled || controlled->mStateId != kVYRStateControlled)
        return false;
    constexpr Float32 kLargest = std::numeric_limits<Float32>::max();
    // Released controls are negative and are passed over. A very long press stops at the largest
    // value instead of running over to infinity.
    for (auto& control : controlled->mControls)
        if (control.mOnTime >= 0.0f)
            control.mOnTime = control.mOnTime > kLargest - dt ? kLargest : control.mOnTime + dt;
    // The on times are aged first, so that UpdateControls compares this tick's times with the
    // previous ones.
    UpdateControls(controlled, dt);
    if (cIVYRCity* city = VYRGetCity())
    {
        Sint32 cellX = 0;
        Sint32 cellZ = 0;
        city->WorldToCell(mPosition[0], mPosition[2], cellX, cellZ);
        controlled->mCell[0] = static_cast<Uint32>(cellX);
        controlled->mCell[1] = static_cast<Uint32>(cellZ);
    }
    return true;
}

// Works out short presses and recharges the controls. False means the record was not a controlled
// state and nothing was done.
bool cVYRAutomatonBase::UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt)
{
    if (!state || state->mStateId != kVYRStateControlled)
        return false;
    auto& controlled = static_cast<cVYRAutomatonControlledState&>(*state);
    for (auto& control : controlled.mControls)
    {
        // A control held for 200 ms and then set to -1 gives 201, which is a short press; 300 ms
        // gives 301, which is not. While it is held the difference is not positive.
        const Float32 released = control.mPreviousOnTime - control.mOnTime;
        control.mShortPress = released > 0.0f && released < 250.0f;
    }
    for (auto& control : controlled.mControls)
    {
        // The previous time may be overwritten only now, after the pass above has read it.
        control.mPreviousOnTime = control.mOnTime;
        // A limit of -1 means no limit. A control that has used up its count is not made ready
        // again.
        if (control.mLimit != -1 && control.mCount >= control.mLimit)
        {
            control.mHeld = false;
            // The used-up control's sound plays again from its start.
            if (control.mOnTime != -1.0f)
                VYRRestartAudioEvent(kAutomatonSpentControlEvent);
        }
        else if (!control.mHeld)
        {
            // mHeld says that the control is ready for use, and whoever uses it clears it. The
            // timer then runs up to the threshold and sets it again.
            control.mHoldTimer += dt;
            if (control.mHoldTimer >= control.mHoldThreshold)
            {
                control.mHeld = true;
                control.mHoldTimer = 0.0f;
            }
        }
    }
    return true;
}

bool cVYRAutomatonBase::UpdateFollowState(Float32)
{
    cVYRAutomatonStateRecord* state = GetCurrentState();
    if (state && state->mTarget)
    {
        Float32 goal[3];
        state->mTarget->GetPosition(goal);
        Float32 delta[3];
        for (int i = 0; i < 3; ++i)
            delta[i] = goal[i] - mPosition[i];
        const Float32 distance =
            std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        // On top of the target there is no direction to divide by, so the automaton stays where it
        // is.
        if (distance > 0.0001f && std::isfinite(distance))
        {
            const Float32 step = mSpeed.GetValue();
            Float32 target[3];
            for (int i = 0; i < 3; ++i)
                target[i] = mPosition[i] + delta[i] / distance * step;
            cIVYRCity* city = VYRGetCity();
            const auto* roads =
                city ? static_cast<const cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap())
                     : nullptr;
            if (roads && !TestFlag(kVYRAutomatonFlagKeepHeight))
                target[1] = roads->GetSurfaceHeight(target[0], target[2]);
            // No heading is passed, so the automaton follows without turning.
            MoveTo(target, nullptr);
        }
    }
    CheckAttractors();
    return true;
}

// Finds the attractor in force, makes it the controller and may push one of its states. It can pop
// and delete the current record, so a caller must not use a record pointer it held before the
// call.
void cVYRAutomatonBase::CheckAttractors()
{
    if (TestFlag(kVYRAutomatonFlagIgnoreAttractors))
        return;
    cIVYRCity* city = VYRGetCity();
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    if (!controllers)
        return;
    cIVYRAutomataController* attractor =
        controllers->FindAttractor(this, mAttractorPull, mAttractorDistance, mAttractorStrength);
    if (attractor != mController.get())
    {
        // The old controller's states on top are popped while mController still refers to it. A
        // locked one ends the loop, because the dismiss state that covers it has no target.
        cIVYRAutomataController* old = mController.get();
        while (old && !mStates.empty() && mStates.back()->mTarget.get() == old)
            PopState();
        mController = attractor;
    }
    if (!mController)
        return;
    const cVYRAutomataStateTemplate* chosen =
        mController->ChooseStateTemplate(mAttractorDistance, mPosition);
    // The chance is drawn anew on each call, so a probability of 0.25 lets about one call in four
    // through.
    if (!chosen || VYRGetAutomataRandom().NextDouble() > chosen->mProbability)
        return;
    cIVYROccupant* occupant = mController->GetOccupant();
    // States that came from the same occupant give way, so a new one takes their place instead of
    // piling up. One with the chosen id is left for the tests below and in PushState.
    while (!mStates.empty())
    {
        cVYRAutomatonStateRecord* top = mStates.back();
        if (!top->mTarget || top->mTarget->GetOccupant() != occupant ||
            top->mStateId == chosen->mStateId)
            break;
        // A locked state gives way to state 1, which has no controller.
        PopState();
    }
    // The chosen template is already running, and pushing it again would only add another record.
    if (cVYRAutomatonStateRecord* top = GetCurrentState(); top && top->mTemplate == chosen)
        return;
    PushStateFromTemplate(chosen, mController.get());
}

// ---- Persistence

namespace
{

// Read refuses saves above this number. A change to the layout needs a higher one, with a test in
// Read for the new fields, as the group id has at 8.
constexpr Uint16 kAutomatonVersion = 8;
constexpr const char* kAutomatonReader = "cVYRAutomatonBase::Read";

void AutomatonWriteKey(cIKWWriteStream& stream, const cKWPersistResourceKey& key)
{
    stream.WriteUint32(key.type);
    stream.WriteUint32(key.group);
    stream.WriteUint32(key.instance);
}

void AutomatonReadKey(cIKWReadStream& stream, cKWPersistResourceKey& key)
{
    stream.ReadUint32(&key.type);
    stream.ReadUint32(&key.group);
    stream.ReadUint32(&key.instance);
}

void AutomatonWriteTransition(cIKWWriteStream& stream, const cVYRFader& transition)
{
    stream.WriteFloat32(transition.mFrom);
    stream.WriteFloat32(transition.mTo);
    stream.WriteFloat32(transition.mTime);
    stream.WriteFloat32(transition.mElapsed);
}

void AutomatonReadTransition(cIKWReadStream& stream, cVYRFader& transition)
{
    stream.ReadFloat32(&transition.mFrom);
    stream.ReadFloat32(&transition.mTo);
    stream.ReadFloat32(&transition.mTime);
    stream.ReadFloat32(&transition.mElapsed);
}

} // namespace

namespace
{

constexpr Uint32 kExtraModelKindsProperty = 0xcc21420d;

// How far a model may move and turn before it is posed again; one row serves one zoom.
struct sPosingThreshold
{
    Float32 distanceSquared;
    Float32 heading[3];
};

// The distances are squares of 96, 64 and 48 units. The later rows belong to the closer zooms,
// where a stale pose is easier to see.
constexpr sPosingThreshold kPosingThresholds[] = {
    {9216.0f, {0.3f, 0.4f, 0.3f}}, {9216.0f, {0.3f, 0.4f, 0.3f}}, {9216.0f, {0.3f, 0.4f, 0.3f}},
    {4096.0f, {0.2f, 0.4f, 0.2f}}, {2304.0f, {0.2f, 0.3f, 0.2f}},
};

// Far enough moved or turned since the last pose for the view's zoom.
bool AutomatonNeedsPosing(Sint32 zoom, const Float32 (&position)[3],
                          const Float32 (&lastPosition)[3], const Float32 (&direction)[3],
                          const Float32 (&lastDirection)[3])
{
    // A zoom outside the table takes its nearest end, so 6 uses row 4 and -1 uses row 0.
    const sPosingThreshold& threshold =
        kPosingThresholds[std::clamp<Sint32>(zoom, 0, std::size(kPosingThresholds) - 1)];
    Float32 distanceSquared = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // A single component past its limit is enough. For distance the sum counts: 60 units make
        // 3600, which is below 4096 at zoom 3 but above 2304 at zoom 4.
        if (std::fabs(direction[i] - lastDirection[i]) > threshold.heading[i])
            return true;
        const Float32 d = position[i] - lastPosition[i];
        distanceSquared += d * d;
    }
    return distanceSquared > threshold.distanceSquared;
}

} // namespace

// The fields have no names in the stream, so their order and widths have to match Read exactly.
bool cVYRAutomatonBase::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kAutomatonVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    VYRWriteTriple(stream, mPosition);
    VYRWriteTriple(stream, mDestination);
    VYRWriteTriple(stream, mDirection);
    stream.WriteFloat32(mRadius);
    stream.WriteFloat32(mMaxSpeed);
    stream.WriteUint32(mFlags);
    stream.WriteUint32(mUserValue);
    // A transient controller is made again by whoever needs it.
    const bool keepController = mController && !mController->HasFlag(kVYRControllerTransient);
    VYRWriteObjectRef(stream, keepController ? mController.get() : nullptr);
    stream.WriteFloat32(mAttractorDistance);
    stream.WriteFloat32(mAttractorStrength);
    VYRWriteTriple(stream, mAttractorPull);
    VYRWriteObjectRef(stream, mLinkedAutomaton.get());
    stream.WriteUint32(static_cast<Uint32>(mStates.size()));
    for (cVYRAutomatonStateRecord* state : mStates)
    {
        // The id goes ahead of the record, because Read needs it to make a record of the right
        // type.
        stream.WriteUint32(state->mStateId);
        state->Write(stream);
    }
    stream.WriteUint32(static_cast<Uint32>(mModelKeys.size()));
    for (const cKWPersistResourceKey& key : mModelKeys)
        AutomatonWriteKey(stream, key);
    AutomatonWriteKey(stream, mMainKey);
    stream.WriteUint32(mCurrentInstance);
    // A listener the save cannot refer to does not survive it.
    std::vector<cIKWMessageTarget*> kept;
    for (const cKWRefPtr<cIKWMessageTarget>& listener : mListeners)
        if (VYRIsSerializable(listener.get()))
            kept.push_back(listener.get());
    // The count stands before the references, which is why the listeners that can be saved were
    // gathered first.
    stream.WriteUint32(static_cast<Uint32>(kept.size()));
    for (cIKWMessageTarget* listener : kept)
        VYRWriteObjectRef(stream, listener);
    AutomatonWriteTransition(stream, mSpeed);
    AutomatonWriteTransition(stream, mFade);
    stream.WriteUint8(mPriority);
    stream.WriteUint32(mGroupId);
    return !stream.IsFailed();
}

// Takes the fields in the order Write put them. On false the automaton may be half filled, since
// what was read before the failure is not undone.
bool cVYRAutomatonBase::Read(cIKWReadStream& stream)
{
    // ResolveTemplate works only on automata marked here.
    mLoadedFromSave = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kAutomatonVersion)
        return false;
    if (!cVYROccupant::Read(stream))
        return false;
    VYRReadTriple(stream, mPosition);
    VYRReadTriple(stream, mDestination);
    VYRReadTriple(stream, mDirection);
    stream.ReadFloat32(&mRadius);
    stream.ReadFloat32(&mMaxSpeed);
    stream.ReadUint32(&mFlags);
    stream.ReadUint32(&mUserValue);
    // The old reference is let go before the slot is filled from the stream.
    mController.Reset();
    if (!VYRReadObjectRef(stream, kVYRAutomataControllerIID, mController.AsPPVoid(), false))
        return false;
    stream.ReadFloat32(&mAttractorDistance);
    stream.ReadFloat32(&mAttractorStrength);
    VYRReadTriple(stream, mAttractorPull);
    mLinkedAutomaton.Reset();
    if (!VYRReadObjectRef(stream, kVYRAutomatonIID, mLinkedAutomaton.AsPPVoid(), false))
        return false;
    Uint32 count = 0;
    // A state takes its id and its version at least.
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 6, kAutomatonReader, "states"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        if (!stream.ReadUint32(&id))
            return false;
        cVYRAutomatonStateRecord* state = CreateState(id);
        // The record is on the stack before it is read, so the destructor frees it even when the
        // read breaks off.
        mStates.push_back(state);
        // A record refused for its version stays on the stack; a stream gone bad ends the read.
        if (!state->Read(stream) && stream.IsFailed())
            return false;
    }
    // The 12 is the least a key takes, three words of four bytes. A count too large for the stream
    // is refused before the loop starts; the states and listeners are checked the same way.
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 12, kAutomatonReader, "model keys"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWPersistResourceKey key;
        AutomatonReadKey(stream, key);
        mModelKeys.push_back(key);
    }
    AutomatonReadKey(stream, mMainKey);
    stream.ReadUint32(&mCurrentInstance);
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 4, kAutomatonReader, "listeners") ||
        !VYRAutomataReadRefs<cIKWMessageTarget>(stream, kKWMessageTargetIID, count, mListeners))
        return false;
    AutomatonReadTransition(stream, mSpeed);
    AutomatonReadTransition(stream, mFade);
    stream.ReadUint8(&mPriority);
    if (version >= 8)
        stream.ReadUint32(&mGroupId);
    return !stream.IsFailed();
}

// UpdateFade compares only the values around its own Advance, so a change that takes no time has
// to be applied here.
void cVYRAutomatonBase::StartFade(Float32 target, Float32 seconds)
{
    mFade.SetTarget(target, seconds);
    if (seconds < 0.001f)
        _ApplyOpacity(target);
}

void cVYRAutomatonBase::UpdateFade(Float32 dt)
{
    const Float32 before = mFade.GetValue();
    mFade.Advance(dt);
    if (mFade.GetValue() != before)
        _ApplyOpacity(mFade.GetValue());
}

// At full level the parts go back to mode 0 with an alpha of 1, and below it they take mode 1 with
// the level itself. A level above 1 counts as opaque.
void cVYRAutomatonBase::_ApplyOpacity(Float32 level)
{
    const bool opaque = level >= 1.0f;
    for (cIVYRAnimatedModel* part : mModels)
        part->SetAlpha(opaque ? 0 : 1, opaque ? 1.0f : level);
}

void cVYRAutomatonBase::_UpdateBoundsFromMainModel()
{
    // Without a model the last bounds stay as they are.
    if (mModels.empty())
        return;
    Float32 box[6];
    mModels[0]->GetDrawable()->GetWorldBounds(box);
    std::copy(box, box + 3, mBoundsMin);
    std::copy(box + 3, box + 6, mBoundsMax);
}

// Kinds 1 to 3 pick a property from the table, kind 2 the second one, and any other value is used
// as the property id itself. On failure out is null.
bool cVYRAutomatonBase::LoadExtraModel(Uint32 kind, cIVYRAnimatedModel** out)
{
    *out = nullptr;
    const Uint32 properties[] = {0x09c80417, 0xc9e69af6, 0xec214180};
    const Uint32 property = kind >= 1 && kind <= 3 ? properties[kind - 1] : kind;
    cKWPersistResourceKey key;
    if (!GetPropertyResourceKey(GetPropertyHolder(), property, key))
        return false;
    cIVYRAnimatedModel* part = LoadAndAddModel(key);
    if (!part)
        return false;
    // The caller gets a reference of its own and has to release it, while the model list keeps the
    // part.
    part->GetDrawable()->AddRef();
    *out = part;
    return true;
}

bool cVYRAutomatonBase::_LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out)
{
    *out = nullptr;
    return LoadModelResourceByType(key, out) && *out;
}

void cVYRAutomatonBase::_ReleasePart(cIVYRAnimatedModel* part)
{
    // The model instance must stop pointing at the drawable before the reference is given up.
    if (mModelInstance && mModelInstance->GetModel() == part->GetDrawable())
        mModelInstance->SetModel(nullptr);
    // The part holds the occupant as its owner; letting go of it first breaks the cycle.
    part->GetDrawable()->SetAssociatedObject(nullptr);
    part->GetDrawable()->Release();
}

bool cVYRAutomatonBase::AddModelKey(const cKWPersistResourceKey& key)
{
    // The first key that names an instance becomes the main one, which PlayAnimation counts from.
    if (key.instance != 0 && mMainKey.instance == 0)
    {
        mMainKey = key;
        mCurrentInstance = key.instance;
    }
    // Before Init the key is only queued for LoadModels. Afterwards the model is loaded at once,
    // and LoadAndAddModel records the key itself.
    if (!IsInitialized())
    {
        mModelKeys.push_back(key);
        return true;
    }
    return LoadAndAddModel(key) != nullptr;
}

cIVYRAnimatedModel* cVYRAutomatonBase::LoadAndAddModel(const cKWPersistResourceKey& key)
{
    if (key.instance == 0)
        return nullptr;
    if (mMainKey.instance == 0)
        mMainKey = key;
    // SetRendered goes through the model list, so the automaton leaves the renderer before the
    // list grows and comes back with the new part included.
    const bool rendered = TestFlags(kVYROccupantFlagShown);
    if (rendered)
        SetRendered(false);
    cIVYRAnimatedModel* part = nullptr;
    if (_LoadModelPart(key, &part))
    {
        part->GetDrawable()->SetAssociatedObject(static_cast<cIVYROccupant*>(this));
        ApplyModelTransform(*part);
        // Part and key are appended together so that both lists keep the same order; ReplaceModel
        // and DetachModel find a part's key by its index.
        mModels.push_back(part);
        mModelKeys.push_back(key);
    }
    UpdateModelInstances();
    if (rendered)
        SetRendered(true);
    return part;
}

// Loads the queued keys in order and stops at the first that fails. With models already present it
// only refreshes the fade and the model instance, and answers false.
bool cVYRAutomatonBase::LoadModels()
{
    bool ok = false;
    if (mModels.empty())
    {
        // ReleaseModels clears the keys, so a later load starts again from the main key alone.
        if (mModelKeys.empty() && mMainKey.instance != 0)
            mModelKeys.push_back(mMainKey);
        // The extra models append their keys, so only the keys held now are loaded here.
        const std::vector<cKWPersistResourceKey> keys = mModelKeys;
        bool loaded = true;
        for (const cKWPersistResourceKey& key : keys)
        {
            cIVYRAnimatedModel* part = nullptr;
            if (!_LoadModelPart(key, &part))
            {
                loaded = false;
                break;
            }
            mModels.push_back(part);
            // Only the first model sets the radius, as half its extent along z and at most 32:
            // from z = -5 to 5 it is 5.
            if (mModels.size() == 1)
            {
                Float32 box[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
                part->GetDrawable()->GetLocalBounds(box);
                mRadius = std::min((box[5] - box[2]) * 0.5f, 32.0f);
            }
            ApplyModelTransform(*part);
            part->GetDrawable()->SetAssociatedObject(static_cast<cIVYROccupant*>(this));
            ok = true;
        }
        if (!loaded)
            return false;
        std::vector<Uint32> kinds;
        if (GetPropertyUint32Array(GetPropertyHolder(), kExtraModelKindsProperty, kinds))
            for (const Uint32 kind : kinds)
            {
                cIVYRAnimatedModel* extra = nullptr;
                // The list already holds the extra part, so the reference LoadExtraModel gave to
                // this caller is returned at once.
                if (kind >= 1 && kind <= 3 && LoadExtraModel(kind, &extra))
                    extra->GetDrawable()->Release();
            }
    }
    UpdateFade(0.0f);
    UpdateModelInstances();
    return ok;
}

// The renderer and the model instance let go before the parts are released. The keys are cleared
// as well, but mMainKey stays.
bool cVYRAutomatonBase::ReleaseModels()
{
    if (TestFlags(kVYROccupantFlagShown))
        SetRendered(false);
    if (mModelInstance)
        mModelInstance->SetModel(nullptr);
    for (cIVYRAnimatedModel* part : mModels)
        _ReleasePart(part);
    mModels.clear();
    mModelKeys.clear();
    UpdateModelInstances();
    return true;
}

// Swaps a part for the model under key, or appends that model when old is not in the list. Only
// the instance is compared, so a key that differs in group alone changes nothing.
void cVYRAutomatonBase::ReplaceModel(cIVYRAnimatedModel* old, const cKWPersistResourceKey& key)
{
    if (key.instance == mCurrentInstance)
        return;
    // Noted before loading, so a model that cannot be loaded is not tried again on each call, and
    // the old part stays.
    mCurrentInstance = key.instance;
    // The effects hang on the main model's drawable, which may be released below. They are
    // unhooked here and hooked to whatever is the main model at the end.
    const bool effectsOnMain = _EffectsOnMainModel();
    if (effectsOnMain)
        mEffects.SetOwner(nullptr);
    const bool rendered = TestFlags(kVYROccupantFlagShown);
    if (rendered)
        SetRendered(false);
    cIVYRAnimatedModel* part = nullptr;
    bool loaded = _LoadModelPart(key, &part);
    if (!loaded && key.type == 0x29a5d1ec)
        loaded = _LoadModelPart({kVYRModelResourceType, key.group, key.instance}, &part);
    if (loaded)
    {
        part->GetDrawable()->SetAssociatedObject(static_cast<cIVYROccupant*>(this));
        ApplyModelTransform(*part);
        // The new part takes the old one's index, so a replaced main model stays at 0, where
        // bounds, effects and the model instance look for it.
        const auto it = std::find(mModels.begin(), mModels.end(), old);
        if (old && it != mModels.end())
        {
            const auto index = static_cast<size_t>(it - mModels.begin());
            *it = part;
            if (index < mModelKeys.size())
                mModelKeys[index] = key;
            _ReleasePart(old);
        }
        else
        {
            mModels.push_back(part);
            mModelKeys.push_back(key);
        }
    }
    UpdateModelInstances();
    if (rendered)
        SetRendered(true);
    if (effectsOnMain && !mModels.empty())
        mEffects.SetOwner(mModels[0]->GetDrawable());
}

bool cVYRAutomatonBase::SetModelKey(const cKWPersistResourceKey& key)
{
    if (key.instance == 0)
        return true;
    if (mModels.empty() && !IsInitialized())
    {
        // The manager names the model before Init makes the parts: the key becomes the main
        // one, in place of any the kind was made with.
        mMainKey = key;
        mCurrentInstance = key.instance;
        if (mModelKeys.empty())
            mModelKeys.push_back(key);
        else
            mModelKeys[0] = key;
        return true;
    }
    if (!mModels.empty())
        ReplaceModel(mModels[0], key);
    return true;
}

void cVYRAutomatonBase::GetModelKey(cKWPersistResourceKey& out, Uint32 index) const
{
    out = index < mModelKeys.size() ? mModelKeys[index] : cKWPersistResourceKey{};
}

bool cVYRAutomatonBase::GetModelTransform(cVYRModelTransform& out) const
{
    if (mModels.empty())
        return false;
    mModels[0]->GetDrawable()->GetTransform(out);
    return true;
}

bool cVYRAutomatonBase::SetModelTransform(const cVYRModelTransform& transform)
{
    for (cIVYRAnimatedModel* part : mModels)
        part->GetDrawable()->SetTransform(transform);
    return !mModels.empty();
}

// ---- The shadow copy

void cVYRAutomatonBase::CreateShadow()
{
    if (mModelKeys.empty())
        return;
    // An earlier copy is removed first, since assigning over it would lose the reference it holds.
    RemoveShadow();
    cIVYRAnimatedModel* part = _MakeSeeThroughCopy(mModelKeys[0], nullptr);
    if (!part)
        return;
    mShadowModel = part;
    if (mShadowInstance)
    {
        mShadowInstance->SetModel(nullptr);
        mShadowInstance->SetModel(part->GetDrawable());
    }
}

void cVYRAutomatonBase::RemoveShadow()
{
    if (!mShadowModel)
        return;
    // Kept in a local because mShadowModel is cleared before the release. The renderer and the
    // shadow instance let go of the drawable first.
    cIVYRModelDrawable* drawable = mShadowModel->GetDrawable();
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->RemoveRenderObject(drawable);
    if (mShadowInstance && mShadowInstance->GetModel() == drawable)
        mShadowInstance->SetModel(nullptr);
    mShadowModel = nullptr;
    drawable->Release();
}

void cVYRAutomatonBase::UpdateShadow()
{
    if (!_SeeThroughCopiesWanted())
    {
        RemoveShadow();
        return;
    }
    // The driven cell matters only for making the copy. Once made, it stays until copies are no
    // longer wanted, even when the automaton has left that cell.
    if (!mShadowModel)
    {
        if (!mModels.empty() && _StandsInDrivenCell())
            CreateShadow();
        return;
    }
    if (mModels.empty())
        return;
    cVYRModelTransform transform;
    Float32 box[6];
    mModels[0]->GetDrawable()->GetWorldBounds(box);
    // The lift grows with the model's width along x: a box 4 units wide brings the copy 6 units
    // nearer the camera.
    _LiftTowardsCamera(*mModels[0], 1.5f * (box[3] - box[0]), transform);
    cIVYRModelDrawable* drawable = mShadowModel->GetDrawable();
    drawable->SetTransform(transform);
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->MoveRenderObject(drawable);
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform();
        view && mShadowInstance && mShadowInstance->GetModel())
        mShadowInstance->Pose(*view, false);
}

// The result points into the model's own data and is good only while that model stays loaded. Null
// covers a missing model, name or point.
const std::vector<cVYRModelRegionPoint>* cVYRAutomatonBase::_FindModelPoint(const char* name) const
{
    cIVYRModelResource* model =
        mModels.empty() ? nullptr : mModels[0]->GetDrawable()->GetSourceModel();
    cVYRModelAnimInfo* data = model ? model->GetAnimInfo() : nullptr;
    if (!data || !name)
        return nullptr;
    const auto it = data->regions.find(name);
    return it == data->regions.end() ? nullptr : &it->second;
}

bool cVYRAutomatonBase::_SeeThroughCopiesWanted()
{
    return cVYRAutomataManager::AreAutomataShadowsOn() && AutomatonPlayerDrives();
}

bool cVYRAutomatonBase::_StandsInDrivenCell() const
{
    cIVYRAutomaton* driven = cVYRAutomataManager::DrivenAutomaton();
    const auto* record = driven ? static_cast<const cVYRAutomatonControlledState*>(
                                      driven->FindState(kVYRStateControlled))
                                : nullptr;
    cIVYROccupantManager* occupants = AutomatonOccupantManager();
    if (!record || !occupants)
        return false;
    Sint32 cell[2] = {};
    occupants->WorldToCell(mPosition[0], mPosition[2], cell[0], cell[1]);
    return static_cast<Uint32>(cell[0]) == record->mCell[0] &&
           static_cast<Uint32>(cell[1]) == record->mCell[1];
}

// Loads a second model, tints it and puts it straight into the renderer. The caller owns the copy
// and has to take it out and release it, as RemoveShadow does.
cIVYRAnimatedModel* cVYRAutomatonBase::_MakeSeeThroughCopy(const cKWPersistResourceKey& key,
                                                           cIVYRAnimatedModel* part)
{
    cIVYRAnimatedModel* copy = nullptr;
    if (!_LoadModelPart(key, &copy) || !copy)
        return nullptr;
    cIVYRModelDrawable* drawable = copy->GetDrawable();
    cVYRModelDrawInfo info;
    drawable->GetDrawInfo(info);
    info.bits |= kShadowDrawBit;
    std::copy(std::begin(kShadowColour), std::end(kShadowColour), info.colour);
    drawable->SetDrawInfo(info);
    cVYRModelTransform transform;
    // With a part given, the copy takes over its placement; without one it starts at identity and
    // UpdateShadow places it later.
    if (part)
        part->GetDrawable()->GetTransform(transform);
    else
    {
        drawable->GetTransform(transform);
        transform.SetIdentity();
    }
    ++transform.serial;
    drawable->SetTransform(transform);
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->AddRenderObject(drawable);
    return copy;
}

void cVYRAutomatonBase::_LiftTowardsCamera(cIVYRAnimatedModel& part, Float32 lift,
                                           cVYRModelTransform& out)
{
    part.GetDrawable()->GetTransform(out);
    // Nearer the camera than the part, the copy is drawn in front of what hides it; without
    // a view it lies on the part.
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
    {
        out.translation[0] -= lift * view->forward.x;
        out.translation[1] -= lift * view->forward.y;
        out.translation[2] -= lift * view->forward.z;
    }
    out.kind |= cVYRModelTransform::kTranslationSet;
    ++out.serial;
}

void cVYRAutomatonBase::OnViewChanged(Uint32 zoom, Uint32 rotation)
{
    for (cIVYRAnimatedModel* part : mModels)
        part->SelectVariant(zoom, static_cast<Uint8>(rotation));
}

// Animations are separate models numbered upward from the main key: with a main instance of 0x100,
// index 3 shows 0x103 and index 0 the main model. ReplaceModel skips one that is already showing.
bool cVYRAutomatonBase::PlayAnimation(Uint32 index)
{
    if (mMainKey.instance != 0 && !mModels.empty())
        ReplaceModel(mModels[0], {mMainKey.type, mMainKey.group, mMainKey.instance + index});
    return true;
}

void cVYRAutomatonBase::ApplyModelTransform(cIVYRAnimatedModel& part) const
{
    cIVYRModelDrawable* drawable = part.GetDrawable();
    cVYRModelTransform transform;
    // The drawable's present transform is the starting point, so the fields not written below keep
    // their values.
    drawable->GetTransform(transform);
    Float32 rotation[9];
    MakeOrientationFromDirection(mDirection, rotation);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            transform.rotation[i][j] = rotation[i * 3 + j];
        transform.translation[i] = mPosition[i];
    }
    transform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    // One step for each of the two changes.
    transform.serial = static_cast<Uint8>(transform.serial + 2);
    drawable->SetTransform(transform);
}

// Points the model instance at the first part and has to run after a change to the list. Without a
// part, with the flag set or when the model is refused, the instance is emptied.
void cVYRAutomatonBase::UpdateModelInstances()
{
    if (!mModelInstance)
        return;
    if (!mModels.empty() && !TestFlag(kVYRAutomatonFlagNoModelInstance))
    {
        cIVYRModelDrawable* main = mModels[0]->GetDrawable();
        if (mModelInstance->GetModel() == main || mModelInstance->SetModel(main))
            return;
    }
    mModelInstance->SetModel(nullptr);
}

void cVYRAutomatonBase::PoseModelInstances()
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (TestFlag(kVYRAutomatonFlagNoModelInstance) || !view || !mModelInstance ||
        !mModelInstance->GetModel())
        return;
    if (!AutomatonNeedsPosing(view->zoomIndex, mPosition, mLastPosedPosition, mDirection,
                              mLastPosedDirection))
        return;
    mModelInstance->Pose(*view, false);
    // The last pose is noted only when a pose was made, so many small moves add up until they pass
    // the threshold.
    std::copy(mPosition, mPosition + 3, mLastPosedPosition);
    std::copy(mDirection, mDirection + 3, mLastPosedDirection);
}

bool cVYRAutomatonBase::StepAnimation(Float32 dt)
{
    cIVYRCity* city = VYRGetCity();
    const auto* simulator = city ? static_cast<cIVYRSimulator*>(city->GetSimulator()) : nullptr;
    // Only an ordinary pause stops the animation; an emergency pause leaves it running.
    if (simulator && simulator->IsPaused() && !simulator->IsEmergencyPaused())
        return true;
    for (cIVYRAnimatedModel* part : mModels)
        part->Tick(dt);
    // Frames count from 0, so frame 9 of 10 is the last. Event 1 is sent on each tick that finds
    // the main model there.
    if (!mListeners.empty() && !mModels.empty() &&
        mModels[0]->GetFrame() + 1 >= mModels[0]->GetFrameCount())
        SendEvent(1, 0);
    mAnimationClock += dt;
    return true;
}

// Takes a part out of both lists and releases it, with the renderer and the effects unhooked
// meanwhile, because the main model itself may be the one that goes.
void cVYRAutomatonBase::DetachModel(cIVYRAnimatedModel* part)
{
    const bool effectsOnMain = _EffectsOnMainModel();
    if (effectsOnMain)
        mEffects.SetOwner(nullptr);
    const bool rendered = TestFlags(kVYROccupantFlagShown) && !mModels.empty();
    if (rendered)
        SetRendered(false);
    // Going backwards, an erase does not shift the entries still to be visited.
    for (size_t i = mModels.size(); i-- > 0;)
    {
        if (mModels[i] != part)
            continue;
        // Its key goes too, or a save would bring the detached part back.
        if (mModelKeys.size() == mModels.size())
            mModelKeys.erase(mModelKeys.begin() + static_cast<std::ptrdiff_t>(i));
        mModels.erase(mModels.begin() + static_cast<std::ptrdiff_t>(i));
        _ReleasePart(part);
    }
    if (rendered)
        SetRendered(true);
    if (effectsOnMain && !mModels.empty())
        mEffects.SetOwner(mModels[0]->GetDrawable());
    UpdateModelInstances();
}

// Shows a model for as long as its state lasts. The state is pushed first so that it can own the
// part, and PushState refuses while an attached-model state is already on top.
bool cVYRAutomatonBase::AttachAnimatedModel(const cKWPersistResourceKey& key, Uint32 mode,
                                            bool hold, Float32 durationMs)
{
    if (!PushState(kVYRStateAttachedModel, nullptr, durationMs, false, 0, 0, nullptr))
        return false;
    auto* state = static_cast<cVYRAutomatonAttachedModelState*>(GetCurrentState());
    state->mHold = hold;
    state->mMode = mode;
    cIVYRAnimatedModel* part = LoadAndAddModel(key);
    // The state stays on the stack without a part. UpdateAttachedModelState then answers with
    // mHold until the state is popped.
    if (!part)
        return false;
    state->SetModel(part);
    part->SetPlayMode(static_cast<Uint8>(mode));
    // The part starts fully transparent, and UpdateAttachedModelState fades it in from 0.
    part->SetAlpha(1, 0.0f);
    state->mModelFade = 0.0f;
    return true;
}

bool cVYRAutomatonBase::UpdateAttachedModelState(Float32 dt)
{
    auto* state = static_cast<cVYRAutomatonAttachedModelState*>(GetCurrentState());
    cIVYRAnimatedModel* part = state ? state->mModel : nullptr;
    if (!part)
        return state && state->mHold;
    if (state->mModelFade < 1.0f)
    {
        // The fade-in takes half the fade-out time; dt is in milliseconds, the time in seconds.
        const Float32 seconds = VYRGetAutomataTuning().fadeSeconds * 0.5f;
        // With a fade time of 2 seconds the fade-in lasts 1, so a tick of 100 ms adds 0.1. A time
        // of 0 shows the part at once.
        state->mModelFade =
            seconds > 0.0f ? std::min(state->mModelFade + dt * 0.001f / seconds, 1.0f) : 1.0f;
        part->SetAlpha(1, state->mModelFade);
    }
    // In play modes 2 and 3 the last frame does not end the state, so only its duration or a pop
    // from elsewhere does.
    if (state->mMode != 2 && state->mMode != 3 && part->GetFrame() + 1 >= part->GetFrameCount())
    {
        PopState();
        return true;
    }
    // True keeps the automaton standing while the model plays; false lets Update walk on toward
    // the destination.
    return state->mHold;
}

// ---- Attached effects

bool cVYRAutomatonBase::_EffectsOnMainModel() const
{
    return !mModels.empty() && mEffects.GetOwner() &&
           mEffects.GetOwner() == mModels[0]->GetDrawable();
}

void cVYRAutomatonBase::AttachEffectsToMainModel()
{
    if (mModels.empty())
        return;
    // The owner is set first, because the calls below place and start the effects relative to it.
    mEffects.SetOwner(mModels[0]->GetDrawable());
    mEffects.Refresh();
    UpdateEffectTransforms();
    RefreshEffects();
}

void cVYRAutomatonBase::UpdateEffectTransforms()
{
    mEffects.UpdateEffectsWithVector(mPosition, mDirection, mMeasuredSpeed);
}

namespace
{

// The key effect of the occupant group under that effect name; null when the group lists none.
const cVYRKeyFx* FindKeyEffect(const cVYROccupantGroup* group, const std::string& name,
                               Uint8& command)
{
    if (!group)
        return nullptr;
    for (const auto& [code, effect] : group->mKeyEffects)
        if (!effect.mEffect.str().empty() &&
            cVYREffectAttachmentSet::SameEffectName(name, effect.mEffect.c_str()))
        {
            // The command is written only on a match, so the caller may use it only when the
            // result is not null.
            command = code;
            return &effect;
        }
    return nullptr;
}

// The effect flag that keeps an attached effect from running.
constexpr Uint32 kEffectFlagKeptStill = 8;

} // namespace

// Brings each attached effect in line with what is allowed now, starting those that should run and
// stopping the rest.
void cVYRAutomatonBase::RefreshEffects()
{
    const cVYROccupantGroup* group = GetTemplate();
    const auto* controlled =
        static_cast<const cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    bool started = false;
    for (const auto& [point, entry] : mEffects.GetEntries())
    {
        if (!entry.effect)
            continue;
        bool run = !entry.effect->TestFlag(kEffectFlagKeptStill);
        Uint8 command = 0;
        // For an effect the group lists under a command, the command alone decides: it runs only
        // in the controlled state with its entry switched on, whatever its kept-still flag says.
        if (FindKeyEffect(group, entry.effectName, command))
            run = controlled && command < std::size(controlled->mEffectEnabled) &&
                  controlled->mEffectEnabled[command] != 0;
        if (run && !entry.effect->IsRunning())
        {
            entry.effect->Start(1);
            started = true;
        }
        else if (!run)
            entry.effect->Stop(0);
    }
    // Only running effects are placed: one just started would stay where it was made until
    // the automaton moves.
    if (started)
        UpdateEffectTransforms();
}

// Without a controlled state no command counts as enabled, so the group's key effects are all
// stopped.
void cVYRAutomatonBase::StopDisabledTemplateEffects()
{
    const cVYROccupantGroup* group = GetTemplate();
    if (!group)
        return;
    const auto* controlled =
        static_cast<const cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    for (const auto& [command, effect] : group->mKeyEffects)
    {
        if (effect.mEffect.str().empty())
            continue;
        const bool enabled = controlled && command < std::size(controlled->mEffectEnabled) &&
                             controlled->mEffectEnabled[command] != 0;
        if (!enabled)
            mEffects.StopNamed(effect.mEffect.c_str(), 1);
    }
}

// The effects are only attached here, not started. Entries without a bone or an effect name are
// passed over.
void cVYRAutomatonBase::CreateTemplateEffects()
{
    const cVYROccupantGroup* group = GetTemplate();
    if (!group)
        return;
    for (const auto& [command, effect] : group->mKeyEffects)
        if (!effect.mEffect.str().empty() && !effect.mBone.str().empty())
            mEffects.AttachEffect(effect.mBone.c_str(), effect.mEffect.c_str());
}

void cVYRAutomatonBase::StartEffectAt(const char* regPoint, const char* effect)
{
    if (cIVYREffect* made = mEffects.AttachEffect(regPoint, effect))
        made->Start(0);
}

void cVYRAutomatonBase::StartEffect(const char* effect, Uint32 mode, bool create)
{
    mEffects.StartNamed(effect, mode, create);
    UpdateEffectTransforms();
}

void cVYRAutomatonBase::StopEffect(const char* effect, Uint32 how)
{
    mEffects.StopNamed(effect, how);
    UpdateEffectTransforms();
}

void cVYRAutomatonBase::EffectOp46(const char* effect, Uint32 mode, bool create)
{
    mEffects.ToggleNamed(effect, mode, create);
    UpdateEffectTransforms();
}

void cVYRAutomatonBase::EffectOp47(const char* effect, Uint32 mode, bool create)
{
    mEffects.RestartNamed(effect, mode, create);
    UpdateEffectTransforms();
}

// ---- The collision state

namespace
{

// The collision effect's attribute that takes an attached effect with the rest of its entry.
constexpr Uint32 kCollisionTakesEffect = 0x12;

} // namespace

// Starts from a fresh transform and so carries nothing over from the model, unlike
// ApplyModelTransform.
void cVYRAutomatonBase::_GetHeadingPlacement(cVYRModelTransform& out) const
{
    out = cVYRModelTransform{};
    Float32 rotation[9];
    MakeOrientationFromDirection(mDirection, rotation);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out.rotation[i][j] = rotation[i * 3 + j];
        out.translation[i] = mPosition[i];
    }
    out.kind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
}

// Replaces the automaton's show with a collision effect that carries on its motion. On false the
// state holds no effect, and the flags and attached effects are as they were.
bool cVYRAutomatonBase::_StartCollisionEffect(cVYRAutomatonCollisionState& state)
{
    if (mModels.empty())
        return false;
    const char* name = "vehicle_collide_fx";
    if (IsInGroup(0x4005))
        name = IsInGroup(0x4236) ? "train_car_collide_fx" : "train_engine_collide_fx";
    cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    state.mEffect.Reset();
    if (!effects || !effects->CreateEffect(name, state.mEffect.AsOutParam()) || !state.mEffect)
    {
        state.mEffect.Reset();
        return false;
    }
    cIVYREffect& effect = *state.mEffect;
    cVYRModelTransform place;
    _GetHeadingPlacement(place);
    effect.SetTransform(place);
    Float32 velocity[3];
    for (int i = 0; i < 3; ++i)
    {
        // A measured speed of 0.02 becomes 30 along the heading. A result that is not finite is
        // set to 0 before the effect sees it.
        velocity[i] = mDirection[i] * mMeasuredSpeed * 1500.0f;
        if (!std::isfinite(velocity[i]))
            velocity[i] = 0.0f;
    }
    effect.SetParameter(kVYRAttachedEffectVelocityParameter, velocity, 3);
    cKWRefPtr<cIVYREffectInstance> instance;
    if (!effect.QueryInterface(kVYREffectInstanceIID, instance.AsPPVoid()))
        instance.Reset();
    if (instance)
        instance->SetDynamicParameter(kVYREffectParameterAttached, mModels[0]->GetDrawable(), 1);
    effect.Start(0);
    SetFlag(0x10000 | 0x2000 | 0x2000000, true);
    // The automaton has to stay while the collision effect plays, so an earlier mark for removal
    // is taken back.
    SetFlag(kVYRAutomatonFlagRemove, false);
    // The attached effects go on with the collision effect, which takes each with the rest of
    // its entry.
    std::map<std::string, cVYREffectAttachmentSet::sEntry> entries = mEffects.TakeEntries();
    for (auto& [point, entry] : entries)
    {
        if (!entry.effect)
            continue;
        entry.effect->Start(0);
        // The entry pointer leads into the local map, so it is good only for the length of the
        // call.
        const void* handed[2] = {entry.effect.get(), &entry};
        // No effect component takes attached effects (code 0x12): one none takes stays in the set.
        if (!instance || !instance->SetDynamicParameter(kCollisionTakesEffect, handed, 2))
            mEffects.RestoreEntry(point, std::move(entry));
    }
    return true;
}

// Hides the automaton on the first step and keeps it where it is. It makes no MoveTo call, so the
// bounds, the occupant manager and event 9 are looked after here. True keeps Update from walking.
bool cVYRAutomatonBase::UpdateState20(Float32)
{
    if (TestFlags(kVYROccupantFlagShown))
        SetVisible(false);
    _UpdateBoundsFromMainModel();
    if (TestFlags(kVYROccupantFlagFiled))
        if (cIVYROccupantManager* occupants = AutomatonOccupantManager())
            occupants->MoveOccupant(this, true);
    if (mAnimationClock > 100.0f)
    {
        SendEvent(9, 0);
        mAnimationClock = 0.0f;
    }
    return true;
}
