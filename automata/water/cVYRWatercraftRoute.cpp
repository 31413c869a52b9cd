/*
 * Keeps a boat supplied with a short list of cells ahead and moves it along them. MoveToBerth
 * brings a ferry in: far from the dock it runs FollowRoute, MoveStep and CollisionPass in that
 * order, and close in it slides and turns the boat directly. FollowRoute tops up mRoute through
 * ExtendRoute, steers by the first three cells and drops the front one once the boat lines up with
 * the next leg. mRoute is the shared state: ExtendRoute appends and backtracks at its end, while
 * FollowRoute consumes its front.
 */
#include "automata/water/cVYRWatercraft.h"

#include "automata/water/VYRWatercraftKinds.h"
#include "automata/water/cVYRWatercraftManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr Uint32 kRouteLength = 10;
constexpr Uint32 kRoutePasses = 15;
constexpr Float32 kRouteDegrees = 57.29578f;
constexpr Float32 kRouteNear = 0.1f;
constexpr Float32 kRouteGlideFrom = 7.0f;

Float32 RouteLength2D(const Float32 (&v)[3])
{
    return std::sqrt(v[0] * v[0] + v[2] * v[2]);
}

// Turns the unit heading about the vertical towards the unit direction by at most the largest
// turn in degrees; the signed turn in degrees.
Float32 RouteTurnTowards(Float32 (&heading)[3], const Float32 (&towards)[3], Float32 most)
{
    Float32 angle = VYRWatercraftAngle(towards, heading, false) * kRouteDegrees;
    // std::clamp passes a NaN through, so a bad angle has to become zero before the limit is
    // applied.
    if (!std::isfinite(angle))
        angle = 0.0f;
    angle = std::clamp(angle, 0.0f, std::max(most, 0.0f));
    // The angle is unsigned, so the cross product of the two picks the side. Heading +z towards +x
    // gives 1 * 1 - 0 = 1, a positive turn; with a limit of 5 degrees the heading becomes about
    // (0.087, 0.996) in x and z.
    if (towards[0] * heading[2] - towards[2] * heading[0] < 0.0f)
        angle = -angle;
    const Float32 c = std::cos(angle / kRouteDegrees);
    const Float32 s = std::sin(angle / kRouteDegrees);
    const Float32 x = heading[0];
    const Float32 z = heading[2];
    heading[0] = x * c + z * s;
    heading[2] = -x * s + z * c;
    return angle;
}

// Moves the value towards the target by at most one step, landing on it exactly when it is within
// reach, then limits the result to the range. From 0 towards 10 with a step of 3 gives 3, or 2 if
// the upper bound is 2.
Float32 RouteRamp(Float32 value, Float32 target, Float32 most, Float32 low, Float32 high)
{
    if (std::fabs(target - value) <= most)
        value = target;
    else
        value += target > value ? most : -most;
    return value < low ? low : value > high ? high : value;
}

} // namespace

