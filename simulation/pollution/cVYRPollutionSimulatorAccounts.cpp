/*
 * Closes a month of garbage handling: prices the waste, moves the running totals into last
 * month's, records them as history, then ages the facilities and resets their use counters.
 * _RunMonthlyPass drives the other steps, and their order matters because wear and power output
 * are worked out from this month's use, which the rollover then sets to zero. Wear is kept as a
 * property on each facility, so it builds up from month to month. GetAgedMonthlyCost stands
 * outside the pass and turns that stored wear into a higher or lower cost through the facility's
 * own curve.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWProperty.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/pollution/VYRPollutionValues.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"

namespace
{

constexpr Uint32 kAccountsProducedSeries = 0xea110158;
constexpr Uint32 kAccountsImportedSeries = 0x8ab2f258;
constexpr Uint32 kAccountsExportedSeries = 0x6ab2f260;
constexpr Uint32 kAccountsRecycledSeries = 0xea11016f;
constexpr Uint32 kAccountsIncineratedSeries = 0xea110197;
constexpr Uint32 kAccountsToEnergySeries = 0xea1101a1;
constexpr Uint32 kAccountsLandfilledSeries = 0xea1101aa;
constexpr Float32 kAccountsDefaultWearThreshold = 99.0f;
constexpr Uint8 kAccountsWornCondition = 2;
constexpr Uint8 kAccountsWornOutCondition = 4;

// The history keeps the low 32 bits of a month total.
Sint32 AccountsLow32(Sint64 value)
{
    // Going through unsigned types drops the high bits instead of clamping: 4294967301 is recorded
    // as 5.
    return static_cast<Sint32>(static_cast<Uint32>(static_cast<Uint64>(value)));
}

} // namespace

void cVYRPollutionSimulator::_RunMonthlyPass()
{
    // Sums the agreed quantities of the export deals, which is what gets billed, not the amount
    // counted in mThisMonth.exported. Import deals only have their delivered amount reset.
    Sint64 exportQuantity = 0;
    if (mpNeighborsSimulator)
    {
        cVYRNeighborDealList deals;
        mpNeighborsSimulator->GetDealsOfType(kNeighborDealImportGarbage, deals);
        for (const auto& deal : deals)
            deal->SetDelivered(0);
        mpNeighborsSimulator->GetDealsOfType(kNeighborDealExportGarbage, deals);
        for (const auto& deal : deals)
        {
            deal->SetDelivered(0);
            exportQuantity = VYRBudgetAdd(exportQuantity, deal->GetQuantity());
        }
    }
    // Recycled garbage is not billed. With 300 landfilled, 200 burned for energy, 100 in export
    // deals and 400 incinerated, 1000 units are billed; at 0.25 per unit the cost is 250.
    const Sint64 billed = VYRBudgetAdd(
        VYRBudgetAdd(VYRBudgetAdd(mThisMonth.landfilled, mThisMonth.toEnergy), exportQuantity),
        mThisMonth.incinerated);
    const Sint64 cost = VYRBudgetTruncate(static_cast<Float64>(billed) * mGarbageCostPerUnit);
    if (cVYRLineItem* line = mpDepartment ? mpDepartment->GetLineItem(kGarbageCostLine) : nullptr)
        line->SetIdealCost(cost);

    // Must come before the history records and the wear step, since both read mLastMonth, and
    // before mThisMonth is cleared.
    mLastMonth = mThisMonth;
    mOverflowLastMonth = mOverflowThisMonth;
    mLastMonthCost = cost;
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
    {
        const std::pair<Uint32, Sint64> series[] = {
            {kAccountsProducedSeries, mLastMonth.produced},
            {kAccountsImportedSeries, mLastMonth.imported},
            {kAccountsExportedSeries, mLastMonth.exported},
            {kAccountsRecycledSeries, GetLastMonthRecycled()},
            {kAccountsIncineratedSeries, mLastMonth.incinerated},
            {kAccountsToEnergySeries, mLastMonth.toEnergy},
            {kAccountsLandfilledSeries, mLastMonth.landfilled}};
        for (const auto& [id, value] : series)
            history->RecordValue(id, AccountsLow32(value));
    }
    mThisMonth = {};
    mOverflowThisMonth = 0;
    mExportAllowance = 0;

    // Wear reads the use counters of the month, so it has to run before _RollUsageOver clears
    // them.
    const Float32 funding = _FundingFraction();
    _WearFacilities(mWaterTreatmentPlants, kWaterTreatedNow, kWaterTreatmentCapacity, funding);
    _WearFacilities(mIncinerators, kIncineratedNow, kIncineratorCapacity, funding);
    // Zero property IDs select the recycling branch of _WearFacilities, which uses the month's
    // recycled total instead of a use counter.
    _WearFacilities(mRecyclingCenters, 0, 0, funding);
    _RollUsageOver(mWaterTreatmentPlants, kWaterTreatedNow, kWaterTreatedLast);
    _RollUsageOver(mIncinerators, kIncineratedNow, kIncineratedLast);
    // Needs the burned amount of the month, so it comes before the rollover of the same plants.
    _SetWasteToEnergyPower();
    _RollUsageOver(mWasteToEnergyPlants, kBurnedForEnergyNow, kBurnedForEnergyLast);
    RebuildEffects();
    if (mpNeighborsSimulator)
        mpNeighborsSimulator->MarkDealsDirty();
}

Float32 cVYRPollutionSimulator::_FundingFraction() const
{
    // Without a department the facilities count as fully funded.
    const Float32* funding = mpDepartment ? mpDepartment->GetFundingFraction() : nullptr;
    return funding ? *funding : 1.0f;
}

// Adds to each facility's wear the funding factor times the utilisation factor times the
// facility's own rate: factors of 1.5 and 2 with a rate of 0.5 add 1.5. The lot's condition is
// then set from the new wear.
void cVYRPollutionSimulator::_WearFacilities(const cVYROccupantRefList& list, Uint32 useProperty,
                                             Uint32 capacityProperty, Float32 funding)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // Funding is the same for the whole list, so its factor is looked up once.
    const Float32 fundingFactor = VYRPollutionEvaluate(mAgingByFunding, funding);
    for (const auto& facility : list)
    {
        cIKWPropertyHolder* properties = VYRPollutionProperties(facility);
        Float32 utilisation = 0.0f;
        if (useProperty)
        {
            Sint32 use = 0;
            Uint32 capacity = 0;
            GetPropertySint32(properties, useProperty, use);
            if (!GetEffectiveCapacity(capacityProperty, facility, capacity))
                capacity = 0;
            // A facility with no effective capacity or no use counts as idle, which also avoids a
            // division by zero. Use of 300 against a capacity of 400 gives 0.75.
            if (capacity > 0 && use > 0)
                utilisation = static_cast<Float32>(use) / static_cast<Float32>(capacity);
        }
        else if (mRecyclingCenterCount > 0)
            utilisation = static_cast<Float32>(mLastMonth.recycled / mRecyclingCenterCount);
        Float32 wear = 0.0f;
        Float32 rate = 0.0f;
        Float32 first = kAccountsDefaultWearThreshold;
        Float32 second = kAccountsDefaultWearThreshold;
        GetPropertyFloat32(properties, kWearProperty, wear);
        GetPropertyFloat32(properties, kWearRateProperty, rate);
        GetPropertyFloat32(properties, kFirstWearThreshold, first);
        GetPropertyFloat32(properties, kSecondWearThreshold, second);
        wear += fundingFactor * VYRPollutionEvaluate(mAgingByUtilisation, utilisation) * rate;
        SetPropertyFloat32(properties, kWearProperty, wear);
        // The wear is already stored here, so skipping a facility below both thresholds only
        // leaves its lot's condition alone. The negated tests also skip a wear that is not a
        // number.
        if (!(wear >= second) && !(wear >= first))
            continue;
        Float32 position[3] = {};
        facility->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        cIVYRLot* lot = lots && _CityCellOf(position, x, z) ? lots->GetLot(x, z, false) : nullptr;
        // The second threshold takes precedence. With thresholds of 60 and 90, a wear of 75 sets
        // condition 2 and a wear of 95 sets condition 4.
        if (lot)
            lot->SetCondition(wear >= second ? kAccountsWornOutCondition : kAccountsWornCondition);
    }
}

void cVYRPollutionSimulator::_RollUsageOver(const cVYROccupantRefList& list, Uint32 nowProperty,
                                            Uint32 lastProperty)
{
    for (const auto& facility : list)
    {
        cIKWPropertyHolder* properties = VYRPollutionProperties(facility);
        Sint32 use = 0;
        if (!GetPropertySint32(properties, nowProperty, use))
            continue;
        // Last month's value is written only where the facility already has that property; the
        // current counter is reset either way.
        if (properties->HasProperty(lastProperty))
            SetPropertyUint32(properties, lastProperty, static_cast<Uint32>(use));
        SetPropertySint32(properties, nowProperty, 0);
    }
}

// Scales each plant's output by the share of its capacity used. Multiplying before dividing keeps
// the integer result meaningful: 300 used of 400 with a maximum of 1000 gives 750, while dividing
// first would give 0. The capacity is the plant's raw property, not the effective one used for
// wear.
void cVYRPollutionSimulator::_SetWasteToEnergyPower()
{
    for (const auto& plant : mWasteToEnergyPlants)
    {
        cIKWPropertyHolder* properties = VYRPollutionProperties(plant);
        Uint32 maximum = 0;
        Uint32 capacity = 0;
        Uint32 use = 0;
        // A plant of no capacity keeps the output it has.
        if (GetPropertyUint32(properties, kMaximumPowerOutput, maximum) &&
            GetPropertyUint32(properties, kWasteToEnergyCapacity, capacity) &&
            GetPropertyUint32(properties, kBurnedForEnergyNow, use) && capacity != 0)
            SetPropertyUint32(properties, kPowerOutput, use * maximum / capacity);
    }
}

// Multiplies the base monthly cost by the cost curve's value at the current wear, so a cost of 200
// and a factor of 1.5 give 300. On a false return, out can still hold the unscaled base cost, so
// callers must check the result.
bool cVYRPollutionSimulator::GetAgedMonthlyCost(cIVYROccupant* occupant, Sint64& out) const
{
    out = 0;
    const cIKWPropertyHolder* properties = VYRPollutionProperties(occupant);
    Float32 wear = 0.0f;
    const bool hasCost = GetPropertySint64(properties, kMonthlyCostProperty, out);
    const cIKWProperty* costs = properties ? properties->GetProperty(kCostCurveProperty) : nullptr;
    if (!hasCost || !GetPropertyFloat32(properties, kWearProperty, wear) || !costs)
        return false;
    cVYRPiecewiseLinearCurve curve;
    curve.SetFromProperty(costs);
    out = VYRBudgetTruncate(static_cast<Float64>(out) * VYRPollutionEvaluate(curve, wear));
    return true;
}
