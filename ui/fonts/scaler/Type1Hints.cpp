/*
 * Fits glyph outlines to the pixel grid from recorded stems, separately for x and y. T1RecordStem
 * collects stem edges in font units, tagged with the point index their hints start at. T1HintGlyph
 * turns each run of equal tags into a group of placed edges and a piecewise-linear map, and
 * T1ApplyHints sends each outline point through its group's maps, then discards them with the
 * stems. The context carries all state between these calls, so T1SetHintScale has to come before
 * T1HintGlyph, which reads the scales for its zones and widths. Scaled values are in 64ths of a
 * pixel.
 */
#include "ui/fonts/scaler/Type1Hints.h"

#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerMemory.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr Sint32 kT1Step = 20;
constexpr Sint32 kT1GroupStep = 10;
// The breakpoint of the segment beyond the last edge: every coordinate lies below it.
constexpr Sint16 kT1Beyond = 0x7FFF;

// Grows a per-glyph array by step entries when it is full.
template <class T>
void _T1Reserve(ScalerMemory* memory, T** items, Sint32 count, Sint32* capacity, Sint32 free,
                Sint32 step)
{
    // The parameter free is the number of unused entries the caller needs, not a count to release.
    // Growing by at least that many makes one call enough even when it exceeds step.
    if (*capacity - count >= free)
        return;
    const Sint32 grown = *capacity + std::max(step, free);
    *items = *items ? static_cast<T*>(ScalerRealloc(memory, *items, Uint32(grown) * sizeof(T)))
                    : ScalerNewArray<T>(memory, Uint32(grown));
    *capacity = grown;
}

// With the values set in T1NewHintContext this gives whole pixels and never less than one: 40
// becomes 64, 90 becomes 64 and 100 becomes 128.
Sint32 _T1RoundWidth(const T1HintContext* context, Sint32 width)
{
    return width < context->minimumWidth ? context->minimumWidth
                                         : (width + context->roundAddend) & context->roundMask;
}

// Builds the windows in which _T1Snap replaces a stem width by a common one. The widths have to
// ascend, because both the overlap test here and the search there look at neighbours only. The
// table needs room for kT1MaxSnapWidths + 1 entries, the last one for the standard width.
Sint32 _T1BuildSnap(T1SnapEntry* table, const Sint32* widths, Sint32 count, Sint32 standard,
                    Sint32 scale)
{
    Sint32 n = 0;
    for (Sint32 i = 0; i < std::min(count, kT1MaxSnapWidths); ++i)
    {
        const Sint32 w = FixedMul(widths[i], scale);
        T1SnapEntry entry{w - 16, w + 16, w};
        // Overlapping windows are split between the two widths. For scaled widths 100 and 110 the
        // first window 84..116 is cut to 110, the middle of 110 and 100 is 105, and the windows
        // become 84..105 and 105..126.
        if (n > 0 && table[n - 1].hi > w - 16)
        {
            T1SnapEntry& previous = table[n - 1];
            if (previous.hi > w)
                previous.hi = w;
            const Sint32 middle = (previous.hi + std::max(w - 16, previous.value)) >> 1;
            previous.hi = middle;
            entry.lo = middle;
        }
        table[n++] = entry;
    }
    if (standard <= 0)
        return n;
    const Sint32 sw = FixedMul(standard, scale);
    // The standard width gets a wider window, bounded by its own size and by its rounded size r.
    // For sw = 80, r is 64, so lo is 57 and hi is 150. The outer min and max keep sw itself
    // inside.
    const Sint32 r = sw < 64 ? 64 : (sw + 32) & -64;
    Sint32 lo = std::min(std::max(sw - 23, r - 46), sw);
    Sint32 hi = std::max(std::min(sw + 70, r + 88), sw);
    Sint32 kept = 0;
    for (Sint32 i = 0; i < n; ++i)
    {
        // Widths inside the standard window are absorbed and their windows joined to it, so stems
        // near them take the standard width. The window may grow during the loop, and later
        // entries are tested against the grown one.
        if (table[i].value >= lo && table[i].value <= hi)
        {
            lo = std::min(lo, table[i].lo);
            hi = std::max(hi, table[i].hi);
        }
        else
            table[kept++] = table[i];
    }
    n = kept;
    // The standard entry goes in at its sorted place, then gives way where it would overlap the
    // neighbours that were kept.
    Sint32 at = 0;
    while (at < n && table[at].value <= sw)
        ++at;
    std::copy_backward(table + at, table + n, table + n + 1);
    table[at] = {lo, hi, sw};
    ++n;
    if (at > 0 && table[at].lo < table[at - 1].hi)
        table[at].lo = table[at - 1].hi;
    if (at + 1 < n && table[at].hi > table[at + 1].lo)
        table[at].hi = table[at + 1].lo;
    return n;
}

