/*
 * Assembles a small city around the real aircraft and occupant managers, with terrain, effects,
 * simulator and disasters replaced by doubles that tests steer through public fields. SetUp
 * registers the doubles and managers with the city before the aircraft manager starts, then
 * reports the runway ends to it. Plane builds an airplane, gives it its group and position, and
 * initialises it; the setters of cTestAirplane then write the inner state directly to put it
 * mid-manoeuvre. The fixture keeps a reference to every airplane it builds and shuts them down
 * before the managers.
 */
#pragma once

// An airfield for the airplane tests: a terrain whose altitude and water the test shapes, the
// aircraft manager with runway points on an airfield lot, the occupant manager, an effects
// manager that makes counting effects by name, and an airplane whose group, effect set and box
// the test gives.
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/aircraft/cVYRAirplane.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/cIVYRFireOccupant.h"
#include "city/cVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/AircraftStandIns.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/OccupantFixture.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class cAirfieldTerrain final : public cStandIn<cTestTerrain>
{
public:
    bool IsInside(Float32 x, Float32 z) const override
    {
        // The lower edges belong to the city and the upper ones do not: x 0 is inside, x 1024 is
        // outside.
        return x >= 0.0f && z >= 0.0f && x < 1024.0f && z < 512.0f;
    }
    Float32 GetAltitude(Float32 x, Float32 z) const override
    {
        // An unset std::function tests false, which gives flat ground at 10; calling it while
        // empty would throw. The function is asked on each query, so a test can reshape the ground
        // between ticks.
        return height ? height(x, z) : 10.0f;
    }
    Float32 GetWaterSurfaceAltitude(Float32, Float32) const override { return 0.0f; }
    Float32 GetSeaLevel() const override { return 5.0f; }
    Float32 GetMaxAltitude() const override { return highest; }
    // Takes cell indices, not metres. With no function set, the whole city is dry.
    bool CellHasWater(Uint32 x, Uint32 z) const override
    {
        return water && water(static_cast<Sint32>(x), static_cast<Sint32>(z));
    }

    std::function<Float32(Float32, Float32)> height;
    std::function<bool(Sint32, Sint32)> water;
    Float32 highest = 300.0f;
};

// Started, stopped and placed as the airplane tells it.
class cCountingEffect final : public cEffectDefaults
{
public:
    explicit cCountingEffect(std::string effectName = {}) : name(std::move(effectName)) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Deletes the object at count zero only if it is owned, so an effect that a test declares as a
    // plain variable survives its last Release. The count is copied to a local first because no
    // member may be read after the delete.
    Uint32 Release() override
    {
        const Uint32 left = --refs;
        if (left == 0 && owned)
            delete this;
        return left;
    }
    // Counts every call, even when the effect is already running, so a repeated start shows up in
    // starts although running does not change.
    void Start(Uint32) override
    {
        running = true;
        ++starts;
    }
    void Stop(Uint32) override
    {
        running = false;
        ++stops;
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& transform) override { placed = transform; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    // Ignored, so placed holds nothing but the last transform passed to SetTransform.
    void Place(const cVYRModelTransform&) override {}

    std::string name;
    bool running = false;
    bool owned = false;
    int starts = 0;
    int stops = 0;
    Uint32 refs = 0;
    cVYRModelTransform placed;
};

// Makes an effect of every name it knows, and remembers the names asked for.
class cCountingEffects final : public cEffectsManagerStandIn
{
public:
    using cEffectsManagerStandIn::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        // Recorded before the name is checked, so refused names appear in asked too.
        asked.emplace_back(name);
        *out = nullptr;
        // With known holding just "a", asking for "b" returns false and leaves the caller a null
        // pointer.
        if (!known.empty() && !known.count(name))
            return false;
        auto* made = new cCountingEffect(name);
        // Marked as owned and given one reference, which passes to the caller; releasing that last
        // reference deletes the effect.
        made->owned = true;
        made->AddRef();
        *out = made;
        return true;
    }
    // Empty: every name is known.
    std::set<std::string> known;
    // In order of asking and with duplicates kept, so its size is the number of CreateEffect calls
    // received here.
    std::vector<std::string> asked;
};

class cRunningDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    // Only state 1 reports the count the test set; any other state reads as zero.
    Uint32 CountDisastersInState(Uint32 state) const override { return state == 1 ? running : 0; }
    Uint32 running = 0;
};

class cPausingSimulator final : public cFakeSimulator
{
public:
    bool IsEmergencyPaused() const override { return emergency; }
    bool emergency = false;
};

