/*
 * Checks the automata script system: its registries of occupant groups and controller templates,
 * the lookups along a chain of groups, and the readers that fill templates and drive parameters
 * from Lua tables. The chain tests link groups by hand, and the registry tests each use a new
 * script system. The reader tests share a fixture that evaluates a table literal, leaves it on the
 * Lua stack and passes its index to a _Read method. Those readers need the Lua state the fixture
 * sets before each test, and they must leave the stack at the height they found it.
 */
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWTickMessage.h"
#include "framework/cPXFileWatcher.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/OccupantFixture.h"
#include "tests/script/LuaTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace
{

using cScriptSystemRef = cKWRefPtr<cVYRAutomataScriptSystem>;

// The cast goes down in two steps, by way of the interface, so that the pointer is adjusted
// correctly between the interface and the class.
cScriptSystemRef NewScriptSystem()
{
    return cScriptSystemRef(static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create())));
}

// A script system reading its tables on a fresh Lua state; Table leaves the chunk's table on the
// stack and answers its index.
class cScriptTables : public ::testing::Test
{
protected:
    void SetUp() override { scripts->SetConfigurationState(&*lua); }
    // Takes the Lua state away again while it still exists, so the script system is never left
    // with a pointer to a destroyed one.
    void TearDown() override { scripts->SetConfigurationState(nullptr); }
    int Table(const std::string& table)
    {
        const std::string chunk = "return " + table;
        // These are EXPECT and not ASSERT because a fatal assertion can only stand in a function
        // that returns void. After a failure the top of the stack holds the error message instead
        // of a table.
        EXPECT_EQ(lua->LoadBuffer(chunk.data(), chunk.size(), "=table"), 0) << table;
        EXPECT_EQ(lua->PCall(0, 1, 0, false), 0) << table;
        return lua->GetTop();
    }

    cLuaUniverse lua;
    cScriptSystemRef scripts = NewScriptSystem();
};

// A group chain made for one test: groups[0] is the root, each later one the child of the one
// before.
struct sGroupChain
{
    explicit sGroupChain(std::vector<std::pair<Uint32, Uint32>> idsAndClasses)
    {
        for (const auto& [id, classId] : idsAndClasses)
        {
            cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
            group->mGroupId = id;
            group->mClassId = classId;
            // For the ids 1, 2, 3 this makes 3 the leaf, with 2 as its parent and 1 as the root,
            // which has none.
            group->mParent = groups.empty() ? nullptr : groups.back().get();
            groups.push_back(group);
        }
    }
    // The chain must have been made with at least one group.
    cVYROccupantGroup& Leaf() { return *groups.back(); }
    std::vector<cKWRefPtr<cVYROccupantGroup>> groups;
};

// Copies the list to a vector, so that it can be compared with the expected values in one step.
std::vector<Uint32> Ids(const std::list<Uint32>& list)
{
    return {list.begin(), list.end()};
}

} // namespace

TEST(OccupantGroups, ChainQueriesSkipWhatTheGroupsLeaveAtZero)
{
    // The leaf has an id but no class, and the middle group has neither. The class is therefore
    // found at the root, while the depth still counts the middle group and gives 3.
    sGroupChain chain({{0x4001, 0x896e714a}, {0, 0}, {0x4002, 0}});
    cVYROccupantGroup& leaf = chain.Leaf();
    EXPECT_EQ(leaf.GetClassId(), 0x896e714au);
    EXPECT_EQ(leaf.GetGroupDepth(), 3u);
    EXPECT_EQ(chain.groups[0]->GetGroupDepth(), 1u);
    // The ids run from the leaf up to the root, without the 0 of the middle group.
    EXPECT_EQ(leaf.GetGroupIdList(), (std::vector<Uint32>{0x4002, 0x4001}));
    EXPECT_TRUE(leaf.IsInGroupChain(0x4001));
    EXPECT_FALSE(chain.groups[0]->IsInGroupChain(0x4002)) << "a parent is not in its child";
    // A class of the group's own goes before that of its ancestors.
    leaf.mClassId = 0x77;
    EXPECT_EQ(leaf.GetClassId(), 0x77u);
    sGroupChain none({{0, 0}});
    EXPECT_TRUE(none.Leaf().GetGroupIdList().empty());
    EXPECT_EQ(none.Leaf().GetClassId(), 0u);
}

