#include "AutomataStandIns.h"

#include "automata/VYRAutomataScriptIds.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/VYRAutomataScriptFunctions.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/script/ScriptServices.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "util/KWRect.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

// An automaton that records what scripts make it do. Sounds and moves are counted and still passed
// to the base class; named animations are only recorded, so they change no state.
class cScriptKind : public cVYRAutomatonBase
{
public:
    cScriptKind() : cVYRAutomatonBase(0, {}) {}
    bool PlaySound(Uint32 id) override
    {
        sounds.push_back(id);
        return cVYRAutomatonBase::PlaySound(id);
    }
    // The name is turned into a std::string, so it must not be null.
    void PlayNamedAnimation(const char* name) override { animations.push_back(name); }
    void OnMoved(bool position, bool direction) override
    {
        ++moves;
        cVYRAutomatonBase::OnMoved(position, direction);
    }
    // Writes the position directly, without OnMoved, so placing an automaton does not raise the
    // move count. The height is left as it was.
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[2] = z;
    }
    Float32 X() const { return mPosition[0]; }
    std::vector<Uint32> sounds;
    std::vector<std::string> animations;
    int moves = 0;
};

// What create_automaton asked of the manager of its group.
struct sCreateCall
{
    Uint32 group;
    // Copied element by element, since the manager receives the caller's array by reference and
    // the record is read after the call.
    Float32 position[3];
    Uint32 flags;
    cKWPersistResourceKey key;
    Uint8 priority;
};

// Has the groups 0x4002 and 0x4001 and makes a script kind for each request.
class cScriptManager : public cVYRAutomataManager
{
public:
    bool HasGroup(Uint32 group) const override { return group == 0x4002 || group == 0x4001; }
    // The caller gets a plain pointer; the reference kept in made is what holds the automaton for
    // the test. The position is only recorded and not given to the automaton.
    cIVYRAutomaton* CreateAndAddAutomaton(Uint32 group, const Float32 (&position)[3], Uint32 flags,
                                          const cKWPersistResourceKey& key, cIKWMessageTarget*,
                                          Uint8 priority, const Float32*) override
    {
        calls.push_back({group, {position[0], position[1], position[2]}, flags, key, priority});
        made.emplace_back(new cScriptKind());
        return made.back().get();
    }
    // A group without an entry counts as 0, which the script function takes as a cue to ask the
    // next manager.
    Uint32 GetOccupantGroupCount(Uint32 group) const override
    {
        const auto it = counts.find(group);
        return it == counts.end() ? 0 : it->second;
    }
    std::vector<sCreateCall> calls;
    std::vector<cKWRefPtr<cScriptKind>> made;
    std::map<Uint32, Uint32> counts;
};

// Adds the group calls to the log inherited from the base class, so both kinds of entry stand in
// one list in the order of the calls.
class cScriptControllers : public cAutomataControllersByName
{
public:
    bool AttachControllerGroupByName(const char* name, cIVYROccupant*, const Float32*) override
    {
        log.push_back(std::string("attach group ") + name);
        return true;
    }
    bool DetachControllerGroupByName(const char* name, cIVYROccupant*) override
    {
        log.push_back(std::string("detach group ") + name);
        return true;
    }
};

// The object the table "automata" is bound to.
class cScriptSystemStandIn : public cStandIn<cIVYRCitySubsystem>
{
public:
    // A successful query hands out a reference, hence the AddRef. A refusal leaves the output
    // untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
};

// Lots stand on the cells of column 3.
class cScriptLotColumn : public cStandIn<cZoneDeveloperDefaults>
{
public:
    // The result only tells lot from no lot. It points at an int, so nothing may call through it.
    cIVYRLot* GetLot(Sint32 x, Sint32, bool) const override
    {
        return x == 3 ? reinterpret_cast<cIVYRLot*>(const_cast<int*>(&mMarker)) : nullptr;
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }

private:
    int mMarker = 0;
};

