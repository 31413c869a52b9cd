/*
 * Checks the wrapper around a Lua state: which libraries it opens, how calls, loads and failures
 * leave the stack, and how values convert. A test usually creates a cLuaUniverse, runs a chunk
 * through Run or Eval and then works on the stack through the wrapper, or through the plain Lua
 * API where the wrapper's own loading rules would interfere. Failures arrive in the list that
 * ReportedErrors returns, which builds up over calls until it is cleared. Stack heights are
 * checked after an operation, because a value left behind would shift what later calls find.
 */
#include "LuaTestSupport.h"

#include "script/KWLuaBinding.h"
#include "script/cKWLua5State.h"
#include "script/cKWLuaListReader.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

TEST(LuaState, LibraryFlagsSelectTheLibraries)
{
    // With no flag set the base functions and coroutine are still there; Eval's use of type needs
    // the former. coroutine.destroy is not in Lua's own library, so it is added even to a bare
    // universe.
    cLuaUniverse bare(0);
    for (const char* name : {"string", "math", "io", "table", "debug", "_TRACEBACK", "os"})
        EXPECT_EQ("nil", bare.Eval("type(" + std::string(name) + ")")) << name;
    EXPECT_EQ("table", bare.Eval("type(coroutine)"));
    EXPECT_EQ("function", bare.Eval("type(coroutine.destroy)"));

    // 0x7e sets bits 1 to 6. Even so there is no os library, and io comes without popen.
    cLuaUniverse all(0x7e);
    for (const char* name : {"string", "math", "io", "table", "debug"})
        EXPECT_EQ("table", all.Eval("type(" + std::string(name) + ")")) << name;
    EXPECT_EQ("function", all.Eval("type(_TRACEBACK)"));
    EXPECT_EQ("nil", all.Eval("type(os)"));
    EXPECT_EQ("nil", all.Eval("io.popen"));
    EXPECT_EQ("true", all.Eval("_INPUT == io.stdin and _OUTPUT == io.stdout"));
    EXPECT_EQ(0, all->GetTop());
}

TEST(LuaState, ProtectedCallsReportThroughTheReporter)
{
    cLuaUniverse bare(0);
    bare.Run("function fail() error('x') end");
    // A bare universe has no _TRACEBACK to handle the error, so the handling itself fails: Lua
    // gives 5, its status for that, instead of 1, and the script's own 'x' is lost.
    bare->GetGlobal("fail");
    EXPECT_EQ(5, bare->PCall(0, 0, 0, true));
    ASSERT_EQ(1u, ReportedErrors().size());
    EXPECT_EQ("error in error handling", ReportedErrors()[0].message);

    cLuaUniverse all;
    all.Run("function fail() error('x') end");
    all->GetGlobal("fail");
    EXPECT_EQ(1, all->PCall(0, 0, 0, true));
    // One again with no clear in between, so the first universe's report must not carry over to
    // the second.
    ASSERT_EQ(1u, ReportedErrors().size());
    EXPECT_EQ(1, ReportedErrors()[0].status);
    // The handler adds the traceback to the message, so the script's text comes first.
    EXPECT_NE(std::string::npos, ReportedErrors()[0].message.find("x\nstack traceback"));
    EXPECT_EQ(0, all->GetTop());

    ReportedErrors().clear();
    // 3 is Lua's status for a syntax error. A failed load leaves its message on the stack, hence
    // the Pop below.
    EXPECT_EQ(3, all->LoadString("("));
    EXPECT_EQ(3, ReportedErrors().at(0).status);
    EXPECT_TRUE(all->IsString(-1));
    all->Pop(1);

    ReportedErrors().clear();
    // The same text through DoString is reported with status 1, not 3, and leaves nothing on the
    // stack.
    EXPECT_NE(0, all->DoString("("));
    EXPECT_EQ(1, ReportedErrors().at(0).status);
    EXPECT_EQ(0, all->GetTop());
}

