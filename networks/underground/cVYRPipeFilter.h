#pragma once

#include "city/cVYROccupantFilter.h"

// What the pipe view shows: the surface networks, the pipes' building connections, and the
// occupants whose properties ask for it.
class cVYRPipeFilter : public cVYROccupantFilter
{
public:
    static constexpr Uint32 kPipeConnectionProperty = 0x88ed3303;
    static constexpr Uint32 kPipeViewProperty = 0x49512a09;
    static constexpr Uint32 kPipeViewBoolProperty = 0xcaa45672;

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder* properties) override;
};
