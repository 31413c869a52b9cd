#pragma once

#include "util/PXTypes.h"

class cIKWUnknown;

// The developer editors' windows that the game's window classes make by class id; the classes
// themselves stay private to the editors.
constexpr Uint32 kVYRWinLotConfigurationChooserCID = 0xc918c6ff;
constexpr Uint32 kVYRWinLotConfigurationEditorCID = 0x4918c704;
constexpr Uint32 kVYRWinNetworkLotChooserCID = 0x29aad0f6;
constexpr Uint32 kVYRWinNetworkLotEditorCID = 0x29ab0142;

// Each a new window with a count of 0, through its base interface; null when it cannot be made.
cIKWUnknown* VYRCreateLotConfigurationChooser();
cIKWUnknown* VYRCreateLotConfigurationEditor();
cIKWUnknown* VYRCreateNetworkLotChooser();
cIKWUnknown* VYRCreateNetworkLotEditor();
