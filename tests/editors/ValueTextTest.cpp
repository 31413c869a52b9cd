/*
 * Checks the text shown for a property's value. PropertyValueText looks up the property's
 * description, which may name a printf format, a map of value names or a formatter class, and
 * shows the plain text of the value's type where none of these applies. The descriptions come from
 * kValueTextConfig, which each fixture loads into the configuration shared by the whole program.
 * Texts for resource keys also need a resource manager: PropertyValueTexts gives it a segment in
 * memory, FileNameTexts a real folder, because only files on disk have names to show.
 */
#include "editors/properties/PropertyValueText.h"
#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/cVYRColorValueFormatter.h"
#include "editors/properties/cVYREditorCOMDirector.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "tests/util/TestFolder.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Value kinds of the descriptions below.
constexpr const char* kValueTextConfig = R"([Aliases]
Names8 = 0x67C3501E
Names32 = 0xA73A2F21

[Properties]
0x10 = UINT8, 1, 0, 0, Units, Help, 0, "%d units", x
0x11 = UINT32, 0, 0, 0, Empty, Help, 0, "%d", x
0x12 = UINT8, -1, 0, 0, Named, Help, 0, Names8,
0x13 = UINT32, -1, 0, 0, Named32, Help, 0, Names32_0x00000099,
0x14 = UINT8, -1, 0, 0, Colour, Help, 0, 0xA73B81F0,
0x15 = UINT32, -1, 0, 0, Exemplar, Help, 0, 0xC77C3528,
0x16 = UINT32, -1, 0, 0, Text, Help, 0, 0xC73B723F,
0x17 = UINT32, -1, 0, 0, File, Help, 0, 0x68727736,
0x18 = UINT32, -1, 0, 0, NoClass, Help, 0, 0x12121212,
0x19 = UINT32, 0, 0, 0, Table, "Help, long", 0xE8DDA013, 0,
0x1A = UINT32, -1, 0, 0, List, Help, 0x4711, 0,
0x1B = STRING, 1, "", 0, Quote, Help, 0, "<%s>", x

[Uint8ValueMap_0x00000012]
1 = One

[Uint32ValueMap_0x00000099]
0x10000 = Wide
)";

// The output starts as "before", so a call that leaves it untouched can be told from one that
// clears it.
std::string _Text(Uint32 id, const cKWVariant& value)
{
    cPXString out("before");
    PropertyValueText(id, value, out);
    return out.ToChar();
}

// The type is the full array code, 0x8000 included. The elements must have the size that code
// implies, since SetArray gets only a pointer and a count; Uint8 under 0x8001 is how a test puts a
// 5 into a bool array.
template <typename tElement>
cKWVariant _Array(Uint16 type, std::initializer_list<tElement> elements)
{
    cKWVariant value;
    value.SetArray(type, std::data(elements), static_cast<Uint32>(elements.size()));
    return value;
}

// A key value is three Uint32 in the order type, group, instance, while the texts print the group
// first.
cKWVariant _Key(Uint32 type, Uint32 group, Uint32 instance)
{
    return _Array<Uint32>(0x8006, {type, group, instance});
}

// The editors' configuration and the editors' classes in the object factory, with a resource
// manager over an in-memory segment.
class PropertyValueTexts : public ::testing::Test
{
protected:
    // Runs once before the suite's first test; the tests only read the configuration afterwards.
    static void SetUpTestSuite()
    {
        cPXIniFile file;
        ASSERT_TRUE(file.SetText(cPXString(kValueTextConfig)));
        VYRGetIngredConfig().Load(file);
    }
    // The text factory is registered because the key tests read a text resource through the
    // manager.
    PropertyValueTexts()
    {
        KWGetCOMDirector()->AddDirector(GetEditorCOMDirector());
        KWSetCOM(&com);
        services.manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                          textFactory);
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while com
    // still exists.
    ~PropertyValueTexts() override { KWSetCOM(nullptr); }

