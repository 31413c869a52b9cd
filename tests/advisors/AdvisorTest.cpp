/*
 * Drives single advisors by hand through ticks, events and messages, and checks which advice they
 * evaluate, show, hide and save. Lua tables describe the advisors and their advice, and each
 * trigger notes its evaluation in a string, so the order of judging can be read back. A tick of
 * kind 1 opens a new round of judging, and ticks of kind 0 do the judging in small portions. Most
 * tests therefore follow one path: make the tables, Init, set the triggers' answers, tick, then
 * look at the shown advice and the messages heard.
 */
#include "advisors/VYRGameScriptFunctions.h"
#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/cVYRAdvisor.h"
#include "advisors/cVYRAdvisorBase.h"
#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <algorithm>
#include <climits>

namespace
{

// Every advice entry of type 7 gets guid 0x100 + i; hit(i) notes each evaluation and answers
// want[i].
const char* const kFamilyScript =
    "game = {} advisors = { {id = 7, advice_type = 7, caption = 'Planning|long', name = 'Pat'},"
    " {id = 8, advice_type = 7} }"
    " evaluated = '' want = {}"
    " function hit(i) evaluated = evaluated .. i .. ' ' return want[i] end"
    " function make(n, extra) advices = {} for i = 1, n do"
    "  advices[i] = {type = 7, guid = 0x100 + i, class_id = 0x8a09f5f4, title = 't',"
    "   trigger = 'hit(' .. i .. ')', timeout = 5, frequency = 10}"
    "  if extra then for k, v in pairs(extra) do advices[i][k] = v end end end end";

// Counts how often it publishes.
class cCountingAdvisor final : public cVYRAdvisorBase
{
public:
    // Called when the advisor brings its figures up to date, so the count tells refreshes apart
    // from ticks that changed nothing.
    bool UpdateVariables() override
    {
        ++published;
        return true;
    }
    int published = 0;
};

// Keeps the advice messages it hears, with the advice's GUID or 0 for another object.
class cAdviceMessageLog final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        cKWRefPtr<cIVYRAdvice> advice;
        // Advice messages carry their advice as an object in slot 2. The extra test covers a call
        // that succeeds but leaves the pointer null.
        const bool isAdvice = message->GetObject(2, kVYRAdviceIID, advice.AsPPVoid()) && advice;
        // Without an advice the second half is slot 1 of the message, for instance the 0x55 of an
        // advice's command.
        seen.emplace_back(message->GetType(), isAdvice ? advice->GetGUID() : message->GetData(1));
        return true;
    }
    std::vector<std::pair<Uint32, Uint32>> seen;
};

// Building key 0x500 unlocks the advice 0x101.
class cRewardDevelopment final : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    void ReleaseConstructionResources(Uint16) override {}
    bool FindBuildingRewardRecord(Uint32 key, Uint32 (&record)[3]) const override
    {
        if (key != 0x500)
            return false;
        // The third value is the GUID of the advice to judge again. 0x101 is what make() gives its
        // first entry.
        record[0] = 1;
        record[1] = 2;
        record[2] = 0x101;
        return true;
    }
};

// Owns one advisor at a time, made by Make outside the system's own list, together with the
// simulator and the message log it works with.
class AdvisorFamily : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        simulator.date.SetDate(3, 1, 2001);
        simulator.day = simulator.date.GetDayNumber();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
        // The system is made before the advisor tables exist, so it creates none of their
        // advisors, and the tests have the one they make to themselves.
        MakeSystem();
        ASSERT_TRUE(Run(kFamilyScript));
        for (Uint32 type : {kVYRMessageAdvisors_AdviceAdded, kVYRMessageAdvisors_AdviceRemoved,
                            kVYRMessageAdvisors_AdviceChanged, kVYRMessageAdvisors_AdviceRemovedAll,
                            kVYRMessageAdvisors_AdvisorChanged, kVYRMessageAdvisors_AdviceCommand})
            messages->AddTarget(&heard, type);
    }
    void TearDown() override
    {
        // Shut down while the system, the messages and the simulator are still there to unregister
        // from. Some tests never make an advisor, hence the check.
        if (advisor)
            advisor->Shutdown();
        advisor.Reset();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
        cAdvisorFixture::TearDown();
    }
    // A new advisor for entry 1 over n advices.
    cVYRAdvisor& Make(int n, const std::string& extra = "nil")
    {
        // extra is the source of a Lua table whose fields overwrite those of each advice, such as
        // {timeout = 9}. The text nil leaves the defaults alone.
        EXPECT_TRUE(Run("make(" + std::to_string(n) + ", " + extra + ")"));
        // Drops the fixture's reference to the previous advisor, so a test that calls Make in a
        // loop shuts the old one down first.
        advisor = new cCountingAdvisor();
        EXPECT_TRUE(advisor->Init(1));
        return *advisor;
    }
    // Kind 1 opens a round and kind 0 judges a portion of the entries.
    void Tick(Uint32 kind) { advisor->OnAdvisorTick(kind); }
    // Kind 1 then kind 0, a day later each time.
    void Month()
    {
        Tick(1);
        NextDays(1);
        Tick(0);
    }
    void NextDays(int days)
    {
        // The date moves day by day so that it crosses month ends properly. The day number is then
        // taken from it, because the advisor's timeouts count in day numbers.
        for (int i = 0; i < days; ++i)
            simulator.date.AddDay();
        simulator.day = simulator.date.GetDayNumber();
    }
    std::string Evaluated() { return lua.Eval("evaluated"); }
    void ClearEvaluated() { ASSERT_TRUE(Run("evaluated = ''")); }
    void Drain() { messages->ProcessQueue(messages->GetQueueLength()); }
    // The GUIDs come in the map's order, by priority and then by address. With several of equal
    // priority a test has to sort them or compare as the map does.
    std::vector<Uint32> ShownGuids() const
    {
        std::vector<Uint32> out;
        for (const auto& [advice, index] : advisor->GetActiveAdvice())
            out.push_back(advice->GetGUID());
        return out;
    }
    // Counts from 0, while the script's tables and hit(i) count from 1: Entry(0) is the advice
    // with trigger hit(1).
    cIVYRAdvice& Entry(size_t i) { return *advisor->GetEntries()[i].advice; }

    cFakeSimulator simulator;
    cAdviceMessageLog heard;
    cKWRefPtr<cCountingAdvisor> advisor;
};

