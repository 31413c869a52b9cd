/*
 * Turns what a behaviour wants, a place, a height or an offset to cover, into gradual moves of the
 * sticks in mControls; the flight model then acts on them. CentreControls, HoldPosition and
 * SteerToward finish in _ApplyAttitudeFromSticks, which writes pitch and bank straight into the
 * flight. HoldAltitude moves the collective alone, so a caller pairs one horizontal manoeuvre with
 * one height manoeuvre in the same step. Flight velocities are in the model's own units and are
 * converted to metres before they meet mPosition or an offset.
 */
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// A stick moves toward its target by at most 100 per second.
void AutopilotMove(Float32& value, Float32 target, Float32 dt)
{
    // With dt 0.05 a stick moves by at most 5, so 0 to 50 takes ten calls. dt must not be
    // negative, or the bounds of std::clamp would cross.
    const Float32 most = 100.0f * dt;
    value += std::clamp(target - value, -most, most);
}

// Bounds that may cross: the upper one wins.
Float32 AutopilotBound(Float32 value, Float32 low, Float32 high)
{
    // std::clamp needs ordered bounds, and SteerToward can cross them: flying backwards at 3 with
    // sine 0.8 gives low 30 and high 10, and the result is 10.
    return std::min(std::max(value, low), high);
}

void AutopilotAxes(const cVYRHelicopterFlight& f, Float32 (&right)[3], Float32 (&nose)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        right[i] = f.body.rotation[i][0];
        nose[i] = f.body.rotation[i][2];
    }
}

// The height a cruising helicopter keeps clear of at a point.
Float32 AutopilotObstacleHeight(const Float32 (&point)[3])
{
    // No height service gives the heights of objects over the terrain; the ground stands for them.
    return GetGroundHeight(point);
}

} // namespace

// Attitude is proportional to the stick, not summed over time: a lateral stick of 40 gives exactly
// bankChangeRate, since 40 * 0.025 is 1, and the limits cut the rest. It does not check mFlight or
// mControls, so callers must.
void cVYRHelicopter::_ApplyAttitudeFromSticks()
{
    cVYRHelicopterFlight& f = *mFlight;
    const cVYRHelicopterControls& c = *mControls;
    const cVYRHelicopterParams& p = f.params;
    f.pitch = std::clamp(f.loadFactor * p.pitchChangeRate * -c.forwardNegated * 0.025f, -p.pitchMax,
                         p.pitchMax);
    f.bank = std::clamp(p.bankChangeRate * c.lateral * 0.025f, -p.bankMax, p.bankMax);
}

void cVYRHelicopter::CentreControls(Float32 dt)
{
    if (!mFlight || !mControls)
        return;
    cVYRHelicopterControls& c = *mControls;
    AutopilotMove(c.lateral, 0.0f, dt);
    AutopilotMove(c.forwardNegated, 0.0f, dt);
    AutopilotMove(c.pedal, 0.0f, dt);
    // The collective goes to -100 and not to the middle; RunBehaviour uses this while the
    // helicopter is parked.
    AutopilotMove(c.collective, -100.0f, dt);
    _ApplyAttitudeFromSticks();
}

// Brakes horizontal drift and nothing more: it does not return to a spot once pushed away from it.
// Moving nose-first at 3 m/s asks for a forward stick of -30. Height is left to the altitude
// manoeuvres.
void cVYRHelicopter::HoldPosition(Float32 dt)
{
    if (!mFlight || !mControls)
        return;
    cVYRHelicopterControls& c = *mControls;
    Float32 right[3];
    Float32 nose[3];
    AutopilotAxes(*mFlight, right, nose);
    const Float32 hx = mFlight->velocity[0] * kVYRHeliMetresPerUnit;
    const Float32 hz = mFlight->velocity[2] * kVYRHeliMetresPerUnit;
    Float32 forward = -c.forwardNegated;
    AutopilotMove(c.lateral, 10.0f * (hx * right[0] + hz * right[2]), dt);
    AutopilotMove(forward, -10.0f * (hx * nose[0] + hz * nose[2]), dt);
    c.forwardNegated = -forward;
    AutopilotMove(c.pedal, 0.0f, dt);
    _ApplyAttitudeFromSticks();
}

void cVYRHelicopter::HoldAltitude(Float32 altitude, Float32 dt)
{
    if (!mFlight || !mControls)
        return;
    const Float32 v = mFlight->velocity[1] * kVYRHeliMetresPerUnit;
    const Float32 most = 100.0f * dt;
    // Aims for a climb rate of a tenth of the gap expected in half a second and corrects half the
    // error. At 100 m, at rest, with a target of 120, that adds 1 to the collective; climbing at 2
    // m/s it takes off 0.05. A NaN passes through std::clamp unchanged, hence the test below.
    const Float32 change =
        std::clamp(((altitude - (mPosition[1] + 0.5f * v)) * 0.1f - v) * 0.5f, -most, most);
    // A target that is no number leaves the collective where it is.
    if (std::isfinite(change))
        mControls->collective = std::clamp(mControls->collective + change, -150.0f, 100.0f);
}

