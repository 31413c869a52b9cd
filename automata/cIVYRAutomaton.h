#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageTarget;
class cIVYRAutomataController;
class cKWPersistResourceKey;
class cVYROccupantGroup;
struct cVYRModelTransform;
class cIVYROccupant;
class cPXString;
class cVYRAutomatonStateRecord;
struct cVYRAutomataStateTemplate;

constexpr Uint32 kVYRAutomatonIID = 0xa9b40f05;

// An automaton's event: data word 1 the automaton, word 2 the kind, word 3 the value. Kind 7
// reports a new category code, which for dispatched units is their dispatch state; kind 3 ends
// the dispatch.
constexpr Uint32 kVYRMessageAutomataEvent = 0x09d92fc3;
constexpr Uint32 kVYRAutomataEventCategoryCode = 7;
constexpr Uint32 kVYRAutomataEventDispatchEnded = 3;
// The dispatch states of an emergency vehicle; the dispatch manager ends a dispatch at state 0
// and counts a unit as working in state 5.
constexpr Uint32 kVYRDispatchStateAtStation = 0;
constexpr Uint32 kVYRDispatchStateRouteBlocked = 1;
constexpr Uint32 kVYRDispatchStateDone = 2;
constexpr Uint32 kVYRDispatchStateEnRoute = 3;
constexpr Uint32 kVYRDispatchStateNoResources = 4;
constexpr Uint32 kVYRDispatchStateHandlingEvent = 5;
constexpr Uint32 kVYRDispatchStateReturningHome = 6;

// Sound messages: object 2 the automaton's occupant, data word 1 the sound id, word 2 its handle.
constexpr Uint32 kVYRMessageAutomataPlaySFX = 0x8a385dd8;
constexpr Uint32 kVYRMessageAutomataStopSFX = 0xaa396960;
// Sent without data words when a vehicle is hit.
constexpr Uint32 kVYRMessageAutomataCollision = 0x49e64802;

// Bits of the flag word.
constexpr Uint32 kVYRAutomatonFlagRemove = 0x1;
constexpr Uint32 kVYRAutomatonFlagSelfControl = 0x2;
constexpr Uint32 kVYRAutomatonFlagReachedDest = 0x4;
constexpr Uint32 kVYRAutomatonFlagCollide = 0x8;
constexpr Uint32 kVYRAutomatonFlagStopped = 0x20;
constexpr Uint32 kVYRAutomatonFlagSpecialRoute = 0x40;
constexpr Uint32 kVYRAutomatonFlagEmergency = 0x80;
constexpr Uint32 kVYRAutomatonFlagIgnoreAttractors = 0x4000;
constexpr Uint32 kVYRAutomatonFlagIgnoreRoads = 0x20000;
constexpr Uint32 kVYRAutomatonFlagKeepHeight = 0x40000;
constexpr Uint32 kVYRAutomatonFlagCollisionClass = 0x200000;
constexpr Uint32 kVYRAutomatonFlagAvoidLots = 0x400000;
constexpr Uint32 kVYRAutomatonFlagAvoidRoads = 0x800000;
constexpr Uint32 kVYRAutomatonFlagBit27 = 0x8000000;
// Road, street, avenue, one-way road and dirt road: the networks automata keep to.
constexpr Uint32 kVYRAutomatonRoadTypes = 0xc49;
// The bits that stay set when a state is left although they were clear at its entry.
constexpr Uint32 kVYRAutomatonFlagsKeptOnLeave = 0x600c001;

