/*
 * Runs the file functions against real files in a temporary folder and checks both their answers
 * and the state left on disk. The fixture gives every test a file.txt containing "hello" and an
 * empty folder. The disk is inspected through std::filesystem, stat and the fixture's own helpers,
 * so the functions under test do not vouch for themselves. Refused calls matter as much as
 * successful ones: many checks make sure that a false answer left sources and targets as they
 * were.
 */
#include "util/PXFileSystem.h"
#include "util/PXPath.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

class FileSystem : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        WriteFile("file.txt", "hello");
        MakeFolder("folder");
    }

    // Paths that no one can use: one under a regular file (refused for root too), a name longer
    // than the file system takes, a path longer than the system takes, nothing.
    std::vector<std::string> BadPaths() const
    {
        return {PathOf("file.txt/inner"), PathOf(std::string(300, 'n')),
                PathOf(std::string(5000, 'p')), ""};
    }
};

} // namespace

TEST_F(FileSystem, ExistenceOfFilesAndFolders)
{
    EXPECT_TRUE(PXFileExists(PathOf("file.txt")));
    // PXFileExists accepts folders as well as files, while PXDirectoryExists accepts folders only.
    EXPECT_TRUE(PXFileExists(PathOf("folder")));
    EXPECT_TRUE(PXFileExists(PathOf("folder/")));
    EXPECT_FALSE(PXDirectoryExists(PathOf("file.txt")));
    EXPECT_TRUE(PXDirectoryExists(PathOf("folder")));
    EXPECT_TRUE(PXDirectoryExists(PathOf("folder\\")));
    EXPECT_TRUE(PXFileExists(PXToSystemPath(Root()) + "folder\\..\\file.txt"));
    std::vector<std::string> bad = BadPaths();
    bad.push_back(PathOf("missing"));
    // The loop variable hides the vector of the same name, so bad.size() in the messages is the
    // length of the path. That is enough to tell the paths apart without printing 5000 characters.
    for (const std::string& bad : bad)
    {
        EXPECT_FALSE(PXFileExists(bad)) << bad.size();
        EXPECT_FALSE(PXDirectoryExists(bad)) << bad.size();
        EXPECT_FALSE(PXPathExists(bad)) << bad.size();
        EXPECT_EQ(PXFindFile(bad), -1) << bad.size();
    }
}

TEST_F(FileSystem, PathExistsAndFindFileTakePatterns)
{
    WriteFile("folder/Shot.PNG", "12345678");
    // Patterns match without regard to case, so "*.png" finds Shot.PNG.
    EXPECT_TRUE(PXPathExists(PathOf("folder/*.png")));
    EXPECT_TRUE(PXPathExists(PathOf("folder\\Shot.*")));
    EXPECT_FALSE(PXPathExists(PathOf("folder/*.jpg")));
    EXPECT_TRUE(PXPathExists(PathOf("file.txt")));
    MakeFolder("empty");
    // An empty folder has no match even for "*", so the "." and ".." entries do not count.
    EXPECT_FALSE(PXPathExists(PathOf("empty/*")));
    EXPECT_FALSE(PXPathExists(PathOf("missing/*")));

    // The answer is the size in bytes, 5 for "hello" and 8 for "12345678". No match and a folder
    // both give -1, which keeps an empty file's 0 distinct from a failure.
    EXPECT_EQ(PXFindFile(PathOf("file.txt")), 5);
    EXPECT_EQ(PXFindFile(PathOf("folder/*.png")), 8);
    EXPECT_EQ(PXFindFile(PathOf("folder/*.jpg")), -1);
    EXPECT_EQ(PXFindFile(PathOf("folder")), -1);
}

TEST_F(FileSystem, CreatesDirectoryTrees)
{
    // Mixed, trailing and repeated separators must all lead to the same kind of tree. The third
    // tree shares a/b with the first, so existing parts have to be accepted.
    const char* trees[] = {"a/b/c", "x\\y/z\\", "a/b/d/", "deep//double///slashes"};
    for (const char* tree : trees)
    {
        EXPECT_TRUE(PXCreateDirectoryTree(PathOf(tree))) << tree;
        EXPECT_TRUE(fs::is_directory(PXToSystemPath(PathOf(tree)))) << tree;
    }
    // A folder that already exists counts as success, but a regular file in its place does not.
    EXPECT_TRUE(PXCreateDirectoryTree(PathOf("a/b/c")));
    EXPECT_TRUE(PXCreateDirectoryTree(Root()));

    EXPECT_FALSE(PXCreateDirectoryTree(PathOf("file.txt/sub")));
    EXPECT_FALSE(PXCreateDirectoryTree(PathOf("file.txt")));
    EXPECT_FALSE(PXCreateDirectoryTree(PathOf("ok/" + std::string(300, 'n') + "/below")));
    EXPECT_FALSE(PXCreateDirectoryTree(""));
}

