/*
 * Checks how helicopters fly and choose work: collisions and height limits, stick control,
 * returning home, and the picking of crimes, jams, watch areas and chases. Tests place a
 * helicopter parked or flying, call one step of it directly or push a state and run a behaviour
 * tick, then read its position, sticks, top state or destination. Simulators and managers reach it
 * through the city's table of extra subsystems. Reserved destinations, the speed factor and the
 * random source are shared across the process, so helicopters are shut down and globals put back
 * before a test ends.
 */
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/cVYRPropOccupant.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/HelicopterStandIns.h"
#include "util/cPXMersenneTwister.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{

// One crime hot spot, or none.
class cHeliCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return nullptr; }
    Sint32 GetAverageCrime() override { return 0; }
    Uint32 GetCrimeCount() override { return 0; }
    bool GetCrimeHotSpot(Uint8*, Sint32* x, Sint32* z) override
    {
        if (!hasSpot)
            return false;
        *x = spot[0];
        *z = spot[1];
        return true;
    }
    cIKWUnknown* FindNearestAutomaton(Float32, Float32, Float32, Float32) override
    {
        return culprit;
    }
    cIKWUnknown* FindNearestIdleBuilding(Float32, Float32, Float32, Float32) override
    {
        // Counts the call even when nothing is found. A scene is handed out again until the caller
        // switches it off, so a caller that does not do so would keep getting the same one.
        ++scenesAsked;
        for (const auto& scene : scenes)
            if (scene->GetState() == kVYRPropStateOn)
                return static_cast<cIVYRPropOccupant*>(scene.get());
        return nullptr;
    }
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>&) override { return false; }
    bool SetIncidentHandled(Uint32, Uint8) override { return false; }
    Uint8 GetIncidentHandled(Uint32) override { return 0; }
    Uint32 GetCrimeMapKind() override { return 0; }

    bool hasSpot = true;
    Sint32 spot[2] = {10, 12};
    cIKWUnknown* culprit = nullptr;
    std::vector<cKWRefPtr<cVYRPropOccupant>> scenes;
    int scenesAsked = 0;
};

// Traffic jammed in the listed cells only.
class cHeliTraffic final : public cStandIn<cTestTrafficSimulator>
{
public:
    bool IsCellCongested(Sint32 x, Sint32 z) const override { return jams.count({x, z}) != 0; }
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0.0f;
    }
    Float32 GetFreightRate() const override { return 0.0f; }

    std::set<std::pair<Sint32, Sint32>> jams;
};

// A plain aircraft that a test drives or leaves alone.
class cHeliChased final : public cVYRAircraft
{
public:
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = 10.0f;
        mPosition[2] = z;
    }
    Float32 FadeTarget() const { return mFade.mTo; }
};

// Sets the process-wide automata speed factor for a test's length.
class cHeliSpeedFactor final : public cVYRAutomataManager
{
public:
    static void Set(Float32 factor) { sSpeedFactor = factor; }
};

// One tick of a helicopter given a target-picking state.
void HeliPick(cTestHelicopter& heli, Uint32 state)
{
    heli.PushState(state, nullptr, -1.0f, false, 0, 0, nullptr);
    heli.RunBehaviour(0.1f);
}

class cHelicopterBehaviour : public ::testing::Test
{
protected:
    // A helicopter in the air, engine on and rotor at speed, with a flat body.
    cKWRefPtr<cTestHelicopter> Flying(Float32 x, Float32 y, Float32 z)
    {
        // Starts from a parked one, whose spot (300, 10, 200) becomes its home; phase, rotor and
        // place are then overwritten. Home stays there, and several tests measure from it.
        cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
        heli->SetFlightPhase(kVYRHeliPhaseFlying);
        heli->Flight().rotor = 400.0f;
        heli->PlaceBody(x, y, z);
        return heli;
    }

    cHelicopterScope scope;
};

} // namespace

