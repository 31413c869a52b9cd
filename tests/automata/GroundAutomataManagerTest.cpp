#include "automata/cVYRAutomatonLocation.h"
#include "automata/ground/VYRGroundTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYROccupant.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/networks/TestCityView.h"
#include "tests/util/FakeClock.h"

#include <gtest/gtest.h>

namespace
{

// An occupant of the city that stands on given cells.
class cWatchedOccupant : public cVYROccupant
{
public:
    // Not stored: a record keeps a null reference to it.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kKWSerializableObjectIID)
        {
            *out = nullptr;
            return false;
        }
        return cVYROccupant::QueryInterface(iid, out);
    }
    void GetCellRect(Sint32 (&rect)[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            rect[i] = cells[i];
    }
    void GetPosition(Float32 (&p)[3]) const override
    {
        // In metres, with the two stored numbers as x and z. At 16 m to a cell the default (80,
        // 112) is cell (5, 7), the middle of the default cell rectangle, so both ways of finding a
        // centre agree until a test moves one of them.
        p[0] = at[0];
        p[1] = 0;
        p[2] = at[1];
    }
    Sint32 cells[4] = {4, 6, 6, 8};
    Float32 at[2] = {80, 112};
};

// Registers every watch area it is offered as an attractor.
class cAttractorBook : public cAutomataControllersByName
{
public:
    bool AddAttractor(const char* name, cIVYROccupant* occupant, const Float32 (&)[3]) override
    {
        log.push_back(std::string("attract ") + name);
        return occupant != nullptr;
    }
    void RemoveAttractors(cIVYROccupant*) override { log.push_back("release"); }
};

class cWatchingManager : public cVYRGroundAutomataManager
{
public:
    void UseControllers(cIVYRAutomataControllerManager* controllers)
    {
        mControllerManager = controllers;
    }
};

class cModeView : public cTestCityView
{
public:
    Uint32 GetViewLevelValue() const override { return mode; }
    Uint32 mode = 1;
};

class cGroundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->SetCitySize(256.0f, 256.0f);
        city->map = &map;
        SetVYRCity(city);
        VYRSetCachedView3DWin(&view);
        manager->UseTrafficMap(&map);
        manager->UseTrafficSimulator(&trips);
        VYRGetGroundTuning() = sVYRGroundTuning{};
        for (Sint32 x = 0; x < 4; ++x)
            for (Sint32 z = 0; z < 4; ++z)
            {
                // x is the outer loop, so cell (x, z) has index x * 4 + z: pieces[5] is (1, 1) and
                // pieces[6] is (1, 2), as the tests below assume.
                pieces.push_back(std::make_unique<cGroundPiece>(x, z));
                map.Add(*pieces.back());
            }
    }
    void TearDown() override
    {
        // The manager lets go of the trips and the map before the global city goes. It is declared
        // last, so it is also the first member to be released.
        manager->UseTrafficSimulator(nullptr);
        manager->UseTrafficMap(nullptr);
        VYRSetCachedView3DWin(nullptr);
        ClearVYRCity(city);
    }

    cFakeClock clock;
    cGroundMap map;
    std::vector<std::unique_ptr<cGroundPiece>> pieces;
    cGroundTrips trips;
    cModeView view;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cVYRGroundAutomataManager> manager{new cVYRGroundAutomataManager()};
};

} // namespace

