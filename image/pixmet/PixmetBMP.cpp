// The Windows bitmap row: core, info and version-4 headers, 1 to 32 bits per pixel, bit-field
// masks and run-length rows.

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace PixmetBMP
{
namespace
{

// The header buffer of Info, counted from the start of the file.
constexpr Sint64 kHeaderBuffer = 1152;

// The value travels in info->variant: _Info sets it from the header, _Read uses it to find the
// channel masks and the start of the pixels, and _Write uses it to choose the header it produces.
// A header whose size _Info does not single out is reported as 0 too.
enum eVariant : Sint32
{
    kInfoHeader = 0,
    kCoreHeader = 1,
    kVersion4Header = 2,
    kInfoHeaderWithMasks = 3,
    // Written only: 16-bit pixels with six green bits.
    kSixGreenBits = 4,
};

// Zero has to be answered before the loop, which would otherwise shift past bit 31 without finding
// a set bit. Mask 0x7C00 gives 10, the shift that brings that channel down to bit 0.
int _LowestBit(Uint32 mask)
{
    if (!mask)
        return 0;
    int bit = 0;
    while (!(mask & (1u << bit)))
        ++bit;
    return bit;
}

// The width of the lowest run of set bits: a contiguous mask's width.
int _LowestRun(Uint32 mask)
{
    if (!mask)
        return 0;
    // 0x7E0 shifted down by 5 is 0x3F, so the run is 6. Bits above a gap are not counted: 0xF0F
    // gives 4, and _Channel has to clamp the values that are then too large for the width.
    Uint64 rest = Uint64{mask} >> _LowestBit(mask);
    int run = 0;
    while (rest & 1)
    {
        ++run;
        rest >>= 1;
    }
    return run;
}

// Zero passes because _Info turns it into 8 afterwards; _Read expects a settled depth and refuses
// zero with a test of its own.
bool _KnownDepth(Uint32 bits)
{
    switch (bits)
    {
        case 0:
        case 1:
        case 4:
        case 8:
        case 15:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kPixmetTagBMP, 0x93D7, 100);
    if (!about)
        return nullptr;
    about->fileType = 0x42494E41;
    about->secondType = kPixmetTagBMP;
    std::strcpy(about->extensions[0], ".bmp");
    std::strcpy(about->author, "Varnholt");
    std::strcpy(about->versionText, "1.27");
    std::strcpy(about->shortName, "BMP");
    std::strcpy(about->secondName, "BMP");
    std::strcpy(about->longName, "Windows BMP");
    return about;
}

// The seek makes the answer independent of where the stream was left before. Two matching bytes
// give the full score, so a file accepted here can still be refused by _Info.
int _Probe(void* stream)
{
    Uint8 signature[2] = {};
    if (!PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, signature, 2))
        return 0;
    return signature[0] == 'B' && signature[1] == 'M' ? 100 : 0;
}

// Nothing of the header is kept on the open file: _Info and _Read each seek to the start and parse
// what they need.
int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    return PixmetNewFile(out, kPixmetTagBMP, 1, stream);
}

