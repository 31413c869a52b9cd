/*
 * Turns one glyph's stored data into a GlyphOutline in font units. GetGlyphOutline sends Type 1
 * fonts to BuildType1Glyph; for other fonts it looks up the metrics, finds the glyph's byte range
 * through loca and picks a reader by the head table's glyph data format. The TrueType readers are
 * templates over a byte source, so one parser serves both a stream and a font lying in memory. The
 * phantom points come last, because they are derived from the bounding box the reader leaves in
 * the record. When a reader returns null, the caller gets an empty outline that still carries the
 * advances.
 */
#include "ui/fonts/scaler/GlyphData.h"

#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "ui/fonts/scaler/Type1Charstrings.h"
#include "ui/fonts/scaler/Type1Hints.h"

#include <algorithm>
#include <cstring>

namespace
{

// Format 0 is the published "glyf" format, 2000 the engine's own compressed one.
constexpr Sint16 kGlyphDataTrueType = 0;
constexpr Sint16 kGlyphDataCompressed = 2000;

enum : Uint8
{
    kGlyphFlagOnCurve = 0x01,
    kGlyphFlagXShort = 0x02,
    kGlyphFlagYShort = 0x04,
    kGlyphFlagRepeat = 0x08,
    // Together with the short bit this bit is the sign of the one-byte delta, set for positive.
    // Without the short bit, a set bit means the coordinate repeats and no bytes follow. The y bit
    // works the same way.
    kGlyphFlagXSame = 0x10,
    kGlyphFlagYSame = 0x20
};

struct GlyphMetrics
{
    Uint16 advanceWidth;
    Sint16 leftSideBearing;
    Uint16 advanceHeight;
    Sint16 topSideBearing;
};

GlyphMetrics _GlyphMetricsOf(const ScalerFont* font, Uint16 glyph)
{
    // These defaults stand when a table is absent or does not reach the glyph: 2048 wide, no
    // bearing, no height.
    GlyphMetrics metrics{2048, 0, 0, 0};
    if (font->hmtx && glyph < font->hmtx->glyphCount)
    {
        metrics.advanceWidth = font->hmtx->advances[glyph];
        metrics.leftSideBearing = font->hmtx->sideBearings[glyph];
    }
    if (font->vmtx && glyph < font->vmtx->glyphCount)
    {
        metrics.advanceHeight = font->vmtx->advances[glyph];
        metrics.topSideBearing = font->vmtx->sideBearings[glyph];
    }
    else if (!font->vmtx && font->hhea)
    {
        // Only a font with no vmtx at all gets a height made up from hhea: ascender 1900,
        // descender -500 and line gap 0 give a height of 2400 and a top bearing of 240. A vmtx
        // that is merely too short leaves both at 0.
        metrics.advanceHeight =
            Uint16(font->hhea->ascender - font->hhea->descender + font->hhea->lineGap);
        metrics.topSideBearing = Sint16(metrics.advanceHeight / 10);
    }
    return metrics;
}

// The phantom points behind the real ones, from the bounding box as read.
void _GlyphSetPhantoms(GlyphOutline* outline, const GlyphMetrics& metrics)
{
    // The phantom points start right behind the real ones, so pointCount must be final here; a
    // composite shell has none and they land at 0 to 3. With xMin 100, a left bearing of 80 and an
    // advance of 1000, the origin is at x 20, the advance point at 1020, and both vertical points
    // at 520, halfway between.
    const Sint32 first = outline->pointCount;
    const Sint32 originX = outline->xMin - metrics.leftSideBearing;
    const Sint32 advanceX = originX + metrics.advanceWidth;
    const Sint32 verticalX = (originX + advanceX) >> 1;
    const Sint32 verticalY = outline->yMax + metrics.topSideBearing;
    const Sint32 xs[4] = {originX, advanceX, verticalX, verticalX};
    const Sint32 ys[4] = {0, 0, verticalY, verticalY - metrics.advanceHeight};
    for (Sint32 i = 0; i < kGlyphPhantomPoints; ++i)
    {
        outline->xUnits[first + i] = Sint16(xs[i]);
        outline->yUnits[first + i] = Sint16(ys[i]);
    }
}

Sint16 _GlyphReadS16(ScalerStream* stream)
{
    return Sint16(StreamReadU16(stream));
}

// A glyph's bytes read through its stream.
struct GlyphStreamBytes
{
    // Offers the same five calls as GlyphMappedBytes, which is what lets the reader templates take
    // either one.
    ScalerStream* stream;

