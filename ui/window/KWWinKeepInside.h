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

// Whether the window stands for the whole screen: the root of its tree, or a window that covers
// the root's whole area (a screen such as the city view, or a dialog sized to its screen).
bool KWWinIsScreen(cIKWWin* window);

// The window, or its ancestor, that stands on a screen without being one (a panel or dialog of
// it); null when there is none.
cIKWWin* KWWinTopWindowOf(cIKWWin* window);

// Whether the window's area on the screen holds the middle of the other's.
bool KWWinCoversMiddleOf(cIKWWin* window, cIKWWin* other);

// How far a window made from a layout drawn for the small screen moves down on a screen of this
// height to stand in its middle: half of what the screen has to spare; none on a smaller one.
Sint32 KWWinLayoutScreenShiftY(Sint32 screenHeight);
// And right on a screen of this width.
Sint32 KWWinLayoutScreenShiftX(Sint32 screenWidth);

// Places a window made from a layout on its parent: on a screen larger than the 640 x 480 the
// layout was drawn for, it stands as in the middle of a screen of its own (moved by half of
// what the screen has to spare each way); then it keeps inside its parent, and a window larger
// than its parent stands at the top left. A window made by code at a place of the small screen,
// and not yet on one, is given the screen it is to stand on. True when it moved.
bool KWWinPlaceOnScreen(cIKWWin* window, cIKWWin* screen = nullptr);

// Moves the window beside the opener, to its right, else to its left, else below or above it,
// the first side where it fits whole on the screen; where none is wide enough it stays. Then it
// keeps inside its parent. True when it moved.
bool KWWinPlaceBeside(cIKWWin* window, cIKWWin* opener);

// The window takes its parent's whole area; its children stay where they stand on the screen.
void KWWinCoverParent(cIKWWin* window);
