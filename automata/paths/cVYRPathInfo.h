#pragma once

#include "automata/paths/cIVYRPathInfo.h"
#include "resdb/cKWPersistResourceBase.h"

#include <cstddef>

class cPXFixedSizePool;

// Object flags: the points carry their own heights; the set holds a stop point.
constexpr Uint8 kVYRPathInfoFlag3D = 0x01;
constexpr Uint8 kVYRPathInfoFlagStops = 0x02;

// Sets are many (one placed copy per network piece) and small, so they come from a pool.
cPXFixedSizePool& VYRGetPathInfoPool();

// Whether traffic keeps to the right under the current language (true without one).
bool VYRIsRightHandTraffic();

class cVYRPathInfo final : public cIVYRPathInfo, public cKWPersistResourceBase
{
public:
    cVYRPathInfo() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    // The path face and the resource face; nothing else, not even the base id.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    const cVYRPathRecord* FindPath(Uint32 key, Float32* length) const override;
    const cVYRPathRecord* FindPathByParts(Uint32 type, Uint8 entry, Uint8 exit, Uint8 number,
                                          Float32* length) const override;
    const cVYRPathRecord* FindNearestPath(Uint32 type, Uint8 entry, Uint8 exit,
                                          const cVYRPathPoint& point, Uint32* key,
                                          Float32* length) const override;
    tVYRPathKeyList GetPathsStartingNear(Uint32 type, const cVYRPathPoint& point, Uint8 entry,
                                         Uint8 exit, Float32 maximum) const override;
    tVYRPathKeyList GetPathsEndingNear(Uint32 type, const cVYRPathPoint& point, Uint8 entry,
                                       Uint8 exit, Float32 maximum) const override;
    const cVYRPathRecord* PickRandomPath(Uint32 type, Uint8 entry, Uint8 exit,
                                         cPXMersenneTwister& random,
                                         Float32* length) const override;
    const cVYRPathRecord* PickRandomPathMatching(Uint32 type, Uint8 entry, Uint8 exit,
                                                 cPXMersenneTwister& random, Uint32* key,
                                                 Float32* length) const override;
    Float32 GetPathLength(Uint32 key) const override;
    Float32 GetPathLengthByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                 Uint8 number) const override;
    Uint32 CountPaths(Uint32 type, Uint8 entry, Uint8 exit) const override;
    bool HasStopPoints(Uint32 type) const override;
    Uint32 GetPathsByEntry(Uint32 type, Uint8 entry, tVYRPathKeyList& list) const override;
    Uint32 GetPathsByExit(Uint32 type, Uint8 exit, tVYRPathKeyList& list) const override;
    bool Is3D() const override { return (mFlags & kVYRPathInfoFlag3D) != 0; }
    void Set3D(bool is3D) override;
    bool FindNextVertex(const std::vector<cVYRPathPoint>& points, const cVYRPathPoint& position,
                        cVYRPathPoint& out, Sint32& vertex) const override;
    Sint32 ProjectOntoPath(cVYRPathPoint& position,
                           const std::vector<cVYRPathPoint>* points) const override;
    Sint32 ProjectOntoNearestPath(cVYRPathPoint& position, Uint32 type,
                                  Uint32* key) const override;
    bool FindFarthestMidpoint(Uint32 type, const cVYRPathPoint& point, cVYRPathPoint& out,
                              Uint32* key) const override;
    bool GetPathMidpoint(const std::vector<cVYRPathPoint>& points,
                         cVYRPathPoint& out) const override;
    bool GetRandomPointOnPath(Uint32 key, cVYRPathPoint& out) const override;
    cIVYRPathInfo* Clone() const override;
    cIVYRPathInfo* CreatePlaced(cIVYRPathOwner& owner) const override;
    void ApplyOneWayRules(cIVYRPathOwner& owner) override;
    void ReportConnections(cIVYRPathOwner& owner) const override;
    void Translate(Float32 dx, Float32 dy, Float32 dz) override;
    cIVYRPathInfo* CreateClipped(Float32 dx, Float32 dy, Float32 dz,
                                 const Float32 (&rect)[4]) const override;
    tVYRPathMap& GetPathMap() override { return mPaths; }
    Uint32 CopyPathsToType(Uint8 number, Uint32 fromType, Uint32 toType, bool reverse) override;
    void ConnectToNeighbour(cIVYRPathOwner& owner, cIVYRPathOwner& neighbour) override;
    Uint32 CountStopPoints(Uint32 key) const override;
    Uint32 CountStopPointsByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                  Uint8 number) const override;
    bool GetStopPoint(cVYRPathPoint& out, Uint32 key) const override;
    bool GetStopPointByParts(cVYRPathPoint& out, Uint32 type, Uint8 entry, Uint8 exit,
                             Uint8 number) const override;
    Uint32 FindMiddlePath(Uint32 type, Uint8 entry, Uint8 exit) const override;
    bool GetFlaggedPaths(Uint32 type, Uint8 entry, tVYRPathKeyList& list) const override;
    bool FindCrossing(Uint32 key, const cVYRPathPoint& point, const cVYRPathPoint& direction,
                      Float32 minimumCosine, cVYRPathPoint& out, Uint32* outKey,
                      Sint32* segment) const override;
    bool ValidateEndpoints(cIVYRPathOwner& owner) override;

    // Null, changing nothing, when the key is present.
    cVYRPathRecord* AddPath(Uint32 key);
    cVYRPathRecord* AddPathByParts(Uint32 type, Uint8 entry, Uint8 exit, Uint8 number);
    // False, changing nothing, when the key is present.
    bool AddStopPoint(const cVYRPathPoint& point, Uint32 key);
    bool AddStopPointByParts(const cVYRPathPoint& point, Uint32 type, Uint8 entry, Uint8 exit,
                             Uint8 number, bool otherSide);
    // Type 2 paths gain a twin running the other way.
    void AddReversedTwins();
    // The largest number field over all records; 0 for an empty set.
    Uint8 GetHighestPathNumber() const;
    // The free path key from the number on up to 26; the last key tried when none is free.
    Uint32 FindFreeKey(Uint32 type, Uint8 entry, Uint8 exit, Uint8 number) const;
    // Drops near-identical lanes that differ only in their number.
    void RemoveDuplicatePaths();
    Uint8 GetFlags() const { return mFlags; }
    const Uint8 (&GetStopTypes() const)[8] { return mStopTypes; }

private:
    ~cVYRPathInfo() override = default;

    // Paths of the type entering (or leaving) by exactly that side.
    Uint32 _ListPaths(Uint32 type, Uint8 side, bool byEntry, tVYRPathKeyList& list) const;
    // The distance under the 3D flag.
    Float32 _Distance(const cVYRPathPoint& a, const cVYRPathPoint& b) const;

    tVYRPathMap mPaths;
    Uint8 mFlags = 0;
    Uint8 mStopTypes[8] = {};
};

// Reads a "VYRPATHS" text into the set; false at the first fault, leaving what was read.
bool VYRReadPathInfoText(cVYRPathInfo& info, const char* text, std::size_t size,
                         bool rightHandTraffic);

// Where the segment from a (outside) towards b crosses the rectangle's edges named by the
// outcode; the side of that edge goes to side.
cVYRPathPoint VYRClipSegmentToRect(const Float32 (&rect)[4], Uint32 outcode,
                                   const cVYRPathPoint& a, const cVYRPathPoint& b, Uint8& side);
