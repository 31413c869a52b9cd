#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWString;

// What the player picked in the city picker: a city of another region, or a city file.
struct sVYRCityPick
{
    Sint32 regionIndex = -1;
    cKWRefPtr<cIKWUnknown> city;
    cPXString file;
    bool fromFile = false;
};

// The game windows' small modal dialogs, as the screens ask them. The game windows install
// theirs; until they do, every question answers that nothing was chosen, so no action that
// needs the player's answer runs without it.
class cIVYRGameDialogs
{
public:
    virtual ~cIVYRGameDialogs() = default;
    // -1 when no region was made or picked.
    virtual Sint32 ShowNewRegionDialog(cIKWUnknown* owner) = 0;
    virtual Sint32 ShowRegionPicker(cIKWUnknown* owner) = 0;
    virtual bool ConfirmDeleteRegion(cIKWUnknown* owner) = 0;
    virtual bool ConfirmDeleteCity(cIKWUnknown* owner) = 0;
    // The tile's size in region tiles; false when nothing was picked.
    virtual bool ShowCityPicker(cIKWUnknown* owner, Uint32 width, Uint32 height,
                                sVYRCityPick& out) = 0;
    // A two-button question; true for yes.
    virtual bool ShowConfirmDialog(const cIKWString& message, const cIKWString& caption,
                                   const cIKWString& third, Uint32 flags) = 0;
};

// Null takes the installed dialogs away again.
void VYRSetGameDialogs(cIVYRGameDialogs* dialogs);
cIVYRGameDialogs* VYRGetGameDialogs();

Sint32 VYRShowNewRegionDialog(cIKWUnknown* owner);
Sint32 VYRShowRegionPicker(cIKWUnknown* owner);
bool VYRConfirmDeleteRegion(cIKWUnknown* owner);
bool VYRConfirmDeleteCity(cIKWUnknown* owner);
bool VYRShowCityPicker(cIKWUnknown* owner, Uint32 width, Uint32 height, sVYRCityPick& out);
// Without installed dialogs, the game's question dialog asks.
bool ShowConfirmDialog(const cIKWString& message, const cIKWString& caption,
                       const cIKWString& third, Uint32 flags);
