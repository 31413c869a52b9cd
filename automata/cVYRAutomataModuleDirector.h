#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kVYRAutomataModuleDirectorID = 0xa9791441;

// The class registry of the automata module: the rest of the program makes automata, their
// managers, controllers and the automata script system only by class id through it.
class cVYRAutomataModuleDirector : public cKWCOMDirector
{
public:
    cVYRAutomataModuleDirector();
    ~cVYRAutomataModuleDirector() override = default;

    Uint32 GetDirectorID() const override { return kVYRAutomataModuleDirectorID; }
};

// The one director, made on the first call and kept to program exit; no reference is added.
cVYRAutomataModuleDirector* GetAutomataModuleDirector();
