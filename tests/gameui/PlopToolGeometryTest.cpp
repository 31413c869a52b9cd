/*
 * Checks how the plop tool turns a point and a rotation into lot cells, scores road frontage,
 * picks an orientation, asks whether the ground can be cleared and snaps a lot to a network piece.
 * The tests file a lot of the wanted size under one id and lay network pieces in the traffic map,
 * then call the tool's methods directly. Pieces stay on the map for the whole test, so cases in a
 * loop move along by enough cells not to touch each other.
 */
#include "city/VYRLotRotation.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "tests/gameui/ToolCityFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <limits>

namespace
{

constexpr Uint32 kLot = 0x5100;
// Each of these is 1 shifted by the network type's number, the same number that Lay passes to
// SetEdgeWord.
constexpr Uint32 kRoadBit = 1u << 0;
constexpr Uint32 kHighwayBit = 1u << 2;
constexpr Uint32 kStreetBit = 1u << 3;
constexpr Uint32 kPipeBit = 1u << 4;
constexpr Uint32 kAvenueBit = 1u << 6;
constexpr Uint32 kOneWayBit = 1u << 10;

// A connection on each listed side (0 -x, 1 -z, 2 +x, 3 +z), with the side flag on the flagged.
Uint32 Edges(std::initializer_list<Uint32> connected, std::initializer_list<Uint32> flagged = {})
{
    // Each side has a byte of its own, with 2 for connected and 4 for flagged. Edges({0, 2}) is
    // 0x00020002, and flagging side 1 as well makes it 0x00020402.
    Uint32 word = 0;
    for (Uint32 side : connected)
        word |= 2u << (8 * side);
    for (Uint32 side : flagged)
        word |= 4u << (8 * side);
    return word;
}

// Keeps the demolition's test of a lot's cells.
class cClearTest final : public cFakeDemolition
{
public:
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32, Uint32 flags, bool,
                       cIVYROccupantFilter* filter, Sint64* totalCost, cVYROccupantSet*,
                       cIVYROccupant*, Uint32, Uint32) override
    {
        // Records the question before answering it. The filter is kept just as present or absent,
        // and the cost is written only when the caller asks for it.
        asked.push_back({execute, flags, cells->GetRect(), filter != nullptr});
        if (totalCost)
            *totalCost = cost;
        return answer;
    }
    struct sAsk
    {
        bool execute;
        Uint32 flags;
        KWRect cells;
        bool filtered;
    };
    std::vector<sAsk> asked;
    bool answer = true;
    Sint64 cost = 0;
};

class PlopToolGeometry : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        tool = new cVYRPlopTool(0, kLot, 0, false);
    }
    void TearDown() override
    {
        // The tool is released while the city and the offers still exist, and the offers' pointers
        // are dropped before the lots they point to are destroyed.
        tool.Reset();
        offers.byId.clear();
        cToolCityTest::TearDown();
    }
    // The lot the tool places, of the size.
    void LotOfSize(Uint8 width, Uint8 depth)
    {
        // A deque keeps its elements in place when it grows at the end, so pointers to earlier
        // lots stay valid; a vector could move them. The newest lot replaces the one before it
        // under the same id.
        lots.emplace_back(kLot, width, depth, std::vector<Uint32>{});
        offers.byId[kLot] = &lots.back();
    }
    // A network piece of the types on the cell, filed in the traffic map.
    cVYRNetworkOccupant& Lay(Sint32 x, Sint32 z, Uint32 types, Uint32 edges)
    {
        cVYRNetworkOccupant& piece = Piece(x, z, types, 0);
        // Gives the same edge word to each type set in the mask. The range of 13 takes in bit 12,
        // which the ground highway case uses.
        for (Uint8 type = 0; type < 13; ++type)
            if (types & (1u << type))
                piece.SetEdgeWord(type, edges);
        EXPECT_TRUE(network->InsertCellRecord(x, z, &piece));
        return piece;
    }
    std::deque<cZoneDevConfiguration> lots;
    cKWRefPtr<cVYRPlopTool> tool;
};

} // namespace

