/*
 * Keeps one pointer to the installed dialogs and passes the screens' questions on to it. With none
 * installed, the region questions answer -1, the others false, and the import question leaves its
 * out value untouched. The pointer holds no reference, so the installer must set null before its
 * dialogs go away.
 */
#include "gameui/VYRGameDialogs.h"

namespace
{
cIVYRGameDialogs* sGameDialogs = nullptr;
} // namespace

void VYRSetGameDialogs(cIVYRGameDialogs* dialogs)
{
    sGameDialogs = dialogs;
}

cIVYRGameDialogs* VYRGetGameDialogs()
{
    return sGameDialogs;
}

Sint32 VYRRunNewRegionDialog(cIKWWin* parent)
{
    return sGameDialogs ? sGameDialogs->RunNewRegionDialog(parent) : -1;
}

Sint32 VYRRunChooseRegionDialog(cIKWWin* parent)
{
    return sGameDialogs ? sGameDialogs->RunChooseRegionDialog(parent) : -1;
}

bool VYRRunDeleteRegionDialog(cIKWWin* parent)
{
    return sGameDialogs && sGameDialogs->RunDeleteRegionDialog(parent);
}

bool VYRRunConfirmDialog(cIKWWin* parent)
{
    return sGameDialogs && sGameDialogs->RunConfirmDialog(parent);
}

bool VYRRunImportCityDialog(cIKWWin* parent, Uint32 width, Uint32 height, sVYRCityPick& out)
{
    return sGameDialogs && sGameDialogs->RunImportCityDialog(parent, width, height, out);
}
