#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/VYRTrainTuning.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRMassTransitTrain.h"
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/ground/cVYRTrain.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/script/cVYRDriveParams.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/VehicleKindsStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace
{

// The record of the path along +x from the west edge to the east edge.
constexpr Uint32 kEastbound = 0x03000002;

// The test model part given to an automaton, which its model release lets go of.
template <class tKind>
class tModelled : public tKindsHandle<tKind>
{
public:
    // The caller gets a plain pointer that is good only until the automaton releases its models.
    // The shake test therefore calls ReleaseModels itself once it has finished reading the
    // transforms.
    cTestModelInstance* GiveModel()
    {
        auto* part = new cTestModelInstance(1, {-1, -1, -1, 1, 1, 1});
        part->AddRef();
        this->mModels.push_back(part);
        return part;
    }
};

// Shows the end value and the length of the car's fade, so a test can tell which fade was started
// without running it to the end.
class cTestCar : public tModelled<cVYRTrainCar>
{
public:
    Float32 FadeTarget() const { return mFade.mTo; }
    Float32 FadeTime() const { return mFade.mTime; }
};

// Lets a test write state that a train otherwise works out while it moves. The setters are
// independent of each other: front, rear, centre and trail stay consistent only if the test sets
// them so.
class cTestTrain : public tModelled<cVYRTrain>
{
public:
    void SetRear(Float32 x, Float32 z)
    {
        mRearPoint[0] = x;
        mRearPoint[1] = 0.0f;
        mRearPoint[2] = z;
    }
    void SetSpawn(Float32 x, Float32 z)
    {
        mSpawnPoint[0] = x;
        mSpawnPoint[1] = 0.0f;
        mSpawnPoint[2] = z;
    }
    // Writes the field alone. SetDesiredCarCount would also trim surplus cars at once, and taking
    // a full Uint32 here allows counts that the eight bit getter cannot show.
    void SetDesiredRaw(Uint32 count) { mDesiredCarCount = count; }
    void SetCarGroup(Uint32 group) { mCarGroup = group; }
    // Appends the car without the distance check of AddCar and without linking it to the vehicle
    // ahead. A test that needs that link sets it with SetAutomatonAhead.
    void Couple(cVYRTrainCar* car) { mCars.emplace_back(car); }
    void SetStoppedTime(Float32 seconds) { mStoppedTime = seconds; }
    Float32 SpeedTarget() const { return mSpeed.mTo; }
    // Replaces the speed ramp with one that has equal ends and no length, so the train has this
    // speed from the next step on instead of easing towards it.
    void SetSpeedNow(Float32 speed) { mSpeed = cVYRFader{speed, speed, 0.0f, 0.0f}; }
    void Arm() { mDerailArmed = true; }
    // Null until the controlled state has been pushed, because FindState then finds no record to
    // cast.
    cVYRAutomatonControlledState* Drive() const
    {
        return static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    }
    // Without a table ProcessDriveInput refuses to work, and UpdateDriven moves the train by its
    // ramp alone. The sub-step test uses this to choose the distance of a tick exactly.
    const cVYRPlayerDriveParams* _FindDriveTable() const override
    {
        return hasTable ? &table : nullptr;
    }
    // Counts the calls and then runs the real test. A driven tick makes one call for each
    // sub-step, so the counter gives the number of sub-steps.
    bool TestVehicleContacts(Float32 (&push)[3], Float32& ratio) override
    {
        ++contactTests;
        return cVYRTrain::TestVehicleContacts(push, ratio);
    }
    bool hasTable = false;
    cVYRPlayerDriveParams table;
    int contactTests = 0;
};

// Makes the cars a train asks for, of the size it is told.
class cTrainDepot : public cVYRGroundAutomataManager
{
public:
    // Logs the group asked for, then makes a car of the set size or, with stranger on, a plain
    // vehicle that AddCar has to turn down. The reference added before the return goes out with
    // the pointer.
    cIVYRAutomaton* CreateAutomaton(Uint32 group, Uint32, const cKWPersistResourceKey&,
                                    const sVYRAutomatonTemplateRecord*, Uint8) override
    {
        groups.push_back(group);
        cVYRVehicle* made = nullptr;
        if (stranger)
            made = new cVYRVehicle();
        else
        {
            auto* car = new cTestCar();
            car->SetSize(size);
            made = car;
        }
        made->AddToGroup(group);
        made->AddRef();
        return made;
    }
    std::vector<Uint32> groups;
    bool stranger = false;
    Float32 size = 10.0f;
};

// Answers one interface id more than the ground piece does, with its network occupant side and a
// reference added. Other ids fall through to the base class. The fade test uses it as the segment
// on which an underground car disappears.
class cUndergroundPiece : public cGroundPiece
{
public:
    using cGroundPiece::cGroundPiece;
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == 0x4a10afc2)
        {
            *out = static_cast<cIVYRNetworkOccupant*>(this);
            AddRef();
            return true;
        }
        return cGroundPiece::QueryInterface(iid, out);
    }
};

// Piece x covers world x from 16x to 16x + 16 at z 40, in cell row 2. Piece 5, for example, runs
// from 80 to 96, and the whole track ends at 128. Most expected positions below follow from these
// edges.
class cTrainTest : public ::testing::Test
{
protected:
    // Ground and train tuning are global tables, so they are put back to their defaults here.
    // Otherwise a value set by one test would reach the tests that run after it.
    void SetUp() override
    {
        city->SetCitySize(512.0f, 512.0f);
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = map.get();
        city->subsystems[kVYRSubsystemVehicleManager] = depot.get();
        city->subsystems[kVYRSubsystemDisasterLayer] = &disasters;
        SetVYRCity(city);
        ASSERT_TRUE(map->Init());
        depot->UseTrafficMap(map.get());
        VYRGetGroundTuning() = sVYRGroundTuning{};
        VYRGetTrainTuning() = sVYRTrainTuning{};
        for (Sint32 x = 0; x < 8; ++x)
        {
            // The map and the trains keep the addresses of these pieces. A deque leaves earlier
            // elements where they are when it grows at the end, whereas a vector could move them
            // and leave those addresses dangling.
            cGroundPiece& piece = pieces.emplace_back(x, 2);
            piece.Path(kEastbound, {{16.0f * x, 0, 40}, {16.0f * x + 16, 0, 40}});
            ASSERT_TRUE(map->InsertCellRecord(x, 2, &piece));
        }
    }
    // The order matters: the automata leave while the map still runs, then the depot lets go of
    // the map, then the map shuts down, and the global city goes last.
    void TearDown() override
    {
        depot->RemoveAllAutomata();
        depot->UseTrafficMap(nullptr);
        map->Shutdown();
        ClearVYRCity(city);
    }
    // Does not call Init, so the train has no car group yet. A test either sets the group itself
    // or adds the train to a group and calls Init.
    cKWRefPtr<cTestTrain> Train(Float32 size = 10.0f)
    {
        cKWRefPtr<cTestTrain> train(new cTestTrain());
        train->SetSize(size);
        return train;
    }
    // The local reference ends with this function. The returned pointer stays good because the
    // train's car list keeps the car, so it must not be used after the train has dropped that car.
    cTestCar* Car(cTestTrain& train, Float32 size)
    {
        cKWRefPtr<cTestCar> car(new cTestCar());
        car->SetSize(size);
        train.Couple(car.get());
        return car.get();
    }
    // The index is not checked and must be 0 to 7. The record belongs to the piece, so it lives as
    // long as the fixture.
    const cVYRPathRecord* PathOf(Sint32 x) { return pieces[x].info->FindPath(kEastbound, nullptr); }

    // Before the map and the automata, which hold them.
    std::deque<cGroundPiece> pieces;
    // The city is given this object's address. It is declared before the city and is therefore
    // destroyed after it.
    cKindsDisasters disasters;
    cKWRefPtr<cVYRTrafficNetworkMap> map{new cVYRTrafficNetworkMap()};
    cKWRefPtr<cKindsCity> city{new cKindsCity()};
    cKWRefPtr<cTrainDepot> depot{new cTrainDepot()};
};

