#pragma once

// Neutral answers for every operation of an automaton, so that a stand-in overrides only what its
// test looks at: nothing moves, no state is on the stack, queries answer false, zero or null.
// Reference counting and interface queries stay the stand-in's own.

#include "automata/cIVYRAutomaton.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cPXString.h"

class cVYRAutomatonDefaults : public cIVYRAutomaton
{
public:
    void SetTarget(const Float32 (&)[3], cIVYROccupant*) override { SignalEvent6(); }
    // Answers with the object itself where GetAutomaton answers null, so code that follows the
    // drive target still gets a usable automaton. No reference is added for the caller.
    cIVYRAutomaton* GetDriveTarget() override { return this; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYROccupant* GetOccupant() override { return nullptr; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    // Writes the three coordinates because the method has no result to warn with; a caller's
    // uninitialised array would otherwise be read as a position.
    void GetPosition(Float32 (&point)[3]) const override { point[0] = point[1] = point[2] = 0.0f; }
    void SetPosition(const Float32 (&)[3]) override {}
    void SetVisible(bool) override {}
    void SetDestination(const Float32 (&)[3]) override {}
    void GetDestination(Float32 (&point)[3]) const override
    {
        point[0] = point[1] = point[2] = 0.0f;
    }
    void Dismiss(bool) override {}
    void SetDirection(const Float32 (&)[3]) override {}
    // False comes with the array left as it was, so a caller has to test the result or fill in a
    // heading beforehand. GetOffsetToOther and GetModelTransform leave their output alone in the
    // same way.
    bool GetDirection(Float32 (&)[3]) const override { return false; }
    void MoveTo(const Float32*, const Float32*) override {}
    Float32 GetRadius() const override { return 0.0f; }
    bool TestFlagBit27() const override { return false; }
    bool PlayAnimation(Uint32) override { return false; }
    void PlayNamedAnimation(const char*) override {}
    Uint16 GetShortCode() const override { return 0; }
    void SetShortCode(Uint16) override {}
    void SetCategoryCode(Uint32) override {}
    Uint32 GetCategoryCode() const override { return 0; }
    Uint32 GetUserValue() const override { return 0; }
    void SetUserValue(Uint32) override {}
    void KindHook29() override {}
    void SetFlag(Uint32, bool) override {}
    bool TestFlag(Uint32) const override { return false; }
    Float32 GetFadeLevel() const override { return 0.0f; }
    void StartFade(Float32, Float32) override {}
    Float32 GetSpeed() const override { return 0.0f; }
    Float32 GetMaxSpeed() const override { return 0.0f; }
    void SetTargetSpeed(Float32, Float32) override {}
    Float32 GetManagerSpeedLimit() const override { return 0.0f; }
    Float32 GetMeasuredSpeed() const override { return 0.0f; }
    void AddListener(cIKWMessageTarget*) override {}
    void RemoveListener(cIKWMessageTarget*) override {}
    cIVYRAutomaton* GetLinkedAutomaton() const override { return nullptr; }
    void SetLinkedAutomaton(cIVYRAutomaton*) override {}
    cIVYRAutomaton* GetAutomaton() override { return nullptr; }
    // A refused state takes nothing over: the controller and the template are neither kept nor
    // referenced, so they stay with the caller. PushState and the template variants do the same.
    bool ReplaceState(Uint32, cIVYRAutomataController*, Float32, bool, Uint32, Uint32,
                      const cVYRAutomataStateTemplate*) override
    {
        return false;
    }
    bool PushState(Uint32, cIVYRAutomataController*, Float32, bool, Uint32, Uint32,
                   const cVYRAutomataStateTemplate*) override
    {
        return false;
    }
    bool PopState() override { return false; }
    void ResetToTemplateState(const cVYRAutomataStateTemplate*, cIVYRAutomataController*) override
    {
    }
    bool PushStateFromTemplate(const cVYRAutomataStateTemplate*, cIVYRAutomataController*) override
    {
        return false;
    }
    cVYRAutomatonStateRecord* GetCurrentState() const override { return nullptr; }
    cVYRAutomatonStateRecord* FindState(Uint32) const override { return nullptr; }
    cVYRAutomatonStateRecord* GetStateBelow(const cVYRAutomatonStateRecord*) const override
    {
        return nullptr;
    }
    Uint32 GetCurrentStateId() const override { return 0; }
    bool SetControl(Uint32, bool) override { return false; }
    bool PlaySound(Uint32) override { return false; }
    bool StopSound(Uint32) override { return false; }
    Uint8 GetPriority() const override { return 0; }
    void SetPriority(Uint8) override {}
    bool OnCollision(cIVYRAutomaton*, Uint32) override { return false; }
    void GetRearPoint(Float32 (&point)[3]) const override { point[0] = point[1] = point[2] = 0.0f; }
    void PublishToScript() override {}
    void UnpublishFromScript() override {}
    bool SetInCity(bool) override { return false; }
    bool SetRendered(bool) override { return false; }
    bool Update(Uint32, Float32) override { return false; }
    bool CanCollideWith(cIVYRAutomaton*) override { return false; }
    void OnViewChanged(Uint32, Uint32) override {}
    bool SetModelTransform(const cVYRModelTransform&) override { return false; }
    bool GetModelTransform(cVYRModelTransform&) const override { return false; }
    bool SetModelKey(const cKWPersistResourceKey&) override { return false; }
    // Assigns a value-initialised key over whatever the caller passed in, so a key from an earlier
    // call cannot survive; the method returns nothing that could mark the key as unset.
    void GetModelKey(cKWPersistResourceKey& out, Uint32) const override { out = {}; }
    const cVYROccupantGroup* GetTemplate() const override { return nullptr; }
    void ApplyTemplate(const cVYROccupantGroup*) override {}
    void EffectOp46(const char*, Uint32, bool) override {}
    void EffectOp47(const char*, Uint32, bool) override {}
    bool StepAnimation(Float32) override { return false; }
    void CreateShadow() override {}
    void RemoveShadow() override {}
    void UpdateShadow() override {}
    Uint32 FindGroupAnimation(const char*) override { return 0; }
    void OnArrived() override {}
    void SignalEvent6() override {}
    bool ResolveTemplate() override { return false; }
    void DetachController(cIVYRAutomataController*) override {}
    void UpdateFade(Float32) override {}
    void ApplyStateSpeed(const cVYRAutomataStateTemplate*) override {}
    bool IsRemoving() const override { return false; }
    bool IsSelfControlled() const override { return false; }
    bool HasReachedDestination() const override { return false; }
    bool HasSpecialRoute() const override { return false; }
    void SetRemoving(bool) override {}
    void SetSpecialRoute(bool) override {}
    void SetSelfControlled(bool) override {}
    const cPXString& GetFlagsText() const override { return mEmptyText; }
    const cPXString& GetStateText() const override { return mEmptyText; }
    cVYRAutomatonStateRecord* CreateState(Uint32) override { return nullptr; }
    void OnMoved(bool, bool) override {}
    void SendEvent(Uint32, Uint32) override {}
    void CheckAttractors() override {}
    void ClearStates() override {}
    bool UpdateState(Float32) override { return false; }
    void EnterState(cVYRAutomatonStateRecord*) override {}
    bool LeaveState(cVYRAutomatonStateRecord*) override { return false; }
    bool UpdateState7(Float32) override { return false; }
    bool UpdateWanderState(Float32) override { return false; }
    bool UpdateHopState(Float32) override { return false; }
    bool UpdateControlledState(Float32) override { return false; }
    bool UpdateStateHook116(Float32) override { return false; }
    bool UpdateFollowState(Float32) override { return false; }
    bool UpdateState10(Float32) override { return false; }
    bool UpdateControls(cVYRAutomatonStateRecord*, Float32) override { return false; }
    bool GetOffsetToOther(Float32 (&)[3]) const override { return false; }
    cIVYRAutomaton* FindNearestOther(Float32) override { return nullptr; }
    void KindHook124() override {}
    Float32 GetSpeedFactor() const override { return 0.0f; }

private:
    cPXString mEmptyText;
};
