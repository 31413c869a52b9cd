/*
 * Runs the real dispatch manager and fire plane source in a test city where no vehicle moves by
 * itself. Station() gives the source a building with units, a dispatch then asks the automata
 * manager here for a vehicle, and the test plays the vehicle's part through Report(). Messages
 * wait in the queue until Delivered() pumps them into the recorder. The source is started after
 * the manager and shut down before it.
 */
#pragma once

// A small city for the dispatch manager: a flat terrain, automata managers that make small
// automata, the fire plane source over test buildings, and a recorder of the dispatch messages.

#include "automata/base/cVYRAutomatonBase.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cVYRAutomatonLocation.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ZoneFixture.h"

#include <memory>
#include <set>
#include <tuple>
#include <vector>

// The count and mask are property ids on a station: how many planes it keeps, and which are at
// home, with unit n at bit n - 1. Two planes at home read 0b11.
constexpr Uint32 kTestPlaneCount = 0x0c0afdd7;
constexpr Uint32 kTestPlaneMask = 0xcc0afddb;
constexpr Uint32 kTestPlaneFirst = 0x0c0aff3f;
constexpr Uint32 kTestPlaneGroup = 0x4303;

class cTestAutomaton : public cVYRAutomatonBase
{
public:
    // The vehicle is part of the automaton: a reference of its own keeps the marker that holds
    // it from deleting it.
    cTestAutomaton() : cVYRAutomatonBase(0, {}) { occupant.AddRef(); }
    ~cTestAutomaton() override = default;

    Uint32 AddRef() override { return ++refs; }
    // Does not delete at zero, because the automata manager's list owns the object. Tests can
    // therefore still read refs and removed after the dispatch has let go.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    cIVYROccupant* GetOccupant() override { return &occupant; }
    void Dismiss(bool) override { removed = true; }
    Uint16 GetShortCode() const override { return unitNumber; }
    void SetShortCode(Uint16 number) override { unitNumber = number; }
    Uint32 GetCategoryCode() const override { return state; }
    void SetCategoryCode(Uint32 value) override { state = value; }
    void SetUserValue(Uint32 id) override { dispatchId = id; }
    // Counts the calls, so a test can see that the end of a disaster reached this vehicle exactly
    // once.
    void KindHook29() override { ++disasterEnds; }
    void AddListener(cIKWMessageTarget* target) override { listeners.insert(target); }

    // Reports an event to its listeners, as a running automaton does.
    void Report(Uint32 kind, Uint32 value)
    {
        // The pointer is cast to the interface before it is stored, since the receiver gets it
        // back untyped and must find that same base. Kind goes in data 2 and value in data 3.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAutomataEvent);
        message->SetDataPointer(1, static_cast<cIVYRAutomaton*>(this));
        message->SetData2(kind);
        message->SetData3(value);
        // Listeners are called directly, so the dispatch has changed state when Report returns;
        // the messages it posts still wait for Delivered().
        for (cIKWMessageTarget* target : listeners)
            target->DoMessage(message);
    }

    cTestOccupant occupant;
    Uint32 refs = 0;
    bool removed = false;
    Uint16 unitNumber = 0;
    Uint32 state = 0;
    Uint32 dispatchId = 0;
    Uint32 disasterEnds = 0;
    std::set<cIKWMessageTarget*> listeners;
};

class cTestAutomataManager : public cStandIn<cVYRAutomataManager>
{
public:
    bool HasGroup(Uint32 group) const override { return groups.count(group) > 0; }
    cIVYRAutomaton* CreateAutomatonFrom(Uint32 group, const cVYRAutomatonLocation& origin,
                                        const cVYRAutomatonLocation& destination, Uint32 flags,
                                        Uint32, const Uint32 (&)[3], Uint32) override
    {
        // Noted before the refusal, so a failed attempt also counts in created.
        created.emplace_back(group, origin.occupant, destination.x, destination.z, flags);
        if (refuse)
            return nullptr;
        // Each automaton has its own allocation, so its address stays good as the vector grows and
        // the manager holds plain pointers to it.
        automata.push_back(std::make_unique<cTestAutomaton>());
        return automata.back().get();
    }
    cIVYRAutomaton* CreateAutomaton(Uint32, const Float32 (&)[3], Uint32,
                                    const cKWPersistResourceKey&, Uint32, Uint32, Uint32) override
    {
        return nullptr;
    }
    bool SetUpAutomaton(cIVYRAutomaton* automaton, const cVYRAutomatonLocation&,
                        const cVYRAutomatonLocation& destination, Uint32, Uint32) override
    {
        // Recording only: the vehicle does not move, and a test compares the automaton and the new
        // destination.
        redirected.emplace_back(automaton, destination.x, destination.z);
        return true;
    }