// The helicopter is 2 m inside the -x face at x 100, far nearer to it than to the other sides, at
// height 30 under the roof of 50. It must be put back by those 2 m, and 3 % of its speed into the
// wall is taken off: 50 becomes 48.5.
TEST_F(cHelicopterBehaviour, EnteringABuildingSideIsPushedBackOutWithAJolt)
{
    // A fixed seed gives the same jolts on every run. The generator is a local, so the global
    // pointer to it is cleared at the end.
    cPXMersenneTwister random(3);
    VYRSetAircraftRandom(&random);
    cKWRefPtr<cTestOccupant> block = scope.Building(100.0f, 100.0f, 140.0f, 140.0f, 50.0f);
    cKWRefPtr<cTestHelicopter> heli = Flying(102.0f, 30.0f, 120.0f);
    cVYRHelicopterFlight& f = heli->Flight();
    f.velocity[0] = 50.0f; // into the building through its -x face
    f.velocity[1] = 10.0f;
    f.pitch = 20.0f;
    const Float32 before[3] = {f.pitch, f.bank, f.heading};
    heli->ResolveCollisions();
    Float32 at[3];
    heli->GetPosition(at);
    EXPECT_NEAR(at[0], 100.0f, 1e-3f) << "back on the face it came through";
    EXPECT_NEAR(at[2], 120.0f, 1e-3f);
    EXPECT_NEAR(f.velocity[0], 50.0f - 50.0f * 0.03f, 1e-3f) << "a push along the face normal";
    EXPECT_FLOAT_EQ(f.velocity[1], 0.0f) << "no climbing out of it";
    // Jolts of up to three times the bounce of 50, away from zero for the pitch.
    EXPECT_GE(f.pitch, before[0]);
    EXPECT_LE(f.pitch - before[0], 150.0f);
    EXPECT_LE(std::fabs(f.bank - before[1]), 150.0f);
    EXPECT_LE(std::fabs(f.heading - before[2]), 150.0f);
    // The limits above would also hold with no jolt at all, so at least one angle has to have
    // changed.
    EXPECT_TRUE(f.pitch != before[0] || f.bank != before[1] || f.heading != before[2]);
    heli->Shutdown();
    VYRSetAircraftRandom(nullptr);
}

// Both cases start 1 m under the roof line while sinking, and both are set on it with the fall
// stopped. With home 6 m away the phase becomes parked; with home some 197 m away it stays flying.
TEST_F(cHelicopterBehaviour, ARoofHoldsItAndLandsItOnlyNearHome)
{
    const struct
    {
        Float32 home[3];
        Sint32 phaseAfter;
    } cases[] = {
        {{300.0f, 10.0f, 200.0f}, kVYRHeliPhaseFlying},
        {{120.0f, 50.0f, 126.0f}, kVYRHeliPhaseParked},
    };
    cKWRefPtr<cTestOccupant> block = scope.Building(100.0f, 100.0f, 140.0f, 140.0f, 50.0f);
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flying(120.0f, 49.0f, 120.0f);
        // Replaces the home that Flying left at (300, 10, 200), and must come before
        // ResolveCollisions, which judges the landing by it.
        heli->SetHome(c.home);
        heli->Flight().velocity[1] = -20.0f;
        heli->ResolveCollisions();
        Float32 at[3];
        heli->GetPosition(at);
        EXPECT_NEAR(at[1], 50.0f, 1e-3f) << "on the roof";
        EXPECT_FLOAT_EQ(heli->Flight().velocity[1], 0.0f);
        EXPECT_EQ(heli->Flight().phase, c.phaseAfter) << c.home[0];
        heli->Shutdown();
    }
}

