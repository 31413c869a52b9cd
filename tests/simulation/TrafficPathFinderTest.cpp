/*
 * Runs the path finder over small road networks laid by hand or at random, and checks its answer,
 * cost and route. A test sets its tunables before calling Traffic(), then lays roads, and takes a
 * prepared finder from CarSearch. FindPath answers 0 for no route, 1 for a route found and 2 for a
 * search stopped by its time budget, which a further call continues. Larger networks are checked
 * against a plain search written here, which shares the simulator's cell data but none of the
 * finder's code.
 */
#include "city/cVYRZurGrid.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <cmath>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

namespace
{

class TrafficPathFinder : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        // Runs after the base class has set up. Tests that want the other setting call it again
        // with true before Traffic().
        RouteTunables();
    }
    // The steps of the finder's route as (x, z, code).
    std::vector<std::tuple<int, int, int>> Route(cVYRTrafficPathFinder& finder)
    {
        std::vector<Uint8> record;
        Uint32 types = 0;
        // The route passes through the packed record and back out of the iterator, so a fault in
        // writing or reading it would show here as well.
        finder.BuildPathRecord(record, types);
        std::vector<std::tuple<int, int, int>> steps;
        cVYRPathIterator it;
        it.Begin(record);
        cVYRPathStep step;
        while (it.Next(step))
            steps.emplace_back(step.x, step.z, step.code);
        return steps;
    }
};

// The least cost from the origin's start cells to a state at or beside the destination, over the
// cells' car turns, as a plain search over (cell, entry side) states.
Float32 _FinderReferenceCost(cVYRTrafficSimulator& t, Sint32 ox, Sint32 oz, Sint32 dx, Sint32 dz)
{
    // Directions are 0 for -x, 1 for -z, 2 for +x and 3 for +z, so the opposite of d is (d + 2) &
    // 3.
    constexpr Sint32 kX[4] = {-1, 0, 1, 0};
    constexpr Sint32 kZ[4] = {0, -1, 0, 1};
    // A state is (x * 64 + z) * 4 + entry side. The side is part of it because the turns open to a
    // car depend on where it came in. Infinity marks a state not reached yet.
    std::vector<Float32> best(64 * 64 * 4, INFINITY);
    using cEntry = std::pair<Float32, Sint32>;
    // std::greater turns the queue round, so that the cheapest entry is on top.
    std::priority_queue<cEntry, std::vector<cEntry>, std::greater<cEntry>> open;
    // A trip may begin in the origin's cell or in one of its four neighbours, at no cost. Those
    // without a road for cars are passed over, and so are entry sides from which no turn leads on.
    const Sint32 starts[5][2] = {{ox, oz}, {ox - 1, oz}, {ox + 1, oz}, {ox, oz - 1}, {ox, oz + 1}};
    for (const auto& s : starts)
        if (t.IsInsideCity(s[0], s[1]) && t.FindCellClassEntry(1, s[0], s[1]))
            for (Sint32 e = 0; e < 4; ++e)
                if ((t.GetCellConnection(s[0], s[1]).turnMask[1] >> (4 * e)) & 0xF)
                {
                    const Sint32 state = (s[0] * 64 + s[1]) * 4 + e;
                    best[state] = 0.0f;
                    open.emplace(0.0f, state);
                }
    while (!open.empty())
    {
        const auto [g, state] = open.top();
        open.pop();
        // A state is queued again when a cheaper way to it turns up, and the older entry stays in
        // the queue. This drops it when it comes to the top.
        if (g > best[state])
            continue;
        // Undoes the packing: state 808 is 202 * 4 + 0, and 202 is 3 * 64 + 10, so cell (3, 10)
        // entered from side 0.
        const Sint32 x = state / 4 / 64;
        const Sint32 z = state / 4 % 64;
        const Sint32 e = state % 4;
        // The goal is tested when a state leaves the queue, not when it enters. Steps do not cost
        // less than 0, so by then no cheaper way to it can remain.
        if (std::abs(x - dx) + std::abs(z - dz) <= 1)
            return g;
        // The mask has four bits for an entry side, one for each exit. For side 2 they are bits 8
        // to 11.
        const Uint16 exits = (t.GetCellConnection(x, z).turnMask[1] >> (4 * e)) & 0xF;
        for (Sint32 d = 0; d < 4; ++d)
        {
            const Sint32 nx = x + kX[d];
            const Sint32 nz = z + kZ[d];
            const sVYRTrafficCellNode* node =
                t.IsInsideCity(nx, nz) ? t.FindCellClassEntry(1, nx, nz) : nullptr;
            if (!(exits & (1u << d)) || !node)
                continue;
            // A step is charged for the cell it enters, by that cell's network type and
            // congestion. The start cell itself costs nothing.
            const Float32 volume = t.GetModeVolumeGrid(1)->GetValue(nx, nz);
            const Float32 step = VYRTrafficMinutesPerCell(1, node->networkType) *
                                 VYRTrafficCongestionSpeed(volume * node->costFactor);
            // A move in +x, direction 2, enters the next cell through its -x side, 0.
            const Sint32 next = (nx * 64 + nz) * 4 + ((d + 2) & 3);
            if (g + step < best[next])
            {
                best[next] = g + step;
                open.emplace(g + step, next);
            }
        }
    }
    // A cost found is 0 or more, so a negative value can stand for no route.
    return -1.0f;
}

} // namespace

