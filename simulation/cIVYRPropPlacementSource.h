#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

#include <vector>

constexpr Uint32 kVYRPropPlacementSourceIID = 0x89c498be;

// A source of props that the prop developer places: how dense they stand over a cell rectangle
// and which of the candidates fits a cell.
class cIVYRPropPlacementSource : public cIKWUnknown
{
public:
    // Over the city cells x1, z1 to x2, z2, the ends exclusive.
    virtual Sint32 GetPropDensity(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) = 0;
    virtual Uint32 GetPropFamily() = 0;
    virtual bool IsActive() = 0;
    // A candidate prop id, or 0 when none fits.
    virtual Uint32 ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z) = 0;
};
