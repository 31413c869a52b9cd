/*
 * Runs a font's TrueType programs in their fixed order and keeps the state they share. Creating
 * the context loads the tables and runs fpgm once, a size change rescales the control values and
 * runs prep, and hinting a glyph runs the glyph's own program over its outline. Each run works on
 * the same TTGraphicsState, so function definitions, storage, control values and twilight points
 * set by one program are there for the next. gs.defaults carries the parameters from prep to the
 * glyphs, and gs.current is the working copy. A size must be set before a glyph is hinted, and the
 * scan control word is read after it.
 */
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/GlyphProduction.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/SfntTables.h"
#include "ui/fonts/scaler/hinting/TTExecution.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{

constexpr Sint32 kTTCOne16 = 0x10000;

// The table's bytes, as many as the file holds of it; null when there is no such table.
Uint8* _TTCReadTable(ScalerMemory* memory, ScalerStream* stream, const ScalerFont* font, Uint32 tag,
                     Sint32* length)
{
    *length = 0;
    // Null means the table is missing. A table that is present but empty still gives a block of
    // one byte, so callers can tell the two apart. The caller frees the block.
    const SfntTableEntry* entry = FindTable(font, tag);
    if (!entry)
        return nullptr;
    ScalerStream* table = StreamOpenSub(memory, stream, entry->offset, entry->length, 0, nullptr);
    // The length is handed out as Sint32, hence the cap.
    const Uint32 available = std::min<Uint32>(StreamLength(table), 0x7FFFFFFF);
    auto* bytes = ScalerNewArray<Uint8>(memory, std::max<Uint32>(available, 1));
    if (available > 0)
        StreamReadBytes(table, bytes, Sint32(available));
    StreamClose(table, nullptr);
    *length = Sint32(available);
    return bytes;
}

// Clears with memset, so T must be a plain type for which zero bytes are a valid value. The caller
// owns the block.
template <class T>
T* _TTCCleared(ScalerMemory* memory, Uint32 count)
{
    // One element at least, so that an empty array still has an address.
    const Uint32 elements = std::max<Uint32>(count, 1);
    T* array = ScalerNewArray<T>(memory, elements);
    std::memset(array, 0, sizeof(T) * elements);
    return array;
}

// The parameters in force before a program has changed them. Distances are 26.6, so the cut-in of
// 68 is 1 1/16 pixels and the minimum distance of 64 is one pixel. A delta shift of 3 makes the
// smallest delta step 64 >> 3 = 8, an eighth of a pixel.
void _TTCSetDefaults(TTParameters* parameters)
{
    *parameters = TTParameters{};
    parameters->controlValueCutIn = 68;
    parameters->scanControl = 0x07C0;
    parameters->scanType = 3;
    parameters->minimumDistance = 64;
    parameters->round = &TTRoundToGrid;
    parameters->deltaBase = 9;
    parameters->deltaShift = 3;
    parameters->angleWeight = 128;
    parameters->autoFlip = 1;
}

// The contour bounds point at two fields of the graphics state itself, so the context must stay at
// its address once this has run. The single contour covers point 0 only. pointCount is the
// declared count even when it is 0 and the arrays hold one spare element, so that point checks
// still refuse point 0.
void _TTCBuildTwilight(TTHintContext* context)
{
    ScalerMemory* memory = context->memory;
    TTGraphicsState& gs = context->gs;
    const Uint32 count = gs.maxTwilightPoints;
    TTZone& twilight = gs.zones[0];
    twilight.x = _TTCCleared<Sint32>(memory, count);
    twilight.y = _TTCCleared<Sint32>(memory, count);
    twilight.ox = _TTCCleared<Sint32>(memory, count);
    twilight.oy = _TTCCleared<Sint32>(memory, count);
    twilight.oox = _TTCCleared<Sint16>(memory, count);
    twilight.ooy = _TTCCleared<Sint16>(memory, count);
    twilight.onCurve = _TTCCleared<Uint8>(memory, count);
    twilight.touched = _TTCCleared<Uint8>(memory, count);
    twilight.contourCount = 1;
    gs.twilightStart = gs.twilightEnd = 0;
    twilight.startPoints = &gs.twilightStart;
    twilight.endPoints = &gs.twilightEnd;
    twilight.pointCount = Sint32(count);
}

