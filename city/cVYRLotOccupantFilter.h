#pragma once

#include "city/cVYRRealisticOccupantFilter.h"

class cIVYRCity;

// The occupants whose position lies on a lot's world rectangle (edges included) and that both
// the default and the realistic test accept. Stored as a plain filter.
class cVYRLotOccupantFilter final : public cVYROccupantFilter
{
public:
    // The world rectangle of the inclusive cell rectangle x1, z1 to x2, z2.
    cVYRLotOccupantFilter(const cIVYRCity& city, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    // The first half of the test: whether the occupant's position lies on the rectangle.
    bool IsPositionIncluded(cIVYROccupant* occupant) const;

private:
    Float32 mRect[4];
    // Its test starts with the default one.
    cVYRRealisticOccupantFilter mRealistic;
};
