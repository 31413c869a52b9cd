/*
 * Translates character codes to glyph numbers through a font's cmap table. The table is copied
 * into memory once, at the first lookup, and one of its subtables is chosen by the wanted platform
 * and encoding or, failing that, by format. Later lookups decode that subtable straight from the
 * copy, each format by its own function. The glyph count is filled in after loading, and lookups
 * depend on it. Type 1 fonts take a separate path and need no such map.
 */
#include "ui/fonts/scaler/CharMap.h"

#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "ui/fonts/scaler/Type1Font.h"

namespace
{

// Every read of the copied table is checked against its length: what lies outside reads 0.
Uint32 _CmapU16(const CharMap* map, Uint64 offset)
{
    // The 64-bit offset keeps the sum from wrapping, even for subtable offsets near the 32-bit
    // limit.
    if (offset + 2 > map->dataLength)
        return 0;
    return Uint32(map->data[offset]) << 8 | map->data[offset + 1];
}

Uint32 _CmapU8(const CharMap* map, Uint64 offset)
{
    return offset < map->dataLength ? map->data[offset] : 0;
}

// -1 when the subtable starts outside the table.
Sint32 _CmapFormatOf(const CharMap* map, Sint32 index)
{
    const Uint64 offset = map->subtables[index]->offset;
    // The separate -1 is needed because a read outside the table gives 0, which would pass for
    // format 0.
    return offset + 2 > map->dataLength ? -1 : Sint32(_CmapU16(map, offset));
}

bool _CmapSupported(Sint32 format)
{
    // The empty format is accepted as well; lookups in it give glyph 0.
    return format == 0 || format == 2 || format == 4 || format == 6 ||
           format == kCharMapFormatEmpty;
}

// Tried in this order: the wanted platform and encoding, then byte, high-byte, segment and
// trimmed tables.
bool _CmapAccepts(const CharMap* map, Sint32 index, int pass, Uint16 wantedPlatform,
                  Uint16 wantedEncoding)
{
    const Sint32 format = _CmapFormatOf(map, index);
    const CharMapSubtable& record = *map->subtables[index];
    switch (pass)
    {
        case 0:
            // Either wanted id may be kScalerAnyId, in which case the other one alone decides.
            return _CmapSupported(format) &&
                   ((record.platformId == wantedPlatform &&
                     (record.encodingId == wantedEncoding || wantedEncoding == kScalerAnyId)) ||
                    (record.encodingId == wantedEncoding &&
                     (record.platformId == wantedPlatform || wantedPlatform == kScalerAnyId)));
        case 1:
            return format == 0;
        case 2:
            return format == 2;
        case 3:
            return format == 4;
        default:
            return format == 6 || format == kCharMapFormatEmpty;
    }
}

Uint32 _CmapFormat0(const CharMap* map, Uint64 base, Uint32 code)
{
    // One byte per code after a 6-byte header: code 65 is read at offset 71.
    return code < 256 ? _CmapU8(map, base + 6 + code) : 0;
}

Uint32 _CmapFormat2(const CharMap* map, Uint64 base, Uint32 code)
{
    // The high byte picks a sub-header and the low byte a glyph within it. For 0x8140 the key is
    // read at offset 6 + 2 * 0x81 = 264. Sub-headers start at 518, after the 6-byte header and 256
    // keys of two bytes.
    const Uint32 high = code >> 8, low = code & 0xFF;
    const Uint32 key = _CmapU16(map, base + 6 + 2 * high);
    const Uint64 subHeader = base + 518 + key;
    const Uint32 firstCode = _CmapU16(map, subHeader);
    const Uint32 entryCount = _CmapU16(map, subHeader + 2);
    const Uint32 idDelta = _CmapU16(map, subHeader + 4);
    const Uint32 idRangeOffset = _CmapU16(map, subHeader + 6);
    if (low < firstCode)
        return 0;
    // A one-byte code; a lead byte alone has no glyph.
    if (key == 0 && (code > 0xFF || _CmapU16(map, base + 6 + 2 * low) != 0))
        return 0;
    const Uint32 index = (low - firstCode) & 0xFF;
    if (index >= entryCount)
        return 0;
    // The range offset counts from its own position, 6 bytes into the sub-header.
    const Uint32 value = _CmapU16(map, subHeader + 6 + idRangeOffset + 2 * index);
    // A stored 0 means no glyph and must not be shifted by the delta. The sum wraps at 16 bits, so
    // a delta of 0xFFFE takes 2 away.
    return value == 0 ? 0 : (value + idDelta) & 0xFFFF;
}

Uint32 _CmapFormat4(const CharMap* map, Uint64 base, Uint32 code)
{
    // Twice the segment count, which is also the size in bytes of each of the four parallel
    // arrays. Segment positions below are therefore even byte offsets.
    const Sint64 segCountX2 = _CmapU16(map, base + 6);
    if (segCountX2 < 2)
        return 0;
    const Uint64 endCodes = base + 14;
    // The extra 2 skips the padding word between the end codes and the start codes.
    const Uint64 startCodes = endCodes + 2 + Uint64(segCountX2);
    const Uint64 idDeltas = startCodes + Uint64(segCountX2);
    const Uint64 idRangeOffsets = idDeltas + Uint64(segCountX2);
    Sint64 lo = 0, hi = segCountX2 - 2;
    if (segCountX2 > 14)
    {
        while (hi - lo > 12)
        {
            // The mask keeps the offset even: with lo 0 and hi 14 the middle is 7, rounded to 6.
            // Halving stops once at most seven segments remain, and the scan below finishes.
            const Sint64 mid = (lo + hi) / 2 & ~Sint64(1);
            if (_CmapU16(map, endCodes + Uint64(mid)) < code)
                lo = mid + 2;
            else
                hi = mid;
        }
    }
    Sint64 segment = lo;
    // Looks for the first segment whose end is not below the code, and stops at the last one so as
    // not to leave the array.
    while (segment < segCountX2 - 2 && _CmapU16(map, endCodes + Uint64(segment)) < code)
        segment += 2;
    const Uint32 startCode = _CmapU16(map, startCodes + Uint64(segment));
    // The code lies in the gap before this segment.
    if (startCode > code)
        return 0;
    const Uint32 idDelta = _CmapU16(map, idDeltas + Uint64(segment));
    const Uint64 rangeOffsetAt = idRangeOffsets + Uint64(segment);
    const Uint32 idRangeOffset = _CmapU16(map, rangeOffsetAt);
    // Without a range offset the glyph is the code plus the delta, modulo 65536: 0x41 with a delta
    // of 0xFFE3 gives 0x24.
    if (idRangeOffset == 0)
        return (code + idDelta) & 0xFFFF;
    // As in format 2, the offset counts from the place where it is stored.
    const Uint64 glyphAt = rangeOffsetAt + idRangeOffset + 2 * Uint64(code - startCode);
    if (glyphAt + 2 > map->dataLength)
        return 0;
    const Uint32 value = _CmapU16(map, glyphAt);
    return value == 0 ? 0 : (value + idDelta) & 0xFFFF;
}

Uint32 _CmapFormat6(const CharMap* map, Uint64 base, Uint32 code)
{
    const Uint32 firstCode = _CmapU16(map, base + 6);
    const Uint32 entryCount = _CmapU16(map, base + 8);
    // A code below the first wraps to a large index: 31 with a first code of 32 gives 65535, which
    // no 16-bit entry count exceeds.
    const Uint32 index = (code - firstCode) & 0xFFFF;
    return index < entryCount ? _CmapU16(map, base + 10 + 2 * index) : 0;
}

} // namespace

