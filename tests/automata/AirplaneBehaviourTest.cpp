/*
 * Checks what an airplane decides to do: which states it stacks, which dispatch states it reports
 * and when it drops its load. Tests push a state, call RunBehaviour and read the stack after each
 * call, so one decision can be seen at a time; tests of time and fading go through Update instead.
 * A fire job runs through the stack as fly to the fire, drop, look again, then return home. Fires
 * are put in the occupant manager, where the airplane's search finds them, and have to be taken
 * out again so they do not reach another case.
 */
#include "automata/aircraft/cVYRAirplane.h"
#include "automata/cVYRAutomatonLocation.h"
#include "automata/cVYRFireOccupantFilter.h"
#include "tests/automata/AirplaneStandIns.h"
#include "tests/automata/AutomataStandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// A group is given to the airplane when it is set up and decides what the fire and smoke inputs
// do: a bomber spends loads of water, a skywriter switches smoke.
constexpr Uint32 kBomber = 0x4303;
constexpr Uint32 kSkywriter = 0x4311;

class cAirplaneBehaviourTest : public cAirfieldTest
{
protected:
    void TearDown() override
    {
        // The removal needs the occupant manager, so it comes before the base's teardown. A test
        // may already have taken a fire out, and the result is not checked.
        for (const auto& fire : fires)
            occupants->RemoveOccupant(fire.get(), false, 0);
        cAirfieldTest::TearDown();
    }
    // The fires list keeps a reference, so the returned fire stays valid after this function's own
    // pointer is gone.
    cTestFire& Fire(Float32 x, Float32 z, bool burning = true)
    {
        cKWRefPtr<cTestFire> fire(new cTestFire(x, z, burning));
        EXPECT_TRUE(occupants->InsertOccupant(fire.get(), 0));
        fires.push_back(fire);
        return *fire;
    }
    // The dispatch states the airplane reported, in order.
    static std::vector<Uint32> Reported(const cAutomataEventRecorder& recorder)
    {
        std::vector<Uint32> states;
        // The recorder also holds other kinds of event. Kind 7 carries a dispatch state as its
        // value.
        for (const auto& [who, kind, value] : recorder.events)
            if (kind == 7)
                states.push_back(value);
        return states;
    }
    // Lists the state ids from the top of the stack down. 50 is the return home, 51 the flight to
    // a point, 53 the drop and 57 the fire fight, so {51, 53, 57} means fly there, then drop, then
    // go on fighting the fire.
    static std::vector<Uint32> Stack(const cVYRAirplane& plane)
    {
        std::vector<Uint32> ids;
        for (const cVYRAutomatonStateRecord* s = plane.GetCurrentState(); s;
             s = plane.GetStateBelow(s))
            ids.push_back(s->mStateId);
        return ids;
    }
    static void Push(cVYRAirplane& plane, Uint32 id)
    {
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves just this
        // helper: the calling test goes on.
        ASSERT_TRUE(plane.PushState(id, nullptr, -1.0f, false, 0, 0, nullptr));
    }

    std::vector<cKWRefPtr<cTestFire>> fires;
};

} // namespace

TEST_F(cAirplaneBehaviourTest, TheFireFilterTakesOnlyFireOccupantsThatBurnOnSomething)
{
    cKWRefPtr<cVYRFireOccupantFilter> filter(new cVYRFireOccupantFilter());
    cKWRefPtr<cTestFire> burning(new cTestFire(10.0f, 10.0f, true));
    cKWRefPtr<cTestFire> out(new cTestFire(10.0f, 10.0f, false));
    // Has the right type but is no fire, which shows that the filter needs the fire interface as
    // well as the type.
    cKWRefPtr<cTestOccupant> house(new cTestOccupant());
    house->SetType(kVYROccupantTypeFire);
    // AddRef returns the new count, so one less is the count before the call, and the Release that
    // follows restores it. The same reading after the filter calls shows whether the filter kept a
    // reference.
    const Uint32 refs = burning->AddRef() - 1;
    burning->Release();
    EXPECT_TRUE(filter->IsOccupantIncluded(burning.get()));
    EXPECT_FALSE(filter->IsOccupantIncluded(out.get())) << "gone from its fire";
    EXPECT_FALSE(filter->IsOccupantIncluded(house.get())) << "no fire interface";
    EXPECT_FALSE(filter->IsOccupantIncluded(nullptr));
    // The reverse of the house: a burning fire with its interface but another type is refused too.
    burning->SetType(0x278128a0);
    EXPECT_FALSE(filter->IsOccupantIncluded(burning.get())) << "not of the fire type";
    EXPECT_EQ(burning->AddRef() - 1, refs) << "the interface is let go";
    burning->Release();
    // Asking about a type alone lets through even the type refused just above, so a caller has to
    // use IsOccupantIncluded to tell fires apart.
    EXPECT_TRUE(filter->IsOccupantTypeIncluded(0x278128a0));
    EXPECT_TRUE(filter->IsPropertyHolderIncluded(nullptr));
}

