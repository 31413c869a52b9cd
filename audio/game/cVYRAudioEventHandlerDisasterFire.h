#pragma once

#include "audio/cISndEventHandler.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"

#include <atomic>

class cIKWMessageServer;
class cIVYROccupant;
class cIVYROccupantFilter;

constexpr Uint32 kVYRAudioEventHandlerDisasterFireClassID = 0x69e500bc;
constexpr Uint32 kVYRScapeFires = 0x49e4ce85;

// Makes burning buildings heard: every fire occupant of the city is a member of the "Fires"
// scape, which plays one loop per cluster of fires at its centre, a bigger one for more fires.
class cVYRAudioEventHandlerDisasterFire final : public cIKWMessageTarget,
                                                public cIVYRAudioEventHandler,
                                                public cISndEventHandler
{
public:
    cVYRAudioEventHandlerDisasterFire();
    ~cVYRAudioEventHandlerDisasterFire() override;
    cVYRAudioEventHandlerDisasterFire(const cVYRAudioEventHandlerDisasterFire&) = delete;
    cVYRAudioEventHandlerDisasterFire& operator=(const cVYRAudioEventHandlerDisasterFire&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage* message) override;
    // It plays through the scape manager and takes no sound event.
    bool HandleEvent(cISndEventMessage*) override { return false; }

private:
    static bool _Collect(cIVYROccupant* occupant, void* context);
    void _Add(cIVYROccupant* occupant);

    std::atomic<Uint32> mRefCount{0};
    bool mbInitialised = false;
    cKWRefPtr<cIVYRAudioScapeManager> mpScapes;
    cKWRefPtr<cIKWMessageServer> mpMessages;
    cKWRefPtr<cIVYROccupantFilter> mpFilter;
};