CharMap* LoadCharMap(ScalerMemory* memory, ScalerStream* table, Uint16 wantedPlatform,
                     Uint16 wantedEncoding)
{
    const Uint16 version = StreamReadU16(table);
    const Uint16 count = StreamReadU16(table);
    // The records take 8 bytes each and must fit in what is left before memory is requested for
    // them. The other limits keep the count within the Sint16 and the length within the Sint32
    // they are cast to below.
    if (count > 0x7FFF || Uint64(count) * 8 > StreamRemaining(table) ||
        StreamLength(table) > 0x7FFFFFFF)
        ScalerThrow(memory, kScalerErrorBadData);
    auto* map = ScalerNew<CharMap>(memory);
    map->memory = memory;
    map->version = version;
    // The pointers and then the records, in one block.
    map->subtables = static_cast<CharMapSubtable**>(
        ScalerAlloc(memory, count * Uint32(sizeof(CharMapSubtable*) + sizeof(CharMapSubtable))));
    auto* records = reinterpret_cast<CharMapSubtable*>(map->subtables + count);
    map->subtableCount = Sint16(count);
    for (Uint32 i = 0; i < count; ++i)
    {
        records[i].platformId = StreamReadU16(table);
        records[i].encodingId = StreamReadU16(table);
        records[i].offset = StreamReadU32(table);
        map->subtables[i] = &records[i];
    }
    // The copy must include the header, because subtable offsets count from the start of the
    // table.
    StreamRewind(table);
    map->dataLength = StreamLength(table);
    map->data = static_cast<Uint8*>(ScalerAlloc(memory, map->dataLength));
    StreamReadBytes(table, map->data, Sint32(map->dataLength));

    Sint32 chosen = -1;
    // An earlier pass wins over an earlier record; within one pass the first record in table order
    // is taken.
    for (int pass = 0; pass < 5 && chosen < 0; ++pass)
    {
        for (Sint32 i = 0; i < map->subtableCount; ++i)
        {
            if (_CmapAccepts(map, i, pass, wantedPlatform, wantedEncoding))
            {
                chosen = i;
                break;
            }
        }
    }
    // The passes together accept every supported format, so index 0 fails the check below and the
    // load ends in an error.
    if (chosen < 0)
        chosen = 0;
    const Sint32 format = chosen < map->subtableCount ? _CmapFormatOf(map, chosen) : -1;
    if (!_CmapSupported(format))
        ScalerThrow(memory, kScalerErrorCharMapFormat);
    map->chosenIndex = Sint16(chosen);
    map->chosenFormat = Sint16(format);
    map->chosenPlatform = map->subtables[chosen]->platformId;
    map->chosenEncoding = map->subtables[chosen]->encodingId;
    return map;
}

