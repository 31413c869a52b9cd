#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/cVYRAdvisor.h"
#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/city/FakeSimulator.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "util/PXClock.h"
#include "util/cPXDate.h"

#include <algorithm>
#include <set>

namespace
{

// Of the five entries two become advisors, 5 and 3. The entry with id 0, the one with class
// 0x12345678 and the bare number 17 make none. 5 stands before 3 so that script order and id order
// can be told apart.
const char* const kTwoAdvisors =
    "game = {} advisors = { {class_id = 0x7e5a0001, id = 5}, {class_id = 0x7e5a0001, id = 3},"
    " {class_id = 0x7e5a0001, id = 0}, {class_id = 0x12345678, id = 8}, 17 }";


// A clock the test moves by hand.
class cHandClock final : public cIPXClockSource
{
public:
    Uint64 GetMonotonicNanoseconds() override { return now; }
    Sint64 GetCalendarSeconds() override { return 0; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
    // Starts at one second. Tests add nanoseconds, so 400000000 moves the clock 0.4 seconds.
    Uint64 now = 1000000000;
};

// Keeps the messages of the types it listens to.
class cAdvisorListener final : public cIKWMessageTarget
{
public:
    // The listener is a plain member of the fixture, not a counted heap object, so the counts are
    // constant and Release deletes nothing.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Both vectors grow together: data[i] is slot 1 of the message whose type is seen[i].
        // Clear them together as well.
        seen.push_back(message->GetType());
        data.push_back(message->GetData(1));
        return true;
    }
    std::vector<Uint32> seen;
    std::vector<Uint32> data;
};

// Stands in for the cheat manager and keeps the set of registered codes, so a test can ask which
// ones the system holds at a given moment.
class cRecordingCheats final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 id, const cIKWString&) override
    {
        // The second half of insert's result is false for a code already in the set, so
        // registering a code twice is reported as a failure.
        return codes.insert(id).second;
    }
    bool UnregisterCheatCode(Uint32 id) override { return codes.erase(id) > 0; }
    // Targets are accepted but not remembered, so no cheat message travels through this object.
    // Cheat() hands messages straight to the system instead.
    bool AddNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32) override { return true; }
    std::set<Uint32> codes;
};

class AdvisorSystem : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        // Has to come before a test calls MakeSystem, because the system registers its cheat codes
        // while it starts.
        VYRSetCachedCheatCodeManager(&cheats);
        for (Uint32 type : {kVYRMessageAdvisors_AdvisorAdded, kVYRMessageAdvisors_AdvisorRemoved,
                            kVYRMessageAdvisors_AdvisorRemovedAll,
                            kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID,
                            kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger,
                            kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh})
            messages->AddTarget(&listener, type);
    }
    void TearDown() override
    {
        // The simulator and the clock are locals of the tests and are already destroyed here, so
        // both global pointers are cleared before the base tears anything down.
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
        PXSetClockSource(nullptr);
        cAdvisorFixture::TearDown();
        // Cleared last: cheats is a member and still alive, so the manager stays reachable during
        // the base's tear-down.
        VYRSetCachedCheatCodeManager(nullptr);
    }
    // Hands over the lines and leaves the log empty, so each expectation covers just what happened
    // since the previous call.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
    // One processing run of the message server.
    void Run1() { messages->ProcessQueue(messages->GetQueueLength()); }
    // Delivers a cheat as the manager would: code in slot 1, pointer to the typed text in slot 2.
    // The text is a local, so the message goes directly through DoMessage. Posted, it would be
    // read after the string had died.
    void Cheat(Uint32 code, const char* text)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
        cPXString typed(text);
        message->SetData(1, code);
        message->SetDataPointer(2, &typed);
        system->DoMessage(message.get());
    }

    cRecordingCheats cheats;
    cAdvisorListener listener;
};

