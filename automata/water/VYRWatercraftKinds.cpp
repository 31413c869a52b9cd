/*
 * Free helpers for watercraft: sorting them by their occupant's groups, getting at the concrete
 * boat behind an automaton, vector arithmetic for headings and model frames, and the terrain's sea
 * level. They keep no state of their own, and the frame and rotation helpers build on the cross
 * product.
 */
#include "automata/water/VYRWatercraftKinds.h"

#include "automata/cIVYRAutomaton.h"
#include "automata/water/cVYRWatercraft.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "render/models/cIVYRModelDrawable.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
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
    // Large is tested first, so a boat in both groups is class 3. A null watercraft, or one
    // without an occupant, is class 1.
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
    // Zero counts as positive, so the result is never 0.
    return x < 0.0f ? -1.0f : 1.0f;
}

cVYRWatercraft* VYRWatercraftOf(cIVYRAutomaton* automaton)
{
    cVYRWatercraft* boat = nullptr;
    if (!automaton ||
        !automaton->QueryInterface(kVYRWatercraftCID, reinterpret_cast<void**>(&boat)) || !boat)
        return nullptr;
    // The reference gained by the query is given back at once: the caller gets a borrowed pointer,
    // good only while something else holds the automaton.
    boat->Release();
    return boat;
}

Float32 VYRWatercraftAngle(const Float32 (&a)[3], const Float32* b, bool reverseB)
{
    const Float32 la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const Float32 lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // A zero-length or non-finite vector has no direction, so the angle is reported as 0.
    if (!(la > 0.0f) || !(lb > 0.0f) || !std::isfinite(la * lb))
        return 0.0f;
    const Float32 dot = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    // Rounding can push the cosine slightly past 1, where acos would give NaN. The result is in
    // radians: parallel vectors give 0, or pi with reverseB.
    return std::acos(std::clamp(reverseB ? -dot : dot, -1.0f, 1.0f));
}

bool VYRWatercraftNormalise(Float32 (&v)[3])
{
    const Float32 squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // On false the vector is left as it was.
    if (!(squared > 0.0f) || !std::isfinite(squared))
        return false;
    const Float32 inverse = 1.0f / std::sqrt(squared);
    for (Float32& c : v)
        c *= inverse;
    return true;
}

void VYRWatercraftCross(const Float32 (&a)[3], const Float32 (&b)[3], Float32 (&out)[3])
{
    // The output must be a different array from both inputs, since its first element is written
    // before the inputs are fully read.
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void VYRWatercraftRotate(const Float32 (&v)[3], const Float32 (&axis)[3], Float32 angle,
                         Float32 (&out)[3])
{
    // Rodrigues' rotation, which needs a unit-length axis. Turning (1,0,0) about (0,1,0) by a
    // quarter turn gives (0,0,-1).
    Float32 across[3];
    VYRWatercraftCross(axis, v, across);
    const Float32 along = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] * c + across[i] * s + axis[i] * along * (1.0f - c);
}

void VYRWatercraftSetFrame(cVYRModelTransform& transform, const Float32 (&up)[3],
                           const Float32 (&bow)[3])
{
    Float32 side[3];
    // The bow is kept exactly and up is only a hint: side is made square to both, then up is
    // rebuilt from bow and side. The bow must have unit length and not be parallel to up.
    VYRWatercraftCross(up, bow, side);
    VYRWatercraftNormalise(side);
    Float32 newUp[3];
    VYRWatercraftCross(bow, side, newUp);
    for (int i = 0; i < 3; ++i)
    {
        transform.rotation[i][0] = side[i];
        transform.rotation[i][1] = newUp[i];
        transform.rotation[i][2] = bow[i];
    }
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
}

Float32 VYRWatercraftSeaLevel()
{
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    // Without a city or terrain the level is 0.
    return terrain ? terrain->GetSeaLevel() : 0.0f;
}
