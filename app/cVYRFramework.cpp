/*
 * Runs the idle and tick calls of the services through one guarded loop and reports afterwards
 * when one of them threw. Both paths go through _Walk, which takes the call as a member pointer.
 */
#include "app/cVYRFramework.h"

#include "app/VYRAppMessages.h"
#include "framework/KWMessages.h"
#include "framework/cIKWSystemService.h"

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

bool cVYRFramework::_Walk(const std::vector<cIKWSystemService*>& services,
                          bool (cIKWSystemService::*call)(Uint32), Uint32 count)
{
    try
    {
        // The bool each call returns is ignored; only an exception ends the loop early. If the
        // second of three services throws, the third is not called in this pass.
        for (cIKWSystemService* service : services)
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
        caught = _Walk(walk.Services(), &cIKWSystemService::OnIdle, passCount);
    }
    // The walk has ended, so the pass's removals are done before anyone hears of the fault.
    if (caught)
        _Announce();
}

void cVYRFramework::_RunTickServices(const std::vector<cIKWSystemService*>& services,
                                     Uint32 tickCount)
{
    if (_Walk(services, &cIKWSystemService::OnTick, tickCount))
        _Announce();
}
