/*
 * Gives the view's tools their common base: a reference-counted life, a cursor shown on the
 * window, mouse capture and access to the view. The window set with SetCursorWindow is the root of
 * it all, since the window manager, the cursor lookup and the capture calls are reached through
 * it. It should therefore be set before Init, which fetches the manager, cursor and view that
 * Shutdown releases. Capture calls and IsCurrent answer false outside that span.
 */
#include "gameui/cVYRViewInputControl.h"

#include "framework/KWSystemServices.h"
#include "gameui/cIVYRView3DWin.h"
#include "ui/window/KWWin.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <iterator>

cVYRViewInputControl::cVYRViewInputControl() = default;
cVYRViewInputControl::~cVYRViewInputControl() = default;

// Both interfaces share the control's count, so a holder of the message target keeps the whole
// control alive. An unknown id leaves out untouched.
bool cVYRViewInputControl::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(&mMessageTarget);
    else if (iid == kKWUnknownIID || iid == kVYRViewInputControlIID)
        *out = static_cast<cVYRViewInputControl*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRViewInputControl::Release()
{
    // The count starts at 0, so a Release without any AddRef destroys the control just as the last
    // of several does.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    Destroy();
    return 0;
}

void cVYRViewInputControl::Destroy()
{
    // Called here rather than from the destructor, where a derived class's override would no
    // longer be reached.
    Shutdown();
    delete this;
}

bool cVYRViewInputControl::Init()
{
    // A window set after this point is used for cursor and capture at once, but mpView keeps the
    // old view until Shutdown and a new Init.
    if (mbInitialized)
        return true;
    mpWinMgr = _WinMgr();
    cIKWCursorManager* cursors = mpWinMgr ? mpWinMgr->GetCursorManager() : nullptr;
    // A cursor object set beforehand wins over the id.
    if (!mpCursor && mCursorId != 0 && cursors)
        mpCursor = cursors->FindCursor(mCursorId);
    if (KWWin* window = dynamic_cast<KWWin*>(_CursorWin()))
        if (cIKWCursor* cursor = _CursorFace())
            window->SetCursor(cursor, true);
    // The program's current city view; a control driven without one works on its own window.
    mpView = VYRGetCachedView3DWin() ? VYRGetCachedView3DWin() : mpWindow;
    mbInitialized = true;
    return true;
}

// The cursor id and the window survive, so a later Init can find the same cursor again.
bool cVYRViewInputControl::Shutdown()
{
    if (mbInitialized)
    {
        // The window keeps no reference: it must not show a cursor this control lets go.
        KWWin* window = dynamic_cast<KWWin*>(_CursorWin());
        // A cursor that something else has put on the window since stays. The comparison needs
        // mpCursor, hence the releases come after it.
        if (window && window->GetCursor() && window->GetCursor() == _CursorFace())
            window->SetCursor(nullptr, false);
        mpWinMgr.Reset();
        mpView.Reset();
        mpCursor.Reset();
        mbInitialized = false;
    }
    return true;
}

void cVYRViewInputControl::SetCursor(Uint32 cursorId)
{
    cIKWWinMgr* manager = mpWinMgr ? mpWinMgr.get() : _WinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    cIKWUnknown* cursor = cursors ? cursors->FindCursor(cursorId) : nullptr;
    if (!cursor)
        return;
    // Stored first because _CursorFace may recognise the new cursor only by this id.
    mCursorId = cursorId;
    SetCursorObject(cursor);
}

void cVYRViewInputControl::SetCursorObject(cIKWUnknown* cursor)
{
    if (cursor == mpCursor.get())
        return;
    KWWin* window = mbInitialized ? dynamic_cast<KWWin*>(_CursorWin()) : nullptr;
    // Taken before mpCursor changes, while _CursorFace still answers for the old cursor.
    const bool shown = window && window->GetCursor() && window->GetCursor() == _CursorFace();
    mpCursor = cursor;
    if (!window)
        return;
    if (cIKWCursor* face = _CursorFace())
        window->SetCursor(face, true);
    else if (shown)
        window->SetCursor(nullptr, false);
}

cIKWCursor* cVYRViewInputControl::_CursorFace() const
{
    if (!mpCursor)
        return nullptr;
    cKWRefPtr<cIKWCursor> face;
    if (KWQuery(mpCursor.get(), kKWCursorIID, face.AsOutParam()))
        return face.get();
    // A cursor of the manager's may answer no interface: it is known by its id.
    cIKWWinMgr* manager = mpWinMgr ? mpWinMgr.get() : _WinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    cIKWCursor* byId = cursors && mCursorId != 0 ? cursors->FindCursor(mCursorId) : nullptr;
    // The id can be stale after SetCursorObject, so its cursor counts only if it is the held
    // object.
    return byId && static_cast<cIKWUnknown*>(byId) == mpCursor.get() ? byId : nullptr;
}

cIKWWin* cVYRViewInputControl::_CursorWin() const
{
    if (!mpWindow)
        return nullptr;
    // The window outlives its controls: the reference is not kept.
    cKWRefPtr<cIKWWin> window;
    mpWindow->QueryInterface(kKWWinIID, window.AsPPVoid());
    return window.get();
}

cIKWWinMgr* cVYRViewInputControl::_WinMgr() const
{
    cIKWWin* window = _CursorWin();
    return window ? window->GetWinMgr() : nullptr;
}

bool cVYRViewInputControl::HasMouseCapture() const
{
    cIKWWin* window = _CursorWin();
    return mbInitialized && window && mpWinMgr && mpWinMgr->GetCapture() == window;
}

bool cVYRViewInputControl::CaptureMouse()
{
    cIKWWin* window = _CursorWin();
    return mbInitialized && window && mpWinMgr && mpWinMgr->SetCapture(window);
}

bool cVYRViewInputControl::ReleaseMouse()
{
    cIKWWin* window = _CursorWin();
    return mbInitialized && window && mpWinMgr && mpWinMgr->ReleaseCapture(window);
}

bool cVYRViewInputControl::IsCurrent() const
{
    return mpView && mpView->GetCurrentInputControl() == this;
}

void cVYRViewInputControl::Deactivate()
{
    // The view pops whatever is on top, so call this only while IsCurrent holds; false lets the
    // change message go out.
    if (mpView)
        mpView->PopInputControl(false);
}

void cVYRViewInputControl::PlaySound(Uint32 soundId)
{
    if (soundId != 0)
        KWPlayUISound(soundId);
}

void cVYRViewInputControl::PlaceCellOverlay(const Float32 (&point)[3], bool shown)
{
    // Stored even when shown is false.
    std::copy(std::begin(point), std::end(point), mOverlayPoint);
    mbOverlayShown = shown;
    // Nothing gives the overlay's quad, so the cell at the point is not drawn over.
}
