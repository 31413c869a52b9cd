/*
 * Checks how the network map runs the signals of junctions and rail crossings: the control of each
 * approach, the countdown of lights, the props that show them, the waves that time them and the
 * answers given to vehicles. The shared state is a junction entry with four approaches, a queue of
 * automata and its waiting props; tests write an entry, call the map and read it back. Even
 * directions lie along x and odd ones along z, and direction 2 leads to approach 0 of the piece
 * ahead. Updates tick lights in view only, so those tests show cells first.
 */
#include "city/cVYROccupantManager.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/simulation/TrafficMapFixture.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace
{

// Of each direction: mode, phase, green time, red time, remaining.
struct sControlCase
{
    Uint32 mode;
    Uint8 phase;
    // Compared with phaseOneTime and phaseZeroTime in that order: phase 1 lets traffic go and
    // lasts the green time, phase 0 holds it and lasts the red time.
    Float32 green;
    Float32 red;
    Float32 remaining;
};

void ExpectControl(const cVYRTrafficSignalApproach& control, const sControlCase& expected,
                   Uint32 direction)
{
    EXPECT_EQ(control.mode, expected.mode) << direction;
    EXPECT_EQ(control.phase, expected.phase) << direction;
    EXPECT_FLOAT_EQ(control.phaseOneTime, expected.green) << direction;
    EXPECT_FLOAT_EQ(control.phaseZeroTime, expected.red) << direction;
    EXPECT_FLOAT_EQ(control.remaining, expected.remaining) << direction;
}

// The published turn counts of travel type 1 going out, the same at every cell.
class cSignalTurnCounts final : public cCountedStandIn<cTestTrafficSimulator>
{
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    const sVYRCellModeRecord& GetCellModeRecord(Sint32, Sint32, Uint32 travelType,
                                                bool direction) const override
    {
        // The answer goes out by reference, so the empty record must outlive the call.
        static const sVYRCellModeRecord kNone;
        return travelType == 1 && !direction ? counts : kNone;
    }
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&)[3]) const override {}
    Float32 GetFreightRate() const override { return 0.0f; }

    sVYRCellModeRecord counts;
};

// A network piece the occupant manager files under the box of its one cell.
class cNearTestPiece final : public cMapTestOccupant
{
public:
    cNearTestPiece(Sint32 x, Sint32 z, Uint32 flags)
        : cMapTestOccupant(kVYROccupantTypeNetwork, x, z, x, z, flags)
    {
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        // One metre in from the cell's borders: cell 10 spans 160 to 176 m and its box 161 to 175,
        // so the box does not touch a neighbouring cell.
        const Float32 low[3] = {rect[0] * 16.0f + 1, 0, rect[1] * 16.0f + 1};
        const Float32 high[3] = {rect[0] * 16.0f + 15, 2, rect[1] * 16.0f + 15};
        std::copy_n(low, 3, minimum);
        std::copy_n(high, 3, maximum);
    }
};

} // namespace

class TrafficSignals : public cTrafficMapTest
{
protected:
    // A city occupant manager, which the map takes when it starts again.
    cKWRefPtr<cVYROccupantManager> StartWithOccupantManager()
    {
        // The manager covers 64 cells of 16 m a side. It goes into the city's slot and the cached
        // subsystems before the map restarts, or the map would start without it. The caller keeps
        // the returned reference and, when done, shuts the manager down, empties the slot and
        // caches the subsystems again.
        cKWRefPtr<cVYROccupantManager> occupants(new cVYROccupantManager());
        occupants->SetSize(64 * 16, 64 * 16);
        occupants->Init();
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        Map().Shutdown();
        EXPECT_TRUE(Map().Init());
        return occupants;
    }
};

