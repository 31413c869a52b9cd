/*
 * Records key presses and releases in a byte array for quick tests and in a set for listing the
 * held keys; KeyDown and KeyUp change both together, while the async and toggle queries ask the
 * window system instead.
 */
#include "ui/services/cKWKeyStateTable.h"

#include "platform/PXPlatformInputState.h"
#include "platform/PXPlatformKeyboard.h"

#include <cstring>

namespace
{

constexpr Uint32 kKeyStateShift = 0x10;
constexpr Uint32 kKeyStateControl = 0x11;
constexpr Uint32 kKeyStateAlt = 0x12;

} // namespace

void cKWKeyStateTable::Reset()
{
    std::memset(mDown, 0, sizeof(mDown));
    mHeld.clear();
}

bool cKWKeyStateTable::IsKeyComboDown(Uint32 key, Uint32 modifiers)
{
    // The match is exact: with Ctrl and Shift held GetModifiers gives 0x3, so asking for 0x2
    // fails.
    return IsKeyDown(key) && GetModifiers() == modifiers;
}

bool cKWKeyStateTable::IsKeyDown(Uint32 key)
{
    // The elements are bytes, so sizeof is also the number of keys, 256.
    return key < sizeof(mDown) && mDown[key] != 0;
}

bool cKWKeyStateTable::IsKeyDownAsync(Uint32 key)
{
    // The window system reports the mouse buttons as the user swapped them already.
    return PXPlatformIsKeyDown(key);
}

bool cKWKeyStateTable::IsModifierKey(Uint32 key)
{
    return key == kKeyStateShift || key == kKeyStateControl || key == kKeyStateAlt;
}

Uint32 cKWKeyStateTable::GetModifiers()
{
    return (IsKeyDown(kKeyStateShift) ? 0x1u : 0u) | (IsKeyDown(kKeyStateControl) ? 0x2u : 0u) |
           (IsKeyDown(kKeyStateAlt) ? 0x4u : 0u);
}

bool cKWKeyStateTable::IsKeyToggled(Uint32 key)
{
    return PXPlatformIsKeyToggled(key);
}

void cKWKeyStateTable::KeyDown(Uint32 key)
{
    // A repeated press of a held key changes nothing.
    if (key >= sizeof(mDown) || mDown[key])
        return;
    mDown[key] = 1;
    mHeld.insert(key);
}

void cKWKeyStateTable::KeyUp(Uint32 key)
{
    if (key >= sizeof(mDown) || !mDown[key])
        return;
    mDown[key] = 0;
    mHeld.erase(key);
}
