/*
 * Checks the airplane while a player drives it, from held keys through the controls to the drive
 * record, the effects and at last the flight itself. Driving needs the controlled state on the
 * stack, since the key inputs and the panel values live in its record. Short tests hold keys, run
 * one UpdateControls and compare a single control; longer ones tick the airplane down the runway,
 * into the air and home again. Update and the control functions take their tick in milliseconds.
 * The effect tests look at counting effects, which tell whether they run and where they were
 * placed.
 */
#include "automata/aircraft/cVYRAirplane.h"
#include "tests/automata/AirplaneStandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace
{

using eDriveControl = cVYRAirplane::eControl;

class cAirplaneDriveTest : public cAirfieldTest
{
protected:
    // In the drive state, flying or on the ground.
    cTestAirplane& Driven(Sint32 phase, std::vector<Uint32> groups = {})
    {
        // The height has to suit the phase: phases above 1 are in the air and get 200, the others
        // stand on the ground at 10.
        cTestAirplane& plane = Plane(600.0f, phase > 1 ? 200.0f : 10.0f, 200.0f, groups);
        plane.SetPhase(phase);
        // Without this state Drive() has no key record for the helpers below to write to.
        EXPECT_TRUE(plane.PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        return plane;
    }
    // Only the inputs named are held.
    static void Hold(cTestAirplane& plane, std::initializer_list<Uint32> inputs)
    {
        // Clears the whole set first, so keys held by an earlier call do not linger. An on time
        // below 0 means released, and 0 means held down.
        for (auto& control : plane.Drive()->mControls)
            control.mOnTime = -1.0f;
        for (Uint32 input : inputs)
            plane.Drive()->mControls[input].mOnTime = 0.0f;
    }
    static Float32 Step(cTestAirplane& plane, eDriveControl control, Float32 from, Float32 dt)
    {
        // Sets just the control under test and runs one step of dt milliseconds. The other
        // controls keep what they had, so a case shows the rate of one control alone.
        plane.SetControlValue(control, from);
        plane.UpdateControls(plane.Drive(), dt);
        return plane.GetControl(control);
    }
};

} // namespace

TEST_F(cAirplaneDriveTest, KeysMoveTheControlsAtThePlayerRates)
{
    struct sCase
    {
        const char* what;
        Sint32 phase;
        // An initializer_list only points at its elements. They live as long as the table because
        // it is a named array filled straight from braces; a row built elsewhere and returned
        // would point at dead values.
        std::initializer_list<Uint32> keys;
        eDriveControl control;
        Float32 from;
        Float32 dt;
        Float32 to;
    };
    // Keys by number: 0 and 1 move the throttle, 2 and 3 turn, 5 pulls up. 6 lands when held alone
    // and pushes the nose down together with 1. The throttle moves 0.4 a second, so 100 ms takes
    // 0.5 to 0.46. A turn moves 0.2 a second, or 0.6 while the bank is still the other way: 0.5
    // becomes 0.44 instead of 0.48. The elevator rises at 1 a second and falls at half that.
    const sCase cases[] = {
        {"throttle up for a second", 3, {0}, cVYRAirplane::kThrottle, 0.5f, 1000.0f, 0.9f},
        {"throttle down", 3, {1}, cVYRAirplane::kThrottle, 0.5f, 100.0f, 0.46f},
        {"throttle released on the ground decays",
         1,
         {},
         cVYRAirplane::kThrottle,
         0.5f,
         100.0f,
         0.45f},
        {"throttle released in the air stays", 3, {}, cVYRAirplane::kThrottle, 0.5f, 100.0f, 0.5f},
        {"a turn against the bank runs threefold",
         3,
         {2},
         cVYRAirplane::kAileron,
         0.5f,
         100.0f,
         0.44f},
        {"a turn from level", 3, {2}, cVYRAirplane::kAileron, 0.0f, 100.0f, -0.02f},
        {"the other turn against the bank", 3, {3}, cVYRAirplane::kAileron, -0.5f, 100.0f, -0.44f},
        {"the rudder alike", 3, {3}, cVYRAirplane::kRudder, -0.5f, 100.0f, -0.44f},
        {"no turn key lets it return", 3, {}, cVYRAirplane::kAileron, 0.5f, 100.0f, 0.4f},
        {"and snaps a small one to 0", 3, {}, cVYRAirplane::kAileron, 0.005f, 100.0f, 0.0f},
        {"no aileron on the ground", 1, {2}, cVYRAirplane::kAileron, 0.5f, 100.0f, 0.0f},
        {"pull up", 3, {5}, cVYRAirplane::kElevator, 0.0f, 100.0f, 0.1f},
        {"push down with the throttle back",
         3,
         {6, 1},
         cVYRAirplane::kElevator,
         0.0f,
         100.0f,
         -0.05f},
        {"landing: the elevator drops to the landing elevator",
         3,
         {6},
         cVYRAirplane::kElevator,
         0.3f,
         100.0f,
         0.1f},
        {"landing: a low elevator rises by the dive rate",
         3,
         {6},
         cVYRAirplane::kElevator,
         -0.5f,
         100.0f,
         -0.45f},
        {"landing: the throttle comes back", 3, {6}, cVYRAirplane::kThrottle, 1.0f, 100.0f, 0.96f},
        {"no elevator key lets it return", 3, {}, cVYRAirplane::kElevator, 0.5f, 100.0f, 0.45f},
    };
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Driven(c.phase);
        Hold(plane, c.keys);
        EXPECT_NEAR(Step(plane, c.control, c.from, c.dt), c.to, 1e-5f) << c.what;
    }
}

