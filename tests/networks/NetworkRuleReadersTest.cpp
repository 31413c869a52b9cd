/*
 * Exercises the readers that fill the network rule tables from rule text, ini sections and
 * exemplars. The layout tests hand bridge text straight to ReadBridgeLayouts. The fixture tests
 * first plant exemplars and texts under keys, then run one reader on a record or on the global
 * tables, and the last two run the whole load. Readers report entries they cannot use on standard
 * error, which tests capture; list readers then go on with the next entry, while layout text stops
 * at the first bad statement.
 */
#include "app/VYRServiceCache.h"
#include "framework/cKWFrameWork.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/NetworkTypeRules.h"
#include "tests/city/FakeApp.h"
#include "tests/networks/NetworkRulesFixture.h"
#include "tests/util/StdErrCapture.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

std::vector<Float32> _Heights(const BridgeLayout& layout)
{
    std::vector<Float32> heights;
    for (const BridgeLayoutPiece& piece : layout.pieces)
        heights.push_back(piece.height);
    return heights;
}

std::vector<Uint32> _Models(const BridgeLayout& layout)
{
    std::vector<Uint32> models;
    for (const BridgeLayoutPiece& piece : layout.pieces)
        models.push_back(piece.model);
    return models;
}

// The id 7 is what "bridge 7" in the layout texts refers to, and the two limits decide which
// length statements are accepted.
std::vector<BridgeEntry> _OneBridge(Uint32 minLength = 2, Uint32 maxLength = 100)
{
    BridgeEntry entry;
    entry.id = 7;
    entry.minLength = minLength;
    entry.maxLength = maxLength;
    return {entry};
}

// Two copies of a piece with model 0x5A01, rotation 0, a rise of 1.5 and a height of 0.5. The rise
// moves the level on which the next piece stands, while the height lifts this piece alone.
const char kRamp[] = "section ramp\npiece 2 * <0x5A01, 0, 1.5, 0.5> : pylon\nend\n";

void _ClearRuleTables()
{
    // Assigning a fresh record also puts back the members' default values, besides emptying the
    // containers.
    for (NetworkTypeRules& record : gNetworkTypeRules)
        record = NetworkTypeRules();
    // With the flag left set, the next EnsureNetworkRulesLoaded would read nothing and leave the
    // emptied tables as they are.
    gNetworkRulesLoaded = false;
    gIntersectionSolutions.clear();
    gRuleOverrides.clear();
    gIntersectionRules.clear();
    gTileVerifiers.clear();
}

} // namespace

TEST(BridgeLayouts, ReferencesCopyPiecesOnTheLevelsReached)
{
    auto entries = _OneBridge();
    ASSERT_TRUE(ReadBridgeLayouts(
        entries, std::string(kRamp) + "bridge 7\nlength 8\npiece ramp rev(ramp)\nend\nend\n", 1));
    const BridgeLayout& layout = entries[0].layouts.at(8);
    // The first piece stands at 0 + 0.5 and raises the level to 1.5, the second at 1.5 + 0.5 and
    // raises it to 3. The reversed copy walks back down, and its heights count from the lower side
    // of the piece: 1.5 + 0.5, then 0 + 0.5.
    EXPECT_EQ(_Heights(layout), (std::vector<Float32>{0.5f, 2.0f, 2.0f, 0.5f}));
    // With one piece a step there is one level more than there are pieces, since the starting
    // level is stored too.
    EXPECT_EQ(layout.levels, (std::vector<Float32>{0, 1.5f, 3.0f, 1.5f, 0}));
    std::vector<Uint32> rotations, kinds;
    for (const BridgeLayoutPiece& piece : layout.pieces)
    {
        rotations.push_back(piece.rotation);
        kinds.push_back(piece.kind);
        // The ramp gives no number after its colon, and -1 stands for that.
        EXPECT_EQ(piece.extra, -1.0f);
    }
    // Reversing also gives a piece a half turn, so rotation 0 becomes 2.
    EXPECT_EQ(rotations, (std::vector<Uint32>{0, 0, 2, 2}));
    EXPECT_EQ(kinds, (std::vector<Uint32>{1, 1, 1, 1}));
}

