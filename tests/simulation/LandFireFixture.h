#pragma once

// The land value and flammability test city: the civic test city with an occupant manager,
// zones set cell by cell, a terrain of wet vertices and block heights, stand-ins for the weather,
// the plumbing, the tutorial and the fire disaster, and a clock that stands still, so that no
// time slice runs out unless a test lets the clock move.

#include "tests/advisors/TutorialSystemDefaults.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "effects/cIVYRDisasterLayer.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/flammability/cVYRFlammabilitySimulator.h"
#include "simulation/landvalue/cVYRLandValueSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "tests/city/OccupantFixture.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/effects/FireDisasterManagerDefaults.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/PowerFixture.h"
#include "tests/simulation/WeatherSimulatorDefaults.h"
#include "tests/util/FakeClock.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

constexpr cKWPersistResourceKey kTestLandValueTuningKey{0x6534284a, 0xe7e2c2db, 0xe7e2c8d8};
constexpr cKWPersistResourceKey kTestFlammabilityTuningKey{0x6534284a, 0xe7e2c2db, 0xa8f41ee3};

// Dry unless a vertex is listed wet; each 32 m block stands at its own height or the altitude.
class cLandTerrain : public cFakeTerrain
{
public:
    bool IsVertexDry(Uint32 x, Uint32 z) const override
    {
        asked.emplace(x, z);
        return wet.count({x, z}) == 0;
    }
    Float32 GetAltitude(Float32 x, Float32 z) const override
    {
        const auto it = blocks.find({static_cast<Sint32>(std::floor(x / 32.0f)),
                                     static_cast<Sint32>(std::floor(z / 32.0f))});
        return it == blocks.end() ? altitude : it->second;
    }
    Float32 GetMinAltitude() const override { return lowest; }
    Float32 GetMaxAltitude() const override { return highest; }
    // Every vertex of the 32 m blocks under water.
    void Flood(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
    {
        for (Sint32 x = 2 * x1; x <= 2 * x2 + 2; ++x)
            for (Sint32 z = 2 * z1; z <= 2 * z2 + 2; ++z)
                wet.emplace(static_cast<Uint32>(x), static_cast<Uint32>(z));
    }

    std::map<std::pair<Sint32, Sint32>, Float32> blocks;
    Float32 lowest = 0.0f;
    Float32 highest = 1000.0f;
    mutable std::set<std::pair<Uint32, Uint32>> asked;
};

class cFireWeather : public cStandIn<cWeatherSimulatorDefaults>
{
public:
    Sint32 GetSeason() const override { return season; }
    Sint32 GetMoistureLevelAt(Float32, Float32) const override { return 0; }
    Sint32 season = 0;
};

// Water reaches every cell but the dry ones.
class cFirePlumbing : public cPlumbingStandIn
{
public:
    bool HasWater(Sint32 x, Sint32 z) const override { return dry.count({x, z}) == 0; }
    std::set<std::pair<Sint32, Sint32>> dry;
};

class cFireTutorial : public cStandIn<cTutorialSystemDefaults>
{
public:
    bool IsTutorialRunning() const override { return running; }
    bool OnItemMenuShown(cIKWUnknown*) override { return true; }
    bool running = false;
};

// The fire kind's manager, noting the fires it is asked to start.
class cFireStarter final : public cDisasterManagerDefaults, public cFireDisasterManagerDefaults
{
public:
    struct sStart
    {
        Sint32 x;
        Sint32 z;
        Uint32 randomFire;
        bool operator==(const sStart&) const = default;
    };
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRFireDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRFireDisasterManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    bool StartFireAtBuilding(cIVYROccupant*) override { return false; }
    bool StartFireInCell(Sint32 x, Sint32 z, Uint32 randomFire, Uint32, Uint32) override
    {
        started.push_back({x, z, randomFire});
        return true;
    }
    void ForwardToInstance(Uint32 value) override { forwarded.push_back(value); }

