/*
 * Computes the scaler's products, quotients, sines and lengths within 32 bits, without a wider
 * intermediate. The multiply and divide functions strip the signs, work on unsigned magnitudes and
 * put the sign back at the end. VectorLength iterates over FixedMul and FixedDiv, while FixedSine
 * uses plain signed arithmetic.
 */
#include "ui/fonts/scaler/ScalerFixed.h"

namespace
{

// Unsigned negation turns the most negative input into 0x80000000, where signed negation would
// overflow.
Uint32 _FixedMagnitude(Sint32 v)
{
    return v < 0 ? 0u - Uint32(v) : Uint32(v);
}

Sint32 _FixedSigned(Uint32 magnitude, bool negative)
{
    return Sint32(negative ? 0u - magnitude : magnitude);
}

} // namespace

Sint32 FixedMul(Sint32 a, Sint32 b)
{
    const Uint32 ua = _FixedMagnitude(a), ub = _FixedMagnitude(b);
    const Uint32 aH = ua >> 16, aL = ua & 0xFFFF, bH = ub >> 16, bL = ub & 0xFFFF;
    const Uint32 product = (aL * bL >> 16) + aL * bH + aH * bL + (aH * bH << 16);
    return _FixedSigned(product, (a < 0) != (b < 0));
}

Sint32 FixedDiv(Sint32 a, Sint32 b)
{
    if (b == 0)
        return a < 0 ? -0x7FFFFFFF : 0x7FFFFFFF;
    const Uint32 ua = _FixedMagnitude(a);
    Uint32 ub = _FixedMagnitude(b);
    Uint32 remainder = ua % ub;
    Uint32 quotient = (ua / ub) << 16;
    // The shift by 16 below needs a remainder under 0x10000; halving both nearly keeps their
    // ratio. For 3.0 / 2.0 the whole part is 1, remainder 0x10000 becomes 0x8000 over 0x10000, and
    // the result is 0x18000.
    while (remainder > 0xFFFF)
    {
        remainder >>= 1;
        ub >>= 1;
    }
    quotient += (remainder << 16) / ub;
    return _FixedSigned(quotient, (a < 0) != (b < 0));
}

Sint32 Mul26Dot6(Sint32 a, Sint32 b)
{
    const Uint32 ua = _FixedMagnitude(a), ub = _FixedMagnitude(b);
    const Uint32 aH = ua >> 16, aL = ua & 0xFFFF, bH = ub >> 16, bL = ub & 0xFFFF;
    const Uint32 product = ((ua * bH + aH * bL) << 10) + (aL * bL >> 6);
    return _FixedSigned(product, (a < 0) != (b < 0));
}

Sint32 MulBy2Dot14(Sint32 v, Sint16 f)
{
    const Uint32 uv = _FixedMagnitude(v), uf = _FixedMagnitude(f);
    const Uint32 vH = uv >> 16, vL = uv & 0xFFFF;
    // The high part is exact, since 65536 / 16384 = 4; only the low part needs rounding.
    const Uint32 product = ((vL * uf + 0x2000) >> 14) + vH * uf * 4;
    return _FixedSigned(product, (v < 0) != (f < 0));
}

Sint32 FixedSine(Sint32 angle)
{
    if (angle < 0)
        angle = 0;
    if (angle > 0x5A0000)
        angle = 0x5A0000;
    // A polynomial in t, the offset from 45 degrees in 1.15.
    const Sint32 t = angle / 90 - 0x8000;
    const Sint32 t2 = t * t >> 15;
    const Sint32 t3 = t2 * t >> 15;
    const Sint32 t4 = t2 * t2 >> 15;
    const Sint32 t5 = t3 * t2 >> 15;
    const Sint32 sine = 0xB507 + (t * 0x4716 >> 14) + (t2 * -0x37CC >> 15) + (t3 * -0xE9E >> 15) +
                        (t4 * 0x2C7 >> 15) + (t5 * 0x72 >> 15);
    // At 90 degrees the terms add up to 65538, so the cap yields exactly 1.0. At 0 degrees they
    // leave 2.
    return sine > 0x10000 ? 0x10000 : sine;
}

Sint32 VectorLength(Sint32 x, Sint32 y)
{
    const Uint32 ux = _FixedMagnitude(x), uy = _FixedMagnitude(y);
    if (ux == 0)
        return Sint32(uy);
    if (uy == 0)
        return Sint32(ux);
    const Uint32 larger = ux > uy ? ux : uy, smaller = ux > uy ? uy : ux;
    x = Sint32(ux);
    y = Sint32(uy);
    // Nonzero, as the zero cases have returned, so it can divide. For 3 and 4 it is 4 + 1 = 5, and
    // a step keeps it: (1 + 3 + 1 + 5) >> 1 = 5.
    Sint32 e = Sint32(larger + (smaller >> 1));
    // Three Newton steps from the estimate; the sums wrap as the products do.
    for (int step = 0; step < 3; ++step)
        e = Sint32(Uint32(FixedMul(x, FixedDiv(x, e))) + Uint32(FixedMul(y, FixedDiv(y, e))) + 1u +
                   Uint32(e)) >>
            1;
    return e;
}
