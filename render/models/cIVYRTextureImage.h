#pragma once

#include "util/cIKWUnknown.h"

struct cVYRTextureDesc;

constexpr Uint32 kVYRTextureImageIID = 0x1ab50c3f;
// Read like the texture images, but not made by their factory.
constexpr Uint32 kVYRTextureImageAltType = 0x7ab50e45;
constexpr Uint32 kVYRTextureImageFactoryCID = 0x3ab50e2a;

// A texture image resource: one or more images of one size and format, each with its levels.
class cIVYRTextureImage : public cIKWUnknown
{
public:
    // The layout of the pixels; its pixel table is null when only the headers were read.
    virtual const cVYRTextureDesc* GetImageInfo() const = 0;
};
