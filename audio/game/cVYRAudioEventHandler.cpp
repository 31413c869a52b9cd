/*
 * Translates game messages, modal window records and sound events into three kinds of output:
 * posted sound events, scape instances at map positions, and radio commands. Init registers the
 * handler with the sound event service, the tick server and the message server; the city messages
 * are added by _CityStart and removed by _CityEnd. DoMessage and HandleEvent sort what arrives and
 * pass it to small private methods. Some requests travel in a loop: a station change or speed
 * change goes out through a service and comes back to this handler. Members may be null when a
 * service was not found, so the handlers test them first.
 */
#include "audio/game/cVYRAudioEventHandler.h"

#include "advisors/avatars/cVYRMyPell.h"
#include "app/VYRAppMessages.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/cISndEngine.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndUpdatable.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/radio/cIPXRadio.h"
#include "audio/radio/cVYRAudioOptionsDialog.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWTickMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWCanvasMessageSource.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cIKWMouseMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "resdb/cIKWExemplar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr Uint32 kVYRMessageTypeDispatchFollow = 0x49f10111;
constexpr Uint32 kVYRMessageTypeDispatchActivate = 0xc9f1011a;

// Registered for the handler's whole run, in this order.
constexpr Uint32 kHandlerMessages[] = {
    kVYRMessagePostCityInit,     kVYRMessagePreCityShutdown,    kKWMessageExemplarChanged,
    kVYRMessageCityEstablished,  kVYRMessageCityObliterated,    kVYRMessageZurSpeedChange,
    kMessageSetRadioStation,     kMessageRadioSetStationFilter, kMessageRadioStop,
    kMessageRadioPlayFile,       kMessageRadioEnable,           kMessageRadioSetPaused,
    kMessageTypeAppGainLoseFocus};
// Registered while a city runs, in this order.
constexpr Uint32 kHandlerCityMessages[] = {
    kMessageTypeDispatchBegin,        kMessageTypeDispatchInactive,
    kMessageTypeDispatchEnd,          kVYRMessageCrowdReactionResult,
    kVYRMessageAutomataPlaySFX,       kVYRMessageAutomataStopSFX,
    kVYRMessageTypeDispatchFollow,    kVYRMessageTypeDispatchActivate,
    kVYRMessageMyPells_MyPellMovedIn, kVYRMsgConstructionRoadCrewStart,
    kVYRMsgConstructionRoadCrewMove};
// These two types go to the tick message server and reach the KWTickMessage overload of DoMessage;
// the lists above go to the message server and reach the other overload.
constexpr Uint32 kModalRecords[] = {kKWWinMsgModalBegin, kKWWinMsgModalEnd};

constexpr Uint32 kSpeedRegister = 0x7f;
// The register a refresh writes back to every sound: its position's x.
constexpr Uint32 kRefreshedRegister = 0x20;
// Used by _SetRadioStation when a station message carries no word 2.
constexpr Uint32 kDefaultFadeMs = 4000;

// The torch handles: burst, idle hiss, and the two flame loops.
constexpr Uint32 kTorchBurst = 0x600;
constexpr Uint32 kTorchHiss = 0x601;
constexpr Uint32 kTorchRising = 0x602;
constexpr Uint32 kTorchFalling = 0x603;

// One torch for the whole program, as there is one cursor.
struct sTorchState
{
    Sint32 x = 0;
    Sint32 y = 0;
    // Stamp of the previous torch event, in milliseconds; _Torch takes the difference to get a
    // time step.
    Uint32 time = 0;
    // Running average of the cursor speed, which stays between 0 and 60 because each new sample is
    // capped at 60 before it is averaged in.
    Float32 smoothed = 0.0f;
    // True while the two flame loops are started, so that a repeated flame-on message does not
    // start them again.
    bool flameLoops = false;
    bool dragging = false;
};
sTorchState gTorch;

// An object's identity as a 32-bit key.
Uint32 IdentityOf(const void* object)
{
    // The key is only compared, never turned back into a pointer. Starting and ending must both
    // derive it from the same interface pointer, since another base of the same object can lie at
    // another address.
    return Uint32(reinterpret_cast<std::uintptr_t>(object));
}

