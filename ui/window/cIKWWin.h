#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKW2DDrawContext;
class cIKWBitmap;
class cIKWString;
class cIKWWinMgr;
class cIKWWinMsgFilter;
class cIPXWinKeyAccelerator;
class cKWKeyboardState;
struct KWWinMsg;

constexpr Uint32 kKWWinCID = 0xe2ba00ee;
constexpr Uint32 kKWWinIID = 0x22ba0121;

// Window flags.
constexpr Uint32 kKWWinFlagVisible = 0x1;
constexpr Uint32 kKWWinFlagEnabled = 0x2;
constexpr Uint32 kKWWinFlagAlphaBlend = 0x4;
constexpr Uint32 kKWWinFlagTransparentColor = 0x8;
constexpr Uint32 kKWWinFlagFade = 0x20;
constexpr Uint32 kKWWinFlagMoveable = 0x100;
constexpr Uint32 kKWWinFlagSizeable = 0x200;
constexpr Uint32 kKWWinFlagSortable = 0x800;
constexpr Uint32 kKWWinFlagModal = 0x1000;
constexpr Uint32 kKWWinFlagInitialized = 0x4000;
constexpr Uint32 kKWWinFlagAcceptFocus = 0x8000;
constexpr Uint32 kKWWinFlagPixelBuffer = 0x10000;
constexpr Uint32 kKWWinFlagPixelBufferTransparent = 0x20000;
constexpr Uint32 kKWWinFlagPixelBufferErase = 0x40000;
constexpr Uint32 kKWWinFlagMouseTransparent = 0x80000;
constexpr Uint32 kKWWinFlagPixelBufferVideo = 0x100000;
constexpr Uint32 kKWWinFlagIgnoreMouse = 0x200000;
constexpr Uint32 kKWWinFlagBufferDrawn = 0x400000;
constexpr Uint32 kKWWinFlagQueuedPass = 0x4000000;
constexpr Uint32 kKWWinFlagSeparatePass = 0x8000000;
// Visible, enabled, moveable, sortable and accepting the focus.
constexpr Uint32 kKWWinDefaultFlags = 0x8903;

class cIKWWin;

// Called for each child by EnumChildren with the child in the asked interface.
using KWWinEnumChildrenCallback = bool (*)(cIKWWin* parent, Uint32 childId, void* child,
                                           void* context);
// True when a must come before b.
using KWWinCompareCallback = bool (*)(cIKWWin* a, cIKWWin* b, void* context);
// Called for each attached object in ascending key order; false stops the walk.
using KWWinEnumAttachedCallback = bool (*)(cIKWWin* window, Uint32 key, cIKWUnknown* object,
                                           void* context);

// The base window as every window, the layout scripts and their readers reach it, in the base
// window's slot order. Areas are in the parent's coordinates (screen coordinates without parent);
// window pointers passed and answered carry no reference.
class cIKWWin : public cIKWUnknown
{
public:
    // True when the message was consumed.
    virtual bool DoWinMsg(const KWWinMsg& msg) = 0;
    // Both run once until the other has run; a second call does nothing and answers true.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    virtual cIKWWinMgr* GetWinMgr() = 0;
    virtual bool SetWinMgr(cIKWWinMgr* manager) = 0;
    virtual cKWKeyboardState* GetWinMgrContext() = 0;
    virtual bool SetWinMgrContext(cKWKeyboardState* context) = 0;

    virtual cIKWWin* GetRootWindow() = 0;
    virtual cIKWWin* GetParent() = 0;
    virtual bool SetParent(cIKWWin* parent) = 0;
    virtual Uint32 GetChildCount() = 0;
    // Parents the child, initialises it and puts it in front of the other children with a
    // reference; false for a child already held or one whose Init fails.
    virtual bool AddChild(cIKWWin* child) = 0;
    virtual bool RemoveChild(cIKWWin* child) = 0;
    // Hands the window to the manager, which destroys it once no message is being delivered.
    virtual bool DestroyWindow(cIKWWin* window) = 0;
    virtual bool DestroyChild(cIKWWin* child) = 0;
    virtual bool DestroyAllChildren() = 0;
    virtual bool HasChildWithID(Uint32 id) = 0;
    virtual bool IsChild(cIKWWin* window) = 0;
    virtual bool IsDescendantOf(cIKWWin* window) = 0;
    virtual bool IsAncestorOf(cIKWWin* window) = 0;
    // Ask the parent to raise or lower this window when it is sortable.
    virtual bool BringToFront() = 0;
    virtual bool SendToBack() = 0;
    virtual bool BringChildToFrontByID(Uint32 id) = 0;
    virtual bool BringChildToFront(cIKWWin* child) = 0;
    virtual bool SendChildToBack(cIKWWin* child) = 0;
    virtual bool MoveChildForward(cIKWWin* child) = 0;
    virtual bool MoveChildBackward(cIKWWin* child) = 0;
    virtual bool MoveRelativeTo(cIKWWin* sibling, bool inFront) = 0;
    virtual bool MoveChildRelativeTo(cIKWWin* child, cIKWWin* sibling, bool inFront) = 0;
    // Front to back; every child is visited, and the answer is true when every call was.
    virtual bool EnumChildren(Uint32 iid, KWWinEnumChildrenCallback callback, void* context) = 0;
    // Null compares ids; without sortAll the sortable children stay where they are.
    virtual bool SortChildren(KWWinCompareCallback compare, void* context, bool sortAll) = 0;
    virtual cIKWWin* GetChildByID(Uint32 id) = 0;
    // A descendant with the id wins over this window.
    virtual cIKWWin* FindWindowByID(Uint32 id) = 0;
    virtual bool GetChildByIDAs(Uint32 id, Uint32 iid, void** out) = 0;
    virtual bool FindWindowByIDAs(Uint32 id, Uint32 iid, void** out) = 0;
    // Points in screen coordinates.
    virtual cIKWWin* WindowFromScreenPoint(Sint32 x, Sint32 y) = 0;
    virtual cIKWWin* WindowFromPoint(Sint32 x, Sint32 y) = 0;
    virtual cIKWWin* MouseWindowFromPoint(Sint32 x, Sint32 y) = 0;

