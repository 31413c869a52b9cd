#include "LuaTestSupport.h"
#include "ScriptServices.h"

#include "script/cKWLuaCommandBinder.h"

TEST(LuaCommandBinder, PublishesCommandsAsFunctions)
{
    cScriptServices services;
    cLuaUniverse lua;
    cKWRefPtr<cKWLuaCommandBinder> binder(new cKWLuaCommandBinder());
    EXPECT_FALSE(binder->Bind(services.commands, &*lua, cPXString("")));
    ASSERT_TRUE(binder->Bind(services.commands, &*lua, cPXString("vyrapp")));
    EXPECT_EQ("table", lua.Eval("type(vyrapp)"));

    ASSERT_TRUE(services.commands->RegisterCommand(kEchoCommand, "Echo", "Echo words..."));
    ASSERT_TRUE(services.commands->RegisterCommand(kTwoOutputsCommand, "Two", nullptr));
    EXPECT_EQ("7 a 5 true 0",
              lua.Eval("(function() local r = {vyrapp.Echo('a', 5, true, {})} "
                       "return table.concat({tostring(r[1]), tostring(r[2]), "
                       "tostring(r[3]), tostring(r[4]), tostring(r[5])}, ' ') end)()"));
    ASSERT_FALSE(services.seen.empty());
    double table = -1;
    services.seen.back().GetValue(3).GetFloat64(table);
    EXPECT_EQ(0.0, table) << "a table reaches the command as 0";
    EXPECT_EQ("3", lua.Eval("select('#', vyrapp.Two())"));

    cPXString other("Other");
    cPXString format("");
    EXPECT_TRUE(binder->RegisterFunction(kEchoCommand, cPXString("Echo"), format));
    EXPECT_FALSE(binder->RegisterFunction(kEchoCommand, other, format));
    EXPECT_EQ("nil", lua.Eval("vyrapp.Other"));

    ASSERT_TRUE(services.commands->UnregisterCommand(kTwoOutputsCommand));
    EXPECT_EQ("nil", lua.Eval("vyrapp.Two"));
    ASSERT_TRUE(services.commands->RegisterCommand(0x7e5c0003, "Third", nullptr));
    EXPECT_EQ("function", lua.Eval("type(vyrapp.Third)"));

    lua.Run("stale = vyrapp.Echo");
    EXPECT_TRUE(binder->Unbind());
    EXPECT_EQ("2", lua.Eval("stale('x')"));
    EXPECT_EQ("function", lua.Eval("type(vyrapp.Echo)"));
}

TEST(LuaCommandBinder, RefusesATableNameHeldByAnotherValue)
{
    cScriptServices services;
    cLuaUniverse lua;
    lua.Run("vyrapp = 5");
    cKWRefPtr<cKWLuaCommandBinder> binder(new cKWLuaCommandBinder());
    EXPECT_FALSE(binder->Bind(services.commands, &*lua, cPXString("vyrapp")));
}