TEST(LotRotation, RectanglesOfTheLotTurnWithIt)
{
    // A lot of 4 x 3 cells and the rectangle of its first two cells.
    const Sint32 in[4] = {0, 0, 1, 0};
    struct sCase
    {
        Uint32 rotation;
        Sint32 out[4];
    };
    // Rotation 2 leaves the rectangle alone and rotation 0 is a half turn: columns 0..1 of 4
    // become 2..3 and row 0 of 3 becomes row 2. Quarter turns give a lot of 3 x 4, where rotation
    // 1 puts the cells at column 0, rows 2..3. Rotation 4 does not exist and must leave the
    // output's nines untouched.
    const sCase cases[] = {
        {0, {2, 2, 3, 2}}, {1, {0, 2, 0, 3}}, {2, {0, 0, 1, 0}}, {3, {2, 0, 2, 1}},
        {4, {9, 9, 9, 9}},
    };
    for (const sCase& c : cases)
    {
        Sint32 out[4] = {9, 9, 9, 9};
        VYRRotateLotRect(c.rotation, 4, 3, in, out);
        EXPECT_EQ(std::vector<Sint32>(out, out + 4), std::vector<Sint32>(c.out, c.out + 4))
            << c.rotation;
    }
}

TEST_F(PlopToolGeometry, ALotCoversTheCellsAroundThePoint)
{
    struct sCase
    {
        const char* what;
        Uint8 width, depth;
        Uint32 rotation;
        Float32 x, z;
        bool inBounds;
        KWRect cells;
        Float32 snappedX, snappedZ;
    };
    const sCase cases[] = {
        {"odd sides centre on the cell", 3, 3, 0, 10.3f * 16, 20.7f * 16, true, {9, 19, 11, 21},
         168.0f, 328.0f},
        {"even sides centre on the nearest line", 2, 2, 0, 10.4f * 16, 10.6f * 16, true,
         {9, 10, 10, 11}, 160.0f, 176.0f},
        {"a quarter turn swaps the sides", 1, 3, 1, 5.5f * 16, 5.5f * 16, true, {4, 5, 6, 5},
         88.0f, 88.0f},
        {"three quarters too", 1, 3, 3, 5.5f * 16, 5.5f * 16, true, {4, 5, 6, 5}, 88.0f, 88.0f},
        {"up to the far edge", 2, 2, 0, 63.4f * 16, 32.0f * 16, true, {62, 31, 63, 32}, 1008.0f,
         512.0f},
        {"one cell past the far edge", 2, 2, 0, 63.6f * 16, 32.0f * 16, false, {63, 31, 64, 32},
         1024.0f, 512.0f},
        {"one cell before the first", 3, 3, 2, 0.5f * 16, 32.0f * 16, false, {-1, 31, 1, 33},
         8.0f, 520.0f},
    };
    for (const sCase& c : cases)
    {
        offers.byId.clear();
        LotOfSize(c.width, c.depth);
        Float32 sx = 0, sz = 0;
        Sint32 rect[4] = {};
        EXPECT_EQ(tool->ComputeLotCellRect(c.rotation, c.x, c.z, sx, sz, rect), c.inBounds)
            << c.what;
        EXPECT_EQ((KWRect{rect[0], rect[1], rect[2], rect[3]}), c.cells) << c.what;
        EXPECT_FLOAT_EQ(sx, c.snappedX) << c.what;
        EXPECT_FLOAT_EQ(sz, c.snappedZ) << c.what;
    }
}

