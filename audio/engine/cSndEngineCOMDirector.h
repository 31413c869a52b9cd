#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kSndEngineCOMDirectorID = 0x9b2d3d2f;
constexpr Uint32 kSndResourceFactoryClassID = 0x5b945038;

// The class registry of the sound-engine module. Its start adds the sound-engine service (and
// the track data service) to the framework; once the first band of services runs, it registers
// the engine's resource factory and the sample sound creator; at shutdown it stops both services.
class cSndEngineCOMDirector : public cKWCOMDirector
{
public:
    cSndEngineCOMDirector();

    Uint32 GetDirectorID() const override { return kSndEngineCOMDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    bool PreAppInit() override;
    bool PreFrameWorkShutdown() override;
};

// The one director, made on the first call; no reference is added.
cSndEngineCOMDirector* GetSndEngineCOMDirector();
