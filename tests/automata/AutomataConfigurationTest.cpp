/*
 * Runs Lua configuration scripts through the automata script system and checks the groups,
 * controller templates, tracked buildings and drive keys that come out. The fixture serves scripts
 * from a memory segment; Load puts one there, makes a new system and calls Init, which runs the
 * script on a Lua state of its own, turns its tables into objects and lets the state go. Init also
 * publishes the automata table in the extension registry, through which game scripts reach the
 * system. Later tests drive the saved record, the reference counting and the table readers without
 * the fixture.
 */
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWRawDataResourceFactory.h"
#include "script/VYRLuaUtilities.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/script/LuaTestSupport.h"
#include "ui/services/cPXWinKeyAccelerator.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace
{

using cConfigSystemRef = cKWRefPtr<cVYRAutomataScriptSystem>;

// Create hands out an object without a reference, so the returned pointer takes the first one. The
// cast goes through the script system interface because the class has more than one base.
cConfigSystemRef NewConfigSystem()
{
    return cConfigSystemRef(static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create())));
}

// A framework whose resource manager serves the configuration scripts from memory, with the Lua
// extension registry the script table goes to.
class cAutomataConfiguration : public ::testing::Test
{
public:
    // The framework is made global before the services are added, and the factory and the segment
    // are in place before a test can call Load, as Init reads its scripts through the manager.
    void SetUp() override
    {
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(manager));
        ASSERT_TRUE(manager->RegisterFactory(kKWRawDataResourceFactoryCID, kKWRawDataResourceType,
                                             factory));
        ASSERT_TRUE(manager->AddSegment(segment));
        ASSERT_TRUE(mFrameWork.AddSystemService(extensions));
        extensions->Init();
    }
    // Undoes SetUp from the end: the script system goes first, as its table is in the registry,
    // then the registry, then the manager. scripts is used without a check, so a test on this
    // fixture has to call Load at least once. Some tests have already called Shutdown, so a second
    // call must do no harm.
    void TearDown() override
    {
        scripts->Shutdown();
        scripts.Reset();
        extensions->Shutdown();
        mFrameWork.RemoveSystemService(extensions);
        manager->Shutdown();
        mFrameWork.RemoveSystemService(manager);
        KWSetFrameWork(nullptr);
    }

    // The instance part of the key is derived from the name, which is how
    // _dofile_from_resource('extra') finds a script put here as extra. The text is stored without
    // a closing zero.
    void Put(const char* name, const std::string& text)
    {
        segment->Put({kVYRLuaScriptResourceType, cVYRAutomataScriptSystem::kConfigScriptGroup,
                      VYRLuaScriptInstance(name)},
                     cBytes(text.begin(), text.end()));
    }
    // A fresh system initialised with the configuration script. Each load's script has a key
    // of its own, as the manager keeps what it has read.
    cVYRAutomataScriptSystem& Load(const std::string& config)
    {
        // The script of the previous load is taken out, so that the segment holds one script from
        // Load at a time. Scripts a test has put there itself, such as extra, stay.
        const Uint32 previous = VYRLuaScriptInstance(mLastName.c_str());
        std::erase_if(segment->records,
                      [previous](const auto& record) { return record.first.instance == previous; });
        mLastName = "_config" + std::to_string(++mLoads);
        Put(mLastName.c_str(), config);
        // This drops the fixture's reference to the previous system, so groups and templates taken
        // from an earlier Load must not be used after this point.
        scripts = NewConfigSystem();
        EXPECT_TRUE(scripts->Init());
        return *scripts;
    }
    // A missing name fails the test but still returns a group, an empty one shared by later calls,
    // so the checks that follow can run on without a null pointer.
    cVYROccupantGroup& Group(const char* name)
    {
        cVYROccupantGroup* group = scripts->FindOccupantGroup(name);
        EXPECT_NE(group, nullptr) << name;
        static cKWRefPtr<cVYROccupantGroup> none(new cVYROccupantGroup());
        return group ? *group : *none;
    }
    // The dynamic_cast makes the kind part of the check: asking for a generator under the name of
    // an attractor fails just like an unknown name. As in Group, a shared empty template then
    // stands in.
    template <typename T>
    T& Template(const char* name)
    {
        auto* found = dynamic_cast<T*>(scripts->FindControllerTemplate(name));
        EXPECT_NE(found, nullptr) << name;
        static T none{cPXString("none")};
        return found ? *found : none;
    }

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cKWRawDataResourceFactory> factory{new cKWRawDataResourceFactory};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    // Public, because the checks in GroupKeys reach it through a reference to the fixture class,
    // which protected access would not allow from the derived test class.
    cConfigSystemRef scripts;

private:
    cKWFrameWork mFrameWork;
    // Numbers the script names, _config1, _config2 and so on, to give each load a key the manager
    // has not read yet.
    int mLoads = 0;
    std::string mLastName;
};

// Makes key accelerators, as the window module does in the game.
class cConfigAcceleratorCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object lives on the stack of a test, so references are not counted and a Release cannot
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId != kPXWinKeyAcceleratorCID)
            return false;
        cIKWUnknown* made = cPXWinKeyAccelerator::Create();
        if (made->QueryInterface(iid, out))
            return true;
        // The new object has no reference yet, so a refused query would leak it. Taking one
        // reference and releasing it frees the object.
        made->AddRef();
        made->Release();
        return false;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// Gathers the names of the direct children of a node, in the order the walk meets them. The walk
// also reaches deeper nodes, so the parent of each visited node is compared with the starting
// node.
std::vector<std::string> ChildNames(cKWLuaExtensionRegistry& registry, KWLuaExtensionNode node)
{
    struct sWalk
    {
        cKWLuaExtensionRegistry* registry;
        KWLuaExtensionNode parent;
        std::vector<std::string> names;
    } walk{&registry, node, {}};
    // The callback captures nothing and gets its state through the context pointer; walk is a
    // local, so the call has to finish before it is read.
    registry.Walk(
        node,
        [](KWLuaExtensionNode child, void* context)
        {
            auto* w = static_cast<sWalk*>(context);
            cPXString name;
            if (w->registry->GetParent(child) == w->parent && w->registry->GetName(child, name))
                w->names.emplace_back(name.c_str());
            return true;
        },
        &walk);
    return walk.names;
}

} // namespace