TEST_F(AdvisorSystem, InitMakesTheScriptsAdvisorsAndRefreshesThem)
{
    ASSERT_TRUE(Run(kTwoAdvisors));
    MakeSystem();
    // The last number of a line is the entry's position in the script table: id 5 is entry 1 and
    // id 3 is entry 2. Initialisation follows the script's order, unlike the map, which is sorted
    // by id.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"init 5 1", "init 3 2", "init 5 1", "init 3 2"}))
        << "a new city's advisors are initialised twice";
    ASSERT_EQ(system->GetAdvisors().size(), 2u);
    EXPECT_EQ(system->GetAdvisors().begin()->first, 3) << "ordered by id";
    // Additions are posted, so the listener has them only after this run.
    Run1();
    EXPECT_EQ(
        std::count(listener.seen.begin(), listener.seen.end(), kVYRMessageAdvisors_AdvisorAdded),
        2);
    EXPECT_TRUE(cheats.codes.count(cVYRAdvisorSystem::kAltHeadsCheat));
    EXPECT_FALSE(cheats.codes.count(cVYRAdvisorSystem::kDebugConsoleCheat)) << "not in debug mode";

    system->Init();
    EXPECT_TRUE(TakeLog().empty()) << "a second Init only remakes the panel";
    system->Shutdown();
    // Shutdown walks the map, so 3 goes before 5 although 5 was made first.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"shutdown 3", "shutdown 5"}));
    EXPECT_TRUE(system->GetAdvisors().empty());
    EXPECT_TRUE(cheats.codes.empty());
}

TEST_F(AdvisorSystem, AnAdvisorWhoseInitFailsIsRemovedAtOnce)
{
    // Id 99 is the one whose Init fails here. The entry is otherwise like the working ones.
    ASSERT_TRUE(Run("advisors = { {class_id = 0x7e5a0001, id = 99} }"));
    MakeSystem();
    EXPECT_EQ(system->GetAdvisor(99), nullptr);
    // Made once by the creation and once more by the refresh that follows it.
    EXPECT_EQ(listener.seen, (std::vector<Uint32>(2, kVYRMessageAdvisors_AdvisorRemoved)))
        << "the removal is sent though no addition was posted";
    Run1();
    EXPECT_EQ(listener.seen.size(), 2u);
    EXPECT_FALSE(system->RemoveAdvisor(99));
    EXPECT_EQ(listener.seen.size(), 2u) << "an unknown id sends nothing";
}

TEST_F(AdvisorSystem, ASecondEntryWithTheSameIdRetiresTheFirst)
{
    ASSERT_TRUE(
        Run("advisors = { {class_id = 0x7e5a0001, id = 5}, {class_id = 0x7e5a0001, id = 5} }"));
    MakeSystem();
    // The first three lines are the creation: the second entry shuts down the first holder of id 5
    // and then initialises its own advisor. The last two are the refresh, which goes through both
    // entries again without another shutdown.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"init 5 1", "shutdown 5", "init 5 2", "init 5 1",
                                                   "init 5 2"}));
    EXPECT_EQ(system->GetAdvisors().size(), 1u);
    // A fresh object with the same id, writing to the same log. AddAdvisor takes it without
    // initialising it, so the log below has no init line.
    cKWRefPtr<cTestAdvisorObject> other(new cTestAdvisorObject(&log));
    other->id = 5;
    // Registers the old advisor. Its replacement does not inherit the registration, so the event
    // fired below leaves no line from either of them.
    system->RegisterEventAdvisor(0x77, system->GetAdvisor(5));
    system->AddAdvisor(other.get());
    system->FireAdviceEvent(0x77, nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"shutdown 5"}))
        << "the replaced advisor is shut down and hears no more events";
}

TEST_F(AdvisorSystem, EventsReachTheRegisteredAdvisorsOnce)
{
    ASSERT_TRUE(Run(kTwoAdvisors));
    MakeSystem();
    TakeLog();
    cIVYRAdvisor* five = system->GetAdvisor(5);
    EXPECT_TRUE(system->RegisterEventAdvisor(0x77, five));
    // Registering a second time also answers true but adds nothing: one firing gives one line. The
    // log prints the event in decimal, so 0x77 appears as 119.
    EXPECT_TRUE(system->RegisterEventAdvisor(0x77, five));
    EXPECT_TRUE(system->FireAdviceEvent(0x77, nullptr));
    EXPECT_TRUE(system->FireAdviceEvent(0x78, nullptr)) << "nobody registered";
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"event 5 119"}));
    EXPECT_FALSE(system->UnregisterEventAdvisor(0x78, five));
    // Removing an advisor also takes it off the events it was registered for, so the explicit call
    // below finds nothing left to undo.
    system->RemoveAdvisor(5);
    EXPECT_FALSE(system->UnregisterEventAdvisor(0x77, five)) << "removal unregistered it";
}

