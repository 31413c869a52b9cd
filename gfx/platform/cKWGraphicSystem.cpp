/*
 * Opens the graphics drivers named in a configuration file, settles on one driver and display
 * mode, then draws and presents frames through them until shutdown. Init runs driver selection,
 * mode choice, screen bitmap and canvas registration in that order, because each step reads what
 * the one before it stored. Drawing elsewhere only raises a present request; Update, run from the
 * idle pass, paints the canvas, adds the cursor, waits for the display's refresh and swaps the
 * buffers. Canvas and texture messages arrive through two small member targets that share this
 * object's reference count. Shutdown undoes the registrations before it closes the drivers.
 */
#include "gfx/platform/cKWGraphicSystem.h"

#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWColorModels.h"
#include "gfx/platform/KWDriverBitmapDrawing.h"
#include "gfx/platform/KWGraphicDriverConfig.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWCanvasMessage.h"
#include "gfx/platform/cIKWCanvasMessageSource.h"
#include "gfx/platform/cIKWDisplaySurface.h"
#include "gfx/platform/cKWDisplayBitmap.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformDisplay.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPixelFormat.h"
#include "util/PXFileSystem.h"
#include "util/cPXCommandLine.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{

// Looked for in the folder KWCopyFileSystemPath4 gives when SetConfigPath named no file or one
// that does not exist.
constexpr char kGraphicConfigFile[] = "KWGraphic2.ini";
constexpr char kGraphicDriversSection[] = "Graphics Drivers";
constexpr char kCurrentDriverSection[] = "Current Graphics Driver";
constexpr char kCurrentDriverKey[] = "Driver";

// The lines used when the file has no section of drivers, in this order.
constexpr const char* kDefaultDriverLines[] = {
    "PellGLRef.dll,  C4554841",
    "PellGLSoft.dll, 7ACA35C6",
    "PellGLDx7.dll,  BADB6906",
};

// Layout flags: bits 0 to 5 the depth, bits 6 and 8 set for a depth other than 8, bit 7 set
// when the first channel mask is.
constexpr Uint32 kLayoutDepthMask = 0x3f;
// Both bits are set or cleared together, so a 16-bit mode without an alpha mask gives 0x10 | 0x140
// = 0x150, and a 32-bit mode with one gives 0x20 | 0x140 | 0x80 = 0x1e0.
constexpr Uint32 kLayoutNot8Bits = 0x140;
constexpr Uint32 kLayoutHasMask = 0x80;

// Pixel counts above which the next smaller standard size is the one named.
struct sFallbackSize
{
    // Compared with a strict "greater than". Apart from the first, each limit is the pixel count
    // of the size in the entry before it, so a size taken from the table moves on to the next
    // smaller one: 1600 x 1200 is exactly 1920000, fails that entry and matches 1310720, which
    // names 1280 x 1024.
    Uint32 abovePixels;
    Uint32 width;
    Uint32 height;
};
constexpr sFallbackSize kFallbackSizes[] = {
    {3145728, 2048, 1536}, {1920000, 1600, 1200}, {1310720, 1280, 1024}, {786432, 1024, 768},
    {480000, 800, 600},    {307200, 640, 480},    {76800, 320, 240},
};

// Lock and Unlock of the cursor's target are given the same value.
constexpr Uint32 kCursorLockFlags = 0x8010;

// The bitmaps of the images the resource database reads, made by the running graphics system.
bool _GraphicSystemImageBitmap(cIKWBitmap** out)
{
    // Looked up on each call rather than kept, so an image read while no graphics system is cached
    // fails with false instead of using a stale pointer.
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    return system && system->CreateBitmap(out);
}

} // namespace

KWDisplayMode cKWGraphicSystem::sRequestedMode{640, 480, 16};
bool cKWGraphicSystem::sbStartWindowed = false;
bool cKWGraphicSystem::sbPageFlip = true;
Uint8 cKWGraphicSystem::sReservedByte = 1;
Uint32 cKWGraphicSystem::sReservedWord = 0;
Uint32 cKWGraphicSystem::sReservedWords[8] = {};

// These settings are static and outlive any one graphics system: Init itself may lower the
// requested mode or turn page flipping off, and a later system would inherit that. The values
// repeat the initialisers above and must be changed together with them.
void cKWGraphicSystem::ResetStartSettings()
{
    sRequestedMode = KWDisplayMode{640, 480, 16};
    sbStartWindowed = false;
    sbPageFlip = true;
    sReservedByte = 1;
    sReservedWord = 0;
    std::fill(std::begin(sReservedWords), std::end(sReservedWords), 0u);
}

