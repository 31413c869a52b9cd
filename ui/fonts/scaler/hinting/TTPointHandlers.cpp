/*
 * Implements the instructions that move, align, measure and flip points, and enters them in the
 * dispatch table. A handler pops its operands, checks point numbers against the zone they refer
 * to, measures along the projection vector and passes the difference between wanted and present
 * distance to the current mover. The zone pointers zp0 to zp2 and the reference points rp0 to rp2
 * in the run's state link the instructions: a move leaves its points there for the next one to
 * measure from. Intersection and the interpolation of untouched points write coordinates directly
 * instead. A bad operand generally ends the run through TTFail, and points moved before that stay
 * moved.
 */
#include "ui/fonts/scaler/hinting/TTExecution.h"

#include "ui/fonts/scaler/ScalerFixed.h"

#include <algorithm>

namespace
{

constexpr Sint32 kTTPOne16 = 0x10000;

// The twilight zone is the first entry of the zone array, so comparing addresses is enough. Its
// points do not come from the outline and have no font-unit coordinates to measure.
bool _TTPTwilight(const TTExecState* state, const TTZone* zone)
{
    return zone == state->zonesBase;
}

// The most negative value has no positive counterpart and comes back unchanged, still negative.
Sint32 _TTPAbs(Sint32 v)
{
    return v < 0 ? TTWrapSub(0, v) : v;
}

// Measures from b to a, so callers that pass the reference as b get a positive result for a point
// further along the projection vector.
Sint32 _TTPProjectCurrent(const TTExecState* state, const TTZone* za, Sint32 a, const TTZone* zb,
                          Sint32 b)
{
    return state->project(state, TTWrapSub(za->x[a], zb->x[b]), TTWrapSub(za->y[a], zb->y[b]));
}

// The same direction as above, but between the positions before hinting and along the dual
// projection vector.
Sint32 _TTPDualOriginal(const TTExecState* state, const TTZone* za, Sint32 a, const TTZone* zb,
                        Sint32 b)
{
    return state->dualProject(state, TTWrapSub(za->ox[a], zb->ox[b]),
                              TTWrapSub(za->oy[a], zb->oy[b]));
}

// The distance of font-unit positions, scaled.
Sint32 _TTPDualUnscaled(const TTExecState* state, const TTZone* za, Sint32 a, const TTZone* zb,
                        Sint32 b)
{
    // Projects in font units and scales the result once, which is more exact than subtracting two
    // coordinates that were each rounded when scaled.
    const Sint32 units =
        state->dualProject(state, za->oox[a] - zb->oox[b], za->ooy[a] - zb->ooy[b]);
    return TTScaleUnits(state->gs, units);
}

// A twilight point placed before an instruction measures from it.
void _TTPPlace(TTZone* zone, Sint32 p, Sint32 x, Sint32 y)
{
    zone->ox[p] = zone->x[p] = x;
    zone->oy[p] = zone->y[p] = y;
}

// A twilight point of zp1 placed the distance along the projection from rp0's original position.
void _TTPPlaceFromReference(const TTExecState* state, TTZone* zone, Sint32 p, Sint32 reference,
                            Sint32 distance)
{
    // Points of the glyph zone already have a position and are left alone. For a distance of 96,
    // the projection on the x axis and a reference whose original is (64, 0), the point is put at
    // (160, 0).
    if (!_TTPTwilight(state, zone))
        return;
    _TTPPlace(zone, p,
              TTWrapAdd(state->zp0->ox[reference], MulBy2Dot14(distance, state->projection.x)),
              TTWrapAdd(state->zp0->oy[reference], MulBy2Dot14(distance, state->projection.y)));
}

// The distance moved to the single width value when it lies within the cut-in of it.
Sint32 _TTPSingleWidth(const TTExecState* state, Sint32 distance)
{
    const TTParameters& current = state->gs->current;
    const Sint32 width = state->singleWidth(state);
    // A cut-in of 0 turns this off. With width 64 and cut-in 16, a distance of 70 becomes 64,
    // while 80 differs by exactly 16 and stays.
    if (current.singleWidthCutIn != 0 &&
        _TTPAbs(TTWrapSub(distance, width)) < current.singleWidthCutIn)
        return distance >= 0 ? width : TTWrapSub(0, width);
    return distance;
}

// The sign comes from the original distance, because rounding may have reduced the distance to 0.
// With a minimum of 64, an original of 20 that rounded to 0 gives 64, and an original of -20 gives
// -64. An original of 0 counts as positive.
Sint32 _TTPMinimumDistance(const TTExecState* state, Sint32 distance, Sint32 original)
{
    const Sint32 minimum = state->gs->current.minimumDistance;
    if (original >= 0)
        return distance < minimum ? minimum : distance;
    return distance > TTWrapSub(0, minimum) ? TTWrapSub(0, minimum) : distance;
}

void _TTPFlipPoint(TTExecState* state)
{
    TTZone* zone = state->zp0;
    if (state->opcode == 0x80)
    {
        // 0x80 toggles single points taken from the stack; the other two opcodes set or clear a
        // whole range.
        for (Sint32 i = TTLoopCount(state, zone); i > 0; --i)
            zone->onCurve[TTPopPoint(state, zone)] ^= 1;
        return;
    }
    // The upper end is on top of the stack. A range whose lower end is the greater changes
    // nothing.
    const Sint32 high = TTPopPoint(state, zone);
    const Sint32 low = TTPopPoint(state, zone);
    for (Sint32 p = low; p <= high; ++p)
    {
        if (state->opcode == 0x81)
            zone->onCurve[p] |= 1;
        else
            zone->onCurve[p] &= ~1;
    }
}

// Clears the touch flag only on axes where the freedom vector has a component. On those axes the
// point then counts as untouched again, and a later IUP may move it.
void _TTPUntouch(TTExecState* state)
{
    TTZone* zone = state->zp0;
    const Sint32 p = TTPopPoint(state, zone);
    if (state->freedom.x != 0)
        zone->touched[p] &= ~1;
    if (state->freedom.y != 0)
        zone->touched[p] &= ~2;
}

void _TTPGetCoordinate(TTExecState* state)
{
    const TTZone* zone = state->zp2;
    const Sint32 p = TTPopPoint(state, zone);
    // The odd opcode reads the position before hinting, along the dual projection vector; the even
    // one reads the present position. Both measure from the origin of the coordinates.
    TTPush(state, state->opcode & 1 ? state->dualProject(state, zone->ox[p], zone->oy[p])
                                    : state->project(state, zone->x[p], zone->y[p]));
}

void _TTPSetCoordinate(TTExecState* state)
{
    const Sint32 value = TTPop(state);
    TTZone* zone = state->zp2;
    const Sint32 p = TTPopPoint(state, zone);
    // The mover takes a distance, not a coordinate: to bring a point from 100 to 128 it is given
    // 28.
    state->movePoint(state, zone, p,
                     TTWrapSub(value, state->project(state, zone->x[p], zone->y[p])));
    // The original follows the new position, so later instructions that measure original distances
    // start from where the twilight point was put.
    if (_TTPTwilight(state, zone))
    {
        zone->ox[p] = zone->x[p];
        zone->oy[p] = zone->y[p];
    }
}

void _TTPMeasureDistance(TTExecState* state)
{
    // The point popped first belongs to zp1 and is subtracted from the second, so swapping the
    // operands flips the sign of the result.
    const Sint32 p2 = TTPopPoint(state, state->zp1);
    const Sint32 p1 = TTPopPoint(state, state->zp0);
    // MD[0] is 0x49.
    TTPush(state, state->opcode == 0x4A
                      ? _TTPDualUnscaled(state, state->zp0, p1, state->zp1, p2)
                      : _TTPProjectCurrent(state, state->zp0, p1, state->zp1, p2));
}

void _TTPAlignPoints(TTExecState* state)
{
    const Sint32 p2 = TTPopPoint(state, state->zp0);
    const Sint32 p1 = TTPopPoint(state, state->zp1);
    const Sint32 d = _TTPProjectCurrent(state, state->zp0, p2, state->zp1, p1);
    // The points meet in the middle. The second amount is derived from the first so that an odd
    // gap closes fully: for d = 5 one moves by 2 and the other by -3.
    state->movePoint(state, state->zp1, p1, d >> 1);
    state->movePoint(state, state->zp0, p2, TTWrapSub(d >> 1, d));
}

void _TTPAlignToReference(TTExecState* state)
{
    TTZone* zone = state->zp1;
    const Sint32 reference = TTCheckPoint(state, state->zp0, state->rp0);
    for (Sint32 i = TTLoopCount(state, zone); i > 0; --i)
    {
        const Sint32 p = TTPopPoint(state, zone);
        // Moving by the negated distance brings each point level with rp0 along the projection
        // vector.
        const Sint32 d = _TTPProjectCurrent(state, zone, p, state->zp0, reference);
        state->movePoint(state, zone, p, TTWrapSub(0, d));
    }
}

void _TTPMoveDirectAbsolute(TTExecState* state)
{
    TTZone* zone = state->zp0;
    const Sint32 p = TTPopPoint(state, zone);
    Sint32 distance = 0;
    // Without the rounding bit the distance is 0, but the point still goes through the mover,
    // which is how a program touches a point without shifting it. With rounding to the grid, a
    // coordinate of 90 becomes 64 and the distance is -26.
    if (state->opcode & 1)
    {
        const Sint32 current = state->project(state, zone->x[p], zone->y[p]);
        distance = TTWrapSub(TTRound(state, current), current);
    }
    state->movePoint(state, zone, p, distance);
    state->rp0 = state->rp1 = p;
}

void _TTPMoveIndirectAbsolute(TTExecState* state)
{
    const Sint32 index = TTPop(state);
    TTZone* zone = state->zp0;
    const Sint32 p = TTPopPoint(state, zone);
    Sint32 value = state->readCvt(state, index);
    // A twilight point takes its position from the control value, and this must happen before its
    // coordinate is measured below.
    if (_TTPTwilight(state, zone))
        _TTPPlace(zone, p, MulBy2Dot14(value, state->projection.x),
                  MulBy2Dot14(value, state->projection.y));
    const Sint32 current = state->project(state, zone->x[p], zone->y[p]);
    if (state->opcode & 1)
    {
        // The control value counts only when it is close to the point's own coordinate. With a
        // cut-in of 68, a value of 128 against a coordinate of 50 differs by 78, so 50 is used and
        // rounds to 64 on the grid; a value of 100 differs by 50, is kept and rounds to 128.
        if (_TTPAbs(TTWrapSub(value, current)) > state->gs->current.controlValueCutIn)
            value = current;
        value = TTRound(state, value);
    }
    state->movePoint(state, zone, p, TTWrapSub(value, current));
    state->rp0 = state->rp1 = p;
}

void _TTPMoveStackIndirectRelative(TTExecState* state)
{
    const Sint32 distance = TTPop(state);
    TTZone* zone = state->zp1;
    const Sint32 p = TTPopPoint(state, zone);
    const Sint32 reference = TTCheckPoint(state, state->zp0, state->rp0);
    // Placed from the reference's original position but measured from its present one below, so
    // the move also makes up for any shift of the reference.
    _TTPPlaceFromReference(state, zone, p, reference, distance);
    const Sint32 current = _TTPProjectCurrent(state, zone, p, state->zp0, reference);
    state->movePoint(state, zone, p, TTWrapSub(distance, current));
    // The pair just used becomes rp1 and rp2, ready for an interpolation or shift. The odd opcode
    // also makes the point the next reference.
    state->rp1 = reference;
    state->rp2 = p;
    if (state->opcode & 1)
        state->rp0 = p;
}

// Keeps the distance the outline has between the point and rp0. The opcode bits select the steps:
// 0x04 rounds, 0x08 applies the minimum distance and 0x10 makes the point the new rp0.
void _TTPMoveDirectRelative(TTExecState* state)
{
    TTZone* zone = state->zp1;
    const Sint32 p = TTPopPoint(state, zone);
    const Sint32 reference = TTCheckPoint(state, state->zp0, state->rp0);
    // One twilight point is enough to rule out font units, so the scaled originals are compared
    // instead.
    const bool twilight = _TTPTwilight(state, state->zp0) || _TTPTwilight(state, zone);
    Sint32 original = twilight ? _TTPDualOriginal(state, zone, p, state->zp0, reference)
                               : _TTPDualUnscaled(state, zone, p, state->zp0, reference);
    original = _TTPSingleWidth(state, original);
    Sint32 distance = state->opcode & 0x04 ? TTRound(state, original) : original;
    // Applied after rounding, so that a thin feature which rounded to nothing gets its width back.
    if (state->opcode & 0x08)
        distance = _TTPMinimumDistance(state, distance, original);
    // The mover gets only the difference: a wanted distance of 64 where the points are now 70
    // apart moves the point by -6.
    const Sint32 current = _TTPProjectCurrent(state, zone, p, state->zp0, reference);
    state->movePoint(state, zone, p, TTWrapSub(distance, current));
    state->rp1 = reference;
    state->rp2 = p;
    if (state->opcode & 0x10)
        state->rp0 = p;
}

// Like the direct relative move, with the distance taken from the control value table and checked
// against the outline. The single width rule is applied to the table value before that check.
void _TTPMoveIndirectRelative(TTExecState* state)
{
    const Sint32 index = TTPop(state);
    Sint32 value = _TTPSingleWidth(state, state->readCvt(state, index));
    TTZone* zone = state->zp1;
    const Sint32 p = TTPopPoint(state, zone);
    const Sint32 reference = TTCheckPoint(state, state->zp0, state->rp0);
    state->rp1 = reference;
    state->rp2 = p;
    if (state->opcode & 0x10)
        state->rp0 = p;
    // Must come before the two measurements, which would otherwise use the twilight point's old
    // position.
    _TTPPlaceFromReference(state, zone, p, reference, value);
    const Sint32 original = _TTPDualOriginal(state, zone, p, state->zp0, reference);
    const Sint32 current = _TTPProjectCurrent(state, zone, p, state->zp0, reference);
    // Lets one control value serve both directions: 80 against an original distance of -75 becomes
    // -80. It has to precede the cut-in test, which would otherwise see a difference of 155
    // instead of 5.
    if (state->gs->current.autoFlip && (value < 0) != (original < 0))
        value = TTWrapSub(0, value);
    Sint32 distance = value;
    if (state->opcode & 0x04)
    {
        // The cut-in is tested only when the rounding bit is set; without it the table value is
        // used however far it is from the outline.
        if (_TTPAbs(TTWrapSub(value, original)) > state->gs->current.controlValueCutIn)
            distance = original;
        distance = TTRound(state, distance);
    }
    if (state->opcode & 0x08)
        distance = _TTPMinimumDistance(state, distance, original);
    state->movePoint(state, zone, p, TTWrapSub(distance, current));
}

// The reference of SHP, SHC and SHZ, and the shift its movement gives.
struct sTTPShift
{
    const TTZone* zone;
    Sint32 point;
    Sint32 dx, dy;
};

sTTPShift _TTPShiftOfReference(TTExecState* state)
{
    sTTPShift shift{};
    // The odd opcodes take rp1 in zp0, the even ones rp2 in zp1.
    shift.zone = state->opcode & 1 ? state->zp0 : state->zp1;
    shift.point = TTCheckPoint(state, shift.zone, state->opcode & 1 ? state->rp1 : state->rp2);
    const TTZone* z = shift.zone;
    // How far the reference has moved from its original position, measured along the projection
    // vector and then turned into a step along the freedom vector.
    const Sint32 d = state->project(state, TTWrapSub(z->x[shift.point], z->ox[shift.point]),
                                    TTWrapSub(z->y[shift.point], z->oy[shift.point]));
    TTFreedomShift(state, d, &shift.dx, &shift.dy);
    return shift;
}

void _TTPShiftRange(const TTExecState* state, const sTTPShift& shift, TTZone* zone, Sint32 first,
                    Sint32 last)
{
    for (Sint32 p = first; p <= last; ++p)
    {
        // The reference has already made this move and would otherwise make it twice. The zone is
        // compared too, as the same number in the other zone is a different point.
        if (zone != shift.zone || p != shift.point)
            TTShiftPoint(state, zone, p, shift.dx, shift.dy);
    }
}

void _TTPShiftPoints(TTExecState* state)
{
    // Worked out once before the loop, so the step stays the same even if the reference is among
    // the points shifted.
    const sTTPShift shift = _TTPShiftOfReference(state);
    TTZone* zone = state->zp2;
    for (Sint32 i = TTLoopCount(state, zone); i > 0; --i)
        TTShiftPoint(state, zone, TTPopPoint(state, zone), shift.dx, shift.dy);
}

void _TTPShiftContour(TTExecState* state)
{
    const sTTPShift shift = _TTPShiftOfReference(state);
    TTZone* zone = state->zp2;
    const Sint32 contour = TTPop(state);
    // A contour number out of range is ignored and does not stop the run. It has been popped by
    // then, so the stack is right for the next instruction.
    if (contour < 0 || contour >= zone->contourCount)
        return;
    Sint32 first = 0, last = 0;
    TTContourRange(state, zone, contour, &first, &last);
    _TTPShiftRange(state, shift, zone, first, last);
}

void _TTPShiftZone(TTExecState* state)
{
    const sTTPShift shift = _TTPShiftOfReference(state);
    const Sint32 number = TTPop(state);
    if (number != 0 && number != 1)
        TTFail(state, kTTErrorZone);
    // The zone comes from the stack operand, not from zp2.
    TTZone* zone = state->zonesBase + number;
    if (zone->contourCount <= 0)
        return;
    Sint32 first = 0, last = 0, unused = 0;
    // From the start of the first contour to the end of the last, so phantom points behind the
    // outline stay where they are.
    TTContourRange(state, zone, 0, &first, &unused);
    TTContourRange(state, zone, zone->contourCount - 1, &unused, &last);
    _TTPShiftRange(state, shift, zone, first, last);
}

void _TTPShiftPixels(TTExecState* state)
{
    const Sint32 amount = TTPop(state);
    TTZone* zone = state->zp2;
    // The amount is laid along the freedom vector as it is, without the projection: 64 with the
    // freedom vector on the x axis shifts by one pixel in x.
    const Sint32 dx = MulBy2Dot14(amount, state->freedom.x);
    const Sint32 dy = MulBy2Dot14(amount, state->freedom.y);
    for (Sint32 i = TTLoopCount(state, zone); i > 0; --i)
        TTShiftPoint(state, zone, TTPopPoint(state, zone), dx, dy);
}

void _TTPInterpolate(TTExecState* state)
{
    const TTZone* z1 = state->zp0;
    const TTZone* z2 = state->zp1;
    const Sint32 rp1 = TTCheckPoint(state, z1, state->rp1);
    const Sint32 rp2 = TTCheckPoint(state, z2, state->rp2);
    const Sint32 currentRange = _TTPProjectCurrent(state, z2, rp2, z1, rp1);
    const Sint32 originalRange = _TTPDualOriginal(state, z2, rp2, z1, rp1);
    // Reference points that coincided originally give no ratio to divide by; 1.0 then keeps each
    // point at its original distance from rp1.
    const Sint32 ratio = originalRange == 0 ? kTTPOne16 : FixedDiv(currentRange, originalRange);
    TTZone* zone = state->zp2;
    for (Sint32 i = TTLoopCount(state, zone); i > 0; --i)
    {
        const Sint32 p = TTPopPoint(state, zone);
        // Scales the original distance from rp1 by the stretch between the references. If they
        // were 640 apart and are now 704, a point originally at 320 is brought to 352.
        const Sint32 target = FixedMul(_TTPDualOriginal(state, zone, p, z1, rp1), ratio);
        const Sint32 current = _TTPProjectCurrent(state, zone, p, z1, rp1);
        state->movePoint(state, zone, p, TTWrapSub(target, current));
    }
}

// One axis of a zone as IUP sees it.
struct sTTPAxis
{
    // The present, original and font-unit coordinates along the axis, of which only the first is
    // written, and the axis's bit in the touch flags.
    Sint32* c;
    const Sint32* o;
    const Sint16* u;
    Uint8 bit;
};

// The untouched points strictly between touched points a and b of the walk, first .. last
// being the contour.
void _TTPInterpolateRun(const sTTPAxis& axis, Sint32 a, Sint32 b, Sint32 first, Sint32 last)
{
    // Orders the pair by font units, so r1 is the lower end. When both are equal the swap still
    // happens and r1 is b, whose shift the points then follow.
    Sint32 r1 = a, r2 = b;
    if (axis.u[a] >= axis.u[b])
        std::swap(r1, r2);
    const Sint32 u1 = axis.u[r1], u2 = axis.u[r2];
    const Sint32 o1 = axis.o[r1], o2 = axis.o[r2];
    const Sint32 c1 = axis.c[r1], c2 = axis.c[r2];
    const Sint32 d1 = TTWrapSub(c1, o1), d2 = TTWrapSub(c2, o2);
    const Sint32 unitRange = u2 - u1;
    const Sint32 currentRange = TTWrapSub(c2, c1);
    // In small ranges each point is divided directly and rounded once. Larger ranges go through a
    // 16.16 ratio computed once for the run.
    const bool small = unitRange < 32768 && currentRange < 32768;
    const Sint32 ratio = unitRange == 0 || small ? 0 : FixedDiv(currentRange, unitRange);
    // Starts after a and wraps from the contour's last point to its first. If b follows a
    // directly, nothing is visited.
    for (Sint32 p = a == last ? first : a + 1; p != b; p = p == last ? first : p + 1)
    {
        const Sint32 o = axis.o[p];
        Sint32 value = 0;
        // Points outside the two originals shift with the nearer end, and points between are
        // placed in proportion to their font units. With originals 0 and 640 now at 0 and 704 and
        // units 0 and 1000, a point at unit 500 goes to (500 * 704 + 500) / 1000 = 352, while one
        // whose original is 700 gets the upper end's shift of 64 and goes to 764.
        if (unitRange == 0)
            value = TTWrapAdd(o, d1);
        else if (o <= o1)
            value = TTWrapAdd(o, o >= o2 ? d2 : d1);
        else if (o >= o2)
            value = TTWrapAdd(o, d2);
        else if (small)
            value = TTWrapAdd(
                c1, Sint32(Uint32(Uint64((Sint64(axis.u[p] - u1) * currentRange + unitRange / 2) /
                                         unitRange))));
        else
            value = TTWrapAdd(c1, FixedMul(axis.u[p] - u1, ratio));
        axis.c[p] = value;
    }
}

void _TTPInterpolateUntouched(TTExecState* state)
{
    TTZone* zone = state->zp2;
    // The opcode picks the axis, and the freedom vector plays no part. The touch flags are read
    // but not set, so the points placed here still count as untouched.
    const bool xAxis = state->opcode & 1;
    const sTTPAxis axis = xAxis ? sTTPAxis{zone->x, zone->ox, zone->oox, 1}
                                : sTTPAxis{zone->y, zone->oy, zone->ooy, 2};
    for (Sint32 contour = 0; contour < zone->contourCount; ++contour)
    {
        Sint32 first = 0, last = 0;
        TTContourRange(state, zone, contour, &first, &last);
        Sint32 start = first;
        while (start <= last && !(zone->touched[start] & axis.bit))
            ++start;
        // A contour without a touched point on this axis keeps its coordinates.
        if (start > last)
            continue;
        Sint32 at = start;
        for (;;)
        {
            Sint32 next = at == last ? first : at + 1;
            // Ends at the latest when it comes back round to the starting point, which is touched.
            while (!(zone->touched[next] & axis.bit))
                next = next == last ? first : next + 1;
            // Only one point of the contour is touched, so there is no pair to interpolate between
            // and the whole contour takes on its shift.
            if (next == at)
            {
                const Sint32 d = TTWrapSub(axis.c[at], axis.o[at]);
                for (Sint32 p = first; p <= last; ++p)
                {
                    if (p != at)
                        axis.c[p] = TTWrapAdd(axis.o[p], d);
                }
                break;
            }
            _TTPInterpolateRun(axis, at, next, first, last);
            // Each touched point serves as the end of one run and the start of the next, until the
            // walk is back at the first.
            at = next;
            if (at == start)
                break;
        }
    }
}

void _TTPDelta(TTExecState* state)
{
    const Sint32 count = TTPop(state);
    const Sint32 depth = Sint32(state->sp - state->gs->stack);
    // Checked before the stack pointer moves, so that each pair read through top lies within the
    // stack. Comparing with half the depth also keeps 2 * count from overflowing.
    if (count < 0 || count > depth / 2)
        TTFail(state, kTTErrorStackUnderflow);
    const Sint32* const top = state->sp;
    state->sp -= 2 * count;
    // Pair k is the k-th popped, its point above its argument. Every pair at the size applies,
    // in the order popped: fonts push them in either order, so a search that assumes one order
    // would drop deltas.
    const auto argument = [&](Sint32 k) { return top[-2 - 2 * k]; };
    const auto target = [&](Sint32 k) { return top[-1 - 2 * k]; };
    const Uint32 opcode = state->opcode;
    // Point deltas are 0x5D, 0x71 and 0x72; control value deltas are 0x73 to 0x75. Each group of
    // three gives variants 0, 1 and 2, covering successive bands of 16 sizes.
    const Sint32 variant = opcode == 0x5D ? 0 : Sint32(opcode - 0x70) % 3;
    const bool cvt = opcode >= 0x73;
    TTGraphicsState* gs = state->gs;
    // With a delta base of 9, variant 1 covers sizes 25 to 40. Size 27 is then relative 2, so only
    // arguments from 0x20 to 0x2F apply.
    const Sint32 relative = TTPixelSize(state) - (gs->current.deltaBase + 16 * variant);
    if (relative < 0 || relative >= 16)
        return;
    const Sint32 wanted = relative * 16;
    // Shifting a 32-bit value by 32 or more is undefined, and a program can set the delta shift.
    const Sint32 shift = std::min<Sint32>(gs->current.deltaShift, 31);
    for (Sint32 k = 0; k < count; ++k)
    {
        // The comparison covers the bits above the low byte too, so an argument over 255 matches
        // no size. Targets of skipped pairs are not checked.
        if ((argument(k) & ~15) != wanted)
            continue;
        const Sint32 s = argument(k) & 15;
        // The low four bits encode -8 to -1 and then 1 to 8, leaving out 0. With a delta shift of
        // 3, 10 means 3 steps, 3 * 64 >> 3 = 24, and 5 means -3 steps, -24.
        const Sint32 amount = (Sint32(s < 8 ? s - 8 : s - 7) * 64) >> shift;
        if (!cvt)
        {
            const Sint32 p = TTCheckPoint(state, state->zp0, target(k));
            state->movePoint(state, state->zp0, p, amount);
            continue;
        }
        const Sint32 index = target(k);
        if (index < 0 || index >= gs->cvtCount)
            TTFail(state, kTTErrorCvt);
        Sint32 added = amount;
        const Sint32 factor = TTProjectionFactor(state);
        // The table is scaled for the larger size, so on non-square sizes the step is divided by
        // the projection factor. Doubling first and halving afterwards rounds the result: 24 with
        // a factor of 0x8000 adds 48.
        if (!gs->square && factor != 0 && factor != kTTPOne16)
            added = TTWrapAdd(FixedDiv(amount * 2, factor), 1) >> 1;
        gs->cvt[index] = TTWrapAdd(gs->cvt[index], added);
    }
}

// (a × b + c / 2) / c on magnitudes, with a's and b's and c's signs; c is not 0.
Sint32 _TTPMulDiv(Sint32 a, Sint32 b, Sint32 c)
{
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    // Negated as unsigned, which also holds for the most negative Sint32. The magnitudes are at
    // most 2^31, so their product fits in 64 bits.
    const Uint64 ua = a < 0 ? 0u - Uint64(Sint64(a)) : Uint64(a);
    const Uint64 ub = b < 0 ? 0u - Uint64(Sint64(b)) : Uint64(b);
    const Uint64 uc = c < 0 ? 0u - Uint64(Sint64(c)) : Uint64(c);
    // Rounds halves away from zero: -5 * 1 / 2 gives -3. A quotient too large for 32 bits loses
    // its upper bits.
    const Uint64 q = (ua * ub + uc / 2) / uc;
    return Sint32(Uint32(negative ? 0u - q : q));
}

void _TTPIntersect(TTExecState* state)
{
    const TTZone* zb = state->zp0;
    const TTZone* za = state->zp1;
    // Operands come off in reverse: the end and start of line b, the end and start of line a, then
    // the point to place.
    const Sint32 b1 = TTPopPoint(state, zb);
    const Sint32 b0 = TTPopPoint(state, zb);
    const Sint32 a1 = TTPopPoint(state, za);
    const Sint32 a0 = TTPopPoint(state, za);
    TTZone* zone = state->zp2;
    const Sint32 p = TTPopPoint(state, zone);
    const Sint32 dbx = TTWrapSub(zb->x[b1], zb->x[b0]), dby = TTWrapSub(zb->y[b1], zb->y[b0]);
    const Sint32 dax = TTWrapSub(za->x[a1], za->x[a0]), day = TTWrapSub(za->y[a1], za->y[a0]);
    const Sint32 dx = TTWrapSub(zb->x[b0], za->x[a0]), dy = TTWrapSub(zb->y[b0], za->y[a0]);
    // The cross and dot products of the two directions, each divided by 64. The cross product is 0
    // for parallel lines and is the divisor below.
    const Sint64 discriminant =
        Sint64(_TTPMulDiv(dax, TTWrapSub(0, dby), 64)) + _TTPMulDiv(day, dbx, 64);
    const Sint64 dot = Sint64(_TTPMulDiv(dax, dbx, 64)) + _TTPMulDiv(day, dby, 64);
    const Sint64 magnitude = discriminant < 0 ? -discriminant : discriminant;
    // Requires the lines to differ by more than about 3 degrees, as nearly parallel ones would
    // meet far away. The last test lets the discriminant fit the Sint32 divisor.
    if (magnitude != 0 && 19 * magnitude > (dot < 0 ? -dot : dot) && magnitude <= 0x7FFFFFFF)
    {
        // value / discriminant is how far along line a the crossing lies. For a from (0, 0) to
        // (640, 0) and b from (320, -64) to (320, 64), that is -640 / -1280, half of a, so the
        // point goes to (320, 0).
        const Sint32 value =
            TTWrapAdd(_TTPMulDiv(dx, TTWrapSub(0, dby), 64), _TTPMulDiv(dy, dbx, 64));
        zone->x[p] = TTWrapAdd(za->x[a0], _TTPMulDiv(value, dax, Sint32(discriminant)));
        zone->y[p] = TTWrapAdd(za->y[a0], _TTPMulDiv(value, day, Sint32(discriminant)));
    }
    else
    {
        // Parallel: the mean of the two midpoints.
        const auto mean = [](Sint32 a, Sint32 b, Sint32 c, Sint32 d)
        { return Sint32((Sint64(a) + b + c + d) / 4); };
        zone->x[p] = mean(za->x[a0], za->x[a1], zb->x[b0], zb->x[b1]);
        zone->y[p] = mean(za->y[a0], za->y[a1], zb->y[b0], zb->y[b1]);
    }
    // The position was written without a mover, whatever the freedom vector, so both axes are
    // marked here.
    zone->touched[p] |= 3;
}

// Turns the line from rp0 to the point to the cheapest nearby direction of the dispatch table, or
// only touches the point when no direction is cheap enough.
void _TTPAdjustAngle(TTExecState* state)
{
    TTZone* zone = state->zp1;
    const Sint32 p = TTPopPoint(state, zone);
    const Sint32 reference = TTCheckPoint(state, state->zp0, state->rp0);
    const TTZone* z0 = state->zp0;
    const Sint32 dx = TTWrapSub(zone->x[p], z0->x[reference]);
    const Sint32 dy = TTWrapSub(zone->y[p], z0->y[reference]);
    // Folds the line so that both parts are positive and the larger comes first, letting one set
    // of directions serve all orientations.
    const Sint32 ax = _TTPAbs(dx), ay = _TTPAbs(dy);
    const bool swapped = ay > ax;
    const Sint32 major = swapped ? ay : ax, minor = swapped ? ax : ay;
    const TTGraphicsState* gs = state->gs;
    Sint64 best = 640;
    Sint32 winner = -1;
    // A direction whose cost alone reaches the best total cannot win. Ending the loop there skips
    // the later entries too, so it depends on costs in ascending order.
    for (Sint32 k = 0; k < kTTDirectionCount && gs->directionCosts[k] < best; ++k)
    {
        const Sint16 cx = Sint16(gs->directions[k][0] >> 16);
        const Sint16 cy = Sint16(gs->directions[k][1] >> 16);
        Sint64 projection = Sint64(MulBy2Dot14(major, cx)) + MulBy2Dot14(minor, cy);
        if (projection < 0)
            projection = -projection;
        // How far the line is off the direction, weighted, plus the direction's own cost. The
        // starting weight of 128 counts the deviation twice: 100 adds 200.
        const Sint64 total = ((projection * gs->current.angleWeight) >> 6) + gs->directionCosts[k];
        if (total < best)
        {
            best = total;
            winner = k;
        }
    }
    if (winner < 0)
    {
        TTMoveGeneral(state, zone, p, 0);
        return;
    }
    // The upper half of a 2.30 value is the same number in 2.14.
    Sint16 vx = Sint16(gs->directions[winner][0] >> 16);
    Sint16 vy = Sint16(gs->directions[winner][1] >> 16);
    // Undoes the folding: first the axes are exchanged back, then each takes the line's sign.
    if (swapped)
        std::swap(vx, vy);
    if (dx < 0)
        vx = Sint16(-vx);
    if (dy < 0)
        vy = Sint16(-vy);
    // The chosen vector stands in as projection for this one move and is put back below, as the
    // following instructions rely on the program's own vector.
    const TTVector projection = state->projection;
    const Sint16 dot = state->pvDotFv;
    state->projection = {vx, vy};
    TTUpdateDot(state);
    const Sint32 d = TTProjectGeneral(state, TTWrapSub(z0->x[reference], zone->x[p]),
                                      TTWrapSub(z0->y[reference], zone->y[p]));
    // Calls the general mover and projection by name, because the function pointers in the state
    // were chosen for the program's vectors. Afterwards both points have the same projection, so
    // the line is perpendicular to the chosen vector.
    TTMoveGeneral(state, zone, p, d);
    state->projection = projection;
    state->pvDotFv = dot;
}

} // namespace

