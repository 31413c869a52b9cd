// Turning images into shape-file entries and laying the entry table out as a file.

#include "image/pixmet/shape/PixmetShape.h"

#include "image/pixmet/blocks/PixmetBlocks.h"
#include "image/pixmet/lossy/PixmetLossy.h"
#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetLz.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The fixed texts at the start of the fillers before a chain and before a large image.
constexpr char kChainFiller[8] = {'V', 'a', 'r', 'n', 'h', 'o', 'l', 't'};
// Both markers are eight bytes with no terminator. _WriteFiller copies up to eight bytes of
// whichever it is given, so neither may become shorter.
constexpr char kImageFiller[8] = {'V', 'h', 'L', 'a', 'r', 'g', 'e', '!'};
// The metal bin attachment's description text.
constexpr char kMetalBinText[] = "Varnholt texture";
// One more than 0x7FFFFF, the largest link _LinkChain stores for a block. An image of this size
// cannot be stepped over by its own offset, so it has to be the last block of its chain.
constexpr Uint64 kLargeImage = 0x800000;

Uint64 _Round16(Uint64 value)
{
    // Adding 15 and clearing the low four bits rounds up: 16 stays 16 and 17 becomes 32.
    return (value + 15) & ~Uint64{15};
}

// Builders rely on the zero fill for header bytes they skip, text terminators and trailing
// padding. A size of zero or above 0x7FFFFFFF gives null, the same result as a failed allocation.
// The block is released with PixmetFree.
Uint8* _WriteAlloc(Uint64 bytes)
{
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return nullptr;
    auto* block = static_cast<Uint8*>(PixmetMalloc(static_cast<std::size_t>(bytes)));
    if (block)
        std::memset(block, 0, static_cast<std::size_t>(bytes));
    return block;
}

// Pointer and size are cleared together, so a second call does nothing. _MergeLevels later
// recognises emptied entries by these zero sizes.
void _WriteFree(Uint8*& block, Uint32& size)
{
    if (block)
        PixmetFree(block);
    block = nullptr;
    size = 0;
}

bool _IsPowerOfTwo(Sint32 value)
{
    // Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero would pass that test, hence the check for a positive value first.
    return value > 0 && (value & (value - 1)) == 0;
}

bool _IsExtended(const PixmetImageInfo& info)
{
    // This must hold before the info may be cast to PixmetShapeInfoExt. The tag's low byte is
    // ignored, while the size has to match exactly.
    return (info.tag >> 8) == (kPixmetTagShape >> 8) && info.size == kPixmetShapeInfoSize;
}

std::size_t _TextLength(const char* text, std::size_t room)
{
    // A text may fill its whole field without a terminator, so the search stops at the field's
    // end.
    return strnlen(text, room);
}

// 32-bit pixels (bytes blue, green, red, alpha) of the image, rows width x 4 apart, padded to
// padW x padH by repeating the last column and row.
std::vector<Uint8> _Argb32(const PixmetImageInfo& info, const Uint8* pixels, Sint64 pitch,
                           Uint32 padW, Uint32 padH)
{
    // Both sizes must be at least 1, because w - 1 and h - 1 below would wrap for zero.
    // PixmetShapeAddImage ensures this through hasPixels.
    const Uint32 w = static_cast<Uint32>(info.width);
    const Uint32 h = static_cast<Uint32>(info.height);
    std::vector<Uint8> out(std::size_t{padW} * padH * 4, 0);
    for (Uint32 y = 0; y < padH; ++y)
        for (Uint32 x = 0; x < padW; ++x)
        {
            // Clamping does the padding: with a width of 5 padded to 8, columns 5, 6 and 7 all
            // read column 4.
            const Uint32 sx = std::min(x, w - 1);
            const Uint32 sy = std::min(y, h - 1);
            const Uint8* row = pixels + sy * pitch;
            Uint32 word;
            if (info.bitsPerPixel == 8)
            {
                // An index past the palette's end becomes opaque black instead of reading beyond
                // the valid colours.
                const Uint8 index = row[sx];
                word = index < info.paletteCount ? info.palette[index] : 0xFF000000u;
            }
            else
                word = PixmetGetPixel(row, sx);
            PixmetPutPixel(out.data() + (std::size_t{y} * padW) * 4, x, word);
        }
    return out;
}

// The special encodings wanted for one image. PixmetShapeAddImage sets the two alpha choices from
// the channel widths; the block fields are filled in by _BuildImageRecord on its own copy.
struct sRequest
{
    bool blocks = false;
    int blockKind = 0; // 1 colour, 3 explicit alpha, 5 interpolated alpha
    bool alphaOnly = false;
    bool intensityAlpha = false;
};

// Compresses the padded pixels into destination and returns the payload length. w4 and h4 must be
// multiples of four and match the size of argb. The compressor's output starts with an 8-byte
// header, which stays for a block stream and is removed for the plain block codes.
Uint32 _EncodeBlocks(const PixmetImageInfo& info, const std::vector<Uint8>& argb, Uint32 w4,
                     Uint32 h4, Uint8* destination, bool stripHeader)
{
    // Each 4 x 4 block's sixteen pixels together, blocks in row order.
    std::vector<Uint8> laid(argb.size(), 0);
    // With w4 = 8, the first block takes pixels 0-3, 8-11, 16-19 and 24-27, and the second starts
    // at pixel 4.
    std::size_t at = 0;
    for (Uint32 by = 0; by < h4; by += 4)
        for (Uint32 bx = 0; bx < w4; bx += 4)
            for (Uint32 j = 0; j < 4; ++j)
                for (Uint32 i = 0; i < 4; ++i, at += 4)
                    std::memcpy(laid.data() + at, argb.data() + ((std::size_t{by} + j) * w4 + bx + i) * 4, 4);
    // The alpha width picks the mode: 0 sets no option, 1 is one-bit, 2 and 3 are interpolated,
    // and 4 or more is explicit. _BuildImageRecord splits blockKind at the same widths, so the two
    // must change together or the record's code would not match its blocks.
    Uint32 options = 0;
    if (info.alphaBits == 1)
        options = kPixmetBlockOneBitAlpha;
    else if (info.alphaBits == 2 || info.alphaBits == 3)
        options = kPixmetBlockInterpolatedAlpha;
    else if (info.alphaBits > 1)
        options = kPixmetBlockExplicitAlpha;
    const Uint32 bytes = static_cast<Uint32>(laid.size());
    // The fast compressor makes colour blocks only: alpha blocks come from the quality one.
    const bool fast = info.packed == static_cast<Sint32>(kPixmetShapePackedBlocksFast) &&
                      !(options & (kPixmetBlockInterpolatedAlpha | kPixmetBlockExplicitAlpha));
    Uint32 length = fast ? PixmetBlockCompressFast(destination, laid.data(), bytes, &options)
                         : PixmetBlockCompress(destination, laid.data(), bytes, &options);
    length = static_cast<Uint32>(_Round16(length));
    // The header states the image's own size and not the padded one, at two bytes per pixel and
    // with the high byte first. For 64 x 32 that is 4096, stored as 0, 16, 0. The width follows in
    // bytes 6 and 7 in the same order.
    const Uint32 stated = static_cast<Uint32>(info.width) * 2 * static_cast<Uint32>(info.height);
    destination[2] = static_cast<Uint8>(stated >> 16);
    destination[3] = static_cast<Uint8>(stated >> 8);
    destination[4] = static_cast<Uint8>(stated);
    destination[6] = static_cast<Uint8>(info.width >> 8);
    destination[7] = static_cast<Uint8>(info.width);
    // The blocks slide down over the header. The last eight bytes would otherwise repeat the end
    // of the data, so they are zeroed and taken off the length.
    if (stripHeader && length >= 8)
    {
        std::memmove(destination, destination + 8, length - 8);
        std::memset(destination + length - 8, 0, 8);
        length -= 8;
    }
    return length;
}

