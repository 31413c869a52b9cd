/*
 * Drives a font opened from a real font file and checks what its drawing calls hand to the
 * renderer, where they leave the pen and which colour ramps they keep. A recording renderer logs
 * begin, draw and end along with the quads, and tests empty its record before the part they
 * compare.
 */
#include "tests/ui/FontSamples.h"
#include "tests/ui/FontStandIn.h"
#include "ui/fonts/cKWFont.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class FontDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        font->SetGlyphRenderer(&renderer);
        ASSERT_TRUE(font->Open());
        font->SetRenderMode(3);
        font->SetColor(0x123, kKWFontColorUnset);
        renderer.calls.clear();
    }
    void TearDown() override { font->Release(); }

    bool Draw(const std::string& text, Sint32 x, Sint32 y, const KWRect* clip, KWPoint* pen,
              cIKWBitmap* surface = kSurface)
    {
        return font->DrawText(surface, x, y, text.data(), Uint32(text.size()), kKWFontColorUnset,
                              kKWFontColorUnset, clip, pen);
    }
    Uint32 Width(const std::string& text)
    {
        return font->GetTextWidth(text.data(), Uint32(text.size()));
    }

    // Marks a surface as present without there being one. No bitmap lies at this address, so it
    // must never be read through.
    static inline cIKWBitmap* const kSurface = reinterpret_cast<cIKWBitmap*>(0x1000);
    cRecordingGlyphRenderer renderer;
    cKWFont* font = new cKWFont;
};

TEST_F(FontDraw, ARunBecomesQuadsAtThePenAndMovesIt)
{
    // The run starts at the pen although x and y are 0, and the pen then moves by the run's width
    // on the same line.
    KWPoint pen{10, 20};
    EXPECT_TRUE(Draw("ab", 0, 0, nullptr, &pen));
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"begin 3", "draw 2 mode 3", "end"}));
    ASSERT_EQ(renderer.quads.size(), 2u);
    const GlyphRecord* a = font->GetGlyph('a');
    EXPECT_EQ(renderer.quads[0].rect.left, 10 + a->xOffset);
    EXPECT_EQ(renderer.quads[0].rect.top, 20 + a->yOffset);
    EXPECT_EQ(renderer.quads[0].character, Uint32('a'));
    EXPECT_EQ(renderer.quads[0].width, Uint32(a->right - a->left));
    EXPECT_EQ(renderer.firstColor, 0x123u) << "the font's colour stands in for an unset one";
    EXPECT_EQ(pen.x, 10 + Sint32(Width("ab")));
    EXPECT_EQ(pen.y, 20);

    renderer.calls.clear();
    // A clip that hits no glyph saves the draw but not the begin and end around it. The pen moves
    // all the same, so text that follows keeps its place.
    const KWRect away{500, 500, 600, 600};
    pen = KWPoint{0, 0};
    EXPECT_TRUE(Draw("ab", 0, 0, &away, &pen));
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"begin 3", "end"}))
        << "nothing in the clip: no glyphs drawn";
    EXPECT_EQ(pen.x, Sint32(Width("ab")));

    renderer.calls.clear();
    pen = KWPoint{0, 0};
    // Without a surface the call succeeds and moves the pen but never reaches the renderer.
    EXPECT_TRUE(Draw("ab", 0, 0, nullptr, &pen, nullptr));
    EXPECT_TRUE(renderer.calls.empty()) << "no surface";
    EXPECT_EQ(pen.x, Sint32(Width("ab")));

    renderer.calls.clear();
    renderer.quads.clear();
    EXPECT_TRUE(Draw("a\r\n", 0, 0, nullptr, nullptr));
    for (const GlyphQuad& quad : renderer.quads)
        EXPECT_GE(quad.character, 32u) << "line ends leave no image";

    renderer.acceptBegin = false;
    EXPECT_FALSE(Draw("ab", 0, 0, nullptr, nullptr));
}

