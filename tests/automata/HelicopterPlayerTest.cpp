/*
 * Checks the helicopter while the player flies it: searchlight, dust, sticks, weapons, engine key
 * and speed. The fixture runs Init on a pad and then moves only the body, so home stays where Init
 * found it. A case writes key times or drive values straight into the drive state, runs a short
 * update in milliseconds, and reads back the drive, flight and effect records. The effects live in
 * the scope and are shared by name, so each helicopter is shut down before the next case makes its
 * own.
 */
#include "tests/automata/HelicopterStandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{

class cHelicopterPlayer : public ::testing::Test
{
protected:
    // Init runs at the fixed pad before the body is moved, because PlaceBody writes into the
    // flight record, which is there once Init has run. The phase and place of a case therefore
    // never change its home.
    cKWRefPtr<cTestHelicopter> WithSearchlight(Float32 x, Float32 y, Float32 z, Sint32 phase)
    {
        cKWRefPtr<cTestHelicopter> heli(new cTestHelicopter());
        // _FindModelEffect hands out heli->searchlight for a name in this set, so that member
        // shows whether the beam itself is on.
        heli->modelEffects = {"fx_00_searchlight"};
        heli->SetPosition(300.0f, 10.0f, 200.0f);
        heli->Init();
        heli->SetFlightPhase(phase);
        heli->PlaceBody(x, y, z);
        return heli;
    }
    // Flown by the player, in the air with the rotor at speed.
    cKWRefPtr<cTestHelicopter> Flown()
    {
        cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
        // The state has to be pushed before a test calls Drive(), which dereferences whatever
        // FindState returns for it.
        heli->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
        heli->SetFlightPhase(kVYRHeliPhaseFlying);
        // 400 is where the rotor stops gaining speed, so the four seconds of spin-up are skipped.
        heli->Flight().rotor = 400.0f;
        heli->PlaceBody(300.0f, 100.0f, 200.0f);
        return heli;
    }
    // Marks a key as down from time zero by writing its on-time only. The mHeld flag that the fire
    // test reads is not touched here.
    static void Hold(cTestHelicopter& heli, Uint32 input)
    {
        heli.Drive().mControls[input].mOnTime = 0.0f;
    }

    cHelicopterScope scope;
};

// Gives the angle in degrees from the dot product over both lengths, so neither vector has to be
// of unit length, though neither may be zero. For (0, -0.707, 0.707) and (0, -1, 0) the cosine is
// 0.707 and the result 45.
Float32 PlayerAngle(const Float32 (&a)[3], const Float32 (&b)[3])
{
    const Float32 dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const Float32 la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const Float32 lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // Rounding can push the cosine of two equal directions just past 1, where acos gives NaN; the
    // clamp prevents that.
    return std::acos(std::clamp(dot / (la * lb), -1.0f, 1.0f)) * 180.0f /
           std::numbers::pi_v<Float32>;
}

} // namespace

