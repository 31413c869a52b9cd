/*
 * Drives single boats through Update and checks their timers, states, effects, sounds and saved
 * record. Most tests set a boat's speed, partner or state directly, tick it with a chosen number
 * of milliseconds and look at what changed. States are pushed and popped like a stack, and
 * entering or leaving one sets flags, stops the boat or breaks a tow. Effects are watched through
 * a shared log of start and stop entries, so a test that counts them must allow for every boat it
 * made. The speed factor and the framework pointer are global, so the tests that change them put
 * them back.
 */
#include "framework/cKWFrameWork.h"
#include "tests/automata/WatercraftFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/SoundCommandsStandIn.h"

#include <algorithm>
#include <cmath>

namespace
{

void BoatPush(cVYRWatercraft& boat, Uint32 state)
{
    boat.PushState(state, nullptr, -1.0f, false, 0, 0, nullptr);
}

// A dock record at the point, set.
cVYRFerryDock BoatDock(Float32 x, Float32 z, cIVYRLot* lot)
{
    cVYRFerryDock dock;
    dock.position[0] = x;
    dock.position[2] = z;
    dock.heading[2] = 1.0f;
    dock.terminal = lot;
    dock.isSet = 1;
    return dock;
}

} // namespace

using Watercraft = cWaterTest;

TEST_F(Watercraft, PausedGameChangesNothingAndKeepsTheBoat)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    // The partner is there to give the paused boat a rope that is due to start, so an empty log
    // means that the pause held it back.
    cKWRefPtr<cTestBoat> partner = Boat();
    boat->SetTowPartner(partner.get());
    boat->SetStranded(true);
    boat->SetMotionSpeed(0.3f);
    // Not quite zero, yet it must count as paused. The 100 ticks of 1000 ms would otherwise take
    // the stranded boat far past its minute.
    cTestWaterManager::SetSpeedFactor(0.000009f);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(boat->Update(0, 1000.0f));
    EXPECT_EQ(boat->GetIdleTimer(), 0.0f);
    EXPECT_EQ(boat->GetStillTimer(), 0.0f);
    EXPECT_EQ(boat->GetAge(), 0.0f);
    EXPECT_EQ(boat->GetMotionPosition()[2], 512.0f);
    EXPECT_TRUE(effects.log.empty()) << "the rope is not touched";
    EXPECT_EQ(boat->GetCurrentStateId(), 0u);

    // With time running again the same boat picks up where it was: the first 100 ms are counted
    // and the rope starts.
    cTestWaterManager::SetSpeedFactor(1.0f);
    EXPECT_TRUE(boat->Update(0, 100.0f));
    EXPECT_EQ(boat->GetIdleTimer(), 100.0f);
    EXPECT_EQ(effects.log, std::vector<std::string>{"start tugropeconnection"});
}

