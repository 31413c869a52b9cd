/*
 * Moves the airplane by one time step and settles how it meets ground, water, lots and obstacles.
 * IntegrateFlight drives the step: it caps the speed, gets the forces from ComputeForces, works
 * out a new position and velocity, and lets the flight phase decide what the ground does to them.
 * Only then are they stored, corrected by CollideWithObstacles and the city bounds, and followed
 * by UpdateAttitude and the model transform. The methods share mPosition, mVelocity, mDirection
 * and the angles, so the order of these calls matters.
 */
#include "automata/aircraft/cVYRAirplane.h"

#include "audio/game/VYRAudioEvents.h"
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/VYRAirplaneMath.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/aircraft/cVYRAircraftOccupantFilter.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr Float32 kPlaneFlightGravity = 9.8f;
constexpr Float32 kPlaneFlightStill = 0.0001f;
constexpr Float32 kPlaneFlightHalfPi = 1.5707964f;
// An eighth of pi, 22.5 degrees: the steepest climb the airplane can roll up away from an
// airfield.
constexpr Float32 kPlaneFlightMaxSlope = 0.39269909f;
// Least height above ground while flying away from an airfield; a player's airplane gets the
// larger value below.
constexpr Float32 kPlaneFlightClearance = 10.0f;
constexpr Float32 kPlaneFlightPlayerClearance = 30.0f;
constexpr Uint32 kPlaneFlightBuildingType = 0x278128a0;
constexpr Uint32 kPlaneFlightNetworkType = 0xc772bf98;
constexpr Float32 kPlaneFlightObstacleFloor = 6.0f;

const cITRNTerrain* PlaneFlightTerrain()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
}

cIVYROccupantManager* PlaneFlightOccupants()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
}

} // namespace

// Returns a borrowed pointer, or null without a city or manager. Callers must not release it.
cVYRAircraftManager* cVYRAirplane::_Manager() const
{
    const cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetAircraftManager() : nullptr;
    void* found = nullptr;
    if (!subsystem || !subsystem->QueryInterface(kVYRAircraftManagerCID, &found) || !found)
        return nullptr;
    // The city keeps the manager alive; the query's reference is not needed.
    auto* manager = static_cast<cVYRAircraftManager*>(static_cast<cIVYRAutomataManager*>(found));
    manager->Release();
    return manager;
}

// A point counts as airfield when the manager yields at least one runway point for it; without a
// manager nothing does.
bool cVYRAirplane::_IsOverAirfield(const Float32 (&point)[3]) const
{
    const cVYRAircraftManager* manager = _Manager();
    if (!manager)
        return false;
    std::vector<std::array<Float32, 3>> points;
    manager->GetRunwayPoints(point, points);
    return !points.empty();
}

bool cVYRAirplane::_IsOverWater(const Float32 (&point)[3]) const
{
    const cIVYRCity* city = VYRGetCity();
    const cITRNTerrain* terrain = PlaneFlightTerrain();
    if (!city || !terrain || !terrain->IsInside(point[0], point[2]))
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(point[0], point[2], x, z);
    // Negative cells are ruled out before the casts, which would turn -1 into a huge unsigned
    // index.
    return x >= 0 && z >= 0 &&
           terrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z));
}

void cVYRAirplane::_BodyAxes(Float32 (&forward)[3], Float32 (&up)[3]) const
{
    const Float32 sp = std::sin(mPitch);
    const Float32 cp = std::cos(mPitch);
    const Float32 sy = std::sin(mYaw);
    const Float32 cy = std::cos(mYaw);
    // With all angles zero, forward is (0, 0, 1) and up is (0, 1, 0). A yaw of a quarter turn
    // swings forward to (-1, 0, 0), so positive yaw goes towards -x.
    forward[0] = -cp * sy;
    forward[1] = sp;
    forward[2] = cp * cy;
    const Float32 level[3] = {sp * sy, cp, -sp * cy};
    Float32 side[3];
    VYRAirplaneCross(forward, level, side);
    const Float32 sr = std::sin(mRoll);
    const Float32 cr = std::cos(mRoll);
    // Roll turns up about the forward axis, within the plane of level and side, so up stays at
    // right angles to forward.
    for (int i = 0; i < 3; ++i)
        up[i] = level[i] * cr + side[i] * sr;
}

