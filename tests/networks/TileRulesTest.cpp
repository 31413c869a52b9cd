/*
 * Checks how network tile rules are read from text, expanded into turned and mirrored variants,
 * and matched against the cells around a centre. The lowest layer is the edge word, four side
 * bytes in one Uint32, on which the rules' centres and checks are built. LoadText turns numbered
 * lines into rules keyed by their centre word, FindRule picks the first one whose checks and piece
 * cells fit a query, and FindTilePiece asks several such sets in turn. The tests follow the same
 * path upwards, so a failure in the edge word tests usually explains those below it.
 */
#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/VYREdgeWords.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"
#include "tests/networks/NetworkRulesFixture.h"
#include "tests/util/StdErrCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The rules of a set in map order, as (centre, pieces' orientations) for comparison.
std::vector<std::pair<Uint32, std::vector<Uint8>>> _Shapes(const cVYRTransmogrifyRuleSet& set)
{
    std::vector<std::pair<Uint32, std::vector<Uint8>>> shapes;
    for (const auto& [key, rule] : set.GetRules())
    {
        std::vector<Uint8> orientations;
        for (const TransmogrifyPiece& piece : rule.pieces)
            orientations.push_back(piece.orientation);
        shapes.emplace_back(key, orientations);
    }
    return shapes;
}

} // namespace

