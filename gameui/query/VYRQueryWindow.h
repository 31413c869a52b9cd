#pragma once

#include "util/PXTypes.h"

class cIVYROccupant;

// A building's exemplar names its query window's layout by this property (the instance of the
// layout in the layouts' group).
constexpr Uint32 kVYRPropertyQueryWindowLayout = 0x2a499f85;
constexpr Uint32 kVYRQueryWindowLayoutGroup = 0x96a006b0;
// The window of the layout that is the query window.
constexpr Uint32 kVYRQueryWindowID = 0x10000005;
// Played when a click opens no window.
constexpr Uint32 kVYRQueryPlainSoundID = 0xaa62c9d5;

// Runs the occupant's query window modally: filled from the city, refreshed while it is open,
// funding sliders taking effect at once, and on closing with code 0 the edited fields written
// back. True when a window opened and was closed with code 0.
bool VYROpenQueryWindow(cIVYROccupant* occupant);
