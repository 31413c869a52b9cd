#pragma once

#include "audio/cISndEventHandler.h"
#include "util/cKWRefPtr.h"

#include <atomic>

class cISndDataSourceManager;
class cISndEventService;

constexpr Uint32 kSndStandardEventHandlerClassID = 0x7dc495cc;

// Standard sound events: play, stop and stop at once by sound id, and the register-set events.
constexpr Uint32 kSndEventPlay = 1;
constexpr Uint32 kSndEventStop = 2;
constexpr Uint32 kSndEventNothing = 3;
constexpr Uint32 kSndEventStopNow = 4;
constexpr Uint32 kSndEventRemoveRegister = 0xa35540c;
constexpr Uint32 kSndEventSetGlobalRegister = 0xa355411;
constexpr Uint32 kSndEventRemoveGlobalRegister = 0xa355417;
constexpr Uint32 kSndEventLoadRegisterSet = 0xca3553d6;
constexpr Uint32 kSndEventUnloadRegisterSet = 0xca3553e7;
constexpr Uint32 kSndEventSetRegister = 0xea355407;

// The event service's own handler of the standard events. Only a sound it made answers the
// event as handled, so every other event still reaches the handlers behind it.
class cSndStandardEventHandler final : public cISndEventHandler
{
public:
    cSndStandardEventHandler();
    ~cSndStandardEventHandler() override;
    cSndStandardEventHandler(const cSndStandardEventHandler&) = delete;
    cSndStandardEventHandler& operator=(const cSndStandardEventHandler&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool HandleEvent(cISndEventMessage* event) override;

private:
    bool _Sound(Uint32 eventId, Uint32 soundId);

    std::atomic<Uint32> mRefCount{0};
    cKWRefPtr<cISndDataSourceManager> mpSounds;
    cKWRefPtr<cISndEventService> mpEvents;
};
