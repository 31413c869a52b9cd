/*
 * Computes one connected power network at a time: which cells it covers, what it can supply, which
 * blocks it powers and how hard its plants run. _ComputeNetwork grows the network from a start
 * cell into mNetworkBits, and _DealReachesNetwork tests the neighbour connections against those
 * same bits, so it is meaningful only while they hold the network in question. Supply goes to
 * sales first and then to the city's blocks, and what was used is booked to imports before plants.
 * Results are added to the running sums of the cycle, which must have been reset beforehand.
 */
#include "city/cIVYROccupant.h"
#include "networks/VYRBitGrid.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/power/VYRPowerValues.h"
#include "simulation/power/cVYRPowerSimulator.h"

#include <algorithm>

namespace
{

constexpr Sint32 kPowerFloodPasses = 600;
// Plants can deliver a tenth more than their usable capacity: 1000 supplies 1100. The capacity sum
// is kept without this extra.
constexpr Float32 kPowerPlantBoost = 1.1f;

// What is still owed on a deal.
Sint64 PowerOutstanding(const cIVYRNeighborDeal& deal)
{
    return Sint64{deal.GetQuantity()} - deal.GetDelivered();
}

} // namespace

// Worked example without deals and with a multiplier of 1: a capacity of 1000 gives a supply of
// 1100. Blocks of 600, 500 and 300 come up in that order; the first fits and leaves 500, the
// second fits and leaves 0, the third stays dark. The start cell belongs to the network even if it
// carries no conductor.
void cVYRPowerSimulator::_ComputeNetwork(Sint32 cellX, Sint32 cellZ)
{
    if (!_IsInCity(cellX, cellZ) || mWordCount == 0)
        return;
    const Uint32 width = static_cast<Uint32>(mWidth);
    std::fill(mNetworkBits.begin(), mNetworkBits.end(), 0u);
    _SetBits(mNetworkBits, {cellX, cellZ, cellX, cellZ});
    Sint32 zMin = cellZ;
    Sint32 zMax = cellZ + 1;
    GrowRegion(mNetworkBits.data(), mConductorBits.data(), width, kPowerFloodPasses, zMin, zMax);
    // An empty row range from the search falls back to the rows around the start cell.
    if (zMin > zMax)
    {
        zMin = cellZ;
        zMax = cellZ + 1;
    }
    // Keeps the last row inside the city, as the block rows are derived from it.
    zMax = std::min(zMax, mHeight - 1);

    // The plants whose footprint touches the network pool their capacity.
    Sint32 networkCapacity = 0;
    for (sPlant& plant : mPlants)
    {
        // A plant gives its capacity to the first network that reaches it. State 0 is not yet
        // counted, 1 belongs to the network in progress and 2 has its output set.
        if (plant.state != 0)
            continue;
        Float32 minimum[3] = {};
        Float32 maximum[3] = {};
        plant.occupant->GetBoundingBox(minimum, maximum);
        cRect footprint = {};
        WorldToCell(minimum[0], minimum[2], footprint[0], footprint[1]);
        WorldToCell(maximum[0], maximum[2], footprint[2], footprint[3]);
        if (!AnyBitInRect(mNetworkBits.data(), width, footprint))
            continue;
        networkCapacity = VYRPowerAdd(networkCapacity, _UsableCapacity(plant.occupant));
        plant.state = 1;
    }
    mCapacitySum = VYRPowerAdd(mCapacitySum, networkCapacity);

    cVYRNeighborDealList purchases;
    _GetPowerDeals(kNeighborDealBuyPower, purchases);
    Sint64 purchase = 0;
    // The whole open amount of a reachable purchase counts as supply up front; what was really
    // needed is booked after the blocks. Claiming the connection stops _RunPurchases from starting
    // a second search there.
    for (const auto& deal : purchases)
        if (PowerOutstanding(*deal) > 0 && _DealReachesNetwork(deal->GetOtherParty(), true, false))
            purchase += PowerOutstanding(*deal);
    const Sint64 raw = VYRPowerSaturate(
        purchase + VYRPowerTruncate(kPowerPlantBoost * static_cast<Float32>(networkCapacity)));
    // The supply in the units of the demand, which the ordinances scale.
    Sint64 supply = VYRPowerTruncateUnsigned(static_cast<Float64>(static_cast<Uint32>(raw)) /
                                             mDemandMultiplier);

    cVYRNeighborDealList sales;
    _GetPowerDeals(kNeighborDealSellPower, sales);
    for (const auto& deal : sales)
    {
        // The connection cell is marked as powered only while supply is left. A sale that finds
        // none falls through to the flag below.
        if (PowerOutstanding(*deal) <= 0 ||
            !_DealReachesNetwork(deal->GetOtherParty(), false, supply > 0))
            continue;
        const Sint64 give = std::min(PowerOutstanding(*deal), supply);
        if (give > 0)
        {
            mExportedSum = VYRPowerAdd(mExportedSum, give);
            supply -= give;
            deal->SetDelivered(VYRPowerAdd(deal->GetDelivered(), give));
        }
        else
            deal->SetFlag(kVYRDealOverCapacity, true);
    }

    // The blocks in a random order, each powered only when its whole demand fits.
    const Sint32 lastColumn = std::max(mWidth / static_cast<Sint32>(kBlockSize) - 1, 0);
    const Sint32 firstRow = zMin / static_cast<Sint32>(kBlockSize);
    mBlockOrder.mode = cVYRRandomCellIterator::kModeList;
    // The columns span the whole city, but the rows only those the search reached.
    mBlockOrder.SetRect(0, firstRow, lastColumn,
                        std::max(zMax / static_cast<Sint32>(kBlockSize), firstRow));
    mBlockOrder.Reset(true);
    bool wentShort = false;
    Sint32 column = 0;
    Sint32 row = 0;
    while (mBlockOrder.Next(column, row))
    {
        const Sint32 x1 = column * static_cast<Sint32>(kBlockSize);
        const Sint32 z1 = row * static_cast<Sint32>(kBlockSize);
        const cRect block = {x1, z1, x1 + 7, z1 + 7};
        if (!AnyBitInRect(mNetworkBits.data(), width, block))
            continue;
        // A 32-bit sum is enough: 64 cells of at most 32767 each stay near two million.
        Sint32 sum = 0;
        Sint32 count = 0;
        for (Sint32 x = x1; x <= block[2]; ++x)
            for (Sint32 z = z1; z <= block[3]; ++z)
            {
                // A demand of 32768 or more reads as negative and counts as none.
                const Sint32 demand = GetDemandAt(x, z);
                if (demand > 0 && _TestBit(mNetworkBits, x, z))
                {
                    sum += demand;
                    ++count;
                }
            }
        // Demand is counted whether or not the block gets power.
        mNetworkDemandSum = VYRPowerAdd(mNetworkDemandSum, sum);
        // A block without demand is powered as long as some supply is left, so bare wires light up
        // too. A block that does not fit is passed over, and a smaller one after it may still fit.
        if (supply > 0 && sum <= supply)
        {
            OrBitsInRect(mNextPoweredBits.data(), mNetworkBits.data(), width, block);
            mPoweredConsumerCells = VYRPowerAdd(mPoweredConsumerCells, count);
            supply -= sum;
        }
        else
            wentShort = true;
    }
    // After a shortage what is left counts as drawn.
    if (wentShort)
        supply = 0;

    // Back from demand units to plant units, so that it can be subtracted from raw. The difference
    // includes the exports.
    const Sint64 remaining = VYRBudgetTruncate(static_cast<Float64>(supply) * mDemandMultiplier);
    Sint64 used = raw - remaining;
    mDrawSum = VYRPowerAdd(mDrawSum, used);
    // Imports cover the use first and the plants carry the rest: with 700 used and an open
    // purchase of 300, the plants are left with 400.
    for (const auto& deal : purchases)
    {
        if (PowerOutstanding(*deal) <= 0 ||
            !_DealReachesNetwork(deal->GetOtherParty(), false, false))
            continue;
        const Sint64 take = std::min(PowerOutstanding(*deal), used);
        mImportedSum = VYRPowerAdd(mImportedSum, take);
        used -= take;
        deal->SetDelivered(VYRPowerAdd(deal->GetDelivered(), take));
    }
    const Sint32 draw = VYRPowerSaturate(used);
    // The boost lets the draw exceed the capacity. Taking the larger as denominator keeps the load
    // at 1 or below: a draw of 1100 on 1000 gives 1100 / 1100.
    _SetPlantOutputs(draw, std::max(networkCapacity, draw));
}

