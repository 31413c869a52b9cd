/*
 * Flies an airplane through take-off, cruise, landing and taxiing by nudging its control values a
 * limited step per call. FlyTo and LandStep are step machines: they pick a target, then let
 * SteerToward, TrackLine, FlyLeg, TaxiToward, Brake and HoldAltitude move mControls toward it.
 * Progress is kept in mTakeOffStep, mLandingStep, mTurnStep and mWaypointIndex, and the planned
 * points in mWaypoints, which take-off and landing share. Planning a take-off resets mLandingStep
 * and planning a landing resets mTakeOffStep, so one starts from its beginning after the other has
 * been planned.
 */
#include "automata/aircraft/cVYRAirplane.h"

#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/VYRAirplaneMath.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "city/VYRCityGlobals.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

constexpr Float32 kPlanePilotBand = 5.0f;
constexpr Float32 kPlanePilotSinkTolerance = 0.5f;
constexpr Float32 kPlanePilotElevatorFactor = 0.1f;
constexpr Float32 kPlanePilotStopSpeed = 0.1f;
constexpr Float32 kPlanePilotReverseFactor = -0.03f;
// Angles are in radians because they are compared with std::acos results: this one is two degrees,
// kPlanePilotAligned six and kPlanePilotTaxiAngle twelve.
constexpr Float32 kPlanePilotBankThreshold = 0.034906585f;
constexpr Float32 kPlanePilotAligned = 0.10471976f;
constexpr Float32 kPlanePilotTaxiAngle = 2.0f * kPlanePilotAligned;
constexpr Float32 kPlanePilotTaxiRudder = 0.2f;
constexpr Float32 kPlanePilotLineTolerance = 5.0f;
constexpr Float32 kPlanePilotTurnLeadCap = 5.0f;
constexpr Float32 kPlanePilotSampleStep = 16.0f;
constexpr int kPlanePilotSamples = 20;
constexpr Float32 kPlanePilotRunwayAim = 200.0f;
constexpr Float32 kPlanePilotTaxiArrival = 3.0f;
constexpr Float32 kPlanePilotRunwayLine = 10.0f;
constexpr Float32 kPlanePilotClimbOut = 100.0f;
constexpr Float32 kPlanePilotShortLeg = 640.0f;
constexpr Float32 kPlanePilotDropLead = 0.15f;
constexpr Float32 kPlanePilotMinLeg = 500.0f;
constexpr Float32 kPlanePilotJoin = 200.0f;
constexpr Float32 kPlanePilotHomeSpeed = 10.0f;
constexpr Float32 kPlanePilotHomeArrival = 5.0f;

using cPlanePilotPoint = cVYRAirplaneVector;

// The distance from the point to its projection on the line; the direction is used as given.
Float32 PlanePilotDistanceToLine(const cPlanePilotPoint& point, const cPlanePilotPoint& on,
                                 const cPlanePilotPoint& direction)
{
    cPlanePilotPoint d;
    VYRAirplaneSubtract(point, on, d);
    const Float32 t = VYRAirplaneDot(d, direction);
    cPlanePilotPoint off;
    for (int i = 0; i < 3; ++i)
        off[i] = d[i] - t * direction[i];
    return VYRAirplaneLength(off);
}

// Its sign tells the side of the line, on the x and z plane.
Float32 PlanePilotSideOfLine(const cPlanePilotPoint& point, const cPlanePilotPoint& on,
                             const cPlanePilotPoint& direction)
{
    return (point[0] - on[0]) * direction[2] - (point[2] - on[2]) * direction[0];
}

// Sine-like steering value and angle from heading h to target t, both flat and unit.
void PlanePilotTurn(const cPlanePilotPoint& t, const cPlanePilotPoint& h, Float32& s,
                    Float32& angle)
{
    // Heading +x and target +z give s = 1 * 1 - 0 * 0 = 1. The sine shrinks again past ninety
    // degrees, so the angle is needed to tell ahead from behind.
    s = t[2] * h[0] - t[0] * h[2];
    // Rounding can push the dot product of two unit vectors just past 1, where std::acos gives
    // NaN; the clamp prevents that.
    angle = std::acos(std::clamp(VYRAirplaneDot(t, h), -1.0f, 1.0f));
}

// The same on the flat parts of a target direction and a heading of any length.
void PlanePilotTurnToward(const cPlanePilotPoint& toward, const cPlanePilotPoint& direction,
                          Float32& s, Float32& angle)
{
    cPlanePilotPoint target;
    cPlanePilotPoint heading;
    VYRAirplaneFlat(toward, target);
    VYRAirplaneFlat(direction, heading);
    PlanePilotTurn(target, heading, s, angle);
}

