#pragma once

// The smallest ground kind, for reading ground automaton records without a city.
#include "automata/ground/cVYRGroundAutomaton.h"

class cVYRFuzzGroundKind final : public cVYRGroundAutomaton
{
public:
    cVYRFuzzGroundKind() : cVYRGroundAutomaton(0, {}) {}
    cVYRGroundAutomataManager* GetManager() const override { return nullptr; }
};
