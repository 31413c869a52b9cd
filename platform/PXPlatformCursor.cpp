#include "platform/PXPlatformCursor.h"

#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <atomic>

namespace
{

std::atomic<std::uint32_t> gWheelScrollLines{3};

} // namespace

bool PXGetCursorScreenPosition(std::int32_t& x, std::int32_t& y)
{
    if (!PXPlatformStartVideo())
        return false;
    int left = 0;
    int top = 0;
    SDL_GetGlobalMouseState(&left, &top);
    x = left;
    y = top;
    return true;
}

void PXShowSystemCursor(bool show)
{
    if (PXPlatformStartVideo())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool PXIsSystemCursorShown()
{
    return PXPlatformStartVideo() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

std::uint32_t PXGetWheelScrollLines()
{
    return gWheelScrollLines.load();
}

void PXSetWheelScrollLines(std::uint32_t lines)
{
    gWheelScrollLines.store(lines);
}