// Both floors rise from a ground of 10: 10 + 2 = 12 on the lot around home and 10 + 30 = 40 on the
// other. A start at 11 is below each, so a flying helicopter has to be lifted.
TEST_F(cHelicopterBehaviour, TheFloorIsTwoMetresOverTheHomeLotAndThirtyElsewhere)
{
    scope.city.lots.AddLot(250.0f, 150.0f, 350.0f, 250.0f);
    scope.city.lots.AddLot(500.0f, 150.0f, 600.0f, 250.0f);
    const struct
    {
        Float32 x;
        Sint32 phase;
        Float32 heightAfter;
    } cases[] = {
        {300.0f, kVYRHeliPhaseFlying, 12.0f},
        {550.0f, kVYRHeliPhaseFlying, 40.0f},
        // Parked: nothing is computed, it is not lifted.
        {550.0f, kVYRHeliPhaseParked, 11.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flying(c.x, 11.0f, 200.0f);
        heli->SetFlightPhase(c.phase);
        heli->ResolveCollisions();
        Float32 at[3];
        heli->GetPosition(at);
        EXPECT_FLOAT_EQ(at[1], c.heightAfter) << c.x << " phase " << c.phase;
        heli->Shutdown();
    }
}

// The target lies 80 m back and half a metre to one side, just enough to fix the turning
// direction. The two cases mirror each other: lateral -10 with pedal 20, then 10 with -20.
TEST_F(cHelicopterBehaviour, ATargetBehindTurnsItHardAndBrakes)
{
    const struct
    {
        Float32 sideOfTarget;
        Float32 lateral;
        Float32 pedal;
    } cases[] = {{1.0f, -10.0f, 20.0f}, {-1.0f, 10.0f, -20.0f}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flying(300.0f, 100.0f, 200.0f);
        heli->Flight().velocity[2] = 10.0f / 0.3f; // 10 m/s forward along +z
        const Float32 behind[3] = {c.sideOfTarget * 0.5f, 0.0f, -80.0f};
        // The step of 1 s lets a stick move by 100, as the rate test below shows with 10 in 0.1 s,
        // so the sticks can reach their goals in this one call.
        heli->SteerToward(behind, 10.0f, 1.0f);
        EXPECT_NEAR(heli->Controls().lateral, c.lateral, 1e-3f) << c.sideOfTarget;
        EXPECT_NEAR(heli->Controls().pedal, c.pedal, 1e-3f) << c.sideOfTarget;
        // The field holds the push with its sign turned, so 100 in it means backward stick; the
        // minus makes the expectation read as a push of -100.
        EXPECT_NEAR(-heli->Controls().forwardNegated, -100.0f, 1e-3f) << "braking, no push";
        heli->Shutdown();
    }
}

// Sticks move by at most 100 a second: in 0.1 s from 50 to 40 and from -50 to -40, towards the
// centre from both sides, because a zero offset asks for no turn or push.
TEST_F(cHelicopterBehaviour, ManoeuvresMoveTheSticksAtTheRateLimit)
{
    cKWRefPtr<cTestHelicopter> heli = Flying(300.0f, 100.0f, 200.0f);
    cVYRHelicopterControls& c = heli->Controls();
    c.lateral = 50.0f;
    c.forwardNegated = -50.0f;
    c.pedal = -50.0f;
    const Float32 none[3] = {0.0f, 0.0f, 0.0f};
    heli->SteerToward(none, 10.0f, 0.1f);
    EXPECT_NEAR(c.lateral, 40.0f, 1e-4f);
    EXPECT_NEAR(c.forwardNegated, -40.0f, 1e-4f);
    EXPECT_NEAR(c.pedal, -40.0f, 1e-4f);

    // However far the target, the collective stays in its range.
    const Float32 altitudes[] = {1e6f, -1e6f, 100.0f};
    for (Float32 altitude : altitudes)
        for (Float32 start : {-150.0f, 0.0f, 100.0f})
        {
            // Starts at both ends of the range and between, so a wish for more climb at 100 or
            // more descent at -150 must be held at the end. In 0.2 s the stick may move 20 at
            // most.
            c.collective = start;
            heli->HoldAltitude(altitude, 0.2f);
            EXPECT_GE(c.collective, -150.0f) << altitude;
            EXPECT_LE(c.collective, 100.0f) << altitude;
            EXPECT_LE(std::fabs(c.collective - start), 20.0f + 1e-4f) << altitude;
        }
    heli->Shutdown();
}

// At 80 m/s the point one second ahead is x 380, inside the raised lot that begins at 360, so it
// must climb. Standing still, the point is x 300 right under it, and it must not.
TEST_F(cHelicopterBehaviour, CruisingClimbsForGroundOneSecondAhead)
{
    // A raised lot begins 60 m ahead.
    scope.city.lots.AddLot(360.0f, 150.0f, 500.0f, 250.0f, 0x1, 150.0f);
    const struct
    {
        Float32 speed; // m/s along +x
        bool climbs;
    } cases[] = {{0.0f, false}, {80.0f, true}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = Flying(300.0f, 60.0f, 200.0f);
        heli->Flight().velocity[0] = c.speed / 0.3f;
        heli->Controls().collective = 0.0f;
        heli->CruiseAltitude(0.2f);
        EXPECT_EQ(heli->Controls().collective > 0.0f, c.climbs) << c.speed;
        heli->Shutdown();
    }
}

// Parked at home it is done at once: the report is 0 and the state is gone. Far off in the air it
// reports 6 and keeps returning.
TEST_F(cHelicopterBehaviour, ReturningToBaseReportsItsDispatchState)
{
    cAutomataEventRecorder events;
    const struct
    {
        bool parked;
        Uint32 dispatch;
        Uint32 stateAfter;
    } cases[] = {{true, 0u, 0u}, {false, 6u, kVYRHeliStateReturnToBase}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli =
            c.parked ? scope.Parked(300.0f, 10.0f, 200.0f) : Flying(600.0f, 100.0f, 400.0f);
        // A value that neither case expects, so a report that was not made shows up as 9.
        heli->SetCategoryCode(9);
        heli->PushState(kVYRHeliStateReturnToBase, nullptr, -1.0f, false, 0, 0, nullptr);
        heli->RunBehaviour(0.1f);
        EXPECT_EQ(heli->GetCategoryCode(), c.dispatch) << c.parked;
        EXPECT_EQ(heli->GetCurrentStateId(), c.stateAfter) << c.parked;
        heli->Shutdown();
    }
}

// The first to tick takes the only hot spot and reserves its centre: cell (10, 12) gives (168,
// 200). The second is offered the same point, finds it reserved and stays in its picking state,
// with x at -1 for no destination.
TEST_F(cHelicopterBehaviour, OneCrimeLocationIsTakenByOneHelicopter)
{
    cHeliCrime crime;
    scope.city.city->extra[kVYRSubsystemCrimeSimulator] = &crime;
    cKWRefPtr<cTestHelicopter> first = scope.Parked(300.0f, 10.0f, 200.0f);
    cKWRefPtr<cTestHelicopter> second = scope.Parked(320.0f, 10.0f, 200.0f);
    for (cTestHelicopter* heli : {first.get(), second.get()})
        HeliPick(*heli, kVYRHeliStatePickCrime);
    EXPECT_EQ(first->GetCurrentStateId(), kVYRHeliStateFlyTo);
    ASSERT_NE(first->FindState(kVYRHeliStateHover), nullptr);
    EXPECT_FLOAT_EQ(first->FindState(kVYRHeliStateHover)->mDuration, 6000.0f);
    Float32 target[3];
    first->GetDestination(target);
    EXPECT_FLOAT_EQ(target[0], 10.5f * 16.0f) << "the centre of the crime cell";
    EXPECT_FLOAT_EQ(target[2], 12.5f * 16.0f);
    EXPECT_TRUE(cVYRHelicopter::IsPointReserved(target));

    EXPECT_EQ(second->GetCurrentStateId(), kVYRHeliStatePickCrime) << "keeps looking";
    Float32 none[3];
    second->GetDestination(none);
    EXPECT_FLOAT_EQ(none[0], -1.0f);

    // Without a crime it goes back to base.
    crime.hasSpot = false;
    second->RunBehaviour(0.1f);
    EXPECT_EQ(second->GetCurrentStateId(), kVYRHeliStateReturnToBase);
    first->Shutdown();
    second->Shutdown();
    // Reservations are kept for the class, not the object, so shutting down must give the point
    // back or later helicopters could not take it.
    EXPECT_FALSE(cVYRHelicopter::IsPointReserved(target));
}

// In the first call the sixth question still finds a scene, but the limit of five leaves it for
// the next. The second call ends the other two, and only the third, finding none from the start,
// turns to the culprit.
TEST_F(cHelicopterBehaviour, OverACrimeItEndsFiveScenesACallThenSendsTheCulpritAway)
{
    cHeliCrime crime;
    scope.city.city->extra[kVYRSubsystemCrimeSimulator] = &crime;
    for (int i = 0; i < 7; ++i)
        crime.scenes.emplace_back(new cVYRPropOccupant());
    cKWRefPtr<cHeliChased> culprit(new cHeliChased());
    crime.culprit = static_cast<cIVYRAutomaton*>(culprit.get());
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);

    const auto endedScenes = [&crime]
    {
        return std::count_if(crime.scenes.begin(), crime.scenes.end(),
                             [](const auto& scene)
                             { return scene->GetState() == kVYRPropStateOff; });
    };
    heli->HandleCrimeScene();
    EXPECT_EQ(endedScenes(), 5) << "at most five a call";
    EXPECT_EQ(crime.scenesAsked, 6) << "asking again after each";
    heli->HandleCrimeScene();
    EXPECT_EQ(endedScenes(), 7);
    EXPECT_EQ(culprit->FindState(kVYRStateAttractors), nullptr) << "not while scenes were left";

    heli->HandleCrimeScene();
    const cVYRAutomatonStateRecord* held = culprit->FindState(kVYRStateAttractors);
    ASSERT_NE(held, nullptr) << "with no scene left the culprit is taken away";
    EXPECT_FLOAT_EQ(held->mDuration, 5000.0f);
    EXPECT_FLOAT_EQ(culprit->FadeTarget(), 0.0f);
    heli->Shutdown();
}

