#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRDemandSimulatorIID = 0x47967e16;

// The demand simulator, as lots split their figures by wealth.
class cIVYRDemandSimulator : public cIVYRCitySubsystem
{
public:
    // The demand's split into three shares, in out[1..3] after a first word left as it is.
    virtual void GetWealthSplit(Float32 (&out)[4], Uint32 demandId, Uint32 offset) = 0;
};