// The display rectangle starts from the mode requested at construction; Init sets it again once
// the mode has been fitted to the driver. Both message targets only store the reference to this
// object here, so passing it before construction has finished is harmless.
cKWGraphicSystem::cKWGraphicSystem()
    : cKWSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemPriority),
      mDisplayRect{0, 0, static_cast<Sint32>(sRequestedMode.width),
                   static_cast<Sint32>(sRequestedMode.height)},
      mCanvasListener(*this), mRestoreTexturesTarget(*this)
{
    mLayout.flags = 0x40;
}

cKWGraphicSystem::~cKWGraphicSystem()
{
    // A start-up that failed leaves the drivers it opened, which Shutdown does not see.
    _CloseDrivers();
}

// Each interface is a separate base class with its own address inside the object, so the pointer
// must be cast to that base before it is stored in the untyped result. The cases that break out of
// the switch share one AddRef; an id left to the base class returns at once and must not be
// counted here a second time.
bool cKWGraphicSystem::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kKWGraphicSystemIID:
            *out = static_cast<cIKWGraphicSystem*>(this);
            break;
        case kKWGraphicDriverHostIID:
            *out = static_cast<cIKWGraphicDriverHost*>(this);
            break;
        case kKWFrameWorkHookIID:
            *out = static_cast<cIKWFrameWorkHook*>(this);
            break;
        case kKWWinMsgTargetIID:
            *out = static_cast<cIKWWinMsgTarget*>(this);
            break;
        default:
            return cKWSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// Start-up

bool cKWGraphicSystem::Init()
{
    // A second call is a successful no-op, which keeps the hooks and message targets from being
    // registered twice.
    if (mbInitialised)
        return true;
    if (!mpFrameWork)
        mpFrameWork = KWFrameWork();
    if (!mpFrameWork)
        return false;
    mbFullScreen = !sbStartWindowed;
    if (const cPXCommandLine* commandLine = mpFrameWork->GetCommandLine())
    {
        // Only the first three letters are compared, after lowering the case, so "OFF" and
        // "offscreen" both turn flipping off. Any other value leaves the setting as it was.
        cPXString value;
        if (commandLine->GetOptionValue("flipping", value, true))
        {
            value.MakeLower();
            if (value.str().compare(0, 3, "off") == 0)
                sbPageFlip = false;
        }
    }
    // A driver handed to SetDriver before start-up is kept and the configuration file is not read.
    // It is entered in the map under its class id, because the mode checks below look it up there
    // and _CloseDrivers shuts down only what the map holds.
    if (cIKWGDriver* held = GetDriver())
    {
        const Uint32 id = held->GetDriverClassID();
        if (!mDrivers.count(id))
            mDrivers.emplace(id, cKWRefPtr<cIKWGDriver>(held));
    }
    else if (!_SelectDriver())
        return false;

    // The three words are used as width, height and depth. A window needs the desktop's depth
    // exactly and a desktop at least as large as itself: a windowed request for 640 x 480 at 16
    // bits on a 32-bit desktop becomes full screen.
    Uint32 desktop[3] = {};
    GetDesktopMode(desktop);
    // A reference to the static setting, so a smaller mode found by FindFallbackMode becomes the
    // new default that GetDefaultMode reports.
    KWDisplayMode& requested = sRequestedMode;
    if (!mbFullScreen && (desktop[2] != requested.bitsPerPixel || desktop[0] < requested.width ||
                          desktop[1] < requested.height))
        mbFullScreen = true;
    // Full screen is given up only when the driver lists neither the requested mode nor any
    // fallback. HasMode wants the exact depth, while _ChooseDisplayMode afterwards also takes the
    // nearest depth at the same size.
    const Uint32 id = mpDriver->GetDriverClassID();
    if (mbFullScreen && !HasMode(&requested, id) && !FindFallbackMode(&requested, id))
        mbFullScreen = false;
    mDisplayRect = {0, 0, static_cast<Sint32>(requested.width),
                    static_cast<Sint32>(requested.height)};
    if (!_ChooseDisplayMode(requested, id))
    {
        // A driver that lists windows only below the desktop's size has the full screen of it.
        if (mbFullScreen)
            return false;
        mbFullScreen = true;
        if (!_ChooseDisplayMode(requested, id))
            return false;
        KWLogWarning("Warning: cKWGraphicSystem::Init : The driver offers no window of %u x %u; "
                     "the game takes the full screen of that size\n",
                     requested.width, requested.height);
    }

    // Must precede the first present, since the pacer derives its waiting period from this rate. A
    // failed query passes 0, which the pacer has a default for.
    sPXDisplaySettings screen;
    mPacer.SetRefreshRate(PXGetDesktopDisplaySettings(screen) ? screen.refreshRate : 0);

    mpDisplaySurface = _CreateDisplaySurface();
    if (mpDisplaySurface)
        mpDisplaySurface->Create(requested.width, requested.height, sbPageFlip,
                                 cKWPixelFormat{kKWPixelFormat_Display});
    // From here on the framework and the message server hold pointers to this object; Shutdown
    // removes them again.
    mpFrameWork->AddFrameService(this);
    mpFrameWork->AddHook(this);
    cKWRefPtr<cIKWMessageServer> server;
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, server))
        server->AddTarget(&mRestoreTexturesTarget, kPGLMessage_RestoreTextures);
    if (!KWGetSystemService(kKWCanvas_SystemServiceID, kKWCanvasIID, mpCanvas))
        return false;
    // The listener ignores every message until it has an owner, so this comes before it is added
    // to the canvas's server.
    mCanvasListener.SetOwner(this);
    cIKWCanvasMessageSource* source = nullptr;
    if (KWQuery(mpCanvas.get(), kKWCanvasMessageSourceIID, &source))
    {
        cKWRefPtr<cIKWCanvasMessageSource> held;
        // The query returned a counted reference; Attach takes it over without adding another, and
        // it is released when this block ends.
        held.Attach(source);
        if (!mpCanvasMessageServer)
            mpCanvasMessageServer = source->GetMessageServer();
        if (mpCanvasMessageServer)
            mpCanvasMessageServer->AddTarget(&mCanvasListener, kCanvasMessageType);
    }
    // Installed last, when the system can serve bitmaps; Shutdown takes it away before anything is
    // torn down.
    KWSetImageBitmapMaker(_GraphicSystemImageBitmap);
    mbInitialised = true;
    return true;
}

