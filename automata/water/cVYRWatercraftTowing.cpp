/*
 * Moves a boat that is towed behind another, backs a boat off from its dock target, and ends a
 * tow. FollowTug measures from the tug's stern to the towed boat's bow and pulls only when the
 * rope is taut. Both ends come from mMotionPosition and mHeading, so FollowTug writes its result
 * back to them for the next step.
 */
#include "automata/water/cVYRWatercraft.h"

#include "automata/water/VYRWatercraftKinds.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Beyond the towed boat's half length; the program's one rope.
Float32 gTowingRopeSlack = 10.0f;

constexpr Float32 kTowingDegrees = 57.29578f;

} // namespace

// Half a hull behind the centre: at x 100 with radius 12 and heading +x, the stern is at 88 and
// the bow at 112.
void cVYRWatercraft::GetSternPoint(Float32 (&point)[3]) const
{
    for (int i = 0; i < 3; ++i)
        point[i] = mMotionPosition[i] - GetRadius() * mHeading[i];
}

void cVYRWatercraft::GetBowPoint(Float32 (&point)[3]) const
{
    for (int i = 0; i < 3; ++i)
        point[i] = mMotionPosition[i] + GetRadius() * mHeading[i];
}

// Returns false only when there is no tug; a slack rope or a boat already in place still counts as
// being towed.
bool cVYRWatercraft::FollowTug(Float32 dt)
{
    if (!mTowedBy)
        return false;
    const Float32 sea = VYRWatercraftSeaLevel();
    Float32 base[3] = {mPosition[0], sea, mPosition[2]};
    const Float32 rope = GetRadius() + gTowingRopeSlack;
    Float32 stern[3];
    mTowedBy->GetSternPoint(stern);
    stern[1] = sea;
    Float32 towards[3] = {stern[0] - base[0], 0.0f, stern[2] - base[2]};
    VYRWatercraftNormalise(towards);
    const Float32 most = dt * mDrive.FerryMaxDockingOrientationChangePerMillisecond;
    Float32 h[3] = {mDirection[0], mDirection[1], mDirection[2]};
    VYRWatercraftNormalise(h);
    std::memcpy(mDirection, h, sizeof(h));
    Float32 a = VYRWatercraftAngle(towards, h, false) * kTowingDegrees;
    if (!std::isfinite(a))
        a = 0.0f;
    Float32 bow[3];
    GetBowPoint(bow);
    const Float32 v[3] = {stern[0] - bow[0], stern[1] - bow[1], stern[2] - bow[2]};
    const Float32 r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (a < 1.0f && r < 1.0f)
        return true;
    // With radius 12 the rope is 22 long, so a gap of 30 pulls the boat 8 forward in one step,
    // with no speed limit. Only the turn is limited by dt.
    const Float32 excess = r - rope;
    Float32 turn = std::clamp(a, 0.0f, std::max(most, 0.0f));
    if (towards[0] * h[2] - towards[2] * h[0] < 0.0f)
        turn = -turn;
    // A slack rope neither moves nor turns the boat. Past this point r exceeds the rope length,
    // which keeps the division by r away from zero.
    if (excess <= 0.0f)
        return true;
    for (int i = 0; i < 3; ++i)
        base[i] += v[i] / r * excess;
    const Float32 c = std::cos(turn / kTowingDegrees);
    const Float32 s = std::sin(turn / kTowingDegrees);
    const Float32 turned[3] = {h[0] * c + h[2] * s, h[1], -h[0] * s + h[2] * c};
    SetPositionAndHeading(base, turned);
    std::memcpy(mPreviousPosition, base, sizeof(base));
    std::memcpy(mPreviousHeading, turned, sizeof(turned));
    std::memcpy(mMotionPosition, base, sizeof(base));
    std::memcpy(mHeading, turned, sizeof(turned));
    return true;
}

// Returns true only when it has moved the boat. The movement is outward, away from the dock
// target, until the boat is a full hull length from it.
bool cVYRWatercraft::DockApproach(Float32 dt)
{
    if (!MayMove())
        return false;
    const cIVYRCity* city = VYRGetCity();
    auto* water = city ? static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater()) : nullptr;
    cIVYRLot* disregard = nullptr;
    if (mFollowsPlannedRoute && mDockTarget && city)
        if (const auto* lots = static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()))
        {
            Float32 target[3];
            mDockTarget->GetPosition(target);
            Sint32 x = 0;
            Sint32 z = 0;
            city->WorldToCell(target[0], target[2], x, z);
            // The lot under the target is handed to the water test as the one to disregard.
            disregard = lots->GetLot(x, z, false);
        }
    if (!water || !water->IsNavigableAt(mPosition[0], mPosition[1], mPosition[2], 2, disregard))
        return false;
    if (!mDockTarget)
        return false;
    const Float32 sea = VYRWatercraftSeaLevel();
    Float32 dock[3];
    mDockTarget->GetPosition(dock);
    dock[1] = sea;
    Float32 base[3] = {mPosition[0], mPosition[1], mPosition[2]};
    Float32 away[3] = {base[0] - dock[0], 0.0f, base[2] - dock[2]};
    VYRWatercraftNormalise(away);
    const Float32 d[3] = {base[0] - dock[0], base[1] - dock[1], base[2] - dock[2]};
    const Float32 gap = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const Float32 hull = 2.0f * GetRadius();
    // The goal lies on the line from the dock through the boat. With radius 5 and the boat 6 from
    // the dock, it is 10 out, leaving 4 to cover.
    const Float32 goal[2] = {dock[0] + away[0] * hull, dock[2] + away[2] * hull};
    if (IsOverLand())
        _PushState(kVYRWatercraftStateLeave);
    if (gap >= hull)
        return false;
    const Float32 step = dt * mDrive.FerryMaxDockingPositionChangePerMillisecond;
    const Float32 w[2] = {goal[0] - base[0], goal[1] - base[2]};
    const Float32 n = std::sqrt(w[0] * w[0] + w[1] * w[1]);
    if (n < 1.0f)
        return false;
    const Float32 move = std::min(n, step);
    base[0] += w[0] / n * move;
    base[2] += w[1] / n * move;
    base[1] = sea;
    // Saved before the new pose is set, so the previous values describe where the boat was.
    std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mPreviousPosition));
    std::memcpy(mPreviousHeading, mHeading, sizeof(mPreviousHeading));
    const Float32 heading[3] = {mDirection[0], mDirection[1], mDirection[2]};
    SetPositionAndHeading(base, heading);
    return true;
}

void cVYRWatercraft::ReleaseTow()
{
    // The local reference lets the partner be used safely even if its state change clears
    // mTowPartner.
    if (const cKWRefPtr<cVYRWatercraft> partner = mTowPartner)
    {
        // Its exit from being towed drops both links.
        partner->PopState();
        mTowPartner.Reset();
    }
    mTowedBy.Reset();
}
