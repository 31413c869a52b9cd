#pragma once

// A framework with the layout module's classes, recording test windows of their own classes, a
// window manager with a main window and a started layout service, for the layout tests and the
// layout script fuzz target.
#include "app/cIKWLayoutResolver.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/window/KWWin.h"
#include "ui/layout/cIKWMarkupDocumentHandler.h"
#include "ui/layout/cIKWMarkupElementHandler.h"
#include "ui/layout/cIKWMarkupTagHandler.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutElement.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/layout/cKWWinLegacyElement.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "tests/ui/WinMgrStandIn.h"
#include "util/cPXString.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A markup handler that answers its three interfaces and counts its references; the events
// are left to the test's own class.
class cMarkupHandlerBase : public cIKWMarkupDocumentHandler,
                           public cIKWMarkupTagHandler,
                           public cIKWMarkupElementHandler
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kKWUnknownIID || iid == kKWMarkupDocumentHandlerIID)
            *out = static_cast<cIKWMarkupDocumentHandler*>(this);
        else if (iid == kKWMarkupTagHandlerIID)
            *out = static_cast<cIKWMarkupTagHandler*>(this);
        else if (iid == kKWMarkupElementHandlerIID)
            *out = static_cast<cIKWMarkupElementHandler*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return refCount > 0 ? --refCount : 0; }

    Uint32 refCount = 0;
};

// The test classes. TestLow and TestHigh share one interface; TestGone is registered but
// cannot be made.
constexpr Uint32 kTestWindowCID = 0x7e57a001;
constexpr Uint32 kTestWindowIID = 0x7e57a002;
constexpr Uint32 kTestGenCID = 0x7e57a003;
constexpr Uint32 kTestGenIID = 0x7e57a009;
constexpr Uint32 kTestLowCID = 0x7e57a004;
constexpr Uint32 kTestHighCID = 0x7e57a005;
constexpr Uint32 kTestSharedIID = 0x7e57a006;
constexpr Uint32 kTestGoneCID = 0x7e57a007;
constexpr Uint32 kTestGoneIID = 0x7e57a008;

// What the test windows and their reader saw, in order, as short lines such as "init 0x10".
inline std::vector<std::string>& LayoutLog()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string LayoutHex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return text;
}

inline std::string LayoutRect(const KWRect& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

inline void LayoutNote(const std::string& line)
{
    LayoutLog().push_back(line);
}

// A resource source that counts its references and is not deleted by them; what it answers is
// its subclass's.
class cTestResolverBase : public cIKWLayoutResolver
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWLayoutResolverIID)
            return false;
        *out = static_cast<cIKWLayoutResolver*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return refCount > 0 ? --refCount : 0; }

    Uint32 refCount = 0;
};

// A window that logs its life and keeps the records sent to it.
class cTestWindow : public KWWin
{
public:
    explicit cTestWindow(Uint32 madeAs = kTestWindowCID) : mMadeAs(madeAs) {}

    template <Uint32 kClassID>
    static cIKWUnknown* Create()
    {
        return static_cast<cIKWWin*>(new cTestWindow(kClassID));
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kTestWindowIID)
            return KWWin::QueryInterface(iid, out);
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        messages.push_back(msg);
        return KWWin::DoWinMsg(msg);
    }
    bool Init() override
    {
        if (!GetFlag(kKWWinFlagInitialized))
            LayoutNote("init " + LayoutHex(GetID()) +
                       (GetFlag(kKWWinFlagVisible) ? " visible" : " hidden") +
                       (GetFlag(kKWWinFlagEnabled) ? " enabled" : " disabled"));
        return KWWin::Init();
    }
    bool AddChild(cIKWWin* child) override
    {
        LayoutNote("add " + LayoutHex(child ? child->GetID() : 0) + " to " + LayoutHex(GetID()));
        return KWWin::AddChild(child);
    }
    bool BringToFront() override
    {
        LayoutNote("front " + LayoutHex(GetID()));
        return KWWin::BringToFront();
    }
    bool OnKeyDown(Uint32 key, Uint32 flags) override
    {
        LayoutNote("keydown " + LayoutHex(key) + " " + LayoutHex(flags));
        return true;
    }

    Uint32 MadeAs() const { return mMadeAs; }

    std::vector<KWWinMsg> messages;

private:
    Uint32 mMadeAs;
};

// A test window that also answers one interface of a control.
template <class tInterface, Uint32 kIID>
class cTestControlWindow : public cTestWindow, public tInterface
{
public:
    explicit cTestControlWindow(Uint32 madeAs) : cTestWindow(madeAs) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kIID)
            return cTestWindow::QueryInterface(iid, out);
        *out = static_cast<tInterface*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cTestWindow::AddRef(); }
    Uint32 Release() override { return cTestWindow::Release(); }
};

