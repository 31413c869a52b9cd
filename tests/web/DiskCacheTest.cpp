/*
 * Drives the disk cache through its public calls on a scratch folder and a fake clock, then checks
 * results, entries and the files left on disk. A test starts a cache on the folder, adds text or
 * files under an address, moves the clock where expiry matters, and looks again. Memory blocks and
 * files are two forms of the same entry, and several tests follow an entry from one form to the
 * other. The index tests write or read the ini file directly, so they depend on Init loading it
 * and Shutdown saving it.
 */
#include "WebScratch.h"

#include "tests/util/FakeClock.h"
#include "util/PXMemory.h"
#include "util/cPXFile.h"
#include "util/cPXIniFile.h"
#include "web/www/cKWDiskCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

namespace
{

// The time at which each test starts. It also fixes the expected names and dates: a lifetime of 60
// expires at 1000000060, and the first file name made at this time begins with 1000000000.
constexpr Sint64 kCacheNow = 1000000000;

// Looks only at the folder's top level and compares the last extension, so 1.gif.cache counts and
// notes.txt does not. The set makes the comparison independent of directory order. A missing
// folder makes the iterator throw.
std::set<std::string> _CacheFiles(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".cache")
            names.insert(entry.path().filename().string());
    return names;
}

// The cache under test is a local of each test body, so it is destroyed before the clock and the
// scratch folder it works with.
class DiskCache : public ::testing::Test
{
protected:
    DiskCache() : mScratch("cache")
    {
        mClock.SetCalendarSeconds(kCacheNow);
        // The path ends in a separator, which is why the tests can write mFolder + name for a file
        // inside it.
        mFolder = mScratch.Folder("HTTPCache");
    }
    // The folder has to be set before Init, because Init reads the index there and deletes the
    // .cache files no entry names. A failed assertion leaves only this helper; the test body goes
    // on with the failure recorded.
    void _Start(cKWDiskCache& cache)
    {
        ASSERT_TRUE(cache.SetDirectory(cPXString(mFolder)));
        ASSERT_TRUE(cache.Init());
    }
    // Adds the characters without the terminating zero, so "abc" has size 3. The true argument
    // keeps the cache from taking over the literal, as it does with a block passed with false. The
    // flag 7 is what the index test later expects to read back.
    bool _AddText(cKWDiskCache& cache, const char* url, const char* text, Sint32 lifetime = -1)
    {
        return cache.AddData(url, const_cast<char*>(text), static_cast<Uint32>(std::strlen(text)),
                             true, 7, lifetime);
    }
    std::string _Data(cKWDiskCache& cache, const char* url)
    {
        cKWDiskCacheData* data = nullptr;
        if (!cache.GetData(url, &data))
            return "<none>";
        // GetData hands out a counted reference, so the bytes are copied before it is released.
        // Without the release the block would outlive its entry.
        std::string bytes(reinterpret_cast<const char*>(data->buffer), data->size);
        data->Release();
        return bytes;
    }

    cFakeClock mClock;
    cWebScratchFolder mScratch;
    std::string mFolder;
};

// A lifetime of -1 takes the default, 432000 seconds or five days, and -2 means no expiry. For
// 0x7ffffff0 the sum would be 3147483632, more than a signed 32-bit time holds, so the expiry
// becomes never instead of wrapping to a date in the past. The same address is added in each pass,
// which also shows that a new add replaces the old expiry.
TEST_F(DiskCache, LifetimesGiveExpiries)
{
    cKWDiskCache cache;
    _Start(cache);
    const struct
    {
        Sint32 lifetime;
        Sint32 expiry;
    } cases[] = {
        {-1, kCacheNow + 432000},
        {-2, kKWDiskCacheNever},
        {60, kCacheNow + 60},
        {0x7ffffff0, kKWDiskCacheNever},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lifetime);
        ASSERT_TRUE(_AddText(cache, "http://h/doc", "x", c.lifetime));
        cKWDiskCacheEntry entry;
        ASSERT_TRUE(cache.CopyEntry("http://h/doc", entry));
        EXPECT_EQ(entry.expiry, c.expiry);
        EXPECT_EQ(entry.created, kCacheNow);
    }
    // After this an add with lifetime -1 behaves like -2.
    cache.SetDefaultLifetime(-2);
    ASSERT_TRUE(_AddText(cache, "http://h/doc", "x"));
    EXPECT_EQ(cache.GetEntry("http://h/doc", nullptr), true);
    // This is 2147483646, one second short of the largest signed 32-bit time, which the index
    // stores for entries that never expire. An entry with the former default would have expired
    // long before.
    mClock.SetCalendarSeconds(0x7ffffffe);
    EXPECT_TRUE(cache.IsCached("http://h/doc"));
}

