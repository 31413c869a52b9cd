/*
 * Runs script files from a temporary folder through the file parser, with a command parser whose
 * "probe" command records which lines were really executed. The reader resolves includes, strips
 * comments and feeds lines to the parser, then reports the outcome through its return value and
 * status text. Tests therefore compare three things: the result, the status and the recorded
 * probes. The parser and its recordings outlive a single parse, so a test that parses twice sees
 * both sets unless it clears them.
 */
#include "framework/cIKWDirectoryWatcher.h"
#include "framework/cKWMessage.h"
#include "script/cKWCommand.h"
#include "script/cKWCommandFileParser.h"
#include "script/cKWCommandParser.h"
#include "script/cParseError.h"

#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A specialised parser whose "probe" keeps its first argument; it counts its Init and Shutdown.
class cProbeParser : public cKWCommandParser
{
public:
    void Init() override
    {
        // The base is initialised first, so that "probe" joins a command set that is already in
        // place. SetParser runs this again each time the parser is attached.
        cKWCommandParser::Init();
        ++inits;
        AddCommand("probe", new cProbe(probed));
    }
    void Shutdown() override
    {
        ++shutdowns;
        cKWCommandParser::Shutdown();
    }

    std::vector<std::string> probed;
    int inits = 0;
    int shutdowns = 0;

private:
    class cProbe : public cKWCommand
    {
    public:
        explicit cProbe(std::vector<std::string>& probed) : mProbed(probed) {}
        void Execute(cKWTokenList& tokens, cKWCommandParser*) override
        {
            // A probe without an argument still adds an entry, an empty one, so the number of runs
            // is not lost.
            mProbed.push_back(tokens.size() > 1 ? tokens[1].str() : "");
        }

    private:
        std::vector<std::string>& mProbed;
    };
};

class CommandFileParser : public cTestFolder
{
protected:
    void SetUp() override
    {
        // The folder must exist before files are written. Attaching the parser also initialises
        // it, so no test calls Init on it directly.
        cTestFolder::SetUp();
        reader->Init();
        reader->SetParser(parser);
    }
    void TearDown() override
    {
        // A test may already have released the reader to check what its end does.
        if (reader)
            reader->Shutdown();
        cTestFolder::TearDown();
    }

    // Adds the files as required and parses them.
    bool ParseRequired(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            reader->AddFile(PathOf(name).c_str(), kKWCommandFileRequired);
        return reader->ParseAll();
    }

    cKWRefPtr<cProbeParser> parser{new cProbeParser()};
    cKWRefPtr<cKWCommandFileParser> reader{new cKWCommandFileParser()};
};

} // namespace

TEST_F(CommandFileParser, FollowsIncludesAgainstTheIncludingFolder)
{
    // Relative names resolve against the folder of the file that holds the include: "sub/deep.fx"
    // inside data/other.fx means data/sub/deep.fx. A missing "sinclude" file is skipped without an
    // error. The probe order below shows that an included file runs to its end before the next
    // line of its parent.
    WriteFile("data/main.fx", "probe main\ninclude other.fx\nsinclude missing.fx\n"
                              "include " +
                                  PathOf("abs.fx") + "\nprobe end\n");
    WriteFile("data/other.fx", "probe other\ninclude sub/deep.fx\n");
    WriteFile("data/sub/deep.fx", "probe deep\n");
    WriteFile("abs.fx", "\n\nprobe abs\n");
    EXPECT_TRUE(ParseRequired({"data/main.fx"}));
    EXPECT_EQ((std::vector<std::string>{"main", "other", "deep", "abs", "end"}), parser->probed);
    // Every physical line counts: 5 + 2 + 1 + 3.
    EXPECT_STREQ("Successfully parsed 11 lines", reader->GetStatus());
}

