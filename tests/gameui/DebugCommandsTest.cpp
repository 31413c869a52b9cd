/*
 * Runs debug command lines as a script would and checks their return code, their result values and
 * what they leave behind in the command set, the message system or the clock. Most tests go
 * through one fixture: it registers a command set, executes a line, and keeps the parameters of
 * the last run so that typed readers can pick values out by key. In these tests 0 means done, 2
 * means the command failed, and 1 means a wait that is still open or a directory name that is not
 * known. Application, cheat-code manager and clock are absent unless a test creates them, so
 * several tests check a command both without and with its service.
 */
#include "gameui/commands/cVYRDebugCommands.h"

#include "advisors/clock/cVYR24HourClock.h"
#include "app/VYRServiceCache.h"
#include "app/cVYRCheatCodeManager.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCommandParameters.h"
#include "tests/city/CityFixture.h"
#include "tests/city/FakeApp.h"
#include "tests/util/FakeClock.h"
#include "util/cIKWString.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <string>
#include <vector>

namespace
{

// Every message of the types it is registered for, with its four data words.
class cDebugMessageRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are fixed because the recorder lives on a test's stack; releasing it never
    // deletes it. It must be removed from its message type before the test returns.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // One row per message, type first: "SendMessage 1234 send 1 2 3 4" becomes {1234, 1, 2, 3,
        // 4}.
        got.push_back({message->GetType(), message->GetData(1), message->GetData(2),
                       message->GetData(3), message->GetData(4)});
        return true;
    }
    std::vector<std::vector<Uint32>> got;
};

// Holds a registered command set for the length of one test. The base fixture goes up first and
// comes down last, so the set registers and unregisters while it is still there.
class DebugCommands : public cCityTest
{
protected:
    void SetUp() override
    {
        cCityTest::SetUp();
        set = new cVYRDebugCommands();
        // A fatal check: without the registration no command line in the test body would mean
        // anything, so the body is skipped.
        ASSERT_TRUE(set->Register());
    }
    void TearDown() override
    {
        set->Unregister();
        set.Reset();
        cCityTest::TearDown();
    }
    // Executes one command line and returns its code. Each run gets new parameters, so a value
    // left by an earlier command cannot be mistaken for a result of this one; the checks that a
    // key is absent depend on that.
    Sint32 Run(const std::string& line)
    {
        out.Reset();
        EXPECT_TRUE(commands->CreateParameters(out.AsOutParam()));
        return commands->ExecuteCommandLine(line.c_str(), -1, out);
    }
    // Reads a value of the last run as text. A value that does not convert fails the test and
    // names the key, but the test goes on.
    std::string Text(Uint32 key = 0) const
    {
        cPXString text;
        EXPECT_TRUE(out->GetValue(key).GetString(text)) << key;
        return text.ToChar();
    }
    // Tells a missing value from one that is present but zero or empty, which the typed readers
    // cannot do.
    bool Has(Uint32 key) const { return out->FindValue(key) != nullptr; }
    // The type asked for picks the getter, with Float64 as the fallback for anything not listed.
    // If the conversion fails, the check reports it and the zero-initialised result is returned.
    template <typename T>
    T Value(Uint32 key = 0) const
    {
        cKWVariant value = out->GetValue(key);
        T result{};
        if constexpr (std::is_same_v<T, Sint32>)
            EXPECT_TRUE(value.GetSint32(result));
        else if constexpr (std::is_same_v<T, Uint32>)
            EXPECT_TRUE(value.GetUint32(result));
        else if constexpr (std::is_same_v<T, Uint64>)
            EXPECT_TRUE(value.GetUint64(result));
        else
            EXPECT_TRUE(value.GetFloat64(result));
        return result;
    }

    cKWRefPtr<cVYRDebugCommands> set;
    // Replaced by each run, so results must be read before the next command is executed.
    cKWRefPtr<cKWCommandParameters> out;
};

} // namespace

