#pragma once

#include "util/PXTypes.h"

// The simulator's day changed; listeners ask it for the new day number.
constexpr Uint32 kVYRMessageZurNewDay = 0x66956814;
