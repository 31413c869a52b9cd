#pragma once

#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cIKWDisplaySurface.h"

class cIKWGraphicDriverHost;
class cIKWGraphicSystem;

// The screen seen as a bitmap. It has no pixel memory: fills clear through the graphics driver
// and copies onto it are drawn by the graphics system's driver host, so every drawing operation
// of the program can target the screen. 2D drawing reaches it through its context bitmap.
class cKWDisplayBitmap final : public cKWBitmap, public cIKWDisplaySurface
{
public:
    cKWDisplayBitmap() = default;
    ~cKWDisplayBitmap() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWBitmap::AddRef(); }
    Uint32 Release() override { return cKWBitmap::Release(); }

    // The bitmap's own Create makes pixel memory, for tests of the memory path only.
    using cKWBitmap::Create;
    // Both faces: drops what Create took; the surface can be created again.
    bool Destroy() override;
    bool Invalidate() override;
    // Locks that ask for pixel access are refused: there are no pixels.
    bool Lock(Uint32 flags) override;
    bool Unlock(Uint32 flags) override;
    // Clears the rectangle on the screen through the driver's viewport.
    bool FillRect(Uint32 color, const KWRect* area, const KWRect* clip) override;
    using cKWBitmap::FillRect;
    // The driver host draws the source; the clip is not used.
    bool Blit(cIKWBitmap* source, const KWRect* sourceArea, const KWRect* destinationArea,
              const KWRect* clip) override;

    cIKWBitmap* GetBitmap() override { return this; }
    // A second call answers true and changes nothing.
    bool Create(Uint32 width, Uint32 height, bool pageFlip, const cKWPixelFormat& format) override;
    bool Reserved6() override { return true; }
    bool IsSurfaceCreated() const override { return mbSurfaceCreated; }
    void GetRect(KWRect& out) const override { out = mSurfaceRect; }
    bool SetRect(const KWRect& rect) override;
    bool Refresh() override;
    cIKWBitmap* GetDrawBitmap() override;
    void Reserved20() override {}
    void ToScreenRect(KWRect& rect) const override;
    void ToScreenPoint(KWPoint& point) const override;

private:
    bool mbSurfaceCreated = false;
    KWRect mSurfaceRect;
    cKWRefPtr<cIKWGraphicSystem> mpSystem;
    cKWRefPtr<cIKWGraphicDriverHost> mpHost;
    cKWRefPtr<cIKWBitmap> mpContextBitmap;
};
