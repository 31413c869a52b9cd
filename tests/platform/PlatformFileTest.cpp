/*
 * Checks the file layer: opening with flags, reading and writing at offsets, status, links,
 * renames, folders, permissions and process paths. Each test gets a fresh root folder holding
 * file.txt with ten bytes, from which the sizes in the tests follow. A failed call answers false,
 * null or a negative descriptor, and where the reason matters it is read from
 * PlatformFileLastError right after that call.
 */
#include "platform/PlatformFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

class PlatformFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id together keep apart both the tests of one run and parallel
        // runs.
        mRoot = fs::temp_directory_path() /
                ("vh_platform_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        // Each digit equals its own offset, so the bytes read back tell where they came from.
        std::ofstream(mRoot / "file.txt") << "0123456789";
    }
    void TearDown() override { fs::remove_all(mRoot); }

    std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }

    fs::path mRoot;
};

} // namespace

TEST_F(PlatformFile, OpenFlagsAndTheirErrors)
{
    struct sCase
    {
        const char* name;
        unsigned flags;
        bool opens;
        // Compared just for the cases that do not open; for the others None fills the place.
        ePlatformFileError error;
    };
    const sCase cases[] = {
        {"file.txt", kPlatformOpenRead, true, ePlatformFileError::None},
        {"missing", kPlatformOpenRead, false, ePlatformFileError::NotFound},
        {"file.txt", kPlatformOpenWrite | kPlatformOpenCreate | kPlatformOpenExclusive, false,
         ePlatformFileError::AlreadyExists},
        {"new.txt", kPlatformOpenWrite | kPlatformOpenCreate | kPlatformOpenExclusive, true,
         ePlatformFileError::None},
        {"file.txt/inner", kPlatformOpenRead, false, ePlatformFileError::NotAFolder},
        {"", kPlatformOpenRead, false, ePlatformFileError::NotFound},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The empty name is passed as it is, because Path would turn it into the root folder. The
        // string that Path returns lives until the end of this statement, so its pointer holds
        // through the call.
        const int file = PlatformOpenFile(*c.name ? Path(c.name).c_str() : "", c.flags);
        // Descriptor 0 is valid, so the test is for not negative rather than for nonzero.
        EXPECT_EQ(file >= 0, c.opens);
        if (file >= 0)
        {
            EXPECT_TRUE(PlatformCloseFile(file));
        }
        else
        {
            EXPECT_EQ(PlatformFileLastError(), c.error);
        }
    }
    // Common Linux file systems allow 255 bytes for one name, so 300 is too long whether or not
    // the file exists.
    EXPECT_LT(PlatformOpenFile(Path(std::string(300, 'n')).c_str(), kPlatformOpenRead), 0);
    EXPECT_EQ(PlatformFileLastError(), ePlatformFileError::NameTooLong);
    EXPECT_LT(PlatformOpenFile(mRoot.c_str(), kPlatformOpenWrite), 0);
    EXPECT_EQ(PlatformFileLastError(), ePlatformFileError::IsAFolder);
}