TEST(LuaState, ProtectedCallsLeaveTheirResultsAboveWhatWasThere)
{
    cLuaUniverse lua;
    lua.Run("function three(a, b) return a, b, a + b end function fail(a) error('no ' .. a) end");
    // The last column is what has to lie over "below" afterwards. three(1, 2) returns 1, 2 and 3:
    // asking for one result cuts the rest, asking for four adds a nil, and LUA_MULTRET keeps them
    // as they are. A failed call leaves no results, however many were asked for, just the message
    // when popError is false.
    const struct
    {
        const char* function;
        int nresults;
        bool popError;
        int status;
        std::vector<std::string> above;
    } cases[] = {
        {"three", 1, true, 0, {"1"}},
        {"three", 3, true, 0, {"1", "2", "3"}},
        {"three", 4, true, 0, {"1", "2", "3", "nil"}},
        {"three", LUA_MULTRET, true, 0, {"1", "2", "3"}},
        {"fail", 2, true, 1, {}},
        {"fail", LUA_MULTRET, false, 1, {"error"}},
        {"fail", 0, false, 1, {"error"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.nresults));
        ReportedErrors().clear();
        // A value under the call shows whether PCall takes too much off the stack or leaves its
        // handler on it.
        lua->PushString("below");
        lua->GetGlobal(c.function);
        lua->PushNumber(1);
        lua->PushNumber(2);
        EXPECT_EQ(c.status, lua->PCall(2, c.nresults, 0, c.popError));
        ASSERT_EQ(static_cast<int>(c.above.size()) + 1, lua->GetTop());
        EXPECT_STREQ("below", lua->ToString(1));
        for (size_t i = 0; i < c.above.size(); ++i)
        {
            // Lua counts from 1 and "below" has that place, so the first expected value is at
            // index 2.
            const int index = static_cast<int>(i) + 2;
            // What is neither nil nor a number can here be just the error message, which is
            // compared by its kind and not by its text.
            const std::string value = lua->IsNil(index)      ? "nil"
                                      : lua->IsNumber(index) ? lua->ToString(index)
                                                             : "error";
            EXPECT_EQ(c.above[i], value) << i;
        }
        EXPECT_EQ(c.status != 0, ReportedErrors().size() == 1u);
        lua->SetTop(0);
    }
    // The handler is what _TRACEBACK holds at the time of each call.
    lua.Run("_TRACEBACK = function(m) return 'handled: ' .. m end");
    ReportedErrors().clear();
    lua->GetGlobal("fail");
    lua->PushString("x");
    EXPECT_EQ(1, lua->PCall(1, 0, 0, true));
    ASSERT_EQ(1u, ReportedErrors().size());
    // Found at 0, so the message begins with the new handler's words; a handler remembered from
    // the calls above would fail this.
    EXPECT_EQ(0u, ReportedErrors()[0].message.find("handled: "));
    EXPECT_EQ(0, lua->GetTop());

    // A thread of the universe calls the same handler.
    lua->GetGlobal("fail");
    cIKWLua5State* thread = nullptr;
    const int id = lua->CreateThread(&thread, kKWLuaThreadKept, kKWLua5StateCID);
    ASSERT_NE(nullptr, thread);
    ReportedErrors().clear();
    // Measured and not taken as 0, so the check below asks just that PCall leaves the thread's
    // stack as it found it.
    const int top = thread->GetTop();
    thread->GetGlobal("fail");
    thread->PushString("y");
    EXPECT_EQ(1, thread->PCall(1, 0, 0, true));
    ASSERT_EQ(1u, ReportedErrors().size());
    EXPECT_EQ(0u, ReportedErrors()[0].message.find("handled: "));
    EXPECT_EQ(top, thread->GetTop());
    EXPECT_TRUE(lua->DestroyThread(static_cast<Uint32>(id)));
    // CreateThread handed the wrapper out with a reference, which is given back once the thread is
    // destroyed.
    thread->Release();
}

TEST(LuaState, DefaultReportNamesThreadAndType)
{
    cKWRefPtr<cKWLua5State> state(new cKWLua5State());
    std::string report;
    // With no state and a status that has no name, both fields fall back to Unknown.
    KWLuaComposeErrorReport(nullptr, 7, "boom", report);
    const std::string rule(91, '=');
    EXPECT_EQ("KWLua5 script error !\n\n  Thread ID :\tUnknown\n Error Type :\tUnknown\n\n" + rule +
                  "\nboom\n" + rule + "\n\n",
              report);
    // Attached without a Lua thread, so the id in the report comes from the wrapper alone. This 3
    // is the thread's id; the one in the next call is the status, printed as Syntax.
    state->Attach(nullptr, nullptr, 3);
    KWLuaComposeErrorReport(state.get(), 3, "m", report);
    EXPECT_NE(std::string::npos, report.find("  Thread ID :\t3\n Error Type :\tSyntax\n"));
}