TEST_F(AdvisorSystem, TheContextStackHoldsItsAdvice)
{
    MakeSystem();
    // An empty stack answers null to both calls rather than failing.
    EXPECT_EQ(system->PopContextAdvice(), nullptr);
    EXPECT_EQ(system->GetContextAdvice(), nullptr);
    cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
    system->PushContextAdvice(advice.get());
    // Null is an entry of its own: it hides the advice beneath until it is popped. The first pop
    // below takes off the null and the second the advice.
    system->PushContextAdvice(nullptr);
    EXPECT_EQ(system->GetContextAdvice(), nullptr);
    system->PopContextAdvice();
    EXPECT_EQ(system->GetContextAdvice(), advice.get());
    EXPECT_EQ(system->PopContextAdvice(), advice.get());
}

TEST_F(AdvisorSystem, PopupPrioritiesComeFromTheTuningRounded)
{
    // 50.6 rounds to 51. Lua keys are case sensitive, so Medium is not found and the middle level
    // stays at 100 instead of 3.
    ASSERT_TRUE(Run("tuning_constants = {ADVICE_POPUP_PRIORITIES_BY_SKILL_LEVEL ="
                    " {low = 50.6, high = 7, Medium = 3}}"));
    MakeSystem();
    const Uint32 want[3] = {51, 100, 7};
    EXPECT_TRUE(std::equal(want, want + 3, system->GetPopupPriorities()));
    EXPECT_EQ(system->GetPopupPriority(), 51u) << "no city reads low";
    EXPECT_EQ(system->GetLuaTag(2), 0);
    EXPECT_GT(system->GetLuaTag(1), 0);
}

TEST_F(AdvisorSystem, NumbersAndSubjectsReachTheGameTable)
{
    ASSERT_TRUE(Run("game = {}"));
    MakeSystem();
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    // The number goes to game.l_x and the subject to the same name with _subject appended.
    system->SetGameNumberWithSubject("l_x", 2.5, subject.get());
    system->SetGameNumberWithSubject("l_y", 1.0, subject.get());
    system->SetGameNumberWithSubject("l_z", 4.0, nullptr);
    EXPECT_EQ(lua.Eval("game.l_x"), "2.5");
    EXPECT_EQ(lua.Eval("type(game.l_x_subject)"), "userdata");
    EXPECT_EQ(lua.Eval("type(game.l_z_subject)"), "userdata") << "a null subject still shows";
    // Release returns the count that remains, so an AddRef and Release pair reads it without
    // changing it. One local reference and the copies under l_x and l_y make 3. The null subject
    // under l_z adds none.
    subject->AddRef();
    EXPECT_EQ(subject->Release(), 3u) << "each published copy holds one reference";
    ASSERT_TRUE(Run("game.l_x_subject = nil game.l_y_subject = nil game.l_z_subject = nil"));
    // A threshold of 0 makes the state collect at once. Without it the values just set to nil
    // could keep their references for an unknown time.
    lua->SetGCThreshold(0);
    subject->AddRef();
    EXPECT_EQ(subject->Release(), 1u) << "collected copies let go";
}

// The application's state outlives the system: a subject a script still holds when the system
// is gone is let go when the state collects it.
TEST_F(AdvisorSystem, SubjectsHeldPastTheSystemAreLetGoWhenCollected)
{
    ASSERT_TRUE(Run("game = {}"));
    MakeSystem();
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    system->SetGameNumberWithSubject("l_x", 2.5, subject.get());
    // Copying the value in Lua shares the same userdata, so the subject's count does not rise.
    ASSERT_TRUE(Run("kept = game.l_x_subject"));
    system->Shutdown();
    system.Reset();
    // Confirms that the system is really gone before the collection: no other reference kept it
    // alive past the Reset.
    ASSERT_EQ(VYRGetAdvisorSystem(), nullptr);
    lua->SetGCThreshold(0);
    subject->AddRef();
    EXPECT_EQ(subject->Release(), 2u) << "still held by the script";
    // Clearing this one variable is enough for the count to fall to 1, so by now the game table no
    // longer holds the userdata either.
    ASSERT_TRUE(Run("kept = nil"));
    lua->SetGCThreshold(0);
    subject->AddRef();
    EXPECT_EQ(subject->Release(), 1u) << "collected after the system went";
}

