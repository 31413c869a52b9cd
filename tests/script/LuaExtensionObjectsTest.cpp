/*
 * Publishes a C++ object with a function and a variable into the extension registry and uses them
 * from Lua under vyrgame. The object has to be registered first, as the bindings look up its node
 * to hang under. Lua calls then reach the static callbacks of cLuaLedger, which convert the values
 * and return false for one they cannot use, and that becomes a Lua error. Other tests cover
 * refused registrations, flags, handing an object back and the number conversions themselves.
 */
#include "LuaTestSupport.h"
#include "ScriptServices.h"

#include "script/VYRLuaExtensionObjects.h"
#include "util/cKWRefCount.h"

#include <limits>

namespace
{

// An object with funds that Lua reads and writes and a function that adds to them.
class cLuaLedger : public cKWRefCount
{
public:
    Sint64 funds = 100;
    // The context of the last deposit that went through, kept to show which object the call was
    // bound to.
    cIKWUnknown* lastContext = nullptr;

    // The context must be a cLuaLedger or null, since the cast is not checked. The amount is
    // converted before anything is written, so a refused value leaves funds and lastContext as
    // they were. The new balance is the output: 25 added to 100 returns 125.
    static bool Deposit(cIKWUnknown* context, cKWCommandParameters& input,
                        cKWCommandParameters& output)
    {
        auto* ledger = static_cast<cLuaLedger*>(context);
        Sint64 amount = 0;
        if (!ledger || !VYRLuaValueToSint64(input.GetValue(0), amount))
            return false;
        ledger->lastContext = context;
        ledger->funds += amount;
        output.SetValue(0, cKWVariant(ledger->funds));
        return true;
    }
    // Serves both directions, with write telling them apart; variable is the address given when
    // the variable was bound. On a write the value is converted straight into funds, so a failed
    // conversion must leave its target alone, which the tests for refused values check.
    static bool AccessFunds(void* variable, cKWVariant& value, bool write)
    {
        auto* funds = static_cast<Sint64*>(variable);
        if (write)
            return VYRLuaValueToSint64(value, *funds);
        value.SetSint64(*funds);
        return true;
    }
};

class LuaExtensionObjectsTest : public ::testing::Test
{
protected:
    // Publishes the ledger as the global table "ledger" as the simulators do.
    void Publish()
    {
        // Goes first because the two bindings below name the ledger as their owner. A failed
        // ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_NE(nullptr, RegisterLuaExtensionObject(ledger, "ledger", nullptr, registry));
        ASSERT_NE(nullptr,
                  _ScriptBindWithFlag(cLuaLedger::Deposit, "deposit", ledger, 0, ledger, registry));
        ASSERT_NE(nullptr, _ScriptBindWithoutFlag(&ledger->funds, "funds", cLuaLedger::AccessFunds,
                                                  ledger, 0, nullptr, registry));
    }

