/*
 * Turns the flooded work grid into visible results in the last four states of a pass. Pipes and
 * neighbour connections are told whether their cell has water, then buildings are counted and
 * stamped into the grid. The finished grid is swapped with the published one, and the two are
 * compared to tell the terrain which area changed. Last come upkeep, ageing, totals, history and
 * messages. The order matters: the first two steps read the new coverage from the work grid, which
 * after the swap holds the previous one.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

constexpr Uint32 kPlumbingProductionSeries = 0x0a14ebb4;
constexpr Uint32 kPlumbingConsumedSeries = 0xca14ebd0;
constexpr Uint32 kPlumbingImportedSeries = 0xcab2f27b;
constexpr Uint32 kPlumbingExportedSeries = 0x8ab2f280;
constexpr Uint32 kPlumbingPipesCheckedSeries = 0xca14ebfe;
constexpr Uint32 kPlumbingZeroSeries = 0xca14ec19;
constexpr Uint32 kPlumbingWateredSeries = 0xca78a955;
constexpr Uint32 kPlumbingUnwateredSeries = 0x8a78ab06;
// A deal's change code that a utility simulator finished its cycle.
constexpr Uint32 kPlumbingCycleDoneCode = 8;

// Carries the simulator, the grid and the bits to set through the plain context pointer of the
// occupant walk.
struct sPlumbingMarking
{
    cVYRPlumbingSimulator* simulator;
    cIVYRZurGridUint8* grid;
    Uint8 value;
};

} // namespace

// ---- State 5: pipes and connections

void cVYRPlumbingSimulator::_SetPipeStates()
{
    // Must run before state 6 swaps the grids, as it reads this pass's coverage from mpWorkGrid.
    mPipesChecked = 0;
    mZeroCount = 0;
    for (const auto& pipe : mPipes)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        pipe->GetCell(x, z);
        // Only the pipe class answers the pipe's id.
        static_cast<cVYRPipeOccupant*>(pipe.get())
            ->SetWatered((_GridValue(mpWorkGrid.get(), x, z) & kGridWatered) != 0);
        ++mPipesChecked;
    }
    cVYRNeighborConnectionList connections;
    _GetPipeConnections(connections);
    for (const auto& connection : connections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        _ConnectionCell(connection, x, z);
        // The usable mark depends on water at the connection's cell. _ChooseNetwork asks for the
        // same mark on the mirror connection before it starts an import flood.
        connection->SetUsable((_GridValue(mpWorkGrid.get(), x, z) & kGridWatered) != 0);
    }
}

// ---- State 6: buildings

void cVYRPlumbingSimulator::_MarkBuildingCells(cIVYRZurGridUint8* grid, cIVYROccupant* building,
                                               Uint8 value)
{
    // Finds the building's cells from its lot, or from its bounding box if it has none, and ORs
    // the bits in so that pipe and water bits already there are kept.
    Float32 minimum[3] = {};
    Float32 maximum[3] = {};
    building->GetBoundingBox(minimum, maximum);
    cRect rect = {};
    // Elements 0 and 2 of the box are the ground axes; element 1, the height, is not used.
    grid->WorldToCell(minimum[0], minimum[2], &rect[0], &rect[1]);
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (const cIVYRLot* lot = lots ? lots->GetLot(rect[0], rect[1], false) : nullptr)
        lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    else
    {
        // Without a lot, the box up to the cell of its far corner.
        grid->WorldToCell(maximum[0], maximum[2], &rect[2], &rect[3]);
        // The far corner falls in the cell just past the building, while the rectangle includes
        // its last cell. A box from cell 10 to a far corner in cell 12 covers cells 10 and 11.
        --rect[2];
        --rect[3];
    }
    // Clipped because the rows below are indexed without a check. A rectangle wholly outside the
    // grid ends up empty and the loops do nothing.
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], grid->GetWidth() - 1);
    rect[3] = std::min(rect[3], grid->GetHeight() - 1);
    auto& rows = grid->GetRows();
    for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        for (Sint32 z = rect[1]; z <= rect[3]; ++z)
            rows[static_cast<size_t>(x)][static_cast<size_t>(z)] |= value;
}

// Walks the city in slices of budgetMs. The cursor and the two counters are members, so a later
// call carries on where this one stopped and no cell is counted twice.
bool cVYRPlumbingSimulator::_MarkBuildings(Sint32 budgetMs)
{
    const auto& rows = mpWorkGrid->GetRows();
    const auto mark = [](cIVYROccupant* building, void* context)
    {
        auto* marking = static_cast<sPlumbingMarking*>(context);
        marking->simulator->_MarkBuildingCells(marking->grid, building, marking->value);
        return true;
    };
    const bool complete = VYRRunZurTimeSlice(
        budgetMs, GetBuildingWalkTuning(),
        [&]
        {
            Sint32 x = 0;
            Sint32 z = 0;
            // False tells the time slice that the walk is finished; the other paths return true to
            // go on.
            if (!VYRAreaNextCell(mCellCursor, x, z))
                return false;
            const Uint8 flags = mCellFlags[_Index(x, z)];
            if (!(flags & (kFlagSourceLot | kFlagConsumer)))
                return true;
            // Takes the water bit of this one cell and hands it to the building's whole area, so a
            // building counts as watered or dry as a unit.
            Uint8 value =
                (rows[static_cast<size_t>(x)][static_cast<size_t>(z)] & kGridWatered) |
                kGridWaterBuilding;
            if (flags & kFlagConsumer)
            {
                ++mConsumerCount;
                // A consumer is judged by its flagged cell alone.
                if (value & kGridWatered)
                    ++mWateredCount;
            }
            else
                value |= kGridSource;
            if (!mpOccupantManager)
                return true;
            sPlumbingMarking marking = {this, mpWorkGrid.get(), value};
            const Sint32 cell[2] = {x, z};
            mpOccupantManager->ForEachOccupantInCellRectOfType(mark, &marking, cell, cell,
                                                               kVYROccupantTypeBuilding);
            return true;
        });
    // The swap below must wait for the last cell, or a half-stamped grid would be published.
    if (!complete)
        return false;
    // Rewound for the walk of state 7, which uses the same cursor.
    VYRAreaSetCell(mCellCursor, 0, 0);
    // The new coverage is published; the old one is the next cycle's work grid.
    std::swap(mpWorkGrid, mpWaterGrid);
    mState = 7;
    return true;
}

// ---- State 7: the changed area

bool cVYRPlumbingSimulator::_FindChangedArea(Sint32 budgetMs)
{
    // Starts as an inverted, empty rectangle that the first difference turns into a real one.
    // Differences at (5, 9) and (7, 3) give 5, 3 to 7, 9.
    cRect changed = {mWidth, mHeight, 0, 0};
    const auto& published = mpWaterGrid->GetRows();
    const auto& previous = mpWorkGrid->GetRows();
    const bool complete =
        VYRRunZurTimeSlice(budgetMs, GetChangeWalkTuning(),
                           [&]
                           {
                               Sint32 x = 0;
                               Sint32 z = 0;
                               if (!VYRAreaNextCell(mCellCursor, x, z))
                                   return false;
                               const size_t i = static_cast<size_t>(x);
                               const size_t j = static_cast<size_t>(z);
                               // Compares whole bytes, so a change in the pipe, source or building
                               // bits counts as well as one in the water bit.
                               if (published[i][j] != previous[i][j])
                               {
                                   changed[0] = std::min(changed[0], x);
                                   changed[1] = std::min(changed[1], z);
                                   changed[2] = std::max(changed[2], x);
                                   changed[3] = std::max(changed[3], z);
                               }
                               return true;
                           });
    // What this call found is told even when the walk goes on at the next.
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Still inverted when no cell differed. One axis is enough to test, since both are updated
    // together.
    if (terrain && changed[0] <= changed[2])
    {
        const KWPoint lower = {changed[0], changed[1]};
        const KWPoint upper = {changed[2], changed[3]};
        terrain->NotifyCellsChanged(false, false, &lower, &upper, 0);
    }
    if (!complete)
        return false;
    mState = 8;
    return true;
}

// ---- State 8: results

void cVYRPlumbingSimulator::_RecordHistory(Uint32 series, Sint64 value) const
{
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->RecordValue(series, static_cast<Sint32>(value));
}

// Closes the pass: working figures become the published ones, which stay unchanged until the next
// pass gets here.
void cVYRPlumbingSimulator::_PublishResults()
{
    // Usage costs come from the delivered amounts that _ServeNetwork wrote, so this has to follow
    // the last network.
    _UpdateSourceUpkeep();
    mConsumerBuildings = mConsumerCount;
    mWateredBuildings = mWateredCount;
    if (mbMonthPending)
    {
        // Cleared as it is used, so sources age once for a pending month however many passes
        // finish in it.
        mbMonthPending = false;
        for (const sSource& source : mSources)
            _AgeSource(source);
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageWaterMapUpdated));
        message->SetDataPointer(1, static_cast<cIVYRPlumbingSimulator*>(this));
        message->SetObject(2, static_cast<cIVYRPlumbingSimulator*>(this));
        server->MessagePost(message, false);
    }
    mProduction = mProductionSum;
    mConsumed = mConsumedSum;
    mImported = mImportedSum;
    mExported = mExportedSum;
    _RecordHistory(kPlumbingProductionSeries, mProduction);
    _RecordHistory(kPlumbingConsumedSeries, mConsumed);
    _RecordHistory(kPlumbingImportedSeries, mImported);
    _RecordHistory(kPlumbingExportedSeries, mExported);
    _RecordHistory(kPlumbingPipesCheckedSeries, mPipesChecked);
    _RecordHistory(kPlumbingZeroSeries, mZeroCount);
    _RecordHistory(kPlumbingWateredSeries, mWateredBuildings);
    // Dry consumers are the difference: 120 consumers with 100 watered record 20. Widening the
    // first operand makes the subtraction 64-bit.
    _RecordHistory(kPlumbingUnwateredSeries, Sint64{mConsumerBuildings} - mWateredBuildings);
    cVYRNeighborDealList exports;
    _GetDeals(kNeighborDealSellWater, exports);
    // Judged only now, because several networks may each have delivered part of the same deal.
    for (const auto& deal : exports)
        if (deal->GetDelivered() < deal->GetQuantity())
            deal->SetFlag(kVYRDealOverCapacity, true);
    if (mpNeighborsSimulator)
        mpNeighborsSimulator->MarkDealsDirty();
    SendGameMessage(kVYRMessageNeighborDealChanged, kPlumbingCycleDoneCode);
}
