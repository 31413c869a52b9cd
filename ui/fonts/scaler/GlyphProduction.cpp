/*
 * Produces a glyph for a ScalerContext: outline, scaling, hinting, advances and, if asked, the
 * bitmap. ProduceGlyph starts a recursion in which _ProduceGlyph loads an outline and hands it to
 * _ProduceSimple or _ProduceComposite; the latter calls _ProduceGlyph again for its components and
 * joins them with MergeComponent. The current outline travels between these functions in
 * context->outline, so who owns it at each step matters. Advances and bitmap are made once, at
 * depth 0, from the finished outline. TakeEmbeddedBitmap is the other way to a result: it fills
 * the same context fields from a bitmap stored in the font.
 */
#include "ui/fonts/scaler/GlyphProduction.h"

#include "ui/fonts/scaler/CharMap.h"
#include "ui/fonts/scaler/EmbeddedBitmaps.h"
#include "ui/fonts/scaler/GlyphData.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/Scaler.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScanConverter.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "ui/fonts/scaler/Type1Font.h"
#include "ui/fonts/scaler/Type1Hints.h"
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include <algorithm>
#include <cstring>

namespace
{

// What a component keeps of the caller's flags, and what it always adds: the outline is kept
// and the code is a glyph index.
constexpr Uint32 kProduceComponentKeep = 0x9D;
constexpr Uint32 kProduceComponentAdd = kScalerRenderKeepOutline | kScalerRenderGlyphIndex;

// Composites deeper than the embedded bitmaps' limit are skipped.
constexpr Sint32 kProduceMaxDepth = kSbitMaxDepth;
// Components produced for one glyph at most: a composite naming itself several times would
// otherwise multiply its work at every level down to the depth limit.
constexpr Sint32 kProduceMaxComponents = 1024;

// Largest ppemX at which dropout control stays on, unless the glyph program's scan control word
// sets another limit.
constexpr Sint32 kProduceDropoutThreshold = 255;

Sint32 _ProduceWrapAdd(Sint32 a, Sint32 b)
{
    // Goes through unsigned arithmetic because signed overflow is undefined; extreme coordinates
    // wrap around.
    return Sint32(Uint32(a) + Uint32(b));
}

Sint32 _ProduceWrapSub(Sint32 a, Sint32 b)
{
    return Sint32(Uint32(a) - Uint32(b));
}

Sint32 _ProduceRound(Sint32 v)
{
    // To the nearest whole pixel of 64 units, halves upward: 95 gives 64, 96 gives 128, -32 gives
    // 0.
    return Sint32((Uint32(v) + 32) & ~63u);
}

bool _ProduceCompressedFormat(Sint16 glyphDataFormat)
{
    return glyphDataFormat == 2000 || glyphDataFormat == 2001 || glyphDataFormat == 2002;
}

// Font units to 26.6 pixels with integer rounding, for a component offset or an advance.
Sint32 _ProducePixels(Sint32 units, Sint32 ppem, Sint32 unitsPerEm)
{
    // 500 units at 12 ppem in an em of 1000 give 384, which is 6 pixels. The product is taken in
    // 64 bits; unitsPerEm must not be zero.
    return Sint32((Sint64(ppem) * units * 64 + unitsPerEm / 2) / unitsPerEm);
}

// Runs the TrueType glyph program over the scaled outline.
void _ProduceTrueTypeHints(ScalerContext* context, GlyphOutline* outline)
{
    TTHintGlyph(context->font->trueTypeHints, outline);
}

struct sProduceHinting
{
    // At most one of the two is set. stub is passed on to the scan converter, though a TrueType
    // control word replaces it.
    bool trueType = false;
    bool typeOne = false;
    int stub = 0;

