/*
 * Builds small cities from fake network pieces and checks how the traffic network map stores them,
 * finds them and keeps counters on them. Piece makes a piece without entering it in the map;
 * InsertCellRecord does that, and lookups by cell, position, direction or height then read the
 * same records. The map holds a counted reference to what is put in it until removal or Shutdown,
 * and the refs fields make this visible. Several tests leave a piece out of the map on purpose, to
 * show what a call answers when there is no record.
 */
#include "tests/city/ZoneFixture.h"
#include "tests/simulation/TrafficMapFixture.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{

// One bit for a network type, so a lookup can take a single type or several joined in one mask.
constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
constexpr Uint32 kStreet = 1u << kVYRNetworkStreet;
constexpr Uint32 kHighway = 1u << kVYRNetworkHighway;
constexpr Uint32 kSubway = 1u << kVYRNetworkSubway;

// A network piece standing at a height.
class cRaisedPiece final : public cMapTestOccupant
{
public:
    cRaisedPiece(Sint32 x, Sint32 z, Float32 y)
        : cMapTestOccupant(kVYROccupantTypeNetwork, x, z, x, z, kRoad), height(y)
    {
    }
    void GetPosition(Float32 (&position)[3]) const override
    {
        // The centre of the cell, at 16 units to a side: cell 4 gives 4 * 16 + 8 = 72.
        position[0] = static_cast<Float32>(rect[0]) * 16.0f + 8.0f;
        position[1] = height;
        position[2] = static_cast<Float32>(rect[1]) * 16.0f + 8.0f;
    }
    Float32 height;
};

} // namespace

class TrafficNetworkMap : public cZoneTest
{
protected:
    // Dereferences network at the time of the call, so a test that has just changed the city with
    // MakeTestCity reads the current width and shift.
    cVYRTrafficNetworkMap& Map() { return *network; }
};

TEST_F(TrafficNetworkMap, RowsArePowersOfTwoApart)
{
    // The shift is the exponent of the smallest power of two that holds a row: 100 cells need 7,
    // since 64 is too few and 128 is enough. The width stays at the real 100.
    const struct
    {
        Sint32 cells;
        Uint8 shift;
    } cases[] = {{256, 8}, {64, 6}, {2, 1}, {100, 7}};
    for (const auto& c : cases)
    {
        MakeTestCity(c.cells);
        EXPECT_EQ(Map().GetShift(), c.shift) << c.cells;
        EXPECT_EQ(Map().GetWidth(), c.cells);
    }
    MakeTestCity(256);
    cFakePiece& piece = Piece(3, 2, kRoad);
    ASSERT_TRUE(Map().InsertCellRecord(3, 2, &piece));
    EXPECT_EQ(Map().GetCellPieces(3, 2)->occupant, &piece);
    // Swapped coordinates and a neighbouring cell must come back empty, which catches x and z
    // being mixed up in the index.
    EXPECT_EQ(Map().GetCellPieces(2, 3), nullptr);
    EXPECT_EQ(Map().GetCellPieces(3, 1), nullptr);
    EXPECT_EQ(piece.refs, 1u);
    // Cell 256 is one past the last of a 256 cell row. A reference left behind by either refused
    // insert would keep refs above 0 after Shutdown.
    EXPECT_FALSE(Map().InsertCellRecord(256, 0, &piece));
    EXPECT_FALSE(Map().InsertCellRecord(0, -1, &piece));
    Map().Shutdown();
    EXPECT_EQ(piece.refs, 0u);
}

