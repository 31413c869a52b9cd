#pragma once

// A graphics driver class registered by id for the graphics system's tests: it lists the modes a
// test gives, makes a plain window of the platform layer for SetDisplayMode and records its
// calls. An object factory makes such drivers by class id and records the plug-in libraries it
// is asked to load; a fixture runs a framework with a message server and a file-system service
// whose program folder is a test folder.

#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCOMDirector.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWFrameWorkW32.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "gfx/platform/cIKWCanvasMessage.h"
#include "gfx/platform/cIKWDisplaySurface.h"
#include "gfx/platform/cIKWKeyboardMessage.h"
#include "gfx/platform/cIKWMouseMessage.h"
#include "gfx/platform/cKWCanvasW32.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "platform/PXMessagePump.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"
#include "resdb/cKWPixelFormat.h"
#include "tests/util/TestFolder.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr char kTestDriverWindowClass[] = "TestDriverWindow";

// A display mode of the test drivers: windowed unless said otherwise.
[[maybe_unused]] GDriverDisplayMode _Mode(Uint32 width, Uint32 height, Uint32 bits,
                                          bool fullScreen = false)
{
    GDriverDisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = bits;
    mode.fullScreen = fullScreen ? 1 : 0;
    mode.redMask = bits == 16 ? 0x0f00 : 0xff0000;
    return mode;
}

// What a test driver reports and what it was asked.
struct sTestDriverRecord
{
    std::vector<GDriverDisplayMode> modes;
    std::string info = "Kelvor 3D GDriver\nTest\n1.0\n";
    Uint32 openError = 0;
    // SetDisplayMode reports this error instead of making a window.
    Uint32 modeError = 0;
    int inits = 0;
    int shutdowns = 0;
    int presents = 0;
    int destroyed = 0;
    std::vector<Sint32> setModes;
    std::vector<Uint32> modeFlags;
};

// The driver's calls are the ones the graphics system and the canvas make; everything else is
// the OpenGL driver's and never reached.
class cTestDriver : public cKWGDriverOpenGL
{
public:
    cTestDriver(Uint32 classId, sTestDriverRecord& record) : mClassId(classId), mRecord(record) {}
    ~cTestDriver() override
    {
        _LeaveMode();
        ++mRecord.destroyed;
    }

    Uint32 GetDriverClassID() override { return mClassId; }
    const char* GetDriverInfo() override { return mRecord.info.c_str(); }
    void Init() override
    {
        ++mRecord.inits;
        mbOpen = true;
        mError = mRecord.openError;
    }
    void Shutdown() override
    {
        ++mRecord.shutdowns;
        _LeaveMode();
        mbOpen = false;
    }
    Uint32 GetError() override
    {
        const Uint32 error = mError;
        mError = 0;
        return error;
    }
    Uint32 GetDisplayModeCount() override
    {
        return mbOpen ? static_cast<Uint32>(mRecord.modes.size()) : 0;
    }
    void GetDisplayMode(Uint32 index, GDriverDisplayMode* out) override
    {
        if (index >= GetDisplayModeCount())
        {
            mError = kKWGDriverError_InvalidValue;
            return;
        }
        *out = mRecord.modes[index];
        out->index = index;
    }
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override
    {
        *out = mCurrent;
        out->index = mCurrentIndex;
    }
    void SetDisplayMode(Sint32 index, PXWindowProcedure procedure, bool show, Uint32 flag) override
    {
        mRecord.setModes.push_back(index);
        mRecord.modeFlags.push_back(flag);
        _LeaveMode();
        if (index < 0)
            return;
        if (mRecord.modeError != 0 || static_cast<Uint32>(index) >= GetDisplayModeCount())
        {
            mError = mRecord.modeError ? mRecord.modeError : kKWGDriverError_InvalidValue;
            return;
        }
        mCurrent = mRecord.modes[static_cast<Uint32>(index)];
        mCurrentIndex = static_cast<Uint32>(index);
        mProcedure = procedure;
        if (!PXIsWindowClassRegistered(kTestDriverWindowClass))
            PXRegisterWindowClass(kTestDriverWindowClass, _WindowProcedure);
        sPXWindowDesc desc;
        desc.className = kTestDriverWindowClass;
        desc.width = mCurrent.width;
        desc.height = mCurrent.height;
        desc.style = kPXWindowStyleFramed;
        sCreating = this;
        window = PXCreateWindow(desc);
        sCreating = nullptr;
        if (window && show)
            PXShowWindow(window);
    }
    void SwapBuffers() override { ++mRecord.presents; }

