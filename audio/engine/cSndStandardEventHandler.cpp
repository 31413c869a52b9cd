/*
 * Turns sound events into calls on the data source manager and the register-set manager.
 * HandleEvent reads three data words from the event's message; play and stop events go to _Sound
 * with the first word as the sound id, and register events pass their words to the manager that
 * the event service supplies. Both services are fetched once, in the constructor, and tested for
 * null before use, so a missing one leaves the events that need it without effect.
 */
#include "audio/engine/cSndStandardEventHandler.h"

#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/cISndSound.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"

cSndStandardEventHandler::cSndStandardEventHandler()
{
    KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpSounds);
    GetSoundSystemService(mpEvents);
}

cSndStandardEventHandler::~cSndStandardEventHandler() = default;

cIKWUnknown* cSndStandardEventHandler::Create()
{
    return static_cast<cISndEventHandler*>(new cSndStandardEventHandler());
}

bool cSndStandardEventHandler::QueryInterface(Uint32 iid, void** out)
{
    // On failure *out is left as it was. Both accepted ids yield the same cISndEventHandler
    // pointer.
    if (!out || (iid != kKWUnknownIID && iid != kSndEventHandlerIID))
        return false;
    *out = static_cast<cISndEventHandler*>(this);
    AddRef();
    return true;
}

Uint32 cSndStandardEventHandler::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cSndStandardEventHandler::Release()
{
    // fetch_sub gives the count before the decrement, so a single caller sees 1 and deletes the
    // object.
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cSndStandardEventHandler::_Sound(Uint32 eventId, Uint32 soundId)
{
    if (soundId == 0 || !mpSounds)
        return false;
    cISndSound* raw = nullptr;
    if (!mpSounds->CreateSound(soundId, 0, 0, kSndSoundIID, reinterpret_cast<void**>(&raw)) || !raw)
        return false;
    cKWRefPtr<cISndSound> sound;
    sound.Attach(raw);
    if (eventId == kSndEventStop)
    {
        sound->Stop();
        return false;
    }
    if (eventId == kSndEventStopNow)
    {
        sound->StopNow();
        return false;
    }
    // Held by the manager until it has played: the handler keeps no sound of its own.
    mpSounds->AddPlaying(sound.get());
    // The result of Play is not looked at: once the sound exists, the event counts as handled.
    sound->Play(1024, false, kSndPlayRestart);
    return true;
}

bool cSndStandardEventHandler::HandleEvent(cISndEventMessage* event)
{
    cIKWMessage* message = event ? event->GetMessage() : nullptr;
    if (!message)
        return false;
    const Uint32 d1 = message->GetData(1);
    const Uint32 d2 = message->GetData(2);
    const Uint32 d3 = message->GetData(3);
    switch (event->GetEventID())
    {
        case kSndEventPlay:
        case kSndEventStop:
        case kSndEventStopNow:
            return _Sound(event->GetEventID(), d1);
        default:
            break;
    }
    // Play and stop events have returned by now, so they work without the event service. The words
    // are passed on in order: kSndEventSetRegister with 7, 3 and 900 becomes SetRegisterU32(7, 3,
    // 900).
    cISndRegisterSetManager* registers = mpEvents ? mpEvents->GetRegisterSetManagerRaw() : nullptr;
    if (!registers)
        return false;
    switch (event->GetEventID())
    {
        case kSndEventRemoveRegister:
            registers->RemoveRegister(d1, d2);
            break;
        case kSndEventSetGlobalRegister:
            registers->SetGlobalRegisterU32(d1, d2);
            break;
        case kSndEventRemoveGlobalRegister:
            registers->RemoveGlobalRegister(d1);
            break;
        case kSndEventLoadRegisterSet:
            registers->LoadRegisterSet(d1);
            break;
        case kSndEventUnloadRegisterSet:
            registers->UnloadRegisterSet(d1);
            break;
        case kSndEventSetRegister:
            registers->SetRegisterU32(d1, d2, d3);
            break;
        default:
            break;
    }
    return false;
}
