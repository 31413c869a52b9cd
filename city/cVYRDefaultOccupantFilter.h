#pragma once

#include "city/cVYROccupantFilter.h"

constexpr Uint32 kVYRDefaultOccupantFilterCID = 0xc9c75eae;

// The ordinary visibility test: nothing of the underground layers, nothing whose properties
// mark it as underground.
class cVYRDefaultOccupantFilter : public cVYROccupantFilter
{
public:
    cVYRDefaultOccupantFilter() = default;

    static cIKWUnknown* Create();

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder* properties) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDefaultOccupantFilterCID; }

protected:
    // The test for an occupant whose property set and groups were read already: whether one
    // of them is a group of the underground layers.
    bool IsIncludedGivenGroups(cIVYROccupant* occupant, const cIKWPropertyHolder* properties,
                               bool inUndergroundGroup);

private:
    static bool _IsHolderShown(const cIKWPropertyHolder* properties);
};
