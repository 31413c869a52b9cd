// Conversions between the shape file's packed pixel and palette layouts and the library's
// 32-bit pixels (bytes blue, green, red, alpha), its YUV codes and its swizzled order.

#include "image/pixmet/shape/PixmetShape.h"

#include "image/pixmet/PixmetBytes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Converts pixels and palette entries between their packed forms and 32-bit pixels. Decoding reads
// a packed word in the byte order its code asks for, widens each field with PixmetShapeExpand and
// joins the channels with _Argb; encoding narrows the four bytes of a pixel by shifting or by
// _Reduce and writes the word little-endian. The single-pixel functions work within one row and
// leave the output alone for codes they do not handle. The YUV functions work on whole pictures,
// because neighbouring pixels share chroma, and use the swizzled order plane by plane. Nothing is
// kept between calls.
Uint32 _Argb(Uint32 a, Uint32 r, Uint32 g, Uint32 b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

Uint32 _Reduce(Uint32 channel, int bits)
{
    // Scales to the nearest step: 128 in 4 bits is (128 * 15 + 128) / 255 = 8. Small values can
    // become 0: 8 does, while 9 gives 1.
    return (channel * ((1u << bits) - 1) + 128) / 255;
}

Uint32 _Field(Uint32 value, int low, int bits)
{
    // The shift binds tighter than the mask, so 0x7C00 with low 10 and bits 5 gives 31.
    return value >> low & ((1u << bits) - 1);
}

// Cuts off the fraction, so callers that want rounding add 0.5 first.
Uint32 _ClampByte(double value)
{
    if (value < 0)
        return 0;
    if (value > 255)
        return 255;
    return static_cast<Uint32>(value);
}

// The four bytes blue, green, red, alpha of a 0xAARRGGBB word.
void _Bytes(Uint32 argb, Uint8* out)
{
    PixmetPutPixel(out, 0, argb);
}

void _PutArgb(Uint8* out, Uint32 argb)
{
    PixmetPutPixel(out, 0, argb);
}

// A byte of a plane that may be shorter than the picture says.
Uint8 _PlaneByte(const Uint8* data, std::size_t bytes, Uint64 at)
{
    return at < bytes ? data[at] : 0;
}

} // namespace

// Maps the full range of a field onto 0 to 255 with rounding: with 5 bits, 31 gives 255 and 16
// gives (16 * 255 + 16) / 31 = 132. It also narrows 10-bit fields, where 512 gives 128.
Uint32 PixmetShapeExpand(Uint32 value, int bits)
{
    return (value * 255 + (1u << (bits - 1))) / ((1u << bits) - 1);
}

// The top bit is the alpha, so 0x8000 is opaque black. 0x7C00 keeps its red but is fully
// transparent.
Uint32 PixmetShapeToArgb1555(Uint32 v)
{
    if ((v & 0xFFFF) == 0)
        return 0;
    return _Argb(v & 0x8000 ? 255 : 0, PixmetShapeExpand(_Field(v, 10, 5), 5),
                 PixmetShapeExpand(_Field(v, 5, 5), 5), PixmetShapeExpand(_Field(v, 0, 5), 5));
}

// Same alpha bit as PixmetShapeToArgb1555, but red sits in the low five bits and blue in the high
// ones.
Uint32 PixmetShapeToArgbBgr1555(Uint32 v)
{
    if ((v & 0xFFFF) == 0)
        return 0;
    return _Argb(v & 0x8000 ? 255 : 0, PixmetShapeExpand(_Field(v, 0, 5), 5),
                 PixmetShapeExpand(_Field(v, 5, 5), 5), PixmetShapeExpand(_Field(v, 10, 5), 5));
}

Uint32 PixmetShapeToArgb565(Uint32 v)
{
    // There is no alpha bit here, so the word 0 stands for transparent and every other word is
    // opaque. The darkest opaque value is close to black: 0x0001 gives 0xFF000008.
    if ((v & 0xFFFF) == 0)
        return 0;
    return _Argb(255, PixmetShapeExpand(_Field(v, 11, 5), 5),
                 PixmetShapeExpand(_Field(v, 5, 6), 6), PixmetShapeExpand(_Field(v, 0, 5), 5));
}

Uint32 PixmetShapeToArgb655(Uint32 v)
{
    if ((v & 0xFFFF) == 0)
        return 0;
    // Red has the sixth bit here instead of green, so 0xFC00 is pure red.
    return _Argb(255, PixmetShapeExpand(_Field(v, 10, 6), 6),
                 PixmetShapeExpand(_Field(v, 5, 5), 5), PixmetShapeExpand(_Field(v, 0, 5), 5));
}

