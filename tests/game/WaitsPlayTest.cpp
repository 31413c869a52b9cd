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
    SKIP_UNLESS_PLAYED(result);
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

// A probe that sees its state says so at once, and one that does not gives up after its seconds
// with the run going on; a wait for sound goes on once the output has grown past its mark by the
// seconds asked for, however late the samples come.
TEST(PlayWaits, AProbeGoesOnEitherWayAndASoundWaitWaitsForTheOutputToGrow)
{
    if (!OnPath("Xvfb") || !OnPath("import"))
        GTEST_SKIP() << "Xvfb and import are not installed";
    sGameRun run;
    run.folderName = "vh-play-waits-probe";
    run.program = StandIn(run.folderName, "").string();
    run.seconds = 60;
    run.body = "within 1 false || touch \"$folder/gave-up\"\n"
               "within 5 true && touch \"$folder/passed\"\n"
               "head -c 4000 /dev/zero >\"$folder/out.raw\"\n"
               "mark_audio start\n"
               "(sleep 1; head -c 17640 /dev/zero >>\"$folder/out.raw\") &\n"
               "wait_audio start 0.1\n"
               "stat -c %s \"$folder/out.raw\" >\"$folder/heard\"\n";
    const sGameRunResult result = RunGame(run);
    ASSERT_TRUE(result.skipped.empty()) << result.skipped;
    EXPECT_TRUE(fs::exists(result.folder / "gave-up"));
    EXPECT_TRUE(fs::exists(result.folder / "passed"));
    EXPECT_EQ(ReadAll(result.folder / "heard"), "21640\n") << result.unseen;
    EXPECT_EQ(AudioMark(result.folder, "start"), 2000u);
}

// A sound look hears only the samples past its mark, a script's count or a copy of the output,
// and sees them once enough are louder than the level and softer than the ceiling.
TEST(PlayWaits, ASoundLookHearsTheSamplesPastItsMark)
{
    const fs::path folder = FreshPlayFolder("vh-play-waits-sound");
    // A thousand quiet samples, then a hundred loud ones and a hundred louder still.
    std::vector<Sint16> samples(1000, 10);
    samples.insert(samples.end(), 100, 5000);
    samples.insert(samples.end(), 100, -20000);
    std::ofstream(folder / "out.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    std::ofstream(folder / "copied.raw", std::ios::binary) << std::string(2200, '\0');
    std::ofstream(folder / "counted.size") << 2000;
    const struct
    {
        const char* mark;
        int level, ceiling;
        size_t least;
        bool heard;
    } cases[] = {
        {"", 1000, 32768, 199, true},        {"", 1000, 32768, 200, false},
        {"", 1000, 10000, 99, true},         {"copied", 1000, 32768, 199, false},
        {"copied", 1000, 32768, 99, true},   {"counted", 1000, 32768, 199, true},
        {"missing", 1000, 32768, 199, true}, {"", 30000, 32768, 0, false},
    };
    for (const auto& c : cases)
    {
        std::string seen;
        EXPECT_EQ(LookLoud(c.mark, c.level, c.least, c.ceiling)(sScreen(), folder, seen), c.heard)
            << c.mark << " " << c.level << ".." << c.ceiling << " past " << c.least << ": " << seen;
    }
}

// A screen read again holds the new shot alone, as a series of shots read one by one needs.
TEST(PlayWaits, AScreenReadAgainHoldsTheNewShotAlone)
{
    const fs::path folder = FreshPlayFolder("vh-play-waits-reread");
    std::ofstream(folder / "red.ppm", std::ios::binary) << "P6\n1 1\n255\n"
                                                        << std::string("\xff\0\0", 3);
    std::ofstream(folder / "blue.ppm", std::ios::binary) << "P6\n1 1\n255\n"
                                                         << std::string("\0\0\xff", 3);
    sScreen shot;
    ASSERT_TRUE(shot.Read(folder / "red.ppm"));
    ASSERT_TRUE(shot.Read(folder / "blue.ppm"));
    EXPECT_EQ(shot.pixels, std::vector<Uint32>{0x0000ff});
}