// The resident's moved-in jingle by its kind (word 2) and whether word 1 is set.
Uint32 MovedInSound(Sint32 kind, bool second)
{
    // Kind 2 with second false gives 0x2a5e7f2c. A kind outside 1 to 3, including the -1 that
    // _MovedIn passes for a missing word, takes the default, where second plays no part.
    switch (kind)
    {
        case 1:
            return second ? 0x0a5e802c : 0x4a5e7ffc;
        case 2:
            return second ? 0x0a5e7f51 : 0x2a5e7f2c;
        case 3:
            return second ? 0x6a5e8088 : 0x2a5e8067;
        default:
            return 0x69f01280;
    }
}

// Returns a borrowed pointer, or null when there is no application or it lacks the interface.
// Callers must test it and must not release it.
cVYRPreferences* AppPreferences()
{
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (!application || !KWQuery(application, kVYRAppIID, &app))
        return nullptr;
    // The main routine owns the application for the whole run.
    app->Release();
    return app->GetPreferences();
}

// The station code that word 1 of a radio message names, or null.
const char (*StationByWord(Uint32 word))[4]
{
    // The result points to the whole four-character array, so callers dereference it once to pass
    // the code on. Word 0 is the mayor station and word 1 the region station.
    if (word == 0)
        return &kPXRadioMayorStation;
    if (word == 1)
        return &kPXRadioRegionStation;
    return nullptr;
}
} // namespace

// Both lookups may fail without notice here. Init repeats the one for the event service and gives
// up if it fails, but treats the radio as optional.
cVYRAudioEventHandler::cVYRAudioEventHandler()
{
    KWGetSystemService(kPXRadioDefaultServiceId, kPXRadioIID, mpRadio);
    KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents);
}

cVYRAudioEventHandler::~cVYRAudioEventHandler() = default;

cIKWUnknown* cVYRAudioEventHandler::Create()
{
    // The object starts with a count of zero, so the caller has to take the first reference. The
    // cast picks the same base that QueryInterface returns for interface 1.
    return static_cast<cISndEventHandler*>(new cVYRAudioEventHandler());
}

bool cVYRAudioEventHandler::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each cast selects a different base subobject, so the pointers handed out may differ in
    // value. An unknown id leaves the output untouched and adds no reference.
    if (iid == 1 || iid == kSndEventHandlerIID)
        *out = static_cast<cISndEventHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRAudioEventHandlerIID)
        *out = static_cast<cIVYRAudioEventHandler*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAudioEventHandler::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRAudioEventHandler::Release()
{
    // A count of 1 or 0 both end the object, so releasing a freshly created handler that nobody
    // referenced destroys it instead of wrapping the count below zero.
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Life cycle

bool cVYRAudioEventHandler::Init()
{
    // A second call after a successful Init changes nothing, which keeps the handler from being
    // registered twice.
    if (mbInitialised)
        return true;
    cKWRefPtr<cISndEventService> events;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        return false;
    mpEvents = events;
    mpEvents->AddEventHandler(static_cast<cISndEventHandler*>(this));
    if (!KWGetSystemService(kAudioScapeManagerSystemServiceID, kVYRAudioScapeManagerIID, mpScapes))
        return false;

    cKWRefPtr<cIKWFileSystemService> files;
    if (KWGetSystemService(kKWFileSystemServiceID, kKWFileSystemServiceIID, files))
    {
        cPXString folder;
        files->GetDataDirectory(folder);
        folder.Append(kPXRadioFolderName,
                      Uint32(std::char_traits<char>::length(kPXRadioFolderName)));
        if (mpRadio)
        {
            // The radio is kept off and at volume 0 while the folder is set; the user's own
            // settings are applied at the end of Init.
            mpRadio->SetFolder(folder);
            mpRadio->SetRadioOn(false);
            mpRadio->SetVolume(0);
        }
    }

    cKWRefPtr<cIKWTickMessageServer> ticks;
    // A missing tick server or message server does not fail Init; the handler then runs without
    // those notifications.
    if (KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, ticks))
        for (Uint32 type : kModalRecords)
            ticks->AddTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mpMessages))
        for (Uint32 type : kHandlerMessages)
            mpMessages->AddTarget(static_cast<cIKWMessageTarget*>(this), type);

    cVYRAudioOptionsDialog::SetUpLists();
    cVYRPreferences* preferences = AppPreferences();
    if (preferences)
    {
        Uint32 flags = preferences->GetAudioFlags();
        // Bit 0 of the audio flags ends up set only in a run that applied the defaults: flags 6
        // become 7 when defaults are pending, and 7 become 6 when they are not. The levels have to
        // be stored before the radio reads the music level further down.
        if (preferences->GetAudioDefaultsPending())
        {
            preferences->SetAudioDefaultsPending(false);
            preferences->SetMusicLevel(cVYRAudioOptionsDialog::VolumeFromSlider(720, true));
            preferences->SetEffectSoundLevel(cVYRAudioOptionsDialog::VolumeFromSlider(1024, false));
            flags |= 1;
            preferences->SetAudioFlags(flags);
            cVYRAudioOptionsDialog::ResetTrackFlags();
        }
        else
            preferences->SetAudioFlags(flags & ~1u);
    }
    cVYRAudioOptionsDialog::PostStationFilters();
    if (mpRadio)
    {
        // The radio stays paused until a station message or a pause message with word 0 arrives.
        // Without preferences it is switched off at volume 0.
        mpRadio->SetPaused(true);
        mpRadio->SetRadioOn(preferences && preferences->GetMusicOn() != 0);
        mpRadio->SetVolume(preferences ? preferences->GetMusicLevel() : 0);
    }
    mbInitialised = true;
    return true;
}

