/*
 * Checks both directions between the city situation manager and Lua: scripts that call
 * vyrgame.sitmgr to query or change the manager, and the manager calling functions in a
 * situation's own table. SetUp publishes the automata table before a script runs, and Scripted
 * builds a situation around a Lua table that may supply the time limit, the success check, the
 * target and the start and outcome hooks. The tests then start or tick the mission and read the
 * result from the manager or from Lua globals. Several also compare the Lua stack top before and
 * after, since a call must leave the stack as it was.
 */
#include "CitySituationStandIns.h"

#include "automata/managers/VYRAutomataScriptFunctions.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/situations/VYRCitySituationRules.h"
#include "tests/resdb/PersistObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The object the table "automata" is bound to, so that scripts can make target automata.
class cSituationScriptSystem final : public cStandIn<cIVYRCitySubsystem>
{
public:
    // Answers for the base interface alone. The reference added here belongs to the caller; a
    // refusal leaves the output pointer untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
};

class CitySituationScript : public cSituationFixture
{
protected:
    void SetUp() override
    {
        cSituationFixture::SetUp();
        ASSERT_NE(VYRPublishAutomataScriptTable(&scripts), nullptr);
        // Lets scripts and situations make vehicles; the find_target test depends on it.
        city->vehicles->creates = true;
    }
    void TearDown() override
    {
        // Goes before the base fixture, in the reverse order of SetUp, because the published table
        // is bound to a member of this fixture.
        VYRWithdrawAutomataScriptTable(&scripts);
        cSituationFixture::TearDown();
    }
    // The situation's own table, made by the chunk "mission = {...}".
    cTestSituation& Scripted(Uint32 id, const std::string& table)
    {
        EXPECT_EQ(lua.Run("mission = " + table), 0) << table;
        lua->GetGlobal("mission");
        cTestSituation& situation = Situation(id);
        // Ref keeps the table alive by itself, so the next call may assign the global again
        // without disturbing situations made earlier.
        situation.table = lua->Ref();
        return situation;
    }
    std::string Eval(const std::string& expression) { return lua.Eval(expression); }

    cSituationScriptSystem scripts;
};

} // namespace

TEST_F(CitySituationScript, SuccessCountsAreAskedByNumberOrHexadecimalText)
{
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(
        {0, 2, 0, 0, 0, 1, 0, 0, 0, 0x1f, 0, 4, 1}, false));
    ASSERT_TRUE(manager->Read(*in));
    // Text is read as hexadecimal with or without a prefix and in either case, so '1f', '0x1F' and
    // the number 31 name the same situation. The text '20' therefore means 32, not 20, and an
    // unknown, zero or absent id counts 0.
    const struct
    {
        const char* call;
        const char* count;
    } cases[] = {
        {"get_success_count('1f')", "4"}, {"get_success_count(31)", "4"},
        {"get_success_count('0x1F')", "4"}, {"get_success_count()", "0"},
        {"get_success_count(0)", "0"},    {"get_success_count('20')", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("vyrgame.sitmgr.") + c.call), c.count) << c.call;
}

TEST_F(CitySituationScript, ActivationIsPostedForAnIdOtherThanZero)
{
    EXPECT_EQ(Eval("vyrgame.sitmgr.activate_situation('1f', true)"), "true");
    EXPECT_EQ(Eval("vyrgame.sitmgr.activate_situation(0, true)"), "false");
    EXPECT_EQ(Eval("vyrgame.sitmgr.activate_situation(32)"), "true");
    // The target is added only after the calls, so what it receives must have waited in the queue
    // for Deliver.
    cKWRefPtr<cTestTarget> activations(new cTestTarget("activations"));
    std::vector<Uint32> asks;
    activations->onMessage = [&asks](cIKWMessage* message) { asks.push_back(message->GetData2()); };
    services.messages->AddTarget(activations, kVYRMessageActivateCitySituation);
    Deliver();
    // The refused zero never arrives, and the order of the calls is kept. An omitted second
    // argument travels as 0, the same as false would.
    EXPECT_EQ(activations->words, (std::vector<Uint32>{0x1f, 32}));
    EXPECT_EQ(asks, (std::vector<Uint32>{1, 0}));
    services.messages->RemoveTarget(activations, kVYRMessageActivateCitySituation);
}

