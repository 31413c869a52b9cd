/*
 * Tests commands from registration to result, with real message and command servers inside a local
 * framework. A command line or an ID with a parameter set becomes a command message; the fixture's
 * target receives it, notes the input and may fill the output, whose result code comes back as the
 * return value. The parameter set is tested first without any server, since the later tests read
 * their results through it. Setup installs the framework and starts the servers, and teardown
 * undoes this in reverse.
 */
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandListener.h"
#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "tests/framework/MessageTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr Uint32 kEcho = 0x7e576001;
constexpr Uint32 kQuiet = 0x7e576002;
constexpr Uint32 kOther = 0x7e576003;
constexpr Uint32 kWordResult = 0x7e576004;

std::string _Text(const cKWVariant& value)
{
    cPXString text;
    value.GetString(text);
    return text.str();
}

// Records what it is told, as "+id name format" and "-id".
class cRecordingListener : public cCountedTarget<cIKWCommandListener, 0x7e576100>
{
public:
    bool RegisterFunction(Uint32 id, const cIKWString& name, const cIKWString& format) override
    {
        // The low byte is enough to tell the test IDs apart: 0x7e576001 is logged as "+1 Echo Echo
        // words...". An empty format leaves a trailing space, as in "+2 Quiet ".
        log.push_back("+" + std::to_string(id & 0xff) + " " + name.ToChar() + " " +
                      format.ToChar());
        return true;
    }
    bool UnregisterFunction(Uint32 id, const cIKWString&, const cIKWString&) override
    {
        log.push_back("-" + std::to_string(id & 0xff));
        return true;
    }
    std::vector<std::string> log;
};

// A framework with a running message server and command server, and a command set that
// answers kEcho by copying its arguments to the output and kQuiet by doing nothing.
class CommandServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        // The message server starts first and stops last, so it is running whenever the command
        // server is.
        messages->Init();
        commands->Init();
        // Runs inside the message server's delivery, once for each command that reaches the shared
        // target.
        set->onMessage = [this](cIKWMessage* message)
        {
            void* raw = nullptr;
            // A failed ASSERT leaves only this lambda; the test goes on with the command
            // unanswered.
            ASSERT_TRUE(message->QueryInterface(kKWCommandMessageIID, &raw));
            cKWRefPtr<cKWCommandMessage> command;
            // Attach takes over the reference that QueryInterface handed out, so the smart
            // pointer's release balances it.
            command.Attach(static_cast<cKWCommandMessage*>(raw));
            // The message carries the same two sets as data items 1 and 2; these checks compare
            // pointers, not contents.
            EXPECT_EQ(message->GetDataAs<cKWCommandParameters>(1), command->GetInputParameters());
            EXPECT_EQ(message->GetDataAs<cKWCommandParameters>(2), command->GetOutputParameters());
            // Stores a copy, so tests can look at the input after the message and its set are
            // gone.
            seen.push_back(*command->GetInputParameters());
            // Puts text where a number belongs, for the test of results that cannot be read as
            // one.
            if (message->GetType() == kWordResult)
                command->GetOutputParameters()->SetValue(kKWCommandResultKey, cKWVariant("done"));
            if (message->GetType() != kEcho)
                return;
            cKWCommandParameters& in = *command->GetInputParameters();
            cKWCommandParameters& out = *command->GetOutputParameters();
            // The walk also visits a result code if the input holds one; SetResult below then
            // overwrites the copy.
            for (Sint32 key = in.FirstKey(); key != cKWCommandParameters::kNoKey;
                 key = in.NextKey(key))
                out.SetValue(static_cast<Uint32>(key), in.GetValue(static_cast<Uint32>(key)));
            // Neither 2 nor 7 is the 0 that a silent handler yields, so a test can tell that the
            // echo really ran. The word "fail" in any argument, in any case, selects 2.
            out.SetResult(in.MatchesText(cKWCommandParameters::kAnyKey, "fail", false) ? 2 : 7);
        };
        ASSERT_TRUE(commands->RegisterCommand(kEcho, "Echo", "Echo words..."));
        ASSERT_TRUE(commands->RegisterCommand(kQuiet, "Quiet", nullptr));
        messages->AddTarget(set, kEcho);
        messages->AddTarget(set, kQuiet);
    }
    void TearDown() override
    {
        commands->Shutdown();
        messages->Shutdown();
        KWSetFrameWork(nullptr);
    }

    // Declared first and so destroyed last, after the fixture's own references to the servers are
    // gone.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cTestTarget> set{new cTestTarget("set")};
    // One entry per delivered command, in order of running. An empty list proves that nothing
    // reached the target.
    std::vector<cKWCommandParameters> seen;
};

} // namespace

