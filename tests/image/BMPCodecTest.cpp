#include "image/pixmet/Pixmet.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

// A bitmap file made by hand: the file header, an info header of the given size and what follows.
std::vector<Uint8> BitmapFile(Uint32 headerSize, Sint32 width, Sint32 height, Uint32 bits,
                              Uint32 compression, const std::vector<Uint8>& rest,
                              Uint32 dataOffset = 0)
{
    std::vector<Uint8> out = {'B', 'M'};
    TestPut32(out, 0);
    TestPut32(out, 0);
    TestPut32(out, dataOffset);
    TestPut32(out, headerSize);
    TestPut32(out, static_cast<Uint32>(width));
    TestPut32(out, static_cast<Uint32>(height));
    TestPut16(out, 1);
    TestPut16(out, bits);
    TestPut32(out, compression);
    TestPut32(out, 0);
    TestPut32(out, 2835);
    TestPut32(out, 2835);
    TestPut32(out, 0);
    TestPut32(out, 0);
    out.resize(14 + std::max<Uint32>(headerSize, 40), 0);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The masks of a version-4 header, written at their place.
void SetMasks(std::vector<Uint8>& file, Uint32 red, Uint32 green, Uint32 blue, Uint32 alpha)
{
    const Uint32 masks[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            file[54 + i * 4 + b] = static_cast<Uint8>(masks[i] >> (8 * b));
}

TEST(BMPCodec, ProbesItsSignature)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(5);
    for (const auto& [bytes, score] : std::vector<std::pair<std::vector<Uint8>, int>>{
             {{'B', 'M'}, 100}, {{'B', 'A'}, 0}, {{'B'}, 0}})
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        EXPECT_EQ(PixmetProbe(stream.get()), score);
    }
}

// A channel written with the given bits and read back: the writer rounds, the reader expands.
Uint32 Quantised(Uint32 channel, Sint32 bits)
{
    if (bits >= 8)
        return channel;
    const Uint32 top = (1u << bits) - 1;
    const Uint32 stored = (channel * top + 128) / 255;
    return (stored * 255 + (top + 1) / 2) / top;
}

// Write, then read back, for each header variant, depth and packing the writer offers.
TEST(BMPCodec, PicturesComeBackAsTheyWereWritten)
{
    const struct
    {
        const char* name;
        Sint32 variant;
        Sint32 bits;
        Sint32 alpha, red, green, blue;
        Sint32 packed;
        Sint32 sourceDepth;
        // Alpha read back: the file's, or opaque.
        bool keepsAlpha;
    } cases[] = {
        {"8-bit indices", 0, 8, 0, 8, 8, 8, 0, 8, false},
        {"8-bit run-length", 0, 8, 0, 8, 8, 8, 1, 8, false},
        {"4-bit indices", 0, 8, 0, 8, 8, 8, 0, 4, false},
        {"1-bit indices", 0, 8, 0, 8, 8, 8, 0, 1, false},
        {"24-bit", 0, 32, 0, 8, 8, 8, 0, 32, false},
        {"32-bit info header", 0, 32, 8, 8, 8, 8, 0, 32, false},
        {"16-bit 5-5-5", 0, 32, 1, 5, 5, 5, 0, 32, false},
        {"version 4, 5-6-5", 2, 32, 0, 5, 6, 5, 0, 32, false},
        {"version 4, 24-bit", 2, 32, 0, 8, 8, 8, 0, 32, false},
        {"version 4 with alpha", 2, 32, 8, 8, 8, 8, 0, 32, true},
        {"masks after the header", 3, 32, 8, 8, 8, 8, 0, 32, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PixmetImageInfo info = TestInfo(13, 5, c.bits, c.alpha, c.red, c.green, c.blue);
        info.variant = c.variant;
        info.packed = c.packed;
        info.sourceDepth = c.sourceDepth;
        info.resolution = 72;
        std::vector<Uint32> pixels;
        std::vector<Uint32> expected;
        const Uint32 indexMask = c.bits == 8 ? (1u << c.sourceDepth) - 1 : 0;
        for (Sint32 y = 0; y < 5; ++y)
            for (Sint32 x = 0; x < 13; ++x)
            {
                // Runs and stretches both, so the run-length rows use each packet.
                const Uint32 v = static_cast<Uint32>(x < 6 ? y : x * 37 + y * 11);
                if (c.bits == 8)
                {
                    pixels.push_back(v & indexMask);
                    expected.push_back(v & indexMask);
                    continue;
                }
                const Uint32 p = (v * 0x01030507u) ^ static_cast<Uint32>(x << 29);
                pixels.push_back(p);
                const Uint32 a = c.keepsAlpha ? p >> 24 : 255;
                expected.push_back(a << 24 | Quantised(p >> 16 & 0xFF, c.red) << 16 |
                                   Quantised(p >> 8 & 0xFF, c.green) << 8 |
                                   Quantised(p & 0xFF, c.blue));
            }
        if (c.bits == 8)
        {
            info.paletteCount = 1 << c.sourceDepth;
            for (Sint32 i = 0; i < info.paletteCount; ++i)
                info.palette[i] = 0xFF000000u | static_cast<Uint32>(i * 0x010203);
        }
        const std::vector<Uint8> file = TestWritePicture(5, info, pixels);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file[30], c.packed                                           ? 1
                            : c.variant == 3 || (c.variant == 2 && c.red == 5) ? 3
                                                                               : 0)
            << "compression";
        const sTestPicture back = TestReadPicture(5, file);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.width, 13);
        EXPECT_EQ(back.height, 5);
        EXPECT_NEAR(back.info.resolution, 72.0f, 0.05f);
        EXPECT_EQ(back.pixels, expected);
        if (c.bits == 8)
            EXPECT_EQ(back.info.palette[1], info.palette[1]);
        EXPECT_EQ(back.info.alphaBits != 0, c.keepsAlpha);
    }
}

