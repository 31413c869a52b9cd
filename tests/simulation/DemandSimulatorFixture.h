#pragma once

// The demand simulator of a small test city: demand definitions and building exemplars written
// into a packed file, stand-ins for the building types, the neighbour cities and the driver,
// and a recorder of the figures the demands post.

#include "framework/cKWMessage.h"
#include "region/cVYRRegionalCity.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/simulation/DemandFixture.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/NeighborStandIns.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

constexpr Uint32 kTestDefinitionGroup = 0x5d000001;

// A growth developer of one demand id: its zone group, desirability grid and demand record.
class cFakeGrowthDeveloper : public cGrowthDeveloperStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetZoneGroup() const override { return zoneGroup; }
    Uint32 GetDeveloperId() const override { return id; }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return desirability; }
    cIVYRDemand* GetDemandRecord() const override { return demand; }
    cIVYRZurGridSint16* GetSourceGrid() const override { return source; }

    Uint32 id = 0;
    Uint32 zoneGroup = 0;
    cKWRefPtr<cIVYRZurGridSint16> desirability;
    cKWRefPtr<cIVYRZurGridSint16> source;
    cIVYRDemand* demand = nullptr;
};

// The catalogue's buildings as building types, with their records and growth developers.
class cFakeBuildingTypes : public cFakeCatalogue
{
public:
    Uint32 GetBuildingIds(Uint32* buffer, Uint32& count) const override
    {
        Uint32 i = 0;
        for (auto it = buildings.begin(); buffer && it != buildings.end() && i < count; ++it)
            buffer[i++] = it->first;
        count = static_cast<Uint32>(buildings.size());
        return count;
    }
    // The catalogue answers the buildings these do not name.
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        const auto it = records.find(id);
        return it == records.end() ? cFakeCatalogue::FindBuildingRecord(id) : &it->second;
    }
    // Purpose 1 at wealth w develops 0x1000 + 16 w, unless types names another.
    Uint32 GetDemandId(Uint32 purpose, Uint32 wealth) const override
    {
        const auto it = types.find({purpose, wealth});
        return it != types.end() ? it->second : purpose * 0x1000 + 16 * wealth;
    }
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 key) const override
    {
        const auto it = developers.find(key);
        return it == developers.end() ? nullptr : it->second.get();
    }
    cIVYRLotDeveloper* GetLotDeveloper() const override { return lotDeveloper; }
    // The registry holds the developers, each with its key as its id.
    const cVYRGrowthDeveloperRegistry* GetDeveloperRegistry() const override
    {
        registry.clear();
        for (auto& [key, developer] : developers)
        {
            developer->id = key;
            registry[key] = developer.get();
        }
        return &registry;
    }
    // The developer of a key, made when new.
    cFakeGrowthDeveloper& Developer(Uint32 key)
    {
        std::unique_ptr<cFakeGrowthDeveloper>& developer = developers[key];
        if (!developer)
            developer = std::make_unique<cFakeGrowthDeveloper>();
        developer->id = key;
        return *developer;
    }

    std::map<Uint32, sVYRBuildingRecord> records;
    std::map<std::pair<Uint32, Uint32>, Uint32> types;
    std::map<Uint32, std::unique_ptr<cFakeGrowthDeveloper>> developers;
    mutable cVYRGrowthDeveloperRegistry registry;
    cIVYRLotDeveloper* lotDeveloper = nullptr;
};

// A city of the region with its figures by demand id, kept by the test that makes it.
class cFakeRegionalCity : public cVYRRegionalCity
{
public:
    ~cFakeRegionalCity() override = default;
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRRegionalCityIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRRegionalCity*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    Sint32 GetUsedValue(Uint32 id) override { return figures[id]; }

    std::map<Uint32, Sint32> figures;
    Uint32 refs = 0;
};

class cFakeNeighbors : public cNeighborsStandIn
{
public:
    void GetTransportReachableCities(cVYRRegionalCityList& out, bool) override
    {
        out = reachable;
    }
    void GetTransportNeighborCities(cVYRRegionalCityList& out, bool) override
    {
        out = connected;
    }

    cVYRRegionalCityList reachable;
    cVYRRegionalCityList connected;
};