TEST_F(cAutomataConfiguration, TheScriptsRunOnAStateOfTheirOwnThatIsLetGo)
{
    Put("extra", "occupant_group = occupant_group or {} occupant_group.extra = { group_id = 7 }");
    // The asserts run inside the script. If one failed, the script would fail as a whole and the
    // groups checked below would be missing.
    cVYRAutomataScriptSystem& system =
        Load("assert(_IN_GAME == 1 and _FINAL_RELEASE == 1 and _MASTER_RELEASE == 1)\n"
             "assert(_BETA_BUILD == nil and _MASTER_DEBUG == nil and print)\n"
             "print('configuring')\n"
             "occupant_group = occupant_group or {}\n"
             "assert(_dofile_from_resource('extra') == 0)\n"
             "occupant_group.mine = { group_id = 8 }\n"
             "track_buildings = { 100, '1A0', 0, true }\n");
    EXPECT_EQ(system.GetConfigurationState(), nullptr);
    EXPECT_EQ(Group("extra").mGroupId, 7u);
    EXPECT_EQ(Group("mine").mGroupId, 8u);
    // A number is taken as it is and a text as hexadecimal, so 100 stays 100 and '1A0' becomes
    // 0x1A0. The 0 and the true in the list are dropped.
    const std::vector<Uint32> expected = {100, 0x1A0};
    EXPECT_EQ(std::vector<Uint32>(system.GetTrackedBuildingList().begin(),
                                  system.GetTrackedBuildingList().end()),
              expected);
    EXPECT_TRUE(system.Init()) << "a second Init loads nothing";
    EXPECT_EQ(system.GetTrackedBuildingList().size(), 2u);
    EXPECT_EQ(system.GetDriveCommandForKey(0x26), kVYRNoDriveCommand)
        << "without the key accelerator resource no key drives";
}

TEST_F(cAutomataConfiguration, AFailingScriptLeavesTheBuiltInGroupsAndTheTableIsPublished)
{
    // The error comes after both tables are set, yet nothing of them is kept: the two groups left
    // are the built-in vehicle and pedestrian, without early. Init still succeeds, as Load checks.
    cVYRAutomataScriptSystem& system =
        Load("occupant_group = { early = {} } track_buildings = { 5 } error('broken')");
    EXPECT_EQ(system.GetConfigurationState(), nullptr);
    EXPECT_EQ(system.GetOccupantGroupMap().size(), 2u);
    EXPECT_NE(system.FindAutomataGroup("vehicle"), nullptr);
    EXPECT_NE(system.FindAutomataGroup("pedestrian"), nullptr);
    EXPECT_TRUE(system.GetTrackedBuildingList().empty());
    // The registry finds an object by its address as a serializable object, so the cast is needed:
    // another base of the same object may have another address.
    EXPECT_NE(extensions->FindObject(static_cast<cIKWSerializableObject*>(&system)), nullptr);
}

TEST_F(cAutomataConfiguration, DriveKeysComeFromTheKeyAcceleratorResource)
{
    cConfigAcceleratorCOM com;
    // The accelerators are made through the global COM object, which points at a local here. The
    // old one must be put back before the test ends.
    cIKWCOM* before = KWGetCOM();
    KWSetCOM(&com);
    cKWRefPtr<cPXWinKeyAcceleratorResFactory> keys(new cPXWinKeyAcceleratorResFactory);
    ASSERT_TRUE(manager->RegisterFactory(kPXWinKeyAcceleratorResFactoryCID,
                                         kPXWinKeyAcceleratorResType, keys));
    // Stored before Load, so that the system finds it. The right side is the command of the key,
    // and a and b may share command 0.
    const std::string text = "a = 0x0\nb = 0x0\nc = 0xC\nd = 0xD\ncontrol a = 0x1\n";
    segment->Put({kPXWinKeyAcceleratorResType, 0x6a231eaa, 0x0c0eaad0},
                 cBytes(text.begin(), text.end()));
    cVYRAutomataScriptSystem& system = Load("");
    // Key c has 0xC, or 12, and is accepted, while d has 0xD, or 13, and gives no command. With
    // control the key code gets the bit 0x20000, so control a is 0x20041 and does not clash with
    // plain a at 0x41. Key e is not in the resource at all.
    const struct
    {
        Uint32 key, command;
    } cases[] = {{0x41, 0},    {0x42, 0},
                 {0x43, 12},   {0x44, kVYRNoDriveCommand},
                 {0x20041, 1}, {0x45, kVYRNoDriveCommand}};
    for (const auto& c : cases)
        EXPECT_EQ(system.GetDriveCommandForKey(c.key), c.command) << std::hex << c.key;
    KWSetCOM(before);
}