// Returns false when a dock path has run out with nothing left to follow, or when each direction
// from the last point is ruled out. A missing city or a start outside it gives true, so the caller
// must still check the size of mRoute. A planned route takes precedence over a dock path, and a
// dock path over the search of neighbouring cells.
bool cVYRWatercraft::ExtendRoute()
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return true;
    auto* water = static_cast<cITRNSurfaceWater*>(city->GetSurfaceWater());
    cVYRWatercraftManager* manager = GetManager();
    const Uint32 size = WatercraftSizeClass(this);
    const Float32 footprint = static_cast<Float32>(size);
    static constexpr Float32 kNoOffset[3] = {};
    for (Uint32 pass = 0; pass < kRoutePasses; ++pass)
    {
        bool firstTry = true;
        cVYRWatercraftRoutePoint last;
        if (!mRoute.empty())
            last = mRoute.back();
        else
        {
            city->WorldToCell(mPosition[0], mPosition[2], last.x, last.z);
            last.direction = static_cast<Sint32>(HeadingToDirection());
        }
        if (!city->IsCellInCity(last.x, last.z))
            return true;
        // Signed, so that a route already longer than kRouteLength gives a negative count and the
        // loop is skipped.
        const Sint32 need = static_cast<Sint32>(kRouteLength) - static_cast<Sint32>(mRoute.size());
        for (Sint32 repeat = 0; repeat < need; ++repeat)
        {
            cVYRPathStep step;
            if (mFollowsPlannedRoute)
            {
                if (!mDockTargetIterator.Next(step))
                {
                    _PushState(kVYRWatercraftStateRemove);
                    return true;
                }
                mRoute.push_back({step.x, step.z, 0, -1});
                continue;
            }
            if (mCurrentDock.isSet)
            {
                // A leg's iterator starts at the head of the path, so the steps counted by cursor
                // are read and discarded once. Cursor then grows with each point taken, which
                // keeps it valid for a later restart of the leg.
                if (!mCurrentDock.cursorSet)
                {
                    mCurrentDock.cursorSet = 1;
                    for (Uint32 i = 0; i < mCurrentDock.cursor && mRouteIterator.Next(step); ++i)
                    {
                    }
                }
                if (mRouteIterator.Next(step))
                {
                    mRoute.push_back({step.x, step.z, 0, -1});
                    ++mCurrentDock.cursor;
                }
                else if (mRoute.empty() && firstTry)
                    return false;
                continue;
            }
            const Uint32 from = last.direction >= 0 && last.direction < 8
                                    ? static_cast<Uint32>(last.direction)
                                    : HeadingToDirection();
            bool moved = false;
            for (Uint32 k = 0; k < 8 && !moved; ++k)
            {
                Uint32 candidate = 0;
                DirectionAtOffset(k, from, candidate);
                // Turning straight back is never tried, nor is a direction already marked on the
                // last point. From 3 the order is 3, 4, 2, 5, 1, 6, 0, with 7 left out.
                if (candidate == (from + 4) % 8 ||
                    (!mRoute.empty() && (mRoute.back().triedMask & (1u << candidate))))
                    continue;
                Sint32 x = last.x;
                Sint32 z = last.z;
                StepInDirection(candidate, x, z);
                if (water && water->IsCellNavigable(x, z, static_cast<Sint32>(size), nullptr) &&
                    !(manager && manager->FindContact(this, kNoOffset, footprint)))
                {
                    last = {x, z, 0, static_cast<Sint32>(candidate)};
                    mRoute.push_back(last);
                    moved = true;
                }
                else if (firstTry)
                {
                    // A dead end: back out and try again from further back.
                    firstTry = false;
                    // Runs at the first blocked candidate of a pass; later ones in that pass just
                    // move on to the next direction. Eight points shrink to three, four to one,
                    // and three or fewer to none.
                    const size_t drop = mRoute.size() > 5   ? 5
                                        : mRoute.size() > 3 ? 3
                                                            : mRoute.size();
                    mRoute.resize(mRoute.size() - drop);
                    if (!mRoute.empty())
                    {
                        cVYRWatercraftRoutePoint& kept = mRoute.back();
                        // Marks straight ahead as tried on the point kept, so the next attempt
                        // from there has to bend: arriving by direction 3 sets bit 3, and the
                        // search goes on with 4 and 2.
                        if (kept.direction >= 0 && kept.direction < 8)
                            kept.triedMask |= static_cast<Uint8>(1u << kept.direction);
                        last.x = kept.x;
                        last.z = kept.z;
                    }
                    moved = true;
                }
            }
            // A blocked candidate would have cleared firstTry, so this is reached only when the
            // mask and the reverse rule excluded all eight directions.
            if (!moved && firstTry)
                return false;
        }
        // A pass that had to back out may leave the route short, so another pass refills it, up to
        // kRoutePasses in total.
        if (firstTry)
            return true;
    }
    return true;
}

