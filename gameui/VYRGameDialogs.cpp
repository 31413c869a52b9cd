#include "gameui/VYRGameDialogs.h"

#include "web/dialogs/VYRModalDialogs.h"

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

bool ShowConfirmDialog(const cIKWString& message, const cIKWString& caption,
                       const cIKWString& third, Uint32 flags)
{
    if (sGameDialogs)
        return sGameDialogs->ShowConfirmDialog(message, caption, third, flags);
    // The game's own question, its texts in its order; the third names the yes button.
    return ShowConfirmDialog(caption, message, &third, nullptr);
}
