#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWWinModuleDirectorID = 0xa41740d1;

// The class registry of the window toolkit; starting it adds the window manager and the window
// builder as system services where their classes exist.
class cKWWinModuleDirector : public cKWCOMDirector
{
public:
    cKWWinModuleDirector();

    Uint32 GetDirectorID() const override { return kKWWinModuleDirectorID; }
    bool OnStart(cIKWCOM* com) override;
};

// The one director, made on the first call; no reference is added.
cKWWinModuleDirector* GetWinModuleDirector();
