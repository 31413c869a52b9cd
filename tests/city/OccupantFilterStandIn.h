#pragma once

#include "city/cIVYROccupantFilter.h"

// A view filter that takes every occupant or none; it lives in the test, so counting never
// destroys it.
class cTestOccupantFilter : public cIVYROccupantFilter
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kVYROccupantFilterIID)
            return false;
        *out = static_cast<cIVYROccupantFilter*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool IsOccupantIncluded(cIVYROccupant*) override { return accepts; }
    bool IsOccupantTypeIncluded(Uint32) override { return accepts; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return accepts; }
    bool accepts = true;
};
