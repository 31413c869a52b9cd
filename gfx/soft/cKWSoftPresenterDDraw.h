#pragma once

#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "util/cKWRefCount.h"

#include <vector>

struct sPXDisplaySettings;
struct sPXWindowRenderer;

// The presenter that draws frames through the window's renderer: a texture of the frame's
// size, fed from memory the driver locks. In a window the presented rectangles are copied into
// it; in full screen it sets the mode and, with hardware and flipping allowed, each present
// shows the whole frame on the display's next refresh as a two-buffer flip chain.
class cKWSoftPresenterDDraw : public cIKWSoftPresenter, public cPXRefCounted
{
public:
    ~cKWSoftPresenterDDraw() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cPXRefCounted::AddRef(); }
    Uint32 Release() override { return cPXRefCounted::Release(); }

    bool Init() override;
    void Shutdown() override;
    void DisableFlipping() override { mFlippingAllowed = false; }
    bool EnumerateModes() override;
    Uint32 GetModeCount() const override { return static_cast<Uint32>(mModes.size()); }
    void GetMode(Uint32 index, GDriverDisplayMode* out) const override;
    // The presenter is its own display object once Init reached the display.
    void* GetDirectDraw() const override;
    Uint32 Create(sPXWindow* window, Uint32 width, Uint32 height, Uint32 bitsPerPixel,
                  bool fullScreen) override;
    void Destroy() override;
    bool IsCreated() const override { return mRenderer != nullptr; }
    bool IsFlipping() const override { return mFlipping; }
    Uint32 GetBufferCount() const override { return mBufferCount; }
    bool Lock(KWSoftSurfaceLock* out) override;
    void Unlock() override {}
    bool RealizePalette(bool) override { return false; }
    bool Restore() override;
    bool Present(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override;
    bool PresentAll() override;

private:
    void _AddMode(const sPXDisplaySettings& mode);

    sPXWindow* mWindow = nullptr;
    sPXWindowRenderer* mRenderer = nullptr;
    bool mInitialised = false;
    bool mDisplayModeSet = false;
    bool mFlipping = false;
    bool mFlippingAllowed = true;
    Uint32 mBufferCount = 0;
    Uint32 mWidth = 0;
    Uint32 mHeight = 0;
    Uint32 mDesktopWidth = 0;
    Uint32 mDesktopHeight = 0;
    std::vector<GDriverDisplayMode> mModes;
};
