/*
 * Checks how loose file names and resource keys map to each other. A type table links extensions
 * to types, and a folder segment joins it with its naming modes to turn a name into an instance
 * and group, or a key into a name. The table is tested first by itself, then through segments
 * whose rules come from text definitions added before the segment is made, or from AddTypeRule
 * afterwards. Modes and rules are state of the segment and stay in force until changed.
 */
#include "resdb/cKWDBFileTypeTable.h"
#include "resdb/cKWFileNameKeyParser.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "util/PXCRC.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using cRules = std::vector<std::pair<Uint32, const char*>>;

// The result of the lookup is ignored: 0xFFFFFFFF stays in place when no rule matches, and the
// cases write it as ~0u. Zero would not do, since it is a type that rules can have.
Uint32 _TypeOf(const cKWDBFileTypeTable& table, const char* extension)
{
    Uint32 type = 0xFFFFFFFF;
    table.FindTypeForExtension(cPXString(extension), type);
    return type;
}

// Only the type of the key varies here. The text "(none)" is left standing when the type has no
// rule.
std::string _ExtensionOf(const cKWDBFileTypeTable& table, Uint32 type)
{
    cPXString extension("(none)");
    table.FindExtensionForType(cKWPersistResourceKey(type, 0, 0), extension);
    return extension.str();
}

} // namespace

TEST(FileTypeTable, MatchesExtensionsWithoutCaseAndSmallestTypeFirst)
{
    cKWDBFileTypeTable table;
    // The extension dat goes to type 5 first and then to 2, so that finding 2 shows the smallest
    // type wins and not the first rule added.
    const cRules rules = {{5, "dat"}, {2, "dat"}, {7, "PNG"}, {4, "jpg"}, {4, "jpeg"}};
    for (const auto& [type, extension] : rules)
        EXPECT_TRUE(table.AddRule(type, cPXString(extension)));

    // One leading dot is ignored, so "..dat" still has a dot too many. Otherwise the whole
    // extension must match: parts of it, extra letters and a trailing space find nothing.
    const struct
    {
        const char* extension;
        Uint32 type;
    } cases[] = {
        {"dat", 2},  {"DAT", 2},     {".dat", 2},   {"png", 7},    {".Png", 7}, {"jpeg", 4},
        {"pn", ~0u}, {"..dat", ~0u}, {"xdat", ~0u}, {"dat ", ~0u}, {"", ~0u},
    };
    for (const auto& test : cases)
        EXPECT_EQ(_TypeOf(table, test.extension), test.type) << test.extension;

    // The first rule of a type names its files; rules of a type keep the order added.
    EXPECT_EQ(_ExtensionOf(table, 4), "jpg");
    EXPECT_EQ(_ExtensionOf(table, 3), "(none)");

    cKWDBFileTypeTable copy;
    copy.CopyFrom(table);
    EXPECT_EQ(_TypeOf(copy, "DAT"), 2u);
    // Clearing the copy must not reach the table it was made from, which still finds png below.
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(_TypeOf(table, "png"), 7u);
}

TEST(FileTypeTable, OnlyHeapTablesGoWithTheirLastRelease)
{
    cKWDBFileTypeTable embedded;
    embedded.AddRef();
    // The count stops at 0 rather than wrapping below it, and reaching 0 does not destroy a table
    // that lives on the stack, as the rule added afterwards shows.
    EXPECT_EQ(embedded.Release(), 0u);
    EXPECT_EQ(embedded.Release(), 0u);
    EXPECT_TRUE(embedded.AddRule(1, cPXString("png")));

    cKWRefPtr<cKWDBFileTypeTable> heap = cKWDBFileTypeTable::Create();
    ASSERT_TRUE(heap);
    EXPECT_EQ(heap->GetRefCount(), 1u);
    void* out = nullptr;
    // The query adds a second reference, so the Release below leaves the one that heap holds.
    ASSERT_TRUE(heap->QueryInterface(kKWDBFileTypeTableIID, &out));
    EXPECT_EQ(heap->Release(), 1u);
}

