/*
 * Creates, grows, edits and frees GlyphOutline records. The five per-point arrays share one block
 * that starts at x, so replacing or freeing points means handling that single pointer. The block
 * comes either from scratch memory through AllocOutlinePoints or from the ordinary heap through
 * NewOutlinePointBlock, and both are returned through ScalerScratchGiveBack.
 */
#include "ui/fonts/scaler/GlyphOutline.h"

#include "ui/fonts/scaler/ScalerMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

// Bytes per point: x and y (32-bit), xUnits and yUnits (16-bit), onCurve.
constexpr Uint32 kOutlinePointBytes = 13;

// Points the five arrays into a block for capacity real points and the phantom points.
void _OutlineSetArrays(GlyphOutline* outline, Uint8* block, Sint32 capacity)
{
    // The widest entries come first, so each array stays aligned without padding. For 10 points
    // the count is 14 and the block 182 bytes: y starts at byte 56, xUnits at 112, yUnits at 140,
    // onCurve at 168.
    const size_t count = size_t(capacity + kGlyphPhantomPoints);
    outline->x = reinterpret_cast<Sint32*>(block);
    outline->y = outline->x + count;
    outline->xUnits = reinterpret_cast<Sint16*>(outline->y + count);
    outline->yUnits = outline->xUnits + count;
    outline->onCurve = reinterpret_cast<Uint8*>(outline->yUnits + count);
    outline->pointCapacity = capacity;
}

void _OutlineCheckCapacity(GlyphOutline* outline, Sint32 n)
{
    if (n < 0 || n > kGlyphMaxPoints)
        ScalerThrow(outline->memory, kScalerErrorBadData);
}

} // namespace

GlyphOutline* NewOutline(ScalerMemory* memory)
{
    auto* outline = new (ScalerScratchAlloc(memory, sizeof(GlyphOutline), kScalerScratchOutline))
        GlyphOutline{};
    outline->memory = memory;
    outline->curveOrder = kGlyphQuadratic;
    // These point into the record itself, so a copied struct still refers to the original's inline
    // arrays. FreeOutline compares against them to see whether there is a block to free.
    outline->startPoints = outline->inlineContours;
    outline->endPoints = outline->inlineContours + 8;
    return outline;
}

GlyphOutline* NewEmptyOutline(ScalerMemory* memory, Sint16, Uint16 advanceWidth,
                              Sint16 topSideBearing, Uint16 advanceHeight)
{
    GlyphOutline* outline = NewOutline(memory);
    AllocOutlinePoints(outline, 0);
    // Entry 0, the origin, stays zero from the clearing. Only the font units are set; x and y
    // remain zero until scaled.
    outline->xUnits[1] = Sint16(advanceWidth);
    outline->yUnits[2] = topSideBearing;
    outline->yUnits[3] = Sint16(topSideBearing - advanceHeight);
    return outline;
}

void AllocOutlinePoints(GlyphOutline* outline, Sint32 n)
{
    // Checked first, so that a refused size leaves the old arrays in place. Nothing is carried
    // over from them: use AddOutlinePoint to keep points.
    _OutlineCheckCapacity(outline, n);
    ScalerScratchGiveBack(outline->memory, outline->x, kScalerScratchPoints);
    const Uint32 bytes = kOutlinePointBytes * Uint32(n + kGlyphPhantomPoints);
    auto* block =
        static_cast<Uint8*>(ScalerScratchAlloc(outline->memory, bytes, kScalerScratchPoints));
    std::memset(block, 0, bytes);
    _OutlineSetArrays(outline, block, n);
}

void NewOutlinePointBlock(GlyphOutline* outline, Sint32 n)
{
    _OutlineCheckCapacity(outline, n);
    const Uint32 bytes = kOutlinePointBytes * Uint32(n + kGlyphPhantomPoints);
    auto* block = static_cast<Uint8*>(ScalerAlloc(outline->memory, bytes));
    std::memset(block, 0, bytes);
    _OutlineSetArrays(outline, block, n);
}

void AddOutlinePoint(GlyphOutline* outline, Sint16 x, Sint16 y, Uint8 onCurve)
{
    // Capacity goes 0, 32, 80, 152 and so on up to kGlyphMaxPoints. Only font units and flags are
    // copied, so points have to be added before scaling.
    if (outline->pointCapacity <= outline->pointCount)
    {
        _OutlineCheckCapacity(outline, outline->pointCount + 1);
        GlyphOutline grown = *outline;
        NewOutlinePointBlock(
            &grown,
            std::min(outline->pointCapacity + outline->pointCapacity / 2 + 32, kGlyphMaxPoints));
        if (outline->x)
        {
            const size_t kept = size_t(outline->pointCount + kGlyphPhantomPoints);
            std::memcpy(grown.xUnits, outline->xUnits, kept * sizeof(Sint16));
            std::memcpy(grown.yUnits, outline->yUnits, kept * sizeof(Sint16));
            std::memcpy(grown.onCurve, outline->onCurve, kept);
        }
        ScalerScratchGiveBack(outline->memory, outline->x, kScalerScratchPoints);
        *outline = grown;
    }
    // The new point takes the slot of the first phantom point, so phantom points must be set after
    // the last point is added.
    const Sint32 index = outline->pointCount++;
    outline->xUnits[index] = x;
    outline->yUnits[index] = y;
    outline->onCurve[index] = onCurve;
}

void AddOutlineLineTo(GlyphOutline* outline, Sint16 x, Sint16 y)
{
    const Sint32 last = outline->pointCount - 1;
    if (last >= 0 && outline->xUnits[last] == x && outline->yUnits[last] == y)
        return;
    AddOutlinePoint(outline, x, y, 1);
}

void FreeOutline(GlyphOutline* outline)
{
    if (!outline)
        return;
    ScalerMemory* memory = outline->memory;
    ScalerScratchGiveBack(memory, outline->x, kScalerScratchPoints);
    // endPoints lies in the same allocation and needs no free of its own. The record goes last,
    // since its fields are read up to then.
    if (outline->startPoints != outline->inlineContours)
        ScalerFree(memory, outline->startPoints);
    ScalerScratchGiveBack(memory, outline->instructions, kScalerScratchInstructions);
    ScalerFree(memory, outline->componentWords);
    ScalerScratchGiveBack(memory, outline, kScalerScratchOutline);
}

void ReverseContours(GlyphOutline* outline)
{
    for (Sint32 contour = 0; contour < outline->contourCount; ++contour)
    {
        const Sint32 start = outline->startPoints[contour], end = outline->endPoints[contour];
        if (start < 0 || end < start || end >= outline->pointCount)
            continue;
        // Points 0 1 2 3 become 0 3 2 1, so the contour keeps its starting point. The 26.6 arrays
        // are left alone, which means reversing belongs before scaling.
        for (Sint32 k = 0; k < (end - start) / 2; ++k)
        {
            const Sint32 a = start + 1 + k, b = end - k;
            std::swap(outline->xUnits[a], outline->xUnits[b]);
            std::swap(outline->yUnits[a], outline->yUnits[b]);
            std::swap(outline->onCurve[a], outline->onCurve[b]);
        }
    }
}
