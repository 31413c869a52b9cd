/*
 * Sends test emergency vehicles along one straight street and records the messages, sounds,
 * controllers and events that result. The fixture registers the services, lays out the block,
 * hands the collaborators to both the city and the vehicle manager, and feeds the path finder a
 * fixed route. Dispatch then creates a vehicle through the manager's normal creation path, which
 * ends in the test kind. Teardown removes the vehicles before it detaches the map, the city and
 * the services they may use.
 */
#pragma once

// A street city for the emergency vehicles: the ground fixture's pieces on every cell of an
// 8 by 4 block, a vehicle manager that makes the test kind, a controller manager that logs the
// pullover controller, a sound system and a message server that keep what they are given.

#include "automata/cVYRAutomatonLocation.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/vehicles/VYREmergencyTuning.h"
#include "automata/vehicles/cVYREmergencyVehicle.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYROccupant.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/render/RenderTestSupport.h"

#include <array>
#include <memory>
#include <vector>

constexpr Uint32 kTestEmergencyKind = 9;
// Lights and body have different instance numbers, which the model parts are built with, so a test
// can tell them apart.
constexpr Uint32 kTestLightsInstance = 0x7700;
constexpr Uint32 kTestBodyInstance = 0x100;

// The kind the tests dispatch: its body and lights models are test parts made for any key.
class cTestEmergency : public cVYREmergencyVehicle
{
public:
    cTestEmergency()
    {
        // The lights key is stored as a property of three numbers, with the same first two as the
        // body key below; only the instance differs.
        SetPropertyUint32Array(GetPropertyHolder(), 0xc9e69af6,
                               {0x5ad0e817, 0x1234, kTestLightsInstance});
        AddModelKey({0x5ad0e817, 0x1234, kTestBodyInstance});
    }
    Uint32 GetDispatchKind() const override { return kTestEmergencyKind; }
    // Slightly less than the 32 units that two cells of the block span.
    Float32 GetWorkRadius() const override { return 30.0f; }
    // Sets the height to 0 as well, the level at which the fixture's lanes lie.
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
    }
    // Puts the counter directly at a chosen value, so a test need not go through that many failed
    // attempts first.
    void SetRepathAttempts(Uint8 attempts) { mRepathAttempts = attempts; }
    void SetGroups(const std::vector<Uint32>& groups)
    {
        SetPropertyUint32Array(GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
    }
    // Copies the ids in stored order, so the result is a snapshot that later state changes do not
    // alter.
    std::vector<Uint32> StateIds() const
    {
        std::vector<Uint32> ids;
        for (const cVYRAutomatonStateRecord* state : mStates)
            ids.push_back(state->mStateId);
        return ids;
    }
    // Reads the stored maximum itself, without whatever adjustment the vehicle applies when it
    // moves.
    Float32 GetBaseSpeed() const { return mMaxSpeed; }
    size_t ModelCount() const { return mModels.size(); }
    // Counts load requests, while ModelCount tells how many models the vehicle holds now; the two
    // may differ.
    int loads = 0;

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        ++loads;
        auto* part = new cTestModelInstance(key.instance, {0, 0, 0, 1, 1, 1});
        // The reference added here belongs to the caller that receives the part. Loading succeeds
        // for any key, so no resource files are needed.
        part->AddRef();
        *out = part;
        return true;
    }
};

// Makes the test kind wherever the class registry would make a vehicle; byClass leaves the
// making to the manager's own creation, through the class registry and the templates.
class cEmergencyVehicleManager : public cVYRVehicleManager
{
public:
    cIVYRAutomaton* CreateAutomaton(Uint32 group, Uint32 flags, const cKWPersistResourceKey& key,
                                    const sVYRAutomatonTemplateRecord* automatonTemplate,
                                    Uint8 priority) override
    {
        if (byClass)
            return cVYRVehicleManager::CreateAutomaton(group, flags, key, automatonTemplate,
                                                       priority);
        cIVYRAutomaton* made = new cTestEmergency();
        // The caller receives one reference. On this branch the group, key and template are not
        // used, so the vehicle is not put in the requested group here; SetGroups can give it
        // groups.
        made->AddRef();
        made->SetPriority(priority);
        made->SetFlag(flags, true);
        return made;
    }
    void UseScripts(cIVYRAutomataScriptSystem* scripts) { mScriptSystem = scripts; }
    bool byClass = false;
};

