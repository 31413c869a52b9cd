#include "tests/networks/NetworkTestOccupants.h"
#include "tests/networks/RecordingNetworkManager.h"

#include "city/cVYRViewLevelOccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "region/cVYRRegionalCity.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "tests/simulation/NeighborStandIns.h"
#include "util/cPXRectBitGrid.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// A connection of the neighbours' record, at a cell of this city's grid.
class cEdgePointConnection : public cConnectionStandIn
{
public:
    cEdgePointConnection(Uint32 type, Sint32 cellX, Sint32 cellZ) : kind(type), x(cellX), z(cellZ)
    {
    }
    Uint32 GetKind() const override { return kind; }
    void GetCell(Sint32& outX, Sint32& outZ) const override
    {
        outX = x;
        outZ = z;
    }
    Uint32 kind;
    // The tests give points just off the grid, so in a 64-cell city the coordinate across the edge
    // is -1 or 64.
    Sint32 x;
    Sint32 z;
};

// Writes what it is asked to register and withdraw, and holds what is registered.
class cEdgeNeighbors : public cNeighborsStandIn
{
public:
    void AddConnection(Uint32 type, Sint32 x, Sint32 z, bool flip) override
    {
        log.push_back("add " + Point(type, x, z) + (flip ? " flipped" : ""));
        held[{type, x, z}] = true;
    }
    void RemoveConnection(Uint32 type, Sint32 x, Sint32 z) override
    {
        // Logged even if the key is not held; the erase then does nothing.
        log.push_back("remove " + Point(type, x, z));
        held.erase({type, x, z});
    }
    cIVYRNeighborConnection* FindConnection(Uint32 type, Sint32 x, Sint32 z) override
    {
        // One shared object answers for every held key, so only null or non-null tells the caller
        // anything about the point asked for.
        return held.count({type, x, z}) ? &found : nullptr;
    }
    static std::string Point(Uint32 type, Sint32 x, Sint32 z)
    {
        return std::to_string(type) + "@" + std::to_string(x) + "," + std::to_string(z);
    }
    std::vector<std::string> log;
    std::map<std::tuple<Uint32, Sint32, Sint32>, bool> held;
    cConnectionStandIn found;
};

// A network piece that keeps its edge words.
class cEdgeWordPiece : public cFakePiece
{
public:
    using cFakePiece::cFakePiece;
    void SetEdgeWord(Uint8 type, Uint32 word) override { words[type] = word; }
    Uint32 GetEdgeWord(Uint8 type) const override
    {
        auto it = words.find(type);
        // A type that was never set reads as 0, and the lookup adds no entry to the map.
        return it == words.end() ? 0 : it->second;
    }
    std::map<Uint8, Uint32> words;
};

// An occupant filling one cell that hands out its own network piece, so a test can set edge words
// before Build and read them afterwards.
class cEdgeWordOccupant : public cTestOccupant
{
public:
    cEdgeWordOccupant(Sint32 x, Sint32 z, Uint32 type, Uint32 networkFlags)
        : cTestOccupant(x * 16.0f + 1, z * 16.0f + 1, x * 16.0f + 15, z * 16.0f + 15),
          piece(x, z, networkFlags)
    {
        SetType(type);
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The network interface is answered by the member piece, everything else by the base
        // occupant.
        if (iid == kVYRNetworkOccupantIID)
            return piece.QueryInterface(iid, out);
        return cTestOccupant::QueryInterface(iid, out);
    }
    cEdgeWordPiece piece;
};

// Keeps the cells and the level of what it is asked to clear.
class cEdgeDemolition : public cFakeDemolition
{
public:
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32, Uint32, bool,
                       cIVYROccupantFilter* filter, Sint64*, cVYROccupantSet*, cIVYROccupant*,
                       Uint32, Uint32) override
    {
        std::string line = execute ? "demolish" : "price";
        const KWRect& r = cells->GetRect();
        // Both ends of the rectangle are included. Cells come out by x and then z, whichever way
        // the strip was laid: 63,9 to 61,9 is logged as "61,9 62,9 63,9".
        for (Sint32 x = r.left; x <= r.right; ++x)
            for (Sint32 z = r.top; z <= r.bottom; ++z)
                if (cells->IsSet(x, z))
                    line += " " + std::to_string(x) + "," + std::to_string(z);
        // With a null filter or one of another class the cast gives null and the line ends after
        // the cells.
        if (auto* level = dynamic_cast<cVYRViewLevelOccupantFilter*>(filter))
            line += " level " + std::to_string(level->GetLevel());
        log.push_back(line);
        // Reports success but removes nothing, so pieces a test has placed are still there after a
        // logged demolition.
        return true;
    }
    std::vector<std::string> log;
};

