/*
 * Declares a list of timed steps and the object that plays it. The description holds plain step
 * data, filled either by the text parser or from a stream, and makes the instances. An instance
 * keeps its own clock, step position and current child, so several can play one description
 * independently.
 */
#pragma once

#include "effects/cIVYREffectInstance.h"
#include "effects/cVYREffectCounted.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIVYREffect;

// Named effects played one after another with timed, optionally random gaps.
class cVYREffectSequenceDescription final
    : public cVYREffectCounted<cVYREffectSequenceDescription, cIVYREffectDescription>
{
public:
    // Stored in front of a description in compiled resources to pick the class when reading, so it
    // must differ from the other kinds. 0 is taken by a null description.
    static constexpr Uint32 kKind = 6;
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kLoop = 1u << 0;
    static constexpr Uint32 kNoOverlap = 1u << 1;
    static constexpr Uint32 kHardStart = 1u << 2;

    // A fixed gap has both times equal: "wait 4" gives 4 and 4, while "play spark 2 5" gives 2 and
    // 5.
    struct sStep
    {
        Float32 minimum = 0;
        Float32 maximum = 0;
        // Empty for a wait.
        cPXString name;
    };

    bool QueryInterface(Uint32 iid, void** out) override;

    Uint32 GetKind() const override { return kKind; }
    cIVYREffectInstance* CreateInstance() override;
    // Steps are made as they are read; a stream error ends the list there.
    bool Read(cIKWReadStream& stream) override;
    bool Write(cIKWWriteStream& stream) const override;

    std::vector<sStep> steps;
    Uint32 options = 0;
};

class cVYREffectSequenceInstance final
    : public cVYREffectCounted<cVYREffectSequenceInstance, cIVYREffectInstance>
{
public:
    explicit cVYREffectSequenceInstance(cVYREffectSequenceDescription* description);
    ~cVYREffectSequenceInstance() override;

    bool QueryInterface(Uint32 iid, void** out) override;

    // A non-zero mode resumes where a stopped sequence left off.
    void Start(Uint32 mode) override;
    void Stop(Uint32 mode) override;
    // A stopped sequence still counts as active until the last lingering child is dropped.
    bool IsActive() const override { return mbActive || !mLingering.empty(); }
    void SetTransform(const cVYREffectTransform& local, const cVYREffectTransform& parent) override;
    void Update(Float32 dt) override;
    bool SetParameter(Uint32, const Uint32*, Uint32) override { return false; }
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }

    Uint32 GetStepIndex() const { return mStepIndex; }
    Float32 GetNextTime() const { return mNextTime; }
    cIVYREffect* GetChild() const { return mpChild.get(); }
    Uint32 GetLingeringCount() const { return static_cast<Uint32>(mLingering.size()); }

private:
    void _DropFinishedLingering();

    // Counted, so the steps outlive a replacement of the sequence under its name in the manager.
    cKWRefPtr<cVYREffectSequenceDescription> mpDescription;
    bool mbActive = false;
    bool mbFresh = true;
    Float32 mElapsed = 0;
    Uint32 mStepIndex = 0;
    Float32 mNextTime = 0;
    cVYREffectTransform mLocal;
    cVYREffectTransform mParent;
    Uint32 mChildStartMode;
    Uint32 mChildStopMode;
    cKWRefPtr<cIVYREffect> mpChild;
    std::vector<cKWRefPtr<cIVYREffect>> mLingering;
};
