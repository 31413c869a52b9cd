/*
 * Runs the driver's window: it lists the display modes, opens and closes the window with its
 * presenter, and handles the window's messages. Init uses a presenter just long enough to read the
 * modes and then shuts it down; SetDisplayMode makes the window, starts the presentation and sets
 * up the frame, in that order, and undoes them for index -1. The window procedure finds its driver
 * through the window's user data, repaints from the frame, and passes what it does not handle
 * itself to the client's procedure. Activating the window can also swap a presenter without
 * DirectDraw for one with it.
 */
#include "gfx/directx/KWD3DIdentifierText.h"
#include "gfx/soft/KWSoftDriverText.h"
#include "gfx/soft/KWSoftPresentation.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "gfx/soft/cKWSoftPresenterDDraw.h"
#include "gfx/soft/cKWSoftPresenterGDI.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXD3DLayer.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"

#include <cstdint>
#include <string>

namespace
{

constexpr char kSWWindowClass[] = "GDriverClass--Software";
constexpr char kSWWindowName[] = "GDriverWindow--Software";

// The driver whose window is being made: the window's first messages come before it holds it.
cKWGDriverSoftware* gSWDriverUnderConstruction = nullptr;

// One text is shared by all drivers in the process. GetDriverInfo hands out a pointer into it,
// which a later Init can make stale by rewriting the text.
std::string& SWWindowDescription()
{
    static std::string text = kKWSoftDriverIdentification;
    return text;
}

} // namespace

const char* cKWGDriverSoftware::GetDriverInfo()
{
    return SWWindowDescription().c_str();
}

void cKWGDriverSoftware::Init()
{
    error = 0;
    vertexFormat = 0;
    vertexStride = 0;
    vertexData = nullptr;
    formatHasColour = formatHasTexCoords = false;
    activeUnit = 0;
    unitLimit = 7;
    for (SWTextureUnit& unit : units)
        unit = SWTextureUnit();
    currentMode.index = 0xffffffff;
    // The constructor clears this bit, so it stays off on a processor that lacks the instructions.
    if (KWSoftProbeSSE())
        combineMode |= kKWSoftKey2SSE;
    presentation->presenter = cKWRefPtr<cIKWSoftPresenter>(new cKWSoftPresenterDDraw);
    if (!presentation->presenter->Init())
    {
        presentation->presenter = cKWRefPtr<cIKWSoftPresenter>(new cKWSoftPresenterGDI);
        presentation->presenter->Init();
    }
    cIKWSoftPresenter* presenter = presentation->presenter;
    presenter->EnumerateModes();
    modes.assign(presenter->GetModeCount(), GDriverDisplayMode());
    for (Uint32 i = 0; i < modes.size(); ++i)
    {
        GDriverDisplayMode& mode = modes[i];
        presenter->GetMode(i, &mode);
        // Written after GetMode has filled the entry, so these values describe this driver
        // whatever the presenter put there.
        mode.hasStencil = 0;
        mode.textureUnits = 1;
        mode.multitexture = 0;
        mode.textureCombine = 1;
        mode.textureCombine4 = 0;
        mode.fogCoordinate = 0;
        mode.compressedTextures = 1;
        mode.directCopy = 1;
        mode.directStretch = 1;
        mode.perspectiveTextures = 0;
        mode.hardwareRendering = 0;
    }
    // A class that is registered already is used but not owned, so Shutdown leaves it registered.
    // If registering fails, the emptied mode list makes SetDisplayMode refuse every index except
    // -1.
    if (!PXIsWindowClassRegistered(kSWWindowClass))
    {
        if (PXRegisterWindowClass(kSWWindowClass, _WindowProcedure))
            ownsWindowClass = true;
        else
        {
            error = kKWGDriverError_OutOfMemory;
            modes.clear();
        }
    }
    // The display as the display layer describes it.
    std::string& text = SWWindowDescription();
    // Starts again from the fixed part, so that a second Init does not append the display's text
    // twice.
    text = kKWSoftDriverIdentification;
    cPXD3DSystem* system = nullptr;
    if (!PXD3DFailed(PXD3DCreateSystem(&system)) && system)
    {
        sPXD3DIdentifier id;
        if (!PXD3DFailed(system->GetDeviceIdentifier(id)))
            KWD3DAppendIdentifierText(id, text);
        system->Release();
    }
    presenter->Shutdown();
    initialised = true;
}

