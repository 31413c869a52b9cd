/*
 * Draws lines and blended fills on small bitmaps and compares the pixels with values worked out by
 * hand. Bitmaps come from the fixture cleared to 0, so whatever Lit finds was drawn by the call
 * under test. Lines of width 1 are drawn by the antialiasing code itself, while other widths go to
 * the bitmap's own DrawLine, which is overridden here to record its arguments instead of drawing.
 * The blend tables are shared and are built once, before the first test.
 */
#include "gfx/2d/cKWBitmap.h"
#include "gfx/effects/KW2DBlendTables.h"
#include "gfx/effects/KW2DDrawing.h"
#include "resdb/cKWPixelFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace
{

// A bitmap that records what reaches its own DrawLine.
class cLineRecordingBitmap : public cKWBitmap
{
public:
    // Draws nothing and reports success. The colour is not recorded, and the width comes last in
    // each entry.
    bool DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32, Sint32 width) override
    {
        lines.push_back({x0, y0, x1, y1, width});
        return true;
    }
    std::vector<std::vector<Sint32>> lines;
};

using cPixelMap = std::map<std::pair<Uint32, Uint32>, Uint32>;

class LineAndFill : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The tables are built for R5G6B5, although most tests here
    // draw on bitmaps of other formats.
    static void SetUpTestSuite()
    {
        const cKWPixelFormat format(kKWPixelFormat_R5G6B5);
        KW2DBuildBlendTables(&format);
    }
    cKWRefPtr<cLineRecordingBitmap> Bitmap(Uint32 code, Uint32 width = 16, Uint32 height = 16)
    {
        cKWRefPtr<cLineRecordingBitmap> bitmap = new cLineRecordingBitmap;
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
        bitmap->Clear(0, nullptr);
        return bitmap;
    }
    // Every pixel that is not 0.
    static cPixelMap Lit(cIKWBitmap* bitmap)
    {
        cPixelMap lit;
        for (Uint32 y = 0; y < bitmap->GetHeight(); ++y)
            for (Uint32 x = 0; x < bitmap->GetWidth(); ++x)
                if (const Uint32 p = bitmap->GetPixel(x, y))
                    lit[{x, y}] = p;
        return lit;
    }
};

