/*
 * Runs a range of TrueType bytecode by sending each opcode through a handler table, and supplies
 * the rounding, projection and point-moving functions that go with it. TTInitDispatch must fill
 * the table before TTExecute is called, which sets up a fresh TTExecState and enters the traced or
 * plain run loop. The state holds function pointers for moving, projecting and reading control
 * values, chosen to fit the current vectors and pixel shape. A fault at any depth unwinds to
 * TTExecute and becomes its return code.
 */
#include "ui/fonts/scaler/hinting/TTExecution.h"

#include "ui/fonts/scaler/GlyphProduction.h"
#include "ui/fonts/scaler/ScalerFixed.h"

namespace
{

// The error exit: thrown by TTFail, caught by the TTExecute that runs.
struct sTTFault
{
    int code;
};

constexpr Sint32 kTTOne16 = 0x10000;
constexpr Sint16 kTTOne14 = 0x4000;
constexpr Sint32 kTTHalfSqrt2 = 0x2D413CCD;

// AA's directions: (-a, b) normalised in 2.30, and 64 × its length.
struct sTTDirection
{
    Sint32 x, y;
    Uint16 cost;
};
// Rows run in order of rising cost. Row 2 is the direction (-1, 2): its length is the square root
// of 5, and 64 times that rounds to 143.
constexpr sTTDirection kTTDirections[kTTDirectionCount] = {
    {0x0, 0x40000000, 64},          {-0x2D413CCD, 0x2D413CCD, 91},  {-0x1C9F25C6, 0x393E4B8B, 143},
    {-0x143D1362, 0x3CB73A27, 202}, {-0x23803540, 0x35404FE1, 231}, {-0xF85B424, 0x3E16D092, 264},
    {-0x26666666, 0x33333333, 320}, {-0xC8D2AB1, 0x3EC1D573, 326},  {-0x17C4DD66, 0x3B6C2980, 345},
    {-0x20ED7F9B, 0x36E12A02, 373}, {-0xA858354, 0x3F2113FB, 389},  {-0x27FB00F0, 0x31F9C12C, 410},
    {-0x90D0C29, 0x3F5B551F, 453},  {-0x119507ED, 0x3D899BBD, 466}, {-0x1935F94A, 0x3AD345AD, 487},
    {-0x28F8C7FD, 0x312A8996, 500}, {-0x1FC0BD89, 0x37914BAF, 516}, {-0x7F02F62, 0x3F817B11, 516},
    {-0x1678CE75, 0x3BECD137, 547}, {-0x253301AE, 0x3414358E, 551},
};

// Negating as unsigned keeps the most negative value defined: it gives 0x80000000.
Uint32 _TTMagnitude(Sint32 v)
{
    return v < 0 ? 0u - Uint32(v) : Uint32(v);
}

// A rounded magnitude given back its value's sign; a non-zero value whose result changed sign
// gives the fallback instead.
Sint32 _TTSigned(Sint32 value, Uint32 rounded, Sint32 fallback)
{
    const Sint32 result = Sint32(value < 0 ? 0u - rounded : rounded);
    // Super rounding can cross zero: value 10, phase 20, threshold 0 and a 64-unit period give -64
    // + 20 = -44, so the phase, 20, is returned. Zero passes both tests and keeps its result.
    if ((value > 0 && result < 0) || (value < 0 && result > 0))
        return value < 0 ? -fallback : fallback;
    return result;
}

// The position in the array is the code handed to the trace function, so the order must stay; a
// function not listed gives 0xFFFF.
Uint16 _TTRoundStateCode(TTRoundFunction round)
{
    const TTRoundFunction order[] = {&TTRoundToHalfGrid, &TTRoundToGrid,   &TTRoundToDoubleGrid,
                                     &TTRoundDownToGrid, &TTRoundUpToGrid, &TTRoundOff,
                                     &TTRoundSuper,      &TTRoundSuper45};
    for (Uint16 code = 0; code < 8; ++code)
    {
        if (order[code] == round)
            return code;
    }
    return 0xFFFF;
}

// An index out of range reads entry 0, while an empty table is a fault.
Sint32 _TTReadCvtSquare(TTExecState* state, Sint32 index)
{
    const TTGraphicsState* gs = state->gs;
    if (gs->cvtCount <= 0)
        TTFail(state, kTTErrorCvt);
    return gs->cvt[index < 0 || index >= gs->cvtCount ? 0 : index];
}

Sint32 _TTReadCvtStretched(TTExecState* state, Sint32 index)
{
    const Sint32 value = _TTReadCvtSquare(state, index);
    // The value is doubled before the multiplication and halved after it to round on one extra
    // bit: 5 at a factor of 0.5 becomes 10, 5, then (5 + 1) >> 1 = 3.
    return TTWrapAdd(FixedMul(TTWrapAdd(value, value), TTProjectionFactor(state)), 1) >> 1;
}

Sint32 _TTSingleWidthSquare(const TTExecState* state)
{
    return state->gs->current.singleWidthValue;
}

Sint32 _TTSingleWidthStretched(const TTExecState* state)
{
    return FixedMul(state->gs->current.singleWidthValue, TTProjectionFactor(state));
}

void _TTRunOne(TTExecState* state)
{
    // A budget of 2 allows two instructions and faults on the third. Nested ranges draw on the
    // same count, so endless loops and recursion end here too.
    if (--state->budget < 0)
        TTFail(state, kTTErrorBudget);
    // The pointer is past the opcode before the handler runs, so a handler sees the following byte
    // and may set a new position.
    const Uint32 opcode = *state->ip++;
    state->opcode = opcode;
    state->gs->dispatch->handlers[opcode](state);
}

} // namespace