TEST_F(TrafficNetworkMap, FindsPiecesByCellPositionAndType)
{
    cFakePiece& road = Piece(5, 6, kRoad);
    cFakePiece& subway = Piece(5, 6, kSubway);
    Map().InsertCellRecord(5, 6, &road);
    Map().InsertCellRecord(5, 6, &subway);
    // The latest piece comes first.
    EXPECT_EQ(Map().GetFirstOccupantAt(5, 6), &subway);
    // The subway is the newer piece, but the surface mask passes over it and the search goes on to
    // the road.
    EXPECT_EQ(Map().FindOccupantAt(5, 6, kVYRSurfaceTypeMask, true), &road);
    EXPECT_EQ(Map().FindOccupantAt(5, 6, kStreet, true), nullptr);
    EXPECT_EQ(Map().FindOccupantAt(-1, 6, kRoad, true), nullptr);
    EXPECT_EQ(Map().GetCellPiecesChecked(64, 0), nullptr);
    EXPECT_EQ(Map().GetCellPiecesChecked(0, 64), nullptr);
    // x is 95.9, and 95.9 / 16 = 5.99, still cell 5; z is 96, exactly the low edge of cell 6,
    // which belongs to that cell.
    const Float32 inside[3] = {5 * 16 + 15.9f, 0, 6 * 16.0f};
    EXPECT_EQ(Map().FindOccupantAtPosition(inside, kRoad, false), &road);
    EXPECT_EQ(Map().GetFirstOccupantAtPosition(inside), &subway);
    EXPECT_EQ(Map().GetFirstOccupantAtPosition(nullptr), nullptr);
    // Truncation and floor part below zero.
    const Float32 below[3] = {-0.5f, 0, 0};
    cFakePiece& corner = Piece(0, 0, kRoad);
    Map().InsertCellRecord(0, 0, &corner);
    // -0.5 / 16 is about -0.03. Truncated it is cell 0, so this lookup finds the corner piece; the
    // next one takes the floor, -1, and is outside the city.
    EXPECT_EQ(Map().FindOccupantAtPosition(below, kRoad, false), &corner);
    EXPECT_EQ(Map().GetFirstOccupantAtPosition(below), nullptr);
    EXPECT_EQ(Map().FindPiece(&road)->occupant, &road);
    EXPECT_EQ(Map().FindPiece(nullptr), nullptr);
}

TEST_F(TrafficNetworkMap, NeighboursFollowTunnelPairsOnlyOutward)
{
    cFakePiece& near = Piece(10, 10, kRoad);
    cFakePiece& far = Piece(14, 10, kRoad);
    near.tunnel = far.tunnel = true;
    near.pair = &far;
    far.pair = &near;
    cFakePiece& west = Piece(9, 10, kRoad);
    Map().InsertCellRecord(10, 10, &near);
    Map().InsertCellRecord(14, 10, &far);
    Map().InsertCellRecord(9, 10, &west);
    // Direction 2 is +x and leads from x = 10 straight to the paired piece at 14, over the empty
    // cells between. Direction 0 is -x, away from the pair, so the ordinary neighbour at 9 is
    // found there.
    EXPECT_EQ(Map().GetNeighbourPiece(&near, 2, false, 0)->occupant, &far);
    EXPECT_EQ(Map().GetNeighbourPiece(&near, 0, false, 0)->occupant, &west);
    EXPECT_EQ(Map().GetNeighbourPiece(&near, 1, false, 0), nullptr);
    EXPECT_EQ(Map().GetNeighbourPiece(&far, 0, false, 0)->occupant, &near);
    // The pair of the far piece lies towards -x. On its +x side the plain neighbour cell, 15, is
    // looked at, and it is empty.
    EXPECT_EQ(Map().GetNeighbourPiece(&far, 2, false, 0), nullptr);
    EXPECT_EQ(Map().GetNeighbourPiece(nullptr, 2, false, 0), nullptr);
}

