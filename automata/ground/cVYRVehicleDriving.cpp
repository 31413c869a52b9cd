// How a road vehicle drives its lanes: the point on the path runs ahead and the body follows it
// half a length behind, keeping its distance to the car in front and to a red light.
#include "automata/VYRAutomataGlobals.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kDriveTiny = 0.00001f;
// The clear distance reported when nothing blocks the way. FollowPath takes the smaller of this
// and its own step, so it is also the longest advance in one tick.
constexpr Float32 kDriveLookAhead = 16.0f;

Float32 DriveDistance(const Float32 (&a)[3], const Float32* b)
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The unit direction of the path's piece i to i + 1; false when it is degenerate or missing.
bool DrivePieceDirection(const cVYRPathRecord& path, size_t i, Float32 (&out)[3])
{
    if (i + 1 >= path.points.size())
        return false;
    const cVYRPathPoint& a = path.points[i];
    const cVYRPathPoint& b = path.points[i + 1];
    Float32 v[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const Float32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated test also refuses a length that is not a number; out is then left untouched.
    if (!(length > kDriveTiny))
        return false;
    for (int c = 0; c < 3; ++c)
        out[c] = v[c] / length;
    return true;
}

} // namespace

const Float32* cVYRVehicle::GetReferencePoint() const
{
    return mPathPoint;
}

bool cVYRVehicle::_IsHighway() const
{
    // A trait of 2 leaves the answer to the vehicle's height at its present spot, so it can change
    // along the way: at height 27 over ground at 20 it is a highway, at 24 it is not.
    const Uint8 highway = _GetPathTraits().highway;
    if (highway != 2)
        return highway == 1;
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(mPosition[0], mPosition[2], x, z);
    if (!city->IsCellInCity(x, z))
        return false;
    const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
    const Float32 ground = terrain ? terrain->GetAltitude(mPosition[0], mPosition[2]) : 0.0f;
    return mPosition[1] - ground > 5.0f;
}

// Multiplies the base factor by network type, then turn, then slope. A vehicle in the Drive state
// gets none of these, and one on a highway gets at most the network factor.
Float32 cVYRVehicle::GetSpeedFactor() const
{
    Float32 f = cVYRGroundAutomaton::GetSpeedFactor();
    if (!mPiece)
        return f;
    const sVYRGroundTuning& tuning = VYRGetGroundTuning();
    const bool driven = GetCurrentStateId() == kVYRGroundStateDrive;
    const bool highway = _IsHighway();
    const sPathTraits& traits = _GetPathTraits();
    if (!TestFlag(kVYRGroundFlagIgnoreSpeedLimit) && !driven)
    {
        if (highway)
            f *= tuning.networkSpeedFactors[kVYRNetworkHighway];
        else if (traits.firstType < kVYRNetworkTypeCount)
            f *= tuning.networkSpeedFactors[traits.firstType];
    }
    if (highway || driven)
        return f;
    if (traits.turn == 1)
        f *= tuning.turnFactor * 0.6f;
    else if (traits.turn == 2)
        f *= tuning.turnFactor;
    if (HasSpecialRoute() || mDirection[1] == 0.0f)
        return f;
    const Float32 k = tuning.maxSlopeSlowdown;
    // The climb angle is scaled so that maxSlopeAngle gives the whole slowdown k, and steeper
    // climbs are held there. With k 0.4 and a limit of 0.5, a climb of 0.25 gives v 0.2 and a
    // factor of 0.8. The inner clamp matters because asin of a value just above 1 is not a number.
    const Float32 v = std::asin(std::clamp(mDirection[1], -1.0f, 1.0f)) * k / tuning.maxSlopeAngle;
    if (mDirection[1] > 0.0f)
        return f * (1.0f - std::clamp(v, 0.0f, k));
    // Downhill the slope gives nothing while the tuning is positive.
    return v < 0.0f ? f : f * (1.0f + std::min(v, k));
}

