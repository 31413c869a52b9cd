/*
 * Tests a single aircraft without its manager: its state stack and movement while driven, its
 * placement at random, the ground height and flight box helpers, the lookup of drive parameters
 * and the saved record. The small city of the fixture supplies the terrain and lots that these
 * read through globals. Tests that need random numbers publish a local generator and must withdraw
 * it before it goes out of scope. The movement tests write heading, speed and yaw directly, so one
 * update gives a result that can be worked out by hand.
 */
#include "automata/VYRAutomataFlight.h"
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRSimpleAircraft.h"
#include "automata/script/cVYROccupantGroup.h"
#include "tests/automata/AircraftStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

namespace
{

// An aircraft whose heading and speed a test sets directly.
class cTestAircraft : public cVYRAircraft
{
public:
    // Stores the vector as given, without normalizing it, so a test can fly with a heading of
    // length 2 or one that points straight up.
    void SetHeadingRaw(Float32 x, Float32 y, Float32 z)
    {
        mDirection[0] = x;
        mDirection[1] = y;
        mDirection[2] = z;
    }
    // Gives the fader the same speed at both places and zeros for the rest; the tests count on the
    // speed holding steady during an update.
    void SetSpeedNow(Float32 speed) { mSpeed = cVYRFader{speed, speed, 0.0f, 0.0f}; }
    cVYRAutomatonControlledState& Drive() const
    {
        // Needs the controlled state somewhere on the stack, since the result of the lookup is
        // dereferenced unchecked. It may lie below other states.
        return static_cast<cVYRAutomatonControlledState&>(*FindState(kVYRStateControlled));
    }
};

class cAircraftBase : public ::testing::Test
{
protected:
    cAircraftCityScope scope;
    cKWRefPtr<cTestAircraft> aircraft{new cTestAircraft()};
};

} // namespace

TEST_F(cAircraftBase, IsAnAircraftOccupantByItsOwnClassId)
{
    EXPECT_EQ(aircraft->GetOccupantType(), kVYROccupantTypeAircraft);
    EXPECT_EQ(aircraft->GetClassID(), kVYRAircraftCID);
    EXPECT_FLOAT_EQ(aircraft->GetDispatchFactor(), 1.0f);
    void* out = nullptr;
    ASSERT_TRUE(aircraft->QueryInterface(kVYRAircraftCID, &out));
    EXPECT_EQ(out, static_cast<cVYRAircraft*>(aircraft.get()));
    // Each successful query adds a reference, which is given back before `out` is reused.
    aircraft->Release();
    ASSERT_TRUE(aircraft->QueryInterface(kVYRAutomatonIID, &out)) << "the rest goes to the base";
    aircraft->Release();
    aircraft->Init();
    EXPECT_TRUE(aircraft->TestFlag(0x2000)) << "flies without paths";
    EXPECT_FALSE(aircraft->IsPlayerControlled());
}

