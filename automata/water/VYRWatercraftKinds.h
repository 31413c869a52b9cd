#pragma once

#include "util/PXTypes.h"

class cIVYRAutomaton;

// The occupant groups that classify a boat.
constexpr Uint32 kVYRWatercraftGroupLarge = 0x4414;
constexpr Uint32 kVYRWatercraftGroupMedium = 0x4413;
constexpr Uint32 kVYRWatercraftGroupSpecialA = 0x440f;
constexpr Uint32 kVYRWatercraftGroupSpecialB = 0x440a;
constexpr Uint32 kVYRWatercraftGroupSpecialC = 0x4411;

// 3 for a large boat, 2 for a medium one, 1 for every other; the larger group wins.
Uint32 WatercraftSizeClass(cIVYRAutomaton* watercraft);
// A boat of one of the groups that sail away to a neighbour connection.
bool IsSpecialWatercraft(cIVYRAutomaton* watercraft);
// -1.0 below 0, else +1.0: also for -0.0 and a NaN.
Float32 SignOf(Float32 x);
