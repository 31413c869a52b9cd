#pragma once

#include "city/cVYROccupantFilter.h"

#include <vector>

constexpr Uint32 kVYROccupantTypesFilterCID = 0xe9c75ee8;

// Accepts the occupants of any listed type; an empty list accepts every occupant.
class cVYROccupantTypesFilter : public cVYROccupantFilter
{
public:
    cVYROccupantTypesFilter() = default;

    static cIKWUnknown* Create();

    bool IsOccupantTypeIncluded(Uint32 type) override;
    std::vector<Uint32>& GetTypes() { return mTypes; }

    bool Write(cIKWWriteStream& stream) override;
    // A stored count beyond what the record holds is refused.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantTypesFilterCID; }

private:
    std::vector<Uint32> mTypes;
};

// The stored type list of a types filter: a count, then the types. A count that the record
// cannot hold leaves types empty and gives false.
bool VYRReadOccupantTypes(cIKWReadStream& stream, std::vector<Uint32>& types);
