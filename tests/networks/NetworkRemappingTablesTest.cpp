/*
 * Checks how remapping tables read from ini text turn one id into another and adjust the
 * orientation that goes with it. The tests write rules as text, load them through one helper and
 * call the lookups; the texture and shadow lookups also change the orientation passed to them. A
 * rule matches when the id under its mask equals its first field, and the new id is the rule's
 * base plus the bits its keep mask lets through. Rules are tried in file order, so several results
 * depend on which line comes first.
 */
#include "networks/cVYRNetworkRemappingTables.h"

#include "networks/VYRNetworkTypes.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The ini object dies when this returns, so the tables must hold their own copy of whatever they
// need from it.
cVYRNetworkRemappingTables LoadedRemappingTables(const std::string& text)
{
    cPXIniFile rules;
    rules.SetText(cPXString(text));
    cVYRNetworkRemappingTables tables;
    tables.Load(rules);
    return tables;
}

// Shadow lookups take the network types as a bit set, with the type's enum value as the bit
// position.
constexpr Uint32 kHighwayBit = 1u << kVYRNetworkHighway;
constexpr Uint32 kRemapRoadBit = 1u << kVYRNetworkRoad;

} // namespace

TEST(NetworkRemappingTables, CombinesOrientations)
{
    struct sCase
    {
        Uint8 current;
        Uint8 rule;
        Uint8 combined;
    };
    // The low two bits count quarter turns and 0x80 is the mirror flag. A plain rule adds its
    // turns, so 3 + 1 = 4 wraps to 0, and keeps the flag. A mirrored rule subtracts the current
    // turns from its own and toggles the flag: 0x82 with 0x83 gives 3 - 2 = 1, and the two flags
    // cancel.
    const sCase cases[] = {
        {3, 1, 0},       {1, 0x80, 0x83}, {2, 0, 2},       {0x81, 2, 0x83},
        {0x81, 0x80, 3}, {0x82, 0x83, 1}, {0, 0x83, 0x83}, {3, 3, 2},
    };
    for (const sCase& c : cases)
    {
        // The trace prints decimal numbers, so 0x81 shows up as 129.
        SCOPED_TRACE(std::to_string(c.current) + " with " + std::to_string(c.rule));
        EXPECT_EQ(cVYRNetworkRemappingTables::CombineOrientation(c.current, c.rule), c.combined);
    }
}

TEST(NetworkRemappingTables, TextureRuleWithOnlyTheFourRequiredFields)
{
    // The four fields are match, mask, base and keep mask. 0x5123 & 0xF000 is 0x5000, a match, and
    // 0x8000 + (0x5123 & 0x0FFF) is 0x8123. The turn and mirror fields left out count as 0.
    const cVYRNetworkRemappingTables tables =
        LoadedRemappingTables("[Texture remapping]\nrule = 0x5000, 0xF000, 0x8000, 0x0FFF\n");
    ASSERT_EQ(tables.GetTextureRules().size(), 1u);
    Uint8 orientation = 2;
    EXPECT_EQ(tables.RemapTextureId(0x5123, orientation), 0x8123u);
    EXPECT_EQ(orientation, 2);
    // No rule matches: id and orientation untouched.
    orientation = 0x81;
    EXPECT_EQ(tables.RemapTextureId(0x6123, orientation), 0x6123u);
    EXPECT_EQ(orientation, 0x81);
}

TEST(NetworkRemappingTables, ContinuedTextureRulesChainInOrder)
{
    // The second rule only matches the id the first one produced, and its subtract mask applies.
    const cVYRNetworkRemappingTables tables =
        LoadedRemappingTables("[Texture remapping]\n"
                              "a = 0x1000, 0xF000, 0x2000, 0x0FFF, 1, 0, 1\n"
                              "b = 0x2000, 0xF000, 0x0, 0xFFFF, 0, 1, 0, 0xFFFFFFFF\n"
                              "c = 0x0, 0x0, 0x9999, 0, 0, 0, 0\n");
    // The optional fields are turns, mirror, continue and subtract mask, in that order. Rule c has
    // mask 0 and would match any id, so getting 0 and not 0x9999 shows that b's continue byte of 0
    // ended the scan.
    Uint8 orientation = 1;
    // After a: 0x2042, orientation 2. After b: 0 + 0x2042 - 0x2042 = 0, orientation
    // (0x80 - 2 + 8) & 0x83 = 0x82. The scan stops there, so c never applies.
    EXPECT_EQ(tables.RemapTextureId(0x1042, orientation), 0u);
    EXPECT_EQ(orientation, 0x82);
}

