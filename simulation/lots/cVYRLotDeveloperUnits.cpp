// Business units: industry without road access works through a neighbour of its purpose that
// has it.
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRBusinessUnit.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRBusinessUnit.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRMakeByClass.h"
#include "simulation/lots/cVYRLotDeveloper.h"

#include <algorithm>

namespace
{

// The purposes 5 to 8 lie side by side: JoinNeighbourUnit accepts the farm together with the
// industries as one range, while FindBusinessUnitPartner starts at 6 and leaves farms out.
constexpr Uint32 kUnitsFarm = 5;
constexpr Uint32 kUnitsFirstIndustry = 6;
constexpr Uint32 kUnitsLastIndustry = 8;
// Buildings of this group need no partner.
constexpr Uint32 kUnitsSelfSufficientGroup = 0x3000;
// One bit for each side, handed to the lot manager one at a time.
constexpr Uint32 kUnitsSides[] = {1, 2, 4, 8};

bool _UnitsHolds(const cIVYRBusinessUnit& unit, const cIVYRLot* lot)
{
    const cVYRLotRefList& lots = unit.GetLots();
    return std::find(lots.begin(), lots.end(), lot) != lots.end();
}

} // namespace

// Answers 0 for a null lot, a lot without a building or a building without a record. As 0 lies
// outside the farm and industry range, such lots drop out of the checks that follow.
Uint32 cVYRLotDeveloper::_BuildingPurpose(cIVYRLot* lot) const
{
    const Uint32 id = lot ? lot->GetBuildingTypeId(true) : 0;
    const sVYRBuildingRecord* record =
        id != 0 && mpDevelopment ? mpDevelopment->FindBuildingRecord(id) : nullptr;
    return record ? record->purpose : 0;
}

// Puts a lot that has no unit into the unit of a randomly chosen neighbour of the same purpose,
// starting a unit if that neighbour has none. A lot that already belongs to a unit is left alone,
// so callers that want to move one must remove it first.
void cVYRLotDeveloper::JoinNeighbourUnit(cIVYRLot* lot)
{
    if (!lot || lot->GetBusinessUnit() || !mpLotManager)
        return;
    const Uint32 purpose = _BuildingPurpose(lot);
    if (purpose < kUnitsFarm || purpose > kUnitsLastIndustry)
        return;
    cVYRLotRefList neighbours;
    for (Uint32 side : kUnitsSides)
        mpLotManager->GetNeighbourLots(lot, side, neighbours);
    cVYRLotRefList candidates;
    for (const cKWRefPtr<cIVYRLot>& neighbour : neighbours)
    {
        // A neighbour needs a building of the same purpose and must either be past the empty state
        // or already belong to a unit.
        if (!neighbour || neighbour->GetBuildingTypeId(true) == 0 ||
            (neighbour->GetState() <= kVYRLotStateEmpty && !neighbour->GetBusinessUnit()) ||
            _BuildingPurpose(neighbour) != purpose)
            continue;
        if (purpose == kUnitsFarm)
        {
            if (!GetBuildingOnLot(neighbour))
                continue;
        }
        else
        {
            // Industry needs road access, and a neighbour with an owner lot is judged by the
            // owner's access instead of its own. Farms skip this test and only need a building
            // standing on the lot.
            cIVYRLot* access =
                neighbour->GetOwnerLot() ? neighbour->GetOwnerLot() : neighbour.get();
            if (!access->HasRoadAccess())
                continue;
        }
        candidates.push_back(neighbour);
    }
    if (candidates.empty())
        return;
    cIVYRLot* chosen = candidates[GetRandom().Uniform(static_cast<Uint32>(candidates.size()))];
    cKWRefPtr<cIVYRBusinessUnit> unit(chosen->GetBusinessUnit());
    if (!unit)
    {
        unit = VYRMakeByClass<cIVYRBusinessUnit>(kVYRBusinessUnitCID, kVYRBusinessUnitIID,
                                                 cVYRBusinessUnit::Create);
        if (!unit)
            return;
        // A new unit takes the chosen neighbour first, so it already has a member when the joining
        // lot is added.
        unit->AddLot(chosen);
    }
    unit->AddLot(lot);
    // A farm lot gets its owner at once, the first lot of the unit. For the other purposes only
    // the review flag is raised, and ReviewBusinessUnit is where such lots are given an owner.
    if (purpose == kUnitsFarm)
        lot->SetOwnerLot(unit->GetLots().front());
    else
        mbBusinessUnitReview = true;
}