TEST(BridgeLayouts, StepsHeightsScopesAndAttributes)
{
    struct sCase
    {
        const char* name;
        std::string text;
        Uint32 piecesPerStep;
        std::vector<Float32> heights;
        std::vector<Float32> levels;
        std::vector<Uint32> models;
    };
    // With two pieces a step, the rise counts once per pair: the first two stand at 0, the third
    // at 1, and its unfinished step adds no level. In the scope case the file's deck, model 1,
    // wins over the bridge's own deck, model 2. Playing length 2 forwards and then reversed takes
    // the level to 1 and back to 0. The stop word keeps "bridge 8" unread, an id that the entries
    // lack.
    const sCase cases[] = {
        {"two pieces a step",
         "bridge 7\nlength 8\npiece 3 * <0x1, 0, 1>\nend\nend\n",
         2,
         {0, 0, 1},
         {0, 1},
         {1, 1, 1}},
        {"height shifts copies and levels",
         "section s\npiece <0x1,0,1,0>\nend\nbridge 7\nlength 8\nheight 2\npiece s\nend\nend\n",
         1,
         {2},
         {2, 3},
         {1}},
        {"the outermost scope's layout is used",
         "section deck\npiece <0x1,0>\nend\nbridge 7\nsection deck\npiece <0x2,0>\nend\n"
         "length 9\npiece deck\nend\nend\n",
         1,
         {0},
         {0, 0},
         {1}},
        {"a length of the bridge",
         "bridge 7\nlength 2\npiece <0x3,0,1>\nend\nlength 3\n"
         "piece length(2) rev(length)(2) # both ways\nend\nend\n",
         1,
         {0, 0},
         {0, 1, 0},
         {3, 3}},
        {"statements end at semicolons and stop ends the text",
         "bridge 7;length 8;piece <0x4,1,0,0.5>:2.5,end;end;end\nstop\nbridge 8\n",
         1,
         {0.5f},
         {0, 0},
         {4}},
    };
    for (const sCase& c : cases)
    {
        auto entries = _OneBridge();
        EXPECT_TRUE(ReadBridgeLayouts(entries, c.text, c.piecesPerStep)) << c.name;
        ASSERT_FALSE(entries[0].layouts.empty()) << c.name;
        // The last map element is the greatest length, so the case with lengths 2 and 3 checks the
        // layout that refers to the other.
        const BridgeLayout& layout = entries[0].layouts.rbegin()->second;
        EXPECT_EQ(_Heights(layout), c.heights) << c.name;
        EXPECT_EQ(layout.levels, c.levels) << c.name;
        EXPECT_EQ(_Models(layout), c.models) << c.name;
    }
    auto entries = _OneBridge();
    ASSERT_TRUE(
        ReadBridgeLayouts(entries, "bridge 7;length 8;piece <0x4,1,0,0.5>:2.5,end;end;end", 1));
    // After the colon, a bare number becomes the extra value and the word "end" gives kind 2. That
    // "end" follows a comma and so is an attribute; the ones after semicolons close the blocks.
    EXPECT_EQ(entries[0].layouts.at(8).pieces[0].extra, 2.5f);
    EXPECT_EQ(entries[0].layouts.at(8).pieces[0].kind, 2u);
}

