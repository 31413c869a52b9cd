#pragma once

#include <cstdint>

// The system's input method as the program sees it: text input on and off, the composition in
// progress and the screen area below which the system opens its candidate list. The program
// draws the composition itself, so the system is asked to draw none and to send compositions
// longer than an editing event's buffer whole. Main thread only.

// Asks the window system for the input-method events this layer expects; call before the video
// subsystem starts. Later calls do nothing.
void PXTextInputConfigure();
void PXTextInputStart();
void PXTextInputStop();
bool PXTextInputIsActive();
// Drops the composition in progress without committing it.
void PXTextInputClearComposition();
// In the coordinates of the window with the keyboard focus.
void PXTextInputSetRect(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom);
