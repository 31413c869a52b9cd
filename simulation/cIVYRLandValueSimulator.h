#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRLandValueSimulatorIID = 0xe7781d8c;

// The land value simulator, as lots add up their cells.
class cIVYRLandValueSimulator : public cIVYRCitySubsystem
{
public:
    virtual Uint8 GetLandValue(Sint32 x, Sint32 z) const = 0;
};
