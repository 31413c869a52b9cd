#pragma once

#include "util/PXTypes.h"

// The records that the span renderer hands to a span blitter.

// One row segment: start and end packed as (y << 16) | x in target pixels, with the same y. It
// covers x = start.x .. end.x - 1; every pixel lies inside the target.
struct KWSpan
{
    Uint32 start = 0;
    Uint32 end = 0;
};

// Locked pixels: the pixel at row 0, column 0 and the bytes from one row to the next, which is
// negative where rows are walked upwards.
struct KWSurfaceDesc
{
    void* pixels = nullptr;
    Sint32 pitch = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 format = 0;
    Uint32 bytesPerPixel = 0;
};

// What a copy reads its source with. Scaled addressing takes startU/startV and stepU/stepV as
// 16.16 source positions and steps; tiled addressing takes startU/startV as the tile column and
// row of target pixel 0. The colour is ARGB; the key is already masked by the source's key mask.
struct KWSpanBlitParams
{
    Uint32 startU = 0;
    Uint32 startV = 0;
    Uint32 stepU = 0;
    Uint32 stepV = 0;
    Uint32 sourceIndex = 0;
    Uint32 color = 0;
    Uint32 key = 0;
    Uint8 keyFlag = 0;
};

// A linear colour ramp in 16.16 fixed point with 255.0 as full intensity, channels in the order
// blue, green, red, alpha: the channel at (x, y) is base + dx * x + dy * y.
struct KWGradient
{
    Sint32 base[4] = {};
    Sint32 dx[4] = {};
    Sint32 dy[4] = {};
};

enum eKWGradientChannel : Uint32
{
    kKWGradientBlue = 0,
    kKWGradientGreen = 1,
    kKWGradientRed = 2,
    kKWGradientAlpha = 3,
};

// A copy's mode is the sum of Blend and Modulate and at most one of Scaled and Tiled.
constexpr Uint32 kKWSpanMode_Blend = 1;
constexpr Uint32 kKWSpanMode_Modulate = 2;
constexpr Uint32 kKWSpanMode_Scaled = 4;
constexpr Uint32 kKWSpanMode_Tiled = 8;
constexpr Uint32 kKWSpanModeCount = 12;

// Source indices of the span operations, by the source's pixel layout.
constexpr Uint32 kKWSpanSource4444 = 0;
constexpr Uint32 kKWSpanSource1555 = 1;
constexpr Uint32 kKWSpanSourceX555 = 2;
constexpr Uint32 kKWSpanSource565 = 3;
constexpr Uint32 kKWSpanSource8888 = 4;
constexpr Uint32 kKWSpanSourceX888 = 5;
constexpr Uint32 kKWSpanSourceA8 = 6;
constexpr Uint32 kKWSpanSourceCount = 7;

// 14 groups (2 x source index + key flag) of kKWSpanModeCount operations.
constexpr Uint32 kKWSpanOperationCount = 2 * kKWSpanSourceCount * kKWSpanModeCount;

// The pixel-format code of each source index, and the bits a key compares (8-bit alpha sources
// have no key).
constexpr Uint32 kKWSpanSourceFormat[kKWSpanSourceCount] = {7, 6, 4, 5, 9, 8, 2};
constexpr Uint32 kKWSpanSourceKeyMask[kKWSpanSourceCount] = {0xfff,    0x7fff,   0x7fff, 0xffff,
                                                             0xffffff, 0xffffff, 0};