TEST_F(TrafficNetworkMap, NetworkHeightAndSnapping)
{
    terrain.altitude = 3.0f;
    cFakePiece& road = Piece(2, 2, kRoad);
    road.height = 7.0f;
    cFakePiece& highway = Piece(4, 4, kHighway);
    highway.height = 20.0f;
    Map().InsertCellRecord(2, 2, &road);
    Map().InsertCellRecord(4, 4, &highway);
    // 40 / 16 = 2.5 is the road's cell and gives the road's height. 70 / 16 = 4.4 is the highway's
    // cell, yet the terrain's 3 comes back, so a highway does not count as surface here. Outside
    // the city the answer is 0, not the terrain.
    EXPECT_EQ(Map().GetSurfaceHeight(40, 40), 7.0f);
    EXPECT_EQ(Map().GetSurfaceHeight(70, 70), 3.0f);
    EXPECT_EQ(Map().GetSurfaceHeight(200, 200), 3.0f);
    EXPECT_EQ(Map().GetSurfaceHeight(-1, 5), 0.0f);

    Float32 on[3] = {40, 0, 40};
    EXPECT_TRUE(Map().SnapToNetwork(on, kRoad));
    // A point already on a matching piece is accepted as it stands; its height is not moved up to
    // the road's 7.
    EXPECT_EQ(on[1], 0.0f);
    Float32 beside[3] = {70, 0, 40};
    EXPECT_TRUE(Map().SnapToNetwork(beside, kRoad));
    // The road's cell runs from 32 to 48 on both axes, so from x = 70 the nearest point is its
    // edge at 48, and z = 40 already lies within it.
    EXPECT_EQ(beside[0], 48.0f);
    EXPECT_EQ(beside[2], 40.0f);
    // The nearest point lies on the next cell's edge, which has no piece.
    EXPECT_EQ(beside[1], 3.0f);
    // This point is in cell (6, 6), four cells from the road on both axes. The snap fails and
    // leaves the position unchanged.
    Float32 away[3] = {100, 0, 100};
    EXPECT_FALSE(Map().SnapToNetwork(away, kRoad));
    EXPECT_EQ(away[0], 100.0f);

    // A move off the road's cell is cut back inside it; one into open land is clamped.
    const Float32 previous[3] = {40, 0, 40};
    Float32 moved[3] = {52, 0, 40};
    EXPECT_TRUE(Map().KeepOnNetwork(kRoad, moved, previous));
    // 52 would be in cell 3, which has no road. The result stops just under the edge at 48, since
    // 48 itself already counts as cell 3. z changes too, from 40 to 44, and the height becomes the
    // road's.
    EXPECT_FLOAT_EQ(moved[0], 47.99f);
    EXPECT_FLOAT_EQ(moved[2], 44.0f);
    EXPECT_EQ(moved[1], 7.0f);
    const Float32 open[3] = {100, 0, 100};
    Float32 wandered[3] = {130, 0, 90};
    EXPECT_FALSE(Map().KeepOnNetwork(kRoad, wandered, open));
    // Cell 6 runs from 96 to 112, so x = 130 is held at 111.99 and z = 90 at 96. The false answer
    // says there is no road, but the position and the terrain height are still written.
    EXPECT_FLOAT_EQ(wandered[0], 111.99f);
    EXPECT_FLOAT_EQ(wandered[2], 96.0f);
    EXPECT_EQ(wandered[1], 3.0f);
}

TEST_F(TrafficNetworkMap, WeightedRandomOrderDrawsEveryDirectionOnce)
{
    // The count is the number of positive weights: {0, 5, 0, 1} gives 2.
    const struct
    {
        std::array<Float32, 4> weights;
        Uint8 count;
    } cases[] = {{{1, 1, 1, 1}, 4}, {{0, 0, 0, 0}, 0}, {{0, 5, 0, 1}, 2}};
    for (const auto& c : cases)
    {
        Float32 weights[4];
        // This one copy serves all 400 draws, so a draw that used up the weights would show as a
        // wrong count in the next.
        std::copy(c.weights.begin(), c.weights.end(), weights);
        std::map<std::array<Uint8, 4>, int> seen;
        for (int draw = 0; draw < 400; ++draw)
        {
            // 9 is no direction, so a slot left unwritten fails the comparison with {0, 1, 2, 3},
            // even for directions of weight 0.
            Uint8 order[4] = {9, 9, 9, 9};
            ASSERT_EQ(Map().ShuffleDirections(weights, order), c.count);
            std::array<Uint8, 4> sorted = {order[0], order[1], order[2], order[3]};
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, (std::array<Uint8, 4>{0, 1, 2, 3}));
            // Positive weights come before the others.
            if (c.count == 2)
            {
                EXPECT_TRUE(order[0] == 1 || order[0] == 3);
                EXPECT_TRUE(order[1] == 1 || order[1] == 3);
            }
            ++seen[{order[0], order[1], order[2], order[3]}];
        }
        if (c.count == 4)
        {
            // Four directions have 4! = 24 orders. With equal chances, 400 draws miss one of them
            // about once in a million runs.
            EXPECT_EQ(seen.size(), 24u);
        }
    }
}

