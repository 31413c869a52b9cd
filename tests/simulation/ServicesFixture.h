/*
 * Builds the surroundings that a service simulator looks up in its city and lets a test steer them
 * through public fields. SetUp() enters the demand simulator and the catalogue in the subsystem
 * table and then caches it, so a simulator created afterwards finds them. The answers are read
 * from the fields at the moment of the call, so a test can change them between two steps. The two
 * delivery helpers skip the driver and call DoMessage() on the target directly.
 */
#pragma once

// The service simulators' test city: a driver that records subscriptions, a demand simulator
// whose demands the test sets, a building catalogue with a development grid, and helpers that
// deliver simulation events and occupant messages.

#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRZurGrid.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/simulation/DemandSimulatorStandIn.h"
#include "tests/simulation/SimulatorFrameFixture.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <map>
#include <set>
#include <utility>

// A demand whose figures the test sets.
class cTestDemand : public cStandIn<cIVYRDemand>
{
public:
    bool AnnounceValue() override { return true; }
    Uint32 GetDemandID() const override { return id; }
    // The comma makes the result true whatever the value; returning the assignment itself would
    // report false for id 0.
    bool SetDemandID(Uint32 value) override { return (id = value), true; }
    Float32 GetSupply() const override { return supply; }
    Float32 GetNeed() const override { return 0.0f; }
    Float32 GetPendingSupply() const override { return 0.0f; }
    Float32 GetPendingNeed() const override { return pendingNeed; }
    Float32 GetValue() const override { return value; }
    Float32 GetUpperCap() const override { return upper; }
    Float32 GetLowerCap() const override { return lower; }
    bool AddToSupply(Float32) override { return true; }
    // Needs add up in pendingNeed, where a test can read them; nothing moves them on, so GetNeed()
    // stays 0.
    bool AddToNeed(Float32 delta) override { return (pendingNeed += delta), true; }
    // Accepts the call but drops the value: supply changes only when a test writes the field.
    bool SetSupply(Float32) override { return true; }
    bool SetNeed(Float32) override { return true; }
    void SetUpperCap(Float32 cap) override { upper = cap; }
    void SetLowerCap(Float32 cap) override { lower = cap; }
    Float32 GetRegionalFactor() const override { return 1.0f; }
    void SetRegionalFactor(Float32) override {}
    Float32 GetLocalFactor() const override { return 1.0f; }
    void SetLocalFactor(Float32) override {}
    // Hands out a reference to the field, so a caller can change the saturation without
    // SetSaturation().
    Float32& GetSaturation() override { return saturation; }
    void SetSaturation(const Float32& fraction) override { saturation = fraction; }
    Uint32 GetKind() const override { return 0; }
    void SetKind(Uint32) override {}
    bool CommitPending() override { return false; }
    void Update(bool) override {}

    Uint32 id = 0;
    Float32 value = 0.0f;
    Float32 upper = 1.0f;
    Float32 lower = -1.0f;
    Float32 saturation = 0.0f;
    Float32 supply = 0.0f;
    Float32 pendingNeed = 0.0f;
};

class cTestDemandSimulator : public cStandIn<cDemandSimulatorStandIn>
{
public:
    Uint32 GetDemandModelID() const override { return 0; }
    cIVYRDemand* GetDemand(Uint32 base, Uint32 offset) override
    {
        // Only the sum counts: base 0x1000 with offset 0x10 finds the same entry as 0x1010 with 0.
        // An unknown id gives null and is not added, unlike in Demand().
        const auto it = demands.find(base + offset);
        return it == demands.end() ? nullptr : &it->second;
    }
    void UpdateBuildingContribution(Uint32, const Float32*, const Float32*) override {}
    void GetWealthSplit(Float32 (&)[4], Uint32, Uint32) override {}
    Sint32 GetWorkforceFor(Uint32) override { return 0; }
    void GetDemandValues(std::map<Uint32, Sint32>&) override {}
    bool AddDemand(cIVYRDemand*) override { return false; }
    // The demand of the id, made when absent.
    cTestDemand& Demand(Uint32 id)
    {
        // Entries of a map stay where they are when others are added, so the reference holds until
        // this entry is erased or the map is cleared.
        cTestDemand& demand = demands[id];
        demand.id = id;
        return demand;
    }

    std::map<Uint32, cTestDemand> demands;
};

// A traffic simulator with no traffic.
class cTestTraffic : public cStandIn<cTestTrafficSimulator>
{
public:
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0.0f;
    }
    Float32 GetFreightRate() const override { return 0.0f; }
    Uint8 GetRoadAccessAt(Sint32, Sint32) const override { return reach; }
    bool HasLotTrip(cIVYRLot* lot, Uint32 kind) const override
    {
        // Lot and kind must both match an entry, so a trip of another kind from the same lot does
        // not count.
        return trips.count({lot, kind}) > 0;
    }
    cIVYRZurGridUint8* GetTrafficGrid(Uint32 index) const override
    {
        // Only index 0 has a grid, and that one is null until the test sets it. The pointer is
        // plain, so the test keeps the grid alive.
        return index == 0 ? tripLengths : nullptr;
    }
    Uint8 reach = 0;
    std::set<std::pair<cIVYRLot*, Uint32>> trips;
    cIVYRZurGridUint8* tripLengths = nullptr;
};

// Building types with their purposes and a development grid at city resolution.
class cTestDevelopment : public cFakeCatalogue
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        // The result points into the map, so it is valid only while the record stays there.
        const auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    // Gives the plain pointer without passing on a reference; it is null before SetUp() and after
    // TearDown().
    cIVYRZurGridUint8* GetBuildingGrid() const override { return grid; }

    std::map<Uint32, sVYRBuildingRecord> records;
    cKWRefPtr<cVYRZurGrid<Uint8>> grid;
};

class cServicesTest : public cSimulatorFrameTest
{
protected:
    void SetUp() override
    {
        // Runs first because the lines below already use testCity.
        cSimulatorFrameTest::SetUp();
        testCity->subsystems[kVYRSubsystemDemandSimulator] = &demands;
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &development;
        // Comes after both entries, so that the cached pointers include them.
        CacheCitySubsystems();
        development.grid = new cVYRZurGrid<Uint8>();
        development.grid->Init();
        // One grid cell per city cell, so a test can use city coordinates directly.
        development.grid->SetCellSize(1);
    }
    void TearDown() override
    {
        // The grid is let go before the base takes the city down, the reverse of the order in
        // SetUp().
        development.grid.Reset();
        cSimulatorFrameTest::TearDown();
    }
    // Delivers a simulation event or another message without objects.
    static bool Deliver(cIKWMessageTarget& target, Uint32 type, Uint32 data3 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        // The value goes in slot 3, the same slot in which DeliverBuilding() puts the occupant
        // type.
        message->SetData(3, data3);
        return target.DoMessage(message);
    }
    // An occupant message for a building of the type.
    static bool DeliverBuilding(cIKWMessageTarget& target, Uint32 type, Uint32 buildingType)
    {
        // A new building for each call, held here only until the function returns; a target that
        // wants to keep it needs a reference of its own.
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(buildingType);
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(3, kVYROccupantTypeBuilding);
        // Passed as the building interface, so the pointer stored is that base of the object.
        message->SetObject(2, static_cast<cIVYRBuildingOccupant*>(building.get()));
        return target.DoMessage(message);
    }

    // The subsystem table holds plain addresses of these two, so they are members and last as long
    // as the fixture.
    cTestDemandSimulator demands;
    cTestDevelopment development;
};