TEST_F(FileSystem, RemovesDirectoriesOnlyWhenAsked)
{
    WriteFile("tree/one.txt", "1");
    WriteFile("tree/sub/two.txt", "2");
    MakeFolder("tree/sub/empty");
    // Without the flag a folder with content is refused, and the refusal must come before anything
    // inside is deleted.
    EXPECT_FALSE(PXRemoveDirectory(PathOf("tree"), false));
    EXPECT_TRUE(Exists("tree/sub/two.txt"));
    EXPECT_TRUE(PXRemoveDirectory(PathOf("tree"), true));
    EXPECT_FALSE(Exists("tree"));

    MakeFolder("plain");
    // An empty folder needs no flag, and a trailing backslash does not get in the way.
    EXPECT_TRUE(PXRemoveDirectory(PathOf("plain\\"), false));
    EXPECT_FALSE(Exists("plain"));
    EXPECT_FALSE(PXRemoveDirectory(PathOf("missing"), true));
    EXPECT_FALSE(PXRemoveDirectory(PathOf("file.txt"), true));
    EXPECT_FALSE(PXRemoveDirectory("", true));
    EXPECT_TRUE(Exists("file.txt"));
}

TEST_F(FileSystem, RecursiveRemovalNeverFollowsLinks)
{
    WriteFile("keep/precious.txt", "data");
    WriteFile("doomed/own.txt", "x");
    // One link sits inside the folder to be removed and the other is itself the path given. The
    // first must be deleted as a link, leaving its target's content alone; the second must be
    // refused.
    fs::create_directory_symlink(PathOf("keep"), PathOf("doomed/link"));
    fs::create_directory_symlink(PathOf("keep"), PathOf("alias"));

    EXPECT_FALSE(PXRemoveDirectory(PathOf("alias"), true));
    EXPECT_TRUE(Exists("keep/precious.txt"));
    EXPECT_TRUE(PXRemoveDirectory(PathOf("doomed"), true));
    EXPECT_FALSE(Exists("doomed"));
    EXPECT_EQ(ReadFile("keep/precious.txt"), "data");
}

TEST_F(FileSystem, DeletesFilesOnly)
{
    EXPECT_TRUE(PXDeleteFile(PathOf("file.txt")));
    EXPECT_FALSE(Exists("file.txt"));
    // Deleting a missing file is a failure, not a silent success.
    EXPECT_FALSE(PXDeleteFile(PathOf("file.txt")));
    EXPECT_FALSE(PXDeleteFile(PathOf("folder")));
    EXPECT_TRUE(Exists("folder"));
    EXPECT_FALSE(PXDeleteFile(""));
}

TEST_F(FileSystem, MoveRefusesAnExistingTarget)
{
    WriteFile("other.txt", "other");
    EXPECT_FALSE(PXMoveFile(PathOf("file.txt"), PathOf("other.txt")));
    EXPECT_EQ(ReadFile("file.txt"), "hello");
    EXPECT_EQ(ReadFile("other.txt"), "other");
    // An existing folder as target is refused like a file; the source is not moved into it.
    EXPECT_FALSE(PXMoveFile(PathOf("file.txt"), PathOf("folder")));

    EXPECT_TRUE(PXMoveFile(PathOf("file.txt"), PathOf("folder\\moved.txt")));
    EXPECT_FALSE(Exists("file.txt"));
    EXPECT_EQ(ReadFile("folder/moved.txt"), "hello");

    // Whole folders can be moved too, and their content comes along.
    EXPECT_TRUE(PXMoveFile(PathOf("folder"), PathOf("renamed")));
    EXPECT_EQ(ReadFile("renamed/moved.txt"), "hello");

    EXPECT_FALSE(PXMoveFile(PathOf("missing"), PathOf("anything")));
    EXPECT_FALSE(PXMoveFile("", PathOf("anything")));
    EXPECT_FALSE(Exists("anything"));
}

