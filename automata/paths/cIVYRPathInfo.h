#pragma once

#include "util/cIKWUnknown.h"

#include <map>
#include <vector>

// The interface id is kVYRPathInfoIID (networks/cIVYRNetworkOccupant.h).

constexpr Uint32 kVYRPathInfoResourceType = 0x296678f7;
constexpr Uint32 kVYRPathInfoFactoryCID = 0x496678fe;
// The groups of the pieces' own sets and of the override sets.
constexpr Uint32 kVYRPathInfoGroup = 0x69668828;
constexpr Uint32 kVYRPathInfoOverrideGroup = 0xa966883f;

// Key kinds: a path, a stop point for the traffic side in force, one for the other side.
constexpr Uint32 kVYRPathKindPath = 0;
constexpr Uint32 kVYRPathKindStop = 1;
constexpr Uint32 kVYRPathKindOtherStop = 2;
// A side or number that stands for none in particular (any, in queries).
constexpr Uint8 kVYRPathAnySide = 255;
constexpr Uint8 kVYRPathAnyNumber = 255;
// Numbers the system picks for new paths stay at or below this.
constexpr Uint32 kVYRPathHighestFreeNumber = 26;

constexpr Uint32 VYRMakePathKey(Uint32 kind, Uint32 type, Uint32 entry, Uint32 exit, Uint32 number)
{
    return (kind & 0xf) << 28 | (type & 0xf) << 24 | (number & 0xff) << 16 | (entry & 0xff) << 8 |
           (exit & 0xff);
}
constexpr Uint32 VYRPathKeyKind(Uint32 key) { return key >> 28; }
constexpr Uint32 VYRPathKeyType(Uint32 key) { return (key >> 24) & 0xf; }
constexpr Uint8 VYRPathKeyNumber(Uint32 key) { return Uint8(key >> 16); }
constexpr Uint8 VYRPathKeyEntry(Uint32 key) { return Uint8(key >> 8); }
constexpr Uint8 VYRPathKeyExit(Uint32 key) { return Uint8(key); }

// The type (without the kind), the sides and the number of a key.
void VYRDecodePathKey(Uint32 key, Uint32* type, Uint8* entry, Uint8* exit, Uint8* number);

struct cVYRPathPoint
{
    Float32 x = 0, y = 0, z = 0;
};

// Record flags: bit 0 comes from the file; bit 1 marks an end point off its side.
constexpr Uint8 kVYRPathFlagFile = 0x01;
constexpr Uint8 kVYRPathFlagEndpointOff = 0x02;

struct cVYRPathRecord
{
    std::vector<cVYRPathPoint> points;
    Float32 length = 0;
    Uint8 flags = 0;
};

// Sets the record's length to the sum of the 3D distances between its points.
void VYRComputePathLength(cVYRPathRecord& record);

// Ordered by key, so that every walk over a set meets the records in the same order.
using tVYRPathMap = std::map<Uint32, cVYRPathRecord>;
using tVYRPathKeyList = std::vector<Uint32>;

class cIVYRPathInfo;
class cPXMersenneTwister;

// What a set asks of the network piece it is placed on.
class cIVYRPathOwner
{
public:
    virtual Uint32 GetRotation() const = 0;
    virtual bool IsFlipped() const = 0;
    // The world position of the piece's cell centre.
    virtual void GetPosition(Float32 (&position)[3]) const = 0;
    virtual Float32 GetHeightAt(Float32 x, Float32 z) const = 0;
    // May change a piece-frame point before it is placed.
    virtual void AdjustPathPoint(cVYRPathPoint& point) const = 0;
    // The world x and z of the centre of the piece's cell.
    virtual void GetCellCentre(Float32& x, Float32& z) const = 0;
    // The inclusive cell rectangle x0, z0, x1, z1.
    virtual void GetCellRect(Sint32 (&rect)[4]) const = 0;
    virtual Uint8 GetRoadSides(Uint32 networkType) const = 0;
    virtual Uint8 GetOneWaySides(Uint32 networkType) const = 0;
    // Two bits per side: entering or leaving blocked.
    virtual Uint8 GetOneWayFlags() const = 0;
    virtual void AddPathConnection(Uint32 type, Uint8 entry, Uint8 exit) = 0;
    // Null while the piece has none; no reference added.
    virtual cIVYRPathInfo* GetWorldPathInfo() = 0;

protected:
    ~cIVYRPathOwner() = default;
};

