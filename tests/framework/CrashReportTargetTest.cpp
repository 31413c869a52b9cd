/*
 * Checks that registered targets get their message when the process crashes, and that a removed
 * one does not. The crash happens in a forked child whose standard error goes to a file; the
 * parent waits for it, looks at how it died and searches the file for the targets' lines.
 */
#include "framework/KWCrashReportTargets.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "util/ExceptionReporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Names each message it is given on standard error.
class cNamingTarget : public cIKWMessageTarget
{
public:
    explicit cNamingTarget(const char* name) : mName(name) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constants because the instances are static objects that no Release may
    // destroy.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Writes straight to the descriptor, so no stdio buffer is lost when the signal ends the
        // process.
        dprintf(2, "%s got %08x\n", mName, message->GetType());
        return true;
    }

private:
    const char* mName;
};

} // namespace

TEST(CrashReportTargets, TargetsGetTheirMessageAfterTheReportUnlessRemoved)
{
    // The process ID in the name keeps test runs going on at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("crash-targets-" + std::to_string(getpid()));
    const std::string errors = folder.string() + ".stderr";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // From here on, whatever the child writes to descriptor 2 lands in the file the parent
        // reads.
        dup2(file, 2);
        static cNamingTarget kept("kept"), removed("removed");
        ExceptionReporter reporter;
        reporter.SetReportFolder(cPXString(folder.c_str()));
        // Exit code 2 means the setup failed, and 3 below means the signal did not end the child.
        // Either one fails the parent's WIFSIGNALED check.
        if (!KWAddCrashReportTarget(reporter, &kept, 0x49a780b2) ||
            !KWAddCrashReportTarget(reporter, &removed, 0x1234) || !reporter.InstallHandling())
            _exit(2);
        // Removed only after handling is installed, so the removal must still take effect at that
        // point.
        KWRemoveCrashReportTarget(&removed);
        raise(SIGBUS);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must still die of SIGBUS itself: the crash handling reports the signal but does
    // not swallow it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("kept got 49a780b2"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("removed got"), std::string::npos) << text.str();
    std::filesystem::remove_all(folder);
    std::filesystem::remove(errors);
}
