/*
 * Pins down the Thai character classes and the three rules built on them: which characters are
 * combining marks, how many units form one cluster, and whether a typed character may follow the
 * previous one. The first test fixes the class of each character in the block 0x0E00 to 0x0E7F.
 * The others run tables of short sequences, so a changed class can also show up as a wrong cluster
 * length or input decision.
 */
#include "util/PXThai.h"

#include <gtest/gtest.h>

#include <string>

TEST(Thai, EveryCharacterOfTheBlockHasItsClass)
{
    struct Range
    {
        Uint16 first;
        Uint16 last;
        Uint32 cls;
    };
    const Range ranges[] = {
        {0x0E00, 0x0E00, 0},  {0x0E01, 0x0E23, 1},  {0x0E24, 0x0E24, 5},  {0x0E25, 0x0E25, 1},
        {0x0E26, 0x0E26, 5},  {0x0E27, 0x0E2E, 1},  {0x0E2F, 0x0E2F, 17}, {0x0E30, 0x0E30, 3},
        {0x0E31, 0x0E31, 14}, {0x0E32, 0x0E33, 3},  {0x0E34, 0x0E34, 13}, {0x0E35, 0x0E35, 15},
        {0x0E36, 0x0E36, 14}, {0x0E37, 0x0E37, 15}, {0x0E38, 0x0E38, 6},  {0x0E39, 0x0E39, 7},
        {0x0E3A, 0x0E3A, 8},  {0x0E3B, 0x0E3E, 0},  {0x0E3F, 0x0E3F, 17}, {0x0E40, 0x0E44, 2},
        {0x0E45, 0x0E45, 4},  {0x0E46, 0x0E46, 17}, {0x0E47, 0x0E47, 11}, {0x0E48, 0x0E4B, 9},
        {0x0E4C, 0x0E4D, 10}, {0x0E4E, 0x0E4E, 12}, {0x0E4F, 0x0E4F, 17}, {0x0E50, 0x0E59, 16},
        {0x0E5A, 0x0E5B, 17}, {0x0E5C, 0x0E7F, 0},
    };
    // Holds the code point the next row must start with, so a gap or overlap in the table fails
    // instead of leaving characters unchecked.
    Uint32 next = 0x0E00;
    for (const Range& r : ranges)
    {
        ASSERT_EQ(r.first, next);
        for (Uint32 c = r.first; c <= r.last; ++c)
            EXPECT_EQ(PXThaiCharClass(static_cast<Uint16>(c)), r.cls) << std::hex << c;
        next = r.last + 1u;
    }
    ASSERT_EQ(next, 0x0E80u);
    EXPECT_EQ(PXThaiCharClass(u'A'), 0u);
    EXPECT_EQ(PXThaiCharClass(0x0E80), 0u);
    EXPECT_EQ(PXThaiCharClass(0x0DFF), 0u);
    EXPECT_FALSE(PXIsThaiChar(0x0DFF));
    // Membership goes by the block alone: 0x0E00 and 0x0E7F count as Thai although their class is
    // 0.
    EXPECT_TRUE(PXIsThaiChar(0x0E00));
    EXPECT_TRUE(PXIsThaiChar(0x0E7F));
    EXPECT_FALSE(PXIsThaiChar(0x0E80));
    // The low 16 bits are 0x0E01, a Thai consonant, so this fails if the argument is ever narrowed
    // to 16 bits.
    EXPECT_FALSE(PXIsThaiChar(0x10E01));
}

TEST(Thai, CombiningMarksAreTheStackingClasses)
{
    for (Uint32 c = 0x0E00; c <= 0x0E7F; ++c)
    {
        const Uint32 cls = PXThaiCharClass(static_cast<Uint16>(c));
        // The expected value is a range check, so the mark classes must stay numbered without a
        // gap, and no other class may be placed between the two limits.
        EXPECT_EQ(PXIsThaiCombiningMark(c), cls >= kPXThaiBelowVowel1 && cls <= kPXThaiAboveVowel3)
            << std::hex << c;
    }
}