bool cVYRAudioEventHandler::Shutdown()
{
    if (!mbInitialised)
        return true;
    cKWRefPtr<cISndEventService> events;
    // Failing here leaves every registration and mbInitialised as they were, so Shutdown can be
    // called again.
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
        return false;
    events->RemoveEventHandler(static_cast<cISndEventHandler*>(this));
    mpScapes.Reset();
    // Switched off before the reference is dropped, as the radio is a shared service that may live
    // on after this handler.
    if (mpRadio)
        mpRadio->SetRadioOn(false);
    mpRadio.Reset();
    if (mpMessages)
        for (Uint32 type : kHandlerMessages)
            mpMessages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    // The city's and the mouse registrations go too, should the city or a modal run outlast
    // the audio.
    if (mpMessages)
        for (Uint32 type : kHandlerCityMessages)
            mpMessages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    // mpInput is set only while a modal window is open, so in the usual case there is no mouse
    // registration to undo.
    if (mpInput)
        mpInput->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kMouseMessageType);
    mpInput.Reset();
    // Dropping the list releases the references held on windows whose end record has not arrived.
    mModalWindows.clear();
    cKWRefPtr<cIKWTickMessageServer> ticks;
    if (KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, ticks))
        for (Uint32 type : kModalRecords)
            ticks->RemoveTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    // Released last among the services because the removals above go through it.
    mpMessages.Reset();
    mbInitialised = false;
    return true;
}

// Messages

