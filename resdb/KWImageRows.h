#pragma once

#include "util/PXTypes.h"

#include <vector>

struct cKWPixelArea;

// Two rows of error terms of the dither, the channels packed one per byte.
using cKWDitherScratch = std::vector<Uint32>;

// The pixel rows of a decoded image as they are stored: palette indices of 4 or 8 bits, or
// pixels of 24 bits (blue, green, red) or 32 bits (alpha, red, green, blue from the high byte).
struct cKWImageRows
{
    const Uint8* first = nullptr;
    // Bytes from one stored row to the next.
    Uint32 stride = 0;
    Uint32 bits = 0;
    // Stored rows run from the bottom of the picture up.
    bool bottomUp = true;
    // 4 and 8 bits: 256 entries of blue, green, red and an unused byte.
    const Uint8* palette = nullptr;
    // 32 bits: how many of the top bits hold alpha.
    Uint32 alphaBits = 0;

    const Uint8* GetSourceRow(Uint32 y, Uint32 height) const
    {
        return first + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * stride;
    }
};

// Conversion rules of the two bitmap record families.
constexpr Uint32 kKWRowsDither = 1;    // 24-bit pixels into format 7 are dithered
constexpr Uint32 kKWRowsPalette32 = 2; // 8-bit images may fill 32-bit areas

// Fills the area, which has the image's size, from 4-bit (into 16-bit areas), 8-bit (into 8-
// and 16-bit areas, and 32-bit ones under kKWRowsPalette32) and 24-bit images (into 16- and
// 32-bit areas). A palette colour is mapped once, on its first use. False for any other pair.
bool KWConvertImageRows(const cKWImageRows& source, const cKWPixelArea& area, Uint32 rules,
                        cKWDitherScratch& ditherScratch);

// Copies the pixels of one area into another of the same size, converting them when the
// formats differ (16- and 32-bit formats only).
bool KWCopyPixels(const cKWPixelArea& from, const cKWPixelArea& to);

// Error diffusion of 24- or 32-bit pixels into a 16-bit area of four bits per channel, in
// serpentine order: each pixel passes the bits it drops on in sixteenths, 7 to the next pixel
// of the row and 3, 5 and 1 to the pixels below behind it, below it and below ahead of it.
// Pixels without alpha are opaque.
void KWDitherRows(const cKWImageRows& source, const cKWPixelArea& area, cKWDitherScratch& scratch);