// Counts the ready messages it hears. The reference counts are constant because the object lives
// on the test's stack and must not delete itself.
class cEdgeReadyHeard : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        count += message->GetType() == kVYRMessageConnectionsReady;
        return true;
    }
    int count = 0;
};

class EdgeConnections : public cRecordingNetworkManagerTest
{
protected:
    void SetUp() override
    {
        cRecordingNetworkManagerTest::SetUp();
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbors;
        testCity->subsystems[kVYRSubsystemDemolition] = &edgeDemolition;
        CacheCitySubsystems();
        for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
            if (auto* tool = static_cast<cRecordingTool*>(networks->GetPlacementTool(type, false)))
                tool->logsBuilding = true;
        regional = cKWRefPtr<cVYRRegionalCity>(static_cast<cVYRRegionalCity*>(
            static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
    }
    void TearDown() override
    {
        // Occupants are withdrawn while the manager from the base fixture still exists, hence
        // before the base TearDown.
        for (const cKWRefPtr<cEdgeWordOccupant>& occupant : placed)
            occupants->RemoveOccupant(occupant, false, 0);
        placed.clear();
        regional.Reset();
        cRecordingNetworkManagerTest::TearDown();
    }
    void Point(Uint32 type, Sint32 x, Sint32 z, bool fromNeighbor)
    {
        connections.emplace_back(type, x, z);
        regional->AddConnectionPoint(&connections.back(), fromNeighbor);
    }
    // Inserts a piece at the cell and returns a plain pointer; the reference in placed keeps it
    // valid until TearDown.
    cEdgeWordOccupant* Piece(Sint32 x, Sint32 z, Uint32 networkType, Uint32 type = kVYROccupantTypeNetwork)
    {
        cKWRefPtr<cEdgeWordOccupant> occupant(
            new cEdgeWordOccupant(x, z, type, VYRNetworkTypeBit(networkType)));
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        placed.push_back(occupant);
        return occupant;
    }
    void Build() { regional->BuildEdgeConnections(testCity); }
    std::vector<std::string> Places() const { return ToolLog(" place "); }

    cEdgeNeighbors neighbors;
    cEdgeDemolition edgeDemolition;
    cKWRefPtr<cVYRRegionalCity> regional;
    std::vector<cEdgePointConnection> connections;
    std::vector<cKWRefPtr<cEdgeWordOccupant>> placed;
};

TEST_F(EdgeConnections, OfEqualPointsTheLastStaysAndDividedNetworksBuildEverySecondPoint)
{
    // An own point and a neighbour's at one cell: only the neighbour's (the later) is handled.
    Point(3, -1, 13, false);
    // Given out of order, so the sorted log below cannot come from insertion order. Of 10, 11, 12
    // and 13 the second of each pair, 11 and 13, is built and added flipped; 10 and 12 are only
    // registered.
    for (Sint32 z : {13, 11, 12, 10})
        Point(3, -1, z, true);
    Build();
    EXPECT_EQ(neighbors.log,
              (std::vector<std::string>{"add 3@-1,10", "add 3@-1,11 flipped", "remove 3@-1,11",
                                        "add 3@-1,12", "add 3@-1,13 flipped", "remove 3@-1,13"}))
        << "sorted by z; nothing reached the edge cell, so the built ones are withdrawn";
    EXPECT_EQ(Places(), (std::vector<std::string>{
                            "Highway place 0,11 to 2,11 0 alone fresh -1",
                            "Highway place 0,11 to 2,11 0 alone fresh -1",
                            "Highway place 0,13 to 2,13 0 alone fresh -1",
                            "Highway place 0,13 to 2,13 0 alone fresh -1"}));
    EXPECT_TRUE(regional->GetConnectionPoints().empty());
}

TEST_F(EdgeConnections, EachEdgeBuildsItsStripFromTheEdgeCellInward)
{
    // The city is 64 cells across; points lie one cell outside it.
    const struct
    {
        Sint32 x, z;
        const char* strip;
        const char* demolished;
    } cases[] = {{-1, 5, "0,5 to 2,5", "demolish 0,5 1,5 2,5 level 1"},
                 {7, -1, "7,0 to 7,2", "demolish 7,0 7,1 7,2 level 1"},
                 {64, 9, "63,9 to 61,9", "demolish 61,9 62,9 63,9 level 1"},
                 {20, 64, "20,63 to 20,61", "demolish 20,61 20,62 20,63 level 1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strip);
        // The fixture is shared by all four cases, so each starts with empty logs.
        toolLog.clear();
        edgeDemolition.log.clear();
        Point(2, c.x, c.z, true);
        Build();
        // Stops the test here if nothing was placed, since the next line reads the first entry.
        ASSERT_EQ(Places().size(), 2u);
        EXPECT_EQ(Places()[0], std::string("Road place ") + c.strip + " 0 alone fresh -1");
        EXPECT_EQ(edgeDemolition.log, std::vector<std::string>{c.demolished});
    }
}

TEST_F(EdgeConnections, ANeighboursStubThatReachesTheEdgeIsMarkedConnectedOnItsSide)
{
    // A road piece at the edge cell that runs on east: the next cell is marked too.
    cEdgeWordOccupant* edge = Piece(0, 5, kVYRNetworkRoad);
    // The lowest byte is the west side and the third byte the east side. Build turns the west byte
    // from 01 to 02 and leaves the east byte 04 alone.
    edge->piece.words[kVYRNetworkRoad] = 0x00040001;
    cEdgeWordOccupant* next = Piece(1, 5, kVYRNetworkRoad);
    next->piece.words[kVYRNetworkRoad] = 0x11111111;
    Point(2, -1, 5, true);
    Build();
    EXPECT_EQ(neighbors.log, std::vector<std::string>{"add 2@-1,5"}) << "found: kept";
    EXPECT_EQ(edge->piece.words[kVYRNetworkRoad], 0x00040002u);
    EXPECT_EQ(next->piece.words[kVYRNetworkRoad], 0x11111102u) << "only the west byte changes";

    // Built again on the next reconciliation the point is held already: nothing more happens.
    toolLog.clear();
    // The first Build left this point in held, so FindConnection now returns non-null and no tool
    // is asked to place anything.
    Point(2, -1, 5, true);
    Build();
    EXPECT_TRUE(Places().empty());
}

TEST_F(EdgeConnections, AnOwnPointTheSimulatorHoldsIsWithdrawnAndItsMarkingCleared)
{
    cEdgeWordOccupant* edge = Piece(63, 30, kVYRNetworkRail);
    edge->piece.words[kVYRNetworkRail] = 0x00020000;
    // Seeded directly, so the log holds only what Build itself asks for.
    neighbors.held[{1, 64, 30}] = true;
    Point(1, 64, 30, false);
    Point(1, 64, 31, false);
    Build();
    EXPECT_EQ(neighbors.log, std::vector<std::string>{"remove 1@64,30"})
        << "a point the simulator does not hold is left alone";
    // Cell 63 is on the east edge, so the byte cleared is the east one, 02 in 0x00020000.
    EXPECT_EQ(edge->piece.words[kVYRNetworkRail], 0u);
    // Withdrawing places over the edge cell alone, not over a strip of three cells.
    EXPECT_EQ(Places(), std::vector<std::string>{"Rail place 63,30 to 63,30 0 alone fresh -1"});
}

TEST_F(EdgeConnections, APowerLineKeepsTheCellsThatHoldAPoleAndFreesTheOthersOfZones)
{
    // The pole stands in the first cell of the strip 0,8 to 2,8, so only the other two are
    // demolished. It has no edge word set, yet the connection is not withdrawn.
    Piece(0, 8, kVYRNetworkPowerLine, kVYROccupantTypePowerPole);
    Point(4, -1, 8, true);
    Build();
    EXPECT_EQ(edgeDemolition.log, std::vector<std::string>{"demolish 1,8 2,8 level 1"});
    EXPECT_EQ(neighbors.log, std::vector<std::string>{"add 4@-1,8"}) << "the pole counts";
    EXPECT_EQ(Places().size(), 2u);
}

TEST_F(EdgeConnections, PointsWithoutANetworkOrACellAreOnlyRegistered)
{
    cEdgeReadyHeard heard;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    ASSERT_NE(server, nullptr);
    server->AddTarget(&heard, kVYRMessageConnectionsReady);
    Build();
    // The message is queued, so the count changes only once the queue has been processed.
    server->ProcessQueue(100);
    EXPECT_EQ(heard.count, 1) << "posted with no points too";

    Point(9, -1, 3, true);
    Point(13, -1, 4, true);
    // Along the edge, cells run from 0 to 63, so z = 70 has no edge cell to build from.
    Point(2, -1, 70, true);
    Build();
    server->ProcessQueue(100);
    // One more message for three points: it is posted once per Build, not once per point.
    EXPECT_EQ(heard.count, 2);
    EXPECT_EQ(neighbors.log,
              (std::vector<std::string>{"add 9@-1,3", "add 13@-1,4", "add 2@-1,70"}));
    EXPECT_TRUE(Places().empty()) << "type 9 never reaches a tool; z 70 lies beside the city";
    EXPECT_TRUE(edgeDemolition.log.empty());
    // The target is a local object and has to leave the server before the test returns.
    server->RemoveTarget(&heard, kVYRMessageConnectionsReady);
}

} // namespace