bool cVYRAudioEventHandler::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    // Null is the only message answered with false; an unknown type still returns true. Mouse
    // messages from the input server arrive here as well.
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
            _CityStart();
            break;
        case kVYRMessagePreCityShutdown:
            _CityEnd();
            break;
        case kVYRMessageCityEstablished:
            // Queues station 0, the mayor station; an obliterated city queues station 1, the
            // region station.
            _PostStation(0);
            break;
        case kVYRMessageCityObliterated:
            _PostStation(1);
            break;
        case kMessageTypeDispatchBegin:
        case kMessageTypeDispatchEnd:
            _Dispatch(message);
            break;
        case kVYRMessageAutomataPlaySFX:
        case kVYRMessageAutomataStopSFX:
            _AutomatonSound(message);
            break;
        case kVYRMessageCrowdReactionResult:
            _CrowdReaction(message);
            break;
        case kVYRMessageMyPells_MyPellMovedIn:
            _MovedIn(message);
            break;
        case kVYRMsgConstructionRoadCrewStart:
        case kVYRMsgConstructionRoadCrewMove:
            _RoadCrew(message);
            break;
        case kMessageSetRadioStation:
            _SetRadioStation(message);
            break;
        case kMessageRadioSetStationFilter:
            _SetStationFilter(message);
            break;
        case kMessageRadioStop:
            if (mpRadio)
                mpRadio->Stop();
            break;
        case kMessageRadioPlayFile:
        {
            // The message's object slot holds the path's reference while it travels.
            cIKWUnknown* object = message->GetObject(1);
            cKWRefPtr<cIKWString> path;
            if (mpRadio && object && object->QueryInterface(kKWStringIID, path.AsPPVoid()))
                mpRadio->PlayFile(*path);
            break;
        }
        case kMessageRadioEnable:
            _RadioEnable(message);
            break;
        case kMessageRadioSetPaused:
            if (mpRadio)
                mpRadio->SetPaused(message->GetData(1) != 0);
            break;
        case kMessageTypeAppGainLoseFocus:
            _Focus(message);
            break;
        case kVYRMessageZurSpeedChange:
            // Sent, not posted. The event comes back to HandleEvent, which writes the speed to the
            // engine's global register.
            if (mpEvents)
                mpEvents->SendEventData(kSndEventGameSpeed, message->GetData(1), 0, 0, 0);
            break;
        case kMouseMessageType:
            _ModalClick(message);
            break;
        default:
            break;
    }
    return true;
}

// Keeps the stack of open modal windows, innermost at the front. Opening A and then B gives B, A;
// the next end record drops B, so clicks are tested against A again, and the one after that
// empties the list and ends the mouse registration.
bool cVYRAudioEventHandler::DoMessage(KWTickMessage* record)
{
    if (!record)
        return true;
    if (record->type == kKWWinMsgModalBegin)
    {
        auto* window = reinterpret_cast<cIKWWin*>(record->data2);
        if (!window)
            return true;
        // Only the first window registers for the mouse, so nested windows do not add the target
        // again. If no input server is found the window is still stacked, to keep begin and end
        // records paired.
        if (mModalWindows.empty())
            if (cIKWMessageServer* input = _InputServer())
            {
                mpInput = input;
                mpInput->AddTarget(static_cast<cIKWMessageTarget*>(this), kMouseMessageType);
            }
        // The list entry holds a reference, so the window stays valid for _ModalClick until its
        // end record.
        mModalWindows.emplace_front(window);
    }
    else if (record->type == kKWWinMsgModalEnd && !mModalWindows.empty())
    {
        // The record's window is not looked at; the most recent one is dropped.
        mModalWindows.pop_front();
        if (mModalWindows.empty() && mpInput)
        {
            mpInput->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kMouseMessageType);
            mpInput.Reset();
        }
    }
    return true;
}

cIKWMessageServer* cVYRAudioEventHandler::_InputServer()
{
    // Goes from the graphic system to its canvas and on to the canvas's message source. Any
    // missing step yields null.
    cKWRefPtr<cIKWGraphicSystem> graphics;
    if (!KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics))
        return nullptr;
    cIKWCanvas* canvas = graphics->GetCanvas();
    cKWRefPtr<cIKWCanvasMessageSource> source;
    if (!canvas || !canvas->QueryInterface(kKWCanvasMessageSourceIID, source.AsPPVoid()))
        return nullptr;
    // The local reference to the source ends on return, so the caller takes its own reference to
    // the server at once, as DoMessage does with mpInput.
    return source->GetMessageServer();
}

void cVYRAudioEventHandler::_CityStart()
{
    if (!mpEvents || !mpMessages)
        return;
    for (Uint32 type : kHandlerCityMessages)
        mpMessages->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    // A city that is already established gets the mayor station now; for any other, the station
    // waits for kVYRMessageCityEstablished.
    cIVYRCity* city = VYRGetCity();
    if (mpScapes && city && city->IsEstablished())
        _PostStation(0);
}

