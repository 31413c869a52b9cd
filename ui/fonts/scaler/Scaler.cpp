/*
 * Recognises font formats, opens fonts, sets size and transform, renders glyphs and answers name
 * and character queries. Most public functions run a worker from the anonymous namespace inside
 * ScalerRunGuarded, so an error thrown at any depth comes back through the caller's error pointer.
 * The order is to open a font, create a context on it, set a transform, then render, because
 * rendering relies on the scales and ppem that the transform stores. The transform also writes the
 * ppem into the font, so contexts that share a font share that state. Destroying a context still
 * touches its font, so the font must be closed afterwards.
 */
#include "ui/fonts/scaler/Scaler.h"

#include "ui/fonts/scaler/CharMap.h"
#include "ui/fonts/scaler/EmbeddedBitmaps.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/GlyphProduction.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "ui/fonts/scaler/Type1Font.h"
#include "ui/fonts/scaler/Type1Hints.h"
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include <algorithm>
#include <cstring>

namespace
{

// "ttcf" and "true" are not accepted here; _ScalerDetect tests for them itself once both directory
// probes have said no.
bool _ScalerIsSfntVersion(Uint32 version)
{
    return version == 0x00010000 || version == 0x00020000 || version == SfntTag("OTTO");
}

// Whether the sfnt directory at the start of the stream holds either tag. The directory goes
// into a memory record of the probe's own: what fails there makes the answer no, while a
// failing read of the stream unwinds as any error does.
bool _ScalerProbeSfnt(ScalerStream* stream, Uint32 tag, Uint32 otherTag)
{
    StreamRewind(stream);
    if (!_ScalerIsSfntVersion(StreamReadU32(stream)))
        return false;
    ScalerMemory* probe = ScalerMemoryCreate(nullptr);
    if (!probe)
        return false;
    bool found = false;
    try
    {
        // The version test consumed four bytes, and the directory is read from the very start
        // again.
        StreamRewind(stream);
        SfntDirectory* directory = ReadSfntDirectory(probe, stream);
        found = FindDirectoryEntry(directory, tag) || FindDirectoryEntry(directory, otherTag);
        FreeSfntDirectory(directory);
    }
    catch (const ScalerError& raised)
    {
        // The probe record is given up whichever side failed. After that only its address is
        // compared: a match means the directory was bad and the answer is no, anything else came
        // from elsewhere and goes on to the caller.
        ScalerMemoryAbandon(probe);
        if (raised.memory != probe)
            throw;
        return false;
    }
    ScalerMemoryDestroy(probe);
    return found;
}

// The order of the tests decides the answer. A signed TrueType font holds "loca" as well as
// "DSIG", so the signature is looked for first; otherwise such a font would be reported as plain
// TrueType.
Uint16 _ScalerDetect(ScalerStream* stream)
{
    if (_ScalerProbeSfnt(stream, SfntTag("DSIG"), SfntTag("DSIG")))
        return kScalerFormatSigned;
    if (_ScalerProbeSfnt(stream, SfntTag("loca"), SfntTag("sloc")))
        return kScalerFormatTrueType;
    StreamRewind(stream);
    Uint8 start[15];
    for (Uint8& byte : start)
        byte = StreamReadU8(stream);
    const Uint32 first = Uint32(start[0]) << 24 | start[1] << 16 | start[2] << 8 | start[3];
    if (first == SfntTag("ttcf") || first == SfntTag("true"))
        return kScalerFormatTrueType;
    // The first "%" among the first 14 bytes must begin "%!".
    const Uint8* percent = std::find(start, start + 14, Uint8('%'));
    // The search covers 14 of the 15 bytes read, so percent[1] stays inside the array: a "%" at
    // index 13 is checked against start[14]. The slack lets a binary segment header come first,
    // which puts "%!" at index 6.
    if (percent != start + 14 && percent[1] == '!')
        return kScalerFormatType1;
    return kScalerFormatUnknown;
}

// Gives the stream back at its start whatever the answer; an error that unwinds skips the rewind.
Uint16 _ScalerDetectAndRewind(ScalerStream* stream)
{
    const Uint16 format = _ScalerDetect(stream);
    StreamRewind(stream);
    return format;
}

// level says how much to let go. At 0 the outline and the second buffer go, above 0 the bitmap as
// well, and from 100 a scratch bitmap buffer larger than 256 is also returned to the memory
// record.
void _ScalerReleaseGlyph(ScalerContext* context, Sint32 level)
{
    ScalerMemory* memory = context->memory;
    FreeOutline(context->outline);
    context->outline = nullptr;
    if (level > 0)
    {
        // A bitmap the context does not own is only forgotten; an owned one goes back to the
        // scratch pool for reuse and is not freed here.
        if (context->bitmapOwned)
            ScalerScratchGiveBack(memory, context->bitmap, kScalerScratchBitmap);
        context->bitmap = nullptr;
    }
    // Only a buffer marked available may be freed, since one still lent out is in use. Pointer and
    // size are reset together so that the pool does not offer storage that is gone.
    if (level >= 100 && memory->scratchAvailable[kScalerScratchBitmap] &&
        memory->scratchSize[kScalerScratchBitmap] > 256)
    {
        ScalerFree(memory, memory->scratchBuffer[kScalerScratchBitmap]);
        memory->scratchBuffer[kScalerScratchBitmap] = nullptr;
        memory->scratchSize[kScalerScratchBitmap] = 0;
    }
    if (context->secondBufferOwned)
        ScalerFree(memory, context->secondBuffer);
    context->secondBuffer = nullptr;
}

// Negates in unsigned arithmetic, so the most negative value comes back unchanged where a signed
// negation would overflow.
Sint32 _ScalerAbs(Sint32 v)
{
    return Sint32(v < 0 ? 0u - Uint32(v) : Uint32(v));
}

// Multiplies modulo 2^32, since overflow in a signed product is undefined. _ScalerWrapAdd does the
// same for sums.
Sint32 _ScalerWrapMul(Sint32 a, Sint32 b)
{
    return Sint32(Uint32(a) * Uint32(b));
}

Sint32 _ScalerWrapAdd(Sint32 a, Sint32 b)
{
    return Sint32(Uint32(a) + Uint32(b));
}

// A font-unit value as a vector along a transformed axis: the matrix column (m0, m1) times the
// value in pixels.
ScalerVector _ScalerAlong(Sint32 m0, Sint32 m1, Sint32 value, Sint32 scale)
{
    // An integer times a 16.16 scale is already 16.16 pixels. At 12 ppem and 2048 units per em the
    // scale is 384, so a value of 1900 gives 729600, about 11.13 pixels.
    const Sint32 pixels = _ScalerWrapMul(value, scale);
    return {FixedMul(m0, pixels), FixedMul(m1, pixels)};
}

// Turns the caret direction by the matrix without applying the size, as only the ratio of run to
// rise matters for a slope. The result is {x, y}, with x = m[0] * run + m[1] * rise and y = m[2] *
// run + m[3] * rise.
ScalerVector _ScalerCaret(const ScalerContext* context, Sint32 run, Sint32 rise)
{
    if (context->identity)
        return {run, rise};
    const Sint32* m = context->matrix;
    return {_ScalerWrapAdd(FixedMul(m[0], run), FixedMul(m[1], rise)),
            _ScalerWrapAdd(FixedMul(m[3], rise), FixedMul(m[2], run))};
}

// Strike metrics arrive in whole pixels and are not transformed.
void _ScalerStrikeMetrics(ScalerContext* context, const SbitLineRecord& horizontal,
                          const SbitLineRecord& vertical)
{
    // The shift is done unsigned so that negative values work too: -3 becomes 0xFFFD0000, which is
    // -3.0 in 16.16.
    const auto pixels = [](Sint32 v) { return Sint32(Uint32(v) << 16); };
    // The flag is written even when the strike lacks this direction, replacing the one
    // _ScalerLineMetrics set. The vectors then keep their outline values, so readers must test the
    // flag first.
    context->horizontalValid = horizontal.valid;
    if (horizontal.valid)
    {
        context->ascender = {0, pixels(horizontal.ascender)};
        context->descender = {0, pixels(horizontal.descender)};
        context->lineGap = {0, pixels(horizontal.lineGap)};
        context->advanceMax = {pixels(horizontal.widthMax), 0};
        // The denominator is the run and goes into x, matching the {run, rise} order of
        // _ScalerCaret.
        context->caretSlope = {horizontal.caretDenominator, horizontal.caretNumerator};
    }
    context->verticalValid = vertical.valid;
    if (vertical.valid)
    {
        context->verticalAscender = {pixels(vertical.ascender), 0};
        context->verticalDescender = {pixels(vertical.descender), 0};
        context->verticalLineGap = {pixels(vertical.lineGap), 0};
        context->verticalAdvanceMax = {0, pixels(vertical.widthMax)};
        context->verticalCaretSlope = {vertical.caretDenominator, vertical.caretNumerator};
    }
}

// Scales the font's line metrics and turns them by the matrix, which must already be stripped of
// its size, because scaleX and scaleY carry that part.
void _ScalerLineMetrics(ScalerContext* context)
{
    ScalerLineMetrics horizontal{}, vertical{};
    GetFontMetrics(context->font, &horizontal, &vertical);
    const Sint32* m = context->matrix;
    const Sint32 sx = context->scaleX, sy = context->scaleY;
    context->horizontalValid = horizontal.valid;
    if (horizontal.valid)
    {
        // Distances across a horizontal line lie on the y axis, so they take the second matrix
        // column and the y scale, while the advance takes the first column and the x scale. For
        // vertical text below, the two swap roles.
        context->ascender = _ScalerAlong(m[1], m[3], horizontal.ascender, sy);
        context->descender = _ScalerAlong(m[1], m[3], horizontal.descender, sy);
        context->lineGap = _ScalerAlong(m[1], m[3], horizontal.lineGap, sy);
        context->advanceMax = _ScalerAlong(m[0], m[2], horizontal.advanceMax, sx);
        context->caretSlope = _ScalerCaret(context, horizontal.caretRun, horizontal.caretRise);
        context->underlinePosition = _ScalerAlong(m[1], m[3], horizontal.underlinePosition, sy);
        context->underlineThickness = _ScalerAlong(m[1], m[3], horizontal.underlineThickness, sy);
    }
    context->verticalValid = vertical.valid;
    if (vertical.valid)
    {
        context->verticalAscender = _ScalerAlong(m[0], m[2], vertical.ascender, sx);
        context->verticalDescender = _ScalerAlong(m[0], m[2], vertical.descender, sx);
        context->verticalLineGap = _ScalerAlong(m[0], m[2], vertical.lineGap, sx);
        context->verticalAdvanceMax = _ScalerAlong(m[1], m[3], vertical.advanceMax, sy);
        context->verticalCaretSlope = _ScalerCaret(context, vertical.caretRun, vertical.caretRise);
    }
}

// The per-size glyph flags, made on first use and cleared for another ppemX.
void _ScalerPrepareAdvanceFlags(ScalerContext* context)
{
    ScalerMemory* memory = context->memory;
    if (!context->advanceFlags)
    {
        // Glyphs at or beyond kScalerAdvanceFlagGlyphs get no bit, so users of the arrays must
        // check the index against the same limit.
        const Sint32 glyphs =
            std::clamp<Sint32>(context->font->glyphCount, 0, kScalerAdvanceFlagGlyphs);
        // One bit per glyph, rounded up to whole bytes: 100 glyphs need 13 bytes for each array
        // and 26 for the pair.
        const Uint32 arrayBytes = Uint32(glyphs + 7) / 8;
        auto* flags = ScalerNew<ScalerAdvanceFlags>(memory);
        flags->memory = memory;
        // No real size is -1, so the comparison below clears the fresh arrays on first use.
        flags->ppemX = -1;
        flags->ppemY = -1;
        flags->byteLength = arrayBytes * 2;
        flags->bitsA = static_cast<Uint8*>(ScalerAlloc(memory, flags->byteLength));
        // Both arrays live in one block, which is why _ScalerFreeAdvanceFlags frees bitsA and
        // leaves bitsB alone.
        flags->bitsB = flags->bitsA + arrayBytes;
        context->advanceFlags = flags;
    }
    ScalerAdvanceFlags* flags = context->advanceFlags;
    if (flags->ppemX != context->ppemX)
    {
        std::memset(flags->bitsA, 0, flags->byteLength);
        flags->ppemX = context->ppemX;
        flags->ppemY = context->ppemY;
    }
}

void _ScalerFreeAdvanceFlags(ScalerAdvanceFlags* flags)
{
    if (!flags)
        return;
    ScalerFree(flags->memory, flags->bitsA);
    ScalerFree(flags->memory, flags);
}

// Splits the matrix into a size and a remainder with the size divided out. matrix is both input
// and output: the caller's array is overwritten with the remainder, so it must be filled again
// before another call.
void _ScalerSetTransform(ScalerContext* context, int prepareHinting, Sint32 xResolution,
                         Sint32 yResolution, Sint32* matrix, int allowEmbeddedBitmaps)
{
    ScalerMemory* memory = context->memory;
    if (!matrix)
        ScalerThrow(memory, kScalerErrorNoMatrix);
    if (xResolution < 1 || yResolution < 1)
        ScalerThrow(memory, kScalerErrorResolution);
    ScalerFont* font = context->font;
    if (font->typeOne)
    {
        const Sint32* f = font->typeOne->fontMatrix;
        const Sint32 a = f[0], c = f[1], b = f[2], d = f[3];
        // The entries are copied first because the assignments below overwrite matrix while later
        // products still need the old values.
        const Sint32 m00 = matrix[0], m01 = matrix[1], m10 = matrix[2], m11 = matrix[3];
        matrix[0] = _ScalerWrapAdd(FixedMul(a, m00), FixedMul(c, m10));
        matrix[2] = _ScalerWrapAdd(FixedMul(b, m00), FixedMul(d, m10));
        matrix[1] = _ScalerWrapAdd(FixedMul(a, m01), FixedMul(c, m11));
        matrix[3] = _ScalerWrapAdd(FixedMul(b, m01), FixedMul(d, m11));
    }
    const Uint16 unitsPerEm = GetUnitsPerEm(font);
    context->unitsPerEm = unitsPerEm;
    Sint32 sx = 0, sy = 0;
    // With at least one off-diagonal entry zero, the diagonal alone gives the size, so a slant
    // does not enlarge it: {12, 3, 0, 12} yields 12 by 12 and leaves {1, 0.25, 0, 1}. Otherwise,
    // as with a rotation, each column's length is the size.
    if (matrix[2] == 0 || matrix[1] == 0)
    {
        sx = _ScalerAbs(matrix[0]);
        sy = _ScalerAbs(matrix[3]);
    }
    else
    {
        sx = VectorLength(matrix[0], matrix[2]);
        sy = VectorLength(matrix[1], matrix[3]);
    }
    // Points become pixels at 72 points to the inch. 12 points at 96 dpi give 12 * 87381 =
    // 1048572, just under 16.0, and the rounding below makes that 16 ppem.
    const Sint32 sizeX = FixedMul(sx, Sint32(Sint64(xResolution) * 65536 / 72));
    const Sint32 sizeY = FixedMul(sy, Sint32(Sint64(yResolution) * 65536 / 72));
    const Sint32 em = Sint32(Uint32(unitsPerEm) << 16);
    const Sint32 ppemX = Sint32((Sint64(sizeX) + 0x8000) >> 16);
    const Sint32 ppemY = Sint32((Sint64(sizeY) + 0x8000) >> 16);
    // A size that rounds to zero collapses the matrix, so everything maps to the origin. This
    // branch also keeps a zero sx or sy from being used as a divisor.
    if (ppemX < 1 || ppemY < 1)
        std::fill(matrix, matrix + 4, 0);
    else
    {
        // sx and sy are magnitudes, so mirroring survives in the matrix: -12 divided by 12 leaves
        // -1.0.
        matrix[0] = FixedDiv(matrix[0], sx);
        matrix[2] = FixedDiv(matrix[2], sx);
        matrix[1] = FixedDiv(matrix[1], sy);
        matrix[3] = FixedDiv(matrix[3], sy);
    }
    // The font holds the size set last through any of its contexts.
    font->ppemX = ppemX;
    font->ppemY = ppemY;

    std::copy(matrix, matrix + 4, context->matrix);
    context->identity =
        matrix[0] == 0x10000 && matrix[1] == 0 && matrix[2] == 0 && matrix[3] == 0x10000;
    context->ppemX = ppemX;
    context->ppemY = ppemY;
    context->sizeX = sizeX;
    context->sizeY = sizeY;
    // These scales use the unrounded size, so line metrics follow a fractional size, while the
    // scale records below are built from the whole ppem.
    context->scaleX = FixedDiv(sizeX, em);
    context->scaleY = FixedDiv(sizeY, em);
    // The prepared size is kept apart from ppemX because a call without prepareHinting changes
    // ppemX and leaves the hint state at its old size. A later hinted call must still notice the
    // difference.
    if (prepareHinting && (ppemX != context->preparedPpemX || ppemY != context->preparedPpemY))
    {
        TTSetHintSize(font->trueTypeHints, ppemX, ppemY);
        context->preparedPpemX = ppemX;
        context->preparedPpemY = ppemY;
    }
    BuildScaleRecord(ppemX, unitsPerEm, &context->scaleRecordX);
    BuildScaleRecord(ppemY, unitsPerEm, &context->scaleRecordY);
    _ScalerPrepareAdvanceFlags(context);
    // Half a font unit in 26.6 pixels at the smaller ppem, truncated: 100 ppem with 1000 units per
    // em gives 6400 / 2000 = 3.
    context->halfUnit = std::min(ppemX, ppemY) * 64 / (Sint32(unitsPerEm) * 2);
    // Strikes are fixed pixel images, so any slant, rotation or mirroring rules them out.
    context->useEmbeddedBitmaps =
        allowEmbeddedBitmaps && font->bitmapLocations && context->identity;
    // The outline's metrics first: strikes carry no underline.
    _ScalerLineMetrics(context);
    if (context->useEmbeddedBitmaps)
    {
        SbitLineRecord horizontal{}, vertical{};
        SbitLineMetrics(font->bitmapLocations, font->bitmapScales, Uint16(ppemX), Uint16(ppemY),
                        &horizontal, &vertical);
        // When the strikes answer for neither direction, the outline's metrics computed above
        // stand.
        if (horizontal.valid || vertical.valid)
            _ScalerStrikeMetrics(context, horizontal, vertical);
    }
}

// Fills a new font from the stream. Nothing is released on a failing path, because an error gives
// up the whole memory record and with it all that was allocated here.
ScalerFont* _ScalerOpenFont(ScalerMemory* memory, Uint16 format, Uint32 fontIndex,
                            ScalerStream* stream, Uint32 openerValue, const ScalerHooks* hooks)
{
    auto* font = ScalerNew<ScalerFont>(memory);
    font->memory = memory;
    font->stream = stream;
    font->openerValue = openerValue;
    // The structure is copied, so the caller's own may go away after the call; whatever its
    // pointers refer to must live on.
    if (hooks)
        font->hooks = *hooks;
    font->ppemX = font->ppemY = -1;
    font->wantedPlatform = font->wantedEncoding = kScalerAnyId;
    font->fontCount = 1;
    switch (format)
    {
        case kScalerFormatTrueType:
        case kScalerFormatTrueTypeOther:
        case kScalerFormatSigned:
            // Missing tables end the open like any error, so that every error means the memory
            // record is gone: the caller cannot tell one 10025 from another.
            if (!ReadSfntTables(font, stream, fontIndex))
                ScalerThrow(memory, kScalerErrorBadData);
            // A face with neither TrueType outlines nor embedded bitmaps (its outlines in "CFF ",
            // say) would draw every glyph empty: it is refused, so that text takes another face.
            if ((!font->loca || !FindTable(font, SfntTag("glyf"))) && !font->bitmapLocations)
                ScalerThrow(memory, kScalerErrorBadData);
            break;
        case kScalerFormatType1:
        {
            Type1Font* typeOne = ReadType1Font(memory, stream, StreamLength(stream));
            font->typeOne = typeOne;
            font->typeOneHints = T1NewHintContext(memory, GetUnitsPerEm(font));
            font->isFixedPitch = typeOne->isFixedPitch;
            font->firstChar = typeOne->firstCode;
            font->lastChar = typeOne->lastCode;
            if (font->hooks.hook)
                font->hooks.hook(nullptr, memory, GetUnitsPerEm(font), font->hooks.privateWords);
            break;
        }
        default:
            break;
    }
    // Counted last, once the tables or the Type 1 data are in place. The count later sizes the
    // advance flags and bounds glyph indices.
    font->glyphCount = GetGlyphCount(font);
    return font;
}

// The parts go first and the font itself last, since each of them is reached through it.
void _ScalerCloseFont(ScalerFont* font)
{
    FreeSfntTables(font);
    FreeCharMap(font->cmap);
    FreeType1Font(font->typeOne);
    T1FreeHintContext(font->typeOneHints);
    TTFreeHintContext(font->trueTypeHints);
    font->trueTypeHints = nullptr;
    ScalerFree(font->memory, font);
}

ScalerContext* _ScalerNewContext(ScalerMemory* memory, ScalerFont* font)
{
    auto* context = ScalerNew<ScalerContext>(memory);
    // _ScalerDestroyContext compares both guard words before it frees anything, so they must keep
    // these values for the context's whole life.
    context->guard1 = kScalerContextGuard1;
    context->guard2 = kScalerContextGuard2;
    context->memory = memory;
    context->font = font;
    context->preparedPpemX = context->preparedPpemY = -1;
    // These are copies taken now; a later change in the font does not reach the context.
    context->fontCount = font->fontCount;
    context->isFixedPitch = font->isFixedPitch;
    context->firstChar = font->firstChar;
    context->lastChar = font->lastChar;
    // Written to the font and not to the context, so creating a second context also resets the
    // character map choice for the first.
    font->wantedPlatform = font->wantedEncoding = kScalerAnyId;
    return context;
}

void _ScalerDestroyContext(ScalerContext* context)
{
    ScalerMemory* memory = context->memory;
    if (context->guard1 != kScalerContextGuard1 || context->guard2 != kScalerContextGuard2)
        ScalerThrow(memory, kScalerErrorContextGuard);
    // Level 2 gives back the bitmap but skips the trimming done from 100 up, as
    // ScalerScratchReleaseAll below deals with the pool. The bitmap has to be returned before that
    // call.
    _ScalerReleaseGlyph(context, 2);
    ScalerFree(memory, context->font->sparePointer);
    // The font outlives the context, so the pointer is cleared to keep the next context's
    // destruction from freeing it again.
    context->font->sparePointer = nullptr;
    ScalerFree(memory, context->name8);
    ScalerFree(memory, context->name16);
    _ScalerFreeAdvanceFlags(context->advanceFlags);
    ScalerScratchReleaseAll(memory);
    ScalerFree(memory, context);
}

void _ScalerRenderGlyph(ScalerContext* context, Uint32 code, Sint32 xDelta, Sint32 yDelta,
                        Sint32 renderMode, Uint32 flags)
{
    ScalerMemory* memory = context->memory;
    // An earlier error may have ended this memory record, and nothing may be allocated from it
    // after that.
    if (memory->state != kScalerMemoryAlive)
        ScalerThrow(memory, kScalerErrorDeadMemory);
    // Taken from flags before the reserved bits are masked off. The value kept is the bit itself,
    // not 0 or 1.
    context->font->hintingRequested = Sint32(flags & kScalerRenderHint);
    context->font->renderMode = renderMode;
    flags &= ~kScalerRenderReserved;
    context->notFlag100 = !(flags & kScalerRenderExtraColumn);
    // The caller's bitmap allocator is used only without a glyph-done hook and without the extra
    // column.
    context->useBitmapAllocator =
        context->bitmapAllocFunction && !context->glyphDoneHook && context->notFlag100;
    // TakeEmbeddedBitmap is tried only if both the transform and this call allow bitmaps. When it
    // finds none, the glyph is made from its outline instead.
    if (context->useEmbeddedBitmaps && flags & kScalerRenderBitmap &&
        TakeEmbeddedBitmap(context, code, renderMode, flags))
        context->fromEmbeddedBitmap = 1;
    else
    {
        ProduceGlyph(context, code, 0, xDelta, yDelta, renderMode, flags);
        context->fromEmbeddedBitmap = 0;
        context->verticalMetricsValid = 0;
        context->horizontalMetricsValid = 1;
    }
    // Runs after the flags above are settled, so the hook sees a finished glyph; an error during
    // production skips it.
    if (context->glyphDoneHook)
        context->glyphDoneHook(context, context->glyphDoneArgument);
}

int _ScalerHasGlyph(ScalerContext* context, Uint32 code, Uint32 flags)
{
    // Here code is a glyph index. Comparing in 64 bits keeps 0xFFFFFFFF a large number, where a
    // 32-bit signed value would be -1 and pass as below the count.
    if (flags & kScalerRenderGlyphIndex)
        return Sint64(code) < context->font->glyphCount ? 1 : 0;
    if (CharToGlyph(context->font, code) != 0)
        return 1;
    // Index 0 can be a real glyph in a Type 1 font, so the found flag decides. It must be read
    // after the CharToGlyph call above, which does the lookup.
    return context->font->typeOne ? context->font->typeOne->lastCodeFound : 0;
}

// The context owns the strings, so those from an earlier call are gone once this one starts. Both
// pointers are cleared before the lookup so that an error cannot leave them pointing at freed
// memory.
void _ScalerGetFontName(ScalerContext* context, Uint16 languageId, Uint16 nameId)
{
    ScalerFree(context->memory, context->name8);
    ScalerFree(context->memory, context->name16);
    context->name8 = nullptr;
    context->name16 = nullptr;
    if (context->font->typeOne)
    {
        // A Type 1 font ignores languageId and fills only name8.
        context->name8 = Type1GetFullName(context->font->typeOne, nameId);
        return;
    }
    GetNameString(context->font, languageId, nameId, &context->name8, &context->name16);
}

} // namespace