// A moving simulated agent of the city (a vehicle, pedestrian, aircraft or watercraft). The
// operations are in the interface's slot order; hooks whose base answer is a constant are the
// kinds' to override.
class cIVYRAutomaton : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Its occupant part, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual cIVYROccupant* AsOccupant() = 0;
    virtual void GetPosition(Float32 (&position)[3]) const = 0;
    virtual void SetPosition(const Float32 (&position)[3]) = 0;
    virtual void SetVisible(bool visible) = 0;
    // A negative component means none.
    virtual void SetDestination(const Float32 (&destination)[3]) = 0;
    virtual void GetDestination(Float32 (&destination)[3]) const = 0;
    // Fades the automaton out, or takes it out of the city at once.
    virtual void Dismiss(bool removeNow) = 0;
    virtual void SetDirection(const Float32 (&direction)[3]) = 0;
    virtual bool GetDirection(Float32 (&direction)[3]) const = 0;
    // Either may be null. A position outside the city dismisses the automaton instead; a zero or
    // NaN direction is ignored.
    virtual void MoveTo(const Float32* position, const Float32* direction) = 0;
    virtual Float32 GetRadius() const = 0;
    virtual bool TestFlagBit27() const = 0;
    // Index 0 goes back to the main model.
    virtual bool PlayAnimation(Uint32 index) = 0;
    virtual void PlayNamedAnimation(const char* name) = 0;
    virtual Uint16 GetShortCode() const = 0;
    virtual void SetShortCode(Uint16 code) = 0;
    // Kinds store the code and report a change as event 7 with the new code.
    virtual void SetCategoryCode(Uint32 code) = 0;
    virtual Uint32 GetCategoryCode() const = 0;
    virtual Uint32 GetUserValue() const = 0;
    virtual void SetUserValue(Uint32 value) = 0;
    virtual void KindHook29() = 0;
    virtual void SetFlag(Uint32 mask, bool on) = 0;
    // True when any bit of the mask is set.
    virtual bool TestFlag(Uint32 mask) const = 0;
    virtual Float32 GetFadeLevel() const = 0;
    virtual void StartFade(Float32 target, Float32 seconds) = 0;
    virtual Float32 GetSpeed() const = 0;
    virtual Float32 GetMaxSpeed() const = 0;
    virtual void SetTargetSpeed(Float32 target, Float32 seconds) = 0;
    virtual Float32 GetManagerSpeedLimit() const = 0;
    virtual Float32 GetMeasuredSpeed() const = 0;
    // Each of its events goes straight to the target's DoMessage; a target is kept once.
    virtual void AddListener(cIKWMessageTarget* target) = 0;
    virtual void RemoveListener(cIKWMessageTarget* target) = 0;
    // Without a new reference.
    virtual cIVYRAutomaton* GetLinkedAutomaton() const = 0;
    virtual void SetLinkedAutomaton(cIVYRAutomaton* automaton) = 0;
    virtual cIVYRAutomaton* GetAutomaton() = 0;
    // Pops the unlocked states, then pushes; false while a locked state is on top.
    virtual bool ReplaceState(Uint32 id, cIVYRAutomataController* target, Float32 durationMs,
                              bool locked, Uint32 animation, Uint32 sound,
                              const cVYRAutomataStateTemplate* stateTemplate) = 0;
    // A duration of 0 or less is no limit. Id 0 without a target empties the stack of unlocked
    // states (false on an empty stack); the current state again with its own target is refused.
    virtual bool PushState(Uint32 id, cIVYRAutomataController* target, Float32 durationMs,
                           bool locked, Uint32 animation, Uint32 sound,
                           const cVYRAutomataStateTemplate* stateTemplate) = 0;
    // A locked state stays, and the automaton is dismissed through state 1 above it.
    virtual bool PopState() = 0;
    virtual void ResetToTemplateState(const cVYRAutomataStateTemplate* stateTemplate,
                                      cIVYRAutomataController* target) = 0;
    virtual bool PushStateFromTemplate(const cVYRAutomataStateTemplate* stateTemplate,
                                       cIVYRAutomataController* target) = 0;
    virtual cVYRAutomatonStateRecord* GetCurrentState() const = 0;
    // The topmost state of the id.
    virtual cVYRAutomatonStateRecord* FindState(Uint32 id) const = 0;
    virtual cVYRAutomatonStateRecord*
    GetStateBelow(const cVYRAutomatonStateRecord* state) const = 0;
    // 0 for an empty stack.
    virtual Uint32 GetCurrentStateId() const = 0;
    // False without a controlled state; a change sends event 14 (on) or 15 (off) once.
    virtual bool SetControl(Uint32 index, bool on) = 0;
    virtual bool PlaySound(Uint32 soundId) = 0;
    virtual bool StopSound(Uint32 soundId) = 0;
    virtual Uint8 GetPriority() const = 0;
    virtual void SetPriority(Uint8 priority) = 0;
    virtual bool OnCollision(cIVYRAutomaton* other, Uint32 kind) = 0;
    virtual void GetRearPoint(Float32 (&point)[3]) const = 0;
    // The automaton's table inside the automata script system's, through which scripts steer
    // it; publishing twice keeps the first.
    virtual void PublishToScript() = 0;
    virtual void UnpublishFromScript() = 0;
    // In the occupant manager, and drawn.
    virtual bool SetInCity(bool on) = 0;
    virtual bool SetRendered(bool on) = 0;
    // The per-tick step; false has the manager fade the automaton out.
    virtual bool Update(Uint32 context, Float32 dt) = 0;
    virtual bool CanCollideWith(cIVYRAutomaton* other) = 0;
    // The view's zoom and rotation changed; every model part hears of it.
    virtual void OnViewChanged(Uint32 zoom, Uint32 rotation) = 0;
    // Set on every model part; false without parts.
    virtual bool SetModelTransform(const cVYRModelTransform& transform) = 0;
    // The main part's; false without parts.
    virtual bool GetModelTransform(cVYRModelTransform& out) const = 0;
    // Before Init the key becomes the main model's; afterwards it replaces the main part.
    virtual bool SetModelKey(const cKWPersistResourceKey& key) = 0;
    // A zero key for an index beyond the parts' keys.
    virtual void GetModelKey(cKWPersistResourceKey& out, Uint32 index) const = 0;
    // The automata script system's occupant group the automaton was made from, or null.
    virtual const cVYROccupantGroup* GetTemplate() const = 0;
    // The occupant group the manager makes the automaton for: its id, cruising speed and
    // effects.
    virtual void ApplyTemplate(const cVYROccupantGroup* group) = 0;
    // The effect set's toggle and restart of the named effects.
    virtual void EffectOp46(const char* effect, Uint32 mode, bool create) = 0;
    virtual void EffectOp47(const char* effect, Uint32 mode, bool create) = 0;
    // Advances the models' animation; event 1 at the main model's last frame.
    virtual bool StepAnimation(Float32 dt) = 0;
    // The ground shadow: a second part of the first model key, drawn only near the automaton
    // the player drives.
    virtual void CreateShadow() = 0;
    virtual void RemoveShadow() = 0;
    virtual void UpdateShadow() = 0;
    // 0 when no occupant group of the automaton names the animation.
    virtual Uint32 FindGroupAnimation(const char* name) = 0;
    virtual void OnArrived() = 0;
    virtual void SignalEvent6() = 0;
    // A route to the point was planned from the start occupant (null when it started at a
    // point or where the automaton stands); kinds that keep a target override it.
    virtual void SetTarget(const Float32 (&)[3], cIVYROccupant*) = 0;
    // The manager's first update of the automaton: one restored without a group id takes one of
    // its occupant's groups; false has the manager fade it out.
    virtual bool ResolveTemplate() = 0;
    // Whom the player's drive takes over (a train car answers its train); null for none.
    virtual cIVYRAutomaton* GetDriveTarget() = 0;
    // Drops every state and link that refers to the controller.
    virtual void DetachController(cIVYRAutomataController* controller) = 0;
    virtual void UpdateFade(Float32 dt) = 0;
    virtual void ApplyStateSpeed(const cVYRAutomataStateTemplate* stateTemplate) = 0;
    virtual bool IsRemoving() const = 0;
    virtual bool IsSelfControlled() const = 0;
    virtual bool HasReachedDestination() const = 0;
    virtual bool HasSpecialRoute() const = 0;
    virtual void SetRemoving(bool on) = 0;
    virtual void SetSpecialRoute(bool on) = 0;
    virtual void SetSelfControlled(bool on) = 0;
    // Debug texts, each rebuilt on every call into one process-wide text.
    virtual const cPXString& GetFlagsText() const = 0;
    virtual const cPXString& GetStateText() const = 0;
    virtual cVYRAutomatonStateRecord* CreateState(Uint32 id) = 0;
    virtual void OnMoved(bool positionChanged, bool directionChanged) = 0;
    // Delivers kVYRMessageAutomataEvent to each listener at once, in the order they were added.
    virtual void SendEvent(Uint32 kind, Uint32 data) = 0;
    // Follows the attractor that the city's controller manager finds for it.
    virtual void CheckAttractors() = 0;
    // Ends and frees every state, without leaving them.
    virtual void ClearStates() = 0;
    virtual bool UpdateState(Float32 dt) = 0;
    // A null state is the empty stack's.
    virtual void EnterState(cVYRAutomatonStateRecord* state) = 0;
    virtual bool LeaveState(cVYRAutomatonStateRecord* state) = 0;
    virtual bool UpdateState7(Float32 dt) = 0;
    virtual bool UpdateWanderState(Float32 dt) = 0;
    virtual bool UpdateHopState(Float32 dt) = 0;
    virtual bool UpdateControlledState(Float32 dt) = 0;
    virtual bool UpdateStateHook116(Float32 dt) = 0;
    virtual bool UpdateFollowState(Float32 dt) = 0;
    virtual bool UpdateState10(Float32 dt) = 0;
    virtual bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt) = 0;
    // In state 52: the other automaton's position minus this one's.
    virtual bool GetOffsetToOther(Float32 (&offset)[3]) const = 0;
    virtual cIVYRAutomaton* FindNearestOther(Float32 maxGap) = 0;
    virtual void KindHook124() = 0;
    // The process-wide speed factor; an emergency automaton runs at 1.0 while it is above 0.
    virtual Float32 GetSpeedFactor() const = 0;
};
