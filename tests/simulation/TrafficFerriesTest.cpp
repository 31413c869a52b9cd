/*
 * Checks how a pass joins ferry terminals to each other and to water connections at the city's
 * edge, and how queries and the path finder then use those routes. The fixture supplies neighbours
 * whose connections the tests create, and drains the message queue so that FerryPass can count the
 * announcements of a single pass. Terminals are entered as plain data with no building behind
 * them. Tests that compute routes first lay water with Lake, while those that only read routes
 * write them into the terminals by hand.
 */
#include "city/cVYRLot.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{

class cFerryNeighbors : public cTrafficNeighbors
{
public:
    // Selects by the kinds map, where WaterConnection enters its connections as kind 9. The list
    // is emptied first, so an answer never adds to an earlier one.
    void GetConnectionsOfKind(Uint32 kind, cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (auto& connection : connections)
            if (kinds[connection.get()] == kind)
                out.emplace_back(connection.get());
    }
};

class TrafficFerries : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &ferryNeighbors;
        CacheCitySubsystems();
        RouteTunables();
        Traffic();
        traffic->GetWaterPathFinder()->RebuildDirty();
        messages->AddTarget(&posts, kVYRMessageFerryRoutesChanged);
        Deliver();
    }
    void TearDown() override
    {
        // The target is removed before the base class tears down the objects that it and the
        // message server depend on.
        messages->RemoveTarget(&posts, kVYRMessageFerryRoutesChanged);
        cTrafficRouteTest::TearDown();
    }
    // Water along the rows, from the west edge to x = 30.
    void Lake(std::initializer_list<Sint32> rows)
    {
        // The rows begin at x = 0, so a connection at x = -1 has a water cell right beside it.
        for (Sint32 z : rows)
            for (Sint32 x = 0; x <= 30; ++x)
                traffic->GetWaterPathFinder()->SetDepth(x, z, 200);
    }
    // The water cell is (x, z), the entry and the lot lie one row further at z + 1, and the exit
    // is next to the entry. Terminal(5, 10, 1) has its water at (5, 10), its entry at (5, 11) and
    // its exit at (6, 11). Tests keep the returned references while they enter more terminals, so
    // they rely on entries that do not move.
    sVYRFerryTerminal& Terminal(Uint8 x, Uint8 z, Uint32 kind)
    {
        sVYRFerryTerminal terminal;
        terminal.entryX = terminal.lotX = x;
        terminal.entryZ = terminal.lotZ = static_cast<Uint8>(z + 1);
        terminal.exitX = static_cast<Uint8>(x + 1);
        terminal.exitZ = static_cast<Uint8>(z + 1);
        terminal.waterX = x;
        terminal.waterZ = z;
        terminal.kind = kind;
        return traffic->EnterFerryTerminal(terminal);
    }
    void WaterConnection(Sint32 x, Sint32 z)
    {
        auto connection = std::make_unique<cTrafficConnection>();
        connection->x = x;
        connection->z = z;
        // The address is taken as the key before the move below, which leaves the local pointer
        // empty.
        ferryNeighbors.kinds[connection.get()] = 9;
        ferryNeighbors.connections.push_back(std::move(connection));
    }
    // Stage 19 from its entry to its end.
    size_t FerryPass()
    {
        // Begins one stage early, so that stage 19 is entered from stage 13 as in the cycle and
        // not set directly.
        traffic->SetStage(13);
        EXPECT_TRUE(traffic->StepStage(1000000));
        EXPECT_EQ(traffic->GetStage(), 19u);
        EXPECT_TRUE(traffic->StepStage(1000000));
        EXPECT_EQ(traffic->GetStage(), 8u);
        const auto posted = Deliver();
        return static_cast<size_t>(
            std::count_if(posted.begin(), posted.end(),
                          [](const auto& p) { return p.type == kVYRMessageFerryRoutesChanged; }));
    }

    cFerryNeighbors ferryNeighbors;
};

} // namespace

