#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerContext.h"
#include "ui/fonts/scaler/hinting/TTExecution.h"
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <array>
#include <cstdlib>
#include <string>

using namespace FontSamples;

// The simple glyphs of DejaVu Sans hinted at 9 to 32 pixels against FreeType's classic
// interpreter. Glyphs whose programs use an instruction this interpreter computes otherwise are
// left to tests of their own: IP (original scaled positions, not font units), MPS (0), GETINFO
// (version 1) and the vectors off the axes (their normalising and the freedom mover's rounding).

namespace
{

std::array<bool, 256> sUsedOpcodes;

void _RecordOpcode(TTExecState* state)
{
    sUsedOpcodes[*state->ip] = true;
}

bool _ComputedOtherwise()
{
    for (const Uint32 opcode : {0x06u, 0x07u, 0x08u, 0x09u, 0x0Au, 0x0Bu, 0x0Eu, 0x0Fu, 0x39u,
                                0x4Cu, 0x7Fu, 0x86u, 0x87u, 0x88u})
    {
        if (sUsedOpcodes[opcode])
            return true;
    }
    return false;
}

class cHintingReference : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveSystemFont(kDejaVuSans));
        ASSERT_EQ(FT_Init_FreeType(&mLibrary), 0);
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        ASSERT_EQ(FT_Property_Set(mLibrary, "truetype", "interpreter-version", &version), 0);
        ASSERT_EQ(FT_New_Face(mLibrary, kDejaVuSans, 0, &mFace), 0);
        ASSERT_EQ(mOpened.Open(ReadFile(kDejaVuSans), false), 0);
        ASSERT_NE(mOpened.font->trueTypeHints, nullptr);
    }

    void TearDown() override
    {
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }

    bool Composite(FT_UInt glyph)
    {
        EXPECT_EQ(
            FT_Load_Glyph(mFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE),
            0);
        return mFace->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
    }

    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    cOpenedFont mOpened;
};

} // namespace

// The scaler rounds exact negative halves of a pixel up where FreeType rounds them away from
// zero, so a point may lie 1/64 pixel off, and rarely such a half decides a rounding: at most
// one glyph in a hundred may differ by more.
TEST_F(cHintingReference, DejaVuSansPointsAndAdvancesFrom9To32Pixels)
{
    std::vector<bool> composite(size_t(mFace->num_glyphs));
    for (FT_Long glyph = 0; glyph < mFace->num_glyphs; ++glyph)
        composite[size_t(glyph)] = Composite(FT_UInt(glyph));
    mOpened.font->trueTypeHints->gs.trace = &_RecordOpcode;
    int compared = 0, differing = 0, advances = 0;
    std::string examples;
    for (Sint32 size = 9; size <= 32; ++size)
    {
        Sint32 matrix[4] = {size << 16, 0, 0, size << 16};
        ScalerSetTransform(mOpened.context, 1, 72, 72, matrix, 0, &mOpened.error);
        ASSERT_EQ(mOpened.Settle(), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(size)), 0);
        for (FT_Long glyph = 0; glyph < mFace->num_glyphs; ++glyph)
        {
            if (composite[size_t(glyph)])
                continue;
            ASSERT_EQ(FT_Load_Glyph(mFace, FT_UInt(glyph),
                                    FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT | FT_LOAD_TARGET_MONO),
                      0);
            sUsedOpcodes.fill(false);
            ScalerRenderGlyph(mOpened.context, Uint32(glyph), 0, 0, 0,
                              kScalerRenderKeepOutline | kScalerRenderGlyphIndex |
                                  kScalerRenderHint,
                              &mOpened.error);
            ASSERT_EQ(mOpened.Settle(), 0);
            if (_ComputedOtherwise())
                continue;
            const GlyphOutline* own = mOpened.context->outline;
            const FT_Outline& reference = mFace->glyph->outline;
            ASSERT_EQ(own->pointCount, reference.n_points);
            ++compared;
            const Sint32 n = own->pointCount;
            advances += own->x[n + 1] - own->x[n] != mFace->glyph->advance.x;
            for (Sint32 i = 0; i < n; ++i)
            {
                if (std::abs(own->x[i] - reference.points[i].x) > 1 ||
                    std::abs(own->y[i] - reference.points[i].y) > 1)
                {
                    if (++differing <= 5)
                        examples += "\nsize " + std::to_string(size) + " glyph " +
                                    std::to_string(glyph) + " point " + std::to_string(i) + ": (" +
                                    std::to_string(own->x[i]) + ", " + std::to_string(own->y[i]) +
                                    ") against (" + std::to_string(reference.points[i].x) + ", " +
                                    std::to_string(reference.points[i].y) + ")";
                    break;
                }
            }
        }
    }
    mOpened.font->trueTypeHints->gs.trace = nullptr;
    EXPECT_GT(compared, 70000);
    EXPECT_LE(differing * 100, compared) << differing << " of " << compared << examples;
    EXPECT_LE(advances * 100, compared) << advances << " of " << compared;
}
