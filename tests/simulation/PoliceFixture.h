/*
 * Runs a real police simulator against fake city subsystems, so a test can set coverage, funding
 * and crimes and read the outcome. A test makes a building, adjusts its properties or gives it a
 * budget item, and only then inserts it, since insertion is what hands it to the simulator. The
 * budget finds items by the building's property holder, which ties funding to one building. Posted
 * messages wait in the queue until a test drains and counts them.
 */
#pragma once

// The police simulator in the dispatch test city, with a budget that holds any department and
// hands out budget items by building and item type, the fire fixture's controller recorder, and
// buildings with the police properties.

#include "city/cVYRLot.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/services/cVYRPoliceSimulator.h"
#include "tests/simulation/DemandSimulatorFixture.h"
#include "tests/simulation/FireProtectionFixture.h"

#include <map>
#include <utility>

constexpr Uint32 kTestPoliceCentre = 0x48d71ed0;
constexpr Uint32 kTestPoliceEdge = 0x48d71ed1;
constexpr Uint32 kTestPoliceRadius = 0x48d71ed2;
constexpr Uint32 kTestCarCentre = 0x48d71ed9;
constexpr Uint32 kTestCarEdge = 0x48d71eda;
constexpr Uint32 kTestCarRadius = 0x48d71edb;
constexpr Uint32 kTestCarCount = 0x48d71ed5;
constexpr Uint32 kTestCarFirst = 0x48d71ed7;
constexpr Uint32 kTestCarMask = 0x48d71ed8;
constexpr Uint32 kTestJailCapacity = 0x48d71ee0;
constexpr Uint32 kTestJailPrisoners = 0x48d71ee1;
// Holds four numbers: crimes and arrests of the last period, then crimes and arrests of the
// running one. {5, 3, 0, 0} is a station just after a period with 5 crimes and 3 arrests.
constexpr Uint32 kTestStationRecord = 0x8a70a0b9;
constexpr Uint32 kTestHelicopterCount = 0xcc0b0705;
constexpr Uint32 kTestHelicopterMask = 0xec0b0709;
constexpr Uint32 kTestHelicopterFirst = 0xac0b070e;

class cPoliceBudget : public cFakeBudget
{
public:
    cVYRDepartmentBudget* GetOrCreateDepartmentBudget(Uint32 id, Uint32) override
    {
        // Indexing adds an empty reference for a new id, which is filled at once; later calls with
        // that id get the same department, so funding set on it persists.
        cKWRefPtr<cVYRDepartmentBudget>& department = departments[id];
        if (!department)
        {
            department = new cVYRDepartmentBudget();
            department->SetID(id);
        }
        return department.get();
    }
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 id) const override
    {
        const auto it = departments.find(id);
        return it == departments.end() ? nullptr : it->second.get();
    }
    bool FindOccupantBudgetItem(const cIKWPropertyHolder* holder, Uint32 type,
                                sVYRBudgetItem& out) const override
    {
        // The key is the holder's address and the type together, so a building may have a jail
        // item and no other. On a miss the output is left as it was.
        const auto it = items.find({holder, type});
        if (it == items.end())
            return false;
        out = it->second;
        return true;
    }
    void ShutdownAll()
    {
        // Each department is shut down while the map still holds its reference; clearing first
        // could destroy it before its Shutdown.
        for (auto& [id, department] : departments)
            department->Shutdown();
        departments.clear();
    }

    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> departments;
    std::map<std::pair<const cIKWPropertyHolder*, Uint32>, sVYRBudgetItem> items;
};

