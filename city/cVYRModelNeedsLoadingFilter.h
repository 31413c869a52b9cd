#pragma once

#include "city/cVYROccupantFilter.h"

// Accepts the occupants that still need models for one zoom level and rotation: those whose
// attachment does not record both.
class cVYRModelNeedsLoadingFilter : public cVYROccupantFilter
{
public:
    // The mask in the attachment's own bit places: zoom bits from 2, rotation bits from 7.
    static Uint32 MaskFor(Sint32 zoom, Sint32 rotation);

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

    void SetZoomAndRotation(Sint32 zoom, Sint32 rotation) { mMask = MaskFor(zoom, rotation); }
    Uint32 GetMask() const { return mMask; }

private:
    Uint32 mMask = 0;
};
