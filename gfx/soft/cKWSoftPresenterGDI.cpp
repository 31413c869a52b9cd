#include "gfx/soft/cKWSoftPresenterGDI.h"

#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"
#include "platform/PXPlatformWindowSurface.h"

cKWSoftPresenterGDI::~cKWSoftPresenterGDI()
{
    Destroy();
}

bool cKWSoftPresenterGDI::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWSoftPresenterIID)
        return false;
    AddRef();
    *out = static_cast<cIKWSoftPresenter*>(this);
    return true;
}

bool cKWSoftPresenterGDI::EnumerateModes()
{
    sPXDisplaySettings desktop;
    PXGetDesktopDisplaySettings(desktop);
    GDriverDisplayMode record;
    record.index = 0;
    record.bitsPerPixel = desktop.bitsPerPixel;
    // A 16-bit desktop is described as five bits per colour above a one-bit alpha, whatever
    // its layout.
    const bool wide = desktop.bitsPerPixel > 16;
    record.alphaMask = wide ? 0xFF000000 : 1;
    record.redMask = wide ? 0xFF0000 : 0xF800;
    record.greenMask = wide ? 0xFF00 : 0x7C0;
    record.blueMask = wide ? 0xFF : 0x3E;
    record.fullScreen = 1;
    record.doubleBuffered = 1;
    mModes.clear();
    sPXDisplaySettings mode;
    for (Uint32 i = 0; PXGetDisplaySettings(i, mode); ++i)
    {
        if (mode.bitsPerPixel != desktop.bitsPerPixel)
            continue;
        bool known = false;
        for (const GDriverDisplayMode& listed : mModes)
            known = known || (listed.width == mode.width && listed.height == mode.height);
        if (known)
            continue;
        record.width = mode.width;
        record.height = mode.height;
        record.fullScreen = 1;
        mModes.push_back(record);
        if (mode.width < desktop.width && mode.height < desktop.height)
        {
            record.fullScreen = 0;
            mModes.push_back(record);
        }
    }
    return true;
}

void cKWSoftPresenterGDI::GetMode(Uint32 index, GDriverDisplayMode* out) const
{
    *out = mModes[index];
    out->index = index;
}

Uint32 cKWSoftPresenterGDI::Create(sPXWindow* window, Uint32 width, Uint32 height, Uint32,
                                   bool fullScreen)
{
    Destroy();
    mWindow = window;
    mWidth = width;
    mHeight = height;
    if (fullScreen)
    {
        if (!PXChangeScreenResolution(width, height))
            return kKWSoftPresenterTryLater;
        mDisplayModeChanged = true;
    }
    if (!window || width == 0 || height == 0)
        return kKWSoftPresenterTryLater;
    mPixels.assign(static_cast<std::size_t>(GetStride()) * height, 0);
    return kKWSoftPresenterCreated;
}

void cKWSoftPresenterGDI::Destroy()
{
    mPixels.clear();
    mPixels.shrink_to_fit();
    if (mDisplayModeChanged)
    {
        PXRestoreScreenResolution();
        mDisplayModeChanged = false;
    }
}

bool cKWSoftPresenterGDI::Lock(KWSoftSurfaceLock* out)
{
    if (!IsCreated())
        return false;
    const Uint32 stride = GetStride();
    // The frame lies bottom-up in memory: the top row is the last one.
    out->bits = mPixels.data() + static_cast<std::size_t>(mHeight - 1) * stride;
    out->pitch = -static_cast<Sint32>(stride);
    out->width = mWidth;
    out->height = mHeight;
    out->bitsPerPixel = 16;
    out->redMask = 0x7C00;
    out->greenMask = 0x3E0;
    out->blueMask = 0x1F;
    out->alphaMask = 0;
    return true;
}

bool cKWSoftPresenterGDI::Present(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    KWSoftSurfaceLock lock;
    if (!Lock(&lock))
        return false;
    sPXPixelBuffer frame;
    frame.bits = lock.bits;
    frame.pitch = lock.pitch;
    frame.width = lock.width;
    frame.height = lock.height;
    frame.bitsPerPixel = lock.bitsPerPixel;
    frame.redMask = lock.redMask;
    frame.greenMask = lock.greenMask;
    frame.blueMask = lock.blueMask;
    // Like a blit to the window, the copy is not checked: the frame stays good either way.
    PXPresentToWindowSurface(mWindow, frame, KWSoftPresenterRect(x, y, width, height));
    return true;
}

bool cKWSoftPresenterGDI::PresentAll()
{
    return Present(0, 0, static_cast<Sint32>(mWidth), static_cast<Sint32>(mHeight));
}
