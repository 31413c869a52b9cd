#pragma once

// Shape containers built byte by byte: entries of blocks whose links the builder works out.

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sShapeBlock
{
    Uint8 code = 0;
    Sint16 width = 0;
    Sint16 height = 0;
    Uint16 value8 = 0;
    Uint16 value10 = 0;
    // Low 12 bits the centre, top 4 bits the mipmap count.
    Uint32 centreAndMipmaps = 0;
    std::vector<Uint8> data;
};

struct sShapeEntry
{
    std::string name = "img0";
    std::vector<sShapeBlock> blocks;
};

inline void ShapePut32(std::vector<Uint8>& out, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<Uint8>(value >> (8 * i)));
}

inline void ShapeSet32(std::vector<Uint8>& out, std::size_t at, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<Uint8>(value >> (8 * i));
}

inline std::vector<Uint8> MakeShapeContainer(const std::vector<sShapeEntry>& entries)
{
    std::vector<Uint8> out = {'S', 'H', 'P', 'I'};
    ShapePut32(out, 0);
    ShapePut32(out, static_cast<Uint32>(entries.size()));
    ShapePut32(out, 0x12345678);
    for (const sShapeEntry& entry : entries)
    {
        out.insert(out.end(), entry.name.begin(), entry.name.begin() + 4);
        ShapePut32(out, 0);
    }
    for (std::size_t e = 0; e < entries.size(); ++e)
    {
        ShapeSet32(out, 16 + e * 8 + 4, static_cast<Uint32>(out.size()));
        const std::vector<sShapeBlock>& blocks = entries[e].blocks;
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            const sShapeBlock& block = blocks[b];
            const Uint32 length = static_cast<Uint32>(16 + block.data.size());
            const Uint32 link = b + 1 < blocks.size() ? length : 0;
            ShapePut32(out, link << 8 | block.code);
            out.push_back(static_cast<Uint8>(block.width));
            out.push_back(static_cast<Uint8>(static_cast<Uint16>(block.width) >> 8));
            out.push_back(static_cast<Uint8>(block.height));
            out.push_back(static_cast<Uint8>(static_cast<Uint16>(block.height) >> 8));
            out.push_back(static_cast<Uint8>(block.value8));
            out.push_back(static_cast<Uint8>(block.value8 >> 8));
            out.push_back(static_cast<Uint8>(block.value10));
            out.push_back(static_cast<Uint8>(block.value10 >> 8));
            ShapePut32(out, block.centreAndMipmaps);
            out.insert(out.end(), block.data.begin(), block.data.end());
        }
    }
    ShapeSet32(out, 4, static_cast<Uint32>(out.size()));
    return out;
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