PixmetImageInfo* _Info(PixmetFile* file, int)
{
    if (!file)
        return nullptr;
    void* stream = file->stream;
    Uint8 header[kHeaderBuffer] = {};
    // The first 18 bytes reach just past the size field at 14, which tells how much more to read.
    // With a size of 40, another 36 bytes follow and the stream stands at 54. The buffer starts
    // cleared, so fields beyond a short header read as zero.
    if (!PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, header, 18))
        return nullptr;
    const Uint32 headerSize = PixmetLE32(header + 14);
    // Below 4 the rest of the header cannot be read; past the buffer it would not fit.
    if (headerSize < 4 || 14 + Sint64{headerSize} > kHeaderBuffer)
        return nullptr;
    if (!PixmetReadAll(stream, header + 18, Sint64{headerSize} - 4))
        return nullptr;
    Sint32 variant = kInfoHeader;
    Sint64 width = 0;
    Sint64 height = 0;
    Uint32 bits = 0;
    Uint32 compression = 0;
    Uint32 colours = 0;
    Uint32 pixelsPerMetre = 0;
    if (headerSize == 12)
    {
        // The 12-byte header has 16-bit unsigned sizes, so its height cannot be negative, and it
        // has no colour count: the count follows from the depth. The test against 32 keeps the
        // shift defined, because the depth is checked further down.
        variant = kCoreHeader;
        width = PixmetLE16(header + 18);
        height = PixmetLE16(header + 20);
        bits = PixmetLE16(header + 24);
        colours = bits < 32 ? 1u << bits : 0;
    }
    else
    {
        // The casts keep the sign. A negative height means that rows are stored top first; the
        // record gets the positive value, and _Read goes back to the header for the sign.
        width = static_cast<Sint32>(PixmetLE32(header + 18));
        height = static_cast<Sint32>(PixmetLE32(header + 22));
        bits = PixmetLE16(header + 28);
        compression = PixmetLE32(header + 30);
        pixelsPerMetre = PixmetLE32(header + 38);
        colours = PixmetLE32(header + 46);
        // Here the three masks follow the 40-byte header as 12 extra bytes, at 54 to 65. The
        // 108-byte header has its masks at the same offset as part of itself, so one set of
        // offsets serves both variants.
        if (compression == 3 && headerSize == 40)
        {
            variant = kInfoHeaderWithMasks;
            if (!PixmetReadAll(stream, header + 54, 12))
                return nullptr;
        }
        else if (headerSize == 108)
            variant = kVersion4Header;
    }
    // A height of -2^31 has no positive counterpart.
    if (width <= 0 || height == INT_MIN || !_KnownDepth(bits))
        return nullptr;
    height = height < 0 ? -height : height;
    // The rows must fit in what follows the header: plain ones whole, run-length ones at the
    // densest coding.
    const bool packed = compression == 1 || compression == 2;
    const Uint32 offset = PixmetLE32(header + 10);
    // A zero offset is taken as pixel data right behind the header for this size test; _Read works
    // out the exact start, palette included, when it decodes.
    const Sint64 start = offset ? Sint64{offset} : 14 + Sint64{headerSize};
    // Both sizes are below 2^31, so their product fits 64 bits, and testing it first bounds the
    // row arithmetic that follows. Plain rows are rounded up to four bytes: 10 pixels of 24 bits
    // are 240 bits, 8 words, 32 bytes.
    if (width * height > kPixmetMaxPixels ||
        (packed ? !PixmetStreamCanHoldPicture(stream, start, width * height)
                : !PixmetStreamHolds(stream, start, (width * bits + 31) / 32 * 4 * height)))
        return nullptr;
    // These words are masks just for the two masked variants; for the others they are whatever the
    // buffer holds at that place, and the code below does not look at them.
    const Uint32 masks[4] = {PixmetLE32(header + 54), PixmetLE32(header + 58),
                             PixmetLE32(header + 62), PixmetLE32(header + 66)};

    PixmetImageInfo* info = PixmetNewInfo(kPixmetTagBMP);
    if (!info)
        return nullptr;
    info->width = static_cast<Sint32>(width);
    info->height = static_cast<Sint32>(height);
    info->variant = variant;
    info->packed = packed ? 1 : 0;
    info->quality = 100;
    // Pixels per metre become pixels per inch: 2835 gives about 72.009. _Write turns that back
    // with 39.370079 and rounding, and arrives at 2835 again.
    info->resolution = static_cast<Float32>(pixelsPerMetre * 0.0254);
    if (bits > 8)
    {
        info->bitsPerPixel = 32;
        if (variant == kInfoHeader || variant == kCoreHeader)
        {
            // Without masks, 16-bit pixels have five bits a channel and are reported as depth 15.
            // That number makes _Read choose its 5-5-5 masks, while _StoredBits still counts two
            // bytes a pixel.
            const bool sixteen = bits == 15 || bits == 16;
            info->sourceDepth = sixteen ? 15 : static_cast<Sint32>(bits);
            info->redBits = info->greenBits = info->blueBits = sixteen ? 5 : 8;
        }
        else
        {
            info->sourceDepth = static_cast<Sint32>(bits);
            info->redBits = _LowestRun(masks[0]);
            info->greenBits = _LowestRun(masks[1]);
            info->blueBits = _LowestRun(masks[2]);
            // Alpha is reported just for 32-bit pixels under a version-4 header, the same
            // condition under which _Read loads the fourth mask. The two tests have to change
            // together.
            info->alphaBits = bits == 32 && variant == kVersion4Header ? _LowestRun(masks[3]) : 0;
        }
        return info;
    }
    if (bits == 0)
        bits = 8;
    info->bitsPerPixel = 8;
    info->sourceDepth = static_cast<Sint32>(bits);
    // A count of zero stands for the full table of the depth, so 4 bits give 16 entries. The cap
    // of 256 that follows keeps a larger count from the file inside both the local buffer and the
    // record's palette.
    if (colours == 0)
        colours = 1u << bits;
    colours = std::min<Uint32>(colours, 256);
    info->paletteCount = static_cast<Sint32>(colours);
    info->redBits = info->greenBits = info->blueBits = 8;
    const Uint32 entryBytes = variant == kCoreHeader ? 3 : 4;
    Uint8 palette[256 * 4];
    // No seek comes before this read: it counts on the stream standing just past the header and
    // masks. The record is ours until it is returned, so a short palette has to free it.
    if (!PixmetReadAll(stream, palette, Sint64{colours} * entryBytes))
    {
        PixmetFree(info);
        return nullptr;
    }
    // The fourth byte of an entry may be real alpha or an unused zero. If it is zero throughout,
    // the palette is made opaque, since the picture would otherwise vanish. A table that is all 0
    // or all 255 reports no alpha; a mixed one, say a single 0 among 255s, is kept and reports 8
    // bits. Three-byte entries count as 255.
    bool allZero = true;
    bool allOpaque = true;
    for (Uint32 i = 0; i < colours; ++i)
    {
        const Uint8* entry = palette + i * entryBytes;
        const Uint32 alpha = entryBytes == 4 ? entry[3] : 255;
        allZero = allZero && alpha == 0;
        allOpaque = allOpaque && alpha == 255;
        info->palette[i] = alpha << 24 | Uint32{entry[2]} << 16 | Uint32{entry[1]} << 8 | entry[0];
    }
    if (allZero)
        for (Uint32 i = 0; i < colours; ++i)
            info->palette[i] |= 0xFF000000;
    info->alphaBits = allZero || allOpaque ? 0 : 8;
    return info;
}

