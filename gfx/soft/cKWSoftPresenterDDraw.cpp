#include "gfx/soft/cKWSoftPresenterDDraw.h"

#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"
#include "platform/PXPlatformWindowSurface.h"

#include <algorithm>

namespace
{

// 16-bit modes are described as five bits per colour above a one-bit alpha, whatever their
// layout; the others by 8-bit channels, with alpha where withAlpha asks.
void KWSoftDDrawSetMasks(GDriverDisplayMode& mode, Uint32 depth, bool withAlpha)
{
    const bool narrow = depth == 16;
    const bool wide = depth == 24 || depth == 32;
    mode.alphaMask = narrow ? 1 : (wide && withAlpha ? 0xFF000000 : 0);
    mode.redMask = narrow ? 0xF800 : (wide ? 0xFF0000 : 0);
    mode.greenMask = narrow ? 0x7C0 : (wide ? 0xFF00 : 0);
    mode.blueMask = narrow ? 0x3E : (wide ? 0xFF : 0);
}

} // namespace

cKWSoftPresenterDDraw::~cKWSoftPresenterDDraw()
{
    Shutdown();
}

bool cKWSoftPresenterDDraw::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWSoftPresenterIID)
        return false;
    AddRef();
    *out = static_cast<cIKWSoftPresenter*>(this);
    return true;
}

bool cKWSoftPresenterDDraw::Init()
{
    Shutdown();
    sPXDisplaySettings desktop;
    mInitialised = PXGetDesktopDisplaySettings(desktop);
    return mInitialised;
}

void cKWSoftPresenterDDraw::Shutdown()
{
    Destroy();
    mInitialised = false;
}

void* cKWSoftPresenterDDraw::GetDirectDraw() const
{
    return mInitialised ? const_cast<cKWSoftPresenterDDraw*>(this) : nullptr;
}

bool cKWSoftPresenterDDraw::EnumerateModes()
{
    sPXDisplaySettings desktop;
    if (!mInitialised || !PXGetDesktopDisplaySettings(desktop))
        return false;
    mDesktopWidth = desktop.width;
    mDesktopHeight = desktop.height;
    sPXDisplaySettings mode;
    for (Uint32 i = 0; PXGetDisplaySettings(i, mode); ++i)
        _AddMode(mode);
    const Uint32 depth = desktop.bitsPerPixel == 15 ? 16 : desktop.bitsPerPixel;
    const bool known = depth == 16 || depth == 24 || depth == 32;
    // Windowed modes show on the desktop as it is.
    for (GDriverDisplayMode& record : mModes)
        if (!record.fullScreen)
        {
            record.bitsPerPixel = known ? depth : 0;
            KWSoftDDrawSetMasks(record, depth, true);
        }
    return true;
}

void cKWSoftPresenterDDraw::_AddMode(const sPXDisplaySettings& mode)
{
    GDriverDisplayMode record;
    record.index = 0;
    record.width = mode.width;
    record.height = mode.height;
    record.bitsPerPixel = mode.bitsPerPixel;
    KWSoftDDrawSetMasks(record, mode.bitsPerPixel, false);
    record.fullScreen = 1;
    record.doubleBuffered = 1;
    const auto listed = [this, &record](Uint8 fullScreen)
    {
        return std::any_of(mModes.begin(), mModes.end(),
                           [&record, fullScreen](const GDriverDisplayMode& m)
                           {
                               return m.fullScreen == fullScreen && m.width == record.width &&
                                      m.height == record.height &&
                                      m.bitsPerPixel == record.bitsPerPixel;
                           });
    };
    if (listed(1))
        return;
    mModes.push_back(record);
    if (mode.width <= mDesktopWidth && mode.height <= mDesktopHeight)
    {
        record.fullScreen = 0;
        record.doubleBuffered = 0;
        if (!listed(0))
            mModes.push_back(record);
    }
}