TEST_F(PlopToolGeometry, FarPointsAndEmptyLotsAreNeverInBounds)
{
    LotOfSize(2, 2);
    Float32 sx = 0, sz = 0;
    Sint32 rect[4] = {};
    // 6.8e10 / 16 is 4.25e9, more than a Sint32 holds, and converting infinity or NaN to an
    // integer is undefined in C++. Such points have to be refused before they become cell numbers.
    for (const Float32 far : {6.8e10f, -1e9f, std::numeric_limits<Float32>::infinity(),
                              std::numeric_limits<Float32>::quiet_NaN()})
    {
        EXPECT_FALSE(tool->ComputeLotCellRect(0, far, 100.0f, sx, sz, rect)) << far;
        EXPECT_FALSE(tool->ComputeLotCellRect(0, 100.0f, far, sx, sz, rect)) << far;
    }
    offers.byId.clear();
    LotOfSize(0, 2);
    EXPECT_FALSE(tool->ComputeLotCellRect(0, 100.0f, 100.0f, sx, sz, rect));
    // A quarter turn moves the zero side to the other axis, so both axes are tried.
    EXPECT_FALSE(tool->ComputeLotCellRect(1, 100.0f, 100.0f, sx, sz, rect));
}

TEST_F(PlopToolGeometry, TheFrontEdgeScoresItsRoads)
{
    struct sCase
    {
        Uint32 types;
        Sint32 score;
    };
    // The best network on a cell counts, not the sum: avenue with road scores 4 and road with
    // street scores 2. Pipes are no frontage.
    const sCase cases[] = {{kAvenueBit, 4},           {kRoadBit, 2},  {kStreetBit, 1},
                           {kOneWayBit, 1},           {kPipeBit, 0},  {kAvenueBit | kRoadBit, 4},
                           {kRoadBit | kStreetBit, 2}};
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        // A 1 x 1 lot's front cell, for each rotation in turn.
        const Sint32 rect[4] = {x, 10, x, 10};
        // Rotation 0 looks at the cell before the lot in z, rotation 1 at the one past it in x and
        // rotation 2 at the one past it in z. Each piece runs along the edge it faces. The cell on
        // the -x side stays bare for rotation 3.
        Lay(x, 9, c.types, Edges({0, 2}));
        Lay(x + 1, 10, c.types, Edges({1, 3}));
        Lay(x, 11, c.types, Edges({0, 2}));
        for (Uint32 rotation : {0u, 1u, 2u})
            EXPECT_EQ(tool->ScoreRoadFrontage(rect, rotation), c.score)
                << std::hex << c.types << " turned " << rotation;
        EXPECT_EQ(tool->ScoreRoadFrontage(rect, 3), 0) << "nothing before the -x edge";
        x += 4;
    }
    // Cells outside the city score nothing.
    const Sint32 corner[4] = {0, 0, 0, 0};
    // For the city's first cell, rotation 0 would look at row -1 and rotation 3 at column -1.
    EXPECT_EQ(tool->ScoreRoadFrontage(corner, 0), 0);
    EXPECT_EQ(tool->ScoreRoadFrontage(corner, 3), 0);
}

TEST_F(PlopToolGeometry, ThePlayersRotationHoldsUnlessAnotherFrontsFarBetter)
{
    LotOfSize(2, 2);
    struct sCase
    {
        const char* what;
        Uint32 front0, front1a, front1b;
        Uint32 taken;
    };
    // Rotation 0 fronts the row before the lot, rotation 1 the column past it.
    const sCase cases[] = {
        {"no road against a road", 0, kRoadBit, 0, 1},
        {"2 against 6 keeps the player's", kRoadBit, kAvenueBit, kRoadBit, 0},
        {"2 against 8 turns", kRoadBit, kAvenueBit, kAvenueBit, 1},
        {"no road anywhere keeps it", 0, 0, 0, 0},
    };
    Sint32 x = 6;
    for (const sCase& c : cases)
    {
        // The lot takes cells x-1..x and 19..20.
        if (c.front0)
            Lay(x - 1, 18, c.front0, Edges({0, 2}));
        if (c.front1a)
            Lay(x + 1, 19, c.front1a, Edges({1, 3}));
        if (c.front1b)
            Lay(x + 1, 20, c.front1b, Edges({1, 3}));
        Float32 position[3] = {x * 16.0f + 3, 5.0f, 20 * 16.0f - 4};
        // Starts at a value that is no rotation, so the check shows that the method wrote one.
        Uint32 rotation = 9;
        Sint32 rect[4] = {};
        tool->SetSelectedRotation(0);
        EXPECT_TRUE(tool->ChooseOrientation(offers.byId[kLot], position, rotation, rect))
            << c.what;
        EXPECT_EQ(rotation, c.taken) << c.what;
        EXPECT_EQ((KWRect{rect[0], rect[1], rect[2], rect[3]}), (KWRect{x - 1, 19, x, 20}))
            << c.what;
        EXPECT_EQ(position[0], x * 16.0f) << c.what;
        EXPECT_EQ(position[1], 5.0f) << c.what;
        EXPECT_EQ(position[2], 20 * 16.0f) << c.what;
        x += 8;
    }
    // Nothing fits at the map's corner: the selected rotation, with its rect and point.
    tool->SetSelectedRotation(3);
    Float32 corner[3] = {3.0f, 0.0f, 3.0f};
    Uint32 rotation = 9;
    Sint32 rect[4] = {};
    EXPECT_FALSE(tool->ChooseOrientation(offers.byId[kLot], corner, rotation, rect));
    EXPECT_EQ(rotation, 3u);
    EXPECT_EQ((KWRect{rect[0], rect[1], rect[2], rect[3]}), (KWRect{-1, -1, 0, 0}));
    EXPECT_EQ(corner[0], 0.0f);
}

