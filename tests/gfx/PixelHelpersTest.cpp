/*
 * Checks the pixel helpers against values worked out by hand: channel sizes, colour keys,
 * modulation by a colour, and the decoding and modulation of DXT1 and DXT3 blocks. _ColorBlock
 * builds the compressed input and _Decode32 expands one block, so most block tests compare whole
 * words or whole blocks. The modulation tests matter most when the block code changes, because the
 * order of the two endpoints decides what the indices mean.
 */
#include "gfx/driver/KWPixelHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

// An 8-byte colour block: two 5-6-5 endpoints and one row byte of indices for each of the four
// rows.
std::array<Uint8, 8> _ColorBlock(Uint16 c0, Uint16 c1, Uint32 indices)
{
    // Endpoints are stored low byte first: 0xf800 becomes 0x00, 0xf8.
    std::array<Uint8, 8> block{};
    block[0] = static_cast<Uint8>(c0);
    block[1] = static_cast<Uint8>(c0 >> 8);
    block[2] = static_cast<Uint8>(c1);
    block[3] = static_cast<Uint8>(c1 >> 8);
    // The low byte is the top row and its lowest two bits are the leftmost pixel, so 0xe4 (11 10
    // 01 00) reads 0, 1, 2, 3 from the left.
    for (int i = 0; i < 4; ++i)
        block[4 + i] = static_cast<Uint8>(indices >> (8 * i));
    return block;
}

// Indices 0, 1, 2, 3 along every row.
constexpr Uint32 kEveryIndex = 0xe4e4e4e4;

std::array<Uint32, 16> _Decode32(const std::array<Uint8, 8>& block)
{
    std::array<Uint32, 16> pixels{};
    // 16 is the pitch of a decoded row in bytes, four pixels of 32 bits; the 16-bit decoders below
    // get 8.
    DecodeDXT1To32(pixels.data(), 16, block.data(), 1, 1, 1);
    return pixels;
}

TEST(PixelHelpers, ChannelBitsOfFormatAndTypePairs)
{
    struct sCase
    {
        Uint32 format, type;
        bool known;
        Uint32 red, blue, green, alpha;
    };
    // The bit counts stand in the order of the call, red, blue, green, alpha, so 5-6-5 reads 5, 5,
    // 6.
    const sCase cases[] = {
        {0, 1, true, 8, 8, 8, 0},   {3, 0, true, 8, 8, 8, 8},   {7, 1, true, 5, 5, 6, 0},
        {8, 1, true, 5, 5, 5, 1},   {10, 1, true, 5, 5, 6, 4},  {1, 10, true, 5, 5, 5, 1},
        {3, 13, true, 4, 4, 4, 4},  {2, 14, true, 5, 5, 6, 0},  {4, 1, false, 0, 0, 0, 0},
        {1, 14, false, 0, 0, 0, 0}, {0, 15, false, 0, 0, 0, 0}, {1, 3, false, 0, 0, 0, 0},
    };
    for (const sCase& c : cases)
    {
        // An unknown pair must leave all four outputs alone, which the sum of 4 x 99 checks.
        Uint32 red = 99, blue = 99, green = 99, alpha = 99;
        EXPECT_EQ(GetFormatChannelBits(c.format, c.type, &red, &blue, &green, &alpha), c.known);
        if (c.known)
            EXPECT_EQ((std::array<Uint32, 4>{red, blue, green, alpha}),
                      (std::array<Uint32, 4>{c.red, c.blue, c.green, c.alpha}))
                << c.format << ' ' << c.type;
        else
            EXPECT_EQ(red + blue + green + alpha, 4 * 99u);
    }
}

