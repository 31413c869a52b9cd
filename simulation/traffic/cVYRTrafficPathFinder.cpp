/*
 * Searches the city's transport cells for the cheapest route with a weighted A*, where a node is a
 * cell together with a travel type, the side it was entered by and the side before that. FindPath
 * seeds the open list from the origin, then pops, tests for arrival and expands until it meets a
 * goal, an empty list or the end of its time. Nodes live in pages, a hash table finds them by key
 * and a heap orders them by estimated total cost. The route is the parent chain behind mpResult,
 * so the methods that record, check or apply it must run before Reset or a fresh search drops it.
 * Init has to come before FindPath, and mCost goes in as the allowed cost and comes out as the
 * route's cost.
 */
#include "simulation/traffic/cVYRTrafficPathFinder.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

// Directions and cell sides share one numbering: 0 is -x, 1 is -z, 2 is +x and 3 is +z. The
// opposite of d is therefore (d + 2) & 3, and both tables must keep this order because the turn
// masks are indexed by it.
constexpr Sint32 kFinderStepX[4] = {-1, 0, 1, 0};
constexpr Sint32 kFinderStepZ[4] = {0, -1, 0, 1};
constexpr Uint32 kFinderCarOrdinance = 0xa2bf1ddc;

// Shared by every path finder of the program.
cVYRZurTimeSliceTuning gFinderTuning;

// Rectangles are held as x0, z0, x1, z1 with both corners included, so a single cell has equal
// corners.
bool _FinderInRect(const Sint32 (&rect)[4], Sint32 x, Sint32 z)
{
    return x >= rect[0] && x <= rect[2] && z >= rect[1] && z <= rect[3];
}

// The network types a car may stop on.
bool _FinderArrivalType(Uint8 type)
{
    return type == 0 || type == 3 || type == 6 || type == 10 || type == 11;
}

// The types a traveller may enter from a lot: all but highway, pipe, power line and ground
// highway.
bool _FinderLotEnterable(Uint8 type)
{
    return type != 2 && type != 4 && type != 5 && type != 12;
}

// Straight-line distance from a cell to the nearest cell of the rectangle, 0 inside it. With dx 3
// and dz 4 it gives 5; when one part is 0 the sum is already exact and the root is saved.
Float32 _FinderRectDistance(const Sint32 (&rect)[4], Sint32 x, Sint32 z)
{
    const Sint32 dx = x < rect[0] ? rect[0] - x : x > rect[2] ? x - rect[2] : 0;
    const Sint32 dz = z < rect[1] ? rect[1] - z : z > rect[3] ? z - rect[3] : 0;
    if (dx == 0 || dz == 0)
        return static_cast<Float32>(dx + dz);
    return std::sqrt(static_cast<Float32>(dx * dx + dz * dz));
}

// Without an ordinance simulator the trips count as not reduced.
bool _FinderCarTripsReduced()
{
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    return ordinances && ordinances->IsOrdinanceOn(kFinderCarOrdinance);
}

} // namespace

cVYRTrafficPathFinder::cVYRTrafficPathFinder()
{
    // Entry 0 stays unused because the heap counts from 1. The size must not be 0, since _Push
    // grows the list by doubling it.
    mHeap.resize(100);
}

cVYRTrafficPathFinder::~cVYRTrafficPathFinder() = default;

bool cVYRTrafficPathFinder::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRTrafficPathFinderIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYRTrafficPathFinder*>(this);
    // The caller gets its own reference and has to release it; on an unknown interface the output
    // pointer is left untouched.
    AddRef();
    return true;
}

Uint32 cVYRTrafficPathFinder::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRTrafficPathFinder::Release()
{
    // The last reference is not counted down but ends the object, after a Shutdown if Init is
    // still in force. Nothing may touch the object after a return of 0.
    if (mRefCount > 1)
        return --mRefCount;
    if (mbInitialised)
        Shutdown();
    delete this;
    return 0;
}

bool cVYRTrafficPathFinder::Init()
{
    if (mbInitialised)
        return false;
    // The city's size is read once here, so a finder initialised without a city keeps a size of 0.
    cIVYRCity* city = VYRGetCity();
    mCellsX = city ? static_cast<Uint32>(city->GetCellCountX()) : 0;
    mCellsZ = city ? static_cast<Uint32>(city->GetCellCountZ()) : 0;
    // Two entries more than there are cells, for the coordinates -1 and mCellsX just beyond the
    // edges, where routes may also end.
    mDistX.assign(mCellsX + 2, 0);
    mDistZ.assign(mCellsZ + 2, 0);
    mbInitialised = 1;
    return true;
}

bool cVYRTrafficPathFinder::Shutdown()
{
    if (!mbInitialised)
        return true;
    mbInitialised = 0;
    // Drops the nodes and the result but keeps the pages and the table allocated for another Init.
    Reset();
    mDistX.clear();
    mDistZ.clear();
    return true;
}

void cVYRTrafficPathFinder::AllowTravelTypes(Uint16 mask, bool alsoAtStart)
{
    // Two masks are kept: the types a route may switch to on its way, and the narrower choice it
    // may begin with. A type allowed without alsoAtStart can only be reached by a switch.
    mSearchTypes |= mask;
    if (alsoAtStart)
        mStartTypes |= mask;
}

void cVYRTrafficPathFinder::DisallowTravelTypes(Uint16 mask)
{
    // Unlike allowing, disallowing takes the type out of both masks.
    mSearchTypes &= static_cast<Uint16>(~mask);
    mStartTypes &= static_cast<Uint16>(~mask);
}

void cVYRTrafficPathFinder::SetOrigin(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    mOriginRect[0] = x0;
    mOriginRect[1] = z0;
    mOriginRect[2] = x1;
    mOriginRect[3] = z1;
}

void cVYRTrafficPathFinder::SetDestination(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    mDestinationRect[0] = x0;
    mDestinationRect[1] = z0;
    mDestinationRect[2] = x1;
    mDestinationRect[3] = z1;
}

Float32 cVYRTrafficPathFinder::GetScaledCost() const
{
    return mpOwner ? mCost * mpOwner->mPathCostScale : mCost;
}

void cVYRTrafficPathFinder::GetResultCell(Uint32& x, Uint32& z) const
{
    // The cell is stored unsigned, so a destination beyond the low edge, at -1, reads as
    // 0xFFFFFFFF until it is cast back to a signed type.
    x = mResultCell[0];
    z = mResultCell[1];
}

Uint32 cVYRTrafficPathFinder::GetResultTravelType() const
{
    // 0 is also a valid travel type, so the return value alone does not tell whether a route
    // exists.
    return mpResult ? mpResult->travelType : 0;
}

void cVYRTrafficPathFinder::GetParkingCell(Sint16& x, Sint16& z, Uint8& direction) const
{
    x = mParkingX;
    z = mParkingZ;
    direction = mParkingDirection;
}

void cVYRTrafficPathFinder::SetParkingCell(Sint16 x, Sint16 z, Uint8 direction)
{
    mParkingX = x;
    mParkingZ = z;
    mParkingDirection = direction;
}

