/*
 * Checks how a font turns characters into glyph records and atlas pixels, using installed DejaVu
 * and Type 1 faces and one small font built for the purpose. A test opens the font through the
 * fixture, asks for glyphs, then compares the returned record (cell, offsets, advance) with the
 * bytes in the font's cache. Asking is what draws, so the record is fetched before the atlas is
 * read, and again after a setting such as gamma or render mode has changed. The name lookup behind
 * the Type 1 faces is tested without a font.
 */
#include "tests/ui/FontFolderTestSupport.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/KWGlyphNames.h"
#include "ui/fonts/cKWFont.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <vector>

namespace
{

// Gives each test one unopened font and holds a single reference to it from SetUp to TearDown.
// Tests that need a second font create it themselves and pair AddRef with Release in the same way.
class FontGlyphs : public cFontFolderTest
{
protected:
    void SetUp() override
    {
        cFontFolderTest::SetUp();
        font->AddRef();
    }
    void TearDown() override
    {
        font->Release();
        cFontFolderTest::TearDown();
    }
    // Path, size, style and mode are all set before the font opens, since a size can no longer
    // change once a glyph is drawn. The default mode 3 gives gray coverage, while mode 1 gives
    // only 0 and 255. The helper returns void because ASSERT_TRUE needs that.
    void Open(const cPXString& path, Uint32 size, Uint32 mode = 3, Uint32 style = 0)
    {
        font->SetFilePath(path);
        font->SetSize(size);
        font->SetStyle(style, true);
        font->SetRenderMode(mode);
        ASSERT_TRUE(font->Open()) << path.str();
    }
    // The atlas byte at a column and row of the current cache.
    Uint8 AtlasAt(Sint32 column, Sint32 row)
    {
        // The cache is looked up on each call, so the byte comes from the atlas as it stands now,
        // even after a setting has made the font draw its glyphs again.
        GlyphCache* cache = font->GetGlyphCache();
        // The row is widened before it is multiplied. With a pitch of 64, column 5 of row 2 is
        // byte 2 * 64 + 5 = 133.
        return cache->Rows()[std::size_t(row) * cache->pitch + column];
    }

    cKWFont* font = new cKWFont;
};

TEST_F(FontGlyphs, GlyphsAreRenderedOnceIntoAGrowingStrip)
{
    Open(cPXString(FontSamples::kDejaVuSans), 12);
    GlyphCache* cache = font->GetGlyphCache();
    GlyphRecord* a = font->GetGlyph('a');
    ASSERT_NE(a, nullptr);
    const Sint32 width = a->right - a->left;
    EXPECT_GT(width, 0);
    EXPECT_EQ(a->left, 0);
    // In whole pixels this means the advance is at least the cell's width.
    EXPECT_GT(a->advance, width - 1);
    EXPECT_GT(a->yOffset, 0) << "an x-height letter starts below the line's top";
    // The first glyph sizes the strip: a cell 7 pixels wide gives an atlas 224 wide.
    EXPECT_EQ(cache->width, Uint32(32 * width)) << "32 cells of the first glyph";
    EXPECT_GE(cache->height, font->GetCellHeight(0, 0));
    // nextX is where the next cell begins, so 'b' below must start exactly where 'a' ended, with
    // no gap.
    EXPECT_EQ(cache->nextX, Uint32(width));
    EXPECT_EQ(font->GetGlyph('a'), a) << "cached";
    GlyphRecord* b = font->GetGlyph('b');
    EXPECT_EQ(b->left, width);

    // Counts the pixels more than half covered. A record with a good cell but no ink would pass
    // the checks above and fail here.
    Uint32 covered = 0;
    for (Sint32 row = a->top; row < a->bottom; ++row)
        for (Sint32 column = a->left; column < a->right; ++column)
            covered += AtlasAt(column, row) > 128;
    EXPECT_GT(covered, 4u);
    EXPECT_FALSE(font->SetSize(20)) << "drawn glyphs fix the size";
}

// The fallback has two steps. A face with a space lends its advance and an empty cell; the small
// font ends in a drawn box. Zero-width characters take neither and advance by 0 in both fonts.
TEST_F(FontGlyphs, MissingCharactersFallBackToTheSpaceThenToAHollowBox)
{
    Open(cPXString(FontSamples::kDejaVuSans), 12);
    const GlyphRecord space = *font->GetGlyph(' ');
    const GlyphRecord* missing = font->GetGlyph(0x3042);
    EXPECT_EQ(missing->advance, space.advance);
    EXPECT_EQ(missing->right, missing->left);
    for (Uint32 zero : {0x200Bu, 0xFEFFu})
        EXPECT_EQ(font->GetGlyph(zero)->advance, 0) << std::hex << zero;

    cKWFont* small = new cKWFont;
    small->AddRef();
    small->SetFilePath(Write("small.ttf", FontSamples::SmallFont()));
    small->SetRenderMode(3);
    ASSERT_TRUE(small->Open());
    // No size was set on this font, so the expected side comes from its cell height: 13 gives 6.
    const Sint32 side = Sint32(small->GetCellHeight(0, 0) / 2);
    // The centre test needs an inside. With a side of 2, side / 2 would be 1, which is already the
    // right and bottom edge.
    ASSERT_GT(side, 2);
    const GlyphRecord* box = small->GetGlyph('z');
    EXPECT_EQ(box->right - box->left, side);
    EXPECT_EQ(box->bottom - box->top, side);
    EXPECT_EQ(box->advance, side);
    GlyphCache* cache = small->GetGlyphCache();
    // Columns count from the box's left edge, rows from the top of the atlas.
    const auto at = [cache, box](Sint32 column, Sint32 row)
    { return cache->Rows()[std::size_t(row) * cache->pitch + box->left + column]; };
    // For a side of 6 the points are the corner (0,0), the right edge (5,3), the bottom edge (3,5)
    // and the centre (3,3), the only one left empty.
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(side - 1, side / 2), 255);
    EXPECT_EQ(at(side / 2, side - 1), 255);
    EXPECT_EQ(at(side / 2, side / 2), 0) << "hollow";
    EXPECT_EQ(small->GetGlyph(0x200B)->advance, 0);
    EXPECT_EQ(small->GetGlyph(0x200B)->right, small->GetGlyph(0x200B)->left);
    small->Release();
}

