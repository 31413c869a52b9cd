#include "framework/cKWFrameWork.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWCOM.h"
#include "framework/cKWMemoryService.h"
#include "platform/PXMessagePump.h"
#include "platform/PXModule.h"
#include "platform/PXPlatformWindow.h"
#include "util/PXSystemInfo.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

namespace
{

// The longest an idle pass waits for a message before the next pass.
constexpr Uint32 kIdlePassPauseMilliseconds = 1;

std::atomic<cKWFrameWork*> gFrameWork{nullptr};
std::atomic<cIKWUnknown*> gApplication{nullptr};

} // namespace

cKWFrameWork* KWFrameWork()
{
    return gFrameWork.load();
}

void KWSetFrameWork(cKWFrameWork* frameWork)
{
    gFrameWork.store(frameWork);
}

cIKWUnknown* KWGetApplication()
{
    return gApplication.load();
}

void KWSetApplication(cIKWUnknown* application)
{
    gApplication.store(application);
}

cKWFrameWork::cKWFrameWork() : mTickPeriod(kKWDefaultTickPeriod), mW32(*this)
{
    AddSystemService(new cKWMemoryService());
}

cKWFrameWork::~cKWFrameWork()
{
    if (mState > kKWStateNew && mState < kKWStateStopping)
        Shutdown();
    KWInvalidateServiceCaches();
    cKWFrameWork* self = this;
    gFrameWork.compare_exchange_strong(self, nullptr);
}

bool cKWFrameWork::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(this);
    else if (iid == kKWIIDFrameWorkW32)
        *out = static_cast<cIKWFrameWorkW32*>(&mW32);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWFrameWork::AddRef()
{
    cPXCriticalSectionLock lock(mLock);
    return ++mRefCount;
}

Uint32 cKWFrameWork::Release()
{
    cPXCriticalSectionLock lock(mLock);
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount;
}

// System services

bool cKWFrameWork::_IsStopping() const
{
    return mState >= kKWStateStopping;
}

bool cKWFrameWork::AddSystemService(cIKWSystemService* service)
{
    if (!service)
        return false;
    cKWRefPtr<cIKWSystemService> held(service);
    bool startNow;
    {
        cPXCriticalSectionLock lock(mLock);
        if (_IsStopping())
            return false;
        const Uint32 serviceId = service->GetServiceID();
        if (mServices.count(serviceId))
            return false;
        startNow = mbServicesStarted;
        mServices.emplace(serviceId, cServiceEntry{held, service->GetServicePriority(),
                                                   mNextServiceOrder++, startNow});
    }
    return !startNow || _StartService(held);
}

bool cKWFrameWork::RemoveSystemService(cIKWSystemService* service)
{
    cKWRefPtr<cIKWSystemService> released;
    {
        cPXCriticalSectionLock lock(mLock);
        if (!service)
            return false;
        const auto found = mServices.find(service->GetServiceID());
        if (found == mServices.end() || found->second.service.get() != service)
            return false;
        released = found->second.service;
        mServices.erase(found);
    }
    KWInvalidateServiceCaches();
    return true;
}

bool cKWFrameWork::GetSystemService(Uint32 serviceId, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWSystemService> service;
    {
        cPXCriticalSectionLock lock(mLock);
        const auto found = mServices.find(serviceId);
        if (found == mServices.end())
            return false;
        service = found->second.service;
    }
    if (service->QueryInterface(iid, out))
        return true;
    *out = nullptr;
    return false;
}

bool cKWFrameWork::_StartService(const cKWRefPtr<cIKWSystemService>& service)
{
    if (service->Init())
    {
        service->SetServiceRunning(true);
        return true;
    }
    const Uint32 serviceId = service->GetServiceID();
    KWLogError("Error: cKWFrameWork::_StartService : Init failed for service %08x\n", serviceId);
    // Let it undo what it did before failing, then take it off everything it may have joined.
    service->Shutdown();
    RemoveIdleService(service.get());
    RemoveTickService(service.get());
    RemoveSystemService(service.get());
    return false;
}