// Caps the velocity in place but returns the speed from before the cap. With a maximum of 50, a
// velocity of length 80 is scaled by 0.625 and 80 is returned; IntegrateFlight compares that value
// with the take-off speed.
Float32 cVYRAirplane::LimitSpeed(Float32 (&velocity)[3]) const
{
    const Float32 speed = VYRAirplaneLength(velocity);
    if (speed < kPlaneFlightStill)
        std::fill(velocity, velocity + 3, 0.0f);
    else if (speed > mFlight.maxSpeed)
        for (Float32& v : velocity)
            v *= mFlight.maxSpeed / speed;
    return speed;
}

void cVYRAirplane::UpdateAttitude(const Float32 (&velocity)[3], Float32 (&direction)[3],
                                  const cControls& controls, cVYRModelTransform& transform,
                                  Float32 dt)
{
    // The comparisons rely on the phases' numeric order, parked and rolling coming before
    // lift-off. On the ground below take-off speed the elevator has no hold on the pitch, which
    // then follows the slope set by IntegrateFlight.
    if (mPhase > kPhaseRolling || VYRAirplaneLength(velocity) >= mFlight.takeOffSpeed)
        MoveToward(mPitch, (controls[kElevator] + controls[kTrim]) * mFlight.maxPitch,
                   mFlight.pitchRate * dt);
    if (mPhase < kPhaseLiftOff)
        mRoll = 0.0f;
    else
        MoveToward(mRoll, controls[kAileron] * mFlight.maxBank, mFlight.bankRate * dt);
    // Steering on the ground turns twice as fast.
    mYaw += controls[kRudder] * mFlight.yawRate * dt * (mPhase < kPhaseLiftOff ? 2.0f : 1.0f);
    Float32 forward[3];
    Float32 up[3];
    // The angles are the source of truth: direction is rebuilt from them here, so a new heading
    // must reach mYaw or it is lost.
    _BodyAxes(forward, up);
    std::copy(forward, forward + 3, direction);
    Float32 side[3];
    VYRAirplaneCross(forward, up, side);
    VYRAirplaneNormalise(side);
    for (int j = 0; j < 3; ++j)
    {
        // The rows are side, up and forward. Side is taken from the rolled up vector, so the
        // matrix carries the bank.
        transform.rotation[0][j] = side[j];
        transform.rotation[1][j] = up[j];
        transform.rotation[2][j] = forward[j];
    }
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
}

void cVYRAirplane::ComputeForces(Float32 (&force)[3], const Float32 (&velocity)[3],
                                 const Float32 (&direction)[3], const cControls& controls) const
{
    const sFlightParameters& p = mFlight;
    const Float32 speed = VYRAirplaneLength(velocity);
    Float32 along[3];
    // A standing airplane has no direction of travel, and dividing by its speed would fail, so the
    // nose direction stands in.
    for (int i = 0; i < 3; ++i)
        along[i] = speed < kPlaneFlightStill ? direction[i] : velocity[i] / speed;
    Float32 forward[3];
    Float32 up[3];
    _BodyAxes(forward, up);
    Float32 wing[3];
    // The wing axis includes the roll, which is why a banked airplane's lift pulls it sideways
    // into the turn.
    VYRAirplaneCross(forward, up, wing);
    VYRAirplaneNormalise(wing);

    // Rounding can push a component just past 1, and the square roots below would then yield NaN.
    const Float32 a = std::clamp(along[1], -1.0f, 1.0f);
    const Float32 b = std::clamp(direction[1], -1.0f, 1.0f);
    // The cosine of the difference between the climb angle of the path and that of the nose;
    // sideways slip is ignored. A level path (a = 0) with b = 0.5 gives 0.866, an attack of about
    // 0.52 radians. The arc cosine drops the sign, so a nose below the path counts like one above
    // it.
    const Float32 cosine = a * b + std::sqrt(1.0f - a * a) * std::sqrt(1.0f - b * b);
    const Float32 attack =
        std::clamp(std::acos(std::clamp(cosine, -1.0f, 1.0f)), 0.0f, kPlaneFlightHalfPi);
    const Float32 weight = kPlaneFlightGravity * p.mass;
    const Float32 pressure =
        (1.0f + p.flapLiftGain * controls[kFlaps]) * speed * speed * p.wingArea * 0.5f;
    // Two straight lines: from liftLevel at no attack up to liftMaxClimb at the stall angle, then
    // on to liftFullStall at a right angle. Halfway to the stall the factor is the mean of the
    // first two.
    const Float32 liftFactor =
        attack <= p.stallAngle
            ? p.liftLevel + (p.liftMaxClimb - p.liftLevel) * attack / p.stallAngle
            : p.liftMaxClimb + (p.liftFullStall - p.liftMaxClimb) * (attack - p.stallAngle) /
                                   (kPlaneFlightHalfPi - p.stallAngle);
    Float32 lift[3];
    // Lift stands at right angles to the travel, so it bends the path without adding speed.
    VYRAirplaneCross(wing, along, lift);
    for (Float32& c : lift)
        c *= liftFactor * pressure;

    Float32 thrust = controls[kThrottle] * p.maxThrust;
    // Negative throttle brakes on the ground. Once the airplane rolls backwards it stops pushing,
    // so braking cannot build up speed in reverse.
    if (_IsOnGround() && controls[kThrottle] < 0.0f && VYRAirplaneDot(velocity, direction) < 0.0f)
        thrust = 0.0f;
    Float32 friction = 0.0f;
    // Only the weight the wings do not carry presses on the wheels. With half of it lifted, a mass
    // of 1000 at speed 10 meets a friction of 0.5 * 1000 * 10 * 0.1 = 500.
    if (_IsOnGround() && lift[1] < weight)
        friction = (1.0f - lift[1] / weight) * p.mass * speed * 0.1f;
    // Level flight at full throttle meets its drag at the maximum speed.
    const Float32 k = p.maxThrust / (p.maxSpeed * p.maxSpeed * p.wingArea * 0.5f * 0.1f);
    // Attack adds to the drag by its square: at 0.3 radians the factor is 0.19 instead of 0.1,
    // nearly double. Flaps raise it as well, through the pressure.
    const Float32 drag = friction + (attack * attack + 0.1f) * pressure * k;
    for (int i = 0; i < 3; ++i)
        force[i] = lift[i] + thrust * direction[i] - drag * along[i];
    force[1] -= weight;
}

