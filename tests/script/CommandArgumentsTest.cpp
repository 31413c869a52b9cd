/*
 * Exercises the helpers that pick arguments out of a tokenized command line and those that turn
 * one token into an enum value, colour, vector or split field. The command tests tokenize a
 * literal line and compare the token indices the helpers return, where index 0 is the command
 * word. The token list is shared state: taking a switch rewrites its "-" to "+", so each later
 * call depends on the earlier ones. Failures surface as cParseError, which a local helper turns
 * into a message and code to compare.
 */
#include "script/KWCommandArguments.h"
#include "script/cParseError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

cKWTokenList _Tokens(const char* line)
{
    cKWTokenList tokens;
    Tokenize(tokens, cPXString(line));
    return tokens;
}

// The message and code of what the call threw; an empty message when it threw nothing.
std::pair<std::string, Uint32> _ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const cParseError& error)
    {
        return {error.GetMessage(), error.GetCode()};
    }
    return {"", 0};
}

// Reads the token with the reader into N floats that start at -7.
template <size_t N, void (*Read)(float*, const cPXString&)>
std::vector<float> _Read(const cPXString& token)
{
    // The odd start value makes a component that the reader fails to write show up in the
    // comparison, where a zero could pass unnoticed.
    std::vector<float> out(N, -7.0f);
    Read(out.data(), token);
    return out;
}

// Two names share the value 1 to show which one a reverse lookup picks. The null name ends the
// table.
const sKWEnumEntry kShapes[] = {{"box", 1}, {"ball", 2}, {"cube", 1}, {nullptr, 0}};
const sKWEnumEntry kMore[] = {{"cone", 3}, {"box", 9}, {nullptr, 0}};

} // namespace

TEST(CommandArguments, CollectsPositionalArgumentsUpToTheFirstSwitch)
{
    // The stale 99 must be gone afterwards, which shows that the list is cleared before it is
    // filled.
    cKWArgumentList args{99};
    cKWTokenList tokens = _Tokens("cmd a -5 b +done c -scale 2");
    // The tokens a, -5 and b have indices 1 to 3. Collection ends at "+done", index 4, so c at
    // index 5 is not counted and asking for four arguments throws.
    GetPositionalArguments(args, tokens, 3);
    EXPECT_EQ((cKWArgumentList{1, 2, 3}), args) << "-5 is a number, +done a consumed switch";
    EXPECT_EQ("Expecting at least 4 arguments",
              _ErrorOf([&] { GetPositionalArguments(args, tokens, 4); }).first);
}

TEST(CommandArguments, SwitchesAreConsumedOnce)
{
    // Indices: x 1, -scale 2, its values 3 and 4, -alpha 5, the second -scale 6 and its value 7.
    cKWTokenList tokens = _Tokens("cmd x -scale 2 3 -alpha -scale 4");
    cKWArgumentList args;
    ASSERT_TRUE(GetSwitchArguments(args, tokens, "scale", 2));
    EXPECT_EQ((cKWArgumentList{3, 4}), args);
    EXPECT_EQ("+scale", tokens[2].str());
    EXPECT_TRUE(HasUnconsumedSwitch(tokens));
    ASSERT_TRUE(GetUnconsumedSwitches(args, tokens));
    EXPECT_EQ((cKWArgumentList{5, 6}), args) << "the second -scale stays unconsumed";

    // The next token after -alpha is another switch, so it has no argument to give.
    EXPECT_EQ("Expecting at least 1 arguments for -alpha",
              _ErrorOf([&] { GetSwitchArguments(args, tokens, "alpha", 1); }).first);
    EXPECT_EQ("+alpha", tokens[5].str()) << "consumed before the throw";
    ASSERT_TRUE(GetSwitchArguments(args, tokens, "scale", 1));
    EXPECT_EQ((cKWArgumentList{7}), args);
    // Both -scale switches are used up by now. A failed search also empties the list, which still
    // held index 7.
    EXPECT_FALSE(GetSwitchArguments(args, tokens, "scale", 0));
    EXPECT_TRUE(args.empty());
    EXPECT_FALSE(HasUnconsumedSwitch(tokens));
    EXPECT_FALSE(GetUnconsumedSwitches(args, tokens));
    // The command word itself may be the switch.
    cKWTokenList lone = _Tokens("-go 1");
    EXPECT_TRUE(GetSwitchArguments(args, lone, "go", 1));
}

