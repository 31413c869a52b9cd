#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;

constexpr Uint32 kVYRFoundationOccupantIID = 0xc8fce101;
constexpr Uint32 kVYRFoundationOccupantCID = 0x49c05c8f;

// The plinth under a building on sloping ground: a box hanging below its top point.
class cIVYRFoundationOccupant : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual Uint32 GetOwnerID() const = 0;
    virtual void SetOwnerID(Uint32 id) = 0;
    // Kept and saved for callers.
    virtual Float32 GetAuxiliaryValue() const = 0;
    virtual void SetAuxiliaryValue(Float32 value) = 0;
    // Width along x, depth downwards from the top, length along z.
    virtual bool SetSize(Float32 width, Float32 depth, Float32 length) = 0;
    virtual Sint32 GetVariant() const = 0;
    virtual void SetVariant(Sint8 variant) = 0;
    virtual Sint32 GetRotation() const = 0;
    // Quarter turns, clamped to 0..3.
    virtual bool SetRotation(Sint32 rotation) = 0;
};
