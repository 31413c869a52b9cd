/*
 * Puts a boat into the driven state or gives it a route, writes the control record by hand,
 * advances it by a chosen number of milliseconds and checks speed, steering, route or state. The
 * helpers at the top build the boat, reach its current state record and lay a straight route. Most
 * cases call one step directly, such as UpdateControls, FollowRoute or MoveToBerth, so that its
 * rate can be checked alone; the last two run the whole Update with the throttle pressed. Order
 * matters in the setup: the template and drive limits go in before the driven state is pushed,
 * because the pushed record takes its throttle range and roll limit from them.
 */
#include "tests/automata/WatercraftFixture.h"

#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/script/cVYRDriveParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

// Adds player driving to the water fixture. GoogleTest builds a new fixture object for each test,
// so the counter and the groups made here start afresh every time.
class WatercraftDriving : public cWaterTest
{
protected:
    // A boat the player drives, of a template with a player drive table whose top speed is the
    // hull's.
    cKWRefPtr<cTestBoat> Driven(Uint32 group = 0x4420)
    {
        // The counter is raised before use, so a test's first boat gets "driven 1" and its second
        // "driven 2", and groups made in one test keep distinct names even when they share a group
        // id.
        cPXString name;
        name.Sprintf("driven %d", ++mDrivenCount);
        cVYROccupantGroup* made = scripts->CreateOccupantGroup(name, group, true);
        // The table has to exist before MaxSpeed is written through it, and the template has to be
        // set before PushState, which fills the drive record from it.
        made->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
        made->mPlayerDrive->MaxSpeed = 0.3f;
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->SetTemplate(made);
        boat->PushState(kVYRWatercraftStateDriven, nullptr, -1.0f, false, 0, 0, nullptr);
        return boat;
    }
    static cVYRAutomatonControlledState& Record(cTestBoat& boat)
    {
        // The cast is unchecked: it is valid only while the driven state is the current one. Push
        // or pop another state and the reference must be fetched again.
        return static_cast<cVYRAutomatonControlledState&>(*boat.GetCurrentState());
    }
    // A route of ten cells along x from the cell, on row z.
    static void Row(cTestBoat& boat, Sint32 x, Sint32 z)
    {
        // Replaces whatever route the boat had. Row(boat, 10, 10) leaves the cells x = 10 to 19 on
        // z = 10, whose centres lie at 168, 184 and so on, 16 apart.
        boat.GetRoute().clear();
        for (Sint32 i = 0; i < 10; ++i)
            boat.GetRoute().push_back({x + i, z, 0, 3});
    }
    int mDrivenCount = 0;
};

TEST_F(WatercraftDriving, ARandomWalkTopsTheRouteUpWithNeighboursAndNeverTurnsBack)
{
    // 520 / 16 = 32.5, so the boat starts in cell (32, 32), the cell from which the first step is
    // measured below.
    cKWRefPtr<cTestBoat> boat = Boat(520.0f, 520.0f);
    ASSERT_TRUE(boat->ExtendRoute());
    const auto& route = boat->GetRoute();
    ASSERT_EQ(route.size(), 10u);
    Sint32 x = 32;
    Sint32 z = 32;
    // Seeds the check for the first point: with 5 as the previous direction, (5 + 4) % 8 = 1 is
    // the one direction it may not take.
    Sint32 previous = 5;
    for (const cVYRWatercraftRoutePoint& point : route)
    {
        // A diagonal step changes both coordinates by one and so sums to 2, the largest sum
        // allowed between neighbours.
        EXPECT_LE(std::abs(point.x - x) + std::abs(point.z - z), 2);
        EXPECT_NE(point.direction, (previous + 4) % 8);
        x = point.x;
        z = point.z;
        previous = point.direction;
    }
}