TEST(CommandArguments, ReadsEnumerationWordsAndNames)
{
    EXPECT_EQ(2u, ParseEnumArgument(cPXString("ball"), kShapes));
    EXPECT_EQ(1u, ParseEnumArgument(cPXString("box"), kShapes, kMore)) << "the first table wins";
    EXPECT_EQ(3u, ParseEnumArgument(cPXString("cone"), kShapes, kMore));
    // Matching is case-sensitive, so "Box" is found in neither table.
    const auto error = _ErrorOf([] { ParseEnumArgument(cPXString("Box"), kShapes, kMore); });
    EXPECT_EQ("Unknown enum 'Box'", error.first);
    EXPECT_EQ(cParseError::kUnknownEnum, error.second);

    // The value 1 belongs to "box" and "cube", and the earlier entry is returned.
    EXPECT_STREQ("box", GetEnumName(1, kShapes));
    EXPECT_STREQ("cone", GetEnumName(3, kShapes, kMore));
    EXPECT_EQ(nullptr, GetEnumName(7, kShapes, kMore));
    EXPECT_EQ(nullptr, GetEnumName(1, nullptr));
}

TEST(CommandArguments, ReadsColoursAndVectors)
{
    // Each component is an expression of its own, so "2*3 (1)" gives 6 and 1. A missing alpha
    // becomes 1 and missing vector components become 0, while a colour with too few components is
    // an error.
    const struct
    {
        const char* token;
        std::vector<float> (*read)(const cPXString&);
        std::vector<float> values;
        const char* error;
    } cases[] = {
        {"1 0.5 0", _Read<4, ParseColorRGBAArgument>, {1, 0.5f, 0, 1}, ""},
        {"1 0.5 0 1/4", _Read<4, ParseColorRGBAArgument>, {1, 0.5f, 0, 0.25f}, ""},
        {"1 0", _Read<4, ParseColorRGBAArgument>, {}, "Wrong number of color components"},
        {"1 2 3 4 5", _Read<4, ParseColorRGBAArgument>, {}, "Wrong number of color components"},
        {"0.1 0.2 0.3", _Read<3, ParseColorRGBArgument>, {0.1f, 0.2f, 0.3f}, ""},
        {"1 2 3 4", _Read<3, ParseColorRGBArgument>, {}, "Wrong number of color components"},
        {"5", _Read<3, ParseVector3Argument>, {5, 0, 0}, ""},
        {"", _Read<3, ParseVector3Argument>, {0, 0, 0}, ""},
        {"1 2 3 4", _Read<3, ParseVector3Argument>, {}, "Too many components for a Vector3"},
        {"2*3 (1)", _Read<2, ParseVector2Argument>, {6, 1}, ""},
        {"1 2 3", _Read<2, ParseVector2Argument>, {}, "Too many components for a Vector2"},
        {"1 x", _Read<2, ParseVector2Argument>, {}, "Unknown function 'x'"},
    };
    for (const auto& c : cases)
    {
        std::vector<float> values;
        EXPECT_EQ(c.error, _ErrorOf([&] { values = c.read(cPXString(c.token)); }).first) << c.token;
        if (!*c.error)
        {
            EXPECT_EQ(c.values, values) << c.token;
        }
    }
    float untouched[3] = {7, 7, 7};
    // The first component is valid and the second fails, so the 7 survives only if nothing is
    // stored until the whole token has been read.
    _ErrorOf([&] { ParseVector3Argument(untouched, cPXString("1 x")); });
    EXPECT_EQ(7.0f, untouched[0]) << "a failed read leaves its output";
}

TEST(CommandArguments, SplitsTheFirstField)
{
    cPXString text("a\nb");
    cPXString field;
    // The text is shortened in place and the separator is dropped. With no separator left, the
    // second call takes all the rest.
    SplitFirstField(field, text, "\n");
    EXPECT_EQ("a", field.str());
    EXPECT_EQ("b", text.str());
    SplitFirstField(field, text, "\n");
    EXPECT_EQ("b", field.str());
    EXPECT_TRUE(text.IsEmpty());

    // The separator argument is a set of characters, and just one of them is removed: "key=:value"
    // splits at "=" and keeps the ":". A null or empty set takes the whole text, and a leading
    // separator gives an empty field.
    const struct
    {
        const char* text;
        const char* separator;
        const char* field;
        const char* rest;
    } cases[] = {
        {"key=:value", "=:", "key", ":value"},
        {"whole", ",", "whole", ""},
        {"a,b", nullptr, "a,b", ""},
        {"a,b", "", "a,b", ""},
        {",b", ",", "", "b"},
    };
    for (const auto& c : cases)
    {
        cPXString rest(c.text);
        SplitFirstField(field, rest, c.separator);
        EXPECT_EQ(c.field, field.str()) << c.text;
        EXPECT_EQ(c.rest, rest.str()) << c.text;
    }
}
