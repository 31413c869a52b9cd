/*
 * Executes the TrueType instructions that work on interpreter state rather than on outline points:
 * vectors, reference points, zones, rounding, the stack, arithmetic, storage, the control value
 * table, branches and definitions. TTFillStateHandlers puts the handlers in a table indexed by
 * opcode, and a handler serving several opcodes reads state->opcode to tell them apart. Operands
 * come off the shared stack, inline data is taken at state->ip, and lasting settings go to
 * state->gs. Function and instruction definitions are recorded as ranges of a kept program and
 * later run through state->runLoop. After a failed check the handlers go straight on to use the
 * bad value, so they depend on TTFail not returning.
 */
#include "ui/fonts/scaler/hinting/TTExecution.h"

#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/SfntTables.h"

#include <cstdint>
#include <initializer_list>

namespace
{

// One in 2.14, the format of vector components; the constant below is one in 16.16, the format of
// the projection factor.
constexpr Sint16 kTTSOne14 = 0x4000;
constexpr Sint32 kTTSOne16 = 0x10000;

// The stored vector's component on an axis, kept away from zero as the dot product is.
void _TTSAxisDot(TTExecState* state, Sint16 component)
{
    // With one vector lying on an axis, the dot product is just the other's component there.
    // Magnitudes under 0x400, a sixteenth, become a full one of the same sign: -0x3FF gives
    // -0x4000, and 0 gives +0x4000. This keeps a later division by the dot product from blowing
    // up.
    Sint32 dot = component;
    if (dot > -0x400 && dot < 0x400)
        dot = dot < 0 ? -kTTSOne14 : kTTSOne14;
    state->pvDotFv = Sint16(dot);
}

void _TTSVectorToAxis(TTExecState* state)
{
    // Bit 0 picks the axis in all six opcodes: set for x, clear for y.
    const bool xAxis = state->opcode & 1;
    const TTVector axis = xAxis ? TTVector{kTTSOne14, 0} : TTVector{0, kTTSOne14};
    const TTProjectFunction projection = xAxis ? &TTProjectX : &TTProjectY;
    switch (state->opcode)
    {
        case 0x00:
        // Both vectors share the axis, so the dot product is exactly one and the cheaper
        // single-axis mover will do. The other cases change one vector and keep the general mover,
        // even if the two happen to coincide.
        case 0x01:
            state->projection = state->freedom = axis;
            state->movePoint = xAxis ? &TTMoveX : &TTMoveY;
            state->project = state->dualProject = projection;
            state->pvDotFv = kTTSOne14;
            break;
        case 0x02:
        case 0x03:
            state->projection = axis;
            state->project = state->dualProject = projection;
            _TTSAxisDot(state, xAxis ? state->freedom.x : state->freedom.y);
            state->movePoint = &TTMoveGeneral;
            break;
        default:
            state->freedom = axis;
            _TTSAxisDot(state, xAxis ? state->projection.x : state->projection.y);
            state->movePoint = &TTMoveGeneral;
            break;
    }
}

// The line from zp2[p2] to zp1[p1] of the positions given, turned by +90° with bit 0.
TTVector _TTSLineVector(const TTExecState* state, Sint32 p1, Sint32 p2, bool original)
{
    // The two points may lie in different zones, so each index is used only with its own zone.
    // Differences wrap, which keeps extreme coordinates from being undefined overflow.
    const TTZone* z1 = state->zp1;
    const TTZone* z2 = state->zp2;
    Sint32 dx = original ? TTWrapSub(z1->ox[p1], z2->ox[p2]) : TTWrapSub(z1->x[p1], z2->x[p2]);
    Sint32 dy = original ? TTWrapSub(z1->oy[p1], z2->oy[p2]) : TTWrapSub(z1->y[p1], z2->y[p2]);
    // A quarter turn anticlockwise maps (dx, dy) to (-dy, dx), so (64, 0) becomes (0, 64). The old
    // dx has to be saved before it is overwritten.
    if (state->opcode & 1)
    {
        const Sint32 turned = dx;
        dx = TTWrapSub(0, dy);
        dy = turned;
    }
    return TTNormalise(dx, dy);
}

void _TTSVectorToLine(TTExecState* state)
{
    // The top of the stack is the point in zp2 and the next one is in zp1; swapping the pops would
    // reverse the line and pair the points with the wrong zones.
    const Sint32 p2 = TTPopPoint(state, state->zp2);
    const Sint32 p1 = TTPopPoint(state, state->zp1);
    const TTVector vector = _TTSLineVector(state, p1, p2, false);
    if (state->opcode < 0x08)
    {
        state->projection = vector;
        state->project = state->dualProject = &TTProjectGeneral;
    }
    else
    {
        state->freedom = vector;
        state->movePoint = &TTMoveGeneral;
    }
    // The dot product depends on both vectors, so it is recomputed whichever of them was replaced.
    TTUpdateDot(state);
}

void _TTSDualVectorToLine(TTExecState* state)
{
    const Sint32 p2 = TTPopPoint(state, state->zp2);
    const Sint32 p1 = TTPopPoint(state, state->zp1);
    // The same two points are measured twice: on the original outline for the dual projection and
    // on the current one for the ordinary projection. Distances can then be taken in either
    // outline along its own line.
    state->dualProjection = _TTSLineVector(state, p1, p2, true);
    state->projection = _TTSLineVector(state, p1, p2, false);
    state->project = &TTProjectGeneral;
    state->dualProject = &TTProjectDual;
    TTUpdateDot(state);
}

void _TTSVectorFromStack(TTExecState* state)
{
    // y was pushed last and so comes off first. Only the low 16 bits of each value count, read as
    // signed 2.14, and the vector is stored as given, without normalising.
    const Sint16 y = Sint16(TTPop(state));
    const Sint16 x = Sint16(TTPop(state));
    if (state->opcode == 0x0A)
    {
        state->projection = {x, y};
        state->project = state->dualProject = &TTProjectGeneral;
    }
    else
        state->freedom = {x, y};
    state->movePoint = &TTMoveGeneral;
    TTUpdateDot(state);
}

void _TTSGetVector(TTExecState* state)
{
    const TTVector vector = state->opcode == 0x0C ? state->projection : state->freedom;
    // x then y, the order in which _TTSVectorFromStack expects them back.
    TTPush(state, vector.x);
    TTPush(state, vector.y);
}

void _TTSFreedomToProjection(TTExecState* state)
{
    state->freedom = state->projection;
    // A unit vector's dot product with itself is one, so there is nothing to compute.
    state->pvDotFv = kTTSOne14;
    state->movePoint = &TTMoveGeneral;
}

void _TTSSetReference(TTExecState* state)
{
    const Sint32 value = TTPop(state);
    switch (state->opcode)
    {
        case 0x10:
            state->rp0 = value;
            break;
        case 0x11:
            state->rp1 = value;
            break;
        case 0x12:
            state->rp2 = value;
            break;
        case 0x17:
            // Holds the repeats left after the first, so a count of 5 is stored as 4.
            state->loop = TTWrapSub(value, 1);
            break;
        // Opcode 0x21 ends here: taking the value off the stack was its whole effect.
        default:
            break;
    }
}

void _TTSSetZone(TTExecState* state)
{
    const Sint32 number = TTPop(state);
    // Only zones 0 and 1 exist. The check must come before the pointer is formed, since the number
    // is used directly as an index from zonesBase.
    if (number != 0 && number != 1)
        TTFail(state, kTTErrorZone);
    TTZone* zone = state->zonesBase + number;
    switch (state->opcode)
    {
        case 0x13:
            state->zp0 = zone;
            break;
        case 0x14:
            state->zp1 = zone;
            break;
        case 0x15:
            state->zp2 = zone;
            break;
        default:
            state->zp0 = state->zp1 = state->zp2 = zone;
            break;
    }
}

void _TTSSetRoundState(TTExecState* state)
{
    // Opcode 0x18 keeps this default. Only the function pointer changes here; the period, phase
    // and threshold belong to _TTSSuperRound.
    TTRoundFunction round = &TTRoundToGrid;
    switch (state->opcode)
    {
        case 0x19:
            round = &TTRoundToHalfGrid;
            break;
        case 0x3D:
            round = &TTRoundToDoubleGrid;
            break;
        case 0x7A:
            round = &TTRoundOff;
            break;
        case 0x7C:
            round = &TTRoundUpToGrid;
            break;
        case 0x7D:
            round = &TTRoundDownToGrid;
            break;
        default:
            break;
    }
    state->gs->current.round = round;
}

void _TTSSetDistanceState(TTExecState* state)
{
    const Sint32 value = TTPop(state);
    TTParameters& current = state->gs->current;
    switch (state->opcode)
    {
        case 0x1A:
            current.minimumDistance = value;
            break;
        case 0x1D:
            current.controlValueCutIn = value;
            break;
        case 0x1E:
            current.singleWidthCutIn = value;
            break;
        default:
            // The operand is in font units, cut to 16 bits. Its scaled form is worked out now and
            // stored beside it, so the two must be updated together.
            current.singleWidthUnits = Sint16(value);
            current.singleWidthValue = TTScaleUnits(state->gs, current.singleWidthUnits);
            break;
    }
}

void _TTSSetWordState(TTExecState* state)
{
    // These settings are words, so the upper half of the stack value is dropped.
    const Uint16 value = Uint16(TTPop(state));
    TTParameters& current = state->gs->current;
    switch (state->opcode)
    {
        case 0x5E:
            current.deltaBase = value;
            break;
        case 0x5F:
            current.deltaShift = value;
            break;
        case 0x7E:
            current.angleWeight = value;
            break;
        default:
            current.scanControl = value;
            break;
    }
}

void _TTSFlipState(TTExecState* state)
{
    state->gs->current.autoFlip = state->opcode == 0x4D;
}

void _TTSDebug(TTExecState* state)
{
    TTPop(state);
}

// IF with a false condition, or ELSE: on to the matching EIF, or for IF past an ELSE at its
// own level.
void _TTSSkipConditional(TTExecState* state, bool stopAtElse)
{
    // Counts open IFs, so that an inner ELSE or EIF does not end the skip. For an IF, the bytes 58
    // 1B 59 1B raise the level to 2, pass the inner ELSE, drop back to 1 and stop after the last
    // 1B. Stepping by whole instructions keeps pushed data from being taken for opcodes, and a
    // missing EIF fails at the end of the range.
    Sint32 level = 1;
    for (;;)
    {
        const Uint8 opcode = TTSkipInstruction(state);
        if (opcode == 0x58)
            ++level;
        else if (opcode == 0x59 && --level == 0)
            return;
        else if (opcode == 0x1B && stopAtElse && level == 1)
            return;
    }
}

void _TTSIf(TTExecState* state)
{
    if (TTPop(state) == 0)
        _TTSSkipConditional(state, true);
}

void _TTSElse(TTExecState* state)
{
    // ELSE is only executed after a true branch has run to its end, so what follows must be
    // skipped. A false IF lands beyond the ELSE and never runs it.
    _TTSSkipConditional(state, false);
}

void _TTSNothing(TTExecState*) {}

void _TTSJump(TTExecState* state)
{
    bool jump = true;
    if (state->opcode != 0x1C)
    {
        // The condition lies above the offset. Both are popped even when the jump is not taken, so
        // the stack ends at the same depth either way.
        const Sint32 condition = TTPop(state);
        jump = state->opcode == 0x78 ? condition != 0 : condition == 0;
    }
    const Sint32 offset = TTPop(state);
    if (!jump)
        return;
    // Offsets count from the jump opcode itself, and ip is already one past it: a jump at byte 10
    // with offset 3 lands on byte 13. The 64-bit sum cannot overflow, and landing exactly on the
    // end of the range is allowed.
    const Sint64 at = Sint64(state->ip - 1 - state->rangeStart) + offset;
    if (at < 0 || at > state->rangeEnd - state->rangeStart)
        TTFail(state, kTTErrorJump);
    state->ip = state->rangeStart + at;
}

Sint32 _TTSDepth(const TTExecState* state)
{
    // sp points one past the top value, so the difference is the number of values held.
    return Sint32(state->sp - state->gs->stack);
}

void _TTSStack(TTExecState* state)
{
    switch (state->opcode)
    {
        case 0x20:
        {
            const Sint32 value = TTPop(state);
            TTPush(state, value);
            TTPush(state, value);
            break;
        }
        case 0x22:
            state->sp = state->gs->stack;
            break;
        case 0x23:
        {
            const Sint32 b = TTPop(state);
            const Sint32 a = TTPop(state);
            TTPush(state, b);
            TTPush(state, a);
            break;
        }
        case 0x24:
            // The depth is read before the push, so the result does not count itself.
            TTPush(state, _TTSDepth(state));
            break;
        case 0x25:
        {
            const Sint32 k = TTPop(state);
            // Checked after k has left the stack, so k is measured against the values that remain.
            // k of 1 copies the top one.
            if (k <= 0 || k > _TTSDepth(state))
                TTFail(state, kTTErrorStackUnderflow);
            TTPush(state, state->sp[-k]);
            break;
        }
        case 0x26:
        {
            const Sint32 k = TTPop(state);
            // Nothing moves for zero; the index is put back, leaving the stack as it was before
            // the instruction.
            if (k == 0)
            {
                TTPush(state, 0);
                break;
            }
            if (k < 0 || k > _TTSDepth(state))
                TTFail(state, kTTErrorStackUnderflow);
            // Takes out the k-th value from the top, closes the gap and puts it on top. With 10 20
            // 30 and k of 3, top[-2] is 10 and the result is 20 30 10.
            Sint32* const top = state->sp - 1;
            const Sint32 value = top[1 - k];
            for (Sint32* at = top + 1 - k; at < top; ++at)
                at[0] = at[1];
            *top = value;
            break;
        }
        default:
        {
            // Brings the third value to the top: 1 2 3 becomes 2 3 1.
            const Sint32 c = TTPop(state);
            const Sint32 b = TTPop(state);
            const Sint32 a = TTPop(state);
            TTPush(state, b);
            TTPush(state, c);
            TTPush(state, a);
            break;
        }
    }
}

// The scaled, unhinted advance width of the glyph.
void _TTSAdvanceWidth(TTExecState* state)
{
    const TTZone* glyph = state->zonesBase + 1;
    // n is the number of outline points, one past the last contour's end point, or 0 for a glyph
    // without contours. The two phantom points that follow, n and n + 1, mark the origin and the
    // advance, hence the check on both.
    const Sint32 n = glyph->contourCount > 0 ? glyph->endPoints[glyph->contourCount - 1] + 1 : 0;
    TTCheckPoint(state, glyph, n);
    TTCheckPoint(state, glyph, n + 1);
    TTPush(state, TTWrapSub(glyph->ox[n + 1], glyph->ox[n]));
}

void _TTSRunBody(TTExecState* state, Uint16 program, Uint32 offset, Uint16 length)
{
    // Counted before the test, so exactly kTTMaxCallDepth bodies can be nested; this also stops a
    // function that calls itself without end.
    if (++state->callDepth > kTTMaxCallDepth)
        TTFail(state, kTTErrorCallDepth);
    const Uint8* body = state->gs->programs[program] + offset;
    const Uint16 caller = state->rangeProgram;
    // rangeProgram has to name the program the body came from while it runs, because
    // _TTSSkipDefinition measures offsets from that program. The caller's value is put back
    // afterwards.
    state->rangeProgram = program;
    state->runLoop(state, body, body + length);
    state->rangeProgram = caller;
    --state->callDepth;
}

const TTFunctionDef& _TTSFunction(TTExecState* state, Sint32 number)
{
    const TTGraphicsState* gs = state->gs;
    // A slot within range may still be undefined, which kTTProgramNone marks.
    if (number < 0 || number >= gs->functionDefCount ||
        gs->functionDefs[number].program == kTTProgramNone)
        TTFail(state, kTTErrorFunction);
    return gs->functionDefs[number];
}

void _TTSCall(TTExecState* state)
{
    const TTFunctionDef& function = _TTSFunction(state, TTPop(state));
    _TTSRunBody(state, function.program, function.offset, function.length);
}

void _TTSLoopCall(TTExecState* state)
{
    const TTFunctionDef& function = _TTSFunction(state, TTPop(state));
    // Read as a signed 16-bit number, so zero or a negative count runs nothing: 40000 turns into
    // -25536 and is skipped.
    const Sint32 count = Sint16(TTPop(state));
    for (Sint32 i = 0; i < count; ++i)
        _TTSRunBody(state, function.program, function.offset, function.length);
}

// Steps over a definition's body; where it starts and how long it is, inside the program
// running.
void _TTSSkipDefinition(TTExecState* state, Uint32* offset, Uint16* length)
{
    // Relies on the numeric order of the program identifiers: those above kTTProgramFpgm may not
    // define anything.
    if (state->rangeProgram > kTTProgramFpgm)
        TTFail(state, kTTErrorDefinitionInGlyph);
    const Uint8* program = state->gs->programs[state->rangeProgram];
    const Uint8* start = state->ip;
    // Bodies are read back from the kept copy, so the code must lie inside it.
    const uintptr_t at = uintptr_t(start), base = uintptr_t(program);
    if (!program || at < base ||
        at > base + uintptr_t(state->gs->programLengths[state->rangeProgram]))
        TTFail(state, kTTErrorDefinitionInGlyph);
    // Inline push data is stepped over, so a data byte of 0x2D does not end the body. ip finishes
    // just past the real terminator, where execution resumes.
    while (TTSkipInstruction(state) != 0x2D)
    {
    }
    // Leaves out the closing 0x2D, so a body ends by reaching the end of its range. For B0 05 2D
    // the length is 2. It must fit the 16-bit length field.
    const ptrdiff_t bodyLength = state->ip - 1 - start;
    if (bodyLength > 0xFFFF)
        TTFail(state, kTTErrorFunction);
    *offset = Uint32(start - program);
    *length = Uint16(bodyLength);
}

void _TTSFunctionDef(TTExecState* state)
{
    const Sint32 number = TTPop(state);
    TTGraphicsState* gs = state->gs;
    if (number < 0 || number >= gs->functionDefCount)
        TTFail(state, kTTErrorFunction);
    // Built aside and stored last, so a body that fails to parse leaves the earlier definition of
    // this number in place.
    TTFunctionDef definition{};
    definition.program = state->rangeProgram;
    _TTSSkipDefinition(state, &definition.offset, &definition.length);
    gs->functionDefs[number] = definition;
}

void _TTSInstructionDef(TTExecState* state)
{
    const Uint8 opcode = Uint8(TTPop(state));
    TTGraphicsState* gs = state->gs;
    // An opcode already defined reuses its slot, so a later definition replaces the earlier one; a
    // new opcode takes the next free slot, up to the capacity.
    Sint32 index = 0;
    while (index < gs->instructionDefCount && gs->instructionDefs[index].opcode != opcode)
        ++index;
    if (index == gs->instructionDefCount)
    {
        if (index >= gs->instructionDefCapacity)
            TTFail(state, kTTErrorInstructionDef);
        ++gs->instructionDefCount;
    }
    TTInstructionDef definition{};
    definition.program = Uint8(state->rangeProgram);
    definition.opcode = opcode;
    _TTSSkipDefinition(state, &definition.offset, &definition.length);
    gs->instructionDefs[index] = definition;
}

void _TTSUndefined(TTExecState* state)
{
    const TTGraphicsState* gs = state->gs;
    // Only opcodes still mapped to this handler arrive here, so a font's definition for an opcode
    // with a handler of its own has no effect through this path.
    for (Sint32 i = 0; i < gs->instructionDefCount; ++i)
    {
        const TTInstructionDef& definition = gs->instructionDefs[i];
        if (definition.opcode == state->opcode)
        {
            _TTSRunBody(state, definition.program, definition.offset, definition.length);
            return;
        }
    }
    TTFail(state, kTTErrorUndefined);
}

void _TTSEndFunction(TTExecState* state)
{
    // Stored bodies do not include their terminator, so meeting one during execution means that it
    // closes nothing.
    TTFail(state, kTTErrorUndefined);
}

void _TTSPush(TTExecState* state)
{
    const Uint32 opcode = state->opcode;
    Sint32 count = 0;
    bool words = false;
    if (opcode == 0x40 || opcode == 0x41)
    {
        // These two forms carry their count in the next byte, so it may be 0 and reach 255. The
        // others hold it in the low three bits, less one: 0xB9 means two words, or four bytes.
        count = *TTTakeBytes(state, 1);
        words = opcode == 0x41;
    }
    else
    {
        count = Sint32(opcode & 7) + 1;
        words = opcode >= 0xB8;
    }
    // Taking all the data at once moves ip to the next instruction and checks the whole length
    // before anything is pushed. Bytes are pushed unsigned, while words are big-endian and
    // sign-extended, so FF FE gives -2. The last item ends on top.
    const Uint8* data = TTTakeBytes(state, words ? 2 * count : count);
    for (Sint32 i = 0; i < count; ++i)
        TTPush(state, words ? Sint16(Uint16(data[2 * i] << 8 | data[2 * i + 1])) : data[i]);
}

Sint32& _TTSStorage(TTExecState* state, Sint32 index)
{
    TTGraphicsState* gs = state->gs;
    // Having no storage is an error, but an index outside it falls back to the last cell: with 64
    // cells, both -1 and 64 select cell 63. The control value table below fails instead.
    if (gs->storageCount <= 0)
        TTFail(state, kTTErrorStorage);
    return gs->storage[index < 0 || index >= gs->storageCount ? gs->storageCount - 1 : index];
}

void _TTSWriteStorage(TTExecState* state)
{
    // The value lies above the index; a separate statement fixes the order of the two pops.
    const Sint32 value = TTPop(state);
    _TTSStorage(state, TTPop(state)) = value;
}

void _TTSReadStorage(TTExecState* state)
{
    TTPush(state, _TTSStorage(state, TTPop(state)));
}

Sint32& _TTSCvtEntry(TTExecState* state, Sint32 index)
{
    TTGraphicsState* gs = state->gs;
    if (index < 0 || index >= gs->cvtCount)
        TTFail(state, kTTErrorCvt);
    return gs->cvt[index];
}

void _TTSWriteCvt(TTExecState* state)
{
    Sint32 value = TTPop(state);
    Sint32& entry = _TTSCvtEntry(state, TTPop(state));
    if (state->opcode == 0x70)
        value = TTScaleUnits(state->gs, value);
    else
    {
        // Pixel values are measured along the projection vector, so the factor is divided out
        // before storing: with a factor of 0x8000, one half, 64 is stored as 128. A factor of one
        // changes nothing, and zero cannot be divided by.
        const Sint32 factor = TTProjectionFactor(state);
        if (factor != 0 && factor != kTTSOne16)
            value = FixedDiv(value, factor);
    }
    entry = value;
}

void _TTSReadCvt(TTExecState* state)
{
    // Reading goes through a function pointer in the state, not through _TTSCvtEntry, so a change
    // to how entries are stored has to suit that reader too.
    TTPush(state, state->readCvt(state, TTPop(state)));
}

void _TTSMeasurePixels(TTExecState* state)
{
    if (state->opcode == 0x4B)
        TTPush(state, TTPixelSize(state));
    else
        TTPush(state, state->gs->pointSize[0]);
}

void _TTSCompare(TTExecState* state)
{
    // The top value is the right-hand operand: pushing 3 and then 5 tests 3 < 5 for opcode 0x50.
    // Comparisons push 1 or 0.
    const Sint32 b = TTPop(state);
    const Sint32 a = TTPop(state);
    Sint32 result = 0;
    switch (state->opcode)
    {
        case 0x50:
            result = a < b;
            break;
        case 0x51:
            result = a <= b;
            break;
        case 0x52:
            result = a > b;
            break;
        case 0x53:
            result = a >= b;
            break;
        case 0x54:
            result = a == b;
            break;
        case 0x55:
            result = a != b;
            break;
        case 0x5A:
            result = a != 0 && b != 0;
            break;
        case 0x5B:
            result = a != 0 || b != 0;
            break;
        case 0x60:
            result = TTWrapAdd(a, b);
            break;
        case 0x61:
            result = TTWrapSub(a, b);
            break;
        case 0x62:
            // Tested ahead of the division, whose operands are 26.6: 64 / 128, one over two, gives
            // 32, a half. The result is truncated towards zero.
            if (b == 0)
                TTFail(state, kTTErrorDivideByZero);
            // 64 bits: a × 64 cannot overflow, and the quotient wraps as the stack does.
            result = Sint32(Uint32(Uint64(Sint64(a) * 64 / b)));
            break;
        case 0x63:
            result = Mul26Dot6(a, b);
            break;
        case 0x8B:
            result = a > b ? a : b;
            break;
        default:
            result = a < b ? a : b;
            break;
    }
    TTPush(state, result);
}

void _TTSUnary(TTExecState* state)
{
    const Sint32 v = TTPop(state);
    Sint32 result = 0;
    switch (state->opcode)
    {
        case 0x56:
            // The value is rounded to the grid whatever round state is current, and bit 6 is then
            // the parity of the whole pixels: 70 rounds to 64, one pixel, so it is odd.
            result = (TTRoundToGrid(&state->gs->current, v) >> 6 & 1) == 1;
            break;
        case 0x57:
            result = (TTRoundToGrid(&state->gs->current, v) >> 6 & 1) == 0;
            break;
        case 0x5C:
            result = v == 0;
            break;
        case 0x64:
            // The most negative number has no positive counterpart, and wrapping leaves it
            // unchanged.
            result = v < 0 ? TTWrapSub(0, v) : v;
            break;
        case 0x65:
            result = TTWrapSub(0, v);
            break;
        case 0x66:
            // Clearing the six fraction bits rounds towards minus infinity, so -1 becomes -64. The
            // case below adds 63 first to round upwards, so 1 becomes 64 and -1 becomes 0.
            result = Sint32(Uint32(v) & ~63u);
            break;
        default:
            result = Sint32((Uint32(v) + 63) & ~63u);
            break;
    }
    TTPush(state, result);
}

void _TTSRound(TTExecState* state)
{
    // All four opcodes, 0x68 to 0x6B, round alike; their low bits are not used.
    TTPush(state, TTRound(state, TTPop(state)));
}

void _TTSSuperRound(TTExecState* state)
{
    // One byte packs three fields: bits 6 and 7 choose the period, 4 and 5 the phase, and the low
    // four the threshold. For 0x48 the period is 64, the phase 0 and the threshold (4 * 64 + 4) >>
    // 3 = 32, which is ordinary rounding to the nearest pixel.
    const Sint32 n = TTPop(state);
    TTParameters& current = state->gs->current;
    Sint32 period = 0;
    if (state->opcode == 0x76)
    {
        constexpr Sint32 kPeriods[4] = {32, 64, 128, 999};
        period = kPeriods[n >> 6 & 3];
        // For a power of two the negated period doubles as a mask: -64 clears the low six bits.
        current.periodMask = -period;
        current.round = &TTRoundSuper;
    }
    else
    {
        constexpr Sint32 kPeriods45[4] = {0x16A09E66, 0x2D413CCD, 0x5A82799A, 999};
        current.period45 = kPeriods45[n >> 6 & 3];
        // The finer constant is kept for the rounding function, while phase and threshold use it
        // rounded to 26.6: 0x2D413CCD comes out as 45.
        period = (current.period45 + 0x800000) >> 24;
        current.round = &TTRoundSuper45;
    }
    // Quarters of the period, each rounded: 0, 16, 32 and 48 for a period of 64.
    const Sint32 phases[4] = {0, (period + 2) >> 2, (period + 1) >> 1, (3 * period + 2) >> 2};
    current.period = Sint16(period);
    current.phase = Sint16(phases[n >> 4 & 3]);
    // In eighths of the period, rounded; 0 rounds every fraction up.
    current.threshold = Sint16(n & 15 ? (((n & 15) - 4) * period + 4) >> 3 : period - 1);
}

void _TTSGetInfo(TTExecState* state)
{
    const Sint32 selector = TTPop(state);
    const Uint8 flags = state->gs->transformFlags;
    Sint32 result = 0;
    if (selector & 1)
        result |= 1;
    // Rotation and stretching are reported only if the program asks and the transform has them;
    // selector 6 with both flags set gives 0x300.
    if (selector & 2 && flags & 1)
        result |= 0x100;
    if (selector & 4 && flags & 2)
        result |= 0x200;
    TTPush(state, result);
}

void _TTSScanType(TTExecState* state)
{
    const Sint32 value = TTPop(state);
    constexpr Uint16 kCodes[8] = {5, 1, 0, 0, 7, 3, 0, 0};
    // Other values are ignored and leave the current scan type alone.
    if (value >= 0 && value <= 7)
        state->gs->current.scanType = kCodes[value];
}

void _TTSInstructionControl(TTExecState* state)
{
    const Sint32 selector = TTPop(state);
    const Sint32 value = TTPop(state);
    // Both operands are already popped, so an ignored request still leaves the stack balanced.
    // Outside the pre-program the flags cannot be changed.
    if (!state->gs->inPreProgram || (selector != 1 && selector != 2))
        return;
    Uint32& flags = state->gs->current.instructionControl;
    // The selector is also the mask of the flag it controls, and the value must carry that same
    // bit to set it: selector 2 sets its flag with value 2 but clears it with value 1. The other
    // flag is kept.
    flags = (flags & ~Uint32(selector)) | (Uint32(value) & Uint32(selector));
}

} // namespace

