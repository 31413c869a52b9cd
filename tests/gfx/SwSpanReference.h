#pragma once

#include "gfx/soft/KWSoftSpanRoutine.h"

// A plain evaluation of the span routines' per-pixel rules, one pixel at a time, that the
// compiled routines are compared with bit for bit. It reads the same set-up block and blend
// tables, keeps its own depth row, and steps the edges as a routine does.
Uint8* SoftSpanReferenceDraw(Uint32 key1, Uint32 key2, KWSoftEdge& left, KWSoftEdge& right,
                             Sint32 lines, Uint8* colourRow, Uint8*& depthRow, Sint32 duDx,
                             Sint32 dvDx);

// Fills the set-up block's texture fields for an image of 256-texel rows.
void SoftSpanSetTexture(KWSoftSpanSetup& setup, const Uint32* image, Uint32 width, Uint32 height);
// Fills the three forms of the constant colour from 0xAARRGGBB.
void SoftSpanSetConstantColour(KWSoftSpanSetup& setup, Uint32 argb);