TEST_F(cHelicopterBehaviour, EachJamIsWatchedByOneHelicopter)
{
    cKWRefPtr<cTestHelicopter> first = scope.Parked(300.0f, 10.0f, 200.0f);
    cKWRefPtr<cTestHelicopter> second = scope.Parked(320.0f, 10.0f, 200.0f);
    cKWRefPtr<cTestHelicopter> third = scope.Parked(340.0f, 10.0f, 200.0f);
    const auto pick = [](cTestHelicopter& heli) { HeliPick(heli, kVYRHeliStatePickCongestion); };
    // Without a traffic simulator there is nothing to watch.
    pick(*first);
    EXPECT_EQ(first->GetCurrentStateId(), kVYRHeliStateReturnToBase);
    first->PopState();
    first->PopState();

    cHeliTraffic traffic;
    traffic.jams = {{3, 4}, {20, 9}};
    scope.city.city->extra[kVYRSubsystemTrafficSimulator] = &traffic;
    pick(*first);
    pick(*second);
    // A set, because the test does not fix which helicopter gets which jam. Exact comparison of
    // the floats works: the centres, such as 3.5 * 16 = 56 and 20.5 * 16 = 328, have no rounding.
    std::set<std::pair<Float32, Float32>> taken;
    for (cTestHelicopter* heli : {first.get(), second.get()})
    {
        EXPECT_EQ(heli->GetCurrentStateId(), kVYRHeliStateFlyTo);
        Float32 target[3];
        heli->GetDestination(target);
        EXPECT_FLOAT_EQ(target[1], 0.0f);
        taken.insert({target[0], target[2]});
    }
    const std::set<std::pair<Float32, Float32>> centres = {{3.5f * 16.0f, 4.5f * 16.0f},
                                                           {20.5f * 16.0f, 9.5f * 16.0f}};
    EXPECT_EQ(taken, centres) << "one jam each, at the cells' centres";

    // Every jam is held: the third goes back to base.
    pick(*third);
    EXPECT_EQ(third->GetCurrentStateId(), kVYRHeliStateReturnToBase);
    Float32 none[3];
    third->GetDestination(none);
    EXPECT_FLOAT_EQ(none[0], -1.0f);
    for (cTestHelicopter* heli : {first.get(), second.get(), third.get()})
        heli->Shutdown();
    // The traffic simulator is a local and ends before the fixture's scope does, so the city must
    // not keep its address.
    scope.city.city->extra.erase(kVYRSubsystemTrafficSimulator);
}

