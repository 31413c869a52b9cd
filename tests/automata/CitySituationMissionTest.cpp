#include "CitySituationStandIns.h"

#include "automata/situations/VYRCitySituationRules.h"
#include "city/cVYROccupantManager.h"
#include "effects/cVYREffect.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/StandIn.h"
#include "tests/simulation/AuraFixture.h"
#include "tests/simulation/EffectsStandIn.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/simulation/WrappedLot.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

namespace
{

// Set in a situation's flags when its targets come from the sequence list.
constexpr Uint32 kSequenceFlag = 0x4;

// Adds helpers that hand messages straight to the manager's DoMessage, so a test can read the new
// mission state right after the call, without a Tick.
class CitySituationMission : public cSituationFixture
{
protected:
    // Slot 1 carries the automaton, slot 2 the kind of event and slot 3 an extra value, which is 0
    // unless the test gives one.
    void Event(cIVYRAutomaton* automaton, Uint32 kind, Uint32 value = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAutomataEvent));
        message->SetDataPointer(1, automaton);
        message->SetData2(kind);
        message->SetData3(value);
        manager->DoMessage(message);
    }
    void Removed(cIVYROccupant* occupant)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageRemoveOccupant));
        message->SetDataPointer(1, occupant);
        manager->DoMessage(message);
    }
};

} // namespace

// The target is at x 400, so 395 is within reach and 300 is not. The first 1900 ms are lost by one
// 16 ms tick away; otherwise the third step would already pass 2 s. After the reset, 1900 + 99 =
// 1999 ms still runs and one more millisecond succeeds, so the timeout itself counts as reached.
TEST_F(CitySituationMission, AReachMustStayWithinTheDistanceForTheWholeTimeout)
{
    cTestSituation& situation = Situation(0x91);
    situation.successTimeout = 2.0f;
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(400.0f, 100.0f);
    Start(situation, car);
    const struct
    {
        Float32 x;
        Float32 ms;
        Uint32 state;
    } steps[] = {
        {395.0f, 1900.0f, kVYRMissionRunning}, {300.0f, 16.0f, kVYRMissionRunning},
        {395.0f, 1900.0f, kVYRMissionRunning}, {395.0f, 99.0f, kVYRMissionRunning},
        {395.0f, 1.0f, kVYRMissionSucceeded},
    };
    for (const auto& step : steps)
    {
        car.Place(step.x, 100.0f);
        // The whole tick is credited to the place the car has now, so the car has to be moved
        // before time advances.
        Tick(step.ms);
        EXPECT_EQ(manager->GetMissionState(), step.state) << step.x << " " << step.ms;
    }
}

// Three vehicles in three groups are visited in list order. No timeout is set, and one 16 ms tick
// at a target is expected to bring up the next one.
TEST_F(CitySituationMission, ATargetListGivesItsTargetsInOrder)
{
    cTestSituation& situation = Situation(0x92);
    situation.flags = kSequenceFlag;
    situation.sequence = {0x4101, 0x4102, 0x4103};
    city->vehicles->groups.insert(city->vehicles->groups.end(), {0x4101, 0x4102, 0x4103});
    cSituationAutomaton& car = Car(0.0f, 0.0f);
    const Float32 places[3] = {200.0f, 400.0f, 600.0f};
    std::vector<cIVYROccupant*> targets;
    for (int i = 0; i < 3; ++i)
        targets.push_back(
            city->vehicles->Add(0x4101 + static_cast<Uint32>(i), places[i], 0.0f).GetOccupant());
    Start(situation, car);
    EXPECT_EQ(manager->GetNumTargets(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(manager->GetCurrentTarget(), targets[i]);
        EXPECT_EQ(manager->GetCurrentTargetIndex(), i);
        // The count includes the current target: it reads 3, 2 and 1 as the car sets off for the
        // first, second and third.
        EXPECT_EQ(manager->GetNumTargetsRemaining(), 3u - static_cast<Uint32>(i));
        car.Place(places[i], 0.0f);
        Tick(16.0f);
    }
    Deliver();
    // Three targets give two progress changes, because reaching the last one ends the mission
    // instead of moving it on.
    EXPECT_EQ(Count(kVYRMessageCitySituationProgressChange), 2u);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded);
    size_t chimes = 0;
    for (Uint32 sound : car.sounds)
        chimes += sound == 0x2c22d924;
    // The sound follows the same rule as the progress message: twice for three targets, and not at
    // the final one.
    EXPECT_EQ(chimes, 2u);
}

