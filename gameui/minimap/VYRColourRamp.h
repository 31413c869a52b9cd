#pragma once

#include "util/PXTypes.h"

// Expands (position, colour) stop pairs into count colours, each channel interpolated between
// the stops around an entry; entries before the first stop take its colour, entries from the
// last stop on the last colour. words is the number of 32-bit words in stops.
void VYRBuildColourRamp(Uint32* out, Sint32 count, const Uint32* stops, Uint32 words);
