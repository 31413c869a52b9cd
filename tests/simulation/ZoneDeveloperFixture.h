/*
 * Builds a city in which the real zone developer runs against real zone, occupant and network
 * managers, while the systems around it are replaced by recorders. The fixture puts them all into
 * the subsystem table, starts them and posts the city's start to the developer. A test then zones
 * an area and reads the outcome from the recorders: paths from the tools, new lots from the
 * buildings, cells from the demolition. The recorders mostly keep plain pointers, so what a test
 * hands them has to live as long as they do.
 */
#pragma once

// A small city for the zone developer: the real zone, occupant and network managers and lots,
// network tools that record the paths they are asked for (and plan streets on request), real
// network pieces on cells, and a building development stand-in that counts new lots.

#include "app/VYRAppMessages.h"
#include "city/cIVYRLotConfigurationFilter.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRLot.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "tests/city/FakeApp.h"
#include "tests/city/ZoneFixture.h"
#include "tests/util/RectCompare.h"
#include "util/cPXRectBitGrid.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A tool that records each path; planned pieces are what the test puts in `planned`.
class cZoneDevTool : public cVYRNetworkPlacementTool
{
public:
    // The log is held by reference and shared by all tools, so the entries show the order across
    // types; its owner has to outlive the tools.
    cZoneDevTool(Uint32 toolType, std::vector<std::string>& log)
        : cVYRNetworkPlacementTool(toolType), type(toolType), mLog(log)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Deletes the tool at a count of 1 and also at 0, so one that was never referenced goes with
    // its first Release.
    Uint32 Release() override
    {
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }
    bool Init() override
    {
        mLog.push_back("init " + std::to_string(type));
        return true;
    }
    bool Shutdown() override { return true; }
    // Only counts. The recorded paths and planned cells stay, so a test that wants them gone
    // clears them itself.
    void Reset() override { ++resets; }
    // A planned path marks its cells as planned pieces connecting along it.
    bool PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32,
                      cIVYRNetworkPlacementTool*, bool commit, Sint32) override
    {
        // Recorded before the refusal, so refused, planned and committed paths all appear, with
        // their ends in the order given.
        paths.push_back({x1, z1, x2, z2});
        if (refuseAll)
            return false;
        // Only a path that isn't committed leaves planned cells. The ends are sorted first, so a
        // path may run either way. From 3,7 to 3,5 it marks the cells 3,5, 3,6 and 3,7 with
        // 0x02000200, which is sides 1 and 3 with one byte for each side. A path along x gets
        // sides 0 and 2. A single cell counts as running along z.
        if (!commit)
            for (Sint32 x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                for (Sint32 z = std::min(z1, z2); z <= std::max(z1, z2); ++z)
                    planned[{x, z}] = x1 == x2 ? 0x02000200u : 0x00020002u;
        return true;
    }
    Uint32 GetPieceEdgeAt(Uint32 x, Uint32 z, Uint32) override
    {
        // The coordinates come in unsigned and are converted to match the signed keys; a cell
        // without a plan answers 0, no connection.
        const auto it = planned.find({Sint32(x), Sint32(z)});
        return it == planned.end() ? 0 : it->second;
    }
    Uint32 type;
    Uint32 refs = 0;
    Uint32 resets = 0;
    bool refuseAll = false;
    std::vector<KWRect> paths;
    // Tests may also fill this directly to pretend that a piece is planned.
    std::map<std::pair<Sint32, Sint32>, Uint32> planned;

private:
    std::vector<std::string>& mLog;
};

// The real network manager with only the making of its tools replaced, so the developer reaches
// the recorders by the ordinary way.
class cZoneDevNetworks : public cVYRNetworkManager
{
public:
    explicit cZoneDevNetworks(std::vector<std::string>& log) : mLog(log) {}
    // Keeps no references: an entry is usable only while the tool is held elsewhere, and a second
    // tool of a type replaces the first.
    std::map<Uint32, cZoneDevTool*> made;

protected:
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        auto* tool = new cZoneDevTool(type, mLog);
        made[type] = tool;
        return tool;
    }

private:
    std::vector<std::string>& mLog;
};

// A growth developer of one purpose and wealth with a fixed desirability.
class cZoneDevGrowth : public cGrowthDeveloperStandIn
{
public:
    cZoneDevGrowth(Uint32 developerPurpose, Uint32 developerWealth, Sint16 value)
        : purpose(developerPurpose), wealth(developerWealth), desirability(value)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed, so the object never deletes itself and the test that made it owns it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetPurpose() const override { return purpose; }
    Uint32 GetWealth() const override { return wealth; }
    // The same value for every cell, which leaves the choice between developers independent of the
    // place.
    Sint16 GetDesirabilityAt(Sint32, Sint32) override { return desirability; }
    Uint32 purpose;
    Uint32 wealth;
    Sint16 desirability;
};

