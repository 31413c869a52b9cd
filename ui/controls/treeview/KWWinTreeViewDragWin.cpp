#include "ui/controls/treeview/KWWinTreeViewDragWin.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/treeview/KWWinTreeView.h"
#include "ui/winmgr/cIKWWinMgr.h"

KWWinTreeViewDragWin::KWWinTreeViewDragWin(cIKWWinMgr* manager, cKWKeyboardState* context,
                                           KWWinTreeView* tree, cIKWBitmap* image)
    : KWWin(manager, context), mpTree(tree), mpImage(image)
{
}

KWWinTreeViewDragWin::~KWWinTreeViewDragWin()
{
    // The capture goes with the window, however its run ended.
    Shutdown();
}

bool KWWinTreeViewDragWin::Init()
{
    if (IsInitialized())
        return true;
    if (!KWWin::Init())
        return false;
    Sint32 x = 0;
    Sint32 y = 0;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->GetCursorPos(x, y);
    if (cIKWWin* parent = GetParent())
        parent->ScreenToWindow(x, y);
    KWRect bounds;
    if (mpImage)
        mpImage->GetBounds(bounds);
    SetArea(x - mGrabX, y - mGrabY, x - mGrabX + bounds.right - bounds.left,
            y - mGrabY + bounds.bottom - bounds.top);
    CaptureMouse();
    return true;
}

bool KWWinTreeViewDragWin::Shutdown()
{
    ReleaseMouseCapture();
    return KWWin::Shutdown();
}

bool KWWinTreeViewDragWin::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context || !mpImage)
        return true;
    KWRect bounds;
    mpImage->GetBounds(bounds);
    context->DrawBitmap(mpImage, bounds,
                        {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top});
    return true;
}

bool KWWinTreeViewDragWin::OnMouseUpL(Sint32, Sint32, Uint32)
{
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, 0);
    return true;
}

bool KWWinTreeViewDragWin::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    cIKWWin* parent = GetParent();
    if (!parent)
        return true;
    MapPointToWindow(parent, x, y);
    MoveTo(x - mGrabX, y - mGrabY);
    Show();
    Sint32 left = GetLeft();
    Sint32 top = GetTop();
    if (mpTree && parent->MapPointToWindow(mpTree, left, top))
        mpTree->TrackDropTarget(left, top);
    return true;
}