TEST_F(TrafficFerries, APassJoinsTerminalsOfAKindAndEveryTerminalToEveryWaterConnection)
{
    Lake({10, 11});
    sVYRFerryTerminal& first = Terminal(5, 10, 1);
    sVYRFerryTerminal& second = Terminal(10, 10, 1);
    Terminal(15, 10, 1);
    sVYRFerryTerminal& other = Terminal(20, 10, 0);
    WaterConnection(-1, 10);
    WaterConnection(-1, 11);
    // A route to the second terminal exists before the pass, with 5 travellers on it. The pass has
    // to find it by its target key and update it, not add another.
    first.terminalRoutes.push_back({});
    first.terminalRoutes.back().targetKey = VYRTrafficCellKey(second.entryX, second.entryZ);
    first.terminalRoutes.back().outbound = 5;
    first.passengers = 7;
    EXPECT_EQ(FerryPass(), 1u);
    Uint32 pairs = 0;
    for (const sVYRFerryTerminal& terminal : traffic->GetFerryTerminals())
    {
        pairs += static_cast<Uint32>(terminal.terminalRoutes.size());
        EXPECT_EQ(terminal.landingRoutes.size(), 2u);
        EXPECT_EQ(terminal.routePassPending, 0);
    }
    // Three pairs, each routed both ways; the lone kind 0 terminal has none.
    EXPECT_EQ(pairs, 6u);
    EXPECT_TRUE(other.terminalRoutes.empty());
    // The pass turns the running count into last cycle's count and starts again from 0.
    const sVYRFerryTerminalRoute& kept = first.terminalRoutes.front();
    EXPECT_EQ(kept.lastOutbound, 5);
    EXPECT_EQ(kept.outbound, 0);
    // The water route runs from x = 5 to x = 10, which is six cells counting both ends, at 0.01
    // each.
    EXPECT_FLOAT_EQ(kept.cost, 6 * 0.01f);
    EXPECT_EQ(kept.targetExitX, 11);
    EXPECT_EQ(first.lastPassengers, 7);
    EXPECT_EQ(traffic->GetTripStatistics()->ferryPassengers, 7u);
    const sVYRFerryLandingRoute& landing = first.landingRoutes.front();
    EXPECT_EQ(landing.connX, -1);
    EXPECT_EQ(landing.landingX, 0);
    EXPECT_FALSE(landing.reverseRoute.empty());
}

TEST_F(TrafficFerries, TerminalsOnSeparateLakesLoseTheirRoute)
{
    Lake({10, 30});
    sVYRFerryTerminal& a = Terminal(5, 10, 1);
    sVYRFerryTerminal& b = Terminal(5, 30, 1);
    a.terminalRoutes.push_back({});
    a.terminalRoutes.back().targetKey = VYRTrafficCellKey(b.entryX, b.entryZ);
    // No water joins rows 10 and 30, so the route entered above must be removed, not left with its
    // old data.
    traffic->ConnectTerminals(a, b);
    EXPECT_TRUE(a.terminalRoutes.empty());
    EXPECT_TRUE(b.terminalRoutes.empty());
    // A connection cell that is no border cell is skipped.
    traffic->ConnectToWaterConnection(a, 3, 3);
    EXPECT_TRUE(a.landingRoutes.empty());
}

TEST_F(TrafficFerries, APassWithoutTerminalsStillAnnouncesItself)
{
    EXPECT_EQ(FerryPass(), 1u);
}

TEST_F(TrafficFerries, ServicesListTheRoutesThatCarriedTravellersOncePerPair)
{
    sVYRFerryTerminal& a = Terminal(5, 10, 1);
    sVYRFerryTerminal& b = Terminal(9, 10, 1);
    sVYRFerryTerminal& c = Terminal(13, 10, 1);
    cKWRefPtr<cVYRLot> lot(new cVYRLot(a.lotX, a.lotZ, 1, 1, 0));
    civicLots.lots.emplace_back(lot.get());
    // The outbound count also serves as the only byte of the route record, so the checks can tell
    // whose record was copied: {3} comes from a and {2} from b.
    const auto route = [](sVYRFerryTerminal& from, const sVYRFerryTerminal& to, Uint16 outbound,
                          Uint16 returning) -> sVYRFerryTerminalRoute&
    {
        sVYRFerryTerminalRoute& r = from.terminalRoutes.emplace_back();
        r.targetKey = VYRTrafficCellKey(to.entryX, to.entryZ);
        r.lastOutbound = outbound;
        r.lastReturning = returning;
        r.route = {static_cast<Uint8>(outbound)};
        return r;
    };
    route(a, b, 3, 0);
    route(b, a, 2, 1);
    // No travellers last cycle: not listed, either way.
    route(a, c, 0, 0);
    // The 5 travellers each way on this route do not bring the pair of a and c into the list.
    route(c, a, 5, 5);
    sVYRFerryLandingRoute& landing = c.landingRoutes.emplace_back();
    landing.connX = -1;
    landing.connZ = 10;
    // Travellers on the way back alone are enough to list a landing route.
    landing.lastReturning = 4;
    landing.reverseRoute = {7};

    cVYRFerryServiceList services;
    // An entry left in the list beforehand must be gone from the result.
    services.push_back({});
    traffic->GetFerryServices(services);
    ASSERT_EQ(services.size(), 2u);
    const sVYRFerryService& pair = services.front();
    EXPECT_EQ(pair.originLot, lot.get());
    EXPECT_EQ(pair.targetLot, nullptr);
    EXPECT_EQ(pair.kind, 1u);
    EXPECT_EQ(pair.outboundCount, 3);
    EXPECT_EQ(pair.returnCount, 0);
    EXPECT_EQ(pair.reverseOutboundCount, 2);
    EXPECT_EQ(pair.reverseReturnCount, 1);
    EXPECT_EQ(pair.isLanding, 0);
    // A service between two terminals has -2 here, because -1 is a real coordinate for a
    // connection beyond the west edge.
    EXPECT_EQ(pair.connX, -2);
    EXPECT_EQ(pair.route, (cVYRTrafficPathRecord{3}));
    EXPECT_EQ(pair.reverseRoute, (cVYRTrafficPathRecord{2}));
    const sVYRFerryService& boat = services.back();
    EXPECT_EQ(boat.isLanding, 1);
    EXPECT_EQ(boat.outboundCount, 0);
    EXPECT_EQ(boat.reverseReturnCount, 4);
    EXPECT_EQ(boat.connX, -1);
    EXPECT_EQ(boat.connZ, 10);
    EXPECT_EQ(boat.reverseRoute, (cVYRTrafficPathRecord{7}));
}