    sPXWindow* window = nullptr;

private:
    static std::intptr_t _WindowProcedure(sPXWindow* target, const sPXWindowMessage& message)
    {
        auto* driver =
            sCreating ? sCreating : static_cast<cTestDriver*>(PXGetWindowUserData(target));
        if (sCreating)
            PXSetWindowUserData(target, sCreating);
        return driver && driver->mProcedure ? driver->mProcedure(target, message)
                                            : PXDefaultWindowProcedure(target, message);
    }
    void _LeaveMode()
    {
        if (window)
            PXDestroyWindow(window);
        window = nullptr;
        mCurrentIndex = 0xffffffff;
    }

    static inline cTestDriver* sCreating = nullptr;
    const Uint32 mClassId;
    sTestDriverRecord& mRecord;
    bool mbOpen = false;
    Uint32 mError = 0;
    GDriverDisplayMode mCurrent;
    Uint32 mCurrentIndex = 0xffffffff;
    PXWindowProcedure mProcedure = nullptr;
};

// Makes the test drivers of the classes a test lists, and, through a second factory when one is
// given, every other class.
class cGraphicTestCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        created.push_back(classId);
        if (refused.count(classId))
            return false;
        const auto found = drivers.find(classId);
        if (found == drivers.end())
            return other && other->GetClassObject(classId, iid, out);
        cKWRefPtr<cTestDriver> driver(new cTestDriver(classId, found->second));
        if (!driver->QueryInterface(iid, out))
            return false;
        made[classId] = driver.get();
        return true;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString& path) override
    {
        libraries.push_back(path.ToChar());
        return true;
    }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    std::map<Uint32, sTestDriverRecord> drivers;
    std::map<Uint32, cTestDriver*> made;
    std::vector<Uint32> created;
    std::vector<std::string> libraries;
    cIKWCOMDirector* other = nullptr;
    // Classes that cannot be made.
    std::set<Uint32> refused;
};

// The program folder of the tests.
class cTestFileSystem : public cKWSystemService, public cIKWFileSystemService
{
public:
    cTestFileSystem() : cKWSystemService(kKWFileSystemServiceID, kKWFrameWorkServicePriority) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWFileSystemServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWFileSystemService*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool GetProgramDirectory(cIKWString& out) override
    {
        out.FromChar(folder.c_str());
        return true;
    }
    bool GetDataDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetPlugInDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetMediaProgramDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetMediaDataDirectory(cIKWString& out) override { return GetProgramDirectory(out); }

    std::string folder;
};

// A framework whose command line a test sets.
class cCommandLineFrameWork : public cKWFrameWork
{
public:
    cPXCommandLine* GetCommandLine() const override { return commandLine; }
    cPXCommandLine* commandLine = nullptr;
};

// A desktop of the test's size, listing whatever the drivers of the tests list.
class cGraphicTestDisplay : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = desktop;
        return true;
    }
    bool GetSettings(std::uint32_t, sPXDisplaySettings&) override { return false; }
    bool ChangeResolution(std::uint32_t, std::uint32_t) override { return true; }
    void RestoreResolution() override {}

    sPXDisplaySettings desktop{1024, 768, 32, 60};
};

