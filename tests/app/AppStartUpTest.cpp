/*
 * Starts and stops the whole application through cAppFixture, often several times in one test, and
 * checks what a run leaves: folders, services, registered segments, preferences, log text and
 * environment variables. Input files are written before Start(), because the start-up is what
 * reads them, and switches go in as its arguments. Stop() destroys the application and the
 * framework, so whatever a test needs from them is copied out first. Tests that loop over a table
 * of cases call Stop() before the next Start(), while the test folder and its files stay from case
 * to case.
 */
#include "app/cVYRApp.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/VYRShellHelpers.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"

#include "AppFixture.h"
#include "framework/cIKWCOM.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRMaterialService.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/text/cVYRTextTextureCache.h"
#include "ui/ime/cIKWIMEProxy.h"
#include "ui/ime/cIKWIMEServer.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "city/cVYRCOMDirector.h"
#include "editors/properties/cIVYRExemplarRegistry.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWExemplar.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "render/settings/cVYRRenderSettings.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWPersistResourceFactory.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cVYRPropPlacementProperties.h"
#include "script/cIKWLuaScriptServer.h"
#include "tests/framework/MessageTestSupport.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "util/PXSystemInfo.h"
#include "util/cPXCommandLine.h"
#include "web/url/cPXURL.h"
#include "web/www/cKWCookieJar.h"
#include "web/www/cKWWWWRequest.h"
#include "web/www/cKWWWWSystem.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace
{

// The two keys differ in the last number alone. Tests put the same key into several files to see
// which file wins, and the numbers also serve as file and folder numbers in the resource
// configuration tests.
const cKWPersistResourceKey kSharedKey{0x1000, 0x2000, 0x3000};
const cKWPersistResourceKey kOwnKey{0x1000, 0x2000, 0x3001};

class AppStartUpTest : public cAppFixture
{
};

// Writes down, in order, the framework's notifications and the application's life-cycle
// messages, and whether the game's service cache held the application at each message.
class cLifeCycleRecorder : public cIKWFrameWorkHook, public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The recorder lives on the test's stack, so the reference count is a constant and Release()
    // must not delete anything.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }

    bool PreAppInit() override
    {
        events.push_back("hook PreAppInit");
        // Registering here is early enough to hear the application's PreAppInit message, which
        // comes after this hook. The cast names the message target base, since the class has two
        // interface bases.
        return KWAddNotifications(kMessages, static_cast<cIKWMessageTarget*>(this));
    }
    bool PostFrameWorkInit() override
    {
        events.push_back("hook PostFrameWorkInit");
        return true;
    }
    bool PreFrameWorkShutdown() override
    {
        events.push_back("hook PreFrameWorkShutdown");
        return true;
    }
    bool DoMessage(cIKWMessage* message) override
    {
        // A type other than the first two is written down as PreAppShutdown. That holds because
        // the recorder asks for just the three types in kMessages; a fourth added there needs a
        // name here too.
        const char* name = message->GetType() == kVYRMessagePreAppInit    ? "PreAppInit"
                           : message->GetType() == kVYRMessagePostAppInit ? "PostAppInit"
                                                                          : "PreAppShutdown";
        events.push_back(std::string("message ") + name + (VYRGetCachedApp() ? " cached" : ""));
        return true;
    }

    static constexpr Uint32 kMessages[] = {kVYRMessagePreAppInit, kVYRMessagePostAppInit,
                                           kVYRMessagePreAppShutdown};
    // Belongs to the recorder and not to the framework, so the list can still be read after
    // Stop().
    std::vector<std::string> events;
};

} // namespace

TEST_F(AppStartUpTest, LifeCycleMessagesComeAroundTheApplicationsOwnInitAndShutdown)
{
    WritePackedFile("inst/one.dat", {{kSharedKey, "one"}});
    WritePackedFile("inst/two.dat", {{kSharedKey, "two"}});
    WritePackedFile("inst/three.dat", {{kSharedKey, "three"}});
    cLifeCycleRecorder recorder;
    hook = &recorder;
    ASSERT_TRUE(Start());
    cPXString folder;
    VYRGetAppDataFolder(folder);
    EXPECT_EQ(folder.ToChar(), PathOf("inst/"));
    EXPECT_EQ(VYRGetCachedPreferences(), app->GetPreferences());
    EXPECT_NE(VYRGetCachedMessageServer(), nullptr);
    Stop();
    // The messages lie inside the hook calls at the start and after the hook at the end. "cached"
    // on each message shows that the service cache is filled before the first message and cleared
    // only after the last one.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "hook PreAppInit", "message PreAppInit cached",
                                   "message PostAppInit cached", "hook PostFrameWorkInit",
                                   "hook PreFrameWorkShutdown", "message PreAppShutdown cached"}));
    EXPECT_EQ(VYRGetCachedApp(), nullptr) << "the shutdown clears the cache";
}

TEST_F(AppStartUpTest, TheStartUpMakesTheRenderSettingsThatTheCacheHandsOut)
{
    // Rules that set nothing, so the properties keep their defaults.
    WriteFile("inst/Graphics Rules.sgr", "# none\n");
    ASSERT_TRUE(Start());
    cVYRRenderSettings* settings = app->GetRenderSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(VYRGetCachedRenderSettings(), settings);
    EXPECT_TRUE(settings->GetBool(cIVYRRenderSettings::kRenderShadows));
    // Destroys the application, so the settings pointer must not be used after this; the test goes
    // on with the cache alone.
    Stop();
    EXPECT_EQ(VYRGetCachedRenderSettings(), nullptr);
}

TEST_F(AppStartUpTest, TheGraphicsRulesAndThePlayersChoicesSetTheRenderProperties)
{
    // The start rule sets RenderDecals directly and the others through options. It picks option 0
    // of group 2, which sets RenderShadows to false, and option 2 of group 15, which sets
    // BuildingLoaderSpeed to 0. The stored choice and the property it leads to are therefore
    // different numbers: 2 and 0 for the loading speed.
    WriteFile("inst/Graphics Rules.sgr",
              "optionGroup 2\n option 0\n  property RenderShadows false\n"
              " option 1\n  property RenderShadows true\nend\n"
              "optionGroup 15\n option 2\n  property BuildingLoaderSpeed 0\nend\n"
              "rule start\n property RenderDecals false\n option 2 0\n option 15 2\n"
              " option 11 2\n option 12 1\nend\n");
    ASSERT_TRUE(Start({"-CustomCursors:Color16", "-AutoZoomChange:off"}));
    auto* target = new cTestTarget;
    // The test holds a reference of its own, so the target stays alive until its types have been
    // read and its notification is removed.
    target->AddRef();
    KWAddNotifications(std::span<const Uint32>(&kVYRMessageRenderSettingsChanged, 1), target);
    // The change made during the start-up is still waiting in the queue, so a target added after
    // Start() hears it once the queue is drained, and exactly once.
    app->DrainMessageQueue(1, 4, 1000);
    EXPECT_EQ(target->types, std::vector<Uint32>{kVYRMessageRenderSettingsChanged});
    KWRemoveNotifications(std::span<const Uint32>(&kVYRMessageRenderSettingsChanged, 1), target);
    target->Release();

    const cVYRRenderSettings* settings = app->GetRenderSettings();
    EXPECT_FALSE(settings->GetBool(cIVYRRenderSettings::kRenderDecals));
    // New preferences take the recommended choices, which are then applied.
    const cVYRGraphicOptions options = app->GetPreferences()->GetGraphicOptions();
    EXPECT_EQ(options.GetOption(eVYRGraphicOption::kShadows), 0);
    EXPECT_EQ(options.GetOption(eVYRGraphicOption::kBuildingLoadSpeed), 2);
    EXPECT_EQ(options.GetOption(eVYRGraphicOption::kVisualEffects), 0);
    // The screen size and depth are those the game opened in.
    EXPECT_EQ(options.GetScreenWidth(), 1024u);
    EXPECT_EQ(options.GetScreenHeight(), 768u);
    EXPECT_EQ(options.GetColourDepth(), 32u);
    EXPECT_FALSE(settings->GetBool(cIVYRRenderSettings::kRenderShadows));
    EXPECT_EQ(settings->GetInt(cIVYRRenderSettings::kBuildingLoaderSpeed), 0);
    EXPECT_EQ(settings->GetInt(cIVYRRenderSettings::kCursorType), 2);
    EXPECT_FALSE(settings->GetBool(cIVYRRenderSettings::kDoAutoZoomAndRotationChanges));

    // The configuration log is named after the computer, so the test asks the platform for the
    // name instead of expecting a fixed one.
    cPXString computer;
    PXGetComputerName(computer);
    EXPECT_NE(ReadFile("inst/Apps/" + computer.str() + "-config-log.txt").find("applying start"),
              std::string::npos);
}

