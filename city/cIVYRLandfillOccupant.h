#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;

constexpr Uint32 kVYRLandfillOccupantIID = 0x2a15f262;
constexpr Uint32 kVYRLandfillOccupantCID = 0x8a22bebe;
constexpr Uint32 kVYROccupantTypeLandfill = 0x6a11bd2b;

// One filled cell of a landfill zone, showing its landfill exemplar's model.
class cIVYRLandfillOccupant : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // Re-keys the parent exemplar to the new instance; returns the previous instance.
    virtual Uint32 SetExemplarInstance(Uint32 instance) = 0;
    virtual Sint32 GetOrientation() const = 0;
    virtual bool SetOrientation(Sint32 orientation) = 0;
    virtual bool IsBaseStage() const = 0;
};
