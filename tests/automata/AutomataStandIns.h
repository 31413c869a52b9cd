/*
 * Gives tests fakes that write down what is asked of them and answer with fixed or preset values.
 * Calls go into public vectors in the order they arrive, so a test drives the automata code and
 * then compares a log with the expected sequence. The manager builds controllers on request and
 * keeps them, so a test can reach one through its list, preset its answers and read its calls
 * afterwards. Reference counts are plain numbers to inspect and destroy nothing; lifetime belongs
 * to whoever holds the object.
 */
#pragma once

// Stand-ins the automata tests share: a listener that records events, a controller that logs
// what its states tell it, and a controller manager that makes such controllers by name.

#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "tests/automata/AutomataControllerManagerDefaults.h"
#include "tests/city/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// (sender, kind, value) of every event heard.
class cAutomataEventRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Reaching zero does not delete the recorder, so it can live on the test's stack. The count
    // starts at 0 and is unsigned: a Release without a matching AddRef wraps to 4294967295.
    Uint32 Release() override { return --refs; }
    bool DoMessage(cIKWMessage* message) override
    {
        // A wrong type is reported but does not stop the handler, so the event is recorded even
        // then.
        EXPECT_EQ(message->GetType(), kVYRMessageAutomataEvent);
        // The sender is kept as a bare pointer with no reference taken. It is good for comparing;
        // following it needs the automaton to be still alive.
        events.emplace_back(message->GetDataAs<cIVYRAutomaton>(1), message->GetData2(),
                            message->GetData3());
        return true;
    }
    // Keeps the order heard and any repeats: events (a, 3, 0) and (b, 5, 1) give {3, 5}.
    std::vector<Uint32> Kinds() const
    {
        std::vector<Uint32> kinds;
        for (const auto& event : events)
            kinds.push_back(std::get<1>(event));
        return kinds;
    }
    std::vector<std::tuple<cIVYRAutomaton*, Uint32, Uint32>> events;
    Uint32 refs = 0;
};

// Logs ('e'ntered, 'l'eft, 'u'pdated, state id) and offers one state template.
class cAutomataControllerStandIn : public cIVYRAutomataController
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Must not delete at zero, because the manager below owns its controllers through unique_ptr
    // and would delete them a second time.
    Uint32 Release() override { return --refs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetClassID() const override { return 0; }
    cIVYROccupant* GetOccupant() const override { return nullptr; }
    const char* GetTemplateName() const override { return ""; }
    cVYRAutomataControllerTemplate* GetTemplate() const override { return nullptr; }
    Float32 GetRadius() const override { return 0.0f; }
    bool IsRunning() const override { return true; }
    void GetPosition(Float32 (&point)[3]) const override { point[0] = point[1] = point[2] = 0; }
    // True when any bit of the mask is set, not only when all are: with flags 0x4, mask 0x5
    // passes. A zero mask always gives false.
    bool HasFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    void SetFlag(Uint32 mask, bool on) override { flags = on ? flags | mask : flags & ~mask; }
    void SetOccupant(cIVYROccupant*) override {}
    void SetTemplate(cVYRAutomataControllerTemplate*) override {}
    void GetAutomataGroups(std::vector<Uint32>&) const override {}
    void SetPosition(const Float32 (&)[3]) override {}
    void SetActive(bool) override {}
    void SetLifetime(Float32) override {}
    // Like the other getters with empty bodies, this leaves the caller's arrays as they were, so
    // their contents mean nothing unless the caller filled them first.
    void GetArea(Float32 (&)[3], Float32 (&)[3]) const override {}
    void GetBoundsWithRadius(Float32 (&)[3], Float32 (&)[3]) const override {}
    void GetLotFrontPoint(Float32 (&)[3]) const override {}
    bool IsInRange(const Float32 (&)[3], Float32*) const override { return false; }
    void OnDayTimeStep(const cVYRDayTime&, const cVYRDayTime&) override {}
    void EvaluateTriggers() override {}
    void ApplyTemplateSettings() override {}
    bool UpdateVisibility() override { return true; }
    bool OnAutomatonGone(cIVYRAutomaton*) override { return true; }
    bool IsFull() const override { return false; }
    Uint8* GetCellRect() override { return nullptr; }
    bool IsExpired() const override { return false; }
    bool CanBeRemoved() const override { return true; }
    bool IsActive() const override { return true; }
    void Update(Float32, const void*, const cVYRDayTime&) override {}
    // The call is logged whatever the answer is; runsUpdates picks the answer and is false until a
    // test sets it.
    bool OnStateUpdate(cIVYRAutomaton*, Uint32 id, Float32) override
    {
        calls.emplace_back('u', id);
        return runsUpdates;
    }
    bool OnStateEntered(cIVYRAutomaton*, Uint32 id) override
    {
        calls.emplace_back('e', id);
        return true;
    }
    bool OnStateLeft(cIVYRAutomaton*, Uint32 id) override
    {
        calls.emplace_back('l', id);
        return true;
    }
    // Ignores its arguments and gives the same pointer until a test changes offer. The template is
    // not owned here, so the test keeps it alive; the starting answer is null.
    const cVYRAutomataStateTemplate* ChooseStateTemplate(Float32, const Float32 (&)[3]) override
    {
        return offer;
    }
    std::vector<std::pair<char, Uint32>> calls;
    const cVYRAutomataStateTemplate* offer = nullptr;
    bool runsUpdates = false;
    Uint32 flags = 0;
    Uint32 refs = 0;
};

// A controller manager that makes a stand-in controller for every name asked for and logs
// "make <name>", "remove <index made>" and "detach <name>".
class cAutomataControllersByName : public cStandIn<cAutomataControllerManagerDefaults>
{
public:
    bool AddAttractor(const char*, cIVYROccupant*, const Float32 (&)[3]) override { return false; }
    void RemoveAttractors(cIVYROccupant*) override {}
    cIVYRAutomataController* CreateControllerByName(cIVYROccupant*, const char* name,
                                                    const Float32*) override
    {
        // The name must not be null, since it is appended to a std::string.
        log.push_back(std::string("make ") + name);
        made.push_back(std::make_unique<cAutomataControllerStandIn>());
        // The bare pointer stays good while more controllers are added, because a growing vector
        // moves the unique_ptrs and not the objects they own.
        return made.back().get();
    }
    // Removal is only logged. The controller stays in made, so its pointer remains valid and later
    // indexes do not shift. Removing the second one made logs "remove 1", and removing it again
    // logs that again. An unknown pointer logs nothing, yet the answer is still true.
    bool RemoveController(cIVYRAutomataController* controller) override
    {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i].get() == controller)
                log.push_back("remove " + std::to_string(i));
        return true;
    }
    bool DetachControllerByName(cIVYROccupant*, const char* name) override
    {
        log.push_back(std::string("detach ") + name);
        return true;
    }
    cIVYRAutomataController* FindAttractor(cIVYROccupant*, Float32 (&)[3], Float32&,
                                           Float32&) override
    {
        return nullptr;
    }
    std::vector<std::string> log;
    std::vector<std::unique_ptr<cAutomataControllerStandIn>> made;
};