TEST_F(cAirplaneBehaviourTest, TheManagersFireDispatchSetsTheFireTargetAboveTheFire)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f, {kBomber});
    // The height given here is 0, yet the target comes out at 210: the ground at 10 plus 200 of
    // clearance. x and z are taken as they are.
    const Float32 to[3] = {600.0f, 0.0f, 300.0f};
    ASSERT_TRUE(
        manager->SetUpAutomaton(&plane, cVYRAutomatonLocation(), cVYRAutomatonLocation(to), 0, 0));
    EXPECT_EQ(plane.GetCurrentStateId(), cVYRAirplane::kStateFightFire);
    Float32 target[3];
    plane.GetFireTarget(target);
    EXPECT_FLOAT_EQ(target[0], 600.0f);
    EXPECT_FLOAT_EQ(target[1], 210.0f);
    EXPECT_FLOAT_EQ(target[2], 300.0f);
}

TEST_F(cAirplaneBehaviourTest, TheFireSearchCoversAHundredMetresAroundTheTarget)
{
    struct sCase
    {
        Float32 dx;
        Float32 dz;
        bool found;
    };
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f, {kBomber});
    const Float32 around[3] = {600.0f, 210.0f, 300.0f};
    // The rows test 99 and 101 m along both axes. They leave the corners open, where a square and
    // a circle of that size would differ.
    for (const sCase c :
         {sCase{101.0f, 0.0f, false}, sCase{99.0f, 0.0f, true}, sCase{-101.0f, 0.0f, false},
          sCase{0.0f, -99.0f, true}, sCase{0.0f, 101.0f, false}})
    {
        cTestFire& fire = Fire(600.0f + c.dx, 300.0f + c.dz);
        Float32 at[3] = {};
        EXPECT_EQ(plane.FindFire(around, at), c.found) << c.dx << " " << c.dz;
        if (c.found)
        {
            EXPECT_FLOAT_EQ(at[0], 600.0f + c.dx);
        }
        // Taken out before the next row, which would otherwise find this fire instead of its own.
        occupants->RemoveOccupant(&fire, false, 0);
    }
    // Of two fires the search's first wins; a fire that no longer burns is passed over.
    Fire(620.0f, 300.0f);
    Fire(580.0f, 320.0f);
    Fire(600.0f, 300.0f, false);
    cVYROccupantRefList listed;
    cKWRefPtr<cVYRFireOccupantFilter> filter(new cVYRFireOccupantFilter());
    // Rebuilds the airplane's search by hand: 100 m either side of x 600 and z 300, with no real
    // limit on height.
    const Float32 low[3] = {500.0f, -1e30f, 200.0f};
    const Float32 high[3] = {700.0f, 1e30f, 400.0f};
    ASSERT_TRUE(occupants->GetOccupants(listed, low, high, filter.get(), 100));
    // Three fires stand inside the box, and the filter leaves out the one that does not burn.
    ASSERT_EQ(listed.size(), 2u);
    // The order of the list is the occupant manager's affair, so the test reads which fire comes
    // first instead of assuming it.
    Float32 first[3];
    listed.front()->GetPosition(first);
    // The list holds references that must be given back. The position has been copied by then, so
    // the fire is no longer needed here.
    occupants->ReleaseOccupantList(listed);
    Float32 at[3] = {};
    ASSERT_TRUE(plane.FindFire(around, at));
    EXPECT_FLOAT_EQ(at[0], first[0]);
    EXPECT_FLOAT_EQ(at[2], first[2]);
}

