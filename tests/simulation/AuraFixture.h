#pragma once

// The aura's test city: the civic test city with stand-ins for the simulators whose grids and
// strikes the aura reads, a zone manager that zones every cell alike, a disaster layer that
// records riots, and the aura's tuning exemplar.

#include "tests/effects/DisasterLayerDefaults.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/services/cVYRAuraSimulator.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/simulation/CivicFixture.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/ResidentGridsStandIn.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/ServicesFixture.h"

#include <string>
#include <vector>

constexpr cKWPersistResourceKey kTestAuraTuningKey{0x6534284a, 0xe7e2c2db, 0xaa023079};

// Builds a grid with the same value in every cell, so an expected result does not depend on the
// position that is read.
template <typename T>
cKWRefPtr<cVYRZurGrid<T>> AuraTestGrid(Sint32 cellSize, T value)
{
    cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
    grid->Init();
    grid->SetCellSize(cellSize);
    grid->Fill(value);
    return grid;
}

// What the strike ends were asked, in order.
using cStrikeLog = std::vector<std::string>;

// Every cell in one zone.
class cAuraZones : public cStandIn<cIVYRZoneManager>
{
public:
    // There is no zone grid to read: code under test has to ask GetZoneType cell by cell.
    cIVYRZurGridSint8* GetZoneGrid() const override { return nullptr; }
    Sint32 GetZoneCellCount(Uint32) const override { return 0; }
    Sint32 GetZoneValueA(Uint32) const override { return 0; }
    Sint32 GetCityCellCount() const override { return 0; }
    Uint32 GetIndexedValue(Sint32, Sint32) override { return 0; }
    Sint32 GetSpareValue() const override { return 0; }
    bool PlaceZone(cPXRectBitGrid&, Uint32, bool, bool, bool, bool, bool, Sint64*, Sint32*,
                   std::set<cIVYRLot*>*) override
    {
        return false;
    }
    // Only x counts. With commercialFrom at 10, x = 9 answers 1 for residential and x = 10 answers
    // 4 for commercial. The default of 1 << 20 is 1048576, so cells below that x are residential
    // until a test lowers it.
    Sint32 GetZoneType(Sint32 x, Sint32) const override { return x < commercialFrom ? 1 : 4; }
    bool IsRCIZoneType(Uint32) const override { return true; }
    bool GetZoneOverlayKey(Uint32, cKWPersistResourceKey&) const override { return false; }
    Uint32 GetZoneOverlayColor(Uint32) const override { return 0; }
    Uint8 GetZoneOverlayAlpha() const override { return 0; }
    Uint8 GetDefaultZoneOverlayAlpha() const override { return 0; }
    void SetZoneOverlayAlpha(Uint8) override {}
    Sint32 GetZoneMinSize(Uint32) const override { return 1; }
    Sint32 GetZoneMaxSize(Uint32) const override { return 64; }
    // Cells from this x on are commercial, those before residential.
    Sint32 commercialFrom = 1 << 20;
};

class cAuraResidential : public cResidentialStandIn
{
public:
    // Answers the address of out without writing to it, so the caller reads back whatever it had
    // put there.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    void GetResidentGrids(cIVYRZurGridUint16** g1, cIVYRZurGridUint16** g2,
                          cIVYRZurGridUint16** g3) override
    {
        VYRTestHandOutGrids(counts, g1, g2, g3);
    }
    cIVYRZurGridFloat32* GetFloatGridByID(Uint32 id) override
    {
        // Two numbers lead to the grids a test can set, and all others answer null. So do these
        // two while their grid is not set.
        return id == 0x69d5c324 ? first.get() : id == 0x69d5c330 ? second.get() : nullptr;
    }
    bool EndHealthStrike() override
    {
        log->push_back("health");
        return true;
    }
    bool EndSchoolStrike() override
    {
        log->push_back("school");
        return true;
    }

    // These stay empty until a test assigns grids, for instance from AuraTestGrid.
    cKWRefPtr<cVYRZurGrid<Uint16>> counts[3];
    cKWRefPtr<cVYRZurGrid<Float32>> first;
    cKWRefPtr<cVYRZurGrid<Float32>> second;
    cStrikeLog* log = nullptr;
};

