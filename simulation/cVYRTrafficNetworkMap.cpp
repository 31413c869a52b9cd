/*
 * Keeps a grid of 16-unit city cells, each with a linked list of network pieces, and uses it to
 * find pieces, heights and permitted positions. Init has to size the grid before InsertCellRecord
 * can fill it, and until then the grid look-ups find nothing. A record owns one reference to its
 * piece, given back by _FreeRecords. Route and direction counters live inside the records and go
 * with them, while the cyclic direction lists are kept apart, keyed by piece. Pointers to pieces
 * come from the look-ups without a reference added for the caller.
 */
#include "simulation/cVYRTrafficNetworkMap.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

// 92 records a page, as the 32-bit layout held in 8 KB; ours need a larger page.
constexpr Uint32 kRecordsPerPage = 92;
constexpr Uint32 kLog2PageBytes = 14;
constexpr Uint32 kInitialBuckets = 100;
constexpr Uint32 kMaxAutomatonClass = 12;
// Bits 16 to 23 take no part in matching a route key, so 0x01aa0203 and 0x01000203 share one
// counter.
constexpr Uint32 kRouteKeyIgnoredBits = 0x00ff0000;
constexpr Float32 kNoWeight = 0.00001f;
constexpr Float32 kCellSize = 16.0f;
// A cell's upper edge already belongs to the next cell: 64 / 16 is cell 4, while 63.99 is still in
// cell 3. Points put on an upper edge are pulled back by this much.
constexpr Float32 kEdgeInset = 0.01f;

// Cell steps in x and z, indexed by direction; _LiesBeyond depends on the same order.
const Sint32 kOffsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

cPXFixedSizePool& _RecordPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRTrafficMapPiece), kLog2PageBytes, kRecordsPerPage);
    return pool;
}

// Handed out by GetRouteCounter for a piece without a record, so its callers can write without a
// null check. What they write is shared and is cleared at the next such call.
Uint16 gDummyCounter = 0;

Sint32 _FloorCell(Float32 w)
{
    // Rounding down matters below zero: -8 / 16 gives cell -1, which the range checks reject,
    // where a plain cast would give cell 0.
    return static_cast<Sint32>(std::floor(w / kCellSize));
}

// Whether the cell (x, z) lies beyond the cell (fromX, fromZ) in the direction.
bool _LiesBeyond(Uint32 direction, Sint32 fromX, Sint32 fromZ, Sint32 x, Sint32 z)
{
    // Only the axis of the direction is compared, so the other coordinate may differ freely.
    switch (direction)
    {
        case 0:
            return x < fromX;
        case 1:
            return z < fromZ;
        case 2:
            return x > fromX;
        default:
            return z > fromZ;
    }
}

} // namespace

cVYRTrafficNetworkMap::cVYRTrafficNetworkMap()
    : mDirectionLists(kInitialBuckets), mPending(kInitialBuckets)
{
}

cVYRTrafficNetworkMap::~cVYRTrafficNetworkMap()
{
    _FreeRecords();
}

// The new map starts with a count of 0; the caller takes the first reference.
cIKWUnknown* cVYRTrafficNetworkMap::Create()
{
    return static_cast<cIVYRTrafficNetworkMap*>(new cVYRTrafficNetworkMap());
}

