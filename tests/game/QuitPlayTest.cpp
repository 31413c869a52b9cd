// Plays the game's end: the first quit signal ends it while a script waits, loops or fails, while
// a modal dialog stands and while the city is being saved.

#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegionalCity.h"
#include "tests/game/PlaySteps.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace play;

namespace
{

// The runs' scripts, in a folder of a short path: the script language names a script by at most
// sixty characters of its path in its messages, and the checks look for the script's name there.
fs::path SignalPlayScript(const std::string& name, const std::string& text)
{
    static const struct sFolder
    {
        fs::path path = fs::path("/tmp") / ("vh-quit-" + std::to_string(getpid()));
        ~sFolder()
        {
            std::error_code error;
            fs::remove_all(path, error);
        }
    } folder;
    const fs::path file = folder.path / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return file;
}

// A run that the quit signal ends: the game is signalled once the lines given have set the
// scene, and its end is waited for; a game still running at the wait's deadline is ended by the
// run.
struct sSignalPlay
{
    sGameRunResult run;
    // Whether the game ended on the first signal, and how.
    bool ended = false;
    int exitCode = -1;
    // The screen just before the signal.
    sScreen before;
    bool beforeRead = false;
};

sSignalPlay RunSignalPlay(sGameRun run, const std::string& scene)
{
    run.environment += " ASAN_OPTIONS=detect_leaks=0";
    // The run's own script too, started as the game starts the scripts it is given.
    const fs::path city =
        SignalPlayScript(run.folderName.substr(run.folderName.rfind('-') + 1) + "/city.lua",
                         "while not vyrapp.LoadCity do coroutine.yield() end\n" + run.lua);
    run.lua.clear();
    run.arguments += " \"-LuaScript:" + city.string() + "\"";
    run.body = "wait_started\n" + scene +
               "shoot before\n"
               "kill -TERM $pid\n"
               "wait_gone\n"
               "wait $pid; echo $? >\"$folder/ended.txt\"\n";
    sSignalPlay play;
    play.run = RunGame(run);
    if (!play.run.skipped.empty())
        return play;
    const std::string ended = ReadAll(play.run.folder / "ended.txt");
    play.ended = !ended.empty();
    if (play.ended)
        play.exitCode = std::atoi(ended.c_str());
    play.beforeRead = play.before.Read(play.run.folder / "before.ppm");
    return play;
}

// The log's report of a script stopped with the message, at a line of the script named.
bool ReportsScriptLine(const std::string& log, const std::string& script, const std::string& said)
{
    const std::string place = script + "\"]:";
    for (size_t at = log.find(place); at != std::string::npos; at = log.find(place, at + 1))
    {
        size_t end = at + place.size();
        while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end])))
            ++end;
        if (end > at + place.size() && log.compare(end, said.size() + 2, ": " + said) == 0)
            return true;
    }
    return false;
}

// The game ended on the first signal, as its quit ends it.
void ExpectEndedOnTheFirstSignal(const sSignalPlay& play)
{
    EXPECT_TRUE(play.ended) << "the game went on after the first signal\n" << play.run.errors;
    EXPECT_EQ(play.exitCode, 128 + 15) << play.run.errors;
}

// The city's own script was stopped where it stood, and said so.
void ExpectCityScriptStopped(const sSignalPlay& play)
{
    EXPECT_TRUE(ReportsScriptLine(play.run.log, "city.lua", "stopped, as the game quits"))
        << play.run.log;
}

// Script lines that write the mark's file, once the script has come so far; and the scene's lines
// that wait for it, and for the lines given in the game's log.
std::string MarkLua(const std::string& mark)
{
    return "local " + mark + " = io.open(\"" + mark + ".txt\", \"w\")\n" + mark + ":close()\n";
}

std::string AfterMark(const std::string& mark, std::initializer_list<const char*> logged = {})
{
    std::string lines =
        "wait_file " + mark +
        ".txt\n"
        "logged() { seen=\"no such line\"; grep -qF -- \"$1\" \"$folder/log.txt\"; }\n";
    for (const std::string line : logged)
    {
        // The line in single quotes, its own quotes closed around.
        std::string quoted;
        for (const char c : line)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        lines += "await '' \"the log's line\" logged '" + quoted + "'\n";
    }
    return lines;
}

// The city's script waits in a loop of delays, as a script waiting for the city does; one
// script beside it raises an error and another calls commands with arguments of the wrong kinds:
// the first call's error it catches, the second stops it.
constexpr const char* kMisusedScriptStopped =
    "misused.lua\"]:2: bad argument #1 ('zone') to 'vyrapp.PlaceZone' (integer expected, got "
    "string)";
