#pragma once

#include "util/PXTypes.h"

// A texture unit's combine setting: functions 0 replace, 1 modulate, 2 add, 3 signed add,
// 4 interpolate, 5 dot product; an argument holds the source in its low four bits and the operand
// in its high four; scale index 0, 1, 2 is x1, x2, x4.
struct cVYRTextureCombine
{
    Uint8 colourFunction = 1;
    Uint8 colourArgs[3] = {0x00, 0x03, 0x01};
    Uint8 alphaFunction = 1;
    Uint8 alphaArgs[3] = {0x00, 0x03, 0x01};
    Uint8 colourScale = 0;
    Uint8 alphaScale = 0;
    // 1 while the unit last took a plain environment mode; carried, never read.
    Uint16 plainMode = 0;

    friend bool operator==(const cVYRTextureCombine&, const cVYRTextureCombine&) = default;
};

// What the draw context last sent for one texture unit; 0xffffffff parameters are unknown, so
// that the first request reaches the driver.
struct cVYRTextureUnitState
{
    static constexpr Uint32 kUnknown = 0xffffffff;

    cVYRTextureUnitState() { combine.plainMode = 1; }

    Uint32 texture = kUnknown;
    Uint32 texGenMode = 0;
    Uint32 wrapS = kUnknown;
    Uint32 wrapT = kUnknown;
    Uint32 minFilter = kUnknown;
    Uint32 magFilter = kUnknown;
    cVYRTextureCombine combine;
    bool matrixInUse = false;
    Float32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
