/*
 * Drags a road tool across rail pieces and checks what a whole drag leaves behind. The first test
 * drags with the last argument true and reads the crossing piece back from its cell; the second
 * drags with false and reads the tool's draft runs, placed cells and feedback quads. Both fill a
 * global table first and empty it again, since the tables outlive a test.
 */
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "tests/networks/IntersectionRuleFixture.h"
#include "tests/networks/PlacementBuildFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace
{

using CrossingBuild = cPlacementBuildTest;

} // namespace

TEST_F(CrossingBuild, ARoadDraggedAcrossARailBuildsItsCrossing)
{
    Place(5, 5, 3.0f, {{kVYRNetworkRail, 0x00020002}});
    // The outer key holds the road before the rail and the inner key their edge words in that
    // order, so this entry answers a road along z over a rail along x.
    gIntersectionSolutions[{kVYRNetworkRoad, kVYRNetworkRail}][{0x02000200, 0x00020002}] = {0x5c00,
                                                                                            1};
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, true);
    // Emptied before the first ASSERT, which would leave the test at once and keep the entry for
    // the next one.
    gIntersectionSolutions.clear();
    EXPECT_EQ(0u, tool.GetFailureReason());
    cKWRefPtr<cVYRNetworkOccupant> crossing = FiledAt(5, 5);
    ASSERT_TRUE(crossing);
    EXPECT_EQ(0x5c00u, crossing->GetTextureId());
    EXPECT_EQ((1u << kVYRNetworkRoad) | (1u << kVYRNetworkRail),
              crossing->GetFlags() & kVYRNetworkFlagTypes);
    EXPECT_EQ(0x02000200u, crossing->GetEdgeWord(kVYRNetworkRoad));
    EXPECT_EQ(0x00020002u, crossing->GetEdgeWord(kVYRNetworkRail));
}

TEST_F(CrossingBuild, ARuleLayoutOwnsItsFootprintCellsInsideTheCity)
{
    // A rail along x crosses the dragged road; the rule fits a straight rail at its origin.
    IntersectionRule& rule = PutAutoRule(0x4a, kVYRNetworkRail, 0x00020002);
    // Offsets from the rule's origin: with the origin at (0, 5), {-1, 0} gives x = -1, outside the
    // city, so three of the four cells are left.
    rule.footprint = {{0, -1}, {0, 0}, {0, 1}, {-1, 0}};
    struct Case
    {
        const char* what;
        Sint32 x;
        std::vector<std::pair<Sint32, Sint32>> owned;
    } cases[] = {
        {"inside the city", 5, {{5, 4}, {5, 5}, {5, 6}, {4, 5}}},
        {"at the city's edge", 0, {{0, 4}, {0, 5}, {0, 6}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Place(c.x, 5, 3.0f, {{kVYRNetworkRail, 0x00020002}});
        cBuildTool& tool = Builder();
        Drag(tool, {c.x, 2}, {c.x, 8}, false);
        EXPECT_EQ(0u, tool.GetFailureReason());
        ASSERT_EQ(1u, tool.mDraftRuns.size());
        std::vector<Uint32> expected;
        for (const auto& [x, z] : c.owned)
            expected.push_back(VYRPackCellKey(Uint32(x), Uint32(z)));
        // The vectors are compared in order, so the keys have to come in the footprint's order.
        EXPECT_EQ(expected, tool.mDraftRuns[0].cellKeys);
        // The layout's cells get no piece of their own; the others do.
        std::set<Uint32> placed;
        for (const VYRPlacedCell& cell : tool.mPlacedCells)
            placed.insert(cell.cellKey);
        for (Sint32 z = 2; z <= 8; ++z)
        {
            const Uint32 key = VYRPackCellKey(Uint32(c.x), Uint32(z));
            const bool owned = std::find(expected.begin(), expected.end(), key) != expected.end();
            EXPECT_NE(owned, placed.count(key) == 1) << z;
        }
        // They are drawn as the layout's cells.
        std::set<std::pair<Sint32, Sint32>> drawn;
        for (const auto& [key, quad] : tool.mpFeedbackDrawable->GetPlainQuads())
        {
            const VYRNetworkVertex& v = quad.vertices[0];
            const Uint32 colour =
                Uint32(v.alpha) << 24 | Uint32(v.red) << 16 | Uint32(v.green) << 8 | v.blue;
            if (colour == 0xFF0000FF || colour == 0xFF8080FF)
                drawn.insert({Sint32(key & 0xffff), Sint32(key >> 16)});
        }
        // The footprint cell beside the road, (4, 5) in the first case, is owned but not drawn:
        // this set holds only cells of the path.
        const std::set<std::pair<Sint32, Sint32>> layoutCells = {{c.x, 4}, {c.x, 5}, {c.x, 6}};
        EXPECT_EQ(layoutCells, drawn);
        tool.RemovePreviewOccupants();
    }
    gIntersectionRules.clear();
}
