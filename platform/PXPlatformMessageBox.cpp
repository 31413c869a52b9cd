#include "platform/PXPlatformMessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

std::atomic<int> sShowing{0};

// A headless video driver has no screen to show a box on, and SDL would put one on whatever X
// display the environment names instead.
bool _CanShowMessageBox()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
}

} // namespace

int PXShowMessageBox(const char* text, const char* caption)
{
    if (!_CanShowMessageBox())
        return 0;
    ++sShowing;
    const bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "",
                                                text ? text : "", nullptr) == 0;
    --sShowing;
    return shown ? 1 : 0;
}

bool PXIsMessageBoxShowing()
{
    return sShowing.load() > 0;
}
