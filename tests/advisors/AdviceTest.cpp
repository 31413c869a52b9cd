#include "advisors/advice/VYRAdviceText.h"
#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"

namespace
{

class Advice : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        MakeSystem();
        VYRSetCachedView3DWin(&view);
    }
    void TearDown() override
    {
        VYRSetCachedView3DWin(nullptr);
        cAdvisorFixture::TearDown();
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void; a failed load
    // is reported, but the test goes on with the advice.
    cKWRefPtr<cVYRAdvice> Loaded(Uint32 index)
    {
        cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
        EXPECT_TRUE(advice->Load(index)) << index;
        return advice;
    }
    cAdvisorViewStandIn view;
};

TEST_F(Advice, AnEntryGivesItsNumbersAndAbsentOnesReadZero)
{
    ASSERT_TRUE(Run("advices = { {guid = 0xabcd0001, priority = 70, mood = 5, frequency = 12,"
                    " timeout = 4, once = 1, event = 0x99, command = 3, no_timeout = 1,"
                    " class_id = 0x8a09f5f4, message = 'text@0x0000A12B'}, {guid = 2} }"));
    cKWRefPtr<cVYRAdvice> full = Loaded(1);
    EXPECT_EQ(full->GetGUID(), 0xabcd0001u) << "guids above 2^31 keep their bits";
    EXPECT_EQ(full->GetPriority(), 70);
    EXPECT_EQ(full->GetMood(), 5);
    EXPECT_EQ(full->GetEvent(), 0x99u);
    EXPECT_TRUE(full->HasFlags(kAdviceFlagOnce | kAdviceFlagEvent | kAdviceFlagNoTimeout));
    EXPECT_FALSE(full->HasFlags(kAdviceFlagStale));
    EXPECT_EQ(full->GetMessageTextID(), 0xa12bu);

    cKWRefPtr<cVYRAdvice> bare = Loaded(2);
    EXPECT_EQ(bare->GetPriority(), 0) << "absent keys replace the defaults";
    EXPECT_EQ(bare->GetFrequency(), 0);
    EXPECT_EQ(bare->GetTimeout(), 0);
    EXPECT_EQ(bare->GetMood(), 0);
    EXPECT_TRUE(bare->HasFlags(kAdviceFlagStale)) << "no class_id differs from the class";
    EXPECT_TRUE(bare->HasFlags(kAdviceFlagNoText));
    EXPECT_FALSE(bare->EvaluateTrigger()) << "an advice without text never triggers";
}

TEST_F(Advice, HugeOrNaNNumbersAreHeldToTheIntegerRange)
{
    ASSERT_TRUE(Run("advices = { {priority = 1e300, frequency = -1e300, timeout = 0/0} }"));
    cKWRefPtr<cVYRAdvice> advice = Loaded(1);
    EXPECT_EQ(advice->GetPriority(), 2147483647);
    // Written as a difference since 2147483648 does not fit an int and cannot be negated as one.
    EXPECT_EQ(advice->GetFrequency(), -2147483647 - 1);
    EXPECT_EQ(advice->GetTimeout(), 0);
}

TEST_F(Advice, LoadFailsForMissingEntriesAndForAnotherGuid)
{
    ASSERT_TRUE(Run("advices = { {guid = 5, priority = 9}, 42 }"));
    cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
    EXPECT_FALSE(advice->Load(0));
    EXPECT_FALSE(advice->Load(2)) << "an entry that is a number";
    EXPECT_FALSE(advice->Load(3)) << "past the list";
    ASSERT_TRUE(advice->Load(1));
    // The entry is replaced after the first load. Index 1 still exists, so the changed guid is
    // what makes the next load fail.
    ASSERT_TRUE(Run("advices[1] = {guid = 6, priority = 1}"));
    EXPECT_FALSE(advice->Load(1));
    EXPECT_EQ(advice->GetPriority(), 9) << "a refused entry changes nothing";
    EXPECT_EQ(advice->GetGUID(), 5u);
}

TEST_F(Advice, TriggersCountNumbersAndBooleansOnly)
{
    struct sCase
    {
        const char* trigger;
        bool want;
    };
    // A string holding a number is refused, and an empty trigger, a syntax error and a runtime
    // error count as false. The entries carry a message since an advice without text would not
    // trigger whatever the expression gave.
    const sCase cases[] = {
        {"0.5", true}, {"'1'", false}, {"nil", false},        {"true", true},
        {"", false},   {"1 +", false}, {"error('x')", false}, {"false", false},
    };
    for (const sCase& c : cases)
    {
        // The long brackets let a trigger hold quotes unescaped.
        ASSERT_TRUE(
            Run(std::string("advices = { {message = 'm', trigger = [[") + c.trigger + "]]} }"));
        cKWRefPtr<cVYRAdvice> advice = Loaded(1);
        EXPECT_EQ(advice->EvaluateTrigger(), c.want) << c.trigger;
        advice->SetFlags(kAdviceFlagForced, true);
        EXPECT_TRUE(advice->EvaluateTrigger()) << "a forced advice always triggers";
        advice->Shutdown();
    }
}