TEST(BridgeLayouts, ABadStatementStopsTheTextKeepingWhatWasRead)
{
    // Repetition is bounded in total as well as in one statement: 100001 copies are too many at
    // once, 1000 * 1000 are too many through a nested section, and 60000 + 60000 are too many
    // across two layouts of the same bridge.
    struct sCase
    {
        const char* name;
        std::string text;
        std::vector<Uint32> lengths;
    };
    // A length enters the map once its statement is accepted, before its pieces are read, so a bad
    // piece leaves its length behind, as 9 does for the unknown name. A refused length leaves
    // nothing. Nothing after the bad statement is read, hence the valid lengths that follow it are
    // missing from the expected lists.
    const sCase cases[] = {
        {"a length below the shortest",
         "bridge 7\nlength 9\npiece <1,0>\nend\nlength 5\n"
         "piece <1,0>\nend\nlength 10\nend\nend\n",
         {9}},
        {"a length given twice",
         "bridge 7\nlength 8\npiece <1,0>\nend\nlength 8\nend\n"
         "length 10\nend\nend\n",
         {8}},
        {"a length above the longest", "bridge 7\nlength 21\nend\nlength 10\nend\nend\n", {}},
        {"an unknown bridge", "bridge 9\nlength 10\nend\nend\nbridge 7\nlength 10\nend\nend\n", {}},
        {"a body that refers to itself",
         "bridge 7\nsection a\npiece <1,0>\npiece a\nend\nlength 10\nend\nend\n",
         {}},
        {"a layout that refers to its own length",
         "bridge 7\nlength 9\npiece <1,0>\npiece length(9)\nend\nlength 10\nend\nend\n",
         {9}},
        {"a repetition beyond the longest bridge",
         "bridge 7\nlength 9\npiece 100001 * <1,0>\nend\nlength 10\nend\nend\n",
         {9}},
        {"repetitions that multiply beyond the longest bridge",
         "section a\npiece 1000 * <1,0>\nend\nsection b\npiece 1000 * a\nend\n"
         "bridge 7\nlength 10\nend\nend\n",
         {}},
        {"layouts that together outgrow the longest bridge",
         "bridge 7\nlength 9\npiece 60000 * <1,0>\nend\nlength 10\npiece 60000 * <1,0>\nend\n"
         "length 11\nend\nend\n",
         {9, 10}},
        {"an unknown name", "bridge 7\nlength 9\npiece nothing\nend\nlength 10\nend\nend\n", {9}},
        {"a word at file level", "bridge 7\nlength 9\nend\nend\nbuild\nbridge 7\nlength 10\n", {9}},
    };
    for (const sCase& c : cases)
    {
        // A fresh capture for each case keeps an earlier case's message from satisfying the check
        // below.
        cStdErrCapture errors;
        auto entries = _OneBridge(8, 20);
        EXPECT_FALSE(ReadBridgeLayouts(entries, c.text, 1, "layouts")) << c.name;
        std::vector<Uint32> lengths;
        for (const auto& [length, layout] : entries[0].layouts)
            lengths.push_back(length);
        EXPECT_EQ(lengths, c.lengths) << c.name;
        // The fourth argument of the reader names the text in its messages, followed by the line.
        EXPECT_NE(errors.Text().find("layouts line "), std::string::npos) << c.name;
    }
    auto entries = _OneBridge(8, 20);
    EXPECT_FALSE(ReadBridgeLayouts(
        entries, "bridge 7\nlength 9\npiece <1,0>\npiece length(9)\nend\nend\n", 1));
    // The piece read before the self-reference stays, so a failed read can leave a layout partly
    // filled.
    EXPECT_EQ(entries[0].layouts.at(9).pieces.size(), 1u);
}

// Empties the global rule tables after each test; they outlive a test, and one test's rules would
// otherwise still be there in the next.
class NetworkRuleReaders : public cNetworkRulesTest
{
protected:
    void TearDown() override
    {
        _ClearRuleTables();
        cNetworkRulesTest::TearDown();
    }
};

