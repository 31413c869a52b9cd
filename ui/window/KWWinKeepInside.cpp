#include "ui/window/KWWinKeepInside.h"

#include "ui/window/cIKWWin.h"

#include <algorithm>

bool KWWinKeepInsideParent(cIKWWin* window)
{
    cIKWWin* parent = window ? window->GetParent() : nullptr;
    if (!parent || parent->GetWidth() <= 0 || parent->GetHeight() <= 0)
        return false;
    const Sint32 left = window->GetLeft(), top = window->GetTop();
    // The far edge first, so that a window larger than its parent ends at its top-left corner.
    const Sint32 x = std::max(0, std::min(left, parent->GetWidth() - window->GetWidth()));
    const Sint32 y = std::max(0, std::min(top, parent->GetHeight() - window->GetHeight()));
    if (x == left && y == top)
        return false;
    window->MoveTo(x, y);
    return true;
}