TEST_F(cHelicopterBehaviour, TheNewestWatchAreaIsTakenOverAQueuedReturn)
{
    cKWRefPtr<cVYRGroundAutomataManager> vehicles(new cVYRGroundAutomataManager());
    scope.city.city->extra[kVYRSubsystemVehicleManager] =
        static_cast<cIVYRAutomataManager*>(vehicles.get());
    cKWRefPtr<cTestHelicopter> first = scope.Parked(300.0f, 10.0f, 200.0f);
    cKWRefPtr<cTestHelicopter> second = scope.Parked(320.0f, 10.0f, 200.0f);
    const auto pick = [](cTestHelicopter& heli) { HeliPick(heli, kVYRHeliStatePickWatchArea); };
    pick(*first);
    EXPECT_EQ(first->GetCurrentStateId(), kVYRHeliStateReturnToBase) << "no watch area yet";
    first->PopState();
    first->PopState();

    cKWRefPtr<cTestOccupant> accident(new cTestOccupant(160.0f, 192.0f, 176.0f, 208.0f));
    vehicles->AddWatchArea(accident.get(), 1, 5000);
    Sint32 x = 0;
    Sint32 z = 0;
    // The cell the manager names is the base of the expected target below, so the test stops if
    // there is none.
    ASSERT_TRUE(vehicles->GetLastWatchAreaCentre(x, z));
    pick(*first);
    EXPECT_EQ(first->GetCurrentStateId(), kVYRHeliStateFlyTo);
    EXPECT_NE(first->FindState(kVYRHeliStateHover), nullptr);
    EXPECT_NE(first->FindState(kVYRHeliStateReturnToBase), nullptr)
        << "the return waits under the flight";
    Float32 target[3];
    first->GetDestination(target);
    EXPECT_FLOAT_EQ(target[0], (static_cast<Float32>(x) + 0.5f) * 16.0f);
    EXPECT_FLOAT_EQ(target[2], (static_cast<Float32>(z) + 0.5f) * 16.0f);

    pick(*second);
    EXPECT_EQ(second->GetCurrentStateId(), kVYRHeliStateReturnToBase) << "already watched";
    first->Shutdown();
    second->Shutdown();
    vehicles->Shutdown();
}