TEST(CommandParameters, HoldValuesByKeyWithAnEmptyDefault)
{
    cKWRefPtr<cKWCommandParameters> set(new cKWCommandParameters());
    // A missing key reads as an empty variant, while FindValue returns null and so tells "missing"
    // from "empty".
    EXPECT_EQ(set->GetValue(3).GetType(), cKWVariant::kTypeEmpty);
    EXPECT_EQ(set->FindValue(3), nullptr);
    EXPECT_EQ(set->FirstKey(), cKWCommandParameters::kNoKey);
    // Starts with a value that the set never holds, so a result left over from a failed call would
    // show.
    Sint32 result = 99;
    EXPECT_FALSE(set->GetResult(result));

    set->SetValue(2, cKWVariant(Uint32{5}));
    set->SetResult(-3);
    set->SetValue(0, cKWVariant("zero"));
    ASSERT_NE(set->FindValue(2), nullptr);
    EXPECT_TRUE(set->GetResult(result));
    EXPECT_EQ(result, -3);
    EXPECT_EQ(set->GetParameterCount(), 2u) << "the result code is no argument";

    std::vector<Sint32> keys;
    // Keys come out in ascending order although 2 was set before 0, and the result key follows the
    // arguments. Unlike GetParameterCount, the walk includes it.
    for (Sint32 key = set->FirstKey(); key != cKWCommandParameters::kNoKey; key = set->NextKey(key))
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<Sint32>{0, 2, static_cast<Sint32>(kKWCommandResultKey)}));

    // Appending goes behind the highest argument key: 2 is taken, so the text lands at 3. The gap
    // at 1 is not filled, and the result key does not count as an argument.
    set->AppendString("three", 5);
    EXPECT_EQ(_Text(set->GetValue(3)), "three");
    // Removal shifts the later arguments down by one: keys 0, 2, 3 become 1, 2. The gap moves
    // along, so key 0 is now free.
    EXPECT_TRUE(set->RemoveParameter(0));
    EXPECT_FALSE(set->RemoveParameter(0x7e57));
    // The result code cannot be removed as if it were an argument.
    EXPECT_FALSE(set->RemoveParameter(kKWCommandResultKey));
    EXPECT_EQ(set->FindValue(0), nullptr);
    EXPECT_EQ(_Text(set->GetParameter(1)), "5") << "the arguments behind moved down";
    EXPECT_EQ(_Text(set->GetParameter(2)), "three");
    EXPECT_TRUE(set->GetResult(result)) << "the result keeps its key";
    cPXString word;
    EXPECT_TRUE(set->GetParameterString(2, word));
    EXPECT_FALSE(set->GetParameterString(0, word));

    set->Clear();
    EXPECT_EQ(set->GetParameterCount(), 0u);
}

TEST(CommandParameters, MatchTextByKeyOrAnywhere)
{
    cKWRefPtr<cKWCommandParameters> set(new cKWCommandParameters());
    set->AppendString("Alpha", 5);
    set->AppendValue(cKWVariant(Sint32{12}));
    set->SetResult(0);
    struct cCase
    {
        Sint32 key;
        const char* text;
        bool caseSensitive;
        bool matches;
    };
    // Numbers are compared through their text, so 12 matches "12". Key 2 holds nothing and cannot
    // match. The search over any key passes over the result code, which is why "0" is not found
    // although the result is 0. A null text matches nothing.
    const cCase cases[] = {
        {0, "Alpha", true, true},
        {0, "alpha", true, false},
        {0, "ALPHA", false, true},
        {1, "12", true, true},
        {2, "Alpha", false, false},
        {cKWCommandParameters::kAnyKey, "alpha", false, true},
        {cKWCommandParameters::kAnyKey, "12", true, true},
        {cKWCommandParameters::kAnyKey, "0", true, false},
        {0, nullptr, true, false},
    };
    for (const cCase& c : cases)
        EXPECT_EQ(set->MatchesText(c.key, c.text, c.caseSensitive), c.matches)
            << c.key << " " << (c.text ? c.text : "null");
}

