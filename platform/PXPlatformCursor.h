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

// A mouse cursor of the window system.
struct sPXCursor;

// The window system's standard cursor for a Windows standard-cursor id (1 arrow, 2 cross,
// 3 text beam, 5 no, 6 to 10 the sizing arrows, 11 up arrow, 15 wait, 16 help, 17 working in the
// background), made on first use and kept; null for other ids, before the window system has been
// started and where it makes no cursors.
sPXCursor* PXGetStandardCursor(std::uint32_t id);

// Windows' two cursor planes, an AND (transparency) and an XOR (colour) plane of 32 rows of 4
// bytes, top row first, leftmost pixel in the highest bit, as the window system's data and mask
// planes: opaque black where both bits are 0, white for XOR alone, inverted where both are set.
void PXConvertCursorPlanes(const std::uint8_t (&andPlane)[128], const std::uint8_t (&xorPlane)[128],
                           std::uint8_t (&data)[128], std::uint8_t (&mask)[128]);
// A 32 x 32 two-colour cursor from the planes; null where the window system makes no cursors.
// The caller destroys it.
sPXCursor* PXCreateCursorFromPlanes(const std::uint8_t (&andPlane)[128],
                                    const std::uint8_t (&xorPlane)[128], int hotX, int hotY);
// Standard cursors are kept and not destroyed.
void PXDestroyCursor(sPXCursor* cursor);
// Shows the cursor over the program's windows; null does nothing.
void PXSetCursor(sPXCursor* cursor);
