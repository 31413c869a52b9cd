#pragma once

#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cVYRFader.h"
#include "city/cVYREffectAttachmentSet.h"
#include "city/cVYROccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRAnimatedModel;
class cIVYRModelInstance;
class cVYROccupantGroup;

// The model instance is neither attached nor posed.
constexpr Uint32 kVYRAutomatonFlagNoModelInstance = 0x100000;

// The flag word after a state is left: bits outside the kept mask return to their value at
// entry; the kept bits stay set when set now or at entry.
inline Uint32 VYRFlagsOnLeavingState(Uint32 now, Uint32 atEntry)
{
    return (now & kVYRAutomatonFlagsKeptOnLeave) | atEntry;
}

// What every automaton kind shares: an occupant that moves, with a flag word, eased speed and
// opacity, listeners and a coupled automaton. One count serves all its interfaces, so the
// occupant's last Release destroys the automaton. Kinds derive from it; it is never made alone.
class cVYRAutomatonBase : public cIVYRAutomaton, public cVYROccupant, public cIKWMessageTarget
{
public:
    static constexpr Float32 kDefaultMaxSpeed = 1.0f / 36.0f;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    // True only when models were made for it.
    bool Init() override;
    bool Shutdown() override;
    cIVYROccupant* GetOccupant() override { return this; }
    cIVYROccupant* AsOccupant() override { return this; }
    void GetPosition(Float32 (&position)[3]) const override;
    void SetPosition(const Float32 (&position)[3]) override;
    // The occupant's own placing goes through the automaton.
    void SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        const Float32 position[3] = {x, y, z};
        SetPosition(position);
    }
    void SetVisible(bool visible) override;
    void SetDestination(const Float32 (&destination)[3]) override;
    void GetDestination(Float32 (&destination)[3]) const override;
    // Flags the automaton for removal and fades it out, at once with removeNow.
    void Dismiss(bool removeNow) override;
    void SetDirection(const Float32 (&direction)[3]) override;
    bool GetDirection(Float32 (&direction)[3]) const override;
    void MoveTo(const Float32* position, const Float32* direction) override;
    Float32 GetRadius() const override { return mRadius; }
    bool TestFlagBit27() const override { return TestFlag(kVYRAutomatonFlagBit27); }
    // Animation 0 is the main model itself.
    bool PlayAnimation(Uint32 index) override;
    void PlayNamedAnimation(const char* name) override { PlayAnimation(FindGroupAnimation(name)); }
    Uint16 GetShortCode() const override { return 0; }
    void SetShortCode(Uint16) override {}
    void SetCategoryCode(Uint32) override {}
    Uint32 GetCategoryCode() const override { return 3; }
    Uint32 GetUserValue() const override { return mUserValue; }
    void SetUserValue(Uint32 value) override { mUserValue = value; }
    void KindHook29() override {}
    void SetFlag(Uint32 mask, bool on) override
    {
        mFlags = on ? (mFlags | mask) : (mFlags & ~mask);
    }
    bool TestFlag(Uint32 mask) const final { return (mFlags & mask) != 0; }
    Float32 GetFadeLevel() const override { return mFade.GetValue(); }
    // Shorter than a millisecond, the new opacity reaches the model parts at once.
    void StartFade(Float32 target, Float32 seconds) override;
    Float32 GetSpeed() const override { return mSpeed.GetValue(); }
    Float32 GetMaxSpeed() const override { return mMaxSpeed; }
    void SetTargetSpeed(Float32 target, Float32 seconds) override
    {
        mSpeed.SetTarget(target, seconds);
    }
    Float32 GetManagerSpeedLimit() const override;
    Float32 GetMeasuredSpeed() const override { return mMeasuredSpeed; }
    void AddListener(cIKWMessageTarget* target) override;
    void RemoveListener(cIKWMessageTarget* target) override;
    cIVYRAutomaton* GetLinkedAutomaton() const override { return mLinkedAutomaton.get(); }
    void SetLinkedAutomaton(cIVYRAutomaton* automaton) override { mLinkedAutomaton = automaton; }
    cIVYRAutomaton* GetAutomaton() override { return this; }
    bool ReplaceState(Uint32 id, cIVYRAutomataController* target, Float32 durationMs, bool locked,
                      Uint32 animation, Uint32 sound,
                      const cVYRAutomataStateTemplate* stateTemplate) override;
    bool PushState(Uint32 id, cIVYRAutomataController* target, Float32 durationMs, bool locked,
                   Uint32 animation, Uint32 sound,
                   const cVYRAutomataStateTemplate* stateTemplate) override;
    bool PopState() override;
    void ResetToTemplateState(const cVYRAutomataStateTemplate* stateTemplate,
                              cIVYRAutomataController* target) override;
    bool PushStateFromTemplate(const cVYRAutomataStateTemplate* stateTemplate,
                               cIVYRAutomataController* target) override;
    cVYRAutomatonStateRecord* GetCurrentState() const override
    {
        return mStates.empty() ? nullptr : mStates.back();
    }
    cVYRAutomatonStateRecord* FindState(Uint32 id) const override;
    cVYRAutomatonStateRecord* GetStateBelow(const cVYRAutomatonStateRecord* state) const override;
    Uint32 GetCurrentStateId() const override
    {
        return mStates.empty() ? 0 : mStates.back()->mStateId;
    }
    bool SetControl(Uint32 index, bool on) override;
    // Posted for the audio side; id 0 plays nothing.
    bool PlaySound(Uint32 soundId) override;
    // Nothing before a sound was played.
    bool StopSound(Uint32 soundId) override;
    Uint8 GetPriority() const override { return mPriority; }
    void SetPriority(Uint8 priority) override { mPriority = priority; }
    bool OnCollision(cIVYRAutomaton*, Uint32) override { return true; }
    void GetRearPoint(Float32 (&point)[3]) const override;
    void PublishToScript() override;
    void UnpublishFromScript() override;
    bool SetInCity(bool on) override;
    bool SetRendered(bool on) override;
    bool Update(Uint32 context, Float32 dt) override;
    bool CanCollideWith(cIVYRAutomaton* other) override;
    void OnViewChanged(Uint32 zoom, Uint32 rotation) override;
    bool SetModelTransform(const cVYRModelTransform& transform) override;
    bool GetModelTransform(cVYRModelTransform& out) const override;
    void GetModelKey(cKWPersistResourceKey& out, Uint32 index) const override;
    // Its group id; a kph range gives a random cruising speed in it, the top inherited from the
    // nearest ancestor that has one. Then the group's effects.
    void ApplyTemplate(const cVYROccupantGroup* group) override;
    // Only a restored automaton without a group id takes one: the deepest of its occupant's
    // groups that the script system knows, the lowest id among equals.
    bool ResolveTemplate() override;
    void CreateShadow() override;
    void RemoveShadow() override;
    // Made on the driven automaton's cell, gone when shadows are off or nobody drives.
    void UpdateShadow() override;
    cIVYRAnimatedModel* GetShadowModel() const { return mShadowModel; }
    void EffectOp46(const char* effect, Uint32 mode, bool create) override;
    void EffectOp47(const char* effect, Uint32 mode, bool create) override;
    // The first of the automaton's occupant groups that animates the name gives the index; 0
    // when none does.
    Uint32 FindGroupAnimation(const char* name) override;
    void OnArrived() override;
    void SignalEvent6() override { SendEvent(6, 0); }
    // A kind that keeps no target of its own is told the route is planned.
    void SetTarget(const Float32 (&)[3], cIVYROccupant*) override { SignalEvent6(); }
    cIVYRAutomaton* GetDriveTarget() override { return this; }
    void DetachController(cIVYRAutomataController* controller) override;
    void UpdateFade(Float32 dt) override;
    void ApplyStateSpeed(const cVYRAutomataStateTemplate* stateTemplate) override;
    bool IsRemoving() const final { return TestFlag(kVYRAutomatonFlagRemove); }
    bool IsSelfControlled() const final { return TestFlag(kVYRAutomatonFlagSelfControl); }
    bool HasReachedDestination() const final { return TestFlag(kVYRAutomatonFlagReachedDest); }
    bool HasSpecialRoute() const final { return TestFlag(kVYRAutomatonFlagSpecialRoute); }
    void SetRemoving(bool on) override { SetFlag(kVYRAutomatonFlagRemove, on); }
    void SetSpecialRoute(bool on) override { SetFlag(kVYRAutomatonFlagSpecialRoute, on); }
    void SetSelfControlled(bool on) override { SetFlag(kVYRAutomatonFlagSelfControl, on); }
    // The named flags in bit order, then " [ON LOT]" when it stands on a lot.
    const cPXString& GetFlagsText() const override;
    const cPXString& GetStateText() const override;
    cVYRAutomatonStateRecord* CreateState(Uint32 id) override { return VYRCreateStateRecord(id); }
    void OnMoved(bool positionChanged, bool directionChanged) override;
    void SendEvent(Uint32 kind, Uint32 data) override;
    void CheckAttractors() override;
    void ClearStates() override;
    bool UpdateState(Float32 dt) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    bool UpdateState7(Float32) override
    {
        CheckAttractors();
        return true;
    }
    bool UpdateWanderState(Float32 dt) override;
    bool UpdateHopState(Float32 dt) override;
    bool UpdateControlledState(Float32 dt) override;
    bool UpdateStateHook116(Float32) override { return !IsRemoving(); }
    bool UpdateFollowState(Float32 dt) override;
    bool UpdateState10(Float32) override { return !IsRemoving(); }
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 dt) override;
    bool GetOffsetToOther(Float32 (&offset)[3]) const override;
    cIVYRAutomaton* FindNearestOther(Float32) override { return nullptr; }
    void KindHook124() override {}
    Float32 GetSpeedFactor() const override;

    // Another automaton fading out or removed lets a state 52 that waits for it go.
    bool DoMessage(cIKWMessage* message) override;

    // The base body after the occupant's; the kinds append their own fields. Reading refuses a
    // later version and counts beyond what the record holds; fields read so far stay set.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    const std::vector<cKWPersistResourceKey>& GetModelKeys() const { return mModelKeys; }
    // Before Init only the key is kept; its part is made with the others.
    bool AddModelKey(const cKWPersistResourceKey& key);
    cIVYRAnimatedModel* LoadAndAddModel(const cKWPersistResourceKey& key);
    // Kinds 1 to 3 name their key's property; the caller drops the reference given out.
    bool LoadExtraModel(Uint32 kind, cIVYRAnimatedModel** out);
    bool LoadModels();
    bool ReleaseModels();
    // The old part keeps its place when the new model cannot be loaded.
    void ReplaceModel(cIVYRAnimatedModel* old, const cKWPersistResourceKey& key);
    bool SetModelKey(const cKWPersistResourceKey& key) override;
    cIVYRAnimatedModel* GetMainModel() const { return mModels.empty() ? nullptr : mModels[0]; }
    void ApplyModelTransform(cIVYRAnimatedModel& part) const;
    void UpdateModelInstances();
    // Only when moved or turned far enough for the view's zoom.
    void PoseModelInstances();
    // Paused only by an ordinary pause, not by an emergency one.
    bool StepAnimation(Float32 dt) override;
    // The part leaves the automaton; the key it was made from goes with it.
    void DetachModel(cIVYRAnimatedModel* part);
    // Shows the key's model for the duration in a state 19 of its own; true when it was made.
    bool AttachAnimatedModel(const cKWPersistResourceKey& key, Uint32 mode, bool hold,
                             Float32 durationMs);
    bool UpdateAttachedModelState(Float32 dt);
    // The main model's box; empty (minimum above maximum) without models.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    // The automata script system's occupant group the automaton was made from; null without a
    // group or a city.
    const cVYROccupantGroup* GetTemplate() const override;

    // Switching it on reads the loop sounds by zoom level from the properties.
    void EnableLoopSound(bool on);
    // Every 100 ms of ticks: the loop of the view's zoom plays, none while disabled or while the
    // player drives; a playing loop follows the automaton.
    void UpdateLoopSound(Float32 dt);

    // Effects attached at the registration points of the main model.
    cVYREffectAttachmentSet& GetEffects() { return mEffects; }
    // The effect set joins the main part, binds its effects to the part's points, places them
    // and refreshes them; nothing without parts.
    void AttachEffectsToMainModel();
    // The attached effects follow the position, the heading and the measured speed.
    void UpdateEffectTransforms();
    // Each attached effect runs unless the occupant group's key effect of its name is off.
    void RefreshEffects();
    // The occupant group's key effects that state 16 does not enable stop, letting them finish.
    void StopDisabledTemplateEffects();
    // The occupant group's key effects with a registration point are made there.
    void CreateTemplateEffects();
    // Made at the registration point and started.
    void StartEffectAt(const char* regPoint, const char* effect);
    cIVYREffect* FindEffect(const char* effect) const { return mEffects.FindEffect(effect); }
    void RemoveEffect(const char* effect) { mEffects.RemoveEffect(effect); }
    // With create, one missing is made at the registration point of the same name.
    void StartEffect(const char* effect, Uint32 mode, bool create);
    // 1 lets the effect finish, 0 stops it at once.
    void StopEffect(const char* effect, Uint32 how);