TEST_F(AdvisorFamily, InitReadsItsEntryAndMakesTheAdviceOfItsType)
{
    // Spoils the table in four ways: entry 2 has another type, entry 4 is a number, entry 5
    // repeats GUID 0x103 and entry 6 has no class. 0x101 and 0x103 are left, the latter read from
    // entry 5.
    ASSERT_TRUE(Run("make(3) advices[2].type = 9 advices[4] = 5"
                    " advices[5] = {type = 7, guid = 0x103, class_id = 0x8a09f5f4, title = 'x'}"
                    " advices[6] = {type = 7, guid = 0x106}"));
    advisor = new cCountingAdvisor();
    ASSERT_TRUE(advisor->Init(1));
    EXPECT_STREQ(advisor->GetCaptionText(), "Planning") << "cut at the bar";
    EXPECT_STREQ(advisor->GetNameText(), "Pat");
    EXPECT_EQ(advisor->GetAdvisorID(), 7u);
    EXPECT_EQ(advisor->GetAdviceType(), 7u);
    ASSERT_EQ(advisor->GetEntries().size(), 2u)
        << "another type, a number entry and an advice without class are left out";
    EXPECT_EQ(Entry(0).GetGUID(), 0x101u);
    EXPECT_EQ(static_cast<cVYRAdvice&>(Entry(1)).GetLuaIndex(), 5u) << "a later guid wins";
    EXPECT_EQ(Entry(1).GetAdvisorID(), 7u);
    // One below the advisor's tick count, here 0 - 1, so a new entry does not count as judged in
    // the current round.
    EXPECT_EQ(advisor->GetEntries()[0].lastEvaluatedTick, -1);
    EXPECT_EQ(advisor->GetEntries()[0].nextEligibleDay, 0) << "today is 0 before the first tick";
    EXPECT_TRUE(advisor->AreVariablesDirty());
    EXPECT_TRUE(advisor->IsCityRegistered());
    Drain();
    EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(),
                         std::make_pair(kVYRMessageAdvisors_AdvisorChanged, 0u)),
              1);

    // The refused Init still moves the table index to 2. Id, caption and entries stay as entry 1
    // left them.
    EXPECT_FALSE(advisor->Init(2)) << "entry 2 is another advisor kind";
    EXPECT_EQ(advisor->GetTableIndex(), 2u);
    EXPECT_EQ(advisor->GetAdvisorID(), 7u);
    EXPECT_STREQ(advisor->GetCaptionText(), "Planning");
    EXPECT_EQ(advisor->GetEntries().size(), 2u);
    EXPECT_FALSE(advisor->Init(3)) << "no such entry";
    EXPECT_FALSE(advisor->Init(0));

    // Lua's \233 is decimal, the byte 0xE9, which becomes the two UTF-8 bytes C3 A9. The text is
    // cut at the first bar, and the space before it stays.
    ASSERT_TRUE(Run("advisors[1].name = nil advisors[1].caption = 'Caf\\233 | de|x'"));
    ASSERT_TRUE(advisor->Init(1));
    EXPECT_STREQ(advisor->GetCaptionText(), "Caf\xC3\xA9 ") << "from code page 1252";
    EXPECT_STREQ(advisor->GetNameText(), "Pat") << "an empty name keeps the old one";
}

