/*
 * Measures text with one opened sample font and compares the results with each other, so that few
 * pixel widths are written down. The fixture makes, opens and releases a font for each test, and
 * its helpers turn a std::string into the pointer and byte count the font's methods take. Expected
 * values for line breaking, rectangles, text boxes and ellipses are themselves built from
 * GetTextWidth, so a change in the summing of advances shows up in several tests at once.
 */
#include "tests/ui/FontSamples.h"
#include "ui/fonts/cKWFont.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class FontMeasure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reference is taken before anything else and given back in TearDown. The path, size
        // and encoding are set before Open, and ASSERT_TRUE ends the test here if the sample can't
        // be opened, as widths of a closed font are 0.
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
    }
    void TearDown() override { font->Release(); }

    Uint32 Width(const std::string& text) { return font->GetTextWidth(text.data(), Len(text)); }
    static Uint32 Len(const std::string& text) { return Uint32(text.size()); }
    Uint32 Fit(const std::string& text, Uint32 width, Uint32 mode, Uint32* outWidth = nullptr)
    {
        return font->FitLine(text.data(), Len(text), width, outWidth, mode);
    }

    // The test framework constructs a new fixture for each test, so spacing or other settings
    // changed in one test don't reach the next.
    cKWFont* font = new cKWFont;
};

