/*
 * Draws antialiased lines and translucent rectangles straight into a bitmap's locked pixels. Each
 * drawing call locks the bitmap if needed, wraps it in a cLinePixels that picks the blend for the
 * pixel format, and writes through Set and Blend, which drop coordinates outside the bitmap. The
 * clipped variants trim the geometry first and then call the plain ones. Colours are written as
 * given, so they must already be in the bitmap's pixel format. For 16-bit formats
 * KW2DBuildBlendTables must have run before, since nothing here calls it.
 */
#include "gfx/effects/KW2DDrawing.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/effects/KW2DBlendTables.h"
#include "resdb/cKWPixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// The locked pixels of a 16- or 32-bit bitmap, written with the blend of its format.
class cLinePixels
{
public:
    // The bitmap must be locked before this runs and stay locked while the object is used, because
    // the pixel pointer is taken once. A depth other than 16 or 32 bits, or a null pointer, leaves
    // mBytes at 0.
    cLinePixels(cIKWBitmap* bitmap)
        : mpBits(static_cast<Uint8*>(bitmap->GetBits())), mPitch(bitmap->GetPitch()),
          mWidth(static_cast<Sint32>(bitmap->GetWidth())),
          mHeight(static_cast<Sint32>(bitmap->GetHeight()))
    {
        cKWPixelFormat format;
        bitmap->GetPixelFormat(&format);
        mCode = format.code;
        mBytes = format.bits == 16 ? 2 : format.bits == 32 ? 4 : 0;
        if (!mpBits)
            mBytes = 0;
    }

    // To be asked before Set or Blend: _Write stores 4 bytes for any pixel size other than 2.
    bool Drawable() const { return mBytes != 0; }
    bool CanBlend() const
    {
        // Relies on the numeric order of the format codes: a new code between these two would pass
        // here, yet Blend would ignore it until it got a case there.
        return Drawable() && mCode >= kKWPixelFormat_X1R5G5B5 && mCode <= kKWPixelFormat_A8R8G8B8;
    }
    // MaxWeight and WeightShift belong together: a 16-bit fraction shifted right by 11 gives 0 to
    // 31, and by 8 gives 0 to 255, the weight ranges of the 16-bit and 32-bit blends.
    Uint32 MaxWeight() const { return mBytes == 2 ? 31 : 255; }
    Uint32 WeightShift() const { return mBytes == 2 ? 11 : 8; }

    void Set(Sint32 x, Sint32 y, Uint32 color)
    {
        if (Uint8* p = _At(x, y))
            _Write(p, color);
    }
    // Towards the colour by weight; formats without a blend are left alone.
    void Blend(Sint32 x, Sint32 y, Uint32 color, Uint32 weight)
    {
        Uint8* p = _At(x, y);
        if (!p)
            return;
        // Starts at 0 because a 16-bit pixel fills only two of the four bytes.
        Uint32 pixel = 0;
        std::memcpy(&pixel, p, mBytes);
        switch (mCode)
        {
            case kKWPixelFormat_X1R5G5B5:
            case kKWPixelFormat_A1R5G5B5:
                _Write(p, KW2DLerp555(color, pixel, weight));
                break;
            case kKWPixelFormat_R5G6B5:
                _Write(p, KW2DLerp565(color, pixel, weight));
                break;
            case kKWPixelFormat_A4R4G4B4:
                _Write(p, KW2DLerp4444(color, pixel, weight));
                break;
            case kKWPixelFormat_X8R8G8B8:
            case kKWPixelFormat_A8R8G8B8:
                _Write(p, KW2DLerp8888(color, pixel, weight));
                break;
            default:
                break;
        }
    }

private:
    Uint8* _At(Sint32 x, Sint32 y) const
    {
        // Negative values must be turned away before the casts below, which would make huge
        // offsets of them.
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return nullptr;
        return mpBits + static_cast<size_t>(y) * mPitch + static_cast<size_t>(x) * mBytes;
    }
    void _Write(Uint8* p, Uint32 value) const
    {
        if (mBytes == 2)
        {
            const Uint16 half = static_cast<Uint16>(value);
            std::memcpy(p, &half, 2);
        }
        else
            std::memcpy(p, &value, 4);
    }