TEST_F(CommandFileParser, AnnotatesErrorsWithEachFileAndLine)
{
    WriteFile("a.fx", "probe 1\n\ninclude b.fx\nprobe after\n");
    WriteFile("b.fx", "\n\n\n\n\n\nnothing here\n");
    EXPECT_FALSE(ParseRequired({"a.fx"}));
    EXPECT_STREQ("Unknown command 'nothing' at b.fx:7 at a.fx:3", reader->GetStatus());
    EXPECT_EQ((std::vector<std::string>{"1"}), parser->probed) << "a failed file stops there";

    const struct
    {
        const char* text;
        std::string status;
    } cases[] = {
        {"include missing.fx\n",
         "Couldn't open file '" + PathOf("missing.fx") + "'\n at main.fx:1"},
        {"probe x\ninclude a.fx b.fx\n", "\"include\" takes a single argument at main.fx:2"},
        {"sinclude\n", "\"sinclude\" takes a single argument at main.fx:1"},
        {"probe 'open\n", "Missing end quote at main.fx:1"},
    };
    for (const auto& c : cases)
    {
        WriteFile("main.fx", c.text);
        // A new reader has an empty list, so just main.fx is parsed. Attaching the shared parser
        // initialises it again after the previous reader's end shut it down.
        cKWRefPtr<cKWCommandFileParser> other(new cKWCommandFileParser());
        other->SetParser(parser);
        other->AddFile(PathOf("main.fx").c_str(), kKWCommandFileRequired);
        EXPECT_FALSE(other->ParseAll()) << c.text;
        EXPECT_EQ(c.status, other->GetStatus()) << c.text;
    }
}

TEST_F(CommandFileParser, BoundsFilesThatIncludeThemselves)
{
    WriteFile("loop.fx", "include loop.fx\n");
    EXPECT_FALSE(ParseRequired({"loop.fx"}));
    // Only the beginning is compared, because each level of the include chain appends another
    // location.
    EXPECT_EQ(0u, std::string(reader->GetStatus()).find("Files included too deeply at loop.fx:1"));
}

TEST_F(CommandFileParser, DropsBlockComments)
{
    WriteFile("c.fx", "probe 1\nprobe 2 #< gone\nprobe 3\ngone #> probe 4\nprobe 5 # a comment\n"
                      "probe 6 #< x #> y\nprobe 7\n#< a #> probe 8 #< b\n#>\nprobe 9\n");
    EXPECT_TRUE(ParseRequired({"c.fx"}));
    // A comment opened on a line drops that whole line, and stays open until a "#>".
    EXPECT_EQ((std::vector<std::string>{"1", "4", "5", "9"}), parser->probed);
}

TEST_F(CommandFileParser, RequiredAndOptionalFiles)
{
    const std::string missing = PathOf("missing.fx");
    WriteFile("ok.fx", "probe ok\n");
    WriteFile("bad.fx", "probe bad\nnothing\n");

    // Flag 0 makes a file optional: neither the missing file nor the failing one makes the parse
    // fail. Lines of bad.fx before its error still take effect, as the recorded "bad" shows.
    reader->AddFile(missing.c_str(), 0);
    reader->AddFile(PathOf("bad.fx").c_str(), 0);
    reader->AddFile(PathOf("ok.fx").c_str(), 0);
    EXPECT_TRUE(reader->ParseAll());
    EXPECT_STREQ("Successfully parsed 1 lines", reader->GetStatus()) << "a failed file counts none";
    EXPECT_EQ((std::vector<std::string>{"bad", "ok"}), parser->probed);

    // The same path may be listed twice. This entry gets index 3 and is required, so the whole
    // parse now fails.
    reader->AddFile(missing.c_str(), kKWCommandFileRequired);
    EXPECT_FALSE(reader->ParseAll());
    EXPECT_EQ("Couldn't open file '" + missing + "'\n", reader->GetStatus());

    parser->probed.clear();
    // The arguments are a start index and a count, so this parses ok.fx alone.
    EXPECT_TRUE(reader->ParseFiles(2, 1));
    EXPECT_EQ((std::vector<std::string>{"ok"}), parser->probed);
    // Positions outside the list are passed over.
    EXPECT_TRUE(reader->ParseFiles(-5, 3));
    // Index 3 is the required missing file, which fails the call; the positions after it do not
    // exist and do not matter.
    EXPECT_TRUE(reader->ParseFiles(3, 100) == false);
    EXPECT_TRUE(reader->ParseFiles(40, 2));
    EXPECT_EQ(4u, reader->GetFileCount());
    EXPECT_EQ(missing, reader->GetFilePath(3));
    EXPECT_EQ(nullptr, reader->GetFilePath(4));
}

