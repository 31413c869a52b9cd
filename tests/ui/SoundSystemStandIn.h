#pragma once

// A sound event service for controls that play sounds: each event made is noted with its id and
// first data word, the sound id ("create <event> <sound>"), and so is each dispatch ("play").
#include "audio/cISndEventMessage.h"
#include "framework/cKWSystemService.h"
#include "tests/audio/SndEventServiceStandIn.h"

#include <string>
#include <vector>

// The service side every sound event service stand-in shares: it answers the service's
// interface.
class cSoundServiceStandInBase : public cKWSystemService, public cSndEventServiceDefaults
{
public:
    cSoundServiceStandInBase() : cKWSystemService(kSndEventServiceID, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndEventServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cISndEventService*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
};

// An event that only counts its references.
class cSoundEventStandIn final : public cISndEventMessage
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++mCount; }
    Uint32 Release() override
    {
        if (--mCount != 0)
            return mCount;
        delete this;
        return 0;
    }
    bool HasEventID() override { return true; }
    Uint32 GetEventID() override { return 0; }
    void SetEventID(Uint32) override {}
    cIKWMessage* GetMessage() override { return nullptr; }

private:
    Uint32 mCount = 0;
};

class cSoundSystemStandIn final : public cSoundServiceStandInBase
{
public:
    bool CreateEvent(Uint32 eventId, Uint32 iid, void** out, Uint32 soundId, Uint32, Uint32,
                     Uint32) override
    {
        notes.push_back("create " + std::to_string(eventId) + " " + std::to_string(soundId));
        if (iid != kSndEventMessageIID)
            return false;
        cISndEventMessage* event = new cSoundEventStandIn();
        event->AddRef();
        *out = event;
        return true;
    }
    bool DispatchEvent(cISndEventMessage*) override
    {
        notes.push_back("play");
        return true;
    }
    std::vector<std::string> notes;
};
