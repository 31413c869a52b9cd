/*
 * Runs the field splitter over tables of texts and compares its answer and the fields it wrote.
 * Both Split helpers lead to the same call: the short one measures the text and offers eight
 * places, the long one takes both numbers from the test.
 */
#include "util/PXFields.h"

#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

struct sSplit
{
    bool result;
    std::vector<std::string> fields;
};

sSplit Split(const char* text, char separator, Uint32 room, Uint32 length)
{
    // One slot more than the splitter is told about stays "untouched" as a guard, and it also
    // gives room 0 valid storage.
    std::vector<cPXString> storage(room + 1, cPXString("untouched"));
    // count goes in as the number of places and comes back as the number of fields written.
    Uint32 count = room;
    sSplit split;
    split.result = PXSplitQuotedFields(text, length, separator, storage.data(), count);
    for (Uint32 i = 0; i < count; ++i)
    {
        split.fields.push_back(storage[i].str());
    }
    EXPECT_STREQ(storage[room].c_str(), "untouched") << "wrote past the room";
    return split;
}

sSplit Split(const char* text, char separator, Uint32 room = 8)
{
    return Split(text, separator, room, static_cast<Uint32>(std::strlen(text)));
}

} // namespace

TEST(SplitQuotedFields, TrimsSplitsAndUnquotes)
{
    // Blank text has no fields, but a separator always has one on each side, so "a," gives "a" and
    // an empty field. Only one enclosing pair of quotes is removed: three quotes on each side
    // leave two, and a lone quote stays as text.
    const struct
    {
        const char* text;
        char separator;
        std::vector<std::string> fields;
    } cases[] = {
        {"", ',', {}},
        {" \t ", ',', {}},
        {"a,b,c", ',', {"a", "b", "c"}},
        {" a ,\tb\t, c ", ',', {"a", "b", "c"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a", ""}},
        {",", ',', {"", ""}},
        {"\"x, y\",z", ',', {"x, y", "z"}},
        {" \" x \" , z", ',', {" x ", "z"}},
        {"\"\"", ',', {""}},
        {"\"", ',', {"\""}},
        {"\"\"\"a\"\"\"", ',', {"\"\"a\"\""}},
        // quotes inside a field toggle but stay
        {"a\"b,c\"d,e", ',', {"a\"b,c\"d", "e"}},
        {"\"open, end", ',', {"\"open, end"}},
        {"log.txt,all,append,buffered", ',', {"log.txt", "all", "append", "buffered"}},
        {"a;b,c", ';', {"a", "b,c"}},
        // a blank separator is any white space, and a run of it separates once
        {"  one \t two\n\"three four\"  \r\n", ' ', {"one", "two", "three four"}},
        // the blank inside the quotes survives the trimming
        {"\"Rect:1 2 3 4 \" Group:x", ' ', {"Rect:1 2 3 4 ", "Group:x"}},
    };
    for (const auto& c : cases)
    {
        const sSplit split = Split(c.text, c.separator);
        EXPECT_TRUE(split.result) << c.text;
        EXPECT_EQ(split.fields, c.fields) << c.text;
    }
}

TEST(SplitQuotedFields, TooManyFieldsFillsTheRoomAndFails)
{
    // Exactly full is still a success: "a,b" fits into 2 places. One field too many fails but
    // keeps those that fit, and with no places at all only a text without fields succeeds.
    const struct
    {
        const char* text;
        Uint32 room;
        bool result;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b,c", 2, false, {"a", "b"}},
        {"a,b", 2, true, {"a", "b"}},
        {"a", 0, false, {}},
        {"", 0, true, {}},
        {"\"a,b\",c", 1, false, {"a,b"}},
    };
    for (const auto& c : cases)
    {
        const sSplit split = Split(c.text, ',', c.room);
        EXPECT_EQ(split.result, c.result) << c.text << " room " << c.room;
        EXPECT_EQ(split.fields, c.fields) << c.text << " room " << c.room;
    }
}

TEST(SplitQuotedFields, ReadsOnlyTheGivenLength)
{
    // Length 3 covers "a,b", so the separator and the c behind it must not be read.
    const sSplit split = Split("a,b,c", ',', 8, 3);
    EXPECT_TRUE(split.result);
    EXPECT_EQ(split.fields, (std::vector<std::string>{"a", "b"}));
}
