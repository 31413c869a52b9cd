#include "networks/rules/NetworkCrossingTables.h"
#include "tests/networks/PlacementBuildFixture.h"

#include <gtest/gtest.h>

namespace
{

using CrossingBuild = cPlacementBuildTest;

} // namespace

TEST_F(CrossingBuild, ARoadDraggedAcrossARailBuildsItsCrossing)
{
    Place(5, 5, 3.0f, {{kVYRNetworkRail, 0x00020002}});
    gIntersectionSolutions[{kVYRNetworkRoad, kVYRNetworkRail}][{0x02000200, 0x00020002}] = {0x5c00,
                                                                                            1};
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, true);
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