TEST(LuaState, ConvertsNumbersToIntegersWithDefinedResults)
{
    cLuaUniverse lua(0);
    // The fraction is cut toward zero and the low 32 bits are kept: -1.5 becomes -1 and so
    // 0xFFFFFFFF, and 4294967297, which is 2^32 + 1, becomes 1. 1e19 is past the signed 64-bit
    // range of about 9.22e18 and gives 0, as NaN and the infinities do. A plain C++ cast of such
    // values would be undefined.
    const struct
    {
        double value;
        Uint32 expected;
    } cases[] = {
        {-1.5, 0xFFFFFFFFu},
        {4294967297.0, 1},
        {3.9, 3},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1e19, 0},
        {-1e300, 0},
    };
    for (const auto& c : cases)
    {
        lua->PushNumber(c.value);
        EXPECT_EQ(c.expected, lua->ToUint(-1)) << c.value;
        // The same bits read as signed, so 0xFFFFFFFF is -1.
        EXPECT_EQ(static_cast<Sint32>(c.expected), lua->ToInt(-1)) << c.value;
        lua->Pop(1);
    }
}

TEST(LuaState, WrappersKnowTheirThreadAndInterfaces)
{
    cLuaUniverse lua;
    cIKWLua5State* main = lua->GetState();
    EXPECT_TRUE(main->IsValid());
    EXPECT_EQ(0u, main->GetThreadID());
    EXPECT_EQ(main, KWLuaFindState(lua.L()));

    cKWRefPtr<cKWLua5State> plain(new cKWLua5State());
    void* out = nullptr;
    EXPECT_FALSE(plain->QueryInterface(kKWLua5IID, &out));
    EXPECT_FALSE(plain->QueryInterface(kKWLuaStateIID, &out));
    EXPECT_EQ(nullptr, out);
    // This Lua thread already belongs to the universe's wrapper. IsValid needs the link in both
    // directions, so holding the thread's pointer is not enough.
    plain->Attach(nullptr, lua.L(), 7);
    EXPECT_FALSE(plain->IsValid()) << "the thread names another wrapper";
    plain->Detach();
    EXPECT_FALSE(plain->IsValid());
    // The id of a wrapper without a thread, since 0 is the main thread's.
    EXPECT_EQ(0xFFFFFFFFu, plain->GetThreadID());

    lua->PushNumber(1);
    const int a = lua->Ref(true);
    // The freed number is handed out again, here for the value 2, so one kept after Unref would
    // name another value.
    lua->Unref(a);
    lua->PushNumber(2);
    EXPECT_EQ(a, lua->Ref(false));
}

TEST(LuaState, GetNUsesTheGlobalGetn)
{
    cLuaUniverse lua;
    lua->PushString("text");
    // A string has no count here, although Lua's own # would give 4.
    EXPECT_EQ(0, lua->GetN(-1));
    lua.Run("t = {1, 2, 3}");
    lua->GetGlobal("t");
    EXPECT_EQ(3, lua->GetN(-1));
    lua.Run("getn = nil");
    // The same table gave 3 a moment ago; without the global function the answer is 0 and not an
    // error.
    EXPECT_EQ(0, lua->GetN(-1));
    EXPECT_EQ(2, lua->GetTop());
}

// Lists and loops are sized by getn: a field n far past what a table holds is cut to its last
// element, while a plausible n keeps the trailing nils it stands for.
TEST(LuaState, GetNOfAFieldNPastTheTablesEntriesIsCutToWhatItHolds)
{
    cLuaUniverse lua;
    // Up to 65536 the field is taken as it stands, even for a table without elements. In the rows
    // above that, the result equals the smaller of the highest integer key and the number of
    // entries, n included: {n = 70000, [69999] = 1, 2, 3} has key 69999 but four entries, so 4.
    // 1e300 fits no integer and gives 0.
    const struct
    {
        const char* table;
        int n;
    } cases[] = {
        {"{n = 5, 1, 2}", 5},
        {"{n = 65536}", 65536},
        {"{n = 2000000000, 1, 2}", 2},
        {"{n = 65537}", 0},
        {"{n = 1e300, 7}", 0},
        {"{n = 2000000000, [1999999999] = 1}", 2},
        {"{n = 70000, [69999] = 1, 2, 3}", 4},
    };
    for (const auto& c : cases)
    {
        lua.Run((std::string("t = ") + c.table).c_str());
        lua->GetGlobal("t");
        EXPECT_EQ(c.n, lua->GetN(-1)) << c.table;
        EXPECT_EQ(1, lua->GetTop()) << c.table;
        lua->SetTop(0);
    }
}

TEST(LuaState, CollectorThreshold)
{
    cLuaUniverse lua;
    EXPECT_GT(lua->GetGCCount(), 0);
    // Dropping the global makes the tables unreachable, but their memory can still count until a
    // collection.
    lua.Run("garbage = {} for i = 1, 10000 do garbage[i] = {} end garbage = nil");
    const int before = lua->GetGCCount();
    // A threshold of 0 is below what is in use, so a collection is due at once; the next check
    // relies on it.
    lua->SetGCThreshold(0);
    EXPECT_LT(lua->GetGCCount(), before);
    EXPECT_EQ(0, lua->GetGCThreshold());
}