// Side 0 is the low byte and lies at -x, side 2 at +x. In a side byte, bits 0 and 1 hold the
// connection (1 and 3 are the two halves, 2 is straight), bit 2 is the flag, and bits 3 to 7 are
// the sub-code. So 0x0b is sub-code 1 with connection 3.
TEST(EdgeWords, SideOperationsKeepTheFlagAndJudgeTheLowBits)
{
    struct sCase
    {
        const char* name;
        Uint32 (*op)(Uint32);
        Uint32 in;
        Uint32 out;
    };
    // Mirroring 0x0b on side 0 moves it to side 2 and turns half 3 into half 1, with sub-code 1
    // kept: 0x09. For the straight 0xda, bits 4 and 5 trade places and bits 6 and 7 come out
    // clear, giving 0x2a. Merging halves 1 and 3 makes a straight 2. Sub-code 33 does not fit in
    // five bits and wraps to 1, so side byte 0x02 becomes 0x0a.
    const sCase cases[] = {
        {"rotate one quarter", [](Uint32 w) { return RotateEdgeWord(w, 1); }, 0x04030201,
         0x03020104},
        {"rotate five quarters", [](Uint32 w) { return RotateEdgeWord(w, 5); }, 0x04030201,
         0x03020104},
        {"mirror swaps -x and +x and half codes", &MirrorEdgeWord, 0x00000001, 0x00030000},
        {"mirror keeps a half code's sub-code", &MirrorEdgeWord, 0x0000000b, 0x00090000},
        {"mirror swaps a straight code's bits 4 and 5", &MirrorEdgeWord, 0x000000da, 0x002a0000},
        {"mirror leaves a flagged side", &MirrorEdgeWord, 0x00000d00, 0x00000d00},
        {"strip",
         [](Uint32 w)
         {
             StripEdgeSubcodes(w);
             return w;
         },
         0xfdfcfbfa, 0x05040302},
        {"merge empty takes other",
         [](Uint32 w)
         {
             MergeEdgeWords(w, 0x00000200);
             return w;
         },
         0x00000000, 0x00000200},
        {"merge half with straight becomes straight, sub-code kept",
         [](Uint32 w)
         {
             MergeEdgeWords(w, 0x00000002);
             return w;
         },
         0x00000009, 0x0000000a},
        {"merge the two halves",
         [](Uint32 w)
         {
             MergeEdgeWords(w, 0x00010003);
             return w;
         },
         0x00030001, 0x00020002},
        {"merge half with half of its kind stays",
         [](Uint32 w)
         {
             MergeEdgeWords(w, 0x00000001);
             return w;
         },
         0x00000001, 0x00000001},
        {"direction sets the side, clears the sub-code, keeps the flag",
         [](Uint32 w)
         {
             SetSideFromDirection(w, 1, 1);
             return w;
         },
         0x0000fc00, 0x00000500},
        {"sub-code",
         [](Uint32 w)
         {
             SetSideSubcode(w, 3, 33);
             return w;
         },
         0x02000000, 0x0a000000},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(c.op(c.in), c.out) << c.name;

    // From the low byte up the sides are 1, 2, 6 and 3. The 6 is a straight with the flag set and
    // lands in neither list, which leaves one straight (side 1) and two halves (sides 0 and 3).
    VYREdgeSides sides;
    ClassifyEdgeSides(0x03060201, sides);
    EXPECT_EQ(sides.straightCount, 1u);
    EXPECT_EQ(sides.straight[0], 1u);
    ASSERT_EQ(sides.halfCount, 2u);
    EXPECT_EQ(sides.half[0], 0u);
    EXPECT_EQ(sides.half[1], 3u);
    // Needs at least one half side and no straight one: 0x0103 has halves 3 and 1, 0x0203 has a
    // straight on side 1, and an empty word has no half at all.
    EXPECT_TRUE(IsDiagonalOnlyEdgeWord(0x00000103));
    EXPECT_FALSE(IsDiagonalOnlyEdgeWord(0x00000203));
    EXPECT_FALSE(IsDiagonalOnlyEdgeWord(0));
}

TEST(EdgeWords, NeighbourIndexesTurnAndMirrorWithTheirOffsets)
{
    for (Uint32 index = 0; index < kVYRNeighbourhoodCells; ++index)
    {
        Sint32 dx = 0, dz = 0;
        ASSERT_TRUE(GetNeighbourOffset(index, dx, dz));
        Sint32 mx = 0, mz = 0;
        GetNeighbourOffset(MirrorNeighbourIndex(index), mx, mz);
        EXPECT_EQ(mx, -dx) << index;
        EXPECT_EQ(mz, dz) << index;
        Sint32 x = dx, z = dz;
        // The expected offset is turned step by step, (x, z) going to (-z, x), rather than taken
        // from the index functions. Cell 1 at (-1, 0) thus goes to (0, -1), which is cell 3.
        for (Uint32 q = 1; q < 4; ++q)
        {
            const Sint32 turned = -z;
            z = x;
            x = turned;
            Sint32 rx = 0, rz = 0;
            GetNeighbourOffset(RotateNeighbourIndex(index, q), rx, rz);
            EXPECT_EQ(rx, x) << index << " by " << q;
            EXPECT_EQ(rz, z) << index << " by " << q;
        }
    }
    // Starts at 7 to show that a refused index clears the offset instead of leaving the caller's
    // old value.
    Sint32 dx = 7, dz = 7;
    EXPECT_FALSE(GetNeighbourOffset(kVYRNeighbourhoodCells, dx, dz));
    EXPECT_EQ(dx, 0);
    // An index outside the neighbourhood comes back unchanged, with no wrapping into a valid cell.
    EXPECT_EQ(RotateNeighbourIndex(30, 1), 30u);
}

TEST(EdgeWords, TypeMaskScansStopBeforeGroundHighway)
{
    // The lowest set bit wins, so 0x6 gives 1. The answer 12 means that none of bits 0 to 11 is
    // set, which is why a mask of bit 12 alone gives the same result as an empty one.
    const std::pair<Uint32, Uint32> cases[] = {
        {0x1000, 12}, {0, 12}, {0x6, 1}, {0x1001, 0}, {0x800, 11},
    };
    for (const auto& [mask, type] : cases)
        EXPECT_EQ(NetworkTypeOfMask(mask), type) << mask;
    EXPECT_EQ(NetworkTypeFromBit(0x30), 4u);
    EXPECT_EQ(NetworkTypeFromBit(0), 12u);
}

TEST(TileRules, ExpansionDropsVariantsOfTheSameShape)
{
    cVYRTransmogrifyRuleSet set;
    // A straight along x with one piece: a half turn and the mirror give the same shape.
    ASSERT_TRUE(set.LoadText("#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n"));
    // The centre 2,0,2,0 packs to 0x00020002, and a quarter turn makes 0x02000200 with the piece
    // turned by 1. A half turn would repeat the first centre with orientation 2, so piece
    // orientation does not count when shapes are compared.
    const auto shapes = _Shapes(set);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], (std::pair<Uint32, std::vector<Uint8>>{0x00020002, {0}}));
    EXPECT_EQ(shapes[1], (std::pair<Uint32, std::vector<Uint8>>{0x02000200, {1}}));
    for (const auto& [key, rule] : set.GetRules())
        EXPECT_EQ(rule.transformMask, 1u);
}