TEST_F(TrafficFerries, RoutePathsAnswerOneWayAndTerminalRoutesFirst)
{
    sVYRFerryTerminal& a = Terminal(5, 10, 1);
    sVYRFerryTerminal& b = Terminal(9, 10, 1);
    // Only b has a route to a.
    sVYRFerryTerminalRoute& back = b.terminalRoutes.emplace_back();
    back.targetKey = VYRTrafficCellKey(a.entryX, a.entryZ);
    back.route = {1};
    sVYRFerryLandingRoute& landing = a.landingRoutes.emplace_back();
    landing.connX = -1;
    landing.connZ = 12;
    // The landing cell is also b's exit cell: the terminal routes answer alone.
    landing.landingX = b.exitX;
    landing.landingZ = b.exitZ;
    landing.route = {2};
    landing.reverseRoute = {3};
    struct sCase
    {
        const char* what;
        Sint32 x1, z1, x2, z2;
        // Compared by address, so the answer must point to the stored record itself; nullptr means
        // that there is no route.
        const cVYRTrafficPathRecord* expected;
    };
    const sCase cases[] = {
        {"b to a", b.entryX, b.entryZ, a.exitX, a.exitZ, &back.route},
        {"a to b has no route", a.entryX, a.entryZ, b.exitX, b.exitZ, nullptr},
        {"a to its connection", a.entryX, a.entryZ, -1, 12, &landing.route},
        {"from the connection", -1, 12, a.exitX, a.exitZ, &landing.reverseRoute},
        {"from outside to no exit cell", -1, 12, 30, 30, nullptr},
        {"from no terminal", 20, 20, a.exitX, a.exitZ, nullptr},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(traffic->GetFerryRoutePath(c.x1, c.z1, c.x2, c.z2), c.expected) << c.what;

    // The two empty entries are replaced. The result follows the order in which the terminals were
    // entered, and the landing's reverse record {3} is not part of it.
    cVYRFerryRouteList all(2);
    traffic->GetAllFerryRoutePaths(all);
    EXPECT_EQ(all, (cVYRFerryRouteList{{2}, {1}}));
}

TEST_F(TrafficFerries, TrafficLotOccupantsReplaceTheList)
{
    cVYRTrafficLotOccupantList occupants = {nullptr};
    traffic->GetTrafficLotOccupants(occupants);
    EXPECT_TRUE(occupants.empty());
}

TEST_F(TrafficFerries, ASearchSailsFromATerminalsEntryToTheExitOfTheTerminalItHasARouteTo)
{
    // Two roads with no land between them; a ferry joins the end of one to the start of the
    // other.
    RoadAlongX(3, 6, 10);
    RoadAlongX(20, 29, 10);
    sVYRFerryTerminal near;
    near.entryX = 6;
    near.entryZ = 10;
    near.exitX = 6;
    near.exitZ = 11;
    near.travelTypeMask = 0xFFFF;
    sVYRFerryTerminal& a = traffic->EnterFerryTerminal(near);
    sVYRFerryTerminalRoute& crossing = a.terminalRoutes.emplace_back();
    crossing.targetExitX = 20;
    crossing.targetExitZ = 10;
    crossing.cost = 5.0f;
    // The flag is added with an or, so that the cell keeps the flags it already has from the road.
    traffic->GetCellConnection(6, 10).flags |= kVYRTrafficCellFerryEntry;

    cVYRTrafficPathFinder& finder = CarSearch(2, 10, 30, 10);
    ASSERT_EQ(finder.FindPath(), 1u);
    std::vector<Uint8> record;
    Uint32 types = 0;
    finder.BuildPathRecord(record, types);
    EXPECT_FALSE(record.empty());
    // The result is linked from the goal back to the start, so the crossing shows up as a node at
    // x = 20 whose parent is at x = 6.
    bool sailed = false;
    for (const cVYRTrafficPathNode* node = finder.GetResult(); node && node->parent;
         node = node->parent)
        sailed |= node->x == 20 && node->parent->x == 6;
    EXPECT_TRUE(sailed) << "the route crosses from the entry to the far exit";

    // Without ferries there is no way across; nor for a type the terminal refuses.
    cVYRTrafficPathFinder& landBound = CarSearch(2, 10, 30, 10);
    landBound.SetFlags(kVYRPathNoFerries);
    EXPECT_EQ(landBound.FindPath(), 0u);
    // Only bit 0 is left in the mask, and it does not admit the type this search travels as, so
    // the far road is out of reach again.
    a.travelTypeMask = 0x1;
    EXPECT_EQ(CarSearch(2, 10, 30, 10).FindPath(), 0u);
}
