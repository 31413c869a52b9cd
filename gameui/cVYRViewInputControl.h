#pragma once

#include "framework/cIKWMessageTarget.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKWCursor;
class cIKWWin;
class cIKWWinMgr;
class cIVYRView3DWin;

constexpr Uint32 kVYRViewInputControlIID = 0xc6bb8345;

// One tool of the city view: the view hands the current control the player's mouse and keys.
// The handlers answer whether they consumed the input; the defaults consume nothing.
class cVYRViewInputControl : public cIKWUnknown
{
public:
    // The modifier word of mouse and key input.
    static constexpr Uint32 kFlagShift = 0x01;
    static constexpr Uint32 kFlagControl = 0x02;
    static constexpr Uint32 kFlagAlt = 0x04;
    static constexpr Uint32 kFlagLeftButton = 0x10;
    static constexpr Uint32 kFlagRightButton = 0x20;
    static constexpr Uint32 kFlagMiddleButton = 0x40;
    // Virtual-key codes the tools know.
    static constexpr Uint32 kKeyTab = 0x09;
    static constexpr Uint32 kKeyEscape = 0x1b;
    static constexpr Uint32 kKeyEnd = 0x23;
    static constexpr Uint32 kKeyHome = 0x24;

    cVYRViewInputControl();
    cVYRViewInputControl(const cVYRViewInputControl&) = delete;
    cVYRViewInputControl& operator=(const cVYRViewInputControl&) = delete;

    // The control, and its message target under kKWMessageTargetIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last reference destroys the control through Destroy.
    Uint32 Release() override;

    // Takes the view of the window, its window manager and the cursor of the cursor id; a
    // second call does nothing.
    virtual bool Init();
    // Lets go of what Init took; always true.
    virtual bool Shutdown();
    virtual Uint32 GetId() const { return mControlId; }
    virtual void SetId(Uint32 id) { mControlId = id; }
    // Without a new reference.
    virtual cIKWUnknown* GetCursorObject() const { return mpCursor.get(); }
    // An id the cursor manager does not know changes nothing.
    virtual void SetCursor(Uint32 cursorId);
    virtual void SetCursorObject(cIKWUnknown* cursor);
    // Not referenced: the window outlives its controls.
    virtual void SetCursorWindow(cIVYRView3DWin* window) { mpWindow = window; }
    virtual bool SuppressesEdgeScroll() const { return false; }
    virtual bool IsStackable() const { return true; }
    // Edge scrolling goes on for this control even where the graphics mode would not allow it.
    virtual bool WantsEdgeScroll() const { return false; }
    virtual bool OnChar(Uint8) { return false; }
    virtual bool OnKeyDown(Uint32, Uint32) { return false; }
    virtual bool OnKeyUp(Uint32, Uint32) { return false; }
    virtual bool OnMouseDown(Sint32, Sint32, Uint32) { return false; }
    virtual bool OnRightMouseDown(Sint32, Sint32, Uint32) { return false; }
    virtual bool OnMouseUp(Sint32, Sint32, Uint32) { return false; }
    virtual bool OnRightMouseUp(Sint32, Sint32, Uint32) { return false; }
    virtual bool OnMouseMove(Sint32, Sint32, Uint32) { return false; }
    virtual bool OnMouseWheel(Sint32, Sint32, Uint32, Sint32) { return false; }
    // The mouse left the view, or another control covers this one.
    virtual bool OnMouseLeave() { return false; }
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // Whether the window manager's capture window is the cursor window.
    virtual bool HasMouseCapture() const;
    virtual ~cVYRViewInputControl();
    // Asks the view to remove its current control, which is this one.
    virtual void Deactivate();
    // 0 plays nothing.
    virtual void PlaySound(Uint32 soundId);
    // Shutdown, then delete.
    virtual void Destroy();

    // False without a cursor window or before Init; else the window manager's answer.
    bool CaptureMouse();
    bool ReleaseMouse();
    // Whether the view's current control is this one.
    bool IsCurrent() const;

    // The outline of the cell under the mouse.
    void PlaceCellOverlay(const Float32 (&point)[3], bool shown);
    void HideCellOverlay() { mbOverlayShown = false; }
    bool IsCellOverlayShown() const { return mbOverlayShown; }
    const Float32 (&GetCellOverlayPoint() const)[3] { return mOverlayPoint; }

    bool IsInitialized() const { return mbInitialized; }
    // The message target the tools register with the message server; it counts on the control.
    cIKWMessageTarget* GetMessageTarget() { return &mMessageTarget; }
    // A message for the message target; the default takes none.
    virtual bool DoControlMessage(cIKWMessage*) { return false; }
    Uint32 GetCursorID() const { return mCursorId; }
    cIVYRView3DWin* GetWindow() const { return mpWindow; }
    // The cursor window as a window of the window manager, without a reference; null when it
    // has none.
    cIKWWin* GetCursorWin() const { return _CursorWin(); }
    cIVYRView3DWin* GetView() const { return mpView.get(); }

protected:
    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    Uint32 mControlId = 0;
    Uint32 mCursorId = 0;

private:
    class cMessageTarget final : public cIKWMessageTarget
    {
    public:
        explicit cMessageTarget(cVYRViewInputControl& control) : mControl(control) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mControl.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mControl.AddRef(); }
        Uint32 Release() override { return mControl.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mControl.DoControlMessage(message); }

    private:
        cVYRViewInputControl& mControl;
    };

    cMessageTarget mMessageTarget{*this};
    cKWRefPtr<cIKWUnknown> mpCursor;
    cIVYRView3DWin* mpWindow = nullptr;
    // The cursor window as a window of the window manager, or null.
    cIKWWin* _CursorWin() const;
    // The held cursor as the cursor the window shows; null when it is none.
    cIKWCursor* _CursorFace() const;
    cIKWWinMgr* _WinMgr() const;

    cKWRefPtr<cIVYRView3DWin> mpView;
    cKWRefPtr<cIKWWinMgr> mpWinMgr;
    bool mbOverlayShown = false;
    Float32 mOverlayPoint[3] = {};
};