// The colours-used field of a file made by hand.
void ColoursUsed(std::vector<Uint8>& file, Uint32 count)
{
    file[46] = static_cast<Uint8>(count);
    file[47] = static_cast<Uint8>(count >> 8);
}

TEST(BMPCodec, HandMadeFilesReadByTheirHeaders)
{
    // A core header: 16 palette triples, 4-bit rows from the bottom, high nibble first.
    std::vector<Uint8> core = {'B', 'M'};
    TestPut32(core, 0);
    TestPut32(core, 0);
    TestPut32(core, 0);
    TestPut32(core, 12);
    TestPut16(core, 3);
    TestPut16(core, 2);
    TestPut16(core, 1);
    TestPut16(core, 4);
    for (int i = 0; i < 16; ++i)
        core.insert(core.end(), {static_cast<Uint8>(i), 0, static_cast<Uint8>(i * 16)});
    core.insert(core.end(), {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0});
    sTestPicture picture = TestReadPicture(5, core);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.variant, 1);
    EXPECT_EQ(picture.info.paletteCount, 16);
    EXPECT_EQ(picture.info.palette[2], 0xFF200002u);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{4, 5, 6, 1, 2, 3}));

    // A top-down 24-bit file keeps its first stored row at the top.
    const std::vector<Uint8> topDown = BitmapFile(40, 1, -2, 24, 0, {1, 2, 3, 0, 4, 5, 6, 0});
    picture = TestReadPicture(5, topDown);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{0xFF030201, 0xFF060504}));

    // A version-4 16-bit file with 5-6-5 masks, and a 32-bit one whose alpha mask is kept.
    std::vector<Uint8> sixteen = BitmapFile(108, 2, 1, 16, 3, {0x1F, 0xF8, 0xE0, 0x07});
    SetMasks(sixteen, 0xF800, 0x7E0, 0x1F, 0);
    picture = TestReadPicture(5, sixteen);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.redBits, 5);
    EXPECT_EQ(picture.info.greenBits, 6);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{0xFFFF00FF, 0xFF00FF00}));
    std::vector<Uint8> alpha = BitmapFile(108, 1, 1, 32, 3, {0x10, 0x20, 0x30, 0x40});
    SetMasks(alpha, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    picture = TestReadPicture(5, alpha);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.alphaBits, 8);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{0x40302010}));
    // The same pixel in an info header is opaque.
    picture = TestReadPicture(5, BitmapFile(40, 1, 1, 32, 0, {0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{0xFF302010}));

    // A palette whose fourth bytes are all 0 is opaque, with no alpha bits.
    std::vector<Uint8> palette = BitmapFile(40, 1, 1, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0, 1, 0, 0, 0});
    ColoursUsed(palette, 2);
    picture = TestReadPicture(5, palette);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.alphaBits, 0);
    EXPECT_EQ(picture.info.palette[0], 0xFF030201u);
}

