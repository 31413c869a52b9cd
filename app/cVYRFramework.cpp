#include "app/cVYRFramework.h"

#include "app/VYRAppMessages.h"
#include "framework/KWMessages.h"
#include "framework/cIKWSystemService.h"
#include "util/cPXCriticalSection.h"

namespace
{

bool gGuardedFrameWork = false;

} // namespace

bool VYRIsGuardedFrameWork()
{
    return gGuardedFrameWork;
}

void VYRSetGuardedFrameWork(bool guarded)
{
    gGuardedFrameWork = guarded;
}

bool cVYRFramework::_Walk(cServiceWalk& walk, bool (cIKWSystemService::*call)(Uint32), Uint32 count)
{
    try
    {
        for (cIKWSystemService* service : walk.Services())
            (service->*call)(count);
    }
    catch (...)
    {
        return true;
    }
    return false;
}

void cVYRFramework::_Announce()
{
    SendGameMessageNow(kVYRMessageUnhandledException);
}

void cVYRFramework::RunIdleServices(Uint32 passCount)
{
    bool caught = false;
    {
        cServiceWalk walk(*this, mIdleList, true);
        caught = _Walk(walk, &cIKWSystemService::OnIdle, passCount);
    }
    // The walk has ended, so the pass's removals are done before anyone hears of the fault.
    if (caught)
        _Announce();
}

void cVYRFramework::Tick()
{
    Uint32 passCount;
    {
        cPXCriticalSectionLock lock(mLock);
        passCount = mPassCount++;
    }
    RunIdleServices(passCount);
    Uint32 tickCount = 0;
    bool due;
    {
        cPXCriticalSectionLock lock(mLock);
        due = (passCount + 1) % mTickPeriod == 0;
        if (due)
            tickCount = ++mTickCount;
    }
    bool caught = false;
    {
        cServiceWalk walk(*this, mTickList, due);
        caught = _Walk(walk, &cIKWSystemService::OnTick, tickCount);
    }
    if (caught)
        _Announce();
}
