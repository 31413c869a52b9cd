#pragma once

// Shape containers for the tests: the hand-made writer, and image blocks whose levels are
// filled with their own numbers.

#include "tests/render/ShapeContainerWriter.h"
#include "util/PXTypes.h"

#include <string>
#include <vector>

using sShapeBlock = sVYRShapeBlock;
using sShapeEntry = sVYRShapeEntry;

inline void ShapePut32(std::vector<Uint8>& out, Uint32 value)
{
    VYRShapePut32(out, value);
}

inline void ShapeSet32(std::vector<Uint8>& out, std::size_t at, Uint32 value)
{
    VYRShapeSet32(out, at, value);
}

inline std::vector<Uint8> MakeShapeContainer(const std::vector<sShapeEntry>& entries)
{
    return VYRMakeShapeContainer(entries);
}

// An image block whose data hold every level at 16-byte steps, each filled with its own number.
inline sShapeBlock ShapeImage(Uint8 code, Sint16 width, Sint16 height, Uint32 mipmaps,
                              Uint32 nibbles, Uint32 smallest = 1, Uint32 centre = 0)
{
    sShapeBlock block;
    block.code = code;
    block.width = width;
    block.height = height;
    block.centreAndMipmaps = mipmaps << 28 | (centre & 0xfff);
    Uint32 w = static_cast<Uint32>(width < 0 ? 0 : width);
    Uint32 h = static_cast<Uint32>(height < 0 ? 0 : height);
    w = w < smallest ? smallest : w;
    h = h < smallest ? smallest : h;
    Uint64 bytes = Uint64{nibbles} * w * h / 2;
    for (Uint32 level = 0; level <= mipmaps; ++level)
    {
        const std::size_t start = block.data.size();
        block.data.resize(start + (bytes + 15) / 16 * 16, static_cast<Uint8>(level + 1));
        if (w > smallest)
        {
            w /= 2;
            bytes /= 2;
        }
        if (h > smallest)
        {
            h /= 2;
            bytes /= 2;
        }
    }
    return block;
}
