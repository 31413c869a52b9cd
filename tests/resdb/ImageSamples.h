#pragma once

// Builders of the image, bitmap and cursor records that the image tests and fuzz seeds read.

#include "util/PXTypes.h"

#include <vector>

namespace ImageSamples
{

using cBytes = std::vector<Uint8>;

inline void PutLe16(cBytes& out, Uint32 value)
{
    out.push_back(static_cast<Uint8>(value));
    out.push_back(static_cast<Uint8>(value >> 8));
}

inline void PutLe32(cBytes& out, Uint32 value)
{
    PutLe16(out, value);
    PutLe16(out, value >> 16);
}

inline void PutLe32Into(cBytes& out, std::size_t at, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<Uint8>(value >> (8 * i));
}

struct sBMP
{
    Sint32 width = 1;
    Sint32 height = 1;
    Uint16 bits = 24;
    Uint32 compression = 0;
    Uint32 colorsUsed = 0;
    // Whole entries of blue, green, red, unused.
    cBytes palette = {};
    // The stored rows (padded, bottom row first) or the run-length data.
    cBytes data = {};
    // The pixel-data offset; by default right after the palette.
    Sint64 offset = -1;
    Uint32 imageSize = 0;
};

inline cBytes MakeBMP(const sBMP& bmp)
{
    const Uint32 headers = 54 + static_cast<Uint32>(bmp.palette.size());
    const Uint32 fileSize = headers + static_cast<Uint32>(bmp.data.size());
    cBytes out{'B', 'M'};
    PutLe32(out, fileSize);
    PutLe32(out, 0);
    PutLe32(out, bmp.offset >= 0 ? static_cast<Uint32>(bmp.offset) : headers);
    PutLe32(out, 40);
    PutLe32(out, static_cast<Uint32>(bmp.width));
    PutLe32(out, static_cast<Uint32>(bmp.height));
    PutLe16(out, 1);
    PutLe16(out, bmp.bits);
    PutLe32(out, bmp.compression);
    PutLe32(out, bmp.imageSize);
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, bmp.colorsUsed);
    PutLe32(out, 0);
    out.insert(out.end(), bmp.palette.begin(), bmp.palette.end());
    out.insert(out.end(), bmp.data.begin(), bmp.data.end());
    return out;
}

// Rows of 24-bit pixels given top row first as 0xRRGGBB, stored bottom up and padded.
inline cBytes Rows24(const std::vector<std::vector<Uint32>>& topDown)
{
    cBytes out;
    for (auto row = topDown.rbegin(); row != topDown.rend(); ++row)
    {
        for (Uint32 rgb : *row)
            out.insert(out.end(), {Uint8(rgb), Uint8(rgb >> 8), Uint8(rgb >> 16)});
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

struct sTGA
{
    Uint8 type = 2;
    Uint16 width = 1;
    Uint16 height = 1;
    Uint8 depth = 24;
    Uint8 descriptor = 0;
    Uint8 idLength = 0;
    cBytes data = {};
};

inline cBytes MakeTGA(const sTGA& tga)
{
    cBytes out{tga.idLength, 0, tga.type};
    PutLe16(out, 0);
    PutLe16(out, 0);
    out.push_back(0);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, tga.width);
    PutLe16(out, tga.height);
    out.push_back(tga.depth);
    out.push_back(tga.descriptor);
    out.insert(out.end(), tga.idLength, 'i');
    out.insert(out.end(), tga.data.begin(), tga.data.end());
    return out;
}

struct sCursor
{
    Uint16 reserved = 0;
    Uint16 kind = 2;
    Uint16 count = 1;
    Uint8 width = 32;
    Uint8 height = 32;
    Uint8 colors = 2;
    Uint16 hotX = 5;
    Uint16 hotY = 7;
    // Blue, green, red, unused of colours 0 and 1.
    cBytes palette{0, 0, 0, 0, 255, 255, 255, 0};
    // 32 rows of 4 bytes each, bottom row first.
    cBytes colorMask = cBytes(128, 0);
    cBytes transparencyMask = cBytes(128, 0);
    // The stated size of the picture data; by default header, palette and masks.
    Sint64 dataSize = -1;
};

inline cBytes MakeCursor(const sCursor& cursor)
{
    cBytes out;
    PutLe16(out, cursor.reserved);
    PutLe16(out, cursor.kind);
    PutLe16(out, cursor.count);
    out.insert(out.end(), {cursor.width, cursor.height, cursor.colors, 0});
    PutLe16(out, cursor.hotX);
    PutLe16(out, cursor.hotY);
    const Uint32 size = 40 + static_cast<Uint32>(cursor.palette.size() + cursor.colorMask.size() +
                                                 cursor.transparencyMask.size());
    PutLe32(out, cursor.dataSize >= 0 ? static_cast<Uint32>(cursor.dataSize) : size);
    PutLe32(out, 22);
    PutLe32(out, 40);
    PutLe32(out, cursor.width);
    PutLe32(out, cursor.height * 2u);
    PutLe16(out, 1);
    PutLe16(out, 1);
    out.insert(out.end(), 24, 0);
    out.insert(out.end(), cursor.palette.begin(), cursor.palette.end());
    out.insert(out.end(), cursor.colorMask.begin(), cursor.colorMask.end());
    out.insert(out.end(), cursor.transparencyMask.begin(), cursor.transparencyMask.end());
    return out;
}

} // namespace ImageSamples
