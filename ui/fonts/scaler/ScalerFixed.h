#pragma once

#include "util/PXTypes.h"

// The scaler's arithmetic, without floating point: 16.16 for scales, matrices and angles, 26.6
// for pixels, 2.14 for unit vectors. Products and quotients take the sign of their operands and
// work on the magnitudes; overflow wraps.

// a × b / 65536, truncated toward zero.
Sint32 FixedMul(Sint32 a, Sint32 b);
// a × 65536 / b, truncated toward zero. b = 0 gives the largest magnitude with a's sign.
Sint32 FixedDiv(Sint32 a, Sint32 b);
// a × b / 64, truncated toward zero.
Sint32 Mul26Dot6(Sint32 a, Sint32 b);
// v × f / 16384 with the low part rounded; f is 2.14.
Sint32 MulBy2Dot14(Sint32 v, Sint16 f);
// The sine of an angle in 16.16 degrees clamped to 0..90; 16.16 in 0..0x10000.
Sint32 FixedSine(Sint32 angle);
// The length of (x, y) in the units of its components.
Sint32 VectorLength(Sint32 x, Sint32 y);
