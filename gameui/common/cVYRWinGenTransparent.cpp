/*
 * ContainsPoint turns a window point into screen coordinates and passes it in a stack record
 * through the child enumeration, whose callback raises the record's flag for a child that accepts
 * it.
 */
#include "gameui/common/cVYRWinGenTransparent.h"

#include "ui/window/cIKWWin.h"

namespace
{

struct sTransparentHit
{
    Sint32 x;
    Sint32 y;
    bool hit;
};

bool TransparentChildHit(cIKWWin*, Uint32, void* child, void* context)
{
    auto* window = static_cast<cIKWWin*>(child);
    auto* hit = static_cast<sTransparentHit*>(context);
    if (!hit->hit && window && window->IsVisible() && !window->GetFlag(kKWWinFlagIgnoreMouse) &&
        window->ContainsScreenPoint(hit->x, hit->y))
        hit->hit = true;
    // Once hit is set, later calls skip the tests, so another child cannot undo it.
    return true;
}

} // namespace

cIKWUnknown* cVYRWinGenTransparent::Create()
{
    auto* window = new cVYRWinGenTransparent();
    return window->GetGenInterface();
}

bool cVYRWinGenTransparent::ContainsPoint(Sint32 x, Sint32 y)
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return false;
    WindowToScreen(x, y);
    sTransparentHit hit{x, y, false};
    EnumChildren(kKWWinIID, TransparentChildHit, &hit);
    return hit.hit;
}
