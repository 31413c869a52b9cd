#pragma once

#include "effects/cIVYREffectInstance.h"
#include "effects/cIVYREffectsManager.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIVYROccupant;

// What an effect's description gives each of its effect objects.
struct sVYREffectRecord
{
    // Bits 0 to 8 of cVYREffect's flags.
    Uint16 flags = 0;
    Uint32 startMessageType = 0;
    Uint32 startData1 = 0;
    Uint32 startData2 = 0;
};

// One playing effect: its component instances, placed together, started and stopped together,
// and asked every frame whether they have finished. It is a component instance itself, so one
// effect can be part of another.
class cVYREffect final : public cIVYREffect, public cIVYREffectInstance
{
public:
    static constexpr Uint32 kFlagTurnWithView = 1u << 0;
    static constexpr Uint32 kFlagNeverFinishes = 1u << 1;
    static constexpr Uint32 kFlagSoftStopIsImmediate = 1u << 2;
    static constexpr Uint32 kFlagFoldLocal = 1u << 3;
    static constexpr Uint32 kFlagParametersLocked = 1u << 4;
    static constexpr Uint32 kFlagStripRotations = 1u << 6;
    static constexpr Uint32 kFlagFinishesAfterStop = 1u << 7;
    static constexpr Uint32 kFlagBits = 9;
    // The component does not keep the effect alive.
    static constexpr Uint32 kComponentPassive = 1u << 2;
    static constexpr Uint32 kParameterCount = 20;

    cVYREffect() = default;
    ~cVYREffect() override;
    cVYREffect(const cVYREffect&) = delete;
    cVYREffect& operator=(const cVYREffect&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    void Start(Uint32 mode) override;
    void Stop(Uint32 mode) override;
    bool IsActive() const override { return mbStarted; }
    bool IsRunning() const override { return mbStarted; }
    bool IsStopping() const { return mbStopping; }
    void SetParentTransform(const cVYREffectTransform& transform);
    void SetLocalTransform(const cVYREffectTransform& transform);
    void SetTransform(const cVYREffectTransform& transform) override
    {
        SetParentTransform(transform);
    }
    void Place(const cVYREffectTransform& transform) override { SetLocalTransform(transform); }
    // False when the occupant carries no attachment or its first item is missing.
    bool AttachTo(cIVYROccupant* occupant) override;
    void SetFinishMessage(Uint32 type, Uint32 data) override;
    // Count vectors of three floats.
    bool SetParameterTriples(Uint32 id, const Float32* values, Uint32 count);
    void SetParameter(Uint32 id, const Float32* values, Uint32 count) override;
    bool SetParameter(Uint32 id, const Uint32* values, Uint32 count) override;
    bool SetDynamicParameter(Uint32 id, const void* values, Uint32 count) override;
    // Copies the stored record; the caller's change counter moves on by one.
    void GetParentTransform(cVYREffectTransform& out) const;
    void GetLocalTransform(cVYREffectTransform& out) const;
    bool GetPosition(Float32 (&out)[3]) const override;
    bool AddComponent(cIVYREffectInstance* instance, const cVYREffectTransform& offset,
                      Uint32 componentFlags = 0);
    // Throws std::out_of_range above bit 8.
    bool TestFlag(Uint32 bit) const override;

    void SetTransform(const cVYREffectTransform& local, const cVYREffectTransform& parent) override;
    void Update(Float32 dt) override;

    // The manager's side.
    void Init(const sVYREffectRecord& record);
    void ReapplyParameters();
    // True once the effect has ended (it is then stopped and its finish message posted).
    bool CheckFinished();
    void Detach();
    void SetManager(cIVYREffectsManager* manager) { mpManager = manager; }
    cIVYREffectsManager* GetManager() const { return mpManager.get(); }
    void SetDescriptionIndex(Sint32 index) { mDescriptionIndex = index; }
    Sint32 GetDescriptionIndex() const { return mDescriptionIndex; }
    void SetName(const cPXString& name) { mName = name; }
    const cPXString& GetName() const { return mName; }
    Uint32& ManagerWord(Uint32 which) { return mManagerWords[which & 1]; }
    Uint32 GetHandle() const { return mHandle; }
    void SetHandle(Uint32 handle) { mHandle = handle; }
    Uint32 GetComponentCount() const { return static_cast<Uint32>(mComponents.size()); }
    cIVYREffectInstance* GetComponent(Uint32 index) const;
    // Lets go of every component, as the manager takes the object back into its pool.
    void ClearComponents() { mComponents.clear(); }

private:
    struct sComponent
    {
        cVYREffectTransform offset;
        cKWRefPtr<cIVYREffectInstance> instance;
        Sint32 word = -1;
        Uint32 flags = 0;
    };
    struct sParameter
    {
        Uint16 offset = 0;
        Uint16 count = 0;
    };

    void _PlaceComponent(sComponent& component);
    void _TurnWithView();
    void _Post(Uint32 type, Uint32 data1, Uint32 data2, bool withObject);

    Uint32 mRefCount = 0;
    cPXString mName;
    Uint32 mManagerWords[2] = {};
    Sint32 mDescriptionIndex = -1;
    bool mbStarted = false;
    bool mbStopping = false;
    Uint32 mFlags = 0;
    Uint32 mFinishMessageType = 0;
    Uint32 mFinishData = 0;
    cVYREffectTransform mParent;
    cVYREffectTransform mLocal;
    cVYREffectTransform mEffectiveParent;
    cVYREffectTransform mEffectiveLocal;
    std::vector<sComponent> mComponents;
    Uint32 mStartMessageType = 0;
    Uint32 mStartData1 = 0;
    Uint32 mStartData2 = 0;
    std::vector<sParameter> mParameters;
    std::vector<Uint32> mParameterValues;
    Uint32 mHandle = 0;
    cKWRefPtr<cIVYREffectsManager> mpManager;
};
