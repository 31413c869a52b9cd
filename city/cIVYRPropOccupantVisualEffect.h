#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;
class cIVYRPropOccupant;

constexpr Uint32 kVYRPropOccupantVisualEffectIID = 0x09820792;
constexpr Uint32 kVYRPropOccupantVisualEffectCID = 0x2977aa49;

// A prop that plays an effect at its place, chosen by name, by id or per prop state.
class cIVYRPropOccupantVisualEffect : public cIKWUnknown
{
public:
    // The same object's interfaces, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual cIVYRPropOccupant* GetPropOccupant() = 0;
    // Both drop the exemplar's per-state effects and restart; the current value does nothing.
    virtual void SetEffectID(Uint32 id) = 0;
    virtual void SetEffectName(const char* name) = 0;
    // True when an effect is held; the prop is marked running either way.
    virtual bool StartEffect(bool fromStart) = 0;
    // True when a running effect was stopped.
    virtual bool StopEffect(bool letFinish) = 0;
};
