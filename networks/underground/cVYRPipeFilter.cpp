/*
 * Decides which occupants the pipe view shows: an occupant passes by its network type, by being a
 * pipe connection or by its properties, tested in that order until one holds.
 */
#include "networks/underground/cVYRPipeFilter.h"

#include "networks/cIVYRNetworkOccupant.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/cKWRefPtr.h"

namespace
{

// The types that lie on the surface.
constexpr Uint32 kPipeFilterSurfaceTypes = 0x1f4f;

} // namespace

bool cVYRPipeFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // One matching type bit is enough; a network piece with none of them goes on to the later
    // tests.
    if (KWQuery(occupant, kVYRNetworkOccupantIID, piece.AsOutParam()) &&
        piece->HasAnyFlag(kPipeFilterSurfaceTypes))
        return true;
    cKWRefPtr<cIKWUnknown> marker;
    if (KWQuery(occupant, kVYRPipeConnectionOccupantCID, marker.AsOutParam()))
        return true;
    return IsPropertyHolderIncluded(occupant->GetPropertyHolder());
}

bool cVYRPipeFilter::IsPropertyHolderIncluded(const cIKWPropertyHolder* properties)
{
    if (!properties)
        return false;
    // These two count by mere presence, whatever their value; the one below must also be true.
    if (properties->HasProperty(kPipeConnectionProperty) ||
        properties->HasProperty(kPipeViewProperty))
        return true;
    bool shown = false;
    return GetPropertyBool(properties, kPipeViewBoolProperty, shown) && shown;
}