    virtual Sint32 GetWidth() = 0;
    virtual Sint32 GetHeight() = 0;
    virtual Sint32 GetLeft() = 0;
    virtual Sint32 GetTop() = 0;
    virtual Sint32 GetRight() = 0;
    virtual Sint32 GetBottom() = 0;
    virtual void GetArea(KWRect& out) = 0;
    virtual const KWRect* GetAreaRef() = 0;
    virtual void GetScreenArea(KWRect& out) = 0;
    virtual const KWRect* GetScreenAreaRef() = 0;
    virtual void SetWidth(Sint32 width) = 0;
    virtual void SetHeight(Sint32 height) = 0;
    // Keeps left and top.
    virtual void SetSize(Sint32 width, Sint32 height) = 0;
    virtual void SetAreaRect(const KWRect& area) = 0;
    virtual void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // Keep width and height.
    virtual void MoveTo(Sint32 x, Sint32 y) = 0;
    virtual void MoveBy(Sint32 dx, Sint32 dy) = 0;
    // Shifts r to lie inside this window's size with the margin; true when it fits.
    virtual bool FitRectInside(KWRect& r, Sint32 margin) = 0;
    virtual void ScreenToWindow(Sint32& x, Sint32& y) = 0;
    virtual void WindowToScreen(Sint32& x, Sint32& y) = 0;
    virtual bool MapPointToWindow(cIKWWin* other, Sint32& x, Sint32& y) = 0;
    // Right and bottom exclusive.
    virtual bool ContainsScreenPoint(Sint32 x, Sint32 y) = 0;

    virtual Uint32 GetID() = 0;
    virtual void SetID(Uint32 id) = 0;
    virtual Uint32 GetSerialNumber() = 0;
    virtual bool SetSerialNumber(Uint32 serial) = 0;
    // True when any bit of the mask is set.
    virtual bool GetFlag(Uint32 mask) = 0;
    // Answers the new flag word.
    virtual Uint32 SetFlag(Uint32 mask, bool on) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsEnabled() = 0;

    virtual cIKWString& GetCaption() = 0;
    virtual void SetCaption(const cIKWString& text) = 0;

    // Without a reference.
    virtual cIPXWinKeyAccelerator* GetKeyAccelerator() = 0;
    virtual void SetKeyAccelerator(cIPXWinKeyAccelerator* accelerator) = 0;
    virtual bool ProcessKeyAccelerator(const KWWinMsg& msg) = 0;

    // (y << 16) | (x & 0xffff).
    virtual Uint32 GetPosKey() = 0;
    virtual void SetPosKey(Uint32 key) = 0;
    virtual bool HasPosKey(Sint32 x, Sint32 y) = 0;
    virtual Uint32 MakePosKey(Sint32 x, Sint32 y) = 0;
    virtual cIKWWin* GetChildByPosKey(Sint32 x, Sint32 y) = 0;

    // The record comes in screen coordinates and leaves in those of the window that took it.
    virtual bool RouteMouseMsg(KWWinMsg& msg) = 0;

    virtual void SetNotifyTarget(cIKWWin* target) = 0;
    // The window that receives this window's notifications, without a reference.
    virtual cIKWWin* GetNotifyTarget() = 0;