// Compares axis by axis and strictly. A NaN in any coordinate makes its comparison false, so a
// broken position fails instead of slipping through.
bool TrainNear(const Float32* a, Float32 x, Float32 y, Float32 z, Float32 tolerance = 1e-3f)
{
    return std::fabs(a[0] - x) < tolerance && std::fabs(a[1] - y) < tolerance &&
           std::fabs(a[2] - z) < tolerance;
}

} // namespace

// Adds a train to each rail group, runs Init and reads the car group and the drawn length. Group
// 0x4216 draws from longCarCounts, the other rail groups draw from carCounts, and 0x4005 gets
// neither a car group nor cars.
TEST_F(cTrainTest, EachRailGroupGivesItsCarGroupAndADrawnLength)
{
    // The upper bound is left out of the draw, so {2, 5} gives 2, 3 or 4. Equal bounds leave no
    // range, and {3, 3} gives 3 each time.
    VYRGetTrainTuning().carCounts[0] = 2;
    VYRGetTrainTuning().carCounts[1] = 5;
    VYRGetTrainTuning().longCarCounts[0] = 3;
    VYRGetTrainTuning().longCarCounts[1] = 3;
    const struct
    {
        Uint32 group;
        Uint32 cars;
        Uint8 low, high;
    } cases[] = {
        {0x4216, 0x4203, 3, 3}, {0x4215, 0x4201, 2, 4}, {0x4217, 0x4208, 2, 4},
        {0x422c, 0x422d, 2, 4}, {0x422e, 0x422f, 2, 4}, {0x4005, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // One slot for each value a Uint8 can hold, so even a wrong count stays inside the array.
        bool seen[256] = {};
        // With three equally likely lengths, forty seeds leave next to no chance of missing one.
        // The seeds are fixed, so the outcome is the same on every run.
        for (Uint32 seed = 1; seed <= 40; ++seed)
        {
            VYRGetAutomataRandom().Seed(seed);
            cKWRefPtr<cTestTrain> train = Train();
            train->AddToGroup(c.group);
            train->Init();
            EXPECT_EQ(train->GetCarGroup(), c.cars) << std::hex << c.group;
            const Uint8 n = train->GetDesiredCarCount();
            EXPECT_GE(n, c.low) << std::hex << c.group;
            EXPECT_LE(n, c.high) << std::hex << c.group;
            seen[n] = true;
            EXPECT_FALSE(train->TestFlag(0x10000000)) << "the train clears what its cars set";
            EXPECT_TRUE(train->TestFlag(kVYRAutomatonFlagIgnoreAttractors));
            train->Shutdown();
        }
        for (Uint8 n = c.low; n <= c.high; ++n)
            EXPECT_TRUE(seen[n]) << std::hex << c.group << " never drew " << std::dec << int(n);
    }
    // A pair stored the wrong way round is drawn from as if it were in order: {5, 2} gives 2 to 4,
    // again without the 5.
    const Uint8 inverted[2] = {5, 2};
    cPXMersenneTwister random(3);
    for (int i = 0; i < 50; ++i)
    {
        const Uint8 n = VYRDrawCarCount(inverted, random);
        EXPECT_GE(n, 2);
        EXPECT_LT(n, 5) << "the maximum is never drawn";
    }
}

// AddCar measures from the rear of the last vehicle to the spawn point. With sizes of 10 and the
// spawn point at 100, a rear at 124.9 is still too close. At 125.0, exactly 25 past the point, the
// car is coupled, so the limit itself counts as clear.
TEST_F(cTrainTest, ACarIsCoupledOnlyOnceTheRearIsABodyLengthPastTheSpawnPoint)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    train->SetCarGroup(0x4203);
    train->SetDesiredRaw(4);
    train->SetSpawn(100.0f, 40.0f);
    const struct
    {
        Float32 rearX;
        bool adds;
    } cases[] = {{124.9f, false}, {125.0f, true}};
    for (const auto& c : cases)
    {
        train->SetRear(c.rearX, 40.0f);
        EXPECT_EQ(train->AddCar(), c.adds) << c.rearX;
    }
    ASSERT_EQ(train->GetCarCount(), 1u);
    cVYRTrainCar* first = train->GetCar(0);
    EXPECT_FALSE(first->IsSelfControlled());
    EXPECT_EQ(first->GetAutomatonAhead(), static_cast<cIVYRAutomaton*>(train.get()));
    EXPECT_EQ(first->GetDriveTarget(), static_cast<cIVYRAutomaton*>(train.get()));
    // The rear vehicle is now the car: its rear point must clear the spawn point.
    for (int i = 0; i < 3; ++i)
    {
        const Float32 clear[3] = {200.0f, 0.0f, 40.0f};
        train->GetCar(train->GetCarCount() - 1)->SetTrackRearPoint(clear);
        EXPECT_TRUE(train->AddCar());
    }
    // The desired count is four, so the fourth request fills the train and asks for 0x421a instead
    // of the train's own car group 0x4203.
    EXPECT_EQ(depot->groups, (std::vector<Uint32>{0x4203, 0x4203, 0x4203, 0x421a}))
        << "the last of a long train is a car of its own kind";
    // Even the last car has the train itself as its drive target, not the car in front of it.
    EXPECT_EQ(train->GetCar(3)->GetDriveTarget(), static_cast<cIVYRAutomaton*>(train.get()));
    EXPECT_FALSE(train->CanCollideWith(train->GetCar(2)));

    depot->stranger = true;
    // Raises the count above the four cars already there and clears the rear, so the kind of
    // vehicle is the one reason left for AddCar to refuse.
    train->SetDesiredRaw(5);
    const Float32 clear[3] = {200.0f, 0.0f, 40.0f};
    train->GetCar(3)->SetTrackRearPoint(clear);
    EXPECT_FALSE(train->AddCar()) << "only a train car is coupled";
    // The count is still one short and the rear is still clear, so here the missing car group is
    // what stops AddCar.
    train->SetCarGroup(0);
    depot->stranger = false;
    EXPECT_FALSE(train->AddCar()) << "no car group, no cars";
    train->Shutdown();
    EXPECT_EQ(train->GetCarCount(), 0u);
}

// A higher desired count only allows more cars, and Update couples at most one per call: 1, 2, 3,
// and then 3 again on ticks four and five. A lower count takes cars off inside the setter, from
// the back.
TEST_F(cTrainTest, LoweringTheCountTrimsAtOnceAndRaisingAddsOnePerUpdate)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    train->SetCarGroup(0x4201);
    train->Place(150.0f, 40.0f);
    train->SetRear(145.0f, 40.0f);
    train->SetSpawn(100.0f, 40.0f);
    train->SetDesiredCarCount(3);
    for (int tick = 1; tick <= 5; ++tick)
    {
        train->Update(0, 16.0f);
        EXPECT_EQ(train->GetCarCount(), static_cast<Uint32>(std::min(tick, 3))) << tick;
        if (train->GetCarCount() > 0)
        {
            // Moves the newest car's rear well past the spawn point at 100. Without this the
            // second tick would find no room and the count would stay at one.
            const Float32 clear[3] = {300.0f, 0.0f, 40.0f};
            train->GetCar(train->GetCarCount() - 1)->SetTrackRearPoint(clear);
        }
    }
    // These references keep the two cars alive after the train drops them, so that IsRemoving can
    // still be asked.
    cKWRefPtr<cVYRTrainCar> last(train->GetCar(2));
    cKWRefPtr<cVYRTrainCar> middle(train->GetCar(1));
    train->SetDesiredCarCount(1);
    EXPECT_EQ(train->GetCarCount(), 1u) << "at once";
    EXPECT_TRUE(last->IsRemoving());
    EXPECT_TRUE(middle->IsRemoving());
    EXPECT_FALSE(train->GetCar(0)->IsRemoving()) << "from the back";
    // There is one car and the argument is two, so nothing is taken off. The argument still
    // becomes the desired count.
    train->TrimCars(2);
    EXPECT_EQ(train->GetDesiredCarCount(), 2) << "trimming to more cars raises the count";
    train->Shutdown();
}

