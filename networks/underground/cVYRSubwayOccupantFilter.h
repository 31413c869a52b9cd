#pragma once

#include "city/cVYROccupantFilter.h"

class cIKWPropertyHolder;
class cIVYROccupant;

// Whether the properties' kind list holds the subway kind.
bool VYRHasSubwayKind(const cIKWPropertyHolder* properties);
// Whether the occupant's properties' kind list holds the subway kind.
bool VYRHasListValue6(cIVYROccupant* occupant);

// What the subway view shows: the surface networks, the subway's building connections,
// occupants of one type in two groups, and the occupants whose properties ask for it.
class cVYRSubwayOccupantFilter : public cVYROccupantFilter
{
public:
    static constexpr Uint32 kKindListProperty = 0xe90e25a1;
    static constexpr Uint8 kSubwayKind = 6;
    static constexpr Uint32 kSubwayViewBoolProperty = 0xcaa45671;
    static constexpr Uint32 kGroupedOccupantType = 0xc7cc75f1;
    static constexpr Uint32 kGroups[2] = {0x4217, 0x4208};

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder* properties) override;
};
