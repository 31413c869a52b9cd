/*
 * Runs a background file copier over real files in a temporary folder and checks what it leaves on
 * disk. cTestCopier replaces the stored preference, the folder lookup and the pause, so that a
 * test can steer the worker thread and watch it through atomics. A test writes sources under media
 * and a FileList.txt, then calls Init and after it Start, and waits by polling with a limit.
 * Copies appear under data; files ending in .inc beside them are the copier's record of a copy in
 * progress.
 */
#include "app/cVYRBackgroundFileCopier.h"

#include "AppTestFolder.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Sizes below are built from the copier's own step: a progress file called name.2.inc claims two
// of these steps and has to be that long.
constexpr Uint32 kMiB = cVYRBackgroundFileCopier::kProgressStepBytes;

// A copier over two test folders, with its preference kept here and its pauses under the test's
// control: no pause at all unless a test asks the first one to wait for a stop.
class cTestCopier : public cVYRBackgroundFileCopier
{
public:
    cTestCopier(std::string data, std::string media)
        : mData(std::move(data)), mMedia(std::move(media))
    {
    }

    // The worker thread writes these while the test thread polls them, hence the atomics.
    std::atomic<bool> preference{true};
    std::atomic<Uint32> stores{0};
    std::atomic<Uint32> pauses{0};
    // A plain bool, so it has to be set before Start, while no worker can be reading it.
    bool waitInFirstPause = false;

protected:
    bool _GetPreferenceFlag() override { return preference; }
    void _StorePreferenceFlag(bool enabled) override
    {
        // The flag changes before the count rises. A test that wakes on the flag therefore has to
        // stop the worker before it reads the count, as CopyAll does.
        preference = enabled;
        ++stores;
    }
    void _GetDataFolders(cPXString& data, cPXString& mediaData) override
    {
        data.FromChar(mData.c_str());
        mediaData.FromChar(mMedia.c_str());
    }
    void _Throttle(Uint32 microseconds) override
    {
        // The count goes up before the wait, so a test that sees 1 knows the worker has reached
        // its first pause. That pause is 60,000,000 microseconds, a whole minute, and the test
        // relies on a stop to cut it short.
        if (++pauses == 1 && waitInFirstPause)
            cVYRBackgroundFileCopier::_Throttle(60000000);
        (void)microseconds;
    }

private:
    std::string mData;
    std::string mMedia;
};

class BackgroundFileCopierTest : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        cAppTestFolder::SetUp();
        MakeFolder("data");
        MakeFolder("media");
        copier = new cTestCopier(PathOf("data/"), PathOf("media/"));
        copier->SetListFilePath(cPXString(PathOf("FileList.txt").c_str()));
    }
    void TearDown() override
    {
        // A test that fails early can leave the worker busy, so the copier goes before the base
        // class tears the folder down.
        copier.Reset();
        cAppTestFolder::TearDown();
    }

    // Starts the copier and waits until the worker has gone through the whole list, which it
    // marks by turning the preference off.
    void CopyAll()
    {
        ASSERT_TRUE(copier->Init());
        ASSERT_TRUE(copier->Start());
        ASSERT_TRUE(copier->IsRunning());
        // Waits at most 1000 times 10 ms, about ten seconds, so a stuck worker fails the test and
        // does not hang it.
        for (int i = 0; i < 1000 && copier->preference; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(copier->preference) << "the worker did not finish the list";
        // The worker itself turned the preference off and may still be on its way out; after Stop
        // the files and counts can be read.
        copier->Stop();
    }

    static std::string Pattern(Uint32 size, char seed)
    {
        std::string bytes(size, '\0');
        // The term i * 7 alone repeats after 256 bytes, so i / 4099 is added to make misplaced
        // blocks show. With seed 'a' (97) the bytes start 97, 104, 111; byte 4099 is 119, where
        // the first term alone would give 118.
        for (Uint32 i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(seed + i * 7 + i / 4099);
        return bytes;
    }

    std::vector<std::string> ProgressFiles(const std::string& folder) const
    {
        std::vector<std::string> found;
        // Looks in this one folder and not below it, and the folder has to exist or the iterator
        // throws. The extension is the last suffix, so big.dat.1.inc counts.
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder)))
            if (entry.path().extension() == ".inc")
                found.push_back(entry.path().filename().string());
        return found;
    }

    cKWRefPtr<cTestCopier> copier;
};

} // namespace

TEST_F(BackgroundFileCopierTest, AnswersItsIdsOnly)
{
    const struct
    {
        Uint32 iid;
        bool answered;
    } cases[] = {{1, true},
                 {kVYRFileCopierIID, true},
                 {kVYRBackgroundFileCopierCID, true},
                 {0x12345678, false}};
    for (const auto& c : cases)
    {
        void* out = nullptr;
        EXPECT_EQ(copier->QueryInterface(c.iid, &out), c.answered) << std::hex << c.iid;
        if (out)
        {
            // The answer has to be the address of the cIVYRFileCopier part, since the caller casts
            // the void pointer straight back to that type.
            EXPECT_EQ(out, static_cast<cIVYRFileCopier*>(copier.get()));
            static_cast<cIVYRFileCopier*>(out)->Release();
        }
    }
}