// Relies on ascending windows: once width lies below a window, no later one can hold it. A width
// in a gap, or beyond the last window, is returned unchanged. On a shared border the smaller width
// wins.
Sint32 _T1Snap(const T1SnapEntry* table, Sint32 count, Sint32 width)
{
    for (Sint32 i = 0; i < count; ++i)
    {
        if (width < table[i].lo)
            return width;
        if (width <= table[i].hi)
            return table[i].value;
    }
    return width;
}

void _T1BuildZones(T1HintContext* context)
{
    context->zoneCount = 0;
    // Values are taken in pairs, so an odd last one is ignored. blueFuzz widens the zone at both
    // ends but does not move its position.
    for (Sint32 k = 0; k + 1 < context->blueCount; k += 2)
    {
        const Sint32 low = Sint16(context->blueValues[k]),
                     high = Sint16(context->blueValues[k + 1]);
        T1BlueZone& zone = context->zones[context->zoneCount++];
        zone.lo = FixedMul(low - context->blueFuzz, context->yScale);
        zone.hi = FixedMul(high + context->blueFuzz, context->yScale);
        // The first pair is the baseline zone, whose edges align to 0 whatever its lower value is.
        zone.position = k == 0 ? 0 : FixedMul(low, context->yScale);
    }
    // _T1PlaceHorizontal tests stem bottoms against zones[0] only and walks upwards through the
    // rest for tops, so the zones must be in ascending order.
    std::stable_sort(context->zones, context->zones + context->zoneCount,
                     [](const T1BlueZone& a, const T1BlueZone& b) { return a.lo < b.lo; });
}

struct T1Stem
{
    Sint16 lower;
    Sint16 upper;
};

// Appends to the last group, so _T1OpenGroup must have run before. A group's edges stay contiguous
// because only the last group ever grows.
void _T1AddEdge(ScalerMemory* memory, T1HintAxis* axis, Sint16 edge, Sint32 placed)
{
    _T1Reserve(memory, &axis->edges, axis->edgeCount, &axis->edgeCapacity, 1, kT1Step);
    axis->edges[axis->edgeCount++] = {edge, placed};
    ++axis->groups[axis->groupCount - 1].edgeCount;
}

void _T1PlaceVertical(const T1HintContext* context, T1HintAxis* axis, const T1Stem& stem)
{
    const Sint32 scale = context->xScale;
    const Sint32 width =
        _T1RoundWidth(context, _T1Snap(context->verticalSnap, context->verticalSnapCount,
                                       FixedMul(stem.upper - stem.lower, scale)));
    const Sint32 centre = (stem.lower + stem.upper + 1) >> 1;
    // Centres the rounded stem on its scaled centre and moves its left edge to a pixel boundary; &
    // -64 rounds down for negative values too. With centre 100 and width 64, left is (100 + 32 -
    // 32) & -64 = 64 and the right edge is 128.
    const Sint32 left = (FixedMul(centre, scale) + 32 - width / 2) & -64;
    _T1AddEdge(context->memory, axis, stem.lower, left);
    _T1AddEdge(context->memory, axis, stem.upper, left + width);
}

