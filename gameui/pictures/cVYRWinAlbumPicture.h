#pragma once

#include "gameui/pictures/cVYRWinPictureView.h"
#include "util/KWRect.h"
#include "util/cPXTimer.h"

// Reported to the notification target at every switch: {type, window id, large flag, 0}.
constexpr Uint32 kVYRAlbumPictureViewChangedMsg = 0x9127484a;

// The photo album's picture view: a centred picture view with a small layout inside the album
// panel and a large one inside the viewer frame. A double click switches between them; every
// switch is reported to the window's notification target, which moves the window.
class cVYRWinAlbumPicture final : public cVYRWinPictureView
{
public:
    // Presses closer together than this make a double click.
    static constexpr Uint32 kDoubleClickMs = 500;

    cVYRWinAlbumPicture();
    cVYRWinAlbumPicture(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool DoWinMsg(const KWWinMsg& msg) override { return cVYRWinPictureView::DoWinMsg(msg); }
    bool Init() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    // Both in parent coordinates; nothing is laid out until the next switch.
    void SetAreas(const KWRect& large, const KWRect& small);
    // Shrinking to fit, except in the small view while Scroll Lock is on.
    void SetViewOption(bool on);
    void SetLargeView(bool large);

    bool GetViewOption() const { return mbViewOption; }
    bool IsLargeView() const { return mbLargeView; }

private:
    ~cVYRWinAlbumPicture() override = default;

    bool _ShrinkWanted() const;

    bool mbViewOption = false;
    bool mbLargeView = true;
    KWRect mLargeArea{0, 0, 16, 16};
    KWRect mSmallArea{0, 0, 32, 32};
    cPXTimer mClickTimer{cPXTimer::kMilliseconds};
};
