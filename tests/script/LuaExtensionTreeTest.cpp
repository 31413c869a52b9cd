/*
 * Builds an extension tree by hand and checks that Lua sees the same shape under vyrgame. Objects
 * become tables, and functions and variables become callable entries that lead to the callbacks
 * here. The test then removes nodes while the Lua state lives, to see that the tables follow and
 * that a function kept by a script does no harm.
 */
#include "LuaTestSupport.h"
#include "ScriptServices.h"

#include "util/cKWRefCount.h"

namespace
{

double sBudget = 12;

// A call without an argument reads and one with an argument writes; the variable's address was
// given to AddVariable().
bool _AccessBudget(void* variable, cKWVariant& value, bool write)
{
    auto* number = static_cast<double*>(variable);
    if (write)
        return value.GetFloat64(*number);
    value.SetFloat64(*number);
    return true;
}

// Lua receives just the two outputs; the result set to 0 is not among them, as the count of 2
// shows.
bool _TwoValues(cIKWUnknown*, cKWCommandParameters& input, cKWCommandParameters& output)
{
    output.SetValue(0, input.GetValue(0));
    output.SetValue(1, cKWVariant("second"));
    output.SetResult(0);
    return true;
}

// The object last given to _TakeObject, held as a plain pointer without a reference.
cIKWUnknown* sSeenObject = nullptr;

bool _TakeObject(cIKWUnknown*, cKWCommandParameters& input, cKWCommandParameters&)
{
    sSeenObject = input.GetValue(0).GetUnknown();
    return true;
}

} // namespace

TEST(LuaExtensionTree, MirrorsTheTreeIntoVyrgame)
{
    cScriptServices services;
    cKWLuaExtensionRegistry& tree = *services.extensions;
    cKWRefPtr<cKWRefCount> budget(new cKWRefCount());
    KWLuaExtensionNode budgetNode = tree.AddObject(budget, "budget", tree.GetRoot());
    ASSERT_NE(nullptr, budgetNode);
    tree.AddVariable(&sBudget, "funds", _AccessBudget, budgetNode, 0, nullptr);
    tree.AddFunction(_TwoValues, "pair", budgetNode, kKWLuaExtensionCommandFlag, nullptr);
    tree.AddFunction(_TakeObject, "take", tree.GetRoot(), kKWLuaExtensionCommandFlag, nullptr);
    tree.AddVariable(&sBudget, "", _AccessBudget, budgetNode, 0, nullptr);

    cLuaUniverse lua;
    EXPECT_EQ("table", lua.Eval("type(vyrgame.budget)"));
    EXPECT_EQ("userdata", lua.Eval("type(vyrgame.budget._e)"));
    EXPECT_EQ("12", lua.Eval("vyrgame.budget.funds()"));
    // A write also returns the value as it stands afterwards.
    EXPECT_EQ("5", lua.Eval("vyrgame.budget.funds(5)"));
    EXPECT_EQ(5.0, sBudget);
    EXPECT_EQ("2", lua.Eval("select('#', vyrgame.budget.pair('x'))"));
    EXPECT_EQ("second", lua.Eval("select(2, vyrgame.budget.pair('x'))"));
    // Counts the keys that are userdata and not strings, of which the table must hold exactly one.
    EXPECT_EQ("1", lua.Eval("(function() local n = 0 for k, v in pairs(vyrgame.budget) do "
                            "if type(k) == 'userdata' then n = n + 1 end end return n end)()"));
    // Passing an object's table to a function hands the callback the C++ object behind it.
    lua.Run("vyrgame.take(vyrgame.budget)");
    EXPECT_EQ(static_cast<cIKWUnknown*>(budget.get()), sSeenObject);
    lua->GetGlobal("vyrgame");
    lua->PushString("budget");
    // Replaces the key on top of the stack with vyrgame.budget, so the object's table is at -1 for
    // the lookup below.
    lua->GetTable(-2);
    EXPECT_EQ(static_cast<cIKWUnknown*>(budget.get()), lua->GetExtensionObject(&tree, -1));
    lua->SetTop(0);

    // Keeps the function in a global of its own, so it outlives the node. Called after the removal
    // it returns no values at all.
    lua.Run("keep = vyrgame.budget.funds");
    ASSERT_TRUE(tree.RemoveObject(budget));
    EXPECT_EQ("nil", lua.Eval("vyrgame.budget"));
    EXPECT_EQ("0", lua.Eval("select('#', keep())"));
    tree.Clear();
    EXPECT_EQ("nil", lua.Eval("vyrgame"));
}
