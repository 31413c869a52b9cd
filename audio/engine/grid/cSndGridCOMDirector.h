#pragma once

#include "audio/cISndGridPlayer.h"
#include "framework/cKWCOMDirector.h"

// The class registry of the sound grids: players, tables, scatters, cells and voices, made by
// class id for the game's audio and for the scatter's own players.
class cSndGridCOMDirector : public cKWCOMDirector
{
public:
    cSndGridCOMDirector();

    Uint32 GetDirectorID() const override { return kSndGridDirectorID; }
};

// The one director, made on the first call; no reference is added.
cSndGridCOMDirector* GetSndGridCOMDirector();
