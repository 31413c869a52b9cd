#pragma once

#include "city/cIVYRCitySubsystem.h"

class cIVYRPropPlacementSource;

// The prop developer, as prop sources register with it.
class cIVYRPropDeveloper : public cIVYRCitySubsystem
{
public:
    // Takes a reference to the source and asks it from then on.
    virtual bool AddPropSource(cIVYRPropPlacementSource* source) = 0;
    // Lets the source go; false when it was not added.
    virtual bool RemovePropSource(cIVYRPropPlacementSource*) { return false; }
};