// The pixel layout of Read.
struct sReadLayout
{
    // Both arrays are ordered red, green, blue, alpha. The bits array of sWriteLayout starts with
    // alpha instead, so indices cannot be carried from one struct to the other.
    Uint32 masks[4] = {};
    Sint32 bits[4] = {};
    Sint32 depth = 0;
};

// Scales a channel of any width to 0..255 with rounding. Five-bit 16 gives (16 * 255 + 16) / 31 =
// 132, and 31 gives 255. The clamp matters for a one-bit channel, where a set bit works out at
// 256, and for a value wider than bits says. A missing mask or width yields 0, which also avoids
// dividing by zero.
Uint32 _Channel(Uint32 pixel, Uint32 mask, Sint32 bits)
{
    if (!mask || bits <= 0)
        return 0;
    const Uint64 value = (pixel & mask) >> _LowestBit(mask);
    const Uint64 levels = Uint64{1} << std::min(bits, 32);
    return static_cast<Uint32>(std::min<Uint64>((value * 255 + levels / 2) / (levels - 1), 255));
}

Uint32 _MaskedPixel(const sReadLayout& layout, Uint32 pixel)
{
    Uint32 alpha = 255;
    // Without an alpha mask the pixel is opaque. With a mask but no width, the negation spreads a
    // one-bit alpha over the byte: 1 becomes 0xFF and 0 stays 0.
    if (layout.masks[3])
    {
        alpha = layout.bits[3] > 0
                    ? _Channel(pixel, layout.masks[3], layout.bits[3])
                    : (0u - ((pixel & layout.masks[3]) >> _LowestBit(layout.masks[3]))) & 0xFF;
    }
    return alpha << 24 | _Channel(pixel, layout.masks[0], layout.bits[0]) << 16 |
           _Channel(pixel, layout.masks[1], layout.bits[1]) << 8 |
           _Channel(pixel, layout.masks[2], layout.bits[2]);
}

// Writes pixel x of an output row when it lies inside the row.
class cRowOut
{
public:
    cRowOut(Uint8* row, Sint64 width, bool words) : mRow(row), mWidth(width), mbWords(words) {}

    // The decoders use this to stop early, and _ReadPackedRow also uses it to tell that a row is
    // complete without waiting for its end marker.
    bool Full() const { return mX >= mWidth; }
    Sint64 Count() const { return mX; }
    void Put(Uint32 value)
    {
        // Runs and literals from the file may be longer than the row; the excess is dropped here,
        // before anything is written. mX counts pixels, not bytes, so it is scaled by four for
        // words in PixmetPutPixel.
        if (mX >= mWidth)
            return;
        if (mbWords)
            PixmetPutPixel(mRow, mX, value);
        else
            mRow[mX] = static_cast<Uint8>(value);
        ++mX;
    }

private:
    Uint8* mRow;
    Sint64 mWidth;
    bool mbWords;
    Sint64 mX = 0;
};

