/*
 * Sets up and shuts down the region view along with its window, and answers mouse hit tests from
 * the window's children alone, never from the view.
 */
#include "region/screen/cVYRWinRegionView.h"

cVYRWinRegionView::cVYRWinRegionView(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetID(kVYRWinRegionViewCID);
}

bool cVYRWinRegionView::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    mView.Init(GetWidth(), GetHeight(), mDisplayBits, mMakeImage);
    return true;
}

bool cVYRWinRegionView::Shutdown()
{
    if (!IsInitialized())
        return true;
    mView.Shutdown();
    return KWWin::Shutdown();
}

bool cVYRWinRegionView::IsPointTransparent(Sint32 x, Sint32 y)
{
    struct sPoint
    {
        Sint32 x;
        Sint32 y;
        bool taken;
    } point{x, y, false};
    EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* found, void* context)
        {
            auto* at = static_cast<sPoint*>(context);
            auto* child = static_cast<cIKWWin*>(found);
            // A hidden child, or one flagged to ignore the mouse, leaves the point transparent
            // even when it lies inside.
            if (child->IsVisible() && !child->GetFlag(kKWWinFlagIgnoreMouse) &&
                child->ContainsParentPoint(at->x, at->y))
                at->taken = true;
            // A hit is never cleared, so later children cannot undo it.
            return true;
        },
        &point);
    return !point.taken;
}