// zone is the index the top-edge search continues from.
void _T1PlaceHorizontal(const T1HintContext* context, T1HintAxis* axis, const T1Stem& stem,
                        Sint32* zone)
{
    const Sint32 scale = context->yScale;
    const T1BlueZone* zones = context->zones;
    Sint32 bottom = 0, top = 0;
    const Sint32 y0 = FixedMul(stem.lower, scale);
    const bool bottomCaught = context->zoneCount > 0 && zones[0].lo <= y0 && y0 <= zones[0].hi;
    if (bottomCaught)
    {
        const Sint32 position = zones[0].position;
        // The overshoot below the zone's position is rounded to whole pixels. For position 0, y0 =
        // -10 gives 0 and the edge stays on the baseline, while y0 = -40 gives 64 and the edge
        // goes to -64.
        const Sint32 overshoot = context->suppressOvershoot ? 0 : (position + 32 - y0) & -64;
        bottom = ((position + 32) & -64) - overshoot;
    }
    const Sint32 y1 = FixedMul(stem.upper, scale);
    *zone = std::max(*zone, Sint32(1));
    // Zone 0 serves the bottoms, so tops start at 1. The index is kept from stem to stem within a
    // group and does not move back.
    while (*zone < context->zoneCount && zones[*zone].hi < y1)
        ++*zone;
    const bool topCaught = *zone < context->zoneCount && zones[*zone].lo <= y1;
    if (topCaught)
    {
        const Sint32 position = zones[*zone].position;
        const Sint32 d = y1 - position;
        // An overshoot of at least scaledBlueShift but under half a pixel is raised to a full
        // pixel. With a scaled shift of 10, d = 12 gives 64, whereas d = 5 rounds to 0.
        Sint32 overshoot = context->scaledBlueShift <= d && d < 32 ? 64 : (d + 32) & -64;
        if (context->suppressOvershoot)
            overshoot = 0;
        top = ((position + 32) & -64) + overshoot;
    }
    // Equal edges keep width 0 here; _T1RoundWidth would raise it to the minimum width.
    const Sint32 width =
        stem.lower == stem.upper
            ? 0
            : _T1RoundWidth(context, _T1Snap(context->horizontalSnap, context->horizontalSnapCount,
                                             FixedMul(stem.upper - stem.lower, scale)));
    // A zone fixes the edge it catches and the width places the other one. When both edges are
    // caught, each keeps its zone's place and the width is not used.
    if (!bottomCaught && !topCaught)
    {
        const Sint32 centre = (stem.lower + stem.upper + 1) >> 1;
        bottom = (FixedMul(centre, scale) + 32 - width / 2) & -64;
        top = bottom + width;
    }
    else if (!topCaught)
        top = bottom + width;
    else if (!bottomCaught)
        bottom = top - width;
    _T1AddEdge(context->memory, axis, stem.lower, bottom);
    _T1AddEdge(context->memory, axis, stem.upper, top);
}

void _T1AddSegment(ScalerMemory* memory, T1HintAxis* axis, Sint16 breakpoint, Sint32 scale,
                   Sint32 offset)
{
    T1HintGroup& group = axis->groups[axis->groupCount - 1];
    // Only a segment of the same group may be extended. Merging into the previous group's last
    // segment would leave this group without its own.
    if (group.segmentCount > 0)
    {
        T1MapSegment& previous = axis->segments[axis->segmentCount - 1];
        if (previous.scale == scale && previous.offset == offset)
        {
            previous.breakpoint = breakpoint;
            return;
        }
    }
    _T1Reserve(memory, &axis->segments, axis->segmentCount, &axis->segmentCapacity, 1, kT1Step);
    axis->segments[axis->segmentCount++] = {breakpoint, scale, offset};
    ++group.segmentCount;
}

// The piecewise-linear map of the last group from its placed edges.
void _T1BuildMap(ScalerMemory* memory, T1HintAxis* axis, Sint32 scale)
{
    T1HintGroup& group = axis->groups[axis->groupCount - 1];
    group.firstSegment = axis->segmentCount;
    if (group.edgeCount == 0)
    {
        _T1AddSegment(memory, axis, kT1Beyond, scale, 0);
        return;
    }
    const T1PlacedEdge* edges = axis->edges + group.firstEdge;
    Sint32 u = edges[0].edge, p = edges[0].placed;
    _T1AddSegment(memory, axis, Sint16(u), scale, p - FixedMul(u, scale));
    for (Sint32 i = 1; i < group.edgeCount; ++i)
    {
        // Stems are sorted by lower edge, so overlapping or repeated ones can yield an edge at or
        // below the last used one. Skipping it keeps breakpoints ascending and the divisor
        // positive; the earlier placement wins.
        if (edges[i].edge <= u)
            continue;
        const Sint32 slope = FixedDiv(edges[i].placed - p, edges[i].edge - u);
        u = edges[i].edge;
        p = edges[i].placed;
        _T1AddSegment(memory, axis, Sint16(u), slope, p - FixedMul(u, slope));
    }
    _T1AddSegment(memory, axis, kT1Beyond, scale, p - FixedMul(u, scale));
}