TEST_F(PlatformFile, ReadsAndWritesAtOffsets)
{
    const int file =
        PlatformOpenFile(Path("file.txt").c_str(), kPlatformOpenRead | kPlatformOpenWrite);
    ASSERT_GE(file, 0);
    char buffer[8] = {};
    size_t done = 0;
    // The count comes before the offset: 4 bytes from offset 3 are "3456".
    ASSERT_TRUE(PlatformReadFileAt(file, buffer, 4, 3, done));
    EXPECT_EQ(std::string(buffer, done), "3456");
    // Eight bytes are asked for at offset 7 but three remain. A short read still succeeds, so a
    // caller has to go by done and not by the count it asked for.
    ASSERT_TRUE(PlatformReadFileAt(file, buffer, 8, 7, done));
    EXPECT_EQ(std::string(buffer, done), "789");
    // Reading past the end is no error either; it succeeds with nothing read.
    ASSERT_TRUE(PlatformReadFileAt(file, buffer, 8, 50, done));
    EXPECT_EQ(done, 0u);

    // The file ends at 10 and the write starts at 12, so it grows to 12 + 2 = 14 bytes, with a gap
    // of two between.
    ASSERT_TRUE(PlatformWriteFileAt(file, "XY", 2, 12, done));
    EXPECT_EQ(done, 2u);
    PlatformFileStatus status;
    ASSERT_TRUE(PlatformGetOpenFileStatus(file, status));
    EXPECT_EQ(status.size, 14u);
    EXPECT_EQ(status.kind, ePlatformEntryKind::File);
    ASSERT_TRUE(PlatformSetFileLength(file, 5));
    ASSERT_TRUE(PlatformSyncFile(file));
    ASSERT_TRUE(PlatformGetOpenFileStatus(file, status));
    EXPECT_EQ(status.size, 5u);
    EXPECT_TRUE(PlatformCloseFile(file));
}

TEST_F(PlatformFile, StatusFollowsLinksOnlyWhenAsked)
{
    // One link leads to a real file and the other to nothing, so following and not following give
    // different answers.
    fs::create_symlink(Path("file.txt"), Path("link"));
    fs::create_symlink(Path("gone"), Path("dangling"));
    PlatformFileStatus status;
    ASSERT_TRUE(PlatformGetFileStatus(Path("link").c_str(), true, status));
    EXPECT_EQ(status.kind, ePlatformEntryKind::File);
    EXPECT_EQ(status.size, 10u);
    PlatformFileStatus same;
    ASSERT_TRUE(PlatformGetFileStatus(Path("file.txt").c_str(), true, same));
    // Inode and device together identify a file, so equal pairs show that the status is the
    // target's and not the link's.
    EXPECT_EQ(status.inode, same.inode);
    EXPECT_EQ(status.device, same.device);
    ASSERT_TRUE(PlatformGetFileStatus(Path("link").c_str(), false, status));
    EXPECT_EQ(status.kind, ePlatformEntryKind::Link);
    EXPECT_FALSE(PlatformGetFileStatus(Path("dangling").c_str(), true, status));
    ASSERT_TRUE(PlatformGetFileStatus(mRoot.c_str(), true, status));
    EXPECT_EQ(status.kind, ePlatformEntryKind::Folder);

    std::string resolved;
    ASSERT_TRUE(PlatformResolvePath(Path("link").c_str(), resolved));
    // Compared with the canonical form, because the temporary folder may itself be reached through
    // a link.
    EXPECT_EQ(resolved, fs::canonical(Path("file.txt")).string());
    EXPECT_FALSE(PlatformResolvePath(Path("dangling").c_str(), resolved));
}

TEST_F(PlatformFile, RenameNeverReplaces)
{
    std::ofstream(mRoot / "other.txt") << "other";
    EXPECT_FALSE(PlatformRenameNoReplace(Path("file.txt").c_str(), Path("other.txt").c_str()));
    EXPECT_EQ(PlatformFileLastError(), ePlatformFileError::AlreadyExists);
    // Five bytes are still the text "other"; a replaced file would have ten.
    EXPECT_EQ(fs::file_size(Path("other.txt")), 5u);
    EXPECT_TRUE(PlatformRenameNoReplace(Path("file.txt").c_str(), Path("moved.txt").c_str()));
    EXPECT_FALSE(fs::exists(Path("file.txt")));
    EXPECT_EQ(fs::file_size(Path("moved.txt")), 10u);
}