TEST_F(AppStartUpTest, DocumentsFolderFallsBackToTheDataFolderOnceTheApplicationRuns)
{
    ASSERT_TRUE(Start());
    // HOME is pointed at a plain file after the start-up, so no folder can be made below it. The
    // text "before" in the output shows that the fallback overwrites what was there.
    WriteFile("home-file", "not a folder");
    SetEnvironment("HOME", PathOf("home-file").c_str());
    cPXString documents("before");
    VYRGetUserDocumentsFolder(documents, true);
    EXPECT_EQ(documents.str(), PathOf("inst/"));
}

TEST_F(AppStartUpTest, FoldersComeFromTheProgramAndTheHomeFolder)
{
    ASSERT_TRUE(Start());
    const struct
    {
        // The getters share one signature, so a table of member pointers can run them all through
        // Folder(). Folders are expected with a closing slash, the ini file without one.
        bool (cVYRApp::*getter)(cIKWString&);
        std::string expected;
    } cases[] = {
        {&cVYRApp::GetProgramFolder, PathOf("inst/Apps/")},
        {&cVYRApp::GetDataPlugInFolder, PathOf("inst/Plugins/")},
        {&cVYRApp::GetEditionDataFolder, PathOf("inst/Sku_Data/")},
        {&cVYRApp::GetUserFolder, PathOf("home/Varnholt 4/")},
        {&cVYRApp::GetUserPlugInFolder, PathOf("home/Varnholt 4/Plugins/")},
        {&cVYRApp::GetRegionsFolder, PathOf("home/Varnholt 4/Regions/")},
        {&cVYRApp::GetExceptionReportsFolder, PathOf("home/Varnholt 4/Exception Reports/")},
        {&cVYRApp::GetTestScriptFolder, PathOf("home/Varnholt 4/TestScripts/")},
        {&cVYRApp::GetIniFilePath, PathOf("inst/Apps/Varnholt 4.ini")},
        {&cVYRApp::GetMediaPlugInFolder, PathOf("inst/Plugins/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Folder(c.getter, *app), c.expected);
    cPXString data;
    // Without a language the result is the data folder itself; language 0 adds its own folder,
    // "English/", below it.
    EXPECT_TRUE(app->GetDataFolder(data, kVYRNoLanguage));
    EXPECT_STREQ(data.ToChar(), PathOf("inst/").c_str());
    EXPECT_TRUE(app->GetDataFolder(data, 0));
    EXPECT_STREQ(data.ToChar(), PathOf("inst/English/").c_str());
    EXPECT_TRUE(Exists("home/Varnholt 4/Plugins")) << "the user's plug-in folder is made";
    // Asking for a folder in the data folder gives its path but does not create it, so a caller
    // cannot count on its being there.
    EXPECT_FALSE(Exists("inst/Plugins")) << "nothing is made in the data folder";
}

TEST_F(AppStartUpTest, UserDirReplacesTheUserFolder)
{
    // The quotes around the value are taken off and a closing slash is added. The plug-in folder
    // follows the replaced user folder rather than the one in the home folder.
    ASSERT_TRUE(Start({"-UserDir:\"" + PathOf("mine") + "\""}));
    EXPECT_EQ(Folder(&cVYRApp::GetUserFolder, *app), PathOf("mine/"));
    EXPECT_EQ(Folder(&cVYRApp::GetUserPlugInFolder, *app), PathOf("mine/Plugins/"));
    EXPECT_TRUE(Exists("mine"));
}

TEST_F(AppStartUpTest, AUserDirThatCannotBeMadeEndsTheStartUp)
{
    // A plain file stands where a parent folder would be needed, so "a-file/mine" cannot be
    // created whatever the permissions are.
    WriteFile("a-file", "not a folder");
    EXPECT_FALSE(Start({"-UserDir:" + PathOf("a-file/mine")}));
    // The fixture keeps the application after a failed Start(), so the refused path can still be
    // read from it.
    EXPECT_EQ(app->GetUnusableUserFolder().str(), PathOf("a-file/mine/"));
    EXPECT_FALSE(Exists("home/Varnholt 4")) << "not the home folder in its place";
}

// A blank name would make a folder of blanks where the game was started: it is refused, and the
// start-up ends with the box that names it.
TEST_F(AppStartUpTest, ABlankUserDirIsRefused)
{
    for (const std::string name : {" ", "   ", "\t"})
    {
        EXPECT_FALSE(Start({"-UserDir:\"" + name + "\""})) << "[" << name << "]";
        // The blank name is reported just as it was given, with no slash added, unlike the path
        // that failed to be created in the test above.
        EXPECT_EQ(app->GetUnusableUserFolder().str(), name);
        // The name is relative, so it is looked up in the working folder of the test process and
        // not in the test's own folder.
        EXPECT_FALSE(std::filesystem::exists(name)) << "in the working folder";
        EXPECT_FALSE(Exists("home/Varnholt 4")) << "not the home folder in its place";
        Stop();
    }
}

TEST_F(AppStartUpTest, DebugLevelSwitchSetsTheFrameworkLevel)
{
    // The name of the level is matched without regard to case, and the switch may begin with "-"
    // or "/". An empty value means the full level, while a start without the switch stays at none.
    const struct
    {
        const char* argument;
        Uint32 level;
    } cases[] = {
        {"-DebugLevel:None", kKWDebugLevelNone},    {"/debuglevel:LOGGING", kKWDebugLevelLogging},
        {"-DebugLevel:verbose", kKWDebugLevelFull}, {"-DebugLevel:", kKWDebugLevelFull},
        {"-SomethingElse", kKWDebugLevelNone},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Start({c.argument}));
        EXPECT_EQ(frameWork->GetDebugLevel(), c.level) << c.argument;
        Stop();
    }
}

TEST_F(AppStartUpTest, SecondInstanceStartsOnlyWhenAllowedOrAfterTheFirstEnds)
{
    // The test itself holds the named mutex and so plays the first instance. While it is locked, a
    // plain start must fail with the start-up exit code.
    cPXPlatformNamedMutex first(kVYRInstanceMutexName);
    ASSERT_TRUE(first.TryLock());

    EXPECT_FALSE(Start());
    EXPECT_EQ(frameWork->GetExitCode(), kKWStartupFailedExitCode);
    Stop();
    EXPECT_TRUE(Start({"-AllowMultipleInstances"}));
    Stop();
    // The test application waits one second for the other instance to end. Nothing unlocks the
    // mutex in that time, so this start fails.
    EXPECT_FALSE(Start({"-Restart"})) << "the first instance kept running";
    Stop();

    // Unlocks after 300 ms, well inside the one-second wait, so the restart that begins meanwhile
    // gets the mutex.
    std::thread ending(
        [&first]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            first.Unlock();
        });
    // EXPECT and not ASSERT: a fatal failure would return before join(), and destroying a thread
    // that is still joinable ends the whole process.
    EXPECT_TRUE(Start({"-Restart"}));
    ending.join();
    EXPECT_TRUE(app->TryLock());
}

TEST_F(AppStartUpTest, ShutdownLogPathAndPrefix)
{
    // The value is a path and, after a comma, an optional prefix. A relative path is taken from
    // the program's folder and the prefix defaults to "StdOut: ". In the second case the blanks
    // around both parts are trimmed, which leaves ">>" from "  >> ".
    const struct
    {
        std::string value;
        std::string path;
        std::string prefix;
    } cases[] = {
        {"out.txt", PathOf("inst/Apps/out.txt"), "StdOut: "},
        {" " + PathOf("abs.txt") + " ,  >> ", PathOf("abs.txt"), ">>"},
    };
    for (const auto& c : cases)
    {
        // Both files are written anew for each case, so that their absence after the start proves
        // a deletion.
        WriteFile("inst/Apps/out.txt", "old");
        WriteFile("abs.txt", "old");
        ASSERT_TRUE(Start({"-KWShutdownLog:" + c.value}));
        // The switch hands its two values on through environment variables, so they are read back
        // from the environment.
        EXPECT_STREQ(std::getenv("PXSTD_OUTPUT_FILE_PATH"), c.path.c_str());
        EXPECT_STREQ(std::getenv("PXSTD_OUTPUT_PREFIX"), c.prefix.c_str());
        EXPECT_FALSE(std::filesystem::exists(c.path)) << "the old file is deleted";
        Stop();
    }
}

TEST_F(AppStartUpTest, CommandLineLogAppendsWhenAskedLast)
{
    // Append counts only as the last option: ",all,buffered,append" keeps the earlier text, while
    // the same words ending in "buffered" start the file anew.
    const struct
    {
        const char* options;
        bool kept;
    } cases[] = {
        {",all", false},
        {",all,append", true},
        {",all,buffered,append", true},
        {",all,append,buffered", false},
    };
    for (const auto& c : cases)
    {
        WriteFile("extra.txt", "earlier run\n");
        // The second argument keeps the fixture from adding its own -KWLog switch, so the one
        // under test is the only one.
        ASSERT_TRUE(Start({"-KWLog:" + PathOf("extra.txt") + c.options}, false));
        // The log is read after the shutdown, when nothing writes to it any more; this matters for
        // the cases with a buffered log.
        Stop();
        const std::string log = ReadFile("extra.txt");
        // Searching backwards from position 0 can match only at the very start, so this tests
        // whether the file begins with the earlier text.
        EXPECT_EQ(log.rfind("earlier run\n", 0) == 0, c.kept) << c.options;
        EXPECT_NE(log.find("cVYRApp::_InitResourceDatabase"), std::string::npos) << c.options;
    }
}

TEST_F(AppStartUpTest, MissingGameDataEndsTheRunInTheCurrentLanguage)
{
    // No packed file exists, yet the start-up succeeds. The lack of data is only noted there and
    // turns into the failure exit code when the message loop is run.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->IsGameDataMissing());
    EXPECT_EQ(app->GetMissingDataLanguage(), 1u);
    EXPECT_EQ(frameWork->RunMessageLoop(), kKWStartupFailedExitCode);
}

TEST_F(AppStartUpTest, LaterPackedFileWinsASharedKey)
{
    WritePackedFile("inst/one.dat", {{kSharedKey, "from one"}});
    WritePackedFile("inst/two.dat", {{kSharedKey, "from two"}, {kOwnKey, "own"}});
    WritePackedFile("inst/English/three.dat", {{kOwnKey, "language"}});
    WriteFile("inst/junk.dat", "not a packed file at all");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(app->IsGameDataMissing());

    const std::vector<std::string> registered = RegisteredSegments();
    ASSERT_GE(registered.size(), 3u);
    // The data folder's files come first, in the folder's order, then the language folder's.
    std::vector<std::string> dataFiles(registered.begin(), registered.begin() + 2);
    // The order in which a folder lists its files is not fixed, so a sorted copy is compared. The
    // unsorted list keeps the real order for the checks below.
    std::sort(dataFiles.begin(), dataFiles.end());
    EXPECT_EQ(dataFiles,
              (std::vector<std::string>{PathOf("inst/one.dat"), PathOf("inst/two.dat")}));
    EXPECT_EQ(registered[2], PathOf("inst/English/three.dat"));
    EXPECT_NE(ReadFile("log.txt").find(PathOf("inst/junk.dat")), std::string::npos)
        << "a broken file is named in the log";

    cKWPersistResourceManagerPtr manager;
    ASSERT_TRUE(manager);
    // Four files end in ".dat" but three segments count, because the broken one is left out and
    // does not stop the start-up.
    EXPECT_EQ(manager->GetSegmentCount(), 3u);
    const struct
    {
        // The winner for the shared key is whichever of one.dat and two.dat was registered second,
        // so the case holds in either listing order. The other key is in two.dat and in the
        // language folder's file, which is registered after both.
        cKWPersistResourceKey key;
        std::string segment;
    } cases[] = {{kSharedKey, registered[1]}, {kOwnKey, registered[2]}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWDBSegment> holder;
        ASSERT_TRUE(manager->FindSegmentForKey(c.key, holder.AsOutParam()));
        cPXString path;
        holder->GetPath(path);
        EXPECT_EQ(path.ToChar(), c.segment);
    }
}

TEST_F(AppStartUpTest, StartUpRegistersTheTextAndPropPlacementFactories)
{
    WritePackedFile("inst/one.dat", {{{kKWTextResourceType, 0x4a00, 5}, "Welcome"}});
    WritePackedFile("inst/two.dat", {{kOwnKey, "own"}});
    WritePackedFile("inst/English/three.dat", {{kSharedKey, "language"}});
    ASSERT_TRUE(Start());
    cPXString text;
    // The call takes just the last two numbers of the key, 0x4a00 and 5. That it finds the record
    // shows that the text type and its factory come from the loader and the start-up.
    EXPECT_TRUE(VYRLoadLocalizedText(text, 0x4a00, 5));
    EXPECT_STREQ(text.ToChar(), "Welcome");

    cKWPersistResourceManagerPtr manager;
    ASSERT_TRUE(manager);
    cKWRefPtr<cIKWPersistResourceFactory> factory;
    EXPECT_TRUE(manager->GetFactoryByType(kVYRPropPlacementPropertiesType, factory.AsOutParam()));
    for (Uint32 type : {kVYRTextureResourceType, kVYRTextureImageAltType,
                        kPXWinKeyAcceleratorResType})
        EXPECT_TRUE(manager->GetFactoryByType(type, factory.AsOutParam())) << std::hex << type;
}

TEST_F(AppStartUpTest, TheExemplarRegistryRunsAmongTheServices)
{
    ASSERT_TRUE(Start());
    cKWRefPtr<cIVYRExemplarRegistry> registry;
    EXPECT_TRUE(KWGetSystemService(kVYRExemplarRegistryServiceID, kVYRExemplarRegistryIID,
                                   registry));
    cKWPersistResourceManagerPtr manager;
    ASSERT_TRUE(manager);
    // A running registry is not enough to load its data: the resource manager also needs a factory
    // for each of the two record types.
    for (Uint32 type : {kKWExemplarType, kKWCohortType})
    {
        cKWRefPtr<cIKWPersistResourceFactory> factory;
        EXPECT_TRUE(manager->GetFactoryByType(type, factory.AsOutParam())) << std::hex << type;
    }
}

TEST_F(AppStartUpTest, TheMaterialServiceRunsAndTheTextureManagerWaitsForAGraphicsDriver)
{
    ASSERT_TRUE(Start());
    cKWRefPtr<cIVYRMaterialService> materials;
    EXPECT_TRUE(KWGetSystemService(kVYRMaterialServiceID, kVYRMaterialServiceIID, materials));
    // Without a display there is no driver for it to upload to.
    cKWRefPtr<cIVYRTextureManager> textures;
    EXPECT_FALSE(KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures));
    // The class can be created even though its service is not running. What waits for a driver is
    // the service, not the registration of the class.
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kVYRTextureManagerCID, kVYRTextureManagerIID,
                                           textures.AsPPVoid()));
}