void cKWFrameWork::_StartServices(Sint32 floor)
{
    // A service may add others from its Init: pick the next one afresh each time, so that
    // late additions of this band or of an earlier one start in priority order too.
    for (;;)
    {
        cKWRefPtr<cIKWSystemService> next;
        {
            cPXCriticalSectionLock lock(mLock);
            cServiceEntry* best = nullptr;
            for (auto& [serviceId, entry] : mServices)
            {
                if (entry.startAttempted || entry.priority < floor)
                    continue;
                if (!best || entry.priority > best->priority ||
                    (entry.priority == best->priority && entry.order < best->order))
                    best = &entry;
            }
            if (!best)
                return;
            best->startAttempted = true;
            next = best->service;
        }
        _StartService(next);
    }
}

void cKWFrameWork::_StopServices()
{
    std::vector<cServiceEntry> entries;
    {
        cPXCriticalSectionLock lock(mLock);
        for (const auto& [serviceId, entry] : mServices)
            entries.push_back(entry);
    }
    // The reverse of the start order: lowest priority first, later additions first.
    std::sort(entries.begin(), entries.end(),
              [](const cServiceEntry& a, const cServiceEntry& b)
              { return a.priority != b.priority ? a.priority < b.priority : a.order > b.order; });
    for (const cServiceEntry& entry : entries)
    {
        if (!entry.service->IsServiceRunning())
            continue;
        if (!entry.service->Shutdown())
            KWLogError("Error: cKWFrameWork::_StopServices : Shutdown failed for service %08x\n",
                       entry.service->GetServiceID());
        entry.service->SetServiceRunning(false);
    }
}

// Per-frame and tick lists

bool cKWFrameWork::_AddToList(cServiceList& list, cIKWSystemService* service)
{
    if (!service)
        return false;
    cPXCriticalSectionLock lock(mLock);
    if (_IsStopping())
        return false;
    const Uint32 serviceId = service->GetServiceID();
    for (const auto& listed : list.services)
    {
        if (listed->GetServiceID() == serviceId)
            return false;
    }
    const Sint32 priority = service->GetServiceIdlePriority();
    const auto before = std::find_if(list.services.begin(), list.services.end(),
                                     [priority](const cKWRefPtr<cIKWSystemService>& listed)
                                     { return listed->GetServiceIdlePriority() < priority; });
    list.services.insert(before, cKWRefPtr<cIKWSystemService>(service));
    return true;
}

bool cKWFrameWork::_RemoveFromList(cServiceList& list, cIKWSystemService* service)
{
    cKWRefPtr<cIKWSystemService> released;
    cPXCriticalSectionLock lock(mLock);
    const auto found = std::find_if(list.services.begin(), list.services.end(),
                                    [service](const cKWRefPtr<cIKWSystemService>& listed)
                                    { return listed.get() == service; });
    if (!service || found == list.services.end())
        return false;
    // A pass may be calling it right now: keep it alive until the outermost pass ends.
    if (list.depth > 0)
        list.pendingRemovals.push_back(std::move(*found));
    else
        released = std::move(*found);
    list.services.erase(found);
    return true;
}

bool cKWFrameWork::AddTickService(cIKWSystemService* service)
{
    return _AddToList(mTickList, service);
}

bool cKWFrameWork::AddIdleService(cIKWSystemService* service)
{
    return _AddToList(mIdleList, service);
}

bool cKWFrameWork::RemoveIdleService(cIKWSystemService* service)
{
    return _RemoveFromList(mIdleList, service);
}

bool cKWFrameWork::RemoveTickService(cIKWSystemService* service)
{
    return _RemoveFromList(mTickList, service);
}

cKWFrameWork::cServiceWalk::cServiceWalk(cKWFrameWork& frameWork, cServiceList& list,
                                         bool takeSnapshot)
    : mFrameWork(frameWork), mList(list)
{
    cPXCriticalSectionLock lock(mFrameWork.mLock);
    ++mList.depth;
    if (!takeSnapshot)
        return;
    mList.walking = true;
    mServices.reserve(mList.services.size());
    for (const auto& service : mList.services)
        mServices.push_back(service.get());
    mList.walking = false;
}