const cITRNTerrain* PlanePilotTerrain()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
}

} // namespace

void cVYRAirplane::MoveToward(Float32& value, Float32 target, Float32 step)
{
    // Stops at the target: with a step of 0.1, 0.2 moves toward 1 as 0.3, while 0.95 lands on 1.
    // The step must not be negative, or the bounds of std::clamp would be reversed.
    value += std::clamp(target - value, -step, step);
}

void cVYRAirplane::_ClampControls()
{
    mControls[kElevator] = std::clamp(mControls[kElevator], -1.0f, 1.0f);
    mControls[kAileron] = std::clamp(mControls[kAileron], -1.0f, 1.0f);
    mControls[kRudder] = std::clamp(mControls[kRudder], -1.0f, 1.0f);
    // Brake and TaxiToward ask for negative throttle, so the floor on the ground is -1; in the air
    // it is mDrive.minThrottle.
    const Float32 lowest = _IsOnGround() ? -1.0f : mDrive.minThrottle;
    mControls[kThrottle] = std::clamp(mControls[kThrottle], lowest, 1.0f);
    mControls[kFlaps] = std::clamp(mControls[kFlaps], 0.0f, 1.0f);
    mControls[kTrim] = std::clamp(mControls[kTrim], -mDrive.maxTrim, mDrive.maxTrim);
}

// Returns 0 inside the band, 1 when too low and -1 when too high; LandStep waits for the 0 before
// it descends. The closing _ClampControls also bounds what steering methods wrote earlier in the
// same step.
Sint32 cVYRAirplane::HoldAltitude(Float32 target, bool landing, Float32 dt)
{
    const sDriveParameters& d = mDrive;
    MoveToward(mControls[kFlaps], landing ? 1.0f : 0.0f, d.throttleRate * dt);
    MoveToward(mControls[kTrim], 0.0f, d.trimRate * dt);
    const Float32 error = target - mPosition[1];
    const Float32 elevatorStep = kPlanePilotElevatorFactor * d.climbRate * dt;
    Sint32 result = 0;
    if (std::fabs(error) < kPlanePilotBand)
    {
        // Inside the band the elevator answers vertical speed, not height. The test on its present
        // value matters: an elevator already above maxTrim is left alone while the plane sinks,
        // instead of being pulled back down to it.
        if (mVelocity[1] < -kPlanePilotSinkTolerance && mControls[kElevator] < d.maxTrim)
            MoveToward(mControls[kElevator], d.maxTrim, elevatorStep);
        else if (mVelocity[1] > kPlanePilotSinkTolerance && mControls[kElevator] > -d.maxTrim)
            MoveToward(mControls[kElevator], -d.maxTrim, elevatorStep);
        MoveToward(mControls[kThrottle], landing ? d.landingThrottle : 1.0f, d.throttleRate * dt);
    }
    else if (error >= kPlanePilotBand)
    {
        MoveToward(mControls[kElevator], 1.0f, elevatorStep);
        MoveToward(mControls[kThrottle], landing ? 2.0f * d.landingThrottle : 1.0f,
                   d.throttleRate * dt);
        result = 1;
    }
    else
    {
        MoveToward(mControls[kElevator], -1.0f, elevatorStep);
        MoveToward(mControls[kThrottle], d.landingThrottle, d.throttleRate * dt);
        result = -1;
    }
    _ClampControls();
    return result;
}

bool cVYRAirplane::Brake(Float32 dt)
{
    const Float32 forward = VYRAirplaneDot(mVelocity, mDirection);
    // Speed is measured along the nose, so a plane rolling backwards counts as stopped too and its
    // reverse throttle is cleared.
    if (forward < kPlanePilotStopSpeed)
    {
        std::fill(mControls, mControls + kControlCount, 0.0f);
        return true;
    }
    const sDriveParameters& d = mDrive;
    // Reverse grows with speed: 20 gives -0.6, and from about 33 upward it stays at -1. It fades
    // as the plane slows, which eases the last of the braking.
    MoveToward(mControls[kThrottle], std::clamp(kPlanePilotReverseFactor * forward, -1.0f, 0.0f),
               d.throttleRate * dt);
    MoveToward(mControls[kAileron], 0.0f, d.aileronRate * dt);
    MoveToward(mControls[kRudder], 0.0f, d.rudderRate * dt);
    MoveToward(mControls[kElevator], 1.0f, d.climbRate * dt);
    MoveToward(mControls[kFlaps], 1.0f, d.flapRateClimb * dt);
    MoveToward(mControls[kTrim], 0.0f, d.trimRate * dt);
    return false;
}