// The screen bitmap as the graphics system sees it: a memory bitmap of the size it is made at,
// and a record of the calls.
class cTestDisplaySurface : public cIKWDisplaySurface
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWDisplaySurfaceIID)
            return false;
        *out = static_cast<cIKWDisplaySurface*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override
    {
        if (--mRefs != 0)
            return mRefs;
        delete this;
        return 0;
    }
    cIKWBitmap* GetBitmap() override { return bitmap.get(); }
    bool Create(Uint32 width, Uint32 height, bool pageFlip, const cKWPixelFormat& format) override
    {
        calls.push_back("create " + std::to_string(width) + "x" + std::to_string(height) +
                        (pageFlip ? " flip " : " ") + std::to_string(format.code));
        bitmap = new cKWBitmap;
        return bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8));
    }
    bool Reserved6() override
    {
        calls.emplace_back("reset");
        return true;
    }
    bool SetRect(const KWRect& rect) override
    {
        calls.push_back("rect " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                        std::to_string(rect.right) + " " + std::to_string(rect.bottom));
        return true;
    }
    bool Refresh() override
    {
        ++refreshes;
        return true;
    }
    cIKWBitmap* GetDrawBitmap() override { return bitmap.get(); }
    void Reserved20() override { calls.emplace_back("release"); }
    // The graphics system does not call these.
    bool Destroy() override { return true; }
    bool Invalidate() override { return true; }
    bool IsSurfaceCreated() const override { return bitmap != nullptr; }
    void GetRect(KWRect& out) const override { out = {}; }
    bool Lock(Uint32) override { return false; }
    bool Unlock(Uint32) override { return false; }
    void ToScreenRect(KWRect&) const override {}
    void ToScreenPoint(KWPoint&) const override {}

    cKWRefPtr<cKWBitmap> bitmap;
    std::vector<std::string> calls;
    int refreshes = 0;

private:
    Uint32 mRefs = 0;
};

// The platform's graphics system with the test's screen bitmap.
class cSurfaceGraphicSystem : public cKWGraphicSystemW32
{
public:
    cSurfaceGraphicSystem() : surface(new cTestDisplaySurface) {}

    using cKWGraphicSystem::mCanvasState;
    cKWRefPtr<cTestDisplaySurface> surface;
    bool makesSurface = true;

protected:
    cKWRefPtr<cIKWDisplaySurface> _CreateDisplaySurface() override
    {
        return makesSurface ? cKWRefPtr<cIKWDisplaySurface>(surface.get()) : nullptr;
    }
};

// A desktop of 1024 x 768 at 32 bits that lists 640 x 480 and its own size.
class cTwoSizeDisplay : public cGraphicTestDisplay
{
public:
    bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) override
    {
        static const sPXDisplaySettings offered[] = {{640, 480, 32, 60}, {1024, 768, 32, 60}};
        if (index >= 2)
            return false;
        out = offered[index];
        return true;
    }
};

// The program's own screen bitmap, which has no pixels and draws through the driver, instead of
// the test's memory bitmap.
class cScreenGraphicSystem : public cSurfaceGraphicSystem
{
protected:
    cKWRefPtr<cIKWDisplaySurface> _CreateDisplaySurface() override
    {
        return cKWGraphicSystem::_CreateDisplaySurface();
    }
};