TEST_F(CitySituationScript, ShowCSIGivesTheOldFlagAndTheFlagIsSaved)
{
    EXPECT_EQ(Eval("vyrgame.sitmgr.show_CSI(false)"), "true");
    EXPECT_FALSE(manager->GetShowOfferMarkers());
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(false));
    ASSERT_TRUE(manager->Write(*out));
    // The flag is the last byte that the manager writes.
    EXPECT_EQ(out->bytes.back(), 0);
    // Without an argument the call switches the markers on; it still returns the value from
    // before.
    EXPECT_EQ(Eval("vyrgame.sitmgr.show_CSI()"), "false");
    EXPECT_TRUE(manager->GetShowOfferMarkers());
}

TEST_F(CitySituationScript, TheTargetVariablesAndQueriesFollowTheMission)
{
    EXPECT_EQ(Eval("vyrgame.sitmgr.num_targets_remaining()"), "0");
    EXPECT_EQ(Eval("vyrgame.sitmgr.get_current_target()"), "nil");
    EXPECT_EQ(Eval("vyrgame.sitmgr.get_target_name()"), "");
    cTestSituation& situation = Situation(0x101);
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    cSituationAutomaton& target = Target(300.0f, 300.0f);
    Start(situation, car);
    EXPECT_EQ(Eval("vyrgame.sitmgr.num_targets()"), "1");
    EXPECT_EQ(Eval("vyrgame.sitmgr.cur_target_index()"), "0");
    EXPECT_EQ(Eval("type(vyrgame.sitmgr.get_current_target())"), "table");
    EXPECT_EQ(Eval("vyrgame.sitmgr.get_current_target().x()"), "300");
    EXPECT_EQ(Eval("vyrgame.sitmgr.get_active_auto().x()"), "100");
    // With an argument these queries become setters. Remaining is the number less the index: 5 - 2
    // = 3.
    ASSERT_EQ(lua.Run("vyrgame.sitmgr.num_targets(5) vyrgame.sitmgr.cur_target_index(2)"), 0);
    EXPECT_EQ(manager->GetNumTargets(), 5u);
    EXPECT_EQ(Eval("vyrgame.sitmgr.num_targets_remaining()"), "3");
    // Any number stores without an undefined conversion.
    ASSERT_EQ(lua.Run("vyrgame.sitmgr.num_targets(-4) vyrgame.sitmgr.cur_target_index(1e20)"),
              0);
    EXPECT_EQ(manager->GetNumTargets(), 0u);
    EXPECT_EQ(manager->GetCurrentTargetIndex(), -1) << "0xffffffff";
    EXPECT_EQ(Eval("vyrgame.sitmgr.num_targets_remaining()"), "0");
    (void)target;
}

TEST_F(CitySituationScript, TheTimeLimitComesFromTheSituationTheBaseTableOrSixtySeconds)
{
    // The situation's own function wins over the base table's, and 60 is left for a missing
    // function, a result that is no number, an error or a field that is no function. In the second
    // row the arguments are visible: distance 300 - 100 = 200, plus the default speed 22.2222.
    const struct
    {
        const char* own;
        const char* base;
        Float32 limit;
    } cases[] = {
        {"{ limit = 45, get_time_limit = function(self, d, s) return self.limit end }",
         "{ get_time_limit = function() return 90 end }", 45.0f},
        {"{}", "{ get_time_limit = function(self, d, s) return d + s end }", 200.0f + 22.2222f},
        {"{}", "nil", 60.0f},
        {"{ get_time_limit = function() return 'soon' end }", "nil", 60.0f},
        {"{ get_time_limit = function() error('broken') end }", "nil", 60.0f},
        {"{ get_time_limit = 12 }", "nil", 60.0f},
    };
    Uint32 id = 0x110;
    Target(300.0f, 100.0f);
    for (const auto& c : cases)
    {
        ASSERT_EQ(lua.Run(std::string("base_citysituation_advice = ") + c.base), 0);
        cTestSituation& situation = Scripted(++id, c.own);
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        // Taken after the script's own setup, so a difference can come only from Start. The row
        // whose function raises an error matters most, as an error message could be left behind.
        const int top = lua->GetTop();
        Start(situation, car);
        EXPECT_NEAR(manager->GetTimeLimit(), c.limit, 0.001f) << c.own;
        EXPECT_EQ(lua->GetTop(), top);
        manager->AbandonMission();
        car.SetRemoving(true);
    }
}