TEST_F(CommandFileParser, ResetsTheParserAndDiscardsAnOpenDefinition)
{
    // The file ends with both a namespace and a definition still open. The parse succeeds and the
    // variable stays under its qualified name, but the unfinished definition is never stored.
    WriteFile("def.fx", "namespace ns\nset v 1\ndefine d ()\nprobe in\n");
    WriteFile("use.fx", "create d ()\n");
    EXPECT_TRUE(ParseRequired({"def.fx"}));
    EXPECT_FALSE(parser->IsRecording()) << "the open definition was cancelled";
    EXPECT_STREQ("1", parser->LookupVariable("ns:v"));
    reader->AddFile(PathOf("use.fx").c_str(), kKWCommandFileRequired);
    // Only the newly added file is parsed, so "d" could come only from the earlier parse.
    EXPECT_FALSE(reader->ParseFiles(1, 1));
    EXPECT_STREQ("Unknown definition: 'd' at use.fx:1", reader->GetStatus());
    EXPECT_EQ("", parser->GetScope()) << "each parse starts at the global scope";
}

TEST_F(CommandFileParser, NeedsAReadyParser)
{
    // This reader has no parser, so the parse is refused and the status changes from its initial
    // "none".
    cKWRefPtr<cKWCommandFileParser> bare(new cKWCommandFileParser());
    EXPECT_STREQ("none", bare->GetStatus());
    EXPECT_FALSE(bare->ParseAll());
    EXPECT_STREQ("Not ready to parse", bare->GetStatus());
    EXPECT_EQ(nullptr, bare->GetParser());
}

TEST_F(CommandFileParser, SetParserShutsDownAndInitialises)
{
    EXPECT_EQ(1, parser->inits);
    // Attaching the same parser again is not skipped: it is shut down once and initialised a
    // second time.
    reader->SetParser(parser);
    EXPECT_EQ(1, parser->shutdowns);
    EXPECT_EQ(2, parser->inits);
    cKWRefPtr<cProbeParser> second(new cProbeParser());
    reader->SetParser(second);
    EXPECT_EQ(2, parser->shutdowns);
    EXPECT_EQ(1, second->inits);
    EXPECT_EQ(static_cast<cIKWCommandParser*>(second.get()), reader->GetParser());
    reader.Reset();
    EXPECT_EQ(1, second->shutdowns) << "the reader's end shuts its parser down";
}

TEST_F(CommandFileParser, ChangedFlagAndMessages)
{
    EXPECT_FALSE(reader->HasChanged());
    WriteFile("x.fx", "");
    // Adding a file marks the reader as changed, and a parse clears the mark.
    reader->AddFile(PathOf("x.fx").c_str(), 0);
    EXPECT_TRUE(reader->HasChanged());
    reader->ParseAll();
    EXPECT_FALSE(reader->HasChanged());
    reader->SetChanged(true);
    EXPECT_TRUE(reader->HasChanged());
    // The flag is cleared first, so that what follows can be due only to the messages.
    reader->SetChanged(false);

    cKWRefPtr<cKWMessage> other = KWCreateMessage(0x12345678);
    cKWRefPtr<cKWMessage> changed = KWCreateMessage(kMessageTypeDirectoryChanged);
    EXPECT_FALSE(reader->DoMessage(other.get()));
    EXPECT_FALSE(reader->HasChanged());
    EXPECT_TRUE(reader->DoMessage(changed.get()));
    EXPECT_TRUE(reader->HasChanged());

    void* out = nullptr;
    EXPECT_FALSE(reader->QueryInterface(kKWMessageTargetIID, &out))
        << "the message target is not offered";
    // A successful query hands out a reference, which the Release below gives back.
    ASSERT_TRUE(reader->QueryInterface(kKWCommandFileParserIID, &out));
    static_cast<cIKWCommandFileParser*>(out)->Release();
}

TEST(CommandFilePaths, DirectoriesAndRelativePaths)
{
    // The directory keeps its final separator, of either kind, and is "./" when there is none. A
    // letter with a colon makes a path absolute, so "C:x.fx" is not relative although its
    // directory is "./"; "1:x" has no drive letter and stays relative.
    const struct
    {
        const char* path;
        const char* directory;
        bool relative;
    } cases[] = {
        {"main.fx", "./", true},
        {"data/main.fx", "data/", true},
        {"a\\b\\c.fx", "a\\b\\", true},
        {"/abs/x.fx", "/abs/", false},
        {"C:x.fx", "./", false},
        {"\\x.fx", "\\", false},
        {"", "./", true},
        {"1:x", "./", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.directory, cKWCommandFileParser::DirectoryOf(cPXString(c.path)).str())
            << c.path;
        EXPECT_EQ(c.relative, cKWCommandFileParser::IsRelativePath(cPXString(c.path))) << c.path;
    }
}
