/*
 * Holds plain tuning values for moving automata, with no behaviour of its own: four records, three
 * of them alternatives of one variant. cVYROccupantGroup keeps the variant by value and the
 * player-drive record behind an owning pointer, so a group can carry player tuning beside a motion
 * set. A default record is all zeros, so a zero field cannot be told from one never filled;
 * whether a record exists shows in the pointer or the variant's index.
 */
#pragma once

#include "util/PXTypes.h"

#include <variant>

// Tuning records an automata group carries for the way its automata move. Fields are in storage
// order and named after their script keys; every record starts at zero.

// The player-driven vehicle mode.
struct cVYRPlayerDriveParams
{
    // These two are the record's only integers; code that fills the fields one by one must treat
    // them apart from the floats.
    Uint32 MinZoom = 0;
    Uint32 StartingZoom = 0;
    Float32 MaxSpeed = 0;
    Float32 MinSpeed = 0;
    // A rate named per second needs a step in milliseconds divided by 1000: 5 per second over a 40
    // ms step gives 0.2.
    Float32 AccelPerSecond = 0;
    Float32 DecelPerSecond = 0;
    Float32 OffRoadSpeedModifier = 0;
    Float32 DecaySpeedPerSec = 0;
    Float32 MaxTurnAngle = 0;
    Float32 OffRoadTurnAngleMin = 0;
    Float32 OffRoadTurnAngleMax = 0;
    Float32 TurnPerSec = 0;
    Float32 RestoreTurnPerSec = 0;
    Float32 TurnAngleThreshhold = 0;
    Float32 GripPercentage = 0;
    Float32 GuardrailDotTolerance = 0;
    Float32 GuardrailDistance = 0;
    Float32 GuardrailPercentage = 0;
    Float32 RelativeDensity = 0;
    Float32 TrainDerailmentThrottleDuration = 0;
    Float32 TrainFullThrottlePitchMax = 0;
    Float32 MaxTapDuration = 0;
    Float32 TankTurnInPlace = 0;
    Float32 HitPoints = 0;
    Float32 AccelRate = 0;
    Float32 BankRate = 0;
    Float32 ClimbRate = 0;
    Float32 DiveRate = 0;
    Float32 RudderRate = 0;
    Float32 ReturnToCenterFactor = 0;
    Float32 MinThrottle = 0;
    Float32 FlapRateClimb = 0;
    Float32 FlapRateDive = 0;
    Float32 LandingThrottle = 0;
    Float32 LandingElevator = 0;
    Float32 TrimRate = 0;
    Float32 MaxTrim = 0;
};

// Names such as MaxSpeed recur in other records without a common base, so a reader must find the
// variant's active alternative first.
struct cVYRAirplaneDriveParams
{
    Float32 Mass = 0;
    Float32 WingArea = 0;
    Float32 TakeOffSpeed = 0;
    Float32 MaxSpeed = 0;
    Float32 ElevatorMax = 0;
    Float32 ElevatorChangeRate = 0;
    Float32 AileronMax = 0;
    Float32 AileronChangeRate = 0;
    Float32 RudderMax = 0;
    Float32 RudderChangeRate = 0;
    Float32 ThrottleMax = 0;
    Float32 ThrottleChangeRate = 0;
    Float32 FlapsMax = 0;
    Float32 FlapsChangeRate = 0;
    Float32 StallAngle = 0;
    Float32 LiftFactorLevelFlight = 0;
    Float32 LiftFactorMaxClimb = 0;
    Float32 LiftFactorFullStall = 0;
};

// A default helicopter record is still a helicopter to the variant, unlike std::monostate, which
// means no motion set at all.
struct cVYRHelicopterDriveParams
{
    Float32 Mass = 0;
    Float32 Power = 0;
    Float32 SpeedMultiplier = 0;
    Float32 MaxSpeed = 0;
    Float32 DragFactor = 0;
    Float32 RotationalDragFactor = 0;
    Float32 BankMax = 0;
    Float32 BankChangeRate = 0;
    Float32 PitchMax = 0;
    Float32 PitchChangeRate = 0;
    Float32 YawRateMax = 0;
    Float32 BankMultiplier = 0;
    Float32 PitchMultiplier = 0;
};

// The largest alternative, 40 floats against 18 and 13: it sets the variant's size in aircraft
// groups too.
struct cVYRWatercraftDriveParams
{
    Float32 DecelPerSecond = 0;
    Float32 TurnsPerSecond = 0;
    Float32 RestoreTurnsPerSecond = 0;
    Float32 DecaySpeedPerSecond = 0;
    Float32 SpeedModifier = 0;
    Float32 SwitchTurnDirectionsModifier = 0;
    Float32 MinSpeed = 0;
    Float32 MaxSpeed = 0;
    Float32 MinTurn = 0;
    Float32 MaxTurn = 0;
    // Named per millisecond, unlike the per-second fields above: 0.01 here is the same rate as 10
    // per second.
    Float32 MaxSpeedChangePerMillisecond = 0;
    Float32 BaseForwardTurnRadius = 0;
    Float32 BaseBackwardTurnRadius = 0;
    Float32 AIMaxSpeedChangePerMillisecond = 0;
    Float32 AIMaxTurnChangePerMillisecond = 0;
    Float32 AICrashSpeedAnimateCollisionThreshold = 0;
    Float32 AICrashSpeedInanimateCollisionThreshold = 0;
    Float32 ForwardMotionPitchModifier = 0;
    Float32 ForwardMotionPitchMaxAngle = 0;
    Float32 SideMotionPitchModifier = 0;
    Float32 SideMotionPitchMaxAngle = 0;
    Float32 CrashSequenceMillisecondMax = 0;
    Float32 CrashPitchTotal = 0;
    Float32 CrashRunAgroundSpeedReductionModifier = 0;
    Float32 CrashRunAgroundRollTotal = 0;
    Float32 CrashClimableTerrainAngleThreshold = 0;
    Float32 CrashMaxAltitudeIncrease = 0;
    Float32 CrashSpeedAnimateCollisionThreshold = 0;
    Float32 CrashSpeedInanimateCollisionThreshold = 0;
    Float32 CrashAnimateCollisionSpeedScalingFactor = 0;
    Float32 MinAcceleration = 0;
    Float32 MaxAcceleration = 0;
    Float32 ReverseInertialTime = 0;
    Float32 ForwardInertialTime = 0;
    Float32 TurnInPlacePerSec = 0;
    Float32 MaxMillisecondDelta = 0;
    Float32 FerryQueueDistance = 0;
    Float32 FerryDockDistance = 0;
    Float32 FerryMaxDockingOrientationChangePerMillisecond = 0;
    Float32 FerryMaxDockingPositionChangePerMillisecond = 0;
};

// An aircraft's or a boat's motion set: a group holds at most one of them.
using cVYRMotionDriveParams = std::variant<std::monostate, cVYRAirplaneDriveParams,
                                           cVYRHelicopterDriveParams, cVYRWatercraftDriveParams>;
