/*
 * Checks the block-compressed pixel stream in both directions: the bytes the two compressors
 * write, and what the decoder makes of their output and of hand-made streams. Pictures start as
 * sPixel lists, become blue-green-red-alpha bytes and go through Compress, which returns eight
 * header bytes and the blocks; Decode or Blocks then takes that stream. Edge blocks are compared
 * byte for byte, seeded noisy gradients by their mean error. The last two tests call the colour
 * and alpha fits directly, with no stream between.
 */
#include "image/pixmet/blocks/PixmetBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using tBytes = std::vector<Uint8>;

// Pixels as the compressors take them: bytes blue, green, red, alpha, block after block.
struct sPixel
{
    // Red comes first here but blue first in the bytes, so {10, 20, 30, 255} turns into 30, 20,
    // 10, 255.
    Uint8 r, g, b, a;
};

tBytes Pixels(const std::vector<sPixel>& pixels)
{
    tBytes out;
    for (const sPixel& p : pixels)
        out.insert(out.end(), {p.b, p.g, p.r, p.a});
    return out;
}

tBytes Block(sPixel pixel)
{
    return Pixels(std::vector<sPixel>(16, pixel));
}

using tCompressor = Uint32 (*)(Uint8*, const Uint8*, Uint32, const Uint32*);

// Runs a compressor over whole 64-byte blocks and cuts the buffer down to the size it returns. The
// buffer has room for the header and 16 bytes a block, which blocks with alpha fill; for one block
// that is 24 bytes, of which a stream without alpha keeps 16.
tBytes Compress(tCompressor compressor, const tBytes& pixels, Uint32 options)
{
    tBytes out(8 + pixels.size() / 4);
    const Uint32 size = compressor(out.data(), pixels.data(), Uint32(pixels.size()), &options);
    out.resize(size);
    return out;
}

// The buffer starts as zeros and the returned size is ignored, so blocks the decoder does not
// reach stay zero and show up in comparisons.
tBytes Decode(const tBytes& stream, std::size_t pixelBytes)
{
    tBytes out(pixelBytes);
    PixmetBlockDecompress(out.data(), out.size(), stream.data(), stream.size(), nullptr);
    return out;
}

// The stream must hold at least its eight header bytes, since the copy starts that far in without
// a check.
tBytes Blocks(const tBytes& stream)
{
    return tBytes(stream.begin() + 8, stream.end());
}

