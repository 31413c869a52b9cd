#pragma once

#include "city/cIVYRDemolition.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cDemolitionDefaults : public cIVYRDemolition
{
public:
    void Reserved(Uint32) override {}
};
