#pragma once

#include "gfx/blit/KWSpanRecords.h"

// The row copies of bitmap blits: one routine per destination format, source format and colour
// key, each two counted loops with the pixel conversion inline. Of the descriptors they read the
// pixel pointer, which addresses the first pixel, and the pitch; of the parameters the key and
// the key flag. A keyed routine leaves a destination pixel alone where the source pixel, under
// the source's colour mask, equals the key.
using KWCopyRoutine = void (*)(Uint32 width, Uint32 height, KWSurfaceDesc destination,
                               KWSurfaceDesc source, KWSpanBlitParams params);

struct KWCopyRoutinePair
{
    KWCopyRoutine plain = nullptr;
    KWCopyRoutine keyed = nullptr;
};

// 2 for codes 4 to 7, 4 for 8 and 9, 0 for the rest.
Uint32 KWCopyBytesPerPixel(Uint32 code);
// Null when either code lies outside 4 to 9: such bitmaps are not copied.
const KWCopyRoutinePair* KWGetCopyRoutines(Uint32 destinationCode, Uint32 sourceCode);
