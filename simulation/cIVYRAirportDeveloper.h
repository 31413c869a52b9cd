#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

// The airport developer, as the demand weighs the city's airports.
class cIVYRAirportDeveloper : public cIVYRCitySubsystem
{
public:
    // The sum of the per-facility figure over all the city's airports.
    virtual Uint32 GetFacilityTotal() const = 0;
};