TEST_F(cGroundManagerTest, ScansTheViewWithinTheBudgetAndResumesAtTheCursor)
{
    manager->AddSpawnLayer(4);
    // Every cell read costs 2 ms of the work timer.
    map.onCellVisit = [this] { clock.AdvanceMilliseconds(2); };
    // Three cells at 2 ms use up the 6 ms, so the first tick reads (0, 0) to (2, 0) and leaves the
    // cursor on (3, 0). The second reads (3, 0), (0, 1) and (1, 1) and stops at (2, 1): x runs
    // fastest and wraps after four columns. The layer's time grows by 16 ms a tick even while a
    // scan is under way, which gives 32.
    manager->SpawnTick(16.0f);
    EXPECT_EQ(map.cellVisits, 3) << "stopped at 6 ms";
    EXPECT_EQ(manager->GetCurrentLayer(), 4u);
    EXPECT_EQ(manager->GetScanX(), 3);
    EXPECT_EQ(manager->GetScanZ(), 0);
    manager->SpawnTick(16.0f);
    EXPECT_EQ(map.cellVisits, 6);
    EXPECT_EQ(manager->GetScanX(), 2);
    EXPECT_EQ(manager->GetScanZ(), 1);
    EXPECT_FLOAT_EQ(manager->GetSpawnLayers()[0].accumulatedMs, 32.0f);

    // A view mode the layer does not run in drops the scan and the layer's time.
    view.mode = 2;
    manager->SpawnTick(16.0f);
    EXPECT_EQ(map.cellVisits, 6);
    EXPECT_EQ(manager->GetScanX(), -1);
    EXPECT_FLOAT_EQ(manager->GetSpawnLayers()[0].accumulatedMs, 0.0f);

    // Without the budget running out the whole view is one scan, which then ends.
    view.mode = 1;
    // With no callback the fake clock stands still, so the budget cannot run out and one tick
    // reads 4 * 4 = 16 cells. A finished scan leaves -1 in the cursor, the same mark as a dropped
    // one.
    map.onCellVisit = nullptr;
    map.cellVisits = 0;
    manager->SpawnTick(16.0f);
    EXPECT_EQ(map.cellVisits, 16);
    EXPECT_EQ(manager->GetScanX(), -1);
}

TEST_F(cGroundManagerTest, LayersRunInTheirViewModesOnly)
{
    const struct
    {
        Uint32 layer;
        Uint32 mode;
        bool runs;
    } cases[] = {{1, 1, true},  {5, 1, true},  {6, 1, false},  {6, 2, true},
                 {7, 2, false}, {10, 1, true}, {11, 1, false}, {0, 1, false}};
    for (const auto& c : cases)
    {
        view.mode = c.mode;
        EXPECT_EQ(manager->IsSpawnLayerInViewMode(c.layer), c.runs) << c.layer << " " << c.mode;
    }
}

TEST_F(cGroundManagerTest, SpawnsNothingAtARateOfZero)
{
    cGroundPiece& piece = *pieces[5];
    piece.Path(PathKey(kGroundCar, 0, 2), {{16, 0, 24}, {32, 0, 24}});
    manager->SetDefaultTransportType(kGroundCar);
    const Uint32 key = PathKey(kGroundCar, 0, 2);
    // Here 0 and 2 are the sides the path joins and 0.0f is the rate. The 250 ms go to the timer
    // of this piece, layer and key although nothing spawns, so the waiting time is kept.
    EXPECT_EQ(manager->SpawnOnPath(&piece, nullptr, 4, 250.0f, 0, 2, 0.0f, 1.0f), nullptr);
    EXPECT_EQ((map.timers[{&piece, 4, key}]), 250u) << "the path's timer grows";
    EXPECT_EQ(manager->GetAutomataCount(), 0u);
    // The rate is 2 here, so the refusal comes from the missing path between sides 1 and 3 and not
    // from the rate.
    EXPECT_EQ(manager->SpawnOnPath(&piece, nullptr, 4, 250.0f, 1, 3, 2.0f, 1.0f), nullptr)
        << "no path from that side";
}

TEST_F(cGroundManagerTest, TurnWeightsComeFromTheTripCountsOfTheLayersClass)
{
    manager->SetLayerOneClass(9);
    // The counts are a flat four by four table with the first side as the row. Turn 1 to 3 has 10
    // trips, and the factor 0.5 passed below makes its weight 5; the opposite turn has no trips
    // and stays 0.
    trips.counts.publishedTurns[1 * 4 + 3] = 10;
    const struct
    {
        Uint32 layer;
        Sint32 trafficClass;
    } cases[] = {{1, 9}, {2, 2}, {3, 4}, {4, 3}, {5, 5}, {6, 6}, {9, 7}, {10, 8}};
    for (const auto& c : cases)
    {
        Float32 weights[4][4];
        manager->BuildTurnWeights(pieces[6].get(), nullptr, c.layer, 0.5f, weights);
        EXPECT_FLOAT_EQ(weights[1][3], 5.0f) << c.layer;
        EXPECT_FLOAT_EQ(weights[3][1], 0.0f);
        ASSERT_FALSE(trips.asked.empty());
        EXPECT_EQ(trips.asked.back()[2], c.trafficClass) << c.layer;
        EXPECT_EQ(trips.asked.back()[0], 1);
        EXPECT_EQ(trips.asked.back()[1], 2);
    }
    // Layers without a traffic class get zero weights and cause no query, as the unchanged length
    // of the asked list shows. The array is not initialised here, so BuildTurnWeights has to write
    // the zeros itself.
    const size_t asked = trips.asked.size();
    for (Uint32 layer : {0u, 7u, 8u, 11u})
    {
        Float32 weights[4][4];
        manager->BuildTurnWeights(pieces[6].get(), nullptr, layer, 0.5f, weights);
        EXPECT_FLOAT_EQ(weights[1][3], 0.0f) << layer;
    }
    EXPECT_EQ(trips.asked.size(), asked);
}

