/*
 * Helpers for tests that touch the file system: one object drops root rights for as long as it
 * lives, and one fixture gives each test its own folder. The first saves the supplementary groups,
 * switches the effective ids and puts all of it back in its destructor. The fixture creates its
 * folder in SetUp and notes TMPDIR, so that a test may redirect the temporary folder and TearDown
 * can undo that. Both change state of the whole process, so they rely on this undoing.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

// Permission bits do not bind root, so checks of refused access run as "nobody" while this
// lives. Active() is false only where root cannot take that identity.
class cUnprivileged
{
public:
    cUnprivileged()
    {
        // Without root there is nothing to drop: permission bits already bind, so the object is
        // active without a switch to undo.
        if (geteuid() != 0)
        {
            mbActive = true;
            return;
        }
        // Called with size 0, getgroups returns just the number of groups; a failure of -1 becomes
        // 0 to keep the resize valid.
        mGroups.resize(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
        if (getgroups(static_cast<int>(mGroups.size()), mGroups.data()) < 0 ||
            setgroups(0, nullptr) != 0)
            return;
        // The group goes first, because once the effective user is no longer root the process may
        // not change its group.
        if (setegid(kNobody) != 0 || seteuid(kNobody) != 0)
        {
            // The group may have changed before the user switch failed, so everything is put back
            // and the object stays inactive.
            _Restore();
            return;
        }
        mbActive = mbSwitched = true;
    }
    ~cUnprivileged()
    {
        if (mbSwitched)
            _Restore();
    }
    // A copy would restore root in its own destructor while the first object still counted on the
    // lower rights.
    cUnprivileged(const cUnprivileged&) = delete;
    cUnprivileged& operator=(const cUnprivileged&) = delete;

    bool Active() const { return mbActive; }

private:
    static constexpr uid_t kNobody = 65534;

    void _Restore()
    {
        // The user comes back first, since the group calls need root. If a step fails the process
        // stops, as later tests would run under the wrong identity.
        if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(mGroups.size(), mGroups.data()) != 0)
            std::abort();
    }

    std::vector<gid_t> mGroups;
    bool mbActive = false;
    bool mbSwitched = false;
};

// A fresh folder per test under the system's temporary folder, removed with everything in it
// when the test ends. Paths it hands out end in '/' for folders, as the library's do.
class cTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs that run side by side out of each other's folders.
        std::string name = "vh_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                           std::to_string(getpid());
        // Parameterized tests have '/' in their names, which would turn one folder name into
        // nested folders.
        std::replace(name.begin(), name.end(), '/', '_');
        mRoot = std::filesystem::temp_directory_path() / name;
        // A run that was cut short may have left a folder of the same name.
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        const char* temp = std::getenv("TMPDIR");
        // Unset and empty are different states, so a flag is kept beside the text for TearDown to
        // restore the right one.
        mHadTempFolder = temp != nullptr;
        mOldTempFolder = temp ? temp : "";
    }
    void TearDown() override
    {
        if (mHadTempFolder)
            setenv("TMPDIR", mOldTempFolder.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        // A test may have taken rights away from its folder; without them its content could not be
        // listed and removed. Errors are ignored so that cleaning up does not fail the test.
        std::filesystem::permissions(mRoot, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(mRoot, ignored);
    }

    std::string Root() const { return mRoot.string() + "/"; }
    std::string PathOf(const std::string& relative) const { return Root() + relative; }

    void WriteFile(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = mRoot / relative;
        // Parent folders are made on demand, so a test can write "a/b.txt" without preparing "a".
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(mRoot / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const
    {
        // The link itself is examined and not followed, so a link whose target is gone still
        // counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(mRoot / relative));
    }
    void MakeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(mRoot / relative);
    }

    // The system temporary folder for this test only.
    static void SetTempFolder(const std::string& folder) { setenv("TMPDIR", folder.c_str(), 1); }

private:
    std::filesystem::path mRoot;
    bool mHadTempFolder = false;
    std::string mOldTempFolder;
};
