/*
 * Drives the flight model with hand-set phases, velocities and control values and checks the
 * phase, position, speed and attitude that come out. Whole behaviours go through IntegrateFlight
 * tick by tick, while ComputeForces, UpdateAttitude and CollideWithObstacles are also called
 * directly where one result has to be isolated. Airplanes come from the fixture, which initialises
 * them first; phase, velocity and controls are set afterwards, just before stepping. Terrain
 * height and water are shared by the airplanes of a test, so a case that reshapes them does it
 * before building its own airplane.
 */
#include "automata/aircraft/cVYRAirplane.h"
#include "tests/automata/AirplaneStandIns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using eFlightControl = cVYRAirplane::eControl;

// Length of the whole velocity vector, so sinking or sideways motion counts as speed and the sign
// is lost; tests that care about direction read the components instead.
Float32 FlightSpeedOf(const cVYRAirplane& plane)
{
    Float32 v[3];
    plane.GetVelocity(v);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// One airplane on the airfield fixture, stepped through the flight model alone.
class cAirplaneFlightTest : public cAirfieldTest
{
protected:
    // The attitude stays as Init left it; where the axes themselves matter, as in the force and
    // rudder checks, Level is the one to use.
    cTestAirplane& Flying(Float32 x, Float32 y, Float32 z, Float32 speed)
    {
        return Moving(x, y, z, cVYRAirplane::kPhaseFlying, speed);
    }
    // Init's estimates leave the attitude turned; a tick parked on level ground rights it.
    cTestAirplane& Level(Float32 x, Float32 z)
    {
        cTestAirplane& plane = Plane(x, 10.0f, z);
        // This tick has to run before the phase becomes flying, since it is the parked tick that
        // levels the attitude. The height of 10 is the default ground, so the airplane stands on
        // it.
        plane.IntegrateFlight(0.1f);
        plane.SetPhase(cVYRAirplane::kPhaseFlying);
        return plane;
    }
    // Simulated time is count times dt: 60 ticks at the default 0.1 make 6 seconds.
    static void Ticks(cVYRAirplane& plane, int count, Float32 dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            plane.IntegrateFlight(dt);
    }
};

} // namespace

TEST_F(cAirplaneFlightTest, ThrottleOrRudderWakesAParkedAirplaneAndRefillsItsDrops)
{
    struct sCase
    {
        eFlightControl control;
        Float32 value;
        Sint32 phase;
        Sint32 drops;
    };
    // The rows bracket the dead zone around zero: 0.00005 leaves the airplane in phase 0, 0.0002
    // moves it to phase 1, and the negative rudder shows that the size of the input counts, not
    // its sign.
    const sCase cases[] = {{cVYRAirplane::kThrottle, 0.0f, 0, 1},
                           {cVYRAirplane::kThrottle, 0.0002f, 1, 3},
                           {cVYRAirplane::kRudder, -0.0002f, 1, 3},
                           {cVYRAirplane::kThrottle, 0.00005f, 0, 1}};
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
        // One drop is neither empty nor full, so a refill to 3 and an untouched count of 1 can be
        // told apart.
        plane.SetDropsLeft(1);
        plane.SetControlValue(c.control, c.value);
        plane.IntegrateFlight(0.1f);
        EXPECT_EQ(plane.GetFlightPhase(), c.phase) << c.value;
        EXPECT_EQ(plane.GetDropsLeft(), c.drops) << c.value;
    }
}

TEST_F(cAirplaneFlightTest, LevelFlightAtFullThrottleSettlesAtTheMaximumSpeed)
{
    // Starting below, at and above 150 shows that the speed converges from both sides and is not
    // merely capped.
    for (Float32 from : {60.0f, 150.0f, 400.0f})
    {
        cTestAirplane& plane = Flying(500.0f, 200.0f, 100.0f, from);
        plane.SetControlValue(cVYRAirplane::kThrottle, 1.0f);
        Ticks(plane, 60);
        EXPECT_NEAR(FlightSpeedOf(plane), 150.0f, 0.5f) << from;
    }
    // The drag of level flight at full throttle is the thrust at the maximum speed.
    cTestAirplane& plane = Level(500.0f, 100.0f);
    // The values are filled in by position: the fourth is the throttle here, and the third is the
    // rudder in the rudder test. Reordering the members of cControls would change what these tests
    // feed in.
    const cVYRAirplane::cControls controls = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Float32 force[3];
    plane.ComputeForces(force, {0.0f, 0.0f, 150.0f}, {0.0f, 0.0f, 1.0f}, controls);
    EXPECT_NEAR(force[2], 0.0f, 1.0f);
    // Lift is 0.04 * 22500 = 900 against a weight of 980, so the expected net force is -80 even at
    // full speed.
    EXPECT_NEAR(force[1], 0.08f * 0.5f * 150.0f * 150.0f - 980.0f, 1.0f) << "lift less weight";
}