TEST_F(cGroundManagerTest, DropsARequestAfterTheSixthFailedSearch)
{
    cKWRefPtr<cWatchedOccupant> target(new cWatchedOccupant());
    EXPECT_FALSE(manager->QueueSpawnRequest(0x4002, nullptr, 2, 0, 0, 0));
    ASSERT_TRUE(manager->QueueSpawnRequest(0x4002, target.get(), 2, 0, 0, 0x10));
    EXPECT_EQ(manager->GetSpawnRequests()[0].flags, 0x2000010u);
    manager->ProcessSpawnRequests(10.0f);
    EXPECT_EQ(map.nearSearches, 1) << "due at once";
    manager->ProcessSpawnRequests(999.0f);
    EXPECT_EQ(map.nearSearches, 1) << "a second apart";
    // The first search came at once, so five of these six ticks bring the total to six. That
    // failure drops the request, and the last tick finds an empty queue.
    for (int i = 0; i < 6; ++i)
        manager->ProcessSpawnRequests(1000.0f);
    EXPECT_EQ(map.nearSearches, 6);
    EXPECT_TRUE(manager->GetSpawnRequests().empty());

    ASSERT_TRUE(manager->QueueSpawnRequest(0x4002, target.get(), 2, 0, 0, 0));
    manager->OnOccupantRemoved(target.get());
    EXPECT_TRUE(manager->GetSpawnRequests().empty()) << "its object went away";
}

TEST_F(cGroundManagerTest, TripsToAnObjectComeFromARingOfPiecesAndPlacedAutomataFromBesideIt)
{
    cKWRefPtr<cWatchedOccupant> target(new cWatchedOccupant());
    const struct
    {
        Uint8 mode, side;
        std::pair<Sint32, Sint32> reach;
    } cases[] = {{0, 0, {2, 0}}, {0, 3, {5, 3}}, {1, 3, {1, 0}}, {2, 0, {1, 0}}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(manager->QueueSpawnRequest(0x4002, target.get(), 1, c.mode, c.side, 0));
        manager->ProcessSpawnRequests(10.0f);
        // In the two rows with mode 0 the reach is side + 2 and side, so side 3 gives (5, 3). The
        // int casts make the Uint8 values print as numbers and not as characters.
        EXPECT_EQ(map.nearReach, c.reach) << int(c.mode) << " " << int(c.side);
        manager->OnOccupantRemoved(target.get());
    }
}