cKWRefPtr<cIKWDisplaySurface> cKWGraphicSystem::_CreateDisplaySurface()
{
    return cKWRefPtr<cIKWDisplaySurface>(static_cast<cIKWDisplaySurface*>(new cKWDisplayBitmap));
}

// Fills the driver map first, then tries three choices in order: the id given to SetDriverID, the
// id in the file (or the DirectX driver when the file has none that parses), and the software
// driver. mDriverID ends up naming the last one tried, and false means that none of them could be
// opened.
bool cKWGraphicSystem::_SelectDriver()
{
    if (mConfigPath.IsEmpty() || !PXFileExists(mConfigPath))
    {
        cPXString folder;
        KWCopyFileSystemPath4(folder);
        mConfigPath = folder.str() + kGraphicConfigFile;
    }
    // The built-in lines stand in only for a missing section. A section that is present but yields
    // no working driver leaves the map empty, and the selection fails.
    cPXIniFile ini(mConfigPath);
    if (ini.HasSection(kGraphicDriversSection))
        ini.EnumSection(kGraphicDriversSection, _AddDriverLine, this);
    else
        for (const char* line : kDefaultDriverLines)
            _AddDriver(cPXString(line));

    if (mDriverID != 0)
        if (cIKWGDriver* wanted = FindDriver(mDriverID))
        {
            SetDriver(wanted);
            return true;
        }
    mDriverID = kKWGDriverDirectXID;
    // The id is parsed into a separate variable so that text that does not parse leaves the
    // default chosen above.
    cPXString value;
    Uint32 id = 0;
    if (ini.ReadValue(kCurrentDriverSection, kCurrentDriverKey, value) &&
        KWParseDriverClassID(value.str(), id))
        mDriverID = id;
    cIKWGDriver* chosen = FindDriver(mDriverID);
    if (!chosen)
    {
        mDriverID = kKWGDriverSoftwareID;
        chosen = FindDriver(mDriverID);
    }
    if (!chosen)
        return false;
    SetDriver(chosen);
    return true;
}

// Callback for the section enumeration; the context is the graphics system that started it.
// Entries with an empty key or value are skipped.
void cKWGraphicSystem::_AddDriverLine(const cPXString& key, const cPXString& value, void* context)
{
    if (!key.IsEmpty() && !value.IsEmpty())
        static_cast<cKWGraphicSystem*>(context)->_AddDriver(value);
}

