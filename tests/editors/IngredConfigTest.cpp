/*
 * Loads property descriptions from ini text and checks the tables built from them: properties,
 * aliases, filters, key defaults, value names and categories. Most tests parse one shared text
 * through the fixture's Load and then look entries up by id, so Load has to come before any
 * lookup. Others write a small file of their own, or read the shipped file and hold it against the
 * exemplars in the data manifest. The last one needs no configuration and checks only where the
 * file is looked for.
 */
#include "editors/controls/cVYRWinBarValueEditor.h"
#include "editors/controls/cVYRWinColorRampEditor.h"
#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/cVYRColorValueFormatter.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWExemplar.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// A configuration loaded from the text of a file.
class IngredConfig : public ::testing::Test
{
protected:
    // A failing ASSERT_TRUE leaves only this helper: the test itself goes on with an empty
    // configuration, and its lookups then fail one by one.
    void Load(const char* text)
    {
        cPXIniFile file;
        ASSERT_TRUE(file.SetText(cPXString(text)));
        config.Load(file);
    }
    const cVYRIngredPropertyInfo& Property(Uint32 id)
    {
        // Static because the function returns a reference to it. A missing id is reported by the
        // EXPECT, and the test carries on with this blank entry and not a null pointer.
        static const cVYRIngredPropertyInfo none;
        const cVYRIngredPropertyInfo* info = config.FindProperty(id);
        EXPECT_TRUE(info) << std::hex << id;
        return info ? *info : none;
    }

    cVYRIngredConfig config;
};

// Spacing and case in this text matter. Filter 0x3 has a tab between A and B, 0x107 has no blank
// before its hexadecimal count while 0x109 has two, and the value map sections differ in case. An
// editor that trims or converts whitespace would change what the tests check.
constexpr const char* kConfig = R"([Aliases]
A = 0x10
B = 0x20
MyMap = 0x67C3501E
Names32 = 0xA73A2F21
IOEditor = 0xE8DDA013

[ExemplarFilters]
0x2 = A B 4
0x3 = A	B
0x4 = Nothing 1

[Properties]
0x12345678 = UINT32, 1, 0, 1, Foo, Bar, 0xE8DDA013, 0, x
0x100 = STRING, 2, "a, b", 0, Two, Help, 0, 0,
0x101 = STRING, 1, "a, b", A B, Text, "Help, with comma", IOEditor, "%s!", x
0x102 = uint8, 0, not converted, 0, Zero, Help, 0, MyMap,
0x103 = Uint8, 4, 1 2, 0, Four, Help, 0, MyMap_0x00001234,
0x104 = Uint32, 1, 7, 0, Shared, Help, 0, MyMap_0x00001234,
0x105 = SINT32, 1,
0x106 = FLOAT64, 1, 1.5, 0, NoType, Help, 0, 0,
0x107 = Uint32,0x7FFFFFFF, 1, 0, Huge, Help, 0, 0,
0x108 = Uint32, -2147483648, 1, 0, Lowest, Help, 0, 0,
0x109 = Uint32,  0x10, 5, 0, BlankHex, Help, 0, 0,
0x10A = Uint32, 1, 9, 0, Names, Help, 0, Names32,
0x10B = Uint8, 1, 1, 0, Kind, Help, 0, 0xA73B81F0,

[ResKeyTableEditorDefaults]
0x300 = 0x20 1 2 3

[Uint8ValueMap_0x00000102]
1 = One
300 = "Big, wrapped"

[uint8valuemap_0x00001234]
2 = Two

[Uint32ValueMap_0x0000010A]
0x10000 = "Wide"
)";

