#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <vector>

constexpr Uint32 kVYRRegionalCityCID = 0x6a037c24;
constexpr Uint32 kVYRRegionalCityIID = 0x69d2be1d;

// The region's record of one city tile, as the open city's demand asks it.
class cIVYRRegionalCity : public cIKWUnknown
{
public:
    // What the open city has taken from it for the id when there is such an amount, else its
    // recorded figure for the id.
    virtual Sint32 GetRegionalFigure(Uint32 id) = 0;
};

using cVYRRegionalCityList = std::vector<cKWRefPtr<cIVYRRegionalCity>>;