TEST_F(AdvisorFamily, TheSystemMakesAdvisorsOfBothClassesFromTheScripts)
{
    ASSERT_TRUE(Run("make(1) want[1] = 1 advisors[1].class_id = 0xeac937b4"
                    " advisors[2].class_id = 0xca09f543"));
    // The class ids were added after the system had started, so it has to start again to find
    // them.
    system->Shutdown();
    ASSERT_TRUE(system->Init());
    cIVYRAdvisor* seven = system->GetAdvisor(7);
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(system->GetAdvisor(8), nullptr);
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(system->GetAdvisor(8)->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRAdvisorCID) << "the base saves as the advisor";
    seven->OnAdvisorTick(1);
    seven->OnAdvisorTick(0);
    ASSERT_EQ(seven->GetActiveAdvice().size(), 1u);
    // Both sides must be the same object: looking up a GUID returns the advice itself and not a
    // copy.
    EXPECT_EQ(seven->FindAdviceByGUID(0x101), seven->GetActiveAdvice().begin()->first.get());
    system->Shutdown();
    EXPECT_EQ(system->GetAdvisor(7), nullptr);
}

TEST_F(AdvisorFamily, ASecondInitReconcilesTheEntriesByGuid)
{
    Make(3);
    ASSERT_TRUE(Run("want[1] = 1"));
    Tick(1);
    Tick(0);
    ASSERT_EQ(ShownGuids(), std::vector<Uint32>{0x101});
    // Held by reference so that the advice outlives its entry. Otherwise a new advice could get
    // the old address, and the comparison of pointers at the end would mean nothing.
    const cKWRefPtr<cIVYRAdvice> first = &Entry(0);
    const cKWRefPtr<cIVYRAdvice> third = &Entry(2);
    // A copy, since Init rebuilds the entries and a reference into them would not last.
    const cVYRAdvisor::sEntry kept = advisor->GetEntries()[0];
    // 0x102 vanishes, 0x103 changes class, 0x104 comes.
    ASSERT_TRUE(Run("advices[2] = nil advices[2] = {type = 7, guid = 0x104, class_id = 0x8a09f5f4,"
                    " title = 't'} advices[3].class_id = 0x1234"));
    ASSERT_TRUE(advisor->Init(1));
    // A repeated Init hides what was shown, yet the kept entry retains its days, so it does not
    // start a new timeout.
    EXPECT_TRUE(advisor->GetActiveAdvice().empty());
    EXPECT_FALSE(first->HasFlags(kAdviceFlagShown)) << "hidden";
    ASSERT_EQ(advisor->GetEntries().size(), 2u)
        << "the stale one's new class cannot be made: only the kept and the new remain";
    EXPECT_EQ(&Entry(0), first.get());
    EXPECT_EQ(advisor->GetEntries()[0].expiryDay, kept.expiryDay) << "times kept";
    EXPECT_EQ(Entry(1).GetGUID(), 0x104u);
    EXPECT_NE(&Entry(1), third.get());
}

TEST_F(AdvisorFamily, TheRoundRobinTakesOneThirtiethOfTheEntriesPerStep)
{
    struct sCase
    {
        int entries;
        const char* first;
        const char* second;
    };
    // A step takes entries / 30 + 1 in whole numbers: 29 gives 1, 30 gives 2 and 60 gives 3. With
    // a single entry the second step finds it already judged in this round and evaluates nothing.
    const sCase cases[] = {
        {1, "1 ", ""}, {29, "1 ", "2 "}, {30, "1 2 ", "3 4 "}, {60, "1 2 3 ", "4 5 6 "}};
    for (const sCase& c : cases)
    {
        Make(c.entries);
        ClearEvaluated();
        Tick(1);
        Tick(0);
        EXPECT_EQ(Evaluated(), c.first) << c.entries;
        ClearEvaluated();
        Tick(0);
        EXPECT_EQ(Evaluated(), c.second) << c.entries << ": once per kind-1 tick";
        advisor->Shutdown();
    }
}

