#pragma once

#include "ui/window/KWWin.h"
#include "util/cPXTimer.h"

// A window without content that keeps a modal run going for a number of milliseconds or frames,
// so that the screen stays alive while the caller waits. It ends the run with 0.
class cVYRModalWaitWin : public KWWin
{
public:
    cVYRModalWaitWin(Uint32 count, bool countFrames);

    // The timer starts here; a count of 1 (or 0) ends the run before any frame.
    bool Init() override;
    // One frame: it counts, ends the run when the count or the time is up, and asks for the
    // next frame.
    bool OnDraw() override;

protected:
    ~cVYRModalWaitWin() override = default;

private:
    void _End();

    Uint8 mCountFrames;
    cPXTimer mTimer{cPXTimer::kMilliseconds};
    Uint32 mLimit;
    Uint32 mRemaining;
    bool mEnded = false;
};
