/*
 * Saves the simulator's traffic state to a stream and loads it back, also from older record
 * versions. Write lays the fields down in one fixed order, and _ReadRecord takes them in that
 * order, with version tests where older records lack a field or hold it in another form. Read
 * fills a new simulator first and swaps its state in through _TakeRecord only after the whole
 * record was read, so a failed load leaves the current state alone. _FitLoadedRecordToCity drops
 * what does not suit the city's size. A new field needs a place in the writer, the reader and the
 * swap, and a version of its own.
 */
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/frame/VYRKeptInRange.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

// Write stamps this number on the record and the reader compares against it field by field. Raise
// it whenever the layout changes, and put the new read behind a test for the new number, or older
// records will be read out of step. Records below kTrafficRecordOldest are refused.
constexpr Uint16 kTrafficRecordVersion = 41;
constexpr Uint16 kTrafficRecordOldest = 19;
constexpr Uint32 kTrafficBudgetDepartmentIID = 0x223e2b67;
// _WriteStatistics writes this count and then loops over the whole of block.lotCategory, so the
// array must have just as many elements. The reader keeps no more than this many.
constexpr Uint32 kTrafficCategoryCount = 12;
// Written ahead of mCapacityLotCounts, whose length has to agree with it for the same reason.
constexpr Uint32 kTrafficCapacityLotCount = 4;
// Where the per-type statistic entries of records before 35 go.
constexpr Uint32 kTrafficOldStatisticTypes[] = {0, 0, 1, 7, 8, 9};
constexpr const char* kTrafficReadCaller = "cVYRTrafficSimulator::Read";
// The largest city side.
constexpr Uint32 kTrafficLargestSide = 256;

// Header counts: network types, flagged networks, old per-type entries, travel types.
enum eTrafficCount
{
    // These are indexes into the counts array of _ReadRecord and _ReadStatistics, in the order in
    // which Write puts the four header values.
    kCountN,
    kCountF,
    kCountL,
    kCountT
};

// Clears the list first, so Write can use one vector for several containers in turn. The entries
// are then looked up by key with at(), which cannot miss as long as the container is not changed
// in between.
template <typename T>
void _TrafficKeyOrder(const T& container, std::vector<typename T::key_type>& keys)
{
    keys.clear();
    for (const auto& entry : container)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
}

// Hash containers go in key order, so that a record read and written again is the same bytes.
void _TrafficWriteCellSet(cIKWWriteStream& stream, const std::unordered_multiset<Uint16>& set)
{
    // A cell key has x in its high byte and z in its low byte, as _FitLoadedRecordToCity unpacks
    // it: 0x1205 is x 18, z 5. The set may hold a key more than once, and each copy is written, so
    // the multiplicity survives a save.
    std::vector<Uint16> keys(set.begin(), set.end());
    std::sort(keys.begin(), keys.end());
    stream.WriteUint32(static_cast<Uint32>(keys.size()));
    for (Uint16 key : keys)
        stream.WriteUint16(key);
}

// Reads a saved row of values, keeping as many as the row here holds: a record may hold more.
template <typename tValue, size_t kKept>
void _TrafficReadKept(cIKWReadStream& stream, Uint32 count, tValue (&kept)[kKept])
{
    // Values beyond the row are still read, or everything after them would be taken from the wrong
    // place in the stream. With a count of 9 and a row of 7, nine values are read and the first
    // seven kept. With a smaller count the rest of the row keeps what it held.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        tValue value = 0;
        if constexpr (std::is_same_v<tValue, Float32>)
            stream.ReadFloat32(&value);
        else
            stream.ReadUint32(&value);
        if (i < kKept)
            kept[i] = value;
    }
}

