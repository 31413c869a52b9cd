/*
 * Pins the bit layouts behind the numeric pixel format codes with tables of literal values: colour
 * masks, packing, and splitting back into 8-bit channels. Packing keeps only the top bits of a
 * channel and splitting widens them again, so a round trip can change the low bits. The last test
 * checks the shared 2D director and the bitmap it makes.
 */
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

namespace
{

struct sChannels
{
    Uint8 r, g, b, a;
};

} // namespace

TEST(PixelFormat, ColorMasksPerCode)
{
    // The position in the array is the code. Where a layout has alpha bits the mask leaves them
    // out: code 4 keeps fifteen bits and code 7 twelve.
    const Uint32 masks[] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0x7fff,    0xffff,
                            0x7fff,     0xfff,      0xffffff,   0xffffff,   0xffffffff};
    for (Uint32 code = 0; code < 11; ++code)
        EXPECT_EQ(KWPixelFormatColorMask(code), masks[code]) << code;
    EXPECT_EQ(KWPixelFormatColorMask(0x12345678), 0xffffffffu);
}

TEST(PixelFormat, MakeColorPacksEachCode)
{
    struct sCase
    {
        Uint32 code;
        sChannels in;
        Uint32 opaque, withAlpha;
    };
    // Code 4 drops three low bits, taking 0x88, 0x44, 0x22 to 0x11, 0x08, 0x04, and alpha 0x80
    // sets the top bit: 0xc504. Code 5 has no alpha bits, so both results agree.
    const sCase cases[] = {
        {4, {255, 255, 255, 255}, 0xffff, 0xffff},
        {6, {255, 255, 255, 0}, 0xffff, 0x7fff},
        {4, {0x88, 0x44, 0x22, 0x80}, 0x8000 | (0x11 << 10) | (0x08 << 5) | 0x04, 0xc504},
        {5, {255, 255, 255, 0}, 0xffff, 0xffff},
        {5, {0x88, 0x44, 0x22, 0}, (0x11 << 11) | (0x11 << 5) | 0x04, 0x8a24},
        {7, {255, 255, 255, 0x7f}, 0xffff, 0x7fff},
        {7, {0x9a, 0xab, 0xbc, 0x10}, 0xf9ab, 0x19ab},
        {8, {255, 255, 255, 0}, 0xffffffff, 0x00ffffff},
        {9, {0x12, 0x34, 0x56, 0x78}, 0xff123456, 0x78123456},
    };
    for (const sCase& c : cases)
    {
        EXPECT_EQ(KWMakeColor(c.code, c.in.r, c.in.g, c.in.b), c.opaque) << c.code;
        EXPECT_EQ(KWMakeColorA(c.code, c.in.r, c.in.g, c.in.b, c.in.a), c.withAlpha) << c.code;
    }
}

TEST(PixelFormat, SplitColorWidensByRepeatingTheTopBits)
{
    struct sCase
    {
        Uint32 code;
        Uint32 value;
        sChannels out;
    };
    // A 5-bit 1 widens to 0x08 and a 4-bit 9 to 0x99. The alpha of code 7 goes another way: 0xe
    // gives 0xe0 and 1 gives 0x10, yet 0xf gives 255. Code 5, without alpha, reports 255.
    const sCase cases[] = {
        {4, 0x7fff, {255, 255, 255, 0}},
        {4, 0x8421, {0x08, 0x08, 0x08, 255}},
        {5, 0x07e0, {0, 255, 0, 255}},
        {5, 0x0820, {0x08, 0x04, 0, 255}},
        {6, 0x8000, {0, 0, 0, 255}},
        {6, 0x7fff, {255, 255, 255, 0}},
        {7, 0xe000, {0, 0, 0, 224}},
        {7, 0xf000, {0, 0, 0, 255}},
        {7, 0x19ab, {0x99, 0xaa, 0xbb, 0x10}},
        {8, 0x12345678, {0x34, 0x56, 0x78, 0x12}},
        {9, 0x80ff0001, {0xff, 0x00, 0x01, 0x80}},
    };
    for (const sCase& c : cases)
    {
        // Preset values show up a channel that the call left unwritten.
        sChannels out{1, 2, 3, 4};
        ASSERT_TRUE(KWSplitColorA(c.code, c.value, out.r, out.g, out.b, out.a)) << c.code;
        EXPECT_EQ(out.r, c.out.r) << c.code << " " << c.value;
        EXPECT_EQ(out.g, c.out.g) << c.code << " " << c.value;
        EXPECT_EQ(out.b, c.out.b) << c.code << " " << c.value;
        EXPECT_EQ(out.a, c.out.a) << c.code << " " << c.value;
        sChannels colour{1, 2, 3, 4};
        ASSERT_TRUE(KWSplitColor(c.code, c.value, colour.r, colour.g, colour.b));
        EXPECT_EQ(colour.r, c.out.r);
        EXPECT_EQ(colour.b, c.out.b);
    }
}

TEST(PixelFormat, CodesWithoutALayoutPackToNothing)
{
    // Code 10 is refused here although the first test finds a mask for it, so a mask doesn't prove
    // that a code can be packed.
    for (Uint32 code : {0u, 1u, 2u, 3u, 10u, 0xffffffffu})
    {
        EXPECT_EQ(KWMakeColor(code, 255, 255, 255), 0u) << code;
        EXPECT_EQ(KWMakeColorA(code, 255, 255, 255, 255), 0u) << code;
        Uint8 r = 1, g = 2, b = 3, a = 4;
        EXPECT_FALSE(KWSplitColor(code, 0xffff, r, g, b)) << code;
        EXPECT_FALSE(KWSplitColorA(code, 0xffff, r, g, b, a)) << code;
        EXPECT_EQ(r + g + b + a, 10) << "outputs untouched";
    }
}

TEST(TwoDDirector, IsOneObjectThatMakesBitmaps)
{
    cKW2DCOMDirector* director = KWGet2DCOMDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(KWGet2DCOMDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0x0b2ea939u);
    EXPECT_TRUE(director->OnStart(nullptr));

    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(director->GetClassObject(0xc470d325, 0x20732180, bitmap.AsPPVoid()));
    cKWPixelFormat format;
    // A new bitmap reports code 3 before anything has set its format.
    bitmap->GetPixelFormat(format);
    EXPECT_EQ(format.code, 3u);
    // The first id is the one that just worked; an unknown second id is enough for a refusal.
    EXPECT_FALSE(director->GetClassObject(0xc470d325, 0x12345678, bitmap.AsPPVoid()));
}