TEST_F(NetworkRuleReaders, BridgeListLinesReadTheirExemplarsAndSkipWhatTheyCannotUse)
{
    // Three end runs and two cells across call for six end pieces, so the list of seven models has
    // one too many. The rotation list, with two values, is too short for them.
    PutExemplar(
        {kKWExemplarType, 0x4A00, 0x4A01},
        {
            {0x482cb442, "Uint32", {"0x3"}},
            {0x482cb45f, "Uint32", {"0x2"}},
            {0x482cb443, "Uint32", {"0x11", "0x12", "0x13", "0x14", "0x15", "0x16", "0x17"}},
            {0x482cb444, "Uint8", {"0x1", "0x2"}},
            {0x482cb44d, "Float32", {"1", "-1", "2"}},
            {0x482cb44b, "Float32", {"1", "3", "0", "2"}},
            {0x482cb44e, "Float32", {"1", "0", "0", "1", "-1", "0", "0", "-1"}},
            {0x482cb46b, "Uint32", {"0x99"}},
            {0x482cb46c, "Float32", {"0.5"}},
            {0x482cb470, "Uint32", {"0x64"}, true},
            {0x482cb447, "Uint32", {"0x4"}},
        });
    // 0x30d41 is 200001, more than the reader accepts, so the line that names this exemplar is
    // reported and skipped.
    PutExemplar({kKWExemplarType, 0x4A00, 0x4A02}, {{0x482cb448, "Uint32", {"0x30d41"}}});
    // A cable texture alone does not make a bridge with cables. This exemplar also has the line
    // arrays and a line count, which the first one lacks, and it alone ends up with hasCables set.
    PutExemplar({kKWExemplarType, 0x4A00, 0x4A03},
                {
                    {0x482cb46b, "Uint32", {"0x98"}},
                    {0x482cb46c, "Float32", {"0.25"}},
                    {0x482cb469, "Float32", {"1", "2", "3", "4", "5", "6"}},
                    {0x482cb46a, "Float32", {"1", "2", "3", "4", "5", "6"}},
                    {0x482cb46d, "Float32", {"1", "2", "3", "4", "5", "6"}},
                    {0x482cb46e, "Uint32", {"0x3"}},
                });
    cPXIniFile ini;
    ASSERT_TRUE(ini.SetText("[RoadBridgeExemplars]\n"
                            "7 = 0x6534284a, 0x4A00, 0x4A01, Steel bridge\n"
                            "8 = 0x6534284a, 0x4A00, 0x4A09, Missing bridge\n"
                            "9 = 0x6534284a, 0x4A00\n"
                            "10 = 0x6534284a, 0x4A00, 0x4A02, Long pylons\n"
                            "11 = 0x6534284a, 0x4A00, 0x4A03, \"Cable, stayed\"\n"));
    // The reader finds this text by the id passed to it. Length 8 is just acceptable, being the
    // shortest that bridge 7 allows.
    PutRuleText(0x1000, "bridge 7\nlength 8\npiece <0x5,0>\nend\nend\n");
    NetworkTypeRules record;
    cStdErrCapture errors;
    ReadBridgeExemplarList(record, ini, "RoadBridgeExemplars", 0x1000, 1);
    ASSERT_EQ(record.bridgeEntries.size(), 2u);
    const BridgeEntry& cables = record.bridgeEntries[1];
    EXPECT_EQ(cables.name, "Cable, stayed");
    EXPECT_EQ(cables.hasCables, 1);
    EXPECT_EQ(cables.cableLinesPerSet, 3u);
    // The first number of each triple changes sign: (1, 2, 3) becomes (-1, 2, 3) and (4, 5, 6)
    // becomes (-4, 5, 6).
    EXPECT_EQ(std::vector<Float32>(std::begin(cables.cableMirror), std::end(cables.cableMirror)),
              (std::vector<Float32>{-1, 2, 3, -4, 5, 6}));
    EXPECT_TRUE(cables.footprint.empty());
    const BridgeEntry& entry = record.bridgeEntries[0];
    EXPECT_EQ(entry.id, 7u);
    EXPECT_EQ(entry.name, "Steel bridge");
    // Three end runs lead to a shortest length of 8; the bridge with one end run in the full load
    // test gets 4.
    EXPECT_EQ(entry.minLength, 8u);
    EXPECT_EQ(entry.maxLength, 100000u);
    ASSERT_EQ(entry.endPieces.size(), 6u);
    // Index 5 is the last of 3 * 2 pieces, and the surplus 0x17 is dropped.
    EXPECT_EQ(entry.endPieces[5].model, 0x16u);
    EXPECT_EQ(entry.endPieces[1].rotation, 2);
    // Pieces beyond the end of the rotation list get rotation 0.
    EXPECT_EQ(entry.endPieces[2].rotation, 0);
    EXPECT_EQ(entry.endRunValues, (std::vector<Float32>{1, -1, 2}));
    EXPECT_EQ(entry.lastEndIndex, 2u);
    // Pairs (1, 3), (0, 2) and a third the array lacks, read as (0, 0).
    EXPECT_EQ(entry.endProfile, (std::vector<Float32>{4, 2, 0, 0}));
    // There is one top for each run, while the profile above has one value more: four for three
    // runs.
    EXPECT_EQ(entry.endProfileTop, (std::vector<Float32>{5, 2, 0}));
    EXPECT_EQ(entry.landClearance, 4.0f);
    // The four points are stored once for each quarter turn, two floats a point: 4 * 4 * 2 = 32.
    // Index 8 begins the second turn, where (1, 0) has become (0, 1).
    ASSERT_EQ(entry.footprint.size(), 32u);
    EXPECT_NEAR(entry.footprint[8], 0.0f, 1e-6);
    EXPECT_NEAR(entry.footprint[9], 1.0f, 1e-6);
    EXPECT_EQ(entry.pylonFootprint.size(), 32u);
    EXPECT_EQ(entry.cableTexture, 0x99u);
    EXPECT_EQ(entry.hasCables, 0);
    EXPECT_EQ(entry.fixedCost, 0x64u);
    // The exemplar has no value for this cost, so it reads as 0.
    EXPECT_EQ(entry.costPerRun, 0u);
    EXPECT_EQ(entry.secondSpacing, 4u);
    EXPECT_EQ(entry.maxPylons, 100u);
    ASSERT_EQ(entry.layouts.count(8), 1u);
    EXPECT_EQ(_Models(entry.layouts.at(8)), (std::vector<Uint32>{5}));
    EXPECT_NE(errors.Text().find("no such exemplar"), std::string::npos);
    EXPECT_NE(errors.Text().find("not four fields"), std::string::npos);
    EXPECT_NE(errors.Text().find("more runs or cells than a bridge holds"), std::string::npos);
}

