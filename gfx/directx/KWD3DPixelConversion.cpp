/*
 * Picks and runs the routine that turns a caller's pixels into a Direct3D texture format. A pixel
 * format and type pair is first reduced to a source layout index, and that index with a
 * destination format id then selects a function pointer, or null if the pair has no conversion.
 * Uncompressed layouts, 0 to 9, go through templates that read a pixel into channels, resize each
 * channel and pack the result, or through plain row copies where the layouts already agree.
 * Compressed layouts, from 10 up, are decoded or copied as blocks. No state is kept between calls.
 */
#include "gfx/directx/KWD3DPixelConversion.h"

#include "gfx/directx/cKWD3DTextureFormat.h"
#include "gfx/driver/KWPixelHelpers.h"
#include "gfx/driver/cIKWGDriver.h"

#include <cstring>

namespace
{

// Channels hold their source width, not 8 bits: full red is 31 from a 5-bit layout and 255 from a
// byte layout. They mean something only together with the kD3DSourceBits row of the same source.
struct sD3DChannels
{
    Uint32 r, g, b, a;
};

// Bits of red, green, blue and alpha in each source layout; a layout without alpha reads as a
// set 1-bit alpha, which widens to the maximum.
constexpr Uint32 kD3DSourceBits[10][4] = {{8, 8, 8, 8}, {8, 8, 8, 8}, {8, 8, 8, 1}, {8, 8, 8, 1},
                                          {4, 4, 4, 4}, {4, 4, 4, 4}, {5, 5, 5, 1}, {5, 5, 5, 1},
                                          {5, 6, 5, 1}, {5, 6, 5, 1}};

// Narrowing keeps the top bits, widening repeats them in the new low bits.
constexpr Uint32 _D3DResize(Uint32 v, Uint32 from, Uint32 to)
{
    if (from == to)
        return v;
    // Truncates without rounding: from 8 to 5 bits, 255 gives 31 and 7 gives 0.
    if (from > to)
        return v >> (from - to);
    // One bit needs its own case, since the shift below would compute 2 * 1 - to, which wraps
    // below zero for any target wider than 2 bits.
    if (from == 1)
        return v ? (1u << to) - 1 : 0;
    // Repeating the top bits maps full scale to full scale: from 5 to 8 bits, 31 gives 248 | 7 =
    // 255 and 16 gives 128 | 4 = 132. This needs to <= 2 * from, which holds for the 4, 5, 6 and
    // 8-bit channels used here.
    return (v << (to - from)) | (v >> (2 * from - to));
}

template <Uint32 tSource>
sD3DChannels _D3DRead(const Uint8* p)
{
    Uint16 w = 0;
    // Two-byte layouts are put together low byte first from single bytes, so neither the alignment
    // of the source nor the byte order of the machine matters.
    if constexpr (tSource >= 4)
        w = static_cast<Uint16>(p[0] | p[1] << 8);
    // Even layouts have blue in the lowest byte or bits, odd ones red, and each odd layout is its
    // even neighbour with the two swapped. The field widths must agree with the row of
    // kD3DSourceBits for the same index.
    if constexpr (tSource == 0)
        return {p[2], p[1], p[0], p[3]};
    else if constexpr (tSource == 1)
        return {p[0], p[1], p[2], p[3]};
    else if constexpr (tSource == 2)
        return {p[2], p[1], p[0], 1};
    else if constexpr (tSource == 3)
        return {p[0], p[1], p[2], 1};
    else if constexpr (tSource == 4)
        return {(w >> 8) & 0xfu, (w >> 4) & 0xfu, w & 0xfu, (w >> 12) & 0xfu};
    else if constexpr (tSource == 5)
        return {w & 0xfu, (w >> 4) & 0xfu, (w >> 8) & 0xfu, (w >> 12) & 0xfu};
    else if constexpr (tSource == 6)
        return {(w >> 10) & 0x1fu, (w >> 5) & 0x1fu, w & 0x1fu, (w >> 15) & 1u};
    else if constexpr (tSource == 7)
        return {w & 0x1fu, (w >> 5) & 0x1fu, (w >> 10) & 0x1fu, (w >> 15) & 1u};
    else if constexpr (tSource == 8)
        return {(w >> 11) & 0x1fu, (w >> 5) & 0x3fu, w & 0x1fu, 1};
    else
        return {w & 0x1fu, (w >> 5) & 0x3fu, (w >> 11) & 0x1fu, 1};
}

constexpr Uint32 _D3DSourceBytes(Uint32 source)
{
    return source < 2 ? 4 : (source < 4 ? 3 : 2);
}

constexpr Uint32 _D3DDestinationBytes(Uint32 destination)
{
    // R8G8B8 is tested first because its id is 0 and would otherwise pass the <= 2 test and count
    // as four bytes.
    return destination == kKWD3DFormat_R8G8B8 ? 3 : (destination <= 2 ? 4 : 2);
}

template <Uint32 tSource, Uint32 tDestination>
void _D3DWrite(Uint8* q, const sD3DChannels& c)
{
    constexpr const Uint32* bits = kD3DSourceBits[tSource];
    // The three-byte format is stored directly as blue, green, red, and alpha is dropped.
    if constexpr (tDestination == kKWD3DFormat_R8G8B8)
    {
        q[0] = static_cast<Uint8>(_D3DResize(c.b, bits[2], 8));
        q[1] = static_cast<Uint8>(_D3DResize(c.g, bits[1], 8));
        q[2] = static_cast<Uint8>(_D3DResize(c.r, bits[0], 8));
        return;
    }
    // The last branch below packs A4R4G4B4 for any id not named before it. The X8R8G8B8 and
    // X1R5G5B5 ids must therefore not be used as tDestination; kD3DConvertRow uses the A8R8G8B8
    // and A1R5G5B5 versions for them. Alpha cut to one bit keeps the top bit, so 128 becomes 1 and
    // 127 becomes 0.
    Uint32 v = 0;
    if constexpr (tDestination == kKWD3DFormat_A8R8G8B8)
        v = _D3DResize(c.a, bits[3], 8) << 24 | _D3DResize(c.r, bits[0], 8) << 16 |
            _D3DResize(c.g, bits[1], 8) << 8 | _D3DResize(c.b, bits[2], 8);
    else if constexpr (tDestination == kKWD3DFormat_R5G6B5)
        v = _D3DResize(c.r, bits[0], 5) << 11 | _D3DResize(c.g, bits[1], 6) << 5 |
            _D3DResize(c.b, bits[2], 5);
    else if constexpr (tDestination == kKWD3DFormat_A1R5G5B5)
        v = _D3DResize(c.a, bits[3], 1) << 15 | _D3DResize(c.r, bits[0], 5) << 10 |
            _D3DResize(c.g, bits[1], 5) << 5 | _D3DResize(c.b, bits[2], 5);
    else
        v = _D3DResize(c.a, bits[3], 4) << 12 | _D3DResize(c.r, bits[0], 4) << 8 |
            _D3DResize(c.g, bits[1], 4) << 4 | _D3DResize(c.b, bits[2], 4);
    // Stores the low byte first: pure red in R5G6B5 is 0xF800 and is written as 00 F8.
    for (Uint32 i = 0; i < _D3DDestinationBytes(tDestination); ++i)
        q[i] = static_cast<Uint8>(v >> (8 * i));
}

template <Uint32 tSource, Uint32 tDestination>
void _D3DConvert(void* dst, const void* src, Sint32 dstPitch, Sint32 srcPitch, Uint32 width,
                 Uint32 height)
{
    for (Uint32 y = 0; y < height; ++y)
    {
        // The row number is widened to a signed type before the multiplication. As Uint32 times
        // Sint32 the product would be unsigned, and row 1 with a pitch of -256 would give an
        // offset of 4294967040.
        const Uint8* p = static_cast<const Uint8*>(src) + static_cast<std::ptrdiff_t>(y) * srcPitch;
        Uint8* q = static_cast<Uint8*>(dst) + static_cast<std::ptrdiff_t>(y) * dstPitch;
        for (Uint32 x = 0; x < width; ++x)
        {
            _D3DWrite<tSource, tDestination>(q, _D3DRead<tSource>(p));
            p += _D3DSourceBytes(tSource);
            q += _D3DDestinationBytes(tDestination);
        }
    }
}

template <Uint32 tBytes>
void _D3DCopyRows(void* dst, const void* src, Sint32 dstPitch, Sint32 srcPitch, Uint32 width,
                  Uint32 height)
{
    // Copies the pixels of a row and not its whole pitch, so padding after a row is neither read
    // nor written.
    for (Uint32 y = 0; y < height; ++y)
        std::memcpy(static_cast<Uint8*>(dst) + static_cast<std::ptrdiff_t>(y) * dstPitch,
                    static_cast<const Uint8*>(src) + static_cast<std::ptrdiff_t>(y) * srcPitch,
                    static_cast<size_t>(width) * tBytes);
}

// Compressed levels: the texture table passes the level's byte size as the width.
void _D3DBlockCopy(void* dst, const void* src, Sint32 dstPitch, Sint32 srcPitch, Uint32 width,
                   Uint32 height)
{
    _D3DCopyRows<1>(dst, src, dstPitch, srcPitch, width, height);
}

void _D3DDXT1To32(void* dst, const void* src, Sint32 dstPitch, Sint32, Uint32 width, Uint32 height)
{
    DecodeDXT1Image(dst, src, dstPitch, 0, width, height);
}

void _D3DDXT3To32(void* dst, const void* src, Sint32 dstPitch, Sint32, Uint32 width, Uint32 height)
{
    DecodeDXT3Image(dst, src, dstPitch, 0, width, height);
}

void _D3DDXT1To1555(void* dst, const void* src, Sint32 dstPitch, Sint32, Uint32 width,
                    Uint32 height)
{
    // The 16-bit decoders take their sizes in 4x4 blocks where the 32-bit ones above take pixels:
    // a 64x32 image is passed as 16, 16 and 8. The same holds for the three functions after this
    // one.
    DecodeDXT1To1555(dst, dstPitch, src, width / 4, width / 4, height / 4);
}

void _D3DDXT1To4444(void* dst, const void* src, Sint32 dstPitch, Sint32, Uint32 width,
                    Uint32 height)
{
    DecodeDXT1To4444(dst, dstPitch, src, width / 4, width / 4, height / 4);
}

void _D3DDXT3To1555(void* dst, const void* src, Sint32 dstPitch, Sint32, Uint32 width,
                    Uint32 height)
{
    DecodeDXT3To1555(dst, dstPitch, src, width / 4, width / 4, height / 4);
}

void _D3DDXT3To4444(void* dst, const void* src, Sint32 dstPitch, Sint32, Uint32 width,
                    Uint32 height)
{
    DecodeDXT3To4444(dst, dstPitch, src, width / 4, width / 4, height / 4);
}

// Destination columns of the uncompressed sources: R8G8B8, A8R8G8B8 (and X8R8G8B8), R5G6B5,
// A1R5G5B5 (and X1R5G5B5), A4R4G4B4.
template <Uint32 tSource>
constexpr KWD3DPixelConverter kD3DConvertRow[5] = {
    _D3DConvert<tSource, kKWD3DFormat_R8G8B8>, _D3DConvert<tSource, kKWD3DFormat_A8R8G8B8>,
    _D3DConvert<tSource, kKWD3DFormat_R5G6B5>, _D3DConvert<tSource, kKWD3DFormat_A1R5G5B5>,
    _D3DConvert<tSource, kKWD3DFormat_A4R4G4B4>};

// Row i must be the instantiation for source layout i, because KWD3DGetPixelConverter indexes this
// table directly with the source index.
constexpr const KWD3DPixelConverter* kD3DConvertRows[10] = {
    kD3DConvertRow<0>, kD3DConvertRow<1>, kD3DConvertRow<2>, kD3DConvertRow<3>, kD3DConvertRow<4>,
    kD3DConvertRow<5>, kD3DConvertRow<6>, kD3DConvertRow<7>, kD3DConvertRow<8>, kD3DConvertRow<9>};

// Column of a destination id in kD3DConvertRow; -1 where no uncompressed source converts.
constexpr int kD3DConvertColumn[8] = {0, 1, 1, 2, 3, 3, -1, 4};

} // namespace