void cVYRHelicopter::CruiseAltitude(Float32 dt)
{
    if (!mFlight)
        return;
    // Where the present velocity leads in one second, so the climb begins before rising ground is
    // reached.
    const Float32 ahead[3] = {mPosition[0] + mFlight->velocity[0] * kVYRHeliMetresPerUnit,
                              mPosition[1] + mFlight->velocity[1] * kVYRHeliMetresPerUnit,
                              mPosition[2] + mFlight->velocity[2] * kVYRHeliMetresPerUnit};
    const Float32 base =
        std::max({AutopilotObstacleHeight(mPosition), AutopilotObstacleHeight(ahead), mHome[1]});
    // Above the target, the aim drops by the same excess, up to 50 m, to hasten the descent. With
    // base 100 the target is 120; at 130 m it aims for 110, at 200 m for 70.
    Float32 target = base + 20.0f;
    if (mPosition[1] > target)
        target -= std::min(mPosition[1] - target, 50.0f);
    HoldAltitude(target, dt);
}

// The offset runs from the helicopter to its goal in metres, and distance / arriveTime is the
// speed sought: 200 m with 10 s asks for 20 m/s. arriveTime must not be zero.
void cVYRHelicopter::SteerToward(const Float32 (&offset)[3], Float32 arriveTime, Float32 dt)
{
    if (!mFlight || !mControls)
        return;
    cVYRHelicopterFlight& f = *mFlight;
    cVYRHelicopterControls& c = *mControls;
    Float32 forward = -c.forwardNegated;
    const Float32 distance =
        std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    const Float32 flat = std::hypot(offset[0], offset[2]);
    // A goal straight above, below or here has no heading and would divide by zero, so the sticks
    // go to the middle.
    if (distance == 0.0f || flat == 0.0f)
    {
        AutopilotMove(c.lateral, 0.0f, dt);
        AutopilotMove(forward, 0.0f, dt);
        c.forwardNegated = -forward;
        AutopilotMove(c.pedal, 0.0f, dt);
        _ApplyAttitudeFromSticks();
        return;
    }
    const Float32 t[2] = {offset[0] / flat, offset[2] / flat};
    // The heading half a second ahead.
    const Float32 turn = f.yawRate * 0.5f * kVYRHeliRadiansPerTenth;
    const Float32 cs = std::cos(turn);
    const Float32 sn = std::sin(turn);
    Float32 p[2] = {mDirection[0] * cs + mDirection[2] * sn,
                    mDirection[2] * cs - mDirection[0] * sn};
    const Float32 pl = std::hypot(p[0], p[1]);
    if (pl > 0.0f)
    {
        p[0] /= pl;
        p[1] /= pl;
    }
    // Positive cosine means the goal lies ahead, and the sign of side picks the turn. With heading
    // (0, 1) and goal direction (1, 0), side is 1 and the pedal target 20.
    const Float32 cosine = p[0] * t[0] + p[1] * t[1];
    const Float32 sine = std::fabs(p[0] * t[1] - p[1] * t[0]);
    const Float32 side = p[1] * t[0] - t[1] * p[0];

    const Float32 h[2] = {f.velocity[0] * kVYRHeliMetresPerUnit,
                          f.velocity[2] * kVYRHeliMetresPerUnit};
    const Float32 v = std::hypot(h[0], h[1]);
    const Float32 hu[2] = {v > 0.0f ? h[0] / v : 0.0f, v > 0.0f ? h[1] / v : 0.0f};
    const Float32 along = (hu[0] * p[0] + hu[1] * p[1]) * v;
    Float32 right[3];
    Float32 nose[3];
    AutopilotAxes(f, right, nose);
    const Float32 hRight = h[0] * right[0] + h[1] * right[2];
    const Float32 hNose = h[0] * nose[0] + h[1] * nose[2];

    // Holds when travel lies within about 66 degrees of the line through the goal, toward it or
    // away, or is too slow for its direction to matter.
    if (std::fabs(hu[0] * t[0] + hu[1] * t[1]) >= 0.4f || v <= 2.0f)
    {
        Float32 lateral = 0.0f;
        Float32 pedal = 0.0f;
        if (side <= 0.0f)
        {
            lateral = cosine > 0.0f ? 10.0f * sine : 10.0f;
            pedal = cosine > 0.0f ? -20.0f * sine : -20.0f;
        }
        else
        {
            lateral = cosine > 0.0f ? -10.0f * sine : -10.0f;
            pedal = cosine > 0.0f ? 20.0f * sine : 20.0f;
        }
        // The forward target builds on the present stick: 200 m away, 10 s, already doing 10 m/s
        // adds 0.2 * (20 - 10) = 2. The upper bound shrinks to 0 as the goal moves abeam, so it
        // turns before it speeds up.
        Float32 target = 0.0f;
        if (cosine > 0.0f || v < 5.0f)
            target = AutopilotBound(forward + 0.2f * (distance / arriveTime - along),
                                    -10.0f * along, 50.0f * (1.0f - sine));
        else
            target = along > 5.0f ? -10.0f * along : 0.0f;
        target = std::clamp(target, -100.0f, 100.0f);
        AutopilotMove(c.lateral, lateral, dt);
        AutopilotMove(forward, target, dt);
        AutopilotMove(c.pedal, pedal, dt);
        c.pedal = std::clamp(c.pedal, -100.0f, 100.0f);
    }
    else
    {
        // Drifting sideways: brake the drift first.
        AutopilotMove(c.lateral, 10.0f * hRight, dt);
        AutopilotMove(forward, -10.0f * hNose, dt);
        AutopilotMove(c.pedal, -hRight, dt);
    }
    c.forwardNegated = -forward;
    _ApplyAttitudeFromSticks();
}
