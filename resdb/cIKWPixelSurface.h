#pragma once

#include "resdb/cKWPixelArea.h"

// Lock flags that the image readers and writers pass to the bitmap they fill or read. A lock
// with kKWPixelLockWrites changes the pixels, and the bitmap counts it as new contents.
constexpr Uint32 kKWPixelLockWrites = 0x8000;
// Reads the pixels only.
constexpr Uint32 kKWPixelLockRead = 0x0040;
// Writes decoded rows straight into the pixels.
constexpr Uint32 kKWPixelLockFill = 0x8040;
// Copies another bitmap's pixels in.
constexpr Uint32 kKWPixelLockCopy = 0x8010;
// Reads and writes pixel by pixel.
constexpr Uint32 kKWPixelLockWrite = 0x8080;

// What the image readers and writers need of a bitmap: sizing it in a pixel format, locking its
// pixels as an area, and its transparent colour.
class cIKWPixelSurface
{
public:
    // False when the surface is made already or width or height is 0. A placeholder format
    // code becomes a concrete one.
    virtual bool Create(Uint32 width, Uint32 height, const cKWPixelFormat& format) = 0;
    // Drops the pixels, so that the surface can be made anew.
    virtual void Free() = 0;
    virtual bool IsCreated() const = 0;
    // False without pixels; otherwise the area stays valid until the matching Unlock.
    virtual bool Lock(Uint32 flags, cKWPixelArea& area) = 0;
    virtual void Unlock(Uint32 flags) = 0;
    virtual void SetTransparentColor(Uint32 value) = 0;

protected:
    ~cIKWPixelSurface() = default;
};
