/*
 * Follows balloons through the two queues of an avatar: events fill queue 1, the scheduler fills
 * queue 2, and fronts leave when they are done, stale or cleared. MakePell writes a script with
 * numbered balloons, each with a global of its own as trigger, and brings the avatar home with
 * queueing switched on; Trigger then flips single balloons without reloading them. Queue methods
 * take the queue number, while due days use an index from 0, so balloon 3 has index 2. An avatar
 * must be shut down before another replaces it.
 */
#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellBalloonAdvice.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWMessage.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/city/FakeSimulator.h"

#include <gtest/gtest.h>

#include <bit>

#include <string>
#include <vector>

namespace
{
// Makes these members callable from the tests; the class changes no behaviour of the avatar.
class cQueuePell : public cVYRMyPell
{
public:
    using cVYRMyPell::PendingEvents;
    using cVYRMyPell::RaiseAdviceEvent;
    using cVYRMyPell::SetState;
    using cVYRMyPell::StreetTimer;
};

class MyPellBalloonQueueTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        VYRSetCachedView3DWin(&view);
        MakeSystem();
        SetVYRCity(&city);
    }
    void TearDown() override
    {
        // Some tests drop the avatar themselves, so it may be null here. Otherwise it shuts down
        // while the city and the view are still set.
        if (pell)
            pell->Shutdown();
        pell = nullptr;
        ClearVYRCity(&city);
        VYRSetCachedView3DWin(nullptr);
        cAdvisorFixture::TearDown();
    }
    // An avatar with the balloons, numbered from 1, whose triggers are the globals b1, b2, ...
    // (all true); each entry's extra fields are given. Queueing is on.
    void MakePell(const std::vector<std::string>& extras)
    {
        std::string script = "game = {} advisors = { {id = 0x40, advice_type = 40, name = 'Ann'} }"
                             " advices = {";
        for (size_t i = 0; i < extras.size(); ++i)
        {
            const std::string n = std::to_string(i + 1);
            // For the second balloon this yields guid 2, trigger 'b2' and message 'text@2'. The
            // type 40 matches the advisor's advice_type, which is how the entries reach this
            // avatar. The frequency of 3 is where the due day 3 in the tests comes from.
            script += " {type = 40, guid = " + n + ", class_id = 0x6b70efad, trigger = 'b" + n +
                      "', balloon_message = 'text@" + n + "', frequency = 3" +
                      (extras[i].empty() ? "" : ", " + extras[i]) + "},";
            script += "";
        }
        script += "}";
        for (size_t i = 0; i < extras.size(); ++i)
            script += " b" + std::to_string(i + 1) + " = true";
        ASSERT_TRUE(Run(script));
        pell = new cQueuePell();
        // The argument is the position in the advisors table; the id 0x40 plays no part in this
        // call.
        ASSERT_TRUE(pell->Init(1));
        ASSERT_EQ(pell->GetBalloonCount(), extras.size());
        // The order follows the avatar's needs: the scheduler does nothing for an avatar without a
        // home, and BeginDispatch is what turns queueing on.
        pell->SetState(kMyPellStateAtHome);
        ASSERT_TRUE(pell->BeginDispatch());
    }
    void Trigger(Uint32 n, bool on)
    {
        ASSERT_TRUE(Run("b" + std::to_string(n) + " = " + (on ? "true" : "false")));
    }
    // The balloon's guid, 0 for none.
    static Uint32 Guid(cIKWUnknown* balloon)
    {
        cKWRefPtr<cIVYRMyPellBalloonAdvice> own;
        // Asks for the interface because the argument may be null, as an empty queue returns. The
        // guids start at 1, so 0 cannot be mistaken for a balloon.
        if (!balloon || !balloon->QueryInterface(kVYRMyPellBalloonAdviceIID, own.AsPPVoid()))
            return 0;
        return own->GetAdvice()->GetGUID();
    }
    // Casts without asking, so it may only be given a pointer that came from one of the balloon
    // queues.
    static cIVYRMyPellBalloonAdvice* Own(cIKWUnknown* balloon)
    {
        return static_cast<cIVYRMyPellBalloonAdvice*>(balloon);
    }

    cAdvisorViewStandIn view;
    cPellTestCity city;
    cKWRefPtr<cQueuePell> pell;
};

