/*
 * Turns a lossy stream back into opaque 32-bit pixels and reads the header's fields.
 * PixmetLossyDecode sets the shared bit reader behind the 8 header bytes, clears the DC predictors
 * and walks the macroblocks down one 16-pixel column after another. For each one, entropy decoding
 * fills and dequantises the six 8x8 blocks in gDecoder, the inverse transform works on them in
 * place, and the colour conversion writes the part that lies inside the picture. Predictors, scale
 * and bit position carry over between macroblocks, so these must be decoded strictly in stream
 * order.
 */
#include "image/pixmet/lossy/PixmetLossy.h"

#include "image/pixmet/lossy/PixmetMacroblockTables.h"

#include <algorithm>
#include <cstring>

namespace
{

// The dct_dc_size tables as the decoder walks them: bits, length, size.
struct sDcSizeCode
{
    // Right-aligned code value: the luma entry {0x6, 3, 4} is the three bits 110 and announces a
    // 4-bit difference.
    Uint16 bits;
    Uint8 length;
    Uint8 size;
};

// No code is the start of another and together they cover every bit pattern, so the order of the
// entries does not affect the match.
constexpr sDcSizeCode kLumaDcSizes[] = {
    {0x0, 2, 1},  {0x1, 2, 2},  {0x4, 3, 0},   {0x5, 3, 3},   {0x6, 3, 4},   {0xE, 4, 5},
    {0x1E, 5, 6}, {0x3E, 6, 7}, {0x7E, 7, 8},  {0xFE, 8, 9},  {0x1FE, 9, 10}, {0x1FF, 9, 11},
};
constexpr sDcSizeCode kChromaDcSizes[] = {
    {0x0, 2, 0},   {0x1, 2, 1},   {0x2, 2, 2},    {0x6, 3, 3},    {0xE, 4, 4},    {0x1E, 5, 5},
    {0x3E, 6, 6},  {0x7E, 7, 7},  {0xFE, 8, 8},   {0x1FE, 9, 9},  {0x3FE, 10, 10}, {0x3FF, 10, 11},
};

// macroblock_address_increment: bits, length, increment.
struct sIncrementCode
{
    Uint16 bits;
    Uint8 length;
    Uint8 increment;
};

constexpr sIncrementCode kIncrements[] = {
    {0x1, 1, 1},    {0x3, 3, 2},    {0x2, 3, 3},    {0x3, 4, 4},    {0x2, 4, 5},
    {0x3, 5, 6},    {0x2, 5, 7},    {0x7, 7, 8},    {0x6, 7, 9},    {0xB, 8, 10},
    {0xA, 8, 11},   {0x9, 8, 12},   {0x8, 8, 13},   {0x7, 8, 14},   {0x6, 8, 15},
    {0x17, 10, 16}, {0x16, 10, 17}, {0x15, 10, 18}, {0x14, 10, 19}, {0x13, 10, 20},
    {0x12, 10, 21}, {0x23, 11, 22}, {0x22, 11, 23}, {0x21, 11, 24}, {0x20, 11, 25},
    {0x1F, 11, 26}, {0x1E, 11, 27}, {0x1D, 11, 28}, {0x1C, 11, 29}, {0x1B, 11, 30},
    {0x1A, 11, 31}, {0x19, 11, 32}, {0x18, 11, 33},
};
// Both special codes have 11 bits, as long as the longest increment, so one 11-bit look-ahead
// serves for all.
constexpr Uint16 kIncrementStuffing = 0xF; // "00000001111"
constexpr Uint16 kIncrementEscape = 0x8;   // "00000001000"

// Reads most significant bit first and gives zeros past the end.
class cLossyBitReader
{
public:
    void Reset(const Uint8* data, std::size_t size)
    {
        mData = data;
        mSize = size;
        mPosition = 0;
    }