TEST_F(cAirplaneBehaviourTest, WithOneLoadLeftItDropsOnceThenReportsEmptyAndGoesHome)
{
    // The group matters only to the inputs and the effects.
    for (std::vector<Uint32> groups : {std::vector<Uint32>{kBomber}, std::vector<Uint32>{}})
    {
        cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f, groups);
        cAutomataEventRecorder recorder;
        plane.AddListener(&recorder);
        Fire(600.0f, 300.0f);
        plane.SetDropsLeft(1);
        // A point 200 m above the fire, the same height the manager's dispatch uses. The first run
        // replaces it with the fire's own position at height 10.
        plane.SetDestination({600.0f, 210.0f, 300.0f});
        Push(plane, cVYRAirplane::kStateFightFire);

        plane.RunBehaviour(0.1f);
        // The fight stays at the bottom while the drop and the flight are laid over it, so taking
        // off the top state moves the job one stage further.
        EXPECT_EQ(Stack(plane), (std::vector<Uint32>{51, 53, 57}));
        Float32 destination[3];
        plane.GetDestination(destination);
        EXPECT_FLOAT_EQ(destination[1], 10.0f) << "the fire's own position";
        // Taking off the flight state stands for the arrival, which spares the test the whole
        // flight and leaves the drop on top.
        ASSERT_TRUE(plane.PopState()) << "arrived";

        plane.RunBehaviour(0.1f);
        EXPECT_TRUE(plane.IsDropActive());
        // The load is spent when the drop begins, not when it ends. The 2 seconds of countdown
        // then hold the airplane in the drop state.
        EXPECT_EQ(plane.GetDropsLeft(), 0);
        EXPECT_FLOAT_EQ(plane.GetDropCountdown(), 2.0f);
        plane.RunBehaviour(0.1f);
        EXPECT_EQ(plane.GetCurrentStateId(), cVYRAirplane::kStateDrop) << "still dropping";
        // Sets the countdown to 0 by hand instead of ticking through two seconds. The next run
        // ends the drop and uncovers the fire fight.
        plane.SetDropActive(true, 0.0f);
        plane.RunBehaviour(0.1f);
        EXPECT_FALSE(plane.IsDropActive());
        EXPECT_EQ(Stack(plane), (std::vector<Uint32>{57}));

        plane.RunBehaviour(0.1f);
        // With no load left the fight sends the airplane home but stays underneath, which is why
        // 57 is still there below 50.
        EXPECT_EQ(Stack(plane), (std::vector<Uint32>{50, 57}));
        EXPECT_EQ(Reported(recorder), (std::vector<Uint32>{3, 5, 4}));
        plane.RunBehaviour(0.1f);
        EXPECT_EQ(Reported(recorder), (std::vector<Uint32>{3, 5, 4})) << "4 is kept on the way";
        // The recorder is a local of this round while the airplane is kept by the fixture, so it
        // must be unhooked before it goes out of scope.
        plane.RemoveListener(&recorder);
        for (const auto& fire : fires)
            occupants->RemoveOccupant(fire.get(), false, 0);
        // Without the removal above, the second round would search among two fires. Clearing the
        // list then keeps the teardown from handling these again.
        fires.clear();
    }
}

TEST_F(cAirplaneBehaviourTest, AGoneFireGetsOneMoreDropAtTheLastPointBeforeHome)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f, {kBomber});
    cAutomataEventRecorder recorder;
    plane.AddListener(&recorder);
    plane.SetDestination({600.0f, 210.0f, 300.0f});
    Push(plane, cVYRAirplane::kStateFightFire);
    plane.RunBehaviour(0.1f);
    // No fire was put in, so the search fails. The return home takes the place of the fight at the
    // bottom, and above it lie one more flight and one more drop: the airplane does not come back
    // to look again.
    EXPECT_EQ(Stack(plane), (std::vector<Uint32>{51, 53, 50}));
    EXPECT_EQ(Reported(recorder), (std::vector<Uint32>{3}));
    Float32 destination[3];
    plane.GetDestination(destination);
    EXPECT_FLOAT_EQ(destination[1], 210.0f) << "the last point stays";
    plane.RemoveListener(&recorder);
}

TEST_F(cAirplaneBehaviourTest, HomeReportsReturningThenDoneOnceParked)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
    cAutomataEventRecorder recorder;
    plane.AddListener(&recorder);
    // Starts as if on a job. This leaves no event of its own, as the list checked below begins
    // with 6.
    plane.SetDispatchStateRaw(3);
    Push(plane, cVYRAirplane::kStateReturn);
    plane.RunBehaviour(0.1f);
    // The first run goes straight to the last landing step, as no circuit is needed. The airplane
    // is already at its place, so the second run finishes and leaves the stack empty.
    EXPECT_EQ(plane.GetLandingStep(), 4) << "already on the ground: straight to the stand";
    plane.RunBehaviour(0.1f);
    EXPECT_EQ(Reported(recorder), (std::vector<Uint32>{6, 0}));
    EXPECT_EQ(plane.GetCurrentStateId(), 0u);
    plane.RemoveListener(&recorder);
}

