#pragma once

#include "platform/PXD3DLayer.h"
#include "util/cKWRefCount.h"

struct sPXWindow;

// Device selectors of CreateDevice.
constexpr Sint32 kKWD3DSelectBestHardware = -1;
constexpr Sint32 kKWD3DSelectReference = -3;
constexpr Sint32 kKWD3DSelectBestSoftware = -4;

// The display system, the surfaces and the 3D device of one window: a flip chain in full
// screen, an off-screen back buffer blitted into the window otherwise, with a depth buffer.
// Each step answers the result it got; partly made surfaces are released by the next
// CreateDevice or the destructor.
class cKWD3DDevice : public cPXRefCounted
{
public:
    // A device object with only the display system, for its identifier.
    static PXD3DResult CreateDirectDrawOnly(cKWD3DDevice** out);
    static PXD3DResult Create(Sint32 selector, bool fullScreen, bool flipAllowed, sPXWindow* window,
                              Uint32 bitsPerPixel, Uint32 backBufferCount, Uint32 width,
                              Uint32 height, cKWD3DDevice** out);

    ~cKWD3DDevice() override;

    PXD3DResult LoadDirectDraw();
    // These hand out the stored pointers without a reference.
    cPXD3DSystem* GetDirectDraw() const { return mSystem; }
    cPXD3DDevice* GetDevice() const { return mDevice; }
    cPXD3DSurface* GetPrimarySurface() const { return mPrimary; }
    cPXD3DSurface* GetBackBuffer() const { return mBackBuffer; }
    cPXD3DSurface* GetDepthSurface() const { return mDepth; }
    PXD3DResult CreateDevice();
    void ReleaseSurfaces();
    // Gives lost surfaces their memory back; their pixels are gone.
    PXD3DResult RestoreSurfaces();
    PXD3DResult Present(PXD3DResult passed);
    PXD3DResult TestCooperativeLevel();

    Uint32 GetBackBufferCount() const { return mBackBufferCount; }
    bool IsFlipping() const { return mbFlipping; }

private:
    cPXD3DSystem* mSystem = nullptr;
    cPXD3DDevice* mDevice = nullptr;
    cPXD3DSurface* mPrimary = nullptr;
    cPXD3DSurface* mBackBuffer = nullptr;
    cPXD3DSurface* mDepth = nullptr;
    sPXWindow* mWindow = nullptr;
    bool mbFlipping = false;
    bool mbFlipAllowed = true;
    bool mbSeparateBackBuffer = false;
    bool mbDisplayModeChanged = false;
    bool mbFullScreen = false;
    Sint32 mSelector = kKWD3DSelectBestHardware;
    Uint32 mBitsPerPixel = 0;
    Uint32 mBackBufferCount = 0;
    Uint32 mWidth = 0;
    Uint32 mHeight = 0;
};
