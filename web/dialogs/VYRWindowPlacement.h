#pragma once

#include "util/PXTypes.h"

#include <set>

class cIKWWin;

// The window id the layouts give the child that says where its window goes.
constexpr Uint32 kVYRPlacementLocatorID = 0xaaaa;

// Windows by identity, each at most once.
using tVYRWindowSet = std::set<cIKWWin*>;

// The first visible direct child that takes the mouse and holds the screen point; null for none.
cIKWWin* VYRChildAtPoint(cIKWWin* window, Sint32 x, Sint32 y);
// The deepest descendant under the screen point, never the window itself; null for none.
cIKWWin* VYRDeepestWindowAtPoint(cIKWWin* window, Sint32 x, Sint32 y);
// Moves the window so that the locator's top-left corner lies on the anchor's. Always true.
bool VYRAlignWindowToAnchor(cIKWWin* window, cIKWWin* locator, cIKWWin* anchor);
// The window and every window below it stop taking the keyboard focus.
void KWWinDisableFocusTree(cIKWWin* window);
// Places the window with the id below the root (the main window for none) by its locator's
// caption: "-" with a row of "tmb" and a column of "lcr" puts the locator at that edge or corner
// of the main window, a hexadecimal window id against that window; with an anchor id, against
// the anchor. False when a window is missing or the caption names none.
bool PlaceWindowByTag(Uint32 windowId, Uint32 locatorId, Uint32 anchorId, cIKWWin* root);
// Each window of the set by its own locator. Always true.
bool AlignWindowsByTags(const tVYRWindowSet& windows, cIKWWin* root);
// The direct children; the count of the set.
Uint32 CollectChildWindows(cIKWWin* window, tVYRWindowSet& out);
// The direct children not in the excluded set: after a load, the windows it added.
Uint32 CollectChildWindowsExcept(cIKWWin* window, const tVYRWindowSet& excluded,
                                 tVYRWindowSet& out);
