/*
 * Compresses 32-bit pixels into the lossy stream. PixmetLossyEncode reserves the 8 header bytes,
 * then goes through the macroblocks down one column after another: the colour conversion fills the
 * blocks in gEncoder, and each block passes through forward transform, quantiser and entropy
 * coder, which appends to the shared bit writer. Trailer, optional alpha plane and closing zeros
 * follow, and the header is filled in last, once the length is known. Macroblock order, DC
 * prediction and quantiser arithmetic must stay in step with PixmetLossyDecode.
 */
#include "image/pixmet/lossy/PixmetLossy.h"

#include "framework/KWLog.h"
#include "image/pixmet/Pixmet.h"
#include "image/pixmet/lossy/PixmetMacroblockTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// dct_dc_size_luminance and _chrominance, sizes 0..11: bits and length.
constexpr Uint16 kLumaDcBits[12] = {0x4, 0x0, 0x1, 0x5, 0x6, 0xE, 0x1E, 0x3E, 0x7E, 0xFE, 0x1FE, 0x1FF};
// Indexed by size: luma size 4 is the three bits 110. The decoder's kLumaDcSizes and
// kChromaDcSizes hold the same codes and must change together with these.
constexpr Uint8 kLumaDcLengths[12] = {3, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 9};
constexpr Uint16 kChromaDcBits[12] = {0x0, 0x1, 0x2, 0x6, 0xE, 0x1E, 0x3E, 0x7E, 0xFE, 0x1FE, 0x3FE, 0x3FF};
constexpr Uint8 kChromaDcLengths[12] = {2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};

class cLossyBitWriter
{
public:
    void Reset(Uint8* out, std::size_t room)
    {
        mOut = out;
        mRoom = room;
        mSize = 0;
        mAccumulator = 0;
        mPending = 0;
        mOverflow = false;
    }

    // Appends the low count bits of value, highest first; a byte goes out whenever eight have
    // gathered.
    void Bits(Uint32 value, Uint32 count)
    {
        for (Uint32 i = count; i-- > 0;)
        {
            mAccumulator = (mAccumulator << 1) | ((value >> i) & 1);
            if (++mPending == 8)
            {
                Byte(mAccumulator);
                mAccumulator = 0;
                mPending = 0;
            }
        }
    }

    // Fills the open byte with zero bits; does nothing when already aligned.
    void Align()
    {
        if (mPending)
            Bits(0, 8 - mPending);
    }

    // Whole bytes; the writer must be aligned.
    void Byte(Uint32 value)
    {
        if (mSize < mRoom)
            mOut[mSize] = Uint8(value);
        else
            mOverflow = true;
        // Counts bytes that found no room too, so Size() may exceed mRoom; check Overflowed()
        // before relying on it.
        ++mSize;
    }

    std::size_t Size() const { return mSize; }
    bool Overflowed() const { return mOverflow; }

private:
    Uint8* mOut = nullptr;
    std::size_t mRoom = 0;
    std::size_t mSize = 0;
    Uint32 mAccumulator = 0;
    Uint32 mPending = 0;
    bool mOverflow = false;
};

struct sLossyEncoder
{
    bool ready = false;
    float c4, c6, c2MinusC6, c2PlusC6;
    // Factors that complete the output of _Aan, one per coefficient.
    double scale[64];
    cLossyBitWriter writer;
    Sint32 predictors[3];
    double blocks[6][64];
};

sLossyEncoder gEncoder;

// Must run before the first _ForwardDct; later calls return at once.
void _Prepare()
{
    if (gEncoder.ready)
        return;
    const double c2 = std::cos(kPi / 8);
    gEncoder.c4 = float(std::cos(kPi / 4));
    gEncoder.c6 = float(std::cos(3 * kPi / 8));
    gEncoder.c2MinusC6 = float(c2 - std::cos(3 * kPi / 8));
    gEncoder.c2PlusC6 = float(c2 + std::cos(3 * kPi / 8));
    double f[8];
    // 1 / (2 * sqrt(2)). Its square is 1/8, so the DC coefficient becomes the sum of 64 samples
    // over 8, eight times their mean.
    f[0] = double(0.35355338f);
    for (int k = 1; k < 8; ++k)
        f[k] = 1.0 / (4.0 * std::cos(k * kPi / 16));
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v)
            gEncoder.scale[u * 8 + v] = f[u] * f[v];
    gEncoder.ready = true;
}