TEST_F(cAirplaneDriveTest, HoldingTheLandingKeyBringsTheLandingThrottleAndElevator)
{
    cTestAirplane& plane = Driven(3);
    plane.SetControlValue(cVYRAirplane::kThrottle, 1.0f);
    plane.SetControlValue(cVYRAirplane::kElevator, 0.6f);
    Hold(plane, {6});
    // Four seconds in all. At 0.4 a second the throttle needs 1.75 seconds from 1.0 to 0.3, so the
    // remaining ticks show that it stays there and does not run on to 0.
    for (int tick = 0; tick < 40; ++tick)
        plane.UpdateControls(plane.Drive(), 100.0f);
    EXPECT_NEAR(plane.GetControl(cVYRAirplane::kThrottle), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(plane.GetControl(cVYRAirplane::kElevator), 0.1f);
    EXPECT_GT(plane.GetControl(cVYRAirplane::kFlaps), 0.3f);
}

TEST_F(cAirplaneDriveTest, TheDisplayShowsTurnForwardAndRoll)
{
    struct sCase
    {
        Float32 speed;
        Float32 forward;
    };
    // The throttle is at -1, yet the panel value is positive and follows the speed. It fits speed
    // / 25 held at 1: 10 gives 0.4, and 50 would give 2.
    for (const sCase c : {sCase{10.0f, 0.4f}, sCase{50.0f, 1.0f}})
    {
        cTestAirplane& plane = Driven(1);
        plane.SetVelocity({0.0f, 0.0f, -c.speed});
        Hold(plane, {1});
        Step(plane, cVYRAirplane::kThrottle, -1.0f, 100.0f);
        EXPECT_FLOAT_EQ(plane.Drive()->mThrottle[0], c.forward) << c.speed;
        // GetSpeed counts in metres per millisecond, hence the factor: 10 m/s is 0.01.
        EXPECT_FLOAT_EQ(plane.GetSpeed(), c.speed * 0.001f) << "the speed follows at once";
    }
    cTestAirplane& plane = Driven(3);
    Hold(plane, {});
    // A tick of 0 ms, because with no turn key held a real tick would pull the aileron back toward
    // 0 before it could be shown.
    Step(plane, cVYRAirplane::kAileron, 0.5f, 0.0f);
    const cVYRAutomatonControlledState& drive = *plane.Drive();
    // Half aileron shows as 50 of 100 on the turn display, and as half the roll limit of 45
    // degrees for the camera.
    EXPECT_FLOAT_EQ(drive.mTurn, 50.0f);
    EXPECT_FLOAT_EQ(drive.mCameraRoll, 0.7853982f * 0.5f);
    EXPECT_FLOAT_EQ(drive.mRollLimit, 0.7853982f);
}

TEST_F(cAirplaneDriveTest, TheFireKeyLetsGoOneJetBombPerTwoSecondsAndFifteenInAll)
{
    cCountingEffect bomb("jetbomb");
    struct sCase
    {
        bool hasBomb;
        Sint32 shots;
    };
    // With no bomb effect on the airplane nothing can be let go: the count stays at 0 and the
    // request is kept. With one, the shot is counted and the request is cleared.
    for (const sCase c : {sCase{false, 0}, sCase{true, 1}})
    {
        cTestAirplane& plane = Driven(0);
        if (c.hasBomb)
            plane.setEffects["jetbomb"] = &bomb;
        Hold(plane, {7});
        plane.UpdateControls(plane.Drive(), 100.0f);
        const auto& fire = plane.Drive()->mControls[7];
        EXPECT_EQ(fire.mCount, c.shots) << c.hasBomb;
        EXPECT_EQ(fire.mHeld, !c.hasBomb) << c.hasBomb << ": the request stays set";
    }
    cTestAirplane& plane = Driven(0);
    plane.setEffects["jetbomb"] = &bomb;
    // Pressed once and never released, so the single press has to keep firing through the ticks
    // that follow.
    Hold(plane, {7});
    for (int tick = 0; tick < 100; ++tick)
        plane.Update(0, 100.0f);
    // 100 ticks of 100 ms are 10 seconds, which at one bomb per 2 seconds makes 5.
    EXPECT_EQ(plane.Drive()->mControls[7].mCount, 5) << "10 s give five bombs";
    for (int tick = 0; tick < 300; ++tick)
        plane.Update(0, 100.0f);
    // 30 more seconds would bring the count to 20 at that rate, so stopping at 15 shows the limit.
    EXPECT_EQ(plane.Drive()->mControls[7].mCount, 15);
}

TEST_F(cAirplaneDriveTest, ATickOfNoTimeKeepsTheMeasuredSpeed)
{
    cTestAirplane& plane = Driven(3);
    plane.SetVelocity({0.0f, 0.0f, 50.0f});
    plane.SetMeasuredSpeed(0.05f);
    // A tick of 0 ms gives no time over which to measure a speed. The old value has to stay, and
    // the position has to remain a finite number.
    EXPECT_TRUE(plane.UpdateControlledState(0.0f));
    EXPECT_FLOAT_EQ(plane.MeasuredSpeed(), 0.05f);
    Float32 at[3];
    plane.GetPosition(at);
    EXPECT_TRUE(std::isfinite(at[2]));
    EXPECT_TRUE(plane.UpdateControlledState(100.0f));
    // 50 m/s is 0.05 metres per millisecond. The tolerance leaves room for the speed to change
    // during the tick.
    EXPECT_NEAR(plane.MeasuredSpeed(), 0.05f, 0.01f) << "metres per millisecond";
    // The drive record also keeps the cell below the airplane. Cells are 16 m wide and the
    // division is a whole-number one, so x 600 lies in cell 37.
    EXPECT_EQ(plane.Drive()->mCell[0], 600u / 16u);
}

TEST_F(cAirplaneDriveTest, PropellersSpinWhileItMovesAndStandStillAtRest)
{
    cCountingEffect still("fx_00_planepropstill");
    cCountingEffect spinning("fx_00_fireplaneprop");
    still.running = true;
    group = nullptr;
    // Built by hand and not through Plane, so that the two propeller effects are in place before
    // Init runs.
    cKWRefPtr<cTestAirplane> plane(new cTestAirplane());
    plane->setEffects = {{"fx_00_planepropstill", &still}, {"fx_00_fireplaneprop", &spinning}};
    plane->Place(200.0f, 10.0f, 200.0f);
    plane->Init();
    planes.push_back(plane);
    struct sCase
    {
        Float32 throttle;
        Float32 rudder;
        Float32 speed;
        bool spins;
    };
    // A touch of throttle or rudder is enough to spin, with either sign. Speed alone needs more:
    // 0.05 still counts as rest and 0.2 does not. The last row goes back to rest, so the change is
    // checked in both directions.
    for (const sCase c : {sCase{0.0f, 0.0f, 0.0f, false}, sCase{0.001f, 0.0f, 0.0f, true},
                          sCase{0.0f, 0.0f, 0.05f, false}, sCase{0.0f, -0.01f, 0.0f, true},
                          sCase{0.0f, 0.0f, 0.2f, true}, sCase{0.0f, 0.0f, 0.0f, false}})
    {
        plane->SetControlValue(cVYRAirplane::kThrottle, c.throttle);
        plane->SetControlValue(cVYRAirplane::kRudder, c.rudder);
        plane->SetVelocity({0.0f, 0.0f, c.speed});
        plane->UpdateEffects();
        EXPECT_EQ(spinning.IsRunning(), c.spins) << c.throttle << " " << c.speed;
        // The two effects have to be exact opposites, or the airplane would show both propellers
        // at once or none.
        EXPECT_EQ(still.IsRunning(), !c.spins) << c.throttle << " " << c.speed;
    }
    // Both effects are locals of this test, so the airplane has to let go of them before they go
    // out of scope. The reference count of 0 confirms it for the spinning one.
    plane->Shutdown();
    EXPECT_FALSE(spinning.IsRunning());
    EXPECT_EQ(spinning.refs, 0u) << "let go at shutdown";
}

TEST_F(cAirplaneDriveTest, TheDropShowsOnlyInTheAirAndTheMarkerOnlyWhileDriven)
{
    cCountingEffect water("fx_00_waterdrop");
    struct sCase
    {
        const char* what;
        Sint32 phase;
        bool paused;
        bool emergency;
        bool shown;
    };
    // The water hides in an ordinary pause but not in the emergency pause, where things keep
    // moving on screen. On the ground it is not shown at all.
    const sCase cases[] = {{"flying", 3, false, false, true},
                           {"paused", 3, true, false, false},
                           {"in the emergency pause", 3, true, true, true},
                           {"on the ground", 1, false, false, false}};
    for (const sCase& c : cases)
    {
        simulator.paused = c.paused;
        simulator.emergency = c.emergency;
        cKWRefPtr<cTestAirplane> plane(new cTestAirplane());
        plane->SetGroups({0x4303});
        plane->setEffects = {{"fx_00_waterdrop", &water}};
        plane->Place(600.0f, 200.0f, 200.0f);
        plane->Init();
        planes.push_back(plane);
        plane->SetPhase(c.phase);
        ASSERT_TRUE(plane->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        plane->SetDropActive(true, 2.0f);
        plane->UpdateEffects();
        auto* marker = static_cast<cCountingEffect*>(plane->GetMarkerEffect());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(water.IsRunning(), c.shown) << c.what;
        // The two paused rows keep their drop active: the pause hides the water and leaves the
        // drop itself alone, whereas being on the ground ends it.
        EXPECT_EQ(plane->IsDropActive(), c.phase > 1) << c.what << ": the ground ends a drop";
        // The marker goes by the same pause rule as the water, but unlike the water it also shows
        // on the ground.
        EXPECT_EQ(marker->IsRunning(), c.shown || c.phase == 1) << c.what;
        if (marker->IsRunning())
        {
            // The airplane is at 200, so a marker at 10 has been brought down to the ground and
            // not simply placed at the airplane.
            EXPECT_FLOAT_EQ(marker->placed.translation[1], 10.0f) << "on the ground below";
            EXPECT_FLOAT_EQ(marker->placed.translation[0], 600.0f);
        }
        ASSERT_TRUE(plane->PopState());
        plane->UpdateEffects();
        EXPECT_FALSE(marker->IsRunning()) << c.what << ": hidden once the player lets go";
        // The water effect is shared by the four rows, so each airplane is shut down before the
        // next one takes it over.
        plane->Shutdown();
    }
}

TEST_F(cAirplaneDriveTest, SkywriterSmokeFollowsTheAirplane)
{
    cTestAirplane& plane = Plane(600.0f, 200.0f, 200.0f, {0x4311});
    auto* smoke = static_cast<cCountingEffect*>(plane.GetDropEffect());
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->name, "skywritingwhite");
    plane.SetPhase(cVYRAirplane::kPhaseFlying);
    // With a countdown of 0 a bomber's drop would end. The skywriter's smoke has no such limit and
    // is still running after the update.
    plane.SetDropActive(true, 0.0f);
    // Moved after the set-up, so the smoke can match the new position only if UpdateEffects places
    // it again.
    plane.Place(620.0f, 210.0f, 230.0f);
    plane.UpdateEffects();
    EXPECT_TRUE(smoke->IsRunning());
    EXPECT_FLOAT_EQ(smoke->placed.translation[0], 620.0f);
    EXPECT_FLOAT_EQ(smoke->placed.translation[1], 210.0f);
    EXPECT_EQ(smoke->placed.serial, 3);
}

// Taken on the runway, the airplane rolls on the throttle key alone and stays on the ground;
// with the pull-up key held as well it lifts off, passes the player's clearance and climbs on.
// Its drive record shows the throttle as the value of the driving panel's bar, in the range
// entering the drive gave it.
TEST_F(cAirplaneDriveTest, UpRollsItDownTheRunwayAndPullingUpLiftsItOffAndClimbs)
{
    for (const bool pull : {false, true})
    {
        SCOPED_TRACE(pull ? "pulled up" : "throttle alone");
        cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
        plane.Heading(0.0f, 0.0f, 1.0f);
        ASSERT_TRUE(plane.PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        const cVYRAutomatonControlledState& drive = *plane.Drive();
        EXPECT_FLOAT_EQ(drive.mThrottle[1], 0.0f);
        EXPECT_FLOAT_EQ(drive.mThrottle[2], 1.0f);
        Float32 at[3] = {};
        Sint32 highestPhase = 0;
        Float32 highest = 0.0f;
        // Two seconds of throttle, then twelve more with the nose pulled up or not.
        for (int tick = 0; tick < 420; ++tick)
        {
            if (pull && tick >= 60)
                Hold(plane, {0, 5});
            else
                Hold(plane, {0});
            ASSERT_TRUE(plane.UpdateState(33.0f));
            plane.GetPosition(at);
            // Keeps the highest phase of the whole run, so even a short hop off the ground would
            // be caught in the run without pull-up.
            highestPhase = std::max(highestPhase, plane.GetFlightPhase());
            highest = std::max(highest, at[1]);
            EXPECT_FLOAT_EQ(drive.mThrottle[0], plane.GetControl(cVYRAirplane::kThrottle)) << tick;
            // 60 ticks of 33 ms are just under 2 seconds. At 0.4 a second the throttle has then
            // reached about 0.79, which is why more than 0.5 is expected here and the full 1 only
            // at the end.
            if (tick == 59)
            {
                EXPECT_EQ(plane.GetFlightPhase(), cVYRAirplane::kPhaseRolling);
                EXPECT_GT(at[2], 180.0f) << "down the runway";
                EXPECT_FLOAT_EQ(at[1], 10.0f) << "on the ground";
                EXPECT_GT(drive.mThrottle[0], 0.5f) << "the bar fills";
            }
        }
        EXPECT_FLOAT_EQ(drive.mThrottle[0], 1.0f) << "full throttle";
        if (pull)
        {
            EXPECT_EQ(plane.GetFlightPhase(), cVYRAirplane::kPhaseFlying);
            // The ground at 10, the clearance of 30, and 100 more to show a real climb and not a
            // bare lift-off.
            EXPECT_GT(at[1], 10.0f + 30.0f + 100.0f) << "well above the clearance";
            // The last height equals the greatest one, so the airplane has not sunk by the final
            // tick.
            EXPECT_FLOAT_EQ(at[1], highest) << "still climbing";
        }
        else
        {
            EXPECT_LE(highestPhase, cVYRAirplane::kPhaseRolling) << "never off the ground";
            EXPECT_FLOAT_EQ(highest, 10.0f);
        }
    }
}

// Left in the air, as the drive leaves an aircraft by taking its drive state off, the airplane
// flies home by itself: it lands on its runway and taxis to where it stood.
TEST_F(cAirplaneDriveTest, LeftInTheAirItFliesHomeLandsAndParksWhereItStood)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 150.0f);
    plane.Heading(0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(plane.PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    // About 10 seconds: 2 of throttle to gather speed on the runway, then 8 with the nose up,
    // which is enough to be flying when the player lets go.
    for (int tick = 0; tick < 300; ++tick)
    {
        if (tick < 60)
            Hold(plane, {0});
        else
            Hold(plane, {0, 5});
        ASSERT_TRUE(plane.UpdateState(33.0f));
    }
    ASSERT_EQ(plane.GetFlightPhase(), cVYRAirplane::kPhaseFlying);
    // Leaves the stack empty in the air. From there the airplane's own behaviour pushes the return
    // home, which the ticks below carry out.
    plane.PopState();
    // Both parts are needed: the state id is already 0 right after the PopState, while the
    // airplane still flies, and a parked phase alone would not show that the return home has
    // finished.
    const auto parked = [&plane] {
        return plane.GetFlightPhase() == cVYRAirplane::kPhaseParked &&
               plane.GetCurrentStateId() == 0;
    };
    // The circuit it draws may take it round more than once: twenty minutes of ticks at the most.
    int tick = 0;
    // 36000 ticks of 33 ms are 1188 seconds. The counter lives outside the loop, so that reaching
    // the limit can be told from parking in time.
    for (; tick < 36000 && !parked(); ++tick)
        plane.Update(0, 33.0f);
    EXPECT_LT(tick, 36000) << "never parked";
    Float32 at[3];
    plane.GetPosition(at);
    // The 10 m leave room for the taxi, which already accepts a place within 5 m of the stand as
    // parked.
    EXPECT_NEAR(at[0], 200.0f, 10.0f);
    EXPECT_NEAR(at[2], 150.0f, 10.0f);
    EXPECT_FLOAT_EQ(at[1], 10.0f) << "on the ground";
}
