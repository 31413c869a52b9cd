/*
 * Drives the state stack of one automaton by pushing, popping, replacing and timed updates, and
 * checks the stack, flags, faders and events that result. The fixture attaches a recorder as
 * listener, and Events() empties it, so each comparison sees only what was sent since the last
 * call. Stack() lists the ids from bottom to top. Tests that care about one step call Events()
 * first to throw away the events of their preparation.
 */
#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "tests/automata/AutomataStandIns.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace
{

// Opens protected members to the tests. Place writes the position fields directly and does not go
// through SetPosition.
class cStatesTestKind : public cVYRAutomatonBase
{
public:
    cStatesTestKind() : cVYRAutomatonBase(0, {}) {}
    const cVYRFader& Speed() const { return mSpeed; }
    const cVYRFader& Fade() const { return mFade; }
    Uint32 Flags() const { return mFlags; }
    void Place(Float32 x, Float32 y, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
    }
};

class cAutomatonStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixed seed makes any draw from the shared generator repeat from run to run,
        // whichever tests ran before.
        VYRGetAutomataRandom().Seed(5);
        automaton->AddListener(&recorder);
    }
    // Empties the stack while the recorder still exists, since leaving a state sends an event to
    // it.
    void TearDown() override { automaton->ClearStates(); }
    // The defaults push an unlocked state without target or template, and a duration of -1 means
    // that time does not end it.
    bool Push(Uint32 id, Float32 duration = -1.0f, bool locked = false,
              cIVYRAutomataController* target = nullptr,
              const cVYRAutomataStateTemplate* stateTemplate = nullptr)
    {
        return automaton->PushState(id, target, duration, locked, 0, 0, stateTemplate);
    }
    // Walks down from the current state and inserts each id at the front, so the result reads
    // bottom first: {10, 7} has 7 as the current state.
    std::vector<Uint32> Stack() const
    {
        std::vector<Uint32> ids;
        for (auto* s = automaton->GetCurrentState(); s; s = automaton->GetStateBelow(s))
            ids.insert(ids.begin(), s->mStateId);
        return ids;
    }
    // Checks the sender of each event, drops it from the result and clears the recorder. Calling
    // it twice in a row gives an empty list the second time.
    std::vector<std::pair<Uint32, Uint32>> Events()
    {
        std::vector<std::pair<Uint32, Uint32>> out;
        for (const auto& [sender, kind, value] : recorder.events)
        {
            EXPECT_EQ(sender, automaton.get());
            out.emplace_back(kind, value);
        }
        recorder.events.clear();
        return out;
    }

    // Must stay declared before the automaton: members are destroyed in reverse order, so the
    // automaton, which has this recorder as a listener, goes first.
    cAutomataEventRecorder recorder;
    cKWRefPtr<cStatesTestKind> automaton{new cStatesTestKind()};
};

} // namespace

// Event 12 is sent on entering a state and 13 on leaving it, with the state id as value. Pushing 7
// over 10 leaves 10 before it enters 7, and popping 7 enters 10 again. The refused calls add no
// events.
TEST_F(cAutomatonStates, PushAndPopEnterAndLeaveWithEvents)
{
    EXPECT_FALSE(automaton->PopState());
    EXPECT_EQ(automaton->GetCurrentStateId(), 0u);
    ASSERT_TRUE(Push(10));
    ASSERT_TRUE(Push(7));
    EXPECT_EQ(Stack(), (std::vector<Uint32>{10, 7}));
    EXPECT_EQ(automaton->FindState(10)->mIndex, 0u);
    EXPECT_EQ(automaton->GetStateBelow(automaton->FindState(10)), nullptr);
    EXPECT_FALSE(Push(7)) << "the current state again with its own target";
    ASSERT_TRUE(automaton->PopState());
    EXPECT_EQ(Events(), (std::vector<std::pair<Uint32, Uint32>>{
                            {12, 10}, {13, 10}, {12, 7}, {13, 7}, {12, 10}}));
    EXPECT_TRUE(automaton->PopState());
    EXPECT_EQ(Events(), (std::vector<std::pair<Uint32, Uint32>>{{13, 10}}))
        << "popping the last state enters nothing";
}

