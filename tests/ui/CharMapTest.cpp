/*
 * Builds small fonts in memory around hand-made cmap tables, looks character codes up through the
 * scaler, and checks which subtable is chosen, which glyphs come back and which error is raised.
 * cMapped opens a font first and sets the wanted platform and encoding afterwards. The choice of
 * subtable is made by a later lookup, so a test has to call Glyph before it reads the chosen
 * fields. The last test compares lookups with FreeType over the whole 16-bit range.
 */
#include "ui/fonts/scaler/CharMap.h"
#include "tests/ui/ScalerTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace FontSamples;

namespace
{

cBytes _FontWithCmap(const cBytes& cmap, Uint16 glyphCount = 5)
{
    cTables tables = SmallFontTables();
    SetTable(tables, Tag("cmap"), cmap);
    // The base tables already describe five glyphs. Another count needs maxp and loca replaced
    // together, because loca holds one offset more than there are glyphs. Equal offsets leave
    // every glyph empty, which is enough for lookups.
    if (glyphCount != 5)
    {
        SetTable(tables, Tag("maxp"), Maxp05(glyphCount));
        SetTable(tables, Tag("loca"), Loca(std::vector<Uint32>(glyphCount + 1u, 0), false));
    }
    return Sfnt(tables);
}

std::vector<Uint8> _ByteGlyphs()
{
    std::vector<Uint8> glyphs(256, 0);
    glyphs['A'] = 1;
    glyphs[0xE9] = 3;
    return glyphs;
}

// A font opened for lookups with the wanted platform and encoding.
struct cMapped : cOpenedFont
{
    cMapped(const cBytes& font, Uint16 platform, Uint16 encoding)
    {
        EXPECT_EQ(Open(font, true), 0);
        // The parameter hides the member of the same name, hence this->. The null check lets a
        // failed Open show up as a test failure instead of a crash here.
        if (this->font)
        {
            this->font->wantedPlatform = platform;
            this->font->wantedEncoding = encoding;
        }
    }

    Uint16 Glyph(Uint32 code)
    {
        const Uint16 glyph = ScalerCharToGlyph(context, code, &error);
        Settle();
        return glyph;
    }
};

} // namespace

TEST(CharMap, ChoosesTheSubtableInPasses)
{
    const cBytes bytes = CmapFormat0(_ByteGlyphs());
    const cBytes segments = CmapFormat4({{'A', 'C', -64, {}}});
    const cBytes trimmed = CmapFormat6('A', {2});
    struct sCase
    {
        const char* name;
        std::vector<sEncoding> encodings;
        Uint16 platform, encoding;
        Sint16 index, format;
    };
    // 0xFFFF is a wildcard for one half of the pair. Given for both halves it matches nothing, and
    // the choice falls back to the format: 0 before 4, 4 before 6. The pair 7, 7 belongs to no
    // subtable and takes the same path, so a format 0 table at index 1 wins over segments at index
    // 0.
    const sCase cases[] = {
        {"the wanted pair", {{1, 0, bytes}, {3, 1, segments}}, 3, 1, 1, 4},
        {"any pair accepts nothing in pass 0",
         {{1, 0, bytes}, {3, 1, segments}},
         0xFFFF,
         0xFFFF,
         0,
         0},
        {"any encoding", {{1, 0, bytes}, {3, 1, segments}}, 3, 0xFFFF, 1, 4},
        {"any platform", {{1, 0, bytes}, {3, 1, segments}}, 0xFFFF, 1, 1, 4},
        {"nothing wanted: byte tables first", {{3, 1, segments}, {1, 0, bytes}}, 7, 7, 1, 0},
        {"segments before trimmed tables", {{0, 3, trimmed}, {0, 4, segments}}, 7, 7, 1, 4},
        {"a wanted pair of an unknown format is passed over",
         {{3, 1, {0, 12, 0, 0}}, {3, 1, trimmed}},
         3,
         1,
         1,
         6},
        {"the empty format", {{3, 1, {0x27, 0x0F}}}, 3, 1, 0, kCharMapFormatEmpty},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cMapped mapped(_FontWithCmap(Cmap(test.encodings)), test.platform, test.encoding);
        mapped.Glyph('A');
        ASSERT_NE(mapped.font, nullptr);
        const CharMap* map = mapped.font->cmap;
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->chosenIndex, test.index);
        EXPECT_EQ(map->chosenFormat, test.format);
        EXPECT_EQ(map->chosenPlatform, test.encodings[size_t(test.index)].platform);
        EXPECT_EQ(map->glyphCount, 5);
    }
}

