#pragma once

#include "framework/cIKWCallbackServer.h"
#include "framework/cKWSystemService.h"
#include "util/cPXThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// The callback server service: it runs its timer thread from Init to Shutdown and is on the
// framework's per-frame list, whose run makes the main-thread calls. Its count is atomic, as
// clients take and drop references from the timer thread too.
class cKWCallbackServer : public cKWSystemService, public cIKWCallbackServer
{
public:
    // Below the memory and log services, above the services that start clients in their Init.
    static constexpr Sint32 kPriority = 0x7ffffffd;
    static constexpr Uint32 kDefaultResolution = 1;

    cKWCallbackServer();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;

    bool Register(cIKWCallbackTarget* target, Uint32 periodMs, bool repeat,
                  bool onMainThread) override;
    bool Unregister(cIKWCallbackTarget* target) override;
    void RunMainThreadCalls() override;
    bool SetTimerResolution(Uint32 milliseconds) override;
    Uint32 GetTimerResolution() const override;

private:
    struct sEntry
    {
        cIKWCallbackTarget* target;
        Uint64 dueNanoseconds;
        Uint64 periodNanoseconds;
        bool repeat;
        bool onMainThread;
    };

    ~cKWCallbackServer() override;

    static Uint32 _ThreadMain(void* server);
    void _Run();
    void _Stop();

    std::atomic<Uint32> mCount{0};
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::condition_variable mCallEnded;
    std::vector<sEntry> mEntries;
    cPXThread mThread;
    std::thread::id mThreadId;
    bool mbStopping = false;
    bool mbAccepting = false;
    cIKWCallbackTarget* mpCalling = nullptr;
    // Main-thread targets whose time has come, in that order, and the one being called.
    std::vector<cIKWCallbackTarget*> mMainThreadDue;
    cIKWCallbackTarget* mpMainThreadCalling = nullptr;
    std::thread::id mMainThreadId;
    Uint32 mResolution = kDefaultResolution;
};