TEST_F(cAirplaneBehaviourTest, WithNothingToDoItFliesHomeBrakesOrDropsStrayStates)
{
    struct sCase
    {
        const char* what;
        Sint32 phase;
        Uint32 pushed;
        Uint32 after;
    };
    // Phase 3 is flying and 1 is rolling, and a pushed id of 0 means that no state is pushed. The
    // last row ends with an empty stack after one run; going by the first row, a further run would
    // then send the airplane home.
    const sCase cases[] = {{"in the air", 3, 0, 50},
                           {"a stray state in the air", 3, 3, 50},
                           {"rolling", 1, 0, 0},
                           {"a fly-to without a destination", 3, 51, 0}};
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
        plane.SetPhase(c.phase);
        // Some speed is needed for the rolling row: braking a standing airplane would leave the
        // throttle at 0, not below it.
        plane.SetVelocity({0.0f, 0.0f, 20.0f});
        if (c.pushed != 0)
            Push(plane, c.pushed);
        plane.RunBehaviour(0.1f);
        EXPECT_EQ(plane.GetCurrentStateId(), c.after) << c.what;
        if (c.phase == 1)
        {
            EXPECT_LT(plane.GetControl(cVYRAirplane::kThrottle), 0.0f) << c.what << ": brakes";
        }
    }
}

TEST_F(cAirplaneBehaviourTest, FireInputDropsOneLoadPerTwoSecondsOrSwitchesTheSmoke)
{
    struct sCase
    {
        const char* what;
        Uint32 group;
        Sint32 drops;
        Sint32 dropsAfter;
        bool active;
    };
    // The count never goes below 0: with no water the input still starts a drop, but takes no
    // load. The skywriter's count is untouched, since smoke costs nothing. The last airplane
    // accepts the input without any effect.
    const sCase cases[] = {{"a bomber", kBomber, 3, 2, true},
                           {"a bomber without water", kBomber, 0, 0, true},
                           {"a skywriter", kSkywriter, 3, 3, true},
                           {"another airplane", 0x4306, 3, 3, false}};
    for (const sCase& c : cases)
    {
        cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f, {c.group});
        Push(plane, kVYRStateControlled);
        plane.SetDropsLeft(c.drops);
        EXPECT_TRUE(plane.SetControl(7, true)) << c.what;
        EXPECT_TRUE(plane.SetControl(7, false)) << c.what;
        EXPECT_EQ(plane.IsDropActive(), c.active) << c.what << ": a release changes nothing";
        EXPECT_TRUE(plane.SetControl(7, true)) << c.what;
        // Two presses, yet the bomber goes from 3 to 2 only: the second falls within the 2 seconds
        // of the first and is ignored.
        EXPECT_EQ(plane.GetDropsLeft(), c.dropsAfter) << c.what;
        // A skywriter switches its smoke off again; a bomber's drop runs on.
        EXPECT_EQ(plane.IsDropActive(), c.active && c.group != kSkywriter) << c.what;
        if (c.group == kBomber)
        {
            EXPECT_FLOAT_EQ(plane.GetDropCountdown(), 2.0f) << c.what;
        }
    }
}

TEST_F(cAirplaneBehaviourTest, SmokeInputStepsTheSixColoursOfASkywriterOnly)
{
    cTestAirplane& writer = Plane(200.0f, 10.0f, 200.0f, {kSkywriter});
    Push(writer, kVYRStateControlled);
    ASSERT_TRUE(writer.SetControl(7, true)) << "smoke on";
    writer.SetControl(7, false);
    // Setting up the airplane has already asked for effects, and the list has to hold just those
    // of the colour steps.
    effects.asked.clear();
    std::vector<std::string> expected;
    for (Sint32 step = 1; step <= 6; ++step)
    {
        // Lets go of the input first, so each round is a press of its own and moves on by one
        // colour.
        writer.SetControl(9, false);
        EXPECT_TRUE(writer.SetControl(9, true));
        // Colours count from 0 and wrap: the steps give 1, 2, 3, 4, 5 and then 0, which is the
        // white it began with.
        EXPECT_EQ(writer.GetSmokeColour(), step % 6);
        expected.emplace_back(cVYRAirplane::GetSmokeEffectName(step % 6));
        // Fetched again in each round, because a new colour asks for a new effect.
        auto* smoke = static_cast<cCountingEffect*>(writer.GetDropEffect());
        ASSERT_NE(smoke, nullptr);
        EXPECT_TRUE(smoke->IsRunning()) << "started while the smoke is on";
    }
    EXPECT_EQ(effects.asked, expected);
    EXPECT_EQ(expected.back(), "skywritingwhite");

    cTestAirplane& bomber = Plane(200.0f, 10.0f, 200.0f, {kBomber});
    Push(bomber, kVYRStateControlled);
    effects.asked.clear();
    EXPECT_TRUE(bomber.SetControl(9, true)) << "the base's answer";
    EXPECT_EQ(bomber.GetSmokeColour(), 0);
    EXPECT_TRUE(effects.asked.empty());
}

