#pragma once

// Starts the window system's video once for the life of the process, with its OpenGL library
// loaded; false when there is no video. Shared by the display and window layers.
bool PXPlatformStartVideo();

struct sPXWindow;
struct SDL_Window;
// The window system's window behind a window of the layer.
SDL_Window* PXPlatformNativeWindow(sPXWindow* window);
