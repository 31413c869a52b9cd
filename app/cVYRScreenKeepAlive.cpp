#include "app/cVYRScreenKeepAlive.h"

#include "app/VYRGameHelpers.h"
#include "platform/PXPlatformDisplay.h"

cVYRScreenKeepAlive::cVYRScreenKeepAlive(Uint32 intervalMs) : mInterval(intervalMs)
{
    mTimer.Start();
}

bool cVYRScreenKeepAlive::Poll()
{
    // A display that went away is drawn no more: the last save before the end runs blind.
    if (mTimer.GetElapsedTime() < mInterval || PXDisplayWasLost())
        return false;
    VYRWindowManagerUpdate();
    mTimer.Start();
    return true;
}