    bool On() const { return trueType || typeOne; }
};

// Besides choosing the hinter it clears the flag bits that do not apply, so later tests of flags
// see what is really done. Composites pass their reduced flags down, and each component decides
// again from those.
sProduceHinting _ProduceHintingDecision(const ScalerContext* context, Uint32* flags)
{
    sProduceHinting hinting;
    if (!(*flags & kScalerRenderHint))
        return hinting;
    const ScalerFont* font = context->font;
    if (font->typeOne)
    {
        hinting.typeOne = true;
        hinting.stub = 1;
        *flags &= ~kScalerRenderReserved;
    }
    else if (font->head && !_ProduceCompressedFormat(font->head->glyphDataFormat))
    {
        // Below the font's lowest recommended size on either axis the TrueType program is not run:
        // with a limit of 9, a size of 8 goes unhinted.
        if (context->ppemX < font->head->lowestRecPPEM ||
            context->ppemY < font->head->lowestRecPPEM)
        {
            *flags &= ~(kScalerRenderReserved | kScalerRenderHint);
            hinting.stub = 1;
        }
        else
            hinting.trueType = true;
    }
    else
        *flags &= ~(kScalerRenderReserved | kScalerRenderHint);
    return hinting;
}

void _ProduceScale(const ScalerContext* context, GlyphOutline* outline)
{
    // The phantom points are scaled along with the real ones, since the advances are read from
    // them later.
    const Sint32 count = outline->pointCount + kGlyphPhantomPoints;
    ScaleCoordinates(&context->scaleRecordX, outline->xUnits, outline->x, count);
    ScaleCoordinates(&context->scaleRecordY, outline->yUnits, outline->y, count);
}

void _ProduceHintTypeOne(const ScalerContext* context, GlyphOutline* outline)
{
    const ScalerFont* font = context->font;
    const Type1Font* typeOne = font->typeOne;
    T1HintContext* hints = font->typeOneHints;
    // The hints applied here were recorded while the outline was being built, which is why
    // _ProduceGlyph tells GetGlyphOutline whether hinting is on. _ProduceScale is not called on
    // this path.
    T1SetHintScale(hints, context->ppemX, context->ppemY);
    T1HintGlyph(hints, typeOne->blueCount, typeOne->blueFuzz, typeOne->blueScale,
                typeOne->blueShift, typeOne->blueValues, typeOne->stdVW, typeOne->stdHW,
                typeOne->stemSnapV, typeOne->stemSnapVCount, typeOne->stemSnapH,
                typeOne->stemSnapHCount);
    T1ApplyHints(hints, outline->pointCount, kGlyphPhantomPoints, outline);
}

void _ProduceSimple(ScalerContext* context, GlyphOutline* outline, const sProduceHinting& hinting,
                    Uint32 flags, Sint32 xDelta, Sint32 yDelta)
{
    // The no-grid-fit flag wins over hinting. The deltas are then narrowed to signed bytes and
    // applied in 26.6 units: 32 shifts half a pixel right for x and half a pixel down for y, as y
    // points up. Phantom points stay put, so the advance does not change.
    if (!hinting.On() || flags & kScalerRenderNoGridFit || outline->pointCount == 0)
    {
        _ProduceScale(context, outline);
        if (flags & kScalerRenderNoGridFit)
        {
            for (Sint32 i = 0; i < outline->pointCount; ++i)
            {
                outline->x[i] = _ProduceWrapAdd(outline->x[i], Sint8(xDelta));
                outline->y[i] = _ProduceWrapSub(outline->y[i], Sint8(yDelta));
            }
        }
    }
    else if (hinting.trueType)
    {
        _ProduceScale(context, outline);
        _ProduceTrueTypeHints(context, outline);
    }
    else
        _ProduceHintTypeOne(context, outline);
}

// Declared ahead because composites and their components call each other.
void _ProduceGlyph(ScalerContext* context, Uint32 code, Sint32 depth, Sint32 xDelta, Sint32 yDelta,
                   Sint32 renderMode, Uint32 flags, Sint32* budget);

// A component's real points through its 2.14 matrix {xx, yx, xy, yy}: x' = xx x + xy y,
// y' = yx x + yy y, in the 26.6 pixels it was produced in.
void _ProduceComponentTransform(GlyphOutline* component, const Sint32* matrix)
{
    // 0x4000 is 1.0 in 2.14, so this is the identity, which needs no work.
    if (matrix[0] == 0x4000 && matrix[1] == 0 && matrix[2] == 0 && matrix[3] == 0x4000)
        return;
    const auto apply = [](Sint64 a, Sint64 x, Sint64 b, Sint64 y)
    {
        // Adding 0x2000 rounds the 14-bit shift: a factor of 0x2000, one half, turns 100 into 50.
        // The result is clamped to the 32-bit range instead of wrapping.
        const Sint64 product = (a * x + b * y + 0x2000) >> 14;
        return Sint32(std::clamp<Sint64>(product, -0x7FFFFFFF - 1, 0x7FFFFFFF));
    };
    for (Sint32 i = 0; i < component->pointCount; ++i)
    {
        // Both coordinates are read before either is written, since each result depends on both.
        const Sint64 x = component->x[i], y = component->y[i];
        component->x[i] = apply(matrix[0], x, matrix[2], y);
        component->y[i] = apply(matrix[1], x, matrix[3], y);
    }
}

// The component records of a composite, each produced and merged into one outline.
GlyphOutline* _ProduceComposite(ScalerContext* context, GlyphOutline* shell, Sint32 depth,
                                Sint32 xDelta, Sint32 yDelta, Uint32 flags,
                                const sProduceHinting& hinting, Uint16 advanceWidth, Sint32* budget)
{
    // The component words and the program are taken off the shell first. The shell is freed when
    // the first component is produced, and these two have to outlive it: the words until the loop
    // ends, the program as part of the merged outline.
    ScalerMemory* memory = context->memory;
    const Uint16* words = shell->componentWords;
    const Sint32 wordCount = shell->componentWordCount;
    Uint8* instructions = shell->instructions;
    const Sint32 instructionLength = shell->instructionLength;
    shell->componentWords = nullptr;
    shell->componentWordCount = 0;
    shell->instructions = nullptr;
    shell->instructionLength = 0;
    // The shell stays the context's outline, so that the first component produced frees it.
    const Uint32 componentFlags = (flags & kProduceComponentKeep) | kProduceComponentAdd;
    const Sint32 unitsPerEm = GetUnitsPerEm(context->font);
    GlyphOutline* merged = nullptr;
    Uint16 allFlags = 0;
    // A record has at least three words: flags, glyph index and one argument word. Lists that end
    // in the middle of a record stop the loop, and what was merged so far is kept.
    for (Sint32 at = 0; at + 2 < wordCount;)
    {
        const Uint16 componentFlag = words[at];
        const Uint16 glyph = words[at + 1];
        Sint32 a1 = 0, a2 = 0;
        if (componentFlag & kComponentArgsAreWords)
        {
            if (at + 3 >= wordCount)
                break;
            a1 = Sint16(words[at + 2]);
            a2 = Sint16(words[at + 3]);
            at += 4;
        }
        else
        {
            // Two arguments share the word, the first in the high byte. Offsets are signed and
            // point numbers are not, so 0xFF means -1 or 255.
            const Uint16 both = words[at + 2];
            a1 = componentFlag & kComponentArgsAreOffsets ? Sint8(both >> 8) : both >> 8;
            a2 = componentFlag & kComponentArgsAreOffsets ? Sint8(both & 0xFF) : both & 0xFF;
            at += 3;
        }
        if (componentFlag & kComponentArgsAreOffsets)
        {
            // Only offsets are distances to scale; point numbers must stay as they are for
            // MergeComponent.
            a1 = _ProducePixels(a1, context->ppemX, unitsPerEm);
            a2 = _ProducePixels(a2, context->ppemY, unitsPerEm);
        }
        // The component's transform, in 2.14 units: one scale, two, or a 2 x 2 matrix. Left out,
        // a component drawn turned or mirrored (a bar made upright) lies as it was drawn.
        Sint32 matrix[4] = {0x4000, 0, 0, 0x4000};
        // Has to pick the same word count as _GlyphReadComponents did, or the records that follow
        // are split in the wrong places.
        const Sint32 scaleWords = componentFlag & kComponentScale      ? 1
                                  : componentFlag & kComponentXYScale  ? 2
                                  : componentFlag & kComponentTwoByTwo ? 4
                                                                       : 0;
        if (at + scaleWords > wordCount)
            break;
        if (scaleWords == 1)
            matrix[0] = matrix[3] = Sint16(words[at]);
        else if (scaleWords == 2)
        {
            matrix[0] = Sint16(words[at]);
            matrix[3] = Sint16(words[at + 1]);
        }
        else if (scaleWords == 4)
            for (Sint32 i = 0; i < 4; ++i)
                matrix[i] = Sint16(words[at + i]);
        at += scaleWords;
        // Collected over all records, so one component with the use-metrics bit is enough to keep
        // the merged phantom points below.
        allFlags |= componentFlag;
        // The budget is shared by the whole tree of nested composites. A component that is too
        // deep or over budget is skipped, but its words were already stepped over, so the list
        // goes on.
        if (depth + 1 <= kProduceMaxDepth && *budget > 0)
        {
            --*budget;
            _ProduceGlyph(context, glyph, depth + 1, xDelta, yDelta, 0, componentFlags, budget);
            GlyphOutline* component = context->outline;
            // Takes the component out of the context, because the next _ProduceGlyph call releases
            // whatever outline is still there.
            context->outline = nullptr;
            _ProduceComponentTransform(component, matrix);
            // The transform runs before this, so the component's offset is added untransformed.
            MergeComponent(&merged, component, componentFlag, a1, a2);
            // The first component becomes the merged outline itself; later ones are copied into it
            // and can be freed.
            if (component != merged)
                FreeOutline(component);
        }
        if (!(componentFlag & kComponentMore))
            break;
    }
    ScalerFree(memory, const_cast<Uint16*>(words));
    if (!merged)
    {
        // Nothing was produced: the shell remains, without contours.
        merged = context->outline;
        merged->contourCount = 0;
    }
    context->outline = merged;
    // The first component may have brought its own program along; the composite's program replaces
    // it.
    ScalerScratchGiveBack(memory, merged->instructions, kScalerScratchInstructions);
    merged->instructions = instructions;
    merged->instructionLength = instructionLength;

    const Sint32 p0 = merged->pointCount, p1 = p0 + 1;
    // No component supplied metrics, so the composite's own advance is used, rounded to whole
    // pixels when hinting flags are set. Otherwise the phantom points chosen by MergeComponent
    // stand.
    if (!(allFlags & kComponentUseMetrics))
    {
        merged->xUnits[p0] = 0;
        merged->xUnits[p1] = Sint16(advanceWidth);
        Sint32 advance = _ProducePixels(advanceWidth, context->ppemX, unitsPerEm);
        if (flags & (kScalerRenderReserved | kScalerRenderHint))
            advance = _ProduceRound(advance);
        merged->x[p1] = advance;
        merged->x[p0] = 0;
    }
    if (hinting.On())
    {
        // Moved, transformed and hinted parts no longer match their font units, so the units are
        // recomputed from the pixels before the composite's program runs. At 16 ppem in an em of
        // 2048 the factor is 2.0, and one pixel, 64, becomes 128 units.
        const Sint32 toUnitsX = FixedDiv(unitsPerEm, context->ppemX * 64);
        const Sint32 toUnitsY = FixedDiv(unitsPerEm, context->ppemY * 64);
        for (Sint32 i = 0; i < merged->pointCount + kGlyphPhantomPoints; ++i)
        {
            merged->xUnits[i] = Sint16(FixedMul(merged->x[i], toUnitsX));
            merged->yUnits[i] = Sint16(FixedMul(merged->y[i], toUnitsY));
        }
        if (hinting.trueType)
            _ProduceTrueTypeHints(context, merged);
    }
    return merged;
}

// The transform of one point, 16.16 products.
void _ProduceTransform(const Sint32* m, Sint32* x, Sint32* y)
{
    // The layout is row by row, x' = m[0] x + m[1] y, unlike the component matrix, whose second
    // entry feeds y.
    if (m[1] == 0 && m[2] == 0)
    {
        *x = FixedMul(m[0], *x);
        *y = FixedMul(m[3], *y);
        return;
    }
    // The old values are kept because the first assignment overwrites x, which the second still
    // needs.
    const Sint32 x0 = *x, y0 = *y;
    *x = _ProduceWrapAdd(FixedMul(m[0], x0), FixedMul(m[1], y0));
    *y = _ProduceWrapAdd(FixedMul(m[2], x0), FixedMul(m[3], y0));
}

// The advances of the caller's glyph: the origin at p0, the rounded advance, the linear advances
// in pixels, and the transform.
void _ProduceAdvances(ScalerContext* context, GlyphOutline* outline, Uint32 flags, bool hinting,
                      Uint16 advanceWidth, Uint16 advanceHeight)
{
    Sint32* x = outline->x;
    Sint32* y = outline->y;
    const Sint32 n = outline->pointCount, total = n + kGlyphPhantomPoints;
    const Sint32 p0 = n, p1 = n + 1, p2 = n + 2, p3 = n + 3;
    // Saved before the loop, which also moves the origin point itself to (0, 0).
    const Sint32 originX = x[p0], originY = y[p0];
    for (Sint32 i = 0; i < total; ++i)
    {
        x[i] = _ProduceWrapSub(x[i], originX);
        y[i] = _ProduceWrapSub(y[i], originY);
    }
    if (!(flags & kScalerRenderNoGridFit))
    {
        // An advance of 610 is rounded to 640. For unhinted glyphs with the centre or extra-column
        // flag, half the gained 30 units, 15, moves the points right so that the spare room is
        // split between the sides.
        const Sint32 before = x[p1];
        x[p1] = _ProduceWrapAdd(_ProduceRound(_ProduceWrapSub(x[p1], x[p0])), _ProduceRound(x[p0]));
        if (!hinting && flags & (kScalerRenderCenter | kScalerRenderExtraColumn))
        {
            const Sint32 shift = _ProduceWrapSub(x[p1], before) >> 1;
            for (Sint32 i = 0; i < n; ++i)
                x[i] = _ProduceWrapAdd(x[i], shift);
        }
    }
    // The linear advances come from the unrounded font units, so rounding and hinting have no
    // effect on them.
    const Sint32 width = Sint32(Uint32(advanceWidth) * Uint32(context->scaleX));
    const Sint32 height = Sint32(Uint32(advanceHeight) * Uint32(context->scaleY));
    for (Sint32 i = n; i < total; ++i)
    {
        // Lifts the phantom points from 26.6 to 16.16, 64 becoming 65536, so that the advances
        // keep more precision through the transform. They are shifted back at the end, as the
        // bitmap code expects 26.6.
        x[i] = Sint32(Uint32(x[i]) << 10);
        y[i] = Sint32(Uint32(y[i]) << 10);
    }
    const Sint32* m = context->matrix;
    if (!context->identity)
    {
        for (Sint32 i = 0; i < total; ++i)
            _ProduceTransform(m, &x[i], &y[i]);
        context->linearAdvance = {FixedMul(m[0], width), FixedMul(m[2], width)};
        context->verticalLinearAdvance = {FixedMul(m[1], height), FixedMul(m[3], height)};
    }
    else
    {
        context->linearAdvance = {width, 0};
        context->verticalLinearAdvance = {0, height};
    }
    // The vertical advance is origin minus end because its end point lies below the origin, which
    // makes the usual downward advance positive.
    context->advance = {_ProduceWrapSub(x[p1], x[p0]), _ProduceWrapSub(y[p1], y[p0])};
    context->verticalAdvance = {_ProduceWrapSub(x[p2], x[p3]), _ProduceWrapSub(y[p2], y[p3])};
    for (Sint32 i = n; i < total; ++i)
    {
        x[i] >>= 10;
        y[i] >>= 10;
    }
}

// The dropout bits learned for the glyph at this size, when the glyph has them.
bool _ProduceLearnedBit(const ScalerAdvanceFlags* learned, Uint16 glyph, bool columns)
{
    // One bit per glyph: glyph 19 is bit 3 of byte 2. A set bit means an earlier rendering needed
    // no dropout control in that direction.
    const Uint8* bits = columns ? learned->bitsB : learned->bitsA;
    return bits[glyph >> 3] & (1 << (glyph & 7));
}

void _ProduceLearn(ScalerAdvanceFlags* learned, Uint16 glyph, bool columns)
{
    Uint8* bits = columns ? learned->bitsB : learned->bitsA;
    bits[glyph >> 3] = Uint8(bits[glyph >> 3] | 1 << (glyph & 7));
}

// The flags record covers the glyph for the learned dropout bits.
ScalerAdvanceFlags* _ProduceLearning(const ScalerContext* context, Sint32 renderMode)
{
    ScalerAdvanceFlags* learned = context->advanceFlags;
    // The record's bytes are split evenly between the two bit arrays: 64 bytes give 32 each and so
    // cover 256 glyphs. Without a record the count is 0 and null is returned.
    const Uint32 glyphs = learned ? learned->byteLength / 2 * 8 : 0;
    if (renderMode != 0 || !context->identity || context->glyphIndex >= glyphs)
        return nullptr;
    return learned;
}

void _ProduceBitmap(ScalerContext* context, GlyphOutline* outline, Sint32 renderMode, Uint32 flags,
                    int smart, int stub)
{
    int dropoutRows = outline->dropoutFlag, dropoutColumns = outline->dropoutFlag;
    ScalerAdvanceFlags* learned = _ProduceLearning(context, renderMode);
    const Uint16 glyphIndex = context->glyphIndex;
    // Rows and columns are tracked apart, so dropout control can be left out in one direction and
    // kept in the other.
    if (learned && _ProduceLearnedBit(learned, glyphIndex, false))
        dropoutRows = 0;
    if (learned && _ProduceLearnedBit(learned, glyphIndex, true))
        dropoutColumns = 0;
    GlyphBitmap* glyph = ScanNewGlyph(context->memory, outline->contourCount, outline->startPoints,
                                      outline->endPoints, outline->x, outline->y, outline->onCurve,
                                      renderMode, outline->curveOrder, dropoutRows, dropoutColumns,
                                      smart, stub, context->halfUnit);
    ScanRenderGlyph(glyph, flags & kScalerRenderBoundsOnly,
                    context->useBitmapAllocator ? context->bitmapAllocFunction : nullptr,
                    context->bitmapAllocContext, context->expandTo255, context->grayMap,
                    flags & kScalerRenderExtraColumn);
    context->bitmapOwned = glyph->ownedByEngine;
    context->bitmapWidth = glyph->right - glyph->left;
    context->bitmapHeight = glyph->top - glyph->bottom;
    context->bitmapTop = context->verticalBitmapTop = glyph->top26;
    context->bitmapLeft = context->verticalBitmapLeft = glyph->left26;
    context->rowBytes = glyph->rowBytes;
    // The bits move to the context here. Clearing the field before ScanFreeGlyph leaves the
    // context as the sole holder.
    context->bitmap = glyph->bits;
    glyph->bits = nullptr;
    context->secondBuffer = nullptr;
    // A bounds-only call teaches nothing about dropouts, so the bits are left alone.
    if (learned && !(flags & kScalerRenderBoundsOnly))
    {
        if (!glyph->rowDropoutUsed)
            _ProduceLearn(learned, glyphIndex, false);
        if (!glyph->columnDropoutUsed)
            _ProduceLearn(learned, glyphIndex, true);
    }
    // The vertical bearings are measured from the vertical origin, the third phantom point.
    const Sint32 n = outline->pointCount;
    context->verticalBitmapLeft -= outline->x[n + 2];
    context->verticalBitmapTop -= outline->y[n + 2];
    if (outline->x[n] != 0 || outline->y[n] != 0)
    {
        context->bitmapLeft -= outline->x[n];
        context->bitmapTop -= outline->y[n];
    }
    // Clears the fraction, rounding toward negative infinity: 100 becomes 64 and -10 becomes -64.
    // The vertical pair is not rounded.
    context->bitmapLeft &= ~63;
    context->bitmapTop &= ~63;
    ScanFreeGlyph(glyph);
}

// The caller's glyph from its finished outline: advances, bitmap fields and the bitmap.
void _ProduceResults(ScalerContext* context, GlyphOutline* outline, Sint32 renderMode, Uint32 flags,
                     const sProduceHinting& hinting, Uint16 advanceWidth, Uint16 advanceHeight)
{
    // Must come before the bitmap, since it moves the outline to its origin and applies the
    // context's matrix to the points that are then scanned.
    _ProduceAdvances(context, outline, flags, hinting.On(), advanceWidth, advanceHeight);
    // Cleared up front so that a glyph without points, or a call without the bitmap flag, reports
    // an empty bitmap and nothing from the glyph before.
    context->bitmapWidth = context->bitmapHeight = context->rowBytes = 0;
    context->bitmap = context->secondBuffer = nullptr;
    context->bitmapOwned = 0;
    context->bitmapTop = context->bitmapLeft = 0;
    context->verticalBitmapTop = context->verticalBitmapLeft = 0;
    outline->dropoutFlag = 1;
    Sint32 threshold = kProduceDropoutThreshold;
    int smart = 1, stub = hinting.stub;
    if (hinting.trueType && context->font->trueTypeHints)
    {
        // The low byte is the size limit, with 0xFF meaning the default, and bit 13 sets the limit
        // to 0. Under a transform both are ignored. Bits 16, 17 and 18 give dropout, smart and
        // stub. The word is read after the glyph's program has run.
        const Uint32 word = TTScanControlWord(context->font->trueTypeHints);
        if (context->identity)
        {
            if ((word & 0xFF) != 0xFF)
                threshold = Sint32(word & 0xFF);
            if (word & 1u << 13)
                threshold = 0;
        }
        smart = int(word >> 17 & 1);
        stub = int(word >> 18 & 1);
        outline->dropoutFlag = Uint8(word >> 16 & 1);
    }
    // The limit itself is still included: with 50, a ppemX of 50 keeps dropout control and 51
    // turns it off.
    if (threshold < context->ppemX)
        outline->dropoutFlag = 0;
    if (flags & kScalerRenderBitmap && outline->pointCount > 0)
        _ProduceBitmap(context, outline, renderMode, flags, smart, stub);
}

void _ProduceGlyph(ScalerContext* context, Uint32 code, Sint32 depth, Sint32 xDelta, Sint32 yDelta,
                   Sint32 renderMode, Uint32 flags, Sint32* budget)
{
    ScalerMemory* memory = context->memory;
    ScalerFont* font = context->font;
    // Comes first because it may clear bits in flags, which the steps below and the components
    // rely on.
    const sProduceHinting hinting = _ProduceHintingDecision(context, &flags);
    if (renderMode > 5)
        ScalerThrow(memory, kScalerErrorRenderMode);
    // Frees the outline of the previous glyph. For the first component of a composite that is the
    // shell.
    ScalerReleaseGlyph(context, 1, nullptr);
    font->scaleX = context->scaleRecordX.factor;
    font->scaleY = context->scaleRecordY.factor;

    const Uint16 glyph = flags & kScalerRenderGlyphIndex ? Uint16(code) : CharToGlyph(font, code);
    // Components must not replace this index, as the learned dropout bits are looked up by it.
    if (depth == 0)
        context->glyphIndex = glyph;
    Uint16 advanceWidth = 0, advanceHeight = 0;
    GlyphOutline* outline =
        GetGlyphOutline(font, glyph, hinting.On(), &advanceWidth, &advanceHeight);
    if (!outline)
        ScalerThrow(memory, kScalerErrorNoOutline);
    // Stored before the branch, since _ProduceComposite expects the shell to be the context's
    // outline.
    context->outline = outline;
    if (outline->contourCount < 0)
        outline = _ProduceComposite(context, outline, depth, xDelta, yDelta, flags, hinting,
                                    advanceWidth, budget);
    else
        _ProduceSimple(context, outline, hinting, flags, xDelta, yDelta);
    // A component's results would be overwritten by its composite's, and its points would be
    // transformed twice.
    if (depth == 0)
        _ProduceResults(context, outline, renderMode, flags, hinting, advanceWidth, advanceHeight);
    // Components are produced with the keep flag set, so their outline survives for the composite
    // to collect.
    if (!(flags & kScalerRenderKeepOutline))
    {
        FreeOutline(context->outline);
        context->outline = nullptr;
    }
}

} // namespace

