/*
 * Feeds network pieces into the simulator's cell graph and checks the nodes, turn masks and cost
 * factors that come out. Pieces go in through AddPieceConnections or the fixture's Road and are
 * read back per cell, with FindCellClassEntry for the walker (0) or car (1) node and with
 * GetCellConnection for the turns. Traffic() has to come first because it creates the simulator,
 * and a tunable has to be set before it because it packs them.
 */
#include "tests/simulation/TrafficRouteFixture.h"

#include <string>

namespace
{

using TrafficGraph = cTrafficRouteTest;

// Bit 4a + b of a turn mask pairs edge a with edge b, so bits 2 and 8 join edges 0 and 2 both
// ways.
constexpr Uint16 kGraphStraight = (1u << 2) | (1u << 8);

} // namespace

TEST_F(TrafficGraph, PiecesGiveNodesOfTheTypeThatWinsTheirClass)
{
    Traffic();
    struct sCase
    {
        const char* what;
        Uint32 flags;
        // -1 for no node.
        int walkType;
        int carType;
    };
    const sCase cases[] = {
        {"street", 1u << 3, 3, 3},
        {"road beats street", (1u << 0) | (1u << 3), 0, 0},
        {"highway wins the car class", (1u << 0) | (1u << 2), 0, 2},
        {"street beside a highway", (1u << 2) | (1u << 3), 3, 2},
        {"avenue after street", (1u << 3) | (1u << 6), 6, 6},
        {"pipe", 1u << 4, -1, -1},
        {"power line", 1u << 5, -1, -1},
        {"road flagged 0x00200000", 0x00200001, -1, -1},
    };
    // Steps of three leave two empty cells between cases, so what a piece writes into the next
    // cell's record cannot reach another case.
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        sVYRPieceTraversal piece;
        piece.flags = c.flags;
        piece.turns[0] = piece.turns[1] = kGraphStraight;
        traffic->AddPieceConnections(x, 5, piece);
        const sVYRTrafficCellNode* walk = traffic->FindCellClassEntry(0, x, 5);
        const sVYRTrafficCellNode* car = traffic->FindCellClassEntry(1, x, 5);
        EXPECT_EQ(walk ? walk->networkType : -1, c.walkType) << c.what;
        EXPECT_EQ(car ? car->networkType : -1, c.carType) << c.what;
        if (car)
            EXPECT_EQ(car->linkCount, 2) << c.what;
        const sVYRTrafficCellRecord& record = traffic->GetCellConnection(x, 5);
        for (Uint32 t : {0u, 1u, 2u, 4u})
            EXPECT_EQ(record.turnMask[t], c.carType < 0 ? 0 : kGraphStraight) << c.what << t;
        x += 3;
    }
}

TEST_F(TrafficGraph, DeadEndsTurnAroundAndCarTurnsMarkTheNextCellsEntry)
{
    Traffic();
    // The next cell's entry word starts cleared so that the bits set are seen.
    traffic->GetCellConnection(4, 5).carEntry[2] = 0;
    Road(5, 5, {0});
    for (Uint32 t : {0u, 1u, 2u, 4u})
        EXPECT_EQ(traffic->GetCellConnection(5, 5).turnMask[t], 0x0001) << t;
    EXPECT_EQ(traffic->GetCellConnection(5, 5).turnMask[3], 0);
    EXPECT_EQ(traffic->FindCellClassEntry(1, 5, 5)->linkCount, 1);
    EXPECT_EQ(traffic->GetCellConnection(4, 5).carEntry[2], 0x1111);
    // At the city's edge nothing is written beyond it (the record key would wrap).
    const Uint16 beyond = traffic->GetCellConnection(255, 5).carEntry[2];
    Road(0, 5, {0});
    EXPECT_EQ(traffic->GetCellConnection(0, 5).turnMask[1], 0x0001);
    EXPECT_EQ(traffic->GetCellConnection(255, 5).carEntry[2], beyond);
    // A turn-around only where no other turn leaves the edge.
    sVYRPieceTraversal piece;
    piece.flags = 1;
    piece.turns[1] = kGraphStraight;
    // 0x5 asks for turn-arounds at edges 0 and 2, which would be bits 0 and 10. The straight turns
    // already leave both edges, so neither bit is added.
    piece.turnArounds[1] = 0x5;
    traffic->AddPieceConnections(9, 9, piece);
    EXPECT_EQ(traffic->GetCellConnection(9, 9).turnMask[1], kGraphStraight);
}