TEST_F(cHelicopterPlayer, LightsAndDustShowOnlyInFlightAndDustOnlyLowOverTerrain)
{
    const struct
    {
        Float32 at[3];
        Sint32 phase;
        bool lights;
        bool dust;
    } cases[] = {
        {{300.0f, 30.0f, 200.0f}, kVYRHeliPhaseParked, false, false},
        {{300.0f, 30.0f, 200.0f}, kVYRHeliPhaseFlying, true, true},
        {{300.0f, 100.0f, 200.0f}, kVYRHeliPhaseFlying, true, false},
        // Beyond the terrain, over the sea.
        {{1100.0f, 30.0f, 200.0f}, kVYRHeliPhaseFlying, true, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = WithSearchlight(c.at[0], c.at[1], c.at[2], c.phase);
        heli->SetSearchlightWanted(true);
        heli->UpdateLights();
        heli->UpdateEffects();
        EXPECT_EQ(heli->searchlight.running, c.lights) << c.at[0] << " " << c.at[1];
        EXPECT_EQ(scope.effects.made["copter_spotlight"].running, c.lights) << c.at[0];
        EXPECT_EQ(scope.effects.made["heli_closetoground"].running, c.dust)
            << c.at[0] << " " << c.at[1];
        // The next case gets the same effect objects by name. Shutdown stops and releases them, so
        // a running flag cannot carry over.
        heli->Shutdown();
    }
}

TEST_F(cHelicopterPlayer, ASpotFallsWhereTheBeamMeetsTheGroundAndNotAboveTheHorizon)
{
    cKWRefPtr<cTestHelicopter> heli = WithSearchlight(300.0f, 110.0f, 200.0f, kVYRHeliPhaseFlying);
    heli->SetSearchlightWanted(true);
    heli->UpdateLights();
    cHeliTestEffect& spot = scope.effects.made["copter_spotlight"];
    EXPECT_TRUE(spot.running);
    // The rest beam leans 45 degrees forward (+z) from 100 m above the scene.
    Float32 point[3];
    // The ray starts at height 110 and falls at 0.7071 per unit, so it meets the plane at 10 after
    // 141.4 units, having moved 100 forward: z = 200 + 100.
    heli->GetSpotlightPoint(point);
    EXPECT_NEAR(point[1], 10.0f, 1e-3f);
    EXPECT_NEAR(point[2], 300.0f, 1e-2f);
    EXPECT_NEAR(spot.placed.translation[2], 300.0f, 1e-2f);

    const Float32 sky[3] = {300.0f, 500.0f, 200.0f};
    // The target is straight overhead, and half a second turns the beam the whole way. A step of
    // 0.1 would turn it only a fifth of the 135 degrees, leaving it below the horizon with a spot
    // still showing.
    heli->AimSearchlight(sky, 0.5f);
    heli->UpdateLights();
    EXPECT_FALSE(spot.running) << "a beam above the horizon shows no spot";
    EXPECT_TRUE(heli->searchlight.running) << "the beam itself stays";
    heli->Shutdown();
}

TEST_F(cHelicopterPlayer, TheBeamTurnsByTwiceDtOfTheWayAndAllOfItFromHalfASecond)
{
    // At 0.1 s a fifth of the way is covered. Turning by angle gives 9 degrees, blending the two
    // vectors and normalising gives about 8.5, and the range 8 to 9 accepts both. The 1.0 s case
    // proves that the beam does not overshoot.
    const struct
    {
        Float32 dt;
        Float32 most; // degrees of the 45 to turn
        Float32 least;
    } cases[] = {
        {0.5f, 45.0f, 45.0f}, {1.0f, 45.0f, 45.0f}, {0.1f, 9.0f, 8.0f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli =
            WithSearchlight(300.0f, 110.0f, 200.0f, kVYRHeliPhaseFlying);
        heli->SetSearchlightWanted(true);
        heli->UpdateLights(); // the beam now leans 45 degrees toward +z
        Float32 before[3];
        heli->GetSpotlightDirection(before);
        // The point lies directly under the helicopter, so the wanted beam is (0, -1, 0), 45
        // degrees from the rest beam.
        const Float32 below[3] = {300.0f, 10.0f, 200.0f};
        heli->AimSearchlight(below, c.dt);
        Float32 after[3];
        heli->GetSpotlightDirection(after);
        const Float32 down[3] = {0.0f, -1.0f, 0.0f};
        const Float32 turned = PlayerAngle(before, after);
        // The margin covers acos near 1: a Float32 cosine one step short of 1 already reads as
        // about 0.02 degrees.
        EXPECT_LE(turned, c.most + 0.1f) << c.dt;
        EXPECT_GE(turned, c.least - 0.1f) << c.dt;
        if (c.dt >= 0.5f)
            EXPECT_LT(PlayerAngle(after, down), 0.05f) << "straight down";
        heli->Shutdown();
    }
}

TEST_F(cHelicopterPlayer, EnteringTheDriveSetsItsRecordAndLeavingRestoresTheMass)
{
    cKWRefPtr<cTestHelicopter> heli = Flown();
    cVYRHelicopterDriveState& drive = heli->Drive();
    // Element 0 of mThrottle is the current forward stick; 1 and 2 are its lower and upper limits.
    EXPECT_FLOAT_EQ(drive.mThrottle[1], -100.0f);
    EXPECT_FLOAT_EQ(drive.mThrottle[2], 100.0f);
    EXPECT_EQ(drive.mControls[7].mLimit, 15);
    EXPECT_EQ(drive.mControls[7].mCount, 0);
    EXPECT_TRUE(heli->IsPlayerControlled());
    // A value unlike the default 1.5 makes the restore in PopState visible.
    heli->Flight().mass = 9.0f;
    heli->PopState();
    EXPECT_FALSE(heli->IsPlayerControlled());
    EXPECT_FLOAT_EQ(heli->Flight().mass, 1.5f);
    EXPECT_FLOAT_EQ(heli->Flight().rotationalMass, 1.5f);
    heli->Shutdown();
}

TEST_F(cHelicopterPlayer, WithTheEngineOffOnlyTheUpKeyDoesAnything)
{
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 12.0f, 200.0f);
    heli->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    // Key 5 is left out because it is the up key, tried on its own below.
    for (Uint32 input : {0u, 1u, 2u, 3u, 6u})
        Hold(*heli, input);
    heli->UpdateControlledState(100.0f);
    EXPECT_FLOAT_EQ(heli->Drive().mTurn, 0.0f);
    EXPECT_FLOAT_EQ(heli->Drive().mThrottle[0], 0.0f);
    EXPECT_FLOAT_EQ(heli->Controls().lateral, 0.0f);
    EXPECT_EQ(heli->Flight().phase, kVYRHeliPhaseParked);

    Hold(*heli, 5);
    heli->UpdateControlledState(100.0f);
    EXPECT_EQ(heli->Flight().phase, kVYRHeliPhaseSpinningUp) << "the up key starts the engine";
    // The earlier keys are still down, so this second update shows that the spin-up phase ignores
    // them as well.
    heli->UpdateControlledState(100.0f);
    EXPECT_FLOAT_EQ(heli->Drive().mTurn, 0.0f) << "no stick before the rotor is at speed";
    EXPECT_FLOAT_EQ(heli->Drive().mCollective, 0.0f);
    heli->Shutdown();
}

TEST_F(cHelicopterPlayer, ReleasedSticksDecayAndSnapToZero)
{
    // Over 100 ms the turn keeps 0.8 and the forward stick 0.9 of its value: 80 becomes 64 and 72.
    // In the last row 1.2 and 5.5 would become 0.96 and 4.95, small enough to snap to 0.
    const struct
    {
        Float32 turn;
        Float32 forward;
        Float32 turnAfter;    // k2 = 0.8 at 100 ms
        Float32 forwardAfter; // k1 = 0.9
    } cases[] = {
        {80.0f, 80.0f, 64.0f, 72.0f},
        {-50.0f, -50.0f, -40.0f, -45.0f},
        {1.2f, 5.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flown();
        heli->Drive().mTurn = c.turn;
        heli->Drive().mThrottle[0] = c.forward;
        ASSERT_TRUE(heli->UpdateControlledState(100.0f));
        EXPECT_NEAR(heli->Drive().mTurn, c.turnAfter, 1e-4f) << c.turn;
        EXPECT_NEAR(heli->Drive().mThrottle[0], c.forwardAfter, 1e-4f) << c.forward;
        EXPECT_FLOAT_EQ(heli->Controls().lateral, heli->Drive().mTurn);
        EXPECT_FLOAT_EQ(heli->Controls().pedal, -heli->Drive().mTurn);
        // The full bank is 300 tenths of a degree, 0.5236 radians, scaled by the stick as a
        // percentage: a turn of 64 rolls the camera by 0.335.
        EXPECT_NEAR(heli->Drive().mCameraRoll, 300.0f * 0.0017453292f * c.turnAfter * 0.01f, 1e-5f);
        heli->Shutdown();
    }
}

TEST_F(cHelicopterPlayer, TurningPushesForwardWhenSlowAndPullsBackWhenFast)
{
    const struct
    {
        Float32 speed; // m/s
        Float32 forwardAfter;
    } cases[] = {{1.0f, 12.0f}, {15.0f, 9.0f}, {40.0f, 8.0f}};
    // The middle speed shows the plain release decay, 10 * 0.9 = 9; the slow and fast ones move
    // the stick from 10 by 2, up or down.
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flown();
        // Flight speeds are in units of 0.3 m, so 15 m/s is stored as 50.
        heli->Flight().horizontalSpeed = c.speed / 0.3f;
        heli->Drive().mThrottle[0] = 10.0f;
        Hold(*heli, 2);
        heli->UpdateControls(heli->GetCurrentState(), 100.0f);
        EXPECT_NEAR(heli->Drive().mThrottle[0], c.forwardAfter, 1e-4f) << c.speed;
        EXPECT_NEAR(heli->Drive().mTurn, -2.0f, 1e-4f) << "bank rate 20 for 0.1 s";
        heli->Shutdown();
    }
}

TEST_F(cHelicopterPlayer, FireTakesTheMissileThenTheLaserThenNothing)
{
    const struct
    {
        std::vector<std::string> effects;
        const char* fired;
    } cases[] = {
        {{"helicoptermissle", "ufolaser"}, "helicoptermissle"},
        {{"ufolaser"}, "ufolaser"},
        {{}, nullptr},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flown();
        // The set is sorted and only answers whether a name exists, so the order of preference
        // comes from the helicopter. A refused start is not logged, which is why the laser case
        // lists the laser alone.
        heli->modelEffects = {c.effects.begin(), c.effects.end()};
        Hold(*heli, 7);
        heli->UpdateControls(heli->GetCurrentState(), 100.0f);
        const auto& fire = heli->Drive().mControls[7];
        if (c.fired)
        {
            EXPECT_EQ(heli->started, std::vector<std::string>{c.fired});
            EXPECT_EQ(fire.mCount, 1);
            EXPECT_FALSE(fire.mHeld) << "the request is used";
        }
        else
        {
            EXPECT_TRUE(heli->started.empty());
            EXPECT_EQ(fire.mCount, 0);
            EXPECT_TRUE(fire.mHeld) << "the request stays";
        }
        heli->Shutdown();
    }
}

TEST_F(cHelicopterPlayer, ItLeavesTheSpinUpOnlyBeyondThirtyTwoMetresFromHome)
{
    // Home stays at x = 300 while the body moves, and no flight step is run here, so distance is
    // all that differs: 10 m is within the 32 m limit, 40 m beyond it.
    const struct
    {
        Float32 away;
        Sint32 phase;
    } cases[] = {{10.0f, kVYRHeliPhaseSpinningUp}, {40.0f, kVYRHeliPhaseFlying}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 12.0f, 200.0f);
        heli->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
        heli->StartEngine();
        heli->PlaceBody(300.0f + c.away, 12.0f, 200.0f);
        heli->UpdateControls(heli->GetCurrentState(), 100.0f);
        EXPECT_EQ(heli->Flight().phase, c.phase) << c.away;
        heli->Shutdown();
    }
}

