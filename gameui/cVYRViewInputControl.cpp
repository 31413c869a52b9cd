#include "gameui/cVYRViewInputControl.h"

#include "gameui/cIVYRView3DWin.h"

#include <algorithm>
#include <iterator>

bool cVYRViewInputControl::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRViewInputControlIID)
        return false;
    *out = static_cast<cVYRViewInputControl*>(this);
    AddRef();
    return true;
}

Uint32 cVYRViewInputControl::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    Destroy();
    return 0;
}

void cVYRViewInputControl::Destroy()
{
    Shutdown();
    delete this;
}

bool cVYRViewInputControl::Init()
{
    if (mbInitialized)
        return true;
    // Waits for ui/: the window manager's cursor set gives the cursor of mCursorId, which the
    // window then shows.
    // The view is the window's own until the city screen keeps a current city view.
    mpView = mpWindow;
    mbInitialized = true;
    return true;
}

bool cVYRViewInputControl::Shutdown()
{
    if (mbInitialized)
    {
        mpView.Reset();
        mpCursor.Reset();
        mbInitialized = false;
    }
    return true;
}

void cVYRViewInputControl::SetCursor(Uint32 cursorId)
{
    // Waits for ui/: an id that the window manager's cursor set does not know changes nothing;
    // a known one sets its cursor through SetCursorObject.
    mCursorId = cursorId;
}

void cVYRViewInputControl::SetCursorObject(cIKWUnknown* cursor)
{
    if (cursor == mpCursor.get())
        return;
    mpCursor = cursor;
    // Waits for ui/: the view window shows the new cursor at once while initialised.
}

bool cVYRViewInputControl::HasMouseCapture() const
{
    return mpWindow && mbCaptured;
}

bool cVYRViewInputControl::CaptureMouse()
{
    if (!mpWindow)
        return false;
    // Waits for ui/: the window manager's capture of the view window.
    mbCaptured = true;
    return true;
}

void cVYRViewInputControl::ReleaseMouse()
{
    mbCaptured = false;
}

bool cVYRViewInputControl::IsCurrent() const
{
    return mpView && mpView->GetCurrentInputControl() == this;
}

void cVYRViewInputControl::Deactivate()
{
    if (mpView)
        mpView->PopInputControl(false);
}

void cVYRViewInputControl::PlaySound(Uint32)
{
    // Waits for audio/: the sound system plays the sound of a non-zero id.
}

void cVYRViewInputControl::PlaceCellOverlay(const Float32 (&point)[3], bool shown)
{
    std::copy(std::begin(point), std::end(point), mOverlayPoint);
    mbOverlayShown = shown;
    // Waits for render/: the overlay's quad is drawn over the cell at the point while shown.
}
