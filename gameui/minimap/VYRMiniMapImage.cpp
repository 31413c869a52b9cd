/*
 * Holds the minimap's pixel buffer and the routines that move pixels through it. The tile scalers
 * turn a block of cell colours into output pixels by averaging or repeating them, the rotated copy
 * and blend walk an unrotated square with signed steps to fill a locked surface, and the ARGB4444
 * conversion serves targets with 16-bit pixels. Pitches count bytes throughout, while the rotation
 * steps count pixels.
 */
#include "gameui/minimap/VYRMiniMapImage.h"

#include "gfx/2d/cIKWBitmap.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The pitch counts bytes, so the pointer is moved as a byte pointer and cast back with its
// constness kept. With a pitch of 64, row 2 lies 128 bytes on, which is 32 pixels.
template <typename T>
T* MiniMapRow(T* base, Uint32 pitch, Uint32 row)
{
    return reinterpret_cast<T*>(
        reinterpret_cast<std::conditional_t<std::is_const_v<T>, const Uint8*, Uint8*>>(base) +
        static_cast<size_t>(pitch) * row);
}

// Means each channel over a side x side square, rounded to nearest by adding half the count: blues
// 1, 2, 2 and 2 sum to 7, and (7 + 2) / 4 gives 2. The source alpha is dropped.
Uint32 MiniMapAverage(const Uint32* src, Uint32 srcPitch, Uint32 side)
{
    Uint32 r = 0, g = 0, b = 0;
    for (Uint32 y = 0; y < side; ++y)
    {
        const Uint32* row = MiniMapRow(src, srcPitch, y);
        for (Uint32 x = 0; x < side; ++x)
        {
            r += (row[x] >> 16) & 0xff;
            g += (row[x] >> 8) & 0xff;
            b += row[x] & 0xff;
        }
    }
    const Uint32 count = side * side;
    const Uint32 half = count / 2;
    return (((r + half) / count) << 16) | (((g + half) / count) << 8) | ((b + half) / count);
}

// Width and height count output pixels, so the source must hold side times as many in both
// directions.
void MiniMapDownscale(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height, Uint32 side)
{
    for (Uint32 y = 0; y < height; ++y)
    {
        Uint32* out = MiniMapRow(dst, dstPitch, y);
        const Uint32* in = MiniMapRow(src, srcPitch, y * side);
        for (Uint32 x = 0; x < width; ++x)
            out[x] = MiniMapAverage(in + x * side, srcPitch, side);
    }
}

void MiniMapUpscale(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch, Uint32 width,
                    Uint32 height, Uint32 side)
{
    for (Uint32 y = 0; y < height; ++y)
    {
        Uint32* out = MiniMapRow(dst, dstPitch, y);
        const Uint32* in = MiniMapRow(src, srcPitch, y / side);
        for (Uint32 x = 0; x < width; ++x)
            out[x] = in[x / side];
    }
}

} // namespace

// True with the old pixels kept when the size is unchanged. Otherwise the old pixels are gone even
// if the call fails, and the requested size is recorded either way, so GetPixels tells whether
// there is a buffer, not the width and height.
bool cVYRMiniMapBuffer::Resize(Uint32 width, Uint32 height)
{
    if (mpPixels && width == mWidth && height == mHeight)
        return true;
    Free();
    mWidth = width;
    mHeight = height;
    if (width == 0 || height == 0)
        return false;
    mpPixels = static_cast<Uint32*>(std::malloc(static_cast<size_t>(width) * height * 4));
    return mpPixels != nullptr;
}

void cVYRMiniMapBuffer::Free()
{
    std::free(mpPixels);
    // Null lets Free run again without harm and makes Resize allocate anew, since the recorded
    // size stays as it was.
    mpPixels = nullptr;
}

void VYRScaleTile1to1(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height)
{
    for (Uint32 y = 0; y < height; ++y)
        std::copy_n(MiniMapRow(src, srcPitch, y), width, MiniMapRow(dst, dstPitch, y));
}

