#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

class cIKWString;
class cIKWWin;

// The city the player picked to import: the region that holds it and its place there, or, with
// regionIndex -1, the path of a saved city file.
struct sVYRCityPick
{
    Sint32 regionIndex = -1;
    Sint32 tileX = 0;
    Sint32 tileY = 0;
    cPXString path;
};

// The game windows' small modal dialogs, as the screens ask them. The game windows install
// theirs at start; until they do, every question answers that nothing was chosen, so no action
// that needs the player's answer runs without it.
class cIVYRGameDialogs
{
public:
    virtual ~cIVYRGameDialogs() = default;
    // A region index, or -1 when no region was made or picked.
    virtual Sint32 RunNewRegionDialog(cIKWWin* parent) = 0;
    virtual Sint32 RunChooseRegionDialog(cIKWWin* parent) = 0;
    virtual bool RunDeleteRegionDialog(cIKWWin* parent) = 0;
    // Asked before the screen changes the selected tile.
    virtual bool RunConfirmDialog(cIKWWin* parent) = 0;
    // The tile's size in region tiles; false when nothing was picked.
    virtual bool RunImportCityDialog(cIKWWin* parent, Uint32 width, Uint32 height,
                                     sVYRCityPick& out) = 0;
    // A two-button question; true for yes. A label left null keeps its button's own caption.
    virtual bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                                   const cIKWString* yesLabel, const cIKWString* noLabel) = 0;
};

// Null takes the installed dialogs away again.
void VYRSetGameDialogs(cIVYRGameDialogs* dialogs);
cIVYRGameDialogs* VYRGetGameDialogs();

Sint32 VYRRunNewRegionDialog(cIKWWin* parent);
Sint32 VYRRunChooseRegionDialog(cIKWWin* parent);
bool VYRRunDeleteRegionDialog(cIKWWin* parent);
bool VYRRunConfirmDialog(cIKWWin* parent);
bool VYRRunImportCityDialog(cIKWWin* parent, Uint32 width, Uint32 height, sVYRCityPick& out);
