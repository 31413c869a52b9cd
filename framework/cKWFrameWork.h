#pragma once

#include "framework/cIKWFrameWorkHook.h"
#include "framework/cIKWFrameWorkW32.h"
#include "framework/cIKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <atomic>
#include <map>
#include <vector>

class cKWCOM;
class cPXCommandLine;

// The framework's command line is the utility library's.
using cKWCommandLine = cPXCommandLine;

// The steps of the framework's life: Init runs from kKWStateNew to kKWStateStarted, the message
// loop runs in kKWStateRunning, and Shutdown steps from kKWStateStopping to kKWStateDone.
enum eKWFrameWorkState : Uint32
{
    kKWStateNew = 0,
    kKWStateCommandLine = 1,
    kKWStateCOM = 2,
    kKWStatePreServices = 3,
    kKWStateFirstBand = 4,
    kKWStateServices = 5,
    kKWStateStarted = 6,
    kKWStateRunning = 7,
    kKWStateStopping = 8,
    kKWStateServicesStopped = 9,
    kKWStatePostShutdown = 10,
    kKWStateServicesReleased = 11,
    kKWStateHooksReleased = 12,
    kKWStateCOMReleased = 13,
    kKWStateDone = 14,
};

// Runs once at framework shutdown, after the services have stopped.
using KWShutdownHookFunc = void (*)(void* argument);

// The framework object: it owns the system services, starts them in priority bands around the
// application's hooks, runs the message loop with its per-frame and tick passes, and takes
// everything down again in order. Its owner creates and deletes it; counting never does.
class cKWFrameWork : public cIKWUnknown
{
public:
    cKWFrameWork();
    virtual ~cKWFrameWork();
    cKWFrameWork(const cKWFrameWork&) = delete;
    cKWFrameWork& operator=(const cKWFrameWork&) = delete;

    // Answers the base id and kKWIIDFrameWorkW32.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Keeps a reference until shutdown. False for null, for an id already registered and from
    // shutdown on. A service added once start-up is over is started at once.
    virtual bool AddSystemService(cIKWSystemService* service);
    virtual bool RemoveSystemService(cIKWSystemService* service);
    // Registered services are found before they run; out is null on failure.
    virtual bool GetSystemService(Uint32 serviceId, Uint32 iid, void** out);
    // False for null, for a hook already added and from shutdown on.
    virtual bool AddHook(cIKWFrameWorkHook* hook);
    virtual bool RemoveHook(cIKWFrameWorkHook* hook);
    // The per-frame and tick lists run from the highest idle priority down; a new entry goes
    // after those of equal priority. A service id is listed once. Refused from shutdown on.
    virtual bool AddTickService(cIKWSystemService* service);
    virtual bool AddIdleService(cIKWSystemService* service);
    virtual bool RemoveIdleService(cIKWSystemService* service);
    virtual bool RemoveTickService(cIKWSystemService* service);
    // The program's command line as Init received it; null before.
    virtual cPXCommandLine* GetCommandLine() const;
    // Also publishes the level to the process environment as "KWFRAMEWORK_DEBUG_LEVEL".
    virtual void SetDebugLevel(Uint32 level);
    virtual Uint32 GetDebugLevel() const;
    // Ends the message loop with exitCode; safe from any thread.
    virtual void Quit(Sint32 exitCode);
    // From the first Quit on; safe from any thread. Work that would hold the loop up (a script
    // running) stops when it sees it.
    bool IsQuitting() const { return mbQuitting.load(std::memory_order_relaxed); }
    // One pass: the per-frame run with the pass count before it is raised, then on every
    // tick-period-th pass the tick run with the raised tick count.
    virtual void Tick();
    virtual void RunIdleServices(Uint32 passCount);

    bool AddFrameWorkHook(cIKWFrameWorkHook* hook) { return AddHook(hook); }
    bool AddFrameService(cIKWSystemService* service) { return AddIdleService(service); }
    bool AddToIdleList(cIKWSystemService* service) { return AddIdleService(service); }
    bool RemoveFrameService(cIKWSystemService* service) { return RemoveIdleService(service); }
    bool RemoveFromIdleList(cIKWSystemService* service) { return RemoveIdleService(service); }
    void IdlePass() { Tick(); }

    // On by default: the loop ticks on every pass instead of waiting for the next message.
    void SetIdleTicking(bool on);
    bool GetIdleTicking() const;
    // Never below 1.
    void SetTickPeriod(Uint32 period);
    Uint32 GetTickPeriod() const;
    Uint32 GetPassCount() const;
    Uint32 GetTickCount() const;