void VYRScaleTile2to1(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height)
{
    MiniMapDownscale(dst, dstPitch, src, srcPitch, width, height, 2);
}

void VYRScaleTile4to1(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height)
{
    MiniMapDownscale(dst, dstPitch, src, srcPitch, width, height, 4);
}

void VYRScaleTile1to2(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height)
{
    MiniMapUpscale(dst, dstPitch, src, srcPitch, width, height, 2);
}

void VYRScaleTile1to4(Uint32* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                      Uint32 width, Uint32 height)
{
    MiniMapUpscale(dst, dstPitch, src, srcPitch, width, height, 4);
}

// dx is the source step for one output column, dy for one output row. For n = 4 and r = 1 they are
// 4 and -1: output row 0 reads the pixels 3, 7, 11 and 15, the source's last column from top to
// bottom.
void VYRRotationSteps(Uint32 r, Sint32 n, Sint32& dx, Sint32& dy)
{
    switch (r)
    {
        case 1:
            dx = n;
            dy = -1;
            break;
        case 2:
            dx = -1;
            dy = -n;
            break;
        case 3:
            dx = -n;
            dy = 1;
            break;
        default:
            dx = 1;
            dy = n;
            break;
    }
}

// Each negative step would run below index 0, so the start moves to the far end of that direction.
// For a 4 x 4 square at r = 2 the steps are -1 and -4 and the start is 3 + 12 = 15, the last
// pixel; output pixel (3, 3) then reads index 0.
Sint64 VYRRotationStart(Sint32 dx, Sint32 dy, Uint32 size)
{
    const Sint64 last = size > 0 ? static_cast<Sint64>(size) - 1 : 0;
    return -((dx < 0 ? last : 0) * dx + (dy < 0 ? last : 0) * dy);
}

void VYRCopyRotated(cIKWBitmap* surface, const Uint32* source, Uint32 rowLength, Uint32 size,
                    Uint32 r)
{
    if (!surface || !source || size == 0 || !surface->Lock(kKWBitmapLockRenderTarget))
        return;
    auto* base = static_cast<Uint8*>(surface->GetBits());
    const Uint32 pitch = surface->GetPitch();
    // The surface may be smaller than the square after a failed resize: only its part is drawn.
    const Uint32 rows = std::min(size, surface->GetHeight());
    const Uint32 columns = std::min(size, surface->GetWidth());
    Sint32 dx = 0, dy = 0;
    VYRRotationSteps(r, static_cast<Sint32>(rowLength), dx, dy);
    // Computed from the full size, not from the clipped rows and columns, so a smaller surface
    // shows the upper left part of the turned picture.
    const Sint64 start = VYRRotationStart(dx, dy, size);
    if (base)
        for (Uint32 y = 0; y < rows; ++y)
        {
            auto* out = reinterpret_cast<Uint32*>(base + static_cast<size_t>(pitch) * y);
            for (Uint32 c = 0; c < columns; ++c)
                out[c] = source[start + static_cast<Sint64>(y) * dy + static_cast<Sint64>(c) * dx] |
                         0xff000000u;
        }
    surface->Unlock(kKWBitmapLockRenderTarget);
}