TEST(OccupantGroups, PlayerDriveSetsComeFromTheNearestGroupWithOne)
{
    sGroupChain chain({{1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ(chain.Leaf().FindPlayerDriveParams(), nullptr);
    // Only the root has a set now, so the leaf finds it two steps up.
    chain.groups[0]->mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    EXPECT_EQ(chain.Leaf().FindPlayerDriveParams(), chain.groups[0]->mPlayerDrive.get());
    chain.Leaf().mPlayerDrive = std::make_unique<cVYRPlayerDriveParams>();
    EXPECT_EQ(chain.Leaf().FindPlayerDriveParams(), chain.Leaf().mPlayerDrive.get());
    // The search goes upward only: the set just given to the leaf does not change what its parent
    // finds.
    EXPECT_EQ(chain.groups[1]->FindPlayerDriveParams(), chain.groups[0]->mPlayerDrive.get());
}

TEST(OccupantGroups, AChainThatComesBackOnItselfEnds)
{
    sGroupChain chain({{1, 0}, {2, 0}});
    // Closes the loop: the leaf's parent is the root, and the root's parent is now the leaf. Every
    // walk has to stop when it meets a group again, or it would never end.
    chain.groups[0]->mParent = chain.groups[1].get();
    EXPECT_EQ(chain.Leaf().FindPlayerDriveParams(), nullptr);
    EXPECT_EQ(chain.Leaf().GetGroupDepth(), 2u);
    EXPECT_EQ(chain.Leaf().GetClassId(), 0u);
    // Id 3 is in neither group, so the search has to go round the whole loop before it can answer.
    EXPECT_FALSE(chain.Leaf().IsInGroupChain(3));
    // The ancestors leave out the group itself, so the loop of two gives a depth of 2 but one
    // ancestor.
    EXPECT_EQ(chain.Leaf().GetAncestors().size(), 1u);
    cKWRefPtr<cVYROccupantGroup> self(new cVYROccupantGroup());
    self->mParent = self.get();
    EXPECT_EQ(self->GetGroupDepth(), 1u);
}

TEST(OccupantGroups, AnimationsAndKeyEffectsByName)
{
    cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
    group->mAnimations["walk"] = 3;
    // A value no animation has, which shows that a failed lookup leaves the output alone.
    Uint32 id = 99;
    EXPECT_FALSE(group->FindAnim("Walk", id)) << "names are compared with their case";
    EXPECT_EQ(id, 99u);
    EXPECT_TRUE(group->FindAnim("walk", id));
    EXPECT_EQ(id, 3u);

    cVYRKeyFx effect;
    effect.mEffect = "siren";
    effect.mFlags = cVYRKeyFx::kHold | cVYRKeyFx::kHasEffect;
    group->InsertKeyEffect(4, effect);
    // A second effect for command 4. It is inserted without an error but must not replace the
    // first.
    cVYRKeyFx later;
    later.mEffect = "horn";
    group->InsertKeyEffect(4, later);
    cVYRKeyFx out;
    // Marks the output, so the failed lookup of command 5 can be seen to write nothing.
    out.mBone = "kept";
    EXPECT_FALSE(group->GetKeyEffect(5, out));
    EXPECT_EQ(out.mBone, cPXString("kept"));
    ASSERT_TRUE(group->GetKeyEffect(4, out));
    EXPECT_EQ(out.mEffect, cPXString("siren")) << "the first record of a command stays";
    EXPECT_EQ(out.mFlags, 0x11u);
}

TEST(OccupantGroups, TheFilterTakesMembersWithThePercentage)
{
    cKWRefPtr<cTestOccupant> listed(new cTestOccupant());
    // The wanted id stands second, so the filter must look through the whole list and not just at
    // its first entry.
    SetPropertyUint32Array(listed->GetPropertyHolder(), kVYROccupantGroupsProperty, {7, 0x4001});
    cKWRefPtr<cTestOccupant> unlisted(new cTestOccupant());
    // A member is taken at a percentage of 1 or more and refused at -1. An occupant without the
    // property, a null occupant and a group with id 0 are refused even at 1. No value between 0
    // and 1 is tried.
    const struct
    {
        Uint32 groupId;
        Float32 percentage;
        cTestOccupant* occupant;
        bool included;
    } cases[] = {
        {0x4001, 1.0f, listed.get(), true},    {0x4001, 2.0f, listed.get(), true},
        {0x4001, -1.0f, listed.get(), false},  {0x4002, 1.0f, listed.get(), false},
        {0x4001, 1.0f, unlisted.get(), false}, {0, 1.0f, listed.get(), false},
        {0x4001, 1.0f, nullptr, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
        group->mGroupId = c.groupId;
        group->mPercentage = c.percentage;
        EXPECT_EQ(group->IsOccupantIncluded(c.occupant), c.included)
            << c.groupId << " " << c.percentage;
    }
}

TEST(AutomataScriptSystem, GroupRegistriesByNameAndId)
{
    cScriptSystemRef scripts = NewScriptSystem();
    // The last argument decides whether the group is also entered among the automata groups. Of
    // these three only cars is, yet all three can be found by name.
    cVYROccupantGroup* cars = scripts->CreateOccupantGroup(cPXString("cars"), 0x4202, true);
    cVYROccupantGroup* shops = scripts->CreateOccupantGroup(cPXString("shops"), 0, false);
    // The same id under a new name is accepted: twin is entered by name, but the id still leads to
    // cars. That is why there are three names and one id at the end.
    cVYROccupantGroup* twin = scripts->CreateOccupantGroup(cPXString("twin"), 0x4202, false);
    ASSERT_TRUE(cars && shops && twin);
    // A name in use is refused before anything is stored, so the new id 0x9 must not be found
    // either.
    EXPECT_EQ(scripts->CreateOccupantGroup(cPXString("cars"), 0x9, false), nullptr);
    EXPECT_EQ(scripts->FindOccupantGroupById(0x9), nullptr) << "a refused group is not entered";

    EXPECT_EQ(scripts->FindOccupantGroup("cars"), cars);
    EXPECT_EQ(scripts->FindOccupantGroup("Cars"), nullptr);
    EXPECT_EQ(scripts->FindOccupantGroup("shops"), shops);
    EXPECT_EQ(scripts->FindAutomataGroup("cars"), cars);
    EXPECT_EQ(scripts->FindAutomataGroup("shops"), nullptr);
    EXPECT_EQ(scripts->FindOccupantGroupById(0x4202), cars) << "the first group keeps its id";
    EXPECT_EQ(scripts->GetOccupantGroup(0x4202), cars);
    EXPECT_EQ(scripts->FindOccupantGroupById(0), nullptr);
    // A group with id 0 cannot be looked up by id, so it is kept in this list instead.
    ASSERT_EQ(scripts->GetUnnumberedGroupList().size(), 1u);
    EXPECT_EQ(scripts->GetUnnumberedGroupList().front().get(), shops);
    EXPECT_EQ(scripts->GetOccupantGroupMap().size(), 3u);
    EXPECT_EQ(scripts->GetAutomataGroupMap().size(), 1u);
    EXPECT_EQ(scripts->GetOccupantGroupIdMap().size(), 1u);
}

TEST(AutomataScriptSystem, InitMakesTheBuiltInGroupsOnceAndShutdownLetsThemGo)
{
    cScriptSystemRef scripts = NewScriptSystem();
    ASSERT_TRUE(scripts->Init());
    // Holds a reference of its own, because the group is read again after Shutdown has emptied the
    // registries.
    cKWRefPtr<cVYROccupantGroup> vehicle = scripts->FindAutomataGroup("vehicle");
    ASSERT_TRUE(vehicle);
    EXPECT_EQ(vehicle->mGroupId, 0x4002u);
    EXPECT_EQ(vehicle->GetClassId(), 0x896e714au);
    EXPECT_EQ(scripts->FindOccupantGroupById(0x4001)->GetClassId(), 0x896e75afu);
    // A second Init succeeds without adding anything: the count stays at two groups.
    EXPECT_TRUE(scripts->Init());
    EXPECT_EQ(scripts->GetOccupantGroupMap().size(), 2u);
    EXPECT_EQ(scripts->CreateOccupantGroup(cPXString("vehicle"), 0x4002, true), nullptr);
    // Gives Shutdown a template to remove; otherwise the check for an empty template map would
    // prove nothing.
    scripts->CreateControllerTemplate(cPXString("picket"), kVYRAutomataAttractorCID);
    EXPECT_TRUE(scripts->Shutdown());
    EXPECT_TRUE(scripts->GetOccupantGroupMap().empty());
    EXPECT_TRUE(scripts->GetAutomataGroupMap().empty());
    EXPECT_TRUE(scripts->GetOccupantGroupIdMap().empty());
    EXPECT_TRUE(scripts->GetControllerTemplateMap().empty());
    EXPECT_EQ(vehicle->mGroupId, 0x4002u) << "a group someone holds outlives the registries";
}

TEST(AutomataScriptSystem, ControllerTemplatesByTypeAndName)
{
    cScriptSystemRef scripts = NewScriptSystem();
    // The class id picks the type of template that is made, and the object keeps the id. The
    // dynamic_casts below check the two agree.
    cVYRAutomataControllerTemplate* generator =
        scripts->CreateControllerTemplate(cPXString("traffic"), kVYRAutomataGeneratorCID);
    cVYRAutomataControllerTemplate* attractor =
        scripts->CreateControllerTemplate(cPXString("picket"), kVYRAutomataAttractorCID);
    ASSERT_TRUE(generator && attractor);
    EXPECT_NE(dynamic_cast<cVYRAutomataGeneratorTemplate*>(generator), nullptr);
    EXPECT_NE(dynamic_cast<cVYRAutomataAttractorTemplate*>(attractor), nullptr);
    EXPECT_EQ(generator->mControllerClassId, kVYRAutomataGeneratorCID);
    EXPECT_EQ(generator->mName, cPXString("traffic"));
    // The defaults set no limits: every calendar bit is on, and the time-of-day curve gives 1,
    // checked here at hour 13.
    EXPECT_EQ(generator->mCalendar, 0xFFFFFFFFu);
    EXPECT_EQ(generator->mFlags, 0x02u);
    EXPECT_FLOAT_EQ(generator->mTimeOfDay.Evaluate(13.0f), 1.0f);
    // Names are shared by both types, so an attractor cannot take the name of a generator.
    EXPECT_EQ(scripts->CreateControllerTemplate(cPXString("traffic"), kVYRAutomataAttractorCID),
              nullptr);
    // An unknown class id makes no template and must not leave its name behind in the map.
    EXPECT_EQ(scripts->CreateControllerTemplate(cPXString("other"), 0x1234), nullptr);
    EXPECT_EQ(scripts->FindControllerTemplate("traffic"), generator);
    EXPECT_EQ(scripts->FindControllerTemplate("other"), nullptr);
    EXPECT_EQ(scripts->GetControllerTemplateMap().size(), 2u);
}

TEST(AutomataScriptSystem, InterfacesDriveKeysAndRecord)
{
    cScriptSystemRef scripts = NewScriptSystem();
    const struct
    {
        Uint32 iid;
        bool answered;
    } cases[] = {{kVYRAutomataScriptSystemIID, true},
                 {kKWMessageTargetIID, true},
                 {kKWWinMsgTargetIID, true},
                 {kKWSerializableObjectIID, true},
                 {1, true},
                 {0x12345678, false}};
    for (const auto& c : cases)
    {
        // Starts as a pointer that no successful query would return, so an output written by a
        // refusal would show.
        void* out = &scripts;
        EXPECT_EQ(scripts->QueryInterface(c.iid, &out), c.answered) << std::hex << c.iid;
        // Gives back the reference the query added. The cast names the interface, which settles
        // which cIKWUnknown base is meant.
        if (c.answered)
            static_cast<cIKWUnknown*>(static_cast<cIVYRAutomataScriptSystem*>(scripts.get()))
                ->Release();
        else
            EXPECT_EQ(out, &scripts) << "a refusal leaves the output alone";
    }
    KWTickMessage notice;
    notice.type = kMessageTypeFileChangeNotification;
    // The return value tells whether the message was handled: the file change notice is, any other
    // type such as 0x1 is not.
    EXPECT_TRUE(scripts->DoMessage(&notice));
    notice.type = 0x1;
    EXPECT_FALSE(scripts->DoMessage(&notice));

    scripts->SetDriveKey(0x10026, 2);
    EXPECT_EQ(scripts->GetDriveCommandForKey(0x10026), 2u);
    // The key is compared as a whole value, so 0x26 does not match the 0x10026 stored above.
    EXPECT_EQ(scripts->GetDriveCommandForKey(0x26), kVYRNoDriveCommand);
}

TEST_F(cScriptTables, TemplateKeysTakeTheirDefaultsFromAnEmptyTable)
{
    // Each field starts with something other than its default, so a reader that writes the default
    // can be told from one that leaves the field alone.
    cVYRAutomataGeneratorTemplate target(cPXString("t"));
    target.mSounds = {5};
    target.mIgnoredStates = {1};
    target.mEffectTriggers = {2};
    target.mCalendar = 0;
    target.mFlags = 0xFFFF;
    const int table = Table("{}");
    EXPECT_TRUE(scripts->_ReadTemplateFlags(table, target));
    EXPECT_TRUE(scripts->_ReadCalendar(table, target));
    EXPECT_TRUE(scripts->_ReadTemplateSounds(table, target));
    EXPECT_TRUE(scripts->_ReadIgnoreStates(table, target));
    EXPECT_TRUE(scripts->_ReadTimeOfDay(table, target));
    // Index -1 is the same table, as it lies on top of the stack; the readers must accept relative
    // indices as well.
    EXPECT_TRUE(scripts->_ReadTriggers(-1, target));
    EXPECT_EQ(lua->GetTop(), table) << "the readers leave the stack as they found it";
    EXPECT_EQ(target.mFlags, 0x02u);
    EXPECT_EQ(target.mCalendar, 0xFFFFFFFFu);
    EXPECT_EQ(Ids(target.mSounds), std::vector<Uint32>{5}) << "no sfx key keeps the sounds";
    EXPECT_TRUE(target.mIgnoredStates.empty());
    EXPECT_TRUE(target.mEffectTriggers.empty());
    // Without a time_of_day key the curve is 1 at every hour tried, unlike an empty time_of_day
    // table, which gives 0.
    for (Float32 hour : {0.0f, 6.5f, 24.0f})
        EXPECT_FLOAT_EQ(target.mTimeOfDay.Evaluate(hour), 1.0f);
}

TEST_F(cScriptTables, FlagKeysCountOnlyTheBooleanTrue)
{
    // The bit 0x02 is set in every result, and each key that is true adds its own: transient gives
    // 0x02 + 0x08 = 0x0a. The number 1, the text 'true' and the value false add nothing.
    const struct
    {
        const char* table;
        Uint32 flags;
    } cases[] = {
        {"{ transient = 1 }", 0x02},
        {"{ transient = 'true' }", 0x02},
        {"{ transient = true }", 0x0a},
        {"{ use_lot_facing = true, use_lot_center = true, ignore_lot = true }", 0x72},
        {"{ ground_only = true, destroy_automata = true, follow_roads = false }", 0x1102},
        {"{ follow_roads = true, follow_rail = true, persist_offscreen = true }", 0xa82},
    };
    for (const auto& c : cases)
    {
        cVYRAutomataAttractorTemplate target(cPXString("t"));
        // This bit is in none of the expected values, which shows that the reader replaces the
        // flags rather than adding to them.
        target.mFlags = 0x8000;
        scripts->_ReadTemplateFlags(Table(c.table), target);
        EXPECT_EQ(target.mFlags, c.flags) << c.table;
        // Every call of Table leaves one value on the stack, so the loop has to take it off again.
        lua->Pop(1);
    }
}

TEST_F(cScriptTables, CalendarSoundsStatesAndTriggersAsLists)
{
    // Each calendar entry sets one bit, counted modulo 32: 1 and 33 both set bit 1 and give 0x2, 5
    // gives 0x20, and 'x' counts as 0 and gives 0x1. Sounds and triggers are read as hexadecimal
    // even when written as numbers, so 10 becomes 0x10 and 100 becomes 0x100. Ignored states are
    // plain numbers with the fraction cut off. A single value counts as a list of one.
    const struct
    {
        const char* table;
        Uint32 calendar;
        std::vector<Uint32> sounds;
        std::vector<Uint32> states;
        std::vector<Uint32> effectTriggers;
        std::vector<Uint32> deactivateTriggers;
    } cases[] = {
        {"{ calendar = { 1, 33 } }", 0x2, {9}, {}, {}, {}},
        {"{ calendar = 5, sfx = '0x1A2B' }", 0x20, {0x1a2b}, {}, {}, {}},
        {"{ calendar = {}, sfx = { 10, 'ff', true } }", 0, {0x10, 0xff, 0}, {}, {}, {}},
        {"{ calendar = 'x', sfx = '123456789' }", 0x1, {0x12345678}, {}, {}, {}},
        {"{ ignore_states = { 4, 2.9, 'x' }, sfx = {} }", 0xFFFFFFFF, {}, {4, 2, 0}, {}, {}},
        {"{ ignore_states = 7, effect_trigger = { 'a1', 100 }, deactivate_trigger = 'c' }",
         0xFFFFFFFF,
         {9},
         {7},
         {0xa1, 0x100},
         {0xc}},
    };
    for (const auto& c : cases)
    {
        cVYRAutomataGeneratorTemplate target(cPXString("t"));
        // An entry that survives only where the table has no sfx key. An empty sfx list clears it.
        target.mSounds = {9};
        const int table = Table(c.table);
        scripts->_ReadCalendar(table, target);
        scripts->_ReadTemplateSounds(table, target);
        scripts->_ReadIgnoreStates(table, target);
        scripts->_ReadTriggers(table, target);
        EXPECT_EQ(target.mCalendar, c.calendar) << c.table;
        EXPECT_EQ(Ids(target.mSounds), c.sounds) << c.table;
        EXPECT_EQ(Ids(target.mIgnoredStates), c.states) << c.table;
        EXPECT_EQ(Ids(target.mEffectTriggers), c.effectTriggers) << c.table;
        EXPECT_EQ(Ids(target.mDeactivateTriggers), c.deactivateTriggers) << c.table;
        EXPECT_EQ(lua->GetTop(), table);
        lua->Pop(1);
    }
}

TEST_F(cScriptTables, TimeOfDayPointsAreSortedByHour)
{
    cVYRAutomataAttractorTemplate target(cPXString("t"));
    // Lua gives no order for keys like these, so the reader has to sort the points itself before
    // the curve can be evaluated.
    scripts->_ReadTimeOfDay(Table("{ time_of_day = { [18] = 0.5, [6] = 0.2, [12] = 1.0 } }"),
                            target);
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    target.mTimeOfDay.GetPoints(points);
    EXPECT_EQ(points, (std::vector<cVYRPiecewiseLinearCurve::cPoint>{
                          {6.0f, 0.2f}, {12.0f, 1.0f}, {18.0f, 0.5f}}));
    // Hour 9 lies halfway between 6 and 12, so the value is halfway between 0.2 and 1.0.
    EXPECT_FLOAT_EQ(target.mTimeOfDay.Evaluate(9.0f), 0.6f);
    // Reads into the same template again: the new points replace the three old ones.
    scripts->_ReadTimeOfDay(Table("{ time_of_day = { 0.3, 0.7 } }"), target);
    target.mTimeOfDay.GetPoints(points);
    EXPECT_EQ(points, (std::vector<cVYRPiecewiseLinearCurve::cPoint>{{1.0f, 0.3f}, {2.0f, 0.7f}}))
        << "an array's values stand at hours 1 and 2";
    scripts->_ReadTimeOfDay(Table("{ time_of_day = {} }"), target);
    EXPECT_FLOAT_EQ(target.mTimeOfDay.Evaluate(5.0f), 0.0f) << "an empty table, an empty curve";
}

TEST(AutomataStateTemplates, TimeoutInMilliseconds)
{
    // Only a duration above 0 is a timeout. Zero, negative values and NaN give -1; NaN fails every
    // comparison, so it must end up on the side without a timeout.
    const struct
    {
        Float32 seconds;
        Float32 ms;
    } cases[] = {{2.5f, 2500.0f}, {0.0f, -1.0f}, {-3.0f, -1.0f}, {NAN, -1.0f}};
    for (const auto& c : cases)
    {
        cVYRAutomataStateTemplate state;
        state.mDuration = c.seconds;
        EXPECT_FLOAT_EQ(state.GetTimeoutMs(), c.ms) << c.seconds;
    }
}

TEST_F(cScriptTables, PlayerDriveSetFromItsKeys)
{
    cVYRPlayerDriveParams drive;
    // Two values set beforehand show the difference: MaxSpeed is overwritten with 0,
    // OffRoadTurnAngleMax stays at 4.
    drive.MaxSpeed = 9.0f;
    drive.OffRoadTurnAngleMax = 4.0f;
    scripts->_ReadPlayerDriveParams(Table("{}"), drive);
    cVYRPlayerDriveParams expected;
    expected.OffRoadTurnAngleMax = 4.0f;
    // Comparing the bytes covers every field at once, so a reader that left any other field at
    // something but its default would be noticed.
    EXPECT_EQ(std::memcmp(&drive, &expected, sizeof drive), 0)
        << "absent keys store 0 over what was there, but an absent range keeps its ends";
    // A range takes its first value as the minimum and its second as the maximum. With one value
    // or a bare number the maximum keeps its 0, and a third value is ignored. MinZoom cuts off
    // fractions, accepts numbers written as text, and reads 'x' as 0.
    const struct
    {
        const char* table;
        Uint32 minZoom;
        Float32 turnMin;
        Float32 turnMax;
    } cases[] = {
        {"{ MinZoom = 2.9, OffRoadTurnAngleRange = { 5 } }", 2, 5.0f, 0.0f},
        {"{ MinZoom = '3', OffRoadTurnAngleRange = 7 }", 3, 7.0f, 0.0f},
        {"{ MinZoom = 'x', OffRoadTurnAngleRange = { 1, 2, 3 } }", 0, 1.0f, 2.0f},
        {"{ OffRoadTurnAngleRange = {} }", 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        cVYRPlayerDriveParams params;
        const int table = Table(c.table);
        scripts->_ReadPlayerDriveParams(table, params);
        EXPECT_EQ(params.MinZoom, c.minZoom) << c.table;
        EXPECT_FLOAT_EQ(params.OffRoadTurnAngleMin, c.turnMin) << c.table;
        EXPECT_FLOAT_EQ(params.OffRoadTurnAngleMax, c.turnMax) << c.table;
        EXPECT_EQ(lua->GetTop(), table);
        lua->Pop(1);
    }
    cVYRPlayerDriveParams full;
    scripts->_ReadPlayerDriveParams(
        Table("{ StartingZoom = 4, TurnAngleThreshhold = 0.5, MaxTrim = 8, HitPoints = '12' }"),
        full);
    EXPECT_EQ(full.StartingZoom, 4u);
    EXPECT_FLOAT_EQ(full.TurnAngleThreshhold, 0.5f);
    EXPECT_FLOAT_EQ(full.MaxTrim, 8.0f);
    EXPECT_FLOAT_EQ(full.HitPoints, 12.0f);
}

TEST_F(cScriptTables, MotionSetsTakeTheFirstKindPresent)
{
    cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
    // Both kinds are in the table, and the airplane is taken. The order of kinds is the reader's
    // own, since a Lua table keeps none for its keys.
    scripts->_ReadDriveParamSets(
        Table("{ airplane = { Mass = 2, LiftFactorFullStall = 3 }, helicopter = { Mass = 5 } }"),
        *group);
    ASSERT_TRUE(std::holds_alternative<cVYRAirplaneDriveParams>(group->mMotionDrive));
    EXPECT_FLOAT_EQ(std::get<cVYRAirplaneDriveParams>(group->mMotionDrive).Mass, 2.0f);
    EXPECT_FLOAT_EQ(std::get<cVYRAirplaneDriveParams>(group->mMotionDrive).LiftFactorFullStall,
                    3.0f);
    EXPECT_EQ(group->mPlayerDrive, nullptr);

    // The group is read a second time, so the new kind replaces the airplane set in the variant.
    scripts->_ReadDriveParamSets(
        Table(
            "{ WatercraftDriveParams = { CrashClimableTerrainAngleThreshold = 0.25, "
            "FerryMaxDockingPositionChangePerMillisecond = 6 }, playerdrive = { MaxSpeed = 4 } }"),
        *group);
    ASSERT_TRUE(std::holds_alternative<cVYRWatercraftDriveParams>(group->mMotionDrive));
    // Refers into the variant, so it may be used only until the next read below stores another
    // kind there.
    const auto& boat = std::get<cVYRWatercraftDriveParams>(group->mMotionDrive);
    EXPECT_FLOAT_EQ(boat.CrashClimableTerrainAngleThreshold, 0.25f);
    EXPECT_FLOAT_EQ(boat.FerryMaxDockingPositionChangePerMillisecond, 6.0f);
    ASSERT_NE(group->mPlayerDrive, nullptr);
    EXPECT_FLOAT_EQ(group->mPlayerDrive->MaxSpeed, 4.0f);

    scripts->_ReadDriveParamSets(Table("{ helicopter = { PitchMultiplier = 1.5 } }"), *group);
    ASSERT_TRUE(std::holds_alternative<cVYRHelicopterDriveParams>(group->mMotionDrive));
    EXPECT_FLOAT_EQ(std::get<cVYRHelicopterDriveParams>(group->mMotionDrive).PitchMultiplier, 1.5f);
    EXPECT_EQ(group->mPlayerDrive, nullptr) << "a later table without playerdrive drops it";
}

TEST_F(cScriptTables, ValuesThatAreNoTablesReadAsEmpty)
{
    cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
    // Both keys are present but hold no tables. Their presence is enough to create the sets, whose
    // fields then read as 0.
    const int table = Table("{ airplane = 5, playerdrive = 'fast' }");
    scripts->_ReadDriveParamSets(table, *group);
    ASSERT_TRUE(std::holds_alternative<cVYRAirplaneDriveParams>(group->mMotionDrive));
    EXPECT_FLOAT_EQ(std::get<cVYRAirplaneDriveParams>(group->mMotionDrive).Mass, 0.0f);
    ASSERT_NE(group->mPlayerDrive, nullptr);
    EXPECT_EQ(group->mPlayerDrive->MinZoom, 0u);
    cVYRAutomataGeneratorTemplate target(cPXString("t"));
    // Puts a plain number on top of the stack, so index -1 is no table at all. The readers must
    // treat it like an empty one and not raise a Lua error.
    lua->PushNumber(3);
    EXPECT_TRUE(scripts->_ReadCalendar(-1, target));
    EXPECT_TRUE(scripts->_ReadTimeOfDay(-1, target));
    EXPECT_EQ(target.mCalendar, 0xFFFFFFFFu);
    // One above the table, because the number pushed here is still on the stack.
    EXPECT_EQ(lua->GetTop(), table + 1);
}

namespace
{

// Adds nothing to the base class; it lets the test make an automaton whose animation lookup is the
// plain inherited one.
class cAnimatedTestKind : public cVYRAutomatonBase
{
public:
    cAnimatedTestKind() : cVYRAutomatonBase(0, {}) {}
};

} // namespace

TEST(AutomataScriptSystem, AutomataFindAnimationsInTheirGroupsInListOrder)
{
    cScriptSystemRef scripts = NewScriptSystem();
    scripts->CreateOccupantGroup(cPXString("walkers"), 0x11, true)->mAnimations["wave"] = 4;
    cVYROccupantGroup* dancers = scripts->CreateOccupantGroup(cPXString("dancers"), 0x12, true);
    // Both groups know "wave", with different ids, so the result shows which group was asked
    // first.
    dancers->mAnimations["wave"] = 9;
    dancers->mAnimations["spin"] = 2;
    cKWRefPtr<cAnimatedTestKind> automaton(new cAnimatedTestKind());
    EXPECT_EQ(automaton->FindGroupAnimation("wave"), 0u) << "no script system, no group";
    cIVYRCitySubsystem*& cached = gVYRCachedCitySubsystems[kVYRSubsystemAutomataScriptSystem];
    // The cache is global and holds a plain pointer. It must be put back before the script system
    // goes, or later tests would find a pointer to a destroyed object.
    cIVYRCitySubsystem* before = cached;
    cached = scripts.get();
    EXPECT_EQ(automaton->FindGroupAnimation("wave"), 0u) << "no group list";
    // The order of this list decides, not the order in which the groups were made. 0x99 belongs to
    // no group and is passed over, then 0x12 gives 9 before 0x11 could give 4.
    SetPropertyUint32Array(automaton->GetPropertyHolder(), kVYROccupantGroupsProperty,
                           {0x99, 0x12, 0x11});
    EXPECT_EQ(automaton->FindGroupAnimation("wave"), 9u);
    EXPECT_EQ(automaton->FindGroupAnimation("spin"), 2u);
    // No group has this name, and 0 is the answer for not found.
    EXPECT_EQ(automaton->FindGroupAnimation("sit"), 0u);
    cached = before;
}
