#pragma once

#include "city/VYROccupantRules.h"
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
    // Inline, so that the realistic test takes it without a call of its own.
    bool IsIncludedGivenGroups(cIVYROccupant* occupant, const cIKWPropertyHolder* properties,
                               bool inUndergroundGroup)
    {
        return !inUndergroundGroup && !VYRAnswersInterface(occupant, kUndergroundOccupantID) &&
               !VYRAnswersInterface(occupant, kUndergroundKindID) && _IsHolderShown(properties);
    }

private:
    static constexpr Uint32 kUndergroundOccupantID = 0x4a10afc2;
    static constexpr Uint32 kUndergroundKindID = 0x8a139184;

    static bool _IsHolderShown(const cIKWPropertyHolder* properties);
};