void VYRBlendOverlayRotated(cIKWBitmap* surface, const Uint32* source, Uint32 rowLength,
                            Uint32 size, cIKWBitmap* overlay, Uint32 r)
{
    // The overlay is locked first and its lock held across the blend, so each path past this test
    // must reach the unlock at the end, whether or not the surface could be locked.
    if (!surface || !overlay || !source || size == 0 || !overlay->Lock(kKWBitmapLockRenderTarget))
        return;
    const auto* overlayBase = static_cast<const Uint8*>(overlay->GetBits());
    // An overlay smaller than the square would be read past its end: it is not blended.
    const bool fits = overlayBase && overlay->GetBytesPerPixel() == 4 &&
                      overlay->GetWidth() >= size && overlay->GetHeight() >= size;
    if (fits && surface->Lock(kKWBitmapLockRenderTarget))
    {
        auto* base = static_cast<Uint8*>(surface->GetBits());
        const Uint32 pitch = surface->GetPitch();
        const auto* overlayPixels = reinterpret_cast<const Uint32*>(overlayBase);
        Sint32 dx = 0, dy = 0, ex = 0, ey = 0;
        VYRRotationSteps(r, static_cast<Sint32>(rowLength), dx, dy);
        // The overlay has a row length of its own, so it needs its own steps and start to stay
        // aligned with the source.
        VYRRotationSteps(r, static_cast<Sint32>(overlay->GetPitch() / 4), ex, ey);
        const Sint64 start = VYRRotationStart(dx, dy, size);
        const Sint64 overlayStart = VYRRotationStart(ex, ey, size);
        const Uint32 rows = std::min(size, surface->GetHeight());
        const Uint32 columns = std::min(size, surface->GetWidth());
        for (Uint32 y = 0; base && y < rows; ++y)
        {
            auto* out = reinterpret_cast<Uint32*>(base + static_cast<size_t>(pitch) * y);
            for (Uint32 c = 0; c < columns; ++c)
            {
                const Uint32 m = source[start + Sint64(y) * dy + Sint64(c) * dx];
                const Uint32 e = overlayPixels[overlayStart + Sint64(y) * ey + Sint64(c) * ex];
                const Uint32 alpha = e >> 24;
                Uint32 pixel = 0xff000000u;
                for (Uint32 shift = 0; shift < 24; shift += 8)
                {
                    const Uint32 mc = (m >> shift) & 0xff;
                    const Uint32 ec = (e >> shift) & 0xff;
                    // The overlay colour is already multiplied by its alpha, so it is simply
                    // added. The weight 256 - alpha leaves the source exact at alpha 0, but at
                    // alpha 255 a source of 200 still adds 1, which is why the sum is held to 255.
                    pixel |= std::min<Uint32>(255, ec + ((mc * (256 - alpha) + 128) >> 8)) << shift;
                }
                out[c] = pixel;
            }
        }
        surface->Unlock(kKWBitmapLockRenderTarget);
    }
    overlay->Unlock(kKWBitmapLockRenderTarget);
}

void VYRConvertARGB4444Dithered(Uint16* dst, Uint32 dstPitch, const Uint32* src, Uint32 srcPitch,
                                Uint32 width, Uint32 height)
{
    static constexpr Uint32 kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (Uint32 y = 0; y < height; ++y)
    {
        const Uint32* in = MiniMapRow(src, srcPitch, y);
        Uint16* out = MiniMapRow(dst, dstPitch, y);
        // The pattern is counted from the lower right end, so the threshold a pixel gets depends
        // on the width and height passed in.
        const Uint32 row = (height - y) & 3;
        for (Uint32 x = 0; x < width; ++x)
        {
            // The threshold sits just below the top four bits of the scaled channel, so it decides
            // whether the nibble rounds up. A channel of 128 scales to 0x78f8f880: thresholds up
            // to 7 leave nibble 7, from 8 on it becomes 8. The largest case, 255 with threshold
            // 15, gives 0xffffff0f and still fits 32 bits.
            const Uint32 d = kBayer[row][(width - x) & 3] * 0x1000000u;
            const Uint32 r = (in[x] >> 16) & 0xff;
            const Uint32 g = (in[x] >> 8) & 0xff;
            const Uint32 b = in[x] & 0xff;
            out[x] = static_cast<Uint16>(0xf000 | (((r * 0xf1f1f1u + d) >> 20) & 0xf00) |
                                         (((g * 0xf1f1f1u + d) >> 24) & 0xf0) |
                                         (((b * 0xf1f1f1u + d) >> 28) & 0xf));
        }
    }
}
