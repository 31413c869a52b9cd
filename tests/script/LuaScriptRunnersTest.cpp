/*
 * Runs Lua scripts stored as resources: by key, by name, as a whole group in package order, and
 * through a function called from Lua. Scripts are put into a segment in memory, the resource
 * manager finds them through the framework, and each one that runs adds its name to the Lua global
 * "ran", which then shows what ran and in which order. The last test imports script files from
 * disk over existing resources.
 */
#include "LuaTestSupport.h"

#include "framework/cKWFrameWork.h"
#include "resdb/cIKWRawDataResource.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWRawDataResourceFactory.h"
#include "script/VYRLuaUtilities.h"

#include "tests/resdb/ResDBTestSupport.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The group the tests use; kGroup + 1 serves as a different one.
constexpr Uint32 kGroup = 0x4a5e8ef6;

// The instance is derived from the name, so a script can be found again by name and group alone.
cKWPersistResourceKey _ScriptKey(const char* name, Uint32 group = kGroup)
{
    return {kVYRLuaScriptResourceType, group, VYRLuaScriptInstance(name)};
}

// A framework whose resource manager serves scripts from a segment in memory; each script
// appends its name to the global "ran".
class LuaScriptRunners : public cTestFolder
{
protected:
    // The framework is made current before the manager joins it, and the factory and segment
    // follow so that scripts can be loaded. "ran" must start as a string, as appending to nil
    // would be a Lua error.
    void SetUp() override
    {
        cTestFolder::SetUp();
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(manager));
        ASSERT_TRUE(manager->RegisterFactory(kKWRawDataResourceFactoryCID, kKWRawDataResourceType,
                                             factory));
        ASSERT_TRUE(manager->AddSegment(segment));
        lua.Run("ran = ''");
    }
    // Undoes SetUp() from the inside out. The global framework pointer is cleared here because
    // mFrameWork is destroyed with the fixture.
    void TearDown() override
    {
        manager->Shutdown();
        mFrameWork.RemoveSystemService(manager);
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }

    void Put(const char* name, const std::string& text, Uint32 group = kGroup)
    {
        segment->Put(_ScriptKey(name, group), cBytes(text.begin(), text.end()));
    }
    // Gives a script such as ran = ran .. 'advice ', with a trailing space that separates the
    // names.
    static std::string Appends(const char* name)
    {
        return "ran = ran .. '" + std::string(name) + " '";
    }

    cLuaUniverse lua;
    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cKWRawDataResourceFactory> factory{new cKWRawDataResourceFactory};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};

private:
    // Declared last and so destroyed first, by which time TearDown() has already taken the manager
    // out of it.
    cKWFrameWork mFrameWork;
};

} // namespace

TEST_F(LuaScriptRunners, RunsAScriptByKeyAndByName)
{
    Put("advice", Appends("advice"));
    Put("empty", "");
    Put("broken", "ran = (");
    EXPECT_EQ(0, VYRLuaRunScriptResource(&*lua, _ScriptKey("advice"), "advice"));
    EXPECT_EQ(0, VYRLuaRunNamedScript(&*lua, kGroup, "scripts/advice.lua"))
        << "the name's folder and extension are dropped";
    EXPECT_EQ("advice advice ", lua.Eval("ran"));
    // An empty script is a success with nothing to run, unlike a missing one, which returns 2.
    EXPECT_EQ(0, VYRLuaRunNamedScript(&*lua, kGroup, "empty"));
    EXPECT_EQ(2, VYRLuaRunNamedScript(&*lua, kGroup, "missing"));
    EXPECT_EQ(2, VYRLuaRunNamedScript(&*lua, kGroup + 1, "advice")) << "another group";
    // Emptied first so that an error found below must come from the broken script.
    ReportedErrors().clear();
    EXPECT_NE(0, VYRLuaRunNamedScript(&*lua, kGroup, "broken"));
    EXPECT_FALSE(ReportedErrors().empty());
}

TEST_F(LuaScriptRunners, GroupScriptsRunInPackageOrder)
{
    // The package number is read as hexadecimal: 0A is 10 and runs after 3, though as text it
    // would come before 1. The scripts are put in another order to show that storage order does
    // not matter.
    Put("c", "--#-package:3 #\n" + Appends("c"));
    Put("a", "--#-package:1 #\n" + Appends("a"));
    Put("b", "--#-package:0A #\n" + Appends("b"));
    Put("none", Appends("none") + " -- no header, not run");
    Put("failing", "--#-package:2 #\nerror('stop')");
    Put("elsewhere", "--#-package:4 #\n" + Appends("elsewhere"), kGroup + 1);
    ReportedErrors().clear();
    // Returns how many scripts failed. The failing one is package 2, and packages 3 and 0A still
    // run after it.
    EXPECT_EQ(1, VYRLuaRunGroupScripts(&*lua, kGroup, 0)) << "one script failed";
    EXPECT_EQ("a c b ", lua.Eval("ran"));
    EXPECT_EQ(std::to_string(kGroup),
              lua.Eval("string.format('%d', " + std::string(kVYRLuaCurrentGroupGlobal) + ")"));

    lua.Run("ran = ''");
    // Package 3 is moved to the front and the rest keep their order, which gives c, a, b. With 0
    // above, no script has that package and the plain order holds.
    EXPECT_EQ(1, VYRLuaRunGroupScripts(&*lua, kGroup, 3));
    EXPECT_EQ("c a b ", lua.Eval("ran")) << "the first package runs first, once";
}

TEST_F(LuaScriptRunners, DofileFromResourceRunsTheCurrentGroupsScript)
{
    // One name in two groups, so the global holding the current group decides which of the two
    // runs.
    Put("helper", Appends("helper"));
    Put("helper", Appends("other"), kGroup + 1);
    lua->RegisterFunction("_dofile_from_resource", VYRLuaDoFileFromResource);
    lua.Run(std::string(kVYRLuaCurrentGroupGlobal) + " = " + std::to_string(kGroup));
    EXPECT_EQ("0", lua.Eval("_dofile_from_resource('helper.lua')"));
    EXPECT_EQ("nil", lua.Eval("_dofile_from_resource('missing')"));
    EXPECT_EQ("nil", lua.Eval("_dofile_from_resource(7)")) << "a number is no name";
    lua.Run(std::string(kVYRLuaCurrentGroupGlobal) + " = " + std::to_string(kGroup + 1));
    EXPECT_EQ("0", lua.Eval("_dofile_from_resource('helper')"));
    EXPECT_EQ("helper other ", lua.Eval("ran"));
}

TEST_F(LuaScriptRunners, ImportReplacesTheBytesOfKnownScripts)
{
    // Only this script gets a resource before the import, which replaces bytes and creates
    // nothing.
    Put("advice", Appends("old"));
    WriteFile("scripts/advice.lua", Appends("new"));
    WriteFile("scripts/unknown.lua", Appends("unknown"));
    WriteFile("scripts/notes.txt", Appends("notes"));
    EXPECT_EQ(1, VYRLuaImportScriptFiles(kGroup, PathOf("scripts/").c_str()))
        << "a file without a resource is not imported";
    EXPECT_EQ(0, VYRLuaRunNamedScript(&*lua, kGroup, "advice"));
    // The skipped file did not become a resource, so running it still reports a missing script.
    EXPECT_EQ(2, VYRLuaRunNamedScript(&*lua, kGroup, "unknown"));
    EXPECT_EQ("new ", lua.Eval("ran"));
}