namespace
{

// Writes the bytes to a file in the temporary folder and returns its path, replacing a file of
// that name. Binary mode and the string's own length keep zero bytes and line ends as they are,
// which byte code needs.
std::string _WriteScratch(const std::string& name, const std::string& bytes)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

// A chunk that allocates without end, or recurses without end, meets Lua's own error, reported
// as any error is; the universe goes on with what it held before, and the memory the chunk took
// comes back.
TEST(LuaState, AChunkThatAllocatesOrRecursesWithoutEndEndsWithAnErrorAndTheUniverseGoesOn)
{
    cLuaUniverse lua;
    lua.Run("kept = 'before'");
    // Big strings and small nested tables both run into the memory limit. The + 1 keeps f(n + 1)
    // from being a tail call, which would reuse its frame and loop without end. The __index
    // function looks the missing key up in its own table and so calls itself again.
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"local t, i = {}, 0 while true do i = i + 1 t[i] = string.rep('x', 1000000) .. i end",
         "not enough memory"},
        {"local t = {} while true do t = {t} end", "not enough memory"},
        {"local function f(n) return f(n + 1) + 1 end f(1)", "stack overflow"},
        {"local m = setmetatable({}, {__index = function(t, k) return t[k] end}) return m.x",
         "stack overflow"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        ReportedErrors().clear();
        EXPECT_NE(lua.Run(c.chunk), 0);
        ASSERT_EQ(ReportedErrors().size(), 1u);
        EXPECT_NE(ReportedErrors()[0].message.find(c.error), std::string::npos)
            << ReportedErrors()[0].message;
        EXPECT_EQ(lua.Eval("kept"), "before");
        EXPECT_EQ(lua.Eval("#string.rep('y', 100000)"), "100000");
    }
    // Garbage counts until it is collected, so a full collection comes first. Lua counts in
    // kilobytes and the limit is in bytes, hence the 1024; a tenth of the limit may remain.
    lua_gc(lua.L(), LUA_GCCOLLECT, 0);
    EXPECT_LT(static_cast<size_t>(lua_gc(lua.L(), LUA_GCCOUNT, 0)), kKWLuaMemoryLimit / 1024 / 10)
        << "kilobytes held once the garbage is collected";
}

TEST(LuaState, ChunksLoadAsTextAndNeverAsByteCode)
{
    cLuaUniverse all;
    // Byte code as Lua's own dump makes it.
    ASSERT_EQ(0, luaL_loadstring(all.L(), "return string.dump(function() return 7 end)"));
    ASSERT_EQ(0, lua_pcall(all.L(), 0, 1, 0));
    size_t size = 0;
    const char* dumped = lua_tolstring(all.L(), -1, &size);
    // Copied with its length, as byte code holds zero bytes, and before lua_setfield takes the
    // string off the stack.
    const std::string code(dumped, size);
    lua_setfield(all.L(), LUA_GLOBALSINDEX, "code");
    const std::string codeFile = _WriteScratch("vh_lua_code.luac", code);
    const std::string textFile =
        _WriteScratch("vh_lua_text.lua", "#!/usr/bin/lua\nreturn 7, x.y\n");
    lua_pushstring(all.L(), codeFile.c_str());
    lua_setfield(all.L(), LUA_GLOBALSINDEX, "codeFile");
    lua_pushstring(all.L(), textFile.c_str());
    lua_setfield(all.L(), LUA_GLOBALSINDEX, "textFile");

    ReportedErrors().clear();
    EXPECT_EQ(kKWLuaErrSyntax, all->LoadBuffer(code.data(), code.size(), "=plug-in"));
    EXPECT_EQ(kKWLuaErrSyntax, all->LoadFile(codeFile.c_str()));
    // Passes no length, so just the bytes up to the first zero are seen; the signature at the
    // start is enough for the refusal.
    EXPECT_EQ(kKWLuaErrSyntax, all->LoadString(code.c_str()));
    ASSERT_EQ(3u, ReportedErrors().size());
    for (const auto& report : ReportedErrors())
        EXPECT_NE(std::string::npos, report.message.find("precompiled chunks are refused"));
    // Takes off the messages the failed loads left; DoBuffer below cleans up after itself.
    all->SetTop(0);
    EXPECT_NE(0, all->DoBuffer(code.data(), code.size(), "=plug-in"));
    EXPECT_EQ(0, all->GetTop());

    // The same from scripts, through every loader of the base library.
    for (const char* refused :
         {"loadstring(code)", "load(function() local c = code; code = nil; return c end)",
          "loadfile(codeFile)", "select(2, pcall(dofile, codeFile)) and nil"})
        EXPECT_EQ("nil", all.Eval(refused)) << refused;
    EXPECT_NE(std::string::npos, all.Eval("select(2, loadfile(codeFile))").find("refused"));

    // Text still loads, a first line for the shell skipped and counted.
    EXPECT_EQ("7", all.Eval("loadstring('return 7')()"));
    all.Run("text = 'return 7'");
    // load calls its reader until it gives nil, so the function clears text after handing it out
    // once.
    EXPECT_EQ("7", all.Eval("load(function() local t = text; text = nil; return t end)()"));
    EXPECT_NE(std::string::npos, all.Eval("select(2, pcall(dofile, textFile))").find(":2:"));
    // Loading does not run the chunk, so the failing x.y does not matter here.
    EXPECT_EQ(0, all->LoadFile(textFile.c_str()));
    all->SetTop(0);
    ReportedErrors().clear();
    // A file that cannot be opened has a status of its own, apart from a syntax error, and is
    // reported too.
    EXPECT_EQ(kKWLuaErrFile, all->LoadFile((textFile + ".missing").c_str()));
    EXPECT_EQ(1u, ReportedErrors().size());
    all->SetTop(0);
}

