/*
 * Declares one reference-counted object that answers to several interfaces, plus the state its
 * frame loop, driver handling and canvas tracking share. Settings that steer the start-up, such as
 * the requested mode, the driver id and the configuration path, have to be set before Init, which
 * reads them once. After that, drawing code marks the screen dirty and the idle pass presents it.
 * The protected part is what a derived platform class works with; the driver map and the cursor
 * and present state stay private.
 */
#pragma once

#include "framework/cIKWFrameWorkHook.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWSystemService.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cKWFramePacer.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <map>

class cIKWMessageServer;
class cKWFrameWork;
struct GDriverDisplayMode;

// The graphics system: the system service through which the rest of the program reaches the
// graphics driver, the display mode and the screen. Its start-up chooses and opens the driver
// from "KWGraphic2.ini", fits the requested display mode to what the driver offers, and follows
// the canvas window's life through the canvas messages. The operations that need the window
// system are the platform class's.
class cKWGraphicSystem : public cKWSystemService,
                         public cIKWGraphicSystem,
                         public cIKWGraphicDriverHost,
                         public cIKWFrameWorkHook,
                         public cIKWWinMsgTarget
{
public:
    cKWGraphicSystem();
    ~cKWGraphicSystem() override;
    cKWGraphicSystem(const cKWGraphicSystem&) = delete;
    cKWGraphicSystem& operator=(const cKWGraphicSystem&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    // Several bases declare AddRef and Release; overriding them here sends every interface to the
    // one count in cKWSystemService.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    // cIKWSystemService
    bool Init() override;
    bool Shutdown() override;
    // Frames are driven from the idle pass alone; the tick does no work.
    bool OnIdle(Uint32) override { return Update(); }
    bool OnTick(Uint32) override { return true; }
    // The switch happens when the canvas next makes its window.
    void SetFullScreen(bool on);

    // cIKWGraphicSystem
    bool CreateBitmap(cIKWBitmap** out) override;
    bool CreateBitmapAs(Uint32 iid, void** out) override;
    bool GetOption() override { return mbOption; }
    void SetOption(bool option) override { mbOption = option; }
    // The pointer returned is borrowed: the surface stays owned by this object and is gone after
    // Shutdown.
    cIKWDisplaySurface* GetDisplaySurface() override { return mpDisplaySurface.get(); }
    cIKWBitmap* GetDrawBitmap() override;
    void GetPixelFormat(cKWPixelFormat* out) override;
    void GetDefaultMode(KWDisplayMode& out) override { out = sRequestedMode; }
    bool IsFullScreen() override { return mbFullScreen; }
    bool GetDisplayFlag() override { return false; }
    cIKWCanvas* GetCanvas() override { return mpCanvas.get(); }
    bool QueryCanvas(Uint32 iid, void** out) override;
    void GetDisplayRect(KWRect* out) override { *out = mDisplayRect; }
    bool Update() override;
    // Takes one level off the modal depth. Update resumes drawing only when the depth is back at
    // 0, so every call must match one entry into a modal state.
    void LeaveModal() override { --mModalDepth; }
    bool IsModal() override { return mModalDepth != 0; }
    // The free and total queries share one function, with the flag choosing free memory.
    Uint32 GetFreeVideoMemory(Uint32 kind) override { return GetVideoMemory(kind, true); }
    Uint32 GetTotalVideoMemory(Uint32 kind) override { return GetVideoMemory(kind, false); }
    void Reserved25() override {}
    bool GetReservedPair(Uint32* a, Uint32* b) override;
    Uint32 GetDriverCount() override { return static_cast<Uint32>(mDrivers.size()); }
    bool GetDriverInfo(cIKWString& name, cIKWString& version, Uint32 index) override;
    bool GetCurrentDriverInfo(cIKWString& name, cIKWString& version) override;
    // Hiding adds one and showing takes one away. The cursor is copied into the display bitmap
    // only at exactly 0, so the calls have to pair: two hides need two shows.
    void ShowSoftwareCursor(bool show) override { mCursorHideCount += show ? -1 : 1; }
    void SetCursorBitmap(cIKWBitmap* bitmap, Uint16 hotX, Uint16 hotY) override;
    bool IsSystemCursorShown() override { return mbSystemCursorShown; }
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override;
    bool MakeDisplayColorTo(Uint32* out, Uint8 red, Uint8 green, Uint8 blue) override;
    bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) override;
    void RGBToHSVFloat(Uint8 r, Uint8 g, Uint8 b, float* h, float* s, float* v) override;
    void RGBToHSV(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* s, Uint8* v) override;
    void HSVToRGBFloat(float h, float s, float v, Uint8* r, Uint8* g, Uint8* b) override;
    void HSVToRGB(Uint8 h, Uint8 s, Uint8 v, Uint8* r, Uint8* g, Uint8* b) override;
    void RGBToHLSFloat(Uint8 r, Uint8 g, Uint8 b, float* h, float* l, float* s) override;
    void RGBToHLS(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* l, Uint8* s) override;
    void HLSToRGBFloat(float h, float l, float s, Uint8* r, Uint8* g, Uint8* b) override;
    void HLSToRGB(Uint8 h, Uint8 l, Uint8 s, Uint8* r, Uint8* g, Uint8* b) override;
    void RGBToCMY(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y) override;
    void CMYToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8* r, Uint8* g, Uint8* b) override;
    void RGBToCMYK(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y, Uint8* k) override;
    void CMYKToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8 k, Uint8* r, Uint8* g, Uint8* b) override;
    void GetStatistics(Uint32 out[3]) override;
    // The frame rate queries answer a fixed 0; nothing is measured.
    void GetFrameRate(float* out) override { *out = 0.0f; }
    void GetFrameRate2(float* out) override { *out = 0.0f; }
    void GetFrameRate3(float* out) override { *out = 0.0f; }
    // Changes a static setting that Init reads, so a running system keeps its mode.
    void SetDefaultMode(const KWDisplayMode& mode) override { sRequestedMode = mode; }
    void SetReservedByte(Uint8 value) override { sReservedByte = value; }
    void SetStartWindowed(bool windowed) override { sbStartWindowed = windowed; }
    void SetReservedWord(Uint32 value) override { sReservedWord = value; }
    void SetReservedWords(const Uint32 values[8]) override;
    Uint32 Reserved58() override { return 0; }
    Uint32 Reserved59() override { return 0; }
    Uint32 Reserved60() override { return 0; }
    void Reserved61(Uint32) override {}
    void Reserved62(Uint32) override {}
    void Reserved63(Uint32) override {}
    void Reserved64(Uint32) override {}
    void Reserved65() override {}

    // cIKWGraphicDriverHost
    cIKWGDriver* GetDriver() override { return mpDriver.get(); }
    cIKWGDriver* GetDriverAt(Uint32 index) override;
    cIKWGDriver* FindDriver(Uint32 classId) override;
    void SetDriver(cIKWGDriver* driver) override;
    // Preferred over the configuration file when a driver with this id can be opened; 0 leaves the
    // choice to the file. Read only while Init selects a driver.
    void SetDriverID(Uint32 classId) override { mDriverID = classId; }
    void SetConfigPath(const cIKWString& path) override { mConfigPath = path; }
    bool HasMode(const KWDisplayMode* mode, Uint32 classId) override;
    bool FindFallbackMode(KWDisplayMode* mode, Uint32 classId) override;
    void Set2DRenderState() override;
    bool DrawBitmap(cIKWBitmap* bitmap, const KWRect* source, const KWRect* destination) override;
    void DisableDisplayBitmap() override;
    void GetDisplayPixelLayout(KWDisplayPixelLayout& out) override { out = mLayout; }
    // Only raises a flag. The swap happens in the next Update that is not held back by a modal
    // state, so several calls within one frame cost a single present.
    void MarkScreenDirty() override { mbPresentRequested = true; }
    void Reserved17(Uint32) override {}
    void SetAlphaMode(bool alphaTestOnly, float reference) override;
    // Blending and alpha testing alone are the two sides of one flag set by SetAlphaMode.
    bool IsBlendingEnabled() override { return !mbAlphaTestOnly; }
    float GetAlphaReference() override { return mAlphaReference; }
    void HideSystemCursor(bool hide) override;
    void SetModeFlag(bool flag) override { mbModeFlag = flag; }
    bool GetModeFlag() override { return mbModeFlag; }

    // cIKWWinMsgTarget: takes nothing.
    bool DoMessage(KWTickMessage*) override { return false; }

    // The start-up settings the cIKWGraphicSystem setters change, shared by every graphics
    // system of the program.
    static KWDisplayMode sRequestedMode;
    static bool sbStartWindowed;
    // Handed to the display surface when Init creates it; the command line option "flipping" can
    // turn it off.
    static bool sbPageFlip;
    static Uint8 sReservedByte;
    static Uint32 sReservedWord;
    static Uint32 sReservedWords[8];
    // The settings a program starts with.
    static void ResetStartSettings();

