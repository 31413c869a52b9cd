#pragma once

#include "city/cVYROccupantFilter.h"

#include <unordered_set>

constexpr Uint32 kVYROccupantTypesFilterHashedCID = 0xaa25cb90;

// Accepts the occupants of any type in its set; an empty set accepts nothing.
class cVYROccupantTypesFilterHashed : public cVYROccupantFilter
{
public:
    static constexpr Uint32 kInitialCapacity = 100;

    cVYROccupantTypesFilterHashed() { mTypes.reserve(kInitialCapacity); }

    static cIKWUnknown* Create();

    bool IsOccupantTypeIncluded(Uint32 type) override { return mTypes.count(type) != 0; }
    void Reserve(Uint32 count) { mTypes.reserve(count); }
    void AddType(Uint32 type) { mTypes.insert(type); }

    bool Write(cIKWWriteStream& stream) override;
    // A stored count beyond what the record holds is refused.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantTypesFilterHashedCID; }

private:
    std::unordered_set<Uint32> mTypes;
};
