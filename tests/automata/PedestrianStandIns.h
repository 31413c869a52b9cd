#pragma once

// A small city for the pedestrian tests: a traffic network map of plain cells, a real occupant
// manager, the pedestrian manager under test, a fire disaster that logs what it is asked, an
// effects manager of logging effects, a controller manager that makes controllers by name, and
// a listener for the messages the pedestrians post.

#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRPedestrianManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRFireOccupant.h"
#include "city/cIVYRToxicOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "resdb/cKWExemplar.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/effects/FireDisasterManagerDefaults.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A model that is at the frame the test sets and keeps what it was told.
class cPedModel final : public cTestModelInstance
{
public:
    cPedModel() : cTestModelInstance(0, {0, 0, 0, 1, 1, 1}) {}
    // The model the part was made from, with its named points; none unless the test gives one.
    cIVYRModelResource* GetSourceModel() const override { return source; }
    cIVYRModelResource* source = nullptr;
    // Owned by its walker, whatever the automaton releases.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    Uint32 SetPosition(const Float32 (&p)[3]) override
    {
        std::copy(p, p + 3, position);
        return 1;
    }
    Uint32 SetOrientation(const Float32 (&f)[3], const Float32 (&)[3]) override
    {
        std::copy(f, f + 3, forward);
        return 2;
    }
    Uint32 SetRotation(const Float32 (&angles)[3]) override
    {
        yaw = angles[1];
        return 0;
    }
    Uint32 GetFrame() override { return current; }
    Uint32 GetFrameCount() override { return frames; }
    Uint32 SetFrameRate(Float32 r) override
    {
        rate = r;
        return 0;
    }
    Uint32 Tick(Float32) override
    {
        ++ticks;
        return 0;
    }

    Uint32 current = 0;
    Uint32 frames = 10;
    Float32 rate = 0.0f;
    Float32 yaw = 0.0f;
    Float32 position[3] = {};
    Float32 forward[3] = {};
    int ticks = 0;
};

// A pedestrian kind the tests place, give models and watch play its animations.
template <typename tKind>
class cPedPlaced : public tKind
{
public:
    using tKind::tKind;
    // The models go before the automaton does, so the instance lets them go first.
    ~cPedPlaced() override
    {
        this->mModels.clear();
        this->UpdateModelInstances();
    }
    void Place(Float32 x, Float32 y, Float32 z)
    {
        this->mPosition[0] = x;
        this->mPosition[1] = y;
        this->mPosition[2] = z;
    }
    void Face(Float32 x, Float32 y, Float32 z)
    {
        this->mDirection[0] = x;
        this->mDirection[1] = y;
        this->mDirection[2] = z;
    }
    // A model of its own, the last of its parts.
    cPedModel& AddModel()
    {
        owned.push_back(std::make_unique<cPedModel>());
        this->mModels.push_back(owned.back().get());
        return *owned.back();
    }
    void SetSpeedNow(Float32 speed) { this->mSpeed = cVYRFader{speed, speed, 0.0f, 0.0f}; }
    Float32 SpeedTarget() const { return this->mSpeed.mTo; }
    bool PlayAnimation(Uint32 index) override
    {
        played.push_back("#" + std::to_string(index));
        return true;
    }
    void PlayNamedAnimation(const char* name) override { played.emplace_back(name); }
    // A small box around it, so that the occupant manager files it.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
        {
            minimum[i] = this->mPosition[i] - 0.1f;
            maximum[i] = this->mPosition[i] + (i == 1 ? 1.5f : 0.1f);
        }
    }
    void SetOccupantType(Uint32 type) { this->mType = type; }
    cIKWPropertyHolder* GetPropertyHolder() override
    {
        return properties ? properties->GetPropertySet() : tKind::GetPropertyHolder();
    }
    std::vector<std::string> played;
    std::vector<std::unique_ptr<cPedModel>> owned;
    // With loadModels, every key makes a model of its own.
    bool loadModels = false;
    // The source of the models it loads.
    cIVYRModelResource* sourceModel = nullptr;
    std::vector<Uint32> loaded;
    cKWRefPtr<cKWExemplar> properties;

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        loaded.push_back(key.instance);
        *out = nullptr;
        if (!loadModels)
            return false;
        owned.push_back(std::make_unique<cPedModel>());
        owned.back()->modelInstance = key.instance;
        owned.back()->source = sourceModel;
        *out = owned.back().get();
        return true;
    }
};
using cPedWalker = cPedPlaced<cVYRPedestrian>;

// The pedestrian manager with its population limit set directly.
class cPedManager : public cVYRPedestrianManager
{
public:
    using cVYRPedestrianManager::mMinVisibleZoom;
    using cVYRPedestrianManager::mViewRect;
    void SetLimitNow(Uint32 limit) { mMaxAutomata = limit; }
    ~cPedManager() override { RemoveAllAutomata(); }
};

