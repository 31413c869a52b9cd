#pragma once

#include "city/cIVYROccupantFilter.h"
#include "util/cKWRefCount.h"

class cIVYRLot;

// The buildings a resident may make its home: residential buildings on lots in fair repair.
class cVYRMyPellResidenceFilter final : public cKWRefCountOf<cIVYROccupantFilter>
{
public:
    explicit cVYRMyPellResidenceFilter(bool requireResidence) : mbRequireResidence(requireResidence)
    {
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32 type) override;
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }

    // The lot manager's lot of the occupant, no reference added; null without either.
    static cIVYRLot* LotOf(cIVYROccupant* occupant);

private:
    bool mbRequireResidence;
};
