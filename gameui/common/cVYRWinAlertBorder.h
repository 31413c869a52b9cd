#pragma once

#include "gameui/common/IVYRWinAlertBorder.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

// The frame that lines the city view during an alert: the picture's corner tiles at the
// window's corners, its edge tiles repeated between them, the middle left clear. Nothing is drawn
// without a picture or while the render settings switch alert borders off.
class cVYRWinAlertBorder : public KWWin, public IVYRWinAlertBorder
{
public:
    // Made by the class registry; answers the border's interface.
    static cIKWUnknown* Create();
    cVYRWinAlertBorder() = default;
    cVYRWinAlertBorder(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool OnDraw() override;

    KWWin* GetWindow() override { return this; }
    void SetBorderImage(cIKWBitmap* image) override;
    cIKWBitmap* GetBorderImage() const { return mpImage.get(); }
    // The tile of the picture: a third of each side, cut down.
    static KWRect TileOf(Uint32 width, Uint32 height);

protected:
    ~cVYRWinAlertBorder() override = default;

private:
    cKWRefPtr<cIKWBitmap> mpImage;
};
