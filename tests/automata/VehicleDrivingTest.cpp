/*
 * Checks how a vehicle drives by putting cars on small hand-made road pieces, moving them by known
 * distances and comparing position, heading, speed and flags with worked-out numbers. The fixture
 * builds a map, a city, a manager and two cars; a test puts a car on a piece with SetPath,
 * overwrites speed or position through the derived class, and then calls FollowPath directly or
 * ticks a manager. Cars are registered on the piece they drive on, so they must leave it before
 * the piece or the map goes away. The ground tuning is reached through a global accessor, and some
 * tests write to it before they measure.
 */
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "networks/VYRNetworkTypes.h"
#include "tests/automata/GroundStandIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// A vehicle whose manager, size and speed the test sets.
class cDrivenCar : public cVYRVehicle
{
public:
    // Hands out a raw pointer that the test sets, so the manager must outlive the car's use of it.
    // It stays null until set.
    cVYRGroundAutomataManager* GetManager() const override { return manager; }
    // The size value ends up in mRadius. Half of it is the distance from the path point back to
    // the body: 4 puts the body at 14 when the path point is at 16.
    void SetLength(Float32 length) { mRadius = length; }
    // Sets the limit and the current speed together, with both fader ends equal and no time to
    // run, so no ramp from an earlier speed is left. A step then covers this value times
    // GetSpeedFactor() times the milliseconds.
    void SetSpeedNow(Float32 perMs)
    {
        mMaxSpeed = perMs;
        mSpeed = cVYRFader{perMs, perMs, 0.0f, 0.0f};
    }
    // Names the car ahead directly, without a search along the lane, so a leader that is on no
    // path can be used.
    void SetAhead(cIVYRAutomaton* ahead) { mAutomatonAhead = ahead; }
    void SetCarry(Float32 carry) { mCarryDistance = carry; }
    // Moves the body only; the path point stays where it was.
    void Place(Float32 x, Float32 y, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
    }
    const cVYRFader& Speed() const { return mSpeed; }
    const cVYRFader& Fade() const { return mFade; }
    Uint8 Lifespan() const { return mLifespan; }

    cVYRGroundAutomataManager* manager = nullptr;
};

// The car is not added to the manager here, and Init is not called. Lights are ignored from the
// start, so a test about lights has to clear that flag first.
cKWRefPtr<cDrivenCar> MakeDrivenCar(cVYRGroundAutomataManager* manager, Float32 length)
{
    cKWRefPtr<cDrivenCar> car(new cDrivenCar());
    car->manager = manager;
    car->SetLength(length);
    car->SetFlag(kVYRAutomatonFlagCollide | kVYRGroundFlagIgnoreLights, true);
    return car;
}

// Builds the key of a car lane from its entry and exit sides. Lane(0, 2) runs straight through a
// piece, and equal sides such as Lane(2, 2) make a U-turn.
Uint32 Lane(Uint8 entry, Uint8 exit)
{
    return PathKey(kGroundCar, entry, exit);
}

// A street along +x on the cells (1, 1) to (4, 1), each piece from x 16 (i + 1) to 16 (i + 2).
class cVehicleDrivingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseGroundCity(*city, map);
        for (size_t i = 0; i < 4; ++i)
        {
            const Float32 x = 16.0f * static_cast<Float32>(i + 1);
            // Each path ends at the point where the next begins, 32, 48 and 64, so a car can drive
            // on from piece to piece without a jump.
            street[i].Path(Lane(0, 2), {{x, 0, 24}, {x + 16, 0, 24}});
            map.Add(street[i]);
        }
        manager->SetDefaultTransportType(kGroundCar);
        manager->UseTrafficSimulator(&trips);
    }
    // The cars leave their segment and drop their links to each other while the map, the pieces
    // and the manager still exist. The simulator pointer is taken back because trips is a plain
    // member of the fixture, and the city is cleared last.
    void TearDown() override
    {
        for (cDrivenCar* each : {car.get(), leader.get()})
        {
            each->SetPath(nullptr, 0, nullptr, false);
            each->SetAhead(nullptr);
            each->GetPlannedPaths().clear();
        }
        manager->RemoveAllAutomata();
        manager->UseTrafficSimulator(nullptr);
        ClearVYRCity(city);
    }

    // Members are destroyed in reverse order of declaration, so the map and the pieces go after
    // the manager and cars that refer to them. Keep them above those.
    cGroundMap map;
    cGroundPiece street[4] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    // Pieces some tests add; they outlive the cars' last segment change.
    cGroundPiece corner{1, 2};
    cGroundPiece light{1, 3};
    cGroundPiece tunnels[2] = {{1, 5, kVYRNetworkFlagTunnel | 1},
                               {2, 5, kVYRNetworkFlagTunnel | 1}};
    cGroundTrips trips;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cVYRGroundAutomataManager> manager{new cVYRGroundAutomataManager()};
    // Uses manager in its initialiser, so it has to be declared after it.
    cKWRefPtr<cDrivenCar> car = MakeDrivenCar(manager.get(), 4.0f);
    cKWRefPtr<cDrivenCar> leader = MakeDrivenCar(manager.get(), 4.0f);
};

} // namespace

