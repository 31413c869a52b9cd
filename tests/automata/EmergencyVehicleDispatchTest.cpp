/*
 * Takes an emergency vehicle through its dispatch: out to the event, on scene or stopped short of
 * it, planning again, and then home or out of the city. The fixture's finder answers its route
 * requests, while events, blocked, sounds and controllers record what it does. A test typically
 * calls Dispatch, moves the vehicle with Place and calls EndTrip, which makes it judge its
 * position against the event. Pauses, fades and planning advance only in Update, so frames must
 * run before their results are read. The tuning is shared, so a test sets the values it depends on
 * before it dispatches.
 */
#include "resdb/cKWExemplar.h"
#include "tests/automata/EmergencyStandIns.h"
#include "tests/city/ScratchSaveFile.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{

// With cells 16 units wide, x 88 and z 24 lie in the middle of cell (5, 1): 88 / 16 = 5.5 and 24 /
// 16 = 1.5. Tests that change the piece under the event rely on that cell.
const Float32 kEventPoint[3] = {88.0f, 0.0f, 24.0f};

// The dispatch states the vehicle reported, in order.
std::vector<Uint32> DispatchEvents(const cAutomataEventRecorder& events)
{
    std::vector<Uint32> states;
    // The sender is not compared, so the states of two recorded vehicles would run together in one
    // list. Other kinds of event are skipped.
    for (const auto& [sender, kind, value] : events.events)
        if (kind == kVYRAutomataEventCategoryCode)
            states.push_back(value);
    return states;
}

// The frame count is an upper limit: the loop ends as soon as the vehicle is marked for removal,
// so callers check IsRemoving afterwards to learn which of the two ended it.
void RunFrames(cIVYRAutomaton& vehicle, int frames, Float32 dt)
{
    for (int i = 0; i < frames && !vehicle.IsRemoving(); ++i)
        vehicle.Update(0, dt);
}

class EmergencyDispatch : public cEmergencyFixture
{
};

} // namespace

TEST_F(EmergencyDispatch, SentFromTheStationItRespondsHandlesTheEventAndDrivesHome)
{
    // Cleared before the dispatch, so that the siren count below covers this dispatch alone.
    sounds->commands.clear();
    const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
    ASSERT_TRUE(vehicle);
    EXPECT_EQ(vehicle->GetHome(), station.get());
    EXPECT_EQ(vehicle->GetDestinationPoint()[0], 88.0f);
    EXPECT_EQ(vehicle->StateIds(), std::vector<Uint32>{kVYREmergencyStateRespond});
    for (Uint32 flag : {0x80u, 0x10000u, 0x800u, 0x1000u})
        EXPECT_TRUE(vehicle->TestFlag(flag)) << std::hex << flag;
    EXPECT_TRUE(vehicle->IsPulloverOn());
    EXPECT_EQ(controllers.log, std::vector<std::string>{"make automata_pullover"});
    // The recorded values are dispatch states: 3 is en route, and further on 5 is handling the
    // event, 6 returning home and 1 route blocked.
    EXPECT_EQ(DispatchEvents(events), std::vector<Uint32>{3});
    EXPECT_EQ(SoundCount(kVYRSirenStartEvent), 0u) << "in neither siren group";
    EXPECT_EQ(vehicle->GetShortCode(), 12u);

    // The route ends in range of the event.
    vehicle->Place(80.0f, 24.0f);
    // A fade towards 0 is under way when the trip ends, 8 units from the event. Arriving has to
    // cancel it, or the vehicle would go on vanishing at the scene; the level of exactly 1 below
    // shows that it does.
    vehicle->StartFade(0.3f, 0.0f);
    vehicle->EndTrip();
    EXPECT_EQ(vehicle->StateIds(), std::vector<Uint32>{kVYREmergencyStateOnScene});
    EXPECT_EQ(vehicle->GetFadeLevel(), 1.0f);
    EXPECT_TRUE(vehicle->TestFlag(kVYRAutomatonFlagIgnoreAttractors));
    EXPECT_FALSE(vehicle->HasReachedDestination());
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateHandlingEvent);
    RunFrames(*vehicle, 5, 100.0f);
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateHandlingEvent) << "stays on scene";

    // The dispatch ends: it fades to 0.6 and back, and plans the way home.
    vehicle->KindHook29();
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateReturningHome);
    EXPECT_EQ(vehicle->StateIds(), std::vector<Uint32>{kVYREmergencyStateReturn});
    EXPECT_FALSE(vehicle->TestFlag(0x80 | 0x800 | 0x1000));
    EXPECT_FALSE(vehicle->IsPulloverOn());
    EXPECT_EQ(controllers.log.back(), "remove 0");
    EXPECT_GE(SoundCount(kVYRSirenStopEvent), 1u);
    // The route home is set before the first update after the recall, because the vehicle asks for
    // it during these frames. It leads from the event's cell 5 back to cell 0, the destination
    // checked below.
    finder.route = {{5, 1, 0}, {4, 1, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 40 && !vehicle->StateIds().empty(); ++i)
        vehicle->Update(0, 100.0f);
    // The loop also ends when its 40 frames are used up, so removal and the empty stack are
    // checked separately: a vehicle that found no way home must not pass for one that is driving
    // there.
    EXPECT_FALSE(vehicle->IsRemoving());
    EXPECT_TRUE(vehicle->StateIds().empty()) << "on its way home";
    EXPECT_TRUE(vehicle->IsSelfControlled());
    EXPECT_EQ(finder.destination, (std::array<Sint32, 4>{0, 1, 0, 1}));
    EXPECT_EQ(DispatchEvents(events), (std::vector<Uint32>{3, 5, 6}));
}

