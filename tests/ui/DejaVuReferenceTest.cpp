/*
 * Compares the scaler with FreeType on one installed font, with both sides reading the same file.
 * The first test maps the codes 0 to 0xFFFF through the same character map on each side. The
 * second walks the glyphs in font units and checks advances, then either the points of a simple
 * glyph or the component records of a composite.
 */
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/CharMap.h"
#include "ui/fonts/scaler/GlyphData.h"
#include "ui/fonts/scaler/GlyphOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace FontSamples;

namespace
{

// DejaVu Sans opened by the scaler and by FreeType, the reference.
class DejaVuReference : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveSystemFont(kDejaVuSans));
        ASSERT_EQ(FT_Init_FreeType(&mLibrary), 0);
        ASSERT_EQ(FT_New_Face(mLibrary, kDejaVuSans, 0, &mFace), 0);
    }

    // TearDown also runs when an assertion in SetUp has failed, so either handle may still be
    // null. The face goes first, because closing the library also destroys the faces that belong
    // to it.
    void TearDown() override
    {
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }

    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

} // namespace

TEST_F(DejaVuReference, GlyphCountAndEveryCodeOfThePlane)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(ReadFile(kDejaVuSans), true), 0);
    EXPECT_EQ(opened.font->glyphCount, mFace->num_glyphs);
    opened.font->wantedPlatform = 3;
    opened.font->wantedEncoding = 1;
    FT_CharMap windows = nullptr;
    // Both sides have to read the same table, so the reference is set to the map with platform 3
    // and encoding 1 that the scaler was asked for above.
    for (FT_Int i = 0; i < mFace->num_charmaps; ++i)
    {
        if (mFace->charmaps[i]->platform_id == 3 && mFace->charmaps[i]->encoding_id == 1)
            windows = mFace->charmaps[i];
    }
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(FT_Set_Charmap(mFace, windows), 0);
    int mapped = 0, differing = 0;
    // The counter is wider than 16 bits because a Uint16 would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (Uint32 code = 0; code <= 0xFFFF; ++code)
    {
        const Uint16 glyph = ScalerCharToGlyph(opened.context, code, &opened.error);
        ASSERT_EQ(opened.Settle(), 0);
        mapped += glyph != 0;
        // Only the first nine differences are printed. Later ones are still counted but add no
        // output, and the test has failed by then anyway.
        if (glyph != FT_Get_Char_Index(mFace, code) && ++differing < 10)
            ADD_FAILURE() << "code " << code << ": " << glyph << " against "
                          << FT_Get_Char_Index(mFace, code);
    }
    // Guards against an empty agreement: two sides that both answer 0 for every code would
    // otherwise pass.
    EXPECT_GT(mapped, 3000);
    EXPECT_EQ(opened.font->cmap->chosenFormat, 4);
}