TEST_F(WatercraftDriving, ADeadEndBacksTheWalkOut)
{
    // A channel three cells wide along z = 10 that ends at x = 17.
    for (Sint32 i = 0; i < kWaterCityCells; ++i)
        for (Sint32 j = 0; j < kWaterCityCells; ++j)
            if (j < 9 || j > 11 || i > 17)
                water.land.insert({i, j});
    // The start is the centre of cell (10, 10), at 168, and Place then turns the boat to +x,
    // towards the closed end, so that the walk has a reason to back out.
    cKWRefPtr<cTestBoat> boat = Boat(10 * 16.0f + 8.0f, 10 * 16.0f + 8.0f);
    boat->Place(10 * 16.0f + 8.0f, 250.0f, 10 * 16.0f + 8.0f, 1.0f, 0.0f);
    ASSERT_TRUE(boat->ExtendRoute());
    // Every point kept is water the hull fits in, and the walk never passes the end.
    for (const cVYRWatercraftRoutePoint& point : boat->GetRoute())
    {
        // Radius 1 tests a block of three by three cells. In this channel that leaves the middle
        // row z = 10 alone, and x = 16 as the last cell that fits, since the block around x = 17
        // would take in the land at 18.
        EXPECT_TRUE(water.IsCellNavigable(point.x, point.z, 1, nullptr)) << point.x;
        EXPECT_LT(point.x, 17);
    }
}

TEST_F(WatercraftDriving, PlannedAndTerminalRoutesThatRunOut)
{
    // A planned path of two cells is not topped up to ten as a random walk is: both cells stay in
    // the route and the boat goes to the remove state.
    cKWRefPtr<cTestBoat> planned = Boat();
    planned->SetDestination(Path({{33, 32}, {34, 32}}), nullptr);
    planned->ExtendRoute();
    EXPECT_EQ(planned->GetRoute().size(), 2u);
    EXPECT_EQ(planned->GetCurrentStateId(), kVYRWatercraftStateRemove);

    cKWRefPtr<cTestBoat> ferry = Boat();
    cVYRFerryDock dock;
    dock.isSet = 1;
    // The cursor 5 already lies past the two cells of the path, so the leg has nothing left to
    // hand out and ExtendRoute reports failure.
    dock.cursor = 5;
    dock.path = Path({{33, 32}, {34, 32}});
    ferry->StartLeg(dock);
    ferry->SetMotionSpeed(0.2f);
    EXPECT_FALSE(ferry->ExtendRoute());
    // With no route left the ferry must stop dead. The check is for exactly 0, not for a slow
    // decay from 0.2.
    ferry->FollowRoute(10.0f);
    EXPECT_EQ(ferry->GetMotionSpeed(), 0.0f);
}

TEST_F(WatercraftDriving, FollowingResetsOnAShortRouteLeavesAtTheMidpointAndDropsAPoint)
{
    cKWRefPtr<cTestBoat> boat = Boat(520.0f, 520.0f);
    boat->SetMotionSpeed(0.2f);
    boat->SetTurn(1.0f);
    // No route was laid for this boat, so its old speed and turn must not carry on. Starting again
    // from rest, a 10 ms step can reach at most 10 * 0.001 = 0.01 in speed, far below the 0.2 set
    // above.
    boat->FollowRoute(10.0f);
    EXPECT_LE(std::fabs(boat->GetMotionSpeed()), 10.0f * 0.001f);
    EXPECT_LE(std::fabs(boat->GetTurn()),
              10.0f * boat->GetDriveParameters().AIMaxTurnChangePerMillisecond);

    // The midpoint of the first two cells reached: the boat leaves.
    Row(*boat, 10, 10);
    // Cells 10 and 11 have their centres at x = 168 and 184, so their midpoint is (176, 168), and
    // the boat is put exactly on it.
    boat->Place(176.0f, 250.0f, 168.0f);
    boat->FollowRoute(10.0f);
    EXPECT_TRUE(boat->GetRoute().empty());
    EXPECT_EQ(boat->GetCurrentStateId(), kVYRWatercraftStateLeave);

    // Near it and facing the next midpoint: the first point goes.
    cKWRefPtr<cTestBoat> near = Boat();
    Row(*near, 10, 10);
    // At x = 171 the boat is 5 short of the midpoint at 176 and heads along +x, the way the row
    // runs. That is near enough to drop cell 10 but not to leave, so nine points remain and cell
    // 11 comes first.
    near->Place(171.0f, 250.0f, 168.0f, 1.0f, 0.0f);
    near->FollowRoute(10.0f);
    ASSERT_EQ(near->GetRoute().size(), 9u);
    EXPECT_EQ(near->GetRoute()[0].x, 11);
}