TEST_F(IngredConfig, APropertyLineFillsEveryField)
{
    Load(kConfig);
    const cVYRIngredPropertyInfo& foo = Property(0x12345678);
    EXPECT_EQ(foo.mType, 6u);
    EXPECT_EQ(foo.mCount, 1);
    // A count of 1 is stored as a single value of type 6. An array of the same type shows as
    // 0x8006, as the next test expects for 0x102.
    EXPECT_EQ(foo.mDefaultValue.GetType(), 6);
    EXPECT_EQ(*foo.mDefaultValue.GetUint32Address(), 0u);
    EXPECT_EQ(foo.mFilterFlags, 1u);
    EXPECT_STREQ(foo.mName.ToChar(), "Foo");
    EXPECT_STREQ(foo.mDescription.ToChar(), "Bar");
    EXPECT_EQ(foo.mEditorClassID, 0xE8DDA013u);
    EXPECT_EQ(foo.mDisplayKind, 0u);

    const cVYRIngredPropertyInfo& text = Property(0x101);
    cPXString value;
    text.mDefaultValue.GetString(value);
    // The quotes protect the comma, so the default stays one field and the fields after it do not
    // shift.
    EXPECT_STREQ(value.ToChar(), "a, b");
    // The flags are joined from aliases: A is 0x10 and B is 0x20, which gives 0x30.
    EXPECT_EQ(text.mFilterFlags, 0x30u);
    EXPECT_STREQ(text.mDescription.ToChar(), "Help, with comma");
    // Written as the alias IOEditor here and as a plain number for Foo, with the same result.
    EXPECT_EQ(text.mEditorClassID, 0xE8DDA013u);
    // "%s!" is neither a number nor an alias, so it is kept as a format text. The 0xA73B81F0 of
    // 0x10B below is a number and becomes the display kind itself.
    EXPECT_EQ(text.mDisplayKind, kVYRDisplayFormat);
    EXPECT_STREQ(text.mDisplayFormat.ToChar(), "%s!");
    EXPECT_EQ(Property(0x10B).mDisplayKind, 0xA73B81F0u);
}

TEST_F(IngredConfig, LinesThatCannotBeStoredAreDroppedWhole)
{
    Load(kConfig);
    // The text in why is printed when a check fails, so the message tells which rule was broken as
    // well as the id.
    const struct
    {
        Uint32 id;
        const char* why;
    } dropped[] = {
        {0x100, "a STRING of count 2"},   {0x105, "an empty default"},
        {0x106, "a type without a name"}, {0x107, "a count far beyond any array of the data"},
        {0x108, "the lowest count"},
    };
    for (const auto& d : dropped)
        EXPECT_EQ(config.FindProperty(d.id), nullptr) << d.why;
    // Count 0 skips the default's text: one Uint32 0 whatever the type.
    const cVYRIngredPropertyInfo& zero = Property(0x102);
    // The line says uint8, but the stored type is the Uint32 array form, so code that reads a
    // default must go by the variant's type and not by the property's.
    EXPECT_EQ(zero.mDefaultValue.GetType(), 0x8006);
    ASSERT_EQ(zero.mDefaultValue.GetCount(), 1u);
    EXPECT_EQ(zero.mDefaultValue.GetUint32Array()[0], 0u);
    // A blank before a hexadecimal count reads it as 0.
    EXPECT_EQ(Property(0x109).mCount, 0);
    const cVYRIngredPropertyInfo& four = Property(0x103);
    ASSERT_EQ(four.mDefaultValue.GetCount(), 4u);
    const Uint8* bytes = four.mDefaultValue.GetUint8Array();
    // The default "1 2" has two values for four places: the first lands in byte 0, the last in
    // byte 3, and the bytes between are 0.
    EXPECT_EQ((std::vector<Uint8>(bytes, bytes + 4)), (std::vector<Uint8>{1, 0, 0, 2}));
}

