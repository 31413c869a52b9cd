/*
 * Supplies a service and a hook that write each start-up and shutdown call into a log owned by the
 * test and then run a callback the test may have set. Both can share one log, which puts their
 * calls into a single sequence. Idle and tick calls go into number lists on the service instead,
 * so the log shows only start and stop.
 */
#pragma once

#include "framework/cIKWFrameWorkHook.h"
#include "framework/cKWSystemService.h"

#include <functional>
#include <string>
#include <vector>

// What happened, in order, as short words such as "init:a" or "hook:PreAppInit".
using cEventLog = std::vector<std::string>;

// A service that records its calls and runs an optional action in each.
class cRecordingService : public cKWSystemService
{
public:
    cRecordingService(Uint32 serviceId, Sint32 priority, std::string name, cEventLog* log)
        : cKWSystemService(serviceId, priority), mName(std::move(name)), mpLog(log)
    {
    }
    cRecordingService(Uint32 serviceId, Sint32 priority, Sint32 idlePriority, std::string name,
                      cEventLog* log)
        : cKWSystemService(serviceId, priority, idlePriority), mName(std::move(name)), mpLog(log)
    {
    }
    ~cRecordingService() override
    {
        // The counter belongs to the test and must outlive the service; it is how a test learns
        // that the last reference is gone.
        if (mpDeaths)
            ++*mpDeaths;
    }

    bool Init() override
    {
        Record("init");
        // The entry is written before the callback runs, so services started from within it appear
        // later in the log. Without a callback, Init succeeds.
        return onInit ? onInit() : true;
    }
    bool Shutdown() override
    {
        Record("shutdown");
        return true;
    }
    bool OnIdle(Uint32 passCount) override
    {
        idlePasses.push_back(passCount);
        if (onIdle)
            onIdle(passCount);
        return true;
    }
    bool OnTick(Uint32 tickCount) override
    {
        ticks.push_back(tickCount);
        if (onTick)
            onTick(tickCount);
        return true;
    }

    void CountDeathsIn(int* deaths) { mpDeaths = deaths; }

    std::function<bool()> onInit;
    std::function<void(Uint32)> onIdle;
    std::function<void(Uint32)> onTick;
    std::vector<Uint32> idlePasses;
    std::vector<Uint32> ticks;

private:
    void Record(const char* what)
    {
        // Tests that look only at passes hand in a null log.
        if (mpLog)
            mpLog->push_back(std::string(what) + ":" + mName);
    }

    std::string mName;
    cEventLog* mpLog;
    int* mpDeaths = nullptr;
};

// A hook in static or test-owned storage: it counts but never destroys itself, and records every
// notification under its name.
class cRecordingHook : public cIKWFrameWorkHook
{
public:
    cRecordingHook(std::string name, cEventLog* log) : mName(std::move(name)), mpLog(log) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // A refused interface leaves the caller's pointer untouched.
        if (iid != kKWUnknownIID && iid != kKWFrameWorkHookIID)
            return false;
        *out = static_cast<cIKWFrameWorkHook*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    // Stops at 0 instead of wrapping round to a huge count, so a surplus release does not show up
    // in the count.
    Uint32 Release() override { return refCount > 0 ? --refCount : 0; }

    bool PreFrameWorkInit() override { return Record("PreFrameWorkInit", preInitResult); }
    bool PreAppInit() override { return Record("PreAppInit", true); }
    bool PostFrameWorkInit() override { return Record("PostFrameWorkInit", true); }
    bool PreFrameWorkShutdown() override { return Record("PreFrameWorkShutdown", true); }
    bool PostFrameWorkShutdown() override { return Record("PostFrameWorkShutdown", true); }

    bool preInitResult = true;
    std::function<void(const std::string&)> onNotification;
    Uint32 refCount = 0;

private:
    // The result is passed in before the callback runs, so a callback that changes preInitResult
    // affects only later calls. Unlike the service, the hook needs a log that is not null.
    bool Record(const char* what, bool result)
    {
        mpLog->push_back(mName + ":" + what);
        if (onNotification)
            onNotification(what);
        return result;
    }

    std::string mName;
    cEventLog* mpLog;
};