// Mirrors _CityStart: the same list is removed, so that the next city does not register the
// messages a second time.
void cVYRAudioEventHandler::_CityEnd()
{
    if (!mpEvents)
        return;
    if (mpScapes)
        mpScapes->ClearScapes(0, false);
    if (mpMessages)
        for (Uint32 type : kHandlerCityMessages)
            mpMessages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
}

void cVYRAudioEventHandler::_PostStation(Uint32 which)
{
    if (!mpMessages)
        return;
    // The message is queued and returns through DoMessage to _SetRadioStation, since this handler
    // is itself a target of that type. Word 2 is left unset, which selects the default fade of
    // 4000 ms.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageSetRadioStation);
    message->SetData(1, which);
    mpMessages->Post(message.get(), false);
}

void cVYRAudioEventHandler::_Dispatch(cIKWMessage* message)
{
    if (!mpEvents || !message->HasData(1))
        return;
    const Uint32 kind = message->GetData(1);
    // Only these four dispatch kinds make a sound; the others are dropped before the unit is
    // looked at.
    if (kind != 0 && kind != 1 && kind != 5 && kind != 6)
        return;
    cIKWUnknown* unit = message->GetObject(2);
    if (!unit)
        return;
    // The end of a dispatch also starts a sound, with the unit's identity as the handle in both
    // cases; nothing is stopped here.
    const Uint32 sound =
        message->GetType() == kMessageTypeDispatchBegin ? kSndDispatchBegin : kSndDispatchEnd;
    mpEvents->PostEventData(kSndEventStartSound, sound, IdentityOf(unit), 0, 0);
}

void cVYRAudioEventHandler::_AutomatonSound(cIKWMessage* message)
{
    if (!mpScapes || !mpEvents)
        return;
    const Uint32 handle = message->GetData(2);
    // A stop needs only the handle, so it is dealt with before the throttle and before the
    // automaton is looked up.
    if (message->GetType() == kVYRMessageAutomataStopSFX)
    {
        mpEvents->PostEventData(kSndEventStopSound, handle, 0, 0, 0);
        return;
    }
    const Uint32 sound = message->GetData(1);
    if (sound == kSndThrottledAutomatonEffect)
    {
        // The first request passes because the timer is not yet running. After that, requests
        // inside the current interval are dropped, not delayed.
        if (mThrottleTimer.IsRunning() && mThrottleTimer.GetElapsedTime() < mThrottleInterval)
            return;
        mThrottleTimer.Start();
        // The draw lies in 0 to 32767 and is scaled to 0 to 3000: a draw of 16384 gives 1500,
        // hence 2500 ms. The largest product, 32767 * 3000, still fits in 32 bits.
        mThrottleInterval = 1000 + Uint32(std::rand() % 32768) * 3000 / 32767;
    }
    cKWRefPtr<cIVYRAutomaton> automaton;
    // Slot 2 is read in two ways: as a number it is the sound's handle, as an object it is the
    // automaton that gives the position.
    if (!message->GetObject(2, kVYRAutomatonIID, automaton.AsPPVoid()) || !automaton)
        return;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    automaton->GetPosition(position);
    // The start goes first because the position event refers to the sound by the handle given
    // here.
    mpEvents->PostEventData(kSndEventStartSound, sound, handle, 1, 0);
    // Coordinates lose their fraction, so 12.9 becomes 12 and -12.9 becomes -12. The step through
    // Sint32 matters: converting a negative float straight to an unsigned type is undefined.
    mpEvents->PostEventData(kSndEventSetPosition, handle, Uint32(Sint32(position[0])),
                            Uint32(Sint32(position[1])), Uint32(Sint32(position[2])));
}