Uint16 ScalerDetectFormat(ScalerStream* stream, int* error)
{
    const Uint16 format = ScalerRunGuarded<Uint16>(stream->memory, error, 0,
                                                   [&] { return _ScalerDetectAndRewind(stream); });
    // A failure returns the error code in place of a format, so the caller must look at *error
    // before using the result.
    return error && *error ? Uint16(*error) : format;
}

// Strips the segment headers in place and returns the same buffer with the shorter length; binary
// segments stay binary. A 5-byte text segment and an end mark take 6 + 5 + 2 = 13 bytes and leave
// 5. Empty input succeeds with length 0, and a missing end mark is accepted if the last segment
// ends exactly at the end.
Uint8* ScalerPfbToPfa(Uint8* buffer, Uint32* length, int* error)
{
    const Uint32 total = *length;
    Uint32 in = 0, out = 0;
    // A segment: 0x80, its type (1 text, 2 bytes, 3 end) and its length, little-endian.
    while (in < total)
    {
        const Uint32 left = total - in;
        // An end mark has two bytes, any other header six. The tests run in this order so that the
        // type byte is read only when it exists.
        if (buffer[in] != 0x80 || left < 2 || (buffer[in + 1] != 3 && left < 6))
            break;
        if (buffer[in + 1] == 3)
        {
            in = total;
            break;
        }
        const Uint32 segment = Uint32(buffer[in + 2]) | Uint32(buffer[in + 3]) << 8 |
                               Uint32(buffer[in + 4]) << 16 | Uint32(buffer[in + 5]) << 24;
        // Compared with what is left, because in + 6 + segment could wrap for a huge length; left
        // is at least 6 here.
        if (segment > left - 6)
            break;
        // Source and destination can overlap, since the output trails the input by only the
        // headers dropped so far.
        std::memmove(buffer + out, buffer + in + 6, segment);
        out += segment;
        in += 6 + segment;
    }
    // Only a malformed segment leaves input over. *length is then untouched, but earlier segments
    // may already have been moved, so the buffer's contents are no longer the original.
    if (in < total)
    {
        if (error)
            *error = kScalerErrorBadData;
        return nullptr;
    }
    if (error)
        *error = 0;
    *length = out;
    return buffer;
}