class cScriptCity : public cVYRCity
{
public:
    // The getter is const but hands out mutable services, hence the const_casts. The two switches
    // let a test take a service away in the middle of its run.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemAutomataScriptSystem:
                return const_cast<cScriptSystemStandIn*>(&scripts);
            case kVYRSubsystemVehicleManager:
                return vehicles.get();
            case kVYRSubsystemWatercraftManager:
                return boats.get();
            case kVYRSubsystemAutomataControllerManager:
                return withControllers ? const_cast<cScriptControllers*>(&controllers) : nullptr;
            case kVYRSubsystemLotManager:
                return withLots ? const_cast<cScriptLotColumn*>(&lots) : nullptr;
            default:
                return nullptr;
        }
    }
    cScriptSystemStandIn scripts;
    // Both managers accept the same groups. The creation tests look only at this one, so they also
    // rely on the vehicle manager being asked before the watercraft manager.
    cKWRefPtr<cScriptManager> vehicles{new cScriptManager()};
    cKWRefPtr<cScriptManager> boats{new cScriptManager()};
    cScriptControllers controllers;
    cScriptLotColumn lots;
    bool withControllers = true;
    bool withLots = true;
};

// Gives each test a fresh city, published table and set of script services. Automata made through
// the vehicle manager are shut down for the test.
class AutomataScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->SetCitySize(256.0f, 256.0f);
        SetVYRCity(city);
        // The city is already current at this point. If publishing fails, the fatal assertion
        // skips the test body, but TearDown still runs.
        ASSERT_NE(VYRPublishAutomataScriptTable(&city->scripts), nullptr);
    }
    void TearDown() override
    {
        // Shuts the automata down while the script table and the city are still there. An
        // automaton that a test has already shut down gets a second Shutdown here.
        for (const auto& automaton : city->vehicles->made)
            automaton->Shutdown();
        VYRWithdrawAutomataScriptTable(&city->scripts);
        ClearVYRCity(city);
    }
    // Needs at least one automaton made, since back() on an empty vector is undefined.
    cScriptKind& Last() { return *city->vehicles->made.back(); }

    // Declared before the city, so it is built first and destroyed last.
    cScriptServices services;
    cKWRefPtr<cScriptCity> city{new cScriptCity()};
};

} // namespace

// Text is read as hexadecimal with or without 0x, while a number keeps its value: the text "4002"
// and the number 16386 give the same id, but the number 4002 would be 0xfa2.
TEST(AutomataScriptIds, TextIsHexadecimalAndNumbersAreUnsigned)
{
    // Parsing stops at the first character that is no hex digit and after eight digits, so
    // "12345678FF" gives 0x12345678. Fractions are cut off, -1 wraps to 0xffffffff, and NaN,
    // booleans and empty values give 0.
    const struct
    {
        cKWVariant value;
        Uint32 id;
    } cases[] = {
        {cKWVariant("4002"), 0x4002},
        {cKWVariant(16386.0), 0x4002},
        {cKWVariant("0x4002"), 0x4002},
        {cKWVariant("0XaBc"), 0xabc},
        {cKWVariant("4002 trailing"), 0x4002},
        {cKWVariant("12345678FF"), 0x12345678},
        {cKWVariant("0x"), 0},
        {cKWVariant("zz"), 0},
        {cKWVariant(""), 0},
        {cKWVariant(-1.0), 0xffffffff},
        {cKWVariant(7.9), 7},
        {cKWVariant(std::numeric_limits<Float64>::quiet_NaN()), 0},
        {cKWVariant(true), 0},
        {cKWVariant(), 0},
    };
    for (const auto& c : cases)
    {
        cPXString text;
        c.value.GetString(text);
        EXPECT_EQ(ParseScriptId(c.value), c.id) << text.c_str();
    }
}

