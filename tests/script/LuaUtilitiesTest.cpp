/*
 * Checks the helpers that read C++ values out of Lua tables, the table iterator, the replacement
 * for print, and the functions that derive resource numbers from a script's text or name. The
 * tests on the shared fixture leave its table t at stack index 1 and compare the stack height at
 * several ends, so a helper that leaves a value behind is noticed.
 */
#include "LuaTestSupport.h"

#include "script/VYRLuaUtilities.h"
#include "script/cKWLuaTableIterator.h"

#include "util/PXCRC.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

class LuaUtilities : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, lua.Run("t = {one = 1, yes = true, name = 'n', pair = {2}, four = 4, "
                             "list = {3, nil, 5}, empty = {}, duo = {1, 2}}"));
        // t stays at index 1 for the whole test, and the field readers are given that index.
        lua->GetGlobal("t");
    }
    cIKWLuaState* State() { return &*lua; }

    cLuaUniverse lua;
};

} // namespace

TEST_F(LuaUtilities, FieldReaders)
{
    float f = 9;
    EXPECT_TRUE(VYRLuaGetFloatField(State(), "one", f, 1));
    EXPECT_EQ(1.0f, f);
    EXPECT_FALSE(VYRLuaGetFloatField(State(), "missing", f, 1));
    // A missing field does not keep the old value: the 9 is overwritten with 0. The bool and
    // string readers below clear their output in the same way.
    EXPECT_EQ(0.0f, f);
    bool b = true;
    EXPECT_FALSE(VYRLuaGetBoolField(State(), "one", b, 1)) << "a number is no boolean";
    EXPECT_FALSE(b);
    EXPECT_TRUE(VYRLuaGetBoolField(State(), "yes", b, 1));
    EXPECT_TRUE(b);
    cPXString text("old");
    EXPECT_TRUE(VYRLuaGetStringField(State(), "name", text, 1));
    EXPECT_EQ(cPXString("n"), text);
    EXPECT_FALSE(VYRLuaGetStringField(State(), "none", text, 1));
    EXPECT_TRUE(text.IsEmpty());
    float pair[2] = {0, 0};
    // A single value serves for both halves: {2} gives 2 and 2, and the plain number in four gives
    // 4 and 4.
    EXPECT_TRUE(VYRLuaGetFloatPairField(State(), "pair", pair, 1));
    EXPECT_EQ(2.0f, pair[0]);
    EXPECT_EQ(2.0f, pair[1]);
    EXPECT_TRUE(VYRLuaGetFloatPairField(State(), "four", pair, 1));
    EXPECT_EQ(4.0f, pair[1]);
    Uint32 upair[2] = {0, 0};
    EXPECT_TRUE(VYRLuaGetUintPairField(State(), "duo", upair, 1));
    EXPECT_EQ(2u, upair[1]);
    // An empty table has no value to spread over the pair, so the reader fails.
    EXPECT_FALSE(VYRLuaGetUintPairField(State(), "empty", upair, 1));
    EXPECT_EQ(1, lua->GetTop());
}

TEST_F(LuaUtilities, ListReaders)
{
    // The nines show which entries are written: {3, nil, 5} replaces the first and third, and the
    // hole leaves the 9 in the middle.
    std::vector<Sint32> list = {9, 9, 9};
    lua->PushString("list");
    lua->GetTable(1);
    EXPECT_TRUE(VYRLuaGetIntList(State(), list, -1));
    EXPECT_EQ((std::vector<Sint32>{3, 9, 5}), list);
    lua->Pop(1);
    lua->PushNumber(7);
    EXPECT_TRUE(VYRLuaGetIntList(State(), list, -1));
    // A plain number counts as a list of one, and the vector shrinks from three entries to one.
    EXPECT_EQ(std::vector<Sint32>{7}, list);
    lua->Pop(1);
    lua->PushString("empty");
    lua->GetTable(1);
    EXPECT_FALSE(VYRLuaGetIntList(State(), list, -1));
    // Unlike the field readers, a failed list read leaves the output as it was.
    EXPECT_EQ(std::vector<Sint32>{7}, list);
    lua->Pop(1);
    std::vector<cPXString> strings;
    lua.Run("s = {'a', 2}");
    lua->GetGlobal("s");
    EXPECT_TRUE(VYRLuaGetStringList(State(), strings, -1));
    ASSERT_EQ(2u, strings.size());
    EXPECT_EQ(cPXString("2"), strings[1]);
    lua->Pop(1);
}

