#pragma once

#include "app/cIVYRAnimationTickManager.h"
#include "framework/cKWSystemService.h"

#include <vector>

// The animation clock of the game and of the region screen: a system service that each drawn
// frame ticks. Elapsed time comes from the program's clock source, so tests can drive it.
class cVYRAnimationTickManager : public cKWSystemService, public cIVYRAnimationTickManager
{
public:
    static constexpr Uint32 kBandCount = 4;
    static constexpr Uint32 kMinElapsedMicroseconds = 2000;
    static constexpr Uint32 kMaxElapsedMicroseconds = 500000;
    static constexpr Uint32 kDefaultStepMicroseconds = 100000;

    cVYRAnimationTickManager();

    static cIKWUnknown* Create();
    // The band of a priority: 0 for 192 and above, 1 for 128, 2 for 64, 3 below.
    static Uint32 GetBand(Uint32 priority);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool AddTickTarget(cIKWMessageTarget* target, Uint32 priority) override;
    bool RemoveTickTarget(cIKWMessageTarget* target, Uint32 priority) override;
    void Tick() override;
    bool IsPaused() const override { return mbPaused; }
    void SetPaused(bool paused) override { mbPaused = paused; }
    void Suspend(bool suspend) override;
    void SetStepTime(Uint32 microseconds) override { mStepMicroseconds = microseconds; }
    void RequestStep() override;
    Uint32 GetCurrentFrame() const override { return mFrame; }
    Uint64 GetAnimationClock() const override { return mClock; }

private:
    struct sChange
    {
        bool add;
        cIKWMessageTarget* target;
        Uint32 priority;
    };

    bool _Request(const sChange& change);
    bool _Apply(const sChange& change);
    void _Deliver(Uint64 now, bool stepped);

    std::vector<cIKWMessageTarget*> mBands[kBandCount];
    Uint64 mBandLastRun[kBandCount] = {};
    std::vector<sChange> mPending;
    bool mbDelivering = false;
    bool mbPaused = false;
    Uint32 mSuspendCount = 0;
    bool mbStepRequested = false;
    Uint32 mStepMicroseconds = kDefaultStepMicroseconds;
    Uint32 mFrame = 0;
    Uint64 mClock = 0;
    Uint64 mLastTick = 0;
};
