/*
 * Supplies the direction arithmetic, route bookkeeping, save format and ferry-run setup that the
 * boat's movement relies on. Directions are numbered 0 to 7 around the compass, and the step
 * table, the offsets and HeadingToDirection must agree on that numbering. StartLeg and
 * SetDestination each prepare an iterator that ExtendRoute later draws cells from.
 */
#include "automata/water/cVYRWatercraft.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr Uint16 kUtilitiesRecordVersion = 2;
constexpr Float32 kUtilitiesDegrees = 57.29578f;
// How far from a direction a heading may point and still face it.
Float32 gUtilitiesFacingTolerance = 2.0f;

constexpr Sint32 kUtilitiesStep[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                         {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
// Search order around a heading: straight on first, then alternating sides ever further out, and
// the reverse last.
constexpr Sint32 kUtilitiesOffsets[8] = {0, 1, -1, 2, -2, 3, -3, 4};

void UtilitiesUnit(Float32 (&v)[3])
{
    const Float32 squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // The negated test catches NaN as well as zero; such vectors, and infinite ones, are left as
    // they are.
    if (!(squared > 0.0f) || !std::isfinite(squared))
        return;
    const Float32 inverse = 1.0f / std::sqrt(squared);
    for (Float32& c : v)
        c *= inverse;
}

} // namespace

void cVYRWatercraft::DirectionAtOffset(Uint32 attempt, Uint32 direction, Uint32& out)
{
    // The sum lies between -3 and 11, so one wrap is enough: direction 0 at attempt 2 gives -1,
    // hence 7, and direction 6 at attempt 5 gives 9, hence 1.
    const Sint32 sum = static_cast<Sint32>(direction % 8) + kUtilitiesOffsets[attempt % 8];
    out = static_cast<Uint32>(sum < 0 ? sum + 8 : sum % 8);
}

void cVYRWatercraft::StepInDirection(Uint32 direction, Sint32& x, Sint32& z)
{
    if (direction >= 8)
        return;
    x += kUtilitiesStep[direction][0];
    z += kUtilitiesStep[direction][1];
}

// Splits the circle into sectors of 45 degrees, measuring from +x or -x, whichever is nearer. A
// heading 30 degrees from +x towards -z gives 2, the step (1, -1). A zero heading gives 1.
Uint32 cVYRWatercraft::HeadingToDirection() const
{
    Float32 h[3] = {mHeading[0], mHeading[1], mHeading[2]};
    UtilitiesUnit(h);
    const Float32 hx = h[0];
    const Float32 hz = h[2];
    const Float32 a1 = std::acos(std::clamp(hx, -1.0f, 1.0f)) * kUtilitiesDegrees;
    const Float32 a2 = std::acos(std::clamp(-hx, -1.0f, 1.0f)) * kUtilitiesDegrees;
    if (hx == 0.0f)
        return hz > 0.0f ? 5 : 1;
    if (hx > 0.0f)
    {
        if (hz == 0.0f || a1 < 22.5f)
            return 3;
        if (hz < 0.0f)
            return a1 < 67.5f ? 2 : 1;
        return a1 < 67.5f ? 4 : 5;
    }
    if (hz == 0.0f || a2 < 22.5f)
        return 7;
    if (hz < 0.0f)
        return a2 < 67.5f ? 0 : 1;
    return a2 < 67.5f ? 6 : 5;
}

bool cVYRWatercraft::FacesDirection(const Float32 (&direction)[3])
{
    Float32 v[3] = {direction[0], direction[1], direction[2]};
    UtilitiesUnit(v);
    // Normalises the member itself, which is why the method is not const. A zero vector on either
    // side gives 90 degrees and so never counts as facing.
    UtilitiesUnit(mDirection);
    const Float32 dot =
        std::clamp(v[0] * mDirection[0] + v[1] * mDirection[1] + v[2] * mDirection[2], -1.0f, 1.0f);
    return std::acos(dot) * kUtilitiesDegrees < gUtilitiesFacingTolerance;
}

// The result 0 stands for the step (-1, -1), an index outside the range, and cells that are not
// neighbours. With ten points, indices 0 to 7 are looked up.
Uint32 cVYRWatercraft::GetStepDirection(Sint32 i) const
{
    const Sint32 count = static_cast<Sint32>(mRoute.size());
    if (i < 0 || i >= count - 2)
        return 0;
    const Sint32 dx = mRoute[i + 1].x - mRoute[i].x;
    const Sint32 dz = mRoute[i + 1].z - mRoute[i].z;
    for (Uint32 code = 1; code < 8; ++code)
        if (kUtilitiesStep[code][0] == dx && kUtilitiesStep[code][1] == dz)
            return code;
    return 0;
}

bool cVYRWatercraft::BlockRouteAfter(Sint32 i)
{
    if (i < 0 || i >= static_cast<Sint32>(mRoute.size()))
        return false;
    // The direction is read from point i + 1, so it must be taken before the route is cut. A step
    // of (1, 0) after point 4 sets bit 3 there and leaves five points, and ExtendRoute then avoids
    // that direction.
    mRoute[i].triedMask |= static_cast<Uint8>(1u << GetStepDirection(i));
    mRoute.resize(static_cast<size_t>(i) + 1);
    return true;
}

void cVYRWatercraft::ResetMotionHistory()
{
    mAge = 0.0f;
    std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mPreviousPosition));
    std::memcpy(mPreviousHeading, mHeading, sizeof(mPreviousHeading));
}

