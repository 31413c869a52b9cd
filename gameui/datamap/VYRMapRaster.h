#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

#include <vector>

class cIKWBitmap;

// Byte grids of the data maps: the outer index is a cell's x, the inner its z.
using tVYRMapGridU8 = std::vector<std::vector<Uint8>>;
using tVYRMapGridS8 = std::vector<std::vector<Sint8>>;

// The pixels of a locked 32-bit image: 0xAARRGGBB at base + pitch * y + 4 * x.
struct sVYRMapPixels
{
    Uint32* base = nullptr;
    Uint32 pitch = 0;
    Sint32 width = 0;
    Sint32 height = 0;

    Uint32& At(Sint32 x, Sint32 y) const
    {
        return *reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(base) + size_t(pitch) * y +
                                          size_t(4) * x);
    }
};

// The pixels of an image the caller holds locked; empty unless it is 32 bits deep.
sVYRMapPixels VYRMapPixelsOf(cIKWBitmap* image);

// Pixel rectangles, right and bottom exclusive: rectangles that only touch do not meet. (The
// cell rectangles' KWIntersectRects is edge-inclusive.)
bool VYRIntersectPixelRects(KWRect& out, const KWRect& a, const KWRect& b);

// Blends colour's red, green and blue over the pixel by alpha; alpha 0 leaves it alone.
void VYRBlendPixel(const sVYRMapPixels& pixels, Sint32 x, Sint32 y, Uint32 colour, Uint32 alpha);
// The rectangle clipped to the image, blended with the colour's own alpha.
void VYRFillRectBlend(const sVYRMapPixels& pixels, const KWRect& rect, Uint32 colour);
// An antialiased ring of radius r round (cx, cy), two pixels either side fading out. Locks the
// image; a radius or centre that is not finite draws nothing.
void VYRDrawRing(cIKWBitmap* image, Float32 cx, Float32 cy, Float32 r, Uint32 colour);

// The icon composed by its own alpha over the image with its centre at (x, y), turned by
// orientation & 3 quarter turns clockwise (an odd count swaps its width and height), clipped to
// the image. Locks both images.
void VYRBlitIcon(cIKWBitmap* image, cIKWBitmap* icon, Sint32 x, Sint32 y, Sint32 orientation);

// Bilinear resampling of source onto destination's size (16.16 fixed point), edges held.
void VYRResampleGridU8(tVYRMapGridU8& destination, const tVYRMapGridU8& source);
void VYRResampleGridS8(tVYRMapGridS8& destination, const tVYRMapGridS8& source);

// Each cell a block of palette[index] whose sides are the powers of two that spread the grid
// over the image. Locks the image.
void VYRDrawGridU8(const tVYRMapGridU8& grid, cIKWBitmap* image, const Uint32* palette);
void VYRDrawGridS8(const tVYRMapGridS8& grid, cIKWBitmap* image, const Uint32* palette);
// The sides of a block for a grid of rows x cols over width x height pixels.
void VYRMapBlockSize(Sint32 rows, Sint32 cols, Sint32 width, Sint32 height, Sint32& bx, Sint32& by);

// The cells whose index is at least minimum and whose palette colour is not wholly
// transparent, with their colours, for the ground overlay.
struct sVYRMapCell
{
    Sint32 x = 0;
    Sint32 z = 0;
};
void VYRCollectOverlayCellsU8(const tVYRMapGridU8& grid, const Uint32* palette, Uint32 minimum,
                              std::vector<sVYRMapCell>& cells, std::vector<Uint32>& colours);
void VYRCollectOverlayCellsS8(const tVYRMapGridS8& grid, const Uint32* palette, Uint32 minimum,
                              std::vector<sVYRMapCell>& cells, std::vector<Uint32>& colours);

// The rounded average of a footprint's cells: a non-negative sum never averages to 0 (it gives
// 1), a negative one never to 0 either (it gives -1).
Sint32 VYRFootprintAverage(Sint64 sum, Sint64 count);
// Copies grid into output sized rows x cols, then lays the rounded average of every rectangle
// (inclusive cell bounds) over its cells, plus offset.
void VYRAverageFootprintsU8(tVYRMapGridU8& output, const tVYRMapGridU8& grid,
                            const std::vector<KWRect>& footprints, Sint32 rows, Sint32 cols,
                            Sint32 offset);

// Premultiplies red, green and blue by alpha: (channel * alpha + 128) / 256.
Uint32 VYRPremultiplyColour(Uint32 colour);