TEST(NetworkRemappingTables, SkipsUnreadableEntriesAndKeepsTheRest)
{
    // Too few fields, words in place of numbers, an empty field, an unknown network name or a
    // 70-letter name costs that entry alone. The line that starts with a semicolon is an ini
    // comment.
    const cVYRNetworkRemappingTables tables =
        LoadedRemappingTables("[Texture remapping]\n"
                              "short = 0x1, 0x2, 0x3\n"
                              "words = one, two, three, four\n"
                              "good = 1, 2, 3, 4\n"
                              "; 5, 6, 7, 8\n"
                              "[Shadow remapping]\n"
                              "good = 0x10, 0xF0, 0, 0, 3, 1\n"
                              "bad = , 1, 2, 3\n"
                              "[Shadow edge remapping]\n"
                              "edge = Highway, 0x77, 0x100, 0xF\n"
                              "stranger = Canal, 0x77, 0x100, 0xF\n"
                              "short = Road, 0x77, 0x100\n"
                              "long = " +
                              std::string(70, 'R') +
                              ", 0x77, 0x100, 0xF\n"
                              "[UK path remapping]\n"
                              "three = 0x1, 0x2, 0x3\n"
                              "four = 0x1, 0x2, 0x3, 0x4\n");
    ASSERT_EQ(tables.GetTextureRules().size(), 1u);
    EXPECT_EQ(tables.GetTextureRules()[0].keepMask, 4u);
    ASSERT_EQ(tables.GetShadowRules().size(), 1u);
    // Turns 3 and mirror 1 pack into 0x83. The seventh field is absent and reads as 0, so this
    // rule ends a scan.
    EXPECT_EQ(tables.GetShadowRules()[0].orientation, 0x83);
    EXPECT_EQ(tables.GetShadowRules()[0].bContinue, 0);
    EXPECT_EQ(tables.GetShadowEdgeRecordCount(), 1u);
    ASSERT_EQ(tables.GetUKPathRules().size(), 1u);
    EXPECT_EQ(tables.GetUKPathRules()[0].keepMask, 4u);
}

TEST(NetworkRemappingTables, MissingSectionsLeaveLookupsAsTheyCame)
{
    const cVYRNetworkRemappingTables tables = LoadedRemappingTables("[Other]\nx = 1, 2, 3, 4\n");
    // A start value other than 0 lets the last check notice a lookup that resets the orientation.
    Uint8 orientation = 0x82;
    EXPECT_EQ(tables.RemapTextureId(7, orientation), 7u);
    EXPECT_EQ(tables.RemapShadowId(7, orientation, kHighwayBit, 0), 7u);
    EXPECT_EQ(tables.RemapUKPathId(7), 7u);
    EXPECT_EQ(orientation, 0x82);
}

TEST(NetworkRemappingTables, ShadowRulesTakeEdgeRecordsOfExactlyOneElevatedType)
{
    // The first rule needs an edge record; when none fits it is passed over even though its
    // continue byte is 0, and the catch-all second rule applies.
    const cVYRNetworkRemappingTables tables =
        LoadedRemappingTables("[Shadow remapping]\n"
                              "edge = 0x100, 0xF00, 0, 0, 1, 0, 0\n"
                              "all = 0, 0, 0x5000, 0xFF, 0, 0, 0\n"
                              "[Shadow edge remapping]\n"
                              "road = Road, 0x42, 0x7000, 0xF, 0, 0\n"
                              "rail = monorail, 0x42, 0x8000, 0xF, 0, 0\n"
                              "high = HIGHWAY, 0x42, 0x9000, 0xF, 2, 1\n"
                              "again = highway, 0x42, 0xA000, 0xF, 0, 0\n");
    struct sCase
    {
        const char* name;
        Uint32 types;
        Uint32 edgeKey;
        Uint32 id;
        Uint8 orientation;
    };
    // Road does not count as elevated: highway with road still takes the highway record, while
    // road alone finds none although a Road record has the same key. The cases without a record
    // fall to the second rule, 0x5000 + (0x123 & 0xFF) = 0x5023. Type names match in any letter
    // case.
    const sCase cases[] = {
        // The first highway record under the key: 0x9000 + 0x3, its orientation 0x82, then the
        // rule's quarter turn.
        {"highway", kHighwayBit | kRemapRoadBit, 0x42, 0x9003, 0x83},
        {"monorail", 1u << kVYRNetworkMonorail, 0x42, 0x8003, 1},
        {"two elevated types", kHighwayBit | 1u << kVYRNetworkMonorail, 0x42, 0x5023, 0},
        {"no elevated type", kRemapRoadBit, 0x42, 0x5023, 0},
        {"other key", kHighwayBit, 0x43, 0x5023, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Uint8 orientation = 0;
        EXPECT_EQ(tables.RemapShadowId(0x123, orientation, c.types, c.edgeKey), c.id);
        EXPECT_EQ(orientation, c.orientation);
    }
}

TEST(NetworkRemappingTables, UKPathsTakeTheFirstMatchingRule)
{
    const cVYRNetworkRemappingTables tables =
        LoadedRemappingTables("[UK path remapping]\n"
                              "a = 0x10, 0xF0, 0x200, 0x0F\n"
                              "b = 0x10, 0xF0, 0x300, 0x0F\n"
                              "c = 0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFF0, 0xFF\n");
    // Both a and b match 0x15, and a comes first: 0x200 + 0x5 = 0x205. 0x25 & 0xF0 is 0x20, which
    // no rule asks for, so that id comes back unchanged.
    EXPECT_EQ(tables.RemapUKPathId(0x15), 0x205u);
    EXPECT_EQ(tables.RemapUKPathId(0x25), 0x25u);
    // Ids wrap around.
    EXPECT_EQ(tables.RemapUKPathId(0xFFFFFFF1), 0xE1u);
}

TEST(NetworkRemappingTables, LoadingAgainEmptiesTheTables)
{
    cPXIniFile rules;
    rules.SetText(cPXString("[Texture remapping]\na = 1, 1, 2, 0\n[UK path remapping]\n"
                            "a = 1, 1, 2, 0\n[Shadow edge remapping]\na = Road, 1, 2, 3\n"));
    cVYRNetworkRemappingTables tables;
    tables.Load(rules);
    // Were the second call to append, the counts below would be 2.
    tables.Load(rules);
    EXPECT_EQ(tables.GetTextureRules().size(), 1u);
    EXPECT_EQ(tables.GetUKPathRules().size(), 1u);
    EXPECT_EQ(tables.GetShadowEdgeRecordCount(), 1u);
}