    // Empty means no group has vehicles; SetUp adds the plane's group, and a test may empty it
    // again.
    std::set<Uint32> groups;
    bool refuse = false;
    std::vector<std::tuple<Uint32, cIVYROccupant*, Float32, Float32, Uint32>> created;
    std::vector<std::tuple<cIVYRAutomaton*, Float32, Float32>> redirected;
    std::vector<std::unique_ptr<cTestAutomaton>> automata;
};

// (type, dispatch type, dispatch id) of every dispatch message delivered, and (dispatch id,
// object 2) of each.
class cDispatchRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Both lists grow together, so entry i of one and entry i of the other describe the same
        // message.
        seen.emplace_back(message->GetType(), message->GetData1(), message->GetData2());
        units.emplace_back(message->GetData2(), message->GetObject(2));
        return true;
    }
    std::vector<std::tuple<Uint32, Uint32, Uint32>> seen;
    std::vector<std::pair<Uint32, cIKWUnknown*>> units;
};

// One list serves both adding and removing the recorder, so the two cannot drift apart.
constexpr Uint32 kTestDispatchMessages[] = {kMessageTypeDispatchBegin, kMessageTypeDispatchActive,
                                            kMessageTypeDispatchInactive, kMessageTypeDispatchEnd};

class cDispatchTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        // The size must be set before SetUp runs, for example in a derived constructor; later
        // changes have no effect.
        if (citySize != 64)
            MakeTestCity(citySize);
        // Dispatch targets and station positions share this height, and tests expect 10 as the
        // target's second coordinate.
        terrain.altitude = 10.0f;
        aircraft.groups = {kTestPlaneGroup};
        testCity->subsystems[kVYRSubsystemAircraftManager] = &aircraft;
        manager = new cVYRDispatchManager();
        testCity->subsystems[kVYRSubsystemDispatchManager] = manager.get();
        // The manager stands in its slot and the cache is fresh before Init, and the source starts
        // only after that.
        CacheCitySubsystems();
        manager->Init();
        source = new cVYRFirePlaneDispatchSource();
        source->Init();
        for (Uint32 type : kTestDispatchMessages)
            messages->AddTarget(&recorder, type);
    }
    void TearDown() override
    {
        // The recorder leaves the message server first, so nothing sent during the shutdown
        // reaches it.
        for (Uint32 type : kTestDispatchMessages)
            messages->RemoveTarget(&recorder, type);
        source->Shutdown();
        source.Reset();
        manager->Shutdown();
        manager.Reset();
        // Stations are let go after the source and manager that refer to them.
        stations.clear();
        testCity->subsystems[kVYRSubsystemDispatchManager] = nullptr;
        cZoneTest::TearDown();
    }
    // A fire plane station of the units on cells (x, z) .. (x + 1, z + 1), standing at its middle.
    cTestOccupant& Station(Sint32 count, Sint32 x = 2, Sint32 z = 2)
    {
        // Station(2) covers world 32 to 64 on both axes and stands at 48, the middle of its two by
        // two cells.
        auto* station = new cTestOccupant(x * 16.0f, z * 16.0f, (x + 2) * 16.0f, (z + 2) * 16.0f);
        stations.emplace_back(station);
        station->SetType(kVYROccupantTypeBuilding);
        station->SetPosition((x + 1) * 16.0f, 10.0f, (z + 1) * 16.0f);
        SetPropertySint32(station->GetPropertyHolder(), kTestPlaneCount, count);
        // The source is told directly; the station is not put into the occupant manager here. A
        // test that removes it must tell the source as well.
        source->OnInsertOccupant(station);
        return *station;
    }
    static Uint32 Property(cIVYROccupant& station, Uint32 id)
    {
        // A property that is missing reads as 0, the same as one that holds 0.
        Uint32 value = 0;
        GetPropertyUint32(station.GetPropertyHolder(), id, value);
        return value;
    }
    std::vector<std::tuple<Uint32, Uint32, Uint32>> Delivered()
    {
        // Emptied first, so the result holds only what came since the last call. Call it once and
        // ignore the result to drop messages of the preparation.
        recorder.seen.clear();
        recorder.units.clear();
        messages->ProcessQueue(100000);
        return recorder.seen;
    }
    // Needs at least one created vehicle. A refused attempt adds none, so this would then still be
    // the vehicle before it.
    cTestAutomaton& LastAutomaton() { return *aircraft.automata.back(); }

    // Cells along each side of the city.
    Sint32 citySize = 64;
    cTestAutomataManager aircraft;
    cKWRefPtr<cVYRDispatchManager> manager;
    cKWRefPtr<cVYRFirePlaneDispatchSource> source;
    std::vector<cKWRefPtr<cTestOccupant>> stations;
    cDispatchRecorder recorder;
};