// The last argument of SetPath decides the placing: false puts the car at the start of the path,
// true leaves the body where it stands.
TEST_F(cVehicleDrivingTest, EnteringASegmentPutsTheBodyHalfALengthBehindThePathPoint)
{
    car->SetPath(&street[0], Lane(0, 2), nullptr, false);
    EXPECT_FLOAT_EQ(car->GetPathPoint()[0], 16.0f);
    EXPECT_EQ(car->GetReferencePoint(), car->GetPathPoint());
    Float32 at[3];
    car->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 14.0f);
    EXPECT_FLOAT_EQ(at[2], 24.0f);
    ASSERT_EQ(map.FindPiece(&street[0])->automata.size(), 1u) << "registered on the segment";

    // Set by hand, since the car has not driven anywhere, so that the next SetPath has something
    // to clear.
    car->SetFlag(kVYRAutomatonFlagReachedDest, true);
    // street[1] starts at 32, so a fresh placing would put the body at 30; it has to stay at 14.
    car->SetPath(&street[1], Lane(0, 2), nullptr, true);
    EXPECT_FALSE(car->HasReachedDestination()) << "kept in place, the end is cleared";
    car->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 14.0f);
    EXPECT_TRUE(map.FindPiece(&street[0])->automata.empty()) << "left the old segment";
    // One removal in all: the first SetPath had no earlier segment to leave.
    ASSERT_EQ(map.removals.size(), 1u);
    EXPECT_EQ(map.removals[0].second, Lane(0, 2)) << "with its old lane";
}

TEST_F(cVehicleDrivingTest, StepMovesThePathPointAndSmoothsTheHeadingRoundACorner)
{
    corner.Path(Lane(0, 3), {{16, 0, 40}, {20, 0, 40}, {20, 0, 56}});
    map.Add(corner);
    car->SetPath(&corner, Lane(0, 3), nullptr, false);
    car->SetSpeedNow(0.002f);
    // Speed is scaled by this factor, so dividing by it below makes each step exactly as long as
    // the table says.
    const Float32 base = car->GetSpeedFactor();
    ASSERT_GT(base, 0.0f);
    const struct
    {
        Float32 distance;
        Float32 point[3];
        Float32 heading[3];
    } steps[] = {
        {2.0f, {18, 0, 40}, {1, 0, 0}},
        // Past the corner: (2 x (0, 0, 1) + (1, 0, 0)) / 3, not made unit again.
        {4.0f, {20, 0, 42}, {1.0f / 3.0f, 0, 2.0f / 3.0f}},
    };
    // The second step starts where the first ended: 2 units reach the corner at x 20 and the other
    // 2 go up to z 42. The body hangs back by the blended heading times 2, at x 20 - 0.667 =
    // 19.333 and z 42 - 1.333 = 40.667.
    for (const auto& s : steps)
    {
        Float32 before[3];
        car->GetPosition(before);
        const Float32 dt = s.distance / (0.002f * base);
        ASSERT_TRUE(car->FollowPath(dt));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(car->GetPathPoint()[i], s.point[i], 1e-4f) << s.distance << " " << i;
            EXPECT_NEAR(car->GetPathHeading()[i], s.heading[i], 1e-4f) << s.distance;
        }
        Float32 at[3];
        car->GetPosition(at);
        EXPECT_NEAR(at[0], s.point[0] - s.heading[0] * 2.0f, 1e-4f);
        EXPECT_NEAR(at[2], s.point[2] - s.heading[2] * 2.0f, 1e-4f);
        // Measured speed follows the body and not the path. In the second step the body goes from
        // (16, 40) to (19.333, 40.667), about 3.4 units, while the path point covers 4.
        const Float32 moved = std::hypot(at[0] - before[0], at[2] - before[2]);
        EXPECT_NEAR(car->GetMeasuredSpeed(), moved / dt, 1e-6f);
        EXPECT_FALSE(car->TestFlag(kVYRAutomatonFlagStopped));
    }
}

