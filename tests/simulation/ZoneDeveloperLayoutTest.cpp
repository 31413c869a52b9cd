/*
 * Runs the zone developer's layout steps over small rectangular blocks and compares the planned
 * lots and the laid streets with values worked out by hand. A test hands over a block through
 * Block, sets options, lot size and facings where the step needs them, then runs the step. Lots
 * are read back from the developer's planned cells, streets from the paths collected by Tool(3).
 * Both pile up between calls, so tests that loop over cases clear what they check.
 */
#include "framework/cKWMessage.h"
#include "tests/simulation/ZoneDeveloperFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace
{

// Each value is 1 shifted by the network type's number: a street is type 3 and an avenue type 6,
// the numbers that ExtendDeadEndStreets is given below.
constexpr Uint32 kLayoutRoad = 1u << 0;
constexpr Uint32 kLayoutStreet = 1u << 3;
constexpr Uint32 kLayoutAvenue = 1u << 6;
// Network sides of a piece's connections: bit 0 smaller x, 1 smaller z, 2 larger x, 3 larger z.
constexpr Uint32 kLayoutNorth = 1u << 1;
// Bits 0 and 2 make 0x5, a straight piece along x. The straight piece along z, bits 1 and 3, is
// written 0xa below.
constexpr Uint32 kLayoutEastWest = (1u << 0) | (1u << 2);

class ZoneDeveloperLayout : public cZoneDeveloperTest
{
protected:
    // The fixture owns the grid and the developer gets a plain pointer to it, so the new grid must
    // be handed over as soon as the old one is destroyed.
    void Block(KWRect rect, Sint32 zone, bool commit)
    {
        block = std::make_unique<cPXRectBitGrid>(rect, true);
        developer->SetPassState(zone, block.get(), commit);
    }
    void TearDown() override
    {
        // The block is a member of this derived fixture and dies before the base fixture's
        // members, so the developer must let go of it first.
        developer->SetPassState(0, nullptr, true);
        cZoneDeveloperTest::TearDown();
    }
    // Planned lots as {first cell x, z, facing} in cell order.
    std::vector<std::vector<Sint32>> PlannedLots() const
    {
        // All cells of a lot carry the same anchor and facing, so the set folds them into one
        // entry. It sorts by x, then z, then facing.
        std::set<std::vector<Sint32>> out;
        for (const auto& [cell, planned] : developer->GetPlannedCells())
            out.insert({planned.anchorX, planned.anchorZ, planned.orientation});
        return {out.begin(), out.end()};
    }
    std::unique_ptr<cPXRectBitGrid> block;
};

} // namespace

TEST_F(ZoneDeveloperLayout, StripRowsAlternateAndShortenTheLastOne)
{
    // Indexed by facing: 0 is smaller z, 1 larger x, 2 larger z, 3 smaller x. The street lies on
    // side 3, which is also the first facing.
    const Sint32 streetOnA[4] = {0, 0, 0, 1};
    const struct
    {
        Sint32 depth;
        std::vector<std::vector<Sint32>> lots;
    } cases[] = {
        {10, {{0, 0, 3}, {2, 0, 1}, {4, 0, 3}, {6, 0, 1}, {8, 0, 3}}},
        {9, {{0, 0, 3}, {2, 0, 1}, {4, 0, 3}, {6, 0, 1}, {8, 0, 3}}},
    };
    for (const auto& c : cases)
    {
        developer->SetLayoutOptions(false, false, false);
        // Cells planned in the previous case would refuse the lots of this one.
        developer->ClearPlanning();
        Block({0, 0, c.depth - 1, 1}, 1, false);
        // Width 2, depth 2, least depth 1, greatest depth 3, street spacing 6. The least depth of
        // 1 is what allows the short last row.
        developer->SetLotSize(2, 2, 1, 3, 6);
        developer->SetFacings(3, 0, streetOnA, false);
        developer->LayoutStripLots();
        EXPECT_EQ(PlannedLots(), c.lots) << c.depth;
        // Over 9 cells the last row is one cell deep.
        EXPECT_EQ(developer->GetPlannedCells().count({c.depth - 1, 0}), 1u);
        // The block is two cells wide and no cell may stay free: depth 9 gives four rows of 2 x 2
        // and one of 2 x 1, 18 cells.
        EXPECT_EQ(developer->GetPlannedCells().size(), static_cast<size_t>(2 * c.depth));
    }
}