TEST_F(Watercraft, WakesOutlastTheStopAndAStillBoatIsDismissedUnlessHeld)
{
    const struct
    {
        Uint32 state;
        bool kept;
    } cases[] = {{0, false},
                 {kVYRWatercraftStateIdle, true},
                 {kVYRWatercraftStateDriven, true},
                 {kVYRWatercraftStateQueued, true},
                 {kVYRWatercraftStateStopped, true},
                 {kVYRWatercraftStateTowed, true},
                 // Docking without a dock target ends at once.
                 {kVYRWatercraftStateDockAtTarget, false}};
    // Land all round: a boat without a route to follow lies still.
    for (Sint32 x = 0; x < kWaterCityCells; ++x)
        for (Sint32 z = 0; z < kWaterCityCells; ++z)
            water.land.insert({x, z});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->SetMotionSpeed(0.3f);
        // A tick under way starts the wakes, so the loop below can watch them end after the stop.
        ASSERT_TRUE(boat->Update(0, 100.0f));
        EXPECT_TRUE(boat->AreWakesRunning());
        boat->SetMotionSpeed(0.0f);
        if (c.state != 0)
            BoatPush(*boat, c.state);
        // The last move still counts on the first tick after the stop.
        ASSERT_TRUE(boat->Update(0, 50.0f));
        bool kept = true;
        // Up to 120 ticks of 50 ms make 6000 ms, enough to pass the 5000 ms after which a still
        // boat is dismissed. A boat that is kept must last through all of them.
        for (int tick = 1; tick <= 120 && kept; ++tick)
        {
            kept = boat->Update(0, 50.0f);
            if (kept)
            {
                // The wakes go on for 250 ms of lying still, so a short halt does not switch them
                // off. At exactly 250 they still run.
                EXPECT_EQ(boat->AreWakesRunning(), boat->GetStillTimer() <= 250.0f)
                    << boat->GetStillTimer();
            }
            // The stop itself already counts: without a route the boat does not move at all.
            if (tick == 95)
            {
                EXPECT_TRUE(kept) << "5000 ms still is not yet dismissed";
            }
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(Watercraft, OnlyTheWakesTheModelCarriesRunAndTheyFollowTheHull)
{
    cKWRefPtr<cTestBoat> boat =
        BoatWithEffects({{"fx_wake", "SMLWake"}, {"fx_wash", "SMLWash"}, {"fx_smoke", "smoke"}});
    cWaterEffect* wake = effects.Find("SMLWake");
    cWaterEffect* wash = effects.Find("SMLWash");
    ASSERT_TRUE(wake && wash);
    // Clears what creating the boat logged, so the count of smoke starts covers the update alone.
    // The model does carry the smoke, but moving must not start it.
    effects.log.clear();
    boat->SetMotionSpeed(0.3f);
    ASSERT_TRUE(boat->Update(0, 100.0f));
    EXPECT_TRUE(wake->running);
    EXPECT_TRUE(wash->running);
    EXPECT_EQ(effects.Find("MEDWake"), nullptr) << "a wake the model lacks is not made";
    EXPECT_EQ(std::count(effects.log.begin(), effects.log.end(), "start smoke"), 0);

    // A moved boat takes its running wakes along.
    const Float32 to[3] = {540.0f, terrain.seaLevel, 530.0f};
    const Float32 heading[3] = {1.0f, 0.0f, 0.0f};
    // Moves the hull without an update, so the running wake has to follow from this call itself.
    boat->SetPositionAndHeading(to, heading);
    cVYRModelTransform hull;
    boat->GetMainModel()->GetDrawable()->GetTransform(hull);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(wake->last.translation[i], hull.translation[i]) << i;
    // The loop above would also pass if neither hull nor wake had moved; the fixed 540 rules that
    // out.
    EXPECT_FLOAT_EQ(wake->last.translation[0], 540.0f);

    boat->SetMotionSpeed(0.0f);
    // Eight ticks are 400 ms. Even if the first one still counts as moving, 350 ms remain, which
    // is past the 250 ms limit.
    for (int tick = 0; tick < 8; ++tick)
        ASSERT_TRUE(boat->Update(0, 50.0f));
    EXPECT_GT(boat->GetStillTimer(), 250.0f);
    EXPECT_FALSE(wake->running);
    EXPECT_FALSE(wash->running);
    boat->Shutdown();
}

TEST_F(Watercraft, TurningOnTheSpotCountsAsMoving)
{
    // The boat does not travel; just the sideways part of its previous heading differs. A swing of
    // 0.01 still counts as a turn and 0.005 does not.
    const struct
    {
        Float32 swing;
        bool moving;
    } cases[] = {{0.02f, true}, {0.01f, true}, {0.005f, false}, {0.0f, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->SetStillTimer(100.0f);
        boat->SetPreviousHeading(c.swing, 0.0f, 1.0f);
        ASSERT_TRUE(boat->Update(0, 40.0f));
        // A moving boat's timer goes back to 0, while a still one adds the tick to what it had:
        // 100 + 40 = 140.
        EXPECT_EQ(boat->GetStillTimer(), c.moving ? 0.0f : 140.0f) << c.swing;
    }
}

TEST_F(Watercraft, StrandedBoatIsRemovedAfterAMinuteAndTwiceAsFastWhenIdle)
{
    // The limit must be passed, not just reached. A stopped boat stands at 60000 ms after tick 60
    // and goes at 61. An idle one counts 2000 ms a tick, reaches 60000 at tick 30 and goes at 31.
    const struct
    {
        Uint32 state;
        int lastTickKept;
    } cases[] = {{kVYRWatercraftStateStopped, 60}, {kVYRWatercraftStateIdle, 30}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestBoat> boat = Boat();
        BoatPush(*boat, c.state);
        boat->SetStranded(true);
        int removedAt = 0;
        for (int tick = 1; tick <= 70 && removedAt == 0; ++tick)
        {
            boat->Update(0, 1000.0f);
            if (boat->FindState(kVYRWatercraftStateRemove))
                removedAt = tick;
        }
        EXPECT_EQ(removedAt, c.lastTickKept + 1) << c.state;
        EXPECT_TRUE(boat->IsRemoving());
    }
}

TEST_F(Watercraft, FerryLeavingItsBerthHeadsForTheOtherTerminal)
{
    cIVYRLot* here = lots.Add(10, 10);
    cIVYRLot* there = lots.Add(40, 40);
    cKWRefPtr<cTestBoat> boat = Boat();
    const cVYRFerryDock a = BoatDock(100.0f, 100.0f, here);
    const cVYRFerryDock b = BoatDock(600.0f, 600.0f, there);
    boat->SetRouteEnds(a, b, true);
    // Starting reserved makes the origin the current dock, so the other terminal is the first
    // target.
    EXPECT_EQ(boat->GetCurrentDock().terminal.get(), here);
    EXPECT_EQ(boat->GetCurrentDock().reserved, 1);
    EXPECT_EQ(boat->GetCurrentDock().cursor, 2u);
    EXPECT_TRUE(boat->IsReservedAtTerminal());
    for (cIVYRLot* next : {there, here, there})
    {
        BoatPush(*boat, kVYRWatercraftStateDocking);
        EXPECT_TRUE(boat->IsDocked());
        // Leaving the docking state is what swaps the two docks. Three rounds show that the ferry
        // goes back and forth and does not stop after one crossing.
        boat->PopState();
        EXPECT_FALSE(boat->IsDocked());
        EXPECT_EQ(boat->GetCurrentDock().terminal.get(), next);
        EXPECT_EQ(boat->GetTargetTerminal().terminal.get(), next == here ? there : here);
    }
    EXPECT_FALSE(boat->IsRemoving());

    cKWRefPtr<cTestBoat> oneWay = Boat();
    // Left unset on purpose: with no second dock to swap to, the same pop sends the boat away.
    cVYRFerryDock unset;
    oneWay->SetRouteEnds(a, unset, true);
    BoatPush(*oneWay, kVYRWatercraftStateDocking);
    oneWay->PopState();
    EXPECT_TRUE(oneWay->IsRemoving()) << "with one dock record the boat leaves the city";
    EXPECT_EQ(oneWay->GetFadeLevel(), 0.0f) << "at once";
}

TEST_F(Watercraft, VisitorsTimeLimitLapsesInViewAndRemovesOutOfIt)
{
    // A visitor past its time stays if it is in view and not stopped. Out of view, stopped, or
    // with no manager to ask, it is removed.
    const struct
    {
        bool manager;
        bool inView;
        bool stopped;
        bool kept;
    } cases[] = {{true, true, false, true},
                 {true, false, false, false},
                 {true, true, true, false},
                 {false, true, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.manager << c.inView << c.stopped);
        if (c.manager)
            Manager().inView = c.inView;
        else
            city->subsystems.erase(kVYRSubsystemWatercraftManager);
        cKWRefPtr<cTestBoat> boat = Boat();
        boat->SetFlag(kVYRWatercraftFlagVisiting, true);
        boat->SetTimeLimit(45000.0f);
        // One millisecond past the limit, so the next update has to decide.
        boat->SetAge(45001.0f);
        if (c.stopped)
            BoatPush(*boat, kVYRWatercraftStateStopped);
        boat->Update(0, 10.0f);
        // A boat that stays gives up its limit and its visiting flag, so it is not judged again on
        // the next tick. A removed one keeps both.
        EXPECT_EQ(boat->GetTimeLimit(), c.kept ? 0.0f : 45000.0f);
        EXPECT_EQ(boat->TestFlag(kVYRWatercraftFlagVisiting), !c.kept);
        EXPECT_EQ(boat->FindState(kVYRWatercraftStateRemove) != nullptr, !c.kept);
        // Puts the manager back after the case that took it out, since the fixture is used again
        // after it.
        if (c.manager)
            city->subsystems[kVYRSubsystemWatercraftManager] = manager.get();
    }
}

TEST_F(Watercraft, TugStopsItsRopeOnceThePartnerIsGone)
{
    // Set before the boats are made, because effects are created with the boat. A name that cannot
    // be found leaves an empty slot that must not upset the other effects.
    effects.unknown = {"waterski"};
    cKWRefPtr<cTestBoat> tug = Boat();
    cKWRefPtr<cTestBoat> towed = Boat();
    EXPECT_EQ(tug->GetEffect(cVYRWatercraft::kEffectSkier), nullptr) << "an unknown name";
    ASSERT_NE(tug->GetEffect(cVYRWatercraft::kEffectRope), nullptr);
    tug->SetTowPartner(towed.get());
    // Updating twice with a partner and twice without shows that the rope starts and stops on the
    // change, not once a tick.
    tug->Update(0, 10.0f);
    tug->Update(0, 10.0f);
    tug->SetTowPartner(nullptr);
    tug->Update(0, 10.0f);
    tug->Update(0, 10.0f);
    std::vector<std::string> rope;
    for (const std::string& entry : effects.log)
        if (entry.find("tugropeconnection") != std::string::npos)
            rope.push_back(entry);
    EXPECT_EQ(rope,
              (std::vector<std::string>{"start tugropeconnection", "stop tugropeconnection"}));
}

TEST_F(Watercraft, StatesSetTheirFlagsAndCrashTimeRunsDouble)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    boat->SetMotionSpeed(0.2f);
    boat->SetTurn(1.0f);
    BoatPush(*boat, kVYRWatercraftStateQueued);
    EXPECT_TRUE(boat->IsQueued());
    EXPECT_EQ(boat->GetMotionSpeed(), 0.0f);
    EXPECT_EQ(boat->GetTurn(), 0.0f);
    EXPECT_TRUE(boat->TestFlag(kVYRWatercraftFlagHeld));
    // The queued flag must not outlast the state, or the boat would go on counting as waiting.
    boat->PopState();
    EXPECT_FALSE(boat->IsQueued());

    cKWRefPtr<cTestBoat> tug = Boat();
    tug->SetTowPartner(boat.get());
    boat->SetTowedBy(tug.get());
    BoatPush(*boat, kVYRWatercraftStateTowed);
    EXPECT_TRUE(boat->IsBeingTowed());
    // The link was set at both ends, and ending the towed state has to clear both, or the tug
    // would keep a partner that is no longer in tow.
    boat->PopState();
    EXPECT_EQ(tug->GetTowPartner(), nullptr);
    EXPECT_EQ(boat->GetTowedBy(), nullptr);

    for (const Uint32 crash : {kVYRWatercraftStateRunAground, kVYRWatercraftStateSinking})
    {
        cKWRefPtr<cTestBoat> wreck = Boat();
        wreck->SetExplodes(true);
        BoatPush(*wreck, crash);
        EXPECT_TRUE(wreck->TestFlag(kVYRWatercraftFlagHeld | kVYRWatercraftFlagFinishing));
        // A tick of 100 ms adds 200 to the crash time of a grounded boat and of a sinking one.
        wreck->Update(0, 100.0f);
        EXPECT_EQ(wreck->GetCrashTime(), 200.0f) << crash;
    }
    const auto started = [this](const char* name)
    { return std::count(effects.log.begin(), effects.log.end(), std::string("start ") + name); };
    EXPECT_EQ(started("boat_grounding"), 1);
    // Both wrecks are set to explode, yet there is one cloud in the log, so the setting takes
    // effect in just one of the two crash states.
    EXPECT_EQ(started("SMLmushroomcloud"), 1);
    EXPECT_EQ(started("boat_splash"), 1);

    for (const bool leave : {true, false})
    {
        cKWRefPtr<cTestBoat> going = Boat();
        BoatPush(*going, leave ? kVYRWatercraftStateLeave : kVYRWatercraftStateRemove);
        EXPECT_TRUE(going->IsRemoving());
        // Leaving drops the fade level to 0 immediately, whereas plain removal still has some
        // left.
        EXPECT_EQ(going->GetFadeLevel() == 0.0f, leave) << "leaving goes at once";
        EXPECT_TRUE(going->Update(0, 10.0f));
    }
}

TEST_F(Watercraft, InitOnceAndTheDebugText)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    boat->SetMotionSpeed(0.1f);
    // The boat was already set up when it was made. Another round of creation would raise the
    // number of effects above kEffectCount.
    boat->Init();
    EXPECT_EQ(boat->GetMotionSpeed(), 0.1f) << "a second Init changes nothing";
    EXPECT_EQ(effects.made.size(), cVYRWatercraft::kEffectCount);
    EXPECT_EQ(boat->GetOccupantType(), kVYROccupantTypeWatercraft);
    boat->SetMotionSpeed(0.0f);
    // Position 512 lies in cell 512 / 16 = 32 on both axes.
    EXPECT_STREQ(boat->GetDebugText().c_str(),
                 "Tow: 0, (FT,MT): (0,0), (Q,D): (0,0), Turn: 0.00, Speed: 0.00, "
                 "Cell( 32, 32), Pos(512.00,250.00,512.00), Ornt<0.00,0.00,1.00>");
    cKWRefPtr<cVYRBuildingOccupant> berth = Building(20, 20, {0xac183320});
    Manager().OnOccupantInserted(berth.get());
    cKWRefPtr<cTestBoat> tug = Boat();
    tug->SetTowPartner(boat.get());
    // Compares the first 27 characters, up to the tow and berth figures, so the rest of the text
    // does not matter here. Against the text above, the partner turns Tow to 1 and the new berth
    // turns the second figure to 1.
    EXPECT_EQ(std::string(tug->GetDebugText().c_str()).substr(0, 27),
              "Tow: 1, (FT,MT): (0,1), (Q,");
}

TEST_F(Watercraft, RecordOfAnotherVersionIsRefusedUnread)
{
    cScratchSaveFile file;
    cKWRefPtr<cTestBoat> boat = Boat();
    BoatPush(*boat, kVYRWatercraftStateStopped);
    std::vector<Uint8> saved;
    cKWRefPtr<cTestBoat> back = file.RoundTrip(*boat, &saved);
    ASSERT_TRUE(back);
    ASSERT_GE(saved.size(), 2u);
    // The version is 2 and may be stored in either byte order; low is the index of the byte that
    // holds it.
    const size_t low = saved[0] == 2 ? 0 : 1;
    EXPECT_EQ(saved[low], 2);
    EXPECT_EQ(saved[1 - low], 0);
    EXPECT_EQ(back->GetCurrentStateId(), kVYRWatercraftStateStopped);
    // An older version is refused just like a newer one. The state stays 0 although the bytes
    // behind the version are a valid record of a stopped boat.
    for (const Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = saved;
        other[low] = version;
        cKWRefPtr<cTestBoat> refused(new cTestBoat());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << int(version);
        EXPECT_EQ(refused->GetCurrentStateId(), 0u) << "nothing after the version is read";
    }
    // Only the version there: the read stops before the base record.
    const std::vector<Uint8> cut(saved.begin(), saved.begin() + 2);
    cKWRefPtr<cTestBoat> empty(new cTestBoat());
    EXPECT_FALSE(file.LoadRecord(*empty, &cut));
    back->Shutdown();
    boat->Shutdown();
}

TEST_F(Watercraft, BerthBoatTakesItsPlannedRouteToTheDockTarget)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    cKWRefPtr<cVYRBuildingOccupant> berth = Building(20, 20, {0x4c18336d});
    const cVYRTrafficPathRecord route = Path({{24, 20}, {23, 20}, {22, 20}, {21, 20}});
    boat->SetDestination(route, berth.get());
    // The boat keeps the building as its target, and the path as a copy that the caller may then
    // change or drop.
    EXPECT_EQ(boat->GetDockTarget(), berth.get());
    EXPECT_EQ(boat->GetDockTargetRoute(), route) << "a copy of the path";
    EXPECT_TRUE(boat->FollowsPlannedRoute());
    // An empty path with no building clears the earlier destination.
    boat->SetDestination(cVYRTrafficPathRecord{}, nullptr);
    EXPECT_EQ(boat->GetDockTarget(), nullptr);
    EXPECT_TRUE(boat->GetDockTargetRoute().empty());
}

