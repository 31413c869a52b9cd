#pragma once

#include "city/cVYRDefaultOccupantFilter.h"

constexpr Uint32 kVYRRealisticOccupantFilterCID = 0x8a7a1c2c;

// The default test narrowed to what a realistic view shows; each flag relaxes one narrowing.
class cVYRRealisticOccupantFilter : public cVYRDefaultOccupantFilter
{
public:
    static constexpr Uint16 kVersion = 4;
    static constexpr Uint16 kOldestVersion = 3;

    cVYRRealisticOccupantFilter() = default;

    static cIKWUnknown* Create();

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

    bool keepLotBaseTextures = false;
    bool keepGroup5001 = false;
    bool keepProps = false;

    bool Write(cIKWWriteStream& stream) override;
    // Also reads the older record of two flags, in which the group flag also keeps props.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRRealisticOccupantFilterCID; }

protected:
    // The default test and then, when it accepts, what the realistic test adds, with the
    // occupant's groups read once; shown tells whether the default test accepted.
    bool IsIncludedNotingShown(cIVYROccupant* occupant, bool& shown);

private:
    // Whether the occupant passes what the realistic test adds to the default one; decorated
    // tells whether it is in the decoration group.
    bool _PassesNarrowing(cIVYROccupant* occupant, bool decorated);
};