// The entry is added with lifetime 10, so its expiry is 1000000010. At exactly that second it
// already counts as expired. GetEntry does not judge expiry, while IsCached does and drops the
// entry, so the order of the two calls matters here.
TEST_F(DiskCache, ExpiredEntriesGoWhenLookedUp)
{
    cKWDiskCache cache;
    _Start(cache);
    ASSERT_TRUE(_AddText(cache, "http://h/a", "abc", 10));
    EXPECT_TRUE(cache.HasData("http://h/a"));
    EXPECT_FALSE(cache.HasFile("http://h/a"));
    EXPECT_EQ(_Data(cache, "http://h/a"), "abc");
    mClock.SetCalendarSeconds(kCacheNow + 10);
    EXPECT_TRUE(cache.GetEntry("http://h/a", nullptr)) << "a plain look at the entry keeps it";
    EXPECT_FALSE(cache.IsCached("http://h/a"));
    EXPECT_FALSE(cache.GetEntry("http://h/a", nullptr));
    EXPECT_EQ(cache.GetSize("http://h/a"), 0u);
}

// The add of the old entry is operation 1 and the loop supplies 2 to 40, so the next add is the
// forty-first. The old entry expires after 5 seconds and is 100 seconds old by then, yet stays
// until the sweep.
TEST_F(DiskCache, SweepsOnTheFortyFirstCountedOperation)
{
    cKWDiskCache cache;
    _Start(cache);
    ASSERT_TRUE(_AddText(cache, "http://h/old", "x", 5)); // counted: 1
    mClock.SetCalendarSeconds(kCacheNow + 100);
    // These calls ask for another address on purpose: IsCached on the old one would drop it as
    // expired, and the sweep would have nothing left to show.
    for (int i = 0; i < 5; ++i)
    {
        // None of these count.
        cache.IsCached("http://h/other");
        cache.HasData("http://h/other");
        cache.HasFile("http://h/other");
        cKWDiskCacheEntry copy;
        cache.CopyEntry("http://h/other", copy);
    }
    for (int i = 2; i <= 40; ++i)
    {
        // Each of the four calls fails, since the address has no entry and the file to add does
        // not exist, but a failed operation counts as well. For example i = 2 asks for a path, 3
        // adds a file, 4 removes and 5 asks for data.
        switch (i % 4)
        {
        case 0: cache.Remove("http://h/other"); break;
        case 1: cache.GetData("http://h/other", nullptr); break;
        case 2: cache.GetFilePath("http://h/other", nullptr); break;
        default: cache.AddFile("http://h/other", cPXString(mScratch.Path("missing.txt")), false, 0, -1); break;
        }
    }
    EXPECT_TRUE(cache.GetEntry("http://h/old", nullptr)) << "forty operations do not sweep";
    ASSERT_TRUE(_AddText(cache, "http://h/new", "y", -1));
    EXPECT_FALSE(cache.GetEntry("http://h/old", nullptr)) << "the forty-first sweeps";
    EXPECT_TRUE(cache.GetEntry("http://h/new", nullptr));
}