// Id 0 is a request to empty the stack and never becomes a state on it. With nothing to empty the
// push reports false.
TEST_F(cAutomatonStates, PushingStateZeroEmptiesUnlockedStacksOnly)
{
    EXPECT_FALSE(Push(0)) << "an empty stack";
    Push(10);
    Push(7);
    EXPECT_TRUE(Push(0));
    EXPECT_TRUE(Stack().empty());
    automaton->ClearStates();
    Push(10, -1.0f, true);
    Push(7);
    // Fails only if the call reports success and also leaves 11 alone on the stack. The next check
    // fixes the outcome: the unlocked 7 is gone, the locked 10 remains and 11 was not pushed.
    EXPECT_FALSE(automaton->ReplaceState(11, nullptr, -1.0f, false, 0, 0, nullptr) &&
                 Stack() == std::vector<Uint32>{11})
        << "a locked state stops the replacement";
    EXPECT_EQ(Stack(), std::vector<Uint32>{10});
}

// State 7 lies over 10, so an expected 10 means that 7 ran out. From 5000, two steps of 2500 land
// on 0 and 7 stays; one more unit ends it, a step of 0 does not. A state pushed with 0 outlasts
// even a step of 100000, so starting at 0 differs from arriving there.
TEST_F(cAutomatonStates, DurationsEndOnlyBelowZero)
{
    const struct
    {
        Float32 duration;
        std::vector<Float32> steps;
        Uint32 expected;
    } cases[] = {
        {0.0f, {100000.0f}, 7},
        {-1.0f, {100000.0f}, 7},
        {5000.0f, {2500.0f, 2500.0f}, 7},
        {5000.0f, {2500.0f, 2500.0f, 1.0f}, 10}, // landing on 0 still ends on the next step
        {5000.0f, {2500.0f, 2500.0f, 0.0f}, 7},
        {5000.0f, {5001.0f}, 10},
    };
    for (const auto& c : cases)
    {
        automaton->ClearStates();
        Push(10);
        Push(7, c.duration);
        for (Float32 dt : c.steps)
            automaton->UpdateState(dt);
        EXPECT_EQ(automaton->GetCurrentStateId(), c.expected) << c.duration;
    }
}

// A locked state is not removed by a pop. State 1 goes on top of it instead, the automaton is
// marked as being removed and its fade runs to 0 over the tuned time, yet PopState still returns
// true.
TEST_F(cAutomatonStates, PoppingALockedStateDismissesTheAutomaton)
{
    Push(10, -1.0f, true);
    Events();
    EXPECT_TRUE(automaton->PopState());
    EXPECT_EQ(Stack(), (std::vector<Uint32>{10, 1}));
    EXPECT_TRUE(automaton->IsRemoving());
    EXPECT_TRUE(automaton->TestFlag(0x10000000));
    const auto events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(2u, 0u)), events.end())
        << "the fade-out is announced";
    EXPECT_FLOAT_EQ(automaton->Fade().mTo, 0.0f);
    EXPECT_FLOAT_EQ(automaton->Fade().mTime, VYRGetAutomataTuning().fadeSeconds);
}

