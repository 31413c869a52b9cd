#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWFontDirectorID = 0x5aa40bd3;

// The class registry of the font module; starting it adds the font manager service.
class cKWFontDirector : public cKWCOMDirector
{
public:
    cKWFontDirector();

    Uint32 GetDirectorID() const override { return kKWFontDirectorID; }
    bool OnStart(cIKWCOM* com) override;
};

// The one director, made on the first call; no reference is added.
cKWFontDirector* KWGetFontDirector();