ScalerFont* ScalerFontOpen(ScalerMemory* memory, Uint16 format, Uint32 fontIndex,
                           ScalerStream* stream, Uint32 openerValue, const ScalerHooks* hooks,
                           int* error)
{
    // An error gives up the memory record, which a caller without an error pointer could not find
    // out. The open is refused, and the record is abandoned here too.
    if (!error)
    {
        ScalerMemoryAbandon(memory);
        return nullptr;
    }
    return ScalerRunGuarded<ScalerFont*>(
        memory, error, nullptr,
        [&] { return _ScalerOpenFont(memory, format, fontIndex, stream, openerValue, hooks); });
}

void ScalerFontClose(ScalerFont* font, int* error)
{
    ScalerRunGuarded(font->memory, error, [&] { _ScalerCloseFont(font); });
}

ScalerContext* ScalerContextCreate(ScalerMemory* memory, ScalerFont* font, int* error)
{
    // Without a record there is nothing for ScalerRunGuarded to work on, so this case is reported
    // directly.
    if (!memory)
    {
        if (error)
            *error = kScalerErrorNoMemoryRecord;
        return nullptr;
    }
    return ScalerRunGuarded<ScalerContext*>(memory, error, nullptr,
                                            [&] { return _ScalerNewContext(memory, font); });
}

