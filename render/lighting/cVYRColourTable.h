#pragma once

#include "util/PXTypes.h"

#include <vector>

// A lighting colour table: texels 0xAARRGGBB in rows of width texels. A table of no texels is
// never kept, so width and height are at least 1 while one exists.
struct cVYRColourTable
{
    std::vector<Uint32> texels;
    Uint32 width = 0;
    Uint32 height = 0;

    // False, leaving the table empty, for a width or height of 0 or too few texels.
    bool Assign(std::vector<Uint32> values, Uint32 w, Uint32 h);
    bool IsEmpty() const { return texels.empty(); }

    // The texel at (floor(t width), floor(s height)) blended with its right neighbour by the
    // fraction of t width, each channel / 255. Both indices are limited to the table and the
    // last column blends with itself.
    void Sample(Float32 t, Float32 s, Float32 (&rgb)[3]) const;
    // The texel's red, green, blue / 255 at the column and row, each limited to the table.
    void Lookup(Sint64 column, Sint64 row, Float32 (&rgb)[3]) const;
    // The smallest red byte / 255.
    Float32 MinRed() const;
};

// floor(value) limited to 0 .. count - 1; NaN gives 0.
Sint64 VYRTableIndex(Float32 value, Uint32 count);
