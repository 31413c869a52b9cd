#pragma once

#include "ui/window/KWWin.h"

// Fades out the last drawn buffer of a faded window that has just lost it, in the window's old
// place, and then has itself destroyed.
class KWWinFadeGhost final : public KWWin
{
public:
    // Marked as a ghost, so that its own buffer never makes another one.
    KWWinFadeGhost();
    KWWinFadeGhost(cIKWWinMgr* manager, cKWKeyboardState* context);

    // Puts the ghost right behind the original (or under the main window at the original's
    // screen place for a top window) and takes its buffer over, fading from opaque.
    bool TakeOver(KWWin* original);
    // Once the fade has ended the ghost goes to the manager for destruction.
    bool Redraw() override;

private:
    ~KWWinFadeGhost() override = default;

    void _Mark();
};
