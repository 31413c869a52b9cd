/*
 * Turns monotonic time into an animation clock and passes one message per tick to the registered
 * targets, band by band. Additions and removals share one path, which changes the bands at once
 * or, during a delivery, queues the change until the delivery ends. Init has to run before the
 * first Tick, because it sets the time stamps from which elapsed time is measured. The bands hold
 * plain pointers without taking references, so a target must be removed before it is destroyed.
 */
#include "app/cVYRAnimationTickManager.h"

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "util/PXClock.h"

#include <algorithm>
#include <bit>

namespace
{

constexpr Sint32 kPriority = 0;

Uint64 _NowMicroseconds()
{
    return PXGetClockSource().GetMonotonicNanoseconds() / 1000;
}

} // namespace

cVYRAnimationTickManager::cVYRAnimationTickManager()
    : cKWSystemService(kVYRAnimationTickManagerSysServiceId, kPriority)
{
}

cIKWUnknown* cVYRAnimationTickManager::Create()
{
    return static_cast<cIVYRAnimationTickManager*>(new cVYRAnimationTickManager());
}

Uint32 cVYRAnimationTickManager::GetBand(Uint32 priority)
{
    return priority >= 0xc0 ? 0 : priority >= 0x80 ? 1 : priority >= 0x40 ? 2 : 3;
}

bool cVYRAnimationTickManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRAnimationTickManagerIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIVYRAnimationTickManager*>(this);
    AddRef();
    return true;
}

Uint32 cVYRAnimationTickManager::AddRef()
{
    // The count lives in cKWSystemService; calls made through the tick manager interface end up
    // there too.
    return cKWSystemService::AddRef();
}

Uint32 cVYRAnimationTickManager::Release()
{
    return cKWSystemService::Release();
}

bool cVYRAnimationTickManager::Init()
{
    mLastTick = _NowMicroseconds();
    std::fill(std::begin(mBandLastRun), std::end(mBandLastRun), mLastTick);
    return true;
}

bool cVYRAnimationTickManager::Shutdown()
{
    for (std::vector<cIKWMessageTarget*>& band : mBands)
        band.clear();
    mPending.clear();
    return true;
}

bool cVYRAnimationTickManager::AddTickTarget(cIKWMessageTarget* target, Uint32 priority)
{
    return _Request({true, target, priority});
}

bool cVYRAnimationTickManager::RemoveTickTarget(cIKWMessageTarget* target, Uint32 priority)
{
    return _Request({false, target, priority});
}

bool cVYRAnimationTickManager::_Request(const sChange& change)
{
    if (!change.target)
        return false;
    if (!mbDelivering)
        return _Apply(change);
    // The answer is true for a queued request even if it turns out to change nothing, since the
    // bands are not looked at until the delivery is over.
    mPending.push_back(change);
    return true;
}

bool cVYRAnimationTickManager::_Apply(const sChange& change)
{
    bool changed = false;
    for (Uint32 band = 0; band < kBandCount; ++band)
    {
        // The all-bands value matches every band for a removal and none for an addition. Without
        // this case GetBand would put 0xffffffff into band 0.
        const bool named =
            change.priority == kVYRAllTickBands ? !change.add : GetBand(change.priority) == band;
        if (!named)
            continue;
        std::vector<cIKWMessageTarget*>& targets = mBands[band];
        const auto found = std::find(targets.begin(), targets.end(), change.target);
        if (change.add && found == targets.end())
        {
            targets.push_back(change.target);
            changed = true;
        }
        else if (!change.add && found != targets.end())
        {
            targets.erase(found);
            changed = true;
        }
    }
    return changed;
}

void cVYRAnimationTickManager::Suspend(bool suspend)
{
    if (suspend)
        ++mSuspendCount;
    else if (mSuspendCount > 0)
        --mSuspendCount;
}

void cVYRAnimationTickManager::RequestStep()
{
    // The suspension added here stays after the step, so the caller has to take it away with
    // Suspend(false) to run again. Several requests before the next Tick merge into one step, as
    // they set the same flag.
    if (!mbPaused && mSuspendCount == 0)
        Suspend(true);
    mbStepRequested = true;
}

void cVYRAnimationTickManager::Tick()
{
    const Uint64 now = _NowMicroseconds();
    if (mbPaused || mSuspendCount > 0)
    {
        // A stopped clock must not jump by the whole pause once it runs again.
        const Uint64 pause = now - mLastTick;
        for (Uint64& last : mBandLastRun)
            last += pause;
        mLastTick = now;
        if (!mbStepRequested)
            return;
        mbStepRequested = false;
        mClock += mStepMicroseconds;
        _Deliver(now, true);
        return;
    }
    // After a long stall the clock advances by the upper limit at most, and after a very short
    // frame by the lower limit at least, so it can drift from real time.
    mClock += std::clamp<Uint64>(now - mLastTick, kMinElapsedMicroseconds, kMaxElapsedMicroseconds);
    mLastTick = now;
    _Deliver(now, false);
}

void cVYRAnimationTickManager::_Deliver(Uint64 now, bool stepped)
{
    // Without a message the tick is not counted as a frame and the band stamps stay, though the
    // caller has already advanced the clock.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
    if (!message)
        return;
    ++mFrame;
    mbDelivering = true;
    for (Uint32 band = 0; band < kBandCount; ++band)
    {
        // A step reports its full length, unclamped, whatever time has really passed. With the
        // initial step of 100000, word 2 holds 100000 and word 3 the bits of 100.0.
        const Uint64 elapsed =
            stepped ? mStepMicroseconds
                    : std::clamp<Uint64>(now - mBandLastRun[band], kMinElapsedMicroseconds,
                                         kMaxElapsedMicroseconds);
        mBandLastRun[band] = now;
        const Uint32 microseconds = static_cast<Uint32>(elapsed);
        message->SetDataPointer(1, static_cast<cIVYRAnimationTickManager*>(this));
        message->SetData(2, microseconds);
        message->SetData(3, std::bit_cast<Uint32>(static_cast<Float32>(microseconds * 0.001)));
        // A copy, since a target may ask to be removed while it is served.
        const std::vector<cIKWMessageTarget*> targets = mBands[band];
        // A target whose removal was requested earlier in this delivery is still called if its
        // turn is yet to come, so it must stay alive until the delivery ends.
        for (cIKWMessageTarget* target : targets)
            target->DoMessage(message);
    }
    mbDelivering = false;
    // Changes are applied in the order they were requested, so an addition followed by a removal
    // of the same target leaves it out.
    std::vector<sChange> pending;
    pending.swap(mPending);
    for (const sChange& change : pending)
        _Apply(change);
}