void ScalerContextDestroy(ScalerContext* context, int* error)
{
    ScalerRunGuarded(context->memory, error, [&] { _ScalerDestroyContext(context); });
}

void ScalerSetTransform(ScalerContext* context, int prepareHinting, Sint32 xResolution,
                        Sint32 yResolution, Sint32* matrix, int allowEmbeddedBitmaps, int* error)
{
    ScalerRunGuarded(context->memory, error,
                     [&]
                     {
                         _ScalerSetTransform(context, prepareHinting, xResolution, yResolution,
                                             matrix, allowEmbeddedBitmaps);
                     });
}

void ScalerRenderGlyph(ScalerContext* context, Uint32 code, Sint32 xDelta, Sint32 yDelta,
                       Sint32 renderMode, Uint32 flags, int* error)
{
    ScalerRunGuarded(context->memory, error,
                     [&] { _ScalerRenderGlyph(context, code, xDelta, yDelta, renderMode, flags); });
}

void ScalerReleaseGlyph(ScalerContext* context, Sint32 level, int* error)
{
    ScalerRunGuarded(context->memory, error, [&] { _ScalerReleaseGlyph(context, level); });
}

Uint16 ScalerCharToGlyph(ScalerContext* context, Uint32 code, int* error)
{
    // A failure yields 0, the same as a character without a glyph; only *error tells them apart.
    return ScalerRunGuarded<Uint16>(context->memory, error, 0,
                                    [&] { return CharToGlyph(context->font, code); });
}

int ScalerHasGlyph(ScalerContext* context, Uint32 code, Uint32 flags, int* error)
{
    // The fallback is 1, so a failed query answers that the glyph exists unless the caller checks
    // *error.
    return ScalerRunGuarded<int>(context->memory, error, 1,
                                 [&] { return _ScalerHasGlyph(context, code, flags); });
}

Uint32 ScalerGlyphNameToCode(ScalerContext* context, const char* name, int* error)
{
    // An sfnt font has no glyph names.
    return ScalerRunGuarded<Uint32>(context->memory, error, 0,
                                    [&]
                                    {
                                        const Type1Font* typeOne = context->font->typeOne;
                                        // 0 stands for an sfnt font as well as for a failure, so
                                        // the result alone does not say which happened.
                                        return typeOne ? Type1GlyphNameToCode(typeOne, name)
                                                       : Uint32(0);
                                    });
}

// Nothing is returned directly: the strings are left in the context's name8 and name16 until the
// next call or the context's destruction.
void ScalerGetFontName(ScalerContext* context, Uint16 languageId, Uint16 nameId, int* error)
{
    ScalerRunGuarded(context->memory, error,
                     [&] { _ScalerGetFontName(context, languageId, nameId); });
}
