#pragma once

#include "simulation/cIVYRZoneDeveloper.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cLotListIteratorDefaults : public cIVYRLotListIterator
{
public:
    void Rewind() override {}
};
