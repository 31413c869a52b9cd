#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

// The ordinance simulator, as simulators weigh the enacted ordinances.
class cIVYROrdinanceSimulator : public cIVYRCitySubsystem
{
public:
    // The product of the enacted ordinances' values of the property (element index of an
    // array); 1.0 when none has it.
    virtual Float32 GetEffectProduct(Uint32 propertyId, Uint32 index) = 0;
};