// Condition 1 tells the two losses apart: a removed target fails the mission, a crashed one (event
// 11) makes it succeed. Condition 3 succeeds either way.
TEST_F(CitySituationMission, ALostTargetEndsTheMissionByItsCondition)
{
    const struct
    {
        Sint32 condition;
        bool crash;
        Uint32 state;
    } cases[] = {
        {1, false, kVYRMissionFailed},   {3, false, kVYRMissionSucceeded},
        {1, true, kVYRMissionSucceeded}, {3, true, kVYRMissionSucceeded},
        {4, true, kVYRMissionFailed},
    };
    Uint32 id = 0x93;
    for (const auto& c : cases)
    {
        cTestSituation& situation = Situation(++id);
        situation.condition = c.condition;
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        cSituationAutomaton& target = Target(500.0f, 100.0f);
        // With condition 4 the situation is already refused at selection for this car and target,
        // so no mission is started and the case ends here.
        if (c.condition == 4)
        {
            ASSERT_TRUE(manager->SelectSituation(&situation, &car, false) == false);
            continue;
        }
        Start(situation, car);
        ASSERT_EQ(manager->GetCurrentTarget(), target.GetOccupant());
        if (c.crash)
            Event(&target, 11);
        else
            Removed(target.GetOccupant());
        EXPECT_EQ(manager->GetMissionState(), c.state) << c.condition << " " << c.crash;
        manager->AbandonMission();
        // Takes the old target out of the running. The next case puts a new one on the same spot
        // and asserts that the manager chose that one.
        target.SetRemoving(true);
    }
}

// One target serves all four cases, since it is the car that is lost and replaced each time. It
// stands 400 units away, which keeps the mission from ending by arrival.
TEST_F(CitySituationMission, LosingTheMissionAutomatonFailsTheMission)
{
    Target(500.0f, 100.0f);
    Uint32 id = 0x9a;
    // 0 is not sent as an event: it selects the removal message instead. The other three go out as
    // automaton events with the value 20.
    for (const Uint32 event : {2u, 11u, 12u, 0u})
    {
        cTestSituation& situation = Situation(++id);
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        Start(situation, car);
        if (event == 0)
            Removed(car.GetOccupant());
        else
            Event(&car, event, 20);
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionFailed) << event;
        manager->AbandonMission();
        car.SetRemoving(true);
    }
}

// A success count of 0 asks for all cells of the coverage; a positive one ends the mission at that
// many. The rectangle has 3 x 2 = 6 cells, so the cases need 6, 5 and, for the two listed cells,
// 2.
TEST_F(CitySituationMission, ACoverageNeedsItsSuccessCountOrEveryCell)
{
    const struct
    {
        Sint32 type;
        Sint32 needed;
        size_t cellsToCover;
    } cases[] = {{4, 0, 6}, {4, 5, 5}, {7, 0, 2}};
    Uint32 id = 0xa0;
    for (const auto& c : cases)
    {
        cTestSituation& situation = Situation(++id);
        situation.condition = 5;
        situation.coverageType = c.type;
        situation.coverageSuccessCount = c.needed;
        // Cells 10..12 x 20..21, or the two cells left of and at the centre of the 64-cell city.
        situation.coverageRect[0] = 10;
        situation.coverageRect[1] = 20;
        situation.coverageRect[2] = 12;
        situation.coverageRect[3] = 21;
        // These are offsets from the centre cell (32, 32), so they name cells (31, 32) and (32,
        // 32). Rectangle and list are filled in for every case, and the coverage type decides
        // which one counts.
        situation.coverageCells = {{-1, 0}, {0, 0}};
        // The car starts in cell (0, 0), outside both coverages, so nothing is covered before the
        // loop moves it.
        cSituationAutomaton& car = Car(8.0f, 8.0f);
        Start(situation, car);
        ASSERT_NE(manager->GetCurrentTarget(), nullptr) << "the coverage's target point";
        std::vector<std::pair<Sint32, Sint32>> cells;
        if (c.type == 4)
            for (Sint32 x = 10; x <= 12; ++x)
                for (Sint32 z = 20; z <= 21; ++z)
                    cells.emplace_back(x, z);
        else
            cells = {{31, 32}, {32, 32}};
        for (size_t i = 0; i < c.cellsToCover; ++i)
        {
            // Checked before each move, so a mission that succeeds one cell too early is caught as
            // well as one that does not finish.
            EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning) << c.type << " " << i;
            // Cells are 16 units wide and the 8 puts the car in the middle: cell 10 gives 168.
            car.Place(cells[i].first * 16.0f + 8.0f, cells[i].second * 16.0f + 8.0f);
            Tick(16.0f);
        }
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded) << c.type << " " << c.needed;
        manager->AbandonMission();
        car.SetRemoving(true);
    }
}