cKWFrameWork::cServiceWalk::~cServiceWalk()
{
    std::vector<cKWRefPtr<cIKWSystemService>> released;
    cPXCriticalSectionLock lock(mFrameWork.mLock);
    if (mList.depth == 1)
        released.swap(mList.pendingRemovals);
    --mList.depth;
}

void cKWFrameWork::RunIdleServices(Uint32 passCount)
{
    cServiceWalk walk(*this, mIdleList, true);
    for (cIKWSystemService* service : walk.Services())
        service->OnIdle(passCount);
}

void cKWFrameWork::Tick()
{
    Uint32 passCount;
    {
        cPXCriticalSectionLock lock(mLock);
        passCount = mPassCount++;
    }
    RunIdleServices(passCount);
    Uint32 tickCount = 0;
    bool due;
    {
        cPXCriticalSectionLock lock(mLock);
        due = (passCount + 1) % mTickPeriod == 0;
        if (due)
            tickCount = ++mTickCount;
    }
    cServiceWalk walk(*this, mTickList, due);
    _RunTickServices(walk.Services(), tickCount);
}

void cKWFrameWork::_RunTickServices(const std::vector<cIKWSystemService*>& services,
                                    Uint32 tickCount)
{
    for (cIKWSystemService* service : services)
        service->OnTick(tickCount);
}

void cKWFrameWork::SetIdleTicking(bool on)
{
    cPXCriticalSectionLock lock(mLock);
    mbIdleTicking = on;
}

bool cKWFrameWork::GetIdleTicking() const
{
    cPXCriticalSectionLock lock(mLock);
    return mbIdleTicking;
}

void cKWFrameWork::SetTickPeriod(Uint32 period)
{
    cPXCriticalSectionLock lock(mLock);
    mTickPeriod = std::max<Uint32>(period, 1);
}

Uint32 cKWFrameWork::GetTickPeriod() const
{
    cPXCriticalSectionLock lock(mLock);
    return mTickPeriod;
}

Uint32 cKWFrameWork::GetPassCount() const
{
    cPXCriticalSectionLock lock(mLock);
    return mPassCount;
}

Uint32 cKWFrameWork::GetTickCount() const
{
    cPXCriticalSectionLock lock(mLock);
    return mTickCount;
}

// Hooks

bool cKWFrameWork::AddHook(cIKWFrameWorkHook* hook)
{
    if (!hook)
        return false;
    cPXCriticalSectionLock lock(mLock);
    if (_IsStopping() || hook == mpApplicationHook.get())
        return false;
    for (const auto& listed : mHooks)
    {
        if (listed.get() == hook)
            return false;
    }
    mHooks.emplace_back(hook);
    return true;
}

bool cKWFrameWork::RemoveHook(cIKWFrameWorkHook* hook)
{
    cKWRefPtr<cIKWFrameWorkHook> released;
    cPXCriticalSectionLock lock(mLock);
    const auto found =
        std::find_if(mHooks.begin(), mHooks.end(),
                     [hook](const cKWRefPtr<cIKWFrameWorkHook>& listed) { return listed == hook; });
    if (!hook || found == mHooks.end())
        return false;
    released = std::move(*found);
    mHooks.erase(found);
    return true;
}

bool cKWFrameWork::_Notify(bool (cIKWFrameWorkHook::*notification)(), bool applicationDecides)
{
    if (mpApplicationHook && !((*mpApplicationHook).*notification)() && applicationDecides)
        return false;
    std::vector<cKWRefPtr<cIKWFrameWorkHook>> hooks;
    {
        cPXCriticalSectionLock lock(mLock);
        hooks = mHooks;
    }
    for (const auto& hook : hooks)
        ((*hook).*notification)();
    return true;
}

bool cKWFrameWork::AddShutdownHook(KWShutdownHookFunc function, void* argument)
{
    if (!function)
        return false;
    cPXCriticalSectionLock lock(mLock);
    if (_IsStopping())
        return false;
    for (const cShutdownHook& hook : mShutdownHooks)
    {
        if (hook.function == function)
            return false;
    }
    mShutdownHooks.push_back(cShutdownHook{function, argument});
    return true;
}

