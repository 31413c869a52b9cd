#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWW32DirectorID = 0x446b928f;

// The class registry of the platform classes: the graphics system and the canvas service.
class cKWW32COMDirector : public cKWCOMDirector
{
public:
    cKWW32COMDirector();

    Uint32 GetDirectorID() const override { return kKWW32DirectorID; }
};

// The one director, made on the first call; no reference is added.
cKWW32COMDirector* KWGetW32COMDirector();
