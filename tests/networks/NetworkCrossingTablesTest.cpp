/*
 * Reads small ini texts into the crossing tables and checks which lines are taken and what they
 * turn into. Each test loads its text, calls one reader and looks at the global table or the mask
 * array it fills. Lines with too few or too many values, or with an unknown name, must leave no
 * trace. TearDown empties the global tables, which would otherwise carry entries into the next
 * test.
 */
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/VYRNetworkTypes.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class NetworkCrossingTables : public ::testing::Test
{
protected:
    void Load(const std::string& text) { ASSERT_TRUE(ini.SetText(text)); }
    void TearDown() override
    {
        gIntersectionSolutions.clear();
        gRuleOverrides.clear();
    }
    cPXIniFile ini;
};

} // namespace

TEST_F(NetworkCrossingTables, SolutionsAreReadFromTheSectionOfTheLowerTypeFirst)
{
    Load("[RoadRailIntersectionSolutions]\n"
         "1 = 0x00020002, 0x02000200, 0x5C00, 1, 0\n"
         "2 = 0x00020002, 0x02000200, 0x5C01, 2, 1\n"
         "3 = 0x00000002, 0x02000200, 0x5C02\n"
         "4 = 1, 2, 3, 4, 5, 6\n"
         "5 = \"0x2\", 0x3, 0x5D00, 0, 1\n"
         "[RailRoadIntersectionSolutions]\n"
         "1 = 0x1, 0x1, 0x5E00, 0, 0\n"
         "[PipeGroundHighwayIntersectionSolutions]\n"
         "1 = 0x1, 0x1, 0x5F00, 3, 0\n");
    // Put in first to be dropped: the size of 78 below holds only if reading starts from an empty
    // table. 78 is 13 * 12 / 2, one entry for each pair of two different types, with or without a
    // section.
    gIntersectionSolutions[{20, 21}];
    ReadIntersectionSolutions(ini);
    EXPECT_EQ(gIntersectionSolutions.size(), 78u);
    EXPECT_EQ(gIntersectionSolutions.at({kVYRNetworkRoad, kVYRNetworkRail}).size(), 2u);
    const IntersectionSolution* crossing =
        FindIntersectionSolution(kVYRNetworkRoad, kVYRNetworkRail, 0x00020002, 0x02000200);
    ASSERT_TRUE(crossing);
    // The first two lines have the same edge words, so the later one's piece stands.
    EXPECT_EQ(crossing->pieceId, 0x5C01u);
    // Orientation 2 with a last value of 1 gives 0x82: the quarter turns stay in the low bits and
    // the flag becomes 0x80.
    EXPECT_EQ(crossing->orientation, 0x82);
    const IntersectionSolution* quoted =
        FindIntersectionSolution(kVYRNetworkRoad, kVYRNetworkRail, 0x2, 0x3);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->orientation, 0x80);
    // These words stand only under RailRoad, the order of names that is not read.
    EXPECT_FALSE(FindIntersectionSolution(kVYRNetworkRoad, kVYRNetworkRail, 0x1, 0x1));
    EXPECT_FALSE(FindIntersectionSolution(kVYRNetworkRail, kVYRNetworkRoad, 0x1, 0x1));
    const IntersectionSolution* pipe =
        FindIntersectionSolution(kVYRNetworkPipe, kVYRNetworkGroundHighway, 0x1, 0x1);
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->pieceId, 0x5F00u);
}

TEST_F(NetworkCrossingTables, AllowedOverridesPairTwoKnownNames)
{
    Load("[AllowedOverrides]\n"
         "1 = Road, Avenue\n"
         "2 = road, RAIL\n"
         "3 = Street, Street\n"
         "4 = Road, Avenue, Pipe\n"
         "5 = Road\n"
         "6 = Road, Canal\n");
    Uint32 masks[13] = {};
    // A bit set beforehand shows that the reader does not clear the masks; the line with three
    // names must not touch it either.
    masks[kVYRNetworkPipe] = 0x100;
    ReadAllowedOverrides(ini, masks);
    EXPECT_EQ(masks[kVYRNetworkRoad], 0x42u);
    EXPECT_EQ(masks[kVYRNetworkAvenue], 0x1u);
    EXPECT_EQ(masks[kVYRNetworkRail], 0x1u);
    EXPECT_EQ(masks[kVYRNetworkStreet], 0x8u);
    EXPECT_EQ(masks[kVYRNetworkPipe], 0x100u);
    EXPECT_EQ(NetworkTypeFromName("groundhighway"), 12);
    EXPECT_EQ(NetworkTypeFromName("Canal"), -1);
}

TEST_F(NetworkCrossingTables, RuleOverridesKeepEveryLineOfAPieceInFileOrder)
{
    Load("[RuleOverrides]\n"
         "0x5A00, 0, 0, 0x5B00, 1, 0 = 0x5A10, 0, 0, 0x5B10, 1, 1\n"
         "0x5A00, 2, 1, 0x5B01, 0, 0 = 0x5A11, 3, 0, 0, 0, 0\n"
         "0x5A00, 2, 1, 0x5B01, 0 = 0x5A12, 3, 0, 0, 0, 0\n"
         "0x5C00, 0, 0, 0x5B00, 1, 0 = 0x5A10, 0, 0, 0x5B10, 1\n");
    ReadRuleOverrides(ini, "RuleOverrides");
    // Two entries, both under 0x5A00: the third line lacks a value on its left side, the fourth on
    // its right.
    ASSERT_EQ(gRuleOverrides.size(), 2u);
    const auto [first, last] = gRuleOverrides.equal_range(0x5A00);
    ASSERT_EQ(std::distance(first, last), 2);
    EXPECT_EQ(first->second.replacement.pieceA, 0x5A10u);
    EXPECT_EQ(first->second.replacement.orientationB, 0x81u);
    const RuleOverride& second = std::next(first)->second;
    EXPECT_EQ(second.match.orientationA, 0x82u);
    EXPECT_EQ(second.match.pieceB, 0x5B01u);
    EXPECT_EQ(second.replacement.pieceB, 0u);
}