TEST_F(EmergencyDispatch, WithinTheArrivalRadiusOfHomeItLeavesWithoutARoute)
{
    const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
    ASSERT_TRUE(vehicle);
    const Float32 elsewhere[3] = {100.0f, 0.0f, 24.0f};
    vehicle->SetTarget(elsewhere, nullptr);
    EXPECT_EQ(vehicle->GetHome(), station.get()) << "a null start keeps the home";
    // No plan can ask for cell -1, so these values survive only if the finder is not called at
    // all.
    finder.destination = {-1, -1, -1, -1};
    vehicle->Place(40.0f, 24.0f);
    vehicle->KindHook29();
    RunFrames(*vehicle, 40, 100.0f);
    EXPECT_TRUE(vehicle->IsRemoving());
    EXPECT_EQ(finder.destination, (std::array<Sint32, 4>{-1, -1, -1, -1})) << "no plan";
}

TEST_F(EmergencyDispatch, ABlockedRoadPausesAndPlansAgainUpToTheAttemptLimit)
{
    // A limit of n allows n + 1 plans: 0 gives 1 and 2 gives 3. At 255 the count stays at 255, the
    // most a Uint8 holds, and the vehicle must still give up instead of wrapping to 0 and trying
    // for ever. The last two rows give a wait of zero and a negative one.
    const struct
    {
        Uint8 limit;
        Uint8 plans;
        Float32 waitSeconds;
    } cases[] = {{0, 1, 0.5f}, {2, 3, 0.5f}, {255, 255, 0.5f}, {1, 2, 0.0f}, {1, 2, -3.0f}};
    for (const auto& c : cases)
    {
        VYRGetEmergencyTuning().maxRepathAttempts = c.limit;
        VYRGetEmergencyTuning().routeBlockedWaitSeconds = c.waitSeconds;
        // Both recordings start empty for each case, since their sizes and first entries are
        // compared with that case alone.
        blocked.seen.clear();
        blocked.objects.clear();
        const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
        ASSERT_TRUE(vehicle);
        // Planning fails from here on. The vehicle is then put in cell 0, 80 units from the event
        // and so beyond the range of three cells (48 units), which makes the end of its trip a
        // blocked one.
        finder.result = 0;
        vehicle->Place(8.0f, 24.0f);
        vehicle->EndTrip();
        EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateRouteBlocked);
        // The respond state stays at the bottom of the stack while the repath state and its pause
        // lie on top, so the run is suspended and not over.
        ASSERT_EQ(vehicle->StateIds(),
                  (std::vector<Uint32>{kVYREmergencyStateRespond, kVYREmergencyStateRepath,
                                       kVYRStateAttractors}));
        EXPECT_TRUE(vehicle->TestFlag(kVYRAutomatonFlagEmergency)) << "still on the run";
        // No wait at all still ends: a pause without a limit would hold the vehicle for good.
        EXPECT_GT(vehicle->GetCurrentState()->mDuration, 0.0f);
        // The tuning is in seconds and the state's duration in milliseconds: 0.5 becomes 500. For
        // zero and negative waits only a duration above 0 is required.
        if (c.waitSeconds > 0.0f)
            EXPECT_EQ(vehicle->GetCurrentState()->mDuration, 500.0f);
        // Enough time for the longest case: 255 plans with pauses of 500 ms take about 130
        // seconds, and 2000 frames of 300 ms give 600.
        RunFrames(*vehicle, 2000, 300.0f);
        EXPECT_TRUE(vehicle->IsRemoving()) << +c.limit;
        EXPECT_EQ(vehicle->GetRepathAttempts(), c.plans) << +c.limit;
        Deliver();
        // Once on the blocked arrival and once after each failed plan but the last.
        ASSERT_EQ(blocked.seen.size(), c.plans) << +c.limit;
        // The second value counts the failed plans so far, so the message sent on arrival carries
        // 0. With a limit of 2 there are three messages and the last carries 2; the third failure
        // removes the vehicle without another.
        EXPECT_EQ(blocked.seen.front(), (std::array<Uint32, 2>{kTestEmergencyKind, 0}));
        EXPECT_EQ(blocked.objects.front(), vehicle->GetOccupant());
        if (c.plans > 1)
            EXPECT_EQ(blocked.seen.back()[1], c.plans - 1u);
        // The finder succeeds again before the next case dispatches its vehicle.
        finder.result = 1;
        manager->RemoveAutomaton(vehicle.get(), true);
    }
}

