#pragma once

// An application whose game Lua state, nation and region a tutorial test gives it; the region
// holds regional cities made from an identifier and a save file name.

#include "tests/effects/DisasterLayerDefaults.h"
#include "app/VYRServiceCache.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/cKWFrameWork.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "region/cVYRRegionalCity.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/city/FakeApp.h"
#include "tests/city/StandIn.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/effects/FireDisasterManagerDefaults.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Lives as a member of the fixture, so its reference count is fixed at 1 and releasing it destroys
// nothing.
class cTutorialTestRegion final : public cIVYRRegion
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    const cIKWString& GetName() const override { return folder; }
    void SetName(const cIKWString&) override {}
    const cIKWString& GetFolderName() const override { return folder; }
    void SetFolderName(const cIKWString&) override {}
    void LoadSettings() override {}
    bool Open() override { return true; }
    bool Close() override { return true; }
    void Delete() override {}
    // Hands out a pointer into the map, valid while that entry stays there, or null for a position
    // without a city. The map is mutable because a const call has to give a holder that can be
    // changed.
    sVYRRegionCityHolder* GetCityAt(Sint32 x, Sint32 z) const override
    {
        const auto it = placed.find({x, z});
        return it == placed.end() ? nullptr : &it->second;
    }
    void AddCity(cIVYRRegionalCity*) override {}
    void RemoveCity(sVYRRegionCityHolder*&) override {}
    void DeleteCity(sVYRRegionCityHolder*&) override {}
    bool ReloadCity(sVYRRegionCityHolder*&) override { return false; }
    void StoreCurrentCityDeals() override {}
    bool MoveCity(cIVYRRegion*, cIVYRRegionalCity*, Sint32, Sint32) override { return false; }
    // Replaces whatever the caller's list held with a copy of this one.
    void GetCities(cVYRRegionalCityList& out) const override { out = cities; }
    Uint32 GetTerrainType() const override { return 0; }
    void SetTerrainType(Uint32) override {}
    Sint32 GetHighlightValue() const override { return 0; }
    void GetWaterLevels(Uint8&, Uint8&) const override {}
    bool ResetTutorialCity(Uint32 id) override
    {
        resets.push_back(id);
        return true;
    }
    void GetTiles(std::vector<sVYRRegionTile>&) const override {}
    void GetTileBounds(Sint32 (&rect)[4]) const override
    {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
    }
    bool IsOpen() const override { return true; }
    void TakeUnreadableCityFiles(std::vector<sVYRUnreadableCityFile>& out) override { out.clear(); }

    // Adds to the list that GetCities copies and not to placed, so GetCityAt finds such a city
    // just when the test also places it there.
    void AddCity(Uint32 id, const std::string& file)
    {
        cKWRefPtr<cIVYRRegionalCity> city(new cVYRRegionalCity());
        city->SetCityID(id);
        city->SetFilePath(cPXString(file.c_str()));
        cities.push_back(city);
    }

    cPXString folder;
    cVYRRegionalCityList cities;
    // The cities that GetCityAt answers, by region position.
    mutable std::map<std::pair<Sint32, Sint32>, sVYRRegionCityHolder> placed;
    std::vector<Uint32> resets;
};

class cTutorialTestNation final : public cStandIn<cIVYRNation>
{
public:
    // Count and index follow the pointer: one region at index 0 when it is set, otherwise none and
    // index -1.
    Uint32 GetRegionCount() const override { return region ? 1 : 0; }
    Sint32 GetCurrentRegionIndex() const override { return region ? 0 : -1; }
    void GetRegionsFolder(cIKWString&) const override {}
    cIVYRRegion* GetCurrentRegion() const override { return region; }
    bool FindRememberedRegion(Sint32&) const override { return false; }
    // The index is ignored, so any number gives the one region.
    cIVYRRegion* GetRegion(Sint32) const override { return region; }
    void SetCurrentRegion(Sint32) override {}
    void DeleteRegion(Sint32) override {}
    Sint32 AddNewRegion(const cIKWString&) override { return -1; }
    void InstallTutorialRegions() override {}
    void GetDownloadsFolder(cIKWString&) const override {}
    Float32 GetTuningValue(Uint32) override { return 0.0f; }
    Float32 GetRegionalDemand(Uint32) override { return 0.0f; }

    cIVYRRegion* region = nullptr;
};

// A lot manager of one lot, under one cell or, with everywhere, under every cell.
class cTutorialTestLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        // The condition as a whole chooses between lot and null, because the conditional operator
        // binds more loosely than the || before it.
        return everywhere || (x == cellX && z == cellZ) ? lot.get() : nullptr;
    }
    // Reports no lots and leaves the list as it was, so code under test can find the lot through
    // GetLot alone.
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }

    cKWRefPtr<cIVYRLot> lot;
    bool everywhere = false;
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
};

