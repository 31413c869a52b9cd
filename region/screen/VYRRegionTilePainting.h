#pragma once

// Drawing a city's picture into a region view tile: the work image made once from the picture
// (with its border tinted), softened and cut into runs of translucent and opaque pixels, then drawn
// run by run, and the hovered city's highlight. Work images hold 32-bit ARGB words; the target
// tile may also be a 16-bit one, whose pixels are read and written through their colours.

#include "util/PXTypes.h"

#include <vector>

class cIKWPixelSurface;
struct cKWPixelArea;

// A pixel of a 32-bit area as it is, of any other as its opaque colour (0xFFRRGGBB); and back.
Uint32 VYRReadTilePixel(const cKWPixelArea& area, Uint32 x, Uint32 y);
void VYRWriteTilePixel(cKWPixelArea& area, Uint32 x, Uint32 y, Uint32 pixel);

// Copies the source into the work image over the area both cover; with a border run list (runs
// with values), each listed pixel is tinted toward the colour by (value / 2) / 256.
void VYRPrepareWorkImage(cIKWPixelSurface& work, cIKWPixelSurface& source,
                         const std::vector<Uint32>* borderRuns, Uint32 colour);

// Composes every pixel that is not opaque over its neighbours below and to the right, and lists
// the runs of translucent and of opaque pixels (without values).
void VYRBuildDrawRuns(cIKWPixelSurface& work, std::vector<Uint32>& runs);

// Draws the work image with its top-left pixel at (x, y) in the target: opaque runs are copied,
// translucent pixels laid over what is there.
void VYRDrawWorkImage(cIKWPixelSurface& target, Sint32 x, Sint32 y, cIKWPixelSurface& work,
                      const std::vector<Uint32>& runs);

// Tints the target's pixels under the runs (with values), placed at (x, y), toward the colour by
// value / 256.
void VYRDrawHighlight(cIKWPixelSurface& target, Sint32 x, Sint32 y,
                      const std::vector<Uint32>& runs, Uint32 colour);