protected:
    // The screen bitmap of the start-up, or null when none can be made.
    virtual cKWRefPtr<cIKWDisplaySurface> _CreateDisplaySurface();
    // Words 1 to 4 of the display layout.
    void _SetLayoutMasks(const GDriverDisplayMode& mode);

    // Set by Init if it is still null, and used by Shutdown to take back the registrations.
    cKWFrameWork* mpFrameWork = nullptr;
    // 1 before the canvas first reported, 0 while its window exists, 2 after it was destroyed.
    Uint32 mCanvasState = 1;
    // While this is not 0, Update returns without painting or presenting.
    Sint32 mModalDepth = 0;
    // Takes part in every mode match: a driver mode counts only if its own full-screen flag
    // agrees. Init may change it in either direction while fitting the mode.
    bool mbFullScreen = false;
    // Can be cleared only before Init, through DisableDisplayBitmap.
    bool mbDisplayBitmapEnabled = true;
    // May be null even after a successful Init, so each use checks it.
    cKWRefPtr<cIKWDisplaySurface> mpDisplaySurface;
    cKWRefPtr<cIKWCanvas> mpCanvas;
    // Starts at (0, 0) and has the size of the requested mode after Init has fitted it.
    KWRect mDisplayRect;
    // Copied from the current driver mode for the presentation of bitmaps.
    bool mbDirectCopy = false;
    // Cleared together with mbDirectCopy whenever the driver is dropped, as both hold only for
    // that driver's mode.
    bool mbDirectStretch = false;