namespace
{

// Ground at 2 everywhere, and a water surface at 5 over the cells of a rectangle.
class cCoverageGround final : public cTestTerrain
{
public:
    // Puts itself in the global terrain slot and remembers the previous entry. The manager sees
    // this ground for as long as the object lives, so it has to be created before Start.
    explicit cCoverageGround(std::array<Uint32, 4> water) : mWater(water)
    {
        mpBefore = gVYRCachedCitySubsystems[kVYRSubsystemTerrain];
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = this;
    }
    // Puts the earlier terrain back. Nested objects of this class must therefore end in reverse
    // order of creation, as locals do.
    ~cCoverageGround() override { gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = mpBefore; }
    bool QueryInterface(Uint32, void**) override { return false; }
    // There is no real count: the object lives on the test's stack, and Release must not delete
    // it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetAltitude(Float32, Float32) const override { return 2.0f; }
    // Answers 5 for dry places too. Whether a cell is wet is told by CellHasWater alone.
    Float32 GetWaterSurfaceAltitude(Float32, Float32) const override { return 5.0f; }
    bool CellHasWater(Uint32 x, Uint32 z) const override
    {
        return x >= mWater[0] && z >= mWater[1] && x <= mWater[2] && z <= mWater[3];
    }

private:
    // First x, first z, last x, last z, in cells, with the last ones included.
    std::array<Uint32, 4> mWater;
    cIVYRCitySubsystem* mpBefore;
};

// Zone type 1 on the cells of a rectangle, 4 on the column right of it, none elsewhere.
class cCoverageZones final : public cAuraZones
{
public:
    // With the area {20, 40, 22, 40}, cells 20 to 22 of row 40 are low residential, cell 23 is low
    // commercial and cell 24 has no zone. The commercial column shows whether a coverage spills
    // into a neighbouring zone of another type.
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        if (z < area[1] || z > area[3] || x < area[0] || x > area[2] + 1)
            return kVYRZoneNone;
        return x <= area[2] ? kVYRZoneLowResidential : kVYRZoneLowCommercial;
    }
    std::array<Sint32, 4> area{};
};

} // namespace

// Water covers columns 0 to 31, so of the two cells (31, 32) is wet and (32, 32) is dry. The
// target point starts at x 504 and height 5; once the car has covered that cell, it moves to x 520
// and height 2.
TEST_F(CitySituationMission, ACoveragesTargetPointStandsOnTheGroundOrOnTheWater)
{
    const cCoverageGround ground({0, 0, 31, 63});
    cTestSituation& situation = Situation(0xb1);
    situation.condition = 5;
    situation.coverageType = 7;
    // The cells left of and at the centre of the 64-cell city; the left one, nearer the
    // coverage's centre, has water.
    situation.coverageCells = {{-1, 0}, {0, 0}};
    cSituationAutomaton& car = Car(8.0f, 8.0f);
    Start(situation, car);
    cIVYROccupant* target = manager->GetCurrentTarget();
    ASSERT_NE(target, nullptr);
    Float32 at[3];
    target->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 31 * 16.0f + 8.0f);
    EXPECT_FLOAT_EQ(at[1], 5.0f) << "raised to the water of its cell";
    car.Place(31 * 16.0f + 8.0f, 32 * 16.0f + 8.0f);
    Tick(16.0f);
    ASSERT_EQ(manager->GetCurrentTarget(), target) << "moved, not made again";
    target->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 32 * 16.0f + 8.0f);
    EXPECT_FLOAT_EQ(at[2], 32 * 16.0f + 8.0f);
    EXPECT_FLOAT_EQ(at[1], 2.0f) << "on the ground of a dry cell";
    manager->AbandonMission();
    car.SetRemoving(true);
}