void BuildScaleRecord(Sint32 ppem, Sint32 unitsPerEm, ScaleRecord* record)
{
    Sint32 multiplier = ppem * 64, divisor = unitsPerEm;
    // Halves both while possible: 12 ppem in an em of 2048 turns 768/2048 into 3/8. The zero test
    // matters because 0/0 would be halved forever.
    while (divisor != 0 && multiplier % 2 == 0 && divisor % 2 == 0)
    {
        multiplier /= 2;
        divisor /= 2;
    }
    *record = {};
    record->divisor = divisor;
    record->factor = FixedDiv(multiplier, divisor);
    // Method 2, multiplying by the 16.16 factor, is the fallback when the reduced multiplier does
    // not fit 16 bits or the divisor is not positive.
    record->method = 2;
    if (multiplier > -32768 && multiplier < 32768 && divisor > 0)
    {
        record->multiplier = Sint16(multiplier);
        Sint16 shift = 0;
        // Ends because the divisor is positive and so has a set bit. 3/8 gives shift 3, addend 4
        // and method 0; 12 ppem in an em of 1000 reduces to 96/125, no power of two, and gets
        // method 1.
        while (!(divisor >> shift & 1))
            ++shift;
        record->shift = shift;
        record->roundingAddend = divisor / 2;
        record->method = divisor >> shift == 1 ? 0 : 1;
    }
}