    Uint32 refs = 0;
    std::vector<sStart> started;
    std::vector<Uint32> forwarded;
};

class cFireDisasters : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        if (kind != kVYRDisasterKindFire)
            return nullptr;
        fire.AddRef();
        return &fire;
    }
    cFireStarter fire;
};

// The lots, one of which the lot manager hands out as its random developed lot.
class cFireLots : public cCivicLots
{
public:
    cIVYRLot* GetRandomLot() override { return randomLot; }
    // The ground, but a levelled lot's surface on the cells given one.
    Float32 GetAltitude(Float32 x, Float32 z, bool* onLot) const override
    {
        const auto found =
            levelled.find({static_cast<Sint32>(x / 16), static_cast<Sint32>(z / 16)});
        *onLot = found != levelled.end();
        if (*onLot)
            return found->second;
        const auto* ground = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        return ground ? ground->GetAltitude(x, z) : 0.0f;
    }
    cIVYRLot* randomLot = nullptr;
    std::map<std::pair<Sint32, Sint32>, Float32> levelled;
};

class cLandFireTest : public cCivicTest
{
protected:
    static constexpr Sint64 kNoFlammability = std::numeric_limits<Sint64>::min();

    void SetUp() override
    {
        cCivicTest::SetUp();
        occupants = NewOccupantManager(64);
        buildings.lotDeveloper = &slopes;
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants.get();
        s[kVYRSubsystemLotManager] = &lots;
        s[kVYRSubsystemZoneManager] = &zones;
        s[kVYRSubsystemTerrain] = &terrain;
        s[kVYRSubsystemWeatherSimulator] = &weather;
        s[kVYRSubsystemPlumbingSimulator] = &plumbing;
        s[kVYRSubsystemTutorialSystem] = &tutorial;
        s[kVYRSubsystemDisasterLayer] = &disasters;
        CacheCitySubsystems();
        // Ticks never pass unless a test steps the clock; a millisecond is a billion of them.
        VYRSetZurCyclesPerMillisecond(1e9f);
        for (Sint32 stage = 0; stage < cVYRLandValueSimulator::kStageIdle; ++stage)
            cVYRLandValueSimulator::GetStageTuning(stage) = {};
        for (Uint32 type : {kMessageTypeLandValueMapChanged, kMessageTypeFlammabilityCycleComplete})
            messages->AddTarget(&posts, type);
    }
    void TearDown() override
    {
        if (landValue)
            landValue->Shutdown();
        landValue.Reset();
        if (flammability)
            flammability->Shutdown();
        flammability.Reset();
        for (const auto& held : placed)
            occupants->RemoveOccupant(held, true, 0);
        placed.clear();
        lots.lots.clear();
        lots.of.clear();
        messages->ProcessQueue(1000000);
        for (Uint32 type : {kMessageTypeLandValueMapChanged, kMessageTypeFlammabilityCycleComplete})
            messages->RemoveTarget(&posts, type);
        occupants->Shutdown();
        occupants.Reset();
        VYRSetZurCyclesPerMillisecond(1.0f);
        cCivicTest::TearDown();
    }

    // The tuning exemplars, made on first use, for the next simulator.
    cIKWPropertyHolder* LandTuning()
    {
        if (!landTuning)
            landTuning = Exemplar(kTestLandValueTuningKey, 0);
        return landTuning;
    }
    cIKWPropertyHolder* FireTuning()
    {
        if (!fireTuning)
            fireTuning = Exemplar(kTestFlammabilityTuningKey, 0);
        return fireTuning;
    }
    // The simulators over what was packed, initialised.
    cVYRLandValueSimulator& LandValue()
    {
        Pack();
        landValue = new cVYRLandValueSimulator();
        city->subsystems[kVYRSubsystemLandValueSimulator] = landValue.get();
        CacheCitySubsystems();
        landValue->Init();
        return *landValue;
    }
    cVYRFlammabilitySimulator& Flammability()
    {
        Pack();
        flammability = new cVYRFlammabilitySimulator();
        city->subsystems[kVYRSubsystemFlammabilitySimulator] = flammability.get();
        CacheCitySubsystems();
        flammability->Init();
        return *flammability;
    }

