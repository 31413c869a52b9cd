#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kKWResDBCOMDirectorID = 0xc3caec3b;

// The class registry of the resource database module. Starting it creates the resource manager
// and hands it to the framework as a system service on the tick list.
class cKWResDBCOMDirector : public cKWCOMDirector
{
public:
    cKWResDBCOMDirector();

    bool OnStart(cIKWCOM* com) override;
    Uint32 GetDirectorID() const override { return kKWResDBCOMDirectorID; }
};

// The module's one registry, built on the first call.
cKWResDBCOMDirector* KWGetResDBCOMDirector();