TEST_F(AutomataScript, CreateAutomatonReadsGroupPositionFlagsAndAWholeKey)
{
    cLuaUniverse lua;
    // The fifth argument picks the flags: left out it gives 0x2000002, 1 gives 0x3, and 0 or text
    // gives 0x2. The key needs all three of its parts, so two leave it empty. Coordinates that are
    // no numbers or NaN become 0, and 1e300 is held to the largest Float32. The ninth argument
    // does not reach the priority.
    const struct
    {
        const char* arguments;
        Uint32 group;
        Float32 position[3];
        Uint32 flags;
        cKWPersistResourceKey key;
    } cases[] = {
        {"'4002', 10, 0, 20", 0x4002, {10, 0, 20}, 0x2000002, {}},
        {"16386, 0, 0, 0, 1", 0x4002, {0, 0, 0}, 0x3, {}},
        {"16386, 0, 0, 0, 0", 0x4002, {0, 0, 0}, 0x2, {}},
        {"16386, 0, 0, 0, 'x'", 0x4002, {0, 0, 0}, 0x2, {}},
        {"16386, 1, 2, 3, 1, '5ad0e817', 2", 0x4002, {1, 2, 3}, 0x3, {}},
        {"16386, 1, 2, 3, 1, '5ad0e817', 2, 0x30, 9",
         0x4002,
         {1, 2, 3},
         0x3,
         {0x5ad0e817, 2, 0x30}},
        {"'0x4002', 'a', nil, 4", 0x4002, {0, 0, 4}, 0x2000002, {}},
        {"'4001'", 0x4001, {0, 0, 0}, 0x2000002, {}},
        {"16386, 1e300, 0/0, -1e300",
         0x4002,
         {std::numeric_limits<Float32>::max(), 0, -std::numeric_limits<Float32>::max()},
         0x2000002,
         {}},
    };
    for (const auto& c : cases)
    {
        const std::string call =
            std::string("vyrgame.automata.create_automaton(") + c.arguments + ")";
        // The call sits inside type(), so one evaluation both creates the automaton and shows that
        // the script got a table back.
        EXPECT_EQ(lua.Eval("type(" + call + ")"), "table") << c.arguments;
        ASSERT_FALSE(city->vehicles->calls.empty());
        const sCreateCall& made = city->vehicles->calls.back();
        EXPECT_EQ(made.group, c.group) << c.arguments;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(made.position[i], c.position[i]) << c.arguments;
        EXPECT_EQ(made.flags, c.flags) << c.arguments;
        EXPECT_EQ(made.key, c.key) << c.arguments;
        EXPECT_EQ(made.priority, 0u);
    }
    // The count is taken first because the cases above have filled the list; a refused group must
    // add nothing to it.
    const size_t asked = city->vehicles->calls.size();
    EXPECT_EQ(lua.Eval("vyrgame.automata.create_automaton(0x9999, 1, 2, 3)"), "nil");
    EXPECT_EQ(lua.Eval("vyrgame.automata.create_automaton()"), "nil");
    EXPECT_EQ(city->vehicles->calls.size(), asked) << "no manager has those groups";
}

TEST_F(AutomataScript, ControllerFunctionsNeedANameAndAnOccupant)
{
    cLuaUniverse lua;
    // The global a stays in this Lua state, so the chunks below can pass it as the occupant.
    EXPECT_EQ(lua.Run("a = vyrgame.automata.create_automaton(16386, 8, 0, 8)"), 0);
    const struct
    {
        const char* chunk;
        // Null means that the chunk must run without an error and log nothing.
        const char* logged;
    } cases[] = {
        {"vyrgame.automata.attach_controller('picket', 5)", nullptr},
        {"vyrgame.automata.attach_controller('picket')", nullptr},
        {"vyrgame.automata.attach_controller(12, a)", nullptr},
        {"vyrgame.automata.attach_controller('picket', a)", "make picket"},
        {"vyrgame.automata.create_controller('crowd', 1, 2, 3)", "make crowd"},
        {"vyrgame.automata.create_controller()", nullptr},
        {"vyrgame.automata.attach_controller_group('fans', a)", "attach group fans"},
        {"vyrgame.automata.attach_controller_group('fans', {})", nullptr},
        {"vyrgame.automata.detach_controller('picket', a)", "detach picket"},
        {"vyrgame.automata.detach_controller_group('fans', a)", "detach group fans"},
        {"vyrgame.automata.detach_controller_group('fans', 'a')", nullptr},
    };
    for (const auto& c : cases)
    {
        // The log grows over the cases, so each one is compared with the size just before it.
        const size_t before = city->controllers.log.size();
        EXPECT_EQ(lua.Run(c.chunk), 0) << c.chunk;
        if (c.logged)
        {
            ASSERT_EQ(city->controllers.log.size(), before + 1) << c.chunk;
            EXPECT_EQ(city->controllers.log.back(), c.logged);
        }
        else
            EXPECT_EQ(city->controllers.log.size(), before) << c.chunk;
    }
    // The stand-in's controllers are no tables of their own.
    EXPECT_EQ(lua.Eval("vyrgame.automata.attach_controller('picket', 5)"), "nil");
    // With a valid name and occupant, the missing manager alone must give nil rather than a Lua
    // error.
    city->withControllers = false;
    EXPECT_EQ(lua.Eval("vyrgame.automata.attach_controller('picket', a)"), "nil");
}