void FreeCharMap(CharMap* map)
{
    if (!map)
        return;
    // The map goes last, since it holds the allocator and both pointers. The records need no call
    // of their own, as they share the block of the pointers.
    ScalerFree(map->memory, map->data);
    ScalerFree(map->memory, map->subtables);
    ScalerFree(map->memory, map);
}

Uint16 CharMapLookup(const CharMap* map, Uint32 code)
{
    // The four formats map 16-bit codes.
    if (code > 0xFFFF)
        return 0;
    const Uint64 base = map->subtables[map->chosenIndex]->offset;
    Uint32 glyph = 0;
    switch (map->chosenFormat)
    {
        case 0:
            glyph = _CmapFormat0(map, base, code);
            break;
        case 2:
            glyph = _CmapFormat2(map, base, code);
            break;
        case 4:
            glyph = _CmapFormat4(map, base, code);
            break;
        case 6:
            glyph = _CmapFormat6(map, base, code);
            break;
        default:
            break;
    }
    // A glyph number at or past the font's count becomes 0, so callers can index the glyphs with
    // the result.
    return Sint64(glyph) < map->glyphCount ? Uint16(glyph) : 0;
}

Uint16 CharToGlyph(ScalerFont* font, Uint32 code)
{
    if (font->typeOne)
        return Type1CharToGlyph(font->typeOne, code);
    // The map is loaded on the first lookup and kept in the font. Without a cmap table every code
    // gives 0.
    if (!font->cmap)
    {
        const SfntTableEntry* entry = FindTable(font, SfntTag("cmap"));
        if (!entry)
            return 0;
        ScalerStream* table =
            StreamOpenSub(font->memory, font->stream, entry->offset, entry->length, 1, nullptr);
        font->cmap = LoadCharMap(font->memory, table, font->wantedPlatform, font->wantedEncoding);
        // The stream can be closed at once, because the map works from its own copy of the data.
        StreamClose(table, nullptr);
        // Must be set before the first lookup, which compares glyph numbers with it; loading
        // leaves it to the caller.
        font->cmap->glyphCount = font->glyphCount;
    }
    return CharMapLookup(font->cmap, code);
}