TEST(BlockStream, HeaderNamesKindSizeAndFlags)
{
    struct sCase
    {
        Uint32 byteCount;
        Uint32 options;
        tBytes header;
    };
    // Sizes are big-endian. At 16,000,000 the size takes bytes 2 to 4 and the flags byte 5; at
    // 16,000,016, or 0xF42410, the kind gains 0x80, the size takes bytes 2 to 5 and the flags move
    // to byte 6, although three bytes would still hold the number. Some options give way to
    // others: 0x300 gives the header of 0x100, 0x208 that of 0x200, and 0x00C loses flag 4 to the
    // swapped kind 0x28.
    const sCase cases[] = {
        {64, 0, {0x18, 0xFB, 0, 0, 64, 0, 0, 0}},
        {64, 0x100, {0x1A, 0xFB, 0, 0, 64, 1, 0, 0}},
        {64, 0x104, {0x1A, 0xFB, 0, 0, 64, 5, 0, 0}},
        {64, 0x200, {0x1C, 0xFB, 0, 0, 64, 0, 0, 0}},
        {64, 0x300, {0x1A, 0xFB, 0, 0, 64, 1, 0, 0}},
        {64, 0x008, {0x28, 0xFB, 0, 0, 64, 0, 0, 0}},
        {64, 0x208, {0x1C, 0xFB, 0, 0, 64, 0, 0, 0}},
        {64, 0x004, {0x18, 0xFB, 0, 0, 64, 4, 0, 0}},
        {64, 0x00C, {0x28, 0xFB, 0, 0, 64, 0, 0, 0}},
        {16000000, 0, {0x18, 0xFB, 0xF4, 0x24, 0x00, 0, 0, 0}},
        {16000016, 0, {0x98, 0xFB, 0x00, 0xF4, 0x24, 0x10, 0, 0}},
        {16000016, 0x100, {0x9A, 0xFB, 0x00, 0xF4, 0x24, 0x10, 1, 0}},
        {16000016, 0x200, {0x9C, 0xFB, 0x00, 0xF4, 0x24, 0x10, 0, 0}},
        {16000016, 0x008, {0xA8, 0xFB, 0x00, 0xF4, 0x24, 0x10, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        tBytes header(8, 0xEE);
        PixmetBlockWriteHeader(header.data(), c.byteCount, c.options);
        EXPECT_EQ(header, c.header) << c.byteCount << " " << std::hex << c.options;
    }
    // Both compressors write that header before their blocks.
    const tBytes pixels = Block({10, 20, 30, 255});
    for (const tCompressor compressor : {&PixmetBlockCompress, &PixmetBlockCompressFast})
    {
        const tBytes stream = Compress(compressor, pixels, 0x104);
        ASSERT_EQ(stream.size(), 24u);
        EXPECT_EQ(tBytes(stream.begin(), stream.begin() + 6),
                  (tBytes{0x1A, 0xFB, 0, 0, 64, 5}));
        EXPECT_EQ(Compress(compressor, pixels, 0).size(), 16u);
    }
}

TEST(BlockStream, QualityCompressorWritesTheEdgeBlocks)
{
    struct sCase
    {
        const char* name;
        tBytes pixels;
        Uint32 options;
        tBytes blocks;
    };
    // Alpha 64 and 0 both count as clear with one-bit alpha, so all sixteen indices become 3. The
    // words 0 and 1 in rising order select the three-colour form, where index 3 is transparent.
    std::vector<sPixel> faint(16, {200, 100, 50, 64});
    faint[5].a = 0;
    // Explicit alpha keeps the nearest multiple of 17 in four bits, first pixel in the low nibble.
    // Alphas 0, 9, 17 and 255 become 0, 1, 1 and 15, which makes the bytes 0x10 and 0xF1.
    std::vector<sPixel> alphaRow(16, {0, 0, 0, 255});
    alphaRow[0].a = 0;
    alphaRow[1].a = 9;
    alphaRow[2].a = 17;
    // A solid block has its colour as the first word, the next number as the second and indices 0:
    // red is 0xF800, then 0xF801. White is 0xFFFF and has no next number in 16 bits, so it goes
    // second after 0 and the indices are 1, four to a byte of 0x55. That byte is the same with its
    // columns reversed, so the swapped white block does not differ.
    const sCase cases[] = {
        {"pure red", Block({255, 0, 0, 255}), 0, {0x00, 0xF8, 0x01, 0xF8, 0, 0, 0, 0}},
        {"pure white", Block({255, 255, 255, 255}), 0, {0, 0, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}},
        {"pure white swapped", Block({255, 255, 255, 255}), 8,
         {0, 0, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}},
        {"pure red swapped", Block({255, 0, 0, 255}), 8, {0xF8, 0x00, 0xF8, 0x01, 0, 0, 0, 0}},
        {"one-bit alpha, all faint", Pixels(faint), 2, {0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"explicit alpha row", Pixels(alphaRow), 0x100,
         {0x10, 0xF1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"interpolated alpha, all opaque", Block({0, 0, 0, 255}), 0x200,
         {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"interpolated alpha, all clear", Block({0, 0, 0, 0}), 0x200,
         {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(Blocks(Compress(&PixmetBlockCompress, c.pixels, c.options)), c.blocks) << c.name;

    // All opaque decodes as 255 in the eight-value mode.
    const tBytes opaque = Decode(Compress(&PixmetBlockCompress, Block({0, 0, 0, 255}), 0x200), 64);
    for (std::size_t p = 0; p < 16; ++p)
        EXPECT_EQ(opaque[p * 4 + 3], 255);
}

TEST(BlockStream, SwappedLayoutReversesColumnsAndWordBytes)
{
    // Column 0 white, the rest black: a two-colour block ends with its exact end points.
    std::vector<sPixel> pixels(16, {0, 0, 0, 255});
    for (int r = 0; r < 4; ++r)
        pixels[std::size_t(r) * 4] = {255, 255, 255, 255};
    for (const tCompressor compressor : {&PixmetBlockCompress, &PixmetBlockCompressFast})
    {
        const tBytes normal = Blocks(Compress(compressor, Pixels(pixels), 0));
        const tBytes swapped = Blocks(Compress(compressor, Pixels(pixels), 8));
        ASSERT_EQ(normal.size(), 8u);
        ASSERT_EQ(swapped.size(), 8u);
        EXPECT_EQ(swapped[0], normal[1]);
        EXPECT_EQ(swapped[1], normal[0]);
        EXPECT_EQ(swapped[2], normal[3]);
        EXPECT_EQ(swapped[3], normal[2]);
        for (int r = 0; r < 4; ++r)
        {
            // Indices take two bits, with column 0 lowest in the normal layout and highest in the
            // swapped one. A row with index 1 in column 0 alone goes from 0x01 to 0x40; the order
            // of the rows does not change.
            const Uint32 row = normal[4 + std::size_t(r)];
            const Uint32 reversed = (row & 3) << 6 | ((row >> 2) & 3) << 4 |
                                    ((row >> 4) & 3) << 2 | (row >> 6);
            EXPECT_EQ(swapped[4 + std::size_t(r)], reversed);
        }
        // Either way it decodes back to the picture.
        EXPECT_EQ(Decode(Compress(compressor, Pixels(pixels), 8), 64), Pixels(pixels));
        EXPECT_EQ(Decode(Compress(compressor, Pixels(pixels), 0), 64), Pixels(pixels));
    }
}

TEST(BlockStream, FastCompressorEdgeBlocks)
{
    struct sCase
    {
        const char* name;
        std::vector<sPixel> pixels;
        tBytes blocks;
    };
    // Without an alpha option alpha is not looked at: pixel 15 gets index 1 like the other reds,
    // not the transparent index 3.
    std::vector<sPixel> twoWithClear(16, {0, 0, 255, 255});
    for (std::size_t p = 8; p < 16; ++p)
        twoWithClear[p] = {255, 0, 0, 255};
    twoWithClear[15].a = 10;
    // 0xF8 and 0xFF both become 31 in five bits, so the block counts as one colour: word 0xF800, a
    // zero second word and indices 0.
    std::vector<sPixel> nearReds(16, {0xF8, 0, 0, 255});
    for (std::size_t p = 0; p < 16; p += 2)
        nearReds[p].r = 0xFF;
    // In five bits the reds are 30, 0 and 25. The ends are 30 and 0, larger word first, so entries
    // 2 and 3 are 20 and 10, and the black row takes index 1, the 0x55 byte.
    std::vector<sPixel> walk(16, {240, 0, 0, 255});
    for (std::size_t p = 8; p < 12; ++p)
        walk[p] = {0, 0, 0, 255};
    for (std::size_t p = 12; p < 16; ++p)
        walk[p] = {200, 0, 0, 255};
    const sCase cases[] = {
        // Blue 0x001F then red 0xF800: the smaller word first, indices 0 and 1 only.
        {"two colours, one pixel clear", twoWithClear, {0x1F, 0x00, 0x00, 0xF8, 0, 0, 0x55, 0x55}},
        {"reds below the 5:6:5 step", nearReds, {0x00, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"black", std::vector<sPixel>(16, {0, 0, 0, 255}), {0, 0, 0, 0, 0, 0, 0, 0}},
        // Red 25 lies as far from p2 (20) as from colour 0 (30): the walk stops at index 0.
        {"walk stops at index 0", walk, {0x00, 0xF0, 0x00, 0x00, 0, 0, 0x55, 0}},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(Blocks(Compress(&PixmetBlockCompressFast, Pixels(c.pixels), 0)), c.blocks)
            << c.name;
}

TEST(BlockStream, DecoderExpandsPalettesAndAlpha)
{
    auto stream = [](Uint8 kind, Uint8 flags, const tBytes& blocks) {
        tBytes out = {kind, 0xFB, 0, 0, 64, flags, 0, 0};
        out.insert(out.end(), blocks.begin(), blocks.end());
        return out;
    };
    auto pixel = [](const tBytes& pixels, int p) {
        const std::size_t at = std::size_t(p) * 4;
        return tBytes(pixels.begin() + long(at), pixels.begin() + long(at) + 4);
    };
    // Red 3 expands to 25; w0 > w1 gives entries 5/8 and 3/8 between the colours.
    const tBytes four = Decode(stream(0x18, 0, {0x00, 0x18, 0x1F, 0x00, 0xE4, 0, 0, 0}), 64);
    EXPECT_EQ(pixel(four, 0), (tBytes{0, 0, 25, 255}));
    EXPECT_EQ(pixel(four, 1), (tBytes{255, 0, 0, 255}));
    EXPECT_EQ(pixel(four, 2), (tBytes{(3 * 255) / 8, 0, (5 * 25) / 8, 255}));
    EXPECT_EQ(pixel(four, 3), (tBytes{(5 * 255) / 8, 0, (3 * 25) / 8, 255}));
    // Equal words: three colours, index 3 transparent black.
    const tBytes three = Decode(stream(0x18, 0, {0xE0, 0x07, 0xE0, 0x07, 0xE4, 0, 0, 0}), 64);
    EXPECT_EQ(pixel(three, 2), (tBytes{0, 255, 0, 255}));
    EXPECT_EQ(pixel(three, 3), (tBytes{0, 0, 0, 0}));
    // 5:5:5 words: red in the low bits, blue in the high ones.
    const tBytes fives = Decode(stream(0x18, 4, {0x1F, 0x80, 0x00, 0xFC, 0x01, 0, 0, 0}), 64);
    EXPECT_EQ(pixel(fives, 0), (tBytes{255, 0, 0, 255}));
    EXPECT_EQ(pixel(fives, 1), (tBytes{0, 0, 255, 255}));
    // Swapped: big-endian words, column 0 in the top bits of its row.
    const tBytes swapped = Decode(stream(0x28, 0, {0xF8, 0x00, 0x00, 0x1F, 0x40, 0, 0, 0}), 64);
    EXPECT_EQ(pixel(swapped, 0), (tBytes{255, 0, 0, 255}));
    EXPECT_EQ(pixel(swapped, 1), (tBytes{0, 0, 255, 255}));
    EXPECT_EQ(pixel(swapped, 4), (tBytes{0, 0, 255, 255}));
    // Explicit alpha: nibble n gives n x 17.
    const tBytes colour = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    tBytes alpha = {0x21, 0xF0, 0, 0, 0, 0, 0, 0};
    alpha.insert(alpha.end(), colour.begin(), colour.end());
    const tBytes explicitAlpha = Decode(stream(0x1A, 1, alpha), 64);
    EXPECT_EQ(explicitAlpha[3], 17);
    EXPECT_EQ(explicitAlpha[7], 34);
    EXPECT_EQ(explicitAlpha[11], 0);
    EXPECT_EQ(explicitAlpha[15], 255);
    EXPECT_EQ(explicitAlpha[19], 0);
    // Interpolated alpha 200 and 100: index 2 gives 186; six values with 0 and 255 otherwise.
    tBytes levels = {200, 100, 0x02, 0, 0, 0, 0, 0};
    levels.insert(levels.end(), colour.begin(), colour.end());
    // Indices take three bits, lowest first: 0x02 is index 2 for pixel 0 and index 0 for pixel 1.
    // The sum (6 x 200 + 100) / 7 is 185.7, rounded to 186.
    const tBytes interpolated = Decode(stream(0x1C, 0, levels), 64);
    EXPECT_EQ(interpolated[3], 186);
    EXPECT_EQ(interpolated[7], 200);
    // A first end below the second selects the six-value form. 0x3E is binary 111110: pixel 0
    // takes index 6, which means 0, and pixel 1 index 7, which means 255.
    tBytes six = {100, 200, 0x3E, 0, 0, 0, 0, 0};
    six.insert(six.end(), colour.begin(), colour.end());
    const tBytes sixValues = Decode(stream(0x1C, 0, six), 64);
    EXPECT_EQ(sixValues[3], 0);
    EXPECT_EQ(sixValues[7], 255);
}

TEST(BlockStream, DecoderUndoesPremultipliedColours)
{
    // Red 13 expands to 107; with alpha 102 it would give 268, which saturates.
    struct sCase
    {
        Uint8 nibble;
        Uint8 red;
    };
    // Nibble 15 is full alpha and changes nothing. Nibble 0 leaves the red as it is, since alpha 0
    // cannot be divided by. Nibble 12 is alpha 204, for which the expression gives 134.
    const sCase cases[] = {{15, 107}, {6, 255}, {0, 107}, {12, Uint8((107 * 255 + 128) / 204)}};
    for (const sCase& c : cases)
    {
        tBytes stream = {0x1A, 0xFB, 0, 0, 64, 9, 0, 0};
        // Times 17 the nibble fills both halves of the byte, as 6 gives 0x66. Both words are
        // 0x6800, which is red 13, and out[2] is the red of pixel 0.
        const tBytes blocks = {Uint8(c.nibble * 17), 0, 0, 0, 0, 0, 0, 0, 0x00, 0x68, 0x00, 0x68,
                               0, 0, 0, 0};
        stream.insert(stream.end(), blocks.begin(), blocks.end());
        const tBytes out = Decode(stream, 64);
        EXPECT_EQ(out[2], c.red) << int(c.nibble);
    }
}

TEST(BlockStream, DecoderStaysInsideInputAndRoom)
{
    const tBytes pixels = Pixels(std::vector<sPixel>(64, {90, 60, 30, 255}));
    tBytes stream = Compress(&PixmetBlockCompressFast, pixels, 0);
    ASSERT_EQ(stream.size(), 40u);
    const tBytes whole = Decode(stream, 256);
    struct sCase
    {
        const char* name;
        std::size_t streamSize;
        std::size_t room;
        std::size_t decodedBlocks;
    };
    // Blocks are decoded whole or not at all. 35 bytes less the header leave 27, enough for three
    // blocks of eight; 200 bytes of room hold three blocks of 64.
    const sCase cases[] = {
        {"whole", 40, 256, 4},
        {"input short of a block", 35, 256, 3},
        {"room short of a block", 40, 200, 3},
        {"header only", 8, 256, 0},
        {"no header", 7, 256, 0},
    };
    for (const sCase& c : cases)
    {
        // Longer than the largest room, so a write past the end of the room is caught as well. The
        // solid colour decodes to no byte of 0xEE, so the filler marks what was not written.
        tBytes out(264, 0xEE);
        Sint64 eighth = -1;
        const Sint64 size = PixmetBlockDecompress(out.data(), c.room, stream.data(), c.streamSize,
                                                  &eighth);
        // The result is the size stated in the header, 256, even when fewer blocks were decoded,
        // so it does not tell how many bytes were written. Without a whole header both results are
        // 0, and the -1 put in eighth is replaced.
        EXPECT_EQ(size, c.streamSize >= 8 ? 256 : 0) << c.name;
        EXPECT_EQ(eighth, c.streamSize >= 8 ? 32 : 0) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i] == 0xEE, i >= c.decodedBlocks * 64) << c.name << " at " << i;
    }
    // The long size form is chosen by the first byte alone.
    stream[0] = 0x98;
    stream[2] = 0;
    stream[3] = 0;
    stream[4] = 1;
    stream[5] = 0;
    stream[6] = 0;
    tBytes out(256);
    EXPECT_EQ(PixmetBlockDecompress(out.data(), out.size(), stream.data(), stream.size(), nullptr),
              256);
    EXPECT_EQ(out, whole);
}

TEST(BlockStream, IdentifiesStreamKinds)
{
    struct sCase
    {
        Uint8 kind;
        bool stream;
        int explicitAlpha;
        int interpolatedAlpha;
        int swapped;
    };
    // Kinds with 0x80 added, the long size form, get the same answers as those without it. The
    // alpha and swap checks answer 100 or 0, and a kind that is no stream gets 0 from them.
    const sCase cases[] = {
        {0x18, true, 0, 0, 0},   {0x1A, true, 100, 0, 0}, {0x1C, true, 0, 100, 0},
        {0x28, true, 0, 0, 100}, {0x98, true, 0, 0, 0},   {0x9A, true, 100, 0, 0},
        {0x9C, true, 0, 100, 0}, {0xA8, true, 0, 0, 100}, {0x10, false, 0, 0, 0},
        {0x19, false, 0, 0, 0},
    };
    for (const sCase& c : cases)
    {
        const Uint8 bytes[2] = {c.kind, 0xFB};
        EXPECT_EQ(PixmetIsBlockStream(bytes), c.stream) << int(c.kind);
        EXPECT_EQ(PixmetIsBlockStreamExplicitAlpha(bytes), c.explicitAlpha) << int(c.kind);
        EXPECT_EQ(PixmetIsBlockStreamInterpolatedAlpha(bytes), c.interpolatedAlpha) << int(c.kind);
        EXPECT_EQ(PixmetIsBlockStreamSwapped(bytes), c.swapped) << int(c.kind);
    }
}

// Blocks of a smooth gradient with noise, as pictures have them.
tBytes RandomBlocks(Uint32 seed, int blocks, bool withAlpha)
{
    std::mt19937 random(seed);
    std::vector<sPixel> pixels;
    for (int b = 0; b < blocks; ++b)
    {
        int base[4];
        int step[4];
        // Alpha is drawn from the generator even when withAlpha is false, so a seed gives the same
        // colours either way.
        for (int ch = 0; ch < 4; ++ch)
        {
            base[ch] = int(random() % 256);
            step[ch] = int(random() % 41) - 20;
        }
        for (int p = 0; p < 16; ++p)
        {
            int v[4];
            for (int ch = 0; ch < 4; ++ch)
                v[ch] = std::clamp(base[ch] + step[ch] * (p % 4 + p / 4) + int(random() % 17) - 8,
                                   0, 255);
            pixels.push_back({Uint8(v[0]), Uint8(v[1]), Uint8(v[2]), Uint8(withAlpha ? v[3] : 255)});
        }
    }
    return Pixels(pixels);
}

// Mean absolute difference on the 0 to 255 scale. With 3 channels, alpha is left out of both sum
// and divisor. The second list must be at least as long as the first, and the first must not be
// empty, or 0 is divided by 0.
double MeanError(const tBytes& a, const tBytes& b, int channels)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (int(i % 4) < channels)
            sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size() / 4 * std::size_t(channels));
}

TEST(BlockStream, BothCompressorsDecodeNearTheirSource)
{
    const tBytes pixels = RandomBlocks(11, 200, false);
    const double quality =
        MeanError(Decode(Compress(&PixmetBlockCompress, pixels, 0), pixels.size()), pixels, 3);
    const double fast =
        MeanError(Decode(Compress(&PixmetBlockCompressFast, pixels, 0), pixels.size()), pixels, 3);
    EXPECT_LT(quality, 8.0);
    EXPECT_LT(fast, 10.0);
    EXPECT_LT(quality, fast);

    // Alpha blocks of both kinds decode near the source alpha too.
    const tBytes translucent = RandomBlocks(12, 100, true);
    // Explicit alpha has steps of 17, so rounding alone can be off by 8; hence the limit of 9
    // against 4 for interpolated alpha. 0x30200 sets further bits beside 0x200 and has to meet the
    // same limit.
    for (const Uint32 options : {0x100u, 0x200u, 0x30200u})
        for (const tCompressor compressor : {&PixmetBlockCompress, &PixmetBlockCompressFast})
        {
            const tBytes back = Decode(Compress(compressor, translucent, options), translucent.size());
            double alphaError = 0;
            for (std::size_t i = 3; i < back.size(); i += 4)
                alphaError += std::abs(int(back[i]) - int(translucent[i]));
            EXPECT_LT(alphaError / double(back.size() / 4), options == 0x100 ? 9.0 : 4.0)
                << std::hex << options;
        }
}

TEST(BlockStream, FiveFiveFiveWordsStillStateThePaletteForm)
{
    const tBytes pixels = RandomBlocks(13, 100, false);
    for (const tCompressor compressor : {&PixmetBlockCompress, &PixmetBlockCompressFast})
    {
        const double plain =
            MeanError(Decode(Compress(compressor, pixels, 0), pixels.size()), pixels, 3);
        // An alpha below 255 would mean a block was read in the three-colour form with index 3 in
        // use. The error may grow by 4 because 5:5:5 words have one bit less for green.
        const tBytes fives = Decode(Compress(compressor, pixels, 4), pixels.size());
        // No pixel of an opaque picture may come back transparent.
        for (std::size_t i = 3; i < fives.size(); i += 4)
            ASSERT_EQ(fives[i], 255) << i;
        EXPECT_LT(MeanError(fives, pixels, 3), plain + 4.0);
    }
}

TEST(BlockColourFit, AnswersTheFitsEdgeCases)
{
    // Two colours in any counts: the exact end points, in the form asked for.
    PixmetBlockColourFit fit{};
    fit.count = 16;
    fit.weights[0] = 0.3;
    fit.weights[1] = 0.4;
    fit.weights[2] = 0.3;
    for (int i = 0; i < 16; ++i)
    {
        const bool first = i < 5;
        fit.colours[i][0] = first ? 1.0 : 0.0;
        fit.colours[i][1] = first ? 0.0 : 1.0;
        fit.colours[i][2] = 0.0;
    }
    fit.modeAsked = 4;
    PixmetBlockFitColours(fit);
    // Which colour becomes the first end point is left open. If red is first, pixels 0 to 4 must
    // have index 0 and the green ones 1; if green is first, the reverse.
    const bool redFirst = fit.endPoints[0][0] == 31;
    EXPECT_EQ(fit.endPoints[redFirst ? 0 : 1][0], 31);
    EXPECT_EQ(fit.endPoints[redFirst ? 0 : 1][1], 0);
    EXPECT_EQ(fit.endPoints[redFirst ? 1 : 0][1], 63);
    EXPECT_EQ(fit.endPoints[redFirst ? 1 : 0][0], 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fit.indices[i], (i < 5) == redFirst ? 0u : 1u);

    // Colours within 2^-11 of the first count as one solid colour.
    PixmetBlockColourFit solid = fit;
    for (int i = 0; i < 16; ++i)
    {
        solid.colours[i][0] = 0.5 + (i % 2 ? 0.0004 : 0.0);
        solid.colours[i][1] = 0.5;
        solid.colours[i][2] = 0.5;
    }
    PixmetBlockFitColours(solid);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(solid.indices[i], solid.indices[0]);

    // Two tight clusters of three distinct colours: the single split's short upper end point
    // is carried out to the cluster by the refinement, so both ends are the clusters' colours.
    PixmetBlockColourFit clusters = fit;
    for (int i = 0; i < 16; ++i)
    {
        // Pixel 15 is one 8-bit step short of white, a third colour, so this is not the two-colour
        // case above. It still belongs to the white end: 254 / 255 x 63 is 62.75, which rounds to
        // 63.
        const double v = i < 8 ? 0.0 : i == 15 ? 254.0 / 255.0 : 1.0;
        clusters.colours[i][0] = clusters.colours[i][1] = clusters.colours[i][2] = v;
    }
    PixmetBlockFitColours(clusters);
    const bool blackFirst = clusters.endPoints[0][1] == 0;
    EXPECT_EQ(clusters.endPoints[blackFirst ? 0 : 1][0], 0);
    EXPECT_EQ(clusters.endPoints[blackFirst ? 0 : 1][1], 0);
    EXPECT_EQ(clusters.endPoints[blackFirst ? 1 : 0][0], 31);
    EXPECT_EQ(clusters.endPoints[blackFirst ? 1 : 0][1], 63);
    EXPECT_EQ(clusters.endPoints[blackFirst ? 1 : 0][2], 31);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(clusters.indices[i], (i < 8) == blackFirst ? 0u : 1u) << i;

    // Asked for three colours, the fit never answers four nor uses index 3.
    std::mt19937 random(5);
    // Index 3 is the transparent entry of the three-colour form, so an opaque pixel given that
    // index would turn into a hole.
    for (int trial = 0; trial < 50; ++trial)
    {
        PixmetBlockColourFit three{};
        three.count = 16;
        three.weights[0] = 0.3;
        three.weights[1] = 0.4;
        three.weights[2] = 0.3;
        three.modeAsked = 3;
        for (auto& colour : three.colours)
            for (double& v : colour)
                v = double(random() % 256) / 255.0;
        PixmetBlockFitColours(three);
        EXPECT_EQ(three.modeObtained, 3);
        for (int i = 0; i < 16; ++i)
            EXPECT_LT(three.indices[i], 3u);
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_LE(three.endPoints[e][0], 31);
            EXPECT_LE(three.endPoints[e][1], 63);
            EXPECT_LE(three.endPoints[e][2], 31);
        }
    }
}

TEST(BlockColourFit, AlphaLevelsFitEvenlySpacedValues)
{
    // Values on the eight levels between 0.2 and 0.9 come back exactly.
    float values[8];
    // The values run 51, 76 and so on up to 226 in steps of 25, so eight levels between the ends
    // 51 and 226 meet them all.
    for (int i = 0; i < 8; ++i)
        values[i] = float(51 + i * 25) / 255.0f;
    Sint32 ends[2];
    Uint32 indices[8];
    const double error = PixmetBlockAlphaLevels(8, 8, values, ends, indices);
    EXPECT_LT(error, 8.0);
    EXPECT_EQ(std::min(ends[0], ends[1]), 51);
    EXPECT_EQ(std::max(ends[0], ends[1]), 226);
    EXPECT_EQ(PixmetBlockAlphaLevels(6, 0, values, ends, indices), 0.0);
}

} // namespace
