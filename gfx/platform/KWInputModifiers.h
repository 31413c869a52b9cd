#pragma once

#include "util/PXTypes.h"

// Modifier flags of the mouse and keyboard messages.
constexpr Uint32 kKWModifierShift = 0x1;
constexpr Uint32 kKWModifierControl = 0x2;
constexpr Uint32 kKWModifierAlt = 0x4;
constexpr Uint32 kKWModifierLeftButton = 0x10;
constexpr Uint32 kKWModifierRightButton = 0x20;
constexpr Uint32 kKWModifierMiddleButton = 0x40;
// Keyboard only: the key was already down before this message.
constexpr Uint32 kKWModifierWasDown = 0x40000000;
