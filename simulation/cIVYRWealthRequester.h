#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

#include <vector>

constexpr Uint32 kVYRWealthRequesterIID = 0x89c498be;

// A party that wants props in the city: how much of a block's prop room it asks for, the id that
// prop types name to belong to it, and which candidate it wants in a slot.
class cIVYRWealthRequester : public cIKWUnknown
{
public:
    // The prop developer hands over a block's cells x0, z0 to x1, z1, both ends inclusive; a
    // requester that reads the ends as exclusive gets them unchanged.
    virtual Uint32 GetRequestWeight(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) = 0;
    virtual Uint32 GetRequesterID() = 0;
    // True when the requester picks its props through ChooseProp and judges the standing ones
    // with it; false when the developer picks among the candidates uniformly.
    virtual bool ChoosesProps() = 0;
    // A candidate prop id, or 0 when none fits.
    virtual Uint32 ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z) = 0;
};
