/*
 * Supplies the path tests with hand-made path sets and a configurable piece to place them on. A
 * test makes a set, adds records by packed key, sets the owner's public fields and passes it to
 * the path code, which reads them through the interface; reported connections collect in the owner
 * for the test to count.
 */
#pragma once

// Hand-built path sets and a network piece stand-in for the path tests.

#include "automata/paths/cVYRPathInfo.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <tuple>
#include <vector>

inline cKWRefPtr<cVYRPathInfo> MakePathSet(bool is3D = false)
{
    cKWRefPtr<cVYRPathInfo> info = new cVYRPathInfo;
    info->Set3D(is3D);
    return info;
}

// A path with its length summed from the points.
inline cVYRPathRecord& AddTestPath(cVYRPathInfo& info, Uint32 key,
                                   std::initializer_list<cVYRPathPoint> points, Uint8 flags = 0)
{
    cVYRPathRecord* record = info.AddPath(key);
    EXPECT_NE(record, nullptr) << std::hex << key;
    // A non-void function cannot use ASSERT to stop, so a failed add reports the error and still
    // returns a valid reference. The object is shared between calls and belongs to no set.
    static cVYRPathRecord spare;
    if (!record)
        return spare;
    record->points = points;
    record->flags = flags;
    // Must come after the points are assigned, as the length is worked out from them.
    VYRComputePathLength(*record);
    return *record;
}

inline Uint32 PathKey(Uint32 type, Uint8 entry, Uint8 exit, Uint8 number = 0)
{
    return VYRMakePathKey(kVYRPathKindPath, type, entry, exit, number);
}

// A piece at a cell whose surface is given by a function.
class cPathTestOwner : public cIVYRPathOwner
{
public:
    Uint32 GetRotation() const override { return rotation; }
    bool IsFlipped() const override { return flipped; }
    void GetPosition(Float32 (&position)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            position[i] = centre[i];
    }
    Float32 GetHeightAt(Float32 x, Float32 z) const override
    {
        // An empty std::function would throw when called, so no function means level ground at 0.
        return height ? height(x, z) : 0.0f;
    }
    void AdjustPathPoint(cVYRPathPoint&) const override {}
    void GetCellCentre(Float32& x, Float32& z) const override
    {
        x = centre[0];
        z = centre[2];
    }
    void GetCellRect(Sint32 (&rect)[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            rect[i] = cells[i];
    }
    // Road sides are answered for type 0 and one-way sides for type 10; other types get no sides.
    Uint8 GetRoadSides(Uint32 type) const override { return type == 0 ? roadSides : 0; }
    Uint8 GetOneWaySides(Uint32 type) const override { return type == 10 ? oneWaySides : 0; }
    Uint8 GetOneWayFlags() const override { return oneWayFlags; }
    void AddPathConnection(Uint32 type, Uint8 entry, Uint8 exit) override
    {
        connections.emplace_back(type, entry, exit);
    }
    cIVYRPathInfo* GetWorldPathInfo() override { return world; }

    Uint32 rotation = 0;
    bool flipped = false;
    Float32 centre[3] = {0, 0, 0};
    // Cell rectangle as x min, z min, x max, z max.
    Sint32 cells[4] = {0, 0, 0, 0};
    std::function<Float32(Float32, Float32)> height;
    Uint8 roadSides = 0x0f;
    Uint8 oneWaySides = 0;
    Uint8 oneWayFlags = 0;
    // Not owned: the test keeps the set alive. Null means the piece has no paths in the world.
    cIVYRPathInfo* world = nullptr;
    std::vector<std::tuple<Uint32, Uint8, Uint8>> connections;
};
