/*
 * Checks the scaler's fixed-point helpers against hand-worked values and against 64-bit
 * arithmetic. Products and quotients in 16.16 and 26.6 are cut toward zero and wrap on overflow,
 * while products with a 2.14 factor are rounded. The sine and the vector length are
 * approximations, so apart from a few exact points they are compared within a small tolerance.
 */
#include "ui/fonts/scaler/ScalerFixed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{

struct sBinaryCase
{
    Sint32 a, b, expected;
};

// The exact quotient, truncated toward zero and wrapped to 32 bits, as the scaler defines it.
Sint32 _Exact(Sint64 numerator, Sint64 denominator)
{
    const bool negative = (numerator < 0) != (denominator < 0);
    // Dividing magnitudes gives truncation toward zero; the sign is put back in unsigned
    // arithmetic, where wrapping is defined, and the cast keeps the low 32 bits. The denominator
    // must not be 0.
    const Uint64 quotient = Uint64(std::llabs(numerator)) / Uint64(std::llabs(denominator));
    return Sint32(Uint32(negative ? 0 - quotient : quotient));
}

} // namespace

TEST(ScalerFixed, ProductsAndQuotientsOfTheCases)
{
    // -1 times 1 gives 0, not -1, so the result is truncated and not floored. The largest value
    // squared is 0x3FFFFFFF0000 after the shift, of which the low 32 bits, 0xFFFF0000, remain.
    const sBinaryCase multiplies[] = {
        {0x18000, -0x20000, -0x30000},
        {1, 1, 0},
        {-1, 1, 0},
        {0x10000, -7, -7},
        {0x7FFFFFFF, 2, 0xFFFF},
        // Overflow wraps.
        {0x7FFFFFFF, 0x7FFFFFFF, Sint32(0xFFFF0000)},
        {Sint32(0x80000000), 0x20000, 0},
    };
    for (const sBinaryCase& test : multiplies)
        EXPECT_EQ(FixedMul(test.a, test.b), test.expected) << test.a << " " << test.b;
    // Division by zero does not trap but gives the largest magnitude with the numerator's sign. A
    // quotient that is merely too big wraps instead: -2^31 * 65536 has only zeros in its low 32
    // bits.
    const sBinaryCase divides[] = {
        {1, 2, 0x8000},       {-3, 2, -0x18000},          {0x30000, 0x20000, 0x18000},
        {7, -0x10000, -7},    {Sint32(0x80000000), 1, 0}, {5, 0, 0x7FFFFFFF},
        {-5, 0, -0x7FFFFFFF},
    };
    for (const sBinaryCase& test : divides)
        EXPECT_EQ(FixedDiv(test.a, test.b), test.expected) << test.a << " " << test.b;
    EXPECT_EQ(Mul26Dot6(128, 96), 192);
    EXPECT_EQ(Mul26Dot6(-128, 96), -192);
    EXPECT_EQ(Mul26Dot6(1, 63), 0);
    EXPECT_EQ(MulBy2Dot14(100, 0x2000), 50);
    EXPECT_EQ(MulBy2Dot14(-100, 0x2000), -50);
    // 3 times 0.5 is 1.5 and goes up to 2: this product rounds, unlike the ones above.
    EXPECT_EQ(MulBy2Dot14(3, 0x2000), 2);
    EXPECT_EQ(MulBy2Dot14(1000, -0x4000), -1000);
}

// Below overflow the split products are the exact ones.
TEST(ScalerFixed, SplitProductsMatchWideArithmetic)
{
    std::mt19937 random(117);
    // The 16.16 product stays below 2^22, but a 26.6 product can come near 2^32 and a quotient by
    // 1 near 2^39, so there the wrap in _Exact is part of the comparison.
    std::uniform_int_distribution<Sint32> small(-0x7FFF, 0x7FFF), wide(-0x7FFFFF, 0x7FFFFF);
    for (int i = 0; i < 20000; ++i)
    {
        const Sint32 a = wide(random), b = small(random);
        EXPECT_EQ(FixedMul(a, b), _Exact(Sint64(a) * b, 65536));
        EXPECT_EQ(Mul26Dot6(a, b), _Exact(Sint64(a) * b, 64));
        if (b != 0)
            EXPECT_EQ(FixedDiv(a, b), _Exact(Sint64(a) * 65536, b));
        const Sint16 f = Sint16(b);
        const Sint64 product = std::llabs(Sint64(a) * f);
        // 0x2000 is half of 1 << 14. Adding it to the magnitude and restoring the sign later
        // rounds halves away from zero.
        const Sint32 rounded = Sint32((product + 0x2000) >> 14);
        EXPECT_EQ(MulBy2Dot14(a, f), (a < 0) != (f < 0) ? -rounded : rounded);
    }
}

TEST(ScalerFixed, SineFromZeroToNinetyDegrees)
{
    // Angles are degrees in 16.16 and are clamped to 0 to 90. The approximation gives 2, not 0, at
    // its lower end.
    EXPECT_EQ(FixedSine(0), 2);
    EXPECT_EQ(FixedSine(-0x10000), 2);
    EXPECT_EQ(FixedSine(0x2D0000), 0xB507);
    EXPECT_EQ(FixedSine(0x5A0000), 0x10000);
    EXPECT_EQ(FixedSine(0x7FFFFFFF), 0x10000);
    // 30 degrees: a half, within the polynomial's error.
    EXPECT_NEAR(FixedSine(0x1E0000), 0x8000, 8);
    Sint32 last = 0;
    // Half-degree steps, both ends included, must never go down.
    for (Sint32 angle = 0; angle <= 0x5A0000; angle += 0x8000)
    {
        const Sint32 sine = FixedSine(angle);
        EXPECT_GE(sine, last);
        last = sine;
    }
}

TEST(ScalerFixed, VectorLength)
{
    EXPECT_NEAR(VectorLength(0x30000, 0x40000), 0x50000, 4);
    EXPECT_NEAR(VectorLength(-0x30000, 0x40000), 0x50000, 4);
    // A vector along an axis has its exact length.
    EXPECT_EQ(VectorLength(0, -0x12345), 0x12345);
    EXPECT_EQ(VectorLength(-7, 0), 7);
    EXPECT_NEAR(VectorLength(0x10000, 0x10000), 92682, 4);
    // Extremes wrap without failing.
    VectorLength(Sint32(0x80000000), Sint32(0x80000000));
    VectorLength(0x7FFFFFFF, 1);
}
