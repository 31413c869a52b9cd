/*
 * Tests the directory watcher, an object made by class id that watches a folder on its own thread
 * and posts a message for a change. Watcher() returns one that is set up but not started; the test
 * starts it, changes files and lets Until() run the message queue until the expected state is
 * reached. Messages are handled on the test's thread, inside ProcessQueue, so the list of reports
 * needs no lock. The last test reaches watchers through a command file reader instead.
 */
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWCOM.h"
#include "framework/cKWDirectoryWatcher.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "script/KWScriptCOMDirector.h"
#include "script/cKWCommandFileParser.h"
#include "script/cKWCommandParser.h"
#include "util/cPXString.h"

#include "tests/framework/MessageTestSupport.h"
#include "tests/util/TestFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Objects by class id from the resource and script modules' registries.
class cModuleCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the object is a member of the fixture: references neither
    // keep it alive nor end it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The script registry is asked only when the resource registry does not supply the class.
        return KWGetResDBCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetScriptCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// One delivered message: the watcher's tag and the path it carried, which stays empty if the
// message had no string.
struct sReport
{
    Uint32 tag;
    std::string path;
};

// The watcher posts from its own thread; the test delivers on its own, as the main loop does.
class DirectoryWatcherTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        // The base class comes first because MakeFolder works inside the folder it sets up.
        cTestFolder::SetUp();
        MakeFolder("watched/sub");
        KWSetFrameWork(&mFrameWork);
        KWSetCOM(&mCOM);
        mpServer = new cKWMessageServer();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpServer));
        mpTarget = new cTestTarget("watcher");
        mpTarget->onMessage = [this](cIKWMessage* message)
        {
            void* raw = nullptr;
            std::string path;
            // GetObject hands out a reference, so the text is copied before the string is
            // released.
            if (message->GetObject(1, kKWStringIID, &raw))
            {
                path = static_cast<cIKWString*>(raw)->ToChar();
                static_cast<cIKWString*>(raw)->Release();
            }
            reports.push_back({message->GetData(1), path});
        };
    }
    void TearDown() override
    {
        // The global pointers are cleared while the framework and the COM object still exist; both
        // are members and are destroyed only after TearDown.
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }

    cKWRefPtr<cIKWDirectoryWatcher> Watcher(Uint32 filter, Uint32 options,
                                            const std::string& folder = "watched")
    {
        void* out = nullptr;
        EXPECT_TRUE(mCOM.GetClassObject(kKWDirectoryWatcherCID, kKWDirectoryWatcherIID, &out));
        cKWRefPtr<cIKWDirectoryWatcher> watcher;
        // Attach takes over the reference that GetClassObject handed out, so the returned pointer
        // is the watcher's one holder and dropping it ends the watcher.
        watcher.Attach(static_cast<cIKWDirectoryWatcher*>(out));
        EXPECT_TRUE(watcher->Init());
        watcher->SetTarget(mpTarget);
        watcher->SetTag(0x7a6);
        // Has to come before Start, since a running watcher keeps its settings.
        watcher->SetWatch(cPXString(PathOf(folder)), filter, options);
        return watcher;
    }

    // Delivers what was posted until done() holds, for at most ten seconds.
    bool Until(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limit)
        {
            mpServer->ProcessQueue(100);
            // Asked after each delivery, on the thread that runs the handler. Some conditions act
            // as well as ask, such as one that calls Start(); returning at the first true keeps
            // such an action from being repeated after it succeeded.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Takes the number of reports from before the change instead of an expected total, as one
    // change to a file may be reported more than once.
    bool Reported(size_t before)
    {
        return Until([&] { return reports.size() > before; });
    }

    cKWFrameWork mFrameWork;
    cModuleCOM mCOM;
    cKWRefPtr<cKWMessageServer> mpServer;
    cKWRefPtr<cTestTarget> mpTarget;
    std::vector<sReport> reports;
};

} // namespace

TEST_F(DirectoryWatcherTest, ReportsAChangeBelowTheFolderWithItsPathAndTag)
{
    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(0x18, kKWWatchSubFolders);
    ASSERT_TRUE(watcher->Start());
    EXPECT_TRUE(watcher->IsRunning());
    WriteFile("watched/sub/deep.fx", "changed");
    ASSERT_TRUE(Reported(0));
    EXPECT_EQ(0x7a6u, reports.front().tag);
    EXPECT_EQ(PathOf("watched"), reports.front().path) << "the folder's path, not the file's";
    EXPECT_TRUE(watcher->IsRunning()) << "it goes on watching";
    EXPECT_TRUE(watcher->Stop());
    EXPECT_FALSE(watcher->IsRunning());
    // Stopping an idle watcher answers false.
    EXPECT_FALSE(watcher->Stop());
}

