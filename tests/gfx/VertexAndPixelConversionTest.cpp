/*
 * Checks the DirectX driver's conversions from caller data to device data, byte for byte. A pixel
 * format and type pair is first turned into a source layout index, and that index with a
 * destination format selects a converter function, or null where the pair has none. The tests
 * follow this path for single pixels, compressed blocks and a whole row of converters. The last
 * test covers the copying of vertices into the batcher's 32-byte slots. Filler bytes of 0xee show
 * which output was left alone.
 */
#include "gfx/directx/KWD3DPixelConversion.h"
#include "gfx/directx/cKWD3DTextureFormat.h"
#include "gfx/directx/cKWD3DVertexBatcher.h"
#include "gfx/driver/cIKWGDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct sConversionCase
{
    const char* name;
    Uint32 pixelFormat;
    Uint32 pixelType;
    Uint32 destinationId;
    // Bytes in memory order, so 16-bit pixels appear low byte first, here and in the expected
    // bytes.
    std::vector<Uint8> source;
    std::vector<Uint8> expected;
};

} // namespace

TEST(DirectXConversion, ConvertsOnePixelChannelByChannel)
{
    // In the first case blue 0x80, green 0x40 and red 0x20 keep their top five bits, 16, 8 and 4;
    // with the alpha bit that makes 0x9110, stored as 10 91. Alpha keeps just its top bit, so 0x7f
    // becomes 0. Widening repeats the top bits: nibble 0xc becomes 0xcc, a five-bit 1 becomes 8
    // and a six-bit 1 becomes 4. A source without alpha comes out opaque where the destination
    // stores it.
    const sConversionCase cases[] = {
        {"BGRA bytes into A1R5G5B5",
         kKWGDriverPixelFormat_BGRA,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_A1R5G5B5,
         {0x80, 0x40, 0x20, 0xff},
         {0x10, 0x91}},
        {"alpha 0x7f drops the alpha bit",
         kKWGDriverPixelFormat_BGRA,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_A1R5G5B5,
         {0x80, 0x40, 0x20, 0x7f},
         {0x10, 0x11}},
        {"BGRA 4444 widens to A8R8G8B8",
         kKWGDriverPixelFormat_BGRA,
         kKWGDriverType_UnsignedShort4444Rev,
         kKWD3DFormat_A8R8G8B8,
         {0xc4, 0xf8},
         {0x44, 0xcc, 0x88, 0xff}},
        {"BGR 565 white into R8G8B8",
         kKWGDriverPixelFormat_BGR,
         kKWGDriverType_UnsignedShort565,
         kKWD3DFormat_R8G8B8,
         {0xff, 0xff},
         {0xff, 0xff, 0xff}},
        {"BGR 565 ones repeat their top bits",
         kKWGDriverPixelFormat_BGR,
         kKWGDriverType_UnsignedShort565,
         kKWD3DFormat_R8G8B8,
         {0x21, 0x08},
         {0x08, 0x04, 0x08}},
        {"RGB bytes into A4R4G4B4 are opaque",
         kKWGDriverPixelFormat_RGB,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_A4R4G4B4,
         {0x12, 0x34, 0x56},
         {0x35, 0xf1}},
        {"RGBA 1555 with the alpha bit clear",
         kKWGDriverPixelFormat_RGBA,
         kKWGDriverType_UnsignedShort1555Rev,
         kKWD3DFormat_A8R8G8B8,
         {0x1f, 0x00},
         {0x00, 0x00, 0xff, 0x00}},
        {"RGBA 1555 with the alpha bit set",
         kKWGDriverPixelFormat_RGBA,
         kKWGDriverType_UnsignedShort1555Rev,
         kKWD3DFormat_A8R8G8B8,
         {0x00, 0x80},
         {0x00, 0x00, 0x00, 0xff}},
        {"BGRA bytes into R8G8B8 drop the alpha",
         kKWGDriverPixelFormat_BGRA,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         {0x10, 0x20, 0x30}},
        {"RGBA bytes into A8R8G8B8 swap red and blue",
         kKWGDriverPixelFormat_RGBA,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_A8R8G8B8,
         {0x01, 0x02, 0x03, 0x04},
         {0x03, 0x02, 0x01, 0x04}},
        {"RGBA 4444 into A4R4G4B4 swap red and blue nibbles",
         kKWGDriverPixelFormat_RGBA,
         kKWGDriverType_UnsignedShort4444Rev,
         kKWD3DFormat_A4R4G4B4,
         {0x21, 0x43},
         {0x23, 0x41}},
        {"BGR bytes into R5G6B5",
         kKWGDriverPixelFormat_BGR,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_R5G6B5,
         {0xff, 0x00, 0xff},
         {0x1f, 0xf8}},
        {"X8R8G8B8 shares the A8R8G8B8 converter",
         kKWGDriverPixelFormat_RGB,
         kKWGDriverType_UnsignedByte,
         kKWD3DFormat_X8R8G8B8,
         {0x01, 0x02, 0x03},
         {0x03, 0x02, 0x01, 0xff}},
    };
    for (const sConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Uint32 layout = 99;
        ASSERT_TRUE(KWD3DSourceFormatIndex(c.pixelFormat, c.pixelType, &layout));
        const KWD3DPixelConverter convert = KWD3DGetPixelConverter(layout, c.destinationId);
        ASSERT_NE(convert, nullptr);
        // A second row shows the pitches are kept and the bytes past the pixel untouched.
        std::vector<Uint8> source(16, 0);
        std::memcpy(source.data(), c.source.data(), c.source.size());
        // The pixel is repeated 8 bytes on, which is the pitch passed for both sides; a converter
        // that packed its rows would miss it.
        std::memcpy(source.data() + 8, c.source.data(), c.source.size());
        // No expected byte is 0xee, so a surviving filler byte can't be mistaken for output.
        std::vector<Uint8> out(16, 0xee);
        convert(out.data(), source.data(), 8, 8, 1, 2);
        for (size_t row = 0; row < 2; ++row)
        {
            const std::vector<Uint8> got(out.begin() + 8 * row,
                                         out.begin() + 8 * row + c.expected.size());
            EXPECT_EQ(got, c.expected);
            // The byte right after the pixel must survive, which catches a converter that writes a
            // wider pixel than the destination has.
            EXPECT_EQ(out[8 * row + c.expected.size()], 0xee);
        }
    }
}