// The words match in any case and order, and an unknown word gives the full form as if none were
// given. The hour is not padded but minutes and seconds are: 9, 5, 3 reads "9:05:03".
TEST_F(DebugCommands, DatesAndTimesComeFromTheLocalClock)
{
    cFakeClock clock;
    clock.SetLocalTime(2004, 7, 4, 9, 5, 3);
    const struct
    {
        const char* line;
        const char* text;
    } cases[] = {
        {"GetDateAndTime", "7/4/2004 9:05:03"},
        {"GetDateAndTime time", "9:05:03"},
        {"GetDateAndTime DATE", "7/4/2004"},
        {"GetDateAndTime Time date", "7/4/2004 9:05:03"},
        {"GetDateAndTime other", "7/4/2004 9:05:03"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(Text(), c.text) << c.line;
    }
}

// The clock stands at 7.5 seconds. Whole units are cut off, not rounded, so seconds give 7 and
// minutes 0. The finer units are checked as a range, which leaves room for rounding in the
// conversion. A word with no known beginning, such as "hours", gives nanoseconds.
TEST_F(DebugCommands, TimerTimeIsGivenInTheUnitItsWordBeginsWith)
{
    cFakeClock clock;
    clock.SetNanoseconds(7500000000u);
    const struct
    {
        const char* line;
        Uint64 low, high;
    } cases[] = {
        {"GetTimerTime sec", 7, 7},
        {"GetTimerTime Seconds", 7, 7},
        {"GetTimerTime msec", 7499, 7500},
        {"GetTimerTime US", 7499990, 7500010},
        {"GetTimerTime minutes", 0, 0},
        {"GetTimerTime ns", 7499000000u, 7501000000u},
        {"GetTimerTime", 7500000000u, 7500000000u},
        {"GetTimerTime hours", 7500000000u, 7500000000u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.line), 0) << c.line;
        // Read as 64 bits because 7500000000 nanoseconds do not fit in 32.
        const Uint64 value = Value<Uint64>();
        EXPECT_GE(value, c.low) << c.line;
        EXPECT_LE(value, c.high) << c.line;
    }
}

TEST_F(DebugCommands, RandomNumbersStayWithinTheirBounds)
{
    // Repeated because a single draw could fall inside the bounds by chance.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(Run("GetRandomInteger 5 5"), 0);
        EXPECT_EQ(Value<Sint32>(), 5);
        // The high bound lies below the low one here; the draw still comes from 3 up to, but not
        // including, 4.
        Run("GetRandomNumber 3 2");
        const Float64 drawn = Value<Float64>();
        EXPECT_GE(drawn, 3.0);
        EXPECT_LT(drawn, 4.0);
        // Both bounds may come out; the largest high takes no overflow.
        Run("GetRandomInteger -1 1");
        EXPECT_GE(Value<Sint32>(), -1);
        EXPECT_LE(Value<Sint32>(), 1);
        Run("GetRandomInteger 2147483646 2147483647");
        EXPECT_GE(Value<Sint32>(), 2147483646);
        // The full range holds 2^32 values, one more than a 32-bit count can express. Any Sint32
        // would be in bounds, so there is nothing to compare; the command only has to get through.
        Run("GetRandomInteger -2147483648 2147483647");
    }
    // The sequence starts from seed 0 for every set.
    cKWRefPtr<cVYRDebugCommands> fresh(new cVYRDebugCommands());
    cPXRandom seeded(0);
    // Compared on a new set, since the fixture's own generator has already moved on through the
    // draws above.
    EXPECT_EQ(fresh->GetRandom().NextRaw(), seeded.NextRaw());
}

