/*
 * Exercises the command line tokenizer, its switch tests and the error it throws. Each line of
 * text goes through both Tokenize() and CountTokens(), which must agree on the count for good
 * lines and both throw for unfinished ones. The last test builds cParseError directly to check its
 * formatting, default code and length limit.
 */
#include "script/KWCommandTokens.h"
#include "script/cParseError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// The count is checked three ways: what Tokenize() returns, the size of the list it filled and
// what CountTokens() finds alone. The checks are EXPECTs, so a mismatch still returns the texts
// and the caller reports the line too.
std::vector<std::string> _TokenTexts(const char* line)
{
    cKWTokenList tokens;
    const Uint32 count = Tokenize(tokens, cPXString(line));
    EXPECT_EQ(count, tokens.size());
    EXPECT_EQ(count, CountTokens(cPXString(line)));
    std::vector<std::string> texts;
    for (const cPXString& token : tokens)
        texts.push_back(token.str());
    return texts;
}

using cWords = std::vector<std::string>;

} // namespace

TEST(CommandTokens, SplitsLines)
{
    // A # cuts the rest of the line only where a token would start; inside a word it stays, yet in
    // "a#b c" the c is gone. An outer bracket pair is stripped and its inner pairs kept, so "(1 (2
    // 3) 4)" gives "1 (2 3) 4". Quotes join the text they touch: a"b c"d is the one token "ab cd".
    const struct
    {
        const char* line;
        cWords tokens;
    } cases[] = {
        {"a b # c", {"a", "b"}},
        {"# all comment", {}},
        {"", {}},
        {"a#b c", {"a#b"}},
        {"x (1 (2 3) 4) y", {"x", "1 (2 3) 4", "y"}},
        {"f(1)", {"f", "1"}},
        {"w \"hello world\"", {"w", "hello world"}},
        {"a\"b c\"d", {"ab cd"}},
        {"set v [1 2] -scale {3}", {"set", "v", "1 2", "-scale", "3"}},
        {"\t a\r\n", {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tokens, _TokenTexts(c.line)) << c.line;
}

TEST(CommandTokens, ReportsMissingEnds)
{
    // A # hides a closing mark that follows it, even inside quotes or brackets, so "x (a # )"
    // lacks its end bracket. A bracket of another kind does not close one: "(a]" fails with code
    // 6.
    const struct
    {
        const char* line;
        Uint32 code;
        const char* message;
    } cases[] = {
        {"(a]", 6, "Missing end bracket"},
        {"x 'open", 5, "Missing end quote"},
        {"x \"a # b\"", 5, "Missing end quote"},
        {"x (a # )", 6, "Missing end bracket"},
    };
    for (const auto& c : cases)
    {
        cKWTokenList tokens;
        try
        {
            Tokenize(tokens, cPXString(c.line));
            ADD_FAILURE() << c.line;
        }
        catch (const cParseError& error)
        {
            EXPECT_EQ(c.code, error.GetCode()) << c.line;
            EXPECT_STREQ(c.message, error.GetMessage()) << c.line;
        }
        EXPECT_THROW(CountTokens(cPXString(c.line)), cParseError) << c.line;
    }
}

TEST(CommandTokens, Switches)
{
    EXPECT_TRUE(KWIsSwitchToken(cPXString("-scale")));
    EXPECT_TRUE(KWIsSwitchToken(cPXString("+scale")));
    // A sign before a digit is a negative number and a lone sign is nothing, so neither counts as
    // a switch.
    EXPECT_FALSE(KWIsSwitchToken(cPXString("-1")));
    EXPECT_FALSE(KWIsSwitchToken(cPXString("-")));
    EXPECT_TRUE(KWIsUnconsumedSwitch(cPXString("-a")));
    EXPECT_FALSE(KWIsUnconsumedSwitch(cPXString("+a")));
}

TEST(ParseError, FormatsAndCutsItsMessage)
{
    const cParseError error(3, "%s at %s:%d", "oops", "a.fx", 7);
    EXPECT_STREQ("oops at a.fx:7", error.GetMessage());
    EXPECT_EQ(3u, error.GetCode());
    EXPECT_EQ(1u, cParseError("plain").GetCode());
    // The text is longer than the message can hold; 2047 characters of the 5000 remain.
    const std::string longText(5000, 'x');
    EXPECT_EQ(2047u, strlen(cParseError("%s", longText.c_str()).GetMessage()));
}
