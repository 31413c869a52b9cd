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