// Opens one driver from a line holding a library name and a class id, and keeps it only if it
// initialises without error. Failures are silent, so one broken line does not stop the remaining
// ones.
void cKWGraphicSystem::_AddDriver(const cPXString& value)
{
    const KWDriverLine line = KWSplitDriverLine(value.str());
    cIKWCOM* com = KWGetCOM();
    // A plug-in library is loaded only from beside the program, where the game's own files are.
    const std::string file = KWDriverLibraryFile(line.library);
    cPXString folder;
    // A library that is missing or not loaded does not end the attempt: the class may already be
    // known to the object server, so it is asked for below in either case.
    if (com && !file.empty() && KWCopyFileSystemPath4(folder) && !folder.IsEmpty())
    {
        const cPXString path(folder.str() + file);
        if (PXFileExists(path))
            com->AddLibrary(path);
    }
    cKWRefPtr<cIKWGDriver> driver;
    if (!com || !com->GetClassObject(line.classId, kKWGDriverIID, driver.AsPPVoid()) || !driver)
        return;
    driver->Init();
    // The first driver listed for a class id wins. One that reports an error or repeats an id has
    // already been initialised, so it is shut down before its reference goes.
    if (driver->GetError() != kKWGDriverError_None || mDrivers.count(line.classId))
    {
        driver->Shutdown();
        return;
    }
    mDrivers.emplace(line.classId, driver);
}

// Picks the driver mode with the requested size and window setting whose depth scores best, and
// records its pixel layout. The class id is only checked for being open; the modes searched are
// those of the current driver.
bool cKWGraphicSystem::_ChooseDisplayMode(const KWDisplayMode& requested, Uint32 classId)
{
    if ((classId != 0 && !FindDriver(classId)) || !mpDriver)
        return false;
    // A score of 0 marks an unusable depth and also means that nothing was found. The strict
    // comparison below keeps the earlier of two modes that score the same.
    Sint32 bestScore = 0;
    Uint32 best = 0;
    const Uint32 count = mpDriver->GetDisplayModeCount();
    for (Uint32 i = 0; i < count; ++i)
    {
        GDriverDisplayMode mode;
        mpDriver->GetDisplayMode(i, &mode);
        if ((mode.fullScreen != 0) != mbFullScreen || mode.width != requested.width ||
            mode.height != requested.height)
            continue;
        const Sint32 score = _DepthScore(mode.bitsPerPixel, requested.bitsPerPixel);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    if (bestScore == 0)
        return false;
    GDriverDisplayMode mode;
    mpDriver->GetDisplayMode(best, &mode);
    // The old depth and mask bits are cleared before the new ones go in, so choosing again does
    // not mix two modes. For an 8-bit mode the channel masks are left untouched.
    const bool not8 = mode.bitsPerPixel != 8;
    mLayout.flags = (mLayout.flags & ~(kLayoutDepthMask | kLayoutNot8Bits | kLayoutHasMask)) |
                    (mode.bitsPerPixel & kLayoutDepthMask) | (not8 ? kLayoutNot8Bits : 0) |
                    (mode.alphaMask != 0 ? kLayoutHasMask : 0);
    if (not8)
        _SetLayoutMasks(mode);
    return true;
}

// Rates how well a mode's depth can stand in for the one asked for: 5 is exact, 0 unusable. A
// 16-bit request prefers 32 bits (2) to 24 (1), and a 32-bit request prefers 24 (4) to 16 (2). An
// 8-bit request, like any other depth not listed, accepts only itself.
Sint32 cKWGraphicSystem::_DepthScore(Uint32 modeBits, Uint32 requestedBits)
{
    if (modeBits == requestedBits)
        return 5;
    switch (requestedBits)
    {
        case 16:
            return modeBits == 32 ? 2 : modeBits == 24 ? 1 : 0;
        case 24:
            return modeBits == 32 ? 4 : modeBits == 16 ? 1 : 0;
        case 32:
            return modeBits == 24 ? 4 : modeBits == 16 ? 2 : 0;
        default:
            return 0;
    }
}

void cKWGraphicSystem::_SetLayoutMasks(const GDriverDisplayMode& mode)
{
    mLayout.masks[0] = mode.alphaMask;
    mLayout.masks[1] = mode.redMask;
    mLayout.masks[2] = mode.greenMask;
    mLayout.masks[3] = mode.blueMask;
}

// Shutdown, frames and the full-screen switch

bool cKWGraphicSystem::Shutdown()
{
    // Cleared before the teardown begins, so a call that comes back in while it runs returns at
    // once.
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    KWSetImageBitmapMaker(nullptr);
    mpCanvas.Reset();
    cKWRefPtr<cIKWMessageServer> server;
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, server))
        server->RemoveTarget(&mRestoreTexturesTarget, kPGLMessage_RestoreTextures);
    if (mpCanvasMessageServer)
        mpCanvasMessageServer->RemoveTarget(&mCanvasListener, kCanvasMessageType);
    mpCanvasMessageServer.Reset();
    // Destroyed explicitly, since dropping the reference alone would leave the bitmap's contents
    // in place while anyone else still holds it.
    if (mpDisplaySurface)
        if (cIKWBitmap* bitmap = mpDisplaySurface->GetBitmap())
            bitmap->Destroy();
    mpDisplaySurface.Reset();
    // Dropped before the drivers close, so GetDriver answers null to whatever closing calls back.
    // The two direct flags describe that driver's mode and go with it.
    mpDriver.Reset();
    mbDirectCopy = false;
    mbDirectStretch = false;
    _CloseDrivers();
    if (mpFrameWork)
    {
        mpFrameWork->RemoveFrameService(this);
        mpFrameWork->RemoveHook(this);
    }
    return true;
}

