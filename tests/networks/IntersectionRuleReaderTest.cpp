/*
 * Feeds short ini texts to ReadIntersectionRules and checks the rules that come out. _Section
 * wraps the body of one rule in its section header, and _Read parses the text and reads it into a
 * table that already holds a rule, so that the replacement of old contents shows. Where a line or
 * a rule should be refused, the standard error output is captured and searched for the warning.
 * The cases cover layouts, check expressions, plain values, section names, ordering rings and the
 * footprint limit.
 */
#include "networks/rules/IntersectionRule.h"
#include "tests/util/StdErrCapture.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Returns a value, so a text that fails to parse can only be reported with EXPECT; the fatal
// ASSERT needs a function returning void.
tIntersectionRuleTable _Read(const std::string& text)
{
    cPXIniFile ini;
    EXPECT_TRUE(ini.SetText(text));
    tIntersectionRuleTable rules;
    // This entry must be gone after the read, since reading starts from an emptied table.
    rules[0x999].id = 0x999;
    ReadIntersectionRules(ini, rules);
    return rules;
}

// The id is written in hexadecimal with its prefix, so the reader gets back the same number that
// the test looks up. Eight digits and the header text stay well under the 64 bytes.
std::string _Section(Uint32 id, const std::string& body)
{
    char name[64];
    std::snprintf(name, sizeof(name), "[HighwayIntersectionInfo_0x%x]\n", id);
    return name + body;
}

} // namespace