// Writes the 16-byte header and the payload, and returns the bytes used, rounded up to 16. The
// record must arrive zeroed. Most of the encoders here are not told the room, so the estimate in
// PixmetShapeAddImage has to cover them. The payload is tried as blocks, then lossy, then one of
// two subsampled layouts, and otherwise plain pixels; LZ may then be applied to a payload that is
// not yet packed.
Uint32 _BuildImageRecord(Uint8* record, std::size_t room, const PixmetImageInfo& info,
                         Uint32 depth, const Uint8* pixels, Sint64 pitch, const sRequest& asked)
{
    sRequest request = asked;
    const Uint32 flags = static_cast<Uint32>(info.variant);
    const Sint32 packed = info.packed;
    const Sint32 a = info.alphaBits;
    const Sint32 r = info.redBits;
    const Sint32 g = info.greenBits;
    const Sint32 b = info.blueBits;
    const Uint32 w = static_cast<Uint32>(info.width);
    const Uint32 h = static_cast<Uint32>(info.height);
    // Indexed images and the two alpha encodings are kept out of block compression even when the
    // packing asks for it.
    if ((packed == 3 || packed == 5) && depth > 8 && info.bitsPerPixel > 8 &&
        !request.intensityAlpha && !request.alphaOnly)
    {
        request.blocks = true;
        // Alpha widths 0 and 1 give kind 1, widths 2 and 3 give kind 5, and wider alpha gives kind
        // 3.
        request.blockKind = a < 2 ? 1 : a < 4 ? 5 : 3;
        depth = 16;
    }
    const bool lossy = packed == static_cast<Sint32>(kPixmetShapePackedLossy) && depth > 8;
    if (lossy)
    {
        // The later tests win: 5-6-5 or more than five bits of red gives 24, and more than one
        // alpha bit gives 32 whatever the colours. The depth also matters if the encoder fails,
        // because the code derived from it is then used for plain pixels.
        depth = 16;
        if (r > 5 || g > 5)
            depth = 24;
        if (a > 1)
            depth = 32;
    }
    Uint32 code;
    switch (depth)
    {
    case 8:
        code = 0x7B;
        break;
    case 15:
    case 16:
        // The order of these tests matters. Four or more alpha bits win first, then the exact
        // 2-8-2 and 4-8-4 patterns, which select the subsampled layouts. After those, 5-5-5 gives
        // 0x7E, 6-5-5 gives 0x67 and 5-6-5 falls through to 0x78.
        if (a >= 4 && !request.blocks)
            code = 0x6D;
        else if (a == 0 && r == 2 && g == 8 && b == 2)
            code = 0x6C;
        else if (a == 0 && r == 4 && g == 8 && b == 4)
            code = 0x68;
        else if (g < 6 && r < 6 && !request.blocks)
            code = 0x7E;
        else if (g < 6 && r >= 6 && !request.blocks)
            code = 0x67;
        else
            code = 0x78;
        break;
    case 24:
        code = a >= 6 && (flags & kPixmetShapeAlternate) ? 0x66 : 0x7F;
        break;
    case 32:
        code = a < 3 && (flags & kPixmetShapeAlternate) ? 0x6A : 0x7D;
        break;
    default:
        code = 0x79;
        break;
    }
    // These two override whatever the depth chose. PixmetShapeAddImage sets at most one of them.
    if (request.intensityAlpha)
        code = 0x65;
    if (request.alphaOnly)
        code = 0x64;
    // Blocks are stored in one of two ways: as a stream that keeps its 8-byte header and the
    // depth's code with the top bit set, or without the header under a block code of their own.
    const bool streamPayload = request.blocks && (flags & kPixmetShapeBlockStream);
    if (request.blocks && !streamPayload)
        code = request.blockKind == 1 ? 0x60 : request.blockKind == 3 ? 0x61 : 0x62;
    // Swizzling needs both sides to be powers of two. For any other size the request is dropped
    // without an error and the rows stay linear.
    const bool swizzle = (flags & kPixmetShapeSwizzle) && _IsPowerOfTwo(info.width) &&
                         _IsPowerOfTwo(info.height) && depth != 24 && depth != 4 &&
                         code != 0x68 && !request.blocks;
    // The low twelve bits hold the x position and the bits above them carry flags, so the position
    // is masked first. Position 5 with the first flag gives 0x8005; a negative position keeps its
    // low twelve bits.
    Uint32 xWord = static_cast<Uint32>(info.positionX) & 0xFFF;
    if (flags & kPixmetShapeFreeFlag15)
        xWord |= 0x8000;
    if (flags & kPixmetShapeFreeFlag14)
        xWord |= 0x4000;
    if (swizzle)
        xWord |= kPixmetShapeSwizzled;
    record[0] = static_cast<Uint8>(code);
    PixmetShapeWriteInt(record + 4, w, 2);
    PixmetShapeWriteInt(record + 6, h, 2);
    PixmetShapeWriteInt(record + 8, static_cast<Uint32>(info.centreX), 2);
    PixmetShapeWriteInt(record + 10, static_cast<Uint32>(info.centreY), 2);
    PixmetShapeWriteInt(record + 12, xWord, 2);
    PixmetShapeWriteInt(record + 14, static_cast<Uint32>(info.positionY) & 0xFFF, 2);
    Uint8* data = record + 16;
    // The subtraction cannot wrap, because the caller's room is more than 1024 bytes.
    const std::size_t dataRoom = room - 16;
    const bool indexed = info.bitsPerPixel == 8;
    Uint64 size = 0;
    // Cleared once a payload has been written. While it stays true, the later stages still have to
    // produce one, which is how a failed lossy encode falls back.
    bool plain = true;
    if (request.blocks)
    {
        // Blocks cover 4 x 4 pixels, so both sides go up to a multiple of four: 5 becomes 8. The
        // record's header still states the unpadded size.
        const Uint32 w4 = (w + 3) / 4 * 4;
        const Uint32 h4 = (h + 3) / 4 * 4;
        size = _EncodeBlocks(info, _Argb32(info, pixels, pitch, w4, h4), w4, h4, data,
                             !streamPayload);
        // The top bit marks a packed payload. It also keeps the LZ step below from compressing the
        // stream again.
        if (streamPayload)
            record[0] = static_cast<Uint8>(code | 0x80);
        plain = false;
    }
    else if (lossy)
    {
        // The encoder reads whole macroblocks: it gets a copy padded to them.
        const Uint32 w16 = (w + 15) / 16 * 16;
        const Uint32 h16 = (h + 15) / 16 * 16;
        const std::vector<Uint8> padded = _Argb32(info, pixels, pitch, w16, h16);
        const Uint32 length = PixmetLossyEncodeImage(info, static_cast<Sint32>(w16 * 4),
                                                     padded.data(), data, dataRoom);
        // Zero means the encoder produced nothing usable. The data area is then wiped, so partial
        // output cannot show up in the padding, and the image is written by a stage below.
        if (length > 0)
        {
            record[0] = static_cast<Uint8>(code | 0x80);
            size = length;
            plain = false;
        }
        else
            std::memset(data, 0, dataRoom);
    }
    // A lossy image that failed to encode can also arrive here, since the code was chosen before
    // the attempt.
    if (plain && (code == 0x6C || code == 0x68))
    {
        const std::vector<Uint8> argb = _Argb32(info, pixels, pitch, w, h);
        size = code == 0x68 ? PixmetShapeEncodeYuv422(argb.data(), Sint64{w} * 4, w, h, data)
                            : PixmetShapeEncodeYuv420(argb.data(), Sint64{w} * 4, w, h, swizzle,
                                                      data);
        plain = false;
    }
    if (plain)
    {
        // Rows are packed with no gap between them, at the width the code needs and not at the
        // source's pitch. They are built in a separate buffer because swizzling reads one buffer
        // while writing the other.
        const Uint64 rowBytes = PixmetShapeRowBytes(w, PixmetShapeCodeBits(code));
        PixmetShapeEncodeInfo encode{r, g, b, info.palette, info.paletteCount};
        std::vector<Uint8> rows(static_cast<std::size_t>(rowBytes * h), 0);
        for (Uint32 y = 0; y < h; ++y)
            for (Uint32 x = 0; x < w; ++x)
                PixmetShapeEncodePixel(code, pixels + y * pitch, indexed, x, encode,
                                       rows.data() + y * rowBytes);
        // The pixel size is passed in bytes, so a 16-bit code gives 2. The lower limit of 1 stops
        // a code of fewer than eight bits from giving 0.
        if (swizzle)
            PixmetShapeSwizzle(data, rows.data(), w, h,
                               std::max<Uint32>(1, PixmetShapeCodeBits(code) / 8));
        else
            std::memcpy(data, rows.data(), rows.size());
        size = rows.size();
    }
    // Block payloads without a header also qualify, because their code has the top bit clear.
    // Streams and lossy data are already packed and are left alone.
    if (packed == static_cast<Sint32>(kPixmetShapePackedLz) && !(record[0] & 0x80) && size > 0)
    {
        std::vector<Uint8> compressed(static_cast<std::size_t>(size * 6 / 5 + 1024));
        const Uint32 length = PixmetLzCompress(compressed.data(), data, static_cast<Uint32>(size));
        // The rounded length is compared, since that is what takes up space: 4096 bytes compressed
        // to 4090 still round to 4096, so the plain form stays.
        if (length > 0 && _Round16(length) < size)
        {
            // Clearing the old pixels first leaves zeros between the end of the compressed data
            // and the end of the rounded record.
            std::memset(data, 0, static_cast<std::size_t>(size));
            std::memcpy(data, compressed.data(), length);
            record[0] = static_cast<Uint8>(record[0] | 0x80);
            size = length;
        }
    }
    // The header is counted before rounding, so 100 bytes of payload give 116 and then 128.
    return static_cast<Uint32>(_Round16(16 + size));
}