TEST_F(AppStartUpTest, TheTextTextureCacheRunsAmongTheServicesAndAtEveryFrame)
{
    ASSERT_TRUE(Start());
    cKWRefPtr<cIVYRTextTextureCache> cache;
    ASSERT_TRUE(KWGetSystemService(kVYRTextTextureCacheServiceID, kVYRTextTextureCacheIID, cache));
    // The interface does not offer the budget or serve as an idle service here, so the test goes
    // down to the concrete class it knows was started.
    auto* service = static_cast<cVYRTextTextureCache*>(cache.get());
    EXPECT_EQ(service->GetBudget(), cVYRTextTextureCache::kDefaultBudget);
    // Started already: the framework's per-frame list holds it, so removing it succeeds once.
    EXPECT_TRUE(KWFrameWork()->RemoveIdleService(service));
    // Puts the service back, so that the shutdown finds the per-frame list as the start-up left
    // it.
    EXPECT_TRUE(KWFrameWork()->AddIdleService(service));
}

// Keeps the last document the WWW system handed over.
class cDocumentTarget : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Counts without ever deleting, because the target is a local of the test. The count is there
    // to be checked: back at 0, it shows that the WWW system let go of the target.
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    bool DoMessage(cIKWMessage* message) override
    {
        if (message->GetType() == kKWWWWMessageRequestDone)
            document = message->GetDataAs<const cKWWWWRequest>(3)->data.str();
        return true;
    }
    Uint32 refCount = 0;
    std::string document;
};

