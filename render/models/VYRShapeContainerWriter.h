#pragma once

// The writer of shape containers, the form texture images are stored in: entries of blocks
// whose links the writer works out.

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

void VYRShapePut32(std::vector<Uint8>& out, Uint32 value);
void VYRShapeSet32(std::vector<Uint8>& out, std::size_t at, Uint32 value);

// The container's bytes: its header, the entries' directory and each entry's blocks.
std::vector<Uint8> VYRMakeShapeContainer(const std::vector<sVYRShapeEntry>& entries);

// A texture image of 32-bit pixels (code 0x7d) given as 0xAARRGGBB, top row first, with its
// mipmap levels down to a side of one pixel, each level the average of four of the one above.
// The sides must be powers of two.
sVYRShapeBlock VYRShapeTextureBlock(Uint32 width, Uint32 height,
                                    const std::vector<Uint32>& pixels);