// The text starts at offset at, and the block's zero fill supplies its terminator. With at = 8 the
// length including the terminator is stored at offset 4; with at = 4 there is no room for one. For
// example, five characters at offset 8 need 14 bytes, so the block takes 16 and states 6.
Uint8* _TextBlock(Uint8 code, const char* text, std::size_t length, Uint32 at, Uint32& size)
{
    size = static_cast<Uint32>(_Round16(at + length + 1));
    Uint8* block = _WriteAlloc(size);
    if (!block)
    {
        // The size goes straight into the entry, so it must return to zero when there is no block.
        size = 0;
        return nullptr;
    }
    block[0] = code;
    if (at == 8)
        PixmetShapeWriteInt(block + 4, static_cast<Uint32>(length + 1), 4);
    std::memcpy(block + at, text, length);
    return block;
}

// Leaves the entry without a palette when there are no colours or no memory. The caller's result
// does not reflect either case.
void _BuildPalette(PixmetShapeEntry& entry, const PixmetImageInfo& info, Uint32 flags)
{
    const Sint32 count = std::min(info.paletteCount, 256);
    if (count <= 0)
        return;
    const Uint32 code = flags & kPixmetShapeAlternate
                            ? PixmetShapeChoosePaletteCodeAlt(info.alphaBits, info.redBits,
                                                              info.greenBits, info.blueBits)
                            : PixmetShapeChoosePaletteCode(info.alphaBits, info.redBits,
                                                           info.greenBits, info.blueBits);
    const Uint32 entryBytes = code == 0x2D || code == 0x29   ? 2
                              : code == 0x22 || code == 0x24 ? 3
                                                             : 4;
    // For 256 colours of three bytes this is 16 + 768 = 784, already a multiple of 16.
    const Uint32 size = static_cast<Uint32>(_Round16(16 + Uint64(count) * entryBytes));
    Uint8* block = _WriteAlloc(size);
    if (!block)
        return;
    block[0] = static_cast<Uint8>(code);
    PixmetShapeWriteInt(block + 4, static_cast<Uint32>(count), 2);
    PixmetShapeWriteInt(block + 6, 1, 2);
    PixmetShapeWriteInt(block + 8, static_cast<Uint32>(count), 2);
    for (Sint32 i = 0; i < count; ++i)
        PixmetShapeEncodePaletteEntry(code, info.palette[i], block + 16 + i * entryBytes);
    entry.palette = block;
    entry.paletteSize = size;
}

} // namespace