// A script's metamethods may raise errors, and the game reads and writes its tables from outside
// any call: such a read gives nil and such a write is dropped, with the stack as it was, instead
// of ending the program. The list reader, as the advice and advisor lists are read, and a strict
// globals table, where an unknown global is an error, go the same way.
TEST(LuaState, AMetamethodsErrorOutsideACallGivesNilAndEndsNothing)
{
    cLuaUniverse lua;
    // failing raises an error from its own functions, while numbered fails within Lua, as the
    // number 5 cannot be indexed. numbered has no __newindex, so a write to it is an ordinary one.
    lua.Run("failing = setmetatable({}, {__index = function(t, k) error('no ' .. k) end,\n"
            "  __newindex = function() error('read only') end})\n"
            "numbered = setmetatable({}, {__index = 5})\n"
            "kept = setmetatable({}, {__index = function(t, k) return k .. '!' end})\n"
            "advices = {failing, n = 1}");
    for (const char* table : {"failing", "numbered"})
    {
        lua->GetGlobal(table);
        lua->PushString("missing");
        lua->GetTable(1);
        EXPECT_TRUE(lua->IsNil(-1)) << table;
        // The nil takes the key's place, so the height is the same as after a read that worked.
        EXPECT_EQ(2, lua->GetTop()) << table;
        lua->SetTop(1);
        lua->PushString("key");
        lua->PushNumber(1);
        lua->SetTable(1);
        // The key and the value are gone from the stack whether the write was made or dropped.
        EXPECT_EQ(1, lua->GetTop()) << table;
        lua->SetTop(0);
    }
    lua->GetGlobal("kept");
    lua->PushString("x");
    lua->GetTable(-2);
    EXPECT_STREQ("x!", lua->ToString(-1)) << "a metamethod that works still answers";
    lua->SetTop(0);
    {
        // The reader's scope ends before the stack is checked, so whatever it keeps there while
        // open has to be gone by then.
        cKWLuaListReader entry(&*lua);
        ASSERT_TRUE(entry.Open("advices", 1));
        // The entry is the failing table, so both fields come back as their empty values, 0 and
        // "".
        EXPECT_EQ(0u, entry.GetUint("guid"));
        EXPECT_STREQ("", entry.GetString("balloon_message").c_str());
    }
    EXPECT_EQ(0, lua->GetTop());
    // Comes last, as from here on an unknown global is an error for the whole universe.
    lua.Run("setmetatable(_G, {__index = function(t, k) error('undefined ' .. k) end,\n"
            "  __newindex = function(t, k) error('no new global ' .. k) end})");
    lua->GetGlobal("undefined_global");
    EXPECT_TRUE(lua->IsNil(-1));
    lua->PushNumber(3);
    lua->SetGlobal("another_global");
    // One value is left, the nil from the read; the 3 was taken off although the write was
    // refused.
    EXPECT_EQ(1, lua->GetTop());
    lua->SetTop(0);
    // kept is present in the globals table, so __index is not asked and the strict rule does not
    // apply.
    lua->GetGlobal("kept");
    EXPECT_TRUE(lua->IsTable(-1)) << "a global that is there";
    lua->SetTop(0);
}