bool cVYRAirplane::SteerToward(const Float32 (&direction)[3], Float32 dt)
{
    Float32 s = 0.0f;
    Float32 angle = 0.0f;
    PlanePilotTurnToward(direction, mDirection, s, angle);
    if (angle > kPlanePilotBankThreshold)
        MoveToward(mControls[kAileron], s, mDrive.aileronRate * dt);
    const Float32 rudder =
        _IsOnGround() ? std::clamp(s, -kPlanePilotTaxiRudder, kPlanePilotTaxiRudder) : s;
    MoveToward(mControls[kRudder], rudder, mDrive.rudderRate * dt);
    return angle < kPlanePilotAligned;
}

void cVYRAirplane::TaxiToward(const Float32 (&point)[3], Float32 dt)
{
    cPlanePilotPoint d;
    VYRAirplaneSubtract(point, mPosition, d);
    Float32 s = 0.0f;
    Float32 angle = 0.0f;
    PlanePilotTurnToward(d, mDirection, s, angle);
    const sDriveParameters& p = mDrive;
    MoveToward(mControls[kRudder], std::clamp(s, -kPlanePilotTaxiRudder, kPlanePilotTaxiRudder),
               p.rudderRate * dt);
    const Float32 speed = VYRAirplaneLength(mVelocity);
    // Facing the point, throttle weighs distance against speed: at distance 10, speed 2 gives 0.2
    // - 0.2 = 0, speed 3 gives -0.1 and speed 1 gives 0.1, cut to 0.03. More than twelve degrees
    // off, it asks for no forward thrust at all.
    const Float32 throttle =
        angle <= kPlanePilotTaxiAngle
            ? std::clamp(0.02f * VYRAirplaneLength(d) - 0.1f * speed, -0.2f, 0.03f)
            : std::clamp(-0.002f * speed, -0.1f, 0.0f);
    MoveToward(mControls[kThrottle], throttle, p.throttleRate * dt);
    MoveToward(mControls[kAileron], 0.0f, p.aileronRate * dt);
    MoveToward(mControls[kElevator], 0.0f, p.climbRate * dt);
    MoveToward(mControls[kFlaps], 0.0f, p.flapRateClimb * dt);
    MoveToward(mControls[kTrim], 0.0f, p.trimRate * dt);
}

// Steers onto a line rather than toward a point: aileron works on the sideways error, rudder
// mainly on the heading error.
bool cVYRAirplane::TrackLine(const Float32 (&point)[3], const Float32 (&direction)[3], Float32 dt)
{
    cPlanePilotPoint line;
    cPlanePilotPoint heading;
    VYRAirplaneFlat(direction, line);
    VYRAirplaneFlat(mDirection, heading);
    const cPlanePilotPoint here = {mPosition[0], 0.0f, mPosition[2]};
    const cPlanePilotPoint on = {point[0], 0.0f, point[2]};
    const Float32 error = PlanePilotDistanceToLine(here, on, line);
    const Float32 side = PlanePilotSideOfLine(mPosition, point, line) > 0.0f ? 1.0f : -1.0f;
    MoveToward(mControls[kAileron], std::clamp(error * 0.01f, 0.0f, 1.0f) * side,
               mDrive.aileronRate * dt);
    const Float32 c = line[2] * heading[0] - heading[2] * line[0];
    const Float32 dot = std::clamp(VYRAirplaneDot(heading, line), -1.0f, 1.0f);
    const Float32 angle = std::acos(dot);
    // Small heading errors give very small rudder, while sixty degrees off gives 1.5 * 0.5 = 0.75.
    // Facing backwards the target reaches 3, so callers run HoldAltitude afterwards, which clamps
    // the control.
    Float32 rudder = c > 0.0f ? 1.5f * (1.0f - dot) : 1.5f * (dot - 1.0f);
    if (error > kPlanePilotLineTolerance)
        rudder += side * error * 0.001f;
    MoveToward(mControls[kRudder], rudder, mDrive.rudderRate * dt);
    return error < kPlanePilotLineTolerance && angle < kPlanePilotAligned;
}

