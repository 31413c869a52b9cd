#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWWinMgrDirectorID = 0x041740ba;

// The class registry of the window manager module.
class cKWWinMgrDirector : public cKWCOMDirector
{
public:
    cKWWinMgrDirector();

    Uint32 GetDirectorID() const override { return kKWWinMgrDirectorID; }
};

// The one director, made on the first call; no reference is added.
cKWWinMgrDirector* KWGetWinMgrDirector();
