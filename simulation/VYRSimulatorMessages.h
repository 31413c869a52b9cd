#pragma once

#include "util/PXTypes.h"

// The simulator's day changed; listeners ask it for the new day number.
constexpr Uint32 kVYRMessageZurNewDay = 0x66956814;

// The 24-hour clock's lighting period ends and begins.
constexpr Uint32 kVYRMessageNightLightsOff = 0xc9da96e8;
constexpr Uint32 kVYRMessageNightLightsOn = 0xc9da96e9;