void _T1OpenGroup(ScalerMemory* memory, T1HintAxis* axis, Sint16 start)
{
    _T1Reserve(memory, &axis->groups, axis->groupCount, &axis->groupCapacity, 1, kT1GroupStep);
    axis->groups[axis->groupCount++] = {start, axis->edgeCount, 0, axis->segmentCount, 0};
}

// The stems of one group, sorted by their lower edges.
Sint32 _T1GroupStems(const T1StemList& list, Sint32* at, T1Stem* stems)
{
    const Uint16 tag = list.edges[*at].tag;
    Sint32 n = 0;
    // Only adjacent pairs with one tag form a group. The casts to Sint16 bring back the sign of
    // coordinates that T1RecordStem stored as Uint16.
    while (*at + 1 < list.count && list.edges[*at].tag == tag)
    {
        stems[n++] = {Sint16(list.edges[*at].edge), Sint16(list.edges[*at + 1].edge)};
        *at += 2;
    }
    std::stable_sort(stems, stems + n,
                     [](const T1Stem& a, const T1Stem& b) { return a.lower < b.lower; });
    return n;
}

// Groups, placed edges and maps of one axis from its recorded stems.
void _T1BuildAxis(T1HintContext* context, const T1StemList& list, T1HintAxis* axis, bool vertical)
{
    ScalerMemory* memory = context->memory;
    const Sint32 scale = vertical ? context->xScale : context->yScale;
    auto* stems = ScalerNewArray<T1Stem>(memory, Uint32(list.count / 2 + 1));
    for (Sint32 at = 0; at + 1 < list.count;)
    {
        _T1OpenGroup(memory, axis, Sint16(list.edges[at].tag));
        const Sint32 n = _T1GroupStems(list, &at, stems);
        Sint32 zone = 1;
        for (Sint32 i = 0; i < n; ++i)
        {
            if (vertical)
                _T1PlaceVertical(context, axis, stems[i]);
            else
                _T1PlaceHorizontal(context, axis, stems[i], &zone);
        }
        _T1BuildMap(memory, axis, scale);
    }
    ScalerFree(memory, stems);
}

// An axis with fewer groups gets empty ones, starting where the other axis' groups start.
void _T1PadAxis(ScalerMemory* memory, T1HintAxis* axis, const T1HintAxis& other, Sint32 scale)
{
    // Run in both directions, this gives both axes the same number of groups. Points of an empty
    // group are scaled without fitting.
    while (axis->groupCount < other.groupCount)
    {
        _T1OpenGroup(memory, axis, other.groups[axis->groupCount].start);
        _T1BuildMap(memory, axis, scale);
    }
}

Sint32 _T1Map(const T1HintAxis& axis, Sint32 point, Sint16 u, Sint32 scale)
{
    const T1HintGroup* group = nullptr;
    for (Sint32 g = 0; g < axis.groupCount; ++g)
    {
        // The last group that starts at or before the point wins, so starts are expected to
        // ascend. Points before the first group are only scaled.
        if (axis.groups[g].start == kT1AllPoints || axis.groups[g].start <= point)
            group = &axis.groups[g];
    }
    if (!group || group->edgeCount == 0)
        return FixedMul(u, scale);
    const T1MapSegment* segments = axis.segments + group->firstSegment;
    Sint32 k = 0;
    while (k + 1 < group->segmentCount && segments[k].breakpoint < u)
        ++k;
    // The unsigned addition wraps on overflow, where a signed one would be undefined.
    return Sint32(Uint32(FixedMul(u, segments[k].scale)) + Uint32(segments[k].offset));
}

void _T1EmptyAxis(ScalerMemory* memory, T1HintAxis* axis)
{
    ScalerFree(memory, axis->groups);
    ScalerFree(memory, axis->edges);
    ScalerFree(memory, axis->segments);
    *axis = {};
}

