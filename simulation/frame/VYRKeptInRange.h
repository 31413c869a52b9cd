#pragma once

#include "util/PXTypes.h"

// A number a simulator takes from a tuning or a saved city, kept to the range it works with: a
// NaN gives the fallback (the value the simulator held before), an infinity or a number past the
// range the nearest bound. A number that had to change is said once for each caller and id, so
// that a bad plug-in or save is named without a line for every month or cell.
Float32 VYRKeptInRange(Float32 value, Float32 low, Float32 high, Float32 fallback,
                       const char* caller, Uint32 id);
