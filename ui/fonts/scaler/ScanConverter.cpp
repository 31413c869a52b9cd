/*
 * Turns a glyph outline, in units of 1/64 pixel, into a one-bit or gray bitmap. ScanNewGlyph cuts
 * the contours into straight lines and stores where these cross the lines through the pixel
 * centres, in one sorted list per pixel row and, when needed, per pixel column. ScanRenderGlyph
 * takes the bounds from the crossings, obtains a buffer and fills the spans between them. Nodes
 * and lists hang on the glyph record until ScanFreeGlyph, so the calls must come in that order.
 * The outline arrays are read during ScanNewGlyph and not by the later steps.
 */
#include "ui/fonts/scaler/ScanConverter.h"

#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Beyond these the sums of the flattening and the centre arithmetic would leave 32 bits.
constexpr Sint64 kScanMaxCoordinate = Sint64(1) << 27;
// Caps the outline box in whole pixels each way, and with it the number of crossing lists.
constexpr Sint64 kScanMaxScanlines = 32767;
// 46340 squared is 2147395600, the largest square below 2^31, so the product of two smaller values
// fits a signed 32-bit integer.
constexpr Sint32 kScanFixedSpan = 46340;
// Subdivision levels a curve can need within kScanMaxCoordinate.
constexpr int kScanMaxDepth = 16;

struct ScanPoint
{
    Sint32 x;
    Sint32 y;
};

Sint32 _ScanAbs(Sint32 v)
{
    return v < 0 ? -v : v;
}

// Rounds halves upward, for negative values too: 3 and 4 give 4, while -3 and -4 give -3.
Sint32 _ScanHalf(Sint32 a, Sint32 b)
{
    return (a + b + 1) >> 1;
}

ScanPoint _ScanMid(ScanPoint a, ScanPoint b)
{
    return {_ScanHalf(a.x, b.x), _ScanHalf(a.y, b.y)};
}

// Covers first to last inclusive. Neither the inline heads nor a new array comes cleared, so the
// fill is what makes the lists empty.
void _ScanInitLists(ScalerMemory* memory, ScanLists* lists, Sint32 first, Sint32 last)
{
    lists->first = first;
    lists->last = last;
    const Sint32 count = last - first + 1;
    lists->heads = count <= kScanInlineHeads ? lists->inlineHeads
                                             : ScalerNewArray<ScanNode*>(memory, Uint64(count));
    std::fill(lists->heads, lists->heads + count, nullptr);
}

// heads is null for lists never set up, such as the columns of a glyph that needs none.
void _ScanFreeLists(ScalerMemory* memory, ScanLists* lists)
{
    if (lists->heads && lists->heads != lists->inlineHeads)
        ScalerFree(memory, lists->heads);
    lists->heads = nullptr;
}

// Nodes are taken in sequence, first from the record's inline ones and then from blocks, and are
// never freed singly. The caller must set value and next, as neither is cleared.
ScanNode* _ScanNewNode(GlyphBitmap* glyph)
{
    if (glyph->nodeNext == glyph->nodeEnd)
    {
        ScalerMemory* memory = glyph->memory;
        // lastBlock is the index of the newest block and starts at -1, so this holds when the
        // pointer array is full. The pointers are copied before the old array goes, and the inline
        // array is part of the record and not freed.
        if (glyph->lastBlock + 1 == glyph->blockCapacity)
        {
            const Sint32 capacity = glyph->blockCapacity * 2;
            auto** blocks = ScalerNewArray<ScanNode*>(memory, Uint64(capacity));
            std::copy(glyph->blocks, glyph->blocks + glyph->blockCapacity, blocks);
            if (glyph->blocks != glyph->inlineBlocks)
                ScalerFree(memory, glyph->blocks);
            glyph->blocks = blocks;
            glyph->blockCapacity = capacity;
        }
        // Larger outlines get larger blocks: a box of 640 by 1280 units gives 1920 / 64 + 256 =
        // 286 nodes.
        const Sint64 width = Sint64(glyph->boxXMax) - glyph->boxXMin;
        const Sint64 height = Sint64(glyph->boxYMax) - glyph->boxYMin;
        const Sint64 count = (width + height) / 64 + 256;
        auto* block = ScalerNewArray<ScanNode>(memory, Uint64(count));
        glyph->blocks[++glyph->lastBlock] = block;
        glyph->nodeNext = block;
        glyph->nodeEnd = block + count;
    }
    return glyph->nodeNext++;
}

