/*
 * Sets up and owns the display objects behind the Direct3D driver: the system object, the primary
 * surface, back buffer, depth buffer and 3D device. The two factories load the system object, and
 * the full one goes on to pick a device and build the surfaces from the settings stored in the
 * object. How the back buffer was made is recorded in two flags, and Present follows them to flip,
 * to copy, or to do nothing. Failures come back as result codes, and a partly built set is freed
 * by ReleaseSurfaces.
 */
#include "gfx/directx/cKWD3DDevice.h"

#include "platform/PXPlatformWindow.h"

#include <new>
#include <vector>

namespace
{

// Takes the pointer by reference and clears it, so releasing twice does nothing the second time.
template <typename T>
void _D3DDeviceRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Gives 2000 with hardware transform and rasterization, 1000 with either one and 0 with neither.
Uint32 _D3DDeviceScore(const sPXD3DDeviceDesc& desc)
{
    Uint32 score = 0;
    if (desc.caps.deviceCaps & kPXD3DDeviceHWTransformAndLight)
        score += 1000;
    if (desc.caps.deviceCaps & kPXD3DDeviceHWRasterization)
        score += 1000;
    return score;
}

} // namespace

PXD3DResult cKWD3DDevice::CreateDirectDrawOnly(cKWD3DDevice** out)
{
    *out = nullptr;
    auto* device = new (std::nothrow) cKWD3DDevice();
    if (!device)
        return kPXD3DOutOfMemory;
    // This reference is the one the caller receives through out and must release. On failure it is
    // dropped here and out stays null.
    device->AddRef();
    const PXD3DResult result = device->LoadDirectDraw();
    if (PXD3DFailed(result))
    {
        device->Release();
        return result;
    }
    *out = device;
    return kPXD3DOk;
}

PXD3DResult cKWD3DDevice::Create(Sint32 selector, bool fullScreen, bool flipAllowed,
                                 sPXWindow* window, Uint32 bitsPerPixel, Uint32 backBufferCount,
                                 Uint32 width, Uint32 height, cKWD3DDevice** out)
{
    *out = nullptr;
    auto* device = new (std::nothrow) cKWD3DDevice();
    if (!device)
        return kPXD3DOutOfMemory;
    device->AddRef();
    // The settings must be in place before CreateDevice, which takes no arguments and reads them
    // from the object.
    device->mSelector = selector;
    device->mbFullScreen = fullScreen;
    device->mbFlipAllowed = flipAllowed;
    device->mWindow = window;
    device->mBitsPerPixel = bitsPerPixel;
    device->mBackBufferCount = backBufferCount;
    device->mWidth = width;
    device->mHeight = height;
    PXD3DResult result = device->LoadDirectDraw();
    if (!PXD3DFailed(result))
        result = device->CreateDevice();
    if (PXD3DFailed(result))
    {
        device->Release();
        return result;
    }
    *out = device;
    return kPXD3DOk;
}

cKWD3DDevice::~cKWD3DDevice()
{
    // The surfaces and the device came from mSystem, so they go before it.
    ReleaseSurfaces();
    _D3DDeviceRelease(mSystem);
}

PXD3DResult cKWD3DDevice::LoadDirectDraw()
{
    _D3DDeviceRelease(mSystem);
    const PXD3DResult result = PXD3DCreateSystem(&mSystem);
    if (PXD3DFailed(result))
        return result;
    if (!mSystem->Has3D())
    {
        // Dropped at once, so that a non-null mSystem means a system with 3D support.
        _D3DDeviceRelease(mSystem);
        return kPXD3DFail;
    }
    return kPXD3DOk;
}

