/*
 * Exercises cPXString from construction through editing, searching, comparing, case mapping and
 * token splitting. Each test builds its own strings, so tests share nothing, but inside a test the
 * calls often form a chain and an expectation depends on what the earlier calls left behind.
 * EXPECT_STREQ reads ToChar() up to the first zero byte, so the checks turn to Strlen() or str()
 * where the length or embedded zeros matter. Tables of cases cover the boundaries: empty, null,
 * negative counts and positions past the end.
 */
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>

TEST(String, ConstructionForms)
{
    EXPECT_STREQ(cPXString("abc").ToChar(), "abc");
    EXPECT_STREQ(cPXString("abcdef", 3).ToChar(), "abc");
    // A negative length stands for "up to the terminator", whatever its size: -1 and -5 both give
    // all six letters.
    EXPECT_STREQ(cPXString("abcdef", -1).ToChar(), "abcdef");
    EXPECT_STREQ(cPXString("abcdef", -5).ToChar(), "abcdef");
    // Here the numbers are a start position and a count; count -1 takes the rest, so start 2 of
    // "abcdef" leaves "cdef".
    EXPECT_STREQ(cPXString(cPXString("abcdef"), 2, -1).ToChar(), "cdef");
    EXPECT_STREQ(cPXString(cPXString("abcdef"), 2, 2).ToChar(), "cd");
    // A start past the end gives an empty string instead of failing.
    EXPECT_STREQ(cPXString(cPXString("abc"), 5, 2).ToChar(), "");
    EXPECT_STREQ(cPXString(3, 'x').ToChar(), "xxx");
    // The cast settles which overload is meant, since a bare nullptr could convert to more than
    // one parameter type.
    EXPECT_EQ(cPXString(static_cast<const char*>(nullptr)).Strlen(), 0u);
}

