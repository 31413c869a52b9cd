#pragma once

#include "util/PXTypes.h"

#include <map>
#include <utility>

class cIKWWin;

// The application's memory of where its dialogs and tool windows stood, by window id, for the
// length of a run: a window opened again comes back where the player left it.
class cVYRWindowPositionStore
{
public:
    // Keeps the window's left and top under its id; false for no window.
    bool SavePosition(cIKWWin* window);
    // False, and nothing moved, when nothing is kept for the window's id. Kept inside its
    // parent, a window that would show less than 8 pixels of itself inside goes to (8, 8).
    bool RestorePosition(cIKWWin* window, bool keepInsideParent) const;

private:
    std::map<Uint32, std::pair<Sint32, Sint32>> mPositions;
};