TEST(CitySituationRules, ANetworkCoverageAsksForEightToFiftyCells)
{
    // A fixed seed makes the draws the same in every run.
    cPXMersenneTwister random(7);
    const struct
    {
        Sint32 low;
        Sint32 high;
        Uint32 least;
        // The highest count allowed, itself included. The pair 10, 20 gives at most 19, so the
        // upper argument is exclusive, while a pair in the wrong order such as 20, 10 gives the
        // lower argument, 20. Results are held between 8 and 50, even for the full integer range,
        // whose width does not fit in a signed 32-bit value.
        Uint32 most;
    } cases[] = {
        {0, 0, 8, 8},       {60, 100, 50, 50},         {10, 20, 10, 19},
        {20, 10, 20, 20},   {-5, 3, 8, 8},             {INT_MIN, INT_MAX, 8, 50},
        {12, 13, 12, 12},
    };
    // The result is random, so each pair is drawn 50 times and held against its bounds, not
    // against one value.
    for (const auto& c : cases)
        for (int i = 0; i < 50; ++i)
        {
            const Uint32 count = VYRNetworkCoverageCount(c.low, c.high, random);
            EXPECT_GE(count, c.least) << c.low << " " << c.high;
            EXPECT_LE(count, c.most) << c.low << " " << c.high;
        }
}