TEST(String, ExplicitLengthIsTakenAsItStands)
{
    // Bytes read from a record carry no terminator; a length of 0 must not run strlen over them.
    const char raw[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(cPXString(raw, 0).Strlen(), 0u);
    EXPECT_EQ(cPXString(raw, 2).str(), "ab");
    const char withZero[] = {'a', '\0', 'b'};
    // A zero byte inside an explicit length is content: EXPECT_STREQ would see only "a" here, so
    // the length is compared.
    EXPECT_EQ(cPXString(withZero, 3).Strlen(), 3u);
    cPXString s("old");
    s.FromChar(raw, 0);
    EXPECT_TRUE(s.IsEmpty());
    s.FromChar(raw, 4);
    EXPECT_EQ(s.str(), "abcd");
    // The source array has no terminator, so the string must add its own behind the fourth byte
    // for ToChar() to be usable.
    EXPECT_EQ(s.ToChar()[4], '\0');
    s.FromChar(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    // A null source empties the string even when a length comes with it; those 3 bytes must not be
    // read.
    s.FromChar(nullptr, 3);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(String, AnswersItsInterfaceAndTheBaseId)
{
    cPXString s("x");
    void* out = nullptr;
    EXPECT_TRUE(s.QueryInterface(kKWStringIID, &out));
    // The result is a plain void pointer, so it has to equal the address of the cIKWString base;
    // in a class with several bases that address can differ from the object's own.
    EXPECT_EQ(out, static_cast<cIKWString*>(&s));
    EXPECT_TRUE(s.QueryInterface(kKWUnknownIID, &out));
    // Cleared first, so that the check below shows the refused query left no pointer behind.
    out = nullptr;
    EXPECT_FALSE(s.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    // The two successful queries each added a reference and the refused one added none, so the
    // releases count down 1, 0. The string itself starts without a reference.
    EXPECT_EQ(s.Release(), 1u);
    EXPECT_EQ(s.Release(), 0u);
}

TEST(String, AssignmentFromItself)
{
    cPXString s("same");
    cPXString& alias = s;
    // Assigning and copying from itself must leave "same" intact; if the old content were dropped
    // before the source was read, nothing would remain. Append then doubles it to "samesame".
    s = alias;
    s.Copy(alias);
    s.AssignIKWString(alias).Append(alias);
    EXPECT_STREQ(s.ToChar(), "samesame");
    // The source points into the string's own buffer, at its second half, so the four bytes must
    // survive until they are in their new place.
    s.FromChar(s.ToChar() + 4, 4);
    EXPECT_STREQ(s.ToChar(), "same");
    // Again the source is the string itself: "sa" + "same" + "me" gives "sasameme". Moving the
    // tail before reading the source would insert altered bytes.
    s.Insert(2, s.ToChar(), 4);
    EXPECT_STREQ(s.ToChar(), "sasameme");
}

TEST(String, HeapStringDiesOnLastReleaseButStackStringNever)
{
    cPXString* heap = cPXString::Create();
    // A created string starts at count 0, so this one reference is also the last, and the release
    // after it ends the object.
    heap->AddRef();
    heap->Release(); // deletes; ASan reports if it did not
    cPXString stack("x");
    stack.AddRef();
    // The count reaches 0 here too, but the object belongs to the stack frame and must stay
    // usable.
    EXPECT_EQ(stack.Release(), 0u);
    EXPECT_STREQ(stack.ToChar(), "x");
}

TEST(String, EqualityAndOrder)
{
    EXPECT_TRUE(cPXString("Abc").IsEqual(cPXString("aBC"), false));
    EXPECT_FALSE(cPXString("Abc").IsEqual(cPXString("aBC"), true));
    EXPECT_FALSE(cPXString("abc").IsEqual(cPXString("abcd"), false));
    // The bytes spell a capital and a small a-umlaut, so ignoring case reaches beyond ASCII.
    EXPECT_TRUE(cPXString("\xC3\x84rger").IsEqual(cPXString("\xC3\xA4RGER"), false));
    EXPECT_TRUE(cPXString("ab") < cPXString("abc"));
    EXPECT_TRUE(cPXString("a") < cPXString("\xC3\xA4")); // unsigned bytes
    // With case ignored the three shared letters are equal, and the result is the difference in
    // length: 3 - 5 = -2.
    EXPECT_EQ(cPXString("abc").Compare(cPXString("ABCde"), false), -2);
    EXPECT_LT(cPXString("abc").Compare(cPXString("abd")), 0);
}

TEST(String, OrderIsByUnsignedBytesThenLength)
{
    using namespace std::string_literals;
    // The operands are std::string so that zero bytes inside them take part: "a\0b" and "a\0c"
    // differ only behind the zero. Case is not folded, so "Z" (0x5A) comes before "a" (0x61), and
    // 0xE9 comes after "z" because bytes count as unsigned.
    const struct
    {
        std::string a;
        std::string b;
        bool before;
    } cases[] = {
        {"", "a", true},        {"a", "", false},         {"", "", false},
        {"abc", "abd", true},   {"abd", "abc", false},    {"abc", "abc", false},
        {"ab", "abc", true},    {"abc", "ab", false},     {"Z", "a", true},
        {"a", "Z", false},      {"\xe9", "z", false},     {"z", "\xe9", true},
        {"a\0b"s, "a\0c"s, true}, {"a\0c"s, "a\0b"s, false}, {"a"s, "a\0"s, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cPXString(c.a) < cPXString(c.b), c.before)
            << '"' << c.a << "\" < \"" << c.b << '"';
}

TEST(String, EditingOperations)
{
    cPXString s("  hello world\t ");
    s.Trim();
    EXPECT_STREQ(s.ToChar(), "hello world");
    s.Erase(5, -1);
    EXPECT_STREQ(s.ToChar(), "hello");
    // Growing without a fill character adds zero bytes. EXPECT_STREQ would still read "hello", so
    // the length and the last byte are checked instead.
    s.Resize(7);
    EXPECT_EQ(s.Strlen(), 7u);
    EXPECT_EQ(s[6], '\0');
    s.Resize(0);
    EXPECT_TRUE(s.IsEmpty());
    s = "abc";
    s.Insert(1, 2, '-');
    EXPECT_STREQ(s.ToChar(), "a--bc");
    // Inserting the string into itself must use the content from before the call, which gives
    // "a--bc" twice.
    s.Insert(0, s);
    EXPECT_STREQ(s.ToChar(), "a--bca--bc");
    // The first "bc" is at 3, before the start position, so the search moves on to the one at 8.
    EXPECT_EQ(s.Find("bc", 4), 8);
    EXPECT_EQ(s.FindLast("a--"), 5);
    EXPECT_EQ(s.Find("BC", 0, false), 3);
    EXPECT_EQ(s.Find("zz", 0), -1);
    EXPECT_STREQ(s.Right(3).ToChar(), "-bc");
    // Asking for more than there is gives the whole string, and a start past the end, as in the
    // next check, gives an empty one.
    EXPECT_STREQ(s.Right(30).ToChar(), "a--bca--bc");
    EXPECT_STREQ(s.Mid(20).ToChar(), "");
    EXPECT_TRUE(s.EndsWith("", 0));
}

TEST(String, Tokens)
{
    cPXString s("key=value=more");
    cPXString head;
    // The part before the first separator goes to the head, the separator is dropped, and later
    // separators stay in the rest.
    EXPECT_TRUE(s.SplitAtChar('=', head));
    EXPECT_STREQ(head.ToChar(), "key");
    EXPECT_STREQ(s.ToChar(), "value=more");
    // Without a separator the answer is false, yet the head still receives the whole text, so a
    // caller can use the last field.
    EXPECT_FALSE(cPXString("none").SplitAtChar('=', head));
    EXPECT_STREQ(head.ToChar(), "none");

    cPXString words("  one  two ");
    cPXString token;
    // Leading separators are skipped as a run, so the blanks around the words produce no empty
    // tokens.
    EXPECT_TRUE(words.NextToken(' ', token));
    EXPECT_STREQ(token.ToChar(), "one");
    EXPECT_TRUE(words.NextToken(' ', token));
    EXPECT_STREQ(token.ToChar(), "two");
    EXPECT_FALSE(words.NextToken(' ', token));

    cPXString line("a, b, c");
    EXPECT_STREQ(line.ExtractToken(", ").ToChar(), "a");
    EXPECT_STREQ(line.ToChar(), "b, c");
    // Unlike SplitAtChar, a missing separator gives back an empty token and leaves the text as it
    // was.
    EXPECT_STREQ(line.ExtractToken(";").ToChar(), "");
    EXPECT_STREQ(line.ToChar(), "b, c");
}

TEST(String, SearchEdges)
{
    const cPXString s("abcABCabc");
    struct Case
    {
        const char* text;
        Uint32 start;
        bool caseSensitive;
        Sint32 expected;
    };
    // An empty search text is found at the start position as long as that lies within the text: 9
    // is the length and still matches, 10 does not. From position 1 the next "abc" is at 6, or at
    // 3 when case is ignored.
    const Case cases[] = {
        {"abc", 0, true, 0},  {"abc", 1, true, 6},  {"ABC", 0, false, 0},
        {"abc", 1, false, 3}, {"abc", 7, true, -1}, {"", 9, true, 9},
        {"", 10, true, -1},   {"x", 0, false, -1},  {nullptr, 0, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(c.text, c.start, c.caseSensitive), c.expected)
            << (c.text ? c.text : "null") << " from " << c.start;
    EXPECT_EQ(s.Find('C'), 5);
    EXPECT_EQ(s.Find('a', 1), 6);
    EXPECT_EQ(s.FindLast("abc"), 6);
    EXPECT_EQ(s.FindLast('A'), 3);
    EXPECT_EQ(s.FindLast("zz"), -1);
    // Positions stay byte positions of the original when case is folded outside ASCII.
    EXPECT_EQ(cPXString("\xC3\x84x\xC3\x84y").Find("\xC3\xA4Y", 0, false), 3);
}

TEST(String, EraseResizeAndPieces)
{
    struct Case
    {
        Uint32 position;
        Sint32 count;
        const char* expected;
    };
    // Counts are clipped to what is left: from 4, a count of 10 removes just "ef". Starting at 6,
    // the length, removes nothing, and -1 removes to the end.
    const Case erases[] = {{0, -1, ""},      {0, 2, "cdef"},   {4, 10, "abcd"},
                           {2, 0, "abcdef"}, {6, 1, "abcdef"}, {5, -1, "abcde"}};
    for (const Case& c : erases)
    {
        cPXString s("abcdef");
        s.Erase(c.position, c.count);
        EXPECT_STREQ(s.ToChar(), c.expected) << c.position << "," << c.count;
    }

    cPXString s("ab");
    s.Resize(4, '*');
    EXPECT_STREQ(s.ToChar(), "ab**");
    // Truncate can shorten but does not pad: 10 exceeds the length of 4 and changes nothing.
    s.Truncate(10);
    EXPECT_STREQ(s.ToChar(), "ab**");
    s.Truncate(1);
    EXPECT_STREQ(s.ToChar(), "a");

    const cPXString text("hello");
    EXPECT_STREQ(text.Left(2).ToChar(), "he");
    EXPECT_STREQ(text.Left(99).ToChar(), "hello");
    EXPECT_STREQ(text.Right(0).ToChar(), "");
    EXPECT_STREQ(text.Mid(1, 3).ToChar(), "ell");
    EXPECT_STREQ(text.Mid(1, 99).ToChar(), "ello");
    EXPECT_STREQ(text.Mid(5, -1).ToChar(), "");
    EXPECT_STREQ((text + cPXString(" you")).ToChar(), "hello you");
}

TEST(String, PrefixAndSuffixTests)
{
    const cPXString s("HighwayIntersectionInfo_12");
    EXPECT_TRUE(s.BeginsWith("HighwayIntersectionInfo_"));
    EXPECT_FALSE(s.BeginsWith("highway"));
    // The length limits the comparison to one byte, so the "x" behind it is not looked at.
    EXPECT_TRUE(s.BeginsWith("Hx", 1));
    EXPECT_TRUE(s.BeginsWith("", 0));
    EXPECT_FALSE(cPXString("ab").BeginsWith("abc", 3));
    EXPECT_TRUE(s.EndsWith("_12"));
    // A null suffix is accepted with length 0, since no byte has to be read.
    EXPECT_TRUE(s.EndsWith(nullptr, 0));
    EXPECT_FALSE(s.EndsWith("x_12", 4));
    // A suffix longer than the text cannot match; comparing anyway would start before the first
    // byte.
    EXPECT_FALSE(cPXString("2").EndsWith("12", 2));
}

TEST(String, CaseAndTrimming)
{
    cPXString s("\t Mixed Case \xC3\xA9\xC3\x89 \xCE\xA9 \t");
    s.Trim();
    EXPECT_STREQ(s.ToChar(), "Mixed Case \xC3\xA9\xC3\x89 \xCE\xA9");
    cPXString lower(s);
    lower.MakeLower();
    // The capital e-acute and the capital omega change as well, and each keeps its two bytes.
    EXPECT_STREQ(lower.ToChar(), "mixed case \xC3\xA9\xC3\xA9 \xCF\x89");
    cPXString upper(s);
    upper.MakeUpper();
    EXPECT_STREQ(upper.ToChar(), "MIXED CASE \xC3\x89\xC3\x89 \xCE\xA9");
    // Bytes that are not UTF-8 stay as they are.
    cPXString broken("A\xFF\xC3Z");
    broken.MakeLower();
    // 0xFF cannot occur in UTF-8 and 0xC3 lacks its second byte. Both are kept, and the Z after
    // the 0xC3 is still lowered, so the broken lead must not swallow it.
    EXPECT_STREQ(broken.ToChar(), "a\xFF\xC3z");

    cPXString blanks(" \t \t");
    blanks.TrimLeft();
    EXPECT_TRUE(blanks.IsEmpty());
    cPXString sides("\t a b \t");
    sides.TrimRight();
    EXPECT_STREQ(sides.ToChar(), "\t a b");
    sides.TrimLeft();
    EXPECT_STREQ(sides.ToChar(), "a b");
}

TEST(String, ComparisonForms)
{
    EXPECT_EQ(cPXString("abc").Compare(cPXString("abc")), 0);
    EXPECT_GT(cPXString("abcd").Compare(cPXString("abc")), 0);
    EXPECT_GT(cPXString("\xC3\xA4").Compare(cPXString("z")), 0); // unsigned bytes
    EXPECT_EQ(cPXString("ABC").Compare(cPXString("abc"), false), 0);
    EXPECT_NE(cPXString("ABC").Compare(cPXString("abc"), true), 0);
    EXPECT_TRUE(cPXString("abc") != cPXString("abC"));
    EXPECT_TRUE(cPXString("abc") != cPXString("ab"));
    EXPECT_FALSE(cPXString("abc") != cPXString("abc"));
    EXPECT_FALSE(cPXString("abc") < cPXString("abc"));
    EXPECT_TRUE(cPXString("") < cPXString("a"));
    EXPECT_TRUE(cPXString("ABC").IsEqual("abc", false));
    // A null pointer counts as empty text in the comparison.
    EXPECT_TRUE(cPXString("").IsEqual(nullptr, true));
}

TEST(String, TokenEdges)
{
    cPXString s("a::b");
    EXPECT_TRUE(s.DropThroughChar(':'));
    EXPECT_STREQ(s.ToChar(), ":b");
    // When the character is missing, all of the text is dropped and the answer is false, so a
    // caller cannot go on with the old rest.
    EXPECT_FALSE(s.DropThroughChar('#'));
    EXPECT_TRUE(s.IsEmpty());

    cPXString only(",,,");
    cPXString token("stale");
    // Separators alone hold no token: the answer is false and the text is used up.
    EXPECT_FALSE(only.NextToken(',', token));
    EXPECT_TRUE(only.IsEmpty());

    cPXString tail("x,,y,,");
    EXPECT_TRUE(tail.NextToken(',', token));
    EXPECT_STREQ(token.ToChar(), "x");
    // The whole run of separators behind the token goes with it: after "x" both commas are gone
    // and the text starts at "y".
    EXPECT_STREQ(tail.ToChar(), "y,,");
    EXPECT_TRUE(tail.NextToken(',', token));
    EXPECT_STREQ(token.ToChar(), "y");
    EXPECT_TRUE(tail.IsEmpty());

    // Both forms of ExtractToken: the token returned, or written to an out string.
    cPXString fields("1:caption:3");
    cPXString out("stale");
    EXPECT_TRUE(fields.ExtractToken(out, ":"));
    EXPECT_STREQ(out.ToChar(), "1");
    EXPECT_STREQ(fields.ExtractToken(":").ToChar(), "caption");
    // A failed extraction clears the out string, so the earlier "1" cannot pass for a new field,
    // while the text keeps "3".
    EXPECT_FALSE(fields.ExtractToken(out, ":"));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_STREQ(fields.ToChar(), "3");
    // With an empty or null separator there is nothing to cut at: the whole text comes back and
    // also stays in place.
    EXPECT_STREQ(fields.ExtractToken("").ToChar(), "3");
    EXPECT_STREQ(fields.ExtractToken(nullptr).ToChar(), "3");
    EXPECT_STREQ(fields.ToChar(), "3");

    cPXString sep("a<>b<>");
    EXPECT_STREQ(sep.ExtractToken("<>").ToChar(), "a");
    EXPECT_STREQ(sep.ExtractToken("<>").ToChar(), "b");
    EXPECT_TRUE(sep.IsEmpty());
}