// Three stages kept in mTurnStep: track the line to the waypoint, turn onto the next leg, then
// track that leg. The result is true from the end of the turn on; _FlyCircuitLeg resets mTurnStep
// at that moment, while FlyTo goes on into the last stage.
bool cVYRAirplane::FlyLeg(const Float32 (&toWaypoint)[3], const Float32 (&waypoint)[3],
                          const Float32 (&nextLeg)[3], Float32 dt)
{
    cPlanePilotPoint a;
    cPlanePilotPoint c;
    cPlanePilotPoint h;
    VYRAirplaneFlat(toWaypoint, a);
    VYRAirplaneFlat(nextLeg, c);
    VYRAirplaneFlat(mDirection, h);
    if (mTurnStep == 0)
    {
        const Float32 turn = std::acos(std::clamp(VYRAirplaneDot(a, c), -1.0f, 1.0f));
        // The turn starts early by a time that grows with the corner. With mCircuitTurnRate 1,
        // ninety degrees gives 2 * 1.57 = 3.14 seconds; with 0.5 it would be 6.28, which is cut to
        // 5.
        const Float32 lead = std::min(kPlanePilotTurnLeadCap, 2.0f * turn / mCircuitTurnRate);
        cPlanePilotPoint left;
        VYRAirplaneSubtract(waypoint, mPosition, left);
        const Float32 timeToGo = VYRAirplaneDot(left, h) / std::hypot(mVelocity[0], mVelocity[2]);
        // A waypoint already passed makes timeToGo negative, so the turn starts at once instead of
        // the plane chasing the point.
        if (lead <= timeToGo)
            TrackLine(waypoint, toWaypoint, dt);
        else
            mTurnStep = 1;
        return false;
    }
    if (mTurnStep == 1)
    {
        Float32 s = 0.0f;
        Float32 angle = 0.0f;
        PlanePilotTurn(c, h, s, angle);
        if (angle > kPlanePilotBankThreshold)
            MoveToward(mControls[kAileron], s, mDrive.aileronRate * dt);
        MoveToward(mControls[kRudder], s, mDrive.rudderRate * dt);
        if (angle < kPlanePilotAligned)
        {
            mTurnStep = 2;
            return true;
        }
        return false;
    }
    if (mTurnStep == 2)
    {
        TrackLine(waypoint, nextLeg, dt);
        return true;
    }
    return false;
}

Float32 cVYRAirplane::GetSafeCeiling() const
{
    const cITRNTerrain* terrain = PlanePilotTerrain();
    // No height service gives the tallest object: the terrain's highest point is the ceiling.
    return terrain ? terrain->GetMaxAltitude() : 0.0f;
}

Float32 cVYRAirplane::GetMaxObstacleSlope(const Float32 (&from)[3],
                                          const Float32 (&direction)[3]) const
{
    Float32 best = 0.0f;
    for (int i = 1; i <= kPlanePilotSamples; ++i)
    {
        // Samples run from 16 to 320 along the direction, which must have length one for these
        // distances to hold. Starting at 1 also avoids dividing by zero below. Ground 40 higher at
        // 160 gives a slope of 0.25.
        const Float32 distance = static_cast<Float32>(i) * kPlanePilotSampleStep;
        const Float32 sample[3] = {from[0] + distance * direction[0],
                                   from[1] + distance * direction[1],
                                   from[2] + distance * direction[2]};
        // No height service gives the heights of objects; the ground height stands for them.
        const Float32 height = GetGroundHeight(sample);
        best = std::max(best, (height - from[1]) / distance);
    }
    return best;
}

void cVYRAirplane::ChooseRunway(const Float32 (&position)[3], Float32 (&start)[3],
                                Float32 (&direction)[3], bool landing)
{
    std::vector<std::array<Float32, 3>> points;
    if (const cVYRAircraftManager* manager = _Manager())
        manager->GetRunwayPoints(position, points);
    // Points come in pairs, one pair per runway. With none or an odd count the plane is dismissed,
    // and start and direction keep the values the caller gave them.
    if (points.size() < 2 || points.size() % 2 != 0)
    {
        Dismiss(false);
        return;
    }
    const Float32 gradient = landing ? mGlideGradient : mClimbGradient;
    std::vector<Float64> weights(points.size(), 0.0);
    for (size_t k = 0; k + 1 < points.size(); k += 2)
    {
        const cPlanePilotPoint a = {points[k][0], points[k][1], points[k][2]};
        const cPlanePilotPoint b = {points[k + 1][0], points[k + 1][1], points[k + 1][2]};
        cPlanePilotPoint ab;
        VYRAirplaneSubtract(b, a, ab);
        cPlanePilotPoint d;
        VYRAirplaneFlat(ab, d);
        const cPlanePilotPoint back = {-d[0], 0.0f, -d[2]};
        // An end is weighed by how far the steepest ground, seen from it toward the other end,
        // exceeds the gradient the plane can manage: slope 0.25 with gradient 0.2 weighs 0.05, and
        // ground below the gradient weighs 0.
        weights[k] = std::max(0.0f, GetMaxObstacleSlope(a, d) - gradient);
        weights[k + 1] = std::max(0.0f, GetMaxObstacleSlope(b, back) - gradient);
    }
    cPXMersenneTwister* random = VYRGetAircraftRandom();
    const Uint32 i =
        random ? random->WeightedIndex(static_cast<Uint32>(points.size()), weights.data()) : 0;
    const Uint32 j = (i % 2 == 0) ? i + 1 : i - 1;
    // The drawn end was weighed looking toward its partner. A landing starts at the drawn end and
    // runs in that direction; a take-off starts at the partner and runs the opposite way.
    const std::array<Float32, 3>& from = landing ? points[i] : points[j];
    const std::array<Float32, 3>& to = landing ? points[j] : points[i];
    for (int c = 0; c < 3; ++c)
    {
        start[c] = from[c];
        direction[c] = to[c] - from[c];
        mRunwayFarEnd[c] = to[c];
    }
    VYRAirplaneNormalise(direction);
}