TEST_F(PlopToolGeometry, ClearingAsksTheDemolitionWithTheLayersOptions)
{
    cClearTest clear;
    // The tool reaches the demolition through the cached subsystems, so the cache is filled again
    // after the swap.
    testCity->subsystems[kVYRSubsystemDemolition] = &clear;
    CacheCitySubsystems();
    const Sint32 rect[4] = {3, 4, 5, 6};
    Sint64 cost = 0;
    clear.cost = 77;
    EXPECT_TRUE(tool->CanClearLotArea(rect, &cost));
    EXPECT_EQ(cost, 77);
    tool->SetDisplayLayer(242);
    clear.answer = false;
    EXPECT_FALSE(tool->CanClearLotArea(rect, nullptr));
    tool->SetDisplayLayer(10);
    clear.answer = true;
    EXPECT_TRUE(tool->CanClearLotArea(rect, nullptr));
    ASSERT_EQ(clear.asked.size(), 3u);
    // Layer 242 drops the bit 0x2000 from the flags; layer 10 gives the same flags as a tool whose
    // layer was not set.
    const Uint32 flags[] = {0x2800, 0x800, 0x2800};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(clear.asked[i].execute);
        EXPECT_EQ(clear.asked[i].flags, flags[i]);
        EXPECT_EQ(clear.asked[i].cells, (KWRect{3, 4, 5, 6}));
        EXPECT_FALSE(clear.asked[i].filtered);
    }
    // The fake is a local, so the fixture's demolition has to be back in the city and in the cache
    // before this test returns.
    testCity->subsystems[kVYRSubsystemDemolition] = demolition;
    CacheCitySubsystems();
}

