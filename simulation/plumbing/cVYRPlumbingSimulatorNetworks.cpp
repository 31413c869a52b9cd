/*
 * Runs the water simulation as a small state machine in which one call does one step. A full pass
 * refreshes source output, floods one pipe network after another and then publishes the coverage.
 * States 3 and 4 alternate, one picking the next seed and the other serving its network, until
 * neither imports nor sources can seed a flood. The two share the visited bits, the service queue
 * and the supply counters, so a network must be served before the next is chosen. Pipe changes
 * edit cell flags and totals, then ask for a new pass, which begins once the state is idle.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "simulation/plumbing/VYRPlumbingValues.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kPlumbingConnectionKind = kVYRConnectionPipe;
constexpr Uint32 kPlumbingDemandOrdinance = 0xa8f4eb0c;
constexpr Uint32 kPlumbingPipeLineId = 2;

// What is still owed on a deal.
Sint64 PlumbingOutstanding(const cIVYRNeighborDeal& deal)
{
    // Widened before the subtraction so that it cannot overflow 32 bits. The result is zero or
    // negative once the deal is met, and callers skip the deal then.
    return Sint64{deal.GetQuantity()} - deal.GetDelivered();
}

struct sPlumbingDemand
{
    Sint64 sum = 0;
};

bool PlumbingAddDemand(cIVYROccupant* building, void* context)
{
    static_cast<sPlumbingDemand*>(context)->sum += VYRPlumbingCount(
        building, cVYRPlumbingSimulator::kConsumptionProperty);
    return true;
}

} // namespace

// ---- The cycle

bool cVYRPlumbingSimulator::RunCycleStep(Sint32 budgetMs)
{
    // False comes back only from the two time-sliced states, 6 and 7, while their walk is
    // unfinished. They leave mState alone, so the next call resumes the same walk.
    if (!mbConnectionsReady || !mbGridsMade)
        return true;
    // A request made during a pass waits here until the state is idle. A running pass is never cut
    // short, and several requests made meanwhile lead to one new pass.
    if (mState == kStateIdle && mbRestartRequested)
    {
        mbRestartRequested = false;
        mState = 0;
    }
    switch (mState)
    {
        case 0:
            _StartCycle();
            mState = 1;
            return true;
        case 1:
            // Output has to be fresh before state 3, because floods take their supply from
            // source.output.
            _EvaluateSources();
            mState = 2;
            return true;
        case 2:
            _ResetWorkGrid();
            mState = 3;
            return true;
        case 3:
            // Sets the next state itself: 4 when a flood was started, 5 when nothing is left to
            // seed one.
            _ChooseNetwork();
            return true;
        case 4:
            _ServeNetwork();
            mState = 3;
            return true;
        case 5:
            _SetPipeStates();
            mState = 6;
            return true;
        case 6:
            return _MarkBuildings(budgetMs);
        case 7:
            return _FindChangedArea(budgetMs);
        case 8:
            _PublishResults();
            mState = kStateIdle;
            return true;
        default:
            // The idle state ends up here too, so a call with nothing to do changes nothing.
            mState = kStateIdle;
            return true;
    }
}

void cVYRPlumbingSimulator::_GetDeals(Uint32 type, cVYRNeighborDealList& out) const
{
    VYRNeighborDealsOfType(mpNeighborsSimulator, type, out);
}

void cVYRPlumbingSimulator::_GetPipeConnections(cVYRNeighborConnectionList& out) const
{
    VYRNeighborConnectionsOfType(mpNeighborsSimulator, kPlumbingConnectionKind, out);
}

void cVYRPlumbingSimulator::_ConnectionCell(cIVYRNeighborConnection* connection, Sint32& x,
                                            Sint32& z) const
{
    // The cell may lie outside the city, which is why users of the result test it with _IsInCity
    // or read it through _GridValue.
    VYRConnectionCellInCity(connection, mWidth, mHeight, x, z);
}

void cVYRPlumbingSimulator::_StartCycle()
{
    ++mCycleCount;
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    // Without the ordinance simulator the demand stays unscaled.
    mDemandFactor = ordinances ? ordinances->GetEffectProduct(kPlumbingDemandOrdinance, 0) : 1.0f;
    cVYRNeighborDealList deals;
    for (Uint32 type : {kNeighborDealBuyWater, kNeighborDealSellWater})
    {
        _GetDeals(type, deals);
        // Deliveries are counted anew in each pass. A leftover amount would make
        // PlumbingOutstanding report the deal as partly or fully met before any network was
        // served.
        for (const auto& deal : deals)
            deal->SetDelivered(0);
    }
    cVYRNeighborConnectionList connections;
    _GetPipeConnections(connections);
    // Claims last for one pass. Clearing them lets _ChooseNetwork seed floods from these
    // connections again.
    for (const auto& connection : connections)
        connection->SetClaimed(false);
    // These are working sums. The published totals keep the last finished pass until
    // _PublishResults copies them over.
    mProductionSum = mConsumedSum = mImportedSum = mExportedSum = 0;
    mConsumerCount = mWateredCount = 0;
}

void cVYRPlumbingSimulator::_ResetWorkGrid()
{
    VYRAreaSetCell(mCellCursor, 0, 0);
    Sint32 x = 0;
    Sint32 z = 0;
    if (mpWorkGrid)
    {
        // Each cell is overwritten, not merged, because after the swap in _MarkBuildings this grid
        // still holds the coverage of an earlier pass.
        auto& rows = mpWorkGrid->GetRows();
        while (VYRAreaNextCell(mCellCursor, x, z))
            rows[static_cast<size_t>(x)][static_cast<size_t>(z)] =
                (mCellFlags[_Index(x, z)] & kFlagPipe) ? kGridPipe : 0;
    }
    // Both marks are per pass: used means that a network has taken the source's output, reported
    // that its delivered amount has been written.
    for (sSource& source : mSources)
        source.used = source.reported = false;
    mCurrentSource = -1;
}

// ---- Floods

bool cVYRPlumbingSimulator::_IsVisited(Sint32 x, Sint32 z) const
{
    // One bit per cell, packed row by row into 32-bit words. With mSide 64, cell (3, 2) is bit
    // 131, which is bit 3 of word 4. There is no range check, so callers test _IsInCity first.
    const size_t bit = static_cast<size_t>(z) * mSide + static_cast<size_t>(x);
    return (mVisited[bit >> 5] >> (bit & 31) & 1) != 0;
}

void cVYRPlumbingSimulator::_Visit(Sint32 x, Sint32 z)
{
    const size_t bit = static_cast<size_t>(z) * mSide + static_cast<size_t>(x);
    mVisited[bit >> 5] |= 1u << (bit & 31);
}

void cVYRPlumbingSimulator::_ChooseNetwork()
{
    // Zero marks a network seeded by a local source. _ServeNetwork looks at import deals only when
    // this is positive.
    mImportAmount = 0;
    cVYRNeighborDealList imports;
    _GetDeals(kNeighborDealBuyWater, imports);
    for (const auto& deal : imports)
    {
        const Sint64 outstanding = PlumbingOutstanding(*deal);
        if (outstanding <= 0)
            continue;
        cIVYRNeighborConnection* connection = mpNeighborsSimulator->FindConnectionToCity(
            kPlumbingConnectionKind, deal->GetOtherParty());
        if (!connection)
            continue;
        // Claimed, it seeds no second flood in this cycle.
        connection->SetClaimed(true);
        cIVYRNeighborConnection* mirror = mpNeighborsSimulator->GetMirrorConnection(connection);
        // The claim above is already made, so a connection whose other side is not usable is
        // passed over for the rest of the pass too.
        if (!mirror || !mirror->IsUsable())
            continue;
        Sint32 x = 0;
        Sint32 z = 0;
        _ConnectionCell(connection, x, z);
        mImportAmount = outstanding;
        _StartFlood(x, z, outstanding);
        return;
    }
    // Local sources seed floods only after no import deal can. A source already pooled into an
    // earlier network, imported or local, is skipped.
    for (size_t i = 0; i < mSources.size(); ++i)
    {
        sSource& source = mSources[i];
        if (source.used)
            continue;
        mCurrentSource = static_cast<Sint32>(i);
        // Set before the flood, since _Discover would otherwise meet the source at its own cell
        // and add its output a second time.
        source.used = true;
        _StartFlood(source.x, source.z, source.output);
        return;
    }
    // Rewinds the cursor that _ResetWorkGrid ran to the end, so that the building walk of state 6
    // starts at the first cell.
    VYRAreaSetCell(mCellCursor, 0, 0);
    mState = 5;
}

// Resets the per-network state, then finds the whole pipe network at once. Serving it is left to
// the next step.
void cVYRPlumbingSimulator::_StartFlood(Sint32 x, Sint32 z, Sint64 supply)
{
    mDiscoveryQueue.Clear();
    mServiceQueue.Clear();
    std::fill(mVisited.begin(), mVisited.end(), 0u);
    mNetworkSupply = supply;
    mNetworkConsumed = 0;
    // Set before the range test, so a seed outside the city still passes through _ServeNetwork,
    // with empty queues, and the pass moves on.
    mState = 4;
    if (!_IsInCity(x, z))
    {
        mRingRemaining = 0;
        mRingIndex = 0;
        return;
    }
    mDiscoveryQueue.Push(x, z);
    mServiceQueue.Push(x, z);
    _Visit(x, z);
    _Discover();
    // After discovery the service queue holds the complete network, and all of it counts as ring
    // 0. Distance is therefore measured from the nearest pipe, not from the source.
    mRingRemaining = static_cast<Sint64>(mServiceQueue.Size());
    mRingIndex = 0;
}

// Breadth-first walk along the pipe connections. Each cell found goes into both queues: one drives
// this walk, the other keeps the cell for _ServeRings.
void cVYRPlumbingSimulator::_Discover()
{
    struct sSide
    {
        Uint8 bit;
        Sint32 dx;
        Sint32 dz;
    };
    static constexpr sSide kSides[] = {
        {kFlagWest, -1, 0}, {kFlagEast, 1, 0}, {kFlagNorth, 0, -1}, {kFlagSouth, 0, 1}};
    while (!mDiscoveryQueue.IsEmpty())
    {
        Sint32 x = 0;
        Sint32 z = 0;
        mDiscoveryQueue.Pop(x, z);
        const Uint8 flags = mCellFlags[_Index(x, z)];
        // The flag covers the source's whole lot and only saves searching the list for other
        // cells. The source joins when the flood reaches its own recorded cell.
        if (flags & kFlagSourceLot)
            for (sSource& source : mSources)
                if (source.x == x && source.z == z)
                {
                    // Sources on one network pool their water and are not flooded again.
                    if (!source.used)
                    {
                        mNetworkSupply += source.output;
                        source.used = true;
                    }
                    break;
                }
        for (const sSide& side : kSides)
        {
            const Sint32 nx = x + side.dx;
            const Sint32 nz = z + side.dz;
            // The neighbour's own connection bits are not asked.
            if (!(flags & side.bit) || !_IsInCity(nx, nz) ||
                !(mCellFlags[_Index(nx, nz)] & kFlagPipe) || _IsVisited(nx, nz))
                continue;
            // Marked when queued, not when popped, so a cell reachable from two sides enters the
            // queues once.
            _Visit(nx, nz);
            mDiscoveryQueue.Push(nx, nz);
            mServiceQueue.Push(nx, nz);
        }
    }
}

bool cVYRPlumbingSimulator::_IsNeighborReachable(cIVYRRegionalCity* neighbor,
                                                 bool markConnection) const
{
    // Answers from the visited bits of the current flood, so the result depends on when it is
    // called. Before _ServeRings the bits cover just the pipe network; afterwards they also cover
    // the cells its rings reached.
    if (!mpNeighborsSimulator)
        return false;
    cVYRNeighborConnectionList connections;
    mpNeighborsSimulator->GetConnectionsOfKindToCity(kPlumbingConnectionKind, neighbor,
                                                     connections);
    for (const auto& connection : connections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        _ConnectionCell(connection, x, z);
        if (!_IsInCity(x, z) || !_IsVisited(x, z))
            continue;
        if (markConnection)
            connection->SetClaimed(true);
        return true;
    }
    return false;
}

void cVYRPlumbingSimulator::_ServeNetwork()
{
    // Imported water is not local production. With an import of 300 pooled with sources of 500,
    // the supply is 800 and own is 500.
    const Sint64 own = mNetworkSupply - mImportAmount;
    mProductionSum += own;
    Sint64 exported = 0;
    cVYRNeighborDealList exports;
    _GetDeals(kNeighborDealSellWater, exports);
    for (const auto& deal : exports)
    {
        // A deal gets what is left if the supply falls short, and the deals after it then get
        // nothing.
        const Sint64 amount = std::min(PlumbingOutstanding(*deal), mNetworkSupply);
        if (amount <= 0)
            continue;
        if (!_IsNeighborReachable(deal->GetOtherParty(), false))
        {
            deal->SetFlag(kVYRDealNoConnection, true);
            continue;
        }
        mExportedSum += amount;
        exported += amount;
        // Exports are taken out before any building is served, so they have priority over the
        // city's own consumers.
        mNetworkSupply -= amount;
        deal->SetDelivered(VYRPowerSaturate(Sint64{deal->GetDelivered()} + amount));
    }
    // Runs even when exports took the whole supply: cells are then still marked watered up to the
    // first one with a demand.
    if (mNetworkSupply > 0 || exported > 0)
        _ServeRings();
    // Taken before exports are added, so the city's consumption and its exports stay separate
    // totals.
    mConsumedSum += mNetworkConsumed;
    mNetworkConsumed += exported;
    if (mImportAmount > 0)
    {
        cVYRNeighborDealList imports;
        _GetDeals(kNeighborDealBuyWater, imports);
        for (const auto& deal : imports)
        {
            // Imports are charged first and local sources cover the rest. With own 500, an import
            // of 300, exports of 100 and consumers using 450, the network used 550. The import
            // delivers 300, and 250 remains for the sources.
            const Sint64 amount = std::min(PlumbingOutstanding(*deal), mNetworkConsumed);
            if (amount <= 0 || !_IsNeighborReachable(deal->GetOtherParty(), false))
                continue;
            mImportedSum += amount;
            mNetworkConsumed -= amount;
            deal->SetDelivered(VYRPowerSaturate(Sint64{deal->GetDelivered()} + amount));
        }
    }
    // Share of local output really used, 250 / 500 = 0.5 in that case, so a source with output 200
    // reports 100. The test on own avoids a division by zero in a network fed by imports alone.
    const Float64 usage =
        own > 0 ? static_cast<Float64>(mNetworkConsumed) / static_cast<Float64>(own) : 0.0;
    for (sSource& source : mSources)
    {
        // Sources reported with an earlier network keep their figure; this ratio belongs to the
        // current network only.
        if (!source.used || source.reported)
            continue;
        if (source.occupant)
            SetPropertyUint32(source.occupant->GetPropertyHolder(), kDeliveredProperty,
                              VYRPowerTruncateUnsigned(source.output * usage));
        source.reported = true;
    }
    // _ServeRings can stop early and leave cells queued.
    mServiceQueue.Clear();
    mCurrentSource = -1;
}

// Spreads water outward from the pipes ring by ring, charging consumers as they are reached, until
// the supply or the ring limit is used up.
void cVYRPlumbingSimulator::_ServeRings()
{
    auto& rows = mpWorkGrid->GetRows();
    // The inner half of the rings spreads in eight directions and the outer half in four, which
    // rounds off the corners. With mServiceRings 6, rings 0 to 2 step diagonally and rings 3 to 5
    // do not.
    const Uint32 diagonalRings = mServiceRings / 2;
    while (!mServiceQueue.IsEmpty())
    {
        if (mRingRemaining <= 0)
        {
            // When a ring is used up, the queue holds exactly the next one, so its size is the new
            // count.
            mRingRemaining = static_cast<Sint64>(mServiceQueue.Size());
            if (++mRingIndex >= mServiceRings)
                break;
        }
        Sint32 x = 0;
        Sint32 z = 0;
        mServiceQueue.Pop(x, z);
        --mRingRemaining;
        if (mCellFlags[_Index(x, z)] & kFlagConsumer)
        {
            mNetworkConsumed += VYRBudgetTruncate(static_cast<Float64>(DemandAt(x, z)) *
                                                  mDemandFactor);
            // The first consumer that asks more than is left ends the flood for every cell
            // behind it.
            if (mNetworkConsumed > mNetworkSupply)
            {
                // With 100 supplied and 90 used, a cell asking for 20 stays dry, yet the usage is
                // recorded as 100. A demand that exactly uses up the supply is still served.
                mNetworkConsumed = mNetworkSupply;
                break;
            }
        }
        rows[static_cast<size_t>(x)][static_cast<size_t>(z)] |= kGridWatered;
        const bool diagonals = mRingIndex < diagonalRings;
        const Sint32 steps[8][2] = {{-1, 0}, {1, 0},  {0, -1}, {0, 1},
                                    {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (Uint32 k = 0; k < (diagonals ? 8u : 4u); ++k)
        {
            const Sint32 nx = x + steps[k][0];
            const Sint32 nz = z + steps[k][1];
            if (!_IsInCity(nx, nz) || _IsVisited(nx, nz))
                continue;
            _Visit(nx, nz);
            mServiceQueue.Push(nx, nz);
        }
    }
}

// Returns the plain sum of the consumption properties in one cell. The ordinance factor is applied
// by _ServeRings, not here.
Sint64 cVYRPlumbingSimulator::DemandAt(Sint32 x, Sint32 z) const
{
    if (!mpOccupantManager)
        return 0;
    sPlumbingDemand demand;
    const Sint32 cell[2] = {x, z};
    mpOccupantManager->ForEachOccupantInCellRectOfType(PlumbingAddDemand, &demand, cell, cell,
                                                       kVYROccupantTypeBuilding);
    return demand.sum;
}

// ---- Pipes

Uint8 cVYRPlumbingSimulator::_PipeBits(cIVYRNetworkOccupant* pipe)
{
    // The network numbers its sides 0 west, 1 north, 2 east and 3 south, and each maps to a flag
    // that _Discover follows.
    Uint8 bits = kFlagPipe;
    if (pipe->HasConnectionOnSide(2, kVYRNetworkPipe))
        bits |= kFlagEast;
    if (pipe->HasConnectionOnSide(1, kVYRNetworkPipe))
        bits |= kFlagNorth;
    if (pipe->HasConnectionOnSide(0, kVYRNetworkPipe))
        bits |= kFlagWest;
    if (pipe->HasConnectionOnSide(3, kVYRNetworkPipe))
        bits |= kFlagSouth;
    return bits;
}

void cVYRPlumbingSimulator::_OnPipeChanged(cIVYRNetworkOccupant* pipe, bool inserted)
{
    cRect rect = {};
    pipe->AsOccupant()->GetCellRect(rect);
    if (_ClipToCity(rect))
    {
        const Uint8 bits = inserted ? _PipeBits(pipe) : kFlagPipe;
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            for (Sint32 z = rect[1]; z <= rect[3]; ++z)
            {
                Uint8& flags = mCellFlags[_Index(x, z)];
                // Only pipe bits are touched. The same byte holds the consumer and source lot
                // flags, which must survive a pipe being added or removed.
                flags = inserted ? static_cast<Uint8>(flags | bits)
                                 : static_cast<Uint8>(flags & ~kFlagPipeBits);
            }
    }
    // The list decides whether the pipe is new, so filing it twice or removing an unknown one
    // leaves the counts alone.
    const auto it = std::find(mPipes.begin(), mPipes.end(), pipe);
    const Uint32 status = pipe->GetFlags();
    if (inserted && it == mPipes.end())
    {
        mPipes.emplace_back(pipe);
        ++mPipeCount;
        // A worn pipe filed again, as one a drag joins is, stays counted as it is counted out.
        if (status & kPipeDistressed)
            ++mDistressedPipes;
        if (status & kPipeBurst)
            ++mBurstPipes;
    }
    else if (!inserted && it != mPipes.end())
    {
        if ((status & kPipeDistressed) && mDistressedPipes > 0)
            --mDistressedPipes;
        if ((status & kPipeBurst) && mBurstPipes > 0)
            --mBurstPipes;
        mPipes.erase(it);
        --mPipeCount;
    }
    if (cVYRLineItem* line = mpDepartment ? mpDepartment->GetLineItem(kPlumbingPipeLineId) : nullptr)
        line->SetIdealCost(
            VYRBudgetTruncate(std::nearbyint(static_cast<Float64>(mPipeCount) * mPipeUpkeep)));
    mbRestartRequested = true;
}