TEST_F(WatercraftDriving, AFerryInReachOfItsBerthSlidesAndTurnsIn)
{
    cKWRefPtr<cTestBoat> ferry = Boat(500.0f, 500.0f);
    // The heading starts along +x while the berth wants +z, so the ferry has a quarter turn to
    // make as well as 5 units to slide.
    ferry->Place(500.0f, 250.0f, 500.0f, 1.0f, 0.0f);
    cVYRFerryDock origin;
    origin.isSet = 1;
    origin.position[0] = 100.0f;
    cVYRFerryDock destination;
    destination.isSet = 1;
    destination.position[0] = 505.0f;
    destination.position[1] = 250.0f;
    destination.position[2] = 500.0f;
    destination.heading[2] = 1.0f;
    ferry->SetRouteEnds(origin, destination, true);
    int ticks = 0;
    // MoveToBerth returns true while there is still something to do. The tick limit keeps a ferry
    // that never arrives from hanging the run; it shows up as ticks reaching 1000 instead.
    while (ferry->MoveToBerth(10.0f) && ticks < 1000)
        ++ticks;
    EXPECT_LT(ticks, 1000);
    EXPECT_NEAR(ferry->GetMotionPosition()[0], 505.0f, 1.0f);
    EXPECT_NEAR(ferry->GetHeading()[2], 1.0f, 0.001f);
    // Every tick moves and turns at most the docking rates.
    EXPECT_GE(ticks, 9);
}

TEST_F(WatercraftDriving, TheThrottleCurveAndItsInverse)
{
    cKWRefPtr<cTestBoat> boat = Driven();
    auto& record = Record(*boat);
    // The time is written directly and the update below runs with 0 ms elapsed, so the command
    // stays at exactly 1500 when the curve is evaluated.
    record.mControls[0].mOnTime = 1500.0f;
    boat->UpdateControls(boat->GetCurrentState(), 0.0f);
    EXPECT_EQ(boat->GetThrottleMode(), 2);
    const Float32 max = boat->GetDriveParameters().MaxSpeed;
    Float32 command = 1500.0f;
    // The curve is a tangent scaled to reach max at full throttle. The factor 0.5 puts this
    // command half way along it, which gives about 0.868 / 7.03 = 0.124 of top speed: the throttle
    // is gentle at first and steep near the end.
    const Float32 expected =
        max * std::tan(0.91f * 1.5707964f * 0.5f) / std::tan(0.91f * 1.5707964f);
    EXPECT_NEAR(boat->ThrottleToSpeed(command), expected, 1e-6f);
    Float32 speed = expected;
    // Feeding the speed back must return the command it came from. The tolerance is half a
    // millisecond of throttle time, since rounding passes through both directions of the curve.
    EXPECT_NEAR(boat->SpeedToThrottle(speed), 1500.0f, 0.5f);
    Float32 stop = 0.0f;
    EXPECT_LE(boat->SpeedToThrottle(stop), 0.0f);
}