    Uint8* mpBits;
    Uint32 mPitch;
    Sint32 mWidth;
    Sint32 mHeight;
    Uint32 mCode = 0;
    Uint32 mBytes = 0;
};

// Wu's line method: each step along the longer axis shares the colour between the two pixels
// nearest the true line, by the fraction held in acc. Horizontal, vertical and exactly diagonal
// lines hit pixel centres and are drawn solid, without blending.
void _DrawWuLine(cLinePixels& pixels, Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color)
{
    if (y0 == y1)
    {
        for (Sint32 x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            pixels.Set(x, y0, color);
        return;
    }
    if (x0 == x1)
    {
        for (Sint32 y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            pixels.Set(x0, y, color);
        return;
    }
    // From here on the line runs downwards, so y only ever grows and only x needs a direction.
    if (y0 > y1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    pixels.Set(x0, y0, color);
    const Sint32 xdir = x1 >= x0 ? 1 : -1;
    const Uint32 dx = static_cast<Uint32>(std::abs(x1 - x0));
    const Uint32 dy = static_cast<Uint32>(y1 - y0);
    Sint32 x = x0;
    Sint32 y = y0;
    if (dx == dy)
    {
        // The start pixel is already set, so stepping before each write ends exactly on x1, y1.
        for (Uint32 i = 0; i < dy; ++i)
            pixels.Set(x += xdir, ++y, color);
        return;
    }
    const Uint32 wmax = pixels.MaxWeight();
    const Uint32 shift = pixels.WeightShift();
    Uint16 acc = 0;
    if (dy > dx)
    {
        // The sideways movement per row as a fraction of 65536; dx is below dy here, so it fits 16
        // bits. With dx 3 and dy 4 it is 0xC000.
        const Uint16 adj = static_cast<Uint16>((static_cast<Uint64>(dx) << 16) / dy);
        // Covers the rows between the two ends, which are both set solid.
        for (Uint32 i = 1; i < dy; ++i)
        {
            const Uint16 before = acc;
            acc = static_cast<Uint16>(acc + adj);
            // A sum that did not grow has wrapped past a whole pixel. With 0xC000 per row acc runs
            // 0xC000, 0x8000, 0x4000, so x moves on the second and third rows.
            if (acc <= before)
                x += xdir;
            ++y;
            // The fraction is the share of the farther pixel; the nearer one gets the rest. On a
            // 16-bit bitmap 0x8000 gives 16 to the farther and 15 to the nearer.
            const Uint32 w = acc >> shift;
            pixels.Blend(x, y, color, wmax - w);
            pixels.Blend(x + xdir, y, color, w);
        }
    }
    else
    {
        // The same with the axes exchanged: x advances every step, and the colour is shared
        // between rows y and y + 1.
        const Uint16 adj = static_cast<Uint16>((static_cast<Uint64>(dy) << 16) / dx);
        for (Uint32 i = 1; i < dx; ++i)
        {
            const Uint16 before = acc;
            acc = static_cast<Uint16>(acc + adj);
            if (acc <= before)
                ++y;
            x += xdir;
            const Uint32 w = acc >> shift;
            pixels.Blend(x, y, color, wmax - w);
            pixels.Blend(x, y + 1, color, w);
        }
    }
    pixels.Set(x1, y1, color);
}

} // namespace

bool KWDrawLineAA(cIKWBitmap* bitmap, Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1, Uint32 color,
                  Sint32 width)
{
    if (!bitmap)
        return false;
    if (width != 1)
        return bitmap->DrawLine(x0, y0, x1, y1, color, width);
    // A lock held by the caller is left in place; only a lock taken here is released.
    const bool lockHere = !bitmap->IsLocked();
    if (lockHere && !bitmap->Lock(kKWBitmapLockRenderTarget))
        return false;
    cLinePixels pixels(bitmap);
    if (pixels.Drawable())
        _DrawWuLine(pixels, x0, y0, x1, y1, color);
    if (lockHere)
        bitmap->Unlock(kKWBitmapLockRenderTarget);
    return true;
}

bool KWDrawLineAAClipped(cIKWBitmap* bitmap, Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1,
                         Uint32 color, Sint32 width, const KWRect* clip)
{
    if (!bitmap)
        return false;
    if (width != 1)
        return bitmap->DrawLine(x0, y0, x1, y1, color, width);
    KWRect bounds{0, 0, static_cast<Sint32>(bitmap->GetWidth()),
                  static_cast<Sint32>(bitmap->GetHeight())};
    if (clip)
    {
        // Intersecting with the bitmap's own area means a clip rectangle may reach beyond it or
        // have negative edges.
        bounds.left = std::max(bounds.left, clip->left);
        bounds.top = std::max(bounds.top, clip->top);
        bounds.right = std::min(bounds.right, clip->right);
        bounds.bottom = std::min(bounds.bottom, clip->bottom);
    }
    // Nothing visible counts as success, here and after the line clip.
    if (bounds.left >= bounds.right || bounds.top >= bounds.bottom)
        return true;
    // Right and bottom lie one past the last pixel, while the line clip is given the last column
    // and row themselves, hence the - 1.
    if (!PXClipLine(&x0, &y0, &x1, &y1, bounds.left, bounds.top, bounds.right - 1,
                    bounds.bottom - 1))
        return true;
    return KWDrawLineAA(bitmap, x0, y0, x1, y1, color, 1);
}

// Takes its own lock in every case, unlike KWDrawLineAA. The rectangle may reach outside the
// bitmap, as such pixels are dropped one by one, but the loops still visit them.
bool KWFillRectBlended(Uint32 color, float opacity, cIKWBitmap* bitmap, const KWRect* rect)
{
    if (!bitmap || !rect || !bitmap->Lock(kKWBitmapLockRenderTarget))
        return false;
    cLinePixels pixels(bitmap);
    // Only NaN differs from itself; it would pass through the clamp and has no meaning as a
    // weight, so nothing is filled.
    if (pixels.CanBlend() && opacity == opacity)
    {
        // The tables end at the largest weight; a full opacity is the colour itself.
        const float steps = static_cast<float>(pixels.MaxWeight() + 1);
        // Steps is 32 or 256, one more than the largest weight. On a 16-bit bitmap an opacity of
        // 0.5 gives 16 and blends, 0.99 gives 31.68, rounds to 32 and is written solid, and 0.01
        // rounds to 0 and changes nothing.
        const float weight = std::nearbyint(std::clamp(opacity, 0.0f, 1.0f) * steps);
        for (Sint32 y = rect->top; y < rect->bottom; ++y)
            for (Sint32 x = rect->left; x < rect->right; ++x)
            {
                if (weight >= steps)
                    pixels.Set(x, y, color);
                else if (weight > 0)
                    pixels.Blend(x, y, color, static_cast<Uint32>(weight));
            }
    }
    bitmap->Unlock(kKWBitmapLockRenderTarget);
    return true;
}

bool KWFillRectBlendedClipped(Uint32 color, float opacity, cIKWBitmap* bitmap,
                              const KWRect* rect, const KWRect* clip)
{
    if (!bitmap || !rect)
        return false;
    const KWRect bounds{0, 0, static_cast<Sint32>(bitmap->GetWidth()),
                        static_cast<Sint32>(bitmap->GetHeight())};
    // PXClipBlitRect works on a source and destination pair; a fill has no source, so one of the
    // same size is made up and not used afterwards.
    KWRect source{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    KWRect destination = *rect;
    // A false here is returned before the bitmap is locked, whereas KWDrawLineAAClipped answers
    // true when nothing is left to draw.
    if (!PXClipBlitRect(bounds, source, destination, clip))
        return false;
    return KWFillRectBlended(color, opacity, bitmap, &destination);
}
