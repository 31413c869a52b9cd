#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWGraphicsDirectorID = 0x246b917a;

// The class registry of the graphics module. It adopts the platform classes' director, and its
// start adds the graphics system and the canvas service to the framework, so that a program
// linking the module gets a window and a graphics system without further code.
class cKWGraphicsCOMDirector : public cKWCOMDirector
{
public:
    cKWGraphicsCOMDirector();

    Uint32 GetDirectorID() const override { return kKWGraphicsDirectorID; }
    // True in every case, also when a service could not be made.
    bool OnStart(cIKWCOM* com) override;
};

// The one director, made on the first call; no reference is added.
cKWGraphicsCOMDirector* KWGetGraphicsCOMDirector();