TEST_F(EmergencyDispatch, ASuccessfulPlanIsEnRouteAgainWithAnEmptyStack)
{
    VYRGetEmergencyTuning().routeBlockedWaitSeconds = 0.5f;
    const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
    ASSERT_TRUE(vehicle);
    vehicle->Place(8.0f, 24.0f);
    vehicle->EndTrip();
    // A count other than 0, so that the 0 read below proves that a successful plan resets it.
    vehicle->SetRepathAttempts(2);
    // 900 ms in three frames: the pause of 500 ms runs out in the second, which leaves time for
    // the plan.
    RunFrames(*vehicle, 3, 300.0f);
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateEnRoute);
    EXPECT_TRUE(vehicle->StateIds().empty());
    EXPECT_EQ(vehicle->GetRepathAttempts(), 0u);
    EXPECT_EQ(finder.origin, (std::array<Sint32, 4>{0, 1, 0, 1})) << "from where it stands";
    EXPECT_EQ(DispatchEvents(events), (std::vector<Uint32>{3, 1, 3}));
    // The next end of the route is judged again.
    vehicle->Place(8.0f, 24.0f);
    vehicle->EndTrip();
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateRouteBlocked);
}

TEST_F(EmergencyDispatch, DispatchChangesHappenOnceAndNeverWhileThePlayerDrives)
{
    const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
    ASSERT_TRUE(vehicle);
    vehicle->SetCategoryCode(kVYRDispatchStateEnRoute);
    EXPECT_EQ(DispatchEvents(events), std::vector<Uint32>{3}) << "the same state twice";
    // A repeated state must not attach a second pullover controller either.
    EXPECT_EQ(controllers.log.size(), 1u);

    vehicle->KindHook29();
    vehicle->KindHook29();
    EXPECT_EQ(vehicle->StateIds(), std::vector<Uint32>{kVYREmergencyStateReturn})
        << "ending while returning does nothing";

    // The player takes the vehicle: en route without the run, and no dispatch change takes it.
    vehicle->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateEnRoute);
    EXPECT_EQ(DispatchEvents(events), (std::vector<Uint32>{3, 6, 3}));
    EXPECT_FALSE(vehicle->IsPulloverOn());
    // While the controlled state is on the stack, both the direct change and the recall are
    // refused, and the state stays en route.
    vehicle->SetCategoryCode(kVYRDispatchStateDone);
    vehicle->KindHook29();
    EXPECT_EQ(vehicle->GetCategoryCode(), kVYRDispatchStateEnRoute);
    EXPECT_EQ(vehicle->GetCurrentStateId(), kVYRStateControlled);

    // Input 9: pressed does nothing here, released toggles the lights; others reach the base.
    EXPECT_TRUE(vehicle->SetControl(9, true));
    EXPECT_FALSE(vehicle->IsPulloverOn());
    EXPECT_TRUE(vehicle->SetControl(9, false));
    EXPECT_TRUE(vehicle->IsPulloverOn());
    EXPECT_TRUE(vehicle->SetControl(9, false));
    EXPECT_FALSE(vehicle->IsPulloverOn());
    // Emptied so that the one event expected next can only come from input 3.
    events.events.clear();
    EXPECT_TRUE(vehicle->SetControl(3, true));
    EXPECT_EQ(events.Kinds(), std::vector<Uint32>{14});
    vehicle->PopState();
}

