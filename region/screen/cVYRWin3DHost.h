#pragma once

// The region screen's back-most child window: it lets the region world's 3D render draw a frame
// each time the window is drawn. The render is the current one when the window starts.

#include "render/cIVYR3DRender.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cVYRWin3DHost final : public KWWin
{
public:
    cVYRWin3DHost(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    bool Shutdown() override;
    // The window's drawing surface is opened around it by the window's own drawing.
    bool OnDraw() override;

    cIVYR3DRender* GetRender() const { return mpRender.get(); }

private:
    cKWRefPtr<cIVYR3DRender> mpRender;
};