void cKWGDriverSoftware::Shutdown()
{
    // Without Init there can still be a frame from SetupMemoryFrame, which index -1 frees. This
    // path also makes a repeated call harmless: DestroyDriver and the destructor both come here.
    if (!initialised)
    {
        SetDisplayMode(-1, nullptr, false, 0);
        return;
    }
    initialised = false;
    if (presentation->presenter)
        presentation->presenter->Shutdown();
    SetDisplayMode(-1, nullptr, false, 0);
    modes.clear();
    if (ownsWindowClass)
        PXUnregisterWindowClass(kSWWindowClass);
    ownsWindowClass = false;
}

Uint32 cKWGDriverSoftware::GetDisplayModeCount()
{
    return static_cast<Uint32>(modes.size());
}

// Index -1 closes the current mode; another index must be in the list, or the error is set and the
// open window stays. A nonzero driverFlag keeps page flipping. When the window or its presentation
// cannot be made, the driver is left with no mode and the out of memory error.
void cKWGDriverSoftware::SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,
                                        Uint32 driverFlag)
{
    if (index == -1)
    {
        if (!IsReady())
            return;
        // The presentation stops while the window still exists, since its retry timer belongs to
        // that window. FreeFrame comes before the window goes and sets the frame size to 0, so a
        // late paint has nothing to show.
        _StopPresentation();
        FreeFrame();
        if (window)
            PXDestroyWindow(window);
        window = nullptr;
        currentMode.index = 0xffffffff;
        return;
    }
    skipPresenterPrepare = driverFlag != 0;
    if (index < 0 || static_cast<Uint32>(index) >= modes.size())
    {
        error = kKWGDriverError_InvalidValue;
        return;
    }
    if (IsReady())
        SetDisplayMode(-1, nullptr, false, 0);
    clientWndProc = clientProcedure ? clientProcedure : PXDefaultWindowProcedure;
    currentMode = modes[static_cast<std::size_t>(index)];

    sPXWindowDesc desc;
    desc.className = kSWWindowClass;
    desc.title = kSWWindowName;
    desc.width = currentMode.width;
    desc.height = currentMode.height;
    if (currentMode.fullScreen)
        desc.style = kPXWindowStyleFullScreen | kPXWindowStyleVisible;
    else
    {
        // A window larger than the screen loses its frame, keeps the mode's size and is
        // visible from its creation, as the full-screen one is.
        sPXDisplaySettings desktop;
        // If the desktop's size cannot be read, the window counts as fitting. A 1280 x 1024 mode
        // on a 1024 x 768 desktop does not fit; a mode of exactly the desktop's size does.
        const bool fits =
            !PXGetDesktopDisplaySettings(desktop) ||
            (currentMode.width <= desktop.width && currentMode.height <= desktop.height);
        desc.style = fits ? std::uint32_t{kPXWindowStyleFramed} : kPXWindowStyleVisible;
    }
    gSWDriverUnderConstruction = this;
    window = PXCreateWindow(desc);
    gSWDriverUnderConstruction = nullptr;
    if (window)
    {
        PXSetWindowUserData(window, this);
        // A failed start is undone here completely, so that the test below handles both failures
        // alike.
        if (!_StartPresentation())
        {
            _StopPresentation();
            FreeFrame();
            PXDestroyWindow(window);
            window = nullptr;
        }
    }
    if (!window)
    {
        currentMode.index = 0xffffffff;
        error = kKWGDriverError_OutOfMemory;
        return;
    }
    SetupFrame();
    if (show)
        PXShowWindow(window);
    currentMode = modes[static_cast<std::size_t>(index)];
}

bool cKWGDriverSoftware::_StartPresentation()
{
    if (presentationRunning)
        return true;
    cKWSoftPresentation& state = *presentation;
    state.window = window;
    state.width = currentMode.width;
    state.height = currentMode.height;
    state.bitsPerPixel = currentMode.bitsPerPixel;
    state.fullScreen = currentMode.fullScreen != 0;
    // The mode's flag keeps the presenter's page flipping; without it the presenter is asked
    // to present by copying.
    state.flipping = skipPresenterPrepare;
    if (!KWSoftOpenPresenter(state))
        return false;
    // Paint messages count as handled from the start; activation clears the flag.
    paintHandled = true;
    presentationRunning = true;
    for (std::vector<Uint32>& words : state.presentedTileWords)
        std::fill(words.begin(), words.end(), 0);
    return true;
}

bool cKWGDriverSoftware::ReopenPresentation()
{
    presentation->window = window;
    presentation->flipping = skipPresenterPrepare;
    return KWSoftRecreatePresenter(*presentation);
}