Sint32 ScaleValue(const ScaleRecord* record, Sint32 units)
{
    const Sint64 product = Sint64(units) * record->multiplier;
    const Sint64 addend = record->roundingAddend;
    switch (record->method)
    {
        case 0:
            // With 3/8, 700 units give (2100 + 4) >> 3 = 263. A half is rounded up for negative
            // values too, so -700 gives -262.
            return Sint32(Uint32(Uint64((product + addend) >> record->shift)));
        case 1:
            // Divides the magnitude and puts the sign back, so that opposite coordinates stay
            // mirror images. With 96/125, 500 gives 384 and -500 gives -384.
            return Sint32(Uint32(Uint64(product >= 0 ? (product + addend) / record->divisor
                                                     : -((addend - product) / record->divisor))));
        default:
            return FixedMul(record->factor, units);
    }
}

void ScaleCoordinates(const ScaleRecord* record, const Sint16* source, Sint32* destination,
                      Sint32 count)
{
    for (Sint32 i = 0; i < count; ++i)
        destination[i] = ScaleValue(record, source[i]);
}

void ProduceGlyph(ScalerContext* context, Uint32 code, Sint32 depth, Sint32 xDelta, Sint32 yDelta,
                  Sint32 renderMode, Uint32 flags)
{
    // Each outside call starts with a full budget, which the recursion then draws down through the
    // pointer.
    Sint32 budget = kProduceMaxComponents;
    _ProduceGlyph(context, code, depth, xDelta, yDelta, renderMode, flags, &budget);
}