TEST_F(TrafficPathFinder, SearchesAnswerNoRouteFoundOrStopped)
{
    Traffic();
    RoadAlongX(2, 40, 10);
    struct sCase
    {
        const char* what;
        Sint32 ox, oz, dx, dz;
        Uint32 answer;
        Float32 cost;
    };
    // The road covers x = 2 to 40 at z = 10. The search may start at 3, beside the origin, and end
    // at 29, beside the destination: 26 steps of cost 1. With origin and destination in one cell,
    // a start cell is already a goal, so the cost is 0.
    const sCase cases[] = {
        {"along the road", 2, 10, 30, 10, 1, 26.0f},
        {"no road at the origin", 2, 20, 30, 10, 0, 0.0f},
        {"a destination off the road", 2, 10, 30, 20, 0, 0.0f},
        {"a destination holding the origin ends at once", 12, 10, 12, 10, 1, 0.0f},
    };
    for (const sCase& c : cases)
    {
        cVYRTrafficPathFinder& finder = CarSearch(c.ox, c.oz, c.dx, c.dz);
        EXPECT_EQ(finder.FindPath(), c.answer) << c.what;
        if (c.answer == 1)
        {
            EXPECT_NEAR(finder.GetCost(), c.cost, 1e-3) << c.what;
            EXPECT_EQ(finder.GetAssignedTrips(), 10u) << c.what;
            EXPECT_EQ(finder.GetResultTravelType(), 1u) << c.what;
        }
    }
    // The route reads back as the cells from a start beside the origin to the one beside the
    // destination, all by car.
    cVYRTrafficPathFinder& finder = CarSearch(2, 10, 30, 10);
    ASSERT_EQ(finder.FindPath(), 1u);
    const auto route = Route(finder);
    // Cells 3 to 29 with both ends counted, one more than the 26 steps paid for.
    ASSERT_EQ(route.size(), 27u);
    EXPECT_EQ(route.front(), std::make_tuple(3, 10, 1));
    EXPECT_EQ(route.back(), std::make_tuple(29, 10, 1));
    Uint32 x = 0, z = 0;
    // The result cell is the destination itself, not the last road cell, 29.
    finder.GetResultCell(x, z);
    EXPECT_EQ(x, 30u);
    EXPECT_EQ(z, 10u);
    EXPECT_TRUE(finder.IsRouteStillValid());
}

