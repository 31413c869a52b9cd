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

void VYRModalWait(Uint32 count, bool milliseconds)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    if (!manager)
        return;
    const cKWFrameWork* frameWork = KWFrameWork();
    const bool quitting = frameWork && frameWork->IsQuitting();
    cKWRefPtr<cVYRModalWaitWin> window(new cVYRModalWaitWin(count, !milliseconds));
    manager->DoModal(window.get());
    window->Shutdown();
    // The modal loop returns at once when the game quits: the script whose wait the quit cut
    // short must not go on as though it had waited. A wait asked for once the quit runs returns
    // at once too, and the script goes on within its allowance, as one that a closing dialog
    // returns to does.
    if (!quitting && frameWork && frameWork->IsQuitting())
        KWLuaStopScriptForQuit();
}