// Each case is one script and the check of what it leaves behind. The checks get the fixture as t,
// since they capture nothing.
TEST_F(cAutomataConfiguration, GroupKeys)
{
    const struct
    {
        const char* script;
        std::function<void(cAutomataConfiguration&)> check;
    } cases[] = {
        {"occupant_group = { g = {} }",
         [](cAutomataConfiguration& t)
         {
             // A group without an id keeps 0, which counts as no number: a lookup of 0 finds
             // nothing and the group goes to the unnumbered list instead. Entries of
             // occupant_group are not found as automata groups.
             cVYROccupantGroup& g = t.Group("g");
             EXPECT_EQ(g.mGroupId, 0u);
             EXPECT_FLOAT_EQ(g.mPercentage, 1.0f);
             EXPECT_TRUE(g.mControllers.empty() && g.mModels.empty() && g.mAnimations.empty());
             EXPECT_EQ(g.mClassId, 0u);
             EXPECT_EQ(t.scripts->FindOccupantGroupById(0), nullptr);
             ASSERT_EQ(t.scripts->GetUnnumberedGroupList().size(), 1u);
             EXPECT_EQ(t.scripts->GetUnnumberedGroupList().front().get(), &g);
             EXPECT_EQ(t.scripts->FindAutomataGroup("g"), nullptr);
         }},
        {"automata_group = { g = { group_id = '4A0', key_effects = { { cmd = 1, fx = 'a', hold = "
         "1 }, { cmd = 2, fx = 'b', hold = true, one_shot = true, hard_transition = true, "
         "override = true, controller = 'c', bone = 'nose' } } } }",
         [](cAutomataConfiguration& t)
         {
             cVYROccupantGroup& g = t.Group("g");
             // The text '4A0' is read as hexadecimal, without needing a 0x in front.
             EXPECT_EQ(g.mGroupId, 0x4A0u);
             EXPECT_EQ(t.scripts->FindAutomataGroup("g"), &g);
             cVYRKeyFx effect;
             ASSERT_TRUE(g.GetKeyEffect(1, effect));
             // The flag keys want a real Lua true. hold = 1 is therefore ignored and fx alone
             // leaves its mark, while the second effect, with true throughout, gets all six low
             // bits.
             EXPECT_EQ(effect.mFlags, cVYRKeyFx::kHasEffect) << "the number 1 is no true";
             ASSERT_TRUE(g.GetKeyEffect(2, effect));
             EXPECT_EQ(effect.mFlags, 0x3Fu);
             EXPECT_EQ(effect.mBone, cPXString("nose"));
             EXPECT_EQ(effect.mController, cPXString("c"));
         }},
        {"automata_group = { a = { csi_image = '1A2B', source_building = 10 }, b = { csi_image "
         "= '0x1A2B' }, c = { csi_image = 10 }, d = { csi_image = {} } }",
         [](cAutomataConfiguration& t)
         {
             // This key goes through text even when it is a number: 10 becomes "10" and is read as
             // hexadecimal, giving 0x10. That differs from group_id, where the number 7 stays 7. A
             // table has no text and gives 0.
             EXPECT_EQ(t.Group("a").mImageId, 0x1A2Bu);
             EXPECT_EQ(t.Group("a").mSourceBuilding, 0x10u);
             EXPECT_EQ(t.Group("b").mImageId, 0x1A2Bu);
             EXPECT_EQ(t.Group("c").mImageId, 0x10u);
             EXPECT_EQ(t.Group("d").mImageId, 0u);
         }},
        {"automata_group = { a = { kph = 30 }, b = { kph = { 30, 50 } }, c = {} }",
         [](cAutomataConfiguration& t)
         {
             // One number sets the first member and leaves the second at 0. It is not copied to
             // both, unlike the radius of a generator.
             EXPECT_FLOAT_EQ(t.Group("a").mSpeedRange[0], 30.0f);
             EXPECT_FLOAT_EQ(t.Group("a").mSpeedRange[1], 0.0f);
             EXPECT_FLOAT_EQ(t.Group("b").mSpeedRange[0], 30.0f);
             EXPECT_FLOAT_EQ(t.Group("b").mSpeedRange[1], 50.0f);
             EXPECT_FLOAT_EQ(t.Group("c").mSpeedRange[1], 0.0f);
         }},
        {"automata_group = { g = { airplane = { Mass = 3 }, helicopter = { Mass = 4 }, "
         "playerdrive = { MaxSpeed = 9 } } }",
         [](cAutomataConfiguration& t)
         {
             // The motion record holds one kind of drive at a time, and with both tables present
             // the airplane wins. The player's record is separate and can stand beside it.
             cVYROccupantGroup& g = t.Group("g");
             ASSERT_TRUE(std::holds_alternative<cVYRAirplaneDriveParams>(g.mMotionDrive));
             EXPECT_FLOAT_EQ(std::get<cVYRAirplaneDriveParams>(g.mMotionDrive).Mass, 3.0f);
             ASSERT_NE(g.mPlayerDrive, nullptr);
             EXPECT_FLOAT_EQ(g.mPlayerDrive->MaxSpeed, 9.0f);
         }},
        {"automata_group = { g = { key_effects = { { cmd = 1, fx = 'first' }, { cmd = 257, fx = "
         "'second' }, { cmd = 3, controller = 'only' }, 'no table', { cmd = 0/0, fx = 'nan' }, "
         "{ cmd = 1e300, fx = 'huge' } } } }",
         [](cAutomataConfiguration& t)
         {
             // Commands are cut to their low 8 bits: 257 is 0x101 and becomes 1, which is taken,
             // so the first effect stays. A NaN becomes 0 and 1e300 saturates to a value whose low
             // bits are 0xFF. With the entry without fx and the plain text dropped, three effects
             // are left.
             cVYROccupantGroup& g = t.Group("g");
             cVYRKeyFx effect;
             ASSERT_TRUE(g.GetKeyEffect(1, effect));
             EXPECT_EQ(effect.mEffect, cPXString("first"));
             EXPECT_FALSE(g.GetKeyEffect(3, effect)) << "an effect without fx is dropped";
             ASSERT_TRUE(g.GetKeyEffect(0, effect));
             EXPECT_EQ(effect.mEffect, cPXString("nan"));
             ASSERT_TRUE(g.GetKeyEffect(0xFF, effect)) << "saturated, then the low 8 bits";
             EXPECT_EQ(effect.mEffect, cPXString("huge"));
             EXPECT_EQ(g.mKeyEffects.size(), 3u);
         }},
        {"generator = { known = {} } occupant_group = { a = { controllers = { 'known', "
         "'unknown' } }, b = { controllers = 'known' } } automata_group = { c = { group_id = "
         "0x77, trailers = { 'vehicle', 'nobody', 'a', 'c' } }, d = { trailers = 'vehicle' } }",
         [](cAutomataConfiguration& t)
         {
             cVYRAutomataControllerTemplate* known = t.scripts->FindControllerTemplate("known");
             // Names are resolved to templates and the unknown one is left out without failing the
             // group. Group b shows that a single name may stand in place of a list here, which
             // trailers does not accept.
             EXPECT_EQ(t.Group("a").mControllers,
                       std::vector<cVYRAutomataControllerTemplate*>{known});
             EXPECT_EQ(t.Group("b").mControllers,
                       std::vector<cVYRAutomataControllerTemplate*>{known});
             // Of the four names, vehicle gives its id 0x4002, nobody does not exist, a has no id,
             // and c is the group itself with 0x77. The name list is emptied once the ids are
             // found.
             EXPECT_EQ(t.Group("c").mTrailerIds, (std::vector<Uint32>{0x4002, 0x77}))
                 << "unknown names and groups without id are dropped";
             EXPECT_TRUE(t.Group("c").mTrailerNames.empty());
             EXPECT_TRUE(t.Group("d").mTrailerIds.empty()) << "a list key that is no table";
         }},
        {"local base = { class_id = 0x896e714a, group_id = 0x50 }\n"
         "local loop = { group_id = 0x51 }\n"
         "occupant_group = { base = base, child = { _parent = base }, loop = loop,\n"
         "  other = { _parent = loop }, stray = { _parent = { __group_handle = 5 } } }\n"
         "loop._parent = occupant_group.other\n"
         "automata_group = { driven = { _parent = base, playerdrive = {} } }",
         [](cAutomataConfiguration& t)
         {
             // Parents are given as tables, not names, and may come from the other group table, as
             // driven shows. A child has no class id of its own and gets that of base through
             // GetClassId, while its own field is left alone.
             cVYROccupantGroup& base = t.Group("base");
             EXPECT_EQ(t.Group("child").mParent, &base);
             EXPECT_EQ(t.Group("child").GetClassId(), 0x896e714au);
             // A handle written by the script itself is not accepted as one, so stray gets no
             // parent.
             EXPECT_EQ(t.Group("stray").mParent, nullptr);
             // The two groups are each other's parent. A search up the chain has to notice when it
             // comes back to a group, or it would not end. The id list holds 0x51 alone, because
             // other has no id.
             EXPECT_EQ(t.Group("loop").mParent, &t.Group("other"));
             EXPECT_EQ(t.Group("other").mParent, &t.Group("loop"));
             EXPECT_EQ(t.Group("loop").FindPlayerDriveParams(), nullptr)
                 << "a looping chain ends where it comes back";
             EXPECT_EQ(t.Group("loop").GetGroupIdList(), (std::vector<Uint32>{0x51}));
             EXPECT_NE(t.Group("driven").FindPlayerDriveParams(), nullptr);
         }},
        {"automata_group = { vehicle = { group_id = 0x9999, percentage = 0.5, class_id = '0' } }",
         [](cAutomataConfiguration& t)
         {
             // The built-in group exists before the script runs, so the entry changes it instead
             // of adding a second one. The percentage is taken over, but the id 0x4002 stays, as
             // other groups and scripts refer to it.
             cVYROccupantGroup* vehicle = t.scripts->FindAutomataGroup("vehicle");
             ASSERT_NE(vehicle, nullptr);
             EXPECT_EQ(vehicle, t.scripts->FindOccupantGroupById(0x4002));
             EXPECT_EQ(vehicle->mGroupId, 0x4002u) << "an existing group keeps its id";
             EXPECT_FLOAT_EQ(vehicle->mPercentage, 0.5f);
             EXPECT_EQ(t.scripts->FindOccupantGroupById(0x9999), nullptr);
             EXPECT_EQ(t.scripts->GetOccupantGroupMap().size(), 2u);
         }},
        {"occupant_group = { a = { models = { { '1', '2', 'A' }, { 'b', 'c' }, 5, { 10, '0x20', "
         "'30', 'extra' } }, anims = { walk = 10, run = '1F', bad = true } }, b = { models = 5, "
         "anims = 3 } }",
         [](cAutomataConfiguration& t)
         {
             // The parts of a model key go through text, so the number 10 becomes 0x10. An entry
             // needs at least three parts: { 'b', 'c' } and 5 are skipped, and the fourth part
             // 'extra' is ignored.
             const std::vector<cKWPersistResourceKey> models = {{1, 2, 0xA}, {0x10, 0x20, 0x30}};
             EXPECT_EQ(t.Group("a").mModels, models) << "an entry short of three texts is none";
             Uint32 id = 0;
             EXPECT_TRUE(t.Group("a").FindAnim("walk", id));
             // Unlike in models, a number is used as it is here: 10 stays 10, while the text '1F'
             // is 0x1F. A value of another type keeps its name with id 0, so a hit from FindAnim
             // does not promise an id other than 0.
             EXPECT_EQ(id, 10u);
             EXPECT_TRUE(t.Group("a").FindAnim("run", id));
             EXPECT_EQ(id, 0x1Fu);
             EXPECT_TRUE(t.Group("a").FindAnim("bad", id));
             EXPECT_EQ(id, 0u);
             EXPECT_TRUE(t.Group("b").mModels.empty());
             EXPECT_TRUE(t.Group("b").mAnimations.empty());
         }},
        {"getn = function() return 2147483647 end\n"
         "automata_group = { g = { trailers = { 'vehicle' }, kph = { 30, 50 }, models = { { 1, 2, "
         "3 } } } }",
         [](cAutomataConfiguration& t)
         {
             // The script replaces the global that gives a table's length. A reader that trusted
             // the answer of 2147483647 would go on far past the single trailer.
             cVYROccupantGroup& g = t.Group("g");
             EXPECT_EQ(g.mTrailerIds, std::vector<Uint32>{0x4002})
                 << "a replaced getn counts no further than the table holds";
             EXPECT_FLOAT_EQ(g.mSpeedRange[1], 50.0f);
             EXPECT_EQ(g.mModels.size(), 1u);
         }},
        {"occupant_group = { g = setmetatable({ group_id = 3 }, { __index = function() "
         "error('no such key') end }),\n"
         "  h = setmetatable({}, { __index = { group_id = 4, percentage = 0.5 } }) }\n"
         "setmetatable(_G, { __index = function(_, name) error('undefined ' .. name) end })",
         [](cAutomataConfiguration& t)
         {
             // Lookups honour metatables, and an error raised by one is caught. group_id is in the
             // table itself and reads as 3, while the lookup of percentage fails and leaves the
             // default 1. The last line of the script makes lookups of missing globals fail too,
             // and the groups are still read.
             EXPECT_EQ(t.Group("g").mGroupId, 3u) << "a failing lookup reads as missing";
             EXPECT_FLOAT_EQ(t.Group("g").mPercentage, 1.0f);
             EXPECT_EQ(t.Group("h").mGroupId, 4u) << "inherited keys count";
             EXPECT_FLOAT_EQ(t.Group("h").mPercentage, 0.5f);
         }},
        {"occupant_group = { nan = { group_id = 0/0, percentage = 0/0 }, huge = { group_id = "
         "math.huge }, negative = { group_id = -5 }, [7] = { group_id = 0x66 }, text = 'no "
         "table' }",
         [](cAutomataConfiguration& t)
         {
             // A NaN turns into 0, even for percentage, whose default is 1. Ids beyond the range
             // are held at its ends: infinity gives 0xFFFFFFFF and -5 gives 0. The entry whose
             // value is a text makes no group.
             EXPECT_EQ(t.Group("nan").mGroupId, 0u);
             EXPECT_FLOAT_EQ(t.Group("nan").mPercentage, 0.0f);
             EXPECT_EQ(t.Group("huge").mGroupId, 0xFFFFFFFFu);
             EXPECT_EQ(t.Group("negative").mGroupId, 0u);
             EXPECT_EQ(t.Group("7").mGroupId, 0x66u) << "a number key is the name's text";
             EXPECT_EQ(t.scripts->FindOccupantGroup("text"), nullptr);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        Load(c.script);
        c.check(*this);
        // Shut down here so that each case also takes its groups apart, the parents in a loop
        // included. The call in TearDown then finds the last system already shut down.
        scripts->Shutdown();
    }
}

TEST_F(cAutomataConfiguration, GeneratorTemplates)
{
    Load("generator = {\n"
         "  empty = {},\n"
         "  high = { priority = 300 }, negative = { priority = -1 }, nan = { priority = 0/0 },\n"
         "  amounts = { count = 3, occupancy_pct = 0.2, population_pct = 0.5 },\n"
         "  occupancy = { occupancy_pct = 0.2, count = 4 },\n"
         "  radii = { radius = { 5, 9 }, group_count = { 2.6, 4 } },\n"
         "  one = { radius = { 4 }, group_count = 3 },\n"
         "  none = { radius = {}, group_count = {} },\n"
         "  keys = { radius = 7, rate = 2.5, rate_scale = 1, event = 3,\n"
         "    random_chance = 0.25, lifetime_count = 6, lifetime = 8, delay = 9,\n"
         "    exclusive_radius = 11, transient = true, max_count = 1e20,\n"
         "    automata = { 'pedestrian', 'nobody' } },\n"
         "}\n");
    // An entry with no keys shows the defaults. Those that are not 0 matter most: a chance of 1, a
    // group count of 1 to 1, a priority of 25 and a calendar with all bits set.
    auto& empty = Template<cVYRAutomataGeneratorTemplate>("empty");
    EXPECT_FLOAT_EQ(empty.mRadius, 0.0f);
    EXPECT_FLOAT_EQ(empty.mMaxRadius, 0.0f);
    EXPECT_FLOAT_EQ(empty.mAmount, 0.0f);
    EXPECT_EQ(empty.mAmountMode, 0u);
    EXPECT_EQ(empty.mMaxCount, 0u);
    EXPECT_FLOAT_EQ(empty.mRate, 0.0f);
    EXPECT_FLOAT_EQ(empty.mRandomChance, 1.0f);
    EXPECT_EQ(empty.mGroupCount[0], 1u);
    EXPECT_EQ(empty.mGroupCount[1], 1u);
    EXPECT_EQ(empty.mPriority, 25);
    EXPECT_EQ(empty.mCalendar, 0xFFFFFFFFu);
    EXPECT_TRUE(empty.mStates.empty());
    EXPECT_EQ(empty.mName, cPXString("empty"));

    // A priority is held to at most 255, and a negative one also ends up as 255, the top of the
    // range and not the bottom. A NaN gives 0 and not the default 25.
    EXPECT_EQ(Template<cVYRAutomataGeneratorTemplate>("high").mPriority, 255);
    EXPECT_EQ(Template<cVYRAutomataGeneratorTemplate>("negative").mPriority, 255);
    EXPECT_EQ(Template<cVYRAutomataGeneratorTemplate>("nan").mPriority, 0);
    auto& amounts = Template<cVYRAutomataGeneratorTemplate>("amounts");
    // One amount is kept along with the mode that says which key it came from. With all three keys
    // present population_pct wins, with mode 2; occupancy_pct wins over count, with mode 1.
    EXPECT_FLOAT_EQ(amounts.mAmount, 0.5f);
    EXPECT_EQ(amounts.mAmountMode, 2u);
    auto& occupancy = Template<cVYRAutomataGeneratorTemplate>("occupancy");
    EXPECT_FLOAT_EQ(occupancy.mAmount, 0.2f);
    EXPECT_EQ(occupancy.mAmountMode, 1u);

    // A table of two gives both ends, a single entry or plain number gives the same value to both,
    // and an empty table counts as missing. Group counts are rounded to the nearest whole number,
    // so 2.6 becomes 3.
    const struct
    {
        const char* name;
        Float32 radius, maxRadius;
        Uint32 countMin, countMax;
    } ranges[] = {{"radii", 5, 9, 3, 4}, {"one", 4, 4, 3, 3}, {"none", 0, 0, 1, 1}};
    for (const auto& r : ranges)
    {
        auto& t = Template<cVYRAutomataGeneratorTemplate>(r.name);
        EXPECT_FLOAT_EQ(t.mRadius, r.radius) << r.name;
        EXPECT_FLOAT_EQ(t.mMaxRadius, r.maxRadius) << r.name;
        EXPECT_EQ(t.mGroupCount[0], r.countMin) << r.name;
        EXPECT_EQ(t.mGroupCount[1], r.countMax) << r.name;
    }
    auto& keys = Template<cVYRAutomataGeneratorTemplate>("keys");
    EXPECT_FLOAT_EQ(keys.mRadius, 7.0f);
    EXPECT_FLOAT_EQ(keys.mMaxRadius, 7.0f);
    // The field is unsigned, but the value was held to the signed range, so 1e20 ends at
    // 2147483647 and not at 0xFFFFFFFF.
    EXPECT_EQ(keys.mMaxCount, static_cast<Uint32>(std::numeric_limits<Sint32>::max()))
        << "a count beyond the range saturates";
    EXPECT_FLOAT_EQ(keys.mRate, 2.5f);
    EXPECT_EQ(keys.mRateScale, 1u);
    EXPECT_EQ(keys.mEvent, 3u);
    EXPECT_FLOAT_EQ(keys.mRandomChance, 0.25f);
    EXPECT_EQ(keys.mLifetimeCount, 6u);
    EXPECT_FLOAT_EQ(keys.mLifetime, 8.0f);
    EXPECT_FLOAT_EQ(keys.mDelay, 9.0f);
    EXPECT_FLOAT_EQ(keys.mExclusiveRadius, 11.0f);
    EXPECT_EQ(keys.mFlags, 0x0Au);
    // As with trailers, the names are turned into ids and then cleared: pedestrian gives 0x4001
    // and nobody is dropped.
    EXPECT_EQ(keys.mGroupIds, std::vector<Uint32>{0x4001});
    EXPECT_TRUE(keys.mGroupNames.empty());
}

TEST_F(cAutomataConfiguration, AttractorTemplatesAndTheKindThatCameFirst)
{
    Load("attractor = {\n"
         "  curve = { radius = 100, strength = { 10, 20, 30 }, ignore_states = { 4, 5 },\n"
         "    max_count = 2, exclusive_radius = 3, automata = 'vehicle' },\n"
         "  plain = { radius = 100 }, empty = { radius = 100, strength = {} },\n"
         "  flat = { radius = 100, strength = 5 },\n"
         "  shared = { radius = 3 },\n"
         "}\n"
         "generator = { shared = { radius = 9 } }\n");
    auto& curve = Template<cVYRAutomataAttractorTemplate>("curve");
    // The three strengths are spread evenly over the radius: 10 at the middle, 20 at half of 100
    // and 30 at the edge.
    EXPECT_FLOAT_EQ(curve.mStrength.Evaluate(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(curve.mStrength.Evaluate(50.0f), 20.0f);
    EXPECT_FLOAT_EQ(curve.mStrength.Evaluate(100.0f), 30.0f);
    EXPECT_EQ(std::vector<Uint32>(curve.mIgnoredStates.begin(), curve.mIgnoredStates.end()),
              (std::vector<Uint32>{4, 5}));
    EXPECT_EQ(curve.mMaxCount, 2u);
    EXPECT_FLOAT_EQ(curve.mExclusiveRadius, 3.0f);
    EXPECT_TRUE(curve.mGroupIds.empty()) << "a list key that is no table";
    // Without strengths, or with an empty list, the strength falls off with distance: 100 at the
    // middle and 50 at a distance of 50, for a radius of 100. A single number, as in flat, holds
    // at any distance instead.
    for (const char* name : {"plain", "empty"})
    {
        auto& fading = Template<cVYRAutomataAttractorTemplate>(name);
        EXPECT_FLOAT_EQ(fading.mStrength.Evaluate(0.0f), 100.0f) << name;
        EXPECT_FLOAT_EQ(fading.mStrength.Evaluate(50.0f), 50.0f) << name;
    }
    auto& flat = Template<cVYRAutomataAttractorTemplate>("flat");
    EXPECT_FLOAT_EQ(flat.mStrength.Evaluate(70.0f), 5.0f);
    // A name belongs to one template across both kinds. The attractor is kept although the
    // generator table has an entry of the same name, so the map holds five templates and not six.
    auto& shared = Template<cVYRAutomataAttractorTemplate>("shared");
    EXPECT_FLOAT_EQ(shared.mRadius, 3.0f) << "the generator entry of the name is skipped";
    EXPECT_EQ(scripts->GetControllerTemplateMap().size(), 5u);
}

TEST_F(cAutomataConfiguration, BehavioursByRadiusThenPriority)
{
    Load("generator = { g = { behavior = {\n"
         "  { state = 1, radius = 5, priority = 1 },\n"
         "  { state = 2, radius = 10, priority = 9 },\n"
         "  'no table',\n"
         "  { state = 3, radius = 5, priority = 7 },\n"
         "  { state = 4, priority = 100 },\n"
         "  { state = 5, radius = 5, priority = -1 },\n"
         "  { state = 6, radius = 0/0 },\n"
         "} },\n"
         "walker = { behavior = {\n"
         "  { anims = 'stroll', sfx = { 10, '0x20' }, percentage = 0.5, timeout = 2, final = "
         "true,\n"
         "    ignore_terrain = true, kph_multiply = 2, kph = { 3.6, 8 }, path_offset = 1.5 },\n"
         "  { random_walk = { delay = { 1, 2 }, turn = 0.7, strength = 3, idle_delay = { 4 },\n"
         "    idle_time = { 6, 7 }, kph = 12 } },\n"
         "  { random_walk = { turn = { 0.3, 0.4 }, deceleration = 0.9, acceleration = 0.8 } },\n"
         "} } }\n");
    std::vector<Uint32> order;
    for (const cVYRAutomataStateTemplate& b : Template<cVYRAutomataGeneratorTemplate>("g").mStates)
        order.push_back(b.mStateId);
    // The smaller radius comes first and, within one radius, the higher priority. State 6 has
    // radius 0. At radius 5 the priority -1 counts as 255, which puts state 5 before 3 with 7 and
    // 1 with 1. State 2 follows with radius 10. State 4 has no radius and comes last despite its
    // priority of 100.
    EXPECT_EQ(order, (std::vector<Uint32>{6, 5, 3, 1, 2, 4}))
        << "a NaN radius is 0; a negative priority ranks first; no radius comes last";

    const auto& walker = Template<cVYRAutomataGeneratorTemplate>("walker").mStates;
    // The three behaviours tie on radius and priority, and the checks below rely on them keeping
    // the order of the script.
    ASSERT_EQ(walker.size(), 3u);
    const cVYRAutomataStateTemplate& plain = walker[0];
    EXPECT_EQ(plain.mAnimations, std::vector<std::string>{"stroll"});
    // Sounds go through text as csi_image does, so the number 10 is 0x10.
    EXPECT_EQ(plain.mSounds, (std::vector<Uint32>{0x10, 0x20}));
    EXPECT_FLOAT_EQ(plain.mProbability, 0.5f);
    EXPECT_FLOAT_EQ(plain.mDuration, 2.0f);
    EXPECT_TRUE(plain.mLocked && plain.mKeepHeight && !plain.mIgnorePaths);
    EXPECT_FLOAT_EQ(plain.mSpeedMultiplier[1], 2.0f);
    // The speeds are whole numbers here, so 3.6 is rounded to 4.
    EXPECT_EQ(plain.mSpeedRange[0], 4);
    EXPECT_EQ(plain.mSpeedRange[1], 8);
    EXPECT_FLOAT_EQ(plain.mPathOffset, 1.5f);
    EXPECT_FLOAT_EQ(plain.mSpeedChangeTime, 0.0f);
    // The deceleration of random_walk sets the stop time and its acceleration the speed change
    // time. Three states have to be told apart: no random_walk table keeps 0.5, one without
    // deceleration gives 0, and one with it gives its value, 0.9 in the third behaviour.
    EXPECT_FLOAT_EQ(plain.mStopTime, 0.5f) << "no random walk keeps the deceleration";
    EXPECT_EQ(plain.mPriority, 0);
    // A missing radius is stored as the largest float, which is what sorts such a behaviour to the
    // end.
    EXPECT_FLOAT_EQ(plain.mRadius, std::numeric_limits<Float32>::max());

    const cVYRAutomataStateTemplate& walking = walker[1];
    // Inside random_walk, delay fills the turn interval, idle_delay the walk time and idle_time
    // the rest time. A single entry such as { 4 } reaches the second member as well.
    EXPECT_FLOAT_EQ(walking.mTurnInterval[1], 2.0f);
    EXPECT_FLOAT_EQ(walking.mTurnAmount, 0.7f);
    EXPECT_FLOAT_EQ(walking.mMinimumTurn, 0.0f) << "a single turn sets the first member only";
    EXPECT_FLOAT_EQ(walking.mUnused[1], 3.0f);
    EXPECT_FLOAT_EQ(walking.mWalkTime[1], 4.0f);
    EXPECT_FLOAT_EQ(walking.mRestTime[0], 6.0f);
    EXPECT_FLOAT_EQ(walking.mStopTime, 0.0f);
    // A single kph of 12 reaches the second member here, while in a group a single kph leaves it
    // at 0.
    EXPECT_EQ(walking.mSpeedRange[1], 12);
    const cVYRAutomataStateTemplate& turning = walker[2];
    EXPECT_FLOAT_EQ(turning.mTurnAmount, 0.3f);
    EXPECT_FLOAT_EQ(turning.mMinimumTurn, 0.4f);
    EXPECT_FLOAT_EQ(turning.mStopTime, 0.9f);
    EXPECT_FLOAT_EQ(turning.mSpeedChangeTime, 0.8f);
}

TEST_F(cAutomataConfiguration, TheAutomataTableAndItsFunctions)
{
    // An empty script is enough, as the table does not depend on what the configuration defines.
    cVYRAutomataScriptSystem& system = Load("");
    auto* self = static_cast<cIKWSerializableObject*>(&system);
    const KWLuaExtensionNode table = extensions->FindObject(self);
    ASSERT_NE(table, nullptr);
    cPXString name;
    extensions->GetName(table, name);
    EXPECT_EQ(name, cPXString("automata"));
    const std::vector<std::string> functions = {
        "create_automaton",         "create_controller", "attach_controller",
        "attach_controller_group",  "detach_controller", "detach_controller_group",
        "get_source_building_count"};
    // The lists are compared in order, so the order in which the functions are added counts as
    // well.
    EXPECT_EQ(ChildNames(*extensions, table), functions);

    // Calls a function of the table as a script would, but straight through the registry: it packs
    // the arguments, looks the node up by name and runs it as a leaf command.
    const auto run = [&](const char* function, std::vector<cKWVariant> arguments)
    {
        // The registry holds the sets while the command runs.
        cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
        cKWRefPtr<cKWCommandParameters> output(new cKWCommandParameters());
        for (const cKWVariant& argument : arguments)
            input->AppendValue(argument);
        struct sFind
        {
            cKWLuaExtensionRegistry* registry;
            const char* name;
            KWLuaExtensionNode found = nullptr;
        } find{extensions.get(), function};
        extensions->Walk(
            table,
            [](KWLuaExtensionNode node, void* context)
            {
                auto* f = static_cast<sFind*>(context);
                cPXString text;
                if (f->registry->GetName(node, text) && text == cPXString(f->name))
                    f->found = node;
                return true;
            },
            &find);
        EXPECT_TRUE(extensions->RunLeafCommand(find.found, input.get(), output.get())) << function;
        // Returns a copy, because the counted set goes away with the local reference.
        return cKWCommandParameters(*output);
    };
    // The text 4002 is a group id in hexadecimal, while the same id given as a number, further
    // down, is 16386.
    EXPECT_EQ(run("create_automaton",
                  {cKWVariant("4002"), cKWVariant(10.0), cKWVariant(0.0), cKWVariant(20.0)})
                  .GetValue(0)
                  .GetUnknown(),
              nullptr)
        << "no manager has the group";
    EXPECT_EQ(
        run("attach_controller", {cKWVariant("crowd"), cKWVariant(5.0)}).GetValue(0).GetUnknown(),
        nullptr)
        << "a number is no occupant";
    // Starts at 7 so that the 0 expected below must have been written by the call and cannot be
    // left over.
    Uint32 count = 7;
    EXPECT_TRUE(
        run("get_source_building_count", {cKWVariant(16386.0)}).GetValue(0).GetUint32(count));
    EXPECT_EQ(count, 0u);
    run("detach_controller", {cKWVariant("crowd")});
    // A boolean fits neither a group nor a controller name. The command still has to run and
    // answer with a null object, not fail.
    for (const char* function : {"create_automaton", "create_controller", "attach_controller"})
    {
        const cKWCommandParameters output = run(function, {cKWVariant(true), cKWVariant(1.0)});
        EXPECT_EQ(output.GetValue(0).GetUnknown(), nullptr) << function;
    }

    // Shutdown has to take the table out of the registry, or scripts could still reach a system
    // that is gone.
    EXPECT_TRUE(system.Shutdown());
    EXPECT_EQ(extensions->FindObject(self), nullptr);
}

TEST(AutomataScriptSystemObject, TheRecordIsItsVersionAlone)
{
    cConfigSystemRef system = NewConfigSystem();
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(false));
    ASSERT_TRUE(system->Write(*out));
    // Version 1 as two bytes, the high byte first, with nothing after it. Versions 2 and 0 are
    // refused when read, and so is a record that ends after one byte.
    EXPECT_EQ(out->bytes, (std::vector<Uint8>{0x00, 0x01}));
    const struct
    {
        std::vector<Uint8> bytes;
        bool read;
    } cases[] = {
        {{0x00, 0x01}, true}, {{0x00, 0x02}, false}, {{0x00, 0x00}, false}, {{0x01}, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(c.bytes, false));
        EXPECT_EQ(system->Read(*in), c.read) << c.bytes.size() << " " << int(c.bytes.back());
    }
}

TEST(AutomataScriptSystemObject, TheLastReleaseShutsDownFirst)
{
    // Held by a plain pointer and counted by hand, so that the moment of the last Release is
    // known. Init works here without a framework set up by a fixture.
    auto* system = static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create());
    system->AddRef();
    ASSERT_TRUE(system->Init());
    cKWRefPtr<cVYROccupantGroup> vehicle = system->FindAutomataGroup("vehicle");
    ASSERT_TRUE(vehicle);
    // AddRef returns the new count, so taking one off gives the count before the probe, and the
    // Release that follows undoes it.
    const Uint32 held = vehicle->AddRef() - 1;
    vehicle->Release();
    EXPECT_EQ(system->Release(), 0u);
    // The single holder left is vehicle itself, so the system gave up its own references to the
    // group when it was released.
    EXPECT_EQ(vehicle->AddRef() - 1, 1u) << "was held " << held << " times";
    vehicle->Release();
}

TEST(AutomataConfigurationReaders, ReadersRestoreTheStackAndTheLinksLeaveNoHandle)
{
    cLuaUniverse lua;
    cConfigSystemRef system = NewConfigSystem();
    // Set by hand, as the readers work on the configuration state, which Init would otherwise make
    // and let go within one call.
    system->SetConfigurationState(&*lua);
    ASSERT_EQ(lua.Run("base = { group_id = 3 }\n"
                      "entry = { group_id = 5, models = { { '1', '2', '3' } }, anims = { a = 1 },\n"
                      "  _parent = base, key_effects = { { cmd = 1, fx = 'x' } },\n"
                      "  behavior = { { radius = 1, random_walk = { turn = { 1, 2 } } } } }"),
              0);
    lua->GetGlobal("base");
    cVYROccupantGroup* base = system->ReadGroupDefinition(cPXString("base"), -1);
    lua->GetGlobal("entry");
    // Besides being the height to return to, this is the absolute index of entry on the stack, and
    // GetTable uses it as such below.
    const int top = lua->GetTop();
    cVYROccupantGroup* group = system->ReadGroupDefinition(cPXString("entry"), -1);
    ASSERT_TRUE(base && group);
    EXPECT_EQ(lua->GetTop(), top);
    // Reading a definition leaves a handle in its Lua table. Linking later uses it to get from a
    // _parent table to the group made from it, so both groups have to be read before the links are
    // made.
    EXPECT_EQ(lua.Eval("entry.__group_handle ~= nil"), "true");
    lua->PushString("key_effects");
    // Replaces the pushed key with the value found, so the stack is one higher than top and -1 is
    // the list of effects.
    lua->GetTable(top);
    EXPECT_TRUE(system->ReadKeyEffects(-1, *group));
    EXPECT_EQ(lua->GetTop(), top + 1);
    lua->Pop(1);
    cVYRAutomataGeneratorTemplate generator(cPXString("g"));
    // After the Pop, -1 is entry again. The reader is given the table that contains behavior, not
    // the list itself as ReadKeyEffects is.
    EXPECT_TRUE(system->ReadBehaviors(-1, generator));
    EXPECT_EQ(generator.mStates.size(), 1u);
    EXPECT_EQ(lua->GetTop(), top);
    lua->PushNumber(4);
    // A value that is no table gives no group, and the number is still on the stack for the Pop to
    // remove.
    EXPECT_EQ(system->ReadGroupDefinition(cPXString("number"), -1), nullptr);
    lua->Pop(1);

    // Linking sets the parents, then removes the handles from the tables and gives up the script
    // references, so that nothing in the groups depends on the Lua state afterwards.
    EXPECT_TRUE(system->_LinkOccupantGroups());
    EXPECT_EQ(group->mParent, base);
    EXPECT_EQ(lua.Eval("entry.__group_handle == nil and base.__group_handle == nil"), "true");
    EXPECT_EQ(group->mDefinitionRef, cVYROccupantGroup::kNoScriptRef);
    EXPECT_EQ(group->mParentRef, cVYROccupantGroup::kNoScriptRef);
    EXPECT_EQ(lua->GetTop(), top);
    // The state belongs to the local lua, so the system lets go of it before the two are
    // destroyed.
    system->SetConfigurationState(nullptr);
}

TEST_F(cAutomataConfiguration, GameScriptsCallTheTableAndKeepTheirStack)
{
    Load("");
    // Made after Load, when the table is already published, and separate from the state the
    // configuration ran on. As a local it is gone before TearDown shuts the registry down.
    cLuaUniverse lua;
    const int top = lua->GetTop();
    // Missing, surplus and wrongly typed arguments must all give a plain answer and no Lua error.
    // The last case counts results: detach_controller returns none at all, which is not the same
    // as returning nil, as that would count as 1.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"type(vyrgame.automata)", "table"},
        {"vyrgame.automata.create_automaton('4002', 10, 0, 20)", "nil"},
        {"vyrgame.automata.create_automaton(16386, 0, 0, 0, 1, 'a', 'b', 'c', 'd')", "nil"},
        {"vyrgame.automata.create_automaton()", "nil"},
        {"vyrgame.automata.create_controller('crowd', 1, 2, 3)", "nil"},
        {"vyrgame.automata.attach_controller('crowd', 5)", "nil"},
        {"vyrgame.automata.get_source_building_count(16386)", "0"},
        {"vyrgame.automata.get_source_building_count()", "0"},
        {"select('#', vyrgame.automata.detach_controller('crowd', 5))", "0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(lua.Eval(c.call), c.result) << c.call;
        // Checked after each call, since one value left behind would not fail the call itself but
        // would add up over many.
        EXPECT_EQ(lua->GetTop(), top) << c.call;
    }
}