TEST_F(cHelicopterPlayer, TheSpotlightKeyAimsWhereThePointerIsAndSpeedFollowsTheVelocity)
{
    cKWRefPtr<cTestHelicopter> heli = Flown();
    heli->Flight().velocity[0] = 100.0f;
    Hold(*heli, 8);
    heli->UpdateControls(heli->GetCurrentState(), 100.0f);
    EXPECT_TRUE(heli->IsSearchlightWanted());
    EXPECT_TRUE(heli->Drive().mSearchlight);
    Float32 point[3];
    heli->GetSpotlightPoint(point);
    EXPECT_FLOAT_EQ(point[0], 400.0f);
    EXPECT_FLOAT_EQ(heli->Drive().mSpotlightTarget[2], 300.0f);
    // The result is in metres per millisecond: 100 units/s * 0.3 * 0.001 = 0.03, or 30 m/s.
    EXPECT_NEAR(heli->GetSpeed(), 100.0f * 0.3f * 0.001f, 1e-7f) << "at once";

    // The speed it measures moving over a step; a step of no time keeps the last one.
    heli->UpdateControlledState(100.0f);
    const Float32 measured = heli->GetMeasuredSpeed();
    EXPECT_GT(measured, 0.0f);
    // Distance over a zero time has no value, so the update must keep the earlier measurement
    // instead of dividing.
    heli->UpdateControlledState(0.0f);
    EXPECT_FLOAT_EQ(heli->GetMeasuredSpeed(), measured);
    heli->Shutdown();
}