TEST_F(BackgroundFileCopierTest, SettingsKeepTheirBounds)
{
    EXPECT_EQ(copier->GetSpeed(), 50u);
    copier->SetSpeed(250);
    EXPECT_EQ(copier->GetSpeed(), 100u);
    copier->SetSpeed(0);
    EXPECT_EQ(copier->GetSpeed(), 0u);
    // The call returns the count after the change, up for true and down for false.
    EXPECT_EQ(copier->AdjustCounter(true), 1u);
    EXPECT_EQ(copier->AdjustCounter(true), 2u);
    EXPECT_EQ(copier->AdjustCounter(false), 1u);

    cPXString listPath;
    ASSERT_TRUE(copier->GetListFilePath(listPath));
    EXPECT_STREQ(listPath.ToChar(), PathOf("FileList.txt").c_str());
    // Without a stored path the default sits in the application's program folder.
    cKWRefPtr<cTestCopier> fresh = new cTestCopier(PathOf("data/"), PathOf("media/"));
    // The fixture gave its copier a path, so a fresh one is needed to see the answer false.
    EXPECT_FALSE(fresh->GetListFilePath(listPath));
}

TEST_F(BackgroundFileCopierTest, IsEnabledNeedsThePreferenceAndTwoDifferentFolders)
{
    const struct
    {
        bool preference;
        const char* data;
        const char* media;
        bool enabled;
    } cases[] = {
        {true, "data/", "media/", true},  {false, "data/", "media/", false},
        {true, "data/", "data/", false},  {true, "data/", nullptr, false},
        {true, nullptr, "media/", false},
    };
    for (const auto& c : cases)
    {
        // A null in the table becomes an empty path, which stands for a folder that is not known.
        // Each row after the first breaks one condition.
        cKWRefPtr<cTestCopier> probe = new cTestCopier(c.data ? PathOf(c.data) : std::string(),
                                                       c.media ? PathOf(c.media) : std::string());
        probe->preference = c.preference;
        EXPECT_EQ(probe->IsEnabled(), c.enabled)
            << c.preference << " " << (c.data ? c.data : "-") << " " << (c.media ? c.media : "-");
    }
}

TEST_F(BackgroundFileCopierTest, ShutdownIsHarmlessBeforeInitAndWhenRepeated)
{
    EXPECT_TRUE(copier->Shutdown());
    EXPECT_TRUE(copier->Init());
    EXPECT_TRUE(copier->Shutdown());
    EXPECT_TRUE(copier->Shutdown());
    EXPECT_FALSE(copier->IsRunning());
}

TEST_F(BackgroundFileCopierTest, CopiesTheListedFilesIntoTheDataFolder)
{
    WriteFile("media/sub/a.dat", Pattern(100, 'a'));
    WriteFile("media/packs/one.pak", Pattern(40000, 'b'));
    WriteFile("media/packs/two.pak", Pattern(3, 'c'));
    WriteFile("media/packs/skip.txt", "x");
    WriteFile("media/lonely.dat", "y");
    WriteFile("outside.dat", "z");
    // The path is the last field, the third of three or the fifth of five. Spaces around a field,
    // a backslash and a wildcard in the file name are accepted, and the two entries that use them
    // are the only ones that copy anything.
    WriteFile("FileList.txt", "; a comment line\n"
                              "\n"
                              "  0, 50, sub\\a.dat  \n"
                              "1,,,2,packs/*.pak\n"
                              "lonely.dat\n"
                              "0,50,../outside.dat\n"
                              "0,50," +
                                  PathOf("outside.dat") + "\n");
    CopyAll();

    // The fixture makes only data itself, so the copier has to create data/sub and data/packs.
    EXPECT_EQ(ReadFile("data/sub/a.dat"), Pattern(100, 'a'));
    EXPECT_EQ(ReadFile("data/packs/one.pak"), Pattern(40000, 'b'));
    EXPECT_EQ(ReadFile("data/packs/two.pak"), Pattern(3, 'c'));
    // A line of a path alone names no file; a path must stay inside the source folder.
    EXPECT_FALSE(Exists("data/packs/skip.txt"));
    EXPECT_FALSE(Exists("data/lonely.dat"));
    // From media and from data alike, ../outside.dat is the same file, so a copy would not show in
    // its bytes; a progress file beside it would.
    EXPECT_FALSE(Exists("outside.dat.0.inc"));
    EXPECT_TRUE(ProgressFiles("data/packs").empty());
    EXPECT_EQ(copier->stores.load(), 1u);
}