TEST_F(ZoneDeveloperLayout, AutomaticStreetsRunBetweenRowPairsOnTheFirstStripOnly)
{
    const Sint32 streetOnA[4] = {0, 0, 0, 1};
    developer->SetLayoutOptions(false, true, false);
    Block({0, 0, 9, 3}, 1, false);
    // A spacing of 100 is far beyond the block's four cells along z, which keeps cross streets out
    // of this test.
    developer->SetLotSize(2, 2, 1, 3, 100);
    developer->SetFacings(3, 0, streetOnA, false);
    developer->LayoutStripLots();
    // Along x: rows at 0-1 and 2-3, street at 4, rows at 5-6 and 7-8, street at 9. The rows of a
    // pair stand back to back, facing 3 and 1.
    const std::vector<std::vector<Sint32>> expected = {{0, 0, 3}, {0, 2, 3}, {2, 0, 1}, {2, 2, 1},
                                                       {5, 0, 3}, {5, 2, 3}, {7, 0, 1}, {7, 2, 1}};
    EXPECT_EQ(PlannedLots(), expected);
    for (Sint32 z = 0; z < 4; ++z)
    {
        EXPECT_EQ(developer->GetPlannedCells().count({4, z}), 0u);
        EXPECT_EQ(developer->GetPlannedCells().count({9, z}), 0u);
    }
    // The line at 4 in one path; the line at the block's edge also cell by cell.
    const std::vector<KWRect> paths = Tool(3).paths;
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), (KWRect{4, 0, 4, 3}));
    EXPECT_EQ(paths[1], (KWRect{9, 0, 9, 3}));
    EXPECT_EQ(paths.size(), 7u);
}

TEST_F(ZoneDeveloperLayout, ABlockNoDeeperThanALotBecomesOneRow)
{
    const Sint32 streetOnA[4] = {0, 0, 0, 1};
    developer->SetLayoutOptions(false, false, false);
    Block({0, 0, 2, 2}, 1, false);
    // The greatest depth of 3 equals the block's depth, so one row fills it instead of a row of 2
    // and a row of 1. The second strip is one cell wide: 6 + 3 = 9 cells.
    developer->SetLotSize(2, 2, 1, 3, 6);
    developer->SetFacings(3, 0, streetOnA, false);
    developer->LayoutStripLots();
    // Both strips take the block's whole depth of three cells.
    EXPECT_EQ(PlannedLots(), (std::vector<std::vector<Sint32>>{{0, 0, 3}, {0, 2, 3}}));
    EXPECT_EQ(developer->GetPlannedCells().size(), 9u);
}

TEST_F(ZoneDeveloperLayout, SmallLotsGetAStreetGridAndOneCellLots)
{
    const Sint32 none[4] = {};
    developer->SetLayoutOptions(false, true, false);
    Block({0, 0, 19, 4}, 8, false);
    developer->SetFacings(3, 0, none, false);
    // Six cells, then a street: 0-5, street 6, 7-12, street 13, 14-19. The next street would fall
    // on 20, outside the block. Of 20 x 5 = 100 cells the streets take 10.
    developer->LayoutSmallLots(6);
    EXPECT_EQ(Tool(3).paths, (std::vector<KWRect>{{6, 0, 6, 4}, {13, 0, 13, 4}}));
    // Every other cell takes a lot of its own; the street cells refuse one.
    EXPECT_EQ(developer->GetPlannedCells().size(), 90u);
    EXPECT_EQ(developer->GetPlannedCells().count({6, 2}), 0u);
    EXPECT_EQ(developer->GetPlannedCells().count({13, 0}), 0u);
}

TEST_F(ZoneDeveloperLayout, FillStripsCutsLinesAroundWater)
{
    terrain.water.insert({12, 10});
    terrain.water.insert({12, 11});
    Block({10, 10, 13, 11}, 1, false);
    // With facing 1 the lines run along x. Water at x = 12 cuts each into cells 10-11 and the
    // single cell 13, so both rows give two lots.
    EXPECT_TRUE(developer->FillStrips(10, 10, 4, 2, 1));
    EXPECT_EQ(PlannedLots(), (std::vector<std::vector<Sint32>>{
                                 {10, 10, 1}, {10, 11, 1}, {13, 10, 1}, {13, 11, 1}}));
    EXPECT_EQ(developer->GetPlannedCells().at({11, 10}).anchorX, 10);
    // Facings run from 0 to 3, so 4 is refused.
    EXPECT_FALSE(developer->FillStrips(10, 10, 4, 2, 4));
}

TEST_F(ZoneDeveloperLayout, FillStripsGivesIndustryOneCellLots)
{
    Block({10, 10, 12, 11}, 8, false);
    EXPECT_TRUE(developer->FillStrips(10, 10, 3, 2, 0));
    EXPECT_EQ(PlannedLots().size(), 6u);
}

