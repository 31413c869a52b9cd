/*
 * Decides which occupants may serve as a home: an occupant has to be a building, then pass the
 * checks on its lot's condition, its completion and, if the filter was made to require it, its
 * purpose.
 */
#include "advisors/avatars/cVYRMyPellResidenceFilter.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cKWRefPtr.h"

namespace
{
// The last condition still accepted: a lot at 3 passes, one at 4 does not.
constexpr Uint8 kResidenceWorstCondition = 3;
constexpr Uint32 kResidencePurpose = 1;
} // namespace

bool cVYRMyPellResidenceFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYROccupantFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYROccupantFilter*>(this);
    // The reference taken here belongs to the caller, who has to release it.
    AddRef();
    return true;
}

bool cVYRMyPellResidenceFilter::IsOccupantTypeIncluded(Uint32 type)
{
    return type == kVYROccupantTypeBuilding;
}

bool cVYRMyPellResidenceFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupant || !IsOccupantTypeIncluded(occupant->GetOccupantType()) ||
        !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        return false;
    // A building without a lot is not turned away for its lot.
    const cIVYRLot* lot = LotOf(occupant);
    if (lot && lot->GetCondition() > kResidenceWorstCondition)
        return false;
    if (building->GetCompletion() < 1.0f)
        return false;
    // Without mbRequireResidence, a finished building passes whatever its purpose.
    return !mbRequireResidence || building->GetBuildingRecord().purpose == kResidencePurpose;
}

cIVYRLot* cVYRMyPellResidenceFilter::LotOf(cIVYROccupant* occupant)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots && occupant ? lots->GetLotAtOccupant(occupant) : nullptr;
}