// A script can give the subjects' tag to a block of its own that holds no pointer: collecting it
// reads nothing.
TEST_F(AdvisorSystem, AnEmptyBlockGivenTheSubjectsTagIsCollectedUnread)
{
    ASSERT_TRUE(Run("game = {}"));
    MakeSystem();
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    system->SetGameNumberWithSubject("l_x", 2.5, subject.get());
    ASSERT_EQ(lua.Eval("type(newproxy)"), "function");
    // newproxy makes a userdata without a subject pointer. With the subjects' tag on it, the
    // collection below treats it like a published subject, and that must not disturb the real
    // one's count.
    ASSERT_TRUE(Run("local p = newproxy() settag(p, tag(game.l_x_subject)) p = nil"));
    lua->SetGCThreshold(0);
    subject->AddRef();
    EXPECT_EQ(subject->Release(), 2u) << "the published copy still holds its reference";
}

TEST_F(AdvisorSystem, LinkScriptsRunWithTheirAdviceOrWithout)
{
    ASSERT_TRUE(Run(std::string(kTwoAdvisors) + " advices = { {message = 'm'} } ran = 0"
                                                " function note() ran = ran + 1 end"));
    MakeSystem();
    auto* three = static_cast<cTestAdvisorObject*>(system->GetAdvisor(3));
    cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
    ASSERT_TRUE(advice->Load(1));
    three->advice = static_cast<cIVYRAdvice*>(advice.get());
    cPXString link;
    // A link is eight hex digits of advisor id, eight of advice serial, then the script. The
    // spaces at both ends check that they are ignored.
    link.Sprintf("  %08x%08xnote()  ", 3u, advice->GetSerial());
    // True does not mean that the script ran: the link is well formed, but its advice is not
    // shown, so ran stays 0.
    EXPECT_TRUE(system->RunAdviceLinkScript(link));
    EXPECT_EQ(lua.Eval("ran"), "0") << "the advice is not shown";
    advice->SetFlags(kAdviceFlagShown, true);
    EXPECT_TRUE(system->RunAdviceLinkScript(link));
    // Serial 0 names no advice, so the script runs without one. It is the second of the three runs
    // counted below.
    EXPECT_TRUE(system->RunAdviceLinkScript(cPXString("0000001d00000000note()")));
    EXPECT_TRUE(system->RunAdviceLinkScript(cPXString("0000004400000009note()")))
        << "a gone advisor runs the script without context";
    EXPECT_EQ(lua.Eval("ran"), "3");
    // Too short for the two numbers and not all hex digits, so it is refused. This is the one
    // malformed link of the test.
    EXPECT_FALSE(system->RunAdviceLinkScript(cPXString("12zz")));
    // No context is left on the stack after the runs, with or without an advice.
    EXPECT_EQ(system->GetContextAdvice(), nullptr);
}

TEST_F(AdvisorSystem, TheJudgingLoopTicksOncePerDayAndWhilePausedEveryHalfSecond)
{
    cFakeSimulator simulator;
    simulator.date.SetDate(3, 27, 2001);
    // The fake keeps the date and the day number separately, so the two have to be moved together
    // at each step.
    simulator.day = simulator.date.GetDayNumber();
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    cHandClock clock;
    PXSetClockSource(&clock);
    ASSERT_TRUE(Run("game = {} advisors = { {class_id = 0x7e5a0001, id = 5} }"));
    MakeSystem();
    TakeLog();
    cKWRefPtr<cKWMessage> established = KWCreateMessage(kVYRMessageCityEstablished);
    system->DoMessage(established.get());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 1"})) << "the first start counts";
    Run1();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 0"}));
    EXPECT_EQ(lua.Eval("game.g_year_count"), "1");
    EXPECT_EQ(lua.Eval("game.g_day"), "27");
    // The loop posts its next round while it handles the current one. Run1 reads the queue length
    // once, beforehand, so one call stands for one round.
    Run1();
    EXPECT_TRUE(TakeLog().empty()) << "the same day";
    // Moving to the 28th brings a tick of kind 1 before the daily kind 0. Other days, such as the
    // step from the 10th to the 11th in a later test, bring kind 0 alone.
    simulator.date.AddDay();
    simulator.day = simulator.date.GetDayNumber();
    Run1();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 1", "tick 5 0"})) << "the 28th";

    simulator.paused = true;
    // The clock has stood at 1.0 seconds until now. At 1.4 the half second is not over and nothing
    // ticks. At 1.6 it is, and the kind 0 tick comes although the date has not changed.
    clock.now += 400000000;
    Run1();
    EXPECT_TRUE(TakeLog().empty());
    clock.now += 200000000;
    Run1();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 0"}));
    Run1();
    EXPECT_TRUE(TakeLog().empty()) << "the timer started again";
    EXPECT_EQ(messages->GetQueueLength(), 1u) << "one ticker at a time";
}

