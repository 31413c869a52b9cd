#pragma once

#include "util/PXTypes.h"

// Bit maps over a square of width by width bits, width a multiple of 32: cell (x, z) is bit
// x mod 32 of word (z * width + x) / 32, so a map has width * width / 32 words.

bool GetBit(const Uint32* bits, Uint32 width, Uint32 x, Uint32 z);
void ClearBits(Uint32* bits, Uint32 width);
// dst := dst XOR src, word by word.
void XorBits(Uint32* dst, const Uint32* src, Uint32 width);