    // The posts of the type since the last call of Taken; the budget's recorder keeps them.
    size_t Taken(Uint32 type)
    {
        messages->ProcessQueue(1000000);
        const size_t count = posts.Count(type);
        std::erase_if(posts.posted, [type](const auto& post) { return post.type == type; });
        return count;
    }
    static bool Send(cIKWMessageTarget& target, Uint32 type, Uint32 word3 = 0,
                     cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(3, word3);
        if (object)
            message->SetObject(2, object);
        return target.DoMessage(message);
    }
    // Zones the city cells.
    void Zone(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
    {
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
                zones.zoned.insert({x, z});
    }

    // A building over the cells, on a lot of its own of the condition, with the flammability
    // property unless the value is kNoFlammability; filed in the city and delivered.
    cVYRBuildingOccupant& Building(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Sint64 value,
                                   Uint8 condition = 0)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x1), static_cast<Uint8>(z1),
                                           static_cast<Uint8>(x2 - x1 + 1),
                                           static_cast<Uint8>(z2 - z1 + 1), 0));
        lot->SetBuildingTypeId(0x5000 + static_cast<Uint32>(placed.size()));
        lots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        const Float32 minimum[3] = {16.0f * x1, 0.0f, 16.0f * z1};
        const Float32 maximum[3] = {16.0f * (x2 + 1), 10.0f, 16.0f * (z2 + 1)};
        building->SetBoundingBox(minimum, maximum);
        building->SetBuildingKey(lot->GetBuildingTypeId(false));
        cIVYROccupant* occupant = building.get();
        lots.of[occupant] = lot.get();
        if (condition)
            lot->SetCondition(condition);
        Place(*occupant, value);
        return *building;
    }
    // A plant or a prop over one cell.
    cTestOccupant& Thing(Uint32 type, Sint32 x, Sint32 z, Sint64 value)
    {
        cKWRefPtr<cTestOccupant> thing(
            new cTestOccupant(16.0f * x, 16.0f * z, 16.0f * x + 16.0f, 16.0f * z + 16.0f));
        thing->SetType(type);
        Place(*thing, value);
        return *thing;
    }
    void Place(cIVYROccupant& occupant, Sint64 value)
    {
        if (value != kNoFlammability)
            SetPropertySint64(occupant.GetPropertyHolder(),
                              cVYRFlammabilitySimulator::kFlammabilityProperty, value);
        EXPECT_TRUE(occupant.Init());
        EXPECT_TRUE(occupants->InsertOccupant(&occupant, 0));
        placed.emplace_back(&occupant);
        messages->ProcessQueue(1000000);
    }
    void Remove(cIVYROccupant& occupant)
    {
        occupants->RemoveOccupant(&occupant, false, 0);
        std::erase_if(placed, [&](const auto& held) { return held.get() == &occupant; });
        messages->ProcessQueue(1000000);
    }

    cFakeClock clock;
    cKWRefPtr<cVYROccupantManager> occupants;
    cFireLots lots;
    cPowerZones zones;
    cLandTerrain terrain;
    cFakeLotDeveloper slopes;
    cFireWeather weather;
    cFirePlumbing plumbing;
    cFireTutorial tutorial;
    cFireDisasters disasters;
    cIKWPropertyHolder* landTuning = nullptr;
    cIKWPropertyHolder* fireTuning = nullptr;
    std::vector<cKWRefPtr<cIVYROccupant>> placed;
    cKWRefPtr<cVYRLandValueSimulator> landValue;
    cKWRefPtr<cVYRFlammabilitySimulator> flammability;
};