bool _TrafficReadCellSet(cIKWReadStream& stream, std::unordered_multiset<Uint16>& set)
{
    Uint32 count = 0;
    // The 2 is the size in bytes of one entry. The other calls likewise pass a byte size for an
    // entry of their list.
    if (!VYRReadRecordCount(stream, count, 2, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        Uint16 key = 0;
        if (stream.ReadUint16(&key))
            set.insert(key);
    }
    return !stream.IsFailed();
}

// The order of these five fields is repeated in _TrafficReadCongestion; the two must be changed
// together.
void _TrafficWriteCongestion(cIKWWriteStream& stream, const sVYRNetworkCongestion& entry)
{
    stream.WriteFloat32(entry.average);
    stream.WriteUint32(entry.congestedCells);
    stream.WriteSint32(entry.worstX);
    stream.WriteSint32(entry.worstZ);
    stream.WriteFloat32(entry.worstRatio);
}

void _TrafficReadCongestion(cIKWReadStream& stream, sVYRNetworkCongestion& entry)
{
    stream.ReadFloat32(&entry.average);
    stream.ReadUint32(&entry.congestedCells);
    stream.ReadSint32(&entry.worstX);
    stream.ReadSint32(&entry.worstZ);
    stream.ReadFloat32(&entry.worstRatio);
}

// The flag chooses between eight and nine fields, the ninth being the phase. No mark of it goes
// into the stream, so writer and reader must pass the same value: false for mpScanCursor, true for
// mpBorderCursor.
void _TrafficWriteWalker(cIKWWriteStream& stream, const sVYRTrafficRectWalker& walker, bool nine)
{
    stream.WriteSint8(static_cast<Sint8>(walker.state));
    if (nine)
        stream.WriteSint8(walker.phase);
    stream.WriteSint32(walker.x);
    stream.WriteSint32(walker.z);
    // Both branches put the same four bytes in the stream, which is why the reader can take the
    // step as signed in either form.
    if (nine)
        stream.WriteSint32(walker.step);
    else
        stream.WriteUint32(static_cast<Uint32>(walker.step));
    stream.WriteSint32(walker.startX);
    stream.WriteSint32(walker.startZ);
    stream.WriteSint32(walker.endX);
    stream.WriteSint32(walker.endZ);
}

// A fresh walker over an unbounded rectangle, step 1, at (0, 0), with the stored fields.
std::unique_ptr<sVYRTrafficRectWalker> _TrafficReadWalker(cIKWReadStream& stream, bool nine)
{
    auto walker = std::make_unique<sVYRTrafficRectWalker>();
    *walker = {0, 0, 0, 1, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
    // The state travels as a signed byte and is cast back: 200 is stored as -56 and comes out as
    // 200 again.
    Sint8 state = 0;
    stream.ReadSint8(&state);
    walker->state = static_cast<Uint8>(state);
    if (nine)
        stream.ReadSint8(&walker->phase);
    stream.ReadSint32(&walker->x);
    stream.ReadSint32(&walker->z);
    stream.ReadSint32(&walker->step);
    stream.ReadSint32(&walker->startX);
    stream.ReadSint32(&walker->startZ);
    stream.ReadSint32(&walker->endX);
    stream.ReadSint32(&walker->endZ);
    return walker;
}

bool _TrafficReadBool(cIKWReadStream& stream)
{
    // Any byte other than 0 counts as true. The start value makes a failed read come out as false.
    Uint8 value = 0;
    stream.ReadUint8(&value);
    return value != 0;
}

// Turn counts of records before 20: nearest, ties to even, saturated to the Uint16 range.
Uint16 _TrafficOldTurnCount(Float32 value)
{
    // NaN compares false with everything, so without its own test it would pass the range checks
    // and reach the cast, which is undefined for it.
    if (std::isnan(value) || value < 0.0f)
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limit is tested on the rounded
    // value, before the cast: 70000 gives 65535.
    const Float32 rounded = std::nearbyint(value);
    return rounded > 65535.0f ? 0xFFFF : static_cast<Uint16>(rounded);
}

// A saved grid of another cell size is left for Init to make afresh; whether it covers the city
// Init tells, once the city knows its size.
template <typename T>
bool _TrafficReadGrid(cIKWReadStream& stream, cKWRefPtr<cIVYRZurGridT<T>>& grid, Sint32 cellSize)
{
    // The result tells whether the reference could be read, not whether a grid was kept. A grid
    // dropped for its cell size still returns true, so the loop over the mode volume grids goes on
    // to the next one.
    const bool read = VYRReadZurGridRef(stream, grid);
    if (grid && grid->GetCellSize() != cellSize)
        grid.Reset();
    return read;
}

// The object arrives as a void pointer and is cast to T unchecked, so iid has to name the very
// interface T stands for. When no object comes back, out ends up empty whatever it held before.
template <typename T>
void _TrafficReadObject(cIKWReadStream& stream, Uint32 iid, cKWRefPtr<T>& out)
{
    void* raw = nullptr;
    VYRReadObjectRef(stream, iid, &raw, false);
    out.Reset();
    if (raw)
        out.Attach(static_cast<T*>(raw));
}

} // namespace

// No single write is checked: the stream's failure state, asked once at the end, decides the
// result. Fields without a count of their own rely on the header counts, so the order of the
// writes is itself the format.
bool cVYRTrafficSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kTrafficRecordVersion);
    // The header counts in the order of eTrafficCount. The 1 stands for the single bridge entry in
    // each statistics block. The third value equals the first because the congestion entries are
    // now kept by network type, as they are from version 35 on.
    stream.WriteSint32(kVYRTrafficNetworkTypeCount);
    stream.WriteSint32(1);
    stream.WriteSint32(kVYRTrafficNetworkTypeCount);
    stream.WriteSint32(kVYRTravelTypeCount);

    VYRWriteObjectRef(stream, mpTrafficVolumeByteGrid.get());
    VYRWriteObjectRef(stream, mpTrafficVolumeGrid.get());
    VYRWriteObjectRef(stream, mpCoarseGridA.get());
    VYRWriteObjectRef(stream, mpCoarseTrafficGrid.get());
    VYRWriteObjectRef(stream, mpCommuteTimeGrid.get());
    VYRWriteObjectRef(stream, mpCongestionByteGrid.get());

    // The width is taken from the first row. Shorter rows are filled up with zeros and longer ones
    // cut, so that exactly rows times columns bytes follow, which is what the reader counts on.
    // With no rows, mCellFlags[0] is not touched.
    const Uint32 rows = static_cast<Uint32>(mCellFlags.size());
    const Uint32 columns = rows ? static_cast<Uint32>(mCellFlags[0].size()) : 0;
    stream.WriteUint32(rows);
    stream.WriteUint32(columns);
    for (const std::vector<Uint8>& row : mCellFlags)
        for (Uint32 z = 0; z < columns; ++z)
            stream.WriteUint8(z < row.size() ? row[z] : 0);

    stream.WriteUint32(kVYRNetworkClassCount);
    for (const auto& grid : mpModeVolumeGrids)
        VYRWriteObjectRef(stream, grid.get());
    VYRWriteObjectRef(stream, mpFloatGridC.get());
    VYRWriteObjectRef(stream, mpCongestionRatioGrid.get());

    // An entry is a key of 4 bytes and 16 + 1 + 16 counts of 2 bytes, 70 bytes together. The
    // reader passes that same number when it reads the list's count.
    std::vector<Uint32> keys;
    _TrafficKeyOrder(mCellModeRecords, keys);
    stream.WriteUint32(static_cast<Uint32>(keys.size()));
    for (Uint32 key : keys)
    {
        const sVYRCellModeRecord& record = mCellModeRecords.at(key);
        stream.WriteUint32(key);
        for (Uint16 turns : record.publishedTurns)
            stream.WriteUint16(turns);
        stream.WriteUint16(record.publishedTotal);
        for (Uint16 turns : record.turns)
            stream.WriteUint16(turns);
    }

    for (Uint32 i = 0; i < 3; ++i)
    {
        stream.WriteUint32(mLotCapacityTotals[i]);
        stream.WriteUint32(mTripsAttempted[i]);
        stream.WriteUint32(mTripsRouted[i]);
    }

    VYRWriteObjectRef(stream, mpLotEntryTypeGrid.get());
    VYRWriteObjectRef(stream, mpLotKeyGrid.get());
    stream.WriteUint32(mNextLotKey);
    _TrafficKeyOrder(mLotRecords, keys);
    stream.WriteUint32(static_cast<Uint32>(keys.size()));
    for (Uint32 key : keys)
    {
        const sVYRTrafficLotRecord& record = mLotRecords.at(key);
        stream.WriteUint32(key);
        // The record holds the building interface, but what is saved is its occupant. The reader
        // asks the occupant for the building interface again.
        VYRWriteObjectRef(stream, record.building ? record.building->GetOccupant() : nullptr);
        stream.WriteFloat32(record.load);
        stream.WriteFloat32(record.weightFactor);
        stream.WriteFloat32(record.capacity);
        VYRWriteBool(stream, record.hasSubwayCell != 0);
        stream.WriteUint8(record.subwayCellX);
        stream.WriteUint8(record.subwayCellZ);
        stream.WriteFloat32(record.lastLoad);
        stream.WriteFloat32(record.loadRatio);
        stream.WriteUint32(static_cast<Uint32>(record.transferPoints.size()));
        for (const sVYRLotTransferPoint& point : record.transferPoints)
        {
            VYRWriteBool(stream, point.isExit != 0);
            for (Uint8 edge : point.allowedEdges)
                VYRWriteBool(stream, edge != 0);
            stream.WriteUint16(point.travelTypeIn);
            stream.WriteUint16(point.travelTypeOut);
        }
        // The transfer masks are not saved. DeriveTransferMasks works them out from the transfer
        // points on loading, so they cannot disagree with the points.
        stream.WriteFloat32(record.crossingCost);
        VYRWriteBool(stream, record.countsAsJunction != 0);
    }

    VYRWriteObjectRef(stream, mpRoadDepartment.get());
    VYRWriteObjectRef(stream, mpTransitDepartment.get());
    stream.WriteSint64(mTransitRidership);
    stream.WriteFloat32(mStepWeightCopy);
    stream.WriteFloat32(mStepCountCopy);
    stream.WriteFloat32(mPublishedStepTotal);
    stream.WriteFloat64(mTotalStepWeight);
    stream.WriteFloat64(mTotalStepCount);
    stream.WriteUint32(mCycleStartDay);
    // Only one byte is kept, so a strike state has to stay below 256 to survive a save.
    stream.WriteUint8(static_cast<Uint8>(mTransitStrikeState));
    stream.WriteSint32(static_cast<Sint32>(mTransitStrikeMonths));

    stream.WriteUint32(mRoadCellCount);
    stream.WriteUint32(mDamagedRoadCount);
    stream.WriteFloat32(mRoadWear);
    _TrafficWriteCellSet(stream, mIntactRoadCells);
    _TrafficWriteCellSet(stream, mDamagedRoadCells);
    stream.WriteUint32(mRailCellCount);
    stream.WriteUint32(mDamagedRailCount);
    stream.WriteFloat32(mRailWear);
    _TrafficWriteCellSet(stream, mIntactRailCells);
    _TrafficWriteCellSet(stream, mDamagedRailCells);

    // Stands in for a cursor that does not exist, so that the walker fields are always present and
    // the layout has one length. After loading, both cursors therefore exist, even if there was
    // none when the record was written.
    const sVYRTrafficRectWalker none;
    stream.WriteUint8(static_cast<Uint8>(mStage));
    _TrafficWriteWalker(stream, mpScanCursor ? *mpScanCursor : none, false);
    VYRWriteBool(stream, mbDirtyRectValid != 0);
    VYRWriteSint32x4(stream, mDirtyRect);
    VYRWriteBool(stream, mbNetworkChanged != 0);
    stream.WriteUint32(mNextStaggerBucket);
    stream.WriteUint32(mRefreshBucket);
    stream.WriteSint16(mCurrentSourceCell[0]);
    stream.WriteSint16(mCurrentSourceCell[1]);
    _TrafficWriteWalker(stream, mpBorderCursor ? *mpBorderCursor : none, true);
    // The mReserved fields lie scattered between the named ones and are read back into the same
    // members, so their values pass unchanged through a load and a save. Leaving one out would
    // shift everything behind it.
    VYRWriteBool(stream, mReserved.flags[0] != 0);
    VYRWriteBool(stream, mReserved.flags[1] != 0);
    stream.WriteFloat32(mReserved.value);
    stream.WriteSint32(mRouting.sourceX);
    stream.WriteSint32(mRouting.sourceZ);
    stream.WriteUint32(mReserved.word);
    for (Uint32 word : mReserved.words)
        stream.WriteUint32(word);
    stream.WriteUint8(mReserved.byte);
    stream.WriteUint32(mReserved.word2);
    VYRWriteSint32x4(stream, mReserved.rect);
    for (const auto& row : mReserved.travelTypeRows)
        for (Uint32 word : row)
            stream.WriteUint32(word);
    stream.WriteUint8(mReserved.bytes[0]);
    stream.WriteUint8(mReserved.bytes[1]);
    // The cast changes the type but not the 32 bits, and readSigned in _ReadRecord turns it back.
    stream.WriteSint32(static_cast<Sint32>(mQuotaProgress));
    stream.WriteSint32(static_cast<Sint32>(mQuotaPortionsDone));
    stream.WriteSint32(static_cast<Sint32>(mQuotaWork));
    stream.WriteUint32(mQuotaPortions);
    for (Uint32 word : mReserved.tail)
        stream.WriteUint32(word);
    stream.WriteSint32(static_cast<Sint32>(mTripsVisited));
    stream.WriteSint32(static_cast<Sint32>(mRoutingCounts.recheck));
    stream.WriteSint32(static_cast<Sint32>(mRoutingCounts.needsRoute));
    // The order matters beyond this list: the first four have been in the record since version 25
    // and the other six since version 40, and the reader takes them in two groups with separate
    // version tests.
    for (Uint32 count :
         {mRoutingCounts.reloaded, mRoutingCounts.routedByRecheck, mCycleCounter,
          mRoutingCounts.visits, mRoutingCounts.invalidRoutes, mRoutingCounts.absorbing,
          mRoutingCounts.invalidReturns, mRoutingCounts.unroutedAtVisit,
          mRoutingCounts.noRouteResets, mRoutingCounts.splits})
        stream.WriteUint32(count);

    // Block 0 is written with the published flag, which takes the strike values and the kind 3
    // index from the simulator's own members; block 1 gives its own.
    _WriteStatistics(stream, mTripStats[0], true);
    _WriteStatistics(stream, mTripStats[1], false);

    std::vector<Uint16> cellKeys;
    _TrafficKeyOrder(mTunnelLinks, cellKeys);
    // A link takes 8 bytes for the key, the other end, the mask and the network type, plus 4 for
    // each travel type. With 7 travel types that is 36 bytes.
    stream.WriteUint32(static_cast<Uint32>(cellKeys.size()));
    for (Uint16 key : cellKeys)
    {
        const sVYRTunnelLink& link = mTunnelLinks.at(key);
        stream.WriteUint16(key);
        stream.WriteUint8(link.otherX);
        stream.WriteUint8(link.otherZ);
        stream.WriteUint16(link.travelTypeMask);
        stream.WriteUint16(link.networkType);
        for (Float32 time : link.travelTime)
            stream.WriteFloat32(time);
    }

    stream.WriteFloat32(mAverageTripTime);
    // The sums are kept in double precision but stored as floats, so a large sum comes back
    // rounded: 16777217 is stored as 16777216.
    stream.WriteFloat32(static_cast<Float32>(mTripTimeSum));
    stream.WriteUint32(mTripCount);
    stream.WriteFloat32(static_cast<Float32>(mKind3TimeSum));
    stream.WriteUint32(mKind3TripCount);
    // No count goes before these values. The reader takes as many as the network type count in the
    // header says, so the array has to be that long.
    for (Uint32 count : mNetworkTileCounts)
        stream.WriteUint32(count);
    stream.WriteUint32(kTrafficCapacityLotCount);
    for (Uint32 count : mCapacityLotCounts)
        stream.WriteUint32(count);

    _TrafficKeyOrder(mNeighborHolders, cellKeys);
    stream.WriteUint32(static_cast<Uint32>(cellKeys.size()));
    for (Uint16 key : cellKeys)
    {
        stream.WriteUint16(key);
        const cIKWPropertyHolder* holder = mNeighborHolders.at(key).get();
        // There is no mark for a missing holder, and the reader reads one after each key. An empty
        // holder is written in its place to keep the stream in step.
        if (holder)
            holder->Write(stream);
        else
            cKWPropertyHolder().Write(stream);
    }

    // Published and working counts alternate for each travel type. Their number is the travel type
    // count of the header.
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
    {
        stream.WriteUint32(mPublishedTravelTypeTripCounts[t]);
        stream.WriteUint32(mTravelTypeTripCounts[t]);
    }
    // Stored apart from the statistics block it belongs to, and for block 0 only, because it
    // joined the record later than the blocks did.
    stream.WriteUint32(mTripStats[0].ferryPassengers);

    stream.WriteUint32(static_cast<Uint32>(mFerryTerminals.size()));
    for (const sVYRFerryTerminal& terminal : mFerryTerminals)
    {
        for (Uint8 value : {terminal.entryX, terminal.entryZ, terminal.exitX, terminal.exitZ,
                            terminal.waterX, terminal.waterZ})
            stream.WriteUint8(value);
        stream.WriteUint8(static_cast<Uint8>(terminal.kind));
        stream.WriteUint16(terminal.travelTypeMask);
        stream.WriteUint16(terminal.lastPassengers);
        stream.WriteUint16(terminal.passengers);
        stream.WriteUint8(terminal.lotX);
        stream.WriteUint8(terminal.lotZ);
        stream.WriteUint32(static_cast<Uint32>(terminal.terminalRoutes.size()));
        // The length of the list comes first, then the routes in their present order. Unlike the
        // hash containers, the terminals and their routes are not sorted on saving, so their order
        // survives a load.
        for (const sVYRFerryTerminalRoute& route : terminal.terminalRoutes)
        {
            stream.WriteFloat32(route.cost);
            stream.WriteSint16(static_cast<Sint16>(route.targetExitX));
            stream.WriteSint16(static_cast<Sint16>(route.targetExitZ));
            stream.WriteUint16(route.targetKey);
            VYRWriteVector(stream, route.route);
            // The last period's counts go before the running ones, as in the reader's list of
            // pointers. The same order is used for the landing routes below.
            for (Uint16 count :
                 {route.lastOutbound, route.lastReturning, route.outbound, route.returning})
                stream.WriteUint16(count);
        }
        stream.WriteUint32(static_cast<Uint32>(terminal.landingRoutes.size()));
        for (const sVYRFerryLandingRoute& route : terminal.landingRoutes)
        {
            stream.WriteFloat32(route.cost);
            stream.WriteSint16(route.connX);
            stream.WriteSint16(route.connZ);
            stream.WriteSint16(route.landingX);
            stream.WriteSint16(route.landingZ);
            VYRWriteVector(stream, route.route);
            VYRWriteVector(stream, route.reverseRoute);
            for (Uint16 count :
                 {route.lastOutbound, route.lastReturning, route.outbound, route.returning})
                stream.WriteUint16(count);
        }
    }
    return !stream.IsFailed();
}

