/*
 * Checks the suppression of task keys, the choice of processors and the deliberate faults. Task
 * keys are tested in the test process, with each suppression ended before the test is over.
 * Processor choices and named faults would change or end that process, so they run in forked
 * children, and the parent judges them by exit code or signal.
 */
#include "app/VYRSystemHelpers.h"

#include "AppTestFolder.h"
#include "app/cVYRTaskKeyScope.h"
#include "platform/PXCrashHandler.h"

#include <csignal>
#include <sched.h>
#include <sys/wait.h>

TEST(TaskKeysTest, NestedSuppressionEndsWithTheOutermostOff)
{
    EXPECT_FALSE(VYRAreTaskKeysSuppressed());
    // Suppression is counted: two calls with true and one with false still leave it on, and the
    // second false ends it. The scope objects below follow the same count.
    VYRSuppressTaskKeys(true);
    VYRSuppressTaskKeys(true);
    VYRSuppressTaskKeys(false);
    EXPECT_TRUE(VYRAreTaskKeysSuppressed());
    VYRSuppressTaskKeys(false);
    EXPECT_FALSE(VYRAreTaskKeysSuppressed());
    {
        const cVYRTaskKeyScope outer;
        {
            const cVYRTaskKeyScope inner;
        }
        EXPECT_TRUE(VYRAreTaskKeysSuppressed());
    }
    EXPECT_FALSE(VYRAreTaskKeysSuppressed());
}

namespace
{

// Runs the check in a child, so that the test process keeps its own processors; answers the
// child's exit code.
int InChild(int (*check)())
{
    const pid_t child = fork();
    // _exit leaves without running the exit handlers or flushing the output buffers copied from
    // the parent, which would otherwise happen twice.
    if (child == 0)
        _exit(check());
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal; exit codes run from 0
    // to 255, so it cannot be mistaken for one.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool Allowed(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_ISSET(cpu, &set);
}

int AffinityToOneProcessor()
{
    if (!VYRSetProcessAffinity(0))
        return 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 2;
    // Each failure has its own exit code: 1 when the affinity was not set, 2 when it could not be
    // read back, 3 when it is not processor 0 alone.
    return CPU_COUNT(&set) == 1 && CPU_ISSET(0, &set) ? 0 : 3;
}

int AffinityBeyondTheMachine()
{
    const long processors = sysconf(_SC_NPROCESSORS_CONF);
    // Asking for one processor more than there are cannot be taken as it stands.
    return VYRSetProcessAffinity(static_cast<Sint32>(processors) + 1) ? 1 : 0;
}

} // namespace

TEST(ProcessAffinityTest, LowestProcessorsAreTakenAndImpossibleMasksReported)
{
    if (!Allowed(0))
        GTEST_SKIP() << "processor 0 is not available to this process";
    EXPECT_EQ(InChild(AffinityToOneProcessor), 0);
    if (sysconf(_SC_NPROCESSORS_CONF) >= 32)
        GTEST_SKIP() << "the machine has processors for every bit of the mask";
    EXPECT_EQ(InChild(AffinityBeyondTheMachine), 0);
}

namespace
{

class TestFaultTest : public cAppTestFolder
{
protected:
    // The signal the child died of after raising the fault with the crash reporter installed.
    int RaiseInChild(const char* name)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            PXPlatformSetCrashReportFolder(Root().c_str());
            VYRRaiseTestFaultWithReporter(name);
            // Reached only when the name raised no fault; the parent then finds no signal and
            // answers 0.
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

} // namespace

TEST_F(TestFaultTest, EachNamedFaultReachesTheCrashReporter)
{
    struct sCase
    {
        const char* name;
        int signal;
        // Repeats the first signal where only one will do; a stack overflow may end in either of
        // its two.
        int otherSignal;
    };
    const sCase cases[] = {
        {"av", SIGSEGV, SIGSEGV},
        {"Access Violation", SIGSEGV, SIGSEGV},
        {"ii", SIGILL, SIGILL},
        {"dz", SIGFPE, SIGFPE},
        {"division by zero", SIGFPE, SIGFPE},
        {"so", SIGSEGV, SIGBUS},
        // An overwritten return address faults, or the stack guard aborts first.
        {"stack trash", SIGSEGV, SIGABRT},
    };
    for (const sCase& c : cases)
    {
        const int signal = RaiseInChild(c.name);
        EXPECT_TRUE(signal == c.signal || signal == c.otherSignal) << c.name << ": " << signal;
    }
    // All the children report into the same folder, so this shows that at least one report was
    // written, not one for each name.
    EXPECT_TRUE(PXPlatformHasCrashReports(Root().c_str()));
}

TEST_F(TestFaultTest, OtherNamesDoNothing)
{
    // "a" and "stack" are the beginnings of real names, so a match on part of a name would show up
    // here.
    for (const char* name : {"", "segfault", "a", "stack"})
        EXPECT_EQ(RaiseInChild(name), 0) << name;
    // This runs in the test process itself, so a null name must simply return.
    VYRRaiseTestFault(nullptr);
}

TEST(TaskKeys, OnlyTheTaskSwitchingCombinationsAreSwallowedAndOnlyWhileSuppressed)
{
    // The same table serves twice: first nothing may be swallowed, then within a scope the last
    // column holds. 0x09 is swallowed with alt but not with control, 0x1b with either, and 0x73
    // with alt passes.
    const struct
    {
        Uint32 key;
        bool alt;
        bool control;
        bool swallowed;
    } cases[] = {
        {0x09, true, false, true},  {0x1b, true, false, true},   {0x1b, false, true, true},
        {0x09, false, true, false}, {0x09, false, false, false}, {0x1b, false, false, false},
        {0x73, true, false, false},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(VYRIsSuppressedTaskKey(c.key, c.alt, c.control)) << "not suppressed";
    {
        cVYRTaskKeyScope scope;
        for (const auto& c : cases)
            EXPECT_EQ(VYRIsSuppressedTaskKey(c.key, c.alt, c.control), c.swallowed)
                << c.key << " " << c.alt << " " << c.control;
    }
}