TEST_F(MyPellBalloonQueueTest, SchedulerLooksAtASeventhOfTheListPlusOne)
{
    // The count is n / 7 + 1 in whole numbers: 6 gives 0 + 1 = 1, 7 gives 1 + 1 = 2 and 14 gives 2
    // + 1 = 3. The pairs 6, 7 and 13, 14 sit on either side of a step.
    const struct
    {
        size_t balloons;
        Uint32 looked;
    } cases[] = {{1, 1}, {6, 1}, {7, 2}, {13, 2}, {14, 3}};
    for (const auto& test : cases)
    {
        MakePell(std::vector<std::string>(test.balloons));
        pell->ScheduleBalloons(false);
        EXPECT_EQ(pell->GetQueueLength(2), test.looked) << test.balloons;
        EXPECT_EQ(pell->GetBalloonCursor(), test.looked);
        pell->ScheduleBalloons(true);
        // The balloons queued by the first call are not queued again, so the total equals the list
        // and not the list plus the first share.
        EXPECT_EQ(pell->GetQueueLength(2), test.balloons) << "all looks at every balloon";
        // The next round builds a new avatar in the same variable, so this one has to be closed
        // first.
        pell->Shutdown();
        pell = nullptr;
    }
}

TEST_F(MyPellBalloonQueueTest, SchedulerSkipsQueuedEventAndLaterBalloons)
{
    MakePell({"", "event = 0x99", "", ""});
    Trigger(3, false);
    pell->ScheduleBalloons(true);
    EXPECT_EQ(pell->GetQueueLength(2), 2u) << "1 and 4: 2 waits for its event, 3 is false";
    // Looking at a false trigger costs the balloon a wait: day 0 plus its frequency of 3 gives day
    // 3. Balloon 1 was queued and keeps day 0.
    EXPECT_EQ(pell->GetBalloonDueDay(2), 3) << "a false trigger waits its frequency";
    EXPECT_EQ(pell->GetBalloonDueDay(0), 0) << "queued from today";

    Trigger(3, true);
    // With four balloons each of these calls looks at 4 / 7 + 1 = 1 of them. Balloon 3 is true by
    // now, but its due day holds it back.
    pell->ScheduleBalloons(false);
    pell->ScheduleBalloons(false);
    pell->ScheduleBalloons(false);
    EXPECT_EQ(pell->GetQueueLength(2), 2u) << "not due before day 3";
    pell->ScheduleBalloons(true);
    EXPECT_EQ(pell->GetQueueLength(2), 3u) << "all ignores the due day";
}

TEST_F(MyPellBalloonQueueTest, APausedCityLooksAtEveryBalloonAfterMoreThanTwoSeconds)
{
    cFakeSimulator simulator;
    city.subsystems.push_back({kVYRSubsystemSimulator, &simulator});
    // The cache must be filled after the simulator is added to the city, or the avatar would not
    // see the paused state that this test sets.
    CacheCitySubsystems();
    MakePell({"", ""});
    const auto tick = [&](bool paused, Float32 seconds)
    {
        simulator.paused = paused;
        // Sets the clock by hand, so the test does not wait for real seconds to pass.
        pell->StreetTimer().SetElapsedTime(seconds);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAnimationTick));
        // Message fields are integers, so the float is passed as its bit pattern. A plain
        // conversion would store the number 16, which reads back as a different float.
        message->SetData(3, std::bit_cast<Uint32>(16.0f));
        pell->DoMessage(message);
        return pell->GetQueueLength(2);
    };
    EXPECT_EQ(tick(false, 5.0f), 0u) << "a running city schedules by the day";
    // Whole seconds are compared: 2.5 counts as 2, which is not more than 2, while 3.0 below
    // passes.
    EXPECT_EQ(tick(true, 2.5f), 0u) << "two whole seconds are not enough";
    pell->SetState(kMyPellStateNone);
    EXPECT_EQ(tick(true, 9.0f), 0u) << "nor an avatar without a home";
    pell->SetState(kMyPellStateAtHome);
    EXPECT_EQ(tick(true, 3.0f), 2u);
    EXPECT_LT(pell->StreetTimer().GetElapsedTimeFloat(), 1.0f) << "the clock starts again";
    // The cache points to the simulator on this function's stack, so it is emptied before that
    // object disappears.
    ClearCitySubsystemCache();
}

TEST_F(MyPellBalloonQueueTest, NothingIsQueuedWhileQueueingIsOff)
{
    MakePell({"", ""});
    // Besides clearing the queues this turns off the queueing that MakePell switched on. The
    // direct Enqueue is refused as well, so the switch is checked there and not only in the
    // scheduler.
    pell->ClearMarkerAndBalloons();
    pell->ScheduleBalloons(true);
    pell->Enqueue(1, 0);
    EXPECT_EQ(pell->GetQueueLength(1) + pell->GetQueueLength(2), 0u);
}

