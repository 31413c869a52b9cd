/*
 * Tests the platform's folder watch, whose Wait blocks until something changes and returns the
 * reason with a set of bits for the kinds of change. The helpers run Wait on another thread and
 * give it ten seconds, after which they interrupt it, so a missing report fails the test instead
 * of hanging it. Changes made after Open are kept until the next Wait, which is why the tests can
 * act first and wait afterwards.
 */
#include "platform/PXPlatformFolderWatch.h"

#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace
{

using eWait = cPXPlatformFolderWatch::eWait;

struct sResult
{
    eWait wait;
    unsigned changes;
};

// One wait on another thread, so that the test can act on the folder meanwhile.
std::future<sResult> _WaitAsync(cPXPlatformFolderWatch& watch)
{
    // The async policy is needed: a deferred call would not run until get(), and wait_for would
    // never report it as ready. The watch is held by reference and must outlive the future.
    return std::async(std::launch::async,
                      [&watch]
                      {
                          unsigned changes = 0;
                          const eWait wait = watch.Wait(changes);
                          return sResult{wait, changes};
                      });
}

sResult _Get(std::future<sResult>& result, cPXPlatformFolderWatch& watch)
{
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "no change reported";
        // Ends the blocked Wait, without which get() below would never return.
        watch.Interrupt();
    }
    return result.get();
}

// Waits until a batch holds one of the wanted kinds; every kind seen on the way is kept in all.
bool _WaitFor(cPXPlatformFolderWatch& watch, unsigned wanted, unsigned& all)
{
    all = 0;
    for (;;)
    {
        auto result = _WaitAsync(watch);
        const sResult got = _Get(result, watch);
        // Also reached after _Get has interrupted a silent watch, so the loop cannot go on without
        // changes.
        if (got.wait != eWait::Changed)
            return false;
        // If last-write is wanted and the first batch holds only file names, the loop waits again
        // and all ends up with both bits.
        all |= got.changes;
        if (got.changes & wanted)
            return true;
    }
}

class FolderWatchTest : public cTestFolder
{
protected:
    std::string Folder() const { return PathOf("watched"); }
    void SetUp() override
    {
        cTestFolder::SetUp();
        MakeFolder("watched");
    }
};

} // namespace

TEST_F(FolderWatchTest, ReportsTheKindsOfChangeAskedFor)
{
    cPXPlatformFolderWatch watch;
    const unsigned mask = kPXWatchFileNames | kPXWatchLastWrite;
    ASSERT_TRUE(watch.Open(Folder().c_str(), mask, false));

    struct sStep
    {
        const char* what;
        std::function<void()> act;
        unsigned expected;
    };
    // The steps build on one another: a.txt is made, written, renamed to b.txt and removed under
    // that name.
    const sStep steps[] = {
        {"create", [&] { WriteFile("watched/a.txt", ""); }, kPXWatchFileNames},
        {"write", [&] { WriteFile("watched/a.txt", "more"); }, kPXWatchLastWrite},
        {"rename",
         [&] { std::filesystem::rename(PathOf("watched/a.txt"), PathOf("watched/b.txt")); },
         kPXWatchFileNames},
        {"remove", [&] { std::filesystem::remove(PathOf("watched/b.txt")); }, kPXWatchFileNames},
    };
    for (const sStep& step : steps)
    {
        step.act();
        unsigned all = 0;
        EXPECT_TRUE(_WaitFor(watch, step.expected, all)) << step.what;
        // No kind outside the mask may appear, even in batches passed over on the way.
        EXPECT_EQ(all & ~mask, 0u) << step.what;
    }
}