TEST_F(ZoneDeveloperLayout, ADeadEndInsideTheAreaIsContinuedToTheFarEdge)
{
    Block({10, 10, 14, 14}, 1, true);
    // The piece connects towards smaller z alone, so its open end points to larger z. The path
    // starts on the piece's own cell and stops at the block's last row, 14.
    Piece(12, 12, kLayoutStreet, kLayoutNorth);
    developer->ExtendDeadEndStreets(*block, 3);
    EXPECT_EQ(Tool(3).paths, (std::vector<KWRect>{{12, 12, 12, 14}}));
}

TEST_F(ZoneDeveloperLayout, AnAvenueCountsOnlyOnOddCells)
{
    // The piece stands at z = 11: (13, 11) has the even sum 24 and gives no path, (12, 11) has the
    // odd sum 23 and gives one.
    const struct
    {
        Sint32 x;
        size_t paths;
    } cases[] = {{13, 0}, {12, 1}};
    for (const auto& c : cases)
    {
        Block({10, 10, 14, 14}, 1, true);
        Tool(3).paths.clear();
        Piece(c.x, 11, kLayoutAvenue, kLayoutNorth);
        developer->ExtendDeadEndStreets(*block, 6);
        EXPECT_EQ(Tool(3).paths.size(), c.paths) << c.x;
        // Take the piece out of the city while placed still holds it; left there, it would count
        // in the next case.
        occupants->RemoveOccupant(placed.back()->AsOccupant(), false, 0);
        placed.pop_back();
    }
}

TEST_F(ZoneDeveloperLayout, AnEdgeStreetNeedsADeadEndAndNoRoadAlongTheEdge)
{
    for (const bool road : {false, true})
    {
        Block({10, 10, 14, 14}, 1, true);
        Tool(3).paths.clear();
        // The dead end stands just outside the block, one row before z = 10, so the new street
        // runs along the block's first row.
        Piece(12, 9, kLayoutStreet, kLayoutNorth);
        if (road)
            for (Sint32 x : {10, 11, 13, 14})
                Piece(x, 9, kLayoutRoad, kLayoutEastWest);
        developer->EdgeStreets(*block, 3);
        if (road)
            EXPECT_TRUE(Tool(3).paths.empty());
        else
        {
            ASSERT_FALSE(Tool(3).paths.empty());
            EXPECT_EQ(Tool(3).paths.front(), (KWRect{10, 10, 14, 10}));
        }
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), false, 0);
        placed.clear();
    }
}

TEST_F(ZoneDeveloperLayout, AnAvenueOutweighsARoadAndTiesChooseTheNorth)
{
    developer->SetLayoutOptions(false, true, false);
    Block({10, 10, 12, 12}, 4, true);
    // Without any network no side stands out, and the tie goes to facing 0.
    developer->ScoreAreaSides();
    EXPECT_EQ(developer->GetFirstFacing(), 0);
    for (Sint32 z = 10; z <= 12; ++z)
    {
        Piece(13, z, kLayoutAvenue, 0xa);
        Piece(9, z, kLayoutRoad, 0xa);
    }
    developer->ScoreAreaSides();
    // Each side is three cells long, so the avenue on side 1 comes to 400 a cell and the road on
    // side 3 to 100.
    const Sint32 expected[4] = {3, 1200, 3, 300};
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(developer->GetSideScores()[side], expected[side]) << side;
    EXPECT_EQ(developer->GetFirstFacing(), 1);
    // The second facing is not simply the next best score: side 3 has 300, yet side 2 is expected.
    EXPECT_EQ(developer->GetSecondFacing(), 2);
}

TEST_F(ZoneDeveloperLayout, CrossStreetsComeEveryStreetSpacingButNotNearTheFarEnd)
{
    const Sint32 streetOnA[4] = {0, 0, 0, 1};
    developer->SetLayoutOptions(false, true, false);
    Block({0, 0, 3, 19}, 1, false);
    // Three strips of width 2 fill the spacing of 6: z 0-5, street 6, 7-12, street 13, 14-19.
    developer->SetLotSize(2, 2, 1, 3, 6);
    developer->SetFacings(3, 0, streetOnA, false);
    developer->LayoutStripLots();
    const std::vector<KWRect>& paths = Tool(3).paths;
    const auto laid = [&](KWRect line)
    { return std::find(paths.begin(), paths.end(), line) != paths.end(); };
    EXPECT_TRUE(laid({0, 6, 3, 6}));
    EXPECT_TRUE(laid({0, 13, 3, 13}));
    // After the last three strips the street would stand within a strip of the end.
    EXPECT_FALSE(laid({0, 20, 3, 20}));
    for (Sint32 x = 0; x < 3; ++x)
    {
        EXPECT_EQ(developer->GetPlannedCells().count({x, 6}), 0u);
        EXPECT_EQ(developer->GetPlannedCells().count({x, 13}), 0u);
        EXPECT_EQ(developer->GetPlannedCells().count({x, 19}), 1u);
    }
}
