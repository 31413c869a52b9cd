#pragma once

#include "util/PXTypes.h"

// Presents at most once per display refresh. Every pass of the run loop draws a frame; a frame
// presented before the display can show it is lost work that keeps a core busy, so the present
// waits for the next refresh as a synchronised flip would.
class cKWFramePacer
{
public:
    // A rate of 0 (a display that does not say) is taken as 60 Hz.
    void SetRefreshRate(Uint32 hertz);
    // The microseconds to wait at the time given before the next present. A present that comes
    // late is counted from its own time, so a slow frame is not followed by a burst.
    Uint64 WaitBeforePresent(Uint64 nowMicroseconds);

private:
    Uint64 mPeriod = 1000000 / 60;
    Uint64 mLast = 0;
    bool mbPresented = false;
};