bool cKWFrameWork::RemoveShutdownHook(KWShutdownHookFunc function)
{
    cPXCriticalSectionLock lock(mLock);
    const auto found =
        std::find_if(mShutdownHooks.begin(), mShutdownHooks.end(),
                     [function](const cShutdownHook& hook) { return hook.function == function; });
    if (found == mShutdownHooks.end())
        return false;
    mShutdownHooks.erase(found);
    return true;
}

// Settings

cPXCommandLine* cKWFrameWork::GetCommandLine() const
{
    return mpCommandLine;
}

void cKWFrameWork::SetDebugLevel(Uint32 level)
{
    cPXCriticalSectionLock lock(mLock);
    mDebugLevel = level;
    PXSetEnvironmentVariable("KWFRAMEWORK_DEBUG_LEVEL", std::to_string(level).c_str());
}

Uint32 cKWFrameWork::GetDebugLevel() const
{
    cPXCriticalSectionLock lock(mLock);
    return mDebugLevel;
}

eKWFrameWorkState cKWFrameWork::GetState() const
{
    return mState;
}

Sint32 cKWFrameWork::GetExitCode() const
{
    return mExitCode;
}

// Life cycle

Sint32 cKWFrameWork::Run(cPXCommandLine* commandLine)
{
    if (Init(commandLine))
        RunMessageLoop();
    Shutdown();
    return mExitCode;
}

bool cKWFrameWork::Init(cPXCommandLine* commandLine)
{
    if (mState != kKWStateNew)
        return false;
    mpCommandLine = commandLine;
    mState = kKWStateCommandLine;

    mpCOM = new cKWCOM();
    KWSetCOM(mpCOM.get());
    mState = kKWStateCOM;

    const bool pumpStarted = PXMessagePumpStart();
    {
        cPXCriticalSectionLock lock(mLock);
        mbPumpStarted = pumpStarted;
    }
    if (!pumpStarted)
    {
        KWLogError("Error: cKWFrameWork::Init : Failed to start the message pump\n");
        mExitCode = kKWStartupFailedExitCode;
        return false;
    }
    if (cIKWUnknown* application = KWGetApplication())
    {
        void* hook = nullptr;
        if (application->QueryInterface(kKWFrameWorkHookIID, &hook))
            mpApplicationHook.Attach(static_cast<cIKWFrameWorkHook*>(hook));
        // The application hears every notification first; it must not hear one twice.
        RemoveHook(mpApplicationHook.get());
    }
    if (!_Notify(&cIKWFrameWorkHook::PreFrameWorkInit, true))
    {
        mExitCode = kKWStartupFailedExitCode;
        return false;
    }
    mbHooksToldOfStart = true;
    mState = kKWStatePreServices;

    _StartServices(kKWFirstBandFloor);
    mState = kKWStateFirstBand;
    _Notify(&cIKWFrameWorkHook::PreAppInit, false);
    _StartServices(kKWApplicationBandFloor);
    _StartServices(INT_MIN);
    {
        cPXCriticalSectionLock lock(mLock);
        mbServicesStarted = true;
    }
    mState = kKWStateServices;

    _Notify(&cIKWFrameWorkHook::PostFrameWorkInit, false);
    mState = kKWStateStarted;
    return true;
}

bool cKWFrameWork::_MainWindowAsleep() const
{
    auto* window = static_cast<sPXWindow*>(mW32.GetMainWindowHandle());
    return window && (PXIsWindowMinimized(window) || !PXIsWindowVisible(window));
}

