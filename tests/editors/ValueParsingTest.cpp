/*
 * Checks how text becomes typed values: type names to codes, text to single values and arrays in a
 * cKWVariant, comma-separated fields and key default entries. The tests mostly walk tables of
 * cases and stream the case into the assertion, so that a failure names its row. Types appear as
 * raw codes, an array's being its element's with 0x8000 added. VYRSetVariantFromText is lenient
 * and wraps numbers too big for their type, while VYRIsValueText is the stricter check beside it.
 */
#include "editors/properties/VYRValueParsing.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// The data must come from the same variant's getter for its stored type, since GetCount() alone
// sets how far the copy reads.
template <typename tElement>
std::vector<tElement> _Elements(const cKWVariant& value, const tElement* data)
{
    return std::vector<tElement>(data, data + value.GetCount());
}

// Outer blanks are dropped, but one inside makes "UINT 8" no name at all. UINT64 and FLOAT64 give
// 0 as well, although a cKWVariant can hold such values.
TEST(ValueParsing, TypeNamesIgnoreBlanksAndCase)
{
    const struct
    {
        const char* name;
        Uint16 type;
    } cases[] = {
        {" uint16 ", 4}, {"\tBool", 1},  {"sint64", 9}, {"Float32", 10}, {"STRING", 0x800E},
        {"UINT64", 0},   {"FLOAT64", 0}, {"", 0},       {"UINT 8", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRParsePropertyTypeName(cPXString(c.name)), c.type) << c.name;
}

// A number too big wraps: 300 as type 2 leaves 300 - 256 = 44, and 5000000000 as type 9 leaves
// 5000000000 - 4294967296 = 705032704. Unsigned types take hex digits without 0x, so "12ab" is
// 0x12ab, while "12 ab" ends at the blank and is decimal 12. Signed types do not: "abc" is 0.
TEST(ValueParsing, SingleValuesFollowTheirTypesNumberRules)
{
    const struct
    {
        Uint16 type;
        const char* text;
        Sint64 expected;
    } cases[] = {
        {2, "300", 44},
        {2, "0x1F", 31},
        {4, "12ab", 0x12ab},
        {4, "12 ab", 12},
        {6, "ff", 0xff},
        {6, "-1", 0xffffffff},
        {3, "-129", 127},
        {5, "70000", 4464},
        {7, " -42x", -42},
        {7, "abc", 0},
        {9, "-5000000000", -705032704},
        {9, "5000000000", 705032704},
    };
    for (const auto& c : cases)
    {
        cKWVariant value;
        ASSERT_TRUE(VYRSetVariantFromText(value, c.type, 1, cPXString(c.text))) << c.text;
        EXPECT_EQ(value.GetType(), c.type) << c.text;
        Sint64 read = 0;
        ASSERT_TRUE(value.GetSint64(read));
        // GetSint64 may widen 0xffffffff to -1 or to 4294967295; the cast turns both into the
        // 4294967295 of the table.
        if (c.type == 6)
            read = static_cast<Uint32>(read);
        EXPECT_EQ(read, c.expected) << c.text;
    }
    cKWVariant number;
    ASSERT_TRUE(VYRSetVariantFromText(number, 10, 1, cPXString(" 2.5e1")));
    EXPECT_FLOAT_EQ(*number.GetFloat32Address(), 25.0f);
}

// A word that is neither, such as "no", is false and not refused. Hex counts as a number, so
// "0x10" is true.
TEST(ValueParsing, BoolsAreTrueForAWordBeginningWithTOrANonZeroNumber)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"true", true}, {"T", true},  {"t", true},   {"1", true},
        {"0x10", true}, {"0", false}, {"no", false},
    };
    for (const auto& c : cases)
    {
        cKWVariant value;
        ASSERT_TRUE(VYRSetVariantFromText(value, 1, 1, cPXString(c.text))) << c.text;
        EXPECT_EQ(*value.GetBoolAddress(), c.expected) << c.text;
    }
    cKWVariant list;
    ASSERT_TRUE(VYRSetVariantFromText(list, 1, 3, cPXString("true 0 7")));
    EXPECT_EQ(list.GetType(), 0x8001);
    EXPECT_EQ(_Elements(list, list.GetBoolArray()), (std::vector<bool>{true, false, true}));
}

// Once no blank is left, the elements before the last become 0 and the last takes what remains: "1
// 2" as four gives 1, 0, 0, 2. A negative count asks for an array of its magnitude, so -1 makes an
// array of one where 1 makes a single value.
TEST(ValueParsing, ArrayElementsTakeTheTextUpToEachBlankAndTheLastTheRest)
{
    const struct
    {
        Sint32 count;
        const char* text;
        std::vector<Uint32> expected;
    } cases[] = {
        {4, "1 2", {1, 0, 0, 2}},     {2, "1 2 3", {1, 2}},  {-1, "7", {7}},
        {-3, "\t1  2 3 ", {1, 2, 3}}, {3, "1 2", {1, 0, 2}}, {3, "0x10 ff 9", {16, 255, 9}},
    };
    for (const auto& c : cases)
    {
        cKWVariant value;
        ASSERT_TRUE(VYRSetVariantFromText(value, 6, c.count, cPXString(c.text))) << c.text;
        EXPECT_EQ(value.GetType(), 0x8006) << c.text;
        EXPECT_EQ(_Elements(value, value.GetUint32Array()), c.expected) << c.text;
    }
}