TEST_F(BackgroundFileCopierTest, ResumesFromTheProgressFileFoundLast)
{
    const std::string source = Pattern(2 * kMiB + 5000, 'r');
    WriteFile("media/big.dat", source);
    // Both progress files hold zeros, so a resumed copy shows where it took up the work.
    WriteFile("data/big.dat.1.inc", std::string(kMiB, '\0'));
    WriteFile("data/big.dat.2.inc", std::string(2 * kMiB, '\0'));
    WriteFile("FileList.txt", "0,50,big.dat\n");
    CopyAll();

    const std::string copied = ReadFile("data/big.dat");
    ASSERT_EQ(copied.size(), source.size());
    // Either progress file may be the one found last, so the test works out which was used: zeros
    // all through the second step mean the copy resumed at 2 * kMiB, otherwise at kMiB.
    const size_t resumedAt = copied.substr(kMiB, kMiB) == std::string(kMiB, '\0') ? 2 * kMiB : kMiB;
    EXPECT_EQ(copied.substr(0, resumedAt), std::string(resumedAt, '\0'));
    EXPECT_EQ(copied.substr(resumedAt), source.substr(resumedAt));
    EXPECT_TRUE(ProgressFiles("data").empty());
}

TEST_F(BackgroundFileCopierTest, DropsAProgressFileWhoseSizeDoesNotMatchItsName)
{
    WriteFile("media/big.dat", Pattern(kMiB + 10, 'm'));
    WriteFile("data/big.dat.1.inc", "short");
    WriteFile("FileList.txt", "0,50,big.dat\n");
    CopyAll();

    // The name claims one full step but the file has 5 bytes. It is deleted and the file is not
    // copied in this run, yet the list still counts as gone through, or CopyAll would have failed.
    EXPECT_FALSE(Exists("data/big.dat"));
    EXPECT_TRUE(ProgressFiles("data").empty());
}

TEST_F(BackgroundFileCopierTest, FilesAlreadyInPlaceStartNoWorker)
{
    WriteFile("media/a.dat", "new");
    WriteFile("data/a.dat", "old");
    WriteFile("data/a.dat.0.inc", "");
    WriteFile("FileList.txt", "0,50,a.dat\n0,50,missing.dat\n");
    ASSERT_TRUE(copier->Init());
    // Start answers true even when there is nothing to do, so IsRunning tells the difference. The
    // leftover progress file of a finished copy is cleared without a worker.
    EXPECT_TRUE(copier->Start());
    EXPECT_FALSE(copier->IsRunning());
    EXPECT_EQ(ReadFile("data/a.dat"), "old");
    EXPECT_TRUE(ProgressFiles("data").empty());
}

TEST_F(BackgroundFileCopierTest, StartNeedsItsListAndTheInit)
{
    WriteFile("media/a.dat", "new");
    EXPECT_TRUE(copier->Start());
    EXPECT_FALSE(copier->IsRunning()) << "started before Init";
    ASSERT_TRUE(copier->Init());
    EXPECT_TRUE(copier->Start());
    EXPECT_FALSE(copier->IsRunning()) << "started without a list file";
    WriteFile("FileList.txt", "0,50,a.dat\n");
    // List and Init are both in place by now, which leaves the preference as the one thing that
    // holds the worker back.
    copier->preference = false;
    EXPECT_TRUE(copier->Start());
    EXPECT_FALSE(copier->IsRunning()) << "started with the preference off";
}

TEST_F(BackgroundFileCopierTest, StopFinishesTheMebibyteAndDropsThePartialCopy)
{
    WriteFile("media/big.dat", Pattern(3 * kMiB, 's'));
    WriteFile("FileList.txt", "0,50,big.dat\n");
    copier->waitInFirstPause = true;
    ASSERT_TRUE(copier->Init());
    ASSERT_TRUE(copier->Start());
    // Stop has to arrive while the worker sits in its first pause, with most of the three steps
    // still to copy.
    for (int i = 0; i < 1000 && copier->pauses == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(copier->pauses.load(), 1u);

    EXPECT_TRUE(copier->Stop());
    EXPECT_FALSE(copier->IsRunning());
    // The rest of the first mebibyte went without pauses, and then the worker ended.
    EXPECT_EQ(copier->pauses.load(), 1u);
    EXPECT_FALSE(Exists("data/big.dat"));
    EXPECT_TRUE(ProgressFiles("data").empty());
    EXPECT_TRUE(copier->preference) << "an unfinished list keeps the feature on";
}

TEST_F(BackgroundFileCopierTest, TheLastReleaseStopsTheWorker)
{
    WriteFile("media/big.dat", Pattern(2 * kMiB, 'q'));
    WriteFile("FileList.txt", "0,50,big.dat\n");
    copier->waitInFirstPause = true;
    ASSERT_TRUE(copier->Init());
    ASSERT_TRUE(copier->Start());
    for (int i = 0; i < 1000 && copier->pauses == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No Stop is called: dropping the last reference has to end the worker and clear its partial
    // copy. The pointer is empty afterwards, so the checks look at the disk alone.
    copier.Reset();
    EXPECT_FALSE(Exists("data/big.dat"));
    EXPECT_TRUE(ProgressFiles("data").empty());
}