TEST(PixelHelpers, ColorKeysIgnoreTheAlphaBits)
{
    // 0x7c00 and 0xfc00 differ only in the alpha bit, so both match the key and become 0, alpha
    // included; 0x7c01 differs in blue and stays.
    const Uint16 source16[4] = {0x7c00, 0xfc00, 0x7c01, 0x1234};
    Uint16 keyed16[4] = {};
    ApplyColorKey1555(keyed16, 8, source16, 8, 4, 1, 0x7c00);
    EXPECT_EQ((std::array<Uint16, 4>{keyed16[0], keyed16[1], keyed16[2], keyed16[3]}),
              (std::array<Uint16, 4>{0, 0, 0x7c01, 0x1234}));
    const Uint16 source4444[2] = {0xf123, 0x0124};
    Uint16 keyed4444[2] = {};
    ApplyColorKey4444(keyed4444, 4, source4444, 4, 2, 1, 0x0123);
    EXPECT_EQ(keyed4444[0], 0);
    EXPECT_EQ(keyed4444[1], 0x0124);

    // In place, two rows with a pitch wider than the row.
    Uint32 image[2][3] = {{0xff00ff00, 0x0000ff00, 0x11223344}, {0x8000ff00, 0xff00ff01, 0}};
    // The pitch of 12 bytes covers three words but the width is two, so the third word of a row
    // must survive.
    ApplyColorKey32(image, 12, image, 12, 2, 2, 0x0000ff00);
    EXPECT_EQ(image[0][0], 0u);
    EXPECT_EQ(image[0][1], 0u);
    EXPECT_EQ(image[0][2], 0x11223344u);
    EXPECT_EQ(image[1][0], 0u);
    EXPECT_EQ(image[1][1], 0xff00ff01u);
}

TEST(PixelHelpers, ModulationRoundsEachChannel)
{
    Uint32 pixel = 0xffffffff;
    // Each channel is (a x b + 128) >> 8, so white by white isn't neutral: 65025 + 128 gives 254.
    // With 0x80 the result is exactly 0x80.
    ModulatePixels32(&pixel, 4, &pixel, 4, 1, 1, 0xffffffff);
    EXPECT_EQ(pixel, 0xfefefefeu);
    pixel = 0xffffffff;
    ModulatePixels32(&pixel, 4, &pixel, 4, 1, 1, 0x80808080);
    EXPECT_EQ(pixel, 0x80808080u);

    const Uint8 bgr[3] = {0xff, 0x80, 0x10};
    Uint8 out24[3] = {};
    // Bytes in memory run blue, green, red while the colour is 0xRRGGBB, so the first byte pairs
    // with 0x80 and the last with 0x20.
    ModulatePixels24(out24, 3, bgr, 3, 1, 1, 0x00204080);
    EXPECT_EQ(out24[0], (0xff * 0x80 + 128) >> 8);
    EXPECT_EQ(out24[1], (0x80 * 0x40 + 128) >> 8);
    EXPECT_EQ(out24[2], (0x10 * 0x20 + 128) >> 8);

    Uint16 p4444 = 0xffff;
    // Only the top four bits of each colour channel count: f, 8, 4, 1. The pixel becomes 0xe841.
    ModulatePixels4444(&p4444, 2, &p4444, 2, 1, 1, 0xf0804010);
    EXPECT_EQ(p4444, ((15 * 15 + 8) >> 4) << 12 | ((15 * 8 + 8) >> 4) << 8 |
                         ((15 * 4 + 8) >> 4) << 4 | ((15 * 1 + 8) >> 4));

    Uint16 p1555 = 0xffff;
    // Alpha 0x7f has its top bit clear and removes the pixel's alpha bit; 0x80 below keeps it.
    ModulatePixels1555(&p1555, 2, &p1555, 2, 1, 1, 0x7fffffff);
    EXPECT_EQ(p1555, 0x7fffu & ~0x0421u) << "(31 x 31 + 16) >> 5 = 30 and no alpha";
    p1555 = 0xffff;
    ModulatePixels1555(&p1555, 2, &p1555, 2, 1, 1, 0x80ffffff);
    EXPECT_EQ(p1555 & 0x8000, 0x8000);
}