TEST_F(AdvisorSystem, TheDebugConsoleActsOnTheFirstOptionThatMatches)
{
    // Has to be set before the system is made, since the console's code is registered at its start
    // and only in debug mode.
    app.debug = true;
    MakeSystem();
    EXPECT_TRUE(cheats.codes.count(cVYRAdvisorSystem::kDebugConsoleCheat));
    struct sCase
    {
        const char* text;
        std::vector<Uint32> seen;
        Uint32 data;
    };
    // An option starts with a dash or a slash, and OFF works in capitals. In the third case guids
    // matches but yes is no valid value: nothing is sent, and the refresh after it is not tried.
    const sCase cases[] = {
        {"-guids:on -trigger:12", {kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID}, 1},
        {"/guids:OFF", {kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID}, 0},
        {"-guids:yes -refresh", {}, 0},
        {"-trigger:0x8A0B", {kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger}, 0x8a0b},
        {"-refresh", {kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh}, 0},
    };
    for (const sCase& c : cases)
    {
        listener.seen.clear();
        listener.data.clear();
        Cheat(cVYRAdvisorSystem::kDebugConsoleCheat, c.text);
        Run1();
        EXPECT_EQ(listener.seen, c.seen) << c.text;
        // A case that expects no message has no data either, so element 0 must not be read.
        if (!c.seen.empty())
            EXPECT_EQ(listener.data[0], c.data) << c.text;
    }
    const bool before = VYRAltHeadsEnabled();
    Cheat(cVYRAdvisorSystem::kAltHeadsCheat, "");
    EXPECT_NE(VYRAltHeadsEnabled(), before);
    // The setting is global and outlives this test, so it is switched back.
    Cheat(cVYRAdvisorSystem::kAltHeadsCheat, "");
}

TEST_F(AdvisorSystem, RecordsKeepTheAdvisorsAndRefuseDamage)
{
    MakeSystem(false);
    const std::vector<Uint8> empty = records.Of(*system);
    // Two bytes of version and four of count. The damage below relies on this layout: bytes 2 to 5
    // are the count.
    EXPECT_EQ(empty.size(), 6u) << "version and a count of 0";
    cKWRefPtr<cVYRAdvisorSystem> other(new cVYRAdvisorSystem());
    ASSERT_TRUE(records.Read(*other, empty));
    EXPECT_TRUE(other->IsLoadedFromSave());
    EXPECT_TRUE(other->GetAdvisors().empty());

    std::vector<Uint8> version2 = empty;
    cAdvisorRecords::SetVersion(version2, 2);
    cKWRefPtr<cVYRAdvisorSystem> refused(new cVYRAdvisorSystem());
    EXPECT_FALSE(records.Read(*refused, version2));
    EXPECT_FALSE(refused->IsLoadedFromSave());
    std::vector<Uint8> negative = empty;
    // Four 0xFF bytes are -1 whichever byte comes first.
    std::fill(negative.begin() + 2, negative.end(), 0xFF);
    EXPECT_FALSE(records.Read(*refused, negative));
    std::vector<Uint8> huge = empty;
    // Setting bytes 2 and 4 gives 0x007F007F or 0x7F007F00 depending on the byte order. Both are
    // positive, so the record is refused for its size and not for its sign.
    huge[4] = 0x7F;
    huge[2] = 0x7F;
    EXPECT_FALSE(records.Read(*refused, huge)) << "a count with nothing behind it";
    EXPECT_FALSE(refused->IsLoadedFromSave());
    system.Reset();
    other.Reset();
    refused.Reset();
}