TEST(FileNameKeyParser, GivesNoKeys)
{
    // The stubs count nothing, as the parser lives on the stack; MakeKey and IsKeyName come from
    // the base class.
    struct cParser : cKWFileNameKeyParser
    {
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
    } parser;
    cKWPersistResourceKey key(1, 2, 3);
    EXPECT_FALSE(parser.MakeKey(cPXString("0000002a"), key));
    // A refused name leaves the caller's key as it was.
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    EXPECT_FALSE(parser.IsKeyName(cPXString("0000002a12345678")));
}

class FolderNaming : public cLooseFolderTest
{
};

TEST_F(FolderNaming, DefinitionsOfTheGroupGiveRulesUpToAnEmptyItem)
{
    // The names of the definitions are hexadecimal: "a", "0x0000000A" and " 0XA" all mean group
    // 10, while "b" is 11. Within a definition, spaces around an item are dropped, and the empty
    // item between the two commas stops the reading before 3:tga.
    services.AddRules("a", "a:PNG , 1b:bmp:filenameasinstanceid ,, 3:tga");
    services.AddRules("0x0000000A", "png");
    services.AddRules("b", "4:wav");
    services.AddRules(" 0XA", "2:png,");
    cLooseSegmentPtr segment = Segment(10);
    const cKWDBFileTypeTable& table = *segment->GetTypeTable();

    // Types 0, 2 and 10 all have png by now, and the smallest is found.
    EXPECT_EQ(_TypeOf(table, "png"), 0u) << "the item without a colon has type 0";
    // Written as "PNG " in the definition, but kept in lower case and without the space.
    EXPECT_EQ(_ExtensionOf(table, 10), "png");
    EXPECT_EQ(_ExtensionOf(table, 0x1b), "bmp");
    EXPECT_EQ(_ExtensionOf(table, 2), "png");
    EXPECT_EQ(_ExtensionOf(table, 3), "(none)") << "the empty item ends the definition";
    EXPECT_EQ(_ExtensionOf(table, 4), "(none)") << "another group's definition";

    // The option switched name hashing on, so a name without hexadecimal digits is a record.
    EXPECT_TRUE(segment->IsRecordFile(cPXString("Bridge Texture.bmp")));
}

TEST_F(FolderNaming, SpacesAroundTheColonSpoilTheRule)
{
    // The space before the colon does no harm, and the type still reads as 5. The one after it
    // becomes part of the extension, so the rule answers to " ogg" and not to "ogg".
    services.AddRules("1234", "5 :wav,6: ogg");
    cLooseSegmentPtr segment = Segment(kGroup);
    EXPECT_EQ(_TypeOf(*segment->GetTypeTable(), "wav"), 5u);
    EXPECT_EQ(_TypeOf(*segment->GetTypeTable(), "ogg"), ~0u);
    EXPECT_EQ(_TypeOf(*segment->GetTypeTable(), " ogg"), 6u);
}