// Answers from tables the test fills and notes what the developer reports. The tables hold plain
// pointers to developers and lots, so these must stay alive while they are used.
class cZoneDevBuildings : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        const auto it = records.find(id);
        // The address stays valid while the test adds further records, because a map doesn't move
        // its elements.
        return it == records.end() ? nullptr : &it->second;
    }
    void ReleaseConstructionResources(Uint16) override {}
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 type) const override
    {
        const auto it = developers.find(type);
        return it == developers.end() ? nullptr : it->second;
    }
    void OnLotCreated(cIVYRLot* lot) override { created.push_back(lot); }
    // Notes the request and reports success without putting a building on the lot, so the lot
    // remains as it was.
    bool BuildOnLot(cIVYRLot* lot, Uint32 id) override
    {
        built.emplace_back(lot, id);
        return true;
    }
    std::vector<std::pair<cIVYRLot*, Uint32>> built;
    std::map<Uint32, cIVYRGrowthDeveloper*> developers;
    std::map<Uint32, sVYRBuildingRecord> records;
    std::vector<cIVYRLot*> created;
};

// The traffic simulator's lot pass holds one of the developer's iterators.
class cZoneDevTraffic : public cStandIn<cTestTrafficSimulator>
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
    cIVYRLotListIterator* GetScanLotList() const override { return scanning; }
    // Null means that no pass is under way. A test sets it to one of the developer's iterators to
    // act as a pass in progress.
    cIVYRLotListIterator* scanning = nullptr;
};

// Keeps the cells it is asked to demolish.
class cZoneDevDemolition : public cFakeDemolition
{
public:
    bool DemolishCells(bool, const cPXRectBitGrid* cells, Uint32, Uint32, bool,
                       cIVYROccupantFilter*, Sint64*, cVYROccupantSet*, cIVYROccupant*, Uint32,
                       Uint32) override
    {
        // The bounds are inclusive, hence the comparisons with <=. Only cells set in the grid are
        // kept, and the same cell asked for twice appears once. Nothing is really removed from the
        // city and the out parameters are left alone.
        const KWRect& r = cells->GetRect();
        for (Sint32 x = r.left; x <= r.right; ++x)
            for (Sint32 z = r.top; z <= r.bottom; ++z)
                if (cells->IsSet(x, z))
                    demolishedCells.insert({x, z});
        return true;
    }
    std::set<std::pair<Sint32, Sint32>> demolishedCells;
};

// A lot configuration of every purpose and wealth, of a size and a building list.
class cZoneDevConfiguration : public cFakeConfiguration
{
public:
    cZoneDevConfiguration(Uint32 configurationId, Uint8 w, Uint8 d, std::vector<Uint32> buildings)
    {
        id = configurationId;
        SetSize(w, d);
        // Replaces the whole list through the reference that the base returns.
        GetListedIds() = std::move(buildings);
    }
    bool HasPurposeKind(Uint32) const override { return true; }
    bool HasWealthKind(Uint32) const override { return true; }
};

// Hands out the configurations its filter accepts, without references.
class cZoneDevConfigurations : public cFakeConfigurations
{
public:
    // Adds to the set without clearing it, so the returned count includes whatever the caller had
    // in it already. With no filter, everything offered is accepted.
    Uint32 GetLotConfigurations(cVYRLotConfigurationSet& out,
                                cIVYRLotConfigurationFilter* filter) override
    {
        for (cIVYRLotConfiguration* configuration : offered)
            if (!filter || filter->IsLotConfigurationIncluded(configuration))
                out.insert(configuration);
        return static_cast<Uint32>(out.size());
    }
    // Clearing is enough, because no references were taken when the set was filled; releasing the
    // entries here would take away references of the test.
    void ReleaseLotConfigurations(cVYRLotConfigurationSet& set) override { set.clear(); }
    // The test owns these and has to keep them alive.
    std::vector<cIVYRLotConfiguration*> offered;
};

// Mirrors the registrations, so a test can check after a shutdown that nothing is left behind.
class cZoneDevCheats : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 code, const cIKWString& word) override
    {
        codes[code] = word.ToChar();
        return true;
    }
    bool UnregisterCheatCode(Uint32 code) override { return codes.erase(code) > 0; }
    bool AddNotificationTarget(cIKWMessageTarget*, Uint32 code) override
    {
        // Only the code is remembered, not the target: a second target for the same code gets
        // false, and removing one removes the code.
        return targets.insert(code).second;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32 code) override
    {
        return targets.erase(code) > 0;
    }
    std::map<Uint32, std::string> codes;
    std::set<Uint32> targets;
};

class cZoneDevApp : public cFakeApp
{
public:
    bool GetDeveloperFlag() const override { return developer; }
    bool developer = false;
};

// Keeps the messages of one type that reach it.
class cZoneDevRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // There is no check of the type here, so the choice of messages is made by what the recorder
    // is registered for. It keeps data word 1 alone.
    bool DoMessage(cIKWMessage* message) override
    {
        words.push_back(message->GetData(1));
        return true;
    }
    std::vector<Uint32> words;
};