// Whether each colour channel lies within the tolerance: drivers' colour paths may round apart.
inline bool ChannelsNear(Uint32 actual, Uint32 expected, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((actual >> shift) & 0xff) -
                     static_cast<int>((expected >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// Records the messages of one type as "canvas 4", "mouse 13 3 4 0x10 0", "key 5 65 0x0 1".
class cMessageLog : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        char text[96];
        cIKWCanvasMessage* canvas = nullptr;
        cIKWMouseMessage* mouse = nullptr;
        cIKWKeyboardMessage* key = nullptr;
        if (KWQuery(message, kKWIIDCanvasMessage, &canvas))
        {
            std::snprintf(text, sizeof text, "canvas %d", static_cast<int>(canvas->GetCode()));
            canvas->Release();
        }
        else if (KWQuery(message, kKWIIDMouseMessage, &mouse))
        {
            KWPoint point;
            mouse->GetPoint(&point);
            std::snprintf(text, sizeof text, "mouse %u %d %d 0x%x %d", mouse->GetCode(), point.x,
                          point.y, mouse->GetFlags(), mouse->GetDelta());
            mouse->Release();
        }
        else if (KWQuery(message, kKWIIDKeyboardMessage, &key))
        {
            std::snprintf(text, sizeof text, "key %u %d 0x%x %u", key->GetCode(), key->GetKey(),
                          key->GetFlags(), key->GetCount());
            key->Release();
        }
        else
            return true;
        entries.emplace_back(text);
        return true;
    }

    std::vector<std::string> entries;
};

class cGraphicSystemFixture : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(PXMessagePumpStart());
        cKWGraphicSystem::ResetStartSettings();
        PXSetDisplaySource(&display);
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        ASSERT_TRUE(frameWork.AddSystemService(messages));
        messages->Init();
        files = new cTestFileSystem;
        files->folder = Root();
        ASSERT_TRUE(frameWork.AddSystemService(files));
        for (Uint32 type : {kCanvasMessageType, kMouseMessageType, kKeyboardMessageType})
            messages->AddTarget(&log, type);
    }
    void TearDown() override
    {
        StopAll();
        for (Uint32 type : {kCanvasMessageType, kMouseMessageType, kKeyboardMessageType})
            messages->RemoveTarget(&log, type);
        frameWork.RemoveSystemService(files);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
        PXSetDisplaySource(nullptr);
        cKWGraphicSystem::ResetStartSettings();
        // Each test program's source has its own copy of the drivers' window procedure.
        PXUnregisterWindowClass(kTestDriverWindowClass);
        PXMessagePumpStop();
        cTestFolder::TearDown();
    }

    // Registers a graphics system (a new one unless the test made it) and a canvas with the
    // framework and starts the graphics system; the canvas waits for StartCanvas.
    bool StartSystem()
    {
        if (!system)
            system = new cSurfaceGraphicSystem;
        canvas = new cKWCanvasW32;
        EXPECT_TRUE(frameWork.AddSystemService(system.get()));
        EXPECT_TRUE(frameWork.AddSystemService(canvas.get()));
        return system->Init();
    }
    bool StartCanvas() { return canvas->Init(); }
    void StopAll()
    {
        if (canvas)
        {
            canvas->Shutdown();
            frameWork.RemoveSystemService(canvas.get());
            canvas.Reset();
        }
        if (system)
        {
            system->Shutdown();
            // A start that failed after joining them leaves the system on both.
            frameWork.RemoveIdleService(system.get());
            frameWork.RemoveHook(system.get());
            frameWork.RemoveSystemService(system.get());
            system.Reset();
        }
    }
    void* MainWindow()
    {
        cIKWFrameWorkW32* w32 = nullptr;
        if (!KWQuery(&frameWork, kKWIIDFrameWorkW32, &w32))
            return nullptr;
        void* window = w32->GetMainWindowHandle();
        w32->Release();
        return window;
    }
    // The window system's id of the canvas window, found by the title it is given.
    Uint32 CanvasWindowId(const char* title)
    {
        canvas->SetTitle(cPXString(title));
        for (Uint32 id = 1; id < 1000; ++id)
            if (SDL_Window* window = SDL_GetWindowFromID(id))
                if (std::strcmp(SDL_GetWindowTitle(window), title) == 0)
                    return id;
        return 0;
    }
    Uint32 LayoutDepth()
    {
        KWDisplayPixelLayout layout;
        system->GetDisplayPixelLayout(layout);
        return layout.flags & 0x3f;
    }

    // Writes "KWGraphic2.ini" into the program folder.
    void WriteConfig(const std::string& text) { WriteFile("KWGraphic2.ini", text); }
    // Delivers the messages waiting for the windows.
    static void Pump()
    {
        PXMessage message;
        while (PXPeekMessage(message))
            PXDispatchMessage(message);
    }
    // The log since the last call.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log.entries);
        return taken;
    }

    cGraphicTestDisplay display;
    cCommandLineFrameWork frameWork;
    cGraphicTestCOM com;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cTestFileSystem> files;
    cMessageLog log;
    cKWRefPtr<cSurfaceGraphicSystem> system;
    cKWRefPtr<cKWCanvasW32> canvas;
};

} // namespace
