#pragma once

#include "city/cVYRRealisticOccupantFilter.h"

class cIVYRCity;

// The world rectangle of an inclusive cell rectangle, and whether an occupant's position lies
// on it, edges included.
class cVYRLotWorldRect
{
public:
    // The rectangle of the cells x1, z1 to x2, z2.
    cVYRLotWorldRect(const cIVYRCity& city, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);

    bool Holds(cIVYROccupant* occupant) const;

private:
    Float32 mRect[4];
};

// The occupants whose position lies on a lot's world rectangle (edges included) and that both
// the default and the realistic test accept. Stored as a plain filter.
class cVYRLotOccupantFilter final : public cVYROccupantFilter
{
public:
    // The world rectangle of the inclusive cell rectangle x1, z1 to x2, z2.
    cVYRLotOccupantFilter(const cIVYRCity& city, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

private:
    cVYRLotWorldRect mRect;
    // Its test starts with the default one.
    cVYRRealisticOccupantFilter mRealistic;
};
