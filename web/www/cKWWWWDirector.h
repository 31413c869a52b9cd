#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWWWWDirectorID = 0x649b0fbe;

// The class registry of the WWW module. It adopts the HTML window module's registry, so the
// game's director reaches the HTML window through this one. Starting it installs the video frame
// decoder for the movie windows; the framework's shutdown removes it again.
class cKWWWWDirector : public cKWCOMDirector
{
public:
    cKWWWWDirector();

    Uint32 GetDirectorID() const override { return kKWWWWDirectorID; }
    bool OnStart(cIKWCOM* com) override;
    bool PostFrameWorkShutdown() override;
};

// The one registry, built on the first call; no reference is added.
cKWWWWDirector* KWGetWWWWDirector();
