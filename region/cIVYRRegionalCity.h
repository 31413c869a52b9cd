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

    // The exchange of unmet demand: its rate for a development type (7.0 for one it has none
    // for), what it offers of the type, what the open city takes of an id, its figure of an id
    // and its share of workers among its residents.
    virtual Float32 GetRate(Uint32) { return 7.0f; }
    virtual Float32 GetAvailable(Uint32) { return 0.0f; }
    virtual void Take(Uint32, Float32) {}
    virtual Sint32 GetStatistic(Uint32) { return 0; }
    virtual Float32 GetWorkforceShare() { return 0.0f; }
};

using cVYRRegionalCityList = std::vector<cKWRefPtr<cIVYRRegionalCity>>;