TEST_F(AdvisorFamily, ShownAdviceStaysByItsTimeoutFlagsAndTrigger)
{
    struct sCase
    {
        const char* extra;
        int days;
        bool triggerAfter;
        bool stays;
    };
    // With the default timeout of 5, advice shown on day D still stands on D + 4 and goes on D +
    // 5. Persist ignores a trigger that has turned false but not the timeout. no_timeout ignores
    // the days but not the trigger. Together they ignore both.
    const sCase cases[] = {
        {"nil", 4, true, true},
        {"nil", 5, true, false},
        {"nil", 1, false, false},
        {"{no_timeout = 1}", 50, true, true},
        {"{no_timeout = 1}", 50, false, false},
        {"{persist = 1}", 1, false, true},
        {"{persist = 1}", 5, false, false},
        {"{persist = 1, no_timeout = 1}", 50, false, true},
        // A timeout past the last day ends at the last day.
        {"{timeout = 2147483647, frequency = 2147483647}", 50, true, true},
        {"{timeout = 2147483647, frequency = 2147483647}", 50, false, false},
    };
    for (const sCase& c : cases)
    {
        Make(1, c.extra);
        // Set anew for each case, because want is global and a previous case may have left it nil.
        ASSERT_TRUE(Run("want[1] = 1"));
        Tick(1);
        Tick(0);
        ASSERT_TRUE(Entry(0).HasFlags(kAdviceFlagShown)) << c.extra;
        ASSERT_TRUE(Run(c.triggerAfter ? "want[1] = 1" : "want[1] = nil"));
        NextDays(c.days);
        // Kind 0 alone opens no new round, so an advice that has just expired is not judged again
        // and cannot come straight back.
        Tick(0);
        EXPECT_EQ(Entry(0).HasFlags(kAdviceFlagShown), c.stays) << c.extra << " " << c.days;
        EXPECT_EQ(advisor->GetActiveAdvice().size(), c.stays ? 1u : 0u);
        advisor->Shutdown();
    }
    // With both flags neither time nor trigger can end the advice, so its disappearance can only
    // come from the dismissal.
    Make(1, "{persist = 1, no_timeout = 1}");
    ASSERT_TRUE(Run("want[1] = 1"));
    Month();
    Entry(0).SetFlags(kAdviceFlagDismissed, true);
    Tick(0);
    EXPECT_FALSE(Entry(0).HasFlags(kAdviceFlagShown)) << "dismissed ends even that";
}

TEST_F(AdvisorFamily, ActivationAndRemovalAreAnnouncedAndOnceAdviceNeverComesBack)
{
    Make(2, "{once = 1, command = 0x55}");
    // Takes once and the command off the second advice, which leaves it as the ordinary one to
    // compare with. The Init after it reads the changed table.
    ASSERT_TRUE(Run("advices[2].once = nil advices[2].command = nil want[1] = 1 want[2] = 1"));
    ASSERT_TRUE(advisor->Init(1));
    Drain();
    heard.seen.clear();
    Tick(1);
    // Two entries give portions of one, so only 0x101 is judged here although both triggers would
    // answer.
    Tick(0);
    Drain();
    EXPECT_EQ(heard.seen,
              (std::vector<std::pair<Uint32, Uint32>>{{kVYRMessageAdvisors_AdviceAdded, 0x101},
                                                      {kVYRMessageAdvisors_AdviceCommand, 0x55}}))
        << "posted";
    heard.seen.clear();
    Entry(0).SetFlags(kAdviceFlagTextDirty, true);
    // No Drain follows: changes and removals are sent at once, while additions and commands are
    // posted.
    Tick(0);
    EXPECT_EQ(heard.seen,
              (std::vector<std::pair<Uint32, Uint32>>{{kVYRMessageAdvisors_AdviceChanged, 0x101}}))
        << "a staying advice with new text";
    EXPECT_FALSE(Entry(0).HasFlags(kAdviceFlagTextDirty));
    heard.seen.clear();
    EXPECT_TRUE(advisor->RemoveAdvice(&Entry(0)));
    EXPECT_EQ(heard.seen,
              (std::vector<std::pair<Uint32, Uint32>>{{kVYRMessageAdvisors_AdviceRemoved, 0x101}}))
        << "sent";
    // Because of once, the next eligible day is put out of reach instead of being the frequency's
    // 10 days on.
    EXPECT_EQ(advisor->GetEntries()[0].nextEligibleDay, cVYRAdvisor::kNeverAgain);

    EXPECT_FALSE(advisor->RemoveAdvice(&Entry(0))) << "no longer shown";
    EXPECT_FALSE(advisor->RemoveAdvice(nullptr));
    bool again = false;
    // Each pass moves 41 days, well past the frequency of 10, and judges one of the two entries.
    // Four passes therefore give both of them a turn.
    for (int i = 0; i < 4; ++i)
    {
        NextDays(40);
        Month();
        EXPECT_FALSE(Entry(0).HasFlags(kAdviceFlagShown));
        again = again || Entry(1).HasFlags(kAdviceFlagShown);
    }
    EXPECT_TRUE(again) << "the other one is judged again after its frequency";
}

TEST_F(AdvisorFamily, ShownAdviceIsOrderedByPriorityThenIdentity)
{
    Make(30, "{priority = 5}");
    ASSERT_TRUE(Run("advices[3].priority = 1 for i = 1, 30 do want[i] = 1 end"));
    ASSERT_TRUE(advisor->Init(1));
    // Thirty entries make portions of two, so three rounds judge and show the first six, among
    // them entry 3 with the priority of 1.
    for (int i = 0; i < 3; ++i)
    {
        Tick(1);
        Tick(0);
    }
    ASSERT_EQ(advisor->GetActiveAdvice().size(), 6u);
    cIVYRAdvice* previous = nullptr;
    for (const auto& [advice, index] : advisor->GetActiveAdvice())
    {
        // Among equal priorities the order is that of the addresses, which differs from run to
        // run, so neighbours are compared instead of a fixed list of GUIDs.
        if (previous && previous->GetPriority() == advice->GetPriority())
            EXPECT_LT(previous, advice.get());
        previous = advice.get();
    }
    EXPECT_EQ(ShownGuids().front(), 0x103u);
}