TEST_F(FileSystem, ReplaceRenamesOverTheTargetKeepingItsPermissions)
{
    WriteFile("settings.cfg", "old");
    // These permissions are narrower than a new file usually gets, so finding them again after the
    // replacement shows that they came from the old target and not from new.tmp.
    fs::permissions(PathOf("settings.cfg"), fs::perms::owner_read | fs::perms::owner_write);
    WriteFile("new.tmp", "new");
    EXPECT_TRUE(PXReplaceFile(PathOf("new.tmp"), PathOf("settings.cfg")));
    EXPECT_FALSE(Exists("new.tmp"));
    EXPECT_EQ(ReadFile("settings.cfg"), "new");
    EXPECT_EQ(fs::status(PathOf("settings.cfg")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(PXReplaceFile(PathOf("file.txt"), PathOf("fresh.txt"))) << "no target yet";
    EXPECT_EQ(ReadFile("fresh.txt"), "hello");
    // A missing source must fail without harming the target that is already there.
    EXPECT_FALSE(PXReplaceFile(PathOf("missing"), PathOf("settings.cfg")));
    EXPECT_EQ(ReadFile("settings.cfg"), "new");
}

TEST_F(FileSystem, MoveCrossesFileSystems)
{
    // A rename cannot cross from one file system to another, so a move between them has to copy
    // the data and delete the source. The test needs a second file system for that and uses the
    // shared memory one when it is present.
    const fs::path shm = "/dev/shm";
    std::error_code error;
    if (!fs::is_directory(shm, error))
        GTEST_SKIP() << "no second file system at /dev/shm";
    struct stat here = {};
    struct stat there = {};
    // Equal device numbers mean both folders are on one file system, where the move would be an
    // ordinary rename and prove nothing here.
    if (stat(Root().c_str(), &here) != 0 || stat(shm.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system";
    // The process id keeps test runs at the same time from sharing a name, and a leftover from an
    // earlier process with that id is removed first.
    const std::string target = (shm / ("vh_move_" + std::to_string(getpid()))).string();
    fs::remove(target, error);

    ASSERT_TRUE(PXMoveFile(PathOf("file.txt"), target));
    EXPECT_FALSE(Exists("file.txt"));
    WriteFile("file.txt", "second");
    // The rule against overwriting holds on the copying path too, and the source must survive the
    // refusal.
    EXPECT_FALSE(PXMoveFile(PathOf("file.txt"), target));
    EXPECT_EQ(ReadFile("file.txt"), "second");
    // Moving the file back tests the other direction and also clears it out of /dev/shm.
    ASSERT_TRUE(PXMoveFile(target, PathOf("back.txt")));
    EXPECT_EQ(ReadFile("back.txt"), "hello");
    EXPECT_FALSE(fs::exists(target));
}

// A second name is the same file: it keeps the file when the first name is replaced or deleted.
TEST_F(FileSystem, LinkGivesTheFileASecondName)
{
    ASSERT_TRUE(PXLinkFile(PathOf("file.txt"), PathOf("second.txt")));
    EXPECT_EQ(ReadFile("second.txt"), "hello");
    struct stat first = {};
    struct stat second = {};
    ASSERT_EQ(stat(PathOf("file.txt").c_str(), &first), 0);
    ASSERT_EQ(stat(PathOf("second.txt").c_str(), &second), 0);
    // Equal inode numbers show one file with two names, which a copy with the same content would
    // not have.
    EXPECT_EQ(first.st_ino, second.st_ino);

    WriteFile("new.tmp", "new");
    // The replacement puts a different file under the first name, so the old data lives on under
    // second.txt.
    ASSERT_TRUE(PXReplaceFile(PathOf("new.tmp"), PathOf("file.txt")));
    EXPECT_EQ(ReadFile("file.txt"), "new");
    EXPECT_EQ(ReadFile("second.txt"), "hello") << "the replaced file keeps its second name";
    ASSERT_TRUE(PXLinkFile(PathOf("second.txt"), PathOf("third.txt")));
    // Deleting one name must leave the data reachable through the other.
    ASSERT_TRUE(PXDeleteFile(PathOf("second.txt")));
    EXPECT_EQ(ReadFile("third.txt"), "hello");

    EXPECT_FALSE(PXLinkFile(PathOf("file.txt"), PathOf("third.txt"))) << "a taken name";
    EXPECT_EQ(ReadFile("third.txt"), "hello");
    // A symbolic link is refused as a source; it is neither followed nor given a second name
    // itself.
    fs::create_symlink(PathOf("file.txt"), PathOf("symbolic"));
    EXPECT_FALSE(PXLinkFile(PathOf("symbolic"), PathOf("through"))) << "a symbolic link";
    EXPECT_FALSE(PXLinkFile(PathOf("folder"), PathOf("linked")));
    EXPECT_FALSE(PXLinkFile(PathOf("missing"), PathOf("linked")));
    // Each unusable path is tried in both roles, and the two checks after the loop make sure that
    // no refused call left a file behind.
    for (const std::string& bad : BadPaths())
    {
        EXPECT_FALSE(PXLinkFile(bad, PathOf("linked"))) << bad.size();
        EXPECT_FALSE(PXLinkFile(PathOf("file.txt"), bad)) << bad.size();
    }
    EXPECT_FALSE(Exists("through"));
    EXPECT_FALSE(Exists("linked"));
}

TEST_F(FileSystem, CopyHonoursOverwriteAndPermissions)
{
    // 200000 bytes make sure that a copy which stops after a first small block is noticed.
    const std::string big(200000, 'z');
    WriteFile("big.bin", big);
    // The source has no write permission, so its copy has to be filled with data and still end up
    // read-only.
    fs::permissions(PathOf("big.bin"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(PXCopyFile(PathOf("big.bin"), PathOf("copy.bin"), false));
    EXPECT_EQ(ReadFile("copy.bin"), big);
    EXPECT_EQ(fs::status(PathOf("copy.bin")).permissions(),
              fs::perms::owner_read | fs::perms::group_read);

    WriteFile("target.txt", "old");
    EXPECT_FALSE(PXCopyFile(PathOf("file.txt"), PathOf("target.txt"), false));
    EXPECT_EQ(ReadFile("target.txt"), "old");
    EXPECT_TRUE(PXCopyFile(PathOf("file.txt"), PathOf("target.txt"), true));
    EXPECT_EQ(ReadFile("target.txt"), "hello");
}

TEST_F(FileSystem, CopyRefusesBadSourcesAndItself)
{
    EXPECT_FALSE(PXCopyFile(PathOf("file.txt"), PathOf("file.txt"), true));
    // The second spelling names the same file, which a comparison of the two texts would miss.
    // Opening the target for writing would then empty the source before it was read, so the
    // content is checked afterwards.
    EXPECT_FALSE(PXCopyFile(PathOf("file.txt"), PathOf("folder/../file.txt"), true));
    EXPECT_EQ(ReadFile("file.txt"), "hello");

    EXPECT_FALSE(PXCopyFile(PathOf("folder"), PathOf("copy"), true));
    // A folder as target is refused even with overwriting allowed, and it must still be a folder
    // afterwards.
    EXPECT_FALSE(PXCopyFile(PathOf("file.txt"), PathOf("folder"), true));
    EXPECT_TRUE(fs::is_directory(PathOf("folder")));
    EXPECT_FALSE(PXCopyFile(PathOf("missing"), PathOf("copy"), true));
    for (const std::string& bad : BadPaths())
    {
        EXPECT_FALSE(PXCopyFile(bad, PathOf("copy"), true)) << bad.size();
        EXPECT_FALSE(PXCopyFile(PathOf("file.txt"), bad, true)) << bad.size();
    }
    EXPECT_FALSE(Exists("copy"));
}

TEST_F(FileSystem, CreateCanWriteAndAccess)
{
    EXPECT_TRUE(PXCreateFile(PathOf("new.txt")));
    EXPECT_TRUE(Exists("new.txt"));
    // Creating a file that exists succeeds and keeps its content; it is not truncated.
    EXPECT_TRUE(PXCreateFile(PathOf("file.txt")));
    EXPECT_EQ(ReadFile("file.txt"), "hello");
    EXPECT_FALSE(PXCreateFile(PathOf("folder")));

    EXPECT_TRUE(PXCanWriteFile(PathOf("file.txt")));
    EXPECT_EQ(ReadFile("file.txt"), "hello");
    // A name that does not exist yet can be writable, but asking must not leave a file behind.
    EXPECT_TRUE(PXCanWriteFile(PathOf("probe.txt")));
    EXPECT_FALSE(Exists("probe.txt"));
    EXPECT_FALSE(PXCanWriteFile(PathOf("folder")));

    EXPECT_TRUE(PXFileHasAccess(PathOf("file.txt"), kPXAccessWrite));
    // The last argument takes the right away or gives it back. Reading must be unaffected while
    // writing is off.
    EXPECT_TRUE(PXSetFileAccess(PathOf("file.txt"), kPXAccessWrite, false));
    EXPECT_FALSE(PXFileHasAccess(PathOf("file.txt"), kPXAccessWrite));
    EXPECT_TRUE(PXFileHasAccess(PathOf("file.txt"), kPXAccessRead));
    EXPECT_TRUE(PXFileHasAccess(PathOf("file.txt"), kPXAccessExists));
    EXPECT_TRUE(PXSetFileAccess(PathOf("file.txt"), kPXAccessWrite, true));
    // With two rights combined the file has to grant both.
    EXPECT_TRUE(PXFileHasAccess(PathOf("file.txt"), kPXAccessWrite | kPXAccessRead));

    for (const std::string& bad : BadPaths())
    {
        EXPECT_FALSE(PXCreateFile(bad)) << bad.size();
        EXPECT_FALSE(PXCanWriteFile(bad)) << bad.size();
        EXPECT_FALSE(PXFileHasAccess(bad, kPXAccessExists)) << bad.size();
        EXPECT_FALSE(PXSetFileAccess(bad, kPXAccessWrite, true)) << bad.size();
        // A time that cannot be read comes back as 0.
        EXPECT_EQ(PXGetFileTime(bad, kPXFileTimeLastWrite), 0u) << bad.size();
    }
}

TEST_F(FileSystem, CanWriteFileIsRefusedWithoutPermission)
{
    fs::permissions(PathOf("file.txt"), fs::perms::owner_read);
    // Without write permission on the folder no new name can be created in it, although it can
    // still be entered and listed.
    fs::permissions(PathOf("folder"), fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not bind the superuser, so the checks mean something only once those
    // rights are given up. The permissions are set beforehand, while the test still has its usual
    // rights.
    const cUnprivileged asUser;
    if (!asUser.Active())
        GTEST_SKIP() << "cannot leave the superuser's rights";
    EXPECT_FALSE(PXCanWriteFile(PathOf("file.txt")));
    EXPECT_FALSE(PXCanWriteFile(PathOf("folder/new.txt")));
}

TEST_F(FileSystem, FileTimes)
{
    // Fifty hours back is far from the moment the file was created, so a function returning the
    // wrong one of the three times does not pass by chance.
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(PathOf("file.txt"), written);
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is turned into whole seconds since 1970.
    const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
                              fs::file_time_type::clock::to_sys(written).time_since_epoch())
                              .count();
    EXPECT_EQ(PXGetFileTime(PathOf("file.txt"), kPXFileTimeLastWrite),
              static_cast<Uint32>(expected));
    EXPECT_NE(PXGetFileTime(PathOf("file.txt"), kPXFileTimeCreation), 0u);
    EXPECT_NE(PXGetFileTime(PathOf("file.txt"), kPXFileTimeLastAccess), 0u);
    // A kind of time that is not known gives 0 like a failure.
    EXPECT_EQ(PXGetFileTime(PathOf("file.txt"), 9), 0u);
}

TEST_F(FileSystem, TempNamesAreCreatedAndUnique)
{
    SetTempFolder(Root());
    cPXString temp;
    PXGetTempFolder(temp);
    EXPECT_EQ(temp.str(), Root());

    cPXString first;
    cPXString second;
    // The call also creates the empty file, which reserves the name: the second call finds it
    // taken and has to choose another.
    ASSERT_TRUE(PXMakeTempFileNameInPlace(first));
    ASSERT_TRUE(PXMakeTempFileNameInPlace(second));
    EXPECT_NE(first, second);
    for (const cPXString& name : {first, second})
    {
        EXPECT_TRUE(name.BeginsWith((Root() + "PX_").c_str())) << name.str();
        EXPECT_TRUE(name.EndsWith(".tmp")) << name.str();
        EXPECT_TRUE(fs::is_regular_file(name.str()));
        EXPECT_EQ(fs::file_size(name.str()), 0u);
    }

    // A bare prefix goes to the temporary folder; a folder in the text is kept.
    cPXString prefixed("Record_0000abcd_");
    ASSERT_TRUE(PXMakeTempFileNameInPlace(prefixed, ".cur"));
    EXPECT_TRUE(prefixed.BeginsWith((Root() + "Record_0000abcd_").c_str()));
    EXPECT_TRUE(prefixed.EndsWith(".cur"));
    // The backslash in the given text stays in the result, so the path is converted before the
    // standard library looks at it.
    cPXString inFolder(PathOf("folder\\TempDBSegmentPackedFile_"));
    ASSERT_TRUE(PXMakeTempFileNameInPlace(inFolder));
    EXPECT_TRUE(inFolder.BeginsWith(PathOf("folder\\TempDBSegmentPackedFile_").c_str()));
    EXPECT_TRUE(fs::is_regular_file(PXToSystemPath(inFolder)));

    // When no file can be created the prefix stays as it was, so the caller never sees a name
    // without a file.
    cPXString missing(PathOf("missing/X_"));
    EXPECT_FALSE(PXMakeTempFileNameInPlace(missing));
    EXPECT_EQ(missing.str(), PathOf("missing/X_"));
}

TEST_F(FileSystem, TempNamesCountDownPastTakenNumbers)
{
    // The number in the name starts from the current time in seconds and goes down while names are
    // taken. Every number from now - 3 to now + 30 is occupied, so the first free one is now - 4.
    // The 30 spare numbers above keep this true if the clock moves on before the call.
    const long now = static_cast<long>(std::time(nullptr));
    for (long n = now - 3; n <= now + 30; ++n)
        WriteFile("folder/shot" + std::to_string(n) + ".png", "taken");
    cPXString name("shot");
    ASSERT_TRUE(PXMakeTempFileName(PathOf("folder"), name, ".png"));
    EXPECT_EQ(name.str(), PathOf("folder/shot" + std::to_string(now - 4) + ".png"));
    EXPECT_EQ(ReadFile("folder/shot" + std::to_string(now - 4) + ".png"), "");

    SetTempFolder(PathOf("folder"));
    cPXString plain;
    // An empty folder falls back to the temporary folder, and an empty name to the prefix PX_ with
    // the extension .tmp.
    ASSERT_TRUE(PXMakeTempFileName("", plain));
    EXPECT_TRUE(plain.BeginsWith(PathOf("folder/PX_").c_str())) << plain.str();
    EXPECT_TRUE(plain.EndsWith(".tmp"));
}

TEST_F(FileSystem, AHeldTempFileIsDeletedOnlyOnceItsHoldIsLetGo)
{
    cPXString name("held_");
    // A hold of 0 or more is a success and must later be given to PXLetGoOfFile; a negative one
    // means that no file was made.
    const Sint32 hold = PXMakeHeldTempFileName(PathOf("folder"), name);
    ASSERT_GE(hold, 0);
    EXPECT_TRUE(name.BeginsWith(PathOf("folder/held_").c_str())) << name.str();
    EXPECT_FALSE(PXDeleteFileUnlessHeld(name)) << "another open of the file in this process";
    EXPECT_TRUE(fs::is_regular_file(name.str()));
    PXLetGoOfFile(hold);
    // Once the hold is gone the same call succeeds, so the refusal came from the hold and not from
    // the file.
    EXPECT_TRUE(PXDeleteFileUnlessHeld(name));
    EXPECT_FALSE(fs::exists(name.str()));

    EXPECT_TRUE(PXDeleteFileUnlessHeld(PathOf("file.txt"))) << "a file no one holds";
    // The file was deleted by the line above, and a missing file gives false just as a held one
    // does.
    EXPECT_FALSE(PXDeleteFileUnlessHeld(PathOf("file.txt")));
    cPXString missing("held_");
    EXPECT_LT(PXMakeHeldTempFileName(PathOf("missing"), missing), 0);
}

// Only the names the name-making gives with its default prefix go, and only while no one holds
// them; the system temporary folder is never swept.
TEST_F(FileSystem, UnheldTempFilesOfTheDefaultFormAreDeleted)
{
    for (const char* stale : {"PX_1.tmp", "PX_1700000000.tmp"})
        WriteFile(std::string("folder/") + stale, "stale");
    // Each name breaks the form in its own way, such as no digits, a letter or a sign among them,
    // a longer or different extension, other letter case, or text in front of the prefix. A looser
    // match would delete a user's file.
    const char* kept[] = {"PX_.tmp",  "PX_12a.tmp", "PX_-5.tmp", "PX_1.tmpx",       "PX_1.tmp.vyr",
                          "px_1.tmp", "XPX_1.tmp",  "PX_1.TMP",  "City - PX_1.tmp", "PX_1.vyr"};
    for (const char* name : kept)
        WriteFile(std::string("folder/") + name, "mine");
    // A folder whose name has the right form must be left alone, since only files are deleted.
    MakeFolder("folder/PX_7.tmp");
    cPXString held;
    const Sint32 hold = PXMakeHeldTempFileName(PathOf("folder"), held);
    ASSERT_GE(hold, 0);

    // Only the two stale files count. The held file has the right form too, so its hold alone
    // protects it.
    EXPECT_EQ(PXDeleteUnheldTempFiles(PathOf("folder")), 2u);
    EXPECT_FALSE(fs::exists(PathOf("folder/PX_1.tmp")));
    EXPECT_FALSE(fs::exists(PathOf("folder/PX_1700000000.tmp")));
    for (const char* name : kept)
        EXPECT_EQ(ReadFile(std::string("folder/") + name), "mine") << name;
    EXPECT_TRUE(fs::is_directory(PathOf("folder/PX_7.tmp")));
    EXPECT_TRUE(fs::is_regular_file(held.str())) << "a save still at work holds its file";
    PXLetGoOfFile(hold);
    // After the release exactly the formerly held file is left to delete, and a trailing slash on
    // the folder makes no difference.
    EXPECT_EQ(PXDeleteUnheldTempFiles(PathOf("folder") + "/"), 1u);
    EXPECT_FALSE(fs::exists(held.str()));

    WriteFile("folder/PX_3.cur", "stale");
    // With another extension given, the same form applies to PX_3.cur.
    EXPECT_EQ(PXDeleteUnheldTempFiles(PathOf("folder"), ".cur"), 1u);
    WriteFile("PX_2.tmp", "anyone's");
    // Root becomes the temporary folder only now, and PX_2.tmp has the form that is deleted
    // elsewhere, so the 0 comes from the folder being exempt.
    SetTempFolder(Root());
    EXPECT_EQ(PXDeleteUnheldTempFiles(Root()), 0u);
    EXPECT_EQ(PXDeleteUnheldTempFiles(""), 0u);
    EXPECT_TRUE(fs::exists(PathOf("PX_2.tmp")));
}

TEST_F(FileSystem, ProgramDrivesAndShortcuts)
{
    cPXString program;
    ASSERT_TRUE(PXGetModuleFileName(program));
    EXPECT_TRUE(PXIsAbsolutePath(program));
    EXPECT_TRUE(fs::is_regular_file(program.str()));

    // Unlike the iterator's batch calls, this one replaces the old content: "stale" must be gone,
    // leaving the single root "/" with its type.
    std::vector<cPXString> names{"stale"};
    std::vector<Uint32> types;
    ASSERT_TRUE(PXGetLogicalDrives(names, types));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].str(), "/");
    EXPECT_EQ(types, std::vector<Uint32>{kPXDriveFixed});

    fs::create_symlink(PathOf("file.txt"), PathOf("shortcut"));
    cPXString target("untouched");
    // A regular file is not a shortcut and a missing path resolves to nothing; both fail and leave
    // target alone.
    EXPECT_FALSE(PXResolveShortcut(PathOf("file.txt"), target));
    EXPECT_FALSE(PXResolveShortcut(PathOf("missing"), target));
    EXPECT_EQ(target.str(), "untouched");
    ASSERT_TRUE(PXResolveShortcut(PathOf("shortcut"), target));
    // The expected path goes through canonical because the temporary folder may itself be reached
    // through links.
    EXPECT_EQ(target.str(), fs::canonical(PathOf("file.txt")).string());
}
