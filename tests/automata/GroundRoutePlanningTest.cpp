/*
 * Follows one car along a short street to check how its route is planned. ChooseRouteStep and
 * ChooseWanderStep pick the next piece and exit, FillPlannedPaths keeps a queue of such entries,
 * ChoosePath settles on the exact path of an entry, and NextPath moves the car on. Sides are
 * numbered 0 for -x, 1 for -z, 2 for +x and 3 for +z, and a car that leaves a piece by one side
 * enters the next by the opposite one. The car's path and queue refer to pieces, so they have to
 * be emptied before those pieces are destroyed.
 */
#include "automata/ground/VYRGroundTuning.h"
#include "city/VYRCityGlobals.h"
#include "tests/automata/GroundStandIns.h"

#include <gtest/gtest.h>

namespace
{

// Key of a planned entry: the transport type in the top byte, the entry side in bits 8 to 15 and
// the exit side in the lowest byte. Planned(3, 3) ends in 0x0303. Bits 16 to 23 stay 0, since a
// planned entry does not name a lane yet; ChoosePath finds that later.
Uint32 Planned(Uint32 entry, Uint32 exit)
{
    return kGroundCar << 24 | entry << 8 | exit;
}

// A street along +x on the cells (1, 1) to (4, 1), each piece from its -x side to its +x side.
class cGroundRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 256 units are 16 cells a side, which leaves room for the longer street of the look-ahead
        // test, up to cell 12, and for the empty cell (9, 9).
        city->SetCitySize(256.0f, 256.0f);
        city->map = &map;
        SetVYRCity(city);
        for (size_t i = 0; i < 4; ++i)
        {
            // Piece i stands on cell i + 1, so street[0] runs from x = 16 to 32 and street[1] from
            // 32 to 48. The ends meet, and z = 24 is the middle of the cell row.
            const Float32 x = 16.0f * static_cast<Float32>(i + 1);
            street[i].Path(PathKey(kGroundCar, 0, 2), {{x, 0, 24}, {x + 16, 0, 24}});
            map.Add(street[i]);
        }
        manager->SetDefaultTransportType(kGroundCar);
        manager->UseTrafficSimulator(&trips);
        car->manager = manager.get();
        car->SetLayer(3);
        // The tuning is global and the tests change its look-ahead and congestion penalty. Without
        // this reset one test would run with the values of another.
        VYRGetGroundTuning() = sVYRGroundTuning{};
    }
    void TearDown() override
    {
        // Path and queue are emptied while the street, the map and the city are still in place. A
        // test that puts its own local pieces there has to clear them itself, because its locals
        // are gone before TearDown runs.
        car->SetPath(nullptr, 0, nullptr, false);
        car->GetPlannedPaths().clear();
        manager->UseTrafficSimulator(nullptr);
        ClearVYRCity(city);
    }

    cGroundMap map;
    cGroundPiece street[4] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    cGroundTrips trips;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cVYRGroundAutomataManager> manager{new cVYRGroundAutomataManager()};
    cKWRefPtr<cGroundKind> car{new cGroundKind()};
};

} // namespace