TEST_F(NetworkRuleReaders, BridgeWithoutACellAcrossIsSkipped)
{
    // This property gives the number of cells across. The first exemplar is found but refused for
    // its 0, and 1 is enough for the second, which loads although its other properties are absent.
    PutExemplar({kKWExemplarType, 0x4A00, 0x4A05}, {{0x482cb45f, "Uint32", {"0x0"}}});
    PutExemplar({kKWExemplarType, 0x4A00, 0x4A06}, {{0x482cb45f, "Uint32", {"0x1"}}});
    cPXIniFile ini;
    ASSERT_TRUE(ini.SetText("[RoadBridgeExemplars]\n"
                            "1 = 0x6534284a, 0x4A00, 0x4A05, Flat\n"
                            "2 = 0x6534284a, 0x4A00, 0x4A06, Narrow\n"));
    NetworkTypeRules record;
    cStdErrCapture errors;
    ReadBridgeExemplarList(record, ini, "RoadBridgeExemplars", 0x1000, 1);
    ASSERT_EQ(record.bridgeEntries.size(), 1u);
    EXPECT_EQ(record.bridgeEntries[0].id, 2u);
    EXPECT_NE(errors.Text().find("none across"), std::string::npos);
}

TEST_F(NetworkRuleReaders, TileVerifierLinesTakeFourFieldsAChecksAndDropCellsOutside)
{
    cPXIniFile ini;
    // The fields of a check are cell, piece id, rotation and mirror, repeated along the line. Keys
    // are read as hexadecimal with or without the 0x, so the first two lines share the key 0x5A10.
    ASSERT_TRUE(ini.SetText("[TileVerifiers]\n"
                            "0x5A10 = 0, 0x5A11, 1, 0, 3, 0x5A12, 0, 1\n"
                            "5A10 = 2, 0x5A13, 0, 0\n"
                            "0x5A20 = 30, 0x1, 0, 0, 1, 0x2, 0, 0\n"
                            "0x5A30 = 1, 0x1, 0\n"));
    cStdErrCapture errors;
    ReadTileVerifiers(ini, "TileVerifiers");
    // A second line with the same key adds an entry of its own and does not replace or extend the
    // first.
    ASSERT_EQ(gTileVerifiers.count(0x5A10), 2u);
    const auto first = gTileVerifiers.find(0x5A10);
    ASSERT_EQ(first->second.size(), 2u);
    EXPECT_EQ(first->second[0].pieceId, 0x5A11u);
    EXPECT_EQ(first->second[0].orientation, 1);
    // Rotation 0 with mirror 1 is stored as 0x80.
    EXPECT_EQ(first->second[1].orientation, 0x80);
    EXPECT_EQ(first->second[1].cell, 3);
    EXPECT_EQ(std::next(first)->second[0].pieceId, 0x5A13u);
    // Cell 30 lies outside the neighbourhood, which costs that check alone; the next check of the
    // line moves up to index 0.
    ASSERT_EQ(gTileVerifiers.find(0x5A20)->second.size(), 1u);
    EXPECT_EQ(gTileVerifiers.find(0x5A20)->second[0].pieceId, 2u);
    // Three fields make no check, yet the key still gets an entry with an empty list.
    EXPECT_TRUE(gTileVerifiers.find(0x5A30)->second.empty());
    EXPECT_NE(errors.Text().find("outside the neighbourhood"), std::string::npos);
    EXPECT_NE(errors.Text().find("without its four fields"), std::string::npos);
}

