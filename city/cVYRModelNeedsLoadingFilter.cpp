#include "city/cVYRModelNeedsLoadingFilter.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantAttachment.h"

namespace
{

constexpr Sint32 kNeedsLoadingZoomShift = 2;
constexpr Sint32 kNeedsLoadingRotationShift = 7;

// A zoom or rotation outside the word sets no bit; the place is shifted in 64 bits, so that no
// figure a saved city gives overflows.
Uint32 _NeedsLoadingBit(Sint64 place)
{
    return place >= 0 && place < 32 ? 1u << place : 0u;
}

} // namespace

Uint32 cVYRModelNeedsLoadingFilter::MaskFor(Sint32 zoom, Sint32 rotation)
{
    return _NeedsLoadingBit(Sint64{zoom} + kNeedsLoadingZoomShift) +
           _NeedsLoadingBit(Sint64{rotation} + kNeedsLoadingRotationShift);
}

bool cVYRModelNeedsLoadingFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    const cIVYROccupantAttachment* attachment = occupant ? occupant->GetAttachment() : nullptr;
    if (!attachment)
        return true;
    const Uint32 recorded = (attachment->GetField5() << kNeedsLoadingZoomShift) |
                            (attachment->GetField4() << kNeedsLoadingRotationShift);
    return (recorded & mMask) != mMask;
}