// Decodes n stored pixels of the layout's depth from bytes.
void _DecodePixels(const sReadLayout& layout, const Uint8* bytes, Sint64 n, cRowOut& out)
{
    for (Sint64 i = 0; i < n && !out.Full(); ++i)
    {
        // The leftmost pixel is in the highest bits: at depth 1, pixel 10 is bit 5 of byte 1, and
        // at depth 4 even pixels are the high half. Colour bytes are stored blue, green, red. The
        // caller has to supply bytes for all n pixels, as the buffer's length is not known here.
        switch (layout.depth)
        {
            case 1:
                out.Put(bytes[i / 8] >> (7 - i % 8) & 1);
                break;
            case 4:
                out.Put(i % 2 ? bytes[i / 2] & 0x0F : bytes[i / 2] >> 4);
                break;
            case 8:
                out.Put(bytes[i]);
                break;
            case 24:
                out.Put(0xFF000000 | Uint32{bytes[i * 3 + 2]} << 16 |
                        Uint32{bytes[i * 3 + 1]} << 8 | bytes[i * 3]);
                break;
            case 15:
            case 16:
                out.Put(_MaskedPixel(layout, PixmetLE16(bytes + i * 2)));
                break;
            default:
                out.Put(_MaskedPixel(layout, PixmetLE32(bytes + i * 4)));
                break;
        }
    }
}

// Depth 15 names the channel layout, not the storage: such pixels take 16 bits, and row and
// literal sizes must be counted with that.
Sint64 _StoredBits(Sint32 depth)
{
    return depth == 15 ? 16 : depth;
}

// Decodes a single row and leaves the stream where the next call goes on, so rows have to be read
// in file order. A first byte above zero repeats the value after it; a zero is followed by a
// literal's length or by a marker below 3. The bytes consumed are counted for the alignment at the
// end.
bool _ReadPackedRow(void* stream, const sReadLayout& layout, cRowOut& out)
{
    Sint64 consumed = 0;
    std::vector<Uint8> literal;
    while (!out.Full())
    {
        Uint8 pair[2];
        if (!PixmetReadAll(stream, pair, 1))
            return false;
        ++consumed;
        if (pair[0] == 0)
        {
            if (!PixmetReadAll(stream, pair + 1, 1))
                return false;
            ++consumed;
            const Uint32 n = pair[1];
            if (n < 3)
            {
                // Markers 0, 1 and 2 are handled alike. After some pixels, a marker ends the row,
                // and the rest of the output row keeps what it held. Before the first pixel, it is
                // taken as left over from the previous row, whose loop stopped as soon as the row
                // was full, and is passed over.
                if (out.Count() > 0)
                    break;
                continue;
            }
            // A literal longer than the rest of the row is consumed whole; what fits is kept.
            const Sint64 bytes = ((_StoredBits(layout.depth) * n + 15) & ~Sint64{15}) / 8;
            literal.assign(static_cast<std::size_t>(bytes), 0);
            if (!PixmetReadAll(stream, literal.data(), bytes))
                return false;
            consumed += bytes;
            _DecodePixels(layout, literal.data(), n, out);
            continue;
        }
        Uint8 value[3] = {};
        if (!PixmetReadAll(stream, value, 1))
            return false;
        ++consumed;
        Uint32 colour = value[0];
        if (layout.depth == 24)
        {
            if (!PixmetReadAll(stream, value + 1, 2))
                return false;
            consumed += 2;
            colour = 0xFF000000 | Uint32{value[2]} << 16 | Uint32{value[1]} << 8 | value[0];
        }
        // At depth 4 the two halves of the value alternate, so value 0xAB with count 3 gives A, B,
        // A. At depth 1 its eight bits repeat as a pattern.
        for (Uint32 i = 0; i < pair[0] && !out.Full(); ++i)
        {
            switch (layout.depth)
            {
                case 1:
                    out.Put(value[0] >> (7 - i % 8) & 1);
                    break;
                case 4:
                    out.Put(i % 2 ? value[0] & 0x0F : value[0] >> 4);
                    break;
                default:
                    out.Put(colour);
                    break;
            }
        }
    }
    // Skips to a multiple of four bytes consumed. A full row coded in 2 bytes skips 2, which
    // passes its end marker; one coded in 4 skips none and leaves the marker to the next call.
    return PixmetSkip(stream, (-consumed) & 3);
}