bool KWD3DSourceFormatIndex(Uint32 pixelFormat, Uint32 pixelType, Uint32* index)
{
    // Signed and unsigned bytes are treated alike; the sign has no effect on the layout chosen.
    const bool bytes = pixelType == kKWGDriverType_Byte || pixelType == kKWGDriverType_UnsignedByte;
    Sint32 found = -1;
    switch (pixelFormat)
    {
        case kKWGDriverPixelFormat_BGRA:
            found = bytes ? 0
                          : (pixelType == kKWGDriverType_UnsignedShort4444Rev
                                 ? 4
                                 : (pixelType == kKWGDriverType_UnsignedShort1555Rev ? 6 : -1));
            break;
        case kKWGDriverPixelFormat_RGBA:
            found = bytes ? 1
                          : (pixelType == kKWGDriverType_UnsignedShort4444Rev
                                 ? 5
                                 : (pixelType == kKWGDriverType_UnsignedShort1555Rev ? 7 : -1));
            break;
        case kKWGDriverPixelFormat_BGR:
            found = bytes ? 2 : (pixelType == kKWGDriverType_UnsignedShort565 ? 8 : -1);
            break;
        case kKWGDriverPixelFormat_RGB:
            found = bytes ? 3 : (pixelType == kKWGDriverType_UnsignedShort565 ? 9 : -1);
            break;
        // Both DXT1 variants share index 10. The compressed formats yield 10, 12 and 14, so 11 and
        // 13 are valid layouts that this lookup does not return.
        case kKWGDriverPixelFormat_DXT1:
        case kKWGDriverPixelFormat_DXT1Alpha:
            found = bytes ? 10 : -1;
            break;
        case kKWGDriverPixelFormat_DXT3:
            found = bytes ? 12 : -1;
            break;
        case kKWGDriverPixelFormat_DXT5:
            found = bytes ? 14 : -1;
            break;
        default:
            break;
    }
    if (found < 0)
        return false;
    *index = static_cast<Uint32>(found);
    return true;
}

