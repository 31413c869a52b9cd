// The layout of shape files: block kinds, sizes, levels, palettes and the swizzled order.

#include "image/pixmet/shape/PixmetShape.h"

#include "image/pixmet/blocks/PixmetBlocks.h"
#include "image/pixmet/lossy/PixmetLossy.h"
#include "image/pixmet/PixmetLz.h"

#include <algorithm>
#include <cstring>

namespace
{

// Works out the layout of shape blocks: it sorts them by their code byte, reads and writes
// little-endian header fields, and computes row, level and whole-block sizes. PixmetShapeBlockSize
// draws on most of the rest, taking the kind from the code, the level count from the header and
// the packing from the payload, then adding up the parts. Bit 0x80 of a code is masked off where
// only the pixel layout matters and tested where packing matters. Nothing is kept between calls,
// and functions without a length argument rely on the caller to have the header bytes in memory.
Uint64 _FormatRound16(Uint64 value)
{
    // 17 becomes 32, while 0 and 16 stay as they are.
    return (value + 15) / 16 * 16;
}

} // namespace

// Returns a zeroed table with room for count entries behind its header, or null when count is
// above the limit or the allocation fails.
PixmetShapeEntryTable* PixmetShapeNewTable(Uint64 count)
{
    // The limit keeps the size computation small and lets count fit the 32-bit field below.
    if (count > 0x1000000)
        return nullptr;
    const std::size_t bytes = sizeof(PixmetShapeEntryTable) + count * sizeof(PixmetShapeEntry);
    auto* table = static_cast<PixmetShapeEntryTable*>(PixmetMalloc(bytes));
    if (!table)
        return nullptr;
    std::memset(table, 0, bytes);
    table->count = static_cast<Uint32>(count);
    return table;
}

