#pragma once

#include "util/PXTypes.h"

class cIKWBitmap;

// The colour a selection's fill takes on its draw surface. A surface with a colour key shows
// what lies beneath wherever a pixel equals the key, so a selection filled in the key's colour
// would vanish and leave its selected text standing on the window below. Such a fill takes the
// colour one step of blue away, which no eye tells apart and the key does not take.
Uint32 KWWinVisibleFillARGB(cIKWBitmap* surface, Uint32 argb);
// The same for a colour in the surface's own pixel form.
Uint32 KWWinVisibleFillNative(cIKWBitmap* surface, Uint32 native);