// Twilight positions belong to one size. They are wiped before prep runs, which can then place
// them anew.
void _TTCClearTwilight(TTGraphicsState* gs)
{
    TTZone& twilight = gs->zones[0];
    const size_t count = size_t(gs->maxTwilightPoints);
    std::fill_n(twilight.x, count, 0);
    std::fill_n(twilight.y, count, 0);
    std::fill_n(twilight.ox, count, 0);
    std::fill_n(twilight.oy, count, 0);
    std::fill_n(twilight.oox, count, Sint16(0));
    std::fill_n(twilight.ooy, count, Sint16(0));
    std::fill_n(twilight.onCurve, count, Uint8(0));
    std::fill_n(twilight.touched, count, Uint8(0));
}

// Room in the original-coordinate buffer for a glyph with more points than maxp declares.
void _TTCReserveOriginals(TTHintContext* context, Sint32 count)
{
    // The buffers only grow, and their old contents are lost, so this must come before the
    // originals are copied in.
    if (count <= context->originalCapacity)
        return;
    ScalerMemory* memory = context->memory;
    ScalerFree(memory, context->originalX);
    ScalerFree(memory, context->originalY);
    ScalerFree(memory, context->originalTouched);
    // Cleared before allocating: if an allocation does not return normally, the context holds no
    // pointer to a freed block that TTFreeHintContext would free again. The capacity is set last
    // for the same reason, so half a set of buffers does not count as room.
    context->originalX = context->originalY = nullptr;
    context->originalTouched = nullptr;
    context->originalCapacity = 0;
    context->originalX = ScalerNewArray<Sint32>(memory, Uint32(count));
    context->originalY = ScalerNewArray<Sint32>(memory, Uint32(count));
    context->originalTouched = ScalerNewArray<Uint8>(memory, Uint32(count));
    context->originalCapacity = count;
}

// The callers drop the result. Whatever a program changed before it stopped stays in effect.
int _TTCRun(TTHintContext* context, const Uint8* program, Sint32 length)
{
    TTGraphicsState& gs = context->gs;
    return TTExecute(gs.zones, program, program + length, &gs, gs.trace);
}

} // namespace

TTHintContext* TTNewHintContext(ScalerMemory* memory, ScalerStream* fontStream, ScalerFont* font)
{
    auto* context = ScalerNew<TTHintContext>(memory);
    context->memory = memory;
    context->lastXPpem = -1;
    context->lastYPpem = 2147460442;
    TTGraphicsState& gs = context->gs;
    const SfntMaxp* maxp = font->maxp;
    gs.maxp = maxp;
    gs.unitsPerEm = GetUnitsPerEm(font);
    gs.dispatch = ScalerNew<TTDispatch>(memory);
    TTInitDispatch(&gs);

    gs.stackElements = maxp->maxStackElements;
    gs.stack = _TTCCleared<Sint32>(memory, Uint32(gs.stackElements));
    gs.storageCount = maxp->maxStorage;
    gs.storage = _TTCCleared<Sint32>(memory, Uint32(gs.storageCount));
    // The larger of the simple and composite limits, plus the phantom points, which are hinted
    // along with the outline.
    _TTCReserveOriginals(context,
                         std::max(maxp->maxPoints, maxp->maxCompositePoints) + kGlyphPhantomPoints);

    Sint32 cvtBytes = 0;
    Uint8* cvtTable = _TTCReadTable(memory, fontStream, font, SfntTag("cvt "), &cvtBytes);
    // An odd last byte is dropped: 7 bytes give 3 values. Without the table the count is 0 and the
    // loop below does not touch the null pointer.
    gs.cvtCount = cvtBytes / 2;
    context->unscaledCvtCount = gs.cvtCount;
    context->unscaledCvt = _TTCCleared<Sint16>(memory, Uint32(gs.cvtCount));
    gs.cvt = _TTCCleared<Sint32>(memory, Uint32(gs.cvtCount));
    // Table values are big-endian and signed: the bytes FF 38 become -200.
    for (Sint32 i = 0; i < gs.cvtCount; ++i)
        context->unscaledCvt[i] = Sint16(Uint16(cvtTable[2 * i] << 8 | cvtTable[2 * i + 1]));
    ScalerFree(memory, cvtTable);

    gs.functionDefCount = maxp->maxFunctionDefs;
    gs.functionDefs = _TTCCleared<TTFunctionDef>(memory, Uint32(gs.functionDefCount));
    // Zeroed entries would read as defined in prep, whose program number is 0.
    for (Sint32 i = 0; i < gs.functionDefCount; ++i)
        gs.functionDefs[i].program = kTTProgramNone;
    gs.instructionDefCapacity = maxp->maxInstructionDefs;
    gs.instructionDefs = _TTCCleared<TTInstructionDef>(memory, Uint32(gs.instructionDefCapacity));

    // Both programs are kept as long as the context, because function definitions store offsets
    // into them.
    gs.programs[kTTProgramPrep] = _TTCReadTable(memory, fontStream, font, SfntTag("prep"),
                                                &gs.programLengths[kTTProgramPrep]);
    gs.programs[kTTProgramFpgm] = _TTCReadTable(memory, fontStream, font, SfntTag("fpgm"),
                                                &gs.programLengths[kTTProgramFpgm]);

    _TTCSetDefaults(&gs.defaults);
    gs.maxTwilightPoints = maxp->maxTwilightPoints;
    _TTCBuildTwilight(context);
    gs.current = gs.defaults;
    gs.xRatio = gs.yRatio = kTTCOne16;
    gs.square = 1;
    gs.instructionBudget = kTTInstructionBudget;

    if (gs.programs[kTTProgramFpgm])
    {
        // fpgm runs once, before a size is known. Nothing copies gs.current back to gs.defaults
        // afterwards, so parameters fpgm changes are not handed on as those of prep are.
        gs.inPreProgram = gs.defineProgram = 1;
        _TTCRun(context, gs.programs[kTTProgramFpgm], gs.programLengths[kTTProgramFpgm]);
        gs.defineProgram = 0;
    }
    return context;
}