    // Leaves the position alone, so that several code lengths can be tried at the same spot. With
    // a single byte 0xA5 left, Peek(12) gives 0xA50.
    Uint32 Peek(Uint32 count) const
    {
        Uint32 value = 0;
        for (Uint32 i = 0; i < count; ++i)
        {
            const std::size_t bit = mPosition + i;
            const std::size_t byte = bit / 8;
            const Uint32 b = byte < mSize ? (mData[byte] >> (7 - bit % 8)) & 1 : 0;
            value = (value << 1) | b;
        }
        return value;
    }

    // May move past the end; Peek checks the bounds for each bit, so a truncated stream goes on as
    // zeros.
    void Skip(Uint32 count) { mPosition += count; }

    Uint32 Read(Uint32 count)
    {
        const Uint32 value = Peek(count);
        Skip(count);
        return value;
    }

private:
    const Uint8* mData = nullptr;
    std::size_t mSize = 0;
    std::size_t mPosition = 0;
};

struct sLossyDecoder
{
    bool ready = false;
    Uint8 output[1024];
    Sint16 idct[1024];
    // Quantiser scale in force; it holds until a macroblock brings its own.
    Sint32 scale = 6;
    // Last DC value of luma, Cb and Cr, before the multiplication by 8 in _DecodeBlock.
    Sint32 predictors[3];
    // Luma quadrants top left, top right, bottom left, bottom right, then Cb and Cr. Holds
    // coefficients first and, after both transform passes, samples centred on zero.
    Sint16 blocks[6][64];
    cLossyBitReader reader;
};

sLossyDecoder gDecoder;

void _PrepareTables()
{
    if (gDecoder.ready)
        return;
    for (Sint32 k = -512; k < 512; ++k)
    {
        // Adds the 128 that the zero-centred samples lack: k = -129 gives 0, k = 125 gives 253.
        gDecoder.output[k + 512] = Uint8(std::clamp(k + 128, 0, 255));
        gDecoder.idct[k + 512] = Sint16(std::clamp(k, -256, 255));
    }
    gDecoder.ready = true;
}

// Beyond -512..511 both tables saturate as at their ends.
Uint8 _Out(Sint32 k)
{
    return gDecoder.output[std::clamp(k, -512, 511) + 512];
}

// The -256..255 limit also keeps the fixed-point sums in _WriteMacroblock inside 32 bits.
Sint16 _Clip(Sint64 v)
{
    return gDecoder.idct[std::clamp<Sint64>(v, -512, 511) + 512];
}

Sint16 _Saturate16(Sint64 v)
{
    return Sint16(std::clamp<Sint64>(v, -32768, 32767));
}

// 2048 * sqrt(2) * cos(k * pi / 16), rounded, for k = 1, 2, 3, 5, 6, 7. For k = 4 this is exactly
// 2048, hence the plain factors in the two passes.
constexpr Sint32 kW1 = 2841;
constexpr Sint32 kW2 = 2676;
constexpr Sint32 kW3 = 2408;
constexpr Sint32 kW5 = 1609;
constexpr Sint32 kW6 = 1108;
constexpr Sint32 kW7 = 565;

// The reference integer transform, its sums held wide so that a damaged stream's extreme
// coefficients cannot overflow them; for a well-formed stream they stay within 32 bits.
void _IdctRow(Sint16* blk)
{
    Sint64 x1 = blk[4] * 2048;
    Sint64 x2 = blk[6];
    Sint64 x3 = blk[2];
    Sint64 x4 = blk[1];
    Sint64 x5 = blk[7];
    Sint64 x6 = blk[5];
    Sint64 x7 = blk[3];
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7))
    {
        // Without AC terms the row is flat. The factor 8 is the full path's 2048 / 256: three
        // extra bits of precision that the column pass removes again.
        const Sint16 value = _Saturate16(blk[0] * 8);
        std::fill(blk, blk + 8, value);
        return;
    }
    Sint64 x0 = blk[0] * 2048 + 128;
    Sint64 x8 = kW7 * (x4 + x5);
    x4 = x8 + (kW1 - kW7) * x4;
    x5 = x8 - (kW1 + kW7) * x5;
    x8 = kW3 * (x6 + x7);
    x6 = x8 - (kW3 - kW5) * x6;
    x7 = x8 - (kW3 + kW5) * x7;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = kW6 * (x3 + x2);
    x2 = x1 - (kW2 + kW6) * x2;
    x3 = x1 + (kW2 - kW6) * x3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    // 181 / 256 stands for 1 / sqrt(2).
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    // Stored as 16-bit values like the coefficients; far out of range they saturate.
    blk[0] = _Saturate16((x7 + x1) >> 8);
    blk[1] = _Saturate16((x3 + x2) >> 8);
    blk[2] = _Saturate16((x0 + x4) >> 8);
    blk[3] = _Saturate16((x8 + x6) >> 8);
    blk[4] = _Saturate16((x8 - x6) >> 8);
    blk[5] = _Saturate16((x0 - x4) >> 8);
    blk[6] = _Saturate16((x3 - x2) >> 8);
    blk[7] = _Saturate16((x7 - x1) >> 8);
}