TEST_F(AdvisorFamily, EventsAreJudgedAtTheNextStepWithTheirSubject)
{
    Make(2, "{event = 0x99}");
    ASSERT_TRUE(Run("want[1] = 1"));
    ASSERT_TRUE(advisor->Init(1));
    EXPECT_EQ(advisor->GetEventIndex().size(), 2u);
    Tick(1);
    Tick(0);
    // An advice with an event is skipped by the round robin even though its trigger would answer
    // true.
    EXPECT_EQ(Evaluated(), "") << "never by the round robin";
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    system->FireAdviceEvent(0x99, subject.get());
    system->FireAdviceEvent(0x98, nullptr);
    EXPECT_EQ(advisor->GetPendingEventCount(), 1u) << "registered once, for its own event";
    // One pending event judges both advices listening to it in a single step, without a new round
    // and without the portion of one.
    Tick(0);
    EXPECT_EQ(Evaluated(), "1 2 ");
    EXPECT_EQ(Entry(0).GetSubject(), subject.get());
    EXPECT_TRUE(Entry(0).HasFlags(kAdviceFlagShown));
    // The trigger of the second advice answers nil, so it is not shown, yet it has the subject: a
    // trigger can count on finding it.
    EXPECT_EQ(Entry(1).GetSubject(), subject.get()) << "set before its trigger ran";
    EXPECT_EQ(advisor->GetPendingEventCount(), 0u);

    advisor->Shutdown();
    system->FireAdviceEvent(0x99, nullptr);
    EXPECT_EQ(advisor->GetPendingEventCount(), 0u) << "unregistered";
}

TEST_F(AdvisorFamily, AnEventQueuedWhileEventsAreHandledWaitsForTheNextStep)
{
    lua->RegisterFunction("fire", VYRLuaTriggerEvent);
    // want[1] stays nil, so the right side of the or runs and fires the event again from inside
    // its own handling. Were the new event taken in the same step, the step would never end.
    Make(1, "{event = 0x99, trigger = 'hit(1) or fire(0x99)'}");
    system->FireAdviceEvent(0x99, nullptr);
    Tick(0);
    EXPECT_EQ(Evaluated(), "1 ");
    EXPECT_EQ(advisor->GetPendingEventCount(), 1u) << "the trigger queued it again";
    Tick(0);
    EXPECT_EQ(Evaluated(), "1 1 ");
}

TEST_F(AdvisorFamily, CommandsHeadsAndFinding)
{
    // Heads are counted per gender and only for the advisor's type 7. The string and the head of
    // type 8 are passed over, which leaves one of each gender.
    ASSERT_TRUE(
        Run("advisor_heads = { {advisor_type = 7, advisor_gender = 0, [12] = 42},"
            " 'skip', {advisor_type = 8}, {advisor_type = 7, advisor_gender = 1, [12] = 9} }"));
    Make(3, "{command = 0x42}");
    // The third advice would answer true, but it waits for an event, so the command query must
    // pass it by.
    ASSERT_TRUE(Run("advices[3].event = 5 want[3] = 1"));
    ASSERT_TRUE(advisor->Init(1));
    EXPECT_FALSE(advisor->IsCommandTriggered(0x42)) << "the event advice does not count";
    ASSERT_TRUE(Run("want[1] = 1"));
    ClearEvaluated();
    EXPECT_TRUE(advisor->IsCommandTriggered(0x42));
    // The query starts at the back, skips the event advice, gets nil from 2 and stops at 1, which
    // answers.
    EXPECT_EQ(Evaluated(), "2 1 ") << "from the last";

    EXPECT_EQ(advisor->GetHeadCount(true), 1u);
    EXPECT_EQ(advisor->GetHeadCount(false), 1u);
    EXPECT_TRUE(advisor->IsHeadGender1());
    EXPECT_EQ(advisor->GetHeadIndex(), 0);
    // The argument true stands for gender 1. Init has chosen the head of that gender, whose value
    // under key 12 is 9.
    EXPECT_EQ(advisor->GetHeadValue(12), 9);
    EXPECT_TRUE(advisor->SelectHead(0, false));
    EXPECT_EQ(advisor->GetHeadValue(12), 42);
    EXPECT_EQ(advisor->GetHeadValue(13), 0);
    // There is one head of gender 0, so index 1 is out of range. The failed choice also drops the
    // current head: the index becomes -1 and values read 0.
    EXPECT_FALSE(advisor->SelectHead(1, false));
    EXPECT_EQ(advisor->GetHeadIndex(), -1);
    EXPECT_EQ(advisor->GetHeadValue(12), 0);

    EXPECT_EQ(advisor->FindAdviceByGUID(0x102), &Entry(1));
    EXPECT_EQ(advisor->FindAdviceBySerial(Entry(2).GetSerial()), &Entry(2));
    EXPECT_EQ(advisor->FindAdviceByGUID(0x999), nullptr);
}

