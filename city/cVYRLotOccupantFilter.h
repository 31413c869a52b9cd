#pragma once

#include "city/cVYRRealisticOccupantFilter.h"

// The occupants whose position lies on a lot's world rectangle (edges included) and that both
// the default and the realistic test accept. Stored as a plain filter.
class cVYRLotOccupantFilter final : public cVYROccupantFilter
{
public:
    cVYRLotOccupantFilter(Float32 minimumX, Float32 minimumZ, Float32 maximumX, Float32 maximumZ);

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

private:
    Float32 mRect[4];
    // Its test starts with the default one.
    cVYRRealisticOccupantFilter mRealistic;
};