// A fire occupant that burns on its target while it has one.
class cTestFire final : public cTestOccupant, public cIVYRFireOccupant
{
public:
    // The fire covers a 1 m square around the point and its target an 8 m square around the same
    // point. When not burning, the target stays null, and that is what GetTarget returns.
    cTestFire(Float32 x, Float32 z, bool burning)
        : cTestOccupant(x - 0.5f, z - 0.5f, x + 0.5f, z + 0.5f)
    {
        SetType(kVYROccupantTypeFire);
        SetPosition(x, 10.0f, z);
        if (burning)
            target = new cTestOccupant(x - 4, z - 4, x + 4, z + 4);
    }
    // The cast comes before the store because the class has two bases at different addresses, and
    // a void pointer must hold the address of the interface asked for. Other ids go to
    // cTestOccupant.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRFireOccupantIID)
            return cTestOccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRFireOccupant*>(this);
        AddRef();
        return true;
    }
    // Both bases declare the counting methods; sending them to cTestOccupant keeps one count,
    // whichever interface a reference was taken through.
    Uint32 AddRef() override { return cTestOccupant::AddRef(); }
    Uint32 Release() override { return cTestOccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    bool SetTarget(cIVYROccupant* occupant) override
    {
        target = occupant;
        return true;
    }
    cIVYROccupant* GetTarget() const override { return target.get(); }
    Sint32 GetStage() const override { return 0; }
    Uint32 GetMaximumStage() const override { return 4; }
    void SetStage(Sint32) override {}
    Uint32 GetIntensity() const override { return 0; }
    void SetIntensity(Uint32) override {}
    Uint32 GetResponderWeight() const override { return 0; }
    Uint32 AdjustResponderWeight(Sint32) override { return 0; }
    Uint32 GetOriginTag() const override { return 0; }
    void SetOriginTag(Uint32) override {}

    cKWRefPtr<cIVYROccupant> target;
};

// The group, effect set and box are the test's; the inner state is open to it.
class cTestAirplane : public cVYRAirplane
{
public:
    const cVYROccupantGroup* GetOccupantGroup() const override { return group; }
    // Hands out the plain pointer without adding a reference, and null for a name the test did not
    // supply.
    cIVYREffect* FindEffect(const char* name) override
    {
        auto found = setEffects.find(name);
        return found == setEffects.end() ? nullptr : found->second;
    }
    // Only records the request; the effect in the map is not started. The name is noted even when
    // the result is false, so started lists attempts, not successes.
    bool StartSetEffect(const char* name) override
    {
        started.emplace_back(name);
        return setEffects.count(name) != 0;
    }
    void StopSetEffect(const char* name) override { stopped.emplace_back(name); }
    // A cube centred on the current position, 8 m wide at the default halfSize, so it follows the
    // airplane as it moves.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
        {
            minimum[i] = mPosition[i] - halfSize;
            maximum[i] = mPosition[i] + halfSize;
        }
    }

    // Writes the position with no ground or collision handling. Plane calls it before Init, so
    // Init already sees the airplane in its place.
    void Place(Float32 x, Float32 y, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
    }
    void Heading(Float32 x, Float32 y, Float32 z) { SetDirection({x, y, z}); }
    // Sets the field and nothing else: drops, velocity and controls keep their values, unlike a
    // phase change reached through IntegrateFlight, which can refill the drops.
    void SetPhase(Sint32 phase) { mPhase = phase; }
    void SetDropsLeft(Sint32 drops) { mDropsLeft = drops; }
    void SetDropActive(bool on, Float32 countdown)
    {
        mDropActive = on;
        mDropCountdown = countdown;
    }
    void SetGradients(Float32 climb, Float32 glide, Float32 turn)
    {
        mClimbGradient = climb;
        mGlideGradient = glide;
        mCircuitTurnRate = turn;
    }
    void SetStart(Float32 x, Float32 y, Float32 z)
    {
        mStart[0] = x;
        mStart[1] = y;
        mStart[2] = z;
    }
    void SetLegStart(Float32 x, Float32 y, Float32 z)
    {
        mLegStart[0] = x;
        mLegStart[1] = y;
        mLegStart[2] = z;
    }
    // The three counters are set together, so a test can enter the landing circuit at a chosen
    // point without flying the earlier steps.
    void SetSteps(Sint32 landing, Sint32 waypoint, Sint32 turn)
    {
        mLandingStep = landing;
        mWaypointIndex = waypoint;
        mTurnStep = turn;
    }
    // The index must be valid for mWaypoints.
    void SetWaypoint(Sint32 i, Float32 x, Float32 y, Float32 z)
    {
        mWaypoints[i][0] = x;
        mWaypoints[i][1] = y;
        mWaypoints[i][2] = z;
    }
    void SetFarEnd(Float32 x, Float32 y, Float32 z)
    {
        mRunwayFarEnd[0] = x;
        mRunwayFarEnd[1] = y;
        mRunwayFarEnd[2] = z;
    }
    void SetPlayerControlled(bool on) { mPlayerControlled = on; }
    void SetDispatchStateRaw(Uint32 state) { mDispatchState = state; }
    cVYRAutomatonControlledState* Drive() const
    {
        // The cast is unchecked and relies on the state stored under this key being a
        // cVYRAutomatonControlledState.
        return static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    }
    Float32 MeasuredSpeed() const { return mMeasuredSpeed; }
    void SetMeasuredSpeed(Float32 speed) { mMeasuredSpeed = speed; }
    // Written as a property of the airplane; Plane does this before Init so that the groups are
    // there when Init runs.
    void SetGroups(std::vector<Uint32> groups)
    {
        SetPropertyUint32Array(GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
    }

    const cVYROccupantGroup* group = nullptr;
    // Not owned. The test must keep each effect alive for as long as the airplane may look it up.
    std::map<std::string, cIVYREffect*> setEffects;
    std::vector<std::string> started;
    std::vector<std::string> stopped;
    Float32 halfSize = 4.0f;
};