TEST_F(FontGlyphs, TheAdvanceScaleNarrowsOnlyTheSpaceJustBelowOne)
{
    Open(cPXString(FontSamples::kDejaVuSans), 13);
    const Sint16 space = font->GetGlyph(' ')->advance;
    const Sint16 letter = font->GetGlyph('a')->advance;
    // The figures below rest on this 4: 4 * 0.99 = 3.96 is cut to 3 where rounding would give 4,
    // and 4 * 0.5 is 2. The letter keeps its advance at 0.99.
    ASSERT_EQ(space, 4);
    font->SetAdvanceScale(0.99f);
    EXPECT_EQ(font->GetGlyph(' ')->advance, 3);
    EXPECT_EQ(font->GetGlyph('a')->advance, letter);
    font->SetAdvanceScale(0.5f);
    // Half of an odd advance may go either way: 7 may become 3 or 4.
    EXPECT_NEAR(font->GetGlyph('a')->advance, letter / 2.0, 0.5);
    EXPECT_EQ(font->GetGlyph(' ')->advance, 2);
}

TEST_F(FontGlyphs, TypeOneFacesFindAccentedLettersByGlyphName)
{
    Open(cPXString(FontSamples::kNimbusSansType1), 24);
    const GlyphRecord space = *font->GetGlyph(' ');
    const GlyphRecord* e = font->GetGlyph('e');
    const GlyphRecord* eacute = font->GetGlyph(0xE9);
    ASSERT_NE(eacute, nullptr);
    EXPECT_GT(eacute->right - eacute->left, 0) << "not the space";
    EXPECT_EQ(eacute->advance, e->advance);
    // yOffset counts down from the line's top, so the smaller value is the higher glyph.
    EXPECT_LT(eacute->yOffset, e->yOffset) << "the accent reaches higher";
    EXPECT_NE(font->GetGlyph('B')->right, font->GetGlyph('B')->left);
    // The face's first charstring is a letter.
    EXPECT_GT(font->GetGlyph('A')->right - font->GetGlyph('A')->left, 0) << "not the space";
    EXPECT_EQ(font->GetGlyph(0x3042)->advance, space.advance);
}

TEST_F(FontGlyphs, SymbolFacesFindGreekArrowsOperatorsAndPiecesByGlyphName)
{
    Open(cPXString(FontSamples::kStandardSymbolsType1), 24);
    const GlyphRecord space = *font->GetGlyph(' ');
    // Greek, letterlike, arrows, operators, technical, card suits and private-use pieces.
    for (Uint16 c : {0x03B1, 0x03A9, 0x03C2, 0x2111, 0x21D4, 0x2200, 0x2229, 0x22C5, 0x2320,
                     0x2660, 0xF8E5, 0xF8F4})
    {
        const GlyphRecord* glyph = font->GetGlyph(c);
        ASSERT_NE(glyph, nullptr) << std::hex << c;
        EXPECT_GT(glyph->right - glyph->left, 0) << std::hex << c << " is not drawn as the space";
        EXPECT_GT(glyph->bottom - glyph->top, 0) << std::hex << c;
    }
    EXPECT_EQ(font->GetGlyph(0x3042)->advance, space.advance) << "a character with no name";
}

TEST(GlyphNames, TheFirstNameOfACharacterCounts)
{
    const struct
    {
        Uint16 character;
        const char* name;
    } cases[] = {{0x00B7, "periodcentered"}, {0x03A5, "Upsilon"}, {0x03C2, "sigma1"},
                 {0x2126, "Omega"},          {0x25CA, "lozenge"}, {0xF8F4, "braceex"},
                 {0xFB02, "fl"},             {0x3042, nullptr},   {0x0000, nullptr}};
    for (const auto& c : cases)
    {
        const char* name = KWGlyphNameOf(c.character);
        // A null name in the table means the lookup itself must answer null, as for 0x3042 and
        // 0x0000.
        if (!c.name)
            EXPECT_EQ(name, nullptr) << std::hex << c.character;
        else
        {
            ASSERT_NE(name, nullptr) << std::hex << c.character;
            EXPECT_STREQ(name, c.name);
        }
    }
}