// The top bit means half transparent, not opaque: 0x8000 is black with alpha 128. Without it a
// colour is opaque, except that the word 0 is fully transparent.
Uint32 PixmetShapeToArgbBgr555Half(Uint32 v)
{
    Uint32 alpha = 128;
    if (!(v & 0x8000))
    {
        if ((v & 0xFFFF) == 0)
            return 0;
        alpha = 255;
    }
    return _Argb(alpha, PixmetShapeExpand(_Field(v, 0, 5), 5),
                 PixmetShapeExpand(_Field(v, 5, 5), 5), PixmetShapeExpand(_Field(v, 10, 5), 5));
}

// The top bit chooses between two layouts. Set, the word is opaque with 5 bits per channel; clear,
// it has 3 bits of alpha and 4 per channel, so 0x7F00 is opaque red and an alpha field of 3 gives
// 109.
Uint32 PixmetShapeToArgb5A3(Uint32 v)
{
    if (v & 0x8000)
        return _Argb(255, PixmetShapeExpand(_Field(v, 10, 5), 5),
                     PixmetShapeExpand(_Field(v, 5, 5), 5), PixmetShapeExpand(_Field(v, 0, 5), 5));
    return _Argb(PixmetShapeExpand(_Field(v, 12, 3), 3), PixmetShapeExpand(_Field(v, 8, 4), 4),
                 PixmetShapeExpand(_Field(v, 4, 4), 4), PixmetShapeExpand(_Field(v, 0, 4), 4));
}

Uint32 PixmetShapeToArgb4444(Uint32 v)
{
    return _Argb(PixmetShapeExpand(_Field(v, 12, 4), 4), PixmetShapeExpand(_Field(v, 8, 4), 4),
                 PixmetShapeExpand(_Field(v, 4, 4), 4), PixmetShapeExpand(_Field(v, 0, 4), 4));
}

Uint32 PixmetShapeToArgb6666(Uint32 v)
{
    return _Argb(PixmetShapeExpand(_Field(v, 18, 6), 6), PixmetShapeExpand(_Field(v, 12, 6), 6),
                 PixmetShapeExpand(_Field(v, 6, 6), 6), PixmetShapeExpand(_Field(v, 0, 6), 6));
}

Uint32 PixmetShapeToArgb2101010(Uint32 v)
{
    // Two bits of alpha allow only the values 0, 85, 170 and 255.
    return _Argb(PixmetShapeExpand(_Field(v, 30, 2), 2), PixmetShapeExpand(_Field(v, 20, 10), 10),
                 PixmetShapeExpand(_Field(v, 10, 10), 10), PixmetShapeExpand(_Field(v, 0, 10), 10));
}

// The low byte serves all three colour channels and the high byte is alpha: 0x80FF is white with
// alpha 128.
Uint32 PixmetShapeToArgbIA8(Uint32 v)
{
    const Uint32 i = v & 0xFF;
    return _Argb(v >> 8 & 0xFF, i, i, i);
}

// Alpha from 128 up sets the top bit; colours lose their low three bits without rounding. Opaque
// red becomes 0xFC00.
Uint32 PixmetShapeFrom1555(const Uint8* p)
{
    return (Uint32{p[3]} >> 7) << 15 | (Uint32{p[2]} >> 3) << 10 | (Uint32{p[1]} >> 3) << 5 |
           Uint32{p[0]} >> 3;
}

Uint32 PixmetShapeFromBgr1555(const Uint8* p)
{
    // Alpha is rounded here, so the top bit is already set from 127, one step earlier than in
    // PixmetShapeFrom1555.
    return ((Uint32{p[3]} + 128) / 255) << 15 | (Uint32{p[0]} >> 3) << 10 |
           (Uint32{p[1]} >> 3) << 5 | Uint32{p[2]} >> 3;
}

// Alpha below 63 gives the transparent word 0.
Uint32 PixmetShapeFrom565Key(const Uint8* p)
{
    if (p[3] < 63)
        return 0;
    const Uint32 v = (Uint32{p[2]} >> 3) << 11 | (Uint32{p[1]} >> 2) << 5 | Uint32{p[0]} >> 3;
    // Opaque black would also be 0 and read back as transparent, so it is moved to the smallest
    // blue.
    return v ? v : 1;
}