TEST_F(AdvisorFamily, TheDebugTriggerForcesAdviceOfTheKindOrOfOneNumber)
{
    Make(3);
    ASSERT_TRUE(Run("advices[2].title = nil advices[2].trigger = nil"));
    ASSERT_TRUE(advisor->Init(1));
    cKWRefPtr<cKWMessage> trigger =
        KWCreateMessage(kVYRMessageAdvisors_AdviceDebugCheat_DebugTrigger);
    // The number is matched against GUIDs here. Further down 7 is the advice type and stands for
    // the advices of that type.
    trigger->SetData(1, 0x103);
    advisor->DoMessage(trigger.get());
    EXPECT_EQ(ShownGuids(), std::vector<Uint32>{0x103});
    EXPECT_TRUE(Entry(2).HasFlags(kAdviceFlagForced | kAdviceFlagShowIDs));

    // Added only now, so the count below covers the second trigger message and not the first.
    messages->AddTarget(&heard, kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID);
    heard.seen.clear();
    trigger->SetData(1, 7);
    advisor->DoMessage(trigger.get());
    std::vector<Uint32> shown = ShownGuids();
    // Equal priorities come in address order, so the GUIDs are sorted before they are compared.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<Uint32>{0x101, 0x103})) << "the textless one is left";
    EXPECT_TRUE(Entry(0).HasFlags(kAdviceFlagForced));
    EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(),
                         std::make_pair(kVYRMessageAdvisors_AdviceDebugCheat_DebugShowGUID, 1u)),
              1);
    EXPECT_TRUE(Entry(0).HasFlags(kAdviceFlagShowIDs)) << "the advisor heard it too";

    heard.seen.clear();
    cKWRefPtr<cKWMessage> refresh =
        KWCreateMessage(kVYRMessageAdvisors_AdviceDebugCheat_DebugRefresh);
    advisor->DoMessage(refresh.get());
    // The removal of everything names no advice and is logged with 0. An addition for each shown
    // advice follows, sent directly, so no Drain is needed.
    std::vector<std::pair<Uint32, Uint32>> want = {{kVYRMessageAdvisors_AdviceRemovedAll, 0}};
    for (Uint32 guid : ShownGuids())
        want.emplace_back(kVYRMessageAdvisors_AdviceAdded, guid);
    EXPECT_EQ(heard.seen, want) << "in the map's order";
    EXPECT_EQ(advisor->GetActiveAdvice().size(), 2u);
}

TEST_F(AdvisorFamily, ThePrintReportNamesTheAdvice)
{
    Make(1);
    // The report is made from the advice alone. It need not be shown, and no tick has run.
    const cPXString report = cVYRAdvisor::ComposeReport(Entry(0));
    EXPECT_EQ(report.Find("-- Advice 00000101 ---"), 43) << report.c_str();
    EXPECT_GE(report.Find("\t\t\t*Message*==\n\t"), 0);
}

TEST_F(AdvisorFamily, TheBaseKeepsItsFiguresFreshAndRejudgesRewards)
{
    advisor = new cCountingAdvisor();
    // This advisor never had an Init. Its figures count as out of date from the start, so the
    // first tick publishes them and the second has nothing to do. A tick of kind 1 publishes again
    // in any case.
    advisor->OnAdvisorTick(0);
    EXPECT_EQ(advisor->published, 1) << "dirty at construction, even without entries";
    advisor->OnAdvisorTick(0);
    EXPECT_EQ(advisor->published, 1);
    advisor->OnAdvisorTick(1);
    EXPECT_EQ(advisor->published, 2);
    cKWRefPtr<cKWMessage> cityInit = KWCreateMessage(kVYRMessagePostCityInit);
    advisor->DoMessage(cityInit.get());
    EXPECT_EQ(advisor->published, 3);

    Make(2);
    ASSERT_TRUE(Run("want[1] = 1"));
    Month();
    // Month has already published for this advisor, so the count starts over for what the message
    // causes.
    advisor->published = 0;
    ClearEvaluated();
    cKWRefPtr<cKWMessage> self = KWCreateMessage(kMessageType_UpdateSelf);
    self->SetData(1, 1);
    self->SetData(2, 0x101);
    // Posted to this one target, so nothing happens until the Drain.
    messages->PostToTarget(self.get(), advisor.get());
    Drain();
    EXPECT_EQ(Evaluated(), "1 ");
    EXPECT_TRUE(Entry(0).HasFlags(kAdviceFlagDismissed)) << "no civic record: not unlocked";
    EXPECT_TRUE(advisor->AreVariablesDirty());
    // The message only marks the advice as dismissed. Hiding it and publishing the figures happen
    // on the next tick.
    Tick(0);
    EXPECT_FALSE(Entry(0).HasFlags(kAdviceFlagShown));
    EXPECT_EQ(advisor->published, 1);

    self->SetData(2, 0x999);
    // The same message with a GUID the advisor does not hold changes nothing, not even the mark
    // for publishing.
    advisor->DoMessage(self.get());
    EXPECT_FALSE(advisor->AreVariablesDirty()) << "another advisor's GUID";

    Entry(1).SetFlags(kAdviceFlagReward, true);
    ClearEvaluated();
    cKWRefPtr<cKWMessage> ordinance = KWCreateMessage(kVYRMessageOrdinanceUpdated);
    messages->MessageSend(ordinance.get());
    EXPECT_EQ(Evaluated(), "") << "deferred to a later drain";
    Drain();
    EXPECT_EQ(Evaluated(), "2 ");

    // With this class the second advice is made as a reward advice, so no flag has to be set by
    // hand as above.
    ASSERT_TRUE(Run("advices[2].class_id = 0xaa371c32"));
    advisor->Shutdown();
    EXPECT_FALSE(advisor->IsCityRegistered());
    ASSERT_TRUE(advisor->Init(1));
    ClearEvaluated();
    cKWRefPtr<cKWMessage> complete = KWCreateMessage(kVYRMessagePostCityInitComplete);
    messages->MessageSend(complete.get());
    // Judged while the message is being sent, without a Drain, in contrast to the ordinance
    // message.
    EXPECT_EQ(Evaluated(), "2 ") << "the reward advice alone";
}

