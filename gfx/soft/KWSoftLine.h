#pragma once

#include "util/PXTypes.h"

// The frame the software driver draws lines into: 32-bit pixels at colour + row * colourPitch
// + 4 * column, 16-bit depths at depth + row * depthPitch + 2 * column, and the viewport's
// drawable columns x0 .. x0 + width - 1 and rows y0 .. y0 + height - 1.
struct KWSoftLineTarget
{
    Uint8* colour = nullptr;
    Sint32 colourPitch = 0;
    Uint8* depth = nullptr;
    Sint32 depthPitch = 0;
    Sint32 x0 = 0;
    Sint32 y0 = 0;
    Sint32 width = 0;
    Sint32 height = 0;
};

// A transformed line vertex: x and y in 1/16 pixel, z an integer 0 to 65535.
struct KWSoftLineVertex
{
    Sint32 x;
    Sint32 y;
    Sint32 z;
};

// Draws the segment from a to b in one colour (0xAARRGGBB) by the diamond rule, clipped to the
// viewport. The depth test passes a pixel whose depth is at most the stored one. The target
// has both buffers.
void KWSoftDrawLine(const KWSoftLineTarget& target, const KWSoftLineVertex& a,
                    const KWSoftLineVertex& b, bool depthTest, bool depthWrite, Uint32 colour);