TEST_F(cGroundRouteTest, KeepsTheLookaheadPlusOneEntriesAndBoundsALargeByte)
{
    car->SetPath(&street[0], PathKey(kGroundCar, 0, 2), nullptr, true);
    VYRGetGroundTuning().lookahead = 2;
    EXPECT_TRUE(car->FillPlannedPaths());
    // The piece the car stands on is entry 0, so a look-ahead of 2 makes three entries.
    ASSERT_EQ(car->GetPlannedPaths().size(), 3u);
    EXPECT_EQ(car->GetPlannedPaths()[1].piece.get(), &street[1]);
    EXPECT_EQ(car->GetPlannedPaths()[2].key, Planned(0, 2));

    // 255 would make the path search exponential: the queue stops at the bound.
    VYRGetGroundTuning().lookahead = 255;
    car->GetPlannedPaths().clear();
    // From the car's cell 4 to cell 12 there are nine pieces. That is enough for the kMaxLookahead
    // + 1 entries expected below as long as the constant is at most 8; a larger one needs a longer
    // street here.
    cGroundPiece more[8] = {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};
    for (cGroundPiece& piece : more)
    {
        const Float32 x = 16.0f * static_cast<Float32>(piece.cellX);
        // Two lanes on each piece: every planned entry has two candidates.
        piece.Path(PathKey(kGroundCar, 0, 2, 0), {{x, 0, 24}, {x + 16, 0, 24}});
        piece.Path(PathKey(kGroundCar, 0, 2, 1), {{x, 0, 25}, {x + 16, 0, 25}});
        map.Add(piece);
    }
    car->SetLayer(7);
    car->SetPath(&street[3], PathKey(kGroundCar, 0, 2), nullptr, true);
    car->FillPlannedPaths();
    // The count comes back already bounded, although the tuning still holds 255.
    EXPECT_EQ(car->GetLookaheadCount(), cVYRGroundAutomaton::kMaxLookahead);
    EXPECT_EQ(car->GetPlannedPaths().size(), cVYRGroundAutomaton::kMaxLookahead + 1u);
    car->GetPlannedPaths().clear();
    car->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cGroundRouteTest, RouteStepsEndWithTheUTurnAfterStraightAndTheNextSide)
{
    cGroundPiece end{5, 1};
    end.Path(PathKey(kGroundCar, 0, 0), {{80, 0, 24}, {80, 0, 20}});
    // A path by side 1 exists but must not be taken: on the final cell the search turns back
    // before it would try this side.
    end.Path(PathKey(kGroundCar, 0, 1), {{80, 0, 24}, {88, 0, 16}});
    map.Add(end);
    car->SetPath(&street[3], PathKey(kGroundCar, 0, 2), nullptr, true);
    car->GetCellRoute() = {{5, 1, 0}};
    // The previous entry leaves street[3] by side 2, which leads to cell (5, 1), the one cell left
    // in the route.
    cVYRPlannedPath previous{&street[3], PathKey(kGroundCar, 0, 2), 0};
    cVYRPlannedPath out;
    ASSERT_TRUE(car->ChooseRouteStep(&previous, &out));
    EXPECT_EQ(out.piece.get(), &end);
    EXPECT_EQ(out.key, Planned(0, 0)) << "straight (2), next (3), then the U-turn (0)";
    EXPECT_EQ(out.last, 1u);
    EXPECT_TRUE(car->GetCellRoute().empty());

    // Toward the next cell: the piece of the front cell with a path to it.
    car->GetCellRoute() = {{2, 1, 0}, {3, 1, 0}};
    previous = {&street[0], PathKey(kGroundCar, 0, 2), 0};
    ASSERT_TRUE(car->ChooseRouteStep(&previous, &out));
    EXPECT_EQ(out.piece.get(), &street[1]);
    EXPECT_EQ(out.key, Planned(0, 2));
    EXPECT_EQ(out.last, 0u);
    // From (2, 1) to (2, 2) is a step toward +z, side 3, and street[1] can be left by side 2
    // alone. Unlike on the final cell, no other exit is tried when a next cell is given.
    car->GetCellRoute() = {{2, 1, 0}, {2, 2, 0}};
    EXPECT_FALSE(car->ChooseRouteStep(&previous, &out)) << "no path toward +z";
    car->GetCellRoute().clear();
    EXPECT_FALSE(car->ChooseRouteStep(&previous, &out));
}

