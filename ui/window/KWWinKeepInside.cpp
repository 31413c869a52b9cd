#include "ui/window/KWWinKeepInside.h"

#include "ui/window/cIKWWin.h"

#include <algorithm>
#include <vector>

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

bool KWWinCentreLayoutScreen(cIKWWin* window)
{
    cIKWWin* parent = window ? window->GetParent() : nullptr;
    if (!parent)
        return false;
    const Sint32 dx = std::max(0, (parent->GetWidth() - kKWWinLayoutScreenWidth) / 2);
    const Sint32 dy = std::max(0, (parent->GetHeight() - kKWWinLayoutScreenHeight) / 2);
    if (dx == 0 && dy == 0)
        return KWWinKeepInsideParent(window);
    const bool covers = window->GetLeft() <= 0 && window->GetTop() <= 0 &&
                        window->GetRight() >= parent->GetWidth() &&
                        window->GetBottom() >= parent->GetHeight();
    if (!covers)
    {
        window->MoveBy(dx, dy);
        KWWinKeepInsideParent(window);
        return true;
    }
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
        child->MoveBy(dx, dy);
    return !children.empty();
}