PXD3DResult cKWD3DDevice::CreateDevice()
{
    // Starting from nothing lets this be called again on the same object. The early returns below
    // leave behind what was already created; the next call or the destructor frees it.
    ReleaseSurfaces();
    if (!mSystem)
        return kPXD3DFail;
    PXD3DResult result = mSystem->SetCooperativeLevel(mWindow, mbFullScreen);
    if (PXD3DFailed(result))
        return result;
    if (mbFullScreen)
    {
        result = mSystem->SetDisplayMode(mWidth, mHeight, mBitsPerPixel);
        if (PXD3DFailed(result))
            return result;
        mbDisplayModeChanged = true;
    }

    sPXD3DDeviceDesc chosen;
    std::vector<sPXD3DDeviceDesc> devices;
    if (mSelector == kKWD3DSelectBestHardware || mSelector == kKWD3DSelectBestSoftware)
    {
        result = mSystem->EnumDevices(devices);
        if (PXD3DFailed(result))
            return result;
    }
    if (mSelector == kKWD3DSelectBestHardware)
    {
        bool found = false;
        // The first device is taken whatever its score, so one without hardware support is still
        // chosen when nothing better exists. The strict comparison keeps the earlier of two equal
        // devices.
        for (const sPXD3DDeviceDesc& desc : devices)
            if (!found || _D3DDeviceScore(desc) > _D3DDeviceScore(chosen))
            {
                chosen = desc;
                found = true;
            }
    }
    else if (mSelector == kKWD3DSelectBestSoftware)
    {
        // An MMX device beats an RGB one in either order: RGB, MMX, RGB ends with MMX. If neither
        // is listed, chosen stays as it was declared.
        for (const sPXD3DDeviceDesc& desc : devices)
            if (desc.kind == kPXD3DDeviceMMX ||
                (desc.kind == kPXD3DDeviceRGB && chosen.kind != kPXD3DDeviceMMX))
                chosen = desc;
    }
    else if (mSelector == kKWD3DSelectReference)
        chosen.kind = kPXD3DDeviceReference;

    sPXD3DSurfaceDesc desc;
    if (mbFullScreen && mbFlipAllowed)
    {
        Sint32 n = static_cast<Sint32>(mBackBufferCount);
        for (;;)
        {
            // Each attempt asks for one back buffer fewer: a count of 2 tries 2, 1 and then 0,
            // where 0 means a primary surface without a flip chain. If that fails too, the last
            // error is returned.
            desc = sPXD3DSurfaceDesc();
            desc.caps = n > 0 ? kPXD3DSurfacePrimary | kPXD3DSurfaceFlip | kPXD3DSurfaceComplex |
                                    kPXD3DSurface3DDevice
                              : kPXD3DSurfacePrimary | kPXD3DSurface3DDevice;
            desc.backBufferCount = static_cast<Uint32>(n);
            result = mSystem->CreateSurface(desc, &mPrimary);
            if (!PXD3DFailed(result))
                break;
            if (--n < 0)
                return result;
        }
        // Keeps the count that was really obtained, so a later CreateDevice starts from it and not
        // from the first request.
        mBackBufferCount = static_cast<Uint32>(n);
        for (int i = 0; i < 3; ++i)
            mPrimary->Flip();
        if (n > 0)
        {
            result = mPrimary->GetAttachedSurface(kPXD3DSurfaceFlip, &mBackBuffer);
            if (PXD3DFailed(result) || !mBackBuffer)
                return kPXD3DFail;
        }
        else
        {
            // Without a flip chain the primary is also the back buffer. The extra reference is
            // needed because ReleaseSurfaces releases both pointers.
            mPrimary->AddRef();
            mBackBuffer = mPrimary;
        }
        mbFlipping = n > 0;
    }
    else
    {
        desc.caps = kPXD3DSurfacePrimary;
        result = mSystem->CreateSurface(desc, &mPrimary);
        if (PXD3DFailed(result))
            return result;
        desc = sPXD3DSurfaceDesc();
        desc.caps = kPXD3DSurfaceOffscreen | kPXD3DSurface3DDevice;
        desc.width = mWidth;
        desc.height = mHeight;
        result = mSystem->CreateSurface(desc, &mBackBuffer);
        if (PXD3DFailed(result))
            return result;
        mbSeparateBackBuffer = true;
    }
    // In a window the primary covers the whole desktop, so copies to it must be clipped to the
    // window.
    if (!mbFullScreen)
    {
        result = mPrimary->SetClipWindow(mWindow);
        if (PXD3DFailed(result))
            return result;
    }

    std::vector<sPXD3DPixelFormat> depthFormats;
    result = mSystem->EnumZBufferFormats(chosen.kind, depthFormats);
    if (PXD3DFailed(result))
        return result;
    if (depthFormats.empty())
        return kPXD3DFail;
    desc = sPXD3DSurfaceDesc();
    desc.caps = kPXD3DSurfaceZBuffer;
    // A device that does not rasterize in hardware gets its depth buffer in system memory.
    if (!(chosen.caps.deviceCaps & kPXD3DDeviceHWRasterization))
        desc.caps |= kPXD3DSurfaceSystemMemory;
    // The size is read from the back buffer and not from mWidth and mHeight, because a flip chain
    // was created without giving a size.
    desc.width = mBackBuffer->GetWidth();
    desc.height = mBackBuffer->GetHeight();
    desc.format = depthFormats.front();
    result = mSystem->CreateSurface(desc, &mDepth);
    if (PXD3DFailed(result))
        return result;
    // The depth buffer is attached before the device is created on this back buffer. If that fails
    // it is released right here.
    result = mBackBuffer->AttachDepth(mDepth);
    if (PXD3DFailed(result))
    {
        _D3DDeviceRelease(mDepth);
        return result;
    }

    // Asked after any mode change, so this also catches a windowed start on a desktop of 8 bits or
    // fewer.
    sPXD3DDisplayMode mode;
    result = mSystem->GetDisplayMode(mode);
    if (PXD3DFailed(result))
        return result;
    if (mode.bitsPerPixel <= 8)
        return kPXD3DDisplayTooShallow;

    result = mSystem->CreateDevice(chosen.kind, mBackBuffer, &mDevice);
    if (PXD3DFailed(result))
        return result;
    sPXD3DViewport viewport;
    viewport.width = mBackBuffer->GetWidth();
    viewport.height = mBackBuffer->GetHeight();
    result = mDevice->SetViewport(viewport);
    return PXD3DFailed(result) ? result : kPXD3DOk;
}

