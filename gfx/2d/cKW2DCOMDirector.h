#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKW2DCOMDirectorID = 0x0b2ea939;

// The class registry of the 2D graphics module. The game's director adopts it, so the module's
// classes are made through the ordinary object factory.
class cKW2DCOMDirector : public cKWCOMDirector
{
public:
    cKW2DCOMDirector();

    Uint32 GetDirectorID() const override { return kKW2DCOMDirectorID; }
    // True in every case.
    bool OnStart(cIKWCOM* com) override;
};

// The one director, made on the first call; no reference is added.
cKW2DCOMDirector* KWGet2DCOMDirector();