TEST_F(FolderNaming, FileNamesGiveKeys)
{
    cLooseSegmentPtr segment = Segment(kGroup);
    segment->AddTypeRule(kPng, cPXString("png"));
    // A hexadecimal name needs eight digits for the instance; sixteen give the group as well,
    // otherwise the segment's group is used. The suffix mode counts from the end, so "x_10000002a"
    // drops its leading 1 and gives 0x2a. Hashing steps in when no digit mode applies: 0xFF in the
    // top byte over a 24-bit CRC that keeps upper and lower case apart.
    const struct
    {
        bool prefix, suffix, hash;
        const char* base;
        bool made;
        Uint32 instance, group;
    } cases[] = {
        {true, false, false, "1234567", false, 0, 0},
        {true, false, false, "12345678abc", true, 0x12345678, kGroup},
        {true, false, false, "0123456789abcdefz", true, 0x01234567, 0x89abcdef},
        {true, false, false, "0000abcd12345678", true, 0x0000abcd, 0x12345678},
        {true, false, false, "0000ABCD", true, 0x0000abcd, kGroup},
        {true, false, false, "sound_0000002a", false, 0, 0},
        {false, true, false, "sound_0000002a", true, 0x2a, kGroup},
        {false, true, false, "x_10000002a", true, 0x0000002a, kGroup},
        {false, true, false, "x0000002a12345678", true, 0x0000002a, 0x12345678},
        {false, true, false, "x_000002a", false, 0, 0},
        {true, true, false, "sound_0000002a", true, 0x2a, kGroup},
        {false, false, false, "0000002a", false, 0, 0},
        {false, false, true, "0000002a", true, 0xFF000000 | PXStringCRC24("0000002a", false),
         kGroup},
        {true, false, true, "Bridge Texture", true,
         0xFF000000 | PXStringCRC24("Bridge Texture", false), kGroup},
        {true, false, true, "bridge texture", true,
         0xFF000000 | PXStringCRC24("bridge texture", false), kGroup},
        {true, false, false, "", false, 0, 0},
    };
    for (const auto& test : cases)
    {
        // Modes persist on the segment, so each case sets all three.
        segment->SetHexNameMode(test.prefix, test.suffix);
        segment->SetNameHashMode(test.hash);
        cKWPersistResourceKey key;
        ASSERT_EQ(segment->MakeKeyForFile(cPXString(test.base), cPXString("png"), key), test.made)
            << test.base;
        if (test.made)
        {
            EXPECT_EQ(key, Key(test.instance, kPng, test.group)) << test.base;
        }
    }
    cKWPersistResourceKey key;
    // The last case left the prefix mode on, and the name alone would do. It is the extension
    // without a rule that prevents a key.
    EXPECT_FALSE(segment->MakeKeyForFile(cPXString("0000002a"), cPXString("bmp"), key));
    EXPECT_NE(Key(0xFF000000 | PXStringCRC24("Bridge Texture", false)),
              Key(0xFF000000 | PXStringCRC24("bridge texture", false)));
}

TEST_F(FolderNaming, KeysGiveFileNamesThatMapBack)
{
    cLooseSegmentPtr segment = Segment(kGroup);
    // Added before bmp, so png is the extension given to files of this type.
    segment->AddTypeRule(kPng, cPXString("png"));
    segment->AddTypeRule(kPng, cPXString("bmp"));
    // The rule is accepted here; the refusal comes when a file name is to be made from it.
    segment->AddTypeRule(7, cPXString("..\\up"));
    const struct
    {
        cKWPersistResourceKey key;
        const char* name;
    } cases[] = {
        {Key(0x2a), "0000002a"},
        {Key(0xFFabcdef), "ffabcdef"},
        {Key(0x2a, kPng, 0x12345678), "0000002a12345678"},
    };
    for (const auto& test : cases)
    {
        cPXString name;
        cPXString extension;
        ASSERT_TRUE(segment->MakeFileNameForKey(test.key, name, extension));
        EXPECT_EQ(name.str(), test.name);
        EXPECT_EQ(extension.str(), "png");
        cKWPersistResourceKey back;
        ASSERT_TRUE(segment->MakeKeyForFile(name, extension, back));
        EXPECT_EQ(back, test.key);
    }
    cPXString name;
    cPXString extension;
    EXPECT_FALSE(segment->MakeFileNameForKey(Key(1, 3), name, extension)) << "no rule";
    EXPECT_FALSE(segment->MakeFileNameForKey(Key(1, 7), name, extension))
        << "an extension that leaves the folder";
}

TEST_F(FolderNaming, PlaceholdersInThePathBecomeFolders)
{
    services.files->dataDirectory = PathOf("data/");
    cPXString language;
    // Asked from the service, so the expected paths follow whatever name it gives.
    ASSERT_TRUE(services.languages->GetLanguageName(language, 0));
    MakeFolder("data/Textures");
    MakeFolder("data/" + language.str());

    // %DataDirectory% discards the text in front of it, here "Mods", whereas %Language% is
    // replaced in place. A separator at the end stays as written, and a path without one gets a
    // slash.
    const struct
    {
        std::string path;
        std::string expected;
    } cases[] = {
        {"Mods%DataDirectory%Textures\\", PathOf("data/Textures\\")},
        {"%DataDirectory%%Language%\\", PathOf("data/" + language.str() + "\\")},
        {PathOf("data/%Language%"), PathOf("data/" + language.str() + "/")},
    };
    for (const auto& test : cases)
    {
        cLooseSegmentPtr segment = Segment(kGroup, test.path);
        cPXString path;
        segment->GetPath(path);
        EXPECT_EQ(path.str(), test.expected) << test.path;
    }
}
