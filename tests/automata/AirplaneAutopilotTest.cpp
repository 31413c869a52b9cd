/*
 * Checks the airplane's autopilot one call at a time. A test puts an airplane at a chosen place,
 * speed and landing step, makes one call such as HoldAltitude, FlyTo or LandStep, and compares the
 * returned value and the control values left behind with a table. Each table row asks for its
 * airplane again, so no row builds on the controls of the row before. Positions are in metres with
 * y as height, the ground lies at 10, and the runway runs along z at x 200 from 150 to 350. The
 * nose points toward +z unless a test turns it.
 */
#include "automata/aircraft/cVYRAirplane.h"
#include "tests/automata/AirplaneStandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

// Radians per degree: the tables give degrees, while std::sin and std::cos take radians, so 3
// degrees becomes about 0.052.
constexpr Float32 kPilotDegree = std::numbers::pi_v<Float32> / 180.0f;

class cAirplaneAutopilotTest : public cAirfieldTest
{
protected:
    // y is the height above zero, not above the ground: a y of 110 over ground at 10 is a
    // clearance of 100.
    cTestAirplane& Aloft(Float32 x, Float32 y, Float32 z, Float32 speed)
    {
        return Moving(x, y, z, cVYRAirplane::kPhaseFlying, speed);
    }
    // Takes no height, because a rolling airplane has to sit exactly on the ground at 10.
    cTestAirplane& Rolling(Float32 x, Float32 z, Float32 speed)
    {
        return Moving(x, 10.0f, z, cVYRAirplane::kPhaseRolling, speed);
    }
};

} // namespace

TEST_F(cAirplaneAutopilotTest, HoldAltitudeHoldsWithinFiveMetres)
{
    struct sCase
    {
        // The airplane flies at 100. A target 4.9 above it asks for nothing, while a gap of
        // exactly 5 already counts, so the band excludes its ends: 105 gives 1 and 95 gives -1.
        Float32 target;
        Sint32 result;
    };
    for (const sCase c : {sCase{104.9f, 0}, sCase{105.0f, 1}, sCase{95.0f, -1}, sCase{100.0f, 0}})
    {
        cTestAirplane& plane = Aloft(500.0f, 100.0f, 200.0f, 50.0f);
        EXPECT_EQ(plane.HoldAltitude(c.target, false, 0.1f), c.result) << c.target;
        const Float32 elevator = plane.GetControl(cVYRAirplane::kElevator);
        // Reduces the elevator to its sign, so the test ties the returned direction to the control
        // that was moved without fixing how far it moved.
        EXPECT_EQ(elevator > 0.0f ? 1 : elevator < 0.0f ? -1 : 0, c.result) << c.target;
    }
}

TEST_F(cAirplaneAutopilotTest, BrakeAimsTheThrottleBackwardsByTheSpeed)
{
    struct sCase
    {
        Float32 speed;
        // The figures fit 0.03 for each m/s, held at -1: 20 gives -0.6, and 40 would give -1.2 but
        // stops at -1. A crawl of 0.05 counts as stopped, which zeroes the throttle.
        Float32 throttle;
        bool stopped;
    };
    for (const sCase c :
         {sCase{20.0f, -0.6f, false}, sCase{40.0f, -1.0f, false}, sCase{0.05f, 0.0f, true}})
    {
        cTestAirplane& plane = Rolling(200.0f, 200.0f, c.speed);
        // A start between both expected results shows that Brake sets the flaps itself: fully out
        // at 1 while it slows the airplane, back to 0 once it has stopped.
        plane.SetControlValue(cVYRAirplane::kFlaps, 0.5f);
        EXPECT_EQ(plane.Brake(10.0f), c.stopped) << c.speed;
        EXPECT_FLOAT_EQ(plane.GetControl(cVYRAirplane::kThrottle), c.throttle) << c.speed;
        EXPECT_FLOAT_EQ(plane.GetControl(cVYRAirplane::kFlaps), c.stopped ? 0.0f : 1.0f);
    }
}