class cPoliceTest : public cDispatchTest
{
protected:
    void SetUp() override
    {
        cDispatchTest::SetUp();
        // The fakes must be in their slots before the subsystems are cached and before Init, or
        // the simulator would start without them.
        testCity->subsystems[kVYRSubsystemBudgetSimulator] = &budget;
        testCity->subsystems[kVYRSubsystemAutomataControllerManager] = &controllers;
        testCity->subsystems[kVYRSubsystemHistoryWarehouse] = &history;
        CacheCitySubsystems();
        police = new cVYRPoliceSimulator();
        // A fixed seed makes random draws, such as the escapes of a jailbreak, repeat from run to
        // run.
        police->GetRandom().Seed(71);
        police->Init();
    }
    void TearDown() override
    {
        // The simulator goes first, while the buildings, departments and fakes it works with still
        // exist.
        police->Shutdown();
        police.Reset();
        buildings.clear();
        budget.ShutdownAll();
        testCity->subsystems[kVYRSubsystemHistoryWarehouse] = nullptr;
        cDispatchTest::TearDown();
    }
    cTestOccupant& Building(Sint32 x, Sint32 z)
    {
        // The footprint is two cells by two at 16 units a cell: Building(4, 4) spans 64 to 96 on
        // both axes, with its centre at 80.
        auto* building = new cTestOccupant(x * 16.0f, z * 16.0f, (x + 2) * 16.0f, (z + 2) * 16.0f);
        buildings.emplace_back(building);
        building->SetType(kVYROccupantTypeBuilding);
        building->SetPosition((x + 1) * 16.0f, 10.0f, (z + 1) * 16.0f);
        return *building;
    }
    // A station on cells (x, z) .. (x + 1, z + 1), not yet inserted.
    cTestOccupant& PoliceStation(Sint32 x, Sint32 z, Sint32 centre = 100, Sint32 edge = 20,
                                 Float32 radius = 64.0f, Uint32 cars = 2)
    {
        cTestOccupant& station = Building(x, z);
        cIKWPropertyHolder* set = station.GetPropertyHolder();
        SetPropertySint32(set, kTestPoliceCentre, centre);
        SetPropertySint32(set, kTestPoliceEdge, edge);
        SetPropertyFloat32(set, kTestPoliceRadius, radius);
        SetPropertyUint32(set, kTestCarCount, cars);
        return station;
    }
    cTestOccupant& Jail(Sint32 x, Sint32 z, Uint32 capacity)
    {
        cTestOccupant& jail = Building(x, z);
        SetPropertyUint32(jail.GetPropertyHolder(), kTestJailCapacity, capacity);
        return jail;
    }
    // A budget item of the type in the department at the building's own funding.
    void Fund(cTestOccupant& building, Uint32 type, Float32 fraction, Uint32 department = 0,
              Sint64 cost = 0)
    {
        // Funding the same building and type again overwrites the item, so a test can change a
        // fraction midway without inserting the building anew.
        sVYRBudgetItem& item = budget.items[{building.GetPropertyHolder(), type}];
        item.departmentId = department;
        item.lineItemId = 1;
        item.purposeId = type;
        item.cost = cost;
        item.fraction = fraction;
    }
    void Insert(cTestOccupant& building) { police->OccupantInserted(&building); }
    Float32 Strength(cTestOccupant& station)
    {
        // Starts at -1 so that a call that writes nothing cannot pass for a strength of 0.
        Float32 e = -1.0f;
        police->GetStationStrength(&e, &station);
        return e;
    }
    // How many messages of the type were posted since the queue was last drained.
    size_t PostedCount(Uint32 type)
    {
        cDispatchRecorder counter;
        messages->AddTarget(&counter, type);
        // Draining the queue delivers messages of other types too, so those are gone for a later
        // count. Calling this and ignoring the result discards what was posted before the step
        // under test.
        messages->ProcessQueue(100000);
        messages->RemoveTarget(&counter, type);
        return counter.seen.size();
    }
    Float32 Fullness()
    {
        Float32 fill = -1.0f;
        police->GetJailFullness(&fill);
        return fill;
    }

    cPoliceBudget budget;
    cPicketRecorder controllers;
    cFakeHistory history;
    cKWRefPtr<cVYRPoliceSimulator> police;
    std::vector<cKWRefPtr<cTestOccupant>> buildings;
};