TEST_F(NetworkRuleReaders, ATileVerifierRotationOutOfAllRangeWrapsIntoItsByte)
{
    cPXIniFile ini;
    ASSERT_TRUE(ini.SetText("[TileVerifiers]\n"
                            "0x5A40 = 0, 0x5A41, 9223372036854775807, 1, 1, 0x5A42, 257, 0\n"));
    ReadTileVerifiers(ini, "TileVerifiers");
    const auto entry = gTileVerifiers.find(0x5A40);
    ASSERT_NE(entry, gTileVerifiers.end());
    ASSERT_EQ(entry->second.size(), 2u);
    // The low byte of the huge rotation is 0xFF, and adding 0x80 for the mirror gives 0x17F, cut
    // to 0x7F. Setting the flag with a bitwise or would give 0xFF instead.
    EXPECT_EQ(entry->second[0].orientation, 0x7f);
    // 257 is 0x101, of which the byte keeps 1.
    EXPECT_EQ(entry->second[1].orientation, 1);
}

TEST_F(NetworkRuleReaders, TheTuningExemplarGivesAnglesInRadiansAndTheRiseLimits)
{
    PutExemplar({kKWExemplarType, 0x084344e0, 0x0781214f},
                {
                    {0x879d12e7, "Float32", {"45"}},
                    {0x07b36c71, "Float32", {"0"}},
                    {0xe974eaa4, "Uint32", {"0x1", "0x2"}},
                    {0xe974eaa5, "Uint32", {"0x7"}, true},
                    {0x4a2d49b9, "Uint32", {"0x5"}},
                });
    NetworkTypeRules record;
    // Filled beforehand so that the check below can tell replacing the list from appending to it.
    record.tuning.tunnelPieces = {9, 9, 9};
    ReadTuning(record, 0x0781214f);
    EXPECT_NEAR(record.tuning.angleA, 0.7853982f, 1e-6);
    EXPECT_EQ(record.tuning.tunnelPieces, (std::vector<Uint32>{1, 2}));
    EXPECT_EQ(record.tuning.tunnelPieceValues, (std::vector<Uint32>{7}));
    // The exemplar supplies no such floats, so each of the two tunnel pieces gets the default of
    // 10.
    EXPECT_EQ(record.tuning.tunnelPieceFloats, (std::vector<Float32>{10.0f, 10.0f}));
    EXPECT_EQ(record.tuning.costPerCell, 5u);
    EXPECT_EQ(record.tuning.tuningCount3, 1000u);
    // 45 degrees over a run of 16 rises 16 * tan(45°) = 16. The second limit equals 16 divided by
    // the square root of 2, about 11.3137.
    EXPECT_NEAR(record.riseLimits[0], 16.0f, 1e-4);
    EXPECT_NEAR(record.riseLimits[1], 11.313708f, 1e-4);
    EXPECT_EQ(record.riseLimits[2], 0.0f);

    NetworkTypeRules untouched;
    ReadTuning(untouched, 0x12345);
    // No exemplar has this id, so the record keeps its defaults and no rise limits are worked out.
    EXPECT_EQ(untouched.tuning.tuningFloat9, 1.5f);
    EXPECT_EQ(untouched.riseLimits[0], 0.0f);
}

