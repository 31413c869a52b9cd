/*
 * Answers lock-key state, shows and moves the pointer, and unpacks window messages that travelled
 * as SDL user events. Requests to show or hide the pointer share one count, whose sign decides
 * what the cursor layer is told.
 */
#include "platform/PXPlatformInputState.h"

#include "platform/PXMessagePump.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <cstring>

namespace
{

// Windows starts the count at 0: the pointer is shown.
std::int32_t gCursorShowCount = 0;

} // namespace

bool PXPlatformIsKeyToggled(std::uint32_t virtualKey)
{
    const SDL_Keymod state = SDL_GetModState();
    // These are the Windows virtual-key codes of the three lock keys; any other key counts as not
    // toggled.
    switch (virtualKey)
    {
        case 0x14:
            return (state & KMOD_CAPS) != 0;
        case 0x90:
            return (state & KMOD_NUM) != 0;
        case 0x91:
            return (state & KMOD_SCROLL) != 0;
        default:
            return false;
    }
}

bool PXIsKeyToggled(std::uint32_t virtualKey)
{
    return PXPlatformIsKeyToggled(virtualKey);
}

std::int32_t PXPlatformShowCursorCounted(bool show)
{
    // Calls must balance: from 0, two hides give -2, one show gives -1 with the pointer still
    // hidden, and a second show brings it back at 0.
    gCursorShowCount += show ? 1 : -1;
    PXShowSystemCursor(gCursorShowCount >= 0);
    return gCursorShowCount;
}

bool PXPlatformWarpCursorInWindow(std::int32_t x, std::int32_t y)
{
    if (!PXPlatformStartVideo())
        return false;
    // The position is relative to the window under the pointer or, when there is none, to the one
    // with keyboard focus.
    SDL_Window* window = SDL_GetMouseFocus();
    if (!window)
        window = SDL_GetKeyboardFocus();
    if (!window)
        return false;
    SDL_WarpMouseInWindow(window, x, y);
    return true;
}

bool PXReadPostedWindowMessage(const PXMessage& message, std::uint32_t& type,
                               std::uintptr_t& param1, std::uintptr_t& param2)
{
    // Guards the memcpy below, which reads a whole SDL_Event out of the message's native bytes.
    static_assert(sizeof(SDL_Event) <= sizeof(PXMessage::native));
    if (message.type != kPXMessageNative)
        return false;
    SDL_Event event;
    std::memcpy(&event, message.native, sizeof(event));
    // The pump turns its own quit event into the quit message, so every user event left is a
    // posted window message.
    if (event.type < SDL_USEREVENT || event.type > SDL_LASTEVENT)
        return false;
    type = static_cast<std::uint32_t>(event.user.code);
    param1 = reinterpret_cast<std::uintptr_t>(event.user.data1);
    param2 = reinterpret_cast<std::uintptr_t>(event.user.data2);
    return true;
}