TEST_F(DirectoryWatcherTest, StartsOnlyWithSomethingToWatch)
{
    const struct
    {
        Uint32 filter;
        const char* folder;
    } refused[] = {{0, "watched"}, {0x18, ""}};
    for (const auto& c : refused)
    {
        void* out = nullptr;
        ASSERT_TRUE(mCOM.GetClassObject(kKWDirectoryWatcherCID, kKWDirectoryWatcherIID, &out));
        cKWRefPtr<cIKWDirectoryWatcher> watcher;
        watcher.Attach(static_cast<cIKWDirectoryWatcher*>(out));
        // An empty folder is passed on as an empty string, not through PathOf, so that the watcher
        // really gets no path.
        watcher->SetWatch(cPXString(*c.folder ? PathOf(c.folder) : ""), c.filter, 0);
        EXPECT_FALSE(watcher->Start()) << c.filter;
        EXPECT_FALSE(watcher->IsRunning());
    }

    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(0x01, 0);
    ASSERT_TRUE(watcher->Start());
    EXPECT_FALSE(watcher->Start()) << "already running";
    // Differs from the running watcher in path, filter and options, so the three checks below
    // would each notice a setting that got through.
    watcher->SetWatch(cPXString("elsewhere"), 0x02, 3);
    EXPECT_EQ(0x01u, watcher->GetFilter()) << "settings stay while running";
    EXPECT_EQ(0u, watcher->GetOptions());
    cPXString path;
    watcher->GetPath(path);
    EXPECT_EQ(PathOf("watched"), path.str());
    // Shutdown also stops a watcher that is still running.
    EXPECT_TRUE(watcher->Shutdown());
    EXPECT_FALSE(watcher->IsRunning());
}

TEST_F(DirectoryWatcherTest, AFolderThatCannotBeWatchedEndsTheThread)
{
    // A missing folder, and filter bits that select no change at all.
    const struct
    {
        Uint32 filter;
        const char* folder;
    } cases[] = {{0x18, "missing"}, {0x40, "watched"}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(c.filter, 0, c.folder);
        // Start succeeds even here, because the folder is opened on the new thread. The failure
        // shows only when the running flag clears by itself.
        ASSERT_TRUE(watcher->Start()) << c.folder;
        EXPECT_TRUE(Until([&] { return !watcher->IsRunning(); })) << c.folder;
    }
    // Both threads have ended by now, so this change must not produce a report.
    WriteFile("watched/late.fx", "");
    mpServer->ProcessQueue(100);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DirectoryWatcherTest, TheOnceOptionStopsAfterOneReport)
{
    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(kKWWatchFileNames, kKWWatchOnce);
    ASSERT_TRUE(watcher->Start());
    WriteFile("watched/one.fx", "");
    ASSERT_TRUE(Reported(0));
    ASSERT_TRUE(Until([&] { return !watcher->IsRunning(); }));
    // The ending thread may still be on its way out: a Start then refuses, and a later one
    // watches again.
    ASSERT_TRUE(Until([&] { return watcher->Start(); })) << "a later Start watches again";
    // Taken anew after the restart, so that the first run's report cannot satisfy the wait below.
    const size_t before = reports.size();
    WriteFile("watched/two.fx", "");
    EXPECT_TRUE(Reported(before));
}

TEST_F(DirectoryWatcherTest, AStartWhileTheOldThreadEndsRefusesAndChangesNothing)
{
    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(kKWWatchFileNames, kKWWatchOnce);
    // The moment between the flag clearing and the thread returning is short, so it is tried 20
    // times.
    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(Until([&] { return watcher->Start(); })) << round;
        WriteFile("watched/round" + std::to_string(round) + ".fx", "");
        // The size is read after the write, yet the report cannot be in it already: messages are
        // delivered only by the ProcessQueue call inside Until.
        ASSERT_TRUE(Reported(reports.size())) << round;
        // Straight after the flag clears, as closely as the test can follow it: the thread may
        // not have returned yet. Start then answers at once, leaving the watcher idle.
        while (watcher->IsRunning())
            std::this_thread::yield();
        // Both answers are allowed, depending on whether the old thread has returned. A watcher
        // that did start must be stopped again, or the Start at the top of the next round would be
        // refused until it ended.
        if (!watcher->Start())
        {
            EXPECT_FALSE(watcher->IsRunning()) << round;
            EXPECT_FALSE(watcher->Stop()) << "nothing runs to stop, round " << round;
        }
        else
        {
            EXPECT_TRUE(watcher->Stop()) << round;
        }
    }
}