// UpdateCars works from the train's rear backwards along the trail of segments already left. Each
// car's front point is the rear ahead of it less half its own size and half the size of the
// vehicle ahead. Its rear point is its own size further back.
TEST_F(cTrainTest, CarsStandEndToEndOnTheTrainsTrailAndTheEndLeavesItsCell)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    train->SetPath(&pieces[5], kEastbound, PathOf(5), true);
    for (const Sint32 x : {2, 3, 4})
        train->GetTrailHistory().push_back({&pieces[x], kEastbound});
    const Float32 front[3] = {90.0f, 0.0f, 40.0f};
    train->SetPathPoint(front);
    train->SetRear(80.0f, 40.0f);
    cTestCar* first = Car(*train, 8.0f);
    cTestCar* second = Car(*train, 6.0f);
    cTestCar* last = Car(*train, 4.0f);
    train->SetDesiredRaw(3);
    last->SetPath(&pieces[1], kEastbound, PathOf(1), true);
    cVYRTrafficSignal& crossing = map->AddJunction(&pieces[1]);
    // Queues the train at the crossing in the last car's cell. When UpdateCars moves that car from
    // piece 1 to piece 2, the whole train has left the cell and its entry must go.
    map->AddWaitingAutomaton(static_cast<cIVYRAutomaton*>(train.get()), 1, 2);
    ASSERT_EQ(crossing.queue.size(), 1u);

    train->UpdateCars(16.0f);
    // Sizes are 10 for the train, then 8, 6 and 4. From the rear at 80 the first car gets 80 - 4 -
    // 5 = 71 and rear 63, the second 63 - 3 - 4 = 56 and rear 50, the last 50 - 2 - 3 = 45 and
    // rear 41. Pieces 3 and 2 meet at 48, so only the last car stands on piece 2.
    const struct
    {
        cTestCar* car;
        Float32 point, rear;
        cIVYRNetworkOccupant* segment;
    } expected[] = {
        {first, 80.0f - 4.0f - 5.0f, 63.0f, &pieces[3]},
        {second, 63.0f - 3.0f - 4.0f, 50.0f, &pieces[3]},
        {last, 50.0f - 2.0f - 3.0f, 41.0f, &pieces[2]},
    };
    for (const auto& e : expected)
    {
        EXPECT_TRUE(TrainNear(e.car->GetPathPoint(), e.point, 0.0f, 40.0f)) << e.point;
        EXPECT_TRUE(TrainNear(e.car->GetTrackRearPoint(), e.rear, 0.0f, 40.0f)) << e.rear;
        EXPECT_TRUE(TrainNear(e.car->Position(), (e.point + e.rear) / 2, 0.0f, 40.0f));
        EXPECT_TRUE(TrainNear(e.car->Heading(), 1.0f, 0.0f, 0.0f));
        EXPECT_EQ(e.car->GetNetworkOccupant(), e.segment) << "where its rear point lies";
    }
    EXPECT_EQ(second->GetAutomatonAhead(), static_cast<cIVYRAutomaton*>(first));
    EXPECT_TRUE(crossing.queue.empty()) << "the end of the train left the crossing's cell";

    // With a trail too short for the last car's rear, its heading gives the rear point.
    train->GetTrailHistory().pop_front();
    train->UpdateCars(16.0f);
    EXPECT_TRUE(TrainNear(last->GetTrackRearPoint(), 45.0f - 4.0f, 0.0f, 40.0f));
    EXPECT_EQ(last->GetNetworkOccupant(), &pieces[2]) << "it keeps its segment";
    EXPECT_EQ(train->GetTrailKeep(), 6);
    // Twice 130 is 260, of which eight bits keep 260 - 256 = 4. The raw setter is needed to store
    // this count without touching the cars.
    train->SetDesiredRaw(130);
    EXPECT_EQ(train->GetTrailKeep(), 4) << "2 x 130 in eight bits";
    train->Shutdown();
}

// SetPath pushes the segment being left to the back of the trail and drops the oldest beyond twice
// the desired count. Seven moves leave pieces 0 to 5 behind, and a count of 2 keeps four of them:
// 2, 3, 4 and 5.
TEST_F(cTrainTest, EachNewSegmentPutsTheOneLeftOnTheTrailAndKeepsTwiceTheCars)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    train->SetDesiredRaw(2);
    for (Sint32 x = 0; x < 7; ++x)
        train->SetPath(&pieces[x], kEastbound, PathOf(x), true);
    const cVYRTrailHistory& trail = train->GetTrailHistory();
    ASSERT_EQ(trail.size(), 4u);
    for (size_t i = 0; i < trail.size(); ++i)
        EXPECT_EQ(trail[i].segment.get(), &pieces[2 + i]) << "the newest is the one just left";
    EXPECT_EQ(train->GetNetworkOccupant(), &pieces[6]);
    train->Shutdown();
}

// The step is speed times time, here 0.25 x 16 = 4. A free train goes from 85 to 89. With a leader
// of size 0 at 94 it stops short at 94 - 1 - 5 = 88. With the leader at 91 that limit is 85, so
// the front stays put and the train counts as stopped. From 94 the step would reach 98, past the
// end of piece 5 at 96, so the train reports arrival and keeps its front at 94.
TEST_F(cTrainTest, TheTrainStepsItsFrontByTimeAndStandsItsBodyBehindIt)
{
    // The front closes on the leader's tail to 1 and half its size, on the leader's front to 3
    // and half its size; pushed back further than its size, it is taken away.
    const struct
    {
        Float32 size;
        Float32 from;
        Float32 leaderAt; // 0: no leader
        Float32 leaderSize;
        Float32 to;
        bool result, stopped, removed, arrived;
    } cases[] = {
        {10.0f, 85.0f, 0.0f, 0.0f, 89.0f, true, false, false, false},
        {10.0f, 85.0f, 94.0f, 0.0f, 88.0f, true, false, false, false},
        {10.0f, 85.0f, 91.0f, 0.0f, 85.0f, true, true, false, false},
        {10.0f, 85.0f, 85.0f, 0.0f, 85.0f, true, true, false, false},
        {4.0f, 85.0f, 85.0f, 2.0f, 85.0f, false, true, true, false},
        {10.0f, 94.0f, 0.0f, 0.0f, 94.0f, true, false, false, true},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTrain> train = Train(c.size);
        cKWRefPtr<cTestTrain> leader = Train(c.leaderSize);
        train->SetPath(&pieces[5], kEastbound, PathOf(5), true);
        // A front at 89 puts the rear at 79, before the start of piece 5 at 80. Piece 4 must be on
        // the trail for that rear point to be found.
        train->GetTrailHistory().push_back({&pieces[4], kEastbound});
        const Float32 front[3] = {c.from, 0.0f, 40.0f};
        train->SetPathPoint(front);
        train->Place(80.0f, 40.0f);
        train->SetSpeedNow(0.25f);
        if (c.leaderAt != 0.0f)
        {
            train->SetColliding(true);
            leader->Place(c.leaderAt, 40.0f);
            leader->Face(1.0f, 0.0f, 0.0f);
            leader->SetSpeedNow(0.125f);
            train->SetAutomatonAhead(leader.get());
        }
        EXPECT_EQ(train->FollowPath(16.0f), c.result) << c.leaderAt;
        EXPECT_TRUE(TrainNear(train->GetPathPoint(), c.to, 0.0f, 40.0f)) << c.leaderAt;
        EXPECT_EQ(train->TestFlag(kVYRAutomatonFlagStopped), c.stopped) << c.leaderAt;
        EXPECT_EQ(train->IsRemoving(), c.removed) << c.leaderAt;
        EXPECT_EQ(train->HasReachedDestination(), c.arrived) << c.leaderAt;
        // The measured speed is not the distance covered over the time. In the second case the
        // front moves only 3 in 16, yet the reading is still the full 0.25.
        EXPECT_FLOAT_EQ(train->GetMeasuredSpeed(), c.stopped ? 0.0f : 0.25f) << c.leaderAt;
        // The body is compared where the front really moved. A front at 89 gives a rear at 79 and
        // a centre at 84.
        if (!c.stopped && !c.arrived)
        {
            EXPECT_TRUE(TrainNear(train->GetTrackRearPoint(), c.to - c.size, 0.0f, 40.0f));
            EXPECT_TRUE(TrainNear(train->Position(), c.to - c.size / 2, 0.0f, 40.0f));
            EXPECT_TRUE(TrainNear(train->Heading(), 1.0f, 0.0f, 0.0f));
        }
        if (c.leaderAt != 0.0f)
        {
            EXPECT_FLOAT_EQ(train->SpeedTarget(), 0.125f) << "close behind, it takes the leader's speed";
        }
        train->Shutdown();
    }
}