// The length selects the mode. A non-zero length checks the start of a name that need not be
// terminated, looking at four characters at most, which suits the fixed names in entries. Zero
// means a terminated string and also accepts the mark further in, after an underscore. So
// "wood_mm2" passes with length 0 but not with length 4.
bool PixmetShapeIsMipName(const char* name, std::size_t length)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!name)
        return false;
    const std::size_t available = length == 0 ? std::strlen(name) : std::min<std::size_t>(length, 4);
    if (available >= 3 && name[0] == 'm' && name[1] == 'm' && isDigit(name[2]))
        return true;
    if (length != 0)
        return false;
    for (std::size_t i = 0; i + 3 < available; ++i)
        if (name[i] == '_' && name[i + 1] == 'm' && name[i + 2] == 'm' && isDigit(name[i + 3]))
            return true;
    return false;
}

// Fills one entry with the image and its attachments. The entry must be empty beforehand, as its
// pointers are overwritten without being freed. The result is 0 for bad arguments, or when an
// image was wanted but had no usable pixels or no memory; in the latter cases the attachments are
// still built. A failed attachment does not change the result.
int PixmetShapeAddImage(PixmetShapeEntryTable* table, const PixmetImageInfo* info,
                        const void* pixelsIn, int pitch, Uint32 index, int, int)
{
    if (!table || !info || index >= table->count)
        return 0;
    PixmetShapeEntry& entry = table->Entries()[index];
    const auto* pixels = static_cast<const Uint8*>(pixelsIn);
    const Uint32 flags = static_cast<Uint32>(info->variant);
    const Sint32 source = info->sourceDepth;
    // Rounds the source depth up to the next supported one: 12 becomes 15 and 17 becomes 24.
    Uint32 depth = source <= 4 ? 4 : source <= 8 ? 8 : source <= 15 ? 15 : source <= 16 ? 16
                                                                     : source <= 24 ? 24 : 32;
    sRequest request;
    const Sint32 a = info->alphaBits;
    const Sint32 r = info->redBits;
    const Sint32 g = info->greenBits;
    const Sint32 b = info->blueBits;
    if (info->packed < 3 && a > 4)
    {
        // With more than four alpha bits, one colour channel wider than four and the other two
        // empty, the image is stored as 16-bit intensity and alpha; widths 8, 8, 0, 0 are such a
        // case. With all three colours empty, only alpha is stored, at 8 bits.
        const int wide = (r > 4) + (g > 4) + (b > 4);
        const int zero = (r == 0) + (g == 0) + (b == 0);
        if (wide == 1 && zero == 2)
        {
            depth = 16;
            request.intensityAlpha = true;
        }
        else if (zero == 3)
        {
            depth = 8;
            request.alphaOnly = true;
        }
    }
    if (a == 0 && r == 2 && g == 8 && b == 2)
        depth = 16;
    const bool blockAsked = (info->packed == 3 || info->packed == 5) && info->bitsPerPixel > 8;
    // This also lifts a low source depth over the depth > 8 test in _BuildImageRecord, which would
    // otherwise refuse the blocks.
    if (blockAsked)
        depth = 16;
    // The header has two bytes for each side, so 0xFFFF is the largest size it can state. Zero
    // sizes are excluded because the padding code needs a last row and column.
    const bool hasPixels = pixels && info->width > 0 && info->height > 0 &&
                           info->width <= 0xFFFF && info->height <= 0xFFFF;
    int result = 1;
    // With the image switched off, missing pixels are no failure and the result stays 1.
    if (!(flags & kPixmetShapeNoImage))
    {
        Uint64 w = static_cast<Uint64>(std::max(info->width, 0));
        Uint64 h = static_cast<Uint64>(std::max(info->height, 0));
        // The 4-8-4 layout works on pairs of pixels, so an odd width needs room for one more
        // column.
        if (a == 0 && r == 4 && g == 8 && b == 4)
            w = (w + 1) / 2 * 2;
        if (blockAsked)
        {
            w = (w + 3) / 4 * 4;
            h = (h + 3) / 4 * 4;
        }
        Uint64 n = h * PixmetShapeRowBytes(w, depth);
        if (info->packed == static_cast<Sint32>(kPixmetShapePackedLossy))
            n = 4 * n + 1024;
        else if (info->packed == 2 || info->packed == 3 || info->packed == 5)
            n = n * 6 / 5 + 1024;
        // Room for the 16-byte header, and for 32-bit pixels whatever the depth.
        n = std::max(n, h * w * 4 + 1024);
        // Adds between 16 and 31 bytes and ends on a multiple of 16, so the record's header fits
        // on top of the payload estimate: 1025 becomes 1056.
        const Uint64 room = (n + 31) & ~Uint64{15};
        Uint8* record = hasPixels ? _WriteAlloc(room) : nullptr;
        if (!record)
            result = 0;
        else
        {
            entry.image = record;
            // This is the part of the record in use, usually less than the room that was
            // allocated.
            entry.imageSize = _BuildImageRecord(record, static_cast<std::size_t>(room), *info,
                                                depth, pixels, pitch, request);
        }
    }
    // A block-compressed image holds its own colours, so no palette is built for it.
    if (!(flags & kPixmetShapeNoPalette) && !blockAsked)
        _BuildPalette(entry, *info, flags);
    Uint32 metalFlags = 0;
    // Gathers flags that lie scattered in the variant into eight adjacent bits, in table order:
    // 0x10000 becomes 1, 0x200000 becomes 16 and 0x4000000 becomes 128.
    static constexpr Uint32 kMetalFlags[8] = {0x10000,  0x20000,   0x40000,   0x80000,
                                              0x200000, 0x1000000, 0x2000000, 0x4000000};
    for (int bit = 0; bit < 8; ++bit)
        if (flags & kMetalFlags[bit])
            metalFlags |= 1u << bit;
    if (metalFlags)
    {
        // The fifth table flag asks for the description. It adds a 64-byte text area after the
        // 16-byte header, which makes 80.
        const bool described = (metalFlags & 16) != 0;
        const Uint32 size = described ? 80 : 16;
        entry.metalBin = _WriteAlloc(size);
        if (entry.metalBin)
        {
            entry.metalBinSize = size;
            entry.metalBin[0] = 0x69;
            PixmetShapeWriteInt(entry.metalBin + 4, described ? 64 : 0, 2);
            PixmetShapeWriteInt(entry.metalBin + 6, metalFlags, 2);
            if (described)
                std::memcpy(entry.metalBin + 16, kMetalBinText, sizeof(kMetalBinText));
        }
    }
    // Pairs past the first 1024 are dropped, and a zero or negative count gives no block. Three
    // pairs need 8 + 24 = 32 bytes.
    const Sint32 pairs = std::min(info->pairCount, 1024);
    if (pairs > 0 && !(flags & kPixmetShapeNoPairs))
    {
        const Uint32 size = static_cast<Uint32>(_Round16(8 + Uint64(pairs) * 8));
        entry.pairs = _WriteAlloc(size);
        if (entry.pairs)
        {
            entry.pairsSize = size;
            entry.pairs[0] = 0x7C;
            PixmetShapeWriteInt(entry.pairs + 4, static_cast<Uint32>(pairs), 4);
            for (Sint32 i = 0; i < pairs; ++i)
            {
                PixmetShapeWriteInt(entry.pairs + 8 + i * 8, static_cast<Uint32>(info->pairs[i][0]), 4);
                PixmetShapeWriteInt(entry.pairs + 12 + i * 8, static_cast<Uint32>(info->pairs[i][1]), 4);
            }
        }
    }
    if (_IsExtended(*info) && !(flags & kPixmetShapeNoQuads))
    {
        const auto& ext = *reinterpret_cast<const PixmetShapeInfoExt*>(info);
        const Sint32 quads = std::min(ext.quadCount, 32);
        if (quads > 0)
        {
            const Uint32 size = static_cast<Uint32>(_Round16(8 + Uint64(quads) * 8));
            entry.quads = _WriteAlloc(size);
            if (entry.quads)
            {
                entry.quadsSize = size;
                entry.quads[0] = 0x6E;
                PixmetShapeWriteInt(entry.quads + 4, static_cast<Uint32>(quads), 4);
                for (Sint32 i = 0; i < quads; ++i)
                    for (int k = 0; k < 4; ++k)
                        entry.quads[8 + i * 4 + k] = static_cast<Uint8>(ext.quads[i][k]);
            }
        }
    }
    const char* longName = info->name;
    const std::size_t longLength = _TextLength(longName, kPixmetShapeLongNameRoom);
    if (longLength > 0 && !(flags & kPixmetShapeNoLongName))
        entry.longName = _TextBlock(0x70, longName, longLength, 4, entry.longNameSize);
    // The comment lies in the same buffer as the long name, at a fixed distance, so each text is
    // measured against its own room.
    const char* comment = info->name + kPixmetShapeCommentAt;
    const std::size_t commentLength = _TextLength(comment, kPixmetShapeCommentRoom);
    if (commentLength > 0 && !(flags & kPixmetShapeNoComment))
        entry.comment = _TextBlock(0x6F, comment, commentLength, 8, entry.commentSize);
    // Shorter names stay padded with spaces, because the directory stores exactly four characters.
    char name[4] = {' ', ' ', ' ', ' '};
    if (longLength == 0)
    {
        // An unnamed image is named after its index in four digits: 12 gives "0012". The names
        // repeat after 10000 entries.
        name[0] = static_cast<char>('0' + index / 1000 % 10);
        name[1] = static_cast<char>('0' + index / 100 % 10);
        name[2] = static_cast<char>('0' + index / 10 % 10);
        name[3] = static_cast<char>('0' + index % 10);
    }
    else
    {
        std::size_t start = 0;
        // The name is copied to a string first because the search needs a terminator. Starting at
        // the level mark turns "stone_mm2" into "mm2 ", which _MergeLevels can recognise from the
        // four characters alone.
        if (PixmetShapeIsMipName(std::string(longName, longLength).c_str(), 0))
            for (std::size_t i = 0; i + 2 < longLength; ++i)
                if (longName[i] == 'm' && longName[i + 1] == 'm' && longName[i + 2] >= '0' &&
                    longName[i + 2] <= '9')
                {
                    start = i;
                    break;
                }
        for (std::size_t i = 0; i < 4 && start + i < longLength; ++i)
            name[i] = longName[start + i];
    }
    std::memcpy(entry.name, name, 4);
    // A long name of up to four characters gives '!' and the last three characters of the first
    // name, so "0012" gives "!012". A longer one gives its fifth to eighth characters, padded with
    // spaces.
    char second[4] = {'!', name[1], name[2], name[3]};
    if (longLength > 4)
        for (std::size_t i = 0; i < 4; ++i)
            second[i] = 4 + i < longLength ? longName[4 + i] : ' ';
    std::memcpy(entry.secondName, second, 4);
    entry.flags = flags;
    // Zero means the entry sets no alignment of its own. Otherwise the value less one is stored,
    // so 128 becomes the mask 127, the form PixmetShapeWriteFile works with.
    entry.alignment = 0;
    if (_IsExtended(*info))
    {
        const auto& ext = *reinterpret_cast<const PixmetShapeInfoExt*>(info);
        if (ext.alignment != 0)
            entry.alignment = static_cast<Uint32>(ext.alignment) - 1;
    }
    return result;
}

