#pragma once

// The tract developer's request fixture: a small city of lots, a lot configuration and building
// exemplars, a growth developer whose group, purpose and lock-down the test sets, and a lot
// developer that keeps what it is asked to build.

#include "city/cVYRZurGrid.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/LotDeveloperFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

constexpr Uint32 kRequestSmallHome = 0x7501;
constexpr Uint32 kRequestBigHome = 0x7502;
constexpr Uint32 kRequestFarm = 0x7503;
constexpr Uint32 kRequestRichHome = 0x7504;
constexpr Uint32 kRequestTinyHome = 0x7505;
constexpr Uint32 kRequestHomes = 0x1010;

// A residential developer of wealth 1 with a tract grid the test sizes, unless the test makes it
// another group, purpose or lock-down; it asks for no services.
class cRequestGrowth final : public cGrowthDeveloperStandIn
{
public:
    void MakeGrid(Sint32 cellSize)
    {
        desirability = new cVYRZurGridSint16();
        desirability->Init();
        desirability->SetCellSize(cellSize);
        desirability->Fill(0);
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetZoneGroup() const override { return zoneGroup; }
    Uint32 GetDeveloperId() const override { return id; }
    Uint32 GetPurpose() const override { return purpose; }
    Uint32 GetWealth() const override { return wealth; }
    sVYRSiteDescription* GetSiteDescription(sVYRSiteDescription* out) const override
    {
        // The categories of residential, farm and industrial growth.
        out->zoneCategory = zoneGroup == 1 ? 1 : (purpose == 5 ? 7 : 8);
        out->wealth = static_cast<Sint32>(wealth);
        out->purpose = static_cast<Sint32>(purpose);
        return out;
    }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return desirability; }
    cIVYRDemand* GetDemandRecord() const override { return &demand; }
    Uint8 GetTuningByte1() const override { return 255; }
    Uint8 GetTuningByte2() const override { return 255; }
    Uint8 GetTuningByte3() const override { return 255; }
    Uint8 GetTuningByte4() const override { return 255; }
    Uint32 GetLockDownDays() const override { return lockDown; }

    cKWRefPtr<cVYRZurGridSint16> desirability;
    mutable cTestDemand demand;
    Uint32 id = kRequestHomes;
    Uint32 wealth = 1;
    Uint32 zoneGroup = 1;
    Uint32 purpose = 1;
    Uint32 lockDown = 3;
};

// A lot configuration of homes of wealth 1, or of the purpose the test sets, whose size, stage,
// buildings and roads the test sets.
class cRequestConfiguration final : public cFakeConfiguration
{
public:
    void GetSize(Uint32& x, Uint32& z) const override
    {
        x = sizeX;
        z = sizeZ;
    }
    bool HasPurposeKind(Uint32 index) const override { return index == purpose; }
    bool HasWealthKind(Uint32 index) const override { return index == 1; }
    Uint16 GetMinBuildingValue() const override { return 0; }
    Uint16 GetMaxBuildingValue() const override { return 1000; }
    cVYRLotObject* GetBuildingObject() override
    {
        return building.ids.empty() ? nullptr : &building;
    }
    void GetRoadEdges(std::vector<bool>& out) const override { out = edges; }

    Uint32 sizeX = 1;
    Uint32 sizeZ = 1;
    Uint32 purpose = 1;
    cVYRLotObject building;
    std::vector<bool> edges = {false, false, false, false};
};

// Keeps every lot it is asked to develop.
class cRecordingBuilder : public cFakeLotDeveloper
{
public:
    bool DevelopLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration, Uint32 building,
                    bool construct) override
    {
        developed.emplace_back(lot, configuration, building, construct);
        return builds;
    }
    void AbandonLot(cIVYRLot* lot, Uint32 reason) override
    {
        calls.push_back("abandon " + std::to_string(reason));
        lot->SetState(kVYRLotStateVacant, lot->GetLevel(), static_cast<Uint8>(reason));
    }
    void CompleteConstruction(cIVYRLot*, Uint32 type) override
    {
        calls.push_back("reoccupy " + std::to_string(type));
    }
    std::vector<std::tuple<cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool>> developed;
    std::vector<std::string> calls;
    bool builds = true;
};

class TractDevelopment : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        driver.day = 1000;
        const auto capacity = [](Uint32 amount)
        {
            return ExemplarLine(0x27812834, "Uint32", 2,
                                std::to_string(kRequestHomes) + "," + std::to_string(amount));
        };
        PutBuilding(kRequestSmallHome, 1, 1, {capacity(4)});
        PutBuilding(kRequestBigHome, 1, 1, {capacity(500)});
        PutBuilding(kRequestFarm, 5, 1, {ExemplarLine(0x27812834, "Uint32", 2, "16640,10")});
        PutBuilding(kRequestRichHome, 1, 2, {ExemplarLine(0x27812834, "Uint32", 2, "4128,10")});
        PutBuilding(kRequestTinyHome, 1, 1, {capacity(2)});
        testCity->subsystems[kVYRSubsystemLotDeveloper] = &builder;
        CacheCitySubsystems();
        Simulator();
        growth.MakeGrid(4);
        traffic.reach = 1;
        configuration.id = 0x100;
        configuration.option = 1;
        configuration.zones = {1};
        configuration.building.ids = {kRequestSmallHome};
    }
    void TearDown() override
    {
        if (tracts)
            tracts->Shutdown();
        tracts.Reset();
        // The table is the program's: the configuration must not outlive the test in it.
        configurations.SetLotConfiguration(&configuration, false);
        cLotDeveloperTest::TearDown();
    }
    cVYRTractDeveloper& Tracts()
    {
        configurations.SetLotConfiguration(&configuration, true);
        if (!tracts)
            tracts = new cVYRTractDeveloper();
        EXPECT_TRUE(tracts->Init());
        tracts->SetStyles({});
        return *tracts;
    }
    // The request for the tract at (0, 0) with the demand.
    Sint32 Develop(Float32 demand, std::vector<Sint32>& results, bool* open = nullptr)
    {
        growth.demand.value = demand;
        const sVYRDevelopmentRequest request{&growth, 0, 0, 3};
        bool hasOpenLots = true;
        const Sint32 developed = Tracts().DevelopTract(&request, &results, &hasOpenLots);
        if (open)
            *open = hasOpenLots;
        return developed;
    }
    cAccessLot& EmptyLot(Uint8 x, Uint8 z)
    {
        cAccessLot& lot = AddLot(x, z, 1, 1, 0, 1);
        lot.SetState(kVYRLotStateEmpty, 0, 0);
        return lot;
    }

    cRequestGrowth growth;
    cRequestConfiguration configuration;
    cRecordingBuilder builder;
    cKWRefPtr<cVYRTractDeveloper> tracts;
};