void cVYRAudioEventHandler::_CrowdReaction(cIKWMessage* message)
{
    cIKWUnknown* crowd = message->GetObject(2);
    if (!mpScapes || !crowd || !message->HasData(1) || !message->HasData(2))
        return;
    const Sint32 reaction = Sint32(message->GetData(1));
    // Taken from the message's own pointer, before the query for the occupant, so that a later
    // message with reaction 0 computes the same key.
    const Uint32 key = IdentityOf(crowd);
    if (reaction == 0)
    {
        // Reaction 0 does not tell which scape holds the crowd, so the key is removed from both.
        mpScapes->RemoveInstance(kScapeCrowdCheer, key);
        mpScapes->RemoveInstance(kScapeCrowdBoo, key);
        return;
    }
    cKWRefPtr<cIVYROccupant> occupant;
    if (!crowd->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
        return;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    occupant->GetPosition(position);
    // The sign alone decides: 3 cheers and -3 boos, and the size of the number is not used.
    mpScapes->AddInstance(reaction > 0 ? kScapeCrowdCheer : kScapeCrowdBoo, key, position, 50.0f);
}

void cVYRAudioEventHandler::_MovedIn(cIKWMessage* message)
{
    if (!mpScapes)
        return;
    // A missing word becomes -1. For word 1 that counts as set, because only 0 selects the first
    // variant; for word 2 it leads to the default sound.
    const Sint32 first = message->HasData(1) ? Sint32(message->GetData(1)) : -1;
    const Sint32 kind = message->HasData(2) ? Sint32(message->GetData(2)) : -1;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    cKWRefPtr<cIVYROccupant> home;
    if (message->GetObject(2, kVYROccupantIID, home.AsPPVoid()) && home)
        home->GetPosition(position);
    // A new handle each time keeps one jingle from sharing a key with another, and it is not
    // stored, so this handler never removes the instance itself. Without a home the position
    // remains the origin.
    mpScapes->AddInstance(MovedInSound(kind, first != 0), NewAudioHandle(), position, 50.0f);
}

void cVYRAudioEventHandler::_RoadCrew(cIKWMessage* message)
{
    if (!mpScapes)
        return;
    const Uint32 key = message->GetData(1);
    // Bit value 2 of word 3 picks the alternative scape: 3 selects it, 1 does not. Start, move and
    // removal messages for one crew have to agree on this bit, since the scape is worked out anew
    // each time.
    const Uint32 scape = (message->GetData(3) & 2) ? kScapeRoadCrewAlt : kScapeRoadCrew;
    const bool start = message->GetType() == kVYRMsgConstructionRoadCrewStart;
    // A start message whose word 2 is absent or zero means the crew is gone. This has to come
    // before the piece is fetched, as such a message has none.
    if (start && !(message->HasData(2) && message->GetData(2) != 0))
    {
        mpScapes->RemoveInstance(scape, key);
        return;
    }
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!message->GetObject(2, kVYRNetworkOccupantIID, piece.AsPPVoid()) || !piece)
        return;
    cIVYROccupant* occupant = piece->AsOccupant();
    if (!occupant)
        return;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    occupant->GetPosition(position);
    // Both calls use the key from word 1, so a move finds the instance that the start message
    // added.
    if (start)
        mpScapes->AddInstance(scape, key, position, 0.0f);
    else
        mpScapes->MoveInstance(scape, key, position, 0.0f);
}

// Radio

void cVYRAudioEventHandler::_SetRadioStation(cIKWMessage* message)
{
    const char(*code)[4] = StationByWord(message->GetData(1));
    if (!mpRadio || !code)
        return;
    // The second entry is the fade time, from word 2 if the message has one.
    const Uint32 fade[2] = {0, message->HasData(2) ? message->GetData(2) : kDefaultFadeMs};
    Uint32 index = 0;
    const bool hasCurrent = mpRadio->GetCurrentStationIndex(index);
    // Done before the comparison below, so asking for the station that is already current still
    // resumes a paused radio.
    mpRadio->SetPaused(false);
    cIPXRadioStation* current = hasCurrent ? mpRadio->GetStation(index) : nullptr;
    // Restarting the current station is avoided. The test for null comes first, or a missing
    // current station would equal an unknown one and nothing would be played.
    if (current && current == mpRadio->FindStation(*code))
        return;
    mpRadio->PlayStation(*code, fade);
}