TEST_F(DirectoryWatcherTest, SecurityChangesAreAttributeChangesHere)
{
    // Made before the watcher starts, so that the change of permissions is what gets reported.
    WriteFile("watched/file.fx", "");
    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(kKWWatchSecurity, 0);
    ASSERT_TRUE(watcher->Start());
    std::filesystem::permissions(PathOf("watched/file.fx"), std::filesystem::perms::owner_read);
    EXPECT_TRUE(Reported(0));
}

TEST_F(DirectoryWatcherTest, WithoutATargetEveryTargetOfTheTypeHears)
{
    cKWRefPtr<cTestTarget> listener(new cTestTarget("listener"));
    mpServer->AddTarget(listener, kMessageTypeDirectoryChanged);
    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(kKWWatchFileNames, 0);
    // Undoes the target that Watcher() set. The message then goes to the targets registered for
    // its type, which mpTarget is not, so reports stays empty.
    watcher->SetTarget(nullptr);
    ASSERT_TRUE(watcher->Start());
    WriteFile("watched/a.fx", "");
    ASSERT_TRUE(Until([&] { return !listener->types.empty(); }));
    EXPECT_EQ(kMessageTypeDirectoryChanged, listener->types.front());
    EXPECT_TRUE(reports.empty());
    mpServer->RemoveTarget(listener, kMessageTypeDirectoryChanged);
}

TEST_F(DirectoryWatcherTest, ReleasingARunningWatcherEndsItsThread)
{
    for (int round = 0; round < 3; ++round)
    {
        // The pointer goes out of scope while the watcher runs, right after a write, so its thread
        // may be in the middle of reporting when it has to end.
        cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(kKWWatchFileNames, 0);
        ASSERT_TRUE(watcher->Start());
        WriteFile("watched/busy" + std::to_string(round) + ".fx", "");
    }
    // Whatever the threads posted before they ended is still delivered safely.
    mpServer->ProcessQueue(100);
    void* out = nullptr;
    cKWRefPtr<cIKWDirectoryWatcher> watcher = Watcher(kKWWatchFileNames, 0);
    EXPECT_TRUE(watcher->QueryInterface(kKWUnknownIID, &out));
    EXPECT_EQ(static_cast<void*>(watcher.get()), out);
    // Gives back the reference that the successful QueryInterface added.
    watcher->Release();
    EXPECT_FALSE(watcher->QueryInterface(0x12345678, &out));
    EXPECT_FALSE(watcher->QueryInterface(kKWDirectoryWatcherIID, nullptr));
}

TEST_F(DirectoryWatcherTest, AWatchedCommandFileSetsTheChangedFlag)
{
    WriteFile("watched/main.fx", "set a 1\n");
    void* out = nullptr;
    ASSERT_TRUE(mCOM.GetClassObject(kKWCommandFileParserCID, kKWCommandFileParserIID, &out));
    cKWRefPtr<cIKWCommandFileParser> reader;
    reader.Attach(static_cast<cIKWCommandFileParser*>(out));
    cKWRefPtr<cKWCommandParser> parser(new cKWCommandParser());
    reader->SetParser(parser);
    reader->AddFile(PathOf("watched/main.fx").c_str(),
                    kKWCommandFileRequired | kKWCommandFileWatched);
    // This file does not exist, but it is not marked as required, so ParseAll still succeeds and
    // its folder is watched all the same.
    reader->AddFile(PathOf("watched/sub/main.fx").c_str(), kKWCommandFileWatched);
    ASSERT_TRUE(reader->ParseAll());
    EXPECT_FALSE(reader->HasChanged());
    // A file the reader was never given: any change in a watched file's folder sets the flag.
    WriteFile("watched/sub/other.fx", "set b 2\n");
    EXPECT_TRUE(Until([&] { return reader->HasChanged(); }));
    // Shutdown lets the watchers go, and with them their hold on the reader.
    EXPECT_TRUE(reader->Shutdown());
    mpServer->ProcessQueue(100);
}