class cAuraPolice : public cPoliceStandIn
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return nullptr; }
    Sint32 GetPrisonersInJails() override { return 0; }
    Uint32 TakeCriminalsAtLarge() override { return 0; }
    void EndPeriod() override {}
    // Only the end of a strike is recorded. It reports success, as do the other strike ends in
    // this fixture.
    bool StrikeEnd() override
    {
        log->push_back("police");
        return true;
    }
    cStrikeLog* log = nullptr;
};

class cAuraFire : public cStandIn<cIVYRFireProtectionSimulator>
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return nullptr; }
    cVYRDepartmentBudget* GetDepartmentBudget() override { return nullptr; }
    bool IsFireStation(cIVYROccupant*) override { return false; }
    bool GetStationBudget(cIVYROccupant*, Uint32*, Uint32*) override { return false; }
    bool SetStationFunding(cIVYROccupant*, const Float32*) override { return false; }
    void GetStationEffectiveness(Float32*, cIVYROccupant*) override {}
    bool IsStriking() override { return false; }
    void GetStrikeChance(Float32*) override {}
    bool StrikeBegin(cIVYROccupant*) override { return false; }
    bool StrikeEnd() override
    {
        log->push_back("fire");
        return true;
    }
    Uint32 GetStrikeStartDay() override { return 0; }
    Sint32 GetStrikeDays() override { return 0; }
    Sint32 GetStrikingStations(cVYROccupantRefList&) override { return 0; }
    bool IsStationStriking(cIVYROccupant*) override { return false; }
    Float32 GetAverageCoverage() override { return 0.0f; }
    // Hands out the address of the member, so a change a test makes to covered later is seen
    // through a pointer fetched earlier.
    const Float32* GetCoveredFraction() override { return &covered; }
    bool GetCoverageDistance(cIVYROccupant*, const Float32*, Float32*, Float32*) override
    {
        return false;
    }
    Sint32 GetStationCount() override { return 0; }
    Float32 GetTruckRadius(cIVYROccupant*) override { return 0.0f; }
    void GetFireStations(cVYROccupantRefList&) override {}
    bool GetStationFunding(cIVYROccupant*, Float32*, Float32*) override { return false; }
    Float32 covered = 0.0f;
    cStrikeLog* log = nullptr;
};

class cAuraTraffic : public cTestTraffic
{
public:
    using cTestTraffic::GetTrafficGrid;
    // Overriding one GetTrafficGrid hides the base's other overloads of that name, and the using
    // line above brings them back. Indexes 0 and 1 answer the test's grids, and larger ones answer
    // null without reading past the array.
    cIVYRZurGridUint8* GetTrafficGrid(Uint32 index) const override
    {
        return index < 2 ? grids[index].get() : nullptr;
    }
    cKWRefPtr<cVYRZurGrid<Uint8>> grids[2];
};

class cAuraPollution : public cPollutionStandIn
{
public:
    cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) override
    {
        // The kind is checked against the size of the array first, and a kind whose grid was never
        // set answers null as well.
        return kind < kVYRPollutionKindCount ? grids[kind].get() : nullptr;
    }
    cKWRefPtr<cVYRZurGrid<Sint16>> grids[kVYRPollutionKindCount];
};

// Stands in for the riot and keeps a list of the places where one was started. It is a plain
// member of cAuraDisasters, so the count must never delete it; refs only shows whether references
// were given back.
class cAuraRiot : public cDisasterManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Stops at 0, because refs is unsigned and one release too many would wrap it to 4294967295.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool StartDisasterAt(Sint32 x, Sint32 z) override
    {
        // Records the cell and reports success, so the caller goes on as if the riot had begun.
        started.emplace_back(x, z);
        return true;
    }
    Uint32 refs = 0;
    std::vector<std::pair<Sint32, Sint32>> started;
};

class cAuraDisasters : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        // Every kind gets the same riot object, so kinds is the only trace of which disaster was
        // asked for.
        kinds.push_back(kind);
        // The reference is taken for the caller, who has to release it. After a balanced use
        // riot.refs is 0 again.
        riot.AddRef();
        return &riot;
    }
    cAuraRiot riot;
    std::vector<Uint32> kinds;
};