TEST_F(cGroundRouteTest, WanderStepsFollowTheTurnWeights)
{
    cGroundPiece corner{5, 1};
    corner.Path(PathKey(kGroundCar, 0, 3), {{80, 0, 24}, {88, 0, 32}});
    corner.Path(PathKey(kGroundCar, 0, 1), {{80, 0, 24}, {88, 0, 16}});
    map.Add(corner);
    cVYRPlannedPath previous{&street[3], PathKey(kGroundCar, 0, 2), 0};
    cVYRPlannedPath out;
    // All weights 0: the order is the drawn one and no exit counts, so a non-persistent
    // automaton looks on without ending its trip.
    ASSERT_TRUE(car->ChooseWanderStep(&previous, &out));
    // That exit 1 comes before exit 3 depends on the random order, so a further draw ahead of this
    // call can change the expected key.
    EXPECT_EQ(out.key, Planned(0, 1));
    EXPECT_EQ(out.last, 0u);

    // Weights that prefer straight on, where the corner has no path: the trip ends here.
    trips.counts.publishedTurns[0 * 4 + 2] = 9;
    // The weights lie in one flat table with four exits to each entry side, so entry 0 has the
    // elements 0 to 3. Exit 2 now weighs 9, exit 3 weighs 4 and exit 1 still 0.
    trips.counts.publishedTurns[0 * 4 + 3] = 4;
    ASSERT_TRUE(car->ChooseWanderStep(&previous, &out));
    EXPECT_EQ(out.piece.get(), &corner);
    EXPECT_EQ(out.last, 1u) << "non-persistent";
    EXPECT_EQ(trips.asked.back()[2], 4) << "layer 3 asks class 4";

    // Emptied so that the result of the previous call cannot pass for this one.
    out = {};
    // A lifespan makes the car persistent: the missing exit 2 no longer ends the trip, and the
    // choice goes on to exit 3, the other exit with a weight.
    car->SetLifespan(1);
    ASSERT_TRUE(car->ChooseWanderStep(&previous, &out));
    EXPECT_EQ(out.key, Planned(0, 3)) << "persistent: the next exit in the drawn order";
    EXPECT_EQ(out.last, 0u);

    // A real dead end: nothing across the exit. The back entry is flagged last.
    car->SetPath(&corner, PathKey(kGroundCar, 0, 3), nullptr, true);
    VYRGetGroundTuning().lookahead = 1;
    // Side 3 of the corner leads to cell (5, 2), where no piece stands, so the one entry asked for
    // beyond the corner cannot be found.
    EXPECT_FALSE(car->FillPlannedPaths());
    ASSERT_EQ(car->GetPlannedPaths().size(), 1u);
    EXPECT_EQ(car->GetPlannedPaths()[0].last, 1u);
    EXPECT_TRUE(car->FillPlannedPaths()) << "a last entry is not asked again";
    car->GetPlannedPaths().clear();
    car->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cGroundRouteTest, CardinalSidesNeedAStrictlyBetterDotAndSixTenths)
{
    cGroundPiece cross{6, 6};
    // The paths have no entry side (255) and share the same two points, so just the exit side in
    // their keys tells them apart.
    for (Uint8 exit = 0; exit < 4; ++exit)
        cross.Path(PathKey(kGroundCar, 255, exit), {{96, 0, 96}, {100, 0, 100}});
    map.Add(cross);
    car->SetPath(&cross, PathKey(kGroundCar, 255, 0), nullptr, true);
    const Float32 k = 0.70710678f;
    // The side with the largest dot product wins, and a later side must be strictly better. For
    // (k, 0, k) the sides 2 and 3 both reach 0.707, so 2 stays. In the fifth row the best is 0.55,
    // below 0.6: the call returns false, yet the side it found, 2, is still written.
    const struct
    {
        Float32 dir[3];
        bool needPath;
        Uint8 side;
        bool result;
    } cases[] = {
        {{k, 0, k}, false, 2, true},         {{-k, 0, -k}, false, 0, true},
        {{1, 0, 0}, false, 2, true},         {{0.5f, 0, 0.866f}, false, 3, true},
        {{0.55f, 0, 0.5f}, false, 2, false}, {{0, 0, -1}, true, 1, true},
    };
    for (const auto& c : cases)
    {
        Uint8 side = 0;
        EXPECT_EQ(car->PickCardinalSide(&cross, c.dir, &side, c.needPath), c.result) << c.dir[0];
        EXPECT_EQ(side, c.side) << c.dir[0] << " " << c.dir[2];
    }
    Uint8 side = 0;
    const Float32 south[3] = {0, 0, -1};
    // Direction -z is a perfect match for side 1, but with needPath set the side also needs a
    // path, and street[0] has one by side 2 only.
    EXPECT_FALSE(car->PickCardinalSide(&street[0], south, &side, true)) << "no path leaves by 1";
    car->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cGroundRouteTest, ChoosesPathsByDistanceAndCongestion)
{
    cGroundPiece lanes{5, 1};
    lanes.Path(PathKey(kGroundCar, 0, 2, 0), {{80, 0, 24}, {96, 0, 24}});
    lanes.Path(PathKey(kGroundCar, 0, 2, 1), {{80, 0, 26}, {96, 0, 26}});
    map.Add(lanes);
    auto& plan = car->GetPlannedPaths();
    plan.push_back({&lanes, Planned(0, 2), 0});
    // The start is 0.5 away from lane 0 at z = 24 and 1.5 away from lane 1 at z = 26, so distance
    // alone favours lane 0.
    const Float32 from[3] = {80, 0, 24.5f};
    Uint32 key = 0;
    Float32 cost = 0;
    ASSERT_TRUE(car->ChoosePath(0, from, &key, &cost));
    EXPECT_EQ(key, PathKey(kGroundCar, 0, 2, 0));
    EXPECT_FLOAT_EQ(cost, 0.5f);
    VYRGetGroundTuning().congestionPenalty = 1.0f;
    map.congestion[{&lanes, PathKey(kGroundCar, 0, 2, 0)}] = 3;
    ASSERT_TRUE(car->ChoosePath(0, from, &key, &cost));
    EXPECT_EQ(key, PathKey(kGroundCar, 0, 2, 1)) << "1.5 beats 0.5 + 3";

    // One candidate: neither the queue behind nor the congestion is looked at.
    plan.clear();
    plan.push_back({&street[0], Planned(0, 2), 0});
    // The lanes have no path from side 3 to side 3, so a search that went on to this entry would
    // find nothing. Likewise the congestion of 100 would show in the cost, which has to stay 0.
    plan.push_back({&lanes, Planned(3, 3), 0});
    map.congestion[{&street[0], PathKey(kGroundCar, 0, 2)}] = 100;
    const Float32 start[3] = {16, 0, 24};
    ASSERT_TRUE(car->ChoosePath(0, start, &key, &cost));
    EXPECT_EQ(key, PathKey(kGroundCar, 0, 2));
    EXPECT_FLOAT_EQ(cost, 0.0f);
    plan.clear();
}