TEST_F(cAirplaneFlightTest, ReverseThrustOnTheGroundStopsOnceMovingBackwards)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
    plane.SetPhase(cVYRAirplane::kPhaseRolling);
    const cVYRAirplane::cControls reverse = {0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
    const cVYRAirplane::cControls idle = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    struct sCase
    {
        Float32 forwardSpeed;
        bool thrusts;
    };
    // Standing still still gets reverse thrust; the cut-off begins below zero, which the -0.5 row
    // checks.
    for (const sCase c : {sCase{5.0f, true}, sCase{0.0f, true}, sCase{-0.5f, false}})
    {
        Float32 withThrust[3];
        Float32 without[3];
        const Float32 v[3] = {0.0f, 0.0f, c.forwardSpeed};
        // The same velocity is evaluated with and without throttle, so drag, weight and other
        // shared terms cancel in the difference and the thrust alone remains.
        plane.ComputeForces(withThrust, v, {0.0f, 0.0f, 1.0f}, reverse);
        plane.ComputeForces(without, v, {0.0f, 0.0f, 1.0f}, idle);
        if (c.thrusts)
            EXPECT_NEAR(withThrust[2] - without[2], -10000.0f, 1.0f) << c.forwardSpeed;
        else
            EXPECT_FLOAT_EQ(withThrust[2], without[2]) << c.forwardSpeed;
    }
    // Held at full reverse, the first push sets it rolling backwards and it only slows after.
    plane.SetControlValue(cVYRAirplane::kThrottle, -1.0f);
    plane.IntegrateFlight(0.1f);
    Float32 v[3];
    plane.GetVelocity(v);
    Float32 backwards = v[2];
    ASSERT_LT(backwards, 0.0f);
    // Each tick may bring the speed closer to zero but not past it: a drop below the previous
    // value would mean thrust was still acting, a positive value that the slowing overshot.
    for (int tick = 0; tick < 20; ++tick)
    {
        plane.IntegrateFlight(0.1f);
        plane.GetVelocity(v);
        EXPECT_GE(v[2], backwards) << tick;
        EXPECT_LE(v[2], 0.0f) << tick;
        backwards = v[2];
    }
}

TEST_F(cAirplaneFlightTest, OnTheRunwayItRollsLevelWithoutRollAndStopsAtAPlainLot)
{
    struct sCase
    {
        const char* what;
        Float32 x;
        Float32 heading[3];
        bool moves;
    };
    // The plain lot spans x 300 to 400. At about 1 m a tick, the airplane from 298.5 reaches the
    // edge at 300 on its second tick, and the one from 401 meets the edge at 400 almost at once.
    const sCase cases[] = {
        {"along the airfield lot", 200.0f, {0.0f, 0.0f, 1.0f}, true},
        {"open ground", 600.0f, {0.0f, 0.0f, 1.0f}, true},
        {"from the airfield onto the plain lot", 298.5f, {1.0f, 0.0f, 0.0f}, false},
        {"from open ground onto the plain lot", 401.0f, {-1.0f, 0.0f, 0.0f}, false},
    };
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Plane(c.x, 10.0f, 200.0f);
        plane.SetDirection(c.heading);
        plane.SetPhase(cVYRAirplane::kPhaseRolling);
        plane.SetVelocity({c.heading[0] * 10.0f, 0.0f, c.heading[2] * 10.0f});
        // Full aileron is held so that a roll of zero proves the input is ignored on the ground,
        // not that none was given.
        plane.SetControlValue(cVYRAirplane::kAileron, 1.0f);
        plane.SetControlValue(cVYRAirplane::kThrottle, 0.3f);
        Ticks(plane, 10);
        Float32 at[3];
        Float32 v[3];
        plane.GetPosition(at);
        plane.GetVelocity(v);
        EXPECT_FLOAT_EQ(at[1], 10.0f) << c.what;
        EXPECT_FLOAT_EQ(v[1], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(plane.GetRoll(), 0.0f) << c.what;
        const Float32 moved = std::fabs(at[0] - c.x) + std::fabs(at[2] - 200.0f);
        if (c.moves)
            EXPECT_GT(moved, 5.0f) << c.what;
        else
        {
            EXPECT_LT(moved, 3.0f) << c.what << ": held within a step of the lot's edge";
            EXPECT_FLOAT_EQ(FlightSpeedOf(plane), 0.0f) << c.what;
        }
    }
}

