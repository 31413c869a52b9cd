/*
 * Keeps a record of the keys held down, fed by SetKeyDown and SetKeyUp, which change the set and
 * the byte table together. The recorded queries read the table; IsKeyDownNow bypasses it and asks
 * PXIsKeyDown.
 */
#include "util/cPXKeyboardState.h"

#include "util/PXKeyboard.h"

#include <algorithm>

void cPXKeyboardState::Reset()
{
    mKeysDown.clear();
    std::fill(std::begin(mTable), std::end(mTable), 0);
}

bool cPXKeyboardState::IsKeyComboDown(Uint32 key, Uint32 mask) const
{
    // A modifier passed as the key counts in the mask too: Control alone (17) matches mask 2, not
    // 0.
    return IsKeyDown(key) && GetModifierMask() == mask;
}

bool cPXKeyboardState::IsKeyDown(Uint32 key) const
{
    return key < kKeyCount && mTable[key] != 0;
}

bool cPXKeyboardState::IsKeyDownNow(Uint32 key) const
{
    return PXIsKeyDown(key);
}

bool cPXKeyboardState::IsModifierKey(Uint32 key) const
{
    return key == kShiftKey || key == kControlKey || key == kAltKey;
}

Uint32 cPXKeyboardState::GetModifierMask() const
{
    return (IsKeyDown(kShiftKey) ? kShiftBit : 0) | (IsKeyDown(kControlKey) ? kControlBit : 0) |
           (IsKeyDown(kAltKey) ? kAltBit : 0);
}

void cPXKeyboardState::SetKeyDown(Uint32 key)
{
    if (key >= kKeyCount)
        return;
    mKeysDown.insert(key);
    mTable[key] = 1;
}

void cPXKeyboardState::SetKeyUp(Uint32 key)
{
    if (key >= kKeyCount)
        return;
    mKeysDown.erase(key);
    mTable[key] = 0;
}
