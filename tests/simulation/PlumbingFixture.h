#pragma once

// The plumbing simulator's test city: the power simulator's test city (budget, occupant manager,
// lots, neighbours with deals and connections, pollution) with a terrain whose water cells the
// test lists, a water pollution grid, a disaster layer that records what it starts, and helpers
// that lay pipes, sources and consumers and run the cycle to its end. Its random draws come from
// a generator the fixture seeds.

#include "networks/underground/cVYRPipeOccupant.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "tests/simulation/PowerFixture.h"

#include <array>
#include <cstdlib>

using cPlumbing = cVYRPlumbingSimulator;

// Records every area the water view is told of.
class cPlumbingTerrain : public cFakeTerrain
{
public:
    void NotifyCellsChanged(bool heights, bool water, const KWPoint* lower, const KWPoint* upper,
                            Uint32 source) override
    {
        EXPECT_FALSE(heights || water || source) << "only the water view's area";
        changes.push_back({lower->x, lower->y, upper->x, upper->y});
    }
    std::vector<std::array<Sint32, 4>> changes;
};

class cPlumbingTest : public cPowerTest
{
protected:
    void SetUp() override
    {
        cPowerTest::SetUp();
        mCyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        // Every slice lasts: a walk finishes in one step unless a test says otherwise.
        VYRSetZurCyclesPerMillisecond(1e9f);
        pollution.grids[1] = new cVYRZurGrid<Sint16>();
        pollution.grids[1]->Init();
        pollution.grids[1]->SetCellSize(2);
        pollution.grids[1]->Fill(0);
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemTerrain] = &terrain;
        s[kVYRSubsystemDisasterLayer] = &disasters;
        CacheCitySubsystems();
        messages->AddTarget(&powerPosts, kVYRMessageWaterMapUpdated);
        std::srand(5);
        water = new cVYRPlumbingSimulator();
        water->Init();
        water->SeedRandom(11);
        SendWater(kVYRMessageConnectionsReady);
    }
    void TearDown() override
    {
        if (water)
            water->Shutdown();
        water.Reset();
        for (const auto& pipe : pipes)
            pipe->Shutdown();
        pipes.clear();
        messages->RemoveTarget(&powerPosts, kVYRMessageWaterMapUpdated);
        pollution.grids[1]->Shutdown();
        pollution.grids[1].Reset();
        VYRSetZurCyclesPerMillisecond(mCyclesPerMillisecond);
        cPowerTest::TearDown();
    }

    cIKWMessageTarget& WaterTarget() { return *static_cast<cIKWMessageTarget*>(water.get()); }
    bool SendWater(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0, Uint32 word3 = 0,
                   cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, word1);
        message->SetData(2, word2);
        message->SetData(3, word3);
        if (object)
            message->SetObject(2, object);
        return WaterTarget().DoMessage(message);
    }

    // A water source over the cells on a lot of its own, of the kind (2 needs no water).
    cVYRBuildingOccupant& Source(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 capacity,
                                 Uint8 kind = 2,
                                 const std::function<void(cIKWPropertyHolder*)>& prepare = {})
    {
        return Building(x1, z1, x2, z2, 0, 0,
                        [&](cIKWPropertyHolder* properties)
                        {
                            SetPropertyUint32(properties, cPlumbing::kCapacityProperty, capacity);
                            SetPropertyUint8(properties, cPlumbing::kSourceKindProperty, kind);
                            if (prepare)
                                prepare(properties);
                        });
    }
    cVYRBuildingOccupant& WaterUser(Sint32 x, Sint32 z, Uint32 consumption)
    {
        return Building(x, z, x, z, 0, 0,
                        [&](cIKWPropertyHolder* properties) {
                            SetPropertyUint32(properties, cPlumbing::kConsumptionProperty,
                                              consumption);
                        });
    }
    // A pipe over the cell connecting on the sides (bit 0 west, 1 north, 2 east, 3 south), told
    // to the simulator as inserted.
    cVYRPipeOccupant& Pipe(Sint32 x, Sint32 z, Uint32 sides, bool preview = false)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe(
            static_cast<cVYRPipeOccupant*>(static_cast<cIVYRNetworkOccupant*>(
                cVYRPipeOccupant::Create())));
        const Float32 x0 = 16.0f * x;
        const Float32 z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(pipe->InitWithCorners(corners));
        cIVYRNetworkOccupant& piece = *pipe;
        piece.SetFlags(1u << kVYRNetworkPipe);
        Uint32 word = 0;
        for (Uint32 side = 0; side < 4; ++side)
            if (sides & (1u << side))
                word |= 1u << (8 * side);
        piece.SetEdgeWord(kVYRNetworkPipe, word);
        if (preview)
            piece.SetFlags(kVYRNetworkFlagPreview);
        pipes.push_back(pipe);
        SendPipe(kVYRMessageInsertOccupant, *pipe);
        return *pipe;
    }
    void SendPipe(Uint32 type, cVYRPipeOccupant& pipe)
    {
        cIVYROccupant* occupant = pipe.AsOccupant();
        SendWater(type, 0, 0, occupant->GetOccupantType(), occupant);
    }
    // Pipes joined east to west over x1 .. x2 in row z.
    void PipeRow(Sint32 x1, Sint32 x2, Sint32 z)
    {
        for (Sint32 x = x1; x <= x2; ++x)
            Pipe(x, z, (x > x1 ? 1u : 0u) | (x < x2 ? 4u : 0u));
    }
    // Steps until the cycle that was requested is complete; the number of steps taken.
    int RunWater(int limit = 200)
    {
        int steps = 0;
        while (steps < limit)
        {
            water->RunCycleStep(cPlumbing::kDayBudget);
            ++steps;
            if (water->GetState() == cPlumbing::kStateIdle && !water->IsRestartRequested())
                break;
        }
        Deliver();
        return steps;
    }
    // A new cycle runs to its end.
    void Cycle()
    {
        SendWater(kVYRMessageZurNewMonth);
        RunWater();
    }
    Uint32 Delivered(cIVYROccupant& source)
    {
        Uint32 value = 0;
        GetPropertyUint32(source.GetPropertyHolder(), cPlumbing::kDeliveredProperty, value);
        return value;
    }
    Float32 Wear(cIVYROccupant& source)
    {
        Float32 value = 0.0f;
        GetPropertyFloat32(source.GetPropertyHolder(), cPlumbing::kWearProperty, value);
        return value;
    }

    cPlumbingTerrain terrain;
    cAuraDisasters disasters;
    cKWRefPtr<cVYRPlumbingSimulator> water;
    std::vector<cKWRefPtr<cVYRPipeOccupant>> pipes;

private:
    Float32 mCyclesPerMillisecond = 1.0f;
};