void cKWSoftPresenterDDraw::GetMode(Uint32 index, GDriverDisplayMode* out) const
{
    *out = mModes[index];
    out->index = index;
}

Uint32 cKWSoftPresenterDDraw::Create(sPXWindow* window, Uint32 width, Uint32 height,
                                     Uint32 bitsPerPixel, bool fullScreen)
{
    Destroy();
    mWindow = window;
    mWidth = width;
    mHeight = height;
    sPXDisplaySettings desktop;
    if (!mInitialised || !PXGetDesktopDisplaySettings(desktop))
        return kKWSoftPresenterCannotServe;
    if (!window || width == 0 || height == 0)
        return kKWSoftPresenterTryLater;
    // There is no palette to draw through: a palette display is left to the window surface.
    const Uint32 desktopDepth = desktop.bitsPerPixel == 15 ? 16 : desktop.bitsPerPixel;
    const Uint32 depth = fullScreen ? bitsPerPixel : desktopDepth;
    if (depth <= 8)
        return kKWSoftPresenterCannotServe;
    if (fullScreen)
    {
        if (!PXChangeScreenResolution(width, height))
            return kKWSoftPresenterCannotServe;
        mDisplayModeSet = true;
    }
    const bool flipChain = fullScreen && mFlippingAllowed;
    mRenderer = PXCreateWindowRenderer(window, width, height, depth, flipChain);
    if (mRenderer && flipChain && !PXIsWindowRendererAccelerated(mRenderer))
    {
        // Without hardware the frame is copied, and a copy need not wait for the display.
        PXDestroyWindowRenderer(mRenderer);
        mRenderer = PXCreateWindowRenderer(window, width, height, depth, false);
        mFlipping = false;
    }
    else
        mFlipping = flipChain;
    if (!mRenderer)
    {
        Destroy();
        return kKWSoftPresenterCannotServe;
    }
    mBufferCount = mFlipping ? 2 : 1;
    return kKWSoftPresenterCreated;
}

void cKWSoftPresenterDDraw::Destroy()
{
    PXDestroyWindowRenderer(mRenderer);
    mRenderer = nullptr;
    mFlipping = false;
    if (mDisplayModeSet)
    {
        PXRestoreScreenResolution();
        mDisplayModeSet = false;
    }
}

bool cKWSoftPresenterDDraw::Lock(KWSoftSurfaceLock* out)
{
    if (!mRenderer || !Restore())
        return false;
    const sPXPixelBuffer& frame = PXGetWindowRendererFrame(mRenderer);
    out->bits = frame.bits;
    out->pitch = frame.pitch;
    out->width = frame.width;
    out->height = frame.height;
    out->bitsPerPixel = frame.bitsPerPixel;
    out->redMask = frame.redMask;
    out->greenMask = frame.greenMask;
    out->blueMask = frame.blueMask;
    out->alphaMask = frame.alphaMask;
    return true;
}

bool cKWSoftPresenterDDraw::Restore()
{
    return mRenderer && (!PXIsWindowRendererLost(mRenderer) || PXRestoreWindowRenderer(mRenderer));
}

bool cKWSoftPresenterDDraw::Present(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    if (!mRenderer)
        return false;
    // A flip shows the whole frame: the rectangle plays no part.
    if (mFlipping)
        return PXPresentWindowRenderer(mRenderer, nullptr);
    const sPXRect rect = KWSoftPresenterRect(x, y, width, height);
    // A lost texture is made again once and the copy tried again; other failures of the copy
    // are not the frame's.
    if (!PXPresentWindowRenderer(mRenderer, &rect) && PXIsWindowRendererLost(mRenderer))
    {
        if (!PXRestoreWindowRenderer(mRenderer))
            return false;
        PXPresentWindowRenderer(mRenderer, &rect);
    }
    return true;
}

bool cKWSoftPresenterDDraw::PresentAll()
{
    return Present(0, 0, static_cast<Sint32>(mWidth), static_cast<Sint32>(mHeight));
}