TEST_F(cVehicleDrivingTest, TakesTheLeadersSpeedOnlyWithinSixteen)
{
    const struct
    {
        Float32 toRear;
        bool follows;
    } cases[] = {{10.0f, true}, {20.0f, false}};
    // With the rear 10 ahead, 10 - 1 - 2 = 7 units are free and the car takes over the leader's
    // 0.001. With 20 the result of 17 is capped at 16 and the car keeps its own 0.004.
    for (const auto& c : cases)
    {
        // Puts the car back at x 16, and the next line undoes the speed taken from the leader in
        // the pass before.
        car->SetPath(&street[0], Lane(0, 2), nullptr, false);
        car->SetSpeedNow(0.004f);
        leader->SetSpeedNow(0.001f);
        const Float32 heading[3] = {1, 0, 0};
        leader->SetDirection(heading);
        // Its position is its front: the rear is one size value behind.
        leader->Place(16.0f + c.toRear + 4.0f, 0, 24);
        car->SetAhead(leader.get());
        EXPECT_NEAR(car->GetClearDistance(), std::min(16.0f, c.toRear - 1.0f - 2.0f), 1e-4f)
            << c.toRear;
        car->FollowPath(1.0f);
        const cVYRFader& speed = car->Speed();
        EXPECT_FLOAT_EQ(speed.mTo, c.follows ? 0.001f : 0.004f) << c.toRear;
        if (c.follows)
            EXPECT_FLOAT_EQ(speed.mTime, 0.5f);
    }
}

TEST_F(cVehicleDrivingTest, StopsShortOfARedLightAndGivesUpAJamUnlessOnASpecialRoute)
{
    // A red light 0.8 ahead leaves nothing to drive.
    light.Path(Lane(0, 2), {{16, 0, 56}, {16.8f, 0, 56}});
    map.Add(light);
    map.signal = 1;
    car->SetFlag(kVYRGroundFlagIgnoreLights, false);
    car->SetPath(&light, Lane(0, 2), nullptr, false);
    car->SetSpeedNow(0.01f);
    // Standing at a light is not a failure: the step returns true, the stop flags are set and the
    // path point does not move, however long the step.
    EXPECT_TRUE(car->FollowPath(100.0f));
    EXPECT_TRUE(car->TestFlag(kVYRGroundFlagStopLight));
    EXPECT_EQ(car->GetClearDistance(), 0.0f);
    EXPECT_TRUE(car->TestFlag(kVYRAutomatonFlagStopped));
    EXPECT_FLOAT_EQ(car->GetPathPoint()[0], 16.0f);
    map.signal = 0;
    car->SetFlag(kVYRGroundFlagIgnoreLights, true);

    // A leader overlapping the size value S = 4: the free distance is its gap.
    const struct
    {
        Float32 ahead;
        Float32 leaderLength;
        bool special;
        Float32 free;
        bool removed;
    } cases[] = {
        {0.0f, 4.0f, false, -5.0f, true},
        {0.0f, 4.0f, true, -5.0f, false},
        {2.0f, 0.5f, false, -1.5f, false},
    };
    for (const auto& c : cases)
    {
        // A new car for each row, because a removal begun in one row would carry over into the
        // next.
        cKWRefPtr<cDrivenCar> jammed = MakeDrivenCar(manager.get(), 4.0f);
        jammed->SetPath(&street[0], Lane(0, 2), nullptr, false);
        jammed->SetSpeedNow(0.01f);
        jammed->SetSpecialRoute(c.special);
        leader->SetLength(c.leaderLength);
        const Float32 heading[3] = {1, 0, 0};
        leader->SetDirection(heading);
        leader->Place(16.0f + c.ahead, 0, 24);
        jammed->SetAhead(leader.get());
        EXPECT_NEAR(jammed->GetClearDistance(), c.free, 1e-4f) << c.ahead;
        EXPECT_EQ(jammed->FollowPath(10.0f), !c.removed) << c.ahead << c.special;
        EXPECT_EQ(jammed->IsRemoving(), c.removed) << c.ahead << c.special;
        EXPECT_TRUE(jammed->TestFlag(kVYRAutomatonFlagStopped));
        jammed->SetAhead(nullptr);
        // Takes the car off street[0] before its reference goes out of scope.
        jammed->SetPath(nullptr, 0, nullptr, false);
    }
}