// The path set of one network piece: polylines that traffic follows and points where it stops,
// keyed by kind, transport type, number and the sides they enter and leave by.
class cIVYRPathInfo : public cIKWUnknown
{
public:
    virtual const cVYRPathRecord* FindPath(Uint32 key, Float32* length) const = 0;
    virtual const cVYRPathRecord* FindPathByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                                  Uint8 number, Float32* length) const = 0;
    virtual const cVYRPathRecord* FindNearestPath(Uint32 type, Uint8 entry, Uint8 exit,
                                                  const cVYRPathPoint& point, Uint32* key,
                                                  Float32* length) const = 0;
    virtual tVYRPathKeyList GetPathsStartingNear(Uint32 type, const cVYRPathPoint& point,
                                                 Uint8 entry, Uint8 exit,
                                                 Float32 maximum) const = 0;
    virtual tVYRPathKeyList GetPathsEndingNear(Uint32 type, const cVYRPathPoint& point,
                                               Uint8 entry, Uint8 exit, Float32 maximum) const = 0;
    virtual const cVYRPathRecord* PickRandomPath(Uint32 type, Uint8 entry, Uint8 exit,
                                                 cPXMersenneTwister& random,
                                                 Float32* length) const = 0;
    virtual const cVYRPathRecord* PickRandomPathMatching(Uint32 type, Uint8 entry, Uint8 exit,
                                                         cPXMersenneTwister& random, Uint32* key,
                                                         Float32* length) const = 0;
    virtual Float32 GetPathLength(Uint32 key) const = 0;
    virtual Float32 GetPathLengthByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                         Uint8 number) const = 0;
    virtual Uint32 CountPaths(Uint32 type, Uint8 entry, Uint8 exit) const = 0;
    virtual bool HasStopPoints(Uint32 type) const = 0;
    virtual Uint32 GetPathsByEntry(Uint32 type, Uint8 entry, tVYRPathKeyList& list) const = 0;
    virtual Uint32 GetPathsByExit(Uint32 type, Uint8 exit, tVYRPathKeyList& list) const = 0;
    virtual bool Is3D() const = 0;
    virtual void Set3D(bool is3D) = 0;
    virtual bool FindNextVertex(const std::vector<cVYRPathPoint>& points,
                                const cVYRPathPoint& position, cVYRPathPoint& out,
                                Sint32& vertex) const = 0;
    virtual Sint32 ProjectOntoPath(cVYRPathPoint& position,
                                   const std::vector<cVYRPathPoint>* points) const = 0;
    virtual Sint32 ProjectOntoNearestPath(cVYRPathPoint& position, Uint32 type,
                                          Uint32* key) const = 0;
    virtual bool FindFarthestMidpoint(Uint32 type, const cVYRPathPoint& point, cVYRPathPoint& out,
                                      Uint32* key) const = 0;
    virtual bool GetPathMidpoint(const std::vector<cVYRPathPoint>& points,
                                 cVYRPathPoint& out) const = 0;
    virtual bool GetRandomPointOnPath(Uint32 key, cVYRPathPoint& out) const = 0;
    // Each of these hands back a new set holding one reference.
    virtual cIVYRPathInfo* Clone() const = 0;
    virtual cIVYRPathInfo* CreatePlaced(cIVYRPathOwner& owner) const = 0;
    virtual void ApplyOneWayRules(cIVYRPathOwner& owner) = 0;
    virtual void ReportConnections(cIVYRPathOwner& owner) const = 0;
    virtual void Translate(Float32 dx, Float32 dy, Float32 dz) = 0;
    virtual cIVYRPathInfo* CreateClipped(Float32 dx, Float32 dy, Float32 dz,
                                         const Float32 (&rect)[4]) const = 0;
    // Callers may change points and lengths in place.
    virtual tVYRPathMap& GetPathMap() = 0;
    virtual Uint32 CopyPathsToType(Uint8 number, Uint32 fromType, Uint32 toType,
                                   bool reverse) = 0;
    virtual void ConnectToNeighbour(cIVYRPathOwner& owner, cIVYRPathOwner& neighbour) = 0;
    virtual Uint32 CountStopPoints(Uint32 key) const = 0;
    virtual Uint32 CountStopPointsByParts(Uint32 type, Uint8 entry, Uint8 exit,
                                          Uint8 number) const = 0;
    virtual bool GetStopPoint(cVYRPathPoint& out, Uint32 key) const = 0;
    virtual bool GetStopPointByParts(cVYRPathPoint& out, Uint32 type, Uint8 entry, Uint8 exit,
                                     Uint8 number) const = 0;
    virtual Uint32 FindMiddlePath(Uint32 type, Uint8 entry, Uint8 exit) const = 0;
    virtual bool GetFlaggedPaths(Uint32 type, Uint8 entry, tVYRPathKeyList& list) const = 0;
    virtual bool FindCrossing(Uint32 key, const cVYRPathPoint& point,
                              const cVYRPathPoint& direction, Float32 minimumCosine,
                              cVYRPathPoint& out, Uint32* outKey, Sint32* segment) const = 0;
    virtual bool ValidateEndpoints(cIVYRPathOwner& owner) = 0;
};
