#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kSndEventCOMDirectorID = 0xe9d3a40b;

// The class registry of the sound event module: the event service, the data-source manager, the
// data sources, the register-set manager, the group table and the standard event handler.
// Starting it adds the two services to the framework and the handler to the event service; the
// last step of start-up loads the global register set, and the first step of shutdown stops the
// service's update walks.
class cSndEventCOMDirector : public cKWCOMDirector
{
public:
    cSndEventCOMDirector();

    Uint32 GetDirectorID() const override { return kSndEventCOMDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;
};

// The one director, made on the first call; no reference is added.
cSndEventCOMDirector* GetSndEventCOMDirector();