TEST_F(WatercraftDriving, ForwardRisesAtTheRateAndReverseBrakesFirst)
{
    cKWRefPtr<cTestBoat> boat = Driven();
    auto& record = Record(*boat);
    // A time of 0 already counts as pressed; a released control holds -1. Fifty ticks of 20 ms
    // then make one second of forward throttle.
    record.mControls[0].mOnTime = 0.0f;
    Float32 last = 0.0f;
    for (int tick = 0; tick < 50; ++tick)
    {
        boat->UpdateControlledState(20.0f);
        // The speed may rise by at most 0.001 per millisecond, so 0.02 in each of these ticks,
        // whatever speed the throttle curve asks for.
        EXPECT_LE(boat->GetMotionSpeed() - last, 20.0f * 0.001f + 1e-7f);
        last = boat->GetMotionSpeed();
    }
    EXPECT_GT(last, 0.0f);

    boat->SetMotionSpeed(0.3f);
    record.mControls[0].mOnTime = -1.0f;
    // Reverse is set as if held for its full inertial time while the boat still runs ahead at 0.3,
    // so that only the braking stands between it and going astern.
    record.mControls[1].mOnTime = boat->GetDriveParameters().ReverseInertialTime;
    for (int tick = 0; tick < 5; ++tick)
    {
        const Float32 before = boat->GetMotionSpeed();
        boat->UpdateControls(boat->GetCurrentState(), 10.0f);
        // Braking takes a tenth of the normal rate: 10 * 0.001 * 0.1 = 0.001 a tick, so five ticks
        // bring 0.3 down to 0.295. The boat is still moving ahead throughout, which is why the
        // reverse time must stay where it was.
        EXPECT_NEAR(before - boat->GetMotionSpeed(), 10.0f * 0.001f * 0.1f, 1e-7f);
        EXPECT_EQ(record.mControls[1].mOnTime, boat->GetDriveParameters().ReverseInertialTime);
    }
}

TEST_F(WatercraftDriving, ReleasedThrottleDecaysToRestAndNeverPastIt)
{
    cKWRefPtr<cTestBoat> boat = Driven();
    boat->SetMotionSpeed(0.3f);
    boat->UpdateControlledState(1000.0f);
    // With no control pressed one second takes off 0.05, a rate of 0.00005 per millisecond.
    EXPECT_NEAR(boat->GetMotionSpeed(), 0.25f, 1e-6f);
    for (int tick = 0; tick < 10; ++tick)
        boat->UpdateControlledState(1000.0f);
    // Five more seconds use up the remaining 0.25 and the other five must change nothing. The
    // exact comparison catches a decay that steps past zero into reverse or swings around it.
    EXPECT_EQ(boat->GetMotionSpeed(), 0.0f);
}

TEST_F(WatercraftDriving, TheRudderReturnsFasterWithTheOtherKeyHeld)
{
    for (const bool otherKey : {false, true})
    {
        SCOPED_TRACE(otherKey);
        // Each pass needs a boat of its own, because steering left over from the first would spoil
        // the second's starting value of 1.
        cKWRefPtr<cTestBoat> boat = Driven();
        auto& record = Record(*boat);
        record.mControls[2].mOnTime = 1000.0f;
        boat->UpdateControls(boat->GetCurrentState(), 0.0f);
        ASSERT_FLOAT_EQ(boat->GetSteering(), 1.0f);
        // The dials are read while the rudder stands at its full 1. The last two values are a
        // whole turn and half a turn in radians.
        EXPECT_FLOAT_EQ(boat->GetDials()[0], -0.125f);
        EXPECT_FLOAT_EQ(boat->GetDials()[2], 6.2831855f);
        EXPECT_FLOAT_EQ(boat->GetDials()[3], 3.1415927f);
        record.mControls[2].mOnTime = -1.0f;
        record.mControls[3].mOnTime = otherKey ? 10.0f : -1.0f;
        boat->UpdateControls(boat->GetCurrentState(), 100.0f);
        // In 100 ms the rudder gives back 0.1 when simply released, but 0.5 when the opposite key
        // is down: 0.001 against 0.005 per millisecond, five times as fast.
        EXPECT_NEAR(boat->GetSteering(), otherKey ? 0.5f : 0.9f, 1e-6f);
        EXPECT_FLOAT_EQ(boat->GetTurn(), boat->GetSteering());
    }
}

