#include "city/cVYRDemolitionOccupantFilter.h"

#include "city/VYROccupantRules.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cIVYROccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "util/cKWRefPtr.h"

namespace
{

// The networks that run on the ground.
constexpr Uint32 kSurfaceNetworkTypes = 0x1f4f;

// The types that a demolition may take down besides foundations.
constexpr Uint32 kDemolishableTypes[] = {
    kVYROccupantTypeConstruction, kVYROccupantTypeBuilding, kVYROccupantTypePowerPole,
    kVYROccupantTypeFlora,        kVYROccupantTypeProp,     kVYROccupantTypeNetwork,
};

bool _IsDemolishable(Uint32 type)
{
    for (Uint32 demolishable : kDemolishableTypes)
        if (type == demolishable)
            return true;
    return false;
}

} // namespace

cVYRDemolitionOccupantFilter::~cVYRDemolitionOccupantFilter()
{
    viewFilter.Reset();
    extraFilter.Reset();
}

bool cVYRDemolitionOccupantFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    bool realistic = false;
    return IsIncludedNotingRealistic(occupant, realistic);
}

bool cVYRDemolitionOccupantFilter::IsIncludedNotingRealistic(cIVYROccupant* occupant,
                                                             bool& realistic)
{
    // Only the realistic narrowing rejects here: what the default test rejects may still go.
    bool shown = false;
    realistic = IsIncludedNotingShown(occupant, shown);
    if (shown && !realistic)
        return false;
    return IsIncludedPastRealistic(occupant);
}

bool cVYRDemolitionOccupantFilter::IsIncludedPastRealistic(cIVYROccupant* occupant)
{
    if (extraFilter && !extraFilter->IsOccupantIncluded(occupant))
        return false;
    if (rectEnabled)
    {
        Float32 position[3];
        occupant->GetPosition(position);
        // Written so that a coordinate that is not a number fails.
        if (!(position[0] >= rectMinX && position[0] <= rectMaxX && position[2] >= rectMinZ &&
              position[2] <= rectMaxZ))
            return false;
    }
    if (counterTest && !occupant->IsCounterZero(static_cast<Uint8>(counterIndex)))
        return false;
    const Uint32 type = occupant->GetOccupantType();
    if (type == kVYROccupantTypeFoundation)
    {
        cKWRefPtr<cIVYRFoundationOccupant> foundation;
        return occupant->QueryInterface(kVYRFoundationOccupantIID, foundation.AsPPVoid()) &&
               foundation->GetVariant() == 1;
    }
    if (!_IsDemolishable(type))
        return false;
    if (viewFilter && !viewFilter->IsOccupantIncluded(occupant))
        return false;
    // Outside the normal view mode the surface networks are not the player's to demolish.
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (view && view->GetViewLevelValue() != 1 && type == kVYROccupantTypeNetwork)
    {
        cKWRefPtr<cIVYRNetworkOccupant> network;
        if (occupant->QueryInterface(kVYRNetworkOccupantIID, network.AsPPVoid()) &&
            network->HasAnyFlag(kSurfaceNetworkTypes))
            return false;
    }
    return true;
}