TEST(Thai, ClusterLengths)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        Uint32 count; // units the function may look at
        Uint32 length;
    };
    // A cluster is a consonant, up to two marks and an optional 0x0E33, hence at most 4 units. In
    // "vowel and tone" the consonant takes two marks and the next consonant ends it, giving 3; in
    // "third mark" the last 0x0E48 is left over. Other starting characters stand alone with length
    // 1, and only a count of 0 gives 0.
    const Case cases[] = {
        {"empty", u"", 0, 0},
        {"latin", u"ab", 2, 1},
        {"consonant", u"\u0E01\u0E02", 2, 1},
        {"consonant and vowel above", u"\u0E01\u0E34", 2, 2},
        {"vowel and tone", u"\u0E01\u0E34\u0E48\u0E07", 4, 3},
        {"sara am", u"\u0E01\u0E33", 2, 2},
        {"tone and sara am", u"\u0E19\u0E49\u0E33", 3, 3},
        {"longest cluster", u"\u0E01\u0E34\u0E49\u0E33\u0E01", 5, 4},
        {"third mark", u"\u0E01\u0E48\u0E48\u0E48", 4, 3},
        {"count cuts the cluster", u"\u0E01\u0E34\u0E48", 2, 2},
        {"leading vowel stands alone", u"\u0E40\u0E01", 2, 1},
        {"following vowel stands alone", u"\u0E32\u0E01", 2, 1},
        {"mark after latin stays apart", u"a\u0E48", 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // char16_t is a type of its own, so the text is copied into Uint16 units before its
        // pointer is passed.
        const std::basic_string<Uint16> units(c.text.begin(), c.text.end());
        EXPECT_EQ(PXThaiClusterLength(units.data(), c.count), c.length);
    }
}

TEST(Thai, InputSequenceCheck)
{
    struct Case
    {
        const char* name;
        // Zero means that nothing comes before the typed character.
        Uint16 previous;
        Uint16 typed;
        bool basic;  // allowed in mode 0
        bool strict; // allowed in strict mode
    };
    // Strict mode turns down two pairs that mode 0 accepts: a second leading vowel, and 0x0E32
    // after a space. The start of the text is not treated like a space, since 0x0E32 is allowed
    // there in both modes, but a tone needs something to sit on and is refused in either place.
    // Typed characters of class 0, such as Latin letters or 0x0E3B, pass even after a tone.
    const Case cases[] = {
        {"tone on consonant", 0x0E01, 0x0E48, true, true},
        {"vowel below consonant", 0x0E01, 0x0E38, true, true},
        {"tone on vowel below", 0x0E38, 0x0E48, true, true},
        {"tone on vowel above", 0x0E34, 0x0E48, true, true},
        {"thanthakhat on sara i", 0x0E34, 0x0E4C, true, true},
        {"sara am after tone", 0x0E49, 0x0E33, true, true},
        {"sara aa after tone", 0x0E48, 0x0E32, true, true},
        {"leading vowel after sara a", 0x0E30, 0x0E40, true, true},
        {"consonant after leading vowel", 0x0E40, 0x0E01, true, true},
        {"lakkhangyao after ru", 0x0E24, 0x0E45, true, true},
        {"mai yamok after sara aa", 0x0E32, 0x0E46, true, true},
        {"two tones", 0x0E48, 0x0E49, false, false},
        {"vowel above on vowel below", 0x0E38, 0x0E34, false, false},
        {"tone on following vowel", 0x0E32, 0x0E48, false, false},
        {"tone on leading vowel", 0x0E40, 0x0E48, false, false},
        {"tone after space", u' ', 0x0E48, false, false},
        {"tone at the start", 0, 0x0E48, false, false},
        {"tone after digit", 0x0E51, 0x0E48, false, false},
        {"two leading vowels", 0x0E40, 0x0E40, true, false},
        {"sara aa after space", u' ', 0x0E32, true, false},
        {"sara aa at the start", 0, 0x0E32, true, true},
        {"latin after anything", 0x0E40, u'a', true, true},
        {"latin after tone", 0x0E48, u'1', true, true},
        {"unassigned thai", 0x0E48, 0x0E3B, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The typed character is the first argument and the previous one the second, the reverse
        // of the table's order.
        EXPECT_EQ(PXThaiInputCheck(c.typed, c.previous, 0) != 0, c.basic);
        EXPECT_EQ(PXThaiInputCheck(c.typed, c.previous, 1) != 0, c.strict);
    }
}
