#pragma once

#include <cstdint>

// The display's settings and changes of the screen resolution. Full-screen windows show at their
// own size, so a change only checks that the display offers it.

struct sPXDisplaySettings
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    // Hertz; 0 when the display does not say.
    std::uint32_t refreshRate = 0;
};

// Where the settings come from: the window system, or a source that a test installs.
class cPXDisplaySource
{
public:
    virtual ~cPXDisplaySource() = default;
    virtual bool GetDesktopSettings(sPXDisplaySettings& out) = 0;
    // The settings the display offers, from index 0 on; false past the last.
    virtual bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) = 0;
    virtual bool ChangeResolution(std::uint32_t width, std::uint32_t height) = 0;
    virtual void RestoreResolution() = 0;
};

// The settings of the desktop as it is now.
bool PXGetDesktopDisplaySettings(sPXDisplaySettings& out);
// Lists the settings the display offers; false past the last.
bool PXGetDisplaySettings(std::uint32_t index, sPXDisplaySettings& out);
// False when the display offers no such size.
bool PXChangeScreenResolution(std::uint32_t width, std::uint32_t height);
// The desktop's own resolution again.
void PXRestoreScreenResolution();

// The exit code of a run whose display went away while it ran.
constexpr int kPXDisplayLostExitCode = 1;
// True once the display the game's windows are on has gone away; its windows then draw nowhere
// and the run ends as a quit does.
bool PXDisplayWasLost();
// What the run does when the display goes away at a moment it cannot wait for its quit (a
// connection of the window library's own breaks, and the library would end the process at once):
// called on the main thread, it must not return. None set, the process ends as the library ends it.
void PXSetDisplayLostHandler(void (*handler)());

// The graphics memory in bytes (at most 4 GiB less one) as the current OpenGL context's device
// reports it; false when no context is current or its device does not say.
bool PXQueryVideoMemory(std::uint32_t& freeBytes, std::uint32_t& totalBytes);

// Null goes back to the window system's settings. The source is not owned.
void PXSetDisplaySource(cPXDisplaySource* source);