void cKWGraphicSystem::_CloseDrivers()
{
    // Emptied first: closing may reach back into the graphics system.
    std::map<Uint32, cKWRefPtr<cIKWGDriver>> drivers;
    // The local map keeps the references until every driver has been shut down, while lookups
    // through FindDriver already find nothing.
    drivers.swap(mDrivers);
    for (auto& [id, driver] : drivers)
        driver->Shutdown();
}

// One frame. The canvas is asked to paint first, then the cursor is drawn over the result, and the
// buffers are swapped only if something asked for a present since the last frame. While a modal
// state is active nothing is drawn at all.
bool cKWGraphicSystem::Update()
{
    if (mModalDepth != 0)
        return true;
    Set2DRenderState();
    if (mpCanvas)
        mpCanvas->RequestPaint();
    const Sint32 mouseX = mpCanvas ? mpCanvas->GetMouseX() : 0;
    const Sint32 mouseY = mpCanvas ? mpCanvas->GetMouseY() : 0;
    const KWRect cursorArea{0, 0, mCursorWidth, mCursorHeight};
    // The hot spot, not the corner, sits at the mouse: at mouse (100, 80) with hot spot (4, 2) and
    // a 32 x 32 cursor, the rectangle runs from (96, 78) to (128, 110).
    const KWRect cursorAt{mouseX - mCursorHotX, mouseY - mCursorHotY,
                          mouseX - mCursorHotX + mCursorWidth,
                          mouseY - mCursorHotY + mCursorHeight};
    // The cursor has two paths. Here it is copied into the display bitmap, governed by the hide
    // count; further down it is drawn through the driver, governed by whether the system cursor is
    // hidden.
    if (mbDisplayBitmapEnabled && mpDisplaySurface)
    {
        cIKWBitmap* target = mpDisplaySurface->GetDrawBitmap();
        if (target && target->IsCreated() && mpCursorBitmap && mCursorHideCount == 0 &&
            target->Lock(kCursorLockFlags))
        {
            target->Blit(mpCursorBitmap, &cursorArea, &cursorAt, nullptr);
            target->Unlock(kCursorLockFlags);
        }
        mpDisplaySurface->Refresh();
    }
    if (mbPresentRequested)
    {
        // Drawn last before the swap so that it lies above everything else in the frame.
        if (!mbSystemCursorShown && mpCursorBitmap)
            DrawBitmap(mpCursorBitmap, &cursorArea, &cursorAt);
        if (mpDriver)
        {
            // The steady clock does not jump when the system time is set, which matters because
            // the pacer compares this time with that of the present before. At 60 Hz the period is
            // 16666 microseconds: presents asked for at 1000000 and 1010000 make the second wait
            // 6666.
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            if (const Uint64 wait = mPacer.WaitBeforePresent(static_cast<Uint64>(now.count())))
                std::this_thread::sleep_for(std::chrono::microseconds(wait));
            mpDriver->SwapBuffers();
        }
        mbPresentRequested = false;
    }
    return true;
}

// Without a display surface the call is dropped and the setting stays as it was, so it has an
// effect only after Init has made one.
void cKWGraphicSystem::SetFullScreen(bool on)
{
    if (on == mbFullScreen || !mpDisplaySurface)
        return;
    cPXCriticalSectionLock lock(mLock);
    // State 1 means the canvas has not reported yet, so there is no drawn content to invalidate.
    // In state 2 the window is gone, and the two surface calls below are skipped.
    if (mCanvasState != 1)
        if (cIKWBitmap* bitmap = mpDisplaySurface->GetBitmap())
            bitmap->Invalidate();
    mbFullScreen = on;
    if (mCanvasState != 2)
    {
        mpDisplaySurface->Reserved20();
        mpDisplaySurface->Reserved6();
    }
}

// Bitmaps and the display bitmap

bool cKWGraphicSystem::CreateBitmap(cIKWBitmap** out)
{
    return CreateBitmapAs(kKWBitmapIID, reinterpret_cast<void**>(out));
}