namespace
{

// The plain pixel data of a record's first level: an LZ payload is unpacked, a block stream
// payload's header dropped when asked.
bool _LevelData(const PixmetShapeEntry& entry, bool keepStreamHeader, std::vector<Uint8>& out,
                Uint32& codeOut)
{
    const Uint8* record = entry.image;
    if (!record || entry.imageSize < 16)
        return false;
    const Uint32 kind = PixmetShapePayloadKind(record, entry.imageSize);
    const Uint32 code = record[0];
    const Uint32 w = PixmetShapeReadInt(record + 4, 2);
    const Uint32 h = PixmetShapeReadInt(record + 6, 2);
    codeOut = code;
    // A lossy payload has no plain level data to append, so the merge stops at such an entry.
    if ((code & 0x80) && kind == kPixmetShapePackedLossy)
        return false;
    if ((code & 0x80) && kind == kPixmetShapePackedLz)
    {
        // The unpacked size is worked out from the code and dimensions. The buffer starts zeroed,
        // so a payload that unpacks short leaves zeros at its end.
        const Uint64 plain = PixmetShapeLevelBytes(code, PixmetShapeBlockBitsOf(record, entry.imageSize), w, h);
        out.assign(static_cast<std::size_t>(plain), 0);
        PixmetLzDecompress(out.data(), out.size(), record + 16, entry.imageSize - 16, nullptr);
        // The data is now unpacked, so the code handed back must lose its top bit.
        codeOut = code & 0x7F;
        return true;
    }
    const Uint32 blockBits = PixmetShapeBlockBitsOf(record, entry.imageSize);
    const Uint32 header = (code & 0x80) && kind == kPixmetShapePackedBlocks ? 8 : 0;
    const Uint64 bytes = PixmetShapeLevelBytes(code, blockBits, w, h);
    const Uint64 skip = keepStreamHeader ? 0 : header;
    // Takes no more than the record holds. For a stream whose header is dropped, both limits
    // shrink by the same eight bytes.
    const Uint64 take = std::min<Uint64>(bytes + header - skip, entry.imageSize - 16 - skip);
    out.assign(record + 16 + skip, record + 16 + skip + take);
    if (keepStreamHeader)
        out.resize(static_cast<std::size_t>(header + bytes), 0);
    return true;
}

// Name and flags stay in place. An entry emptied this way is removed by the compaction at the end
// of _MergeLevels.
void _FreeEntryBlocks(PixmetShapeEntry& entry)
{
    _WriteFree(entry.image, entry.imageSize);
    _WriteFree(entry.palette, entry.paletteSize);
    _WriteFree(entry.pairs, entry.pairsSize);
    _WriteFree(entry.comment, entry.commentSize);
    _WriteFree(entry.longName, entry.longNameSize);
    _WriteFree(entry.quads, entry.quadsSize);
    _WriteFree(entry.extra, entry.extraSize);
    _WriteFree(entry.metalBin, entry.metalBinSize);
}

// Folds each run of level-named entries into the record of the entry before it, then closes the
// gaps in the table. levelAlignment is a mask, so 127 places each level on a 128-byte step.
void _MergeLevels(PixmetShapeEntryTable* table, Uint32 levelAlignment)
{
    PixmetShapeEntry* entries = table->Entries();
    const Uint64 step = Uint64{levelAlignment} + 1;
    for (Uint32 i = 0; i < table->count;)
    {
        Uint32 j = i + 1;
        while (j < table->count && PixmetShapeIsMipName(entries[j].name, 4))
            ++j;
        // At most 15 levels: a level field of 15 means one level.
        const Uint32 last = std::min(j, i + 15);
        PixmetShapeEntry& base = entries[i];
        std::vector<Uint8> data;
        Uint32 code = 0;
        // A base without an image, or with a lossy one, leaves its whole run as separate entries.
        if (last > i + 1 && _LevelData(base, true, data, code))
        {
            // A block stream keeps its header in front of the levels, which are placed from
            // its end on, as the reader finds them.
            const std::size_t header =
                (code & 0x80) && PixmetShapePayloadKind(base.image, base.imageSize) ==
                                     kPixmetShapePackedBlocks
                    ? 8
                    : 0;
            Uint32 folded = 0;
            for (Uint32 k = i + 1; k < last; ++k, ++folded)
            {
                std::vector<Uint8> level;
                Uint32 levelCode = 0;
                // The levels must follow one another without a hole, so the first unreadable one
                // ends the run and the later ones keep their own entries.
                if (!_LevelData(entries[k], false, level, levelCode))
                    break;
                // The padding is measured from the end of the stream header. With a step of 16, a
                // header of 8 and 100 bytes of data, the size grows from 108 to 120.
                data.resize(header + static_cast<std::size_t>(
                                         (data.size() - header + step - 1) / step * step),
                            0);
                data.insert(data.end(), level.begin(), level.end());
                _FreeEntryBlocks(entries[k]);
            }
            const Uint32 size = static_cast<Uint32>(_Round16(16 + data.size()));
            Uint8* record = _WriteAlloc(size);
            if (record)
            {
                // Position, centre and dimensions come from the base. The code is replaced,
                // because an LZ base was unpacked for the merge and is stored plain from here on.
                std::memcpy(record, base.image, 16);
                record[0] = static_cast<Uint8>(code);
                std::memcpy(record + 16, data.data(), data.size());
                PixmetShapeSetLevelCount(record, folded);
                // A block stream also keeps the number of added levels in its own header, in the
                // upper half of one byte. The top bit of the header's first byte decides which
                // byte that is. The lower half must survive: 0x01 with three levels becomes 0x31.
                if ((code & 0x80) && PixmetShapePayloadKind(record, size) == kPixmetShapePackedBlocks)
                {
                    Uint8* flagsByte = record + 16 + (record[16] & 0x80 ? 6 : 5);
                    *flagsByte = static_cast<Uint8>((*flagsByte & 0x0F) | folded << 4);
                }
                _WriteFree(base.image, base.imageSize);
                base.image = record;
                base.imageSize = size;
            }
        }
        // Skips the whole run, including levels that were not folded, so none of them becomes the
        // base of another group.
        i = j;
    }
    // Entries that own nothing are dropped and the rest move up in their order. The move copies
    // the pointers, and the old copies end up past the new count.
    Uint32 kept = 0;
    for (Uint32 i = 0; i < table->count; ++i)
    {
        const PixmetShapeEntry& entry = entries[i];
        if (entry.imageSize || entry.paletteSize || entry.pairsSize || entry.commentSize ||
            entry.longNameSize || entry.quadsSize || entry.extraSize || entry.metalBinSize)
            entries[kept++] = entry;
    }
    table->count = kept;
}

// Turns level-by-level storage, where each level holds its six faces in turn, into face-by-face
// storage, where each face has all its levels together. The six faces are stacked in the image's
// height, hence h / 6 below. Each face is gathered in a buffer first because source and target
// ranges overlap.
void _CubeToFaceMajor(PixmetShapeEntryTable* table)
{
    PixmetShapeEntry* entries = table->Entries();
    for (Uint32 e = 0; e < table->count; ++e)
    {
        PixmetShapeEntry& entry = entries[e];
        if (!(entry.flags & kPixmetShapeCubeMap) || !entry.image)
            continue;
        Uint8* record = entry.image;
        const Uint32 levels = PixmetShapeLevelCount(record);
        // With a single level the faces already follow one another.
        if (levels <= 1)
            continue;
        const Uint32 code = record[0];
        const Uint32 blockBits = PixmetShapeBlockBitsOf(record, entry.imageSize);
        const Uint32 bits = blockBits ? blockBits : PixmetShapeCodeBits(code);
        const Uint32 header = 16 + ((code & 0x80) && blockBits && !PixmetShapeIsBlockCode(code) ? 8 : 0);
        std::vector<Uint8> faces(entry.imageSize - header, 0);
        const Uint32 width = PixmetShapeReadInt(record + 4, 2);
        const Uint32 height = PixmetShapeReadInt(record + 6, 2);
        Uint64 to = 0;
        bool whole = true;
        for (Uint32 face = 0; face < 6 && whole; ++face)
        {
            Uint32 w = width;
            Uint32 h = height;
            for (Uint32 level = 0; level < levels; ++level)
            {
                const Uint64 faceBytes = Uint64{w} * (h / 6) * bits / 8;
                const Uint64 from = PixmetShapeLevelOffset(code, blockBits, width, height, level) +
                                    face * faceBytes;
                // If any face would run past the payload, the rearranging is given up and the
                // record stays as it was, because the copy back happens only after all faces fit.
                if (from + faceBytes > faces.size() || to + faceBytes > faces.size())
                {
                    whole = false;
                    break;
                }
                std::memcpy(faces.data() + to, record + header + from, static_cast<std::size_t>(faceBytes));
                to += faceBytes;
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
        if (whole)
            std::memcpy(record + header, faces.data(), faces.size());
    }
}

// The palette is the first attachment behind the image in an ordinary chain, so the image's length
// decides where it starts. Records built or merged here are already multiples of 16; this handles
// other lengths. If memory runs out, the image stays unpadded.
void _PadImages(PixmetShapeEntryTable* table)
{
    PixmetShapeEntry* entries = table->Entries();
    for (Uint32 e = 0; e < table->count; ++e)
    {
        PixmetShapeEntry& entry = entries[e];
        if (!entry.image || !entry.palette || entry.imageSize % 16 == 0)
            continue;
        const Uint32 size = static_cast<Uint32>(_Round16(entry.imageSize));
        Uint8* padded = _WriteAlloc(size);
        if (!padded)
            continue;
        std::memcpy(padded, entry.image, entry.imageSize);
        PixmetFree(entry.image);
        entry.image = padded;
        entry.imageSize = size;
    }
}

// One entry's blocks in file order. The pointers still belong to the entry, so a chain must not
// outlive it or free them.
struct sChain
{
    std::vector<std::pair<Uint8*, Uint32>> blocks;
    Uint32 filler = 0;
    bool large = false;
};

std::vector<std::pair<Uint8*, Uint32>> _Attachments(PixmetShapeEntry& entry)
{
    std::vector<std::pair<Uint8*, Uint32>> out;
    // This list fixes the order of the attachments in the file. Blocks without data are left out.
    for (auto block : {std::pair{entry.palette, entry.paletteSize},
                       std::pair{entry.metalBin, entry.metalBinSize},
                       std::pair{entry.pairs, entry.pairsSize},
                       std::pair{entry.quads, entry.quadsSize},
                       std::pair{entry.longName, entry.longNameSize},
                       std::pair{entry.comment, entry.commentSize},
                       std::pair{entry.extra, entry.extraSize}})
        if (block.first && block.second)
            out.push_back(block);
    return out;
}

// Puts one entry's blocks in order and stores in each the distance to the next. The image normally
// comes first; a very large one with attachments goes last, behind filler. Both alignments are
// masks, one less than a power of two.
sChain _LinkChain(PixmetShapeEntry& entry, Uint32 alignment, Uint32 compressedAlignment)
{
    sChain chain;
    std::vector<std::pair<Uint8*, Uint32>> others = _Attachments(entry);
    const bool hasImage = entry.image && entry.imageSize;
    chain.large = hasImage && entry.imageSize >= kLargeImage && !others.empty();
    if (chain.large)
    {
        Uint64 sum = 0;
        for (const auto& block : others)
            sum += block.second;
        const bool packed = (entry.image[0] & 0x80) != 0;
        const Uint64 filler =
            packed ? ((sum + 8 + compressedAlignment) & ~Uint64{compressedAlignment}) - sum - 8
                   : ((sum + alignment) & ~Uint64{alignment}) - sum;
        chain.filler = static_cast<Uint32>(filler);
        chain.blocks = others;
        // The last attachment's distance includes the filler, so that following it lands on the
        // image. For an unpacked image with 48 bytes of attachments and a mask of 127, the filler
        // is 80 and the image starts 128 bytes into the chain.
        for (std::size_t i = 0; i < others.size(); ++i)
            PixmetShapeSetNextOffset(others[i].first,
                                     static_cast<Sint32>(others[i].second +
                                                         (i + 1 == others.size() ? filler : 0)));
        chain.blocks.push_back({entry.image, entry.imageSize});
        // A distance of zero ends the chain.
        PixmetShapeSetNextOffset(entry.image, 0);
        return chain;
    }
    if (hasImage)
        chain.blocks.push_back({entry.image, entry.imageSize});
    chain.blocks.insert(chain.blocks.end(), others.begin(), others.end());
    // Blocks are written back to back, so each one's own size is the distance to the next.
    for (std::size_t i = 0; i < chain.blocks.size(); ++i)
        PixmetShapeSetNextOffset(chain.blocks[i].first,
                                 i + 1 == chain.blocks.size()
                                     ? 0
                                     : static_cast<Sint32>(std::min<Uint32>(chain.blocks[i].second, 0x7FFFFF)));
    return chain;
}

bool _Write(void* stream, const void* bytes, Uint64 count)
{
    // An empty write succeeds without touching the stream. A short write counts as failure, and so
    // does a count too large for an int.
    return count == 0 ||
           (count <= 0x7FFFFFFF &&
            PixmetStreamWrite(stream, bytes, static_cast<int>(count)) == static_cast<int>(count));
}

bool _WriteFiller(void* stream, Uint64 count, const char* marker)
{
    if (count == 0)
        return true;
    std::vector<Uint8> filler(static_cast<std::size_t>(count), 0);
    // Filler shorter than eight bytes gets only the beginning of the marker; the rest of a longer
    // one is zero.
    std::memcpy(filler.data(), marker, static_cast<std::size_t>(std::min<Uint64>(count, 8)));
    return _Write(stream, filler.data(), count);
}

} // namespace

// Writes the table as one file and returns 1 on success. Directory offsets count from the stream's
// start, so writing must begin at position zero, and the stream must allow seeking back. The table
// itself is changed: levels are merged, cube faces rearranged and links stored in the blocks.
int PixmetShapeWriteFile(void* stream, PixmetShapeEntryTable* table, int, int, int, Uint32,
                         Uint32 entryAlignment, Uint32, Uint32 levelAlignment, Uint32,
                         Uint32 compressedAlignment)
{
    if (!stream || !table)
        return 0;
    PixmetShapeEntry* entries = table->Entries();
    // The first entry's flags decide for the whole file: whether levels stay separate, whether
    // each entry has two names, and which version text the header gets.
    const Uint32 firstFlags = table->count ? entries[0].flags : 0;
    if (table->count && !(firstFlags & kPixmetShapeKeepLevels))
        _MergeLevels(table, levelAlignment);
    // Has to follow the merge, since there are no levels to rearrange until they share one record.
    _CubeToFaceMajor(table);
    _PadImages(table);
    const bool twoNames = (firstFlags & kPixmetShapeTwoNames) != 0;
    // Counted after the merge, which can shrink the table.
    const Uint32 directoryCount = table->count * (twoNames ? 2 : 1);
    std::vector<Uint8> directory(std::size_t{directoryCount} * 8, 0);
    Uint8 header[16] = {};
    // Zeros hold the place of the header and directory, whose contents are known only once every
    // chain has been placed.
    bool ok = _Write(stream, header, 16) && _Write(stream, directory.data(), directory.size());
    Uint64 p = 16 + directory.size();
    Uint32 alignment = entryAlignment;
    std::size_t slot = 0;
    for (Uint32 e = 0; e < table->count && ok; ++e)
    {
        PixmetShapeEntry& entry = entries[e];
        // An entry's own alignment also stays in force for the entries after it, until another one
        // sets its own.
        if (entry.alignment)
            alignment = entry.alignment;
        const sChain chain = _LinkChain(entry, alignment, compressedAlignment);
        const bool packed = entry.image && (entry.image[0] & 0x80);
        // It is the data behind the header that gets aligned, not the chain's start: 16 bytes in
        // for a plain record, 24 for a packed one. At p = 32 with a mask of 127, a plain record
        // gets 80 bytes of filler, starts at 112 and has its pixels at 128.
        const Uint64 filler = packed ? ((p + compressedAlignment + 24) & ~Uint64{compressedAlignment}) - p - 24
                                     : ((p + alignment + 16) & ~Uint64{alignment}) - p - 16;
        if (filler > 0)
        {
            ok = _WriteFiller(stream, filler, kChainFiller);
            p += filler;
        }
        if (twoNames)
        {
            // The second name takes the slot before the first. It points just past the image,
            // which is where the first attachment starts in an ordinary chain.
            std::memcpy(directory.data() + slot * 8, entry.secondName, 4);
            PixmetPutLE32(directory.data() + slot * 8 + 4, static_cast<Uint32>(p + entry.imageSize));
            ++slot;
        }
        std::memcpy(directory.data() + slot * 8, entry.name, 4);
        PixmetPutLE32(directory.data() + slot * 8 + 4, static_cast<Uint32>(p));
        ++slot;
        for (std::size_t i = 0; i < chain.blocks.size() && ok; ++i)
        {
            // The filler goes directly before the image, matching the distance that _LinkChain
            // stored in the attachment before it.
            if (chain.large && i + 1 == chain.blocks.size())
            {
                ok = _WriteFiller(stream, chain.filler, kImageFiller);
                p += chain.filler;
            }
            ok = ok && _Write(stream, chain.blocks[i].first, chain.blocks[i].second);
            p += chain.blocks[i].second;
        }
    }
    if (!ok)
        return 0;
    std::memcpy(header, "SHPI", 4);
    // The length is read after the last chain has been written, so it covers the whole file.
    PixmetPutLE32(header + 4, static_cast<Uint32>(PixmetStreamLength(stream)));
    // Counts directory slots, not entries: ten entries with two names each give 20.
    PixmetPutLE32(header + 8, directoryCount);
    std::memcpy(header + 12, firstFlags & kPixmetShapeAlternate ? "A354" : "P354", 4);
    // Goes back and overwrites the placeholders with data of exactly the same size, so the chains
    // behind them stay intact.
    return PixmetStreamSeek(stream, 0, 0) && _Write(stream, header, 16) &&
                   _Write(stream, directory.data(), directory.size())
               ? 1
               : 0;
}

void PixmetShapeFreeWritten(PixmetShapeEntryTable* table)
{
    // Writing leaves the remaining blocks with the table, so they are released here once the
    // caller has finished with it.
    PixmetShapeFreeEntries(table);
}