class cAuraTest : public cCivicTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the city and the message server used below.
        cCivicTest::SetUp();
        residential.log = police.log = fire.log = &strikes;
        cIVYRCitySubsystem** s = city->subsystems;
        s[kVYRSubsystemZoneManager] = &zones;
        s[kVYRSubsystemResidentialSimulator] = &residential;
        s[kVYRSubsystemPoliceSimulator] = &police;
        s[kVYRSubsystemFireProtectionSimulator] = &fire;
        s[kVYRSubsystemTrafficSimulator] = &traffic;
        s[kVYRSubsystemPollutionSimulator] = &pollution;
        s[kVYRSubsystemDisasterLayer] = &disasters;
        CacheCitySubsystems();
        // From here on posts receives the aura's map change messages, until TearDown removes it.
        messages->AddTarget(&posts, kMessageTypeAuraMapChanged);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&posts, kMessageTypeAuraMapChanged);
        // aura is null in a test that never called Aura().
        if (aura)
            aura->Shutdown();
        // The simulator is let go while the city and services of the base fixture still exist, as
        // the base TearDown runs last.
        aura.Reset();
        cCivicTest::TearDown();
    }
    // The tuning exemplar for the next Aura().
    cIKWPropertyHolder* AuraTuning()
    {
        // Made on the first call and reused afterwards, so several calls in one test add
        // properties to the same exemplar.
        if (!auraTuning)
            auraTuning = Exemplar(kTestAuraTuningKey, 0);
        return auraTuning;
    }
    // The budget and the aura over the packed tuning, initialised.
    cVYRAuraSimulator& Aura()
    {
        // The budget is set up before the aura exists, so that it is there when Init runs.
        Budget();
        aura = new cVYRAuraSimulator();
        // The simulator is put in its slot and the cache is renewed before Init, so that lookups
        // made during Init already find it.
        city->subsystems[kVYRSubsystemAuraSimulator] = aura.get();
        CacheCitySubsystems();
        aura->Init();
        return *aura;
    }
    // The cast picks the message target side of the simulator, which is how the test hands it
    // messages directly without the message server.
    cIKWMessageTarget& AuraTarget() { return *static_cast<cIKWMessageTarget*>(aura.get()); }
    bool AuraEvent(Uint32 type, Uint32 data3 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        // data3 travels in data slot 3 of the message, and is 0 unless the test gives a value.
        message->SetData(3, data3);
        return AuraTarget().DoMessage(message);
    }
    // Runs the cycle's steps until it is idle again; answers the steps taken.
    int RunAuraCycle()
    {
        int steps = 0;
        // Stage 0 means idle, so a cycle that has not started gives 0 steps. The limit keeps a
        // cycle that never ends from hanging the test; an answer of 1000 means the limit was
        // reached.
        while (aura->GetStage() != 0 && steps < 1000)
        {
            // Each idle message lets the simulator do one portion of its work, with 1000 passed in
            // data slot 3.
            AuraEvent(kVYRMessageZurIdle, 1000);
            ++steps;
        }
        return steps;
    }
    // A lot of the size at (x, z) whose building houses the residents.
    cVYRBuildingOccupant& ResidentLot(Sint32 x, Sint32 z, Uint8 size,
                                      const cVYRUsageGroup& residents)
    {
        cVYRBuildingOccupant& building =
            CivicBuilding(x, 0xf00 + static_cast<Uint32>(x * 64 + z), size, z);
        // Replaces the lot's usage groups as a whole, so the given residents are the only group
        // left on it.
        LotOf(building).GetUsageGroups() = {residents};
        return building;
    }

    cStrikeLog strikes;
    cAuraZones zones;
    cAuraResidential residential;
    cAuraPolice police;
    cAuraFire fire;
    cAuraTraffic traffic;
    cAuraPollution pollution;
    cAuraDisasters disasters;
    cIKWPropertyHolder* auraTuning = nullptr;
    // Empty until Aura() is called; the helpers that send messages or read the stage need it to be
    // set.
    cKWRefPtr<cVYRAuraSimulator> aura;
};
