#pragma once

#include "framework/KWFrameWorkIDs.h"

// A service registered with the framework under a 32-bit id and a signed priority. The
// framework starts services in priority order, gives those on its per-frame list OnIdle on every
// pass and those on its tick list OnTick on every tick-period-th pass, and stops them at exit.
class cIKWSystemService : public cIKWUnknown
{
public:
    virtual Uint32 GetServiceID() const = 0;
    virtual void SetServiceID(Uint32 serviceId) = 0;
    virtual Sint32 GetServicePriority() const = 0;
    virtual bool IsServiceRunning() const = 0;
    virtual void SetServiceRunning(bool running) = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool OnIdle(Uint32 passCount) = 0;
    virtual bool OnTick(Uint32 tickCount) = 0;
    // Orders the per-frame and tick lists, highest first.
    virtual Sint32 GetServiceIdlePriority() const = 0;
};
