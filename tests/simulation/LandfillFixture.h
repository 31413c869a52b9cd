#pragma once

// A city for the landfill developer: the real zone and occupant managers, ground whose altitude
// the test sets per cell, a pollution simulator that keeps the garbage pool, traffic that
// reaches the landfill when the test says so, and a budget holding the landfill department.

#include "app/VYRAppMessages.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/landfill/VYRLandfillTuning.h"
#include "simulation/landfill/cVYRLandfillDeveloper.h"
#include "simulation/landfill/cVYRLandfillZone.h"
#include "tests/simulation/DevelopmentFixture.h"
#include "tests/simulation/PollutionStandIn.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

class cLandfillBudget : public cFakeBudget
{
public:
    // Looks up with find, so an unknown id gives null and adds no empty entry to the map.
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 id) const override
    {
        const auto it = departments.find(id);
        return it == departments.end() ? nullptr : it->second.get();
    }
    cVYRDepartmentBudget* GetOrCreateDepartmentBudget(Uint32 id, Uint32) override
    {
        // A reference to the map's own slot: assigning to it stores the new department, and a
        // second call with the same id returns the same object. The map keeps the ownership and
        // callers get a bare pointer.
        cKWRefPtr<cVYRDepartmentBudget>& held = departments[id];
        if (!held)
        {
            held = static_cast<cVYRDepartmentBudget*>(cVYRDepartmentBudget::Create());
            held->SetID(id);
        }
        return held.get();
    }
    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> departments;
};

class cLandfillTerrain : public cFakeTerrain
{
public:
    Float32 GetAltitude(Float32 x, Float32 z) const override
    {
        // Flooring keeps negative coordinates apart from cell 0: x = -1 falls in cell -1, where a
        // plain cast would give 0. A point at 40, 20 falls in cell 2, 1. Cells the test has not
        // listed take the common altitude.
        const auto it = cells.find({static_cast<Sint32>(std::floor(x / 16.0f)),
                                    static_cast<Sint32>(std::floor(z / 16.0f))});
        return it == cells.end() ? altitude : it->second;
    }
    std::map<std::pair<Sint32, Sint32>, Float32> cells;
};

class cLandfillPollution : public cPollutionStandIn
{
public:
    Sint32 GetLandfillContent() override { return content; }
    Uint32 GetMaxGarbageValue() const override { return perCell; }
    Uint32 GetUncollectedGarbage() const override { return uncollected; }
    // The sum is not clamped, so a negative delta larger than the content leaves it below zero.
    void AddToLandfill(Sint32 delta) override { content += delta; }
    void SetLandfillCapacity(Sint32 value) override { available = value; }
    void AddToLandfilled(Sint32 delta) override { landfilled += delta; }
    void MarkLandfillCell(Sint32 x, Sint32 z, bool mark) override
    {
        if (mark)
            marked.insert({x, z});
        else
            marked.erase({x, z});
    }
    Sint32 content = 0;
    Uint32 perCell = 100;
    Uint32 uncollected = 0;
    // Stays at -1 until a capacity is reported, which tells a reported 0 from no report.
    Sint32 available = -1;
    Sint64 landfilled = 0;
    std::set<std::pair<Sint32, Sint32>> marked;
};

// Every region lies in traffic zone 0, whose trips of a type the test sets.
class cLandfillTraffic : public cTestTraffic
{
public:
    void GetRegionZones(const cPXRectBitGrid&, std::vector<Uint32>& zones) const override
    {
        zones.assign(1, 0);
    }
    Uint32 GetZoneTripCount(Uint32 zone, Uint32 type) const override
    {
        const auto it = zoneTrips.find({zone, type});
        return it == zoneTrips.end() ? 0 : it->second;
    }
    // Builds a list indexed by zone, grown as far as the highest zone with an entry of this type
    // and zero in the gaps. Counts of 5 in zone 0 and 7 in zone 3 give 5, 0, 0, 7; with no entry
    // of the type the list is empty.
    void GetZoneTrips(Uint32 type, std::vector<Uint32>& out) const override
    {
        out.clear();
        for (const auto& [key, count] : zoneTrips)
            if (key.second == type)
            {
                if (out.size() <= key.first)
                    out.resize(key.first + 1, 0);
                out[key.first] = count;
            }
    }
    void GetLotZones(cIVYRLot* lot, std::vector<Uint32>& out) const override
    {
        const auto it = lotZones.find(lot);
        out = it == lotZones.end() ? std::vector<Uint32>{} : it->second;
    }
    std::map<std::pair<Uint32, Uint32>, Uint32> zoneTrips;
    std::map<cIVYRLot*, std::vector<Uint32>> lotZones;
};