// A driver that keeps the subscriptions it is given.
class cSubscribingSimulator : public cFakeSimulator
{
public:
    bool AddZurEventNotification(cIKWMessageTarget* target, Uint32 kind, const cIKWString& name,
                                 Uint32 mode) override
    {
        subscriptions.push_back({target, kind, name.ToChar(), mode});
        return true;
    }
    bool RemoveAllZurEventNotifications(cIKWMessageTarget* target) override
    {
        const auto before = subscriptions.size();
        std::erase_if(subscriptions,
                      [target](const sSubscription& s) { return s.target == target; });
        return subscriptions.size() != before;
    }

    struct sSubscription
    {
        cIKWMessageTarget* target;
        Uint32 kind;
        std::string name;
        Uint32 mode;
    };
    std::vector<sSubscription> subscriptions;
};

// Keeps what is recorded and limited, in order.
class cFakeHistory : public cStandIn<cIVYRHistoryWarehouse>
{
public:
    bool GetSampleCount(Uint32, const cIPXDate&, const cIPXDate&, Float32&) override
    {
        return false;
    }
    bool GetTrend(Uint32, const cIPXDate&, const cIPXDate&, Float32&, Float32&) override
    {
        return false;
    }
    bool GetStatistics(Uint32, const cIPXDate&, const cIPXDate&, Float32&, Float32&,
                       Float32&) override
    {
        return false;
    }
    bool GetValueAt(Uint32, const cIPXDate&, Float32&) override { return false; }
    bool CompactSeries(Uint32, const cIPXDate&, const cIPXDate&, Uint32) override { return false; }
    bool ClearSeries(Uint32) override { return false; }
    bool RemoveSamples(Uint32, const cIPXDate&, const cIPXDate&) override { return false; }
    void RecordValue(Uint32 key, Sint32 value) override { recorded.emplace_back(key, value); }
    bool SetSeriesLimit(Uint32 key, Uint32 limit) override
    {
        limits.emplace_back(key, limit);
        return true;
    }

    std::vector<std::pair<Uint32, Sint32>> recorded;
    std::vector<std::pair<Uint32, Uint32>> limits;
};

class cDemandSimulatorTest : public cLotConfigurationCityTest
{
protected:
    void SetUp() override
    {
        cLotConfigurationCityTest::SetUp();
        KWSetCOM(&com);
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbors;
        city->subsystems[kVYRSubsystemSimulator] = &driver;
        city->subsystems[kVYRSubsystemHistoryWarehouse] = &history;
        CacheCitySubsystems();
        messages->AddTarget(&recorder, kMsgTypeDemandChanged);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&recorder, kMsgTypeDemandChanged);
        if (simulator)
            simulator->Shutdown();
        simulator.Reset();
        app.RunShutdownCallbacks();
        KWSetCOM(nullptr);
        cLotConfigurationCityTest::TearDown();
    }

    // A demand definition of the id, its exemplar instance, for the next packed file.
    cIKWPropertyHolder* Definition(Uint32 id)
    {
        cIKWPropertyHolder* set = Exemplar({kKWExemplarType, kTestDefinitionGroup, id}, 0);
        SetPropertyUint32(set, 0x10, 3);
        return set;
    }
    // The exemplar of a building type, known to the building types stand-in.
    cIKWPropertyHolder* Building(Uint32 typeId)
    {
        buildings.buildings[typeId] = {16.0f, 16.0f};
        cKWPersistResourceKey key;
        buildings.GetBuildingKey(typeId, key);
        return Exemplar(key, 0);
    }
    // The simulator over what was packed, initialised.
    cVYRDemandSimulator& Simulator()
    {
        Pack();
        simulator = new cVYRDemandSimulator();
        simulator->Init();
        return *simulator;
    }
    cIVYRDemand& Demand(Uint32 id)
    {
        cIVYRDemand* demand = simulator->GetDemand(id, 0);
        EXPECT_NE(demand, nullptr) << id;
        return *demand;
    }
    // The figures posted since the last call.
    std::vector<std::pair<Uint32, Sint32>> Figures()
    {
        recorder.figures.clear();
        messages->ProcessQueue(1000000);
        return recorder.figures;
    }
    void Send(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0, Uint32 word3 = 0, Uint32 word4 = 0)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(word1);
        message->SetData2(word2);
        message->SetData3(word3);
        message->SetData4(word4);
        EXPECT_TRUE(simulator->DoMessage(message));
    }

    std::vector<std::string> log;
    cDirectorCOM com{log};
    cFakeBuildingTypes buildings;
    cFakeNeighbors neighbors;
    cSubscribingSimulator driver;
    cFakeHistory history;
    cDemandFigureRecorder recorder;
    cKWRefPtr<cVYRDemandSimulator> simulator;
};
