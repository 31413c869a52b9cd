/*
 * A filter that compares an occupant's type with one stored value. The default of 0 is matched
 * like any other type and does not mean every type; the stored type can be changed later and is
 * saved with the filter.
 */
#pragma once

#include "city/cVYROccupantFilter.h"

constexpr Uint32 kVYROccupantTypeFilterCID = 0xe9c75ed1;

// Accepts the occupants of one type.
class cVYROccupantTypeFilter : public cVYROccupantFilter
{
public:
    explicit cVYROccupantTypeFilter(Uint32 type = 0) : mType(type) {}

    static cIKWUnknown* Create();

    bool IsOccupantTypeIncluded(Uint32 type) override { return type == mType; }
    Uint32 GetType() const { return mType; }
    void SetType(Uint32 type) { mType = type; }

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantTypeFilterCID; }

private:
    Uint32 mType;
};
