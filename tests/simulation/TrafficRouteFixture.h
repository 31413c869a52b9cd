#pragma once

// The traffic simulator's routing city: road pieces laid straight into the travel graph, one
// minute a cell by car and ten on foot, and a path finder set for a trip between cells.

#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "tests/simulation/TrafficFixture.h"
#include "tests/util/FakeClock.h"
#include "util/cKWVariant.h"

#include <initializer_list>
#include <vector>

// 16 m cells at this speed take one minute.
constexpr Float32 kRouteCarSpeed = 0.96f;

class cTrafficRouteTest : public cTrafficTest
{
protected:
    void SetUp() override
    {
        cTrafficTest::SetUp();
        // The clock counts nanoseconds.
        cyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        VYRSetZurCyclesPerMillisecond(1e6f);
    }
    void TearDown() override
    {
        VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond);
        cTrafficTest::TearDown();
    }

    // Time stands still unless a test moves it, so no slice runs out by itself.
    cFakeClock clock;
    Float32 cyclesPerMillisecond = 1.0f;

    // Tunables every routing test starts from: cars at one minute a cell, no congestion.
    void RouteTunables(bool congestion = false)
    {
        SetPropertyFloat32Array(Tunables(), 0x491332e7 + 0, std::vector<Float32>(13, 0.096f));
        for (Uint32 t = 1; t < 9; ++t)
            SetPropertyFloat32Array(Tunables(), 0x491332e7 + t,
                                    std::vector<Float32>(13, kRouteCarSpeed));
        SetTrafficFlags(Tunables(), 0xa92356bf,
                        {false, congestion, false, false, false, false, false, false, false});
        // Speeds fall to a quarter at a volume of 100.
        SetPropertyFloat32Array(Tunables(), 0xa92356b9, {0.0f, 1.0f, 100.0f, 0.25f});
        SetPropertyFloat32(Tunables(), 0x4a678060, 0.0f);
    }
    // A road piece at the cell whose car and walking turns join the listed edges, every pair
    // both ways (a lone edge is a dead end that turns around).
    void Road(Sint32 x, Sint32 z, std::initializer_list<Uint32> edges, Uint32 types = 0x1)
    {
        sVYRPieceTraversal piece;
        piece.flags = types;
        for (Uint32 from : edges)
            for (Uint32 to : edges)
                if (from != to)
                    for (Uint32 c : {0u, 1u})
                        piece.turns[c] |= static_cast<Uint16>(1u << (4 * from + to));
        if (edges.size() == 1)
            for (Uint32 c : {0u, 1u})
                piece.turnArounds[c] = static_cast<Uint8>(1u << *edges.begin());
        traffic->AddPieceConnections(x, z, piece);
    }
    // A straight road along x from x0 to x1 at z.
    void RoadAlongX(Sint32 x0, Sint32 x1, Sint32 z)
    {
        for (Sint32 x = x0; x <= x1; ++x)
            Road(x, z, {0, 2});
    }
    struct sRouteStep
    {
        Sint32 x;
        Sint32 z;
        Uint8 code;
        bool ferry = false;
    };
    static std::vector<Uint8> Record(std::initializer_list<sRouteStep> steps)
    {
        std::vector<Uint8> record;
        cVYRPathRecordWriter writer(record);
        for (const sRouteStep& step : steps)
            writer.Add(step.x, step.z, step.code, step.ferry);
        writer.Close();
        return record;
    }
    // The first path finder set for a car trip of kind 3 between the cells, limits off.
    cVYRTrafficPathFinder& CarSearch(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
    {
        cVYRTrafficPathFinder& finder = *traffic->GetPathFinder(0);
        finder.ClearAllFlags();
        finder.SetFlags(kVYRPathIgnoreLimits);
        finder.ClearTravelTypes();
        finder.AllowTravelTypes(0x2, true);
        finder.SetSearchKind(3);
        finder.SetOrigin(x0, z0, x0, z0);
        finder.SetDestination(x1, z1, x1, z1);
        finder.SetTripCount(10);
        finder.SetTimeBudget(0);
        finder.CancelResume();
        return finder;
    }
};