TEST(PixelHelpers, FourAndThreeColorBlocksDecodeTheirPalettes)
{
    // The first endpoint is the larger number, which selects four colours: index 2 is two thirds
    // of the first and one third of the second, 0xaa and 0x55, and index 3 the reverse.
    const std::array<Uint32, 16> four = _Decode32(_ColorBlock(0xf800, 0x001f, kEveryIndex));
    EXPECT_EQ(four[0], 0xffff0000u);
    EXPECT_EQ(four[1], 0xff0000ffu);
    EXPECT_EQ(four[2], 0xffaa0055u);
    EXPECT_EQ(four[3], 0xff5500aau);

    // With the smaller endpoint first, index 2 is the average, (255 + 0 + 1) / 2 = 0x80, and index
    // 3 is transparent.
    const std::array<Uint32, 16> three = _Decode32(_ColorBlock(0x001f, 0xf800, kEveryIndex));
    EXPECT_EQ(three[2], 0xff800080u) << "the average rounded up";
    EXPECT_EQ(three[3], 0u);
    const std::array<Uint32, 16> equal = _Decode32(_ColorBlock(0x1234, 0x1234, 0xffffffff));
    EXPECT_EQ(equal[15], 0u) << "equal endpoints: index 3 is transparent black";

    std::array<Uint16, 16> p1555{};
    std::array<Uint16, 16> p4444{};
    const std::array<Uint8, 8> block = _ColorBlock(0xf800, 0x001f, kEveryIndex);
    DecodeDXT1To1555(p1555.data(), 8, block.data(), 1, 1, 1);
    DecodeDXT1To4444(p4444.data(), 8, block.data(), 1, 1, 1);
    EXPECT_EQ(p1555[0], 0xfc00);
    // The thirds are approximated as 21 and 11 parts of 32, giving red 20 and blue 11, or 0xd00b.
    // The 4-4-4-4 case below uses 5 and 11 parts of 16.
    EXPECT_EQ(p1555[2], 0x8000 | ((21 * 31 + 16) >> 5) << 10 | ((11 * 31 + 16) >> 5));
    EXPECT_EQ(p4444[0], 0xff00);
    EXPECT_EQ(p4444[3], 0xf000 | ((5 * 15 + 8) >> 4) << 8 | ((11 * 15 + 8) >> 4));
}

TEST(PixelHelpers, DXT3TakesItsExplicitAlphas)
{
    std::array<Uint8, 16> block{};
    // Row 0 alphas 0, 5, 10, 15.
    block[0] = 0x50;
    // The low nibble comes first: 0x50 holds 0 then 5, and 0xfa holds 10 then 15.
    block[1] = 0xfa;
    const std::array<Uint8, 8> colour = _ColorBlock(0xffff, 0x0000, 0);
    // The alphas fill the first eight bytes and an ordinary colour block follows.
    std::memcpy(block.data() + 8, colour.data(), 8);
    std::array<Uint32, 16> p32{};
    std::array<Uint16, 16> p1555{};
    std::array<Uint16, 16> p4444{};
    DecodeDXT3To32(p32.data(), 16, block.data(), 1, 1, 1);
    DecodeDXT3To1555(p1555.data(), 8, block.data(), 1, 1, 1);
    DecodeDXT3To4444(p4444.data(), 8, block.data(), 1, 1, 1);
    EXPECT_EQ(p32[0], 0x00ffffffu);
    EXPECT_EQ(p32[1], 0x55ffffffu);
    EXPECT_EQ(p32[3], 0xffffffffu);
    EXPECT_EQ(p1555[2], 0xffff) << "alpha 10 has its top bit set";
    EXPECT_EQ(p1555[1], 0x7fff);
    EXPECT_EQ(p4444[2], 0xafff);
    EXPECT_EQ(p32[4], 0x00ffffffu) << "row 1 has alpha 0";
}

TEST(PixelHelpers, ImagesDecodeBlockByBlockAndEmptyOnesWriteNothing)
{
    // Two blocks side by side: red, then blue.
    std::vector<Uint8> image;
    for (const Uint16 colour : {0xf800, 0x001f})
    {
        const std::array<Uint8, 8> block = _ColorBlock(colour, colour, 0);
        image.insert(image.end(), block.begin(), block.end());
    }
    std::vector<Uint32> pixels(8 * 4, 7);
    // Pixels 3 and 4 lie on either side of the seam between the blocks in the top row, and 31 is
    // the last pixel of the image.
    DecodeDXT1Image(pixels.data(), image.data(), 32, 0, 8, 4);
    EXPECT_EQ(pixels[3], 0xffff0000u);
    EXPECT_EQ(pixels[4], 0xff0000ffu);
    EXPECT_EQ(pixels[31], 0xff0000ffu);

    std::vector<Uint32> untouched(16, 7);
    DecodeDXT1To32(untouched.data(), 16, image.data(), 2, 0, 1);
    DecodeDXT3Image(untouched.data(), image.data(), 16, 0, 4, 0);
    EXPECT_EQ(untouched, std::vector<Uint32>(16, 7));
}