protected:
    // The first argument is the kinds' and is not used here; a key with a non-zero instance
    // names the main model, made when the automaton is initialised.
    cVYRAutomatonBase(Uint32 unused, const cKWPersistResourceKey& model);
    ~cVYRAutomatonBase() override;

    // A kind whose flight box reaches beyond the city's cells is kept there instead of removed.
    virtual bool _KeepsOutsideCity() const { return false; }
    void _PostSound(Uint32 type, Uint32 soundId);
    // Whether the script registry holds the automaton's table.
    bool _IsPublished();
    // A part of the model resource of the key, with one reference held through its drawable.
    virtual bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out);
    void _ReleasePart(cIVYRAnimatedModel* part);
    // The per-frame records of the main part's model point of the name (lower case); null
    // without parts, model data or such a point.
    const std::vector<cVYRModelRegionPoint>* _FindModelPoint(const char* name) const;
    // See-through copies are drawn while the switch is on and the player drives.
    static bool _SeeThroughCopiesWanted();
    // Whether the automaton that the player drives last stood in this automaton's cell.
    bool _StandsInDrivenCell() const;
    // A see-through copy of the model of the key, with the transform of the part, in the
    // scene; null when the model cannot be loaded.
    cIVYRAnimatedModel* _MakeSeeThroughCopy(const cKWPersistResourceKey& key,
                                            cIVYRAnimatedModel* part);
    // The transform of the part, moved by lift towards the camera.
    static void _LiftTowardsCamera(cIVYRAnimatedModel& part, Float32 lift, cVYRModelTransform& out);
    void _ApplyOpacity(Float32 level);
    void _UpdateBoundsFromMainModel();
    // Runs the update of the state's own id; false for an id the kinds handle.
    bool _UpdateStateById(cVYRAutomatonStateRecord& state, Float32 dt);
    // The collision effect of state 20, which takes the attached effects over; false when it
    // cannot be made.
    bool _StartCollisionEffect(cVYRAutomatonCollisionState& state);
    // The automaton's position, turned along its heading, at scale 1.
    void _GetHeadingPlacement(cVYRModelTransform& out) const;
    virtual bool UpdateState20(Float32 dt);
    void _StopLoopSound();
    // Whether the effect set sits on the main part.
    bool _EffectsOnMainModel() const;

    bool mLoadedFromSave = false;
    Float32 mPosition[3] = {-1.0f, -2.0f, -3.0f};
    Float32 mDestination[3] = {-1.0f, -2.0f, -3.0f};
    Float32 mDirection[3] = {1.0f, 0.0f, 0.0f};
    Float32 mLastPosedPosition[3] = {-10000.0f, -10000.0f, -10000.0f};
    Float32 mLastPosedDirection[3] = {-10000.0f, -10000.0f, -10000.0f};
    Float32 mRadius = 0.0f;
    Float32 mMaxSpeed = kDefaultMaxSpeed;
    Uint32 mFlags = 0;
    Uint32 mUserValue = 0;
    Uint32 mSoundHandle = 0;
    Uint8 mPriority = 0;
    Float32 mMeasuredSpeed = 0.0f;
    cKWRefPtr<cIVYRAutomataController> mController;
    Float32 mAttractorDistance = 0.0f;
    Float32 mAttractorStrength = 0.0f;
    Float32 mAttractorPull[3] = {};
    cKWRefPtr<cIVYRAutomaton> mLinkedAutomaton;
    std::vector<cVYRAutomatonStateRecord*> mStates;
    std::vector<cKWPersistResourceKey> mModelKeys;
    std::vector<cIVYRAnimatedModel*> mModels;
    // One reference, through its drawable.
    cIVYRAnimatedModel* mShadowModel = nullptr;
    cKWRefPtr<cIVYRModelInstance> mShadowInstance;
    // Both start as empty records; a test may put a stand-in in their place.
    cKWRefPtr<cIVYRModelInstance> mModelInstance;
    cKWPersistResourceKey mMainKey;
    Uint32 mCurrentInstance = 0;
    Float32 mBoundsMin[3] = {1.0f, 1.0f, 1.0f};
    Float32 mBoundsMax[3] = {0.0f, 0.0f, 0.0f};
    std::vector<cKWRefPtr<cIKWMessageTarget>> mListeners;
    cVYREffectAttachmentSet mEffects;
    cVYRFader mSpeed{kDefaultMaxSpeed, kDefaultMaxSpeed, 0.0f, 0.0f};
    cVYRFader mFade{1.0f, 1.0f, 0.0f, 0.0f};
    Float32 mAnimationClock = 0.0f;
    Uint32 mGroupId = 0;
    std::vector<Uint32> mLoopSounds;
    Uint32 mLoopSoundHandle = 0;
    Uint32 mLoopSoundId = 0;
    bool mLoopSoundEnabled = false;
    Float32 mLoopSoundTimer = 0.0f;
};
