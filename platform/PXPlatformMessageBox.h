#pragma once

// A modal box with a text, a caption and one button, on the program's display. Answers 1 once
// the player closed it, 0 when no box could be shown (without a display, for one).
int PXShowMessageBox(const char* text, const char* caption);

// Whether a box stands now, on any thread: it waits for the player however the program is asked
// to end.
bool PXIsMessageBoxShowing();