TEST(CharMap, UnusableSubtablesRaise)
{
    // No subtable at all, an unknown format under another pair, and a subtable too short to hold
    // its format word all end in the same error.
    const std::vector<sEncoding> cases[] = {
        {},
        {{3, 10, {0, 12, 0, 0}}},
        {{3, 1, {}}},
    };
    for (const std::vector<sEncoding>& encodings : cases)
    {
        cMapped mapped(_FontWithCmap(Cmap(encodings)), 3, 1);
        mapped.Glyph('A');
        EXPECT_EQ(mapped.error, kScalerErrorCharMapFormat);
    }
    cBytes truncated = Cmap({{3, 1, CmapFormat6('A', {2})}});
    // Bytes 2 and 3 of a cmap hold its record count. Claiming 64 records needs 4 + 64 * 8 = 516
    // bytes, far more than this table has, so the error is bad data and not an unusable format.
    truncated[3] = 0x40;
    cMapped mapped(_FontWithCmap(truncated), 3, 1);
    mapped.Glyph('A');
    EXPECT_EQ(mapped.error, kScalerErrorBadData);
}

TEST(CharMap, LooksCodesUpInEachFormat)
{
    struct sCase
    {
        const char* name;
        cBytes subtable;
        std::vector<std::pair<Uint32, Uint16>> lookups;
    };
    // A range offset pointing at a 0 entry, and one pointing past the table.
    cBytes pastTheTable = CmapFormat4({{'a', 'z', 0, {}}});
    // With two segments, the closing one included, the range offsets start at 16 + 3 * 4 = 28.
    // Setting the low byte of the first one to 0xF0 points 240 bytes further on, beyond the
    // table's end.
    pastTheTable[16 + 3 * 4 + 1] = 0xF0;
    // In format 4 the delta wraps at 16 bits: 'a' reads 0xFFA0, and adding 100 gives 4. A 0 entry
    // stays 0 without the delta, as for 'b'. Codes such as 0x141 and 0x10041 equal 'A' when cut to
    // 8 or 16 bits and must still find nothing. In format 2, 0x81 is a lead byte and has no glyph
    // alone.
    const sCase cases[] = {
        {"format 0",
         CmapFormat0(_ByteGlyphs()),
         {{'A', 1}, {0xE9, 3}, {'B', 0}, {300, 0}, {0x141, 0}}},
        {"format 4",
         CmapFormat4(
             {{'A', 'D', -64, {}}, {'a', 'c', 100, {0xFFA0, 0, 0xFF9F}}, {'x', 'x', 0, {}}}),
         {{'A', 1},
          {'D', 4},
          {'E', 0},
          {'a', 4},
          {'b', 0},
          {'c', 3},
          {'y', 0},
          {0xFFFE, 0},
          {0x10041, 0}}},
        {"format 4 past the table", pastTheTable, {{'a', 0}, {'z', 0}}},
        {"format 6",
         CmapFormat6(0x100, {1, 2, 0, 4}),
         {{0x100, 1}, {0x103, 4}, {0x104, 0}, {0xFF, 0}, {0x101, 2}}},
        {"format 2",
         CmapFormat2(0x20, {1, 2, 3}, 0x81, 0x40, {4, 2}),
         {{0x20, 1},
          {0x22, 3},
          {0x23, 0},
          {0x1F, 0},
          {0x81, 0},
          {0x8140, 4},
          {0x8141, 2},
          {0x8142, 0},
          {0x813F, 0},
          {0x8220, 0},
          {0x120, 0}}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cMapped mapped(_FontWithCmap(Cmap({{3, 1, test.subtable}})), 3, 1);
        for (const auto& [code, glyph] : test.lookups)
            EXPECT_EQ(mapped.Glyph(code), glyph) << std::hex << code;
        EXPECT_EQ(mapped.error, 0);
    }
}

// More than seven segments narrow the range by halves first: the same glyphs as a plain scan of
// the segments.
TEST(CharMap, SearchesManySegments)
{
    // Each segment covers four codes and leaves a gap of three. The highest glyph is 0x100 + 7 *
    // 39 + 3 + 39 = 571, so 600 glyphs keep the glyph limit out of the result.
    std::vector<sSegment> segments;
    for (Uint16 i = 0; i < 40; ++i)
        segments.push_back({Uint16(0x100 + 7 * i), Uint16(0x100 + 7 * i + 3), Sint16(i), {}});
    cMapped mapped(_FontWithCmap(Cmap({{3, 1, CmapFormat4(segments)}}), 600), 3, 1);
    for (Uint32 code = 0; code < 0x300; ++code)
    {
        Uint16 expected = 0;
        for (const sSegment& segment : segments)
        {
            // The first segment ending at or after the code decides. For 0x104 that is 0x107 to
            // 0x10A, which starts later, so the code lies in a gap and gets 0.
            if (code <= segment.end)
            {
                expected = code >= segment.start ? Uint16(code + segment.delta) : 0;
                break;
            }
        }
        EXPECT_EQ(mapped.Glyph(code), expected) << std::hex << code;
    }
}

TEST(CharMap, ResultsFromTheGlyphCountOnAreNoGlyph)
{
    cMapped mapped(_FontWithCmap(Cmap({{3, 1, CmapFormat6('A', {4, 5, 6})}})), 3, 1);
    EXPECT_EQ(mapped.Glyph('A'), 4);
    EXPECT_EQ(mapped.Glyph('B'), 0);
    EXPECT_EQ(mapped.Glyph('C'), 0);
    EXPECT_EQ(ScalerHasGlyph(mapped.context, 'A', 0, &mapped.error), 1);
    EXPECT_EQ(ScalerHasGlyph(mapped.context, 'B', 0, &mapped.error), 0);
    // With this flag the number is taken as a glyph index and not as a character code, so the same
    // limit of five glyphs is tested directly: 4 exists and 5 does not.
    EXPECT_EQ(ScalerHasGlyph(mapped.context, 4, kScalerRenderGlyphIndex, &mapped.error), 1);
    EXPECT_EQ(ScalerHasGlyph(mapped.context, 5, kScalerRenderGlyphIndex, &mapped.error), 0);
}

TEST(CharMap, AFontWithoutCmapHasNoGlyphForAnyCode)
{
    cTables tables = SmallFontTables();
    RemoveTable(tables, Tag("cmap"));
    cMapped mapped(Sfnt(tables), 3, 1);
    EXPECT_EQ(mapped.Glyph('A'), 0);
    EXPECT_EQ(mapped.font->cmap, nullptr);
    EXPECT_EQ(mapped.error, 0);
}

// FreeType reads the same subtables alike.
TEST(CharMap, AgreesWithTheReferenceOnEveryFormat)
{
    std::vector<sSegment> segments;
    for (Uint16 i = 0; i < 20; ++i)
        segments.push_back({Uint16(0x40 + 9 * i), Uint16(0x40 + 9 * i + 4), Sint16(-0x3F), {}});
    segments.push_back({0x3000, 0x3003, 0, {1, 0, 3, 4}});
    const cBytes subtables[] = {
        CmapFormat0(_ByteGlyphs()),
        CmapFormat4(segments),
        CmapFormat6(0x41, {1, 2, 3, 4, 0, 2}),
    };
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const cBytes& subtable : subtables)
    {
        // FreeType reads a memory face from the caller's buffer without copying it, so the font
        // bytes must outlive the face. The 200 glyphs cover the highest result, 0x40 + 9 * 19 + 4
        // - 0x3F = 176.
        const cBytes font = _FontWithCmap(Cmap({{3, 1, subtable}}), 200);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face), 0);
        ASSERT_EQ(face->num_charmaps, 1);
        ASSERT_EQ(FT_Set_Charmap(face, face->charmaps[0]), 0);
        cMapped mapped(font, 3, 1);
        for (Uint32 code = 0; code <= 0xFFFF; ++code)
        {
            // Stopping at the first difference keeps one bad subtable from reporting thousands of
            // codes.
            if (mapped.Glyph(code) != FT_Get_Char_Index(face, code))
            {
                ADD_FAILURE() << "code " << code;
                break;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}