TEST_F(Advice, TheTriggerSeesItsAdviceAsContext)
{
    ASSERT_TRUE(Run("function seen() seen_context = 1; return 1 end "
                    "advices = { {message = 'm', trigger = 'seen()'} }"));
    cKWRefPtr<cVYRAdvice> advice = Loaded(1);
    ASSERT_TRUE(advice->EvaluateTrigger());
    EXPECT_EQ(system->GetContextAdvice(), nullptr) << "popped again";
}

TEST_F(Advice, EffectsAppendOneNumberAndReplaceWithATable)
{
    ASSERT_TRUE(Run("advices = { {effects = 7}, {effects = {7, 9}} }"));
    cKWRefPtr<cVYRAdvice> advice = Loaded(1);
    // Loaded has read the entry once, so this second read leaves 7 twice; the table afterwards
    // replaces both.
    advice->Load(1);
    EXPECT_EQ(advice->GetEffects(), (std::list<Uint32>{7, 7}));
    ASSERT_TRUE(Run("advices[1] = {effects = {7, 9}}"));
    advice->Load(1);
    EXPECT_EQ(advice->GetEffects(), (std::list<Uint32>{7, 9}));
}

TEST_F(Advice, ShowingFetchesTheTextsOnceAndSwitchesTheEffects)
{
    ASSERT_TRUE(Run("advices = { {guid = 0xabcd, effects = 4, message = 'Hello%21',"
                    " title = 'text@1234'} }"));
    cKWRefPtr<cVYRAdvice> advice = Loaded(1);
    advice->SetFlags(kAdviceFlagShown, true);
    EXPECT_STREQ(advice->GetMessage()->ToChar(), "***_NOT_IN_TEXT_DATABASE_*** Hello!");
    EXPECT_FALSE(advice->HasFlags(kAdviceFlagTextDirty));
    // A marker text: a second fetch would overwrite it.
    advice->GetMessage()->FromChar("kept");
    advice->SetFlags(kAdviceFlagShown, true);
    EXPECT_STREQ(advice->GetMessage()->ToChar(), "kept") << "no second fetch";
    EXPECT_EQ(view.uses[4], 1) << "no second use";
    advice->SetFlags(kAdviceFlagShown, false);
    EXPECT_EQ(view.uses[4], 0);
    EXPECT_TRUE(advice->HasFlags(kAdviceFlagTextDirty));

    // Title instance 1234 and guid 0xabcd are both padded to eight digits around the text.
    advice->SetFlags(kAdviceFlagShowIDs, true);
    advice->UpdateText();
    EXPECT_STREQ(advice->GetTitle()->ToChar(),
                 "=text@00001234= ***_NOT_IN_TEXT_DATABASE_*** text@1234 =adv@0000ABCD=");
    EXPECT_STREQ(advice->GetMessage()->ToChar(), "***_NOT_IN_TEXT_DATABASE_*** Hello!")
        << "a text of instance 0 shows no ids";
}

TEST_F(Advice, ScriptsRunOnlyWhileShownAndNotDismissed)
{
    ASSERT_TRUE(Run("advices = { {message = 'm'} } ran = 0"));
    cKWRefPtr<cVYRAdvice> advice = Loaded(1);
    cPXString script("ran = ran + 1");
    // Of the three calls, the middle one is made while the advice is shown and not dismissed, so
    // ran ends at 1. The last call runs nothing and still returns true.
    advice->RunScript(&script);
    advice->SetFlags(kAdviceFlagShown, true);
    advice->RunScript(&script);
    advice->SetFlags(kAdviceFlagDismissed, true);
    EXPECT_TRUE(advice->RunScript(&script));
    EXPECT_EQ(lua.Eval("ran"), "1");
}