// A generic window: it keeps its flags (0x15 when new), blit type (2), image, user data,
// gutters (4, 4) and handler, and notes the calls the readers make. Its bars are kept by id,
// one each.
class cTestGenWindow final : public cTestControlWindow<cIKWWinGen, kKWWinGenIID>
{
public:
    explicit cTestGenWindow(Uint32 madeAs) : cTestControlWindow(madeAs) {}
    template <Uint32 kClassID>
    static cIKWUnknown* Create()
    {
        return static_cast<cIKWWin*>(new cTestGenWindow(kClassID));
    }

    cIKWWin* GetWindow() override { return this; }
    bool GetGenFlag(Uint32 mask) override { return (genFlags & mask) != 0; }
    bool SetGenFlag(Uint32 mask, bool on) override
    {
        LayoutNote("SetGenFlag " + LayoutHex(mask) + (on ? " 1" : " 0"));
        genFlags = on ? genFlags | mask : genFlags & ~mask;
        return true;
    }
    bool SetMsgHandler(cIKWWinGenHandler* handler) override
    {
        LayoutNote("handler " + LayoutHex(GetID()) +
                   (GetFlag(kKWWinFlagInitialized) ? " live" : ""));
        this->handler = handler;
        return true;
    }
    bool SetImageAndBltType(Uint32 type, cIKWBitmap* held) override
    {
        LayoutNote("SetImageAndBltType " + std::to_string(type));
        bltType = type;
        image = held;
        return true;
    }
    bool GetImageAndBltType(Uint32& type, cIKWBitmap*& held) override
    {
        type = bltType;
        held = image.get();
        return true;
    }
    bool SetUserData(Uint32 value) override
    {
        LayoutNote("SetUserData " + LayoutHex(value));
        userData = value;
        return true;
    }
    Uint32 GetUserData() override { return userData; }
    bool SetGutters(Uint8 x, Uint8 y) override
    {
        LayoutNote("SetGutters " + std::to_string(x) + " " + std::to_string(y));
        gutters[0] = x;
        gutters[1] = y;
        return true;
    }
    bool GetGutters(Uint32& x, Uint32& y) override
    {
        x = gutters[0];
        y = gutters[1];
        return true;
    }
    bool AddFlatRect(Uint32 id, Uint8 style, Uint8 edges, const KWRect& area) override
    {
        LayoutNote("AddFlatRect " + LayoutHex(id) + " " + std::to_string(style) + " " +
                   std::to_string(edges) + " " + LayoutRect(area));
        return bars.emplace(id, area).second;
    }
    bool AddDivider(Uint32 id, Sint32 y) override
    {
        LayoutNote("AddDivider " + LayoutHex(id) + " " + std::to_string(y));
        return bars.emplace(id, KWRect{0, y, 0, y + 8}).second;
    }

    // What the layout scripts never reach.
    Uint32 GetClassID() override { return kKWWinGenCID; }
    cIKWWinGenHandler* GetMsgHandler() override { return handler.get(); }
    bool QueryMsgHandler(Uint32, void**) override { return false; }
    bool GetClientRect(KWRect&) override { return false; }
    bool SetClientRect(const KWRect&) override { return false; }
    bool SetImage(cIKWBitmap*) override { return false; }
    bool GetImage(cIKWBitmap** out) override
    {
        *out = nullptr;
        return true;
    }
    bool SetBltType(Uint32) override { return false; }
    bool GetBltType(Uint32& type) override
    {
        type = bltType;
        return true;
    }
    bool SetNamedObject(Uint32, cIKWUnknown*) override { return false; }
    bool SetUserDataAt(Uint32, Uint32) override { return false; }
    bool QueryNamedObject(Uint32, Uint32, void**) override { return false; }
    bool GetUserDataAt(Uint32, Uint32&) override { return false; }
    bool RemoveNamedObject(Uint32) override { return false; }
    bool SetGuttersAlias(Uint8 x, Uint8 y) override { return SetGutters(x, y); }
    bool GetGutterRect(Uint32&, Uint32&, Uint32&, Uint32&) override { return false; }
    bool DestroyChildByID(Uint32) override { return false; }

    Uint32 genFlags = 0x15;
    Uint32 bltType = 2;
    cKWRefPtr<cIKWBitmap> image;
    Uint32 userData = 0;
    Uint8 gutters[2] = {4, 4};
    std::map<Uint32, KWRect> bars;
    cKWRefPtr<cIKWWinGenHandler> handler;
};

// A handler that only counts.
class cTestGenHandler final : public cIKWWinGenHandler
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWWinGenHandler*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return refCount > 0 ? --refCount : 0; }
    bool HandleMsg(cIKWWinGen*, KWWinMsg*) override { return false; }
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    Uint32 refCount = 0;
};

// Run by the test classes' reader in its first pass, when set.
inline std::function<void(cIKWWin*)>& LayoutReadHook()
{
    static std::function<void(cIKWWin*)> hook;
    return hook;
}