TEST_F(MyPellBalloonQueueTest, EventsQueueTheirBalloonsInQueueOne)
{
    // Balloons 1 and 3 wait for the same event and balloon 2 for another. With 3 made false, the
    // two events queue 1 and 2, which makes the length 2.
    MakePell({"event = 0x71", "event = 0x72", "event = 0x71", ""});
    Trigger(3, false);
    pell->RaiseAdviceEvent(0x71, 0);
    pell->RaiseAdviceEvent(0x72, 0);
    ASSERT_TRUE(pell->ProcessAdviceEvents());
    EXPECT_EQ(pell->GetQueueLength(1), 2u) << "both events reach their balloons; 3 is false";
    EXPECT_EQ(Guid(pell->FrontBalloon1()), 1u);
    EXPECT_TRUE(Own(pell->FrontBalloon1())->TestBalloonFlags(kBalloonQueued));
    // Queueing marks the text dirty, so it is read again when the balloon is shown.
    EXPECT_TRUE(Own(pell->FrontBalloon1())->GetAdvice()->HasFlags(kAdviceFlagTextDirty));
    EXPECT_EQ(pell->GetPendingEventCount(), 0u) << "the advisor's pass removes them";

    pell->RaiseAdviceEvent(0x71, 0);
    ASSERT_TRUE(pell->ProcessAdviceEvents());
    EXPECT_EQ(pell->GetQueueLength(1), 2u) << "a queued balloon is not queued twice";
    // The event path leaves queue 2 alone, and balloon 4, which has no event, is not picked up by
    // it.
    EXPECT_EQ(pell->GetQueueLength(2), 0u);
}

// The advisor system updates the avatar as it updates every advisor: that pass takes the
// pending events to the balloons too, not only to the avatar's plain advice.
TEST_F(MyPellBalloonQueueTest, TheAdvisorsUpdateQueuesTheBalloonsOfThePendingEvents)
{
    MakePell({"event = 0x71", "event = 0x72"});
    pell->RaiseAdviceEvent(0x72, 0);
    // Runs the advisor's general update instead of calling ProcessAdviceEvents, so this fails if
    // the override is not reached from there.
    ASSERT_TRUE(pell->Update());
    EXPECT_EQ(pell->GetQueueLength(1), 1u);
    EXPECT_EQ(Guid(pell->FrontBalloon1()), 2u);
    EXPECT_EQ(pell->GetPendingEventCount(), 0u);
}

TEST_F(MyPellBalloonQueueTest, NextQueuedDropsDoneAndStaleFronts)
{
    MakePell({"", "", "", ""});
    pell->ScheduleBalloons(true);
    ASSERT_EQ(pell->GetQueueLength(2), 4u);
    // Three fronts are made unusable in two ways: balloon 1 is done, and 2 and 3 have a trigger
    // that turned false after they were queued.
    Own(pell->FrontBalloon2())->SetBalloonFlags(kBalloonDone, true);
    Trigger(2, false);
    Trigger(3, false);
    // One call drops 1, 2 and 3 and stops at 4. The balloon it returns stays in the queue, which
    // is why the length is 1 and not 0.
    EXPECT_EQ(Guid(pell->NextQueued2()), 4u);
    EXPECT_EQ(pell->GetQueueLength(2), 1u);
    EXPECT_EQ(pell->GetBalloonDueDay(0), 3) << "a retired balloon is due after its frequency";
    EXPECT_EQ(pell->GetBalloonDueDay(1), 3);
    EXPECT_EQ(pell->NextQueued1(), nullptr);
    EXPECT_EQ(pell->FrontBalloon1(), nullptr);

    // The last balloon is judged again on the next call, so having been returned once does not
    // protect it.
    Trigger(4, false);
    EXPECT_EQ(pell->NextQueued2(), nullptr);
    EXPECT_EQ(pell->GetQueueLength(2), 0u);
}

TEST_F(MyPellBalloonQueueTest, PopFrontRetiresOnlyAFlaggedFront)
{
    MakePell({"", ""});
    EXPECT_FALSE(pell->PopFront(2, 0xffff)) << "empty";
    pell->ScheduleBalloons(true);
    cIVYRMyPellBalloonAdvice* front = Own(pell->FrontBalloon2());
    // The front carries only the queued flag, so a mask of done does not match and nothing is
    // removed.
    EXPECT_FALSE(pell->PopFront(2, kBalloonDone));
    EXPECT_EQ(pell->GetQueueLength(2), 2u);
    front->SetBalloonFlags(kBalloonShowing, true);
    // One shared bit is enough to pop. The balloon loses its queued, showing and done flags with
    // it, so it can be queued again later.
    EXPECT_TRUE(pell->PopFront(2, kBalloonDone | kBalloonShowing));
    EXPECT_FALSE(front->TestBalloonFlags(kBalloonQueued | kBalloonShowing | kBalloonDone));
    EXPECT_EQ(pell->GetQueueLength(2), 1u);
}

