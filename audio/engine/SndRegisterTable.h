#pragma once

#include "util/PXTypes.h"

// Track programs and callers name registers by small numbers: 0..79 stand for register ids,
// except the few numbers the table leaves to themselves. Any other id comes back unchanged.
Uint32 SndRegisterId(Uint32 idOrNumber);