// A script polls with the same line: 1 means keep waiting, 0 means the message came. Collecting
// the 0 ends that wait, so the next identical call opens a new one.
TEST_F(DebugCommands, AWaitForAMessageAnswersOnceAfterItCame)
{
    // Message 0, or a line without a waiter's name, answers 0 at once and leaves no record, so a
    // script polling on it does not hang.
    EXPECT_EQ(Run("WaitForMessage2 0 x"), 0);
    EXPECT_EQ(Run("WaitForMessage2 123"), 0);
    EXPECT_TRUE(set->GetWaits().empty());

    EXPECT_EQ(Run("WaitForMessage2 123 a"), 1);
    EXPECT_EQ(Run("WaitForMessage2 123 b"), 1);
    // Polling again under the same name keeps the one wait; it does not add a second.
    EXPECT_EQ(Run("WaitForMessage2 123 a"), 1);
    EXPECT_EQ(Run("SendMessage 123 send"), 0);
    // Both waiters get the one arrival, each once.
    EXPECT_EQ(Run("WaitForMessage2 123 a"), 0);
    // The arrival is used up for this waiter, so this call waits for the next one. It is the wait
    // cancelled below.
    EXPECT_EQ(Run("WaitForMessage2 123 a"), 1);
    EXPECT_EQ(Run("WaitForMessage2 123 b"), 0);
    // A cancelled waiter takes nothing from the next arrival, and the record goes with the last.
    EXPECT_EQ(Run("CancelWaitForMessage2 123 a"), 0);
    EXPECT_TRUE(set->GetWaits().empty());
    EXPECT_EQ(Run("SendMessage 123"), 0);
    EXPECT_EQ(Run("CancelWaitForMessage2 999 a"), 0);
    // The 123 sent just before had no waiter and was not kept, so this wait starts open. It stays
    // open until the set is unregistered.
    EXPECT_EQ(Run("WaitForMessage2 123 a"), 1);

    // A waiter that comes while an earlier arrival is still uncollected hears the next one.
    EXPECT_EQ(Run("WaitForMessage2 77 a"), 1);
    EXPECT_EQ(Run("WaitForMessage2 77 b"), 1);
    EXPECT_EQ(Run("SendMessage 77"), 0);
    EXPECT_EQ(Run("WaitForMessage2 77 a"), 0);
    EXPECT_EQ(Run("WaitForMessage2 77 c"), 1);
    EXPECT_EQ(Run("SendMessage 77"), 0);
    EXPECT_EQ(Run("WaitForMessage2 77 c"), 0);
    // Two messages arrived since this waiter last asked, yet it collects one answer, and with that
    // the record for 77 is gone.
    EXPECT_EQ(Run("WaitForMessage2 77 b"), 0);
    EXPECT_EQ(set->GetWaits().count(77), 0u);

    // Unregistering drops the waits and the set stops hearing the message.
    set->Unregister();
    EXPECT_TRUE(set->GetWaits().empty());
    SendGameMessageNow(123);
    set->Register();
    // Neither the old wait nor the message sent while the set was unregistered counts: the answer
    // is 1, a new wait.
    EXPECT_EQ(Run("WaitForMessage2 123 a"), 1);
}

TEST_F(DebugCommands, SendMessageSendsAtOnceOrPostsByItsSecondWord)
{
    cDebugMessageRecorder recorder;
    ASSERT_TRUE(messages->AddTarget(&recorder, 1234));
    EXPECT_EQ(Run("SendMessage 1234 send 1 2 3 4"), 0);
    EXPECT_EQ(recorder.got, (std::vector<std::vector<Uint32>>{{1234, 1, 2, 3, 4}}));
    EXPECT_EQ(Run("SendMessage 1234 POST 5 6 7 8"), 0);
    // Still the one row from the direct send: a posted message is not delivered within the
    // command.
    EXPECT_EQ(recorder.got.size(), 1u);
    messages->RemoveTarget(&recorder, 1234);
}