TEST_F(cGroundRouteTest, NextPathMovesOnAndEndsTheTripAtALastEntry)
{
    car->SetPath(&street[0], PathKey(kGroundCar, 0, 2), nullptr, true);
    car->SetLifespan(2);
    // Without a look-ahead the queue holds only the piece just finished.
    EXPECT_FALSE(car->NextPath());
    EXPECT_TRUE(car->IsRemoving());
    // The failed call marked the car for removal and left its queue behind. Both are put back, as
    // the check after the next call reads the same mark.
    car->SetRemoving(false);
    car->GetPlannedPaths().clear();
    VYRGetGroundTuning().lookahead = 1;
    ASSERT_TRUE(car->NextPath());
    EXPECT_EQ(car->GetNetworkOccupant(), &street[1]);
    // Of the two calls so far just one has used up a life: 2 has become 1.
    EXPECT_EQ(car->GetLifespan(), 1u);
    EXPECT_FALSE(car->IsRemoving());

    car->GetPlannedPaths().clear();
    car->SetPath(&street[3], PathKey(kGroundCar, 0, 2), nullptr, true);
    EXPECT_FALSE(car->NextPath()) << "nothing beyond the last piece";
    EXPECT_TRUE(car->IsRemoving());
}

TEST_F(cGroundRouteTest, BeginsACellRouteOnThePieceOfItsFirstCell)
{
    cVYRCellRoute route = {{1, 1, 0}, {2, 1, 0}};
    EXPECT_FALSE(car->SetCellRoute({}, true, 0));
    ASSERT_TRUE(car->SetCellRoute(route, true, 0));
    EXPECT_TRUE(car->HasSpecialRoute());
    EXPECT_EQ(car->GetNetworkOccupant(), &street[0]);
    EXPECT_EQ(car->GetPathKey(), PathKey(kGroundCar, 0, 2));
    // The first cell is taken off the route once the car stands on it; what remains is the cell to
    // go to.
    ASSERT_EQ(car->GetCellRoute().size(), 1u);
    Float32 p[3];
    car->GetPosition(p);
    EXPECT_FLOAT_EQ(p[0], 16.0f);

    ASSERT_TRUE(car->SetCellRoute({{3, 1, 0}}, true, 0));
    car->GetPosition(p);
    // The piece on cell 3 runs from x = 48 to 64, so its middle is 56. With a next cell the car
    // stands at the start of the path instead, as at 16 above.
    EXPECT_FLOAT_EQ(p[0], 56.0f) << "a one-cell route stands at the middle";
    EXPECT_TRUE(car->HasReachedDestination());
    EXPECT_FALSE(car->SetCellRoute({{9, 9, 0}}, true, 0)) << "no piece there";
}

