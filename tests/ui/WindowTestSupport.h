/*
 * Drives KWWin windows in tests and records, as lines of text, which handlers ran and in what
 * order. A cWindowWorld holds the manager, the log and the root; windows made through it share
 * that manager and log. A test delivers messages and compares the log, or hooks a handler or
 * filter to act in the middle of a delivery.
 */
#pragma once

// Base windows under a stand-in manager, with handlers that note what reached them.
#include "tests/ui/WinMgrStandIn.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinMsgFilter.h"

#include <functional>
#include <string>
#include <vector>

// The window's area on the screen.
inline KWRect ScreenAreaOf(cIKWWin* window)
{
    // The window's own origin maps to its top left on the screen: (10, 20) in a parent at (100,
    // 50) gives (110, 70), and a width of 20 puts the right edge at 130.
    Sint32 x = 0, y = 0;
    window->WindowToScreen(x, y);
    return {x, y, x + window->GetWidth(), y + window->GetHeight()};
}

// A window that notes its handler calls as "name:handler x y" and lets a test hook a handler.
class cNotingWin : public KWWin
{
public:
    cNotingWin(cIKWWinMgr* manager, std::vector<std::string>* log, const char* name)
        : KWWin(manager, manager ? manager->GetKeyboardState() : nullptr), mpLog(log), mName(name)
    {
    }

    bool Init() override
    {
        // Fails ahead of the base Init, so the base class has set nothing up when the caller sees
        // the failure.
        if (failInit)
            return false;
        return KWWin::Init();
    }
    bool Shutdown() override
    {
        // Asked before the base call, after which the window no longer counts as initialized; a
        // repeated shutdown thus adds no second line.
        if (IsInitialized())
            _Note("shutdown");
        return KWWin::Shutdown();
    }
    bool OnKeyDown(Uint32 key, Uint32) override
    {
        _Note("keydown " + std::to_string(key));
        return consume;
    }
    bool OnChar(Uint8 ch) override { return _Simple("char " + std::to_string(ch)); }
    bool OnKeyUp(Uint32 key, Uint32) override { return _Simple("keyup " + std::to_string(key)); }
    bool OnFocusLost(cIKWWin*) override { return _Simple("focuslost"); }
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override
    {
        return _Mouse("rdown", x, y, flags);
    }
    bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) override
    {
        return _Mouse("rup", x, y, flags);
    }
    bool OnCaptureChanged(cIKWWin*, cIKWWin*) override { return _Simple("capture"); }
    bool OnMouseLeave(cIKWWin*) override
    {
        _Note("leave");
        return false;
    }
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override
    {
        return _Mouse("ldown", x, y, flags);
    }
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override
    {
        return _Mouse("lup", x, y, flags);
    }
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override
    {
        return _Mouse("move", x, y, flags);
    }
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) override
    {
        _Note("wheel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(flags) +
              " " + std::to_string(delta));
        return consume;
    }
    bool OnNotification(Uint32 code, Uint32 sender) override
    {
        _Note("notify " + std::to_string(code) + " " + std::to_string(sender));
        return consume;
    }
    bool OnMouseEnter(cIKWWin*) override
    {
        _Note("enter");
        return false;
    }
    bool OnFocusGained(cIKWWin* previous) override
    {
        // Goes on to the base handler and returns its answer, so consume has no say here.
        _Note("focus");
        return KWWin::OnFocusGained(previous);
    }

    using KWWin::SetFlagsWord;

    // Runs inside a left button press, after the note, so a test can alter the tree during a
    // delivery.
    std::function<void()> onMouseDown;
    bool consume = true;
    bool failInit = false;

private:
    bool _Mouse(const char* what, Sint32 x, Sint32 y, Uint32 flags)
    {
        // Flags of 0 are left out: "w:ldown 1 1" against "w:ldown 1 1 4" for flags of 4.
        _Note(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y) +
              (flags ? " " + std::to_string(flags) : ""));
        if (onMouseDown && std::string(what) == "ldown")
            onMouseDown();
        return consume;
    }
    bool _Simple(const std::string& text)
    {
        _Note(text);
        return consume;
    }
    void _Note(const std::string& text)
    {
        if (mpLog)
            mpLog->push_back(mName + ":" + text);
    }

    // Not owned. It may be null, which drops the notes; otherwise it must outlive the window,
    // whose shutdown still writes to it.
    std::vector<std::string>* mpLog;
    std::string mName;
};

// A filter that notes the types it sees and consumes those it is told to.
class cNotingFilter final : public cIKWWinMsgFilter
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWWinMsgFilterIID)
            return false;
        *out = static_cast<cIKWWinMsgFilter*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refCount; }
    // Counts without ever deleting, so a filter can be a plain local whose refCount a test reads.
    Uint32 Release() override { return --refCount; }
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override
    {
        seen.push_back(msg.type);
        if (onFilter)
            onFilter(window);
        return msg.type == consumeType;
    }

    Uint32 refCount = 0;
    Uint32 consumeType = 0;
    std::vector<Uint32> seen;
    std::function<void(cIKWWin*)> onFilter;
};

// A stand-in manager and a root window of 800 x 600 at the origin.
class cWindowWorld
{
public:
    cWindowWorld()
    {
        root = Make("root", 0, 0, 800, 600);
        root->Init();
        manager.mainWindow = root.get();
    }
    ~cWindowWorld()
    {
        if (root)
            root->Shutdown();
    }

    cKWRefPtr<cNotingWin> Make(const char* name, Sint32 left, Sint32 top, Sint32 right,
                               Sint32 bottom)
    {
        cKWRefPtr<cNotingWin> window(new cNotingWin(&manager, &log, name));
        window->SetArea(left, top, right, bottom);
        return window;
    }
    // Made and added to the parent (in front of its siblings).
    cNotingWin* Add(cIKWWin* parent, const char* name, Sint32 left, Sint32 top, Sint32 right,
                    Sint32 bottom, Uint32 id = 0)
    {
        cKWRefPtr<cNotingWin> window = Make(name, left, top, right, bottom);
        window->SetID(id);
        parent->AddChild(window.get());
        // The local reference ends here, so the pointer holds only as long as the parent or
        // someone else keeps the window.
        return window.get();
    }

    cLocalWinMgr manager;
    std::vector<std::string> log;
    // Declared last and so released first, while the manager and the log it points to still exist.
    cKWRefPtr<cNotingWin> root;
};
