/*
 * Serves desktop, video memory, message box and cursor requests from the platform layer, and ties
 * the canvas window to the framework and the driver. OnCanvasCreated stores the window, passes it
 * to the framework, sets full screen again, reads the driver's display mode and makes the display
 * surface. OnCanvasDestroyed takes the window from the framework, leaves full screen and drops the
 * 2D textures; OnCanvasRecreated runs the two in that order. The stored window also decides how
 * the cursor is reported. As a driver list, the object names the drivers by index and switches
 * between them.
 */
#include "gfx/platform/cKWGraphicSystemW32.h"

#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWCanvasW32.h"
#include "gfx/platform/cIKWDisplaySurface.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformMessageBox.h"
#include "platform/PXPlatformWindow.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cIKWString.h"

namespace
{

constexpr Uint32 kVideoMemoryUnknown = 0x1000000;
constexpr KWRect kSelectedDriverRect{0, 0, 1024, 768};

} // namespace

cIKWUnknown* cKWGraphicSystemW32::Create()
{
    return static_cast<cIKWGraphicSystem*>(new cKWGraphicSystemW32);
}

bool cKWGraphicSystemW32::QueryInterface(Uint32 iid, void** out)
{
    // The driver list is the second base, so its pointer differs from the first base's and must be
    // made by a cast to that base.
    if (iid != kKWGraphicDriverListIID)
        return cKWGraphicSystem::QueryInterface(iid, out);
    *out = static_cast<cIKWGraphicDriverList*>(this);
    AddRef();
    return true;
}

void cKWGraphicSystemW32::GetDesktopMode(Uint32 out[3])
{
    sPXDisplaySettings desktop;
    PXGetDesktopDisplaySettings(desktop);
    out[0] = desktop.width;
    out[1] = desktop.height;
    out[2] = desktop.bitsPerPixel;
}

Sint32 cKWGraphicSystemW32::ShowMessageBox(const cIKWString& text, const cIKWString& caption)
{
    // The modal depth is raised before the box opens, and LeaveModal must follow on the way out,
    // so the button waits in a local.
    EnterModal();
    const Sint32 button = PXShowMessageBox(text.ToChar(), caption.ToChar());
    LeaveModal();
    return button;
}

// The kind is ignored: each request gets the figures of the same query.
Uint32 cKWGraphicSystemW32::GetVideoMemory(Uint32, bool free)
{
    Uint32 freeBytes = 0;
    Uint32 totalBytes = 0;
    if (!PXQueryVideoMemory(freeBytes, totalBytes))
        return kVideoMemoryUnknown;
    return free ? freeBytes : totalBytes;
}

bool cKWGraphicSystemW32::GetCursorPosition(Sint32* x, Sint32* y)
{
    if (mpWindow && PXIsWindowMinimized(mpWindow))
    {
        Uint32 width = 0;
        Uint32 height = 0;
        // A restored size of 800 by 600 gives the point 400, 300.
        PXGetWindowRestoredSize(mpWindow, width, height);
        *x = static_cast<Sint32>(width) >> 1;
        *y = static_cast<Sint32>(height) >> 1;
        return true;
    }
    Sint32 screenX = 0;
    Sint32 screenY = 0;
    PXGetCursorScreenPosition(screenX, screenY);
    // Without a window the position stays in screen coordinates; with one it is relative to the
    // client area.
    if (mpWindow)
        PXScreenToClient(mpWindow, screenX, screenY);
    *x = screenX;
    *y = screenY;
    return true;
}

void cKWGraphicSystemW32::OnCanvasCreated()
{
    cIKWCanvasW32* canvas = nullptr;
    cIKWFrameWorkW32* frameWork = nullptr;
    if (!QueryCanvas(kKWCanvasW32IID, reinterpret_cast<void**>(&canvas)))
        return;
    // The holder takes over the reference that came with the query, so it is dropped on each way
    // out below.
    cKWRefPtr<cIKWCanvasW32> heldCanvas;
    heldCanvas.Attach(canvas);
    if (!KWQuery(mpFrameWork, kKWIIDFrameWorkW32, &frameWork))
        return;
    cKWRefPtr<cIKWFrameWorkW32> heldFrameWork;
    heldFrameWork.Attach(frameWork);
    if (sPXWindow* window = canvas->GetWindowHandle())
    {
        mpWindow = window;
        frameWork->SetMainWindowHandle(window);
    }
    if (mbFullScreen)
    {
        // The flag may still say full screen although the new window has not been switched, so it
        // is cleared to make the call start from the windowed state.
        mbFullScreen = false;
        SetFullScreen(true);
    }
    else
        sbPageFlip = false;
    // Stands when there is no driver, so the surface then gets the 8-8-8-8 format; a 16-bit mode
    // gives 4-4-4-4.
    Uint32 depth = 32;
    if (cIKWGDriver* driver = GetDriver())
    {
        GDriverDisplayMode mode;
        driver->GetCurrentDisplayMode(&mode);
        mbDirectCopy = mode.directCopy != 0;
        mbDirectStretch = mode.directStretch != 0;
        _SetLayoutMasks(mode);
        depth = mode.bitsPerPixel;
    }
    if (mbDisplayBitmapEnabled && mpDisplaySurface)
        mpDisplaySurface->Create(
            sRequestedMode.width, sRequestedMode.height, sbPageFlip,
            cKWPixelFormat(depth > 16 ? kKWPixelFormat_A8R8G8B8 : kKWPixelFormat_A4R4G4B4));
    mCanvasState = 0;
}

void cKWGraphicSystemW32::OnCanvasDestroyed()
{
    // Stays 2 until OnCanvasCreated runs to its end; its early returns do not reset it.
    mCanvasState = 2;
    cIKWFrameWorkW32* frameWork = nullptr;
    if (KWQuery(mpFrameWork, kKWIIDFrameWorkW32, &frameWork))
    {
        frameWork->SetMainWindowHandle(nullptr);
        frameWork->Release();
    }
    SetFullScreen(false);
    if (cIKW2DGraphicsService* service = KWGet2DGraphicsServiceForDrivers())
        service->ReleaseAllTextures();
}

void cKWGraphicSystemW32::OnCanvasRecreated()
{
    OnCanvasDestroyed();
    OnCanvasCreated();
}

bool cKWGraphicSystemW32::GetName(Uint32 index, cIKWString& out)
{
    cIKWGDriver* driver = GetDriverAt(index);
    if (!driver)
        return false;
    const char* text = driver->GetDriverInfo();
    out.FromChar(text ? text : "");
    return true;
}

bool cKWGraphicSystemW32::SelectDriver(Uint32 index, Uint32 mode)
{
    cIKWGDriver* driver = GetDriverAt(index);
    // Checked before the current driver is let go, so a bad index or mode changes nothing. With 10
    // modes, 0 to 9 pass.
    if (!driver || mode >= driver->GetDisplayModeCount())
        return false;
    // The map keeps the driver while the canvas gives up its window.
    SetDriver(nullptr);
    mDisplayRect = kSelectedDriverRect;
    SetDriver(driver);
    // False means the canvas is not open after the switch; the earlier driver is not put back.
    return mpCanvas && mpCanvas->IsOpen();
}