void cVYRWatercraft::ClearDockRecord(cVYRFerryDock& record)
{
    record.terminal.Reset();
    // Swapping with a temporary hands the old path to it for destruction. The isSet, reserved and
    // cursor fields are not touched.
    cVYRTrafficPathRecord().swap(record.path);
    std::fill(std::begin(record.position), std::end(record.position), 0.0f);
    std::fill(std::begin(record.heading), std::end(record.heading), 0.0f);
}

bool cVYRWatercraft::Write(cIKWWriteStream& stream)
{
    if (!stream.WriteUint16(kUtilitiesRecordVersion))
        return false;
    return cVYRAutomatonBase::Write(stream);
}

bool cVYRWatercraft::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Another version is refused before the base record is read, so the version must stay first in
    // both methods.
    if (!stream.ReadUint16(&version) || version != kUtilitiesRecordVersion)
        return false;
    return cVYRAutomatonBase::Read(stream);
}

// ---- Ferry runs

void cVYRWatercraft::SetRouteEnds(const cVYRFerryDock& origin, const cVYRFerryDock& destination,
                                  bool start)
{
    mOriginDock = origin;
    mDestinationDock = destination;
    if (!start)
        return;
    StartLeg(origin);
    mReservedAtTerminal = 1;
}

void cVYRWatercraft::StartLeg(const cVYRFerryDock& dock)
{
    // A copy first: the dock may be one of the boat's own records.
    cVYRFerryDock current = dock;
    mCurrentDock = std::move(current);
    mCurrentDock.reserved = 1;
    // A fresh leg skips the first two steps of its path; a non-zero cursor resumes where the leg
    // had got to.
    if (mCurrentDock.cursor == 0)
        mCurrentDock.cursor = 2;
    mCurrentDock.cursorSet = 0;
    // Begins on the member's path, not the argument's, since the iterator is used long after this
    // call.
    mRouteIterator.Begin(mCurrentDock.path);
    mRoute.clear();
}

void cVYRWatercraft::SetDestination(const cVYRTrafficPathRecord& path, cIVYROccupant* target)
{
    mDockTarget = target;
    mDockTargetRoute = path;
    mFollowsPlannedRoute = 1;
    mDockTargetIterator.Begin(mDockTargetRoute);
    if (!mDockTarget)
        return;
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    const Float32 seaLevel = terrain ? terrain->GetSeaLevel() : 0.0f;
    Float32 goal[3];
    mDockTarget->GetPosition(goal);
    const Float32 reach = 3.0f * GetRadius();
    // The cells close to the target are the berth's own approach: the route skips them.
    cVYRPathStep step;
    // The step that ends the loop has been consumed too. With radius 5 the reach is 15, so cells
    // at 8, 12 and 20 are all taken and ExtendRoute starts with the fourth. If the whole path is
    // within reach, nothing is left, and ExtendRoute asks for the boat's removal.
    while (mDockTargetIterator.Next(step))
    {
        Float32 centre[3] = {0.0f, seaLevel, 0.0f};
        if (city)
            city->CellCenterToWorld(step.x, step.z, centre[0], centre[2]);
        const Float32 d[3] = {centre[0] - goal[0], centre[1] - goal[1], centre[2] - goal[2]};
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > reach)
            break;
    }
}