TEST_F(cGroundManagerTest, WatchAreasKeepTrafficAwayFollowAndExpire)
{
    cKWRefPtr<cWatchedOccupant> target(new cWatchedOccupant());
    target->cells[0] = target->cells[2] = 9;
    target->cells[1] = target->cells[3] = 9;
    manager->AddWatchArea(target.get(), 0, 1200);
    const cVYRWatchArea& area = manager->GetWatchAreas().front();
    EXPECT_EQ(area.inner[0], 9);
    EXPECT_EQ(area.inner[2], 9);
    EXPECT_EQ(area.outer[1], 9);
    EXPECT_EQ(area.outer[3], 9);
    // Membership is a set of bits, 1 for the inner rectangle and 2 for the outer one: 3 is inside
    // both, 2 in the outer one alone, 0 outside.
    EXPECT_EQ(manager->GetWatchAreaMembership(9, 9), 3u);
    EXPECT_EQ(manager->GetWatchAreaMembership(10, 9), 0u);

    cKWRefPtr<cWatchedOccupant> wide(new cWatchedOccupant());
    manager->AddWatchArea(wide.get(), 2, 5000);
    Sint32 x = 0;
    Sint32 z = 0;
    ASSERT_TRUE(manager->GetLastWatchAreaCentre(x, z));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(z, 7);
    EXPECT_EQ(manager->GetWatchAreaMembership(7, 7), 2u) << "outer only";
    EXPECT_EQ(manager->GetWatchAreaMembership(6, 8), 3u);

    // Updates come at most every 500 ms; the centre follows the object.
    manager->UpdateWatchAreas(1000);
    // The cell rectangle stays as it was, so the new centre comes from the position: 160 / 16 =
    // 10. The call at 1400 is 400 ms after the last update and changes nothing; the one at 1500 is
    // exactly 500 ms after it and counts.
    wide->at[0] = 160;
    manager->UpdateWatchAreas(1400);
    EXPECT_EQ(manager->GetWatchAreas().back().centreX, 5);
    manager->UpdateWatchAreas(1500);
    EXPECT_EQ(manager->GetWatchAreas().back().centreX, 10);
    manager->UpdateWatchAreas(2600);
    EXPECT_EQ(manager->GetWatchAreas().size(), 1u) << "the first expired";
    // The argument of UpdateWatchAreas is a clock reading, and an accepted call takes off the time
    // since the last accepted one: 1000, then 500, then 1100, which leaves 2400. The skipped 400
    // ms are not lost, as they are part of the 500.
    EXPECT_EQ(manager->GetWatchAreas().front().remainingMs, 5000u - 1000 - 500 - 1100);
}

TEST_F(cGroundManagerTest, RecordKeepsWatchAreasAndReadsTheOlderVersion)
{
    cScratchSaveFile file;
    manager->AddSpawnLayer(4);
    manager->AddSpawnLayer(9);
    manager->SetDefaultTransportType(3);
    cKWRefPtr<cWatchedOccupant> target(new cWatchedOccupant());
    manager->AddWatchArea(target.get(), 2, 700);
    manager->SpawnTick(1.0f);
    ASSERT_EQ(manager->GetCurrentLayer(), 4u);
    const std::vector<Uint8> saved = file.SaveRecord(*manager);
    EXPECT_EQ(saved[0] | saved[1] << 8, 3);

    cKWRefPtr<cVYRGroundAutomataManager> back(new cVYRGroundAutomataManager());
    back->AddSpawnLayer(4);
    back->AddSpawnLayer(9);
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_EQ(back->GetCurrentLayer(), 4u);
    ASSERT_EQ(back->GetWatchAreas().size(), 1u);
    EXPECT_EQ(back->GetWatchAreas().front().outer[2], 7);
    EXPECT_EQ(back->GetWatchAreas().front().remainingMs, 700u);
    EXPECT_EQ(file.SaveRecord(*back), saved);

    // Version 2 ends after the current layer.
    const size_t areas = 2 + 4 + 4 * 11 + 4 + 1 + 4;
    // The watch-area block is 59 bytes: a 2-byte version, a 4-byte count and 53 bytes for the one
    // area. Without it, and with 2 in the low version byte, the rest is a record of the older
    // form.
    std::vector<Uint8> older(saved.begin(), saved.end() - static_cast<std::ptrdiff_t>(areas));
    older[0] = 2;
    cKWRefPtr<cVYRGroundAutomataManager> old(new cVYRGroundAutomataManager());
    ASSERT_TRUE(file.LoadRecord(*old, &older, true));
    EXPECT_TRUE(old->GetWatchAreas().empty());

    std::vector<Uint8> bad = saved;
    bad[0] = 4;
    EXPECT_FALSE(file.LoadRecord(*old, &bad)) << "another version";
    bad = saved;
    const size_t at = saved.size() - areas;
    ASSERT_EQ(bad[at], 1u);
    bad[at] = 2;
    EXPECT_FALSE(file.LoadRecord(*old, &bad)) << "another watch-area version";
    bad = saved;
    bad[at + 2] = 2;
    EXPECT_FALSE(file.LoadRecord(*old, &bad)) << "two areas where one is";
    // The 2 from the step before is still in the low byte, so the count reads 0x7f000002. It has
    // to be refused before it is used as a size.
    bad[at + 5] = 0x7f;
    EXPECT_FALSE(file.LoadRecord(*old, &bad)) << "a huge count allocates nothing";
}

