#pragma once

#include "util/PXTypes.h"

#include <cstddef>

class cIKWBitmap;

// Masks and light maps are 8-bit bottom-up bitmap files whose pixel indices are intensities;
// the palette is not applied. Each reader answers a new A8 bitmap with one reference, or null
// for a file that cannot be read or whose sizes do not fit what it holds.

// Every byte divided by 256 / levels, so that 32 levels give 0 to 31; levels from 1 to 256.
cIKWBitmap* KW2DLoadAlphaMap(const char* path, Uint32 levels);
// The bytes as stored.
cIKWBitmap* KW2DLoadAlphaBitmap(const char* path);
// The same from a file's bytes in memory.
cIKWBitmap* KW2DReadAlphaMap(const Uint8* data, size_t size, Uint32 levels);
cIKWBitmap* KW2DReadAlphaBitmap(const Uint8* data, size_t size);