// Does not return, and callers rely on that by having no path after it. It must be called beneath
// TTExecute, whose catch is the one that takes the fault.
void TTFail(TTExecState*, int code)
{
    throw sTTFault{code};
}

namespace
{

// Runs [start, end) as the code in range, then returns to the caller's code.
void _TTRunRange(TTExecState* state, const Uint8* start, const Uint8* end, bool traced)
{
    // The caller's position is kept in locals, so ranges can nest. A fault skips the restoring,
    // but the state then ends with TTExecute.
    const Uint8* const ip = state->ip;
    const Uint8* const rangeStart = state->rangeStart;
    const Uint8* const rangeEnd = state->rangeEnd;
    state->ip = start;
    state->rangeStart = start;
    state->rangeEnd = end;
    while (state->ip < end)
    {
        if (traced)
        {
            // A cleared trace pointer stops execution, not just tracing. It is tested again after
            // the callback, which may clear it, and enclosing traced ranges stop at their next
            // pass. TTExecute still returns 0.
            if (!state->trace)
                break;
            state->roundStateCode = _TTRoundStateCode(state->gs->current.round);
            state->trace(state);
            if (!state->trace)
                break;
        }
        _TTRunOne(state);
    }
    state->ip = ip;
    state->rangeStart = rangeStart;
    state->rangeEnd = rangeEnd;
}

} // namespace

void TTRunLoop(TTExecState* state, const Uint8* start, const Uint8* end)
{
    _TTRunRange(state, start, end, false);
}

void TTRunLoopTraced(TTExecState* state, const Uint8* start, const Uint8* end)
{
    _TTRunRange(state, start, end, true);
}

