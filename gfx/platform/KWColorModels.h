#pragma once

#include "util/PXTypes.h"

// Conversions between RGB and the HSV, HLS, CMY and CMYK colour models. Float hues are in
// degrees, float saturation, value and lightness in [0, 1]; byte saturation, value and lightness
// in [0, 255]. Byte hues are 1/256 of a turn, except that KWRGBToHSV gives 1/255 of a turn
// (hue x 255 / 360).

void KWRGBToHSV(Uint8 r, Uint8 g, Uint8 b, float* h, float* s, float* v);
void KWRGBToHSV(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* s, Uint8* v);
// A hue of exactly 360 is 0.
void KWHSVToRGB(float h, float s, float v, Uint8* r, Uint8* g, Uint8* b);
void KWHSVToRGB(Uint8 h, Uint8 s, Uint8 v, Uint8* r, Uint8* g, Uint8* b);
void KWRGBToHLS(Uint8 r, Uint8 g, Uint8 b, float* h, float* l, float* s);
void KWRGBToHLS(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* l, Uint8* s);
void KWHLSToRGB(float h, float l, float s, Uint8* r, Uint8* g, Uint8* b);
void KWHLSToRGB(Uint8 h, Uint8 l, Uint8 s, Uint8* r, Uint8* g, Uint8* b);
// Its own inverse.
void KWRGBToCMY(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y);
// The black is the smallest channel; the pair is exactly inverse.
void KWRGBToCMYK(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y, Uint8* k);
void KWCMYKToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8 k, Uint8* r, Uint8* g, Uint8* b);