bool cKWGraphicSystem::CreateBitmapAs(Uint32 iid, void** out)
{
    // Held across the query, so that a refused interface destroys the new bitmap.
    const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
    // On success the query adds the caller's reference and the local one goes on return, leaving
    // the caller as the sole owner.
    return made && made->QueryInterface(iid, out);
}

cIKWBitmap* cKWGraphicSystem::GetDrawBitmap()
{
    return mpDisplaySurface ? mpDisplaySurface->GetDrawBitmap() : nullptr;
}

void cKWGraphicSystem::GetPixelFormat(cKWPixelFormat* out)
{
    cIKWBitmap* bitmap = mpDisplaySurface ? mpDisplaySurface->GetBitmap() : nullptr;
    if (bitmap)
    {
        bitmap->GetPixelFormat(out);
        return;
    }
    *out = cKWPixelFormat(kKWPixelFormat_Display);
    // Without a screen bitmap callers still get a usable format, the display format at 16 bits.
    out->bits = 16;
}

// Returns 0 when there is no screen bitmap, which cannot be told from a colour whose value is 0.
// MakeDisplayColorTo reports that case and leaves its output untouched.
Uint32 cKWGraphicSystem::MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue)
{
    Uint32 value = 0;
    MakeDisplayColorTo(&value, red, green, blue);
    return value;
}

bool cKWGraphicSystem::MakeDisplayColorTo(Uint32* out, Uint8 red, Uint8 green, Uint8 blue)
{
    cIKWBitmap* bitmap = mpDisplaySurface ? mpDisplaySurface->GetBitmap() : nullptr;
    if (!bitmap)
        return false;
    *out = bitmap->MakeColor(red, green, blue);
    return true;
}

bool cKWGraphicSystem::SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue)
{
    cIKWBitmap* bitmap = mpDisplaySurface ? mpDisplaySurface->GetBitmap() : nullptr;
    return bitmap && bitmap->SplitColor(value, red, green, blue);
}

void cKWGraphicSystem::DisableDisplayBitmap()
{
    // Counts only before Init; once the system is running the call is ignored. Update then neither
    // copies the cursor into the display bitmap nor refreshes the surface.
    if (!mbInitialised)
        mbDisplayBitmapEnabled = false;
}

void cKWGraphicSystem::Set2DRenderState()
{
    KWSet2DRenderState(mpDriver.get());
}

bool cKWGraphicSystem::DrawBitmap(cIKWBitmap* bitmap, const KWRect* source,
                                  const KWRect* destination)
{
    if (!bitmap)
        return false;
    // Without rectangles the whole bitmap goes to the same place on the screen.
    KWRect whole;
    // A missing destination takes the source rectangle, not the whole bitmap: a source of (10, 10)
    // to (50, 50) alone is drawn unscaled at those same screen coordinates.
    bitmap->GetBounds(whole);
    const KWRect& from = source ? *source : whole;
    return KWDrawBitmapThroughDriver(mpDriver.get(), bitmap, from, destination ? *destination : from,
                                     mbAlphaTestOnly, mAlphaReference);
}

// Canvas, cursor and modal state

bool cKWGraphicSystem::QueryCanvas(Uint32 iid, void** out)
{
    return mpCanvas && mpCanvas->QueryInterface(iid, out);
}

void cKWGraphicSystem::SetCursorBitmap(cIKWBitmap* bitmap, Uint16 hotX, Uint16 hotY)
{
    mpCursorBitmap = bitmap;
    // A null bitmap switches the drawn cursor off and leaves the old size and hot spot, which are
    // not used for drawing until another bitmap is set.
    if (!bitmap)
        return;
    mCursorWidth = static_cast<Uint16>(bitmap->GetWidth());
    mCursorHeight = static_cast<Uint16>(bitmap->GetHeight());
    mCursorHotX = hotX;
    mCursorHotY = hotY;
}

void cKWGraphicSystem::HideSystemCursor(bool hide)
{
    // Only a real change reaches the platform, so repeated calls with the same value have no
    // further effect.
    if (mbSystemCursorShown == !hide)
        return;
    PXShowSystemCursor(!hide);
    mbSystemCursorShown = !hide;
}

void cKWGraphicSystem::SetAlphaMode(bool alphaTestOnly, float reference)
{
    mbAlphaTestOnly = alphaTestOnly;
    mAlphaReference = reference;
}

bool cKWGraphicSystem::GetReservedPair(Uint32* a, Uint32* b)
{
    *a = 0;
    *b = 0;
    return true;
}

void cKWGraphicSystem::GetStatistics(Uint32 out[3])
{
    out[0] = out[1] = out[2] = 0;
}

