/*
 * Checks how registered commands become Lua functions in a global table and how their calls are
 * checked. A command goes into the services' command list with a format string, the binder
 * publishes it in the table, and a Lua call has its arguments matched against the format before
 * the command runs. The services record each run in seen, so the tests compare its size before and
 * after a call to tell a refused call from one that ran.
 */
#include "LuaTestSupport.h"
#include "ScriptServices.h"

#include "script/cKWCommandArgumentFormat.h"
#include "script/cKWLuaCommandBinder.h"

#include <iterator>
#include <string>

TEST(LuaCommandBinder, PublishesCommandsAsFunctions)
{
    cScriptServices services;
    cLuaUniverse lua;
    cKWRefPtr<cKWLuaCommandBinder> binder(new cKWLuaCommandBinder());
    // An empty table name is refused, and the same binder can still be bound afterwards.
    EXPECT_FALSE(binder->Bind(services.commands, &*lua, cPXString("")));
    ASSERT_TRUE(binder->Bind(services.commands, &*lua, cPXString("vyrapp")));
    EXPECT_EQ("table", lua.Eval("type(vyrapp)"));

    // Both commands are registered after Bind(), so the table has to follow the command list and
    // not just copy it once.
    ASSERT_TRUE(services.commands->RegisterCommand(kEchoCommand, "Echo", "words:any..."));
    ASSERT_TRUE(services.commands->RegisterCommand(kTwoOutputsCommand, "Two", nullptr));
    // Echo returns 7 and then its four arguments, which makes five values; the empty table comes
    // back as 0.
    EXPECT_EQ("7 a 5 true 0",
              lua.Eval("(function() local r = {vyrapp.Echo('a', 5, true, {})} "
                       "return table.concat({tostring(r[1]), tostring(r[2]), "
                       "tostring(r[3]), tostring(r[4]), tostring(r[5])}, ' ') end)()"));
    ASSERT_FALSE(services.seen.empty());
    // Starts at -1 so that the 0 below can come only from GetFloat64() and not from the initial
    // value.
    double table = -1;
    services.seen.back().GetValue(3).GetFloat64(table);
    EXPECT_EQ(0.0, table) << "a table reaches the command as 0";
    EXPECT_EQ("3", lua.Eval("select('#', vyrapp.Two())"));

    cPXString other("Other");
    cPXString format("");
    // Registering an id again under the name it already has succeeds. A second name for the same
    // id is refused and leaves no entry in the table.
    EXPECT_TRUE(binder->RegisterFunction(kEchoCommand, cPXString("Echo"), format));
    EXPECT_FALSE(binder->RegisterFunction(kEchoCommand, other, format));
    EXPECT_EQ("nil", lua.Eval("vyrapp.Other"));

    // Removing a command clears its entry from the bound table, and one registered later is added
    // to it.
    ASSERT_TRUE(services.commands->UnregisterCommand(kTwoOutputsCommand));
    EXPECT_EQ("nil", lua.Eval("vyrapp.Two"));
    ASSERT_TRUE(services.commands->RegisterCommand(0x7e5c0003, "Third", nullptr));
    EXPECT_EQ("function", lua.Eval("type(vyrapp.Third)"));

    // A script can keep a function beyond the binding. After Unbind() the kept function can still
    // be called but gives 2 in place of Echo's 7, and the table keeps its entries.
    lua.Run("stale = vyrapp.Echo");
    EXPECT_TRUE(binder->Unbind());
    EXPECT_EQ("2", lua.Eval("stale('x')"));
    EXPECT_EQ("function", lua.Eval("type(vyrapp.Echo)"));
}

TEST(LuaCommandBinder, RefusesATableNameHeldByAnotherValue)
{
    cScriptServices services;
    cLuaUniverse lua;
    // The global already holds a number, so Bind() must fail and not replace the script's value.
    lua.Run("vyrapp = 5");
    cKWRefPtr<cKWLuaCommandBinder> binder(new cKWLuaCommandBinder());
    EXPECT_FALSE(binder->Bind(services.commands, &*lua, cPXString("vyrapp")));
}