// A file handed out stays while its reader holds it, whichever way its entry goes meanwhile, and
// goes at the last release; a file an entry names again is kept.
TEST_F(DiskCache, AHeldFileOutlastsItsEntry)
{
    cKWDiskCache cache;
    _Start(cache);
    // Writes straight into the cache folder, so AddFile takes the file under its own name instead
    // of copying it. The held path and the entry's file are then the same file.
    const auto spooled = [&](const char* name, const char* text)
    {
        const std::string path = mFolder + name;
        cWebScratchFolder::Write(path, text);
        return cPXString(path);
    };
    const struct
    {
        const char* name;
        // One way for the entry to lose its file while readers hold it. Each drop checks its own
        // effect, and the loop checks what happens to the file.
        std::function<void(const cPXString& url)> drop;
    } cases[] = {
        {"a newer response of its address", [&](const cPXString& url)
         { EXPECT_TRUE(cache.AddFile(url, spooled("2.cache", "new"), false, 1, 60)); }},
        {"an expiry seen on lookup",
         [&](const cPXString& url)
         {
             // The entry lives 60 seconds, so this is well past its expiry. The loop sets the
             // clock back before the next case.
             mClock.SetCalendarSeconds(kCacheNow + 1000);
             EXPECT_FALSE(cache.IsCached(url));
         }},
        {"a removal", [&](const cPXString& url) { EXPECT_TRUE(cache.Remove(url)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mClock.SetCalendarSeconds(kCacheNow);
        const cPXString url("http://h/pic2.png");
        // The file is written anew in each pass, because the last release of the pass before
        // deleted it.
        const cPXString first = spooled("1.cache", "old");
        ASSERT_TRUE(cache.AddFile(url, first, false, 1, 60));
        cPXString handed;
        ASSERT_TRUE(cache.GetFilePath(url, &handed));
        EXPECT_EQ(handed, first);
        // Holds are counted, so two of them need two releases. They must be taken before the drop,
        // since an entry that goes without a holder takes its file along.
        ASSERT_TRUE(cache.HoldFile(handed));
        ASSERT_TRUE(cache.HoldFile(handed));
        c.drop(url);
        EXPECT_EQ(cWebScratchFolder::Read(first.str()), "old") << "kept for its reader";
        cache.ReleaseFile(handed);
        EXPECT_TRUE(std::filesystem::exists(first.str())) << "a second reader still holds it";
        cache.ReleaseFile(handed);
        EXPECT_FALSE(std::filesystem::exists(first.str())) << "gone with the last release";
        // The first case leaves a newer entry on 2.cache under this address. Removing it lets each
        // pass start without an entry; after the other cases there is nothing to remove.
        cache.Remove(url);
    }

    // Holding a file that no entry drops deletes nothing; paths outside the folder are not held.
    const cPXString kept = spooled("3.cache", "kept");
    ASSERT_TRUE(cache.AddFile(cPXString("http://h/kept"), kept, false, 1, 60));
    ASSERT_TRUE(cache.HoldFile(kept));
    cache.ReleaseFile(kept);
    EXPECT_TRUE(std::filesystem::exists(kept.str()));
    EXPECT_FALSE(cache.HoldFile(cPXString(mScratch.Path("outside.cache"))));
    // The entry's own file added again under its address stays.
    EXPECT_TRUE(cache.AddFile(cPXString("http://h/kept"), kept, false, 1, 60));
    EXPECT_EQ(cWebScratchFolder::Read(kept.str()), "kept");
}

TEST_F(DiskCache, FileNamesCarryTheCleanedExtension)
{
    const struct
    {
        const char* url;
        const char* extension;
    } cases[] = {
        {"http://h/pic.gif", ".gif"},
        {"http://h/page.html?x", ".htmlx"},
        {"http://h/pic.j-pg", ".jpg"},
        {"http://www.h/", ".h"},
        {"http://h/a.abcdefgh", ""},
        {"http://h/a.abcdefg", ".abcdefg"},
        {"http://h/a.", ""},
        {"http://h/none", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_STREQ(KWDiskCacheExtension(c.url).c_str(), c.extension);
    }

    cKWDiskCache cache;
    _Start(cache);
    cPXString first, second;
    // A name is the current time, the extension and .cache. The call also creates the file, and so
    // the second call, at the same time and for the same address, finds 1000000000 taken and goes
    // down to 999999999.
    ASSERT_TRUE(cache.MakeFileName("http://h/pic.gif", first));
    ASSERT_TRUE(cache.MakeFileName("http://h/pic.gif", second));
    EXPECT_STREQ(first.c_str(), "1000000000.gif.cache");
    EXPECT_STREQ(second.c_str(), "999999999.gif.cache") << "counts down past a taken name";
    EXPECT_TRUE(std::filesystem::exists(mFolder + first.str())) << "the name is reserved";

    cPXFile file;
    const cPXString elsewhere(mScratch.Folder(""));
    // The folder passed here takes the place of the cache's own for this one file.
    ASSERT_TRUE(cache.CreateFile("http://h/x.png", file, &elsewhere));
    cPXString path;
    file.GetPath(path);
    EXPECT_EQ(path.str(), mScratch.Folder("") + "1000000000.png.cache");
}

TEST_F(DiskCache, GivesUpAfterTenThousandTakenNames)
{
    cKWDiskCache cache;
    _Start(cache);
    // Takes the names from 1000000000 down to 999990001 for addresses without an extension. The
    // files must be written after _Start, as Init would delete them as orphans.
    for (Sint64 n = kCacheNow; n > kCacheNow - 10000; --n)
        cWebScratchFolder::Write(mFolder + std::to_string(n) + ".cache", "");
    cPXString name;
    EXPECT_FALSE(cache.MakeFileName("http://h/none", name));
    const std::string outside = mScratch.Path("page");
    cWebScratchFolder::Write(outside, "outside");
    // A file from outside has to be copied in under a new name, so the add fails when none is
    // free.
    EXPECT_FALSE(cache.AddFile("http://h/none", cPXString(outside), true, 0, -1));

    // Data in memory needs no file name until a path is asked for. That request fails here, and
    // the entry must keep its data all the same.
    ASSERT_TRUE(_AddText(cache, "http://h/memory", "kept in memory"));
    cPXString path;
    EXPECT_FALSE(cache.GetFilePath("http://h/memory", &path)) << "no name left for its file";
    EXPECT_EQ(_Data(cache, "http://h/memory"), "kept in memory");

    ASSERT_TRUE(cache.MakeFileName("http://h/one.gif", name));
    EXPECT_STREQ(name.c_str(), "1000000000.gif.cache") << "another extension is free";
}

TEST_F(DiskCache, GetDataReadsFilesAndDropsBrokenOnes)
{
    cKWDiskCache cache;
    _Start(cache);
    const std::string inside = mFolder + "5.html.cache";
    cWebScratchFolder::Write(inside, "<html>");
    ASSERT_TRUE(cache.AddFile("http://h/a.html", cPXString(inside), false, 1, -1));
    EXPECT_EQ(cache.GetSize("http://h/a.html"), 6u);
    cKWDiskCacheEntry entry;
    ASSERT_TRUE(cache.CopyEntry("http://h/a.html", entry));
    EXPECT_STREQ(entry.fileName.c_str(), "5.html.cache") << "a file inside keeps its name";
    // A file's bytes are not loaded when it is added. The first GetData reads them, and the entry
    // holds them in memory from then on.
    EXPECT_FALSE(cache.HasData("http://h/a.html"));
    EXPECT_EQ(_Data(cache, "http://h/a.html"), "<html>");
    EXPECT_TRUE(cache.HasData("http://h/a.html"));

    const std::string outside = mScratch.Path("page.txt");
    cWebScratchFolder::Write(outside, "outside");
    ASSERT_TRUE(cache.AddFile("http://h/b.txt", cPXString(outside), false, 1, -1));
    ASSERT_TRUE(cache.CopyEntry("http://h/b.txt", entry));
    EXPECT_STREQ(entry.fileName.c_str(), "1000000000.txt.cache") << "copied in";
    EXPECT_TRUE(std::filesystem::exists(outside));

    // Emptying the file behind the cache's back makes it unreadable as data. GetData then fails
    // and drops both entry and file; the copied entry still gives the name to check.
    cWebScratchFolder::Write(mFolder + entry.fileName.str(), "");
    EXPECT_EQ(_Data(cache, "http://h/b.txt"), "<none>");
    EXPECT_FALSE(cache.GetEntry("http://h/b.txt", nullptr));
    EXPECT_FALSE(std::filesystem::exists(mFolder + entry.fileName.str()));

    const std::string empty = mScratch.Path("empty.txt");
    cWebScratchFolder::Write(empty, "");
    EXPECT_FALSE(cache.AddFile("http://h/c.txt", cPXString(empty), true, 1, -1));
    EXPECT_FALSE(cache.GetEntry("http://h/c.txt", nullptr));
}

TEST_F(DiskCache, DataBlocksAreSharedAndTakenOver)
{
    cKWDiskCache cache;
    _Start(cache);
    // The block comes from PXAlloc because the cache takes it over. The equal pointers below show
    // that it was not copied.
    auto* owned = static_cast<char*>(PXAlloc(4));
    std::memcpy(owned, "abcd", 4);
    ASSERT_TRUE(cache.AddData("http://h/owned", owned, 4, false, 0, -1));
    cKWDiskCacheData* data = nullptr;
    ASSERT_TRUE(cache.GetData("http://h/owned", &data));
    EXPECT_EQ(static_cast<void*>(data->buffer), static_cast<void*>(owned));
    // One reference belongs to the entry and one to the caller. Remove gives up the first, so the
    // bytes stay readable until the caller's own Release.
    EXPECT_EQ(data->refCount, 2u);
    cache.Remove("http://h/owned");
    EXPECT_EQ(data->refCount, 1u) << "the caller's reference outlives the entry";
    EXPECT_EQ(std::memcmp(data->buffer, "abcd", 4), 0);
    data->Release();

    EXPECT_FALSE(cache.AddData("", owned, 4, true, 0, -1));
    EXPECT_FALSE(cache.AddData("http://h/none", nullptr, 4, true, 0, -1));
}

TEST_F(DiskCache, IndexSurvivesARestart)
{
    {
        cKWDiskCache cache;
        _Start(cache);
        ASSERT_TRUE(_AddText(cache, "http://h/a,b,c.gif?x=1,2", "commas", 600));
        ASSERT_TRUE(_AddText(cache, "http://h/plain", "plain", -2));
        cPXString path;
        // Asking for a path writes this entry to a file now. The other entry is in memory only,
        // and its data still has to reach a file for the restart.
        ASSERT_TRUE(cache.GetFilePath("http://h/plain", &path));
        EXPECT_EQ(cWebScratchFolder::Read(path.str()), "plain");
        ASSERT_TRUE(cache.Shutdown());
    }
    cPXIniFile ini{cPXString(mFolder + "FileCache.ini")};
    cPXString first, second;
    ASSERT_TRUE(ini.GetValue("Cache Entries", "CacheEntry00000", first));
    ASSERT_TRUE(ini.GetValue("Cache Entries", "CacheEntry00001", second));
    // The two lines are joined because the order of the entries in the index is not part of the
    // check.
    const std::string lines = first.str() + "\n" + second.str();
    EXPECT_NE(lines.find("http://h/a,b,c.gif?x=1,2,"), std::string::npos) << lines;
    // After the address come seven fields: file name, size, flag, lifetime, creation, last access
    // and expiry. For "commas" that is 6 bytes, flag 7, lifetime 600 and expiry 1000000600. The
    // address may hold commas itself, so it can only be told apart by counting fields from the
    // end.
    EXPECT_NE(lines.find(".cache,6,7,600,1000000000,1000000000,1000000600"), std::string::npos)
        << lines;
    // The lifetime -2 is written as an unsigned number, 4294967294, and has to come back as -2
    // after the restart.
    EXPECT_NE(lines.find(",5,7,4294967294,1000000000,1000000000,2147483647"), std::string::npos)
        << lines;

    // A hundred seconds of the 600 have passed, so the first entry is still valid when the index
    // is read.
    mClock.SetCalendarSeconds(kCacheNow + 100);
    cKWDiskCache cache;
    _Start(cache);
    EXPECT_EQ(_Data(cache, "http://h/a,b,c.gif?x=1,2"), "commas");
    EXPECT_EQ(_Data(cache, "http://h/plain"), "plain");
    cKWDiskCacheEntry entry;
    ASSERT_TRUE(cache.CopyEntry("http://h/plain", entry));
    EXPECT_EQ(entry.expiry, kKWDiskCacheNever);
    EXPECT_EQ(entry.lifetime, -2);
    EXPECT_EQ(entry.flag, 7u);
}

TEST_F(DiskCache, ReadingTheIndexDropsBadEntriesAndOrphans)
{
    std::filesystem::create_directories(mFolder);
    // Each file holds four bytes, matching the size 4 that most index lines give.
    for (const char* name : {"1.cache", "2.cache", "3.cache", "4.cache", "orphan.cache"})
        cWebScratchFolder::Write(mFolder + name, "data");
    cWebScratchFolder::Write(mFolder + "notes.txt", "kept");
    // Only the first line is good. The others are too large, expired one second ago, without a
    // file, two fields short, and with a size beyond 32 bits. Their files, and the orphan, go
    // because no kept entry names them.
    cWebScratchFolder::Write(
        mFolder + "FileCache.ini",
        "[Cache Entries]\n"
        "CacheEntry00000 = http://h/ok,1.cache,4,0,600,999999000,2000000000,1000000600\n"
        "CacheEntry00001 = http://h/big,2.cache,4000001,0,600,999999000,999999000,1000000600\n"
        "CacheEntry00002 = http://h/old,3.cache,4,0,600,999999000,999999000,999999999\n"
        "CacheEntry00003 = http://h/gone,9.cache,4,0,600,999999000,999999000,1000000600\n"
        "CacheEntry00004 = http://h/short,4.cache,4,0,600,1000000600\n"
        "CacheEntry00005 = http://h/huge,4.cache,99999999999999,0,600,1,1,1000000600\n");
    cKWDiskCache cache;
    _Start(cache);
    EXPECT_TRUE(cache.IsCached("http://h/ok"));
    for (const char* url : {"http://h/big", "http://h/old", "http://h/gone", "http://h/short",
                            "http://h/huge"})
        EXPECT_FALSE(cache.GetEntry(url, nullptr)) << url;
    cKWDiskCacheEntry entry;
    ASSERT_TRUE(cache.CopyEntry("http://h/ok", entry));
    EXPECT_EQ(entry.lastAccess, kCacheNow) << "a time ahead of now is brought back";
    EXPECT_EQ(_CacheFiles(mFolder), std::set<std::string>({"1.cache"}));
    EXPECT_TRUE(std::filesystem::exists(mFolder + "notes.txt"));
}

TEST_F(DiskCache, IndexNamesNeverReachOutsideTheFolder)
{
    // The sentinel lies beside the cache folder, so ../sentinel.cache would reach it if the name
    // were joined to the folder unchecked.
    const std::string sentinel = mScratch.Path("sentinel.cache");
    cWebScratchFolder::Write(sentinel, "keep");
    std::filesystem::create_directories(mFolder + "sub");
    cWebScratchFolder::Write(mFolder + "sub/inner.cache", "keep");
    std::filesystem::create_directories(mFolder);
    cWebScratchFolder::Write(
        mFolder + "FileCache.ini",
        "[Cache Entries]\n"
        // Oversized and expired entries have their files deleted, and a loaded one's file goes
        // at its purge: none of these names may be followed.
        "CacheEntry00000 = http://h/a,../sentinel.cache,4000001,0,0,0,0,1000000600\n"
        "CacheEntry00001 = http://h/b,..\\sentinel.cache,4,0,0,0,0,5\n"
        "CacheEntry00002 = http://h/c,sub/inner.cache,4,0,0,0,0,1000000600\n"
        "CacheEntry00003 = http://h/d,..,4,0,0,0,0,5\n"
        "CacheEntry00004 = http://h/e,.,4,0,0,0,0,5\n"
        "CacheEntry00005 = http://h/f,,4,0,0,0,0,5\n"
        "CacheEntry00006 = http://h/g,/etc/hostname,4,0,0,0,0,1000000600\n");
    {
        // The cache lives in its own scope, so whatever its destructor does to files has happened
        // before the checks below.
        cKWDiskCache cache;
        _Start(cache);
        for (const char* url : {"http://h/a", "http://h/b", "http://h/c", "http://h/d", "http://h/e",
                                "http://h/f", "http://h/g"})
        {
            EXPECT_FALSE(cache.GetEntry(url, nullptr)) << url;
            cache.Remove(url);
        }
    }
    EXPECT_EQ(cWebScratchFolder::Read(sentinel), "keep");
    EXPECT_EQ(cWebScratchFolder::Read(mFolder + "sub/inner.cache"), "keep");
    // The names "..", "." and the empty one stand for a folder and not a file, so the cache folder
    // itself must also survive.
    EXPECT_TRUE(std::filesystem::is_directory(mFolder));
}

TEST_F(DiskCache, DefaultFolderAndDirectorySetUp)
{
    cKWDiskCache cache;
    EXPECT_FALSE(cache.SetDirectory(""));
    const std::string nested = mScratch.Path("a/b/c");
    ASSERT_TRUE(cache.SetDirectory(cPXString(nested)));
    cPXString folder;
    cache.GetDirectory(folder);
    // SetDirectory adds the missing separator and creates the whole chain of folders at once.
    EXPECT_EQ(folder.str(), nested + "/");
    EXPECT_TRUE(std::filesystem::is_directory(nested));

    // The default folder lies in the temporary folder: point that into the scratch folder, so the
    // orphan sweep of Init never meets another program's files.
    const char* previous = std::getenv("TMPDIR");
    // Copied, because the pointer from getenv need not stay valid once the variable is set again.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", mScratch.Path("tmp").c_str(), 1);
    std::filesystem::create_directories(mScratch.Path("tmp"));
    cKWDiskCache fresh;
    const bool started = fresh.Init();
    // The variable is restored before the result is asserted. A failed assertion leaves the test
    // at once and would otherwise leave later tests with the changed folder.
    if (previous != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_TRUE(started);
    fresh.GetDirectory(folder);
    EXPECT_EQ(folder.str(), mScratch.Path("tmp") + "/Kelvor Network Cache/");
    EXPECT_TRUE(std::filesystem::is_directory(folder.str()));
    EXPECT_EQ(fresh.GetSizeLimit(), 3000000u);
    EXPECT_EQ(fresh.GetItemSizeLimit(), 500000u);
}

} // namespace