// Returns 0 both after a full run and when the size is too small to run anything; otherwise the
// fault's code. Changes made to the zones and graphics state before a fault are not undone.
int TTExecute(TTZone* zones, const Uint8* start, const Uint8* end, TTGraphicsState* gs,
              TTTraceFunction trace)
{
    const bool fontProgram = gs->defineProgram == 1;
    if (!fontProgram)
    {
        if (gs->ppem <= 1)
            return 0;
        // With unequal ratios each axis needs more than one pixel per em: 2.0 at a ratio of 0.5 is
        // exactly 1.0, so nothing runs.
        if (!gs->square && (FixedMul(gs->ppemFixed, gs->xRatio) <= kTTOne16 ||
                            FixedMul(gs->ppemFixed, gs->yRatio) <= kTTOne16))
            return 0;
    }
    if (!gs->inPreProgram && gs->current.singleWidthUnits != 0)
        gs->current.singleWidthValue = TTScaleUnits(gs, gs->current.singleWidthUnits);

    // Zeroing matters for the loop field, which holds the repeat count less one, so the first
    // instruction acts once.
    TTExecState state{};
    TTZone* zone = gs->inPreProgram ? &zones[0] : &zones[1];
    state.zp0 = state.zp1 = state.zp2 = zone;
    // Vectors, their dot product and the move and project functions must agree; here everything
    // starts on the x axis.
    state.projection = state.freedom = state.dualProjection = {kTTOne14, 0};
    state.pvDotFv = kTTOne14;
    state.movePoint = &TTMoveX;
    state.project = state.dualProject = &TTProjectX;
    state.sp = gs->stack;
    state.zonesBase = zones;
    state.gs = gs;
    state.trace = trace;
    state.runLoop = trace ? &TTRunLoopTraced : &TTRunLoop;
    const bool square = gs->square || fontProgram;
    state.readCvt = square ? &_TTReadCvtSquare : &_TTReadCvtStretched;
    state.singleWidth = square ? &_TTSingleWidthSquare : &_TTSingleWidthStretched;
    state.rangeProgram = fontProgram        ? kTTProgramFpgm
                         : gs->inPreProgram ? kTTProgramPrep
                                            : kTTProgramGlyph;
    state.budget = gs->instructionBudget;
    try
    {
        gs->instructionDefCount = 0;
        gs->directions = gs->dispatch->directions;
        gs->directionCosts = gs->dispatch->costs;
        // Probes one entry that TTInitDispatch copies in, before any opcode is dispatched through
        // the same table.
        if (gs->directions[1][1] != kTTHalfSqrt2)
            TTFail(&state, kTTErrorDirections);
        state.runLoop(&state, start, end);
    }
    catch (const sTTFault& fault)
    {
        return fault.code;
    }
    return 0;
}

void TTInitDispatch(TTGraphicsState* gs)
{
    TTDispatch* dispatch = gs->dispatch;
    TTFillStateHandlers(dispatch->handlers);
    TTFillPointHandlers(dispatch->handlers);
    for (Sint32 k = 0; k < kTTDirectionCount; ++k)
    {
        dispatch->directions[k][0] = kTTDirections[k].x;
        dispatch->directions[k][1] = kTTDirections[k].y;
        dispatch->costs[k] = kTTDirections[k].cost;
    }
    gs->directions = dispatch->directions;
    gs->directionCosts = dispatch->costs;
}

// Takes the repeat count and resets it to one for the next instruction. A stored 4 means 5 points,
// which is a fault in a zone of 4; a negative stored value gives 0.
Sint32 TTLoopCount(TTExecState* state, const TTZone* zone)
{
    const Sint32 count = state->loop + 1;
    state->loop = 0;
    if (count <= 0)
        return 0;
    if (count > zone->pointCount)
        TTFail(state, kTTErrorLoop);
    return count;
}

// Both ends are inclusive, so a one-point contour passes. The contour index must already be valid.
void TTContourRange(TTExecState* state, const TTZone* zone, Sint32 contour, Sint32* first,
                    Sint32* last)
{
    *first = zone->startPoints[contour];
    *last = zone->endPoints[contour];
    if (*first < 0 || *last < *first || *last >= zone->pointCount)
        TTFail(state, kTTErrorContour);
}

Sint32 TTRoundToGrid(const TTParameters*, Sint32 value)
{
    // Rounding the magnitude makes the result symmetric: 32 gives 64 and -32 gives -64. Near the
    // top of the range the sum wraps to a negative number and the fallback 0 is used.
    return _TTSigned(value, (_TTMagnitude(value) + 32) & ~63u, 0);
}

