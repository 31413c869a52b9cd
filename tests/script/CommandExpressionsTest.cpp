/*
 * Pins down the arithmetic of the expression evaluator, the messages it throws for malformed text,
 * and the conversions that the integer, unsigned and bool readers apply. Tables pair a text with
 * its value or message, so a new rule can be covered by adding a row.
 */
#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

std::string _ErrorOf(const char* text)
{
    try
    {
        EvaluateExpression(text, nullptr);
    }
    catch (const cParseError& error)
    {
        return error.GetMessage();
    }
    return "";
}

} // namespace

TEST(CommandExpressions, Evaluates)
{
    // Power groups to the right, so 2^3^2 is 2^9 = 512, and a leading minus binds tighter than
    // power, so -2^2 is 4. The remainder takes the sign of the divisor: -7%3 is 2 and 7%-2 is -1.
    // Characters after a readable number may be swallowed, as in "1.2.3", and an oversized hex
    // number stops at 4294967295.
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"2^3^2", 512},
        {"-2^2", 4},
        {"2^-1", 0.5},
        {"7%3", 1},
        {"-7%3", 2},
        {"7%-2", -1},
        {"0x10", 16},
        {"0x10+1", 17},
        {"1.2.3", 1.2},
        {"1e", 1},
        {"sqr(3)", 9},
        {"pow(2, 10)", 1024},
        {" 4 ", 4},
        {"--3", 3},
        {"sind(90)", 0.9999999999999999},
        {"datan2(1,1)", 45.00000052527621},
        {"0x1FFFFFFFF", 4294967295.0},
        {"pi", 3.1415927410125732},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, EvaluateExpression(c.text, nullptr)) << c.text;
    EXPECT_TRUE(std::isinf(EvaluateExpression("1/0", nullptr)));
}

TEST(CommandExpressions, ReportsErrors)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "empty expression"},
        {"   ", "Bad numerical expression"},
        {"2 3", "Garbage at end of expression"},
        {"foo(1)", "Unknown function 'foo'"},
        {"sqrt 4", "Expected '('"},
        {"(1", "Expected ')'"},
        {"pow(1 2)", "Expected ','"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, _ErrorOf(c.text)) << c.text;
    // Nested brackets and chained powers meet a depth limit and end in a parse error. A run of
    // minus signs does not count as nesting, so it fails only for want of a number.
    EXPECT_EQ("Expression nested too deeply", _ErrorOf(std::string(100000, '(').c_str()));
    EXPECT_EQ("Bad numerical expression", _ErrorOf(std::string(100000, '-').c_str()));
    std::string powers = "2";
    for (int i = 0; i < 5000; ++i)
        powers += "^2";
    EXPECT_EQ("Expression nested too deeply", _ErrorOf(powers.c_str()));
}

TEST(CommandExpressions, ReadersGiveDefinedResults)
{
    // Integers round halves to the even neighbour, 2.5 to 2 and 3.5 to 4, whereas unsigned values
    // drop the fraction and wrap when negative. Infinite, undefined or out-of-range results become
    // 0.
    EXPECT_EQ(2, ParseIntegerArgument(cPXString("2.5")));
    EXPECT_EQ(4, ParseIntegerArgument(cPXString("3.5")));
    EXPECT_EQ(3, ParseIntegerArgument(cPXString("2.6")));
    EXPECT_EQ(5000001, ParseIntegerArgument(cPXString("5000000.6"))) << "beyond 2^22";
    EXPECT_EQ(4294967295u, ParseUnsignedArgument(cPXString("-1")));
    EXPECT_EQ(3u, ParseUnsignedArgument(cPXString("3.9")));
    for (const char* undefined : {"0/0", "1/0", "-1/0", "1e300"})
    {
        EXPECT_EQ(0u, ParseUnsignedArgument(cPXString(undefined))) << undefined;
        EXPECT_EQ(0, ParseIntegerArgument(cPXString(undefined))) << undefined;
    }
    // Words match in either case, a nonzero number is true, and empty text is false. Other words
    // throw.
    for (const char* yes : {"ON", "True", "1", "2"})
        EXPECT_TRUE(ParseBoolArgument(cPXString(yes))) << yes;
    for (const char* no : {"OFF", "", "0", "false"})
        EXPECT_FALSE(ParseBoolArgument(cPXString(no))) << no;
    EXPECT_THROW(ParseBoolArgument(cPXString("yes")), cParseError);
    cPXString text;
    FormatReal(0.5, text);
    EXPECT_EQ(cPXString("0.5"), text);
}