TEST_F(PlopToolGeometry, PieceLotsSitOnStraightPiecesAlone)
{
    struct sCase
    {
        const char* what;
        Uint32 types;
        Uint32 edges;
        bool fits;
        Uint32 lot;
        Uint32 rotation;
        KWRect rect;
    };
    using T = cVYRPlopTool;
    // Rectangles are relative to the piece's cell. A road lot is two cells long and one wide, with
    // rotation 1 along x and 2 along z. Highway and avenue lots are two by two, and a side flag
    // moves them towards the flagged side: with side 1 flagged, rows 0..1 become -1..0. The
    // diagonal case sets bit 1 in side 1's byte, neither connected nor flagged, and that alone
    // refuses the piece.
    const sCase cases[] = {
        {"road along x", kRoadBit, Edges({0, 2}), true, T::kRoadPieceLot, 1, {0, 0, 1, 0}},
        {"road along z", kRoadBit, Edges({1, 3}), true, T::kRoadPieceLot, 2, {0, 0, 0, 1}},
        {"highway along x", kHighwayBit, Edges({0, 2}), true, T::kHighwayPieceLot, 1,
         {0, 0, 1, 1}},
        {"highway along x flagged", kHighwayBit, Edges({0, 2}, {1}), true, T::kHighwayPieceLot,
         1, {0, -1, 1, 0}},
        {"avenue along z flagged", kAvenueBit, Edges({1, 3}, {0}), true, T::kAvenuePieceLot, 2,
         {-1, 0, 0, 1}},
        {"ground highway along z", 1u << 12, Edges({1, 3}), true, T::kGroundHighwayPieceLot, 2,
         {0, 0, 1, 1}},
        {"a corner", kRoadBit, Edges({0, 1}), false, 0, 0, {}},
        {"a T", kRoadBit, Edges({0, 1, 2}), false, 0, 0, {}},
        {"a dead end", kRoadBit, Edges({0}), false, 0, 0, {}},
        {"a diagonal edge", kRoadBit, Edges({0, 2}) | (1u << 8), false, 0, 0, {}},
        {"two surface networks", kAvenueBit | kRoadBit, Edges({1, 3}), false, 0, 0, {}},
        {"a street", kStreetBit, Edges({0, 2}), false, 0, 0, {}},
    };
    Sint32 x = 4;
    for (const sCase& c : cases)
    {
        const Sint32 z = 30;
        Lay(x, z, c.types, c.edges);
        // Stands 13 of 16 units into the cell in z, so the piece is found by the cell that holds
        // the point and not by the nearest line.
        Float32 position[3] = {x * 16.0f + 2, 7.0f, z * 16.0f + 13};
        Uint32 lot = 0, rotation = 0;
        Sint32 rect[4] = {};
        EXPECT_EQ(tool->SnapToNetworkPiece(lot, rotation, position, rect), c.fits) << c.what;
        if (c.fits)
        {
            EXPECT_EQ(lot, c.lot) << c.what;
            EXPECT_EQ(rotation, c.rotation) << c.what;
            const KWRect r = {rect[0] - x, rect[1] - z, rect[2] - x, rect[3] - z};
            EXPECT_EQ(r, c.rect) << c.what;
            // The middle of the covered cells: a road lot on cells 4..5 gives (4 + 5 + 1) * 8 =
            // 80, the line between the two.
            EXPECT_EQ(position[0], (rect[0] + rect[2] + 1) * 8.0f) << c.what;
            EXPECT_EQ(position[1], 7.0f) << c.what;
            EXPECT_EQ(position[2], (rect[1] + rect[3] + 1) * 8.0f) << c.what;
        }
        x += 5;
    }
    Float32 bare[3] = {50 * 16.0f, 0, 50 * 16.0f};
    Uint32 lot = 0, rotation = 0;
    Sint32 rect[4] = {};
    EXPECT_FALSE(tool->SnapToNetworkPiece(lot, rotation, bare, rect)) << "no piece";
}

TEST_F(PlopToolGeometry, AHighwayWithinTwoStepsRefusesAPieceLot)
{
    struct sCase
    {
        const char* what;
        Sint32 highwayAt;
        bool isolated;
    };
    // A road along x from 10 to 14 at z 40; the lot sits on 10..11.
    const sCase cases[] = {
        {"no highway", 0, true},
        {"a highway two steps on", 13, false},
        {"a highway three steps on", 14, true},
    };
    Sint32 z = 40;
    for (const sCase& c : cases)
    {
        for (Sint32 x = 10; x <= 14; ++x)
            Lay(x, z, x == c.highwayAt ? kHighwayBit : kRoadBit, Edges({0, 2}));
        Float32 position[3] = {10 * 16.0f + 8, 0, z * 16.0f + 8};
        Uint32 lot = 0, rotation = 0;
        Sint32 rect[4] = {};
        EXPECT_EQ(tool->SnapToNetworkPiece(lot, rotation, position, rect), c.isolated) << c.what;
        // Asks the isolation test directly about the cells the snap would use. Both must agree,
        // which shows that the snap refuses a straight road because of the highway.
        const Sint32 onLot[4] = {10, z, 11, z};
        EXPECT_EQ(tool->IsNetworkPieceIsolated(onLot, 2, 0), c.isolated) << c.what;
        z += 4;
    }
}