TEST_F(cAirplaneBehaviourTest, ParkedOffItsLotItFadesOutJumpsHomeAndFadesIn)
{
    cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f);
    // Moves the airplane 150 m off the place where it was set up, which is the place it has to get
    // back to.
    plane.Place(350.0f, 10.0f, 200.0f);
    // Slow enough to count as standing. The speed is along z alone, so x can change from 350 only
    // through the jump, and the loop relies on this to spot it.
    plane.SetVelocity({0.0f, 0.0f, 0.05f});
    int jumpedAt = -1;
    for (int tick = 0; tick < 40; ++tick)
    {
        plane.Update(0, 100.0f);
        Float32 at[3];
        plane.GetPosition(at);
        if (jumpedAt < 0 && at[0] != 350.0f)
        {
            jumpedAt = tick;
            // Checked in the very tick of the jump: moving earlier, while partly faded, would show
            // the airplane leap across the city.
            EXPECT_FLOAT_EQ(plane.GetFadeLevel(), 0.0f) << "out of sight as it jumps";
        }
    }
    // A fade of one second takes ten ticks of 100 ms, numbered 0 to 9. If the jump never came,
    // jumpedAt would still be -1 and fail here as well.
    EXPECT_GE(jumpedAt, 9) << "after a fade of the tuning's second";
    Float32 at[3];
    plane.GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 200.0f);
    EXPECT_FLOAT_EQ(at[2], 200.0f);
    Float32 v[3];
    plane.GetVelocity(v);
    EXPECT_FLOAT_EQ(std::hypot(v[0], v[2]), 0.0f);
    EXPECT_FLOAT_EQ(plane.GetFadeLevel(), 1.0f);
}

TEST_F(cAirplaneBehaviourTest, TheTickRunsFasterDuringADisasterButNeverOverAFifthSecond)
{
    struct sCase
    {
        Uint32 disasters;
        bool player;
        Float32 dt;
        Float32 left;
    };
    // Starts from 2 seconds. 100 ms takes off 0.1, and a disaster makes it 0.2, unless the player
    // drives. 1000 ms takes off 0.2 too, as that is the cap, so the disaster row shows a factor of
    // two or more.
    for (const sCase c : {sCase{0, false, 100.0f, 1.9f}, sCase{1, false, 100.0f, 1.8f},
                          sCase{1, true, 100.0f, 1.9f}, sCase{0, false, 1000.0f, 1.8f}})
    {
        disasters.running = c.disasters;
        cTestAirplane& plane = Plane(200.0f, 10.0f, 200.0f, {kBomber});
        plane.SetPlayerControlled(c.player);
        plane.SetDropActive(true, 2.0f);
        plane.Update(0, c.dt);
        EXPECT_NEAR(plane.GetDropCountdown(), c.left, 1e-5f) << c.disasters << " " << c.dt;
    }
    // A bomber's drop ends with its countdown.
    cTestAirplane& plane = Plane(600.0f, 200.0f, 200.0f, {kBomber});
    plane.SetPhase(cVYRAirplane::kPhaseFlying);
    plane.SetVelocity({0.0f, 0.0f, 50.0f});
    // Less than the tick of 0.1 s, so the countdown runs out within this one update.
    plane.SetDropActive(true, 0.05f);
    // 280 m ahead, and one tick at 50 m/s covers about 5 m. The flight state has to remain, which
    // shows that ending the drop leaves the journey alone.
    plane.SetDestination({600.0f, 200.0f, 480.0f});
    Push(plane, cVYRAirplane::kStateFlyTo);
    plane.Update(0, 100.0f);
    EXPECT_EQ(plane.GetCurrentStateId(), cVYRAirplane::kStateFlyTo);
    EXPECT_FALSE(plane.IsDropActive());
}
