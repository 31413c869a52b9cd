#pragma once

#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

// Waits for ui/window/: the base window KWWin takes this class's place as the base of the
// layout's own windows.
// A window that keeps its tree, area, flags, id, caption, fill colour and attached objects and
// draws nothing. Children are held front first, one reference each.
class KWWinPlain : public cIKWWin
{
public:
    KWWinPlain() = default;
    KWWinPlain(const KWWinPlain&) = delete;
    KWWinPlain& operator=(const KWWinPlain&) = delete;

    // Ids 1 and kKWWinIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // Destroys the window when the count would fall below 1.
    Uint32 Release() override;

    // Key records go to the key handlers; every other record answers false.
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    // Destroys every child and drops the attached objects.
    bool Shutdown() override;

    cIKWWin* GetParent() override { return mpParent; }
    bool SetParent(cIKWWin* parent) override;
    bool AddChild(cIKWWin* child) override;
    bool RemoveChild(cIKWWin* child) override;
    bool BringToFront() override;
    bool BringChildToFront(cIKWWin* child) override;
    bool EnumChildren(Uint32 iid, KWWinEnumChildrenCallback callback, void* context) override;

    Sint32 GetWidth() override { return _Clamped(Sint64(mArea.right) - mArea.left); }
    Sint32 GetHeight() override { return _Clamped(Sint64(mArea.bottom) - mArea.top); }
    Sint32 GetLeft() override { return mArea.left; }
    Sint32 GetTop() override { return mArea.top; }
    Sint32 GetRight() override { return mArea.right; }
    Sint32 GetBottom() override { return mArea.bottom; }
    void GetArea(KWRect& out) override { out = mArea; }
    void SetSize(Sint32 width, Sint32 height) override;
    void SetAreaRect(const KWRect& area) override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void MoveTo(Sint32 x, Sint32 y) override;

    Uint32 GetID() override { return mID; }
    void SetID(Uint32 id) override { mID = id; }
    bool GetFlag(Uint32 mask) override { return (mFlags & mask) != 0; }
    Uint32 SetFlag(Uint32 mask, bool on) override;

    cIKWString& GetCaption() override { return mCaption; }
    void SetCaption(const cIKWString& text) override { mCaption.Copy(text); }

    cIKWWin* GetNotifyTarget() override { return mpNotifyTarget; }

    void GetFillColorRGB(Uint8& red, Uint8& green, Uint8& blue) override;
    void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) override;

    bool GetAttachedObject(Uint32 key, cIKWUnknown** out) override;
    bool SetAttachedObject(Uint32 key, cIKWUnknown* object) override;

    bool OnKeyDown(Uint32, Uint32) override { return false; }
    bool OnKeyUp(Uint32, Uint32) override { return false; }

protected:
    ~KWWinPlain() override;

    // The children, front first.
    const std::vector<cKWRefPtr<cIKWWin>>& Children() const { return mChildren; }

private:
    // Each child is shut down and let go.
    void _DestroyAllChildren();
    // Sizes and edges are worked out in 64 bits and kept within 32, whatever a script gave.
    static Sint32 _Clamped(Sint64 value);

    Uint32 mRefCount = 0;
    Uint32 mID = 0;
    std::vector<cKWRefPtr<cIKWWin>> mChildren;
    cIKWWin* mpParent = nullptr;
    cIKWWin* mpNotifyTarget = nullptr;
    cPXString mCaption;
    std::map<Uint32, cKWRefPtr<cIKWUnknown>> mAttached;
    KWRect mArea;
    // Visible, enabled, moveable, sortable and accepting the focus.
    Uint32 mFlags = 0x8903;
    Uint32 mFillColor = 0;
};
