/*
 * Checks that tags and their handlers behave the same from scripts and from the host. The script
 * tests make tags with newtag, attach handlers and read the effects back as text through Eval,
 * while the host test does the same through the state's own methods and watches the stack balance.
 * New tag numbers come from one counter shared by every universe in the process, so the tests
 * compare a tag with an earlier one and do not expect fixed values. A value without a tag answers
 * -1.
 */
#include "LuaTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(LuaTags, TagsCarryTagMethods)
{
    cLuaUniverse lua;
    // v gets its tag before the handler is set and w gets t2 only after the copy, so the two reads
    // below cover both orders. settagmethod answers the previous handler, which is why old ends up
    // nil.
    ASSERT_EQ(0, lua.Run("t1 = newtag() t2 = newtag()\n"
                         "v = {} settag(v, t1)\n"
                         "function f(t, k) return 'got ' .. k end\n"
                         "old = settagmethod(t1, 'gettable', f)\n"
                         "copytagmethods(t2, t1)\n"
                         "w = settag({}, t2)"));
    EXPECT_EQ("true", lua.Eval("t2 == t1 + 1"));
    EXPECT_EQ("true", lua.Eval("tag(v) == t1"));
    EXPECT_EQ("-1", lua.Eval("tag({})"));
    EXPECT_EQ("-1", lua.Eval("tag(5)"));
    // settag hands the number back, but a number cannot carry a tag of its own, so tag still
    // answers -1.
    EXPECT_EQ("-1", lua.Eval("tag(settag(5, t1))"));
    EXPECT_EQ("nil", lua.Eval("old"));
    EXPECT_EQ("got x", lua.Eval("v.x"));
    // The handler was set under the old name 'gettable' and is read back as 'index': both names
    // reach the same slot.
    EXPECT_EQ("true", lua.Eval("gettagmethod(t1, 'index') == f"));
    EXPECT_EQ("got y", lua.Eval("w.y"));
    EXPECT_EQ("true", lua.Eval("getmetatable(w)[187693250] == t2"));
    EXPECT_EQ("nil", lua.Eval("gettagmethod(999, 'index')"));
    EXPECT_EQ("true", lua.Eval("globals() == _G"));
    EXPECT_NE(
        std::string::npos,
        lua.Eval("select(2, pcall(settagmethod, t1, 'nosuch', f))").find("table index is nil"));
}

// A tag is a whole number an int holds: a script that gives another gets an error, and a
// metatable it made with any number under the tag key has no tag.
TEST(LuaTags, TagsOutOfRangeAreTheScriptsError)
{
    cLuaUniverse lua;
    // 2^31 is 2147483648, one more than a 32-bit int holds, and 0/0 is NaN, which no range
    // contains. Each call runs inside pcall, so select(2, ...) picks out the error text.
    for (const char* call : {"settag({}, 1e38)", "settag({}, -1e10)", "settag({}, 0/0)",
                             "settagmethod(1e38, 'add', print)", "copytagmethods(1, 2^31)",
                             "copytagmethods(-2^40, 1)"})
        EXPECT_NE(
            lua.Eval((std::string("select(2, pcall(function() return ") + call + " end))").c_str())
                .find("tag out of range"),
            std::string::npos)
            << call;
    // A fraction within the range is no error: 7.5 is cut to 7.
    EXPECT_EQ("7", lua.Eval("tag(settag({}, 7.5))"));
    // Here the bad number is already in the metatable, so reading the tag answers -1 and raises
    // nothing.
    for (const char* value : {"1e38", "-1e38", "0/0", "2^31"})
        EXPECT_EQ(
            "-1",
            lua.Eval((std::string("tag(setmetatable({}, {[187693250] = ") + value + "}))").c_str()))
            << value;
}

TEST(LuaTags, TheCounterIsSharedByUniverses)
{
    cLuaUniverse first;
    const int a = std::stoi(first.Eval("newtag()"));
    cLuaUniverse second;
    EXPECT_EQ(a + 1, std::stoi(second.Eval("newtag()")));
    // The host call draws on the same counter as newtag in scripts.
    EXPECT_EQ(a + 2, second->NewTag());
}

TEST(LuaTags, HostOperationsAndTaggedPointers)
{
    cLuaUniverse lua;
    const int tag = lua->NewTag();
    ASSERT_GT(tag, 0);
    int object = 0;
    EXPECT_EQ(0, lua->PushTaggedPointer(&object, tag));
    EXPECT_EQ(&object, lua->ToTaggedPointer(-1));
    EXPECT_EQ(tag, lua->GetTag(-1));
    lua->Pop(1);
    // A plain number is no tagged pointer, so the host gets null and tag -1.
    lua->PushNumber(1);
    EXPECT_EQ(nullptr, lua->ToTaggedPointer(-1));
    EXPECT_EQ(-1, lua->GetTag(-1));
    lua->Pop(1);
    lua.Run("function h() return 1 end");
    lua->GetGlobal("h");
    // SetTagMethod takes the function off the stack. Without that the final GetTop would not be 0.
    lua->SetTagMethod(tag, "add");
    lua->GetTagMethod(tag, "add");
    EXPECT_TRUE(lua->IsFunction(-1));
    lua->Pop(1);
    // The new tag starts with the handlers of the tag it is made from, so "add" is found without
    // being set again.
    const int copy = lua->NewTagFrom(tag);
    lua->GetTagMethod(copy, "add");
    EXPECT_TRUE(lua->IsFunction(-1));
    lua->Pop(1);
    EXPECT_EQ(0, lua->GetTop());
}

TEST(LuaTags, CompatibilityNamesOfLua4)
{
    cLuaUniverse lua;
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"getn({1, 2, 3})", "3"},
        {"getn({n = 7})", "7"},
        {"strlen('abc')", "3"},
        {"strsub('abcd', 2, 3)", "bc"},
        {"(function() local t = {} tinsert(t, 4) return t[1] end)()", "4"},
        {"floor(sin(90) + 0.5)", "1"},
        {"mod(7, 3)", "1"},
        {"call(max, {1, 5, 2})", "5"},
        {"type(execute)", "nil"},
        {"type(remove)", "nil"},
        {"type(openfile)", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, lua.Eval(c.expression)) << c.expression;
    // 0x3e is the default 0x7e without bit 0x40. With that bit clear, getn is not defined.
    cLuaUniverse without(0x3e);
    EXPECT_EQ("nil", without.Eval("getn"));
}