const sSignalPlay& WaitingScriptSignalPlay()
{
    static const sSignalPlay play = []
    {
        const fs::path broken =
            SignalPlayScript("broken.lua", "local x = 1\nerror(\"broken on purpose\")\n");
        const fs::path misused =
            SignalPlayScript("misused.lua", "local ok, why = pcall(vyrapp.GameDelay, {})\n"
                                            "if not ok and why:find(\"'vyrapp.GameDelay'\") then "
                                            "vyrapp.PlaceZone(\"north\", {}, nil) end\n");
        sGameRun run{.folderName = "vh-play-signal-waiting"};
        run.arguments =
            " \"-LuaScript:" + broken.string() + "\" \"-LuaScript:" + misused.string() + "\"";
        run.lua = EmptyCityLua() + "vyrapp.ZurSpeedFast()\n" + MarkLua("waiting") +
                  "local waits = 0\n"
                  "while vyrapp.GetTimerTime(\"sec\") do\n"
                  "  vyrapp.GameDelay(\"time\", 200)\n"
                  "  waits = waits + 1\n"
                  "end\n";
        return RunSignalPlay(run, AfterMark("waiting", {"broken.lua\"]:2: broken on purpose",
                                                        kMisusedScriptStopped}));
    }();
    return play;
}
const bool kWaitingScriptSignalPlayPrefetched = PrefetchPlay([] { WaitingScriptSignalPlay(); });

// The city's script loops for ever without a call, so that no frame comes any more.
const sSignalPlay& LoopingScriptSignalPlay()
{
    static const sSignalPlay play = []
    {
        sGameRun run{.folderName = "vh-play-signal-looping"};
        run.lua = EmptyCityLua() + MarkLua("looping") +
                  "local turns = 0\n"
                  "while true do turns = turns + 1 end\n";
        return RunSignalPlay(run, AfterMark("looping"));
    }();
    return play;
}
const bool kLoopingScriptSignalPlayPrefetched = PrefetchPlay([] { LoopingScriptSignalPlay(); });

// The region screen's Quit button opens its question, a modal dialog, which stands when the
// signal comes.
const sSignalPlay& DialogSignalPlay()
{
    static const sSignalPlay play = []
    {
        sGameRun run{.folderName = "vh-play-signal-dialog", .pointer = true};
        const std::string quit =
            std::to_string(kPlayRegionQuitX) + " " + std::to_string(kPlayRegionQuitY);
        return RunSignalPlay(run, std::string("look region ") + kPlayRegionLook +
                                      "\n"
                                      "xdotool mousemove " +
                                      quit + "; sleep 0.5; xdotool click 1\n" +
                                      "wait_for question " +
                                      std::to_string(kPlayQuestionPoints[0].first) + " " +
                                      std::to_string(kPlayQuestionPoints[0].second) + " " +
                                      Hex(kPlayQuestionFill) + " !=\n");
    }();
    return play;
}
const bool kDialogSignalPlayPrefetched = PrefetchPlay([] { DialogSignalPlay(); });

// The waits of the automation commands a script may stand in on the region screen, each in a run
// of its own: for a window that never comes, in a message box that no one answers, and on a
// cursor move to a point that takes it for ever.
const struct
{
    const char* name;
    const char* wait;
} kScriptWaits[] = {
    {"window", "vyrapp.KWWinWaitForWindow(123456, 0, true)"},
    {"message", "vyrapp.KWWinMessageBox(\"Waiting\", \"Wait\", 0)"},
    {"cursor", "vyrapp.KWWinMoveCursorToPosition(2000000, 2000000, 4, true)"},
};

// The script writes its mark and goes into its wait at once; the line after the wait marks
// that it went on.
template <size_t tWait>
const sSignalPlay& ScriptWaitSignalPlay()
{
    static const sSignalPlay play = []
    {
        const std::string name = kScriptWaits[tWait].name;
        sGameRun run{.folderName = "vh-play-signal-wait-" + name};
        run.lua = MarkLua("waiting") + kScriptWaits[tWait].wait + "\n" + MarkLua("after");
        return RunSignalPlay(run, AfterMark("waiting"));
    }();
    return play;
}
const bool kScriptWaitSignalPlaysPrefetched = PrefetchPlay([] { ScriptWaitSignalPlay<0>(); }) &&
                                              PrefetchPlay([] { ScriptWaitSignalPlay<1>(); }) &&
                                              PrefetchPlay([] { ScriptWaitSignalPlay<2>(); });

