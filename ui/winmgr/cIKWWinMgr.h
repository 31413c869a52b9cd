#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;
class cKWKeyboardState;
struct KWWinMsg;

constexpr Uint32 kKWWinMgrDefaultSysServiceID = 0xa417445e;
constexpr Uint32 kKWWinMgrIID = 0x000005a4;

// The window manager service. Declared with the operations called so far, in its slot order; the
// manager itself comes with the window toolkit. Window pointers carry no reference.
class cIKWWinMgr : public cIKWUnknown
{
public:
    // The main window, from which the manager draws and under which top windows are attached;
    // null before there is one.
    virtual cIKWWin* GetMainWindow() = 0;
    // Queued for later while a draw pass runs; false otherwise.
    virtual bool DeferDraw(cIKWWin* window) = 0;
    // Draws the queued windows until the queue is empty; false when no pass runs.
    virtual bool DrawDeferred() = 0;
    // Queued under the manager's lock and delivered on its next pass; safe from any thread.
    virtual void PostWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) = 0;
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
    virtual cIKWWin* GetCapture() = 0;
    virtual bool SetCapture(cIKWWin* window) = 0;
    // Only for the capture window.
    virtual bool ReleaseCapture(cIKWWin* window) = 0;
    virtual cIKWWin* GetFocus() = 0;
    // Answers the focus window afterwards.
    virtual cIKWWin* SetFocus(cIKWWin* window) = 0;
    // The record every new window keeps as its context.
    virtual cKWKeyboardState* GetKeyboardState() = 0;
};