void cKWD3DDevice::ReleaseSurfaces()
{
    // The device goes first because it renders into the surfaces released after it. The flags are
    // cleared too, or Present would act on surfaces that are gone.
    _D3DDeviceRelease(mDevice);
    _D3DDeviceRelease(mBackBuffer);
    _D3DDeviceRelease(mPrimary);
    _D3DDeviceRelease(mDepth);
    mbDisplayModeChanged = false;
    mbFlipping = false;
    mbSeparateBackBuffer = false;
}

PXD3DResult cKWD3DDevice::RestoreSurfaces()
{
    // Stops at the first surface that cannot be restored. Where the back buffer is the primary
    // itself, it is simply looked at twice.
    for (cPXD3DSurface* surface : {mPrimary, mBackBuffer, mDepth})
        if (surface && surface->IsLost())
        {
            const PXD3DResult result = surface->Restore();
            if (PXD3DFailed(result))
                return result;
        }
    return kPXD3DOk;
}

PXD3DResult cKWD3DDevice::Present(PXD3DResult passed)
{
    if (mbFlipping && mPrimary)
        return mPrimary->Flip();
    if (mbSeparateBackBuffer && mPrimary)
    {
        sPXRect client;
        PXGetWindowClientRect(mWindow, client);
        // An empty or minimized window has no area to copy to, and the caller is told the surface
        // is lost.
        if (client.right <= client.left || client.bottom <= client.top ||
            PXIsWindowMinimized(mWindow))
            return kPXD3DSurfaceLost;
        const PXD3DResult result =
            mPrimary->Blt(&client, mBackBuffer, nullptr, kPXD3DBltWait | kPXD3DBltAsync);
        if (!PXD3DFailed(result))
            return result;
        // A refused asynchronous copy is tried once more without that flag, and the second result
        // is final.
        return mPrimary->Blt(&client, mBackBuffer, nullptr, kPXD3DBltWait);
    }
    // Reached when rendering went straight to the primary or no surfaces exist: there is nothing
    // to show, so the caller's own result is handed back.
    return passed;
}

PXD3DResult cKWD3DDevice::TestCooperativeLevel()
{
    return mSystem ? mSystem->TestCooperativeLevel() : kPXD3DFail;
}
