/*
 * Rebuilds the state that the traffic simulator derives from its city, then repairs whichever
 * simulation stage was under way. Lot transfer points and cell connections come first, followed by
 * border connections, water paths and road components. The switch on mStage then either finishes
 * the interrupted stage at once or puts its iterator or cursor back in place, so that the
 * simulation can go on from there. Last come the staggered lot table, the quota and the two
 * budgets.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace
{

// Far beyond any pass over a city, so a stage given it runs to its end in one call.
constexpr Sint32 kStartupEndlessMilliseconds = 0x3FFFFFFF;
constexpr Uint32 kStartupStaggerBucket = 0x691c863c;

} // namespace

void cVYRTrafficSimulator::OnPostCityInit()
{
    // A simulator shut down with its city can still hear the next city's start.
    if (!mpCity)
        return;
    for (auto& [key, record] : mLotRecords)
        BuildLotTransferPoints(record);
    for (auto& [key, record] : mLotRecords)
    {
        // Without transfer bit 0x04 a record may not keep a subway cell. With the bit but no cell
        // yet, the first corner of the building's rectangle is taken. A cell already present is
        // kept.
        if (!(record.transferMask & 0x04))
            record.hasSubwayCell = 0;
        else if (!record.hasSubwayCell && record.building && record.building->GetOccupant())
        {
            Sint32 rect[4] = {};
            record.building->GetOccupant()->GetCellRect(rect);
            record.hasSubwayCell = 1;
            record.subwayCellX = static_cast<Uint8>(rect[0]);
            record.subwayCellZ = static_cast<Uint8>(rect[1]);
        }
    }
    if (mMaxCellX >= 0 && mMaxCellZ >= 0)
        RebuildCellConnections(0, 0, mMaxCellX, mMaxCellZ);

    cVYRNeighborConnectionList connections;
    _ListNeighborConnections(connections);
    // Null entries in the list are skipped.
    for (const auto& connection : connections)
        if (connection)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            connection->GetCell(x, z);
            RegisterBorderConnection(connection->GetKind(), x, z);
        }
    PruneNeighborHolders();
    for (Sint32 z = -1; z <= mCellCountZ; ++z)
        for (Sint32 x = -1; x <= mCellCountX; ++x)
        {
            // Lets through only the ring just outside the city. With 64 cells a side, that is
            // where x or z is -1 or 64. Ring cells without a connection lose all their flags.
            if (z != -1 && z != mCellCountZ && x != -1 && x != mCellCountX)
                continue;
            if (!IsBorderCellConnected(x, z))
                mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)] = 0;
        }

    if (mpWaterPathFinder)
    {
        // Marking everything first makes the rebuild cover the whole map instead of just the parts
        // already known to be dirty.
        mpWaterPathFinder->MarkAllDirty();
        mpWaterPathFinder->RebuildDirty();
    }
    ClearCellNodeComponents();
    LabelRoadComponents();
    // The sums walk a cursor of their own: the saved stage goes on with its cursor where it stood.
    std::unique_ptr<sVYRTrafficRectWalker> stageCursor =
        std::exchange(mpScanCursor, std::make_unique<sVYRTrafficRectWalker>());
    _BeginComponentSums();
    // Each call returns true once the sums are complete. The work records are copied to the live
    // ones only after that.
    while (!SumComponentCapacities(kStartupEndlessMilliseconds))
    {
    }
    mpScanCursor = std::move(stageCursor);
    mComponentRecords = mComponentRecordsWork;
    // Done before the switch below, which has no case for 8 and so leaves the stage alone.
    if (mStage == 12 || mStage == 13)
        mStage = 8;
    // The curve is read in percent, so a funding of 0.8 is looked up at 80.
    mTransitFundingFactor = mTransitFundingCurve.Evaluate(_TransitFunding() * 100.0f);

    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    switch (mStage)
    {
        case 1:
        case 14:
            // _ScanLotCapacities only adds to these counts, so a half-finished scan has to be
            // wiped before it is repeated. The cursor is reset before each pass because the pass
            // before has used it up. Both stages are thus completed here and the simulation goes
            // on at 0.
            std::fill(std::begin(mCapacityLotCounts), std::end(mCapacityLotCounts), 0u);
            ResetScanCursor();
            while (!_ResetLotCapacityUse(kStartupEndlessMilliseconds))
            {
            }
            ResetScanCursor();
            while (!_ScanLotCapacities(kStartupEndlessMilliseconds))
            {
            }
            mStage = 0;
            break;
        case 15:
            if (mpLotIterator)
            {
                // Moves the iterator to just behind the lot last worked on, so that the next call
                // gives the lot after it. If that cell has no lot now, or the iterator never meets
                // it, the walk starts over from the first lot.
                mpLotIterator->Rewind();
                cIVYRLot* current =
                    lots ? lots->GetLot(mCurrentSourceCell[0], mCurrentSourceCell[1], false)
                         : nullptr;
                bool passed = current == nullptr;
                for (cIVYRLot* lot = nullptr; !passed && mpLotIterator->Next(lot);)
                    passed = lot == current;
                if (!passed)
                    mpLotIterator->Rewind();
            }
            break;
        case 16:
        case 17:
        case 18:
        {
            // Replays the trip sources until the one at the saved cell comes up again, leaving the
            // cursor, source and owner set to it. Its routing begins again at phase 0.
            mRouting.phase = 0;
            ResetTripSourceCursor();
            Sint32 x = 0;
            Sint32 z = 0;
            bool found = false;
            while (NextTripSource(x, z, mRouting.source, mRouting.owner))
                if (x == mCurrentSourceCell[0] && z == mCurrentSourceCell[1])
                {
                    found = true;
                    break;
                }
            if (!found)
            {
                // The search has left the last source it visited in mRouting, so source and owner
                // are dropped along with the cursor position.
                ResetTripSourceCursor();
                mRouting.source = nullptr;
                mRouting.owner.Reset();
            }
            break;
        }
        case 19:
            // The ferry pass cannot resume midway: every terminal is marked pending and the pass
            // starts from the first.
            for (sVYRFerryTerminal& terminal : mFerryTerminals)
                terminal.routePassPending = 1;
            mFerryPassOuter = mFerryTerminals.begin();
            mFerryPassPhase = 0;
            break;
        default:
            break;
    }

    mStaggeredLots.clear();
    if (cIVYRLotListIterator* iterator = lots ? lots->NewLotIterator() : nullptr)
    {
        for (cIVYRLot* lot = nullptr; iterator->Next(lot);)
        {
            Uint32 bucket = 0;
            cIKWPropertyHolder* set = lot ? lot->GetPropertyHolder() : nullptr;
            // Lots without the bucket property take no part. Anchors are stored as bytes, so they
            // must lie in 0..255.
            if (!set || !GetPropertyUint32(set, kStartupStaggerBucket, bucket))
                continue;
            Sint32 ax = 0;
            Sint32 az = 0;
            lot->GetAnchor(ax, az);
            mStaggeredLots.emplace(bucket,
                                   std::make_pair(static_cast<Uint8>(ax), static_cast<Uint8>(az)));
        }
        iterator->Destroy();
    }
    // Whole-number division: 100 lots give 5, and fewer than 18 give 0.
    mQuotaPortions = lots ? lots->GetLotCount() / 18 : 0;
    UpdateTransitBudget();
    UpdateRoadBudget();
}
