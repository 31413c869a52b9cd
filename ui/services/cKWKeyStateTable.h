#pragma once

#include "util/PXTypes.h"

#include <set>

// The keys the toolkit has seen go down and not yet come up, by virtual-key code (0 to 255),
// kept from the key records the window manager dispatches. Owned by the manager by value.
class cKWKeyStateTable
{
public:
    cKWKeyStateTable() { Reset(); }
    virtual ~cKWKeyStateTable() = default;

    virtual void Reset();
    // The key is down and the modifiers held are exactly these (0x1 Shift, 0x2 Ctrl, 0x4 Alt).
    virtual bool IsKeyComboDown(Uint32 key, Uint32 modifiers);
    virtual bool IsKeyDown(Uint32 key);
    // The window system's own state of the key now.
    virtual bool IsKeyDownAsync(Uint32 key);
    virtual bool IsModifierKey(Uint32 key);
    virtual Uint32 GetModifiers();
    virtual bool IsKeyToggled(Uint32 key);
    // Codes above 255 are not kept.
    virtual void KeyDown(Uint32 key);
    virtual void KeyUp(Uint32 key);

    const std::set<Uint32>& HeldKeys() const { return mHeld; }

private:
    Uint8 mDown[256] = {};
    std::set<Uint32> mHeld;
};