TEST_F(AppStartUpTest, TheWWWSystemRunsWithItsCacheAndCookiesInTheUserFolder)
{
    ASSERT_TRUE(Start());
    cKWRefPtr<cIKWWWWSystem> www;
    ASSERT_TRUE(KWGetSystemService(kKWWWWSystem_SystemServiceID, kKWWWWSystemIID, www));
    cPXString cache;
    ASSERT_TRUE(www->GetCacheDirectory(cache));
    EXPECT_EQ(cache.str(), PathOf("home/Varnholt 4/HTTPCache/"));
    EXPECT_TRUE(www->CacheEnabled());
    EXPECT_TRUE(www->CookiesEnabled());
    EXPECT_NE(ReadFile("log.txt").find("The WWW system started"), std::string::npos);

    WriteFile("page.html", "<p>local</p>");
    cDocumentTarget target;
    // A local file is delivered before Load() returns: the next check reads the document without
    // draining any queue.
    EXPECT_NE(www->Load(cPXString("file://" + PathOf("page.html")), &target, 4, 0, true), 0u);
    EXPECT_EQ(target.document, "<p>local</p>");
    EXPECT_EQ(target.refCount, 0u);

    const cPXString site("http://www.example.com/");
    // Max-Age gives the cookie a life of one day. Without it or an expiry date it would end with
    // the session, and there would be no reason to store it.
    ASSERT_TRUE(www->GetCookieJar()->AddCookieText(
        cPXString("id=1; Path=/; Max-Age=86400"), &site));
    // The test gives up its reference first, so that the framework's shutdown does not meet an
    // outside holder of the service.
    www.Reset();
    Stop();
    EXPECT_NE(ReadFile("home/Varnholt 4/HTTPCache/CookieData.ini").find("id=1"), std::string::npos)
        << "the cookies are saved when the framework shuts the service down";
}

TEST_F(AppStartUpTest, LayoutsTakeTheirResourcesFromTheGame)
{
    ASSERT_TRUE(Start());
    cKWRefPtr<cIKWWinLayoutService> layouts;
    ASSERT_TRUE(GetWindowLayoutService(layouts));
    EXPECT_NE(layouts->GetResourceSource(), nullptr);
}

TEST_F(AppStartUpTest, PlugInFoldersTakePackedFilesOfAnyNameAndSkipJunk)
{
    // Plug-in folders are judged by content and not by name: pack.bin and mine.pak are registered
    // one by one, while folder.dat is served by one segment for the whole folder. The text file is
    // passed over. broken.so is tried as a library and fails, and off.so is not tried, because the
    // ini file beside it with the same name switches it off.
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WritePackedFile("inst/Plugins/deep/pack.bin", {{kSharedKey, "plug-in"}});
    WritePackedFile("inst/Plugins/deep/folder.dat", {{kOwnKey, "folder"}});
    WritePackedFile("home/Varnholt 4/Plugins/mine.pak", {{kSharedKey, "user"}});
    WriteFile("inst/Plugins/readme.txt", "text");
    WriteFile("inst/Plugins/broken.so", "not a library");
    WriteFile("inst/Plugins/off.so", "not a library either");
    WriteFile("inst/Plugins/off.ini", "[Plugin]\nEnabled = False\n");
    // What the plug-ins' loading reports goes to standard error and to the -KWLog file.
    ::testing::internal::CaptureStderr();
    // The result is kept and asserted only after the capture has ended. A fatal assertion in
    // between would leave standard error captured for the tests that follow.
    const bool started = Start();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);

    const std::vector<std::string> registered = RegisteredSegments();
    // A ".dat" file there belongs to the folder's own segment.
    EXPECT_EQ(registered, (std::vector<std::string>{PathOf("inst/base.dat"),
                                                    PathOf("inst/Plugins/deep/pack.bin"),
                                                    PathOf("inst/Plugins/"),
                                                    PathOf("home/Varnholt 4/Plugins/mine.pak")}));
    EXPECT_FALSE(app->IsGameDataMissing());
    EXPECT_NE(errors.find("broken.so"), std::string::npos) << errors;
    // A library that fails to load appears on standard error and in the log, but one that is
    // switched off appears in the log alone.
    EXPECT_EQ(errors.find("off.so"), std::string::npos) << "a switched-off plug-in is not loaded";
    const std::string log = ReadFile("log.txt");
    EXPECT_NE(log.find("cKWCOM::AddLibrary : Failed to load \"" + PathOf("inst/Plugins/broken.so")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("off.so\" is switched off"), std::string::npos) << log;
}