void cVYRAirplane::IntegrateFlight(Float32 dt)
{
    const Float32 s0 = LimitSpeed(mVelocity);

    Float32 force[3];
    ComputeForces(force, mVelocity, mDirection, mControls);
    Float32 next[3];
    Float32 at[3];
    for (int i = 0; i < 3; ++i)
    {
        // The position advances by the mean of old and new velocity. At speed 10, an acceleration
        // of 5 over 0.2 s gives a new speed of 11 and a move of 2.1.
        next[i] = mVelocity[i] + force[i] / mFlight.mass * dt;
        at[i] = mPosition[i] + (mVelocity[i] + next[i]) * 0.5f * dt;
    }
    const cITRNTerrain* terrain = PlaneFlightTerrain();
    const bool inside = terrain && terrain->IsInside(at[0], at[2]);
    const Float32 ground = GetGroundHeight(at);
    const Float32 clearance =
        ground + (IsPlayerControlled() ? kPlaneFlightPlayerClearance : kPlaneFlightClearance);
    bool airfield = false;
    if (inside)
    {
        // The new velocity is added whole, so this is the place reached in one second. A runway
        // here or there lifts the height floor below and lets the airplane come down to land.
        const Float32 ahead[3] = {mPosition[0] + next[0], mPosition[1] + next[1],
                                  mPosition[2] + next[2]};
        airfield = _IsOverAirfield(mPosition) || _IsOverAirfield(ahead);
    }

    if (mPhase == kPhaseParked && (mControls[kThrottle] > kPlaneFlightStill ||
                                   std::fabs(mControls[kRudder]) > kPlaneFlightStill))
        SetFlightPhase(kPhaseRolling);
    // Away from an airfield a flying airplane is held at the clearance height and loses its
    // sinking speed. Lift-off is exempt until it has climbed past that height, or it would jump up
    // to it.
    if (mPhase == kPhaseFlying && !airfield && at[1] < clearance)
    {
        at[1] = clearance;
        next[1] = std::max(next[1], 0.0f);
    }
    if (mPhase == kPhaseLiftOff && at[1] > clearance)
        mPhase = kPhaseFlying;

    // A lift-off of this step is judged against the ground from the next step on.
    if (mPhase < kPhaseLiftOff)
    {
        at[1] = ground;
        const cIVYRCity* city = VYRGetCity();
        const auto* lots =
            city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
        const bool onLot = !airfield && lots && lots->GetLotAtPosition(at);
        const bool onWater = inside && _IsOverWater(at);
        Float32 slope = 0.0f;
        if (!airfield)
        {
            Float32 move[3] = {at[0] - mPosition[0], at[1] - mPosition[1], at[2] - mPosition[2]};
            // A move this short gives no dependable direction, so the slope is measured along the
            // nose.
            if (VYRAirplaneLength(move) < 0.1f)
                std::copy(mDirection, mDirection + 3, move);
            VYRAirplaneNormalise(move);
            // For a unit vector the horizontal length is the cosine of the slope. A move of (0,
            // 0.6, 0.8) gives about 0.64 radians, above the limit, and blocks the roll. Downhill
            // slopes turn negative and always pass.
            slope = std::acos(std::clamp(std::hypot(move[0], move[2]), 0.0f, 1.0f));
            if (move[1] < 0.0f)
                slope = -slope;
        }
        if (!onLot && inside && !onWater && slope <= kPlaneFlightMaxSlope)
        {
            // Lift-off takes both speed and an upward velocity, which appears only when lift beats
            // the weight. Fast but not yet rising, the airplane keeps rolling.
            if (s0 > mFlight.takeOffSpeed && next[1] > 0.0f)
                mPhase = kPhaseLiftOff;
            else if (s0 < mFlight.takeOffSpeed)
            {
                next[1] = 0.0f;
                mPitch = slope;
            }
        }
        else
        {
            // Blocked by a lot, water, the map edge or a steep slope, the airplane goes back to
            // where the step began and stops dead.
            std::copy(mPosition, mPosition + 3, at);
            std::fill(next, next + 3, 0.0f);
        }
    }
    else if (at[1] <= ground)
    {
        // Touchdown in flight. Over land it starts rolling; over water it is held at ground height
        // with its phase unchanged; outside the terrain it goes on flying.
        at[1] = ground;
        if (!inside)
            mPhase = kPhaseFlying;
        else if (!_IsOverWater(at))
            SetFlightPhase(kPhaseRolling);
    }

    // The collision and bounds steps work on the members, so the results are stored first. The
    // attitude comes after them because a bounce may have changed the yaw.
    std::copy(at, at + 3, mPosition);
    std::copy(next, next + 3, mVelocity);
    CollideWithObstacles();
    ClampToCityBounds(mPosition);
    UpdateAttitude(mVelocity, mDirection, mControls, mTransform, dt);

    if (_IsOnGround())
    {
        // Wheels do not slide sideways.
        const Float32 forward = VYRAirplaneDot(mVelocity, mDirection);
        // Only the part of the velocity along the nose is kept; it may be negative, so rolling
        // backwards is still possible.
        for (int i = 0; i < 3; ++i)
            mVelocity[i] = forward * mDirection[i];
        if (mPhase == kPhaseRolling && std::fabs(mControls[kThrottle]) < kPlaneFlightStill &&
            std::fabs(mControls[kRudder]) < kPlaneFlightStill &&
            VYRAirplaneLength(mVelocity) < 0.1f)
            SetFlightPhase(kPhaseParked);
    }
    _SetModelTransform();
}

