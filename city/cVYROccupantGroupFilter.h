#pragma once

#include "city/cVYROccupantFilter.h"

#include <vector>

// Accepts the occupants in any of its groups; an empty list accepts nothing. Built in code only;
// its stored form is the base's, so a group filter read back has no groups.
class cVYROccupantGroupFilter : public cVYROccupantFilter
{
public:
    // Group 0 gives an empty list.
    explicit cVYROccupantGroupFilter(Uint32 group = 0) { AddGroup(group); }
    explicit cVYROccupantGroupFilter(const std::vector<Uint32>& groups) : mGroups(groups) {}

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    // 0 is ignored.
    void AddGroup(Uint32 group);
    void SetGroups(const std::vector<Uint32>& groups) { mGroups = groups; }

private:
    std::vector<Uint32> mGroups;
};
