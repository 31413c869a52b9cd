/*
 * Handles what plants and poles cost and how they wear out. Plants are entered in the department
 * budget, their upkeep is refreshed in each cycle, and once a month _AgePlant adds wear that can
 * end in a worn lot or a demolition. _OnNewMonth only raises the flags for a new cycle and a plant
 * review, which the cycle carries out later, while the poles are updated at once. Most plant
 * functions reach the budget through _FindPowerItem, and the wear stored on the plant feeds back
 * into its upkeep and its capacity.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/KWMessages.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/power/VYRPowerValues.h"
#include "simulation/power/cVYRPowerSimulator.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The plant type whose plants an ordinance removes and whose end of life is a failure.
constexpr Uint32 kPowerNuclearType = 5;
// Added to a plant's own demolition flags at the end of its life.
constexpr Uint32 kPowerEndOfLifeFlags = 0x300;
constexpr Uint32 kPowerLineFlagPlants = 2;
constexpr Uint8 kPowerWornCondition = 2;

} // namespace

// Succeeds only with a budget simulator, a plant and its properties all present. Callers rely on
// this and use all three without further checks once it returns true.
bool cVYRPowerSimulator::_FindPowerItem(cIVYROccupant* plant, sVYRBudgetItem& out) const
{
    const cIKWPropertyHolder* properties = plant ? plant->GetPropertyHolder() : nullptr;
    return mpBudgetSimulator && properties &&
           mpBudgetSimulator->FindOccupantBudgetItem(properties, kPowerPurpose, out);
}

cVYRDepartmentBudget* cVYRPowerSimulator::_ItemDepartment(const sVYRBudgetItem& item) const
{
    return mpBudgetSimulator ? mpBudgetSimulator->GetDepartmentBudget(item.departmentId) : nullptr;
}

Float32 cVYRPowerSimulator::_FundingFraction() const
{
    // Without a department the plants and poles are taken as fully funded.
    const Float32* funding = GetDepartmentFunding();
    return funding ? *funding : 1.0f;
}

// ---- Budget registration

void cVYRPowerSimulator::_RegisterPlantBudget(cIVYROccupant* plant)
{
    sVYRBudgetItem item;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!_FindPowerItem(plant, item) ||
        !plant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) || !building)
        return;
    cIKWPropertyHolder* properties = plant->GetPropertyHolder();
    cVYRDepartmentBudget* department = _ItemDepartment(item);
    // An item without a line takes the building key as its line, so plants of the same building
    // share one. The id is written back to the plant, because _UnregisterPlantBudget looks the
    // line up by it.
    if (item.lineItemId == 0 && building->GetBuildingKey() != 0)
    {
        item.lineItemId = building->GetBuildingKey();
        mpBudgetSimulator->SetOccupantBudgetLineItem(properties, item.index, item.lineItemId);
    }
    if (item.lineItemId == 0 || !department)
        return;
    cVYRLineItem* line = department->GetLineItem(item.lineItemId);
    if (!line)
    {
        line = department->CreateNamedLineItem(item.lineItemId, true);
        line->SetFlags(kPowerLineFlagPlants, true);
    }
    // Call this once for a plant: the count rises with each call, and _UnregisterPlantBudget
    // lowers it by one.
    department->AddOccupant(properties, kPowerPurpose);
    line->SetOccupantCount(line->GetOccupantCount() + 1);
    // Keeps the cost before wear. _UpdatePlantUpkeep overwrites the item's cost with a multiple of
    // this base; multiplying the item's own cost instead would compound from cycle to cycle.
    SetPropertySint64(properties, kBaseUpkeepProperty, item.cost);
}

// Counterpart of the registration. If the item, department or line cannot be found it changes
// nothing, so the occupant and the count go down together or not at all.
void cVYRPowerSimulator::_UnregisterPlantBudget(cIVYROccupant* building)
{
    sVYRBudgetItem item;
    if (!_FindPowerItem(building, item))
        return;
    cVYRDepartmentBudget* department = _ItemDepartment(item);
    cVYRLineItem* line = department ? department->GetLineItem(item.lineItemId) : nullptr;
    if (!line)
        return;
    department->RemoveOccupant(building->GetPropertyHolder(), kPowerPurpose);
    line->SetOccupantCount(line->GetOccupantCount() - 1);
}

// ---- Upkeep and ageing

Sint64 cVYRPowerSimulator::_UpdatePlantUpkeep(cIVYROccupant* plant)
{
    // Two separate amounts are worked out here. The returned one is output times cost per unit, so
    // 1000 at 0.25 gives 250, and _RunPlants adds it to the ideal cost. The other is the upkeep
    // below, which goes into the budget.
    const Sint64 cost =
        VYRBudgetTruncate(static_cast<Float64>(VYRPowerSint32(plant, kOutputProperty)) *
                          VYRPowerFloat32(plant, kCostPerUnitProperty));
    cIKWPropertyHolder* properties = plant ? plant->GetPropertyHolder() : nullptr;
    cVYRPiecewiseLinearCurve curve;
    if (!properties || !curve.SetFromProperty(properties->GetProperty(kUpkeepCurveProperty)))
        return cost;
    // Base upkeep scaled by the curve at the current wear: a base of 200 with a curve value of 1.5
    // becomes 300.
    const Sint64 upkeep = VYRBudgetTruncate(
        static_cast<Float64>(curve.Evaluate(VYRPowerFloat32(plant, kWearProperty))) *
        static_cast<Float64>(VYRPowerSint64(plant, kBaseUpkeepProperty)));
    sVYRBudgetItem item;
    // An unchanged upkeep is not written again.
    if (!_FindPowerItem(plant, item) || item.cost == upkeep)
        return cost;
    if (cVYRDepartmentBudget* department = _ItemDepartment(item))
    {
        // The department and the plant's own budget item both hold the cost and have to be changed
        // together.
        department->SetOccupantCost(properties, kPowerPurpose, upkeep);
        mpBudgetSimulator->SetOccupantBudgetCost(properties, item.index, upkeep);
    }
    return cost;
}

void cVYRPowerSimulator::_AgePlant(cIVYROccupant* plant)
{
    const Float32 funding = _FundingFraction();
    const Float32 wear = VYRPowerFloat32(plant, kWearProperty);
    const Float32 rate = VYRPowerFloat32(plant, kWearRateProperty);
    const Sint32 rated = VYRPowerSint32(plant, kCapacityProperty);
    const Sint32 output = VYRPowerSint32(plant, kOutputProperty);
    // Plants without these limits get 99, far above the 0.8 at which a plant counts as ageing.
    const Float32 oldWear = VYRPowerFloat32(plant, kOldWearProperty, 99.0f);
    const Float32 endWear = VYRPowerFloat32(plant, kEndWearProperty, 99.0f);
    const Uint32 flags = VYRPowerUint32(plant, kDemolitionFlagsProperty);
    Float32 efficiency = 0.0f;
    GetPlantEfficiency(efficiency, plant);
    const Sint32 capacity = VYRPowerTruncate(static_cast<Float64>(rated) * efficiency);
    // An idle plant, or one without usable capacity, ages at load 0; the test also avoids dividing
    // by zero.
    const Float32 load = capacity > 0 && output > 0
                             ? static_cast<Float32>(static_cast<Float64>(output) / capacity)
                             : 0.0f;
    const Float32 newWear =
        mAgingByFunding.Evaluate(funding) * mAgingByLoad.Evaluate(load) * rate + wear;
    SetPropertyFloat32(plant->GetPropertyHolder(), kWearProperty, newWear);
    if (load > 1.0f)
        ++mOverloadedPlants;
    if (newWear >= 0.8f)
        ++mAgingPlants;
    if (newWear < endWear && newWear < oldWear)
        return;
    // The new wear is already stored at this point. Without a lot there is nothing to demolish or
    // mark, and the plant is not counted as old.
    cIVYRLot* lot = _LotAtPosition(plant);
    if (!lot)
        return;
    // The end of life is tested before old age, since a plant past both limits must not merely be
    // marked as worn. Plants whose demolition flags are 0 are not demolished and can only reach
    // the worn state below.
    if (newWear >= endWear && flags != 0)
    {
        const cVYRLotRefList lots = {cKWRefPtr<cIVYRLot>(lot)};
        if (mpDemolition)
            mpDemolition->DemolishLots(true, &lots, 0, flags | kPowerEndOfLifeFlags, false, nullptr,
                                       nullptr, nullptr);
        // The plant is still read after its lot was demolished. That works because _RunPlants
        // holds a reference to it during the review.
        const Float32 radius = VYRPowerFloat32(plant, kRadiationRadiusProperty);
        const Float32 amount = VYRPowerFloat32(plant, kRadiationAmountProperty);
        if (radius > 0.0f)
        {
            Float32 position[3] = {};
            plant->GetPosition(position);
            if (auto* pollution = VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(
                    kVYRSubsystemPollutionSimulator))
                pollution->AddRadiation(position, amount, radius);
            // The failure message depends on the radius too: a plant of this type without a
            // radiation radius ends without it.
            if (VYRPowerSint32(plant, kPlantTypeProperty) == static_cast<Sint32>(kPowerNuclearType))
                SendGameMessage(kVYRMessagePowerPlantFailure, 0, 0, 0, 0, plant);
        }
        return;
    }
    if (newWear >= oldWear)
    {
        ++mOldPlants;
        lot->SetCondition(kPowerWornCondition);
    }
}

// Finds the lot by the plant's position in the city's cells. The result is null without a lot
// manager or a city, and callers have to check it.
cIVYRLot* cVYRPowerSimulator::_LotAtPosition(cIVYROccupant* plant) const
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots || !mpCity)
        return nullptr;
    Float32 position[3] = {};
    plant->GetPosition(position);
    Sint32 x = 0;
    Sint32 z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    return lots->GetLot(x, z, false);
}

void cVYRPowerSimulator::_UpdatePoles(Float32 funding)
{
    // A positive curve value repairs and a negative one adds decay. The curve is read in per cent,
    // so a funding of 0.5 is looked up at 50.
    mPoleDecay -= mPoleDecayByFunding.Evaluate(funding * 100.0f);
    // NaN from a damaged curve counts as no decay.
    mPoleDecay = mPoleDecay > 1.0f ? 1.0f : (mPoleDecay > 0.0f ? mPoleDecay : 0.0f);
    // The decay is the share of poles that should be broken: 200 poles at 0.25 give 50.
    const Uint32 target = VYRPowerTruncateUnsigned(static_cast<Float64>(mPoleCount) * mPoleDecay);
    if (target == mBrokenPoles)
        return;
    std::vector<cIVYRPowerPoleOccupant*> order;
    order.reserve(mPoles.size());
    for (const auto& pole : mPoles)
        order.push_back(pole);
    // Shuffles the copy by swapping each entry with a random one at or before it, so the poles
    // that break or recover are not picked by their place in mPoles.
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[static_cast<size_t>(std::rand()) % (i + 1)]);
    // One pass either breaks poles or repairs them, depending on which side of the target the
    // count lies. mBrokenPoles has to match the number of zapping poles, or the walk stops at the
    // wrong point.
    for (cIVYRPowerPoleOccupant* pole : order)
    {
        if (mBrokenPoles == target)
            break;
        if (pole->IsZapping())
        {
            if (mBrokenPoles > target)
            {
                pole->SetZapping(false);
                --mBrokenPoles;
            }
        }
        else if (mBrokenPoles < target)
        {
            pole->SetZapping(true);
            ++mBrokenPoles;
        }
    }
}

void cVYRPowerSimulator::_OnNewMonth()
{
    mDemandMultiplier = _OrdinanceDemandMultiplier();
    // The row is emptied as a new cycle empties it; adding it back to the totals adds nothing.
    _AdvanceMonthSlot();
    _UpdateSpareRatio(true);
    // Both are requests only. A running cycle finishes first, and the review takes place in the
    // next plant phase that runs.
    mbRestartRequested = true;
    mbPlantReviewDue = true;
    _UpdatePoles(_FundingFraction());
}

void cVYRPowerSimulator::_OnOrdinanceUpdated()
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // The lots are gathered first and demolished in one call afterwards, so the walk over mPlants
    // is finished before any plant goes away.
    cVYRLotRefList removed;
    for (const sPlant& plant : mPlants)
        if (VYRPowerUint32(plant.occupant, kPlantTypeProperty) == kPowerNuclearType)
            if (cIVYRLot* lot = lots ? lots->GetLotAtOccupant(plant.occupant) : nullptr)
                removed.emplace_back(lot);
    if (mpDemolition)
        mpDemolition->DemolishLots(true, &removed, 0, 1, false, nullptr, nullptr, nullptr);
    // Closes the view's current input control only if it has this id; another active control stays
    // open.
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin();
        VYRCurrentInputControlId(view) == 0x88f154fb)
        view->PopInputControl(false);
}

// ---- Plant queries

void cVYRPowerSimulator::GetWorstPlants(cIVYROccupant** leastFunded, Float32& funding,
                                        cIVYROccupant** oldest, Sint32& agePercent)
{
    cIVYROccupant* leastFundedPlant = nullptr;
    // Starts above 1.0 so that a fully funded plant can still be chosen. On a tie the earlier
    // plant stays.
    Float32 lowestFunding = 2.0f;
    cIVYROccupant* oldestPlant = nullptr;
    // With a start of 0 and a strict comparison, a plant without wear is not reported as the
    // oldest.
    Float32 highestRatio = 0.0f;
    for (const sPlant& record : mPlants)
    {
        cIVYROccupant* plant = record.occupant;
        sVYRBudgetItem item;
        if (mpDepartment && _FindPowerItem(plant, item) &&
            mpDepartment->HasOccupant(plant->GetPropertyHolder(), kPowerPurpose) &&
            item.fraction < lowestFunding)
        {
            leastFundedPlant = plant;
            lowestFunding = item.fraction;
        }
        // The later of the two limits counts as the full life: a wear of 0.6 with limits of 0.8
        // and 1.2 gives 0.5, reported as 50 per cent.
        const Float32 life = std::max(VYRPowerFloat32(plant, kOldWearProperty, 99.0f),
                                      VYRPowerFloat32(plant, kEndWearProperty, 99.0f));
        const Float32 ratio = VYRPowerFloat32(plant, kWearProperty) / life;
        if (ratio > highestRatio)
        {
            oldestPlant = plant;
            highestRatio = ratio;
        }
    }
    if (oldestPlant && oldest)
    {
        *oldest = oldestPlant;
        // The caller receives a reference and has to release it. If no plant qualifies, the
        // pointer and its figure stay as the caller set them, so both need a start value.
        oldestPlant->AddRef();
        agePercent = VYRPowerTruncate(static_cast<Float64>(highestRatio) * 100.0);
    }
    if (leastFundedPlant && leastFunded)
    {
        *leastFunded = leastFundedPlant;
        leastFundedPlant->AddRef();
        funding = lowestFunding;
    }
}

// Reports the cost held in the budget item, which is the upkeep after wear and not the running
// cost per unit. On false the output is left untouched.
bool cVYRPowerSimulator::GetPlantUpkeep(cIVYROccupant* plant, Sint64& out) const
{
    sVYRBudgetItem item;
    if (!_FindPowerItem(plant, item))
        return false;
    out = item.cost;
    return true;
}

bool cVYRPowerSimulator::GetPlantFunding(cIVYROccupant* plant, Float32& out) const
{
    sVYRBudgetItem item;
    if (!_FindPowerItem(plant, item))
        return false;
    out = item.fraction;
    return true;
}

// The funding is set through the department that the plant's item names, which need not be
// mpDepartment. False also covers a plant without an item or department.
bool cVYRPowerSimulator::SetPlantFunding(cIVYROccupant* plant, const Float32* funding)
{
    sVYRBudgetItem item;
    cVYRDepartmentBudget* department =
        _FindPowerItem(plant, item) ? _ItemDepartment(item) : nullptr;
    if (!department)
        return false;
    return department->SetOccupantFunding(plant->GetPropertyHolder(), funding, kPowerPurpose);
}
