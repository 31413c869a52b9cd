/*
 * Drives the command parser line by line and checks variable expansion, namespaces, definitions,
 * blocks, the typed set commands and the life cycle. Each line is tokenized, expanded and handed
 * to a command; "probe" copies the tokens it receives, which makes the expansion visible. One
 * parser serves a whole test, so variables, scopes and open blocks carry over from one Run to the
 * next. Errors arrive as exceptions and leave the parser usable, which many tests rely on by
 * continuing after a failure.
 */
#include "script/KWCommandArguments.h"
#include "script/cKWBlockCommand.h"
#include "script/cKWCommand.h"
#include "script/cKWCommandParser.h"
#include "script/cParseError.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using cLines = std::vector<std::string>;

// "probe" keeps the tokens of each line it runs, as the handler got them.
class cProbeCommand : public cKWCommand
{
public:
    explicit cProbeCommand(std::vector<cLines>& seen) : mSeen(seen) {}
    void Execute(cKWTokenList& tokens, cKWCommandParser*) override
    {
        cLines line;
        for (const cPXString& token : tokens)
            line.push_back(token.str());
        mSeen.push_back(line);
    }

private:
    std::vector<cLines>& mSeen;
};

// "block" opens a block with the sub-command "inner", which consumes "-known".
class cTestBlock : public cKWBlockCommand
{
public:
    explicit cTestBlock(int& ended) : mEnded(ended) {}
    // The sub-command is registered with the block, not with the parser, so "inner" is known only
    // while the block is open.
    void OnRegistered() override { RegisterCommandHandler("inner", new cInner); }
    void Execute(cKWTokenList&, cKWCommandParser* parser) override { BeginBlock(parser); }
    void OnBlockEnd(cKWCommandParser*) override { ++mEnded; }

private:
    class cInner : public cKWCommand
    {
    public:
        void Execute(cKWTokenList& tokens, cKWCommandParser*) override
        {
            cKWArgumentList args;
            // Taking the switch marks it as consumed. The parser's check after the command then
            // finds only switches that nobody asked for.
            GetSwitchArguments(args, tokens, "known", 0);
        }
    };
    int& mEnded;
};

class CommandParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init comes first, as it sets up the built-in commands that the tests use beside these
        // two.
        parser->Init();
        parser->AddCommand("probe", new cProbeCommand(seen));
        parser->AddCommand("block", new cTestBlock(ended));
    }

    void Run(const cLines& lines)
    {
        // An exception ends the loop, so the lines after a failing one are not run.
        for (const std::string& line : lines)
            parser->ParseLine(line.c_str());
    }
    std::string ErrorOf(const cLines& lines)
    {
        try
        {
            Run(lines);
        }
        catch (const cParseError& error)
        {
            return error.GetMessage();
        }
        return "";
    }
    std::string Variable(const char* name)
    {
        const char* value = parser->LookupVariable(name);
        // The marker keeps a missing variable apart from one that holds an empty text.
        return value ? value : "<none>";
    }
    // What "probe" got as its first argument from the line.
    std::string Probed(const std::string& line)
    {
        // Clearing first ensures that the answer comes from this line and not from an earlier
        // probe.
        seen.clear();
        Run({"probe " + line});
        return seen.empty() || seen.back().size() < 2 ? "<none>" : seen.back()[1];
    }

    cKWRefPtr<cKWCommandParser> parser{new cKWCommandParser()};
    std::vector<cLines> seen;
    int ended = 0;
};

} // namespace