TEST_F(TrafficNetworkMap, CountersByKeyAndDirection)
{
    cFakePiece& piece = Piece(1, 1, kRoad);
    Map().InsertCellRecord(1, 1, &piece);
    Uint16* counter = Map().GetChannelValueC(&piece, 3, 0x01020304);
    *counter = 5;
    // Bits 16-23 of the key do not tell entries apart.
    EXPECT_EQ(*Map().GetChannelValueC(&piece, 3, 0x01ff0304), 5);
    // The parts are the key's top byte and its two low bytes, 1, 3 and 4; the byte between, 0x02,
    // is left out. The same key under class 4 is a separate counter.
    EXPECT_EQ(*Map().GetChannelValueCByParts(&piece, 3, 1, 3, 4), 5);
    EXPECT_EQ(*Map().GetChannelValueC(&piece, 4, 0x01020304), 0);
    // Classes outside 1-12 share the first list.
    *Map().GetChannelValueC(&piece, 0, 7) = 2;
    EXPECT_EQ(*Map().GetChannelValueC(&piece, 1, 7), 2);
    EXPECT_EQ(*Map().GetChannelValueC(&piece, 13, 7), 2);
    cFakePiece& absent = Piece(2, 2, kRoad);
    Uint16* dummy = Map().GetChannelValueC(&absent, 1, 7);
    // A piece without a record still gets a pointer that can be written to. What is written there
    // must not reach a later caller, so the next request reads 0 again.
    EXPECT_EQ(*dummy, 0);
    *dummy = 9;
    EXPECT_EQ(*Map().GetChannelValueC(&absent, 1, 8), 0);
    // The three values of one record.
    *Map().GetChannelValueA(&piece, 3, 0x01020304) = 2.5f;
    *Map().GetChannelValueB(&piece, 3, 0x01020304) = 70000;
    EXPECT_EQ(*Map().GetChannelValueA(&piece, 3, 0x01ff0304), 2.5f);
    // 70000 is over 65535, so this value must be kept in more than 16 bits.
    EXPECT_EQ(*Map().GetChannelValueB(&piece, 3, 0x01ff0304), 70000u);
    EXPECT_EQ(*Map().GetChannelValueC(&piece, 3, 0x01020304), 5);
    EXPECT_EQ(*Map().GetChannelValueB(&absent, 3, 0x01020304), 0u);

    *Map().GetPieceRecordCount(&piece, -4) = 3;
    *Map().GetPieceRecordValue(&piece, -4) = 1.5f;
    EXPECT_EQ(*Map().GetPieceRecordCount(&piece, -4), 3);
    EXPECT_EQ(*Map().GetPieceRecordValue(&piece, -4), 1.5f);
    // Unlike the channel values, a piece record is null for a piece that is not in the map, so a
    // caller has to test the pointer.
    EXPECT_EQ(Map().GetPieceRecordCount(&absent, -4), nullptr);

    // The list and cursor start out filled, to show that both are reset even when the piece has no
    // entries to give.
    std::vector<Uint32> list = {1};
    Uint16 cursor = 7;
    EXPECT_EQ(Map().GetDirectionEntries(&piece, 0, list, cursor), 0u);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(Map().GetDirectionEntry(&piece, 0), 0u);
    EXPECT_FALSE(Map().StepDirectionEntries(&piece));
}

