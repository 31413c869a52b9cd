/*
 * Checks how an airplane turns the drive records of its occupant group into flight values, and how
 * it keeps its direction, its start position and its saved record. A test that needs special
 * values fills own, points group at it and then calls Plane, so that the record is in place when
 * the plane is initialised. The player's top speed is an exception: it comes in when the
 * controlled state is pushed and goes out again when that state is popped.
 */
#include "automata/aircraft/cVYRAirplane.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "tests/automata/AirplaneStandIns.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/city/ScratchSaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{

// A NaN fails every ordered comparison, so a check such as value <= 0 does not catch it. The cases
// use it to show that such a number is stopped before it gets into the arithmetic.
constexpr Float32 kPlaneNaN = std::numeric_limits<Float32>::quiet_NaN();

class cAirplaneTest : public cAirfieldTest
{
protected:
    // Has no effect until a test assigns it to group, which must happen before the call of Plane.
    cKWRefPtr<cVYROccupantGroup> own{new cVYROccupantGroup()};
};

} // namespace

TEST_F(cAirplaneTest, IsAnAircraftOfItsOwnClassThatAnswersAsAnAircraft)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
    EXPECT_EQ(plane.GetClassID(), kVYRAirplaneCID);
    EXPECT_EQ(plane.GetOccupantType(), kVYROccupantTypeAircraft);
    void* out = nullptr;
    // The class ID is no interface ID: asking for it fails, while the aircraft interface is found.
    // The successful query takes a reference, which the Release at the end gives back.
    EXPECT_FALSE(plane.QueryInterface(kVYRAirplaneCID, &out));
    ASSERT_TRUE(plane.QueryInterface(kVYRAircraftCID, &out));
    EXPECT_EQ(out, static_cast<cVYRAircraft*>(&plane));
    plane.Release();
}

TEST_F(cAirplaneTest, WithoutAnAirplaneTableTheDefaultsFly)
{
    const cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
    const auto& f = plane.GetFlightParameters();
    EXPECT_FLOAT_EQ(f.mass, 100.0f);
    EXPECT_FLOAT_EQ(f.wingArea, 1.0f);
    EXPECT_FLOAT_EQ(f.takeOffSpeed, 25.0f);
    EXPECT_FLOAT_EQ(f.maxSpeed, 150.0f);
    EXPECT_FLOAT_EQ(f.maxThrust, 10000.0f);
    // The three angle rates are fractions of pi: 0.06544985 is pi/48, 0.39269909 is pi/8 and
    // 0.04363323 is pi/72.
    EXPECT_FLOAT_EQ(f.pitchRate, 0.06544985f);
    EXPECT_FLOAT_EQ(f.bankRate, 0.39269909f);
    EXPECT_FLOAT_EQ(f.rudderChangeRate, 0.04363323f);
    EXPECT_FLOAT_EQ(f.throttleChangeRate, 10000.0f);
    EXPECT_FLOAT_EQ(f.flapsChangeRate, 0.04f);
    EXPECT_FLOAT_EQ(plane.GetDriveParameters().throttleRate, 0.4f);
}

TEST_F(cAirplaneTest, GroupValuesScaleAndZeroOrNaNKeepTheDefault)
{
    // The two member pointers pair a key of the record with the flight parameter it ends up in, so
    // one loop can write any key and read its result.
    struct sCase
    {
        const char* what;
        Float32 cVYRAirplaneDriveParams::*key;
        Float32 value;
        Float32 expected;
        Float32 cVYRAirplane::sFlightParameters::*member;
    };
    using P = cVYRAirplaneDriveParams;
    using F = cVYRAirplane::sFlightParameters;
    // An ElevatorMax of 0.4 gives a pitch rate of 0.1, a quarter of it; an AileronMax of 1.0 gives
    // a bank rate of 0.5, half of it; a TakeOffSpeed of 0.03 times 1000 gives 30. Zero, NaN and
    // infinity fall back to the default instead of being scaled.
    const sCase cases[] = {
        {"ElevatorMax derives the pitch rate", &P::ElevatorMax, 0.4f, 0.1f, &F::pitchRate},
        {"TakeOffSpeed in thousands", &P::TakeOffSpeed, 0.03f, 30.0f, &F::takeOffSpeed},
        {"TakeOffSpeed 0 keeps 25", &P::TakeOffSpeed, 0.0f, 25.0f, &F::takeOffSpeed},
        {"a NaN mass keeps 100", &P::Mass, kPlaneNaN, 100.0f, &F::mass},
        {"a NaN takeoff speed keeps 25", &P::TakeOffSpeed, kPlaneNaN, 25.0f, &F::takeOffSpeed},
        {"an endless thrust keeps 10000", &P::ThrottleMax, std::numeric_limits<Float32>::infinity(),
         10000.0f, &F::maxThrust},
        {"AileronMax derives the bank rate", &P::AileronMax, 1.0f, 0.5f, &F::bankRate},
    };
    group = own.get();
    for (const sCase& c : cases)
    {
        // A fresh record for each case, so that a single key differs from its defaults and no
        // value is left from the case before.
        P record;
        record.*c.key = c.value;
        own->mMotionDrive = record;
        const cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
        EXPECT_FLOAT_EQ(plane.GetFlightParameters().*c.member, c.expected) << c.what;
        // The gradients and the turn rate are derived values, so a bad number that slipped into a
        // parameter would show up here even if the parameter under test looked right.
        EXPECT_TRUE(std::isfinite(plane.GetClimbGradient())) << c.what;
        EXPECT_TRUE(std::isfinite(plane.GetCircuitTurnRate())) << c.what;
    }
}

