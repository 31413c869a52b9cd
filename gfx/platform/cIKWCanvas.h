#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWString;
class cKWVariant;
struct sPXWindow;

constexpr Uint32 kKWCanvas_SystemServiceID = 0xa3460deb;
constexpr Uint32 kKWCanvasIID = 0x66b217a1;

// Kinds of input for IsInputEnabled and EnableInput.
constexpr Uint32 kKWCanvasInputKeyboard = 0x1;
constexpr Uint32 kKWCanvasInputMouse = 0x2;

// The program's one window. The current graphics driver makes it in the display mode of the
// canvas's size; the canvas reports its life as canvas messages and turns its input into mouse
// and keyboard messages. Width and height are right - left and bottom - top of its rectangle.
class cIKWCanvas : public cIKWUnknown
{
public:
    virtual bool Open(Uint32 unused, Uint32 width, Uint32 height) = 0;
    // True when already open; otherwise whether the window could be made (the canvas counts as
    // open either way).
    virtual bool OpenRect(const KWRect* rect) = 0;
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    // Gives the window up for a display change, and makes it again at the graphics system's
    // display rectangle.
    virtual bool Suspend() = 0;
    virtual bool Resume() = 0;
    virtual void SetRect(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    virtual void GetRect(KWRect* out) = 0;
    virtual void ShowAndFocus() = 0;
    virtual void Show() = 0;
    // An empty text leaves the window's title as it is.
    virtual void SetTitle(const cIKWString& text) = 0;
    virtual void Invalidate() = 0;
    // Asks the window manager to draw now.
    virtual void RequestPaint() = 0;
    // The last mouse position seen, in client coordinates.
    virtual Sint32 GetMouseX() = 0;
    virtual Sint32 GetMouseY() = 0;
    // Drops the waiting keyboard messages of keys that were pressed and released; answers how
    // many were dropped.
    virtual Uint32 FlushKeyboardInput() = 0;
    // An array of at least three 32-bit values: message, first and second word.
    virtual bool PostWindowMessage(cKWVariant* message) = 0;
    virtual sPXWindow** GetWindowHandleAddress() = 0;
    virtual void Destroy() = 0;
    // Centres the window on the desktop's work area, unless the screen is full.
    virtual void CenterWindow(Uint32 unused) = 0;
    virtual Sint32 GetWidth() = 0;
    virtual Sint32 GetHeight() = 0;
    virtual Sint32 GetLeft() = 0;
    virtual Sint32 GetTop() = 0;
    virtual Sint32 GetRight() = 0;
    virtual Sint32 GetBottom() = 0;
    virtual bool IsInputEnabled(Uint32 kind) = 0;
    // Disabling and enabling nest per kind.
    virtual void EnableInput(Uint32 kinds, bool enable) = 0;
};
