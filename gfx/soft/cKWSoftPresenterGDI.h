#pragma once

#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "util/cKWRefCount.h"

#include <vector>

// The presenter that needs nothing but the window: a 16-bit 5-5-5 frame kept bottom-up in
// memory of its own, copied to the window's surface a rectangle at a time.
class cKWSoftPresenterGDI : public cIKWSoftPresenter, public cPXRefCounted
{
public:
    ~cKWSoftPresenterGDI() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cPXRefCounted::AddRef(); }
    Uint32 Release() override { return cPXRefCounted::Release(); }

    bool Init() override { return true; }
    void Shutdown() override { Destroy(); }
    void DisableFlipping() override {}
    bool EnumerateModes() override;
    Uint32 GetModeCount() const override { return static_cast<Uint32>(mModes.size()); }
    void GetMode(Uint32 index, GDriverDisplayMode* out) const override;
    void* GetDirectDraw() const override { return nullptr; }
    Uint32 Create(sPXWindow* window, Uint32 width, Uint32 height, Uint32 bitsPerPixel,
                  bool fullScreen) override;
    void Destroy() override;
    bool IsCreated() const override { return !mPixels.empty(); }
    bool IsFlipping() const override { return false; }
    Uint32 GetBufferCount() const override { return 1; }
    bool Lock(KWSoftSurfaceLock* out) override;
    void Unlock() override {}
    // There are no palette displays.
    bool RealizePalette(bool) override { return false; }
    bool Restore() override { return true; }
    bool Present(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override;
    bool PresentAll() override;

    // Bytes from one row of the frame to the next: the width rounded up to even, 2 bytes each.
    Uint32 GetStride() const { return ((mWidth + 1) & ~1u) * 2; }

private:
    sPXWindow* mWindow = nullptr;
    std::vector<Uint8> mPixels;
    Uint32 mWidth = 0;
    Uint32 mHeight = 0;
    bool mDisplayModeChanged = false;
    std::vector<GDriverDisplayMode> mModes;
};
