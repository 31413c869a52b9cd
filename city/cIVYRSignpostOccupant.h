#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYROccupant;

constexpr Uint32 kVYRSignpostOccupantIID = 0x4b44fbe2;
constexpr Uint32 kVYRSignpostOccupantCID = 0xab72fbb3;

// A sign the player plants in the city and writes a line of text on.
class cIVYRSignpostOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // A text that differs byte for byte, or any text on a sign without one, rebuilds the sign.
    virtual void SetText(const cIKWString& text) = 0;
    virtual void GetText(cIKWString& out) const = 0;
    // Switching the highlight off also ends editing.
    virtual void SetHighlight(bool on) = 0;
    // Editing shows a blinking cursor and highlights the sign.
    virtual void SetEditing(bool on) = 0;
};