TEST_F(cAirplaneTest, ANaNFromTheGroupReachesNoPositionOrVelocity)
{
    cVYRAirplaneDriveParams record;
    record.Mass = kPlaneNaN;
    record.WingArea = kPlaneNaN;
    record.MaxSpeed = kPlaneNaN;
    record.StallAngle = kPlaneNaN;
    own->mMotionDrive = record;
    // The player's record is poisoned as well, because its top speed takes over once the
    // controlled state is entered.
    own->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    own->mPlayerDrive->AccelRate = kPlaneNaN;
    own->mPlayerDrive->MaxSpeed = kPlaneNaN;
    group = own.get();
    cTestAirplane& plane = Plane(500.0f, 200.0f, 300.0f);
    // Phase, velocity and throttle are set by hand, so that the updates work on a plane in motion
    // and not on a parked one.
    plane.SetPhase(cVYRAirplane::kPhaseFlying);
    plane.SetVelocity({0.0f, 0.0f, 60.0f});
    plane.SetControlValue(cVYRAirplane::kThrottle, 1.0f);
    ASSERT_TRUE(plane.PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    plane.Drive()->mControls[0].mOnTime = 0.0f;
    // A NaN survives any addition, so one that got into the position or velocity during a tick
    // would still be there at the end, and checking after the last tick is enough.
    for (int tick = 0; tick < 20; ++tick)
        plane.Update(0, 100.0f);
    Float32 at[3];
    Float32 v[3];
    plane.GetPosition(at);
    plane.GetVelocity(v);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(std::isfinite(at[i]));
        EXPECT_TRUE(std::isfinite(v[i]));
    }
}