TEST_F(TrafficPathFinder, AStoppedSearchGoesOnWithItsNodes)
{
    Traffic();
    RoadAlongX(0, 63, 10);
    Float32 untimed = 0.0f;
    {
        cVYRTrafficPathFinder& finder = CarSearch(0, 10, 63, 10);
        ASSERT_EQ(finder.FindPath(), 1u);
        untimed = finder.GetCost();
    }
    {
        // Every reading of the clock is 2 ms past the last.
        clock.SetStep(2000000);
        cVYRTrafficPathFinder& finder = CarSearch(0, 10, 63, 10);
        // A budget of 1 ms is used up by the clock's next 2 ms step, so the search is interrupted
        // again and again.
        finder.SetTimeBudget(1);
        Uint32 answer = 0;
        int calls = 0;
        // The limit on calls turns a search that makes no headway into a failed test instead of an
        // endless loop.
        while ((answer = finder.FindPath()) == 2 && calls < 10000)
        {
            EXPECT_TRUE(finder.IsResumePending());
            ++calls;
        }
        EXPECT_GT(calls, 0);
        EXPECT_EQ(answer, 1u);
        // The same cost as in one go: nodes kept between calls are neither lost nor charged twice.
        EXPECT_FLOAT_EQ(finder.GetCost(), untimed);
        clock.SetStep(0);
        // Cancelled, the next search starts over.
        finder.SetTimeBudget(0);
        EXPECT_EQ(finder.FindPath(), 1u);
        EXPECT_FLOAT_EQ(finder.GetCost(), untimed);
    }
}

TEST_F(TrafficPathFinder, OfTwoEqualRoutesTheOneInTheOpenListFirstWins)
{
    Traffic();
    // From (10, 10) west round (9, 12) or east round (11, 12) to (10, 12).
    Road(10, 10, {0, 2});
    // The list names the sides a cell is open to. {2, 3} is a bend between +x and +z, and {1}
    // below is a dead end open towards -z.
    Road(9, 10, {2, 3});
    Road(11, 10, {0, 3});
    Road(9, 11, {1, 3});
    Road(11, 11, {1, 3});
    Road(9, 12, {1});
    Road(11, 12, {1});
    cVYRTrafficPathFinder& finder = CarSearch(10, 10, 10, 12);
    ASSERT_EQ(finder.FindPath(), 1u);
    ASSERT_NE(finder.GetResult(), nullptr);
    // Both (9, 10) and (11, 10) are start cells, and from either it takes two steps to a cell
    // beside (10, 12). At this equal cost of 2 the western end has to come out, so a change in how
    // ties are broken shows here.
    EXPECT_EQ(finder.GetResult()->x, 9);
    EXPECT_NEAR(finder.GetCost(), 2.0f, 1e-4);
}

TEST_F(TrafficPathFinder, ADestinationBeyondTheEdgeIsReachedThroughTheNodeBeyondIt)
{
    SetPropertyFloat32(Tunables(), 0x4a678060, 1.0f);
    Traffic();
    // Cars cannot stop on a highway, so the last cell is no goal: the step beyond it is.
    for (Sint32 x = 50; x <= 63; ++x)
        Road(x, 20, {0, 2}, 1u << 2);
    // The city ends at x = 63, so the destination lies one cell outside it.
    cVYRTrafficPathFinder& finder = CarSearch(50, 20, 64, 20);
    ASSERT_EQ(finder.FindPath(), 1u);
    EXPECT_EQ(finder.GetResult()->x, 64);
    // Bit 31 of the key marks the node beyond the edge, which has no cell of its own in the city.
    EXPECT_EQ(finder.GetResult()->key >> 31, 1u);
    // Twelve cells from the start beside the origin, and the remaining estimate of one.
    EXPECT_NEAR(finder.GetCost(), 13.0f, 1e-3);
    const auto route = Route(finder);
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(std::get<0>(route.back()), 64);
}

