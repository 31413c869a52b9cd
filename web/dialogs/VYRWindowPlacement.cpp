/*
 * Finds windows under a screen point, moves windows so that a marker child inside them lands on a
 * target, and gathers child windows into sets. PlaceWindowByTag is the centre of the placement
 * part: the target comes from an explicit anchor id or from the marker's caption, which holds a
 * screen position code or another window's id in hexadecimal. AlignWindowsByTags applies it to a
 * whole set. The child walks work on a copied list, not inside the enumeration callback.
 */
#include "web/dialogs/VYRWindowPlacement.h"

#include "framework/KWServiceLookups.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// A null window gives an empty list, which the callers below rely on instead of testing for null.
std::vector<cIKWWin*> PlacementChildren(cIKWWin* window)
{
    std::vector<cIKWWin*> children;
    if (window)
        window->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                static_cast<std::vector<cIKWWin*>*>(context)->push_back(
                    static_cast<cIKWWin*>(child));
                return true;
            },
            &children);
    return children;
}

// Layout sizes come from data: the sums are taken in 64 bits and kept inside 32.
Sint32 PlacementSaturate(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

void PlacementCorner(cIKWWin* window, Sint32& x, Sint32& y)
{
    // The window's own corner, 0, 0 in its coordinates, is turned into screen coordinates.
    x = 0;
    y = 0;
    window->WindowToScreen(x, y);
}

// Below the root: a window with the id of the root itself is not taken for one below it.
cIKWWin* PlacementFind(cIKWWin* root, Uint32 id)
{
    cIKWWin* found = root ? root->FindWindowByID(id) : nullptr;
    return found == root ? nullptr : found;
}

} // namespace

// The first match in enumeration order wins where children overlap. Hidden children and those that
// ignore the mouse are skipped together with everything inside them.
cIKWWin* VYRChildAtPoint(cIKWWin* window, Sint32 x, Sint32 y)
{
    for (cIKWWin* child : PlacementChildren(window))
        if (child->GetFlag(kKWWinFlagVisible) && !child->GetFlag(kKWWinFlagIgnoreMouse) &&
            child->ContainsScreenPoint(x, y))
            return child;
    return nullptr;
}

// Follows the first match at each level and does not go back to try its siblings. The starting
// window is never the answer: a point that hits none of its children gives null.
cIKWWin* VYRDeepestWindowAtPoint(cIKWWin* window, Sint32 x, Sint32 y)
{
    cIKWWin* deepest = nullptr;
    for (cIKWWin* found = VYRChildAtPoint(window, x, y); found;
         found = VYRChildAtPoint(found, x, y))
        deepest = found;
    return deepest;
}

bool VYRAlignWindowToAnchor(cIKWWin* window, cIKWWin* locator, cIKWWin* anchor)
{
    Sint32 anchorX = 0, anchorY = 0, locatorX = 0, locatorY = 0;
    PlacementCorner(anchor, anchorX, anchorY);
    PlacementCorner(locator, locatorX, locatorY);
    // The whole window moves by the distance between the corners: with the anchor at 300, 200 and
    // the locator at 120, 80 it moves by 180, 120. All three pointers must be valid, since none is
    // tested here.
    window->MoveBy(PlacementSaturate(Sint64(anchorX) - locatorX),
                   PlacementSaturate(Sint64(anchorY) - locatorY));
    return true;
}

void KWWinDisableFocusTree(cIKWWin* window)
{
    if (!window)
        return;
    window->SetFlag(kKWWinFlagAcceptFocus, false);
    for (cIKWWin* child : PlacementChildren(window))
        KWWinDisableFocusTree(child);
}

bool PlaceWindowByTag(Uint32 windowId, Uint32 locatorId, Uint32 anchorId, cIKWWin* root)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!root)
        root = main;
    // PlacementFind accepts a null root, so a missing main window or target window ends in a null
    // locator and the one test below covers them all.
    cIKWWin* window = PlacementFind(root, windowId);
    cIKWWin* locator = PlacementFind(window, locatorId);
    if (!locator)
        return false;
    // An anchor id given by the caller takes precedence, and the caption is then not read.
    if (anchorId != 0)
    {
        cIKWWin* anchor = PlacementFind(root, anchorId);
        return anchor && VYRAlignWindowToAnchor(window, locator, anchor);
    }
    const char* caption = locator->GetCaption().ToChar();
    // The length test guards the two characters read below. It also keeps a terminating zero away
    // from strchr, which would find it at the end of the letter list.
    if (std::strlen(caption) >= 3 && caption[0] == '-')
    {
        const char* row = std::strchr("tmb", caption[1]);
        const char* column = std::strchr("lcr", caption[2]);
        // An unknown letter, or no main window to measure against, leaves the window where it is
        // but still answers true.
        if (!row || !column || !main)
            return true;
        KWRect screen, place;
        main->GetScreenArea(screen);
        locator->GetScreenArea(place);
        const Sint64 r = row - "tmb", c = column - "lcr";
        const Sint64 spareX =
            (Sint64(screen.right) - screen.left) - (Sint64(place.right) - place.left);
        const Sint64 spareY =
            (Sint64(screen.bottom) - screen.top) - (Sint64(place.bottom) - place.top);
        // The factor 0, 1 or 2 picks none, half or all of the spare room. With a 1024 wide screen,
        // a 200 wide locator at 50 and factor 1, the spare is 824 and the move 412 - 50 = 362.
        const Sint64 dx = spareX * c / 2 - place.left;
        const Sint64 dy = spareY * r / 2 - place.top;
        window->MoveBy(PlacementSaturate(dx), PlacementSaturate(dy));
        return true;
    }
    // Other captions are read as a window id; 0 stands for no anchor and gives false.
    const Uint32 anchor = PXHexToUint32(caption);
    cIKWWin* found = anchor ? PlacementFind(root, anchor) : nullptr;
    return found && VYRAlignWindowToAnchor(window, locator, found);
}

bool AlignWindowsByTags(const tVYRWindowSet& windows, cIKWWin* root)
{
    // Each window is looked up again by its id below the root. One that cannot be placed does not
    // stop the others, and the result does not report it.
    for (cIKWWin* window : windows)
        PlaceWindowByTag(window->GetID(), kVYRPlacementLocatorID, 0, root);
    return true;
}

Uint32 CollectChildWindows(cIKWWin* window, tVYRWindowSet& out)
{
    // Cleared first, so a null window leaves an empty set and the answer 0.
    out.clear();
    for (cIKWWin* child : PlacementChildren(window))
        out.insert(child);
    return static_cast<Uint32>(out.size());
}

Uint32 CollectChildWindowsExcept(cIKWWin* window, const tVYRWindowSet& excluded,
                                 tVYRWindowSet& out)
{
    tVYRWindowSet children;
    CollectChildWindows(window, children);
    // Cleared before the excluded set is read, so the two must not be the same object; otherwise
    // nothing would be excluded.
    out.clear();
    for (cIKWWin* child : children)
        if (excluded.count(child) == 0)
            out.insert(child);
    return static_cast<Uint32>(out.size());
}