TEST(IntersectionRules, TheCellLayoutGivesCellsRelativeToItsMarkedOrigin)
{
    // The caret marks the origin's column and the < at a row's end marks its row. Column 1 of the
    // second line is therefore 0,0, and the plus signs beside it are at -1 and 1.
    const auto rules = _Read(_Section(0x10, "CheckType = A - Road: 2\n"
                                            "CellLayout = .^.\n"
                                            "CellLayout = +A+<\n"));
    ASSERT_EQ(rules.count(0x10), 1u);
    const IntersectionRule& rule = rules.at(0x10);
    EXPECT_EQ(rule.plusCells, (std::vector<IntersectionPoint>{{-1, 0}, {1, 0}}));
    EXPECT_EQ(rule.taggedCells, (std::vector<IntersectionCell>{{0, 0, 'A'}}));
    EXPECT_EQ(rule.footprint, (std::vector<IntersectionPoint>{{-1, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(rule.minX, -1);
    EXPECT_EQ(rule.maxX, 1);
    EXPECT_EQ(rule.minZ, 0);
    EXPECT_EQ(rule.maxZ, 0);
    // The index grid spans only the cells of the footprint, so the marker row and the < add
    // nothing to it. Indexes count from 1.
    EXPECT_EQ(rule.cellIndexWidth, 3);
    EXPECT_EQ(rule.cellIndexGrid, (std::vector<Uint8>{1, 2, 3}));
    ASSERT_EQ(rule.cellInfo.size(), 3u);
    // The cell code rises by 256 for each column: 256 for the second cell, 512 for the third.
    EXPECT_EQ(rule.cellInfo.at(2).cellCode, 256u);
    // A tagged cell is not plain; a plus cell is.
    EXPECT_EQ(rule.cellInfo.at(2).plain, 0);
    EXPECT_EQ(rule.cellInfo.at(3).cellCode, 512u);
    EXPECT_EQ(rule.cellInfo.at(3).plain, 1);
    EXPECT_EQ(rule.networkMask, 1u);
    // A rule named in no ordering is linked to itself.
    EXPECT_EQ(rule.prevRotation, 0x10u);
    EXPECT_EQ(rule.nextType, 0x10u);
    EXPECT_EQ(rules.count(0x999), 0u);
}

TEST(IntersectionRules, CheckExpressionsStoreOnlyWhatTheyFullyState)
{
    // The members after the tag are the expected check; a refused expression gives only the
    // warning it must cause.
    struct sCase
    {
        const char* expression;
        // 0 when nothing is stored; otherwise the tag.
        char tag;
        Sint8 typeA;
        Uint32 edgesA;
        Uint32 maskA;
        Sint8 typeB;
        Uint8 multiOk;
        Uint8 inFootprint;
        Uint8 optional;
        const char* warning;
    };
    // The accepted rows show the defaults: a full mask, no second network (-1), multiOk off and
    // inFootprint on. The words check and optional turn inFootprint off, and a semicolon ends the
    // expression, so the Rail after it is not read. Network names ignore case, but a tag must be a
    // single character.
    const sCase cases[] = {
        {"A - Road: 2", 'A', 0, 2, 0xFFFFFFFF, -1, 0, 1, 0, nullptr},
        {"A - road: 0x0200", 'A', 0, 0x200, 0xFFFFFFFF, -1, 0, 1, 0, nullptr},
        {"b - Road: 0x0200, 0xFF00 multiok", 'b', 0, 0x200, 0xFF00, -1, 1, 1, 0, nullptr},
        {"A - Road: 0x0200 ; Rail: 1", 'A', 0, 0x200, 0xFFFFFFFF, -1, 0, 1, 0, nullptr},
        {"A - Road: 2 Rail: 0x202 check", 'A', 0, 2, 0xFFFFFFFF, 1, 0, 0, 0, nullptr},
        {"A - optional", 'A', -1, 0, 0xFFFFFFFF, -1, 0, 0, 1, nullptr},
        {"A -", 'A', -1, 0, 0xFFFFFFFF, -1, 0, 1, 0, nullptr},
        {"AB - Road: 1", 0, 0, 0, 0, 0, 0, 0, 0, "Bad map tag"},
        {"A - Canal: 1", 0, 0, 0, 0, 0, 0, 0, 0, "Expected network name"},
        {"A - Check", 0, 0, 0, 0, 0, 0, 0, 0, "Expected network name"},
        {"A - Road: 1 Rail: 2 Street: 3", 0, 0, 0, 0, 0, 0, 0, 0,
         "Too many network checks in one rule"},
        {"A - Road: 1.5", 0, 0, 0, 0, 0, 0, 0, 0, "not a check"},
        {"A Road: 1", 0, 0, 0, 0, 0, 0, 0, 0, "not a check"},
        {"A - Road 1", 0, 0, 0, 0, 0, 0, 0, 0, "not a check"},
        {"A - Road: 1,", 0, 0, 0, 0, 0, 0, 0, 0, "not a check"},
    };
    for (const sCase& c : cases)
    {
        // A new capture for each case, so that a warning from one expression is not found in the
        // next.
        cStdErrCapture errors;
        const auto rules = _Read(_Section(1, std::string("CheckType = ") + c.expression + "\n"));
        const IntersectionRule& rule = rules.at(1);
        if (!c.tag)
        {
            // A refused expression leaves no partial result. With Road, Rail and Street in one
            // check, even the road that was read first does not reach the network mask.
            EXPECT_TRUE(rule.checks.empty()) << c.expression;
            EXPECT_EQ(rule.networkMask, 0u) << c.expression;
            EXPECT_NE(errors.Text().find(c.warning), std::string::npos) << c.expression;
            continue;
        }
        ASSERT_EQ(rule.checks.count(static_cast<Uint8>(c.tag)), 1u) << c.expression;
        const IntersectionCheck& check = rule.checks.at(static_cast<Uint8>(c.tag));
        EXPECT_EQ(check.typeA, c.typeA) << c.expression;
        EXPECT_EQ(check.edgesA, c.edgesA) << c.expression;
        EXPECT_EQ(check.maskA, c.maskA) << c.expression;
        EXPECT_EQ(check.typeB, c.typeB) << c.expression;
        EXPECT_EQ(check.multiOk, c.multiOk) << c.expression;
        EXPECT_EQ(check.inFootprint, c.inFootprint) << c.expression;
        EXPECT_EQ(check.optional, c.optional) << c.expression;
        // An accepted expression must also be silent.
        EXPECT_TRUE(errors.Text().empty()) << c.expression;
    }
    // Tags are case-sensitive characters, and every network of a check joins the mask.
    const auto rules = _Read(_Section(2, "CheckType = a - Road: 1\nCheckType = A - Pipe: 1 "
                                         "Subway: 1\n"));
    EXPECT_EQ(rules.at(2).checks.size(), 2u);
    // 0x91 is bits 0, 4 and 7: the road from the first check and both networks of the second.
    EXPECT_EQ(rules.at(2).networkMask, 0x91u);
}

TEST(IntersectionRules, ValuesOfTheOtherKeysAreStoredOrTheLineIsSkipped)
{
    // Lines that fail are mixed with lines that work, to show that a bad one is skipped and does
    // not undo an earlier value.
    const auto rules = _Read(_Section(3, "Piece = 1.0, -0.5, 3, 0, 0x2A13\n"
                                         "piece = 2, 0, 1, 1, 2A14\n"
                                         "Piece = 2\n"
                                         "StepOffsets = 2, 0\n"
                                         "HandleOffset = 1\n"
                                         "Costs = 1500\n"
                                         "Costs = none\n"
                                         "OneWayDir = 258\n"
                                         "AutoPlace = no\n"
                                         "AutoTileBase = 2a00\n"
                                         "ConvertQueryID = 0x3A10\n"
                                         "PlaceQueryID = 14864\n"
                                         "PreviewEffect = preview_cloverleaf\n"
                                         "ReplacementIntersection = 0, 1\n"
                                         "Unknown = 1\n"));
    const IntersectionRule& rule = rules.at(3);
    // Of the three piece lines only the first is stored. Its values are x, z, rotation, flip and
    // id; the last line has just one of the five.
    ASSERT_EQ(rule.pieces.size(), 1u);
    EXPECT_EQ(rule.pieces[0].pieceId, 0x2A13u);
    EXPECT_EQ(rule.pieces[0].x, 1.0f);
    EXPECT_EQ(rule.pieces[0].z, -0.5f);
    EXPECT_EQ(rule.pieces[0].rotation, 3);
    EXPECT_EQ(rule.stepOffsets[0], 2);
    // One value where two are needed stores neither, so the handle stays at 0.
    EXPECT_EQ(rule.handleX, 0);
    // The later line with no number leaves the 1500 in place.
    EXPECT_EQ(rule.cost, 1500);
    // 258 is 256 + 2, and only the 2 is kept.
    EXPECT_EQ(rule.oneWayDirection, 2);
    // The key turns automatic placement on even with the value no.
    EXPECT_EQ(rule.autoPlace, 1);
    // Read as hexadecimal although it has no prefix.
    EXPECT_EQ(rule.autoTileBase, 0x2a00u);
    EXPECT_EQ(rule.convertQueryText, 0x3A10u);
    // Without letters or a prefix the value is decimal; 14864 is the same number as 0x3A10 above.
    EXPECT_EQ(rule.placeQueryText, 14864u);
    EXPECT_EQ(rule.previewEffect, "preview_cloverleaf");
    EXPECT_EQ(rule.hasReplacement, 1);
    EXPECT_EQ(rule.replacementZ, 1);
}

TEST(IntersectionRules, SectionNamesPickIdsAndCopyFromSeesOnlyEarlierSections)
{
    // Digits alone are decimal, so _10 and _0xA name the same rule; the letter in _4a00 makes it
    // hexadecimal. The section called Other is no rule and is ignored.
    const auto rules = _Read("[HighwayIntersectionInfo_10]\nPiece = 0, 0, 0, 0, 0x1\n"
                             "[HighwayIntersectionInfo_0xA]\nPiece = 0, 0, 0, 0, 0x2\n"
                             "[HighwayIntersectionInfo_4100]\nCopyFrom = 0xA\nCopyFrom = 0x4A00\n"
                             "[HighwayIntersectionInfo_4a00]\nPiece = 0, 0, 0, 0, 0x3\n"
                             "[Other]\nPiece = 0, 0, 0, 0, 0x4\n");
    ASSERT_EQ(rules.size(), 3u);
    // "_0xA" sorts before "_10": the section read second adds its piece after the first's.
    ASSERT_EQ(rules.at(10).pieces.size(), 2u);
    EXPECT_EQ(rules.at(10).pieces[0].pieceId, 2u);
    EXPECT_EQ(rules.at(10).pieces[1].pieceId, 1u);
    const IntersectionRule& copy = rules.at(4100);
    // Copying brings over the pieces but not the identity: the id and the ring links stay the
    // rule's own.
    EXPECT_EQ(copy.id, 4100u);
    EXPECT_EQ(copy.nextRotation, 4100u);
    // Both pieces come from rule 10. Section 4a00 sorts after 4100, so the second CopyFrom finds
    // nothing to copy yet.
    EXPECT_EQ(copy.pieces.size(), 2u);
    EXPECT_EQ(rules.at(0x4a00).pieces.size(), 1u);
}

TEST(IntersectionRules, OrderingLinksRotationAndTypeRings)
{
    // The ids in the ordering lines are hexadecimal without a prefix.
    std::string text = "[Ordering]\nRotationRing = 100, 101, 102, 103\nAddTypes = 200, 201, 202, "
                       "203\n";
    for (Uint32 id : {0x100, 0x101, 0x102, 0x103, 0x200, 0x201, 0x202, 0x203})
        text += _Section(id, "Costs = 1\n");
    const auto rules = _Read(text);
    for (Uint32 k = 0; k < 4; ++k)
    {
        const IntersectionRule& rule = rules.at(0x100 + k);
        // The ring closes on itself: for k = 0 the next is 0x101 and the previous is 0x103.
        EXPECT_EQ(rule.nextRotation, 0x100 + (k + 1) % 4) << k;
        EXPECT_EQ(rule.prevRotation, 0x100 + (k + 3) % 4) << k;
        EXPECT_EQ(rule.nextType, 0x200 + k) << k;
        const IntersectionRule& typed = rules.at(0x200 + k);
        // Each type ring has just two members, so previous and next are the same rule.
        EXPECT_EQ(typed.prevType, 0x100 + k) << k;
        EXPECT_EQ(typed.nextType, 0x100 + k) << k;
        // The added types also form a rotation ring of their own, in step with the first.
        EXPECT_EQ(typed.nextRotation, 0x200 + (k + 1) % 4) << k;
        EXPECT_EQ(typed.prevRotation, 0x200 + (k + 3) % 4) << k;
    }
}

TEST(IntersectionRules, FootprintsBeyondSixteenCellsAreDropped)
{
    struct sCase
    {
        const char* name;
        std::vector<std::string> lines;
        bool kept;
    };
    const std::string sixteen(16, '+');
    // Sixteen by fifteen gives 240 cells and is kept. Sixteen by sixteen would need index 256 for
    // its last cell, counting from 1, which the byte-sized index grid cannot hold.
    const sCase cases[] = {
        {"sixteen across", {sixteen}, true},
        {"seventeen across", {sixteen + "+"}, false},
        {"the last cell of sixteen by sixteen", std::vector<std::string>(16, sixteen), false},
        {"sixteen by fifteen", std::vector<std::string>(15, sixteen), true},
    };
    for (const sCase& c : cases)
    {
        // The rule has a valid line besides its layout, so its absence shows that the whole rule
        // is dropped and not just the footprint.
        std::string body = "Costs = 1\n";
        for (const std::string& line : c.lines)
            body += "CellLayout = " + line + "\n";
        cStdErrCapture errors;
        const auto rules = _Read(_Section(5, body));
        EXPECT_EQ(rules.count(5), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(errors.Text().find("16 x 16") != std::string::npos, !c.kept) << c.name;
    }
}

TEST(IntersectionRules, TheConstructionLayoutCodesItsCharacters)
{
    // The escapes leave two backslashes in the text, which makes the first row five characters
    // wide.
    const auto rules = _Read(_Section(6, "ConsLayout = -|/\\\\\nConsLayout = FR#X^\n"
                                         "ConsLayout = .<\n"));
    const IntersectionRule& rule = rules.at(6);
    EXPECT_EQ(rule.consWidth, 5);
    // Shorter rows are filled up with 0 to the widest. The markers take up cells here, each coded
    // 0, and the origin is stored as a column and row of the grid.
    EXPECT_EQ(rule.consGrid, (std::vector<Uint8>{1, 2, 3, 4, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rule.consOriginX, 4);
    EXPECT_EQ(rule.consOriginZ, 2);
}

TEST(IntersectionRules, AnEmptyTextEmptiesTheTable)
{
    // The entry that _Read put in first is gone too, so an empty text parses and still clears the
    // table.
    EXPECT_TRUE(_Read("").empty());
}