TEST(TileRules, OnlyTheTransmogrifyHeaderExpandsAndNotransStaysAsWritten)
{
    // A half on one side has eight different forms: four turns, each with connection 1 or,
    // mirrored, 3. A notrans line keeps the next rule to one form and noflip keeps it to the four
    // turns. The rule after notrans is still turned, so that word does not carry on.
    const std::string rules = "1,1,0,0,0\n3,0,0x100,0,0\n"
                              "notrans\n1,0,1,0,0\n3,0,0x200,0,0\n"
                              "noflip\n1,0,0,1,0\n3,0,0x300,0,0\n";
    cVYRTransmogrifyRuleSet expanded;
    ASSERT_TRUE(expanded.LoadText("#Transmogrify\n" + rules));
    // Counting by piece id works because each rule places one piece and variants keep the id of
    // the rule they came from.
    std::map<Uint32, size_t> perPiece;
    for (const auto& [key, rule] : expanded.GetRules())
        ++perPiece[rule.pieces[0].pieceId];
    EXPECT_EQ(perPiece[0x100], 8u);
    EXPECT_EQ(perPiece[0x200], 1u);
    EXPECT_EQ(perPiece[0x300], 4u);

    cVYRTransmogrifyRuleSet written;
    // Under another header notrans and noflip are still accepted as words; they just have nothing
    // to hold back.
    ASSERT_TRUE(written.LoadText("#Plain\n" + rules));
    const auto shapes = _Shapes(written);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].first, 0x00000001u);
    EXPECT_EQ(shapes[1].first, 0x00000100u);
    EXPECT_EQ(shapes[2].first, 0x00010000u);
}

TEST(TileRules, TurningAMirroredPieceTurnsItTheOtherWay)
{
    TransmogrifyRule rule;
    // A piece is written as id, cell, orientation, where bit 7 of the orientation means mirrored
    // and the low bits count quarter turns. A check is cell, value, mask.
    rule.pieces = {{0x10, 0, 1}, {0x11, 1, 0x81}};
    rule.checks = {{1, 0x00000002, 0x000000ff}};
    TransmogrifyRule turned;
    RotateRule(rule, 1, turned);
    // A plain piece goes from turn 1 to 2, while the mirrored one goes down from 0x81 to 0x80.
    // Adding the turn to both would place mirrored pieces the wrong way round in expanded rules.
    EXPECT_EQ(turned.pieces[0].orientation, 2);
    EXPECT_EQ(turned.pieces[1].orientation, 0x80);
    EXPECT_EQ(turned.pieces[1].cell, 3);
    EXPECT_EQ(turned.checks[0].cell, 3);
    // Value and mask have to move to the new side together; a mask left on side 0 would test a
    // side that the value no longer describes.
    EXPECT_EQ(turned.checks[0].value, 0x00000200u);
    EXPECT_EQ(turned.checks[0].mask, 0x0000ff00u);
    TransmogrifyRule mirrored;
    MirrorRule(rule, mirrored);
    EXPECT_EQ(mirrored.pieces[0].orientation, 0x81);
    EXPECT_EQ(mirrored.pieces[1].cell, 5);
    EXPECT_EQ(mirrored.checks[0].value, 0x00020000u);
    EXPECT_TRUE(SameRuleShape(rule, rule));
    EXPECT_FALSE(SameRuleShape(rule, mirrored));
}

TEST(TileRules, LookupTestsChecksAndPlacesThroughTheQuery)
{
    cVYRTransmogrifyRuleSet set;
    // Two rules for the same straight centre: the first needs a straight neighbour at -x (cell 1)
    // of any sub-code on its +x side, the second takes anything.
    ASSERT_TRUE(set.LoadText("#Plain\n"
                             "1,2,0,2,0\n2,1,2,?,2,?\n3,0,0x100,0,0\n3,1,0x101,0,0\n"
                             "1,2,0,2,0\n3,0,0x200,0,0\n"));
    struct sCase
    {
        const char* name;
        std::map<cGridTileRuleQuery::tCell, Uint32> words;
        std::set<cGridTileRuleQuery::tCell> blocked;
        Uint32 piece;
    };
    // Both rules share a centre, so their order in the text decides and the second is reached when
    // the first fails. In the blocked case all checks pass, but the first rule also places a piece
    // on the cell at -x, which rejects the whole rule; the second needs the centre only. With no
    // centre record the centre counts as 0, for which neither rule is written.
    const sCase cases[] = {
        {"first rule", {{{0, 0}, 0x00020002}, {{-1, 0}, 0x00020002}}, {}, 0x100},
        {"a sub-code on a ? side", {{{0, 0}, 0x00020002}, {{-1, 0}, 0xf8020002}}, {}, 0x100},
        {"neighbour differs", {{{0, 0}, 0x00020002}, {{-1, 0}, 0x00020001}}, {}, 0x200},
        {"piece cell blocked", {{{0, 0}, 0x00020002}, {{-1, 0}, 0x00020002}}, {{-1, 0}}, 0x200},
        {"no centre record", {{{-1, 0}, 0x00020002}}, {}, 0},
    };
    for (const sCase& c : cases)
    {
        cGridTileRuleQuery query(c.words, c.blocked);
        const std::vector<TransmogrifyPiece>* pieces = nullptr;
        EXPECT_EQ(set.FindRule(query, pieces), c.piece != 0) << c.name;
        if (c.piece == 0)
            continue;
        ASSERT_TRUE(pieces) << c.name;
        EXPECT_EQ((*pieces)[0].pieceId, c.piece) << c.name;
        // A cell's word may be wanted by several candidate rules, yet the query must be asked for
        // it once per search.
        for (const auto& [cell, count] : query.asked)
            EXPECT_EQ(count, 1u) << c.name << " cell " << int(cell);
    }
}

