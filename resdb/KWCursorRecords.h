#pragma once

#include "util/PXTypes.h"

class cIKWDBTypedRecord;
class cIKWPixelSurface;

// Kinds of picture in a cursor record (the Windows cursor file layout).
constexpr Uint16 kKWCursorKindIcon = 1;
constexpr Uint16 kKWCursorKindCursor = 2;

// The first picture of a cursor record. Only 32 x 32 pictures of at most two colours carry
// their palette and masks; the masks are as stored, 32 rows of 4 bytes from the bottom row up,
// the leftmost pixel in the highest bit.
struct cKWCursorPicture
{
    static constexpr Uint32 kSide = 32;
    static constexpr Uint32 kPlaneSize = kSide * kSide / 8;

    Uint16 kind = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 colors = 0;
    Uint32 hotX = 0;
    Uint32 hotY = 0;
    bool hasMasks = false;
    // Two entries of blue, green, red and an unused byte.
    Uint8 palette[8] = {};
    Uint8 colorMask[kPlaneSize] = {};
    Uint8 transparencyMask[kPlaneSize] = {};
};

// Reads the record from its position. False for a refused header (reserved not 0, a kind other
// than 1 or 2, no picture) and for a record that ends or points outside itself before the
// picture's masks are read. A hot spot that does not lie inside the picture becomes 0; icons
// have the hot spot (0, 0).
bool KWReadCursorRecord(cIKWDBTypedRecord& record, cKWCursorPicture& picture);

// The two planes of a system cursor, top row first: file cursors in system-cursor mode are made
// from them and the hot spot.
void KWGetCursorPlanes(const cKWCursorPicture& picture, Uint8 (&transparency)[32 * 4],
                       Uint8 (&color)[32 * 4]);

// Makes the surface at the picture's size in pixel format 3 with magenta as its transparent
// colour and, when the picture has masks, paints it: palette colours where the transparency
// bit is 0, the transparent colour where it is 1. False when the surface cannot be made.
bool KWDrawCursorPicture(const cKWCursorPicture& picture, cIKWPixelSurface& surface);