// A 1024 by 512 m city at altitude 10 with an airfield lot over x 100..300, z 100..400 whose
// runway runs from (200, 10, 150) to (200, 10, 350), a plain lot east of it over x 300..400,
// the occupant manager and the aircraft manager.
class cAirfieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope.city->terrain = &terrain;
        airfieldLot = scope.lots.AddLot(100.0f, 100.0f, 300.0f, 400.0f);
        plainLot = scope.lots.AddLot(300.0f, 100.0f, 400.0f, 400.0f);
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        // The size matches the limits in cAirfieldTerrain::IsInside and is set before Init.
        occupants->SetSize(1024.0f, 512.0f);
        occupants->Init();
        scope.city->extra[kVYRSubsystemOccupantManager] = occupants.get();
        scope.city->extra[kVYRSubsystemAircraftManager] =
            static_cast<cIVYRAutomataManager*>(manager.get());
        scope.city->extra[kVYRSubsystemEffectsManager] = &effects;
        scope.city->extra[kVYRSubsystemSimulator] = &simulator;
        scope.city->extra[kVYRSubsystemDisasterLayer] = &disasters;
        // Runs after every subsystem is registered above, so whatever it looks up in the city is
        // already there. The runway ends follow because they are reported to a started manager.
        manager->Init();
        AddRunwayEnd(200.0f, 150.0f);
        AddRunwayEnd(200.0f, 350.0f);
    }
    void TearDown() override
    {
        // Airplanes go first, while the managers they may call during Shutdown are still running.
        for (const auto& plane : planes)
            plane->Shutdown();
        manager->Shutdown();
        occupants->Shutdown();
    }
    void AddRunwayEnd(Float32 x, Float32 z, Uint8 kind = 1)
    {
        cKWRefPtr<cTestOccupant> end(new cTestOccupant(x - 1, z - 1, x + 1, z + 1));
        end->SetPosition(x, 10.0f, z);
        // The kind must be on the occupant before the insertion is reported, as the manager
        // receives the occupant as it is at that moment.
        SetPropertyUint8(end->GetPropertyHolder(), 0x8bfb1072, kind);
        // Told to the aircraft manager directly, so a runway end is not found through the occupant
        // manager.
        manager->OnBuildingInserted(end.get());
        ends.push_back(end);
    }
    // An initialised airplane parked at the point, heading +z.
    cTestAirplane& Plane(Float32 x, Float32 y, Float32 z, std::vector<Uint32> groups = {})
    {
        cKWRefPtr<cTestAirplane> plane(new cTestAirplane());
        if (!groups.empty())
            plane->SetGroups(groups);
        // The fixture's group is taken over when the airplane is built; changing it later affects
        // only airplanes made afterwards.
        plane->group = group;
        plane->Place(x, y, z);
        plane->Init();
        planes.push_back(plane);
        // The reference stays valid until the fixture is destroyed: planes holds pointers, so its
        // growth moves those and not the airplanes.
        return *plane;
    }

    // Initialised at the point in the phase, moving along +z at the speed.
    cTestAirplane& Moving(Float32 x, Float32 y, Float32 z, Sint32 phase, Float32 speed)
    {
        cTestAirplane& plane = Plane(x, y, z);
        // Phase and velocity are set after Init so that its own setup cannot overwrite them.
        plane.SetPhase(phase);
        plane.SetVelocity({0.0f, 0.0f, speed});
        return plane;
    }

    // Declared first and therefore destroyed last, after the terrain, managers and airplanes that
    // were tied to the city.
    cAircraftCityScope scope;
    cAirfieldTerrain terrain;
    cVYRLot* airfieldLot = nullptr;
    cVYRLot* plainLot = nullptr;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRAircraftManager> manager{new cVYRAircraftManager()};
    cCountingEffects effects;
    cPausingSimulator simulator;
    cRunningDisasters disasters;
    const cVYROccupantGroup* group = nullptr;
    std::vector<cKWRefPtr<cTestOccupant>> ends;
    std::vector<cKWRefPtr<cTestAirplane>> planes;
};
