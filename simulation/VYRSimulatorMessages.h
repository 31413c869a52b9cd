#pragma once

#include "util/PXTypes.h"

// The simulator's day changed; listeners ask it for the new day number.
constexpr Uint32 kVYRMessageZurNewDay = 0x66956814;

// A demand's value changed: data word 1 the demand id, word 2 the signed per-mille figure
// (-1000 to 1000) of its cap.
constexpr Uint32 kMsgTypeDemandChanged = 0x426840a0;