TEST(PixelHelpers, ModulatedBlocksKeepEveryPixelsChoice)
{
    std::array<Uint8, 8> white = _ColorBlock(0xffff, 0xf800, 0x1b1b1b1b);
    // Works in place. Unlike the plain pixel helpers, white halves an endpoint here: 31 becomes 15
    // and 63 becomes 31, so 0xffff turns into 0x7bef.
    ModulateDXT1Blocks(white.data(), 8, white.data(), 8, 4, 4, 0xffffffff);
    EXPECT_EQ(white, _ColorBlock(0x7bef, 0x7800, 0x1b1b1b1b));

    // A dark colour reverses the order of these endpoints: swapped endpoints with indices 0
    // and 1, 2 and 3 exchanged decode every pixel as its modulated endpoint or mix did.
    const std::array<Uint8, 8> four = _ColorBlock(0x0800, 0x07ff, kEveryIndex);
    std::array<Uint8, 8> modulated{};
    // The endpoints become 0x0000 and 0x03ef, which would select three colours. Swapping them
    // restores the order, and 0xe4 becomes 0xb1.
    ModulateDXT1Blocks(modulated.data(), 8, four.data(), 8, 4, 4, 0xffffffff);
    EXPECT_EQ(modulated, _ColorBlock(0x03ef, 0x0000, 0xb1b1b1b1));

    // A three-colour block whose endpoints turn to four-colour order, and one whose endpoints
    // become equal: the transparent pixels stay transparent.
    const std::array<Uint8, 8> three = _ColorBlock(0x07ff, 0x0800, kEveryIndex);
    // Here 0x03ef and 0x0000 would select four colours, so they are swapped. Only indices 0 and 1
    // are exchanged, since the average is the same either way and 3 must stay transparent: 0xe4
    // becomes 0xe1.
    ModulateDXT1Blocks(modulated.data(), 8, three.data(), 8, 4, 4, 0xffffffff);
    EXPECT_EQ(modulated, _ColorBlock(0x0000, 0x03ef, 0xe1e1e1e1));
    const std::array<Uint8, 8> fading = _ColorBlock(0x0001, 0x0002, kEveryIndex);
    // Black makes both endpoints 0. Index 3 is kept for the transparent pixel and the others fall
    // to 0, which gives 0xc0.
    ModulateDXT1Blocks(modulated.data(), 8, fading.data(), 8, 4, 4, 0xff000000);
    EXPECT_EQ(modulated, _ColorBlock(0, 0, 0xc0c0c0c0));
    EXPECT_EQ(_Decode32(modulated)[3], 0u);
    const std::array<Uint8, 8> fourToOne = _ColorBlock(0x0002, 0x0001, kEveryIndex);
    // In a four-colour block index 3 was opaque, but equal endpoints would make it transparent, so
    // every index becomes 0.
    ModulateDXT1Blocks(modulated.data(), 8, fourToOne.data(), 8, 4, 4, 0xff000000);
    EXPECT_EQ(modulated, _ColorBlock(0, 0, 0));
}

TEST(PixelHelpers, DXT3ModulationKeepsItsAlphas)
{
    std::array<Uint8, 16> block{};
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<Uint8>(0x11 * i);
    const std::array<Uint8, 8> colour = _ColorBlock(0xffff, 0xf800, 0x1b1b1b1b);
    std::memcpy(block.data() + 8, colour.data(), 8);
    std::array<Uint8, 16> out{};
    // The colour half must match the DXT1 result for the same endpoints and indices, while the
    // eight alpha bytes are copied unchanged.
    ModulateDXT3Blocks(out.data(), 16, block.data(), 16, 4, 4, 0xffffffff);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8, block.begin()));
    const std::array<Uint8, 8> expected = _ColorBlock(0x7bef, 0x7800, 0x1b1b1b1b);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 8));
}

} // namespace
