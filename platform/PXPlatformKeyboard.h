#pragma once

#include <cstdint>

// The keyboard and mouse buttons as the window system last reported them, by Windows
// virtual-key code (1 left, 2 right and 4 middle mouse button, 0x10 to 0x12 Shift, Control and
// Alt on either side, letters and digits by their upper-case character, the F keys from 0x70).

// The window system's scan code of a virtual key, or 0 for a key without one (the mouse buttons
// and codes it has no key for).
int PXPlatformScancodeOfVirtualKey(std::uint32_t virtualKey);
// The virtual key of a window-system scan code, either side of a modifier giving the code that
// stands for both; 0 for a key without one.
std::uint32_t PXPlatformVirtualKeyOfScancode(int scancode);
// True while the key or button is down; false for codes without a key.
bool PXPlatformIsKeyDown(std::uint32_t virtualKey);