TEST(GroundWatchAreas, RegisterAsAttractorsAndLeaveWithTheirArea)
{
    cAttractorBook book;
    cKWRefPtr<cWatchingManager> manager(new cWatchingManager());
    manager->UseControllers(&book);
    cKWRefPtr<cWatchedOccupant> target(new cWatchedOccupant());
    // Radius 1 registers under the name traffic_accident_2. The 100 ms are over when the update at
    // 600 comes, which is also later than the 500 ms between updates, so that one call drops the
    // area and releases its attractor.
    manager->AddWatchArea(target.get(), 1, 100);
    ASSERT_EQ(manager->GetWatchAreas().size(), 1u);
    EXPECT_TRUE(manager->GetWatchAreas().front().registered);
    EXPECT_EQ(book.log, std::vector<std::string>{"attract traffic_accident_2"});
    manager->UpdateWatchAreas(600);
    EXPECT_TRUE(manager->GetWatchAreas().empty());
    EXPECT_EQ(book.log.back(), "release");
    manager->UseControllers(nullptr);
}

TEST_F(cGroundManagerTest, CrimeSpawnsThinOutTheirOwnLayerAndNeedARoomUnderTheLimit)
{
    cGroundPiece& piece = *pieces[5];
    piece.Path(PathKey(kGroundCar, 0, 2), {{16, 0, 24}, {32, 0, 24}});
    std::vector<cKWRefPtr<cGroundKind>> onPiece;
    // Layer 3 stands among the others to show that the thinning counts layer 8 alone: entry 0 is
    // the one kept, entry 1 is not concerned, and entries 2 and 3 go.
    for (Uint32 layer : {8u, 3u, 8u, 8u})
    {
        onPiece.emplace_back(new cGroundKind());
        onPiece.back()->SetLayer(layer);
        onPiece.back()->SetPath(&piece, PathKey(kGroundCar, 0, 2), nullptr, true);
    }
    // No crime spawn factor: a limit of 0, every layer-8 automaton past the first goes.
    EXPECT_FALSE(manager->SpawnCrimeAutomaton(&piece, map.FindPiece(&piece), 1.0f, 2, 0));
    const bool removing[] = {false, false, true, true};
    for (size_t i = 0; i < onPiece.size(); ++i)
    {
        EXPECT_EQ(onPiece[i]->IsRemoving(), removing[i]) << i;
        onPiece[i]->SetPath(nullptr, 0, nullptr, false);
    }
}

TEST_F(cGroundManagerTest, RemovesOneOfThePiecesAutomataThatMayGo)
{
    cGroundPiece& piece = *pieces[5];
    piece.Path(PathKey(kGroundCar, 0, 2), {{16, 0, 24}, {32, 0, 24}});
    manager->SetDefaultTransportType(kGroundCar);
    std::vector<cKWRefPtr<cGroundKind>> onPiece;
    // Three of the four have to stay: the first is not self-controlled, the second has the
    // emergency flag and the third the drive-state flag. With one candidate left, the random
    // choice has a fixed result.
    for (Uint32 flags :
         {0u, kVYRAutomatonFlagSelfControl | kVYRAutomatonFlagEmergency,
          kVYRAutomatonFlagSelfControl | kVYRGroundFlagDriveState, kVYRAutomatonFlagSelfControl})
    {
        onPiece.emplace_back(new cGroundKind());
        onPiece.back()->SetFlag(flags, true);
        onPiece.back()->SetPath(&piece, PathKey(kGroundCar, 0, 2), nullptr, true);
    }
    manager->RemoveRandomAutomaton(map.FindPiece(&piece), 2);
    EXPECT_FALSE(onPiece[3]->IsRemoving()) << "another transport type";
    manager->RemoveRandomAutomaton(map.FindPiece(&piece), kGroundCar);
    for (size_t i = 0; i < onPiece.size(); ++i)
    {
        EXPECT_EQ(onPiece[i]->IsRemoving(), i == 3) << i;
        onPiece[i]->SetPath(nullptr, 0, nullptr, false);
    }
}