// FillPlannedPaths enters the train at the crossings of the segment it is on and of those on its
// trail. Shutdown must take out every entry, or a crossing would go on holding a place for a train
// that is gone.
TEST_F(cTrainTest, TheTrainStaysRegisteredOnTheCellsOfItsTrackUntilItShutsDown)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    std::vector<cVYRTrafficSignal*> crossings;
    for (const Sint32 x : {3, 4, 5})
        crossings.push_back(&map->AddJunction(&pieces[x]));
    train->SetPath(&pieces[5], kEastbound, PathOf(5), true);
    for (const Sint32 x : {3, 4})
        train->GetTrailHistory().push_back({&pieces[x], kEastbound});
    train->FillPlannedPaths();
    for (cVYRTrafficSignal* crossing : crossings)
        EXPECT_TRUE(crossing->queue.empty()) << "without cars a train stays off the cells";
    // Empties the plan made by the first call, so the next one starts afresh with the new count.
    train->GetPlannedPaths().clear();

    // The desired count is what matters here: no car is coupled in this test, yet the train now
    // registers on all three cells.
    train->SetDesiredRaw(2);
    train->FillPlannedPaths();
    for (cVYRTrafficSignal* crossing : crossings)
        EXPECT_EQ(crossing->queue.size(), 1u) << "ahead and behind";
    train->FillPlannedPaths();
    for (cVYRTrafficSignal* crossing : crossings)
        EXPECT_EQ(crossing->queue.size(), 1u) << "not twice";
    train->Shutdown();
    for (cVYRTrafficSignal* crossing : crossings)
        EXPECT_TRUE(crossing->queue.empty());
}

// The hit is given to the last car and has to reach the train and the car between them. Afterwards
// the train brakes to zero and the cars stand slightly askew.
TEST_F(cTrainTest, AHitOnAnyCarCollidesTheWholeTrainForTwentySeconds)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    cTestCar* first = Car(*train, 8.0f);
    cTestCar* second = Car(*train, 8.0f);
    // Sets the chain that coupling through AddCar would have made: the first car follows the train
    // and the second follows the first.
    for (cTestCar* car : {first, second})
        car->SetAutomatonAhead(car == first ? static_cast<cIVYRAutomaton*>(train.get()) : first);
    cKWRefPtr<cTestCar> stranger(new cTestCar());
    EXPECT_TRUE(second->OnCollision(stranger.get(), 0));
    for (cVYRTrainCar* each : {static_cast<cVYRTrainCar*>(train.get()),
                               static_cast<cVYRTrainCar*>(first), static_cast<cVYRTrainCar*>(second)})
    {
        ASSERT_EQ(each->GetCurrentStateId(), kVYRStateCollision);
        EXPECT_FLOAT_EQ(each->GetCurrentState()->mDuration, 20000.0f);
    }
    EXPECT_EQ(train->SpeedTarget(), 0.0f);
    for (cTestCar* car : {first, second})
    {
        EXPECT_NEAR(car->Heading()[1], 0.0f, 1e-6f) << "turned in the ground plane";
        // At most a quarter unit sideways, twice for a car the train's own entry reaches first.
        EXPECT_GE(car->Heading()[0], 0.87f) << "slightly";
    }
    EXPECT_TRUE(first->OnCollision(stranger.get(), 0)) << "a collided car takes no new hit";

    // While a disaster is active, a collision with less than 10000 left is raised to 10000 and a
    // longer one stays as it is. UpdateCollided does not count the time down itself: without a
    // disaster 3000 is still 3000 after a tick of 16.
    const struct
    {
        bool disaster;
        Float32 before, after;
    } rules[] = {{false, 3000.0f, 3000.0f}, {true, 3000.0f, 10000.0f}, {true, 15000.0f, 15000.0f}};
    for (const auto& r : rules)
    {
        disasters.active = r.disaster;
        train->GetCurrentState()->mDuration = r.before;
        EXPECT_TRUE(train->UpdateCollided(16.0f));
        EXPECT_FLOAT_EQ(train->GetCurrentState()->mDuration, r.after) << r.disaster;
    }
    // The state's tick reaches the car's own handler.
    disasters.active = true;
    first->GetCurrentState()->mDuration = 3000.0f;
    EXPECT_TRUE(first->UpdateState(16.0f));
    EXPECT_FLOAT_EQ(first->GetCurrentState()->mDuration, 10000.0f);
    disasters.active = false;
    train->Shutdown();
}

TEST_F(cTrainTest, TheStopStateIsMirroredToTheCarsAndLeftWithTheTrain)
{
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    cTestCar* first = Car(*train, 8.0f);
    cTestCar* second = Car(*train, 8.0f);
    // This car is already stopped before the train stops, with a duration of its own. The train's
    // stop must leave that one record at index 0 instead of stacking a second on top, so a single
    // pop by the train frees it.
    ASSERT_TRUE(second->PushState(30, nullptr, -1.0f, false, 0, 0, nullptr));
    ASSERT_TRUE(train->PushState(30, nullptr, 5000.0f, false, 0, 0, nullptr));
    EXPECT_EQ(first->GetCurrentStateId(), 30u);
    EXPECT_EQ(second->GetCurrentStateId(), 30u);
    EXPECT_EQ(second->FindState(30)->mIndex, 0u) << "a car already stopped is not pushed again";
    train->PopState();
    EXPECT_EQ(first->GetCurrentStateId(), 0u);
    EXPECT_EQ(second->GetCurrentStateId(), 0u);
    train->Shutdown();
}

// Update takes milliseconds while the stopped time is in seconds. From 9.0 the first call reaches
// 9.9 and must not remove the train. The second reaches exactly 10.0, which is enough for the
// first draw.
TEST_F(cTrainTest, AStoppedTrainGoesWithEvenOddsOnEachUpdateAfterTenSeconds)
{
    VYRGetAutomataRandom().Seed(17);
    int removed = 0;
    for (int i = 0; i < 200; ++i)
    {
        cKWRefPtr<cTestTrain> train = Train(10.0f);
        train->Place(150.0f, 40.0f);
        train->SetSpawn(1.0f, 1.0f);
        train->SetFlag(kVYRAutomatonFlagStopped, true);
        train->SetStoppedTime(9.0f);
        train->Update(0, 900.0f);
        EXPECT_FALSE(train->IsRemoving()) << "not before ten seconds";
        train->Update(0, 100.0f);
        EXPECT_FLOAT_EQ(train->GetStoppedTime(), 10.0f);
        removed += train->IsRemoving();
        train->Shutdown();
    }
    // Out of 200 even draws about 100 trains go, with a standard deviation near 7. The bounds lie
    // more than four deviations away on both sides, and the seed is fixed as well.
    EXPECT_GT(removed, 70);
    EXPECT_LT(removed, 130);
    cKWRefPtr<cTestTrain> moving = Train(10.0f);
    moving->SetStoppedTime(50.0f);
    moving->Update(0, 16.0f);
    EXPECT_EQ(moving->GetStoppedTime(), 0.0f) << "moving starts the wait over";
}