TEST(TileRules, ACellWithoutARecordMatchesOnlyAnEmptyCentre)
{
    cVYRTransmogrifyRuleSet set;
    ASSERT_TRUE(set.LoadText("#Plain\n1,0,0,0,0\n3,0,0x500,0,0\n1,2,0,2,0\n3,0,0x600,0,0\n"));
    // With no cells recorded the centre reads as word 0, so the rule with four zero sides matches
    // and the one for 2,0,2,0 does not.
    cGridTileRuleQuery query({});
    const std::vector<TransmogrifyPiece>* pieces = nullptr;
    ASSERT_TRUE(set.FindRule(query, pieces));
    EXPECT_EQ((*pieces)[0].pieceId, 0x500u);
}

TEST(TileRules, LoadingEndsAtTheFirstTextThatIsNoRule)
{
    struct sCase
    {
        const char* name;
        const char* text;
        bool loaded;
        std::vector<Uint32> pieces;
    };
    // Rules completed before the stopping point are kept, and a rule still being read is
    // discarded. Empty tokens are skipped, so `1,,0,0,0,0,` reads as five numbers. An id is
    // hexadecimal with a 0x prefix or when it contains a letter: `1a` is 0x1a, while `12` is
    // decimal twelve.
    const sCase cases[] = {
        {"empty", "", false, {}},
        {"comments only", ";a\n;b\n", false, {}},
        {"no header", "Transmogrify\n1,0,0,0,0\n3,0,0x1,0,0\n", false, {}},
        {"a rule without a piece at the end is dropped",
         "#x\n1,0,0,0,0\n3,0,0x1,0,0\n1,2,0,2,0\n",
         true,
         {0x1}},
        {"a rule cut short is dropped",
         "#x\n1,0,0,0,0\n3,0,0x1,0,0\n1,2,0,2,0\n3,0,0x2\n",
         true,
         {0x1}},
        {"a word after a rule ends the loading",
         "#x\n1,0,0,0,0\n3,0,0x1,0,0\nstop\n1,2,0,2,0\n"
         "3,0,0x2,0,0\n",
         true,
         {0x1}},
        {"another number ends the loading", "#x\n1,0,0,0,0\n3,0,0x1,0,0\n4,0\n", true, {0x1}},
        {"empty tokens and CR LF lines", "#x\r\n1,,0,0,0,0,\r\n\r\n3,0,0x1,0,0\r\n", true, {0x1}},
        {"hexadecimal by letter and decimal ids",
         "#x\n1,0,0,0,0\n3,0,1a,0,0\n3,1,12,0,0\n",
         true,
         {0x1a, 12}},
    };
    for (const sCase& c : cases)
    {
        cVYRTransmogrifyRuleSet set;
        EXPECT_EQ(set.LoadText(c.text), c.loaded) << c.name;
        std::vector<Uint32> pieces;
        for (const auto& [key, rule] : set.GetRules())
            for (const TransmogrifyPiece& piece : rule.pieces)
                pieces.push_back(piece.pieceId);
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

TEST(TileRules, RulesWithCodesOrCellsOutsideTheirRangeAreDroppedWithAWarning)
{
    struct sCase
    {
        const char* name;
        const char* rule;
    };
    // A side code is decimal, sub-code times ten plus connection: 320 means sub-code 32, one too
    // many for five bits, and 18 means connection 8, too large for three.
    const sCase cases[] = {
        {"side code above 317", "1,320,0,0,0\n3,0,0x9,0,0\n"},
        {"units digit above 7", "1,0,18,0,0\n3,0,0x9,0,0\n"},
        {"negative side code", "1,0,0,-2,0\n3,0,0x9,0,0\n"},
        {"check side above 317", "1,0,0,0,0\n2,1,?,?,400,?\n3,0,0x9,0,0\n"},
        {"check cell outside", "1,0,0,0,0\n2,25,0,0,0,0\n3,0,0x9,0,0\n"},
        {"piece cell outside", "1,0,0,0,0\n3,31,0x9,0,0\n"},
    };
    for (const sCase& c : cases)
    {
        cStdErrCapture errors;
        cVYRTransmogrifyRuleSet set;
        // 317 fills the byte exactly (sub-code 31, connection 7) and is kept.
        ASSERT_TRUE(set.LoadText(std::string("#x\n1,317,0,0,0\n3,0,0x1,0,0\n") + c.rule +
                                 "1,2,0,2,0\n3,0,0x2,0,0\n"))
            << c.name;
        // The faulty rule stands between two good ones, so finding both pieces shows that loading
        // skips it and goes on, unlike text that is no rule, which ends the loading.
        std::vector<Uint32> pieces;
        for (const auto& [key, rule] : set.GetRules())
            pieces.push_back(rule.pieces[0].pieceId);
        EXPECT_EQ(pieces, (std::vector<Uint32>{0x1, 0x2})) << c.name;
        // 317 packs to 31 * 8 + 7 = 255, the smallest key here, which is why that rule comes first
        // in the map.
        EXPECT_EQ(set.GetRules().begin()->first, 0xffu) << c.name;
        EXPECT_NE(errors.Text().find("text line "), std::string::npos) << c.name;
        EXPECT_NE(errors.Text().find("rule dropped"), std::string::npos) << c.name;
    }
}

TEST(TileRules, TheWarningNamesTheLineOfTheBadCode)
{
    cStdErrCapture errors;
    cVYRTransmogrifyRuleSet set;
    ASSERT_TRUE(set.LoadText("#x\n;note\n1,0,0,0,0\n2,1,0,0,19,0\n3,0,0x1,0,0\n"));
    EXPECT_TRUE(set.GetRules().empty());
    EXPECT_NE(errors.Text().find("text line 4: rule dropped, side code out of range"),
              std::string::npos)
        << errors.Text();
}

class TileRuleTexts : public cNetworkRulesTest
{
};

TEST_F(TileRuleTexts, LoadReadsTheResourceAndAMissingOneLeavesTheSetEmpty)
{
    PutRuleText(0x8, "#Transmogrify\n1,0,2,0,0\n3,0,0x77,0,0\n");
    cVYRTransmogrifyRuleSet set;
    EXPECT_TRUE(set.Load({kTextType, kTextGroup, 0x8}));
    // One straight side has four turns; the mirrored variants repeat those shapes and are dropped,
    // leaving 4 of 8.
    EXPECT_EQ(set.GetRules().size(), 4u);
    // Loads into the set that is already filled, so this also shows that a failed load discards
    // the earlier rules.
    EXPECT_FALSE(set.Load({kTextType, kTextGroup, 0x9}));
    EXPECT_TRUE(set.GetRules().empty());
}

TEST(TilePieces, TheFirstSetWithACentrePieceGivesTheCellItsPiece)
{
    NetworkTypeRules rules;
    // The numbers after a piece's id are its turn and its mirror flag. The second set lists a
    // neighbour's piece ahead of the centre's, so the choice must be made by cell 0 and not by
    // position in the list. The third would match too and must not be reached.
    const char* texts[] = {
        // Matches, but places nothing on the centre cell: the next set is asked.
        "#x\n1,2,0,2,0\n3,1,0x10,0,0\n",
        "#x\n1,2,0,2,0\n3,1,0x20,0,0\n3,0,0x21,3,1\n",
        "#x\n1,2,0,2,0\n3,0,0x30,0,0\n",
    };
    for (const char* text : texts)
    {
        rules.tileRuleSets.push_back(std::make_unique<cVYRTransmogrifyRuleSet>());
        ASSERT_TRUE(rules.tileRuleSets.back()->LoadText(text));
    }
    cGridTileRuleQuery straight({{{0, 0}, 0x00020002}});
    TilePieceChoice choice;
    ASSERT_TRUE(FindTilePiece(rules, straight, choice));
    EXPECT_EQ(choice.pieceId, 0x21u);
    EXPECT_EQ(choice.rotation, 3);
    EXPECT_TRUE(choice.mirrored);

    // Straights on sides 0 and 1 match no centre in any of the sets, so there is no piece to
    // choose.
    cGridTileRuleQuery corner({{{0, 0}, 0x00000202}});
    EXPECT_FALSE(FindTilePiece(rules, corner, choice));
}
