#pragma once

#include "util/PXTypes.h"

#include <vector>

// A monochrome cursor file of 32 x 32 pixels (its mask bitmap 32 x 64) with the hot spot at
// (5, 7). Palette entry 1 is 0x336699. The top-left pixel is entry 1 and opaque, the one right of
// it entry 1 under the transparency mask, the third entry 0 and opaque; the rest is transparent.
inline std::vector<Uint8> CursorFileBytes()
{
    std::vector<Uint8> bytes;
    const auto put16 = [&](Uint32 v)
    {
        bytes.push_back(Uint8(v));
        bytes.push_back(Uint8(v >> 8));
    };
    const auto put32 = [&](Uint32 v)
    {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(0);
    put16(2);
    put16(1);
    bytes.insert(bytes.end(), {32, 32, 2, 0});
    put16(5);
    put16(7);
    put32(40 + 8 + 256);
    put32(22);
    put32(40);
    put32(32);
    put32(64);
    put16(1);
    put16(1);
    for (int i = 0; i < 6; ++i)
        put32(0);
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0x99, 0x66, 0x33, 0});
    // Rows are stored bottom-up: the top row comes last in each plane.
    std::vector<Uint8> colour(128, 0), transparency(128, 0xff);
    colour[31 * 4] = 0xc0;
    transparency[31 * 4] = 0x40;
    bytes.insert(bytes.end(), colour.begin(), colour.end());
    bytes.insert(bytes.end(), transparency.begin(), transparency.end());
    return bytes;
}
