/*
 * Translates between Windows virtual-key codes and SDL scan codes in both directions and answers
 * whether a key or mouse button is down. Letters, digits, number pad digits and F keys are
 * computed by offset; the other keys come from the kKeys table, which both directions search from
 * the top. The key state is the one SDL keeps itself, so it changes only as the program lets SDL
 * process its events.
 */
#include "platform/PXPlatformKeyboard.h"

#include <SDL.h>

namespace
{

struct sKeyMapping
{
    std::uint32_t virtualKey;
    SDL_Scancode scancode;
    // The other side's key of a modifier that stands for both.
    SDL_Scancode otherSide;
};

// The order matters on the way back from a scan code, where the first match wins. 0x10 to 0x12
// must stay above 0xa0 to 0xa5: the right Shift key then gives 0x10, while 0xa1 still leads to
// that one key.
constexpr sKeyMapping kKeys[] = {
    {0x08, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_UNKNOWN},
    {0x09, SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN},
    {0x0d, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
    {0x10, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
    {0x11, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {0x12, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
    {0x13, SDL_SCANCODE_PAUSE, SDL_SCANCODE_UNKNOWN},
    {0x14, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_UNKNOWN},
    {0x1b, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN},
    {0x20, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN},
    {0x21, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_UNKNOWN},
    {0x22, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_UNKNOWN},
    {0x23, SDL_SCANCODE_END, SDL_SCANCODE_UNKNOWN},
    {0x24, SDL_SCANCODE_HOME, SDL_SCANCODE_UNKNOWN},
    {0x25, SDL_SCANCODE_LEFT, SDL_SCANCODE_UNKNOWN},
    {0x26, SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN},
    {0x27, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UNKNOWN},
    {0x28, SDL_SCANCODE_DOWN, SDL_SCANCODE_UNKNOWN},
    {0x2d, SDL_SCANCODE_INSERT, SDL_SCANCODE_UNKNOWN},
    {0x2e, SDL_SCANCODE_DELETE, SDL_SCANCODE_UNKNOWN},
    {0x6a, SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_UNKNOWN},
    {0x6b, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_UNKNOWN},
    {0x6d, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_UNKNOWN},
    {0x6e, SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_UNKNOWN},
    {0x6f, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_UNKNOWN},
    {0xa0, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_UNKNOWN},
    {0xa1, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_UNKNOWN},
    {0xa2, SDL_SCANCODE_LCTRL, SDL_SCANCODE_UNKNOWN},
    {0xa3, SDL_SCANCODE_RCTRL, SDL_SCANCODE_UNKNOWN},
    {0xa4, SDL_SCANCODE_LALT, SDL_SCANCODE_UNKNOWN},
    {0xa5, SDL_SCANCODE_RALT, SDL_SCANCODE_UNKNOWN},
};

// Offsets work because SDL numbers these keys in a row: 0x73 is SDL_SCANCODE_F1 + 3, the F4 key.
// SDL puts 0 after 9, both in the digit row and on the number pad, so 0 needs its own case.
sKeyMapping _Find(std::uint32_t virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return {virtualKey, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A')),
                SDL_SCANCODE_UNKNOWN};
    if (virtualKey >= '1' && virtualKey <= '9')
        return {virtualKey, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1')),
                SDL_SCANCODE_UNKNOWN};
    if (virtualKey == '0')
        return {virtualKey, SDL_SCANCODE_0, SDL_SCANCODE_UNKNOWN};
    if (virtualKey >= 0x61 && virtualKey <= 0x69)
        return {virtualKey, static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (virtualKey - 0x61)),
                SDL_SCANCODE_UNKNOWN};
    if (virtualKey == 0x60)
        return {virtualKey, SDL_SCANCODE_KP_0, SDL_SCANCODE_UNKNOWN};
    if (virtualKey >= 0x70 && virtualKey <= 0x7b)
        return {virtualKey, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (virtualKey - 0x70)),
                SDL_SCANCODE_UNKNOWN};
    for (const sKeyMapping& key : kKeys)
        if (key.virtualKey == virtualKey)
            return key;
    // SDL_SCANCODE_UNKNOWN is 0, which PXPlatformScancodeOfVirtualKey passes on for a code found
    // nowhere.
    return {virtualKey, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
}

} // namespace

// Mirrors the ranges of _Find, so both must change together. The table loop compares otherSide
// only when it is set; without that test scan code 0 would match the first entry and come back as
// 0x08.
std::uint32_t PXPlatformVirtualKeyOfScancode(int scancode)
{
    const auto inRange = [scancode](SDL_Scancode first, SDL_Scancode last)
    { return scancode >= first && scancode <= last; };
    if (inRange(SDL_SCANCODE_A, SDL_SCANCODE_Z))
        return 'A' + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_A);
    if (inRange(SDL_SCANCODE_1, SDL_SCANCODE_9))
        return '1' + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (inRange(SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9))
        return 0x61 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_KP_1);
    if (scancode == SDL_SCANCODE_KP_0)
        return 0x60;
    if (inRange(SDL_SCANCODE_F1, SDL_SCANCODE_F12))
        return 0x70 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1);
    // The first entry that names the code: the modifiers that stand for both sides come first.
    for (const sKeyMapping& key : kKeys)
        if (key.scancode == scancode ||
            (key.otherSide != SDL_SCANCODE_UNKNOWN && key.otherSide == scancode))
            return key.virtualKey;
    return 0;
}

int PXPlatformScancodeOfVirtualKey(std::uint32_t virtualKey)
{
    return _Find(virtualKey).scancode;
}

bool PXPlatformIsKeyDown(std::uint32_t virtualKey)
{
    // The mouse buttons; Linux has no system-wide swap of them.
    const struct
    {
        std::uint32_t virtualKey;
        Uint32 mask;
    } buttons[] = {{1, SDL_BUTTON_LMASK}, {2, SDL_BUTTON_RMASK}, {4, SDL_BUTTON_MMASK}};
    // Buttons are looked up first because kKeys has no entries for codes 1, 2 and 4.
    for (const auto& button : buttons)
        if (button.virtualKey == virtualKey)
            return (SDL_GetMouseState(nullptr, nullptr) & button.mask) != 0;
    const sKeyMapping key = _Find(virtualKey);
    if (key.scancode == SDL_SCANCODE_UNKNOWN)
        return false;
    int count = 0;
    // The array belongs to SDL and must not be freed; count is its length and bounds the index
    // below.
    const Uint8* state = SDL_GetKeyboardState(&count);
    const auto down = [&](SDL_Scancode code)
    { return code != SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0; };
    // Either side is enough: 0x11 is down while the left or right Control key is held, and 0x0d
    // also follows the number pad's Enter. For 0xa2 only the left key counts.
    return state && (down(key.scancode) || down(key.otherSide));
}
