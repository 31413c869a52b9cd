#pragma once

#include "util/cIKWUnknown.h"

// A running road-construction job, as the network manager stops it.
class cIVYRRoadConstructionJob : public cIKWUnknown
{
public:
    // Opens the job's pieces and takes the job off the network manager's list.
    virtual bool Finish() = 0;
};