// The police car stands 30 units from the mission car, inside the evade distance of 50. The target
// is far off, so the mission cannot end by arrival.
TEST_F(CitySituationMission, APursuerCloseForTheEvadeTimeoutFailsAndPursuersAreSentEveryFiveSeconds)
{
    cTestSituation& situation = Situation(0xb1);
    situation.flags = kVYRMissionEvade;
    situation.evade = {kSituationPoliceKind};
    situation.evadeDistance = 50.0f;
    situation.evadeTimeout = 3.0f;
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(800.0f, 800.0f);
    cSituationAutomaton& police = city->vehicles->Add(kSituationPoliceKind, 130.0f, 100.0f);
    police.state = 52;
    Start(situation, car);
    ASSERT_EQ(city->vehicles->sent.size(), 0u);
    Tick(2000.0f);
    // Set after the first tick on purpose: a police car that is near but not chasing does not
    // count. If it did, 2 + 2 seconds would have passed the 3 second timeout by the next check.
    police.chasing = &car;
    Tick(2000.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
    // Counting from 4, the two ticks reach 6 and 8, so the five-second mark is crossed once.
    ASSERT_EQ(city->vehicles->sent.size(), 1u) << "4 + 2 + 2 seconds passed one pulse";
    EXPECT_EQ(city->vehicles->sent[0].group, kSituationPoliceKind);
    EXPECT_EQ(city->vehicles->sent[0].chased, &car);
    EXPECT_FLOAT_EQ(city->vehicles->sent[0].radius, 1000.0f);
    // 200 units away is outside the evade distance, so this tick clears the time gathered so far.
    // Afterwards 2 s still runs, and 2 + 1 = 3 s fails.
    police.Place(300.0f, 100.0f);
    Tick(2000.0f);
    police.Place(130.0f, 100.0f);
    Tick(2000.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning) << "the timer went back to 0";
    Tick(1000.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionFailed);
}

TEST_F(CitySituationMission, TheOutcomePaysAndMovesTheAuraAtTheMissionAutomaton)
{
    const struct
    {
        bool success;
        Sint64 money;
        Float32 strength;
    } cases[] = {{true, 1200, 4.0f}, {false, -300, -2.0f}};
    Uint32 id = 0xc0;
    for (const auto& c : cases)
    {
        // Emptied for each case, so the checks below also prove that the outcome paid once and
        // made one aura effect.
        city->budget.deposits.clear();
        city->aura.effects.clear();
        cTestSituation& situation = Situation(++id);
        situation.successMoney = 1200;
        situation.failureMoney = -300;
        situation.auraRadius = 64.0f;
        situation.auraMagnitude = 4.0f;
        situation.failureAuraRadius = 32.0f;
        situation.failureAuraMagnitude = -2.0f;
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        // At 104 the target is 4 units from the car and is reached during the tick. At 600 it is
        // out of reach, and the event sent below fails the mission instead.
        cSituationAutomaton& target = Target(c.success ? 104.0f : 600.0f, 100.0f);
        Start(situation, car);
        if (!c.success)
            Event(&car, 2);
        Tick(1000.0f);
        EXPECT_EQ(city->budget.deposits, std::vector<Sint64>{c.money});
        ASSERT_EQ(city->aura.effects.size(), 1u);
        // 100 is the car's x. The target stands at 104 or 600, so an aura placed at the target
        // would show here.
        EXPECT_EQ(city->aura.effects[0][0], 100.0f);
        EXPECT_EQ(city->aura.effects[0][3], c.strength);
        EXPECT_EQ(manager->GetSuccessCount(id), c.success ? 1 : 0);
        manager->AbandonMission();
        car.SetRemoving(true);
        target.SetRemoving(true);
    }
}

// The neighbour connections at their cells, as the escape looks for one.
class cEscapeNeighbours final : public cNeighborsStandIn
{
public:
    class cAt final : public cConnectionStandIn
    {
    public:
        cAt(Sint32 x, Sint32 z) : mX(x), mZ(z) {}
        void GetCell(Sint32& x, Sint32& z) const override
        {
            x = mX;
            z = mZ;
        }

    private:
        Sint32 mX, mZ;
    };
    // Hands out addresses of the elements of the vector, so a list from here goes stale once the
    // vector is cleared or grows. The test refills it between missions.
    void GetConnections(cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (cAt& connection : at)
            out.emplace_back(&connection);
    }
    std::vector<cAt> at;
};

TEST_F(CitySituationMission, AnEscapeSucceedsAtTheCityEdgeHeadingOut)
{
    cEscapeNeighbours neighbours;
    // The table now points to a local object. The loop below uses EXPECT checks, which do not
    // leave the test, so the entry is cleared at the end even when a case fails.
    gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
    // The car at x 20 stands in cell (1, 31).
    const struct
    {
        Float32 x;
        // Negative x heads out over the near edge, positive x heads back into the city. Heading
        // inwards keeps the mission running even with the flag set or a connection close by.
        Float32 dx;
        bool escapeFlag;
        // A connection near the car can stand in for the escape flag. From cell (1, 31), the one
        // at (1, 33) is two rows away and counts, while (0, 34) is three rows away and does not.
        std::vector<std::pair<Sint32, Sint32>> connections;
        Uint32 state;
    } cases[] = {
        {20.0f, -1.0f, true, {}, kVYRMissionSucceeded},
        {20.0f, 1.0f, true, {}, kVYRMissionRunning},
        {20.0f, -1.0f, false, {}, kVYRMissionRunning},
        {500.0f, -1.0f, true, {}, kVYRMissionRunning},
        {20.0f, -1.0f, false, {{1, 33}}, kVYRMissionSucceeded},
        {20.0f, -1.0f, false, {{40, 2}, {0, 34}}, kVYRMissionRunning},
        {20.0f, 1.0f, false, {{0, 31}}, kVYRMissionRunning},
    };
    Uint32 id = 0xd0;
    for (const auto& c : cases)
    {
        neighbours.at.clear();
        for (const auto& [x, z] : c.connections)
            neighbours.at.emplace_back(x, z);
        cTestSituation& situation = Situation(++id);
        situation.condition = 2;
        cSituationAutomaton& car = Car(c.x, 500.0f);
        const Float32 direction[3] = {c.dx, 0.0f, 0.0f};
        car.SetDirection(direction);
        car.SetFlag(0x2000, c.escapeFlag);
        Start(situation, car);
        Tick(16.0f);
        EXPECT_EQ(manager->GetMissionState(), c.state)
            << c.x << " " << c.dx << " " << c.connections.size();
        manager->AbandonMission();
        car.SetRemoving(true);
    }
    gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = nullptr;
}

// The effect stands 5 units from the target and the car 300, so progress can come from the effect
// alone.
TEST_F(CitySituationMission, AServiceMissionIsMeasuredFromItsEffectWhileTheEffectRuns)
{
    cTestSituation& situation = Situation(0xa1);
    situation.flags = kVYRMissionService;
    situation.successTimeout = 2.0f;
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(400.0f, 100.0f);
    Start(situation, car);
    // Declared before the effect that uses it as manager, so it is destroyed after that effect.
    cRecordingEffects effects;
    const cKWRefPtr<cVYREffect> effect(new cVYREffect());
    effect->SetManager(&effects);
    cVYREffectTransform at;
    at.kind = cVYREffectTransform::kTranslationSet;
    at.translation[0] = 395.0f;
    at.translation[2] = 100.0f;
    effect->SetTransform(at);
    effect->Start(0);
    ASSERT_TRUE(Send(kVYRMessageMissionEffectStarted, static_cast<cIVYREffect*>(effect.get())));

    // The car stays far away; the effect stands within the distance.
    Tick(1900.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
    // A stopped effect is let go, and the car's distance counts again.
    effect->Stop(1);
    // The manager notices the stopped effect during this tick. Without it the restart below would
    // hide the stop.
    Tick(16.0f);
    // Running again is not enough: the manager has dropped the effect, so three more seconds
    // beside the target bring no success until the start message is sent again.
    effect->Start(0);
    for (int i = 0; i < 3; ++i)
        Tick(1000.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning) << "the effect was let go";
    // AddRef returns the new count: one for the test's own reference and one for this call. A
    // reference kept by the manager would make it 3. The Release that follows undoes the call.
    EXPECT_EQ(effect->AddRef(), 2u) << "only the test holds it";
    effect->Release();

    ASSERT_TRUE(Send(kVYRMessageMissionEffectStarted, static_cast<cIVYREffect*>(effect.get())));
    Tick(2100.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded);
    manager->AbandonMission();
    EXPECT_EQ(effect->AddRef(), 2u) << "abandoning the mission lets the effect go";
    effect->Release();
}

// Without the service flag the message is still accepted, but the effect is neither held nor
// measured. It stands exactly on the target, so 2.1 s would be enough to succeed if it counted.
TEST_F(CitySituationMission, OnlyAServiceMissionTakesAnEffect)
{
    cTestSituation& situation = Situation(0xa2);
    situation.successTimeout = 2.0f;
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(400.0f, 100.0f);
    Start(situation, car);
    cRecordingEffects effects;
    const cKWRefPtr<cVYREffect> effect(new cVYREffect());
    effect->SetManager(&effects);
    cVYREffectTransform at;
    at.kind = cVYREffectTransform::kTranslationSet;
    at.translation[0] = 400.0f;
    at.translation[2] = 100.0f;
    effect->SetTransform(at);
    effect->Start(0);
    ASSERT_TRUE(Send(kVYRMessageMissionEffectStarted, static_cast<cIVYREffect*>(effect.get())));
    Tick(2100.0f);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
    EXPECT_EQ(effect->AddRef(), 2u) << "only the test holds it";
    effect->Release();
}

TEST_F(CitySituationMission, TheDirectionArrowPointsFromTheMissionAutomatonToTheTarget)
{
    cRecordingEffects effects;
    city->effects = &effects;
    cTestSituation& situation = Situation(0xa3);
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(400.0f, 500.0f);
    Start(situation, car);
    const auto named = std::find(effects.names.begin(), effects.names.end(), "greenarrow");
    ASSERT_NE(named, effects.names.end());
    // Names and effects are recorded side by side, so the position of a name is also the index of
    // its effect.
    const cBuzzardsEffect& arrow = *effects.made[named - effects.names.begin()];
    EXPECT_TRUE(arrow.running);
    const cVYRModelTransform& placed = arrow.transform;
    EXPECT_TRUE(placed.kind & cVYRModelTransform::kRotationSet);
    EXPECT_FLOAT_EQ(placed.translation[0], 400.0f);
    EXPECT_FLOAT_EQ(placed.translation[2], 500.0f);
    // The arrow's own x axis runs along the way, its y axis stays upright.
    const Float32 along[3] = {0.6f, 0.0f, 0.8f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(placed.rotation[i][0], along[i], 1e-5f) << i;
        EXPECT_NEAR(placed.rotation[i][1], i == 1 ? 1.0f : 0.0f, 1e-5f) << i;
    }
    // The mission ends while the recorder is still hooked up; after that the city can let go of
    // this local object.
    manager->AbandonMission();
    city->effects = nullptr;
}

namespace
{

// A lot of cells x 24 to 25, z 5 to 6 (world x 384 to 416, z 80 to 112) under one occupant.
class cMissionLot final : public cWrappedLot
{
public:
    using cWrappedLot::cWrappedLot;
    // Both corners belong to the lot: cell 24 begins at 384 and cell 25 ends at 416.
    void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override
    {
        x1 = 24;
        z1 = 5;
        x2 = 25;
        z2 = 6;
    }
};

// Knows a single lot and gives it out for its owner alone; lookups by cell, rectangle, neighbour
// or position find nothing. The test has to set the owner before Start.
class cMissionLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        return occupant == owner ? lot.get() : nullptr;
    }
    cIVYRLot* GetLotAtPosition(const Float32 (&)[3]) const override { return nullptr; }
    cIVYROccupant* owner = nullptr;
    // Must stay above the lot: members are initialised in order of declaration, and the lot is
    // built around this one.
    cKWRefPtr<cVYRLot> base{new cVYRLot()};
    cKWRefPtr<cMissionLot> lot{new cMissionLot(base.get())};
};

} // namespace