namespace
{

// A composite's component words against the reference's subglyphs.
void _CompareComponents(const GlyphOutline* outline, const FT_GlyphSlot slot)
{
    // A negative contour count marks a composite, whose data is a run of 16-bit words instead of
    // points.
    EXPECT_LT(outline->contourCount, 0);
    const Uint16* words = outline->componentWords;
    Sint32 at = 0;
    for (FT_UInt sub = 0; sub < slot->num_subglyphs; ++sub)
    {
        FT_Int index = 0, arg1 = 0, arg2 = 0;
        FT_UInt flags = 0;
        FT_Matrix transform;
        ASSERT_EQ(FT_Get_SubGlyph_Info(slot, sub, &index, &flags, &arg1, &arg2, &transform), 0);
        // Makes sure that the flags, the glyph index and the first argument word lie inside the
        // array before they are read.
        ASSERT_LT(at + 2, outline->componentWordCount);
        const Uint16 own = words[at];
        EXPECT_EQ(words[at + 1], index);
        // The mask keeps the bits that decide the record's layout below (0x0001, 0x0002, 0x0008,
        // 0x0040 and 0x0080) together with 0x0200. Differences in other bits are ignored.
        EXPECT_EQ(own & 0x02CB, flags & 0x02CB);
        Sint32 a1 = 0, a2 = 0;
        // Arguments take one word each, or share one word as two bytes with the first in the high
        // half. A shared word 0xFE05 reads as -2 and 5 when 0x0002 is set, and as 254 and 5 when
        // it is not.
        if (own & 0x0001)
        {
            a1 = Sint16(words[at + 2]);
            a2 = Sint16(words[at + 3]);
            at += 4;
        }
        else
        {
            a1 = own & 0x0002 ? Sint8(words[at + 2] >> 8) : words[at + 2] >> 8;
            a2 = own & 0x0002 ? Sint8(words[at + 2]) : words[at + 2] & 0xFF;
            at += 3;
        }
        EXPECT_EQ(a1, arg1);
        EXPECT_EQ(a2, arg2);
        // Skips the transform, which takes one, two or four words. With flags 0x000B a record is
        // four words plus one, so the next starts five words on.
        at += own & 0x0008 ? 1 : own & 0x0040 ? 2 : own & 0x0080 ? 4 : 0;
    }
    EXPECT_EQ(at, outline->componentWordCount);
}

void _ComparePoints(const GlyphOutline* outline, const FT_Outline& reference)
{
    const Sint32 n = outline->pointCount;
    ASSERT_EQ(n, reference.n_points);
    ASSERT_EQ(std::max<Sint32>(outline->contourCount, 0), reference.n_contours);
    // Entry n, just past the outline's own points, holds the glyph origin, so its x is subtracted
    // before comparing.
    for (Sint32 i = 0; i < n; ++i)
    {
        // The reference moves the origin to x = 0.
        EXPECT_EQ(outline->xUnits[i] - outline->xUnits[n], reference.points[i].x) << i;
        EXPECT_EQ(outline->yUnits[i], reference.points[i].y) << i;
        EXPECT_EQ(outline->onCurve[i], reference.tags[i] & 1) << i;
    }
    for (Sint32 i = 0; i < reference.n_contours; ++i)
        EXPECT_EQ(outline->endPoints[i], reference.contours[i]) << i;
}

} // namespace

// The unscaled points of every simple glyph and the components of every composite, with the
// advances.
TEST_F(DejaVuReference, EveryGlyphsOutlineAndAdvance)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(ReadFile(kDejaVuSans), false), 0);
    int composites = 0;
    // Stops at the first glyph that differs, so that one fault does not repeat for thousands of
    // glyphs.
    for (FT_Long glyph = 0; glyph < mFace->num_glyphs && !HasFailure(); ++glyph)
    {
        SCOPED_TRACE(glyph);
        // Without recursion FreeType leaves a composite as a list of subglyphs instead of merging
        // it into one outline. Without scaling the values stay in font units.
        ASSERT_EQ(FT_Load_Glyph(mFace, FT_UInt(glyph),
                                FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE),
                  0);
        const FT_GlyphSlot slot = mFace->glyph;
        const auto compare = [&]
        {
            Uint16 advanceWidth = 0, advanceHeight = 0;
            GlyphOutline* outline =
                GetGlyphOutline(opened.font, Uint16(glyph), 0, &advanceWidth, &advanceHeight);
            EXPECT_EQ(advanceWidth, slot->metrics.horiAdvance);
            const Sint32 n = outline->pointCount;
            // The two entries after the last point are the origin and the advance point, so their
            // distance is the advance width.
            EXPECT_EQ(outline->xUnits[n + 1] - outline->xUnits[n], advanceWidth);
            if (slot->format == FT_GLYPH_FORMAT_COMPOSITE)
            {
                ++composites;
                _CompareComponents(outline, slot);
            }
            else
                _ComparePoints(outline, slot->outline);
            // Reached even when a fatal assertion fails in a helper, since that returns from the
            // helper alone.
            FreeOutline(outline);
        };
        ASSERT_EQ(RunScalerGuarded(opened.memory, compare), 0);
    }
    EXPECT_GT(composites, 100);
}