TEST_F(AppStartUpTest, ResourceConfigurationAddsTheSegmentsItsGroupsAllow)
{
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WritePackedFile("inst/packed.bin", {{kSharedKey, "packed"}});
    WritePackedFile("outside.bin", {{kSharedKey, "outside"}});
    WriteFile("inst/Loose/0000abcd.txt", "loose");
    WriteFile("inst/Loose2/0000abce.txt", "loose two");
    // Entry 77 stands in the group for loose exemplars and 78 in the group for packed ones, so one
    // of them is used at a time. 7d is outside any group and is used in both cases, with the text
    // after its last slash dropped. 79 has no separator, 7a and 7b lead out of the data folder and
    // 7c names an unknown class, so these add no segment.
    WriteFile("inst/Sys/Resources.ini", "[DBSegments]\n"
                                        "BEGIN_GROUP = NON_PACKED_EXEMPLARS\n"
                                        "77 = a079ce1b;%DataDirectory%Loose\\\n"
                                        "END_GROUP = x\n"
                                        "BEGIN_GROUP = PACKED_EXEMPLARS\n"
                                        "78 = 086d4a89;%DataDirectory%packed.bin\n"
                                        "END_GROUP = x\n"
                                        "END_GROUP = stray\n"
                                        "a line without an equals sign\n"
                                        "79 = no class separator\n"
                                        "7a = 086d4a89;" +
                                            PathOf("outside.bin") +
                                            "\n"
                                            "7b = 086d4a89;%DataDirectory%..\\outside.bin\n"
                                            "7c = 12345678;%DataDirectory%packed.bin\n"
                                            "7d = a079ce1b;%DataDirectory%Loose2/ignored\n"
                                            "[DBSegmentDirectoryFiles]\n"
                                            "77 = 1000:txt\n"
                                            "7d = 1000:txt\n");
    const struct
    {
        const char* argument;
        std::vector<std::string> configured;
    } cases[] = {
        {"-unrelated", {PathOf("inst/packed.bin"), PathOf("inst/Loose2/")}},
        {"-packedexemplars:OFF", {PathOf("inst/Loose/"), PathOf("inst/Loose2/")}},
    };
    // Without this flag the configuration file is not read at all, and both cases would register
    // base.dat alone.
    developer = true;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Start({c.argument}));
        std::vector<std::string> registered = RegisteredSegments();
        // Fatal on purpose: the comparison below starts at the second element and needs the list
        // to be filled.
        ASSERT_GE(registered.size(), 3u) << c.argument;
        EXPECT_EQ(registered.front(), PathOf("inst/base.dat"));
        EXPECT_EQ(std::vector<std::string>(registered.begin() + 1, registered.end()), c.configured)
            << c.argument;
        const std::string log = ReadFile("log.txt");
        // Each refused line must be named in the log, by a piece of text that belongs to it.
        for (const char* named : {"END_GROUP", "no class separator", "outside.bin", "12345678"})
            EXPECT_NE(log.find(named), std::string::npos) << named;
        cKWPersistResourceManagerPtr manager;
        // The key is put together from three places: the type 0x1000 from "1000:txt", the middle
        // number 0x7d from the entry, and 0xabce from the file name 0000abce.txt.
        EXPECT_TRUE(manager->DoesRecordExist(cKWPersistResourceKey{0x1000, 0x7d, 0xabce}));
        Stop();
    }
}

TEST_F(AppStartUpTest, ResourceConfigurationNeedsTheDeveloperFlag)
{
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WritePackedFile("inst/packed.bin", {{kSharedKey, "packed"}});
    WriteFile("inst/Sys/Resources.ini", "[DBSegments]\n78 = 086d4a89;%DataDirectory%packed.bin\n");
    // The files are the same as in the next test, which adds the developer switch; the difference
    // in the result is therefore due to the switch alone.
    ASSERT_TRUE(Start());
    EXPECT_EQ(RegisteredSegments(), std::vector<std::string>{PathOf("inst/base.dat")});
    EXPECT_TRUE(app->IsGameDataMissing()) << "one segment is not enough";
}

TEST_F(AppStartUpTest, TheDeveloperSwitchReadsTheResourceConfiguration)
{
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WritePackedFile("inst/packed.bin", {{kSharedKey, "packed"}});
    WriteFile("inst/Sys/Resources.ini", "[DBSegments]\n78 = 086d4a89;%DataDirectory%packed.bin\n");
    ASSERT_TRUE(Start({"-Developer"}));
    // The switch ends in the same flag that the fixture can set directly through its developer
    // member.
    EXPECT_TRUE(app->GetDeveloperFlag());
    EXPECT_EQ(RegisteredSegments(),
              (std::vector<std::string>{PathOf("inst/base.dat"), PathOf("inst/packed.bin")}));
}

// A developer folder holds editable copies of what the packed files ship: its records are the
// ones read, before the language folder's packed files' too, and a record only the packed files
// hold is still found there.
TEST_F(AppStartUpTest, ADevelopersFolderComesBeforeThePackedFilesInTheSearch)
{
    WritePackedFile("inst/base.dat", {{kSharedKey, "shipped"}, {kOwnKey, "only shipped"}});
    WritePackedFile("inst/English/text.dat", {{kSharedKey, "shipped text"}});
    // The name and the configuration below give this file the shared key: type 0x1000 from
    // "1000:txt", 0x2000 from the entry and 0x3000 from the file name. It therefore competes with
    // both packed files that hold the key.
    WriteFile("inst/Tuning/00003000.txt", "edited");
    WriteFile("inst/Sys/Resources.ini", "[DBSegments]\n2000 = a079ce1b;%DataDirectory%Tuning\\\n"
                                        "[DBSegmentDirectoryFiles]\n2000 = 1000:txt\n");
    ASSERT_TRUE(Start({"-Developer"}));
    cKWPersistResourceManagerPtr manager;
    ASSERT_TRUE(manager);
    const struct
    {
        cKWPersistResourceKey key;
        std::string segment;
    } cases[] = {{kSharedKey, PathOf("inst/Tuning/")}, {kOwnKey, PathOf("inst/base.dat")}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWDBSegment> holder;
        ASSERT_TRUE(manager->FindSegmentForKey(c.key, holder.AsOutParam()));
        cPXString path;
        holder->GetPath(path);
        EXPECT_EQ(path.ToChar(), c.segment);
    }
}

TEST_F(AppStartUpTest, APlugInFolderThatCannotBeMadeLeavesTheStartUpGoing)
{
    WritePackedFile("inst/one.dat", {{kOwnKey, "one"}});
    WritePackedFile("inst/two.dat", {{kOwnKey, "two"}});
    WritePackedFile("inst/English/three.dat", {{kOwnKey, "three"}});
    // A plain file under the folder's name makes the creation fail. The log reports it and the
    // game data still counts as complete, since the three packed files are unaffected.
    WriteFile("home/Varnholt 4/Plugins", "a file where the folder belongs");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(app->IsGameDataMissing());
    EXPECT_NE(ReadFile("log.txt").find("Cannot create the plug-in folder \"" +
                                       PathOf("home/Varnholt 4/Plugins/")),
              std::string::npos);
}

