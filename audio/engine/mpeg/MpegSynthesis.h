#pragma once

#include "util/PXTypes.h"

// The fixed-point DCT coefficients: [0] the odd outputs' matrix, [1] the even outputs'.
const Sint16 (&MpegDctCoefficients())[2][16][16];

// The 32-point DCT of one slot into two ring columns (rows stride values apart): column A gets
// X[16 - j] for rows 0..16, column B X[16 + j] for rows 0..15.
void MpegDct32MMX(Sint16* columnA, Sint16* columnB, const Sint16* input, int stride);
void MpegDct32Float(const float* input, float* columnA, float* columnB, int stride);

// Truncates toward zero and clips to the 16-bit range.
void MpegStoreSample(Sint16* to, float value);
