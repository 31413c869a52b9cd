#pragma once

#include "util/PXTypes.h"

// Ids of the texture formats the DirectX driver accepts; 9 to 13 are DXT1 to DXT5.
enum eKWD3DFormatId : Uint32
{
    kKWD3DFormat_R8G8B8 = 0,
    kKWD3DFormat_A8R8G8B8 = 1,
    kKWD3DFormat_X8R8G8B8 = 2,
    kKWD3DFormat_R5G6B5 = 3,
    kKWD3DFormat_X1R5G5B5 = 4,
    kKWD3DFormat_A1R5G5B5 = 5,
    kKWD3DFormat_X4R4G4B4 = 6,
    kKWD3DFormat_A4R4G4B4 = 7,
    kKWD3DFormat_DXT1 = 9,
    kKWD3DFormat_DXT2 = 10,
    kKWD3DFormat_DXT3 = 11,
    kKWD3DFormat_DXT4 = 12,
    kKWD3DFormat_DXT5 = 13,
};

// One texture format the device offers, as the driver collected it. All zero: no format.
struct cKWD3DTextureFormat
{
    Uint32 alphaMask = 0;
    Uint32 redMask = 0;
    Uint32 greenMask = 0;
    Uint32 blueMask = 0;
    Uint32 pixelFlags = 0;
    Uint32 fourCC = 0;
    Uint32 bitsPerPixel = 0;
    Uint32 colorBits = 0;
    Uint32 alphaBits = 0;
    Uint32 formatId = 0;
};
