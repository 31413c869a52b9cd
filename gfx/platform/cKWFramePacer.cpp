#include "gfx/platform/cKWFramePacer.h"

#include <algorithm>

void cKWFramePacer::SetRefreshRate(Uint32 hertz)
{
    mPeriod = 1000000 / (hertz != 0 ? hertz : 60);
}

Uint64 cKWFramePacer::WaitBeforePresent(Uint64 nowMicroseconds)
{
    const Uint64 due = mLast + mPeriod;
    if (!mbPresented || nowMicroseconds >= due)
    {
        mbPresented = true;
        mLast = nowMicroseconds;
        return 0;
    }
    // Never longer than one refresh, even when the present before was counted ahead of now.
    const Uint64 wait = std::min(due - nowMicroseconds, mPeriod);
    mLast = nowMicroseconds + wait;
    return wait;
}