TEST_F(AutomataScript, SourceBuildingCountAsksTheManagersInOrder)
{
    cLuaUniverse lua;
    // The vehicle manager answers 0 for 0x1402, so the watercraft manager's 3 is used. For 0x1500
    // both have a count, and the first one other than 0 wins: 4, neither 9 nor the sum 13.
    city->boats->counts[0x1402] = 3;
    city->vehicles->counts[0x1500] = 4;
    city->boats->counts[0x1500] = 9;
    EXPECT_EQ(lua.Eval("vyrgame.automata.get_source_building_count(0x1402)"), "3");
    EXPECT_EQ(lua.Eval("vyrgame.automata.get_source_building_count(0x1500)"), "4");
    EXPECT_EQ(lua.Eval("vyrgame.automata.get_source_building_count(0x7777)"), "0");
    EXPECT_EQ(lua.Eval("vyrgame.automata.get_source_building_count()"), "0");
    EXPECT_EQ(lua.Eval("vyrgame.automata.get_source_building_count('x')"), "0");
}

TEST_F(AutomataScript, TheAutomatonsTableSteersIt)
{
    cLuaUniverse lua;
    ASSERT_EQ(lua.Run("a = vyrgame.automata.create_automaton(16386, 40, 1, 48)"), 0);
    // Refers to the automaton itself and not to its slot in the vector, so it stays valid when a
    // second automaton is created below.
    cScriptKind& automaton = Last();
    automaton.Place(40.0f, 48.0f);
    EXPECT_EQ(lua.Eval("a.x()"), "40");
    EXPECT_EQ(lua.Run("a.x(55.5)"), 0);
    EXPECT_FLOAT_EQ(automaton.X(), 55.5f);
    EXPECT_EQ(automaton.moves, 0) << "writing a field moves nothing";

    // Scripts give seconds and the state keeps milliseconds, so 2.5 becomes 2500. Without a
    // duration the state gets -1.
    EXPECT_EQ(lua.Run("a.push_state(11, 2.5)"), 0);
    ASSERT_EQ(automaton.GetCurrentStateId(), 11u);
    EXPECT_FLOAT_EQ(automaton.GetCurrentState()->mDuration, 2500.0f);
    EXPECT_EQ(lua.Run("a.push_state(30)"), 0);
    ASSERT_EQ(automaton.GetCurrentStateId(), 30u);
    EXPECT_FLOAT_EQ(automaton.GetCurrentState()->mDuration, -1.0f);
    // No id, an id that is no number and a duration that is no number each push nothing, so state
    // 30 stays on top.
    EXPECT_EQ(lua.Run("a.push_state() a.push_state('x') a.push_state(31, 'y')"), 0);
    EXPECT_EQ(automaton.GetCurrentStateId(), 30u);

    // Id 0 plays nothing, the text '1f' is read as hexadecimal and the number 16 keeps its value.
    EXPECT_EQ(lua.Run("a.play_sfx(0) a.play_sfx('1f') a.play_sfx(16)"), 0);
    EXPECT_EQ(automaton.sounds, (std::vector<Uint32>{0x1f, 16}));
    EXPECT_EQ(lua.Run("a.play_anim('wave') a.play_anim(1, 2) a.attach_anim(1, 2)"), 0);
    EXPECT_EQ(automaton.animations, std::vector<std::string>{"wave"});
    EXPECT_EQ(automaton.GetCurrentStateId(), 30u) << "attach_anim takes three ids";
    EXPECT_EQ(lua.Run("a.attach_anim('1f', 2, 3)"), 0);
    ASSERT_EQ(automaton.GetCurrentStateId(), 19u);
    const auto* attached =
        static_cast<const cVYRAutomatonAttachedModelState*>(automaton.GetCurrentState());
    EXPECT_TRUE(attached->mHold);
    EXPECT_EQ(attached->mMode, 1u);
    EXPECT_FLOAT_EQ(attached->mDuration, -1.0f) << "until its animation ends";
    // Brings state 30 back to the top; the last check of this test relies on it.
    automaton.PopState();

    // Both calls mark the automaton for removal. fade_out leaves a fade level above 0, while
    // remove sets it to 0.
    EXPECT_EQ(lua.Run("a.fade_out()"), 0);
    EXPECT_TRUE(automaton.IsRemoving());
    EXPECT_GT(automaton.GetFadeLevel(), 0.0f);
    ASSERT_EQ(lua.Run("b = vyrgame.automata.create_automaton(16386) b.remove()"), 0);
    EXPECT_TRUE(Last().IsRemoving());
    EXPECT_FLOAT_EQ(Last().GetFadeLevel(), 0.0f) << "removed at once";

    // Published once; gone with the shutdown.
    automaton.PublishToScript();
    EXPECT_EQ(lua.Eval("a.x()"), "55.5");
    automaton.Shutdown();
    EXPECT_EQ(services.extensions->FindObject(static_cast<cIVYRAutomaton*>(&automaton)), nullptr);
    EXPECT_EQ(lua.Run("a.push_state(12)"), 0) << "a table left behind does nothing";
    EXPECT_EQ(automaton.GetCurrentStateId(), 30u);
}