void cKWGraphicSystem::SetReservedWords(const Uint32 values[8])
{
    // The caller must supply eight readable words; no count is passed.
    std::copy(values, values + 8, sReservedWords);
}

// Drivers

bool cKWGraphicSystem::_DescriptionLines(cIKWGDriver* driver, cIKWString& name, cIKWString& version)
{
    if (!driver)
        return false;
    const char* text = driver->GetDriverInfo();
    cPXString rest(text ? text : "");
    cPXString line;
    const auto nextLine = [&rest, &line]() -> const cPXString&
    {
        // The last line may lack its line end.
        if (!rest.ExtractToken(line, "\n"))
        {
            line = rest;
            rest = cPXString();
        }
        return line;
    };
    nextLine();
    name.Copy(nextLine());
    version.Copy(nextLine());
    return true;
}

bool cKWGraphicSystem::GetDriverInfo(cIKWString& name, cIKWString& version, Uint32 index)
{
    return _DescriptionLines(GetDriverAt(index), name, version);
}

bool cKWGraphicSystem::GetCurrentDriverInfo(cIKWString& name, cIKWString& version)
{
    return _DescriptionLines(mpDriver.get(), name, version);
}

cIKWGDriver* cKWGraphicSystem::GetDriverAt(Uint32 index)
{
    if (index >= mDrivers.size())
        return nullptr;
    // The index follows ascending class ids, the map's order, not the order of the configuration
    // file. It may shift when a driver is added.
    auto entry = mDrivers.begin();
    std::advance(entry, index);
    return entry->second.get();
}

cIKWGDriver* cKWGraphicSystem::FindDriver(Uint32 classId)
{
    const auto found = mDrivers.find(classId);
    return found == mDrivers.end() ? nullptr : found->second.get();
}

// Replaces the current driver, with the canvas suspended before the old one is released and
// resumed only once the new one is ready. Null leaves the system without a driver and the canvas
// suspended. During start-up there is no canvas yet, so both steps are skipped.
void cKWGraphicSystem::SetDriver(cIKWGDriver* driver)
{
    if (driver == mpDriver.get())
        return;
    if (mpDriver)
    {
        // The window belongs to the old driver.
        if (mpCanvas)
            mpCanvas->Suspend();
        mpDriver.Reset();
        mbDirectCopy = false;
        mbDirectStretch = false;
    }
    mpDriver = driver;
    if (!mpDriver)
        return;
    // Drivers opened by _AddDriver have been initialised already; one that lists no modes is taken
    // as not yet initialised.
    if (mpDriver->GetDisplayModeCount() == 0)
        mpDriver->Init();
    if (mpCanvas)
        mpCanvas->Resume();
}

bool cKWGraphicSystem::_IsDriverUsable(Uint32 classId) const
{
    // An id of 0 stands for whichever driver is current. Even with another id a current driver is
    // required, since it is the one whose modes are searched.
    return (classId == 0 || mDrivers.count(classId)) && mpDriver;
}

bool cKWGraphicSystem::_DriverHasMode(const KWDisplayMode& wanted)
{
    const Uint32 count = mpDriver->GetDisplayModeCount();
    for (Uint32 i = 0; i < count; ++i)
    {
        GDriverDisplayMode mode;
        mpDriver->GetDisplayMode(i, &mode);
        if (mode.width == wanted.width && mode.height == wanted.height &&
            mode.bitsPerPixel == wanted.bitsPerPixel && (mode.fullScreen != 0) == mbFullScreen)
            return true;
    }
    return false;
}

bool cKWGraphicSystem::HasMode(const KWDisplayMode* mode, Uint32 classId)
{
    return _IsDriverUsable(classId) && _DriverHasMode(*mode);
}

bool cKWGraphicSystem::FindFallbackMode(KWDisplayMode* mode, Uint32 classId)
{
    if (!_IsDriverUsable(classId))
        return false;
    // Tried on a copy: a search that fails leaves the mode as asked, so that the windowed
    // start-up after it looks for the requested size rather than the smallest one tried.
    KWDisplayMode trial = *mode;
    for (;;)
    {
        // Depth is given up before size. A request for 1920 x 1200 at 32 bits is tried at 16 bits,
        // then as 1600 x 1200, 1280 x 1024 and so on down to 320 x 240. That last size has 76800
        // pixels, which exceeds no limit in the table, so the search ends there.
        if (trial.bitsPerPixel > 16)
            trial.bitsPerPixel = 16;
        else
        {
            // Widened before multiplying so that large dimensions cannot overflow 32 bits.
            const Uint64 pixels = Uint64{trial.width} * trial.height;
            const auto smaller = std::find_if(std::begin(kFallbackSizes), std::end(kFallbackSizes),
                                              [pixels](const sFallbackSize& size)
                                              { return pixels > size.abovePixels; });
            if (smaller == std::end(kFallbackSizes))
                return false;
            trial.width = smaller->width;
            trial.height = smaller->height;
        }
        if (_DriverHasMode(trial))
        {
            *mode = trial;
            return true;
        }
    }
}