// The car stands at x 800, 500 m ahead, so the chase fades the helicopter out. Once invisible, it
// is moved to 128 m behind the lead point, x 672 for a standing car, and fades in again.
TEST_F(cHelicopterBehaviour, AnOutrunChaseFadesOutAndComesBackBehindTheLead)
{
    cKWRefPtr<cHeliChased> car(new cHeliChased());
    car->Init();
    car->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    car->Place(800.0f, 200.0f);
    cKWRefPtr<cTestHelicopter> heli = Flying(300.0f, 100.0f, 200.0f);
    heli->PushState(kVYRHeliStateChase, nullptr, -1.0f, false, 0, 0, nullptr);
    // The cast holds only while the chase is the current state, so this must follow its push
    // directly. It gives the chase its target, which the push itself left out.
    static_cast<cVYRAutomatonWaitState&>(*heli->GetCurrentState()).mOther = car.get();

    heli->RunBehaviour(0.1f);
    EXPECT_TRUE(heli->IsSearchlightWanted());
    heli->StepFlight(0.1f);
    heli->UpdateFade(60000.0f);
    EXPECT_FLOAT_EQ(heli->GetFadeLevel(), 0.0f) << "fading out when 500 m behind";

    Float32 lead[3];
    car->GetPosition(lead);
    heli->RunBehaviour(0.0f);
    Float32 at[3];
    heli->GetPosition(at);
    EXPECT_NEAR(lead[0] - at[0], 128.0f, 0.5f) << "reappears 128 m behind the lead point";
    EXPECT_NEAR(at[2], 200.0f, 0.5f);
    heli->UpdateFade(60000.0f);
    EXPECT_FLOAT_EQ(heli->GetFadeLevel(), 1.0f);

    // A target no longer driven ends the chase.
    car->PopState();
    heli->RunBehaviour(0.1f);
    EXPECT_EQ(heli->GetCurrentStateId(), 0u);
    heli->Shutdown();
    car->Shutdown();
}

