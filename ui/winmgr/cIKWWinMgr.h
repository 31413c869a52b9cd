#pragma once

#include "util/cIKWUnknown.h"

#include <cstdint>

class cIKWCanvas;
class cIKWCursorManager;
class cIKWString;
class cIKWWin;
class cIKWWinMsgFilter;
class cKWFrameWork;
class cKWKeyboardState;
struct KWWinMsg;

constexpr Uint32 kKWWinMgrDefaultSysServiceID = 0xa417445e;
constexpr Uint32 kKWWinMgrIID = 0x000005a4;

// Sent on the tick message server around every modal run: {type, window id, window, depth}.
constexpr Uint32 kKWWinMsgModalBegin = 0x62ba7b42;
constexpr Uint32 kKWWinMsgModalEnd = 0x62ba7b43;

// What DoModal answers when the run could not start, and when the quit message ended it.
constexpr Sint32 kKWModalResultFailed = static_cast<Sint32>(0x80000000);
constexpr Sint32 kKWModalResultQuit = static_cast<Sint32>(0x80000001);

// The window manager service, in its slot order. Window pointers passed and answered carry no
// reference; the manager checks every pointer it keeps without one with IsWindow before use.
class cIKWWinMgr : public cIKWUnknown
{
public:
    // The main window, from which the manager draws and under which top windows are attached;
    // null before there is one.
    virtual cIKWWin* GetMainWindow() = 0;
    virtual bool SetMainWindow(cIKWWin* window) = 0;
    virtual bool QueryMainWindow(Uint32 iid, void** out) = 0;
    virtual void DrawAll() = 0;
    // Queued for later while a draw pass runs; false otherwise.
    virtual bool DeferDraw(cIKWWin* window) = 0;
    // Draws the queued windows until the queue is empty; false when no pass runs.
    virtual bool DrawDeferred() = 0;
    // Posts a synthetic platform input message that comes back through the canvas.
    virtual bool PostInputEvent(Uint32 type, std::uintptr_t flags, std::uintptr_t packedXY) = 0;
    virtual bool PostMouseEvent(Uint32 type, Sint32 x, Sint32 y, Uint32 flags) = 0;
    virtual bool PostInputEventRaw(Uint32 type, std::uintptr_t flags, std::uintptr_t packedXY) = 0;
    // Delivered at once to a registered window; false otherwise.
    virtual bool SendWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1,
                            std::uintptr_t word2, std::uintptr_t word3) = 0;
    virtual bool SendWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) = 0;
    // Queued under the manager's lock and delivered on its next pass; safe from any thread. A
    // null window is every registered window.
    virtual void PostWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1,
                            std::uintptr_t word2, std::uintptr_t word3) = 0;
    virtual void PostWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) = 0;
    virtual void ProcessPostedMessages() = 0;
    // Screen coordinates in; the record leaves in those of the window that took it.
    virtual bool HandleMouseInput(KWWinMsg& msg) = 0;
    virtual bool HandleKeyInput(const KWWinMsg& msg) = 0;
    virtual Uint32 CoalescePendingInput() = 0;
    // Numbers a window whose serial number is 0; false when it is registered already.
    virtual bool RegisterWindow(cIKWWin* window) = 0;
    virtual bool UnregisterWindow(cIKWWin* window) = 0;
    // The window is leaving: focus, capture and hover held by it or a descendant are dropped.
    virtual void WindowRemoved(cIKWWin* window) = 0;
    // At once outside message delivery; during one the window is destroyed when it ends.
    virtual bool DestroyWindow(cIKWWin* window) = 0;
    virtual bool IsWindow(cIKWWin* window) = 0;
    // The main window's window under the screen point.
    virtual cIKWWin* WindowFromPoint(Sint32 x, Sint32 y) = 0;
    virtual bool SetHoverWindow(cIKWWin* window) = 0;
    // Without a reference; null before the manager is bound to a canvas.
    virtual cIKWCanvas* GetCanvas() = 0;
    virtual cIKWWin* GetCapture() = 0;
    virtual bool SetCapture(cIKWWin* window) = 0;
    // Only for the capture window.
    virtual bool ReleaseCapture(cIKWWin* window) = 0;
    virtual void ShowCursor(bool show) = 0;
    // Without a reference; null when none could be made.
    virtual cIKWCursorManager* GetCursorManager() = 0;
    // The last mouse position, in canvas coordinates or in the window's.
    virtual void GetCursorPos(Sint32& x, Sint32& y) = 0;
    virtual void GetCursorPosInWindow(cIKWWin* window, Sint32& x, Sint32& y) = 0;
    virtual void SetCursorPos(Sint32 x, Sint32 y) = 0;
    virtual cIKWWin* GetFocus() = 0;
    // Answers the focus window afterwards.
    virtual cIKWWin* SetFocus(cIKWWin* window) = 0;
    // The record every new window keeps as its context.
    virtual cKWKeyboardState* GetKeyboardState() = 0;
    // Filters see key records before and after the windows do.
    virtual void AddInputFilter(cIKWWinMsgFilter* filter) = 0;
    virtual void RemoveInputFilter(cIKWWinMsgFilter* filter) = 0;
    // Runs the window modally; answers what EndModal gave, or kKWModalResultFailed or
    // kKWModalResultQuit.
    virtual Sint32 DoModal(cIKWWin* window) = 0;
    virtual bool IsModalRunning() = 0;
    virtual Sint32 GetModalDepth() = 0;
    // The modal message box's result; -1 when it cannot be set up.
    virtual Sint32 MessageBox(const cIKWString& text, const cIKWString& caption, Uint32 style) = 0;
    // Slots kept free in the table; they do nothing.
    virtual bool Reserved45(Uint32 a, Uint32 b, Uint32 c) = 0;
    virtual bool Reserved46(Uint32 a, Uint32 b, Uint32 c) = 0;
    virtual bool Reserved47() = 0;
    virtual void Reserved48(Uint32 a) = 0;
    virtual bool Reserved49() = 0;
    virtual void Reserved50(Uint32 a) = 0;
    virtual bool Reserved51() = 0;
    virtual void Reserved52(Uint32 a) = 0;
    virtual void Reserved53() = 0;
    virtual bool EndModal(cIKWWin* window, Sint32 result) = 0;
    virtual void InvalidateAllWindows() = 0;
    virtual bool DestroyWindowNow(cIKWWin* window) = 0;
    virtual bool DestroyPendingWindows() = 0;
    // The window or one of its ancestors waits for destruction.
    virtual bool IsDestroyPending(cIKWWin* window) = 0;
    // While the depth is above 0 destructions wait; both answer the new depth.
    virtual Sint32 BeginDispatch() = 0;
    virtual Sint32 EndDispatch() = 0;
    virtual bool FilterInput(const KWWinMsg& msg) = 0;
    // A result for a modal window whose loop is not the innermost.
    virtual void StoreModalResult(cIKWWin* key, Sint32 result) = 0;
    virtual Sint32 RunModalLoop(cIKWWin* key, cKWFrameWork* idle, Sint32 defaultResult,
                                Sint32 quitResult) = 0;
    // The window the keys go back to when the window that holds them is hidden, disabled,
    // destroyed or leaves the tree and its notify target cannot take them (the city view in a
    // city); null for none. Kept without a reference and forgotten when the window goes.
    virtual void SetFocusHome(cIKWWin* window) = 0;
    virtual cIKWWin* GetFocusHome() = 0;
    // The window can no longer hold the keys (it is hidden or disabled): the focus held by it or
    // a descendant goes on as when it leaves the tree.
    virtual void PassFocusOn(cIKWWin* window) = 0;
};
