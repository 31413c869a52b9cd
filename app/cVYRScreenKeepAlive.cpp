#include "app/cVYRScreenKeepAlive.h"

#include "app/VYRGameHelpers.h"

cVYRScreenKeepAlive::cVYRScreenKeepAlive(Uint32 intervalMs) : mInterval(intervalMs)
{
    mTimer.Start();
}

bool cVYRScreenKeepAlive::Poll()
{
    if (mTimer.GetElapsedTime() < mInterval)
        return false;
    VYRWindowManagerUpdate();
    mTimer.Start();
    return true;
}
