#pragma once

// What the road and rail vehicle kinds' tests share: a city whose subsystems the test gives, a
// terrain of one ground and water height, an effects manager that hands out recording effects,
// a disaster layer with a switch, a controller covering what the test says, and a message
// server whose messages are counted by type.

#include "automata/cIVYRAutomataController.h"
#include "city/cVYRCity.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/city/StandIn.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/terrain/cTestTerrain.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A vehicle kind with the test's hands on its place, heading and size.
template <class tKind>
class tKindsHandle : public tKind
{
public:
    void Place(Float32 x, Float32 y, Float32 z)
    {
        this->mPosition[0] = x;
        this->mPosition[1] = y;
        this->mPosition[2] = z;
    }
    void Place(Float32 x, Float32 z) { Place(x, 0.0f, z); }
    void Face(Float32 x, Float32 y, Float32 z)
    {
        this->mDirection[0] = x;
        this->mDirection[1] = y;
        this->mDirection[2] = z;
    }
    void SetSize(Float32 size) { this->mRadius = size; }
    const Float32* Position() const { return this->mPosition; }
    const Float32* Heading() const { return this->mDirection; }
};

class cKindsCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        const auto it = subsystems.find(which);
        return it == subsystems.end() ? nullptr : it->second;
    }
    std::map<eVYRCitySubsystem, cIVYRCitySubsystem*> subsystems;
};

class cKindsTerrain : public cTestTerrain
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetAltitude(Float32, Float32) const override { return ground; }
    Float32 GetWaterSurfaceAltitude(Float32, Float32) const override { return water; }
    Float32 ground = 0.0f;
    Float32 water = 0.0f;
};

class cKindsEffect : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    void Start(Uint32) override { running = true; }
    void Stop(Uint32) override { running = false; }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& transform) override { placed = transform; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform&) override {}
    bool running = false;
    cVYRModelTransform placed;
    Uint32 refs = 0;
};

class cKindsEffects : public cEffectsManagerStandIn
{
public:
    using cEffectsManagerStandIn::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        names.emplace_back(name);
        *out = &effect;
        effect.AddRef();
        return true;
    }
    std::vector<std::string> names;
    cKindsEffect effect;
};

class cKindsDisasters : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32) override { return nullptr; }
    bool IsDisasterInProgress() const override { return active; }
    bool active = false;
};

// A controller on an occupant, covering points while the test says so.
class cKindsController : public cAutomataControllerStandIn
{
public:
    cIVYROccupant* GetOccupant() const override { return owner; }
    void SetOccupant(cIVYROccupant* occupant) override { owner = occupant; }
    bool IsInRange(const Float32 (&)[3], Float32*) const override { return covers; }

    cIVYROccupant* owner = nullptr;
    bool covers = true;
};

// Counts the messages of the types it listens for, while it is registered with the framework's
// message server.
class cKindsMessages : public cIKWMessageTarget
{
public:
    explicit cKindsMessages(std::vector<Uint32> types) : mTypes(std::move(types))
    {
        KWSetFrameWork(&mFrameWork);
        mFrameWork.AddSystemService(mServer);
        mServer->Init();
        for (Uint32 type : mTypes)
            mServer->AddTarget(this, type);
    }
    ~cKindsMessages()
    {
        for (Uint32 type : mTypes)
            mServer->RemoveTarget(this, type);
        mServer->Shutdown();
        mFrameWork.RemoveSystemService(mServer);
        KWSetFrameWork(nullptr);
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        ++counts[message->GetType()];
        return true;
    }
    cKWMessageServer& Server() { return *mServer; }
    std::map<Uint32, int> counts;

private:
    std::vector<Uint32> mTypes;
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWMessageServer> mServer{new cKWMessageServer()};
};

// Makes the classes a test names while it is the framework's class factory, so that a loaded
// record's references to them come back.
class cKindsCOM : public cIKWCOM
{
public:
    cKindsCOM() : mpBefore(KWGetCOM()) { KWSetCOM(this); }
    ~cKindsCOM() { KWSetCOM(mpBefore); }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        const auto it = classes.find(classId);
        if (it == classes.end())
            return false;
        cKWRefPtr<cIKWUnknown> made(it->second());
        return made && made->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    // Each answers a new object that nothing holds yet.
    std::map<Uint32, std::function<cIKWUnknown*()>> classes;

private:
    cIKWCOM* mpBefore;
};