void cVYRLotDeveloper::RemoveFromBusinessUnit(cIVYRLot* lot)
{
    if (!lot)
        return;
    // The local reference keeps the unit alive during RemoveLot, even if the lot held the last
    // other one.
    if (cKWRefPtr<cIVYRBusinessUnit> unit = lot->GetBusinessUnit())
        unit->RemoveLot(lot);
    mbBusinessUnitReview = true;
}

// Clearing and summing are separate passes on purpose. If a child came before its owner in a
// single pass, its totals would be added to the owner and then wiped when the owner's turn came.
void cVYRLotDeveloper::RefreshBusinessUnit(cIVYRBusinessUnit* unit)
{
    if (!unit)
        return;
    const cVYRLotRefList lots = unit->GetLots();
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
        if (lot)
            lot->ClearTotals();
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
        if (lot)
        {
            if (cIVYRLot* parent = lot->GetOwnerLot())
                parent->AddTotalsFrom(lot);
            else
                lot->AddTotalsFrom(lot);
        }
}

// Either ties the members to one that has road access and a building, or dissolves the unit. The
// caller's pointer may change: it ends up on the unit the lots moved to, or null if none of them
// found one.
void cVYRLotDeveloper::ReviewBusinessUnit(cKWRefPtr<cIVYRBusinessUnit>& unit)
{
    if (!unit)
        return;
    const cVYRLotRefList lots = unit->GetLots();
    cIVYRLot* anchor = nullptr;
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
        if (lot && lot->HasRoadAccess() && GetBuildingOnLot(lot))
        {
            anchor = lot;
            break;
        }
    if (anchor)
    {
        for (const cKWRefPtr<cIVYRLot>& member : lots)
        {
            if (!member)
                continue;
            cIVYRLot* parent = member->GetOwnerLot();
            // A member keeps its owner as long as that lot belongs to this unit and has road
            // access. The others are handed to the anchor.
            if (parent && _UnitsHolds(*unit, parent) && parent->HasRoadAccess())
                continue;
            // For the anchor this is the final state: it loses an unusable owner and never becomes
            // its own.
            if (parent)
                member->SetOwnerLot(nullptr);
            if (member != anchor)
                member->SetOwnerLot(anchor);
        }
        return;
    }
    // No member can carry the others: the lots leave until one of them finds another unit,
    // which takes them all.
    const cKWRefPtr<cIVYRBusinessUnit> dissolving = unit;
    // Walks the copy taken above, because removing and adding lots changes the unit's own list.
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
    {
        if (!lot)
            continue;
        // Must come before the join, since JoinNeighbourUnit returns at once for a lot that still
        // has a unit.
        dissolving->RemoveLot(lot);
        JoinNeighbourUnit(lot);
        cKWRefPtr<cIVYRBusinessUnit> joined(lot->GetBusinessUnit());
        if (!joined)
            continue;
        // The lot that found the unit is in this list too, so it is taken out and added again; the
        // reference in joined keeps the unit alive meanwhile.
        for (const cKWRefPtr<cIVYRLot>& moved : lots)
        {
            if (!moved)
                continue;
            if (cKWRefPtr<cIVYRBusinessUnit> current = moved->GetBusinessUnit())
                current->RemoveLot(moved);
            joined->AddLot(moved);
        }
        unit = joined;
        return;
    }
    unit.Reset();
}

bool cVYRLotDeveloper::FindBusinessUnitPartner(const KWRect& rect, Uint32 purpose)
{
    if (purpose < kUnitsFirstIndustry || purpose > kUnitsLastIndustry || !mpLotManager)
        return false;
    cVYRLotRefList inside;
    mpLotManager->GetLotsInRect(inside, rect.left, rect.top, rect.right, rect.bottom, false);
    for (const cKWRefPtr<cIVYRLot>& lot : inside)
    {
        cIVYRBuildingOccupant* building = lot ? GetBuildingOnLot(lot) : nullptr;
        if (building && building->GetOccupant()->IsInGroup(kUnitsSelfSufficientGroup))
            return true;
    }
    for (Uint32 side : kUnitsSides)
    {
        KWRect strip;
        if (!mpLotManager->GetRectNeighbourStrip(rect, side, strip))
            continue;
        cVYRLotRefList beside;
        mpLotManager->GetLotsInRect(beside, strip.left, strip.top, strip.right, strip.bottom,
                                    false);
        // Applies the same building, state and purpose conditions as JoinNeighbourUnit, but asks
        // neither for road access nor for an owner lot.
        for (const cKWRefPtr<cIVYRLot>& lot : beside)
            if (lot && lot->GetBuildingTypeId(true) != 0 &&
                (lot->GetState() > kVYRLotStateEmpty || lot->GetBusinessUnit()) &&
                _BuildingPurpose(lot) == purpose)
                return false;
    }
    return true;
}
