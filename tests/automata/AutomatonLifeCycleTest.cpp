/*
 * Drives an automaton through movement, fading, arrival, states and shutdown, and reads back its
 * position, flags, recorded moves and listener events. Most tests share a fixture with a 256 unit
 * city, an automaton placed at (100, 5, 100) and a recorder listening to it; they call MoveTo,
 * Update or UpdateState directly, so time passes only by the milliseconds they hand in. The last
 * two tests build a framework and a message server of their own, since occupant and sound messages
 * are queued and reach their targets in ProcessQueue.
 */
#include "audio/game/cVYRAudioCOMDirector.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRCity.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/automata/AutomataControllerManagerDefaults.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "util/KWRect.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace
{

class cLifeCycleKind : public cVYRAutomatonBase
{
public:
    // The empty model key leaves Init with no model to make: it returns false yet marks the
    // automaton as initialised, as the Init test expects.
    cLifeCycleKind() : cVYRAutomatonBase(0, {}) {}
    void OnMoved(bool positionChanged, bool directionChanged) override
    {
        moves.emplace_back(positionChanged, directionChanged);
        cVYRAutomatonBase::OnMoved(positionChanged, directionChanged);
    }
    // Writes the position directly: no edge check, no lot check and no OnMoved, so a test starts
    // from an empty list of moves.
    void Place(Float32 x, Float32 y, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = y;
        mPosition[2] = z;
    }
    Float32 X() const { return mPosition[0]; }
    std::vector<std::pair<bool, bool>> moves;
};

// Lots stand on the cells of column 3.
class cLotColumn : public cZoneDeveloperDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    // The city measures 256 units over 16 cells, so a cell is 16 units wide and column 3 spans x
    // from 48 up to 64, whatever the row. The result is the address of an int and stands for a lot
    // by being non-null; nothing may call through it.
    cIVYRLot* GetLot(Sint32 x, Sint32, bool) const override
    {
        return x == 3 ? reinterpret_cast<cIVYRLot*>(const_cast<int*>(&mMarker)) : nullptr;
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }

private:
    int mMarker = 0;
};

class cAttractorFinder : public cAutomataControllerManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYRAutomataController* CreateControllerByName(cIVYROccupant*, const char*,
                                                    const Float32*) override
    {
        return nullptr;
    }
    bool DetachControllerByName(cIVYROccupant*, const char*) override { return false; }
    bool AddAttractor(const char*, cIVYROccupant*, const Float32 (&)[3]) override { return false; }
    void RemoveAttractors(cIVYROccupant*) override {}
    cIVYRAutomataController* FindAttractor(cIVYROccupant*, Float32 (&pull)[3], Float32& distance,
                                           Float32& strength) override
    {
        // Counted before anything else, so a test can tell an unasked finder from one that had
        // nothing to offer. The outputs are filled even when the result is null.
        ++asked;
        pull[0] = 0.5f;
        pull[1] = pull[2] = 0.0f;
        distance = 3.0f;
        strength = 1.0f;
        return attractor;
    }
    cIVYRAutomataController* attractor = nullptr;
    Uint32 asked = 0;
};

// A city of 16 x 16 cells with a zone developer and a controller manager.
class cLifeCycleCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemAutomataControllerManager)
            return const_cast<cAttractorFinder*>(&controllers);
        return which == kVYRSubsystemLotManager ? const_cast<cLotColumn*>(&lots) : nullptr;
    }
    // Both systems are members of the city and live as long as it does, which is why their AddRef
    // and Release need not count.
    cLotColumn lots;
    cAttractorFinder controllers;
};

class cAutomatonLifeCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->SetCitySize(256.0f, 256.0f);
        SetVYRCity(city);
        automaton->AddListener(&events);
        automaton->Place(100.0f, 5.0f, 100.0f);
    }
    void TearDown() override
    {
        automaton->ClearStates();
        ClearVYRCity(city);
    }

    cKWRefPtr<cLifeCycleCity> city{new cLifeCycleCity()};
    cKWRefPtr<cLifeCycleKind> automaton{new cLifeCycleKind()};
    cAutomataEventRecorder events;
};

} // namespace