void cVYRAudioEventHandler::_SetStationFilter(cIKWMessage* message)
{
    const char(*code)[4] = StationByWord(message->GetData(1));
    if (!mpRadio || !code)
        return;
    cIPXRadioStation* station = mpRadio->FindStation(*code);
    if (!station)
        return;
    station->SetFilterList(static_cast<const tPXRadioFilterList*>(message->GetDataPointer(2)));
    // Mode 1 needs a word 3 that is present and not zero; an absent word gives mode 2.
    station->SetFilterMode(message->HasData(3) && message->GetData(3) != 0 ? 1 : 2);
}

void cVYRAudioEventHandler::_RadioEnable(cIKWMessage* message)
{
    if (!mpRadio)
        return;
    // Volume and switch are independent: a message with word 2 alone only changes the volume.
    // Setting it first means that music started below begins at the new level.
    if (message->HasData(2))
        mpRadio->SetVolume(message->GetData(2));
    if (!message->HasData(1))
        return;
    // Exactly 1 switches the radio on; any other value switches it off.
    const bool on = message->GetData(1) == 1;
    // Repeating the present state returns early, so the music is not started again.
    if (mpRadio->IsRadioOn() == on)
        return;
    mpRadio->SetRadioOn(on);
    if (on)
        mpRadio->StartMusic(false);
}

void cVYRAudioEventHandler::_Focus(cIKWMessage* message)
{
    const cVYRPreferences* preferences = AppPreferences();
    // With music turned off in the preferences, focus changes leave the radio alone; otherwise
    // regaining focus would switch it on against the user's setting.
    if (mpRadio && preferences && preferences->GetMusicOn() != 0)
        mpRadio->SetRadioOn(message->GetData(1) != 0);
}

// Modal click

void cVYRAudioEventHandler::_ModalClick(cIKWMessage* message)
{
    cKWRefPtr<cIKWMouseMessage> mouse;
    if (!mpEvents || mModalWindows.empty() ||
        !message->QueryInterface(kKWIIDMouseMessage, mouse.AsPPVoid()))
        return;
    const Uint32 code = mouse->GetCode();
    // Other mouse codes, and thus most of the traffic while a window is open, end here.
    if (code != 7 && code != 8 && code != 9)
        return;
    KWRect area;
    // Only the innermost window counts, so a click on an outer modal window behind it also sounds
    // the warning.
    mModalWindows.front()->GetScreenArea(area);
    KWPoint point;
    mouse->GetPoint(&point);
    // The border counts as inside.
    if (point.x < area.left || point.y < area.top || point.x > area.right || point.y > area.bottom)
        mpEvents->PostEventData(kSndEventPlayInterfaceSound, kSndModalClickSound, 0, 0, 0);
}

// Sound events

bool cVYRAudioEventHandler::HandleEvent(cISndEventMessage* event)
{
    // True is returned only while there is no event service. Past the null check on the event,
    // each one gets false, whether it was handled or not.
    if (!mpEvents)
        return true;
    if (!event)
        return false;
    cIKWMessage* message = event->GetMessage();
    const Uint32 id = event->GetEventID();
    switch (id)
    {
        case kSndEventGameSpeed:
        {
            cKWRefPtr<cISndEngine> engine;
            // The engine is looked up for each speed event and not kept, so a missing engine
            // merely skips the update.
            if (message && KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine))
                engine->SetGlobalRegister(kSpeedRegister, message->GetData(1));
            break;
        }
        case kSndEventRefreshSounds:
            // Each sound takes its position register again, which runs its mapper as a change
            // would: the tuning just read reaches every sound that plays.
            mpEvents->VisitUpdateClients(&cVYRAudioEventHandler::_RefreshSound, 0, 0);
            break;
        case kSndEventTorchSelected:
        case kSndEventTorchDeselected:
        case kSndEventTorchActive:
        case kSndEventTorchDragBegin:
        case kSndEventTorchDragMove:
        case kSndEventTorchDragEnd:
            if (message)
                _Torch(id, message);
            break;
        default:
            break;
    }
    return false;
}

bool cVYRAudioEventHandler::_RefreshSound(cISndUpdatable* client, std::uintptr_t, std::uintptr_t)
{
    // Reads the register and writes the same value back, so the position does not change. A client
    // without registers is passed over and still returns true.
    cKWRefPtr<cISndRegisters> registers;
    if (client && client->QueryInterface(kSndRegistersIID, registers.AsPPVoid()))
        registers->SetRegister(kRefreshedRegister,
                               Uint32(registers->GetRegister(kRefreshedRegister)), false);
    return true;
}