    cExemplarServices services;
    cKWCOM com;
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
};

} // namespace

TEST_F(PropertyValueTexts, PlainTextsFollowTheValuesType)
{
    cKWVariant empty32 = _Array<Uint32>(0x8006, {});
    cKWVariant emptyText("");
    cKWVariant sint64(Sint64{-5000000000});
    cKWVariant sint32(Sint32{-5});
    cKWVariant uint16;
    uint16.SetUint16(0x2a);
    cKWVariant float32(Float32{1.5f});
    cKWVariant float64(Float64{2.0});
    cKWVariant uint64(Uint64{3});
    cKWVariant character;
    character.SetChar('x');
    const struct
    {
        Uint32 id;
        cKWVariant value;
        const char* text;
    } cases[] = {
        {0x11, empty32, "<empty list>"},
        {0x999, emptyText, ""},
        {0x999, uint16, "0x002A"},
        {0x999, _Array<Uint32>(0x8006, {1, 2}), "0x00000001, 0x00000002"},
        {0x999, _Array<bool>(0x8001, {true, false, true}), "True, False, True"},
        // A bool array read from a file may hold any byte.
        {0x999, _Array<Uint8>(0x8001, {5, 0}), "True, False"},
        {0x999, sint32, "-5"},
        {0x999, sint64, "-5000000000"},
        {0x999, _Array<Sint64>(0x8009, {std::numeric_limits<Sint64>::min(), 1}),
         "-9223372036854775808, 1"},
        {0x999, float32, "1.500000"},
        {0x999, character, "x"},
        {0x999, float64, "???"},
        {0x999, uint64, "???"},
        {0x999, _Array<Uint64>(0x8008, {1}), "???"},
        {0x999, _Array<char>(0x800C, {'a'}), "???"},
        {0x999, _Array<Sint8>(0x8003, {-1, 2}), "-1, 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_Text(c.id, c.value), c.text) << c.text;
}

TEST_F(PropertyValueTexts, DescriptionsChooseFormatsNamesAndFormatters)
{
    cKWVariant seven;
    seven.SetUint8(7);
    cKWVariant text("abc");
    const struct
    {
        Uint32 id;
        cKWVariant value;
        const char* text;
    } cases[] = {
        {0x10, seven, "7 units"},
        {0x10, _Array<Uint8>(0x8002, {1, 2}), "1 units, 2 units"},
        {0x1B, text, "<abc>"},
        {0x12, _Array<Uint8>(0x8002, {1, 2}), "One, ???"},
        // A shared map named by its id.
        {0x13, _Array<Uint32>(0x8006, {0x10000, 3}), "Wide, ???"},
        {0x12, _Array<Uint32>(0x8006, {1}), "0x00000001"},
        {0x14, _Array<Uint8>(0x8002, {1, 2, 3}), "Color: R:1 G:2 B:3"},
        {0x14, _Array<Uint8>(0x8002, {255, 128, 0}), "Color: R:255 G:128 B:0"},
        // Values the colour cannot be read from show their plain text.
        {0x14, _Array<Uint8>(0x8002, {1, 2}), "0x01, 0x02"},
        {0x14, _Array<Uint32>(0x8006, {1, 2, 3}), "0x00000001, 0x00000002, 0x00000003"},
        {0x18, _Array<Uint32>(0x8006, {4}), "0x00000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_Text(c.id, c.value), c.text) << c.text;
}

// A printf call trusts its format, so a conversion that does not match the one argument passed
// would be undefined behaviour. That rules out "%d" for a Sint64, "%*d", which takes its width
// from a second argument, and "%n", which writes through a pointer. "%%" takes no argument and
// does not count as a conversion.
TEST_F(PropertyValueTexts, FormatsFromTheFileMustHaveOneFittingConversion)
{
    const struct
    {
        const char* format;
        Uint16 type;
        bool fits;
    } cases[] = {
        {"%d units", 2, true},  {"100%% %x", 6, true}, {"%5.2f", 10, true},
        {"<%s>", 0x800E, true}, {"%s", 2, false},      {"%n", 2, false},
        {"%d %d", 2, false},    {"%ld", 7, false},     {"%*d", 2, false},
        {"%f", 6, false},       {"%d", 10, false},     {"no conversion", 2, false},
        {"%%", 2, false},       {"%d", 9, false},      {"%", 2, false},
        {"%d", 0x8001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRIsFormatForType(c.format, c.type), c.fits) << c.format << " " << c.type;
    cKWVariant seven;
    seven.SetUint8(7);
    // The first three do not fit a Uint8 and must give the plain "0x07"; the last shows that "%%"
    // still prints as one percent sign.
    const cPXString reads("%s"), writes("%n"), two("%d %d"), percent("100%% %d");
    const std::pair<const cPXString*, const char*> formatted[] = {
        {&reads, "0x07"}, {&writes, "0x07"}, {&two, "0x07"}, {&percent, "100% 7"}};
    for (const auto& [format, text] : formatted)
    {
        cPXString out;
        VYRPlainValueText(seven, format, out);
        EXPECT_STREQ(out.ToChar(), text) << format->ToChar();
    }
}

// The expected address is read back from the variant, not from exemplar.get(), because a base
// class pointer may differ from the object's own address. Two digits a byte make 16 on a 64-bit
// platform.
TEST_F(PropertyValueTexts, AnObjectShowsItsWholeAddress)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    cKWVariant value(static_cast<cIKWUnknown*>(static_cast<cIKWExemplar*>(exemplar.get())));
    char expected[64];
    std::snprintf(
        expected, sizeof(expected), "Unk. ptr: 0x%0*llX", static_cast<int>(sizeof(void*) * 2),
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value.GetUnknown())));
    EXPECT_EQ(_Text(0x999, value), expected);
}

// The wording tells the failures apart: "Invalid" for a key with no resource behind it, "Missing
// Debug Name" for an exemplar that is found but has no name property.
TEST_F(PropertyValueTexts, KeyTextsNameTheResourceOrTheKey)
{
    const cKWPersistResourceKey named = ExemplarKey(1), unnamed = ExemplarKey(2);
    services.segment->Put(named, BinaryRecord("EQZB1###", {}, 0, {}));
    services.segment->Put(unnamed, BinaryRecord("EQZB1###", {}, 0, {}));
    const cKWVariant name("Park");
    // The stored record stays without a name. It is added to the object the manager hands out, so
    // "Park" appears only if the formatter's own lookup gets that same object.
    services.GetExemplar(named)->GetPropertySet()->AddPropertyValue(0xFAE2411E, &name, false);
    services.segment->Put({kKWTextResourceType, 5, 6}, TextBytes("Hello"));
    const struct
    {
        Uint32 id;
        cKWVariant value;
        const char* text;
    } cases[] = {
        {0x15, _Key(named.type, named.group, named.instance), "Park"},
        {0x15, _Key(unnamed.type, unnamed.group, unnamed.instance),
         "Missing Debug Name Exemplar Res Key: G:00000100 T:6534284A I:00000002"},
        {0x15, _Key(kKWExemplarType, 0x100, 3),
         "Invalid Exemplar Res Key: G:00000100 T:6534284A I:00000003"},
        {0x16, _Key(kKWTextResourceType, 5, 6), "Hello"},
        {0x16, _Key(kKWTextResourceType, 5, 7),
         "Invalid String Res key: G:00000005 T:2026960B I:00000007"},
        // Too short to hold a key: the plain text, nothing read past the value.
        {0x15, _Array<Uint32>(0x8006, {1, 2}), "0x00000001, 0x00000002"},
        {0x16, _Array<Uint8>(0x8002, {1, 2, 3}), "0x01, 0x02, 0x03"},
        {0x17, _Array<Uint32>(0x8006, {1}), "0x00000001"},
        // The group names no segment: the text stays as it was.
        {0x17, _Key(1, 0x77, 2), "before"},
        // The in-memory segment has no file names.
        {0x17, _Key(1, 1, 2), "G:00000001 T:00000001 I:00000002"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_Text(c.id, c.value), c.text) << c.text;
}

// An id without a description is shown as eight hex digits. A count of -1 or 0 makes a variable
// list, as for 0x1A and 0x11, but 0x19 is none despite its count of 0, and an unknown id is none
// either.
TEST_F(PropertyValueTexts, PropertyIdsShowTheirNamesAndHelp)
{
    cPXString text;
    VYRPropertyIdText(0x12AB, text);
    EXPECT_STREQ(text.ToChar(), "0x000012AB");
    VYRPropertyIdText(0x10, text);
    EXPECT_STREQ(text.ToChar(), "Units");
    EXPECT_TRUE(VYRPropertyHelpText(0x19, text));
    EXPECT_STREQ(text.ToChar(), "Help, long");
    // The text still holds "Help, long" here, so the empty string below shows that a failed lookup
    // clears it.
    EXPECT_FALSE(VYRPropertyHelpText(0x12AB, text));
    EXPECT_STREQ(text.ToChar(), "");
    const std::pair<Uint32, bool> lists[] = {
        {0x1A, true}, {0x11, true}, {0x19, false}, {0x10, false}, {0x12AB, false}};
    for (const auto& [id, variable] : lists)
        EXPECT_EQ(VYRIsVariableListProperty(id), variable) << std::hex << id;
}

namespace
{

// A loose-file folder registered with the resource manager as segment 0x1234.
class FileNameTexts : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        std::filesystem::create_directories(PathOf("files"));
        KWFrameWork()->AddSystemService(manager);
        manager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, exemplarFactory);
    }
    // Undoes SetUp in reverse, with the manager shut down before it is removed from the framework.
    void TearDown() override
    {
        manager->Shutdown();
        KWFrameWork()->RemoveSystemService(manager);
        cTestFolder::TearDown();
    }
    // Call this after writing the files, as ScanFolder picks up what the folder holds at that
    // moment. The type rule files ".dat" under the exemplar type, and 0x1234 is the group that a
    // key needs to reach this segment. The configuration is loaded here too, so the descriptions
    // are there when this suite runs alone.
    void AddFolder()
    {
        const cPXString path(PathOf("files/").c_str());
        ASSERT_TRUE(segment->Init(0x1234, &path, 0));
        segment->AddTypeRule(kKWExemplarType, cPXString("dat"));
        segment->ScanFolder();
        ASSERT_TRUE(manager->AddSegment(segment->GetDBSegment()));
        cPXIniFile file;
        ASSERT_TRUE(file.SetText(cPXString(kValueTextConfig)));
        VYRGetIngredConfig().Load(file);
    }

    // Declared first and so destroyed last, after the manager, the factory and the segment.
    cFolderServices services;
    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cKWExemplarFactory> exemplarFactory{new cKWExemplarFactory};
    cKWRefPtr<cKWDBSegmentDirectoryFiles> segment{new cKWDBSegmentDirectoryFiles};
};

} // namespace

// The instance is read from the eight hex digits that lead the file name: 00001234_house.dat is
// found as 0x1234 and shown as "house.dat". The content "x" is no exemplar record, so the text
// rests on the name alone.
TEST_F(FileNameTexts, NamesLeadingWithTheirIdShowWithoutIt)
{
    WriteFile("files/00001234_house.dat", "x");
    WriteFile("files/abcdef01_house.dat", "x");
    AddFolder();
    const struct
    {
        Uint32 instance;
        const char* text;
    } cases[] = {
        {0x1234, "house.dat"},
        // A name that begins with a letter is shown whole.
        {0xabcdef01, "abcdef01_house.dat"},
        {0x99, "Missing Res Key: G:00001234 T:6534284A I:00000099"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_Text(0x17, _Key(kKWExemplarType, 0x1234, c.instance)), c.text) << c.text;
}
