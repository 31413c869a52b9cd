#pragma once

// A small city with water for the boat tests: a terrain whose sea level and cell tops the test
// sets, lots by cell, a traffic simulator that reports the test's ferry routes, effects that
// record their starts and stops, and a factory that makes boats.

#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/cVYRWatercraft.h"
#include "automata/water/cVYRWatercraftManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "terrain/cITRNSurfaceWater.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/simulation/cTestTrafficSimulator.h"
#include "tests/terrain/cTestTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Cells of the city along each side.
constexpr Sint32 kWaterCityCells = 64;

// Flat ground under a level sea. Height at a point comes from ground and the top of a cell from
// tops, and neither is derived from the other, so a test that needs both must set both.
class cWaterTerrain final : public cStandIn<cTestTerrain>
{
public:
    Float32 GetSeaLevel() const override { return seaLevel; }
    Float32 GetCellTopAltitude(Uint32 x, Uint32 z) const override
    {
        const auto it = tops.find({x, z});
        // A cell that is not listed lies 5 below the current sea level: 245 with the default of
        // 250, and 255 once a test raises the sea to 260, while ground stays at 245.
        return it == tops.end() ? seaLevel - 5.0f : it->second;
    }
    void GetSurfaceNormal(Float32, Float32, Float32 (&out)[3]) const override
    {
        std::copy(normal, normal + 3, out);
    }
    Float32 GetAltitude(Float32, Float32) const override { return ground; }
    Float32 seaLevel = 250.0f;
    Float32 ground = 245.0f;
    Float32 normal[3] = {0.0f, 1.0f, 0.0f};
    std::map<std::pair<Uint32, Uint32>, Float32> tops;
};

// Water everywhere in the city but on the land cells; deep but on the shallow ones.
class cWaterSurface final : public cStandIn<cITRNSurfaceWater>
{
public:
    Float32 GetDepthByIndex(Uint32) const override { return 10.0f; }
    // The depth is 10 on land cells too. Land shows only in the navigability and deep water
    // answers, so code that judges by depth alone sees water everywhere.
    Float32 GetCellDepth(Uint32, Uint32) const override { return 10.0f; }
    bool IsNavigableAt(Float32 x, Float32, Float32 z, Sint32 radius, cIVYRLot* lot) override
    {
        // Rounds down rather than towards zero: x = -1 becomes cell -1 and is refused, where a
        // plain cast would have made it cell 0, inside the city.
        return IsCellNavigable(static_cast<Sint32>(std::floor(x / 16.0f)),
                               static_cast<Sint32>(std::floor(z / 16.0f)), radius, lot);
    }
    bool IsCellNavigable(Sint32 cx, Sint32 cz, Sint32 radius, cIVYRLot*) override
    {
        // Checks the square of 2 * radius + 1 cells a side. Radius 0 is the cell alone; radius 1
        // is three by three, so a boat needs a cell of water on every side. Beyond the city's edge
        // counts as land, which makes cell 0 fail at radius 1. Shallow cells still pass.
        for (Sint32 x = cx - radius; x <= cx + radius; ++x)
            for (Sint32 z = cz - radius; z <= cz + radius; ++z)
                if (x < 0 || z < 0 || x >= kWaterCityCells || z >= kWaterCityCells ||
                    land.count({x, z}))
                    return false;
        return true;
    }
    cIVYRZurGridUint16* GetWaterBodyGrid() const override { return nullptr; }
    Float32 GetLocalSurfaceAltitude(Uint32, Uint32) const override { return 0.0f; }
    // One array serves all cells, so a flow set by the test applies across the whole city, and a
    // caller writing through the pointer changes it everywhere.
    Float32* GetFlow(Uint32, Uint32) override { return flow; }
    Uint32 GetWaterKind(Uint32, Uint32) const override { return 3; }
    bool IsDeepWaterCell(Sint32 cx, Sint32 cz) const override
    {
        // There is no range check here: a cell outside the city counts as deep unless a test lists
        // it.
        return !shallow.count({cx, cz}) && !land.count({cx, cz});
    }
    std::set<std::pair<Sint32, Sint32>> land;
    std::set<std::pair<Sint32, Sint32>> shallow;
    Float32 flow[3] = {};
};

// Holds its lots by cell and owns a reference to each. The rectangle and neighbour queries find
// nothing, even when lots stand side by side.
class cWaterLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        const auto it = cells.find({x, z});
        return it == cells.end() ? nullptr : it->second.get();
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    // A one-cell lot at the cell.
    cIVYRLot* Add(Sint32 x, Sint32 z)
    {
        // A reference into the map, so the assignment below stores the lot. A second Add at the
        // same cell replaces the first lot, and the pointer returned earlier may then be dangling.
        cKWRefPtr<cIVYRLot>& lot = cells[{x, z}];
        // The coordinates are narrowed to a byte, which is ample for a city of 64 cells but would
        // wrap from 256 on.
        lot = new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0);
        return lot.get();
    }
    std::map<std::pair<Sint32, Sint32>, cKWRefPtr<cIVYRLot>> cells;
};

