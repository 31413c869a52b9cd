// Plays scripts that misuse the game: the kept script that calls every command the script table
// holds with arguments of every wrong kind, on the region screen and again in a city, and
// scripts beside it that allocate without end, recurse without end and yield from inside a
// callback. Each misuse ends with a Lua error of its own; the game goes on, the scripts' universe
// keeps what they did before their errors, and no sanitizer reports.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace play;

namespace
{

// The scripts beside the kept one, in a folder of a short path: the script language names a
// script by at most sixty characters of its path in its messages. Each sets a global of the
// scripts' universe before its misuse; the last waits for the three and writes what it finds.
const struct
{
    const char* name;
    const char* misuse;
    // What the log says of the script's end.
    const char* logged;
} kMisuses[] = {
    {"alloc",
     "local t, i = {}, 0\nwhile true do i = i + 1 t[i] = string.rep('x', 1000000) .. i end\n",
     "not enough memory"},
    {"recurse", "local function f(n) return f(n + 1) + 1 end\nf(1)\n",
     "recurse.lua\"]:2: stack overflow"},
    {"yield", "table.sort({3, 2, 1}, function(a, b) coroutine.yield() return a < b end)\n",
     "attempt to yield across metamethod/C-call boundary"},
};

fs::path MisuseScript(const std::string& name, const std::string& text)
{
    static const struct sFolder
    {
        fs::path path = fs::path("/tmp") / ("vh-scripts-" + std::to_string(getpid()));
        ~sFolder()
        {
            std::error_code error;
            fs::remove_all(path, error);
        }
    } folder;
    fs::create_directories(folder.path);
    const fs::path file = folder.path / name;
    std::ofstream(file) << text;
    return file;
}

struct sMisusePlay
{
    sGameRunResult run;
    // What the kept script wrote, a line each.
    std::vector<std::string> said;
    // What the last script found: "after <alloc> <recurse> <yield> <kilobytes held>".
    std::string after;
};

sMisusePlay RunMisusePlay(const std::string& folderName, const std::string& program)
{
    std::string arguments = " \"-LuaScript:" + std::string(VH_SOURCE_DIR) +
                            "/tests/game/scripts/every-function-wrong-types.lua\"";
    // They run at once, before the kept script's calls, which then play in the game they left.
    for (const auto& misuse : kMisuses)
        arguments +=
            " \"-LuaScript:" +
            MisuseScript(std::string(misuse.name) + ".lua",
                         "before_" + std::string(misuse.name) + " = 'kept'\n" + misuse.misuse)
                .string() +
            "\"";
    arguments +=
        " \"-LuaScript:" +
        MisuseScript("after.lua", "while not (before_alloc and before_recurse and before_yield) "
                                  "do coroutine.yield() end\n"
                                  "local out = io.open('after.txt', 'w')\n"
                                  "out:write(table.concat({'after', before_alloc, before_recurse, "
                                  "before_yield, math.floor(collectgarbage('count'))}, ' '))\n"
                                  "out:close()\n")
            .string() +
        "\"";
    sGameRun run{.folderName = folderName,
                 .arguments = arguments,
                 .environment = std::string(kPlayQuietEnvironment),
                 .pointer = true,
                 .program = program,
                 .seconds = 1200};
    // The script opens message boxes and the file chooser of a region's picture, which wait for
    // the player: each is answered with Escape until the script has said its last line.
    run.body = "wait_started\n"
               "look_seconds=$((look_seconds * 8))\n"
               "through() {\n"
               "  seen=\"$(grep -c '^CALL' \"$folder/stderr.txt\") calls\"\n"
               "  grep -q '^STILL' \"$folder/stderr.txt\" && return 0\n"
               "  xdotool key Escape\n"
               "  return 1\n"
               "}\n"
               "await '' \"the kept script's last line\" through\n"
               "wait_file after.txt\n";
    sMisusePlay play;
    play.run = RunGame(run);
    std::istringstream said(play.run.errors);
    for (std::string line; std::getline(said, line);)
        if (line.rfind("CALL\t", 0) == 0 || line.rfind("RET\t", 0) == 0 ||
            line.rfind("PHASE", 0) == 0 || line.rfind("ALLDONE", 0) == 0 ||
            line.rfind("STILL", 0) == 0)
            play.said.push_back(line);
    play.after = ReadAll(play.run.folder / "after.txt");
    return play;
}

const sMisusePlay& SanitisedMisusePlay()
{
    static const sMisusePlay play = RunMisusePlay("vh-play-scripts-misuse", "");
    return play;
}
const bool kSanitisedMisusePlayPrefetched = PrefetchPlay([] { SanitisedMisusePlay(); });

// The optimised game, when the environment names one (VH_OPTIMISED_GAME): the kept script once
// crashed it late in its run where the sanitised game had stopped sooner.
const sMisusePlay& OptimisedMisusePlay()
{
    static const sMisusePlay play = []
    {
        const char* program = std::getenv("VH_OPTIMISED_GAME");
        if (!program || !*program)
        {
            sMisusePlay none;
            none.run.skipped = "VH_OPTIMISED_GAME names no optimised game";
            return none;
        }
        return RunMisusePlay("vh-play-scripts-misuse-optimised", program);
    }();
    return play;
}

// The kept script ran to its last line, each of its calls returned, and the scripts beside it
// ended at their misuse, each logged, with the universe keeping what they set before it and the
// memory given back.
void ExpectMisusesEnded(const sMisusePlay& play)
{
    ASSERT_TRUE(play.run.unseen.empty()) << play.run.unseen;
    ASSERT_FALSE(play.said.empty()) << play.run.errors;
    EXPECT_EQ(play.said.back().rfind("STILL\t0\t", 0), 0u) << play.said.back();
    size_t calls = 0;
    size_t returned = 0;
    std::vector<std::string> phases;
    for (const std::string& line : play.said)
    {
        calls += line.rfind("CALL\t", 0) == 0;
        returned += line.rfind("RET\t", 0) == 0;
        if (line.rfind("PHASEDONE\t", 0) == 0)
            phases.push_back(line.substr(10, line.find('\t', 10) - 10));
    }
    EXPECT_EQ(returned, calls) << "a call that did not return";
    EXPECT_EQ(phases, (std::vector<std::string>{"region", "city"}));
    for (const auto& misuse : kMisuses)
        EXPECT_NE(play.run.log.find(misuse.logged), std::string::npos) << misuse.name << "\n"
                                                                       << play.run.log;
    std::istringstream after(play.after);
    std::string word, alloc, recurse, yield;
    long long kilobytes = -1;
    after >> word >> alloc >> recurse >> yield >> kilobytes;
    EXPECT_EQ(word + " " + alloc + " " + recurse + " " + yield, "after kept kept kept")
        << play.after;
    EXPECT_GE(kilobytes, 0) << play.after;
    EXPECT_LT(kilobytes, 100 * 1024) << "the kilobytes held once the misuses ended";
}

} // namespace

// In the sanitised game: every wrong call is a Lua error, none reaches the game, and no
// sanitizer reports.
TEST(PlayTest, AScriptCallingEveryCommandWronglyAndScriptsThatRunOutOfMemoryStackAndYieldEnd)
{
    const sMisusePlay& play = SanitisedMisusePlay();
    SKIP_UNLESS_PLAYED(play.run);
    ExpectMisusesEnded(play);
    ExpectCleanRun(play.run.log, play.run.errors);
}

// In the optimised game the same scripts end as well, and the game goes on to its quit.
TEST(PlayTest, TheOptimisedGameOutlivesTheScriptsThatMisuseIt)
{
    const sMisusePlay& play = OptimisedMisusePlay();
    SKIP_UNLESS_PLAYED(play.run);
    ExpectMisusesEnded(play);
}
