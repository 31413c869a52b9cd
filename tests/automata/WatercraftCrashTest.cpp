/*
 * Checks how a boat reacts to hitting another boat, the shore or the city's edge, how its sinking
 * and grounding poses unfold, and how towing and docking move it. The tests place a boat, set its
 * speed, groups, crash time or surroundings by hand, call a single pass directly and compare
 * state, position or angle. Boats that must meet each other are registered with the manager, while
 * the other tests work on a boat that is not. Water and terrain settings outlive a row of a looped
 * test, so a row has to set again whatever it depends on.
 */
#include "tests/automata/WatercraftFixture.h"

#include <algorithm>
#include <cmath>

namespace
{

// Pushing the driven state is how these tests turn a boat into the player's, which gives it other
// speed limits and other crash outcomes than an undriven one.
void CrashTestPush(cVYRWatercraft& boat, Uint32 state)
{
    boat.PushState(state, nullptr, -1.0f, false, 0, 0, nullptr);
}

} // namespace

class WatercraftCrash : public cWaterTest
{
protected:
    // Registers the boat with the manager so that another boat's CollisionPass can meet it.
    // Looping callers must remove it again themselves.
    cKWRefPtr<cTestBoat> Added(Float32 x, Float32 z, std::vector<Uint32> groups = {})
    {
        cKWRefPtr<cTestBoat> boat = Boat(x, z);
        boat->SetGroups(groups);
        Manager().AddAutomaton(boat.get());
        return boat;
    }
};

