#pragma once

// The smallest automaton kind, whose record is the automaton body alone, and a populated one
// for the seeds: a state of every kind with fields of its own on the stack.
#include "automata/base/cVYRAutomatonBase.h"

class cFuzzAutomaton final : public cVYRAutomatonBase
{
public:
    cFuzzAutomaton() : cVYRAutomatonBase(0, {}) {}
};

inline cKWRefPtr<cFuzzAutomaton> VYRFuzzPopulatedAutomaton()
{
    cKWRefPtr<cFuzzAutomaton> automaton(new cFuzzAutomaton());
    automaton->SetPosition({24.0f, 3.0f, 40.0f});
    automaton->SetFlag(0x2000102, true);
    automaton->SetPriority(4);
    automaton->AddModelKey({0x5ad0e817, 0x00000010, 0x00000020});
    for (Uint32 id : {8u, 11u, 14u, 15u, 16u, 17u, 19u, 20u, 21u, 52u, 3u})
        automaton->PushState(id, nullptr, id == 3 ? -1.0f : 1500.0f, id == 8, 2, 0, nullptr);
    return automaton;
}