TEST_F(DebugCommands, PathsDirectoriesAndMemoryFigures)
{
    EXPECT_EQ(Run("GetPathDirectory /games/city/save.vyr"), 0);
    EXPECT_EQ(Text(), "/games/city/");
    EXPECT_EQ(Run("GetPathFileName /games/city/save.vyr"), 0);
    EXPECT_EQ(Text(), "save.vyr");
    // The second word set to true drops the extension.
    EXPECT_EQ(Run("GetPathFileName /games/city/save.vyr true"), 0);
    EXPECT_EQ(Text(), "save");
    EXPECT_EQ(Run("GetPathDirectory"), 2);
    EXPECT_EQ(Run("GetPathFileName"), 2);

    // An unknown name answers 1 but still sets an empty text, so reading the value is valid.
    EXPECT_EQ(Run("GetDirectory foo"), 1);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Run("GetDirectory mYpElL"), 0);

    EXPECT_EQ(Run("GetMemInfo"), 0);
    for (Uint32 key = 0; key < 6; ++key)
        EXPECT_TRUE(Has(key)) << key;
    // Key 0 depends on the form of the command: with no word it reads 0 and further figures
    // follow, while with "RAM" it holds the single figure asked for.
    EXPECT_EQ(Value<Uint32>(0), 0u);
    EXPECT_GT(Value<Uint32>(1), 0u);
    EXPECT_EQ(Run("GetMemInfo RAM"), 0);
    EXPECT_GT(Value<Uint32>(0), 0u);
    EXPECT_FALSE(Has(1));
    // An unknown word still succeeds, so a caller can notice it only by the missing value.
    EXPECT_EQ(Run("GetMemInfo nothing"), 0);
    EXPECT_FALSE(Has(0));

    for (const char* line :
         {"ListCommands", "KWLog x", "SetKWLogLevel 3", "Assert 0", "PXCheckHeap"})
        EXPECT_EQ(Run(line), 0) << line;
    // Without a script server or a city these fail.
    EXPECT_EQ(Run("ExecuteScript missing.lua"), 2);
    EXPECT_EQ(Run("GetOccupantCount building"), 2);
    EXPECT_EQ(Run("CreateKWLog"), 2);
    // Without the application window the frame figures read 0.
    EXPECT_EQ(Run("GetFrameCount"), 0);
    EXPECT_EQ(Value<Uint32>(), 0u);
    EXPECT_EQ(Run("GetFrameRate"), 0);
    EXPECT_EQ(Value<Float64>(), 0.0);
    // A snapshot needs a path, a size and a screen; a delay without windows returns at once.
    for (const char* line : {"TakeSnapshot", "TakeSnapshot shot.png 0 0 0 10",
                             "TakeSnapshot shot.png 0 0 10 0", "TakeSnapshot shot.png 0 0 10 10"})
        EXPECT_EQ(Run(line), 2) << line;
    for (const char* line : {"GameDelay frames 3", "GameDelay time 5", "GameDelay 5"})
        EXPECT_EQ(Run(line), 0) << line;
}

// Empty words vanish, and a word with a blank or tab is put in quotes unless it already begins and
// ends with them. A lone leading quote does not count as quoted, so that word gets a full pair
// around it.
TEST(CommandWords, AreJoinedWithQuotesAroundBlanks)
{
    const struct
    {
        std::vector<std::string> words;
        const char* joined;
    } cases[] = {
        {{"a", "b"}, "a b"},
        {{"", "a", "", "b", ""}, "a b"},
        {{"two words", "x"}, "\"two words\" x"},
        {{"tab\there"}, "\"tab\there\""},
        {{"\"kept quoted\""}, "\"kept quoted\""},
        {{"\"half quoted"}, "\"\"half quoted\""},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        cPXString joined;
        VYRJoinCommandWords(c.words, joined);
        EXPECT_STREQ(joined.ToChar(), c.joined);
    }
    cKWRefPtr<cKWCommandParameters> parameters(new cKWCommandParameters());
    parameters->SetValue(0, cKWVariant("skip"));
    parameters->SetValue(2, cKWVariant("b"));
    parameters->SetValue(1, cKWVariant("a"));
    parameters->SetResult(2);
    // Collecting starts at key 1, which leaves out "skip", and follows the keys, not the order in
    // which they were set. The result code is not among the words.
    EXPECT_EQ(VYRCollectCommandWords(parameters, 1), (std::vector<std::string>{"a", "b"}));
}

namespace
{
// Notes the lines of the codes it hears.
class cExecutedCheats final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        const auto* text = message->GetDataAs<cIKWString>(2);
        // A message without text is noted as an empty line, so it would still show up in the
        // comparison.
        lines.push_back(text ? text->ToChar() : "");
        return true;
    }
    std::vector<std::string> lines;
};
} // namespace

