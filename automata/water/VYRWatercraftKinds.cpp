#include "automata/water/VYRWatercraftKinds.h"

#include "automata/cIVYRAutomaton.h"
#include "city/cIVYROccupant.h"

#include <initializer_list>

namespace
{

bool KindsInGroup(cIVYRAutomaton* watercraft, Uint32 group)
{
    const cIVYROccupant* occupant = watercraft ? watercraft->GetOccupant() : nullptr;
    return occupant && occupant->IsInGroup(group);
}

} // namespace

Uint32 WatercraftSizeClass(cIVYRAutomaton* watercraft)
{
    if (KindsInGroup(watercraft, kVYRWatercraftGroupLarge))
        return 3;
    return KindsInGroup(watercraft, kVYRWatercraftGroupMedium) ? 2 : 1;
}

bool IsSpecialWatercraft(cIVYRAutomaton* watercraft)
{
    for (const Uint32 group :
         {kVYRWatercraftGroupSpecialA, kVYRWatercraftGroupSpecialB, kVYRWatercraftGroupSpecialC})
        if (KindsInGroup(watercraft, group))
            return true;
    return false;
}

Float32 SignOf(Float32 x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}
