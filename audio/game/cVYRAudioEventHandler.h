#pragma once

#include "audio/cISndEventHandler.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWWinMsgTarget.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

#include <atomic>
#include <cstdint>
#include <list>

class cIKWMessageServer;
class cIKWWin;
class cIPXRadio;
class cISndEventService;
class cISndUpdatable;

constexpr Uint32 kVYRAudioEventHandlerClassID = 0xbdb6171e;

// Sent at once, word 1 the new simulation speed, for sound programs that follow the speed.
constexpr Uint32 kSndEventGameSpeed = 0x0baab7a4;
// The torch tool: picked up, put away, flame switched (word 1 on), and the drag's cursor x, y
// and time stamp in milliseconds in words 1 to 3.
constexpr Uint32 kSndEventTorchSelected = 0x2a106113;
constexpr Uint32 kSndEventTorchDeselected = 0x8a10611a;
constexpr Uint32 kSndEventTorchActive = 0xaa96fe8f;
constexpr Uint32 kSndEventTorchDragBegin = 0x8a10611d;
constexpr Uint32 kSndEventTorchDragMove = 0x4a106126;
constexpr Uint32 kSndEventTorchDragEnd = 0x0a106122;

constexpr Uint32 kScapeCrowdCheer = 0x49de8a94;
constexpr Uint32 kScapeCrowdBoo = 0xa9de8b59;
constexpr Uint32 kScapeRoadCrew = 0xaa62c82a;
constexpr Uint32 kScapeRoadCrewAlt = 0xea62c800;
constexpr Uint32 kSndModalClickSound = 0xaa62c9d5;
constexpr Uint32 kSndDispatchBegin = 0x29d99e9e;
constexpr Uint32 kSndDispatchEnd = 0x09c66951;
// The one automaton effect that is throttled, at a random 1 to 4 seconds.
constexpr Uint32 kSndThrottledAutomatonEffect = 0xa9f14c47;

// Turns game messages into sounds and into commands for the radio: city life, dispatches,
// automaton effects, crowds, residents moving in, road crews, the radio control messages, focus
// and speed changes; a click outside an open modal window sounds a warning; the torch tool's
// sound events are played here too.
class cVYRAudioEventHandler final : public cISndEventHandler,
                                    public cIKWWinMsgTarget,
                                    public cIKWMessageTarget,
                                    public cIVYRAudioEventHandler
{
public:
    cVYRAudioEventHandler();
    ~cVYRAudioEventHandler() override;
    cVYRAudioEventHandler(const cVYRAudioEventHandler&) = delete;
    cVYRAudioEventHandler& operator=(const cVYRAudioEventHandler&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool HandleEvent(cISndEventMessage* event) override;
    bool DoMessage(cIKWMessage* message) override;
    bool DoMessage(KWTickMessage* record) override;

    bool IsInitialised() const { return mbInitialised; }
    std::size_t GetModalWindowCount() const { return mModalWindows.size(); }

private:
    void _CityStart();
    void _CityEnd();
    void _Dispatch(cIKWMessage* message);
    void _AutomatonSound(cIKWMessage* message);
    void _CrowdReaction(cIKWMessage* message);
    void _MovedIn(cIKWMessage* message);
    void _RoadCrew(cIKWMessage* message);
    void _SetRadioStation(cIKWMessage* message);
    void _SetStationFilter(cIKWMessage* message);
    void _RadioEnable(cIKWMessage* message);
    void _Focus(cIKWMessage* message);
    void _ModalClick(cIKWMessage* message);
    void _Torch(Uint32 eventId, cIKWMessage* message);
    // A visit of the sound event service's clients for kSndEventRefreshSounds.
    static bool _RefreshSound(cISndUpdatable* client, std::uintptr_t, std::uintptr_t);
    void _StartSound(Uint32 sound, Uint32 handle, Uint32 level);
    void _StopSound(Uint32 handle);
    void _PostStation(Uint32 which);
    cIKWMessageServer* _InputServer();

    std::atomic<Uint32> mRefCount{0};
    bool mbInitialised = false;
    cKWRefPtr<cIPXRadio> mpRadio;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cIVYRAudioScapeManager> mpScapes;
    cKWRefPtr<cIKWMessageServer> mpMessages;
    cKWRefPtr<cIKWMessageServer> mpInput;
    std::list<cKWRefPtr<cIKWWin>> mModalWindows;
    cPXTimer mThrottleTimer;
    Uint32 mThrottleInterval = 0;
};
