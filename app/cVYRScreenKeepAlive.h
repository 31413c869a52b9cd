#pragma once

#include "util/cPXTimer.h"

// Keeps the screen alive through a long loop: Poll refreshes it when the interval has passed
// since the last refresh.
class cVYRScreenKeepAlive
{
public:
    explicit cVYRScreenKeepAlive(Uint32 intervalMs);

    // True when it refreshed.
    bool Poll();

private:
    Uint32 mInterval;
    cPXTimer mTimer{cPXTimer::kMilliseconds};
};