TEST_F(AdvisorFamily, ARewardBuildingComingOrGoingRejudgesItsAdvice)
{
    cRewardDevelopment development;
    gVYRCachedCitySubsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &development;
    Make(1);
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->SetBuildingKey(0x500);
    // Sends the occupant in slot 2 and drains the queue, so that the judging has happened when it
    // returns, whether it runs at once or is posted.
    auto tell = [&](Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject(2, static_cast<cIVYROccupant*>(building.get()));
        messages->MessageSend(message.get());
        Drain();
    };
    ClearEvaluated();
    tell(kVYRMessageInsertOccupant);
    EXPECT_EQ(Evaluated(), "") << "not a reward building";
    // This property makes the building count as a reward. Before it was set, the insertion above
    // judged nothing although the key has a record.
    ASSERT_TRUE(SetPropertyBool(building->GetPropertyHolder(), 0xea3209f8, true));
    tell(kVYRMessageRemoveOccupant);
    EXPECT_EQ(Evaluated(), "1 ");
    EXPECT_TRUE(Entry(0).HasFlags(kAdviceFlagDismissed));
    building->SetBuildingKey(0x501);
    tell(kVYRMessageInsertOccupant);
    // The string was not emptied, so it still shows the one evaluation from the removal.
    EXPECT_EQ(Evaluated(), "1 ") << "a key without a reward record";
    gVYRCachedCitySubsystems[kVYRSubsystemBuildingDevelopmentSimulator] = nullptr;
}

TEST_F(AdvisorFamily, TheRecordKeepsEntriesAndPendingEvents)
{
    Make(3, "{}");
    ASSERT_TRUE(Run("advices[3].event = 0x44 want[1] = 1"));
    ASSERT_TRUE(advisor->Init(1));
    Month();
    advisor->QueueEvent(0x44, nullptr);
    // No advice listens to 0x45, yet it is queued and saved like the other, which makes two
    // pending events.
    advisor->QueueEvent(0x45, nullptr);
    const std::vector<Uint8> bytes = records.Of(*advisor);
    cKWRefPtr<cVYRAdvisor> read(new cVYRAdvisor());
    ASSERT_TRUE(records.Read(*read, bytes));
    EXPECT_EQ(read->GetAdvisorID(), 7u);
    EXPECT_STREQ(read->GetCaptionText(), "Planning");
    EXPECT_EQ(read->GetTickCount(), 1);
    EXPECT_EQ(read->GetToday(), advisor->GetToday());
    // Three entries give a portion of one, so after one step the cursor stands on the second
    // entry.
    EXPECT_EQ(read->GetCursor(), 1);
    ASSERT_EQ(read->GetEntries().size(), 3u);
    EXPECT_EQ(read->GetEntries()[0].expiryDay, advisor->GetEntries()[0].expiryDay);
    EXPECT_EQ(read->GetActiveAdvice().size(), 1u);
    EXPECT_EQ(read->GetEventIndex().count(0x44), 1u);
    EXPECT_EQ(read->GetPendingEventCount(), 2u);

    std::vector<Uint8> damaged = bytes;
    cAdvisorRecords::SetVersion(damaged, 2);
    cKWRefPtr<cVYRAdvisor> other(new cVYRAdvisor());
    EXPECT_FALSE(records.Read(*other, damaged));
    damaged = bytes;
    // Takes three bytes off, less than one 32-bit value, so the record breaks off in the middle of
    // its last field.
    damaged.resize(damaged.size() - 3);
    EXPECT_FALSE(records.Read(*other, damaged)) << "cut short";
    EXPECT_TRUE(other->GetEntries().empty()) << "nothing taken from a failed record";
}