// Player control depends on the drive state being on the stack, not on its being on top: it lasts
// while state 3 lies above it and ends once the drive state itself is popped.
TEST_F(cAircraftBase, DriveStateMakesItPlayerControlledUntilPopped)
{
    aircraft->Init();
    ASSERT_TRUE(aircraft->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    EXPECT_TRUE(aircraft->IsPlayerControlled());
    auto& input = aircraft->Drive().mControls[7];
    EXPECT_EQ(input.mLimit, 15);
    EXPECT_FLOAT_EQ(input.mHoldThreshold, 2000.0f);

    // Other code changes the input; any state entered above the drive state refreshes it.
    input.mLimit = 3;
    input.mHoldThreshold = 10.0f;
    ASSERT_TRUE(aircraft->PushState(3, nullptr, -1.0f, false, 0, 0, nullptr));
    EXPECT_TRUE(aircraft->IsPlayerControlled());
    // The record is looked up afresh, so the check does not rely on the earlier reference
    // outliving the push.
    EXPECT_EQ(aircraft->Drive().mControls[7].mLimit, 15);
    EXPECT_FLOAT_EQ(aircraft->Drive().mControls[7].mHoldThreshold, 2000.0f);
    EXPECT_EQ(aircraft->GetCurrentStateId(), 3u) << "the new record is left as it is";

    ASSERT_TRUE(aircraft->PopState());
    EXPECT_TRUE(aircraft->IsPlayerControlled()) << "the drive state is entered again";
    ASSERT_TRUE(aircraft->PopState());
    EXPECT_FALSE(aircraft->IsPlayerControlled());
}

// The heading is turned about the vertical axis first and the aircraft then moves along the
// result: x' = x cos + z sin, z' = z cos - x sin. With a yaw of pi/2, (1, 0, 0) becomes (0, 0,
// -1), and 0.5 * 100 ms gives 50 m towards -z. The yaw is applied whole in one update and not
// scaled by the time step.
TEST_F(cAircraftBase, DriveStateSteersByYawAndMovesSpeedTimesDt)
{
    constexpr Float32 kHalfPi = std::numbers::pi_v<Float32> / 2.0f;
    const struct
    {
        Float32 heading[3];
        Float32 yaw;
        Float32 moved[3]; // after 100 ms at 0.5 m/ms
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, 0.0f, {50.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, kHalfPi, {0.0f, 0.0f, -50.0f}},
        {{0.0f, 0.0f, 1.0f}, kHalfPi, {50.0f, 0.0f, 0.0f}},
        // A heading of length 2 keeps it through the turn.
        {{2.0f, 0.0f, 0.0f}, 0.0f, {100.0f, 0.0f, 0.0f}},
        {{0.0f, 2.0f, 0.0f}, kHalfPi, {0.0f, 100.0f, 0.0f}},
        // A yaw gone wrong does not turn the heading.
        {{1.0f, 0.0f, 0.0f}, std::nanf(""), {50.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestAircraft> flown(new cTestAircraft());
        flown->Init();
        flown->SetPosition(500.0f, 100.0f, 250.0f);
        ASSERT_TRUE(flown->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        // Heading, speed and yaw are set after the push, so that nothing done on entering the
        // state can replace them.
        flown->SetHeadingRaw(c.heading[0], c.heading[1], c.heading[2]);
        flown->SetSpeedNow(0.5f);
        flown->Drive().mYawStep = c.yaw;
        ASSERT_TRUE(flown->UpdateControlledState(100.0f));
        Float32 at[3];
        flown->GetPosition(at);
        const Float32 start[3] = {500.0f, 100.0f, 250.0f};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(at[i] - start[i], c.moved[i], 1e-3f) << c.yaw << " axis " << i;
        const Float32 distance =
            std::sqrt(c.moved[0] * c.moved[0] + c.moved[1] * c.moved[1] + c.moved[2] * c.moved[2]);
        // The measured speed comes from the distance covered, so a heading of length 2 reports 100
        // m / 100 ms = 1, twice the speed that was set.
        EXPECT_NEAR(flown->GetMeasuredSpeed(), distance / 100.0f, 1e-4f);
    }
}

TEST_F(cAircraftBase, ZeroDtKeepsTheMeasuredSpeed)
{
    aircraft->Init();
    aircraft->SetPosition(500.0f, 100.0f, 250.0f);
    ASSERT_TRUE(aircraft->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    aircraft->SetSpeedNow(0.25f);
    ASSERT_TRUE(aircraft->UpdateControlledState(40.0f));
    ASSERT_FLOAT_EQ(aircraft->GetMeasuredSpeed(), 0.25f);
    // Distance over time would be 0 / 0 here and give NaN, so an update of zero length has to
    // leave the 0.25 from the step before.
    ASSERT_TRUE(aircraft->UpdateControlledState(0.0f));
    EXPECT_FLOAT_EQ(aircraft->GetMeasuredSpeed(), 0.25f);
    EXPECT_TRUE(std::isfinite(aircraft->GetMeasuredSpeed()));
}

TEST_F(cAircraftBase, OutsideTheDriveStateTheUpdateMovesNothing)
{
    // No state is pushed, so the update must refuse by returning false even though a speed is set.
    aircraft->SetPosition(500.0f, 100.0f, 250.0f);
    aircraft->SetSpeedNow(0.5f);
    EXPECT_FALSE(aircraft->UpdateControlledState(100.0f));
    Float32 at[3];
    aircraft->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 500.0f);
}

TEST_F(cAircraftBase, PlacesItselfHighAboveARandomPointOnlyWhenSelfControlled)
{
    cPXMersenneTwister random;
    VYRSetAircraftRandom(&random);
    aircraft->SetPosition(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(aircraft->PlaceAtRandomPosition());
    Float32 at[3];
    aircraft->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 1.0f);

    // Only now may the call move the aircraft. The attempt before had a generator too, so it was
    // this flag that stopped it.
    aircraft->SetSelfControlled(true);
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(aircraft->PlaceAtRandomPosition());
        aircraft->GetPosition(at);
        EXPECT_GE(at[0], 0.0f);
        EXPECT_LT(at[0], 1024.0f);
        EXPECT_GE(at[2], 0.0f);
        EXPECT_LT(at[2], 512.0f);
        // The height is the terrain's 10 plus 500 and does not depend on the draw; only x and z
        // are random, within the 1024 by 512 m city.
        EXPECT_FLOAT_EQ(at[1], scope.terrain.altitude + 500.0f);
    }
    // Withdraws the pointer to the local generator before that is destroyed.
    VYRSetAircraftRandom(nullptr);
    EXPECT_FALSE(aircraft->PlaceAtRandomPosition()) << "no generator outside the manager's life";
}

// A point outside the terrain takes the sea level. Inside, a lot with flag bit 0x1 decides by its
// own elevation, even when that is lower: 4 wins over terrain 10 and water 12. Otherwise the
// higher of terrain and water counts.
TEST_F(cAircraftBase, GroundHeightTakesTheHigherSurfaceOrAFlaggedLot)
{
    scope.lots.AddLot(100.0f, 100.0f, 200.0f, 200.0f, 0x1, 4.0f);
    scope.lots.AddLot(300.0f, 300.0f, 400.0f, 400.0f, 0x2, 4.0f);
    const struct
    {
        Float32 point[3];
        Float32 altitude;
        Float32 water;
        Float32 expected;
    } cases[] = {
        {{50.0f, 0.0f, 50.0f}, 10.0f, 0.0f, 10.0f},    // terrain
        {{50.0f, 0.0f, 50.0f}, 10.0f, 12.0f, 12.0f},   // water above it
        {{150.0f, 0.0f, 150.0f}, 10.0f, 12.0f, 4.0f},  // the flagged lot's own altitude wins
        {{350.0f, 0.0f, 350.0f}, 10.0f, 12.0f, 12.0f}, // another bit of the lot's flags
        {{-20.0f, 0.0f, 50.0f}, 10.0f, 12.0f, 5.0f},   // outside: the sea level
        {{50.0f, 0.0f, 2000.0f}, 10.0f, 12.0f, 5.0f},
    };
    for (const auto& c : cases)
    {
        scope.terrain.altitude = c.altitude;
        scope.terrain.water = c.water;
        EXPECT_FLOAT_EQ(GetGroundHeight(c.point), c.expected) << c.point[0] << "," << c.point[2];
    }
}

// The box reaches 1000 m past the city on each side, from y 0 to 1000 m above the highest terrain:
// x -1000 to 2024, z -1000 to 1512, y 0 to 1300. Each axis is clamped by itself, so a z of 700
// stays although x is cut.
TEST_F(cAircraftBase, ClampsToTheFlightBoxAroundTheCity)
{
    // The city is 1024 by 512 m, its highest terrain 300 m.
    const struct
    {
        Float32 point[3];
        Float32 expected[3];
    } cases[] = {
        {{500.0f, 100.0f, 200.0f}, {500.0f, 100.0f, 200.0f}},
        {{-1500.0f, -5.0f, 700.0f}, {-1000.0f, 0.0f, 700.0f}},
        {{3000.0f, 5000.0f, -3000.0f}, {2024.0f, 1300.0f, -1000.0f}},
        {{0.0f, 0.0f, 1600.0f}, {0.0f, 0.0f, 1512.0f}},
    };
    for (const auto& c : cases)
    {
        Float32 p[3] = {c.point[0], c.point[1], c.point[2]};
        // Works in place, hence the copy of the case's point.
        ClampToCityBounds(p);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(p[i], c.expected[i]) << c.point[0] << " axis " << i;
    }
}

// A group without parameters holds std::monostate and passes the search to its parent. The result
// points at the member inside the group that has them, so addresses are compared, and it is valid
// only while that group lives.
TEST(AircraftDriveParams, FoundOnTheGroupOrUpItsChain)
{
    cKWRefPtr<cVYROccupantGroup> root(new cVYROccupantGroup());
    cKWRefPtr<cVYROccupantGroup> middle(new cVYROccupantGroup());
    cKWRefPtr<cVYROccupantGroup> leaf(new cVYROccupantGroup());
    middle->mParent = root.get();
    leaf->mParent = middle.get();
    EXPECT_EQ(FindGroupDriveParams(leaf.get()), nullptr);
    EXPECT_EQ(FindGroupDriveParams(nullptr), nullptr);

    root->mMotionDrive = cVYRHelicopterDriveParams{};
    EXPECT_EQ(FindGroupDriveParams(leaf.get()), &root->mMotionDrive);
    middle->mMotionDrive = cVYRWatercraftDriveParams{};
    EXPECT_EQ(FindGroupDriveParams(leaf.get()), &middle->mMotionDrive) << "the nearest wins";
    leaf->mMotionDrive = cVYRAirplaneDriveParams{};
    EXPECT_EQ(FindGroupDriveParams(leaf.get()), &leaf->mMotionDrive);

    // A chain that comes back on itself ends.
    leaf->mMotionDrive = std::monostate{};
    middle->mMotionDrive = std::monostate{};
    root->mMotionDrive = std::monostate{};
    // Closes the loop leaf, middle, root, leaf with no parameters anywhere, so the search has to
    // notice the repeat to end and return null.
    root->mParent = leaf.get();
    EXPECT_EQ(FindGroupDriveParams(leaf.get()), nullptr);
    // Opens the loop again before the groups are released.
    root->mParent = nullptr;
}

TEST_F(cAircraftBase, RecordReadsBackItsVersionAndRefusesAnother)
{
    cScratchSaveFile file;
    aircraft->SetPosition(40.0f, 120.0f, 60.0f);
    std::vector<Uint8> saved;
    cKWRefPtr<cVYRAircraft> back = file.RoundTrip(static_cast<cVYRAircraft&>(*aircraft), &saved);
    ASSERT_TRUE(back);
    Float32 at[3];
    back->GetPosition(at);
    EXPECT_FLOAT_EQ(at[1], 120.0f);
    ASSERT_GE(saved.size(), 2u);
    // The record starts with a two-byte version, low byte first, and the class writes 1.
    EXPECT_EQ(saved[0] | (saved[1] << 8), 1);

    // Changes the version alone; the body stays valid, so the refusal can only come from the
    // version check.
    saved[0] = 2;
    cKWRefPtr<cVYRAircraft> refused(new cVYRAircraft());
    EXPECT_FALSE(file.LoadRecord(*refused, &saved));
}

// The heading is drawn on the first Init, lies in the horizontal plane and has length 1. Updates
// then change neither place nor fade level.
TEST_F(cAircraftBase, ASimpleAircraftTakesAUnitHeadingOnceAndNeverMoves)
{
    cPXMersenneTwister random(99);
    VYRSetAircraftRandom(&random);
    for (int i = 0; i < 10; ++i)
    {
        cKWRefPtr<cVYRSimpleAircraft> simple(new cVYRSimpleAircraft());
        simple->SetPosition(300.0f, 80.0f + Float32(i), 200.0f);
        EXPECT_TRUE(simple->Init()) << "also without models";
        Float32 heading[3];
        simple->GetHeading(heading);
        EXPECT_FLOAT_EQ(heading[1], 0.0f);
        EXPECT_NEAR(std::hypot(heading[0], heading[2]), 1.0f, 1e-5f);
        EXPECT_EQ(simple->GetKindID(), 0x0818f120u);

        const Float32 fade = simple->GetFadeLevel();
        for (int tick = 0; tick < 5; ++tick)
            EXPECT_TRUE(simple->Update(0, 100.0f));
        Float32 at[3];
        simple->GetPosition(at);
        EXPECT_FLOAT_EQ(at[0], 300.0f);
        EXPECT_FLOAT_EQ(simple->GetFadeLevel(), fade);

        // The generator is still published, so a second draw would be possible and would show as a
        // different heading.
        EXPECT_TRUE(simple->Init());
        Float32 again[3];
        simple->GetHeading(again);
        EXPECT_FLOAT_EQ(again[0], heading[0]) << "a second Init changes nothing";
        EXPECT_FLOAT_EQ(again[2], heading[2]);
        // The class id is the one of the base class, so the kind id above is what tells a simple
        // aircraft apart.
        EXPECT_EQ(simple->GetClassID(), kVYRAircraftCID) << "saved as a plain aircraft";
        simple->Shutdown();
    }
    VYRSetAircraftRandom(nullptr);
}