// The smaller of two straight distances taken from the path point, not from the body: to the end
// of the path at a stop light, and to the automaton ahead. It goes negative on an overlap, which
// FollowPath uses to detect a jam.
Float32 cVYRVehicle::GetClearDistance() const
{
    Float32 stop = kDriveLookAhead;
    if (mCurrentPath && !mCurrentPath->points.empty() && TestFlag(kVYRGroundFlagStopLight))
    {
        const cVYRPathPoint& end = mCurrentPath->points.back();
        const Float32 last[3] = {end.x, end.y, end.z};
        stop = DriveDistance(last, mPathPoint);
        if (stop < 1.0f)
            stop = 0.0f;
    }
    Float32 gap = kDriveLookAhead;
    if (mAutomatonAhead && IsColliding())
    {
        Float32 p[3];
        Float32 h[3];
        mAutomatonAhead->GetPosition(p);
        mAutomatonAhead->GetDirection(h);
        // With both radii 4, an automaton whose position is 10 straight ahead has its rear at 6,
        // so the gap is 6 - 1 - 2 = 3. If its position is only 1 ahead, its rear lies 3 back, the
        // front is nearer, and the gap is 1 - 3 - 2 = -4.
        const Float32 length = mAutomatonAhead->GetRadius();
        const Float32 rear[3] = {p[0] - h[0] * length, p[1] - h[1] * length, p[2] - h[2] * length};
        const Float32 toRear = DriveDistance(rear, mPathPoint);
        const Float32 toFront = DriveDistance(p, mPathPoint);
        // Nearer the front than the rear: beside or past the car ahead.
        gap = (toFront < toRear ? toFront - 3.0f : toRear - 1.0f) - GetRadius() * 0.5f;
    }
    return std::min(stop, gap);
}

void cVYRVehicle::_PlaceBehindPathPoint(const Float32 (&reached)[3], const Float32* piece)
{
    Float32 dir[3] = {0.0f, 0.0f, 1.0f};
    const bool headed = !IsUnset(mPathHeading);
    // Two parts new direction to one part old heading, so a bend is taken over several ticks:
    // heading (0, 0, 1) meeting a piece (1, 0, 0) gives about (0.67, 0, 0.33), and the next tick
    // turns further.
    if (piece)
        for (int i = 0; i < 3; ++i)
            dir[i] = headed ? (2.0f * piece[i] + mPathHeading[i]) / 3.0f : piece[i];
    else if (headed)
        std::copy(mPathHeading, mPathHeading + 3, dir);
    const Float32 back = GetRadius() * 0.5f;
    const Float32 body[3] = {reached[0] - dir[0] * back, reached[1] - dir[1] * back,
                             reached[2] - dir[2] * back};
    MoveTo(body, dir);
    std::copy(dir, dir + 3, mPathHeading);
    std::copy(reached, reached + 3, mPathPoint);
    SetFlag(kVYRAutomatonFlagStopped, false);
}

bool cVYRVehicle::FollowPath(Float32 dt)
{
    const Float32 before[3] = {mPosition[0], mPosition[1], mPosition[2]};
    Float32 d = GetSpeedFactor() * GetSpeed() * dt;
    // The stopped flag is read here as it was left before this tick, since it is set further down.
    // A special route counts as arrived only once both plans are empty and the vehicle has come to
    // rest.
    if (HasSpecialRoute() && mPlannedPaths.empty() && mCellRoute.empty() &&
        TestFlag(kVYRAutomatonFlagStopped))
    {
        OnArrived();
        return true;
    }
    UpdateTrafficControl();
    const Float32 free = GetClearDistance();
    // The step d was computed from the speed before this call, so matching the automaton ahead
    // acts on later ticks; in this one the min() below keeps the distance.
    if (mAutomatonAhead && free < kDriveLookAhead)
        SetTargetSpeed(mAutomatonAhead->GetSpeed(), 0.5f);
    d = std::min(d, free);
    if (d <= 0.0f)
    {
        SetFlag(kVYRAutomatonFlagStopped, true);
        // Overlapping the obstacle by more than its size: a jam it cannot leave.
        if (d < -GetRadius() && !HasSpecialRoute())
        {
            // With radius 4, a clearance of -4.5 ends the vehicle while -3 lets it wait. This is
            // the only path that returns false.
            Dismiss(false);
            return false;
        }
    }
    else
    {
        if (IsUnset(mPathPoint))
            std::copy(mPosition, mPosition + 3, mPathPoint);
        const Float32 from[3] = {mPathPoint[0], mPathPoint[1], mPathPoint[2]};
        Float32 reached[3];
        // On failure the path is used up and this branch does not place the vehicle.
        // mCarryDistance is what NextPath then walks from the first point of the following path.
        if (!AdvanceAlongPath(d, from, reached, mCurrentPath, &mSegmentIndex, &mCarryDistance))
        {
            SetFlag(kVYRAutomatonFlagReachedDest, true);
            SendEvent(4, 0);
        }
        else
        {
            Float32 piece[3];
            const bool along =
                mCurrentPath && DrivePieceDirection(*mCurrentPath, mSegmentIndex, piece);
            _PlaceBehindPathPoint(reached, along ? piece : nullptr);
        }
    }
    // An empty tick moves nothing and measures nothing.
    mMeasuredSpeed = dt > 0.0f ? DriveDistance(before, mPosition) / dt : 0.0f;
    return true;
}

