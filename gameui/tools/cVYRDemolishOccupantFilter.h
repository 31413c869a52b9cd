#pragma once

#include "city/cVYROccupantFilter.h"

// What the bulldozer may pick under the pointer: flora, buildings, power poles, networks that
// the view level shows and that nothing holds, and of the props only signposts.
class cVYRDemolishOccupantFilter final : public cVYROccupantFilter
{
public:
    // The above-ground networks, which the underground view level does not offer.
    static constexpr Uint32 kSurfaceNetworks = 0x1f4f;
    static constexpr Uint32 kUndergroundViewLevel = 3;

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

private:
    ~cVYRDemolishOccupantFilter() override = default;
};