TEST_F(CitySituationScript, TheTimeLimitIsToldTheSpeedOfTheAutomatonsOccupantGroup)
{
    // The group's range is in kilometres per hour and the script is told metres per second: 36 /
    // 3.6 = 10 and 72 / 3.6 = 20. A second value of 0 leaves the first in use, and with both at 0
    // the default of 80 / 3.6 applies.
    const struct
    {
        Float32 range[2];
        Float32 speed;
    } cases[] = {{{20.0f, 36.0f}, 10.0f}, {{72.0f, 0.0f}, 20.0f}, {{0.0f, 0.0f}, 22.2222f}};
    ASSERT_EQ(lua.Run("base_citysituation_advice = nil"), 0);
    Uint32 id = 0x130;
    Target(300.0f, 100.0f);
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
        group->mSpeedRange[0] = c.range[0];
        group->mSpeedRange[1] = c.range[1];
        cTestSituation& situation =
            Scripted(++id, "{ get_time_limit = function(self, d, s) return s end }");
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        car.record = group.get();
        Start(situation, car);
        EXPECT_NEAR(manager->GetTimeLimit(), c.speed, 0.001f) << c.range[0] << " " << c.range[1];
        manager->AbandonMission();
        car.SetRemoving(true);
        // The group is released at the end of this pass, so the car must not keep pointing at it.
        car.record = nullptr;
    }
}

TEST_F(CitySituationScript, ACheckOfTheScriptSetsTheStateOnlyWithANumber)
{
    // Text and nil leave the mission running. A number becomes the state after its fraction is cut
    // off, so 2.9 is 2, a failure; not a number gives 0, and huge values stop at the signed
    // limits, the lowest of which reads 0x80000000 here.
    const struct
    {
        const char* result;
        Uint32 state;
    } cases[] = {
        {"'done'", kVYRMissionRunning}, {"nil", kVYRMissionRunning},
        {"1", kVYRMissionSucceeded},    {"2.9", kVYRMissionFailed},
        {"0/0", 0},                     {"1e300", 0x7fffffff},
        {"-1e300", 0x80000000u},
    };
    Target(900.0f, 100.0f);
    Uint32 id = 0x120;
    for (const auto& c : cases)
    {
        cTestSituation& situation = Scripted(
            ++id, std::string("{ check_success = function(self) return ") + c.result + " end }");
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        // The car stands on the target: without the script it would have succeeded.
        Target(100.0f, 100.0f);
        const int top = lua->GetTop();
        Start(situation, car);
        EXPECT_EQ(manager->GetMissionState(), c.state) << c.result;
        EXPECT_EQ(lua->GetTop(), top);
        manager->AbandonMission();
        car.SetRemoving(true);
    }
}

