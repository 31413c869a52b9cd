#pragma once

#include "resdb/cKWPixelFormat.h"

#include <cstddef>

// The pixels of a locked bitmap: the first row, the bytes from one row to the next, the size
// and the pixel format. Rows run from the top; a pixel is one native word of its format.
struct cKWPixelArea
{
    Uint8* GetRow(Uint32 y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
    Uint32 GetRowBytes() const { return width * format.GetBytesPerPixel(); }

    // One, two or four bytes by the format; coordinates outside the area are ignored.
    Uint32 GetPixel(Uint32 x, Uint32 y) const;
    void SetPixel(Uint32 x, Uint32 y, Uint32 value);

    // The pixel value of an opaque colour in the area's format, and back.
    Uint32 MapRGB(Uint8 red, Uint8 green, Uint8 blue) const;
    void UnmapRGB(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const;

    Uint8* pixels = nullptr;
    Sint32 pitch = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    cKWPixelFormat format;
};