void _T1ReverseRange(Sint16* a, Sint16* b, Sint32 first, Sint32 last)
{
    // The contour's first point stays in place and the rest are reversed: for 0..4, 1 swaps with 4
    // and 2 with 3. Doing it twice restores the order.
    for (Sint32 k = 0; k < (last - first) / 2; ++k)
    {
        std::swap(a[first + 1 + k], a[last - k]);
        std::swap(b[first + 1 + k], b[last - k]);
    }
}

void _T1ReverseRange(Sint32* a, Sint32* b, Sint32 first, Sint32 last)
{
    for (Sint32 k = 0; k < (last - first) / 2; ++k)
    {
        std::swap(a[first + 1 + k], a[last - k]);
        std::swap(b[first + 1 + k], b[last - k]);
    }
}

} // namespace

T1HintContext* T1NewHintContext(ScalerMemory* memory, Sint32 unitsPerEm)
{
    auto* context = ScalerNew<T1HintContext>(memory);
    context->memory = memory;
    // No real size equals -1, so the first T1SetHintScale computes both scales.
    context->xPpem = context->yPpem = -1;
    context->unitsPerEm = unitsPerEm;
    context->minimumWidth = 64;
    context->roundAddend = 32;
    context->roundMask = -64;
    return context;
}

void T1FreeHintContext(T1HintContext* context)
{
    if (!context)
        return;
    ScalerMemory* memory = context->memory;
    ScalerFree(memory, context->verticalStems.edges);
    ScalerFree(memory, context->horizontalStems.edges);
    _T1EmptyAxis(memory, &context->x);
    _T1EmptyAxis(memory, &context->y);
    ScalerFree(memory, context);
}

void T1SetHintScale(T1HintContext* context, Sint32 xPpem, Sint32 yPpem)
{
    if (!context)
        return;
    if (xPpem != context->xPpem)
    {
        context->xPpem = xPpem;
        // For 12 pixels per em and 1000 units the scale is 768 / 1000, and 500 units become 384,
        // which is 6 pixels.
        context->xScale = FixedDiv(xPpem * 64, context->unitsPerEm);
    }
    if (yPpem != context->yPpem)
    {
        context->yPpem = yPpem;
        context->yScale = FixedDiv(yPpem * 64, context->unitsPerEm);
    }
}

void T1HintGlyph(T1HintContext* context, Sint32 blueCount, Sint32 blueFuzz, Sint32 blueScale,
                 Sint32 blueShift, const Sint32* blueValues, Sint32 stdVW, Sint32 stdHW,
                 const Sint32* stemSnapV, Sint32 stemSnapVCount, const Sint32* stemSnapH,
                 Sint32 stemSnapHCount)
{
    ScalerMemory* memory = context->memory;
    // The counts are clamped before copying because the context's arrays have fixed sizes.
    context->blueCount = std::clamp(blueCount, 0, kT1MaxBlueValues);
    std::copy(blueValues, blueValues + context->blueCount, context->blueValues);
    context->blueFuzz = blueFuzz;
    context->blueScale = blueScale;
    context->blueShift = blueShift;
    _T1BuildZones(context);
    // Overshoot is flattened at small sizes: a blueScale of 0.03125 on 2048 units gives 64, so 63
    // pixels per em suppress it and 64 do not.
    context->suppressOvershoot = context->yPpem < FixedMul(blueScale, context->unitsPerEm);
    context->scaledBlueShift = FixedMul(blueShift, context->yScale);

    context->stemSnapVCount = std::clamp(stemSnapVCount, 0, kT1MaxSnapWidths);
    context->stemSnapHCount = std::clamp(stemSnapHCount, 0, kT1MaxSnapWidths);
    std::copy(stemSnapV, stemSnapV + context->stemSnapVCount, context->stemSnapV);
    std::copy(stemSnapH, stemSnapH + context->stemSnapHCount, context->stemSnapH);
    context->stdVW = stdVW;
    context->stdHW = stdHW;
    context->verticalSnapCount = _T1BuildSnap(context->verticalSnap, context->stemSnapV,
                                              context->stemSnapVCount, stdVW, context->xScale);
    context->horizontalSnapCount = _T1BuildSnap(context->horizontalSnap, context->stemSnapH,
                                                context->stemSnapHCount, stdHW, context->yScale);

    _T1EmptyAxis(memory, &context->x);
    _T1EmptyAxis(memory, &context->y);
    _T1BuildAxis(context, context->verticalStems, &context->x, true);
    _T1BuildAxis(context, context->horizontalStems, &context->y, false);
    _T1PadAxis(memory, &context->x, context->y, context->xScale);
    _T1PadAxis(memory, &context->y, context->x, context->yScale);
    context->groupCount = Sint16(std::min<Sint32>(context->x.groupCount, 0x7FFF));
    // A single group applies to the whole glyph, even to points placed before its stems were
    // recorded. The padding above guarantees that both axes have a groups[0].
    if (context->groupCount == 1)
        context->x.groups[0].start = context->y.groups[0].start = kT1AllPoints;
}