TEST_F(TrafficGraph, ARebuildGrowsItsRectangleClampsItAndMarksTheGraph)
{
    Traffic();
    for (Sint32 at : {0, 2, 3, 61, 63})
        Road(at, at, {0, 2});
    // The rectangle grows by two cells a side: -2 to 2 is clamped to 0 to 2. The nodes at 0 and 2
    // go, and the one at 3 is just outside.
    traffic->RebuildCellConnections(0, 0, 0, 0);
    Sint32 rect[4] = {};
    EXPECT_TRUE(traffic->GetDirtyRect(rect));
    EXPECT_EQ(std::vector<Sint32>(rect, rect + 4), (std::vector<Sint32>{0, 0, 2, 2}));
    EXPECT_EQ(traffic->FindCellClassEntry(1, 0, 0), nullptr);
    EXPECT_EQ(traffic->FindCellClassEntry(1, 2, 2), nullptr);
    EXPECT_EQ(traffic->GetCellConnection(2, 2).turnMask[1], 0);
    EXPECT_NE(traffic->FindCellClassEntry(1, 3, 3), nullptr);
    EXPECT_TRUE(traffic->IsGraphBuilt());
    EXPECT_TRUE(traffic->IsPathFinderResetPending());
    traffic->RebuildCellConnections(63, 63, 70, 70);
    EXPECT_TRUE(traffic->GetDirtyRect(rect));
    // The dirty rectangle is the bounding box of both rebuilds, 0 to 2 and 61 to 63. It therefore
    // covers (3, 3), whose node was never rebuilt.
    EXPECT_EQ(std::vector<Sint32>(rect, rect + 4), (std::vector<Sint32>{0, 0, 63, 63}));
    EXPECT_EQ(traffic->FindCellClassEntry(1, 61, 61), nullptr);
    EXPECT_EQ(traffic->FindCellClassEntry(1, 63, 63), nullptr);
    EXPECT_NE(traffic->FindCellClassEntry(1, 3, 3), nullptr);
}

TEST_F(TrafficGraph, JunctionsSlowTheCarNodesNearThemButNeverHighways)
{
    // Factors 1/2, 1/4 and 1/5 for 0, 1 and 2 steps from a junction.
    SetPropertyFloat32Array(Tunables(), 0xa92356bb, {2.0f, 4.0f, 5.0f});
    Traffic();
    for (Sint32 x = 0; x <= 12; ++x)
        if (x == 6)
            Road(x, 10, {0, 2, 3});
        else if (x == 7)
            Road(x, 10, {0, 2}, 1u << 2);
        else
            Road(x, 10, {0, 2});
    // The odd value 7 would show any write to the highway node. The walk from the junction still
    // passes through it, so cell 8 counts as two steps away and gets 1/5.
    traffic->FindCellClassEntry(1, 7, 10)->costFactor = 7.0f;
    traffic->ApplyJunctionSlowdown(0, 0, 63, 63);
    const Float32 expected[13] = {1, 1, 1, 1, 0.2f, 0.25f, 0.5f, 7, 0.2f, 1, 1, 1, 1};
    for (Sint32 x = 0; x <= 12; ++x)
        EXPECT_FLOAT_EQ(traffic->FindCellClassEntry(1, x, 10)->costFactor, expected[x]) << x;
    // The walkers' nodes are never slowed.
    EXPECT_FLOAT_EQ(traffic->FindCellClassEntry(0, 5, 10)->costFactor, 1.0f);
}
