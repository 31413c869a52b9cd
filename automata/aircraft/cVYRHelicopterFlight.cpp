/*
 * Steps a helicopter's rigid body through time and hands the result to its models. StepFlight
 * drives it: _ModelStep runs rotor and lift, attitude, translation and vertical motion in that
 * order, each reading what the one before left in mFlight and mControls. Some inputs, such as
 * airspeed, turn coupling and landing surface, are therefore one step old. The model keeps lengths
 * in its own units and angles in tenths of a degree, while mPosition, mHome and the drawn
 * transforms are in metres. CreateFlightState must allocate the block and ResetFlight must fill
 * its masses and create the controls before a step can work.
 */
#include "automata/aircraft/cVYRHelicopterFlight.h"

#include "audio/game/VYRAudioEvents.h"
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace
{

// Gravity and the ground cushion, in model units.
constexpr Float32 kFlightGravity = 32.0f;
constexpr Float32 kFlightCushionHeight = 100.0f;

// A word of the block takes a script value only when it is a number other than 0.
void FlightTake(Float32& word, Float32 value, Float32 scale)
{
    // Zero is tested on the raw value but finiteness on the product, so a finite value that
    // overflows when scaled is dropped too.
    const Float32 scaled = value * scale;
    if (value != 0.0f && std::isfinite(scaled))
        word = scaled;
}

Float32 FlightLength(const Float32 (&v)[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A zero vector is left as it is instead of being divided by 0. Callers rely on this: a body at
// rest gives a zero direction, and the dot products taken from it are then 0.
void FlightNormalise(Float32 (&v)[3])
{
    const Float32 length = FlightLength(v);
    if (length > 0.0f)
        for (Float32& value : v)
            value /= length;
}

Float32 FlightDot(const Float32 (&a)[3], const Float32 (&b)[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool FlightFinite(const Float32* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Takes tenths of a degree and writes the axes as the columns of the matrix, the layout
// FlightColumn reads back: 0 is right, 1 is up, 2 is the nose. The translation and its flag stay
// untouched.
void FlightSetRotation(cVYRModelTransform& transform, Float32 heading, Float32 pitch, Float32 bank)
{
    Float32 right[3];
    Float32 up[3];
    Float32 nose[3];
    VYRHeliBodyAxes(heading * kVYRHeliRadiansPerTenth, pitch * kVYRHeliRadiansPerTenth,
                    bank * kVYRHeliRadiansPerTenth, right, up, nose);
    for (int i = 0; i < 3; ++i)
    {
        transform.rotation[i][0] = right[i];
        transform.rotation[i][1] = up[i];
        transform.rotation[i][2] = nose[i];
    }
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
}

void FlightColumn(const cVYRModelTransform& transform, int column, Float32 (&out)[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = transform.rotation[i][column];
}

} // namespace

// With all angles 0 the axes are x, y and z. A heading of 90 degrees puts the nose on +x, a
// positive pitch lowers the nose (its y is -sin p), and a positive bank raises the right side. The
// signs of the moments in _StepAttitude depend on this.
void VYRHeliBodyAxes(Float32 h, Float32 p, Float32 b, Float32 (&right)[3], Float32 (&up)[3],
                     Float32 (&nose)[3])
{
    const Float32 sh = std::sin(h), ch = std::cos(h);
    const Float32 sp = std::sin(p), cp = std::cos(p);
    const Float32 sb = std::sin(b), cb = std::cos(b);
    right[0] = cb * ch + sb * sp * sh;
    right[1] = sb * cp;
    right[2] = sb * sp * ch - cb * sh;
    up[0] = cb * sp * sh - sb * ch;
    up[1] = cb * cp;
    up[2] = sb * sh + cb * sp * ch;
    nose[0] = cp * sh;
    nose[1] = -sp;
    nose[2] = cp * ch;
}

// Takes a plain Euler step first, then repeats it with the mean of the drag at the old and the
// predicted rate. The moment is held constant over the step. With moment 24, mass 1.5, rate 0, dt
// 0.1 and drag 0.025 the prediction is 1.6 and the result about 1.598. The mass must not be 0.
Float32 VYRHeliHeun(Float32 moment, Float32 mass, Float32 rate, Float32 dt, Float32 drag)
{
    const auto damping = [drag](Float32 x) { return x > 0.0f ? -drag * x * x : drag * x * x; };
    const Float32 first = (damping(rate) + moment) / mass * dt + rate;
    return ((damping(rate) + damping(first)) * 0.5f + moment) / mass * dt + rate;
}

// Corrects by one turn at most: 3650 becomes 50 and -20 becomes 3580. That is enough while a step
// turns less than a full circle; at the built-in yaw limit of 400 a step would have to exceed 9
// seconds. Exactly 3600 is kept.
Float32 VYRHeliWrapHeading(Float32 heading)
{
    if (heading > 3600.0f)
        return heading - 3600.0f;
    if (heading < 0.0f)
        return heading + 3600.0f;
    return heading;
}

void cVYRHelicopterParams::Apply(const cVYRHelicopterDriveParams& drive)
{
    FlightTake(mass, drive.Mass, 1.0f);
    FlightTake(power, drive.Power, 1.0f);
    FlightTake(speedMultiplier, drive.SpeedMultiplier, 1.0f);
    // The script counts in thousands of metres, so 0.068 becomes about 227 units, close to the
    // built-in top speed.
    FlightTake(maxSpeed, drive.MaxSpeed, 1000.0f * kVYRHeliUnitsPerMetre);
    FlightTake(dragFactor, drive.DragFactor, 1.0f);
    FlightTake(rotationalDragFactor, drive.RotationalDragFactor, 1.0f);
    // Script angles and angular rates are in radians: 0.5 becomes about 286 tenths of a degree.
    FlightTake(bankMax, drive.BankMax, kVYRHeliTenthsPerRadian);
    FlightTake(bankChangeRate, drive.BankChangeRate, kVYRHeliTenthsPerRadian);
    FlightTake(pitchMax, drive.PitchMax, kVYRHeliTenthsPerRadian);
    FlightTake(pitchChangeRate, drive.PitchChangeRate, kVYRHeliTenthsPerRadian);
    FlightTake(yawRateMax, drive.YawRateMax, kVYRHeliTenthsPerRadian);
    FlightTake(bankMultiplier, drive.BankMultiplier, 1.0f);
    FlightTake(pitchMultiplier, drive.PitchMultiplier, 1.0f);
}

// Gives the share of the full weight left after taking off up to two people at 120 each. The
// built-in 4 seats and 1000 empty weight give (1510 - 240) / 1510, about 0.84.
Float32 cVYRHelicopterParams::LoadFactor() const
{
    // The pilot and one passenger of the full load are always aboard.
    const Float32 full =
        static_cast<Float32>(seats) * 120.0f + static_cast<Float32>(emptyWeight) + 30.0f;
    const Float32 aboard = static_cast<Float32>(std::min(seats, 2)) * 120.0f;
    return full != 0.0f ? (full - aboard) / full : 0.0f;
}

void cVYRHelicopter::CreateFlightState(Uint32)
{
    // One block of the built-in table is ever used.
    if (mFlight)
        return;
    // The player's values go in first, so a top speed in the helicopter's own parameters replaces
    // the player's.
    mFlight = std::make_unique<cVYRHelicopterFlight>();
    ApplyPlayerDriveParams();
    ApplyHelicopterDriveParams();
}

void cVYRHelicopter::ApplyHelicopterDriveParams()
{
    if (!mFlight)
        return;
    // The group may have no parameters, or hold those of another kind of vehicle in the variant;
    // both leave the block unchanged.
    const cVYRMotionDriveParams* drive = FindGroupDriveParams(_FindGroup());
    if (const auto* own = drive ? std::get_if<cVYRHelicopterDriveParams>(drive) : nullptr)
        mFlight->params.Apply(*own);
}

void cVYRHelicopter::ApplyPlayerDriveParams()
{
    const cVYROccupantGroup* group = _FindGroup();
    const cVYRPlayerDriveParams* player = group ? group->FindPlayerDriveParams() : nullptr;
    if (!player)
        return;
    // Only the top speed lives in the flight block. The four rates below belong to the helicopter
    // and are taken even when no block exists yet.
    if (mFlight)
        FlightTake(mFlight->params.maxSpeed, player->MaxSpeed, 1000.0f * kVYRHeliUnitsPerMetre);
    FlightTake(mAccelRate, player->AccelRate, 1.0f);
    FlightTake(mBankRate, player->BankRate, 1.0f);
    FlightTake(mClimbRate, player->ClimbRate, 1.0f);
    FlightTake(mReturnToCentre, player->ReturnToCenterFactor, 1.0f);
}

// Builds two rotations from the same angles: the forces use body, while display has pitch and bank
// scaled for drawing only. Call it after changing an angle, or _StepTranslation works with old
// axes.
void cVYRHelicopter::_UpdateBodyRotation()
{
    cVYRHelicopterFlight& f = *mFlight;
    FlightSetRotation(f.body, f.heading, f.pitch, f.bank);
    FlightSetRotation(f.display, f.heading, f.pitch * f.params.pitchMultiplier,
                      f.bank * f.params.bankMultiplier);
}

void cVYRHelicopter::_ApplyDisplayTransform()
{
    // Works on a copy, because the serial below differs from part to part and must not be written
    // back into display.
    cVYRModelTransform transform = mFlight->display;
    std::copy(mPosition, mPosition + 3, transform.translation);
    transform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    for (cIVYRAnimatedModel* part : mModels)
        if (cIVYRModelDrawable* drawable = part->GetDrawable())
        {
            cVYRModelTransform current;
            drawable->GetTransform(current);
            // The serial is counted on from the drawable's own, so the new transform's number
            // differs from the one it holds. The cast wraps it within a byte: 254 becomes 0.
            transform.serial = static_cast<Uint8>(current.serial + 2);
            drawable->SetTransform(transform);
        }
}

void cVYRHelicopter::ResetFlight(const Float32 (&position)[3])
{
    if (!mFlight)
        return;
    // Only the parameters survive a reset; heading, speeds and rotor return to their defaults. The
    // block is assigned in place, not reallocated, so the reference StepFlight holds across this
    // call stays valid.
    const cVYRHelicopterParams params = mFlight->params;
    *mFlight = cVYRHelicopterFlight{};
    mFlight->params = params;
    for (int i = 0; i < 3; ++i)
        mFlight->bodyPosition[i] = position[i] * kVYRHeliUnitsPerMetre;
    // The steps use these copies, so a mass applied to params later does not affect the motion
    // until it is copied again.
    mFlight->mass = params.mass;
    mFlight->rotationalMass = params.mass;
    SetFlightPhase(kVYRHeliPhaseParked);
    _UpdateBodyRotation();
    _ApplyDisplayTransform();
    if (!mControls)
        mControls = std::make_unique<cVYRHelicopterControls>();
}

// Sets a phase without checking the current one, unlike StartEngine, which moves on only when its
// conditions hold. A phase other than the three handled here is stored but leaves the engine as it
// was.
void cVYRHelicopter::SetFlightPhase(Sint32 phase)
{
    if (!mFlight)
        return;
    cVYRHelicopterFlight& f = *mFlight;
    if (phase == kVYRHeliPhaseParked)
    {
        // The rotor is not cleared, so _StepRotorAndLift runs it down from full over about 4
        // seconds.
        f.engineOn = 0;
        mReturningHome = false;
        std::fill(std::begin(f.velocity), std::end(f.velocity), 0.0f);
        f.pitchRate = f.yawRate = f.bankRate = 0.0f;
        if (IsPlayerControlled())
        {
            VYRStopAudioEvent(9);
            VYRStopAudioEvent(8);
            VYRRestartAudioEvent(10);
        }
    }
    else if (phase == kVYRHeliPhaseFlying)
        f.engineOn = 1;
    else if (phase == kVYRHeliPhaseSpinningUp)
    {
        f.engineOn = 1;
        if (IsPlayerControlled())
            VYRStartAudioEvent(9);
    }
    f.phase = phase;
    _ShowBladeLooks();
}

// The choice follows the engine, not the rotor speed: the still blades appear as soon as the
// engine is off, even while the rotor is running down.
void cVYRHelicopter::_ShowBladeLooks()
{
    EnableLoopSound(mFlight->engineOn != 0);
    if (mFlight->engineOn != 0)
    {
        mSpinningBlades.StartAll(0);
        mStillBlades.StopAll(1);
    }
    else
    {
        mSpinningBlades.StopAll(1);
        mStillBlades.StartAll(0);
    }
}

// Advances one stage per call, so taking off needs at least two: the first starts the engine, and
// a later one enters flight once the rotor is full and the body is rising.
void cVYRHelicopter::StartEngine()
{
    if (!mFlight)
        return;
    cVYRHelicopterFlight& f = *mFlight;
    if (f.phase == kVYRHeliPhaseParked)
    {
        if (IsPlayerControlled())
            VYRStartAudioEvent(9);
        f.engineOn = 1;
        f.phase = kVYRHeliPhaseSpinningUp;
        _ShowBladeLooks();
    }
    else if (f.phase == kVYRHeliPhaseSpinningUp && f.rotor >= kVYRHeliRotorFull &&
             f.velocity[1] > 0.0f)
    {
        f.engineOn = 1;
        f.phase = kVYRHeliPhaseFlying;
        _ShowBladeLooks();
    }
}

void cVYRHelicopter::_StepRotorAndLift(Float32 dt)
{
    cVYRHelicopterFlight& f = *mFlight;
    cVYRHelicopterControls& c = *mControls;
    if (!f.engineOn)
        f.rotor -= 100.0f * dt;
    else if (f.rotor < kVYRHeliRotorFull)
        f.rotor += 100.0f * dt;
    // A step can overshoot either end; the clamp also lets the tests against kVYRHeliRotorFull
    // succeed exactly.
    f.rotor = std::clamp(f.rotor, 0.0f, kVYRHeliRotorFull);

    // Maps a collective of -100 to 100 onto 0 to 1, so 20 gives 0.6.
    c.collectiveFraction = (c.collective + 100.0f) * 0.005f;
    c.lift = 0.0f;
    if (f.engineOn)
        c.lift = c.collectiveFraction * f.params.power * std::clamp(f.rotor * 0.0025f, 0.0f, 1.0f);
    const Float32 v = f.velocity[1];
    if (f.engineOn)
    {
        // Vertical damping grows with the square of the speed and is four times stronger in a
        // climb. At mass 1.5, falling at 10 adds 2.7 of lift and climbing at 10 takes 10.8 away.
        const Float32 d = v * v * 0.018f * f.mass;
        c.lift += v < 0.0f ? d : -4.0f * d;
    }
    else
    {
        // Autorotation.
        const Float32 d = v * v * 0.02352f * f.mass;
        // With the nose up and enough forward speed, raising the collective turns the fall into
        // lift, up to four times d. Otherwise a low collective holds the body best: at mass 1.5
        // and collective fraction 0, a fall of about 37 units per second balances the weight of
        // 48.
        if (f.pitch < 0.0f && f.airspeed > 10.0f)
            c.lift += d * c.collectiveFraction * 4.0f;
        else
        {
            c.collectiveFraction = std::clamp(c.collectiveFraction, 0.0f, 1.0f);
            c.lift += (1.0f - c.collectiveFraction) * d;
        }
    }
}

void cVYRHelicopter::_StepAttitude(Float32 dt)
{
    cVYRHelicopterFlight& f = *mFlight;
    cVYRHelicopterControls& c = *mControls;
    const cVYRHelicopterParams& p = f.params;
    if (f.phase == kVYRHeliPhaseParked)
    {
        f.pitch = 0.0f;
        f.bank = 0.0f;
        _UpdateBodyRotation();
        return;
    }
    const Float32 airspeed = std::fabs(f.airspeed);
    // Pedal authority fades with speed: 1 at rest, 0.5 at 80 units per second, 0 from 160 on.
    const Float32 k = airspeed < 160.0f ? (160.0f - airspeed) / 160.0f : 0.0f;
    const Float32 forward = -c.forwardNegated;
    c.tilt[0] = -c.lateral;
    // The fixed 250 makes the stick a lean of a vertical vector. A stick of 20 gives a component
    // of about 0.08, and against the restoring moment below that balances at about 108 tenths of
    // pitch when the body is at rest.
    c.tilt[1] = 250.0f;
    c.tilt[2] = forward;
    FlightNormalise(c.tilt);

    Float32 right[3];
    Float32 up[3];
    Float32 nose[3];
    VYRHeliBodyAxes(f.heading * kVYRHeliRadiansPerTenth, f.pitch * kVYRHeliRadiansPerTenth,
                    f.bank * kVYRHeliRadiansPerTenth, right, up, nose);
    const Float32 s = FlightLength(f.velocity);
    Float32 u[3] = {f.velocity[0], f.velocity[1], f.velocity[2]};
    FlightNormalise(u);
    const Float32 df = FlightDot(u, nose);
    // This is 1 - |df|: 0 when moving along the nose, 1 when moving straight across it.
    const Float32 e = df < 0.0f ? df + 1.0f : 1.0f - df;
    const Float32 dr = FlightDot(u, right);
    const Float32 m0 = -(s * s * 0.011f * df);
    // Turns the nose towards the direction of travel. The test for 0 matters in a vertical climb,
    // where e is 1 and copysign would otherwise produce a turn to one side.
    const Float32 m1 = dr == 0.0f ? 0.0f : std::copysign(s * s * 0.1f * e, dr);
    const Float32 m2 = -(s * s * 0.009f * dr) - 0.5f * m0;

    const Float32 pitchMoment =
        f.pitch * (1.0f / 900.0f) * p.power * -16.0f + c.tilt[2] * p.power * 24.0f + m0;
    const Float32 bankMoment =
        f.bank * (1.0f / 900.0f) * p.power * -14.0f + c.tilt[0] * p.power * 24.0f + m2;
    // Each axis takes a quarter of the other's moment. Both sums use the uncoupled values, so
    // neither axis is favoured by the order.
    const Float32 pitchCoupled = pitchMoment + 0.25f * bankMoment;
    const Float32 bankCoupled = bankMoment + 0.25f * pitchMoment;

    // A rate the integration loses to overflow stays as it was.
    const auto integrate = [&](Float32 moment, Float32& rate, Float32 drag)
    {
        const Float32 next = VYRHeliHeun(moment, f.rotationalMass, rate, dt, drag);
        if (std::isfinite(next))
            rate = next;
    };
    // No moment stops the turn at once.
    const auto tilt =
        [&](Float32 moment, Float32& rate, Float32& angle, Float32 drag, Float32 limit)
    {
        if (moment == 0.0f)
            rate = 0.0f;
        else
            integrate(moment, rate, drag);
        // The limit comes before the angle is moved, so no step turns the body faster than the
        // change rate allows.
        rate = std::clamp(rate, -limit, limit);
        angle += rate * dt;
    };
    tilt(pitchCoupled, f.pitchRate, f.pitch, p.rotationalDragFactor * 0.025f, p.pitchChangeRate);
    tilt(bankCoupled, f.bankRate, f.bank, p.rotationalDragFactor * 0.009f, p.bankChangeRate);

    // Cubing keeps the sign and softens the middle of the range: half pedal gives an eighth of the
    // full moment. The bank term below uses the turnCoupling that the previous _StepTranslation
    // left.
    const Float32 pedal = c.pedal * 0.01f;
    const Float32 yawMoment =
        pedal * pedal * pedal * 50.0f * k * p.power + m1 - f.bank * c.turnCoupling;
    const Float32 yawDrag =
        ((1.0f - std::clamp(k, 0.0f, 1.0f)) * 0.01f + 0.004f) * p.rotationalDragFactor;
    integrate(yawMoment, f.yawRate, yawDrag);
    f.yawRate = std::clamp(f.yawRate, -p.yawRateMax, p.yawRateMax);
    f.heading = VYRHeliWrapHeading(f.heading + f.yawRate * dt);

    // The 890 bound keeps the body short of vertical even if a script sets a larger maximum.
    f.pitch = std::clamp(std::clamp(f.pitch, -890.0f, 890.0f), -p.pitchMax, p.pitchMax);
    f.bank = std::clamp(std::clamp(f.bank, -890.0f, 890.0f), -p.bankMax, p.bankMax);
    _UpdateBodyRotation();
}

void cVYRHelicopter::_StepTranslation(Float32 dt)
{
    cVYRHelicopterFlight& f = *mFlight;
    cVYRHelicopterControls& c = *mControls;
    const cVYRHelicopterParams& p = f.params;
    // mDirection still holds the heading from before this step, while the body axes read below
    // already include the new attitude.
    std::copy(mDirection, mDirection + 3, f.headingDirection);
    FlightNormalise(f.headingDirection);

    Float32 right[3];
    Float32 up[3];
    Float32 nose[3];
    FlightColumn(f.body, 0, right);
    FlightColumn(f.body, 1, up);
    FlightColumn(f.body, 2, nose);
    std::copy(up, up + 3, c.rotorAxis);
    FlightNormalise(c.rotorAxis);
    for (int i = 0; i < 3; ++i)
        c.force[i] = c.rotorAxis[i] * c.lift;
    // Below 120 units per second the rotor delivers less, down to 35 percent at rest. With the
    // built-in values full collective then gives 240 * 0.35 = 84 against a weight of 48, so
    // lift-off remains possible.
    if (f.engineOn && f.horizontalSpeed < 120.0f)
        for (Float32& value : c.force)
            value *= (f.horizontalSpeed / 120.0f) * 0.65f + 0.35f;
    // A smaller multiplier gives more horizontal force. At 0.7 and a heading along z, the z force
    // grows by 30 percent and the x force is unchanged.
    c.force[0] += (1.0f - p.speedMultiplier) * std::fabs(f.headingDirection[0]) * c.force[0];
    c.force[2] += (1.0f - p.speedMultiplier) * std::fabs(f.headingDirection[2]) * c.force[2];
    c.force[1] -= f.mass * kFlightGravity;
    // The cushion adds a quarter of the weight at the surface and fades to nothing at 100 units.
    // The floor of 0 stops it growing further below the surface, which is the one the last
    // _StepVertical found.
    const Float32 height = std::max(f.bodyPosition[1] - f.landingSurface, 0.0f);
    if (height < kFlightCushionHeight)
        c.force[1] += f.mass * 8.0f * (kFlightCushionHeight - height) * 0.01f;

    // Drag of the sides, the front and the rotor disc.
    const Float32 cf = c.collectiveFraction;
    const Float32 v = f.horizontalSpeed;
    // Runs from 1 at rest to 0 at 100 units per second. All three drag coefficients grow with it
    // and with the collective.
    const Float32 slow = v < 100.0f ? (100.0f - v) * 0.01f : 0.0f;
    const Float32 side = slow * 0.005f + 0.004f + (slow * 0.001f + 0.005f) * cf;
    const Float32 front = slow * 0.0003f + 0.0001f + (slow * 0.0009f + 0.0005f) * cf;
    const Float32 disc = slow * 0.01f + 0.003f + (slow * 0.001f + 0.04f) * cf;
    Float32 a = std::fabs(up[0]) * disc / 4.0f;
    Float32 cy = std::fabs(up[1]) * disc;
    Float32 b = std::fabs(up[2]) * disc / 4.0f;
    if (!f.engineOn && f.pitch < 0.0f && f.airspeed > 5.0f)
    {
        // A nose-up attitude without power brakes harder: at a pitch of -90 t is 1.4, which
        // multiplies the horizontal disc drag by 2.4 and the vertical by 3.8.
        const Float32 t = -f.pitch / 900.0f * 14.0f;
        a += a * t;
        b += b * t;
        cy += 2.0f * cy * t;
    }
    const Float32 drag[3] = {
        (std::fabs(nose[0]) * front + a + std::fabs(right[0]) * side) * p.dragFactor,
        (std::fabs(nose[1]) * front + cy + std::fabs(right[1]) * side) * p.dragFactor,
        (std::fabs(nose[2]) * front + b + std::fabs(right[2]) * side) * p.dragFactor};

    // The rotor's own wash, from the speed of the last step.
    Float32 u[3] = {f.velocity[0], f.velocity[1], f.velocity[2]};
    FlightNormalise(u);
    // 0 means moving straight up the rotor axis, 0.5 across it or at rest, 1 straight down it. The
    // factor r is negative below 0.45, taking lift away, and not negative above it. Level flight
    // at 200 with mass 1.5 has wash 0.5 and gains about 27 of force.
    const Float32 wash = (-FlightDot(u, c.rotorAxis) + 1.0f) * 0.5f;
    Float32 r = 0.0f;
    if (wash <= 0.45f)
        r = (wash * 2.2222223f * 0.5f - 0.5f) / 64.0f;
    else if (wash <= 0.7f)
        r = (wash - 0.45f) * 2.857143f * 0.2f / 64.0f;
    else
        r = (0.2f - (wash - 0.7f) * 3.3333333f * 0.2f) / 64.0f;
    for (int i = 0; i < 3; ++i)
        c.force[i] += c.rotorAxis[i] * r * f.speed * f.speed * f.mass;

    // Taken before the loop changes the velocity, so all three axes see the same speed in their
    // drag. f.speed is written only after the wash has read its old value.
    const Float32 s = FlightLength(f.velocity);
    f.speed = s;
    for (int i = 0; i < 3; ++i)
        f.velocity[i] += (c.force[i] - f.velocity[i] * drag[i] * 0.2f * s) / f.mass * dt;
    f.horizontalSpeed = std::hypot(f.velocity[0], f.velocity[2]);
    // The horizontal unit velocity along the heading, times the horizontal speed.
    f.airspeed = f.velocity[0] * f.headingDirection[0] + f.velocity[2] * f.headingDirection[2];
    // Grows with forward speed and reaches its cap of 1 at about 70 units per second; at 50 it is
    // 0.51.
    c.turnCoupling = std::min(0.0002f * f.airspeed * (1.0f + f.airspeed), 1.0f);
    // The cap scales the whole vector, so the direction of flight is kept.
    const Float32 total = FlightLength(f.velocity);
    if (total > p.maxSpeed && total > 0.0f)
        for (Float32& value : f.velocity)
            value *= p.maxSpeed / total;
    f.stepDisplacement[0] = f.velocity[0] * dt;
    // The second element is the z movement; height is left to _StepVertical.
    f.stepDisplacement[1] = f.velocity[2] * dt;
    if (f.phase == kVYRHeliPhaseParked)
    {
        f.stepDisplacement[0] = f.stepDisplacement[1] = 0.0f;
        f.horizontalSpeed = 0.0f;
    }
    f.bodyPosition[0] += f.stepDisplacement[0];
    f.bodyPosition[2] += f.stepDisplacement[1];
}

void cVYRHelicopter::_StepVertical(Float32 dt)
{
    cVYRHelicopterFlight& f = *mFlight;
    // Found before the early returns below, so the cushion has a surface even while the rotor is
    // spinning up.
    f.landingSurface = GetGroundHeight(mPosition) * kVYRHeliUnitsPerMetre;
    cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    if (terrain && occupants && terrain->IsInside(mPosition[0], mPosition[2]))
    {
        // A roof under the helicopter is its ground.
        cIVYROccupant* building = nullptr;
        if (occupants->GetOccupantAtPointOfType(&building, mPosition[0], mPosition[2],
                                                kVYROccupantTypeBuilding) &&
            building)
        {
            Float32 minimum[3];
            Float32 maximum[3];
            building->GetBoundingBox(minimum, maximum);
            f.landingSurface = maximum[1] * kVYRHeliUnitsPerMetre;
            // The lookup hands over a reference, which must be given back once the box has been
            // read.
            building->Release();
        }
    }
    f.verticalSpeed = f.velocity[1];
    // Holds the body at its height until the rotor is full, discarding the vertical speed
    // _StepTranslation has just added. StartEngine's test for a rising body therefore cannot pass
    // earlier.
    if (f.engineOn && f.rotor < kVYRHeliRotorFull)
    {
        f.velocity[1] = f.verticalSpeed = 0.0f;
        return;
    }
    if (f.phase == kVYRHeliPhaseParked)
    {
        if (!f.engineOn)
        {
            f.velocity[1] = f.verticalSpeed = 0.0f;
            return;
        }
        if (f.verticalSpeed < 0.0f)
            f.verticalSpeed = 0.0f;
    }
    f.velocity[1] = f.verticalSpeed;
    f.bodyPosition[1] += dt * f.verticalSpeed;
    if (f.phase == kVYRHeliPhaseParked && f.verticalSpeed > 0.0f)
        f.pitch = f.bank = 0.0f;
}

// The order matters: lift and collective fraction come first, then the attitude whose axes direct
// that lift, then the velocity, then the height. mPosition is refreshed beforehand because
// _StepVertical looks up the ground there, at the point where the step began.
void cVYRHelicopter::_ModelStep(Float32 dt)
{
    mFlight->loadFactor = mFlight->params.LoadFactor();
    for (int i = 0; i < 3; ++i)
        mPosition[i] = mFlight->bodyPosition[i] * kVYRHeliMetresPerUnit;
    _StepRotorAndLift(dt);
    _StepAttitude(dt);
    _StepTranslation(dt);
    _StepVertical(dt);
}

void cVYRHelicopter::StepFlight(Float32 dt)
{
    if (!mFlight || !mControls)
        return;
    cVYRHelicopterFlight& f = *mFlight;
    Float32 direction[3] = {mDirection[0], mDirection[1], mDirection[2]};
    if (!mReturningHome)
    {
        _ModelStep(dt);
        for (int i = 0; i < 3; ++i)
            mPosition[i] = f.bodyPosition[i] * kVYRHeliMetresPerUnit;
        FlightColumn(f.body, 2, direction);
        FlightNormalise(direction);
        ResolveCollisions();
    }
    else
    {
        // The way home bypasses the flight model: the position is blended towards mHome and the
        // body follows it.
        CentreControls(dt);
        const Uint32 state = GetCurrentStateId();
        if (state == 0 || state == kVYRHeliStateReturnToBase)
        {
            const Float32 gap[3] = {mHome[0] - mPosition[0], mHome[1] - mPosition[1],
                                    mHome[2] - mPosition[2]};
            // The blend below only approaches the pad, so the last metre is closed by a jump.
            // Parking also clears mReturningHome.
            if (FlightLength(gap) < 1.0f)
            {
                std::copy(mHome, mHome + 3, mPosition);
                SetFlightPhase(kVYRHeliPhaseParked);
            }
            else
            {
                // Closes a fixed share of the remaining gap, a thirtieth for a dt of 0.1, so the
                // approach slows near the pad. The cap of 1 keeps a step longer than 3 seconds
                // from overshooting.
                const Float32 share = std::min(1.0f, dt / 3.0f);
                for (int i = 0; i < 3; ++i)
                    mPosition[i] = share * mHome[i] + (1.0f - share) * mPosition[i];
            }
        }
        else
            mReturningHome = false;
        // Keeps the model's position in step, so that normal flight resumes from here if the
        // return is cancelled.
        for (int i = 0; i < 3; ++i)
            f.bodyPosition[i] = mPosition[i] * kVYRHeliUnitsPerMetre;
    }
    // Arithmetic gone wrong puts the helicopter back on its pad.
    if (!FlightFinite(mPosition, 3) || !FlightFinite(&f.body.rotation[0][0], 9) ||
        !FlightFinite(f.body.translation, 3) || !FlightFinite(direction, 3))
    {
        std::copy(mHome, mHome + 3, mPosition);
        // Matches the heading of 0 that ResetFlight sets, whose nose points along +z.
        direction[0] = direction[1] = 0.0f;
        direction[2] = 1.0f;
        ResetFlight(mPosition);
    }
    Float32 position[3] = {mPosition[0], mPosition[1], mPosition[2]};
    ClampToCityBounds(position);
    for (int i = 0; i < 3; ++i)
    {
        // Writes the bounded position back in both scales; without this the next step would carry
        // on from outside the bounds.
        f.bodyPosition[i] = position[i] * kVYRHeliUnitsPerMetre;
        f.body.translation[i] = position[i];
        f.display.translation[i] = position[i];
    }
    f.body.kind |= cVYRModelTransform::kTranslationSet;
    f.display.kind |= cVYRModelTransform::kTranslationSet;
    MoveTo(position, direction);
    _ApplyDisplayTransform();
}