TEST_F(TrafficPathFinder, TransitTypesStopInAStrikeAndBadCostsAreImpassable)
{
    // The array is indexed by travel type. Entry 1, for cars, is NaN; it must go in before
    // Traffic() is called.
    SetPropertyFloat32Array(Tunables(), 0xa92356bc, {0, NAN, 0, 0, 0, 0, 0, 0, 0});
    Traffic();
    RoadAlongX(2, 20, 10);
    // A NaN start cost places no start node.
    EXPECT_EQ(CarSearch(2, 10, 15, 10).FindPath(), 0u);
    cVYRTrafficPathFinder& bus = CarSearch(2, 10, 15, 10);
    // Cars have to be taken out first. The mask has one bit for a travel type, so 0x4 allows type
    // 2 alone, whose start cost is a usable 0.
    bus.ClearTravelTypes();
    bus.AllowTravelTypes(0x4, true);
    EXPECT_EQ(bus.FindPath(), 1u);
    // On strike only walking, cars and types 4 and 5 are left.
    SetTransitFunding(0.0f);
    traffic->SetTransitRidership(100000);
    // Sends new months until the strike begins. The limit of 200 lets the assertion below fail if
    // it does not.
    for (int month = 0; month < 200 && traffic->GetTransitStrikeState() != 1; ++month)
        SendTraffic(kVYRMessageZurNewMonth);
    ASSERT_EQ(traffic->GetTransitStrikeState(), 1u);
    EXPECT_EQ(CarSearch(2, 10, 15, 10).FindPath(), 0u);
    cVYRTrafficPathFinder& strike = CarSearch(2, 10, 15, 10);
    strike.ClearTravelTypes();
    // The same search by type 2 found a route before the strike.
    strike.AllowTravelTypes(0x4, true);
    EXPECT_EQ(strike.FindPath(), 0u);
    strike.AllowTravelTypes(0x1, true);
    EXPECT_EQ(strike.FindPath(), 1u);
    // Type 0, walking, is the one that gets through along the same road.
    EXPECT_EQ(strike.GetResultTravelType(), 0u);
}

TEST_F(TrafficPathFinder, ATunnelTakesItsTimeUnlessTheTimeIsNoCost)
{
    Traffic();
    RoadAlongX(10, 12, 10);
    RoadAlongX(30, 32, 10);
    // The two roads are 18 cells apart, so the tunnel from (12, 10) to (30, 10) is the one way
    // across. The cell's flag and the link are both set up, and the link's mask 0x2 opens it to
    // type 1, cars.
    traffic->GetCellConnection(12, 10).flags |= kVYRTrafficCellTunnel;
    sVYRTunnelLink& link = traffic->GetOrCreateTunnelLink(VYRTrafficCellKey(12, 10));
    link.otherX = 30;
    link.otherZ = 10;
    link.travelTypeMask = 0x2;
    struct sCase
    {
        Float32 time;
        Uint32 answer;
    };
    // A negative time or a NaN must close the tunnel, not make it cheap or spoil the total, so
    // both end with no route.
    for (const sCase& c : {sCase{5.0f, 1}, sCase{-5.0f, 0}, sCase{NAN, 0}})
    {
        link.travelTime[1] = c.time;
        cVYRTrafficPathFinder& finder = CarSearch(10, 10, 32, 10);
        EXPECT_EQ(finder.FindPath(), c.answer) << c.time;
        // One step from the start at 11 to the tunnel at 12, five for the tunnel, and one from 30
        // to 31, which is beside the destination: 7.
        if (c.answer == 1)
            EXPECT_NEAR(finder.GetCost(), 1.0f + 5.0f + 1.0f, 1e-3) << c.time;
    }
}

TEST_F(TrafficPathFinder, WithoutTheEstimateCostsEqualAPlainSearch)
{
    RouteTunables(true);
    Traffic();
    // A fixed seed gives the same cities in each run, so a failure can be repeated.
    std::mt19937 random(81);
    // This refers to the grid's own rows, so volumes written below are seen by both the finder and
    // the reference search.
    auto& volumes = static_cast<cVYRZurGrid<Float32>*>(traffic->GetModeVolumeGrid(1))->GetRows();
    for (int city = 0; city < 3; ++city)
    {
        // Rebuilt over the whole city before new pieces are added, so that the roads of the last
        // round do not mix with these.
        traffic->RebuildCellConnections(0, 0, 63, 63);
        bool road[24][24] = {};
        for (auto& row : road)
            for (bool& cell : row)
                cell = random() % 10 < 7;
        for (Sint32 x = 0; x < 24; ++x)
            for (Sint32 z = 0; z < 24; ++z)
            {
                volumes[x][z] = static_cast<Float32>(random() % 120);
                if (!road[x][z])
                    continue;
                sVYRPieceTraversal piece;
                piece.flags = random() % 4 ? 0x1 : 0x8;
                // Listed in direction order, -x, -z, +x, +z. The bounds are tested first, so no
                // index leaves the array.
                const bool open[4] = {x > 0 && road[x - 1][z], z > 0 && road[x][z - 1],
                                      x < 23 && road[x + 1][z], z < 23 && road[x][z + 1]};
                // The turn from one side to another is bit 4 * from + to: in at 0 and out at 2 is
                // bit 2, the way back is bit 8. Each way is drawn by itself, four times in five,
                // so a cell can be passable in one direction and closed in the other.
                for (Uint32 from = 0; from < 4; ++from)
                    for (Uint32 to = 0; to < 4; ++to)
                        if (from != to && open[from] && open[to] && random() % 5)
                            piece.turns[1] |= static_cast<Uint16>(1u << (4 * from + to));
                traffic->AddPieceConnections(x, z, piece);
            }
        for (int pair = 0; pair < 20; ++pair)
        {
            const Sint32 ox = random() % 24, oz = random() % 24;
            const Sint32 dx = random() % 24, dz = random() % 24;
            const Float32 expected = _FinderReferenceCost(*traffic, ox, oz, dx, dz);
            cVYRTrafficPathFinder& finder = CarSearch(ox, oz, dx, dz);
            const Uint32 answer = finder.FindPath();
            // Origins without a road are not filtered out; there the reference gives -1 and the
            // finder has to answer 0.
            EXPECT_EQ(answer, expected < 0.0f ? 0u : 1u)
                << ox << "," << oz << " " << dx << "," << dz;
            // The tolerance grows with the cost, since both searches add up floats and rounding
            // grows with the sum. For a cost of 50 it is 0.051.
            if (answer == 1 && expected >= 0.0f)
                EXPECT_NEAR(finder.GetCost(), expected, 1e-3f * (1.0f + expected));
        }
    }
}