// Gives the side of the first cell that faces the second. A difference in x decides before one in
// z, and two equal cells give 3, so callers for which that matters have to sort out equal cells
// first.
Uint8 cVYRTrafficPathFinder::DirectionBetween(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    if (x1 < x0)
        return 0;
    if (x1 > x0)
        return 2;
    return z1 < z0 ? 1 : 3;
}

void cVYRTrafficPathFinder::Reset()
{
    // With few nodes in a large table it is cheaper to empty just their slots: at 65536 slots this
    // holds below 8192 nodes. It relies on each node's slot being current, and must run before
    // mNodeCount is set to 0.
    if (static_cast<size_t>(mNodeCount) * 8 < mTable.size())
    {
        for (Uint32 i = 0; i < mNodeCount; ++i)
            mTable[mPages[i / kPageNodes][i % kPageNodes].slot] = {};
    }
    else
        std::fill(mTable.begin(), mTable.end(), sNodeSlot{});
    // The pages are kept and filled again from the first one, so every node pointer taken before
    // this call is stale.
    mNodeCount = 0;
    mPage = 0;
    mPageFill = 0;
    mHeapCount = 0;
    mpResult = nullptr;
}

// Nodes.

// The first slot to look at: a cell's entry and previous sides side by side, its travel types and
// start and beyond states spread apart.
Uint32 cVYRTrafficPathFinder::_TableSlot(Uint32 key) const
{
    // The key holds z in bits 0 to 7, x in 8 to 15, the type from 16, the entry side in 24 and 25,
    // the previous side in 26 and 27, and the state bits above. The cell and its two sides form a
    // 20-bit number here, so the up to 16 side variants of a cell are neighbours in the table.
    const Uint32 near = (key & 0xFFFF) << 4 | (key >> 24 & 0xF);
    const Uint32 apart = (key >> 16 & 0xFF) | (key >> 28) << 8;
    const Uint32 hash = near + apart * 0x9e3779b1u;
    return (hash ^ hash >> mTableBits) & ((1u << mTableBits) - 1);
}

// Starts at 65536 slots and doubles from then on. The nodes stay where they are; only their slots
// are worked out again, and node.slot must follow or Reset would clear the wrong ones.
void cVYRTrafficPathFinder::_GrowTable()
{
    mTableBits = mTableBits ? mTableBits + 1 : 16;
    mTable.assign(size_t{1} << mTableBits, sNodeSlot{});
    const Uint32 mask = (1u << mTableBits) - 1;
    for (Uint32 i = 0; i < mNodeCount; ++i)
    {
        cVYRTrafficPathNode& node = mPages[i / kPageNodes][i % kPageNodes];
        Uint32 slot = _TableSlot(node.key);
        while (mTable[slot].node)
            slot = (slot + 1) & mask;
        // The stored number is the node's index plus 1, so that 0 can mean an empty slot.
        mTable[slot] = {node.key, i + 1};
        node.slot = slot;
    }
}

// Returns the node of this key, or a blank one with neither inOpen nor inClosed set, by which
// _Relax recognises a new node.
cVYRTrafficPathNode* cVYRTrafficPathFinder::_FindOrAddNode(Uint32 key, Sint32 x, Sint32 z)
{
    // At most half of the slots are ever taken, so the probing below is sure to meet an empty one.
    // Growing has to come before the slot is computed, because it changes both the mask and the
    // positions.
    if ((static_cast<size_t>(mNodeCount) + 1) * 2 > mTable.size())
        _GrowTable();
    const Uint32 mask = (1u << mTableBits) - 1;
    Uint32 slot = _TableSlot(key);
    for (;; slot = (slot + 1) & mask)
    {
        const sNodeSlot found = mTable[slot];
        if (!found.node)
            break;
        if (found.key == key)
            return &mPages[(found.node - 1) / kPageNodes][(found.node - 1) % kPageNodes];
    }
    // Node i always sits in page i / kPageNodes at place i % kPageNodes; the loops over all nodes
    // depend on this filling order. Pages left over from an earlier search are used up before a
    // new one is allocated.
    if (mPage < mPages.size() && mPageFill == kPageNodes)
    {
        ++mPage;
        mPageFill = 0;
    }
    if (mPage == mPages.size())
        mPages.emplace_back(new cVYRTrafficPathNode[kPageNodes]);
    // Each page is an allocation of its own, so parent and heap pointers stay good when more pages
    // are added. The node is cleared because a reused page still holds old contents.
    cVYRTrafficPathNode* node = &mPages[mPage][mPageFill++];
    *node = {};
    node->key = key;
    node->x = static_cast<Sint16>(x);
    node->z = static_cast<Sint16>(z);
    node->travelType = static_cast<Uint8>(key >> 16);
    // Has no part in finding the node; it only settles ties when FindPath falls back to the
    // closest node.
    node->bucket = key * 0x9e3779b1u % kBucketCount;
    node->slot = slot;
    mTable[slot] = {key, ++mNodeCount};
    return node;
}

// The open list: a 1-based binary heap on f; a node of equal f stays below the one already in.

void cVYRTrafficPathFinder::_MoveUp(Uint32 index)
{
    // The entry is lifted out and the larger parents slide down into the gap. heapIndex is written
    // with every move, since _Relax uses it to find an open node whose cost has dropped.
    const sHeapEntry entry = mHeap[index];
    while (index > 1 && mHeap[index / 2].f > entry.f)
    {
        mHeap[index] = mHeap[index / 2];
        mHeap[index].node->heapIndex = index;
        index /= 2;
    }
    mHeap[index] = entry;
    entry.node->heapIndex = index;
}

void cVYRTrafficPathFinder::_Push(cVYRTrafficPathNode* node)
{
    // Entry 0 takes up room too, hence the 1 added to the count before the comparison.
    if (mHeapCount + 1 >= mHeap.size())
        mHeap.resize(mHeap.size() * 2);
    mHeap[++mHeapCount] = {node->f, node};
    node->inOpen = 1;
    _MoveUp(mHeapCount);
}

cVYRTrafficPathNode* cVYRTrafficPathFinder::_Pop()
{
    // The heap must not be empty. The last entry fills the gap at the top and sinks until neither
    // child has a smaller f.
    cVYRTrafficPathNode* top = mHeap[1].node;
    const sHeapEntry last = mHeap[mHeapCount--];
    Uint32 index = 1;
    if (mHeapCount > 0)
    {
        for (;;)
        {
            Uint32 child = index * 2;
            if (child > mHeapCount)
                break;
            // On equal f the left child is taken.
            if (child + 1 <= mHeapCount && mHeap[child + 1].f < mHeap[child].f)
                ++child;
            if (!(mHeap[child].f < last.f))
                break;
            mHeap[index] = mHeap[child];
            mHeap[index].node->heapIndex = index;
            index = child;
        }
        mHeap[index] = last;
        last.node->heapIndex = index;
    }
    top->inOpen = 0;
    top->heapIndex = 0;
    return top;
}