// Answers with the ferry services the test lists and with zeros for the lot, trip and freight
// figures.
class cWaterTraffic final : public cStandIn<cTestTrafficSimulator>
{
public:
    void GetFerryServices(cVYRFerryServiceList& out) const override
    {
        // Counts the requests, so a test can tell whether the routes were asked for again. It is
        // mutable because the query is const.
        ++asked;
        out = services;
    }
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0;
    }
    Float32 GetFreightRate() const override { return 0; }
    cVYRFerryServiceList services;
    mutable int asked = 0;
};

// Logs "start <name>" and "stop <name>".
class cWaterEffect final : public cEffectDefaults
{
public:
    // The log is kept by reference and shared by the effects of one manager, so entries from
    // several effects stand in the order they happened. It must outlive the effect.
    cWaterEffect(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Reaching zero deletes nothing: the effects manager's list owns the object, so a test may
    // still inspect an effect after the boat has let go of it.
    Uint32 Release() override { return --refs; }
    void Start(Uint32) override
    {
        // Starting an effect that already runs logs another start, so repeated calls can be seen
        // in the log though running does not change.
        running = true;
        log.push_back("start " + name);
    }
    void Stop(Uint32) override
    {
        running = false;
        log.push_back("stop " + name);
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& transform) override { last = transform; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform&) override {}
    std::string name;
    std::vector<std::string>& log;
    bool running = false;
    cVYRModelTransform last;
    Uint32 refs = 0;
};

// Makes an effect for any name except those listed in unknown, and keeps each one for the life of
// the fixture.
class cWaterEffects final : public cEffectsManagerStandIn
{
public:
    using cEffectsManagerStandIn::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        *out = nullptr;
        // A refused name leaves the caller with null as well as false.
        if (unknown.count(name))
            return false;
        // Held through unique_ptr, so the effects stay at their addresses when the vector grows,
        // and pointers handed out before remain good.
        made.push_back(std::make_unique<cWaterEffect>(name, log));
        *out = made.back().get();
        (*out)->AddRef();
        return true;
    }
    // Returns the first effect made under the name. If two boats carry the same effect, the later
    // one has to be reached through made. Null means that no such effect was created.
    cWaterEffect* Find(const std::string& name) const
    {
        for (const auto& effect : made)
            if (effect->name == name)
                return effect.get();
        return nullptr;
    }
    std::set<std::string> unknown;
    std::vector<std::unique_ptr<cWaterEffect>> made;
    std::vector<std::string> log;
};

// A boat whose hull box, in-city bookkeeping and protected timers the tests set.
class cTestBoat final : public cVYRWatercraft
{
public:
    // Without a hull of its own the boat's box follows it, as a model's would.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        // The following box reaches 4 to each side: a boat at x = 512 spans 508 to 516. Once
        // SetHull has been called the stored bounds are used instead.
        if (!mFixedHull)
            for (int i = 0; i < 3; ++i)
            {
                minimum[i] = mPosition[i] - 4.0f;
                maximum[i] = mPosition[i] + 4.0f;
            }
        else
            cVYRWatercraft::GetBoundingBox(minimum, maximum);
    }
    // A hull of the half width around the position.
    void SetHull(Float32 x, Float32 z, Float32 half)
    {
        // From here on the box stays where it was put, even if the boat moves, until SetHull is
        // called again.
        mFixedHull = true;
        mBoundsMin[0] = x - half;
        mBoundsMin[1] = 0.0f;
        mBoundsMin[2] = z - half;
        mBoundsMax[0] = x + half;
        mBoundsMax[1] = 1.0f;
        mBoundsMax[2] = z + half;
    }
    // Changes the radius alone; the bounding box keeps its size.
    void SetHalfLength(Float32 length) { mRadius = length; }
    cVYRWatercraftDriveParams& Drive() { return mDrive; }
    void SetGroups(const std::vector<Uint32>& groups)
    {
        SetPropertyUint32Array(GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
    }
    void SetRoute(std::initializer_list<std::pair<Sint32, Sint32>> cells)
    {
        // Replaces the route instead of adding to it, so an empty list leaves the boat without
        // one.
        mRoute.clear();
        for (const auto& [x, z] : cells)
            mRoute.push_back({x, z, 0, -1});
    }
    void SetStillTimer(Float32 ms) { mStillTimer = ms; }
    bool IsStranded() const { return mStranded != 0; }
    void SetAge(Float32 ms) { mAge = ms; }
    void SetPreviousHeading(Float32 x, Float32 y, Float32 z)
    {
        mPreviousHeading[0] = x;
        mPreviousHeading[1] = y;
        mPreviousHeading[2] = z;
    }
    // The boat placed without the base's city checks.
    void Place(Float32 x, Float32 y, Float32 z, Float32 hx = 0.0f, Float32 hz = 1.0f)
    {
        // Current, previous and drawn positions are made equal, and the headings likewise, so the
        // next step sees neither movement nor turn left over from before. The heading is stored as
        // given, so pass a unit vector. Speed and turn are not touched.
        const Float32 p[3] = {x, y, z};
        const Float32 h[3] = {hx, 0.0f, hz};
        std::copy(p, p + 3, mMotionPosition);
        std::copy(p, p + 3, mPreviousPosition);
        std::copy(p, p + 3, mPosition);
        std::copy(h, h + 3, mHeading);
        std::copy(h, h + 3, mPreviousHeading);
        std::copy(h, h + 3, mDirection);
    }
    bool mFixedHull = false;

protected:
    // A boat given a model key before Init has a test model for its hull.
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        auto* part = new cTestModelInstance(key.instance, {-4.0f, 0.0f, -4.0f, 4.0f, 1.0f, 4.0f});
        // The reference added here is the caller's, as a freshly created object has to be handed
        // over with one.
        part->AddRef();
        *out = part;
        return true;
    }
};

