#pragma once

#include "util/KWRect.h"

class cIKWBitmap;
class cIKWGDriver;

// 2D drawing through a graphics driver: the state for flat, pixel-addressed drawing over the 3D
// scene, and a bitmap rectangle put on the screen, by direct pixel copies where the driver's mode
// allows them, else as textured quads from the bitmap's tiled texture.

// Nothing without a ready driver.
void KWSet2DRenderState(cIKWGDriver* driver);

// The bitmap modes the driver is told of, by pixel-format code; false for a refused format.
struct KWDriverPixelLayout
{
    Uint32 layout;
    Uint32 type;
    Uint32 bytesPerPixel;
    bool alpha;
};
bool KWGetDriverPixelLayout(Uint32 formatCode, KWDriverPixelLayout& out);

// False without a ready driver or for a refused format; on the quad path false also when the
// driver reported an error. Alpha formats are alpha-tested against the reference and, unless
// alphaTestOnly, blended. A bitmap without pixels draws nothing and answers true.
bool KWDrawBitmapThroughDriver(cIKWGDriver* driver, cIKWBitmap* bitmap, const KWRect& source,
                               const KWRect& destination, bool alphaTestOnly,
                               float alphaReference);
