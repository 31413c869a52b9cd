#pragma once

#include "util/PXTypes.h"

#include <set>

// The key table that the UI toolkit keeps while key messages arrive: the keys now recorded as
// down, by Windows virtual-key code.
class cPXKeyboardState
{
public:
    static constexpr Uint32 kKeyCount = 256;
    static constexpr Uint32 kShiftKey = 16;
    static constexpr Uint32 kControlKey = 17;
    static constexpr Uint32 kAltKey = 18;
    // The bits of GetModifierMask.
    static constexpr Uint32 kShiftBit = 1;
    static constexpr Uint32 kControlBit = 2;
    static constexpr Uint32 kAltBit = 4;

    virtual ~cPXKeyboardState() = default;

    virtual void Reset();
    // The key is recorded down and the recorded modifiers are exactly the mask.
    virtual bool IsKeyComboDown(Uint32 key, Uint32 mask) const;
    // Keys beyond the table are never down.
    virtual bool IsKeyDown(Uint32 key) const;
    // Down at this moment, whatever was recorded.
    virtual bool IsKeyDownNow(Uint32 key) const;
    virtual bool IsModifierKey(Uint32 key) const;
    virtual Uint32 GetModifierMask() const;
    virtual void SetKeyDown(Uint32 key);
    virtual void SetKeyUp(Uint32 key);

private:
    std::set<Uint32> mKeysDown;
    Uint8 mTable[kKeyCount] = {};
};