namespace
{

// A binder over the services, its table "vyrapp".
struct sBoundTable
{
    // Members are built in this order and destroyed in reverse, so the binder's reference is
    // dropped before the Lua state and the services it was bound to go away.
    cScriptServices services;
    cLuaUniverse lua;
    cKWRefPtr<cKWLuaCommandBinder> binder{new cKWLuaCommandBinder()};

    // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    sBoundTable() { EXPECT_TRUE(binder->Bind(services.commands, &*lua, cPXString("vyrapp"))); }

    // A command of the name and arguments whose calls the services record.
    void Register(Uint32 id, const std::string& name, const char* arguments)
    {
        // Connects the id to the target that records calls. Without it the command would be
        // published, but the tests that count services.seen would have nothing to count.
        services.messages->AddTarget(services.commandTarget, id);
        EXPECT_TRUE(services.commands->RegisterCommand(id, name.c_str(), arguments)) << name;
    }
    // For formats built at run time. A nullptr still picks the overload above, because its
    // conversion to const char* ranks before one to std::string.
    void Register(Uint32 id, const std::string& name, const std::string& arguments)
    {
        Register(id, name, arguments.c_str());
    }

    // The error of the call, empty when it went through; whether the command ran is counted in
    // services.seen.
    std::string Call(const std::string& call)
    {
        // The call is pasted in as an expression inside its own function, so pcall also catches
        // errors raised while its arguments are evaluated. Results of a good call are dropped and
        // '' is returned, which keeps them from being taken for an error text.
        return lua.Eval("(function() local ok, e = pcall(function() return " + call +
                        " end) if ok then return '' end return e end)()");
    }
};

} // namespace

