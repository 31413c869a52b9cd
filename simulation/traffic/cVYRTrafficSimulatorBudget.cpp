/*
 * Tile counts kept by the simulator become ideal costs on the road and transit departments, one
 * budget line per group of network types. In the other direction, the transit department's funding
 * fraction feeds the funding factor and a three-state strike machine. The two halves meet only in
 * mpTransitDepartment: costs are written to it and funding is read back from it. A missing
 * department is tolerated throughout, as no cost to set or as full funding.
 */
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{

// The values index mNetworkTileCounts and mMaintenanceCostPerTile directly, so they must stay in
// step with those arrays.
enum eBudgetNetworkType : Uint32
{
    kBudgetRoad = 0,
    kBudgetRail = 1,
    kBudgetHighway = 2,
    kBudgetStreet = 3,
    kBudgetAvenue = 6,
    kBudgetSubway = 7,
    kBudgetLightRail = 8,
    kBudgetMonorail = 9,
    kBudgetOneWayRoad = 10,
    kBudgetGroundHighway = 12,
};

constexpr Uint32 kBudgetTextGroup = 0x6a3ff01c;
constexpr Uint32 kBudgetRailItemName = 0x6a8b0cfb;
// Single precision rounds every whole amount exactly below this.
constexpr Float32 kBudgetExactBound = 4194304.0f;

// Pieces times their monthly cost, rounded to the nearest amount (ties to even); a cost that is
// no number costs nothing.
Sint64 _BudgetProduct(Uint32 pieces, Float32 cost)
{
    const Float32 product = static_cast<Float32>(pieces) * cost;
    if (std::isnan(product))
        return 0;
    if (std::fabs(product) < kBudgetExactBound)
        return static_cast<Sint64>(std::nearbyint(product));
    // The limit lies just under the largest Sint64, about 9.22e18, so an infinite or huge cost
    // still converts to a defined value. The product is redone in double because a Float32 this
    // large loses whole units.
    constexpr Float64 kLimit = 9.0e18;
    return static_cast<Sint64>(std::nearbyint(
        std::clamp(static_cast<Float64>(pieces) * static_cast<Float64>(cost), -kLimit, kLimit)));
}

void _BudgetSetAmount(cVYRDepartmentBudget* department, Uint32 item, Sint64 amount)
{
    if (cVYRLineItem* line = department ? department->GetLineItem(item) : nullptr)
        line->SetIdealCost(amount);
}

} // namespace

Sint64 cVYRTrafficSimulator::_SumCosts(std::initializer_list<Uint32> types) const
{
    // Each type is rounded before it is added: 3 tiles at 0.5 in each of two types give 2 + 2 = 4,
    // not 3.
    Sint64 sum = 0;
    for (Uint32 type : types)
        sum += _BudgetProduct(mNetworkTileCounts[type], mMaintenanceCostPerTile[type]);
    return sum;
}

void cVYRTrafficSimulator::UpdateRoadBudget()
{
    cVYRDepartmentBudget* road = mpRoadDepartment.get();
    _BudgetSetAmount(road, 1, _SumCosts({kBudgetStreet}));
    _BudgetSetAmount(road, 2, _SumCosts({kBudgetRoad, kBudgetOneWayRoad}));
    _BudgetSetAmount(road, 3, _SumCosts({kBudgetHighway, kBudgetGroundHighway}));
    _BudgetSetAmount(road, 4, _SumCosts({kBudgetAvenue}));
}

void cVYRTrafficSimulator::UpdateTransitBudget()
{
    cVYRDepartmentBudget* transit = mpTransitDepartment.get();
    if (!transit)
        return;
    // Only the rail line is created on demand. The other transit lines are skipped by
    // _BudgetSetAmount when they are absent.
    if (!transit->GetLineItem(3))
        if (cVYRLineItem* item = transit->CreateLineItem(3, false))
            item->SetNameKey(kBudgetTextGroup, kBudgetRailItemName);
    _BudgetSetAmount(transit, 3, _SumCosts({kBudgetRail}));
    _BudgetSetAmount(transit, 4, _SumCosts({kBudgetSubway}));
    _BudgetSetAmount(transit, 5, _SumCosts({kBudgetLightRail}));
    _BudgetSetAmount(transit, 6, _SumCosts({kBudgetMonorail}));
}

void cVYRTrafficSimulator::OnSubwayPieceChanged(bool inserted)
{
    Uint32& count = mNetworkTileCounts[kBudgetSubway];
    // The count is unsigned, so a removal at zero is ignored instead of wrapping to 4294967295.
    if (inserted)
        ++count;
    else if (count > 0)
        --count;
    UpdateTransitBudget();
}

Float32 cVYRTrafficSimulator::_TransitFunding() const
{
    const Float32* fraction =
        mpTransitDepartment ? mpTransitDepartment->GetFundingFraction() : nullptr;
    return fraction ? *fraction : 1.0f;
}

void cVYRTrafficSimulator::OnTransitFundingChanged()
{
    // The curve takes percent, so a fraction of 0.75 is evaluated at 75.
    mTransitFundingFactor = mTransitFundingCurve.Evaluate(_TransitFunding() * 100.0f);
}

// State 2 is calm, 0 is threatened and 1 is on strike. A call makes at most one transition, so a
// strike begins no sooner than the call after its threat.
void cVYRTrafficSimulator::StepTransitStrike()
{
    const Float32 funding = _TransitFunding();
    switch (mTransitStrikeState)
    {
        case 2:
            if (funding < mStrikeThreatThreshold && mTransitRidership > 0)
            {
                mTransitStrikeChance = (mStrikeThreatThreshold - funding) * mStrikeChanceScale;
                // Without a random source the draw is 1.0, so only a chance above 1 can start a
                // threat. With a threshold of 0.8, funding of 0.6 and a scale of 2, the chance is
                // about 0.4 and draws below that succeed.
                const Float64 draw = mpRandom ? mpRandom->NextDouble() : 1.0;
                if (mTransitStrikeChance > draw)
                {
                    mTransitStrikeState = 0;
                    // The posted message is the strike's only news: no news takes it.
                    _Post(kMsgTransitStrikeThreatened);
                }
            }
            break;
        case 0:
            if (funding < mStrikeFundingThreshold && mTransitRidership != 0)
            {
                mTransitStrikeState = 1;
                mTransitStrikeMonths = 0;
                mbTransitStrikeActive = 1;
                _Post(kMsgTransitStrikeBegin);
            }
            else
            {
                mTransitStrikeState = 2;
                _Post(kMsgTransitStrikeCalledOff);
            }
            break;
        case 1:
            // With a maximum of 3, three calls raise the count from 0 to 3 and the fourth ends the
            // strike. Restored funding or lost ridership ends it sooner.
            if (funding < mStrikeFundingThreshold && mTransitStrikeMonths < mStrikeMaxMonths &&
                mTransitRidership != 0)
                ++mTransitStrikeMonths;
            else
            {
                mbTransitStrikeActive = 0;
                mTransitStrikeState = 2;
                _Post(kMsgTransitStrikeFinished);
            }
            break;
        default:
            break;
    }
}
