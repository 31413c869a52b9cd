// The shape file's layout rules and its pixel, palette and YUV conversions.

#include "image/pixmet/shape/PixmetShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Builds the 16-byte header used by both the picture and the palette tests: the code in byte 0,
// three zero bytes where the next offset lives, then six 16-bit fields. The palette test reuses
// the same slots, passing the stored size as width, the entry count as centreX and the first entry
// as centreY. Mind the parameter order: xWord and yWord come before the centres in the list but
// after them in the bytes.
std::vector<Uint8> _FormatRecord(Uint8 code, Uint32 width, Uint32 height, Uint32 xWord = 0,
                                 Uint32 yWord = 0, Uint32 centreX = 0, Uint32 centreY = 0)
{
    std::vector<Uint8> out(16, 0);
    out[0] = code;
    PixmetShapeWriteInt(out.data() + 4, width, 2);
    PixmetShapeWriteInt(out.data() + 6, height, 2);
    PixmetShapeWriteInt(out.data() + 8, centreX, 2);
    PixmetShapeWriteInt(out.data() + 10, centreY, 2);
    PixmetShapeWriteInt(out.data() + 12, xWord, 2);
    PixmetShapeWriteInt(out.data() + 14, yWord, 2);
    return out;
}

// Reads four bytes with the lowest first, so a pixel stored as blue, green, red, alpha compares as
// one 0xAARRGGBB number.
Uint32 _Word(const Uint8* bytes)
{
    return PixmetShapeReadInt(bytes, 4);
}

} // namespace