// Expects the record _Info filled and reads from the file again what the record does not hold: the
// masks, the pixel offset and the sign of the height. The output rows run top to bottom in the
// caller's buffer, pitch bytes apart.
int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    if (!file || !info || !pixels || info->width <= 0 || info->height <= 0)
        return 0;
    void* stream = file->stream;
    const bool masked = info->variant == kVersion4Header || info->variant == kInfoHeaderWithMasks;
    Uint8 header[70] = {};
    // 70 bytes reach through the fourth mask at 66, and 26 reach through the height at 22, the
    // last field the plain variants need.
    if (!PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, header, masked ? 70 : 26))
        return 0;
    sReadLayout layout;
    layout.depth = info->sourceDepth;
    layout.bits[0] = info->redBits;
    layout.bits[1] = info->greenBits;
    layout.bits[2] = info->blueBits;
    layout.bits[3] = info->alphaBits;
    if (!masked)
    {
        // Just these two depths need default masks: 24-bit pixels are assembled from their bytes,
        // and indices are copied as they are.
        if (layout.depth == 15)
        {
            layout.masks[0] = 0x7C00;
            layout.masks[1] = 0x3E0;
            layout.masks[2] = 0x1F;
        }
        else if (layout.depth == 32)
        {
            layout.masks[0] = 0xFF0000;
            layout.masks[1] = 0xFF00;
            layout.masks[2] = 0xFF;
        }
    }
    else
    {
        layout.masks[0] = PixmetLE32(header + 54);
        layout.masks[1] = PixmetLE32(header + 58);
        layout.masks[2] = PixmetLE32(header + 62);
        // With the 40-byte header the bytes at 66 already lie behind the three masks, so they must
        // not be taken for an alpha mask.
        if (layout.depth == 32 && info->variant == kVersion4Header)
            layout.masks[3] = PixmetLE32(header + 66);
    }
    // What the decoders take: the depths the Info operation gives.
    if (!_KnownDepth(static_cast<Uint32>(layout.depth)) || layout.depth == 0)
        return 0;
    const bool words = info->bitsPerPixel == 32;
    // The record comes from the caller and may have been changed. If bitsPerPixel and depth
    // disagreed, cRowOut would write four bytes a pixel into a buffer of one-byte indices, or cut
    // colours down to a byte.
    if (words != (layout.depth > 8) || (!words && info->bitsPerPixel != 8))
        return 0;
    Uint32 offset = PixmetLE32(header + 10);
    // A missing offset is rebuilt from the sizes of the parts. The core header gives 14 + 12 = 26
    // plus three bytes an entry; the info header gives 14 + 40 = 54 plus four, so 256 colours
    // start the pixels at 1078.
    if (offset == 0)
    {
        const Uint32 palette = layout.depth <= 8 ? static_cast<Uint32>(info->paletteCount) : 0;
        switch (info->variant)
        {
            case kCoreHeader:
                offset = 26 + 3 * palette;
                break;
            case kVersion4Header:
                offset = 122;
                break;
            case kInfoHeaderWithMasks:
                offset = 66;
                break;
            default:
                offset = 54 + 4 * palette;
                break;
        }
    }
    if (offset > 0x7FFFFFFF || !PixmetStreamSeek(stream, static_cast<int>(offset), 0))
        return 0;
    const Sint64 width = info->width;
    const Sint64 height = info->height;
    const Sint64 rowBytes = (_StoredBits(layout.depth) * width + 31) / 32 * 4;
    std::vector<Uint8> row(static_cast<std::size_t>(rowBytes));
    // The core header is left out because its height is at 20, and the bytes at 22 hold other
    // fields whose top bit says nothing about row order.
    const bool topDown =
        info->variant != kCoreHeader && static_cast<Sint32>(PixmetLE32(header + 22)) < 0;
    Uint8* base = static_cast<Uint8*>(pixels);
    for (Sint64 y = 0; y < height; ++y)
    {
        // The file is read front to back and the destination is what moves, because the start of a
        // run-length row is unknown until the one before it is decoded. Unless topDown is set, the
        // first stored row is the bottom one.
        const Sint64 target = topDown ? y : height - 1 - y;
        cRowOut out(base + target * pitch, width, words);
        if (info->packed)
        {
            if (!_ReadPackedRow(stream, layout, out))
                return 0;
            continue;
        }
        if (!PixmetReadAll(stream, row.data(), rowBytes))
            return 0;
        _DecodePixels(layout, row.data(), width, out);
    }
    return 1;
}

// The pixel layout of Write: bits of alpha, red, green and blue, packed from bit 31 down.
struct sWriteLayout
{
    Sint32 bits[4] = {};
    // Masks are ordered red, green, blue, alpha, as the header stores them, unlike bits above.
    Uint32 masks[4] = {};
};

// The counterpart of _Channel: five-bit 16 was read as 132, and (132 * 31 + 128) / 255 gives 16
// again.
Uint32 _Scale(Uint32 channel, Sint32 bits)
{
    if (bits <= 0)
        return 0;
    const Uint64 top = (Uint64{1} << std::min(bits, 32)) - 1;
    return static_cast<Uint32>((channel * top + 128) / 255);
}

// Channels are stacked downward from bit 31, so a 16-bit pixel ends up in the upper half and
// _EncodeRow shifts it down by 16. With widths 0, 5, 6, 5, red starts at bit 27 and lands at 11,
// which agrees with mask 0xF800. Widths that add up to more than 32 stop the loop before a
// negative shift.
Uint32 _PackWord(const sWriteLayout& layout, Uint32 pixel)
{
    const Uint32 channels[4] = {pixel >> 24, pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF};
    Uint64 word = 0;
    int shift = 32;
    for (int c = 0; c < 4; ++c)
    {
        const int bits = std::min(layout.bits[c], 32);
        shift -= bits;
        if (shift < 0)
            break;
        word |= Uint64{_Scale(channels[c], bits)} << shift;
    }
    return static_cast<Uint32>(word);
}