Sint32 TTRoundToHalfGrid(const TTParameters*, Sint32 value)
{
    // The result is a pixel centre: 70 gives 96, and 0 gives 32.
    return _TTSigned(value, (_TTMagnitude(value) & ~63u) + 32, 32);
}

Sint32 TTRoundToDoubleGrid(const TTParameters*, Sint32 value)
{
    // Steps are half pixels: 20 gives 32.
    return _TTSigned(value, (_TTMagnitude(value) + 16) & ~31u, 0);
}

Sint32 TTRoundDownToGrid(const TTParameters*, Sint32 value)
{
    // Down means towards zero: -100 gives -64.
    return _TTSigned(value, _TTMagnitude(value) & ~63u, 0);
}

Sint32 TTRoundUpToGrid(const TTParameters*, Sint32 value)
{
    // Up means away from zero: -1 gives -64.
    return _TTSigned(value, (_TTMagnitude(value) + 63) & ~63u, 0);
}

Sint32 TTRoundOff(const TTParameters*, Sint32 value)
{
    return value;
}

Sint32 TTRoundSuper(const TTParameters* parameters, Sint32 value)
{
    // With phase 16, threshold 32 and a 64-unit period, 50 becomes 66, is masked to 64 and ends as
    // 80. Masking needs a power-of-two period.
    const Uint32 shifted = _TTMagnitude(value) - Uint32(Sint32(parameters->phase)) +
                           Uint32(Sint32(parameters->threshold));
    const Uint32 rounded = (shifted & Uint32(parameters->periodMask)) + Uint32(parameters->phase);
    return _TTSigned(value, rounded, parameters->phase);
}

Sint32 TTRoundSuper45(const TTParameters* parameters, Sint32 value)
{
    const Sint32 period = parameters->period45 >> 14;
    const Sint32 shifted = Sint32(_TTMagnitude(value) - Uint32(Sint32(parameters->phase)) +
                                  Uint32(Sint32(parameters->threshold)));
    // Division replaces the mask for other periods. The quotient is in 26.6, so clearing six bits
    // leaves whole periods: 100 over a period of 0.7071 is about 141, cut to 128, which scales
    // back to about 90.5.
    const Sint32 periods = FixedDiv(shifted, period);
    const Sint32 rounded = TTWrapAdd(FixedMul(periods & ~63, period), parameters->phase);
    return _TTSigned(value, Uint32(rounded), parameters->phase);
}

void TTMoveX(TTExecState*, TTZone* zone, Sint32 point, Sint32 distance)
{
    zone->x[point] = TTWrapAdd(zone->x[point], distance);
    // Bit 1 marks a point touched in x, bit 2 in y.
    zone->touched[point] |= 1;
}

void TTMoveY(TTExecState*, TTZone* zone, Sint32 point, Sint32 distance)
{
    zone->y[point] = TTWrapAdd(zone->y[point], distance);
    zone->touched[point] |= 2;
}

// Along a freedom vector of (1, 0) with a dot product of 0.5, a distance of 64 needs dx = 128.
// TTUpdateDot keeps the divisor away from zero.
void TTFreedomShift(const TTExecState* state, Sint32 distance, Sint32* dx, Sint32* dy)
{
    const TTVector freedom = state->freedom;
    if (state->pvDotFv == kTTOne14)
    {
        *dx = MulBy2Dot14(distance, freedom.x);
        *dy = MulBy2Dot14(distance, freedom.y);
        return;
    }
    // The freedom vector's share of a move that projects to the distance, with 4 bits more.
    const auto part = [&](Sint16 component)
    { return TTWrapAdd(FixedMul(distance, FixedDiv(component * 16, state->pvDotFv)), 4) >> 4; };
    *dx = part(freedom.x);
    *dy = part(freedom.y);
}