TEST_F(TrafficNetworkMap, PiecesAreFoundByTheHeightTheyStandAt)
{
    cKWRefPtr<cRaisedPiece> ground(new cRaisedPiece(4, 4, 0.0f));
    cKWRefPtr<cRaisedPiece> bridge(new cRaisedPiece(4, 4, 10.0f));
    ASSERT_TRUE(Map().InsertCellRecord(4, 4, ground));
    ASSERT_TRUE(Map().InsertCellRecord(4, 4, bridge));
    // The range holds its low end but not its high one.
    const struct
    {
        Sint32 x;
        Float32 low;
        Float32 high;
        cIVYRNetworkOccupant* found;
    } cases[] = {
        {4, 5.0f, 15.0f, bridge.get()},  {4, 0.0f, 10.0f, ground.get()},
        {4, -1.0f, 11.0f, bridge.get()}, {4, 10.0f, 10.0f, nullptr},
        {4, 20.0f, 30.0f, nullptr},      {-1, -100.0f, 100.0f, nullptr},
    };
    // In the range 0 to 10 the ground piece at 0 is in and the bridge at 10 is out. From -1 to 11
    // both fit, and the bridge, inserted last, is found. From 10 to 10 nothing fits.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Map().GetOccupantInRange(c.x, 4, c.low, c.high), c.found) << c.low;
        const cVYRTrafficMapPiece* piece = Map().FindPieceInRange(c.x, 4, c.low, c.high);
        EXPECT_EQ(piece ? piece->occupant : nullptr, c.found) << c.low;
    }
    Map().Shutdown();
    EXPECT_EQ(Map().FindPieceInRange(4, 4, -100.0f, 100.0f), nullptr);
}

TEST_F(TrafficNetworkMap, AnAutomatonIsOnAPieceOnceAndLeavesItWholly)
{
    cFakePiece& piece = Piece(2, 3, kRoad);
    Map().InsertCellRecord(2, 3, &piece);
    cFakePiece& bare = Piece(9, 9, kRoad);
    cFakeAutomaton car;
    // The first add takes a reference on the car. The repeated add is refused and takes no second
    // one, so a single removal is enough to let go of the car.
    EXPECT_TRUE(Map().AddAutomatonToPiece(&car, &piece));
    EXPECT_FALSE(Map().AddAutomatonToPiece(&car, &piece));
    EXPECT_EQ(car.refs, 1u);
    EXPECT_EQ(Map().FindPiece(&piece)->automata.size(), 1u);
    EXPECT_FALSE(Map().AddAutomatonToPiece(nullptr, &piece));
    // This piece was not inserted into the map, so there is no record to hold the car.
    EXPECT_FALSE(Map().AddAutomatonToPiece(&car, &bare));
    EXPECT_FALSE(Map().AddAutomatonToPiece(&car, nullptr));

    // Leaving lowers the heading's count, never below 0.
    constexpr Uint32 kHeading2 = 0x02000000;
    *Map().GetPieceRecordCount(&piece, 2) = 1;
    // The top byte of the key is the heading: 0x02000000 names heading 2, whose count drops from 1
    // to 0.
    EXPECT_TRUE(Map().RemoveAutomatonFromPiece(&car, &piece, kHeading2));
    EXPECT_EQ(car.refs, 0u);
    EXPECT_TRUE(Map().FindPiece(&piece)->automata.empty());
    EXPECT_EQ(*Map().GetPieceRecordCount(&piece, 2), 0);
    EXPECT_FALSE(Map().RemoveAutomatonFromPiece(&car, &piece, kHeading2));
    EXPECT_TRUE(Map().AddAutomatonToPiece(&car, &piece));
    EXPECT_TRUE(Map().RemoveAutomatonFromPiece(&car, &piece, kHeading2));
    EXPECT_EQ(*Map().GetPieceRecordCount(&piece, 2), 0);
    EXPECT_FALSE(Map().RemoveAutomatonFromPiece(&car, &bare, kHeading2));
    EXPECT_FALSE(Map().CanCellConnect(-1, 0, 0, 0, 0));
    EXPECT_FALSE(Map().CanOccupantConnect(nullptr, 0, 0, 0));
    EXPECT_FALSE(Map().IsIntersection(nullptr));
}
