/*
 * Checks how a command line is split into arguments and how options are looked up in them. A line
 * comes either from one text, which is split at blanks, or from an argv array, whose words are
 * taken as they are. Lookups by index, number or option name then work on the resulting list, and
 * removing an argument changes both that list and the joined text.
 */
#include "util/cPXCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Copies the arguments in order into standard strings, so that one comparison checks their count
// and their text.
std::vector<std::string> Words(const cPXCommandLine& line)
{
    std::vector<std::string> words;
    for (Uint32 i = 0; i < line.GetArgumentCount(); ++i)
    {
        words.push_back(line.GetArgument(i).str());
    }
    return words;
}

} // namespace

TEST(CommandLine, SplitsAtBlanksAndKeepsQuotedStretchesAndPrefixes)
{
    // A quote may open in the middle of a word, and blanks up to the closing quote do not split.
    // The quotes stay in the argument, and a quote left open runs to the end of the text.
    const struct
    {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"Ferny  show\tall ", {"Ferny", "show", "all"}},
        {"-UserDir:\"C:\\a b\" -audio:off", {"-UserDir:\"C:\\a b\"", "-audio:off"}},
        {"name \"New  York\" x", {"name", "\"New  York\"", "x"}},
        {"/a \\b -c", {"/a", "\\b", "-c"}},
        {"-x:\"open ended", {"-x:\"open ended"}},
        {"a\r\nb", {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        const cPXCommandLine line(c.text);
        EXPECT_EQ(Words(line), c.words) << c.text;
        EXPECT_TRUE(line.GetProgramPath().IsEmpty());
    }
}

TEST(CommandLine, ArgvKeepsProgramPathApartAndWordsUnsplit)
{
    const char* argv[] = {"/opt/game/Varnholt 4", "-UserDir:/home/a b", "-audio:off"};
    const cPXCommandLine line(3, argv);
    EXPECT_STREQ(line.GetProgramPath().c_str(), "/opt/game/Varnholt 4");
    EXPECT_EQ(Words(line), (std::vector<std::string>{"-UserDir:/home/a b", "-audio:off"}));
    cPXString value;
    EXPECT_TRUE(line.GetOptionValue("userdir", value, true));
    EXPECT_STREQ(value.c_str(), "/home/a b");
    // The text is joined with single blanks and without added quotes, so splitting it again would
    // break the directory in two.
    EXPECT_STREQ(line.GetCommandText().c_str(), "-UserDir:/home/a b -audio:off");

    // A null array is accepted with a count of 0. With a count of 1 there is only the program
    // path, which is not an argument.
    EXPECT_EQ(cPXCommandLine(0, nullptr).GetArgumentCount(), 0u);
    EXPECT_EQ(cPXCommandLine(1, argv).GetArgumentCount(), 0u);
}

TEST(CommandLine, ArgumentBeyondCountIsEmpty)
{
    const cPXCommandLine line("one two");
    EXPECT_STREQ(line.GetArgument(1).c_str(), "two");
    EXPECT_STREQ(line.GetArgument(2).c_str(), "");
    // The largest index would slip through a bounds check that adds one first, because the sum
    // wraps to 0.
    EXPECT_STREQ(line.GetArgument(0xFFFFFFFFu).c_str(), "");
}

TEST(CommandLine, ArgumentAsDecimalNumber)
{
    const cPXCommandLine line("MarkRoute 42 12ab -5 x7 4294967295 4294967296 007");
    // Reading stops at the first character that is no digit, so "12ab" gives 12 and "-5" gives 0.
    // 4294967296 does not fit and is held at the largest value. The ninth entry asks for an
    // argument past the end, which gives 0.
    const Uint32 expected[] = {0, 42, 12, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 7, 0};
    for (Uint32 i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(line.GetArgumentAsUint32(i), expected[i]) << i;
    }
}

TEST(CommandLine, OptionValueByEveryPrefixAndAnyCase)
{
    // The name must match in full up to the first colon, and later colons belong to the value. A
    // colon with nothing after it counts as found with an empty value, whereas a switch without a
    // colon has no value to find.
    const struct
    {
        const char* text;
        const char* name;
        bool found;
        const char* value;
    } cases[] = {
        {"-audio:off", "audio", true, "off"},
        {"/AUDIO:off", "audio", true, "off"},
        {"\\Audio:off", "AUDIO", true, "off"},
        {"+audio:off", "audio", false, ""},
        {"audio:off", "audio", false, ""},
        {"-audiox:off", "audio", false, ""},
        {"-aud:off", "audio", false, ""},
        {"-UserDir:C:\\games:x", "userdir", true, "C:\\games:x"},
        {"-cursormode:", "cursormode", true, ""},
        // a switch without a value does not hide a later one that has one
        {"-trigger -trigger:1f -trigger:2", "trigger", true, "1f"},
        {"-refresh", "refresh", false, ""},
    };
    for (const auto& c : cases)
    {
        const cPXCommandLine line(c.text);
        // The marker text shows that a failed lookup leaves the caller's string unchanged.
        cPXString value("untouched");
        EXPECT_EQ(line.GetOptionValue(c.name, value, false), c.found) << c.text;
        EXPECT_STREQ(value.c_str(), c.found ? c.value : "untouched") << c.text;
    }
}

TEST(CommandLine, OptionValueStripsOnePairOfMatchingQuotesOnRequest)
{
    // Quotes are removed only if the first and last characters are the same quote and are two
    // separate characters. A lone quote is therefore kept, and an inner pair survives the outer
    // one.
    const struct
    {
        const char* text;
        const char* kept;
        const char* stripped;
    } cases[] = {
        {"-UserDir:\"C:\\a b\"", "\"C:\\a b\"", "C:\\a b"},
        {"-UserDir:'x'", "'x'", "x"},
        {"-UserDir:\"'x'\"", "\"'x'\"", "'x'"},
        {"-UserDir:\"x'", "\"x'", "\"x'"},
        {"-UserDir:\"", "\"", "\""},
        {"-UserDir:\"\"", "\"\"", ""},
    };
    for (const auto& c : cases)
    {
        const cPXCommandLine line(c.text);
        cPXString value;
        ASSERT_TRUE(line.GetOptionValue("UserDir", value, false)) << c.text;
        EXPECT_STREQ(value.c_str(), c.kept) << c.text;
        ASSERT_TRUE(line.GetOptionValue("UserDir", value, true)) << c.text;
        EXPECT_STREQ(value.c_str(), c.stripped) << c.text;
    }
}

TEST(CommandLine, HasOptionWithOrWithoutValue)
{
    const cPXCommandLine line("-Restart /AllowMultipleInstances:yes \\KWLog: plain");
    EXPECT_TRUE(line.HasOption("restart"));
    EXPECT_TRUE(line.HasOption("allowmultipleinstances"));
    EXPECT_TRUE(line.HasOption("kwlog"));
    EXPECT_FALSE(line.HasOption("plain"));
    // The start of an option's name is not enough to match "-Restart".
    EXPECT_FALSE(line.HasOption("Rest"));
}

TEST(CommandLine, RemoveArgumentRebuildsTextAndPastTheEndRemovesLast)
{
    cPXCommandLine line("-LuaScript:a.lua -x -LuaScript:b.lua");
    EXPECT_STREQ(line.GetCommandText().c_str(), "-LuaScript:a.lua -x -LuaScript:b.lua");
    // Lookup returns the first match, so removing it brings the next option of the same name into
    // reach.
    line.RemoveArgument(0);
    cPXString value;
    ASSERT_TRUE(line.GetOptionValue("luascript", value, true));
    EXPECT_STREQ(value.c_str(), "b.lua");
    EXPECT_STREQ(line.GetCommandText().c_str(), "-x -LuaScript:b.lua");
    // Index 7 is past the two arguments left, so the last one goes. On an empty line, as in the
    // final call below, removal does nothing.
    line.RemoveArgument(7);
    EXPECT_EQ(Words(line), std::vector<std::string>{"-x"});
    EXPECT_STREQ(line.GetCommandText().c_str(), "-x");
    line.RemoveArgument(0);
    line.RemoveArgument(0);
    EXPECT_EQ(line.GetArgumentCount(), 0u);
    EXPECT_STREQ(line.GetCommandText().c_str(), "");
}

TEST(CommandLine, CopyChangesWithoutTouchingTheOriginal)
{
    const cPXCommandLine original("-a:1 -b:2");
    cPXCommandLine copy(original);
    copy.RemoveArgument(0);
    cPXString value;
    EXPECT_FALSE(copy.GetOptionValue("a", value, false));
    EXPECT_TRUE(original.GetOptionValue("a", value, false));
    EXPECT_EQ(original.GetArgumentCount(), 2u);
    EXPECT_STREQ(original.GetCommandText().c_str(), "-a:1 -b:2");
}