bool cVYRTrafficNetworkMap::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRTrafficNetworkMapIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYRTrafficNetworkMap*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTrafficNetworkMap::Release()
{
    // The last reference is not counted down before Shutdown, so a balanced AddRef and Release
    // during it could not delete the map a second time.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRTrafficNetworkMap::Init()
{
    if (mbInitialized)
        return true;
    const cIVYRCity* city = VYRGetCity();
    if (!city || city->GetCellCountX() <= 0 || city->GetCellCountZ() <= 0)
        return false;
    // An earlier grid has to go before the sizes change, because _FreeRecords works out the number
    // of list heads from the old mHeight and mShift.
    _FreeRecords();
    mWidth = city->GetCellCountX();
    mHeight = city->GetCellCountZ();
    // Rows are a power of two apart; a width that is none gets the next one up rather than
    // rows that overlap.
    mShift = 1;
    // A width of 100 ends at shift 7, so rows lie 128 heads apart and cell (5, 2) is at index 2 *
    // 128 + 5 = 261. The heads between the width and the row's end stay unused.
    while (mShift < 31 && (Sint64{1} << mShift) < mWidth)
        ++mShift;
    const size_t heads = static_cast<size_t>(mHeight) << mShift;
    // The trailing parentheses null every head; without them the list walks would follow garbage.
    mpGrid = new (std::nothrow) cVYRTrafficMapPiece*[heads]();
    if (!mpGrid)
        return false;
    // The rest of start-up (messages, filters, camera, tunnel links) comes with traffic.
    mbInitialized = true;
    return true;
}

bool cVYRTrafficNetworkMap::Shutdown()
{
    // Only the flag falls here. Grid and records stay until the next Init or the destructor frees
    // them.
    mbInitialized = false;
    return true;
}

void cVYRTrafficNetworkMap::_FreeRecords()
{
    if (mpGrid)
    {
        const size_t heads = static_cast<size_t>(mHeight) << mShift;
        for (size_t i = 0; i < heads; ++i)
            for (cVYRTrafficMapPiece* record = mpGrid[i]; record;)
            {
                // The link is read first, since the record's memory goes back to the pool below.
                cVYRTrafficMapPiece* next = record->next;
                record->occupant->Release();
                // Records are built in pool memory with placement new, so the destructor has to be
                // called by hand to free their counter vectors; delete must not be used on them.
                record->~cVYRTrafficMapPiece();
                _RecordPool().Free(record);
                record = next;
            }
        delete[] mpGrid;
        mpGrid = nullptr;
    }
    mDirectionLists.clear();
    mPending.clear();
}

bool cVYRTrafficNetworkMap::InsertCellRecord(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece)
{
    // All refusals come before the reference is taken, so a false result leaves the piece's count
    // unchanged.
    if (!piece || !mpGrid || x < 0 || z < 0 || x >= mWidth || z >= mHeight)
        return false;
    void* block = _RecordPool().Allocate();
    if (!block)
        return false;
    auto* record = new (block) cVYRTrafficMapPiece();
    piece->AddRef();
    record->occupant = piece;
    // A reference to the head slot itself, so the assignment below changes the grid. Duplicates
    // are not looked for: a piece inserted twice in a cell has two records and two references.
    cVYRTrafficMapPiece*& head = mpGrid[(static_cast<size_t>(z) << mShift) + x];
    record->next = head;
    head = record;
    return true;
}

cVYRTrafficMapPiece* cVYRTrafficNetworkMap::GetCellRecordsChecked(Sint32 x, Sint32 z) const
{
    if (!mpGrid || x < 0 || z < 0 || x >= mWidth || z >= mHeight)
        return nullptr;
    return GetCellRecords(x, z);
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::GetNetworkOccupantAtCell(Sint32 x, Sint32 z) const
{
    // Only the head is looked at, so this is the piece inserted last in the cell, whatever its
    // type.
    const cVYRTrafficMapPiece* record = GetCellRecordsChecked(x, z);
    return record ? record->occupant : nullptr;
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::_FirstOfType(const cVYRTrafficMapPiece* records,
                                                          Uint32 mask)
{
    for (const cVYRTrafficMapPiece* record = records; record; record = record->next)
        if (record->occupant->HasNetworkType(mask))
            return record->occupant;
    return nullptr;
}

// Pieces in the grid win over pending ones; the pending pieces are searched only on request and
// only when no record of the cell matches the mask.
cIVYRNetworkOccupant* cVYRTrafficNetworkMap::GetNetworkOccupant(Sint32 x, Sint32 z, Uint32 typeMask,
                                                                bool searchPending) const
{
    if (cIVYRNetworkOccupant* piece = _FirstOfType(GetCellRecordsChecked(x, z), typeMask))
        return piece;
    if (!searchPending)
        return nullptr;
    // The cell is packed with x in the upper half and z in the lower: (3, 5) becomes 0x00030005.
    // Whatever fills mPending has to use the same key.
    const auto it = mPending.find((static_cast<Uint32>(x) << 16) | static_cast<Uint32>(z));
    if (it == mPending.end())
        return nullptr;
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : it->second)
        if (piece->HasNetworkType(typeMask))
            return piece;
    return nullptr;
}

cIVYRNetworkOccupant* cVYRTrafficNetworkMap::GetNetworkOccupantAtPosition(const Float32* position,
                                                                          Uint32 typeMask,
                                                                          bool searchPending) const
{
    // Element 1, the height, plays no part. The position must not be null here, unlike in
    // GetNetworkOccupantAtWorld.
    return GetNetworkOccupant(static_cast<Sint32>(position[0] / kCellSize),
                              static_cast<Sint32>(position[2] / kCellSize), typeMask,
                              searchPending);
}

cIVYRNetworkOccupant*
cVYRTrafficNetworkMap::GetNetworkOccupantAtWorld(const Float32* position) const
{
    if (!position)
        return nullptr;
    return GetNetworkOccupantAtCell(_FloorCell(position[0]), _FloorCell(position[2]));
}

cVYRTrafficMapPiece* cVYRTrafficNetworkMap::GetRecordOfOccupant(cIVYRNetworkOccupant* piece) const
{
    if (!piece)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    // The search covers just the cell the piece itself reports; a record inserted for it under
    // another cell is not found.
    piece->GetCell(x, z);
    for (cVYRTrafficMapPiece* record = GetCellRecordsChecked(x, z); record; record = record->next)
        if (record->occupant == piece)
            return record;
    return nullptr;
}

cVYRTrafficMapPiece* cVYRTrafficNetworkMap::GetNeighbourRecord(cIVYRNetworkOccupant* piece,
                                                               Uint32 direction, bool check,
                                                               Uint32 kind) const
{
    if (!piece || direction > 3)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    piece->GetCell(x, z);
    cVYRTrafficMapPiece* candidates =
        GetCellRecordsChecked(x + kOffsets[direction][0], z + kOffsets[direction][1]);
    cKWRefPtr<cIVYRNetworkTunnelOccupant> tunnel;
    // A tunnel's other end counts as the neighbour only when the adjoining cell has no records and
    // the other end lies that way. From (10, 5) with the other end at (20, 5), direction 2 reaches
    // it and direction 0 does not.
    if (!candidates && piece->QueryInterface(kVYRNetworkTunnelOccupantIID, tunnel.AsPPVoid()))
        if (cIVYRNetworkOccupant* pair = tunnel->GetOtherEnd())
        {
            Sint32 pairX = 0;
            Sint32 pairZ = 0;
            pair->GetCell(pairX, pairZ);
            if (_LiesBeyond(direction, x, z, pairX, pairZ))
                candidates = GetCellRecordsChecked(pairX, pairZ);
        }
    if (!check && kind == 0)
        return candidates;
    // Waits for networks/: the connection tests of the pieces' path models choose among the
    // usable candidates for a kind or a checked move.
    return nullptr;
}

Float32 cVYRTrafficNetworkMap::GetNetworkHeight(Float32 x, Float32 z) const
{
    const cIVYRCity* city = VYRGetCity();
    // Outside the city, or with no city at all, the height is 0 and neither pieces nor terrain are
    // asked.
    if (!city || !city->IsPointInCity(x, z))
        return 0.0f;
    cIVYRNetworkOccupant* piece =
        GetNetworkOccupant(_FloorCell(x), _FloorCell(z), kVYRSurfaceTypeMask, true);
    if (piece && !piece->HasNetworkType(kVYRElevatedTypeMask))
        return piece->GetHeightAt(x, z);
    // Waits for networks/: an elevated piece answers its path model's surface height.
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return terrain ? terrain->GetAltitude(x, z) : 0.0f;
}

bool cVYRTrafficNetworkMap::_CellHasType(Float32 x, Float32 z, Uint32 mask) const
{
    const cVYRTrafficMapPiece* record = GetCellRecordsChecked(_FloorCell(x), _FloorCell(z));
    return record && record->occupant->HasNetworkType(mask);
}

bool cVYRTrafficNetworkMap::SnapToNetwork(Float32 (&position)[3], Uint32 typeMask) const
{
    // A point already on a matching cell is left as it is, its height included.
    if (_CellHasType(position[0], position[2], typeMask))
        return true;
    const Sint32 cellX = _FloorCell(position[0]);
    const Sint32 cellZ = _FloorCell(position[2]);
    bool found = false;
    Float32 best = 0.0f;
    Float32 bestX = 0.0f;
    Float32 bestZ = 0.0f;
    // The search takes in the 5 by 5 block of cells around the point; the range check in
    // GetCellRecordsChecked drops those beyond the city's edge.
    for (Sint32 x = cellX - 2; x <= cellX + 2; ++x)
        for (Sint32 z = cellZ - 2; z <= cellZ + 2; ++z)
        {
            const cVYRTrafficMapPiece* record = GetCellRecordsChecked(x, z);
            if (!record || !record->occupant->HasNetworkType(typeMask))
                continue;
            // Clamping to the cell's bounds gives its nearest point. From (50, 20), the cell (5,
            // 1) spans 80 to 96 in x and 16 to 32 in z, so the nearest point is (80, 20) and the
            // squared distance 900.
            const Float32 nearX = std::clamp(position[0], x * kCellSize, (x + 1) * kCellSize);
            const Float32 nearZ = std::clamp(position[2], z * kCellSize, (z + 1) * kCellSize);
            const Float32 dx = nearX - position[0];
            const Float32 dz = nearZ - position[2];
            const Float32 distance = dx * dx + dz * dz;
            // Squared distances are enough for comparing. On a tie the earlier cell stays, the one
            // with the lower x and then the lower z.
            if (!found || distance < best)
            {
                found = true;
                best = distance;
                bestX = nearX;
                bestZ = nearZ;
            }
        }
    if (!found)
        return false;
    position[0] = bestX;
    position[2] = bestZ;
    position[1] = GetNetworkHeight(bestX, bestZ);
    return true;
}

// Keeps a move on the network by turning the part that overshoots the previous cell along that
// cell's edge. The position may change even when the result is false.
bool cVYRTrafficNetworkMap::ClampMoveToNetwork(const Float32 (&previous)[3], Float32 (&position)[3],
                                               Uint32 typeMask) const
{
    if (_CellHasType(position[0], position[2], typeMask))
        return true;
    // Without a move there is no direction to slide in, so the nearest matching cell is taken
    // instead.
    if (std::fabs(position[0] - previous[0]) <= kNoWeight &&
        std::fabs(position[1] - previous[1]) <= kNoWeight &&
        std::fabs(position[2] - previous[2]) <= kNoWeight)
        return SnapToNetwork(position, typeMask);
    const Float32 loX = _FloorCell(previous[0]) * kCellSize;
    const Float32 loZ = _FloorCell(previous[2]) * kCellSize;
    const Float32 hiX = loX + kCellSize;
    const Float32 hiZ = loZ + kCellSize;
    // A move of exactly 0 along an axis counts as positive, so the overshoot then slides towards
    // the higher coordinate.
    const Float32 sx = position[0] - previous[0] < 0.0f ? -1.0f : 1.0f;
    const Float32 sz = position[2] - previous[2] < 0.0f ? -1.0f : 1.0f;
    // Two places suffice, because each axis can be overshot on one side only.
    Float32 cuts[2][2];
    int count = 0;
    const auto cut = [&](Float32 x, Float32 z)
    {
        cuts[count][0] = x;
        cuts[count][1] = z;
        ++count;
    };
    // Moving from (40, 20) to (52, 22) leaves the cell spanning 32 to 48 in x by 4, so the cut is
    // (47.99, 26): x stops at the edge and the 4 units go into z.
    if (position[0] < loX)
        cut(loX, position[2] + (loX - position[0]) * sz);
    else if (position[0] >= hiX)
        cut(hiX - kEdgeInset, position[2] + (position[0] - hiX) * sz);
    if (position[2] < loZ)
        cut(position[0] + (loZ - position[2]) * sx, loZ);
    else if (position[2] >= hiZ)
        cut(position[0] + (position[2] - hiZ) * sx, hiZ - kEdgeInset);
    // The point is still in the previous cell, which the first test has already found to lack the
    // type.
    if (count == 0)
        return SnapToNetwork(position, typeMask);
    bool result = false;
    // The x cut is tried before the z cut. Each is tested again, since the added overshoot can
    // carry it into another cell.
    for (int i = 0; i < count && !result; ++i)
        if (_CellHasType(cuts[i][0], cuts[i][1], typeMask))
        {
            position[0] = cuts[i][0];
            position[2] = cuts[i][1];
            result = true;
        }
    if (!result)
    {
        // With no usable cut, the point is held inside the previous cell and false is returned.
        position[0] = std::clamp(position[0], loX, hiX - kEdgeInset);
        position[2] = std::clamp(position[2], loZ, hiZ - kEdgeInset);
    }
    position[1] = GetNetworkHeight(position[0], position[2]);
    return result;
}

// Fills order by drawing directions without replacement, in proportion to their weights, and
// returns how many weights exceed kNoWeight. Weights are expected not to be negative, as a
// negative one marks a direction already drawn.
Uint8 cVYRTrafficNetworkMap::WeightedRandomOrder(const Float32 (&weights)[4], Uint8 (&order)[4])
{
    Float32 w[4];
    std::copy_n(weights, 4, w);
    Float32 sum = 0.0f;
    Uint8 count = 0;
    for (Float32 weight : w)
    {
        sum += weight;
        if (weight > kNoWeight)
            ++count;
    }
    Sint32 zeros = 4 - count;
    for (Uint8& place : order)
    {
        Float32 workingSum = sum;
        Sint32 workingZeros = zeros;
        for (Uint8 direction = 0; direction < 4; ++direction)
        {
            if (w[direction] < 0.0f)
                continue;
            // Each direction is tried against what is left after those passed over. With weights
            // 3, 1, 0, 0 the first has a chance of 3/4; if it fails, the second has 1/1. Once no
            // weight is left, the zero ones get equal chances: 1/2, then 1/1.
            const Float32 probability =
                workingSum > kNoWeight ? w[direction] / workingSum : 1.0f / workingZeros;
            if (workingSum > kNoWeight)
                workingSum -= w[direction];
            else
                workingZeros -= 1;
            if (mRandom.NextDouble() > probability)
                continue;
            place = direction;
            if (w[direction] > kNoWeight)
                sum -= w[direction];
            else
                zeros -= 1;
            // Marks the direction as drawn in the copy, so later places skip it; the caller's
            // weights stay untouched.
            w[direction] = -1.0f;
            break;
        }
    }
    return count;
}

// Finds or creates the counter. The pointer leads into a vector, so it should not be kept: a
// counter added later for the same piece and class can move it.
Uint16* cVYRTrafficNetworkMap::GetRouteCounter(cIVYRNetworkOccupant* piece, Uint32 automatonClass,
                                               Uint32 key)
{
    cVYRTrafficMapPiece* record = GetRecordOfOccupant(piece);
    if (!record)
    {
        gDummyCounter = 0;
        return &gDummyCounter;
    }
    // Classes 1 to 12 use slots 0 to 11; any other class shares slot 0 with class 1.
    const Uint32 index =
        automatonClass >= 1 && automatonClass <= kMaxAutomatonClass ? automatonClass - 1 : 0;
    if (record->routeCounters.size() <= index)
        record->routeCounters.resize(index + 1);
    std::vector<sVYRRouteCounter>& counters = record->routeCounters[index];
    const Uint32 wanted = key & ~kRouteKeyIgnoredBits;
    for (sVYRRouteCounter& counter : counters)
        if ((counter.key & ~kRouteKeyIgnoredBits) == wanted)
            return &counter.count;
    counters.push_back({wanted, 0.0f, 0, 0});
    return &counters.back().count;
}

Uint16* cVYRTrafficNetworkMap::GetRouteCounterByParts(cIVYRNetworkOccupant* piece,
                                                      Uint32 automatonClass, Uint32 c, Uint32 d,
                                                      Uint32 e)
{
    // Parts 1, 2 and 3 give the key 0x01000203. Bits 16 to 23 stay 0, which are the ones matching
    // ignores.
    return GetRouteCounter(piece, automatonClass, (c << 24) | ((d & 0xff) << 8) | (e & 0xff));
}

sVYRDirectionCounter* cVYRTrafficNetworkMap::_FindDirectionCounter(cIVYRNetworkOccupant* piece,
                                                                   Sint32 key)
{
    cVYRTrafficMapPiece* record = GetRecordOfOccupant(piece);
    if (!record)
        return nullptr;
    for (sVYRDirectionCounter& counter : record->directionCounters)
        if (counter.key == key)
            return &counter;
    // Count and value share one entry, so asking for either creates both. As with route counters,
    // a later addition can move the entry.
    record->directionCounters.push_back({key, 0.0f, 0});
    return &record->directionCounters.back();
}

Uint16* cVYRTrafficNetworkMap::GetDirectionCounter(cIVYRNetworkOccupant* piece, Sint32 key)
{
    sVYRDirectionCounter* counter = _FindDirectionCounter(piece, key);
    return counter ? &counter->count : nullptr;
}

Float32* cVYRTrafficNetworkMap::GetDirectionValue(cIVYRNetworkOccupant* piece, Sint32 key)
{
    sVYRDirectionCounter* counter = _FindDirectionCounter(piece, key);
    return counter ? &counter->value : nullptr;
}

Uint32 cVYRTrafficNetworkMap::GetDirectionListNext(cIVYRNetworkOccupant* piece,
                                                   Uint32 direction) const
{
    const auto it = mDirectionLists.find(piece);
    if (it == mDirectionLists.end() || direction > 3)
        return 0;
    const sDirectionList& list = it->second.lists[direction];
    // Reads without moving the cursor. A result of 0 can also mean an unknown piece, a direction
    // above 3 or an empty list.
    return list.values.empty() ? 0 : list.values[list.cursor];
}

bool cVYRTrafficNetworkMap::AdvanceDirectionCursors(cIVYRNetworkOccupant* piece)
{
    const auto it = mDirectionLists.find(piece);
    if (it == mDirectionLists.end())
        return false;
    // The four lists step together but wrap at their own lengths: with three values, cursor 2 goes
    // back to 0. The modulo keeps the cursor a valid index, and empty lists are skipped to avoid
    // dividing by 0.
    for (sDirectionList& list : it->second.lists)
        if (!list.values.empty())
            list.cursor = static_cast<Uint16>((list.cursor + 1) % list.values.size());
    return true;
}

Uint32 cVYRTrafficNetworkMap::CopyDirectionList(cIVYRNetworkOccupant* piece, Uint32 direction,
                                                std::vector<Uint32>& out, Uint16& cursor) const
{
    // Cleared before the look-up, so a result of 0 leaves the caller with an empty list and cursor
    // 0, not old contents.
    out.clear();
    cursor = 0;
    const auto it = mDirectionLists.find(piece);
    if (it == mDirectionLists.end() || direction > 3 || it->second.lists[direction].values.empty())
        return 0;
    const sDirectionList& list = it->second.lists[direction];
    out = list.values;
    cursor = list.cursor;
    return static_cast<Uint32>(list.values.size());
}