bool cVYRVehicle::NextPath()
{
    const bool result = cVYRGroundAutomaton::NextPath();
    if (!result || !mCurrentPath || mCurrentPath->points.empty() ||
        TestFlag(kVYRGroundFlagIgnorePaths))
        return result;
    if (mCarryDistance > 0.0f)
    {
        const Float32 d = std::min(mCarryDistance, GetClearDistance());
        mCarryDistance = d;
        const cVYRPathPoint& first = mCurrentPath->points.front();
        const Float32 start[3] = {first.x, first.y, first.z};
        Float32 reached[3];
        const bool within =
            AdvanceAlongPath(d, start, reached, mCurrentPath, &mSegmentIndex, &mCarryDistance);
        // When the distance runs past the whole path, the direction comes from its last piece: 5
        // points give piece 3, from point 3 to point 4. A single point gives piece 0, which
        // DrivePieceDirection refuses, so the old heading serves.
        const size_t n = mCurrentPath->points.size();
        const size_t piece = within ? mSegmentIndex : (n >= 2 ? n - 2 : 0);
        Float32 dir[3];
        const bool along = DrivePieceDirection(*mCurrentPath, piece, dir);
        _PlaceBehindPathPoint(reached, along ? dir : nullptr);
    }
    else if (mPathInfo)
    {
        // With nothing carried over, only the path point moves onto the new path; the body stays
        // put until FollowPath next advances.
        cVYRPathPoint point{mPathPoint[0], mPathPoint[1], mPathPoint[2]};
        mPathInfo->ProjectOntoPath(point, &mCurrentPath->points);
        mPathPoint[0] = point.x;
        mPathPoint[1] = point.y;
        mPathPoint[2] = point.z;
    }
    return result;
}

void cVYRVehicle::SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                          bool keepPosition)
{
    // Held as a counted reference along with its key, because _TakePiecePath can replace both
    // members while the tunnel fade and the map still need the former values.
    const cKWRefPtr<cIVYRNetworkOccupant> old = mPiece;
    const Uint32 oldKey = mPathKey;
    if (_TakePiecePath(piece, key, path))
    {
        if (!keepPosition && path->points.size() >= 2)
        {
            Float32 p0[3] = {path->points[0].x, path->points[0].y, path->points[0].z};
            Float32 p1[3] = {path->points[1].x, path->points[1].y, path->points[1].z};
            // Both points are shifted before the direction is taken, so the body lines up with the
            // offset lane.
            ApplyLateralOffset(p0);
            ApplyLateralOffset(p1);
            std::copy(p0, p0 + 3, mPathPoint);
            Float32 dir[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const Float32 length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            if (length > kDriveTiny)
                for (Float32& c : dir)
                    c /= length;
            const Float32 back = GetRadius() * 0.5f;
            const Float32 body[3] = {p0[0] - dir[0] * back, p0[1] - dir[1] * back,
                                     p0[2] - dir[2] * back};
            MoveTo(body, dir);
        }
        else if (keepPosition)
            SetFlag(kVYRAutomatonFlagReachedDest, false);
    }
    _FadeForTunnel(old.get(), piece);
    if (cIVYRTrafficNetworkMap* map = _Map())
    {
        if (old)
            map->RemoveAutomatonFromPiece(_AsListed(), old.get(), oldKey);
        if (piece)
            map->AddAutomatonToPiece(_AsListed(), piece);
    }
    if (mPiece && IsColliding())
        mAutomatonAhead = FindAutomatonAhead();
}

cIVYRAutomaton* cVYRVehicle::FindNearestOther(Float32 range)
{
    cVYRGroundAutomataManager* manager = GetManager();
    return manager ? manager->FindNearestAutomaton(this, range) : nullptr;
}

void cVYRVehicle::BecomeSelfControlled()
{
    SetFlag(kVYRVehicleSelfControlFlags, true);
    mLifespan = static_cast<Uint8>(VYRGetAutomataRandom().Uniform(50));
}
