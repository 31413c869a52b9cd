#pragma once

#include <cstdint>

struct PXMessage;

// What the window manager asks of the window system beyond the window layer: toggle keys, the
// pointer's show counter and position, and the messages posted to windows as they come out of
// the pump.

// Caps Lock (0x14), Num Lock (0x90) and Scroll Lock (0x91) as the window system reports them;
// false for every other key.
bool PXPlatformIsKeyToggled(std::uint32_t virtualKey);
// The game's name for the same question.
bool PXIsKeyToggled(std::uint32_t virtualKey);

// A show counter over the system pointer: shown while the count is 0 or more. Answers the count
// after the change.
std::int32_t PXPlatformShowCursorCounted(bool show);

// Moves the pointer to client coordinates of the program's window that has the mouse or the
// keyboard; false when neither is ours.
bool PXPlatformWarpCursorInWindow(std::int32_t x, std::int32_t y);

// A message posted with PXPostWindowMessage, read without dispatching it; false for every
// other message.
bool PXReadPostedWindowMessage(const PXMessage& message, std::uint32_t& type,
                               std::uintptr_t& param1, std::uintptr_t& param2);