// An axis with no freedom component is neither moved nor marked; one with a component is marked
// even when its shift is 0.
void TTShiftPoint(const TTExecState* state, TTZone* zone, Sint32 point, Sint32 dx, Sint32 dy)
{
    if (state->freedom.x != 0)
    {
        zone->x[point] = TTWrapAdd(zone->x[point], dx);
        zone->touched[point] |= 1;
    }
    if (state->freedom.y != 0)
    {
        zone->y[point] = TTWrapAdd(zone->y[point], dy);
        zone->touched[point] |= 2;
    }
}

void TTMoveGeneral(TTExecState* state, TTZone* zone, Sint32 point, Sint32 distance)
{
    Sint32 dx = 0, dy = 0;
    TTFreedomShift(state, distance, &dx, &dy);
    TTShiftPoint(state, zone, point, dx, dy);
}

Sint32 TTProjectX(const TTExecState*, Sint32 dx, Sint32)
{
    return dx;
}

Sint32 TTProjectY(const TTExecState*, Sint32, Sint32 dy)
{
    return dy;
}

Sint32 TTProjectGeneral(const TTExecState* state, Sint32 dx, Sint32 dy)
{
    return TTWrapAdd(MulBy2Dot14(dx, state->projection.x), MulBy2Dot14(dy, state->projection.y));
}

Sint32 TTProjectDual(const TTExecState* state, Sint32 dx, Sint32 dy)
{
    return TTWrapAdd(MulBy2Dot14(dx, state->dualProjection.x),
                     MulBy2Dot14(dy, state->dualProjection.y));
}

// Must run after either vector changes, since TTFreedomShift divides by the result.
void TTUpdateDot(TTExecState* state)
{
    Sint32 dot = MulBy2Dot14(state->projection.x, state->freedom.x) +
                 MulBy2Dot14(state->projection.y, state->freedom.y);
    if (dot > 0x7FFF)
        dot = 0x7FFF;
    if (dot < -0x8000)
        dot = -0x8000;
    // Below 1/16 in size the dot product is replaced by 1 or -1, which limits how far nearly
    // perpendicular vectors can throw a point.
    if (dot > -0x400 && dot < 0x400)
        dot = dot < 0 ? -kTTOne14 : kTTOne14;
    state->pvDotFv = Sint16(dot);
}

// On a slanted projection the ratios are weighted by the squared components: at 45 degrees, ratios
// 1.0 and 0.5 give about 0.75.
Sint32 TTProjectionFactor(const TTExecState* state)
{
    const TTGraphicsState* gs = state->gs;
    const TTVector projection = state->projection;
    if (projection.y == 0)
        return gs->xRatio;
    if (projection.x == 0)
        return gs->yRatio;
    const auto square = [](Sint16 c)
    {
        const Sint32 squared = MulBy2Dot14(c, c);
        // A component of -2.0 squares to 4.0, beyond 2.14, hence the limit.
        return Sint16(squared > 0x7FFF ? 0x7FFF : squared);
    };
    return TTWrapAdd(MulBy2Dot14(gs->xRatio, square(projection.x)),
                     MulBy2Dot14(gs->yRatio, square(projection.y)));
}

Sint32 TTScaleUnits(const TTGraphicsState* gs, Sint32 units)
{
    return ScaleValue(&gs->cvtScale, units);
}

TTVector TTNormalise(Sint32 x, Sint32 y)
{
    if (x == 0 && y == 0)
        return {kTTOne14, 0};
    // Shifted up for the precision of the length.
    const Sint32 sx = Sint32(Uint32(x) << 10), sy = Sint32(Uint32(y) << 10);
    const Sint32 length = VectorLength(sx, sy);
    const auto component = [&](Sint32 c)
    {
        // Rounds a 16.16 quotient to 2.14: for (3, 4) the x part is 0.6, giving 9830. The shared
        // shift cancels out in the division.
        const Sint32 unit = TTWrapAdd(FixedDiv(c, length), 1) >> 2;
        return Sint16(unit > 0x7FFF ? 0x7FFF : unit < -0x8000 ? -0x8000 : unit);
    };
    return {component(sx), component(sy)};
}