TEST_F(LineAndFill, LinesOnA555Bitmap)
{
    // The flat line rises a quarter pixel per step. At x 1 the weights are 23 and 8 of 32: 31 * 23
    // / 32 = 22 and 31 * 8 / 32 = 7, rounded down. At x 4 the weight 31 gives 30, so a pixel hit
    // exactly is slightly darker than the end points, which get the full 31. The steep line has
    // the same values with x and y swapped.
    const struct
    {
        const char* name;
        Sint32 x0, y0, x1, y1;
        cPixelMap lit;
    } cases[] = {
        {"point", 5, 5, 5, 5, {{{5, 5}, 31}}},
        {"reversed horizontal",
         10,
         3,
         2,
         3,
         {{{2, 3}, 31}, {{3, 3}, 31}, {{4, 3}, 31}, {{5, 3}, 31}, {{6, 3}, 31},
          {{7, 3}, 31}, {{8, 3}, 31}, {{9, 3}, 31}, {{10, 3}, 31}}},
        {"diagonal", 0, 0, 4, 4,
         {{{0, 0}, 31}, {{1, 1}, 31}, {{2, 2}, 31}, {{3, 3}, 31}, {{4, 4}, 31}}},
        {"upwards vertical", 7, 4, 7, 1, {{{7, 1}, 31}, {{7, 2}, 31}, {{7, 3}, 31}, {{7, 4}, 31}}},
        // Weights 23 + 8, 15 + 16, 7 + 24 and 31 + 0, blue 31 over black.
        {"flat",
         0,
         0,
         8,
         2,
         {{{0, 0}, 31}, {{1, 0}, 22}, {{1, 1}, 7},  {{2, 0}, 14}, {{2, 1}, 15}, {{3, 0}, 6},
          {{3, 1}, 23}, {{4, 1}, 30}, {{5, 1}, 22}, {{5, 2}, 7},  {{6, 1}, 14}, {{6, 2}, 15},
          {{7, 1}, 6},  {{7, 2}, 23}, {{8, 2}, 31}}},
        // The same line steep and run backwards.
        {"steep",
         2,
         8,
         0,
         0,
         {{{0, 0}, 31}, {{0, 1}, 22}, {{1, 1}, 7},  {{0, 2}, 14}, {{1, 2}, 15}, {{0, 3}, 6},
          {{1, 3}, 23}, {{1, 4}, 30}, {{1, 5}, 22}, {{2, 5}, 7},  {{1, 6}, 14}, {{2, 6}, 15},
          {{1, 7}, 6},  {{2, 7}, 23}, {{2, 8}, 31}}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cLineRecordingBitmap> bitmap = Bitmap(kKWPixelFormat_X1R5G5B5);
        ASSERT_TRUE(KWDrawLineAA(bitmap.get(), c.x0, c.y0, c.x1, c.y1, 0x1f, 1)) << c.name;
        EXPECT_EQ(Lit(bitmap.get()), c.lit) << c.name;
        // The bitmap was not locked before the call, so the line has to undo its own lock.
        EXPECT_FALSE(bitmap->IsLocked());
    }
}

TEST_F(LineAndFill, OtherWidthsGoToTheBitmapsOwnLine)
{
    cKWRefPtr<cLineRecordingBitmap> bitmap = Bitmap(kKWPixelFormat_X1R5G5B5);
    // Lies far from the line, yet the second call still arrives with its end points unchanged: for
    // other widths the clip rectangle does not alter what DrawLine gets.
    const KWRect clip{100, 100, 200, 200};
    EXPECT_TRUE(KWDrawLineAA(bitmap.get(), 1, 2, 30, 40, 0x1f, 2));
    EXPECT_TRUE(KWDrawLineAAClipped(bitmap.get(), -5, 2, 30, 40, 0x1f, 3, &clip));
    EXPECT_EQ(bitmap->lines, (std::vector<std::vector<Sint32>>{{1, 2, 30, 40, 2},
                                                               {-5, 2, 30, 40, 3}}));
}

TEST_F(LineAndFill, AHeldLockIsKeptAndClippedLinesStayInside)
{
    cKWRefPtr<cLineRecordingBitmap> bitmap = Bitmap(kKWPixelFormat_A8R8G8B8);
    // The caller's lock must survive the drawing, and must still be released by one Unlock with
    // the same flag.
    ASSERT_TRUE(bitmap->Lock(kKWBitmapLockRenderTarget));
    EXPECT_TRUE(KWDrawLineAA(bitmap.get(), 0, 0, 15, 0, 0xffffffff, 1));
    EXPECT_TRUE(bitmap->IsLocked());
    ASSERT_TRUE(bitmap->Unlock(kKWBitmapLockRenderTarget));
    EXPECT_FALSE(bitmap->IsLocked());

    cKWRefPtr<cLineRecordingBitmap> other = Bitmap(kKWPixelFormat_A8R8G8B8);
    const KWRect away{20, 20, 30, 30};
    // A line wholly outside the clip rectangle counts as success, although no pixel is drawn.
    EXPECT_TRUE(KWDrawLineAAClipped(other.get(), 0, 5, 15, 5, 0xffffffff, 1, &away));
    EXPECT_TRUE(Lit(other.get()).empty());
    // With no clip rectangle the bitmap's edges are the limit: of x -10 to 40, the 16 pixels from
    // 0 to 15 remain.
    EXPECT_TRUE(KWDrawLineAAClipped(other.get(), -10, 5, 40, 5, 0xffffffff, 1, nullptr));
    EXPECT_EQ(Lit(other.get()).size(), 16u);
    // Unclipped, a line past the edge draws only the part inside.
    EXPECT_TRUE(KWDrawLineAA(other.get(), 10, 7, 25, 7, 0xffffffff, 1));
    EXPECT_EQ(other->GetPixel(15, 7), 0xffffffffu);
}

TEST_F(LineAndFill, BlendedFills)
{
    // At half opacity over 0, a 5-bit channel goes from 31 to 15, so 0x7fff becomes 0x3def; in
    // R5G6B5 green goes from 63 to 30, giving 0x7bcf. In A4R4G4B4 each colour goes from 15 to 7
    // and the alpha comes out full, although the fill colour has none. In A8R8G8B8 alpha is
    // blended like the colours.
    const struct
    {
        Uint32 code;
        float opacity;
        Uint32 color, background, expected;
    } cases[] = {
        {kKWPixelFormat_A8R8G8B8, 0.5f, 0xffffffff, 0, 0x80808080},
        {kKWPixelFormat_A8R8G8B8, 0.0f, 0xffffffff, 0x12345678, 0x12345678},
        {kKWPixelFormat_A8R8G8B8, 1.0f, 0xffffffff, 0x12345678, 0xffffffff},
        {kKWPixelFormat_X1R5G5B5, 0.5f, 0x7fff, 0, 0x3def},
        {kKWPixelFormat_X1R5G5B5, 1.0f, 0x7fff, 0, 0x7fff},
        {kKWPixelFormat_R5G6B5, 0.5f, 0xffff, 0, 0x7bcf},
        {kKWPixelFormat_A4R4G4B4, 0.5f, 0x0fff, 0, 0xf777},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cLineRecordingBitmap> bitmap = Bitmap(c.code, 8, 8);
        bitmap->Clear(c.background, nullptr);
        // The right and bottom edges are not filled: rows 2 to 4 change, so the pixel at 3, 5
        // keeps the background.
        const KWRect rect{2, 2, 6, 5};
        ASSERT_TRUE(KWFillRectBlended(c.color, c.opacity, bitmap.get(), &rect));
        EXPECT_EQ(bitmap->GetPixel(3, 3), c.expected) << c.code << " " << c.opacity;
        EXPECT_EQ(bitmap->GetPixel(1, 3), c.background) << c.code;
        EXPECT_EQ(bitmap->GetPixel(3, 5), c.background) << c.code;
    }

    cKWRefPtr<cLineRecordingBitmap> bitmap = Bitmap(kKWPixelFormat_A8R8G8B8, 8, 8);
    const KWRect past{6, 6, 20, 20};
    EXPECT_TRUE(KWFillRectBlendedClipped(0xffffffff, 1.0f, bitmap.get(), &past, nullptr));
    // Cut to the 8 x 8 bitmap, the rectangle covers x and y 6 to 7, which is 2 x 2 pixels.
    EXPECT_EQ(Lit(bitmap.get()).size(), 4u);
    const KWRect outside{10, 10, 20, 20};
    // A fill with nothing left after clipping returns false, unlike a clipped line, which returns
    // true.
    EXPECT_FALSE(KWFillRectBlendedClipped(0xffffffff, 1.0f, bitmap.get(), &outside, nullptr));
}

} // namespace