// Fills the waypoints in reverse flying order: w[3] is the touchdown, w[2] the start of the final
// approach, w[1] the corner before it, and w[0] the entry, off to the side of the touchdown.
void cVYRAirplane::BuildLandingCircuit(const Float32 (&touchdown)[3], const Float32 (&direction)[3])
{
    const cIVYRCity* city = VYRGetCity();
    const Float32 sizeX = city ? city->GetCityWidth() : 0.0f;
    const Float32 sizeZ = city ? city->GetCityDepth() : 0.0f;
    const Float32 extent = std::max(sizeX, sizeZ);
    cPlanePilotPoint side = {-direction[2], 0.0f, direction[0]};
    VYRAirplaneNormalise(side);
    // The circuit lies on the city's side of the runway.
    if (side[0] * (sizeX * 0.5f - touchdown[0]) + side[2] * (sizeZ * 0.5f - touchdown[2]) <= 0.0f)
        for (Float32& c : side)
            c = -c;
    // Long enough to glide from the ceiling to the touchdown in one leg: 200 of height at gradient
    // 0.2 gives 1000.
    Float32 leg = (GetSafeCeiling() - touchdown[1]) / mGlideGradient;
    // The negated test also catches a NaN, as from 0 / 0, and falls back to the minimum leg.
    if (!(leg >= kPlanePilotMinLeg))
        leg = kPlanePilotMinLeg;
    else if (leg > extent)
        leg = extent;

    auto& w = mWaypoints;
    std::copy(touchdown, touchdown + 3, w[3]);
    // Back from the touchdown: the final approach, the base leg and the downwind leg, each
    // corner as high as the glide from it down to the touchdown needs.
    const Float32* legs[3] = {direction, side, direction};
    const Float32 signs[3] = {-1.0f, 1.0f, 1.0f};
    Float32 q[3] = {touchdown[0], touchdown[1], touchdown[2]};
    Float32 flown = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        for (int c = 0; c < 3; ++c)
            q[c] += signs[k] * leg * legs[k][c];
        // The corner is clamped before it is measured, so a leg cut short at the city's edge adds
        // less height, and the next leg starts from the clamped corner.
        ClampToCityBounds(q);
        cPlanePilotPoint gap;
        VYRAirplaneSubtract(q, w[3 - k], gap);
        flown += VYRAirplaneLength(gap);
        w[2 - k][0] = q[0];
        // With unclamped legs of 1000, a level runway and gradient 0.2, w[2] lies 200 above the
        // touchdown. The next gap runs from that raised point to q at runway level, about 1020,
        // which puts w[1] near 404.
        w[2 - k][1] = touchdown[1] + mGlideGradient * flown;
        w[2 - k][2] = q[2];
    }
}

