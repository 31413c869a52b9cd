#include "app/cVYRModalWaitWin.h"

#include "app/VYRGameHelpers.h"
#include "framework/KWServiceLookups.h"
#include "framework/cKWFrameWork.h"
#include "script/cKWLuaScriptServer.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

cVYRModalWaitWin::cVYRModalWaitWin(Uint32 count, bool countFrames)
    : mCountFrames(countFrames ? 1 : 0), mLimit(count), mRemaining(count)
{
}

bool cVYRModalWaitWin::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    mTimer.Start();
    // Initialisation only looks whether one more step would end the wait; the frames count.
    // A count of 0 waits for nothing rather than for four billion frames.
    if (mRemaining <= 1)
        _End();
    return true;
}

bool cVYRModalWaitWin::OnDraw()
{
    if (mEnded)
        return true;
    if (mCountFrames)
    {
        if (mRemaining <= 1)
        {
            mRemaining = 0;
            _End();
            return true;
        }
        --mRemaining;
    }
    else if (mTimer.GetElapsedTime() >= mLimit)
    {
        _End();
        return true;
    }
    Invalidate();
    return true;
}

void cVYRModalWaitWin::_End()
{
    mEnded = true;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, 0);
}

bool VYRGameIsQuitting()
{
    const cKWFrameWork* frameWork = KWFrameWork();
    return frameWork && frameWork->IsQuitting();
}

bool VYRQuitCutsScriptWait(bool quittingBefore)
{
    const bool quitting = VYRGameIsQuitting();
    if (quitting && !quittingBefore)
        KWLuaStopScriptForQuit();
    return quitting;
}

bool VYRModalWait(Uint32 count, bool milliseconds)
{
    const bool quitting = VYRGameIsQuitting();
    cIKWWinMgr* manager = KWGetCachedWinManager();
    if (!manager)
        return !quitting;
    // The modal loop returns at once when the game quits.
    cKWRefPtr<cVYRModalWaitWin> window(new cVYRModalWaitWin(count, !milliseconds));
    manager->DoModal(window.get());
    window->Shutdown();
    return !VYRQuitCutsScriptWait(quitting);
}