// Makes boats for the watercraft class id.
class cWaterCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the factory is a plain member of the fixture, whose lifetime
    // no reference controls.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Lots and buildings too, for the manager's saved tables.
        if (classId == kVYRLotCID)
        {
            cKWRefPtr<cIVYRLot> lot(new cVYRLot());
            // QueryInterface takes the caller's reference before the local one is dropped. If the
            // interface is refused, dropping the local one frees the object and nothing leaks.
            return lot->QueryInterface(iid, out);
        }
        if (classId == kVYRBuildingOccupantCID)
        {
            cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
            return building->QueryInterface(iid, out);
        }
        if (classId != kVYRWatercraftCID)
            return false;
        // A cTestBoat and not the plain class, so boats the manager creates by class id can be
        // cast to cTestBoat in the tests.
        cKWRefPtr<cIVYRAutomaton> made(new cTestBoat());
        return made->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

class cWaterCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // The pointers are borrowed from the fixture. A subsystem that was not entered reads as
        // null, as the watercraft manager does until Manager() is called.
        const auto it = subsystems.find(which);
        return it == subsystems.end() ? nullptr : it->second;
    }
    std::map<eVYRCitySubsystem, cIVYRCitySubsystem*> subsystems;
};

// The manager with its ferry operations open to the tests.
class cTestWaterManager final : public cVYRWatercraftManager
{
public:
    using cVYRWatercraftManager::_ComputeRouteEnds;
    using cVYRWatercraftManager::_FindTerminal;
    using cVYRWatercraftManager::_GetDockPoint;
    using cVYRWatercraftManager::_LaunchBerthBoat;
    using cVYRWatercraftManager::_LaunchFerries;
    using cVYRWatercraftManager::_LaunchFerry;
    using cVYRWatercraftManager::_LaunchFreeBoat;
    using cVYRWatercraftManager::_ListEdgeCells;
    using cVYRWatercraftManager::_ResolvePathConflicts;
    using cVYRWatercraftManager::_SyncFerryRoutes;
    // Gives out the live table, so entries changed by a test are the ones the manager works with.
    cBerths& Berths() { return mBerths; }
    // The base serves the group as though an exemplar named it.
    void Serve(Uint32 group) { mGroupTemplates[group]; }
    // One answer for all automata: the test decides through inView whether the camera sees them.
    bool IsAutomatonInView(cIVYRAutomaton*) override { return inView; }
    // The automata time rate every boat reads.
    static void SetSpeedFactor(Float32 factor) { sSpeedFactor = factor; }
    bool inView = true;
};