// Writes the congestion entries, the tile counts, the lot categories, and then the funding and
// strike values. The flag decides only where the last three values come from; the layout is the
// same for both blocks, so one reader serves both.
void cVYRTrafficSimulator::_WriteStatistics(cIKWWriteStream& stream,
                                            const sVYRTripStatistics& block, bool published) const
{
    for (const sVYRNetworkCongestion& entry : block.networkType)
        _TrafficWriteCongestion(stream, entry);
    _TrafficWriteCongestion(stream, block.bridge);
    for (Uint16 count : block.tileCount)
        stream.WriteUint16(count);
    stream.WriteUint16(block.bridgeTileCount);
    stream.WriteUint16(block.publishedDamagedRoadCount);
    stream.WriteSint32(kTrafficCategoryCount);
    for (const sVYRLotCategoryLoad& category : block.lotCategory)
    {
        stream.WriteUint16(category.cells);
        stream.WriteFloat32(category.average);
        stream.WriteSint32(category.worstX);
        stream.WriteSint32(category.worstZ);
        stream.WriteFloat32(category.worstRatio);
    }
    stream.WriteFloat32(block.roadFunding);
    stream.WriteFloat32(block.transitFunding);
    // For the published block the live members hold the current values, not the block. _ReadRecord
    // copies them from block 0 back into the members after loading.
    VYRWriteBool(stream, published ? mbTransitStrikeActive != 0 : block.transitStrikeActive != 0);
    stream.WriteFloat32(published ? mTransitStrikeChance : block.transitStrikeChance);
    stream.WriteUint8(published ? mKind3TimeIndex : block.kind3TimeIndex);
}

