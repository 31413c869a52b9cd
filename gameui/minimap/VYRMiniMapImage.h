#pragma once

#include "util/PXTypes.h"

class cIKWBitmap;

// The minimap's unrotated picture: 32-bit 0xAARRGGBB pixels, row after row.
class cVYRMiniMapBuffer
{
public:
    cVYRMiniMapBuffer() = default;
    ~cVYRMiniMapBuffer() { Free(); }
    cVYRMiniMapBuffer(const cVYRMiniMapBuffer&) = delete;
    cVYRMiniMapBuffer& operator=(const cVYRMiniMapBuffer&) = delete;

    // New pixels are not cleared: the caller marks every tile dirty.
    bool Resize(Uint32 width, Uint32 height);
    void Free();
    Uint32* GetPixels() const { return mpPixels; }
    Uint32 GetWidth() const { return mWidth; }
    Uint32 GetHeight() const { return mHeight; }

private:
    Uint32* mpPixels = nullptr;
    Uint32 mWidth = 0;
    Uint32 mHeight = 0;
};

// The tile scalers: (destination, destination pitch in bytes, source, source pitch in bytes,
// output width, output height). Averaging ones give alpha 0.
void VYRScaleTile1to1(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height);
void VYRScaleTile2to1(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height);
void VYRScaleTile4to1(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height);
void VYRScaleTile1to2(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height);
void VYRScaleTile1to4(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height);

// The source steps per output column and row of a square of row length n turned by r quarter
// turns, and how far the start moves back so that every read of a size x size square stays in.
void VYRRotationSteps(Uint32 r, Sint32 n, Sint32& dx, Sint32& dy);
Sint64 VYRRotationStart(Sint32 dx, Sint32 dy, Uint32 size);

// The size x size source turned by r into the surface, opaque.
void VYRCopyRotated(cIKWBitmap* surface, const Uint32* source, Uint32 rowLength, Uint32 size,
                    Uint32 r);
// The same with the premultiplied overlay laid over the source.
void VYRBlendOverlayRotated(cIKWBitmap* surface, const Uint32* source, Uint32 rowLength,
                            Uint32 size, cIKWBitmap* overlay, Uint32 r);
// 32-bit pixels to ARGB4444 under a 4 x 4 ordered dither; alpha nibble 15.
void VYRConvertARGB4444Dithered(Uint16* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                                Uint32 width, Uint32 height);
