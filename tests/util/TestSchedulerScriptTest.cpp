// The shell scheduler that runs the test programs in shards, run as the test script runs it: with
// errexit and pipefail, where any step that fails ends the whole run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

// A stand-in test program of two tests that answers its list and prints the test framework's
// summary; one that fails ends with 1 and says why in the play tests' line, one that crashes ends
// without a summary. Each fails unless it is told when its shard's time ends.
void WriteProgram(const fs::path& path, const std::string& outcome)
{
    std::ofstream out(path);
    out << "#!/bin/bash\n"
           "if [ \"$1\" = --gtest_list_tests ]; then printf 'Fake.\\n  One\\n  Two\\n'; exit 0; "
           "fi\n"
           "[ \"${VH_TEST_SHARD_ENDS:-0}\" -gt \"$(date +%s)\" ] || exit 3\n"
           "echo '[       OK ] Fake.One (0 ms)'\n";
    if (outcome != "pass")
        out << "echo '[play] failed: Fake.Two at FakeTest.cpp:9: no sign; last screenshot: "
               "/tmp/two/shown.ppm'\n";
    if (outcome == "crash")
        out << "exit 139\n";
    else
        out << "echo '[==========] 2 tests from 1 test suite ran. (0 ms total)'\n"
            << (outcome == "pass" ? "echo '[  PASSED  ] 2 tests.'\nexit 0\n"
                                  : "echo '[  PASSED  ] 1 test.'\n"
                                    "echo '[  FAILED  ] 1 test, listed below:'\nexit 1\n");
    out.close();
    fs::permissions(path, fs::perms::owner_all);
}

struct sRun
{
    int status = -1;
    std::string output;
};

sRun Schedule(const fs::path& folder, const std::string& outcome)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "tests" / "fake");
    const fs::path program = folder / "tests" / "fake" / "test_fake";
    WriteProgram(program, outcome);
    const fs::path output = folder / "output.txt";
    const std::string command = "bash -c 'set -euo pipefail; source \"" VH_SOURCE_DIR
                                "/scripts/common.sh\"; vh_run_tests \"" +
                                folder.string() + "\" 1 \"" + program.string() + "\"' >\"" +
                                output.string() + "\" 2>&1";
    sRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(output);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

} // namespace

TEST(TestSchedulerScript, EndsWithTheShardsOutcomeAndItsSummary)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh_scheduler_script";
    const struct
    {
        const char* outcome;
        int status;
        const char* summary;
        // How often the failed test's line comes out: with the shard's failure, and again under
        // the run's summary.
        size_t reasons;
    } cases[] = {
        // Every shard passed and none was cut: the run must not end on the missing cut files.
        {"pass", 0, "tests: 2 passed, 0 failed, 0 skipped", 0},
        {"fail", 1, "tests: 1 passed, 1 failed, 0 skipped", 2},
        // A shard without its summary counts what it did not pass as failed.
        {"crash", 1, "tests: 0 passed, 1 failed, 0 skipped", 2},
    };
    const std::string reason =
        "[play] failed: Fake.Two at FakeTest.cpp:9: no sign; last screenshot: /tmp/two/shown.ppm\n";
    for (const auto& c : cases)
    {
        const sRun run = Schedule(base / c.outcome, c.outcome);
        EXPECT_EQ(run.status, c.status) << c.outcome << "\n" << run.output;
        EXPECT_NE(run.output.find(c.summary), std::string::npos) << c.outcome << "\n" << run.output;
        // Whatever its outcome, the shard's time is listed among the longest.
        EXPECT_NE(run.output.find(" test_fake 0\n"), std::string::npos) << c.outcome;
        size_t reasons = 0;
        for (size_t at = run.output.find(reason); at != std::string::npos;
             at = run.output.find(reason, at + 1))
            ++reasons;
        EXPECT_EQ(reasons, c.reasons) << c.outcome << "\n" << run.output;
        if (c.reasons)
            EXPECT_LT(run.output.find(reason), run.output.find(c.summary))
                << "the reason comes with the failed shard, before the run's summary";
    }
    fs::remove_all(base);
}

// How many play games share the machine follows its slots and free memory: two a core on a small
// machine, whose games' waits run out when more share it; eight, or half the slots on a large one;
// never more than the free memory holds beside one more.
TEST(TestSchedulerScript, RunsAsManyGamesAtOnceAsTheMachineHolds)
{
    const struct
    {
        const char* arguments;
        const char* atOnce;
    } cases[] = {
        {"1", "2"},      {"2", "4"},    {"4", "8"},   {"13", "8"},   {"32", "16"},
        {"32 64", "16"}, {"32 9", "8"}, {"2 2", "2"}, {"13 0", "2"}, {"13 \"\"", "8"},
    };
    for (const auto& c : cases)
    {
        const std::string command = "bash -c 'set -euo pipefail; source \"" VH_SOURCE_DIR
                                    "/scripts/common.sh\"; vh_long_at_once " +
                                    std::string(c.arguments) + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        const int status = pclose(pipe);
        EXPECT_TRUE(read && status == 0) << c.arguments;
        EXPECT_EQ(std::string(line), std::string(c.atOnce) + "\n") << c.arguments;
    }
}