Uint32 PixmetShapeFrom655Key(const Uint8* p)
{
    if (p[3] < 63)
        return 0;
    return (Uint32{p[2]} >> 2) << 10 | (Uint32{p[1]} >> 3) << 5 | Uint32{p[0]} >> 3;
}

// Sorts alpha into three ranges: below 63 transparent, 63 to 190 half transparent with the top bit
// set, and from 191 opaque.
Uint32 PixmetShapeFromBgr555Half(const Uint8* p)
{
    const Uint32 c = (Uint32{p[0]} >> 3) << 10 | (Uint32{p[1]} >> 3) << 5 | Uint32{p[2]} >> 3;
    if (p[3] < 63)
        return 0;
    if (p[3] < 191)
        return c | 0x8000;
    // Opaque black would collide with the transparent word 0, so it takes the lowest blue bit
    // instead.
    return c ? c : 0x400;
}

Uint32 PixmetShapeFrom5551(const Uint8* p)
{
    if (p[3] < 63)
        return 0;
    // Here the alpha bit is the lowest one and the colours sit above it: opaque red is 0xF801.
    return (Uint32{p[2]} >> 3) << 11 | (Uint32{p[1]} >> 3) << 6 | (Uint32{p[0]} >> 3) << 1 | 1;
}

Uint32 PixmetShapeFrom4444(const Uint8* p)
{
    Uint32 a = _Reduce(p[3], 4);
    // A faint pixel must not vanish: alpha 5 reduces to 0 and is raised to 1. Only a true 0 stays
    // 0.
    if (p[3] && !a)
        a = 1;
    return a << 12 | _Reduce(p[2], 4) << 8 | _Reduce(p[1], 4) << 4 | _Reduce(p[0], 4);
}

Uint32 PixmetShapeFrom6666(const Uint8* p)
{
    Uint32 a = _Reduce(p[3], 6);
    // The same floor as for 4 bits; with 6 bits it only affects alpha 1 and 2.
    if (p[3] && !a)
        a = 1;
    return a << 18 | _Reduce(p[2], 6) << 12 | _Reduce(p[1], 6) << 6 | _Reduce(p[0], 6);
}

Uint32 PixmetShapeFrom2101010(const Uint8* p)
{
    // Alpha has no floor here, so values up to 42 become 0.
    return _Reduce(p[3], 2) << 30 | _Reduce(p[2], 10) << 20 | _Reduce(p[1], 10) << 10 |
           _Reduce(p[0], 10);
}

Uint32 PixmetShapeFrom5A3(const Uint8* p)
{
    // 237 is the first alpha that would round to the full 7 in 3 bits; 236 gives 6. From there the
    // pixel counts as opaque and the freed bits go to the colours.
    if (p[3] >= 237)
        return 0x8000 | (Uint32{p[2]} >> 3) << 10 | (Uint32{p[1]} >> 3) << 5 | Uint32{p[0]} >> 3;
    return _Reduce(p[3], 3) << 12 | _Reduce(p[2], 4) << 8 | _Reduce(p[1], 4) << 4 |
           _Reduce(p[0], 4);
}

// Weighted grey value, rounded half up: pure red gives 76 and pure green 150. White reaches 255
// even if the floating-point sum falls slightly short of it.
Uint32 PixmetShapeLuminance(const Uint8* p)
{
    const double value = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    const double whole = std::floor(value);
    return static_cast<Uint32>(whole) + (value - whole >= 0.5 ? 1 : 0);
}

Uint32 PixmetShapeFromIA8(const Uint8* p)
{
    return Uint32{p[3]} << 8 | PixmetShapeLuminance(p);
}

Uint32 PixmetShapeFromIA4(const Uint8* p)
{
    // Alpha keeps its upper four bits in place and the luminance fills the lower four, so opaque
    // white is 0xFF.
    return (Uint32{p[3]} & 0xF0) | PixmetShapeLuminance(p) >> 4;
}

Uint32 PixmetShapeFromI8(const Uint8* p)
{
    return PixmetShapeLuminance(p);
}