TEST_F(cAutomatonLifeCycle, MovesInsideTheCityAndIsDismissedAtItsEdge)
{
    // The largest Float32 under 256. The cases pin the range: 0 is inside, -0.01 is out, and 256
    // itself is excluded on both axes.
    const Float32 below = std::nextafter(256.0f, 0.0f);
    const struct
    {
        Float32 x;
        Float32 z;
        bool moves;
    } cases[] = {
        {below, 100.0f, true},   {256.0f, 100.0f, false}, {0.0f, 0.0f, true},
        {-0.01f, 100.0f, false}, {100.0f, 256.0f, false}, {100.0f, below, true},
    };
    for (const auto& c : cases)
    {
        // A new automaton for each case, since a dismissed one stays marked for removal. It starts
        // at 50, so an x still at 50 means that the move was refused.
        cKWRefPtr<cLifeCycleKind> mover(new cLifeCycleKind());
        mover->Place(50.0f, 0.0f, 50.0f);
        const Float32 target[3] = {c.x, 1.0f, c.z};
        mover->MoveTo(target, nullptr);
        EXPECT_EQ(mover->IsRemoving(), !c.moves) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(mover->X(), c.moves ? c.x : 50.0f) << c.x << " " << c.z;
        EXPECT_EQ(mover->moves.size(), c.moves ? 1u : 0u) << "a dismissed move ends at once";
    }
}

TEST_F(cAutomatonLifeCycle, ZeroOrBrokenDirectionsLeaveTheHeading)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // A length of about 1.4e-6 counts as zero, and a broken y is enough to refuse a heading whose
    // x is sound.
    const Float32 bad[][3] = {{0, 0, 0}, {1e-6f, 0, -1e-6f}, {1, nan, 0}, {nan, 0, 1}, {inf, 0, 0}};
    for (const auto& d : bad)
    {
        automaton->SetDirection(d);
        automaton->MoveTo(nullptr, d);
        Float32 heading[3];
        automaton->GetDirection(heading);
        EXPECT_FLOAT_EQ(heading[0], 1.0f);
        EXPECT_FLOAT_EQ(heading[2], 0.0f);
    }
    EXPECT_EQ(automaton->moves.back(), std::make_pair(false, false))
        << "an ignored move still reports itself";
    const Float32 turn[3] = {0.0f, 0.0f, -4.0f};
    // The length of 4 is normalised away, leaving -1. With a null position the move reports false
    // for the position and true for the direction.
    automaton->MoveTo(nullptr, turn);
    Float32 heading[3];
    automaton->GetDirection(heading);
    EXPECT_FLOAT_EQ(heading[2], -1.0f);
    EXPECT_EQ(automaton->moves.back(), std::make_pair(false, true));
}

TEST_F(cAutomatonLifeCycle, AvoidingLotsFadesAfterThePositionIsTaken)
{
    automaton->SetFlag(kVYRAutomatonFlagAvoidLots, true);
    // 40 / 16 = 2.5 is cell 2, free; 50 / 16 = 3.125 is cell 3, where the lots stand. Unlike a
    // step over the city edge, the move is carried out before the automaton starts to go, so x
    // reads 50 and a single event 2 is heard.
    const Float32 free[3] = {40.0f, 0.0f, 40.0f};
    automaton->MoveTo(free, nullptr);
    EXPECT_FALSE(automaton->IsRemoving());
    const Float32 lot[3] = {50.0f, 0.0f, 40.0f};
    automaton->MoveTo(lot, nullptr);
    EXPECT_TRUE(automaton->IsRemoving());
    EXPECT_FLOAT_EQ(automaton->X(), 50.0f);
    EXPECT_EQ(events.Kinds(), std::vector<Uint32>{2});
}

TEST_F(cAutomatonLifeCycle, SelfControlledStepsTowardsItsDestination)
{
    automaton->SetSelfControlled(true);
    automaton->SetFlag(kVYRAutomatonFlagIgnoreRoads, true);
    // No destination: it is where it stands, and has arrived.
    EXPECT_TRUE(automaton->Update(0, 16.0f));
    EXPECT_TRUE(automaton->HasReachedDestination());
    EXPECT_EQ(events.Kinds(), (std::vector<Uint32>{4, 0}));
    Float32 destination[3];
    automaton->GetDestination(destination);
    EXPECT_FLOAT_EQ(destination[0], 100.0f);

    automaton->SetFlag(kVYRAutomatonFlagReachedDest, false);
    const Float32 ahead[3] = {100.0f, 5.0f, 140.0f};
    automaton->SetDestination(ahead);
    // Measured speed is distance over time, and a step of 0 ms would divide zero by zero, giving
    // NaN.
    automaton->Update(0, 0.0f);
    EXPECT_FALSE(std::isnan(automaton->GetMeasuredSpeed())) << "a zero tick skips the step";
    // 36 ms at 1/36 unit per ms is one unit: z goes from 100 to 101, and the measured speed is 1 /
    // 36, about 0.028.
    automaton->Update(0, 36.0f);
    Float32 position[3];
    automaton->GetPosition(position);
    EXPECT_NEAR(position[2], 101.0f, 1e-4f) << "1/36 per millisecond for 36 milliseconds";
    EXPECT_NEAR(automaton->GetMeasuredSpeed(), 1.0f / 36.0f, 1e-6f);

    automaton->SetFlag(kVYRAutomatonFlagEmergency, true);
    EXPECT_FLOAT_EQ(automaton->GetSpeedFactor(), 1.0f);
}

