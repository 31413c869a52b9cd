#pragma once

#include "util/PXTypes.h"

class cIVYRAutomaton;
class cVYRWatercraft;
struct cVYRModelTransform;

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
// The boat behind the automaton, without a new reference: the caller holds the automaton.
cVYRWatercraft* VYRWatercraftOf(cIVYRAutomaton* automaton);
// The angle in radians between a and b (or -b), both taken at unit length; 0 when either has no
// length.
Float32 VYRWatercraftAngle(const Float32 (&a)[3], const Float32* b, bool reverseB);
// Unit length; false, and v unchanged, for a zero or non-finite length.
bool VYRWatercraftNormalise(Float32 (&v)[3]);
void VYRWatercraftCross(const Float32 (&a)[3], const Float32 (&b)[3], Float32 (&out)[3]);
// v turned by the angle about the unit axis, counter-clockwise seen from the axis's tip.
void VYRWatercraftRotate(const Float32 (&v)[3], const Float32 (&axis)[3], Float32 angle,
                         Float32 (&out)[3]);
// The rotation columns side, up and bow from an up reference and the bow.
void VYRWatercraftSetFrame(cVYRModelTransform& transform, const Float32 (&up)[3],
                           const Float32 (&bow)[3]);
// The city terrain's sea level; 0 without one.
Float32 VYRWatercraftSeaLevel();
