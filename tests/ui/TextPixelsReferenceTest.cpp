#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/GlyphCache.h"
#include "ui/fonts/cKWFont.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Text drawn by a font onto a 32-bit memory surface against the same text composed from
// FreeType's coverage of the same glyphs, placed at the font's own pen positions and blended by
// the renderer's weighting of text over surface.

namespace
{

constexpr Sint32 kPixelsWidth = 240;
constexpr Sint32 kPixelsHeight = 40;
constexpr Uint32 kPixelsInk = 0xff102030;
constexpr Uint32 kPixelsPaper = 0xfff0e0d0;
constexpr Uint32 kPixelsSize = 16;
// The green channel's distance from paper to ink.
constexpr Sint64 kPixelsRange = 0xe0 - 0x20;

Uint32 PixelsBlend(Uint32 under, Uint32 over, Uint32 coverage)
{
    Uint32 blended = 0;
    for (Uint32 shift = 0; shift < 32; shift += 8)
    {
        const Uint32 d = (under >> shift) & 0xff;
        const Uint32 s = (over >> shift) & 0xff;
        blended |= ((d * (256 - coverage) + s * coverage + 128) / 256) << shift;
    }
    return blended;
}

// How far a pixel lies from the paper towards the ink, 0 to 255, by its green channel.
Sint64 PixelsInk(Uint32 pixel)
{
    return (kPixelsPaper >> 8 & 0xff) - Sint64(pixel >> 8 & 0xff);
}

class cTextPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&mLibrary), 0);
        // The classic interpreter hints as the font engine does.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        ASSERT_EQ(FT_Property_Set(mLibrary, "truetype", "interpreter-version", &version), 0);
        ASSERT_EQ(FT_New_Face(mLibrary, FontSamples::kDejaVuSans, 0, &mFace), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(mFace, 0, kPixelsSize), 0);
        mFont = new cKWFont;
        mFont->AddRef();
        mFont->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        mFont->SetSize(kPixelsSize);
        mFont->SetEncoding(8);
        ASSERT_TRUE(mFont->Open());
        mFont->SetRenderMode(3);
    }
    void TearDown() override
    {
        if (mFont)
            mFont->Release();
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }

    cKWRefPtr<cKWBitmap> Paper()
    {
        cKWRefPtr<cKWBitmap> surface(new cKWBitmap);
        EXPECT_TRUE(surface->Create(kPixelsWidth, kPixelsHeight,
                                    cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        for (Sint32 y = 0; y < kPixelsHeight; ++y)
            for (Sint32 x = 0; x < kPixelsWidth; ++x)
                surface->SetPixel(Uint32(x), Uint32(y), kPixelsPaper);
        return surface;
    }

    // FreeType's image of each character at the pen position the font advances to.
    std::vector<Uint32> Reference(const std::string& text, Sint32 x, Sint32 y)
    {
        std::vector<Uint32> pixels(size_t(kPixelsWidth * kPixelsHeight), kPixelsPaper);
        Sint32 pen = x;
        const Sint32 baseline = y + Sint32(mFont->GetAscent());
        for (char c : text)
        {
            const FT_UInt glyph = FT_Get_Char_Index(mFace, FT_ULong(Uint8(c)));
            EXPECT_EQ(FT_Load_Glyph(mFace, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT), 0);
            EXPECT_EQ(FT_Render_Glyph(mFace->glyph, FT_RENDER_MODE_NORMAL), 0);
            const FT_Bitmap& image = mFace->glyph->bitmap;
            for (Sint32 row = 0; row < Sint32(image.rows); ++row)
                for (Sint32 column = 0; column < Sint32(image.width); ++column)
                {
                    const Sint32 px = pen + mFace->glyph->bitmap_left + column;
                    const Sint32 py = baseline - mFace->glyph->bitmap_top + row;
                    const Uint32 coverage = image.buffer[row * image.pitch + column];
                    if (coverage == 0 || px < 0 || py < 0 || px >= kPixelsWidth ||
                        py >= kPixelsHeight)
                        continue;
                    Uint32& pixel = pixels[size_t(py * kPixelsWidth + px)];
                    pixel = PixelsBlend(pixel, kPixelsInk, coverage);
                }
            pen += mFont->GetGlyph(Uint8(c))->advance;
        }
        return pixels;
    }

    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    cKWFont* mFont = nullptr;
};

// Coverage is sampled along pixel centre lines rather than by area, so edge pixels differ a
// little: no pixel by more than half the range and all by a sixteenth on average; pixels well
// inside or well outside the strokes match exactly, the ink summed over the line agrees within
// 2%, and the inked area is the same.
TEST_F(cTextPixels, BlendedTextMatchesFreeTypeCoverage)
{
    for (const std::string text : {"Varnholt 4", "Hamburgefonstiv", "WAVE office 0123"})
    {
        SCOPED_TRACE(text);
        cKWRefPtr<cKWBitmap> surface = Paper();
        ASSERT_TRUE(mFont->DrawText(surface.get(), 3, 5, text.data(), Uint32(text.size()),
                                    kPixelsInk, kKWFontColorUnset, nullptr, nullptr));
        const std::vector<Uint32> reference = Reference(text, 3, 5);
        const auto at = [&](Sint32 x, Sint32 y)
        { return reference[size_t(y * kPixelsWidth + x)]; };
        Sint64 ownSum = 0, referenceSum = 0;
        Sint32 ownBox[4] = {kPixelsWidth, kPixelsHeight, -1, -1};
        Sint32 referenceBox[4] = {kPixelsWidth, kPixelsHeight, -1, -1};
        const auto grow = [](Sint32 (&box)[4], Sint32 x, Sint32 y)
        {
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        };
        int mismatches = 0;
        Sint64 difference = 0, inked = 0;
        for (Sint32 y = 0; y < kPixelsHeight; ++y)
            for (Sint32 x = 0; x < kPixelsWidth; ++x)
            {
                const Uint32 own = surface->GetPixel(Uint32(x), Uint32(y));
                const Uint32 expected = at(x, y);
                ownSum += PixelsInk(own);
                referenceSum += PixelsInk(expected);
                const Sint64 gap = std::llabs(PixelsInk(own) - PixelsInk(expected));
                if (PixelsInk(own) || PixelsInk(expected))
                {
                    ++inked;
                    difference += gap;
                }
                if (gap > kPixelsRange / 2 && ++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is off by " << gap;
                if (PixelsInk(own) > 64)
                    grow(ownBox, x, y);
                if (PixelsInk(expected) > 64)
                    grow(referenceBox, x, y);
                bool surrounded = x > 0 && y > 0 && x + 1 < kPixelsWidth && y + 1 < kPixelsHeight;
                for (Sint32 dy = -1; surrounded && dy <= 1; ++dy)
                    for (Sint32 dx = -1; surrounded && dx <= 1; ++dx)
                        surrounded = at(x + dx, y + dy) == expected;
                const bool solid = expected == kPixelsPaper || expected == kPixelsInk;
                if (solid && surrounded && own != expected && ++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << own
                                  << " against " << expected;
            }
        EXPECT_GT(referenceSum, 0);
        EXPECT_LE(difference, inked * kPixelsRange / 16) << "mean difference per inked pixel";
        EXPECT_LE(std::llabs(ownSum - referenceSum), referenceSum * 2 / 100)
            << ownSum << " against " << referenceSum;
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(ownBox[side], referenceBox[side]) << "side " << side;
    }
}

} // namespace