TEST_F(IngredConfig, AliasesFlagsAndFiltersUseTheAliasTable)
{
    Load(kConfig);
    // A number or alias must be the whole text, while flags are split at blanks and joined. "A B
    // 4" is thus 0 as a number but 0x10 + 0x20 + 4 = 0x34 as flags. Surrounding blanks spoil the
    // alias lookup for "  B  " but not its flags, and a tab does not separate, so "A\tB" is one
    // unknown word and gives 0.
    const struct
    {
        const char* text;
        Uint32 number;
        Uint32 flags;
    } cases[] = {
        {"A", 0x10, 0x10}, {"A B 4", 0, 0x34}, {"7", 7, 7},    {"0x100", 0x100, 0x100},
        {"Nobody", 0, 0},  {"  B  ", 0, 0x20}, {"A\tB", 0, 0}, {"", 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(config.ParseNumberOrAlias(cPXString(c.text)), c.number) << c.text;
        EXPECT_EQ(config.ParseFlags(cPXString(c.text)), c.flags) << c.text;
    }
    Uint32 mask = 0;
    // Filters are read by the same flag rules. Type 3 has a tab between its aliases and ends as 0,
    // and for type 4 the unknown word adds nothing while the 1 remains.
    const std::pair<Uint32, Uint32> filters[] = {{2, 0x34}, {3, 0}, {4, 1}};
    for (const auto& [type, expected] : filters)
    {
        // A filter whose mask is 0 still counts as found. The return value, and not the mask,
        // tells it from a type that is not listed, such as 5 below.
        ASSERT_TRUE(config.GetExemplarFilter(type, mask)) << type;
        EXPECT_EQ(mask, expected) << type;
    }
    EXPECT_FALSE(config.GetExemplarFilter(5, mask));
    sVYRResKeyDefaults defaults;
    ASSERT_TRUE(config.GetResKeyDefaults(0x300, defaults));
    // The line holds four words, "0x20 1 2 3". The last three form the key, and the first is no
    // part of it.
    EXPECT_EQ(defaults.key, (cKWPersistResourceKey{1, 2, 3}));
}

TEST_F(IngredConfig, ValueMapsAreReadOncePerIdAndSharedByName)
{
    Load(kConfig);
    // MyMap without a suffix means the map named after the property's own id. With the suffix
    // _0x00001234 the line names another map, which is how 0x103 and 0x104 come to share one.
    EXPECT_EQ(Property(0x102).mValueMapID, 0x102u);
    EXPECT_EQ(Property(0x103).mDisplayKind, kVYRDisplayUint8Names);
    EXPECT_EQ(Property(0x103).mValueMapID, 0x1234u);
    EXPECT_EQ(Property(0x104).mValueMapID, 0x1234u);

    cVYRIngredConfig::tUint8Names names;
    ASSERT_TRUE(config.GetUint8ValueNames(0x102, names));
    // Checked before the lookups, because operator[] on a map adds an entry that is missing. The
    // second entry comes from 300, which does not turn into 44, its remainder by 256.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[1].ToChar(), "One");
    // Beyond a byte the number names 0.
    EXPECT_STREQ(names[0].ToChar(), "Big, wrapped");
    cVYRIngredConfig::tUint8Names shared;
    // The property's id is turned into its map's id first, so 0x104 reaches map 0x1234. That
    // section is written in lower case in the text and is found all the same.
    ASSERT_TRUE(config.GetUint8ValueNames(0x104, shared));
    EXPECT_STREQ(shared[2].ToChar(), "Two");
    cVYRIngredConfig::tUint32Names wide;
    ASSERT_TRUE(config.GetUint32ValueNames(0x10A, wide));
    // These keys keep all 32 bits: 0x10000 would not fit the byte map above.
    EXPECT_STREQ(wide[0x10000].ToChar(), "Wide");
    // An undescribed id names its own map, which does not exist here.
    cVYRIngredConfig::tUint8Names untouched{{5, cPXString("kept")}};
    EXPECT_FALSE(config.GetUint8ValueNames(0x999, untouched));
    // A failed lookup leaves the caller's map as it was, without clearing it.
    EXPECT_EQ(untouched.size(), 1u);
}

TEST_F(IngredConfig, CategoriesListExemplarsAndACohortCategoryWhenGiven)
{
    cPXIniFile file;
    // Covers one, two and three numbers per line. A second number that is not 0 adds a " Cohort"
    // entry right after the first, a 0 adds none, and the third number on the Roads line is
    // ignored. Three lines therefore give 1 + 2 + 1 = 4 categories.
    ASSERT_TRUE(file.SetText(cPXString("[ExemplarCategories]\n"
                                       "Parks = 0x1234\n"
                                       "Lots = 0x1234, 0x5678 \n"
                                       "Roads =  0x10 , 0, 0x99\n")));
    const std::vector<sVYRExemplarCategory> categories = VYRReadExemplarCategories(file);
    // Fatal because the loop below uses the same index for the table of four expected entries.
    ASSERT_EQ(categories.size(), 4u);
    const struct
    {
        const char* name;
        Uint32 type;
        Uint32 group;
        Uint32 cohortGroup;
    } expected[] = {
        {"Parks", kKWExemplarType, 0x1234, 0},
        {"Lots", kKWExemplarType, 0x1234, 0x5678},
        {"Lots Cohort", kKWCohortType, 0x5678, 0x5678},
        {"Roads", kKWExemplarType, 0x10, 0},
    };
    for (size_t i = 0; i < categories.size(); ++i)
    {
        EXPECT_STREQ(categories[i].name.ToChar(), expected[i].name);
        EXPECT_EQ(categories[i].resourceType, expected[i].type) << expected[i].name;
        EXPECT_EQ(categories[i].group, expected[i].group) << expected[i].name;
        EXPECT_EQ(categories[i].cohortGroup, expected[i].cohortGroup) << expected[i].name;
    }
}

TEST_F(IngredConfig, TheFileIsReadOncePerRun)
{
    const std::string path = std::string(VH_TEST_BINARY_DIR) + "/ingred-once.ini";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // EnsureLoaded reads it.
    std::ofstream(path) << "[Properties]\n0x1 = UINT8, 1, 1, 0, First, Help, 0, 0,\n";
    config.EnsureLoaded(cPXString(path.c_str()));
    // Replaces the whole file. The second EnsureLoaded must not read it, so id 1 stays known and
    // id 2 stays unknown.
    std::ofstream(path) << "[Properties]\n0x2 = UINT8, 1, 1, 0, Second, Help, 0, 0,\n";
    config.EnsureLoaded(cPXString(path.c_str()));
    EXPECT_TRUE(config.IsLoaded());
    EXPECT_NE(config.FindProperty(1), nullptr);
    EXPECT_EQ(config.FindProperty(2), nullptr);
    std::remove(path.c_str());
    // A missing file leaves the tables empty and still counts as read.
    cVYRIngredConfig missing;
    missing.EnsureLoaded(cPXString("/nonexistent/Sys/Ingred.ini"));
    EXPECT_TRUE(missing.IsLoaded());
    EXPECT_TRUE(missing.GetProperties().empty());
}

} // namespace

