#pragma once

#include "framework/cIKWCallbackServer.h"
#include "util/cKWRefPtr.h"

#include <mutex>

// A timed callback through the framework's callback server. It starts stopped with a period of
// 1000 ms. While it runs it holds a reference to the object given to Start (its owner, as a
// rule), and the server calls the function with the context: once after the delay (StartOnce;
// the client counts as stopped before the call, so the call may start it again) or every period
// until stopped (Start). After Stop, or the destructor, no call is made and none is under way,
// unless Stop came from inside the call itself.
//
// The calls come on the timer thread (what must run while the main thread blocks: the sound
// engine's update and fades, a socket's connect time-out, the resource folders' rescans, and
// controls that only post a window message) or on the main thread, from the framework's frame
// (window and tool timers that act on their window directly).
class cKWCallbackClient final : private cIKWCallbackTarget
{
public:
    using tCallback = void (*)(void* context);
    enum class eThread
    {
        kTimer,
        kMain,
    };

    static constexpr Uint32 kDefaultPeriod = 1000;

    explicit cKWCallbackClient(eThread thread = eThread::kTimer) : mThread(thread) {}
    ~cKWCallbackClient();
    cKWCallbackClient(const cKWCallbackClient&) = delete;
    cKWCallbackClient& operator=(const cKWCallbackClient&) = delete;

    bool SetCallback(tCallback callback, void* context);
    // A period of 0 keeps the stored one. False when already running, without a callback or
    // when there is no callback server or it refuses; keepAlive is then not held.
    bool Start(Uint32 periodMs, cIKWUnknown* keepAlive);
    bool StartOnce(Uint32 delayMs, cIKWUnknown* keepAlive);
    // Always true.
    bool Stop();
    bool IsRunning() const;

    // Stores the period (0 keeps it); a running client starts over with it.
    bool SetPeriod(Uint32 periodMs);
    bool SetInterval(Uint32 periodMs) { return SetPeriod(periodMs); }
    Uint32 GetPeriod() const;

    // The timer server's one setting, its granularity in milliseconds: false, and 0 reported,
    // without a callback server.
    bool SetTimerSetting(Uint32 value);
    Uint32 GetTimerSetting() const;

    // The framework's callback server; null when there is none.
    static cIKWCallbackServer* GetCallbackServer();

private:
    bool _Start(Uint32 periodMs, cIKWUnknown* keepAlive, bool repeat);
    void OnCallbackDue() override;

    const eThread mThread;
    mutable std::mutex mLock;
    tCallback mpCallback = nullptr;
    void* mpContext = nullptr;
    Uint32 mPeriod = kDefaultPeriod;
    bool mbRunning = false;
    bool mbRepeat = false;
    cKWRefPtr<cIKWUnknown> mpKeepAlive;
    cKWRefPtr<cIKWCallbackServer> mpServer;
};
