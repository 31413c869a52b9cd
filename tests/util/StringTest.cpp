#include "util/cPXString.h"

#include <gtest/gtest.h>

TEST(String, ConstructionForms)
{
    EXPECT_STREQ(cPXString("abc").ToChar(), "abc");
    EXPECT_STREQ(cPXString("abcdef", 3).ToChar(), "abc");
    EXPECT_STREQ(cPXString("abcdef", -1).ToChar(), "abcdef");
    EXPECT_STREQ(cPXString("abcdef", 0).ToChar(), "abcdef");
    EXPECT_STREQ(cPXString(cPXString("abcdef"), 2, -1).ToChar(), "cdef");
    EXPECT_STREQ(cPXString(cPXString("abcdef"), 2, 2).ToChar(), "cd");
    EXPECT_STREQ(cPXString(cPXString("abc"), 5, 2).ToChar(), "");
    EXPECT_STREQ(cPXString(3, 'x').ToChar(), "xxx");
    EXPECT_EQ(cPXString(static_cast<const char*>(nullptr)).Strlen(), 0u);
}

TEST(String, HeapStringDiesOnLastReleaseButStackStringNever)
{
    cPXString* heap = cPXString::Create();
    heap->AddRef();
    heap->Release(); // deletes; ASan reports if it did not
    cPXString stack("x");
    stack.AddRef();
    EXPECT_EQ(stack.Release(), 0u);
    EXPECT_STREQ(stack.ToChar(), "x");
}

TEST(String, EqualityAndOrder)
{
    EXPECT_TRUE(cPXString("Abc").IsEqual(cPXString("aBC"), false));
    EXPECT_FALSE(cPXString("Abc").IsEqual(cPXString("aBC"), true));
    EXPECT_FALSE(cPXString("abc").IsEqual(cPXString("abcd"), false));
    EXPECT_TRUE(cPXString("\xC3\x84rger").IsEqual(cPXString("\xC3\xA4RGER"), false));
    EXPECT_TRUE(cPXString("ab") < cPXString("abc"));
    EXPECT_TRUE(cPXString("a") < cPXString("\xC3\xA4")); // unsigned bytes
    EXPECT_EQ(cPXString("abc").Compare(cPXString("ABCde"), false), -2);
    EXPECT_LT(cPXString("abc").Compare(cPXString("abd")), 0);
}

TEST(String, EditingOperations)
{
    cPXString s("  hello world\t ");
    s.Trim();
    EXPECT_STREQ(s.ToChar(), "hello world");
    s.Erase(5, -1);
    EXPECT_STREQ(s.ToChar(), "hello");
    s.Resize(7);
    EXPECT_EQ(s.Strlen(), 7u);
    EXPECT_EQ(s[6], '\0');
    s.Resize(0);
    EXPECT_TRUE(s.IsEmpty());
    s = "abc";
    s.Insert(1, 2, '-');
    EXPECT_STREQ(s.ToChar(), "a--bc");
    s.Insert(0, s);
    EXPECT_STREQ(s.ToChar(), "a--bca--bc");
    EXPECT_EQ(s.Find("bc", 4), 8);
    EXPECT_EQ(s.FindLast("a--"), 5);
    EXPECT_EQ(s.Find("BC", 0, false), 3);
    EXPECT_EQ(s.Find("zz", 0), -1);
    EXPECT_STREQ(s.Right(3).ToChar(), "-bc");
    EXPECT_STREQ(s.Right(30).ToChar(), "a--bca--bc");
    EXPECT_STREQ(s.Mid(20).ToChar(), "");
    EXPECT_TRUE(s.EndsWith("", 0));
}

TEST(String, Tokens)
{
    cPXString s("key=value=more");
    cPXString head;
    EXPECT_TRUE(s.SplitAtChar('=', head));
    EXPECT_STREQ(head.ToChar(), "key");
    EXPECT_STREQ(s.ToChar(), "value=more");
    EXPECT_FALSE(cPXString("none").SplitAtChar('=', head));
    EXPECT_STREQ(head.ToChar(), "none");

    cPXString words("  one  two ");
    cPXString token;
    EXPECT_TRUE(words.NextToken(' ', token));
    EXPECT_STREQ(token.ToChar(), "one");
    EXPECT_TRUE(words.NextToken(' ', token));
    EXPECT_STREQ(token.ToChar(), "two");
    EXPECT_FALSE(words.NextToken(' ', token));

    cPXString line("a, b, c");
    EXPECT_STREQ(line.ExtractToken(", ").ToChar(), "a");
    EXPECT_STREQ(line.ToChar(), "b, c");
    EXPECT_STREQ(line.ExtractToken(";").ToChar(), "");
    EXPECT_STREQ(line.ToChar(), "b, c");
}