// Goes from the highest byte down, so the bytes 34 12 with width 2 give 0x1234. Width may be 1 to
// 4, and the caller guarantees that many readable bytes.
Uint32 PixmetShapeReadInt(const Uint8* bytes, int width)
{
    Uint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Counterpart of PixmetShapeReadInt; bits of value above the given width are dropped.
void PixmetShapeWriteInt(Uint8* bytes, Uint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<Uint8>(value >> (8 * i));
}

int PixmetShapeKindOfCode(Uint32 code)
{
    // Bit 0x80 does not change the kind, so 0x82 is sorted like 0x02.
    code &= 0x7F;
    // The gaps in these ranges matter: 0x69, 0x6B, 0x6E, 0x6F, 0x70 and 0x7C are other kinds and
    // are picked up by the switch below.
    if ((code >= 0x01 && code <= 0x05) || (code >= 0x10 && code <= 0x16) ||
        (code >= 0x18 && code <= 0x1A) || code == 0x1C || code == 0x1E ||
        (code >= 0x40 && code <= 0x44) || (code >= 0x58 && code <= 0x5E) ||
        (code >= 0x60 && code <= 0x68) || code == 0x6A || code == 0x6C || code == 0x6D ||
        (code >= 0x78 && code <= 0x7B) || (code >= 0x7D && code <= 0x7F))
        return kPixmetShapeKindImage;
    if ((code >= 0x20 && code <= 0x24) || (code >= 0x27 && code <= 0x2A) ||
        (code >= 0x2C && code <= 0x2E) || (code >= 0x30 && code <= 0x33) || code == 0x38 ||
        code == 0x39)
        return kPixmetShapeKindPalette;
    switch (code)
    {
    case 0x7C:
        return kPixmetShapeKindPairs;
    case 0x6F:
        return kPixmetShapeKindComment;
    case 0x6E:
        return kPixmetShapeKindQuads;
    case 0x6B:
        return kPixmetShapeKindExtra;
    case 0x70:
        return kPixmetShapeKindLongName;
    case 0x69:
        return kPixmetShapeKindMetalBin;
    default:
        return kPixmetShapeKindNone;
    }
}

int PixmetShapeBlockKind(const Uint8* block)
{
    return block ? PixmetShapeKindOfCode(block[0]) : kPixmetShapeKindNone;
}

// The offset is a signed 24-bit number behind the code byte. The bytes F0 FF FF read as 0xFFFFF0,
// and subtracting 0x1000000 gives -16.
Sint32 PixmetShapeNextOffset(const Uint8* block)
{
    const Uint32 raw = PixmetShapeReadInt(block + 1, 3);
    return raw & 0x800000 ? static_cast<Sint32>(raw) - 0x1000000 : static_cast<Sint32>(raw);
}

void PixmetShapeSetNextOffset(Uint8* block, Sint32 next)
{
    // The mask keeps the low 24 bits, so -16 is stored as 0xFFFFF0 and the code byte at block[0]
    // is left alone. Offsets outside -0x800000 to 0x7FFFFF would read back as a different value.
    PixmetShapeWriteInt(block + 1, static_cast<Uint32>(next) & 0xFFFFFF, 3);
}

// Codes not listed count as 8 bits, so the result does not tell whether a code is known. 15 is
// reported apart from 16 although both take two bytes; PixmetShapeRowBytes evens that out.
Uint32 PixmetShapeCodeBits(Uint32 code)
{
    switch (code & 0x7F)
    {
    case 0x44:
        return 1;
    case 0x01:
    case 0x10:
    case 0x18:
    case 0x40:
    case 0x58:
    case 0x79:
    case 0x7A:
        return 4;
    case 0x1C:
    case 0x6C:
        return 12;
    case 0x03:
    case 0x15:
    case 0x5A:
    case 0x7E:
        return 15;
    case 0x13:
    case 0x14:
    case 0x1A:
    case 0x1E:
    case 0x42:
    case 0x5B:
    case 0x5C:
    case 0x60:
    case 0x63:
    case 0x65:
    case 0x67:
    case 0x68:
    case 0x6D:
    case 0x78:
        return 16;
    case 0x04:
    case 0x43:
    case 0x5D:
    case 0x66:
    case 0x7F:
        return 24;
    case 0x05:
    case 0x16:
    case 0x5E:
    case 0x61:
    case 0x62:
    case 0x6A:
    case 0x7D:
        return 32;
    default:
        return 8;
    }
}

Uint32 PixmetShapeBitsPerPixel(const Uint8* record)
{
    return PixmetShapeCodeBits(record[0]);
}

Uint64 PixmetShapeRowBytes(Uint64 width, Uint32 bits)
{
    if (bits == 15)
        bits = 16;
    // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
    return (width * bits + 7) / 8;
}

bool PixmetShapeIsBlockCode(Uint32 code)
{
    code &= 0x7F;
    return code == 0x60 || code == 0x61 || code == 0x62 || code == 0x1E;
}

Uint32 PixmetShapeLevelCountOf(Uint32 width, Uint32 levelField)
{
    // The field counts the levels after the first, and both 0 and 15 mean that there are none.
    const Uint32 levels = levelField == 0 || levelField == 15 ? 1 : levelField + 1;
    // The width must be able to halve down to at least 1. With field 3 there are 4 levels for
    // width 8, but width 4 falls back to a single level. The height plays no part.
    return width < (1u << (levels - 1)) ? 1 : levels;
}

Uint32 PixmetShapeLevelCount(const Uint8* record)
{
    return PixmetShapeLevelCountOf(PixmetShapeReadInt(record + 4, 2),
                                   PixmetShapeReadInt(record + 14, 2) >> 12);
}

void PixmetShapeSetLevelCount(Uint8* record, Uint32 extraLevels)
{
    // The field shares its word with 12 lower bits, which must survive. An argument of 3 reads
    // back as 4 levels if the width allows it.
    const Uint32 word = (PixmetShapeReadInt(record + 14, 2) & 0x0FFF) | (extraLevels & 15) << 12;
    PixmetShapeWriteInt(record + 14, word, 2);
}

Uint64 PixmetShapeLevelBytes(Uint32 code, Uint32 blockBits, Uint32 width, Uint32 height)
{
    if (blockBits)
    {
        // Blocks cover 4 by 4 pixels, so both sides round up: 5 by 5 pixels at 4 bits are stored
        // as 8 by 8 and take 32 bytes.
        const Uint64 w4 = (Uint64{width} + 3) / 4 * 4;
        const Uint64 h4 = (Uint64{height} + 3) / 4 * 4;
        return _FormatRound16(w4 * h4 * blockBits / 8);
    }
    code &= 0x7F;
    // Packed 4:2:2 rows hold whole pairs of pixels.
    if (code == 0x63 || code == 0x68)
        return Uint64{height} * ((Uint64{width} + 1) / 2 * 4);
    return Uint64{height} * PixmetShapeRowBytes(width, PixmetShapeCodeBits(code));
}

// Adds up the padded sizes of the levels before the wanted one. For 5 by 3 pixels of 32 bits,
// level 0 takes 60 bytes, so level 1 starts at 64; its 2 by 1 pixels take 8 more, so level 2
// starts at 80.
Uint64 PixmetShapeLevelOffset(Uint32 code, Uint32 blockBits, Uint32 width, Uint32 height,
                              Uint32 level)
{
    Uint64 offset = 0;
    for (Uint32 k = 0; k < level; ++k)
    {
        // Every level after the first starts on a 16-byte step of the pixel data.
        offset = _FormatRound16(offset + PixmetShapeLevelBytes(code, blockBits, width, height));
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return offset;
}

Uint64 PixmetShapeLevelsBytes(Uint32 code, Uint32 blockBits, Uint32 width, Uint32 height,
                              Uint32 levels)
{
    // Without this, levels - 1 would wrap around.
    if (levels == 0)
        return 0;
    const Uint32 last = levels - 1;
    // The last level is added without padding. The 5 by 3 example with 3 levels ends at 80 + 4 =
    // 84 bytes.
    return PixmetShapeLevelOffset(code, blockBits, width, height, last) +
           PixmetShapeLevelBytes(code, blockBits, std::max(width >> last, 1u),
                                 std::max(height >> last, 1u));
}

// Gives the bits per pixel of block data, 4 or 8, or 0 when the pixels are not in blocks. The code
// decides unless bit 0x80 is set and the payload is recognised as a block stream; then the
// stream's own alpha type decides.
Uint32 PixmetShapeBlockBitsOf(const Uint8* record, std::size_t bytes)
{
    const Uint32 code = record[0];
    if (!(code & 0x80) || PixmetShapePayloadKind(record, bytes) != kPixmetShapePackedBlocks)
    {
        if (!PixmetShapeIsBlockCode(code))
            return 0;
        return (code & 0x7F) == 0x61 || (code & 0x7F) == 0x62 ? 8 : 4;
    }
    const Uint8* stream = record + 16;
    return PixmetIsBlockStreamExplicitAlpha(stream) || PixmetIsBlockStreamInterpolatedAlpha(stream)
               ? 8
               : 4;
}

bool PixmetShapeIsSwizzled(const Uint8* record)
{
    const Uint32 word = PixmetShapeReadInt(record + 12, 2);
    // When both flags are set, the one against swizzling wins.
    return (word & kPixmetShapeSwizzled) && !(word & kPixmetShapeNotSwizzled);
}

// Returns how many entries the palette holds and, if firstOut is not null, the index of the first.
// A header that does not add up is read as a full palette of 256 from index 0.
Uint32 PixmetShapePaletteRange(const Uint8* palette, Uint32* firstOut)
{
    Uint32 count = PixmetShapeReadInt(palette + 8, 2);
    if (count == 0 || count > 256)
        count = 256;
    const Sint32 first = static_cast<Sint16>(PixmetShapeReadInt(palette + 10, 2));
    Uint32 start = first >= 0 && first <= 255 ? static_cast<Uint32>(first) : 0;
    const Uint32 stored = PixmetShapeReadInt(palette + 4, 2) & 0xFFF;
    // Count 16 with first 240 and stored 16 is accepted, but first 250 would end at 266 and resets
    // the range. The stored number may be the count itself or three times it.
    if (start + count > 256 || (stored != count && stored != 3 * count))
    {
        start = 0;
        count = 256;
    }
    if (firstOut)
        *firstOut = start;
    return count;
}

Uint32 PixmetShapePaletteEntryBits(Uint32 code)
{
    switch (code & 0x7F)
    {
    // Entries of 15 bits are stored in two bytes each, like 15-bit pixels.
    case 0x20:
    case 0x32:
    case 0x39:
    case 0x23:
    case 0x27:
    case 0x28:
    case 0x29:
    case 0x2D:
    case 0x30:
    case 0x31:
        return 16;
    case 0x22:
    case 0x24:
        return 24;
    default:
        return 32;
    }
}

Uint32 PixmetShapePayloadKind(const Uint8* record, std::size_t bytes)
{
    const Uint32 code = record[0];
    if (!(code & 0x80))
        return PixmetShapeIsBlockCode(code) ? kPixmetShapePackedBlocks : 0;
    // Only records with bit 0x80 have their payload examined; the tests run in order and the first
    // match wins.
    if (bytes < 16)
        return 0;
    const Uint8* data = record + 16;
    const std::size_t left = bytes - 16;
    if (PixmetIsLzStream(data, left))
        return kPixmetShapePackedLz;
    if (left >= 8 && PixmetIsBlockStream(data))
        return kPixmetShapePackedBlocks;
    if (PixmetLossyIsStream(data, left))
        return kPixmetShapePackedLossy;
    if (left >= 4 && std::memcmp(data, "QHNW", 4) == 0)
        return kPixmetShapePackedVideo;
    return 0;
}

// Computes the size from the block's own header, or 0 if the kind is unknown or the header is cut
// short. Available guards the header reads but does not cap most results, so a caller must still
// compare the size with it.
Uint64 PixmetShapeBlockSize(const Uint8* block, std::size_t available)
{
    if (!block || available < 4)
        return 0;
    switch (PixmetShapeBlockKind(block))
    {
    case kPixmetShapeKindMetalBin:
        return 16;
    case kPixmetShapeKindLongName:
    {
        // A text without its terminator ends at the end of the data.
        const Uint8* text = block + 4;
        const std::size_t room = available - 4;
        const void* end = std::memchr(text, 0, room);
        // The 5 is the 4-byte header plus the terminator: "abc" makes a block of 8 bytes.
        return end ? 5 + static_cast<Uint64>(static_cast<const Uint8*>(end) - text) : available;
    }
    case kPixmetShapeKindExtra:
        return 12;
    case kPixmetShapeKindQuads:
        return available < 8 ? 0 : 8 + 4 * Uint64{PixmetShapeReadInt(block + 4, 4)};
    case kPixmetShapeKindComment:
        return available < 8 ? 0 : 8 + Uint64{PixmetShapeReadInt(block + 4, 4)};
    case kPixmetShapeKindPairs:
        return available < 8 ? 0 : 8 + 8 * Uint64{PixmetShapeReadInt(block + 4, 4)};
    case kPixmetShapeKindPalette:
    {
        if (available < 16)
            return 0;
        const Uint64 count = PixmetShapePaletteRange(block, nullptr);
        // This code has a first part padded to 32 bytes and a second without padding: 17 entries
        // take 16 + 64 + 34 = 114 bytes.
        if ((block[0] & 0x7F) == 0x33)
            return 16 + (2 * count + 31) / 32 * 32 + 2 * count;
        return 16 + (count * PixmetShapePaletteEntryBits(block[0]) + 7) / 8;
    }
    case kPixmetShapeKindImage:
    {
        if (available < 16)
            return 0;
        const Uint32 code = block[0];
        const Uint32 width = PixmetShapeReadInt(block + 4, 2);
        const Uint32 height = PixmetShapeReadInt(block + 6, 2);
        const Uint32 levels = PixmetShapeLevelCount(block);
        const Uint32 kind = PixmetShapePayloadKind(block, available);
        if ((code & 0x80) && kind == kPixmetShapePackedLossy)
        {
            // The length comes from the lossy stream's own header, since the picture size does not
            // determine it.
            Uint32 length = 0;
            PixmetLossyReadHeader(block + 16, available - 16, nullptr, nullptr, nullptr, nullptr,
                                  &length);
            return 16 + Uint64{length};
        }
        const Uint32 blockBits = PixmetShapeBlockBitsOf(block, available);
        // A block stream payload keeps its 8-byte header.
        const Uint64 header =
            (code & 0x80) && kind == kPixmetShapePackedBlocks && !PixmetShapeIsBlockCode(code)
                ? 8
                : 0;
        return 16 + header + PixmetShapeLevelsBytes(code, blockBits, width, height, levels);
    }
    default:
        return 0;
    }
}

// Takes the bits of n from the lowest up, in turn for x and y, x first. Once p reaches the shorter
// side, the remaining bits all go to the longer one. For 4 by 2 pixels, n = 5 gives x bits 1 and 1
// and y bit 0, so x = 3, y = 0. Sides that are not powers of two leave gaps: for 3 by 3, n = 5
// also gives x = 3, and the result is false.
bool PixmetShapeMortonXY(Uint64 n, Uint32 width, Uint32 height, Uint64* xOut, Uint64* yOut)
{
    Uint64 x = 0;
    Uint64 y = 0;
    int bx = 0;
    int by = 0;
    for (Uint64 p = 1; p < width || p < height; p <<= 1)
    {
        if (p < width)
        {
            x |= (n & 1) << bx++;
            n >>= 1;
        }
        if (p < height)
        {
            y |= (n & 1) << by++;
            n >>= 1;
        }
    }
    *xOut = x;
    *yOut = y;
    return x < width && y < height;
}

// Row-order index for position n: in a 4 by 2 picture, n = 2 is x = 0, y = 1 and gives 4. The
// range result is not passed on, so n should be one that PixmetShapeMortonXY accepts.
Uint64 PixmetShapeMortonIndex(Uint64 n, Uint32 width, Uint32 height)
{
    Uint64 x = 0;
    Uint64 y = 0;
    PixmetShapeMortonXY(n, width, height, &x, &y);
    return y * width + x;
}