// The city, the boat factory and the subsystems, set up for each test.
class cWaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous factory is kept so that TearDown can put it back; com dies with the fixture
        // and must not stay installed.
        mpBefore = KWGetCOM();
        KWSetCOM(&com);
        // 64 cells of 16 units make a city 1024 units wide, so the default boat position of 512 is
        // its middle.
        city->SetCitySize(kWaterCityCells * 16.0f, kWaterCityCells * 16.0f);
        city->subsystems[kVYRSubsystemTerrain] = &terrain;
        city->subsystems[kVYRSubsystemLotManager] = &lots;
        city->subsystems[kVYRSubsystemTrafficSimulator] = &traffic;
        city->subsystems[kVYRSubsystemEffectsManager] = &effects;
        city->subsystems[kVYRSubsystemSurfaceWater] = &water;
        city->subsystems[kVYRSubsystemAutomataScriptSystem] = scripts.get();
        // Comes after the table is filled, and the caching after that, since the cache is read
        // from the current city.
        SetVYRCity(city.get());
        CacheCitySubsystems();
        cVYRWatercraftManager::ResetTimers();
    }
    void TearDown() override
    {
        // Only tests that asked for the manager have one. It is shut down while the city and the
        // other subsystems are still in place, and leaves the table before its reference is
        // dropped.
        if (manager)
        {
            manager->Shutdown();
            city->subsystems.erase(kVYRSubsystemWatercraftManager);
            manager.Reset();
        }
        // Cached pointers go before the city is withdrawn, as they lead to members that are
        // destroyed with this fixture.
        ClearCitySubsystemCache();
        ClearVYRCity(city.get());
        KWSetCOM(mpBefore);
        cTestWaterManager::SetSpeedFactor(1.0f);
        cVYRWatercraftManager::ResetTimers();
    }
    // An initialised boat at the position, heading along +z.
    cKWRefPtr<cTestBoat> Boat(Float32 x = 512.0f, Float32 z = 512.0f)
    {
        cKWRefPtr<cTestBoat> boat(new cTestBoat());
        boat->Init();
        // Reads the sea level at the time of the call, so a test that wants another level must set
        // it before making the boat.
        boat->Place(x, terrain.seaLevel, z);
        return boat;
    }
    // A boat like Boat() whose hull is a model that carries effects at the points.
    cKWRefPtr<cTestBoat>
    BoatWithEffects(std::initializer_list<std::pair<const char*, const char*>> pointsAndEffects)
    {
        cKWRefPtr<cTestBoat> boat(new cTestBoat());
        // Without a key there would be no model to load at Init, and so no hull for the effects to
        // be attached to.
        boat->AddModelKey({kVYRModelResourceType, 0x1234, 0x500});
        boat->Init();
        boat->Place(512.0f, terrain.seaLevel, 512.0f);
        for (const auto& [point, effect] : pointsAndEffects)
            boat->GetEffects().CreateEffect(point, effect, nullptr);
        return boat;
    }
    cTestWaterManager& Manager()
    {
        if (!manager)
        {
            manager = new cTestWaterManager();
            // Entered in the table before Init, so that a lookup of the manager during its own
            // start already finds it.
            city->subsystems[kVYRSubsystemWatercraftManager] = manager.get();
            manager->Init();
        }
        return *manager;
    }
    // A building at the cell centre, facing by its quarter turns, with the properties.
    cKWRefPtr<cVYRBuildingOccupant> Building(Sint32 x, Sint32 z, std::vector<Uint32> properties,
                                             Sint32 turns = 0)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        const Float32 cx = x * 16.0f + 8.0f;
        const Float32 cz = z * 16.0f + 8.0f;
        // The box is 16 wide but 12 deep: a building at cell (10, 10) spans x 160 to 176 and z 162
        // to 174, leaving 2 units of its cell free at front and back.
        building->SetBoundingBox({cx - 8.0f, 0.0f, cz - 6.0f}, {cx + 8.0f, 10.0f, cz + 6.0f});
        building->SetOrientation(turns);
        for (Uint32 property : properties)
            SetPropertyBool(building->GetPropertyHolder(), property, true);
        return building;
    }
    // A water path through the cells.
    static cVYRTrafficPathRecord Path(std::initializer_list<std::pair<Sint32, Sint32>> cells)
    {
        cVYRTrafficPathRecord record;
        {
            // The inner block ends the writer's life before the record is returned, so nothing it
            // does on destruction can come too late.
            cVYRPathRecordWriter writer(record);
            for (const auto& [x, z] : cells)
                writer.Add(x, z, 0);
        }
        return record;
    }

    // Members are destroyed in reverse order, so the factory declared first outlives everything
    // below it, and the manager declared last goes first.
    cWaterCOM com;
    cIKWCOM* mpBefore = nullptr;
    cKWRefPtr<cWaterCity> city{new cWaterCity()};
    cWaterTerrain terrain;
    cWaterLots lots;
    cWaterTraffic traffic;
    cWaterEffects effects;
    cWaterSurface water;
    // Goes through the interface type before the class, and neither cast is checked: it holds as
    // long as Create returns this very class.
    cKWRefPtr<cVYRAutomataScriptSystem> scripts{static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create()))};
    cKWRefPtr<cTestWaterManager> manager;
};
