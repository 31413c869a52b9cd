/*
 * The fixture puts a real fire protection simulator into the fake dispatch city and replaces its
 * budget and controller manager with recorders. SetUp installs both before the simulator's Init,
 * so that it finds them there; TearDown shuts the simulator down before anything it used goes
 * away. Tests build stations with FireStation, change their money with Fund and pass them on with
 * Insert, which is a separate step so that a station can be altered first. PostedCount reads what
 * the simulator announced through the message queue.
 */
#pragma once

// The fire protection simulator in the dispatch test city, with a budget that holds the fire
// department and hands out the stations' budget items, and a controller manager that records
// the pickets.

#include "automata/cIVYRAutomataControllerManager.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "tests/automata/AutomataControllerManagerDefaults.h"
#include "tests/simulation/DispatchFixture.h"

#include <map>
#include <string>

constexpr Uint32 kTestFireCentre = 0x08f55dc0;
constexpr Uint32 kTestFireEdge = 0x08f55dc1;
constexpr Uint32 kTestFireRadius = 0x08f55dc2;
constexpr Uint32 kTestTruckCentre = 0x29233e9a;
constexpr Uint32 kTestTruckEdge = 0x29233e9b;
constexpr Uint32 kTestTruckRadius = 0x29233e9c;
constexpr Uint32 kTestTruckCount = 0x08f55dc5;
constexpr Uint32 kTestTruckMask = 0x69b425de;
constexpr Uint32 kTestTruckFirst = 0x69b425dd;
constexpr Uint32 kTestStrikeDay = 0xeaa69f83;

class cFireBudget : public cFakeBudget
{
public:
    cVYRDepartmentBudget* GetOrCreateDepartmentBudget(Uint32 id, Uint32) override
    {
        // One department is made on first request and returned from then on, whatever id a later
        // call names. The plain lookup below compares the id, which lets a test fund a station
        // from a department that does not exist.
        if (!department)
        {
            department = new cVYRDepartmentBudget();
            department->SetID(id);
        }
        return department.get();
    }
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 id) const override
    {
        return department && department->GetID() == id ? department.get() : nullptr;
    }
    bool FindOccupantBudgetItem(const cIKWPropertyHolder* holder, Uint32 purpose,
                                sVYRBudgetItem& out) const override
    {
        const auto it = items.find(holder);
        // Items are found by the address of the station's property holder, and only for the fire
        // protection purpose. On a miss the output is left untouched.
        if (it == items.end() || purpose != cVYRFireProtectionSimulator::kPurpose)
            return false;
        out = it->second;
        return true;
    }

    cKWRefPtr<cVYRDepartmentBudget> department;
    std::map<const cIKWPropertyHolder*, sVYRBudgetItem> items;
};

class cPicketRecorder : public cStandIn<cAutomataControllerManagerDefaults>
{
public:
    bool AddAttractor(const char*, cIVYROccupant*, const Float32 (&)[3]) override { return false; }
    void RemoveAttractors(cIVYROccupant*) override {}
    cIVYRAutomataController* FindAttractor(cIVYROccupant*, Float32 (&)[3], Float32&,
                                           Float32&) override
    {
        return nullptr;
    }
    cIVYRAutomataController* CreateControllerByName(cIVYROccupant* occupant, const char* name,
                                                    const Float32*) override
    {
        log.push_back(std::string("add ") + name);
        // The log keeps each call in order, while this map holds just the latest name for each
        // occupant still picketed. The null result means that no controller is really made.
        at[occupant] = name;
        return nullptr;
    }
    bool DetachControllerByName(cIVYROccupant* occupant, const char* name) override
    {
        log.push_back(std::string("remove ") + name);
        at.erase(occupant);
        return true;
    }
    std::vector<std::string> log;
    std::map<cIVYROccupant*, std::string> at;
};

class cFireTest : public cDispatchTest
{
protected:
    void SetUp() override
    {
        cDispatchTest::SetUp();
        testCity->subsystems[kVYRSubsystemBudgetSimulator] = &fireBudget;
        testCity->subsystems[kVYRSubsystemAutomataControllerManager] = &pickets;
        CacheCitySubsystems();
        // Init comes after the cached subsystems have been refreshed; run earlier, it would not
        // meet the two recorders.
        fire = new cVYRFireProtectionSimulator();
        fire->Init();
    }
    void TearDown() override
    {
        // The simulator is shut down and released first, while the stations, the department and
        // the base city still exist.
        fire->Shutdown();
        fire.Reset();
        fireStations.clear();
        // As the budget simulator does before it lets a department go.
        if (fireBudget.department)
            fireBudget.department->Shutdown();
        fireBudget.department.Reset();
        cDispatchTest::TearDown();
    }
    // A fire station on cells (x, z) .. (x + 1, z + 1), funded by its own budget item.
    cTestOccupant& FireStation(Sint32 x, Sint32 z, Sint32 centre = 100, Sint32 edge = 20,
                               Float32 radius = 64.0f, Uint32 trucks = 2)
    {
        // A city cell is 16 world units wide. FireStation(2, 2) covers 32 to 64 on both axes and
        // stands in the middle at (48, 48).
        auto* station = new cTestOccupant(x * 16.0f, z * 16.0f, (x + 2) * 16.0f, (z + 2) * 16.0f);
        // Stations are held until TearDown, so the holder addresses used as keys in the budget
        // stay valid and distinct even when a test builds several in a loop.
        fireStations.emplace_back(station);
        station->SetType(kVYROccupantTypeBuilding);
        station->SetPosition((x + 1) * 16.0f, 0.0f, (z + 1) * 16.0f);
        cIKWPropertyHolder* set = station->GetPropertyHolder();
        SetPropertySint32(set, kTestFireCentre, centre);
        SetPropertySint32(set, kTestFireEdge, edge);
        SetPropertyFloat32(set, kTestFireRadius, radius);
        SetPropertyUint32(set, kTestTruckCount, trucks);
        Fund(*station, 1.0f);
        return *station;
    }
    void Fund(cTestOccupant& station, Float32 fraction, Uint32 department = 0)
    {
        // Funding a station again overwrites its single entry, which is how tests change the money
        // between two steps.
        sVYRBudgetItem& item = fireBudget.items[station.GetPropertyHolder()];
        item.departmentId = department;
        item.lineItemId = 1;
        item.purposeId = cVYRFireProtectionSimulator::kPurpose;
        // The cost needs more than 32 bits on purpose: its low half is 7, so a reader that takes
        // only that half reports 7.
        item.cost = 0x100000007;
        item.fraction = fraction;
    }
    // How many messages of the type were posted since the queue was last drained.
    size_t PostedCount(Uint32 type)
    {
        // Processing empties the queue of every type, not just the counted one. Tests also call
        // this for that effect alone and drop the result, so that an older message is not counted
        // later.
        cDispatchRecorder counter;
        messages->AddTarget(&counter, type);
        messages->ProcessQueue(100000);
        messages->RemoveTarget(&counter, type);
        return counter.seen.size();
    }
    void Insert(cTestOccupant& station) { fire->OccupantInserted(&station); }
    Float32 Effectiveness(cTestOccupant& station)
    {
        // The start value of -1 shows up if the call writes nothing, where 0 would look like a
        // real answer.
        Float32 e = -1.0f;
        fire->GetStationEffectiveness(&e, &station);
        return e;
    }

    cFireBudget fireBudget;
    cPicketRecorder pickets;
    cKWRefPtr<cVYRFireProtectionSimulator> fire;
    std::vector<cKWRefPtr<cTestOccupant>> fireStations;
};
