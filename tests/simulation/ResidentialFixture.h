#pragma once

// The residential simulator's test city: the real budget, lots that know their buildings, the
// recorded strike crowds, the developers' residents and building codes, ordinances in force,
// emissions, an effects manager that records the buzzards, and a packed file of the tuning and
// the building exemplars.

#include "effects/cIVYREffectsManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/residential/cVYRResidentialSimulator.h"
#include "tests/simulation/CivicFixture.h"
#include "tests/simulation/EffectsStandIn.h"
#include "tests/simulation/OrdinanceDefaults.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/ServicesFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr cKWPersistResourceKey kResidentialTuningKey{0x6534284a, 0xe7e2c2db, 0x69189c84};
constexpr Uint32 kResidentialBuildingGroup = 0x5d000065;

// School and health-building properties.
constexpr Uint32 kSchoolCapacity = 0x8922041b;
constexpr Uint32 kSchoolCurrent = 0xe9244b2e;
constexpr Uint32 kSchoolLoad = 0x09220161;
constexpr Uint32 kSchoolLevel = 0x292453c5;
constexpr Uint32 kSchoolCheck = 0x2a976c20;
constexpr Uint32 kSchoolRadius = 0x691b42b3;
constexpr Uint32 kSchoolLineA = 0xea5654b6;
constexpr Uint32 kSchoolLineB = 0x4a5654ba;
constexpr Uint32 kSchoolItem1 = 0x09188f4c;
constexpr Uint32 kSchoolItem2 = 0x4a538cc6;
constexpr Uint32 kHealthCapacity = 0x69220415;
constexpr Uint32 kHealthCurrent = 0x49244b21;
constexpr Uint32 kHealthLoad = 0xc922015c;
constexpr Uint32 kHealthLevel = 0x092453cb;
constexpr Uint32 kHealthCheck = 0xaa976be7;
constexpr Uint32 kHealthRadius = 0x091b42a2;
constexpr Uint32 kHealthLineA = 0xca565486;
constexpr Uint32 kHealthLineB = 0xea56549e;
constexpr Uint32 kHealthItem1 = 0x09188f42;
constexpr Uint32 kHealthItem2 = 0xaa538cb3;
constexpr Uint32 kStrikeDay = 0xeaa69f83;
// Building types: the first school and health types, and the strike groups.
constexpr Uint32 kGradeSchool = 0x150f;
constexpr Uint32 kHighSchool = 0x1510;
constexpr Uint32 kClinic = 0x1512;
constexpr Uint32 kSchoolStrikeGroup = 0x1a03;
constexpr Uint32 kHealthStrikeGroup = 0x1a02;

// The residents a developer placed, by grid cell.
class cResidentsTracker : public cFakeGrowthDeveloper
{
public:
    cIVYRZurGridUint16* GetExistingCapacityGrid() const override { return grid; }
    cKWRefPtr<cVYRZurGrid<Uint16>> grid;
};

// The building types with the developers' code grid.
class cResidentialDevelopment : public cFakeBuildingTypes
{
public:
    cIVYRZurGridUint8* GetBuildingGrid() const override { return codes; }
    cKWRefPtr<cVYRZurGrid<Uint8>> codes;
};

class cTestOrdinance : public cOrdinanceDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    cIKWPropertyHolder* GetPropertyHolder() override { return &properties; }
    cTestHolder properties;
    Uint32 refs = 0;
};

// The ordinances in force by id.
class cOrdinancesInForce : public cFakeOrdinances
{
public:
    Uint32 GetOnOrdinances(Uint32* ids, Uint32* count) override
    {
        Uint32 written = 0;
        for (auto it = on.begin(); ids && it != on.end() && written < *count; ++it)
            ids[written++] = it->first;
        *count = written;
        return static_cast<Uint32>(on.size());
    }
    cIVYROrdinance* GetOrdinance(Uint32 id) override
    {
        const auto it = on.find(id);
        return it == on.end() ? nullptr : it->second.get();
    }
    std::map<Uint32, std::unique_ptr<cTestOrdinance>> on;
};