// Estimate.

void cVYRTrafficPathFinder::_BuildDistances()
{
    // Entry i stands for coordinate i - 1. With a destination from x 10 to 12, x = 7 is held in
    // entry 8 and x = 15 in entry 16, both with distance 3. Has to run again whenever
    // mDestinationRect changes.
    for (Uint32 i = 0; i < mDistX.size(); ++i)
    {
        const Sint32 x = static_cast<Sint32>(i) - 1;
        mDistX[i] = x < mDestinationRect[0]   ? mDestinationRect[0] - x
                    : x > mDestinationRect[2] ? x - mDestinationRect[2]
                                              : 0;
    }
    for (Uint32 i = 0; i < mDistZ.size(); ++i)
    {
        const Sint32 z = static_cast<Sint32>(i) - 1;
        mDistZ[i] = z < mDestinationRect[1]   ? mDestinationRect[1] - z
                    : z > mDestinationRect[3] ? z - mDestinationRect[3]
                                              : 0;
    }
}

Float32 cVYRTrafficPathFinder::_Estimate(Sint32 x, Sint32 z) const
{
    // Close to the origin the estimate is 0, so there the search orders nodes by their real cost
    // alone and looks at ways out in every direction before it heads for the destination.
    if (_FinderInRect(mNearOriginRect, x, z) || mDistX.empty() || mDistZ.empty())
        return 0.0f;
    // Coordinates farther out than one cell beyond the edge take the value of the outermost entry.
    const Sint32 ix = std::clamp<Sint32>(x + 1, 0, static_cast<Sint32>(mDistX.size()) - 1);
    const Sint32 iz = std::clamp<Sint32>(z + 1, 0, static_cast<Sint32>(mDistZ.size()) - 1);
    return static_cast<Float32>(mDistX[static_cast<size_t>(ix)] + mDistZ[static_cast<size_t>(iz)]);
}

// Search.

Uint32 cVYRTrafficPathFinder::FindPath()
{
    // Returns 0 for no route, 1 for a route and 2 when the time ran out. After a 2 the next call
    // goes on with the same open list, so origin, destination and mCost should be left alone in
    // between.
    if (!mpOwner || !mbInitialised)
        return 0;
    cVYRTrafficSimulator& owner = *mpOwner;
    cVYRZurTimeSlice slice(static_cast<Sint32>(mTimeBudget), &gFinderTuning);
    mAssignedTrips = 0;
    // -2 is no cell, not even one just beyond the edge, and so means that no car is parked.
    if (!(mFlags & kVYRPathKeepParking))
        mParkingX = mParkingZ = -2;
    const Float32* starts = mpStartCostTable ? mpStartCostTable : owner.mTravelTypeFactorA;
    // mCost is the allowance on entry. g already contains the start cost, so that is added to the
    // limit: with a start cost of 2 and an allowance of 60, nodes up to 62 are accepted.
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
        mCostLimit[t] = starts[t] + mCost;
    const bool resuming = mbResumePending != 0;
    mbResumePending = 0;
    if (!resuming)
    {
        // With kVYRPathKeepSearch the nodes, the open list and the excluded strip of the previous
        // search are carried on, which lets a caller look for one more destination from the same
        // origin.
        if (!(mFlags & kVYRPathKeepSearch))
        {
            std::fill(std::begin(mExcludedRect), std::end(mExcludedRect), -2);
            Reset();
        }
        mpResult = nullptr;
        std::fill(std::begin(mOverLimitCount), std::end(mOverLimitCount), 0u);
        mExhaustedTypes = 0;
    }
    mAllowedTypes = mSearchTypes;
    // 0x33 leaves the types 0, 1, 4 and 5. The mask is worked out anew on each call, so a changed
    // strike state also reaches a resumed search.
    if (owner.mTransitStrikeState == 1)
        mAllowedTypes &= 0x33;
    if (!resuming)
    {
        mNearOriginRect[0] = mOriginRect[0] - 4;
        mNearOriginRect[1] = mOriginRect[1] - 4;
        mNearOriginRect[2] = mOriginRect[2] + 4;
        mNearOriginRect[3] = mOriginRect[3] + 4;
        if (mSearchKind == 0)
        {
            // The weight must be set before the estimates of kept nodes are rebuilt below.
            mHeuristicWeight = owner.mEstimateWeight;
            if (!_PrepareLotDestination())
                return 0;
            _BuildDistances();
            if (mFlags & kVYRPathKeepSearch)
            {
                // The destination may have moved since the kept nodes were added. Their g still
                // holds, but f contains the old estimate and is computed again for closed nodes as
                // well as open ones.
                for (Uint32 i = 0; i < mNodeCount; ++i)
                {
                    cVYRTrafficPathNode& node = mPages[i / kPageNodes][i % kPageNodes];
                    node.f = node.g + mHeuristicWeight * _Estimate(node.x, node.z);
                    if (node.inOpen)
                    {
                        mHeap[node.heapIndex].f = node.f;
                        _MoveUp(node.heapIndex);
                    }
                }
            }
        }
        else
        {
            _BuildDistances();
            mHeuristicWeight = mSearchKind == 3 ? owner.mEstimateWeight : 1.0f;
        }
        // Nothing the traveller may begin with is left, for instance when only types cut by the
        // strike were allowed at the start.
        if ((mStartTypes & mAllowedTypes) == 0)
            return 0;
        if (!(mFlags & kVYRPathKeepSearch) && !_SeedStart())
            return 0;
    }
    // A budget of 0 lets the search run to its end in one call.
    const bool timed = mTimeBudget != 0;
    while (mHeapCount > 0)
    {
        cVYRTrafficPathNode* node = _Pop();
        const bool canArrive = _CanArrive(node);
        const bool inside = IsInCity(node->x, node->z);
        // A node standing on a lot's own cell is passed through but not accepted as an arrival.
        // The test for inside comes first because the grid has no rows for cells beyond the edge.
        if ((!inside || owner.mpLotKeyGrid->GetRows()[node->x][node->z] == 0) &&
            _IsGoal(node, canArrive))
        {
            // The goal goes back into the open list unexpanded, so a later search that keeps this
            // one can arrive here again or continue past it.
            _Push(node);
            mpResult = node;
            _Finish();
            slice.AdaptStepSize();
            return 1;
        }
        // A node beyond the edge can end a route but leads nowhere else.
        if (inside)
            _Expand(node, mAllowedTypes);
        node->inClosed = 1;
        node->inOpen = 0;
        // The clock is looked at only after a node is fully dealt with, so the open list alone is
        // enough to resume from.
        if (timed && slice.CountItemAndCheckExpired())
        {
            mbResumePending = 1;
            slice.AdaptStepSize();
            return 2;
        }
    }
    slice.AdaptStepSize();
    // No goal was reached, but the caller may accept a route to the nearest node that was. The
    // return value is 1 as for an arrival, while mAssignedTrips stays 0 and mResultCell is not
    // updated.
    if ((mFlags & kVYRPathClosestOnFailure) && mSearchKind == 3 && mpStepsOut)
    {
        // On equal distance the first in the order of the 3079 buckets wins, each bucket's
        // nodes newest first.
        cVYRTrafficPathNode* best = nullptr;
        Float32 bestDistance = 0.0f;
        for (Uint32 i = 0; i < mNodeCount; ++i)
        {
            cVYRTrafficPathNode* node = &mPages[i / kPageNodes][i % kPageNodes];
            const Float32 d = _FinderRectDistance(mDestinationRect, node->x, node->z);
            // Nodes are visited in order of creation, so the <= on the bucket lets a newer node of
            // the same bucket replace an older one.
            if (!best || d < bestDistance || (d == bestDistance && node->bucket <= best->bucket))
            {
                best = node;
                bestDistance = d;
            }
        }
        if (best)
        {
            mpResult = best;
            _Finish();
            return 1;
        }
    }
    return 0;
}

