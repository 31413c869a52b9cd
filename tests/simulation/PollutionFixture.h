#pragma once

// The pollution simulator's test city: the civic test city with the real budget, zone types set
// cell by cell, ordinance effects by id and index, neighbours with garbage deals, a power, traffic,
// residential, landfill and prop developer stand-in, a flat terrain and an effects manager that
// keeps what it makes; helpers that file buildings as sources and facilities and step the days.

#include "app/VYRAppMessages.h"
#include "city/VYRViewMessages.h"
#include "city/cVYRBuildingOccupant.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"
#include "tests/simulation/LandfillStandIn.h"
#include "tests/simulation/PowerFixture.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/simulation/PropDeveloperStandIn.h"
#include "tests/simulation/ResidentialFixture.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The pollution simulator reads the power simulator's tuning exemplar.
constexpr cKWPersistResourceKey kTestPollutionTuningKey = kTestPowerTuningKey;
constexpr Uint32 kTestPollutionDepartment = cVYRPollutionSimulator::kDepartmentID;
constexpr Uint32 kTestPollutionPurpose = cVYRPollutionSimulator::kBudgetPurpose;
constexpr Uint32 kTestGarbageImport = 0x4773ffe5;
constexpr Uint32 kTestGarbageExport = 0x4773ffe4;

// Tuning properties the tests set.
constexpr Uint32 kTestAirStep = 0x6a406201;
constexpr Uint32 kTestWaterStep = 0x8a40620b;
constexpr Uint32 kTestTrafficAirFactor = 0x69501944;
constexpr Uint32 kTestOverflowAllowance = 0x09135479;
constexpr Uint32 kTestGarbageCost = 0xaa1f8ab7;
constexpr Uint32 kTestFundingCurve = 0x6911e2df;
constexpr Uint32 kTestLandfillCurve = 0x8c19c3e9;
constexpr Uint32 kTestPropLevelCurve = 0x69a437f6;

// Zone types by city cell; every other cell is of the fallback type.
class cPollutionZones : public cAuraZones
{
public:
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        const auto it = types.find({x, z});
        return it == types.end() ? fallback : it->second;
    }
    void Set(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Sint32 type)
    {
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
                types[{x, z}] = type;
    }
    std::map<std::pair<Sint32, Sint32>, Sint32> types;
    Sint32 fallback = 1;
};

// Ordinance effects by id and index; the others as the budget's stand-in answers them.
class cPollutionOrdinances : public cFakeOrdinances
{
public:
    Float32 MultiplyOrdinanceProperty(Uint32 id, Uint32 index) override
    {
        const auto it = effects.find({id, index});
        return it == effects.end() ? cFakeOrdinances::MultiplyOrdinanceProperty(id, index)
                                   : it->second;
    }
    std::map<std::pair<Uint32, Uint32>, Float32> effects;
};

// Every occupant is powered but the ones listed.
class cPollutionPower : public cPowerStandIn
{
public:
    bool IsOccupantPowered(cIVYROccupant* occupant) const override
    {
        return unpowered.count(occupant) == 0;
    }
    std::set<cIVYROccupant*> unpowered;
};

// The traffic load of each city cell.
class cPollutionTraffic : public cAuraTraffic
{
public:
    using cAuraTraffic::GetTrafficGrid;
    const cIVYRZurGridUint8* GetTrafficGrid() const override { return load.get(); }
    cKWRefPtr<cVYRZurGrid<Uint8>> load;
};

class cPollutionResidents : public cAuraResidential
{
public:
    Sint32 GetPopulation() const override { return population; }
    Sint32 population = 0;
};

// The messages the pollution simulator posts.
constexpr Uint32 kTestPollutionPosts[] = {
    kVYRMessagePollutionRadiationChange, kVYRMessagePollutionAirChange,
    kVYRMessagePollutionWaterChange, kVYRMessagePollutionGarbageChange,
    kVYRMessageNeighborDealChanged};

