#pragma once

#include "util/PXTypes.h"

// True while the key (a Windows virtual-key code) or mouse button (1 left, 2 right, 4 middle)
// is down at this moment, as the window system last reported it.
bool PXIsKeyDown(Uint32 virtualKey);
