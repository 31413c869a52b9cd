/*
 * Runs stages of the network placement tool, mostly one at a time, and checks what they do to the
 * planned cells: resolving crossings, applying overrides and verifiers, testing rules, opening
 * rule layouts and spreading one-way directions. A test fills global tables, files pieces with
 * Place or writes cell records by hand, calls a stage and reads the records, placed pieces,
 * layouts or cells to solve. The stages share the cell records, whose placedIndex points into the
 * list of placed pieces. The fixture empties the tables and lets go of the tools after each test.
 */
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/VYREdgeWords.h"
#include "tests/networks/IntersectionRuleFixture.h"
#include "tests/networks/PlacementToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

// A tool whose stages all run, with its planned state open to the test.
class cCrossingTool : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;
    using cVYRNetworkPlacementTool::FindRuleLayouts;

    // A path of the cells, split into runs of the given lengths.
    void SetPath(const std::vector<VYRNetworkCell>& cells, const std::vector<Uint32>& runs)
    {
        // Each run keeps its first and last index, both inclusive: lengths {1, 3, 1} give 0 to 0,
        // 1 to 3 and 4 to 4. A length of 0 at the front would make the last index wrap round, so
        // runs without cells are given through SetRuns.
        mPathCells = cells;
        mSegments.clear();
        Uint32 first = 0;
        for (const Uint32 length : runs)
        {
            mSegments.push_back({first, first + length - 1, kSegmentPlain});
            first += length;
        }
        mSegmentCount = mStraightCount = mSolvedCount = static_cast<Uint32>(runs.size());
    }
    // Runs of the path's cells first to last, which need not follow each other.
    void SetRuns(const std::vector<std::pair<Uint32, Uint32>>& runs)
    {
        // Replaces only the runs; the path's cells stay, so SetPath has to come first. A pair
        // whose first lies above its last, such as {5, 1}, makes a run of no cells.
        mSegments.clear();
        for (const auto& [first, last] : runs)
            mSegments.push_back({first, last, kSegmentPlain});
        mSegmentCount = mStraightCount = mSolvedCount = static_cast<Uint32>(runs.size());
    }
    VYRNetworkCellRecord& Record(Uint32 x, Uint32 z, Uint32 type)
    {
        // planned is cleared whatever GetOrMakeCellRecord leaves in it, so a cell counts as
        // planned only where a test sets it afterwards.
        VYRNetworkCellRecord& record = GetOrMakeCellRecord(x, z, type);
        record.planned = 0;
        return record;
    }
    VYRNetworkCellRecord* Find(Uint32 x, Uint32 z)
    {
        return mCellRecords.Find(VYRPackCellKey(x, z));
    }
    std::vector<VYRPlacedCell>& Placed() { return mPlacedCells; }
    void SetDraftRuns(const std::vector<VYRRuleLayout>& runs) { mDraftRuns = runs; }
};

class cCrossingsTest : public cPlacementToolTest
{
protected:
    // The tables are globals, so entries left here would steer later tests. The tools go before
    // the base fixture takes down what it set up for them.
    void TearDown() override
    {
        gIntersectionSolutions.clear();
        gRuleOverrides.clear();
        gTileVerifiers.clear();
        gIntersectionRules.clear();
        crossingTools.clear();
        cPlacementToolTest::TearDown();
    }
    // Makes a new tool on each call, so a case starts without the records, layouts and queries of
    // the one before. The vector holds a reference to the tool, and as the tool itself is on the
    // heap, the returned reference stays good until TearDown even when the vector grows. EXPECT is
    // used because ASSERT needs a function returning void.
    cCrossingTool& CrossingTool(Uint32 type)
    {
        crossingTools.emplace_back(new cCrossingTool(type));
        EXPECT_TRUE(crossingTools.back()->Init());
        return *crossingTools.back();
    }
    std::vector<cKWRefPtr<cCrossingTool>> crossingTools;
};

// An edge word has one byte for each side, from the lowest: -x, -z, +x, +z. 0x00020002 therefore
// joins -x and +x, and 0x02000200 joins -z and +z.
constexpr Uint32 kCrossingStraightX = 0x00020002;
constexpr Uint32 kCrossingStraightZ = 0x02000200;

// Rule 0x44, placed by itself on a straight road's cell, its layout a run after it.
void AddStraightRoadRule()
{
    // The one check, tagged 'a', sits at offset (0, 0), so the rule asks only about its origin
    // cell, and multiOk lets other networks share that cell. The step offsets 1 and 2 equal the
    // distances from startRun to firstRun and runIndex that the layout test expects.
    IntersectionRule& rule = gIntersectionRules[0x44];
    rule.id = 0x44;
    rule.autoPlace = 1;
    rule.networkMask = 1u << kVYRNetworkRoad;
    IntersectionCheck check;
    check.typeA = kVYRNetworkRoad;
    check.edgesA = kCrossingStraightZ;
    check.inFootprint = 0;
    check.multiOk = 1;
    rule.checks['a'] = check;
    rule.taggedCells = {{0, 0, 'a'}};
    rule.footprint = {{0, 0}};
    rule.stepOffsets[0] = 1;
    rule.stepOffsets[1] = 2;
}

} // namespace