void TTSetHintSize(TTHintContext* context, Sint32 xPpem, Sint32 yPpem)
{
    if (!context || (xPpem == context->lastXPpem && yPpem == context->lastYPpem))
        return;
    context->lastXPpem = xPpem;
    context->lastYPpem = yPpem;
    TTGraphicsState& gs = context->gs;
    gs.xRatio = gs.yRatio = kTTCOne16;
    Sint32 ppem = xPpem;
    gs.square = xPpem == yPpem;
    if (!gs.square)
    {
        // The larger size becomes ppem and the other axis gets a ratio below 1. For 12 by 24, ppem
        // is 24, xRatio is 0x8000 and yRatio stays 0x10000.
        if (xPpem > yPpem)
            gs.yRatio = FixedDiv(yPpem, xPpem);
        else
        {
            ppem = yPpem;
            gs.xRatio = FixedDiv(xPpem, yPpem);
        }
    }
    gs.ppem = gs.ppemCopy = Uint16(ppem);
    gs.ppemFixed = Sint32(Uint32(ppem) << 16);
    std::fill_n(gs.pointSize, 4, 0);

    BuildScaleRecord(ppem, gs.unitsPerEm, &gs.cvtScale);
    // Scaled from the font units each time, so neither rounding nor changes made by programs at
    // the last size carry over. The scale record has to be built first.
    for (Sint32 i = 0; i < gs.cvtCount; ++i)
        gs.cvt[i] = TTScaleUnits(&gs, context->unscaledCvt[i]);
    _TTCClearTwilight(&gs);

    if (gs.programs[kTTProgramPrep])
    {
        gs.instructionDefCount = 0;
        gs.defineProgram = 0;
        gs.inPreProgram = 1;
        gs.current = gs.defaults;
        _TTCRun(context, gs.programs[kTTProgramPrep], gs.programLengths[kTTProgramPrep]);
        // Taken over even if prep stopped early. Glyph programs and the next prep run start from
        // these values.
        gs.defaults = gs.current;
    }
}