TEST_F(cAirplaneAutopilotTest, SteerTowardBanksOnlyBeyondTwoDegreesAndAlignsBelowSix)
{
    struct sCase
    {
        Float32 degrees;
        bool banks;
        bool aligned;
    };
    // The rows lie on both sides of the two limits. 1.5 is aligned and needs no bank, 3 banks
    // though it already counts as aligned, and 7 banks and is not aligned. -3 repeats the second
    // row on the other side to check the signs.
    for (const sCase c : {sCase{1.5f, false, true}, sCase{3.0f, true, true},
                          sCase{7.0f, true, false}, sCase{-3.0f, true, true}})
    {
        cTestAirplane& plane = Aloft(500.0f, 100.0f, 200.0f, 50.0f);
        const Float32 angle = c.degrees * kPilotDegree;
        // A target toward +x takes negative aileron and rudder.
        const Float32 toward[3] = {std::sin(angle), 0.0f, std::cos(angle)};
        EXPECT_EQ(plane.SteerToward(toward, 0.1f), c.aligned) << c.degrees;
        const Float32 aileron = plane.GetControl(cVYRAirplane::kAileron);
        const Float32 rudder = plane.GetControl(cVYRAirplane::kRudder);
        EXPECT_EQ(aileron != 0.0f, c.banks) << c.degrees;
        // The product is negative only when the rudder is not zero and its sign is opposite to the
        // angle's. So the rudder has to act even at 1.5 degrees, where the aileron stays at 0.
        EXPECT_LT(rudder * c.degrees, 0.0f) << c.degrees;
        if (c.banks)
        {
            EXPECT_LT(aileron * c.degrees, 0.0f) << c.degrees;
        }
    }
}

TEST_F(cAirplaneAutopilotTest, TaxiTowardCreepsStraightAndStandsForATurn)
{
    struct sCase
    {
        Float32 degrees;
        Float32 distance;
        Float32 throttle;
    };
    // Straight ahead the throttle is 0.03 at 100 m and still 0.03 at 2 m, but drops to 0.02 at 1
    // m. A point 20 degrees to the side gives 0, so the airplane turns on the spot before it rolls
    // on.
    for (const sCase c : {sCase{0.0f, 100.0f, 0.03f}, sCase{20.0f, 100.0f, 0.0f},
                          sCase{0.0f, 2.0f, 0.03f}, sCase{0.0f, 1.0f, 0.02f}})
    {
        cTestAirplane& plane = Rolling(200.0f, 200.0f, 0.0f);
        // Starts well above the expected values, so a throttle of 0 or 0.03 has to be written by
        // TaxiToward and cannot be a leftover.
        plane.SetControlValue(cVYRAirplane::kThrottle, 0.5f);
        const Float32 angle = c.degrees * kPilotDegree;
        // Places the point at the given angle from the nose: 20 degrees and 100 m give about x
        // 234.2 and z 294.0.
        const Float32 point[3] = {200.0f + c.distance * std::sin(angle), 10.0f,
                                  200.0f + c.distance * std::cos(angle)};
        plane.TaxiToward(point, 10.0f);
        EXPECT_NEAR(plane.GetControl(cVYRAirplane::kThrottle), c.throttle, 1e-6f)
            << c.degrees << " " << c.distance;
    }
}

TEST_F(cAirplaneAutopilotTest, RunwayEndsWeighByTheObstaclesBeyondThem)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
    int fromSouth = 0;
    constexpr int kDraws = 2000;
    for (int i = 0; i < kDraws; ++i)
    {
        Float32 start[3];
        Float32 direction[3];
        plane.ChooseRunway({200.0f, 10.0f, 200.0f}, start, direction, false);
        // The runway's ends are at z 150 and 350, so any start below 200 is the south end.
        fromSouth += start[2] < 200.0f ? 1 : 0;
        EXPECT_NEAR(std::fabs(direction[2]), 1.0f, 1e-6f);
    }
    // The choice is random, so the count needs room: 1000 expected, 100 either way. For 2000 even
    // draws the standard deviation is about 22, which makes a chance failure very rare.
    EXPECT_NEAR(fromSouth, kDraws / 2, kDraws / 20) << "clear ends are drawn alike";

    // A steep hill south of the runway: it weighs the north end, so a take-off starts from the
    // south end and rolls away from it, and a landing touches down at the north end.
    terrain.height = [](Float32, Float32 z)
    { return z < 140.0f ? 10.0f + (140.0f - z) * 5.0f : 10.0f; };
    // Repeated because a single draw could hit the right end by luck. With the hill in place the
    // result has to be the same in all 20 draws.
    for (bool landing : {false, true})
        for (int i = 0; i < 20; ++i)
        {
            Float32 start[3];
            Float32 direction[3];
            plane.ChooseRunway({200.0f, 10.0f, 200.0f}, start, direction, landing);
            EXPECT_FLOAT_EQ(start[2], landing ? 350.0f : 150.0f) << landing;
            EXPECT_FLOAT_EQ(direction[2], landing ? -1.0f : 1.0f) << landing;
        }
    // An airplane that finds no runway removes itself, as the next test shows, so this confirms
    // that a runway was found throughout.
    EXPECT_FALSE(plane.IsRemoving());
}