Uint8 TTSkipInstruction(TTExecState* state)
{
    const Uint8 opcode = *TTTakeBytes(state, 1);
    // Covers the same push forms as _TTSPush, and the two must agree: otherwise skipping would
    // stop in the middle of data and read it as opcodes. After 0x41 with a count of 3, six more
    // bytes are passed over.
    Sint32 inlineBytes = 0;
    if (opcode == 0x40)
        inlineBytes = *TTTakeBytes(state, 1);
    else if (opcode == 0x41)
        inlineBytes = 2 * *TTTakeBytes(state, 1);
    else if (opcode >= 0xB0 && opcode <= 0xB7)
        inlineBytes = opcode - 0xB0 + 1;
    else if (opcode >= 0xB8 && opcode <= 0xBF)
        inlineBytes = 2 * (opcode - 0xB8 + 1);
    TTTakeBytes(state, inlineBytes);
    return opcode;
}

const Uint8* TTTakeBytes(TTExecState* state, Sint32 count)
{
    // Compares with the bytes left instead of forming ip + count, which could point beyond the
    // buffer. Callers pass counts of zero or more.
    if (count > state->rangeEnd - state->ip)
        TTFail(state, kTTErrorPastEnd);
    const Uint8* data = state->ip;
    state->ip += count;
    return data;
}

