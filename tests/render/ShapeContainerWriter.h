#pragma once

// A hand-made shape container writer for the tests: entries of blocks as given, whose links it
// works out, so that the tests can make containers the picture library's writer never would.

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sVYRShapeBlock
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

struct sVYRShapeEntry
{
    // Four characters are written.
    std::string name = "img0";
    std::vector<sVYRShapeBlock> blocks;
};




inline void VYRShapePut32(std::vector<Uint8>& out, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<Uint8>(value >> (8 * i)));
}

inline void VYRShapeSet32(std::vector<Uint8>& out, std::size_t at, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<Uint8>(value >> (8 * i));
}

// The container's bytes: its header, the entries' directory and each entry's blocks.
inline std::vector<Uint8> VYRMakeShapeContainer(const std::vector<sVYRShapeEntry>& entries)
{
    std::vector<Uint8> out = {'S', 'H', 'P', 'I'};
    VYRShapePut32(out, 0);
    VYRShapePut32(out, static_cast<Uint32>(entries.size()));
    VYRShapePut32(out, 0x12345678);
    for (const sVYRShapeEntry& entry : entries)
    {
        std::string name = entry.name;
        name.resize(4, ' ');
        out.insert(out.end(), name.begin(), name.end());
        VYRShapePut32(out, 0);
    }
    for (std::size_t e = 0; e < entries.size(); ++e)
    {
        VYRShapeSet32(out, 16 + e * 8 + 4, static_cast<Uint32>(out.size()));
        const std::vector<sVYRShapeBlock>& blocks = entries[e].blocks;
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            const sVYRShapeBlock& block = blocks[b];
            const Uint32 length = static_cast<Uint32>(16 + block.data.size());
            const Uint32 link = b + 1 < blocks.size() ? length : 0;
            VYRShapePut32(out, link << 8 | block.code);
            out.push_back(static_cast<Uint8>(block.width));
            out.push_back(static_cast<Uint8>(static_cast<Uint16>(block.width) >> 8));
            out.push_back(static_cast<Uint8>(block.height));
            out.push_back(static_cast<Uint8>(static_cast<Uint16>(block.height) >> 8));
            out.push_back(static_cast<Uint8>(block.value8));
            out.push_back(static_cast<Uint8>(block.value8 >> 8));
            out.push_back(static_cast<Uint8>(block.value10));
            out.push_back(static_cast<Uint8>(block.value10 >> 8));
            VYRShapePut32(out, block.centreAndMipmaps);
            out.insert(out.end(), block.data.begin(), block.data.end());
        }
    }
    VYRShapeSet32(out, 4, static_cast<Uint32>(out.size()));
    return out;
}

// A texture image of 32-bit pixels (code 0x7d) given as 0xAARRGGBB, top row first, with its
// mipmap levels down to a side of one pixel, each level the average of four of the one above.
// The sides must be powers of two.
inline sVYRShapeBlock VYRShapeTextureBlock(Uint32 width, Uint32 height, const std::vector<Uint32>& pixels)
{
    sVYRShapeBlock block;
    block.code = 0x7d;
    block.width = static_cast<Sint16>(width);
    block.height = static_cast<Sint16>(height);
    std::vector<Uint32> level = pixels;
    Uint32 w = width;
    Uint32 h = height;
    Uint32 mipmaps = 0;
    for (;;)
    {
        // Blue, green, red, alpha; each level starts at a 16-byte step.
        for (Uint32 pixel : level)
            for (int shift : {0, 8, 16, 24})
                block.data.push_back(static_cast<Uint8>(pixel >> shift));
        block.data.resize((block.data.size() + 15) / 16 * 16, 0);
        if ((w == 1 && h == 1) || mipmaps == 15)
            break;
        const Uint32 nw = w > 1 ? w / 2 : 1;
        const Uint32 nh = h > 1 ? h / 2 : 1;
        std::vector<Uint32> next(static_cast<std::size_t>(nw) * nh);
        for (Uint32 y = 0; y < nh; ++y)
            for (Uint32 x = 0; x < nw; ++x)
            {
                Uint32 out = 0;
                for (int shift : {0, 8, 16, 24})
                {
                    Uint32 sum = 0;
                    for (Uint32 dy = 0; dy < (h > 1 ? 2u : 1u); ++dy)
                        for (Uint32 dx = 0; dx < (w > 1 ? 2u : 1u); ++dx)
                        {
                            const Uint32 sx = w > 1 ? 2 * x + dx : x;
                            const Uint32 sy = h > 1 ? 2 * y + dy : y;
                            sum += (level[static_cast<std::size_t>(sy) * w + sx] >> shift) & 0xff;
                        }
                    const Uint32 count = (h > 1 ? 2u : 1u) * (w > 1 ? 2u : 1u);
                    out |= (sum / count) << shift;
                }
                next[static_cast<std::size_t>(y) * nw + x] = out;
            }
        level = std::move(next);
        w = nw;
        h = nh;
        ++mipmaps;
    }
    block.centreAndMipmaps = mipmaps << 28;
    return block;
}
