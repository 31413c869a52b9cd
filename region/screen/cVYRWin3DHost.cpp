/*
 * Draws the current 3D render inside a window: Init picks up whichever render is current, OnDraw
 * hands over to it, and Shutdown lets go of it before the base window stops.
 */
#include "region/screen/cVYRWin3DHost.h"

#include "render/VYRCurrentView.h"

cVYRWin3DHost::cVYRWin3DHost(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

bool cVYRWin3DHost::Init()
{
    if (IsInitialized())
        return true;
    mpRender = VYRGetCurrent3DRender();
    return KWWin::Init();
}

bool cVYRWin3DHost::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpRender = nullptr;
    return KWWin::Shutdown();
}

bool cVYRWin3DHost::OnDraw()
{
    if (mpRender)
        mpRender->Draw();
    return true;
}
