/*
 * Turns a block stream back into pixels of four bytes (blue, green, red, alpha) and tells from a
 * stream's first two bytes which kind it holds. PixmetBlockDecompress reads the 8-byte header,
 * works out how many 4x4 blocks it may decode, and writes each as 64 consecutive bytes with a
 * pitch of 16. The colour half of a block is decoded first, because that writes all sixteen alpha
 * bytes, and the alpha half then replaces them. A last pass divides the colours by alpha when the
 * header flag asks for it. No state is kept between calls.
 */
#include "image/pixmet/blocks/PixmetBlocks.h"

#include <algorithm>
#include <cstring>

namespace
{

Uint32 _Expand5(Uint32 v)
{
    // Adding about half the divisor rounds to the nearest value: 16 gives 4096 / 31 = 132, and 31
    // gives 255.
    return (v * 255 + 16) / 31;
}

Uint32 _Expand6(Uint32 v)
{
    return (v * 255 + 32) / 63;
}

// A colour word as the bytes blue, green, red, alpha.
void _Unpack(Uint32 word, bool fiveFiveFive, Uint32 out[4])
{
    if (fiveFiveFive)
    {
        // Red sits in the low five bits and blue in bits 10 to 14, the reverse of the 5:6:5 layout
        // below; bit 15 is ignored.
        out[2] = _Expand5(word & 0x1F);
        out[1] = _Expand5((word >> 5) & 0x1F);
        out[0] = _Expand5((word >> 10) & 0x1F);
    }
    else
    {
        out[2] = _Expand5(word >> 11);
        out[1] = _Expand6((word >> 5) & 0x3F);
        out[0] = _Expand5(word & 0x1F);
    }
    out[3] = 255;
}

Uint32 _StreamId(const Uint8* stream)
{
    // Reads two bytes, so the caller must hold at least that many.
    return (Uint32{stream[0]} << 8) | stream[1];
}

} // namespace

void PixmetDecodeColourBlock(Uint8* out, std::size_t pitch, const Uint8* block, bool fiveFiveFive,
                             bool swapped)
{
    const Uint32 w0 = swapped ? (Uint32{block[0]} << 8) | block[1] : block[0] | (Uint32{block[1]} << 8);
    const Uint32 w1 = swapped ? (Uint32{block[2]} << 8) | block[3] : block[2] | (Uint32{block[3]} << 8);
    Uint32 palette[4][4];
    _Unpack(w0, fiveFiveFive, palette[0]);
    _Unpack(w1, fiveFiveFive, palette[1]);
    for (int k = 0; k < 4; ++k)
    {
        const Uint32 c0 = palette[0][k];
        const Uint32 c1 = palette[1][k];
        // The order of the two words picks the palette form: a larger first word means four opaque
        // colours; otherwise, equal words included, there are three colours and a transparent
        // black at index 3. With channels 255 and 0 the blends are 1275 / 8 = 159 and 765 / 8 =
        // 95.
        if (w0 > w1)
        {
            palette[2][k] = (5 * c0 + 3 * c1) / 8;
            palette[3][k] = (3 * c0 + 5 * c1) / 8;
        }
        else
        {
            palette[2][k] = (c0 + c1) / 2;
            palette[3][k] = 0;
        }
    }
    if (w0 > w1)
        palette[2][3] = palette[3][3] = 255;
    else
        palette[2][3] = 255;
    for (std::size_t r = 0; r < 4; ++r)
    {
        const Uint32 row = block[4 + r];
        Uint8* line = out + r * pitch;
        for (Uint32 c = 0; c < 4; ++c)
        {
            // A swapped block keeps the leftmost pixel in the top two bits of the row byte, a
            // plain one in the lowest two.
            const Uint32 index = swapped ? (row >> (6 - 2 * c)) & 3 : (row >> (2 * c)) & 3;
            for (int k = 0; k < 4; ++k)
                line[c * 4 + Uint32(k)] = Uint8(palette[index][k]);
        }
    }
}

void PixmetDecodeExplicitAlpha(Uint8* out, std::size_t pitch, const Uint8* block)
{
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t k = 0; k < 2; ++k)
        {
            const Uint32 byte = block[2 * r + k];
            // A nibble times 17 spreads 0..15 over 0..255 (8 gives 136); the low nibble belongs to
            // the left pixel of the pair.
            out[r * pitch + (2 * k) * 4 + 3] = Uint8((byte & 0xF) * 17);
            out[r * pitch + (2 * k + 1) * 4 + 3] = Uint8((byte >> 4) * 17);
        }
}

