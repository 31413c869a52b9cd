#pragma once

// A helicopter whose model effects, scene picks and flight state a test reaches, the effects
// it makes, and a city with an occupant manager for the helicopter tests.
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/aircraft/cVYRHelicopterFlight.h"
#include "city/cVYROccupantManager.h"
#include "effects/cIVYREffectsManager.h"
#include "tests/automata/AircraftStandIns.h"
#include "tests/city/OccupantFixture.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

class cHeliTestEffect final : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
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
    void Place(const cVYRModelTransform&) override {}

    Uint32 refs = 0;
    bool running = false;
    Uint32 starts = 0;
    Uint32 stops = 0;
    cVYRModelTransform placed;
};

// Makes one effect per name, kept for the test.
class cHeliTestEffects final : public cEffectsManagerStandIn
{
public:
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        cHeliTestEffect& effect = made[name];
        effect.AddRef();
        *out = &effect;
        return true;
    }
    using cIVYREffectsManager::CreateEffect;
    std::map<std::string, cHeliTestEffect> made;
};

class cTestHelicopter : public cVYRHelicopter
{
public:
    cVYRHelicopterFlight& Flight() const { return *GetFlight(); }
    cVYRHelicopterControls& Controls() const { return *GetControls(); }
    cVYRHelicopterDriveState& Drive() const
    {
        return static_cast<cVYRHelicopterDriveState&>(*FindState(kVYRStateControlled));
    }
    void SetHome(const Float32 (&home)[3]) { std::copy(home, home + 3, mHome); }
    void SetHomeKnown(bool known) { mHomeKnown = known; }
    void SetDestinationRaw(const Float32 (&point)[3]) { std::copy(point, point + 3, mDestination); }
    void SetGroupId(Uint32 id) { mGroupId = id; }
    void SetReturningHome(bool on) { mReturningHome = on; }
    void SetSearchlightWanted(bool on) { mSearchlightWanted = on; }
    void SetFadeNow(Float32 level) { mFade = cVYRFader{level, level, 0.0f, 0.0f}; }
    // Puts the automaton and the body at the point, keeping the flight state.
    void PlaceBody(Float32 x, Float32 y, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
        for (int i = 0; i < 3; ++i)
            Flight().bodyPosition[i] = mPosition[i] * kVYRHeliUnitsPerMetre;
    }
    // A box of 2 m around the helicopter stands in for its model's.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
        {
            minimum[i] = mPosition[i] - 2.0f;
            maximum[i] = mPosition[i] + 2.0f;
        }
    }

    // The model's effects that exist, and those started.
    std::set<std::string> modelEffects;
    std::vector<std::string> started;
    cHeliTestEffect searchlight;
    // Every ray and the pointer meet the ground plane at this height.
    Float32 sceneHeight = 10.0f;
    Float32 cursorHit[3] = {400.0f, 10.0f, 300.0f};

protected:
    cIVYREffect* _FindModelEffect(const char* name) override
    {
        return modelEffects.count(name) ? &searchlight : nullptr;
    }
    bool _StartModelEffect(const char* name) override
    {
        if (!modelEffects.count(name))
            return false;
        started.emplace_back(name);
        return true;
    }
    bool _PickAlongRay(const Float32 (&origin)[3], const Float32 (&direction)[3],
                       Float32 (&hit)[3]) override
    {
        if (!(direction[1] < 0.0f))
            return false;
        const Float32 t = (sceneHeight - origin[1]) / direction[1];
        for (int i = 0; i < 3; ++i)
            hit[i] = origin[i] + t * direction[i];
        return t >= 0.0f;
    }
    bool _PickAtCursor(Sint32, Sint32, Float32 (&hit)[3]) override
    {
        std::copy(cursorHit, cursorHit + 3, hit);
        return true;
    }
};

// The aircraft city with the effects stand-in and a real occupant manager.
class cHelicopterScope
{
public:
    cHelicopterScope()
    {
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        occupants->SetSize(1024.0f, 512.0f);
        occupants->Init();
        city.city->extra[kVYRSubsystemOccupantManager] = occupants.get();
        city.city->extra[kVYRSubsystemEffectsManager] = &effects;
        cVYRHelicopter::ReleaseAllPoints();
    }
    ~cHelicopterScope()
    {
        occupants->Shutdown();
        cVYRHelicopter::ReleaseAllPoints();
    }
    // A building standing on the box, filed in the occupant manager.
    cKWRefPtr<cTestOccupant> Building(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Float32 top)
    {
        cKWRefPtr<cTestOccupant> building(new cTestOccupant(x0, z0, x1, z1));
        building->SetBox(x0, z0, x1, z1, 0.0f, top);
        building->SetType(kVYROccupantTypeBuilding);
        building->SetPosition((x0 + x1) * 0.5f, top * 0.5f, (z0 + z1) * 0.5f);
        occupants->InsertOccupant(building.get(), 0);
        return building;
    }
    // A helicopter parked at the point, its engine off.
    cKWRefPtr<cTestHelicopter> Parked(Float32 x, Float32 y, Float32 z)
    {
        cKWRefPtr<cTestHelicopter> heli(new cTestHelicopter());
        heli->SetPosition(x, y, z);
        heli->Init();
        return heli;
    }

    cAircraftCityScope city;
    cHeliTestEffects effects;
    cKWRefPtr<cVYROccupantManager> occupants;
};
