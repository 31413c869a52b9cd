#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWString;
struct KWWinMsg;

constexpr Uint32 kKWWinCID = 0xe2ba00ee;
constexpr Uint32 kKWWinIID = 0x22ba0121;

// Window flags.
constexpr Uint32 kKWWinFlagVisible = 0x1;
constexpr Uint32 kKWWinFlagEnabled = 0x2;
constexpr Uint32 kKWWinFlagAlphaBlend = 0x4;
constexpr Uint32 kKWWinFlagMoveable = 0x100;
constexpr Uint32 kKWWinFlagSizeable = 0x200;
constexpr Uint32 kKWWinFlagSortable = 0x800;
constexpr Uint32 kKWWinFlagInitialized = 0x4000;
constexpr Uint32 kKWWinFlagAcceptFocus = 0x8000;
constexpr Uint32 kKWWinFlagPixelBuffer = 0x10000;
constexpr Uint32 kKWWinFlagPixelBufferTransparent = 0x20000;
constexpr Uint32 kKWWinFlagPixelBufferErase = 0x40000;
constexpr Uint32 kKWWinFlagMouseTransparent = 0x80000;
constexpr Uint32 kKWWinFlagPixelBufferVideo = 0x100000;
constexpr Uint32 kKWWinFlagIgnoreMouse = 0x200000;

class cIKWWin;

// Called for each child by EnumChildren with the child in the asked interface.
using KWWinEnumChildrenCallback = bool (*)(cIKWWin* parent, Uint32 childId, void* child,
                                           void* context);

// The base window as the window tree, the layout scripts and their readers reach it. Declared
// with the operations called so far, in the base window's slot order; the window itself comes
// with the window toolkit. Areas are in the parent's coordinates.
class cIKWWin : public cIKWUnknown
{
public:
    // True when the message was consumed.
    virtual bool DoWinMsg(const KWWinMsg& msg) = 0;
    // Both run once until the other has run; a second call does nothing and answers true.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // Without a reference.
    virtual cIKWWin* GetParent() = 0;
    virtual bool SetParent(cIKWWin* parent) = 0;
    // Parents the child, initialises it and puts it in front of the other children with a
    // reference; false for a child already held or one whose Init fails.
    virtual bool AddChild(cIKWWin* child) = 0;
    virtual bool RemoveChild(cIKWWin* child) = 0;
    // Asks the parent to raise this window to the front when it is sortable.
    virtual bool BringToFront() = 0;
    virtual bool BringChildToFront(cIKWWin* child) = 0;
    // Front to back; every child is visited, and the answer is true when every call was.
    virtual bool EnumChildren(Uint32 iid, KWWinEnumChildrenCallback callback, void* context) = 0;

    virtual Sint32 GetWidth() = 0;
    virtual Sint32 GetHeight() = 0;
    virtual Sint32 GetLeft() = 0;
    virtual Sint32 GetTop() = 0;
    virtual Sint32 GetRight() = 0;
    virtual Sint32 GetBottom() = 0;
    virtual void GetArea(KWRect& out) = 0;
    // Keeps left and top.
    virtual void SetSize(Sint32 width, Sint32 height) = 0;
    virtual void SetAreaRect(const KWRect& area) = 0;
    virtual void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // Keeps width and height.
    virtual void MoveTo(Sint32 x, Sint32 y) = 0;

    virtual Uint32 GetID() = 0;
    virtual void SetID(Uint32 id) = 0;
    // True when any bit of the mask is set.
    virtual bool GetFlag(Uint32 mask) = 0;
    // Answers the new flag word.
    virtual Uint32 SetFlag(Uint32 mask, bool on) = 0;

    virtual cIKWString& GetCaption() = 0;
    virtual void SetCaption(const cIKWString& text) = 0;

    // The window that receives this window's notifications, without a reference.
    virtual cIKWWin* GetNotifyTarget() = 0;

    // The fill colour's components.
    virtual void GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue) = 0;
    virtual void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) = 0;

    // The object under the key with a reference added; false when the key has none.
    virtual bool GetAttachedObject(Uint32 key, cIKWUnknown** out) = 0;
    // Drops what the key held, then keeps the object with a reference (null only drops).
    virtual bool SetAttachedObject(Uint32 key, cIKWUnknown* object) = 0;

    // Key handlers; true when the key was consumed.
    virtual bool OnKeyDown(Uint32 key, Uint32 flags) = 0;
    virtual bool OnKeyUp(Uint32 key, Uint32 flags) = 0;
};
