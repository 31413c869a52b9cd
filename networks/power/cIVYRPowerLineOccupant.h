#pragma once

#include "util/cIKWUnknown.h"

class cIVYRPowerPoleOccupant;

constexpr Uint32 kVYRPowerLineOccupantIID = 0xc98f3b24;
constexpr Uint32 kVYRPowerLineOccupantCID = 0xc9c05c5d;

// The wire of a power line over one cell: it names the two poles of its span.
class cIVYRPowerLineOccupant : public cIKWUnknown
{
public:
    // Each pole handed out carries a new reference.
    virtual void GetPoles(cIVYRPowerPoleOccupant** a, cIVYRPowerPoleOccupant** b, bool* flag) = 0;
    virtual void SetPoles(cIVYRPowerPoleOccupant* a, cIVYRPowerPoleOccupant* b, bool flag) = 0;
    virtual void GetCell(Sint32& x, Sint32& z) const = 0;
    virtual Uint8 IsMarked() const = 0;
    virtual void SetMarked(Uint8 marked) = 0;
    // A marked wire is the line tool's preview: the power simulation passes it by.
    bool IsExcludedFromPower() const { return IsMarked() != 0; }
};