// Step 0 plans, 1 taxies to the runway start and stops, 2 turns onto the runway heading, 3 rolls
// and climbs out. The result follows mPhase, not the step.
bool cVYRAirplane::TakeOffStep(Float32 dt)
{
    auto& w = mWaypoints;
    switch (mTakeOffStep)
    {
        case 0:
        {
            mLandingStep = 0;
            mTurnStep = 0;
            Float32 start[3] = {};
            Float32 direction[3] = {};
            const Float32 here[3] = {mPosition[0], mPosition[1], mPosition[2]};
            ChooseRunway(here, start, direction, false);
            std::copy(mPosition, mPosition + 3, mLegStart);
            for (int c = 0; c < 3; ++c)
            {
                w[0][c] = start[c];
                w[1][c] = start[c] + kPlanePilotRunwayAim * direction[c];
            }
            mTakeOffStep = 1;
            break;
        }
        case 1:
        {
            cPlanePilotPoint gap;
            VYRAirplaneSubtract(w[0], mPosition, gap);
            if (VYRAirplaneLength(gap) >= kPlanePilotTaxiArrival)
            {
                cPlanePilotPoint u;
                VYRAirplaneSubtract(w[1], w[0], u);
                VYRAirplaneNormalise(u);
                if (PlanePilotDistanceToLine(mPosition, w[0], u) <= kPlanePilotRunwayLine)
                    TaxiToward(w[0], dt);
                else
                {
                    // Onto the runway line first, square to it.
                    const Float32 along = VYRAirplaneDot(gap, u);
                    // Takes the part along the runway out of the gap. With the start at the
                    // origin, a runway along x and the plane at x 50, z 30, along is -50 and the
                    // aim becomes x 50, z 0.
                    const Float32 nearest[3] = {mPosition[0] + gap[0] - along * u[0],
                                                mPosition[1] + gap[1] - along * u[1],
                                                mPosition[2] + gap[2] - along * u[2]};
                    TaxiToward(nearest, dt);
                }
            }
            else if (Brake(dt))
                mTakeOffStep = 2;
            break;
        }
        case 2:
        {
            cPlanePilotPoint runway;
            VYRAirplaneSubtract(w[1], w[0], runway);
            if (SteerToward(runway, dt))
                mTakeOffStep = 3;
            break;
        }
        case 3:
        {
            cPlanePilotPoint runway;
            VYRAirplaneSubtract(w[1], w[0], runway);
            SteerToward(runway, dt);
            // The target rises with the plane, so the error stays at 100 and HoldAltitude keeps
            // moving elevator and throttle toward their upper ends.
            HoldAltitude(mPosition[1] + kPlanePilotClimbOut, false, dt);
            break;
        }
        default:
            break;
    }
    return mPhase == kPhaseFlying;
}

// True means lined up and close enough to let a load go. The leg from mLegStart to the target, not
// the present distance, decides between a straight run and a detour.
bool cVYRAirplane::FlyTo(const Float32 (&target)[3], Float32 dt)
{
    if (mPhase < kPhaseFlying)
    {
        TakeOffStep(dt);
        return false;
    }
    cPlanePilotPoint u;
    VYRAirplaneSubtract(target, mLegStart, u);
    const Float32 leg = VYRAirplaneLength(u);
    VYRAirplaneNormalise(u);
    cPlanePilotPoint r;
    VYRAirplaneSubtract(target, mPosition, r);
    const Float32 distance = VYRAirplaneLength(r);
    cPlanePilotPoint toward = {r[0], r[1], r[2]};
    VYRAirplaneNormalise(toward);
    // Within 640 units and more than 120 degrees off the leg's direction, the target has been
    // overflown. The new leg is shorter than 640, so for an unmoved target the next call takes the
    // detour.
    if (distance < kPlanePilotShortLeg && VYRAirplaneDot(toward, u) < -0.5f)
    {
        // The target fell behind: the leg starts again from here.
        std::copy(mPosition, mPosition + 3, mLegStart);
        mTurnStep = 0;
    }
    bool aligned = false;
    if (leg >= kPlanePilotShortLeg)
        aligned = SteerToward(r, dt);
    else
    {
        // Too short a leg to line up on: first out to the side and round.
        cPlanePilotPoint side = {-u[2], 0.0f, u[0]};
        VYRAirplaneNormalise(side);
        Float32 detour[3];
        for (int c = 0; c < 3; ++c)
            detour[c] = mLegStart[c] + kPlanePilotShortLeg * side[c];
        ClampToCityBounds(detour);
        if (mWaypointIndex == 0)
        {
            cPlanePilotPoint out;
            VYRAirplaneSubtract(detour, mLegStart, out);
            if (SteerToward(out, dt))
            {
                mWaypointIndex = 1;
                mTurnStep = 0;
            }
        }
        else if (mWaypointIndex == 1)
        {
            cPlanePilotPoint to;
            cPlanePilotPoint next;
            VYRAirplaneSubtract(detour, mPosition, to);
            VYRAirplaneSubtract(target, detour, next);
            aligned = FlyLeg(to, detour, next, dt);
            // The turn toward the target is done, yet the target lies behind the nose: the run
            // missed, so a new detour is laid out from here.
            if (mTurnStep == 2 && VYRAirplaneDot(toward, mDirection) < -0.5f)
            {
                std::copy(mPosition, mPosition + 3, mLegStart);
                mWaypointIndex = 0;
                mTurnStep = 0;
            }
        }
    }
    const Float32 ceiling = GetSafeCeiling();
    Float32 height = target[1];
    // Comes down along the glide gradient but stays at or below the ceiling: target height 50,
    // distance 500 and gradient 0.2 ask for 150. A target at or above the ceiling is approached at
    // its own height.
    if (target[1] < ceiling)
        height = std::min(target[1] + distance * mGlideGradient, ceiling);
    HoldAltitude(height, false, dt);
    // A drop falls forward from the height it is let go at.
    const Float32 fall = std::max(0.0f, mPosition[1] - GetGroundHeight(target));
    // At speed 60 and a fall of 100 this is 0.15 * 60 * 10 = 90, so the release comes within 90
    // units of the target. With no height to fall from, it does not come.
    return aligned &&
           kPlanePilotDropLead * VYRAirplaneLength(mVelocity) * std::sqrt(fall) > distance;
}