void _IdctColumn(Sint16* blk)
{
    Sint64 x1 = blk[8 * 4] * 256;
    Sint64 x2 = blk[8 * 6];
    Sint64 x3 = blk[8 * 2];
    Sint64 x4 = blk[8 * 1];
    Sint64 x5 = blk[8 * 7];
    Sint64 x6 = blk[8 * 5];
    Sint64 x7 = blk[8 * 3];
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7))
    {
        // A flat block with DC value 20 comes in as 160, leaves the row pass as 1280 and ends here
        // as (1280 + 32) >> 6 = 20.
        const Sint16 value = _Clip((blk[0] + 32) >> 6);
        for (int i = 0; i < 8; ++i)
            blk[8 * i] = value;
        return;
    }
    // The even terms are scaled by 256 here, so the products with the 2048-based factors are
    // shifted right by 3 to match, with 4 added for rounding. 8192 is half of the final divisor 1
    // << 14.
    Sint64 x0 = blk[0] * 256 + 8192;
    Sint64 x8 = kW7 * (x4 + x5) + 4;
    x4 = (x8 + (kW1 - kW7) * x4) >> 3;
    x5 = (x8 - (kW1 + kW7) * x5) >> 3;
    x8 = kW3 * (x6 + x7) + 4;
    x6 = (x8 - (kW3 - kW5) * x6) >> 3;
    x7 = (x8 - (kW3 + kW5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = kW6 * (x3 + x2) + 4;
    x2 = (x1 - (kW2 + kW6) * x2) >> 3;
    x3 = (x1 + (kW2 - kW6) * x3) >> 3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    blk[8 * 0] = _Clip((x7 + x1) >> 14);
    blk[8 * 1] = _Clip((x3 + x2) >> 14);
    blk[8 * 2] = _Clip((x0 + x4) >> 14);
    blk[8 * 3] = _Clip((x8 + x6) >> 14);
    blk[8 * 4] = _Clip((x8 - x6) >> 14);
    blk[8 * 5] = _Clip((x0 - x4) >> 14);
    blk[8 * 6] = _Clip((x3 - x2) >> 14);
    blk[8 * 7] = _Clip((x7 - x1) >> 14);
}

template <std::size_t N>
Sint32 _ReadDcSize(const sDcSizeCode (&codes)[N])
{
    cLossyBitReader& r = gDecoder.reader;
    for (const sDcSizeCode& code : codes)
        if (r.Peek(code.length) == code.bits)
        {
            r.Skip(code.length);
            return code.size;
        }
    return 0;
}

// Stores just the coefficients the stream names, so the caller must have zeroed the block.
void _DecodeBlock(Sint16* block, Sint32 component)
{
    cLossyBitReader& r = gDecoder.reader;
    const Sint32 size = component == 0 ? _ReadDcSize(kLumaDcSizes) : _ReadDcSize(kChromaDcSizes);
    Sint32 diff = 0;
    if (size > 0)
    {
        const Sint32 b = Sint32(r.Read(Uint32(size)));
        // A leading 1 bit means a positive difference, a leading 0 a negative one: with size 3,
        // 101 is 5 and 010 is 2 - 8 + 1 = -5.
        diff = (b >> (size - 1)) & 1 ? b : b - (1 << size) + 1;
    }
    Sint32& predictor = gDecoder.predictors[component];
    predictor = _Saturate16(Sint64{predictor} + diff);
    block[0] = _Saturate16(predictor * 8);

    const Sint32 s = gDecoder.scale;
    for (Sint32 position = 1;;)
    {
        // Nothing is consumed until a code is recognised by its leading bits.
        const Uint32 next = r.Peek(16);
        if ((next >> 14) == kPixmetEndOfBlockBits)
        {
            r.Skip(kPixmetEndOfBlockLength);
            return;
        }
        Sint32 run = 0;
        Sint32 level = 0;
        if ((next >> 10) == kPixmetEscapeBits)
        {
            r.Skip(kPixmetEscapeLength);
            run = Sint32(r.Read(6));
            const Uint32 byte = r.Read(8);
            // Levels beyond one signed byte take a second byte: 0x00 0xC8 is 200, and 0x80 0x38 is
            // 56 - 256 = -200.
            if (byte == 0x00)
                level = Sint32(r.Read(8));
            else if (byte == 0x80)
                level = Sint32(r.Read(8)) - 256;
            else
                level = Sint32(Sint8(Uint8(byte)));
        }
        else
        {
            const PixmetRunLevelCode* code = nullptr;
            for (const PixmetRunLevelCode& c : kPixmetRunLevelCodes)
                if ((next >> (16 - c.length)) == c.bits)
                {
                    code = &c;
                    break;
                }
            // An unknown pattern ends the block without consuming it; the coefficients read so far
            // stand.
            if (!code)
                return;
            r.Skip(code->length);
            run = code->run;
            level = r.Read(1) ? -Sint32(code->level) : Sint32(code->level);
        }
        // The run counts zeros to pass over. Reaching 64 ends the block before the zigzag table is
        // indexed; after a coefficient at 63 the loop turns once more to take the end-of-block
        // code.
        position += run;
        if (position >= 64)
            return;
        const Sint32 i = kPixmetZigzag[position];
        // Undoes _Quantise: matrix entry 16, level 10 and scale 5 give 800 >> 3 = 100.
        const Sint32 magnitude = (kPixmetDefaultIntraMatrix[i] * (level < 0 ? -level : level) * s) >> 3;
        block[i] = Sint16(level < 0 ? std::max(-magnitude, -2048) : std::min(magnitude, 2047));
        ++position;
    }
}

// Consumes the increment in front of the next macroblock, with any escapes or stuffing before it.
// Its value is not applied, as PixmetLossyDecode steps one macroblock at a time. Zeros past the
// end match no code, so the loop stops there.
void _SkipIncrement()
{
    cLossyBitReader& r = gDecoder.reader;
    for (;;)
    {
        const Uint32 next = r.Peek(11);
        if (next == kIncrementEscape || next == kIncrementStuffing)
        {
            r.Skip(11);
            continue;
        }
        for (const sIncrementCode& code : kIncrements)
            if ((next >> (11 - code.length)) == code.bits)
            {
                r.Skip(code.length);
                return;
            }
        return;
    }
}

void _DecodeMacroblock(bool last)
{
    cLossyBitReader& r = gDecoder.reader;
    // The macroblock type: 1 keeps the current scale, 01 is followed by a new 5-bit scale. The
    // second bit is read only when the first is 0.
    if (r.Read(1) == 0 && r.Read(1) == 1)
        gDecoder.scale = Sint32(r.Read(5));
    for (int b = 0; b < 6; ++b)
    {
        Sint16* block = gDecoder.blocks[b];
        std::fill(block, block + 64, Sint16(0));
        _DecodeBlock(block, b < 4 ? 0 : b - 3);
        for (int row = 0; row < 8; ++row)
            _IdctRow(block + row * 8);
        for (int column = 0; column < 8; ++column)
            _IdctColumn(block + column);
    }
    // The last macroblock is followed by the trailer, not by an increment.
    if (!last)
        _SkipIncrement();
}

void _WriteMacroblock(Uint8* pixels, Sint32 stride, Sint32 x, Sint32 y, Sint32 width,
                      Sint32 height)
{
    // The loop limits crop the padding, so the caller's buffer needs just width x height pixels.
    for (Sint32 py = 0; py < 16 && y + py < height; ++py)
        for (Sint32 px = 0; px < 16 && x + px < width; ++px)
        {
            const Sint32 luma = gDecoder.blocks[(py / 8) * 2 + px / 8][(py % 8) * 8 + px % 8];
            const Sint32 cb = gDecoder.blocks[4][(py / 2) * 8 + px / 2];
            const Sint32 cr = gDecoder.blocks[5][(py / 2) * 8 + px / 2];
            Uint8* pixel = pixels + std::ptrdiff_t(y + py) * stride + std::ptrdiff_t(x + px) * 4;
            // Fixed point with 16 fraction bits: 76284 / 65536 is about 1.164. Each chroma sample
            // serves 2x2 pixels. A grey luma of -111 comes out as 0.
            pixel[2] = _Out((76284 * luma + 104595 * cr + 32752) >> 16);
            pixel[1] = _Out((76284 * luma - 53281 * cr - 25625 * cb + 32752) >> 16);
            pixel[0] = _Out((76284 * luma + 132252 * cb + 32752) >> 16);
            pixel[3] = 255;
        }
}

} // namespace