TEST_F(cAirplaneAutopilotTest, WithoutRunwayPointsItRemovesItself)
{
    // x 700 is far from the runway at x 200, so the take-off has no runway points to use: the step
    // reports that it is not done and marks the airplane for removal.
    cTestAirplane& plane = Plane(700.0f, 10.0f, 200.0f);
    EXPECT_FALSE(plane.TakeOffStep(0.1f));
    EXPECT_TRUE(plane.IsRemoving());
}

TEST_F(cAirplaneAutopilotTest, CircuitLegsAreAtLeast500MetresAndAtMostTheCity)
{
    struct sCase
    {
        Float32 touchdownHeight;
        Float32 leg;
    };
    // The legs fit (300 - touchdown height) / 0.1, kept between 500 and 1024. Height 280 gives 200
    // and is raised to 500, 250 gives exactly 500, 200 gives 1000, and 100 gives 2000 and is cut
    // to 1024.
    for (const sCase c : {sCase{280.0f, 500.0f}, sCase{100.0f, 1024.0f}, sCase{250.0f, 500.0f},
                          sCase{200.0f, 1000.0f}})
    {
        cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
        plane.SetGradients(0.1f, 0.1f, 0.3f);
        plane.BuildLandingCircuit({200.0f, c.touchdownHeight, 150.0f}, {0.0f, 0.0f, 1.0f});
        Float32 w[4][3];
        // The points are in flying order: 0 to 1 is the downwind leg, 1 to 2 the base leg, 2 to 3
        // the final approach, and 3 the touchdown. For touchdown height 200 and a leg of 1000,
        // point 2 lies at z -850 and height 300, and point 1 at x 1200.
        for (int i = 0; i < 4; ++i)
            plane.GetWaypoint(i, w[i]);
        EXPECT_FLOAT_EQ(w[3][2] - w[2][2], c.leg) << "the final approach";
        EXPECT_FLOAT_EQ(w[1][0] - w[2][0], c.leg) << "the base leg, on the city's side";
        EXPECT_FLOAT_EQ(w[0][2] - w[1][2], c.leg) << "the downwind leg";
        EXPECT_NEAR(w[2][1], c.touchdownHeight + 0.1f * c.leg, 1e-3f);
        EXPECT_FLOAT_EQ(w[3][1], c.touchdownHeight);
        EXPECT_GT(w[1][1], w[2][1]) << "each corner higher by the path still to fly";
        // The small allowance takes up rounding, as the climb from point 1 to point 0 may be
        // exactly 0.1 times the leg.
        EXPECT_GT(w[0][1], w[1][1] + 0.1f * c.leg - 1e-3f);
    }
}

TEST_F(cAirplaneAutopilotTest, TheDescentAimsFiveMetresBelowTheLegsGlidePath)
{
    // Halfway along the downwind leg from W0 (height 120) to W1 (100): the aim is 105.
    struct sCase
    {
        Float32 height;
        int elevator;
    };
    // The glide path is at 110 halfway along, so the aim is 105 and HoldAltitude's 5 m band
    // decides: 110.5 is 5.5 too high, 109.5 is 4.5 off and left alone, and 99.5 is 5.5 too low.
    for (const sCase c : {sCase{110.5f, -1}, sCase{109.5f, 0}, sCase{99.5f, 1}})
    {
        cTestAirplane& plane = Aloft(600.0f, c.height, 200.0f, 40.0f);
        plane.SetGradients(0.1f, 0.1f, 0.3f);
        plane.SetWaypoint(0, 600.0f, 120.0f, 100.0f);
        plane.SetWaypoint(1, 600.0f, 100.0f, 300.0f);
        plane.SetWaypoint(2, 300.0f, 60.0f, 300.0f);
        plane.SetWaypoint(3, 300.0f, 10.0f, 100.0f);
        // Puts the airplane in landing step 3, on the leg that ends at waypoint 1. Its z of 200
        // lies midway between that leg's ends at 100 and 300.
        plane.SetSteps(3, 1, 0);
        EXPECT_FALSE(plane.LandStep(0.1f));
        const Float32 elevator = plane.GetControl(cVYRAirplane::kElevator);
        EXPECT_EQ(elevator > 0.0f ? 1 : elevator < 0.0f ? -1 : 0, c.elevator) << c.height;
        EXPECT_FLOAT_EQ(plane.GetControl(cVYRAirplane::kFlaps), 0.04f) << "landing flaps";
    }
}