TEST_F(CitySituationMission, TheTargetsLotIsHighlightedAndCanBeTheGoal)
{
    cRecordingEffects effects;
    cMissionLots lots;
    city->effects = &effects;
    city->lots = &lots;
    // Restarted so that Init runs with the test's effects and lots already in the city.
    manager->Shutdown();
    manager->Init();
    const struct
    {
        bool toBoundary;
        Float32 carX;
        Uint32 state;
    } cases[] = {
        {true, 378.0f, kVYRMissionSucceeded}, // 6 short of the lot's edge
        {false, 378.0f, kVYRMissionRunning},  // 22 short of the target itself
        {true, 300.0f, kVYRMissionRunning},
        {true, 390.0f, kVYRMissionSucceeded}, // on the lot
    };
    Uint32 id = 0xb0;
    for (const auto& c : cases)
    {
        cTestSituation& situation = Situation(++id);
        situation.flags = c.toBoundary ? Uint32(kVYRMissionUseLotBoundary) : 0u;
        situation.successTimeout = 1.0f;
        cSituationAutomaton& car = Car(c.carX, 100.0f);
        cSituationAutomaton& target = Target(400.0f, 100.0f);
        lots.owner = target.GetOccupant();
        // Both lists are emptied together because an index into one is used in the other. The
        // search below then finds the highlight of this case and not an earlier one.
        effects.names.clear();
        effects.made.clear();
        Start(situation, car);
        const auto named =
            std::find(effects.names.begin(), effects.names.end(), "mission_selection_red");
        ASSERT_NE(named, effects.names.end()) << c.carX;
        const cBuzzardsEffect& highlight = *effects.made[named - effects.names.begin()];
        EXPECT_TRUE(highlight.running);
        EXPECT_FLOAT_EQ(highlight.transform.translation[0], 400.0f) << "the lot's middle";
        // The middle of 80 and 112. The target itself is at z 100, so this tells a highlight on
        // the lot from one on the target.
        EXPECT_FLOAT_EQ(highlight.transform.translation[2], 96.0f);
        Tick(1100.0f);
        EXPECT_EQ(manager->GetMissionState(), c.state) << c.toBoundary << " " << c.carX;
        manager->AbandonMission();
        EXPECT_FALSE(highlight.running) << "the highlight goes with the target";
        car.SetRemoving(true);
        target.SetRemoving(true);
    }
    // The manager lets go of the test's effects and lots before they leave.
    city->effects = nullptr;
    city->lots = nullptr;
    manager->Shutdown();
    manager->Init();
}