// Stops at the partner's first connection on the current network, so at most one is claimed or
// marked per call. With both switches off it is a plain test.
bool cVYRPowerSimulator::_DealReachesNetwork(cIVYRRegionalCity* partner, bool claim,
                                             bool markPowered)
{
    if (!mpNeighborsSimulator)
        return false;
    cVYRNeighborConnectionList connections;
    mpNeighborsSimulator->GetConnectionsOfKindToCity(4, partner, connections);
    for (const auto& connection : connections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        _ClampedConnectionCell(connection, x, z);
        if (!_TestBit(mNetworkBits, x, z))
            continue;
        if (claim)
            connection->SetClaimed(true);
        if (markPowered)
            _SetBits(mNextPoweredBits, {x, z, x, z});
        return true;
    }
    return false;
}

// Shares the draw in proportion to usable capacity: plants of 600 and 200 with a draw of 400 over
// 800 run at 0.5 and put out 300 and 100. The stored output later drives upkeep and ageing.
void cVYRPowerSimulator::_SetPlantOutputs(Sint32 draw, Sint32 denominator)
{
    const Float64 load = mCapacitySum > 0 && denominator > 0
                             ? static_cast<Float64>(static_cast<Uint32>(draw)) /
                                   static_cast<Float64>(static_cast<Uint32>(denominator))
                             : 0.0;
    for (sPlant& plant : mPlants)
    {
        if (plant.state != 1)
            continue;
        const Sint32 output = VYRPowerTruncate(_UsableCapacity(plant.occupant) * load);
        SetPropertySint32(plant.occupant->GetPropertyHolder(), kOutputProperty, output);
        const Sint32 type = VYRPowerSint32(plant.occupant, kPlantTypeProperty);
        // A type outside the ten has no figures of its own.
        if (type >= 0 && type < static_cast<Sint32>(kVYRPowerPlantTypeCount))
            mOutputHistory[mMonthSlot][type] =
                VYRPowerAdd(mOutputHistory[mMonthSlot][type], output);
        plant.state = 2;
    }
}

