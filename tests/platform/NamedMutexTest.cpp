/*
 * Checks where a named mutex keeps its lock file and that one object at a time can hold it. Scoped
 * guards point XDG_RUNTIME_DIR and TMPDIR at the test's own folders, and each setting is then
 * locked, contended and handed over.
 */
#include "platform/PXPlatformNamedMutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Sets an environment variable, or removes it for a null value, until the scope ends.
class cEnvironment
{
public:
    // The name is kept as a pointer, so it must outlive the guard, as a literal does; the old
    // value is copied, because setenv may invalidate it.
    cEnvironment(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~cEnvironment() { mOld ? setenv(mName, mOld->c_str(), 1) : unsetenv(mName); }

private:
    const char* mName;
    // No value means that the variable was not set, and the destructor then removes it; an old
    // empty value is put back as empty.
    std::optional<std::string> mOld;
};

} // namespace

TEST(NamedMutex, LivesInTheRuntimeFolderElseInTheTemporaryFolderUnderTheUserId)
{
    const fs::path root = fs::temp_directory_path() / ("vh_mutex_" + std::to_string(getpid()));
    fs::create_directories(root / "run");
    fs::create_directories(root / "tmp");
    const std::string temporaryFolder = (root / "tmp").string();
    cEnvironment temporary("TMPDIR", temporaryFolder.c_str());
    const std::string own = "Lock " + std::to_string(getuid());
    // Held in a variable because the first case keeps a pointer into it.
    const std::string runFolder = (root / "run").string();
    const struct
    {
        const char* runtime;
        fs::path expected;
    } cases[] = {
        {runFolder.c_str(), root / "run" / "Lock"},
        {nullptr, root / "tmp" / own},
        {"", root / "tmp" / own},
    };
    for (const auto& c : cases)
    {
        // Declared before the mutexes, so the variable is set when they are made and restored
        // after they are destroyed.
        cEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        cPXPlatformNamedMutex first("Lock");
        cPXPlatformNamedMutex second("Lock");
        ASSERT_TRUE(first.TryLock());
        EXPECT_TRUE(fs::exists(c.expected)) << c.expected;
        EXPECT_FALSE(second.TryLock()) << "one holder per name and user";
        first.Unlock();
        EXPECT_TRUE(second.TryLock());
        // The second and third cases expect the same path, so a file left here would let the next
        // check pass without a new one being made.
        fs::remove(c.expected);
    }
    fs::remove_all(root);
}