namespace
{

// Tests use this key to plant a preferences record of their own. The same bytes stored under
// another key do not count as preferences.
const cKWPersistResourceKey kPreferencesKey{0xa9dd6e06, 0x49dd6e08, 1};
const char* const kSettingsFile = "home/Varnholt 4/Varnholt 4.cfg";

std::string StoredPreferences(const cVYRPreferences& preferences)
{
    // The size is passed explicitly because the record is binary: a string built from the pointer
    // alone would end at the first zero byte and hide later differences.
    return std::string(reinterpret_cast<const char*>(preferences.GetBytes()),
                       cVYRPreferences::kSize);
}

// What a start without a settings file leaves: the defaults, whose graphic options took the
// recommendation of a start without rules files, 0 for every group, once, and the mode the game
// opened in on the offscreen display.
std::string StartPreferences()
{
    cVYRPreferences preferences;
    // A separate copy, so the changes take effect only when it is handed back with
    // SetGraphicOptions() at the end.
    cVYRGraphicOptions options = preferences.GetGraphicOptions();
    options.SetFirstTime(false);
    using enum eVYRGraphicOption;
    for (eVYRGraphicOption option :
         {kVisualEffects, kCarsPells, kShadows, kTextureQuality, kAtmosphericEffects, kWaterEffects,
          kRenderer, kCursor, kTranslucentUI, kGraphicDetail, kVariableSpeedAutomata,
          kBuildingLoadSpeed})
        options.SetOption(option, 0);
    options.SetScreenWidth(1024);
    options.SetScreenHeight(768);
    options.SetColourDepth(32);
    preferences.SetGraphicOptions(options);
    return StoredPreferences(preferences);
}

} // namespace

TEST_F(AppStartUpTest, WithoutASettingsFileThePreferencesAreTheDefaults)
{
    ASSERT_TRUE(Start());
    // The flag tells that no record was read in this run, so it stays true although the start has
    // already written a settings file.
    EXPECT_TRUE(app->HasDefaultPreferences());
    EXPECT_EQ(StoredPreferences(*app->GetPreferences()), StartPreferences());
    EXPECT_TRUE(Exists(kSettingsFile)) << "the recommended choices are saved at once";
}

// The recommended choices replace the stored ones only while the first-time byte asks for it;
// taking them clears the byte and saves, so that a later start keeps what the player chose.
TEST_F(AppStartUpTest, TheRecommendedGraphicOptionsAreTakenOnlyWhenTheFirstTimeByteIsSet)
{
    // The rules recommend 1 for the shadows and 2 for the loading speed. The test stores 3 and 1
    // instead, so each case can tell from the values whether the stored choice or the
    // recommendation won.
    WriteFile("inst/Graphics Rules.sgr", "rule start\n option 2 1\n option 15 2\n option 11 3\nend\n");
    const struct
    {
        const char* name;
        bool firstTime;
        Uint8 shadows, loadSpeed;
        Uint32 width;
    } cases[] = {
        {"the player's choices stay", false, 3, 1, 800},
        // The size is the one the game opened in, whatever the rules recommend.
        {"a renderer change asked for new ones", true, 1, 2, 1024},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start());
        cVYRPreferences* preferences = app->GetPreferences();
        cVYRGraphicOptions options = preferences->GetGraphicOptions();
        // The first start has already taken the recommendation and cleared the byte, so a case
        // that wants it again has to set it.
        EXPECT_FALSE(options.IsFirstTime());
        // The settings file stays from one case to the next, so every value that a case checks is
        // set again here.
        options.SetFirstTime(c.firstTime);
        options.SetOption(eVYRGraphicOption::kShadows, 3);
        options.SetOption(eVYRGraphicOption::kBuildingLoadSpeed, 1);
        options.SetScreenWidth(800);
        preferences->SetGraphicOptions(options);
        ASSERT_TRUE(app->SavePreferences());
        Stop();

        ASSERT_TRUE(Start());
        const cVYRGraphicOptions back = app->GetPreferences()->GetGraphicOptions();
        EXPECT_EQ(back.GetOption(eVYRGraphicOption::kShadows), c.shadows);
        EXPECT_EQ(back.GetOption(eVYRGraphicOption::kBuildingLoadSpeed), c.loadSpeed);
        EXPECT_EQ(back.GetScreenWidth(), c.width);
        EXPECT_FALSE(back.IsFirstTime());
        Stop();
        // A third start, with nothing changed in between, separates a choice that was merely
        // applied in the second run from one that was also written to the file.
        ASSERT_TRUE(Start());
        EXPECT_EQ(app->GetPreferences()->GetGraphicOptions().GetOption(eVYRGraphicOption::kShadows),
                  c.shadows)
            << "what the start took was saved";
        Stop();
    }
}

TEST_F(AppStartUpTest, SavedPreferencesAreReadAtTheNextStart)
{
    ASSERT_TRUE(Start());
    cVYRPreferences* preferences = app->GetPreferences();
    preferences->SetTutorialId(0, 0x8a5b7a6c);
    preferences->SetEffectSoundsOn(true);
    cVYRGraphicOptions options = preferences->GetGraphicOptions();
    options.SetFirstTime(false);
    options.SetScreenWidth(640);
    options.SetScreenHeight(480);
    preferences->SetGraphicOptions(options);
    ASSERT_TRUE(app->SavePreferences());
    EXPECT_TRUE(app->HasDefaultPreferences()) << "nothing was read yet";
    // Changed after the first save, so it reaches the next start only if the second save writes
    // the record again.
    preferences->SetTutorialId(1, 5);
    // The day and night setting and the play settings beside it.
    preferences->SetLightingMode(2);
    preferences->SetAutomataTiedToSimulation(false);
    preferences->AddCompletedSituation(0x4a0b);
    preferences->SetRegionName("Alpha", 5);
    ASSERT_TRUE(app->SavePreferences()) << "a second save replaces the record";
    // Taken before Stop(), which destroys the preferences that the pointer leads to.
    const std::string saved = StoredPreferences(*preferences);
    Stop();

    ASSERT_TRUE(Start());
    EXPECT_FALSE(app->HasDefaultPreferences());
    // Compares the whole record, so a setting that is lost or moved shows up even if none of the
    // single checks below names it.
    EXPECT_EQ(StoredPreferences(*app->GetPreferences()), saved);
    EXPECT_EQ(app->GetPreferences()->GetLightingMode(), 2);
    EXPECT_FALSE(app->GetPreferences()->GetAutomataTiedToSimulation());
    EXPECT_EQ(app->GetPreferences()->GetCompletedSituation(0), 0x4a0bu);
    EXPECT_STREQ(app->GetPreferences()->GetRegionName().data(), "Alpha");
}