Uint32 KWD3DSourceBitsPerPixel(Uint32 index)
{
    // The compressed entries are averages over a block: at 4 bits, a 64x64 DXT1 level takes 2048
    // bytes. Layouts 11 and 13 give 0, as does any index out of range, so a caller must not divide
    // by the result unchecked.
    constexpr Uint32 kBits[kKWD3DSourceLayouts] = {32, 32, 24, 24, 16, 16, 16, 16,
                                                   16, 16, 4,  0,  8,  0,  8};
    return index < kKWD3DSourceLayouts ? kBits[index] : 0;
}

KWD3DPixelConverter KWD3DGetPixelConverter(Uint32 sourceIndex, Uint32 destinationId)
{
    if (sourceIndex < 10)
    {
        // The bound is tested before the table is read, and -1 marks an id that no uncompressed
        // source can reach.
        if (destinationId >= 8 || kD3DConvertColumn[destinationId] < 0)
            return nullptr;
        // Pairs of one layout only copy rows.
        struct sCopy
        {
            Uint32 source, destination;
            KWD3DPixelConverter copy;
        };
        // These pairs have the same bit positions on both sides, so the general converter would
        // write the same pixels more slowly. For the X formats the source alpha lands in bits that
        // the destination ignores. No odd source appears, as its red and blue are swapped.
        constexpr sCopy kCopies[] = {{0, 1, _D3DCopyRows<4>}, {0, 2, _D3DCopyRows<4>},
                                     {2, 0, _D3DCopyRows<3>}, {4, 7, _D3DCopyRows<2>},
                                     {6, 4, _D3DCopyRows<2>}, {6, 5, _D3DCopyRows<2>},
                                     {8, 3, _D3DCopyRows<2>}};
        for (const sCopy& c : kCopies)
            if (c.source == sourceIndex && c.destination == destinationId)
                return c.copy;
        return kD3DConvertRows[sourceIndex][kD3DConvertColumn[destinationId]];
    }
    switch (sourceIndex)
    {
        case 10:
        case 12:
        {
            // Of these two layouts each can be block copied just to its own compressed format, or
            // decoded to a 32-bit or 16-bit one. DXT1 into DXT3 and the reverse give null, and so
            // do R5G6B5 and R8G8B8.
            const bool dxt1 = sourceIndex == 10;
            switch (destinationId)
            {
                case kKWD3DFormat_A8R8G8B8:
                case kKWD3DFormat_X8R8G8B8:
                    return dxt1 ? _D3DDXT1To32 : _D3DDXT3To32;
                case kKWD3DFormat_X1R5G5B5:
                case kKWD3DFormat_A1R5G5B5:
                    return dxt1 ? _D3DDXT1To1555 : _D3DDXT3To1555;
                case kKWD3DFormat_A4R4G4B4:
                    return dxt1 ? _D3DDXT1To4444 : _D3DDXT3To4444;
                case kKWD3DFormat_DXT1:
                    return dxt1 ? _D3DBlockCopy : nullptr;
                case kKWD3DFormat_DXT3:
                    return dxt1 ? nullptr : _D3DBlockCopy;
                default:
                    return nullptr;
            }
        }
        // Nothing here decodes these layouts, so a destination outside the range tested below gets
        // null.
        case 11:
        case 13:
        case 14:
            return destinationId >= kKWD3DFormat_DXT2 && destinationId <= kKWD3DFormat_DXT5
                       ? _D3DBlockCopy
                       : nullptr;
        default:
            return nullptr;
    }
}

void KWD3DFillConverterRow(Uint32 sourceIndex, const cKWD3DTextureFormat formats[8],
                           KWD3DPixelConverter row[8])
{
    for (Uint32 i = 0; i < 8; ++i)
    {
        // An all-zero record is no format, not R8G8B8.
        const bool none = !formats[i].bitsPerPixel && !formats[i].fourCC;
        // row runs parallel to formats: entry i serves the format in slot i, but the converter is
        // chosen by that record's formatId, not by the slot number. Each of the eight entries is
        // written, so the caller need not clear the row first.
        row[i] = none ? nullptr : KWD3DGetPixelConverter(sourceIndex, formats[i].formatId);
    }
}