TEST_F(cAirplaneFlightTest, FlyingItStaysAboveTheClearanceOutsideAnAirfield)
{
    struct sCase
    {
        bool player;
        Float32 floor;
    };
    // The ground is at 10, so the floors mean a clearance of 10 for an ordinary airplane and 30
    // for the player's. The start at 15 lies below both, so the very first tick has to raise it.
    for (const sCase c : {sCase{false, 20.0f}, sCase{true, 40.0f}})
    {
        cTestAirplane& plane = Flying(600.0f, 15.0f, 100.0f, 60.0f);
        plane.SetPlayerControlled(c.player);
        plane.SetVelocity({0.0f, -20.0f, 60.0f});
        plane.SetControlValue(cVYRAirplane::kElevator, -1.0f);
        for (int i = 0; i < 30; ++i)
        {
            plane.IntegrateFlight(0.1f);
            Float32 at[3];
            plane.GetPosition(at);
            ASSERT_GE(at[1], c.floor - 1e-3f) << c.player;
        }
        EXPECT_EQ(plane.GetFlightPhase(), cVYRAirplane::kPhaseFlying);
    }
}

TEST_F(cAirplaneFlightTest, TouchingDownLandsOnDryGroundButNotOnWater)
{
    // Water over the cells from z 256 on, half of the airfield.
    terrain.water = [](Sint32, Sint32 z) { return z >= 16; };
    struct sCase
    {
        Float32 z;
        Sint32 phase;
    };
    // Cells are 16 m wide: z 300 falls in cell 18, which is water, and z 150 in cell 9, which is
    // dry. Both points are on the airfield lot, so water is the one difference.
    for (const sCase c : {sCase{300.0f, cVYRAirplane::kPhaseFlying}, sCase{150.0f, 1}})
    {
        cTestAirplane& plane = Flying(200.0f, 10.5f, c.z, 30.0f);
        // Sinking at 5 from 10.5 for 0.2 seconds would end at 9.5, below the ground, so a single
        // tick forces contact. Over water the height is held at 10 as well, but the phase stays
        // flying.
        plane.SetVelocity({0.0f, -5.0f, 30.0f});
        plane.SetDropsLeft(0);
        plane.IntegrateFlight(0.2f);
        EXPECT_EQ(plane.GetFlightPhase(), c.phase) << c.z;
        Float32 at[3];
        plane.GetPosition(at);
        EXPECT_FLOAT_EQ(at[1], 10.0f) << c.z;
        EXPECT_EQ(plane.GetDropsLeft(), c.phase == 1 ? 3 : 0) << "a landing refills the drops";
    }
}

TEST_F(cAirplaneFlightTest, RudderTurnsTheNoseTowardMinusXTwiceAsFastOnTheGround)
{
    for (Sint32 phase : {cVYRAirplane::kPhaseFlying, cVYRAirplane::kPhaseRolling})
    {
        cTestAirplane& plane = Level(200.0f, 200.0f);
        plane.SetPhase(phase);
        const cVYRAirplane::cControls controls = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        // Read as the old nose direction and overwritten with the turned one, hence rebuilt for
        // each phase.
        Float32 d[3] = {0.0f, 0.0f, 1.0f};
        cVYRModelTransform transform;
        plane.UpdateAttitude({0.0f, 0.0f, 0.0f}, d, controls, transform, 0.5f);
        // Half a second at 0.5235988 radians a second gives 0.2618 in flight, 15 degrees, and
        // twice that when rolling. The nose starts on +z, so its x becomes about -0.259 and -0.5.
        const Float32 expected = 0.5235988f * 0.5f * (phase == 1 ? 2.0f : 1.0f);
        EXPECT_NEAR(plane.GetYaw(), expected, 1e-5f) << phase;
        EXPECT_NEAR(d[0], -std::sin(expected), 1e-5f) << phase;
        EXPECT_NEAR(transform.rotation[2][0], d[0], 1e-6f) << "the last row is the nose";
    }
}