void MergeComponent(GlyphOutline** composite, GlyphOutline* component, Uint16 componentFlags,
                    Sint32 argument1, Sint32 argument2)
{
    // These stay zero when point numbers are given but cannot be used, as with the first component
    // or numbers out of range.
    Sint32 dx = 0, dy = 0;
    if (componentFlags & kComponentArgsAreOffsets)
    {
        dx = componentFlags & kComponentRoundToGrid ? _ProduceRound(argument1) : argument1;
        dy = componentFlags & kComponentRoundToGrid ? _ProduceRound(argument2) : argument2;
    }
    GlyphOutline* base = *composite;
    // The first component is handed over and becomes the composite, so the caller must not free
    // it. Its phantom points are not shifted.
    if (!base)
    {
        for (Sint32 i = 0; i < component->pointCount; ++i)
        {
            component->x[i] = _ProduceWrapAdd(component->x[i], dx);
            component->y[i] = _ProduceWrapAdd(component->y[i], dy);
        }
        *composite = component;
        return;
    }
    const Sint32 n1 = base->pointCount, n2 = component->pointCount;
    // A negative contour count marks a composite and counts as no contours.
    const Sint32 c1 = std::max<Sint32>(base->contourCount, 0);
    const Sint32 c2 = std::max<Sint32>(component->contourCount, 0);
    // What a 16-bit count cannot hold is left out.
    if (n1 + n2 > kGlyphMaxPoints || c1 + c2 > 0x7FFF)
        return;
    if (!(componentFlags & kComponentArgsAreOffsets))
    {
        // Attaches by points: if the base point is at x 100 and the component's at x 30, the
        // component moves by 70. argument1 numbers the points merged so far.
        if (argument1 >= 0 && argument1 < n1 && argument2 >= 0 && argument2 < n2)
        {
            dx = _ProduceWrapSub(base->x[argument1], component->x[argument2]);
            dy = _ProduceWrapSub(base->y[argument1], component->y[argument2]);
        }
    }
    ScalerMemory* memory = base->memory;
    // Built on a copy so that the base's old arrays can still be read while the new block is
    // filled. The result is written back to the same address, which keeps the caller's pointer
    // valid.
    GlyphOutline joined = *base;
    NewOutlinePointBlock(&joined, n1 + n2);
    const auto copy =
        [&](const GlyphOutline* from, Sint32 source, Sint32 to, Sint32 shiftX, Sint32 shiftY)
    {
        joined.x[to] = _ProduceWrapAdd(from->x[source], shiftX);
        joined.y[to] = _ProduceWrapAdd(from->y[source], shiftY);
        joined.xUnits[to] = from->xUnits[source];
        joined.yUnits[to] = from->yUnits[source];
        joined.onCurve[to] = from->onCurve[source];
    };
    for (Sint32 i = 0; i < n1; ++i)
        copy(base, i, i, 0, 0);
    for (Sint32 i = 0; i < n2; ++i)
        copy(component, i, n1 + i, dx, dy);
    const bool componentMetrics = componentFlags & kComponentUseMetrics;
    // One whole set of metrics is taken, unshifted, from the component that claims it or else from
    // the base.
    const GlyphOutline* phantoms = componentMetrics ? component : base;
    for (Sint32 k = 0; k < kGlyphPhantomPoints; ++k)
        copy(phantoms, phantoms->pointCount + k, n1 + n2 + k, 0, 0);
    auto* contours = ScalerNewArray<Sint16>(memory, Uint64(c1 + c2) * 2);
    Sint16* starts = contours;
    Sint16* ends = contours + (c1 + c2);
    for (Sint32 i = 0; i < c1; ++i)
    {
        starts[i] = base->startPoints[i];
        ends[i] = base->endPoints[i];
    }
    for (Sint32 i = 0; i < c2; ++i)
    {
        // Contour ranges move up by the points before them: 0 to 3 behind 10 base points becomes
        // 10 to 13.
        starts[c1 + i] = Sint16(component->startPoints[i] + n1);
        ends[c1 + i] = Sint16(component->endPoints[i] + n1);
    }
    // Safe to release only now, after points, phantom points and contours have been copied. The
    // component's own arrays stay with the caller.
    ScalerScratchGiveBack(memory, base->x, kScalerScratchPoints);
    if (base->startPoints != base->inlineContours)
        ScalerFree(memory, base->startPoints);
    joined.pointCount = Sint16(n1 + n2);
    joined.contourCount = Sint16(c1 + c2);
    joined.contourCapacity = Sint16(c1 + c2);
    joined.startPoints = starts;
    joined.endPoints = ends;
    joined.curveOrder = component->curveOrder;
    *base = joined;
}