bool cVYRTrafficPathFinder::_CanArrive(const cVYRTrafficPathNode* node) const
{
    const Uint8 t = node->travelType;
    if (!mpOwner->mTravelTypeCanArrive[t])
        return false;
    // Beyond the edge there is no network entry to check, so the travel type alone decides.
    if (!IsInCity(node->x, node->z))
        return true;
    const sVYRTrafficCellNode* cell =
        mpOwner->FindCellClassEntry(kVYRTravelTypeClass[t], node->x, node->z);
    // A cell without an entry of the type's own class, such as one crossed on a lot, does not
    // forbid arriving.
    return !cell || _FinderArrivalType(cell->networkType);
}

void cVYRTrafficPathFinder::_Relax(Sint32 x, Sint32 z, Uint8 side, Uint8 type, Float32 step,
                                   cVYRTrafficPathNode* parent, bool beyond, Float32 limit)
{
    // A type that went over its limit too often is refused for the rest of the search, even for
    // offers that would be within it.
    if (type >= kVYRTravelTypeCount || (mExhaustedTypes & (1u << type)))
        return;
    // A cost that is no number or below 0 would break the open list's order.
    if (!(step >= 0.0f))
        return;
    // The parent's entry side belongs to the key because _Expand judges turns by the last two
    // sides; merging such nodes would lose legal turns. Cell (5, 7) with type 1, side 2 and
    // previous side 1 gives 0x06010507. Coordinates take 8 bits each, so -1 is stored as 255.
    const Uint32 key = (beyond ? kBeyondKey : 0u) |
                       static_cast<Uint32>(parent->entrySide & 3) << 26 |
                       static_cast<Uint32>(side & 3) << 24 | static_cast<Uint32>(type) << 16 |
                       static_cast<Uint32>(x & 0xFF) << 8 | static_cast<Uint32>(z & 0xFF);
    // Stepping straight back into the state before the parent only makes a longer route to the
    // same place.
    if (parent->parent && parent->parent->key == key)
        return;
    const Float32 g = parent->g + step;
    if (!(mFlags & kVYRPathIgnoreLimits) && g > limit)
    {
        // The 65th offer over the limit closes the type, which keeps a hopeless search from trying
        // out the whole network.
        if (++mOverLimitCount[type] > 64)
            mExhaustedTypes |= static_cast<Uint16>(1u << type);
        return;
    }
    // A node beyond the edge is keyed by the cell it left from but placed one step outside it.
    const Sint32 nx = beyond ? x + kFinderStepX[side & 3] : x;
    const Sint32 nz = beyond ? z + kFinderStepZ[side & 3] : z;
    cVYRTrafficPathNode* node = _FindOrAddNode(key, nx, nz);
    // A known node is changed only by a strictly cheaper way. Closed nodes are included: the
    // weighted estimate can exceed the real cost, so a node may be closed before its cheapest way
    // is found, and it is then opened again.
    if ((node->inOpen || node->inClosed) && !(g < node->g))
        return;
    node->parent = parent;
    node->g = g;
    node->inClosed = 0;
    node->entrySide = side;
    node->f = g + mHeuristicWeight * _Estimate(nx, nz);
    if (node->inOpen)
    {
        // The estimate depends on the place alone, so a lower g means a lower f and the entry can
        // only move up.
        mHeap[node->heapIndex].f = node->f;
        _MoveUp(node->heapIndex);
    }
    else
        _Push(node);
}