// Behind the crossings of equal value already there, so that a list stays sorted.
void _ScanInsert(GlyphBitmap* glyph, ScanLists* lists, Sint32 scanline, Sint32 value)
{
    // Tested before a node is taken, so a crossing outside the lists costs nothing.
    if (scanline < lists->first || scanline > lists->last)
        return;
    ScanNode* node = _ScanNewNode(glyph);
    node->value = value;
    ScanNode** link = &lists->heads[scanline - lists->first];
    // The comparison includes the direction bit, so at one position a crossing with direction 0
    // comes before one with direction 1.
    while (*link && (*link)->value <= value)
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

// The crossings of the segment (a0, b0)-(a1, b1) with the scanlines through the pixel centres
// along a, at the b where the segment meets each.
void _ScanCrossings(GlyphBitmap* glyph, ScanLists* lists, Sint32 a0, Sint32 b0, Sint32 a1,
                    Sint32 b1)
{
    // Recorded before the swap below, which puts the ends in ascending order and would lose the
    // direction.
    const Sint32 direction = a1 > a0 ? 1 : 0;
    if (a0 > a1)
    {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const Sint32 span = a1 - a0, delta = b1 - b0;
    // (c - a0) * delta can pass 32 bits once either factor is large enough, so such segments go
    // through a fixed-point ratio instead.
    const bool fixed =
        glyph->useFixedPoint && (span >= kScanFixedSpan || _ScanAbs(delta) >= kScanFixedSpan);
    // Starts at the first centre at or after a0: 10 gives 32 and 33 gives 96. A segment from 10 to
    // 100 therefore meets 32 and 96, on scanlines 0 and 1.
    for (Sint32 c = ((a0 + 31) & ~63) + 32; c <= a1; c += 64)
    {
        const Sint32 b =
            fixed ? b0 + FixedMul(FixedDiv(c - a0, span), delta) : b0 + (c - a0) * delta / span;
        // The position is doubled to make room for the direction in bit 0. Readers get the
        // position back with >> 1 and its pixel with >> 7.
        _ScanInsert(glyph, lists, c >> 6, b * 2 | direction);
    }
}

// Keeps line ends off the pixel centres: 32 becomes 31 and 96 becomes 95. Two rising segments that
// meet at 32 would otherwise both count that centre; moved to 31, only the second crosses it, and
// the winding stays balanced.
Sint32 _ScanOffCentre(Sint32 v)
{
    return (v & 63) == 32 ? v - 1 : v;
}

void _ScanLine(GlyphBitmap* glyph, ScanPoint from, ScanPoint to)
{
    const Sint32 x0 = _ScanOffCentre(from.x), y0 = _ScanOffCentre(from.y);
    const Sint32 x1 = _ScanOffCentre(to.x), y1 = _ScanOffCentre(to.y);
    // Columns take the same segment with x and y exchanged. Their lists exist only when
    // columnsNeeded is set, and a segment without extent along an axis crosses nothing there.
    if (glyph->columnsNeeded && x0 != x1)
        _ScanCrossings(glyph, &glyph->columns, x0, y0, x1, y1);
    if (y0 != y1)
        _ScanCrossings(glyph, &glyph->rows, y0, x0, y1, x1);
}

// Times the deviation must be quartered to come within the flatness.
int _ScanDepth(Sint32 deviation, Sint32 flatness)
{
    // Halving a curve leaves about a quarter of its deviation. Deviation 100 with flatness 2 goes
    // 25, 6, 1, which is depth 3 and so 8 lines.
    int depth = 0;
    while (deviation > flatness && depth < kScanMaxDepth)
    {
        deviation >>= 2;
        ++depth;
    }
    return depth;
}

// Splits the quadratic arc at arc[0] (end), arc[1] (control), arc[2] (start) into the second
// half at arc[0..2] and the first at arc[2..4].
void _ScanSplitQuadratic(ScanPoint* arc)
{
    // The points are copied out first because the two halves overwrite them in place. With the end
    // at the lowest index, the first half lands on top and is drawn next.
    const ScanPoint start = arc[2], control = arc[1], end = arc[0];
    arc[4] = start;
    arc[3] = _ScanMid(start, control);
    // The split point is computed from the original points, not from the rounded midpoints, so it
    // is rounded once. Both halves share it and therefore meet exactly.
    arc[2] = {(start.x + 2 * control.x + end.x + 2) >> 2,
              (start.y + 2 * control.y + end.y + 2) >> 2};
    arc[1] = _ScanMid(control, end);
}

// The cubic arc at arc[0] (end), arc[1], arc[2], arc[3] (start), split the same way.
void _ScanSplitCubic(ScanPoint* arc)
{
    const ScanPoint p0 = arc[3], p1 = arc[2], p2 = arc[1], p3 = arc[0];
    const ScanPoint c01 = _ScanMid(p0, p1), c12 = _ScanMid(p1, p2), c23 = _ScanMid(p2, p3);
    arc[6] = p0;
    arc[5] = c01;
    arc[4] = _ScanMid(c01, c12);
    // The weights add up to 8, so with coordinates below 2^27 the sum stays within about 2^30.
    arc[3] = {(p0.x + 3 * (p1.x + p2.x) + p3.x + 4) >> 3,
              (p0.y + 3 * (p1.y + p2.y) + p3.y + 4) >> 3};
    arc[2] = _ScanMid(c12, c23);
    arc[1] = c23;
}

// The arc on arc[0 .. order] cut into 2^depth pieces, each entered as a line.
void _ScanFlatten(GlyphBitmap* glyph, ScanPoint* arc, int order, int depth)
{
    // A stack of levels replaces recursion. It grows by one entry per level, so kScanMaxDepth + 1
    // entries are enough for a depth up to that limit.
    int levels[kScanMaxDepth + 1];
    int top = 0;
    levels[0] = depth;
    while (top >= 0)
    {
        const int level = levels[top];
        if (level > 0)
        {
            if (order == 2)
                _ScanSplitQuadratic(arc);
            else
                _ScanSplitCubic(arc);
            // Moves on to the first half, leaving the second below it on the stack. Both have one
            // level fewer to go, so the pieces come out in order from start to end.
            arc += order;
            levels[top] = level - 1;
            levels[++top] = level - 1;
        }
        else
        {
            // The arc is stored backwards, so its start is at arc[order]. Stepping down afterwards
            // reaches the half left waiting.
            _ScanLine(glyph, arc[order], arc[0]);
            arc -= order;
            --top;
        }
    }
}

void _ScanQuadratic(GlyphBitmap* glyph, ScanPoint p0, ScanPoint p1, ScanPoint p2)
{
    // A quarter of p0 - 2 * p1 + p2 is the distance between the curve's midpoint and the chord's,
    // per axis. Heights 0, 128 and 0 give 256 / 4 = 64.
    const Sint32 deviation =
        std::max(_ScanAbs((p0.x - 2 * p1.x + p2.x) >> 2), _ScanAbs((p0.y - 2 * p1.y + p2.y) >> 2));
    // Each level moves the arc up by two points, so 16 levels need 32 places beyond the first
    // three.
    ScanPoint arc[2 * kScanMaxDepth + 3];
    arc[0] = p2;
    arc[1] = p1;
    arc[2] = p0;
    _ScanFlatten(glyph, arc, 2, _ScanDepth(deviation, glyph->flatness));
}

// The deviation measure of a cubic from its chord.
Sint32 _ScanCubicMeasure(const ScanPoint* arc)
{
    // This too is the distance between curve midpoint and chord midpoint, 3/8 of p1 + p2 - p0 - p3
    // on the larger axis. An S-shaped cubic whose two bends cancel measures about 0, which is why
    // _ScanCubic splits once before it measures the halves.
    const ScanPoint p3 = arc[0], p2 = arc[1], p1 = arc[2], p0 = arc[3];
    return std::max(_ScanAbs(3 * (p1.x - p0.x - p3.x + p2.x) + 4) >> 3,
                    _ScanAbs(3 * (p1.y - p0.y - p3.y + p2.y) + 4) >> 3);
}

void _ScanCubic(GlyphBitmap* glyph, ScanPoint p0, ScanPoint p1, ScanPoint p2, ScanPoint p3)
{
    ScanPoint arc[7];
    arc[0] = p3;
    arc[1] = p2;
    arc[2] = p1;
    arc[3] = p0;
    // A quarter of the whole curve's measure serves as a floor for both halves, so a half that
    // happens to measure small is still divided as the whole suggests.
    const Sint32 estimate = (_ScanCubicMeasure(arc) + 2) >> 2;
    _ScanSplitCubic(arc);
    // The first half lies at arc[3..6], the second at arc[0..3].
    for (ScanPoint* half : {arc + 3, arc})
    {
        // Each half is flattened in an array of its own, since _ScanFlatten writes three more
        // points above the arc for each level.
        ScanPoint piece[3 * kScanMaxDepth + 4];
        std::copy(half, half + 4, piece);
        const Sint32 deviation = std::max(estimate, _ScanCubicMeasure(piece));
        _ScanFlatten(glyph, piece, 3, _ScanDepth(deviation, glyph->flatness));
    }
}

void _ScanQuadraticContour(GlyphBitmap* glyph, Sint32 first, Sint32 last)
{
    const auto point = [glyph](Sint32 i) { return ScanPoint{glyph->x[i], glyph->y[i]}; };
    ScanPoint start{};
    Sint32 from = first, to = last;
    // The contour must start on the curve. If neither the first nor the last point is on it, the
    // midpoint between them is the start, and all points are still walked. A point used as the
    // start is left out of the range.
    if (glyph->onCurve[first])
    {
        start = point(first);
        from = first + 1;
    }
    else if (glyph->onCurve[last])
    {
        start = point(last);
        to = last - 1;
    }
    else
        start = _ScanMid(point(last), point(first));
    ScanPoint current = start, control{};
    bool pending = false;
    for (Sint32 i = from; i <= to; ++i)
    {
        const ScanPoint p = point(i);
        if (glyph->onCurve[i])
        {
            if (pending)
                _ScanQuadratic(glyph, current, control, p);
            else
                _ScanLine(glyph, current, p);
            current = p;
            pending = false;
        }
        else
        {
            if (pending)
            {
                // Two control points in a row imply an on-curve point halfway between them, which
                // ends one arc and starts the next.
                const ScanPoint implied = _ScanMid(control, p);
                _ScanQuadratic(glyph, current, control, implied);
                current = implied;
            }
            control = p;
            pending = true;
        }
    }
    // Closes the contour back to the start, with the last control point if one is still waiting. A
    // contour of a single on-curve point ends here as a line of no length and leaves no crossings.
    if (pending)
        _ScanQuadratic(glyph, current, control, start);
    else
        _ScanLine(glyph, current, start);
}

void _ScanCubicContour(GlyphBitmap* glyph, Sint32 first, Sint32 last)
{
    const Sint32 n = last - first + 1;
    // Finds an on-curve point to start from; a contour without one draws nothing.
    Sint32 k = 0;
    while (k < n && !glyph->onCurve[first + k])
        ++k;
    if (k == n)
        return;
    const auto point = [glyph, first, n](Sint32 i)
    {
        const Sint32 at = first + i % n;
        return ScanPoint{glyph->x[at], glyph->y[at]};
    };
    ScanPoint current = point(k);
    // Every point after the start once, ending on the start again.
    for (Sint32 done = 0; done < n;)
    {
        const Sint32 i = k + done + 1;
        if (glyph->onCurve[first + i % n])
        {
            const ScanPoint p = point(i);
            _ScanLine(glyph, current, p);
            current = p;
            ++done;
        }
        else
        {
            // Control points come in pairs, so the arc ends two points further on. In a contour of
            // on, off, off, on the arc uses up three points, and the remaining step is the line
            // back to the start.
            const ScanPoint end = point(i + 2);
            _ScanCubic(glyph, current, point(i), point(i + 1), end);
            current = end;
            done += 3;
        }
    }
}

// The outline box; false when the outline cannot be entered.
bool _ScanBox(GlyphBitmap* glyph)
{
    if (glyph->contourCount <= 0)
        return false;
    // The last contour's end is taken as the last point of the outline, so contours must be in
    // ascending order. Control points count towards the box, which therefore holds the curves
    // entirely.
    const Sint32 last = glyph->endPoints[glyph->contourCount - 1];
    if (last < 0)
        return false;
    Sint32 xmin = glyph->x[0], xmax = xmin, ymin = glyph->y[0], ymax = ymin;
    for (Sint32 i = 1; i <= last; ++i)
    {
        xmin = std::min(xmin, glyph->x[i]);
        xmax = std::max(xmax, glyph->x[i]);
        ymin = std::min(ymin, glyph->y[i]);
        ymax = std::max(ymax, glyph->y[i]);
    }
    glyph->boxXMin = xmin;
    glyph->boxXMax = xmax;
    glyph->boxYMin = ymin;
    glyph->boxYMax = ymax;
    for (Sint64 v : {xmin, xmax, ymin, ymax})
    {
        if (v <= -kScanMaxCoordinate || v >= kScanMaxCoordinate)
            return false;
    }
    if ((xmax - xmin) >> 6 > kScanMaxScanlines || (ymax - ymin) >> 6 > kScanMaxScanlines)
        return false;
    // Decided once for the outline: below the limit both ways, the plain product in _ScanCrossings
    // is enough for its segments.
    glyph->useFixedPoint = xmax - xmin >= kScanFixedSpan || ymax - ymin >= kScanFixedSpan;
    return true;
}

void _ScanWalk(GlyphBitmap* glyph, Sint32 outlineKind)
{
    ScalerMemory* memory = glyph->memory;
    // The lists reach one pixel beyond the box on each side: a box from 10 to 100 gives scanlines
    // -1 to 2.
    _ScanInitLists(memory, &glyph->rows, (glyph->boxYMin - 64) >> 6, (glyph->boxYMax + 64) >> 6);
    if (glyph->columnsNeeded)
        _ScanInitLists(memory, &glyph->columns, (glyph->boxXMin - 64) >> 6,
                       (glyph->boxXMax + 64) >> 6);
    for (Sint32 contour = 0; contour < glyph->contourCount; ++contour)
    {
        const Sint32 first = glyph->startPoints[contour], last = glyph->endPoints[contour];
        if (first < 0 || last < first)
            continue;
        if (outlineKind == kScanCubicContours)
            _ScanCubicContour(glyph, first, last);
        else
            _ScanQuadraticContour(glyph, first, last);
    }
}

// Calls span(a, b) for each span of the list by the non-zero winding rule.
template <class Span>
void _ScanSpans(const ScanNode* node, Span&& span)
{
    // A span opens at a crossing and closes where the directions cancel out. Directions 1, 1, 0, 0
    // give one span from the first to the fourth, so overlapping contours merge. The values passed
    // on are still doubled and carry the direction bit.
    while (node)
    {
        const ScanNode* start = node;
        Sint32 winding = 0;
        do
        {
            winding += node->value & 1 ? 1 : -1;
            if (winding == 0)
                break;
            node = node->next;
        } while (node);
        // A list that runs out before the winding returns to zero gives no span for its remainder.
        if (!node)
            return;
        span(start->value, node->value);
        node = node->next;
    }
}

// The extent of the crossings and the pixel bounds from it.
void _ScanBounds(GlyphBitmap* glyph, int extraLeftColumn)
{
    bool anyX = false, anyY = false;
    Sint32 xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    const auto widen = [](bool& any, Sint32& lo, Sint32& hi, Sint32 a, Sint32 b)
    {
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    };
    const auto scan = [&](const ScanLists& lists, bool& anyAlong, Sint32& alongMin,
                          Sint32& alongMax, bool& anyAcross, Sint32& acrossMin, Sint32& acrossMax)
    {
        if (!lists.heads)
            return;
        for (Sint32 line = lists.first; line <= lists.last; ++line)
        {
            const ScanNode* node = lists.heads[line - lists.first];
            if (!node)
                continue;
            const Sint32 centre = 64 * line + 32;
            widen(anyAlong, alongMin, alongMax, centre, centre);
            // The list is sorted, so its first and last nodes hold the smallest and largest
            // crossing.
            const ScanNode* lastNode = node;
            while (lastNode->next)
                lastNode = lastNode->next;
            widen(anyAcross, acrossMin, acrossMax, node->value >> 1, lastNode->value >> 1);
        }
    };
    // Rows give y by their centre lines and x by their crossings, and columns the other way round.
    // Both widen the same extents, so a part too thin to meet a row centre still counts when
    // columns were collected.
    scan(glyph->rows, anyY, ymin, ymax, anyX, xmin, xmax);
    scan(glyph->columns, anyX, xmin, xmax, anyY, ymin, ymax);
    glyph->boundsValid = 1;
    glyph->xmin = xmin;
    glyph->xmax = xmax;
    glyph->ymin = ymin;
    glyph->ymax = ymax;
    // Without crossings the bounds are all zero, which makes the rendering stop before it needs a
    // buffer.
    if (!anyX || !anyY)
    {
        glyph->xmin = glyph->xmax = glyph->ymin = glyph->ymax = 0;
        glyph->left = glyph->right = glyph->bottom = glyph->top = 0;
        glyph->left26 = glyph->top26 = 0;
        return;
    }
    // One pixel further left adds exactly one column to the bitmap.
    const Sint32 left26 = extraLeftColumn ? xmin - 64 : xmin;
    glyph->left = left26 >> 6;
    // right and top are exclusive: an extent of 40 to 200 gives left 0 and right 4, that is
    // columns 0 to 3.
    glyph->right = (xmax + 64) >> 6;
    glyph->bottom = ymin >> 6;
    glyph->top = (ymax + 64) >> 6;
    glyph->top26 = ymax + 64;
    glyph->left26 = left26;
}

// The leftmost pixel is the highest bit of its byte: column 10 is bit 0x20 of byte 1.
bool _ScanBitSet(const GlyphBitmap* glyph, Sint32 row, Sint32 column)
{
    return glyph->bits[row * glyph->rowBytes + (column >> 3)] & (0x80 >> (column & 7));
}

void _ScanSetBit(GlyphBitmap* glyph, Sint32 row, Sint32 column)
{
    glyph->bits[row * glyph->rowBytes + (column >> 3)] |= Uint8(0x80 >> (column & 7));
}

// Pixel columns from .. to - 1 of one bitmap row.
void _ScanSetBits(GlyphBitmap* glyph, Sint32 row, Sint32 from, Sint32 to)
{
    // Single bits up to a byte boundary, then whole bytes, then the rest. Columns 5 to 18 take
    // bits 5 to 7, one full byte, and bits 16 to 18.
    Uint8* line = glyph->bits + row * glyph->rowBytes;
    while (from < to && (from & 7))
        line[from >> 3] |= Uint8(0x80 >> (from & 7)), ++from;
    if (from + 8 <= to)
    {
        std::memset(line + (from >> 3), 0xFF, size_t((to - from) >> 3));
        from += (to - from) & ~7;
    }
    while (from < to)
        line[from >> 3] |= Uint8(0x80 >> (from & 7)), ++from;
}

// A span narrower than a pixel that covers neither pixel centre beside its middle gets the
// pixel its middle lies in, nudged away from the glyph's centre line. index(pixel) gives the
// pixel as (row, column) of the bitmap, or false outside it.
template <class Index>
bool _ScanDropout(GlyphBitmap* glyph, Sint32 a, Sint32 b, Sint32 centre, Index&& index)
{
    a >>= 1;
    b >>= 1;
    if (b - a >= 64)
        return false;
    // The pixel with the last centre at or before the span's middle; together with the next one it
    // brackets the middle. From 36 to 60 this is (96 - 64) >> 7 = 0, so pixels 0 and 1 are tested.
    const Sint32 near = (a + b - 64) >> 7;
    Sint32 row = 0, column = 0;
    for (Sint32 pixel : {near, near + 1})
    {
        if (index(pixel, row, column) && _ScanBitSet(glyph, row, column))
            return false;
    }
    // The shift decides spans whose middle lies on a pixel boundary. With a + b = 128, a start
    // beyond the centre line gives 126 >> 7 = pixel 0, and any other gives 129 >> 7 = pixel 1.
    const Sint32 biased = a > centre ? a - 2 : a + 1;
    if (!index((biased + b) >> 7, row, column))
        return false;
    _ScanSetBit(glyph, row, column);
    return true;
}

void _ScanFillMonochrome(GlyphBitmap* glyph)
{
    const Sint32 width = glyph->right - glyph->left, height = glyph->top - glyph->bottom;
    ScanLists& rows = glyph->rows;
    const Sint32 lastRow = std::min(rows.last, glyph->top - 1);
    // left26 is xmin, lowered by a pixel with an extra left column.
    const Sint32 xCentre = (glyph->left26 + glyph->xmax) >> 1;
    for (Sint32 row = lastRow; row >= rows.first; --row)
    {
        // Bitmap lines run from the top down while scanlines count upward.
        const Sint32 line = glyph->top - 1 - row;
        if (line < 0 || line >= height)
            continue;
        const ScanNode* list = rows.heads[row - rows.first];
        _ScanSpans(list,
                   [&](Sint32 a, Sint32 b)
                   {
                       // Takes the pixels whose centres lie in the span, both ends included. A
                       // span from 10 to 100 arrives as about 20 and 200, so from is 82 >> 7 = 0
                       // and to is 264 >> 7 = 2: pixels 0 and 1, with centres 32 and 96.
                       const Sint32 from = std::max(((a + 62) >> 7) - glyph->left, 0);
                       const Sint32 to = std::min(((b + 64) >> 7) - glyph->left, width);
                       if (from < to)
                           _ScanSetBits(glyph, line, from, to);
                   });
        // The outermost rows get no dropout pixels. For the others the whole row is filled first,
        // because _ScanDropout looks at bits already set.
        if (!glyph->dropoutRows || row == rows.first || row == lastRow)
            continue;
        _ScanSpans(list,
                   [&](Sint32 a, Sint32 b)
                   {
                       const auto index = [&](Sint32 pixel, Sint32& r, Sint32& c)
                       {
                           r = line;
                           c = std::clamp(pixel - glyph->left, 0, width - 1);
                           return true;
                       };
                       if (_ScanDropout(glyph, a, b, xCentre, index))
                           glyph->rowDropoutUsed = 1;
                   });
    }
    // Runs after all rows, so a column span adds a pixel only where neither the fill nor the row
    // dropout has set one beside its middle.
    if (!glyph->dropoutColumns || !glyph->columns.heads)
        return;
    ScanLists& columns = glyph->columns;
    const Sint32 yCentre = (glyph->ymin + glyph->ymax) >> 1;
    for (Sint32 column = columns.first + 1; column < columns.last; ++column)
    {
        const Sint32 c = column - glyph->left;
        if (c < 0 || c >= width)
            continue;
        _ScanSpans(columns.heads[column - columns.first],
                   [&](Sint32 a, Sint32 b)
                   {
                       const auto index = [&](Sint32 pixel, Sint32& r, Sint32& cc)
                       {
                           // Clamped, so that a pixel just outside the bounds lands on the nearest
                           // line of the bitmap.
                           r = std::clamp(glyph->top - 1 - pixel, 0, height - 1);
                           cc = c;
                           return true;
                       };
                       if (_ScanDropout(glyph, a, b, yCentre, index))
                           glyph->columnDropoutUsed = 1;
                   });
    }
}

// The coverage along one scanline's spans, 0 to 126 per pixel: add(pixel, value) for a pixel a
// span ends in, inside(from, to) for the pixels between.
template <class Add, class Inside, class Set>
void _ScanCoverage(const ScanNode* list, Add&& add, Inside&& inside, Set&& set)
{
    _ScanSpans(list,
               [&](Sint32 a, Sint32 b)
               {
                   const Sint32 pa = a >> 7, pb = b >> 7;
                   const Sint32 fa = (a >> 1) & 63, fb = (b >> 1) & 63;
                   if (pa == pb)
                       add(pa, 2 * (fb - fa));
                   else
                   {
                       // From 16 to 150 the first pixel gains 2 * (63 - 16) = 94, pixel 1 lies
                       // inside, and pixel 2 is set to 2 * 22 = 44. The end pixel can be set
                       // rather than added to, because spans are sorted and no earlier one reaches
                       // it; a later span may still add.
                       add(pa, 2 * (63 - fa));
                       inside(pa + 1, pb);
                       set(pb, 2 * fb);
                   }
               });
}

// Peaks at 3970 for coverage 63 and falls to 1 at 0 and 126, so partial coverage outweighs empty
// or full. It stays positive over that range, so the sum of two weights can be divided by.
Sint32 _ScanWeight(Sint32 coverage)
{
    return 3970 - (63 - coverage) * (63 - coverage);
}

// Works in two passes: the rows write horizontal coverage into the bitmap, then each column blends
// its vertical coverage into the pixels where its spans start or end. The second pass reads the
// first one's result, so the order matters.
void _ScanFillGray(GlyphBitmap* glyph)
{
    const Sint32 width = glyph->right - glyph->left, height = glyph->top - glyph->bottom;
    const ScanLists& rows = glyph->rows;
    for (Sint32 row = rows.first; row <= rows.last; ++row)
    {
        const Sint32 line = glyph->top - 1 - row;
        if (line < 0 || line >= height)
            continue;
        Uint8* bytes = glyph->bits + line * glyph->rowBytes;
        // Null for a pixel outside the bitmap, which the callers then skip.
        const auto at = [&](Sint32 pixel) -> Uint8*
        {
            const Sint32 column = pixel - glyph->left;
            return column >= 0 && column < width ? bytes + column : nullptr;
        };
        _ScanCoverage(
            rows.heads[row - rows.first],
            [&](Sint32 pixel, Sint32 value)
            {
                if (Uint8* byte = at(pixel))
                    *byte = Uint8(*byte + value);
            },
            [&](Sint32 from, Sint32 to)
            {
                from = std::max(from - glyph->left, 0);
                to = std::min(to - glyph->left, width);
                if (from < to)
                    std::memset(bytes + from, 126, size_t(to - from));
            },
            [&](Sint32 pixel, Sint32 value)
            {
                if (Uint8* byte = at(pixel))
                    *byte = Uint8(value);
            });
    }
    const ScanLists& columns = glyph->columns;
    for (Sint32 column = columns.first; column <= columns.last; ++column)
    {
        const Sint32 c = column - glyph->left;
        if (c < 0 || c >= width)
            continue;
        // The pixel whose vertical coverage is being summed, and the sum.
        Sint32 current = 0, vertical = 0;
        bool open = false;
        // Weighted mean of both coverages: horizontal 126 and vertical 63 give (126 * 1 + 63 *
        // 3970) / 3971 = 63. Does nothing before the first pixel is opened, so an empty column is
        // left alone.
        const auto blend = [&]
        {
            const Sint32 line = glyph->top - 1 - current;
            if (!open || line < 0 || line >= height)
                return;
            Uint8* byte = glyph->bits + line * glyph->rowBytes + c;
            const Sint32 h = *byte, wh = _ScanWeight(h), wv = _ScanWeight(vertical);
            *byte = Uint8((h * wh + vertical * wv) / (wh + wv));
        };
        // Several spans can fall into one pixel, so their coverage is summed and blended when
        // another pixel begins. Blending each span at once would weigh parts instead of the total.
        const auto add = [&](Sint32 pixel, Sint32 value)
        {
            if (!open || pixel != current)
            {
                blend();
                current = pixel;
                vertical = 0;
                open = true;
            }
            vertical += value;
        };
        // Pixels wholly inside a vertical span keep their horizontal coverage. For an end pixel,
        // adding 0 first finishes the previous pixel and makes this one current.
        _ScanCoverage(
            columns.heads[column - columns.first], add, [](Sint32, Sint32) {},
            [&](Sint32 pixel, Sint32 value)
            {
                add(pixel, 0);
                vertical = value;
            });
        // The last pixel has no successor to trigger its blend.
        blend();
    }
}

} // namespace

GlyphBitmap* ScanNewGlyph(ScalerMemory* memory, Sint32 contourCount, const Sint16* startPoints,
                          const Sint16* endPoints, const Sint32* x, const Sint32* y,
                          const Uint8* onCurve, int gray, Sint32 outlineKind, int dropoutRows,
                          int dropoutColumns, int smart, int includeStubs, Sint32 flatness)
{
    // Default-initialised, so the record is not cleared and the assignments below must set
    // whatever is read later. The inline node and list arrays stay unset until used.
    auto* glyph = new (ScalerScratchAlloc(memory, sizeof(GlyphBitmap), kScalerScratchScanConverter))
        GlyphBitmap;
    glyph->left = glyph->right = glyph->bottom = glyph->top = 0;
    glyph->top26 = glyph->left26 = glyph->rowBytes = 0;
    glyph->bits = nullptr;
    glyph->ownedByEngine = glyph->boundsValid = 0;
    glyph->xmin = glyph->xmax = glyph->ymin = glyph->ymax = 0;
    glyph->boxXMin = glyph->boxXMax = glyph->boxYMin = glyph->boxYMax = 0;
    glyph->useFixedPoint = 0;
    glyph->rows.heads = glyph->columns.heads = nullptr;
    glyph->rows.first = glyph->columns.first = 0;
    // With last below first and null heads the lists count as empty, also when the outline is
    // refused below.
    glyph->rows.last = glyph->columns.last = -1;
    glyph->nodeNext = glyph->inlineNodes;
    glyph->nodeEnd = glyph->inlineNodes + kScanInlineNodes;
    glyph->blocks = glyph->inlineBlocks;
    glyph->blockCapacity = kScanInlineBlocks;
    glyph->lastBlock = -1;
    // Held between 2, or 4 for gray, and 16: a flatness of 1 becomes 4 for gray, and 40 becomes
    // 16.
    glyph->flatness = std::min(std::max(gray ? 4 : 2, flatness), 16);
    glyph->gray = gray != 0;
    glyph->dropoutRows = dropoutRows != 0;
    glyph->dropoutColumns = dropoutColumns != 0;
    glyph->smart = smart != 0;
    glyph->includeStubs = includeStubs != 0;
    // Gray blends column coverage and column dropouts need column spans; without either, the
    // column lists are neither built nor filled.
    glyph->columnsNeeded = glyph->dropoutColumns || glyph->gray;
    glyph->rowDropoutUsed = glyph->columnDropoutUsed = 0;
    glyph->contourCount = contourCount;
    // Borrowed, not copied: the arrays must stay valid while the contours are walked.
    glyph->startPoints = startPoints;
    glyph->endPoints = endPoints;
    glyph->x = x;
    glyph->y = y;
    glyph->onCurve = onCurve;
    glyph->memory = memory;
    // A refused outline still gives a usable glyph, which has no crossings and renders as empty.
    if (_ScanBox(glyph))
        _ScanWalk(glyph, outlineKind);
    return glyph;
}

void ScanRenderGlyph(GlyphBitmap* glyph, int boundsOnly, ScanAllocFunction allocate,
                     void* allocateContext, int expandTo255, const Uint8* grayMap,
                     int extraLeftColumn)
{
    // Computed once per glyph, so a later call keeps the bounds of the first even with another
    // extraLeftColumn.
    if (!glyph->boundsValid)
        _ScanBounds(glyph, extraLeftColumn);
    const Sint32 width = glyph->right - glyph->left, height = glyph->top - glyph->bottom;
    // Gray uses one byte per pixel, and one-bit rows are rounded up to whole bytes: width 10 takes
    // 2.
    glyph->rowBytes = glyph->gray ? width : (width + 7) / 8;
    if (boundsOnly || width <= 0 || height <= 0)
        return;
    const Sint64 size = Sint64(glyph->rowBytes) * height;
    // A bitmap above the limit is given up by emptying its pixel bounds, without raising an error.
    if (size > kScanMaxBitmapBytes)
    {
        glyph->left = glyph->right = glyph->bottom = glyph->top = 0;
        glyph->rowBytes = 0;
        return;
    }
    ScalerMemory* memory = glyph->memory;
    // The caller's allocator is tried first. Without one, or when it returns null, the scratch
    // buffer is used, and ownedByEngine records that it must be given back.
    glyph->bits = allocate ? static_cast<Uint8*>(allocate(allocateContext, Uint32(size))) : nullptr;
    glyph->ownedByEngine = !glyph->bits;
    if (!glyph->bits)
        glyph->bits =
            static_cast<Uint8*>(ScalerScratchAlloc(memory, Uint32(size), kScalerScratchBitmap));
    // Needed because the fills OR bits and add coverage onto what is there, and a scratch buffer
    // keeps old contents.
    std::memset(glyph->bits, 0, size_t(size));
    if (!glyph->gray)
    {
        _ScanFillMonochrome(glyph);
        return;
    }
    _ScanFillGray(glyph);
    if (expandTo255)
    {
        // Stretches 0 to 126 onto 0 to 255: 126 gives 252 + 3 = 255 and 63 gives 126 + 1 = 127.
        for (Sint64 i = 0; i < size; ++i)
            glyph->bits[i] = Uint8(2 * glyph->bits[i] + (glyph->bits[i] >> 5));
    }
    else if (grayMap)
    {
        // Indexed by coverage, so the map needs 127 entries, for 0 to 126.
        for (Sint64 i = 0; i < size; ++i)
            glyph->bits[i] = grayMap[glyph->bits[i]];
    }
}

void ScanFreeGlyph(GlyphBitmap* glyph)
{
    if (!glyph)
        return;
    ScalerMemory* memory = glyph->memory;
    // lastBlock is still -1 when the inline nodes were enough, and nothing is freed then.
    for (Sint32 block = 0; block <= glyph->lastBlock; ++block)
        ScalerFree(memory, glyph->blocks[block]);
    if (glyph->blocks != glyph->inlineBlocks)
        ScalerFree(memory, glyph->blocks);
    _ScanFreeLists(memory, &glyph->rows);
    _ScanFreeLists(memory, &glyph->columns);
    // A buffer from the caller's allocator stays with the caller.
    if (glyph->bits && glyph->ownedByEngine)
        ScalerScratchGiveBack(memory, glyph->bits, kScalerScratchBitmap);
    // The record goes last, because the lists, the inline arrays and the block pointers are
    // reached through it.
    ScalerScratchGiveBack(memory, glyph, kScalerScratchScanConverter);
}