int TakeEmbeddedBitmap(ScalerContext* context, Uint32 code, Sint32 renderMode, Uint32 flags)
{
    ScalerFont* font = context->font;
    SbitLocationTable* locations = font->bitmapLocations;
    // Stored bitmaps cannot be transformed, so a matrix rules them out. Returning 0 here or below
    // leaves the context's previous glyph in place, as it is released only once a bitmap has been
    // located.
    if (!context->identity || !locations || !font->bitmapDataOffset)
        return 0;
    // Checked before narrowing, which would turn a larger code into some other glyph.
    if (flags & kScalerRenderGlyphIndex && code > 0xFFFF)
        return 0;
    const Uint16 glyph = flags & kScalerRenderGlyphIndex ? Uint16(code) : CharToGlyph(font, code);
    const Uint16 xPpem = Uint16(context->ppemX), yPpem = Uint16(context->ppemY);
    SbitGlyph& last = locations->last;
    // Repeated requests for the same glyph and size reuse the last lookup. lastFound is cleared
    // before a new search because that search writes into the same entry, and a failed one must
    // not count as a match later.
    if (!locations->lastFound || last.glyph != glyph || last.requestedX != xPpem ||
        last.requestedY != yPpem)
    {
        locations->lastFound = 0;
        if (!SbitLocateGlyph(locations, font->bitmapScales, font->stream, glyph, xPpem, yPpem,
                             &last))
            return 0;
        locations->lastFound = 1;
    }
    ScalerReleaseGlyph(context, 1, nullptr);
    // Works on a copy so that the remembered entry never holds a pointer to the bits, which pass
    // to the context.
    SbitGlyph image = last;
    image.bits = nullptr;
    SbitBuildGlyph(locations, font->bitmapScales, &image, font->stream, font->bitmapDataOffset,
                   renderMode != 0, 0, context->expandTo255 ? 255 : 126);
    context->bitmap = image.bits;
    context->bitmapOwned = 1;
    if (image.bits && context->useBitmapAllocator)
    {
        // If the caller's allocator returns null, the engine's own buffer stays in use and
        // bitmapOwned remains 1.
        if (void* copy =
                context->bitmapAllocFunction(context->bitmapAllocContext, Uint32(image.size)))
        {
            std::memcpy(copy, image.bits, size_t(image.size));
            ScalerFree(context->memory, image.bits);
            context->bitmap = static_cast<Uint8*>(copy);
            context->bitmapOwned = 0;
        }
    }
    // Without an image there is nothing to measure out.
    const bool drawn = image.bits != nullptr;
    context->bitmapWidth = drawn ? image.width : 0;
    context->bitmapHeight = drawn ? image.height : 0;
    context->rowBytes = drawn ? image.rowBytes : 0;
    context->secondBuffer = nullptr;
    // Bearings are whole pixels in the font and become 26.6 here, while the advances below become
    // 16.16: 7 turns into 458752.
    context->bitmapLeft = image.horiBearingX * 64;
    context->bitmapTop = image.horiBearingY * 64;
    const Sint32 advance = Sint32(Uint32(image.horiAdvance) << 16);
    context->advance = context->linearAdvance = {advance, 0};
    context->verticalBitmapLeft = image.vertBearingX * 64;
    context->verticalBitmapTop = image.vertBearingY * 64;
    const Sint32 verticalAdvance = Sint32(Uint32(image.vertAdvance) << 16);
    context->verticalAdvance = context->verticalLinearAdvance = {0, verticalAdvance};
    context->horizontalMetricsValid = context->verticalMetricsValid = 1;
    // Without flags both directions count as valid. Otherwise bit 0 stands for horizontal and bit
    // 1 for vertical, so a value of 1 leaves only the horizontal metrics valid.
    if (image.flags)
    {
        context->horizontalMetricsValid = image.flags & 1;
        context->verticalMetricsValid = (image.flags & 2) != 0;
    }
    context->glyphIndex = glyph;
    return 1;
}
