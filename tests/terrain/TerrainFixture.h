/*
 * Sets up what a terrain needs to run in a test and catches its messages. SetUp registers the
 * servers and subscribes the recorder, StartTerrain builds the city and its subsystems, and
 * TearDown takes everything apart in the opposite order. What the terrain posts waits in the
 * message server until Drain delivers it to the recorder, where tests filter it by type.
 */
#pragma once

// A city of a given size with the real terrain and surface water in its subsystem cache, running
// message and command servers, and a target that records what the terrain posts.

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <vector>

// A copy of a message's type and four data words, so nothing refers to the message after its
// delivery.
struct sPosted
{
    Uint32 type;
    Uint32 data[4];
};

// The reference counts are constants because the recorder is a member of the fixture, which owns
// it.
class cPostRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        posted.push_back(
            {message->GetType(),
             {message->GetData1(), message->GetData2(), message->GetData3(), message->GetData4()}});
        return true;
    }
    // Returns copies in order of delivery, so a result stays valid after posted is cleared.
    std::vector<sPosted> Of(Uint32 type) const
    {
        std::vector<sPosted> out;
        for (const sPosted& entry : posted)
            if (entry.type == type)
                out.push_back(entry);
        return out;
    }
    std::vector<sPosted> posted;
};

class cTerrainTest : public ::testing::Test
{
protected:
    // Used both to subscribe and to unsubscribe. A type missing here never reaches the recorder,
    // and a check that none was posted would then pass without proving anything.
    static constexpr Uint32 kRecordedTypes[] = {
        kVYRMessageTerrainHeightsChanged,    kVYRMessageWaterHeightsChanged,
        kVYRMessageRedisplayTerrain,         kVYRMessageSeaLevelChanged,
        kVYRMessageWaterSurfaceStateChanged, kVYRMessageLongTerrainOperationBegin,
        kVYRMessageLongTerrainOperationEnd};

    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        for (Uint32 type : kRecordedTypes)
            messages->AddTarget(&recorder, type);
    }
    void TearDown() override
    {
        // The terrain goes first, while the servers it posts to are still running.
        StopTerrain();
        city.Reset();
        for (Uint32 type : kRecordedTypes)
            messages->RemoveTarget(&recorder, type);
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }

    // A city of cells x cells with the terrain and the water made, cached and initialised;
    // with ready the terrain has had its post-city-init and posts its notifications.
    void StartTerrain(Uint32 cells = 4, bool ready = true)
    {
        city = new cVYRCity();
        city->SetCitySize(cells * 16.0f, cells * 16.0f);
        // Both subsystems must be cached before Init, so that whatever looks them up finds them.
        MakeSubsystems();
        terrain->Init();
        if (ready)
            terrain->OnPostCityInit();
        // Delivers the messages of the start before dropping them. Clearing alone would leave them
        // queued, to turn up in the test's first Drain.
        Drain();
        recorder.posted.clear();
    }
    void MakeSubsystems()
    {
        terrain = new cTRNTerrain();
        water = new cTRNSurfaceWater();
        // The terrain implements several interfaces, so the cast selects the one whose address is
        // cached.
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] =
            static_cast<cITRNSurfaceWater*>(water.get());
    }
    // The null checks let a test call this itself before TearDown does, or never start a terrain.
    // The cache is cleared before the references are dropped, so no entry is left pointing at a
    // released object.
    void StopTerrain()
    {
        if (terrain)
            terrain->Shutdown();
        if (water)
            water->Shutdown();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] = nullptr;
        terrain.Reset();
        water.Reset();
    }
    void Drain() { messages->ProcessQueue(100000); }
    // Every vertex at the altitude, the water reset to the sea.
    void Flat(Float32 altitude)
    {
        terrain->SetRectAltitude(terrain->GetWholeRect(), altitude, false, 0);
        // Comes after the ground is set, because the depth is measured from it.
        water->ResetWater(terrain->GetWholeRect());
    }
    // Unlike Flat, this neither resets the water nor notifies; a test that needs either calls it
    // itself.
    void Height(Uint32 ix, Uint32 iz, Float32 altitude)
    {
        terrain->SetVertexAltitudeByIndex(terrain->GetVertexIndex(ix, iz), altitude);
    }
    // After a reset this is the sea level less the altitude, so it is negative on dry ground.
    Float32 Depth(Uint32 ix, Uint32 iz) const { return terrain->GetVertexWaterDepth(ix, iz); }

    // Declared first and therefore destroyed last, after the servers and subsystems below.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cPostRecorder recorder;
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cTRNTerrain> terrain;
    cKWRefPtr<cTRNSurfaceWater> water;
};
