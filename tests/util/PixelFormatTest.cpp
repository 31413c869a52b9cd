/*
 * Checks the pixel format codes and the conversion of pixels between formats. A code sets the bit
 * depth and the four channel masks, and the converter uses the masks of both formats to move each
 * channel. Single pixels check the scaling, small rectangles check the row pitch, and the last
 * test checks that unsupported depths are refused.
 */
#include "util/cPXPixelFormat.h"

#include <gtest/gtest.h>

TEST(PixelFormat, FormatCodes)
{
    struct sCase
    {
        Uint32 code, bits, alpha, red, green, blue;
    };
    const sCase cases[] = {
        {4, 16, 0, 0x7C00, 0x3E0, 0x1F},
        {5, 16, 0, 0xF800, 0x7E0, 0x1F},
        {6, 16, 0x8000, 0x7C00, 0x3E0, 0x1F},
        {7, 16, 0xF000, 0xF00, 0xF0, 0xF},
        {8, 32, 0, 0xFF0000, 0xFF00, 0xFF},
        {9, 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
        {3, 0, 0, 0, 0, 0},
        {10, 0, 0, 0, 0, 0},
    };
    for (const sCase& c : cases)
    {
        // Starts with odd values so that Set has to replace every field, also for the unknown
        // codes 3 and 10, which give all zeros.
        cPXPixelFormat format(32, 1, 2, 3, 4);
        format.Set(c.code);
        EXPECT_EQ(format, cPXPixelFormat(c.bits, c.alpha, c.red, c.green, c.blue)) << c.code;
    }
}

TEST(PixelFormat, SixteenBitToArgb)
{
    cPXPixelFormat argb;
    argb.Set(9);
    struct sCase
    {
        Uint32 code;
        Uint16 pixel;
        Uint32 expected;
    };
    // Channels are scaled to 0..255 and rounded down: in 0x8410 red is 16 of 31, so 16 * 255 / 31
    // = 131 = 0x83, and green is 32 of 63, giving 0x81. A format without alpha comes out opaque.
    const sCase cases[] = {
        {5, 0xF800, 0xFFFF0000}, {5, 0x07E0, 0xFF00FF00}, {5, 0x001F, 0xFF0000FF},
        {5, 0x8410, 0xFF838183}, {4, 0x7FFF, 0xFFFFFFFF}, {6, 0x7C00, 0x00FF0000},
        {6, 0x83E0, 0xFF00FF00}, {7, 0x8F0F, 0x88FF00FF},
    };
    for (const sCase& c : cases)
    {
        cPXPixelFormat from;
        from.Set(c.code);
        Uint32 out = 0;
        // The converter takes the source format first, while the static ConvertRow takes the
        // destination first.
        ASSERT_TRUE(cPXPixelFormatConverter(from, argb).ConvertRow(&out, 0, &c.pixel, 0, 1, 1));
        EXPECT_EQ(out, c.expected) << c.code << " " << c.pixel;
    }
}

TEST(PixelFormat, ArgbTo565AndBackKeepsTheTopBits)
{
    cPXPixelFormat argb, rgb565;
    argb.Set(9);
    rgb565.Set(5);
    const Uint32 source[3] = {0xFF808080, 0x00FFFFFF, 0xFF000000};
    Uint16 packed[3] = {};
    ASSERT_TRUE(cPXPixelFormat::ConvertRow(rgb565, packed, 0, argb, source, 0, 3, 1));
    // Narrowing rounds down as well: 128 * 31 / 255 gives 15, and 128 * 63 / 255 gives 31.
    EXPECT_EQ(packed[0], (15 << 11) | (31 << 5) | 15);
    EXPECT_EQ(packed[1], 0xFFFF);
    EXPECT_EQ(packed[2], 0);
}

TEST(PixelFormat, RectangleWithPitchAndStride)
{
    cPXPixelFormat xrgb, argb;
    xrgb.Set(8);
    argb.Set(9);
    // Two rows of two pixels; the source rows are three pixels apart, the destination four.
    const Uint32 source[6] = {0x112233, 0x445566, 0xDEAD, 0x778899, 0xAABBCC, 0xDEAD};
    Uint32 out[8] = {};
    // Pitches are in bytes: 16 is four pixels, 12 is three.
    ASSERT_TRUE(cPXPixelFormat::ConvertRow(argb, out, 16, xrgb, source, 12, 2, 2));
    EXPECT_EQ(out[0], 0xFF112233u);
    EXPECT_EQ(out[1], 0xFF445566u);
    // The padding between rows must stay untouched, and the second row starts at out[4].
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[4], 0xFF778899u);
    EXPECT_EQ(out[5], 0xFFAABBCCu);

    // The same format copies rows as they are.
    Uint32 copy[8] = {};
    ASSERT_TRUE(cPXPixelFormat::ConvertRow(xrgb, copy, 16, xrgb, source, 12, 2, 2));
    EXPECT_EQ(copy[0], 0x112233u);
    EXPECT_EQ(copy[5], 0xAABBCCu);
    EXPECT_EQ(copy[3], 0u);
}

TEST(PixelFormat, OnlySixteenAndThirtyTwoBitFormatsConvert)
{
    cPXPixelFormat none, argb;
    argb.Set(9);
    Uint32 pixel = 0x12345678, out = 0;
    EXPECT_FALSE(cPXPixelFormat::ConvertRow(argb, &out, 0, none, &pixel, 0, 1, 1));
    EXPECT_FALSE(cPXPixelFormat::ConvertRow(cPXPixelFormat(24, 0, 0xFF0000, 0xFF00, 0xFF), &out, 0,
                                            argb, &pixel, 0, 1, 1));
    // A refused conversion writes nothing.
    EXPECT_EQ(out, 0u);
}
