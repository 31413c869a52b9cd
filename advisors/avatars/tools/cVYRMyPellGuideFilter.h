#pragma once

#include "city/cVYROccupantFilter.h"

// Takes the pylon of an avatar that is shown and not being set down.
class cVYRMyPellGuideFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32 type) override;
};