void cVYRTrafficPathFinder::_Expand(cVYRTrafficPathNode* node, Uint16 allowed)
{
    cVYRTrafficSimulator& owner = *mpOwner;
    const Sint32 x = node->x;
    const Sint32 z = node->z;
    const Uint8 t = node->travelType;
    const Uint8 c = kVYRTravelTypeClass[t];
    const sVYRTrafficCellRecord& record = owner.GetCellConnection(x, z);
    const auto& lotKeys = owner.mpLotKeyGrid->GetRows();
    // turnMask holds four bits for each entry side, one for each exit. For entry side 2 the shift
    // is 8.
    Uint8 exits = static_cast<Uint8>((record.turnMask[t] >> (4 * node->entrySide)) & 0xF);
    // These types may not turn back, not even over two cells. If the parent was entered by side 0
    // and this node by side 1, the exits 0 and 1 are both taken away, so the route cannot head off
    // again in the direction it came from.
    if (node->parent && (t == 3 || t == 5 || t == 7 || t == 8))
        exits &= static_cast<Uint8>(~((1u << node->parent->entrySide) | (1u << node->entrySide)));
    // The cost of stepping into cell (nx, nz) as type u; false when the cell takes no one.
    auto stepCost = [&](Sint32 nx, Sint32 nz, Uint8 u, Float32& cost)
    {
        const Uint8 uc = kVYRTravelTypeClass[u];
        // The callers have checked that the cell is in the city, as the grids are indexed
        // directly. A network entry of the type's class goes before a lot on the same cell.
        if (const sVYRTrafficCellNode* next = owner.FindCellClassEntry(uc, nx, nz))
        {
            cost = VYRTrafficMinutesPerCell(u, next->networkType);
            // The congestion factor is applied before the penalty is added, so the penalty counts
            // in full whatever the traffic. 0.5 minutes at a factor of 2 with a penalty of 1 give
            // 2, not 3.
            if (VYRTrafficTravelTypeEnabled(u))
                cost = VYRTrafficCongestionSpeed(owner.mpModeVolumeGrids[uc]->GetRows()[nx][nz] *
                                                 next->costFactor) *
                       cost;
            cost += next->damagePenalty;
            return true;
        }
        // Without a network of its own class the type can still cross a lot that has a traffic
        // record, at that lot's crossing cost.
        if (const Uint32 lotKey = lotKeys[nx][nz])
            if (const sVYRTrafficLotRecord* lot = owner.FindLotRecord(lotKey))
            {
                cost = lot->crossingCost;
                return true;
            }
        return false;
    };
    for (Uint8 d = 0; d < 4; ++d)
    {
        if (!(exits & (1u << d)))
            continue;
        const Sint32 nx = x + kFinderStepX[d];
        const Sint32 nz = z + kFinderStepZ[d];
        // Leaving by side d means entering the neighbour by the opposite side: out by 2, in by 0.
        const Uint8 s = static_cast<Uint8>((d + 2) & 3);
        const bool nInside = IsInCity(nx, nz);
        Float32 step = 0.0f;
        if (nInside)
        {
            // Class 1 is also bound by rules over three sides: where the previous cell was
            // entered, where this one was, and where it is left. The first node of a route has no
            // previous side and is exempt. A refusal stops only going on as the same type; a
            // switch in this direction is still tried below.
            const bool carBlocked =
                c == 1 && node->parent &&
                !(record.carEntry[node->entrySide] & (1u << (node->parent->entrySide + 4 * d)));
            if (!carBlocked && stepCost(nx, nz, t, step))
                _Relax(nx, nz, s, t, step, node, false, mCostLimit[t]);
        }
        else
            _Relax(x, z, d, t, node->f - node->g, node, true, mCostLimit[t]);
        // Four bits for each exit name the type the traveller changes to there; a value outside
        // the range of types means no change. The change takes effect in the next cell, with the
        // new type's cost and limit.
        const Uint8 t2 = static_cast<Uint8>((record.typeSwitch[t] >> (4 * d)) & 0xF);
        if (t2 >= kVYRTravelTypeCount || !(allowed & (1u << t2)))
            continue;
        if (!nInside)
            _Relax(x, z, d, t2, node->f - node->g, node, true, mCostLimit[t2]);
        else if (stepCost(nx, nz, t2, step))
            _Relax(nx, nz, s, t2, step, node, false, mCostLimit[t2]);
    }
    // A tunnel leads directly to its other end at the link's own time for the type. The entry side
    // is kept, so the far end is left as if it had been entered in the same direction.
    if (record.flags & kVYRTrafficCellTunnel)
        if (const sVYRTunnelLink* link = owner.FindTunnelLink(VYRTrafficCellKey(x, z)))
            if (link->travelTypeMask & (1u << t))
                _Relax(link->otherX, link->otherZ, node->entrySide, t, link->travelTime[t], node,
                       false, mCostLimit[t]);
    // On such a cell type 6 becomes 0 and each other type becomes 6, at no cost and without
    // moving. The new node is offered on all four sides, because someone who changes here is free
    // to go on in any direction.
    if (owner.mTransitStrikeState != 1 && (record.flags & 0x01) &&
        (record.turnMask[t] >> (4 * node->entrySide)) != 0)
    {
        const Uint8 other = t == 6 ? 0 : 6;
        if (allowed & (1u << other))
            for (Uint8 e = 0; e < 4; ++e)
                _Relax(x, z, e, other, 0.0f, node, false, mCostLimit[other]);
    }
    // A ferry terminal's entry sails to the exits of the terminals it has routes to, and
    // across the city's edge to the water connections it lands at.
    if (!(mFlags & kVYRPathNoFerries) && (record.flags & kVYRTrafficCellFerryEntry))
        if (const auto found = owner.mFerryTerminalsByEntry.find(VYRTrafficCellKey(x, z));
            found != owner.mFerryTerminalsByEntry.end() &&
            (found->second->travelTypeMask & (1u << t)))
        {
            const sVYRFerryTerminal& terminal = *found->second;
            for (const sVYRFerryTerminalRoute& route : terminal.terminalRoutes)
                if (IsInCity(route.targetExitX, route.targetExitZ))
                    _Relax(route.targetExitX, route.targetExitZ, 0, t, route.cost, node, false,
                           mCostLimit[t]);
            for (const sVYRFerryLandingRoute& landing : terminal.landingRoutes)
            {
                // The connection lies beyond the edge, and the coordinate that is out of range
                // tells by which side the landing cell is left.
                const Uint8 side = landing.connX < 0                 ? 0
                                   : landing.connZ < 0               ? 1
                                   : landing.connX > owner.mMaxCellX ? 2
                                                                     : 3;
                _Relax(landing.landingX, landing.landingZ, side, t, landing.cost, node, true,
                       mCostLimit[t]);
            }
        }
    // On the way back the traveller may take up the car again at the cell where _Finish noted it
    // was left, going in the stored direction. Type 1 is offered here even if the allowed types
    // leave it out, and the limit is that of the current type.
    if ((mFlags & kVYRPathKeepParking) && x == mParkingX && z == mParkingZ)
    {
        const Uint8 d = mParkingDirection & 3;
        const Sint32 px = x + kFinderStepX[d];
        const Sint32 pz = z + kFinderStepZ[d];
        if (IsInCity(px, pz))
            _Relax(px, pz, static_cast<Uint8>((d + 2) & 3), 1, 0.0f, node, false, mCostLimit[t]);
        else
            _Relax(x, z, d, 1, 0.0f, node, true, mCostLimit[t]);
    }
}

