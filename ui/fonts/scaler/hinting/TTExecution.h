#pragma once

#include "ui/fonts/scaler/hinting/TTHintContext.h"
#include "util/PXTypes.h"

// One run of a TrueType program: the execution frame, the dispatch table, the error exit and
// the primitives every instruction builds on.

// The error codes a run stops with. The callers ignore them: the points keep the positions
// reached.
enum : int
{
    // ENDF or 0x7B outside a definition, an undefined opcode without a definition.
    kTTErrorUndefined = 0x1101,
    kTTErrorDirections = 0x1102,
    kTTErrorStackOverflow = 0x1103,
    kTTErrorStackUnderflow = 0x1104,
    kTTErrorPoint = 0x1105,
    kTTErrorZone = 0x1106,
    // A contour whose points lie outside its zone.
    kTTErrorContour = 0x1107,
    // A function number out of range, or of a function never defined.
    kTTErrorFunction = 0x1108,
    // More instruction definitions than the font declares.
    kTTErrorInstructionDef = 0x1109,
    kTTErrorCvt = 0x110A,
    // Storage access in a font without storage.
    kTTErrorStorage = 0x110B,
    kTTErrorJump = 0x110C,
    // Inline data or a skip past the end of the code.
    kTTErrorPastEnd = 0x110D,
    kTTErrorCallDepth = 0x110E,
    // A loop count above the points of the zone.
    kTTErrorLoop = 0x110F,
    kTTErrorDivideByZero = 0x1110,
    kTTErrorBudget = 0x1111,
    // FDEF or IDEF in a glyph program, or in code that is not a kept copy of fpgm or prep.
    kTTErrorDefinitionInGlyph = 0x1112
};

// Calls nested deeper than this stop the run.
constexpr Sint32 kTTMaxCallDepth = 64;

using TTHandler = void (*)(TTExecState* state);
using TTTraceFunction = void (*)(TTExecState* state);
using TTMoveFunction = void (*)(TTExecState* state, TTZone* zone, Sint32 point, Sint32 distance);
using TTProjectFunction = Sint32 (*)(const TTExecState* state, Sint32 dx, Sint32 dy);
using TTRunLoopFunction = void (*)(TTExecState* state, const Uint8* start, const Uint8* end);
using TTReadCvtFunction = Sint32 (*)(TTExecState* state, Sint32 index);
using TTSingleWidthFunction = Sint32 (*)(const TTExecState* state);

// The 256 handlers, then the directions AA chooses from (2.30) and their costs.
struct TTDispatch
{
    TTHandler handlers[256];
    Sint32 directions[kTTDirectionCount][2];
    Uint16 costs[kTTDirectionCount];
};

struct TTVector
{
    Sint16 x;
    Sint16 y;
};

struct TTExecState
{
    const Uint8* ip;
    Uint32 opcode;
    TTZone* zp0;
    TTZone* zp1;
    TTZone* zp2;
    TTVector projection;
    TTVector freedom;
    TTVector dualProjection;
    // The next free slot.
    Sint32* sp;
    TTZone* zonesBase;
    TTGraphicsState* gs;
    TTTraceFunction trace;
    Sint32 rp0;
    Sint32 rp1;
    Sint32 rp2;
    // Filled by the traced loop only.
    Uint16 roundStateCode;
    // The loop count minus one; 32 bits, so that a large count is not cut to a small one.
    Sint32 loop;
    // projection · freedom, never below 1/16 in magnitude.
    Sint16 pvDotFv;
    TTMoveFunction movePoint;
    TTProjectFunction project;
    TTProjectFunction dualProject;
    TTRunLoopFunction runLoop;
    TTReadCvtFunction readCvt;
    TTSingleWidthFunction singleWidth;
    // The error exit is the catch in TTExecute. The code running now, which jumps, skips and
    // inline data must stay inside, and the program it belongs to.
    const Uint8* rangeStart;
    const Uint8* rangeEnd;
    Uint16 rangeProgram;
    Sint32 callDepth;
    Sint32 budget;
};

// 0 or the code the run stopped with. Programs other than fpgm do not run at 1 pixel per em.
int TTExecute(TTZone* zones, const Uint8* start, const Uint8* end, TTGraphicsState* gs,
              TTTraceFunction trace);
// Unwinds to the error exit of the current TTExecute.
[[noreturn]] void TTFail(TTExecState* state, int code);
void TTInitDispatch(TTGraphicsState* gs);
void TTRunLoop(TTExecState* state, const Uint8* start, const Uint8* end);
// Also calls the trace callback before each instruction, and stops once it has cleared itself.
void TTRunLoopTraced(TTExecState* state, const Uint8* start, const Uint8* end);