// The flags are 0x8 before the push. Inside the state the switches add 0x2000, 0x4000 and
// 0x800000, then the test clears 0x8 and sets 0x1. The pop brings back 0x8 and drops 0x2000 and
// 0x800000, but leaves 0x4000 and 0x1 set.
TEST_F(cAutomatonStates, LeavingRestoresTheFlagsOfTheTemplateSwitches)
{
    cVYRAutomataStateTemplate wander;
    wander.mStateId = 11;
    wander.mIgnorePaths = true;
    wander.mAvoidRoads = true;
    wander.mIgnoreAttractors = true;
    automaton->SetFlag(0x8, true);
    Push(10);
    ASSERT_TRUE(automaton->PushStateFromTemplate(&wander, nullptr));
    EXPECT_EQ(automaton->GetCurrentState()->mTemplate, &wander);
    EXPECT_TRUE(automaton->TestFlag(0x2000));
    EXPECT_TRUE(automaton->TestFlag(0x800000));
    automaton->SetFlag(0x8, false);
    automaton->SetFlag(0x1, true);
    automaton->PopState();
    EXPECT_EQ(automaton->Flags(), 0x8u | 0x4000u | 0x1u)
        << "the kept ignore-attractors bit stays, the others return; remove stays set";
    EXPECT_FALSE(automaton->PushStateFromTemplate(nullptr, nullptr));
}

// Equal ends of a range leave nothing to chance: 7200 / 3600 is 2, times 1.5 gives 3. The
// template's duration of 3 becomes 3000 in the state record, the unit UpdateState counts in.
TEST_F(cAutomatonStates, TemplateSpeedsAndTimeouts)
{
    cVYRAutomataStateTemplate fixed;
    fixed.mStateId = 10;
    fixed.mSpeedRange[0] = fixed.mSpeedRange[1] = 7200;
    fixed.mSpeedMultiplier[0] = fixed.mSpeedMultiplier[1] = 1.5f;
    fixed.mSpeedChangeTime = 2.0f;
    fixed.mDuration = 3.0f;
    automaton->PushStateFromTemplate(&fixed, nullptr);
    EXPECT_FLOAT_EQ(automaton->Speed().mTo, 3.0f);
    EXPECT_FLOAT_EQ(automaton->Speed().mTime, 2.0f);
    EXPECT_FLOAT_EQ(automaton->GetCurrentState()->mDuration, 3000.0f);

    cVYRAutomataStateTemplate ranged;
    ranged.mStateId = 7;
    ranged.mSpeedRange[0] = 3600;
    ranged.mSpeedRange[1] = -1;
    automaton->PushStateFromTemplate(&ranged, nullptr);
    EXPECT_FLOAT_EQ(automaton->Speed().mTo, automaton->GetMaxSpeed())
        << "a range needs both ends above 0";
    EXPECT_FLOAT_EQ(automaton->GetCurrentState()->mDuration, -1.0f);
}

// Event 14 reports a control switched on and 15 one switched off, with its number as value.
// Repeating a setting returns true but sends nothing, and so does turning on control 4. Number 13
// is refused.
TEST_F(cAutomatonStates, ControlsSendTheirEventsOnce)
{
    EXPECT_FALSE(automaton->SetControl(1, true)) << "no controlled state";
    Push(16);
    EXPECT_TRUE(automaton->IsSelfControlled());
    EXPECT_FLOAT_EQ(automaton->GetSpeed(), 0.0f);
    Events();
    EXPECT_TRUE(automaton->SetControl(1, true));
    EXPECT_TRUE(automaton->SetControl(1, true));
    EXPECT_TRUE(automaton->SetControl(4, true)) << "control 4 starts on";
    EXPECT_TRUE(automaton->SetControl(1, false));
    EXPECT_TRUE(automaton->SetControl(1, false));
    EXPECT_FALSE(automaton->SetControl(13, true));
    EXPECT_EQ(Events(), (std::vector<std::pair<Uint32, Uint32>>{{14, 1}, {15, 1}}));
}