TEST_F(cAirplaneTest, PlayerDriveRatesHoldFromEnteringTheDriveStateAndTheSpeedUntilLeaving)
{
    cVYRAirplaneDriveParams record;
    record.MaxSpeed = 0.2f;
    own->mMotionDrive = record;
    own->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    own->mPlayerDrive->AccelRate = 80.0f;
    own->mPlayerDrive->MaxSpeed = 0.09f;
    group = own.get();
    cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
    // An AccelRate of 80 becomes 0.8, a hundredth of it, where a plane without a group has 0.4.
    // This already holds before the drive state is entered.
    EXPECT_FLOAT_EQ(plane.GetDriveParameters().throttleRate, 0.8f);
    EXPECT_FLOAT_EQ(plane.GetDriveParameters().minThrottle, 0.3f) << "0 keeps the value";
    EXPECT_FLOAT_EQ(plane.GetFlightParameters().maxSpeed, 200.0f) << "the airplane's after Init";

    ASSERT_TRUE(plane.PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    // The player's 0.09 times 1000 replaces the airplane's own 200 on entering the state, and
    // PopState must bring the 200 back.
    EXPECT_FLOAT_EQ(plane.GetFlightParameters().maxSpeed, 90.0f);
    const auto& fire = plane.Drive()->mControls[7];
    EXPECT_EQ(fire.mLimit, 15);
    EXPECT_EQ(fire.mCount, 0);
    EXPECT_FLOAT_EQ(fire.mHoldThreshold, 2000.0f);
    EXPECT_FLOAT_EQ(plane.Drive()->mThrottle[1], 0.0f) << "the panel's throttle range";
    EXPECT_FLOAT_EQ(plane.Drive()->mThrottle[2], 1.0f);
    ASSERT_TRUE(plane.PopState());
    EXPECT_FLOAT_EQ(plane.GetFlightParameters().maxSpeed, 200.0f);
}

TEST_F(cAirplaneTest, InitLeavesItParkedWithItsOldDirectionAndKnownGradients)
{
    // Made by hand, as the heading has to be set before Init for the test to show that Init keeps
    // it.
    cKWRefPtr<cTestAirplane> plane(new cTestAirplane());
    plane->Place(200.0f, 10.0f, 150.0f);
    plane->Heading(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(plane->Init());
    planes.push_back(plane);
    EXPECT_EQ(plane->GetFlightPhase(), 0);
    Float32 d[3];
    plane->GetDirection(d);
    EXPECT_NEAR(d[0], 1.0f, 1e-6f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    EXPECT_NEAR(plane->GetYaw(), -std::numbers::pi_v<Float32> / 2.0f, 1e-5f);
    EXPECT_GT(plane->GetClimbGradient(), 0.0f);
    EXPECT_GT(plane->GetGlideGradient(), 0.0f);
    EXPECT_GT(plane->GetCircuitTurnRate(), 0.0f);
    Float32 start[3];
    plane->GetStartPosition(start);
    EXPECT_FLOAT_EQ(start[2], 150.0f) << "its parking place is where it was placed";
    // Both lists are compared whole, so one more effect asked for or stopped during Init would
    // fail here.
    EXPECT_EQ(effects.asked, std::vector<std::string>{"aircraftindicate"});
    EXPECT_EQ(plane->stopped, std::vector<std::string>{"jetbomb"});
}

TEST_F(cAirplaneTest, YawFollowsTheDirectionWithThePositiveTurnTowardMinusX)
{
    constexpr Float32 pi = std::numbers::pi_v<Float32>;
    struct sCase
    {
        Float32 direction[3];
        Float32 yaw;
    };
    // The expected yaw is atan2(-x, z), with straight back counted as +pi and not -pi. For (-1, 0,
    // 1) that is atan2(1, 1), or pi/4, which also shows that the direction need not have unit
    // length.
    const sCase cases[] = {{{0.0f, 0.0f, 1.0f}, 0.0f},
                           {{-1.0f, 0.0f, 0.0f}, pi / 2.0f},
                           {{1.0f, 0.0f, 0.0f}, -pi / 2.0f},
                           {{0.0f, 0.0f, -1.0f}, pi},
                           {{-1.0f, 0.0f, 1.0f}, pi / 4.0f}};
    cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
    for (const sCase& c : cases)
    {
        plane.SetDirection(c.direction);
        EXPECT_NEAR(plane.GetYaw(), c.yaw, 1e-4f) << c.direction[0] << " " << c.direction[2];
    }
}

TEST_F(cAirplaneTest, DispatchStateReportsOnlyAChange)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
    cAutomataEventRecorder recorder;
    plane.AddListener(&recorder);
    plane.SetShortCode(12);
    EXPECT_EQ(plane.GetShortCode(), 12);
    plane.SetCategoryCode(3);
    plane.SetCategoryCode(3);
    plane.SetCategoryCode(0);
    // Events of kind 7 carry the new category code. Setting 3, 3 and 0 must give two of them, 3
    // and 0, because the second 3 changes nothing.
    std::vector<Uint32> sevens;
    for (const auto& [who, kind, value] : recorder.events)
        if (kind == 7)
            sevens.push_back(value);
    EXPECT_EQ(sevens, (std::vector<Uint32>{3, 0}));
    EXPECT_EQ(plane.GetCategoryCode(), 0u);
    // The recorder is a local and the plane outlives it in the fixture, so it has to be taken off
    // the listeners first.
    plane.RemoveListener(&recorder);
}

TEST_F(cAirplaneTest, RecordKeepsTheStartPositionAndALoadedPlaneGoesBackToIt)
{
    cTestAirplane& plane = Plane(220.0f, 10.0f, 180.0f);
    // Moving the plane after Init changes its position but not its start position, so the record
    // holds two different places: 600 and 220 on x.
    plane.Place(600.0f, 150.0f, 300.0f);
    cScratchSaveFile file;
    std::vector<Uint8> saved;
    cKWRefPtr<cTestAirplane> back = file.RoundTrip(plane, &saved);
    ASSERT_TRUE(back);
    ASSERT_GE(saved.size(), 4u);
    // Versions are two bytes with the low byte first, so patching saved[0] or saved[2] below is
    // enough to change one.
    EXPECT_EQ(saved[0] | (saved[1] << 8), 1) << "its own version first";
    EXPECT_EQ(saved[2] | (saved[3] << 8), 1) << "then the aircraft's";
    Float32 at[3];
    back->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 600.0f) << "read where it was";
    back->Init();
    planes.push_back(back);
    back->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 220.0f) << "Init puts it back on its parking place";
    EXPECT_FLOAT_EQ(at[2], 180.0f);

    struct sCase
    {
        Uint8 version;
        bool reads;
    };
    for (const sCase c : {sCase{0, true}, sCase{1, true}, sCase{2, false}, sCase{0xff, false}})
    {
        saved[0] = c.version;
        cKWRefPtr<cTestAirplane> loaded(new cTestAirplane());
        EXPECT_EQ(file.LoadRecord(*loaded, &saved), c.reads) << int(c.version);
    }
    // A refused aircraft record is a refused airplane.
    saved[0] = 1;
    // With its own version valid again, the refusal can come from the inner record alone.
    saved[2] = 7;
    cKWRefPtr<cTestAirplane> refused(new cTestAirplane());
    EXPECT_FALSE(file.LoadRecord(*refused, &saved));
}