void cVYRWatercraft::FollowRoute(Float32 dt)
{
    if (mRoute.size() < kRouteLength)
    {
        // Topping up restarts speed and turn from zero, so the ramps at the end begin afresh on
        // such a step.
        const bool extended = ExtendRoute();
        mMotionSpeed = 0.0f;
        mTurn = 0.0f;
        if (!extended)
            return;
    }
    const cIVYRCity* city = VYRGetCity();
    if (mRoute.size() <= 2 || !city)
        return;
    Float32 centres[3][3] = {};
    for (int i = 0; i < 3; ++i)
        city->CellCenterToWorld(mRoute[i].x, mRoute[i].z, centres[i][0], centres[i][2]);
    // The boat aims at the midpoints between neighbouring cells, which cuts corners. With centres
    // at x 8, 24 and 40 the two aims are 16 and 32.
    const Float32 m01[3] = {(centres[0][0] + centres[1][0]) * 0.5f, 0.0f,
                            (centres[0][2] + centres[1][2]) * 0.5f};
    const Float32 m12[3] = {(centres[1][0] + centres[2][0]) * 0.5f, 0.0f,
                            (centres[1][2] + centres[2][2]) * 0.5f};
    Float32 a[3] = {m01[0] - mMotionPosition[0], 0.0f, m01[2] - mMotionPosition[2]};
    Float32 b[3] = {m12[0] - mMotionPosition[0], 0.0f, m12[2] - mMotionPosition[2]};
    const Float32 reach = RouteLength2D(a);
    // Too close to an aim point, the direction to it has no dependable value, so the route is
    // discarded and the state changes instead.
    if (reach < kRouteNear || RouteLength2D(b) < kRouteNear)
    {
        mRoute.clear();
        _PushState(kVYRWatercraftStateLeave);
        return;
    }
    Float32 targetSpeed = 0.0f;
    Float32 targetTurn = 0.0f;
    VYRWatercraftNormalise(b);
    // Near the first aim and already facing the second, the front cell is finished. The pose stays
    // as it is for this step; the next call steers by the following three cells.
    if (reach < kRouteGlideFrom && FacesDirection(b))
    {
        mTurningInPlace = 0;
        mRoute.erase(mRoute.begin());
    }
    else
    {
        if (std::isnan(mHeading[1]))
            mHeading[1] = 0.0f;
        VYRWatercraftNormalise(a);
        VYRWatercraftNormalise(mHeading);
        // The turn limit in degrees: a dt of 50 allows 5. Turning only 2 of those 5 degrees asks
        // for 0.4 of MaxTurn.
        const Float32 most = 0.1f * dt;
        if (!mTurningInPlace && !FacesDirection(a))
        {
            const Float32 turned = RouteTurnTowards(mHeading, a, most);
            if (most > 0.0f)
                targetTurn = std::fabs(turned) * mDrive.MaxTurn / most;
        }
        else if (reach >= kRouteGlideFrom)
        {
            const Float32 step = 0.0025f * dt;
            // Includes height, so the boat is drawn to sea level while it closes on the aim point.
            const Float32 d[3] = {m01[0] - mMotionPosition[0],
                                  VYRWatercraftSeaLevel() - mMotionPosition[1],
                                  m01[2] - mMotionPosition[2]};
            const Float32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length > 0.0f && step > 0.0f)
            {
                const Float32 moved = std::min(length, step);
                for (int i = 0; i < 3; ++i)
                    mMotionPosition[i] += d[i] / length * moved;
                targetSpeed = moved * mDrive.MaxSpeed / step;
            }
        }
        else if (!FacesDirection(b))
        {
            // Stays set until the front cell is dropped, which keeps the boat from swinging back
            // towards the first aim while it turns to the second.
            mTurningInPlace = 1;
            const Float32 turned = RouteTurnTowards(mHeading, b, most);
            if (most > 0.0f)
                targetTurn = turned * mDrive.MaxTurn / most;
        }
        VYRWatercraftNormalise(mHeading);
        const Float32 position[3] = {mMotionPosition[0], mMotionPosition[1], mMotionPosition[2]};
        const Float32 heading[3] = {mHeading[0], mHeading[1], mHeading[2]};
        SetPositionAndHeading(position, heading);
        std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mPreviousPosition));
        std::memcpy(mPreviousHeading, mHeading, sizeof(mPreviousHeading));
    }
    mMotionSpeed = RouteRamp(mMotionSpeed, targetSpeed, dt * mDrive.AIMaxSpeedChangePerMillisecond,
                             mDrive.MinSpeed, mDrive.MaxSpeed);
    mTurn = RouteRamp(mTurn, targetTurn, dt * mDrive.AIMaxTurnChangePerMillisecond, mDrive.MinTurn,
                      mDrive.MaxTurn);
}

// Returns true while the ferry is still under way and false once it lies at the berth.
bool cVYRWatercraft::MoveToBerth(Float32 dt)
{
    cVYRFerryDock target = GetTargetTerminal();
    const Float32 offset[3] = {target.position[0] - mMotionPosition[0],
                               target.position[1] - mMotionPosition[1],
                               target.position[2] - mMotionPosition[2]};
    const Float32 distance =
        std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    if (IsOverLand())
        _PushState(kVYRWatercraftStateLeave);
    // NaN also differs from zero, so this test clears a NaN height as well as a real tilt.
    if (mHeading[1] != 0.0f)
    {
        mHeading[1] = 0.0f;
        VYRWatercraftNormalise(mHeading);
    }
    if (distance > mDrive.FerryDockDistance)
    {
        Float32 step = dt > 0.0f ? std::min(dt, mDrive.MaxMillisecondDelta) : 0.0f;
        FollowRoute(step);
        MoveStep(step);
        CollisionPass();
        return true;
    }
    const Float32 mostTurn = dt * mDrive.FerryMaxDockingOrientationChangePerMillisecond;
    const Float32 mostMove = dt * mDrive.FerryMaxDockingPositionChangePerMillisecond;
    VYRWatercraftNormalise(mHeading);
    VYRWatercraftNormalise(target.heading);
    Float32 angle = VYRWatercraftAngle(target.heading, mHeading, false) * kRouteDegrees;
    if (!std::isfinite(angle))
        angle = 0.0f;
    // Both limits must hold: a boat in place but 5 degrees off keeps turning, and an aligned one
    // keeps sliding.
    if (angle < 1.0f && distance < 1.0f)
        return false;
    Float32 position[3] = {mMotionPosition[0], mMotionPosition[1], mMotionPosition[2]};
    if (distance > 0.0f)
    {
        // Never overshoots: at distance 10 with a limit of 2 the boat covers a fifth of the
        // offset, and at distance 1 all of it.
        const Float32 moved = std::min(distance, std::max(mostMove, 0.0f));
        for (int i = 0; i < 3; ++i)
            position[i] += offset[i] / distance * moved;
    }
    Float32 heading[3] = {mHeading[0], mHeading[1], mHeading[2]};
    RouteTurnTowards(heading, target.heading, mostTurn);
    SetPositionAndHeading(position, heading);
    std::memcpy(mPreviousPosition, mMotionPosition, sizeof(mPreviousPosition));
    std::memcpy(mPreviousHeading, mHeading, sizeof(mPreviousHeading));
    return true;
}
