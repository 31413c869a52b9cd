/*
 * Puts the free functions that run the dialogs behind the cIVYRGameDialogs interface, so that
 * screens can call them through one object. The class has no state of its own; each method
 * forwards its arguments and returns the answer.
 */
#include "gameui/panels/dialogs/cVYRRegionScreenDialogs.h"

#include "gameui/panels/dialogs/cVYRImportCityDialog.h"
#include "gameui/panels/dialogs/cVYRRegionDialogs.h"
#include "web/dialogs/VYRModalDialogs.h"

Sint32 cVYRRegionScreenDialogs::RunNewRegionDialog(cIKWWin* parent)
{
    // The leading :: selects the free function. Without it the name would find this method, which
    // would call itself without end.
    return ::RunNewRegionDialog(parent);
}

Sint32 cVYRRegionScreenDialogs::RunChooseRegionDialog(cIKWWin* parent)
{
    return ::RunChooseRegionDialog(parent);
}

bool cVYRRegionScreenDialogs::RunDeleteRegionDialog(cIKWWin* parent)
{
    return ::RunDeleteRegionDialog(parent);
}

bool cVYRRegionScreenDialogs::RunConfirmDialog(cIKWWin* parent)
{
    return ::RunConfirmDialog(parent);
}

bool cVYRRegionScreenDialogs::RunImportCityDialog(cIKWWin* parent, Uint32 width, Uint32 height,
                                                  sVYRCityPick& out)
{
    // Filled locally and copied only on success, so a failed or cancelled import leaves the
    // caller's value untouched.
    sVYRCityPick pick;
    if (!::RunImportCityDialog(parent, width, height, pick.regionIndex, pick.tileX, pick.tileY,
                               pick.path))
        return false;
    out = pick;
    return true;
}

bool cVYRRegionScreenDialogs::ShowConfirmDialog(const cIKWString& caption,
                                                const cIKWString& message,
                                                const cIKWString* yesLabel,
                                                const cIKWString* noLabel)
{
    return ::ShowConfirmDialog(caption, message, yesLabel, noLabel);
}

// The object is built on the first call and shared by all later ones.
cVYRRegionScreenDialogs& VYRRegionScreenDialogs()
{
    static cVYRRegionScreenDialogs dialogs;
    return dialogs;
}
