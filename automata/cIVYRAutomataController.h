#pragma once

#include "util/cIKWUnknown.h"

class cIVYRAutomaton;

constexpr Uint32 kVYRAutomataControllerIID = 0x6a1857f8;

// A generator or attractor placed on an occupant, as the automata whose states it owns call it.
class cIVYRAutomataController : public cIKWUnknown
{
public:
    virtual void OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId) = 0;
    // The answer is the state change's own.
    virtual bool OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId) = 0;
    // True when the controller ran the state's step itself.
    virtual bool OnStateUpdate(cIVYRAutomaton* automaton, Uint32 stateId, Float32 dt) = 0;
};