TEST_F(AdvisorFamily, AnUnsavedAdviceIsDroppedAndAShownEntryNotShownIsLetGo)
{
    Make(3);
    // An advice of class 0x7e5a0002 is not written with the record, which leaves a null reference
    // in its place.
    ASSERT_TRUE(Run("advices[1].class_id = 0x7e5a0002 want[2] = 1 want[3] = 1"));
    advisor->Shutdown();
    ASSERT_TRUE(advisor->Init(1));
    ASSERT_EQ(advisor->GetEntries().size(), 3u);
    // Each round judges one of the three entries, so three are needed before 2 and 3 are both
    // shown.
    for (int i = 0; i < 3; ++i)
        Month();
    ASSERT_EQ(advisor->GetActiveAdvice().size(), 2u);
    cKWRefPtr<cVYRAdvisor> read(new cVYRAdvisor());
    ASSERT_TRUE(records.Read(*read, records.Of(*advisor)));
    ASSERT_EQ(read->GetEntries().size(), 2u) << "the null reference is dropped";
    EXPECT_EQ(read->GetActiveAdvice().size(), 2u);
    // With the first entry dropped, those at 1 and 2 move to 0 and 1. The shown map stores
    // indices, so they have to move along.
    for (const auto& [advice, index] : read->GetActiveAdvice())
        EXPECT_EQ(read->GetEntries()[index].advice, advice) << "indices follow the drop";

    cIVYRAdvice* stray = read->GetEntries()[0].advice.get();
    // Takes the flag away behind the advisor's back: the advice is still in the shown map but no
    // longer counts as shown.
    stray->SetFlags(kAdviceFlagShown, false);
    heard.seen.clear();
    read->OnAdvisorTick(0);
    EXPECT_EQ(read->GetActiveAdvice().count(cKWRefPtr<cIVYRAdvice>(stray)), 0u);
    EXPECT_EQ(std::count(heard.seen.begin(), heard.seen.end(),
                         std::make_pair(kVYRMessageAdvisors_AdviceRemoved, stray->GetGUID())),
              0)
        << "let go without a removal for what was never shown";
    // This advisor is not the fixture's, so TearDown would not shut it down.
    read->Shutdown();
}

// Saved counts and cursors come from files: the ones that cannot be are refused or mended.
TEST_F(AdvisorFamily, DamagedRecordsAreRefusedOrMended)
{
    cKWRefPtr<cVYRAdvisor> empty(new cVYRAdvisor());
    const std::vector<Uint8> bytes = records.Of(*empty);
    // The version is a small number, so its first byte is nonzero only if the low byte is stored
    // first.
    const bool leastFirst = bytes[0] != 0;
    // After the version, index and two empty strings: tick, today, id, cursor, n, m.
    const size_t tail = bytes.size() - 24;
    // Copies the intact record and overwrites one of its six closing fields. Field 3, the cursor,
    // starts 12 bytes into the tail. -5 is 0xFFFFFFFB and is written as FB FF FF FF with the low
    // byte first.
    auto with = [&](size_t field, Sint32 value)
    {
        std::vector<Uint8> out = bytes;
        for (int b = 0; b < 4; ++b)
        {
            const Uint8 byte = static_cast<Uint8>(static_cast<Uint32>(value) >> (8 * b));
            out[tail + field * 4 + (leastFirst ? b : 3 - b)] = byte;
        }
        return out;
    };
    cKWRefPtr<cVYRAdvisor> read(new cVYRAdvisor());
    EXPECT_FALSE(records.Read(*read, with(4, -1))) << "negative entry count";
    EXPECT_FALSE(records.Read(*read, with(5, -1))) << "negative event count";
    // Behind the entry count stand just the four bytes of the event count, so such a number cannot
    // be true.
    EXPECT_FALSE(records.Read(*read, with(4, INT_MAX))) << "more entries than bytes";
    ASSERT_TRUE(records.Read(*read, with(3, -5)));
    // A negative cursor would index before the first entry. It is set to 0 and the rest of the
    // record is kept.
    EXPECT_EQ(read->GetCursor(), 0);

    // Tick counts at the ends of the range stay there.
    ASSERT_TRUE(Run("make(1)"));
    ASSERT_TRUE(records.Read(*read, with(0, INT_MIN)));
    ASSERT_TRUE(read->Init(1));
    // A new entry takes the tick count less one. At INT_MIN that would overflow, so it stays at
    // the limit.
    EXPECT_EQ(read->GetEntries()[0].lastEvaluatedTick, INT_MIN);
    read->Shutdown();
    ASSERT_TRUE(records.Read(*read, with(0, INT_MAX)));
    read->OnAdvisorTick(1);
    // At the upper end the tick leaves the count where it is instead of wrapping to a negative
    // number.
    EXPECT_EQ(read->GetTickCount(), INT_MAX);
}

} // namespace
