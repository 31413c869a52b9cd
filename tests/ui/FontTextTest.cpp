/*
 * Checks how a font turns encoded text into UTF-16 units, shapes Thai marks, and decodes or
 * searches text character by character. The tests set the encoding first, because the font keeps
 * it and reads the next text by it: 16 takes a length in units, 8 and 1252 take bytes. Prepared
 * then runs PrepareText and copies the result out for comparison with the expected units.
 */
#include "ui/fonts/KWThaiShaping.h"
#include "ui/fonts/cKWFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using cUnits = std::vector<Uint16>;

class FontText : public ::testing::Test
{
protected:
    void SetUp() override { font->AddRef(); }
    void TearDown() override { font->Release(); }

    cUnits Prepared(const void* text, Uint32 length, bool positions = false)
    {
        const Uint16* out = nullptr;
        Uint32 count = 0;
        font->PrepareText(text, length, &out, &count, 1, positions);
        // Copied at once, since out may point at the caller's own text.
        return cUnits(out, out + count);
    }

    cKWFont* font = new cKWFont;
};

TEST_F(FontText, ThaiMarksTakeTheirPresentationForms)
{
    // Sara am, 0x0E33, splits into 0x0E4D and 0x0E32, with 0x0E4D going ahead of a tone mark
    // already typed. The tone mark 0x0E48 becomes 0xF70A on 0x0E01 but 0xF705 on the tall 0x0E1B,
    // and keeps its code above the vowel in 0x0E01, 0x0E34, 0x0E48.
    const struct
    {
        cUnits in;
        cUnits out;
    } cases[] = {
        {{0x0E01, 0x0E33}, {0x0E01, 0x0E4D, 0x0E32}},
        {{0x0E01, 0x0E48, 0x0E33}, {0x0E01, 0x0E4D, 0x0E48, 0x0E32}},
        {{0x0E1B, 0x0E34}, {0x0E1B, 0xF701}},
        {{0x0E01, 0x0E48}, {0x0E01, 0xF70A}},
        {{0x0E1B, 0x0E48}, {0x0E1B, 0xF705}},
        {{0x0E01, 0x0E34, 0x0E48}, {0x0E01, 0x0E34, 0x0E48}},
        {{0x0E1B, 0x0E34, 0x0E48}, {0x0E1B, 0xF701, 0xF713}},
        {{0x0E0D, 0x0E38}, {0xF70F, 0x0E38}},
        {{0x0E1B, 0x0E38}, {0x0E1B, 0x0E38}},
        {{0x0E1F, 0x0E4C}, {0x0E1F, 0xF709}},
        {{0x0E01, 0x0E40, 0x0E32, 0x0E50}, {0x0E01, 0x0E40, 0x0E32, 0x0E50}},
        {{'a', 'b'}, {'a', 'b'}},
    };
    font->SetEncoding(16);
    for (const auto& c : cases)
    {
        EXPECT_EQ(Prepared(c.in.data(), Uint32(c.in.size())), c.out) << std::hex << c.in[1];
        const std::vector<Uint32> map = font->GetPositionMap();
        // The map stays empty unless positions are asked for, even where a split lengthens the
        // text.
        EXPECT_TRUE(map.empty());
    }
    EXPECT_EQ(ThaiPresentationForm(0x0E38, 1), 0x0E38);
    EXPECT_EQ(ThaiMarkKind(0x0E4C), 3u);
    EXPECT_EQ(ThaiMarkKind(0x0E38), 0u);
}

TEST_F(FontText, SplittingSaraAmRecordsWhereEachUnitCameFrom)
{
    font->SetEncoding(16);
    const cUnits text = {'x', 0x0E01, 0x0E48, 0x0E33, 0x0E01, 0x0E33};
    EXPECT_EQ(Prepared(text.data(), Uint32(text.size()), true),
              (cUnits{'x', 0x0E01, 0x0E4D, 0x0E48, 0x0E32, 0x0E01, 0x0E4D, 0x0E32}));
    // Entries are input indexes, one per output unit and a last one for the end: the 0x0E33 at
    // index 3 gives 3 to both its halves, around the 2 of the tone mark.
    EXPECT_EQ(font->GetPositionMap(), (std::vector<Uint32>{0, 1, 3, 2, 3, 4, 5, 5, 6}));
}

TEST_F(FontText, EncodingsBecomeUtf16AndPlainUtf16IsUsedInPlace)
{
    const cUnits latin = {'a', 'b', 'c'};
    font->SetEncoding(16);
    const Uint16* out = nullptr;
    Uint32 count = 0;
    font->PrepareText(latin.data(), 3, &out, &count, 1, false);
    EXPECT_EQ(out, latin.data());
    EXPECT_EQ(count, 3u);

    const struct
    {
        Uint32 encoding;
        std::string text;
        cUnits units;
    } cases[] = {
        {8, "abc", {'a', 'b', 'c'}},
        {8, "\xc3\xa9t\xc3\xa9", {0xE9, 't', 0xE9}},
        {8, "\xe0\xb8\x81\xe0\xb8\xb3", {0x0E01, 0x0E4D, 0x0E32}},
        {1252, "\x80x", {0x20AC, 'x'}},
        {8, "", {}},
    };
    for (const auto& c : cases)
    {
        font->SetEncoding(c.encoding);
        EXPECT_EQ(Prepared(c.text.data(), Uint32(c.text.size())), c.units) << c.text;
    }
}

TEST_F(FontText, CharactersDecodeOneAtATimeAndFindCharWalksThemAll)
{
    // A cut-off lead byte gives 0xFFFD and uses up one byte, so a walk still moves on; empty text
    // gives 0 and uses none.
    const struct
    {
        Uint32 encoding;
        std::string text;
        Uint16 first;
        Uint32 consumed;
    } cases[] = {
        {8, "\xc3\xa9!", 0xE9, 2}, {8, "A", 'A', 1},          {8, "\xe2\x82\xac", 0x20AC, 3},
        {8, "\xc3", 0xFFFD, 1},    {1252, "\x80", 0x20AC, 1}, {8, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        font->SetEncoding(c.encoding);
        Uint32 consumed = 99;
        EXPECT_EQ(font->DecodeChar(c.text.data(), Uint32(c.text.size()), &consumed), c.first)
            << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }

    font->SetEncoding(8);
    const std::string utf8 = "\xc3\xa9t\xc3\xa9\nx";
    // The result counts bytes, not characters: 2 + 1 + 2 come before the line feed.
    EXPECT_EQ(font->FindChar(utf8.data(), Uint32(utf8.size()), '\n'), 5);
    EXPECT_EQ(font->FindChar(utf8.data(), Uint32(utf8.size()), 'q'), -1);
    font->SetEncoding(16);
    const cUnits units = {'a', 'b', 'c', 'd', '\n', 'e'};
    EXPECT_EQ(font->FindChar(units.data(), Uint32(units.size()), '\n'), 4)
        << "a line feed in the second half of UTF-16 text";
    EXPECT_EQ(font->FindChar(units.data(), 4, '\n'), -1) << "never past the length";
}

} // namespace