// INT_MIN is among the counts because its magnitude does not fit a Sint32. A refusal must leave
// the old value, here 99, in place.
TEST(ValueParsing, RefusesEmptyTextsTypesWithoutReadersAndHugeCounts)
{
    const struct
    {
        Uint16 type;
        Sint32 count;
        const char* text;
    } cases[] = {
        {6, 1, ""},        {6, 1, " \t"},   {8, 1, "1"},
        {11, 1, "1"},      {0, 1, "1"},     {6, 0x7fffffff, "1"},
        {6, INT_MIN, "1"}, {2, -5000, "1"}, {6, static_cast<Sint32>(kVYRMaxValueCount + 1), "1"},
    };
    for (const auto& c : cases)
    {
        cKWVariant value(Uint32{99});
        EXPECT_FALSE(VYRSetVariantFromText(value, c.type, c.count, cPXString(c.text)))
            << c.type << " " << c.count << " '" << c.text << "'";
        EXPECT_EQ(*value.GetUint32Address(), 99u);
    }
    cKWVariant largest;
    EXPECT_TRUE(
        VYRSetVariantFromText(largest, 2, static_cast<Sint32>(kVYRMaxValueCount), cPXString("1")));
    EXPECT_EQ(largest.GetCount(), static_cast<Uint32>(kVYRMaxValueCount));
    // A string keeps its text as it stands, blanks and all.
    cKWVariant text;
    ASSERT_TRUE(VYRSetVariantFromText(text, 0x800E, 1, cPXString("  a, b ")));
    cPXString read;
    text.GetString(read);
    EXPECT_STREQ(read.ToChar(), "  a, b ");
}

// The call cuts the field off the line it is given. If no comma follows an unquoted field, the
// line keeps its text: "last" would come back on each read, so a caller cannot loop until the line
// is empty.
TEST(ValueParsing, CsvFieldsMayBeQuotedToHoldCommas)
{
    const struct
    {
        const char* line;
        const char* field;
        const char* rest;
    } cases[] = {
        {"  one, two", "one", " two"},
        {"\"a, b\" , c", "a, b", " c"},
        {"\"a, b\"", "a, b", ""},
        {"\"open, no close", "", "open, no close"},
        {"last", "last", "last"},
        {",x", ",x", ",x"},
        {"   ", "", ""},
    };
    for (const auto& c : cases)
    {
        cPXString line(c.line);
        EXPECT_STREQ(VYRReadCsvField(line).ToChar(), c.field) << c.line;
        EXPECT_STREQ(line.ToChar(), c.rest) << c.line;
    }
}

// The first number is the display property, the rest the key's type, group and instance. A blank
// entry registers no defaults.
TEST(ValueParsing, KeyTableDefaultsGiveTheDisplayIdAndTheKeyInValueOrder)
{
    VYRReadResKeyDefaultsEntry(cPXString("0x4000"), cPXString(" 0x20 0x6534284a 0x100 7"));
    VYRReadResKeyDefaultsEntry(cPXString("0x4001"), cPXString("   "));
    sVYRResKeyDefaults defaults;
    ASSERT_TRUE(VYRGetIngredConfig().GetResKeyDefaults(0x4000, defaults));
    EXPECT_EQ(defaults.displayPropertyId, 0x20u);
    EXPECT_EQ(defaults.key, (cKWPersistResourceKey{0x6534284a, 0x100, 7}));
    EXPECT_FALSE(VYRGetIngredConfig().GetResKeyDefaults(0x4001, defaults));
}

} // namespace

// Here "256" is refused for a Uint8 instead of wrapping, and so is 1e39, as a Float32 ends near
// 3.4e38. Hex is taken by its bits: 0xff fits a Sint8 as -1, though 128 does not.
TEST(ValueParsing, AFieldsTextIsAValueOnlyWhenItFitsItsType)
{
    const struct
    {
        Uint16 type;
        const char* text;
        bool value;
    } cases[] = {
        {cKWVariant::kTypeFloat32, "2.5", true},
        {cKWVariant::kTypeFloat32, " -1e3 ", true},
        {cKWVariant::kTypeFloat32, "NaN", false},
        {cKWVariant::kTypeFloat32, "inf", false},
        {cKWVariant::kTypeFloat32, "1e400", false},
        {cKWVariant::kTypeFloat32, "1e39", false},
        {cKWVariant::kTypeFloat32, "0x10", false},
        {cKWVariant::kTypeFloat32, "", false},
        {cKWVariant::kTypeUint32, "4294967295", true},
        {cKWVariant::kTypeUint32, "0xFFFFFFFF", true},
        {cKWVariant::kTypeUint32, "4294967296", false},
        {cKWVariant::kTypeUint32, "12 apples", false},
        {cKWVariant::kTypeUint32, "-1", true},
        {cKWVariant::kTypeUint32, "text", false},
        {cKWVariant::kTypeUint8, "255", true},
        {cKWVariant::kTypeUint8, "256", false},
        {cKWVariant::kTypeSint8, "-128", true},
        {cKWVariant::kTypeSint8, "128", false},
        {cKWVariant::kTypeSint8, "0xff", true},
        {cKWVariant::kTypeSint32, "-2147483649", false},
        {cKWVariant::kTypeSint64, "-9223372036854775808", true},
        {cKWVariant::kTypeBool, "True", true},
        {cKWVariant::kTypeBool, "maybe", false},
        {cKWVariant::kTypeString, "anything, 1e400", true},
        {cKWVariant::kTypeUint32 | cKWVariant::kTypeArray, "7", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRIsValueText(c.type, c.text), c.value) << c.type << " \"" << c.text << "\"";
}