// The factor falls in proportion to the climb angle and is capped at maxSlopeAngle. An angle of
// 0.1 out of 0.2 takes half of the 0.5 slowdown, leaving 0.75. Angles of 0.2 and 0.5 both leave
// 0.5, and level or falling track leaves 1.
TEST_F(cTrainTest, OnlyUphillSlowsATrain)
{
    VYRGetTrainTuning().maxSlopeAngle = 0.2f;
    VYRGetTrainTuning().maxSlopeSlowdown = 0.5f;
    // A road vehicle's factors, which a train does not take.
    std::fill(std::begin(VYRGetGroundTuning().networkSpeedFactors),
              std::end(VYRGetGroundTuning().networkSpeedFactors), 0.5f);
    VYRGetGroundTuning().turnFactor = 0.5f;
    VYRGetGroundTuning().maxSlopeSlowdown = 0.9f;
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    train->SetPath(&pieces[3], kEastbound, PathOf(3), true);
    const struct
    {
        Float32 y;
        Float32 factor;
    } cases[] = {
        {0.0f, 1.0f}, {-0.3f, 1.0f}, {std::sin(0.1f), 0.75f}, {std::sin(0.2f), 0.5f},
        {std::sin(0.5f), 0.5f},
    };
    for (const auto& c : cases)
    {
        // The vertical part of a unit heading is the sine of the climb angle, so the horizontal
        // part is worked out to keep the length at 1.
        train->Face(std::sqrt(1.0f - c.y * c.y), c.y, 0.0f);
        EXPECT_NEAR(train->GetSpeedFactor(), c.factor, 1e-4f) << c.y;
    }
    // The train still faces the steepest case. A zero limit must switch the slope term off, as
    // dividing the angle by it would give no usable factor.
    VYRGetTrainTuning().maxSlopeAngle = 0.0f;
    EXPECT_FLOAT_EQ(train->GetSpeedFactor(), 1.0f) << "no slope angle, no slope term";
    train->Shutdown();
}

TEST_F(cTrainTest, UndergroundCarsFadeByTheSegmentsSurfaceState)
{
    const struct
    {
        Uint32 state;
        Float32 target, seconds;
    } states[] = {{2, 1.0f, 0.1f}, {0, 0.0f, 0.6f}, {1, 0.0f, 0.6f}};
    for (const auto& s : states)
    {
        cKWRefPtr<cTestCar> car(new cTestCar());
        // Starts halfway, at 0.5, so that fading in and fading out are both real changes.
        car->StartFade(0.5f, 0.0f);
        car->FadeForSurfaceState(s.state);
        EXPECT_FLOAT_EQ(car->FadeTarget(), s.target) << s.state;
        EXPECT_FLOAT_EQ(car->FadeTime(), s.seconds) << s.state;
    }
    cUndergroundPiece tunnel{9, 9};
    for (const bool underground : {false, true})
    {
        cKWRefPtr<cTestCar> car(new cTestCar());
        // The group must be set before Init, after which the car knows whether it is an
        // underground one. Of the two groups used here 0x4208 is and 0x4201 is not, and just the
        // former starts to fade out on the tunnel piece.
        car->AddToGroup(underground ? 0x4208 : 0x4201);
        car->Init();
        EXPECT_EQ(car->IsUnderground(), underground);
        car->SetPath(&tunnel, kEastbound, nullptr, true);
        EXPECT_EQ(car->FadeTarget(), underground ? 0.0f : 1.0f) << underground;
        car->SetPath(nullptr, 0, nullptr, true);
        car->Shutdown();
    }
}

// Saves a train with two cars and reads it back, then finds two fields in the raw bytes and
// damages them one at a time. The positions are searched for instead of fixed, so a change in the
// length of the data before them does not break the test.
TEST_F(cTrainTest, TheRecordKeepsTheCarsInOrderTheCountAndTheSpawnPoint)
{
    cKindsCOM com;
    // Reading the record makes the cars anew by class id, so that class must be known before the
    // round trip.
    com.classes[kVYRTrainCarCID] = [] { return cVYRTrainCar::Create(); };
    cScratchSaveFile file;
    cKWRefPtr<cTestTrain> train = Train(10.0f);
    Car(*train, 8.0f)->Place(70.0f, 40.0f);
    Car(*train, 6.0f)->Place(55.0f, 40.0f);
    train->SetDesiredRaw(3);
    train->SetSpawn(20.0f, 40.0f);
    std::vector<Uint8> saved;
    cKWRefPtr<cTestTrain> back = file.RoundTrip(*train, &saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(saved[0] | saved[1] << 8, 2) << "the train's version";
    EXPECT_EQ(saved[2] | saved[3] << 8, 2) << "then the car's";
    ASSERT_EQ(back->GetCarCount(), 2u);
    Float32 at[3];
    back->GetCar(0)->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 70.0f);
    back->GetCar(1)->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 55.0f);
    EXPECT_EQ(back->GetDesiredCarCount(), 3);
    EXPECT_TRUE(TrainNear(back->GetSpawnPoint(), 20.0f, 0.0f, 40.0f));

    // The desired count follows the car references.
    size_t desired = saved.size();
    // Looks for the word 3, the desired count, followed by the float 20, the spawn point's x. The
    // 16 bytes are that count and three coordinates. With no match the index stays at the size and
    // the assertion below stops the test.
    for (size_t i = 0; i + 16 <= saved.size(); ++i)
        if (saved[i] == 3 && saved[i + 1] == 0 && saved[i + 2] == 0 && saved[i + 3] == 0)
        {
            Float32 x = 0;
            std::memcpy(&x, &saved[i + 4], 4);
            if (x == 20.0f)
                desired = i;
        }
    ASSERT_LT(desired, saved.size());
    // The car count stands where a train without cars has it, before its count and spawn.
    cKWRefPtr<cTestTrain> bare = Train(10.0f);
    const std::vector<Uint8> none = file.SaveRecord(*bare);
    size_t cars = none.size();
    // In the bare record the desired count is 0 and the unset spawn point is -1 on all axes, and
    // the car count is the word just before them. Starting at 4 keeps i - 4 from going below zero.
    // The offset also fits the full record, since the cars come only after their count.
    for (size_t i = 4; i + 16 <= none.size(); ++i)
    {
        Float32 spawn[3];
        std::memcpy(spawn, &none[i + 4], 12);
        if (none[i] == 0 && none[i + 1] == 0 && none[i + 2] == 0 && none[i + 3] == 0 &&
            spawn[0] == -1.0f && spawn[1] == -1.0f && spawn[2] == -1.0f)
            cars = i - 4;
    }
    ASSERT_LT(cars, none.size());
    ASSERT_EQ(saved.at(cars), 2u);
    // A desired count of 300 is held to 255. A spawn coordinate that is not finite discards the
    // whole point: the NaN is written to y, yet x no longer reads as 20 but as unset. More cars
    // than the bytes could hold, or a version other than 2 for train or car, makes the load fail.
    const struct
    {
        const char* what;
        size_t at;
        Uint32 word;
        bool reads;
        Uint8 count;
        bool spawnSet;
    } cases[] = {
        {"a count above a byte", desired, 300, true, 255, true},
        {"a NaN spawn point", desired + 8, 0x7fc00000, true, 3, false},
        {"an infinite spawn point", desired + 4, 0xff800000, true, 3, false},
        {"cars beyond the bytes", cars, 0x40000000, false, 0, false},
        {"another train version", 0, 1, false, 0, false},
        {"another car version", 2, 3, false, 0, false},
    };
    file.RoundTrip(*train, &saved);
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = saved;
        // The two versions are two bytes each, at 0 and 2. Only the low byte is changed, because a
        // four byte write at 0 would overwrite the car's version along with the train's.
        if (c.at < 4)
            bytes[c.at] = static_cast<Uint8>(c.word);
        else
            std::memcpy(&bytes.at(c.at), &c.word, 4);
        cKWRefPtr<cTestTrain> mended = Train(10.0f);
        ASSERT_EQ(file.LoadRecord(*mended, &bytes, true), c.reads) << c.what;
        if (!c.reads)
            continue;
        EXPECT_EQ(mended->GetDesiredCarCount(), c.count) << c.what;
        EXPECT_EQ(mended->GetSpawnPoint()[0] >= 0.0f, c.spawnSet) << c.what;
        mended->Shutdown();
    }
    train->Shutdown();
    back->Shutdown();
}

namespace
{

// Lots by cell, each a number of its own.
class cStationLots : public cStandIn<cZoneDeveloperDefaults>
{
public:
    // The pointer is just an identity, the address of the map's entry, with no lot object behind
    // it. It may be compared or tested for null but not called through. Two cells give different
    // lots even when their numbers are equal, as each entry has its own address.
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        const auto it = lots.find({x, z});
        return it == lots.end() ? nullptr
                                : reinterpret_cast<cIVYRLot*>(const_cast<int*>(&it->second));
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    std::map<std::pair<Sint32, Sint32>, int> lots;
};

class cTestMassTransit : public cVYRMassTransitTrain
{
public:
    void SetSize(Float32 size) { mRadius = size; }
};

} // namespace

