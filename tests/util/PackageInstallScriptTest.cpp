// The scripts' install of missing packages, run as the test script runs it, over stand-ins for
// the package tools: while another program holds the package manager's lock the install waits
// and tries again, and when the lock stays held it gives up saying what holds it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

void WriteTool(const fs::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/bash\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

struct sInstall
{
    int status = -1;
    std::string output;
    // The stand-in package tool's calls, a line each.
    std::string calls;
};

// An install of one missing package while the lock is held for the first `held` calls of the
// package tool (for ever when negative), or while the tool fails for another reason.
sInstall Install(const fs::path& folder, int held, bool otherFailure)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    const fs::path calls = folder / "calls.txt";
    WriteTool(folder / "bin" / "dpkg-query", "exit 1\n");
    WriteTool(folder / "bin" / "sudo", "exec \"$@\"\n");
    std::string tool = "echo \"$*\" >>'" + calls.string() +
                       "'\n"
                       "n=$(wc -l <'" +
                       calls.string() +
                       "')\n"
                       "[ \"$1\" = update ] && exit 0\n";
    if (otherFailure)
        tool += "echo 'E: Unable to locate package fake-package'\nexit 100\n";
    else
        tool += "if [ " + std::to_string(held) + " -lt 0 ] || [ \"$n\" -le " +
                std::to_string(held) +
                " ]; then\n"
                "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process "
                "4242 (unattended-upgr)'\n"
                "  exit 100\n"
                "fi\n"
                "echo 'Setting up fake-package'\n";
    WriteTool(folder / "bin" / "apt-get", tool);
    const fs::path output = folder / "output.txt";
    const std::string command = "PATH='" + (folder / "bin").string() +
                                ":'\"$PATH\" VH_PACKAGE_LOCK_SECONDS=1 VH_PACKAGE_LOCK_PAUSE=0.2 "
                                "bash -c 'set -euo pipefail; source \"" VH_SOURCE_DIR
                                "/scripts/common.sh\"; vh_install_missing fake-package' >'" +
                                output.string() + "' 2>&1";
    sInstall install;
    const int status = std::system(command.c_str());
    install.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(output);
    install.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream made(calls);
    install.calls.assign(std::istreambuf_iterator<char>(made), std::istreambuf_iterator<char>());
    return install;
}

size_t Installs(const std::string& calls)
{
    size_t count = 0;
    for (size_t at = calls.find("install "); at != std::string::npos;
         at = calls.find("install ", at + 1))
        ++count;
    return count;
}

} // namespace

TEST(PackageInstallScript, WaitsWhileTheLockIsHeldAndThenSaysWhatHoldsIt)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh_package_install_script";
    // The lock let go after two tries: the third installs.
    const sInstall freed = Install(base / "freed", 2, false);
    EXPECT_EQ(freed.status, 0) << freed.output;
    EXPECT_NE(freed.output.find("Another program holds the package manager's lock; waiting"),
              std::string::npos)
        << freed.output;
    EXPECT_NE(freed.output.find("Setting up fake-package"), std::string::npos) << freed.output;
    EXPECT_EQ(freed.output.find("still held"), std::string::npos) << freed.output;
    // The lock held for good: the install gives up, naming the program that holds it.
    const sInstall held = Install(base / "held", -1, false);
    EXPECT_NE(held.status, 0) << held.output;
    EXPECT_NE(held.output.find("The package manager's lock is still held after"), std::string::npos)
        << held.output;
    EXPECT_NE(held.output.find("It is held by process 4242 (unattended-upgr)"), std::string::npos)
        << held.output;
    EXPECT_GT(Installs(held.calls), 2u) << held.calls;
    // Another failure is no wait: the install fails as the tool does, after the one try again
    // with fresh package lists.
    const sInstall failed = Install(base / "failed", 0, true);
    EXPECT_NE(failed.status, 0) << failed.output;
    EXPECT_EQ(failed.output.find("waiting"), std::string::npos) << failed.output;
    EXPECT_EQ(Installs(failed.calls), 2u) << failed.calls;
    fs::remove_all(base);
}