// Home is (300, 10, 200): 10 m across and 12 m down, 15.6 m in all and so within 24. After 0.3 s a
// tenth of that is covered, which puts it at x 309 and height 20.8.
TEST_F(cHelicopterBehaviour, TheReturnEaseTakesOverOnlyWithNoStateOrReturnOnTop)
{
    cKWRefPtr<cTestHelicopter> heli = Flying(310.0f, 22.0f, 200.0f);
    heli->RunBehaviour(0.1f);
    EXPECT_TRUE(heli->IsReturningHome()) << "within 24 m of home";
    heli->StepFlight(0.3f);
    Float32 at[3];
    heli->GetPosition(at);
    EXPECT_NEAR(at[0], 310.0f - 10.0f * 0.1f, 1e-3f) << "a tenth of the way at 0.3 s";
    EXPECT_NEAR(at[1], 22.0f - 12.0f * 0.1f, 1e-3f);

    // The count ends the loop after 40 s of flight, so an ease that never finishes fails the test
    // instead of hanging it.
    for (int i = 0; i < 200 && heli->IsReturningHome(); ++i)
        heli->StepFlight(0.2f);
    heli->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 300.0f);
    EXPECT_FLOAT_EQ(at[1], 10.0f);
    EXPECT_EQ(heli->Flight().phase, kVYRHeliPhaseParked);

    heli->SetFlightPhase(kVYRHeliPhaseFlying);
    heli->SetReturningHome(true);
    heli->PushState(kVYRHeliStateFlyTo, nullptr, -1.0f, false, 0, 0, nullptr);
    heli->StepFlight(0.1f);
    EXPECT_FALSE(heli->IsReturningHome()) << "another state cancels it";
    heli->Shutdown();
}

// With the factor at 0 ordinary time stands still, so the rotor of the helicopter bound for a
// destination stays at 0. A chase of a controlled car gets the full 100 ms: the rotor reaches 10,
// a rate of 100 a second.
TEST_F(cHelicopterBehaviour, AChaseOfThePlayerIsNotSlowedByTheSpeedFactor)
{
    cKWRefPtr<cHeliChased> car(new cHeliChased());
    car->Init();
    car->Place(400.0f, 200.0f);
    const struct
    {
        bool chasing;
        Float32 rotorAfter; // 100 ms at a speed factor of 0
    } cases[] = {{false, 0.0f}, {true, 10.0f}};
    cHeliSpeedFactor::Set(0.0f);
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 12.0f, 200.0f);
        if (c.chasing)
        {
            car->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
            heli->PushState(kVYRHeliStateChase, nullptr, -1.0f, false, 0, 0, nullptr);
            static_cast<cVYRAutomatonWaitState&>(*heli->GetCurrentState()).mOther = car.get();
        }
        else
        {
            // A destination and a flight state give the other case work to do, so its still rotor
            // shows the factor and not idleness.
            const Float32 away[3] = {600.0f, 0.0f, 400.0f};
            heli->SetDestinationRaw(away);
            heli->PushState(kVYRHeliStateFlyTo, nullptr, -1.0f, false, 0, 0, nullptr);
        }
        heli->StartEngine();
        heli->Update(0, 100.0f);
        EXPECT_NEAR(heli->Flight().rotor, c.rotorAfter, 1e-4f) << c.chasing;
        heli->Shutdown();
    }
    // Put back for the tests that follow. The checks in the loop are EXPECT, which do not leave
    // the test, so this line is reached after a failed check too.
    cHeliSpeedFactor::Set(1.0f);
    car->Shutdown();
}
