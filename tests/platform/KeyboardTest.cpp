/*
 * Checks a table of virtual key codes against SDL scancodes, where 0 means that the code has no
 * key, and that each of them reads as up while there is no input.
 */
#include "platform/PXPlatformKeyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(Keyboard, VirtualKeysNameTheirScancodesAndNothingIsDownWithoutInput)
{
    // The general codes 0x10 and 0x11 come out as the left-hand keys, while 0xa3 names the right
    // control key itself.
    const struct
    {
        std::uint32_t virtualKey;
        int scancode;
    } cases[] = {
        {'A', SDL_SCANCODE_A},
        {'Z', SDL_SCANCODE_Z},
        {'0', SDL_SCANCODE_0},
        {'9', SDL_SCANCODE_9},
        {0x10, SDL_SCANCODE_LSHIFT},
        {0x11, SDL_SCANCODE_LCTRL},
        {0x20, SDL_SCANCODE_SPACE},
        {0x70, SDL_SCANCODE_F1},
        {0x7b, SDL_SCANCODE_F12},
        {0x60, SDL_SCANCODE_KP_0},
        {0x69, SDL_SCANCODE_KP_9},
        {0xa3, SDL_SCANCODE_RCTRL},
        {1, 0},
        {0xff, 0},
        {0x07, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PXPlatformScancodeOfVirtualKey(c.virtualKey), c.scancode) << c.virtualKey;
        EXPECT_FALSE(PXPlatformIsKeyDown(c.virtualKey)) << c.virtualKey;
    }
}
