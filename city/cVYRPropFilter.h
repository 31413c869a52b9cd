#pragma once

#include "city/cVYROccupantFilter.h"

class cIVYROccupant;

// The prop manager's filter: props only, and with a mode the props of that placement kind; in
// the attached mode with a host, only the props attached to that host.
class cVYRPropFilter : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32 type) override;

    Uint32 GetMode() const { return mMode; }
    void SetMode(Uint32 mode) { mMode = mode; }
    // Without a reference: the filter is set just before each query.
    void SetHost(cIVYROccupant* host) { mpHost = host; }

private:
    Uint32 mMode = 0;
    cIVYROccupant* mpHost = nullptr;
};
