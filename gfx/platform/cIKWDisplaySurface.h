#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
struct cKWPixelFormat;

constexpr Uint32 kKWDisplaySurfaceIID = 0xe3094dc8;

// The display bitmap's face towards the graphics system: the screen seen as a bitmap, created,
// sized and drawn to the driver by it.
class cIKWDisplaySurface : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIKWBitmap* GetBitmap() = 0;
    virtual bool Create(Uint32 width, Uint32 height, bool pageFlip,
                        const cKWPixelFormat& format) = 0;
    // A destroyed surface can be created again.
    virtual bool Destroy() = 0;
    // Called when the full-screen setting changed, after Reserved20.
    virtual bool Reserved6() = 0;
    virtual bool Invalidate() = 0;
    virtual bool IsSurfaceCreated() const = 0;
    virtual void GetRect(KWRect& out) const = 0;
    // Where the bitmap lies on the screen.
    virtual bool SetRect(const KWRect& rect) = 0;
    // Hands the bitmap to the driver.
    virtual bool Refresh() = 0;
    // The bitmap 2D drawing goes into; no reference added.
    virtual cIKWBitmap* GetDrawBitmap() = 0;
    virtual void Reserved20() = 0;
    virtual bool Lock(Uint32 flags) = 0;
    virtual bool Unlock(Uint32 flags) = 0;
    // From the bitmap's coordinates to the screen's.
    virtual void ToScreenRect(KWRect& rect) const = 0;
    virtual void ToScreenPoint(KWPoint& point) const = 0;
};
