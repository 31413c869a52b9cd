#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;

constexpr Uint32 kVYRToxicOccupantIID = 0xabf98cb3;
constexpr Uint32 kVYRToxicOccupantCID = 0xabf98cb5;
constexpr Uint32 kVYROccupantTypeToxic = 0xabf98cb4;

// A cell contaminated by a toxic spill, as the emergency responders see it.
class cIVYRToxicOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual Uint32 GetResponderWeight() const = 0;
    // A decrease below 0 leaves 0.
    virtual void AdjustResponderWeight(Sint32 delta) = 0;
    virtual bool IsEffectActive() const = 0;
};
