#pragma once

#include "util/cIKWUnknown.h"

class cIVYRAutomaton;
class cIVYROccupant;
struct cVYRAutomataStateTemplate;

constexpr Uint32 kVYRAutomataControllerIID = 0x6a1857f8;

// A generator or attractor placed on an occupant, as the automata whose states it owns call it.
class cIVYRAutomataController : public cIKWUnknown
{
public:
    // The occupant it stands on, without a new reference.
    virtual cIVYROccupant* GetOccupant() const = 0;
    virtual void GetPosition(Float32 (&point)[3]) const = 0;
    // True when the controller ran the state's step itself.
    virtual bool OnStateUpdate(cIVYRAutomaton* automaton, Uint32 stateId, Float32 dt) = 0;
    virtual bool OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId) = 0;
    // The answer is the state change's own.
    virtual bool OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId) = 0;
    // The state an automaton at that distance and point is to take, or none.
    virtual const cVYRAutomataStateTemplate* ChooseStateTemplate(Float32 distance,
                                                                 const Float32 (&point)[3]) = 0;
};