TEST_F(EmergencyDispatch, AnEventOnAnElevatedNetworkIsOutOfRangeAndTheRouteGoesOnToARoad)
{
    const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
    ASSERT_TRUE(vehicle);
    // The event's cell carries a highway over the street.
    Piece(5, 1).flags = 1u | 1u << 2;
    vehicle->Place(kEventPoint[0], kEventPoint[2]);
    EXPECT_FALSE(vehicle->IsDestinationInRange()) << "on or under the highway, at distance 0";
    // One cell further, z 40 lies in row 2, off the highway's piece, and the distance of 16 is
    // within range.
    vehicle->Place(kEventPoint[0], kEventPoint[2] + 16.0f);
    EXPECT_TRUE(vehicle->IsDestinationInRange());
    // x 148 lies in cell 9, clear of the highway, so here the distance alone decides: 60 is more
    // than 48.
    vehicle->Place(kEventPoint[0] + 60.0f, kEventPoint[2]);
    EXPECT_FALSE(vehicle->IsDestinationInRange()) << "beyond three cells";

    // A route ending on light rail goes on to the nearest road piece that can be reached.
    const Float32 onRail[3] = {72.0f, 0.0f, 24.0f};
    Piece(4, 1).flags = 1u << 8;
    // The candidates lie three, one and two cells from the route's end at (4, 1). The nearest is
    // not the first, so taking them in list order would fail.
    map.near = {&Piece(7, 1), &Piece(4, 2), &Piece(6, 1)};
    finder.route = {{4, 1, 0}, {4, 2, 0}};
    vehicle->GetCellRoute() = {{2, 1, 0}, {3, 1, 0}, {4, 1, 0}};
    vehicle->SetTarget(onRail, nullptr);
    // The found route is appended whole, 3 + 2 = 5 cells, so cell (4, 1) stands in it twice.
    EXPECT_EQ(vehicle->GetCellRoute().size(), 5u);
    EXPECT_EQ(vehicle->GetCellRoute().back().z, 2u);
    // The extension starts from the last cell of the route, not from the vehicle, which still
    // stands in cell 9.
    EXPECT_EQ(finder.origin, (std::array<Sint32, 4>{4, 1, 4, 1}));
    EXPECT_EQ(finder.destination, (std::array<Sint32, 4>{4, 2, 4, 2})) << "the nearest";
    EXPECT_EQ(finder.flags, 0x3u);
    EXPECT_EQ(finder.travelTypes, 2u);

    // Ending on a road piece, or finding no way to one, leaves the route alone.
    const struct
    {
        // In the first row the finder would succeed, so an unchanged route means that no extension
        // was tried. In the second the piece is no road and the search fails.
        Uint32 flags;
        Uint32 result;
    } cases[] = {{1u, 1}, {1u << 9, 0}};
    for (const auto& c : cases)
    {
        Piece(4, 1).flags = c.flags;
        finder.result = c.result;
        // Given anew for each case, because SetTarget works on the route the vehicle already has.
        vehicle->GetCellRoute() = {{2, 1, 0}, {3, 1, 0}, {4, 1, 0}};
        vehicle->SetTarget(onRail, nullptr);
        EXPECT_EQ(vehicle->GetCellRoute().size(), 3u) << c.flags;
    }
    finder.result = 1;
    map.near.clear();
}