// The fire kind's manager, counting what it is handed, the references held on it, and
// reporting the fires the test says burn.
class cTutorialTestFires final : public cDisasterManagerDefaults,
                                 public cFireDisasterManagerDefaults
{
public:
    // Answers for the fire interface alone and leaves the output untouched for any other. The
    // object has two bases, so the cast is needed to hand out the address of the right one.
    // Success adds a reference that the caller has to release.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRFireDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRFireDisasterManager*>(this);
        ++refs;
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // The count starts at 0 and nothing is destroyed on reaching it, so a test reads 0 when its
    // callers have released as often as they acquired.
    Uint32 Release() override { return --refs; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    bool StartFireAtBuilding(cIVYROccupant* building) override
    {
        // Kept as a plain pointer to compare with, without a reference.
        lit.push_back(building);
        return true;
    }
    bool StartFireInCell(Sint32, Sint32, Uint32, Uint32, Uint32) override { return false; }
    void ForwardToInstance(Uint32) override {}
    void SetFireCause(Uint32 cause) override { causes.push_back(cause); }
    Uint32 GetBurningFireCount() override { return burning; }
    int refs = 0;
    std::vector<cIVYROccupant*> lit;
    std::vector<Uint32> causes;
    Uint32 burning = 0;
};

class cTutorialTestDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        if (kind != kVYRDisasterKindFire)
            return nullptr;
        // The reference added here belongs to the caller. Left out, a correct Release by the
        // caller would take the count below zero.
        fires.AddRef();
        return &fires;
    }
    cTutorialTestFires fires;
};

class cTutorialTestApp : public cFakeApp
{
public:
    bool SavePreferences() override
    {
        ++saves;
        return true;
    }
    cIKWLuaState* GetGameLuaState() const override { return state; }
    bool GetDeveloperFlag() const override { return debug; }
    cIVYRNation* GetNation() const override { return nation; }
    // Stays usable before a nation is given: no nation means no current region.
    cIVYRRegion* GetCurrentRegion() const override { return nation ? nation->region : nullptr; }
    cIVYRTutorialRegistry* GetTutorialRegistry() const override { return registry; }
    bool SaveCityWithMessages(bool, bool) override
    {
        ++citySaves;
        return true;
    }

    bool ExitToRegion(bool ask) override
    {
        // One counter tells the two kinds of exit apart: two that ask and one that does not add up
        // to 201.
        exits += ask ? 100 : 1;
        return true;
    }

    int saves = 0;
    int citySaves = 0;
    int exits = 0;
    bool debug = false;
    // The three pointers below are not owned. The fixture fills them in and keeps their objects
    // alive as its own members.
    cIKWLuaState* state = nullptr;
    cTutorialTestNation* nation = nullptr;
    cIVYRTutorialRegistry* registry = nullptr;
};

// A framework with a running message server, the advisor system over a Lua state (which hands
// the state to the registry), the registry, and a region whose cities the test adds.
#include "advisors/cVYRAdvisorSystem.h"
#include "advisors/tutorial/cVYRTutorialRegistry.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "tests/framework/MessageTestSupport.h"

#include <gtest/gtest.h>

class cTutorialFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework has to be in place before the message server is added to it and
        // initialised.
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        app.state = lua.operator->();
        app.registry = registry.get();
        nation.region = &region;
        app.nation = &nation;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        // This comes last because it takes the services from the installed application, whose
        // state, registry and nation must be set by then.
        CacheAppServices();
    }
    void TearDown() override
    {
        // The system and the advisors go first, while the registry, the cached services and the
        // message server they may still use exist. The rest is then undone roughly in the reverse
        // of SetUp.
        system.Reset();
        advisors.Reset();
        registry->Clear();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    bool Run(const std::string& chunk) { return lua->DoString(chunk.c_str()) == 0; }
    // The scripts, then an advisor system that hands their state to the registry.
    void StartScripts(const std::string& chunk)
    {
        // The scripts have to run before the advisor system starts, as its Init passes on a state
        // that must already hold the tables. A failure leaves this function but not the test that
        // called it.
        ASSERT_TRUE(Run(chunk));
        advisors = new cVYRAdvisorSystem();
        advisors->Init();
    }
    cVYRTutorialSystem& MakeSystem()
    {
        // The assignment drops the fixture's hold on the previous system, so a reference returned
        // by an earlier call must not be used after this.
        system = new cVYRTutorialSystem();
        system->Init();
        return *system;
    }
    // Delivers what was posted.
    void Drain() { messages->ProcessQueue(1000); }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    // Declared ahead of the registry, advisors and system, so it is destroyed after them, members
    // being destroyed in reverse order.
    cLuaUniverse lua;
    cTutorialTestRegion region;
    cTutorialTestNation nation;
    cTutorialTestApp app;
    cKWRefPtr<cVYRTutorialRegistry> registry{new cVYRTutorialRegistry()};
    cKWRefPtr<cVYRAdvisorSystem> advisors;
    cKWRefPtr<cVYRTutorialSystem> system;
};
