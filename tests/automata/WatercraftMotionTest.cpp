/*
 * Checks a single boat's motion: how its drive limits are loaded, how one tick moves, pitches and
 * rolls it, and when it may not move. LoadDriveParameters fills the limits, speed and turn are set
 * on the boat, and MoveStep combines them with the tick's length into position, heading and pose.
 * UndoMove then takes the position back. Most tests are tables whose expected values come from the
 * default limits, so changing a default shifts many of them.
 */
#include "automata/water/VYRWatercraftKinds.h"
#include "tests/automata/WatercraftFixture.h"

#include <cmath>
#include <limits>

namespace
{

constexpr Float32 kMotionNaN = std::numeric_limits<Float32>::quiet_NaN();
constexpr Float32 kMotionInf = std::numeric_limits<Float32>::infinity();

Float32 MotionGap(const Float32* a, const Float32* b)
{
    // Zero means that all three coordinates agree, so comparing the result with 0 is an exact
    // test; a NaN in either point makes it fail.
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

} // namespace

TEST(WatercraftKinds, SizeClassAndSpecialGroupsFollowTheOccupantGroups)
{
    // The larger size wins when both size groups are present: 0x4413 gives 2, 0x4414 gives 3 and
    // the two together give 3. Being special does not depend on size.
    const struct
    {
        std::vector<Uint32> groups;
        Uint32 sizeClass;
        bool special;
    } cases[] = {
        {{}, 1, false},       {{0x4413}, 2, false},
        {{0x4414}, 3, false}, {{0x4413, 0x4414}, 3, false},
        {{0x440a}, 1, true},  {{0x440f, 0x4413}, 2, true},
        {{0x4411}, 1, true},  {{0x4412}, 1, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat(new cTestBoat());
        for (Uint32 group : c.groups)
            boat->AddToGroup(group);
        EXPECT_EQ(WatercraftSizeClass(boat.get()), c.sizeClass) << c.groups.size();
        EXPECT_EQ(IsSpecialWatercraft(boat.get()), c.special) << c.groups.size();
    }
    // A null boat counts as an ordinary one of the smallest class.
    EXPECT_EQ(WatercraftSizeClass(nullptr), 1u);
    EXPECT_FALSE(IsSpecialWatercraft(nullptr));
}

TEST(WatercraftKinds, SignOfIsPlusOneUnlessBelowZero)
{
    // The result is never 0, so it can be used as a factor without wiping out a value. Negative
    // zero and NaN are not below zero and therefore give +1.
    const struct
    {
        Float32 x;
        Float32 sign;
    } cases[] = {{0.0f, 1.0f}, {-0.0f, 1.0f},    {kMotionNaN, 1.0f},
                 {2.5f, 1.0f}, {-1e-30f, -1.0f}, {-kMotionInf, -1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(SignOf(c.x), c.sign) << c.x;
}

class WatercraftMotion : public cWaterTest
{
protected:
    // A template group with the drive table, under a parent without one.
    const cVYROccupantGroup* Template(const cVYRWatercraftDriveParams& table, bool onParent = false)
    {
        // Each call takes an even id for the parent and the odd one after it for the child: 0x4400
        // and 0x4401, then 0x4402 and 0x4403. Templates made in one test thus never share a group.
        const Uint32 id = 0x4400 + static_cast<Uint32>(mTemplates++) * 2;
        cVYROccupantGroup* parent = scripts->CreateOccupantGroup(
            cPXString(("hull" + std::to_string(id)).c_str()), id, true);
        cVYROccupantGroup* child = scripts->CreateOccupantGroup(
            cPXString(("ferry" + std::to_string(id)).c_str()), id + 1, true);
        // With onParent set, the child has no table of its own, and loading must follow this link
        // to find one.
        child->mParent = parent;
        (onParent ? parent : child)->mMotionDrive = table;
        return child;
    }
    int mTemplates = 0;
};

TEST_F(WatercraftMotion, DriveParametersTakeDefaultsForZeroAndNonFiniteValues)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    // A reference into the boat: later loads are seen through it without asking again.
    const cVYRWatercraftDriveParams& drive = boat->GetDriveParameters();
    EXPECT_FLOAT_EQ(drive.MaxSpeed, 0.3f);
    EXPECT_FLOAT_EQ(drive.MinTurn, -2.0f) << "derived from MaxTurn without a table";
    EXPECT_FLOAT_EQ(drive.ForwardMotionPitchModifier, 1.0471976f);
    EXPECT_FLOAT_EQ(drive.SideMotionPitchModifier, 0.1308997f);
    EXPECT_FLOAT_EQ(drive.MaxMillisecondDelta, 100.0f);
    EXPECT_FLOAT_EQ(drive.FerryQueueDistance, 300.0f);

    // Fields left at zero count as not given. Three others hold values that are not finite, and
    // these take the default as well instead of spreading into the motion.
    cVYRWatercraftDriveParams table;
    table.MaxTurn = 4.0f;
    table.SpeedModifier = 0.5f;
    table.MinSpeed = kMotionNaN;
    table.BaseForwardTurnRadius = kMotionInf;
    table.ForwardMotionPitchMaxAngle = 0.6f;
    table.MaxSpeed = -kMotionInf;
    for (const bool onParent : {false, true})
    {
        boat->SetTemplate(Template(table, onParent));
        // The derived values come last, from the limits after defaults are applied. The table's
        // MaxSpeed of minus infinity first becomes 0.3, and only then does the pitch modifier
        // become 0.6 / 0.3 = 2.
        boat->LoadDriveParameters();
        EXPECT_FLOAT_EQ(drive.MaxSpeed, 0.3f) << onParent;
        EXPECT_FLOAT_EQ(drive.MaxTurn, 4.0f) << onParent;
        EXPECT_FLOAT_EQ(drive.MinTurn, -4.0f) << "minus the final MaxTurn";
        EXPECT_FLOAT_EQ(drive.SpeedModifier, 0.5f);
        EXPECT_FLOAT_EQ(drive.MinSpeed, -0.1f) << "a NaN takes the default";
        EXPECT_FLOAT_EQ(drive.BaseForwardTurnRadius, 50.0f) << "an infinity takes the default";
        EXPECT_FLOAT_EQ(drive.ForwardMotionPitchModifier, 2.0f) << "0.6 / 0.3";
        EXPECT_FLOAT_EQ(drive.SideMotionPitchModifier, 0.2617994f / 4.0f);
        EXPECT_FLOAT_EQ(drive.ForwardInertialTime, 0.0f);
    }
}

TEST_F(WatercraftMotion, MoveStepRunsStraightOrOnTheArcOfItsRadius)
{
    const Float32 start[3] = {512.0f, terrain.seaLevel, 512.0f};
    // With the default limits the distance is speed * dt * 0.2, so 0.3 over 100 ms gives 6. A
    // speed of 0.9 is cut to 0.3 and gives 6 too. Turning needs way on the boat: at speed 0 a turn
    // of 2 leaves the heading as it was.
    const struct
    {
        Float32 speed;
        Float32 turn;
        Float32 dt;
        // Turning radius (0 for a straight run), signed arc length, heading angle after.
        Float32 radius;
        Float32 arc;
        Float32 angle;
        Float32 dtAfter;
    } cases[] = {
        {0.0f, 2.0f, 100.0f, 0.0f, 0.0f, 0.0f, 100.0f},
        {0.3f, 0.0f, 100.0f, 0.0f, 6.0f, 0.0f, 100.0f},
        {0.3f, 2.0f, 100.0f, 75.0f, 6.0f, 0.08f, 100.0f},
        {-0.1f, -2.0f, 100.0f, 7.5f, -2.0f, 2.0f / 7.5f, 100.0f},
        {0.9f, 0.0f, 100.0f, 0.0f, 6.0f, 0.0f, 100.0f},
        {0.3f, 0.0f, 1000.0f, 0.0f, 6.0f, 0.0f, 100.0f},
        {0.3f, 0.0f, kMotionInf, 0.0f, 6.0f, 0.0f, 100.0f},
        {0.3f, 0.0f, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.3f, 2.0f, kMotionNaN, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.3f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat(start[0], start[2]);
        boat->SetMotionSpeed(c.speed);
        boat->SetTurn(c.turn);
        // MoveStep takes the tick by reference and writes back the length it used: 1000 and
        // infinity become 100, while -5 and NaN become 0.
        Float32 dt = c.dt;
        boat->MoveStep(dt);
        const Float32* p = boat->GetMotionPosition();
        const Float32* h = boat->GetHeading();
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.turn << " " << c.dt);
        EXPECT_FLOAT_EQ(dt, c.dtAfter) << "the tick is cut to [0, MaxMillisecondDelta]";
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        EXPECT_EQ(MotionGap(boat->GetPreviousPosition(), start), 0.0f);
        Float32 expected[3] = {start[0], start[1], start[2] + c.arc};
        if (c.radius != 0.0f)
        {
            // The bow swings towards +x either way; astern the boat backs along the arc.
            const Float32 side = c.arc > 0.0f ? 1.0f : -1.0f;
            // A point on a circle that starts along +z. With radius 75 and angle 6 / 75 = 0.08 the
            // boat ends about 0.24 to the side and 5.99 ahead; astern with radius 7.5 it ends
            // about 0.27 to the other side and 1.98 back.
            expected[0] = start[0] + side * c.radius * (1.0f - std::cos(c.angle));
            expected[2] = start[2] + side * c.radius * std::sin(c.angle);
        }
        EXPECT_NEAR(p[0], expected[0], 1e-3f);
        EXPECT_NEAR(p[1], expected[1], 1e-3f);
        EXPECT_NEAR(p[2], expected[2], 1e-3f);
        EXPECT_NEAR(h[0], std::sin(c.angle), 1e-5f);
        EXPECT_NEAR(h[2], std::cos(c.angle), 1e-5f);
        // The base class keeps a position of its own, which has to be updated with every step or
        // the two would drift apart.
        Float32 base[3];
        boat->GetPosition(base);
        EXPECT_EQ(MotionGap(base, p), 0.0f) << "the base's copy follows";
    }
}

TEST_F(WatercraftMotion, HullPitchesAheadLiftsBothWaysAndRollsIntoTheTurn)
{
    const Float32 seaLevel = terrain.seaLevel;
    const struct
    {
        // Pitch grows with speed, 1.0471976 * 0.3 = 0.314 at full speed, and is zero astern.
        Float32 speed;
        Float32 pitch;
    } cases[] = {{0.3f, 0.31415927f}, {0.15f, 1.0471976f * 0.15f}, {-0.1f, 0.0f}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->SetMotionSpeed(c.speed);
        // A tick of zero length covers no distance but still rebuilds the pose, so the tilt can be
        // checked alone.
        Float32 dt = 0.0f;
        boat->MoveStep(dt);
        const cVYRModelTransform& pose = boat->GetPose();
        EXPECT_NEAR(pose.rotation[1][2], std::sin(c.pitch), 1e-5f) << c.speed;
        EXPECT_NEAR(pose.rotation[2][2], std::cos(c.pitch), 1e-5f) << c.speed;
        // The lift is the same at all three speeds, half the greatest pitch angle: 0.31415927 / 2.
        EXPECT_NEAR(pose.translation[1], seaLevel + 0.15707964f, 1e-4f) << c.speed;
        EXPECT_EQ(pose.kind & 5, 5);
    }

    cKWRefPtr<cTestBoat> boat = Boat();
    cVYRModelTransform roll;
    boat->SetMotionSpeed(0.3f);
    boat->SetTurn(2.0f);
    boat->ApplyRoll(roll);
    // The side modifier times the turn: 0.1308997 * 2.
    const Float32 phi = 0.2617994f;
    EXPECT_NEAR(roll.rotation[0][1], std::sin(phi), 1e-5f) << "the up axis leans towards +x";
    EXPECT_NEAR(roll.rotation[1][1], std::cos(phi), 1e-5f);
    cVYRModelTransform astern;
    // A marker that a roll would overwrite; finding it unchanged shows that nothing was written.
    astern.rotation[0][1] = 0.5f;
    boat->SetMotionSpeed(-0.1f);
    boat->ApplyRoll(astern);
    EXPECT_EQ(astern.rotation[0][1], 0.5f) << "going astern leaves the pose alone";
    EXPECT_EQ(astern.kind, 0);
}

// Position and heading are taken or refused together. A value that is not finite in the call
// leaves the boat where it was, with its old heading.
TEST_F(WatercraftMotion, PlacementKeepsWhatTheBaseRefuses)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    const struct
    {
        Float32 position[3];
        Float32 heading[3];
        bool taken;
    } cases[] = {
        {{100.0f, 250.0f, 200.0f}, {1.0f, 0.0f, 0.0f}, true},
        {{kMotionNaN, 250.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, false},
        {{100.0f, kMotionInf, 200.0f}, {kMotionNaN, 0.0f, 1.0f}, false},
    };
    for (const auto& c : cases)
    {
        // Puts the boat back and turns it to +z again, so the heading taken in the first case does
        // not carry over into the next.
        boat->Place(512.0f, terrain.seaLevel, 512.0f);
        boat->SetPositionAndHeading(c.position, c.heading);
        EXPECT_EQ(boat->GetMotionPosition()[0], c.taken ? 100.0f : 512.0f);
        EXPECT_EQ(boat->GetHeading()[0], c.taken ? 1.0f : 0.0f);
        EXPECT_EQ(boat->GetHeading()[2], c.taken ? 0.0f : 1.0f);
        Float32 base[3];
        boat->GetPosition(base);
        EXPECT_TRUE(std::isfinite(base[0]) && std::isfinite(base[1]));
    }
}

TEST_F(WatercraftMotion, UndoMoveTakesBackThePositionOnly)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    boat->SetMotionSpeed(0.3f);
    boat->SetTurn(2.0f);
    Float32 dt = 100.0f;
    boat->MoveStep(dt);
    // Copied, because GetHeading returns a pointer to the boat's live values.
    const Float32 turned[3] = {boat->GetHeading()[0], boat->GetHeading()[1], boat->GetHeading()[2]};
    boat->UndoMove();
    const Float32 start[3] = {512.0f, terrain.seaLevel, 512.0f};
    EXPECT_EQ(MotionGap(boat->GetMotionPosition(), start), 0.0f);
    EXPECT_EQ(MotionGap(boat->GetHeading(), turned), 0.0f);
    // The height matches as well: the pose returns to plain sea level, without the lift that
    // MoveStep had added.
    EXPECT_EQ(MotionGap(boat->GetPose().translation, start), 0.0f);
}

TEST_F(WatercraftMotion, HullOutsideTheCityLeavesInsteadOfMoving)
{
    // The whole hull counts, not its centre: at x = 4 with a half size of 8 it reaches to -4 and
    // is off, while at 8 with a half size of 4 it ends at 4 and is still inside.
    const struct
    {
        Float32 x;
        Float32 z;
        Float32 half;
        bool off;
    } cases[] = {
        {512.0f, 512.0f, 4.0f, false}, {4.0f, 512.0f, 8.0f, true}, {512.0f, 1020.0f, 8.0f, true},
        {1020.0f, 4.0f, 8.0f, true},   {8.0f, 8.0f, 4.0f, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat(c.x, c.z);
        boat->SetHull(c.x, c.z, c.half);
        EXPECT_EQ(boat->IsOffCity(), c.off) << c.x << " " << c.z;
        EXPECT_EQ(boat->MayMove(), !c.off) << c.x << " " << c.z;
        // The refusal changes the boat: its current state becomes the leave state, which takes it
        // out of the city. A boat inside keeps state 0.
        EXPECT_EQ(boat->GetCurrentStateId(), c.off ? kVYRWatercraftStateLeave : 0u);
    }

    // A wreck stays where it is, even in the middle of the city.
    for (const Uint32 crash : {kVYRWatercraftStateRunAground, kVYRWatercraftStateSinking})
    {
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->PushState(crash, nullptr, -1.0f, false, 0, 0, nullptr);
        EXPECT_FALSE(boat->MayMove()) << crash;
    }
    cKWRefPtr<cTestBoat> removing = Boat();
    removing->Dismiss(false);
    EXPECT_FALSE(removing->MayMove());
}

TEST_F(WatercraftMotion, OverLandWhenTheCellTopRisesAboveTheSeaInsideTheCity)
{
    // Cells are 16 units wide, so x = 520 falls into cell 32 and 536 into cell 33. A top level
    // with the sea is still water; land has to rise above it. Points outside the city are never
    // land, whichever side they lie on.
    terrain.tops[{32, 32}] = terrain.seaLevel + 1.0f;
    terrain.tops[{33, 32}] = terrain.seaLevel;
    const struct
    {
        Float32 x;
        Float32 z;
        bool land;
    } cases[] = {{520.0f, 520.0f, true},
                 {536.0f, 520.0f, false},
                 {100.0f, 100.0f, false},
                 {-100.0f, 520.0f, false},
                 {520.0f, 5000.0f, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat(c.x, c.z);
        EXPECT_EQ(boat->IsOverLand(), c.land) << c.x << " " << c.z;
    }
}