// Cars on one lane, driven by the vehicle manager's ticks: a car that enters the lane after
// another stops behind it, and never takes a car that entered after it for the one ahead.
TEST_F(cVehicleDrivingTest, ACarBehindAnotherOnTheLaneStopsShortOfItsTail)
{
    cKWRefPtr<cVYRVehicleManager> vehicles(new cVYRVehicleManager());
    // A maximum of 0 does not turn away cars handed in: AddAutomaton still has to accept all
    // three.
    vehicles->SetMaxAutomata(0);
    cKWRefPtr<cDrivenCar> queue[3];
    for (auto& each : queue)
    {
        each = MakeDrivenCar(vehicles.get(), 4.0f);
        // Without models to load it answers false, yet stands initialised for its ticks.
        each->Init();
        // Set again after Init, so the distances below can count on a size of 4 whatever Init did
        // to it.
        each->SetLength(4.0f);
        each->SetVisible(true);
        each->SetFlag(kVYRAutomatonFlagSelfControl, true);
    }
    // The order of these calls sets the order of the queue, as each car starts at the lane's
    // beginning, x 32, with its body at 30. A failed ASSERT inside a lambda returns from the
    // lambda only, and the test body goes on.
    auto enter = [&](cDrivenCar& car, Float32 speed) {
        ASSERT_TRUE(vehicles->AddAutomaton(&car));
        car.SetPath(&street[1], Lane(0, 2), nullptr, false);
        car.SetSpeedNow(speed);
    };
    auto run = [&](int ticks) {
        for (int tick = 0; tick < ticks; ++tick)
            ASSERT_TRUE(vehicles->Update(static_cast<Uint32>(tick), 100.0f));
    };
    // The first drives most of the way along and stands.
    enter(*queue[0], 0.01f);
    // At 0.01 per millisecond a tick of 100 covers 1 unit times the speed factor. With a factor of
    // 1, 14 ticks take the body from 30 to 44, still short of the lane's end at 48.
    run(14);
    queue[0]->SetSpeedNow(0.0f);
    Float32 stood[3];
    queue[0]->GetPosition(stood);
    ASSERT_GT(stood[0], 40.0f) << "drove in";

    enter(*queue[1], 0.01f);
    EXPECT_EQ(queue[1]->GetAutomatonAhead(), static_cast<cIVYRAutomaton*>(queue[0].get()));
    // With a factor of 1 a free car would cover 40 units in this time, more than the lane's 16, so
    // a stop here comes from the car ahead and not from too few ticks.
    run(40);
    ASSERT_FALSE(queue[1]->IsRemoving());
    EXPECT_TRUE(queue[1]->TestFlag(kVYRAutomatonFlagStopped));
    Float32 queued[3];
    queue[1]->GetPosition(queued);
    // Body centres a size value apart touch; it keeps a gap beyond that and drove up to it.
    const Float32 between = (stood[0] - queued[0]) - 4.0f;
    EXPECT_GT(between, 1.0f) << "keeps its distance";
    EXPECT_LT(between, 8.0f) << "drove up to the car ahead";

    // Speed 0 keeps the third car at the lane's start, behind both others. The searches are then
    // repeated for the cars in front, which must look along the lane and not just pick another car
    // on it.
    enter(*queue[2], 0.0f);
    EXPECT_EQ(queue[2]->GetAutomatonAhead(), static_cast<cIVYRAutomaton*>(queue[1].get()));
    EXPECT_EQ(queue[1]->FindAutomatonAhead(), static_cast<cIVYRAutomaton*>(queue[0].get()))
        << "the car that came in behind is not ahead";
    EXPECT_EQ(queue[0]->FindAutomatonAhead(), nullptr);

    // The fixture's TearDown looks after car and leader only, so these three are taken off the
    // lane here.
    for (auto& each : queue)
    {
        each->SetPath(nullptr, 0, nullptr, false);
        each->SetAhead(nullptr);
    }
    vehicles->RemoveAllAutomata();
}