// Type 6 looks for water, types 1 and 5 for the zoned cells. The car starts four columns left of
// the area, and each case then visits all the cells found there.
TEST_F(CitySituationMission, AZoneOrWaterCoverageIsTheAreaNearestTheAutomaton)
{
    const struct
    {
        Sint32 type;
        std::array<Sint32, 4> area;
        Float32 height;
    } cases[] = {
        {6, {40, 10, 41, 10}, 5.0f}, {1, {20, 40, 22, 40}, 2.0f}, {5, {20, 40, 21, 41}, 2.0f}};
    Uint32 id = 0xc0;
    for (const auto& c : cases)
    {
        const std::array<Uint32, 4> water = {Uint32(c.area[0]), Uint32(c.area[1]),
                                             Uint32(c.area[2]), Uint32(c.area[3])};
        // For the zone cases the rectangle is empty: no cell is both at least 99 and at most 0, so
        // the whole ground is dry and the target point stands at 2.
        const cCoverageGround ground(c.type == 6 ? water : std::array<Uint32, 4>{99, 99, 0, 0});
        cCoverageZones zones;
        zones.area = c.area;
        city->zones = &zones;
        cTestSituation& situation = Situation(++id);
        situation.condition = 5;
        situation.coverageType = c.type;
        // A few cells away from the area, on its left.
        cSituationAutomaton& car = Car((c.area[0] - 4) * 16.0f + 8.0f, c.area[1] * 16.0f + 8.0f);
        Start(situation, car);
        ASSERT_NE(manager->GetCurrentTarget(), nullptr) << c.type;
        Float32 at[3];
        manager->GetCurrentTarget()->GetPosition(at);
        EXPECT_FLOAT_EQ(at[1], c.height) << c.type;
        std::vector<std::pair<Sint32, Sint32>> cells;
        for (Sint32 x = c.area[0]; x <= c.area[2]; ++x)
            for (Sint32 z = c.area[1]; z <= c.area[3]; ++z)
                cells.emplace_back(x, z);
        // Every cell of the area, and no other: the zone beside it is of another type.
        for (const auto& [x, z] : cells)
        {
            EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning) << c.type << " " << x;
            car.Place(x * 16.0f + 8.0f, z * 16.0f + 8.0f);
            Tick(16.0f);
        }
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded) << c.type;
        manager->AbandonMission();
        car.SetRemoving(true);
        // The zones end with this pass of the loop, so the city gives them up first.
        city->zones = nullptr;
    }
}