TEST_F(LuaUtilities, CollectorsWalkEveryPair)
{
    lua.Run("n = {a = 2.5, b = 3.5, [7] = 1, c = 5000000.5}");
    lua->GetGlobal("n");
    std::map<cPXString, Sint32> named;
    // Turning a number key into a string in place confuses lua_next on the following step, so the
    // helper must keep the key 7 intact while it files the value under "7".
    EXPECT_TRUE(VYRLuaCollectNamedInts(State(), named, -1))
        << "a number key must not break the walk";
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 5000000.5 gives 5000000.
    EXPECT_EQ(2, named[cPXString("a")]);
    EXPECT_EQ(4, named[cPXString("b")]);
    EXPECT_EQ(1, named[cPXString("7")]);
    EXPECT_EQ(5000000, named[cPXString("c")]);
    std::list<Sint32> numbers;
    EXPECT_TRUE(VYRLuaCollectNumbers(State(), numbers, -1));
    EXPECT_EQ(4u, numbers.size());
    std::list<cPXString> strings;
    EXPECT_TRUE(VYRLuaCollectStrings(State(), strings, -1));
    // The values are all numbers, and the string collector still takes each of them.
    EXPECT_EQ(4u, strings.size());
    lua->Pop(1);
    EXPECT_EQ(1, lua->GetTop());
}

TEST_F(LuaUtilities, TableIterator)
{
    lua.Run("it = {x = 1}");
    // A name that is no global gives an iterator that is at its end from the start.
    cKWLuaTableIterator missing(State(), "nothing");
    EXPECT_TRUE(missing.IsAtEnd());
    EXPECT_FALSE(missing.First());
    cKWLuaTableIterator iterator(State(), "it");
    ASSERT_TRUE(iterator.First());
    // During the walk the key lies at -2 and the value at -1.
    EXPECT_EQ(std::string("x"), lua->ToString(-2));
    EXPECT_FALSE(iterator.Next());
    EXPECT_TRUE(iterator.IsAtEnd());
    // One value is still on the stack when the walk is over, and the caller pops it.
    lua->Pop(1);
    EXPECT_EQ(1, lua->GetTop());
}

TEST(LuaPrint, IsSilentAndChecksTostring)
{
    cLuaUniverse lua;
    lua->RegisterFunction("print", VYRLuaPrint);
    EXPECT_EQ("0", lua.Eval("select('#', print(1, {}))"));
    // tostring is put back within the same chunk because Eval calls the global tostring to turn
    // its results into text.
    lua.Run("local keep = tostring tostring = function() return {} end "
            "ok, message = pcall(print, 1) tostring = keep");
    EXPECT_EQ("false", lua.Eval("ok"));
    EXPECT_NE(std::string::npos,
              lua.Eval("message").find("`tostring' must return a string to `print'"));
}

TEST(LuaScriptResources, PackageHeaders)
{
    const struct
    {
        const char* text;
        Uint32 package;
    } cases[] = {
        {"--#-package:2 #\nx = 1 -- the script", 2},
        {"--#-package:0A #\nx = 1 -- the script", 10},
        {"--# /package:ff #\nx = 1 -- the script", 255},
        {"-- no header at all, just a comment", 0},
        {"--#-package:2#", 0},
        {"--#-other:2 #\nx = 1 -- padding", 0},
    };
    // The package number is read as hexadecimal, so 0A gives 10 and ff gives 255. Text without an
    // accepted header gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(c.package, VYRLuaScriptPackage(c.text, Uint32(strlen(c.text)))) << c.text;
    // The top byte is 0xFF and the 24-bit checksum of the name fills the rest.
    EXPECT_EQ(0xFF000000u | PXStringCRC24("advice", false), VYRLuaScriptInstance("advice"));
}