TEST_F(CitySituationScript, WithItsOwnCheckOnlyAFireOrASpillGivesWayToAnotherTargetWhenItGoes)
{
    // A script's check normally keeps its target even after the occupant is removed. Group 0 marks
    // the row that joins no group and expects just that.
    const struct
    {
        const char* what;
        Uint32 group;
        bool replaced;
    } cases[] = {
        {"a target of no such group stays the target", 0, false},
        {"a fire", 0x5005, true},
        {"a toxic spill", 0x5006, true},
    };
    Uint32 id = 0x140;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cTestSituation& situation =
            Scripted(++id, "{ check_success = function(self) return nil end }");
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        cSituationAutomaton& first = Target(900.0f, 100.0f);
        if (c.group != 0)
            first.GetOccupant()->AddToGroup(c.group);
        Start(situation, car);
        ASSERT_EQ(manager->GetCurrentTarget(), first.GetOccupant());
        // Added after Start, so the first target was the only choice then and this one is ready as
        // the replacement.
        cSituationAutomaton& second = Target(700.0f, 100.0f);
        cKWRefPtr<cKWMessage> removed(new cKWMessage(kVYRMessageRemoveOccupant));
        removed->SetDataPointer(1, first.GetOccupant());
        manager->DoMessage(removed);
        EXPECT_EQ(manager->GetCurrentTarget(),
                  c.replaced ? second.GetOccupant() : first.GetOccupant());
        EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
        manager->AbandonMission();
        // Without this a vehicle left at 700 could be chosen over the next row's first target at
        // 900.
        for (cSituationAutomaton* automaton : {&car, &first, &second})
            automaton->SetRemoving(true);
    }
}

TEST(CitySituationRules, AScriptStateSaturatesToThirtyTwoBits)
{
    // Fractions are cut toward zero, so -2.5 gives -2 and not -3. The lowest value is written as a
    // subtraction because 2147483648 does not fit a 32-bit int, even with a minus in front.
    const struct
    {
        Float64 value;
        Sint32 state;
    } cases[] = {
        {1.0, 1},
        {3.99, 3},
        {-2.5, -2},
        {std::numeric_limits<Float64>::quiet_NaN(), 0},
        {1e300, 2147483647},
        {-1e300, -2147483647 - 1},
        {std::numeric_limits<Float64>::infinity(), 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRSituationScriptState(c.value), c.state) << c.value;
}

TEST_F(CitySituationScript, TheSituationsFunctionsRunAtStartOutcomeAndForTargets)
{
    // Each hook appends its name to a global, so one string shows which ran, how often and in what
    // order. The hooks that may run first allow for calls being nil.
    cTestSituation& situation = Scripted(
        0x130, "{ limit = 40,"
               "  init = function(self) calls = (calls or '') .. 'init ' end,"
               "  on_success = function(self) calls = calls .. 'success ' end,"
               "  on_failure = function(self) calls = calls .. 'failure ' end,"
               "  find_target = function(self, kinds)"
               "    calls = (calls or '') .. 'find ' .. kinds[1] .. ' '"
               "    return vyrgame.automata.create_automaton(kinds[1], 150, 0, 100) end }");
    situation.condition = 4;
    situation.successMoney = 10;
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    const int top = lua->GetTop();
    // Selecting already needs a target, so find_target runs here, before init. The target at x =
    // 150 proves that the automaton returned by the script was used.
    ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
    ASSERT_NE(manager->GetCurrentTarget(), nullptr);
    Float32 at[3];
    manager->GetCurrentTarget()->GetPosition(at);
    EXPECT_EQ(at[0], 150.0f);
    manager->StartMission();
    Tick(16.0f);
    Tick(4000.0f);
    EXPECT_EQ(lua->GetTop(), top);
    // Init is there once after the countdown, and 16416 is the first kind that the manager passed
    // to find_target.
    EXPECT_EQ(Eval("calls"), "find 16416 init ");
    // Condition 4 has no check of its own: the mission ends by the automaton's loss.
    cKWRefPtr<cKWMessage> fading(new cKWMessage(kVYRMessageAutomataEvent));
    fading->SetDataPointer(1, static_cast<cIVYRAutomaton*>(&car));
    fading->SetData2(2);
    manager->DoMessage(fading);
    // The failure hook is checked after another second, and on_success must not have run at all.
    Tick(1000.0f);
    EXPECT_EQ(Eval("calls"), "find 16416 init failure ");
    EXPECT_EQ(lua->GetTop(), top);
}
