#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYROccupant;

constexpr Uint32 kVYRTextDecalOccupantCID = 0x8b79c707;
constexpr Uint32 kVYRTextDecalOccupantIID = 0x2b3b7d86;

// A line of text painted flat on the terrain, as the tools that place, edit and remove it
// drive it. Each setter lays the text again when its value changes.
class cIVYRTextDecalOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual void SetText(const cIKWString& text) = 0;
    virtual void GetText(cIKWString& out) const = 0;
    // Text height in cells, one unit being 16 world units; only values inside (0, 8).
    virtual void SetScale(Float32 scale) = 0;
    // The terrain's dynamic decal layers, which update the text in place, instead of its static
    // ones.
    virtual void SetDynamicLayers(bool dynamic) = 0;
    // Components of 0 to 255; changes below 0.0001 are ignored.
    virtual void SetColour(Float32 r, Float32 g, Float32 b) = 0;
    // One of four directions, 0 to 3.
    virtual void SetOrientation(Uint32 orientation) = 0;
    virtual void SetAlpha(Float32 alpha) = 0;
};
