#pragma once

#include "city/cIVYROccupant.h"
#include "util/PXTypes.h"

#include <algorithm>
#include <span>

class cIKWPropertyHolder;

// The view levels of occupants.
constexpr Uint32 kVYRViewLevelSurface = 1;
constexpr Uint32 kVYRViewLevelSubway = 2;
constexpr Uint32 kVYRViewLevelPlumbing = 3;

// Whether the occupant answers the interface id; the interface is released at once.
inline bool VYRAnswersInterface(cIVYROccupant* occupant, Uint32 iid)
{
    void* raw = nullptr;
    if (!occupant->QueryInterface(iid, &raw))
        return false;
    static_cast<cIKWUnknown*>(raw)->Release();
    return true;
}
// The occupant's groups as IsInGroup finds them: the groups property through its property set,
// its own, then its exemplar's. Read once by tests of several groups, which use it at once.
std::span<const Uint32> VYRGetOccupantGroups(cIVYROccupant* occupant);
// The same for the occupant's property set, or null.
std::span<const Uint32> VYRGetOccupantGroups(const cIKWPropertyHolder* properties);
// Whether the groups hold the group.
inline bool VYRHoldsGroup(std::span<const Uint32> groups, Uint32 group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}
// Whether one of the groups is a group of the underground layers.
bool VYRIsInUndergroundGroup(std::span<const Uint32> groups);
// The level on which the occupant is shown: surface, subway or plumbing.
Uint32 VYRGetOccupantViewLevel(cIVYROccupant* occupant);