// Codes 0x17, 0x25 and 0x00 have kind 0 and yet report 8 bits, so a depth of 8 does not show that
// a code is known; the kind has to be tested for that.
TEST(ShapeFormat, CodesHaveTheirKindAndDepth)
{
    const struct
    {
        Uint8 code;
        int kind;
        Uint32 bits;
    } cases[] = {
        {0x44, 1, 1},  {0x7A, 1, 4},  {0x79, 1, 4},  {0x7B, 1, 8},  {0x64, 1, 8},
        {0x6C, 1, 12}, {0x7E, 1, 15}, {0x03, 1, 15}, {0x60, 1, 16}, {0x78, 1, 16},
        {0x1E, 1, 16}, {0x7F, 1, 24}, {0x66, 1, 24}, {0x7D, 1, 32}, {0x62, 1, 32},
        {0xFD, 1, 32}, {0x2A, 2, 8},  {0x33, 2, 8},  {0x7C, 3, 8},  {0x6F, 4, 8},
        {0x6E, 5, 8},  {0x6B, 6, 8},  {0x70, 7, 8},  {0x69, 8, 8},  {0x17, 0, 8},
        {0x25, 0, 8},  {0x00, 0, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        const std::vector<Uint8> block = _FormatRecord(c.code, 1, 1);
        EXPECT_EQ(PixmetShapeBlockKind(block.data()), c.kind);
        EXPECT_EQ(PixmetShapeBitsPerPixel(block.data()), c.bits);
    }
}

// The field L gives L + 1 levels, but only while the width is at least 2 to the power L; otherwise
// the count drops to one rather than to the levels that would fit. Width 8 with L = 3 gives four
// levels, and width 4 with L = 5 gives one.
TEST(ShapeFormat, LevelCountsFollowTheFieldAndTheWidth)
{
    // The 8 x 2 case shows how sizes add up at four bytes a pixel. The levels are 8 x 2, 4 x 1, 2
    // x 1 and 1 x 1, as a side stops shrinking at 1. The third holds 8 bytes but the next one
    // starts on a 16-byte step, so it costs 16, while the last adds just its own 4: 100 bytes in
    // all.
    const struct
    {
        Uint32 width;
        Uint32 height;
        Uint32 field;
        Uint32 levels;
        Uint64 bytes; // code 0x7D
    } cases[] = {
        {8, 8, 0, 1, 256},
        {8, 8, 15, 1, 256},
        // Narrower than 2 to the power L: one level.
        {4, 4, 5, 1, 64},
        {8, 2, 3, 4, 64 + 16 + 16 + 4},
        {1, 1, 3, 1, 4},
        // Levels start at 16-byte steps: 2 x 2 then 1 x 1.
        {2, 2, 1, 2, 16 + 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width * 100 + c.field);
        // The level field is the top four bits of the y word, which is why 15 is the largest value
        // tried.
        const std::vector<Uint8> record = _FormatRecord(0x7D, c.width, c.height, 0, c.field << 12);
        EXPECT_EQ(PixmetShapeLevelCount(record.data()), c.levels);
        // The expected level count is passed in, not the one just computed, so an error in
        // counting does not also upset the size check.
        EXPECT_EQ(PixmetShapeLevelsBytes(0x7D, 0, c.width, c.height, c.levels), c.bytes);
    }
}

// Block-coded pictures are sized in 4 x 4 blocks: 6 x 6 becomes 8 x 8, which is 32 bytes for 0x60
// and 64 for 0x62. A 3 x 3 picture of 0x60 still counts 16 bytes, although one block at that rate
// is 8. Codes with plain rows get no such rounding, but each row fills whole bytes: 0x79 at 3 x 2
// needs two bytes a row, so 4, not the 3 that its 24 bits would fill.
TEST(ShapeFormat, BlockLevelsCoverWholeBlocks)
{
    const struct
    {
        Uint8 code;
        Uint32 width;
        Uint32 height;
        Uint64 recordBytes;
    } cases[] = {
        {0x60, 6, 6, 16 + 32},  {0x60, 3, 3, 16 + 16}, {0x1E, 8, 8, 16 + 32},
        {0x61, 4, 4, 16 + 16},  {0x62, 6, 6, 16 + 64}, {0x7B, 3, 2, 16 + 6},
        {0x79, 3, 2, 16 + 4},   {0x7E, 3, 1, 16 + 6},  {0x68, 3, 2, 16 + 16},
        {0x6C, 4, 2, 16 + 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::vector<Uint8> record = _FormatRecord(c.code, c.width, c.height);
        // Gives the block far more data than it needs. With the next offset at zero as well, the
        // expected size can only come from the code and the dimensions, not from where the data
        // ends.
        record.resize(4096, 0);
        EXPECT_EQ(PixmetShapeBlockSize(record.data(), record.size()), c.recordBytes);
    }
}

// A palette's range counts only if it is consistent; otherwise the whole 256 entries from 0 are
// assumed. Count 0, count 300, and first 250 with count 16, which would end at 266, all fall back
// like this. A stored size may be given in entries or in bytes: 48 is accepted for 16 three-byte
// entries, whereas 20 fits neither reading of 16 two-byte entries and falls back. A negative first
// entry becomes 0 and keeps the count.
TEST(ShapeFormat, PaletteRangesAndSizes)
{
    const struct
    {
        Uint8 code;
        Uint32 stored;
        Uint32 count;
        Sint32 first;
        Uint32 wantCount;
        Uint32 wantFirst;
        Uint64 size;
    } cases[] = {
        {0x2A, 256, 0, 0, 256, 0, 16 + 1024},
        {0x2A, 256, 300, 0, 256, 0, 16 + 1024},
        {0x24, 16, 16, 8, 16, 8, 16 + 48},
        {0x24, 48, 16, 8, 16, 8, 16 + 48},
        {0x2D, 16, 16, -1, 16, 0, 16 + 32},
        {0x29, 20, 16, 0, 256, 0, 16 + 512},
        {0x2A, 16, 16, 250, 256, 0, 16 + 1024},
        {0x33, 16, 16, 0, 16, 0, 16 + 32 + 32},
        {0x22, 4, 4, 0, 4, 0, 16 + 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code * 1000 + c.stored);
        // A first entry of -1 passes through Uint32 and is cut to the two bytes 0xFFFF, which the
        // reader has to take as a signed number.
        std::vector<Uint8> palette = _FormatRecord(c.code, c.stored, 1, 0, 0, c.count,
                                                   static_cast<Uint32>(c.first));
        palette.resize(2048, 0);
        // No case expects 99, so this start value shows that the first entry is written on the
        // fallback path too.
        Uint32 first = 99;
        EXPECT_EQ(PixmetShapePaletteRange(palette.data(), &first), c.wantCount);
        EXPECT_EQ(first, c.wantFirst);
        EXPECT_EQ(PixmetShapeBlockSize(palette.data(), palette.size()), c.size);
    }
}

// The size is computed from the block's own fields and may exceed the data passed in: 0x69 reports
// 16 from a four-byte block. A caller must therefore compare it with the bytes at hand before
// stepping over the block. Text is the exception, since it is measured by searching the data, and
// its terminator counts: 4 + 3 + 1 = 8, leaving out the 'x' behind it. Size 0 is the answer for
// the unknown code 0x17.
TEST(ShapeFormat, AttachmentSizesComeFromTheirCounts)
{
    // In the last case 8 + 8 * 0xFFFFFFFF is exactly 2 to the power 35, which would wrap to 0 in
    // 32-bit arithmetic and look like an unknown block.
    const struct
    {
        std::vector<Uint8> block;
        Uint64 size;
    } cases[] = {
        {{0x7C, 0, 0, 0, 3, 0, 0, 0}, 8 + 24},
        {{0x6F, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd', 0}, 13},
        {{0x6E, 0, 0, 0, 40, 0, 0, 0}, 8 + 160},
        {{0x70, 0, 0, 0, 'a', 'b', 'c', 0, 'x'}, 8},
        // A text without its terminator ends at the end of the data.
        {{0x70, 0, 0, 0, 'a', 'b', 'c'}, 7},
        {{0x69, 0, 0, 0}, 16},
        {{0x6B, 0, 0, 0}, 12},
        {{0x17, 0, 0, 0}, 0},
        // A count too large for 32 bits is sized in 64.
        {{0x7C, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 8 + 8 * Uint64{0xFFFFFFFF}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block[0]);
        EXPECT_EQ(PixmetShapeBlockSize(c.block.data(), c.block.size()), c.size);
    }
}

// The offset shares its first four bytes with the code, so setting it must leave byte 0 alone, and
// reading it must extend the sign: -16 is stored as 0xFFFFF0. The block is reused from one value
// to the next, so bits left over from an earlier offset would show.
TEST(ShapeFormat, NextOffsetsAreSigned24Bit)
{
    std::vector<Uint8> block = {0x7D, 0, 0, 0};
    for (Sint32 next : {0, 16, 0x7FFFFF, -16, -0x800000})
    {
        PixmetShapeSetNextOffset(block.data(), next);
        EXPECT_EQ(block[0], 0x7D);
        EXPECT_EQ(PixmetShapeNextOffset(block.data()), next);
    }
}

// The function maps the n-th stored pixel to its place in row order. The bits of n go in turn to x
// and y, lowest first and x first.
TEST(ShapeFormat, MortonOrderDealsBitsToXThenY)
{
    // For example n = 11 is binary 1011: bits 0 and 2 give x = 1, bits 1 and 3 give y = 3, so the
    // place is 3 * 4 + 1 = 13.
    const std::vector<Uint64> square = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
    for (Uint64 n = 0; n < square.size(); ++n)
        EXPECT_EQ(PixmetShapeMortonIndex(n, 4, 4), square[n]) << n;
    // 4 x 2: the third stored pixel is (0, 1), the fifth (2, 0).
    EXPECT_EQ(PixmetShapeMortonIndex(2, 4, 2), 4u);
    EXPECT_EQ(PixmetShapeMortonIndex(4, 4, 2), 2u);
    // Swizzling then reading back by the same order restores the rows.
    std::vector<Uint8> plain(8 * 4);
    // All 32 bytes differ, so a single misplaced pixel is noticed.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<Uint8>(i);
    std::vector<Uint8> stored(plain.size());
    PixmetShapeSwizzle(stored.data(), plain.data(), 8, 4, 1);
    for (Uint64 n = 0; n < stored.size(); ++n)
        EXPECT_EQ(plain[PixmetShapeMortonIndex(n, 8, 4)], stored[n]);
}

// Narrow channels widen by repeating their top bits, so that full scale reaches 255. Alpha rules
// vary by format. In the 1555 converter a clear top bit means transparent with the colour kept. In
// Bgr555Half the word 0 is transparent, any other word with a clear top bit is opaque, and a set
// top bit means alpha 0x80. In 5A3 the top bit selects opaque five-bit channels, and without it
// come three bits of alpha and four per colour.
TEST(ShapePixels, ConvertersToArgb)
{
    const struct
    {
        Uint32 (*convert)(Uint32);
        Uint32 value;
        Uint32 argb;
    } cases[] = {
        {PixmetShapeToArgb1555, 0x8000, 0xFF000000},
        {PixmetShapeToArgb1555, 0x0000, 0x00000000},
        {PixmetShapeToArgb1555, 0x7FFF, 0x00FFFFFF},
        {PixmetShapeToArgbBgr1555, 0x801F, 0xFFFF0000},
        {PixmetShapeToArgb565, 0xFFFF, 0xFFFFFFFF},
        // expand_6(32) = 130.
        {PixmetShapeToArgb565, 32 << 5, 0xFF008200},
        {PixmetShapeToArgb655, 0xFC00, 0xFFFF0000},
        {PixmetShapeToArgbBgr555Half, 0x0000, 0x00000000},
        {PixmetShapeToArgbBgr555Half, 0x001F, 0xFFFF0000},
        {PixmetShapeToArgbBgr555Half, 0x8000, 0x80000000},
        {PixmetShapeToArgb5A3, 0xFC00, 0xFFFF0000},
        {PixmetShapeToArgb5A3, 0x7F00, 0xFFFF0000},
        {PixmetShapeToArgb5A3, 0x100F, 0x250000FF},
        {PixmetShapeToArgb4444, 0xF84F, 0xFF8844FF},
        {PixmetShapeToArgb6666, 0xFC0000, 0xFF000000},
        {PixmetShapeToArgb2101010, 0xC00003FF, 0xFF0000FF},
        {PixmetShapeToArgbIA8, 0x8040, 0x80404040},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.convert(c.value), c.argb);
    }
}

// These take the four bytes blue, green, red, alpha and return the packed word. Several formats
// reserve a word for transparency, so the converters must keep visible colours away from it as
// well as pack the bits.
TEST(ShapePixels, ConvertersFromArgb)
{
    struct sCase
    {
        Uint32 (*convert)(const Uint8*);
        Uint8 bgra[4];
        Uint32 value;
    };
    // The cases sit on both sides of each alpha limit. One alpha bit is set from 0x80 on. The key
    // formats return 0 at 62 and keep the colour at 63. 5A3 changes from its alpha form at 236 to
    // its opaque form at 237. Opaque black in Bgr555Half becomes 0x400, the lowest blue bit,
    // because the word 0 would read back as transparent.
    const sCase cases[] = {
        {PixmetShapeFrom1555, {0xFF, 0xFF, 0xFF, 0x80}, 0xFFFF},
        {PixmetShapeFrom1555, {0xFF, 0, 0, 0x7F}, 0x001F},
        {PixmetShapeFromBgr1555, {0xFF, 0, 0, 128}, 0xFC00},
        // Opaque black is 1, so that it is not the key.
        {PixmetShapeFrom565Key, {0, 0, 0, 255}, 1},
        {PixmetShapeFrom565Key, {0xFF, 0xFF, 0xFF, 62}, 0},
        {PixmetShapeFrom565Key, {0xFF, 0, 0, 63}, 0x001F},
        {PixmetShapeFrom655Key, {0, 0, 0xFF, 200}, 0xFC00},
        {PixmetShapeFrom655Key, {0xFF, 0xFF, 0xFF, 10}, 0},
        {PixmetShapeFromBgr555Half, {0, 0, 0, 255}, 0x400},
        {PixmetShapeFromBgr555Half, {0, 0, 0xFF, 100}, 0x801F},
        {PixmetShapeFromBgr555Half, {0, 0, 0xFF, 62}, 0},
        {PixmetShapeFrom5551, {0xFF, 0, 0, 255}, 0x003F},
        // A non-zero alpha never reduces to 0.
        {PixmetShapeFrom4444, {0, 0, 0, 1}, 0x1000},
        {PixmetShapeFrom4444, {0, 0, 0, 255}, 0xF000},
        {PixmetShapeFrom6666, {0, 0, 0, 1}, 0x40000},
        {PixmetShapeFrom2101010, {0xFF, 0, 0, 0xFF}, 0xC00003FF},
        {PixmetShapeFrom5A3, {0, 0, 0xFF, 236}, 0x6F00},
        {PixmetShapeFrom5A3, {0, 0, 0xFF, 237}, 0xFC00},
        {PixmetShapeFromIA8, {0, 0, 0, 0x80}, 0x8000},
        {PixmetShapeFromIA4, {0xFF, 0xFF, 0xFF, 0xF7}, 0xFF},
        {PixmetShapeFromI8, {0xFF, 0xFF, 0xFF, 0}, 0xFF},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.convert(c.bgra), c.value);
    }
}

// The products noted beside the cases come from weights of 0.114 for blue and 0.299 for red. White
// must give exactly 255, since a sum rounded up to 256 would not fit a byte.
TEST(ShapePixels, LuminanceRoundsHalfUp)
{
    const struct
    {
        Uint8 bgra[4];
        Uint32 luminance;
    } cases[] = {
        {{5, 0, 0, 0}, 1},   // 0.57
        {{4, 0, 0, 0}, 0},   // 0.456
        {{0, 0, 5, 0}, 1},   // 1.495
        {{0, 0, 2, 0}, 1},   // 0.598
        {{255, 255, 255, 0}, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixmetShapeLuminance(c.bgra), c.luminance);
}

// Runs one colour through encoder and decoder, each checked against fixed bytes, so that two
// matching errors cannot cancel out.
TEST(ShapePixels, EncodingAndDecodingPerCode)
{
    // One pixel: blue 0x10, green 0x80, red 0xF0, alpha 0xC0.
    const Uint8 pixel[4] = {0x10, 0x80, 0xF0, 0xC0};
    struct sCase
    {
        Uint32 code;
        std::vector<Uint8> bytes;
        Uint32 decoded;
    };
    // Not all formats reduce a channel in the same way. 0x7E and 0x78 keep the top bits: red 0xF0
    // becomes 30 and comes back as 0xF7. 0x6D scales and rounds instead: alpha 192 * 15 / 255 =
    // 11.3 gives 0xB and red 240 * 15 / 255 = 14.1 gives 0xE, where a plain shift would give 0xC
    // and 0xF.
    const sCase cases[] = {
        {0x7D, {0x10, 0x80, 0xF0, 0xC0}, 0xC0F08010},
        {0x7F, {0x10, 0x80, 0xF0}, 0xFFF08010},
        {0x7E, {0x02, 0xFA}, 0xFFF78410},
        {0x78, {0x02, 0xF4}, 0xFFF78210},
        {0x67, {0x02, 0xF2}, 0xFFF38410},
        {0x6D, {0x81, 0xBE}, 0xBBEE8811},
        {0x66, {0x04, 0xB8, 0xBF}, 0xBEEF8210},
        {0x6A, {0x40, 0x08, 0x38, 0xBC}, 0xAAF08010},
        // Intensity from red, which has more than one bit.
        {0x65, {0xF0, 0xC0}, 0xC0F0F0F0},
        {0x64, {0xC0}, 0xC0},
    };
    // The first three numbers are the bits of red, green and blue; no palette is needed because
    // the pixel is a colour, not an index.
    const PixmetShapeEncodeInfo info{8, 8, 8, nullptr, 0};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::vector<Uint8> out(4, 0);
        PixmetShapeEncodePixel(c.code, pixel, false, 0, info, out.data());
        EXPECT_EQ(std::vector<Uint8>(out.begin(), out.begin() + c.bytes.size()), c.bytes);
        Uint8 decoded[4] = {};
        PixmetShapeDecodePixel(c.code, c.bytes.data(), c.bytes.size(), 0, decoded);
        // Code 0x64 is checked on a single output byte, as it holds one 8-bit value and no colour.
        if (c.code == 0x64)
            EXPECT_EQ(decoded[0], c.decoded);
        else
            EXPECT_EQ(_Word(decoded), c.decoded);
        // A row too short for the pixel leaves the output as it is.
        Uint8 untouched[4] = {1, 2, 3, 4};
        // For 0x64 the shortened row is empty.
        PixmetShapeDecodePixel(c.code, c.bytes.data(), c.bytes.size() - 1, 0, untouched);
        EXPECT_EQ(_Word(untouched), 0x04030201u);
    }
}

// With the indexed flag set, the encoder takes the whole row of indices and picks the entry at x.
// It also gets the start of the output row and finds the byte, or half byte, itself.
TEST(ShapePixels, IndexedCodesWriteTheirIndicesAndPaletteColours)
{
    const Uint32 palette[3] = {0xFF000000, 0x80FF0000, 0x4000FF00};
    const PixmetShapeEncodeInfo info{0, 8, 0, palette, 3};
    const Uint8 indices[3] = {0, 1, 2};
    // Two pixels share a byte, so writing the second must leave the nibble of the first in place.
    std::vector<Uint8> nibbles(2, 0);
    std::vector<Uint8> bytes(3, 0);
    std::vector<Uint8> intensity(6, 0);
    for (Uint32 x = 0; x < 3; ++x)
    {
        PixmetShapeEncodePixel(0x79, indices, true, x, info, nibbles.data());
        PixmetShapeEncodePixel(0x7B, indices, true, x, info, bytes.data());
        PixmetShapeEncodePixel(0x65, indices, true, x, info, intensity.data());
    }
    // The first pixel in the low nibble.
    EXPECT_EQ(nibbles, (std::vector<Uint8>{0x10, 0x02}));
    EXPECT_EQ(bytes, (std::vector<Uint8>{0, 1, 2}));
    // Intensity from green (red has no bits), alpha from the palette.
    EXPECT_EQ(intensity, (std::vector<Uint8>{0, 0xFF, 0, 0x80, 0xFF, 0x40}));
    // The packing order depends on the code: 0x79 has its first pixel in the low nibble, 0x7A in
    // the high one, and 0x44 starts from the top bit, so 0x40 has pixel 1 set.
    const struct
    {
        Uint32 code;
        Uint8 byte;
        Uint32 x;
        Uint8 value;
    } reads[] = {
        {0x79, 0x21, 0, 1}, {0x79, 0x21, 1, 2}, {0x7A, 0x21, 0, 2},
        {0x7A, 0x21, 1, 1}, {0x44, 0x40, 1, 1}, {0x44, 0x40, 0, 0},
    };
    for (const auto& r : reads)
    {
        // No case expects 9, so a decoder that writes nothing fails here.
        Uint8 out = 9;
        PixmetShapeDecodePixel(r.code, &r.byte, 1, r.x, &out);
        EXPECT_EQ(out, r.value) << r.code << " " << r.x;
    }
}

// Codes 0x03 and 0x42 are given the same two bytes and differ only in what the top bit means:
// opaque for the first, alpha 0x80 for the second. 0x5A to 0x13 read the high byte first.
TEST(ShapePixels, BigEndianAndChannelOrderCodes)
{
    const struct
    {
        Uint32 code;
        std::vector<Uint8> bytes;
        Uint32 decoded;
    } cases[] = {
        {0x5A, {0xFC, 0x00}, 0xFFFF0000},
        {0x14, {0xF8, 0x00}, 0xFFFF0000},
        {0x5C, {0xF0, 0x0F}, 0xFF0000FF},
        {0x15, {0x7F, 0x00}, 0xFFFF0000},
        {0x13, {0x80, 0x40}, 0x80404040},
        {0x05, {1, 2, 3, 4}, 0x04010203},
        {0x04, {1, 2, 3}, 0xFF010203},
        {0x5E, {1, 2, 3, 4}, 0x01020304},
        {0x03, {0x1F, 0x80}, 0xFFFF0000},
        {0x42, {0x1F, 0x80}, 0x80FF0000},
    };
    for (const auto& c : cases)
    {
        Uint8 out[4] = {};
        PixmetShapeDecodePixel(c.code, c.bytes.data(), c.bytes.size(), 0, out);
        EXPECT_EQ(_Word(out), c.decoded) << c.code;
    }
    Uint8 untouched[4] = {1, 2, 3, 4};
    const Uint8 bytes[2] = {0xFF, 0xFF};
    // Code 0x1A is not decoded, even with data at hand, and the output keeps its old contents.
    PixmetShapeDecodePixel(0x1A, bytes, 2, 0, untouched);
    EXPECT_EQ(_Word(untouched), 0x04030201u);
}

// The choice follows the bits per channel, and a channel wider than 8 bits ends at 0x2A in both
// functions. The alternate function has more codes to pick from: 0x22 when no channel exceeds six
// bits, and 0x2E or 0x2C for 16-bit colour with 8-bit alpha. It also gives 0x24, which has no
// alpha, to 8-bit colours with one alpha bit.
TEST(ShapePixels, PaletteCodeChoices)
{
    const struct
    {
        Sint32 a, r, g, b;
        Uint32 plain;
        Uint32 alternate;
    } cases[] = {
        {1, 5, 5, 5, 0x2D, 0x2D}, {0, 5, 6, 5, 0x29, 0x29}, {0, 8, 8, 8, 0x24, 0x24},
        {1, 8, 8, 8, 0x2A, 0x24}, {8, 8, 8, 8, 0x2A, 0x2A}, {0, 6, 6, 6, 0x24, 0x22},
        {0, 5, 5, 6, 0x24, 0x22}, {0, 5, 5, 8, 0x24, 0x24}, {8, 5, 5, 5, 0x2A, 0x2E},
        {8, 5, 6, 5, 0x2A, 0x2C}, {8, 5, 5, 8, 0x2A, 0x2A}, {0, 9, 8, 8, 0x2A, 0x2A},
        {2, 5, 6, 9, 0x2A, 0x2A},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.a * 1000 + c.r * 100 + c.g * 10 + c.b);
        EXPECT_EQ(PixmetShapeChoosePaletteCode(c.a, c.r, c.g, c.b), c.plain);
        EXPECT_EQ(PixmetShapeChoosePaletteCodeAlt(c.a, c.r, c.g, c.b), c.alternate);
    }
    // The colour is alpha 0x80, red 0xF0, green 0x20, blue 0x30. 0x2A stores blue first but 0x24
    // and 0x22 store red first, and 0x22 keeps six-bit values: 0xF0 >> 2 = 0x3C. 0x2E and 0x2C are
    // the words of 0x2D and 0x29 followed by a zero byte and the full alpha.
    const struct
    {
        Uint32 code;
        std::vector<Uint8> bytes;
    } entries[] = {
        {0x2A, {0x30, 0x20, 0xF0, 0x80}}, {0x24, {0xF0, 0x20, 0x30}},
        {0x22, {0x3C, 0x08, 0x0C}},       {0x2D, {0x86, 0xF8}},
        {0x29, {0x06, 0xF1}},             {0x2E, {0x86, 0xF8, 0, 0x80}},
        {0x2C, {0x06, 0xF1, 0, 0x80}},
    };
    for (const auto& e : entries)
    {
        Uint8 out[4] = {};
        const int size = PixmetShapeEncodePaletteEntry(e.code, 0x80F02030, out);
        EXPECT_EQ(std::vector<Uint8>(out, out + size), e.bytes) << e.code;
    }
}

TEST(ShapePixels, Yuv422PairsShareTheirChroma)
{
    // Width 3: pixels 0 and 1 from the first four bytes, pixel 2 from the next four's Y0.
    const std::vector<Uint8> data = {16, 128, 235, 128, 126, 128, 0, 128};
    // Luma runs from 16 to 235, so these two ends must become 0 and 255, and 126 becomes (126 -
    // 16) * 255 / 219 = 128.
    std::vector<Uint8> out(3 * 4, 0);
    PixmetShapeDecodeYuv422(data.data(), data.size(), 3, 1, out.data(), 12);
    EXPECT_EQ(_Word(out.data()), 0xFF000000u);
    EXPECT_EQ(_Word(out.data() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(_Word(out.data() + 8), 0xFF808080u);
    // Both ways: grey levels come back, each row holding whole pairs.
    const Uint32 greys[3] = {0xFF202020, 0xFF808080, 0xFFE0E0E0};
    std::vector<Uint8> pixels(3 * 2 * 4);
    for (int i = 0; i < 6; ++i)
        PixmetShapeWriteInt(pixels.data() + i * 4, greys[i % 3], 4);
    // Width 3 is rounded up to two pairs of four bytes, which makes 8 bytes a row and 16 for both
    // rows.
    std::vector<Uint8> packed(16, 0);
    EXPECT_EQ(PixmetShapeEncodeYuv422(pixels.data(), 12, 3, 2, packed.data()), 16u);
    std::vector<Uint8> back(pixels.size(), 0);
    PixmetShapeDecodeYuv422(packed.data(), packed.size(), 3, 2, back.data(), 12);
    // Going from 256 grey levels to 220 luma steps loses precision, hence the tolerance of 2.
    // Alpha is left out of the comparison because the packed form has no room for it.
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[i * 4 + k], pixels[i * 4 + k], 2) << i;
}

TEST(ShapePixels, Yuv420BothWaysAndSwizzled)
{
    const Uint32 w = 4;
    const Uint32 h = 4;
    std::vector<Uint8> pixels(w * h * 4);
    for (Uint32 i = 0; i < w * h; ++i)
    {
        const Uint32 grey = 40 + i * 10;
        PixmetShapeWriteInt(pixels.data() + i * 4, 0xFF000000 | grey * 0x010101, 4);
    }
    for (bool swizzle : {false, true})
    {
        SCOPED_TRACE(swizzle);
        // Sixteen luma bytes and two chroma planes of 2 x 2 make 24.
        std::vector<Uint8> planes(24, 0);
        EXPECT_EQ(PixmetShapeEncodeYuv420(pixels.data(), w * 4, w, h, swizzle, planes.data()),
                  24u);
        std::vector<Uint8> back(pixels.size(), 0);
        PixmetShapeDecodeYuv420(planes.data(), planes.size(), w, h, swizzle, back.data(), w * 4);
        for (Uint32 i = 0; i < w * h; ++i)
        {
            EXPECT_EQ(back[i * 4 + 3], 255);
            // Neighbouring rows differ by 40, so a row in the wrong place still exceeds the
            // tolerance of 20.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back[i * 4 + k], pixels[i * 4 + k], 20) << i;
        }
    }
    // Short planes read as zero instead of past the record.
    std::vector<Uint8> out(w * h * 4, 7);
    const Uint8 few[3] = {200, 200, 200};
    PixmetShapeDecodeYuv420(few, 3, w, h, false, out.data(), w * 4);
    // The buffer was filled with 7, so an alpha of 255 shows that the pixel was produced despite
    // the missing planes.
    EXPECT_EQ(out[3], 255);
}

// Source rows are padded to four bytes, while the destination uses the pitch it is given, here 16
// bytes for 12 bytes of pixels. One-bit sources give one byte per pixel, 0 or 1, instead of a
// colour.
TEST(ShapeVideo, BitmapRowsTurnTopDown)
{
    // 24 bits, width 3: rows of 12 bytes; the first stored row is the bottom one.
    std::vector<Uint8> source(24, 0);
    source[0] = 1;
    source[1] = 2;
    source[2] = 3;
    source[12] = 4;
    std::vector<Uint8> out(2 * 16, 0xEE);
    EXPECT_EQ(PixmetShapeDibToArgb(out.data(), source.data(), 3, 2, 24, 16), 1);
    EXPECT_EQ(_Word(out.data() + 16), 0xFF030201u);
    EXPECT_EQ(_Word(out.data()), 0xFF000004u);
    // 1 bit, width 9: rows of 4 bytes; pixel 8 is the top bit of the second byte.
    const Uint8 bits[4] = {0x00, 0x80, 0, 0};
    std::vector<Uint8> flags(9, 5);
    EXPECT_EQ(PixmetShapeDibToArgb(flags.data(), bits, 9, 1, 1, 9), 1);
    EXPECT_EQ(flags[8], 1);
    EXPECT_EQ(flags[7], 0);
    // The top bit of a 16-bit pixel is not alpha here: 0x7FFF has it clear and still comes out
    // opaque. Blue 16 widens to 16 * 8 + 16 / 4 = 132, or 0x84.
    const struct
    {
        Uint16 value;
        Uint32 argb;
    } sixteen[] = {{0x7FFF, 0xFFFFFFFF}, {0x0000, 0xFF000000}, {16, 0xFF000084}};
    for (const auto& c : sixteen)
    {
        Uint8 in[4] = {static_cast<Uint8>(c.value), static_cast<Uint8>(c.value >> 8), 0, 0};
        Uint8 pixel[4] = {};
        EXPECT_EQ(PixmetShapeDibToArgb(pixel, in, 1, 1, 16, 4), 1);
        EXPECT_EQ(_Word(pixel), c.argb);
    }
    // A pitch below the width, and an unknown depth, write nothing.
    std::vector<Uint8> kept(16, 0xEE);
    EXPECT_EQ(PixmetShapeDibToArgb(kept.data(), source.data(), 3, 1, 24, 2), 0);
    EXPECT_EQ(PixmetShapeDibToArgb(kept.data(), source.data(), 3, 1, 12, 16), 0);
    EXPECT_EQ(kept, std::vector<Uint8>(16, 0xEE));
}

// The call reports 0 and must leave the destination as it was, so a caller cannot count on a
// cleared frame after a failure.
TEST(ShapeVideo, NoDecompressorHandlesAFrame)
{
    std::vector<Uint8> destination(kPixmetShapeVideoBytes, 0x5A);
    const Uint8 payload[8] = {'Q', 'H', 'N', 'W', 1, 2, 3, 4};
    EXPECT_EQ(PixmetShapeVideoDecompress(destination.data(), payload), 0);
    EXPECT_EQ(destination, std::vector<Uint8>(kPixmetShapeVideoBytes, 0x5A));
}