Sint32 cVYRPowerSimulator::_UsableCapacity(cIVYROccupant* plant) const
{
    if (!VYRPowerHasProperty(plant, kCapacityProperty))
        return 0;
    Float32 efficiency = 0.0f;
    GetPlantEfficiency(efficiency, plant);
    return VYRPowerTruncate(static_cast<Float64>(VYRPowerUint32(plant, kCapacityProperty)) *
                            efficiency);
}

// Product of a funding factor and an age factor. The funding curve works in per cent on both axes,
// so a fraction of 0.5 is looked up at 50 and the result scaled back by 0.01. A plant without a
// budget item gets 0 and therefore supplies nothing.
Float32* cVYRPowerSimulator::GetPlantEfficiency(Float32& out, cIVYROccupant* plant) const
{
    out = 0.0f;
    if (!plant)
        return &out;
    Float32 fundingFactor = 0.0f;
    sVYRBudgetItem item;
    if (_FindPowerItem(plant, item))
        fundingFactor = mEfficiencyByFunding.Evaluate(item.fraction * 100.0f) * 0.01f;
    Float32 age = 0.0f;
    out = fundingFactor * *GetPlantAgeFactor(age, plant);
    return &out;
}

// Reads the plant's own capacity curve at its current wear. Without properties or a readable curve
// the factor is 0, which takes the plant's whole capacity away.
Float32* cVYRPowerSimulator::GetPlantAgeFactor(Float32& out, cIVYROccupant* plant) const
{
    out = 0.0f;
    const cIKWPropertyHolder* properties = plant ? plant->GetPropertyHolder() : nullptr;
    cVYRPiecewiseLinearCurve curve;
    if (properties && curve.SetFromProperty(properties->GetProperty(kCapacityCurveProperty)))
        out = curve.Evaluate(VYRPowerFloat32(plant, kWearProperty));
    return &out;
}