TEST_F(cVehicleDrivingTest, SpeedFactorByRoadTurnAndSlope)
{
    sVYRGroundTuning& tuning = VYRGetGroundTuning();
    tuning.networkSpeedFactors[kVYRNetworkRoad] = 0.9f;
    tuning.networkSpeedFactors[kVYRNetworkHighway] = 1.5f;
    tuning.networkSpeedFactors[kVYRNetworkStreet] = 0.7f;
    tuning.turnFactor = 0.5f;
    tuning.maxSlopeAngle = 10.0f * 0.0174533f;
    tuning.maxSlopeSlowdown = 0.4f;
    const Uint32 road = VYRNetworkTypeBit(kVYRNetworkRoad);
    const Uint32 highway = VYRNetworkTypeBit(kVYRNetworkHighway);
    // A heading's y part is the sine of its slope angle, so the slopes in the table are sines too.
    const Float32 up = std::sin(tuning.maxSlopeAngle);
    // Each expected factor is a product. A U-turn takes the turn factor and a further 0.6, so 0.9
    // x 0.5 x 0.6 = 0.27. Climbing takes off 0.4 times the share of the maximum angle: half of it
    // leaves 1 - 0.2 = 0.8, and steeper slopes are held at 0.6. At height 6 the highway skips the
    // turn factors; at 4 it does not.
    const struct
    {
        const char* what;
        Uint32 networks;
        Uint32 lane;
        size_t points;
        Float32 slope;
        Float32 height;
        Uint32 flags;
        Float32 factor;
    } cases[] = {
        {"straight road", road, Lane(0, 2), 2, 0, 0, 0, 0.9f},
        {"U-turn", road, Lane(2, 2), 2, 0, 0, 0, 0.9f * 0.5f * 0.6f},
        {"entry one past the exit", road, Lane(3, 2), 5, 0, 0, 0, 0.9f},
        {"turn of four points", road, Lane(1, 2), 4, 0, 0, 0, 0.9f * 0.5f},
        {"turn of three points", road, Lane(1, 2), 3, 0, 0, 0, 0.9f},
        {"first type carried", VYRNetworkTypeBit(kVYRNetworkStreet), Lane(0, 2), 2, 0, 0, 0, 0.7f},
        {"ground highway: no turn", road | VYRNetworkTypeBit(kVYRNetworkGroundHighway), Lane(2, 2),
         2, 0, 0, 0, 1.5f},
        {"raised highway", highway, Lane(2, 2), 2, 0, 6, 0, 1.5f},
        {"highway near the ground", highway, Lane(2, 2), 2, 0, 4, 0, 1.5f * 0.5f * 0.6f},
        {"no speed limit", road, Lane(0, 2), 2, 0, 0, kVYRGroundFlagIgnoreSpeedLimit, 1.0f},
        {"uphill at the maximum", road, Lane(0, 2), 2, up, 0, 0, 0.9f * 0.6f},
        {"uphill at half of it", road, Lane(0, 2), 2, std::sin(tuning.maxSlopeAngle / 2), 0, 0,
         0.9f * 0.8f},
        {"steeper than the maximum", road, Lane(0, 2), 2, 0.5f, 0, 0, 0.9f * 0.6f},
        {"downhill", road, Lane(0, 2), 2, -up, 0, 0, 0.9f},
        {"uphill on a special route", road, Lane(0, 2), 2, up, 0, kVYRAutomatonFlagSpecialRoute,
         0.9f},
    };
    // Read while the car is on no path, so it is the base that each row's factor multiplies.
    const Float32 global = car->GetSpeedFactor();
    // A new car on each piece, and one car driving on from piece to piece, which must not keep
    // what the last piece gave.
    cKWRefPtr<cDrivenCar> onward = MakeDrivenCar(manager.get(), 4.0f);
    for (const auto& c : cases)
    {
        cGroundPiece piece{1, 4, c.networks};
        std::vector<cVYRPathPoint> points;
        for (size_t i = 0; i < c.points; ++i)
            points.push_back({16.0f + static_cast<Float32>(i), 0, 72});
        cVYRPathRecord& path = AddTestPath(*piece.info, c.lane, {});
        path.points = points;
        map.Add(piece);
        cKWRefPtr<cDrivenCar> each = MakeDrivenCar(manager.get(), 4.0f);
        // SetFlag below only switches flags on, so the ones a former row gave to this car must be
        // cleared. The fresh car needs no such reset.
        onward->SetFlag(kVYRGroundFlagIgnoreSpeedLimit | kVYRAutomatonFlagSpecialRoute, false);
        for (cDrivenCar* driver : {each.get(), onward.get()})
        {
            driver->SetFlag(c.flags, true);
            driver->SetPath(&piece, c.lane, &path, true);
            // Height and heading are set after SetPath and must still count in the factor read
            // below.
            driver->Place(20, c.height, 72);
            // The x part fills the vector up to unit length, so the y part alone carries the
            // slope.
            const Float32 heading[3] = {std::sqrt(1.0f - c.slope * c.slope), c.slope, 0};
            driver->SetDirection(heading);
            EXPECT_NEAR(driver->GetSpeedFactor(), global * c.factor, 1e-5f)
                << c.what << (driver == onward.get() ? ", driven on to" : "");
            // piece lives for one pass of the loop, so both cars must be off it before the pass
            // ends.
            driver->SetPath(nullptr, 0, nullptr, false);
        }
        // The map refers to the local piece by address and by cell. Both entries go, since the
        // next row puts a new piece on the same cell.
        map.records.erase(&piece);
        map.cells.erase({1, 4});
    }
}