// Step 0 plans, 1 heads for the circuit entry, 2 settles at circuit height, 3 descends round the
// circuit and down the final, 4 brakes and taxies home. True comes from step 4 alone, once the
// plane has stopped within 5 units of mStart.
bool cVYRAirplane::LandStep(Float32 dt)
{
    auto& w = mWaypoints;
    const Float32 ceiling = GetSafeCeiling();
    switch (mLandingStep)
    {
        case 0:
            mTakeOffStep = 0;
            if (mPhase > kPhaseRolling)
            {
                std::copy(mPosition, mPosition + 3, mLegStart);
                Float32 touchdown[3] = {};
                Float32 direction[3] = {};
                const Float32 home[3] = {mStart[0], mStart[1], mStart[2]};
                ChooseRunway(home, touchdown, direction, true);
                BuildLandingCircuit(touchdown, direction);
                mWaypointIndex = 0;
                mTurnStep = 0;
                mLandingStep = 1;
            }
            else
                mLandingStep = 4;
            return false;
        case 1:
        {
            cPlanePilotPoint leg0;
            VYRAirplaneSubtract(w[1], w[0], leg0);
            cPlanePilotPoint ahead;
            VYRAirplaneSubtract(w[0], mPosition, ahead);
            // Positive while the entry lies ahead in the direction of the first leg. When it is
            // negative, or the entry is within 200 of mLegStart, the aim moves one leg length back
            // from the entry, which leaves room to line up.
            const Float32 toGo = VYRAirplaneDot(ahead, leg0);
            cPlanePilotPoint joined;
            VYRAirplaneSubtract(w[0], mLegStart, joined);
            cPlanePilotPoint aim;
            if (VYRAirplaneLength(joined) < kPlanePilotJoin || toGo < 0.0f)
                for (int c = 0; c < 3; ++c)
                    aim[c] = w[0][c] - leg0[c] - mLegStart[c];
            else
                std::copy(joined, joined + 3, aim);
            const bool aligned = SteerToward(aim, dt);
            HoldAltitude(w[0][1], false, dt);
            if (aligned && toGo > 0.0f)
            {
                mLandingStep = 2;
                mTurnStep = 0;
            }
            return false;
        }
        case 2:
        {
            _FlyCircuitLeg(dt);
            if (HoldAltitude(std::max(w[2][1], std::min(ceiling, w[0][1])), false, dt) == 0)
                mLandingStep = 3;
            return false;
        }
        case 3:
        {
            const Sint32 i = std::clamp(mWaypointIndex, 0, 3);
            const Sint32 p = (i + 3) % 4;
            const Float32 done = std::hypot(mPosition[0] - w[p][0], mPosition[2] - w[p][2]);
            const Float32 span = std::hypot(w[i][0] - w[p][0], w[i][2] - w[p][2]);
            const Float32 k = span > 0.0f ? std::clamp(done / span, 0.0f, 1.0f) : 1.0f;
            // Interpolates between the two corners and aims 5 lower: halfway from 400 to 200 asks
            // for 295. A plane level with the touchdown at the end of the final thus has an error
            // of -5, which HoldAltitude treats as too high, so it keeps sinking.
            const Float32 height = std::min(ceiling, (1.0f - k) * w[p][1] + k * w[i][1] - 5.0f);
            if (i < 3)
            {
                _FlyCircuitLeg(dt);
                HoldAltitude(std::max(w[2][1], height), true, dt);
            }
            else
                _FlyFinal(k, height, dt);
            // Tested after _FlyFinal, so being on the ground wins over a go-round asked for in the
            // same step.
            if (_IsOnGround())
                mLandingStep = 4;
            return false;
        }
        case 4:
        {
            if (mPhase > kPhaseRolling)
                SetFlightPhase(kPhaseRolling);
            if (VYRAirplaneLength(mVelocity) > kPlanePilotHomeSpeed)
            {
                Brake(dt);
                return false;
            }
            cPlanePilotPoint home;
            VYRAirplaneSubtract(mStart, mPosition, home);
            if (VYRAirplaneLength(home) < kPlanePilotHomeArrival)
                return Brake(dt);
            cPlanePilotPoint u;
            VYRAirplaneSubtract(mRunwayFarEnd, w[3], u);
            VYRAirplaneNormalise(u);
            // Distance to go along the runway, negative when home lies behind: a home 300 ahead
            // and 40 aside gives 300.
            const Float32 a = VYRAirplaneDot(home, u);
            if (std::fabs(a) > kPlanePilotRunwayLine)
            {
                // Along the runway until abeam the parking place.
                const Float32 abeam[3] = {mPosition[0] + a * u[0], mPosition[1] + a * u[1],
                                          mPosition[2] + a * u[2]};
                TaxiToward(abeam, dt);
            }
            else
                TaxiToward(mStart, dt);
            return false;
        }
        default:
            return false;
    }
}

