/*
 * Copies small images into a 48 x 40 memory frame with the driver's image calls and checks which
 * source pixel reaches which frame pixel. Most sources are ramps whose colour spells out their own
 * coordinates, so a frame word shows directly where it was sampled. These draws are read back at
 * once, with no flush. The unpack row length stays on the driver and gives the distance between
 * source rows, so each test sets it before its first draw.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

constexpr Uint32 kSwImgBGRA = kKWGDriverPixelFormat_BGRA;
constexpr Uint32 kSwImgBytes = kKWGDriverType_UnsignedByte;

class SwImgFixture : public ::testing::Test
{
protected:
    // At 16 pixels a tile this gives 3 columns and, since 40 is no multiple of 16, a third row of
    // tiles that is only partly filled.
    SwImgFixture() { driver.SetupMemoryFrame(48, 40); }

    Uint32 Pixel(int x, int y) const
    {
        return reinterpret_cast<const Uint32*>(driver.GetColourBase() +
                                               std::size_t(driver.GetColourPitch()) * y)[x];
    }

    // A w x h image whose pixel (x, y) is opaque with blue x and green y.
    static std::vector<Uint32> Ramp(int w, int h)
    {
        // Each coordinate has one byte, so w and h may not exceed 256; a larger x would spill into
        // the green byte.
        std::vector<Uint32> image(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image[std::size_t(y) * w + x] = 0xFF000000u | Uint32(y) << 8 | Uint32(x);
        return image;
    }

    cKWGDriverSoftware driver{false};
};

TEST_F(SwImgFixture, SamplesTheMiddleOfEachFootprint)
{
    const std::vector<Uint32> ramp = Ramp(20, 4);
    driver.PixelStorei(kKWGDriverUnpackRowLength, 20);
    // Cut off on the left: the first drawn pixel is source column 10.
    driver.DrawPixels(-10, 0, 20, 4, kSwImgBGRA, kSwImgBytes, ramp.data(), false, nullptr);
    // Frame column 0 shows source column 10 = 0x0A. Column 9 then shows 19 = 0x13 in row 3, and
    // column 10 is past the image's end at -10 + 20.
    EXPECT_EQ(Pixel(0, 0), 0xFF00000Au);
    EXPECT_EQ(Pixel(9, 3), 0xFF000313u);
    EXPECT_EQ(Pixel(10, 0), 0u);
    // 1 x 1 from 4 x 4 samples (2, 2).
    driver.DrawPixelsScaled(30, 30, 1, 1, 4, 4, kSwImgBGRA, kSwImgBytes, ramp.data(), false,
                            nullptr);
    // Sampling the first pixel of the 4 x 4 footprint would give 0xFF000000, so this word tells
    // the two rules apart.
    EXPECT_EQ(Pixel(30, 30), 0xFF000202u);
}

TEST_F(SwImgFixture, RowLengthZeroRepeatsTheFirstRow)
{
    const std::vector<Uint32> ramp = Ramp(4, 4);
    // A row length of 0 is taken literally as no step between rows. Row 3 therefore shows green 0,
    // not 3.
    driver.PixelStorei(kKWGDriverUnpackRowLength, 0);
    driver.DrawPixels(0, 0, 4, 4, kSwImgBGRA, kSwImgBytes, ramp.data(), false, nullptr);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Pixel(3, y), 0xFF000003u) << y;
}

// The key's alpha 0x80 equals none of the source alphas 0xFF, 0x10 and 0x00, yet those three
// pixels are left out, because the comparison covers the colour bits alone.
TEST_F(SwImgFixture, ColourKeyIgnoresAlpha)
{
    const Uint32 image[4] = {0xFFFF00FFu, 0x10FF00FFu, 0xFF00FF00u, 0x00FF00FFu};
    const Uint32 key = 0x80FF00FFu;
    driver.PixelStorei(kKWGDriverUnpackRowLength, 4);
    driver.DrawPixels(0, 0, 4, 1, kSwImgBGRA, kSwImgBytes, image, true, &key);
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(1, 0), 0u);
    // A keyed copy writes the colour bits alone.
    EXPECT_EQ(Pixel(2, 0), 0x0000FF00u);
    EXPECT_EQ(Pixel(3, 0), 0u);
    // Without the flag the key pixel is not used.
    driver.DrawPixels(0, 1, 4, 1, kSwImgBGRA, kSwImgBytes, image, false, &key);
    EXPECT_EQ(Pixel(0, 1), 0xFFFF00FFu);
}

TEST_F(SwImgFixture, ColouredDrawsBlendOrTint)
{
    // Over the black frame white at alpha 0x80 gives red 0x80. The grey tint halves the source
    // first, so the same blend gives 0x40. The tolerance of 2 allows for rounding.
    const Uint32 half = 0x80FFFFFFu;
    driver.PixelStorei(kKWGDriverUnpackRowLength, 1);
    const struct
    {
        Uint32 colour;
        Uint32 expectedRed;
        bool drawn;
    } cases[] = {
        // White: blended by the source's own alpha over black.
        {0xFFFFFFFFu, 0x80, true},
        // Opaque mid grey: tinted, then blended by alpha.
        {0xFF808080u, 0x40, true},
        {0, 0, false},
    };
    int x = 0;
    for (const auto& c : cases)
    {
        driver.DrawPixelsWithColor(x, 0, 1, 1, kSwImgBGRA, kSwImgBytes, &half, false, nullptr,
                                   c.colour);
        const Uint32 red = (Pixel(x, 0) >> 16) & 0xFF;
        if (c.drawn)
            EXPECT_NEAR(double(red), double(c.expectedRed), 2.0) << std::hex << c.colour;
        else
            EXPECT_EQ(Pixel(x, 0), 0u);
        ++x;
    }
    // The plain draw copies, or with image blending keeps only pixels passing the alpha test.
    const Uint32 low = 0x40FFFFFFu;
    driver.DrawPixels(10, 0, 1, 1, kSwImgBGRA, kSwImgBytes, &low, false, nullptr);
    EXPECT_EQ(Pixel(10, 0), low);
    Uint8 on = 1;
    // The command reads its setting through a pointer, hence the named byte. From here alpha 0x40
    // is dropped, while 0x80 passes and is stored as it is, not mixed with the frame.
    driver.DriverCommand(kKWSWCommandImageBlend, &on);
    driver.DrawPixels(11, 0, 1, 1, kSwImgBGRA, kSwImgBytes, &low, false, nullptr);
    driver.DrawPixels(12, 0, 1, 1, kSwImgBGRA, kSwImgBytes, &half, false, nullptr);
    EXPECT_EQ(Pixel(11, 0), 0u);
    EXPECT_EQ(Pixel(12, 0), half);
}

TEST_F(SwImgFixture, DrawsMarkOnlyTheTilesTheyTouch)
{
    // Drawing sets a tile's word to 0, so a start value other than 0 is needed to tell untouched
    // tiles from touched ones.
    for (Uint32& word : driver.tileWords)
        word = 7;
    const std::vector<Uint32> ramp = Ramp(4, 4);
    driver.PixelStorei(kKWGDriverUnpackRowLength, 4);
    // Columns 14 to 17 and rows 15 to 16: tiles (0, 0), (1, 0), (0, 1), (1, 1).
    driver.DrawPixelsScaled(14, 15, 4, 2, 4, 4, kSwImgBGRA, kSwImgBytes, ramp.data(), false,
                            nullptr);
    // Clipped at the frame's corner: only tile (2, 2).
    driver.DrawPixels(46, 38, 4, 4, kSwImgBGRA, kSwImgBytes, ramp.data(), false, nullptr);
    // 48 / 16 = 3 tiles in a row. The second draw keeps columns 46 and 47 and rows 38 and 39,
    // which lie in tile column 46 / 16 = 2 and row 38 / 16 = 2.
    const Uint32 perRow = 3;
    for (Uint32 row = 0; row < 3; ++row)
        for (Uint32 column = 0; column < perRow; ++column)
        {
            const bool touched = (row < 2 && column < 2) || (row == 2 && column == 2);
            EXPECT_EQ(driver.tileWords[row * perRow + column], touched ? 0u : 7u)
                << column << "," << row;
        }
}

TEST_F(SwImgFixture, BadSizesAndUnknownLayoutsDrawNothing)
{
    const std::vector<Uint32> ramp = Ramp(4, 4);
    driver.PixelStorei(kKWGDriverUnpackRowLength, 4);
    const Sint32 big = std::numeric_limits<Sint32>::max();
    const Sint32 small = std::numeric_limits<Sint32>::min();
    const struct
    {
        // The cases cover zero and negative sizes on both sides, then images that just miss the
        // frame: x = -4 with width 4 ends at column 0, and x = 48 starts past the last column. The
        // extreme ones test the arithmetic: big + 4 does not fit in 32 signed bits.
        Sint32 x, y, w, h, sw, sh;
    } cases[] = {
        {0, 0, 0, 4, 4, 4},     {0, 0, 4, -1, 4, 4},  {0, 0, 4, 4, 0, 4},
        {0, 0, 4, 4, 4, small}, {-4, 0, 4, 4, 4, 4},  {0, -4, 4, 4, 4, 4},
        {48, 0, 4, 4, 4, 4},    {0, 40, 4, 4, 4, 4},  {small, 0, big, 4, 4, 4},
        {big, big, 4, 4, 4, 4},
    };
    for (const auto& c : cases)
        driver.DrawPixelsScaled(c.x, c.y, c.w, c.h, c.sw, c.sh, kSwImgBGRA, kSwImgBytes,
                                ramp.data(), false, nullptr);
    // A known pixel format with a type that has no matching layout; it must be refused, not read
    // as bytes.
    driver.DrawPixels(0, 0, 4, 4, kSwImgBGRA, kKWGDriverType_UnsignedInt, ramp.data(), false,
                      nullptr);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(Pixel(x, y), 0u) << x << "," << y;
}

TEST_F(SwImgFixture, LargestSidesStayInsideTheSourceRow)
{
    // The widest destination starting one pixel before its end: one pixel is drawn, sampled
    // from the last source column.
    const std::vector<Uint32> ramp = Ramp(4, 1);
    driver.PixelStorei(kKWGDriverUnpackRowLength, 4);
    const Sint32 big = std::numeric_limits<Sint32>::max();
    // The image ends at 1 - big + big = 1, so it covers column 0 with its last pixel, at offset
    // big - 1. The source column (big - 1) * 4 / big is just under 4 and must come out as 3. The
    // product needs more than 32 bits, and a result of 4 would read past the row.
    driver.DrawPixelsScaled(1 - big, 0, big, 1, 4, 1, kSwImgBGRA, kSwImgBytes, ramp.data(), false,
                            nullptr);
    EXPECT_EQ(Pixel(0, 0), 0xFF000003u);
    EXPECT_EQ(Pixel(1, 0), 0u);
}

} // namespace
