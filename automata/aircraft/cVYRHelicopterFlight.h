#pragma once

#include "render/models/cIVYRModelDrawable.h"
#include "util/PXTypes.h"

struct cVYRHelicopterDriveParams;
struct cVYRPlayerDriveParams;

// The flight model works in its own units: one metre is this many.
constexpr Float32 kVYRHeliUnitsPerMetre = 3.3333333f;
constexpr Float32 kVYRHeliMetresPerUnit = 0.3f;
// Angles of the flight model are tenths of a degree.
constexpr Float32 kVYRHeliTenthsPerRadian = 572.9578f;
constexpr Float32 kVYRHeliRadiansPerTenth = 0.0017453292f;
constexpr Float32 kVYRHeliRotorFull = 400.0f;

// Flight phases.
constexpr Sint32 kVYRHeliPhaseParked = 0;
constexpr Sint32 kVYRHeliPhaseFlying = 1;
constexpr Sint32 kVYRHeliPhaseSpinningUp = 4;

// The flight parameter block every helicopter starts from; rates and limits in tenths of a
// degree, the top speed in units per second.
struct cVYRHelicopterParams
{
    Sint32 seats = 4;
    Sint32 emptyWeight = 1000;
    Float32 bankMax = 300.0f;
    Float32 pitchMax = 300.0f;
    Float32 pitchChangeRate = 400.0f;
    Float32 yawRateMax = 400.0f;
    Float32 bankChangeRate = 400.0f;
    Float32 mass = 1.5f;
    Float32 power = 240.0f;
    Float32 speedMultiplier = 0.7f;
    Float32 maxSpeed = 227.0f;
    Float32 dragFactor = 4.0f;
    Float32 rotationalDragFactor = 1.0f;
    // Only the drawn attitude is scaled by these.
    Float32 bankMultiplier = 1.0f;
    Float32 pitchMultiplier = 1.0f;

    // A value of exactly 0, or one that is no number, keeps the built-in word.
    void Apply(const cVYRHelicopterDriveParams& drive);
    Float32 LoadFactor() const;
};

// The stick positions and what the last step made of them.
struct cVYRHelicopterControls
{
    Float32 lateral = 0.0f;
    // A forward input F is kept as -F.
    Float32 forwardNegated = 0.0f;
    Float32 collective = 0.0f;
    Float32 pedal = 0.0f;
    Float32 tilt[3] = {};
    Float32 rotorAxis[3] = {};
    Float32 lift = 0.0f;
    Float32 collectiveFraction = 0.0f;
    Float32 turnCoupling = 0.0f;
    Float32 force[3] = {};
};

// The rigid body of one helicopter, in model units and seconds.
struct cVYRHelicopterFlight
{
    cVYRHelicopterParams params;
    Sint32 phase = kVYRHeliPhaseParked;
    Float32 bodyPosition[3] = {};
    // Rotation and translation (metres) of the simulated body, and the drawn one.
    cVYRModelTransform body;
    cVYRModelTransform display;
    Float32 mass = 0.0f;
    Float32 airspeed = 0.0f;
    Float32 velocity[3] = {};
    Float32 rotationalMass = 0.0f;
    Float32 speed = 0.0f;
    Float32 pitchRate = 0.0f;
    Float32 yawRate = 0.0f;
    Float32 bankRate = 0.0f;
    Float32 headingDirection[3] = {};
    Float32 heading = 0.0f;
    Float32 bank = 0.0f;
    Float32 pitch = 0.0f;
    Float32 verticalSpeed = 0.0f;
    Float32 horizontalSpeed = 0.0f;
    Float32 stepDisplacement[2] = {};
    Float32 rotor = 0.0f;
    Float32 landingSurface = 0.0f;
    Float32 loadFactor = 0.0f;
    Sint32 engineOn = 0;
};

// The body axes from heading, pitch and bank in radians: right, up (the rotor axis), nose.
void VYRHeliBodyAxes(Float32 heading, Float32 pitch, Float32 bank, Float32 (&right)[3],
                     Float32 (&up)[3], Float32 (&nose)[3]);
// One integration step of an angular rate against its drag.
Float32 VYRHeliHeun(Float32 moment, Float32 mass, Float32 rate, Float32 dt, Float32 drag);
// Keeps a heading in [0, 3600] tenths.
Float32 VYRHeliWrapHeading(Float32 heading);