TEST_F(NetworkRuleReaders, PieceEntriesComeFromEveryExemplarOfTheGroup)
{
    // Nine numbers make four points and one left over, which is dropped.
    PutExemplar({kKWExemplarType, 0x8974f80f, 0x1},
                {
                    {0xe974eaa1, "Uint32", {"0x1234"}},
                    {0xe974eaa2, "Uint32", {"0x0", "0x4"}},
                    {0xe974eaa3, "Float32", {"1", "0", "0", "1", "-1", "0", "0", "-1", "9"}},
                });
    // The group differs by one from the group asked for, so this entry must not appear in the
    // record.
    PutExemplar({kKWExemplarType, 0x8974f810, 0x2}, {{0xe974eaa1, "Uint32", {"0x5678"}}});
    NetworkTypeRules record;
    ReadPieceEntries(record, 0x8974f80f);
    ASSERT_EQ(record.pieceEntries.size(), 1u);
    // Entries are keyed by the piece id stored in the exemplar, 0x1234, and not by the exemplar's
    // own id, 0x1.
    const PieceEntry& entry = record.pieceEntries.at(0x1234);
    EXPECT_EQ(entry.outlineCorners, (std::vector<Uint32>{0, 4}));
    ASSERT_EQ(entry.columnPoints.size(), 32u);
    // Index 16 is two turns * 4 points * 2 floats, the start of the half turn, which takes (1, 0)
    // to (-1, 0).
    EXPECT_NEAR(entry.columnPoints[16], -1.0f, 1e-6);
    EXPECT_NEAR(entry.columnPoints[17], 0.0f, 1e-6);
}