TEST_F(PlatformFile, FoldersAreMadeListedAndRemoved)
{
    ASSERT_TRUE(PlatformMakeFolder(Path("sub").c_str()));
    // An existing folder counts as a failure, so a caller that merely wants it to be there has to
    // accept AlreadyExists.
    EXPECT_FALSE(PlatformMakeFolder(Path("sub").c_str()));
    EXPECT_EQ(PlatformFileLastError(), ePlatformFileError::AlreadyExists);
    fs::create_directory_symlink(Path("sub"), Path("folderlink"));
    fs::create_symlink(Path("gone"), Path("dangling"));

    PlatformFolder* folder = PlatformOpenFolder(mRoot.c_str());
    ASSERT_NE(folder, nullptr);
    std::map<std::string, std::pair<ePlatformEntryKind, bool>> entries;
    PlatformFolderEntry entry;
    // The file system decides the order of entries, so they go into a map and are compared as a
    // whole.
    while (PlatformReadFolder(folder, entry))
        entries[entry.name] = {entry.kind, entry.isLink};
    PlatformCloseFolder(folder);
    // The kind is that of a link's target, while the flag tells of the link itself: folderlink is
    // a Folder with true, and dangling has no target to ask and comes out as Other. The dot
    // entries are listed too, so a caller that walks down the tree has to skip them.
    const std::map<std::string, std::pair<ePlatformEntryKind, bool>> expected = {
        {".", {ePlatformEntryKind::Folder, false}},
        {"..", {ePlatformEntryKind::Folder, false}},
        {"file.txt", {ePlatformEntryKind::File, false}},
        {"sub", {ePlatformEntryKind::Folder, false}},
        {"folderlink", {ePlatformEntryKind::Folder, true}},
        {"dangling", {ePlatformEntryKind::Other, true}},
    };
    EXPECT_EQ(entries, expected);

    EXPECT_EQ(PlatformOpenFolder(Path("file.txt").c_str()), nullptr);
    EXPECT_EQ(PlatformFileLastError(), ePlatformFileError::NotAFolder);
    // Closing null has to do nothing, so a caller may close without checking whether the opening
    // worked.
    PlatformCloseFolder(nullptr);

    // The folder is refused while it holds a file, so its contents have to be deleted first.
    std::ofstream(mRoot / "sub" / "inner") << "x";
    EXPECT_FALSE(PlatformRemoveFolder(Path("sub").c_str()));
    EXPECT_EQ(PlatformFileLastError(), ePlatformFileError::NotEmpty);
    EXPECT_TRUE(PlatformDeleteFile(Path("sub/inner").c_str()));
    EXPECT_TRUE(PlatformRemoveFolder(Path("sub").c_str()));
    // A second deletion fails, so a missing file is not taken for success.
    EXPECT_FALSE(PlatformDeleteFile(Path("sub/inner").c_str()));
}

TEST_F(PlatformFile, PermissionsAndProcessPaths)
{
    // A change of permissions is not cut by the umask, so exactly these bits come back, without
    // the file type's bits.
    ASSERT_TRUE(PlatformSetPermissions(Path("file.txt").c_str(), 0440));
    PlatformFileStatus status;
    ASSERT_TRUE(PlatformGetFileStatus(Path("file.txt").c_str(), true, status));
    EXPECT_EQ(status.permissions, 0440u);
    EXPECT_FALSE(PlatformSetPermissions(Path("missing").c_str(), 0600));

    std::string path;
    ASSERT_TRUE(PlatformGetProgramPath(path));
    EXPECT_TRUE(fs::is_regular_file(path));
    ASSERT_TRUE(PlatformGetCurrentFolder(path));
    EXPECT_EQ(path, fs::current_path().string());

    const char* saved = std::getenv("TMPDIR");
    // Copied before the first setenv, which can invalidate the saved pointer; from then on that
    // pointer only tells whether the variable was set.
    const std::string old = saved ? saved : "";
    // Both trailing slashes have to go, so that callers can add a slash and a name of their own.
    setenv("TMPDIR", (mRoot.string() + "//").c_str(), 1);
    EXPECT_EQ(PlatformGetTempFolder(), mRoot.string());
    // An empty variable counts the same as one that is not set.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(PlatformGetTempFolder(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(PlatformGetTempFolder(), "/tmp");
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (saved)
        setenv("TMPDIR", old.c_str(), 1);
}
