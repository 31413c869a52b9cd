/*
 * Checks how cVYRSimulator keeps its event subscriptions and serves them frame by frame. The tests
 * subscribe recording targets, move the hand-set clock and run OnIdle through Frame, then compare
 * what the targets saw with the driver's day number. After Start the day interval is 5000 ms, so
 * Frame(5000) is enough for one day's step, while Frame() adds no time of its own. A subscription
 * stays silent until the city's established state fits its mode flags, hence the calls to
 * SetCityEstablished. Targets local to a test body are cleared from the driver before they go out
 * of scope.
 */
#include "tests/simulation/SimulatorFixture.h"

#include "city/cVYRCity.h"

// Subscriptions, their modes and the cursor that survives changes made inside a delivery.

TEST_F(cSimulatorTest, ModesNamesAndEnablingFollowTheCityState)
{
    Start();
    Subscribe(first, kVYRZurNewDay);
    Subscribe(first, kVYRZurNewMonth);
    Subscribe(first, kVYRZurIdle);
    driver->AddZurEventNotification(&second, kVYRZurNewDay, cPXString("cOther"),
                                    kVYRZurModeNotEstablished | kVYRZurModeEstablished);
    // Target and kind together identify a subscription: this repeat leaves the first record as it
    // was, so the name cIgnored does not reach the list below.
    driver->AddZurEventNotification(&first, kVYRZurNewDay, cPXString("cIgnored"), 1);
    std::vector<cPXString> names;
    driver->GetZurEventNotificationNames(names);
    ASSERT_EQ(names.size(), 2u) << "each name once, the second subscription ignored";
    EXPECT_STREQ(names[0].ToChar(), "cRecordingTarget");

    // The capitals differ from the subscribed spelling: the lookup by name ignores case, as the
    // true answer further down shows.
    const cPXString name("CRECORDINGTARGET");
    EXPECT_FALSE(driver->IsZurEventNotificationEnabled(name)) << "flags 2 wait for the city";
    // A day passes before the city is established: second asked for both modes and hears of it,
    // first asked for the established mode alone.
    Frame(5000);
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(second.Types(), (std::vector<Uint32>{kVYRMessageZurNewDay}));

    driver->SetCityEstablished(true);
    EXPECT_TRUE(driver->IsZurEventNotificationEnabled(name));
    driver->EnableZurEventNotifications(name, false);
    EXPECT_FALSE(driver->IsZurEventNotificationEnabled(name));
    Frame(5000);
    EXPECT_TRUE(first.seen.empty()) << "a disabled record is passed over";
    driver->SetCityEstablished(false);
    driver->SetCityEstablished(true);
    EXPECT_TRUE(driver->IsZurEventNotificationEnabled(name)) << "the mode switch re-enables";

    // The kind count lies one past the last kind, so no record can match and the answer is false.
    EXPECT_FALSE(driver->RemoveZurEventNotification(&first, kVYRZurEventKindCount));
    EXPECT_TRUE(driver->RemoveAllZurEventNotifications(&first));
    EXPECT_FALSE(driver->RemoveAllZurEventNotifications(&first));
    EXPECT_EQ(first.refs, 0u) << "records let their targets go";
}

TEST_F(cSimulatorTest, TheCursorSurvivesRemovalsAndInsertionsInsideADelivery)
{
    Start();
    driver->SetCityEstablished(true);
    // Records go by address: the array's order is the delivery order.
    cRecordingTarget targets[5];
    for (Uint32 i = 0; i < 4; ++i)
        Subscribe(targets[i], kVYRZurNewDay);
    // The first unsubscribes itself and the next one; the third adds one after the cursor.
    targets[0].action = [&]
    {
        driver->RemoveAllZurEventNotifications(&targets[0]);
        driver->RemoveZurEventNotification(&targets[1], kVYRZurNewDay);
    };
    // targets[4] has the highest address, so its record sorts behind the cursor, which stands at
    // targets[2], and the same pass still reaches it.
    targets[2].action = [&] { Subscribe(targets[4], kVYRZurNewDay); };
    Frame(5000);
    EXPECT_EQ(targets[0].seen.size(), 1u);
    EXPECT_TRUE(targets[1].seen.empty());
    EXPECT_EQ(targets[2].seen.size(), 1u);
    EXPECT_EQ(targets[3].seen.size(), 1u);
    EXPECT_EQ(targets[4].seen.size(), 1u) << "a record added after the cursor is served now";
    // The targets end with this body while the driver lives on until TearDown, so its records must
    // let go of them first.
    driver->ClearAllZurEventNotifications();
    for (cRecordingTarget& target : targets)
        target.action = nullptr;
}

TEST_F(cSimulatorTest, IdleSlicesGoInTurnAndNeverExceedAThirdOfTheBudget)
{
    Start();
    driver->SetCityEstablished(true);
    Subscribe(first, kVYRZurIdle);
    Subscribe(second, kVYRZurIdle);
    Subscribe(first, kVYRZurSpecificDay);
    Subscribe(first, kVYRZurSpecificTime);
    driver->Pause();
    first.action = [&] { clock.AdvanceMilliseconds(20); };
    second.action = first.action;
    // A delivery takes 20 ms, more than a whole slice, so one frame may not reach both
    // subscribers; the second frame carries the turn on.
    Frame();
    Frame();
    ASSERT_FALSE(first.seen.empty());
    ASSERT_FALSE(second.seen.empty());
    for (const cRecordingTarget* target : {&first, &second})
        for (const sSeenMessage& seen : target->seen)
        {
            EXPECT_EQ(seen.type, kVYRMessageZurIdle) << "specific days and times never come";
            EXPECT_EQ(seen.data2, 1u) << "paused";
            // A frame lasts 33 ms at 30 frames a second (1000 / 30), which caps a slice at 11 ms.
            EXPECT_LE(seen.data3, 33u / 3);
        }
    driver->HiddenPause();
    first.seen.clear();
    Frame();
    EXPECT_TRUE(first.seen.empty()) << "a hidden pause stops the idle slices too";
}

