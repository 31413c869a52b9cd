#pragma once

#include "framework/cKWCOMDirector.h"
#include "util/cKWRefPtr.h"

class cIKWToolTipManager;

constexpr Uint32 kKWWinModuleDirectorID = 0xa41740d1;

// The class registry of the window toolkit; starting it adds the window manager and the window
// builder as system services where their classes exist, and the framework's start and shutdown
// bring the tooltip manager up and down.
class cKWWinModuleDirector : public cKWCOMDirector
{
public:
    cKWWinModuleDirector();

    Uint32 GetDirectorID() const override { return kKWWinModuleDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    // The tooltip manager's life.
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;

private:
    cKWRefPtr<cIKWToolTipManager> mToolTips;
};

// The one director, made on the first call; no reference is added.
cKWWinModuleDirector* GetWinModuleDirector();