TEST_F(AppStartUpTest, UnusableSettingsFilesAreNamedAndKeptUntilTheNextSave)
{
    const std::string defaults = StoredPreferences(cVYRPreferences());
    std::string otherVersion = defaults;
    // The first byte tells the version. The rest of the record stays valid, so the refusal can
    // come from nothing else.
    otherVersion[0] = 20;
    const struct
    {
        const char* kind;
        std::vector<std::pair<cKWPersistResourceKey, std::string>> records;
        const char* text;
    } cases[] = {
        {"not a packed file", {}, "Varnholt 4 settings, but not a database"},
        {"too short", {{kPreferencesKey, defaults.substr(0, cVYRPreferences::kSize - 1)}}, nullptr},
        {"too long", {{kPreferencesKey, defaults + "x"}}, nullptr},
        {"another version", {{kPreferencesKey, otherVersion}}, nullptr},
        {"another record only", {{kOwnKey, defaults}}, nullptr},
        {"empty record", {{kPreferencesKey, ""}}, nullptr},
    };
    for (const auto& c : cases)
    {
        // A case with text plants a file that is no database at all; the others write a proper
        // database with a wrong record in it.
        if (c.text)
            WriteFile(kSettingsFile, c.text);
        else
            WritePackedFile(kSettingsFile, c.records);
        const std::string before = ReadFile(kSettingsFile);
        ::testing::internal::CaptureStderr();
        const bool started = Start();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started) << c.kind;
        EXPECT_TRUE(app->HasDefaultPreferences()) << c.kind;
        EXPECT_EQ(StoredPreferences(*app->GetPreferences()), StartPreferences()) << c.kind;
        EXPECT_NE(errors.find(PathOf(kSettingsFile)), std::string::npos) << c.kind << errors;
        // The start takes the recommended choices here too, but does not save them over a file it
        // could not use. Compare the start without any settings file, which saves at once.
        EXPECT_EQ(ReadFile(kSettingsFile), before) << c.kind;

        // A save that is asked for does replace the unusable content, and the start after it reads
        // the new record.
        EXPECT_TRUE(app->SavePreferences()) << c.kind;
        Stop();
        ASSERT_TRUE(Start());
        EXPECT_FALSE(app->HasDefaultPreferences()) << c.kind;
        Stop();
        // Removed so that the next case begins without the good record that was just saved.
        std::filesystem::remove(PathOf(kSettingsFile));
    }
}

TEST_F(AppStartUpTest, SavingKeepsTheOtherRecordsOfTheSettingsFile)
{
    WritePackedFile(kSettingsFile, {{kOwnKey, "kept"}});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->SavePreferences());
    Stop();

    cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
    ASSERT_TRUE(segment->InitDefault());
    ASSERT_TRUE(segment->SetPath(cPXString(PathOf(kSettingsFile).c_str())));
    ASSERT_TRUE(segment->Open(true, false));
    char kept[8] = {};
    // Goes in as the room in the buffer, 8, and comes back as the length of the record, 4, which
    // is also the returned value.
    Uint32 size = sizeof kept;
    EXPECT_EQ(segment->ReadRecord(kOwnKey, kept, size), 4);
    EXPECT_EQ(std::string(kept, size), "kept");
    // The preferences were added beside the planted record; the save did not write the file from
    // nothing.
    EXPECT_EQ(segment->GetRecordSize(kPreferencesKey), static_cast<Sint32>(cVYRPreferences::kSize));
    segment->Close();
}

TEST_F(AppStartUpTest, AReadOnlyDamagedSettingsFileIsNotReplaced)
{
    WriteFile(kSettingsFile, "damaged");
    // Nobody may write the file now. The same damaged content in a writable file would be replaced
    // by a save, so the refusal comes from the permissions.
    std::filesystem::permissions(PathOf(kSettingsFile), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
    ::testing::internal::CaptureStderr();
    const bool started = Start();
    // Saves only after a successful start, and keeps both results so that the capture can be ended
    // before anything is asserted.
    const bool saved = started && app->SavePreferences();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(kSettingsFile), "damaged");
    EXPECT_NE(errors.find("cannot be written"), std::string::npos) << errors;
}

TEST_F(AppStartUpTest, SavingFailsWhereTheUserFolderCannotTakeTheFile)
{
    ASSERT_TRUE(Start());
    // The start saved the recommended graphic options already.
    std::filesystem::remove(PathOf(kSettingsFile));
    // A folder now has the name of the settings file, so the save has nowhere to write. It must
    // report the failure and leave the folder alone.
    MakeFolder(kSettingsFile);
    EXPECT_FALSE(app->SavePreferences());
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(kSettingsFile)));
}

TEST_F(AppStartUpTest, DrainingTheMessageQueueStopsWhenEmptyOrAfterTheLastPass)
{
    ASSERT_TRUE(Start());
    cIKWMessageServer* server = KWGetCachedMessageServer();
    ASSERT_NE(server, nullptr);
    constexpr Uint32 kType = 0x7e5a0d01;
    // Posts its message again each time it hears it, while reposts remain.
    int reposts = 0;
    cKWRefPtr<cTestTarget> target(new cTestTarget());
    target->onMessage = [&](cIKWMessage* message)
    {
        // Trace with 2 reposts: the message is heard and posted again twice, then heard a third
        // time with the counter at 0 and not posted. It is thus heard once more than it is
        // reposted.
        if (reposts-- > 0)
            server->Post(message, false);
    };
    server->AddTarget(target, kType);

    struct sCase
    {
        int reposts;
        Uint32 maxPasses;
        size_t heard;
    } cases[] = {
        {2, 500, 3}, // the queue empties after three passes
        {100, 5, 5}, // a queue that never empties stops at the last pass
    };
    for (const sCase& c : cases)
    {
        target->types.clear();
        reposts = c.reposts;
        server->Post(KWCreateMessage(kType), false);
        app->DrainMessageQueue(2, c.maxPasses, 5000);
        EXPECT_EQ(target->types.size(), c.heard) << c.maxPasses;
        // After the case that stops at the last pass, a message is still queued. With the counter
        // at 0 it is processed without being posted again, so it cannot count in a later case.
        reposts = 0;
        server->ProcessQueue(server->GetQueueLength());
    }
    // The handler refers to locals of this test by reference, so the server must not keep the
    // target beyond them.
    server->RemoveTarget(target, kType);
}

TEST_F(AppStartUpTest, LuaScriptSwitchesRunTheirScriptsInOrder)
{
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WriteFile("one.lua", "x = 1");
    WriteFile("two words.lua", "y = 2");
    // An unquoted path ends at the first blank and what follows are the script's arguments; a path
    // with blanks in it needs quotes. The missing script gets no ID and does not keep the others
    // from running.
    ASSERT_TRUE(Start({"-LuaScript:" + PathOf("one.lua") + " -level:3",
                       "-LuaScript:'" + PathOf("two words.lua") + "' fast",
                       "-LuaScript:" + PathOf("missing.lua")}));
    cKWRefPtr<cIKWLuaScriptServer> scripts;
    ASSERT_TRUE(
        KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, scripts));
    std::vector<Uint32> ids;
    scripts->GetScriptIDs(ids);
    // Fatal, because the loop below uses the same index for the expected names, of which there are
    // two.
    ASSERT_EQ(2u, ids.size());
    const std::string expected[] = {PathOf("one.lua"), PathOf("two words.lua")};
    for (size_t i = 0; i < ids.size(); ++i)
    {
        cPXString name;
        ASSERT_TRUE(
            scripts->GetScriptInfo(ids[i], nullptr, nullptr, &name, nullptr, nullptr, nullptr));
        EXPECT_EQ(expected[i], name.ToChar());
    }
}

