/*
 * Spreads one power cycle over several calls, one phase per call: reset the running sums, compute
 * the networks that hold plants, compute those reached through bought power, then publish. The
 * sums and mNextPoweredBits fill up while the published figures and mPoweredBits still hold the
 * previous cycle. The bit maps trade places at the end of the purchase phase, the figures in the
 * last one. After that the phase stays idle until mbRestartRequested, which the monthly update
 * sets, starts the next round.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZurGrid.h"
#include "framework/KWMessages.h"
#include "networks/VYRBitGrid.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "simulation/power/VYRPowerValues.h"
#include "simulation/power/cVYRPowerSimulator.h"

#include <algorithm>

namespace
{

// The kind of the power connections among the neighbour connections.
constexpr Uint32 kPowerConnectionKind = 4;
constexpr Uint32 kPowerCapacitySeries = 0xaa11f7ce;
constexpr Uint32 kPowerImportedSeries = 0x0ab2f224;
constexpr Uint32 kPowerExportedSeries = 0x4ab2f236;
constexpr Uint32 kPowerOwnDrawSeries = 0xaa11f7d2;
constexpr Uint32 kPowerNetworkDemandSeries = 0xaa11f7d5;
constexpr Uint32 kPowerSpareSeries = 0xaa11f7d8;
constexpr Uint32 kPowerCostPerUnitSeries = 0xaa11f7dc;
constexpr Uint32 kPowerUnservedSeries = 0xaa11fb59;
// A deal's change code that a utility simulator finished its cycle.
constexpr Uint32 kPowerCycleDoneCode = 8;

} // namespace

void cVYRPowerSimulator::RunCycleStep()
{
    if (!mbConnectionsReady)
        return;
    // Conductor changes are applied before the phase runs, so that the network search of this step
    // sees the current wires. The old bits are cleared first, and the rebuild then covers the same
    // rectangle.
    if (mbDirtyRectValid)
    {
        if (mWordCount > 0)
            ClearRect(mConductorBits.data(), static_cast<Uint32>(mWidth), mDirtyRect);
        _RebuildConductors(mDirtyRect);
        mbDirtyRectValid = false;
    }
    switch (mPhase)
    {
        case 0:
            _ResetCycle();
            mPhase = 1;
            break;
        case 1:
            _RunPlants();
            mPhase = 2;
            break;
        case 2:
            _RunPurchases();
            mPhase = 3;
            break;
        case 3:
            _PublishFigures();
            // The phase goes idle before the message is sent, so a receiver finds the cycle
            // finished.
            mPhase = kPhaseIdle;
            SendGameMessage(kVYRMessageNeighborDealChanged, kPowerCycleDoneCode, 0, 0, 0);
            break;
        default:
            if (mbRestartRequested)
            {
                // The request only rewinds the phase; the reset itself runs on the next call. A
                // request made during a cycle waits here until that cycle has been published.
                mPhase = 0;
                mbRestartRequested = false;
            }
            break;
    }
}

void cVYRPowerSimulator::_GetPowerDeals(Uint32 type, cVYRNeighborDealList& out) const
{
    VYRNeighborDealsOfType(mpNeighborsSimulator, type, out);
}

void cVYRPowerSimulator::_GetPowerConnections(cVYRNeighborConnectionList& out) const
{
    VYRNeighborConnectionsOfType(mpNeighborsSimulator, kPowerConnectionKind, out);
}

void cVYRPowerSimulator::_ClampedConnectionCell(cIVYRNeighborConnection* connection, Sint32& x,
                                                Sint32& z) const
{
    VYRConnectionCellInCity(connection, mWidth, mHeight, x, z);
}

// Puts back everything that the later phases add to or mark. A plant state left at 2 would keep
// that plant out of the new cycle, and a delivered amount left on a deal would count as already
// supplied. mPoweredBits is not touched, because it is the map that _PublishPowerChanges compares
// against.
void cVYRPowerSimulator::_ResetCycle()
{
    _AdvanceMonthSlot();
    cVYRNeighborDealList deals;
    for (Uint32 type : {kNeighborDealBuyPower, kNeighborDealSellPower})
    {
        _GetPowerDeals(type, deals);
        for (const auto& deal : deals)
            deal->SetDelivered(0);
    }
    cVYRNeighborConnectionList connections;
    _GetPowerConnections(connections);
    for (const auto& connection : connections)
        connection->SetClaimed(false);
    mCapacitySum = mDrawSum = mExportedSum = mImportedSum = mNetworkDemandSum = 0;
    mPoweredConsumerCells = mUnpoweredConsumers = 0;
    for (sPlant& plant : mPlants)
        plant.state = 0;
    std::fill(mNextPoweredBits.begin(), mNextPoweredBits.end(), 0u);
    mbPowerChanged = false;
}

void cVYRPowerSimulator::_RunPlants()
{
    // Starts from the upkeep of the poles, so the ideal cost of the line item covers poles and
    // plants together.
    Sint64 upkeep = mPoleUpkeepSum;
    // The plants of this step; a demolition that the review starts cannot change the walk.
    std::vector<cKWRefPtr<cIVYROccupant>> plants;
    plants.reserve(mPlants.size());
    for (size_t i = 0; i < mPlants.size(); ++i)
    {
        cIVYROccupant* plant = mPlants[i].occupant;
        plants.emplace_back(plant);
        // _ComputeNetwork moves the plants it finds on a network out of state 0, so a network with
        // three plants is computed for the first of them and skipped for the other two.
        if (mPlants[i].state == 0)
        {
            Float32 position[3] = {};
            plant->GetPosition(position);
            Sint32 x = 0;
            Sint32 z = 0;
            WorldToCell(position[0], position[2], x, z);
            _ComputeNetwork(x, z);
        }
        // Has to follow the network computation, since the cost is taken from the output just
        // stored on the plant.
        const Sint64 cost = _UpdatePlantUpkeep(plant);
        upkeep = VYRBudgetAdd(upkeep, cost);
    }
    if (cVYRLineItem* line = mpDepartment ? mpDepartment->GetLineItem(1) : nullptr)
        line->SetIdealCost(upkeep);
    // The review runs once for each monthly request, not in each cycle, and after the loop above
    // because ageing needs the new outputs of the plants.
    if (mbPlantReviewDue)
    {
        mOverloadedPlants = mAgingPlants = mOldPlants = 0;
        mbPlantReviewDue = false;
        for (cIVYROccupant* plant : plants)
            _AgePlant(plant);
    }
}

void cVYRPowerSimulator::_RunPurchases()
{
    cVYRNeighborDealList deals;
    _GetPowerDeals(kNeighborDealBuyPower, deals);
    cVYRNeighborConnectionList connections;
    _GetPowerConnections(connections);
    for (const auto& deal : deals)
    {
        // A deal already filled through a network with plants needs no further search. What
        // remains are networks that may live on bought power alone.
        if (deal->GetDelivered() >= deal->GetQuantity())
            continue;
        cIVYRRegionalCity* partner = deal->GetOtherParty();
        // Each claim leaves one connection fewer: no more rounds than there are connections.
        for (size_t round = 0; round < connections.size(); ++round)
        {
            cIVYRNeighborConnection* connection =
                mpNeighborsSimulator->FindConnectionToCity(kPowerConnectionKind, partner);
            if (!connection || connection->IsClaimed())
                break;
            // Claimed before the mirror is checked, so a connection whose other side is unusable
            // also counts as tried.
            connection->SetClaimed(true);
            cIVYRNeighborConnection* mirror = mpNeighborsSimulator->GetMirrorConnection(connection);
            if (!mirror || !mirror->IsUsable())
                continue;
            Sint32 x = 0;
            Sint32 z = 0;
            _ClampedConnectionCell(connection, x, z);
            _ComputeNetwork(x, z);
        }
    }
    // After the swap mPoweredBits is the new map and mNextPoweredBits the old one, which is what
    // _PublishPowerChanges expects.
    mPoweredBits.swap(mNextPoweredBits);
    _PublishPowerChanges();
    if (mbPowerChanged)
        SendGameMessage(kMessageTypePowerMapChanged);
}

// Turns the old map in mNextPoweredBits into a map of differences and reports it block by block. A
// cell powered before and after gives 1 ^ 1 = 0 and is left out. The old map is lost by this,
// which does no harm as _ResetCycle clears it before the next use.
void cVYRPowerSimulator::_PublishPowerChanges()
{
    if (mWordCount == 0)
        return;
    for (Uint32 i = 0; i < mWordCount; ++i)
        mNextPoweredBits[i] ^= mPoweredBits[i];
    const Uint32 width = static_cast<Uint32>(mWidth);
    const Sint32 blocks = mWidth / static_cast<Sint32>(kBlockSize);
    for (Sint32 zb = 0; zb < blocks; ++zb)
        for (Sint32 xb = 0; xb < blocks; ++xb)
        {
            const Sint32 x1 = xb * static_cast<Sint32>(kBlockSize);
            const Sint32 z1 = zb * static_cast<Sint32>(kBlockSize);
            // The corners are inclusive, so adding 7 spans eight cells. The message below carries
            // the same inclusive corners.
            const cRect block = {x1, z1, x1 + 7, z1 + 7};
            if (!AnyBitInRect(mNextPoweredBits.data(), width, block))
                continue;
            for (Sint32 x = block[0]; x <= block[2]; ++x)
                for (Sint32 z = block[1]; z <= block[3]; ++z)
                    if (_TestBit(mNextPoweredBits, x, z) && mpPowerGrid)
                        mpPowerGrid->SetCellValue(x, z, _GridValueAt(x, z));
            SendGameMessage(kMessageTractPowerChanged, static_cast<Uint32>(block[0]),
                            static_cast<Uint32>(block[1]), static_cast<Uint32>(block[2]),
                            static_cast<Uint32>(block[3]));
            mbPowerChanged = true;
        }
}

// Gives 0 for a cell without a conductor, 1 for a conductor without power and 2 for a powered one.
// The conductor is tested first, so a powered bit left on a cell that lost its wire still reads as
// 0.
Uint8 cVYRPowerSimulator::_GridValueAt(Sint32 x, Sint32 z) const
{
    if (!_TestBit(mConductorBits, x, z))
        return 0;
    return _TestBit(mPoweredBits, x, z) ? 2 : 1;
}

void cVYRPowerSimulator::_RecordHistory(Uint32 series, Sint32 value) const
{
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->RecordValue(series, value);
}

void cVYRPowerSimulator::_PublishFigures()
{
    mCapacity = mCapacitySum;
    mDraw = mDrawSum;
    mImported = mImportedSum;
    mExported = mExportedSum;
    mNetworkDemand = mNetworkDemandSum;
    _RecordHistory(kPowerCapacitySeries, mCapacitySum);
    _RecordHistory(kPowerImportedSeries, mImportedSum);
    _RecordHistory(kPowerExportedSeries, mExportedSum);
    // Draw without exports, scaled by the ordinance multiplier: a draw of 1000 with 200 exported
    // and a multiplier of 0.5 is recorded as 400.
    _RecordHistory(
        kPowerOwnDrawSeries,
        VYRPowerTruncate((static_cast<Float64>(mDrawSum) - mExportedSum) * mDemandMultiplier));
    _RecordHistory(kPowerNetworkDemandSeries,
                   VYRPowerTruncate(static_cast<Float64>(mNetworkDemandSum) * mDemandMultiplier));
    // Subtracted in 64 bits. The difference can be negative, because the draw includes imported
    // power while the capacity counts the city's own plants.
    _RecordHistory(kPowerSpareSeries, VYRPowerSaturate(Sint64{mCapacitySum} - mDrawSum));
    cVYRNeighborDealList deals;
    _GetPowerDeals(kNeighborDealSellPower, deals);
    // _ComputeNetwork flags a sale when it has nothing to give; this also catches sales served in
    // part and those that no network reached.
    for (const auto& deal : deals)
        if (deal->GetDelivered() < deal->GetQuantity())
            deal->SetFlag(kVYRDealOverCapacity, true);
    if (mpNeighborsSimulator)
        mpNeighborsSimulator->MarkDealsDirty();
    // Guards the division. A cycle without any draw records no cost, and the integer division
    // drops the fraction: 950 over 400 gives 2.
    if (mDrawSum > 0)
    {
        const Sint64 figure = mpBudgetSimulator ? mpBudgetSimulator->GetReservedValue(0) : 0;
        _RecordHistory(kPowerCostPerUnitSeries, static_cast<Sint32>(figure / mDrawSum));
    }
    // Share of consumer cells without power, in per cent: 150 powered out of 200 gives 25. A city
    // without consumers counts as 0.
    const Sint32 unserved =
        mConsumerCount > 0 ? VYRPowerTruncate((1.0 - static_cast<Float64>(mPoweredConsumerCells) /
                                                         static_cast<Float64>(mConsumerCount)) *
                                              100.0)
                           : 0;
    _RecordHistory(kPowerUnservedSeries, unserved);
    // Type 0 has no series of its own, hence the shifted index; the totals below do include it.
    for (Uint32 type = 1; type < kVYRPowerPlantTypeCount; ++type)
        _RecordHistory(kPlantSeries[type - 1], mOutputHistory[mMonthSlot][type]);
    for (Uint32 type = 0; type < kVYRPowerPlantTypeCount; ++type)
        mOutputTotals[type] = VYRPowerAdd(mOutputTotals[type], mOutputHistory[mMonthSlot][type]);
    _UpdateSpareRatio(false);
    mUnpoweredConsumers =
        VYRPowerSaturate(std::max<Sint64>(Sint64{mConsumerCount} - mPoweredConsumerCells, 0));
    cVYRNeighborConnectionList connections;
    _GetPowerConnections(connections);
    // A connection is usable while its cell in the city has power. _RunPurchases asks the same of
    // the mirror connection before it buys through it.
    for (const auto& connection : connections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        _ClampedConnectionCell(connection, x, z);
        connection->SetUsable(IsPoweredAt(x, z));
    }
}
