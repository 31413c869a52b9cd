#pragma once

#include "gameui/cIVYRView3DWin.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"

// Gives the keys back once a window of the game has closed: to the window that had them before
// it opened, when that one can still take them, else to the city view while a city is open. The
// root window counts as none: keys that reach it reach no screen.
inline void VYRGiveFocusBack(cIKWWinMgr* manager, cIKWWin* remembered)
{
    if (!manager)
        return;
    if (remembered && remembered != manager->GetMainWindow() && manager->IsWindow(remembered) &&
        manager->SetFocus(remembered) == remembered)
        return;
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        if (cIKWWin* window = view->GetWindow(); window && manager->IsWindow(window))
            manager->SetFocus(window);
}
