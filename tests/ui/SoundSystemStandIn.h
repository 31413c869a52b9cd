#pragma once

// A sound system service for controls that play sounds: each sound object made is noted with its
// kind and id ("create <kind> <id>"), and so is each play ("play").
#include "audio/cIKWSoundSystem.h"
#include "framework/cKWSystemService.h"

#include <string>
#include <vector>

// The service side every sound system stand-in shares: it answers the sound system's interface.
class cSoundServiceStandInBase : public cKWSystemService, public cIKWSoundSystem
{
public:
    cSoundServiceStandInBase() : cKWSystemService(kKWSoundSystemServiceID, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWSoundSystemIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWSoundSystem*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
};

class cSoundSystemStandIn final : public cSoundServiceStandInBase
{
public:
    bool CreateSound(Uint32 kind, Uint32 iid, void** out, Uint32 soundId, Uint32, Uint32,
                     Uint32) override
    {
        notes.push_back("create " + std::to_string(kind) + " " + std::to_string(soundId));
        if (iid != kKWSoundIID)
            return false;
        cIKWUnknown* self = static_cast<cIKWSoundSystem*>(this);
        self->AddRef();
        *out = self;
        return true;
    }
    bool PlaySound(cIKWUnknown*) override
    {
        notes.push_back("play");
        return true;
    }
    std::vector<std::string> notes;
};