TEST_F(cAutomatonLifeCycle, CollisionFilter)
{
    cKWRefPtr<cLifeCycleKind> other(new cLifeCycleKind());
    // The rows spell out the rule: the other needs 0x8 and must not have 0x1. If self has
    // 0x200000, a hidden other is skipped, unless it has 0x200000 too, as in the last row.
    const struct
    {
        Uint32 selfFlags;
        Uint32 otherFlags;
        bool otherVisible;
        bool collides;
    } cases[] = {
        {0, 0x8, true, true},          {0, 0x0, true, false},
        {0, 0x8 | 0x1, true, false},   {0x200000, 0x8, true, true},
        {0x200000, 0x8, false, false}, {0x200000, 0x8 | 0x200000, false, true},
    };
    for (const auto& c : cases)
    {
        // Clears the 32 flag bits on both, so no row inherits from the one before. Visibility is
        // set after that, so the clearing cannot undo it.
        automaton->SetFlag(~0u, false);
        other->SetFlag(~0u, false);
        automaton->SetFlag(c.selfFlags, true);
        other->SetFlag(c.otherFlags, true);
        other->SetVisible(c.otherVisible);
        EXPECT_EQ(automaton->CanCollideWith(other.get()), c.collides)
            << std::hex << c.selfFlags << " " << c.otherFlags << " " << c.otherVisible;
    }
    // Self gets 0x8, the bit the filter asks of a partner, so the refusal below comes from being
    // the same object and not from a missing flag.
    automaton->SetFlag(0x8, true);
    EXPECT_FALSE(automaton->CanCollideWith(automaton.get()));
    EXPECT_FALSE(automaton->CanCollideWith(nullptr));
}

