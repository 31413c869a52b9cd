#pragma once

// Starts the window system's video once for the life of the process, with its OpenGL library
// loaded; false when there is no video. Shared by the display and window layers.
bool PXPlatformStartVideo();

struct sPXWindow;
struct SDL_Window;
// The window system's window behind a window of the layer.
SDL_Window* PXPlatformNativeWindow(sPXWindow* window);

// Watches the window system's connection of the window from then on: when the display goes
// away (its X server ends), the run gets a quit message with kPXDisplayLostExitCode instead of
// the window system's library ending the process. Once per process.
void PXPlatformWatchDisplay(SDL_Window* window);