void TTHintGlyph(TTHintContext* context, GlyphOutline* outline)
{
    if (!context)
        return;
    TTGraphicsState& gs = context->gs;
    // The scan control a glyph reports is its own program's, or prep's without one.
    gs.current = gs.defaults;
    // Without a program the coordinates stay as scaled, and the phantom points are not rounded
    // either.
    if (!outline->instructions || outline->instructionLength <= 0)
        return;
    const Sint32 n = outline->pointCount;
    const Sint32 count = n + kGlyphPhantomPoints;
    _TTCReserveOriginals(context, count);

    TTZone& glyph = gs.zones[1];
    // The zone borrows the outline's arrays, so instructions edit the outline directly. Each array
    // needs room for the phantom points behind the outline's own.
    glyph.x = outline->x;
    glyph.y = outline->y;
    glyph.oox = outline->xUnits;
    glyph.ooy = outline->yUnits;
    glyph.onCurve = outline->onCurve;
    glyph.contourCount = std::max<Sint16>(outline->contourCount, 0);
    glyph.startPoints = outline->startPoints;
    glyph.endPoints = outline->endPoints;
    glyph.ox = context->originalX;
    glyph.oy = context->originalY;
    glyph.touched = context->originalTouched;
    glyph.pointCount = count;
    // Copied before the phantom points are rounded, so the originals keep the plain scaled
    // positions.
    std::copy_n(glyph.x, count, glyph.ox);
    std::copy_n(glyph.y, count, glyph.oy);
    std::fill_n(glyph.touched, count, Uint8(0));

    // Font-unit distances are scaled with the one scale of the larger size, so the smaller axis is
    // shrunk beforehand: at 12 by 24, an x of 1000 becomes 500. This changes the outline's own
    // unit arrays, so a second pass over the same outline would shrink them again.
    if (gs.yRatio != kTTCOne16)
    {
        for (Sint32 i = 0; i < count; ++i)
            glyph.ooy[i] = Sint16(FixedMul(glyph.ooy[i], gs.yRatio));
    }
    if (gs.xRatio != kTTCOne16)
    {
        for (Sint32 i = 0; i < count; ++i)
            glyph.oox[i] = Sint16(FixedMul(glyph.oox[i], gs.xRatio));
    }

    // Rounds the first point to the grid and puts the second a whole number of pixels from it,
    // based on their unrounded distance. 30 and 680 become 0 and 640, as the distance 650 rounds
    // to 640; rounding 680 by itself would give 704.
    const auto roundPhantoms = [](Sint32* v, Sint32 first)
    {
        const Sint32 origin = v[first];
        v[first] = Sint32((Uint32(origin) + 32) & ~63u);
        v[first + 1] =
            TTWrapAdd(v[first], Sint32((Uint32(v[first + 1]) - Uint32(origin) + 32) & ~63u));
    };
    roundPhantoms(glyph.x, n);
    roundPhantoms(glyph.y, n + 2);

    gs.inPreProgram = gs.defineProgram = 0;
    gs.current = gs.defaults;
    _TTCRun(context, outline->instructions, outline->instructionLength);
    // The glyph zone points into the outline, which goes away after this.
    glyph = TTZone{};
}

void TTFreeHintContext(TTHintContext* context)
{
    if (!context)
        return;
    ScalerMemory* memory = context->memory;
    TTGraphicsState& gs = context->gs;
    TTZone& twilight = gs.zones[0];
    // Only blocks the context owns: the twilight contour bounds lie inside the context, and the
    // glyph zone's other arrays belong to the outline. The context goes last, since the pointers
    // are read from it.
    for (void* block : {static_cast<void*>(twilight.x),
                        static_cast<void*>(twilight.y),
                        static_cast<void*>(twilight.ox),
                        static_cast<void*>(twilight.oy),
                        static_cast<void*>(twilight.oox),
                        static_cast<void*>(twilight.ooy),
                        static_cast<void*>(twilight.onCurve),
                        static_cast<void*>(twilight.touched),
                        static_cast<void*>(gs.programs[0]),
                        static_cast<void*>(gs.programs[1]),
                        static_cast<void*>(gs.functionDefs),
                        static_cast<void*>(gs.instructionDefs),
                        static_cast<void*>(gs.cvt),
                        static_cast<void*>(context->unscaledCvt),
                        static_cast<void*>(context->originalX),
                        static_cast<void*>(context->originalY),
                        static_cast<void*>(context->originalTouched),
                        static_cast<void*>(gs.storage),
                        static_cast<void*>(gs.stack),
                        static_cast<void*>(gs.dispatch)})
        ScalerFree(memory, block);
    ScalerFree(memory, context);
}

// With the starting parameters the word is 0x307C0. Unlike the other calls, this one needs a
// context that is not null.
Uint32 TTScanControlWord(const TTHintContext* context)
{
    const TTParameters& current = context->gs.current;
    return Uint32(current.scanControl) | Uint32(current.scanType & 7) << 16;
}