void T1ApplyHints(T1HintContext* context, Sint32 pointCount, Sint32 phantomCount,
                  GlyphOutline* outline)
{
    // Group starts are compared with point indexes, so the mapping loop has to see the points in
    // the turned order. The last call turns the scaled results back.
    ReverseContourCoordinates(outline, 0);
    // The phantom points follow the outline's points and are scaled without hints.
    for (Sint32 i = pointCount; i < pointCount + phantomCount; ++i)
    {
        outline->x[i] = FixedMul(outline->xUnits[i], context->xScale);
        outline->y[i] = FixedMul(outline->yUnits[i], context->yScale);
    }
    for (Sint32 i = 0; i < pointCount; ++i)
    {
        outline->x[i] = _T1Map(context->x, i, outline->xUnits[i], context->xScale);
        outline->y[i] = _T1Map(context->y, i, outline->yUnits[i], context->yScale);
    }
    _T1EmptyAxis(context->memory, &context->x);
    _T1EmptyAxis(context->memory, &context->y);
    context->groupCount = 0;
    T1ResetHints(context);
    ReverseContourCoordinates(outline, 1);
}

// Only the counts are cleared; the edge arrays keep their capacity for the next glyph.
void T1ResetHints(T1HintContext* context)
{
    if (!context)
        return;
    context->verticalStems.count = 0;
    context->horizontalStems.count = 0;
}

void ReverseContourCoordinates(GlyphOutline* outline, int scaledArrays)
{
    for (Sint32 contour = 0; contour < outline->contourCount; ++contour)
    {
        const Sint32 first = outline->startPoints[contour], last = outline->endPoints[contour];
        // Empty contours and those with indexes outside the outline are left alone, which keeps
        // the swaps within the arrays.
        if (first < 0 || last < first || last >= outline->pointCount)
            continue;
        if (scaledArrays)
            _T1ReverseRange(outline->x, outline->y, first, last);
        else
            _T1ReverseRange(outline->xUnits, outline->yUnits, first, last);
    }
}

// minimumFree has to be at least 2, since two entries are appended after a single capacity check.
// The edges are ordered while still signed: -20 is stored as 0xFFEC, which would compare as a
// large number.
void T1RecordStem(T1HintContext* context, int vertical, Sint32 lower, Sint32 upper, Sint32 tag,
                  Sint32 minimumFree)
{
    T1StemList& list = vertical ? context->verticalStems : context->horizontalStems;
    _T1Reserve(context->memory, &list.edges, list.count, &list.capacity, minimumFree, kT1Step);
    if (lower > upper)
        std::swap(lower, upper);
    list.edges[list.count++] = {Uint16(lower), Uint16(tag)};
    list.edges[list.count++] = {Uint16(upper), Uint16(tag)};
}

// Removes the stems recorded since the last point was added, as they have governed no point yet.
// With tags 0, 0, 12, 12 and a pointCount of 12, the two entries tagged 0 remain.
void T1DropStemsAt(T1HintContext* context, Sint32 pointCount)
{
    const auto endsAt = [pointCount](const T1StemList& list)
    { return list.count > 0 && list.edges[list.count - 1].tag == Uint16(pointCount); };
    if (!endsAt(context->verticalStems) && !endsAt(context->horizontalStems))
        return;
    for (T1StemList* list : {&context->verticalStems, &context->horizontalStems})
    {
        while (endsAt(*list))
            --list->count;
    }
}