void TTFillPointHandlers(TTHandler* handlers)
{
    // Variants of an instruction share one handler, which reads their bits from the opcode in the
    // state. Only the listed opcodes are written; the other entries keep what the table already
    // holds.
    const auto set = [&](Uint32 first, Uint32 last, TTHandler handler)
    { TTSetHandlers(handlers, first, last, handler); };
    set(0x0F, 0x0F, &_TTPIntersect);
    set(0x27, 0x27, &_TTPAlignPoints);
    set(0x29, 0x29, &_TTPUntouch);
    set(0x2E, 0x2F, &_TTPMoveDirectAbsolute);
    set(0x30, 0x31, &_TTPInterpolateUntouched);
    set(0x32, 0x33, &_TTPShiftPoints);
    set(0x34, 0x35, &_TTPShiftContour);
    set(0x36, 0x37, &_TTPShiftZone);
    set(0x38, 0x38, &_TTPShiftPixels);
    set(0x39, 0x39, &_TTPInterpolate);
    set(0x3A, 0x3B, &_TTPMoveStackIndirectRelative);
    set(0x3C, 0x3C, &_TTPAlignToReference);
    set(0x3E, 0x3F, &_TTPMoveIndirectAbsolute);
    set(0x46, 0x47, &_TTPGetCoordinate);
    set(0x48, 0x48, &_TTPSetCoordinate);
    set(0x49, 0x4A, &_TTPMeasureDistance);
    set(0x5D, 0x5D, &_TTPDelta);
    set(0x71, 0x75, &_TTPDelta);
    set(0x7F, 0x7F, &_TTPAdjustAngle);
    set(0x80, 0x82, &_TTPFlipPoint);
    set(0xC0, 0xDF, &_TTPMoveDirectRelative);
    set(0xE0, 0xFF, &_TTPMoveIndirectRelative);
}
