/*
 * Keeps each key's state twice, as a byte in mDown for lookup by key code and as an entry in
 * mHeld, and KeyDown, KeyUp and Reset change both together. The async and toggle queries ask the
 * platform instead of this table.
 */
#include "ui/winmgr/cKWKeyboardState.h"

#include "platform/PXPlatformInputState.h"
#include "platform/PXPlatformKeyboard.h"

#include <cstring>

namespace
{

constexpr Uint32 kKeyStateShift = 0x10;
constexpr Uint32 kKeyStateControl = 0x11;
constexpr Uint32 kKeyStateAlt = 0x12;

} // namespace

void cKWKeyboardState::Reset()
{
    std::memset(mDown, 0, sizeof(mDown));
    mHeld.clear();
}

bool cKWKeyboardState::IsKeyComboDown(Uint32 key, Uint32 modifiers)
{
    // The modifiers must match exactly: asking for Control (2) fails while Shift is held too (3).
    return IsKeyDown(key) && GetModifiers() == modifiers;
}

bool cKWKeyboardState::IsKeyDown(Uint32 key)
{
    return key < sizeof(mDown) && mDown[key] != 0;
}

bool cKWKeyboardState::IsKeyDownAsync(Uint32 key)
{
    return PXPlatformIsKeyDown(key);
}

bool cKWKeyboardState::IsModifierKey(Uint32 key)
{
    return key == kKeyStateShift || key == kKeyStateControl || key == kKeyStateAlt;
}

Uint32 cKWKeyboardState::GetModifiers()
{
    // Shift and Alt held together give 0x1 | 0x4 = 5.
    return (IsKeyDown(kKeyStateShift) ? 0x1u : 0u) | (IsKeyDown(kKeyStateControl) ? 0x2u : 0u) |
           (IsKeyDown(kKeyStateAlt) ? 0x4u : 0u);
}

bool cKWKeyboardState::IsKeyToggled(Uint32 key)
{
    return PXPlatformIsKeyToggled(key);
}

void cKWKeyboardState::KeyDown(Uint32 key)
{
    // Codes beyond the table and auto-repeats of a held key change nothing.
    if (key >= sizeof(mDown) || mDown[key])
        return;
    mDown[key] = 1;
    mHeld.insert(key);
}

void cKWKeyboardState::KeyUp(Uint32 key)
{
    if (key >= sizeof(mDown) || !mDown[key])
        return;
    mDown[key] = 0;
    mHeld.erase(key);
}
