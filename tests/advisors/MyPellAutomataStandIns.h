/*
 * Records what an avatar asks of its surroundings while it travels, and lets a test choose the
 * answers through public fields. A trip starts in the manager: CreateAndAddAutomaton builds an
 * automaton, places it, passes on the manager's settings and keeps it in made, where the test
 * finds it again. The avatar then hands routes, states and listeners to that automaton, which
 * stores them without moving. Settings such as refuseRoutes and madeModel are read at creation, so
 * they must be set before the avatar asks for an automaton.
 */
#pragma once

// Automata for the avatar's trips: a ground automaton that keeps the routes it is handed, a
// manager that makes them for its groups and notes the camera calls, and a situation manager
// that notes the drives it is asked for.

#include "automata/cIVYRCitySituationManager.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/cVYROccupant.h"
#include "framework/cIKWMessageTarget.h"
#include "resdb/cKWPersistResourceKey.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/city/StandIn.h"

#include <set>
#include <vector>

class cPellAutomaton : public cVYRGroundAutomaton
{
public:
    explicit cPellAutomaton(Uint32 group) : cVYRGroundAutomaton(0, {}) { AddToGroup(group); }
    // Only index 0 has a model; any other index yields a default key, which overwrites what the
    // caller had in out.
    void GetModelKey(cKWPersistResourceKey& out, Uint32 index) const override
    {
        out = index == 0 ? modelKey : cKWPersistResourceKey();
    }
    cKWPersistResourceKey modelKey;
    // Writes the position directly, without any movement or notification. The height is fixed at
    // 0.
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
    }
    // The route is stored before the answer is given, so a refused route shows up in routes as
    // well and a test can count the attempts.
    bool SetCellRoute(const cVYRCellRoute& route, bool, Uint32) override
    {
        routes.push_back(route);
        return acceptsRoutes;
    }
    // Returned by reference and unrelated to routes: a test fills remaining itself to say how much
    // of the trip is left.
    cVYRCellRoute& GetCellRoute() override { return remaining; }
    cVYRGroundAutomataManager* GetManager() const override { return nullptr; }
    // Two units around where it stands, so that the occupant manager finds it.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        for (int i = 0; i < 3; ++i)
        {
            // Standing at x = 8 gives a box from 6 to 10. The height gets the same margin, from -2
            // to 2.
            minimum[i] = mPosition[i] - 2.0f;
            maximum[i] = mPosition[i] + 2.0f;
        }
    }
    // Both kinds of dismissal act at once by setting the remove flag. The object itself stays
    // alive as long as the manager's made list holds it, so dismissed can still be checked.
    void Dismiss(bool now) override
    {
        dismissed = true;
        SetFlag(kVYRAutomatonFlagRemove, true);
        (void)now;
    }
    // Keeps the id and the animation and drops the other arguments. GetCurrentStateId reports the
    // id straight away, with no transition in between.
    bool ReplaceState(Uint32 id, cIVYRAutomataController*, Float32, bool, Uint32 animation,
                      Uint32, const cVYRAutomataStateTemplate*) override
    {
        state = id;
        stateAnimation = animation;
        return true;
    }
    Uint32 GetCurrentStateId() const override { return state; }
    bool PlayAnimation(Uint32 index) override
    {
        animations.push_back(index);
        return true;
    }
    // Listeners are plain pointers without a reference. Being a set, it holds a target added twice
    // once, and one removal takes it out.
    void AddListener(cIKWMessageTarget* target) override { listeners.insert(target); }
    void RemoveListener(cIKWMessageTarget* target) override { listeners.erase(target); }

    std::vector<cVYRCellRoute> routes;
    cVYRCellRoute remaining;
    bool acceptsRoutes = true;
    bool dismissed = false;
    Uint32 state = 0;
    Uint32 stateAnimation = 0;
    std::vector<Uint32> animations;
    std::set<cIKWMessageTarget*> listeners;
};

