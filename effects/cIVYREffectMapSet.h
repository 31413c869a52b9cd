#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYREffectMapSetIID = 0x0a5eaa1a;

// Grids of one float per city cell that effects add shaped contributions to.
class cIVYREffectMapSet : public cIKWUnknown
{
public:
    // Map numbers start at 1. The rectangle is inclusive and clipped to the map; each of the
    // rings + 1 passes adds amount / (rings + 1) and then grows the rectangle by one cell.
    virtual void AddToMap(Uint32 map, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Float32 amount,
                          Uint32 rings) = 0;
};