// The bytes of one source row in the file's layout.
void _EncodeRow(const PixmetImageInfo& info, const sWriteLayout& layout, Uint32 fileBits,
                const Uint8* source, std::vector<Uint8>& out)
{
    const Sint64 width = info.width;
    const Sint64 rowSize = ((fileBits * width + 31) & ~Sint64{31}) / 8;
    // Clearing the row is needed: depths 1 and 4 combine their pixels with OR, and the padding up
    // to the four-byte boundary must be zero. Indices too large for the file's depth are cut to
    // their low bits.
    out.assign(static_cast<std::size_t>(rowSize), 0);
    for (Sint64 x = 0; x < width; ++x)
    {
        switch (fileBits)
        {
            case 1:
                out[x / 8] |= static_cast<Uint8>((source[x] & 1) << (7 - x % 8));
                break;
            case 4:
                out[x / 2] |=
                    static_cast<Uint8>(x % 2 ? source[x] & 0x0F : (source[x] & 0x0F) << 4);
                break;
            case 8:
                out[x] = source[x];
                break;
            case 24:
            {
                const Uint32 pixel = PixmetGetPixel(source, x);
                out[x * 3] = static_cast<Uint8>(pixel);
                out[x * 3 + 1] = static_cast<Uint8>(pixel >> 8);
                out[x * 3 + 2] = static_cast<Uint8>(pixel >> 16);
                break;
            }
            case 16:
                PixmetPutLE16(out.data() + x * 2,
                              _PackWord(layout, PixmetGetPixel(source, x)) >> 16);
                break;
            default:
                PixmetPutLE32(out.data() + x * 4, _PackWord(layout, PixmetGetPixel(source, x)));
                break;
        }
    }
}

// The limit of 255 is what a count byte can hold. At or past end the result is 0, so the encoder
// can look beyond a run without a test of its own.
Sint64 _Run(const Uint8* bytes, Sint64 position, Sint64 end)
{
    Sint64 run = 0;
    while (position + run < end && run < 255 && bytes[position + run] == bytes[position])
        ++run;
    return run;
}

// Codes one row as _ReadPackedRow takes it and ends it with a 0, 0 marker. The row 5 5 5 7 has
// runs of 3 and 1, together 4, and becomes 3 5, 1 7, 0 0.
void _EncodeRunLengthRow(const Uint8* source, Sint64 width, std::vector<Uint8>& out)
{
    out.clear();
    Sint64 position = 0;
    while (position < width)
    {
        const Sint64 r = width - position;
        if (r >= 3)
        {
            const Sint64 a = _Run(source, position, width);
            const Sint64 b = _Run(source, position + a, width);
            if (a + b >= 4)
            {
                out.push_back(static_cast<Uint8>(a));
                out.push_back(source[position]);
                position += a;
                continue;
            }
            // No run is worth coding here, so a literal grows by twos until a run of five, or one
            // of three or more with another pair behind it, starts. Even lengths need no padding.
            // If two bytes or fewer would remain, the literal takes them too. It cannot be shorter
            // than 3, which matters because lengths 0 to 2 are read as markers.
            Sint64 k = 4;
            for (; k < r && k < 254; k += 2)
            {
                const Sint64 run = _Run(source, position + k, width);
                if (run >= 3 && (_Run(source, position + k + run, width) >= 2 || run >= 5))
                    break;
            }
            if (k >= r - 2)
                k = r;
            k = std::min<Sint64>(k, 254);
            out.push_back(0);
            out.push_back(static_cast<Uint8>(k));
            out.insert(out.end(), source + position, source + position + k);
            if (k % 2)
                out.push_back(0);
            position += k;
            continue;
        }
        const bool pair = r == 2 && source[position] == source[position + 1];
        out.push_back(pair ? 2 : 1);
        out.push_back(source[position]);
        position += pair ? 2 : 1;
    }
    out.push_back(0);
    out.push_back(0);
}