// The city's script saves the city over and over, so that the signal comes during a save.
const sSignalPlay& SavingSignalPlay()
{
    static const sSignalPlay play = []
    {
        sGameRun run{.folderName = "vh-play-signal-saving"};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
                  "vyrapp.SaveCity(true)\n" +
                  MarkLua("saving") + "while true do vyrapp.SaveCity(true) end\n";
        // The signal comes once a save has been written after the mark.
        return RunSignalPlay(run, AfterMark("saving") +
                                      "saved() {\n"
                                      "  seen=\"no save newer than the mark\"\n"
                                      "  [ -n \"$(find \"$user/Regions/Varnholt\" -name '*.vyr' "
                                      "-newer \"$folder/saving.txt\")\" ]\n"
                                      "}\n"
                                      "await '' 'a save after the mark' saved\n");
    }();
    return play;
}
const bool kSavingSignalPlayPrefetched = PrefetchPlay([] { SavingSignalPlay(); });

// The game on a display of 8 bits a pixel, which no driver draws with: it says so in its box,
// which the display library draws in a child process of the game. Once the box's process stands,
// the signal comes; the lines then watch the game and every child it had, as a dead one stays a
// zombie until someone reaps it.
struct sStartFailurePlay
{
    sGameRunResult run;
    bool boxShown = false;
    bool gameEnded = false;
    bool childrenEnded = false;
    int exitCode = -1;
};

const sStartFailurePlay& StartFailureSignalPlay()
{
    static const sStartFailurePlay play = []
    {
        sGameRun run{.folderName = "vh-play-signal-start-failure",
                     .environment = kPlayQuietEnvironment,
                     .screen = "640x480x8"};
        run.body =
            "alive() { s=$(ps -o stat= -p \"$1\" 2>/dev/null); [ -n \"$s\" ] && [ \"${s#Z}\" = "
            "\"$s\" ]; }\n"
            "i=0\n"
            "while ! grep -q 'cannot start' \"$folder/log.txt\" 2>/dev/null && [ $i -lt 240 ]; do\n"
            "  kill -0 $pid 2>/dev/null || break; sleep 0.5; i=$((i + 1))\n"
            "done\n"
            "i=0\n"
            "while [ -z \"$(ps -o pid= --ppid $pid)\" ] && [ $i -lt 120 ]; do\n"
            "  kill -0 $pid 2>/dev/null || break; sleep 0.5; i=$((i + 1))\n"
            "done\n"
            "children=$(ps -o pid= --ppid $pid | tr -s ' \\n' ' ')\n"
            "[ -n \"$children\" ] && touch \"$folder/box.txt\"\n"
            "kill -TERM $pid\n"
            "j=0\n"
            "while alive $pid && [ $j -lt 600 ]; do sleep 0.1; j=$((j + 1)); done\n"
            "if ! alive $pid; then wait $pid; echo $? >\"$folder/ended.txt\"; fi\n"
            "j=0\n"
            "left() { for c in $children; do alive $c && return 0; done; return 1; }\n"
            "while left && [ $j -lt 600 ]; do sleep 0.1; j=$((j + 1)); done\n"
            "left || touch \"$folder/children-ended.txt\"\n"
            "for c in $children; do kill -KILL $c 2>/dev/null; done\n";
        sStartFailurePlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.boxShown = fs::exists(folder / "box.txt");
        const std::string ended = ReadAll(folder / "ended.txt");
        play.gameEnded = !ended.empty();
        if (play.gameEnded)
            play.exitCode = std::atoi(ended.c_str());
        play.childrenEnded = fs::exists(folder / "children-ended.txt");
        return play;
    }();
    return play;
}
const bool kStartFailureSignalPlayPrefetched = PrefetchPlay([] { StartFailureSignalPlay(); });

} // namespace

// The first quit signal ends the game as its quit does while a script waits in a loop of
// delays; the script is stopped where it stood and says so. Scripts that raised an error or
// called with arguments of the wrong kinds were stopped with their lines logged.
TEST(PlayTest, TheQuitSignalEndsTheGameWhileAScriptWaits)
{
    const sSignalPlay& play = WaitingScriptSignalPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ExpectEndedOnTheFirstSignal(play);
    ExpectCityScriptStopped(play);
    EXPECT_NE(play.run.log.find("broken.lua\"]:2: broken on purpose"), std::string::npos)
        << play.run.log;
    EXPECT_NE(play.run.log.find(kMisusedScriptStopped), std::string::npos) << play.run.log;
    EXPECT_EQ(play.run.log.find("a nil value"), std::string::npos) << play.run.log;
    EXPECT_EQ(play.run.errors.find("again"), std::string::npos) << play.run.errors;
    ExpectCleanRun(play.run.log, play.run.errors);
}