TEST_F(Advice, SerialsCountUpAndClonesLoadTheSameEntry)
{
    ASSERT_TRUE(Run("advices = { {guid = 3, priority = 8} }"));
    cKWRefPtr<cVYRAdvice> first = Loaded(1);
    first->SetAdvisorID(0x44);
    cKWRefPtr<cIVYRAdviceSubject> subject(new cVYRAdviceSubject());
    subject->SetValue1(12);
    first->SetSubject(subject.get());
    cKWRefPtr<cIVYRAdvice> copy;
    ASSERT_TRUE(first->Clone(copy.AsOutParam()));
    // Holds as long as no other advice is created between Loaded and Clone, which would use up a
    // serial.
    EXPECT_EQ(copy->GetSerial(), first->GetSerial() + 1);
    EXPECT_EQ(copy->GetPriority(), 8);
    EXPECT_EQ(copy->GetAdvisorID(), 0x44u);
    ASSERT_NE(copy->GetSubject(), nullptr);
    EXPECT_NE(copy->GetSubject(), subject.get()) << "the subject is copied";
    EXPECT_EQ(copy->GetSubject()->GetValue1(), 12u);
    // This advice was never loaded, so it has no entry that a clone could load.
    cKWRefPtr<cVYRAdvice> unbound(new cVYRAdvice());
    EXPECT_FALSE(unbound->Clone(copy.AsOutParam()));
}

TEST_F(Advice, RecordsRoundTripAndBadOnesChangeNothing)
{
    ASSERT_TRUE(Run("advices = { {guid = 3, priority = 8, effects = {5, 6}} }"));
    cKWRefPtr<cVYRAdvice> advice = Loaded(1);
    const std::vector<Uint8> record = records.Of(*advice);

    cKWRefPtr<cVYRAdvice> back(new cVYRAdvice());
    ASSERT_TRUE(records.Read(*back, record));
    EXPECT_EQ(back->GetGUID(), 3u);
    EXPECT_EQ(back->GetPriority(), 8);
    EXPECT_EQ(back->GetEffects(), (std::list<Uint32>{5, 6}));
    EXPECT_TRUE(back->IsJustLoaded());
    EXPECT_EQ(records.Of(*back), record);

    std::vector<Uint8> version3 = record;
    cAdvisorRecords::SetVersion(version3, 3);
    // Bytes 34 to 45 hold the effects: a four-byte count and two ids of four bytes each, 12 in
    // all. Changing the number of effects in the entry moves the end of this range.
    version3.erase(version3.begin() + 34, version3.begin() + 46);
    cKWRefPtr<cVYRAdvice> old(new cVYRAdvice());
    ASSERT_TRUE(records.Read(*old, version3)) << "no effect ids before version 4";
    EXPECT_TRUE(old->GetEffects().empty());

    struct sBad
    {
        const char* what;
        size_t offset;
        Uint8 value;
    };
    const sBad bad[] = {{"version 5", 0, 5}, {"version 0", 0, 0}, {"a negative count", 34, 0xFF}};
    for (const sBad& b : bad)
    {
        std::vector<Uint8> broken = record;
        // Offset 0 stands for the version, which goes through the helper; the other case
        // overwrites the count at 34.
        if (b.offset == 0)
            cAdvisorRecords::SetVersion(broken, b.value);
        else // All four bytes set make -1 in either byte order.
            std::fill(broken.begin() + 34, broken.begin() + 38, b.value);
        cKWRefPtr<cVYRAdvice> target(new cVYRAdvice());
        EXPECT_FALSE(records.Read(*target, broken)) << b.what;
        // 50 is the priority of a fresh advice, so the refused record left it untouched.
        EXPECT_EQ(target->GetPriority(), 50) << b.what;
    }
    std::vector<Uint8> cut = record;
    // The first effect id takes bytes 38 to 41, so the count reads whole and the list then breaks
    // off inside an id; no partial list may remain.
    cut.resize(40);
    cKWRefPtr<cVYRAdvice> target(new cVYRAdvice());
    EXPECT_FALSE(records.Read(*target, cut));
    EXPECT_TRUE(target->GetEffects().empty());
}

TEST(AdviceText, PercentEscapesDecodeWholePairsOnly)
{
    struct sCase
    {
        const char* in;
        const char* want;
    };
    // In %%41 the first sign is followed by %4, which is no hex pair, so it stays and decoding
    // resumes at the second sign, where %41 gives A. Malformed input is copied, not refused.
    const sCase cases[] = {
        {"a%21b", "a!b"}, {"%2a%2A", "**"}, {"50%", "50%"}, {"%4", "%4"},
        {"%zz1", "%zz1"}, {"%%41", "%A"},   {"", ""},
    };
    for (const sCase& c : cases)
    {
        // Old content shows that the output is replaced, also for empty input.
        std::string out = "old";
        EXPECT_TRUE(DecodePercentEscapes(c.in, out));
        EXPECT_EQ(out, c.want) << c.in;
    }
}

} // namespace
