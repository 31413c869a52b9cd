#pragma once

#include "gameui/VYRGameDialogs.h"

// The dialogs the game installs for its screens at start: the region dialogs, the city import
// browser and the game's question dialog.
class cVYRRegionScreenDialogs final : public cIVYRGameDialogs
{
public:
    Sint32 RunNewRegionDialog(cIKWWin* parent) override;
    Sint32 RunChooseRegionDialog(cIKWWin* parent) override;
    bool RunDeleteRegionDialog(cIKWWin* parent) override;
    bool RunConfirmDialog(cIKWWin* parent) override;
    bool RunImportCityDialog(cIKWWin* parent, Uint32 width, Uint32 height,
                             sVYRCityPick& out) override;
    bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                           const cIKWString* yesLabel, const cIKWString* noLabel) override;
};

// The program's one set.
cVYRRegionScreenDialogs& VYRRegionScreenDialogs();
