/*
 * Builds font files in memory, byte by byte, for tests that need known contents. Big-endian
 * writers feed one builder per table; the tables are gathered in a list, and Sfnt or Collection
 * lays them out with a directory. The small font, its compressed form and its bitmap strikes share
 * _FontTables and SmallGlyphs, while the Type 1 sample is made separately as partly encrypted
 * text. The builders hardly check their input, so a caller can make odd or inconsistent fonts. Two
 * helpers at the end look up and read font files on disk.
 */
#include "tests/ui/FontSamples.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace FontSamples
{

namespace
{

// The two arguments must be different vectors, because inserting a vector's own range into itself
// is undefined.
void _Append(cBytes& bytes, const cBytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Fills with zeros up to a multiple of four: 5 bytes become 8, while 4 or 0 stay as they are. The
// length of the whole buffer counts, so a table is padded properly only if it began on such a
// boundary.
void _Pad(cBytes& bytes)
{
    while (bytes.size() % 4)
        bytes.push_back(0);
}

// Finds the largest power of two not above count, returns it times unit and puts its exponent in
// selector. Ten tables of 16 bytes give 8, so 128 and selector 3; the caller writes the remaining
// 160 - 128 = 32 itself. A count of 0 is treated like 1.
Uint16 _SearchRange(Uint32 count, Uint32 unit, Uint16& selector)
{
    Uint32 power = 1;
    selector = 0;
    while (power * 2 <= count)
    {
        power *= 2;
        ++selector;
    }
    return Uint16(power * unit);
}

// The x or y bytes of a simple glyph and each point's flag bits for them.
void _EncodeAxis(const std::vector<Sint32>& deltas, cBytes& out, std::vector<Uint8>& flags,
                 Uint8 shortFlag, Uint8 sameFlag)
{
    for (size_t i = 0; i < deltas.size(); ++i)
    {
        // A step of 0 costs no byte, just sameFlag. Up to 255 either way it is one byte of
        // magnitude, where sameFlag now means positive: 100 is stored as 100 with both flags, -20
        // as 20 with shortFlag alone. Larger steps take two signed bytes and set neither flag. The
        // flags vector must already have an entry for each delta.
        const Sint32 delta = deltas[i];
        if (delta == 0)
            flags[i] |= sameFlag;
        else if (delta >= -255 && delta <= 255)
        {
            flags[i] |= shortFlag | (delta > 0 ? sameFlag : 0);
            out.push_back(Uint8(delta > 0 ? delta : -delta));
        }
        else
            PutU16(out, Uint16(delta));
    }
}

// Writes seven bits at a time, lowest first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02. The loop tests at its end so that 0 still produces one byte.
void _PutVarUInt(cBytes& bytes, Uint32 value)
{
    do
    {
        const Uint8 group = value & 0x7F;
        value >>= 7;
        bytes.push_back(value ? Uint8(group | 0x80) : group);
    } while (value);
}

cBytes _Text16(const std::string& text)
{
    cBytes bytes;
    // Going through Uint8 keeps a char above 0x7F from being sign-extended. Each byte becomes one
    // 16-bit unit, so multi-byte UTF-8 is not combined into characters.
    for (char c : text)
        PutU16(bytes, Uint8(c));
    return bytes;
}

// Makes the complete table list around the given glyphs. The maxp count and the offsets follow the
// glyphs, but metrics and character maps are fixed for five glyphs with the indexes that
// SmallGlyphs uses.
cTables _FontTables(const std::vector<cBytes>& glyphs, Sint16 glyphDataFormat)
{
    cBytes glyf;
    std::vector<Uint32> offsets;
    for (const cBytes& glyph : glyphs)
    {
        // The offset is noted before the glyph is appended, and the padding keeps the next one a
        // multiple of four, so the short loca format can halve it without loss. An empty glyph
        // gets the same offset as its successor, which gives it length 0.
        offsets.push_back(Uint32(glyf.size()));
        _Append(glyf, glyph);
        _Pad(glyf);
    }
    // One offset more than there are glyphs: a glyph's length is the difference to the next
    // offset, so the last needs an end.
    offsets.push_back(Uint32(glyf.size()));
    sHead head;
    head.unitsPerEm = 1000;
    head.xMax = 700;
    head.yMax = 700;
    head.glyphDataFormat = glyphDataFormat;
    sMetricsHeader hhea;
    // Must match the three long metrics in hmtx below; a reader uses this count to find where the
    // bare bearings begin.
    hhea.longMetrics = 3;
    hhea.caretRise = 1;
    hhea.caretRun = 0;
    const std::vector<Uint8> byteCodes = []
    {
        std::vector<Uint8> codes(256, 0);
        codes['A'] = 1;
        codes['B'] = 2;
        return codes;
    }();
    // The tables stand in ascending tag order, as a font directory expects. In the format 4 map
    // 'A' to 'D' use the delta, 65 - 64 = 1 up to glyph 4, while 'a' and 'b' go through a glyph
    // list to 2 and 1. The byte map knows just 'A' and 'B'.
    return {
        {Tag("OS/2"), OS2(0x20, 0x7A)},
        {Tag("cmap"), Cmap({{1, 0, CmapFormat0(byteCodes)},
                            {3, 1, CmapFormat4({{'A', 'D', -64, {}}, {'a', 'b', 0, {2, 1}}})}})},
        {Tag("glyf"), glyf},
        {Tag("head"), Head(head)},
        {Tag("hhea"), MetricsHeader(hhea)},
        {Tag("hmtx"), Metrics({{500, 0}, {700, 100}, {600, 50}}, {20, 0})},
        {Tag("loca"), Loca(offsets, false)},
        {Tag("maxp"), Maxp10(Uint16(glyphs.size()), {16, 2, 16, 3, 2, 0, 0, 1, 0, 16, 64, 2, 1})},
        {Tag("name"), Name({{1, 0, 0, 1, {'S', 'm', 'a', 'l', 'l'}},
                            {3, 1, 0x409, 1, _Text16("Small")},
                            {3, 1, 0x409, 4, _Text16("Small Regular")}})},
        {Tag("post"), Post(-100, 50, 0)},
    };
}

} // namespace

// Takes a Uint32 and writes its low 16 bits, high byte first. Larger values lose their upper part
// without notice, so lengths and offsets passed here must stay below 65536.
void PutU16(cBytes& bytes, Uint32 value)
{
    bytes.push_back(Uint8(value >> 8));
    bytes.push_back(Uint8(value));
}

void PutU32(cBytes& bytes, Uint32 value)
{
    PutU16(bytes, value >> 16);
    // Relies on PutU16 dropping the upper half.
    PutU16(bytes, value);
}

// Writes the header, one 16-byte record per table and then the tables. Base is where this font
// will start in an enclosing file: table offsets count from the start of that file, so Collection
// passes the font's position and a lone font needs 0.
cBytes Sfnt(const cTables& tables, Uint32 version, Uint32 base)
{
    cBytes bytes;
    PutU32(bytes, version);
    const Uint32 count = Uint32(tables.size());
    PutU16(bytes, count);
    Uint16 selector = 0;
    const Uint16 searchRange = _SearchRange(count, 16, selector);
    PutU16(bytes, searchRange);
    PutU16(bytes, selector);
    PutU16(bytes, count * 16 - searchRange);
    Uint32 offset = 12 + 16 * count;
    for (const sTable& table : tables)
    {
        PutU32(bytes, table.tag);
        // The checksum field is written as 0.
        PutU32(bytes, 0);
        PutU32(bytes, base + offset);
        PutU32(bytes, Uint32(table.data.size()));
        // This rounding must agree with the _Pad below, or the offsets of later tables would
        // drift: a table of 78 bytes is recorded as 78 but takes 80. The header, 12 + 16 * count,
        // is itself a multiple of four.
        offset += Uint32(table.data.size() + 3) / 4 * 4;
    }
    for (const sTable& table : tables)
    {
        _Append(bytes, table.data);
        _Pad(bytes);
    }
    return bytes;
}

cBytes Collection(const std::vector<cTables>& fonts)
{
    cBytes bytes;
    PutU32(bytes, Tag("ttcf"));
    PutU32(bytes, 0x00010000);
    PutU32(bytes, Uint32(fonts.size()));
    // The fonts follow the 12-byte header and one offset each, so with two fonts the first starts
    // at 20. Each font has to be built inside the loop, since its tables need its own offset and
    // the next offset needs its size. The bytes wait in files until the offset list is complete.
    Uint32 offset = 12 + 4 * Uint32(fonts.size());
    std::vector<cBytes> files;
    for (const cTables& font : fonts)
    {
        PutU32(bytes, offset);
        files.push_back(Sfnt(font, 0x00010000, offset));
        offset += Uint32(files.back().size());
    }
    for (const cBytes& file : files)
        _Append(bytes, file);
    return bytes;
}

// Replaces the data of the first table with this tag and keeps its place. A new tag goes to the
// end, so the list may no longer be in tag order.
void SetTable(cTables& tables, Uint32 tag, const cBytes& data)
{
    for (sTable& table : tables)
    {
        if (table.tag == tag)
        {
            table.data = data;
            return;
        }
    }
    tables.push_back({tag, data});
}

// Removes every table with the tag; if there is none the list is unchanged.
void RemoveTable(cTables& tables, Uint32 tag)
{
    std::erase_if(tables, [tag](const sTable& table) { return table.tag == tag; });
}

cBytes Head(const sHead& head)
{
    cBytes bytes;
    PutU32(bytes, head.version);
    PutU32(bytes, 0x00010000);
    PutU32(bytes, 0);
    PutU32(bytes, head.magic);
    PutU16(bytes, 0x000B);
    PutU16(bytes, head.unitsPerEm);
    // These 16 zero bytes are the two 64-bit dates. Fields are positional, so one left out would
    // shift the bounding box and formats behind it; the whole table is 54 bytes.
    for (int i = 0; i < 4; ++i)
        PutU32(bytes, 0);
    for (Sint16 value : {head.xMin, head.yMin, head.xMax, head.yMax})
        PutU16(bytes, Uint16(value));
    PutU16(bytes, 0);
    PutU16(bytes, head.lowestRecPPEM);
    PutU16(bytes, 2);
    PutU16(bytes, Uint16(head.indexToLocFormat));
    PutU16(bytes, Uint16(head.glyphDataFormat));
    return bytes;
}

cBytes MetricsHeader(const sMetricsHeader& header)
{
    cBytes bytes;
    PutU32(bytes, 0x00010000);
    // The casts give the braced list a single type, since it mixes signed and unsigned 16-bit
    // fields. Sixteen values after the version make 36 bytes, with the number of long metrics
    // last.
    for (Sint32 value : {Sint32(header.ascender), Sint32(header.descender), Sint32(header.lineGap),
                         Sint32(header.advanceMax), 0, 0, 0, Sint32(header.caretRise),
                         Sint32(header.caretRun), 0, 0, 0, 0, 0, 0, Sint32(header.longMetrics)})
        PutU16(bytes, Uint16(value));
    return bytes;
}

cBytes Maxp05(Uint16 numGlyphs)
{
    cBytes bytes;
    PutU32(bytes, 0x00005000);
    PutU16(bytes, numGlyphs);
    return bytes;
}

// Expects up to 13 limits in table order. Missing ones are written as 0 and surplus ones ignored,
// so the table is always 32 bytes.
cBytes Maxp10(Uint16 numGlyphs, const std::vector<Uint16>& fields)
{
    cBytes bytes;
    PutU32(bytes, 0x00010000);
    PutU16(bytes, numGlyphs);
    for (size_t i = 0; i < 13; ++i)
        PutU16(bytes, i < fields.size() ? fields[i] : 0);
    return bytes;
}

// Long metrics come first, then bare bearings for the remaining glyphs, which reuse the last
// advance: in the small font glyphs 3 and 4 have the 600 of glyph 2.
cBytes Metrics(const std::vector<sLongMetric>& longs, const std::vector<Sint16>& bearings)
{
    cBytes bytes;
    for (const sLongMetric& metric : longs)
    {
        PutU16(bytes, metric.advance);
        PutU16(bytes, Uint16(metric.bearing));
    }
    for (Sint16 bearing : bearings)
        PutU16(bytes, Uint16(bearing));
    return bytes;
}

// The short format stores half the offset in 16 bits, so 36 is written as 18. Offsets must then be
// even and below 131072; an odd one would lose its last bit.
cBytes Loca(const std::vector<Uint32>& offsets, bool longFormat)
{
    cBytes bytes;
    for (Uint32 offset : offsets)
    {
        if (longFormat)
            PutU32(bytes, offset);
        else
            PutU16(bytes, offset / 2);
    }
    return bytes;
}

// Encodes outlines as the header, contour ends, instructions, flags, x bytes and y bytes. No
// contour may be empty, because its end is written as an index of a point.
cBytes SimpleGlyph(const std::vector<cContour>& contours, const cBytes& instructions)
{
    std::vector<sPoint> points;
    for (const cContour& contour : contours)
        points.insert(points.end(), contour.begin(), contour.end());
    // Starts inside out, so the first point sets all four sides. Without points it is written like
    // this.
    Sint16 box[4] = {0x7FFF, 0x7FFF, -0x8000, -0x8000};
    for (const sPoint& point : points)
    {
        box[0] = std::min(box[0], point.x);
        box[1] = std::min(box[1], point.y);
        box[2] = std::max(box[2], point.x);
        box[3] = std::max(box[3], point.y);
    }
    cBytes bytes;
    PutU16(bytes, Uint16(contours.size()));
    for (Sint16 value : box)
        PutU16(bytes, Uint16(value));
    Uint32 end = 0;
    for (const cContour& contour : contours)
    {
        // Ends are indexes over all points: contours of 3 and 4 points give 2 and 6.
        end += Uint32(contour.size());
        PutU16(bytes, end - 1);
    }
    PutU16(bytes, Uint16(instructions.size()));
    _Append(bytes, instructions);

    std::vector<Sint32> dx, dy;
    Sint32 x = 0, y = 0;
    std::vector<Uint8> flags;
    for (const sPoint& point : points)
    {
        // Steps are taken from the previous point, across contour borders too, and the first from
        // the origin. The square's x values 100, 100, 600, 600 become 100, 0, 500, 0, so they need
        // one byte, none, two bytes and none.
        dx.push_back(point.x - x);
        dy.push_back(point.y - y);
        x = point.x;
        y = point.y;
        flags.push_back(point.onCurve ? 1 : 0);
    }
    // The flags precede the coordinates in the file but are complete only after both axes are
    // encoded, so the coordinates are kept aside.
    cBytes xs, ys;
    _EncodeAxis(dx, xs, flags, 0x02, 0x10);
    _EncodeAxis(dy, ys, flags, 0x04, 0x20);
    for (size_t i = 0; i < flags.size();)
    {
        size_t run = 1;
        // Equal flags are stored once with bit 0x08 and a count of the extra repeats. The run
        // stops at 256 because that count, run - 1, has to fit in a byte.
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256)
            ++run;
        if (run > 1)
        {
            bytes.push_back(flags[i] | 0x08);
            bytes.push_back(Uint8(run - 1));
        }
        else
            bytes.push_back(flags[i]);
        i += run;
    }
    _Append(bytes, xs);
    _Append(bytes, ys);
    return bytes;
}

// The contour count of -1, written as 0xFFFF, marks a composite. The words are copied as they
// come, so the caller must set the component flags, including the one announcing instructions when
// any are passed; without instructions not even a length is written.
cBytes CompositeGlyph(const std::vector<Uint16>& words, const cBytes& instructions)
{
    cBytes bytes;
    PutU16(bytes, 0xFFFF);
    for (int i = 0; i < 4; ++i)
        PutU16(bytes, 0);
    for (Uint16 word : words)
        PutU16(bytes, word);
    if (!instructions.empty())
    {
        PutU16(bytes, Uint16(instructions.size()));
        _Append(bytes, instructions);
    }
    return bytes;
}

// Writes no bounding box and no instructions. Contour sizes are stored less one, so an empty
// contour would wrap to a huge number.
cBytes CompressedGlyph(const std::vector<cContour>& contours)
{
    cBytes bytes;
    PutU16(bytes, Uint16(contours.size()));
    for (const cContour& contour : contours)
        _PutVarUInt(bytes, Uint32(contour.size() - 1));
    Sint32 x = 0, y = 0;
    for (const cContour& contour : contours)
    {
        for (const sPoint& point : contour)
        {
            // Six bytes for each point: on or off curve, a zero, then the steps in x and y as full
            // 16-bit words, whatever their size. As in SimpleGlyph, the steps run on from one
            // contour to the next.
            bytes.push_back(point.onCurve ? 0x00 : 0x40);
            bytes.push_back(0);
            PutU16(bytes, Uint16(point.x - x));
            PutU16(bytes, Uint16(point.y - y));
            x = point.x;
            y = point.y;
        }
    }
    return bytes;
}

cBytes Cmap(const std::vector<sEncoding>& encodings)
{
    cBytes bytes, subtables;
    PutU16(bytes, 0);
    PutU16(bytes, Uint16(encodings.size()));
    // Subtable offsets count from the start of the table. With two encodings the first lies at 4 +
    // 16 = 20, and after a 262-byte format 0 map the second at 282.
    const Uint32 start = 4 + 8 * Uint32(encodings.size());
    for (const sEncoding& encoding : encodings)
    {
        PutU16(bytes, encoding.platform);
        PutU16(bytes, encoding.encoding);
        PutU32(bytes, start + Uint32(subtables.size()));
        _Append(subtables, encoding.subtable);
    }
    _Append(bytes, subtables);
    return bytes;
}

// Always 6 + 256 = 262 bytes. Codes past the end of the vector map to glyph 0 and entries past 256
// are ignored.
cBytes CmapFormat0(const std::vector<Uint8>& glyphs)
{
    cBytes bytes;
    PutU16(bytes, 0);
    PutU16(bytes, 262);
    PutU16(bytes, 0);
    for (Uint32 code = 0; code < 256; ++code)
        bytes.push_back(code < glyphs.size() ? glyphs[code] : 0);
    return bytes;
}

// Takes the segments in ascending order without the closing one, which is added here. A segment
// with a glyph list uses the list, one without uses its delta.
cBytes CmapFormat4(const std::vector<sSegment>& segments)
{
    std::vector<sSegment> all = segments;
    // The format demands a last segment ending at 0xFFFF; its delta of 1 wraps that code to glyph
    // 0.
    all.push_back({0xFFFF, 0xFFFF, 1, {}});
    const Uint32 count = Uint32(all.size());
    cBytes ends, starts, deltas, ranges, glyphs;
    for (Uint32 i = 0; i < count; ++i)
    {
        PutU16(ends, all[i].end);
        PutU16(starts, all[i].start);
        PutU16(deltas, Uint16(all[i].delta));
        // A range offset of 0 means the delta applies directly. Otherwise it spans the rest of the
        // offsets and the glyphs stored so far: with three segments, entry 1 and an empty list
        // give 2 * (3 - 1) + 0 = 4 bytes. As glyphs holds bytes, its size is not doubled.
        if (all[i].glyphs.empty())
            PutU16(ranges, 0);
        else
        {
            // From this entry of the range offsets to the segment's first glyph.
            PutU16(ranges, 2 * (count - i) + Uint32(glyphs.size()));
            for (Uint16 glyph : all[i].glyphs)
                PutU16(glyphs, glyph);
        }
    }
    cBytes bytes;
    PutU16(bytes, 4);
    PutU16(bytes, 16 + 8 * count + Uint32(glyphs.size()));
    PutU16(bytes, 0);
    PutU16(bytes, 2 * count);
    Uint16 selector = 0;
    const Uint16 searchRange = _SearchRange(count, 2, selector);
    PutU16(bytes, searchRange);
    PutU16(bytes, selector);
    PutU16(bytes, 2 * count - searchRange);
    _Append(bytes, ends);
    // A reserved zero sits between the end codes and the start codes.
    PutU16(bytes, 0);
    // The glyphs must come directly after the range offsets, because the offsets computed above
    // assume it.
    for (const cBytes* part : {&starts, &deltas, &ranges, &glyphs})
        _Append(bytes, *part);
    return bytes;
}

// Maps consecutive codes: the glyph at index i belongs to firstCode + i.
cBytes CmapFormat6(Uint16 firstCode, const std::vector<Uint16>& glyphs)
{
    cBytes bytes;
    PutU16(bytes, 6);
    PutU16(bytes, 10 + 2 * Uint32(glyphs.size()));
    PutU16(bytes, 0);
    PutU16(bytes, firstCode);
    PutU16(bytes, Uint16(glyphs.size()));
    for (Uint16 glyph : glyphs)
        PutU16(bytes, glyph);
    return bytes;
}

// Builds a mixed one- and two-byte map with two subheaders: the first serves single bytes, the
// second the low bytes that follow lead. A header of 6 bytes, 256 keys and two subheaders of 8 put
// the glyphs at 6 + 512 + 16 = 534. The keys hold the subheader's number times 8.
cBytes CmapFormat2(Uint8 oneByteFirst, const std::vector<Uint16>& oneByteGlyphs, Uint8 lead,
                   Uint8 lowFirst, const std::vector<Uint16>& leadGlyphs)
{
    cBytes bytes;
    PutU16(bytes, 2);
    PutU16(bytes, 534 + 2 * Uint32(oneByteGlyphs.size() + leadGlyphs.size()));
    PutU16(bytes, 0);
    for (Uint32 high = 0; high < 256; ++high)
        PutU16(bytes, high == lead ? 8 : 0);
    // Each idRangeOffset counts from its own place to the subheader's glyphs, which follow the
    // two subheaders.
    PutU16(bytes, oneByteFirst);
    PutU16(bytes, Uint16(oneByteGlyphs.size()));
    PutU16(bytes, 0);
    // The first subheader starts at 518 and its offset field at 524, so the distance is 10. The
    // second is measured from 532 and must also skip the one-byte glyphs: with three of them it is
    // 534 + 6 - 532 = 8.
    PutU16(bytes, 534 - (518 + 6));
    PutU16(bytes, lowFirst);
    PutU16(bytes, Uint16(leadGlyphs.size()));
    PutU16(bytes, 0);
    PutU16(bytes, 534 + 2 * Uint32(oneByteGlyphs.size()) - (526 + 6));
    for (const std::vector<Uint16>* glyphs : {&oneByteGlyphs, &leadGlyphs})
    {
        for (Uint16 glyph : *glyphs)
            PutU16(bytes, glyph);
    }
    return bytes;
}

cBytes Name(const std::vector<sName>& names)
{
    cBytes bytes, strings;
    PutU16(bytes, 0);
    PutU16(bytes, Uint16(names.size()));
    // The strings start behind the 6-byte header and 12 bytes per record, at 42 for three names.
    // Each record's own offset counts from there and its length is in bytes, so "Small" in 16-bit
    // units has length 10.
    PutU16(bytes, 6 + 12 * Uint32(names.size()));
    for (const sName& name : names)
    {
        for (Uint16 value : {name.platform, name.encoding, name.language, name.id})
            PutU16(bytes, value);
        PutU16(bytes, Uint16(name.text.size()));
        PutU16(bytes, Uint16(strings.size()));
        _Append(strings, name.text);
    }
    _Append(bytes, strings);
    return bytes;
}

// Version 3 has no glyph names, so the table ends after 32 bytes.
cBytes Post(Sint16 underlinePosition, Sint16 underlineThickness, Uint32 isFixedPitch)
{
    cBytes bytes;
    PutU32(bytes, 0x00030000);
    PutU32(bytes, 0);
    PutU16(bytes, Uint16(underlinePosition));
    PutU16(bytes, Uint16(underlineThickness));
    PutU32(bytes, isFixedPitch);
    for (int i = 0; i < 4; ++i)
        PutU32(bytes, 0);
    return bytes;
}

cBytes OS2(Uint16 firstChar, Uint16 lastChar)
{
    // Everything but the first and last character code is zero. Those two belong at byte 64, which
    // is why the zeros before them come first, and the table is filled up to 78 bytes.
    cBytes bytes(64, 0);
    PutU16(bytes, firstChar);
    PutU16(bytes, lastChar);
    bytes.resize(78, 0);
    return bytes;
}

// Returns one glyph of each kind, and the order counts: the composite names glyphs 1 and 2 by
// index, and _FontTables maps characters to these positions. Glyph 0 has no bytes at all, while
// glyph 4 has a header with no contours.
std::vector<cBytes> SmallGlyphs()
{
    const cContour square = {{100, 0, true}, {100, 700, true}, {600, 700, true}, {600, 0, true}};
    const std::vector<cContour> triangles = {
        {{50, 50, true}, {150, 300, false}, {250, 50, true}},
        {{300, 0, true}, {350, -20, false}, {400, 0, true}, {350, 100, true}}};
    cBytes empty;
    cBytes noContours;
    for (int i = 0; i < 5; ++i)
        PutU16(noContours, 0);
    // The square moved by (10, -5) in bytes, then the triangles by (300, -400) in words with a
    // scale and their metrics, and a glyph program.
    const cBytes composite =
        CompositeGlyph({0x0022, 1, Uint16(10 << 8 | 0xFB), 0x030B, 2, 300, Uint16(-400), 0x4000},
                       {0xB0, 0x01, 0x2F});
    return {empty, SimpleGlyph({square}), SimpleGlyph(triangles), composite, noContours};
}

cTables SmallFontTables()
{
    return _FontTables(SmallGlyphs(), 0);
}

cBytes SmallFont()
{
    return Sfnt(SmallFontTables());
}

// Raises the maxp limits to 64 points and 8 contours so that a test's own glyphs may be larger
// than the built-in ones. The other tables stay those of the small font.
cBytes SmallFontOf(const std::vector<cBytes>& glyphs)
{
    cTables tables = _FontTables(glyphs, 0);
    SetTable(tables, Tag("maxp"),
             Maxp10(Uint16(glyphs.size()), {64, 8, 64, 8, 2, 0, 0, 1, 0, 16, 64, 2, 1}));
    return Sfnt(tables);
}

cBytes CompressedFont()
{
    // Starts from the ordinary glyphs and replaces 1 to 4; the empty glyph 0 is the same in both
    // encodings. The data format of 2000 in the head table distinguishes this font from the
    // uncompressed one.
    std::vector<cBytes> glyphs = SmallGlyphs();
    glyphs[1] =
        CompressedGlyph({{{100, 0, true}, {100, 700, true}, {600, 700, true}, {600, 0, true}}});
    glyphs[2] = CompressedGlyph({{{50, 50, true}, {150, 300, false}, {250, 50, true}},
                                 {{300, 0, true}, {350, -20, false}, {400, 0, true}}});
    // The composite without its glyph program.
    glyphs[3] = {0xFF, 0xFF, 0x00, 0x02, 0x00, 0x01, 0x0A, 0xFB};
    // A contour count of 0 is enough here: unlike the ordinary glyph 4, there is no bounding box
    // after it.
    glyphs[4] = {0x00, 0x00};
    return Sfnt(_FontTables(glyphs, 2000));
}

namespace
{

cBytes _SbitLineMetrics(const sSbitStrike& strike)
{
    // Five bytes are given, and the resize fills the record to its fixed 12 with zeros.
    cBytes bytes = {Uint8(strike.ascender), Uint8(strike.descender), strike.widthMax,
                    Uint8(strike.caretNumerator), Uint8(strike.caretDenominator)};
    bytes.resize(12, 0);
    return bytes;
}

// The index sub-table of the images placed at imageDataOffset in the data table.
cBytes _SbitIndexSubTable(const sSbitIndex& index, Uint32 imageDataOffset)
{
    cBytes bytes;
    PutU16(bytes, index.indexFormat);
    PutU16(bytes, index.imageFormat);
    PutU32(bytes, imageDataOffset);
    Uint32 offset = 0;
    std::vector<Uint32> offsets;
    for (const sSbitImage& image : index.images)
    {
        offsets.push_back(offset);
        offset += Uint32(image.data.size());
    }
    // The end of the last image, needed because a reader takes an image's size from two
    // neighbouring offsets.
    offsets.push_back(offset);
    // Formats 2 and 5 store one size for all images, so these must be as long as the first.
    const Uint32 size = index.images.empty() ? 0 : Uint32(index.images.front().data.size());
    switch (index.indexFormat)
    {
        // Formats 1, 2 and 3 list no glyph numbers, so their images must belong to consecutive
        // glyphs. Format 3 has 16-bit offsets, which limits the image data of a sub-table to less
        // than 64 KB.
        case 1:
            for (Uint32 value : offsets)
                PutU32(bytes, value);
            break;
        case 3:
            for (Uint32 value : offsets)
                PutU16(bytes, value);
            break;
        case 2:
            PutU32(bytes, size);
            _Append(bytes, index.bigMetrics);
            break;
        case 4:
            PutU32(bytes, Uint32(index.images.size()));
            // Runs one past the last image to write a closing pair, glyph 0 with the end offset.
            for (size_t i = 0; i <= index.images.size(); ++i)
            {
                PutU16(bytes, i < index.images.size() ? index.images[i].glyph : 0);
                PutU16(bytes, offsets[i]);
            }
            break;
        case 5:
            PutU32(bytes, size);
            _Append(bytes, index.bigMetrics);
            PutU32(bytes, Uint32(index.images.size()));
            for (const sSbitImage& image : index.images)
                PutU16(bytes, image.glyph);
            break;
        default:
            break;
    }
    // Keeps the following sub-table on a four-byte boundary: format 5 with a single glyph takes 26
    // bytes and is filled to 28.
    _Pad(bytes);
    return bytes;
}

} // namespace

// Builds the image data and the table locating it together, since the second stores offsets into
// the first. Images of one index must be sorted by glyph, because its range is read from the first
// and last of them.
sSbitTables SbitTables(const std::vector<sSbitStrike>& strikes)
{
    sSbitTables tables;
    PutU32(tables.data, 0x00020000);
    // The header and the size records first, then each strike's sub-table array and sub-tables.
    cBytes arrays;
    // The header has 8 bytes and each strike's record 48, so with two strikes the arrays start at
    // 104.
    const Uint32 arraysStart = 8 + 48 * Uint32(strikes.size());
    PutU32(tables.location, 0x00020000);
    PutU32(tables.location, Uint32(strikes.size()));
    for (const sSbitStrike& strike : strikes)
    {
        const Uint32 arrayOffset = arraysStart + Uint32(arrays.size());
        const Uint32 count = Uint32(strike.indexes.size());
        cBytes array, subTables;
        Uint16 first = 0xFFFF, last = 0;
        for (const sSbitIndex& index : strike.indexes)
        {
            const Uint16 low = index.images.empty() ? 0 : index.images.front().glyph;
            const Uint16 high = index.images.empty() ? 0 : index.images.back().glyph;
            first = std::min(first, low);
            last = std::max(last, high);
            PutU16(array, low);
            PutU16(array, high);
            // Counted from the start of this strike's array, whose entries take 8 bytes each. With
            // three indexes the first sub-table lies at 24.
            PutU32(array, 8 * count + Uint32(subTables.size()));
            // The current size of the data table is where this index's images will begin, so this
            // has to run before the images are appended.
            _Append(subTables, _SbitIndexSubTable(index, Uint32(tables.data.size())));
            for (const sSbitImage& image : index.images)
                _Append(tables.data, image.data);
        }
        PutU32(tables.location, arrayOffset);
        PutU32(tables.location, Uint32(array.size() + subTables.size()));
        PutU32(tables.location, count);
        PutU32(tables.location, 0);
        // The same line metrics serve for the horizontal and then the vertical direction.
        _Append(tables.location, _SbitLineMetrics(strike));
        _Append(tables.location, _SbitLineMetrics(strike));
        PutU16(tables.location, first);
        PutU16(tables.location, last);
        tables.location.push_back(strike.ppemX);
        tables.location.push_back(strike.ppemY);
        tables.location.push_back(strike.bitDepth);
        tables.location.push_back(strike.flags);
        _Append(arrays, array);
        _Append(arrays, subTables);
    }
    _Append(tables.location, arrays);
    return tables;
}

cBytes SbitScaleTableBytes(const std::vector<sSbitScale>& scales)
{
    cBytes bytes;
    PutU32(bytes, 0x00020000);
    PutU32(bytes, Uint32(scales.size()));
    for (const sSbitScale& scale : scales)
    {
        // The zeros stand in the place of two 12-byte line metrics, making each record 28 bytes
        // with the sizes last.
        bytes.resize(bytes.size() + 24, 0);
        bytes.push_back(scale.ppemX);
        bytes.push_back(scale.ppemY);
        bytes.push_back(scale.substituteX);
        bytes.push_back(scale.substituteY);
    }
    return bytes;
}

cBytes SbitSmallMetrics(Uint8 height, Uint8 width, Sint8 bearingX, Sint8 bearingY, Uint8 advance)
{
    return {height, width, Uint8(bearingX), Uint8(bearingY), advance};
}

cBytes SbitBigMetrics(Uint8 height, Uint8 width, Sint8 bearingX, Sint8 bearingY, Uint8 advance)
{
    // The three values added to the small form describe vertical layout: zero bearings and an
    // advance equal to the height.
    return {height, width, Uint8(bearingX), Uint8(bearingY), advance, 0, 0, height};
}

cBytes SmallFontWithStrikes(const std::vector<sSbitStrike>& strikes,
                            const std::vector<sSbitScale>& scales)
{
    cTables tables = SmallFontTables();
    // Both tables must come from the same call, as the locations refer to exactly this data. The
    // scale table is left out when there are no scales, and the new tables go to the end of the
    // list.
    const sSbitTables sbit = SbitTables(strikes);
    SetTable(tables, Tag("EBDT"), sbit.data);
    SetTable(tables, Tag("EBLC"), sbit.location);
    if (!scales.empty())
        SetTable(tables, Tag("EBSC"), SbitScaleTableBytes(scales));
    return Sfnt(tables);
}

namespace
{

// The standard's encryption: each byte XOR the key's high byte, the key advanced by the cipher.
cBytes _Type1Encrypt(const cBytes& plain, Uint16 key)
{
    cBytes cipher;
    for (Uint8 byte : plain)
    {
        const Uint8 c = Uint8(byte ^ (key >> 8));
        // The cipher byte, not the plain one, drives the key, so a reader can follow with the same
        // start value. The unsigned constants matter: the product can reach about 3.5 billion,
        // more than a signed int holds. The cast then keeps the low 16 bits.
        key = Uint16((c + key) * 52845u + 22719u);
        cipher.push_back(c);
    }
    return cipher;
}

void _AppendText(cBytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Puts the leading bytes in front and encrypts them along with the program. Their number comes
// from leadingBytes, while Type1Text writes lenIV into the font, so a sample can make the two
// differ.
cBytes _Type1CharString(const sType1Sample& sample, const cBytes& plain)
{
    cBytes leading;
    for (Sint32 i = 0; i < sample.leadingBytes; ++i)
        leading.push_back(Uint8(0x5A + i));
    _Append(leading, plain);
    return _Type1Encrypt(leading, 4330);
}

} // namespace

cBytes Type1Numbers(const std::vector<Sint32>& numbers)
{
    cBytes bytes;
    for (const Sint32 v : numbers)
    {
        // Small numbers take one byte: 0 is 139. Up to 1131 either way takes two: 1000 gives 892,
        // so 247 + 3 = 250 and 124, and -400 gives 292, so 251 + 1 = 252 and 36. Anything else is
        // 255 followed by four bytes.
        if (v >= -107 && v <= 107)
            bytes.push_back(Uint8(v + 139));
        else if (v >= 108 && v <= 1131)
        {
            bytes.push_back(Uint8((v - 108) / 256 + 247));
            bytes.push_back(Uint8((v - 108) % 256));
        }
        else if (v <= -108 && v >= -1131)
        {
            bytes.push_back(Uint8((-v - 108) / 256 + 251));
            bytes.push_back(Uint8((-v - 108) % 256));
        }
        else
        {
            bytes.push_back(255);
            PutU32(bytes, Uint32(v));
        }
    }
    return bytes;
}

// Assembles the font in three parts: a readable header up to eexec, the private part encrypted as
// one run, and a tail of zeros. The private part must be complete before encryption, because each
// byte's key depends on those before it.
cBytes Type1Text(const sType1Sample& sample)
{
    cBytes text;
    _AppendText(text, "%!PS-AdobeFont-1.0: Sample 001.000\n"
                      "11 dict begin\n"
                      "/FontInfo 3 dict dup begin\n"
                      "/FullName (Sample Regular) readonly def\n"
                      "end readonly def\n"
                      "/FontName /Sample def\n"
                      "/PaintType 0 def\n"
                      "/FontType 1 def\n"
                      "/FontMatrix " +
                          sample.fontMatrix + " readonly def\n" + sample.publicExtra +
                          "/Encoding " + sample.encoding +
                          " def\n"
                          "currentdict end\n"
                          "currentfile eexec\n");
    // Exactly one space may follow the token, since the binary bytes counted by the preceding
    // number start right after it.
    const std::string token = " " + sample.token + " ";
    // Four bytes that a reader discards after decryption. The first, 'S', encrypts to 0x53 ^ 0xD9
    // = 0x8A, which is no hex digit and so lets a reader recognise the binary form.
    cBytes plain = {'S', 'a', 'm', 'p'};
    _AppendText(plain, "dup /Private 8 dict dup begin\n"
                       "/RD{string currentfile exch readstring pop}executeonly def\n"
                       "/ND{noaccess def}executeonly def\n"
                       "/NP{noaccess put}executeonly def\n" +
                           sample.privateExtra + "/lenIV " + std::to_string(sample.lenIV) +
                           " def\n");
    // A declared count overrides the real one, so a sample can promise more or fewer entries than
    // are written. The same holds for the glyph count below.
    const Sint64 subrCount = sample.subrCount.value_or(Sint32(sample.subrs.size()));
    _AppendText(plain, "/Subrs " + std::to_string(subrCount) + " array\n");
    for (size_t i = 0; i < sample.subrs.size(); ++i)
    {
        const cBytes bytes = _Type1CharString(sample, sample.subrs[i]);
        // The length is that of the encrypted string, leading bytes included.
        _AppendText(plain, "dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + token);
        _Append(plain, bytes);
        _AppendText(plain, " NP\n");
    }
    _AppendText(plain, "ND\n");
    const Sint64 glyphCount = sample.charStringCount.value_or(Sint32(sample.glyphs.size()));
    _AppendText(plain, "2 index /CharStrings " + std::to_string(glyphCount) + " dict dup begin\n");
    for (const sType1Glyph& glyph : sample.glyphs)
    {
        const cBytes bytes = _Type1CharString(sample, glyph.charString);
        _AppendText(plain, "/" + glyph.name + " " + std::to_string(bytes.size()) + token);
        _Append(plain, bytes);
        _AppendText(plain, " ND\n");
    }
    _AppendText(plain, "end\nend\nreadonly put\nnoaccess put\n"
                       "dup/FontName get exch definefont pop\n"
                       "mark currentfile closefile\n");
    const cBytes cipher = _Type1Encrypt(plain, 55665);
    if (sample.hex)
    {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < cipher.size(); ++i)
        {
            text.push_back(Uint8(digits[cipher[i] >> 4]));
            text.push_back(Uint8(digits[cipher[i] & 15]));
            // Breaks the line after 32 bytes, which are 64 digits.
            if (i % 32 == 31)
                text.push_back('\n');
        }
        text.push_back('\n');
    }
    else
        _Append(text, cipher);
    for (int line = 0; line < 8; ++line)
        _AppendText(text, "\n0000000000000000000000000000000000000000000000000000000000000000");
    _AppendText(text, "\ncleartomark\n");
    return text;
}

sType1Sample Type1SampleFont()
{
    // Joins operators and encoded numbers into one charstring. Numbers must go through n, because
    // a plain byte in the braces is taken as an operator.
    const auto ops = [](std::initializer_list<cBytes> parts)
    {
        cBytes bytes;
        for (const cBytes& part : parts)
            _Append(bytes, part);
        return bytes;
    };
    const auto n = [](std::initializer_list<Sint32> numbers) { return Type1Numbers(numbers); };
    // hsbw 13, hstem 1, vstem 3, rlineto 5, rrcurveto 8, closepath 9, callsubr 10, return 11,
    // escape 12, rmoveto 21; escapes seac 6, callothersubr 16, pop 17, setcurrentpoint 33.
    const cBytes box =
        ops({n({0, 0}), {21}, n({400, 0}), {5}, n({0, 600}), {5}, n({-400, 0}), {5}, {9}});
    sType1Sample sample;
    sample.privateExtra = "/BlueValues [-10 0 700 710] def\n/StdVW [80] def\n/StdHW [70] def\n"
                          "/StemSnapH [70 75] def\n";
    // The usual flex and hint replacement subroutines.
    sample.subrs = {
        ops({n({3, 0}), {12, 16, 12, 17, 12, 17, 12, 33, 11}}),
        ops({n({0, 1}), {12, 16, 11}}),
        ops({n({0, 2}), {12, 16, 11}}),
        ops({{11}}),
        ops({n({0, 80}), {3}, {11}}),
    };
    // Subroutines are called by their position in sample.subrs: 1 opens the flex, 2 records a
    // point after each of the seven moves, and 0 closes it. The first move goes to a reference
    // point and the second starts from there, so (100, 5) and (-67, -5) reach the first control
    // point 33 units along.
    cBytes flex = ops({n({50, 500}), {13}, n({0, 0}), {21}, n({100, 0}), {5}, n({1}), {10}});
    const Sint32 moves[7][2] = {{100, 5}, {-67, -5}, {33, 10}, {34, 0},
                                {34, 0},  {33, -10}, {33, 0}};
    for (const auto& move : moves)
        flex = ops({flex, n({move[0], move[1]}), {21}, n({2}), {10}});
    flex = ops({flex, n({50, 300, 0, 0}), {10}, n({0, 300}), {5}, {9}, {14}});
    // "Aacute" has no outline of its own: it combines 'A' and 0xC2, the acute of the standard
    // encoding, so the glyphs "A" and "acute" must be present under those names. "A" calls
    // subroutine 4 through hint replacement before its curve.
    sample.glyphs = {
        {".notdef", ops({n({0, 250}), {13}, {14}})},
        {"A", ops({n({20, 600}),
                   {13},
                   n({0, 70}),
                   {1},
                   n({0, 80}),
                   {3},
                   box,
                   n({4, 1, 3}),
                   {12, 16, 12, 17},
                   {10},
                   n({0, 50, 100, 50, 100, 0}),
                   {8},
                   {14}})},
        {"acute", ops({n({50, 300}), {13}, box, {14}})},
        {"Aacute", ops({n({20, 600}), {13}, n({20, 150, 200, 'A', 0xC2}), {12, 6}})},
        {"f", flex},
    };
    return sample;
}

cBytes SmallFontWithSampleStrikes()
{
    const auto image = [](Uint16 glyph, const cBytes& metrics, const cBytes& rows)
    {
        sSbitImage made{glyph, metrics};
        _Append(made.data, rows);
        return made;
    };
    // Two rows of ten pixels, stored in two ways with the same picture: a full row, then just the
    // first and last pixel. With whole bytes per row that is FF C0, 80 40; packed without gaps the
    // 20 bits become FF E0 10.
    const cBytes small = SbitSmallMetrics(2, 10, 0, 2, 10);
    // The small metrics, a pad byte and a count of 2, then the parts: glyph 1 at (0, 0) and glyph
    // 2 at (3, 1).
    const cBytes composite = {4, 12, 0, 4, 12, 0, 0, 2, 0, 1, 0, 0, 0, 2, 3, 1};
    sSbitStrike one{12,
                    12,
                    1,
                    {{1, 1, {image(1, small, {0xFF, 0xC0, 0x80, 0x40})}},
                     {3, 2, {image(2, small, {0xFF, 0xE0, 0x10})}},
                     {4, 8, {{3, composite}}}}};
    // At two bits a pixel, four pixels fill a byte: 0x1B holds the levels 0, 1, 2, 3 and 0xE4 the
    // same reversed. Metrics are shared through the index here, so the images contain pixels
    // alone.
    sSbitStrike two{16,
                    16,
                    2,
                    {{2, 5, {{1, {0x1B, 0xE4}}, {2, {0xFF, 0x00}}}, SbitBigMetrics(2, 4, 0, 2, 5)},
                     {5, 5, {{4, {0x1B, 0xE4}}}, SbitBigMetrics(2, 4, 0, 2, 5)}}};
    // The scale entry makes size 14 use the strike of size 12.
    return SmallFontWithStrikes({one, two}, {{14, 14, 12, 12}});
}

// Returns an empty string when the path is not a regular file. With the error_code a failed lookup
// gives false instead of throwing.
std::string SystemFontPath(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

// A file that can't be opened yields an empty vector, the same as an empty file. Binary mode keeps
// line ends from being translated.
cBytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return cBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace FontSamples
