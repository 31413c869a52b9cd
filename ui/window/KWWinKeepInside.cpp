#include "ui/window/KWWinKeepInside.h"

#include "ui/window/cIKWWin.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Sint32 kBesideGap = 8;

cIKWWin* _RootOf(cIKWWin* window)
{
    while (window && window->GetParent())
        window = window->GetParent();
    return window;
}

std::vector<cIKWWin*> _ChildrenOf(cIKWWin* window)
{
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    return children;
}

} // namespace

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

bool KWWinIsScreen(cIKWWin* window)
{
    cIKWWin* root = _RootOf(window);
    if (!root)
        return false;
    if (window == root)
        return true;
    KWRect area;
    window->GetScreenArea(area);
    return area.left <= 0 && area.top <= 0 && area.right >= root->GetWidth() &&
           area.bottom >= root->GetHeight();
}

cIKWWin* KWWinTopWindowOf(cIKWWin* window)
{
    for (cIKWWin* at = window; at; at = at->GetParent())
        if (cIKWWin* parent = at->GetParent(); parent && KWWinIsScreen(parent))
            return KWWinIsScreen(at) ? nullptr : at;
    return nullptr;
}

bool KWWinCoversMiddleOf(cIKWWin* window, cIKWWin* other)
{
    KWRect a, b;
    window->GetScreenArea(a);
    other->GetScreenArea(b);
    const Sint64 x = (Sint64(b.left) + b.right) / 2, y = (Sint64(b.top) + b.bottom) / 2;
    return a.left <= x && x < a.right && a.top <= y && y < a.bottom;
}

Sint32 KWWinLayoutScreenShiftX(Sint32 screenWidth)
{
    return std::max(0, (screenWidth - kKWWinLayoutScreenWidth) / 2);
}

Sint32 KWWinLayoutScreenShiftY(Sint32 screenHeight)
{
    return std::max(0, (screenHeight - kKWWinLayoutScreenHeight) / 2);
}

bool KWWinPlaceOnScreen(cIKWWin* window, cIKWWin* screen)
{
    cIKWWin* parent = window ? (screen ? screen : window->GetParent()) : nullptr;
    if (!parent)
        return false;
    const Sint32 dx = KWWinLayoutScreenShiftX(parent->GetWidth());
    const Sint32 dy = KWWinLayoutScreenShiftY(parent->GetHeight());
    if (dx != 0 || dy != 0)
        window->MoveBy(dx, dy);
    const bool kept = window->GetParent() == parent && KWWinKeepInsideParent(window);
    return kept || dx != 0 || dy != 0;
}

bool KWWinPlaceBeside(cIKWWin* window, cIKWWin* opener)
{
    cIKWWin* parent = window ? window->GetParent() : nullptr;
    if (!parent || !opener || opener == window)
        return false;
    // The opener in the parent's coordinates.
    KWRect at, from;
    opener->GetScreenArea(at);
    parent->GetScreenArea(from);
    const Sint32 left = at.left - from.left, top = at.top - from.top;
    const Sint32 right = at.right - from.left, bottom = at.bottom - from.top;
    const Sint32 w = window->GetWidth(), h = window->GetHeight();
    const Sint32 across = std::max(0, std::min(top, parent->GetHeight() - h));
    const Sint32 along = std::max(0, std::min(left, parent->GetWidth() - w));
    const struct
    {
        Sint32 x, y;
        bool fits;
    } sides[] = {
        {right + kBesideGap, across, right + kBesideGap + w <= parent->GetWidth()},
        {left - kBesideGap - w, across, left - kBesideGap - w >= 0},
        {along, bottom + kBesideGap, bottom + kBesideGap + h <= parent->GetHeight()},
        {along, top - kBesideGap - h, top - kBesideGap - h >= 0},
    };
    for (const auto& side : sides)
        if (side.fits)
        {
            const bool moved = side.x != window->GetLeft() || side.y != window->GetTop();
            window->MoveTo(side.x, side.y);
            return KWWinKeepInsideParent(window) || moved;
        }
    return KWWinKeepInsideParent(window);
}

void KWWinCoverParent(cIKWWin* window)
{
    cIKWWin* parent = window ? window->GetParent() : nullptr;
    if (!parent)
        return;
    const Sint32 dx = window->GetLeft(), dy = window->GetTop();
    window->SetArea(0, 0, parent->GetWidth(), parent->GetHeight());
    if (dx != 0 || dy != 0)
        for (cIKWWin* child : _ChildrenOf(window))
            child->MoveBy(dx, dy);
}