TEST_F(WatercraftDriving, TheTowKeyActsOnlyAtRestAndAnOvertakingTowIsDropped)
{
    cKWRefPtr<cTestBoat> tug = Driven(0x4410);
    auto& record = Record(*tug);
    record.mEffectEnabled[12] = 1;
    // Even a crawl of 0.01 blocks the rope throw. The key stays on, so the second update differs
    // from the first in speed alone.
    tug->SetMotionSpeed(0.01f);
    tug->UpdateControls(tug->GetCurrentState(), 10.0f);
    EXPECT_FALSE(tug->IsRopeThrowRequested());
    tug->SetMotionSpeed(0.0f);
    tug->UpdateControls(tug->GetCurrentState(), 10.0f);
    EXPECT_TRUE(tug->IsRopeThrowRequested());
    EXPECT_TRUE(effects.Find("tugropethrow")->running);

    cKWRefPtr<cTestBoat> towed = Boat(512.0f, 480.0f);
    // The tow is linked from both ends by hand, and the towed boat is pushed into its state as
    // well. A drop has to undo all three, which the checks below follow one by one.
    tug->SetTowPartner(towed.get());
    towed->SetTowedBy(tug.get());
    towed->PushState(kVYRWatercraftStateTowed, nullptr, -1.0f, false, 0, 0, nullptr);
    // The tow key is still on, so this update lets go of the boat lying 32 units behind the tug.
    tug->UpdateControls(tug->GetCurrentState(), 10.0f);
    EXPECT_EQ(tug->GetTowPartner(), nullptr);
    EXPECT_EQ(towed->GetTowedBy(), nullptr);
    EXPECT_EQ(towed->GetCurrentStateId(), 0u);

    // With the key off, the next drop can come only from where the towed boat lies: 48 units ahead
    // of a tug that heads along +z.
    record.mEffectEnabled[12] = 0;
    cKWRefPtr<cTestBoat> ahead = Boat(512.0f, 560.0f);
    tug->SetTowPartner(ahead.get());
    ahead->SetTowedBy(tug.get());
    ahead->PushState(kVYRWatercraftStateTowed, nullptr, -1.0f, false, 0, 0, nullptr);
    tug->UpdateControlledState(10.0f);
    EXPECT_EQ(tug->GetTowPartner(), nullptr);
}

TEST_F(WatercraftDriving, TheWaterskiKeySwitchesTheSkierWhileMoving)
{
    cKWRefPtr<cTestBoat> boat = Driven();
    boat->SetGroups({0x4409});
    auto& record = Record(*boat);
    cWaterEffect* skier = effects.Find("waterski");
    ASSERT_NE(skier, nullptr);
    // The key is left on over the next three updates, and each one flips the skier: on, off, on.
    record.mEffectEnabled[11] = 1;
    boat->SetMotionSpeed(0.1f);
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_TRUE(skier->running);
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_FALSE(skier->running);
    // Starts the skier again, so that the stop checked at the end has something running to act on.
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    record.mEffectEnabled[11] = 0;
    boat->SetMotionSpeed(0.0f);
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_FALSE(skier->running);
}

TEST_F(WatercraftDriving, TheFireKeyShootsTheWaterCannonOncePerReadyChannel)
{
    cKWRefPtr<cTestBoat> boat = Driven();
    // A reference into the live record, so values written here are seen by the next update and the
    // counters read back are current.
    auto& fire = Record(*boat).mControls[7];
    // Without a cannon on the model nothing fires and no shot is counted.
    fire.mOnTime = 0.0f;
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_TRUE(fire.mHeld);
    EXPECT_EQ(fire.mCount, 0);

    boat->GetEffects().CreateEffect("fx_cannon", "whalefire", nullptr);
    cWaterEffect* cannon = effects.Find("whalefire");
    ASSERT_NE(cannon, nullptr);
    fire.mOnTime = -1.0f;
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_FALSE(cannon->running) << "a ready channel alone does not fire";

    fire.mOnTime = 0.0f;
    // A hold time of 500 stands for a wait long since over, so the channel is ready in this update
    // and the shot goes off at once.
    fire.mHoldTimer = 500.0f;
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_TRUE(cannon->running);
    EXPECT_FALSE(fire.mHeld);
    EXPECT_LE(fire.mHoldTimer, 10.0f) << "the repeat time starts again";
    EXPECT_EQ(fire.mCount, 1);

    // Held on, the channel is not ready again: no second shot.
    cannon->Stop(0);
    // The effect was stopped by hand first, so running could turn true again only through a second
    // shot.
    boat->UpdateControls(boat->GetCurrentState(), 10.0f);
    EXPECT_FALSE(cannon->running);
    EXPECT_EQ(fire.mCount, 1);
}

