/*
 * Turns, mirrors and moves intersection rules and compares the outcome with values worked out by
 * hand. A single sample rule, built fresh by MakeGeometryRule for each check, feeds most tests.
 * Sequences that should cancel out are compared field by field with an untouched copy, while a
 * single quarter turn and a single transpose are checked against exact numbers. The byte grid
 * functions are also called directly, with grids whose size is not a whole number of rows and with
 * an empty one. Box and origin queries are checked last.
 */
#include "networks/VYRNetworkTypes.h"
#include "networks/rules/IntersectionRule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// A rule with something in every field a transform changes.
IntersectionRule MakeGeometryRule()
{
    IntersectionRule rule;
    rule.id = 7;
    rule.pieces = {{0x100, 1, 0, 0.5f, -1.0f}, {0x101, 3, 1, 2.0f, 1.0f}};
    rule.plusCells = {{1, 0}, {-1, 2}};
    rule.footprint = {{0, 0}, {1, 0}, {0, 1}};
    rule.taggedCells = {{0, 0, 'a'}, {0, 1, 'b'}};
    IntersectionCheck a;
    a.typeA = kVYRNetworkRoad;
    a.edgesA = 0x00020002;
    a.maskA = 0x00ff00ff;
    a.typeB = kVYRNetworkOneWayRoad;
    a.edgesB = 0x03010000;
    a.maskB = 0xffff0000;
    IntersectionCheck b;
    b.typeA = kVYRNetworkRail;
    b.edgesA = 0x00000102;
    rule.checks = {{'a', a}, {'b', b}};
    // The box covers the plus cell at -1,2 as well as the footprint, so it spans -1..1 by 0..2.
    rule.minX = -1;
    rule.minZ = 0;
    rule.maxX = 1;
    rule.maxZ = 2;
    rule.handleX = 2;
    rule.handleZ = -1;
    // The codes 1 to 8 and the empty 0 each occur once, so a test can tell where a cell went and
    // what its code became.
    rule.consGrid = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    rule.consWidth = 3;
    rule.consOriginX = 1;
    rule.consOriginZ = 2;
    // Three rows of two: not being square, this grid shows whether a transpose also changes the
    // width.
    rule.cellIndexGrid = {1, 0, 2, 3, 0, 4};
    rule.cellIndexWidth = 2;
    // The high bit in 0x82 marks a mirrored cell, which turns the other way, as a mirrored piece
    // does.
    rule.cellInfo = {{1, {0x10, 1, 1}}, {2, {0x20, 0x82, 0}}};
    rule.oneWayDirection = 3;
    return rule;
}

// Compares what a transform may change; piece ids and network types are not part of it. The name
// given is added to each failure message.
void ExpectSameGeometry(const IntersectionRule& expected, const IntersectionRule& actual,
                        const std::string& what)
{
    SCOPED_TRACE(what);
    // The sizes must agree before the loop indexes both lists, so a difference here ends the
    // comparison.
    ASSERT_EQ(expected.pieces.size(), actual.pieces.size());
    for (size_t i = 0; i < expected.pieces.size(); ++i)
    {
        EXPECT_EQ(expected.pieces[i].rotation, actual.pieces[i].rotation) << i;
        EXPECT_EQ(expected.pieces[i].flip, actual.pieces[i].flip) << i;
        EXPECT_FLOAT_EQ(expected.pieces[i].x, actual.pieces[i].x) << i;
        EXPECT_FLOAT_EQ(expected.pieces[i].z, actual.pieces[i].z) << i;
    }
    EXPECT_EQ(expected.plusCells, actual.plusCells);
    EXPECT_EQ(expected.footprint, actual.footprint);
    EXPECT_EQ(expected.taggedCells, actual.taggedCells);
    for (const auto& [tag, check] : expected.checks)
    {
        // A tag that is missing from the actual rule makes at() throw, which fails the test.
        const IntersectionCheck& other = actual.checks.at(tag);
        EXPECT_EQ(check.edgesA, other.edgesA) << tag;
        EXPECT_EQ(check.maskA, other.maskA) << tag;
        EXPECT_EQ(check.edgesB, other.edgesB) << tag;
        EXPECT_EQ(check.maskB, other.maskB) << tag;
    }
    for (const auto& [index, info] : expected.cellInfo)
        EXPECT_EQ(info.orientation, actual.cellInfo.at(index).orientation) << int(index);
    EXPECT_EQ(expected.consGrid, actual.consGrid);
    EXPECT_EQ(expected.consWidth, actual.consWidth);
    EXPECT_EQ(expected.consOriginX, actual.consOriginX);
    EXPECT_EQ(expected.consOriginZ, actual.consOriginZ);
    EXPECT_EQ(expected.cellIndexGrid, actual.cellIndexGrid);
    EXPECT_EQ(expected.cellIndexWidth, actual.cellIndexWidth);
    EXPECT_EQ(expected.handleX, actual.handleX);
    EXPECT_EQ(expected.handleZ, actual.handleZ);
    EXPECT_EQ(std::vector<Sint32>({expected.minX, expected.minZ, expected.maxX, expected.maxZ}),
              std::vector<Sint32>({actual.minX, actual.minZ, actual.maxX, actual.maxZ}));
    EXPECT_EQ(expected.oneWayDirection, actual.oneWayDirection);
}

} // namespace

