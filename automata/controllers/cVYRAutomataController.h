#pragma once

#include "automata/cIVYRAutomataController.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIVYRAutomataScriptSystem;
class cIVYRLot;
class cIVYRView3DWin;
struct cVYROccupantApproach;

// What attractors and generators share: the link to an occupant or a point and to a template,
// the area they act in, activation by lifetime, start delay and triggers, and the automata they
// own. The last Release destroys it, after a Shutdown.
class cVYRAutomataController : public cIVYRAutomataController, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 5;
    // Points higher than this above the ground are out of range of a ground-only controller.
    static constexpr Float32 kGroundOnlyHeight = 5.0f;

    cVYRAutomataController(const cVYRAutomataController&) = delete;
    cVYRAutomataController& operator=(const cVYRAutomataController&) = delete;

    // The controller in kVYRAutomataControllerIID and 1, its stored form in
    // kKWSerializableObjectIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    cIVYROccupant* GetOccupant() const override { return mOccupant.get(); }
    const char* GetTemplateName() const override;
    cVYRAutomataControllerTemplate* GetTemplate() const override { return mTemplate; }
    Float32 GetRadius() const override;
    bool IsRunning() const override;
    void GetPosition(Float32 (&point)[3]) const override;
    bool HasFlag(Uint32 mask) const override { return (mFlags & mask) != 0; }
    void SetFlag(Uint32 mask, bool on) override
    {
        mFlags = on ? (mFlags | mask) : (mFlags & ~mask);
    }
    void SetOccupant(cIVYROccupant* occupant) override;
    void SetTemplate(cVYRAutomataControllerTemplate* controllerTemplate) override;
    void SetPosition(const Float32 (&point)[3]) override;
    // Nothing before Init or when the flag already says so.
    void SetActive(bool on) override;
    void SetLifetime(Float32 seconds) override { mLifetime = seconds; }
    void GetArea(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    void GetBoundsWithRadius(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    void GetLotFrontPoint(Float32 (&point)[3]) const override;
    bool IsInRange(const Float32 (&point)[3], Float32* distance) const override;
    void OnDayTimeStep(const cVYRDayTime&, const cVYRDayTime&) override {}
    // Active while every effect trigger is on and every deactivate trigger off; without
    // triggers the active flag stays as it is.
    void EvaluateTriggers() override;
    void ApplyTemplateSettings() override;
    bool UpdateVisibility() override;
    bool OnStateUpdate(cIVYRAutomaton* automaton, Uint32 stateId, Float32 dt) override;
    bool OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId) override;
    bool OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId) override;
    bool OnAutomatonGone(cIVYRAutomaton* automaton) override;
    const cVYRAutomataStateTemplate* ChooseStateTemplate(Float32 distance,
                                                         const Float32 (&point)[3]) override;
    bool IsFull() const override;
    Uint8* GetCellRect() override { return mCellRect; }
    bool IsExpired() const override;
    bool CanBeRemoved() const override { return true; }
    bool IsActive() const override { return HasFlag(0x0001); }
    void Update(Float32 elapsedMs, const void* tickData, const cVYRDayTime& elapsed) override;

    // The base record; a version above the one written is refused.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    // The city view whose triggers the controller follows; not counted.
    void SetView(cIVYRView3DWin* view) { mpView = view; }
    Float32 GetAge() const { return mAge; }
    const std::vector<cKWRefPtr<cIVYRAutomaton>>& GetAutomata() const { return mAutomata; }
    // Owned from now on, with a reference.
    void AddAutomaton(cIVYRAutomaton* automaton);

protected:
    cVYRAutomataController();
    ~cVYRAutomataController() override;

    // The template's lot, none without an occupant or a zone developer that knows it.
    cIVYRLot* FindLot() const;
    // The occupant's approach record from the controller manager, placed again when made or
    // asked for with create; none without an occupant or a manager.
    cVYROccupantApproach* FindApproach(bool create) const;
    // Where the way from one point to the other first leaves or enters the area (x, z).
    bool CrossesArea(const Float32 (&from)[3], const Float32 (&to)[3], Float32 (&at)[2]) const;
    // Each owned automaton fades out when the template says so; all are let go.
    void ReleaseAutomata(bool dismiss);
    bool RemoveAutomaton(cIVYRAutomaton* automaton);
    // The looping sound at the controller, one of the template's picked at random.
    void StartSound();
    void StopSound();

    bool mInitialized = false;
    cKWRefPtr<cIVYROccupant> mOccupant;
    cVYRAutomataControllerTemplate* mTemplate = nullptr;
    Float32 mPosition[3] = {0.0f, 0.0f, 0.0f};
    Uint32 mRefCount = 0;
    Uint8 mCellRect[4] = {0, 0, 0, 0};
    cPXString mTemplateName;
    Uint32 mSoundId = 0;
    Uint32 mFlags = 0x0002;
    std::vector<cKWRefPtr<cIVYRAutomaton>> mAutomata;
    Uint32 mAutomataCount = 0;
    cKWRefPtr<cIVYRAutomataScriptSystem> mScriptSystem;
    Float32 mAge = 0.0f;
    Float32 mLifetime = 0.0f;
    Float32 mDelayTimer = 0.0f;
    cIVYRView3DWin* mpView = nullptr;
};