TEST(BMPCodec, RunLengthRowsAreWrittenAsPacketsOfTheirKind)
{
    const struct
    {
        std::vector<Uint32> row;
        std::vector<Uint8> packets;
    } cases[] = {
        // No run starts a stretch of four: one literal of odd length, padded with a zero.
        {{1, 2, 3, 9, 9, 9, 9}, {0, 7, 1, 2, 3, 9, 9, 9, 9, 0, 0, 0}},
        // A run of five four pixels on ends the literal there.
        {{1, 2, 3, 4, 9, 9, 9, 9, 9}, {0, 4, 1, 2, 3, 4, 5, 9, 0, 0}},
        {{5, 5, 5, 5, 6}, {4, 5, 1, 6, 0, 0}},
        {{7, 7}, {2, 7, 0, 0}},
        {{7, 8}, {1, 7, 1, 8, 0, 0}},
    };
    for (const auto& c : cases)
    {
        PixmetImageInfo info = TestInfo(static_cast<Sint32>(c.row.size()), 1, 8, 0, 8, 8, 8);
        info.packed = 1;
        info.paletteCount = 256;
        const std::vector<Uint8> file = TestWritePicture(5, info, c.row);
        ASSERT_FALSE(file.empty());
        const std::vector<Uint8> rows(file.begin() + 14 + 40 + 4 * 256, file.end());
        EXPECT_EQ(rows, c.packets);
        EXPECT_EQ(TestReadPicture(5, file).pixels, c.row);
    }
}

TEST(BMPCodec, DamagedFilesAreRefusedOrKeptInsideTheirRows)
{
    const struct
    {
        const char* name;
        std::vector<Uint8> file;
    } refused[] = {
        {"header size below 4", BitmapFile(2, 1, 1, 24, 0, {0, 0, 0, 0})},
        {"header size past the buffer", BitmapFile(2000, 1, 1, 24, 0, {0, 0, 0, 0})},
        {"height of -2^31", BitmapFile(40, 1, INT_MIN, 24, 0, {0, 0, 0, 0})},
        {"width of 0", BitmapFile(40, 0, 1, 24, 0, {0, 0, 0, 0})},
        {"negative width", BitmapFile(40, -4, 1, 24, 0, {0, 0, 0, 0})},
        {"depth of 7", BitmapFile(40, 1, 1, 7, 0, {0, 0, 0, 0})},
        {"palette cut short", BitmapFile(40, 1, 1, 8, 0, {1, 2})},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(c.file));
        PixmetSelectCodec(5);
        PixmetFile* file = nullptr;
        ASSERT_TRUE(PixmetOpen(&file, stream.get(), nullptr, 1));
        EXPECT_EQ(PixmetInfo(file, 0), nullptr);
        PixmetClose(file);
    }

    // An empty green mask reads green as 0; a 24-bit red mask is computed without overflow.
    std::vector<Uint8> masks = BitmapFile(108, 1, 1, 32, 3, {0xFF, 0xFF, 0xFF, 0xFF});
    SetMasks(masks, 0xFFFFFF00, 0, 0xFF, 0);
    sTestPicture picture = TestReadPicture(5, masks);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.greenBits, 0);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{0xFFFF00FF}));

    // A run longer than its row, and a literal longer than its row whose bytes are still
    // consumed: the second row reads from its own packets.
    std::vector<Uint8> runs =
        BitmapFile(40, 2, 2, 8, 1, {0, 0, 0, 0, 0, 0,  0, 0, // two palette entries
                                    0, 4, 7, 8, 9, 10,       // a literal of 4 for a row of 2
                                    0, 0,                    // the row's padding
                                    9, 3,                    // a run of 9 for a row of 2
                                    0, 1});
    ColoursUsed(runs, 2);
    picture = TestReadPicture(5, runs);
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{3, 3, 7, 8}));
}

} // namespace