// The AAN factorisation over eight values step apart.
void _Aan(double* d, int step)
{
    const double tmp0 = d[0] + d[7 * step];
    const double tmp7 = d[0] - d[7 * step];
    const double tmp1 = d[step] + d[6 * step];
    const double tmp6 = d[step] - d[6 * step];
    const double tmp2 = d[2 * step] + d[5 * step];
    const double tmp5 = d[2 * step] - d[5 * step];
    const double tmp3 = d[3 * step] + d[4 * step];
    const double tmp4 = d[3 * step] - d[4 * step];

    double tmp10 = tmp0 + tmp3;
    const double tmp13 = tmp0 - tmp3;
    double tmp11 = tmp1 + tmp2;
    double tmp12 = tmp1 - tmp2;
    // Results land in natural frequency order but still lack the factors in gEncoder.scale.
    // Leaving those out of the passes saves multiplications.
    d[0] = tmp10 + tmp11;
    d[4 * step] = tmp10 - tmp11;
    const double z1 = (tmp12 + tmp13) * gEncoder.c4;
    d[2 * step] = tmp13 + z1;
    d[6 * step] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    const double z5 = (tmp10 - tmp12) * gEncoder.c6;
    const double z2 = gEncoder.c2MinusC6 * tmp10 + z5;
    const double z4 = gEncoder.c2PlusC6 * tmp12 + z5;
    const double z3 = tmp11 * gEncoder.c4;
    const double z11 = tmp7 + z3;
    const double z13 = tmp7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[1 * step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

// Runs the columns, then the rows, on a copy, so the input block stays as it was.
void _ForwardDct(const double* in, Sint32* out)
{
    double d[64];
    std::copy(in, in + 64, d);
    for (int c = 0; c < 8; ++c)
        _Aan(d + c, 8);
    for (int r = 0; r < 8; ++r)
        _Aan(d + r * 8, 1);
    for (int i = 0; i < 64; ++i)
        out[i] = Sint32(std::trunc(d[i] * gEncoder.scale[i] + 0.5));
}

void _Quantise(Sint32* f, Sint32 scale)
{
    const Sint32 m = 2 * scale;
    // DC has a fixed divisor of 8, whatever the scale, and rounds halves away from zero: 4 gives
    // 1, -4 gives -1.
    f[0] = f[0] >= 0 ? (f[0] + 4) / 8 : -((4 - f[0]) / 8);
    for (int i = 1; i < 64; ++i)
    {
        const Sint32 q = kPixmetDefaultIntraMatrix[i];
        const Sint32 a = std::abs(f[i]);
        Sint32 y = (32 * a + q / 2) / q;
        // The rounding term is about 3/8 of the divisor, not half, so small coefficients tend to
        // zero. With scale 5 the divisor is 20 and the term 8: 11 gives 0, 12 gives 1. Matrix
        // entry 16 and coefficient 100 give 200, then 208 / 20 = 10.
        y = (y + (3 * m + 2) / 4) / (2 * m);
        // 255 is the largest level the two-byte escape can carry.
        y = std::min(y, 255);
        f[i] = f[i] < 0 ? -y : y;
    }
}

// Number of bits in the magnitude: 0 gives 0, 5 and -5 give 3, 255 gives 8.
Sint32 _SizeOf(Sint32 value)
{
    Sint32 size = 0;
    for (Uint32 a = Uint32(std::abs(value)); a; a >>= 1)
        ++size;
    return size;
}

void _CodeBlock(const Sint32* q, Sint32 component)
{
    cLossyBitWriter& w = gEncoder.writer;
    // Just the change from the previous block of the same component is coded; the predictor takes
    // the quantised value, which is what the decoder will hold.
    const Sint32 diff = q[0] - gEncoder.predictors[component];
    gEncoder.predictors[component] = q[0];
    if (diff < -255 || diff > 255)
        KWLogWarning("warning:: DC value out of range (%d)\n", diff);
    const Sint32 size = std::min(_SizeOf(diff), 11);
    if (component == 0)
        w.Bits(kLumaDcBits[size], kLumaDcLengths[size]);
    else
        w.Bits(kChromaDcBits[size], kChromaDcLengths[size]);
    // Negative differences are shifted to start with a 0 bit: -20 has size 5 and is written as -20
    // + 31 = 11, bits 01011.
    if (size > 0)
        w.Bits(Uint32(diff >= 0 ? diff : diff + (1 << size) - 1), Uint32(size));

    Sint32 run = 0;
    for (int p = 1; p < 64; ++p)
    {
        // Quantised values are in natural order; the zigzag puts low frequencies first, so zeros
        // gather in long runs.
        const Sint32 level = q[kPixmetZigzag[p]];
        if (level == 0)
        {
            ++run;
            continue;
        }
        const Sint32 magnitude = std::abs(level);
        const PixmetRunLevelCode* code = nullptr;
        for (const PixmetRunLevelCode& c : kPixmetRunLevelCodes)
            if (c.run == run && c.level == magnitude)
                code = &c;
        if (code)
        {
            // The table's codes leave out the sign, which follows as one bit.
            w.Bits(code->bits, code->length);
            w.Bits(level < 0 ? 1 : 0, 1);
        }
        else
        {
            if (run > 63 || magnitude > 255)
                KWLogWarning("warning:: AC value out of range (run=%d, signed_level=%d)\n", run,
                             level);
            // Pairs without a code of their own are spelled out: 6 bits of run, then the level in
            // one byte, or in two beyond -127..127. 200 becomes 0x00 0xC8, -200 becomes 0x80 0x38.
            w.Bits(kPixmetEscapeBits, kPixmetEscapeLength);
            w.Bits(Uint32(run), 6);
            if (level >= -127 && level <= 127)
                w.Bits(Uint32(level) & 0xFF, 8);
            else
            {
                w.Bits(level > 0 ? 0x00 : 0x80, 8);
                w.Bits(Uint32(level) & 0xFF, 8);
            }
        }
        run = 0;
    }
    // Written even after a coefficient at position 63, because the decoder expects it there as
    // well; it also stands for any trailing zeros.
    w.Bits(kPixmetEndOfBlockBits, kPixmetEndOfBlockLength);
}

// The six blocks of the macroblock at (x, y): four luminance quadrants, then Cb and Cr.
void _ConvertMacroblock(const Uint8* pixels, Sint32 stride, Sint32 x, Sint32 y)
{
    double (&b)[6][64] = gEncoder.blocks;
    // The chroma blocks are summed up below and must start at zero; the luma blocks are simply
    // overwritten.
    std::memset(b[4], 0, sizeof b[4]);
    std::memset(b[5], 0, sizeof b[5]);
    for (Sint32 py = 0; py < 16; ++py)
        for (Sint32 px = 0; px < 16; ++px)
        {
            const Uint8* pixel = pixels + std::ptrdiff_t(y + py) * stride + std::ptrdiff_t(x + px) * 4;
            const double R = pixel[2];
            const double G = pixel[1];
            const double B = pixel[0];
            const double luma = double(0.299f) * R + double(0.587f) * G + double(0.114f) * B;
            const int quadrant = (py / 8) * 2 + px / 8;
            // Centres luma on zero: black gives -111, white 107.
            b[quadrant][(py % 8) * 8 + px % 8] = std::trunc(luma * double(0.85546875f) - 111.0);
            const double cb =
                std::trunc((B - luma) * double(0.5643341f) * double(0.875f) + 0.5);
            const double cr =
                std::trunc((R - luma) * double(0.7132668f) * double(0.875f) + 0.5);
            const int chroma = (py / 2) * 8 + px / 2;
            // Four pixels with a quarter weight each make one chroma sample, the average of a 2x2
            // square.
            b[4][chroma] += 0.25 * cb;
            b[5][chroma] += 0.25 * cr;
        }
}

} // namespace

Sint32 PixmetLossyScaleForQuality(Sint32 quality)
{
    // Quality 50 gives 9.5, cut to 9. Qualities above 100 or below 0 end at the limits 1 and 17.
    const Sint32 scale = Sint32(std::trunc((100.0 - quality) * 0.16 + 1.5));
    return scale > 17 ? 17 : scale <= 0 ? 1 : scale;
}

Uint32 PixmetLossyEncode(const Uint8* pixels, Uint8* out, std::size_t room, Sint32 width,
                         Sint32 height, Sint32 stride, bool alpha, Sint32 scale, bool fourBitAlpha)
{
    // Testing the sides before rounding up also keeps width + 15 from overflowing.
    if (!pixels || !out || width <= 0 || height <= 0 || width > kPixmetLossyMaxSide ||
        height > kPixmetLossyMaxSide)
        return 0;
    const Sint32 W = (width + 15) / 16 * 16;
    const Sint32 H = (height + 15) / 16 * 16;
    if (W > kPixmetLossyMaxSide || H > kPixmetLossyMaxSide)
        return 0;
    stride &= ~3;
    // The scale field has 5 bits, and a scale of 0 would make _Quantise divide by zero.
    scale = std::clamp(scale, 1, 31);
    _Prepare();
    cLossyBitWriter& w = gEncoder.writer;
    w.Reset(out, room);
    // Holds the header's place. If even this does not fit, the overflow test after the first
    // macroblock returns before anything is written through out directly.
    for (int i = 0; i < 8; ++i)
        w.Byte(0);
    std::fill(gEncoder.predictors, gEncoder.predictors + 3, 0);

    bool first = true;
    for (Sint32 x = 0; x < W; x += 16)
        for (Sint32 y = 0; y < H; y += 16)
        {
            _ConvertMacroblock(pixels, stride, x, y);
            if (first)
            {
                // The first macroblock has type 01, followed by the scale. Later ones get 11: an
                // address increment of 1, then the type that keeps the scale.
                w.Bits(1, 2);
                w.Bits(Uint32(scale), 5);
                first = false;
            }
            else
                w.Bits(3, 2);
            for (int block = 0; block < 6; ++block)
            {
                Sint32 coefficients[64];
                _ForwardDct(gEncoder.blocks[block], coefficients);
                _Quantise(coefficients, scale);
                _CodeBlock(coefficients, block < 4 ? 0 : block - 3);
            }
            // A stream that has outgrown the room stops here rather than code on unseen.
            if (w.Overflowed())
                return 0;
        }
    w.Align();
    for (const Uint32 byte : {0x00u, 0x00u, 0x01u, 0x34u})
        w.Byte(byte);
    // The alpha plane starts at a multiple of 16 bytes from the start of the stream.
    while (w.Size() % 16)
        w.Byte(0);
    if (alpha)
    {
        // Alpha covers the padded size and runs row by row, unlike the macroblocks. The 4-bit form
        // keeps the high half: 0xAB becomes 0xA.
        for (Sint32 y = 0; y < H; ++y)
            for (Sint32 x = 0; x < W; ++x)
            {
                const Uint32 a = pixels[std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * 4 + 3];
                if (fourBitAlpha)
                    w.Bits(a >> 4, 4);
                else
                    w.Byte(a);
            }
        w.Align();
    }
    for (int i = 0; i < 16; ++i)
        w.Byte(0);
    // A longer stream would spill out of the 20-bit length field into the alpha flag above it.
    if (w.Overflowed() || w.Size() >= kPixmetLossyMaxLength)
        return 0;
    const Uint32 length = Uint32(w.Size());
    out[0] = 'P';
    out[1] = 'M';
    out[2] = Uint8(W / 16);
    out[3] = Uint8(H / 16);
    // Length in bits 0 to 19, 4-bit alpha flag in 20, scale in 22 to 26, alpha flag in 27. Length
    // 0x1230, scale 5 and 8-bit alpha give 0x09401230, stored low byte first.
    const Uint32 packed = length | Uint32(fourBitAlpha && alpha ? 1 : 0) << 20 |
                          Uint32(scale) << 22 | Uint32(alpha ? 1 : 0) << 27;
    out[4] = Uint8(packed);
    out[5] = Uint8(packed >> 8);
    out[6] = Uint8(packed >> 16);
    out[7] = Uint8(packed >> 24);
    return length;
}

Uint32 PixmetLossyEncodeImage(const PixmetImageInfo& info, Sint32 stride, const Uint8* pixels,
                              Uint8* out, std::size_t room)
{
    // 1 to 4 alpha bits select the 4-bit plane, more the 8-bit one, and 0 none.
    const bool alpha = info.alphaBits > 0;
    const bool fourBit = info.alphaBits >= 1 && info.alphaBits <= 4;
    return PixmetLossyEncode(pixels, out, room, info.width, info.height, stride, alpha,
                             PixmetLossyScaleForQuality(info.quality), fourBit);
}
