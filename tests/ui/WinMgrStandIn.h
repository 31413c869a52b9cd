/*
 * Keeps a window manager's bookkeeping in plain public fields, so that a test can set the state
 * windows see and read back what they did to it. Windows enter the live set through
 * RegisterWindow, and IsWindow, which only compares pointers, guards the messages that changes of
 * focus, capture and hover send. A destruction asked for while depth is above zero goes to pending
 * and runs when the outermost delivery or dispatch ends. Posted messages and deferred draws are
 * only recorded; the test looks at them itself.
 */
#pragma once

// A window manager with only what the base window calls of it: registration and serial numbers,
// the live set, focus, capture and hover with their messages, destruction at once or after a
// delivery, the posted-message queue and the draw queue. The reference count is left to the
// class that embeds it.
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <utility>
#include <vector>

class cWinMgrStandIn : public cIKWWinMgr
{
public:
    cIKWWin* GetMainWindow() override { return mainWindow; }
    // Accepts windows only while the test has set drawing. Repeats are not filtered: a window
    // deferred twice stands in drawQueue twice.
    bool DeferDraw(cIKWWin* window) override
    {
        if (!window || !drawing)
            return false;
        drawQueue.push_back(window);
        return true;
    }
    bool DrawDeferred() override { return drawing; }
    // Stores the record without asking whether the window is registered, so null is kept too, and
    // unregistering a window leaves its entries here.
    void PostWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) override
    {
        posted.emplace_back(window, msg);
    }
    bool RegisterWindow(cIKWWin* window) override
    {
        // Refusing a second registration keeps each pointer in live once. IsWindow answers false
        // for null, so a null window would get past this test and be dereferenced below: callers
        // must pass a window.
        if (IsWindow(window))
            return false;
        // Zero means not numbered yet. A window that was unregistered and comes back keeps its
        // number, and nextSerial moves on only for new ones.
        if (window->GetSerialNumber() == 0)
            window->SetSerialNumber(nextSerial++);
        live.push_back(window);
        return true;
    }
    // Forgets the window without sending it anything. focusHome is left alone, since GetFocusHome
    // checks it against the live set when asked.
    bool UnregisterWindow(cIKWWin* window) override
    {
        std::erase(pending, window);
        if (focus == window)
            focus = nullptr;
        if (capture == window)
            capture = nullptr;
        if (hover == window)
            hover = nullptr;
        return std::erase(live, window) != 0;
    }
    // Drops capture, focus and hover when they are on the window or anywhere inside it, without
    // messages. It climbs the parent links, so it must run while they still stand.
    void WindowRemoved(cIKWWin* window) override
    {
        if (_WithinOrIs(capture, window))
            capture = nullptr;
        if (_WithinOrIs(focus, window))
        {
            cIKWWin* next = window->GetNotifyTarget();
            // The notify target gets the focus only when it is registered and not the leaving
            // window itself; otherwise main does, which may be null.
            focus = IsWindow(next) && next != window ? next : mainWindow;
        }
        if (_WithinOrIs(hover, window))
            hover = nullptr;
    }
    bool DestroyWindow(cIKWWin* window) override
    {
        if (!window)
            return false;
        // A handler further up the stack may still be running in this window, so the destruction
        // waits. Asking twice queues it once, and true means accepted, not done: destroyed is not
        // counted yet.
        if (depth > 0)
        {
            if (std::find(pending.begin(), pending.end(), window) == pending.end())
                pending.push_back(window);
            return true;
        }
        ++destroyed;
        // Has to come before the parent lets go, or a focus deep inside the window could no longer
        // be traced up to it.
        WindowRemoved(window);
        cIKWWin* parent = window->GetParent();
        // A registered parent ends its child itself; a window without one is shut down directly.
        if (parent && IsWindow(parent))
            parent->DestroyChild(window);
        else
            window->Shutdown();
        return true;
    }
    bool IsWindow(cIKWWin* window) override
    {
        return window && std::find(live.begin(), live.end(), window) != live.end();
    }
    cIKWWin* WindowFromPoint(Sint32 x, Sint32 y) override
    {
        return mainWindow ? mainWindow->WindowFromPoint(x, y) : nullptr;
    }
    bool SetHoverWindow(cIKWWin* window) override
    {
        if (window == hover)
            return true;
        cIKWWin* old = hover;
        // Changed before the messages go out, so a handler that asks for or changes the hover
        // works on the new state.
        hover = window;
        if (IsWindow(old))
            old->DoWinMsg({kKWWinMsgMouseLeave, _Word(IsWindow(window) ? window : nullptr)});
        // Checked only now because the leave handler may have unregistered the window.
        if (IsWindow(window))
            window->DoWinMsg({kKWWinMsgMouseEnter, _Word(old)});
        return true;
    }
    cIKWWin* GetCapture() override { return capture; }
    bool SetCapture(cIKWWin* window) override
    {
        // refuseCapture stops a window from taking the capture, but null still clears it.
        if (window && refuseCapture)
            return false;
        cIKWWin* old = capture;
        capture = window;
        // Old and new window get the same two words, the old one first, so each can tell whether
        // it lost or gained the capture. Setting the current holder again sends it the message
        // twice.
        if (IsWindow(old))
            old->DoWinMsg({kKWWinMsgCaptureChanged, _Word(old), _Word(window)});
        if (IsWindow(window))
            window->DoWinMsg({kKWWinMsgCaptureChanged, _Word(old), _Word(window)});
        return true;
    }
    bool ReleaseCapture(cIKWWin* window) override
    {
        // The null test matters when nothing is captured: null would otherwise equal capture and
        // count as a release.
        if (!window || window != capture)
            return false;
        capture = nullptr;
        ++captureReleases;
        return true;
    }
    cIKWWin* GetFocus() override { return focus; }
    cIKWWin* SetFocus(cIKWWin* window) override
    {
        // A refusal returns the old focus, so a caller learns of success by comparing the answer
        // with its window. Null passes and clears the focus.
        if (window && (!IsWindow(window) || !window->GetFlag(kKWWinFlagAcceptFocus)))
            return focus;
        if (window == focus)
            return focus;
        cIKWWin* old = focus;
        focus = window;
        if (IsWindow(old))
            old->DoWinMsg({kKWWinMsgKillFocus, _Word(window)});
        if (IsWindow(window))
            window->DoWinMsg({kKWWinMsgSetFocus, _Word(old)});
        // Reads the field again, since a handler above may have moved the focus once more.
        return focus;
    }
    cKWKeyboardState* GetKeyboardState() override
    {
        // Only kept and compared by the windows, never read.
        return reinterpret_cast<cKWKeyboardState*>(&contextToken);
    }

    // What the base window never calls.
    bool SetMainWindow(cIKWWin* window) override
    {
        mainWindow = window;
        return true;
    }
    bool QueryMainWindow(Uint32, void**) override { return false; }
    void DrawAll() override {}
    bool PostInputEvent(Uint32, std::uintptr_t, std::uintptr_t) override { return false; }
    bool PostMouseEvent(Uint32, Sint32, Sint32, Uint32) override { return false; }
    bool PostInputEventRaw(Uint32, std::uintptr_t, std::uintptr_t) override { return false; }
    bool SendWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                    std::uintptr_t word3) override
    {
        return SendWinMsgRecord(window, {type, word1, word2, word3});
    }
    // Delivers without raising depth, so a handler's DestroyWindow takes effect at once unless a
    // delivery is already open.
    bool SendWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) override
    {
        return IsWindow(window) && window->DoWinMsg(msg);
    }
    void PostWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                    std::uintptr_t word3) override
    {
        PostWinMsgRecord(window, {type, word1, word2, word3});
    }
    void ProcessPostedMessages() override {}
    bool HandleMouseInput(KWWinMsg&) override { return false; }
    bool HandleKeyInput(const KWWinMsg&) override { return false; }
    Uint32 CoalescePendingInput() override { return 0; }
    cIKWCanvas* GetCanvas() override { return nullptr; }
    void ShowCursor(bool) override {}
    cIKWCursorManager* GetCursorManager() override { return cursorManager; }
    void GetCursorPos(Sint32& x, Sint32& y) override { x = y = 0; }
    void GetCursorPosInWindow(cIKWWin*, Sint32& x, Sint32& y) override
    {
        x = cursorInWindow[0];
        y = cursorInWindow[1];
    }
    void SetCursorPos(Sint32, Sint32) override {}
    void AddInputFilter(cIKWWinMsgFilter*) override {}
    void RemoveInputFilter(cIKWWinMsgFilter*) override {}
    Sint32 DoModal(cIKWWin* window) override
    {
        modalRuns.push_back(window);
        return kKWModalResultFailed;
    }
    bool IsModalRunning() override { return false; }
    Sint32 GetModalDepth() override { return 0; }
    Sint32 MessageBox(const cIKWString&, const cIKWString&, Uint32) override { return -1; }
    bool Reserved45(Uint32, Uint32, Uint32) override { return false; }
    bool Reserved46(Uint32, Uint32, Uint32) override { return false; }
    bool Reserved47() override { return false; }
    void Reserved48(Uint32) override {}
    bool Reserved49() override { return false; }
    void Reserved50(Uint32) override {}
    bool Reserved51() override { return false; }
    void Reserved52(Uint32) override {}
    void Reserved53() override {}
    bool EndModal(cIKWWin* window, Sint32 result) override
    {
        endedModal.emplace_back(window, result);
        return true;
    }
    void InvalidateAllWindows() override {}
    bool DestroyWindowNow(cIKWWin* window) override { return DestroyWindow(window); }
    bool DestroyPendingWindows() override
    {
        _DestroyPending();
        return true;
    }
    bool IsDestroyPending(cIKWWin* window) override
    {
        return std::find(pending.begin(), pending.end(), window) != pending.end();
    }
    Sint32 BeginDispatch() override { return ++depth; }
    Sint32 EndDispatch() override
    {
        // Held at zero so that an unmatched end cannot make the next BeginDispatch return 0 and
        // let destructions run inside it. After two begins, the first end leaves 1 and pending
        // waits; the second gives 0 and empties it.
        depth = depth > 0 ? depth - 1 : 0;
        _DestroyPending();
        return depth;
    }
    bool FilterInput(const KWWinMsg&) override { return false; }
    void StoreModalResult(cIKWWin*, Sint32) override {}
    Sint32 RunModalLoop(cIKWWin*, cKWFrameWork*, Sint32 defaultResult, Sint32) override
    {
        return defaultResult;
    }
    void SetFocusHome(cIKWWin* window) override { focusHome = window; }
    // The home is stored unchecked and may outlive its window, so it is only compared with the
    // live set before it is handed out.
    cIKWWin* GetFocusHome() override { return IsWindow(focusHome) ? focusHome : nullptr; }
    // Only the notify target, as the base window's own tests expect of it.
    void PassFocusOn(cIKWWin* window) override
    {
        // Acts only when the window itself has the focus, not one inside it. SetFocus can still
        // refuse the target, and then the focus stays.
        cIKWWin* next = window->GetNotifyTarget();
        if (focus == window && IsWindow(next))
            SetFocus(next);
    }

    // Delivers the record the way the manager does: destructions asked for meanwhile wait for
    // the end.
    bool Deliver(cIKWWin* window, const KWWinMsg& msg)
    {
        ++depth;
        const bool taken = window->DoWinMsg(msg);
        // Lowered first, because _DestroyPending returns at once while depth is above zero. In
        // nested deliveries only the outermost one destroys.
        --depth;
        _DestroyPending();
        return taken;
    }
    // The same bracket around RouteMouseMsg; the record goes in by reference, so the routing may
    // change the caller's copy.
    bool DeliverMouse(cIKWWin* window, KWWinMsg& msg)
    {
        ++depth;
        const bool taken = window->RouteMouseMsg(msg);
        --depth;
        _DestroyPending();
        return taken;
    }

    cIKWWin* mainWindow = nullptr;
    cIKWWin* focusHome = nullptr;
    // Plain pointers without a reference: the test must keep the windows alive while they are
    // registered.
    std::vector<cIKWWin*> live;
    std::vector<cIKWWin*> pending;
    std::vector<std::pair<cIKWWin*, KWWinMsg>> posted;
    std::vector<std::pair<cIKWWin*, Sint32>> endedModal;
    std::vector<cIKWWin*> modalRuns;
    bool refuseCapture = false;
    cIKWCursorManager* cursorManager = nullptr;
    // Where GetCursorPosInWindow finds the mouse, for any window.
    Sint32 cursorInWindow[2] = {};
    std::vector<cIKWWin*> drawQueue;
    cIKWWin* focus = nullptr;
    cIKWWin* capture = nullptr;
    cIKWWin* hover = nullptr;
    Uint32 nextSerial = 1;
    // Deliveries and dispatches now open; destructions wait while it is above zero.
    int depth = 0;
    // Counts destructions carried out, not requests that still wait.
    int destroyed = 0;
    int captureReleases = 0;
    bool drawing = false;
    char contextToken = 0;

private:
    static std::uintptr_t _Word(cIKWWin* window)
    {
        return reinterpret_cast<std::uintptr_t>(window);
    }
    // Climbs from the held window to the root. A null held window, or a null window to look for,
    // gives false.
    bool _WithinOrIs(cIKWWin* held, cIKWWin* window)
    {
        for (cIKWWin* w = held; w; w = w->GetParent())
            if (w == window)
                return true;
        return false;
    }
    void _DestroyPending()
    {
        if (depth > 0)
            return;
        while (!pending.empty())
        {
            // Each window leaves the queue before it is destroyed, and the loop starts from the
            // front again, because a shutdown can add or remove entries and would break an
            // iterator.
            cIKWWin* window = pending.front();
            pending.erase(pending.begin());
            DestroyWindow(window);
        }
    }
};

// A stand-in that lives on the stack of a test.
class cLocalWinMgr final : public cWinMgrStandIn
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // An unknown interface leaves the output untouched. No reference is counted, since the
        // test's stack owns the object.
        if (iid != kKWUnknownIID && iid != kKWWinMgrIID)
            return false;
        *out = static_cast<cIKWWinMgr*>(this);
        return true;
    }
    // Fixed counts that never reach zero, so no holder's release can look like the last one.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
};
