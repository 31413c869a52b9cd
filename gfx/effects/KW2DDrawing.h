#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

class cIKWBitmap;

// Direct drawing on 16- and 32-bit bitmaps through the blend tables, for callers outside the
// effects service. Colours are pixel values in the bitmap's own format; rectangles have
// exclusive right and bottom.

// A one-pixel anti-aliased line; other widths are the bitmap's own DrawLine. Pixels outside the
// bitmap are skipped.
bool KWDrawLineAA(cIKWBitmap* bitmap, Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color,
                  Sint32 width);
// The same, first cut to the bitmap and the clip (which may be null); a line with nothing left
// answers true.
bool KWDrawLineAAClipped(cIKWBitmap* bitmap, Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1,
                         Uint32 color, Sint32 width, const KWRect* clip);
// The rectangle, inside the bitmap, blended towards the colour by the opacity (0 to 1).
bool KWFillRectBlended(Uint32 color, float opacity, cIKWBitmap* bitmap, const KWRect* rect);
// The same, first cut to the bitmap and the clip; false when nothing is left.
bool KWFillRectBlendedClipped(Uint32 color, float opacity, cIKWBitmap* bitmap,
                              const KWRect* rect, const KWRect* clip);