// A script that loops for ever without a call holds every frame up; the first signal stops it
// and ends the game.
TEST(PlayTest, TheQuitSignalEndsTheGameWhileAScriptLoopsForEver)
{
    const sSignalPlay& play = LoopingScriptSignalPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ExpectEndedOnTheFirstSignal(play);
    ExpectCityScriptStopped(play);
    ExpectCleanRun(play.run.log, play.run.errors);
}

// The first quit signal ends a script's wait for a window, in a message box and on a cursor move,
// and the game with it: the script stops at its wait and runs no line after it.
TEST(PlayTest, TheQuitSignalEndsEveryWaitOfAScript)
{
    const sSignalPlay* plays[] = {&ScriptWaitSignalPlay<0>(), &ScriptWaitSignalPlay<1>(),
                                  &ScriptWaitSignalPlay<2>()};
    for (size_t i = 0; i < std::size(plays); ++i)
    {
        const sSignalPlay& play = *plays[i];
        SKIP_UNLESS_PLAYED(play.run);
        SCOPED_TRACE(kScriptWaits[i].wait);
        ExpectEndedOnTheFirstSignal(play);
        ExpectCityScriptStopped(play);
        EXPECT_FALSE(fs::exists(play.run.folder / "after.txt")) << "the script went on";
        ExpectCleanRun(play.run.log, play.run.errors);
    }
}

// The first signal ends the game while its quit question stands over the region screen.
TEST(PlayTest, TheQuitSignalEndsTheGameWhileAModalDialogIsOpen)
{
    const sSignalPlay& play = DialogSignalPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.beforeRead) << "no screenshot\n" << play.run.log;
    EXPECT_TRUE(
        NearColour(play.before.At(kPlayQuestionPoints[0].first, kPlayQuestionPoints[0].second),
                   kPlayQuestionFill))
        << "the question stood "
        << Hex(play.before.At(kPlayQuestionPoints[0].first, kPlayQuestionPoints[0].second));
    ExpectEndedOnTheFirstSignal(play);
    ExpectCleanRun(play.run.log, play.run.errors);
}

// A game that cannot start on the display says why in its box; the first signal ends it while
// the box stands, and the box's process goes with it: nothing of the game is left.
TEST(PlayTest, TheQuitSignalEndsTheGameAndItsBoxWhenItCannotStart)
{
    const sStartFailurePlay& play = StartFailureSignalPlay();
    SKIP_UNLESS_PLAYED(play.run);
    EXPECT_NE(play.run.log.find("cannot start"), std::string::npos) << play.run.log;
    ASSERT_TRUE(play.boxShown) << "the box's process never stood\n" << play.run.errors;
    EXPECT_TRUE(play.gameEnded) << "the game went on after the first signal\n" << play.run.errors;
    EXPECT_EQ(play.exitCode, 128 + 15) << play.run.errors;
    EXPECT_TRUE(play.childrenEnded) << "the box's process was left behind";
    EXPECT_EQ(play.run.errors.find("again"), std::string::npos) << play.run.errors;
}

// The first signal that comes while the city is being saved ends the game once the save is
// through: the city's file stands whole and reads back.
TEST(PlayTest, TheQuitSignalDuringASaveLeavesTheCityFileWhole)
{
    const sSignalPlay& play = SavingSignalPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ExpectEndedOnTheFirstSignal(play);
    std::vector<fs::path> saves;
    for (const std::string& name : PlayersVarnholtCityFiles(play.run.user))
        saves.push_back(play.run.user / "Regions" / "Varnholt" / name);
    ASSERT_EQ(saves.size(), 1u) << play.run.log;
    cKWRefPtr<cIVYRRegionalCity> regional;
    EXPECT_TRUE(VYRReadRegionalCityFromFile(cPXString(saves[0].string()), regional) && regional)
        << saves[0];
    if (regional)
        regional->Shutdown();
    // Saved again and again after the first save, up to the signal.
    EXPECT_GT(fs::last_write_time(saves[0]), fs::last_write_time(play.run.folder / "saving.txt"));
    ExpectCityScriptStopped(play);
    ExpectCleanRun(play.run.log, play.run.errors);
}
