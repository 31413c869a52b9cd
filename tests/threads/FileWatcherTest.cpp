/*
 * Tests cPXFileWatcher, a plain object that watches a folder on its own thread and posts a message
 * through the message server. Watch() sets one up without starting it; the test then starts it,
 * changes files and calls Delivered(), which runs the queue on the test's thread until the target
 * has recorded another message. The messages are told apart by type alone, so tests compare how
 * many had arrived before and after a change.
 */
#include "framework/KWSystemServices.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "framework/cPXFileWatcher.h"
#include "util/cPXString.h"

#include "tests/framework/MessageTestSupport.h"
#include "tests/util/TestFolder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// The watcher posts from its own thread; the test delivers on its own, as the main loop does.
class FileWatcherTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        MakeFolder("watched");
        KWSetFrameWork(&mFrameWork);
        mpServer = new cKWMessageServer();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpServer));
        mpTarget = new cTestTarget("watcher");
    }
    void TearDown() override
    {
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }

    void Watch(cPXFileWatcher& watcher, Uint32 mask, Uint32 options = 0,
               const char* folder = "watched")
    {
        watcher.SetFolder(cPXString(PathOf(folder)));
        watcher.SetChangeMask(mask);
        watcher.SetOptions(options);
        // A test that wants no target has to clear it after calling Watch.
        watcher.SetTarget(mpTarget);
    }

    // Delivers what was posted until the target has more than it had, for at most ten seconds.
    bool Delivered(std::size_t before)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limit)
        {
            mpServer->ProcessQueue(100);
            // The target's list grows through the whole test, so the size from before the change
            // is the mark, not zero.
            if (mpTarget->types.size() > before)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWMessageServer> mpServer;
    cKWRefPtr<cTestTarget> mpTarget;
};

} // namespace

TEST_F(FileWatcherTest, ReportsAFileCreatedChangedAndRemoved)
{
    // These files exist before any watcher starts, so making them is not reported and the later
    // steps can change and remove them.
    WriteFile("watched/old.txt", "old");
    WriteFile("watched/gone.txt", "gone");
    struct sStep
    {
        const char* what;
        Uint32 mask;
        std::function<void()> act;
    };
    const sStep steps[] = {
        {"created", kPXWatchFileNames, [&] { WriteFile("watched/new.txt", ""); }},
        {"changed", kPXWatchLastWrite, [&] { WriteFile("watched/old.txt", "changed"); }},
        {"removed", kPXWatchFileNames,
         [&] { std::filesystem::remove(PathOf("watched/gone.txt")); }},
    };
    for (const sStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        // A new watcher for each step, with that step's mask alone, so a message can come only
        // from the kind of change being tried.
        cPXFileWatcher watcher;
        Watch(watcher, step.mask);
        ASSERT_TRUE(watcher.Start());
        // Read after Start and before the change, so that just what follows is counted.
        const std::size_t before = mpTarget->types.size();
        step.act();
        ASSERT_TRUE(Delivered(before));
        EXPECT_EQ(mpTarget->types.back(), kMessageTypeFileChangeNotification);
        watcher.Stop();
        EXPECT_FALSE(watcher.IsRunning());
        // What the ended thread posted late must not count for the next step.
        mpServer->ProcessQueue(100);
    }
}

TEST_F(FileWatcherTest, SubFoldersAreWatchedWhenTheOptionAsks)
{
    MakeFolder("watched/sub");
    cPXFileWatcher watcher;
    Watch(watcher, kPXWatchFileNames, cPXFileWatcher::kOptionSubFolders);
    ASSERT_TRUE(watcher.Start());
    WriteFile("watched/sub/deep.txt", "");
    EXPECT_TRUE(Delivered(0));
}

TEST_F(FileWatcherTest, WithoutATargetEveryTargetOfTheTypeHears)
{
    cKWRefPtr<cTestTarget> listener(new cTestTarget("listener"));
    mpServer->AddTarget(listener, kMessageTypeFileChangeNotification);
    cPXFileWatcher watcher;
    Watch(watcher, kPXWatchFileNames);
    watcher.SetTarget(nullptr);
    ASSERT_TRUE(watcher.Start());
    WriteFile("watched/a.txt", "");
    // Delivered() cannot be used here: it waits for mpTarget, which must stay without messages in
    // this test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listener->types.empty() && std::chrono::steady_clock::now() < limit)
        mpServer->ProcessQueue(100);
    ASSERT_FALSE(listener->types.empty());
    EXPECT_EQ(listener->types.front(), kMessageTypeFileChangeNotification);
    EXPECT_TRUE(mpTarget->types.empty());
    watcher.Stop();
    // Takes the listener off the server's list before the test's pointer to it goes.
    mpServer->RemoveTarget(listener, kMessageTypeFileChangeNotification);
}

TEST_F(FileWatcherTest, StartsOnceStopsJoinsAndStartsAgain)
{
    cPXFileWatcher watcher;
    // Stop on a watcher that never started does nothing, and so does the second Stop further down.
    watcher.Stop();
    EXPECT_FALSE(watcher.Start()) << "no folder";
    Watch(watcher, kPXWatchFileNames, 0, "missing");
    // The missing folder is noticed by Start itself, so no thread is left running.
    EXPECT_FALSE(watcher.Start()) << "missing folder";
    EXPECT_FALSE(watcher.IsRunning());

    Watch(watcher, kPXWatchFileNames);
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(watcher.IsRunning());
    EXPECT_FALSE(watcher.Start()) << "already running";
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
    watcher.Stop();

    // Folder, mask and target are kept over Stop, so Start needs no new setup.
    ASSERT_TRUE(watcher.Start());
    WriteFile("watched/again.txt", "");
    EXPECT_TRUE(Delivered(0)) << "a stopped watcher starts again";
}

TEST_F(FileWatcherTest, DestroyingARunningWatcherEndsItsThread)
{
    for (int round = 0; round < 3; ++round)
    {
        // Destroyed at the end of each round while still running. The write just before gives its
        // thread something to report at that moment.
        cPXFileWatcher watcher;
        Watch(watcher, kPXWatchFileNames);
        ASSERT_TRUE(watcher.Start());
        WriteFile("watched/busy" + std::to_string(round) + ".txt", "");
    }
    // Whatever the threads posted before they ended is still delivered safely.
    mpServer->ProcessQueue(100);
}