TEST_F(AdvisorSystem, TheLoopStopsInACityNotYetEstablishedAndStartsAgainWithIt)
{
    cFakeSimulator simulator;
    simulator.date.SetDate(3, 10, 2001);
    simulator.day = simulator.date.GetDayNumber();
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    ASSERT_TRUE(Run("game = {} advisors = { {class_id = 0x7e5a0001, id = 5} }"));
    MakeSystem();
    TakeLog();

    // A city that is not established yet starts no loop at its init.
    cKWRefPtr<cKWMessage> init = KWCreateMessage(kVYRMessagePostCityInit);
    // The slot holds a bare pointer, so it is cast to the interface before it is stored.
    init->SetDataPointer(1, static_cast<cIVYRCity*>(city.get()));
    system->DoMessage(init.get());
    Run1();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(messages->GetQueueLength(), 0u);

    // Once it is, the loop runs and judges the day.
    city->SetEstablished(true);
    // SetEstablished reaches the system without a message from the test: the kind 1 tick is there
    // before any queue run. The day's kind 0 tick waits for the loop's first round.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 1"}));
    Run1();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 0"}));

    // A city that falls back stops the loop at its next round; nothing is judged meanwhile.
    city->SetEstablished(false);
    // Moves to the 11th while the loop is stopping, so a round that still judged would show up in
    // the log.
    simulator.date.AddDay();
    simulator.day = simulator.date.GetDayNumber();
    Run1();
    Run1();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(messages->GetQueueLength(), 0u) << "stopped";

    // Established again, the loop restarts; the first start's tick is not repeated.
    city->SetEstablished(true);
    EXPECT_TRUE(TakeLog().empty());
    Run1();
    // The 10th was judged last, so the 11th counts as a new day and is judged once the loop is
    // back.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 0"}));
    EXPECT_EQ(lua.Eval("game.g_day"), "11");
    system->Shutdown();
    // The global pointer must go before the local reference, which is the city's owner here.
    ClearVYRCity(city.get());
}

TEST_F(AdvisorSystem, TheInitOfAnEstablishedCityStartsTheLoopAtOnce)
{
    cFakeSimulator simulator;
    simulator.date.SetDate(3, 10, 2001);
    simulator.day = simulator.date.GetDayNumber();
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    // Established before the system exists, so the system sees no change of state, and the init
    // message alone has to start the loop.
    city->SetEstablished(true);
    SetVYRCity(city.get());
    ASSERT_TRUE(Run("game = {} advisors = { {class_id = 0x7e5a0001, id = 5} }"));
    MakeSystem();
    TakeLog();
    cKWRefPtr<cKWMessage> init = KWCreateMessage(kVYRMessagePostCityInit);
    init->SetDataPointer(1, static_cast<cIVYRCity*>(city.get()));
    system->DoMessage(init.get());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 1"})) << "never judged before";
    Run1();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"tick 5 0"}));
    // Without the city in the message nothing starts.
    cKWRefPtr<cKWMessage> bare = KWCreateMessage(kVYRMessagePostCityInit);
    // Takes the running loop's round and its log out of the way first, so that whatever follows
    // would come from the bare message.
    Run1();
    TakeLog();
    system->DoMessage(bare.get());
    EXPECT_TRUE(TakeLog().empty());
    system->Shutdown();
    ClearVYRCity(city.get());
}

TEST_F(AdvisorSystem, ASavedRecordBringsItsAdvisorsBackInPlaceOfTheScripts)
{
    ASSERT_TRUE(Run("game = {} advisors = { {class_id = 0xca09f543, id = 7},"
                    " {class_id = 0xca09f543, id = 4} }"));
    MakeSystem();
    ASSERT_EQ(system->GetAdvisors().size(), 2u);
    // Taken before the Shutdown, which empties the list of advisors.
    const std::vector<Uint8> saved = records.Of(*system);
    system->Shutdown();

    cKWRefPtr<cVYRAdvisorSystem> loaded(new cVYRAdvisorSystem());
    ASSERT_TRUE(records.Read(*loaded, saved));
    EXPECT_TRUE(loaded->IsLoadedFromSave());
    std::vector<Sint32> ids;
    std::vector<cIVYRAdvisor*> read;
    for (const auto& [id, advisor] : loaded->GetAdvisors())
    {
        ids.push_back(id);
        // The pointers are kept to tell the same objects from equal ones: had Init made new
        // advisors, the ids would match and the addresses would not.
        read.push_back(advisor.get());
        EXPECT_EQ(advisor->GetAdvisorID(), static_cast<Uint32>(id));
    }
    EXPECT_EQ(ids, (std::vector<Sint32>{4, 7}));
    // Its init keeps what the record held rather than making the scripts' advisors anew.
    ASSERT_TRUE(loaded->Init());
    std::vector<cIVYRAdvisor*> kept;
    for (const auto& [id, advisor] : loaded->GetAdvisors())
        kept.push_back(advisor.get());
    EXPECT_EQ(kept, read);
    // The city's init ends the loaded state, so that a later init makes them afresh.
    cKWRefPtr<cKWMessage> init = KWCreateMessage(kVYRMessagePostCityInit);
    // Sent without a city: that is enough to end the loaded state, though it would not start a
    // loop.
    loaded->DoMessage(init.get());
    EXPECT_FALSE(loaded->IsLoadedFromSave());
    loaded->Shutdown();
}

} // namespace