// Encodes the picture twice. The first pass just adds up the row sizes, because the header in
// front needs the total and the stream is written straight through without seeking back. Success
// returns the byte count of the last row, so callers can rely on nonzero, not on 1.
int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    if (!file || !info || !pixels || info->width <= 0 || info->height <= 0)
        return 0;
    if (info->bitsPerPixel != 8 && info->bitsPerPixel != 32)
        return 0;
    const bool indexed = info->bitsPerPixel == 8;
    const Sint32 depth = indexed ? std::clamp(info->sourceDepth, 0, 8)
                                 : std::max(0, info->alphaBits) + std::max(0, info->redBits) +
                                       std::max(0, info->greenBits) + std::max(0, info->blueBits);
    // Rounds up to the next depth the file can have: channels of 1, 5, 5 and 5 bits make 16, and
    // four of 8 make 32.
    Uint32 fileBits = depth <= 1    ? 1
                      : depth <= 4  ? 4
                      : depth <= 8  ? 8
                      : depth <= 16 ? 16
                      : depth <= 24 ? 24
                                    : 32;
    // An 8-bit buffer holds indices whatever the channel bits say, a 32-bit one words.
    if (indexed)
        fileBits = std::min<Uint32>(fileBits, 8);
    else
        fileBits = std::max<Uint32>(fileBits, 16);
    Uint32 headerSize = 40;
    Uint32 maskBytes = 0;
    Uint32 compression = 0;
    sWriteLayout layout;
    const auto setLayout = [&layout](Sint32 a, Sint32 r, Sint32 g, Sint32 b)
    {
        layout.bits[0] = a;
        layout.bits[1] = r;
        layout.bits[2] = g;
        layout.bits[3] = b;
    };
    bool layoutSet = false;
    if (info->variant == kVersion4Header)
    {
        headerSize = 108;
        if (info->alphaBits == 0 && fileBits == 16 && info->redBits <= 5 && info->blueBits <= 5 &&
            info->greenBits <= 6)
        {
            compression = 3;
            if (info->greenBits <= 5)
            {
                // Alpha is absent here, but one bit is set aside for it so that the colours fall
                // into the low 15 bits the masks describe.
                setLayout(1, 5, 5, 5);
                layout.masks[0] = 0x7C00, layout.masks[1] = 0x3E0, layout.masks[2] = 0x1F;
            }
            else
            {
                setLayout(0, 5, 6, 5);
                layout.masks[0] = 0xF800, layout.masks[1] = 0x7E0, layout.masks[2] = 0x1F;
            }
            layoutSet = true;
        }
        else if (info->alphaBits == 0 && fileBits == 24)
        {
            setLayout(0, 8, 8, 8);
            layout.masks[0] = 0xFF0000, layout.masks[1] = 0xFF00, layout.masks[2] = 0xFF;
            layoutSet = true;
        }
        else if (info->alphaBits != 0 && fileBits > 8)
        {
            // Any alpha in a picture of more than 8 bits leads to full 8-bit channels, even if the
            // channel widths added up to 16 or 24.
            fileBits = 32;
            setLayout(8, 8, 8, 8);
            layout.masks[0] = 0xFF0000, layout.masks[1] = 0xFF00, layout.masks[2] = 0xFF;
            layout.masks[3] = 0xFF000000;
            layoutSet = true;
        }
    }
    else if (info->variant == kInfoHeaderWithMasks && fileBits > 8)
    {
        maskBytes = 12;
        compression = 3;
        const Sint32 r = std::clamp(info->redBits, 0, 8);
        const Sint32 g = std::clamp(info->greenBits, 0, 8);
        const Sint32 b = std::clamp(info->blueBits, 0, 8);
        if (fileBits == 16 && r + g + b > 16)
            fileBits = 32;
        const Sint32 stored = fileBits == 24 ? 24 : static_cast<Sint32>(fileBits);
        // Alpha fills what the colour leaves, so that blue lands at bit 0 under the masks.
        setLayout(std::max(0, stored - r - g - b), r, g, b);
        // Widths 5, 6 and 5 give red 31 << 11 = 0xF800, green 0x7E0 and blue 0x1F. The clamp to 8
        // above keeps these shifts in range.
        layout.masks[0] = ((1u << r) - 1) << (g + b);
        layout.masks[1] = ((1u << g) - 1) << b;
        layout.masks[2] = (1u << b) - 1;
        layoutSet = true;
    }
    if (!layoutSet)
    {
        // Reached by variants and depths that got no layout above. Run-length coding is chosen
        // just for 8-bit output; at other depths the packed flag has no effect.
        if (fileBits == 16)
            info->variant == kSixGreenBits ? setLayout(0, 5, 6, 5) : setLayout(1, 5, 5, 5);
        else if (fileBits == 32)
            setLayout(8, 8, 8, 8);
        else if (fileBits == 8 && info->packed)
            compression = 1;
    }
    // This one clamped count feeds the pixel offset, the header field and the palette write, which
    // have to agree or readers would look for pixels in the wrong place.
    const Uint32 paletteCount =
        fileBits <= 8 ? static_cast<Uint32>(std::clamp(info->paletteCount, 0, 256)) : 0;
    const Sint64 width = info->width;
    const Sint64 height = info->height;
    const Uint8* base = static_cast<const Uint8*>(pixels);
    std::vector<Uint8> row;
    row.reserve(static_cast<std::size_t>(3 * (((fileBits * width + 31) & ~Sint64{31}) / 8) + 16));
    std::vector<Uint8> stored;
    Sint64 dataSize = 0;
    for (Sint64 y = height - 1; y >= 0; --y)
    {
        const Uint8* source = base + y * pitch;
        if (compression == 1)
            _EncodeRunLengthRow(source, width, row);
        else
            _EncodeRow(*info, layout, fileBits, source, row);
        dataSize += static_cast<Sint64>(row.size());
    }
    const Uint32 offset = 14 + headerSize + maskBytes + 4 * paletteCount;
    // Checked before the first byte goes out, so a picture too large for the signed 32-bit sizes
    // leaves the stream untouched.
    if (dataSize + offset > 0x7FFFFFFF)
        return 0;
    // Zero filled, so fields not set below, such as the reserved words at 6, are written as zero.
    // The height goes out positive, which matches the bottom-up order of both row loops.
    std::vector<Uint8> header(14 + headerSize + maskBytes, 0);
    header[0] = 'B';
    header[1] = 'M';
    PixmetPutLE32(&header[2], static_cast<Uint32>(dataSize) + offset);
    PixmetPutLE32(&header[10], offset);
    PixmetPutLE32(&header[14], headerSize);
    PixmetPutLE32(&header[18], static_cast<Uint32>(width));
    PixmetPutLE32(&header[22], static_cast<Uint32>(height));
    PixmetPutLE16(&header[26], 1);
    PixmetPutLE16(&header[28], fileBits);
    PixmetPutLE32(&header[30], compression);
    PixmetPutLE32(&header[34], static_cast<Uint32>(dataSize));
    const double perMetre = info->resolution * 39.370079 + 0.5;
    // A NaN fails both comparisons and becomes 0, like a negative or oversized value; converting
    // those directly would be undefined.
    const Uint32 resolution =
        perMetre >= 0 && perMetre < 4294967295.0 ? static_cast<Uint32>(perMetre) : 0;
    PixmetPutLE32(&header[38], resolution);
    PixmetPutLE32(&header[42], resolution);
    PixmetPutLE32(&header[46], paletteCount);
    if (headerSize == 108 || maskBytes)
    {
        for (int c = 0; c < 3; ++c)
            PixmetPutLE32(&header[54 + 4 * c], layout.masks[c]);
        // Offsets 66 and 70 exist just in the 108-byte header; with 12 mask bytes the buffer ends
        // at 66.
        if (headerSize == 108)
        {
            PixmetPutLE32(&header[66], layout.masks[3]);
            PixmetPutLE32(&header[70], 1);
        }
    }
    int written = PixmetStreamWrite(file->stream, header.data(), static_cast<int>(header.size()));
    if (written != static_cast<int>(header.size()))
        return 0;
    if (paletteCount)
    {
        Uint8 palette[256 * 4];
        for (Uint32 i = 0; i < paletteCount; ++i)
        {
            const Uint32 entry = info->palette[i];
            palette[i * 4] = static_cast<Uint8>(entry);
            palette[i * 4 + 1] = static_cast<Uint8>(entry >> 8);
            palette[i * 4 + 2] = static_cast<Uint8>(entry >> 16);
            // Without alpha the fourth byte is 255, so that _Info finds the table opaque and
            // reports no alpha bits when the file is read back.
            palette[i * 4 + 3] = info->alphaBits == 0 ? 255 : static_cast<Uint8>(entry >> 24);
        }
        const int bytes = static_cast<int>(paletteCount * 4);
        written = PixmetStreamWrite(file->stream, palette, bytes);
        if (written != bytes)
            return 0;
    }
    // This pass must encode exactly as the first did, with the same row order, layout and
    // compression, or the sizes already written would not match the data.
    for (Sint64 y = height - 1; y >= 0; --y)
    {
        const Uint8* source = base + y * pitch;
        if (compression == 1)
            _EncodeRunLengthRow(source, width, row);
        else
            _EncodeRow(*info, layout, fileBits, source, row);
        const int bytes = static_cast<int>(row.size());
        written = PixmetStreamWrite(file->stream, row.data(), bytes);
        if (written != bytes)
            return 0;
    }
    return written;
}

} // namespace
} // namespace PixmetBMP

// The entries are positional, reading operations first and then writing ones. The codec hangs no
// state on the open file, so the plain open and close functions suffice.
const PixmetCodec kPixmetBMPRow = {PixmetBMP::_About,    PixmetBMP::_Probe, PixmetBMP::_Open,
                                   PixmetBMP::_Info,     PixmetBMP::_Read,  PixmetPlainClose,
                                   PixmetPlainOpenWrite, PixmetBMP::_Write, PixmetPlainClose};