// A station: an occupant of a group standing in the middle of a cell.
class cPellStation : public cVYROccupant
{
public:
    // The centre of a cell 16 units wide: cell 3 gives 3 * 16 + 8 = 56.
    cPellStation(Uint32 group, Sint32 cellX, Sint32 cellZ)
        : mX(cellX * 16.0f + 8.0f), mZ(cellZ * 16.0f + 8.0f)
    {
        AddToGroup(group);
    }
    void GetPosition(Float32 (&position)[3]) const override
    {
        position[0] = mX;
        position[1] = 0.0f;
        position[2] = mZ;
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        const Float32 centre[3] = {mX, 0.0f, mZ};
        for (int i = 0; i < 3; ++i)
        {
            // Four units to each side keep the box inside its own cell: around 56 it runs from 52
            // to 60, while the cell runs from 48 to 64.
            minimum[i] = centre[i] - 4.0f;
            maximum[i] = centre[i] + 4.0f;
        }
    }

private:
    Float32 mX;
    Float32 mZ;
};

class cPellAutomataManager : public cVYRAutomataManager
{
public:
    explicit cPellAutomataManager(std::vector<Uint32> served) : groups(std::move(served)) {}
    bool HasGroup(Uint32 group) const override
    {
        for (const Uint32 g : groups)
            if (g == group)
                return true;
        return false;
    }
    // A group that is not served returns null before anything is recorded, so the create fields
    // still describe the previous success. They hold the latest creation only; made keeps the
    // whole series.
    cIVYRAutomaton* CreateAndAddAutomaton(Uint32 group, const Float32 (&position)[3],
                                          Uint32 flags, const cKWPersistResourceKey& key,
                                          cIKWMessageTarget* listener, Uint8 priority,
                                          const Float32*) override
    {
        if (!HasGroup(group))
            return nullptr;
        made.emplace_back(new cPellAutomaton(group));
        // This refers to the automaton and not to the vector element, so it stays valid when made
        // grows. The caller gets a plain pointer whose lifetime depends on made.
        cPellAutomaton& automaton = *made.back();
        // Copied once here. Changing refuseRoutes later affects new automata only; an existing one
        // is changed through its own acceptsRoutes.
        automaton.acceptsRoutes = !refuseRoutes;
        automaton.Place(position[0], position[2]);
        automaton.AddListener(listener);
        automaton.modelKey = madeModel;
        // All three coordinates are kept, including the height that Place replaces with 0.
        createPosition.assign(position, position + 3);
        createFlags = flags;
        createKey = key;
        createPriority = priority;
        return &automaton;
    }
    void SetFollowedAutomaton(cIVYRAutomaton* automaton) override
    {
        // Null is recorded like any other value, so the end of following appears as an entry of
        // its own.
        followed.push_back(automaton);
    }
    bool IsFollowCameraUpdating() const override { return cameraMoving; }
    bool IsDriveToolActive() const override { return driving; }

    std::vector<Uint32> groups;
    std::vector<cKWRefPtr<cPellAutomaton>> made;
    Uint32 createFlags = 0;
    cKWPersistResourceKey createKey;
    Uint8 createPriority = 0;
    // The model key of the automata it makes.
    cKWPersistResourceKey madeModel;
    std::vector<Float32> createPosition;
    std::vector<cIVYRAutomaton*> followed;
    bool refuseRoutes = false;
    bool cameraMoving = false;
    bool driving = false;
};

class cPellSituations : public cStandIn<cCitySituationManagerDefaults>
{
public:
    // This and the plain answers below describe a city without missions or offers, leaving the
    // marker switch and the drive request as the parts with state.
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override
    {
        return false;
    }
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32&, Float32&) override {}
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    bool GetShowOfferMarkers() const override { return shown; }
    void SetShowOfferMarkers(bool on) override
    {
        shown = on;
        // Setting the same value twice adds two entries, so a test can tell repeated calls from a
        // single one, which shown alone cannot.
        switches.push_back(on);
    }
    // Only remembers the request. The callback is never called from here, so a test that needs the
    // end of the drive must notify drivenCallback itself.
    void DriveAutomaton(cIVYRAutomaton* automaton, bool countdown,
                        cIKWMessageTarget* callback) override
    {
        driven = automaton;
        drivenCountdown = countdown;
        drivenCallback = callback;
    }
    cIVYRAutomaton* driven = nullptr;
    bool drivenCountdown = false;
    cIKWMessageTarget* drivenCallback = nullptr;
    bool shown = true;
    std::vector<bool> switches;
};
