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

Sint32 VYRShowNewRegionDialog(cIKWUnknown* owner)
{
    return sGameDialogs ? sGameDialogs->ShowNewRegionDialog(owner) : -1;
}

Sint32 VYRShowRegionPicker(cIKWUnknown* owner)
{
    return sGameDialogs ? sGameDialogs->ShowRegionPicker(owner) : -1;
}

bool VYRConfirmDeleteRegion(cIKWUnknown* owner)
{
    return sGameDialogs && sGameDialogs->ConfirmDeleteRegion(owner);
}

bool VYRConfirmDeleteCity(cIKWUnknown* owner)
{
    return sGameDialogs && sGameDialogs->ConfirmDeleteCity(owner);
}

bool VYRShowCityPicker(cIKWUnknown* owner, Uint32 width, Uint32 height, sVYRCityPick& out)
{
    return sGameDialogs && sGameDialogs->ShowCityPicker(owner, width, height, out);
}

bool ShowConfirmDialog(const cIKWString& message, const cIKWString& caption,
                       const cIKWString& third, Uint32 flags)
{
    if (sGameDialogs)
        return sGameDialogs->ShowConfirmDialog(message, caption, third, flags);
    // The game's own question, its texts in its order; the third names the yes button.
    return ShowConfirmDialog(caption, message, &third, nullptr);
}
