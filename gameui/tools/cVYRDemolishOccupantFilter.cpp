/*
 * Decides which occupants the demolish tool can pick, by type first and then, for everything but
 * props, by the view level and the occupant's own counter.
 */
#include "gameui/tools/cVYRDemolishOccupantFilter.h"

#include "city/cIVYROccupant.h"
#include "city/cIVYRSignpostOccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"

bool cVYRDemolishOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    const Uint32 type = occupant->GetOccupantType();
    // A prop is accepted on its signpost interface alone; the tests further down do not apply to
    // it.
    if (type == kVYROccupantTypeProp)
    {
        cKWRefPtr<cIVYRSignpostOccupant> signpost;
        return occupant->QueryInterface(kVYRSignpostOccupantIID, signpost.AsPPVoid());
    }
    if (type != kVYROccupantTypeFlora && type != kVYROccupantTypeBuilding &&
        type != kVYROccupantTypePowerPole && type != kVYROccupantTypeNetwork)
        return false;
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    // A single matching flag is enough to refuse a network here. Without a cached view the level
    // test is skipped.
    if (view && view->GetViewLevelValue() == kUndergroundViewLevel)
    {
        cKWRefPtr<cIVYRNetworkOccupant> network;
        if (occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) &&
            network->HasAnyFlag(kSurfaceNetworks))
            return false;
    }
    // Counter 2 counts what holds the occupant in place.
    return occupant->IsCounterZero(2);
}