Sint32 TTPixelSize(const TTExecState* state)
{
    const TTGraphicsState* gs = state->gs;
    if (gs->square)
        return gs->ppem;
    // With unequal scales the size depends on the projection direction. Working in half pixels and
    // adding one rounds to the nearest whole: ppem 13 with a factor of one half gives 13, then 14
    // / 2 = 7.
    return TTWrapAdd(FixedMul(gs->ppem * 2, TTProjectionFactor(state)), 1) / 2;
}

void TTFillStateHandlers(TTHandler* handlers)
{
    // Ranges include both ends, and later calls overwrite earlier ones. The fill with
    // _TTSUndefined therefore has to come first, and handlers put in the table before this
    // function runs are lost.
    const auto set = [&](Uint32 first, Uint32 last, TTHandler handler)
    { TTSetHandlers(handlers, first, last, handler); };
    set(0x00, 0xFF, &_TTSUndefined);
    set(0x00, 0x05, &_TTSVectorToAxis);
    set(0x06, 0x09, &_TTSVectorToLine);
    set(0x0A, 0x0B, &_TTSVectorFromStack);
    set(0x0C, 0x0D, &_TTSGetVector);
    set(0x0E, 0x0E, &_TTSFreedomToProjection);
    set(0x10, 0x12, &_TTSSetReference);
    set(0x17, 0x17, &_TTSSetReference);
    set(0x21, 0x21, &_TTSSetReference);
    set(0x13, 0x16, &_TTSSetZone);
    // These opcodes are not adjacent, so they are listed one by one instead of as a range.
    for (const Uint32 opcode : {0x18u, 0x19u, 0x3Du, 0x7Au, 0x7Cu, 0x7Du})
        handlers[opcode] = &_TTSSetRoundState;
    set(0x1A, 0x1A, &_TTSSetDistanceState);
    set(0x1D, 0x1F, &_TTSSetDistanceState);
    set(0x1B, 0x1B, &_TTSElse);
    set(0x58, 0x58, &_TTSIf);
    set(0x59, 0x59, &_TTSNothing);
    set(0x1C, 0x1C, &_TTSJump);
    set(0x78, 0x79, &_TTSJump);
    set(0x20, 0x20, &_TTSStack);
    set(0x22, 0x26, &_TTSStack);
    set(0x8A, 0x8A, &_TTSStack);
    set(0x28, 0x28, &_TTSAdvanceWidth);
    set(0x2A, 0x2A, &_TTSLoopCall);
    set(0x2B, 0x2B, &_TTSCall);
    set(0x2C, 0x2C, &_TTSFunctionDef);
    set(0x2D, 0x2D, &_TTSEndFunction);
    set(0x7B, 0x7B, &_TTSEndFunction);
    set(0x40, 0x41, &_TTSPush);
    set(0xB0, 0xBF, &_TTSPush);
    set(0x42, 0x42, &_TTSWriteStorage);
    set(0x43, 0x43, &_TTSReadStorage);
    set(0x44, 0x44, &_TTSWriteCvt);
    set(0x70, 0x70, &_TTSWriteCvt);
    set(0x45, 0x45, &_TTSReadCvt);
    set(0x4B, 0x4C, &_TTSMeasurePixels);
    set(0x4D, 0x4E, &_TTSFlipState);
    set(0x4F, 0x4F, &_TTSDebug);
    set(0x50, 0x55, &_TTSCompare);
    set(0x5A, 0x5B, &_TTSCompare);
    set(0x60, 0x63, &_TTSCompare);
    set(0x8B, 0x8C, &_TTSCompare);
    set(0x56, 0x57, &_TTSUnary);
    set(0x5C, 0x5C, &_TTSUnary);
    set(0x64, 0x67, &_TTSUnary);
    set(0x5E, 0x5F, &_TTSSetWordState);
    set(0x7E, 0x7E, &_TTSSetWordState);
    set(0x85, 0x85, &_TTSSetWordState);
    set(0x68, 0x6B, &_TTSRound);
    set(0x6C, 0x6F, &_TTSNothing);
    set(0x76, 0x77, &_TTSSuperRound);
    set(0x86, 0x87, &_TTSDualVectorToLine);
    set(0x88, 0x88, &_TTSGetInfo);
    set(0x89, 0x89, &_TTSInstructionDef);
    set(0x8D, 0x8D, &_TTSScanType);
    set(0x8E, 0x8E, &_TTSInstructionControl);
}