// handler for the opcodes first to last.
inline void TTSetHandlers(TTHandler* handlers, Uint32 first, Uint32 last, TTHandler handler)
{
    for (Uint32 opcode = first; opcode <= last; ++opcode)
        handlers[opcode] = handler;
}
// The handlers of each instruction family, into the table.
void TTFillStateHandlers(TTHandler* handlers);
void TTFillPointHandlers(TTHandler* handlers);

inline Sint32 TTWrapAdd(Sint32 a, Sint32 b)
{
    return Sint32(Uint32(a) + Uint32(b));
}

inline Sint32 TTWrapSub(Sint32 a, Sint32 b)
{
    return Sint32(Uint32(a) - Uint32(b));
}

inline Sint32 TTPop(TTExecState* state)
{
    if (state->sp == state->gs->stack)
        TTFail(state, kTTErrorStackUnderflow);
    return *--state->sp;
}

inline void TTPush(TTExecState* state, Sint32 value)
{
    if (state->sp == state->gs->stack + state->gs->stackElements)
        TTFail(state, kTTErrorStackOverflow);
    *state->sp++ = value;
}

// The point number, or the run stops when the zone has no such point.
inline Sint32 TTCheckPoint(TTExecState* state, const TTZone* zone, Sint32 point)
{
    if (Uint32(point) >= Uint32(zone->pointCount))
        TTFail(state, kTTErrorPoint);
    return point;
}

inline Sint32 TTPopPoint(TTExecState* state, const TTZone* zone)
{
    return TTCheckPoint(state, zone, TTPop(state));
}

// count bytes of inline data at ip, which moves past them; the run stops when they pass the end
// of the code running.
const Uint8* TTTakeBytes(TTExecState* state, Sint32 count);
// Steps over one instruction and its inline data; its opcode.
Uint8 TTSkipInstruction(TTExecState* state);
// ppem, or for non-square sizes the size along the projection vector.
Sint32 TTPixelSize(const TTExecState* state);

// The values of loop + 1 points may be taken: none when the count is negative.
Sint32 TTLoopCount(TTExecState* state, const TTZone* zone);
// The first and last point of the zone's contour, both inside the zone.
void TTContourRange(TTExecState* state, const TTZone* zone, Sint32 contour, Sint32* first,
                    Sint32* last);

// Rounding, by the current round state.
Sint32 TTRoundToGrid(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundToHalfGrid(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundToDoubleGrid(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundDownToGrid(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundUpToGrid(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundOff(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundSuper(const TTParameters* parameters, Sint32 value);
Sint32 TTRoundSuper45(const TTParameters* parameters, Sint32 value);
inline Sint32 TTRound(const TTExecState* state, Sint32 value)
{
    return state->gs->current.round(&state->gs->current, value);
}

// The movers: along x only, y only, or the freedom vector with the projection's correction.
void TTMoveX(TTExecState* state, TTZone* zone, Sint32 point, Sint32 distance);
void TTMoveY(TTExecState* state, TTZone* zone, Sint32 point, Sint32 distance);
void TTMoveGeneral(TTExecState* state, TTZone* zone, Sint32 point, Sint32 distance);
// The (dx, dy) the general mover would apply for the distance.
void TTFreedomShift(const TTExecState* state, Sint32 distance, Sint32* dx, Sint32* dy);
// Adds (dx, dy) along the axes the freedom vector has and marks them touched.
void TTShiftPoint(const TTExecState* state, TTZone* zone, Sint32 point, Sint32 dx, Sint32 dy);

Sint32 TTProjectX(const TTExecState* state, Sint32 dx, Sint32 dy);
Sint32 TTProjectY(const TTExecState* state, Sint32 dx, Sint32 dy);
// Onto the projection vector.
Sint32 TTProjectGeneral(const TTExecState* state, Sint32 dx, Sint32 dy);
// Onto the dual projection vector.
Sint32 TTProjectDual(const TTExecState* state, Sint32 dx, Sint32 dy);

// projection · freedom, kept away from zero.
void TTUpdateDot(TTExecState* state);
// The projection factor of non-square sizes: how much the projection vector's direction is
// stretched.
Sint32 TTProjectionFactor(const TTExecState* state);
// Font units to pixels, as the control values are scaled.
Sint32 TTScaleUnits(const TTGraphicsState* gs, Sint32 units);
// (x, y) normalised into a 2.14 vector; a zero vector becomes the x axis.
TTVector TTNormalise(Sint32 x, Sint32 y);