TEST_F(cAirplaneAutopilotTest, FlyToAShortLegTurnsOutToTheSideFirst)
{
    struct sCase
    {
        Float32 ahead;
        bool turns;
    };
    for (const sCase c : {sCase{300.0f, true}, sCase{700.0f, false}})
    {
        cTestAirplane& plane = Aloft(500.0f, 200.0f, 100.0f, 50.0f);
        // The leg is measured from this start, here the airplane's own place, so its length is 300
        // in one row and 700 in the other. The shorter one leaves too little room and brings the
        // detour.
        plane.SetLegStart(500.0f, 200.0f, 100.0f);
        EXPECT_FALSE(plane.FlyTo({500.0f, 200.0f, 100.0f + c.ahead}, 0.1f));
        // The detour point lies 640 m toward -x, where a positive rudder turns the nose.
        EXPECT_EQ(plane.GetControl(cVYRAirplane::kRudder) > 0.0f, c.turns) << c.ahead;
        // Flying out to the side must not count as reaching the target, so the waypoint index
        // stays at 0.
        EXPECT_EQ(plane.GetWaypointIndex(), 0) << c.ahead;
    }
}

TEST_F(cAirplaneAutopilotTest, FlyToArrivesEarlyEnoughForTheDropToFallOntoTheTarget)
{
    // 100 m above the ground at 40 m/s the water falls 0.15 x 40 x 10 = 60 m forward.
    struct sCase
    {
        Float32 distance;
        bool arrived;
    };
    for (const sCase c : {sCase{59.0f, true}, sCase{61.0f, false}, sCase{10.0f, true}})
    {
        cTestAirplane& plane = Aloft(500.0f, 110.0f, 100.0f, 40.0f);
        // Starts the leg far behind the airplane. It is then more than 700 m long in each row,
        // which keeps the side detour for short legs out of this test.
        plane.SetLegStart(500.0f, 110.0f, -600.0f);
        EXPECT_EQ(plane.FlyTo({500.0f, 110.0f, 100.0f + c.distance}, 0.1f), c.arrived)
            << c.distance;
    }
}

TEST_F(cAirplaneAutopilotTest, TaxiingHomeFollowsTheRunwayUntilAbeamThenStopsAtTheStand)
{
    struct sCase
    {
        const char* what;
        Float32 start[3];
        Float32 speed;
        bool steers;
        bool creeps;
        bool parked;
    };
    // The airplane stands at z 300 facing -z, and start is the place to park. In the first row
    // that is 100 m ahead, so it rolls straight on. In the second it is 30 m aside and 5 m ahead,
    // so it turns with no throttle. In the third it is about 3.6 m away.
    const sCase cases[] = {
        {"far along the runway", {230.0f, 10.0f, 200.0f}, 0.0f, false, true, false},
        {"abeam the stand", {230.0f, 10.0f, 295.0f}, 0.0f, true, false, false},
        {"within 5 m and standing", {203.0f, 10.0f, 298.0f}, 0.0f, false, false, true},
        {"too fast to taxi", {230.0f, 10.0f, 295.0f}, 12.0f, false, false, false},
    };
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Rolling(200.0f, 300.0f, 0.0f);
        plane.Heading(0.0f, 0.0f, -1.0f);
        // The speed runs along the new heading. At 12 the airplane may neither steer nor creep
        // toward the stand, even though it is abeam of it.
        plane.SetVelocity({0.0f, 0.0f, -c.speed});
        plane.SetStart(c.start[0], c.start[1], c.start[2]);
        plane.SetWaypoint(3, 200.0f, 10.0f, 150.0f);
        plane.SetFarEnd(200.0f, 10.0f, 350.0f);
        // Landing step 4 is the taxi to the stand. LandStep returns true there once the airplane
        // is parked.
        plane.SetSteps(4, 0, 0);
        EXPECT_EQ(plane.LandStep(0.1f), c.parked) << c.what;
        EXPECT_EQ(plane.GetControl(cVYRAirplane::kRudder) != 0.0f, c.steers) << c.what;
        EXPECT_EQ(plane.GetControl(cVYRAirplane::kThrottle) > 0.0f, c.creeps) << c.what;
    }
}
