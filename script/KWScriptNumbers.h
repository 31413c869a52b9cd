#pragma once

#include "util/PXTypes.h"

// Conversions of script numbers to integers with a defined result for every double: NaN,
// infinities and values whose integer part does not fit 64 bits give 0 (what the processor's
// own conversion gives them).

// Truncated toward zero to 64 bits; the low 32 bits.
Uint32 KWTruncateToLow32(double value);
// Rounded to the nearest integer, halves to even, to 64 bits; the low 32 bits.
Uint32 KWRoundToLow32(double value);