// Reads the shipped file twice: once through the configuration and once as plain lines, so the
// list of groups to check does not depend on the parser being tested. Each property id found in an
// exemplar of those groups must then have a description.
TEST_F(IngredConfig, TheShippedFileDescribesEveryPropertyOfTheDataSetsExemplars)
{
    const std::string path = std::string(VH_SOURCE_DIR) + "/data/loose/Sys/Ingred.ini";
    cPXIniFile file;
    ASSERT_TRUE(file.SetPath(cPXString(path.c_str())));
    config.Load(file);
    // Each property of each exemplar of a group the resource browser lists, so that every row
    // of the editor shows a name and no bare id.
    std::set<Uint32> listed;
    {
        std::ifstream ini(path);
        bool categories = false;
        for (std::string line; std::getline(ini, line);)
        {
            if (line.rfind('[', 0) == 0)
                categories = line == "[ExemplarCategories]";
            else if (const size_t equals = line.find("= 0x");
                     categories && equals != std::string::npos)
                listed.insert(
                    static_cast<Uint32>(std::stoul(line.substr(equals + 2), nullptr, 16)));
        }
    }
    // With no groups found, every exemplar would be skipped and nothing checked.
    ASSERT_GE(listed.size(), 2u);
    std::ifstream manifest(std::string(VH_SOURCE_DIR) + "/data/manifest.txt");
    size_t given = 0;
    for (std::string line; std::getline(manifest, line);)
    {
        std::istringstream words(line);
        std::string kind, group, instance, file;
        // The order of the conditions matters: stoul throws on text that is no number, so the
        // group is converted only once the line has four words and its kind is "exemplar".
        if (!(words >> kind >> group >> instance >> file) || kind != "exemplar" ||
            !listed.count(static_cast<Uint32>(std::stoul(group, nullptr, 16))))
            continue;
        std::ifstream exemplar(std::string(VH_SOURCE_DIR) + "/data/" + file);
        for (std::string property; std::getline(exemplar, property);)
            if (property.rfind("0x", 0) == 0)
            {
                ++given;
                // The id is the first ten characters, "0x" and eight digits; the rest of the line
                // is left out.
                const Uint32 id =
                    static_cast<Uint32>(std::stoul(property.substr(0, 10), nullptr, 16));
                EXPECT_NE(config.FindProperty(id), nullptr) << file << ": " << property;
            }
    }
    // A manifest or exemplar file that cannot be opened just yields no lines. This count makes the
    // test fail in that case, where it would otherwise pass without checking anything.
    EXPECT_GT(given, 100u);
    for (const auto& [id, info] : config.GetProperties())
    {
        EXPECT_FALSE(info.mName.IsEmpty()) << std::hex << id;
        EXPECT_FALSE(info.mDescription.IsEmpty()) << std::hex << id;
        EXPECT_NE(info.mEditorClassID, 0u) << std::hex << id;
    }
    EXPECT_EQ(Property(0xE94825B9).mDefaultValue.GetCount(), 16u);
    EXPECT_EQ(Property(0x48CD7B21).mDisplayKind, kVYRDisplayFormat);
    // The list, curve, table and colour editors each have a property to edit; the key table's
    // defaults name its own rows and offer the terrain tuning's key.
    EXPECT_EQ(Property(0x2A62D001).mEditorClassID, kVYRResKeyTableEditorCID);
    sVYRResKeyDefaults defaults;
    ASSERT_TRUE(config.GetResKeyDefaults(0x2A62D001, defaults));
    EXPECT_EQ(defaults.displayPropertyId, 0x2A62D001u);
    EXPECT_EQ(defaults.key, cKWPersistResourceKey(0x6534284A, 0x88CD66E9, 1));
    EXPECT_EQ(Property(0x2A62D002).mEditorClassID, kVYRBarValueEditorCID);
    EXPECT_EQ(Property(0x2A62D002).mDisplayKind, kVYRBarValueEditorCID);
    EXPECT_EQ(Property(0x2A62D003).mEditorClassID, kVYRInputOutputEditorCID);
    EXPECT_EQ(Property(0x2A62D003).mDisplayKind, kVYRInputOutputEditorCID);
    EXPECT_EQ(Property(0x2A62D004).mEditorClassID, kVYRColorRampEditorCID);
    for (Uint32 list : {0x2A62D001u, 0x2A62D002u, 0x2A62D003u, 0x2A62D004u})
        EXPECT_LT(Property(list).mCount, 1) << std::hex << list;
    EXPECT_EQ(Property(0x2A62D005).mDisplayKind, kVYRColorValueFormatterCID);
    EXPECT_EQ(Property(0x2A62D005).mDefaultValue.GetType(), 0x8002);
    EXPECT_EQ(Property(0x2A62D005).mDefaultValue.GetCount(), 3u);
    // Counts entries and not lines: a line that also names a cohort group gives two.
    EXPECT_EQ(VYRReadExemplarCategories(file).size(), 3u);
}

TEST(IngredConfigPath, TheFileLiesInTheDataFoldersSysFolder)
{
    // Has to run before the services below exist, because it checks the answer without a
    // file-system service: an empty path and no failure.
    EXPECT_STREQ(VYRIngredConfigPath().ToChar(), "") << "no file-system service";
    cFolderServices services;
    // The folder already ends in a slash, and the result shows that no second one is added.
    services.files->dataDirectory = "/games/varnholt/";
    EXPECT_STREQ(VYRIngredConfigPath().ToChar(), "/games/varnholt/Sys/Ingred.ini");
}