// A controller manager that may have no pullover template.
class cPulloverControllers : public cAutomataControllersByName
{
public:
    cIVYRAutomataController* CreateControllerByName(cIVYROccupant* occupant, const char* name,
                                                    const Float32* at) override
    {
        // A failed request is still logged, with a prefix before the name, so a test can see that
        // the controller was asked for and that none was made.
        if (!templateThere)
        {
            log.push_back(std::string("missing ") + name);
            return nullptr;
        }
        return cAutomataControllersByName::CreateControllerByName(occupant, name, at);
    }
    bool templateThere = true;
};

// Keeps the route-blocked messages: kind, attempts and the occupant.
class cRouteBlockedLog : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The log is a plain fixture member, so the count is constant and Release never deletes it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Both lists grow together, so the same index in each refers to the same message. The
        // objects are kept without a reference.
        seen.push_back({message->GetData(1), message->GetData(2)});
        objects.push_back(message->GetObject(2));
        return true;
    }
    std::vector<std::array<Uint32, 2>> seen;
    std::vector<cIKWUnknown*> objects;
};

// A station standing on a cell of the block.
class cTestStation : public cVYROccupant
{
public:
    // The serializable interface is refused outright, with the output set to null; other requests
    // go to the base.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kKWSerializableObjectIID)
        {
            *out = nullptr;
            return false;
        }
        return cVYROccupant::QueryInterface(iid, out);
    }
    // First and last cell are the same, so the station covers one cell: cell 0, 1 gives the
    // rectangle 0, 1, 0, 1.
    void GetCellRect(Sint32 (&rect)[4]) const override
    {
        rect[0] = rect[2] = cell[0];
        rect[1] = rect[3] = cell[1];
    }
    void GetPosition(Float32 (&p)[3]) const override
    {
        // The centre of a 16 by 16 cell: cell 0, 1 lies at x 8, z 24, halfway between the two
        // lanes at z 20 and z 28.
        p[0] = static_cast<Float32>(cell[0]) * 16.0f + 8.0f;
        p[1] = 0.0f;
        p[2] = static_cast<Float32>(cell[1]) * 16.0f + 8.0f;
    }
    // Matches the first cell of the route in Dispatch; a test that moves the station should change
    // that route too.
    Sint32 cell[2] = {0, 1};
};

class cEmergencyCity : public cVYRCity
{
public:
    // Returns the pointers below as they are. They are not owned, and the ones SetUp leaves null
    // read as an absent subsystem.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemTrafficNetworkMap:
                return map;
            case kVYRSubsystemVehicleManager:
                return vehicles;
            case kVYRSubsystemAutomataControllerManager:
                return controllers;
            case kVYRSubsystemTrafficSimulator:
                return traffic;
            case kVYRSubsystemCitySituationManager:
                return situations;
            case kVYRSubsystemPoliceSimulator:
                return police;
            case kVYRSubsystemCrimeSimulator:
                return crime;
            case kVYRSubsystemOccupantManager:
                return occupants;
            case kVYRSubsystemAutomataScriptSystem:
                return scripts;
            default:
                return nullptr;
        }
    }
    cIVYRCitySubsystem* map = nullptr;
    cIVYRCitySubsystem* vehicles = nullptr;
    cIVYRCitySubsystem* controllers = nullptr;
    cIVYRCitySubsystem* traffic = nullptr;
    cIVYRCitySubsystem* situations = nullptr;
    cIVYRCitySubsystem* police = nullptr;
    cIVYRCitySubsystem* crime = nullptr;
    cIVYRCitySubsystem* occupants = nullptr;
    cIVYRCitySubsystem* scripts = nullptr;
};

class cEmergencyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(sounds);
        messages->Init();
        messages->AddTarget(&blocked, kVYRMessageEmergencyVehicleRouteBlocked);
        city->SetCitySize(256.0f, 256.0f);
        city->map = &map;
        city->vehicles = manager.get();
        city->controllers = &controllers;
        city->traffic = &trips;
        SetVYRCity(city);
        // The tuning records are global, so they are set back to defaults here in case an earlier
        // test changed them.
        VYRGetGroundTuning() = sVYRGroundTuning{};
        VYRGetEmergencyTuning() = sVYREmergencyTuning{};
        // The manager gets the map and the trips directly, in addition to the city's pointers,
        // because SetUp does not call its Init.
        manager->UseTrafficMap(&map);
        manager->UseTrafficSimulator(&trips);
        manager->SetLayerOneClass(2);
        manager->SetDefaultTransportType(kGroundCar);
        trips.finder = &finder;
        for (Sint32 x = 0; x < 8; ++x)
            for (Sint32 z = 0; z < 4; ++z)
            {
                // Each piece lives on the heap, so its address stays the same for the map while
                // the vector grows.
                pieces.push_back(std::make_unique<cGroundPiece>(x, z));
                map.Add(*pieces.back());
            }
        // A lane each way along row 1.
        for (Sint32 x = 0; x < 8; ++x)
        {
            // For x 2 the lanes run from 32 to 48 at z 20 and back from 48 to 32 at z 28. Each
            // ends where the neighbouring cell's lane begins, so the street is continuous; the
            // other rows have no lanes.
            const Float32 at = 16.0f * static_cast<Float32>(x);
            Piece(x, 1).Path(PathKey(kGroundCar, 0, 2), {{at, 0, 20}, {at + 16, 0, 20}});
            Piece(x, 1).Path(PathKey(kGroundCar, 2, 0), {{at + 16, 0, 28}, {at, 0, 28}});
        }
    }
    void TearDown() override
    {
        // Vehicles go first, while the map, the trips, the city and the services are all still
        // there.
        manager->RemoveAllAutomata();
        // The pieces themselves are destroyed only after the framework is withdrawn, so their info
        // is released here.
        for (const auto& piece : pieces)
            piece->info.Reset();
        manager->UseTrafficSimulator(nullptr);
        manager->UseTrafficMap(nullptr);
        trips.finder = nullptr;
        ClearVYRCity(city);
        messages->RemoveTarget(&blocked, kVYRMessageEmergencyVehicleRouteBlocked);
        messages->Shutdown();
        frameWork.RemoveSystemService(sounds);
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }

    // Relies on the fill order of SetUp, x outside and z inside: piece 3, 1 is at index 13.
    // Nothing is checked, so keep x in 0 to 7 and z in 0 to 3; 0, 4 would silently give piece 1,
    // 0.
    cGroundPiece& Piece(Sint32 x, Sint32 z) { return *pieces[static_cast<size_t>(x * 4 + z)]; }

    // A vehicle sent from the station to the point, as the dispatch manager sends one.
    cKWRefPtr<cTestEmergency> Dispatch(const Float32 (&event)[3])
    {
        // The route is fixed along row 1 from cell 0 to cell 3 whatever the event point is. A
        // point near x 56, z 24, the centre of cell 3, agrees with it.
        finder.route = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
        const Uint32 none[3] = {};
        cIVYRAutomaton* made =
            manager->CreateAutomatonFrom(0x4228, cVYRAutomatonLocation(station.get()),
                                         cVYRAutomatonLocation(event), 0, 0, none, 255);
        // An empty pointer tells the test that the manager made no vehicle.
        if (!made)
            return {};
        // The cast holds because the manager makes the test kind while byClass is false; do not
        // use this helper with byClass set.
        cKWRefPtr<cTestEmergency> vehicle(static_cast<cTestEmergency*>(made));
        vehicle->SetFlag(kVYRAutomatonFlagSelfControl, true);
        // The listener is attached after creation, so events raised while the vehicle was being
        // made are not recorded.
        vehicle->AddListener(&events);
        vehicle->SetShortCode(12);
        vehicle->SetCategoryCode(kVYRDispatchStateEnRoute);
        return vehicle;
    }
    // The sound commands of one event.
    size_t SoundCount(Uint32 event) const
    {
        size_t n = 0;
        for (const auto& command : sounds->commands)
            n += command[0] == event;
        return n;
    }
    // Posted messages reach their targets.
    void Deliver() { messages->ProcessQueue(1000); }

    // Declared first and so destroyed last, after the manager, the city and the services that were
    // registered with it.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cSoundCommandsStandIn> sounds{new cSoundCommandsStandIn()};
    cRouteBlockedLog blocked;
    cAutomataEventRecorder events;
    cGroundMap map;
    std::vector<std::unique_ptr<cGroundPiece>> pieces;
    cGroundTrips trips;
    cGroundPathFinder finder;
    cPulloverControllers controllers;
    cKWRefPtr<cTestStation> station{new cTestStation()};
    cKWRefPtr<cEmergencyCity> city{new cEmergencyCity()};
    cKWRefPtr<cEmergencyVehicleManager> manager{new cEmergencyVehicleManager()};
};