Sint32 cKWFrameWork::RunMessageLoop()
{
    if (mState != kKWStateStarted)
        return mExitCode;
    mState = kKWStateRunning;
    for (;;)
    {
        {
            cPXCriticalSectionLock lock(mLock);
            if (mbQuitRequested)
                break;
        }
        PXMessage message;
        bool quit = false;
        while (PXPeekMessage(message))
        {
            if (message.type == kPXMessageQuit)
            {
                mExitCode = static_cast<Sint32>(message.param);
                quit = true;
                break;
            }
            PXDispatchMessage(message);
        }
        if (quit)
            break;
        // A minimised or hidden main window shows no frames: its next message wakes the loop.
        // Otherwise each idle pass gives the processor back for a moment when no message
        // waits, so a pass that finds nothing due does not spin a core.
        if (!GetIdleTicking() || _MainWindowAsleep())
            PXWaitMessage();
        else
        {
            Tick();
            PXWaitMessageTimeout(kIdlePassPauseMilliseconds);
        }
    }
    return mExitCode;
}

void cKWFrameWork::Quit(Sint32 exitCode)
{
    mbQuitting = true;
    cPXCriticalSectionLock lock(mLock);
    // Through the pump when it runs, so that a loop waiting for a message wakes up.
    if (mbPumpStarted && PXPostQuitMessage(exitCode))
        return;
    mbQuitRequested = true;
    mExitCode = exitCode;
}

void cKWFrameWork::Shutdown()
{
    if (_IsStopping())
        return;
    mState = kKWStateStopping;
    if (mbHooksToldOfStart)
        _Notify(&cIKWFrameWorkHook::PreFrameWorkShutdown, false);

    _StopServices();
    mState = kKWStateServicesStopped;

    if (mbHooksToldOfStart)
        _Notify(&cIKWFrameWorkHook::PostFrameWorkShutdown, false);
    std::vector<cShutdownHook> shutdownHooks;
    {
        cPXCriticalSectionLock lock(mLock);
        shutdownHooks.swap(mShutdownHooks);
    }
    for (const cShutdownHook& hook : shutdownHooks)
        hook.function(hook.argument);
    mState = kKWStatePostShutdown;

    {
        std::map<Uint32, cServiceEntry> services;
        cServiceList idleList;
        cServiceList tickList;
        {
            cPXCriticalSectionLock lock(mLock);
            services.swap(mServices);
            idleList.services.swap(mIdleList.services);
            idleList.pendingRemovals.swap(mIdleList.pendingRemovals);
            tickList.services.swap(mTickList.services);
            tickList.pendingRemovals.swap(mTickList.pendingRemovals);
        }
        KWInvalidateServiceCaches();
    }
    mState = kKWStateServicesReleased;

    {
        std::vector<cKWRefPtr<cIKWFrameWorkHook>> hooks;
        {
            cPXCriticalSectionLock lock(mLock);
            hooks.swap(mHooks);
        }
        mpApplicationHook.Reset();
    }
    mState = kKWStateHooksReleased;

    if (mpCOM)
    {
        mpCOM->ReleaseLibraries();
        cIKWCOM* com = mpCOM.get();
        if (KWGetCOM() == com)
            KWSetCOM(nullptr);
        mpCOM.Reset();
    }
    bool pumpStarted;
    {
        cPXCriticalSectionLock lock(mLock);
        pumpStarted = mbPumpStarted;
        mbPumpStarted = false;
    }
    if (pumpStarted)
        PXMessagePumpStop();
    mState = kKWStateCOMReleased;

    if (KWFrameWork() == this)
    {
        KWSetFrameWork(nullptr);
        KWSetApplication(nullptr);
    }
    KWInvalidateServiceCaches();
    mState = kKWStateDone;
}

// The platform interface

bool cKWFrameWork::cW32::QueryInterface(Uint32 iid, void** out)
{
    return mFrameWork.QueryInterface(iid, out);
}

void* cKWFrameWork::cW32::GetInstanceHandle() const
{
    return PXModuleProgram();
}

void cKWFrameWork::cW32::SetMainWindowHandle(void* window)
{
    cPXCriticalSectionLock lock(mFrameWork.mLock);
    mFrameWork.mpMainWindow = window;
}

void* cKWFrameWork::cW32::GetMainWindowHandle() const
{
    cPXCriticalSectionLock lock(mFrameWork.mLock);
    return mFrameWork.mpMainWindow;
}
