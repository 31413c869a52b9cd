#pragma once

#include "city/cVYRRealisticOccupantFilter.h"
#include "util/cKWRefPtr.h"

// The realistic filter with the restrictions a demolition sets for the span of one call. It
// reports and stores itself as a realistic filter.
class cVYRDemolitionOccupantFilter : public cVYRRealisticOccupantFilter
{
public:
    cVYRDemolitionOccupantFilter() = default;

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    // The same test, telling also whether the occupant passed the realistic test with this
    // filter's flags, which is its first step.
    bool IsIncludedNotingRealistic(cIVYROccupant* occupant, bool& realistic);
    // The same test for an occupant that a realistic filter with this one's flags accepted,
    // which settles its first step.
    bool IsIncludedPastRealistic(cIVYROccupant* occupant);
    // The realistic test with this filter's flags, its first step.
    bool IsRealistic(cIVYROccupant* occupant)
    {
        bool shown = false;
        return IsIncludedNotingShown(occupant, shown);
    }
    // Whether its flags are those of a realistic filter as made.
    bool HasPlainNarrowing() const { return !keepLotBaseTextures && !keepGroup5001 && !keepProps; }

    // Positions inside the rectangle, edges included, pass while it is enabled.
    bool rectEnabled = false;
    Float32 rectMinX = 0.0f;
    Float32 rectMinZ = 0.0f;
    Float32 rectMaxX = 0.0f;
    Float32 rectMaxZ = 0.0f;
    // Only occupants whose counter of this mask is zero pass while the test is on.
    bool counterTest = false;
    Uint32 counterIndex = 0;
    cKWRefPtr<cIVYROccupantFilter> extraFilter;
    cKWRefPtr<cIVYROccupantFilter> viewFilter;

protected:
    ~cVYRDemolitionOccupantFilter() override;
};