TEST_F(NetworkRuleReaders, TheFirstStartLoadsEveryTableOnceUntilTheFlagIsCleared)
{
    PutText({0, 0x8a5971c5, 0x8a5993b9}, "[TileVerifiers]\n0x5A10 = 0, 0x5A11, 1, 0\n"
                                         "[RoadBridgeExemplars]\n"
                                         "7 = 0x6534284a, 0x4A00, 0x4A01, Steel bridge\n");
    PutExemplar({kKWExemplarType, 0x4A00, 0x4A01}, {{0x482cb442, "Uint32", {"0x1"}}});
    PutExemplar({kKWExemplarType, 0x084344e0, 0x492a03a3}, {{0x879d12e7, "Float32", {"45"}}});
    PutRuleText(0x8, "#Transmogrify\n1,0,2,0,0\n3,0,0x77,0,0\n");
    PutRuleText(0x10000000, "[AllowedOverrides]\n1 = Road, Avenue\n"
                            "[RoadRailIntersectionSolutions]\n1 = 0x2, 0x200, 0x5C00, 1, 0\n");
    PutRuleText(0x10000001, "[RuleOverrides]\n1, 0, 0, 2, 0, 0 = 3, 0, 0, 4, 0, 0\n");
    // The rule's id is the hexadecimal suffix of the section name.
    PutRuleText(0x10000002, "[HighwayIntersectionInfo_0x10]\nCosts = 5\n");

    cFakeApp app;
    // The application has to be set and its services cached before the load, which registers a
    // shutdown callback with it.
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    EnsureNetworkRulesLoaded();
    EXPECT_TRUE(gNetworkRulesLoaded);
    EXPECT_EQ(app.callbacks.size(), 1u);
    const NetworkTypeRules& road = gNetworkTypeRules[kVYRNetworkRoad];
    EXPECT_EQ(road.loaded, 1u);
    EXPECT_EQ(road.fittingStyle, 1u);
    EXPECT_EQ(road.ruleWord6, 0x49e13260u);
    ASSERT_EQ(road.tileRuleSets.size(), 2u);
    // The two lines under #Transmogrify end up as four rules. The second set has no text here, but
    // it still exists and is empty.
    EXPECT_EQ(road.tileRuleSets[0]->GetRules().size(), 4u);
    EXPECT_TRUE(road.tileRuleSets[1]->GetRules().empty());
    ASSERT_EQ(road.bridgeEntries.size(), 1u);
    EXPECT_EQ(road.bridgeEntries[0].minLength, 4u);
    // One line permits the override both ways: Road's mask gets Avenue's bit, 1 << 6 = 0x40, and
    // Avenue's mask gets Road's bit, 1 << 0 = 1.
    EXPECT_EQ(road.allowedOverrides, 0x40u);
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkAvenue].allowedOverrides, 0x1u);
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkStreet].tuning.streetFlag, 1);
    EXPECT_NEAR(gNetworkTypeRules[kVYRNetworkStreet].riseLimits[0], 16.0f, 1e-4);
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkHighway].extentA, 2u);
    const NetworkTypeRules& power = gNetworkTypeRules[kVYRNetworkPowerLine];
    // Power lines count as loaded and get their fixed values, although they have neither tile rule
    // sets nor bridges.
    EXPECT_EQ(power.loaded, 1u);
    EXPECT_TRUE(power.tileRuleSets.empty());
    EXPECT_TRUE(power.bridgeEntries.empty());
    EXPECT_EQ(power.extentB, 2u);
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkPipe].ruleWord4, 0xf0u);
    // The texts hold a single solution line, so 78 is not the number of solutions read.
    EXPECT_EQ(gIntersectionSolutions.size(), 78u);
    EXPECT_TRUE(FindIntersectionSolution(kVYRNetworkRoad, kVYRNetworkRail, 0x2, 0x200));
    EXPECT_EQ(gRuleOverrides.size(), 1u);
    EXPECT_EQ(gIntersectionRules.at(0x10).cost, 5);
    EXPECT_EQ(gTileVerifiers.size(), 1u);

    // A second start reads nothing; after the application's call the next start reloads, from
    // empty tables.
    PutRuleText(0x10000002, "[HighwayIntersectionInfo_0x20]\nCosts = 6\n");
    // The changed text is already in place under the same id, so the absence of 0x20 shows that
    // the flag alone prevents a reload.
    EnsureNetworkRulesLoaded();
    EXPECT_EQ(gIntersectionRules.count(0x20), 0u);
    app.RunShutdownCallbacks();
    EXPECT_FALSE(gNetworkRulesLoaded);
    EnsureNetworkRulesLoaded();
    // Still one callback: loading again does not leave a second registration behind.
    EXPECT_EQ(app.callbacks.size(), 1u);
    EXPECT_EQ(gIntersectionRules.count(0x10), 0u);
    EXPECT_EQ(gIntersectionRules.at(0x20).cost, 6);
    EXPECT_EQ(gTileVerifiers.size(), 1u);
    EXPECT_EQ(gRuleOverrides.size(), 1u);
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkRoad].tileRuleSets.size(), 2u);
    EXPECT_TRUE(ResetNetworkRulesLoaded());
    EXPECT_FALSE(gNetworkRulesLoaded);
    // The application is a local object, so the cached services and the global pointer to it have
    // to be dropped before it is destroyed.
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

TEST_F(NetworkRuleReaders, WithoutAnyRuleTextEveryTableStaysEmpty)
{
    // Calls the loader directly, so neither an application nor the loaded flag is needed. Without
    // text the records are not marked as loaded, and even the intersection solutions, 78 after the
    // full load above, stay empty.
    LoadNetworkRules();
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkRoad].loaded, 0u);
    EXPECT_TRUE(gIntersectionSolutions.empty());
    EXPECT_TRUE(gIntersectionRules.empty());
    EXPECT_EQ(gNetworkTypeRules[kVYRNetworkRoad].allowedOverrides, 0u);
}
