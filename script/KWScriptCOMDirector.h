#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWScriptCOMDirectorID = 0x2bd13fb0;

// The class registry of the script module: the Lua states, the command binder, the script
// server and the block command file reader.
class cKWScriptCOMDirector : public cKWCOMDirector
{
public:
    cKWScriptCOMDirector();

    Uint32 GetDirectorID() const override { return kKWScriptCOMDirectorID; }
};

// The module's one registry, built on the first call.
cKWScriptCOMDirector* KWGetScriptCOMDirector();