bool PixmetLossyDecode(Uint8* pixels, Sint32 stride, const Uint8* stream, std::size_t streamSize,
                       Sint32 width, Sint32 height, Uint32 /*options*/)
{
    _PrepareTables();
    if (!stream)
        return false;
    if (!pixels || width <= 0 || height <= 0)
        return true;
    // Rounds the row distance down to whole 4-byte pixels, as the encoder does.
    stride &= ~3;
    const Sint32 W = (width + 15) / 16 * 16;
    const Sint32 H = (height + 15) / 16 * 16;
    // The picture size comes from the caller, not from the header passed over here. The min keeps
    // the start pointer inside a stream shorter than 8 bytes.
    gDecoder.reader.Reset(stream + std::min<std::size_t>(8, streamSize),
                          streamSize > 8 ? streamSize - 8 : 0);
    std::fill(gDecoder.predictors, gDecoder.predictors + 3, 0);
    // Columns outside, rows inside: the encoder's order, on which the DC prediction depends.
    for (Sint32 x = 0; x < W; x += 16)
        for (Sint32 y = 0; y < H; y += 16)
        {
            _DecodeMacroblock(x + 16 == W && y + 16 == H);
            _WriteMacroblock(pixels, stride, x, y, width, height);
        }
    return true;
}