// Reads pixel x of a packed row. Index and single-byte codes set only out[0]; the others set all
// four bytes. Unknown codes and pixels beyond rowBytes leave out untouched, so the caller should
// give it a value first.
void PixmetShapeDecodePixel(Uint32 code, const Uint8* row, std::size_t rowBytes, Uint32 x,
                            Uint8* out)
{
    code &= 0x7F;
    // Works on 64-bit positions, so a large x cannot wrap around and pass the test.
    const auto has = [&](Uint64 at, Uint64 count) { return at + count <= rowBytes; };
    const auto le16 = [&](Uint64 at) { return Uint32{row[at]} | Uint32{row[at + 1]} << 8; };
    const auto be16 = [&](Uint64 at) { return Uint32{row[at]} << 8 | Uint32{row[at + 1]}; };
    const Uint64 x2 = Uint64{x} * 2;
    switch (code)
    {
    case 0x7B:
    case 0x02:
    case 0x11:
    case 0x12:
    case 0x19:
    case 0x41:
    case 0x59:
    case 0x64:
        if (has(x, 1))
            out[0] = row[x];
        return;
    case 0x7A:
    case 0x10:
    case 0x18:
    case 0x58:
        if (has(x / 2, 1))
            out[0] = static_cast<Uint8>(x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
        return;
    case 0x79:
    case 0x01:
    case 0x40:
        if (has(x / 2, 1))
            out[0] = static_cast<Uint8>(x & 1 ? row[x / 2] >> 4 : row[x / 2] & 15);
        return;
    case 0x44:
        if (has(x / 8, 1))
            out[0] = static_cast<Uint8>(row[x / 8] >> (7 - x % 8) & 1);
        return;
    case 0x7D:
        // Already in the library's byte order, so it is copied as it is.
        if (has(Uint64{x} * 4, 4))
            std::memcpy(out, row + Uint64{x} * 4, 4);
        return;
    case 0x7F:
        if (has(Uint64{x} * 3, 3))
        {
            const Uint8* p = row + Uint64{x} * 3;
            const Uint8 bytes[4] = {p[0], p[1], p[2], 255};
            std::memcpy(out, bytes, 4);
        }
        return;
    case 0x05:
        if (has(Uint64{x} * 4, 4))
        {
            const Uint8* p = row + Uint64{x} * 4;
            const Uint8 bytes[4] = {p[2], p[1], p[0], p[3]};
            std::memcpy(out, bytes, 4);
        }
        return;
    case 0x04:
    case 0x43:
    case 0x5D:
        if (has(Uint64{x} * 3, 3))
        {
            const Uint8* p = row + Uint64{x} * 3;
            const Uint8 bytes[4] = {p[2], p[1], p[0], 255};
            std::memcpy(out, bytes, 4);
        }
        return;
    case 0x5E:
    case 0x16:
        if (has(Uint64{x} * 4, 4))
        {
            const Uint8* p = row + Uint64{x} * 4;
            // The stored order is alpha, red, green, blue, the exact reverse of the output.
            const Uint8 bytes[4] = {p[3], p[2], p[1], p[0]};
            std::memcpy(out, bytes, 4);
        }
        return;
    case 0x65:
        if (has(x2, 2))
        {
            const Uint8 bytes[4] = {row[x2], row[x2], row[x2], row[x2 + 1]};
            std::memcpy(out, bytes, 4);
        }
        return;
    default:
        break;
    }
    if (code == 0x66 || code == 0x6A)
    {
        const Uint64 size = code == 0x66 ? 3 : 4;
        if (!has(x * size, size))
            return;
        // These codes take 3 or 4 bytes per pixel and so do not fit the 16-bit converters below.
        const Uint32 value = PixmetShapeReadInt(row + x * size, static_cast<int>(size));
        _PutArgb(out, code == 0x66 ? PixmetShapeToArgb6666(value)
                                   : PixmetShapeToArgb2101010(value));
        return;
    }
    // The 16-bit codes differ in field layout and byte order. Pairs with the same layout share a
    // converter, and the big-endian member sets the flag and falls through.
    Uint32 (*convert)(Uint32) = nullptr;
    bool bigEndian = false;
    switch (code)
    {
    case 0x5A:
        bigEndian = true;
        [[fallthrough]];
    case 0x7E:
        convert = PixmetShapeToArgb1555;
        break;
    case 0x14:
    case 0x5B:
        bigEndian = true;
        [[fallthrough]];
    case 0x78:
        convert = PixmetShapeToArgb565;
        break;
    case 0x67:
        convert = PixmetShapeToArgb655;
        break;
    case 0x5C:
        bigEndian = true;
        [[fallthrough]];
    case 0x6D:
        convert = PixmetShapeToArgb4444;
        break;
    case 0x03:
        convert = PixmetShapeToArgbBgr1555;
        break;
    case 0x42:
        convert = PixmetShapeToArgbBgr555Half;
        break;
    case 0x15:
        bigEndian = true;
        convert = PixmetShapeToArgb5A3;
        break;
    case 0x13:
        bigEndian = true;
        convert = PixmetShapeToArgbIA8;
        break;
    default:
        return;
    }
    if (has(x2, 2))
        _PutArgb(out, convert(bigEndian ? be16(x2) : le16(x2)));
}

// Writes pixel x of a row in the packed form of code. Source holds one index byte per pixel when
// indexed is set, otherwise four bytes per pixel. A code without a case here writes nothing.
void PixmetShapeEncodePixel(Uint32 code, const Uint8* source, bool indexed, Uint32 x,
                            const PixmetShapeEncodeInfo& info, Uint8* out)
{
    Uint8 p[4];
    Uint8 index = 0;
    if (indexed)
    {
        index = source[x];
        // A missing palette or an index beyond its end counts as opaque black, so the palette is
        // not read out of range.
        const Uint32 colour =
            info.palette && index < info.paletteCount ? info.palette[index] : 0xFF000000u;
        _Bytes(colour, p);
    }
    else
        std::memcpy(p, source + Uint64{x} * 4, 4);
    switch (code & 0x7F)
    {
    case 0x7B:
        // Indices go through unchanged; only true-colour pixels are turned into grey.
        out[x] = indexed ? index : static_cast<Uint8>(PixmetShapeLuminance(p));
        return;
    case 0x79:
    {
        const Uint8 value = indexed ? index & 15 : static_cast<Uint8>(PixmetShapeLuminance(p) >> 4);
        // Two pixels share a byte and are combined with OR, so the row must be zeroed beforehand.
        // The even pixel takes the low half: x = 3 with value 5 adds 0x50 to byte 1.
        out[x / 2] = static_cast<Uint8>(out[x / 2] | (x & 1 ? value << 4 : value));
        return;
    }
    case 0x7D:
        std::memcpy(out + Uint64{x} * 4, p, 4);
        return;
    case 0x7F:
        std::memcpy(out + Uint64{x} * 3, p, 3);
        return;
    case 0x7E:
        PixmetShapeWriteInt(out + Uint64{x} * 2, PixmetShapeFrom1555(p), 2);
        return;
    case 0x78:
        PixmetShapeWriteInt(out + Uint64{x} * 2, PixmetShapeFrom565Key(p), 2);
        return;
    case 0x67:
        PixmetShapeWriteInt(out + Uint64{x} * 2, PixmetShapeFrom655Key(p), 2);
        return;
    case 0x6D:
        PixmetShapeWriteInt(out + Uint64{x} * 2, PixmetShapeFrom4444(p), 2);
        return;
    case 0x66:
        PixmetShapeWriteInt(out + Uint64{x} * 3, PixmetShapeFrom6666(p), 3);
        return;
    case 0x6A:
        PixmetShapeWriteInt(out + Uint64{x} * 4, PixmetShapeFrom2101010(p), 4);
        return;
    case 0x65:
    {
        // The grey value is taken from one channel, not from a weighted mix: the first of red,
        // green and blue that has more than one bit, or 0 if none has.
        Uint8 intensity = 0;
        if (info.redBits > 1)
            intensity = p[2];
        else if (info.greenBits > 1)
            intensity = p[1];
        else if (info.blueBits > 1)
            intensity = p[0];
        out[Uint64{x} * 2] = intensity;
        out[Uint64{x} * 2 + 1] = p[3];
        return;
    }
    case 0x64:
        out[x] = p[3];
        return;
    default:
        return;
    }
}

// Picks the first code in this order that can hold channels of the given bit widths. Widths 1, 5,
// 6, 5 give 0x29. Widths 0, 8, 8, 8 give 0x24, but any alpha with 8-bit colours needs 0x2A,
// because 0x24 entries store none.
Uint32 PixmetShapeChoosePaletteCode(Sint32 a, Sint32 r, Sint32 g, Sint32 b)
{
    if (a < 3 && r < 6 && g < 6 && b < 6)
        return 0x2D;
    if (a < 3 && r < 6 && g < 7 && b < 6)
        return 0x29;
    if (a < 1 && r < 9 && g < 9 && b < 9)
        return 0x24;
    return 0x2A;
}

// Offers more codes than PixmetShapeChoosePaletteCode: 0x22 for colours of up to 6 bits, and 0x2E
// or 0x2C for small colours with a wide alpha. Here 0x24 is also taken for alpha widths of 1 and
// 2. Widths 0, 5, 5, 6 give 0x22, and 8, 5, 6, 5 give 0x2C.
Uint32 PixmetShapeChoosePaletteCodeAlt(Sint32 a, Sint32 r, Sint32 g, Sint32 b)
{
    if (a < 3)
    {
        if (r < 6 && g < 6)
        {
            if (b < 6)
                return 0x2D;
            if (b < 7)
                return 0x22;
            if (b < 9)
                return 0x24;
        }
        else if (r < 6 && g < 7)
        {
            if (b < 6)
                return 0x29;
            if (b < 7)
                return 0x22;
            if (b < 9)
                return 0x24;
        }
        else if (r < 7 && g < 7)
        {
            if (b < 7)
                return 0x22;
            if (b < 9)
                return 0x24;
        }
        else if (r < 9 && g < 9 && b < 9)
            return 0x24;
    }
    // With a narrow alpha this point is reached only when some colour is wider than 8 bits, which
    // ends in 0x2A. The two smaller codes are therefore chosen only for alpha widths from 3 up.
    if (r < 6 && g < 6)
        return b < 6 ? 0x2E : 0x2A;
    if (r < 6 && g < 7 && b < 6)
        return 0x2C;
    return 0x2A;
}

// Returns the number of bytes written, which the caller adds to its position; out needs room for
// 4. The code is compared unmasked, so with bit 0x80 set it would take the default form.
int PixmetShapeEncodePaletteEntry(Uint32 code, Uint32 colour, Uint8* out)
{
    Uint8 p[4];
    _Bytes(colour, p);
    switch (code)
    {
    case 0x24:
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        return 3;
    case 0x22:
        // Six-bit values sit in the low bits of their bytes, so 255 is stored as 63.
        out[0] = static_cast<Uint8>(p[2] >> 2);
        out[1] = static_cast<Uint8>(p[1] >> 2);
        out[2] = static_cast<Uint8>(p[0] >> 2);
        return 3;
    case 0x2D:
        PixmetShapeWriteInt(out, PixmetShapeFrom1555(p), 2);
        return 2;
    case 0x29:
        PixmetShapeWriteInt(out, PixmetShapeFrom565Key(p), 2);
        return 2;
    case 0x2E:
    case 0x2C:
        // A 16-bit colour, a zero byte and then the full 8-bit alpha. The colour word still
        // follows its own alpha rule, so with 0x2C an alpha below 63 also clears the colour.
        PixmetShapeWriteInt(out, code == 0x2E ? PixmetShapeFrom1555(p) : PixmetShapeFrom565Key(p),
                            2);
        out[2] = 0;
        out[3] = p[3];
        return 4;
    default:
        std::memcpy(out, p, 4);
        return 4;
    }
}

void PixmetShapeDecodeYuv422(const Uint8* data, std::size_t bytes, Uint32 width, Uint32 height,
                             Uint8* destination, Sint64 pitch)
{
    // Two pixels share four bytes, and an odd width still takes a whole group: 5 pixels need 12
    // bytes.
    const Uint64 rowBytes = (Uint64{width} + 1) / 2 * 4;
    for (Uint32 y = 0; y < height; ++y)
    {
        const Uint64 row = y * rowBytes;
        for (Uint32 x = 0; x < width; ++x)
        {
            const Uint64 at = row + x / 2 * 4;
            // Short data ends the whole picture here, and the remaining destination pixels keep
            // what they held.
            if (at + 4 > bytes)
                return;
            // A group holds luma, U, luma, V; the odd pixel reads the second luma and shares the
            // chroma.
            const float luma = static_cast<float>(data[at + (x & 1 ? 2 : 0)]) - 16;
            const float u = static_cast<float>(data[at + 1]) - 128;
            const float v = static_cast<float>(data[at + 3]) - 128;
            // Luma runs from 16 to 235: 16 gives 0, and 235 gives about 255.5 with the added half,
            // which is cut to 255. That half turns the truncation in channel into rounding.
            const float r = 1.164383f * luma + 1.596027f * v + 0.5f;
            const float g = 1.164383f * luma - 0.391762f * u - 0.812968f * v + 0.5f;
            const float b = 1.164383f * luma + 2.017232f * u + 0.5f;
            const auto channel = [](float value) {
                const float whole = std::trunc(value);
                return whole < 0 ? 0u : whole > 255 ? 255u : static_cast<Uint32>(whole);
            };
            PixmetPutPixel(destination + y * pitch, x,
                           _Argb(255, channel(r), channel(g), channel(b)));
        }
    }
}

// The data is a full-size luma plane followed by the U and V planes at half size in each
// direction. Unlike the 4:2:2 decoder it does not stop on short data: missing bytes read as 0 and
// every pixel is written.
void PixmetShapeDecodeYuv420(const Uint8* data, std::size_t bytes, Uint32 width, Uint32 height,
                             bool swizzled, Uint8* destination, Sint64 pitch)
{
    const Uint64 lumaBytes = Uint64{width} * height;
    const Uint32 cw = width / 2;
    const Uint32 ch = height / 2;
    const Uint64 chromaBytes = Uint64{cw} * ch;
    // Declared outside the branch because source may point into it until the end of the function.
    std::vector<Uint8> planes;
    const Uint8* source = data;
    std::size_t sourceBytes = bytes;
    if (swizzled)
    {
        // Each plane is brought to row order on its own.
        planes.assign(static_cast<std::size_t>(lumaBytes + 2 * chromaBytes), 0);
        const auto unswizzle = [&](Uint64 from, Uint64 to, Uint32 w, Uint32 h) {
            for (Uint64 n = 0; n < Uint64{w} * h; ++n)
            {
                Uint64 x = 0;
                Uint64 y = 0;
                // Positions outside the picture, which occur when a side is not a power of two,
                // are skipped.
                if (PixmetShapeMortonXY(n, w, h, &x, &y))
                    planes[static_cast<std::size_t>(to + y * w + x)] =
                        _PlaneByte(data, bytes, from + n);
            }
        };
        unswizzle(0, 0, width, height);
        unswizzle(lumaBytes, lumaBytes, cw, ch);
        unswizzle(lumaBytes + chromaBytes, lumaBytes + chromaBytes, cw, ch);
        source = planes.data();
        sourceBytes = planes.size();
    }
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
        {
            // Each chroma sample serves 2 by 2 pixels: in a 4 by 4 picture, x = 3, y = 2 uses
            // sample 3.
            const Uint64 chroma = Uint64{y / 2} * cw + x / 2;
            const int luma = _PlaneByte(source, sourceBytes, Uint64{y} * width + x);
            const double u = _PlaneByte(source, sourceBytes, lumaBytes + chroma) - 128.0;
            const double v =
                _PlaneByte(source, sourceBytes, lumaBytes + chromaBytes + chroma) - 128.0;
            // This is integer arithmetic. 3971 is 16 * 255 less 109, about half the divisor, so
            // the division rounds: luma 16 gives 0 and 235 gives 255.
            const double scaled = (255 * luma - 3971) / 219;
            PixmetPutPixel(destination + y * pitch, x,
                           _Argb(255, _ClampByte(scaled + 1.402 * v),
                                 _ClampByte(scaled - 0.3441 * u - 0.7141 * v),
                                 _ClampByte(scaled + 1.772 * u)));
        }
}

// Writes groups of luma, U, luma, V and returns the total bytes. The luma scale matches
// PixmetShapeDecodeYuv422: black becomes 16 and white 235.
Uint64 PixmetShapeEncodeYuv422(const Uint8* pixels, Sint64 pitch, Uint32 width, Uint32 height,
                               Uint8* out)
{
    const Uint64 rowBytes = (Uint64{width} + 1) / 2 * 4;
    for (Uint32 y = 0; y < height; ++y)
    {
        const Uint8* row = pixels + y * pitch;
        Uint8* target = out + y * rowBytes;
        for (Uint32 x = 0; x < width; x += 2)
        {
            double luma[2];
            double u[2];
            double v[2];
            for (Uint32 i = 0; i < 2; ++i)
            {
                // With an odd width the last pixel is used twice to fill its group.
                const Uint8* p = row + Uint64{std::min(x + i, width - 1)} * 4;
                const double r = p[2];
                const double g = p[1];
                const double b = p[0];
                luma[i] = 0.25678843 * r + 0.50412965 * g + 0.09790586 * b + 16;
                u[i] = -0.14822295 * r - 0.2909928 * g + 0.43921576 * b + 128;
                v[i] = 0.43921557 * r - 0.36778826 * g - 0.07142731 * b + 128;
            }
            Uint8* pair = target + x / 2 * 4;
            pair[0] = static_cast<Uint8>(_ClampByte(luma[0] + 0.5));
            // Both pixels share one U and one V, so each is the mean of the two.
            pair[1] = static_cast<Uint8>(_ClampByte((u[0] + u[1]) / 2 + 0.5));
            pair[2] = static_cast<Uint8>(_ClampByte(luma[1] + 0.5));
            pair[3] = static_cast<Uint8>(_ClampByte((v[0] + v[1]) / 2 + 0.5));
        }
    }
    return rowBytes * height;
}

Uint64 PixmetShapeEncodeYuv420(const Uint8* pixels, Sint64 pitch, Uint32 width, Uint32 height,
                               bool swizzle, Uint8* out)
{
    const Uint64 lumaBytes = Uint64{width} * height;
    const Uint32 cw = width / 2;
    const Uint32 ch = height / 2;
    const Uint64 chromaBytes = Uint64{cw} * ch;
    // Built in row order first, since the chroma samples are gathered from 2 by 2 squares;
    // swizzling follows as a separate step.
    std::vector<Uint8> planes(static_cast<std::size_t>(lumaBytes + 2 * chromaBytes), 0);
    // The row condition guarantees that the second row of each square exists.
    for (Uint32 y = 0; y + 1 < height; y += 2)
        for (Uint32 x = 0; x < width; x += 2)
        {
            int weightSum = 0;
            int uSum = 0;
            int vSum = 0;
            for (Uint32 i = 0; i < 4; ++i)
            {
                const Uint32 px = std::min(x + (i & 1), width - 1);
                const Uint32 py = y + i / 2;
                const Uint8* p = pixels + py * pitch + Uint64{px} * 4;
                const double r = p[2];
                const double g = p[1];
                const double b = p[0];
                const int luma = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
                const int u = static_cast<int>(-0.1687 * r - 0.3313 * g + 0.5 * b) + 128;
                const int v = static_cast<int>(0.5 * r - 0.4187 * g - 0.0813 * b) + 128;
                // With an odd width the repeated edge pixel counts again for the chroma but is not
                // stored as another luma sample.
                if (x + (i & 1) < width)
                    planes[static_cast<std::size_t>(Uint64{py} * width + px)] =
                        static_cast<Uint8>(std::clamp(luma, 0, 255));
                // Brighter pixels weigh more in the shared chroma: luma 255 gives 4, 14 gives 1
                // and anything below 14 gives 0.
                const int weight = (luma + 50) / 64;
                weightSum += weight;
                uSum += weight * u;
                vSum += weight * v;
            }
            // The chroma width is rounded down, so the last column of an odd width has no sample
            // of its own. Storing one would overwrite the start of the next row.
            if (x / 2 >= cw)
                continue;
            if (weightSum == 0)
                weightSum = 1;
            const Uint64 at = Uint64{y / 2} * cw + x / 2;
            planes[static_cast<std::size_t>(lumaBytes + at)] =
                static_cast<Uint8>(std::clamp(uSum / weightSum, 0, 255));
            planes[static_cast<std::size_t>(lumaBytes + chromaBytes + at)] =
                static_cast<Uint8>(std::clamp(vSum / weightSum, 0, 255));
        }
    if (swizzle)
    {
        // Each plane is swizzled by its own size, as PixmetShapeDecodeYuv420 expects.
        PixmetShapeSwizzle(out, planes.data(), width, height, 1);
        PixmetShapeSwizzle(out + lumaBytes, planes.data() + lumaBytes, cw, ch, 1);
        PixmetShapeSwizzle(out + lumaBytes + chromaBytes, planes.data() + lumaBytes + chromaBytes,
                           cw, ch, 1);
    }
    else
        std::memcpy(out, planes.data(), planes.size());
    return lumaBytes * 3 / 2;
}

// Copies pixels from row order into swizzled order. In a 4 by 4 picture, output position 2 takes x
// = 0, y = 1 and position 4 takes x = 2, y = 0. The buffers must not overlap, since pixels still
// to be read would be overwritten.
void PixmetShapeSwizzle(Uint8* out, const Uint8* plain, Uint32 width, Uint32 height,
                        Uint32 bytesPerPixel)
{
    const Uint64 count = Uint64{width} * height;
    for (Uint64 n = 0; n < count; ++n)
    {
        Uint64 x = 0;
        Uint64 y = 0;
        // When a side is not a power of two, some positions fall outside the picture; nothing is
        // written for them, so out keeps its earlier bytes there.
        if (PixmetShapeMortonXY(n, width, height, &x, &y))
            std::memcpy(out + n * bytesPerPixel, plain + (y * width + x) * bytesPerPixel,
                        bytesPerPixel);
    }
}
