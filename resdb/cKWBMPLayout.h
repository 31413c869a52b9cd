#pragma once

#include "util/PXTypes.h"

// What the information header of a Windows bitmap says about the pixels that follow it: rows
// from the bottom up, each padded to a multiple of 4 bytes. Set refuses compressions other than
// plain (0) and 8-bit run-length (1), depths other than 4, 8 and 24 bits, top-down and empty
// pictures, pixels beyond 31-bit sizes, and more colours than the indices can name.
struct cKWBMPLayout
{
    bool Set(Sint32 headerWidth, Sint32 headerHeight, Uint32 headerBits, Uint32 headerCompression,
             Uint32 colorsUsed);

    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 bits = 0;
    Uint32 compression = 0;
    // The palette's colours: the header's count, or when that is 0 a full palette for 8-bit
    // and run-length pictures and 16 colours for 4-bit ones.
    Uint32 colors = 0;
    Uint32 rowSize = 0;
    Uint64 pixelBytes = 0;
};