    // Draws the window's own content.
    virtual bool OnDraw() = 0;
    // Draws the window and copies its pixel buffer onto the surface below.
    virtual bool Redraw() = 0;
    virtual void UpdateScreenArea() = 0;
    virtual void MarkDirty() = 0;
    // Marks this window and its ancestors up to the first drawn in a pass of its own.
    virtual void Invalidate() = 0;
    // Both without a reference; null while the window has no surface.
    virtual cIKW2DDrawContext* GetDrawContext() = 0;
    virtual cIKWBitmap* GetDrawSurface() = 0;
    virtual void UpdateDrawSurface() = 0;
    virtual void UpdateDrawSurfaceTree() = 0;
    virtual void UpdateSurfaceRect() = 0;
    virtual void UpdateSurfaceRectTree() = 0;
    // The window's rectangle inside the surface it draws on.
    virtual const KWRect* GetSurfaceRectRef() = 0;
    virtual bool EnablePixelBuffer(bool on) = 0;
    // Without a reference.
    virtual cIKWBitmap* GetPixelBuffer() = 0;

    // The fill colour is 0x00RRGGBB; native colours are pixel values of the display.
    virtual bool GetFillColor(Uint32& out) = 0;
    virtual Uint32 MapFillColor() = 0;
    virtual void GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue) = 0;
    virtual bool SetFillColorPacked(Uint32 rgb) = 0;
    virtual void SetFillColorNative(Uint32 pixel) = 0;
    virtual void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual Uint32 MapColor(Uint8 red, Uint8 green, Uint8 blue) = 0;
    virtual void SetFadeTimes(Sint32 fadeInMs, Sint32 fadeOutMs) = 0;
    virtual void GetFadeTimes(Sint32& fadeInMs, Sint32& fadeOutMs) = 0;
    virtual void SetTransparentColor(Uint32 color) = 0;
    virtual void GetTransparentColor(Uint32& out) = 0;

    // The object under the key with a reference added; false when the key has none.
    virtual bool GetAttachedObject(Uint32 key, cIKWUnknown** out) = 0;
    // Drops what the key held, then keeps the object with a reference (null only drops).
    virtual bool SetAttachedObject(Uint32 key, cIKWUnknown* object) = 0;
    virtual bool EnumAttachedObjects(KWWinEnumAttachedCallback callback, void* context) = 0;

    virtual bool AddMsgFilter(cIKWWinMsgFilter* filter) = 0;
    // A removal while the filters are being called waits for the window's next draw.
    virtual bool RemoveMsgFilter(cIKWWinMsgFilter* filter) = 0;

    virtual void SetSizePt(const KWPoint& size) = 0;
    virtual void CenterInRect(const KWRect& r) = 0;
    virtual void CenterInRectRef(const KWRect* r) = 0;
    // Window-local, right and bottom exclusive.
    virtual bool ContainsPoint(Sint32 x, Sint32 y) = 0;
    // In the parent's coordinates, right and bottom exclusive.
    virtual bool ContainsParentPoint(Sint32 x, Sint32 y) = 0;

    virtual bool Draw() = 0;
    // True also without a buffer.
    virtual bool BlitPixelBuffer() = 0;
    virtual void SetFillColorWord(Uint32 rgb) = 0;
    virtual Uint32 GetFillColorWord() = 0;
    virtual Uint32 MapColorValue(Uint32 rgb) = 0;
    // Answers 0xff000000 | rgb.
    virtual Uint32 UnmapColor(Uint32 pixel) = 0;

    // Handlers; true when the message was consumed. Mouse points are window-local.
    virtual bool OnChar(Uint8 ch) = 0;
    virtual bool OnKeyDown(Uint32 key, Uint32 flags) = 0;
    virtual bool OnKeyUp(Uint32 key, Uint32 flags) = 0;
    virtual bool OnFocusGained(cIKWWin* previous) = 0;
    virtual bool OnFocusLost(cIKWWin* next) = 0;
    virtual bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) = 0;
    virtual bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) = 0;
    virtual bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) = 0;
    virtual bool OnMouseUpR(Sint32 x, Sint32 y, Uint32 flags) = 0;
    virtual bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) = 0;
    virtual bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) = 0;
    virtual bool OnCaptureChanged(cIKWWin* oldCapture, cIKWWin* newCapture) = 0;
    virtual bool OnMouseEnter(cIKWWin* previous) = 0;
    virtual bool OnMouseLeave(cIKWWin* next) = 0;
    virtual bool OnNotification(Uint32 code, Uint32 senderID) = 0;

    // Delivered at once to a live target.
    virtual bool SendWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2,
                                  Uint32 word3) = 0;
    virtual bool SendWinMsg(cIKWWin* target, const KWWinMsg& msg) = 0;
    // Queued with the manager for its next pass.
    virtual bool PostWinMsgFields(cIKWWin* target, Uint32 type, Uint32 word1, Uint32 word2,
                                  Uint32 word3) = 0;
    virtual bool PostWinMsg(cIKWWin* target, const KWWinMsg& msg) = 0;

    // Window-local; false without a buffer holding pixels.
    virtual bool IsPointTransparent(Sint32 x, Sint32 y) = 0;
    // Both sizes below 1 only let the buffer go.
    virtual bool CreatePixelBuffer(Sint32 width, Sint32 height) = 0;
};
