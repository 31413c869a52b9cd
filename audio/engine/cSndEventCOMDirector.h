#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kSndEventCOMDirectorID = 0xe9d3a40b;
constexpr Uint32 kSndStandardEventHandlerClassID = 0x7dc495cc;

// The class registry of the sound event module: the event service, the data-source manager and
// the data sources. Starting it adds the two services to the framework; at the first step of
// shutdown it stops the service's update walks.
class cSndEventCOMDirector : public cKWCOMDirector
{
public:
    cSndEventCOMDirector();

    Uint32 GetDirectorID() const override { return kSndEventCOMDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    bool PreFrameWorkShutdown() override;
};

// The one director, made on the first call; no reference is added.
cSndEventCOMDirector* GetSndEventCOMDirector();