// Paused, a frame gives every idle subscriber one slice and no more, however little they take
// (the clock of the fixture moves only as it is read), and a frame that was slower to draw than
// the period leaves no time for idle work; running, the same frame keeps the simulation's floor.
TEST_F(cSimulatorTest, APausedFrameTurnsTheIdleSlicesOnceAndTakesNoFloor)
{
    Start();
    driver->SetCityEstablished(true);
    Subscribe(first, kVYRZurIdle);
    Subscribe(second, kVYRZurIdle);
    driver->Pause();
    Frame();
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(second.seen.size(), 1u);
    EXPECT_GT(driver->GetFrameBudget(), 15u) << "what is left of the paused period";
    first.seen.clear();
    second.seen.clear();
    // 40 ms are already gone when this frame starts, more than its 33 ms, so the paused budget
    // falls to 0.
    Frame(40);
    EXPECT_EQ(driver->GetFrameBudget(), 0u);
    EXPECT_TRUE(first.seen.empty()) << "no idle work in a frame past its period";
    EXPECT_TRUE(second.seen.empty());
    driver->Unpause();
    Frame(40);
    EXPECT_EQ(driver->GetFrameBudget(), 15u) << "a running clock keeps its floor";
}

TEST_F(cSimulatorTest, EmergencyTimeHoldsTheClockAndServesItsSubscribersEachPass)
{
    Start();
    driver->SetCityEstablished(true);
    const Uint32 opening = driver->GetDayNumber();
    Subscribe(first, kVYRZurEmergencyTime);
    // Each delivery uses up 100 ms, well over the frame's budget, so a frame holds one pass and
    // two frames give two messages.
    first.action = [&] { clock.AdvanceMilliseconds(100); };
    Frame(5000);
    Frame(5000);
    EXPECT_EQ(driver->GetDayNumber(), opening);
    EXPECT_EQ(first.seen,
              (std::vector<sSeenMessage>(2, {kVYRMessageZurEmergencyTime, opening, 0, 0})));
    driver->RemoveZurEventNotification(&first, kVYRZurEmergencyTime);
    // No time is added: the interval ran out long ago, and the day steps once the subscriber is
    // gone. It is one day and not two, although 10 seconds have passed.
    Frame();
    EXPECT_EQ(driver->GetDayNumber(), opening + 1);
}

TEST_F(cSimulatorTest, TheOpenCityHandsItsStateToTheDriver)
{
    Start();
    Subscribe(first, kVYRZurNewDay);
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetEstablished(true);
    EXPECT_TRUE(driver->IsZurEventNotificationEnabled(cPXString("cRecordingTarget")));
    EXPECT_TRUE(city->IsSimulatorFlagClear());
    city->ToggleSimulatorFlag();
    EXPECT_EQ(driver->GetCityValue(), 1);
    EXPECT_FALSE(city->IsSimulatorFlagClear());
    city->ToggleSimulatorFlag();
    EXPECT_EQ(driver->GetCityValue(), 0);

    // A driver that was shut down is no longer the open city's.
    driver->Shutdown();
    city->ToggleSimulatorFlag();
    EXPECT_EQ(driver->GetCityValue(), 0);
}

TEST_F(cSimulatorTest, AnEventATargetKeepsIsNeverRefilled)
{
    Start();
    driver->SetCityEstablished(true);
    const Uint32 opening = driver->GetDayNumber();
    std::vector<cKWRefPtr<cIKWMessage>> kept;
    // The first keeps every event it gets; the second sees each day's own number.
    class cKeepingTarget : public cRecordingTarget
    {
    public:
        explicit cKeepingTarget(std::vector<cKWRefPtr<cIKWMessage>>& store) : mStore(store) {}
        bool DoMessage(cIKWMessage* message) override
        {
            // The reference keeps the message alive past its delivery, so the driver needs another
            // one for the next day.
            mStore.emplace_back(message);
            return cRecordingTarget::DoMessage(message);
        }
        std::vector<cKWRefPtr<cIKWMessage>>& mStore;
    } keeper(kept);
    Subscribe(keeper, kVYRZurNewDay);
    Subscribe(first, kVYRZurNewDay);
    Frame(5000);
    Frame(5000);
    Frame(5000);
    ASSERT_EQ(kept.size(), 3u);
    // A message used again would show the last number, opening + 3, in all three entries.
    for (Uint32 i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]->GetData1(), opening + 1 + i);
    EXPECT_EQ(first.seen.size(), 3u);
    driver->ClearAllZurEventNotifications();
}

TEST_F(cSimulatorTest, ADisabledZurBeginWaitsForItsModeAndHoldsTheClock)
{
    Start();
    const Uint32 opening = driver->GetDayNumber();
    Subscribe(first, kVYRZurBegin);
    Frame(5000);
    Frame(5000);
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(driver->GetDayNumber(), opening);
    driver->SetCityEstablished(true);
    // The interval has long run out, so ZurBegin goes out and the day steps within this one frame.
    Frame();
    EXPECT_EQ(first.Types(), (std::vector<Uint32>{kVYRMessageZurBegin}));
    EXPECT_EQ(driver->GetDayNumber(), opening + 1);
}
