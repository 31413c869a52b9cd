/*
 * Checks where PXNextBreakLength lets a line of UTF-16 text break. Segments calls it repeatedly,
 * each time from the end of the previous segment, and the table compares the resulting pieces with
 * the expected ones. Further tests cover counts that cut the text short, and check that breaks in
 * Thai text fall on the cluster ends that PXThaiClusterLength reports.
 */
#include "util/PXLineBreak.h"
#include "util/PXThai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Units = std::basic_string<Uint16>;

// char16_t and Uint16 are distinct types even at the same width, so the units are copied rather
// than the pointer being cast.
Units ToUnits(const std::u16string& text)
{
    return Units(text.begin(), text.end());
}

// The text cut into its break segments, each found from where the one before ended.
std::vector<std::u16string> Segments(const std::u16string& text)
{
    const Units units = ToUnits(text);
    std::vector<std::u16string> segments;
    for (Uint32 at = 0; at < units.size();)
    {
        const Uint32 length =
            PXNextBreakLength(units.data() + at, static_cast<Uint32>(units.size()) - at);
        // The check records a zero length but does not stop the test, so the break below is what
        // keeps the loop from running forever.
        EXPECT_GE(length, 1u);
        if (length == 0)
            break;
        segments.push_back(text.substr(at, length));
        at += length;
    }
    return segments;
}

} // namespace

TEST(LineBreak, SegmentsOfMixedText)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> segments;
    };
    // Joined together, the segments give back the whole text: spaces stay at the end of the
    // segment before them, and a line feed or a CR LF pair stands alone. A hyphen allows a break
    // after it, except before a digit as in "10-20", and a double hyphen breaks only after its
    // second mark. Closing marks and small kana cling to what precedes them and opening brackets
    // to what follows, so a comma and then a bracket split between the two.
    const Case cases[] = {
        {"two words", u"hello world", {u"hello ", u"world"}},
        {"spaces stay with the word", u"hello   world ", {u"hello   ", u"world "}},
        {"leading spaces", u"  lead", {u"  ", u"lead"}},
        {"other break spaces", u"a\u2003b\u200Bc", {u"a\u2003", u"b\u200B", u"c"}},
        {"line feed", u"a\nb", {u"a", u"\n", u"b"}},
        {"carriage return and line feed", u"a \r\nb", {u"a ", u"\r\n", u"b"}},
        {"two line feeds", u"\n\n", {u"\n", u"\n"}},
        {"hyphen", u"well-known fact", {u"well-", u"known ", u"fact"}},
        {"numbers keep their minus", u"-5 and 10-20", {u"-5 ", u"and ", u"10-20"}},
        {"double hyphen", u"a--b", {u"a--", u"b"}},
        {"spaced dash", u"a - b", {u"a ", u"- ", u"b"}},
        {"en dash", u"1990\u2013x", {u"1990\u2013", u"x"}},
        {"closing punctuation after a space", u"Hello !", {u"Hello !"}},
        {"brackets", u"(see) it", {u"(see) ", u"it"}},
        {"no-break space", u"a\u00A0b c", {u"a\u00A0b ", u"c"}},
        {"combining mark stays with its letter", u"e\u0301-x", {u"e\u0301-", u"x"}},
        {"ideographs", u"日本語", {u"日", u"本", u"語"}},
        {"ideographic full stop", u"漢字。次", {u"漢", u"字。", u"次"}},
        {"corner brackets", u"「漢」字", {u"「漢」", u"字"}},
        {"comma before bracket", u"字、「字", {u"字、", u"「字"}},
        {"small kana", u"ちょっと", {u"ちょっ", u"と"}},
        {"prolonged sound mark", u"カード", {u"カー", u"ド"}},
        {"hangul", u"한국", {u"한", u"국"}},
        {"latin around ideographs", u"ab日本cd", {u"ab", u"日", u"本", u"cd"}},
        {"ideographs then a word", u"日本 word", {u"日", u"本 ", u"word"}},
        {"surrogate pairs", u"\U00020000\U00020001", {u"\U00020000", u"\U00020001"}},
        {"thai before a leading vowel", u"ไปเที่ยว", {u"ไป", u"เที่ยว"}},
        {"thai after a following vowel", u"ภาษาไทย", {u"ภา", u"ษา", u"ไทย"}},
        {"thai word without vowels", u"สวัสดี", {u"สวัสดี"}},
        {"thai sara am cluster", u"น้ำไหล", {u"น้ำ", u"ไหล"}},
        {"thai mai yamok", u"ช้าๆ ไป", {u"ช้าๆ ", u"ไป"}},
        {"thai between words", u"Thai ไทย text", {u"Thai ", u"ไทย ", u"text"}},
        {"thai next to latin", u"abcไทย", {u"abcไทย"}},
        {"thai next to ideographs", u"ไทย日本", {u"ไทย", u"日", u"本"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Segments(c.text), c.segments) << c.name;
}

TEST(LineBreak, LengthsAtTheEdges)
{
    // An opening bracket normally holds on to the next character, yet alone it must still give 1
    // so that callers advance. With a count of 0 the result is 0.
    const Units one = ToUnits(u"(");
    EXPECT_EQ(PXNextBreakLength(one.data(), 0), 0u);
    EXPECT_EQ(PXNextBreakLength(one.data(), 1), 1u);
    // The count hides the line feed, so the carriage return must be measured alone without looking
    // past the end.
    const Units cr = ToUnits(u"\r\n");
    EXPECT_EQ(PXNextBreakLength(cr.data(), 1), 1u);
    const Units pair = ToUnits(u"\U00020000");
    EXPECT_EQ(PXNextBreakLength(pair.data(), 1), 1u); // a cut pair is one unit
    // The surrogates are in the wrong order and form no pair; they count as two ordinary units
    // with no break between them.
    const Units lone = ToUnits(u"\xDC00\xD800");
    EXPECT_EQ(PXNextBreakLength(lone.data(), 2), 2u);
}

TEST(LineBreak, NeverSplitsAThaiCluster)
{
    const std::u16string texts[] = {
        u"กิ่งไม้ใหญ่เกิดขึ้นที่นี่",
        u"น้ำใจไมตรีของคนไทยทำให้เรามีความสุข",
        u"ก่่่เเาา่ะำ",
    };
    for (const std::u16string& text : texts)
    {
        const Units units = ToUnits(text);
        const Uint32 count = static_cast<Uint32>(units.size());
        // Holds the offset just past each cluster, the end of the text included, so the final
        // break finds its match too.
        std::vector<Uint32> clusterEnds;
        for (Uint32 at = 0; at < count;)
        {
            at += PXThaiClusterLength(units.data() + at, count - at);
            clusterEnds.push_back(at);
        }
        Uint32 breaks = 0;
        for (Uint32 at = 0; at < count; ++breaks)
        {
            at += PXNextBreakLength(units.data() + at, count - at);
            EXPECT_NE(std::find(clusterEnds.begin(), clusterEnds.end(), at), clusterEnds.end())
                << at;
        }
        // Taking the whole text as one segment would also end on a cluster boundary, so more than
        // one segment is required.
        EXPECT_GT(breaks, 1u);
    }
}