// Lives as a member of the fixture, so the reference counts are constants and releasing it deletes
// nothing. It must therefore be taken off the message server before the fixture goes.
class cHistoryRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The second datum is turned back into a signed number, so negative history values compare
        // as such.
        values.push_back({message->GetData(1), static_cast<Sint32>(message->GetData(2))});
        return true;
    }
    std::vector<std::pair<Uint32, Sint32>> values;
};

class cLandfillTest : public cDevelopmentTest
{
protected:
    void SetUp() override
    {
        cDevelopmentTest::SetUp();
        // The tuning is global and a test may change it, so it is put back to the defaults both
        // here and in TearDown.
        VYRLandfillTuning() = sVYRLandfillTuning();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemBudgetSimulator] = &landfillBudget;
        s[kVYRSubsystemTerrain] = &ground;
        s[kVYRSubsystemPollutionSimulator] = &pollution;
        s[kVYRSubsystemTrafficSimulator] = &roads;
        ground.cellsX = 64;
        landfillBudget.funds = 1000000000;
        // The base set-up ran with other table entries, so the cached pointers are taken again.
        CacheCitySubsystems();
        messages->AddTarget(&history, kVYRMessageHistoryRecord);
    }
    void TearDown() override
    {
        // A test that did not call Developer() has none to shut down. The developer goes first,
        // while its subsystems still stand, and the queue is drained before the recorder is
        // removed.
        if (developer)
            developer->Shutdown();
        developer.Reset();
        messages->ProcessQueue(1000000);
        messages->RemoveTarget(&history, kVYRMessageHistoryRecord);
        VYRLandfillTuning() = sVYRLandfillTuning();
        // A department and its line items hold each other until it shuts down.
        for (auto& [id, department] : landfillBudget.departments)
            department->Shutdown();
        landfillBudget.departments.clear();
        cDevelopmentTest::TearDown();
    }
    // The developer of the city, initialised, its department present and funded at the level.
    cVYRLandfillDeveloper& Developer(Float32 funding = 1.0f)
    {
        // The department and its line item are made before Init, so the developer finds them
        // funded when it starts.
        cVYRDepartmentBudget* department =
            landfillBudget.GetOrCreateDepartmentBudget(cVYRLandfillDeveloper::kDepartment, 0);
        if (!department->GetLineItem(cVYRLandfillDeveloper::kLineItem))
            department->CreateLineItem(cVYRLandfillDeveloper::kLineItem, false);
        department->SetFundingFraction(&funding, 0);
        developer = new cVYRLandfillDeveloper();
        testCity->subsystems[kVYRSubsystemLandfillDeveloper] =
            static_cast<cIVYRLandfillDeveloper*>(developer.get());
        // Cached once more now that the table holds the developer itself.
        CacheCitySubsystems();
        developer->Init();
        Deliver(kVYRMessagePostCityInit);
        return *developer;
    }
    // Bypasses the queue, so the developer has handled the message when this returns.
    void Deliver(Uint32 type, Uint32 data1 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, data1);
        static_cast<cIKWMessageTarget*>(developer.get())->DoMessage(message);
    }
    // Zones the rectangle with the type and lets the developer hear of it.
    void ZoneCells(KWRect rect, Uint32 type)
    {
        // A failed assertion leaves this helper but not the calling test, which runs on without
        // the zone.
        ASSERT_TRUE(Zone(rect, type));
        messages->ProcessQueue(1000000);
    }
    // Puts the trips in zone 0, the one zone that GetRegionZones names for any region.
    void Reachable() { roads.zoneTrips[{0, 0x3320}] = 10; }
    // The history values recorded under the id, in order.
    std::vector<Sint32> Recorded(Uint32 id) const
    {
        std::vector<Sint32> out;
        for (const auto& [key, value] : history.values)
            if (key == id)
                out.push_back(value);
        return out;
    }
    void NewMonth() { Deliver(kVYRMessageZurNewMonth); }

    cLandfillBudget landfillBudget;
    cLandfillTerrain ground;
    cLandfillPollution pollution;
    cLandfillTraffic roads;
    cHistoryRecorder history;
    cKWRefPtr<cVYRLandfillDeveloper> developer;
};
