#pragma once

// What the desktop offers a program: message boxes, starting other programs, the user's special
// folders and whether one of the program's windows has the input focus.

#include <string>
#include <vector>

// Shows a message box with one OK button when a display exists and the window system is not
// asked to run headless (SDL_VIDEODRIVER "offscreen" or "dummy"); otherwise, or when the box
// cannot be shown, writes "caption: text" as a line to standard error. Answers 1 once the
// message was shown or written, else 0.
int PXPlatformShowMessageBox(const char* caption, const char* text);

// Starts the program, found on PATH, with the arguments, each passed as one argument of its own
// and never through a shell. The program runs on detached: true once it was started.
bool PXPlatformStartProgram(const char* program, const std::vector<std::string>& arguments);

// True while a window of this program has the keyboard focus.
bool PXPlatformIsAppForeground();

// The user's folders of the desktop's user-dirs settings ("user-dirs.dirs" in the settings
// folder), each with a trailing '/': the desktop (else ~/Desktop) and the documents folder
// (else the home folder). False when no home folder is known.
bool PXPlatformGetDesktopFolder(std::string& out);
bool PXPlatformGetDocumentsFolder(std::string& out);
// The first "fonts" folder found under the system data folders ($XDG_DATA_DIRS, else
// /usr/local/share and /usr/share), else /usr/share/fonts/; with a trailing '/'.
std::string PXPlatformGetFontsFolder();