    cScriptServices services;
    // Borrowed from services, which must stay declared above it since this initializer reads it.
    cIKWLuaExtensionRegistry* registry = services.extensions.get();
    cKWRefPtr<cLuaLedger> ledger{new cLuaLedger()};
};

TEST_F(LuaExtensionObjectsTest, AScriptCallsThePublishedFunctionAndVariable)
{
    Publish();
    cLuaUniverse lua;
    EXPECT_EQ("125", lua.Eval("vyrgame.ledger.deposit(25)"));
    // The binding passed the ledger as its context, and the callback gets the same pointer back.
    EXPECT_EQ(static_cast<cIKWUnknown*>(ledger.get()), ledger->lastContext);
    EXPECT_EQ("125", lua.Eval("vyrgame.ledger.funds()"));
    // Calling a variable with an argument writes it. The fraction is cut toward zero, so -7.9
    // becomes -7 and not -8.
    EXPECT_EQ(0, lua.Run("vyrgame.ledger.funds(-7.9)"));
    EXPECT_EQ(-7, ledger->funds);

    KWLuaExtensionNode node = registry->FindObject(ledger);
    EXPECT_EQ(registry->GetRoot(), registry->GetParent(node));
    cPXString name;
    ASSERT_TRUE(registry->GetName(node, name));
    EXPECT_STREQ("ledger", name.c_str());
}

TEST_F(LuaExtensionObjectsTest, ANonNumberFromLuaIsALuaErrorAndChangesNothing)
{
    Publish();
    cLuaUniverse lua;
    // Numeric strings are refused as well, unlike the number kinds of the command binder. The list
    // also holds a missing argument, a table, a boolean, NaN, the infinities and 1e300, which is
    // beyond a Sint64.
    const char* const chunks[] = {
        "vyrgame.ledger.deposit('ten')", "vyrgame.ledger.deposit({})",
        "vyrgame.ledger.deposit(true)",  "vyrgame.ledger.deposit()",
        "vyrgame.ledger.deposit(1/0)",   "vyrgame.ledger.deposit(0/0)",
        "vyrgame.ledger.deposit(1e300)", "vyrgame.ledger.funds('12')",
        "vyrgame.ledger.funds(vyrgame)", "vyrgame.ledger.funds(-1/0)",
    };
    // The same Lua state and ledger serve all the chunks, so a change slipping through one would
    // also show in those after it.
    for (const char* chunk : chunks)
    {
        EXPECT_NE(0, lua.Run(chunk)) << chunk;
        EXPECT_EQ(100, ledger->funds) << chunk;
    }
    // The state stays usable after the errors.
    EXPECT_EQ("101", lua.Eval("vyrgame.ledger.deposit(1)"));
}

TEST_F(LuaExtensionObjectsTest, PublishesUnderAParentAndRefusesWhatHasNoNode)
{
    cKWRefPtr<cKWRefCount> parent(new cKWRefCount());
    // Stays unregistered throughout, so it stands for an object without a node, whether used as
    // parent, owner or object to hand over.
    cKWRefPtr<cKWRefCount> stranger(new cKWRefCount());
    EXPECT_EQ(nullptr, RegisterLuaExtensionObject(nullptr, "none", nullptr, registry));
    EXPECT_EQ(nullptr, RegisterLuaExtensionObject(ledger, "ledger", nullptr, nullptr));
    EXPECT_EQ(nullptr, RegisterLuaExtensionObject(ledger, "ledger", stranger, registry));
    // The refused attempts must not leave a node behind for the ledger.
    EXPECT_EQ(nullptr, registry->FindObject(ledger));
    EXPECT_EQ(nullptr,
              _ScriptBindWithFlag(cLuaLedger::Deposit, "deposit", stranger, 0, nullptr, registry));
    EXPECT_EQ(nullptr,
              _ScriptBindWithFlag(cLuaLedger::Deposit, "deposit", ledger, 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, _ScriptBindWithoutFlag(&ledger->funds, "funds", cLuaLedger::AccessFunds,
                                              stranger, 0, nullptr, registry));

    // The parent needs its node before the ledger can be placed under it.
    KWLuaExtensionNode parentNode = RegisterLuaExtensionObject(parent, "outer", nullptr, registry);
    ASSERT_NE(nullptr, parentNode);
    KWLuaExtensionNode node = RegisterLuaExtensionObject(ledger, "inner", parent, registry);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(parentNode, registry->GetParent(node));

    // The flags given keep their other bits; bit 0 tells functions from variables.
    KWLuaExtensionNode function =
        _ScriptBindWithFlag(cLuaLedger::Deposit, "deposit", ledger, 4, ledger, registry);
    // Given 5, which is 4 with bit 0 set; the variable keeps the 4 and loses bit 0. The function
    // above was given 4 and gains bit 0.
    KWLuaExtensionNode variable = _ScriptBindWithoutFlag(
        &ledger->funds, "funds", cLuaLedger::AccessFunds, ledger, 5, nullptr, registry);
    EXPECT_TRUE(registry->HasFlags(function, kKWLuaExtensionCommandFlag | 4));
    EXPECT_TRUE(registry->HasFlags(variable, 4));
    EXPECT_FALSE(registry->HasFlags(variable, kKWLuaExtensionCommandFlag));
    // A null owner means the root, whereas an owner that has no node, like stranger above, is
    // refused.
    KWLuaExtensionNode global =
        _ScriptBindWithFlag(cLuaLedger::Deposit, "deposit", nullptr, 0, ledger, registry);
    EXPECT_EQ(registry->GetRoot(), registry->GetParent(global));

    cLuaUniverse lua;
    EXPECT_EQ("101", lua.Eval("vyrgame.outer.inner.deposit(1)"));
    EXPECT_FALSE(VYRHandOverUnknown(stranger, registry));
    EXPECT_FALSE(VYRHandOverUnknown(ledger, nullptr));
    EXPECT_FALSE(VYRHandOverUnknown(nullptr, registry));
    // Handing over the parent takes its whole branch: the ledger's node below it becomes invalid
    // and the table leaves the running Lua state.
    EXPECT_TRUE(VYRHandOverUnknown(parent, registry));
    EXPECT_FALSE(registry->IsValidNode(node));
    EXPECT_EQ("nil", lua.Eval("vyrgame.outer"));
}

TEST(LuaExtensionNumbers, OnlyFiniteNumbersInRangeConvert)
{
    const struct
    {
        cKWVariant value;
        // Whether VYRLuaValueToNumber() accepts the value. NaN and infinity pass here, as they are
        // numbers by type, and fail only for a whole number.
        bool number;
        // Whether VYRLuaValueToSint64() accepts it. The lowest Sint64, -2^63, is exact as a double
        // and passes, while 9.3e18 lies above the highest, about 9.22e18.
        bool whole;
        Sint64 expected;
    } cases[] = {
        {cKWVariant(12.75), true, true, 12},
        {cKWVariant(-12.75), true, true, -12},
        {cKWVariant(Sint32(-3)), true, true, -3},
        {cKWVariant("12"), false, false, 0},
        {cKWVariant(true), false, false, 0},
        {cKWVariant(), false, false, 0},
        {cKWVariant(9.3e18), true, false, 0},
        {cKWVariant(-9223372036854775808.0), true, true, INT64_MIN},
        {cKWVariant(std::numeric_limits<double>::quiet_NaN()), true, false, 0},
        {cKWVariant(std::numeric_limits<double>::infinity()), true, false, 0},
    };
    for (const auto& c : cases)
    {
        Float64 number = 0.0;
        Sint64 whole = 0;
        EXPECT_EQ(c.number, VYRLuaValueToNumber(c.value, number)) << c.value.GetType();
        EXPECT_EQ(c.whole, VYRLuaValueToSint64(c.value, whole)) << c.value.GetType();
        // The expected value means something only when the conversion succeeded; the other rows
        // hold a filler 0.
        if (c.whole)
            EXPECT_EQ(c.expected, whole);
    }
}

} // namespace