// A road in every cell of the city: long searches keep tens of thousands of nodes and grow the
// node table; the short ones between them find it emptied of the long ones' nodes.
TEST_F(TrafficPathFinder, SearchesOverTheWholeCityKeepTheirCostsAsTheNodeTableGrows)
{
    RouteTunables(true);
    Traffic();
    std::mt19937 random(7);
    auto& volumes = static_cast<cVYRZurGrid<Float32>*>(traffic->GetModeVolumeGrid(1))->GetRows();
    traffic->RebuildCellConnections(0, 0, 63, 63);
    for (Sint32 x = 0; x < 64; ++x)
        for (Sint32 z = 0; z < 64; ++z)
        {
            volumes[x][z] = static_cast<Float32>(random() % 120);
            sVYRPieceTraversal piece;
            piece.flags = 0x1;
            // All turns but the one straight back. Cells at the edge get turns leading out of the
            // city too, and neither search may follow them to a cell that is not there.
            for (Uint32 from = 0; from < 4; ++from)
                for (Uint32 to = 0; to < 4; ++to)
                    if (from != to)
                        piece.turns[1] |= static_cast<Uint16>(1u << (4 * from + to));
            traffic->AddPieceConnections(x, z, piece);
        }
    const Sint32 pairs[][4] = {
        {0, 0, 63, 63}, {10, 10, 12, 11}, {63, 0, 0, 63}, {0, 0, 2, 1}, {5, 60, 60, 5}};
    for (const auto& pair : pairs)
    {
        const Float32 expected = _FinderReferenceCost(*traffic, pair[0], pair[1], pair[2], pair[3]);
        // With a road in every cell there is a route for each pair, so -1 would mean that the
        // setup is broken.
        ASSERT_GE(expected, 0.0f);
        cVYRTrafficPathFinder& finder = CarSearch(pair[0], pair[1], pair[2], pair[3]);
        ASSERT_EQ(finder.FindPath(), 1u) << pair[0] << "," << pair[1];
        EXPECT_NEAR(finder.GetCost(), expected, 1e-3f * (1.0f + expected))
            << pair[0] << "," << pair[1] << " " << pair[2] << "," << pair[3];
        // The route steps cell by cell back to a start beside the origin.
        const cVYRTrafficPathNode* node = finder.GetResult();
        ASSERT_TRUE(node);
        // A start node has no parent, so the loop ends with node on the start, which the check
        // after it needs.
        for (; node->parent; node = node->parent)
            ASSERT_EQ(std::abs(node->x - node->parent->x) + std::abs(node->z - node->parent->z), 1)
                << node->x << "," << node->z << " after " << node->parent->x << ","
                << node->parent->z;
        EXPECT_LE(std::abs(node->x - pair[0]) + std::abs(node->z - pair[1]), 1);
    }
}