    // False when the function is null or already added, and from shutdown on.
    bool AddShutdownHook(KWShutdownHookFunc function, void* argument);
    bool RemoveShutdownHook(KWShutdownHookFunc function);

    // Init, the message loop, Shutdown; answers the exit code (-1 when start-up failed).
    Sint32 Run(cPXCommandLine* commandLine);
    bool Init(cPXCommandLine* commandLine);
    Sint32 RunMessageLoop();
    void Shutdown();
    eKWFrameWorkState GetState() const;
    Sint32 GetExitCode() const;

protected:
    // A per-frame or tick list. While a pass walks a snapshot of it, removed entries wait in
    // pendingRemovals, still referenced, until the outermost pass is over.
    struct cServiceList
    {
        std::vector<cKWRefPtr<cIKWSystemService>> services;
        bool walking = false;
        Uint32 depth = 0;
        std::vector<cKWRefPtr<cIKWSystemService>> pendingRemovals;
    };

    // One pass over a list: takes the snapshot when asked, and ends the pass on destruction,
    // also when a service throws.
    class cServiceWalk
    {
    public:
        cServiceWalk(cKWFrameWork& frameWork, cServiceList& list, bool takeSnapshot);
        ~cServiceWalk();
        cServiceWalk(const cServiceWalk&) = delete;
        cServiceWalk& operator=(const cServiceWalk&) = delete;
        const std::vector<cIKWSystemService*>& Services() const { return mServices; }

    private:
        cKWFrameWork& mFrameWork;
        cServiceList& mList;
        std::vector<cIKWSystemService*> mServices;
    };

    // The tick part of a pass: OnTick with the tick count for each service of the snapshot.
    virtual void _RunTickServices(const std::vector<cIKWSystemService*>& services,
                                  Uint32 tickCount);

    mutable cPXCriticalSection mLock;
    cServiceList mIdleList;
    cServiceList mTickList;
    Uint32 mPassCount = 0;
    Uint32 mTickCount = 0;
    Uint32 mTickPeriod;

private:
    struct cServiceEntry
    {
        cKWRefPtr<cIKWSystemService> service;
        Sint32 priority;
        Uint64 order;
        bool startAttempted;
    };
    struct cShutdownHook
    {
        KWShutdownHookFunc function;
        void* argument;
    };

    // The framework's platform interface lives inside it and counts with it.
    class cW32 : public cIKWFrameWorkW32
    {
    public:
        explicit cW32(cKWFrameWork& frameWork) : mFrameWork(frameWork) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mFrameWork.AddRef(); }
        Uint32 Release() override { return mFrameWork.Release(); }
        void* GetInstanceHandle() const override;
        void SetMainWindowHandle(void* window) override;
        void* GetMainWindowHandle() const override;

    private:
        cKWFrameWork& mFrameWork;
    };

    // Whether the main window is minimised or hidden, so that no frame needs drawing.
    bool _MainWindowAsleep() const;
    bool _AddToList(cServiceList& list, cIKWSystemService* service);
    bool _RemoveFromList(cServiceList& list, cIKWSystemService* service);
    bool _StartService(const cKWRefPtr<cIKWSystemService>& service);
    void _StartServices(Sint32 floor);
    void _StopServices();
    bool _Notify(bool (cIKWFrameWorkHook::*notification)(), bool applicationDecides);
    bool _IsStopping() const;

    Uint32 mRefCount = 0;
    std::atomic<eKWFrameWorkState> mState{kKWStateNew};
    cPXCommandLine* mpCommandLine = nullptr;
    cKWRefPtr<cKWCOM> mpCOM;
    bool mbPumpStarted = false;
    std::map<Uint32, cServiceEntry> mServices;
    Uint64 mNextServiceOrder = 0;
    bool mbServicesStarted = false;
    cKWRefPtr<cIKWFrameWorkHook> mpApplicationHook;
    std::vector<cKWRefPtr<cIKWFrameWorkHook>> mHooks;
    bool mbHooksToldOfStart = false;
    std::vector<cShutdownHook> mShutdownHooks;
    Uint32 mDebugLevel = kKWDebugLevelNone;
    bool mbIdleTicking = true;
    bool mbQuitRequested = false;
    std::atomic<bool> mbQuitting{false};
    Sint32 mExitCode = 0;
    void* mpMainWindow = nullptr;
    cW32 mW32;
};

// The framework and the application, stored by the program's main routine and cleared by the
// framework's shutdown. Both are null while absent; neither holds a reference.
cKWFrameWork* KWFrameWork();
void KWSetFrameWork(cKWFrameWork* frameWork);
cIKWUnknown* KWGetApplication();
void KWSetApplication(cIKWUnknown* application);