// Every value a script may hand over meets each kind of argument: what the kind holds reaches
// the command, anything else raises an error that names the function and the argument, and the
// command does not run.
TEST(LuaCommandBinder, AnArgumentOfTheWrongKindOrRangeIsAnErrorAndRunsNothing)
{
    // The table below is tried in full, each value against each kind, with one command per kind
    // that takes a single argument named "value".
    sBoundTable bound;
    const char* kinds[] = {"int", "uint", "float", "real", "bool", "text", "word", "any"};
    // Gives each kind its own id and function, from Take_int at kEchoCommand + 16 to Take_any at
    // kEchoCommand + 23.
    for (size_t k = 0; k < std::size(kinds); ++k)
        bound.Register(kEchoCommand + 16 + static_cast<Uint32>(k), "Take_" + std::string(kinds[k]),
                       "value:" + std::string(kinds[k]));
    // A thread of Lua's own: the game's coroutine table numbers the threads it makes.
    lua_newthread(bound.lua.L());
    // Pops the new thread off the stack and stores it as the global "co", which also keeps it from
    // being collected.
    lua_setfield(bound.lua.L(), LUA_GLOBALSINDEX, "co");
    bound.lua.Run("fn = function() end");
    // What each kind does with the value: "" takes it, otherwise a word of the error.
    const struct
    {
        // Lua source text, pasted between the parentheses of the call, so "0/0" is worked out by
        // Lua and a string needs its own quotes.
        const char* value;
        // The columns stand in the order of kinds and must change with it. For example 2147483648
        // is one too many for int but fits uint, and 1e39 is too large for float but not for real.
        // A string that reads as a number passes the number kinds but not bool, while "any" takes
        // a table, function or thread and still refuses nil, NaN and the infinities.
        const char* takes[8];
    } cases[] = {
        // int, uint, float, real, bool, text, word, any
        {"nil",
         {"got nil", "got nil", "got nil", "got nil", "got nil", "got nil", "got nil", "got nil"}},
        {"{}",
         {"got table", "got table", "got table", "got table", "got table", "got table", "got table",
          ""}},
        {"fn",
         {"got function", "got function", "got function", "got function", "got function",
          "got function", "got function", ""}},
        {"co",
         {"got thread", "got thread", "got thread", "got thread", "got thread", "got thread",
          "got thread", ""}},
        {"1e308",
         {"out of the range", "out of the range", "out of the range", "", "", "", "got number",
          ""}},
        {"-1e308",
         {"out of the range", "out of the range", "out of the range", "", "", "", "got number",
          ""}},
        {"0/0",
         {"finite number expected", "finite number expected", "finite number expected",
          "finite number expected", "finite number expected", "finite number expected",
          "finite number expected", "finite number expected"}},
        {"1/0",
         {"got inf", "got inf", "got inf", "got inf", "got inf", "got inf", "got inf", "got inf"}},
        {"-1/0",
         {"got -inf", "got -inf", "got -inf", "got -inf", "got -inf", "got -inf", "got -inf",
          "got -inf"}},
        {"2147483647", {"", "", "", "", "", "", "got number", ""}},
        {"2147483648",
         {"out of the range -2147483648 to 2147483647", "", "", "", "", "", "got number", ""}},
        {"-2147483649",
         {"out of the range -2147483648 to 2147483647", "out of the range 0 to 4294967295", "", "",
          "", "", "got number", ""}},
        {"-1", {"", "out of the range 0 to 4294967295", "", "", "", "", "got number", ""}},
        {"4294967296",
         {"out of the range", "out of the range 0 to 4294967295", "", "", "", "", "got number",
          ""}},
        {"1e39",
         {"out of the range", "out of the range", "out of the range", "", "", "", "got number",
          ""}},
        {"'0x091c91bc'", {"", "", "", "", "got string", "", "", ""}},
        {"'north'",
         {"got string", "got string", "got string", "got string", "got string", "", "", ""}},
        {"true",
         {"got boolean", "got boolean", "got boolean", "got boolean", "", "got boolean",
          "got boolean", ""}},
    };
    for (const auto& c : cases)
        for (size_t k = 0; k < std::size(kinds); ++k)
        {
            const std::string function = std::string("vyrapp.Take_") + kinds[k];
            // Taken anew for each call, so one more entry means the command ran exactly once and
            // an equal size means it did not run.
            const size_t before = bound.services.seen.size();
            const std::string error = bound.Call(function + "(" + c.value + ")");
            const std::string expected = c.takes[k];
            // An empty expectation means the value is taken; the rest of the loop body is for
            // refused values.
            if (expected.empty())
            {
                EXPECT_EQ(error, "") << kinds[k] << " takes " << c.value;
                EXPECT_EQ(bound.services.seen.size(), before + 1) << kinds[k] << " " << c.value;
                continue;
            }
            // Searched for and not compared whole, since the table holds only a part of each
            // message. The function is named with its table, as in 'vyrapp.Take_int'.
            EXPECT_NE(error.find("bad argument #1 ('value') to '" + function + "'"),
                      std::string::npos)
                << kinds[k] << " " << c.value << ": " << error;
            EXPECT_NE(error.find(expected), std::string::npos)
                << kinds[k] << " " << c.value << ": " << error;
            EXPECT_EQ(bound.services.seen.size(), before)
                << kinds[k] << " " << c.value << ": the command ran";
        }
}