TEST_F(cAutomatonStates, StateRecordsByKind)
{
    // An id without a class of its own, even 0x7fffffff, gets the plain base record and not null.
    const struct
    {
        Uint32 id;
        const std::type_info& kind;
    } cases[] = {
        {0, typeid(cVYRAutomatonStateRecord)},
        {1, typeid(cVYRAutomatonStateRecord)},
        {8, typeid(cVYRAutomatonState8)},
        {11, typeid(cVYRAutomatonWanderState)},
        {15, typeid(cVYRAutomatonHopState)},
        {16, typeid(cVYRAutomatonControlledState)},
        {21, typeid(cVYRAutomatonState21)},
        {52, typeid(cVYRAutomatonWaitState)},
        {0x7fffffff, typeid(cVYRAutomatonStateRecord)},
    };
    for (const auto& c : cases)
    {
        cVYRAutomatonStateRecord* record = automaton->CreateState(c.id);
        EXPECT_EQ(typeid(*record), c.kind) << c.id;
        EXPECT_EQ(record->mStateId, c.id);
        // CreateState does not put the record on the stack, so the caller owns it and has to
        // delete it.
        delete record;
    }
    auto* state8 = static_cast<cVYRAutomatonState8*>(automaton->CreateState(8));
    EXPECT_EQ(state8->mValues[0], -1);
    delete state8;
}

// The offset is the other position minus the automaton's own: 10 - 4, 2 - 1 and 30 - 6 give 6, 1
// and 24. The automaton listens to both others, but event 2 from the stranger and event 5 from the
// held one change nothing. Event 3 from the held one ends the wait and uncovers state 10.
TEST_F(cAutomatonStates, AWaitingStateLetsGoOnlyOfItsOwnAutomaton)
{
    cKWRefPtr<cStatesTestKind> other(new cStatesTestKind());
    cKWRefPtr<cStatesTestKind> stranger(new cStatesTestKind());
    other->Place(10.0f, 2.0f, 30.0f);
    automaton->Place(4.0f, 1.0f, 6.0f);
    Push(10);
    Push(52);
    Float32 offset[3];
    EXPECT_FALSE(automaton->GetOffsetToOther(offset)) << "no automaton held yet";
    static_cast<cVYRAutomatonWaitState*>(automaton->GetCurrentState())->mOther = other.get();
    ASSERT_TRUE(automaton->GetOffsetToOther(offset));
    EXPECT_FLOAT_EQ(offset[0], 6.0f);
    EXPECT_FLOAT_EQ(offset[1], 1.0f);
    EXPECT_FLOAT_EQ(offset[2], 24.0f);

    other->AddListener(automaton.get());
    stranger->AddListener(automaton.get());
    stranger->SendEvent(2, 0);
    EXPECT_EQ(automaton->GetCurrentStateId(), 52u);
    other->SendEvent(5, 0);
    EXPECT_EQ(automaton->GetCurrentStateId(), 52u);
    other->SendEvent(3, 0);
    EXPECT_EQ(automaton->GetCurrentStateId(), 10u);
    other->RemoveListener(automaton.get());
    stranger->RemoveListener(automaton.get());
}

// Each state with the controller as target holds one reference. Pushing 11 leaves 7, and the
// update reaches only the current 11. Detaching takes the states off from the top, so 7 is entered
// once more for a moment before it is left too, and 10, which has no target, remains.
TEST_F(cAutomatonStates, ControllersHearTheirStatesAndDetachingDropsThem)
{
    cAutomataControllerStandIn controller;
    Push(10);
    Push(7, -1.0f, false, &controller);
    Push(11, -1.0f, false, &controller);
    EXPECT_EQ(controller.refs, 2u);
    controller.runsUpdates = true;
    EXPECT_TRUE(automaton->UpdateState(16.0f));
    automaton->DetachController(&controller);
    EXPECT_EQ(Stack(), std::vector<Uint32>{10});
    EXPECT_EQ(controller.refs, 0u);
    EXPECT_EQ(controller.calls,
              (std::vector<std::pair<char, Uint32>>{
                  {'e', 7}, {'l', 7}, {'e', 11}, {'u', 11}, {'l', 11}, {'e', 7}, {'l', 7}}));
}