TEST(DirectXConversion, NamesTheSourceLayoutsOfPixelPairs)
{
    struct
    {
        // The signed and unsigned byte types are both accepted and lead to the same kind of
        // layout, as the BGRA and DXT5 rows show.
        Uint32 format, type;
        bool found;
        Uint32 index, bits;
    } cases[] = {
        {kKWGDriverPixelFormat_BGRA, kKWGDriverType_Byte, true, 0, 32},
        {kKWGDriverPixelFormat_RGBA, kKWGDriverType_UnsignedByte, true, 1, 32},
        {kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte, true, 2, 24},
        {kKWGDriverPixelFormat_RGB, kKWGDriverType_UnsignedByte, true, 3, 24},
        {kKWGDriverPixelFormat_RGBA, kKWGDriverType_UnsignedShort4444Rev, true, 5, 16},
        {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort1555Rev, true, 6, 16},
        {kKWGDriverPixelFormat_RGB, kKWGDriverType_UnsignedShort565, true, 9, 16},
        {kKWGDriverPixelFormat_DXT1Alpha, kKWGDriverType_UnsignedByte, true, 10, 4},
        {kKWGDriverPixelFormat_DXT3, kKWGDriverType_UnsignedByte, true, 12, 8},
        {kKWGDriverPixelFormat_DXT5, kKWGDriverType_Byte, true, 14, 8},
        {kKWGDriverPixelFormat_Luminance, kKWGDriverType_UnsignedByte, false, 0, 0},
        {kKWGDriverPixelFormat_RGBA, kKWGDriverType_Float, false, 0, 0},
        {kKWGDriverPixelFormat_RGB, kKWGDriverType_UnsignedShort4444Rev, false, 0, 0},
        {kKWGDriverPixelFormat_BGRA, 15, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        Uint32 index = 77;
        EXPECT_EQ(KWD3DSourceFormatIndex(c.format, c.type, &index), c.found)
            << c.format << " " << c.type;
        // A refused pair must leave the caller's index as it was, here 77.
        EXPECT_EQ(index, c.found ? c.index : 77u);
        if (c.found)
        {
            EXPECT_EQ(KWD3DSourceBitsPerPixel(index), c.bits);
        }
    }
    // The indices 11 and 15 lie between or past the used ones and report 0 bits, so a size
    // computed from them is 0.
    EXPECT_EQ(KWD3DSourceBitsPerPixel(11), 0u);
    EXPECT_EQ(KWD3DSourceBitsPerPixel(15), 0u);
}

TEST(DirectXConversion, ChoosesBlockCopiesAndNothingForCompressedPairs)
{
    const Uint8 blocks[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Uint32 destination : {kKWD3DFormat_DXT5, kKWD3DFormat_DXT2})
    {
        const KWD3DPixelConverter copy = KWD3DGetPixelConverter(14, destination);
        ASSERT_NE(copy, nullptr);
        Uint8 out[16] = {};
        // At 8 bits a pixel, 16 pixels in one row are the 16 bytes of one block.
        copy(out, blocks, 16, 16, 16, 1);
        EXPECT_EQ(std::memcmp(out, blocks, 16), 0);
    }
    // Null is the answer for an unsupported pair, so a caller must test the converter before
    // calling it. Layouts 10, 12 and 14 are the DXT1, DXT3 and DXT5 pairs of the test above; none
    // changes into another compression here, and 14 has no decoder to A8R8G8B8.
    EXPECT_EQ(KWD3DGetPixelConverter(14, kKWD3DFormat_DXT1), nullptr);
    EXPECT_EQ(KWD3DGetPixelConverter(12, kKWD3DFormat_DXT5), nullptr);
    EXPECT_EQ(KWD3DGetPixelConverter(14, kKWD3DFormat_A8R8G8B8), nullptr);
    EXPECT_EQ(KWD3DGetPixelConverter(10, kKWD3DFormat_R5G6B5), nullptr);
    EXPECT_NE(KWD3DGetPixelConverter(10, kKWD3DFormat_DXT1), nullptr);
    EXPECT_NE(KWD3DGetPixelConverter(12, kKWD3DFormat_DXT3), nullptr);
    EXPECT_EQ(KWD3DGetPixelConverter(0, kKWD3DFormat_X4R4G4B4), nullptr);
    EXPECT_EQ(KWD3DGetPixelConverter(15, kKWD3DFormat_A8R8G8B8), nullptr);

    // A DXT1 block of one colour decodes into 4 x 4 opaque pixels; a smaller level into none.
    const Uint8 red[8] = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};
    Uint16 pixels[16] = {};
    // The destination pitch is 8 bytes for four 16-bit pixels; the source pitch is 2, four pixels
    // at 4 bits, so it counts a row of pixels and not a row of blocks. Both end colours are 0xf800
    // and the selectors are 0, so each pixel is full red with the alpha bit: 0x8000 + (31 << 10) =
    // 0xfc00.
    KWD3DGetPixelConverter(10, kKWD3DFormat_A1R5G5B5)(pixels, red, 8, 2, 4, 4);
    for (const Uint16 p : pixels)
        EXPECT_EQ(p, 0xfc00);
    Uint16 small[4] = {};
    KWD3DGetPixelConverter(10, kKWD3DFormat_A1R5G5B5)(small, red, 4, 1, 2, 2);
    for (const Uint16 p : small)
        EXPECT_EQ(p, 0);
}