bool PixmetLossyIsStream(const Uint8* data, std::size_t size)
{
    return data && size >= 2 && data[0] == 'P' && data[1] == 'M';
}

bool PixmetLossyReadHeader(const Uint8* stream, std::size_t streamSize, Sint32* paddedWidth,
                           Sint32* paddedHeight, Sint32* alphaBits, Sint32* scale, Uint32* length)
{
    // Byte 8, the first after the header proper, is needed for the scale, hence 9. Each output
    // pointer may be null.
    if (!PixmetLossyIsStream(stream, streamSize) || streamSize < 9)
        return false;
    const Uint32 packed = Uint32{stream[4]} | Uint32{stream[5]} << 8 | Uint32{stream[6]} << 16 |
                          Uint32{stream[7]} << 24;
    if (paddedWidth)
        *paddedWidth = stream[2] * 16;
    if (paddedHeight)
        *paddedHeight = stream[3] * 16;
    if (length)
        *length = packed & 0xFFFFF;
    // Bit 27 says whether there is an alpha plane; bits 20 and 21 tell 4-bit alpha from 8-bit.
    if (alphaBits)
        *alphaBits = !(packed & (1u << 27)) ? 0 : (packed >> 20) & 3 ? 4 : 8;
    // Taken from the first macroblock, whose bits are 01 and then the scale: 0100101x gives 5.
    if (scale)
        *scale = (stream[8] >> 1) & 31;
    return true;
}