// Emission values by kind and city cell.
class cTestEmissions : public cPollutionStandIn
{
public:
    Sint16 GetEmissionValue(Uint32 kind, Sint32 x, Sint32 z) override
    {
        ++asked;
        const auto it = values.find({kind, x, z});
        return it == values.end() ? fill[kind % 3] : it->second;
    }
    std::map<std::tuple<Uint32, Sint32, Sint32>, Sint16> values;
    Sint16 fill[3] = {};
    Uint64 asked = 0;
};

class cResidentialTest : public cCivicTest
{
protected:
    static constexpr Uint32 kRecordedHere[] = {kVYRMessageHistoryRecord, kVYRMessageSchoolStrike,
                                               kVYRMessageHealthStrike};

    void SetUp() override
    {
        cCivicTest::SetUp();
        demands.Demand(0x1000);
        for (Uint32 w = 0; w < 3; ++w)
        {
            auto tracker = std::make_unique<cResidentsTracker>();
            tracker->grid = new cVYRZurGrid<Uint16>();
            tracker->grid->Init();
            tracker->grid->SetCellSize(4);
            trackers[w] = tracker.get();
            development.developers[0x1010 + 0x10 * w] = std::move(tracker);
        }
        development.codes = new cVYRZurGrid<Uint8>();
        development.codes->Init();
        development.codes->SetCellSize(1);
        city->subsystems[kVYRSubsystemDemandSimulator] = &demands;
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &development;
        city->subsystems[kVYRSubsystemOrdinanceSimulator] = &inForce;
        city->subsystems[kVYRSubsystemPollutionSimulator] = &emissions;
        city->subsystems[kVYRSubsystemEffectsManager] = &effects;
        CacheCitySubsystems();
        for (Uint32 type : kRecordedHere)
            messages->AddTarget(&posts, type);
        dated.day = 100;
        // Time enough for every sliced stage: a day finishes its stage.
        cyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        VYRSetZurCyclesPerMillisecond(1e9f);
    }
    void TearDown() override
    {
        if (residential)
            residential->Shutdown();
        residential.Reset();
        for (Uint32 type : kRecordedHere)
            messages->RemoveTarget(&posts, type);
        exemplars.clear();
        VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond);
        cCivicTest::TearDown();
    }

    // The tuning exemplar for the next Residential(), made on first use.
    cIKWPropertyHolder* ResidentialTuning()
    {
        if (!residentialTuning)
            residentialTuning = Exemplar(kResidentialTuningKey, 0);
        return residentialTuning;
    }
    // A building exemplar of the instance for the next pack.
    cIKWPropertyHolder* BuildingExemplar(Uint32 instance)
    {
        exemplarKeys[instance] = {kKWExemplarType, kResidentialBuildingGroup, instance};
        return Exemplar(exemplarKeys[instance], 0);
    }
    // The budget and the simulator over what was packed, initialised.
    cVYRResidentialSimulator& Residential(bool init = true, bool withTuning = true)
    {
        if (withTuning)
            ResidentialTuning();
        Budget();
        residential = new cVYRResidentialSimulator();
        residential->GetRandom().Seed(65);
        if (init)
            EXPECT_TRUE(residential->Init());
        return *residential;
    }
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(residential.get()); }

    void SetResidents(Uint32 wealth, Sint32 x, Sint32 z, Uint16 count)
    {
        trackers[wealth]->grid->SetCellValue(x, z, count);
    }
    // One day of the pass; answers whether its stage finished.
    bool Day() { return Deliver(Target(), kVYRMessageZurNewDay); }
    bool NewMonth() { return Deliver(Target(), kVYRMessageZurNewMonth); }
    // Days until the pass is complete.
    void Pass()
    {
        for (int day = 0; day < 64 && residential->GetStage() != 10; ++day)
            Day();
        EXPECT_EQ(residential->GetStage(), 10u);
    }
    // Days until the stage is reached.
    void RunTo(Uint32 stage)
    {
        for (int day = 0; day < 64 && residential->GetStage() != stage; ++day)
            Day();
        EXPECT_EQ(residential->GetStage(), stage);
    }
    static bool Deliver(cIKWMessageTarget& target, Uint32 type)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        return target.DoMessage(message);
    }

    // A building of the type on a 1 x 1 lot at city cell (x, z), standing at the lot's centre,
    // in the groups and below the exemplar when one was packed.
    cVYRBuildingOccupant& ServiceBuilding(Sint32 x, Sint32 z, std::initializer_list<Uint32> groups,
                                          Uint32 exemplar = 0)
    {
        cVYRBuildingOccupant& building = CivicBuilding(x, 0x700 + x, 1, z);
        building.SetPosition(x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f);
        for (Uint32 group : groups)
            building.AddToGroup(group);
        if (exemplar)
        {
            cKWPersistResourceManagerPtr resources;
            cKWRefPtr<cIKWExemplar> parent;
            EXPECT_TRUE(resources &&
                        resources->GetResource(exemplarKeys.at(exemplar), kKWExemplarIID,
                                               parent.AsPPVoid(), 0, 0));
            cKWRefPtr<cIKWInheritingPropertyHolder> holder;
            EXPECT_TRUE(building.GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                                     holder.AsPPVoid()));
            holder->SetParent(parent);
            exemplars.push_back(parent);
        }
        return building;
    }
    // Both budget items of the service on the building, at full funding.
    void BudgetItems(cVYRBuildingOccupant& building, bool school, Sint64 cost = 100)
    {
        if (school)
            Items(building.GetPropertyHolder(), {kSchoolItem1, kSchoolItem2}, {0, 1},
                  {kSchoolLineA, kSchoolLineB}, {cost, cost}, {100.0f, 100.0f});
        else
            Items(building.GetPropertyHolder(), {kHealthItem1, kHealthItem2}, {0, 1},
                  {kHealthLineA, kHealthLineB}, {cost, cost}, {100.0f, 100.0f});
    }
    bool Insert(cVYRBuildingOccupant& building)
    {
        return SendOccupant(Target(), kVYRMessageInsertOccupant, building);
    }
    bool Remove(cVYRBuildingOccupant& building)
    {
        return SendOccupant(Target(), kVYRMessageRemoveOccupant, building);
    }
    // The history values posted since the last call, by series.
    std::map<Uint32, Sint32> History()
    {
        std::map<Uint32, Sint32> values;
        for (const auto& posted : posts.posted)
            if (posted.type == kVYRMessageHistoryRecord)
                values[posted.words[0]] = static_cast<Sint32>(posted.words[1]);
        posts.posted.clear();
        return values;
    }
    std::vector<cBudgetRecorder::sPosted> Strikes()
    {
        Deliver();
        std::vector<cBudgetRecorder::sPosted> out;
        for (const auto& posted : posts.posted)
            if (posted.type == kVYRMessageSchoolStrike || posted.type == kVYRMessageHealthStrike)
                out.push_back(posted);
        return out;
    }
    using cBudgetTest::Deliver;

    cTestDemandSimulator demands;
    cResidentialDevelopment development;
    cResidentsTracker* trackers[3] = {};
    cOrdinancesInForce inForce;
    cTestEmissions emissions;
    cRecordingEffects effects;
    cIKWPropertyHolder* residentialTuning = nullptr;
    std::map<Uint32, cKWPersistResourceKey> exemplarKeys;
    std::vector<cKWRefPtr<cIKWExemplar>> exemplars;
    cKWRefPtr<cVYRResidentialSimulator> residential;
    Float32 cyclesPerMillisecond = 1.0f;
};
