#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRLandValueSimulatorIID = 0xe7781d8c;

// The land value simulator, as lots add up their cells and developers check their sites.
class cIVYRLandValueSimulator : public cIVYRCitySubsystem
{
public:
    // The wealth the land value at the city cell stands for: 1, 2 or 3.
    virtual Sint32 GetLandValueLevel(Sint32, Sint32) const { return 0; }
    virtual Uint8 GetLandValue(Sint32 x, Sint32 z) const = 0;
};