    Uint8 U8() { return StreamReadU8(stream); }
    Uint16 U16() { return StreamReadU16(stream); }
    Sint16 S16() { return Sint16(U16()); }
    void Skip(Uint32 count) { StreamSeek(stream, StreamTell(stream) + count); }
    void Read(Uint8* dst, Sint32 count) { StreamReadBytes(stream, dst, count); }
};

// A glyph's bytes loaded straight from a font held in memory, read as its stream would read
// them: positions run on past the end, whose bytes read as zero, and a run of bytes starting
// past the end raises 10025.
struct GlyphMappedBytes
{
    // Start of the whole font's memory, not of the glyph: position and the exclusive end are both
    // offsets from here.
    const Uint8* base;
    Uint32 position;
    Uint32 end;
    ScalerMemory* memory;

    Uint8 U8()
    {
        // The position moves on even past the end, so later reads stay lined up with what a stream
        // would give.
        const Uint8 value = position < end ? base[position] : 0;
        ++position;
        return value;
    }
    Uint16 U16()
    {
        // Testing position < end first keeps the unsigned subtraction from wrapping. With a single
        // byte left, the two U8 calls below return it as the high byte and zero as the low one.
        if (position < end && end - position >= 2)
        {
            const Uint16 value = Uint16(base[position] << 8 | base[position + 1]);
            position += 2;
            return value;
        }
        const Uint8 high = U8();
        return Uint16(high << 8 | U8());
    }
    Sint16 S16() { return Sint16(U16()); }
    void Skip(Uint32 count) { position += count; }
    void Read(Uint8* dst, Sint32 count)
    {
        if (count <= 0)
            return;
        // A run that crosses the end is filled up with zeros: 10 bytes wanted with 4 left copies 4
        // and clears 6. The position then advances by 4 and stands exactly at the end. A run that
        // starts at the end is all zeros and does not throw.
        Sint64 available = count;
        if (Uint64(position) + Uint64(count) > end)
        {
            available = Sint64(end) - Sint64(position);
            if (available < 0)
                ScalerThrow(memory, kScalerErrorBadData);
            std::memset(dst + available, 0, size_t(count - available));
        }
        if (available > 0)
            std::memcpy(dst, base + position, size_t(available));
        position += Uint32(available);
    }
};

void _GlyphAppendWord(GlyphOutline* outline, Uint16 word)
{
    // Grows while fewer than ten words are free, by half each time: 1024, 1536, 2304.
    // ScalerRealloc is given a size in bytes and ScalerNewArray a count of elements, hence the
    // doubling in one call only.
    if (outline->componentCapacity - outline->componentWordCount < 10)
    {
        const Sint32 capacity =
            outline->componentCapacity ? outline->componentCapacity * 3 / 2 : 1024;
        outline->componentWords =
            outline->componentWords
                ? static_cast<Uint16*>(
                      ScalerRealloc(outline->memory, outline->componentWords, Uint32(capacity) * 2))
                : ScalerNewArray<Uint16>(outline->memory, Uint32(capacity));
        outline->componentCapacity = capacity;
    }
    outline->componentWords[outline->componentWordCount++] = word;
}

// The component records word by word; the last component's flags.
template <class tBytes>
Uint16 _GlyphReadComponents(GlyphOutline* outline, tBytes& bytes)
{
    // A record is a flags word, a glyph index, one or two argument words and up to four transform
    // words. If several transform bits are set, the first in this order wins; _ProduceComposite
    // splits the words by the same order, so the two must change together. Mapped bytes read as
    // zero past the end, so a cut-off list stops there with flags 0.
    Uint16 flags = 0;
    do
    {
        flags = bytes.U16();
        _GlyphAppendWord(outline, flags);
        _GlyphAppendWord(outline, bytes.U16());
        Sint32 words = flags & kComponentArgsAreWords ? 2 : 1;
        if (flags & kComponentScale)
            words += 1;
        else if (flags & kComponentXYScale)
            words += 2;
        else if (flags & kComponentTwoByTwo)
            words += 4;
        for (Sint32 word = 0; word < words; ++word)
            _GlyphAppendWord(outline, bytes.U16());
    } while (flags & kComponentMore);
    return flags;
}

template <class tBytes>
void _GlyphReadInstructions(GlyphOutline* outline, tBytes& bytes, int withInstructions)
{
    // The length word is read even when the program is not wanted: in a simple glyph the point
    // flags come right after it, so its bytes must be stepped over. instructionLength then stays 0
    // and instructions null.
    const Uint16 length = bytes.U16();
    if (!withInstructions)
    {
        bytes.Skip(length);
        return;
    }
    if (length == 0)
        return;
    outline->instructions = static_cast<Uint8*>(
        ScalerScratchAlloc(outline->memory, length, kScalerScratchInstructions));
    outline->instructionLength = length;
    bytes.Read(outline->instructions, length);
}

template <class tBytes>
GlyphOutline* _GlyphComposite(ScalerFont* font, tBytes& bytes, Sint16 contourCount,
                              int withInstructions, bool instructionPart)
{
    GlyphOutline* outline = NewOutline(font->memory);
    // The negative count stays in the record as the mark of a composite, which _ProduceGlyph
    // tests.
    outline->contourCount = contourCount;
    const Uint16 lastFlags = _GlyphReadComponents(outline, bytes);
    if (instructionPart && lastFlags & kComponentInstructions)
        _GlyphReadInstructions(outline, bytes, withInstructions);
    // No real points exist yet, but the caller writes the phantom points, which need these arrays.
    AllocOutlinePoints(outline, 0);
    return outline;
}

// A record with room for the contours; their end points follow.
GlyphOutline* _GlyphContours(ScalerFont* font, Sint16 contourCount)
{
    GlyphOutline* outline = NewOutline(font->memory);
    outline->contourCount = contourCount;
    outline->contourCapacity = contourCount;
    // Up to 8 contours fit the inline arrays set up by NewOutline. Beyond that, one allocation
    // holds the starts and then the ends, so freeing startPoints releases both.
    if (contourCount > 8)
    {
        outline->startPoints = ScalerNewArray<Sint16>(font->memory, Uint64(contourCount) * 2);
        outline->endPoints = outline->startPoints + contourCount;
    }
    return outline;
}

// Stores contour i's end point. End points that do not rise would make contours of negative
// length, and a 16-bit point count holds no more than kGlyphMaxPoints: false for those.
bool _GlyphSetEnd(GlyphOutline* outline, Sint32 i, Uint64 end)
{
    // A contour starts one past the end of the one before: ends 3 and 7 give the ranges 0 to 3 and
    // 4 to 7, while an end of 3 after 7 is refused because the start would be 8. The comparison is
    // done in 64 bits, before the value is narrowed to 16.
    const Sint32 start = i == 0 ? 0 : outline->endPoints[i - 1] + 1;
    if (end < Uint64(start) || end >= Uint64(kGlyphMaxPoints))
        return false;
    outline->startPoints[i] = Sint16(start);
    outline->endPoints[i] = Sint16(end);
    return true;
}

// The point arrays for the contours' points; false, with the record freed, when the end points
// are unusable.
bool _GlyphAllocPoints(GlyphOutline* outline, bool endsUsable)
{
    if (!endsUsable)
    {
        FreeOutline(outline);
        return false;
    }
    // The last end point plus one is the number of points, so at least one contour must have been
    // stored.
    AllocOutlinePoints(outline, outline->endPoints[outline->contourCount - 1] + 1);
    outline->pointCount = Sint16(outline->pointCapacity);
    return true;
}

// Reads one coordinate axis of a simple glyph into values, the flags kept in onCurve.
template <class tBytes>
void _GlyphReadAxis(GlyphOutline* outline, tBytes& bytes, Sint16* values, Uint8 shortFlag,
                    Uint8 sameFlag)
{
    // Coordinates are running sums of deltas. A short delta of 5 adds 5 or -5 by the sign bit, a
    // long one adds a signed word, and a repeated coordinate stores the old sum again.
    Sint32 value = 0;
    for (Sint32 i = 0; i < outline->pointCount; ++i)
    {
        const Uint8 flags = outline->onCurve[i];
        if (flags & shortFlag)
        {
            const Sint32 delta = bytes.U8();
            value += flags & sameFlag ? delta : -delta;
        }
        else if (!(flags & sameFlag))
            value += bytes.S16();
        values[i] = Sint16(value);
    }
}

template <class tBytes>
GlyphOutline* _GlyphSimple(ScalerFont* font, tBytes& bytes, Sint16 contourCount,
                           int withInstructions)
{
    GlyphOutline* outline = _GlyphContours(font, contourCount);
    bool endsUsable = true;
    for (Sint32 i = 0; i < contourCount && endsUsable; ++i)
        endsUsable = _GlyphSetEnd(outline, i, bytes.U16());
    if (!_GlyphAllocPoints(outline, endsUsable))
        return nullptr;
    _GlyphReadInstructions(outline, bytes, withInstructions);
    // The whole flag byte is parked in onCurve, since both axis passes still need it. A repeat
    // byte of 3 gives four points with the same flags; the inner loop advances i itself and stops
    // at the last point, so an excessive repeat count cannot write beyond the array.
    for (Sint32 i = 0; i < outline->pointCount; ++i)
    {
        const Uint8 flags = bytes.U8();
        outline->onCurve[i] = flags;
        if (flags & kGlyphFlagRepeat)
        {
            for (Uint32 repeat = bytes.U8(); repeat > 0 && i + 1 < outline->pointCount; --repeat)
                outline->onCurve[++i] = flags;
        }
    }
    _GlyphReadAxis(outline, bytes, outline->xUnits, kGlyphFlagXShort, kGlyphFlagXSame);
    _GlyphReadAxis(outline, bytes, outline->yUnits, kGlyphFlagYShort, kGlyphFlagYSame);
    // Must wait until both axes are read, as it wipes the short and same bits they depend on.
    for (Sint32 i = 0; i < outline->pointCount; ++i)
        outline->onCurve[i] &= kGlyphFlagOnCurve;
    return outline;
}

template <class tBytes>
GlyphOutline* _GlyphTrueType(ScalerFont* font, tBytes& bytes, int withInstructions)
{
    const Sint16 contourCount = bytes.S16();
    // Braced initializers are evaluated left to right, which keeps these four reads in file order:
    // xMin, yMin, xMax, yMax.
    const Sint16 box[4] = {bytes.S16(), bytes.S16(), bytes.S16(), bytes.S16()};
    GlyphOutline* outline = nullptr;
    if (contourCount < 0)
        outline = _GlyphComposite(font, bytes, contourCount, withInstructions, true);
    else if (contourCount > 0)
        outline = _GlyphSimple(font, bytes, contourCount, withInstructions);
    // Null here means zero contours or unusable end points.
    if (!outline)
        return nullptr;
    outline->xMin = box[0];
    outline->yMin = box[1];
    outline->xMax = box[2];
    outline->yMax = box[3];
    return outline;
}

// One delta code of the compressed format: the move and whether the point is on the curve.
void _GlyphReadDelta(ScalerStream* stream, Sint32* dx, Sint32* dy, bool* onCurve)
{
    // The top two bits choose a quarter turn, the low 14 a magnitude pair (a, b). Codes below 2200
    // move along one axis, those up to 12603 pack two values from 1 to 102, and the two upper
    // ranges take one or two more bytes for longer moves. Code 0 in the first two quadrants is an
    // escape to two plain 16-bit deltas.
    const Uint32 word = StreamReadU16(stream);
    const Uint32 quadrant = word >> 14, v = word & 0x3FFF;
    if (v == 0 && quadrant < 2)
    {
        *dx = _GlyphReadS16(stream);
        *dy = _GlyphReadS16(stream);
        *onCurve = quadrant == 0;
        return;
    }
    Sint32 a = 0, b = 0;
    if (v < 2200)
        a = Sint32(v);
    else if (v <= 12603)
    {
        a = Sint32((v - 2200) / 102 + 1);
        b = Sint32((v - 2200) % 102 + 1);
    }
    else if (v <= 14651)
    {
        const Uint32 u = (v - 12604) * 256 + StreamReadU8(stream);
        a = Sint32(u / 724 + 1);
        b = Sint32(u % 724 + 1);
    }
    else
    {
        Uint32 u = (v - 14652) * 256 + StreamReadU8(stream);
        u = u * 256 + StreamReadU8(stream);
        a = Sint32(u / 10650);
        b = Sint32(u % 10650);
    }
    // Each quadrant turns (a, b) by another 90 degrees. The low bit of x is the off-curve mark and
    // the rest is the move: code 2303 in quadrant 0 gives a = b = 2, so dx 1, dy 2, on the curve;
    // x = -3 gives dx -2, off the curve.
    const Sint32 xs[4] = {a, -b, -a, b};
    const Sint32 ys[4] = {b, a, -b, -a};
    const Sint32 x = xs[quadrant];
    *dx = x >> 1;
    *dy = ys[quadrant];
    *onCurve = (x & 1) == 0;
}

GlyphOutline* _GlyphCompressed(ScalerFont* font, ScalerStream* stream)
{
    const Sint16 contourCount = _GlyphReadS16(stream);
    if (contourCount < 0)
    {
        GlyphStreamBytes bytes{stream};
        // Composites of this format are read without an instruction part.
        return _GlyphComposite(font, bytes, contourCount, 0, false);
    }
    if (contourCount == 0)
        return nullptr;
    GlyphOutline* outline = _GlyphContours(font, contourCount);
    bool endsUsable = true;
    for (Sint32 i = 0; i < contourCount && endsUsable; ++i)
    {
        // The stream holds each contour's point count minus one: values 3 and 3 give the end
        // points 3 and 7. The sum is kept in 64 bits so that a huge value is refused by
        // _GlyphSetEnd and does not wrap into range.
        const Uint64 start = i == 0 ? 0 : Uint64(outline->endPoints[i - 1]) + 1;
        endsUsable = _GlyphSetEnd(outline, i, start + StreamReadVarUInt(stream));
    }
    if (!_GlyphAllocPoints(outline, endsUsable))
        return nullptr;
    // The box is not stored in this format. Only xMin and yMax are worked out, being the two sides
    // _GlyphSetPhantoms uses.
    Sint32 x = 0, y = 0, xMin = 0, yMax = 0;
    for (Sint32 i = 0; i < outline->pointCount; ++i)
    {
        Sint32 dx = 0, dy = 0;
        bool onCurve = false;
        _GlyphReadDelta(stream, &dx, &dy, &onCurve);
        // Narrowing on each step keeps the running position equal to the stored 16-bit one.
        x = Sint16(x + dx);
        y = Sint16(y + dy);
        outline->xUnits[i] = Sint16(x);
        outline->yUnits[i] = Sint16(y);
        outline->onCurve[i] = onCurve;
        xMin = i == 0 ? x : std::min(xMin, x);
        yMax = i == 0 ? y : std::max(yMax, y);
    }
    outline->xMin = Sint16(xMin);
    outline->yMax = Sint16(yMax);
    return outline;
}

// Hints are recorded only when instructions are wanted, at the smaller size (0 before one is
// set).
GlyphOutline* _GlyphTypeOne(ScalerFont* font, Uint16 glyphIndex, int withInstructions,
                            Uint16* advanceWidth, Uint16* advanceHeight)
{
    T1HintContext* hints = withInstructions ? font->typeOneHints : nullptr;
    const Sint32 ppem = font->ppemX < 0 || font->ppemY < 0 ? 0 : std::min(font->ppemX, font->ppemY);
    // The hint context belongs to the font and is reused, so what an earlier glyph recorded has to
    // go before building starts. An outline without points has its hints dropped again below.
    T1ResetHints(hints);
    GlyphOutline* outline =
        BuildType1Glyph(font->typeOne, glyphIndex, advanceWidth, advanceHeight, hints, ppem);
    if (outline->pointCount == 0)
        T1ResetHints(hints);
    outline->glyphIndex = glyphIndex;
    return outline;
}

} // namespace