TEST_F(CommandServer, RefusesCommandsWithoutIdOrNameAndIdsTwice)
{
    EXPECT_FALSE(commands->RegisterCommand(0, "Zero", nullptr));
    EXPECT_FALSE(commands->RegisterCommand(kOther, nullptr, nullptr));
    EXPECT_FALSE(commands->RegisterCommand(kOther, "", nullptr));
    EXPECT_FALSE(commands->RegisterCommand(kEcho, "EchoAgain", nullptr));
    cPXString name;
    // The refused second registration must leave the first name in place.
    EXPECT_TRUE(commands->GetCommandName(kEcho, name));
    EXPECT_EQ(name.str(), "Echo");
    EXPECT_FALSE(commands->GetCommandName(kOther, name));
    EXPECT_FALSE(commands->UnregisterCommand(kOther));
    EXPECT_TRUE(commands->Unregister(kQuiet));
    EXPECT_FALSE(commands->GetCommandName(kQuiet, name));

    // A row with ID 0 ends the table early. Of the four rows only the first two are registered,
    // although the count passed is 4.
    const KWCommandRecord table[] = {{kOther, "Other", "help"},
                                     {0x7e576004, "Fourth", nullptr},
                                     {0, "End", nullptr},
                                     {0x7e576005, "AfterTheEnd", nullptr}};
    EXPECT_TRUE(commands->RegisterCommands(table, 4));
    EXPECT_TRUE(commands->GetCommandName(0x7e576004, name));
    EXPECT_FALSE(commands->GetCommandName(0x7e576005, name));
    // Unregistering stops at the same end row and still succeeds, though the fourth row was never
    // registered.
    EXPECT_TRUE(commands->UnregisterCommands(table, 4));
    EXPECT_FALSE(commands->GetCommandName(kOther, name));
}

TEST_F(CommandServer, ListenersHearEveryCommandThenEveryChange)
{
    cKWRefPtr<cRecordingListener> listener(new cRecordingListener());
    ASSERT_TRUE(commands->AddListener(listener));
    EXPECT_FALSE(commands->AddListener(listener));
    EXPECT_FALSE(commands->AddListener(nullptr));
    // A new listener is told at once about the commands that already exist. Quiet was registered
    // with a null help text, which arrives as an empty format.
    EXPECT_EQ(listener->log, (std::vector<std::string>{"+1 Echo Echo words...", "+2 Quiet "}));
    commands->RegisterCommand(kOther, "Other", "o");
    commands->UnregisterCommand(kQuiet);
    EXPECT_EQ(listener->log.back(), "-2");
    EXPECT_EQ(listener->log[2], "+3 Other o");
    listener->log.clear();
    EXPECT_TRUE(commands->RemoveListener(listener));
    EXPECT_FALSE(commands->RemoveListener(listener));
    // On leaving, a listener hears an unregistration for each command still present. Quiet (2) had
    // already gone, so only 1 and 3 are reported.
    EXPECT_EQ(listener->log, (std::vector<std::string>{"-1", "-3"}));
    commands->RegisterCommand(kQuiet, "Quiet", nullptr);
    // The log stays at two entries because a removed listener hears of no later registration.
    EXPECT_EQ(listener->log.size(), 2u);
    // Only the test's own reference is left, so the server dropped the one it took when the
    // listener was added.
    EXPECT_EQ(listener->GetRefCount(), 1u);
}

TEST_F(CommandServer, ACommandTravelsAsACommandMessageAndItsResultComesBack)
{
    cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    in->AppendString("hello", 5);
    EXPECT_EQ(commands->ExecuteCommand(kEcho, in, out), 7);
    EXPECT_EQ(_Text(out->GetValue(0)), "hello");
    EXPECT_EQ(set->types, std::vector<Uint32>{kEcho});

    cKWRefPtr<cKWCommandParameters> quietOut(new cKWCommandParameters());
    // The handler dereferences both sets, so a null input must reach it as an empty set, not as a
    // null pointer.
    EXPECT_EQ(commands->Execute(kQuiet, nullptr, quietOut), 0) << "no result left means success";
    Sint32 stored = 99;
    // The default 0 is also written into the caller's output set, not just returned.
    EXPECT_TRUE(quietOut->GetResult(stored));
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(commands->ExecuteCommand(kQuiet, nullptr, nullptr), 0) << "own sets when none";
    // Counts one echo and two quiet runs; the last had no arguments because the server supplied an
    // empty input set.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back().GetParameterCount(), 0u);
}