void cVYRAirplane::_SetModelTransform()
{
    std::copy(mPosition, mPosition + 3, mTransform.translation);
    mTransform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    ++mTransform.serial;
    // The parts share one transform, so they move as one rigid model.
    for (cIVYRAnimatedModel* part : mModels)
        part->GetDrawable()->SetTransform(mTransform);
}

// Searches for an obstacle in up to three passes, each run only if the one before found nothing.
// It pushes the airplane out of the first hit only and bounces its velocity off the nearest face.
void cVYRAirplane::CollideWithObstacles()
{
    const cITRNTerrain* terrain = PlaneFlightTerrain();
    cIVYROccupantManager* occupants = PlaneFlightOccupants();
    if (!terrain || !occupants || !terrain->IsInside(mPosition[0], mPosition[2]))
        return;
    Float32 low[3];
    Float32 high[3];
    GetBoundingBox(low, high);
    constexpr Uint32 kAll = std::numeric_limits<Uint32>::max();
    cVYROccupantRefList found;
    occupants->GetOccupantsInBoxOfType(found, low, high, kPlaneFlightBuildingType, kAll);
    if (found.empty())
    {
        // The later passes ignore what lies within 6 units of the ground. With ground at 100 and a
        // box from 102 to 105, low rises to 106, above the top, and is set to 104 so the box stays
        // valid.
        const Float32 floor = GetGroundHeight(mPosition) + kPlaneFlightObstacleFloor;
        if (low[1] < floor)
            low[1] = floor;
        if (low[1] > high[1])
            low[1] = high[1] - 1.0f;
        const cVYRAircraftManager* manager = _Manager();
        if (cVYRAircraftOccupantFilter* filter = manager ? manager->GetAircraftFilter() : nullptr)
            occupants->GetOccupants(found, low, high, filter, kAll);
        if (found.empty())
            occupants->GetOccupantsInBoxOfType(found, low, high, kPlaneFlightNetworkType, kAll);
    }
    if (found.empty())
        return;
    if (IsPlayerControlled())
        VYRRestartAudioEvent(7);
    cIVYROccupant* obstacle = found.front().get();
    Float32 centre[3];
    Float32 bmin[3];
    Float32 bmax[3];
    obstacle->GetPosition(centre);
    obstacle->GetBoundingBox(bmin, bmax);

    // The exit point: far out along the way from the centre, cut back onto the box.
    Float32 d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = (mPosition[i] - centre[i]) * 100.0f;
    // Scaling the whole vector keeps its direction while it is cut. With the centre at zero, sides
    // at 10 and the airplane at (5, 0, 2), d starts as (500, 0, 200), and the x cut by 0.02 leaves
    // (10, 0, 4), a point on the x face.
    auto scale = [&d](Float32 f)
    {
        for (Float32& c : d)
            c *= f;
    };
    for (int i : {0, 2})
    {
        if (d[i] > 0.0f && centre[i] + d[i] > bmax[i])
            scale((bmax[i] - centre[i]) / d[i]);
        if (d[i] < 0.0f && centre[i] + d[i] < bmin[i])
            scale((bmin[i] - centre[i]) / d[i]);
    }
    // Only the top is cut, as the box has no bottom face in the list below.
    if (d[1] > 0.0f && centre[1] + d[1] > bmax[1])
        scale((bmax[1] - centre[1]) / d[1]);
    Float32 exit[3];
    for (int i = 0; i < 3; ++i)
        exit[i] = centre[i] + d[i];

    struct sFace
    {
        Float32 distance;
        Float32 normal[3];
    };
    const sFace faces[] = {{std::fabs(exit[0] - bmin[0]), {-1.0f, 0.0f, 0.0f}},
                           {std::fabs(exit[0] - bmax[0]), {1.0f, 0.0f, 0.0f}},
                           {std::fabs(exit[1] - bmax[1]), {0.0f, 1.0f, 0.0f}},
                           {std::fabs(exit[2] - bmin[2]), {0.0f, 0.0f, -1.0f}},
                           {std::fabs(exit[2] - bmax[2]), {0.0f, 0.0f, 1.0f}}};
    const sFace* face = &faces[0];
    for (const sFace& candidate : faces)
        if (candidate.distance < face->distance)
            face = &candidate;
    // The speed into the face, at least 0.1. Added twice, it mirrors the motion: -8 along the
    // normal becomes +8, while a grazing touch still gets a small push away.
    const Float32 impulse = std::max(0.1f, -VYRAirplaneDot(face->normal, mVelocity));
    if (face->normal[1] == 0.0f)
    {
        // Moved only if it is nearer the centre than the exit point, that is, still inside along
        // that axis.
        for (int i : {0, 2})
            if (std::fabs(mPosition[i] - centre[i]) < std::fabs(exit[i] - centre[i]))
                mPosition[i] = exit[i];
        for (int i = 0; i < 3; ++i)
            mVelocity[i] += face->normal[i] * 2.0f * impulse;
        // A bounce off a side must not throw the airplane upwards.
        mVelocity[1] = std::min(mVelocity[1], 0.0f);
        const Float32 speed = VYRAirplaneLength(mVelocity);
        if (speed > kPlaneFlightStill)
        {
            for (int i = 0; i < 3; ++i)
                mDirection[i] = mVelocity[i] / speed;
            // UpdateAttitude rebuilds the direction from the angles, so the yaw has to take over
            // the new heading here.
            _DeriveYaw();
        }
    }
    else
    {
        // On a roof the airplane is set on top and only a downward speed is reversed; its
        // horizontal motion goes on.
        if (std::fabs(mPosition[1] - centre[1]) < std::fabs(exit[1] - centre[1]))
            mPosition[1] = exit[1];
        if (mVelocity[1] < 0.0f)
            mVelocity[1] = -mVelocity[1];
    }
    occupants->ReleaseOccupantList(found);
}
