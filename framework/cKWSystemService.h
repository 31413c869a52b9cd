#pragma once

#include "framework/cIKWSystemService.h"

// The base of system services: it holds the whole object's reference count, answers the
// service interface and the base id, and does nothing in Init, Shutdown, OnIdle and OnTick. The
// count changes atomically because services are looked up from any thread.
class cKWSystemService : public cIKWSystemService
{
public:
    // The priority doubles as the per-frame priority.
    cKWSystemService(Uint32 serviceId, Sint32 priority);
    cKWSystemService(Uint32 serviceId, Sint32 priority, Sint32 idlePriority);
    virtual ~cKWSystemService() = default;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    Uint32 GetServiceID() const override { return mServiceID; }
    void SetServiceID(Uint32 serviceId) override { mServiceID = serviceId; }
    Sint32 GetServicePriority() const override { return mPriority; }
    bool IsServiceRunning() const override { return mbRunning; }
    void SetServiceRunning(bool running) override { mbRunning = running; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool OnIdle(Uint32) override { return true; }
    bool OnTick(Uint32) override { return true; }
    Sint32 GetServiceIdlePriority() const override { return mIdlePriority; }

protected:
    // Changed only through PXAtomicAdd.
    Uint32 mRefCount = 0;
    Uint32 mServiceID;
    Sint32 mPriority;
    Sint32 mIdlePriority;
    bool mbRunning = false;
};