// The front stands at 72, in cell 4. The train stops if that cell has a lot and the next cell in
// the direction of travel has none. With lots in cells 4 and 5 an eastbound train runs on, while a
// westbound one, with the empty cell 3 ahead, stops. A train under the player's control is not
// stopped.
TEST_F(cTrainTest, AMassTransitTrainStopsWhereItsFrontLeavesALot)
{
    constexpr Uint32 kWestbound = 0x03000200;
    pieces[4].Path(kWestbound, {{80, 0, 40}, {64, 0, 40}});
    cStationLots lots;
    city->subsystems[kVYRSubsystemLotManager] = &lots;
    const struct
    {
        const char* what;
        std::map<std::pair<Sint32, Sint32>, int> lots;
        Uint32 lane;
        bool driven;
        bool stops;
    } cases[] = {
        {"the last lot cell eastbound", {{{4, 2}, 1}}, kEastbound, false, true},
        {"two lots side by side", {{{4, 2}, 1}, {{5, 2}, 2}}, kEastbound, false, false},
        {"on open track", {{{5, 2}, 1}}, kEastbound, false, false},
        {"the last lot cell westbound", {{{4, 2}, 1}, {{5, 2}, 1}}, kWestbound, false, true},
        {"driven by the player", {{{4, 2}, 1}}, kEastbound, true, false},
    };
    for (const auto& c : cases)
    {
        lots.lots = c.lots;
        cKWRefPtr<cTestMassTransit> train(new cTestMassTransit());
        train->SetSize(10.0f);
        const cVYRPathRecord* path = pieces[4].info->FindPath(c.lane, nullptr);
        train->SetPath(&pieces[4], c.lane, path, true);
        const Float32 front[3] = {72.0f, 0.0f, 40.0f};
        train->SetPathPoint(front);
        if (c.driven)
            train->PushState(kVYRGroundStateDrive, nullptr, -1.0f, false, 0, 0, nullptr);
        train->FillPlannedPaths();
        cVYRAutomatonStateRecord* stop = train->FindState(30);
        EXPECT_EQ(stop != nullptr, c.stops) << c.what;
        if (stop)
        {
            EXPECT_FLOAT_EQ(stop->mDuration, 5000.0f) << c.what;
            EXPECT_EQ(stop->mSound, kVYRMassTransitStopSound) << c.what;
            // Plans again from the same spot. The stop already running must remain the current
            // state, or the train would push a new stop on every plan and never leave.
            train->FillPlannedPaths();
            EXPECT_EQ(train->GetCurrentState(), stop) << c.what << ": one stop, one sound";
        }
        train->Shutdown();
    }
    // The lots are local to this test and the city outlives them, so the entry must go before they
    // do.
    city->subsystems.erase(kVYRSubsystemLotManager);
}

// Versions are written from the outermost class inwards, two bytes each with the low byte first:
// mass transit 1, train 2, car 2. Raising the first to 2 must make the load fail.
TEST_F(cTrainTest, AMassTransitRecordIsVersionOneOverTheTrainsTwoAndTwo)
{
    cKindsCOM com;
    com.classes[kVYRTrainCarCID] = [] { return cVYRTrainCar::Create(); };
    cScratchSaveFile file;
    cKWRefPtr<cTestMassTransit> train(new cTestMassTransit());
    train->SetDesiredCarCount(2);
    std::vector<Uint8> saved;
    cKWRefPtr<cTestMassTransit> back = file.RoundTrip(*train, &saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDesiredCarCount(), 2);
    EXPECT_EQ(train->GetClassID(), kVYRMassTransitTrainCID);
    const Uint16 versions[3] = {Uint16(saved[0] | saved[1] << 8), Uint16(saved[2] | saved[3] << 8),
                                Uint16(saved[4] | saved[5] << 8)};
    EXPECT_EQ(versions[0], 1);
    EXPECT_EQ(versions[1], 2);
    EXPECT_EQ(versions[2], 2);
    cKWRefPtr<cIKWUnknown> asked;
    EXPECT_TRUE(train->QueryInterface(kVYRTrainCID, asked.AsPPVoid()));
    EXPECT_FALSE(train->QueryInterface(kVYRMassTransitTrainCID, asked.AsPPVoid()))
        << "its own id names only its record";
    std::vector<Uint8> later = saved;
    later[0] = 2;
    cKWRefPtr<cTestMassTransit> refused(new cTestMassTransit());
    EXPECT_FALSE(file.LoadRecord(*refused, &later));
}

// Asks the module for each class by id and checks that the object made reports the same id.
TEST(TrainKinds, TheModuleMakesTrainsCarsAndTrailerVehiclesByClassId)
{
    for (const Uint32 classId :
         {kVYRTrainCarCID, kVYRTrainCID, kVYRTrailerVehicleCID, kVYRMassTransitTrainCID})
    {
        void* out = nullptr;
        ASSERT_TRUE(GetAutomataModuleDirector()->GetClassObject(classId, kKWSerializableObjectIID, &out))
            << std::hex << classId;
        // The returned pointer is the interface that was asked for by id, so the cast has to name
        // that same interface and not the concrete class.
        auto* made = static_cast<cIKWSerializableObject*>(out);
        EXPECT_EQ(made->GetClassID(), classId) << std::hex << classId;
        // A count of zero shows that the object came with a single reference, the one given to the
        // caller.
        EXPECT_EQ(made->Release(), 0u);
    }
}

// Bytes after the second are ignored, and an inverted pair is kept as stored: {5, 2, 9} reads as 5
// and 2. Putting the bounds in order is left to the draw, which takes such a pair as 2 to 5.
TEST(TrainKinds, ACarCountTuningShorterThanTwoBytesKeepsTheDefaults)
{
    const struct
    {
        std::vector<Uint8> stored; // empty: no property
        Uint8 low, high;
    } cases[] = {
        {{}, 0, 0}, {{7}, 0, 0}, {{2, 5}, 2, 5}, {{5, 2, 9}, 5, 2},
    };
    for (const auto& c : cases)
    {
        cKWPropertyHolder set;
        if (!c.stored.empty())
        {
            SetPropertyUint8Array(&set, 0x8a441c9c, c.stored);
            SetPropertyUint8Array(&set, 0xea441c97, c.stored);
        }
        sVYRTrainTuning tuning;
        tuning.Read(&set);
        for (const Uint8* pair : {tuning.carCounts, tuning.longCarCounts})
        {
            EXPECT_EQ(pair[0], c.low) << c.stored.size();
            EXPECT_EQ(pair[1], c.high) << c.stored.size();
        }
    }
}