bool cVYRTrafficPathFinder::_SeedStart()
{
    cVYRTrafficSimulator& owner = *mpOwner;
    const Sint32 cellsX = static_cast<Sint32>(mCellsX);
    const Sint32 cellsZ = static_cast<Sint32>(mCellsZ);
    // One bit for each side by which a first cell may count as entered. From inside all four are
    // open; from beyond the edge it is only the side facing the origin, so x < 0 leaves bit 0, the
    // -x side.
    Uint8 edges = 0xF;
    const bool insideOrigin = IsInCity(mOriginRect[0], mOriginRect[1]);
    if (!insideOrigin)
        edges = mOriginRect[0] < 0         ? 0x1
                : mOriginRect[0] >= cellsX ? 0x4
                : mOriginRect[1] < 0       ? 0x2
                                           : 0x8;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // Only a start from a lot is held to the networks that can be entered from one; other origins
    // may begin on any.
    const bool fromLot =
        insideOrigin && lots && lots->GetLot(mOriginRect[0], mOriginRect[1], false);
    const Float32* starts = mpStartCostTable ? mpStartCostTable : owner.mTravelTypeFactorA;
    const Uint16 startTypes = mStartTypes & mAllowedTypes;
    bool placed = false;
    // Each round looks at the whole enlarged rectangle again, and cells seeded before are passed
    // over because their nodes are already open.
    for (Uint32 r = 1; r <= owner.mStartRadius; ++r)
    {
        const Sint32 rx0 = std::max(mOriginRect[0] - static_cast<Sint32>(r), 0);
        const Sint32 rz0 = std::max(mOriginRect[1] - static_cast<Sint32>(r), 0);
        const Sint32 rx1 = std::min(mOriginRect[2] + static_cast<Sint32>(r), cellsX - 1);
        const Sint32 rz1 = std::min(mOriginRect[3] + static_cast<Sint32>(r), cellsZ - 1);
        for (Sint32 z = rz0; z <= rz1; ++z)
            for (Sint32 x = rx0; x <= rx1; ++x)
            {
                // Only cells straight out from the origin's sides count, not those off its
                // corners. For an origin from (10, 10) to (11, 11), (9, 10) is taken and (9, 9) is
                // not.
                const bool inColumns = x >= mOriginRect[0] && x <= mOriginRect[2];
                const bool inRows = z >= mOriginRect[1] && z <= mOriginRect[3];
                if (!inColumns && !inRows)
                    continue;
                const sVYRTrafficCellRecord& record = owner.GetCellConnection(x, z);
                for (const sVYRTrafficCellNode* cell = owner.mCellClassEntries[x][z]; cell;
                     cell = cell->next)
                {
                    if (fromLot && !_FinderLotEnterable(cell->networkType))
                        continue;
                    for (Uint8 t = 0; t < kVYRTravelTypeCount; ++t)
                    {
                        if (!(startTypes & (1u << t)) ||
                            kVYRTravelTypeClass[t] != cell->networkClass)
                            continue;
                        // A start cost that is no number or below 0 cannot be ordered.
                        if (!(starts[t] >= 0.0f))
                            continue;
                        for (Uint8 e = 0; e < 4; ++e)
                        {
                            // A side from which the type has no exit would give a node that leads
                            // nowhere.
                            if (!(edges & (1u << e)) || !((record.turnMask[t] >> (4 * e)) & 0xF))
                                continue;
                            // Bit 28 marks a start, so it is not merged with a node that a route
                            // reaches on its way through the same cell. Cell (5, 7) with type 0
                            // and side 2 gives 0x12000507.
                            const Uint32 key = ((static_cast<Uint32>(e | 0x10) << 8 | t) << 8 |
                                                static_cast<Uint32>(x))
                                                   << 8 |
                                               static_cast<Uint32>(z);
                            cVYRTrafficPathNode* node = _FindOrAddNode(key, x, z);
                            if (node->inOpen)
                                continue;
                            // No parent marks the beginning of a route: _Chain ends here, and the
                            // turn rules that need a previous side are skipped.
                            node->parent = nullptr;
                            node->entrySide = e;
                            node->g = starts[t];
                            node->f = node->g + mHeuristicWeight * _Estimate(x, z);
                            _Push(node);
                            placed = true;
                        }
                    }
                }
            }
    }
    if (placed || insideOrigin)
        return placed;
    // Beyond the edge the border connections there give the starts.
    Sint32 bx = 0;
    Sint32 bz = 0;
    // A negative result means there is no border to start from.
    if (owner.ClampToBorder(mOriginRect[0], mOriginRect[1], bx, bz) < 0)
        return false;
    const sVYRBorderRecord& border = owner.GetBorderRecord(mOriginRect[0], mOriginRect[1]);
    for (Uint8 t = 0; t < kVYRTravelTypeCount; ++t)
    {
        // A connection serves a type when it carries the bit for the type's class or the one that
        // serves all.
        const Uint16 serving =
            kVYRClassBorderTypeMask[kVYRTravelTypeClass[t]] | kVYRBorderServesAll;
        const Float32 g = starts[t] + border.borderTripTime;
        if (!(startTypes & (1u << t)) || !(border.borderTypeMask & serving) || !(g >= 0.0f))
            continue;
        // The same start bit as above, bit 28, with entry side 0. The mask brings -1 to 255 so
        // that it cannot spill into the bits of the other fields.
        const Uint32 key =
            ((static_cast<Uint32>(t) | 0x1000) << 8 | static_cast<Uint32>(mOriginRect[0] & 0xFF))
                << 8 |
            static_cast<Uint32>(mOriginRect[1] & 0xFF);
        cVYRTrafficPathNode* node = _FindOrAddNode(key, mOriginRect[0], mOriginRect[1]);
        if (node->inOpen)
            continue;
        node->parent = nullptr;
        node->entrySide = 0;
        node->g = g;
        node->f = g + mHeuristicWeight * _Estimate(mOriginRect[0], mOriginRect[1]);
        _Push(node);
        placed = true;
    }
    return placed;
}

// Destinations.

bool cVYRTrafficPathFinder::_PrepareLotDestination()
{
    // Chooses the nearest cell that wants one of the trip's categories. It only gives the estimate
    // something to aim at: _IsGoal accepts other suitable lots met earlier. False means the search
    // is not worth starting.
    cVYRTrafficSimulator& owner = *mpOwner;
    bool any = false;
    for (Uint32 k = 0; k < 4; ++k)
        if ((mCategories & (1u << k)) && owner.mCapacityLotCounts[k] > 0)
            any = true;
    if (!any)
        return false;
    const Sint32 cellsX = static_cast<Sint32>(mCellsX);
    const Sint32 cellsZ = static_cast<Sint32>(mCellsZ);
    // A trip that comes in over one edge may not end beyond that same edge, so the whole strip
    // along it is shut out, corners included. For x < 0 this is column -1 from z = -1 to cellsZ.
    if (mOriginRect[0] < 0)
        mExcludedRect[0] = mExcludedRect[2] = -1, mExcludedRect[1] = -1, mExcludedRect[3] = cellsZ;
    else if (mOriginRect[0] >= cellsX)
        mExcludedRect[0] = mExcludedRect[2] = cellsX, mExcludedRect[1] = -1,
        mExcludedRect[3] = cellsZ;
    else if (mOriginRect[1] < 0)
        mExcludedRect[1] = mExcludedRect[3] = -1, mExcludedRect[0] = -1, mExcludedRect[2] = cellsX;
    else if (mOriginRect[1] >= cellsZ)
        mExcludedRect[1] = mExcludedRect[3] = cellsZ, mExcludedRect[0] = -1,
        mExcludedRect[2] = cellsX;
    // The flags have a border of one cell all round, hence the 1 added to each index. The low four
    // bits stand for the four categories.
    auto wanted = [&](Sint32 x, Sint32 z)
    {
        return (owner.mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)] &
                mCategories & 0xF) != 0 &&
               !_FinderInRect(mExcludedRect, x, z);
    };
    Sint32 ring[4] = {mOriginRect[0], mOriginRect[1], mOriginRect[2], mOriginRect[3]};
    for (;;)
    {
        // The ring may reach one cell beyond the edges, where the border connections are. Once it
        // no longer grows, the whole map has been looked at.
        const Sint32 grown[4] = {std::max(ring[0] - 1, -1), std::max(ring[1] - 1, -1),
                                 std::min(ring[2] + 1, cellsX), std::min(ring[3] + 1, cellsZ)};
        if (std::equal(std::begin(grown), std::end(grown), std::begin(ring)))
            return false;
        std::copy(std::begin(grown), std::end(grown), std::begin(ring));
        bool found = false;
        Sint32 bestX = 0;
        Sint32 bestZ = 0;
        Sint32 bestDistance = 0;
        for (Sint32 z = ring[1]; z <= ring[3]; ++z)
            for (Sint32 x = ring[0]; x <= ring[2]; ++x)
            {
                // Only the ring's outline is new.
                if (x != ring[0] && x != ring[2] && z != ring[1] && z != ring[3])
                    continue;
                if (!wanted(x, z))
                    continue;
                const Sint32 dx = x < mOriginRect[0]   ? mOriginRect[0] - x
                                  : x > mOriginRect[2] ? x - mOriginRect[2]
                                                       : 0;
                const Sint32 dz = z < mOriginRect[1]   ? mOriginRect[1] - z
                                  : z > mOriginRect[3] ? z - mOriginRect[3]
                                                       : 0;
                // The first ring with a match decides, and the distance only chooses within it. A
                // corner of ring 3, at distance 6, is taken before a cell straight out in ring 4,
                // at distance 4. On a tie the cell scanned first stays.
                if (!found || dx + dz < bestDistance)
                {
                    found = true;
                    bestX = x;
                    bestZ = z;
                    bestDistance = dx + dz;
                }
            }
        if (!found)
            continue;
        if (!IsInCity(bestX, bestZ))
        {
            SetDestination(bestX, bestZ, bestX, bestZ);
            return true;
        }
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        cIVYRLot* lot = lots ? lots->GetLot(bestX, bestZ, false) : nullptr;
        if (!lot)
            return false;
        // The whole lot becomes the destination, so the estimate is 0 along its full width and not
        // only at the cell that was found.
        lot->GetCellRect(mDestinationRect[0], mDestinationRect[1], mDestinationRect[2],
                         mDestinationRect[3]);
        return true;
    }
}