TEST_F(cGroundManagerTest, PlansATripAndStartsTheAutomatonOnItsRoute)
{
    for (Sint32 x = 1; x <= 3; ++x)
    {
        const Float32 at = 16.0f * static_cast<Float32>(x);
        pieces[static_cast<size_t>(x * 4 + 1)]->Path(PathKey(kGroundCar, 0, 2),
                                                     {{at, 0, 24}, {at + 16, 0, 24}});
    }
    cGroundPathFinder finder;
    finder.route = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    trips.finder = &finder;
    manager->SetLayerOneClass(2);
    manager->SetDefaultTransportType(kGroundCar);
    cKWRefPtr<cGroundKind> car(new cGroundKind());
    car->manager = manager.get();
    car->SetOccupantType(kVYRVehicleOccupantType);
    car->SetFlag(kVYRGroundFlagIgnorePaths | kVYRAutomatonFlagStopped, true);
    cKWRefPtr<cWatchedOccupant> home(new cWatchedOccupant());
    const Float32 work[3] = {60, 0, 20};
    // The last two arguments are the flags to set on the automaton and the least number of route
    // cells. Three cells meet a minimum of 3; the same route is refused further down for a minimum
    // of 4.
    ASSERT_TRUE(manager->SetUpAutomaton(car.get(), cVYRAutomatonLocation(home.get()),
                                        cVYRAutomatonLocation(work), 0x100000, 3));
    EXPECT_EQ(finder.origin, (std::array<Sint32, 4>{4, 6, 6, 8}));
    // A bare position becomes a rectangle of one cell: 60 / 16 gives 3 and 20 / 16 gives 1. The
    // occupant at the other end gives its whole cell rectangle.
    EXPECT_EQ(finder.destination, (std::array<Sint32, 4>{3, 1, 3, 1}));
    EXPECT_EQ(finder.travelTypes, 1u << 2);
    EXPECT_EQ(finder.flags, 0x13u);
    EXPECT_EQ(finder.searchKind, 3u);
    EXPECT_TRUE(car->HasSpecialRoute());
    EXPECT_TRUE(car->TestFlag(0x100000));
    EXPECT_FALSE(car->TestFlag(kVYRGroundFlagIgnorePaths | kVYRAutomatonFlagStopped));
    EXPECT_EQ(car->GetNetworkOccupant(), pieces[5].get());
    // The car starts on the first cell of the route, so two of the three are left to drive.
    EXPECT_EQ(car->GetCellRoute().size(), 2u);
    EXPECT_FLOAT_EQ(car->target[0], 60.0f) << "the trip's target is its destination";
    EXPECT_FLOAT_EQ(car->target[2], 20.0f);
    EXPECT_EQ(car->targetOrigin, home.get());

    // Shorter than asked for, or not found: no trip.
    cKWRefPtr<cGroundKind> other(new cGroundKind());
    other->manager = manager.get();
    other->SetOccupantType(kVYRPedestrianOccupantType);
    EXPECT_FALSE(manager->SetUpAutomaton(other.get(), cVYRAutomatonLocation(home.get()),
                                         cVYRAutomatonLocation(work), 0, 4));
    finder.result = 0;
    EXPECT_FALSE(manager->SetUpAutomaton(other.get(), cVYRAutomatonLocation(home.get()),
                                         cVYRAutomatonLocation(work), 0, 1));
    // The finder succeeds again and the minimum is 1, so this refusal comes from the occupant
    // type.
    finder.result = 1;
    cKWRefPtr<cGroundKind> plain(new cGroundKind());
    EXPECT_FALSE(manager->SetUpAutomaton(plain.get(), cVYRAutomatonLocation(home.get()),
                                         cVYRAutomatonLocation(work), 0, 1))
        << "neither a vehicle nor a pedestrian";
    car->SetPath(nullptr, 0, nullptr, false);
    other->SetPath(nullptr, 0, nullptr, false);
    trips.finder = nullptr;
}