// Owns the managers and the developer by counted pointers and the recorders as members, whose
// addresses go into the subsystem table.
class cZoneDeveloperTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        occupants = NewOccupantManager(64);
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        networks = new cZoneDevNetworks(toolLog);
        s[kVYRSubsystemNetworkManager] = static_cast<cIVYRNetworkManager*>(networks.get());
        s[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        s[kVYRSubsystemTrafficSimulator] = &traffic;
        s[kVYRSubsystemDemolition] = &cells;
        s[kVYRSubsystemLotConfigurationManager] = &offers;
        developer = new cVYRZoneDeveloper();
        // A fixed seed makes the developer's random choices the same in every run, so tests can
        // expect exact lots.
        developer->GetRandom().Seed(7);
        // One object fills two slots, each through the interface its users expect there.
        s[kVYRSubsystemZoneDeveloper] = static_cast<cIVYRZoneDeveloperControl*>(developer.get());
        s[kVYRSubsystemLotManager] = static_cast<cIVYRZoneDeveloper*>(developer.get());
        // Has to come after the last slot is filled and before the first Init, which may already
        // look for the others.
        CacheCitySubsystems();
        networks->Init();
        Manager();
        ASSERT_TRUE(developer->Init());
        PostCityInit();
    }
    // The developer goes first, while the managers it works with still run. The pieces are then
    // taken out of the occupant manager before the references to them are dropped and before it
    // shuts down.
    void TearDown() override
    {
        developer->Shutdown();
        developer.Reset();
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), false, 0);
        placed.clear();
        networks->Shutdown();
        networks.Reset();
        occupants->Shutdown();
        occupants.Reset();
        cZoneTest::TearDown();
    }
    // Goes to the developer alone and directly, so a test can repeat it without disturbing the
    // other systems.
    void PostCityInit()
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessagePostCityInit));
        developer->DoMessage(message);
    }
    // A type for which no tool was made throws, which fails the test at once.
    cZoneDevTool& Tool(Uint32 type) { return *networks->made.at(type); }
    // A real piece of the types with connections toward the network sides, in the occupant
    // manager; the insertion message is not sent.
    cVYRNetworkOccupant& Piece(Sint32 x, Sint32 z, Uint32 typeMask, Uint32 sides)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        // A cell measures 16 units, so cell 2,3 has its corners between 32,48 and 48,64.
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(typeMask);
        // Each connected side puts a 2 into its own byte: sides 5, that is 0 and 2, give
        // 0x00020002, the same word as a planned path along x. Every type in the mask gets this
        // word.
        Uint32 word = 0;
        for (Uint32 side = 0; side < 4; ++side)
            if (sides & (1u << side))
                word |= 2u << (8 * side);
        for (Uint8 type = 0; type < 13; ++type)
            if (typeMask & (1u << type))
                piece->SetEdgeWord(type, word);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        // The reference returned stays good when the list grows, as only the counted pointers move
        // and not the pieces. The list also tells TearDown what to remove.
        placed.push_back(piece);
        return *piece;
    }
    // Zones the rectangle through the zone manager, which develops it.
    void ZoneArea(KWRect rect, Uint32 zone) { ASSERT_TRUE(Zone(rect, zone)); }
    // Zones the rectangle without developing it.
    void PaintZone(KWRect rect, Uint32 zone)
    {
        cIVYRCitySubsystem** s = testCity->subsystems;
        // With its slot empty and the cache renewed, the zone manager finds no developer to call.
        // The lot manager slot still holds it, so lots can be looked up as before.
        s[kVYRSubsystemZoneDeveloper] = nullptr;
        CacheCitySubsystems();
        // An expectation and not an assertion, because an early return would leave the slot empty
        // for the rest of the test.
        EXPECT_TRUE(Zone(rect, zone));
        s[kVYRSubsystemZoneDeveloper] = static_cast<cIVYRZoneDeveloperControl*>(developer.get());
        CacheCitySubsystems();
    }
    // The lot rectangles in the list's order.
    std::vector<KWRect> LotRects()
    {
        std::vector<KWRect> out;
        cIVYRLotListIterator* iterator = developer->NewLotIterator();
        cIVYRLot* lot = nullptr;
        // Next fills in the lot and returns false at the end, so an empty city gives an empty
        // list.
        while (iterator->Next(lot))
        {
            KWRect r;
            lot->GetCellRect(r.left, r.top, r.right, r.bottom);
            out.push_back(r);
        }
        // The iterator is the caller's to end, through its own Destroy and not with delete.
        iterator->Destroy();
        return out;
    }

    // Declared ahead of the networks and so destroyed after them; the tools write to it by
    // reference.
    std::vector<std::string> toolLog;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cZoneDevNetworks> networks;
    // The recorders too are declared before the developer, so they outlast its pointer.
    cZoneDevBuildings buildings;
    cZoneDevTraffic traffic;
    cZoneDevDemolition cells;
    cZoneDevConfigurations offers;
    cKWRefPtr<cVYRZoneDeveloper> developer;
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> placed;
};