// The test classes' reader: which pass reached the record of which id, and whether its window
// was live then.
inline void ReadTestWindow(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    Uint32 id = 0;
    GetAttrUint32(attributes, kKWWinAttrID, id);
    LayoutNote(std::string(firstPass ? "read1 " : "read2 ") + LayoutHex(id) +
               (window->GetFlag(kKWWinFlagInitialized) ? " live" : ""));
    if (firstPass && LayoutReadHook())
        LayoutReadHook()(window);
}

// The ids of the window's children, front first, each followed by its own in brackets:
// "0x2 0x1(0x4 0x3)".
inline std::string LayoutTree(cIKWWin* window)
{
    std::string text;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32 id, void* child, void* context)
        {
            std::string& out = *static_cast<std::string*>(context);
            out += (out.empty() ? "" : " ") + LayoutHex(id);
            const std::string below = LayoutTree(static_cast<cIKWWin*>(child));
            if (!below.empty())
                out += "(" + below + ")";
            return true;
        },
        &text);
    return text;
}

// The test classes' words, into the global window symbol table.
inline void RegisterTestWindowClasses(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "TestWin", kTestWindowCID, kTestWindowIID, ReadTestWindow, nullptr,
                       0);
    KWWinRegisterClass(table, "TestGen", kTestGenCID, kTestGenIID, ReadTestWindow, nullptr, 0);
    // Registered high first: the class map still offers the lower id first.
    KWWinRegisterClass(table, "TestHigh", kTestHighCID, kTestSharedIID, ReadTestWindow, nullptr, 0);
    KWWinRegisterClass(table, "TestLow", kTestLowCID, kTestSharedIID, ReadTestWindow, nullptr, 0);
    KWWinRegisterClass(table, "TestGone", kTestGoneCID, kTestGoneIID, ReadTestWindow, nullptr, 0);
}

inline cKWCOMDirector& TestWindowDirector()
{
    static cKWCOMDirector director;
    static const bool registered =
        director.RegisterClass(kTestWindowCID, cTestWindow::Create<kTestWindowCID>) &&
        director.RegisterClass(kTestGenCID, cTestGenWindow::Create<kTestGenCID>) &&
        director.RegisterClass(kTestLowCID, cTestWindow::Create<kTestLowCID>) &&
        director.RegisterClass(kTestHighCID, cTestWindow::Create<kTestHighCID>);
    static_cast<void>(registered);
    return director;
}

// A window manager service with a main window of the given size.
class cTestWinMgr final : public cKWSystemService, public cWinMgrStandIn
{
public:
    cTestWinMgr() : cKWSystemService(kKWWinMgrDefaultSysServiceID, 1250000)
    {
        root->SetWinMgr(this);
        RegisterWindow(root.get());
        root->SetArea(0, 0, 1024, 768);
        root->Init();
        mainWindow = root.get();
    }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinMgrIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinMgr*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    cIKWWin* GetMainWindow() override { return withRoot ? root.get() : nullptr; }
    cIKWWin* WindowFromPoint(Sint32 x, Sint32 y) override
    {
        return withRoot ? root->WindowFromPoint(x, y) : nullptr;
    }

    cKWRefPtr<cTestWindow> root{new cTestWindow()};
    bool withRoot = true;
};

// The framework, its object factory with the layout, markup and test classes, the window
// manager and the layout service, current for the object's lifetime. An element held here keeps
// the global window symbol table, with the test classes' words, alive meanwhile.
class cLayoutWorld
{
public:
    cLayoutWorld()
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        KWGetCOMDirector()->AddDirector(KWGetMarkupCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetWinLayoutCOMDirector());
        KWGetCOMDirector()->AddDirector(&TestWindowDirector());
        frameWork.AddSystemService(windows.get());
        frameWork.AddSystemService(service.get());
        service->Init();
        anchor = new cKWWinLegacyElement();
        if (cIKWMarkupSymbolTable* table = anchor->GetSymbolTable())
            RegisterTestWindowClasses(*table);
        LayoutLog().clear();
    }
    ~cLayoutWorld()
    {
        LayoutReadHook() = nullptr;
        anchor.Reset();
        service->Shutdown();
        frameWork.RemoveSystemService(service.get());
        frameWork.RemoveSystemService(windows.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }
    cLayoutWorld(const cLayoutWorld&) = delete;
    cLayoutWorld& operator=(const cLayoutWorld&) = delete;

    // The document of a script text, with one reference.
    cKWRefPtr<cIKWWinLayoutDocument> Parse(const char* text)
    {
        cKWRefPtr<cIKWWinLayoutDocument> document;
        document.Attach(service->ParseLayoutText(cPXString(text)));
        return document;
    }

    cKWFrameWork frameWork;
    cKWCOM com;
    cKWRefPtr<cTestWinMgr> windows{new cTestWinMgr()};
    cKWRefPtr<cKWWinLayoutService> service{new cKWWinLayoutService()};
    cKWRefPtr<cIKWWinLayoutElement> anchor;
};