// With two types in a cell, one is covered when the other has all its sides. A covered type leaves
// if the other type's allowedOverrides names it; otherwise both stay and no piece is placed,
// although the table holds one. Types that cross lose nothing or only the sides they share, and
// the words that are left are looked up as a pair.
TEST_F(cCrossingsTest, CrossingsDropCoveredTypesOrLookUpTheirSolution)
{
    struct Case
    {
        const char* what;
        Uint32 typeA, edgesA, typeB, edgesB, dragged;
        Uint32 allowedBy, allowed; // type whose allowedOverrides gets the mask
        Uint32 expectedMask;
        Uint32 expectedEdgesA, expectedEdgesB;
        bool solved;
    } cases[] = {
        {"covered road, rail allows it", kVYRNetworkRoad, kCrossingStraightX, kVYRNetworkRail, kCrossingStraightX,
         kVYRNetworkRoad, kVYRNetworkRail, 1u << kVYRNetworkRoad, 1u << kVYRNetworkRail, 0,
         kCrossingStraightX, false},
        {"covered road, rail does not allow it", kVYRNetworkRoad, kCrossingStraightX, kVYRNetworkRail,
         kCrossingStraightX, kVYRNetworkRoad, kVYRNetworkRail, 0,
         (1u << kVYRNetworkRoad) | (1u << kVYRNetworkRail), kCrossingStraightX, kCrossingStraightX, false},
        {"road across rail", kVYRNetworkRoad, kCrossingStraightZ, kVYRNetworkRail, kCrossingStraightX,
         kVYRNetworkRoad, kVYRNetworkRail, 1u << kVYRNetworkRoad,
         (1u << kVYRNetworkRoad) | (1u << kVYRNetworkRail), kCrossingStraightZ, kCrossingStraightX, true},
        {"street loses the sides it shares", kVYRNetworkRoad, 0x02020002, kVYRNetworkStreet,
         0x00020202, kVYRNetworkStreet, kVYRNetworkRoad, 0,
         (1u << kVYRNetworkRoad) | (1u << kVYRNetworkStreet), 0x02020002, 0x00000200, true},
        {"equal strength: the dragged one-way road wins", kVYRNetworkRoad, kCrossingStraightX,
         kVYRNetworkOneWayRoad, kCrossingStraightX, kVYRNetworkOneWayRoad, kVYRNetworkOneWayRoad,
         1u << kVYRNetworkRoad, 1u << kVYRNetworkOneWayRoad, 0, kCrossingStraightX, false},
        {"equal strength, neither dragged: the road wins", kVYRNetworkRoad, kCrossingStraightX,
         kVYRNetworkOneWayRoad, kCrossingStraightX, kVYRNetworkRail, kVYRNetworkRoad,
         1u << kVYRNetworkOneWayRoad, 1u << kVYRNetworkRoad, kCrossingStraightX, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The type rules are global too and still hold the permission of the case before.
        for (NetworkTypeRules& record : gNetworkTypeRules)
            record.allowedOverrides = 0;
        gNetworkTypeRules[c.allowedBy].allowedOverrides = c.allowed;
        gIntersectionSolutions.clear();
        // Keyed by the words expected afterwards, so the entry is found only if shared sides are
        // taken off before the lookup. The street's 0x00020202 loses -x and +x to the road's
        // 0x02020002, and 0x00000200, its -z side, is left.
        gIntersectionSolutions[{c.typeA, c.typeB}][{c.expectedEdgesA, c.expectedEdgesB}] = {0x5c00,
                                                                                            1};
        cCrossingTool& tool = CrossingTool(c.dragged);
        VYRNetworkCellRecord& record = tool.Record(4, 4, c.typeA);
        // Record makes the cell for one type; the second is added by hand, and UpdateCombinedEdges
        // has to follow once the words of both are in place.
        record.typeMask = (1u << c.typeA) | (1u << c.typeB);
        record.edges[c.typeA] = c.edgesA;
        record.edges[c.typeB] = c.edgesB;
        record.UpdateCombinedEdges();
        std::vector<Uint32> solved;
        tool.ResolveCrossings({VYRPackCellKey(4, 4)}, solved, c.dragged);
        EXPECT_EQ(c.expectedMask, record.typeMask & kVYRNetworkFlagTypes);
        EXPECT_EQ(c.expectedEdgesA, record.edges[c.typeA]);
        EXPECT_EQ(c.expectedEdgesB, record.edges[c.typeB]);
        EXPECT_EQ(c.solved, !solved.empty());
        EXPECT_EQ(c.solved ? 1u : 0u, tool.Placed().size());
        EXPECT_EQ(c.solved ? 1u : 0u, tool.GetPendingQueries().size());
        if (c.solved)
        {
            EXPECT_EQ(0x5c00u, tool.Placed()[0].pieceId);
            EXPECT_EQ(0, record.placedIndex);
        }
    }
}

// oneWayCode has two bits for each side in the order of the edge word, -x lowest. 0x55 has a
// direction on all four; the road takes up -z and +z, bits 0x44, so 0x11 is left on the one-way
// road's own sides.
TEST_F(cCrossingsTest, CrossingClearsOneWayDirectionsWhereTheRoadConnects)
{
    cCrossingTool& tool = CrossingTool(kVYRNetworkOneWayRoad);
    VYRNetworkCellRecord& record = tool.Record(4, 4, kVYRNetworkRoad);
    record.typeMask = (1u << kVYRNetworkRoad) | (1u << kVYRNetworkOneWayRoad);
    record.edges[kVYRNetworkRoad] = kCrossingStraightZ;
    record.edges[kVYRNetworkOneWayRoad] = kCrossingStraightX;
    record.oneWayCode = 0x11 | 0x44; // directions on all four sides
    record.UpdateCombinedEdges();
    std::vector<Uint32> solved;
    tool.ResolveCrossings({VYRPackCellKey(4, 4)}, solved, kVYRNetworkOneWayRoad);
    EXPECT_EQ(0x11, record.oneWayCode);
}

TEST_F(cCrossingsTest, ThreeTypesLoseTheCoveredWeakestFirst)
{
    cCrossingTool& tool = CrossingTool(kVYRNetworkRoad);
    VYRNetworkCellRecord& record = tool.Record(4, 4, kVYRNetworkRoad);
    // The street runs along z like the road, which covers both its sides, so it has to go before
    // the lookup. What is left is a plain pair of road and rail, and the one solution in the table
    // is for that pair.
    record.typeMask = (1u << kVYRNetworkRoad) | (1u << kVYRNetworkRail) | (1u << kVYRNetworkStreet);
    record.edges[kVYRNetworkRoad] = kCrossingStraightZ;
    record.edges[kVYRNetworkRail] = kCrossingStraightX;
    record.edges[kVYRNetworkStreet] = kCrossingStraightZ;
    record.UpdateCombinedEdges();
    gIntersectionSolutions[{kVYRNetworkRoad, kVYRNetworkRail}][{kCrossingStraightZ, kCrossingStraightX}] = {7, 0};
    std::vector<Uint32> solved;
    tool.ResolveCrossings({VYRPackCellKey(4, 4)}, solved, kVYRNetworkRoad);
    EXPECT_EQ((1u << kVYRNetworkRoad) | (1u << kVYRNetworkRail), record.typeMask);
    EXPECT_EQ(0u, record.edges[kVYRNetworkStreet]);
    ASSERT_EQ(1u, tool.Placed().size());
    EXPECT_EQ(7u, tool.Placed()[0].pieceId);
}

// A replacement piece of 0 means removal. Without force that fails the call and leaves the list as
// it was; with force the entry is taken out and its cell goes to the cells to solve. Overrides
// that keep rewriting each other end with false.
TEST_F(cCrossingsTest, OverridesReplacePairsWithdrawOrRunOutOfBudget)
{
    struct Case
    {
        const char* what;
        RuleOverridePair replacement;
        bool loop, force, result;
        std::vector<Uint32> pieces;
        bool withdrawn;
    } cases[] = {
        {"a pair is replaced", {0x11, 0, 0x12, 0}, false, false, true, {0x11, 0x12}, false},
        {"removing without force fails", {0, 0, 0x12, 0}, false, false, false, {0x1, 0x2}, false},
        {"removing with force withdraws", {0, 0, 0x12, 0}, false, true, true, {0x2}, true},
        {"overrides that undo each other stop", {0x2, 0, 0x1, 0}, true, false, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gRuleOverrides.clear();
        gRuleOverrides.insert({0x1, {{0x1, 0, 0x2, 0}, c.replacement}});
        // Turns the swapped pair back, so 1, 2 becomes 2, 1 and then 1, 2 again without end.
        if (c.loop)
            gRuleOverrides.insert({0x2, {{0x2, 0, 0x1, 0}, {0x1, 0, 0x2, 0}}});
        cCrossingTool& tool = CrossingTool(kVYRNetworkRoad);
        tool.Record(4, 4, kVYRNetworkRoad).placedIndex = 0;
        tool.Record(5, 4, kVYRNetworkRoad).placedIndex = 1;
        tool.Placed() = {{0x1, 0, VYRPackCellKey(4, 4)}, {0x2, 0, VYRPackCellKey(5, 4)}};
        EXPECT_EQ(c.result, tool.ApplyRuleOverrides(tool.Placed(), c.force));
        // Where the rewriting stops depends on the budget, so the pieces of the looping case are
        // not compared.
        if (!c.loop)
        {
            std::vector<Uint32> pieces;
            for (const VYRPlacedCell& entry : tool.Placed())
                pieces.push_back(entry.pieceId);
            EXPECT_EQ(c.pieces, pieces);
        }
        EXPECT_EQ(c.withdrawn, tool.GetCellsToSolve().count(VYRPackCellKey(4, 4)) == 1);
        if (c.withdrawn)
        {
            // The withdrawn cell points to no entry, and the entry behind it moved from index 1 to
            // 0, so that cell's record has to follow.
            EXPECT_EQ(-1, tool.Find(4, 4)->placedIndex);
            EXPECT_EQ(0, tool.Find(5, 4)->placedIndex);
        }
    }
}

TEST_F(cCrossingsTest, OverridesMatchPiecesTurnedToAnySide)
{
    // Written for B on A's +x side; here B lies on A's +z side, both turned a quarter.
    gRuleOverrides.insert({0x1, {{0x1, 0, 0x2, 0}, {0x11, 1, 0x12, 0}}});
    // MatchOverride writes the outcome into the two pieces. Turned by one quarter, the replacement
    // orientations 1 and 0 become 2 and 1.
    RuleOverridePiece a{0x1, 1}, b{0x2, 1};
    EXPECT_EQ(kRuleOverrideApplied, MatchOverride(gRuleOverrides.equal_range(0x1), a, b, 3));
    EXPECT_EQ(0x11u, a.pieceId);
    EXPECT_EQ(2, a.orientation);
    EXPECT_EQ(1, b.orientation);
    // On side 3 the override asks for both pieces at orientation 1, so unturned pieces do not
    // match although their ids do.
    RuleOverridePiece c{0x1, 0}, d{0x2, 0};
    EXPECT_EQ(kRuleOverrideNone, MatchOverride(gRuleOverrides.equal_range(0x1), c, d, 3));
    // Mirrored pieces match the override turned a half turn, and get its pieces mirrored.
    RuleOverridePiece e{0x1, 0x82}, f{0x2, 0x82};
    EXPECT_EQ(kRuleOverrideApplied, MatchOverride(gRuleOverrides.equal_range(0x1), e, f, 2));
    // Two quarters on top of 1 and 0 give 3 and 2, with the mirror bit 0x80 kept.
    EXPECT_EQ(0x83, e.orientation);
    EXPECT_EQ(0x82, f.orientation);
}

TEST_F(cCrossingsTest, VerifiersKeepOnlyPiecesWithTheirNeighbours)
{
    // Piece 0x30 needs piece 0x31 in the same orientation on its +x side.
    Sint32 dx = 0, dz = 0;
    Uint8 plusX = 0;
    // Finds the neighbour number through its offset, so the test does not rest on the numbering;
    // numbers for which GetNeighbourOffset returns false are passed over.
    for (Uint8 n = 0; n < 32; ++n)
        if (GetNeighbourOffset(n, dx, dz) && dx == 1 && dz == 0)
        {
            plusX = n;
            break;
        }
    gTileVerifiers.insert({0x30, {{0x31, 0, plusX}}});
    struct Case
    {
        const char* what;
        Uint32 neighbour;
        Uint8 neighbourOrientation;
        bool kept;
    } cases[] = {{"neighbour in place", 0x31, 0, true},
                 {"neighbour turned", 0x31, 1, false},
                 {"other neighbour", 0x32, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cCrossingTool& tool = CrossingTool(kVYRNetworkRoad);
        tool.Record(4, 4, kVYRNetworkRoad).placedIndex = 0;
        tool.Record(5, 4, kVYRNetworkRoad).placedIndex = 1;
        // The piece here, 0x40, has no verifier and stands apart, so it is kept in every case.
        // When 0x30 is dropped from the front, it moves from index 2 to 1 and this record's
        // placedIndex must move along.
        tool.Record(9, 9, kVYRNetworkRoad).placedIndex = 2;
        tool.Placed() = {{0x30, 0, VYRPackCellKey(4, 4)},
                         {c.neighbour, c.neighbourOrientation, VYRPackCellKey(5, 4)},
                         {0x40, 0, VYRPackCellKey(9, 9)}};
        EXPECT_EQ(c.kept, tool.ApplyTileVerifiers(tool.Placed()));
        EXPECT_EQ(c.kept ? 3u : 2u, tool.Placed().size());
        EXPECT_EQ(0x40u, tool.Placed().back().pieceId);
        EXPECT_EQ(static_cast<Sint32>(tool.Placed().size()) - 1, tool.Find(9, 9)->placedIndex);
    }
}

// The answer has three values. A required check that finds no road, or one with other edges, is a
// mismatch; a road that matches but shares its cell with a pipe is blocked unless multiOk is set.
// A rule with only optional checks fits even on empty land.
TEST_F(cCrossingsTest, RuleMatchAnswersFitsBlockedOrMismatch)
{
    Place(3, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    Place(4, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}, {kVYRNetworkPipe, kCrossingStraightX}});
    struct Case
    {
        const char* what;
        Sint32 x;
        Uint8 optional, multiOk;
        Uint32 edges;
        Uint32 expected;
    } cases[] = {
        {"road where the check wants it", 3, 0, 0, kCrossingStraightZ, kIntersectionRuleFits},
        {"outside every network", 8, 0, 0, kCrossingStraightZ, kIntersectionRuleMismatch},
        {"only optional checks", 8, 1, 0, kCrossingStraightZ, kIntersectionRuleFits},
        {"a road of another shape", 3, 0, 0, kCrossingStraightX, kIntersectionRuleMismatch},
        {"a pipe shares the cell", 4, 0, 0, kCrossingStraightZ, kIntersectionRuleBlocked},
        {"a pipe shares the cell, allowed", 4, 0, 1, kCrossingStraightZ, kIntersectionRuleFits},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IntersectionRule rule;
        IntersectionCheck check;
        check.typeA = kVYRNetworkRoad;
        check.edgesA = c.edges;
        check.optional = c.optional;
        check.multiOk = c.multiOk;
        check.inFootprint = 0;
        rule.checks['a'] = check;
        rule.taggedCells = {{0, 0, 'a'}};
        cCrossingTool& tool = CrossingTool(kVYRNetworkHighway);
        EXPECT_EQ(c.expected, TestIntersectionRule(rule, c.x, 3, tool));
    }
}

// The origin check is the first one tagged at offset (0, 0) that exists and is not optional. With
// checks a to c, the tags "zb" give b, as there is no check z, and the tags "ab" with a optional
// give b too. When nothing is left, or the rule has no checks, the result is null.
TEST_F(cCrossingsTest, RuleChecksAreFoundByTagInSmallAndLargeRules)
{
    Place(3, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    struct Case
    {
        Uint32 checks;
        std::string originTags;
        std::string optionalTags;
        char origin;
    } cases[] = {
        {0, "a", "", 0},   {3, "c", "", 'c'}, {3, "zb", "", 'b'},  {3, "ab", "a", 'b'},
        {8, "h", "", 'h'}, {9, "i", "", 'i'}, {12, "zl", "", 'l'}, {12, "cd", "c", 'd'},
        {12, "c", "c", 0}, {12, "z", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.checks << " checks, origin tags " << c.originTags);
        IntersectionRule rule;
        for (Uint32 i = 0; i < c.checks; ++i)
        {
            IntersectionCheck check;
            check.typeA = kVYRNetworkRoad;
            check.edgesA = kCrossingStraightX;
            check.inFootprint = 0;
            check.multiOk = 1;
            rule.checks[static_cast<Uint8>('a' + i)] = check;
        }
        // Only the origin's check asks the road of the cell.
        if (c.origin)
            rule.checks[static_cast<Uint8>(c.origin)].edgesA = kCrossingStraightZ;
        for (const char tag : c.optionalTags)
            rule.checks[static_cast<Uint8>(tag)].optional = 1;
        for (const char tag : c.originTags)
            rule.taggedCells.push_back({0, 0, static_cast<Uint8>(tag)});
        const IntersectionCheck* found = FindOriginCheck(rule);
        // Addresses are compared: the result points into the rule's own checks, not to a copy.
        if (c.origin)
            EXPECT_EQ(&rule.checks.at(static_cast<Uint8>(c.origin)), found);
        else
            EXPECT_EQ(nullptr, found);
        cCrossingTool& tool = CrossingTool(kVYRNetworkHighway);
        // Tags without a check, and optional checks that ask for other edges, must not keep the
        // rule from fitting.
        EXPECT_EQ(kIntersectionRuleFits, TestIntersectionRule(rule, 3, 3, tool));
        // The last check is asked too once a cell is tagged with it.
        if (c.checks > 0)
        {
            // All checks but the origin's ask for a road along x while the cell's road runs along
            // z, so the added tag spoils the fit unless it is the origin's own.
            const char last = static_cast<char>('a' + c.checks - 1);
            rule.taggedCells.push_back({0, 0, static_cast<Uint8>(last)});
            EXPECT_EQ(c.origin == last ? kIntersectionRuleFits : kIntersectionRuleMismatch,
                      TestIntersectionRule(rule, 3, 3, tool));
        }
    }
}

// The first run with a cell where a rule fits opens a layout, and a matching run straight after it
// does not open a second. In the last case runs 1 and 2 both meet a road, yet the one layout
// starts at run 1 on (6, 3). Each layout comes with one pending query.
TEST_F(cCrossingsTest, RuleLayoutOpensAtTheCrossingAndClosesAfterTheLastMatch)
{
    Place(6, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    Place(6, 4, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    AddStraightRoadRule();
    struct Case
    {
        const char* what;
        std::vector<VYRNetworkCell> cells;
        std::vector<Uint32> runs;
        size_t layouts;
        Uint32 x, z, startRun;
    } cases[] = {
        {"no crossing", {{2, 8}, {3, 8}, {4, 8}}, {3}, 0, 0, 0, 0},
        {"one crossing", {{5, 3}, {6, 3}, {7, 3}}, {1, 1, 1}, 1, 6, 3, 1},
        {"two matching runs keep one layout",
         {{6, 2}, {6, 3}, {6, 4}, {6, 5}},
         {1, 1, 1, 1},
         1,
         6,
         3,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cCrossingTool& tool = CrossingTool(kVYRNetworkRail);
        tool.SetPath(c.cells, c.runs);
        const Uint32 count = static_cast<Uint32>(c.runs.size());
        EXPECT_EQ(count, tool.FindRuleLayouts(count, kVYRNetworkRail));
        ASSERT_EQ(c.layouts, tool.GetRuleLayouts().size());
        EXPECT_EQ(c.layouts, tool.GetPendingQueries().size());
        if (c.layouts == 0)
            continue;
        const VYRRuleLayout& layout = tool.GetRuleLayouts()[0];
        EXPECT_EQ(0x44u, layout.ruleId);
        EXPECT_EQ(c.x, layout.x);
        EXPECT_EQ(c.z, layout.z);
        EXPECT_EQ(c.startRun, layout.startRun);
        EXPECT_EQ(c.startRun + 1, layout.firstRun);
        EXPECT_EQ(static_cast<Sint32>(c.startRun) + 2, layout.runIndex);
        EXPECT_EQ(1, tool.Find(c.x, c.z)->inLayout);
    }
}

TEST_F(cCrossingsTest, RuleLayoutsOfASolveOverNotedCellsAreThoseOfTheWalkOfEveryCell)
{
    // Inside a solve the layouts are found as the walk of every path cell finds them: over
    // cells noted empty with no stored record holding a piece, beside a record given a piece
    // there all the same, on a filed piece the path crosses, and beside a filed piece.
    class cNotedTool : public cCrossingTool
    {
    public:
        using cCrossingTool::cCrossingTool;
        // Lots are not read here.
        Uint32 UpdateHighlights(Uint32 count) override { return count; }
        // Runs the stage twice inside a solve: first with the note of empty runs that the solve
        // passed on, then with the note at 0, which makes it walk every cell. The queries are put
        // back in between, as they would otherwise add up. The second pass leaves its layouts in
        // the tool, so those of the first are copied out before it.
        Uint32 FindRuleLayouts(Uint32 count, Uint32 type) override
        {
            // Planted once the solve has taken its notes, so the notes still call the cell empty
            // while its record holds a road.
            if (given != 0)
            {
                VYRNetworkCellRecord& record = mCellRecords.FindOrInsert(given);
                record.occupant = new cVYRNetworkOccupant();
                record.typeMask = 1u << kVYRNetworkRoad;
                record.edges[kVYRNetworkRoad] = kCrossingStraightZ;
            }
            const std::vector<VYRPendingQuery> queries = mPendingQueries;
            notedRuns = mPathRunsNotedEmpty;
            found = cCrossingTool::FindRuleLayouts(count, type);
            layouts = GetRuleLayouts();
            asked = GetPendingQueries().size();
            mPendingQueries = queries;
            mPathRunsNotedEmpty = 0;
            walked = cCrossingTool::FindRuleLayouts(count, type);
            mPathRunsNotedEmpty = notedRuns;
            // The solve gets 0 instead of either count; the test reads the real ones from found
            // and walked.
            return 0;
        }
        Uint32 given = 0, found = 0, walked = 0;
        size_t notedRuns = 0, asked = 0;
        std::vector<VYRRuleLayout> layouts;
    };
    AddStraightRoadRule();
    const struct
    {
        const char* what;
        Uint32 given;
        Sint32 pieceZ;
        bool noted;
        size_t layouts;
    } cases[] = {
        {"empty land", 0, -1, true, 0},
        {"a record given a piece", VYRPackCellKey(6, 3), -1, true, 1},
        {"a filed piece crossed", 0, 3, false, 1},
        {"a filed piece beside", 0, 4, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.pieceZ >= 0)
            Place(6, c.pieceZ, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
        crossingTools.emplace_back(new cNotedTool(kVYRNetworkRail));
        ASSERT_TRUE(crossingTools.back()->Init());
        auto& tool = static_cast<cNotedTool&>(*crossingTools.back());
        tool.given = c.given;
        tool.SetPath({{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}},
                     {1, 1, 1, 1, 1, 1, 1});
        tool.SolvePath(false, nullptr, false, false, kVYRNetworkRail);
        EXPECT_EQ(tool.notedRuns != 0, c.noted);
        EXPECT_EQ(tool.found, 7u);
        EXPECT_EQ(tool.walked, 7u);
        ASSERT_EQ(tool.layouts.size(), c.layouts);
        ASSERT_EQ(tool.GetRuleLayouts().size(), c.layouts);
        EXPECT_EQ(tool.asked, tool.GetPendingQueries().size());
        for (size_t i = 0; i < c.layouts; ++i)
        {
            const VYRRuleLayout& fast = tool.layouts[i];
            const VYRRuleLayout& walk = tool.GetRuleLayouts()[i];
            EXPECT_EQ(fast.ruleId, walk.ruleId);
            EXPECT_EQ(fast.x, walk.x);
            EXPECT_EQ(fast.z, walk.z);
            EXPECT_EQ(fast.startRun, walk.startRun);
            EXPECT_EQ(fast.firstRun, walk.firstRun);
            EXPECT_EQ(fast.runIndex, walk.runIndex);
        }
        // Taken from the occupants before placed lets go of it. Left standing, the piece at z = 3
        // would be crossed again in the next case, which expects no layout.
        if (c.pieceZ >= 0)
        {
            occupants->RemoveOccupant(placed.back()->AsOccupant(), true, 0);
            placed.pop_back();
        }
    }
}

TEST_F(cCrossingsTest, RuleLayoutOpensAtTheFittingPieceWhereverTheFirstPieceStands)
{
    // The piece at x = 6 fits the rule, the one at x = 9 asks only rules that do not fit. The
    // drag's first piece stands at a run's start, inside or at the end of a run, after cells
    // outside the city or with records of no piece, or is the one that does not fit; runs given
    // by their cells may skip cells, come back to them, hold none or reach past the path.
    Place(6, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    Place(9, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightX}});
    PutAutoRule(0x61, kVYRNetworkRoad, kCrossingStraightZ);
    // The cells from x up to the piece at 6, cells left of the city among them.
    const auto upTo6 = [](Sint32 x)
    {
        // Starting at -9 this gives 16 cells and puts the piece in run 15; -10 gives 17 cells and
        // -34 gives 41.
        std::vector<Sint32> xs;
        for (; x <= 6; ++x)
            xs.push_back(x);
        return xs;
    };
    // Fifteen runs of one cell and one of six make 21 cells, x from -14 to 6, so the piece is the
    // last cell of run 15.
    std::vector<Uint32> shortThenLong(15, 1);
    shortThenLong.push_back(6);
    const struct
    {
        const char* what;
        std::vector<Sint32> xs;
        std::vector<Uint32> runs;
        std::vector<Sint32> planned;
        bool layout;
        Uint32 startRun;
        // First and last cell of each run, in place of the lengths.
        std::vector<std::pair<Uint32, Uint32>> spans;
    } cases[] = {
        {"at the first run's start", {6, 7, 8}, {1, 1, 1}, {}, true, 0, {}},
        {"inside a run", {4, 5, 6, 7, 8}, {1, 3, 1}, {}, true, 1, {}},
        {"at a run's end", {4, 5, 6, 7}, {3, 1}, {}, true, 0, {}},
        {"after cells outside the city", {-1, 70, 6}, {1, 1, 1}, {}, true, 2, {}},
        {"after records of no piece", {4, 5, 6}, {1, 1, 1}, {4, 5}, true, 2, {}},
        {"after a piece that does not fit", {10, 9, 8, 7, 6}, {1, 1, 1, 1, 1}, {}, true, 4, {}},
        {"after one that does not fit in its run", {9, 6, 5}, {2, 1}, {}, true, 0, {}},
        {"only a piece that does not fit", {10, 9, 8}, {1, 2}, {}, false, 0, {}},
        {"no piece", {11, 12, 13}, {1, 1, 1}, {12}, false, 0, {}},
        {"runs that skip its cell", {4, 5, 6, 7, 8}, {}, {}, false, 0, {{0, 1}, {3, 4}}},
        {"a run back at its skipped cell",
         {4, 5, 6, 7, 8},
         {},
         {},
         true,
         2,
         {{0, 1}, {3, 4}, {2, 2}}},
        {"after a run of no cells", {4, 5, 6}, {}, {}, true, 2, {{0, 0}, {5, 1}, {1, 2}}},
        {"in a run reaching past the path", {4, 5, 6}, {}, {}, true, 1, {{0, 1}, {2, 9}}},
        {"in a run past the path", {4, 5, 6}, {}, {}, false, 0, {{0, 1}, {3, 9}}},
        {"in runs that overlap", {9, 6, 5}, {}, {}, true, 0, {{0, 2}, {1, 2}}},
        {"at the sixteenth run", upTo6(-9), std::vector<Uint32>(16, 1), {}, true, 15, {}},
        {"at the seventeenth run", upTo6(-10), std::vector<Uint32>(17, 1), {}, true, 16, {}},
        {"after forty runs", upTo6(-34), std::vector<Uint32>(41, 1), {}, true, 40, {}},
        {"inside a long run after short ones", upTo6(-14), shortThenLong, {}, true, 15, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cCrossingTool& tool = CrossingTool(kVYRNetworkRail);
        std::vector<VYRNetworkCell> cells;
        for (const Sint32 x : c.xs)
            cells.push_back({x, 3});
        tool.SetPath(cells, c.runs);
        // These cases gave SetPath no lengths, so all their runs come from here. Over x = 4 to 8,
        // {0, 1} and {3, 4} leave out index 2, the piece at x = 6; {2, 2} as a third run finds it
        // with startRun 2. A run that begins within the path and ends beyond it still counts for
        // the cells it has, while one that begins beyond the path has none.
        if (!c.spans.empty())
            tool.SetRuns(c.spans);
        // Gives the cell a record without a piece, which must not be taken for the first piece of
        // the drag.
        for (const Sint32 x : c.planned)
            tool.Record(static_cast<Uint32>(x), 3, kVYRNetworkRail);
        const Uint32 count = tool.GetSegmentCount();
        EXPECT_EQ(count, tool.FindRuleLayouts(count, kVYRNetworkRail));
        ASSERT_EQ(c.layout ? 1u : 0u, tool.GetRuleLayouts().size());
        EXPECT_EQ(c.layout ? 1u : 0u, tool.GetPendingQueries().size());
        if (!c.layout)
            continue;
        const VYRRuleLayout& layout = tool.GetRuleLayouts()[0];
        EXPECT_EQ(0x61u, layout.ruleId);
        EXPECT_EQ(6u, layout.x);
        EXPECT_EQ(3u, layout.z);
        EXPECT_EQ(c.startRun, layout.startRun);
        EXPECT_EQ(1, tool.Find(6, 3)->inLayout);
    }
}

TEST_F(cCrossingsTest, RuleLayoutTakesTheFirstFittingRuleAmongMany)
{
    Place(6, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    struct Case
    {
        // rules is how many rules the table gets, fitting the indices of those that ask for the
        // road's own edges. Several of these lie on either side of a multiple of 16, such as 15
        // and 16 or 31 and 32.
        Uint32 rules;
        std::vector<Uint32> fitting;
    } cases[] = {
        {3, {2}},          {16, {15}},     {17, {16}}, {17, {0, 16}},
        {40, {5, 20, 39}}, {40, {31, 32}}, {40, {}},   {64, {47, 48, 63}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rules << " rules");
        gIntersectionRules.clear();
        for (Uint32 i = 0; i < c.rules; ++i)
        {
            const bool fits = std::find(c.fitting.begin(), c.fitting.end(), i) != c.fitting.end();
            PutAutoRule(0x100 + i, kVYRNetworkRoad, fits ? kCrossingStraightZ : kCrossingStraightX);
        }
        // The expected id comes from walking the table itself, so among several that fit the first
        // in the table's own order must win, whatever its id. With none that fits it stays 0 and
        // only the empty result is checked.
        Uint32 first = 0;
        for (const auto& [id, rule] : gIntersectionRules)
            if (rule.checks.at('a').edgesA == kCrossingStraightZ)
            {
                first = id;
                break;
            }
        cCrossingTool& tool = CrossingTool(kVYRNetworkRail);
        tool.SetPath({{5, 3}, {6, 3}, {7, 3}}, {1, 1, 1});
        EXPECT_EQ(3u, tool.FindRuleLayouts(3, kVYRNetworkRail));
        ASSERT_EQ(c.fitting.empty() ? 0u : 1u, tool.GetRuleLayouts().size());
        if (!c.fitting.empty())
            EXPECT_EQ(first, tool.GetRuleLayouts()[0].ruleId);
    }
}

TEST_F(cCrossingsTest, RuleLayoutsAlongADragAskEachCrossedRoadItsOwnRules)
{
    // Two roads of one shape, then two of another; each shape has its own rule.
    Place(5, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    Place(7, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    Place(9, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightX}});
    Place(10, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightX}});
    PutAutoRule(0x51, kVYRNetworkRoad, kCrossingStraightZ);
    PutAutoRule(0x52, kVYRNetworkRoad, kCrossingStraightX);
    cCrossingTool& tool = CrossingTool(kVYRNetworkRail);
    std::vector<VYRNetworkCell> cells;
    for (Sint32 x = 4; x <= 11; ++x)
        cells.push_back({x, 3});
    // One run for each cell, so x = 5, 7, 9 and 10 are runs 1, 3, 5 and 6. The empty run at x = 6
    // parts the layouts of the first two roads, while nothing lies between 9 and 10.
    tool.SetPath(cells, std::vector<Uint32>(cells.size(), 1));
    EXPECT_EQ(8u, tool.FindRuleLayouts(8, kVYRNetworkRail));
    // The run of 9 and 10 keeps the layout opened at 9.
    const struct
    {
        Uint32 x, rule;
    } expected[] = {{5, 0x51}, {7, 0x51}, {9, 0x52}};
    ASSERT_EQ(std::size(expected), tool.GetRuleLayouts().size());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(expected[i].x, tool.GetRuleLayouts()[i].x) << i;
        EXPECT_EQ(expected[i].rule, tool.GetRuleLayouts()[i].ruleId) << i;
    }
}

// The steps run in order on one table and one tool, each building on the last, so whatever the
// tool keeps between drags must follow every change to the rules.
TEST_F(cCrossingsTest, RuleLayoutsFollowTheRuleTableFromDragToDrag)
{
    Place(6, 3, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
    cCrossingTool& tool = CrossingTool(kVYRNetworkRail);
    // Handed out by operator[] and written to after a drag.
    IntersectionRule* held = nullptr;
    const struct
    {
        const char* what;
        std::function<void()> change;
        Uint32 laid; // 0 for none
    } steps[] = {
        {"a fitting rule put in",
         [] { gIntersectionRules.Put(0x51, MakeAutoRule(0x51, kVYRNetworkRoad, kCrossingStraightZ)); },
         0x51},
        {"replaced by one that does not fit",
         [] { gIntersectionRules.Put(0x51, MakeAutoRule(0x51, kVYRNetworkRoad, kCrossingStraightX)); }, 0},
        {"another fitting rule put in",
         [] { gIntersectionRules.Put(0x52, MakeAutoRule(0x52, kVYRNetworkRoad, kCrossingStraightZ)); },
         0x52},
        {"that one erased", [] { gIntersectionRules.erase(0x52); }, 0},
        {"the first taken through operator[]", [&] { held = &gIntersectionRules[0x51]; }, 0},
        {"and made to fit through that reference", [&] { held->checks['a'].edgesA = kCrossingStraightZ; },
         0x51},
        {"emptied and a fitting rule put in",
         []
         {
             gIntersectionRules.clear();
             gIntersectionRules.Put(0x53, MakeAutoRule(0x53, kVYRNetworkRoad, kCrossingStraightZ));
         },
         0x53},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Taking the reference changes no edges, so that step lays nothing. The next one writes
        // through it without calling the table, and the drag must still see the new edges. The
        // reference is not used after the last step clears the table.
        step.change();
        tool.SetPath({{5, 3}, {6, 3}, {7, 3}}, {1, 1, 1});
        EXPECT_EQ(3u, tool.FindRuleLayouts(3, kVYRNetworkRail));
        ASSERT_EQ(step.laid ? 1u : 0u, tool.GetRuleLayouts().size());
        if (step.laid)
            EXPECT_EQ(step.laid, tool.GetRuleLayouts()[0].ruleId);
    }
}

// A required check at the origin must match the road crossed, but a rule need not have one there:
// an optional check does not count, and one at offset (0, 1) is read at the next cell along z.
// Such a rule must still be tested as a whole and may be laid.
TEST_F(cCrossingsTest, RuleLayoutTestsEveryRuleWhateverItAsksOfItsOrigin)
{
    struct Case
    {
        const char* what;
        Sint32 checkZ;
        Uint32 edges;
        Uint8 optional, multiOk;
        bool pipe, laid;
    } cases[] = {
        {"the origin's road runs the other way", 0, kCrossingStraightX, 0, 1, false, false},
        {"the origin's check is optional", 0, kCrossingStraightX, 1, 1, false, true},
        {"the check lies off the origin and fits", 1, kCrossingStraightZ, 0, 1, false, true},
        {"the check lies off the origin and fails", 1, kCrossingStraightX, 0, 1, false, false},
        {"a pipe shares the origin", 0, kCrossingStraightZ, 0, 0, true, false},
        {"a pipe shares the origin, allowed", 0, kCrossingStraightZ, 0, 1, true, true},
    };
    Sint32 z = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets rows of its own: its pieces lie at z and z + 1, so the first fills rows 3
        // and 4 and the second 6 and 7, and no path meets the pieces of another case.
        z += 3;
        std::vector<std::pair<Uint32, Uint32>> origin = {{kVYRNetworkRoad, kCrossingStraightZ}};
        if (c.pipe)
            origin.push_back({kVYRNetworkPipe, kCrossingStraightX});
        Place(6, z, 0.0f, origin);
        Place(6, z + 1, 0.0f, {{kVYRNetworkRoad, kCrossingStraightZ}});
        IntersectionRule& rule = PutAutoRule(0x45, kVYRNetworkRoad, c.edges, 0, c.checkZ);
        rule.checks['a'].optional = c.optional;
        rule.checks['a'].multiOk = c.multiOk;
        cCrossingTool& tool = CrossingTool(kVYRNetworkRail);
        tool.SetPath({{5, z}, {6, z}, {7, z}}, {1, 1, 1});
        EXPECT_EQ(3u, tool.FindRuleLayouts(3, kVYRNetworkRail));
        EXPECT_EQ(c.laid ? 1u : 0u, tool.GetRuleLayouts().size());
    }
}

// In oneWayCode the value 1 points to the positive end of a side's axis and 2 to the negative end.
// The wave carries the path's direction, +x, into the cells beyond it up to the junction at x = 8,
// where only the side it comes in by changes, 0x02 to 0x01. Cell 9 keeps 0x22 and is not queued.
TEST_F(cCrossingsTest, OneWayDirectionFollowsTheDragUpToTheFirstJunction)
{
    cCrossingTool& tool = CrossingTool(kVYRNetworkOneWayRoad);
    tool.SetPath({{4, 5}, {5, 5}}, {2});
    const Uint32 t = kVYRNetworkOneWayRoad;
    auto cell = [&](Uint32 x, Uint32 edges, Uint8 code, bool planned) -> VYRNetworkCellRecord&
    {
        VYRNetworkCellRecord& record = tool.Record(x, 5, t);
        record.edges[t] = edges;
        record.oneWayCode = code;
        record.planned = planned;
        record.UpdateCombinedEdges();
        return record;
    };
    cell(4, kCrossingStraightX, 0x11, true);
    cell(5, kCrossingStraightX, 0x21, true); // its far side still points the old way
    cell(6, kCrossingStraightX, 0x22, false);
    cell(7, kCrossingStraightX, 0x22, false);
    cell(8, 0x02020002, 0x02, false); // a junction ends the wave
    cell(9, kCrossingStraightX, 0x22, false);
    tool.PropagateOneWay(t);
    for (const auto& [x, code] : std::vector<std::pair<Uint32, Uint8>>{
             {5, 0x11}, {6, 0x11}, {7, 0x11}, {8, 0x01}, {9, 0x22}})
        EXPECT_EQ(code, tool.Find(x, 5)->oneWayCode) << x;
    for (Uint32 x = 4; x <= 8; ++x)
        EXPECT_EQ(1u, tool.GetCellsToSolve().count(VYRPackCellKey(x, 5))) << x;
    EXPECT_EQ(0u, tool.GetCellsToSolve().count(VYRPackCellKey(9, 5)));
}

// Four curves joined in a ring, two of them the path's: both sides of a cell lead to its
// neighbours in the ring, so no open end or junction stops a wave. The call must still return with
// all four cells in the set; the directions themselves are not checked.
TEST_F(cCrossingsTest, OneWayWavesRoundARingEnd)
{
    cCrossingTool& tool = CrossingTool(kVYRNetworkOneWayRoad);
    tool.SetPath({{5, 5}, {6, 5}}, {2});
    const Uint32 t = kVYRNetworkOneWayRoad;
    const struct
    {
        Uint32 x, z, edges;
        bool planned;
    } ring[] = {{5, 5, 0x03010000, true},
                {6, 5, 0x01000003, true},
                {6, 6, 0x00000301, false},
                {5, 6, 0x00030100, false}};
    for (const auto& c : ring)
    {
        VYRNetworkCellRecord& record = tool.Record(c.x, c.z, t);
        record.edges[t] = c.edges;
        record.oneWayCode = 0x55; // every side towards its positive end
        record.planned = c.planned;
        record.UpdateCombinedEdges();
    }
    tool.PropagateOneWay(t);
    for (const auto& c : ring)
        EXPECT_EQ(1u, tool.GetCellsToSolve().count(VYRPackCellKey(c.x, c.z))) << c.x << c.z;
}

TEST_F(cCrossingsTest, CellsToSolveAreToldStoredJustWhenEachHasAStoredRecord)
{
    // The path's cells with records, with an extra cell with or without one, a cell to solve
    // there before with or without one, and a path cell grown onto a neighbour's record.
    class cCollectTool : public cCrossingTool
    {
    public:
        using cCrossingTool::cCrossingTool;
        using cCrossingTool::CollectCellsToSolve;
    };
    const struct
    {
        const char* what;
        bool extra, extraRecord, before, beforeRecord, grown;
    } cases[] = {
        {"the path alone", false, false, false, false, false},
        {"an extra cell with a record", true, true, false, false, false},
        {"an extra cell without one", true, false, false, false, false},
        {"a cell there before with a record", false, false, true, true, false},
        {"a cell there before without one", false, false, true, false, false},
        {"a neighbour grown onto", false, false, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cKWRefPtr<cCollectTool> tool(new cCollectTool(kVYRNetworkRoad));
        ASSERT_TRUE(tool->Init());
        tool->SetPath({{4, 5}, {5, 5}, {6, 5}}, {1, 1, 1});
        for (Uint32 x = 4; x <= 6; ++x)
        {
            VYRNetworkCellRecord& record = tool->Record(x, 5, kVYRNetworkRoad);
            // 0x02020202 gives the cell at x = 6 all four sides, and +z leads to (6, 6), which has
            // a record and so joins the set. Neighbours without a record must stay out, or the
            // true answer expected for this case would not hold.
            record.edges[kVYRNetworkRoad] = x == 6 && c.grown ? 0x02020202u : kCrossingStraightX;
            record.UpdateCombinedEdges();
        }
        if (c.grown)
            tool->Record(6, 6, kVYRNetworkRoad);
        if (c.extra)
        {
            tool->GetExtraCells().push_back({9, 9, kCrossingStraightX, kVYRNetworkRoad, 0, 0});
            if (c.extraRecord)
                tool->Record(9, 9, kVYRNetworkRoad);
        }
        if (c.before)
        {
            tool->GetCellsToSolve().insert(VYRPackCellKey(12, 12));
            if (c.beforeRecord)
                tool->Record(12, 12, kVYRNetworkRoad);
        }
        // The answer may be false although every record is there, namely when the set held a cell
        // before the call. True with a record missing is the error to catch.
        const bool told = tool->CollectCellsToSolve();
        bool stored = true;
        for (const Uint32 key : tool->GetCellsToSolve())
            stored = stored && tool->GetCellRecords().Find(key) != nullptr;
        EXPECT_EQ(tool->GetCellsToSolve().count(VYRPackCellKey(6, 6)), c.grown ? 1u : 0u);
        // Told stored, every cell has a record; a cell there before is not told apart.
        if (told)
            EXPECT_TRUE(stored);
        EXPECT_EQ(told, !c.before && (!c.extra || c.extraRecord));
    }
}

TEST_F(cCrossingsTest, OneWayLanesOfCellsWithStoredRecordsAreThoseOfTheWalkOfEveryCell)
{
    // Cells to solve that all have stored records, told so or not, over a row of a road without
    // lanes, one whose lanes on a cell to solve cross (clearing them and its neighbour's, which
    // joins the set a round later) or on a cell off the set, one whose ends' wave sets lanes,
    // and one among many records off the set: the records and the set come out the same.
    const Uint32 t = kVYRNetworkOneWayRoad;
    const struct
    {
        const char* what;
        Uint32 laneAt, records;
        Uint8 lane;
        Uint32 edges;
    } cases[] = {
        {"no lanes", 0, 12, 0, kCrossingStraightX},
        {"crossing lanes on a cell to solve", 9, 12, 0x55, 0x03020102},
        {"crossing lanes off the set", 11, 12, 0x55, 0x03020102},
        {"the wave sets lanes", 4, 8, 0x11, kCrossingStraightX},
        {"many records off the set", 0, 48, 0, kCrossingStraightX},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Uint32>> results;
        for (const bool told : {false, true})
        {
            cCrossingTool& tool = CrossingTool(t);
            tool.SetPath({{4, 5}, {5, 5}, {6, 5}, {7, 5}}, {1, 1, 1, 1});
            for (Uint32 i = 0; i < c.records; ++i)
            {
                // Rows of eight cells, x from 4 to 11, at z = 5, 7, 9 and on, with a free row
                // between them. 12 records fill the first row and half of the next, 48 fill six
                // rows. A laneAt of 0 matches no x, so such a case has no lanes.
                const Uint32 x = 4 + i % 8, z = 5 + i / 8 * 2;
                const bool lane = x == c.laneAt && z == 5;
                VYRNetworkCellRecord& record = tool.Record(x, z, t);
                record.edges[t] = lane ? c.edges : kCrossingStraightX;
                record.oneWayCode = lane ? c.lane : 0;
                // Cells 4 to 7 are the path's, 4 to 9 are in the set, and 10 and 11 only have
                // records: a lane at 9 starts inside the set, one at 11 outside it.
                record.planned = x < 8 && z == 5;
                record.UpdateCombinedEdges();
                if (x < 10 && z == 5)
                {
                    record.queued = 1;
                    tool.GetCellsToSolve().insert(VYRPackCellKey(x, z));
                }
            }
            // The flag tells the stage that each cell in the set has a stored record, which holds
            // here because the loop makes the record before it inserts the key.
            tool.PropagateOneWay(t, told);
            // Both passes build their state in the same order, so the comparison covers the order
            // of the set and the records as well as their contents.
            std::vector<Uint32> result(tool.GetCellsToSolve().begin(),
                                       tool.GetCellsToSolve().end());
            for (const auto& [key, record] : tool.GetCellRecords().GetRecords())
                result.insert(result.end(),
                              {key, record.oneWayCode, record.queued, record.planned});
            results.push_back(result);
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

TEST_F(cCrossingsTest, LanesClearedOnOneCellQueueItsNeighbourRoundAfterRound)
{
    // Along +x, each of the first three cells sends lanes from -z and +z out through +x the
    // opposite ways: each loses that side, and so does the side of the next cell facing it,
    // which is walked in the next round. The last cell, straight, keeps no lane.
    cCrossingTool& tool = CrossingTool(kVYRNetworkOneWayRoad);
    const Uint32 t = kVYRNetworkOneWayRoad;
    const struct
    {
        Uint32 x, edges;
        Uint8 code, cleared;
    } chain[] = {{4, 0x03020102, 0x54, 0x44},
                 {5, 0x03020102, 0x55, 0x44},
                 {6, 0x03020102, 0x55, 0x44},
                 {7, kCrossingStraightX, 0x01, 0x00}};
    // Cell 4 starts with 0x54, no lane on -x, and loses +x, bit 0x10, which leaves 0x44. This also
    // clears -x of cell 5, 0x55 to 0x54, so in the next round it stands as cell 4 did, and so on
    // to cell 7, whose only lane, 0x01 on -x, goes.
    for (const auto& c : chain)
    {
        VYRNetworkCellRecord& record = tool.Record(c.x, 4, t);
        record.edges[t] = c.edges;
        record.oneWayCode = c.code;
        record.UpdateCombinedEdges();
    }
    tool.GetCellsToSolve().insert(VYRPackCellKey(4, 4));
    tool.Find(4, 4)->queued = 1;
    tool.PropagateOneWay(t);
    // The cells join the set a round at a time, one each, in the order they were queued.
    std::unordered_set<Uint32> model;
    for (const auto& c : chain)
    {
        EXPECT_EQ(c.cleared, tool.Find(c.x, 4)->oneWayCode) << c.x;
        EXPECT_EQ(1, tool.Find(c.x, 4)->queued) << c.x;
        model.insert(VYRPackCellKey(c.x, 4));
    }
    // The iteration order of an unordered set can depend on the order of its inserts, so the
    // model, filled one cell at a time along the chain, is compared with the set as a sequence.
    EXPECT_EQ(std::vector<Uint32>(model.begin(), model.end()),
              std::vector<Uint32>(tool.GetCellsToSolve().begin(), tool.GetCellsToSolve().end()));
}

TEST_F(cCrossingsTest, LanesLeavingOneSideTheOppositeWayLoseThatSide)
{
    cCrossingTool& tool = CrossingTool(kVYRNetworkOneWayRoad);
    const Uint32 t = kVYRNetworkOneWayRoad;
    VYRNetworkCellRecord& cell = tool.Record(4, 4, t);
    // Lanes from -x (straight) and from +z (curve) both leave through +x.
    cell.edges[t] = 0x03020002;
    // On -x the value 1 points into the cell, on +z it points out of it, so the two lanes run
    // opposite ways at +x, where one value cannot serve both. The bits of that side, 0x10, go and
    // 0x41 is left.
    cell.oneWayCode = 0x41 | 0x10; // -x: 1, +x: 1, +z: 1
    VYRNetworkCellRecord& next = tool.Record(5, 4, t);
    next.edges[t] = kCrossingStraightX;
    next.oneWayCode = 0x11;
    tool.GetCellsToSolve().insert(VYRPackCellKey(4, 4));
    cell.queued = 1;
    tool.PropagateOneWay(t);
    EXPECT_EQ(0x41, cell.oneWayCode);
    // The neighbour's side facing the cleared one, -x with bit 0x01, goes as well, so the two
    // cells agree on their common border; its +x side keeps 0x10.
    EXPECT_EQ(0x10, next.oneWayCode);
    EXPECT_EQ(1u, tool.GetCellsToSolve().count(VYRPackCellKey(5, 4)));
}