// A call gives as many arguments as one of its command's forms takes, the ones it may leave out
// left out or nil; a call of another count names what was missing or how many were expected.
TEST(LuaCommandBinder, ACallOfTheWrongCountIsAnErrorAndRunsNothing)
{
    // In the formats a "?" marks an argument that may be left out, "..." one that repeats, "|" a
    // choice of kinds and ";" separates whole forms. Move therefore takes 2 to 4 arguments, Delay
    // 1 or 2, and Zone 1 or more.
    sBoundTable bound;
    bound.Register(kEchoCommand + 16, "Move", "x:int y:int speed:float? wait:bool?");
    bound.Register(kEchoCommand + 17, "Delay", "count:uint ; unit:word count:uint");
    bound.Register(kEchoCommand + 18, "Zone", "zone:int more:int|word...");
    // A null format declares no arguments, so a call with one is already too many.
    bound.Register(kEchoCommand + 19, "None", nullptr);
    const struct
    {
        const char* call;
        // Empty when the call must go through, otherwise the whole message without its position.
        // The count picks the form: Delay('time') is held against the first form and fails on its
        // count, while Delay('time', 'long') is held against the second and fails on argument 2.
        // With a single form, too few arguments name the first missing one, as Move() does with
        // 'x'; Delay(), with two forms, reports the count.
        const char* error;
    } cases[] = {
        {"vyrapp.Move(1, 2)", ""},
        {"vyrapp.Move(1, 2, nil, true)", ""},
        {"vyrapp.Move(1, 2, 3.5, 0)", ""},
        {"vyrapp.Move()",
         "bad argument #1 ('x') to 'vyrapp.Move' (integer expected, got no value)"},
        {"vyrapp.Move(1)",
         "bad argument #2 ('y') to 'vyrapp.Move' (integer expected, got no value)"},
        {"vyrapp.Move(1, nil)",
         "bad argument #2 ('y') to 'vyrapp.Move' (integer expected, got nil)"},
        {"vyrapp.Move('north')",
         "bad argument #1 ('x') to 'vyrapp.Move' (integer expected, got string)"},
        {"vyrapp.Move(1, 2, 3, true, 5)",
         "wrong number of arguments to 'vyrapp.Move' (2 to 4 expected, got 5)"},
        {"vyrapp.Move(1, 2, 'fast')",
         "bad argument #3 ('speed') to 'vyrapp.Move' (number expected, got string)"},
        {"vyrapp.Delay(5)", ""},
        {"vyrapp.Delay('time', 5)", ""},
        {"vyrapp.Delay('time')",
         "bad argument #1 ('count') to 'vyrapp.Delay' (unsigned integer expected, got string)"},
        {"vyrapp.Delay('time', 'long')",
         "bad argument #2 ('count') to 'vyrapp.Delay' (unsigned integer expected, got string)"},
        {"vyrapp.Delay()", "wrong number of arguments to 'vyrapp.Delay' (1 or 2 expected, got 0)"},
        {"vyrapp.Delay('a', 'b', 'c')",
         "wrong number of arguments to 'vyrapp.Delay' (1 or 2 expected, got 3)"},
        {"vyrapp.Zone(1)", ""},
        {"vyrapp.Zone(1, 2, 3, 4, 5, 'Zur')", ""},
        {"vyrapp.Zone(1, 2, {})",
         "bad argument #3 ('more') to 'vyrapp.Zone' (integer or string expected, got table)"},
        {"vyrapp.None()", ""},
        {"vyrapp.None(1)", "wrong number of arguments to 'vyrapp.None' (0 expected, got 1)"},
    };
    for (const auto& c : cases)
    {
        const size_t before = bound.services.seen.size();
        const std::string error = bound.Call(c.call);
        // Tests the first character, so an empty string stands for no error.
        if (!*c.error)
        {
            EXPECT_EQ(error, "") << c.call;
            EXPECT_EQ(bound.services.seen.size(), before + 1) << c.call;
            continue;
        }
        // The error stands at the caller's line, as Lua's own library puts it.
        EXPECT_EQ(error, std::string("eval:1: ") + c.error) << c.call;
        EXPECT_EQ(bound.services.seen.size(), before) << c.call << ": the command ran";
    }
}

// A help text that declares no arguments in the binding's form is named in the log; its command
// takes none.
TEST(LuaCommandBinder, AnUnreadableArgumentFormatTakesNoArguments)
{
    const struct
    {
        const char* format;
        // A part of the explanation that Parse() writes into its second parameter when it returns
        // false. Quoted names show the text at fault, so a kind left empty appears as "".
        const char* why;
    } cases[] = {
        {"Echo words...", "is not name:kind"},
        {"x:integer", "\"integer\" is no kind of argument"},
        {"a:int? b:int", "\"b\" is needed after one that may be left out"},
        {"a:int... b:int", "an argument follows the repeated one"},
        {"a:int ; b:", "\"\" is no kind of argument"},
    };
    for (const auto& c : cases)
    {
        // A new format and text for each case, so that nothing left by the case before can satisfy
        // the search.
        cKWCommandArgumentFormat format;
        std::string why;
        EXPECT_FALSE(format.Parse(c.format, why)) << c.format;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.format << ": " << why;
    }
    sBoundTable bound;
    // Registering still succeeds with a format that cannot be read. The function is published and
    // can be called with no arguments, while one argument is refused by count.
    bound.Register(kEchoCommand + 20, "Echo", "Echo words...");
    EXPECT_EQ(bound.Call("vyrapp.Echo()"), "");
    EXPECT_NE(bound.Call("vyrapp.Echo('x')").find("(0 expected, got 1)"), std::string::npos);
}