TEST_F(FontMeasure, WidthsAreSumsOfAdvancesAndSpacing)
{
    const Sint32 a = font->GetCharAdvance("a", 1);
    const Sint32 b = font->GetCharAdvance("b", 1);
    EXPECT_GT(a, 0);
    EXPECT_EQ(Width("ab"), Uint32(a + b));
    EXPECT_EQ(Width(""), 0u);
    EXPECT_GT(font->GetCharWidth("a", 1), 0);
    EXPECT_LE(font->GetCharBearing("a", 1), 1);
    font->SetSpacing(2, 0);
    // Spacing is added after the last character too: two characters at 2 pixels each add 4, not 2.
    EXPECT_EQ(Width("ab"), Uint32(a + b + 4));
    font->SetSpacing(0, 0);

    Uint32 kept = 99;
    EXPECT_EQ(font->GetTrimmedTextWidth("ab  ", 4, &kept), Width("ab"));
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(font->GetTrimmedTextWidth("   ", 3, &kept), 0u);
    EXPECT_EQ(kept, 0u);
    // The kept count is a byte offset into the text: two bytes, one byte and two bytes make 5 of
    // the 6 passed, and the trailing space is dropped.
    EXPECT_EQ(font->GetTrimmedTextWidth("\xc3\xa9t\xc3\xa9 ", 6, &kept),
              Width("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(kept, 5u) << "bytes of UTF-8";

    KWRect extent;
    font->GetTextExtent("ab", 2, extent);
    EXPECT_EQ(extent.right, Sint32(Width("ab")));
    EXPECT_EQ(extent.bottom, Sint32(font->GetCellHeight(0, 0)));

    cKWFont* closed = new cKWFont;
    closed->AddRef();
    EXPECT_EQ(closed->GetTextWidth("ab", 2), 0u) << "a closed font measures nothing";
    closed->Release();
}

TEST_F(FontMeasure, LinesBreakAfterWordsAndTheirSpaces)
{
    const std::string two = "hello world";
    // The widths around the first break are derived from the font: halfway between first and
    // whole, "hello " fits but "world" doesn't. At exactly first the space hangs over the edge and
    // is still taken, giving 6. One pixel less gives 0 in mode 0, while mode 1 takes the whole
    // word regardless.
    const Uint32 first = Width("hello");
    const Uint32 whole = Width(two);
    const std::string word20 = "abcdefghijklmnopqrst";
    const Uint32 half = Width("abcdefghij");
    const struct
    {
        std::string text;
        Uint32 width;
        Uint32 mode;
        Uint32 length;
    } cases[] = {
        {two, (first + whole) / 2, 0, 6},
        {two, whole, 0, 11},
        {two, first, 0, 6},
        {two, first - 1, 0, 0},
        {two, first - 1, 1, 6},
        {word20, half - 1, 0, 0},
        {word20, half - 1, 1, 20},
        {word20, 0, 2, 0},
        {"ab\ncd", 1000, 0, 3},
        {"\ncd", 1000, 0, 1},
        {"ab  cd", Width("ab"), 0, 4},
        {"", 100, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fit(c.text, c.width, c.mode), c.length) << c.text << " at " << c.width;

    Uint32 used = 0;
    EXPECT_EQ(Fit(two, (first + whole) / 2, 0, &used), 6u);
    EXPECT_EQ(used, Width("hello "));
    // Mode 2 cuts inside a word. Ten letters are half wide, so a limit of half - 1 must leave
    // fewer than ten. A width of 1 still yields a character, so a loop over the text advances;
    // width 0 yields none.
    const Uint32 some = Fit(word20, half - 1, 2, &used);
    EXPECT_GE(some, 1u);
    EXPECT_LT(some, 10u);
    EXPECT_LT(used, half - 1);
    EXPECT_EQ(Fit(word20, 1, 2), 1u) << "at least one character";
}

TEST_F(FontMeasure, ThaiClustersStayWholeWhenCharactersAreCut)
{
    // KO KAI, SARA I, MAI EK, three times.
    std::string thai;
    for (int i = 0; i < 3; ++i)
        thai += "\xe0\xb8\x81\xe0\xb8\xb4\xe0\xb9\x88";
    const Uint32 cluster = Width("\xe0\xb8\x81\xe0\xb8\xb4\xe0\xb9\x88");
    for (Uint32 width = 1; width < 3 * cluster; ++width)
    {
        const Uint32 taken = Fit(thai, width, 2);
        // A cluster is three characters of three bytes, so a cut between clusters falls on a
        // multiple of 9. Even at width 1 a full cluster is taken.
        EXPECT_EQ(taken % 9, 0u) << width;
        EXPECT_GE(taken, 9u);
    }
}

TEST_F(FontMeasure, LineCountsAndWidthsForAHeight)
{
    const std::string text = "one two three four five six";
    const Uint32 whole = Width(text);
    EXPECT_EQ(font->CountLines(text.data(), Len(text), whole + 1), 1u);
    EXPECT_EQ(font->CountLines(text.data(), Len(text), Width("one two ")), 4u);
    EXPECT_EQ(font->CountLines("", 0, 100), 0u);
    // Breaking at words alone would give six lines; at least 27 / 2 = 13 shows that words are cut
    // when the width is too small for them.
    EXPECT_GE(font->CountLines(text.data(), Len(text), 0), Len(text) / 2) << "width 0 is 1";

    const Sint32 line = font->GetLineHeight();
    EXPECT_EQ(font->GetWidthForHeight("ab", 2, Uint32(line)), 20u) << "a word below 20 pixels";
    const Uint32 two = font->GetWidthForHeight(text.data(), Len(text), Uint32(2 * line));
    // The width found is a multiple of 10 and the smallest such step that suffices: ten pixels
    // less needs a third line.
    EXPECT_EQ(two % 10, 0u);
    EXPECT_LE(font->CountLines(text.data(), Len(text), two), 2u);
    EXPECT_GT(font->CountLines(text.data(), Len(text), two - 10), 2u);
    EXPECT_EQ(font->GetWidthForHeight(text.data(), Len(text), 0), 0u);

    // The flags choose which side is computed: first the bottom from the given width, then the
    // right from the given height, then the right for one unbroken line. Empty text collapses to
    // no width but keeps one line of height.
    KWRect r{5, 5, 5 + Sint32(two), 5};
    font->GetTextRect(text.data(), Len(text), r, true, true);
    EXPECT_EQ(r.bottom, 5 + 2 * line);
    r = KWRect{5, 5, 0, 5 + 2 * line};
    font->GetTextRect(text.data(), Len(text), r, true, false);
    EXPECT_EQ(r.right, 5 + Sint32(two));
    font->GetTextRect(text.data(), Len(text), r, false, false);
    EXPECT_EQ(r.right, 5 + Sint32(whole));
    font->GetTextRect("", 0, r, false, false);
    EXPECT_EQ(r.right, r.left);
    EXPECT_EQ(r.bottom, r.top + line);
}

TEST_F(FontMeasure, TextBoxesBalanceTheirLines)
{
    const Sint32 line = font->GetLineHeight();
    const Sint32 a = font->GetCharWidth("a", 1);
    KWRect r{10, 20, 0, 0};
    EXPECT_TRUE(font->ComputeTextBox("Hi", 2, r, -1, -1, 0));
    EXPECT_EQ(r.right, 10 + Sint32(Width("Hi"))) << "below 12 a-widths: one line";
    EXPECT_EQ(r.bottom, 20 + line);

    const std::string text = "a sentence of several words that wants more than a line";
    r = KWRect{0, 0, 0, 0};
    EXPECT_TRUE(font->ComputeTextBox(text.data(), Len(text), r, -1, -1, 10 * line));
    EXPECT_LT(r.right, 32 * a);
    EXPECT_GT(r.bottom, line);
    EXPECT_LE(Sint32(font->CountLines(text.data(), Len(text), Uint32(r.right))) * line, r.bottom);

    r = KWRect{3, 3, 0, 0};
    // A box that can't hold the text makes the call fail and leaves the rectangle as it was, here
    // with right and bottom at 3.
    EXPECT_FALSE(font->ComputeTextBox(text.data(), Len(text), r, 10, 20, line));
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_FALSE(font->ComputeTextBox(text.data(), Len(text), r, 0, 0, 0)) << "no width at all";
}

TEST_F(FontMeasure, EllipsisReplacesWhatDoesNotFit)
{
    const Uint32 dots = Width("...");
    const struct
    {
        const char* text;
        Sint32 width;
        bool keep;
        const char* result;
    } cases[] = {
        {"alpha beta", Sint32(Width("alpha b") + dots) - 1, false, "alpha..."},
        {"alpha beta", Sint32(Width("alpha b") + dots), false, "alpha b..."},
        {"alpha beta", Sint32(Width("alpha beta")), false, "alpha beta"},
        {"alpha beta", Sint32(dots), false, ""},
        {"alpha beta", 1, true, "alpha beta"},
    };
    for (const auto& c : cases)
    {
        cPXString text(c.text);
        EXPECT_EQ(font->EllipsizeText(text, cPXString("..."), KWRect{0, 0, c.width, 10}, c.keep),
                  10u);
        EXPECT_EQ(text.str(), c.result) << c.width;
    }
}

} // namespace