bool cVYRTrafficSimulator::Read(cIKWReadStream& stream)
{
    cKWRefPtr<cVYRTrafficSimulator> loaded(new cVYRTrafficSimulator());
    if (!loaded->_ReadRecord(stream))
        return false;
    // A swap, not a copy: afterwards the temporary simulator holds the state this one had before.
    _TakeRecord(*loaded);
    return true;
}

// Expects a newly made simulator. The maps, cell sets and route lists are added to without being
// cleared, and a field that an older version lacks simply keeps the value the constructor gave it.
// On false the object may be half filled and must not be used, which is why Read works on a
// temporary one.
bool cVYRTrafficSimulator::_ReadRecord(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < kTrafficRecordOldest)
        return false;
    // The counts that hold for records too old to state them. A version 30 record, for instance,
    // gives its network types, old entries and travel types but no flagged networks, which entered
    // the header with version 37. The reads below must keep this order.
    Sint32 counts[4] = {8, 1, 4, 7};
    if (version >= 24)
        stream.ReadSint32(&counts[kCountN]);
    if (version >= 37)
        stream.ReadSint32(&counts[kCountF]);
    if (version >= 28)
    {
        stream.ReadSint32(&counts[kCountL]);
        stream.ReadSint32(&counts[kCountT]);
    }
    // Negative counts are refused before the casts below, where -1 would turn into 4294967295 loop
    // rounds.
    if (stream.IsFailed() || std::any_of(std::begin(counts), std::end(counts),
                                         [](Sint32 count) { return count < 0; }))
        return false;
    const Uint32 networks = static_cast<Uint32>(counts[kCountN]);
    const Uint32 travelTypes = static_cast<Uint32>(counts[kCountT]);


    // The last argument is the cell size the simulator works with. A grid saved with another size
    // is dropped, yet it has been read, so the fields behind it stay in place.
    _TrafficReadGrid(stream, mpTrafficVolumeByteGrid, static_cast<Sint32>(mTrafficGridCellSize));
    _TrafficReadGrid(stream, mpTrafficVolumeGrid, static_cast<Sint32>(mTrafficGridCellSize));
    _TrafficReadGrid(stream, mpCoarseGridA, 4);
    _TrafficReadGrid(stream, mpCoarseTrafficGrid, 4);
    _TrafficReadGrid(stream, mpCommuteTimeGrid, 1);
    _TrafficReadGrid(stream, mpCongestionByteGrid, 1);

    // Init sizes the flags one cell beyond each side of the city. The city may not know its size
    // while its subsystems read: Init checks again what must fit it.
    Uint32 rows = 0;
    Uint32 columns = 0;
    stream.ReadUint32(&rows);
    stream.ReadUint32(&columns);
    Uint64 left = 0;
    // Checked before anything is allocated. A side may be at most 256 + 2 = 258, and if the bytes
    // left in the stream are known, they must cover the flags. The product is formed in 64 bits so
    // that it cannot wrap before the other tests have been applied.
    if (stream.IsFailed() || rows > kTrafficLargestSide + 2 || columns > kTrafficLargestSide + 2 ||
        (VYRGetBytesLeft(stream, left) && Uint64{rows} * columns > left))
    {
        KWLogError("Error: %s : Cell flags beyond the city (%08x)\n", kTrafficReadCaller, rows);
        return false;
    }
    mCellFlags.assign(rows, std::vector<Uint8>(columns, 0));
    for (std::vector<Uint8>& row : mCellFlags)
        VYRReadByteRun(stream, row.data(), columns);

    Uint32 grids = 0;
    if (!VYRReadRecordCount(stream, grids, 4, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < grids && !stream.IsFailed(); ++i)
    {
        // A reference that cannot be read consumes nothing: counting on would only repeat it,
        // up to millions of times for a count the stream could not bound.
        cKWRefPtr<cIVYRZurGridFloat32> grid;
        if (!_TrafficReadGrid(stream, grid, 1))
            break;
        // Grids beyond the network classes known here are read to move the stream on, and then let
        // go.
        if (i < kVYRNetworkClassCount)
            mpModeVolumeGrids[i] = grid;
    }
    _TrafficReadGrid(stream, mpFloatGridC, 1);
    _TrafficReadGrid(stream, mpCongestionRatioGrid, 1);

    Uint32 records = 0;
    // Before version 20 the 33 counts were floats: 4 + 33 * 4 = 136 bytes an entry. Since then
    // they are Uint16: 4 + 33 * 2 = 70.
    if (!VYRReadRecordCount(stream, records, version < 20 ? 136 : 70, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < records && !stream.IsFailed(); ++i)
    {
        Uint32 key = 0;
        stream.ReadUint32(&key);
        sVYRCellModeRecord record;
        // Lets one loop fill the three parts of the record, which lie in the stream one behind the
        // other with 16, 1 and 16 values.
        Uint16* const counts33[3] = {record.publishedTurns, &record.publishedTotal, record.turns};
        const Uint32 lengths[3] = {16, 1, 16};
        for (Uint32 part = 0; part < 3; ++part)
            for (Uint32 j = 0; j < lengths[part]; ++j)
            {
                if (version >= 20)
                {
                    stream.ReadUint16(&counts33[part][j]);
                    continue;
                }
                Float32 value = 0.0f;
                stream.ReadFloat32(&value);
                counts33[part][j] = _TrafficOldTurnCount(value);
            }
        // If a key occurs twice, the later record replaces the earlier one.
        mCellModeRecords[key] = record;
    }

    for (Uint32 i = 0; i < 3; ++i)
    {
        stream.ReadUint32(&mLotCapacityTotals[i]);
        stream.ReadUint32(&mTripsAttempted[i]);
        stream.ReadUint32(&mTripsRouted[i]);
    }

    _TrafficReadGrid(stream, mpLotEntryTypeGrid, 1);
    _TrafficReadGrid(stream, mpLotKeyGrid, 1);
    stream.ReadUint32(&mNextLotKey);
    if (!VYRReadRecordCount(stream, records, 31, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < records && !stream.IsFailed(); ++i)
    {
        Uint32 key = 0;
        stream.ReadUint32(&key);
        sVYRTrafficLotRecord record;
        cKWRefPtr<cIVYROccupant> occupant;
        _TrafficReadObject(stream, kVYROccupantIID, occupant);
        // Without an occupant, or with one that is no building, the building stays empty. The lot
        // record is kept all the same.
        if (occupant)
            occupant->QueryInterface(kVYRBuildingOccupantIID, record.building.AsPPVoid());
        stream.ReadFloat32(&record.load);
        stream.ReadFloat32(&record.weightFactor);
        stream.ReadFloat32(&record.capacity);
        // Records before version 29 have a counted run of bytes here that is no longer used. It is
        // skipped, but only after its length has been checked.
        if (version < 29)
        {
            Uint32 legacy = 0;
            if (!VYRReadRecordCount(stream, legacy, 1, kTrafficReadCaller))
                return false;
            stream.Skip(legacy);
        }
        record.hasSubwayCell = _TrafficReadBool(stream) ? 1 : 0;
        stream.ReadUint8(&record.subwayCellX);
        stream.ReadUint8(&record.subwayCellZ);
        stream.ReadFloat32(&record.lastLoad);
        stream.ReadFloat32(&record.loadRatio);
        // Until version 22 the ratio was saved a hundred times as large: 85 becomes 0.85.
        if (version < 23)
            record.loadRatio *= 0.01f;
        if (version >= 29)
        {
            Uint32 points = 0;
            // A point takes 9 bytes: one for isExit, four for the edges and two for each of the
            // two travel types.
            if (!VYRReadRecordCount(stream, points, 9, kTrafficReadCaller))
                return false;
            for (Uint32 p = 0; p < points && !stream.IsFailed(); ++p)
            {
                sVYRLotTransferPoint point;
                point.isExit = _TrafficReadBool(stream) ? 1 : 0;
                for (Uint8& edge : point.allowedEdges)
                    edge = _TrafficReadBool(stream) ? 1 : 0;
                stream.ReadUint16(&point.travelTypeIn);
                stream.ReadUint16(&point.travelTypeOut);
                // The masks are derived by shifting by the travel types.
                if (point.travelTypeIn >= kVYRTravelTypeCount ||
                    point.travelTypeOut >= kVYRTravelTypeCount)
                {
                    KWLogError("Error: %s : Transfer point of no travel type (%08x)\n",
                               kTrafficReadCaller, point.travelTypeOut);
                    return false;
                }
                record.transferPoints.push_back(point);
            }
        }
        if (version >= 33)
        {
            stream.ReadFloat32(&record.crossingCost);
            record.countsAsJunction = _TrafficReadBool(stream) ? 1 : 0;
        }
        // Has to come after the transfer points are read, since the masks are worked out from
        // them, and before the record is moved into the map.
        DeriveTransferMasks(record);
        mLotRecords[key] = std::move(record);
    }

    _TrafficReadObject(stream, kTrafficBudgetDepartmentIID, mpRoadDepartment);
    _TrafficReadObject(stream, kTrafficBudgetDepartmentIID, mpTransitDepartment);
    stream.ReadSint64(&mTransitRidership);
    stream.ReadFloat32(&mStepWeightCopy);
    // The step count and its copy both came with version 41, at two separate places in the record.
    // For older records they keep their initial values.
    if (version >= 41)
        stream.ReadFloat32(&mStepCountCopy);
    stream.ReadFloat32(&mPublishedStepTotal);
    if (version >= 22)
        stream.ReadFloat64(&mTotalStepWeight);
    else
    {
        // The total was a float before version 22. Reading 8 bytes here would swallow the field
        // behind it.
        Float32 weight = 0.0f;
        stream.ReadFloat32(&weight);
        mTotalStepWeight = weight;
    }
    if (version >= 41)
        stream.ReadFloat64(&mTotalStepCount);
    stream.ReadUint32(&mCycleStartDay);
    Uint8 strikeState = 0;
    stream.ReadUint8(&strikeState);
    mTransitStrikeState = strikeState;
    Sint32 strikeMonths = 0;
    stream.ReadSint32(&strikeMonths);
    mTransitStrikeMonths = static_cast<Uint32>(strikeMonths);

    stream.ReadUint32(&mRoadCellCount);
    stream.ReadUint32(&mDamagedRoadCount);
    stream.ReadFloat32(&mRoadWear);
    if (!_TrafficReadCellSet(stream, mIntactRoadCells) ||
        !_TrafficReadCellSet(stream, mDamagedRoadCells))
        return false;
    // Older records know nothing of rail wear, so the rail counts stay as constructed and the two
    // rail sets stay empty.
    if (version >= 26)
    {
        stream.ReadUint32(&mRailCellCount);
        stream.ReadUint32(&mDamagedRailCount);
        stream.ReadFloat32(&mRailWear);
        if (!_TrafficReadCellSet(stream, mIntactRailCells) ||
            !_TrafficReadCellSet(stream, mDamagedRailCells))
            return false;
    }

    Uint8 stage = 0;
    stream.ReadUint8(&stage);
    // The stage is tested before it is stored, and an unknown one makes the whole load fail
    // instead of being replaced by a default.
    if (!IsCycleStage(stage))
    {
        KWLogError("Error: %s : No stage of the cycle (%08x)\n", kTrafficReadCaller, stage);
        return false;
    }
    mStage = stage;
    mpScanCursor = _TrafficReadWalker(stream, false);
    mbDirtyRectValid = _TrafficReadBool(stream) ? 1 : 0;
    // The edges are then held to the range from -256 to 512, so that widening by a few cells
    // cannot overflow, whatever number the record held.
    VYRReadSint32x4(stream, mDirtyRect);
    // The graph stages widen the rectangle by a few cells before clamping it to the city.
    for (Sint32& edge : mDirtyRect)
        edge = std::clamp(edge, -Sint32{kTrafficLargestSide}, 2 * Sint32{kTrafficLargestSide});
    mbNetworkChanged = _TrafficReadBool(stream) ? 1 : 0;
    stream.ReadUint32(&mNextStaggerBucket);
    stream.ReadUint32(&mRefreshBucket);
    // The source cell was stored as two single bytes before version 25 and as two Sint16 since, so
    // the branches consume 2 and 4 bytes.
    if (version >= 25)
    {
        stream.ReadSint16(&mCurrentSourceCell[0]);
        stream.ReadSint16(&mCurrentSourceCell[1]);
    }
    else
        for (Sint16& value : mCurrentSourceCell)
        {
            Uint8 narrow = 0;
            stream.ReadUint8(&narrow);
            value = narrow;
        }
    mpBorderCursor = _TrafficReadWalker(stream, true);
    mReserved.flags[0] = _TrafficReadBool(stream) ? 1 : 0;
    mReserved.flags[1] = _TrafficReadBool(stream) ? 1 : 0;
    stream.ReadFloat32(&mReserved.value);
    stream.ReadSint32(&mRouting.sourceX);
    stream.ReadSint32(&mRouting.sourceZ);
    stream.ReadUint32(&mReserved.word);
    for (Uint32& word : mReserved.words)
        stream.ReadUint32(&word);
    stream.ReadUint8(&mReserved.byte);
    stream.ReadUint32(&mReserved.word2);
    VYRReadSint32x4(stream, mReserved.rect);
    // Each row in the record is as wide as the record's own travel type count, which may differ
    // from the width here.
    for (auto& row : mReserved.travelTypeRows)
        _TrafficReadKept(stream, travelTypes, row);
    stream.ReadUint8(&mReserved.bytes[0]);
    stream.ReadUint8(&mReserved.bytes[1]);
    // Counterpart of the casts to Sint32 in Write: the bits go back unchanged into the unsigned
    // field.
    const auto readSigned = [&stream](Uint32& field)
    {
        Sint32 value = 0;
        stream.ReadSint32(&value);
        field = static_cast<Uint32>(value);
    };
    readSigned(mQuotaProgress);
    readSigned(mQuotaPortionsDone);
    // The tests for version 25 are separate because mQuotaPortions and the reserved tail, which
    // all versions have, lie between the fields that were added.
    if (version >= 25)
        readSigned(mQuotaWork);
    stream.ReadUint32(&mQuotaPortions);
    for (Uint32& word : mReserved.tail)
        stream.ReadUint32(&word);
    if (version >= 25)
    {
        readSigned(mTripsVisited);
        readSigned(mRoutingCounts.recheck);
        readSigned(mRoutingCounts.needsRoute);
        for (Uint32* count : {&mRoutingCounts.reloaded, &mRoutingCounts.routedByRecheck,
                              &mCycleCounter, &mRoutingCounts.visits})
            stream.ReadUint32(count);
    }
    if (version >= 40)
        for (Uint32* count :
             {&mRoutingCounts.invalidRoutes, &mRoutingCounts.absorbing,
              &mRoutingCounts.invalidReturns, &mRoutingCounts.unroutedAtVisit,
              &mRoutingCounts.noRouteResets, &mRoutingCounts.splits})
            stream.ReadUint32(count);

    // Both blocks must be read before the three members below are taken from block 0. They mirror
    // the published block, and Write saves them from the members again.
    if (!_ReadStatistics(stream, version, counts, mTripStats[0]) ||
        !_ReadStatistics(stream, version, counts, mTripStats[1]))
        return false;
    mbTransitStrikeActive = mTripStats[0].transitStrikeActive;
    mTransitStrikeChance = mTripStats[0].transitStrikeChance;
    mKind3TimeIndex = mTripStats[0].kind3TimeIndex;

    Uint32 links = 0;
    if (!VYRReadRecordCount(stream, links, 8 + 4 * travelTypes, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < links && !stream.IsFailed(); ++i)
    {
        Uint16 key = 0;
        sVYRTunnelLink link;
        stream.ReadUint16(&key);
        stream.ReadUint8(&link.otherX);
        stream.ReadUint8(&link.otherZ);
        stream.ReadUint16(&link.travelTypeMask);
        stream.ReadUint16(&link.networkType);
        _TrafficReadKept(stream, travelTypes, link.travelTime);
        mTunnelLinks[key] = link;
    }

    // Read as a float and then widened, because the members are doubles. The same variable serves
    // the kind 3 sum, which is missing before version 21.
    Float32 sum = 0.0f;
    stream.ReadFloat32(&mAverageTripTime);
    stream.ReadFloat32(&sum);
    mTripTimeSum = sum;
    stream.ReadUint32(&mTripCount);
    if (version >= 21)
    {
        stream.ReadFloat32(&sum);
        mKind3TimeSum = sum;
        stream.ReadUint32(&mKind3TripCount);
    }
    _TrafficReadKept(stream, networks, mNetworkTileCounts);
    Uint32 lotCounts = 0;
    if (!VYRReadRecordCount(stream, lotCounts, 4, kTrafficReadCaller))
        return false;
    // Kinds the record does not list keep 0xFFFFFFFF: with a stored count of 3, the fourth entry
    // does. The fill has to come before the read, or it would wipe out what was loaded.
    std::fill(std::begin(mCapacityLotCounts), std::end(mCapacityLotCounts), 0xFFFFFFFFu);
    _TrafficReadKept(stream, lotCounts, mCapacityLotCounts);

    Uint32 holders = 0;
    if (!VYRReadRecordCount(stream, holders, 8, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < holders && !stream.IsFailed(); ++i)
    {
        Uint16 key = 0;
        stream.ReadUint16(&key);
        cKWRefPtr<cKWPropertyHolder> holder(new cKWPropertyHolder());
        // A holder that cannot be read ends the load, as there is no telling where in the stream
        // the next key would begin.
        if (!holder->Read(stream))
            return false;
        mNeighborHolders[key] = holder.get();
    }

    if (version >= 27)
        for (Uint32 t = 0; t < travelTypes && !stream.IsFailed(); ++t)
        {
            Uint32 published = 0;
            Uint32 working = 0;
            stream.ReadUint32(&published);
            stream.ReadUint32(&working);
            // Both values have been read by now, so travel types beyond those known here are
            // passed over without upsetting the stream.
            if (t < kVYRTravelTypeCount)
            {
                mPublishedTravelTypeTripCounts[t] = published;
                mTravelTypeTripCounts[t] = working;
            }
        }
    if (version >= 39)
        stream.ReadUint32(&mTripStats[0].ferryPassengers);
    if (version >= 30 && !_ReadFerryTerminals(stream, version))
        return false;
    return !stream.IsFailed();
}

// Reads one block in the form its version had. Loops run over the counts of the record, while the
// index tests inside keep only what the arrays here can hold, so records with more or fewer types
// both load. Entries the record lacks keep their defaults.
bool cVYRTrafficSimulator::_ReadStatistics(cIKWReadStream& stream, Uint16 version,
                                           const Sint32 (&counts)[4], sVYRTripStatistics& block)
{
    const bool byType = version >= 35;
    // Before version 35 the number of congestion entries was a header value of its own, separate
    // from the number of network types; the tile counts below go by network type in either case.
    const Uint32 entries = static_cast<Uint32>(byType ? counts[kCountN] : counts[kCountL]);
    for (Uint32 i = 0; i < entries && !stream.IsFailed(); ++i)
    {
        sVYRNetworkCongestion entry;
        _TrafficReadCongestion(stream, entry);
        // An old entry goes to the type the table gives for its position: entry 2 to type 1, entry
        // 3 to type 7. Entries 0 and 1 both go to type 0, so the second one stays.
        if (byType && i < kVYRTrafficNetworkTypeCount)
            block.networkType[i] = entry;
        else if (!byType && i < std::size(kTrafficOldStatisticTypes))
            block.networkType[kTrafficOldStatisticTypes[i]] = entry;
    }
    // With 0 for records before version 37, neither of the two loops over flagged networks reads
    // anything. In newer records the first entry is the bridge one, and further ones are read and
    // dropped.
    const Uint32 flagged = version >= 37 ? static_cast<Uint32>(counts[kCountF]) : 0;
    for (Uint32 i = 0; i < flagged && !stream.IsFailed(); ++i)
    {
        sVYRNetworkCongestion entry;
        _TrafficReadCongestion(stream, entry);
        if (i == 0)
            block.bridge = entry;
    }
    for (Uint32 i = 0; i < static_cast<Uint32>(counts[kCountN]) && !stream.IsFailed(); ++i)
    {
        Uint16 count = 0;
        stream.ReadUint16(&count);
        if (i < kVYRTrafficNetworkTypeCount)
            block.tileCount[i] = count;
    }
    for (Uint32 i = 0; i < flagged && !stream.IsFailed(); ++i)
    {
        Uint16 count = 0;
        stream.ReadUint16(&count);
        if (i == 0)
            block.bridgeTileCount = count;
    }
    stream.ReadUint16(&block.publishedDamagedRoadCount);
    // Records before version 34 do not state the number and have 3 categories. A negative number
    // is refused, since the cast for the loop would make it huge.
    Sint32 categories = 3;
    if (version >= 34)
        stream.ReadSint32(&categories);
    if (categories < 0)
        return false;
    for (Uint32 i = 0; i < static_cast<Uint32>(categories) && !stream.IsFailed(); ++i)
    {
        sVYRLotCategoryLoad category;
        stream.ReadUint16(&category.cells);
        stream.ReadFloat32(&category.average);
        stream.ReadSint32(&category.worstX);
        stream.ReadSint32(&category.worstZ);
        stream.ReadFloat32(&category.worstRatio);
        // The same change of scale as for the load ratio of the lots: an average of 150 becomes
        // 1.5.
        if (version < 23)
        {
            category.average *= 0.01f;
            category.worstRatio *= 0.01f;
        }
        if (i < kTrafficCategoryCount)
            block.lotCategory[i] = category;
    }
    stream.ReadFloat32(&block.roadFunding);
    stream.ReadFloat32(&block.transitFunding);
    block.transitStrikeActive = _TrafficReadBool(stream) ? 1 : 0;
    stream.ReadFloat32(&block.transitStrikeChance);
    // Used for records before version 21, which have no such value.
    block.kind3TimeIndex = 128;
    if (version >= 21)
        stream.ReadUint8(&block.kind3TimeIndex);
    return !stream.IsFailed();
}

// Called for records from version 30 on, as the last part of the record. Each terminal is built in
// a local object, its two route lists included, and handed to EnterFerryTerminal when it is
// complete.
bool cVYRTrafficSimulator::_ReadFerryTerminals(cIKWReadStream& stream, Uint16 version)
{
    Uint32 terminals = 0;
    if (!VYRReadRecordCount(stream, terminals, 23, kTrafficReadCaller))
        return false;
    for (Uint32 i = 0; i < terminals && !stream.IsFailed(); ++i)
    {
        sVYRFerryTerminal terminal;
        if (version < 32)
            stream.Skip(2);
        for (Uint8* value : {&terminal.entryX, &terminal.entryZ, &terminal.exitX, &terminal.exitZ,
                             &terminal.waterX, &terminal.waterZ})
            stream.ReadUint8(value);
        Uint8 kind = 0;
        stream.ReadUint8(&kind);
        terminal.kind = kind;
        stream.ReadUint16(&terminal.travelTypeMask);
        stream.ReadUint16(&terminal.lastPassengers);
        stream.ReadUint16(&terminal.passengers);
        // Before version 38 the lot's cell was not saved, and the entry cell takes its place.
        // Newer records overwrite it.
        terminal.lotX = terminal.entryX;
        terminal.lotZ = terminal.entryZ;
        if (version >= 38)
        {
            stream.ReadUint8(&terminal.lotX);
            stream.ReadUint8(&terminal.lotZ);
        }
        Uint32 routes = 0;
        if (!VYRReadRecordCount(stream, routes, 14, kTrafficReadCaller))
            return false;
        for (Uint32 r = 0; r < routes && !stream.IsFailed(); ++r)
        {
            sVYRFerryTerminalRoute& route = terminal.terminalRoutes.emplace_back();
            Sint16 exitX = 0;
            Sint16 exitZ = 0;
            stream.ReadFloat32(&route.cost);
            stream.ReadSint16(&exitX);
            stream.ReadSint16(&exitZ);
            // The stream has signed values and the route unsigned ones. The casts on both sides
            // keep the bits, so 65535 travels as -1 and returns as 65535.
            route.targetExitX = static_cast<Uint16>(exitX);
            route.targetExitZ = static_cast<Uint16>(exitZ);
            stream.ReadUint16(&route.targetKey);
            VYRReadVector(stream, route.route);
            if (version >= 36)
                for (Uint16* count : {&route.lastOutbound, &route.lastReturning, &route.outbound,
                                      &route.returning})
                    stream.ReadUint16(count);
        }
        // The count variable is used again, now for the landing routes. The terminal routes are
        // complete at this point.
        if (!VYRReadRecordCount(stream, routes, 16, kTrafficReadCaller))
            return false;
        for (Uint32 r = 0; r < routes && !stream.IsFailed(); ++r)
        {
            sVYRFerryLandingRoute& route = terminal.landingRoutes.emplace_back();
            Sint16 landing[2] = {};
            stream.ReadFloat32(&route.cost);
            stream.ReadSint16(&route.connX);
            stream.ReadSint16(&route.connZ);
            stream.ReadSint16(&landing[0]);
            stream.ReadSint16(&landing[1]);
            // The landing cell is widened to 16 bits in the stream and cut back to a byte here,
            // which loses nothing for cells from 0 to 255.
            route.landingX = static_cast<Uint8>(landing[0]);
            route.landingZ = static_cast<Uint8>(landing[1]);
            VYRReadVector(stream, route.route);
            // Before version 31 there was no reverse route, and it stays empty.
            if (version >= 31)
                VYRReadVector(stream, route.reverseRoute);
            if (version >= 36)
                for (Uint16* count : {&route.lastOutbound, &route.lastReturning, &route.outbound,
                                      &route.returning})
                    stream.ReadUint16(count);
        }
        // If the stream failed inside this terminal, it is still entered, but the test after the
        // loop then refuses the record and the temporary simulator is not taken over.
        EnterFerryTerminal(std::move(terminal));
    }
    return !stream.IsFailed();
}

// Needs mpCity, so it cannot be part of _ReadRecord, which runs on a temporary simulator and
// perhaps before the city has its size. It only removes or corrects; making new grids is left to
// others.
void cVYRTrafficSimulator::_FitLoadedRecordToCity()
{
    const cIVYRCity* city = mpCity.get();
    // The stages index the grids by the city's cells.
    const auto fit = [city](auto& grid)
    {
        // A grid that does not fit is let go, not resized, so code that runs after this has to
        // reckon with empty pointers.
        if (grid && !VYRZurGridFitsCity(grid.get(), city))
            grid.Reset();
    };
    fit(mpTrafficVolumeByteGrid);
    fit(mpTrafficVolumeGrid);
    fit(mpCoarseGridA);
    fit(mpCoarseTrafficGrid);
    fit(mpCommuteTimeGrid);
    fit(mpCongestionByteGrid);
    for (auto& grid : mpModeVolumeGrids)
        fit(grid);
    fit(mpFloatGridC);
    fit(mpCongestionRatioGrid);
    fit(mpLotEntryTypeGrid);
    fit(mpLotKeyGrid);
    // A saved volume that is no number would pass into every congestion figure of the month:
    // it is taken as none, and an infinite one as the most a float holds.
    const auto keep = [](cIVYRZurGridFloat32* grid)
    {
        if (grid)
            for (auto& row : grid->GetRows())
                for (Float32& volume : row)
                    volume = VYRKeptInRange(volume, -FLT_MAX, FLT_MAX, 0.0f,
                                            "cVYRTrafficSimulator::Read", grid->GetGridID());
    };
    // Comes after the fit, so values are not checked in grids that are dropped anyway; keep passes
    // over the empty pointers those leave. Only float grids are checked.
    for (auto& grid : mpModeVolumeGrids)
        keep(grid.get());
    keep(mpFloatGridC.get());
    keep(mpCongestionRatioGrid.get());
    // Worn cells off the city are dropped.
    for (auto* set : {&mIntactRoadCells, &mDamagedRoadCells, &mIntactRailCells, &mDamagedRailCells})
        for (auto it = set->begin(); it != set->end();)
            it = IsInsideCity(*it >> 8, *it & 0xFF) ? std::next(it) : set->erase(it);
}

// Exchanges each field of the record one by one. A field that is read but has no swap here is lost
// without an error, while members outside the record, such as mpCity, are left alone on purpose of
// this list.
void cVYRTrafficSimulator::_TakeRecord(cVYRTrafficSimulator& loaded)
{
    using std::swap;
    // The unqualified call uses a type's own swap where there is one and std::swap otherwise.
    // Containers then trade their storage and nothing is copied element by element.
    swap(mpTrafficVolumeByteGrid, loaded.mpTrafficVolumeByteGrid);
    swap(mpTrafficVolumeGrid, loaded.mpTrafficVolumeGrid);
    swap(mpCoarseGridA, loaded.mpCoarseGridA);
    swap(mpCoarseTrafficGrid, loaded.mpCoarseTrafficGrid);
    swap(mpCommuteTimeGrid, loaded.mpCommuteTimeGrid);
    swap(mpCongestionByteGrid, loaded.mpCongestionByteGrid);
    swap(mCellFlags, loaded.mCellFlags);
    for (Uint32 i = 0; i < kVYRNetworkClassCount; ++i)
        swap(mpModeVolumeGrids[i], loaded.mpModeVolumeGrids[i]);
    swap(mpFloatGridC, loaded.mpFloatGridC);
    swap(mpCongestionRatioGrid, loaded.mpCongestionRatioGrid);
    swap(mCellModeRecords, loaded.mCellModeRecords);
    swap(mLotCapacityTotals, loaded.mLotCapacityTotals);
    swap(mTripsAttempted, loaded.mTripsAttempted);
    swap(mTripsRouted, loaded.mTripsRouted);
    swap(mpLotEntryTypeGrid, loaded.mpLotEntryTypeGrid);
    swap(mpLotKeyGrid, loaded.mpLotKeyGrid);
    swap(mNextLotKey, loaded.mNextLotKey);
    swap(mLotRecords, loaded.mLotRecords);
    swap(mpRoadDepartment, loaded.mpRoadDepartment);
    swap(mpTransitDepartment, loaded.mpTransitDepartment);
    swap(mTransitRidership, loaded.mTransitRidership);
    swap(mStepWeightCopy, loaded.mStepWeightCopy);
    swap(mStepCountCopy, loaded.mStepCountCopy);
    swap(mPublishedStepTotal, loaded.mPublishedStepTotal);
    swap(mTotalStepWeight, loaded.mTotalStepWeight);
    swap(mTotalStepCount, loaded.mTotalStepCount);
    swap(mCycleStartDay, loaded.mCycleStartDay);
    swap(mTransitStrikeState, loaded.mTransitStrikeState);
    swap(mTransitStrikeMonths, loaded.mTransitStrikeMonths);
    swap(mRoadCellCount, loaded.mRoadCellCount);
    swap(mDamagedRoadCount, loaded.mDamagedRoadCount);
    swap(mRoadWear, loaded.mRoadWear);
    swap(mIntactRoadCells, loaded.mIntactRoadCells);
    swap(mDamagedRoadCells, loaded.mDamagedRoadCells);
    swap(mRailCellCount, loaded.mRailCellCount);
    swap(mDamagedRailCount, loaded.mDamagedRailCount);
    swap(mRailWear, loaded.mRailWear);
    swap(mIntactRailCells, loaded.mIntactRailCells);
    swap(mDamagedRailCells, loaded.mDamagedRailCells);
    swap(mStage, loaded.mStage);
    swap(mpScanCursor, loaded.mpScanCursor);
    swap(mbDirtyRectValid, loaded.mbDirtyRectValid);
    swap(mDirtyRect, loaded.mDirtyRect);
    swap(mbNetworkChanged, loaded.mbNetworkChanged);
    swap(mNextStaggerBucket, loaded.mNextStaggerBucket);
    swap(mRefreshBucket, loaded.mRefreshBucket);
    swap(mCurrentSourceCell, loaded.mCurrentSourceCell);
    swap(mpBorderCursor, loaded.mpBorderCursor);
    swap(mReserved, loaded.mReserved);
    // Of mRouting only the source cell belongs to the record. The rest of it stays with this
    // simulator, so the struct is not swapped whole.
    swap(mRouting.sourceX, loaded.mRouting.sourceX);
    swap(mRouting.sourceZ, loaded.mRouting.sourceZ);
    swap(mQuotaProgress, loaded.mQuotaProgress);
    swap(mQuotaPortionsDone, loaded.mQuotaPortionsDone);
    swap(mQuotaWork, loaded.mQuotaWork);
    swap(mQuotaPortions, loaded.mQuotaPortions);
    swap(mTripsVisited, loaded.mTripsVisited);
    swap(mRoutingCounts, loaded.mRoutingCounts);
    swap(mCycleCounter, loaded.mCycleCounter);
    swap(mTripStats, loaded.mTripStats);
    // These three repeat values of mTripStats[0] and have to change over with it, or the next save
    // would write the old ones into the published block.
    swap(mbTransitStrikeActive, loaded.mbTransitStrikeActive);
    swap(mTransitStrikeChance, loaded.mTransitStrikeChance);
    swap(mKind3TimeIndex, loaded.mKind3TimeIndex);
    swap(mTunnelLinks, loaded.mTunnelLinks);
    swap(mAverageTripTime, loaded.mAverageTripTime);
    swap(mTripTimeSum, loaded.mTripTimeSum);
    swap(mTripCount, loaded.mTripCount);
    swap(mKind3TimeSum, loaded.mKind3TimeSum);
    swap(mKind3TripCount, loaded.mKind3TripCount);
    swap(mNetworkTileCounts, loaded.mNetworkTileCounts);
    swap(mCapacityLotCounts, loaded.mCapacityLotCounts);
    swap(mNeighborHolders, loaded.mNeighborHolders);
    swap(mPublishedTravelTypeTripCounts, loaded.mPublishedTravelTypeTripCounts);
    swap(mTravelTypeTripCounts, loaded.mTravelTypeTripCounts);
    // The entry and exit maps point into the list, whose elements move with it.
    swap(mFerryTerminals, loaded.mFerryTerminals);
    // The list and both maps have to change hands together: a map left behind would point at
    // terminals that now belong to the other simulator.
    swap(mFerryTerminalsByEntry, loaded.mFerryTerminalsByEntry);
    swap(mFerryTerminalsByExit, loaded.mFerryTerminalsByExit);
    swap(mFerryTerminalCounts, loaded.mFerryTerminalCounts);
    // Reached only after a complete read, so a refused record does not set it.
    mbLoaded = true;
}
