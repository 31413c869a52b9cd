#pragma once

class cIKWWin;

// Moves the window, keeping its size, so that it lies inside its parent's area: a window that
// sticks out on the right or at the bottom moves left or up, one left of or above the parent
// moves right or down, and one larger than its parent keeps its top-left corner in the parent's.
// Nothing moves without a parent of some size. True when the window moved.
bool KWWinKeepInsideParent(cIKWWin* window);
