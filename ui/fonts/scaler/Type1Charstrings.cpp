/*
 * Turns the bytecode of one Type 1 glyph into a cubic outline. BuildType1Glyph resets the
 * interpreter state kept in the Type1Font (operand stack, pen, bearings, width, budget) and hands
 * the bytes to RunCharString, which pushes numbers and lets operators read them from the bottom of
 * the stack. Subroutines run through the same function one level deeper, and path operators add
 * points to font->outline until _CsCloseContour seals them into a contour. Because all state sits
 * in the font, a font can build one glyph at a time. An accented character builds its two parts
 * only for their bearings, then turns the outline into a list of two components.
 */
#include "ui/fonts/scaler/Type1Charstrings.h"

#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/Type1Font.h"
#include "ui/fonts/scaler/Type1Hints.h"

#include <algorithm>
#include <cstring>

namespace
{

// BuildType1Glyph starts at level 0 and a call made at level 10 is ignored, so subroutine bodies
// run at levels 1 to 10.
constexpr Sint32 kCharStringMaxDepth = 10;
// Charstring bytes one glyph may step through, subroutines and accents included: a subroutine
// that calls itself several times would otherwise multiply its work at every level.
constexpr Sint32 kCharStringBudget = 1 << 16;
// Room in words; a component takes four, and an accented character writes at most two components.
constexpr Sint32 kCharStringComponentWords = 64;
// An accent's components: word arguments, offsets rounded to the grid.
constexpr Uint16 kSeacComponent =
    kComponentArgsAreWords | kComponentArgsAreOffsets | kComponentRoundToGrid;

// Operators of one byte. Byte values from 32 up are numbers and never reach this list.
enum : Uint8
{
    kOpHStem = 1,
    kOpVStem = 3,
    kOpVMoveTo = 4,
    kOpRLineTo = 5,
    kOpHLineTo = 6,
    kOpVLineTo = 7,
    kOpRRCurveTo = 8,
    kOpClosePath = 9,
    kOpCallSubr = 10,
    kOpReturn = 11,
    kOpEscape = 12,
    kOpHsbw = 13,
    kOpEndChar = 14,
    kOpRMoveTo = 21,
    kOpHMoveTo = 22,
    kOpVHCurveTo = 30,
    kOpHVCurveTo = 31
};

// Operators named by the byte that follows kOpEscape; the same values mean something else in the
// one-byte list.
enum : Uint8
{
    kOpDotSection = 0,
    kOpVStem3 = 1,
    kOpHStem3 = 2,
    kOpSeac = 6,
    kOpSbw = 7,
    kOpDiv = 12,
    kOpCallOtherSubr = 16,
    kOpPop = 17,
    kOpSetCurrentPoint = 33
};

// Adds as unsigned so that extreme operands wrap around instead of causing signed overflow, which
// is undefined.
Sint32 _CsAdd(Sint32 a, Sint32 b)
{
    return Sint32(Uint32(a) + Uint32(b));
}

// A number that finds the stack full is dropped, and the values already there stay.
void _CsPush(Type1Font* font, Sint32 value)
{
    if (font->stackCount < kType1StackSize)
        font->stack[font->stackCount++] = value;
}

// The top of the stack, or 0 when it is empty.
Sint32 _CsPop(Type1Font* font)
{
    return font->stackCount > 0 ? font->stack[--font->stackCount] : 0;
}

// Points beyond what a 16-bit count holds are dropped.
bool _CsRoom(const GlyphOutline* outline)
{
    return outline->pointCount < kGlyphMaxPoints;
}

// Stores the pen as a point. The pen itself keeps 32 bits; only the stored copy is cut to 16, so
// later relative steps build on the full value.
void _CsPoint(Type1Font* font, Uint8 onCurve)
{
    if (_CsRoom(font->outline))
        AddOutlinePoint(font->outline, Sint16(font->x), Sint16(font->y), onCurve);
}

// Hands the pen position to the outline ahead of a segment. A move only changes the pen, so this
// is how the start of a contour gets into the outline.
void _CsCurrent(Type1Font* font)
{
    if (_CsRoom(font->outline))
        AddOutlineLineTo(font->outline, Sint16(font->x), Sint16(font->y));
}

void _CsLineTo(Type1Font* font, Sint32 dx, Sint32 dy)
{
    _CsCurrent(font);
    font->x = _CsAdd(font->x, dx);
    font->y = _CsAdd(font->y, dy);
    _CsPoint(font, 1);
}

// Three steps from the current point: two control points and the end.
void _CsCurveTo(Type1Font* font, Sint32 dx1, Sint32 dy1, Sint32 dx2, Sint32 dy2, Sint32 dx3,
                Sint32 dy3)
{
    _CsCurrent(font);
    // The steps are relative to each other, not all to the start: from (10,0) the steps (5,5),
    // (5,0), (5,-5) give control points (15,5) and (20,5) and the end (25,0).
    const Sint32 steps[3][2] = {{dx1, dy1}, {dx2, dy2}, {dx3, dy3}};
    for (int i = 0; i < 3; ++i)
    {
        font->x = _CsAdd(font->x, steps[i][0]);
        font->y = _CsAdd(font->y, steps[i][1]);
        // Only the third point lies on the curve.
        _CsPoint(font, i == 2);
    }
}

// Ends the contour that runs from behind the previous contour's end to the last point. Calling it
// again without new points changes nothing, which is why closepath, the next move and the end of
// the glyph can each call it.
void _CsCloseContour(GlyphOutline* outline)
{
    const Sint32 n = outline->pointCount, count = outline->contourCount;
    // Nothing to close: no points, a composite record (contour count -1), or no point since the
    // last contour. The last test keeps the capacity of count + 2 within 16 bits.
    if (n == 0 || count < 0 || (count > 0 && outline->endPoints[count - 1] == n - 1) ||
        count + 2 > 0x7FFF)
        return;
    ScalerMemory* memory = outline->memory;
    if (outline->contourCapacity < count + 2)
    {
        const Sint32 capacity = count + 2;
        // One block holds both arrays, starts in the first half and ends in the second, so freeing
        // startPoints releases both.
        auto* block = ScalerNewArray<Sint16>(memory, Uint64(capacity) * 2);
        std::copy(outline->startPoints, outline->startPoints + count, block);
        std::copy(outline->endPoints, outline->endPoints + count, block + capacity);
        // The first arrays are part of the outline itself and must not go to ScalerFree.
        if (outline->startPoints != outline->inlineContours)
            ScalerFree(memory, outline->startPoints);
        outline->startPoints = block;
        outline->endPoints = block + capacity;
        outline->contourCapacity = Sint16(capacity);
    }
    outline->endPoints[count] = Sint16(n - 1);
    outline->contourCount = Sint16(count + 1);
    // Starts follow from the ends: ends 3 and 9 give starts 0 and 4.
    for (Sint32 i = 0; i <= count; ++i)
        outline->startPoints[i] = Sint16(i == 0 ? 0 : outline->endPoints[i - 1] + 1);
    const Sint32 first = outline->startPoints[count], last = n - 1;
    // A path that returns to its start has that point twice. Points (0,0), (100,0), (100,100),
    // (0,100), (0,0) lose the fifth, and the contour's end goes from 4 to 3. Point count and end
    // must drop together, or the next contour would start one too far. A contour of a single point
    // is kept.
    if (last > first && outline->xUnits[last] == outline->xUnits[first] &&
        outline->yUnits[last] == outline->yUnits[first] &&
        outline->onCurve[last] == outline->onCurve[first])
    {
        --outline->pointCount;
        --outline->endPoints[count];
    }
}

// Passes a stem to the hinter in glyph coordinates. The charstring gives edges relative to the
// side bearing, x for vertical stems and y for horizontal ones: edge 50 and width 80 with a
// bearing of 30 become 80 to 160. The current point count tells the hinter where in the outline
// the stem was declared.
void _CsStem(Type1Font* font, T1HintContext* hints, int vertical, Sint32 edge, Sint32 width,
             Sint32 minimumFree)
{
    if (!hints)
        return;
    const Sint32 lower = _CsAdd(edge, font->sideBearing[vertical ? 0 : 1]);
    T1RecordStem(hints, vertical, lower, _CsAdd(lower, width), font->outline->pointCount,
                 minimumFree);
}

// The bytes of a charstring or subroutine behind its lenIV bytes, cut at the end of the text.
Sint32 _CsBody(const Type1Font* font, const Uint8* start, const Uint8** body)
{
    // A negative lenIV means there are no leading bytes to skip.
    const Sint32 skip = std::max<Sint32>(font->lenIV, 0);
    const Sint64 left = font->text + font->searchEnd - start;
    *body = start + std::min<Sint64>(skip, std::max<Sint64>(left, 0));
    // The announced length includes the lenIV bytes: 20 announced with lenIV 4 leaves 16 to run,
    // and 3 announced leaves none.
    const Sint64 length = std::min<Sint64>(Sint64(Type1ByteCount(font, start)), left) - skip;
    return Sint32(std::max<Sint64>(length, 0));
}

// Runs the subroutine whose number is on top of the stack. Only that number is popped; the
// operands below it stay for the subroutine. A number out of range, an empty entry or too deep a
// call is skipped and the caller goes on.
void _CsCallSubr(Type1Font* font, Sint32 depth, T1HintContext* hints, Sint32 ppem)
{
    if (font->stackCount == 0)
        return;
    const Sint32 index = _CsPop(font);
    if (index < 0 || index >= font->subrCount || !font->subrs[index] ||
        depth >= kCharStringMaxDepth)
        return;
    const Uint8* body = nullptr;
    const Sint32 length = _CsBody(font, font->subrs[index], &body);
    if (length > 0)
        RunCharString(font, body, length, depth + 1, hints, ppem);
}

// The first glyph whose standard code is the code; -1 for none.
Sint32 _CsStandardGlyph(const Type1Font* font, Sint32 code)
{
    // The range check matters because glyphs without a code of their own may hold made-up codes
    // from 256 up in standardCodes; those must not match.
    if (code < 0 || code > 255)
        return -1;
    for (Sint32 glyph = 0; glyph < font->glyphCount; ++glyph)
    {
        if (font->standardCodes[glyph] == code)
            return glyph;
    }
    return -1;
}

// The side bearing of the glyph built alone, without hints and without following its accents.
Sint32 _CsSideBearing(Type1Font* font, Sint32 glyph)
{
    // The bearing is known only after the glyph's own bytes have set it, so the whole glyph is
    // built and thrown away. This overwrites the font's stack, pen, width and outline pointer; the
    // caller must save what it still needs.
    Uint16 advanceWidth = 0, advanceHeight = 0;
    GlyphOutline* outline = BuildType1Glyph(font, glyph, &advanceWidth, &advanceHeight, nullptr, 0);
    FreeOutline(outline);
    return font->sideBearing[0];
}

// An accented character: the outline under construction becomes a composite of the base glyph
// and the accent moved by (adx - (accent bearing - base bearing), ady).
void _CsSeac(Type1Font* font)
{
    // Set while the parts are measured, so an accented character used as a part cannot start
    // another round.
    if (font->inSeac)
        return;
    // Read before the parts are built, since building them reuses the same stack.
    const Sint32 adx = font->stack[1], ady = font->stack[2];
    const Sint32 base = _CsStandardGlyph(font, font->stack[3]);
    const Sint32 accent = _CsStandardGlyph(font, font->stack[4]);
    if (base < 0 && accent < 0)
        return;
    GlyphOutline* outline = font->outline;
    const Sint32 x = font->x;
    font->inSeac = 1;
    // The base is measured last, so the width and bearings left in the font, from which
    // BuildType1Glyph takes the advance, are those of the base when there is one.
    const Sint32 accentBearing = accent >= 0 ? _CsSideBearing(font, accent) : 0;
    const Sint32 baseBearing = base >= 0 ? _CsSideBearing(font, base) : 0;
    font->inSeac = 0;
    font->outline = outline;
    font->x = x;
    // With an accent bearing of 60, a base bearing of 40 and adx 150, d is 20 and the accent moves
    // by 130. If either part is missing there is no correction.
    const Sint32 d = base >= 0 && accent >= 0 ? accentBearing - baseBearing : 0;
    ScalerMemory* memory = outline->memory;
    ScalerFree(memory, outline->componentWords);
    outline->componentWords = ScalerNewArray<Uint16>(memory, kCharStringComponentWords);
    outline->componentCapacity = kCharStringComponentWords;
    outline->componentWordCount = 0;
    // Marks the outline as composite; _CsCloseContour leaves such an outline alone.
    outline->contourCount = -1;
    const auto component = [outline](Uint16 flags, Sint32 glyph, Sint32 dx, Sint32 dy)
    {
        Uint16* words = outline->componentWords + outline->componentWordCount;
        words[0] = flags;
        words[1] = Uint16(glyph);
        words[2] = Uint16(dx);
        words[3] = Uint16(dy);
        outline->componentWordCount += 4;
    };
    // The base announces a further component only when the accent exists, so a reader of the list
    // stops at the right place.
    if (base >= 0)
        component(accent >= 0 ? kSeacComponent | kComponentMore : kSeacComponent, base, 0, 0);
    if (accent >= 0)
        component(kSeacComponent, accent, adx - d, ady);
}

// Flex end: a flex shallower than the threshold at this size is drawn as the line to its end.
void _CsFlexEnd(Type1Font* font, Sint32 countBefore, const T1HintContext* hints, Sint32 ppem)
{
    font->inFlex = 0;
    // countBefore still includes the two numbers popped by the caller. With a threshold, x, y, 3
    // and 0 on the stack it is 5, so one value stays and two later pops bring x and y back into
    // view. A negative result is clamped by the caller.
    font->stackCount = Sint16(countBefore - 4);
    GlyphOutline* outline = font->outline;
    // The bottom of the stack holds the threshold. Without hints, or at this size and above, the
    // curves stay.
    if (!hints || ppem >= font->stack[0] || outline->pointCount < 6)
        return;
    const Sint32 last = outline->pointCount - 1;
    const Sint16 x = outline->xUnits[last], y = outline->yUnits[last];
    // The six points of the two curves go, and the last of them comes back as a plain point on the
    // curve.
    outline->pointCount = Sint16(outline->pointCount - 6);
    AddOutlinePoint(outline, x, y, 1);
}

// Called after each of the seven moves of a flex. The first move only reaches a reference position
// and stores nothing; the next six give two cubic curves, with points 3 and 6 on the curve.
void _CsFlexPoint(Type1Font* font)
{
    if (!font->inFlex)
        return;
    switch (font->flexCount)
    {
        case 1:
        case 2:
        case 4:
        case 5:
            _CsPoint(font, 0);
            break;
        case 3:
        case 6:
            _CsPoint(font, 1);
            break;
        default:
            break;
    }
    ++font->flexCount;
}

// Multiple master blending: each result is its base value plus its deltas weighted by the
// weight vector's later entries.
void _CsBlend(Type1Font* font, Sint32 results)
{
    const Sint32 weights = font->weightCount;
    // The stack holds all base values first, then weights - 1 deltas for each result. Two weights
    // of 0.5 and one result with 100 and 20 on the stack give 100 + 20 * 0.5 = 110. With too few
    // operands the stack is left as it is.
    const Sint32 base = font->stackCount - weights * results;
    if (weights < 1 || base < 0)
        return;
    for (Sint32 i = 0; i < results; ++i)
    {
        Sint32 value = font->stack[base + i];
        for (Sint32 j = 0; j < weights - 1; ++j)
            value = _CsAdd(value, FixedMul(font->stack[base + results + i * (weights - 1) + j],
                                           font->weights[j + 1]));
        font->stack[base + i] = value;
    }
    font->stackCount = Sint16(base + results);
}

// Handles the numbered PostScript procedures without running PostScript. Values handed back are
// not pushed: they stay in their slots above stackCount, and a following pop uncovers them. For "5
// 1 3 callothersubr pop callsubr" the count falls to 0, the pop raises it to 1, and subroutine 5
// is called.
void _CsCallOtherSubr(Type1Font* font, T1HintContext* hints, Sint32 ppem)
{
    const Sint32 countBefore = font->stackCount;
    const Sint32 subr = _CsPop(font);
    const Sint32 arguments = _CsPop(font);
    Sint64 count = font->stackCount;
    switch (subr)
    {
        case 0:
            _CsFlexEnd(font, countBefore, hints, ppem);
            count = font->stackCount;
            break;
        case 1:
            font->flexCount = 0;
            font->inFlex = 1;
            _CsCurrent(font);
            break;
        case 2:
            _CsFlexPoint(font);
            break;
        case 12:
        case 13:
            count = 0;
            break;
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        {
            // Results for numbers 14 to 18; number 16, for example, blends three values.
            static constexpr Sint32 kResults[] = {1, 2, 3, 4, 6};
            _CsBlend(font, kResults[subr - 14]);
            count = font->stackCount - Sint64(arguments);
            break;
        }
        case 3:
            // Hint replacement: the stems declared at this point count give way to those that
            // follow.
            if (hints)
                T1DropStemsAt(hints, font->outline->pointCount);
            count -= arguments;
            break;
        default:
            count -= arguments;
            break;
    }
    // The argument count comes from the charstring and may be negative or huge, so the new depth
    // is computed in 64 bits and forced into the stack's range.
    font->stackCount = Sint16(std::clamp<Sint64>(count, 0, kType1StackSize));
}

// Returns false at the end of the bytes.
bool _CsEscape(Type1Font* font, Uint8 code, T1HintContext* hints, Sint32 ppem)
{
    // Operators that break out of the switch use up their operands and clear the stack; those that
    // return directly leave values for the next operator.
    const Sint32* s = font->stack;
    switch (code)
    {
        case kOpDotSection:
            break;
        case kOpVStem3:
        case kOpHStem3:
            // Three pairs of edge and width from the bottom of the stack.
            for (int i = 0; i < 3; ++i)
                _CsStem(font, hints, code == kOpVStem3, s[2 * i], s[2 * i + 1], 7);
            break;
        case kOpSeac:
            _CsSeac(font);
            break;
        case kOpSbw:
            font->sideBearing[0] = font->x = s[0];
            font->sideBearing[1] = font->y = s[1];
            font->width[0] = s[2];
            font->width[1] = s[3];
            break;
        case kOpDiv:
            if (font->stackCount >= 2)
            {
                // 64 bits, because the smallest 32-bit number divided by -1 does not fit in 32. A
                // zero divisor gives 0, and fractions are cut off: 5 by 2 is 2.
                const Sint64 top = s[font->stackCount - 1];
                Sint32& below = font->stack[font->stackCount - 2];
                below = top == 0 ? 0 : Sint32(Sint64(below) / top);
                --font->stackCount;
            }
            return true;
        case kOpCallOtherSubr:
            _CsCallOtherSubr(font, hints, ppem);
            return true;
        case kOpPop:
            // Writes nothing; it uncovers the slot that the procedure call before it left behind.
            font->stackCount = Sint16(std::min<Sint32>(font->stackCount + 1, kType1StackSize));
            return true;
        case kOpSetCurrentPoint:
            // The operands are ignored, since the pen already stands where the moves took it.
            _CsCurrent(font);
            break;
        default:
            return true;
    }
    font->stackCount = 0;
    return true;
}

// A number's bytes; false when the charstring ends inside it.
bool _CsNumber(Type1Font* font, Uint8 v, const Uint8* bytes, Sint32 length, Sint32* at)
{
    // One byte covers -107 to 107.
    if (v <= 246)
    {
        _CsPush(font, Sint32(v) - 139);
        return true;
    }
    if (v == 255)
    {
        if (*at + 4 > length)
            return false;
        const Uint8* b = bytes + *at;
        _CsPush(font, Sint32(Uint32(b[0]) << 24 | Uint32(b[1]) << 16 | Uint32(b[2]) << 8 | b[3]));
        *at += 4;
        return true;
    }
    if (*at >= length)
        return false;
    const Sint32 w = bytes[(*at)++];
    // Two bytes go on where one ends: 247 and 0 give 108, 250 and 255 give 1131, 251 and 0 give
    // -108, 254 and 255 give -1131.
    _CsPush(font, v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
    return true;
}

} // namespace

void RunCharString(Type1Font* font, const Uint8* bytes, Sint32 length, Sint32 depth,
                   T1HintContext* hints, Sint32 ppem)
{
    const Sint32* s = font->stack;
    // The budget lives in the font, so nested calls draw on the same amount and all levels stop
    // once it is used up.
    for (Sint32 at = 0; at < length && font->budget > 0;)
    {
        const Uint8 v = bytes[at++];
        --font->budget;
        if (v >= 32)
        {
            if (!_CsNumber(font, v, bytes, length, &at))
                return;
            continue;
        }
        switch (v)
        {
            case kOpHStem:
            case kOpVStem:
                _CsStem(font, hints, v == kOpVStem, s[0], s[1], 3);
                break;
            case kOpVMoveTo:
            case kOpRMoveTo:
            case kOpHMoveTo:
                // All three moves share this code; vmoveto has its only operand in slot 0, where
                // the others have dx.
                font->x = _CsAdd(font->x, v == kOpVMoveTo ? 0 : s[0]);
                font->y = _CsAdd(font->y, v == kOpVMoveTo ? s[0] : v == kOpRMoveTo ? s[1] : 0);
                // During a flex the moves only carry the pen from one curve point to the next, so
                // the contour has to stay open.
                if (!font->inFlex)
                    _CsCloseContour(font->outline);
                break;
            case kOpRLineTo:
                _CsLineTo(font, s[0], s[1]);
                break;
            case kOpHLineTo:
                _CsLineTo(font, s[0], 0);
                break;
            case kOpVLineTo:
                _CsLineTo(font, 0, s[0]);
                break;
            case kOpRRCurveTo:
                _CsCurveTo(font, s[0], s[1], s[2], s[3], s[4], s[5]);
                break;
            case kOpVHCurveTo:
                _CsCurveTo(font, 0, s[0], s[1], s[2], s[3], 0);
                break;
            case kOpHVCurveTo:
                _CsCurveTo(font, s[0], 0, s[1], s[2], 0, s[3]);
                break;
            case kOpClosePath:
                _CsCloseContour(font->outline);
                break;
            case kOpCallSubr:
                _CsCallSubr(font, depth, hints, ppem);
                // Skips the clearing of the stack below, so a subroutine can leave operands for
                // its caller.
                continue;
            case kOpReturn:
                return;
            case kOpHsbw:
                // The pen starts at the side bearing, and all path steps count from there.
                font->sideBearing[0] = font->x = s[0];
                font->sideBearing[1] = font->y = 0;
                font->width[0] = s[1];
                font->width[1] = 0;
                break;
            case kOpEndChar:
                break;
            case kOpEscape:
                if (at >= length)
                    return;
                _CsEscape(font, bytes[at++], hints, ppem);
                continue;
            default:
                continue;
        }
        font->stackCount = 0;
    }
}

// The caller owns the returned outline. A glyph number out of range, or one without a charstring,
// yields an outline without points, a zero width and the phantom points.
GlyphOutline* BuildType1Glyph(Type1Font* font, Sint32 glyph, Uint16* advanceWidth,
                              Uint16* advanceHeight, T1HintContext* hints, Sint32 ppem)
{
    GlyphOutline* outline = NewOutline(font->memory);
    // The phantom points are written even when the glyph adds no points, so the arrays must exist
    // by then.
    AllocOutlinePoints(outline, 0);
    outline->curveOrder = kGlyphCubic;
    font->outline = outline;
    font->stackCount = 0;
    font->sideBearing[0] = font->sideBearing[1] = 0;
    font->width[0] = font->width[1] = 0;
    // The accents of a glyph share its budget.
    if (!font->inSeac)
        font->budget = kCharStringBudget;
    if (glyph >= 0 && glyph < font->glyphCount && font->charStrings[glyph])
    {
        const Uint8* body = nullptr;
        const Sint32 length = _CsBody(font, font->charStrings[glyph], &body);
        font->x = font->y = font->inFlex = 0;
        if (length > 0)
            RunCharString(font, body, length, 0, hints, ppem);
        // Closes a last contour that the charstring left open.
        _CsCloseContour(font->outline);
    }
    // A seac may have left the outline a composite record of its own.
    outline = font->outline;
    const Sint32 n = outline->pointCount;
    const Sint32 top = n > 0 ? *std::max_element(outline->yUnits, outline->yUnits + n) : 0;
    const Sint32 em = font->em;
    // The phantom points lie behind the counted ones. With em 1000, width 600 and the highest
    // point at 700 they are (0,0), (600,0), (300,800) and (300,-200).
    const Sint32 verticalX = font->width[0] >> 1, verticalY = top + em / 10;
    const Sint32 xs[4] = {0, font->width[0], verticalX, verticalX};
    const Sint32 ys[4] = {0, font->width[1], verticalY, verticalY - em};
    for (Sint32 k = 0; k < kGlyphPhantomPoints; ++k)
    {
        outline->xUnits[n + k] = Sint16(xs[k]);
        outline->yUnits[n + k] = Sint16(ys[k]);
        outline->onCurve[n + k] = 0;
    }
    *advanceWidth = Uint16(font->width[0]);
    *advanceHeight = Uint16(em);
    // The outline now belongs to the caller; if the pointer stayed, FreeType1Font would free it a
    // second time.
    font->outline = nullptr;
    ReverseContours(outline);
    return outline;
}
