#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWCallbackSysServiceID = 0xa76c78e7;
constexpr Uint32 kKWCallbackServerIID = 0xa76c78e8;

// What the callback server calls when a registration is due.
class cIKWCallbackTarget
{
public:
    virtual void OnCallbackDue() = 0;

protected:
    ~cIKWCallbackTarget() = default;
};

// The callback server: it times its targets on a timer thread of its own, after a delay and,
// when asked, again every period, never holding its own lock during a call. A target calls
// either on the timer thread, so that calls go on while the main thread waits in a blocking
// call (such a target must only post work from there), or on the main thread, from the next
// frame of the framework once its time has come.
class cIKWCallbackServer : public cIKWUnknown
{
public:
    // Registers the target, or replaces its registration: first call after periodMs (at least
    // 1), then every periodMs while repeating. False while the server is not running.
    virtual bool Register(cIKWCallbackTarget* target, Uint32 periodMs, bool repeat,
                          bool onMainThread) = 0;
    // Drops the target's registration and a main-thread call that is due. A call of it under way
    // on another thread is waited for, so that none comes after this returns; called from inside
    // that call, it does not wait.
    virtual bool Unregister(cIKWCallbackTarget* target) = 0;
    // Makes the main-thread calls that were due when it began; the framework's frame calls it.
    virtual void RunMainThreadCalls() = 0;
    // The timer's granularity in milliseconds (at least 1): calls due within it of each other
    // are made together instead of sleeping in between.
    virtual bool SetTimerResolution(Uint32 milliseconds) = 0;
    virtual Uint32 GetTimerResolution() const = 0;
};
