#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIVYREffect;

// The grid of cells that placement tools draw around the cursor: the city's "local_grid"
// effect, kept in a slot of the tool and moved cell by cell with the cursor.

// Fills an empty slot from the city's effects manager; it stays empty for an unknown effect.
void VYRAcquireLocalGridOverlay(cKWRefPtr<cIVYREffect>& slot);
// Places the grid just inside the corner of the cell under the position (x, height, z).
void VYRDrawLocalGridOverlay(cKWRefPtr<cIVYREffect>& slot, const Float32 (&position)[3]);
void VYRSetOverlayVisible(cKWRefPtr<cIVYREffect>& slot, bool show);
// Stops the effect when it runs and empties the slot.
void VYRReleaseOverlay(cKWRefPtr<cIVYREffect>& slot);