TEST_F(FontGlyphs, UnderlineAndStrikeOutFillRowsAcrossTheAdvance)
{
    Open(cPXString(FontSamples::kDejaVuSans), 12, 3, 4);
    const GlyphRecord* a = font->GetGlyph('a');
    // The row just under the baseline, counted from the cell's top: ascent 12 and yOffset 5 give
    // row 8. It is used as an atlas row unchanged, which relies on the cell starting at row 0.
    const Sint32 row = Sint32(font->GetAscent()) - a->yOffset + 1;
    EXPECT_GE(a->right - a->left, a->advance) << "the cell spans the advance";
    EXPECT_EQ(a->xOffset, 0);
    EXPECT_GE(a->bottom, row + 1);
    for (Sint32 column = a->left; column < a->right; ++column)
        EXPECT_EQ(AtlasAt(column, row), 255) << column;
    const GlyphRecord* space = font->GetGlyph(' ');
    EXPECT_EQ(space->right - space->left, space->advance) << "even a space is underlined";
    // bottom is exclusive, so it lies one past the underline row computed for 'a'.
    EXPECT_EQ(space->bottom, Sint32(font->GetAscent()) - space->yOffset + 2)
        << "its rectangle reaches down to the line";

    cKWFont* struck = new cKWFont;
    struck->AddRef();
    struck->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    struck->SetSize(30);
    struck->SetStyle(8, true);
    ASSERT_TRUE(struck->Open());
    const GlyphRecord* x = struck->GetGlyph('x');
    // Strike-out sits a quarter of the cell height above the baseline. Ascent 28, cell height 36
    // and yOffset 12 give 28 - 9 - 12 = 7, so rows 7 and 8 must be filled.
    const Sint32 first =
        Sint32(struck->GetAscent()) - Sint32(struck->GetCellHeight(0, 0)) / 4 - x->yOffset;
    GlyphCache* cache = struck->GetGlyphCache();
    for (Sint32 r : {first, first + 1})
        EXPECT_EQ(cache->Rows()[std::size_t(r) * cache->pitch + x->left + 1], 255) << r;
    struck->Release();
}

TEST_F(FontGlyphs, GrayGlyphsPassThroughTheCoverageTable)
{
    Open(cPXString(FontSamples::kDejaVuSans), 16);
    // Copied, because the font draws 'o' again after the gamma change and the old cell is still
    // needed to read the old pixels.
    const GlyphRecord plain = *font->GetGlyph('o');
    std::vector<Uint8> before;
    for (Sint32 row = plain.top; row < plain.bottom; ++row)
        for (Sint32 column = plain.left; column < plain.right; ++column)
            before.push_back(AtlasAt(column, row));
    font->SetGamma(2.0f);
    const GlyphRecord mapped = *font->GetGlyph('o');
    const std::vector<Uint8>& table = font->GetCoverageTable();
    size_t i = 0;
    // Walks the cell in the same row-by-row order as the first pass, so before[i] is the same
    // pixel without gamma. This holds only while gamma leaves the cell's size alone.
    for (Sint32 row = mapped.top; row < mapped.bottom; ++row)
        for (Sint32 column = mapped.left; column < mapped.right; ++column)
            EXPECT_EQ(AtlasAt(column, row), table[before[i++]]);

    font->SetRenderMode(1);
    const GlyphRecord* mono = font->GetGlyph('o');
    for (Sint32 column = mono->left; column < mono->right; ++column)
    {
        const Uint8 value = AtlasAt(column, mono->top + (mono->bottom - mono->top) / 2);
        EXPECT_TRUE(value == 0 || value == 255) << int(value);
    }
}

TEST_F(FontGlyphs, CodePagesAndTextsAskTheFontForTheirCharacters)
{
    Open(cPXString(FontSamples::kDejaVuSans), 12);
    const struct
    {
        Uint32 codePage;
        bool supported;
    } cases[] = {{932, false}, {874, false}, {437, true}, {1251, true},
                 {1252, true}, {8, true},    {16, true}};
    for (const auto& c : cases)
        EXPECT_EQ(font->SupportsCodePage(c.codePage), c.supported) << c.codePage;

    font->SetEncoding(8);
    EXPECT_TRUE(font->HasGlyphs("abc", 3));
    EXPECT_TRUE(font->HasGlyphs("", 0));
    // The length is in bytes: 'a' plus the three UTF-8 bytes of U+3042, which this face lacks. One
    // missing character fails the whole text.
    EXPECT_FALSE(font->HasGlyphs("a\xe3\x81\x82", 4));
    EXPECT_TRUE(font->PreloadGlyphs("xyz", 3));
    // Exactly x, y and z: the HasGlyphs and code page questions above added no records.
    EXPECT_EQ(font->GetGlyphCache()->records.size(), 3u);
    font->Close();
    EXPECT_FALSE(font->PreloadGlyphs("xyz", 3));
}

} // namespace