TEST_F(FolderWatchTest, FolderNamesAreTheirOwnKind)
{
    cPXPlatformFolderWatch watch;
    ASSERT_TRUE(watch.Open(Folder().c_str(), kPXWatchFolderNames, false));
    // Made before the folder, so its event would come first. That all holds nothing but the folder
    // bit shows it was left out.
    WriteFile("watched/file.txt", "not a folder");
    MakeFolder("watched/sub");
    unsigned all = 0;
    EXPECT_TRUE(_WaitFor(watch, kPXWatchFolderNames, all));
    EXPECT_EQ(all, kPXWatchFolderNames);
}

TEST_F(FolderWatchTest, SubFoldersOldAndNewAreWatchedWhenAsked)
{
    // Exists before Open, so it tests that folders already there are watched at every depth.
    MakeFolder("watched/old/deep");
    cPXPlatformFolderWatch watch;
    ASSERT_TRUE(watch.Open(Folder().c_str(), kPXWatchFileNames, true));
    unsigned all = 0;
    WriteFile("watched/old/deep/x.txt", "");
    EXPECT_TRUE(_WaitFor(watch, kPXWatchFileNames, all));

    // A file made at once in a new folder is reported, whether its own event or the look into
    // the folder when its watch is added comes first.
    MakeFolder("watched/new/inner");
    WriteFile("watched/new/inner/y.txt", "");
    EXPECT_TRUE(_WaitFor(watch, kPXWatchFileNames, all));
    WriteFile("watched/new/inner/z.txt", "");
    EXPECT_TRUE(_WaitFor(watch, kPXWatchFileNames, all)) << "the new folder is watched";
}

TEST_F(FolderWatchTest, SubFoldersAreLeftAloneUnlessAsked)
{
    MakeFolder("watched/sub");
    cPXPlatformFolderWatch watch;
    ASSERT_TRUE(watch.Open(Folder().c_str(), kPXWatchFileNames, false));
    WriteFile("watched/sub/hidden.txt", "");
    WriteFile("watched/seen.txt", "");
    unsigned all = 0;
    EXPECT_TRUE(_WaitFor(watch, kPXWatchFileNames, all));
    auto result = _WaitAsync(watch);
    // The first wait has used up the report for seen.txt. Had hidden.txt been reported separately,
    // this wait would end at once.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "one report for the one file of the folder itself";
    watch.Interrupt();
    EXPECT_EQ(_Get(result, watch).wait, eWait::Interrupted);
}

TEST_F(FolderWatchTest, InterruptEndsAWaitAndEveryLaterOne)
{
    cPXPlatformFolderWatch watch;
    ASSERT_TRUE(watch.Open(Folder().c_str(), kPXWatchFileNames, false));
    auto result = _WaitAsync(watch);
    // May come before the other thread has reached Wait. The result is the same, because an
    // interruption lasts until the next Open.
    watch.Interrupt();
    EXPECT_EQ(_Get(result, watch).wait, eWait::Interrupted);
    // A value that Wait must overwrite, so the check for 0 proves that it was set.
    unsigned changes = 99;
    EXPECT_EQ(watch.Wait(changes), eWait::Interrupted);
    EXPECT_EQ(changes, 0u);

    ASSERT_TRUE(watch.Open(Folder().c_str(), kPXWatchFileNames, false));
    WriteFile("watched/z.txt", "");
    unsigned all = 0;
    EXPECT_TRUE(_WaitFor(watch, kPXWatchFileNames, all)) << "opening again clears the interruption";
}

TEST_F(FolderWatchTest, MissingFolderOrFileCannotBeWatched)
{
    cPXPlatformFolderWatch watch;
    EXPECT_FALSE(watch.Open(PathOf("missing").c_str(), kPXWatchFileNames, false));
    WriteFile("plain.txt", "");
    EXPECT_FALSE(watch.Open(PathOf("plain.txt").c_str(), kPXWatchFileNames, false));
    EXPECT_FALSE(watch.Open(nullptr, kPXWatchFileNames, false));
    unsigned changes = 0;
    // No Open has succeeded, so Wait fails at once instead of blocking the test's thread.
    EXPECT_EQ(watch.Wait(changes), eWait::Failed);
}
