/*
 * Shows the last buffer of a window that is fading out. TakeOver hangs the ghost into the window
 * tree where the original lies, shares its buffer and starts a falling fade. After that Redraw
 * drives the fade by asking for another pass after each drawing, until the fade ends and the ghost
 * gives itself up for destruction.
 */
#include "ui/window/KWWinFadeGhost.h"

#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWVariant.h"

#include <limits>

KWWinFadeGhost::KWWinFadeGhost()
{
    _Mark();
}

KWWinFadeGhost::KWWinFadeGhost(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    _Mark();
}

void KWWinFadeGhost::_Mark()
{
    const cKWRefPtr<cKWVariant> marker(cKWVariant::Create());
    SetAttachedObject(kKWWinFadeGhostKey, marker.get());
}

bool KWWinFadeGhost::TakeOver(KWWin* original)
{
    if (!original)
        return false;
    // The ghost shares the original's parent, so the area can be copied as it is; without a parent
    // the screen rectangle is used under the root.
    if (cIKWWin* parent = original->GetParent())
    {
        if (!parent->AddChild(this))
            return false;
        SetAreaRect(*original->GetAreaRef());
        MoveRelativeTo(original, false);
    }
    else
    {
        cIKWWin* root = GetRootWindow();
        if (!root || !root->AddChild(this))
            return false;
        SetAreaRect(*original->GetScreenAreaRef());
    }
    SetFlagsWord((GetFlagsWord() & ~kKWWinFlagPixelBufferErase) | kKWWinFlagVisible |
                 kKWWinFlagFade | kKWWinFlagPixelBuffer | kKWWinFlagPixelBufferTransparent |
                 kKWWinFlagIgnoreMouse);
    AdoptPixelBuffer(original->GetPixelBuffer());
    UpdateDrawSurface();
    // The sign is turned because a negative duration means falling: 500 becomes -500. The smallest
    // Sint32 has no positive counterpart, so it is replaced by the largest value.
    Sint32 fadeIn = 0;
    Sint32 fadeOut = 0;
    original->GetFadeTimes(fadeIn, fadeOut);
    // Falling by 255 per fade-out time.
    StartFade(255, fadeOut == std::numeric_limits<Sint32>::min()
                       ? -std::numeric_limits<Sint32>::max()
                       : -fadeOut);
    return true;
}

bool KWWinFadeGhost::Redraw()
{
    if (!IsFading())
    {
        // Nothing of the window is touched after this call.
        DestroyWindow(this);
        return true;
    }
    const bool drawn = KWWin::Redraw();
    Invalidate();
    return drawn;
}