TEST_F(WatercraftCrash, BoatOnBoatCrashesFollowTheSizeClasses)
{
    // The rows rank the groups: no group is smallest, 0x4413 is larger, 0x4414 largest. Equals
    // wreck each other, and otherwise only the smaller boat suffers. An undriven loser is removed,
    // but in the rows with a player the loser sinks.
    const struct
    {
        std::vector<Uint32> own;
        std::vector<Uint32> other;
        bool player;
        Float32 speed;
        // A state of 0 is what a boat reports when nothing was pushed on it, so 0 for the other
        // boat means it came through unharmed.
        Uint32 ownState;
        Uint32 otherState;
        bool ownExplodes;
    } cases[] = {
        {{}, {}, false, 0.15f, kVYRWatercraftStateRemove, kVYRWatercraftStateRemove, false},
        {{0x4413},
         {0x4413},
         false,
         0.15f,
         kVYRWatercraftStateRemove,
         kVYRWatercraftStateRemove,
         false},
        {{}, {0x4414}, false, 0.15f, kVYRWatercraftStateRemove, 0, false},
        {{0x4413}, {}, true, 0.2f, kVYRWatercraftStateDriven, kVYRWatercraftStateSinking, false},
        {{0x4413}, {0x4414}, true, 0.2f, kVYRWatercraftStateSinking, 0, true},
        // Below the player's threshold of 0.5: only a bump.
        {{0x4413}, {}, true, 0.12f, kVYRWatercraftStateDriven, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        cKWRefPtr<cTestBoat> own = Added(512.0f, 512.0f, c.own);
        cKWRefPtr<cTestBoat> other = Added(512.0f, 516.0f, c.other);
        if (c.player)
            CrashTestPush(*own, kVYRWatercraftStateDriven);
        own->SetMotionSpeed(c.speed);
        const bool crashed = own->CollisionPass();
        // A crash counts even if only the other boat is lost: in the fourth row the player's boat
        // stays driven, yet the pass returns true.
        EXPECT_EQ(crashed, c.ownState != kVYRWatercraftStateDriven || c.otherState != 0);
        EXPECT_EQ(own->GetCurrentStateId(), c.ownState);
        EXPECT_EQ(other->GetCurrentStateId(), c.otherState);
        EXPECT_EQ(own->Explodes(), c.ownExplodes);
        // Every row uses the same two spots, so boats left registered would get in the way of the
        // next row's pair.
        Manager().RemoveAutomaton(own.get(), true);
        Manager().RemoveAutomaton(other.get(), true);
    }
}

TEST_F(WatercraftCrash, ABumpTakesTheMoveBackAndHandsOnTheSpeed)
{
    cKWRefPtr<cTestBoat> own = Added(512.0f, 512.0f);
    cKWRefPtr<cTestBoat> other = Added(512.0f, 516.0f);
    own->SetMotionSpeed(0.02f);
    Float32 step = 100.0f;
    // The boat must really have moved before the pass, or the check that its position is taken
    // back would prove nothing.
    own->MoveStep(step);
    ASSERT_GT(own->GetMotionPosition()[2], 512.0f);
    EXPECT_FALSE(own->CollisionPass());
    EXPECT_FLOAT_EQ(own->GetMotionPosition()[2], 512.0f);
    // The boat ahead receives the full 0.02, while the one that bumped it keeps three quarters:
    // 0.75 * 0.02 = 0.015.
    EXPECT_FLOAT_EQ(other->GetMotionSpeed(), 0.02f);
    EXPECT_FLOAT_EQ(own->GetMotionSpeed(), 0.015f);
    EXPECT_EQ(own->GetCurrentStateId(), 0u);
}

TEST_F(WatercraftCrash, LandUndoesASlowMoveAndGroundsOrSinksAFastOne)
{
    // The speed is given as a share of MaxSpeed. The player's boat gets off at 0.2 and crashes at
    // 0.3, an undriven one gets off at 0.4 and crashes at 0.6. A fast player's boat runs aground
    // only where the water is shallow and the normal points up; a normal facing the bow or deep
    // water sinks it.
    const struct
    {
        bool player;
        Float32 share;
        bool shallow;
        Float32 normal[3];
        Uint32 state;
    } cases[] = {
        {true, 0.2f, true, {0, 1, 0}, 0x10},
        {true, 0.3f, true, {0, 1, 0}, kVYRWatercraftStateRunAground},
        {true, 0.3f, true, {0, 0, -1}, kVYRWatercraftStateSinking},
        {true, 0.3f, false, {0, 1, 0}, kVYRWatercraftStateSinking},
        {false, 0.6f, true, {0, 1, 0}, kVYRWatercraftStateRemove},
        {false, 0.4f, true, {0, 1, 0}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        Manager();
        cKWRefPtr<cTestBoat> boat = Boat(520.0f, 520.0f);
        // Both sets are rebuilt for each row, since the deep-water row empties them.
        water.land = {{32, 32}};
        water.shallow.clear();
        if (c.shallow)
            water.shallow.insert({32, 32});
        else
            water.land.clear();
        std::copy(c.normal, c.normal + 3, terrain.normal);
        if (c.player)
            CrashTestPush(*boat, kVYRWatercraftStateDriven);
        boat->SetMotionSpeed(c.share * boat->GetDriveParameters().MaxSpeed);
        // Without land the boat touches nothing and CollisionPass could not start the grounding,
        // so the deep-water row calls StartGroundingCrash itself further down.
        if (!c.shallow)
            ASSERT_FALSE(boat->TouchesLand());
        else
            EXPECT_EQ(boat->CollisionPass(), c.state != 0x10 && c.state != 0);
        if (!c.shallow)
            boat->StartGroundingCrash();
        EXPECT_EQ(boat->GetCurrentStateId(), c.state);
    }
}

TEST_F(WatercraftCrash, TheContactCornerAndHeadingChooseTheSinkingDirections)
{
    // The two direction queries take no arguments, so a contact has to be found with TouchesLand
    // before they are asked.
    cKWRefPtr<cTestBoat> boat = Boat(512.0f, 512.0f);
    Sint32 rect[4];
    boat->GetCellRect(rect);
    // Heading +z lies in the eighth 7; the corner (min x, min z) sets both flags.
    water.land = {{rect[0], rect[1]}};
    ASSERT_TRUE(boat->TouchesLand());
    EXPECT_TRUE(boat->SinksPitchDown());
    EXPECT_TRUE(boat->SinksRollReverse());
    water.land = {{rect[2], rect[3]}};
    boat->Place(512.0f, 250.0f, 512.0f, 1.0f, -0.2f);
    ASSERT_TRUE(boat->TouchesLand());
    EXPECT_FALSE(boat->SinksPitchDown());
    EXPECT_TRUE(boat->SinksRollReverse());
    // A ferry at its berth may lie against the shore.
    boat->SetReservedAtTerminal(true);
    // Land, position and heading are the same as in the contact just asserted, so the reservation
    // alone turns the answer to false.
    EXPECT_FALSE(boat->TouchesLand());
}

TEST_F(WatercraftCrash, OffTheCityTheBoatLeaves)
{
    cKWRefPtr<cTestBoat> boat = Boat(2.0f, 512.0f);
    // True does not always mean a hit: here the pass reports that the boat was sent into the leave
    // state.
    EXPECT_TRUE(boat->CollisionPass());
    EXPECT_EQ(boat->GetCurrentStateId(), kVYRWatercraftStateLeave);
}

TEST_F(WatercraftCrash, SinkingPitchesOverHalfTheSequenceThenRisesOnLand)
{
    cKWRefPtr<cTestBoat> boat = Boat(520.0f, 520.0f);
    const Float32 total = boat->GetDriveParameters().CrashPitchTotal;
    // The time is set directly instead of being played through. The sequence lasts 8000, and at
    // that point PoseSinking returns false with the full angle reached.
    boat->SetCrashTime(0.0f);
    EXPECT_TRUE(boat->PoseSinking());
    EXPECT_FLOAT_EQ(boat->GetCrashAngle(), 0.0f);
    EXPECT_NEAR(boat->GetPose().rotation[1][1], 1.0f, 1e-6f);
    boat->SetCrashTime(4800.0f);
    EXPECT_TRUE(boat->PoseSinking());
    EXPECT_NEAR(boat->GetCrashAngle(), 0.4712385f, 1e-6f);
    EXPECT_FLOAT_EQ(boat->GetMotionPosition()[1], 250.0f);
    // Over ground above the sea the hull is raised towards half that height.
    terrain.ground = 260.0f;
    boat->SetCrashTime(6000.0f);
    EXPECT_TRUE(boat->PoseSinking());
    // Half of the 10 units between sea level 250 and ground 260 is 5, and 6000 / 8000 = 0.75 of
    // that has been climbed, giving 253.75.
    EXPECT_FLOAT_EQ(boat->GetMotionPosition()[1], 250.0f + 0.75f * 5.0f);
    terrain.ground = 245.0f;
    boat->SetCrashTime(6000.0f);
    boat->PoseSinking();
    // Ground below the sea raises nothing. The height also drops back from 253.75, so it is worked
    // out from sea level at each pose and does not build up.
    EXPECT_FLOAT_EQ(boat->GetMotionPosition()[1], 250.0f);
    boat->SetCrashTime(8000.0f);
    EXPECT_FALSE(boat->PoseSinking());
    EXPECT_FLOAT_EQ(boat->GetCrashAngle(), total);
}

TEST_F(WatercraftCrash, RunningAgroundRollsFasterOnceTheSlideStops)
{
    // While sliding, the roll is 2.1816616 * t / 8000, so 0.5454154 at 2000. Once stopped it runs
    // 2.5 times as fast and ends at 8000 / 2.5 = 3200, which the rows at 3190 and 3210 enclose.
    // The angle is not cut off at the full roll: 3210 gives about 2.188. A slide that lasts until
    // 8000 ends with the angle at 0.
    const struct
    {
        bool sliding;
        Float32 t;
        bool running;
        Float32 angle;
    } cases[] = {{true, 2000.0f, true, 0.5454154f},
                 {false, 2000.0f, true, 1.3635385f},
                 {false, 3190.0f, true, 2.5f * 2.1816616f * 3190.0f / 8000.0f},
                 {false, 3210.0f, false, 2.5f * 2.1816616f * 3210.0f / 8000.0f},
                 {true, 8000.0f, false, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        cKWRefPtr<cTestBoat> boat = Boat(520.0f, 520.0f);
        boat->SetSliding(c.sliding);
        boat->SetCrashTime(c.t);
        EXPECT_EQ(boat->PoseRunAground(50.0f), c.running);
        EXPECT_NEAR(boat->GetCrashAngle(), c.angle, 1e-5f);
    }
}

TEST_F(WatercraftCrash, ASlideClimbsLessThanTenUnitsAtAStep)
{
    // The limit is exclusive: a rise of 9.9 is climbed, while exactly 10 stops the slide and
    // leaves the boat where it was.
    for (const Float32 rise : {9.9f, 10.0f})
    {
        SCOPED_TRACE(rise);
        cKWRefPtr<cTestBoat> boat = Boat(520.0f, 520.0f);
        terrain.tops[{32, 32}] = 250.0f + rise;
        boat->SetMotionSpeed(0.3f);
        boat->SetCrashTime(100.0f);
        boat->PoseRunAground(100.0f);
        EXPECT_EQ(boat->IsSliding(), rise < 10.0f);
        if (rise < 10.0f)
        {
            EXPECT_FLOAT_EQ(boat->GetMotionPosition()[1], 250.0f + rise);
            // The speed is cut to 95 percent before the move, so the step uses 0.285: 100 * 0.2 *
            // 0.285 = 5.7 units.
            EXPECT_FLOAT_EQ(boat->GetMotionPosition()[2], 520.0f + 100.0f * 0.2f * 0.3f * 0.95f);
            EXPECT_FLOAT_EQ(boat->GetMotionSpeed(), 0.3f * 0.95f);
        }
        else
            EXPECT_FLOAT_EQ(boat->GetMotionPosition()[2], 520.0f);
    }
}

TEST_F(WatercraftCrash, ATowedBoatFollowsOnARopeAndTurnsAtABoundedRate)
{
    cKWRefPtr<cTestBoat> tug = Boat(512.0f, 512.0f);
    tug->SetHalfLength(20.0f);
    // The tug's stern lies at 512 - 20 = 492 and a towed bow at z + 20. From 437 the bow is at
    // 457, 35 behind, and the boat is pulled 5, so the rope is 30 long. A movedZ of -1 skips the
    // position check in the turning rows.
    const struct
    {
        Float32 z;
        Float32 hx;
        Float32 rate;
        Float32 movedZ;
        Float32 turnedDegrees;
    } cases[] = {
        {447.0f, 0.0f, 1.0f, 447.0f, 0.0f}, // bow 25 from the stern: slack
        {437.0f, 0.0f, 1.0f, 442.0f, 0.0f}, // bow 35 from it: pulled 5
        {472.0f, 0.0f, 1.0f, 472.0f, 0.0f}, // bow at the stern, aligned
        {400.0f, 1.0f, 1.0f, -1.0f, 90.0f}, {400.0f, 1.0f, 0.01f, -1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        cKWRefPtr<cTestBoat> towed = Boat(512.0f, c.z);
        towed->Place(512.0f, 250.0f, c.z, c.hx, 1.0f - c.hx);
        towed->SetHalfLength(20.0f);
        // The rate is in degrees: over 100 milliseconds, 1.0 allows 100 degrees and the whole turn
        // of 90 fits, while 0.01 allows just 1.
        towed->Drive().FerryMaxDockingOrientationChangePerMillisecond = c.rate;
        EXPECT_FALSE(towed->FollowTug(100.0f));
        towed->SetTowedBy(tug.get());
        EXPECT_TRUE(towed->FollowTug(100.0f));
        if (c.movedZ >= 0.0f)
            EXPECT_NEAR(towed->GetMotionPosition()[2], c.movedZ, 1e-3f);
        // The dot product of old and new heading gives the angle turned. Rounding can push it
        // slightly past 1, where acos would return NaN, hence the clamp.
        const Float32 turned = std::acos(std::clamp(towed->GetHeading()[0] * c.hx +
                                                        towed->GetHeading()[2] * (1.0f - c.hx),
                                                    -1.0f, 1.0f)) *
                               57.29578f;
        EXPECT_NEAR(turned, c.turnedDegrees, 0.01f);
    }
}

TEST_F(WatercraftCrash, DockingApproachesTheGoalFromWithinAHullLength)
{
    cKWRefPtr<cVYRBuildingOccupant> target = Building(20, 20, {});
    Float32 dock[3];
    target->GetPosition(dock);
    cKWRefPtr<cTestBoat> boat = Boat(dock[0], dock[2] + 30.0f);
    boat->SetHalfLength(10.0f);
    EXPECT_FALSE(boat->DockApproach(1.0f)) << "no dock target";
    boat->SetDestination(cVYRTrafficPathRecord{}, target.get());
    EXPECT_FALSE(boat->DockApproach(1.0f)) << "1.5 hull lengths away";
    // At 16 units the boat is inside its hull length of 20, so the approach starts. It ends near
    // 20, which means the boat moves away from the building's position to reach its goal.
    boat->Place(dock[0], 250.0f, dock[2] + 16.0f);
    int moves = 0;
    // The cap of 100 keeps the test from hanging if the approach never reports its end; the count
    // check then fails instead.
    while (boat->DockApproach(1.0f) && moves < 100)
        ++moves;
    EXPECT_EQ(moves, 4);
    EXPECT_NEAR(boat->GetMotionPosition()[2], dock[2] + 20.0f, 1.0f);
}