void PixmetDecodeInterpolatedAlpha(Uint8* out, std::size_t pitch, const Uint8* block)
{
    const Uint32 a0 = block[0];
    const Uint32 a1 = block[1];
    Uint32 values[8] = {a0, a1};
    // A larger first byte gives six blends between the ends, otherwise four blends plus fixed 0
    // and 255. Ends 255 and 0 make entry 2 (255 * 6 + 3) / 7 = 219; ends 0 and 255 make it (255 +
    // 2) / 5 = 51.
    if (a0 > a1)
    {
        for (Uint32 k = 2; k < 8; ++k)
            values[k] = (a0 * (8 - k) + a1 * (k - 1) + 3) / 7;
    }
    else
    {
        for (Uint32 k = 2; k < 6; ++k)
            values[k] = (a0 * (6 - k) + a1 * (k - 1) + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    for (std::size_t group = 0; group < 2; ++group)
    {
        const Uint8* bits = block + 2 + 3 * group;
        // Three bytes, lowest first, hold eight 3-bit indices, so one group covers two rows.
        const Uint32 word = bits[0] | (Uint32{bits[1]} << 8) | (Uint32{bits[2]} << 16);
        for (std::size_t p = 0; p < 8; ++p)
        {
            const std::size_t pixel = group * 8 + p;
            // The rows of a decoded block are pitch bytes apart like the colour's.
            out[(pixel / 4) * pitch + (pixel % 4) * 4 + 3] = Uint8(values[(word >> (3 * p)) & 7]);
        }
    }
}

bool PixmetIsBlockStream(const Uint8* stream)
{
    if (!stream)
        return false;
    switch (_StreamId(stream))
    {
    case 0x18FB:
    case 0x1AFB:
    case 0x1CFB:
    case 0x28FB:
    case 0x98FB:
    case 0x9AFB:
    case 0x9CFB:
    case 0xA8FB:
        return true;
    default:
        return false;
    }
}

int PixmetIsBlockStreamExplicitAlpha(const Uint8* stream)
{
    const Uint32 id = stream ? _StreamId(stream) : 0;
    return id == 0x1AFB || id == 0x9AFB ? 100 : 0;
}

int PixmetIsBlockStreamInterpolatedAlpha(const Uint8* stream)
{
    const Uint32 id = stream ? _StreamId(stream) : 0;
    return id == 0x1CFB || id == 0x9CFB ? 100 : 0;
}

int PixmetIsBlockStreamSwapped(const Uint8* stream)
{
    const Uint32 id = stream ? _StreamId(stream) : 0;
    return id == 0x28FB || id == 0xA8FB ? 100 : 0;
}

Sint64 PixmetBlockDecompress(Uint8* out, std::size_t room, const Uint8* stream,
                             std::size_t streamSize, Sint64* sizeOut)
{
    if (sizeOut)
        *sizeOut = 0;
    if (!stream || streamSize < 8 || !PixmetIsBlockStream(stream))
        return 0;
    Uint32 size = 0;
    Uint32 flags = 0;
    // The top bit of the first byte marks the long header, whose 32-bit size pushes the flags from
    // byte 5 to byte 6.
    if (stream[0] > 127)
    {
        size = (Uint32{stream[2]} << 24) | (Uint32{stream[3]} << 16) | (Uint32{stream[4]} << 8) |
               stream[5];
        flags = stream[6];
    }
    else
    {
        size = (Uint32{stream[2]} << 16) | (Uint32{stream[3]} << 8) | stream[4];
        flags = stream[5];
    }
    const bool explicitAlpha = PixmetIsBlockStreamExplicitAlpha(stream) != 0;
    const bool interpolatedAlpha = PixmetIsBlockStreamInterpolatedAlpha(stream) != 0;
    const bool swapped = PixmetIsBlockStreamSwapped(stream) != 0;
    const bool fiveFiveFive = (flags & kPixmetBlockFlagFiveFiveFive) != 0;
    const std::size_t blockBytes = explicitAlpha || interpolatedAlpha ? 16 : 8;

    // Only the blocks that the size asks for, the input holds and the output has room for.
    std::size_t blocks = (std::size_t{size} + 63) / 64;
    // A size of 65 asks for two blocks, as a started block counts whole. A null output decodes
    // nothing, yet the header's size is still returned.
    blocks = std::min(blocks, (streamSize - 8) / blockBytes);
    blocks = out ? std::min(blocks, room / 64) : 0;
    const Uint8* in = stream + 8;
    for (std::size_t b = 0; b < blocks; ++b, in += blockBytes)
    {
        Uint8* pixels = out + b * 64;
        if (blockBytes == 16)
        {
            PixmetDecodeColourBlock(pixels, 16, in + 8, fiveFiveFive, false);
            if (explicitAlpha)
                PixmetDecodeExplicitAlpha(pixels, 16, in);
            else
                PixmetDecodeInterpolatedAlpha(pixels, 16, in);
        }
        else
            PixmetDecodeColourBlock(pixels, 16, in, fiveFiveFive, swapped);
    }
    if (flags & kPixmetBlockFlagPremultiplied)
    {
        for (std::size_t p = 0; p < blocks * 16; ++p)
        {
            Uint8* pixel = out + p * 4;
            const Uint32 a = pixel[3];
            // Zero alpha would divide by zero, so such a pixel keeps its colour. Otherwise 64 at
            // alpha 128 becomes 16448 / 128 = 128.
            if (a == 0)
                continue;
            // Near its alpha a channel would come out above 255; it saturates instead.
            for (int k = 0; k < 3; ++k)
                pixel[k] = Uint8(std::min<Uint32>((pixel[k] * 255u + 128u) / a, 255u));
        }
    }
    if (sizeOut)
        *sizeOut = Sint64{static_cast<Sint32>(size)} / 8;
    return size;
}