TEST_F(cAirplaneFlightTest, ABuildingSideReflectsAndARoofBounces)
{
    cKWRefPtr<cTestOccupant> building(new cTestOccupant(600.0f, 200.0f, 640.0f, 240.0f));
    building->SetBox(600.0f, 200.0f, 640.0f, 240.0f, 10.0f, 60.0f);
    building->SetPosition(620.0f, 35.0f, 220.0f);
    building->SetType(0x278128a0);
    ASSERT_TRUE(occupants->InsertOccupant(building.get(), 0));
    struct sCase
    {
        const char* what;
        Float32 at[3];
        Float32 velocity[3];
        int axis;
        Float32 expected;
    };
    // The airplane's box reaches 4 m each way. At x 597 it ends at 601, 1 m inside the wall at
    // 600; at height 62 it starts at 58, 2 m under the roof at 60. The grazed case has no speed
    // toward the wall, so the expected -0.2 is a small push outward, not a reflection.
    const sCase cases[] = {
        {"the west side, flown into", {597.0f, 40.0f, 220.0f}, {30.0f, 2.0f, 0.0f}, 0, -30.0f},
        {"the west side, grazed", {597.0f, 40.0f, 220.0f}, {0.0f, 0.0f, 30.0f}, 0, -0.2f},
        {"the roof", {620.0f, 62.0f, 220.0f}, {0.0f, -8.0f, 10.0f}, 1, 8.0f},
    };
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Plane(c.at[0], c.at[1], c.at[2]);
        plane.SetPhase(cVYRAirplane::kPhaseFlying);
        plane.SetVelocity(c.velocity);
        plane.CollideWithObstacles();
        Float32 v[3];
        plane.GetVelocity(v);
        if (c.axis == 0)
        {
            EXPECT_NEAR(v[0], c.expected, 1e-4f) << c.what;
            EXPECT_LE(v[1], 0.0f) << c.what << ": never left climbing";
        }
        else
            EXPECT_NEAR(v[1], c.expected, 1e-4f) << c.what;
    }
    occupants->RemoveOccupant(building.get(), false, 0);
}

TEST_F(cAirplaneFlightTest, ASteepSlopeStopsAGroundedAirplane)
{
    // A hill east of x 600, rising at the slope given.
    struct sCase
    {
        Float32 rise;
        bool moves;
    };
    // The limit lies between these two slopes. At speed 10 for 0.2 seconds a free airplane gets
    // about 2 m from 601, well past the 601.5 tested below, while a stopped one stays short of it
    // and loses its speed.
    for (const sCase c : {sCase{0.3f, true}, sCase{0.5f, false}})
    {
        // The rise is captured by copy because the terrain keeps this function after the loop
        // variable is gone, and airplanes may still query it during TearDown.
        terrain.height = [rise = c.rise](Float32 x, Float32)
        { return x > 600.0f ? 10.0f + (x - 600.0f) * rise : 10.0f; };
        // The start height matches the hill at x 601, 1 m up the slope, so the airplane begins on
        // the surface and not above or inside it.
        cTestAirplane& plane = Plane(601.0f, 10.0f + c.rise, 200.0f);
        plane.Heading(1.0f, 0.0f, 0.0f);
        plane.SetPhase(cVYRAirplane::kPhaseRolling);
        plane.SetVelocity({10.0f, 0.0f, 0.0f});
        plane.SetControlValue(cVYRAirplane::kThrottle, 0.3f);
        plane.IntegrateFlight(0.2f);
        Float32 at[3];
        plane.GetPosition(at);
        EXPECT_EQ(at[0] > 601.5f, c.moves) << c.rise;
        EXPECT_EQ(FlightSpeedOf(plane) > 0.0f, c.moves) << c.rise;
    }
}