TEST_F(MyPellBalloonQueueTest, ClearingStopsAtAFrontWithoutFlags)
{
    MakePell({"", "", ""});
    pell->ScheduleBalloons(true);
    // Leaves the front without any flag. Clearing pops only flagged fronts, so it stops at once
    // and the two flagged balloons behind it stay too.
    Own(pell->FrontBalloon2())->SetBalloonFlags(kBalloonQueued, false);
    pell->ClearMarkerAndBalloons();
    EXPECT_EQ(pell->GetQueueLength(2), 3u) << "the flagless front stops the clearing";

    pell->Shutdown();

    // One more than the limit of a thousand pops, so exactly one balloon is left: 1001 - 1000 = 1.
    // The limit keeps the clearing loop finite.
    MakePell(std::vector<std::string>(1001));
    pell->ScheduleBalloons(true);
    ASSERT_EQ(pell->GetQueueLength(2), 1001u);
    pell->ClearQueues();
    EXPECT_EQ(pell->GetQueueLength(2), 1u) << "at most a thousand pops per queue";
    EXPECT_EQ(pell->GetBalloonDueDay(0), 3);
}

TEST_F(MyPellBalloonQueueTest, EventsCarryTheDistanceFromTheAvatar)
{
    MakePell({""});
    // The avatar stands at the origin until it has a home.
    pell->OnValueEvent1(30, 40);
    // The distance is the straight line cut to a whole number: 3 and 4 give 5, and -1 and -1 give
    // 1.41, which becomes 1.
    pell->OnValueEvent2(3, 4);
    pell->OnValueEvent3(-1, -1);
    pell->OnDisaster(0xca380b06, 0, 0);
    // Disaster events carry a location in place of a distance, so the value stays 0 although this
    // one is one step away.
    pell->OnDisaster(0xc4c90997, 1, 0);
    pell->OnDisaster(0x12345678, 1, 1);
    // A null occupant must be ignored; it has no row in the table below.
    pell->OnNearbyOccupant(nullptr);
    const struct
    {
        Uint32 id;
        Uint32 distance;
        bool located;
    } expected[] = {{0xea5e4e89, 50, false},
                    {0x6a5e598c, 5, false},
                    {0x0a5e8243, 1, false},
                    {0x8ac11a9b, 0, true},
                    {0x2ac14492, 0, true}};
    ASSERT_EQ(pell->PendingEvents().size(), std::size(expected)) << "unknown kinds raise nothing";
    size_t i = 0;
    // Events are kept in the order they were raised, which lets the index walk the table
    // alongside.
    for (const auto& [id, subject] : pell->PendingEvents())
    {
        EXPECT_EQ(id, expected[i].id);
        ASSERT_TRUE(subject);
        EXPECT_EQ(subject->GetValue1(), expected[i].distance) << std::hex << id;
        EXPECT_EQ(subject->HasLocation(), expected[i].located);
        ++i;
    }

    pell->SetState(kMyPellStateNone);
    // Without a home the avatar ignores the event, so the list keeps its five entries.
    pell->OnValueEvent1(1, 1);
    EXPECT_EQ(pell->PendingEvents().size(), std::size(expected)) << "nobody there";
}

TEST_F(MyPellBalloonQueueTest, OwnAdviceSeesItsAvatarAsMypell)
{
    // The trigger holds only while the global mypell is set, so it reveals whether the advice
    // provides its avatar before the condition is evaluated.
    ASSERT_TRUE(Run("game = {} advisors = { {id = 0x40, advice_type = 40, name = 'Ann'} }"
                    " advices = { {type = 40, guid = 1, class_id = 0x6a9335de, message = 'm',"
                    " trigger = 'mypell ~= nil'} }"));
    pell = new cQueuePell();
    ASSERT_TRUE(pell->Init(1));
    ASSERT_TRUE(system->AddAdvisor(pell.get()));
    ASSERT_EQ(pell->GetEntries().size(), 1u);
    cIVYRAdvice* advice = pell->GetEntries()[0].advice.get();
    cKWRefPtr<cIKWSerializableObject> serial;
    ASSERT_TRUE(advice->QueryInterface(kKWSerializableObjectIID, serial.AsPPVoid()));
    EXPECT_EQ(serial->GetClassID(), 0x6a9335deu);
    // Clears any earlier value, so a true result means that EvaluateTrigger set the global itself.
    ASSERT_TRUE(Run("mypell = nil"));
    EXPECT_TRUE(advice->EvaluateTrigger());
    // The avatar still exists, held by the fixture, but the advisor system no longer knows it. The
    // advice therefore finds its avatar through the system and not through a pointer of its own.
    system->RemoveAdvisor(0x40);
    // Cleared once more, since a value left by the first evaluation would make the trigger true
    // without an avatar.
    ASSERT_TRUE(Run("mypell = nil"));
    EXPECT_FALSE(advice->EvaluateTrigger()) << "no avatar behind the advice";
}
} // namespace