TEST(IntersectionRuleGeometry, TransformsReturnTheRuleToItsStart)
{
    // Each case is a sequence of transforms whose total effect should be nothing.
    struct Case
    {
        const char* what;
        std::function<void(IntersectionRule&)> apply;
    } cases[] = {
        {"no turn", [](IntersectionRule& r) { r.Rotate(0); }},
        {"four quarters at once", [](IntersectionRule& r) { r.Rotate(4); }},
        {"a quarter four times",
         [](IntersectionRule& r)
         {
             for (int i = 0; i < 4; ++i)
                 r.Rotate(1);
         }},
        {"a half turn twice",
         [](IntersectionRule& r)
         {
             r.Rotate(2);
             r.Rotate(2);
         }},
        {"three quarters and one",
         [](IntersectionRule& r)
         {
             r.Rotate(3);
             r.Rotate(1);
         }},
        {"two transposes",
         [](IntersectionRule& r)
         {
             r.Transpose();
             r.Transpose();
         }},
        {"a move and back",
         [](IntersectionRule& r)
         {
             r.Translate(3, -2);
             r.Translate(-3, 2);
         }},
    };
    for (const Case& c : cases)
    {
        // A fresh rule for each case keeps one case's error from reaching the next.
        IntersectionRule rule = MakeGeometryRule();
        c.apply(rule);
        ExpectSameGeometry(MakeGeometryRule(), rule, c.what);
    }
}

TEST(IntersectionRuleGeometry, QuarterTurnMovesEverySideOnByOne)
{
    IntersectionRule rule = MakeGeometryRule();
    rule.Rotate(1);
    // Each side is one byte of the word, and a quarter turn moves each byte up by one place:
    // 0x00020002 becomes 0x02000200. The mask has to move with it.
    EXPECT_EQ(0x02000200u, rule.checks.at('a').edgesA);
    EXPECT_EQ(0xff00ff00u, rule.checks.at('a').maskA);
    // A quarter turn takes x,z to -z,x, so -1,2 lands on -2,-1.
    EXPECT_EQ(std::vector<IntersectionPoint>({{0, 1}, {-2, -1}}), rule.plusCells);
    EXPECT_EQ((IntersectionCell{-1, 0, 'b'}), rule.taggedCells[1]);
    // The old z range 0..2 becomes x -2..0 and the old x range becomes z, so minimum and maximum
    // trade places on one axis.
    EXPECT_EQ(std::vector<Sint32>({-2, -1, 0, 1}),
              std::vector<Sint32>({rule.minX, rule.minZ, rule.maxX, rule.maxZ}));
    EXPECT_EQ(2, rule.pieces[0].rotation);
    EXPECT_EQ(2, rule.pieces[1].rotation); // mirrored: turned the other way
    // The direction goes up by two for a quarter turn, from 3 to 5.
    EXPECT_EQ(5, rule.oneWayDirection);
    EXPECT_EQ(2u, rule.cellInfo.at(1).orientation);
    EXPECT_EQ(0x81u, rule.cellInfo.at(2).orientation);
    // Three rows of three: the old last row becomes the first column, codes turned.
    EXPECT_EQ(std::vector<Uint8>({7, 3, 2, 8, 6, 1, 0, 5, 4}), rule.consGrid);
    // The origin follows its cell: the 8 at column 1 of row 2 is now at column 0 of row 1.
    EXPECT_EQ(0, rule.consOriginX);
    EXPECT_EQ(1, rule.consOriginZ);
}

