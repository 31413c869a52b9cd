// The neighbours simulator's arithmetic of deals: the trade record it writes into its regional
// city, prices, tradable quantities, and the making and proposing of deals. Prices come from the
// two cities' regional records, since only one city is loaded at a time.
#include "simulation/neighbours/cVYRNeighborsSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "simulation/neighbours/cVYRNeighborDeal.h"
#include "util/cPXDateValue.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The five figures a regional city keeps of one resource, each a finite number.
struct sVYRNeighborFigures
{
    // The five members follow totals 0 to 4 of the regional city's record in order.
    // EconomicsFiguresOf reads them by that numbering and _WriteResourceRecord writes them by it,
    // so both must change together.
    Float64 capacity = 0.0;
    Float64 consumption = 0.0;
    Float64 provided = 0.0;
    Float64 received = 0.0;
    Float64 unitCost = 0.0;
};

namespace
{

// Indexed by resource kind minus one, where kinds run from 1 to 3.
constexpr Uint32 kEconomicsSmallestDeal[] = {0xea46932c, 0x6a469337, 0x8a46933d};
constexpr Uint32 kEconomicsDemandScale = 0xea4ad2ff;
constexpr Uint32 kEconomicsUpperFactor = 0xca469346;
constexpr Uint32 kEconomicsLowerFactor = 0x6a469342;
constexpr Uint32 kEconomicsShortestTerm = 0xaa46934b;
constexpr Uint32 kEconomicsLongestTerm = 0xea46934f;
constexpr Uint32 kEconomicsFundsMargin = 0xea4ae9ef;
constexpr Uint32 kEconomicsPriceMultiple = 0xca46931f;
constexpr Uint32 kEconomicsGarbageCurve = 0x4b61ffc9;
// Used both for the length of a deal and for the number of months over which free landfill is
// spread.
constexpr Float32 kEconomicsDefaultLongestTerm = 5.0f;
// Serves as the smallest quantity that gets a price and as the lower bound of values that are
// later divided by.
constexpr Float64 kEconomicsLeast = 0.00000001;
// Stands in as the unit cost when the budget or the department is missing, so the recorded cost is
// small but not zero.
constexpr Float64 kEconomicsBareUnitCost = 0.00001;
constexpr Float64 kEconomicsTermSlack = 0.001;
constexpr Sint32 kEconomicsDaysPerYear = 365;

constexpr Uint32 kEconomicsPowerDepartment = 0x8910bc8a;
constexpr Uint32 kEconomicsWaterDepartment = 0xaa4014b4;
constexpr Uint32 kEconomicsGarbageDepartment = 0x6a42a8f5;
constexpr Uint32 kEconomicsPowerItem = 0x1f470000;

constexpr Uint32 kEconomicsPowerReceivedSeries = 0xaa11f837;
constexpr Uint32 kEconomicsPowerProvidedSeries = 0xaa11f83a;
constexpr Uint32 kEconomicsWaterReceivedSeries = 0x0a14ebb5;
constexpr Uint32 kEconomicsWaterProvidedSeries = 0xca14ebc6;
constexpr Uint32 kEconomicsGarbageProvidedSeries = 0xea11017b;
constexpr Uint32 kEconomicsGarbageReceivedSeries = 0xea11017e;
constexpr Uint32 kEconomicsGarbageProducedSeries = 0xeb54f32e;
constexpr Uint32 kEconomicsGarbageCapacitySeries = 0x4b54f333;

// A figure of another city's save: what is not a finite number counts 0.
Float64 EconomicsFigure(Float64 value)
{
    // One NaN or infinity would otherwise spread through the sums and comparisons of price and
    // quantity.
    return std::isfinite(value) ? value : 0.0;
}

// Takes a city that must not be null. The figures come back already finite, so the callers can
// calculate with them without further checks.
sVYRNeighborFigures EconomicsFiguresOf(cIVYRRegionalCity* city, Sint32 kind)
{
    sVYRNeighborFigures figures;
    figures.capacity = EconomicsFigure(city->GetDealTotal0(kind));
    figures.consumption = EconomicsFigure(city->GetDealTotal1(kind));
    figures.provided = EconomicsFigure(city->GetDealTotal2(kind));
    figures.received = EconomicsFigure(city->GetDealTotal3(kind));
    figures.unitCost = EconomicsFigure(city->GetDealTotal4(kind));
    return figures;
}

Sint32 EconomicsTruncate(Float64 value)
{
    // The truncated value may exceed 32 bits, so it is limited before the cast. A value of
    // 3,000,000,000 is recorded as 2,147,483,647 instead of wrapping to a negative number.
    return static_cast<Sint32>(std::clamp<Sint64>(VYRBudgetTruncate(value),
                                                  std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// Does nothing without a history warehouse, which lets the callers pass the subsystem pointer
// unchecked.
void EconomicsRecord(cIVYRHistoryWarehouse* history, Uint32 series, Float64 value)
{
    if (history)
        history->RecordValue(series, EconomicsTruncate(value));
}

} // namespace

// A kind outside 1 to 3 gives 0 and never reaches the table, whose index is the kind minus one.
Float32 cVYRNeighborsSimulator::_SmallestDeal(Uint32 kind) const
{
    return kind >= 1 && kind <= 3 ? _TuningFloat(kEconomicsSmallestDeal[kind - 1], 0.0f) : 0.0f;
}

// Kept above zero because ComputeDealPrice and GetAvailableDealQuantity divide the smallest deal
// by it.
Float64 cVYRNeighborsSimulator::_DemandScale() const
{
    return std::max<Float64>(_TuningFloat(kEconomicsDemandScale, 1.0f), kEconomicsLeast);
}

// Counts only the first deal of this type with the partner, and 0 if there is none. ProposeDeals
// keeps to one deal per type and neighbour by skipping types that already have one.
Float64 cVYRNeighborsSimulator::_ExistingQuantity(Uint32 dealType, cIVYRRegionalCity* partner)
{
    cVYRNeighborDealList existing;
    GetDealsOfTypeWithCity(dealType, partner, existing);
    return existing.empty() ? 0.0 : static_cast<Float64>(existing.front()->GetQuantity());
}

// Decides which city buys and which sells: in a buying deal the current city is the buyer,
// otherwise the partner is. The two outputs are filled only when the result is true; a missing
// city or a deal type without a resource kind gives false.
bool cVYRNeighborsSimulator::_Parties(Uint32 dealType, cIVYRRegionalCity* partner,
                                      sVYRNeighborFigures& buyer,
                                      sVYRNeighborFigures& seller) const
{
    const Sint32 kind = static_cast<Sint32>(VYRDealResourceKind(dealType));
    cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity();
    if (!partner || !own || kind == 0)
        return false;
    const bool buying = VYRIsBuyingDealType(dealType);
    buyer = EconomicsFiguresOf(buying ? own.get() : partner, kind);
    seller = EconomicsFiguresOf(buying ? partner : own.get(), kind);
    return true;
}

// Returns the price of the whole quantity, not of one unit. The negated comparison also turns away
// NaN, along with zero and negative quantities, and these give 0 just as a missing partner does.
Float64 cVYRNeighborsSimulator::ComputeDealPrice(Uint32 dealType, Float64 quantity,
                                                 cIVYRRegionalCity* city)
{
    sVYRNeighborFigures buyer;
    sVYRNeighborFigures seller;
    // A missing partner has no figures to price against.
    if (!(quantity >= kEconomicsLeast) || !std::isfinite(quantity) ||
        !_Parties(dealType, city, buyer, seller))
        return 0.0;
    // The smallest deal sets a floor under the buyer's demand, so a buyer that consumes almost
    // nothing is still priced as if it wanted something.
    const Float64 base = _SmallestDeal(VYRDealResourceKind(dealType));
    const Float64 scale = _DemandScale();
    // The existing deal is already part of the buyer's received and the seller's provided figures.
    // It is taken out of both, so that the price is worked out as if that deal were not there.
    const Float64 existing = _ExistingQuantity(dealType, city);
    const Float64 p = buyer.consumption + buyer.provided;
    const Float64 r = buyer.capacity + buyer.received - existing;
    const Float64 q = seller.consumption + seller.provided - existing;
    // Divides the seller's side below, so a seller with no supply at all must not leave it at
    // zero.
    const Float64 s = std::max(seller.capacity + seller.received, kEconomicsLeast);
    const Float64 m = std::max(p, base / scale + 1.0);
    // Falls as the buyer's shortage grows. With a demand of 1000 and a supply of 600 it is 1 - 400
    // = -399, and for a quantity of 100 the curve is read at -3.99.
    const Float64 t = 1.0 - (m - r);
    const Float64 c1 = mPriceCurve.Evaluate(static_cast<Float32>(t / quantity));
    // The seller's side reads the curve at the share of its supply left after this deal. With a
    // supply of 2000, commitments of 1200 and a quantity of 100, that is 700 / 2000 = 0.35.
    const Float64 c2 = mPriceCurve.Evaluate(static_cast<Float32>((s - quantity - q) / s));
    // Both bounds are markups on the seller's unit cost, so a factor of 0 means selling at cost.
    const Float64 low = (_TuningDouble(kEconomicsLowerFactor, 1.0) + 1.0) * seller.unitCost;
    const Float64 high = (_TuningDouble(kEconomicsUpperFactor, 1.0) + 1.0) * seller.unitCost;
    // The mean of the two curve values picks a point between the bounds. With a unit cost of 2 and
    // factors of 0.5 and 1, the bounds are 3 and 4; curve values of 0.25 and 0.75 give 3.5, so 100
    // units cost 350.
    Float64 unit = low + 0.5 * (c1 + c2) * (high - low);
    // The curve may return values outside 0 to 1, so the unit price is brought back between the
    // bounds.
    if (unit < low)
        unit = low;
    if (unit > high)
        unit = high;
    return unit * quantity;
}

// Gives the full size a deal of this type could have, including what an existing deal already
// carries, and not the amount that could be added to it. The smaller of the buyer's need and the
// seller's surplus decides, and never less than 0.
Float64 cVYRNeighborsSimulator::GetAvailableDealQuantity(Uint32 dealType, cIVYRRegionalCity* city)
{
    sVYRNeighborFigures buyer;
    sVYRNeighborFigures seller;
    if (!_Parties(dealType, city, buyer, seller))
        return 0.0;
    const Float64 base = _SmallestDeal(VYRDealResourceKind(dealType));
    const Float64 scale = _DemandScale();
    const Float64 existing = _ExistingQuantity(dealType, city);
    // With a scale of 1, a demand of 1000, a capacity of 600 and 200 received through the existing
    // deal, the need is 1000 - (600 + 200 - 200) = 400. The floor on demand makes the scaled
    // demand at least the smallest deal plus the scale.
    const Float64 need =
        scale * std::max(buyer.consumption + buyer.provided, base / scale + 1.0) -
        (buyer.capacity + buyer.received - existing);
    // A seller with a capacity of 2000, a consumption of 1200 and 200 provided through the
    // existing deal has 2000 - (1200 + 200 - 200) = 800 to spare.
    const Float64 surplus =
        (seller.capacity + seller.received) - (seller.consumption + seller.provided - existing);
    return std::max(std::min(need, surplus), 0.0);
}

// Spreads the department's monthly expense and the extra cost over all units on hand, received
// ones included.
Float64 cVYRNeighborsSimulator::_UnitCost(Uint32 department, Float64 extra, Float64 received,
                                          Float64 capacity) const
{
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    const cVYRDepartmentBudget* found = budget ? budget->GetDepartmentBudget(department) : nullptr;
    if (!found)
        return kEconomicsBareUnitCost;
    // The added 1 keeps the divisor above zero for a city with no supply. An expense of 500 and an
    // extra of 100 over 200 received and 999 of capacity give 600 / 1200 = 0.5.
    return (static_cast<Float64>(found->GetMonthlyExpense()) + extra) /
           (received + capacity + 1.0);
}

// Replaces capacity, consumption and unit cost, but carries the provided and received figures over
// from the record. Those two are not worked out here, and a value that was not finite goes back as
// 0.
void cVYRNeighborsSimulator::_WriteResourceRecord(cIVYRRegionalCity* own, Sint32 kind,
                                                  Float64 capacity, Float64 consumption,
                                                  Float64 unitCost)
{
    const sVYRNeighborFigures held = EconomicsFiguresOf(own, kind);
    own->SetDealTotal0(kind, capacity);
    own->SetDealTotal1(kind, consumption);
    own->SetDealTotal2(kind, held.provided);
    own->SetDealTotal3(kind, held.received);
    own->SetDealTotal4(kind, unitCost);
}

// Shared by power and water. The series must be given with the received one first and the provided
// one second.
void cVYRNeighborsSimulator::_WriteUtilityRecord(cIVYRRegionalCity* own, Sint32 kind,
                                                 Float64 capacity, Float64 consumption,
                                                 Uint32 department, Float64 bought,
                                                 const Uint32 (&series)[2])
{
    const sVYRNeighborFigures held = EconomicsFiguresOf(own, kind);
    _WriteResourceRecord(own, kind, capacity, consumption,
                         _UnitCost(department, bought, held.received, capacity));
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    EconomicsRecord(history, series[0], held.received);
    EconomicsRecord(history, series[1], held.provided);
}

// Works only for the city that is loaded, because the figures come from its live subsystems.
// ProposeDeals calls it first so that prices and quantities rest on current records.
void cVYRNeighborsSimulator::UpdateRegionalResourceRecord(cIVYRCity* city)
{
    if (!city || city != VYRGetCity())
        return;
    cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity();
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    // Without a budget simulator the funds and the monthly balance in the record stay as they
    // were.
    if (own && budget)
    {
        own->SetFunds(static_cast<Float64>(budget->GetTotalFunds()));
        own->SetAuxDouble(static_cast<Float64>(VYRBudgetSubtract(
            budget->GetEstimatedMonthlyIncome(), budget->GetEstimatedMonthlyExpense())));
    }
    // A longest term of 5 years gives 60 months.
    const Float64 months = 12.0 * _TuningFloat(kEconomicsLongestTerm, kEconomicsDefaultLongestTerm);
    // Monthly amounts of the buying deals, summed by resource kind. They count as costs of the
    // matching department in the unit costs below. The index relies on a buying deal type having a
    // kind from 1 to 3.
    Float64 bought[3] = {0.0, 0.0, 0.0};
    for (const cKWRefPtr<cIVYRNeighborDeal>& deal : mDeals)
        if (VYRIsBuyingDealType(deal->GetDealType()))
            bought[VYRDealResourceKind(deal->GetDealType()) - 1] +=
                static_cast<Float64>(deal->GetMonthlyAmount());
    // Runs before the resource records are read, since the provided and received figures found
    // afterwards are the ones carried over and sent to the history. It also runs when there is no
    // current regional city.
    _SyncRegionalRecords(true, true);
    if (!own)
        return;
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);

    const auto* power = VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    _WriteUtilityRecord(own, 1, power ? power->GetCapacity() : 0, power ? power->GetTotalDemand() : 0,
                        kEconomicsPowerDepartment, bought[0],
                        {kEconomicsPowerReceivedSeries, kEconomicsPowerProvidedSeries});
    // This item of the power department is charged to garbage further down, and stays 0 if the
    // department or the item is missing.
    Float64 powerItem = 0.0;
    const cVYRDepartmentBudget* powerDepartment =
        budget ? budget->GetDepartmentBudget(kEconomicsPowerDepartment) : nullptr;
    if (const cVYRLineItem* item =
            powerDepartment ? powerDepartment->GetLineItem(kEconomicsPowerItem) : nullptr)
        powerItem = static_cast<Float64>(item->GetActualCost());

    const auto* water =
        VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    _WriteUtilityRecord(own, 2, water ? water->GetWaterProduction() : 0,
                        water ? water->GetWaterDemand() : 0, kEconomicsWaterDepartment, bought[1],
                        {kEconomicsWaterReceivedSeries, kEconomicsWaterProvidedSeries});

    const auto* pollution =
        VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    // Both stay 0 without a landfill developer, which makes the landfill's share 0 as well.
    Uint32 used = 0;
    Uint32 total = 0;
    if (auto* landfill =
            VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper))
        landfill->GetLandfillCapacity(used, total);
    // Subtracted as floating point, because an unsigned difference would wrap if more were used
    // than the total. With 6000 free and 60 months, the landfill adds 100 to the monthly capacity.
    const Float64 freeLandfill = static_cast<Float64>(total) - static_cast<Float64>(used);
    // Without a horizon the landfill adds nothing it could spread over the months.
    const Float32 landfillShare =
        months > 0.0 ? static_cast<Float32>(freeLandfill / months) : 0.0f;
    Float32 garbageCapacity = landfillShare;
    // Without the pollution simulator the capacity is the landfill's share alone.
    if (pollution)
        garbageCapacity = static_cast<Float32>(pollution->GetLastMonthRecycled()) +
                          static_cast<Float32>(pollution->GetOverflowLastMonth()) +
                          static_cast<Float32>(pollution->GetWasteToEnergyCapacity()) +
                          static_cast<Float32>(pollution->GetIncineratorCapacity()) + landfillShare;
    const Float64 produced =
        pollution ? static_cast<Float64>(pollution->GetLastMonthProduced()) : 0.0;
    // Read before the record is written. The write keeps these two figures, so the history below
    // gets the same values as the record.
    const sVYRNeighborFigures garbageHeld = EconomicsFiguresOf(own, 3);
    Float64 garbageUnitCost = kEconomicsBareUnitCost;
    if (budget && budget->GetDepartmentBudget(kEconomicsGarbageDepartment))
    {
        // Garbage carries the power item as well as the payments for its own buying deals.
        garbageUnitCost = _UnitCost(kEconomicsGarbageDepartment, powerItem + bought[2],
                                    garbageHeld.received, garbageCapacity);
        if (mpTuning)
            if (const cIKWProperty* curve =
                    mpTuning->GetPropertySet()->GetProperty(kEconomicsGarbageCurve))
                mPriceCurve.SetFromProperty(curve);
        // The record holds what the curve returns for the garbage unit cost, unlike power and
        // water, where the quotient itself is stored.
        garbageUnitCost = mPriceCurve.Evaluate(static_cast<Float32>(garbageUnitCost));
    }
    _WriteResourceRecord(own, 3, garbageCapacity, produced, garbageUnitCost);
    EconomicsRecord(history, kEconomicsGarbageProvidedSeries, garbageHeld.provided);
    EconomicsRecord(history, kEconomicsGarbageReceivedSeries, garbageHeld.received);
    EconomicsRecord(history, kEconomicsGarbageProducedSeries, produced);
    EconomicsRecord(history, kEconomicsGarbageCapacitySeries, garbageCapacity);
}

// ---- Making and proposing deals

bool cVYRNeighborsSimulator::CreateDeal(Uint32 dealType, cIVYRRegionalCity* city,
                                        cIVYRNeighborDeal** out)
{
    if (!out)
        return false;
    // A deal needs a connection to this city that suits its type. Without one the result is false
    // and the output is left untouched.
    cIVYRNeighborConnection* connection = FindDealConnection(dealType, city);
    if (!connection)
        return false;
    // Holds the new deal until Detach passes the reference to the caller, who then has to release
    // it.
    cKWRefPtr<cVYRNeighborDeal> deal(new cVYRNeighborDeal());
    Sint32 x = 0;
    Sint32 z = 0;
    connection->GetNeighborTile(x, z);
    deal->SetPartnerTile(x, z);
    // The two coordinates are reused here, so the partner's tile has to be set before this point.
    // Without a current regional city the deal's own tile is not set.
    if (cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity())
    {
        own->GetLocation(x, z);
        deal->SetOwnTile(x, z);
    }
    deal->SetDealType(dealType);
    deal->SetQuantity(0);
    *out = deal.Detach();
    return true;
}

bool cVYRNeighborsSimulator::_MakeProposal(Uint32 dealType, Sint32 quantity,
                                           cIVYRRegionalCity* partner, cVYRNeighborDealList& out,
                                           bool publish)
{
    // The new deal is shared by the output list and, when published, by the simulator's own list.
    // If no deal can be created, neither list changes.
    cKWRefPtr<cIVYRNeighborDeal> deal;
    if (!CreateDeal(dealType, partner, deal.AsOutParam()) || !deal)
        return false;
    if (publish)
    {
        // A published deal joins the simulator's list before its quantity and dates are set. Both
        // lists refer to the same object, so the values set below appear in each.
        deal->SetFlags(kVYRDealDetached, false);
        mDeals.push_back(deal);
    }
    deal->SetQuantity(quantity);
    const Float64 shortest = _TuningFloat(kEconomicsShortestTerm, 1.0f);
    // Never below the shortest term, so the random range cannot be reversed.
    const Float64 longest =
        std::max<Float64>(_TuningFloat(kEconomicsLongestTerm, kEconomicsDefaultLongestTerm),
                          shortest);
    if (!mpTermRandom)
        mpTermRandom = std::make_unique<cPXRandom>();
    // Rounds down to whole years: with terms of 1 to 5, a draw of 3.7 gives 3 years, or 1095 days.
    // The slack lets a draw of 5.0005 give the full 5.
    const Float64 years =
        std::floor(mpTermRandom->RangeDouble(shortest, longest + kEconomicsTermSlack));
    const Sint64 days =
        std::clamp<Sint64>(VYRBudgetTruncate(years * kEconomicsDaysPerYear), 0,
                           std::numeric_limits<Sint32>::max());
    cIVYRSimulator* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    // Without the simulator the deal starts on day 0.
    const Uint32 today = driver ? driver->GetDate().GetDayNumber() : 0;
    const cPXDateValue start(today);
    deal->SetLastUpdateDate(start);
    deal->SetStartDate(start);
    // The sum is made in 64 bits and capped, so a late start cannot wrap the end date round to an
    // early day.
    deal->SetEndDate(cPXDateValue(static_cast<Uint32>(
        std::min<Sint64>(today + days, std::numeric_limits<Uint32>::max()))));
    out.push_back(deal);
    return true;
}

// While the connections are not ready, the output list keeps its old contents; after that it is
// emptied and refilled. Without publishing, the deals are handed out but not added to the
// simulator's list, although the regional record is still refreshed.
void cVYRNeighborsSimulator::ProposeDeals(cVYRNeighborDealList& out, bool publish)
{
    if (!mbConnectionsReady)
        return;
    UpdateRegionalResourceRecord(mpCity);
    out.clear();
    cKWRefPtr<cIVYRRegionalCity> own = VYRCurrentRegionalCity();
    const Float64 ownFunds = own ? EconomicsFigure(own->GetFunds()) : 0.0;
    const Float64 margin = _TuningFloat(kEconomicsFundsMargin, 0.0f);
    const Float64 multiple = _TuningFloat(kEconomicsPriceMultiple, 1.0f);
    cVYRRegionalCityList neighbors;
    GetNeighborCities(neighbors, false);
    // Steps through the types in twos and pairs each with its reverse, so both directions are
    // tried with each neighbour.
    for (const cKWRefPtr<cIVYRRegionalCity>& neighbor : neighbors)
        for (Uint32 buyType = kNeighborDealBuyPower; buyType <= kNeighborDealExportGarbage;
             buyType += 2)
            for (Uint32 dealType : {buyType, VYRReversedDealType(buyType)})
            {
                cVYRNeighborDealList existing;
                GetDealsOfTypeWithCity(dealType, neighbor, existing);
                // Skipping a type that already has a deal prevents duplicates when this runs again
                // after publishing.
                if (!FindDealConnection(dealType, neighbor) || !existing.empty())
                    continue;
                // The buyer has to afford the deal, so a selling deal is tested against the
                // neighbour's funds.
                const Float64 funds = VYRIsBuyingDealType(dealType)
                                          ? ownFunds
                                          : EconomicsFigure(neighbor->GetFunds());
                const Float64 minimum = _SmallestDeal(VYRDealResourceKind(dealType));
                if (GetAvailableDealQuantity(dealType, neighbor) < minimum)
                    continue;
                // The buyer's funds must exceed the margin, the price and the multiple of the
                // price. With a margin of 1000, a multiple of 3 and a price of 400, funds of 1100
                // fail against 1200 while 1300 pass.
                const Float64 price = ComputeDealPrice(dealType, minimum, neighbor);
                // The minimum and its price only decide whether to propose: the deal starts at
                // nothing.
                if (margin < funds && price < funds && multiple * price < funds)
                    _MakeProposal(dealType, 0, neighbor, out, publish);
            }
    // Only published deals change the simulator's list, so only then are the deals marked as
    // changed and the regional records brought into line with them.
    if (!out.empty() && publish)
    {
        mbDealsDirty = true;
        _SyncRegionalRecords(true, true);
    }
}
