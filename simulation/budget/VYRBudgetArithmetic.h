#pragma once

#include "util/PXTypes.h"

#include <cmath>
#include <limits>

// Money arithmetic that saturates at the ends of the 64-bit range instead of overflowing, and
// the tax and bond formulas shared by the simulator and its benchmarks.

constexpr Float32 kVYRBudgetTwelveHundredth = 1.0f / 1200.0f;
constexpr Float32 kVYRBudgetTwelfth = 1.0f / 12.0f;

inline Sint64 VYRBudgetAdd(Sint64 a, Sint64 b)
{
    Sint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<Sint64>::max() : std::numeric_limits<Sint64>::min();
}

inline Sint64 VYRBudgetSubtract(Sint64 a, Sint64 b)
{
    Sint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<Sint64>::max() : std::numeric_limits<Sint64>::min();
}

inline Sint64 VYRBudgetMultiply(Sint64 a, Sint64 b)
{
    Sint64 product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a < 0) == (b < 0) ? std::numeric_limits<Sint64>::max()
                              : std::numeric_limits<Sint64>::min();
}

// Toward zero; beyond the range the nearest end, and no number 0.
inline Sint64 VYRBudgetTruncate(Float64 value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<Sint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<Sint64>::min();
    return static_cast<Sint64>(value);
}

// One lot's monthly tax, not rounded.
inline Float64 VYRBudgetLotTax(Sint64 lotBase, Float64 scale, Float32 rate)
{
    return static_cast<Float64>(lotBase) * scale * rate *
           static_cast<Float64>(kVYRBudgetTwelveHundredth);
}

// The annuity that repays the amount over the term at the annual rate; without interest the
// amount in equal parts, and nothing without a term.
inline Sint64 VYRBudgetAnnuity(Sint64 amount, Float32 annualRate, Uint32 months)
{
    if (months == 0)
        return 0;
    const Float64 r = static_cast<Float64>(annualRate) * (1.0 / 12.0);
    if (r == 0.0)
        return amount / static_cast<Sint64>(months);
    return VYRBudgetTruncate(static_cast<Float64>(amount) * r /
                             (1.0 - std::pow(1.0 + r, -static_cast<Float64>(months))));
}

// Months and years from the date to a bond's end, the months 0 to 11.
inline void VYRBudgetTimeLeft(Sint32 endMonth, Sint32 endYear, Uint32 month, Uint32 year,
                              Sint32& monthsLeft, Sint32& yearsLeft)
{
    yearsLeft = endYear - static_cast<Sint32>(year);
    monthsLeft = endMonth - static_cast<Sint32>(month);
    if (monthsLeft < 0)
    {
        yearsLeft -= 1;
        monthsLeft += 12;
    }
}