// The building is found through its group and its lot through the owner lookup. The lot has four
// cells; the maximum cuts that number and the minimum widens it.
TEST_F(CitySituationMission, ALotCoverageTakesTheBuildingsLotCutOrWidenedToTheCounts)
{
    cMissionLots lots;
    city->lots = &lots;
    cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
    // 64 cells of 16 units each way, set before Init.
    occupants->SetSize(1024.0f, 1024.0f);
    occupants->Init();
    cKWRefPtr<cTestOccupant> building(new cTestOccupant(384.0f, 80.0f, 416.0f, 112.0f));
    building->SetPosition(400.0f, 0.0f, 96.0f);
    building->AddToGroup(0x5002);
    ASSERT_TRUE(occupants->InsertOccupant(building, 0));
    city->occupants = occupants.get();
    lots.owner = building.get();
    manager->Shutdown();
    manager->Init();
    using cCells = std::vector<std::pair<Sint32, Sint32>>;
    // The order matters: row 5 comes before row 6, so a maximum of 2 keeps the two cells of row 5.
    const cCells lot = {{24, 5}, {25, 5}, {24, 6}, {25, 6}};
    // A minimum of 10 needs six cells beyond the lot's four: the four of row 4, then the two at
    // the sides of row 5. The rest of the ring is left out.
    cCells widened = lot;
    // The first ring around the lot: its top row, then its sides row by row.
    for (const auto& cell : cCells{{23, 4}, {24, 4}, {25, 4}, {26, 4}, {23, 5}, {26, 5}})
        widened.push_back(cell);
    const struct
    {
        // 0 sets no limit: the lot keeps its four cells with both at 0, and the widened one
        // reaches ten with a maximum of 0.
        Sint32 least, most;
        cCells cells;
    } cases[] = {{0, 0, lot}, {0, 2, {{24, 5}, {25, 5}}}, {10, 0, widened}};
    Uint32 id = 0xd0;
    for (const auto& c : cases)
    {
        cTestSituation& situation = Situation(++id);
        situation.condition = 5;
        situation.coverageType = 2;
        situation.targets = {0x5002};
        situation.coverageCellsMin = c.least;
        situation.coverageCellsMax = c.most;
        cSituationAutomaton& car = Car(8.0f, 8.0f);
        Start(situation, car);
        ASSERT_NE(manager->GetCurrentTarget(), nullptr) << c.least << " " << c.most;
        for (const auto& [x, z] : c.cells)
        {
            EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning) << x << "," << z;
            car.Place(x * 16.0f + 8.0f, z * 16.0f + 8.0f);
            Tick(16.0f);
        }
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionSucceeded) << c.least << " " << c.most;
        manager->AbandonMission();
        car.SetRemoving(true);
    }
    // The city lets go of the lots and occupants before they are shut down or destroyed at the end
    // of the test.
    city->lots = nullptr;
    city->occupants = nullptr;
    occupants->Shutdown();
}
