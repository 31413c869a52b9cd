/*
 * Loads real shared objects from a scratch folder through cKWCOM and checks which of them end up
 * serving classes. The fixture rebuilds that folder for each test, with one working plug-in beside
 * several bad ones. The tests then load it whole, file by file, and from an application hook
 * during framework start-up. Objects are fetched by class id, and a plug-in object is let go
 * before the COM object or framework that supplied it.
 */
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "tests/framework/FrameWorkTestSupport.h"
#include "tests/framework/plugins/TestPlugIn.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// A plug-in folder holding the good plug-in and everything that must be skipped.
class PlugInFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs apart; remove_all clears what an interrupted
        // run under the same name left behind.
        mFolder = fs::path(testing::TempDir()) /
                  ("kwplugins_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        const fs::path built(VH_TEST_PLUGIN_DIR);
        fs::copy_file(built / "GoodPlugIn.so", mFolder / "good.so");
        fs::copy_file(built / "FailingPlugIn.so", mFolder / "failing.so");
        fs::copy_file(built / "NoExportPlugIn.so", mFolder / "noexport.so");
        // Named like a plug-in but not a shared object, so it passes the name filter and fails at
        // loading. The temporary stream closes at the end of the statement, so the text is written
        // out before a test reads it.
        std::ofstream(mFolder / "text.so") << "this is not a shared object\n";
        std::ofstream(mFolder / "readme.txt") << "ignored: not named like a plug-in\n";
    }
    void TearDown() override { fs::remove_all(mFolder); }

    cPXString Path(const char* name) const { return cPXString((mFolder / name).string()); }

    fs::path mFolder;
};

// out starts null, so a refused class leaves object null even if it held something before. On
// success Attach takes over the reference that GetClassObject handed out.
bool _Create(cIKWCOM& com, Uint32 classId, Uint32 iid, cKWRefPtr<cIKWUnknown>& object)
{
    void* out = nullptr;
    const bool created = com.GetClassObject(classId, iid, &out);
    object.Attach(static_cast<cIKWUnknown*>(out));
    return created;
}

} // namespace

TEST_F(PlugInFolder, LoadsTheGoodPlugInAndLogsAndSkipsTheRest)
{
    cKWRefPtr<cKWCOM> com(new cKWCOM());
    testing::internal::CaptureStderr();
    // Of the four .so files just good.so counts; the other three each log a line of their own and
    // do not stop the scan.
    EXPECT_EQ(com->AddLibraryFolder(cPXString(mFolder.string())), 1u);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("Error: cKWCOM::AddLibrary : Failed to load \"" + Path("text.so").str()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error: cKWCOM::AddLibrary : \"" + Path("noexport.so").str() +
                       "\" does not export KWDllGetKWCOMDirector"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error: cKWCOM::AddLibrary : The director of \"" + Path("failing.so").str() +
                       "\" (7e570200) failed to start"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("good.so"), std::string::npos) << log;

    cKWRefPtr<cIKWUnknown> object;
    EXPECT_TRUE(_Create(*com, kGoodPlugInObjectCID, kGoodPlugInObjectIID, object));
    // object still holds the good plug-in's object here, and the failed call has to replace it
    // with null.
    EXPECT_FALSE(_Create(*com, kFailingPlugInObjectCID, kKWUnknownIID, object));
    EXPECT_FALSE(object);
}

TEST_F(PlugInFolder, LoadsALibraryOncePerPath)
{
    cKWRefPtr<cKWCOM> com(new cKWCOM());
    const cPXString good = Path("good.so");
    EXPECT_TRUE(com->AddLibrary(good));
    EXPECT_TRUE(com->AddLibrary(good));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(com->AddLibrary(Path("failing.so")));
    // A second try at a failing library must fail too, and not be mistaken for one that is already
    // loaded.
    EXPECT_FALSE(com->AddLibrary(Path("failing.so")));
    EXPECT_FALSE(com->AddLibrary(Path("absent.so")));
    testing::internal::GetCapturedStderr();

    // The same file under a second name is the same library and the same director.
    fs::create_symlink(mFolder / "good.so", mFolder / "again.so");
    EXPECT_TRUE(com->AddLibrary(Path("again.so")));

    cKWRefPtr<cIKWUnknown> object;
    EXPECT_TRUE(_Create(*com, kGoodPlugInObjectCID, kGoodPlugInObjectIID, object));
}

TEST_F(PlugInFolder, PlugInStaysLoadedWhileItsObjectsLive)
{
    cKWRefPtr<cKWCOM> com(new cKWCOM());
    ASSERT_TRUE(com->AddLibrary(Path("good.so")));
    cKWRefPtr<cIKWUnknown> object;
    ASSERT_TRUE(_Create(*com, kGoodPlugInObjectCID, kGoodPlugInObjectIID, object));

    // The director counts the live object, so the library must not be unloaded under it.
    com->ReleaseLibraries();
    // No new object can be made from here on, yet the old one still has its release code to run,
    // so it is reset while com is alive.
    EXPECT_FALSE(_Create(*com, kGoodPlugInObjectCID, kGoodPlugInObjectIID, object));
    object.Reset();
    com.Reset();
}

TEST_F(PlugInFolder, StartUpGoesOnPastBadPlugIns)
{
    cEventLog log;
    cRecordingHook application("app", &log);
    const cPXString folder(mFolder.string());
    // Runs during Init, at a point where KWGetCOM() is already usable. folder is captured by
    // reference and outlives those calls.
    application.onNotification = [&folder](const std::string& what)
    {
        if (what == "PreFrameWorkInit")
            KWGetCOM()->AddLibraryFolder(folder);
    };
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    KWSetApplication(&application);
    frameWork.AddSystemService(new cRecordingService(0x7e573001, 0, "service", &log));

    testing::internal::CaptureStderr();
    ASSERT_TRUE(frameWork.Init(nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, (cEventLog{"app:PreFrameWorkInit", "init:service", "app:PreAppInit",
                              "app:PostFrameWorkInit"}));
    cKWRefPtr<cIKWUnknown> object;
    EXPECT_TRUE(_Create(*KWGetCOM(), kGoodPlugInObjectCID, kGoodPlugInObjectIID, object));
    // Let go before Shutdown, which takes the COM object away; the pointer would otherwise outlast
    // it.
    object.Reset();
    frameWork.Shutdown();
    EXPECT_EQ(KWGetCOM(), nullptr);
    EXPECT_EQ(KWFrameWork(), nullptr);
}