TEST_F(cGroundRouteTest, BeginningACellRouteInPlaceOnlyClearsThePlan)
{
    car->SetPath(&street[1], PathKey(kGroundCar, 0, 2), nullptr, true);
    // The car stands on cell (2, 1) while the route below starts at (1, 1). Had the route placed
    // it, it would be on street[0] at x = 16 and not still on street[1] at 40.
    car->Place(40, 0, 24);
    car->GetPlannedPaths().push_back({&street[2], PathKey(kGroundCar, 0, 2), 0});
    car->SetFlag(kVYRGroundFlagIgnorePaths, true);
    car->GetCellRoute() = {{1, 1, 0}, {2, 1, 0}};
    ASSERT_TRUE(car->BeginCellRoute(1));
    EXPECT_TRUE(car->GetPlannedPaths().empty());
    EXPECT_TRUE(car->HasSpecialRoute());
    EXPECT_FALSE(car->TestFlag(kVYRGroundFlagIgnorePaths));
    EXPECT_EQ(car->GetCellRoute().size(), 2u) << "the route stays whole";
    EXPECT_EQ(car->GetNetworkOccupant(), &street[1]);
    Float32 p[3];
    car->GetPosition(p);
    EXPECT_FLOAT_EQ(p[0], 40.0f);
    car->GetCellRoute().clear();
    EXPECT_TRUE(car->BeginCellRoute(1)) << "kept in place needs no route";
    // With 0 the car has to be put on the route's first cell, and an empty route has none.
    EXPECT_FALSE(car->BeginCellRoute(0));
}

TEST_F(cGroundRouteTest, ACellRouteStartsTowardItsNextCell)
{
    // A crossing on (2, 2) with one path toward each side; the next cell picks the exit.
    cGroundPiece crossing{2, 2};
    const Uint8 none = 255;
    // The path with exit 255 leads to none of the four sides and must be passed over; if it were
    // chosen, the lowest byte of the key would read 255. The remainder by 8 gives the paths
    // different starts, z = 40 to 43 and 47.
    for (const Uint8 exit : {Uint8{0}, Uint8{1}, Uint8{2}, Uint8{3}, none})
        crossing.Path(PathKey(kGroundCar, 0, exit),
                      {{32, 0, 40 + static_cast<Float32>(exit % 8)}, {48, 0, 40}});
    map.Add(crossing);
    // The exit follows from the cell numbers alone: no piece stands on (2, 3), (1, 2) or (3, 2),
    // and the route still begins.
    const struct
    {
        Uint8 x, z;
        Uint32 exit;
    } cases[] = {{2, 1, 1}, {2, 3, 3}, {1, 2, 0}, {3, 2, 2}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(car->SetCellRoute({{2, 2, 0}, {c.x, c.z, 0}}, true, 0));
        EXPECT_EQ(car->GetNetworkOccupant(), &crossing);
        EXPECT_EQ(car->GetPathKey() & 0xff, c.exit) << int(c.x) << "," << int(c.z);
        EXPECT_FALSE(car->HasReachedDestination());
        car->SetPath(nullptr, 0, nullptr, false);
    }
}

TEST_F(cGroundRouteTest, ADeadEndIsMarkedAndNotAskedAgain)
{
    car->SetPath(&street[3], PathKey(kGroundCar, 0, 2), nullptr, true);
    VYRGetGroundTuning().lookahead = 2;
    EXPECT_FALSE(car->FillPlannedPaths());
    ASSERT_EQ(car->GetPlannedPaths().size(), 1u);
    EXPECT_EQ(car->GetPlannedPaths().back().last, 1u);
    // A piece put beyond the end later is not found: the entry is no longer expanded.
    cGroundPiece beyond{5, 1};
    beyond.Path(PathKey(kGroundCar, 0, 2), {{80, 0, 24}, {96, 0, 24}});
    map.Add(beyond);
    // True although the queue is shorter than the look-ahead asks for: a queue that ends in a last
    // entry counts as filled.
    EXPECT_TRUE(car->FillPlannedPaths());
    EXPECT_EQ(car->GetPlannedPaths().size(), 1u);
}