TEST_F(FontDraw, ABracketBeginsAndEndsOnce)
{
    // A draw outside a bracket begins and ends by itself; inside one it joins it. Two begins and
    // two ends therefore still log one of each.
    EXPECT_TRUE(font->BeginDraw(kSurface));
    EXPECT_TRUE(font->BeginDraw(kSurface));
    Draw("a", 0, 0, nullptr, nullptr);
    EXPECT_TRUE(font->EndDraw(kSurface));
    EXPECT_TRUE(font->EndDraw(kSurface));
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"begin 3", "draw 1 mode 3", "end"}));
}

TEST_F(FontDraw, PaletteModeKeepsTheFourMostRecentRamps)
{
    font->SetRenderMode(2);
    // A ramp is built even without a surface. Colour 0 is a real colour and not the unset value,
    // so entry 127 holds it, while the low entries hold the background.
    font->DrawText(nullptr, 0, 0, "a", 1, 0, kKWFontColorUnset, nullptr, nullptr);
    const cKWFont::tRamp* ramp = font->GetCurrentRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ((*ramp)[0], 0xffffffffu) << "black text on automatic white";
    EXPECT_EQ((*ramp)[7], 0xffffffffu);
    EXPECT_EQ((*ramp)[127], 0u);

    // With the ramp for 0, six have been asked for and four are kept: 5, 4, 3, 2. Asking for 3
    // again gives 3, 5, 4, 2 and adds none.
    for (Uint32 color : {1u, 2u, 3u, 4u, 5u})
        font->DrawText(nullptr, 0, 0, "a", 1, color, 0x7777, nullptr, nullptr);
    ASSERT_EQ(font->GetRamps().size(), 4u);
    EXPECT_EQ(font->GetRamps().front()[127], 5u);
    EXPECT_EQ(font->GetRamps().back()[127], 2u);
    font->DrawText(nullptr, 0, 0, "a", 1, 3, 0x7777, nullptr, nullptr);
    EXPECT_EQ(font->GetRamps().front()[127], 3u) << "a hit moves to the front";
    EXPECT_EQ(font->GetCurrentRamp(), &font->GetRamps().front());
    EXPECT_EQ(font->GetRamps().size(), 4u);
}

TEST_F(FontDraw, RectanglesWrapAndAlignTheirLines)
{
    const std::string word = "abc";
    const Sint32 line = font->GetLineHeight();
    // The area is 100 wide and its middle is at 60. The pen ends one word's width past the line's
    // start, which is how that start is checked.
    const KWRect area{10, 0, 110, 100};
    const struct
    {
        Uint32 align;
        Sint32 x;
    } cases[] = {
        {0, 10},
        {1, 10 + 50 - Sint32(Width(word)) / 2},
        {2, 110 - Sint32(Width(word))},
    };
    for (const auto& c : cases)
    {
        KWPoint pen{10, 0};
        EXPECT_TRUE(font->DrawTextInRect(kSurface, &area, word.data(), 3, c.align,
                                         kKWFontColorUnset, kKWFontColorUnset, nullptr, &pen));
        EXPECT_EQ(pen.x, c.x + Sint32(Width(word))) << c.align;
    }

    renderer.quads.clear();
    const std::string text = "one two three four five six seven eight nine ten";
    // Lines start at 0, line and 2 * line, the last one pixel above the bottom; the next would
    // start at 3 * line and is left out.
    const KWRect narrow{0, 0, Sint32(Width("three ")), 2 * line + 1};
    font->DrawTextInRect(kSurface, &narrow, text.data(), Uint32(text.size()), 0, kKWFontColorUnset,
                         kKWFontColorUnset, nullptr, nullptr);
    Sint32 lowest = 0;
    for (const GlyphQuad& quad : renderer.quads)
        lowest = std::max(lowest, quad.rect.top);
    EXPECT_LT(lowest, 3 * line) << "three lines start above the bottom, no fourth";
    EXPECT_GE(lowest, 2 * line);
}

} // namespace
