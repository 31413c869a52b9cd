/*
 * Converts and recolours pixel rectangles held in memory: colour keying, multiplying by a colour,
 * and decoding or recolouring S3TC blocks. The public functions are thin; they pick a pixel type,
 * mask, layout or block size and hand over to the templates above them, which walk rows by byte
 * pitch. Nothing is kept between calls, and sizes and pointers are taken as given, so the caller
 * must supply buffers that cover the whole rectangle. Keying and recolouring read a pixel or block
 * fully before storing it, so they can run in place with equal pitches; decoding enlarges the data
 * and needs a separate destination.
 */
#include "gfx/driver/KWPixelHelpers.h"

#include <cstddef>
#include <cstring>

namespace
{

// Copies through memcpy because a row pointer may not be aligned for T, and casting it would also
// break the aliasing rules. The value comes in the machine's own byte order, unlike the LE loaders
// below.
template <typename T>
T _PixelLoadPixel(const Uint8* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T>
void _PixelStorePixel(Uint8* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// Builds the value byte by byte, since S3TC blocks are little-endian on any machine.
Uint16 _PixelLoadLE16(const Uint8* p)
{
    return static_cast<Uint16>(p[0] | (p[1] << 8));
}

Uint32 _PixelLoadLE32(const Uint8* p)
{
    // The casts come before the shifts: a byte of 128 or more shifted left by 24 as an int would
    // run into the sign bit.
    return static_cast<Uint32>(p[0]) | (static_cast<Uint32>(p[1]) << 8) |
           (static_cast<Uint32>(p[2]) << 16) | (static_cast<Uint32>(p[3]) << 24);
}

void _PixelStoreLE16(Uint8* p, Uint32 value)
{
    p[0] = static_cast<Uint8>(value);
    p[1] = static_cast<Uint8>(value >> 8);
}

void _PixelStoreLE32(Uint8* p, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<Uint8>(value >> (8 * i));
}

// Runs op(destination pixel, source pixel) over a rectangle of pixels of tBytes bytes.
template <size_t tBytes, typename tOp>
void _PixelForEachPixel(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                        Uint32 height, tOp op)
{
    // The pitches are signed byte counts, so a bottom-up image works with a negative pitch and a
    // pointer to the row to be handled first. Padding at the end of a row is never touched.
    auto* dstRow = static_cast<Uint8*>(dst);
    const auto* srcRow = static_cast<const Uint8*>(src);
    for (Uint32 y = 0; y < height; ++y, dstRow += dstPitch, srcRow += srcPitch)
        for (Uint32 x = 0; x < width; ++x)
            op(dstRow + x * tBytes, srcRow + x * tBytes);
}

// Copies the rectangle, turning pixels that match the key into 0, which clears their alpha along
// with their colour. The mask limits the comparison to the colour bits, so neither the pixel's
// alpha nor the key's upper bits matter. With mask 0x7fff and key 0x7c1f, both 0x7c1f and 0xfc1f
// become 0.
template <typename T>
void _PixelApplyColorKey(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                         Uint32 height, Uint32 key, Uint32 mask)
{
    _PixelForEachPixel<sizeof(T)>(dst, dstPitch, src, srcPitch, width, height,
                                  [key, mask](Uint8* d, const Uint8* s)
                                  {
                                      const T pixel = _PixelLoadPixel<T>(s);
                                      _PixelStorePixel<T>(d, ((pixel ^ key) & mask) == 0 ? T(0)
                                                                                         : pixel);
                                  });
}

// (s x c + half) >> bits for one channel of bits bits.
constexpr Uint32 _PixelModulateChannel(Uint32 s, Uint32 c, Uint32 bits)
{
    // Dividing by a power of two rather than by the channel's maximum makes full times full fall
    // one short: 255 x 255 gives 65153 >> 8 = 254, and 15 x 15 gives 233 >> 4 = 14.
    return (s * c + (1u << (bits - 1))) >> bits;
}

// The target layouts of the S3TC decoders: the endpoint channels in the layout's widths, the
// one-third mix and the opaque pixel.
struct sDXTLayout32
{
    static void Expand(Uint32 c, Uint32* ch)
    {
        // The top bits are repeated in the freed low bits so that the full range is reached: red
        // 31 becomes 248 \| 7 = 255, and 0 stays 0.
        const Uint32 r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        ch[0] = (r << 3) | (r >> 2);
        ch[1] = (g << 2) | (g >> 4);
        ch[2] = (b << 3) | (b >> 2);
    }
    // Two thirds of a and one third of b in 256ths, rounded: 255 and 0 give 43733 >> 8 = 170. The
    // weights add up to 256, so mixing two equal values returns that value.
    static Uint32 Mix(Uint32 a, Uint32 b) { return (171 * a + 85 * b + 128) >> 8; }
    static Uint32 Pack(const Uint32* ch)
    {
        return 0xff000000u | (ch[0] << 16) | (ch[1] << 8) | ch[2];
    }
    static Uint32 WithAlpha(Uint32 pixel, Uint32 alpha4)
    {
        // Multiplying by 17 repeats the four bits in both halves of the byte, so 15 becomes 255
        // and 8 becomes 136.
        return (pixel & 0x00ffffff) | ((alpha4 * 17) << 24);
    }
    using Pixel = Uint32;
};

// Channels are cut to five bits before mixing, so the mix is done at the target's precision; green
// loses its lowest bit. The weights 21 and 11 are the thirds in 32nds.
struct sDXTLayout1555
{
    static void Expand(Uint32 c, Uint32* ch)
    {
        ch[0] = c >> 11;
        ch[1] = ((c >> 5) & 63) >> 1;
        ch[2] = c & 31;
    }
    static Uint32 Mix(Uint32 a, Uint32 b) { return (21 * a + 11 * b + 16) >> 5; }
    static Uint32 Pack(const Uint32* ch) { return 0x8000u | (ch[0] << 10) | (ch[1] << 5) | ch[2]; }
    static Uint32 WithAlpha(Uint32 pixel, Uint32 alpha4)
    {
        // One alpha bit remains, taken from the top of the four: 8 to 15 become opaque, 0 to 7
        // transparent.
        return (pixel & 0x7fff) | ((alpha4 >> 3) << 15);
    }
    using Pixel = Uint16;
};

// Red and blue lose one bit and green two. The thirds are 11 and 5 in 16ths, so 15 and 0 mix to
// 173 >> 4 = 10. The four-bit explicit alpha fits this layout unchanged.
struct sDXTLayout4444
{
    static void Expand(Uint32 c, Uint32* ch)
    {
        ch[0] = (c >> 11) >> 1;
        ch[1] = ((c >> 5) & 63) >> 2;
        ch[2] = (c & 31) >> 1;
    }
    static Uint32 Mix(Uint32 a, Uint32 b) { return (11 * a + 5 * b + 8) >> 4; }
    static Uint32 Pack(const Uint32* ch) { return 0xf000u | (ch[0] << 8) | (ch[1] << 4) | ch[2]; }
    static Uint32 WithAlpha(Uint32 pixel, Uint32 alpha4)
    {
        return (pixel & 0x0fff) | (alpha4 << 12);
    }
    using Pixel = Uint16;
};

// Four entries from the two 5-6-5 endpoints, by the three-colour rule when the first is not
// above the second.
template <typename tLayout>
void _PixelDXTPalette(const Uint8* block, Uint32 palette[4])
{
    const Uint32 c0 = _PixelLoadLE16(block);
    const Uint32 c1 = _PixelLoadLE16(block + 2);
    Uint32 a[3], b[3], mix[3];
    tLayout::Expand(c0, a);
    tLayout::Expand(c1, b);
    palette[0] = tLayout::Pack(a);
    palette[1] = tLayout::Pack(b);
    // The order is compared on the raw 16-bit endpoints, not on the expanded channels: different
    // endpoints can become equal once bits are dropped, and the block's rule must not change with
    // the target layout.
    if (c0 > c1)
    {
        for (int i = 0; i < 3; ++i)
            mix[i] = tLayout::Mix(a[i], b[i]);
        palette[2] = tLayout::Pack(mix);
        // The same mix with its arguments exchanged gives the entry nearer to the second endpoint.
        for (int i = 0; i < 3; ++i)
            mix[i] = tLayout::Mix(b[i], a[i]);
        palette[3] = tLayout::Pack(mix);
    }
    else
    {
        // The average rounded up, without needing a wider sum: 5 and 2 give 7 - (7 >> 1) = 4.
        for (int i = 0; i < 3; ++i)
            mix[i] = (a[i] | b[i]) - ((a[i] ^ b[i]) >> 1);
        palette[2] = tLayout::Pack(mix);
        // Index 3 means a transparent black pixel here. For 16-byte blocks WithAlpha then replaces
        // its alpha with the stored one.
        palette[3] = 0;
    }
}

// Blocks of tBlockBytes bytes; 16-byte blocks hold their explicit alphas before the colour half.
template <typename tLayout, Uint32 tBlockBytes>
void _PixelDecodeDXT(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                     Uint32 blocksWide, Uint32 blocksHigh)
{
    using Pixel = typename tLayout::Pixel;
    constexpr bool kExplicitAlpha = tBlockBytes == 16;
    // srcBlocksPerRow is the stride of the source in blocks and may exceed blocksWide, which
    // allows decoding part of a wider image. Whole 4 x 4 blocks are written, so the destination
    // needs room for blocksWide * 4 pixels in blocksHigh * 4 rows.
    const auto* srcBytes = static_cast<const Uint8*>(src);
    auto* dstBytes = static_cast<Uint8*>(dst);
    for (Uint32 by = 0; by < blocksHigh; ++by)
        for (Uint32 bx = 0; bx < blocksWide; ++bx)
        {
            const Uint8* block =
                srcBytes + (static_cast<size_t>(by) * srcBlocksPerRow + bx) * tBlockBytes;
            const Uint8* colour = kExplicitAlpha ? block + 8 : block;
            Uint32 palette[4];
            _PixelDXTPalette<tLayout>(colour, palette);
            for (Uint32 row = 0; row < 4; ++row)
            {
                // The row number is made signed before the multiplication so that a negative
                // dstPitch steps backwards instead of wrapping round.
                Uint8* out = dstBytes + static_cast<ptrdiff_t>(by * 4 + row) * dstPitch +
                             static_cast<size_t>(bx) * 4 * sizeof(Pixel);
                // One byte holds a row's four indices, the leftmost pixel in the lowest bits: 0xe4
                // selects entries 0, 1, 2, 3 from left to right.
                const Uint32 indices = colour[4 + row];
                // This is read for 8-byte blocks too, where the value goes unused; the last read
                // covers bytes 6 and 7, still inside the block.
                const Uint32 alphas = _PixelLoadLE16(block + 2 * row);
                for (Uint32 i = 0; i < 4; ++i)
                {
                    Uint32 pixel = palette[(indices >> (2 * i)) & 3];
                    if (kExplicitAlpha)
                        pixel = tLayout::WithAlpha(pixel, (alphas >> (4 * i)) & 15);
                    _PixelStorePixel<Pixel>(out + i * sizeof(Pixel), static_cast<Pixel>(pixel));
                }
            }
        }
}

// Multiplies a 5-6-5 endpoint by five-bit factors and halves the product: red 31 by 31 gives 993
// >> 6 = 15, green 63 by 31 gives 31. The results cannot spill into a neighbouring field. Blue is
// rounded before it is halved, so it can differ from red for the same input: 6 by 6 gives red 1
// but blue 0.
Uint32 _PixelModulateEndpoint(Uint32 c, Uint32 cr, Uint32 cg, Uint32 cb)
{
    const Uint32 r = ((c >> 11) * cr + 32) >> 6;
    const Uint32 g = (((c >> 5) & 63) * cg + 32) >> 6;
    const Uint32 b = (((c & 31) * cb + 16) >> 5) >> 1;
    return (r << 11) | (g << 5) | b;
}

// One colour block, src and dst 8 bytes each (they may be the same).
void _PixelModulateColorBlock(Uint8* dst, const Uint8* src, Uint32 cr, Uint32 cg, Uint32 cb)
{
    // Endpoints and indices are all loaded before the first store, which is what lets src and dst
    // be the same block.
    const Uint32 c0 = _PixelLoadLE16(src);
    const Uint32 c1 = _PixelLoadLE16(src + 2);
    Uint32 n0 = _PixelModulateEndpoint(c0, cr, cg, cb);
    Uint32 n1 = _PixelModulateEndpoint(c1, cr, cg, cb);
    Uint32 indices = _PixelLoadLE32(src + 4);
    // The endpoint order selects the block's mode, and rounding can reverse it. With factors of
    // 31, 0x0800 and 0x07e0 become 0 and 0x03e0: a four-colour block would turn into a
    // three-colour one, and its index 3 would decode as transparent.
    const bool wasFourColor = c0 > c1;
    if (n0 == n1)
    {
        // Every colour choice is the one endpoint; the transparent index of a three-colour
        // block stays transparent.
        Uint32 kept = 0;
        if (!wasFourColor)
            for (Uint32 i = 0; i < 16; ++i)
                if (((indices >> (2 * i)) & 3) == 3)
                    kept |= 3u << (2 * i);
        indices = kept;
    }
    else if (wasFourColor != (n0 > n1))
    {
        // Swapping the endpoints restores the block's colour order; exchanging indices 0 and 1
        // and 2 and 3 (four colours) or only 0 and 1 (three colours) keeps every pixel's
        // choice.
        const Uint32 swapped0 = n1;
        n1 = n0;
        n0 = swapped0;
        if (wasFourColor)
            indices ^= 0x55555555;
        else
            for (Uint32 i = 0; i < 16; ++i)
                if (((indices >> (2 * i)) & 2) == 0)
                    indices ^= 1u << (2 * i);
    }
    _PixelStoreLE16(dst, n0);
    _PixelStoreLE16(dst + 2, n1);
    _PixelStoreLE32(dst + 4, indices);
}

// Recolours whole blocks without decoding them, treating a block as one large pixel of the
// rectangle walk. The pitches are therefore bytes per row of blocks, and sizes are divided by four
// with the remainder dropped: a width of 10 covers two blocks. The top byte of color plays no
// part.
template <Uint32 tBlockBytes>
void _PixelModulateDXTBlocks(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch,
                             Uint32 widthInPixels, Uint32 heightInPixels, Uint32 color)
{
    const Uint32 cr = ((color >> 16) & 0xff) >> 3;
    const Uint32 cg = ((color >> 8) & 0xff) >> 3;
    const Uint32 cb = (color & 0xff) >> 3;
    _PixelForEachPixel<tBlockBytes>(dst, dstPitch, src, srcPitch, widthInPixels / 4,
                                    heightInPixels / 4,
                                    [cr, cg, cb](Uint8* d, const Uint8* s)
                                    {
                                        if (tBlockBytes == 16)
                                        {
                                            // The explicit alphas are carried over as they are;
                                            // memmove allows d and s to be the same block.
                                            std::memmove(d, s, 8);
                                            _PixelModulateColorBlock(d + 8, s + 8, cr, cg, cb);
                                        }
                                        else
                                            _PixelModulateColorBlock(d, s, cr, cg, cb);
                                    });
}

// One row of the channel table: a pixel type, up to two formats it applies to, and the bit counts.
// Rows for a single format repeat it in both places.
struct sPixelChannelBits
{
    Uint32 pixelType;
    Uint32 formats[2];
    // Blue stands before green, in this struct as in the parameters of GetFormatChannelBits, so a
    // 5-6-5 layout reads 5, 5, 6.
    Uint32 red, blue, green, alpha;
};

// A marker, not a real pixel type; the lookup takes it to mean type 0 or 1.
constexpr Uint32 kPixelAnyByteType = 0xffffffff;

// The same format can have different widths depending on the type: format 1 has 8 bits per channel
// with type 0, but 5, 5, 5 and 1 with type 10.
constexpr sPixelChannelBits kPixelChannelBits[] = {
    {kPixelAnyByteType, {0, 2}, 8, 8, 8, 0},
    {kPixelAnyByteType, {1, 3}, 8, 8, 8, 8},
    {kPixelAnyByteType, {7, 7}, 5, 5, 6, 0},
    {kPixelAnyByteType, {8, 8}, 5, 5, 5, 1},
    {kPixelAnyByteType, {9, 10}, 5, 5, 6, 4},
    {10, {1, 3}, 5, 5, 5, 1},
    {13, {1, 3}, 4, 4, 4, 4},
    {14, {0, 2}, 5, 5, 6, 0},
};

} // namespace

// Searches the table for the format and type together. The four outputs are written only on a
// match, so after false they still hold whatever the caller put there.
bool GetFormatChannelBits(Uint32 pixelFormat, Uint32 pixelType, Uint32* red, Uint32* blue,
                          Uint32* green, Uint32* alpha)
{
    const bool byteType = pixelType == 0 || pixelType == 1;
    for (const sPixelChannelBits& row : kPixelChannelBits)
    {
        const bool typeMatches =
            row.pixelType == kPixelAnyByteType ? byteType : row.pixelType == pixelType;
        if (!typeMatches || (pixelFormat != row.formats[0] && pixelFormat != row.formats[1]))
            continue;
        *red = row.red;
        *blue = row.blue;
        *green = row.green;
        *alpha = row.alpha;
        return true;
    }
    return false;
}

void ApplyColorKey1555(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                       Uint32 height, Uint32 key)
{
    // The mask leaves out the top bit, so opaque and transparent pixels of the key colour both
    // match.
    _PixelApplyColorKey<Uint16>(dst, dstPitch, src, srcPitch, width, height, key, 0x7fff);
}

void ApplyColorKey4444(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                       Uint32 height, Uint32 key)
{
    _PixelApplyColorKey<Uint16>(dst, dstPitch, src, srcPitch, width, height, key, 0x0fff);
}

void ApplyColorKey32(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                     Uint32 height, Uint32 key)
{
    _PixelApplyColorKey<Uint32>(dst, dstPitch, src, srcPitch, width, height, key, 0x00ffffff);
}

// Multiplies all four bytes, alpha included, by the byte of color at the same position. Color
// 0x80ffffff turns 0xff804020 into 0x80804020: the alpha is halved and these colour values round
// back to themselves.
void ModulatePixels32(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                      Uint32 height, Uint32 color)
{
    _PixelForEachPixel<4>(
        dst, dstPitch, src, srcPitch, width, height,
        [color](Uint8* d, const Uint8* s)
        {
            const Uint32 pixel = _PixelLoadPixel<Uint32>(s);
            Uint32 result = 0;
            for (Uint32 shift = 0; shift < 32; shift += 8)
                result |= _PixelModulateChannel((pixel >> shift) & 0xff, (color >> shift) & 0xff, 8)
                          << shift;
            _PixelStorePixel<Uint32>(d, result);
        });
}

void ModulatePixels24(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                      Uint32 height, Uint32 color)
{
    _PixelForEachPixel<3>(dst, dstPitch, src, srcPitch, width, height,
                          [color](Uint8* d, const Uint8* s)
                          {
                              // Works byte by byte, the first byte in memory pairing with the
                              // lowest byte of color. The top byte of color is not used.
                              for (Uint32 i = 0; i < 3; ++i)
                                  d[i] = static_cast<Uint8>(
                                      _PixelModulateChannel(s[i], (color >> (8 * i)) & 0xff, 8));
                          });
}

void ModulatePixels4444(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                        Uint32 height, Uint32 color)
{
    _PixelForEachPixel<2>(
        dst, dstPitch, src, srcPitch, width, height,
        [color](Uint8* d, const Uint8* s)
        {
            const Uint32 pixel = _PixelLoadPixel<Uint16>(s);
            Uint32 result = 0;
            // Each nibble is multiplied by the upper four bits of the matching byte of color,
            // alpha included: 15 with a byte of 0x80 gives (15 * 8 + 8) >> 4 = 8.
            for (Uint32 i = 0; i < 4; ++i)
                result |=
                    _PixelModulateChannel((pixel >> (4 * i)) & 15, (color >> (8 * i + 4)) & 15, 4)
                    << (4 * i);
            _PixelStorePixel<Uint16>(d, static_cast<Uint16>(result));
        });
}

void ModulatePixels1555(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch, Uint32 width,
                        Uint32 height, Uint32 color)
{
    // A single alpha bit cannot be scaled, so it survives only when the alpha of color is 128 or
    // more; otherwise all pixels come out with the bit clear.
    const Uint32 alphaMask = (color & 0x80000000) ? 0x8000 : 0;
    _PixelForEachPixel<2>(
        dst, dstPitch, src, srcPitch, width, height,
        [color, alphaMask](Uint8* d, const Uint8* s)
        {
            const Uint32 pixel = _PixelLoadPixel<Uint16>(s);
            Uint32 result = pixel & alphaMask;
            for (Uint32 i = 0; i < 3; ++i)
                result |=
                    _PixelModulateChannel((pixel >> (5 * i)) & 31, (color >> (8 * i + 3)) & 31, 5)
                    << (5 * i);
            _PixelStorePixel<Uint16>(d, static_cast<Uint16>(result));
        });
}

void ModulateDXT1Blocks(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch,
                        Uint32 widthInPixels, Uint32 heightInPixels, Uint32 color)
{
    _PixelModulateDXTBlocks<8>(dst, dstPitch, src, srcPitch, widthInPixels, heightInPixels, color);
}

void ModulateDXT3Blocks(void* dst, Sint32 dstPitch, const void* src, Sint32 srcPitch,
                        Uint32 widthInPixels, Uint32 heightInPixels, Uint32 color)
{
    _PixelModulateDXTBlocks<16>(dst, dstPitch, src, srcPitch, widthInPixels, heightInPixels, color);
}

void DecodeDXT1To32(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                    Uint32 blocksWide, Uint32 blocksHigh)
{
    _PixelDecodeDXT<sDXTLayout32, 8>(dst, dstPitch, src, srcBlocksPerRow, blocksWide, blocksHigh);
}

void DecodeDXT1To1555(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh)
{
    _PixelDecodeDXT<sDXTLayout1555, 8>(dst, dstPitch, src, srcBlocksPerRow, blocksWide, blocksHigh);
}

void DecodeDXT1To4444(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh)
{
    _PixelDecodeDXT<sDXTLayout4444, 8>(dst, dstPitch, src, srcBlocksPerRow, blocksWide, blocksHigh);
}

void DecodeDXT3To32(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                    Uint32 blocksWide, Uint32 blocksHigh)
{
    _PixelDecodeDXT<sDXTLayout32, 16>(dst, dstPitch, src, srcBlocksPerRow, blocksWide, blocksHigh);
}

void DecodeDXT3To1555(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh)
{
    _PixelDecodeDXT<sDXTLayout1555, 16>(dst, dstPitch, src, srcBlocksPerRow, blocksWide,
                                        blocksHigh);
}

void DecodeDXT3To4444(void* dst, Sint32 dstPitch, const void* src, Uint32 srcBlocksPerRow,
                      Uint32 blocksWide, Uint32 blocksHigh)
{
    _PixelDecodeDXT<sDXTLayout4444, 16>(dst, dstPitch, src, srcBlocksPerRow, blocksWide,
                                        blocksHigh);
}

// Decodes a tightly packed image, its source rows exactly width / 4 blocks long. The pitch comes
// after both pointers here, unlike in the functions above, and the unnamed argument is ignored.
// Only whole blocks count, so a width or height below 4 writes nothing.
void DecodeDXT1Image(void* dst, const void* src, Sint32 dstPitch, Uint32, Uint32 width,
                     Uint32 height)
{
    DecodeDXT1To32(dst, dstPitch, src, width / 4, width / 4, height / 4);
}

void DecodeDXT3Image(void* dst, const void* src, Sint32 dstPitch, Uint32, Uint32 width,
                     Uint32 height)
{
    DecodeDXT3To32(dst, dstPitch, src, width / 4, width / 4, height / 4);
}