TEST_F(TrafficSignals, RebuildSetsEachApproachByItsNeighbour)
{
    // The street lies in direction 0, the avenue in direction 2 and the second road on the z axis.
    // The remaining side has no neighbour and gets the same light as a road.
    cFakePiece& road = AddPiece(10, 10, kRoad);
    AddPiece(9, 10, kStreet);
    AddPiece(11, 10, kAvenue);
    AddPiece(10, 11, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    entry.enabled = 1;
    Map().RebuildJunction(&road, entry);
    // The road clock starts on its odd axis with nothing elapsed.
    const sControlCase expected[4] = {
        {kVYRSignalStop, 0, kStreetTime, kStopTime, kStopTime},
        {kVYRSignalLight, 1, kRoadTime, kRoadTime, kRoadTime},
        {kVYRSignalLight, 0, kAvenueTime, kRoadTime, kRoadTime},
        {kVYRSignalLight, 1, kRoadTime, kRoadTime, kRoadTime},
    };
    // The avenue side is red while the odd axis is green, so its wait is the road's time, though
    // its own green lasts kAvenueTime.
    for (Uint32 d = 0; d < 4; ++d)
        ExpectControl(entry.approach[d], expected[d], d);
    EXPECT_EQ(entry.enabled, 0);
    EXPECT_EQ(entry.dirty, 0);

    // A rail crossing is open exactly while nobody occupies it.
    cFakePiece& rail = AddPiece(20, 20, kRail);
    cVYRTrafficSignal& crossing = Junction(rail);
    Map().RebuildJunction(&rail, crossing);
    ExpectControl(crossing.approach[1], {kVYRSignalCrossing, 1, 0, 0, 0}, 1);
    crossing.queue.emplace_back(&Automaton());
    Map().RebuildJunction(&rail, crossing);
    ExpectControl(crossing.approach[1], {kVYRSignalCrossing, 0, 0, 0, 0}, 1);
}

TEST_F(TrafficSignals, OnlyApproachesThePieceConnectsByAndMeetsAsAJunctionAreHeld)
{
    const struct
    {
        Uint8 connected;
        Uint8 approaches;
        bool hasPaths;
        Uint8 held; // the approaches set up as lights
    } cases[] = {
        {0xf, 0xf, true, 0xf},
        {0b1011, 0xf, true, 0b1011},
        {0xf, 0b0111, true, 0b0111},
        {0b0101, 0b0011, true, 0b0001},
        // Without a path model the entry is left as it was.
        {0xf, 0xf, false, 0},
    };
    Sint32 x = 10;
    for (const auto& c : cases)
    {
        cFakePiece& road = AddPiece(x, 10, kRoad);
        // Three cells apart, so no piece has another case's piece as its neighbour.
        x += 3;
        road.connected = c.connected;
        road.approaches = c.approaches;
        road.hasPaths = c.hasPaths;
        cVYRTrafficSignal& entry = Junction(road);
        entry.enabled = 1;
        // Filled with a control that a rebuild does not give these roads, so an approach left
        // alone can be told from one set to uncontrolled.
        for (cVYRTrafficSignalApproach& approach : entry.approach)
            approach.mode = kVYRSignalCrossing;
        Map().RebuildJunction(&road, entry);
        EXPECT_EQ(entry.enabled, c.hasPaths ? 0 : 1);
        for (Uint32 d = 0; d < 4; ++d)
        {
            // A direction is held when both masks have its bit: 0b0101 with 0b0011 leaves 0b0001,
            // direction 0 alone.
            const Uint32 expected = !c.hasPaths         ? kVYRSignalCrossing
                                    : (c.held >> d & 1) ? kVYRSignalLight
                                                        : kVYRSignalUncontrolled;
            EXPECT_EQ(entry.approach[d].mode, expected)
                << int(c.connected) << " " << int(c.approaches) << " direction " << d;
        }
    }
}

TEST_F(TrafficSignals, LightsCountDownWithOneAmberWarning)
{
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    entry.approach[0] = {kVYRSignalLight, 1, 0, 5.0f, 7.0f, 0.5f};
    cKWRefPtr<cVYRPropOccupant> light = Light(entry, 0);
    // A state of 9 tells that the props were left alone.
    const struct
    {
        Float32 elapsed;
        Uint8 open;
        Uint8 amber;
        Float32 remaining;
        Uint8 state;
    } steps[] = {
        {0.1f, 1, 1, 0.4f, 1},
        // Nothing changes again until the time is up.
        {0.1f, 1, 1, 0.3f, 9},
        {0.3f, 0, 0, 7.0f, 2},
        {7.0f, 1, 0, 5.0f, 0},
    };
    // The first tick brings 0.5 down to 0.4, inside the amber time, so the light shows state 1 and
    // warned is set; the second tick must not set the state again. When the time is up the phase
    // flips, warned is cleared and the new phase gets its full time, 7 s of red and then 5 s of
    // green.
    for (const auto& step : steps)
    {
        light->SetState(9);
        Map().TickSignals(&road, entry, step.elapsed);
        EXPECT_EQ(entry.approach[0].phase, step.open) << step.remaining;
        EXPECT_EQ(entry.approach[0].warned, step.amber) << step.remaining;
        EXPECT_NEAR(entry.approach[0].remaining, step.remaining, 1e-5f);
        EXPECT_EQ(entry.dirty, 0);
        EXPECT_EQ(light->GetState(), step.state) << step.remaining;
    }
}

TEST_F(TrafficSignals, PropsShowTheStateOfTheDirectionTheyFace)
{
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    // Amber starts with exactly 0.75 s left, while 0.76 still shows green. The prop faces
    // direction 1 either by orientation 1 with the flag 0x80 or by orientation 3 without it.
    const struct
    {
        Uint32 control;
        Uint8 open;
        Float32 remaining;
        Sint32 orientation;
        bool flagged;
        Uint8 state;
    } cases[] = {
        {kVYRSignalLight, 1, 0.75f, 1, true, 1},
        {kVYRSignalLight, 1, 0.76f, 1, true, 0},
        {kVYRSignalLight, 0, 3.0f, 1, true, 2},
        // Without the flag a light faces the opposite way.
        {kVYRSignalLight, 0, 3.0f, 3, false, 2},
        // Other controls leave lights alone.
        {kVYRSignalStop, 0, 3.0f, 1, true, 9},
    };
    for (const auto& c : cases)
    {
        entry.waiting.clear();
        entry.approach[1] = {c.control, c.open, 0, 1.0f, 1.0f, c.remaining};
        cKWRefPtr<cVYRPropOccupant> light = Light(entry, c.orientation);
        if (!c.flagged)
            light->ClearFlags(0x80);
        light->SetState(9);
        Map().ApplySignalStates(&road, entry, false);
        EXPECT_EQ(light->GetState(), c.state) << c.remaining << " " << c.orientation;
    }

    // Barriers: up is 1 or 2, down 0 or 3; the rebuilt states skip the animation.
    const struct
    {
        Uint8 open;
        Uint8 before;
        bool rebuilt;
        Uint8 after;
    } barriers[] = {
        {1, 0, false, 1}, {1, 3, true, 2}, {1, 2, false, 2},
        {0, 1, false, 3}, {0, 2, true, 0}, {0, 3, false, 3},
    };
    // A barrier already in place for the phase keeps its state, as 2 does when open and 3 when
    // closed. One that has to move takes 1 or 3 to animate, or goes straight to 2 or 0 when
    // rebuilt.
    for (const auto& c : barriers)
    {
        entry.waiting.clear();
        entry.approach[1] = {kVYRSignalCrossing, c.open, 0, 0, 0, 0};
        cKWRefPtr<cVYRPropOccupant> barrier = Prop(entry, 0x5003, 0);
        barrier->SetState(c.before);
        Map().ApplySignalStates(&road, entry, c.rebuilt);
        EXPECT_EQ(barrier->GetState(), c.after) << int(c.before) << " " << c.rebuilt;
    }
}

TEST_F(TrafficSignals, TheWaveSplitsTheCycleByTheAxesVolumes)
{
    // Each axis gets its share of the volume, held between one and two thirds of the cycle. 100
    // against 150 in 50 s gives the even axis 20 s; 100 against 300 in 40 s would give 10 s and is
    // raised to 13.33. With no volume at all the halves are equal.
    const struct
    {
        Float32 even;
        Float32 odd;
        Float32 cycle;
        Float32 greenEven;
    } cases[] = {
        {100, 300, 40, 13.333333f}, {0, 0, 40, 20},      {0, 5, 30, 10},     {5, 0, 30, 20},
        {100, 1000, 30, 10},        {1000, 100, 30, 20}, {100, 150, 50, 20},
    };
    for (const auto& c : cases)
    {
        Float32 greenEven = 0;
        Float32 greenOdd = 0;
        cVYRTrafficNetworkMap::SplitSignalCycle(c.even, c.odd, c.cycle, greenEven, greenOdd);
        EXPECT_FLOAT_EQ(greenEven, c.greenEven) << c.even << " " << c.odd;
        EXPECT_FLOAT_EQ(greenEven + greenOdd, c.cycle);
    }

    // The first signalled direction sets the wave: an even one with its open state turned.
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    // Approach 0 leads with phase 1 and 2.5 s left, and the other lights take over that time:
    // direction 2 joins its phase, direction 3 gets the opposite one. The stop in direction 1
    // keeps its 3, 4 and 1.
    entry.approach[0] = {kVYRSignalLight, 1, 0, 3, 4, 2.5f};
    entry.approach[1] = {kVYRSignalStop, 0, 0, 3, 4, 1};
    entry.approach[2] = {kVYRSignalLight, 0, 0, 3, 4, 1};
    entry.approach[3] = {kVYRSignalLight, 1, 0, 3, 4, 1};
    cKWRefPtr<cVYRPropOccupant> light = Light(entry, 3);
    Map().CoordinateSignalGroup(&road, entry);
    const sControlCase expected[4] = {
        {kVYRSignalLight, 1, kRoadTime, kRoadTime, 2.5f},
        {kVYRSignalStop, 0, 3, 4, 1},
        {kVYRSignalLight, 1, kRoadTime, kRoadTime, 2.5f},
        {kVYRSignalLight, 0, kRoadTime, kRoadTime, 2.5f},
    };
    for (Uint32 d = 0; d < 4; ++d)
        ExpectControl(entry.approach[d], expected[d], d);
    EXPECT_EQ(light->GetState(), 2);

    // A junction without lights forms no group.
    cFakePiece& quiet = AddPiece(30, 30, kStreet);
    cVYRTrafficSignal& stop = Junction(quiet);
    stop.approach[0] = {kVYRSignalStop, 0, 0, 3, 4, 1};
    Map().CoordinateSignalGroup(&quiet, stop);
    ExpectControl(stop.approach[0], {kVYRSignalStop, 0, 3, 4, 1}, 0);
}

TEST_F(TrafficSignals, AWaveIsTimedFromTheSimulatorsTurnCounts)
{
    cSignalTurnCounts turns;
    testCity->subsystems[kVYRSubsystemTrafficSimulator] = &turns;
    CacheCitySubsystems();
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    for (cVYRTrafficSignalApproach& control : entry.approach)
        control = {kVYRSignalLight, 1, 0, 3, 4, 2.0f};
    struct sCase
    {
        const char* what;
        Uint32 entryEdge;
        Float32 greenEven;
    };
    // Entries across edges 0 and 2 load the even axis, across 1 and 3 the odd one.
    for (const sCase& c : {sCase{"no traffic", 4, kRoadTime},
                           sCase{"only the odd axis", 1, 2 * kRoadTime / 3},
                           sCase{"only the even axis", 2, 4 * kRoadTime / 3}})
    {
        turns.counts = {};
        // Turns are indexed by entry edge times 4 plus exit edge, so edge 1 fills element 5 and
        // edge 2 element 9. An entry edge of 4 stands for no traffic.
        if (c.entryEdge < 4)
            turns.counts.publishedTurns[c.entryEdge * 4 + 1] = 40;
        Map().CoordinateSignalGroup(&road, entry);
        // The cycle is twice kRoadTime. Volume on one axis alone would claim the whole of it, but
        // the split stops at two thirds, so that axis gets 4 * kRoadTime / 3 and the other 2 *
        // kRoadTime / 3.
        EXPECT_FLOAT_EQ(entry.approach[0].phaseOneTime, c.greenEven) << c.what;
        EXPECT_FLOAT_EQ(entry.approach[1].phaseOneTime, 2 * kRoadTime - c.greenEven) << c.what;
    }
    testCity->subsystems[kVYRSubsystemTrafficSimulator] = nullptr;
    CacheCitySubsystems();
}

TEST_F(TrafficSignals, QuerySignalAnswersWithTheNeighboursControl)
{
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cFakePiece& ahead = AddPiece(11, 10, kRoad);
    Float32 elapsed = 0;
    // Outside the view rectangle everything may go.
    EXPECT_EQ(Map().GetSignalState(&road, nullptr, 2, &elapsed), 0u);
    EXPECT_EQ(elapsed, std::numeric_limits<Float32>::max());
    ShowCells(8, 8, 12, 12);
    cVYRTrafficSignal& entry = Junction(ahead);
    const Float32 none = std::numeric_limits<Float32>::max();
    const struct
    {
        cVYRTrafficSignalApproach control;
        Uint32 answer;
        Float32 elapsed;
    } cases[] = {
        {{kVYRSignalUncontrolled, 0, 0, 5, 7, 1}, 0, none},
        {{kVYRSignalStop, 0, 0, 5, 7, 1}, kVYRSignalStop, none},
        {{kVYRSignalStop, 1, 0, 5, 7, 1}, 0, none},
        {{kVYRSignalLight, 0, 0, 5, 7, 1}, kVYRSignalLight, 6},
        {{kVYRSignalLight, 1, 0, 5, 7, 1}, 0, 4},
        {{kVYRSignalCrossing, 0, 0, 0, 0, 5}, 0, none},
    };
    // For a light the elapsed value is the full time of the phase less what remains: 7 - 1 = 6 in
    // red and 5 - 1 = 4 in green. The other controls have no such time and give the largest float.
    // The crossing is closed, yet its queue is empty, so it holds nobody.
    for (const auto& c : cases)
    {
        // The asking piece is at x 10 and looks in direction 2, so the answer comes from approach
        // 0 of the junction at x 11.
        entry.approach[0] = c.control;
        EXPECT_EQ(Map().GetSignalState(&road, nullptr, 2, &elapsed), c.answer) << c.control.mode;
        EXPECT_EQ(elapsed, c.elapsed) << c.control.mode;
    }
    // No neighbour, no junction or no direction: go.
    EXPECT_EQ(Map().GetSignalState(&road, nullptr, 0, &elapsed), 0u);
    EXPECT_EQ(Map().GetSignalState(&ahead, nullptr, 0, &elapsed), 0u);
    EXPECT_EQ(Map().GetSignalState(&road, nullptr, 4, &elapsed), 0u);
    EXPECT_EQ(Map().GetSignalState(nullptr, nullptr, 2, &elapsed), 0u);
    // Asking must not add an entry for a piece without a junction.
    EXPECT_EQ(Map().GetSignals()->count(&road), 0u);
}

TEST_F(TrafficSignals, CrossingsHoldTheirVehiclesInTurn)
{
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cFakePiece& rail = AddPiece(11, 10, kRail);
    ShowCells(8, 8, 12, 12);
    cVYRTrafficSignal& entry = Junction(rail);
    Map().RebuildJunction(&rail, entry);
    cKWRefPtr<cVYRPropOccupant> barrier = Prop(entry, 0x5003, 0);
    barrier->SetState(1);
    cFakeAutomaton& first = Automaton();
    cFakeAutomaton& second = Automaton();
    Float32 elapsed = 0;

    Map().AddWaitingAutomaton(&first, 11, 10);
    Map().AddWaitingAutomaton(&second, 11, 10);
    // Added a second time, the first automaton still has one place in the queue and one reference.
    Map().AddWaitingAutomaton(&first, 11, 10);
    ASSERT_EQ(entry.queue.size(), 2u);
    EXPECT_EQ(first.refs, 1u);
    for (const cVYRTrafficSignalApproach& control : entry.approach)
        EXPECT_EQ(control.phase, 0);
    EXPECT_EQ(barrier->GetState(), 3);
    // The head of the queue may cross while the next one is held, so the closed phase alone does
    // not decide the answer.
    EXPECT_EQ(Map().GetSignalState(&road, &first, 2, &elapsed), 0u);
    EXPECT_EQ(Map().GetSignalState(&road, &second, 2, &elapsed), kVYRSignalCrossing);

    // Leaving gives back the queue's reference and moves the second automaton to the head. The
    // barrier stays down until the queue is empty, then starts to rise with state 1.
    Map().RemoveWaitingAutomaton(&first, 11, 10);
    EXPECT_EQ(first.refs, 0u);
    EXPECT_EQ(Map().GetSignalState(&road, &second, 2, &elapsed), 0u);
    EXPECT_EQ(barrier->GetState(), 3);
    Map().RemoveWaitingAutomaton(&second, 11, 10);
    for (const cVYRTrafficSignalApproach& control : entry.approach)
        EXPECT_EQ(control.phase, 1);
    EXPECT_EQ(barrier->GetState(), 1);
}

TEST_F(TrafficSignals, ToggleFlipsLightsAndClosesCrossings)
{
    ShowCells(8, 8, 12, 12);
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    entry.approach[0] = {kVYRSignalLight, 1, 0, 5, 7, 1};
    entry.approach[1] = {kVYRSignalLight, 0, 0, 5, 7, 1};
    entry.approach[2] = {kVYRSignalCrossing, 1, 0, 0, 0, 0};
    cKWRefPtr<cVYRPropOccupant> barrier = Prop(entry, 0x5003, 0);
    barrier->SetState(1);
    cKWRefPtr<cVYRPropOccupant> where(new cVYRPropOccupant());
    where->SetPosition(10 * 16 + 8, 0, 10 * 16 + 3);
    // The prop only marks a place: 168 m and 163 m fall in cell (10, 10). A light flips and starts
    // its new phase with the full time, so a red with 1 s left becomes a green of 5 s. The open
    // crossing closes with 5 s on its clock.
    Map().SwitchSignalsAt(where);
    ExpectControl(entry.approach[0], {kVYRSignalLight, 0, 5, 7, 7}, 0);
    ExpectControl(entry.approach[1], {kVYRSignalLight, 1, 5, 7, 5}, 1);
    ExpectControl(entry.approach[2], {kVYRSignalCrossing, 0, 0, 0, 5}, 2);
    EXPECT_EQ(barrier->GetState(), 3);
    // Closed that way, the crossing still lets automata by while nobody occupies it.
    cFakePiece& after = AddPiece(11, 10, kRoad);
    Float32 elapsed = 0;
    // Direction 0 from x 11 leads to approach 2 at x 10, the crossing just closed.
    EXPECT_EQ(Map().GetSignalState(&after, nullptr, 0, &elapsed), 0u);
}

TEST_F(TrafficSignals, UpdatesRunTheClocksTheLightsInViewAndTheGroupsInTurn)
{
    ShowCells(8, 8, 12, 12);
    cFakePiece& seen = AddPiece(10, 10, kRoad);
    cFakePiece& unseen = AddPiece(40, 40, kRoad);
    for (cFakePiece* piece : {&seen, &unseen})
        Junction(*piece).approach[1] = {kVYRSignalLight, 1, 0, 5, 7, 5};
    // The road clock turns over at 20 s, so 19 s stay short of it and one more second brings it to
    // 0 on the other axis. The avenue clock runs longer and still has axis 1 at 20 s.
    UpdateClocks(19000);
    EXPECT_FLOAT_EQ(Map().GetRoadClock().elapsed, 19.0f);
    UpdateClocks(1000);
    EXPECT_EQ(Map().GetRoadClock().elapsed, 0.0f);
    EXPECT_EQ(Map().GetRoadClock().axis, 0);
    EXPECT_FLOAT_EQ(Map().GetAvenueClock().elapsed, 20.0f);
    EXPECT_EQ(Map().GetAvenueClock().axis, 1);
    const auto controlOf = [&](cFakePiece& piece)
    { return Map().GetSignals()->at(&piece).approach[1]; };
    // Only the light in view counted down: it turned red after its 5 s, and 1 s of red went by.
    EXPECT_EQ(controlOf(seen).phase, 0);
    // A tick flips the phase once and drops the overshoot: 19 s against a green of 5 s leave a
    // full 7 s of red, and the next second makes it 6.
    EXPECT_FLOAT_EQ(controlOf(seen).remaining, 6.0f);
    EXPECT_EQ(controlOf(unseen).phase, 1);
    EXPECT_FLOAT_EQ(controlOf(unseen).remaining, 5.0f);

    // The signal cursor walks 64 cells an update and reaches both in time; without traffic both
    // halves of a road cycle are equal.
    for (int update = 0; update < 64; ++update)
        UpdateClocks(0);
    // Updates of 0 ms move the cursor without running a light down, and 64 of them cover 4096
    // cells, a whole grid of 64 by 64.
    for (cFakePiece* piece : {&seen, &unseen})
    {
        EXPECT_FLOAT_EQ(controlOf(*piece).phaseOneTime, kRoadTime);
        EXPECT_FLOAT_EQ(controlOf(*piece).phaseZeroTime, kRoadTime);
    }
}

TEST_F(TrafficSignals, JunctionsFindTheirRecordsAndGoWithTheirPiece)
{
    cKWRefPtr<cMapTestOccupant> wide(
        new cMapTestOccupant(kVYROccupantTypeNetwork, 4, 4, 5, 4, kRoad));
    // The piece spans two cells, one recorded before the junction exists and one after; both
    // records must end up pointing at the same entry.
    Map().InsertCellRecord(4, 4, wide);
    cVYRTrafficSignal& entry = Map().AddJunction(wide);
    Map().InsertCellRecord(5, 4, wide);
    EXPECT_EQ(Map().GetCellPieces(4, 4)->junction, &entry);
    EXPECT_EQ(Map().GetCellPieces(5, 4)->junction, &entry);
    entry.queue.emplace_back(&Automaton());
    Map().RemoveNetworkOccupant(wide);
    EXPECT_TRUE(Map().GetSignals()->empty());
    EXPECT_EQ(Map().GetCellPiecesChecked(4, 4), nullptr);
    EXPECT_EQ(Map().GetCellPiecesChecked(5, 4), nullptr);
    EXPECT_EQ(automata.back().refs, 0u);
    // AddRef gives the new count: 2 means the test held the last reference, so the map has let go
    // of the piece. Release takes the extra one back.
    EXPECT_EQ(wide->AddRef(), 2u);
    wide->Release();
}

TEST_F(TrafficSignals, PropsAreCollectedFromTheJunctionsCell)
{
    const cKWRefPtr<cVYROccupantManager> occupants = StartWithOccupantManager();
    cFakePiece& road = AddPiece(10, 10, kRoad);
    cVYRTrafficSignal& entry = Junction(road);
    const auto place = [&](Uint32 group, Sint32 x)
    {
        cKWRefPtr<cVYRPropOccupant> prop(new cVYRPropOccupant());
        const Float32 minimum[3] = {x * 16.0f + 2, 0, 162};
        const Float32 maximum[3] = {x * 16.0f + 6, 4, 166};
        prop->SetBoundingBox(minimum, maximum);
        prop->AddToGroup(group);
        EXPECT_TRUE(occupants->InsertOccupant(prop, 0));
        props.push_back(prop);
        return prop;
    };
    cKWRefPtr<cVYRPropOccupant> barrier = place(0x5003, 10);
    place(0x5002, 10);
    place(0x9999, 10);
    place(0x5002, 11);
    // Of the four props, the one in group 0x9999 is not collected and the one at x 11 is on the
    // next cell, which leaves two.
    Map().AttachSignalProps(&road, entry);
    EXPECT_EQ(entry.waiting.size(), 2u);
    // A rebuilt junction has its props gathered again by the next update.
    entry.waiting.clear();
    Map().RebuildJunction(&road, entry);
    UpdateClocks(0);
    EXPECT_EQ(entry.waiting.size(), 2u);

    // A new prop on the cell makes the junction show its state again, as rebuilt.
    messages->ProcessQueue(1000);
    // The messages of the earlier props are worked off first, so the change below comes from the
    // new prop. The barrier starts down at 0 and goes straight to 2, the raised state without
    // animation.
    barrier->SetState(0);
    place(0x5002, 10);
    messages->ProcessQueue(1000);
    EXPECT_EQ(barrier->GetState(), 2);
    // The message brought the states up to date but did not gather the new prop;
    // RefreshSignalWaiting does that.
    EXPECT_EQ(entry.waiting.size(), 2u);
    Map().RefreshSignalWaiting(&road);
    EXPECT_EQ(entry.waiting.size(), 3u);

    cVYRTrafficNetworkMap::ClearJunctionEntry(entry);
    EXPECT_TRUE(entry.waiting.empty());
    occupants->Shutdown();
    testCity->subsystems[kVYRSubsystemOccupantManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(TrafficSignals, ATickCountsDownTheLightsInViewOnly)
{
    using cCells = std::vector<std::array<Sint32, 2>>;
    // The view reaches five cells past the cells the camera sees, and stops at the city's edges.
    const struct
    {
        const char* name;
        // First x and z, then last x and z. Seen cells 0 to 10 put the view's edge at 15, and 50
        // to 63 put its near edge at 45.
        Sint32 seen[4];
        cCells ticked;
        cCells untouched;
    } cases[] = {
        {"the whole city", {0, 0, 63, 63}, {{0, 0}, {63, 0}, {0, 63}, {63, 63}, {30, 30}}, {}},
        {"a corner", {0, 0, 10, 10}, {{0, 0}, {15, 0}, {0, 15}, {15, 15}}, {{17, 0}, {0, 17}}},
        {"the far edges",
         {50, 50, 63, 63},
         {{45, 45}, {63, 45}, {45, 63}, {63, 63}},
         {{43, 63}, {63, 43}, {20, 20}}},
    };
    const auto signalled = [this](const std::array<Sint32, 2>& cell) -> cVYRTrafficSignal&
    { return Junction(AddPiece(cell[0], cell[1], kRoad)); };
    const auto light = [](cVYRTrafficSignal& entry)
    {
        std::fill(std::begin(entry.approach), std::end(entry.approach),
                  cVYRTrafficSignalApproach{});
        entry.approach[0] = {kVYRSignalLight, 1, 0, 5.0f, 7.0f, 4.0f};
    };
    for (const auto& c : cases)
    {
        MakeTestCity(64);
        // Pointers are kept while more junctions are added, which relies on the signal table not
        // moving its entries.
        std::vector<cVYRTrafficSignal*> ticked;
        std::vector<cVYRTrafficSignal*> untouched;
        for (const auto& cell : c.ticked)
            ticked.push_back(&signalled(cell));
        for (const auto& cell : c.untouched)
            untouched.push_back(&signalled(cell));
        ShowCells(c.seen[0], c.seen[1], c.seen[2], c.seen[3]);
        // The lights are set after the pieces are placed and the view is shown, so nothing before
        // the update can run them down.
        for (auto* list : {&ticked, &untouched})
            for (cVYRTrafficSignal* entry : *list)
                light(*entry);
        UpdateClocks(500);
        for (const cVYRTrafficSignal* entry : ticked)
            EXPECT_FLOAT_EQ(entry->approach[0].remaining, 3.5f) << c.name;
        for (const cVYRTrafficSignal* entry : untouched)
            EXPECT_FLOAT_EQ(entry->approach[0].remaining, 4.0f) << c.name;
    }

    // A grid made again for a smaller city keeps the view of the larger one: the tick walks
    // only the cells the grid has.
    MakeTestCity(64);
    ShowCells(0, 0, 63, 63);
    Map().Shutdown();
    testCity->SetCitySize(32 * 16.0f, 32 * 16.0f);
    ASSERT_TRUE(Map().Init());
    ASSERT_EQ(Map().GetWidth(), 32);
    // The view still ends at 63 although the grid now ends at 31, so a tick that went by the view
    // alone would leave the grid. Cell (31, 31) is the last one there is and must still be ticked.
    EXPECT_EQ(Map().GetViewRect()[2], 63);
    cVYRTrafficSignal& corner = signalled({31, 31});
    light(corner);
    UpdateClocks(500);
    EXPECT_FLOAT_EQ(corner.approach[0].remaining, 3.5f);
}

TEST_F(TrafficSignals, NearbyNetworkOccupantsComeOfTheMaskTheFlagAndTheRing)
{
    const cKWRefPtr<cVYROccupantManager> occupants = StartWithOccupantManager();
    constexpr Uint32 kUsable = 0x10000000;
    std::vector<cKWRefPtr<cNearTestPiece>> placed;
    const auto place = [&](Sint32 x, Sint32 z, Uint32 flags)
    {
        cKWRefPtr<cNearTestPiece> piece(new cNearTestPiece(x, z, flags));
        EXPECT_TRUE(occupants->InsertOccupant(piece, 0));
        placed.push_back(piece);
        return piece.get();
    };
    // Around cell (10, 10) the rail fails the mask, the road at (11, 11) lacks the usable flag and
    // the one at (20, 20) is out of reach. That leaves two roads, one in the cell itself and one
    // two cells along x.
    cNearTestPiece* inside = place(10, 10, kRoad | kUsable);
    cNearTestPiece* ring = place(12, 10, kRoad | kUsable);
    place(10, 11, kRail | kUsable);
    place(11, 11, kRoad);
    place(20, 20, kRoad | kUsable);

    const Sint32 rect[4] = {10, 10, 10, 10};
    const auto found = [&](Sint32 margin, Sint32 exclude)
    {
        cVYRNetworkOccupantRefs out(1);
        const bool any = Map().FindNetworkOccupantsNear(rect, margin, kRoad, out, exclude);
        EXPECT_EQ(any, !out.empty());
        std::vector<cIVYRNetworkOccupant*> pieces;
        for (const auto& piece : out)
            pieces.push_back(piece.get());
        // Sorted by address on both sides, since the order in which the pieces are found is no
        // part of the check.
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    };
    std::vector<cIVYRNetworkOccupant*> both = {static_cast<cIVYRNetworkOccupant*>(inside),
                                               static_cast<cIVYRNetworkOccupant*>(ring)};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(found(0, 0),
              (std::vector<cIVYRNetworkOccupant*>{static_cast<cIVYRNetworkOccupant*>(inside)}));
    EXPECT_EQ(found(2, 0), both);
    // Widened by one cell, the rectangle holds the inside piece strictly: only the ring is left.
    EXPECT_EQ(found(2, 1),
              (std::vector<cIVYRNetworkOccupant*>{static_cast<cIVYRNetworkOccupant*>(ring)}));
    cVYRNetworkOccupantRefs out;
    // From the ring piece at x 12 a margin of 2 reaches x 10, and with nothing excluded the piece
    // itself is among the results.
    EXPECT_TRUE(Map().FindNetworkOccupantsNearOccupant(ring, 2, kRoad, out, 0));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(Map().FindNetworkOccupantsNearOccupant(nullptr, 2, kRoad, out, 0));

    for (const auto& piece : placed)
        occupants->RemoveOccupant(piece, false, 0);
    occupants->Shutdown();
    testCity->subsystems[kVYRSubsystemOccupantManager] = nullptr;
    CacheCitySubsystems();
}