TEST_F(Watercraft, TheMotionSoundStartsOnlyOnceTheBoatMoves)
{
    cKWFrameWork frameWork;
    // The boat reaches the sound service through this global pointer, so both are in place before
    // the boat exists. The pointer is cleared at the end because the framework is a local object.
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    cKWRefPtr<cTestBoat> boat(new cTestBoat());
    // The property is set before Init, which is why the boat is built by hand here and not with
    // Boat().
    SetPropertyUint32Array(boat->GetPropertyHolder(), 0x6c044bb5, {0x5a11});
    boat->Init();
    boat->Place(512.0f, terrain.seaLevel, 512.0f);
    ASSERT_TRUE(boat->Update(0, 150.0f));
    EXPECT_TRUE(sounds->commands.empty()) << "a boat at rest is silent";
    boat->SetMotionSpeed(2.0f);
    boat->Update(0, 150.0f);
    ASSERT_FALSE(sounds->commands.empty());
    EXPECT_EQ(sounds->commands[0][0], 0xea451903u);
    // The second word is the value from the boat's property, which ties the command to this boat's
    // own sound.
    EXPECT_EQ(sounds->commands[0][1], 0x5a11u);
    // Shut down while the sound service is still registered, so that anything the boat sends on
    // its way out has somewhere to go.
    boat->Shutdown();
    frameWork.RemoveSystemService(sounds);
    KWSetFrameWork(nullptr);
}
