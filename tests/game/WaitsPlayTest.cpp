// The play runs' waits, run against a stand-in for the game on the virtual display: a wait goes
// on as soon as it sees what it waits for, and one that does not see it by its deadline, or whose
// game ends first, ends the run with what it saw last, the game's exit code and the last lines
// the game wrote; a failed play test names its check and the last screenshot it read.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace play;

namespace
{

// A stand-in for the game that writes two lines to its errors, then ends with the code given or,
// given none, runs until it is ended.
fs::path StandIn(const std::string& name, const std::string& code)
{
    const fs::path program = FreshPlayFolder(name + "-game") / "game";
    std::ofstream(program) << "#!/bin/sh\n"
                              "echo 'stand-in: started' >&2\n"
                              "echo 'stand-in: ready' >&2\n"
                           << (code.empty() ? "exec sleep 600\n" : "exit " + code + "\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// A run of the stand-in whose lines look at the screen once and then write the file "after".
sGameRunResult RunWaits(const std::string& name, const std::string& code, const std::string& look,
                        const std::string& environment = "")
{
    sGameRun run;
    run.folderName = "vh-play-waits-" + name;
    run.program = StandIn(run.folderName, code).string();
    run.environment = environment;
    run.seconds = 60;
    run.body = "look " + look + "\ntouch \"$folder/after\"\n";
    run.looks["screen"] = LookAbove(
        "pixels on the screen", [](const sScreen& shot) { return shot.pixels.size(); }, 0);
    run.looks["never"] = [](const sScreen&, const fs::path&, std::string& seen)
    {
        seen = "nothing of it";
        return false;
    };
    return RunGame(run);
}

const sGameRunResult& UnseenRun()
{
    static const sGameRunResult result = RunWaits("unseen", "", "never", "VH_PLAY_LOOK_SECONDS=2");
    return result;
}

} // namespace

// A look that sees its state lets the lines go on and keeps its shot; one that does not ends the
// run, whether its deadline came with the game still running (which the test then ends), the
// game ended first, or the test has no such look (which ends it at once, the deadline being far
// off): the note says what was waited for, what was seen, the game's exit code and its last
// lines, and the shot is kept under another name so that no check takes it for the state.
TEST(PlayWaits, ALookGoesOnWhenItSeesItsStateAndEndsTheRunWhenItDoesNot)
{
    if (!OnPath("Xvfb") || !OnPath("import"))
        GTEST_SKIP() << "Xvfb and import are not installed";
    const struct
    {
        const char* name;
        const char* code;
        const char* look;
        const char* environment;
        // What the note holds, in order; none when the look saw its state.
        std::vector<std::string> unseen;
    } cases[] = {
        {"seen", "", "screen", "", {}},
        {"running",
         "",
         "never",
         "VH_PLAY_LOOK_SECONDS=2",
         {"for the look never in never.ppm (kept as never.unseen.ppm)", "saw nothing of it",
          "the game was still running: the test ended it, exit code 143", "stand-in: ready"}},
        {"ended",
         "3",
         "never",
         "",
         {"for the look never in never.ppm", "the game had ended, exit code 3", "stand-in: started",
          "stand-in: ready"}},
        {"missing",
         "",
         "missing",
         "VH_PLAY_LOOK_SECONDS=600",
         {"for the look missing in missing.ppm", "saw the test has no look of that name",
          "the test ended it"}},
    };
    for (const auto& c : cases)
    {
        const sGameRunResult result = c.name == std::string("running")
                                          ? UnseenRun()
                                          : RunWaits(c.name, c.code, c.look, c.environment);
        ASSERT_TRUE(result.skipped.empty()) << result.skipped;
        EXPECT_EQ(fs::exists(result.folder / "after"), c.unseen.empty())
            << c.name << ": the lines after the look";
        EXPECT_EQ(fs::exists(result.folder / (std::string(c.look) + ".ppm")), c.unseen.empty())
            << c.name << ": the look's shot";
        EXPECT_EQ(fs::exists(result.folder / (std::string(c.look) + ".unseen.ppm")),
                  !c.unseen.empty())
            << c.name << ": the shot that did not show the state";
        size_t at = 0;
        for (const std::string& part : c.unseen)
        {
            at = result.unseen.find(part, at);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << part << "\n" << result.unseen;
        }
        EXPECT_EQ(result.unseen.empty(), c.unseen.empty()) << c.name << "\n" << result.unseen;
    }
}

// A run that would start when its shard has less than a minute left does not start, and says so.
TEST(PlayWaits, ARunDoesNotStartWhenItsShardsTimeIsSpent)
{
    const char* given = std::getenv("VH_TEST_SHARD_ENDS");
    const std::string kept = given ? given : "";
    setenv("VH_TEST_SHARD_ENDS", std::to_string(std::time(nullptr) + 30).c_str(), 1);
    const sGameRunResult result = RunWaits("spent", "", "screen");
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    if (given)
        setenv("VH_TEST_SHARD_ENDS", kept.c_str(), 1);
    else
        unsetenv("VH_TEST_SHARD_ENDS");
    EXPECT_FALSE(fs::exists(result.folder / "screen.ppm"));
    EXPECT_NE(result.unseen.find("did not start"), std::string::npos) << result.unseen;
}

// Fails on purpose, run only by the test below: its check reads the shot of the look that ran out.
TEST(PlayWaits, DISABLED_FailsOnTheShotOfALookThatRanOut)
{
    sScreen shot;
    ASSERT_TRUE(shot.Read(UnseenRun().folder / "never.ppm")) << "the look's shot";
}

// A failed play test's line names the test, its check with the check's message and the last
// screenshot it read, and the next line what the wait of that shot's run noted.
TEST(PlayWaits, AFailedPlayTestNamesItsCheckAndItsLastScreenshot)
{
    if (!OnPath("Xvfb") || !OnPath("import"))
        GTEST_SKIP() << "Xvfb and import are not installed";
    const fs::path output = FreshPlayFolder("vh-play-waits-failed") / "output.txt";
    const std::string command = "/proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=PlayWaits.DISABLED_FailsOnTheShotOfALookThatRanOut"
                                " >'" +
                                output.string() + "' 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string text = ReadAll(output);
    const std::string line = "[play] failed: PlayWaits.DISABLED_FailsOnTheShotOfALookThatRanOut at "
                             "WaitsPlayTest.cpp:";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string failed = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(failed.find("(the look's shot); last screenshot: " +
                          (PlayFolder("vh-play-waits-unseen") / "never.ppm").string()),
              std::string::npos)
        << failed;
    const size_t next = text.find('\n', at) + 1;
    EXPECT_EQ(text.compare(next, 24, "[play]   its run waited "), 0) << text;
    EXPECT_NE(text.find(" s for the look never in never.ppm", next), std::string::npos) << text;
}