TEST_F(EmergencyDispatch, TheDebugTextNamesTheDispatchStateAndWhileRepathingTheAttempts)
{
    cKWRefPtr<cTestEmergency> vehicle(new cTestEmergency());
    // State 7 has no name, so no bracket may appear. An empty shown text matches anything, and an
    // empty hidden one is skipped below.
    const struct
    {
        Uint32 state;
        bool repathing;
        const char* shown;
        const char* hidden;
    } cases[] = {
        {0, false, " [at station]", "repath"},
        {5, false, " [handling event]", "repath"},
        {1, true, " [route blocked] repath attempts: 4", ""},
        {7, false, "", "["},
    };
    // Set for every row, so that only the repathing flag decides whether the attempts are shown.
    vehicle->SetRepathAttempts(4);
    for (const auto& c : cases)
    {
        vehicle->SetCategoryCode(c.state);
        vehicle->SetFlag(kVYREmergencyFlagRepathing, c.repathing);
        const std::string text = vehicle->GetStateText().c_str();
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        // The search starts at "model:", so text in front of it cannot fail the check.
        if (*c.hidden)
            EXPECT_EQ(text.find(c.hidden, text.find("model:")), std::string::npos) << text;
    }
    EXPECT_TRUE(cVYREmergencyVehicle::GetEmergencyTextBuffer().IsMade());
    vehicle->Shutdown();
}

TEST_F(EmergencyDispatch, RecordReadsBackAndRefusesAnotherVersion)
{
    cScratchSaveFile file;
    const cKWRefPtr<cTestEmergency> vehicle = Dispatch(kEventPoint);
    ASSERT_TRUE(vehicle);
    vehicle->SetRepathAttempts(7);
    const std::vector<Uint8> saved = file.SaveRecord(*vehicle);
    ASSERT_GE(saved.size(), 2u);
    // The record opens with its version in two bytes, the low one first. Raising byte 0 to 3
    // further down therefore makes it version 3.
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);

    cKWRefPtr<cTestEmergency> back(new cTestEmergency());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_EQ(back->GetDestinationPoint()[0], 88.0f);
    EXPECT_EQ(back->GetRepathAttempts(), 7u);
    EXPECT_EQ(back->GetShortCode(), 12u);
    EXPECT_EQ(back->GetCategoryCode(), kVYRDispatchStateEnRoute);
    EXPECT_EQ(back->GetHome(), nullptr) << "the station is not stored: the home is gone";
    EXPECT_FALSE(back->IsPulloverOn());

    // Sent home, the vehicle without a home leaves the city.
    back->SetFlag(kVYRAutomatonFlagSelfControl, true);
    // The recall normally leads to a plan for the way home. With no home to plan for, it has to
    // end in removal, or the loaded vehicle would stay in the city.
    back->KindHook29();
    RunFrames(*back, 40, 100.0f);
    EXPECT_TRUE(back->IsRemoving());

    std::vector<Uint8> later = saved;
    later[0] = 3;
    cKWRefPtr<cTestEmergency> refused(new cTestEmergency());
    EXPECT_FALSE(file.LoadRecord(*refused, &later));
    // The saved short code is 12, so 0 shows that loading stopped at the version.
    EXPECT_EQ(refused->GetShortCode(), 0u) << "nothing further read";
    back->Shutdown();
    refused->Shutdown();
}

TEST(EmergencyTuning, ReadsItsPropertiesOverTheDefaults)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    SetPropertyFloat32(set, 0x89aec88b, 2.5f);
    SetPropertyUint8(set, 0x89aec88d, 255);
    SetPropertyUint32(set, 0x89aec88e, 140);
    sVYREmergencyTuning tuning;
    tuning.Read(set);
    EXPECT_EQ(tuning.routeBlockedWaitSeconds, 2.5f);
    EXPECT_EQ(tuning.maxRepathAttempts, 255u);
    EXPECT_EQ(tuning.speed, 140u);
    // Compared with a freshly made tuning, so the test holds when the default changes.
    EXPECT_EQ(tuning.clearDepth, sVYREmergencyTuning{}.clearDepth) << "missing: the default";
}