TEST_F(AutomataScript, DebugTextsOfStateFlagsAndLot)
{
    cKWRefPtr<cScriptKind> automaton(new cScriptKind());
    EXPECT_STREQ(automaton->GetStateText().c_str(), "State: 0  ");
    automaton->PushState(11, nullptr, -1.0f, false, 0, 0, nullptr);
    EXPECT_STREQ(automaton->GetStateText().c_str(), "State: 11  ");

    // Some flags have no text, as the second row shows. Only x = 50 lies on the column of lots; -1
    // and 304 lie outside the city, which runs from 0 to 256.
    const struct
    {
        Uint32 flags;
        Float32 x;
        const char* text;
    } cases[] = {
        {0x80 | 0x1, 100.0f, " (remove) (Emergency!)"},
        {0x8000 | 0x10000 | 0x40000 | 0x80000 | 0x1000000 | 0x80000000, 100.0f, ""},
        {0x800000 | 0x400000 | 0x20000, 100.0f, " (ignore roads) (avoid lots) (avoid roads)"},
        {0x6, 50.0f, " (self control) (reached dest) [ON LOT]"},
        {0, -1.0f, ""},
        {0, 256.0f + 48.0f, ""},
    };
    for (const auto& c : cases)
    {
        // SetFlag changes just the bits it is given, so the flags of the case before must be
        // cleared first.
        automaton->SetFlag(0xffffffff, false);
        automaton->SetFlag(c.flags, true);
        automaton->Place(c.x, 20.0f);
        EXPECT_STREQ(automaton->GetFlagsText().c_str(), c.text) << std::hex << c.flags;
    }
    city->withLots = false;
    automaton->SetFlag(0xffffffff, false);
    automaton->Place(50.0f, 20.0f);
    EXPECT_STREQ(automaton->GetFlagsText().c_str(), "") << "no lot text without a lot service";
    // This automaton was not made by the manager, so TearDown does not reach it; the state pushed
    // above is dropped here.
    automaton->ClearStates();
}
