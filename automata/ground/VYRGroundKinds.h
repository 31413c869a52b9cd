#pragma once

#include "util/PXTypes.h"

class cIVYRAutomaton;

// The categories the ground managers file their automata under; the road kinds use the
// manager's default category.
constexpr Uint32 kVYRGroundCategoryRail = 3;
constexpr Uint32 kVYRGroundCategorySubway = 4;
constexpr Uint32 kVYRGroundCategoryLightRail = 6;
constexpr Uint32 kVYRGroundCategoryMonorail = 7;

// Whether the automaton is a road vehicle or a pedestrian by its occupant type; false for null.
bool IsGroundAutomaton(cIVYRAutomaton* automaton);
// The occupant groups of the rail, subway, light-rail and monorail automata.
bool IsTrackGroup(Uint32 group);
bool IsLightRailGroup(Uint32 group);
bool IsMonorailGroup(Uint32 group);
// The category of the automata of a track group, which is also the transport type of the
// paths of their track; 0 for a group that runs on no track.
Uint32 TrackCategory(Uint32 group);