TEST_F(CommandParser, ExpandsVariablesWrappingWordsInsideLongerTexts)
{
    parser->SetVariable("x", "1 2");
    // A value is wrapped in brackets only where an unbraced reference stands as a separate word
    // inside a longer text: "(a $x)" gives "a (1 2)". Touching other characters, as in "($x,3)" or
    // "(a$x)", or using braces inserts it bare. A reference that is the whole token needs no
    // wrapping, and a stray closing brace after it is swallowed.
    const struct
    {
        const char* line;
        const char* token;
    } cases[] = {
        {"$x", "1 2"},       {"(a $x)", "a (1 2)"}, {"(${x}y)", "1 2y"}, {"$x}", "1 2"},
        {"($x,3)", "1 2,3"}, {"($x b)", "(1 2) b"}, {"(a$x)", "a1 2"},   {"(${x} b)", "1 2 b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.token, Probed(c.line)) << c.line;
    // A value is tokenized again by eval, so the wrapped value stays one token.
    Run({"eval (probe $x)"});
    EXPECT_EQ((cLines{"probe", "1 2"}), seen.back());
    EXPECT_EQ("Unknown variable: 'y'", ErrorOf({"probe $y"}));
    EXPECT_EQ("Unknown variable: ''", ErrorOf({"probe $"}));
}

TEST_F(CommandParser, NamespacesQualifyAndFindVariables)
{
    // Names are stored with their scope, here "ns:v" and "ns:inner:w". Lookup tries the current
    // scope and then the outer ones, so $v is found from inside "inner", and "inner:w" from inside
    // "ns".
    Run({"namespace ns", "set v 1", "namespace inner", "set w 2"});
    EXPECT_EQ("1", Probed("$v"));
    EXPECT_EQ("2", Probed("$w"));
    EXPECT_EQ("ns:inner:", parser->GetScope());
    Run({"end"});
    EXPECT_EQ("1", Probed("$v"));
    EXPECT_EQ("2", Probed("$inner:w"));
    Run({"end"});
    EXPECT_EQ("1", Probed("$ns:v"));
    EXPECT_EQ("2", Probed("$ns:inner:w"));
    EXPECT_EQ("Unknown variable: 'v'", ErrorOf({"probe $v"}));
    EXPECT_EQ("1", Variable("ns:v"));
    // Popping at the global scope changes nothing and does not throw.
    parser->PopScope();
    EXPECT_EQ("", parser->GetScope());
    parser->RemoveVariable("v");
    EXPECT_EQ("1", Variable("ns:v")) << "removal is by the exact name";
    parser->RemoveVariable("ns:v");
    EXPECT_EQ("<none>", Variable("ns:v"));
}

TEST_F(CommandParser, DefinitionsRecordRawLinesAndRunWithArguments)
{
    // The body is kept as text, so "later" need not exist yet. With (x 5), %a becomes x and %b
    // becomes 5, and the first body line runs as "set x 5".
    Run({"define d (a b)", "set %a %b", "probe $later", "enddef", "set later first",
         "create d (x 5)"});
    EXPECT_EQ("5", Variable("x"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ("first", seen.back()[1]) << "the reference is expanded when the definition runs";
    Run({"set later second", "create d (y 6)"});
    EXPECT_EQ("second", seen.back()[1]);
    EXPECT_EQ("Wrong number of arguments", ErrorOf({"create d (x)"}));

    Run({"define bad (p)", "probe $missing", "enddef", "define outer ()", "probe ok",
         "create bad (1)", "enddef"});
    EXPECT_EQ("Unknown variable: 'missing' in definition bad:1", ErrorOf({"create bad (1)"}));
    EXPECT_EQ("Unknown variable: 'missing' in definition bad:1 in definition outer:2",
              ErrorOf({"create outer ()"}));
    // An unknown parameter is not noticed while recording, only when the line runs.
    Run({"define q (p)", "probe %nope", "enddef"});
    EXPECT_EQ("Unknown parameter: 'nope' in definition q:1", ErrorOf({"create q (1)"}));
}

TEST_F(CommandParser, ArrayCreateRunsADefinitionPerIndex)
{
    // The definition receives the index first and the total second, so a count of 3 runs it with
    // 0, 1 and 2. A count of zero or less runs nothing and is no error.
    Run({"define d (i n)", "probe %i %n", "enddef"});
    const struct
    {
        const char* line;
        std::vector<cLines> runs;
    } cases[] = {
        {"arrayCreate d 3", {{"probe", "0", "3"}, {"probe", "1", "3"}, {"probe", "2", "3"}}},
        {"arrayCreate d 0", {}},
        {"arrayCreate d -2", {}},
    };
    for (const auto& c : cases)
    {
        seen.clear();
        Run({c.line});
        EXPECT_EQ(c.runs, seen) << c.line;
    }
}

TEST_F(CommandParser, SelfReferenceEndsWithAParseError)
{
    Run({"define r ()", "create r ()", "enddef"});
    // Every level adds its own definition and line to the message, so only a part of it is
    // searched for. The eval case below adds no locations and can be compared whole.
    EXPECT_NE(std::string::npos, ErrorOf({"create r ()"}).find("Commands nested too deeply"));
    // The stored value contains its own reference, and eval expands it afresh on each pass, so the
    // nesting limit is what ends it.
    parser->SetVariable("x", "eval $x");
    EXPECT_EQ("Commands nested too deeply", ErrorOf({"eval $x"}));
    // The parser works on after both.
    EXPECT_EQ("1", Probed("1"));
}

TEST_F(CommandParser, BlocksFindSubCommandsAndCheckTheirSwitches)
{
    EXPECT_EQ("Unknown command 'inner'", ErrorOf({"inner"}));
    // The block stays open after this call, and the checks up to "end" depend on that.
    Run({"block", "inner -known"});
    EXPECT_EQ("Unexpected switch: -other", ErrorOf({"inner -other"}));
    // "-known" has been consumed, so the message names the other switch.
    EXPECT_EQ("Unexpected switch: -other", ErrorOf({"inner -known -other"}));
    // Switches on the parser's own commands are not checked.
    Run({"probe -other"});
    Run({"end"});
    EXPECT_EQ(1, ended);
    EXPECT_EQ("Unknown command 'inner'", ErrorOf({"inner"}));
    EXPECT_EQ("Not inside a block!", ErrorOf({"end"}));
}

TEST_F(CommandParser, SetFamilyStoresTypedValues)
{
    // Scale and mult apply before add: 1 * 0.5 + 0.25 gives the red 0.75. An alpha given by switch
    // replaces the old one unscaled, and an alpha of 1 is left out of the stored text. A missing
    // third vector component counts as 0, so (1 2) plus (1 1 1) is "2 3 1".
    const struct
    {
        const char* line;
        const char* value;
    } cases[] = {
        {"set v (a b)", "a b"},
        {"seti v 2.5", "2"},
        {"seti v 3.5", "4"},
        {"setf v 1/4", "0.25"},
        {"setc v (0.5 0.5 0.5) -scale 2", "1 1 1"},
        {"setc v (0.5 0.5 0.5) -scale 2 -alpha 0.25", "1 1 1 0.25"},
        {"setc v (0.5 0.5 0.5) -scale 2 -alpha 1", "1 1 1"},
        {"setc v (1 1 1 0.5) -mult (0.5 0.5 0.5 0.5) -add (0.25 0 0 0)", "0.75 0.5 0.5 0.25"},
        {"setv3 v (1 2) -add (1 1 1)", "2 3 1"},
        {"setv3 v (1 2 3) -scale 2 -mult (1 0 1)", "2 0 6"},
    };
    for (const auto& c : cases)
    {
        Run({c.line});
        EXPECT_EQ(c.value, Variable("v")) << c.line;
    }
}

TEST_F(CommandParser, VersionReadsTheLeadingInteger)
{
    // Text after the number is ignored, and text without a leading number gives 0 rather than an
    // error.
    const struct
    {
        const char* line;
        Sint32 version;
    } cases[] = {{"version 2abc", 2}, {"version -3", -3}, {"version abc", 0}, {"version 7", 7}};
    for (const auto& c : cases)
    {
        Run({c.line});
        EXPECT_EQ(c.version, parser->GetVersion()) << c.line;
    }
}

TEST_F(CommandParser, ReportsErrors)
{
    const struct
    {
        cLines lines;
        const char* message;
    } cases[] = {
        {{"nothing"}, "Unknown command 'nothing'"},
        {{"version"}, "wrong number of arguments"},
        {{"trace a b"}, "wrong number of arguments"},
        {{"list"}, "unimplemented"},
        {{"eval"}, "Wrong number of arguments"},
        {{"set a"}, "not enough arguments"},
        {{"seti a x"}, "Unknown function 'x'"},
        {{"namespace"}, "Expected (one) namespace name"},
        {{"namespace a b"}, "Expected (one) namespace name"},
        {{"enddef"}, "Found enddef without matching define"},
        {{"define d"}, "Expecting at least 2 arguments"},
        {{"define d ()", "define e ()"}, "Nested definitions not allowed"},
        {{"create d"}, "wrong number of arguments"},
        {{"create none ()"}, "Unknown definition: 'none'"},
        {{"arrayCreate d"}, "Wrong number of arguments"},
        {{"probe 'open"}, "Missing end quote"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.message, ErrorOf(c.lines)) << c.lines.front();
        // The row that nests a define leaves a recording open. Without this, the lines of the next
        // row would be recorded instead of run.
        parser->CancelDefinition();
    }
    // Empty lines and comments do nothing.
    Run({"", "   ", "# note"});
    // A null line is accepted and does nothing.
    parser->ParseLine(nullptr);
}

TEST_F(CommandParser, ResetAndShutdownKeepWhatTheyShould)
{
    // The namespace is left open on purpose, to see what Reset does to it.
    Run({"set kept 1", "namespace ns", "define d ()", "probe", "enddef", "version 3"});
    parser->Reset();
    EXPECT_EQ(0, parser->GetVersion());
    EXPECT_EQ("", parser->GetScope());
    EXPECT_EQ("1", Variable("kept"));
    EXPECT_EQ("Unknown definition: 'd'", ErrorOf({"create d ()"}));
    // Reset emptied the scope text and dropped the definitions but kept the block, so one "end"
    // still succeeds and the second fails.
    Run({"end"});
    EXPECT_EQ("Not inside a block!", ErrorOf({"end"})) << "the open block was kept";

    Run({"define open ()"});
    parser->Reset();
    EXPECT_TRUE(parser->IsRecording()) << "a recording survives Reset";
    parser->CancelDefinition();
    EXPECT_FALSE(parser->IsRecording());

    // Shutdown removes even the built-in commands, and a new Init brings them back.
    parser->Shutdown();
    EXPECT_EQ("Unknown command 'set'", ErrorOf({"set a 1"}));
    parser->Init();
    Run({"set a 1"});
    EXPECT_EQ("1", Variable("a"));
}

TEST_F(CommandParser, AnswersItsInterfacesAndCountsReferences)
{
    // Both identifiers must yield the same interface pointer. Each successful query adds a
    // reference that has to be released.
    for (Uint32 iid : {kKWUnknownIID, kKWCommandParserIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(parser->QueryInterface(iid, &out)) << iid;
        EXPECT_EQ(static_cast<cIKWCommandParser*>(parser.get()), out);
        static_cast<cIKWCommandParser*>(out)->Release();
    }
    // Pointing the variable at itself gives a recognisable value, which shows that a refused query
    // does not write to its output.
    void* untouched = &untouched;
    EXPECT_FALSE(parser->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(&untouched, untouched);
    EXPECT_EQ(parser.get(), parser->GetParser());
    EXPECT_TRUE(parser->IsReady());
}
