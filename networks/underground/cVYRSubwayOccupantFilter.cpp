/*
 * Decides what the subway view shows through a chain of tests in which the first match includes
 * the occupant. An occupant is judged by its network flags, connection class, kind list, or type
 * and group, and last by its properties alone. The property test also stands on its own for
 * callers that have no occupant. Null input is excluded.
 */
#include "networks/underground/cVYRSubwayOccupantFilter.h"

#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <vector>

namespace
{

// The types that lie on the surface.
constexpr Uint32 kSubwayFilterSurfaceTypes = 0x1f4f;

} // namespace

bool VYRHasSubwayKind(const cIKWPropertyHolder* properties)
{
    std::vector<Uint8> kinds;
    return properties &&
           GetPropertyUint8Array(properties, cVYRSubwayOccupantFilter::kKindListProperty, kinds) &&
           std::find(kinds.begin(), kinds.end(), cVYRSubwayOccupantFilter::kSubwayKind) !=
               kinds.end();
}

bool VYRHasListValue6(cIVYROccupant* occupant)
{
    return occupant && VYRHasSubwayKind(occupant->GetPropertyHolder());
}

bool cVYRSubwayOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // A network piece without these flags is not refused here but goes on to the later tests.
    if (KWQuery(occupant, kVYRNetworkOccupantIID, piece.AsOutParam()) &&
        piece->HasAnyFlag(kSubwayFilterSurfaceTypes))
        return true;
    cKWRefPtr<cIKWUnknown> connection;
    if (KWQuery(occupant, kVYRSubwayConnectionOccupantCID, connection.AsOutParam()))
        return true;
    if (VYRHasListValue6(occupant))
        return true;
    if (occupant->GetOccupantType() == kGroupedOccupantType &&
        std::any_of(std::begin(kGroups), std::end(kGroups),
                    [occupant](Uint32 group) { return occupant->IsInGroup(group); }))
        return true;
    // The kind list has already failed to match by now, so just the boolean property can still
    // include the occupant.
    return IsPropertyHolderIncluded(occupant->GetPropertyHolder());
}

bool cVYRSubwayOccupantFilter::IsPropertyHolderIncluded(const cIKWPropertyHolder* properties)
{
    if (!properties)
        return false;
    if (VYRHasSubwayKind(properties))
        return true;
    // The property must both exist and be true; a missing one excludes.
    bool shown = false;
    return GetPropertyBool(properties, kSubwayViewBoolProperty, shown) && shown;
}
