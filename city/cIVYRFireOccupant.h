#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;

constexpr Uint32 kVYRFireOccupantIID = 0x69d25c60;
constexpr Uint32 kVYRFireOccupantCID = 0x29d25f1d;

// A fire burning on an occupant, as the fire disaster and the fire fighters see it.
class cIVYRFireOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // Marks the target as burning and sizes the flames after its box; always true.
    virtual bool SetTarget(cIVYROccupant* target) = 0;
    // Without a new reference.
    virtual cIVYROccupant* GetTarget() const = 0;
    // -1 before the first stage is set.
    virtual Sint32 GetStage() const = 0;
    virtual Uint32 GetMaximumStage() const = 0;
    // Stages run from 0 to 4; the first stage builds the flames.
    virtual void SetStage(Sint32 stage) = 0;
    virtual Uint32 GetIntensity() const = 0;
    virtual void SetIntensity(Uint32 intensity) = 0;
    virtual Uint32 GetResponderWeight() const = 0;
    // A decrease below 0 leaves 0; returns the new weight.
    virtual Uint32 AdjustResponderWeight(Sint32 delta) = 0;
    // A value the fire disaster hands on to the fires spread from this one.
    virtual Uint32 GetOriginTag() const = 0;
    virtual void SetOriginTag(Uint32 tag) = 0;
};
