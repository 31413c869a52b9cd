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
        messages->RemoveTarget(&posts, kVYRMessageFerryRoutesChanged);
        cTrafficRouteTest::TearDown();
    }
    // Water along the rows, from the west edge to x = 30.
    void Lake(std::initializer_list<Sint32> rows)
    {
        for (Sint32 z : rows)
            for (Sint32 x = 0; x <= 30; ++x)
                traffic->GetWaterPathFinder()->SetDepth(x, z, 200);
    }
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
        ferryNeighbors.kinds[connection.get()] = 9;
        ferryNeighbors.connections.push_back(std::move(connection));
    }
    // Stage 19 from its entry to its end.
    size_t FerryPass()
    {
        traffic->SetStage(13);
        EXPECT_TRUE(traffic->StepStage(1000000));
        EXPECT_EQ(traffic->GetStage(), 19u);
        EXPECT_TRUE(traffic->StepStage(1000000));
        EXPECT_EQ(traffic->GetStage(), 8u);
        const auto posted = Deliver();
        return static_cast<size_t>(std::count_if(posted.begin(), posted.end(), [](const auto& p)
                                                 { return p.type == kVYRMessageFerryRoutesChanged; }));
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
    const sVYRFerryTerminalRoute& kept = first.terminalRoutes.front();
    EXPECT_EQ(kept.lastOutbound, 5);
    EXPECT_EQ(kept.outbound, 0);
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
