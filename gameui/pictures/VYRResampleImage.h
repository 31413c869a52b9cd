#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIKWBitmap;
class cPXPixelFormat;

// The separable cubic-convolution scaler of pictures. Positions are 16.16 fixed point held in 64
// bits, so that pictures many thousands of pixels across scale without overflow; weights are 2.14
// fixed point, 16 sub-pixel phases per axis.

// The filter of one axis: its tap count, the source distance between two destination pixels,
// the position of destination pixel 0's first tap and 16 phases of taps weights.
struct sVYRResampleAxis
{
    Uint32 taps = 0;
    Sint64 step = 0;
    Sint64 start = 0;
    std::vector<Sint32> weights;

    const Sint32* PhaseWeights(Uint32 phase) const { return weights.data() + phase * taps; }
};

// The filter that takes sourceSize pixels to destinationSize; false when either is 0.
bool VYRMakeResampleAxis(Uint32 sourceSize, Uint32 destinationSize, sVYRResampleAxis& out);

// Rounds count weights that sum to 16384.0 into integers that sum to exactly 16384, the part lost
// to truncation spread one by one over the first taps.
void VYRQuantiseWeights(const float* weights, Sint32* out, Uint32 count);

// Scales a block of pixels into another; both formats are 16- or 32-bit channel-mask formats.
// Pitches are in bytes. False for an empty size or a format that cannot be converted.
bool VYRResamplePixels(void* destination, Sint32 destinationPitch, Uint32 destinationWidth,
                       Uint32 destinationHeight, const cPXPixelFormat& destinationFormat,
                       const void* source, Sint32 sourcePitch, Uint32 sourceWidth,
                       Uint32 sourceHeight, const cPXPixelFormat& sourceFormat);

// Fills the whole destination with the source scaled to its size. False when a bitmap is
// missing, empty or cannot be locked; a failed destination lock leaves the source unlocked.
bool VYRResampleImage(cIKWBitmap* destination, cIKWBitmap* source);