// Clears mTurnStep with each new corner so that the next leg begins with tracking. The index wraps
// from 3 to 0, which lets step 2 of LandStep circle until the height is right.
void cVYRAirplane::_FlyCircuitLeg(Float32 dt)
{
    auto& w = mWaypoints;
    const Sint32 i = std::clamp(mWaypointIndex, 0, 3);
    const Sint32 n = (i + 1) % 4;
    cPlanePilotPoint to;
    cPlanePilotPoint next;
    VYRAirplaneSubtract(w[i], mPosition, to);
    VYRAirplaneSubtract(w[n], w[i], next);
    if (FlyLeg(to, w[i], next, dt))
    {
        mWaypointIndex = n;
        mTurnStep = 0;
    }
}

// k is the share of the final already covered. Besides steering, this moves mPosition, mDirection
// and mVelocity directly, so the plane is drawn onto the runway line without waiting for the
// controls.
void cVYRAirplane::_FlyFinal(Float32 k, Float32 height, Float32 dt)
{
    auto& w = mWaypoints;
    cPlanePilotPoint u;
    VYRAirplaneSubtract(mRunwayFarEnd, w[3], u);
    TrackLine(w[3], u, dt);
    HoldAltitude(height, true, dt);
    cPlanePilotPoint toTouchdown;
    VYRAirplaneSubtract(w[3], mPosition, toTouchdown);
    if (VYRAirplaneDot(toTouchdown, mVelocity) > 0.0f)
    {
        // Eased onto the glide path the closer it comes.
        const Float32 b = std::clamp(std::clamp(2.0f * k - 1.0f, 0.0f, 1.0f) * dt, 0.0f, 1.0f);
        // b stays zero for the first half of the leg; at k = 0.75 and dt = 0.1 it is 0.5 * 0.1 =
        // 0.05, closing a twentieth of the remaining gap in that call.
        const Float32 path[3] = {(1.0f - k) * w[2][0] + k * w[3][0], height,
                                 (1.0f - k) * w[2][2] + k * w[3][2]};
        cPlanePilotPoint unit = {u[0], u[1], u[2]};
        VYRAirplaneNormalise(unit);
        Float32 direction[3];
        for (int c = 0; c < 3; ++c)
        {
            mPosition[c] = (1.0f - b) * mPosition[c] + b * path[c];
            direction[c] = (1.0f - b) * mDirection[c] + b * unit[c];
        }
        VYRAirplaneNormalise(direction);
        if (VYRAirplaneLength(direction) > 0.0f)
            std::copy(direction, direction + 3, mDirection);
        cPlanePilotPoint heading;
        VYRAirplaneFlat(mDirection, heading);
        // Keeps the speed along the nose and drops the sideways part, so the plane does not slide
        // off the line again; vertical speed is untouched.
        const Float32 along = heading[0] * mVelocity[0] + heading[2] * mVelocity[2];
        mVelocity[0] = heading[0] * along;
        mVelocity[2] = heading[2] * along;
    }
    else
    {
        cPlanePilotPoint toFarEnd;
        VYRAirplaneSubtract(mRunwayFarEnd, mPosition, toFarEnd);
        // Past both ends: go round and plan again.
        if (VYRAirplaneDot(toFarEnd, mVelocity) < 0.0f)
            mLandingStep = 0;
    }
}