bool cVYRTrafficPathFinder::_TakeCapacity(const cIKWPropertyHolder* holder, Uint32 kind, Sint32 x,
                                          Sint32 z)
{
    // A missing holder counts as no capacity. Because capacity <= used is turned away first, the
    // unsigned subtraction cannot wrap. With 50 places, 45 used and 12 trips, 5 are assigned, and
    // the caller has to see to the other 7.
    const Uint32 capacity = holder ? mpOwner->GetLotCapacity(holder, kind) : 0;
    const Uint32 used = holder ? mpOwner->GetLotCapacityUsed(holder, kind) : 0;
    if (capacity <= used)
        return false;
    mAssignedTrips = std::min(capacity - used, mTripCount);
    mChosenCategory = kind;
    // The cell reached, so that the trip's destination names the lot's cell.
    mResultCell[0] = static_cast<Uint32>(x);
    mResultCell[1] = static_cast<Uint32>(z);
    return true;
}

bool cVYRTrafficPathFinder::_TryLot(Sint32 x, Sint32 z)
{
    cVYRTrafficSimulator& owner = *mpOwner;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    if (!lot)
        return false;
    cIKWPropertyHolder* holder = lot->GetPropertyHolder();
    // A copy, so clearing bits on the lot's cells below does not affect the categories still to be
    // tried.
    const Uint8 present = owner.mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)];
    for (Uint32 k = 0; k < 4; ++k)
    {
        if (!(mCategories & present & (1u << k)))
            continue;
        if (_TakeCapacity(holder, k, x, z))
            return true;
        // The lot is full for this category. The bit is removed from all its cells so that neither
        // this search nor a later one asks again, and the count goes down so that
        // _PrepareLotDestination can give up early once no lot is left.
        Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
        lot->GetCellRect(x0, z0, x1, z1);
        for (Sint32 cx = std::max(x0, 0); cx <= std::min(x1, static_cast<Sint32>(mCellsX) - 1);
             ++cx)
            for (Sint32 cz = std::max(z0, 0); cz <= std::min(z1, static_cast<Sint32>(mCellsZ) - 1);
                 ++cz)
                owner.mCellFlags[static_cast<size_t>(cx + 1)][static_cast<size_t>(cz + 1)] &=
                    static_cast<Uint8>(~(1u << k));
        if (owner.mCapacityLotCounts[k] > 0)
            --owner.mCapacityLotCounts[k];
    }
    return false;
}

bool cVYRTrafficPathFinder::_TryBorder(Sint32 x, Sint32 z)
{
    cVYRTrafficSimulator& owner = *mpOwner;
    // The flags reach just one cell beyond each edge; anything farther out would index past them.
    if (x < -1 || z < -1 || x > static_cast<Sint32>(mCellsX) || z > static_cast<Sint32>(mCellsZ))
        return false;
    // A reference, so a connection found full loses its category bit for later searches too.
    Uint8& present = owner.mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)];
    cIKWPropertyHolder* holder = owner.GetBorderHolder(-1, x, z);
    for (Uint32 k = 0; k < 4; ++k)
    {
        if (!(mCategories & present & (1u << k)))
            continue;
        if (_TakeCapacity(holder, k, x, z))
            return true;
        present &= static_cast<Uint8>(~(1u << k));
    }
    return false;
}

