/*
 * Reads the embedded bitmap tables of a font and turns one glyph's stored image into a one-bit or
 * eight-bit image at a requested size. The location table and the optional scaling table are read
 * once into memory, and lookups then choose a strike from them. SbitLocateGlyph must run before
 * SbitBuildGlyph, because it fills the SbitGlyph with the strike, the byte range and the image
 * format that decoding uses. Decoding goes through _SbitBuild, which handles simple images
 * directly and calls itself through _SbitComposite for components. Images are decoded at strike
 * size first and rescaled last.
 */
#include "ui/fonts/scaler/EmbeddedBitmaps.h"

#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/ScanConverter.h"

#include <algorithm>
#include <cstring>

namespace
{

// Sizes of the records as stored in the font, not of the structs here. They check a declared count
// against the bytes present before anything is allocated for it.
constexpr Uint32 kSbitStrikeBytes = 48;
constexpr Uint32 kSbitSubTableBytes = 8;
constexpr Uint32 kSbitScaleBytes = 28;
// Components built for one image at most: a composite naming itself several times would
// otherwise multiply its work at every level down to the depth limit.
constexpr Sint32 kSbitMaxComponents = 1024;

// Takes any minor version of major version 2, so 0x00020000 and 0x00028000 pass while 0x00030000
// does not.
bool _SbitVersionAccepted(Uint32 version)
{
    return version >= 0x00020000 && version < 0x00030000;
}

void _SbitReadBytes(ScalerStream* stream, Uint8* bytes, Sint32 count)
{
    for (Sint32 i = 0; i < count; ++i)
        bytes[i] = StreamReadU8(stream);
}

// A strike's sizes become divisors in _SbitRescale, so a strike with a zero size must never be
// chosen.
bool _SbitUsable(const SbitStrike* strike)
{
    return strike->ppemX != 0 && strike->ppemY != 0;
}

const SbitStrike* _SbitExact(const SbitLocationTable* location, Uint16 x, Uint16 y)
{
    for (Uint32 i = 0; i < location->strikeCount; ++i)
    {
        const SbitStrike* strike = location->strikes[i];
        if (strike->ppemX == x && strike->ppemY == y && _SbitUsable(strike))
            return strike;
    }
    return nullptr;
}

// A larger strike costs its excess, a smaller one four times its shortfall.
Sint64 _SbitCost(Sint32 strike, Sint32 target)
{
    const Sint32 d = strike - target;
    return d >= 0 ? d : -4 * Sint64(d);
}

// The two directions' costs are added. The comparison is strict, so of equally good strikes the
// first in the table wins. Null means that no strike is usable.
const SbitStrike* _SbitNearest(const SbitLocationTable* location, Uint16 x, Uint16 y)
{
    const SbitStrike* best = nullptr;
    Sint64 bestCost = 0;
    for (Uint32 i = 0; i < location->strikeCount; ++i)
    {
        const SbitStrike* strike = location->strikes[i];
        if (!_SbitUsable(strike))
            continue;
        const Sint64 cost = _SbitCost(strike->ppemX, x) + _SbitCost(strike->ppemY, y);
        if (!best || cost < bestCost)
        {
            best = strike;
            bestCost = cost;
        }
    }
    return best;
}

// The sbitLineMetrics of one direction at the requested size; along scales the ascender,
// descender and denominator, across the width and numerator.
void _SbitLine(const Uint8* bytes, Sint32 along, Sint32 alongStrike, Sint32 across,
               Sint32 acrossStrike, SbitLineRecord* out)
{
    out->valid = 1;
    out->ascender = Sint16(SbitScaleValue(Sint8(bytes[0]), along, alongStrike));
    out->descender = Sint16(SbitScaleValue(Sint8(bytes[1]), along, alongStrike));
    out->lineGap = 0;
    out->widthMax = Sint16(SbitScaleValue(bytes[2], across, acrossStrike));
    // The caret slope's two parts scale by different ratios, since they are measured across and
    // along the line.
    Sint32 numerator = SbitScaleValue(Sint8(bytes[3]), across, acrossStrike);
    Sint32 denominator = SbitScaleValue(Sint8(bytes[4]), along, alongStrike);
    // Doubling both parts keeps their ratio and gives the slope more magnitude. It stops once
    // either part reaches 0x10000 in size, or after 16 steps, which also ends the loop when both
    // are 0. A slope of 1 to 0 becomes 65536 to 0.
    for (int step = 0; step < 16 && numerator > -0x10000 && numerator < 0x10000 &&
                       denominator > -0x10000 && denominator < 0x10000;
         ++step)
    {
        numerator *= 2;
        denominator *= 2;
    }
    out->caretNumerator = numerator;
    out->caretDenominator = denominator;
}

// The image byte range of the glyph by the sub-table's index format; false when the format is
// unknown or the glyph is not listed.
bool _SbitRange(ScalerStream* stream, Uint16 indexFormat, Uint32 header, Sint32 index, Uint16 glyph,
                SbitGlyph* record, Uint64* start, Uint64* end)
{
    // The stream stands just behind the sub-table's 8-byte header here. Formats 2, 4 and 5 read on
    // from that point, while 1 and 3 seek straight to the glyph's entry. The offsets given back
    // are still relative to the sub-table's image data.
    switch (indexFormat)
    {
        case 1:
            // The offset array has one entry more than there are glyphs, so the entry after the
            // glyph's own is the end of its image.
            StreamSeek(stream, header + 8 + 4 * Uint32(index));
            *start = StreamReadU32(stream);
            *end = StreamReadU32(stream);
            return true;
        case 3:
            StreamSeek(stream, header + 8 + 2 * Uint32(index));
            *start = StreamReadU16(stream);
            *end = StreamReadU16(stream);
            return true;
        case 2:
        {
            // All images here have one size and share one metrics record, so the range is
            // computed: index 3 at size 20 gives 60 to 80. The metrics go into the record now
            // because image format 5 stores none of its own.
            const Uint32 size = StreamReadU32(stream);
            SbitReadBigMetrics(stream, record);
            *start = Uint64(index) * size;
            *end = *start + size;
            return true;
        }
        case 4:
        {
            const Uint32 count = std::min(StreamReadU32(stream), StreamRemaining(stream) / 4);
            for (Uint32 i = 0; i < count; ++i)
            {
                const Uint16 listed = StreamReadU16(stream);
                const Uint16 offset = StreamReadU16(stream);
                if (listed == glyph)
                {
                    // Skips the glyph id of the next pair, whose offset is where this glyph's
                    // image ends.
                    StreamReadU16(stream);
                    *start = offset;
                    *end = StreamReadU16(stream);
                    return true;
                }
            }
            return false;
        }
        case 5:
        {
            // Like format 2, but the glyphs are listed, and the position in that list, not the
            // distance from the first glyph, selects the image.
            const Uint32 size = StreamReadU32(stream);
            SbitReadBigMetrics(stream, record);
            const Uint32 count = std::min(StreamReadU32(stream), StreamRemaining(stream) / 2);
            for (Uint32 i = 0; i < count; ++i)
            {
                if (StreamReadU16(stream) == glyph)
                {
                    *start = Uint64(i) * size;
                    *end = *start + size;
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

// Pixel value of d bits at bit offset bit of the data; bits past the data read as 0.
Uint32 _SbitPixel(const Uint8* data, Uint64 dataLength, Uint64 bit, Uint32 depth)
{
    // Bits are taken from the high end of each byte. With the byte 0xB4 (10110100), depth 2 and
    // bit 2, the bits read are 1 and 1, so the value is 3.
    Uint32 value = 0;
    for (Uint32 k = 0; k < depth; ++k, ++bit)
    {
        const Uint64 byte = bit >> 3;
        const Uint32 set = byte < dataLength ? data[byte] >> (7 - (bit & 7)) & 1 : 0;
        value = value << 1 | set;
    }
    return value;
}

void _SbitSetBit(Uint8* row, Sint32 column)
{
    // Column 10 is bit 0x20 of byte 1, the leftmost pixel being the high bit.
    row[column >> 3] = Uint8(row[column >> 3] | 0x80 >> (column & 7));
}

bool _SbitBitSet(const Uint8* row, Sint32 column)
{
    return row[column >> 3] & (0x80 >> (column & 7));
}

// The cleared output image of the glyph's size; false when it is empty or too large.
bool _SbitAllocImage(ScalerMemory* memory, SbitGlyph* glyph, int eightBit)
{
    // A width of 10 takes 10 bytes per row at eight bits and 2 bytes at one bit.
    glyph->rowBytes = eightBit ? glyph->width : (glyph->width + 7) / 8;
    // Computed in 64 bits, so a large width and height cannot wrap round before the limit is
    // checked. On failure bits is left as it was, so callers set it to null beforehand.
    const Sint64 size = Sint64(glyph->rowBytes) * glyph->height;
    if (size <= 0 || size > kScanMaxBitmapBytes)
        return false;
    glyph->size = Sint32(size);
    glyph->bits = static_cast<Uint8*>(ScalerAlloc(memory, Uint32(size)));
    std::memset(glyph->bits, 0, size_t(size));
    return true;
}

void _SbitDecode(ScalerMemory* memory, SbitGlyph* glyph, ScalerStream* stream, Uint64 dataLength,
                 bool byteAligned, int eightBit, Sint32 maxLevel)
{
    // Any other depth returns with bits still null, which callers take as no image.
    const Uint32 depth = glyph->bitDepth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        return;
    if (!_SbitAllocImage(memory, glyph, eightBit))
        return;
    // Byte-aligned rows are padded to whole bytes, others follow each other without a gap. At
    // width 10 and depth 1 the second row starts at bit 16 or at bit 10.
    const Uint64 rowBits =
        byteAligned ? (Uint64(glyph->width) * depth + 7) / 8 * 8 : Uint64(glyph->width) * depth;
    // No more than the image needs, and no more than the font holds.
    dataLength =
        std::min({dataLength, (rowBits * glyph->height + 7) / 8, Uint64(StreamRemaining(stream))});
    auto* data = static_cast<Uint8*>(ScalerAlloc(memory, Uint32(dataLength)));
    StreamReadBytes(stream, data, Sint32(dataLength));
    // The largest value a pixel of this depth can hold, 3 for two bits.
    const Uint32 top = (1u << depth) - 1;
    for (Sint32 row = 0; row < glyph->height; ++row)
    {
        Uint8* out = glyph->bits + Sint64(row) * glyph->rowBytes;
        for (Sint32 column = 0; column < glyph->width; ++column)
        {
            // The data may be shorter than the image; _SbitPixel reads the rest as 0, so the
            // missing part stays blank.
            const Uint32 value =
                _SbitPixel(data, dataLength, row * rowBits + Uint64(column) * depth, depth);
            // Eight-bit output maps 0..top onto 0..maxLevel with rounding: at depth 2 and maxLevel
            // 16, value 2 gives (32 + 1) / 3 = 11. One-bit output sets pixels from about half of
            // top upward. Depth 1 is tested apart because top >> 1 is 0 there and would set every
            // pixel.
            if (eightBit)
                out[column] = Uint8(depth == 1 ? (value ? maxLevel : 0)
                                               : (value * Uint32(maxLevel) + top / 2) / top);
            else if (depth == 1 ? value != 0 : value >= top >> 1)
                _SbitSetBit(out, column);
        }
    }
    ScalerFree(memory, data);
}

// Merges a component into its parent, clipping at the right and bottom edges; x and y come from
// unsigned bytes, so nothing can fall off the left or top. Both images must have been built with
// the same eightBit. Where components overlap, the darker or set pixel is kept, so their order
// does not matter.
void _SbitPaste(SbitGlyph* parent, const SbitGlyph* component, Sint32 x, Sint32 y, int eightBit)
{
    for (Sint32 row = 0; row < component->height && y + row < parent->height; ++row)
    {
        const Uint8* from = component->bits + Sint64(row) * component->rowBytes;
        Uint8* to = parent->bits + Sint64(y + row) * parent->rowBytes;
        for (Sint32 column = 0; column < component->width && x + column < parent->width; ++column)
        {
            if (eightBit)
                to[x + column] = std::max(to[x + column], from[column]);
            else if (_SbitBitSet(from, column))
                _SbitSetBit(to, x + column);
        }
    }
}

// Declared ahead because _SbitBuild and _SbitComposite call each other.
void _SbitBuild(const SbitLocationTable* location, const SbitScaleTable* scale, SbitGlyph* glyph,
                ScalerStream* stream, Uint32 dataTableOffset, int eightBit, Sint32 depth,
                Sint32 maxLevel, Sint32* budget);

void _SbitComposite(const SbitLocationTable* location, const SbitScaleTable* scale,
                    SbitGlyph* glyph, ScalerStream* stream, Uint32 dataTableOffset, Uint64 left,
                    int eightBit, Sint32 depth, Sint32 maxLevel, Sint32* budget)
{
    ScalerMemory* memory = location->memory;
    // Each component record takes 4 bytes, a glyph id and two offsets, so the count is held to
    // what the image's range can contain.
    const Uint32 count = std::min<Uint64>(StreamReadU16(stream), left / 4);
    if (!_SbitAllocImage(memory, glyph, eightBit))
        return;
    // The depth limit ends composites that contain themselves, and the budget, shared by the whole
    // tree, bounds the total work. When either runs out, the image keeps what has been pasted so
    // far.
    for (Uint32 i = 0; i < count && depth + 1 <= kSbitMaxDepth && *budget > 0; ++i)
    {
        const Uint16 componentGlyph = StreamReadU16(stream);
        const Sint32 x = StreamReadU8(stream);
        const Sint32 y = StreamReadU8(stream);
        // Locating and building the component move the shared stream, so the position of the next
        // record is kept and restored below.
        const Uint32 resume = StreamTell(stream);
        --*budget;
        SbitGlyph component{};
        // The component is looked up at the parent's strike size, not the requested one. Its
        // requested and strike sizes then agree, so it is not rescaled itself; only the finished
        // outer image is.
        if (SbitLocateGlyph(location, scale, stream, componentGlyph, glyph->strikeX, glyph->strikeY,
                            &component))
        {
            _SbitBuild(location, scale, &component, stream, dataTableOffset, eightBit, depth + 1,
                       maxLevel, budget);
            if (component.bits)
                _SbitPaste(glyph, &component, x, y, eightBit);
            // The component's image is needed only for pasting; its metrics are not used.
            ScalerFree(memory, component.bits);
        }
        StreamSeek(stream, resume);
    }
}

// Nearest neighbour: each output pixel takes the source pixel under its centre.
void _SbitRescale(ScalerMemory* memory, SbitGlyph* glyph, int eightBit)
{
    // Rounded to the nearest pixel: 9 rows from strike 12 at size 10 give (90 + 6) / 12 = 8. The
    // strike sizes are not 0, as SbitFindStrike picks only usable strikes.
    const Sint64 height =
        (Sint64(glyph->height) * glyph->requestedY + glyph->strikeY / 2) / glyph->strikeY;
    const Sint64 width =
        (Sint64(glyph->width) * glyph->requestedX + glyph->strikeX / 2) / glyph->strikeX;
    // Starts as a copy so that the fields not rescaled carry over; bits is cleared so that the old
    // image is not owned twice.
    SbitGlyph scaled = *glyph;
    scaled.bits = nullptr;
    scaled.height = Uint16(height);
    scaled.width = Uint16(width);
    const bool fits =
        height <= 0xFFFF && width <= 0xFFFF && _SbitAllocImage(memory, &scaled, eightBit);
    if (fits)
    {
        for (Sint64 row = 0; row < height; ++row)
        {
            // Working in half pixels avoids fractions. Going from 3 rows to 6, output rows 0 and 1
            // take source row 0, and row 2 takes 15 / 12 = 1.
            const Sint64 sourceRow = (2 * row + 1) * glyph->height / (2 * height);
            const Uint8* from = glyph->bits + sourceRow * glyph->rowBytes;
            Uint8* to = scaled.bits + row * scaled.rowBytes;
            for (Sint64 column = 0; column < width; ++column)
            {
                const Sint32 sourceColumn = Sint32((2 * column + 1) * glyph->width / (2 * width));
                if (eightBit)
                    to[column] = from[sourceColumn];
                else if (_SbitBitSet(from, sourceColumn))
                    _SbitSetBit(to, Sint32(column));
            }
        }
    }
    // The old image goes only now, after the loops have read from it, and also when the new one
    // did not fit.
    ScalerFree(memory, glyph->bits);
    const auto y = [&](Sint32 v) { return SbitScaleValue(v, glyph->requestedY, glyph->strikeY); };
    const auto x = [&](Sint32 v) { return SbitScaleValue(v, glyph->requestedX, glyph->strikeX); };
    // The metrics are scaled even without an image, so that they match the requested size either
    // way.
    scaled.horiBearingY = Sint16(y(glyph->horiBearingY));
    scaled.vertBearingY = Sint16(y(glyph->vertBearingY));
    scaled.vertAdvance = Uint16(y(glyph->vertAdvance));
    scaled.horiBearingX = Sint16(x(glyph->horiBearingX));
    scaled.vertBearingX = Sint16(x(glyph->vertBearingX));
    scaled.horiAdvance = Uint16(x(glyph->horiAdvance));
    if (!fits)
    {
        scaled.bits = nullptr;
        scaled.size = 0;
    }
    *glyph = scaled;
}

void _SbitBuild(const SbitLocationTable* location, const SbitScaleTable* scale, SbitGlyph* glyph,
                ScalerStream* stream, Uint32 dataTableOffset, int eightBit, Sint32 depth,
                Sint32 maxLevel, Sint32* budget)
{
    ScalerMemory* memory = location->memory;
    // Set before any early return, so that null bits reliably mean no image was made.
    glyph->bits = nullptr;
    glyph->size = 0;
    // The glyph's range is relative to the data table. The sum is made in 64 bits so that an
    // offset beyond the 32-bit stream is refused instead of wrapping.
    const Uint64 position = Uint64(dataTableOffset) + glyph->start;
    if (position > 0xFFFFFFFF)
        return;
    StreamSeek(stream, Uint32(position));
    // Relies on end being above start, which SbitLocateGlyph ensures.
    const Uint64 length = glyph->end - glyph->start;
    Uint64 metrics = 0;
    switch (glyph->imageFormat)
    {
        case 1:
        case 2:
        case 8:
            SbitReadSmallMetrics(stream, glyph);
            metrics = 5;
            if (glyph->imageFormat == 8)
            {
                // Format 8 has a padding byte between the small metrics and the component count,
                // which makes its header 6 bytes instead of 5.
                StreamReadU8(stream);
                metrics = 6;
            }
            break;
        case 6:
        case 7:
        case 9:
            SbitReadBigMetrics(stream, glyph);
            metrics = 8;
            break;
        // Format 5 holds pixels alone; its metrics were filled in by _SbitRange from index format
        // 2 or 5.
        case 5:
            break;
        default:
            return;
    }
    const Uint64 left = length > metrics ? length - metrics : 0;
    // Formats 8 and 9 are composites. Of the others, 1 and 6 pad each row to a byte, and 2, 5 and
    // 7 do not.
    if (glyph->imageFormat == 8 || glyph->imageFormat == 9)
        _SbitComposite(location, scale, glyph, stream, dataTableOffset, left, eightBit, depth,
                       maxLevel, budget);
    else
        _SbitDecode(memory, glyph, stream, left, glyph->imageFormat == 1 || glyph->imageFormat == 6,
                    eightBit, maxLevel);
    // Comes last, so that components are pasted at strike size, where their offsets apply
    // unchanged.
    if (glyph->bits && (glyph->requestedX != glyph->strikeX || glyph->requestedY != glyph->strikeY))
        _SbitRescale(memory, glyph, eightBit);
}

} // namespace

SbitStrike* SbitReadStrike(ScalerMemory* memory, ScalerStream* stream)
{
    // Read into a local first, since the size of the block to allocate depends on the sub-table
    // count in the record.
    SbitStrike read{};
    read.indexSubTableArrayOffset = StreamReadU32(stream);
    read.indexTablesSize = StreamReadU32(stream);
    read.indexSubTableCount = StreamReadU32(stream);
    read.colorRef = StreamReadU32(stream);
    _SbitReadBytes(stream, read.horizontal, 12);
    _SbitReadBytes(stream, read.vertical, 12);
    read.startGlyph = StreamReadU16(stream);
    read.endGlyph = StreamReadU16(stream);
    read.ppemX = StreamReadU8(stream);
    read.ppemY = StreamReadU8(stream);
    read.bitDepth = StreamReadU8(stream);
    read.flags = StreamReadU8(stream);
    // The sub-table array lies elsewhere in the table. Returning here afterwards leaves the stream
    // at the next 48-byte record, which SbitReadLocationTable counts on.
    const Uint32 resume = StreamTell(stream);
    // An array the table cannot hold is left out.
    const Uint64 arrayEnd = Uint64(read.indexSubTableArrayOffset) +
                            Uint64(read.indexSubTableCount) * kSbitSubTableBytes;
    if (arrayEnd > StreamLength(stream))
        read.indexSubTableCount = 0;
    // The record and its sub-table array share one block.
    const Uint64 bytes =
        sizeof(SbitStrike) + Uint64(read.indexSubTableCount) * sizeof(SbitIndexSubTable);
    auto* strike = static_cast<SbitStrike*>(ScalerAlloc(memory, Uint32(bytes)));
    *strike = read;
    // The array begins right behind the record, so freeing the strike frees both. This must follow
    // the copy above, which would overwrite the pointer.
    strike->subTables = reinterpret_cast<SbitIndexSubTable*>(strike + 1);
    StreamSeek(stream, read.indexSubTableArrayOffset);
    for (Uint32 i = 0; i < strike->indexSubTableCount; ++i)
    {
        SbitIndexSubTable& sub = strike->subTables[i];
        sub.firstGlyph = StreamReadU16(stream);
        sub.lastGlyph = StreamReadU16(stream);
        sub.additionalOffset = StreamReadU32(stream);
    }
    StreamSeek(stream, resume);
    return strike;
}

SbitLocationTable* SbitReadLocationTable(ScalerMemory* memory, int nearestAllowed,
                                         ScalerStream* stream)
{
    StreamRewind(stream);
    const Uint32 version = StreamReadU32(stream);
    const Uint32 count = StreamReadU32(stream);
    if (!_SbitVersionAccepted(version) ||
        Uint64(count) * kSbitStrikeBytes > StreamRemaining(stream))
        return nullptr;
    auto* table = ScalerNew<SbitLocationTable>(memory);
    table->memory = memory;
    // Kept because later lookups use the whole font's stream, where offsets within this table need
    // its start added.
    table->position = stream->start;
    table->nearestAllowed = nearestAllowed;
    table->version = version;
    table->strikes = ScalerNewArray<SbitStrike*>(memory, count);
    for (Uint32 i = 0; i < count; ++i)
    {
        table->strikes[i] = SbitReadStrike(memory, stream);
        // Raised strike by strike, so strikeCount covers only entries that have been filled in.
        table->strikeCount = i + 1;
    }
    return table;
}

// Accepts null, which SbitReadLocationTable returns for a table it refuses. The table itself goes
// last, as it holds the memory pointer and the array.
void SbitFreeLocationTable(SbitLocationTable* table)
{
    if (!table)
        return;
    for (Uint32 i = 0; i < table->strikeCount; ++i)
        ScalerFree(table->memory, table->strikes[i]);
    ScalerFree(table->memory, table->strikes);
    ScalerFree(table->memory, table);
}

// Null for a refused version or a count that the stream cannot hold; SbitFindStrike works without
// this table.
SbitScaleTable* SbitReadScaleTable(ScalerMemory* memory, ScalerStream* stream)
{
    StreamRewind(stream);
    const Uint32 version = StreamReadU32(stream);
    const Uint32 count = StreamReadU32(stream);
    if (!_SbitVersionAccepted(version) || Uint64(count) * kSbitScaleBytes > StreamRemaining(stream))
        return nullptr;
    auto* table = ScalerNew<SbitScaleTable>(memory);
    table->memory = memory;
    table->version = version;
    table->count = count;
    table->records = ScalerNewArray<SbitScaleRecord>(memory, count);
    for (Uint32 i = 0; i < count; ++i)
    {
        SbitScaleRecord& record = table->records[i];
        _SbitReadBytes(stream, record.horizontal, 12);
        _SbitReadBytes(stream, record.vertical, 12);
        record.ppemX = StreamReadU8(stream);
        record.ppemY = StreamReadU8(stream);
        record.substituteX = StreamReadU8(stream);
        record.substituteY = StreamReadU8(stream);
    }
    return table;
}

void SbitFreeScaleTable(SbitScaleTable* table)
{
    if (!table)
        return;
    ScalerFree(table->memory, table->records);
    ScalerFree(table->memory, table);
}

// Tries an exact strike, then the scaling table's substitute, then the nearest strike if allowed.
// The requested size stays as asked even when a substitute is used: for a request of 13 with
// substitute 12, the image comes from strike 12 and is later scaled by 13/12.
const SbitStrike* SbitFindStrike(const SbitLocationTable* location, const SbitScaleTable* scale,
                                 Uint16 xPpem, Uint16 yPpem, SbitGlyph* glyph)
{
    glyph->requestedX = xPpem;
    glyph->requestedY = yPpem;
    Uint16 targetX = xPpem, targetY = yPpem;
    const SbitStrike* strike = _SbitExact(location, targetX, targetY);
    for (Uint32 i = 0; !strike && scale && i < scale->count; ++i)
    {
        const SbitScaleRecord& record = scale->records[i];
        if (record.ppemX == xPpem && record.ppemY == yPpem)
        {
            // From here on the substitute is the target, so if it has no strike either, the
            // nearest one is sought around it and not around the request. Only the first record
            // for the size counts.
            targetX = record.substituteX;
            targetY = record.substituteY;
            strike = _SbitExact(location, targetX, targetY);
            break;
        }
    }
    if (!strike && location->nearestAllowed)
        strike = _SbitNearest(location, targetX, targetY);
    if (strike)
    {
        glyph->strikeX = strike->ppemX;
        glyph->strikeY = strike->ppemY;
    }
    return strike;
}

void SbitLineMetrics(const SbitLocationTable* location, const SbitScaleTable* scale, Uint16 xPpem,
                     Uint16 yPpem, SbitLineRecord* horizontal, SbitLineRecord* vertical)
{
    *horizontal = {};
    *vertical = {};
    SbitGlyph sizes{};
    const SbitStrike* strike = SbitFindStrike(location, scale, xPpem, yPpem, &sizes);
    // Without a strike both records stay zeroed, and valid is 0.
    if (!strike)
        return;
    // A horizontal line has its ascender along y and its widths along x; for the vertical line the
    // two axes change places.
    _SbitLine(strike->horizontal, yPpem, sizes.strikeY, xPpem, sizes.strikeX, horizontal);
    _SbitLine(strike->vertical, xPpem, sizes.strikeX, yPpem, sizes.strikeY, vertical);
}

int SbitLocateGlyph(const SbitLocationTable* location, const SbitScaleTable* scale,
                    ScalerStream* stream, Uint16 glyph, Uint16 xPpem, Uint16 yPpem,
                    SbitGlyph* record)
{
    *record = {};
    record->glyph = glyph;
    // Must follow the clearing of the record, as it stores the requested and strike sizes there.
    const SbitStrike* strike = SbitFindStrike(location, scale, xPpem, yPpem, record);
    if (!strike || glyph < strike->startGlyph || glyph > strike->endGlyph)
        return 0;
    const SbitIndexSubTable* sub = nullptr;
    // The first sub-table whose range covers the glyph is taken; a later overlapping one is not
    // tried.
    for (Uint32 i = 0; i < strike->indexSubTableCount && !sub; ++i)
    {
        if (strike->subTables[i].firstGlyph <= glyph && glyph <= strike->subTables[i].lastGlyph)
            sub = &strike->subTables[i];
    }
    if (!sub)
        return 0;
    record->bitDepth = strike->bitDepth;
    record->flags = strike->flags;
    // Sub-table offsets count from the strike's array, and the array's from the location table, so
    // all three are added to get a place in the font's stream.
    const Uint64 header =
        Uint64(location->position) + strike->indexSubTableArrayOffset + sub->additionalOffset;
    if (header > 0xFFFFFFFF)
        return 0;
    StreamSeek(stream, Uint32(header));
    const Uint16 indexFormat = StreamReadU16(stream);
    record->imageFormat = StreamReadU16(stream);
    const Uint32 imageDataOffset = StreamReadU32(stream);
    Uint64 start = 0, end = 0;
    if (!_SbitRange(stream, indexFormat, Uint32(header), glyph - sub->firstGlyph, glyph, record,
                    &start, &end))
        return 0;
    // The index offsets count from the sub-table's image data. Adding its offset makes them
    // relative to the data table, whose own position _SbitBuild adds later.
    start += imageDataOffset;
    end += imageDataOffset;
    // An empty range holds no image: reading it would take the next glyph's bytes.
    if (start == 0 || end <= start || end > 0xFFFFFFFF)
        return 0;
    record->start = Uint32(start);
    record->end = Uint32(end);
    return 1;
}

void SbitBuildGlyph(const SbitLocationTable* location, const SbitScaleTable* scale,
                    SbitGlyph* glyph, ScalerStream* stream, Uint32 dataTableOffset, int eightBit,
                    Sint32 depth, Sint32 maxLevel)
{
    // One budget for each outermost glyph, passed by pointer so that every nested composite draws
    // on the same count. The resulting bits come from the location table's memory and are left for
    // the caller to free.
    Sint32 budget = kSbitMaxComponents;
    _SbitBuild(location, scale, glyph, stream, dataTableOffset, eightBit, depth, maxLevel, &budget);
}

void SbitReadBigMetrics(ScalerStream* stream, SbitGlyph* glyph)
{
    // The small record with the vertical metrics behind it.
    SbitReadSmallMetrics(stream, glyph);
    glyph->vertBearingX = Sint8(StreamReadU8(stream));
    glyph->vertBearingY = Sint8(StreamReadU8(stream));
    glyph->vertAdvance = StreamReadU8(stream);
    // Must come after the small record is read, which sets this to 1.
    glyph->smallMetrics = 0;
}

// Takes 5 bytes and leaves the vertical metrics untouched. The bearings are signed bytes, the
// sizes and the advance unsigned.
void SbitReadSmallMetrics(ScalerStream* stream, SbitGlyph* glyph)
{
    glyph->height = StreamReadU8(stream);
    glyph->width = StreamReadU8(stream);
    glyph->horiBearingX = Sint8(StreamReadU8(stream));
    glyph->horiBearingY = Sint8(StreamReadU8(stream));
    glyph->horiAdvance = StreamReadU8(stream);
    glyph->smallMetrics = 1;
}

Sint32 SbitScaleValue(Sint32 value, Sint32 requested, Sint32 strike)
{
    // A strike of 0 would be a division by zero, so the value is returned as it is.
    if (requested == strike || strike == 0)
        return value;
    // Rounded by magnitude: a negative product rounded up would lose a pixel (-2 at twice the
    // size would become -3).
    const Sint64 product = Sint64(value) * requested;
    // Halves go away from zero in both directions: 3 from strike 12 at size 10 is 2.5 and gives 36
    // / 12 = 3, and -3 gives -3.
    return Sint32(product < 0 ? -((strike / 2 - product) / strike)
                              : (product + strike / 2) / strike);
}
