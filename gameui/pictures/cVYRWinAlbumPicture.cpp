/*
 * Switches a picture view between a large and a small area when two left presses come close
 * together. SetAreas only stores the two rectangles; SetLargeView applies the matching one and
 * then tells the notification target. The shrink setting is worked out again at each switch and at
 * each SetViewOption call.
 */
#include "gameui/pictures/cVYRWinAlbumPicture.h"

#include "platform/PXPlatformInputState.h"

namespace
{
constexpr Uint32 kAlbumScrollLockKey = 0x91;
} // namespace

cVYRWinAlbumPicture::cVYRWinAlbumPicture() = default;

cVYRWinAlbumPicture::cVYRWinAlbumPicture(cIKWWinMgr* manager, cKWKeyboardState* context)
    : cVYRWinPictureView(manager, context)
{
}

bool cVYRWinAlbumPicture::Init()
{
    cVYRWinPictureView::Init();
    GetBMPInterface()->SetFlag(kKWWinBMPFlagTransparentBackground, true);
    SetLargeView(true);
    return true;
}

void cVYRWinAlbumPicture::SetAreas(const KWRect& large, const KWRect& small)
{
    mLargeArea = large;
    mSmallArea = small;
}

bool cVYRWinAlbumPicture::_ShrinkWanted() const
{
    // Scroll Lock shows the small view's picture at its own size, for a closer look.
    return mbViewOption && (mbLargeView || !PXIsKeyToggled(kAlbumScrollLockKey));
}

void cVYRWinAlbumPicture::SetViewOption(bool on)
{
    mbViewOption = on;
    SetShrinkToFit(_ShrinkWanted());
}

void cVYRWinAlbumPicture::SetLargeView(bool large)
{
    if (large == mbLargeView)
        return;
    // Set before _ShrinkWanted runs, which reads it. The shrink flag acts on the next
    // LoadImageFile, not on the picture already shown.
    mbLargeView = large;
    BringToFront();
    SetShrinkToFit(_ShrinkWanted());
    SetCenterMode(1);
    EnableZoomKeys(false);
    EnableScrolling(false);
    SetAreaRect(large ? mLargeArea : mSmallArea);
    if (cIKWWin* target = GetNotifyTarget())
        SendWinMsgFields(target, kVYRAlbumPictureViewChangedMsg, GetID(), large ? 1 : 0, 0);
}

bool cVYRWinAlbumPicture::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    // At 499 ms the second press still switches; at 500 it counts as a first press.
    if (mClickTimer.IsRunning() && mClickTimer.GetElapsedTime() < kDoubleClickMs)
    {
        mClickTimer.Reset();
        SetLargeView(!mbLargeView);
        return true;
    }
    mClickTimer.Start();
    return cVYRWinPictureView::OnMouseDownL(x, y, flags);
}
