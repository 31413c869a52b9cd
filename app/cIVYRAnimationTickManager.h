#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageTarget;

constexpr Uint32 kVYRAnimationTickManagerCID = 0xa9c73857;
constexpr Uint32 kVYRAnimationTickManagerSysServiceId = 0x86ad10ec;
constexpr Uint32 kVYRAnimationTickManagerIID = 0x86ad10ed;
// Data word 1: the tick manager; word 2: microseconds since the target's band last ran, clamped
// to 2000..500000; word 3: the same in milliseconds, as the bits of a Float32.
constexpr Uint32 kVYRMessageAnimationTick = 0x86ad10ee;
// A priority that names every band of a removal.
constexpr Uint32 kVYRAllTickBands = 0xffffffff;

// Hands kVYRMessageAnimationTick to its targets once per drawn frame, in four bands by priority
// (192 and above first, then 128, 64 and below 64). Targets added or removed while a tick is
// delivered take effect after it.
class cIVYRAnimationTickManager : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // True when the target was not yet in the priority's band.
    virtual bool AddTickTarget(cIKWMessageTarget* target, Uint32 priority) = 0;
    // kVYRAllTickBands removes the target from every band.
    virtual bool RemoveTickTarget(cIKWMessageTarget* target, Uint32 priority) = 0;
    // Advances the animation clock and delivers one tick, unless paused or suspended.
    virtual void Tick() = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // Counted: true adds a suspension, false takes one away.
    virtual void Suspend(bool suspend) = 0;
    // Animation-clock microseconds that one requested step advances (100000 at first).
    virtual void SetStepTime(Uint32 microseconds) = 0;
    // The next tick of a stopped manager advances by one step and is delivered; a running
    // manager is suspended first.
    virtual void RequestStep() = 0;
    // Ticks delivered so far.
    virtual Uint32 GetCurrentFrame() const = 0;
    // Microseconds of animation time.
    virtual Uint64 GetAnimationClock() const = 0;
};