TEST(IntersectionRuleGeometry, TransposeMirrorsSidesPiecesAndGrids)
{
    // Bytes are counted from the lowest. Values 1 and 3 trade first, giving 0, 3, 2, 1 for sides 0
    // to 3; then side 0 trades with 1 and side 2 with 3, giving 3, 0, 1, 2.
    EXPECT_EQ(0x02010003u, TransposeRuleEdgeWord(0x03020100u));
    EXPECT_EQ(0x00050004u, TransposeRuleEdgeWord(0x05000400u)); // other values are kept whole
    IntersectionRule rule = MakeGeometryRule();
    rule.Transpose();
    EXPECT_EQ(0x02000200u, rule.checks.at('a').edgesA);
    EXPECT_EQ(0xff00ff00u, rule.checks.at('a').maskA);
    EXPECT_EQ(0x03010000u, rule.checks.at('a').edgesB); // 1 and 3 swap, then so do their sides
    EXPECT_EQ(std::vector<IntersectionPoint>({{0, 1}, {2, -1}}), rule.plusCells);
    EXPECT_EQ(1, rule.pieces[0].flip);
    EXPECT_EQ(2, rule.pieces[0].rotation);
    EXPECT_EQ(0, rule.pieces[1].flip);
    EXPECT_EQ(2, rule.pieces[1].rotation);
    // The two orientations are each other's mirror image: 1 becomes 0x82 and 0x82 becomes 1, which
    // is why two transposes cancel out.
    EXPECT_EQ(0x82u, rule.cellInfo.at(1).orientation);
    EXPECT_EQ(1u, rule.cellInfo.at(2).orientation);
    // Rows become columns, and of the codes only 1 and 2 trade: the old first column 1, 4, 7 is
    // now the row 2, 4, 7.
    EXPECT_EQ(std::vector<Uint8>({2, 4, 7, 1, 5, 8, 3, 6, 0}), rule.consGrid);
    EXPECT_EQ(2, rule.consOriginX);
    EXPECT_EQ(1, rule.consOriginZ);
    // This grid holds indexes into the cell info, not direction codes, so its values move without
    // changing.
    EXPECT_EQ(std::vector<Uint8>({1, 2, 0, 0, 3, 4}), rule.cellIndexGrid);
    EXPECT_EQ(3, rule.cellIndexWidth);
    EXPECT_EQ(3, rule.oneWayDirection);
    EXPECT_EQ(-1, rule.handleX);
    EXPECT_EQ(2, rule.handleZ);
}

TEST(IntersectionRuleGeometry, GridsOfPartRowsAreNotReadPast)
{
    struct Case
    {
        const char* what;
        Uint32 turn; // 4 transposes
        std::vector<Uint8> expected;
        Sint32 width;
    } cases[] = {
        {"quarter", 1, {3, 1, 4, 2}, 2},
        {"half", 2, {4, 3, 2, 1}, 2},
        {"transpose", 4, {1, 3, 2, 4}, 2},
    };
    for (const Case& c : cases)
    {
        // Five bytes at width 2 make two full rows; the fifth byte belongs to no full row and is
        // dropped from the result. With false as the last argument the bytes move but keep their
        // values.
        std::vector<Uint8> grid = {1, 2, 3, 4, 5};
        Sint32 width = 2, x = 0, z = 0;
        if (c.turn == 4)
            TransposeByteGrid(grid, width, x, z, false);
        else
            RotateByteGrid(grid, width, x, z, c.turn, false);
        EXPECT_EQ(c.expected, grid) << c.what;
        EXPECT_EQ(c.width, width) << c.what;
    }
    // With no cells and a width of 0 the turn leaves the origin at 1,2; the transpose still swaps
    // it to 2,1.
    std::vector<Uint8> empty;
    Sint32 width = 0, x = 1, z = 2;
    RotateByteGrid(empty, width, x, z, 3, true);
    TransposeByteGrid(empty, width, x, z, true);
    EXPECT_EQ(2, x);
    EXPECT_EQ(1, z);
}

TEST(IntersectionRuleGeometry, InsideCityAndOriginType)
{
    const IntersectionRule rule = MakeGeometryRule(); // box -1..1 by 0..2
    struct Case
    {
        Sint32 x, z;
        // The box is added to the position: at 1,0 it covers 0..2 by 0..2 and fits, at 0,0 it
        // starts at x -1. At 8,7 it ends on 9,9, the last cell of a city of 10 by 10, and one step
        // further in x or z leaves it.
        bool inside;
    } cases[] = {{1, 0, true}, {0, 0, false}, {1, -1, false},
                 {8, 7, true}, {9, 7, false}, {8, 8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, rule.IsInsideCity(c.x, c.z, 10, 10)) << c.x << "," << c.z;
    // The origin cell has tag a, whose first network is the road.
    EXPECT_EQ(static_cast<Sint32>(kVYRNetworkRoad), rule.GetOriginNetworkType());
    IntersectionRule moved = rule;
    // After the move no tagged cell lies on the origin, and the answer is then the highway.
    moved.Translate(1, 0);
    EXPECT_EQ(static_cast<Sint32>(kVYRNetworkHighway), moved.GetOriginNetworkType());
}
