#pragma once

#include "simulation/traffic/cIVYRTrafficPathFinder.h"

#include <memory>
#include <vector>

class cIKWPropertyHolder;
class cVYRTrafficSimulator;
class cVYRZurTimeSlice;

// A search state: a cell entered from a side with a travel type.
struct cVYRTrafficPathNode
{
    cVYRTrafficPathNode* parent;
    Uint32 key;
    Float32 g;
    Float32 f;
    Uint8 inOpen;
    Uint8 inClosed;
    Uint8 entrySide;
    Uint8 travelType;
    Sint16 x;
    Sint16 z;
    Uint32 bucket;
    Uint32 heapIndex;
    // Where the node table files it.
    Uint32 slot;
};

// The traffic simulator's best-first search over (cell, entry side, travel type) states with
// costs in minutes. A search may stop when its time budget runs out and go on at the next call.
class cVYRTrafficPathFinder final : public cIVYRTrafficPathFinder
{
public:
    static constexpr Uint32 kBucketCount = 3079;
    static constexpr Uint32 kPageNodes = 4096;
    static constexpr Uint32 kBeyondKey = 0x80000000u;
    static constexpr Uint32 kStartKey = 0x10000000u;

    cVYRTrafficPathFinder();
    ~cVYRTrafficPathFinder() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    void SetFlags(Uint32 mask) override { mFlags |= mask; }
    void ClearFlags(Uint32 mask) override { mFlags &= ~mask; }
    void ClearAllFlags() override { mFlags = 0; }
    void SetStepsOut(cVYRTrafficRouteSteps* steps) override { mpStepsOut = steps; }
    void SetSearchKind(Uint32 kind) override { mSearchKind = kind; }
    void AddCategories(Uint8 mask) override { mCategories |= mask; }
    void RemoveCategories(Uint8 mask) override { mCategories &= static_cast<Uint8>(~mask); }
    void ClearCategories() override { mCategories = 0; }
    void AllowTravelTypes(Uint16 mask, bool alsoAtStart) override;
    void DisallowTravelTypes(Uint16 mask) override;
    void ClearTravelTypes() override { mSearchTypes = mStartTypes = 0; }
    void SetStartCostTable(const Float32* table) override { mpStartCostTable = table; }
    void SetCost(Float32 allowance) override { mCost = allowance; }
    void SetTripCount(Uint32 count) override { mTripCount = count; }
    void SetOrigin(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override;
    void SetDestination(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override;
    void SetTimeBudget(Uint32 milliseconds) override { mTimeBudget = milliseconds; }
    void CancelResume() override { mbResumePending = 0; }
    Uint32 FindPath() override;
    Uint32 GetAssignedTrips() const override { return mAssignedTrips; }
    Float32 GetCost() const override { return mCost; }
    Float32 GetScaledCost() const override;
    void GetResultCell(Uint32& x, Uint32& z) const override;
    Uint32 GetResultTravelType() const override;
    void ApplyTripsToTraffic(Uint32 kind) override;
    bool IsRouteStillValid() override;
    void Reset() override;
    void BuildPathRecord(std::vector<Uint8>& record, Uint32& typesUsed) override;

    // What the routing stages and tests read and set beyond the table.
    void SetOwner(cVYRTrafficSimulator* owner) { mpOwner = owner; }
    const Sint32 (&GetOrigin() const)[4] { return mOriginRect; }
    const Sint32 (&GetDestination() const)[4] { return mDestinationRect; }
    Uint16 GetSearchTypes() const { return mSearchTypes; }
    void SetStartTypes(Uint16 types) { mStartTypes = types; }
    const Float32* GetStartCostTable() const { return mpStartCostTable; }
    Uint32 GetTripCount() const { return mTripCount; }
    Uint32 GetChosenCategory() const { return mChosenCategory; }
    void GetParkingCell(Sint16& x, Sint16& z, Uint8& direction) const;
    void SetParkingCell(Sint16 x, Sint16 z, Uint8 direction);
    const cVYRTrafficPathNode* GetResult() const { return mpResult; }
    bool IsResumePending() const { return mbResumePending != 0; }
    Uint32 GetFlags() const { return mFlags; }
    Uint32 GetSearchKind() const { return mSearchKind; }

    static Uint8 DirectionBetween(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    bool IsInCity(Sint32 x, Sint32 z) const
    {
        return static_cast<Uint32>(x) < mCellsX && static_cast<Uint32>(z) < mCellsZ;
    }

private:
    cVYRTrafficPathNode* _FindOrAddNode(Uint32 key, Sint32 x, Sint32 z);
    void _Push(cVYRTrafficPathNode* node);
    cVYRTrafficPathNode* _Pop();
    void _MoveUp(Uint32 index);
    Float32 _Estimate(Sint32 x, Sint32 z) const;
    void _BuildDistances();
    bool _SeedStart();
    bool _PrepareLotDestination();
    void _Relax(Sint32 x, Sint32 z, Uint8 side, Uint8 type, Float32 step,
                cVYRTrafficPathNode* parent, bool beyond, Float32 limit);
    void _Expand(cVYRTrafficPathNode* node, Uint16 allowed);
    bool _IsGoal(cVYRTrafficPathNode* node, bool canArrive);
    bool _TakeCapacity(const cIKWPropertyHolder* holder, Uint32 kind, Sint32 x, Sint32 z);
    bool _TryLot(Sint32 x, Sint32 z);
    bool _TryBorder(Sint32 x, Sint32 z);
    bool _CanArrive(const cVYRTrafficPathNode* node) const;
    void _Finish();
    // The start-to-goal chain of the result.
    void _Chain(std::vector<const cVYRTrafficPathNode*>& chain) const;

    Uint8 mbInitialised = 0;
    Uint32 mRefCount = 0;
    cVYRTrafficSimulator* mpOwner = nullptr;
    cVYRTrafficPathNode* mpResult = nullptr;
    Float32 mHeuristicWeight = 1.0f;
    Sint32 mOriginRect[4] = {};
    Sint32 mDestinationRect[4] = {};
    Sint32 mNearOriginRect[4] = {};
    Sint32 mExcludedRect[4] = {-2, -2, -2, -2};
    Uint32 mResultCell[2] = {};
    Float32 mCost = 0.0f;
    Uint16 mSearchTypes = 2;
    Uint16 mStartTypes = 2;
    Uint32 mTripCount = 0;
    Uint32 mAssignedTrips = 0;
    Uint32 mFlags = 0;
    cVYRTrafficRouteSteps* mpStepsOut = nullptr;
    Uint32 mSearchKind = 3;
    Uint8 mCategories = 0;
    Uint32 mChosenCategory = 0;
    const Float32* mpStartCostTable = nullptr;
    Float32 mCostLimit[9] = {};
    Uint32 mCellsX = 0;
    Uint32 mCellsZ = 0;
    Uint32 mTimeBudget = 0;
    Uint8 mbResumePending = 0;
    Uint32 mOverLimitCount[9] = {};
    Uint16 mExhaustedTypes = 0;
    Sint16 mParkingX = -2;
    Sint16 mParkingZ = -2;
    Uint8 mParkingDirection = 0;
    // Indexed from -1: entry i + 1 is cell i.
    std::vector<Sint32> mDistX;
    std::vector<Sint32> mDistZ;
    // The open list holds each node's f beside it, so that ordering it reads no node.
    struct sHeapEntry
    {
        Float32 f;
        cVYRTrafficPathNode* node;
    };
    std::vector<sHeapEntry> mHeap;
    Uint32 mHeapCount = 0;
    // Nodes are found through an open table, apart from the 3079 buckets they are filed under,
    // that holds each key beside its node's number and files the states of one cell and travel
    // type side by side, so a relax mostly reads one cache line. It grows to stay at most half
    // full; a reset empties only the slots in use.
    struct sNodeSlot
    {
        Uint32 key = 0;
        // The node's number + 1; 0 for an empty slot.
        Uint32 node = 0;
    };
    std::vector<sNodeSlot> mTable;
    Uint32 mTableBits = 0;
    Uint32 mNodeCount = 0;
    Uint32 _TableSlot(Uint32 key) const;
    void _GrowTable();
    std::vector<std::unique_ptr<cVYRTrafficPathNode[]>> mPages;
    Uint32 mPage = 0;
    Uint32 mPageFill = 0;
    // The search's travel types while it runs.
    Uint16 mAllowedTypes = 0;
};