// Does not look at presentationRunning, because it also tidies up after a start that failed
// halfway. The timer goes first, so that it cannot reopen a presenter that is being closed.
void cKWGDriverSoftware::_StopPresentation()
{
    if (window)
        PXKillWindowTimer(window, kKWSoftRetryTimerID);
    if (presentation->presenter)
    {
        presentation->presenter->Destroy();
        presentation->presenter->Shutdown();
    }
    presentationRunning = false;
}

// Runs on activation and tries to replace a presenter that has no DirectDraw. In a window it needs
// a desktop of more than 8 bits per pixel. The local reference keeps the old presenter alive until
// the change is decided.
void cKWGDriverSoftware::_RetryStreamingPresenter()
{
    cKWSoftPresentation& state = *presentation;
    cKWRefPtr<cIKWSoftPresenter> current = state.presenter;
    if (!current || !current->IsCreated() || current->GetDirectDraw())
        return;
    sPXDisplaySettings desktop;
    const bool fullScreen = state.fullScreen;
    if (!fullScreen && (!PXGetDesktopDisplaySettings(desktop) || desktop.bitsPerPixel <= 8))
        return;
    cKWRefPtr<cIKWSoftPresenter> streaming(new cKWSoftPresenterDDraw);
    // Only one of them can hold the screen's mode.
    if (fullScreen)
        current->Destroy();
    if (!skipPresenterPrepare)
        streaming->DisableFlipping();
    if (streaming->Init() &&
        streaming->Create(window, state.width, state.height, state.bitsPerPixel, fullScreen) ==
            kKWSoftPresenterCreated)
    {
        // The frame is built anew for the new presenter, which clears the picture and puts the
        // render state back to its defaults.
        current->Shutdown();
        state.presenter = streaming;
        FreeFrame();
        SetupFrame();
        return;
    }
    // The failed presenter lets go before the old one is created again, as both would want the
    // screen. In a window the old one was not destroyed and simply carries on.
    streaming->Shutdown();
    if (fullScreen)
        current->Create(window, state.width, state.height, state.bitsPerPixel, fullScreen);
}

std::intptr_t cKWGDriverSoftware::_WindowProcedure(sPXWindow* window,
                                                   const sPXWindowMessage& message)
{
    auto* driver = gSWDriverUnderConstruction;
    if (driver)
        PXSetWindowUserData(window, driver);
    else
        driver = static_cast<cKWGDriverSoftware*>(PXGetWindowUserData(window));
    if (!driver)
        return PXDefaultWindowProcedure(window, message);
    // A posted activation carries its state in the low word of param1.
    const bool activating = message.type == kPXWindowMessageActivate &&
                            (message.active || (message.param1 & 0xffff) != 0);
    switch (message.type)
    {
        case kPXWindowMessageDestroy:
            PXKillWindowTimer(window, kKWSoftRetryTimerID);
            break;
        case kPXWindowMessageActivate:
            if (activating)
            {
                // The flag is cleared before the paint is posted; if it is still false after
                // ShowFrame, the paint message goes on to the client's procedure.
                driver->paintHandled = false;
                PXPostWindowMessage(window, kPXWindowMessagePaint, 0, 0);
                driver->_RetryStreamingPresenter();
            }
            break;
        case kPXWindowMessagePaint:
            driver->ShowFrame(0, 0, static_cast<Sint32>(driver->frameWidth),
                              static_cast<Sint32>(driver->frameHeight), false);
            if (driver->paintHandled)
                return 0;
            driver->paintHandled = false;
            break;
        case kPXWindowMessageTimer:
            if (message.param1 != kKWSoftRetryTimerID)
                break;
            // The timer keeps running until the presenter has been reopened with the window in the
            // foreground.
            if (PXIsForegroundWindow(window) && driver->ReopenPresentation())
                PXKillWindowTimer(window, kKWSoftRetryTimerID);
            return 0;
        case kPXWindowMessagePaletteChanged:
            // A change made by this window itself is skipped, or realizing the palette would set
            // off the next change without end. Changes by other windows are treated like a query
            // for a new palette.
            if (message.param1 == reinterpret_cast<std::uintptr_t>(window))
                break;
            [[fallthrough]];
        case kPXWindowMessageQueryNewPalette:
            if (driver->presentation->presenter &&
                driver->presentation->presenter->RealizePalette(false))
                PXPostWindowMessage(window, kPXWindowMessagePaint, 0, 0);
            break;
        default:
            break;
    }
    return driver->clientWndProc ? driver->clientWndProc(window, message)
                                 : PXDefaultWindowProcedure(window, message);
}