void cVYRAudioEventHandler::_StartSound(Uint32 sound, Uint32 handle, Uint32 level)
{
    // The level event names the handle, so the start has to be posted before it. mpEvents is not
    // tested here; HandleEvent has done so before it calls _Torch.
    mpEvents->PostEventData(kSndEventStartSound, sound, handle, 0, 0);
    mpEvents->PostEventData(kSndEventSetLevel, handle, level, 0, 0);
}

void cVYRAudioEventHandler::_StopSound(Uint32 handle)
{
    mpEvents->PostEventData(kSndEventStopSound, handle, 0, 0, 0);
}

void cVYRAudioEventHandler::_Torch(Uint32 eventId, cIKWMessage* message)
{
    if (!mpScapes)
        return;
    const Sint32 x = Sint32(message->GetData(1));
    const Sint32 y = Sint32(message->GetData(2));
    const Uint32 time = message->GetData(3);
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xfffffffb to 5
    // gives 10.
    const Uint32 dt = time - gTorch.time;
    // In floating point: cursor jumps of a few tens of thousands would overflow 32-bit squares.
    const double dx = double(x) - double(gTorch.x);
    const double dy = double(y) - double(gTorch.y);
    // Distance per 100 ms: a move of 30 by 40 in 100 ms is 50 / 1.0 = 50. Two events with the same
    // stamp count as speed 0, which avoids a division by zero.
    const double speed = dt != 0 ? std::sqrt(dx * dx + dy * dy) / (double(dt) * 0.01) : 0.0;
    // Half old value, half new sample: coming from 0, a speed of 50 gives 25.
    const Float32 smoothed = Float32((gTorch.smoothed + std::min(speed, 60.0)) * 0.5);
    // Scales 0 to 60 onto 0 to 424, so both 600 + v and 1024 - v stay within 600 to 1024. A
    // smoothed speed of 25 gives 176 and thus a rising level of 776.
    const Uint32 v = Uint32(smoothed * 424.0f / 60.0f);
    switch (eventId)
    {
        case kSndEventTorchSelected:
            _StartSound(0x6a10ac51, kTorchHiss, 1024);
            break;
        case kSndEventTorchDeselected:
            _StopSound(kTorchHiss);
            _StopSound(kTorchRising);
            _StopSound(kTorchFalling);
            break;
        case kSndEventTorchDragBegin:
            gTorch.dragging = true;
            break;
        case kSndEventTorchDragEnd:
            gTorch.dragging = false;
            break;
        case kSndEventTorchDragMove:
            // Moves change the levels only between a drag's begin and its end.
            if (gTorch.dragging)
            {
                mpEvents->PostEventData(kSndEventSetLevel, kTorchRising, 600 + v, 0, 0);
                mpEvents->PostEventData(kSndEventSetLevel, kTorchFalling, 600 + v, 0, 0);
            }
            break;
        case kSndEventTorchActive:
            if (message->GetData(1) != 0 && !gTorch.flameLoops)
            {
                gTorch.flameLoops = true;
                _StartSound(0x6a10abcf, kTorchBurst, 1024);
                _StartSound(0x0a10ad41, kTorchRising, 600 + v);
                _StartSound(0x2aa73c50, kTorchFalling, 1024 - v);
                // The hiss and the flame loops take turns: lighting the flame stops the hiss, and
                // putting it out starts the hiss again.
                _StopSound(kTorchHiss);
            }
            else if (message->GetData(1) == 0 && gTorch.flameLoops)
            {
                gTorch.flameLoops = false;
                _StopSound(kTorchRising);
                _StopSound(kTorchFalling);
                _StartSound(0x6a10ac51, kTorchHiss, 1024);
            }
            break;
        default:
            break;
    }
    // Stored after the switch because dx, dy and dt above are measured against the previous event.
    gTorch.x = x;
    gTorch.y = y;
    gTorch.time = time;
    gTorch.smoothed = smoothed;
}