// A script runs a cheat line as if typed in the cheat-code dialog: the command's name goes.
TEST_F(DebugCommands, ExecuteCheatRunsTheRestOfItsLineAsACheat)
{
    EXPECT_EQ(Run("ExecuteCheat levy 3"), 2) << "no cheat-code manager";
    cKWRefPtr<cVYRCheatCodeManager> cheats(new cVYRCheatCodeManager());
    cExecutedCheats heard;
    ASSERT_TRUE(cheats->RegisterCheatCode(0x10, cPXString("levy")));
    cheats->AddNotificationTarget(&heard, 0);
    VYRSetCachedCheatCodeManager(cheats.get());
    EXPECT_EQ(Run("ExecuteCheat levy 3"), 0);
    // The command's name and the code word match in any case. The extra blanks disappear, but the
    // cheat keeps its own spelling and is heard as "LEVY".
    EXPECT_EQ(Run("executecheat   LEVY"), 0);
    EXPECT_EQ(Run("ExecuteCheat nothing"), 2) << "not a code word";
    EXPECT_EQ(Run("ExecuteCheat"), 2);
    // The unknown code and the empty line notified nobody, so just the two accepted cheats are
    // here.
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"levy 3", "LEVY"}));
    // Cleared while the manager is still held here, so the cache does not carry it past this test.
    VYRSetCachedCheatCodeManager(nullptr);
}

namespace
{

// An application with a test script folder and a state of the test's choosing.
class cScriptFolderApp final : public cFakeApp
{
public:
    bool GetTestScriptFolder(cIKWString& out) override
    {
        out.FromChar("/home/mayor/TestScripts/");
        return true;
    }
};

} // namespace

// The application's answers reach scripts: its test script folder by name in any case, and the
// state it is in; without an application both read as nothing.
TEST_F(DebugCommands, TheApplicationsScriptFolderAndStateReachScripts)
{
    // A known name with no application behind it succeeds with an empty text, unlike an unknown
    // name, which answers 1.
    EXPECT_EQ(Run("GetDirectory TestScripts"), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Run("GetAppState"), 0);
    EXPECT_EQ(Value<Sint32>(), 0);

    cScriptFolderApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    EXPECT_EQ(Run("GetDirectory testscripts"), 0);
    EXPECT_EQ(Text(), "/home/mayor/TestScripts/");
    for (const Sint32 state : {kVYRAppStateStarting, kVYRAppStateRunning, kVYRAppStateStopping})
    {
        // Changed after the services were cached, so the command has to ask the application on
        // each run.
        app.appState = state;
        EXPECT_EQ(Run("GetAppState"), 0);
        EXPECT_EQ(Value<Sint32>(), state);
    }
    // Both registrations are undone before the application on the stack goes away.
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

// GamePause holds the 24-hour clock by its word or by All, as one more of the clock's pauses:
// a pause the clock had before stays when the script resumes.
TEST_F(DebugCommands, GamePauseHoldsTheDayClockByItsWordOrAll)
{
    cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    ASSERT_TRUE(clock->Init());
    // The last column says whether the clock should stop. Naming other things, or nothing at all,
    // leaves it running.
    const struct
    {
        const char* pause;
        const char* resume;
        bool paused;
    } cases[] = {
        {"GamePause 1 24HourClock", "GamePause 0 24hourclock", true},
        {"GamePause true all", "GamePause false ALL", true},
        {"GamePause 1 Draw Animation SimulationClock", "GamePause 0 Draw Animation SimulationClock",
         false},
        {"GamePause 1", "GamePause 0", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pause);
        EXPECT_EQ(Run(c.pause), 0);
        EXPECT_EQ(clock->IsPausedB(), c.paused);
        EXPECT_EQ(Run(c.resume), 0);
        // Checked after each resume so that a leftover pause cannot carry over into the next case.
        EXPECT_FALSE(clock->IsPausedB());
    }
    // The clock's own pause comes first, then the script's is added and taken away again; one
    // remains, so the clock is still held.
    clock->SetPausedB(true);
    Run("GamePause 1 24HourClock");
    Run("GamePause 0 24HourClock");
    EXPECT_TRUE(clock->IsPausedB()) << "the clock's own pause holds";
    clock->SetPausedB(false);
    clock->Shutdown();
}