class cPollutionTest : public cCivicTest
{
protected:
    void SetUp() override
    {
        cCivicTest::SetUp();
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemZoneManager] = &zones;
        s[kVYRSubsystemOrdinanceSimulator] = &effectsOfOrdinances;
        s[kVYRSubsystemNeighborsSimulator] = &neighbors;
        s[kVYRSubsystemPowerSimulator] = &power;
        s[kVYRSubsystemTrafficSimulator] = &traffic;
        s[kVYRSubsystemResidentialSimulator] = &residents;
        s[kVYRSubsystemLandfillDeveloper] = &landfill;
        s[kVYRSubsystemPropDeveloper] = &props;
        s[kVYRSubsystemEffectsManager] = &effects;
        s[kVYRSubsystemTerrain] = &terrain;
        CacheCitySubsystems();
        terrain.altitude = 10.0f;
        for (Uint32 type : kTestPollutionPosts)
            messages->AddTarget(&pollutionPosts, type);
        // The scan order draws from the C run-time's generator.
        std::srand(11);
    }
    void TearDown() override
    {
        for (cKWRefPtr<cVYRPollutionSimulator>* held : {&pollution, &second})
        {
            if (*held)
                (*held)->Shutdown();
            held->Reset();
        }
        for (const auto& building : buildings)
            static_cast<cIVYROccupant*>(building.get())->Shutdown();
        buildings.clear();
        for (Uint32 type : kTestPollutionPosts)
            messages->RemoveTarget(&pollutionPosts, type);
        cCivicTest::TearDown();
    }

    // The tuning exemplar for the next Pollution().
    cIKWPropertyHolder* PollutionTuning()
    {
        if (!pollutionTuning)
            pollutionTuning = Exemplar(kTestPollutionTuningKey, 0);
        return pollutionTuning;
    }
    // The budget and the simulator over the packed tuning, initialised; its posts forgotten.
    cVYRPollutionSimulator& Pollution()
    {
        PollutionTuning();
        Budget();
        pollution = new cVYRPollutionSimulator();
        city->subsystems[kVYRSubsystemPollutionSimulator] = pollution.get();
        CacheCitySubsystems();
        EXPECT_TRUE(pollution->Init());
        ForgetPosts();
        return *pollution;
    }
    // A tuning exemplar that replaces the packed one once the simulator reloads it.
    cIKWPropertyHolder* Retune()
    {
        retuned = Exemplar(kTestPollutionTuningKey, 0);
        return retuned;
    }
    // Packs what Retune set and tells the simulator.
    void Reload(cVYRPollutionSimulator& simulator)
    {
        Pack(true, "retuned" + std::to_string(++reloads) + ".dat");
        manager->PurgeResources();
        Tell(simulator, kVYRMessageTypeIngredChangesMade);
    }

    static bool Tell(cVYRPollutionSimulator& simulator, Uint32 type, const void* pointer2 = nullptr,
                     cIKWUnknown* object = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        if (pointer2)
            message->SetDataPointer(2, pointer2);
        if (object)
            message->SetObject(2, object);
        return static_cast<cIKWMessageTarget&>(simulator).DoMessage(message);
    }
    void Day(Uint32 days = 1)
    {
        for (Uint32 i = 0; i < days; ++i)
            Tell(*pollution, kVYRMessageZurNewDay);
    }
    void Month() { Tell(*pollution, kVYRMessageZurNewMonth); }
    // Days until a scan cycle ends; answers the days taken.
    Uint32 Cycle()
    {
        ForgetPosts();
        Uint32 days = 0;
        while (Posted(kVYRMessageNeighborDealChanged).empty() && days < 100)
        {
            Day();
            ++days;
        }
        return days;
    }

    // A building over the city cells x1..x2 by z1..z2 standing at their centre; prepare sets its
    // properties before it is filed.
    cVYRBuildingOccupant& Building(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                   const std::function<void(cIKWPropertyHolder*)>& prepare = {})
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        // The box stays inside the last cells, as a building stands inside its lot.
        const Float32 minimum[3] = {16.0f * x1, 0.0f, 16.0f * z1};
        const Float32 maximum[3] = {16.0f * (x2 + 1) - 1.0f, 10.0f, 16.0f * (z2 + 1) - 1.0f};
        building->SetBoundingBox(minimum, maximum);
        cIVYROccupant* occupant = building.get();
        EXPECT_TRUE(occupant->Init());
        if (prepare)
            prepare(occupant->GetPropertyHolder());
        buildings.push_back(building);
        return *building;
    }
    // A building emitting centre[k] at its position, edge[k] at the radius, by kind.
    cVYRBuildingOccupant& Source(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                 const std::vector<Sint32>& centre,
                                 const std::vector<Float32>& radius = {},
                                 const std::vector<Sint32>& edge = {})
    {
        return Building(
            x1, z1, x2, z2,
            [&](cIKWPropertyHolder* properties)
            {
                SetPropertySint32Array(properties, cVYRPollutionSimulator::kCentreEmissionProperty,
                                       centre);
                if (!radius.empty())
                    SetPropertyFloat32Array(
                        properties, cVYRPollutionSimulator::kEmissionRadiusProperty, radius);
                if (!edge.empty())
                    SetPropertySint32Array(properties,
                                           cVYRPollutionSimulator::kEdgeEmissionProperty, edge);
            });
    }
    // A facility of one cell with the capacity property.
    cVYRBuildingOccupant& Facility(Sint32 x, Sint32 z, Uint32 capacityProperty, Uint32 capacity,
                                   const std::function<void(cIKWPropertyHolder*)>& prepare = {})
    {
        return Building(x, z, x, z,
                        [&](cIKWPropertyHolder* properties)
                        {
                            SetPropertyUint32(properties, capacityProperty, capacity);
                            if (prepare)
                                prepare(properties);
                        });
    }
    void Insert(cIVYROccupant& occupant, cVYRPollutionSimulator* simulator = nullptr)
    {
        Tell(simulator ? *simulator : *pollution, kVYRMessageInsertOccupant, nullptr, &occupant);
    }
    void Remove(cIVYROccupant& occupant)
    {
        Tell(*pollution, kVYRMessageRemoveOccupant, nullptr, &occupant);
    }
    cVYRBuildingOccupant& Inserted(cVYRBuildingOccupant& building)
    {
        Insert(building);
        return building;
    }

    // What was posted since the last call, of the type.
    std::vector<cBudgetRecorder::sPosted> Posted(Uint32 type)
    {
        messages->ProcessQueue(1000000);
        std::vector<cBudgetRecorder::sPosted> out;
        for (const auto& post : pollutionPosts.posted)
            if (post.type == type)
                out.push_back(post);
        return out;
    }
    void ForgetPosts()
    {
        messages->ProcessQueue(1000000);
        pollutionPosts.posted.clear();
    }
    // The types posted since the last call, in order.
    std::vector<Uint32> PostedTypes()
    {
        messages->ProcessQueue(1000000);
        std::vector<Uint32> out;
        for (const auto& post : pollutionPosts.posted)
            out.push_back(post.type);
        pollutionPosts.posted.clear();
        return out;
    }

    static Sint32 Air(const cVYRPollutionSimulator& simulator, Sint32 x, Sint32 z)
    {
        Sint32 value = 0;
        simulator.GetAirPollution(x, z, value);
        return value;
    }
    static Sint32 Water(const cVYRPollutionSimulator& simulator, Sint32 x, Sint32 z)
    {
        Sint32 value = 0;
        simulator.GetWaterPollution(x, z, value);
        return value;
    }
    static Sint32 Garbage(const cVYRPollutionSimulator& simulator, Sint32 x, Sint32 z)
    {
        Sint32 value = 0;
        simulator.GetGarbage(x, z, value);
        return value;
    }
    // The emission grid's value of the kind at the grid cell, negatives as they stand.
    static Sint32 Emission(const cVYRPollutionSimulator& simulator, Uint32 kind, Sint32 gridX,
                           Sint32 gridZ)
    {
        return simulator.GetEmissionGrid(kind)->GetCellValue(gridX, gridZ);
    }
    static Uint32 UintOf(cIVYROccupant& occupant, Uint32 property)
    {
        Uint32 value = 0;
        GetPropertyUint32(occupant.GetPropertyHolder(), property, value);
        return value;
    }
    static Sint32 SintOf(cIVYROccupant& occupant, Uint32 property)
    {
        Sint32 value = 0;
        GetPropertySint32(occupant.GetPropertyHolder(), property, value);
        return value;
    }

    cPollutionZones zones;
    cPollutionOrdinances effectsOfOrdinances;
    cPowerNeighbors neighbors;
    cPollutionPower power;
    cPollutionTraffic traffic;
    cPollutionResidents residents;
    cNeighborsLandfill landfill;
    cTestPropDeveloper props;
    cRecordingEffects effects;
    cFakeTerrain terrain;
    cBudgetRecorder pollutionPosts;
    cIKWPropertyHolder* pollutionTuning = nullptr;
    cIKWPropertyHolder* retuned = nullptr;
    int reloads = 0;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
    cKWRefPtr<cVYRPollutionSimulator> pollution;
    cKWRefPtr<cVYRPollutionSimulator> second;
};
