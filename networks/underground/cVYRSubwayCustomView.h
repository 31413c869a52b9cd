#pragma once

#include "networks/cIVYRNetworkOccupant.h"
#include "networks/underground/cVYRUndergroundCustomView.h"

constexpr Uint32 kVYRSubwayCustomViewCID = 0x4a19bde3;

// The custom view of the subway map.
class cVYRSubwayCustomView : public cVYRUndergroundCustomView
{
public:
    cVYRSubwayCustomView();
    // A view of count 0.
    static cIKWUnknown* Create();
};
