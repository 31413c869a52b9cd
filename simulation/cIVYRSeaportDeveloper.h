#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

// The seaport developer, as the demand weighs the city's seaports.
class cIVYRSeaportDeveloper : public cIVYRCitySubsystem
{
public:
    // The sum of the per-facility figure over all the city's seaports.
    virtual Uint32 GetFacilityTotal() const = 0;
};