TEST_F(cAutomatonLifeCycle, FadesAndArrival)
{
    automaton->StartFade(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(automaton->GetFadeLevel(), 0.5f);
    automaton->StartFade(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(automaton->GetFadeLevel(), 1.0f);
    automaton->SetFlag(0x1000000, true);
    automaton->OnArrived();
    EXPECT_TRUE(automaton->TestFlag(kVYRAutomatonFlagStopped));
    EXPECT_FALSE(automaton->IsRemoving()) << "flag 0x1000000 keeps it on arrival";
    automaton->SetFlag(0x1000000, false);
    automaton->OnArrived();
    EXPECT_TRUE(automaton->IsRemoving());
    EXPECT_EQ(events.Kinds(), (std::vector<Uint32>{5, 5, 2}));
}

TEST_F(cAutomatonLifeCycle, WanderingRestsOnlyWithAWalkTime)
{
    const struct
    {
        Float32 walk;
        bool rests;
    } cases[] = {{0.0f, false}, {0.5f, true}};
    for (const auto& c : cases)
    {
        // Seeded anew in each round, so both walk times start from the same random sequence and
        // the outcome depends on the walk time.
        VYRGetAutomataRandom().Seed(3);
        cKWRefPtr<cLifeCycleKind> walker(new cLifeCycleKind());
        walker->Place(128.0f, 0.0f, 128.0f);
        walker->SetFlag(kVYRAutomatonFlagIgnoreRoads | kVYRAutomatonFlagIgnoreAttractors, true);
        cVYRAutomataStateTemplate wander;
        wander.mStateId = kVYRStateWander;
        wander.mWalkTime[0] = wander.mWalkTime[1] = c.walk;
        wander.mSpeedChangeTime = 0.0f;
        walker->PushStateFromTemplate(&wander, nullptr);
        auto* state = static_cast<cVYRAutomatonWanderState*>(walker->GetCurrentState());
        bool rested = false;
        for (int tick = 0; tick < 100; ++tick)
        {
            walker->UpdateState(16.0f);
            // A timer below zero is taken as resting. The value after the first tick is left out,
            // so a timer that merely begins below zero does not count.
            rested = rested || (tick > 0 && state->mWalkTimer < 0.0f);
        }
        EXPECT_EQ(rested, c.rests) << c.walk;
        Float32 heading[3];
        walker->GetDirection(heading);
        EXPECT_FALSE(std::isnan(heading[0]));
        // The walker outlives the template declared after it, and its state points at that
        // template, so the state has to go first.
        walker->ClearStates();
    }
}

TEST_F(cAutomatonLifeCycle, ATemplateThatNeverWaitsToTurnStillEndsItsStep)
{
    cVYRAutomataStateTemplate spinning;
    spinning.mStateId = kVYRStateWander;
    // With no time between turns, a step that used up its time turn by turn would never finish;
    // the test depends on UpdateState returning at all.
    spinning.mTurnInterval[0] = spinning.mTurnInterval[1] = 0.0f;
    automaton->SetFlag(kVYRAutomatonFlagIgnoreRoads, true);
    automaton->PushStateFromTemplate(&spinning, nullptr);
    static_cast<cVYRAutomatonWanderState*>(automaton->GetCurrentState())->mWalkTimer = 1.0f;
    EXPECT_TRUE(automaton->UpdateState(16.0f));
}

TEST_F(cAutomatonLifeCycle, AHopRisesAndLandsOnTheGround)
{
    automaton->PushState(kVYRStateHop, nullptr, -1.0f, false, 0, 0, nullptr);
    Float32 position[3];
    // UpdateState is called directly, so the hop alone moves the automaton. One step of 100 ms
    // lifts it above 5, and 200 further steps, 20 seconds in all, bring it back to the height it
    // left.
    automaton->UpdateState(100.0f);
    automaton->GetPosition(position);
    EXPECT_GT(position[1], 5.0f);
    for (int tick = 0; tick < 200; ++tick)
        automaton->UpdateState(100.0f);
    automaton->GetPosition(position);
    EXPECT_FLOAT_EQ(position[1], 5.0f);
}

TEST_F(cAutomatonLifeCycle, ControlsCountTheirTimeAndShortPresses)
{
    automaton->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    auto* state = static_cast<cVYRAutomatonControlledState*>(automaton->GetCurrentState());
    // Switching on control 2 makes control 4 count time as well, while the untouched control 3
    // stays at -1. After the release, 2 is marked as a short press and 4 is not.
    automaton->SetControl(2, true);
    automaton->UpdateState(100.0f);
    EXPECT_FLOAT_EQ(state->mControls[2].mOnTime, 100.0f);
    EXPECT_FLOAT_EQ(state->mControls[4].mOnTime, 100.0f);
    EXPECT_FLOAT_EQ(state->mControls[3].mOnTime, -1.0f);
    automaton->SetControl(2, false);
    automaton->UpdateState(16.0f);
    EXPECT_TRUE(state->mControls[2].mShortPress) << "switched off after 100 ms";
    EXPECT_FALSE(state->mControls[4].mShortPress);
    // x = 100 lies in cell 6, as 100 / 16 = 6.25; the 116 ms driven do not carry it out of 96 to
    // 112.
    EXPECT_EQ(state->mCell[0], 6u);
}

TEST_F(cAutomatonLifeCycle, AttractorsOfferTheirStates)
{
    cAutomataControllerStandIn attractor;
    cVYRAutomataStateTemplate offer;
    offer.mStateId = 10;
    attractor.offer = &offer;
    city->controllers.attractor = &attractor;
    automaton->PushState(kVYRStateAttractors, nullptr, -1.0f, false, 0, 0, nullptr);
    automaton->UpdateState(16.0f);
    EXPECT_EQ(automaton->GetCurrentStateId(), 10u);
    // The record points at the offered template instead of copying it, so offer has to stay alive
    // until DetachController has removed the state.
    EXPECT_EQ(automaton->GetCurrentState()->mTemplate, &offer);
    automaton->CheckAttractors();
    EXPECT_EQ(automaton->GetStateBelow(automaton->GetCurrentState())->mStateId, kVYRStateAttractors)
        << "the state it runs already is not pushed again";
    automaton->SetFlag(kVYRAutomatonFlagIgnoreAttractors, true);
    // The count shows that the flag is checked before the finder is asked, not merely after its
    // answer.
    const Uint32 asked = city->controllers.asked;
    automaton->CheckAttractors();
    EXPECT_EQ(city->controllers.asked, asked);
    automaton->DetachController(&attractor);
    EXPECT_EQ(automaton->GetCurrentStateId(), kVYRStateAttractors);
    EXPECT_EQ(attractor.refs, 0u);
    // The attractor is local to this test and the fixture's TearDown still runs afterwards, so the
    // city must not keep its address.
    city->controllers.attractor = nullptr;
}

TEST(AutomatonInit, InitAndShutdownAnnounceTheOccupant)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    frameWork.AddSystemService(messages);
    messages->Init();
    {
        // The inner scope ends the automaton and the recorders before the server shuts down and
        // the framework is unset.
        cAutomataEventRecorder heard;
        cKWRefPtr<cLifeCycleKind> automaton(new cLifeCycleKind());
        class cPostedTypes : public cAutomataEventRecorder
        {
        public:
            bool DoMessage(cIKWMessage* message) override
            {
                kinds.push_back(message->GetType());
                return true;
            }
            std::vector<Uint32> kinds;
        } types;
        messages->AddTarget(&types, kVYRMessageCreateOccupant);
        messages->AddTarget(&types, kVYRMessageDestroyOccupant);
        EXPECT_FALSE(automaton->Init()) << "no models were made";
        EXPECT_TRUE(automaton->IsInitialized());
        // Added after Init, so it hears just the push and the shutdown: 12 for entering state 10
        // and 13 for leaving it.
        automaton->AddListener(&heard);
        automaton->PushState(10, nullptr, -1.0f, false, 0, 0, nullptr);
        EXPECT_TRUE(automaton->Shutdown());
        EXPECT_FALSE(automaton->IsInitialized());
        EXPECT_EQ(automaton->GetCurrentStateId(), 0u);
        EXPECT_EQ(heard.refs, 0u) << "listeners are let go";
        EXPECT_EQ(heard.Kinds(), (std::vector<Uint32>{12, 13}))
            << "the state was left on the way out";
        // The messages were only queued so far; this call delivers them. The targets are removed
        // afterwards, before types goes out of scope.
        messages->ProcessQueue(100);
        EXPECT_EQ(types.kinds,
                  (std::vector<Uint32>{kVYRMessageCreateOccupant, kVYRMessageDestroyOccupant}));
        messages->RemoveTarget(&types, kVYRMessageCreateOccupant);
        messages->RemoveTarget(&types, kVYRMessageDestroyOccupant);
    }
    messages->Shutdown();
    frameWork.RemoveSystemService(messages);
    KWSetFrameWork(nullptr);
}

TEST(AutomatonSounds, SoundsArePostedWithTheirHandle)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    frameWork.AddSystemService(messages);
    messages->Init();
    {
        // (type, occupant, sound id, handle) of every sound message.
        class cSoundMessages : public cAutomataEventRecorder
        {
        public:
            bool DoMessage(cIKWMessage* message) override
            {
                seen.emplace_back(message->GetType(), message->GetObject(2), message->GetData(1),
                                  message->GetData(2));
                return true;
            }
            std::vector<std::tuple<Uint32, cIKWUnknown*, Uint32, Uint32>> seen;
        } sounds;
        messages->AddTarget(&sounds, kVYRMessageAutomataPlaySFX);
        messages->AddTarget(&sounds, kVYRMessageAutomataStopSFX);
        cKWRefPtr<cLifeCycleKind> automaton(new cLifeCycleKind());
        // Stopping a sound that never played succeeds without posting a message, while sound id 0
        // is refused.
        EXPECT_TRUE(automaton->StopSound(7));
        EXPECT_FALSE(automaton->PlaySound(0));
        messages->ProcessQueue(100);
        EXPECT_TRUE(sounds.seen.empty()) << "nothing played, nothing to stop";
        EXPECT_TRUE(automaton->PlaySound(7));
        EXPECT_TRUE(automaton->StopSound(7));
        messages->ProcessQueue(100);
        ASSERT_EQ(sounds.seen.size(), 2u);
        cIKWUnknown* occupant = static_cast<cIVYROccupant*>(automaton.get());
        const Uint32 handle = std::get<3>(sounds.seen[0]);
        EXPECT_NE(handle, 0u);
        // The call itself takes a handle, so it may be made once here. Getting the next number
        // shows that PlaySound drew from the same counter and StopSound drew none.
        EXPECT_EQ(NewAudioHandle(), handle + 1) << "the game's shared sound handle counter";
        EXPECT_EQ(sounds.seen[0],
                  std::make_tuple(kVYRMessageAutomataPlaySFX, occupant, 7u, handle));
        EXPECT_EQ(sounds.seen[1],
                  std::make_tuple(kVYRMessageAutomataStopSFX, occupant, 7u, handle));
        messages->RemoveTarget(&sounds, kVYRMessageAutomataPlaySFX);
        messages->RemoveTarget(&sounds, kVYRMessageAutomataStopSFX);
    }
    messages->Shutdown();
    frameWork.RemoveSystemService(messages);
    KWSetFrameWork(nullptr);
}
