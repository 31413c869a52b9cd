#pragma once

// Starts the window system's video once for the life of the process, with its OpenGL library
// loaded; false when there is no video. Shared by the display and window layers.
bool PXPlatformStartVideo();
