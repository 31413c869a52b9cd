#pragma once

// The region screen's child window that shows the tiles: a window around the region view, which
// does the work; it lets the mouse through to the screen.

#include "region/screen/cVYRRegionView.h"
#include "ui/window/KWWin.h"

class cVYRWinRegionView final : public KWWin
{
public:
    cVYRWinRegionView(cIKWWinMgr* manager, cKWKeyboardState* context);

    // The view's cache for the window's size at that moment.
    bool Init() override;
    bool Shutdown() override;
    // The pointer passes through to the region screen except over a child (a balloon) that
    // takes the mouse.
    bool IsPointTransparent(Sint32 x, Sint32 y) override;

    // Given before the window is added.
    void SetImageMaker(const VYRImageMaker& makeImage) { mMakeImage = makeImage; }
    void SetDisplayBits(Uint32 bits) { mDisplayBits = bits; }
    cVYRRegionView& GetView() { return mView; }

private:
    cVYRRegionView mView;
    VYRImageMaker mMakeImage;
    Uint32 mDisplayBits = 32;
};