bool cVYRTrafficPathFinder::_IsGoal(cVYRTrafficPathNode* node, bool canArrive)
{
    const Sint32 x = node->x;
    const Sint32 z = node->z;
    const bool inside = IsInCity(x, z);
    switch (mSearchKind)
    {
        case 0:
            // Leaving the city is a goal only away from the origin and from the strip that
            // _PrepareLotDestination shut out.
            if (!inside)
                return !_FinderInRect(mOriginRect, x, z) && !_FinderInRect(mExcludedRect, x, z) &&
                       _TryBorder(x, z);
            if (!canArrive)
                return false;
            for (Uint8 d = 0; d < 4; ++d)
            {
                const Sint32 nx = x + kFinderStepX[d];
                const Sint32 nz = z + kFinderStepZ[d];
                // The route ends on the cell next to the lot. The cheap flag test comes before
                // _TryLot, which looks up the lot and has lasting effects: it assigns trips or
                // marks a full lot.
                if (IsInCity(nx, nz) && !_FinderInRect(mOriginRect, nx, nz) &&
                    (mpOwner->mCellFlags[static_cast<size_t>(nx + 1)][static_cast<size_t>(nz + 1)] &
                     mCategories & 0xF) &&
                    _TryLot(nx, nz))
                    return true;
            }
            return false;
        case 2:
            // Comes with a destination filter, which nothing hands a path finder yet.
            return false;
        case 3:
            if (!canArrive && inside)
                return false;
            // -1 stands for the node's own cell, followed by its four neighbours, so a route may
            // end beside the destination. All trips are assigned here, as no capacity is involved.
            for (Sint32 d = -1; d < 4; ++d)
            {
                const Sint32 nx = d < 0 ? x : x + kFinderStepX[d];
                const Sint32 nz = d < 0 ? z : z + kFinderStepZ[d];
                if (_FinderInRect(mDestinationRect, nx, nz))
                {
                    mResultCell[0] = static_cast<Uint32>(nx);
                    mResultCell[1] = static_cast<Uint32>(nz);
                    mAssignedTrips = mTripCount;
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

// The found route.

void cVYRTrafficPathFinder::_Chain(std::vector<const cVYRTrafficPathNode*>& chain) const
{
    chain.clear();
    for (const cVYRTrafficPathNode* node = mpResult; node; node = node->parent)
        chain.push_back(node);
    // The parents lead from the end to the start, so the order is turned round for callers that
    // need the way as travelled.
    std::reverse(chain.begin(), chain.end());
}

void cVYRTrafficPathFinder::_Finish()
{
    std::vector<const cVYRTrafficPathNode*> chain;
    _Chain(chain);
    // The start cost is taken off again: a route that began at 2 and ended at 14.5 costs 12.5.
    // From here on mCost no longer holds the allowance, so it has to be set again before another
    // search.
    mCost = std::max(0.0f, mpResult->g - chain.front()->g);
    // The first change away from type 1 is where the car is left. The noted cell is the first one
    // travelled without it, and the direction points back to the car's last cell, which is what
    // _Expand needs for the return.
    for (size_t i = 1; i < chain.size(); ++i)
        if (chain[i]->travelType != 1 && chain[i - 1]->travelType == 1)
        {
            mParkingX = chain[i]->x;
            mParkingZ = chain[i]->z;
            mParkingDirection =
                DirectionBetween(chain[i]->x, chain[i]->z, chain[i - 1]->x, chain[i - 1]->z);
            break;
        }
    // The travel time beyond the border is part of the trip's cost, except when a search of kind 0
    // ended with category 3.
    if ((mSearchKind == 0 || mSearchKind == 3) && !(mSearchKind == 0 && mChosenCategory == 3) &&
        !IsInCity(mpResult->x, mpResult->z))
    {
        Sint32 bx = 0;
        Sint32 bz = 0;
        if (mpOwner->ClampToBorder(mpResult->x, mpResult->z, bx, bz) >= 0)
            mCost += mpOwner->GetBorderRecord(mpResult->x, mpResult->z).borderTripTime;
    }
    // Steps are appended without clearing the vector, and coordinates are cut to 8 bits, so -1
    // becomes 255.
    if (mpStepsOut)
        for (const cVYRTrafficPathNode* node : chain)
            mpStepsOut->push_back(
                {static_cast<Uint8>(node->x), static_cast<Uint8>(node->z), node->travelType});
}

void cVYRTrafficPathFinder::BuildPathRecord(std::vector<Uint8>& record, Uint32& typesUsed)
{
    record.clear();
    typesUsed = 0;
    if (!mpResult)
        return;
    std::vector<const cVYRTrafficPathNode*> chain;
    _Chain(chain);
    cVYRPathRecordWriter writer(record);
    const cVYRTrafficPathNode* previous = nullptr;
    for (const cVYRTrafficPathNode* node : chain)
    {
        // The flag is raised for a node that follows one beyond the edge or one on a ferry entry
        // cell. The cell's flag decides, whether or not the route took a ferry there.
        const bool flag = previous && (!IsInCity(previous->x, previous->z) ||
                                       (mpOwner->GetCellConnection(previous->x, previous->z).flags &
                                        kVYRTrafficCellFerryEntry));
        writer.Add(node->x, node->z, node->travelType, flag);
        // One bit for each type on the route: types 0 and 3 together give 9.
        typesUsed |= 1u << node->travelType;
        previous = node;
    }
    writer.Close();
}

bool cVYRTrafficPathFinder::IsRouteStillValid()
{
    // Walks back from the end and compares each step with the cells as they are now. Without a
    // result there is nothing to object to and the answer is true.
    for (const cVYRTrafficPathNode* later = mpResult; later && later->parent; later = later->parent)
    {
        const cVYRTrafficPathNode* node = later->parent;
        // A change of type on the spot crosses no side, and cells beyond the edge have no
        // connections to compare.
        if ((node->x == later->x && node->z == later->z) || !IsInCity(node->x, node->z) ||
            !IsInCity(later->x, later->z))
            continue;
        const sVYRTrafficCellRecord& record = mpOwner->GetCellConnection(node->x, node->z);
        // The two ends of a tunnel need not be neighbours, so a direction between them would mean
        // nothing.
        if ((record.flags & kVYRTrafficCellTunnel) &&
            (mpOwner->GetCellConnection(later->x, later->z).flags & kVYRTrafficCellTunnel))
            continue;
        const Uint8 direction = DirectionBetween(node->x, node->z, later->x, later->z);
        const Uint8 t = node->travelType;
        if (later->travelType != t)
        {
            // 0xF is the entry for no change of type, so the switch the route used at this side is
            // gone.
            if (((record.typeSwitch[t] >> (4 * direction)) & 0xF) == 0xF)
                return false;
        }
        else if (!(record.turnMask[t] & (1u << (node->entrySide + 4 * direction))))
            return false;
    }
    return true;
}

void cVYRTrafficPathFinder::ApplyTripsToTraffic(Uint32 kind)
{
    if (!mpResult || !mpOwner)
        return;
    cVYRTrafficSimulator& owner = *mpOwner;
    std::vector<const cVYRTrafficPathNode*> chain;
    _Chain(chain);
    const bool reduced = _FinderCarTripsReduced();
    // Kind 2 counts for both ways, so loads and volumes are doubled and each turn is entered a
    // second time in reverse.
    const Uint32 times = kind == 2 ? 2 : 1;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const cVYRTrafficPathNode* node = chain[i];
        if (!IsInCity(node->x, node->z))
            continue;
        const Uint8 t = node->travelType;
        Uint32 n = mAssignedTrips;
        // Rounding up keeps small groups from vanishing: 7 trips become 6 and a single trip stays
        // 1. Only the cells travelled as type 1 are reduced.
        if (t == 1 && reduced)
            n = static_cast<Uint32>(std::ceil(static_cast<Float64>(n) * 0.8));
        const cVYRTrafficPathNode* next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
        const cVYRTrafficPathNode* previous = i > 0 ? chain[i - 1] : nullptr;
        // Where travellers change type on a lot's cell, the lot takes the load of those passing
        // through it.
        if (next && next->travelType != t)
            if (const Uint32 key = owner.mpLotKeyGrid->GetRows()[node->x][node->z])
                if (sVYRTrafficLotRecord* lot = owner.FindLotRecordForUpdate(key))
                    lot->load += static_cast<Float32>(n * times);
        if (owner.mTravelTypeLoadsNetwork[t])
        {
            // stepCost reads the same grid for congestion, so trips applied here make these cells
            // dearer for later searches.
            Float32& volume =
                owner.mpModeVolumeGrids[kVYRTravelTypeClass[t]]->GetRows()[node->x][node->z];
            volume += static_cast<Float32>(n * times);
        }
        // The first and last cells have no turn, since one of the two sides is missing. Both
        // directions are taken from this cell towards its neighbours.
        if (previous && next)
        {
            const Uint8 from = DirectionBetween(node->x, node->z, previous->x, previous->z);
            const Uint8 to = DirectionBetween(node->x, node->z, next->x, next->z);
            owner.AddTurnCount(t, node->x, node->z, false, from, to, n);
            if (kind == 2)
                owner.AddTurnCount(t, node->x, node->z, true, to, from, n);
        }
        owner.mTotalStepWeight += static_cast<Float64>(n) * owner.mTravelTypeStepWeight[t];
    }
}
