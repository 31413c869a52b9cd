#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <list>

class cIVYRAutomaton;

// Where automata queue at an occupant: one unit outside the middle of an edge of its lot, the
// queue growing along that edge.
struct cVYROccupantApproach
{
    // Each automaton follows the one ahead of it; one already queued is not queued again.
    void Enqueue(cIVYRAutomaton* automaton);
    void Dequeue(cIVYRAutomaton* automaton);

    std::list<cKWRefPtr<cIVYRAutomaton>> queue;
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    Float32 direction[3] = {0.0f, 0.0f, 0.0f};
    bool valid = false;
};