namespace
{

// The same top speed for every driven train: the jitter's scale is taken once for the run.
cVYRPlayerDriveParams TrainDriveTable()
{
    cVYRPlayerDriveParams t;
    // Speeds are in units per millisecond, so a tick of 1000 at this speed covers 10 units.
    // Acceleration and braking are given per second instead.
    t.MaxSpeed = 0.01f;
    t.AccelPerSecond = 0.002f;
    t.DecelPerSecond = 0.004f;
    t.HitPoints = 100.0f;
    t.TrainDerailmentThrottleDuration = 10000.0f;
    t.TrainFullThrottlePitchMax = 5.0f;
    return t;
}

// A driven train with its front at x on the eastbound track, its body 10 long behind it.
class cDrivenTrainTest : public cTrainTest
{
protected:
    // Puts front, rear and centre in agreement: for x 40 they are 40, 30 and 35, on piece 40 / 16
    // = 2. A train on piece 0 gets no trail, as there is no piece behind it. The path is in place
    // before the controlled state is pushed.
    cKWRefPtr<cTestTrain> Driven(Float32 x, bool table = true)
    {
        cKWRefPtr<cTestTrain> train = Train(10.0f);
        train->hasTable = table;
        train->table = TrainDriveTable();
        const Sint32 cell = static_cast<Sint32>(x / 16.0f);
        train->SetPath(&pieces[cell], kEastbound, PathOf(cell), true);
        if (cell > 0)
            train->GetTrailHistory().push_back({&pieces[cell - 1], kEastbound});
        const Float32 front[3] = {x, 0.0f, 40.0f};
        train->SetPathPoint(front);
        train->SetRear(x - 10.0f, 40.0f);
        train->Place(x - 5.0f, 40.0f);
        train->Face(1.0f, 0.0f, 0.0f);
        train->AddListener(&events);
        EXPECT_TRUE(train->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        return train;
    }
    // The listener is taken off first, so events from the shutdown do not reach the recorder that
    // later cases read.
    void Done(cTestTrain& train)
    {
        train.RemoveListener(&events);
        train.Shutdown();
    }
    // Asks for three signs together: the collision state, the flag 0x08000000 and an event 11 with
    // value 1 recorded for this very train. A plain collision lacking one of them does not count
    // as a wreck.
    bool Wrecked(const cTestTrain& train) const
    {
        const bool told = std::count(events.events.begin(), events.events.end(),
                                     std::make_tuple(static_cast<cIVYRAutomaton*>(
                                                         const_cast<cTestTrain*>(&train)),
                                                     11u, 1u)) > 0;
        return train.GetCurrentStateId() == kVYRStateCollision && train.TestFlag(0x08000000) &&
               told;
    }
    cAutomataEventRecorder events;
};

} // namespace

// The command grows by the table's rate times the elapsed seconds. Four ticks of 250 make one
// second: 0.002 forward, or -0.004 back, as braking has the larger rate. With both pedals held the
// forward one decides.
TEST_F(cDrivenTrainTest, HeldPedalsAddToTheCommandAndReleasingThemClearsIt)
{
    const struct
    {
        const char* what;
        bool forward, back;
        int ticks;
        Float32 command;
    } cases[] = {
        {"forward for a second", true, false, 4, 0.002f},
        {"forward for two seconds", true, false, 8, 0.004f},
        {"back for a second", false, true, 4, -0.004f},
        {"forward wins over back", true, true, 4, 0.002f},
        {"neither", false, false, 4, 0.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTrain> train = Driven(40.0f);
        cVYRAutomatonControlledState& record = *train->Drive();
        record.mExtra = 0.5f;
        if (!c.forward && !c.back)
            EXPECT_TRUE(train->ProcessDriveInput(record, 250.0f));
        record.mExtra = 0.0f;
        // An on time of 0 counts as a held pedal and -1 as a released one. Control 0 is forward
        // and control 1 is back.
        record.mControls[0].mOnTime = c.forward ? 0.0f : -1.0f;
        record.mControls[1].mOnTime = c.back ? 0.0f : -1.0f;
        for (int i = 0; i < c.ticks; ++i)
            EXPECT_TRUE(train->ProcessDriveInput(record, 250.0f)) << c.what;
        EXPECT_NEAR(record.mExtra, c.command, 1e-7f) << c.what;
        Done(*train);
    }
    cKWRefPtr<cTestTrain> bare = Driven(40.0f, false);
    cVYRAutomatonControlledState& record = *bare->Drive();
    record.mControls[0].mOnTime = 0.0f;
    EXPECT_FALSE(bare->ProcessDriveInput(record, 1000.0f)) << "no table, no command";
    EXPECT_EQ(record.mExtra, 0.0f);
    Done(*bare);
}

// The distance of a tick decides how many steps it is cut into: 4.5 units take five, while 9 units
// are held to six, about 1.5 units each. A standing train still takes one step, so contacts are
// tested even then.
TEST_F(cDrivenTrainTest, ATickIsCutIntoAtMostSixSubStepsOfAboutAUnit)
{
    // Without a table the train keeps the speed of its ramp.
    const struct
    {
        Float32 distance;
        int steps;
    } cases[] = {{0.2f, 1}, {1.0f, 1}, {4.5f, 5}, {9.0f, 6}, {0.0f, 1}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTrain> train = Driven(40.0f, false);
        train->SetSpeedNow(c.distance / 100.0f);
        EXPECT_TRUE(train->UpdateDriven(100.0f)) << c.distance;
        EXPECT_EQ(train->contactTests, c.steps) << c.distance;
        EXPECT_TRUE(TrainNear(train->GetPathPoint(), 40.0f + c.distance, 0.0f, 40.0f))
            << c.distance;
        EXPECT_TRUE(TrainNear(train->Position(), 35.0f + c.distance, 0.0f, 40.0f)) << c.distance;
        EXPECT_NEAR(train->GetMeasuredSpeed(), c.distance / 100.0f, 1e-5f) << c.distance;
        // The controlled state carries its own copy of the rear point and the heading, which must
        // follow the train after the last sub-step.
        const cVYRAutomatonControlledState& record = *train->Drive();
        EXPECT_TRUE(TrainNear(record.mRearPoint, 30.0f + c.distance, 0.0f, 40.0f))
            << c.distance;
        EXPECT_TRUE(TrainNear(record.mHeading, 1.0f, 0.0f, 0.0f)) << c.distance;
        EXPECT_TRUE(TrainNear(record.mHeadingCopy, 1.0f, 0.0f, 0.0f)) << c.distance;
        Done(*train);
    }
}

// The step is 0.004 x 1000 = 4 units. From 62 the front passes the edge at 64 and ends at 66 on
// piece 4. From 126 it would pass the track's end at 128, so the train is removed, though
// UpdateDriven still returns true. Damage of 101 against 100 hit points keeps the train where it
// is.
TEST_F(cDrivenTrainTest, AtAPathsEndTheTrainRunsOntoTheNextSegmentOrLeavesAtADeadEnd)
{
    const struct
    {
        const char* what;
        Float32 from;
        Uint32 damage;
        Sint32 piece; // -1: removed
        Float32 to;
    } cases[] = {
        {"across a cell edge", 62.0f, 0, 4, 66.0f},
        {"within a cell", 40.0f, 0, 2, 44.0f},
        {"at the end of the track", 126.0f, 0, -1, 0.0f},
        {"a wreck stands still", 62.0f, 101, 3, 62.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTrain> train = Driven(c.from);
        train->SetSpeedNow(0.004f);
        train->Drive()->mThrottle[0] = 0.004f;
        train->Drive()->mDamage = c.damage;
        EXPECT_TRUE(train->UpdateDriven(1000.0f)) << c.what;
        EXPECT_EQ(train->IsRemoving(), c.piece < 0) << c.what;
        if (c.piece >= 0)
        {
            EXPECT_EQ(train->GetNetworkOccupant(), &pieces[c.piece]) << c.what;
            EXPECT_TRUE(TrainNear(train->GetPathPoint(), c.to, 0.0f, 40.0f)) << c.what;
        }
        Done(*train);
    }
}

// Each tick adds 1000 to the time at full speed. With a limit of 10000 the tenth tick only reaches
// it, and the eleventh passes it and wrecks the train. A limit of 0 is passed on the first tick. A
// train without cars goes on past the limit.
TEST_F(cDrivenTrainTest, AtFullSpeedTheSpeedJittersMoreAndMoreUntilTheTrainDerails)
{
    const struct
    {
        const char* what;
        int cars;
        Float32 duration;
        int derailsAt; // 0: never within 12 ticks
    } cases[] = {
        {"ten seconds", 1, 10000.0f, 11},
        {"without cars nothing derails", 0, 10000.0f, 0},
        {"no derailment time", 1, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        // A new train can be given the address of one already gone, so a wreck event left from an
        // earlier case could be taken for its own.
        events.events.clear();
        // Twelve ticks of at most about 10 units each end near 125 when started from 5, short of
        // the dead end at 128 that would remove the train.
        cKWRefPtr<cTestTrain> train = Driven(5.0f);
        train->table.TrainDerailmentThrottleDuration = c.duration;
        for (int i = 0; i < c.cars; ++i)
            Car(*train, 8.0f)->Face(1.0f, 0.0f, 0.0f);
        const Float32 top = train->table.MaxSpeed;
        train->SetSpeedNow(top);
        cVYRAutomatonControlledState& record = *train->Drive();
        record.mThrottle[0] = top;
        int derailed = 0;
        for (int tick = 1; tick <= 12 && !derailed; ++tick)
        {
            ASSERT_TRUE(train->UpdateDriven(1000.0f)) << c.what << " " << tick;
            if (Wrecked(*train))
            {
                derailed = tick;
                EXPECT_EQ(train->GetRumbleLevel(), 0.0f) << c.what;
                break;
            }
            EXPECT_FLOAT_EQ(train->GetFullThrottleTime(), 1000.0f * tick) << c.what;
            EXPECT_TRUE(train->IsDerailArmed()) << c.what;
            EXPECT_FLOAT_EQ(train->GetSpeed(), top) << c.what << ": the ramp stays at the top";
            // The throttle wavers around 0.9 of the top speed, and the width grows with time: at
            // tick 5 it is 0.5 x 0.1 x 0.01 = 0.0005 to either side. The ramp's own speed stays at
            // the top, so the jitter does not end the full throttle time.
            const Float32 spread =
                c.duration > 0.0f ? 1000.0f * tick / c.duration * 0.1f * top : 0.0f;
            EXPECT_TRUE(std::isfinite(record.mThrottle[0])) << c.what;
            EXPECT_LE(std::fabs(record.mThrottle[0] - 0.9f * top), spread + 1e-7f)
                << c.what << " " << tick;
            if (c.duration > 0.0f)
                EXPECT_FLOAT_EQ(train->GetRumbleLevel(), 2.0f * tick / 10.0f) << c.what;
        }
        EXPECT_EQ(derailed, c.derailsAt) << c.what;
        Done(*train);
    }
}

TEST_F(cDrivenTrainTest, BrakingAtFullSpeedStopsTheTimerAndDisarmsTheTrain)
{
    cKWRefPtr<cTestTrain> train = Driven(5.0f);
    Car(*train, 8.0f)->Face(1.0f, 0.0f, 0.0f);
    const Float32 top = train->table.MaxSpeed;
    train->SetSpeedNow(top);
    cVYRAutomatonControlledState& record = *train->Drive();
    record.mThrottle[0] = top;
    for (int tick = 0; tick < 3; ++tick)
        train->UpdateDriven(1000.0f);
    ASSERT_FLOAT_EQ(train->GetFullThrottleTime(), 3000.0f);
    record.mControls[1].mOnTime = 0.0f;
    // A short tick keeps the numbers checkable. Braking at 0.004 a second for 10 milliseconds
    // gives a command of -0.00004, which over the same 10 takes 0.0004 off the speed: 0.01 becomes
    // 0.0096. A tick of 1000 would have stopped the train at once.
    train->UpdateDriven(10.0f);
    EXPECT_EQ(train->GetFullThrottleTime(), 0.0f);
    EXPECT_FALSE(train->IsDerailArmed());
    EXPECT_FLOAT_EQ(record.mExtra, -0.00004f);
    EXPECT_NEAR(record.mThrottle[0], top - 10.0f * 0.00004f, 1e-7f);
    EXPECT_NEAR(train->GetSpeed(), top - 10.0f * 0.00004f, 1e-7f)
        << "the ramp follows the braked speed at once";
    for (int tick = 0; tick < 20; ++tick)
        train->UpdateDriven(1000.0f);
    EXPECT_FALSE(Wrecked(*train)) << "long after the derailment time";
    EXPECT_EQ(train->GetSpeed(), 0.0f) << "braked to a stop, not below";
    Done(*train);
}

// The car whose bend counts is the fifth or, in a shorter train, the last: index 2 of 3, 4 of 8, 0
// of 1. A bend at another car, even the last of eight, must not wreck the train.
TEST_F(cDrivenTrainTest, AnArmedTrainBentAtItsFifthCarOrItsLastMayDerail)
{
    const struct
    {
        int cars;
        int bent;
        bool mayDerail;
    } cases[] = {{3, 2, true}, {3, 1, false}, {8, 4, true}, {8, 7, false}, {8, 3, false},
                 {1, 0, true}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTrain> train = Driven(40.0f);
        // Puts the time limit out of reach, so a wreck here can come only from the bend.
        train->table.TrainDerailmentThrottleDuration = 1e9f;
        for (int i = 0; i < c.cars; ++i)
            Car(*train, 8.0f)->Face(i == c.bent ? -1.0f : 1.0f, 0.0f, 0.0f);
        train->Arm();
        int tick = 0;
        // A bend need not wreck the train on the first tick, so it gets up to 200. A case that
        // must not derail runs through all of them.
        while (tick < 200 && train->UpdateDriven(10.0f) && !Wrecked(*train))
            ++tick;
        EXPECT_EQ(Wrecked(*train), c.mayDerail) << c.cars << " cars, bent at " << c.bent;
        Done(*train);
    }
}

// Compares each model part with a fresh upright pose of the same automaton and measures the turn
// between them.
TEST_F(cDrivenTrainTest, AtFullSpeedTheTrainAndItsCarsShakeHarderUntilTheDerailmentTime)
{
    // Five degrees at the derailment time; the model's third axis stays where it was.
    const struct
    {
        const char* what;
        int seconds;
        bool shakes;
    } cases[] = {{"not yet at full speed", 0, false},
                 {"halfway", 5, true},
                 {"at the derailment time", 10, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTrain> train = Driven(60.0f);
        train->table.TrainDerailmentThrottleDuration = 10000.0f;
        std::vector<std::pair<cVYRAutomatonBase*, cTestModelInstance*>> parts{
            {train.get(), train->GiveModel()}};
        for (int i = 0; i < 2; ++i)
        {
            cTestCar* car = Car(*train, 8.0f);
            car->Face(1.0f, 0.0f, 0.0f);
            parts.emplace_back(car, car->GiveModel());
        }
        const Float32 top = train->table.MaxSpeed;
        train->SetSpeedNow(c.seconds > 0 ? top : 0.0f);
        train->Drive()->mThrottle[0] = c.seconds > 0 ? top : 0.0f;
        for (int i = 0; i < c.seconds; ++i)
            ASSERT_TRUE(train->UpdateDriven(1000.0f)) << c.what;
        ASSERT_FLOAT_EQ(train->GetFullThrottleTime(), 1000.0f * c.seconds) << c.what;
        // The widest turn allowed, in radians: after five of ten seconds it is 0.5 x 5 x
        // 0.0174533, about 0.044. At zero seconds it is 0, so the check after the loop then passes
        // only if no part turned at all.
        const Float32 most = c.seconds / 10.0f * 5.0f * 0.0174533f;
        // Gives the parts their upright pose first, because the shake turns whatever pose a part
        // already has.
        for (const auto& [automaton, part] : parts)
            automaton->ApplyModelTransform(*part);
        Float32 largest = 0.0f;
        for (int tick = 0; tick < 5; ++tick)
        {
            // No time passes in these updates, so five separate shakes are sampled at the same
            // strength.
            train->Update(0, 0.0f);
            for (const auto& [automaton, part] : parts)
            {
                cTestModelInstance upright(2, {-1, -1, -1, 1, 1, 1});
                automaton->ApplyModelTransform(upright);
                // The turn between the upright pose and the shaken one.
                Float32 turn[3][3] = {};
                // Multiplies the transposed upright rotation by the shaken one, which leaves just
                // the turn between them, free of the vehicle's own heading. The turn must lie in
                // the plane of the first two axes, so its angle can be read from the first column.
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        for (int k = 0; k < 3; ++k)
                            turn[i][j] += upright.transform.rotation[k][i] *
                                          part->transform.rotation[k][j];
                EXPECT_NEAR(turn[2][2], 1.0f, 1e-4f) << c.what;
                EXPECT_NEAR(turn[0][2], 0.0f, 1e-4f) << c.what;
                EXPECT_NEAR(turn[1][2], 0.0f, 1e-4f) << c.what;
                const Float32 angle = std::atan2(turn[1][0], turn[0][0]);
                EXPECT_LE(std::fabs(angle), most + 1e-4f) << c.what;
                largest = std::max(largest, std::fabs(angle));
                // The next tick shakes the upright pose again, not this one.
                automaton->ApplyModelTransform(*part);
            }
        }
        EXPECT_EQ(largest > most * 0.1f, c.shakes) << c.what;
        for (const auto& entry : parts)
            entry.first->ReleaseModels();
        Done(*train);
    }
}
