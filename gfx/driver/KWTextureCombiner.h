#pragma once

#include "util/PXTypes.h"

class cIKWGDriver;
struct GDriverCombinerDesc;

// Sets the whole combiner of a unit through the driver's own combiner calls, for the drivers
// that combine; the unit stays selected. A null description does nothing.
void KWSetTextureCombiner(cIKWGDriver& driver, const GDriverCombinerDesc* desc, Uint32 unit);
