#pragma once

#include "util/PXTypes.h"

// The city view's messages that the signs standing in the city hear.

// The camera's zoom or rotation changed.
constexpr Uint32 kVYRMessageViewZRChange3 = 0xa6b79602;
// Data word 2 points to where the view keeps its new occupant filter; object 1 may carry a lot
// map.
constexpr Uint32 kVYRMessagePostViewFilterChange = 0x06cdb65b;