// A script not found where the switch names it is run from the test script folder under its
// name; one found in neither place is not run.
TEST_F(AppStartUpTest, AScriptNotFoundAsGivenIsRunFromTheTestScriptFolder)
{
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WriteFile("home/Varnholt 4/TestScripts/three.lua", "z = 3");
    // The folder "elsewhere" does not exist, so just the file name is looked up in the test script
    // folder. The relative name nowhere.lua is in neither place and gets no ID.
    ASSERT_TRUE(Start({"-LuaScript:" + PathOf("elsewhere/three.lua") + " fast",
                       "-LuaScript:nowhere.lua"}));
    cKWRefPtr<cIKWLuaScriptServer> scripts;
    ASSERT_TRUE(
        KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, scripts));
    std::vector<Uint32> ids;
    scripts->GetScriptIDs(ids);
    ASSERT_EQ(1u, ids.size());
    cPXString name;
    ASSERT_TRUE(scripts->GetScriptInfo(ids[0], nullptr, nullptr, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(PathOf("home/Varnholt 4/TestScripts/three.lua"), name.ToChar());
}

// A script of the switches that cannot run is named as the player gave it, with why, in the log
// and on standard error; none of it runs, and the scripts beside it still do.
TEST_F(AppStartUpTest, AScriptThatCannotRunIsNamedWithWhy)
{
    WritePackedFile("inst/base.dat", {{kOwnKey, "base"}});
    WriteFile("good.lua", "x = 1");
    // The text is valid, being one assignment and one long comment, so only its length can rule it
    // out: 6 + 2 + 1000000 + 1 = 1000009 bytes, nine more than allowed.
    WriteFile("long.lua", "x = 2\n--" + std::string(1000000, '-') + "\n");
    WriteFile("broken.lua", "x = = 3");
    WriteFile("empty.lua", "");
    MakeFolder("folder.lua");
    const struct
    {
        std::string given;
        std::string reason;
    } cases[] = {
        {PathOf("missing.lua"), "does not exist"},
        {PathOf("folder.lua"), "is a folder"},
        {PathOf("long.lua"), "is longer than 1000000 bytes and is not run"},
        {PathOf("broken.lua"), "cannot be loaded"},
        {PathOf("empty.lua"), "is empty and is not run"},
    };
    // The good script comes first and the five bad ones after it, so the count of one at the end
    // shows that none of the bad ones was given an ID.
    std::vector<std::string> arguments = {"-LuaScript:" + PathOf("good.lua")};
    for (const auto& c : cases)
        arguments.push_back("-LuaScript:" + c.given);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Start(arguments));
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string log = ReadFile("log.txt");
    for (const auto& c : cases)
    {
        const std::string line = "the script \"" + c.given + "\" of -LuaScript " + c.reason;
        EXPECT_NE(errors.find("Varnholt 4: " + line), std::string::npos) << errors;
        // The log begins the sentence with a capital, while standard error puts the game's name
        // before it; the rest of the text is the same.
        EXPECT_NE(log.find("The script \"" + c.given + "\" of -LuaScript " + c.reason),
                  std::string::npos)
            << log;
    }
    cKWRefPtr<cIKWLuaScriptServer> scripts;
    ASSERT_TRUE(
        KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, scripts));
    std::vector<Uint32> ids;
    scripts->GetScriptIDs(ids);
    EXPECT_EQ(ids.size(), 1u) << "only the good script runs";
}

// The application tells where it is in its run: running once the services have started,
// stopping from the moment they begin to stop.
TEST_F(AppStartUpTest, TheAppStateFollowsTheRun)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->GetAppState(), kVYRAppStateRunning);
    // Shuts the framework down directly, because Stop() would also destroy the application before
    // its state could be read.
    frameWork->Shutdown();
    EXPECT_EQ(app->GetAppState(), kVYRAppStateStopping);
    // Released in the same order as in Stop(): the framework first, then the application. The
    // fixture's own Stop() later finds both empty and has nothing left to do.
    frameWork.reset();
    app.reset();
    // An application that was never handed to a framework shows the state that a run begins with.
    cTestApp fresh(PathOf("inst/Apps/Varnholt 4"));
    EXPECT_EQ(fresh.GetAppState(), kVYRAppStateStarting);
}

TEST_F(AppStartUpTest, SavesFromTwoThreadsTakeTurnsAndLeaveOneWholeRecord)
{
    ASSERT_TRUE(Start());
    std::atomic<int> failures{0};
    const auto saver = [&](Uint32 tutorial)
    {
        for (int i = 0; i < 10; ++i)
        {
            // Held over both the change and the save, so that neither thread writes the record
            // while the other is changing it. The lock is released after each round, which lets
            // the threads take turns.
            cPXCriticalSectionLock lock(app->GetPreferencesLock());
            // Each thread writes a slot of its own in the one shared record and ends with 9 + 1 =
            // 10. A save that lost the other thread's change would show after the restart.
            app->GetPreferences()->SetTutorialId(tutorial, static_cast<Uint32>(i + 1));
            if (!app->SavePreferences())
                ++failures;
        }
    };
    std::thread worker(saver, 0);
    // The second saver runs on the test's own thread, so two threads are enough for the contest.
    saver(1);
    worker.join();
    EXPECT_EQ(failures, 0);
    const std::string saved = StoredPreferences(*app->GetPreferences());
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(StoredPreferences(*app->GetPreferences()), saved);
    EXPECT_EQ(app->GetPreferences()->GetTutorialId(0), 10u);
    EXPECT_EQ(app->GetPreferences()->GetTutorialId(1), 10u);
}

namespace
{

// Global because the callbacks are plain functions whose one argument already carries the name to
// record. It also outlives Stop(), which is when they are called.
std::vector<std::string> gShutdownCalls;
// A callback is taken out by its function and context together, so adding and removing have to use
// the address of this same array.
char gShutdownThird[] = "third";

void _RecordShutdown(void* context)
{
    gShutdownCalls.push_back(static_cast<const char*>(context));
}

// Takes another callback out while the shutdown runs, as the lot configurations do.
void _RecordAndRemoveThird(void* context)
{
    _RecordShutdown(context);
    VYRGetCachedApp()->RemoveShutdownCallback(_RecordShutdown, gShutdownThird);
}

} // namespace

TEST_F(AppStartUpTest, ShutdownCallsItsCallbacksInOrder)
{
    ASSERT_TRUE(Start());
    // The list is global and could hold names from an earlier run of this test in the same
    // process.
    gShutdownCalls.clear();
    static char first[] = "first", second[] = "second", removed[] = "removed";
    app->AddShutdownCallback(_RecordShutdown, first);
    app->AddShutdownCallback(_RecordShutdown, removed);
    app->AddShutdownCallback(_RecordAndRemoveThird, second);
    app->AddShutdownCallback(_RecordShutdown, gShutdownThird);
    app->RemoveShutdownCallback(_RecordShutdown, removed);
    // Removes the same callback a second time, when it is no longer in the list; this must not
    // disturb the others.
    app->RemoveShutdownCallback(_RecordShutdown, removed);
    Stop();
    // "third" is still called although the second callback took it out during the shutdown: a
    // removal made while the callbacks run does not shorten that run.
    EXPECT_EQ(gShutdownCalls, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(AppStartUpTest, TheIMESwitchAddsTheInputMethodServerAndProxy)
{
    for (bool on : {false, true})
    {
        ASSERT_TRUE(Start(on ? std::vector<std::string>{"-IME"} : std::vector<std::string>{}));
        cKWRefPtr<cIKWIMEServer> server;
        cKWRefPtr<cIKWIMEProxy> proxy;
        // The same two lookups must fail without the switch and succeed with it, so a service that
        // is started regardless would be noticed.
        EXPECT_EQ(GetIMEServer(server), on);
        EXPECT_EQ(KWGetSystemService(kKWIMEProxyDefaultServiceID, kKWIMEProxyIID, proxy), on);
        if (on)
        {
            // The system's back end, not the plain server.
            EXPECT_TRUE(server->IsOperational());
            EXPECT_TRUE(server->IsActive());
        }
        // Both references are dropped before Stop(), so that the services are not held by the test
        // while the framework shuts them down.
        server.Reset();
        proxy.Reset();
        Stop();
    }
}
