#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cIKWGDriver;
class cKWPersistResourceKey;

// Square bit grids of `width` x `width` cells, row by row, 32 cells to a word: cell x of a row is
// bit (x mod 32) of word (x / 32). A mask grid has the same shape and bounds the growth. Row
// ranges are (first, last) with `last` one past the final row.

// One horizontal growth step over rows first .. last - 1, never across a row end. The range
// comes back as the rows that changed ((width, 0) when none did); true when any did.
bool GrowRows(Uint32* grid, const Uint32* mask, Uint32 width, Sint32& first, Sint32& last);
// One vertical growth step over rows first .. last - 1; the range comes back as in GrowRows.
bool GrowColumns(Uint32* grid, const Uint32* mask, Uint32 width, Sint32& first, Sint32& last);
// Alternates both steps until nothing changes or maxSteps steps are done; answers the steps
// done, and widens (first, last) over every row changed. Its horizontal step repeats GrowRows on
// each row until the row stops changing, so a step reaches a row's far end and fewer steps are
// needed; the region it comes to rest at is the one single GrowRows steps give (for grids whose
// set cells lie in the rows of the range).
Uint32 GrowRegion(Uint32* grid, const Uint32* mask, Uint32 width, Sint32 maxSteps, Sint32& first,
                  Sint32& last);

// rect = {x0, z0, x1, z1}, inclusive, clipped to the grid. A width that is no multiple of 32
// has no word layout: it is refused with false.
bool ClearRect(Uint32* grid, Uint32 width, const Sint32 (&rect)[4]);
// The same clipping and refusal as ClearRect.
bool SetBitsInRect(Uint32* grid, Uint32 width, const Sint32 (&rect)[4]);
// grid := grid OR source inside the rectangle; the same clipping and refusal as ClearRect.
bool OrBitsInRect(Uint32* grid, const Uint32* source, Uint32 width, const Sint32 (&rect)[4]);
// False for an empty rectangle and for a refused width.
bool AnyBitInRect(const Uint32* grid, Uint32 width, const Sint32 (&rect)[4]);

// The smallest power of two that is at least n; 1 below 2, and 0x80000000 above it (the largest
// a word holds).
Uint32 NextPowerOfTwo(Uint32 n);

// Frees one driver texture name; nothing without a driver.
void VYRDeleteDriverTexture(cIKWGDriver* driver, Uint32 texture);
// The image, or the area {x0, z0, x1, z1} of it (x1 and z1 one past its last pixels), as a
// square power-of-two texture of one level with the pixels in its top left corner; without
// alpha the texture is opaque. An image that is no such square of 32-bit pixels goes through a
// cleared copy of that size. The side goes to width and height (each may be null). False, with
// the outputs left alone, without an image or a driver, for an image that cannot be locked, or
// when no texture is made.
bool VYRUploadImageTexture(cIKWBitmap* image, cIKWGDriver* driver, Uint32& texture, bool alpha,
                           const Sint32 (*area)[4], Uint32* width, Uint32* height);
// A 32-bit image of the texture image resource's first picture: 24-bit and 32-bit colour, and
// DXT1 and DXT3 blocks; none for other pixel formats.
bool LoadImageFromResource(const cKWPersistResourceKey* key, cKWRefPtr<cIKWBitmap>& image);

// box = {min x, min y, min z, max x, max y, max z}. Bits: 1 x below, 2 z below, 4 x above,
// 8 z above, 0x10 y below, 0x20 y above; a point on a face gets no bit for it.
Uint32 VYRBoxOutcode(const Float32 (&box)[6], Float32 x, Float32 y, Float32 z);
