#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cPXRectBitGrid;

constexpr Uint32 kVYRLandfillDeveloperIID = 0x8a09d502;

// The landfill developer, as landfill zoning is priced.
class cIVYRLandfillDeveloper : public cIVYRCitySubsystem
{
public:
    // The extra cost of turning the region's cells into landfill.
    virtual Sint64 EstimateLevellingCost(const cPXRectBitGrid& region) = 0;
    // The landfill's used and total capacity, as the neighbour deals weigh garbage.
    virtual void GetLandfillCapacity(Uint32& used, Uint32& total)
    {
        used = 0;
        total = 0;
    }
    // The size of the landfills, which sets how much they take in.
    virtual Sint32 GetLandfillSize() { return 0; }
};
