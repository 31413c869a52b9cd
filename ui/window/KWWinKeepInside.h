#pragma once

#include "util/PXTypes.h"

class cIKWWin;

// Moves the window, keeping its size, so that it lies inside its parent's area: a window that
// sticks out on the right or at the bottom moves left or up, one left of or above the parent
// moves right or down, and one larger than its parent keeps its top-left corner in the parent's.
// Nothing moves without a parent of some size. True when the window moved.
bool KWWinKeepInsideParent(cIKWWin* window);

// The screen the layouts are drawn for.
constexpr Sint32 kKWWinLayoutScreenWidth = 640;
constexpr Sint32 kKWWinLayoutScreenHeight = 480;

// Moves the window so that its layout, drawn for a 640 x 480 screen, stands in the middle of a
// larger parent, as on a screen of its own: by half of what the parent has to spare each way.
// A window that covers its whole parent (a dialog sized to its screen) moves its children
// instead. Nothing moves in a parent of 640 x 480 or less. The window then keeps inside its
// parent. True when anything moved.
bool KWWinCentreLayoutScreen(cIKWWin* window);