TEST_F(WatercraftDriving, WithoutAPlayerDriveTableTheControlsDoNothing)
{
    // This boat gets no template at all, so there is no drive table to find, and the update must
    // report false and leave the speed alone even with forward held for a second.
    cKWRefPtr<cTestBoat> boat = Boat();
    boat->PushState(kVYRWatercraftStateDriven, nullptr, -1.0f, false, 0, 0, nullptr);
    Record(*boat).mControls[0].mOnTime = 1000.0f;
    EXPECT_FALSE(boat->UpdateControls(boat->GetCurrentState(), 10.0f));
    EXPECT_EQ(boat->GetMotionSpeed(), 0.0f);
}

TEST_F(WatercraftDriving, TheDriveRecordTakesTheThrottleRangeAndRollLimitOfTheBoat)
{
    cVYROccupantGroup* parent =
        scripts->CreateOccupantGroup(cPXString("range parent"), 0x4430, true);
    parent->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    parent->mPlayerDrive->MaxSpeed = 0.04f;
    cVYROccupantGroup* inherits =
        scripts->CreateOccupantGroup(cPXString("range child"), 0x4431, true);
    // The child has no table of its own; the lookup has to climb mParent to find 0.04.
    inherits->mParent = parent;
    cVYROccupantGroup* bare = scripts->CreateOccupantGroup(cPXString("range bare"), 0x4432, true);
    cVYROccupantGroup* own = scripts->CreateOccupantGroup(cPXString("range own"), 0x4433, true);
    own->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    own->mPlayerDrive->MaxSpeed = 0.09f;
    // Each row names where the maximum comes from: the group itself, an ancestor, the default of 1
    // for a group without a table, and 0 when there is no group.
    struct sCase
    {
        const char* what;
        const cVYROccupantGroup* group;
        Float32 maximum;
    };
    const sCase cases[] = {
        {"its own table", own, 0.09f},
        {"the ancestor's table", inherits, 0.04f},
        {"no table in the chain", bare, 1.0f},
        {"no template leaves the framework's", nullptr, 0.0f},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->SetTemplate(c.group);
        // Set before the push, since the record copies the roll limit when the state begins.
        boat->Drive().SideMotionPitchMaxAngle = 0.3f;
        boat->PushState(kVYRWatercraftStateDriven, nullptr, -1.0f, false, 0, 0, nullptr);
        const cVYRAutomatonControlledState& record = Record(*boat);
        // In the range, index 1 holds the minimum and index 2 the maximum; index 0 holds the
        // current speed.
        EXPECT_FLOAT_EQ(record.mThrottle[1], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(record.mThrottle[2], c.maximum) << c.what;
        EXPECT_FLOAT_EQ(record.mRollLimit, 0.3f) << c.what;
        EXPECT_EQ(record.mControls[7].mLimit, 15) << c.what;
    }
}

// While a drive runs the other automata are held at a speed factor of 0, but the boat the player
// steers answers its throttle and sails on, its speed shown on the throttle bar; a boat beside
// it, not driven, stays where it lay.
TEST_F(WatercraftDriving, WhileTheDriveHoldsTheOthersTheDrivenBoatSailsOnItsThrottle)
{
    cKWRefPtr<cTestBoat> driven = Driven();
    cKWRefPtr<cTestBoat> moored = Boat(520.0f, 600.0f);
    // The second boat is given a speed, so that it stays put because of the factor and not for
    // want of motion.
    moored->SetMotionSpeed(0.3f);
    // The factor is static and shared by all boats; the fixture's TearDown puts it back to 1 for
    // the tests that follow.
    cTestWaterManager::SetSpeedFactor(0.0f);
    ASSERT_TRUE(driven->SetControl(0, true));
    // Sixty ticks of 33 ms come to just under two seconds of throttle.
    for (int tick = 0; tick < 60; ++tick)
    {
        ASSERT_TRUE(driven->Update(0, 33.0f));
        ASSERT_TRUE(moored->Update(0, 33.0f));
    }
    EXPECT_GT(driven->GetMotionSpeed(), 0.0f) << "the throttle took";
    // The driving panel's throttle bar shows the speed, inside the range the drive began with.
    const cVYRAutomatonControlledState& record = Record(*driven);
    EXPECT_FLOAT_EQ(record.mThrottle[0], driven->GetMotionSpeed());
    EXPECT_LE(record.mThrottle[0], record.mThrottle[2]);
    EXPECT_GT(driven->GetMotionPosition()[2], 512.0f + 8.0f) << "half a cell on at least";
    EXPECT_EQ(moored->GetMotionPosition()[2], 600.0f) << "the held boat stays";
}

// A quay whose building reaches over its lot's front row of water to the lot's edge, as the
// cargo dock's does, moors its boat ahead of it on open water, clear of the land behind; taken
// over, the boat sails off its berth on its throttle and is never set back by a land contact.
TEST_F(WatercraftDriving, TheBoatMooredAtAQuayOverTheWaterSailsOffItsBerthOnItsThrottle)
{
    // The lot's three back rows are land, its front row, z = 31, water.
    for (Sint32 x = 36; x <= 38; ++x)
        for (Sint32 z = 28; z <= 30; ++z)
            water.land.insert({x, z});
    cKWRefPtr<cVYRBuildingOccupant> quay(new cVYRBuildingOccupant());
    quay->SetBoundingBox({36 * 16.0f + 4.0f, 0.0f, 28 * 16.0f + 4.0f},
                         {39 * 16.0f - 4.0f, 10.0f, 32 * 16.0f});
    // The property has to be on the building before the manager is told of it, because the berth
    // looked up next is made on that insertion; at() throws if there is none.
    SetPropertyBool(quay->GetPropertyHolder(), 0x6c183ffb, true);
    Manager().OnOccupantInserted(quay.get());
    auto& berth = Manager().Berths().at(quay.get());
    ASSERT_TRUE(Manager()._LaunchBerthBoat(berth, kVYRBerthBoatGroupDefault));
    // The cast relies on the fixture's class factory, which makes a cTestBoat for the watercraft
    // class id. The berth keeps the reference; this pointer only borrows it.
    auto* boat = static_cast<cTestBoat*>(berth.boat.get());
    ASSERT_TRUE(boat);
    // Copied by value, so that the starting berth is still known once the boat has sailed.
    const Float32 moored[3] = {boat->GetMotionPosition()[0], boat->GetMotionPosition()[1],
                               boat->GetMotionPosition()[2]};
    const Float32 half = boat->GetRadius();
    // Tests both ends of the hull along z with radius 0, so just the cell under each end counts.
    // Land begins below z = 31 * 16 = 496.
    for (const Float32 along : {moored[2] - half, moored[2] + half})
        EXPECT_TRUE(water.IsCellNavigable(static_cast<Sint32>(std::floor(moored[0] / 16.0f)),
                                          static_cast<Sint32>(std::floor(along / 16.0f)), 0,
                                          nullptr))
            << "the hull over open water at " << along;

    cVYROccupantGroup* made = scripts->CreateOccupantGroup("dock boat", 0x4421, true);
    made->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    made->mPlayerDrive->MaxSpeed = 0.3f;
    boat->SetTemplate(made);
    boat->PushState(kVYRWatercraftStateDriven, nullptr, -1.0f, false, 0, 0, nullptr);
    ASSERT_TRUE(boat->SetControl(0, true));
    Float32 furthest = moored[2];
    for (int tick = 0; tick < 90; ++tick)
    {
        ASSERT_TRUE(boat->Update(0, 33.0f));
        // Compares with the furthest point so far, not with the berth, so a single step backwards
        // fails at its own tick even if the boat makes up the ground later.
        EXPECT_GE(boat->GetMotionPosition()[2], furthest) << "set back at tick " << tick;
        furthest = std::max(furthest, boat->GetMotionPosition()[2]);
    }
    EXPECT_GT(boat->GetMotionSpeed(), 0.0f) << "the throttle took";
    EXPECT_GT(furthest, moored[2] + 8.0f) << "half a cell off the berth at least";
}