// Message targets

bool cKWGraphicSystem::cCanvasListener::QueryInterface(Uint32 iid, void** out)
{
    // Only the message target and the base interface are answered. The reference taken is the
    // graphics system's, as the listener is a member without a count of its own.
    if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
        return false;
    *out = this;
    AddRef();
    return true;
}

bool cKWGraphicSystem::cCanvasListener::DoMessage(cIKWMessage* message)
{
    // The tests run left to right, so the query happens only for a canvas message and only when an
    // owner is set. Everything else is passed over, still with true.
    cIKWCanvasMessage* canvasMessage = nullptr;
    if (!mpOwner || !message || message->GetType() != kCanvasMessageType ||
        !KWQuery(message, kKWIIDCanvasMessage, &canvasMessage))
        return true;
    const Uint32 code = canvasMessage->GetCode();
    // Releases the reference the query added; the code has been read, so nothing below needs the
    // interface.
    canvasMessage->Release();
    switch (code)
    {
        case kKWCanvasCodeStarted:
            mpOwner->OnCanvasCreated();
            break;
        case kKWCanvasCodeClosing:
            mpOwner->OnCanvasDestroyed();
            break;
        case kKWCanvasCodeResumed:
            mpOwner->OnCanvasRecreated();
            break;
        default:
            break;
    }
    return true;
}

bool cKWGraphicSystem::cRestoreTexturesTarget::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
        return false;
    *out = this;
    AddRef();
    return true;
}

bool cKWGraphicSystem::cRestoreTexturesTarget::DoMessage(cIKWMessage* message)
{
    // Every tiled texture is then filled again on its next use.
    if (message && message->GetType() == kPGLMessage_RestoreTextures)
        if (cIKW2DGraphicsService* service = KWGet2DGraphicsServiceForDrivers())
            service->ReleaseAllTextures();
    return true;
}

// Colour models

void cKWGraphicSystem::RGBToHSVFloat(Uint8 r, Uint8 g, Uint8 b, float* h, float* s, float* v)
{
    // The float and byte versions call the same function name; the type of the output pointers
    // selects the overload.
    KWRGBToHSV(r, g, b, h, s, v);
}

void cKWGraphicSystem::RGBToHSV(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* s, Uint8* v)
{
    KWRGBToHSV(r, g, b, h, s, v);
}

void cKWGraphicSystem::HSVToRGBFloat(float h, float s, float v, Uint8* r, Uint8* g, Uint8* b)
{
    KWHSVToRGB(h, s, v, r, g, b);
}

void cKWGraphicSystem::HSVToRGB(Uint8 h, Uint8 s, Uint8 v, Uint8* r, Uint8* g, Uint8* b)
{
    KWHSVToRGB(h, s, v, r, g, b);
}

void cKWGraphicSystem::RGBToHLSFloat(Uint8 r, Uint8 g, Uint8 b, float* h, float* l, float* s)
{
    KWRGBToHLS(r, g, b, h, l, s);
}

void cKWGraphicSystem::RGBToHLS(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* l, Uint8* s)
{
    KWRGBToHLS(r, g, b, h, l, s);
}

void cKWGraphicSystem::HLSToRGBFloat(float h, float l, float s, Uint8* r, Uint8* g, Uint8* b)
{
    KWHLSToRGB(h, l, s, r, g, b);
}

void cKWGraphicSystem::HLSToRGB(Uint8 h, Uint8 l, Uint8 s, Uint8* r, Uint8* g, Uint8* b)
{
    KWHLSToRGB(h, l, s, r, g, b);
}

void cKWGraphicSystem::RGBToCMY(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y)
{
    KWRGBToCMY(r, g, b, c, m, y);
}

void cKWGraphicSystem::CMYToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8* r, Uint8* g, Uint8* b)
{
    // The same conversion serves both directions: each channel is replaced by its complement, and
    // doing that twice gives the original value.
    KWRGBToCMY(c, m, y, r, g, b);
}

void cKWGraphicSystem::RGBToCMYK(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y, Uint8* k)
{
    KWRGBToCMYK(r, g, b, c, m, y, k);
}

void cKWGraphicSystem::CMYKToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8 k, Uint8* r, Uint8* g, Uint8* b)
{
    KWCMYKToRGB(c, m, y, k, r, g, b);
}