// Logs its starts and stops and its last transform and parameter.
class cPedEffect final : public cEffectDefaults
{
public:
    explicit cPedEffect(std::string n) : name(std::move(n)) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    void Start(Uint32) override { running = true; }
    void Stop(Uint32 mode) override
    {
        running = false;
        stops.push_back(mode);
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& t) override { transform = t; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform&) override {}
    void SetParameter(Uint32 id, const Float32* values, Uint32 count) override
    {
        parameter = id;
        std::copy(values, values + std::min<Uint32>(count, 3), point);
    }
    std::string name;
    bool running = false;
    std::vector<Uint32> stops;
    cVYRModelTransform transform;
    Uint32 parameter = 0;
    Float32 point[3] = {};
    Uint32 refs = 0;
};

class cPedEffects final : public cEffectsManagerStandIn
{
public:
    using cEffectsManagerStandIn::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        made.push_back(std::make_unique<cPedEffect>(name));
        made.back()->AddRef();
        *out = made.back().get();
        return true;
    }
    std::vector<std::unique_ptr<cPedEffect>> made;
};

// The fire kind's manager, logging the fires asked for and the causes given.
class cPedFires final : public cDisasterManagerDefaults, public cFireDisasterManagerDefaults
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRFireDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRFireDisasterManager*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    bool StartFireAtBuilding(cIVYROccupant* building) override
    {
        buildings.push_back(building);
        return true;
    }
    bool StartFireInCell(Sint32, Sint32, Uint32, Uint32, Uint32) override { return false; }
    void ForwardToInstance(Uint32) override {}
    void SetFireCause(Uint32 cause) override { causes.push_back(cause); }
    std::vector<cIVYROccupant*> buildings;
    std::vector<Uint32> causes;
};

class cPedDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        return kind == kVYRDisasterKindFire ? static_cast<cIVYRDisasterManager*>(&fires) : nullptr;
    }
    cPedFires fires;
};

// The city of the fixtures: its subsystems are the test's.
class cPedCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemTrafficNetworkMap:
                return map;
            case kVYRSubsystemOccupantManager:
                return occupants.get();
            case kVYRSubsystemPedestrianManager:
                return pedestrians;
            case kVYRSubsystemDisasterLayer:
                return disasters;
            case kVYRSubsystemEffectsManager:
                return effects;
            case kVYRSubsystemAutomataControllerManager:
                return controllers;
            default:
                return nullptr;
        }
    }
    cIVYRCitySubsystem* map = nullptr;
    cKWRefPtr<cVYROccupantManager> occupants;
    cIVYRCitySubsystem* pedestrians = nullptr;
    cIVYRCitySubsystem* disasters = nullptr;
    cIVYRCitySubsystem* effects = nullptr;
    cIVYRCitySubsystem* controllers = nullptr;
};

// (type, occupant, data 1, data 2) of every message of the types heard.
class cPedHeard final : public cIKWMessageTarget
{
public:
    struct sHeard
    {
        Uint32 type;
        cIKWUnknown* object;
        Uint32 data1;
        Uint32 data2;
    };
    explicit cPedHeard(std::vector<Uint32> listen) : types(std::move(listen))
    {
        for (const Uint32 type : types)
            KWGetCachedMessageServer()->AddTarget(this, type);
    }
    ~cPedHeard()
    {
        for (const Uint32 type : types)
            KWGetCachedMessageServer()->RemoveTarget(this, type);
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        heard.push_back(
            {message->GetType(), message->GetObject2(), message->GetData1(), message->GetData2()});
        return true;
    }
    // Delivers what was posted and hands it over.
    std::vector<sHeard> Take()
    {
        KWGetCachedMessageServer()->ProcessQueue(1000);
        return std::exchange(heard, {});
    }
    std::vector<Uint32> types;
    std::vector<sHeard> heard;
};

// A city of 16 by 16 cells with a real occupant manager and the test's subsystems.
class cPedFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        ASSERT_NE(KWGetCachedMessageServer(), nullptr);
        city->SetCitySize(256.0f, 256.0f);
        city->map = &map;
        city->occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        city->occupants->SetSize(256.0f, 256.0f);
        city->occupants->Init();
        city->disasters = &disasters;
        city->effects = &effects;
        city->controllers = &controllers;
        SetVYRCity(city);
        VYRGetPedestrianTuning() = sVYRPedestrianTuning{};
    }
    void TearDown() override
    {
        city->occupants->Shutdown();
        ClearVYRCity(city);
        messages->ProcessQueue(1000);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    // A network piece on the cell, so that pedestrians may stand there.
    void Road(Sint32 x, Sint32 z)
    {
        pieces.push_back(std::make_unique<cGroundPiece>(x, z));
        map.Add(*pieces.back());
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cGroundMap map;
    cPedDisasters disasters;
    cPedEffects effects;
    cAutomataControllersByName controllers;
    std::vector<std::unique_ptr<cGroundPiece>> pieces;
    cKWRefPtr<cPedCity> city{new cPedCity()};
};