TEST_F(CommandServer, CommandLinesSplitIntoWordsWithQuotes)
{
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    // A length of -1 takes the whole text. Surrounding blanks and the tab are skipped, the name
    // matches without regard to case, and "" counts as an empty word. The name itself is no
    // argument, so four remain.
    EXPECT_EQ(commands->ExecuteCommandLine("  echo one \"two words\" \"\"  3\t", -1, out), 7);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].GetParameterCount(), 4u);
    EXPECT_EQ(_Text(out->GetValue(0)), "one");
    EXPECT_EQ(_Text(out->GetValue(1)), "two words");
    EXPECT_EQ(_Text(out->GetValue(2)), "");
    EXPECT_EQ(_Text(out->GetValue(3)), "3");
    // Nine characters cover "Echo fail", so the handler sees just "fail" and answers 2. "and more"
    // never becomes arguments.
    EXPECT_EQ(commands->ExecuteCommandText("Echo fail and more", 9, nullptr), 2)
        << "the length cuts the line";
    EXPECT_EQ(seen.back().GetParameterCount(), 1u);

    std::string longest = "Echo";
    // Starts at 1 because the command name is a word too: Echo plus 511 times "w" makes 512.
    for (Uint32 i = 1; i < kKWCommandMaxWords; ++i)
        longest += " w";
    EXPECT_EQ(commands->ExecuteCommandLine(longest.c_str(), -1, nullptr), 7) << "512 words run";
}

TEST_F(CommandServer, BadCommandLinesFailWithoutRunningAnything)
{
    std::string tooMany = "Echo";
    // Starts at 0, so Echo plus 512 times "w" makes 513 words, one more than allowed.
    for (Uint32 i = 0; i < kKWCommandMaxWords; ++i)
        tooMany += " w";
    struct cCase
    {
        const char* name;
        const char* text;
    };
    const cCase cases[] = {
        {"unbalanced quotes", "Echo \"open"},
        {"stray quote", "Echo a\"b"},
        {"more than 512 words", tooMany.c_str()},
        {"unknown command", "Nope 1 2"},
        {"empty line", ""},
        {"blank line", " \t "},
        {"no text", nullptr},
    };
    // Each line must fail in the return value and in the output set alike, and leave no arguments
    // behind in that set.
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
        EXPECT_EQ(commands->ExecuteCommandLine(c.text, -1, out), kKWCommandStatusFailed);
        Sint32 result = 0;
        EXPECT_TRUE(out->GetResult(result));
        EXPECT_EQ(result, kKWCommandStatusFailed);
        EXPECT_EQ(out->GetParameterCount(), 0u);
    }
    // Shows that the lines were refused before any message was sent, not answered with a failure
    // by the handler.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(commands->ExecuteCommand(kOther, nullptr, nullptr), kKWCommandStatusFailed)
        << "unknown id";
}