TEST_F(cVehicleDrivingTest, TunnelsFadeTheVehicleOutAndBackIn)
{
    for (cGroundPiece& piece : tunnels)
    {
        piece.tunnel = true;
        const Float32 x = 16.0f * static_cast<Float32>(piece.cellX);
        piece.Path(Lane(0, 2), {{x, 0, 88}, {x + 16, 0, 88}});
        map.Add(piece);
    }
    // Driving from open street into a tunnel fades to 0 in 0.8; leaving a tunnel piece, even for
    // another one, fades to 1 in 0.1. Between two streets no fade is started.
    const struct
    {
        cIVYRNetworkOccupant* from;
        cIVYRNetworkOccupant* to;
        Float32 target, seconds;
    } cases[] = {
        {&street[0], &tunnels[0], 0.0f, 0.8f},
        {&tunnels[0], &tunnels[1], 1.0f, 0.1f},
        {&tunnels[1], &street[1], 1.0f, 0.1f},
        {&street[1], &street[2], 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cDrivenCar> each = MakeDrivenCar(manager.get(), 4.0f);
        each->SetPath(c.from, Lane(0, 2), nullptr, true);
        // Starts from a value other than the expected end, so a fade that never began would show.
        // For the last row, an untouched 0.5 proves that SetPath left the fade alone.
        each->StartFade(c.target == 0.0f ? 1.0f : 0.5f, 0.0f);
        each->SetPath(c.to, Lane(0, 2), nullptr, true);
        EXPECT_FLOAT_EQ(each->Fade().mTo, c.target == 0.0f ? 0.0f : (c.seconds > 0 ? 1.0f : 0.5f));
        EXPECT_FLOAT_EQ(each->Fade().mTime, c.seconds);
        each->SetPath(nullptr, 0, nullptr, false);
    }
}

TEST_F(cVehicleDrivingTest, TheDistancePastAPathsEndIsDrivenOnTheNext)
{
    VYRGetGroundTuning().lookahead = 1;
    car->SetPath(&street[0], Lane(0, 2), nullptr, false);
    car->SetSpeedNow(0.02f);
    // No step is longer than the free distance of 16: two of 10 run 4 past the end.
    const Float32 dt = 10.0f / (0.02f * car->GetSpeedFactor());
    ASSERT_TRUE(car->FollowPath(dt));
    EXPECT_FALSE(car->HasReachedDestination());
    // The point stands at 26 with 6 units left to 32. A step of 10 overshoots by 4, which is kept
    // as carry distance while the point stays at 26.
    ASSERT_TRUE(car->FollowPath(dt));
    EXPECT_TRUE(car->HasReachedDestination());
    EXPECT_NEAR(car->GetCarryDistance(), 4.0f, 1e-3f);
    EXPECT_NEAR(car->GetPathPoint()[0], 26.0f, 1e-3f) << "the last step does not move it";

    // The carry is laid out from the start of street[1]: 32 + 4 = 36, with the body 2 behind at
    // 34.
    ASSERT_TRUE(car->NextPath());
    EXPECT_EQ(car->GetNetworkOccupant(), &street[1]);
    EXPECT_FALSE(car->HasReachedDestination());
    EXPECT_NEAR(car->GetPathPoint()[0], 36.0f, 1e-3f);
    Float32 at[3];
    car->GetPosition(at);
    EXPECT_NEAR(at[0], 34.0f, 1e-3f);

    // Nothing carried: the path point is laid onto the new path.
    const Float32 aside[3] = {47.0f, 0.0f, 25.0f};
    car->SetPathPoint(aside);
    car->SetCarry(0.0f);
    ASSERT_TRUE(car->NextPath());
    EXPECT_EQ(car->GetNetworkOccupant(), &street[2]);
    EXPECT_NEAR(car->GetPathPoint()[0], 48.0f, 1e-3f);
    EXPECT_NEAR(car->GetPathPoint()[2], 24.0f, 1e-3f);
}

TEST_F(cVehicleDrivingTest, FindsOnlyTheAutomataItsBodyTouches)
{
    manager->SetMaxAutomata(4);
    cKWRefPtr<cDrivenCar> others[2] = {MakeDrivenCar(manager.get(), 2.0f),
                                       MakeDrivenCar(manager.get(), 2.0f)};
    car->SetLength(2.0f);
    car->Place(100, 0, 100);
    ASSERT_TRUE(manager->AddAutomaton(car.get()));
    for (auto& other : others)
        ASSERT_TRUE(manager->AddAutomaton(other.get()));
    // Each car has size 2, so two touch up to a distance of 2 + 2 = 4, that value included, and
    // 4.1 is too far. Of two at the same distance, the one added later is found. A found of -1
    // stands for no car.
    const struct
    {
        Float32 first, second;
        int found;
    } cases[] = {{4.0f, 6.0f, 0}, {4.1f, 6.0f, -1}, {4.0f, 4.0f, 1}, {5.0f, 3.5f, 1}};
    for (const auto& c : cases)
    {
        others[0]->Place(100 + c.first, 0, 100);
        others[1]->Place(100, 0, 100 - c.second);
        cIVYRAutomaton* nearest = car->FindNearestOther(0.0f);
        EXPECT_EQ(nearest, c.found < 0 ? nullptr : others[c.found].get())
            << c.first << " " << c.second;
    }
}

TEST_F(cVehicleDrivingTest, BecomingSelfControlledDrivesThroughLightsAndLimits)
{
    // Repeated on fresh cars so that the bound on the lifespan is checked on more than one value.
    // These cars have no manager, and BecomeSelfControlled has to work without one.
    for (int i = 0; i < 20; ++i)
    {
        cKWRefPtr<cDrivenCar> each(new cDrivenCar());
        each->BecomeSelfControlled();
        EXPECT_TRUE(each->IsSelfControlled());
        for (const Uint32 flag : {kVYRAutomatonFlagCollide, kVYRGroundFlagIgnoreLights,
                                  kVYRGroundFlagIgnoreSpeedLimit, 0x00010000u, 0x02000000u})
            EXPECT_TRUE(each->TestFlag(flag)) << std::hex << flag;
        EXPECT_LT(each->Lifespan(), 50);
    }
}