GlyphOutline* GetGlyphOutline(ScalerFont* font, Uint16 glyphIndex, int withInstructions,
                              Uint16* advanceWidth, Uint16* advanceHeight)
{
    if (font->typeOne)
        return _GlyphTypeOne(font, glyphIndex, withInstructions, advanceWidth, advanceHeight);
    ScalerMemory* memory = font->memory;
    const SfntTableEntry* glyf = FindTable(font, SfntTag("glyf"));
    GlyphOutline* outline = nullptr;
    GlyphMetrics metrics{};
    // offsets is read at glyphIndex + 1 too, so the loca array needs one entry more than there are
    // glyphs.
    if (glyf && font->loca && (font->hmtx || font->vmtx) && glyphIndex < font->glyphCount)
    {
        metrics = _GlyphMetricsOf(font, glyphIndex);
        const Uint32 start = font->loca->offsets[glyphIndex];
        const Uint32 end = font->loca->offsets[glyphIndex + 1];
        // Equal offsets mean a glyph without data, such as a space; it falls through to the empty
        // outline with its metrics already filled in.
        if (start < end)
        {
            const Uint64 offset = Uint64(glyf->offset) + start;
            // The sum is formed in 64 bits because streams take 32-bit offsets.
            if (offset > 0xFFFFFFFF)
                ScalerThrow(memory, kScalerErrorBadData);
            const Sint16 format = font->head->glyphDataFormat;
            if (format != kGlyphDataTrueType && format != kGlyphDataCompressed)
                ScalerThrow(memory, kScalerErrorBadData);
            const ScalerStream* whole = font->stream;
            if (format == kGlyphDataTrueType && whole->base && !whole->read)
            {
                // A font in memory: the outline is loaded straight from the glyph's bytes, the
                // range a stream of them would cover.
                const Uint64 first = Uint64(whole->start) + offset;
                if (first > whole->end)
                    ScalerThrow(memory, kScalerErrorBadData);
                // The end is clipped to the font's own end; bytes of a longer glyph beyond it read
                // as zero.
                GlyphMappedBytes bytes{whole->base, Uint32(first),
                                       Uint32(std::min<Uint64>(first + (end - start), whole->end)),
                                       memory};
                outline = _GlyphTrueType(font, bytes, withInstructions);
            }
            else
            {
                ScalerStream* stream =
                    StreamOpenSub(memory, font->stream, Uint32(offset), end - start, 1, nullptr);
                GlyphStreamBytes bytes{stream};
                outline = format == kGlyphDataCompressed
                              ? _GlyphCompressed(font, stream)
                              : _GlyphTrueType(font, bytes, withInstructions);
                StreamClose(stream, nullptr);
            }
            if (outline)
                _GlyphSetPhantoms(outline, metrics);
        }
    }
    // A glyph that failed the checks above has all-zero metrics here; one without data keeps its
    // real advances.
    if (!outline)
        outline = NewEmptyOutline(memory, metrics.leftSideBearing, metrics.advanceWidth,
                                  metrics.topSideBearing, metrics.advanceHeight);
    *advanceWidth = metrics.advanceWidth;
    *advanceHeight = metrics.advanceHeight;
    outline->glyphIndex = glyphIndex;
    return outline;
}