TEST_F(CommandServer, FormattedLinesRunUpTo511Characters)
{
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    EXPECT_EQ(commands->ExecuteCommandFormat(out, "Echo %d %s", 42, "x"), 7);
    EXPECT_EQ(_Text(out->GetValue(0)), "42");
    // The format expands to an empty line, which fails like any other line without a command.
    EXPECT_EQ(commands->ExecuteCommandFormat(nullptr, "%s", ""), 2);
    // "Echo " takes 5 characters, so 506 letters fill the line to exactly 511. One letter more
    // makes 512 and is refused.
    const std::string fits(511 - 5, 'a');
    EXPECT_EQ(commands->ExecuteCommandFormat(nullptr, "Echo %s", fits.c_str()), 7);
    const std::string over(512 - 5, 'a');
    EXPECT_EQ(commands->ExecuteCommandFormat(nullptr, "Echo %s", over.c_str()), 2)
        << "refused rather than cut";
    // Only the line with 42 and the one of 511 characters ran; a shortened line would have added a
    // third entry.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CommandServer, CommandsAndOutputsTurnBackIntoText)
{
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    commands->ExecuteCommandLine("Echo a \"b c\" \"\"", -1, out);
    cPXString text;
    ASSERT_TRUE(commands->CommandToText(kEcho, &seen[0], text));
    // Quotes return only where they are needed to split the text the same way again: around words
    // with blanks and around empty words.
    EXPECT_EQ(text.str(), "Echo a \"b c\" \"\"");
    EXPECT_TRUE(commands->CommandToText(kQuiet, nullptr, text));
    EXPECT_EQ(text.str(), "Quiet");
    EXPECT_FALSE(commands->CommandToText(kOther, nullptr, text));

    ASSERT_TRUE(commands->OutputToText(*out, text));
    // The result code leads the output text, followed by the arguments quoted as in a command
    // line.
    EXPECT_EQ(text.str(), "7 a \"b c\" \"\"");

    cKWCommandParameters* made = nullptr;
    ASSERT_TRUE(commands->CreateParameters(&made));
    // The new set comes with one reference that belongs to the caller, hence the Release at the
    // end.
    EXPECT_EQ(made->GetRefCount(), 1u);
    made->AppendString("x", 1);
    EXPECT_EQ(commands->ExecuteCommand(kEcho, made, nullptr), 7);
    made->Release();
}

TEST_F(CommandServer, ACommandCanBringItsOwnTarget)
{
    cKWRefPtr<cTestTarget> target(new cTestTarget("own"));
    // The target passed here receives the command's messages without an AddTarget call from the
    // test.
    ASSERT_TRUE(commands->RegisterCommand(kOther, "Other", nullptr, target));
    EXPECT_EQ(commands->ExecuteCommandLine("other", -1, nullptr), 0);
    EXPECT_EQ(target->types, std::vector<Uint32>{kOther});
    commands->UnregisterCommand(kOther);
    EXPECT_EQ(target->GetRefCount(), 1u) << "the message server let go of it";
    // Sends the message directly, past the command server, to show that the message server no
    // longer knows the target.
    messages->Send(KWCreateMessage(kOther).get());
    EXPECT_EQ(target->types.size(), 1u);
}

TEST_F(CommandServer, NothingRunsWithoutExecutorOrMessageServer)
{
    EXPECT_EQ(KWGetCachedCommandServer(), static_cast<cIKWCommandServer*>(commands.get()));
    cKWRefPtr<cIKWCommandServer> found;
    EXPECT_TRUE(GetCommandServerService(found));
    found.Reset();

    messages->Shutdown();
    // The message server is stopped and then taken out of the framework, while Echo stays
    // registered. The failures below therefore come from delivery, not from an unknown command.
    frameWork.RemoveSystemService(messages);
    EXPECT_EQ(commands->ExecuteCommand(kEcho, nullptr, nullptr), 2) << "no message server";
    cKWRefPtr<cKWCommandParameters> failed(new cKWCommandParameters());
    EXPECT_EQ(commands->ExecuteCommandLine("Echo", -1, failed), 2);
    Sint32 result = 0;
    EXPECT_TRUE(failed->GetResult(result));
    EXPECT_EQ(result, 2) << "the output set carries the failure";

    // Teardown shuts both servers down again after this, so a second Shutdown must do no harm.
    commands->Shutdown();
    EXPECT_EQ(commands->ExecuteCommandLine("Echo", -1, nullptr), 2) << "no executor";
    EXPECT_EQ(commands->ExecuteCommand(kEcho, nullptr, nullptr), 2);
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    cPXString text;
    EXPECT_FALSE(commands->OutputToText(*out, text));
    cPXString name;
    EXPECT_FALSE(commands->GetCommandName(kEcho, name)) << "stopping drops the commands";
    EXPECT_TRUE(seen.empty());
}

TEST_F(CommandServer, AResultThatIsNoNumberFailsTheRun)
{
    ASSERT_TRUE(commands->RegisterCommand(kWordResult, "Word", nullptr));
    // RegisterCommand got no target here, so the shared one has to be added for this ID by hand.
    messages->AddTarget(set, kWordResult);
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    // The handler leaves the text "done" under the result key. That is not taken as success: the
    // run fails, and the failure code replaces the text in the output set.
    EXPECT_EQ(commands->ExecuteCommandLine("Word", -1, out), kKWCommandStatusFailed);
    Sint32 result = 0;
    EXPECT_TRUE(out->GetResult(result));
    EXPECT_EQ(result, kKWCommandStatusFailed);
    // The outcome is the same when the caller passes no output set and so could not see the bad
    // value.
    EXPECT_EQ(commands->ExecuteCommand(kWordResult, nullptr, nullptr), kKWCommandStatusFailed);
}