private:
    // Receives the canvas messages and tells the owner of the window's life.
    class cCanvasListener : public cIKWMessageTarget
    {
    public:
        explicit cCanvasListener(cKWGraphicSystem& system) : mSystem(system) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        // Counts on the graphics system, because the listener is a member and cannot be deleted
        // alone. A reference held on the listener therefore keeps the whole system alive.
        Uint32 AddRef() override { return mSystem.AddRef(); }
        Uint32 Release() override { return mSystem.Release(); }
        bool DoMessage(cIKWMessage* message) override;
        // Messages are ignored while the owner is null. The pointer is not counted, since the
        // owner is the object that contains the listener.
        void SetOwner(cIKWGraphicSystem* owner) { mpOwner = owner; }

    private:
        cKWGraphicSystem& mSystem;
        cIKWGraphicSystem* mpOwner = nullptr;
    };
    // Receives kPGLMessage_RestoreTextures.
    class cRestoreTexturesTarget : public cIKWMessageTarget
    {
    public:
        explicit cRestoreTexturesTarget(cKWGraphicSystem& system) : mSystem(system) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        // Forwarded for the same reason as in the canvas listener.
        Uint32 AddRef() override { return mSystem.AddRef(); }
        Uint32 Release() override { return mSystem.Release(); }
        bool DoMessage(cIKWMessage* message) override;

    private:
        cKWGraphicSystem& mSystem;
    };

    bool _SelectDriver();
    // Static, so that it can serve as a plain callback; the context carries the object.
    static void _AddDriverLine(const cPXString& key, const cPXString& value, void* context);
    void _AddDriver(const cPXString& value);
    // Needs mbFullScreen to be settled first, since it filters the modes, and leaves the layout
    // unchanged when it fails.
    bool _ChooseDisplayMode(const KWDisplayMode& requested, Uint32 classId);
    static Sint32 _DepthScore(Uint32 modeBits, Uint32 requestedBits);
    // The class-id test of HasMode and FindFallbackMode.
    bool _IsDriverUsable(Uint32 classId) const;
    // Whether the current driver lists the mode at the full-screen setting.
    bool _DriverHasMode(const KWDisplayMode& mode);
    static bool _DescriptionLines(cIKWGDriver* driver, cIKWString& name, cIKWString& version);
    void _CloseDrivers();

    // Set only at the very end of Init; Shutdown does nothing without it.
    bool mbInitialised = false;
    // Held while SetFullScreen changes the setting and the surface.
    cPXCriticalSection mLock;
    bool mbOption = false;
    // Raised by MarkScreenDirty and cleared by Update after the swap.
    bool mbPresentRequested = false;
    cKWFramePacer mPacer;
    Sint32 mCursorHideCount = 0;
    // Not counted: the bitmap must stay alive until another one, or null, is set.
    cIKWBitmap* mpCursorBitmap = nullptr;
    Uint16 mCursorWidth = 0;
    Uint16 mCursorHeight = 0;
    Uint16 mCursorHotX = 0;
    Uint16 mCursorHotY = 0;
    // The server the listener was added to, kept so that Shutdown removes it from the same one.
    cKWRefPtr<cIKWMessageServer> mpCanvasMessageServer;
    cCanvasListener mCanvasListener;
    cRestoreTexturesTarget mRestoreTexturesTarget;
    // Every opened driver by class id, one for each id. The map owns them and decides which
    // drivers are shut down.
    std::map<Uint32, cKWRefPtr<cIKWGDriver>> mDrivers;
    // 0 until SetDriverID or the selection sets it.
    Uint32 mDriverID = 0;
    cPXString mConfigPath;
    // The driver in use, normally also an entry of the map. SetDriver accepts others, and Init
    // adds such a driver if it was set beforehand.
    cKWRefPtr<cIKWGDriver> mpDriver;
    // Describes the pixels of the mode chosen at start-up; the masks are filled only for depths
    // other than 8.
    KWDisplayPixelLayout mLayout;
    // Mirrors the last state given to the platform. While it is false, Update draws the cursor
    // bitmap through the driver instead.
    bool mbSystemCursorShown = true;
    bool mbModeFlag = true;
    bool mbAlphaTestOnly = false;
    // Passed on with each bitmap drawn, together with the alpha test flag.
    float mAlphaReference = 0.0f;
};
