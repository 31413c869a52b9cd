#pragma once

#include <cstdint>

// The system's mouse pointer and the mouse settings of the desktop.

// The pointer's position on the screen; false without a display.
bool PXGetCursorScreenPosition(std::int32_t& x, std::int32_t& y);
// The window system's own pointer over the program's windows.
void PXShowSystemCursor(bool show);
bool PXIsSystemCursorShown();

// Lines one wheel notch scrolls; 0xffffffff scrolls a page. Linux desktops keep no such
// setting: the layer holds it, 3 until it is set.
std::uint32_t PXGetWheelScrollLines();
void PXSetWheelScrollLines(std::uint32_t lines);