TEST(DirectXConversion, FillsAConverterRowAndSkipsMissingFormats)
{
    // Entry 0 keeps its constructed state and stands for a format the device lacks.
    cKWD3DTextureFormat formats[8];
    formats[1].bitsPerPixel = 32;
    formats[1].formatId = kKWD3DFormat_A8R8G8B8;
    formats[2].bitsPerPixel = 24;
    formats[2].formatId = kKWD3DFormat_R8G8B8;
    KWD3DPixelConverter row[8];
    // The row starts uninitialised, so the null in slot 0 has to be written by this call. Slots
    // follow the order of the formats, and the first argument is the source layout, here BGRA
    // bytes.
    KWD3DFillConverterRow(0, formats, row);
    EXPECT_EQ(row[0], nullptr);
    EXPECT_EQ(row[1], KWD3DGetPixelConverter(0, kKWD3DFormat_A8R8G8B8));
    EXPECT_EQ(row[2], KWD3DGetPixelConverter(0, kKWD3DFormat_R8G8B8));
}

// A slot has the layout of format 11: position at 0, colour at 12 and coordinate pairs at 16 and
// 24. CopyVertices also returns true for formats and strides it copies nothing for, so true alone
// doesn't mean the slots were filled.
TEST(DirectXConversion, CopiesVerticesIntoBatchSlots)
{
    struct
    {
        const char* name;
        Sint32 format;
        Sint32 stride;
        // Bytes of each 32-byte slot written from the source; the rest keep 0xee.
        Uint32 copied;
    } cases[] = {
        {"position and colour", 1, 16, 16},
        {"position and colour at stride 18", 1, 18, 0},
        {"position and normal", 33, 24, 0},
        {"the batch format", 11, 32, 32},
        {"the batch format at another stride", 11, 36, 0},
    };
    // The 120 bytes cover the largest case, three vertices at stride 36, and their values 0 to 119
    // never equal the filler 0xee.
    std::vector<Uint8> source(3 * 40);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<Uint8>(i);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Uint8> out(3 * 32, 0xee);
        EXPECT_TRUE(
            cKWD3DVertexBatcher::CopyVertices(c.format, c.stride, 3, source.data(), out.data()));
        for (Uint32 v = 0; v < 3; ++v)
            for (Uint32 b = 0; b < 32; ++b)
                EXPECT_EQ(out[v * 32 + b], b < c.copied ? source[v * c.stride + b] : 0xee)
                    << v << " " << b;
    }
    // Without a colour the vertex is white; a single set leaves the second one alone.
    std::vector<Uint8> out(32, 0xee);
    EXPECT_TRUE(cKWD3DVertexBatcher::CopyVertices(2, 20, 1, source.data(), out.data()));
    EXPECT_EQ(std::memcmp(out.data(), source.data(), 12), 0);
    EXPECT_EQ(std::vector<Uint8>(out.begin() + 12, out.begin() + 16), std::vector<Uint8>(4, 0xff));
    // The coordinates sit at byte 12 in the source but at 16 in the slot, because the slot has a
    // colour between them and the position.
    EXPECT_EQ(std::memcmp(out.data() + 16, source.data() + 12, 8), 0);
    EXPECT_EQ(out[24], 0xee);

    // With no vertices nothing is read or written, so null pointers are accepted; one vertex with
    // a null source is refused.
    EXPECT_TRUE(cKWD3DVertexBatcher::CopyVertices(1, 16, 0, nullptr, nullptr));
    EXPECT_FALSE(cKWD3DVertexBatcher::CopyVertices(1, 16, 1, nullptr, source.data()));
}
