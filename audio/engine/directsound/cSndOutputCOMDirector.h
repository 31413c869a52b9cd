#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kSndOutputDirectorID = 0xe9d3a016;

// The class registry of the sound output layer: the device and the sounds played through it.
// Starting it adds the device to the framework's services; at the first step of shutdown it
// stops the sound event service's update walks.
class cSndOutputCOMDirector : public cKWCOMDirector
{
public:
    cSndOutputCOMDirector();

    Uint32 GetDirectorID() const override { return kSndOutputDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    bool PreFrameWorkShutdown() override;
};

// The one director, made on the first call; no reference is added.
cSndOutputCOMDirector* GetSndOutputCOMDirector();
