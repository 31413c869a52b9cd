// Plays the built game: starts it on a virtual display with the data set the build wrote and a
// user folder of its own, looks at the screen, and quits it.

#include "app/cVYRPreferences.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "tests/region/PortsStandIn.h"
#include "tests/util/PortLock.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A screenshot as 24-bit pixels, read from the portable pixmap the screenshot tool writes.
struct sScreen
{
    Uint32 width = 0;
    Uint32 height = 0;
    std::vector<Uint32> pixels;

    bool Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        Uint32 largest = 0;
        in >> magic >> width >> height >> largest;
        in.get();
        if (magic != "P6" || largest != 255 || !width || !height)
            return false;
        std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 3);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!in)
            return false;
        for (size_t i = 0; i < bytes.size(); i += 3)
            pixels.push_back(Uint32{bytes[i]} << 16 | Uint32{bytes[i + 1]} << 8 | bytes[i + 2]);
        return true;
    }
    // A game's snapshot, a bitmap, read through a copy beside it in the screenshots' form.
    bool ReadSnapshot(const fs::path& bmp)
    {
        const fs::path ppm = bmp.string() + ".ppm";
        const std::string convert =
            "convert '" + bmp.string() + "' -depth 8 '" + ppm.string() + "' 2>/dev/null";
        return std::system(convert.c_str()) == 0 && Read(ppm);
    }
    Uint32 At(Uint32 x, Uint32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The colour as the screenshot tool writes a pixel's hexadecimal value.
std::string Hex(Uint32 colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", colour & 0xffffff);
    return text;
}

// A screen point as the pointer and screenshot tools take it, "x y".
std::string ScreenPoint(std::pair<Uint32, Uint32> point)
{
    return std::to_string(point.first) + " " + std::to_string(point.second);
}

// The scripted city of the traffic runs, founded: a road or street across the small city with
// homes, shops and works zoned along it and a power plant behind the works.
std::string GrownStreetLua(const std::string& network)
{
    return "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
           "vyrapp.GameDelay(\"time\", 1000)\n"
           "vyrapp.SetCityEstablished(true)\n"
           "vyrapp.PlaceNetwork(\"" +
           network +
           "\", 4, 20, 28, 20)\n"
           "vyrapp.PlaceZone(1, 4, 18, 11, 19)\n"
           "vyrapp.PlaceZone(4, 12, 18, 19, 19)\n"
           "vyrapp.PlaceZone(8, 20, 18, 27, 19)\n"
           "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n";
}

// Script lines that wait, for at most 90 seconds, until the city counts more than `more`
// occupants of the kind, the count kept in the variable named.
std::string WaitForOccupantsLua(const std::string& kind, const std::string& count, int more)
{
    return "local " + count +
           " = 0\n"
           "for i = 1, 90 do\n"
           "  vyrapp.GameDelay(\"time\", 1000)\n"
           "  _, " +
           count + " = vyrapp.GetOccupantCount(\"" + kind +
           "\")\n"
           "  if " +
           count + " > " + std::to_string(more) +
           " then break end\n"
           "end\n";
}

// The stand-in boxes of buildings without models of their own, in the data set's tan, lighter on
// the roofs and darker on the walls turned from the light; and the warm walls and roofs of the
// buildings' own models.
bool BoxTan(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g && g > b && r - b >= 30 && r >= 0x60;
}

// The game's net command port, which the pointing and cheat runs open.
constexpr unsigned kPlayNetCommandPort = 50020;
// The region screen's panel, and the city's control bar at its left end.
constexpr Uint32 kPlayPanelFill = 0x2e402c;
constexpr Uint32 kPlayBarFill = 0xced4c4;

// The leak check's options for a run in the folder: the desktop bus library that the window
// system's layer loads keeps a buffer to the end of the process, which is let through on top of
// the suppressions already given.
std::string PlayLeakOptions(const fs::path& folder)
{
    std::string suppressions = "leak:libdbus-1.so\n";
    std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    const std::string given = "suppressions=";
    if (const size_t at = leakOptions.find(given); at != std::string::npos)
    {
        const size_t end = leakOptions.find(':', at);
        suppressions += ReadAll(leakOptions.substr(at + given.size(), end - at - given.size()));
        leakOptions.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    std::ofstream(folder / "leaks.supp") << suppressions;
    if (!leakOptions.empty() && leakOptions.back() != ':')
        leakOptions += ':';
    return leakOptions + given + (folder / "leaks.supp").string();
}

// The folder of the run of that name, under the temporary folder.
fs::path PlayFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / name;
}

// An install of the game of its own under the temporary folder: the program's folder holds a
// link to (or a copy of) the built program, every other entry of the built data folder is
// linked, and the folders named are copied, so that what the game writes into them stays in
// the install. Gives the program's path in the install.
fs::path PrivateInstall(const fs::path& install, std::initializer_list<const char*> copied = {})
{
    const fs::path program(VH_GAME_PROGRAM);
    const fs::path data = program.parent_path().parent_path();
    fs::remove_all(install);
    const fs::path programFolder = install / program.parent_path().filename();
    fs::create_directories(programFolder);
    for (const fs::directory_entry& entry : fs::directory_iterator(data))
    {
        const fs::path name = entry.path().filename();
        if (name == programFolder.filename())
            continue;
        if (std::find(copied.begin(), copied.end(), name.string()) != copied.end())
            fs::copy(entry.path(), install / name, fs::copy_options::recursive);
        else
            fs::create_symlink(entry.path(), install / name);
    }
    std::error_code linked;
    fs::create_hard_link(program, programFolder / program.filename(), linked);
    if (linked)
        fs::copy_file(program, programFolder / program.filename());
    return programFolder / program.filename();
}

// One run of the game on a virtual display, in a folder of its own under the temporary folder.
struct sGameRun
{
    // The folder's name under the temporary folder.
    std::string folderName;
    // The Lua lines run once the region screen is up; none runs no script.
    std::string lua;
    // More of the game's arguments, and of the environment it runs in.
    std::string arguments;
    std::string environment;
    // The shell lines that play, once the game has started. They have $game, $user, $folder
    // and $pid, the run's own arguments from $4 on, and the functions of the script's head.
    std::string body;
    std::string scriptArguments;
    // Whether the lines use the pointer and the keys, or ask who answers the net command port.
    bool pointer = false;
    bool netPort = false;
    // Whether the city opens the tips window at its start: a player's first start does, but
    // what the runs look at in a city lies under it, so they start with the tips switched off.
    bool tips = false;
    // The program started, when not the one the build wrote.
    std::string program;
};

struct sGameRunResult
{
    // Why the run did not take place, when it did not.
    std::string skipped;
    fs::path folder;
    fs::path user;
    std::string log;
    std::string errors;
};

// Takes the run's outcome into the play: why it was skipped, its log and its errors; false when
// the run did not take place.
template <typename tPlay>
bool TakeRun(tPlay& play, const sGameRunResult& ran)
{
    play.skipped = ran.skipped;
    play.log = ran.log;
    play.errors = ran.errors;
    return play.skipped.empty();
}

// The head of every run's script: the game started in the background, and what the lines use.
// pixel <shot> <x> <y> is the shot's colour there as RRGGBB; shoot <shot> takes a screenshot;
// wait_for <shot> <x> <y> <colour> <test> shoots until the test (= or !=) of the pixel against
// the colour fails, for a minute at most; wait_count <shot> <x> <y> <width> <height> <fx test>
// <op> <n> shoots until the number of pixels of the rectangle that pass the test compares so
// (-gt, -lt) with n, for a minute at most; wait_started waits until the start-up has copied the
// region to the player's folder; ground <shot> is whether the shot shows the city's ground in
// the screen's middle, and wait_ground <shot> [tries] waits for it; wait_city <shot> waits for
// the city screen (the region screen's tiles are green too: its panel must be gone as well, and
// the city's control bar there); wait_file <name> waits for a file the game writes into the
// folder, such as a script's snapshot (the name may be a pattern); net_command <request> <file>
// writes the net command port's reply to the request to the file, and ask <request> <file>
// <tries> asks again every half second until it answers, as the port answers between frames.
std::string PlayScriptHead()
{
    return "timed_out() { [ $1 -lt $2 ] || echo \"${*:3}\" >>\"$folder/timeouts.txt\"; }\n"
           "pixel() { convert \"$folder/$1.ppm\" -crop 1x1+$2+$3 -format '%[hex:p{0,0}]' info:; }\n"
           "shoot() { import -window root -depth 8 \"$folder/$1.ppm\"; }\n"
           "wait_for() {\n"
           "  j=0\n"
           "  while shoot $1 && [ $j -lt 120 ] && [ \"$(pixel $1 $2 $3)\" $5 $4 ]; do\n"
           "    sleep 0.5; j=$((j + 1))\n"
           "  done\n"
           "  timed_out $j 120 wait_for $1\n"
           "}\n"
           "wait_count() {\n"
           "  j=0\n"
           "  while shoot $1 && [ $j -lt 120 ] && ! [ \"$(convert \"$folder/$1.ppm\" -crop $4x$5+$2+$3 +repage"
           " -fx \"$6\" -format '%[fx:round(mean*w*h)]' info:)\" $7 $8 ]; do\n"
           "    sleep 0.5; j=$((j + 1))\n"
           "  done\n"
           "  timed_out $j 120 wait_count $1\n"
           "}\n"
           "wait_started() {\n"
           "  i=0\n"
           "  while [ ! -f \"$user/Regions/Varnholt/config.bmp\" ] && [ $i -lt 240 ]; do\n"
           "    kill -0 $pid 2>/dev/null || break\n"
           "    sleep 0.5; i=$((i + 1))\n"
           "  done\n"
           "  timed_out $i 240 wait_started\n"
           "}\n"
           "ground() {\n"
           "  [ \"$(convert \"$folder/$1.ppm\" -crop 1x1+320+150 -format '%[fx:g>r+0.06 && g>b+0.06]' info:)\" = 1 ]\n"
           "}\n"
           "wait_ground() {\n"
           "  j=0\n"
           "  while shoot $1 && [ $j -lt ${2:-120} ] && ! ground $1; do\n"
           "    sleep 0.5; j=$((j + 1))\n"
           "  done\n"
           "  timed_out $j ${2:-120} wait_ground $1\n"
           "}\n"
           "wait_file() {\n"
           "  i=0\n"
           "  while ! ls \"$folder\"/$1 >/dev/null 2>&1 && [ $i -lt 400 ]; do\n"
           "    kill -0 $pid 2>/dev/null || break\n"
           "    sleep 0.5; i=$((i + 1))\n"
           "  done\n"
           "  timed_out $i 400 wait_file $1\n"
           "}\n"
           "wait_city() {\n"
           "  j=0\n"
           "  while shoot $1 && [ $j -lt 120 ] && { ! ground $1 || [ \"$(pixel $1 100 440)\" = " +
           Hex(kPlayPanelFill) + " ] || [ \"$(pixel $1 6 430)\" != " + Hex(kPlayBarFill) +
           " ]; }; do\n"
           "    sleep 0.5; j=$((j + 1))\n"
           "  done\n"
           "  timed_out $j 120 wait_city $1\n"
           "}\n"
           "net_command() {\n"
           "  { exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(kPlayNetCommandPort) +
           "; } 2>/dev/null || return 1\n"
           "  printf '%b' \"$1\" >&3\n"
           "  cat <&3 >\"$2\"\n"
           "  exec 3<&- 3>&-\n"
           "  [ -s \"$2\" ]\n"
           "}\n"
           "ask() {\n"
           "  local i=0\n"
           "  until net_command \"$1\" \"$2\" || [ $i -ge $3 ]; do sleep 0.5; i=$((i + 1)); done\n"
           "}\n";
}

// Where the preferences record of the settings file keeps the graphic options' shadows, their
// first-time byte and whether the clock is shown.
const cKWPersistResourceKey kPlaySettingsKey{0xa9dd6e06, 0x49dd6e08, 1};
constexpr Uint32 kPlaySettingsSize = 5940;
constexpr Uint32 kPlayGraphicsAt = 3852;
constexpr Uint32 kPlayClockShownAt = 5884;

std::vector<Uint8> ReadPlaySettings(const fs::path& file)
{
    std::vector<Uint8> bytes;
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
    if (!segment->InitDefault() || !segment->SetPath(cPXString(file.string().c_str())) ||
        !segment->Open(true, false))
        return bytes;
    bytes.resize(kPlaySettingsSize);
    Uint32 size = kPlaySettingsSize;
    if (segment->ReadRecord(kPlaySettingsKey, bytes.data(), size) != Sint32(kPlaySettingsSize))
        bytes.clear();
    segment->Close();
    return bytes;
}

bool WritePlaySettings(const fs::path& file, const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
    if (!segment->InitDefault() || !segment->SetPath(cPXString(file.string().c_str())) ||
        !segment->Open(true, true))
        return false;
    const bool written = segment->WriteRecord(kPlaySettingsKey, bytes.data(), Uint32(bytes.size()));
    return segment->Close() && written;
}

// Runs the game under the virtual display with the run's script, which the game's quit ends.
sGameRunResult RunGame(const sGameRun& run)
{
    sGameRunResult result;
    std::vector<const char*> tools = {"Xvfb", "xauth", "import", "convert"};
    if (run.pointer)
        tools.push_back("xdotool");
    for (const char* tool : tools)
        if (!OnPath(tool))
        {
            result.skipped = std::string(tool) + " is not installed";
            return result;
        }
    result.folder = PlayFolder(run.folderName);
    fs::remove_all(result.folder);
    result.user = result.folder / "user";
    fs::create_directories(result.user);
    if (!run.tips)
    {
        cVYRPreferences preferences;
        preferences.SetTipsCheckButton(false);
        const Uint8* bytes = preferences.GetBytes();
        WritePlaySettings(result.user / "Varnholt 4.cfg",
                          std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
    }
    std::string arguments = run.arguments;
    if (!run.lua.empty())
    {
        // The region screen brings the command, after the splash: until then the script waits
        // a frame at a time.
        std::ofstream(result.folder / "city.lua")
            << "while not vyrapp.LoadCity do coroutine.yield() end\n" << run.lua;
        arguments += " \"-LuaScript:$folder/city.lua\"";
    }
    if (arguments.find("-intro:") == std::string::npos)
        arguments += " -intro:off";
    const fs::path script = result.folder / "play.sh";
    std::ofstream(script) << "#!/bin/bash\n"
                             "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
                             "\"$game\" -AllowMultipleInstances \"-UserDir:$user\" "
                             "\"-KWLog:$folder/log.txt,all\"" + arguments +
                                 " >\"$folder/stderr.txt\" 2>&1 &\n"
                             "pid=$!\n"
                          << PlayScriptHead() << run.body
                          << "kill -TERM $pid 2>/dev/null\n"
                             "wait $pid\n"
                             "echo $? >\"$folder/exit.txt\"\n";
    // The game draws through SDL's X11 driver on the virtual display, whose one mode is the
    // size the game's window takes on a first start.
    const std::string leakOptions = PlayLeakOptions(result.folder);
    const std::string command =
        "cd '" + result.folder.string() + "' && SDL_VIDEODRIVER=x11 " + run.environment +
        " LSAN_OPTIONS='" + leakOptions +
        "' timeout 300 '" VH_XVFB_RUN "' -s '-screen 0 640x480x24' bash '" + script.string() +
        "' '" + (run.program.empty() ? std::string(VH_GAME_PROGRAM) : run.program) + "' '" +
        result.user.string() + "' '" + result.folder.string() + "' " +
        run.scriptArguments;
    if (run.netPort)
    {
        const cPortLock port(kPlayNetCommandPort);
        std::system(command.c_str());
    }
    else
        std::system(command.c_str());
    result.log = ReadAll(result.folder / "log.txt");
    result.errors = ReadAll(result.folder / "stderr.txt");
    // A wait that ran out costs the run its whole limit and may still pass: said, so that a
    // look that no longer matches what the game shows is found.
    if (const std::string timedOut = ReadAll(result.folder / "timeouts.txt"); !timedOut.empty())
        std::cerr << "[play] waits that ran out in " << run.folderName << ":\n" << timedOut;
    return result;
}

// The runs the whole program will look at, in the order their tests come. A run takes the best
// part of a minute and mostly waits, so while the tests go through them one by one, helper
// threads run them from the other end: each run is a function's static, which a test that
// reaches it while it runs waits for. A filtered or sharded program runs only what its tests ask
// for.
std::vector<std::function<void()>>& PlayPrefetchJobs()
{
    static std::vector<std::function<void()>> jobs;
    return jobs;
}

bool PrefetchPlay(std::function<void()> job)
{
    PlayPrefetchJobs().push_back(std::move(job));
    return true;
}

class cPlayPrefetch final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
        if (GTEST_FLAG_GET(filter) != "*" || (shards && std::atoi(shards) > 1))
            return;
        // Beside the tests' own thread, two games at once where eight cores or more carry them
        // and the other test programs: on two cores the timed looks (a tip's delay, a notice
        // waited for) came too late.
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        const char* given = std::getenv("VH_PLAY_HELPER_THREADS");
        const int helpers = given ? std::atoi(given) : usable >= 8 ? 1 : 0;
        for (int i = 0; i < helpers; ++i)
            mThreads.emplace_back(
                [this]
                {
                    // From the last run back, so as not to run what the tests reach next.
                    const std::vector<std::function<void()>>& jobs = PlayPrefetchJobs();
                    for (size_t taken; (taken = mTaken++) < jobs.size();)
                        jobs[jobs.size() - 1 - taken]();
                });
    }
    void TearDown() override
    {
        for (std::thread& thread : mThreads)
            thread.join();
    }

private:
    std::atomic<size_t> mTaken{0};
    std::vector<std::thread> mThreads;
};

::testing::Environment* const kPlayPrefetch =
    ::testing::AddGlobalTestEnvironment(new cPlayPrefetch());

// One run of the game, shared by the tests that look at it.
struct sPlay
{
    std::string skipped;
    fs::path folder;
    fs::path user;
    std::string log;
    std::string errors;
    int exitCode = -1;
    bool regionInstalled = false;
    sScreen screen;
    bool screenRead = false;
    // The run that points at a tile: the screen with the pointer over it, and once it is
    // clicked, with its balloon.
    sScreen hovered;
    bool hoveredRead = false;
    sScreen balloon;
    bool balloonRead = false;
    // The pointer resting on the region screen's Quit button: at once, after the tip's delay and
    // after its time-out.
    sScreen tipEarly;
    sScreen tipShown;
    sScreen tipGone;
    bool tipsRead = false;
    // And once the balloon's button is pressed.
    sScreen opened;
    bool openedRead = false;
    // The city's naming dialog, opened by the Mayor button, with both names typed; and the
    // screen once its Found button has closed it.
    sScreen naming;
    bool namingRead = false;
    sScreen named;
    bool namedRead = false;
    // The quit question the city panel's Quit button asks, which its Quit button answers.
    sScreen quitting;
    bool quittingRead = false;
    // The net command port: whether the plain run found it open, and the pointing run's replies
    // to GetCityName as a plain line and as a POST form.
    bool portAnswered = false;
    std::string nameReply;
    std::string postReply;
    // The run with the intro: half a second into its first clip, and once Escape has skipped
    // to the splash.
    sScreen clip;
    bool clipRead = false;
    sScreen splash;
    bool splashRead = false;
};

// The plain run only looks; the pointing run moves the pointer onto a tile, looks again, clicks
// it, looks at its balloon and presses the balloon's button. Both start without the intro, on
// the splash; the intro run starts with it and skips it with Escape.
enum class ePlayRun
{
    kPlain,
    kPoint,
    kIntro,
};

// The splash picture's fill and a point on it, and a point on the region screen's bottom panel
// in its fill colour.
constexpr Uint32 kPlaySplashFill = 0x24345c;
constexpr Uint32 kPlaySplashX = 140;
constexpr Uint32 kPlaySplashY = 160;

// Where the pointer goes in the run that points: the middle of the region's first tile, which
// lies at the top of the centred view of the 8 x 8 tile region; and the button of the balloon
// that the click opens over the tile, on its caption "Found a city".
constexpr Uint32 kPlayTileX = 310;
constexpr Uint32 kPlayTileY = 160;
constexpr Uint32 kPlayButtonX = 220;
constexpr Uint32 kPlayButtonY = 137;
// The region screen's Quit button, and the area above it where its tip shows in the tips' pale
// yellow.
constexpr Uint32 kPlayRegionQuitX = 376;
constexpr Uint32 kPlayRegionQuitY = 439;
constexpr Uint32 kPlayTipFill = 0xffffe0;

// In the city: the control bar's Mayor button, and in the naming dialog it opens over the view,
// the mayor's field, the Found button and two points of the dialog's fill; the names typed.
constexpr Uint32 kPlayMayorX = 101;
constexpr Uint32 kPlayMayorY = 450;
constexpr Uint32 kPlayMayorFieldX = 365;
constexpr Uint32 kPlayMayorFieldY = 179;
constexpr Uint32 kPlayFoundX = 317;
constexpr Uint32 kPlayFoundY = 242;
constexpr Uint32 kPlayDialogFill = 0xfaf6dc;
constexpr std::pair<Uint32, Uint32> kPlayDialogPoints[] = {{180, 200}, {460, 265}};
constexpr const char* kPlayCityName = "Ostwald";
constexpr const char* kPlayMayorName = "Ann";
// The city panel's Quit button, and in the quit question it opens in the middle of the screen,
// the button that quits without saving and two points of the question's fill.
constexpr Uint32 kPlayQuitX = 47;
constexpr Uint32 kPlayQuitY = 410;
constexpr Uint32 kPlayQuitAnswerX = 326;
constexpr Uint32 kPlayQuitAnswerY = 220;
constexpr Uint32 kPlayQuestionFill = 0xe8ecf4;
constexpr std::pair<Uint32, Uint32> kPlayQuestionPoints[] = {{480, 180}, {200, 200}};

sPlay RunPlay(ePlayRun run)
{
    const bool point = run == ePlayRun::kPoint;
    sPlay play;
    sGameRun game;
    game.folderName =
        run == ePlayRun::kPlain ? "vh-play" : point ? "vh-play-point" : "vh-play-intro";
    game.pointer = run != ePlayRun::kPlain;
    // Every run asks who answers the net command port; the pointing run has it open and asks
    // its city's name in both forms.
    game.netPort = true;
    game.arguments = point ? " -NetCommandGenerator:on"
                     : run == ePlayRun::kIntro ? " -intro:on"
                                               : "";
    // The start-up is through once the nation has copied the region to the player's folder.
    // The intro run looks at the screen half a second after its first clip appears, presses
    // Escape and waits for the splash; every run then waits for the region screen's panel and
    // gives the screen a moment to draw. SIGTERM ends the run through the game's quit.
    game.body = "wait_started\n"
                "if [ \"$4\" = intro ]; then\n"
                "  j=0\n"
                "  while [ $j -lt 150 ]; do\n"
                "    shoot clip\n"
                "    [ \"$(pixel clip 320 240)\" != 000000 ] && break\n"
                "    sleep 0.1; j=$((j + 1))\n"
                "  done\n"
                "  sleep 0.5\n"
                "  shoot clip\n"
                "  xdotool key Escape\n"
                "  j=0\n"
                "  while [ $j -lt 40 ]; do\n"
                "    shoot splash\n"
                "    [ \"$(pixel splash $5 $6)\" = $7 ] && break\n"
                "    sleep 0.25; j=$((j + 1))\n"
                "  done\n"
                "fi\n"
                // A loaded machine takes a while to show the region screen after
                // the splash, and to draw everything on it.
                "j=0\n"
                "while [ $j -lt 90 ]; do\n"
                "  shoot screen\n"
                "  [ \"$(pixel screen 100 440)\" = " + Hex(kPlayPanelFill) + " ] && break\n"
                "  sleep 0.5; j=$((j + 1))\n"
                "done\n"
                "sleep 3\n"
                "shoot screen\n"
                "if [ \"$4\" != point ]; then\n"
                "  (exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(kPlayNetCommandPort) + ") 2>/dev/null && touch \"$folder/port.txt\"\n"
                "fi\n"
                "if [ \"$4\" = point ]; then\n"
                // The tip shows about 0.75 s after the pointer comes to rest and
                // goes 1.5 s later.
                "  xdotool mousemove " + std::to_string(kPlayRegionQuitX - 6) + " " +
                    std::to_string(kPlayRegionQuitY - 11) + "; sleep 0.3\n"
                "  xdotool mousemove " + std::to_string(kPlayRegionQuitX) + " " +
                    std::to_string(kPlayRegionQuitY) + "; sleep 0.2\n"
                "  shoot tip-early; sleep 1.3\n"
                "  shoot tip-shown; sleep 2.5\n"
                "  shoot tip-gone\n"
                "  xdotool mousemove $5 $(($6 - 10)); sleep 0.5\n"
                "  xdotool mousemove $5 $6; sleep 1.5\n"
                "  shoot hovered\n"
                "  xdotool click 1; sleep 1.5\n"
                "  shoot balloon\n"
                "  xdotool mousemove $7 $8; sleep 0.5; xdotool click 1; sleep 2\n"
                // The city takes longer to open on a loaded machine: its ground is
                // waited for.
                "  wait_ground opened 40\n"
                // The Mayor button opens the naming dialog over the view: a click
                // in the mayor's field and Tab select the city's name, which the
                // city's new name replaces; Tab goes on to the mayor's field.
                "  xdotool mousemove " + std::to_string(kPlayMayorX) + " " +
                    std::to_string(kPlayMayorY) + " click 1\n"
                "  wait_for naming " + std::to_string(kPlayDialogPoints[0].first) + " " +
                    std::to_string(kPlayDialogPoints[0].second) + " " + Hex(kPlayDialogFill) + " !=\n"
                "  xdotool mousemove " + std::to_string(kPlayMayorFieldX) + " " +
                    std::to_string(kPlayMayorFieldY) + " click 1; sleep 0.3\n"
                "  xdotool key Tab; sleep 0.3; xdotool type --delay 50 " + kPlayCityName + "; sleep 0.3\n"
                "  xdotool key Tab; sleep 0.3; xdotool type --delay 50 " + kPlayMayorName + "; sleep 1\n"
                "  shoot naming\n"
                "  xdotool mousemove " + std::to_string(kPlayFoundX) + " " +
                    std::to_string(kPlayFoundY) + " click 1; sleep 1\n"
                // A loaded machine takes a while to found the city and draw the
                // view again where the dialog was.
                "  wait_for named " + std::to_string(kPlayDialogPoints[1].first) + " " +
                    std::to_string(kPlayDialogPoints[1].second) + " " + Hex(kPlayDialogFill) + " =\n"
                "  ask 'GetCityName\\n' \"$folder/name.txt\" 60\n"
                "  net_command 'POST / HTTP/1.1\\r\\nHost: 127.0.0.1:50020\\r\\n"
                "User-Agent: curl/7.88.1\\r\\nAccept: */*\\r\\nContent-Length: 15\\r\\n"
                "Content-Type: application/x-www-form-urlencoded\\r\\n\\r\\ncmd=GetCityName' "
                "\"$folder/post.txt\"\n"
                // The panel's Quit button asks first; the answer quits the game,
                // which is waited for.
                "  xdotool mousemove " + std::to_string(kPlayQuitX) + " " +
                    std::to_string(kPlayQuitY) + "; sleep 0.5; xdotool click 1\n"
                "  wait_for quitting " + std::to_string(kPlayQuestionPoints[0].first) + " " +
                    std::to_string(kPlayQuestionPoints[0].second) + " " + Hex(kPlayQuestionFill) + " !=\n"
                "  xdotool mousemove " + std::to_string(kPlayQuitAnswerX) + " " +
                    std::to_string(kPlayQuitAnswerY) + "; sleep 0.5; xdotool click 1\n"
                "  j=0\n"
                "  while kill -0 $pid 2>/dev/null && [ $j -lt 60 ]; do\n"
                "    sleep 0.5; j=$((j + 1))\n"
                "  done\n"
                "fi\n";
    game.scriptArguments =
        point ? "point " + std::to_string(kPlayTileX) + " " + std::to_string(kPlayTileY) + " " +
                    std::to_string(kPlayButtonX) + " " + std::to_string(kPlayButtonY)
        : run == ePlayRun::kIntro ? "intro " + std::to_string(kPlaySplashX) + " " +
                                        std::to_string(kPlaySplashY) + " " + Hex(kPlaySplashFill)
                                  : "";
    const sGameRunResult result = RunGame(game);
    if (!TakeRun(play, result))
        return play;
    play.folder = result.folder;
    play.user = result.user;
    const std::string exit = ReadAll(play.folder / "exit.txt");
    if (!exit.empty())
        play.exitCode = std::atoi(exit.c_str());
    const fs::path installed = play.user / "Regions/Varnholt/config.bmp";
    play.regionInstalled =
        fs::is_regular_file(installed) &&
        ReadAll(installed) == ReadAll(fs::path(VH_DATA_FOLDER) / "Regions/Varnholt/config.bmp");
    play.screenRead = play.screen.Read(play.folder / "screen.ppm");
    play.hoveredRead = point && play.hovered.Read(play.folder / "hovered.ppm");
    play.balloonRead = point && play.balloon.Read(play.folder / "balloon.ppm");
    play.openedRead = point && play.opened.Read(play.folder / "opened.ppm");
    play.tipsRead = point && play.tipEarly.Read(play.folder / "tip-early.ppm") &&
                    play.tipShown.Read(play.folder / "tip-shown.ppm") &&
                    play.tipGone.Read(play.folder / "tip-gone.ppm");
    play.namingRead = point && play.naming.Read(play.folder / "naming.ppm");
    play.namedRead = point && play.named.Read(play.folder / "named.ppm");
    play.quittingRead = point && play.quitting.Read(play.folder / "quitting.ppm");
    play.portAnswered = fs::exists(play.folder / "port.txt");
    play.nameReply = ReadAll(play.folder / "name.txt");
    play.postReply = ReadAll(play.folder / "post.txt");
    play.clipRead = run == ePlayRun::kIntro && play.clip.Read(play.folder / "clip.ppm");
    play.splashRead = run == ePlayRun::kIntro && play.splash.Read(play.folder / "splash.ppm");
    return play;
}

// Each run once: the tests of one run look at its screenshots and files.
sPlay& Play(ePlayRun run = ePlayRun::kPlain)
{
    if (run == ePlayRun::kPoint)
    {
        static sPlay pointing = RunPlay(run);
        return pointing;
    }
    if (run == ePlayRun::kIntro)
    {
        static sPlay intro = RunPlay(run);
        return intro;
    }
    static sPlay plain = RunPlay(run);
    return plain;
}
const bool kPlaysPrefetched = PrefetchPlay([] { Play(ePlayRun::kPlain); }) &&
                               PrefetchPlay([] { Play(ePlayRun::kPoint); }) &&
                               PrefetchPlay([] { Play(ePlayRun::kIntro); });

// A pixel of the ground's grass: green well above red and blue.
bool Grassy(Uint32 pixel)
{
    const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 48 && g > r + 16 && g > b + 16;
}

std::vector<std::string> ErrorLines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Error", 0) == 0 || line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos)
            out.push_back(line);
    return out;
}

// The run logged no error and its output holds no sanitizer report.
void ExpectCleanRun(const std::string& log, const std::string& errors)
{
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
}

} // namespace

// The game finds the data set where it looks by default, installs its region for the player,
// and ends through its quit when asked to.
TEST(PlayTest, TheGameStartsWithTheBuiltDataSetAndQuits)
{
    sPlay& play = Play();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    for (const char* file : {"Varnholt Base.dat", "Varnholt Art.dat", "English/Varnholt Text.dat"})
        EXPECT_NE(play.log.find("Registered the segment \"" + std::string(VH_DATA_FOLDER) + "/" +
                                file + "\""),
                  std::string::npos)
            << file << "\n" << play.log;
    EXPECT_EQ(play.log.find("The game data was not found"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("is damaged"), std::string::npos) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
    EXPECT_TRUE(play.regionInstalled) << "the region of the data set is in the player's folder";
    EXPECT_EQ(play.exitCode, 128 + 15) << "the quit signal ends the run as a quit\n" << play.log;
}

// The game opens into the region screen, whose bottom panel shows the region's name in the data
// set's font, and nothing the game logs is an error.
TEST(PlayTest, TheGameOpensIntoTheRegionScreen)
{
    sPlay& play = Play();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot";
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    ASSERT_EQ(screen.height, 480u);
    // The panel lies along the bottom edge from the left, in its fill colour, 58 pixels high and
    // 2 of them below the edge.
    for (auto [x, y] : {std::pair{100u, 440u}, {200u, 470u}, {420u, 479u}})
        EXPECT_EQ(screen.At(x, y), 0x2e402cu) << x << "," << y;
    EXPECT_NE(screen.At(100, 420), 0x2e402cu) << "above the panel";
    EXPECT_NE(screen.At(430, 450), 0x2e402cu) << "right of the panel";
    // The region's name, white on the panel.
    size_t light = 0;
    for (Uint32 y = 428; y < 448; ++y)
        for (Uint32 x = 15; x < 255; ++x)
            light += (screen.At(x, y) & 0xc0c0c0) == 0xc0c0c0;
    EXPECT_GT(light, 30u) << "the name \"Varnholt\" in the title font";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// Colours within the few levels a display of 16 bits a pixel loses.
bool NearColour(Uint32 pixel, Uint32 colour)
{
    for (int shift : {16, 8, 0})
    {
        const int have = static_cast<int>((pixel >> shift) & 0xff);
        const int want = static_cast<int>((colour >> shift) & 0xff);
        if (std::abs(have - want) > 8)
            return false;
    }
    return true;
}

// The data set's empty tile: its fill and its edge; the colour of a pointed tile.
constexpr Uint32 kPlayTileFill = 0x5f9e4a;
constexpr Uint32 kVYRRegionHighlight = 0xfeff00;
constexpr Uint32 kPlayTileEdge = 0x3e6b30;

// A pixel of the colour with the drifting sprites' translucent white laid over it, one sprite or
// a few overlapping: every channel the same share of the way to 255, within a display's
// rounding. The share is read from the channel with the most room below 255 (a channel near 255
// moves a level or two for any share, so its own share says little); a channel at 255 already
// tells nothing of the share and only has to stay there.
bool UnderSprite(Uint32 pixel, Uint32 colour)
{
    double share = -1.0, room = 0.0;
    for (int shift : {16, 8, 0})
    {
        const double below = (colour >> shift) & 0xff;
        if (255.0 - below > room)
        {
            room = 255.0 - below;
            share = (double((pixel >> shift) & 0xff) - below) / room;
        }
    }
    if (room < 5.0 || share < 0.5 / 255.0 || share > 0.6)
        return false;
    for (int shift : {16, 8, 0})
    {
        const double have = (pixel >> shift) & 0xff;
        const double below = (colour >> shift) & 0xff;
        if (below > 250.0)
        {
            if (have < below - 4.0)
                return false;
            continue;
        }
        if (std::abs(have - (below + share * (255.0 - below))) > 4.0 + 0.03 * (255.0 - below))
            return false;
    }
    return true;
}

bool Highlighted(Uint32 pixel)
{
    return (pixel >> 16) > 0xe0 && ((pixel >> 8) & 0xff) > 0xe0 && (pixel & 0xff) < 0x40;
}

// Lit, or lit with a sprite drifting over it.
bool HighlightedUnderSprites(Uint32 pixel)
{
    return Highlighted(pixel) || UnderSprite(pixel, kVYRRegionHighlight);
}

bool NearUnderSprites(Uint32 pixel, Uint32 colour)
{
    return NearColour(pixel, colour) || UnderSprite(pixel, colour);
}

} // namespace

// The region screen draws the region's tiles, each an empty tile's picture with its edge, from
// the region's top corner near the top of the window down past the panel; nothing lies above
// the corner.
TEST(PlayTest, TheRegionScreenDrawsTheRegionsTiles)
{
    sPlay& play = Play();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot";
    const sScreen& screen = play.screen;
    // The drifting sprites lie over the picture: where one does, white at its alpha.
    for (auto [x, y] : {std::pair{5u, 5u}, {600u, 20u}, {150u, 30u}})
        EXPECT_TRUE(screen.At(x, y) == 0 || UnderSprite(screen.At(x, y), 0))
            << "above the region at " << x << "," << y << ": " << Hex(screen.At(x, y));
    for (auto [x, y] : {std::pair{320u, 100u}, {320u, 200u}, {100u, 300u}, {600u, 400u}})
        EXPECT_TRUE(NearUnderSprites(screen.At(x, y), kPlayTileFill))
            << std::hex << screen.At(x, y) << std::dec << " at " << x << "," << y;
    // The region's top corner: the highest pixel that is neither the background nor a sprite
    // over it.
    Uint32 topX = 0;
    Uint32 topY = screen.height;
    for (Uint32 y = 0; y < 400 && topY == screen.height; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            if (screen.At(x, y) != 0 && !UnderSprite(screen.At(x, y), 0))
            {
                topX = x;
                topY = y;
                break;
            }
    EXPECT_NEAR(topX, 151, 3);
    EXPECT_NEAR(topY, 35, 3);
    size_t edges = 0;
    for (Uint32 y = 0; y < 420; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            edges += NearColour(screen.At(x, y), kPlayTileEdge);
    EXPECT_GT(edges, 1000u) << "the tiles' edges between their fills";
}

// The pointer over a tile lights the tile up in the highlight colour; a click on it opens the
// balloon of an empty tile over it, whose button opens a new city there: the city's simulators
// start.
TEST(PlayTest, APointedTileLightsUpAndItsBalloonOpensItsCity)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead && play.hoveredRead && play.balloonRead) << "no screenshots";
    // The drifting sprites may lie over any of the places looked at.
    for (auto [x, y] : {std::pair{kPlayTileX, kPlayTileY}, {320u, 100u}, {200u, 150u}})
    {
        EXPECT_TRUE(NearUnderSprites(play.screen.At(x, y), kPlayTileFill)) << x << "," << y;
        EXPECT_TRUE(HighlightedUnderSprites(play.hovered.At(x, y)))
            << std::hex << play.hovered.At(x, y) << std::dec << " at " << x << "," << y;
    }
    EXPECT_TRUE(NearUnderSprites(play.hovered.At(320, 300), kPlayTileFill)) << "another tile stays";
    // The balloon's fill around its button (left of the rating gauge above it), over the tile
    // that stays lit.
    for (auto [x, y] :
         {std::pair{kPlayButtonX - 33, kPlayButtonY - 10}, {kPlayButtonX + 90, kPlayButtonY + 15}})
        EXPECT_TRUE(NearUnderSprites(play.balloon.At(x, y), 0xfaf6dc))
            << std::hex << play.balloon.At(x, y) << std::dec << " at " << x << "," << y;
    EXPECT_TRUE(HighlightedUnderSprites(play.balloon.At(150, 80)));
    // The mayor rating's gauge of an empty tile stands half way: the middle row of its picture,
    // between the worst's red and the best's green.
    const Uint32 gauge = play.balloon.At(kPlayButtonX + 30, kPlayButtonY - 9);
    EXPECT_TRUE(((gauge >> 16) & 0xff) > 0x40 && ((gauge >> 8) & 0xff) > 0x30 &&
                !NearColour(gauge, 0xfaf6dc))
        << "the rating gauge: " << Hex(gauge);
    EXPECT_FALSE(NearColour(play.balloon.At(kPlayButtonX, kPlayButtonY), 0xfaf6dc) &&
                 NearColour(play.balloon.At(kPlayButtonX + 10, kPlayButtonY), 0xfaf6dc))
        << "the button's caption";
    // The button opens the new city: the city view's ground in place of the region screen.
    ASSERT_TRUE(play.openedRead) << play.log;
    EXPECT_NE(play.opened.At(100, 440), 0x2e402cu) << "the region screen's panel is still shown";
    EXPECT_TRUE(Grassy(play.opened.At(320, 150))) << std::hex << play.opened.At(320, 150);
    ExpectCleanRun(play.log, play.errors);
    // The run ends through the city panel's Quit button and its question.
    EXPECT_EQ(play.exitCode, 0) << play.log;
}

namespace
{

// The run in which the player opens a new city from its tile's balloon and the screen is taken
// every fifth of a second from the button's click until the city's control bar shows.
struct sLoadingPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<sScreen> frames;
};

const sLoadingPlay& LoadingPlay()
{
    static const sLoadingPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-loading";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.body = "wait_started\n"
                   "j=0\n"
                   "while [ $j -lt 90 ]; do\n"
                   "  shoot screen\n"
                   "  [ \"$(pixel screen 100 440)\" = " + Hex(kPlayPanelFill) + " ] && break\n"
                   "  sleep 0.5; j=$((j + 1))\n"
                   "done\n"
                   "sleep 3\n"
                   "xdotool mousemove " + std::to_string(kPlayTileX) + " " +
                   std::to_string(kPlayTileY - 10) + "; sleep 0.5\n"
                   "xdotool mousemove " + std::to_string(kPlayTileX) + " " +
                   std::to_string(kPlayTileY) + "; sleep 1.5\n"
                   "xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove " + std::to_string(kPlayButtonX) + " " +
                   std::to_string(kPlayButtonY) + "; sleep 0.5; xdotool click 1\n"
                   "i=0; shown=0\n"
                   "while [ $i -lt 60 ]; do\n"
                   "  shoot frame-$(printf %02d $i)\n"
                   "  [ \"$(pixel frame-$(printf %02d $i) 6 430)\" = " + Hex(kPlayBarFill) +
                   " ] && shown=1 && break\n"
                   "  sleep 0.2; i=$((i + 1))\n"
                   "done\n"
                   // On a loaded machine the city may take longer: one more frame, shot until
                   // the city shows.
                   "k=0\n"
                   "while [ $shown = 0 ] && [ $k -lt 120 ]; do\n"
                   "  sleep 0.5; shoot frame-60\n"
                   "  [ \"$(pixel frame-60 6 430)\" = " + Hex(kPlayBarFill) + " ] && shown=1\n"
                   "  k=$((k + 1))\n"
                   "done\n";
        const sGameRunResult result = RunGame(run);
        sLoadingPlay play;
        if (!TakeRun(play, result))
            return play;
        for (int i = 0; i <= 60; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%02d.ppm", i);
            sScreen frame;
            if (!frame.Read(result.folder / name))
                break;
            play.frames.push_back(std::move(frame));
        }
        return play;
    }();
    return play;
}
const bool kLoadingPlayPrefetched = PrefetchPlay([] { LoadingPlay(); });

} // namespace

// Between the region screen and the city the loading screen fills the screen, from just after
// the click: its background shaded from dark at the top to lighter at the bottom, the picture of
// a new city's ground in the middle, and over it the loader's status line with a tip below it,
// both light on the dark, the tip changing as the city is made. Then the city's view and its
// control bar take its place.
TEST(PlayTest, OpeningACityShowsTheLoadingScreenBeforeTheCity)
{
    const sLoadingPlay& play = LoadingPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_FALSE(play.frames.empty()) << play.log;
    const auto light = [](const sScreen& screen, Uint32 x0, Uint32 y0, Uint32 x1, Uint32 y1)
    {
        size_t n = 0;
        for (Uint32 y = y0; y < y1; ++y)
            for (Uint32 x = x0; x < x1; ++x)
            {
                const Uint32 rgb = screen.At(x, y);
                n += (rgb >> 16 & 0xff) > 0x80 && (rgb >> 8 & 0xff) > 0x80 && (rgb & 0xff) > 0x80;
            }
        return n;
    };
    const auto loading = [](const sScreen& screen)
    {
        return NearColour(screen.At(4, 2), 0x1c2a1c) && NearColour(screen.At(4, 476), 0x4a6a50) &&
               NearColour(screen.At(636, 2), 0x1c2a1c);
    };
    const auto first = std::find_if(play.frames.begin(), play.frames.end(), loading);
    ASSERT_NE(first, play.frames.end()) << "no loading screen\n" << play.log;
    // The loading screen comes at once: within a second of the click.
    EXPECT_LE(first - play.frames.begin(), 4) << "the region screen stood still";
    EXPECT_TRUE(Grassy(first->At(320, 150))) << std::hex << first->At(320, 150);
    EXPECT_GT(light(*first, 200, 10, 440, 26), 100u) << "the status line";
    // The status line comes with an empty tip line; the tips follow, a new one each second. The
    // shots are a fifth of a second apart at least.
    const auto tipped = [&](const sScreen& screen)
    { return loading(screen) && light(screen, 150, 27, 490, 40) > 100; };
    const auto sameTip = [](const sScreen& a, const sScreen& b)
    {
        for (Uint32 y = 27; y < 40; ++y)
            for (Uint32 x = 150; x < 490; ++x)
                if (a.At(x, y) != b.At(x, y))
                    return false;
        return true;
    };
    const auto firstTip = std::find_if(first, play.frames.end(), tipped);
    ASSERT_NE(firstTip, play.frames.end()) << "no tip";
    bool tipChanged = false;
    for (auto later = firstTip + 1; later < play.frames.end() && !tipChanged; ++later)
        tipChanged = later - firstTip >= 5 && tipped(*later) && !sameTip(*firstTip, *later);
    EXPECT_TRUE(tipChanged) << "the tip stayed the same";
    // The loading screen stays until the city shows, which comes last.
    const sScreen& city = play.frames.back();
    EXPECT_FALSE(loading(city));
    EXPECT_EQ(city.At(6, 430), kPlayBarFill) << std::hex << city.At(6, 430);
    ExpectCleanRun(play.log, play.errors);
}

// A button with a tip text shows it in a pale box above the button once the pointer has rested
// on it for a moment, and takes it away a while later.
TEST(PlayTest, APointedButtonShowsItsTipAfterADelayAndHidesItLater)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.tipsRead) << "no screenshots";
    const auto tipPixels = [](const sScreen& screen) {
        Uint32 count = 0;
        for (Uint32 y = kPlayRegionQuitY - 35; y < kPlayRegionQuitY - 10; ++y)
            for (Uint32 x = kPlayRegionQuitX - 60; x < kPlayRegionQuitX + 60; ++x)
                count += screen.At(x, y) == kPlayTipFill;
        return count;
    };
    EXPECT_EQ(tipPixels(play.tipEarly), 0u) << "shown before the delay";
    EXPECT_GT(tipPixels(play.tipShown), 300u) << "no tip above the button";
    EXPECT_EQ(tipPixels(play.tipGone), 0u) << "still shown after the time-out";
}

// Started with its intro, the game shows the first clip's picture half a second in; Escape skips
// to the splash, which goes on to the region screen.
TEST(PlayTest, TheIntroShowsItsFirstClipAndEscapeGoesOnToTheSplash)
{
    sPlay& play = Play(ePlayRun::kIntro);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.clipRead) << "no screenshot of the clip";
    size_t lit = 0;
    for (const Uint32 pixel : play.clip.pixels)
        lit += pixel != 0;
    EXPECT_GT(lit, play.clip.pixels.size() / 2) << "the clip covers most of the screen";
    EXPECT_NE(play.clip.At(kPlaySplashX, kPlaySplashY), kPlaySplashFill) << "not the splash yet";
    ASSERT_TRUE(play.splashRead) << "no screenshot of the splash";
    for (auto [x, y] : {std::pair{kPlaySplashX, kPlaySplashY}, {500u, 320u}})
        EXPECT_EQ(play.splash.At(x, y), kPlaySplashFill) << x << "," << y;
    EXPECT_EQ(play.splash.At(20, 20), 0u) << "black around the splash";
    ASSERT_TRUE(play.screenRead);
    EXPECT_EQ(play.screen.At(100, 440), kPlayPanelFill) << "the region screen's panel";
    EXPECT_EQ(play.log.find("cannot be shown"), std::string::npos) << play.log;
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// A second run of the game, which a script given on the command line takes into a new city on
// an empty tile of the region.
struct sCityPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen screen;
    bool screenRead = false;
    // The names of the snapshots the script wrote into its folder.
    std::vector<std::string> snapshots;
};

// Runs the game with the Lua script in a folder of its own under the temporary folder, and
// takes a screenshot once the city's ground is drawn; a script that runs the city for a while
// is given that many more seconds. Shell lines given as until wait for what the test looks at
// instead, and take the screenshot "screen" themselves.
sCityPlay RunCityScript(const char* folderName, const std::string& lua, int moreSeconds = 0,
                        const std::string& arguments = "", const std::string& until = "")
{
    sGameRun run;
    run.folderName = folderName;
    // The script says when it is through, so that the screenshot never comes before its end.
    // A script whose click opens a modal dialog stays in that click until the game quits: its
    // run waits for the dialog with lines of its own instead.
    run.lua = lua + "\nlocal done = io.open(\"script.done\", \"w\")\nif done then done:close() end\n";
    run.arguments = " " + arguments;
    // The script runs once the region screen is up; the city is set up and drawn a few seconds
    // later, so the screenshot waits for the start-up, for the script's end and for the city,
    // and no sooner than the given seconds after the start-up. It may still be on its way on a
    // loaded machine: its ground is waited for a while longer, and the region screen's panel
    // (its tiles are green too) to go.
    run.body = "wait_started\n" +
               (!until.empty()
                    ? until
                    : "started=$SECONDS\n"
                      "wait_file script.done\n"
                      "sleep 2\n"
                      "while [ $((SECONDS - started)) -lt " + std::to_string(15 + moreSeconds) +
                          " ]; do sleep 0.5; done\n"
                      "shoot screen\n"
                      "j=0\n"
                      "while [ $j -lt 40 ] && { ! ground screen || [ \"$(pixel screen 100 440)\" = " +
                          Hex(kPlayPanelFill) + " ]; }; do\n"
                          "  sleep 0.5; shoot screen; j=$((j + 1))\n"
                          "done\n");
    const sGameRunResult result = RunGame(run);
    sCityPlay play;
    if (!TakeRun(play, result))
        return play;
    play.screenRead = play.screen.Read(result.folder / "screen.ppm");
    for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
        if (entry.path().extension() == ".bmp" && entry.file_size() > 0)
            play.snapshots.push_back(entry.path().filename().string());
    return play;
}

sCityPlay& CityPlay()
{
    static sCityPlay play =
        RunCityScript("vh-play-city", "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n");
    return play;
}
const bool kCityPlayPrefetched = PrefetchPlay([] { CityPlay(); });

// A script that opens an empty city, lays a road along row 10 from column 10 to 30, zones the
// block beside it, centres the view on the block and replays a drag over it with the cursor
// (which lays nothing itself). The snapshot it takes is named after what the commands
// answered: their result codes, whether the zoning was paid for, and the view's cell.
sCityPlay& BuildPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-build",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local road = vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
        "local zone, cost = vyrapp.PlaceZone(1, 10, 11, 30, 14)\n"
        "local moved = vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
        "local read, x, z = vyrapp.GetViewTarget(\"cell\")\n"
        "local drag = vyrapp.PlaceNetwork(\"road\", 12, 12, 16, 12, true)\n"
        "vyrapp.GameDelay(\"frames\", 20)\n"
        "local paid = (cost or 0) > 0 and \"paid\" or \"free\"\n"
        "vyrapp.TakeSnapshot(\"built_\" .. road .. \"_\" .. zone .. \"_\" .. paid .. \"_\" .. moved\n"
        "  .. \"_\" .. read .. \"_\" .. tostring(x) .. \"_\" .. tostring(z) .. \"_\" .. drag\n"
        "  .. \".bmp\", 0, 0, 640, 480)\n");
    return play;
}
const bool kBuildPlayPrefetched = PrefetchPlay([] { BuildPlay(); });

// A script that opens an empty city, presses the Mayor panel's budget button and goes through
// the budget window: the detailed panel, the tax dialog (accepted), the bond dialog (a bond
// issued) and back to the summary. The snapshots it takes after the two dialogs, and the last
// one, are named after what the presses answered. A click that opens a dialog returns when the
// dialog's modal run ends, and the script goes on only then: the run's quit ends each run at
// once, so the script goes through to its end as the game quits.
sCityPlay& BudgetPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-budget",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local budget = press(65)\n"
        "local more = press(\"0xaa3ac40e\")\n"
        "local taxes = press(\"0xaa3ac500\")\n"
        "vyrapp.TakeSnapshot(\"tax_\" .. budget .. \"_\" .. more .. \"_\" .. taxes .. \".bmp\", 0, 0,\n"
        "  640, 480)\n"
        "local accept = press(\"0xaa4c353b\")\n"
        "local bonds = press(\"0xaa3ac50d\")\n"
        "vyrapp.TakeSnapshot(\"bond_\" .. accept .. \"_\" .. bonds .. \".bmp\", 0, 0, 640, 480)\n"
        "local issue = press(\"0xaa4c33e6\")\n"
        "local less = press(\"0xaa3ac50f\")\n"
        "vyrapp.TakeSnapshot(\"less_\" .. issue .. \"_\" .. less .. \".bmp\", 0, 0, 640, 480)\n",
        0, "",
        // The script's clicks stay in the dialogs' runs until the game quits, which finishes
        // them: the budget window's paper is waited for, and the run ends a moment later.
        "wait_for screen 12 12 FAF6DC !=\n"
        "sleep 3\n"
        "shoot screen\n");
    return play;
}
const bool kBudgetPlayPrefetched = PrefetchPlay([] { BudgetPlay(); });

} // namespace

// A city opened by a script replaces the region screen with the city view, which draws the new
// city's flat ground in its grass texture; the city's simulators start without an error.
TEST(PlayTest, AScriptOpensAnEmptyCityWhoseGroundIsDrawn)
{
    sCityPlay& play = CityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    ASSERT_EQ(screen.height, 480u);
    // The ground lies in the middle of the view: green-dominated pixels, neither black nor the
    // region screen's panel, which is gone from the bottom.
    size_t ground = 0;
    size_t looked = 0;
    for (Uint32 y = 40; y < 260; y += 4)
        for (Uint32 x = 120; x < 520; x += 4, ++looked)
            ground += Grassy(screen.At(x, y));
    EXPECT_GT(ground, looked / 2) << "ground-coloured pixels in the view's middle";
    EXPECT_TRUE(Grassy(screen.At(320, 150))) << std::hex << screen.At(320, 150);
    EXPECT_NE(screen.At(100, 440), 0x2e402cu) << "the region screen's panel is still shown";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
}

// The city commands build under a script: the road is laid, the block zoned and paid for, the
// view centred on cell (20, 12), and the script's own snapshot of the screen written.
TEST(PlayTest, AScriptLaysARoadAndZonesABlockInItsCity)
{
    sCityPlay& play = BuildPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"built_0_0_paid_0_0_20_12_2.bmp"}) << play.log;
    // The view still shows the city's ground: centred on a cell near the city's edge, the ground
    // lies from the middle down, and the screen above it lies beyond the city.
    EXPECT_TRUE(Grassy(play.screen.At(320, 260))) << std::hex << play.screen.At(320, 260);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Asphalt: a grey whose channels stay close together, between dark and light.
bool Asphalt(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::max({r, g, b}) - std::min({r, g, b}) < 14 && r >= 30 && r <= 140;
}

// Grass under the industrial zone's yellow: red drawn up close to the green, well above blue.
bool IndustrialTint(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g - r >= 5 && g - r <= 30 && g > b + 15 && r > 70;
}

const sCityPlay& DrawnPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-drawn", "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                                       "vyrapp.GameDelay(\"time\", 1000)\n"
                                       "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                                       "vyrapp.PlaceZone(7, 10, 11, 30, 14)\n"
                                       "vyrapp.GameDelay(\"frames\", 20)\n");
    return play;
}
const bool kDrawnPlayPrefetched = PrefetchPlay([] { DrawnPlay(); });

} // namespace

// What a script builds is drawn: the road along row 10 in its asphalt, and the industrial block
// beside it, rows 11 to 14, in the zone's colour over the grass, on the screen's side of the road
// that the rows beyond it lie on.
TEST(PlayTest, TheRoadAndTheZonedBlockAScriptBuildsAreDrawn)
{
    const sCityPlay& play = DrawnPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    // The view above the panels. Asphalt lies on the ground, with grass or zone above and below
    // it; the grey walls at the tile's edges have neither below them.
    const auto onTheGround = [&screen](Uint32 x, Uint32 y)
    {
        const auto ground = [&](Uint32 from, Uint32 to)
        {
            for (Uint32 k = from; k < to; ++k)
                if (Grassy(screen.At(x, k)) || IndustrialTint(screen.At(x, k)))
                    return true;
            return false;
        };
        return ground(y >= 12 ? y - 12 : 0, y) && ground(y + 1, y + 13);
    };
    std::vector<std::pair<Uint32, Uint32>> road;
    std::vector<std::pair<Uint32, Uint32>> zone;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 100; x < 560; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            if (Asphalt(pixel) && onTheGround(x, y))
                road.emplace_back(x, y);
            else if (IndustrialTint(pixel))
                zone.emplace_back(x, y);
        }
    // Twenty-one cells of road and eighty-four of zone, each a few dozen pixels at this zoom.
    ASSERT_GT(road.size(), 150u) << "asphalt pixels";
    ASSERT_GT(zone.size(), 600u) << "zone-coloured pixels";
    const auto meanY = [](const std::vector<std::pair<Uint32, Uint32>>& points)
    {
        double sum = 0;
        for (const auto& point : points)
            sum += point.second;
        return sum / static_cast<double>(points.size());
    };
    EXPECT_GT(meanY(zone), meanY(road)) << "the block lies beyond the road, lower on the screen";
    // Together, in one place: every tinted pixel near the road.
    const auto [left, right] = std::minmax_element(
        road.begin(), road.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t astray = 0;
    for (const auto& point : zone)
        astray += point.first + 30 < left->first || point.first > right->first + 30;
    EXPECT_EQ(astray, 0u) << "tinted pixels away from the road";
    // The rest of the view is still grass.
    EXPECT_TRUE(Grassy(screen.At(320, 150))) << std::hex << screen.At(320, 150);
    ExpectCleanRun(play.log, play.errors);
}

// Another program drives the game over the net command port once the command line opens it: the
// open city answers its name to a plain line and to a POST form. Without the option nothing
// listens.
TEST(PlayTest, TheNetCommandPortAnswersWithTheCityName)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    EXPECT_FALSE(Play().portAnswered) << "the port opens only when asked for";
    ASSERT_GE(play.nameReply.size(), 2u) << play.log;
    EXPECT_EQ(play.nameReply.back(), '\n');
    const std::string name = play.nameReply.substr(0, play.nameReply.size() - 1);
    EXPECT_EQ(play.postReply.rfind("HTTP/1.1 200 OK\n", 0), 0u) << play.postReply;
    EXPECT_NE(play.postReply.find("Command:\n   GetCityName\nResult:\n   " + name + "\n"),
              std::string::npos)
        << play.postReply;
}

// The Mayor button of a city not yet founded opens the naming dialog over the view; the names
// typed into it and its Found button found the city under the new name, and the dialog leaves
// nothing of its picture behind on the view.
TEST(PlayTest, TheNamingDialogFoundsTheCityUnderTheTypedName)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.namingRead && play.namedRead) << "no screenshots\n" << play.log;
    for (const auto& [x, y] : kPlayDialogPoints)
    {
        EXPECT_TRUE(NearColour(play.naming.At(x, y), kPlayDialogFill))
            << "the dialog at " << x << "," << y << " " << std::hex << play.naming.At(x, y);
        EXPECT_FALSE(NearColour(play.named.At(x, y), kPlayDialogFill))
            << "the closed dialog's picture at " << x << "," << y;
    }
    // The city's name, dark in its white field.
    size_t dark = 0;
    for (Uint32 y = 140; y < 158; ++y)
        for (Uint32 x = 278; x < 340; ++x)
            dark += (play.naming.At(x, y) & 0x808080) == 0;
    EXPECT_GT(dark, 20u) << "the typed name in the city's field";
    // The reply is the command's result and the name.
    EXPECT_EQ(play.nameReply.substr(play.nameReply.find(' ') + 1), std::string(kPlayCityName) + "\n")
        << play.nameReply;
    EXPECT_TRUE(Grassy(play.named.At(320, 150))) << std::hex << play.named.At(320, 150);
    // The panel's Quit button asks whether to save first; quitting without saving ends the
    // game by itself, cleanly.
    ASSERT_TRUE(play.quittingRead) << "no screenshot of the quit question\n" << play.log;
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_TRUE(NearColour(play.quitting.At(x, y), kPlayQuestionFill))
            << "the question at " << x << "," << y << " " << std::hex << play.quitting.At(x, y);
    EXPECT_EQ(play.exitCode, 0) << "the answer quits the game\n" << play.errors;
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

// Around the view the new city shows its control bar along the bottom edge, its lower part
// below the screen, and above the bar's left end the God panel of a city not yet founded.
TEST(PlayTest, AnEmptyCityShowsItsControlBarAndTheGodPanel)
{
    sCityPlay& play = CityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.height, 480u);
    // The bar: 620 by 64 from (5, 427), its fill between and below the tab buttons.
    constexpr Uint32 kBarFill = 0xced4c4;
    for (const auto& [x, y] : {std::pair{6u, 430u}, {420u, 470u}, {71u, 450u}, {620u, 478u}})
        EXPECT_EQ(screen.At(x, y), kBarFill) << x << "," << y << " " << std::hex << screen.At(x, y);
    EXPECT_NE(screen.At(3, 450), kBarFill) << "the bar starts 5 pixels in";
    // The tab buttons stand out of the fill.
    EXPECT_NE(screen.At(48, 450), kBarFill);
    // The God panel: 200 by 120 resting on the bar, in its own fill.
    constexpr Uint32 kPanelFill = 0x2e402c;
    EXPECT_EQ(screen.At(100, 420), kPanelFill) << std::hex << screen.At(100, 420);
    EXPECT_EQ(screen.At(200, 400), kPanelFill) << std::hex << screen.At(200, 400);
}

namespace
{

// The run in which the player opens the Mayor panel of a founded city; half a minute later, the
// clock has gone on by most of an hour. Then the pointer rests on the clock and moves away.
struct sBarClockPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen god;
    sScreen mayor;
    sScreen late;
    sScreen tip;
    sScreen away;
    bool read = false;
};

// On the screen: the control bar's clock dial (37 x 37 from (255, 434)), the time beside it and
// the mayor-rating meter under the time.
constexpr Uint32 kClockDialX = 255;
constexpr Uint32 kClockDialY = 434;
constexpr Uint32 kClockTimeX = 297;
constexpr Uint32 kClockTimeY = 431;
constexpr Uint32 kClockMeterX = 297;
constexpr Uint32 kClockMeterY = 447;
// The hour tip under the time, in its pale yellow.
constexpr Uint32 kClockTipX = 297;
constexpr Uint32 kClockTipY = 465;
constexpr Uint32 kClockTipFill = 0xffffe0;

const sBarClockPlay& BarClockPlay()
{
    static const sBarClockPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-bar-clock";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_file ready.bmp\n"
                   "xdotool mousemove 320 200; sleep 2\n"
                   "shoot god\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " +
                   std::to_string(kPlayMayorY) + "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 320 200; sleep 1\n"
                   "shoot mayor\n"
                   "sleep 30; shoot late\n"
                   // Shot soon after each move: the clock's next time, a few seconds on, would
                   // bring the tip up or down by itself.
                   "xdotool mousemove " + std::to_string(kClockDialX + 18) + " " +
                   std::to_string(kClockDialY + 18) + "; sleep 0.5\n"
                   "shoot tip\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "shoot away\n";
        const sGameRunResult result = RunGame(run);
        sBarClockPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.god.Read(result.folder / "god.ppm") &&
                    play.mayor.Read(result.folder / "mayor.ppm") &&
                    play.late.Read(result.folder / "late.ppm") &&
                    play.tip.Read(result.folder / "tip.ppm") &&
                    play.away.Read(result.folder / "away.ppm");
        return play;
    }();
    return play;
}
const bool kBarClockPlayPrefetched = PrefetchPlay([] { BarClockPlay(); });

// The clock dial's pixels in the day's yellow, the rest of it in the night's blue.
size_t ClockDaylight(const sScreen& screen)
{
    size_t n = 0;
    for (Uint32 y = kClockDialY + 4; y < kClockDialY + 33; ++y)
        for (Uint32 x = kClockDialX; x < kClockDialX + 37; ++x)
        {
            const Uint32 rgb = screen.At(x, y);
            n += (rgb >> 16 & 0xff) > 0xd0 && (rgb >> 8 & 0xff) > 0xa0 && (rgb & 0xff) < 0x80;
        }
    return n;
}

// The dark pixels of the time's letters beside the dial.
std::vector<bool> ClockTimeLetters(const sScreen& screen)
{
    std::vector<bool> letters;
    for (Uint32 y = kClockTimeY; y < kClockTimeY + 14; ++y)
        for (Uint32 x = kClockTimeX; x < kClockTimeX + 56; ++x)
            letters.push_back((screen.At(x, y) & 0x808080) == 0);
    return letters;
}

// The hour tip's pale pixels and its near-black letters (the bar's blue edge below is not).
std::pair<size_t, size_t> ClockTip(const sScreen& screen)
{
    size_t pale = 0, dark = 0;
    for (Uint32 y = kClockTipY; y < kClockTipY + 14 && y < screen.height; ++y)
        for (Uint32 x = kClockTipX; x < kClockTipX + 56; ++x)
        {
            const Uint32 rgb = screen.At(x, y);
            pale += rgb == kClockTipFill;
            dark += (rgb & 0xc0c0c0) == 0;
        }
    return {pale, dark};
}

} // namespace

// The control bar holds the clock beside the tab buttons: its dial fills with the day's light
// as the hours go by and the time beside it changes with it. The Mayor panel brings the mayor's
// rating meter under the time, in the colour of the city's middling rating. The pointer resting
// on the clock brings up the hour tip under the time; moving on takes it away.
TEST(PlayTest, TheControlBarsClockTellsTheTimeAndTheMayorPanelShowsTheRatingMeter)
{
    const sBarClockPlay& play = BarClockPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    // The dial's day fills it from the left and grows as the clock goes on, night still on its
    // right; the time beside it changes.
    const size_t early = ClockDaylight(play.mayor), late = ClockDaylight(play.late);
    EXPECT_GT(early, 0u) << "no daylight on the dial";
    EXPECT_GT(late, early) << "the dial stood still";
    const Uint32 night = play.late.At(kClockDialX + 35, kClockDialY + 18);
    EXPECT_TRUE((night & 0xff) > (night >> 16 & 0xff) + 0x20) << std::hex << night;
    const std::vector<bool> earlyTime = ClockTimeLetters(play.mayor);
    EXPECT_GT(std::count(earlyTime.begin(), earlyTime.end(), true), 10) << "no time beside the dial";
    EXPECT_NE(earlyTime, ClockTimeLetters(play.late)) << "the time did not change";
    // The God panel has no meter: the bar's fill where it stands.
    const Uint32 meterX = kClockMeterX + 2, meterY = kClockMeterY + 12;
    EXPECT_EQ(play.god.At(meterX, meterY), kPlayBarFill) << std::hex << play.god.At(meterX, meterY);
    // The rating of a new city, half-way up the meter's strip from red to green: neither the
    // bar's fill nor the meter window's own grey.
    const Uint32 meter = play.mayor.At(meterX, meterY);
    const int r = meter >> 16 & 0xff, g = meter >> 8 & 0xff, b = meter & 0xff;
    EXPECT_TRUE(r > 0x50 && r < 0xb0 && g > 0x40 && g < 0xa0 && b < 0x40) << std::hex << meter;
    const auto [tipPale, tipLetters] = ClockTip(play.tip);
    EXPECT_GT(tipPale, 0u) << "no tip under the time";
    EXPECT_GT(tipLetters, 0u) << "no hour in the tip";
    EXPECT_EQ(ClockTip(play.away).first, 0u) << "the tip stayed";
    EXPECT_EQ(ClockTip(play.late).first, 0u) << "a tip before the pointer came";
    ExpectCleanRun(play.log, play.errors);
}

// Above the control bar's right end the minimap shows the empty city from above: its flat land
// in the ramp's green at sea level plus 20 (entry 68, shaded at 201), not the panel's plain
// fill nor the grey the picture starts in.
TEST(PlayTest, AnEmptyCityShowsItsMinimapOnTheControlBar)
{
    sCityPlay& play = CityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.height, 480u);
    // 128 by 128 from (497, 299) up to the bar's top at 427.
    constexpr Uint32 kLand = 0x487939;
    const auto near = [](Uint32 pixel, Uint32 colour)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((colour >> shift) & 0xff)) > 20)
                return false;
        return true;
    };
    size_t land = 0, looked = 0;
    for (Uint32 y = 300; y < 426; y += 2)
        for (Uint32 x = 498; x < 624; x += 2, ++looked)
        {
            const Uint32 pixel = screen.At(x, y);
            land += near(pixel, kLand);
            EXPECT_NE(pixel, 0x64647fu) << "the first fill at " << x << "," << y;
        }
    EXPECT_GT(land, looked / 2) << std::hex << screen.At(560, 360);
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_NE(screen.At(560, 360), kPlayPanelFill);
    EXPECT_FALSE(near(screen.At(495, 360), kLand)) << "the picture starts at 497";
}

namespace
{

// An empty city with a road along the north, the view near on the city's south; the player clicks
// the minimap near its top left corner, drags on it from its bottom right to near the road,
// turns the view with the rotate button, and clicks the turned picture where the road's middle
// lies. After each the script names a snapshot after the view's cell.
const sGameRunResult& MinimapCameraRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-minimap-camera";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "local function cell(name)\n"
            "  local read, x, z = vyrapp.GetViewTarget(\"cell\")\n"
            "  vyrapp.TakeSnapshot(name .. \"_\" .. tostring(read) .. \"_\" .. math.floor(x or -1)\n"
            "    .. \"_\" .. math.floor(z or -1) .. \".bmp\", 0, 0, 64, 48)\n"
            "end\n"
            "local function await(name) while not io.open(name) do coroutine.yield() end end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.PlaceNetwork(\"road\", 16, 8, 48, 8)\n"
            "for i = 1, 3 do vyrapp.ZoomIn() end\n"
            "vyrapp.SetViewTarget(\"cell\", 32, 48)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "cell(\"ready\")\n"
            "await(\"click.go\") cell(\"clicked\")\n"
            "await(\"drag.go\") cell(\"dragged\")\n"
            "await(\"turn.go\")\n"
            "local turned = vyrapp.KWWinClickButton(\"0x2a4fbb08\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2500)\n"
            "vyrapp.TakeSnapshot(\"turned_\" .. tostring(turned) .. \".bmp\", 0, 0, 64, 48)\n"
            "await(\"turnclick.go\") cell(\"turnclicked\")\n";
        // The minimap's top left corner on the screen is (497, 299).
        run.body = "wait_file 'ready_*.bmp'\n"
                   "sleep 2\n"
                   "shoot before\n"
                   "xdotool mousemove 505 307; sleep 0.3; xdotool click 1; sleep 0.5\n"
                   "touch \"$folder/click.go\"\n"
                   "wait_file 'clicked_*.bmp'\n"
                   "sleep 1; shoot clicked\n"
                   "xdotool mousemove 600 400; sleep 0.3; xdotool mousedown 1; sleep 0.2\n"
                   "for p in '580 370' '560 340' '540 320'; do xdotool mousemove $p; sleep 0.2; done\n"
                   "xdotool mouseup 1; sleep 0.5\n"
                   "touch \"$folder/drag.go\"\n"
                   "wait_file 'dragged_*.bmp'\n"
                   "sleep 1; shoot dragged\n"
                   "touch \"$folder/turn.go\"\n"
                   "wait_file 'turned_*.bmp'\n"
                   "sleep 2; shoot turned\n"
                   "xdotool mousemove 513 363; sleep 0.3; xdotool click 1; sleep 0.5\n"
                   "touch \"$folder/turnclick.go\"\n"
                   "wait_file 'turnclicked_*.bmp'\n";
        return RunGame(run);
    }();
    return result;
}
const bool kMinimapCameraRunPrefetched = PrefetchPlay([] { MinimapCameraRun(); });

} // namespace

// A click on the minimap centres the view on the ground under it, and a drag on it takes the
// view along; the outline of the ground in view follows. The rotate button turns the minimap's
// picture with the view, the road along the city's north standing upright in it then, and a
// click on the road in the turned picture centres the view on the road.
TEST(PlayTest, AClickOrADragOnTheMinimapMovesTheViewAndTheMinimapTurnsWithIt)
{
    const sGameRunResult& result = MinimapCameraRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    // The view's cell after each step, from the snapshot's name.
    const auto cellOf = [&folder](const std::string& step) -> std::optional<std::pair<int, int>>
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            int x = 0, z = 0;
            if (name.rfind(step + "_0_", 0) == 0 &&
                std::sscanf(name.c_str() + step.size() + 3, "%d_%d.bmp", &x, &z) == 2)
                return std::pair{x, z};
        }
        return std::nullopt;
    };
    const auto near = [](std::optional<std::pair<int, int>> cell, int x, int z)
    { return cell && std::abs(cell->first - x) <= 1 && std::abs(cell->second - z) <= 1; };
    EXPECT_TRUE(near(cellOf("ready"), 32, 48)) << log;
    // Two pixels a cell: the click at (8, 8) in the minimap is cell (4, 4), the drag's end at
    // (43, 21) is cell (21, 10).
    EXPECT_TRUE(near(cellOf("clicked"), 4, 4)) << log;
    EXPECT_TRUE(near(cellOf("dragged"), 21, 10)) << log;
    const std::optional<std::pair<int, int>> turned = cellOf("turnclicked");
    ASSERT_TRUE(turned) << log;
    EXPECT_NEAR(turned->second, 8, 1) << "on the road, at " << turned->first;
    EXPECT_TRUE(turned->first >= 16 && turned->first <= 48) << turned->first;

    sScreen before, dragged, rotated;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(dragged.Read(folder / "dragged.ppm")) << log;
    ASSERT_TRUE(rotated.Read(folder / "turned.ppm")) << log;
    constexpr Uint32 kLeft = 497, kTop = 299;
    // The road's grey, and the outline's white, in the minimap.
    struct sBox
    {
        Uint32 count = 0, left = 128, top = 128, right = 0, bottom = 0;
        double sumX = 0, sumY = 0;
    };
    const auto box = [](const sScreen& screen, auto test)
    {
        sBox found;
        for (Uint32 y = 0; y < 128; ++y)
            for (Uint32 x = 0; x < 128; ++x)
                if (test(screen.At(kLeft + x, kTop + y)))
                {
                    ++found.count, found.sumX += x, found.sumY += y;
                    found.left = std::min(found.left, x), found.right = std::max(found.right, x);
                    found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
                }
        return found;
    };
    const auto road = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return std::abs(r - 0xcf) < 16 && std::abs(g - 0xcf) < 16 && std::abs(b - 0xc5) < 16;
    };
    const auto outline = [](Uint32 pixel) { return (pixel & 0xf0f0f0) == 0xf0f0f0; };
    // The road, cells 16 to 48 along x at z 8: across the picture near its top, then upright.
    const sBox lying = box(before, road), standing = box(rotated, road);
    ASSERT_GT(lying.count, 20u);
    EXPECT_GT(lying.right - lying.left, 56u) << lying.left << ".." << lying.right;
    EXPECT_LT(lying.bottom - lying.top, 8u) << lying.top << ".." << lying.bottom;
    EXPECT_NEAR(lying.sumY / lying.count, 17, 3);
    ASSERT_GT(standing.count, 20u);
    EXPECT_LT(standing.right - standing.left, 8u) << standing.left << ".." << standing.right;
    EXPECT_GT(standing.bottom - standing.top, 56u) << standing.top << ".." << standing.bottom;
    // The outline round the ground in view: about the view's cell (32, 48) at first, then
    // about the drag's end.
    const sBox first = box(before, outline), moved = box(dragged, outline);
    ASSERT_GT(first.count, 20u);
    ASSERT_GT(moved.count, 20u);
    EXPECT_NEAR(first.sumX / first.count, 64, 12);
    EXPECT_NEAR(first.sumY / first.count, 96, 12);
    EXPECT_NEAR(moved.sumX / moved.count, 43, 12);
    EXPECT_NEAR(moved.sumY / moved.count, 21, 12);
    ExpectCleanRun(log, result.errors);
}

// The budget button of the Mayor panel opens the budget window over the city; its detailed panel,
// tax and bond dialogs open and close, and at the end the summary panel stands at the view's top
// left in its own fill, with its buttons. The script's last snapshot is read, as the screen's own
// picture is not drawn again once the script's waits and the dialogs' runs have nested.
TEST(PlayTest, TheMayorPanelsBudgetButtonOpensTheBudgetWindow)
{
    sCityPlay& play = BudgetPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    // The dialogs run modally; the script takes its snapshots as the quit ends their runs.
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots, (std::vector<std::string>{"bond_0_0.bmp", "less_0_0.bmp",
                                                   "tax_0_0_0.bmp"}))
        << play.log;
    const fs::path folder = PlayFolder("vh-play-budget");
    const std::string convert = "convert '" + (folder / "less_0_0.bmp").string() + "' -depth 8 '" +
                                (folder / "less.ppm").string() + "'";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    sScreen last;
    ASSERT_TRUE(last.Read(folder / "less.ppm"));
    ASSERT_EQ(last.width, 640u);
    constexpr Uint32 kBudgetFill = 0xfaf6dc;
    for (const auto& [x, y] : {std::pair{283u, 20u}, {140u, 200u}, {12u, 12u}})
        EXPECT_EQ(last.At(x, y), kBudgetFill) << x << "," << y << " " << std::hex << last.At(x, y);
    // The summary panel's expand button, where the detailed panel has a row of text.
    EXPECT_EQ(last.At(212, 146), 0xc0c0c0u) << std::hex << last.At(212, 146);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The pixels of the area darker than mid-grey in every channel: text on a dialog's paper or face.
size_t PlayDarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t dark = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            dark += (screen.At(x, y) & 0x808080) == 0;
    return dark;
}

} // namespace

namespace
{

const sCityPlay& DetailPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-detail",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "press(65)\n"
        "press(\"0xaa3ac40e\")\n"
        "press(\"0xaa3ac506\")\n",
        0, "",
        // The table runs modally, so the script ends only when the game quits: the dialog's
        // paper is waited for.
        "wait_for screen 450 160 F9F1D8 !=\n"
        "sleep 1\n"
        "shoot screen\n");
    return play;
}
const bool kDetailPlayPrefetched = PrefetchPlay([] { DetailPlay(); });

} // namespace

// The detailed budget panel's police and fire button opens the group's table as a modal dialog
// over the city, centred in the view; the screenshot is taken while it runs.
TEST(PlayTest, ThePoliceAndFireButtonOpensTheDepartmentTable)
{
    const sCityPlay& play = DetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The dialog, 520 wide and centred, its background pictures in a paper like the budget
    // window's over the panel and the ground; beside it the ground.
    constexpr Uint32 kDialogFill = 0xf9f1d8;
    for (const auto& [x, y] : {std::pair{70u, 150u}, {450u, 160u}, {570u, 330u}})
        EXPECT_EQ(screen.At(x, y), kDialogFill) << x << "," << y << " " << std::hex
                                                << screen.At(x, y);
    EXPECT_NE(screen.At(600, 200), kDialogFill);
    // The texts in dark ink where the table puts them: the OK and Cancel captions in their
    // buttons along the bottom, the right-aligned column caption and the amounts under it.
    const struct
    {
        Uint32 left, top, right, bottom;
        const char* what;
    } texts[] = {{80, 305, 250, 330, "OK"},
                 {390, 305, 560, 330, "Cancel"},
                 {420, 190, 545, 206, "column caption"},
                 {500, 208, 545, 280, "amounts"}};
    for (const auto& t : texts)
        EXPECT_GT(PlayDarkPixels(screen, t.left, t.top, t.right, t.bottom), 10u) << t.what;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The query tool's balloon body, as the screenshot has it.
constexpr Uint32 kQueryBalloonFill = 0xfff8dc;
// The plant's query window as its layout places it: its fill, a point of it, its funding
// slider a little right of the thumb, and the slider's cost label.
constexpr Uint32 kQueryWindowFill = 0xfaf6dc;
constexpr Uint32 kQueryWindowX = 200;
constexpr Uint32 kQueryWindowY = 240;
constexpr Uint32 kQuerySliderX = 330;
constexpr Uint32 kQuerySliderY = 192;
constexpr Uint32 kQueryCostLeft = 384, kQueryCostTop = 182, kQueryCostRight = 440,
                 kQueryCostBottom = 198;

struct sQueryPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The mouse resting on the grass, and then on the power plant's box.
    sScreen ground;
    sScreen screen;
    bool screenRead = false;
    // The plant's query window that a click opens, and once its funding slider is moved.
    sScreen window;
    sScreen moved;
    bool windowRead = false;
    std::vector<std::string> snapshots;
};

// A city with a road, a zoned block and the power plant, run at full speed until the plant stands
// and homes may grow; then paused, with the plant's lot in the middle of the view and the query
// tool picked. The snapshot is named after the lot's placement and the buildings standing. The
// mouse then rests on the grass to the right, and then on the plant's box.
sQueryPlay& QueryPlay()
{
    static sQueryPlay play = [] {
        sGameRun run;
        run.folderName = "vh-play-query";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
            "local lot = vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 8000)\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
            "vyrapp.Zoom5()\n"
            "vyrapp.QueryTool()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "vyrapp.TakeSnapshot(\"query_\" .. lot .. \"_\" .. tostring(buildings) .. \".bmp\", "
            "0, 0, 64, 48)\n";
        run.body = "wait_file 'query_*.bmp'\n"
                   "sleep 3\n"
                   "xdotool mousemove 580 240; sleep 0.5\n"
                   "xdotool mousemove 600 250; sleep 3\n"
                   "shoot ground\n"
                   "xdotool mousemove 300 200; sleep 0.5\n"
                   "xdotool mousemove 320 220; sleep 3\n"
                   "shoot screen\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot window\n"
                   "xdotool mousemove " + std::to_string(kQuerySliderX) + " " +
                       std::to_string(kQuerySliderY) + "; sleep 0.3; xdotool click 1; sleep 1\n"
                   "shoot moved\n";
        const sGameRunResult ran = RunGame(run);
        sQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.screenRead =
            result.ground.Read(folder / "ground.ppm") && result.screen.Read(folder / "screen.ppm");
        result.windowRead =
            result.window.Read(folder / "window.ppm") && result.moved.Read(folder / "moved.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kQueryPlayPrefetched = PrefetchPlay([] { QueryPlay(); });

// The balloon's body on a screen: its box and the dark pixels within it, the letters of its
// texts.
struct sQueryBalloon
{
    size_t fill = 0;
    Uint32 left = ~0u, top = ~0u, right = 0, bottom = 0;
    size_t letters = 0;

    explicit sQueryBalloon(const sScreen& screen)
    {
        for (Uint32 y = 0; y < 420; ++y)
            for (Uint32 x = 0; x < screen.width; ++x)
                if (screen.At(x, y) == kQueryBalloonFill)
                {
                    ++fill;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        for (Uint32 y = top; fill && y <= bottom; ++y)
            for (Uint32 x = left; x <= right; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                letters += (pixel >> 16 & 0xff) < 0x80 && (pixel >> 8 & 0xff) < 0x80 &&
                           (pixel & 0xff) < 0x80;
            }
    }
};

} // namespace

// With the query tool picked by a script, the mouse rests on the grass beside the power plant:
// no building is there and no balloon opens. Resting on the plant's box, the renderer picks the
// building through its box and the balloon opens over it with the building's name ("Power
// plant") written in it; the game goes on unharmed.
TEST(PlayTest, TheQueryToolsBalloonNamesTheBuildingUnderTheMouse)
{
    sQueryPlay& play = QueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The plant's lot was placed (0) and it stands, with the homes that grew.
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned placed = 9, buildings = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "query_%u_%u.bmp", &placed, &buildings), 2)
        << play.snapshots[0];
    EXPECT_EQ(placed, 0u);
    EXPECT_GE(buildings, 1u);
    EXPECT_EQ(sQueryBalloon(play.ground).fill, 0u) << "a balloon over the grass";
    // The plant's box under the mouse.
    EXPECT_TRUE(BoxTan(play.screen.At(320, 260))) << std::hex << play.screen.At(320, 260);
    const sQueryBalloon balloon(play.screen);
    EXPECT_GT(balloon.fill, 400u) << "no balloon over the plant";
    // Above the mouse, with the name's letters in it: a bold line of a dozen letters.
    EXPECT_LT(balloon.bottom, 220u);
    EXPECT_GT(balloon.right - balloon.left, 60u);
    EXPECT_GT(balloon.letters, 60u) << "the balloon has no text";
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

// A click of the query tool on the plant opens the plant's query window from the data set's
// layout, with its name and funding; moving the funding slider changes the monthly cost it
// shows at once.
TEST(PlayTest, AQueryClickOnThePlantOpensItsWindowWhoseSliderChangesTheCost)
{
    sQueryPlay& play = QueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.windowRead) << "no screenshot\n" << play.log;
    EXPECT_NE(play.screen.At(kQueryWindowX, kQueryWindowY), kQueryWindowFill);
    EXPECT_EQ(play.window.At(kQueryWindowX, kQueryWindowY), kQueryWindowFill)
        << std::hex << play.window.At(kQueryWindowX, kQueryWindowY);
    size_t cost = 0, changed = 0;
    for (Uint32 y = kQueryCostTop; y < kQueryCostBottom; ++y)
        for (Uint32 x = kQueryCostLeft; x < kQueryCostRight; ++x)
        {
            cost += play.window.At(x, y) != kQueryWindowFill;
            changed += play.window.At(x, y) != play.moved.At(x, y);
        }
    EXPECT_GT(cost, 10u) << "the cost is shown";
    EXPECT_GT(changed, 5u) << "the cost follows the slider";
    EXPECT_EQ(play.moved.At(kQueryWindowX, kQueryWindowY), kQueryWindowFill) << "still open";
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

namespace
{

// The police station's query window, laid out where the plant's is: its name field, and the
// right part of that field where typed words go after the name.
constexpr Uint32 kStationNameLeft = 276, kStationNameTop = 148, kStationNameRight = 456,
                 kStationNameBottom = 166;
constexpr Uint32 kStationNameTailLeft = 352;
constexpr Uint32 kStationOkX = 317, kStationOkY = 274;
constexpr Uint32 kStationCancelX = 414, kStationCancelY = 274;
// Where the pointer finds the station's box with the view on the station's lot.
constexpr Uint32 kStationX = 150, kStationY = 100;
// A point of the funding slider left of its thumb at full funding, which lowers the funding.
constexpr Uint32 kStationSliderX = 290, kStationSliderY = 192;

struct sStationQueryPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // Before the click; the window opened; its funding slider moved; words typed after the
    // name; closed with OK; opened again; closed with Cancel.
    sScreen before, window, moved, typed, closed, reopened, end;
    bool read = false;
    std::vector<std::string> snapshots;
};

// A city with a road and the police station beside it, run until the station stands, paused
// with its lot in the middle of the view and the query tool picked; the snapshot is named after
// the lot's placement. A click on the station opens its window; the funding slider is clicked,
// " North" is typed after the name, OK closes it; a second click opens it again, and Cancel
// closes it.
sStationQueryPlay& StationQueryPlay()
{
    static sStationQueryPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-station-query";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
                  "local lot = vyrapp.PlaceLot(0x6a4e5003, 30, 34, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  // The lot's middle, the corner its four cells share.
                  "vyrapp.SetViewTarget(\"world\", 496, -1, 560)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"station_\" .. tostring(lot) .. \".bmp\", 0, 0, 64, 48)\n";
        const auto at = [](Uint32 x, Uint32 y)
        { return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y); };
        const std::string fill = Hex(kQueryWindowFill);
        const std::string where =
            std::to_string(kQueryWindowX) + " " + std::to_string(kQueryWindowY) + " " + fill;
        const std::string open = at(kStationX, kStationY - 20) + "; sleep 0.5\n" +
                                 at(kStationX, kStationY) + "; sleep 2\nxdotool click 1\n";
        run.body = "wait_file 'station_*.bmp'\n"
                   "sleep 3\n" +
                   at(600, 60) + "; sleep 1\nshoot before\n" + open + "wait_for window " + where +
                   " !=\nsleep 1; shoot window\n" + at(kStationSliderX, kStationSliderY) +
                   "; sleep 0.3; xdotool click 1; sleep 1\nshoot moved\n" +
                   at(kStationNameRight - 4, (kStationNameTop + kStationNameBottom) / 2) +
                   "; sleep 0.3; xdotool click 1; sleep 0.3\n"
                   "xdotool key End; xdotool type --delay 100 ' North'; sleep 1\nshoot typed\n" +
                   at(kStationOkX, kStationOkY) + "; sleep 0.3; xdotool click 1\n" +
                   "wait_for closed " + where + " =\nsleep 1; shoot closed\n" + open +
                   "wait_for reopened " + where + " !=\nsleep 1; shoot reopened\n" +
                   at(kStationCancelX, kStationCancelY) + "; sleep 0.3; xdotool click 1\n" +
                   "wait_for end " + where + " =\nsleep 1; shoot end\n";
        const sGameRunResult ran = RunGame(run);
        sStationQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = true;
        for (const auto& [shot, name] : {std::pair{&result.before, "before"},
                                         {&result.window, "window"},
                                         {&result.moved, "moved"},
                                         {&result.typed, "typed"},
                                         {&result.closed, "closed"},
                                         {&result.reopened, "reopened"},
                                         {&result.end, "end"}})
            result.read = shot->Read(folder / (std::string(name) + ".ppm")) && result.read;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kStationQueryPlayPrefetched = PrefetchPlay([] { StationQueryPlay(); });

} // namespace

// A query click on the police station opens its window from the data set's layout, with the
// station's name in its name field and its funding slider with the monthly cost beside it;
// moving the slider changes the cost at once. Words typed after the name stay after OK: the
// window opened again shows the longer name, and Cancel closes it.
TEST(PlayTest, AQueryClickOnThePoliceStationOpensItsWindowWhichKeepsTheTypedName)
{
    sStationQueryPlay& play = StationQueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots, std::vector<std::string>{"station_0.bmp"}) << play.log;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    const struct
    {
        const sScreen* shot;
        bool open;
        const char* what;
    } shots[] = {{&play.before, false, "before"}, {&play.window, true, "window"},
                 {&play.moved, true, "moved"},    {&play.typed, true, "typed"},
                 {&play.closed, false, "closed"}, {&play.reopened, true, "reopened"},
                 {&play.end, false, "end"}};
    for (const auto& s : shots)
        EXPECT_EQ(s.shot->At(kQueryWindowX, kQueryWindowY) == kQueryWindowFill, s.open)
            << s.what << " " << std::hex << s.shot->At(kQueryWindowX, kQueryWindowY);
    // The name, and nothing yet in the field's right part.
    EXPECT_GT(PlayDarkPixels(play.window, kStationNameLeft, kStationNameTop, kStationNameTailLeft,
                             kStationNameBottom),
              30u)
        << "the station's name";
    EXPECT_LT(PlayDarkPixels(play.window, kStationNameTailLeft, kStationNameTop, kStationNameRight,
                             kStationNameBottom),
              5u);
    // The funding's cost, which follows the slider.
    size_t cost = 0, changed = 0;
    for (Uint32 y = kQueryCostTop; y < kQueryCostBottom; ++y)
        for (Uint32 x = kQueryCostLeft; x < kQueryCostRight; ++x)
        {
            cost += play.window.At(x, y) != kQueryWindowFill;
            changed += play.window.At(x, y) != play.moved.At(x, y);
        }
    EXPECT_GT(cost, 10u) << "the cost is shown";
    EXPECT_GT(changed, 5u) << "the cost follows the slider";
    // The funding the slider set is the station's: opened again, the window shows its cost.
    size_t kept = 0;
    for (Uint32 y = kQueryCostTop; y < kQueryCostBottom; ++y)
        for (Uint32 x = kQueryCostLeft; x < kQueryCostRight; ++x)
            kept += play.moved.At(x, y) != play.reopened.At(x, y);
    EXPECT_LT(kept, 5u) << "the funding is kept";
    // The typed words after the name, and the same longer name in the window opened again.
    for (const sScreen* shot : {&play.typed, &play.reopened})
        EXPECT_GT(PlayDarkPixels(*shot, kStationNameTailLeft, kStationNameTop, kStationNameRight,
                                 kStationNameBottom),
                  20u)
            << (shot == &play.typed ? "typed" : "reopened");
    size_t differing = 0;
    for (Uint32 y = kStationNameTop; y < kStationNameBottom; ++y)
        for (Uint32 x = kStationNameLeft; x < kStationNameRight; ++x)
            differing += (play.typed.At(x, y) & 0x808080) != (play.reopened.At(x, y) & 0x808080);
    EXPECT_LT(differing, 40u) << "the name kept is the one typed";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The landfill zone's dialog as its layout places it: a point of its fill beside the title, its
// monthly cost's row and its OK button.
constexpr Uint32 kZoneDialogX = 180, kZoneDialogY = 100;
constexpr Uint32 kZoneDialogCostLeft = 366, kZoneDialogCostTop = 80, kZoneDialogCostRight = 478,
                 kZoneDialogCostBottom = 98;
constexpr Uint32 kZoneDialogOkX = 342, kZoneDialogOkY = 128;

struct sZoneQueryPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen dialog;
    sScreen closed;
    bool read = false;
    std::vector<std::string> snapshots;
};

// A city with a road and an empty landfill zone beside it, paused with the zone in the middle
// of the view and the query tool picked; the snapshot is named after the zoning's result. The
// mouse clicks the zone, the dialog is waited for, and its OK button closes it.
sZoneQueryPlay& ZoneQueryPlay()
{
    static sZoneQueryPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-zone-query";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "local zone = vyrapp.PlaceZone(14, 18, 21, 29, 30)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 24, 26)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"zone_\" .. tostring(zone) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'zone_*.bmp'\n"
                   "sleep 3\n"
                   "xdotool mousemove 300 230; sleep 0.5\n"
                   "xdotool mousemove 320 240; sleep 2\n"
                   "shoot before\n"
                   "xdotool click 1\n"
                   "wait_for dialog " +
                   std::to_string(kZoneDialogX) + " " + std::to_string(kZoneDialogY) + " " +
                   Hex(kQueryWindowFill) +
                   " !=\n"
                   "sleep 1; shoot dialog\n"
                   "xdotool mousemove " +
                   std::to_string(kZoneDialogOkX) + " " + std::to_string(kZoneDialogOkY) +
                   "; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot closed\n";
        const sGameRunResult ran = RunGame(run);
        sZoneQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = result.before.Read(folder / "before.ppm") &&
                      result.dialog.Read(folder / "dialog.ppm") &&
                      result.closed.Read(folder / "closed.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kZoneQueryPlayPrefetched = PrefetchPlay([] { ZoneQueryPlay(); });

} // namespace

// A query click on an empty cell of a landfill zone opens the landfill's dialog from the data
// set's layout, with its title and monthly cost; its OK button closes it.
TEST(PlayTest, AQueryClickOnALandfillZoneOpensItsDialogWhichOKCloses)
{
    sZoneQueryPlay& play = ZoneQueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots, std::vector<std::string>{"zone_0.bmp"}) << play.log;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_NE(play.before.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill);
    EXPECT_EQ(play.dialog.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill)
        << std::hex << play.dialog.At(kZoneDialogX, kZoneDialogY);
    EXPECT_GT(PlayDarkPixels(play.dialog, 182, 48, 300, 68), 10u) << "the title";
    EXPECT_GT(PlayDarkPixels(play.dialog, kZoneDialogCostLeft, kZoneDialogCostTop,
                             kZoneDialogCostRight, kZoneDialogCostBottom),
              5u)
        << "the cost";
    EXPECT_NE(play.closed.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill) << "OK closes it";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A developer's city with a road and a residential zone beside it, paused with the zone in the
// middle of the view and the query tool picked. A plain click on the zone comes first, then the
// same click with Shift, Ctrl and Alt held; what "Query.txt" in the game's folder holds after
// each is kept.
struct sQueryReportPlay
{
    sGameRunResult run;
    bool plainWrote = false;
    std::string report;
};

const sQueryReportPlay& QueryReportPlay()
{
    static const sQueryReportPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-query-report";
        run.pointer = true;
        run.arguments = " -Developer";
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "local zone = vyrapp.PlaceZone(1, 8, 12, 24, 19)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 16, 16)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"report_\" .. tostring(zone) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'report_*.bmp'\n"
                   "sleep 3\n"
                   "xdotool mousemove 310 230; sleep 0.5\n"
                   "xdotool mousemove 320 240; sleep 2\n"
                   "xdotool click 1; sleep 2\n"
                   "[ -f \"$folder/Query.txt\" ] && touch \"$folder/plain-wrote\"\n"
                   "xdotool keydown shift ctrl alt; sleep 0.5\n"
                   "xdotool click 1; sleep 0.5\n"
                   "xdotool keyup shift ctrl alt\n"
                   "wait_file Query.txt\n"
                   "sleep 2\n";
        sQueryReportPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        play.plainWrote = fs::exists(play.run.folder / "plain-wrote");
        play.report = ReadAll(play.run.folder / "Query.txt");
        return play;
    }();
    return play;
}
const bool kQueryReportPlayPrefetched = PrefetchPlay([] { QueryReportPlay(); });

} // namespace

// In developer mode a plain query click writes no report; a click with Shift, Ctrl and Alt held
// writes "Query.txt" with the whole report of the clicked cell: its heading, its zone, the
// lines of its ground, power and water, and its zone's desirability equations.
TEST(PlayTest, ADevelopersShiftCtrlAltQueryClickWritesTheCellsReport)
{
    const sQueryReportPlay& play = QueryReportPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(fs::exists(play.run.folder / "report_0.bmp")) << "the zone was not placed\n"
                                                             << play.run.log;
    EXPECT_FALSE(play.plainWrote) << "a plain click wrote the report";
    const std::string& report = play.report;
    ASSERT_FALSE(report.empty()) << "no report\n" << play.run.log;
    int x = -1, z = -1;
    const size_t heading = report.find("| Query info for cell (");
    ASSERT_NE(heading, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + heading, "| Query info for cell (%d, %d)", &x, &z), 2)
        << report;
    EXPECT_TRUE(x >= 8 && x <= 24 && z >= 12 && z <= 19) << x << "," << z << " is off the zone";
    size_t at = heading;
    for (const char* line : {"| Zoned: ", "| Altitude: ", "| Land value, intrinsic: ",
                             "| Slope: ", "| Powered: no", "| Watered: no",
                             "| Desirability equation for R$"})
    {
        const size_t found = report.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after the heading, in order\n" << report;
        if (found != std::string::npos)
            at = found;
    }
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The port zones' dialogs as their layouts place them: the label of the first figure's row
// ("Passengers" or "Freight"), and the OK and Cancel buttons.
constexpr Uint32 kPortDialogLabel[4] = {182, 80, 360, 98};
constexpr Uint32 kPortDialogOkX = 342, kPortDialogOkY = 176;
constexpr Uint32 kPortDialogCancelX = 434, kPortDialogCancelY = 176;
// Where the pointer clicks the two zones, either side of the road between them.
constexpr Uint32 kAirportZoneX = 180, kAirportZoneY = 150;
constexpr Uint32 kSeaportZoneX = 460, kSeaportZoneY = 300;

struct sPortQueryPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen airport;
    sScreen between;
    sScreen seaport;
    sScreen closed;
    bool read = false;
    std::vector<std::string> snapshots;
};

// A city with a road and, either side of it, an empty airport zone and an empty seaport zone,
// paused with both in view and the query tool picked; the snapshot is named after the two
// zonings' results. The airport's dialog is opened and closed with OK, then the seaport's,
// closed with Cancel.
sPortQueryPlay& PortQueryPlay()
{
    static sPortQueryPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-port-query";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 24, 4, 24, 44)\n"
                  "local air = vyrapp.PlaceZone(11, 14, 14, 23, 34)\n"
                  "local sea = vyrapp.PlaceZone(12, 25, 14, 34, 34)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 24, 24)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ports_\" .. tostring(air) .. \"_\" .. tostring(sea) .. "
                  "\".bmp\", 0, 0, 64, 48)\n";
        const auto click = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y - 10) +
                   "; sleep 0.5\nxdotool mousemove " + std::to_string(x) + " " +
                   std::to_string(y) + "; sleep 1.5\nxdotool click 1\n";
        };
        const std::string waitDialog = "wait_for {shot} 180 100 " + Hex(kQueryWindowFill) + " !=\n";
        const auto dialog = [&](const std::string& shot)
        {
            std::string line = waitDialog;
            line.replace(line.find("{shot}"), 6, shot);
            return line + "sleep 1; shoot " + shot + "\n";
        };
        run.body = "wait_file 'ports_*.bmp'\n"
                   "sleep 3\n"
                   "xdotool mousemove 320 60; sleep 1\n"
                   "shoot before\n" +
                   click(kAirportZoneX, kAirportZoneY) + dialog("airport") +
                   click(kPortDialogOkX, kPortDialogOkY) + "sleep 2\nshoot between\n" +
                   click(kSeaportZoneX, kSeaportZoneY) + dialog("seaport") +
                   click(kPortDialogCancelX, kPortDialogCancelY) + "sleep 2\nshoot closed\n";
        const sGameRunResult ran = RunGame(run);
        sPortQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = result.before.Read(folder / "before.ppm") &&
                      result.airport.Read(folder / "airport.ppm") &&
                      result.between.Read(folder / "between.ppm") &&
                      result.seaport.Read(folder / "seaport.ppm") &&
                      result.closed.Read(folder / "closed.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kPortQueryPlayPrefetched = PrefetchPlay([] { PortQueryPlay(); });

// Whether the two shots differ in more than a few pixels of the box.
bool PlayBoxDiffers(const sScreen& a, const sScreen& b, const Uint32 (&box)[4])
{
    size_t differing = 0;
    for (Uint32 y = box[1]; y < box[3]; ++y)
        for (Uint32 x = box[0]; x < box[2]; ++x)
            differing += a.At(x, y) != b.At(x, y);
    return differing > 20;
}

} // namespace

// A query click on an empty airport zone opens the airport's dialog from the data set's layout,
// which OK closes; a click on the seaport zone beside it then opens the seaport's, with its own
// rows, which Cancel closes.
TEST(PlayTest, QueryClicksOnThePortZonesOpenTheAirportsAndTheSeaportsDialogs)
{
    sPortQueryPlay& play = PortQueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots, std::vector<std::string>{"ports_0_0.bmp"}) << play.log;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_NE(play.before.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill);
    for (const sScreen* shot : {&play.airport, &play.seaport})
    {
        EXPECT_EQ(shot->At(kZoneDialogX, kZoneDialogY), kQueryWindowFill)
            << std::hex << shot->At(kZoneDialogX, kZoneDialogY);
        EXPECT_GT(PlayDarkPixels(*shot, 182, 48, 300, 68), 10u) << "the title";
        EXPECT_GT(PlayDarkPixels(*shot, kPortDialogLabel[0], kPortDialogLabel[1],
                                 kPortDialogLabel[2], kPortDialogLabel[3]),
                  10u)
            << "the first row";
    }
    EXPECT_TRUE(PlayBoxDiffers(play.airport, play.seaport, kPortDialogLabel))
        << "the seaport's rows are its own";
    EXPECT_NE(play.between.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill) << "OK closes it";
    EXPECT_NE(play.closed.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill)
        << "Cancel closes it";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The question the road tool puts when a road reaches the city's edge, centred on the screen:
// a point of its fill and its Yes button.
constexpr Uint32 kQuestionFill = 0xe8ecf4;
constexpr Uint32 kQuestionX = 170, kQuestionY = 180;
constexpr Uint32 kQuestionYesX = 330, kQuestionYesY = 227;
// The road connection's dialog as its layout places it: the neighbour's name and the OK button.
constexpr Uint32 kConnectionNameBox[4] = {366, 80, 478, 98};
constexpr Uint32 kConnectionOkX = 434, kConnectionOkY = 248;
// Where the pointer drags the road from, and off the city's west edge to; and where it then
// finds the road's piece on the edge.
constexpr Uint32 kEdgeDragX = 420, kEdgeDragY = 240, kEdgeOffX = 8;
constexpr Uint32 kEdgeRoadX = 165, kEdgeRoadY = 168;
// A stretch of the drag's line, halfway along it.
constexpr Uint32 kPlannedRoadBox[4] = {290, 190, 330, 205};

struct sEdgeQueryPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The view before; the road planned while the button is held; the question; the road
    // built; the connection's dialog; closed by OK.
    sScreen before, dragging, question, built, dialog, closed;
    bool read = false;
    std::vector<std::string> snapshots;
};

// An empty city paused with its west edge in view and the road tool picked. The pointer drags
// a road west off the edge and answers the question with Yes; the script then picks the query
// tool, its snapshot named after the city's count of network pieces, and the pointer clicks the
// road's piece on the edge. The connection's dialog is waited for and closed with OK.
sEdgeQueryPlay& EdgeQueryPlay()
{
    static sEdgeQueryPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-edge-query";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 3, 20)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  // No delay after the tool: the script's wait would take the view's focus.
                  "vyrapp.RoadTool()\n"
                  "vyrapp.TakeSnapshot(\"edge.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"query.go\") do coroutine.yield() end\n"
                  "local _, pieces = vyrapp.GetOccupantCount(\"Network\")\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"query_\" .. tostring(pieces) .. \".bmp\", 0, 0, 64, 48)\n";
        const auto at = [](Uint32 x, Uint32 y)
        { return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y); };
        run.body = "wait_file edge.bmp\n"
                   "sleep 3\n" +
                   at(kEdgeDragX + 20, kEdgeDragY) + "; sleep 0.5\n" + at(kEdgeDragX, kEdgeDragY) +
                   "; sleep 1\nshoot before\nxdotool mousedown 1; sleep 0.3\n"
                   // West on the screen is left and a little up; in small steps, so that the drag's
                   // last cell is the edge's.
                   "for i in $(seq 4 4 " +
                   std::to_string(kEdgeDragX - kEdgeOffX) + "); do xdotool mousemove $((" +
                   std::to_string(kEdgeDragX) + " - i)) $((" + std::to_string(kEdgeDragY) +
                   " - i * 27 / 96)); sleep 0.02; done\n"
                   "sleep 1; shoot dragging; xdotool mouseup 1\n"
                   "wait_for question " +
                   std::to_string(kQuestionX) + " " + std::to_string(kQuestionY) + " " +
                   Hex(kQuestionFill) + " !=\nsleep 1; shoot question\n" +
                   at(kQuestionYesX, kQuestionYesY) +
                   "; sleep 0.3; xdotool click 1; sleep 2\n"
                   "shoot built\n"
                   "touch \"$folder/query.go\"\n"
                   "wait_file 'query_*.bmp'\n"
                   "sleep 1\n" +
                   at(kEdgeRoadX, kEdgeRoadY - 10) + "; sleep 0.5\n" + at(kEdgeRoadX, kEdgeRoadY) +
                   "; sleep 1.5\nxdotool click 1\n"
                   "wait_for dialog " +
                   std::to_string(kZoneDialogX) + " " + std::to_string(kZoneDialogY) + " " +
                   Hex(kQueryWindowFill) + " !=\nsleep 1; shoot dialog\n" +
                   at(kConnectionOkX, kConnectionOkY) +
                   "; sleep 0.3; xdotool click 1; sleep 2\n"
                   "shoot closed\n";
        const sGameRunResult ran = RunGame(run);
        sEdgeQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = true;
        for (const auto& [shot, name] : {std::pair{&result.before, "before"},
                                         {&result.dragging, "dragging"},
                                         {&result.question, "question"},
                                         {&result.built, "built"},
                                         {&result.dialog, "dialog"},
                                         {&result.closed, "closed"}})
            result.read = shot->Read(folder / (std::string(name) + ".ppm")) && result.read;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kEdgeQueryPlayPrefetched = PrefetchPlay([] { EdgeQueryPlay(); });

} // namespace

// A road dragged by the pointer off the city's west edge shows the planned road while the
// button is held, asks whether to join the neighbour, and Yes builds it; a query click on its piece
// on the edge then opens the road connection's dialog from the data set's layout, naming what lies
// beyond the edge where the layout has a dash (no city is founded beyond it in the region, so the
// text says there is no neighbour city), and its OK button closes it.
TEST(PlayTest, AQueryClickOnARoadJoiningTheNeighbourOpensTheConnectionsDialog)
{
    sEdgeQueryPlay& play = EdgeQueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 2u) << play.log;
    // While the button is held, the planned road lies along the drag in the plan's brown over
    // the grass: where the grass was green, red now comes up to green or past it.
    Uint32 planned = 0;
    for (Uint32 y = kPlannedRoadBox[1]; y < kPlannedRoadBox[3]; ++y)
        for (Uint32 x = kPlannedRoadBox[0]; x < kPlannedRoadBox[2]; ++x)
        {
            const Uint32 was = play.before.At(x, y), now = play.dragging.At(x, y);
            planned += (was >> 8 & 0xff) > (was >> 16) && (now >> 16) >= (now >> 8 & 0xff);
        }
    EXPECT_GT(planned, (kPlannedRoadBox[2] - kPlannedRoadBox[0]) *
                           (kPlannedRoadBox[3] - kPlannedRoadBox[1]) / 2)
        << "the planned road along the drag";
    EXPECT_EQ(play.question.At(kQuestionX, kQuestionY), kQuestionFill)
        << "the question " << std::hex << play.question.At(kQuestionX, kQuestionY);
    EXPECT_NE(play.built.At(kQuestionX, kQuestionY), kQuestionFill) << "Yes answers it";
    EXPECT_NE(play.before.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill);
    EXPECT_EQ(play.dialog.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill)
        << "the dialog " << std::hex << play.dialog.At(kZoneDialogX, kZoneDialogY);
    EXPECT_GT(PlayDarkPixels(play.dialog, 182, 48, 300, 68), 10u) << "the title";
    // More than the layout's dash: the name of what lies beyond.
    EXPECT_GT(PlayDarkPixels(play.dialog, kConnectionNameBox[0], kConnectionNameBox[1],
                             kConnectionNameBox[2], kConnectionNameBox[3]),
              30u)
        << "the name beyond the edge";
    EXPECT_NE(play.closed.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill) << "OK closes it";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A run with SDL's disk audio driver: the pointer opens an empty tile's balloon and presses its
// button, whose click sound the game's audio plays. The audio written before the press and the
// whole of it are kept.
struct sAudioPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<Sint16> before;
    std::vector<Sint16> all;
};

std::vector<Sint16> AudioSamples(const fs::path& path)
{
    const std::string bytes = ReadAll(path);
    std::vector<Sint16> samples(bytes.size() / 2);
    // An output that never opened leaves an empty file, which the tests report themselves.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

sAudioPlay& AudioPlay()
{
    static sAudioPlay play = [] {
        sAudioPlay play;
        sGameRun run;
        run.folderName = "vh-play-audio";
        run.pointer = true;
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        // The press waits for the start-up (the region copied to the player's folder) and a few
        // seconds more for the region screen; the audio written until then is kept apart.
        run.body = "wait_started\n"
                   "sleep 8\n"
                   "cp \"$folder/out.raw\" \"$folder/before.raw\"\n"
                   "xdotool mousemove " + std::to_string(kPlayTileX) + " " +
                   std::to_string(kPlayTileY - 10) + "; sleep 0.5\n"
                   "xdotool mousemove " + std::to_string(kPlayTileX) + " " + std::to_string(kPlayTileY) +
                   "; sleep 1.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove " + std::to_string(kPlayButtonX) + " " +
                   std::to_string(kPlayButtonY) + "; sleep 0.5; xdotool click 1; sleep 3\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.before = AudioSamples(result.folder / "before.raw");
        play.all = AudioSamples(result.folder / "out.raw");
        return play;
    }();
    return play;
}
const bool kAudioPlayPrefetched = PrefetchPlay([] { AudioPlay(); });

} // namespace

// With audio on, the sound output opens as the game starts and holds at most the quieter region
// music until a button is pressed: the button's click, from the data set's sounds, is then
// written to the output.
TEST(PlayTest, AButtonsClickIsHeardThroughTheGamesAudio)
{
    sAudioPlay& play = AudioPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_FALSE(play.before.empty()) << "the output opened at the start\n" << play.errors;
    ASSERT_GT(play.all.size(), play.before.size()) << "the output kept going";
    const auto loudest = [](auto begin, auto end)
    {
        int peak = 0;
        for (auto at = begin; at != end; ++at)
            peak = std::max(peak, std::abs(int(*at)));
        return peak;
    };
    // The region station's music may have begun meanwhile, at the music level, well below the
    // click at its full level.
    EXPECT_LT(loudest(play.before.begin(), play.before.end()), 4000) << "quiet before the press";
    const auto after = play.all.begin() + std::ptrdiff_t(play.before.size());
    // The click is a tone of 12000 at its peak, played at full level.
    EXPECT_GT(loudest(after, play.all.end()), 4000) << "the click after it";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
}

namespace
{

// A run with SDL's disk audio driver in which the pointer chooses one tile and then another:
// each choice plays the tile sound, a track program of the data set. How much audio had been
// written as each click came is kept.
struct sTrackPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::size_t firstClick = 0;
    std::size_t secondClick = 0;
    std::vector<Sint16> all;
};

// The second tile lies below the first, clear of the balloon that the first choice opens.
constexpr Uint32 kPlaySecondTileX = 320;
constexpr Uint32 kPlaySecondTileY = 300;

sTrackPlay& TrackPlay()
{
    static sTrackPlay play = [] {
        sTrackPlay play;
        sGameRun run;
        run.folderName = "vh-play-track";
        run.pointer = true;
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        const auto choose = [](Uint32 x, Uint32 y, const char* mark)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y - 10) +
                   "; sleep 0.5\n"
                   "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 1.5\n"
                   "cp \"$folder/out.raw\" \"$folder/" + mark + ".raw\"; xdotool click 1; sleep 2\n";
        };
        // The choices wait for the region screen's panel, and a moment more for its drawing.
        run.body = "wait_started\n"
                   "wait_for screen 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "sleep 3\n" +
                   choose(kPlayTileX, kPlayTileY, "first") +
                   choose(kPlaySecondTileX, kPlaySecondTileY, "second");
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.firstClick = AudioSamples(result.folder / "first.raw").size() / 2;
        play.secondClick = AudioSamples(result.folder / "second.raw").size() / 2;
        play.all = AudioSamples(result.folder / "out.raw");
        return play;
    }();
    return play;
}
const bool kTrackPlayPrefetched = PrefetchPlay([] { TrackPlay(); });

// The amplitude of one frequency in frames [first, last) of the disk output's left channel.
double ToneAmplitude(const std::vector<Sint16>& stereo, std::size_t first, std::size_t last,
                     double hertz)
{
    const double coefficient = 2 * std::cos(2 * M_PI * hertz / 44100);
    double previous = 0;
    double before = 0;
    for (std::size_t i = first; i < last; ++i)
    {
        const double next = stereo[2 * i] + coefficient * previous - before;
        before = previous;
        previous = next;
    }
    const double power = previous * previous + before * before - coefficient * previous * before;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(last - first);
}

// What a stretch of the output holds of the three tones of the tile sound's hit list: the
// loudest tone, its amplitude in each 50 ms window, and the most any other tone reaches.
struct sHeardTone
{
    double hertz = 0;
    std::vector<double> windows;
    double others = 0;
};

sHeardTone HeardTone(const std::vector<Sint16>& stereo, std::size_t first, std::size_t last)
{
    constexpr std::size_t kWindow = 2205;
    sHeardTone heard;
    double loudest = 0;
    for (double hertz : {520.0, 780.0, 1040.0})
    {
        std::vector<double> windows;
        for (std::size_t at = first; at + kWindow <= last; at += kWindow)
            windows.push_back(ToneAmplitude(stereo, at, at + kWindow, hertz));
        const double peak = windows.empty() ? 0 : *std::max_element(windows.begin(), windows.end());
        if (peak > loudest)
        {
            heard.others = std::max(heard.others, loudest);
            loudest = peak;
            heard.hertz = hertz;
            heard.windows = windows;
        }
        else
            heard.others = std::max(heard.others, peak);
    }
    return heard;
}

} // namespace

// The tile sound is a track: its definition, its hit list and its program come from the data
// set, which the audio configuration loads. Each choice of a tile fades in a tone that the hit
// list chooses, and two choices in a row give two different tones.
TEST(PlayTest, ChoosingTwoTilesPlaysTheTileSoundsTrackWithTwoDifferentTones)
{
    sTrackPlay& play = TrackPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    const std::size_t frames = play.all.size() / 2;
    ASSERT_LT(play.firstClick, play.secondClick) << "the output kept going\n" << play.errors;
    ASSERT_LT(play.secondClick, frames) << play.errors;
    const sHeardTone first = HeardTone(play.all, play.firstClick, play.secondClick);
    const sHeardTone second = HeardTone(play.all, play.secondClick, frames);
    for (const sHeardTone* heard : {&first, &second})
    {
        SCOPED_TRACE(heard == &first ? "the first choice" : "the second choice");
        ASSERT_FALSE(heard->windows.empty());
        const auto peak = std::max_element(heard->windows.begin(), heard->windows.end());
        ASSERT_GT(*peak, 1000.0) << "a tone of the hit list is heard";
        EXPECT_LT(heard->others * 4, *peak) << "one tone at a time";
        // The tone itself starts at its loudest; the track's fade holds its first 50 ms well
        // below the level it reaches a little later. A loaded machine mixes in longer steps
        // and moves the fade's level by the time it took, so the loudest window may come as
        // soon as the next one, and the first may already stand above half of it.
        const auto onset = std::find_if(heard->windows.begin(), heard->windows.end(),
                                        [&](double amplitude) { return amplitude > *peak / 10; });
        EXPECT_LT(*onset * 4, *peak * 3) << "faded in";
        EXPECT_GE(peak - onset, 1) << "the loudest after the start";
    }
    EXPECT_NE(first.hertz, second.hertz) << "the hit list gives no tone twice in a row";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A city run at full speed: a road, a residential block two cells deep beside it and the power
// plant placed on its lot behind the block's east end. The snapshot is named after the days
// that passed and the buildings that stand.
sCityPlay& GrowthPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-growth",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.SetCityEstablished(true)\n"
        "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
        "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
        "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
        "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
        "vyrapp.ZurSpeedFast()\n"
        "vyrapp.GameDelay(\"time\", 15000)\n"
        "local _, last = vyrapp.GetSimulationDate(\"number\")\n"
        "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
        "vyrapp.TakeSnapshot(\"grown_\" .. tostring(last - first) .. \"_\" .. tostring(buildings)\n"
        "  .. \".bmp\", 0, 0, 640, 480)\n",
        20);
    return play;
}
const bool kGrowthPlayPrefetched = PrefetchPlay([] { GrowthPlay(); });

} // namespace

// Homes grow in a scripted city: at full speed weeks pass within seconds, the plant stands on
// its lot and powers the block, and homes stand beside the road besides the plant, drawn as
// their boxes.
TEST(PlayTest, HomesGrowBesideARoadInAScriptedCityAtFullSpeed)
{
    sCityPlay& play = GrowthPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned days = 0;
    unsigned buildings = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "grown_%u_%u.bmp", &days, &buildings), 2)
        << play.snapshots[0];
    EXPECT_GE(days, 20u) << "the simulation ran at full speed";
    EXPECT_GE(buildings, 2u) << "the plant and at least one home";
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The view above the panels: a box of two cells is a few dozen pixels at this zoom.
    size_t boxes = 0;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 0; x < play.screen.width; ++x)
            boxes += BoxTan(play.screen.At(x, y));
    EXPECT_GT(boxes, 100u) << "pixels of the buildings' boxes";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The lines' function cheat <code> [shot], with which the player types a cheat code: Control+X
// opens the cheat-code dialog, the code is typed, the screen taken when a shot is named, and
// Return sends it. Control is held down on its own: the key event reads the modifiers as they
// are when it is handled, and a quick chord has let go of them by then.
std::string PlayCheatFunction()
{
    return "cheat() {\n"
           "  xdotool keydown ctrl; sleep 0.3; xdotool key x; sleep 0.3; xdotool keyup ctrl\n"
           "  sleep 1.5\n"
           "  xdotool type --delay 80 \"$1\"; sleep 0.5\n"
           "  [ -n \"$2\" ] && shoot $2\n"
           "  xdotool key Return; sleep 2\n"
           "}\n";
}

// The run in which the player types cheat codes: a script opens an empty city, then the keys
// open the cheat-code dialog twice, once for the code that renames the city and once for the
// one that adds 1000 to the funds. The city's name is asked over the net command port, and the
// screen is taken before and after.
struct sCheatPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string nameReply;
    sScreen before;
    sScreen dialog;
    sScreen after;
    bool screensRead = false;
};

sCheatPlay& CheatPlay()
{
    static sCheatPlay play = [] {
        sCheatPlay play;
        sGameRun run;
        run.folderName = "vh-play-cheat";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        // The script only opens the city: a script that waits runs a modal wait, which would take
        // the keys.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The script opens the city once the region screen is up; it is drawn a few seconds later,
        // and later still on a loaded machine.
        run.body = PlayCheatFunction() +
                   "wait_started\n"
                   "sleep 15\n"
                   "wait_city before\n"
                   "sleep 2\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "shoot before\n"
                   "cheat 'WhyRUAsleep Oakvale' dialog\n"
                   "cheat CopperRivets\n"
                   "sleep 1\n"
                   "shoot after\n"
                   // The port answers between frames: a busy moment is waited out.
                   "ask 'GetCityName\\n' \"$folder/name.txt\" 120\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.nameReply = ReadAll(folder / "name.txt");
        play.screensRead = play.before.Read(folder / "before.ppm") &&
                           play.dialog.Read(folder / "dialog.ppm") &&
                           play.after.Read(folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kCheatPlayPrefetched = PrefetchPlay([] { CheatPlay(); });

} // namespace

// Control+X in the city opens the cheat-code dialog; the codes typed into it reach the city,
// which takes its new name, and the budget, whose funds on the control bar grow.
TEST(PlayTest, CheatCodesTypedInTheDialogRenameTheCityAndAddFunds)
{
    sCheatPlay& play = CheatPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    EXPECT_EQ(play.nameReply, "0 Oakvale\n") << play.log;
    ASSERT_TRUE(play.screensRead) << play.log;
    // The dialog lies at the top left over the view while it is open, and is gone after.
    size_t changed = 0;
    for (Uint32 y = 8; y < 36; ++y)
        for (Uint32 x = 8; x < 320; ++x)
            changed += play.dialog.At(x, y) != play.before.At(x, y);
    EXPECT_GT(changed, 100u) << "the dialog is not drawn";
    // The funds, "$100,000" before, are drawn anew on the control bar.
    size_t funds = 0;
    for (Uint32 y = 456; y < 474; ++y)
        for (Uint32 x = 496; x < 580; ++x)
            funds += play.after.At(x, y) != play.before.At(x, y);
    EXPECT_GT(funds, 0u) << "the funds did not change";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the player photographs the city: a script opens an empty city, Control+P
// brings out the camera at the screen's full size, Enter takes the picture and the album opens
// on it; a caption is typed and the album is closed with its button. The screen is taken before,
// with the camera out, in the album and after.
struct sPhotoPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen camera;
    sScreen album;
    bool screensRead = false;
    fs::path user;
};

sPhotoPlay& PhotoPlay()
{
    static sPhotoPlay play = [] {
        sPhotoPlay play;
        sGameRun run;
        run.folderName = "vh-play-photo";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_city before\n"
                   "sleep 2\n"
                   "xdotool mousemove 320 240; sleep 0.5\n"
                   "shoot before\n"
                   // A busy machine may miss a chord: it is pressed again until the frame's white
                   // outline runs along the top of the screen.
                   "for k in 1 2 3; do\n"
                   "  xdotool keydown ctrl; sleep 0.3; xdotool key p; sleep 0.3; xdotool keyup ctrl\n"
                   "  sleep 1.5\n"
                   "  shoot camera\n"
                   "  [ \"$(pixel camera 320 0)\" = FFFFFF ] && break\n"
                   "done\n"
                   "xdotool key Return; sleep 2\n"
                   // The album opens once the picture is stored: its panel's colour is waited for.
                   "wait_for album 45 45 E8ECF4 !=\n"
                   "sleep 1\n"
                   "shoot album\n"
                   // The caption box, then the close button, of the album's panel in the screen's middle;
                   // the box shows the text of a picture without a caption, which is taken away first.
                   "xdotool mousemove 300 376; sleep 0.3; xdotool click 1; sleep 0.5\n"
                   "xdotool key End; sleep 0.2; xdotool key --delay 50 --repeat 20 BackSpace; sleep 0.5\n"
                   "xdotool type --delay 80 'Main street'; sleep 0.5\n"
                   "xdotool mousemove 539 416; sleep 0.3; xdotool click 1; sleep 2\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.user = result.user;
        play.screensRead = play.before.Read(folder / "before.ppm") &&
                           play.camera.Read(folder / "camera.ppm") &&
                           play.album.Read(folder / "album.ppm");
        return play;
    }();
    return play;
}
const bool kPhotoPlayPrefetched = PrefetchPlay([] { PhotoPlay(); });

} // namespace

// Control+P shows the white camera frame; Enter stores the picture with its info record in the
// city's album folder and opens the album on it, where the typed caption is kept.
TEST(PlayTest, TheCameraStoresASnapshotInTheCitysAlbumAndTheAlbumShowsIt)
{
    sPhotoPlay& play = PhotoPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    // The frame's outline runs along the screen's edges and its help text at the top left.
    size_t white = 0;
    for (Uint32 x = 0; x < 640; ++x)
        white += play.camera.At(x, 0) == 0xffffff;
    EXPECT_GT(white, 600u) << "no camera frame";
    // The album's panel stands in the middle in its own colour, the picture in its left part.
    EXPECT_EQ(Hex(play.album.At(45, 45)), "E8ECF4");
    size_t differs = 0;
    for (Uint32 y = 80; y < 296; ++y)
        for (Uint32 x = 53; x < 343; ++x)
            differs += play.album.At(x, y) != 0xc8ccd4;
    EXPECT_GT(differs, 20000u) << "no picture in the album";
    // The folder of the city's album holds the picture, its info record and its caption.
    std::vector<fs::path> pictures;
    const fs::path albums = play.user / "Albums";
    if (fs::exists(albums))
        for (const fs::directory_entry& album : fs::directory_iterator(albums))
            if (album.is_directory() && fs::exists(album.path() / "album.ini"))
                for (const fs::directory_entry& file : fs::directory_iterator(album.path()))
                    if (file.path().extension() == ".png")
                        pictures.push_back(file.path());
    ASSERT_EQ(pictures.size(), 1u) << play.log;
    EXPECT_GT(fs::file_size(pictures[0]), 1000u);
    fs::path info = pictures[0], caption = pictures[0];
    EXPECT_TRUE(fs::exists(info.replace_extension(".info")));
    EXPECT_EQ(ReadAll(caption.replace_extension(".txt")), "Main street");
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A run on the region screen that makes a region through the panel's New button and its
// dialog, then opens the region chooser with the panel's Open button.
struct sRegionDialogPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path user;
    sScreen asking;
    sScreen typed;
    sScreen made;
    sScreen choosing;
    bool screensRead = false;
};

// The panel's New and Open buttons; the new-region dialog's Make button; the fill the region
// dialogs share, two points of the new-region dialog on it and two of the chooser; the chooser's
// first line, selected, and the beginning of its second.
constexpr std::pair<Uint32, Uint32> kPlayNewRegionButton = {287, 466};
constexpr std::pair<Uint32, Uint32> kPlayOpenRegionButton = {335, 466};
constexpr std::pair<Uint32, Uint32> kPlayMakeRegionButton = {317, 299};
constexpr Uint32 kPlayRegionDialogFill = 0xecf0e2;
constexpr std::pair<Uint32, Uint32> kPlayNewRegionPoints[] = {{180, 260}, {460, 170}};
constexpr std::pair<Uint32, Uint32> kPlayChooserPoints[] = {{176, 340}, {462, 130}};
constexpr Uint32 kPlayChooserSelected = 0x96b478;
constexpr const char* kPlayRegionName = "Kestrel";

sRegionDialogPlay& RegionDialogPlay()
{
    static sRegionDialogPlay play = [] {
        sRegionDialogPlay play;
        const auto at = ScreenPoint;
        sGameRun run;
        run.folderName = "vh-play-region-dialogs";
        run.pointer = true;
        // Each dialog is waited for by its fill; the typed name replaces the proposed one, which the
        // dialog selects; the region screen comes back with the new region.
        run.body = "wait_started\n"
                   "wait_for screen 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "sleep 3\n"
                   "xdotool mousemove " + at(kPlayNewRegionButton) + "; sleep 0.5; xdotool click 1\n"
                   "wait_for asking " + at(kPlayNewRegionPoints[0]) + " " + Hex(kPlayRegionDialogFill) + " !=\n"
                   "sleep 0.5\n"
                   "xdotool type --delay 60 " + kPlayRegionName + "; sleep 1\n"
                   "shoot typed\n"
                   "xdotool mousemove " + at(kPlayMakeRegionButton) + "; sleep 0.5; xdotool click 1\n"
                   "sleep 2\n"
                   "wait_for made " + at(kPlayNewRegionPoints[0]) + " " + Hex(kPlayRegionDialogFill) + " =\n"
                   "sleep 3\n"
                   "shoot made\n"
                   "xdotool mousemove " + at(kPlayOpenRegionButton) + "; sleep 0.5; xdotool click 1\n"
                   "wait_for choosing " + at(kPlayChooserPoints[0]) + " " + Hex(kPlayRegionDialogFill) + " !=\n"
                   "sleep 1\n"
                   "shoot choosing\n"
                   "xdotool key Escape; sleep 1\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.user = result.user;
        play.screensRead = play.asking.Read(folder / "asking.ppm") &&
                           play.typed.Read(folder / "typed.ppm") && play.made.Read(folder / "made.ppm") &&
                           play.choosing.Read(folder / "choosing.ppm");
        return play;
    }();
    return play;
}
const bool kRegionDialogPlayPrefetched = PrefetchPlay([] { RegionDialogPlay(); });

// Dark text pixels of the rectangle.
size_t DarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t dark = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            dark += (screen.At(x, y) & 0x808080) == 0;
    return dark;
}

} // namespace

// The region panel's New button asks for the new region's name over the region screen; the
// typed name makes the region, which the screen then shows, and the panel's Open button lists
// it in the region chooser beside the data set's region, selected as the current one.
TEST(PlayTest, TheNewRegionDialogMakesARegionThatTheChooserLists)
{
    sRegionDialogPlay& play = RegionDialogPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    for (const auto& [x, y] : kPlayNewRegionPoints)
    {
        EXPECT_TRUE(NearColour(play.asking.At(x, y), kPlayRegionDialogFill))
            << "the new-region dialog at " << x << "," << y << " " << std::hex << play.asking.At(x, y);
        EXPECT_FALSE(NearColour(play.made.At(x, y), kPlayRegionDialogFill))
            << "the dialog is gone at " << x << "," << y;
    }
    EXPECT_GT(DarkPixels(play.typed, 258, 192, 330, 208), 20u) << "the typed name in its field";
    std::ifstream settings(play.user / "Regions" / kPlayRegionName / "region.ini");
    std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(std::string("Name = ") + kPlayRegionName), std::string::npos)
        << "the region's settings:\n" << text;
    for (const auto& [x, y] : kPlayChooserPoints)
        EXPECT_TRUE(NearColour(play.choosing.At(x, y), kPlayRegionDialogFill))
            << "the chooser at " << x << "," << y << " " << std::hex << play.choosing.At(x, y);
    // "Kestrel" sorts first and is selected, being current; "Varnholt" follows.
    EXPECT_TRUE(NearColour(play.choosing.At(300, 161), kPlayChooserSelected))
        << std::hex << play.choosing.At(300, 161);
    EXPECT_GT(DarkPixels(play.choosing, 184, 167, 240, 177), 20u) << "the second region's line";
    EXPECT_EQ(DarkPixels(play.choosing, 184, 180, 240, 200), 0u) << "no third line";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// A run that opens an empty city by a script, opens the control bar's Options panel and the
// play options from its button twice: the first time the expanded tool tips' box is clicked off
// and OK keeps it, the second time Cancel closes them.
struct sOptionsPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen first;
    sScreen second;
    bool screensRead = false;
};

// A point of the dialog's fill, the fourth and fifth boxes (advice pop-ups and expanded tool
// tips, both on at first) on their left edges, light while a box is off and dark while it is
// on, and the OK and Cancel buttons.
constexpr std::pair<Uint32, Uint32> kPlayOptionsFillPoint = {300, 415};
constexpr std::pair<Uint32, Uint32> kPlayOptionsFourthBox = {40, 225};
constexpr std::pair<Uint32, Uint32> kPlayOptionsFifthBox = {40, 261};
// The fifth box's middle, where it is clicked.
constexpr std::pair<Uint32, Uint32> kPlayOptionsFifthClick = {150, 261};
constexpr std::pair<Uint32, Uint32> kPlayOptionsOK = {465, 435};
constexpr std::pair<Uint32, Uint32> kPlayOptionsCancel = {568, 435};
// The control bar's Options button and the Options panel's play options button.
constexpr std::pair<Uint32, Uint32> kPlayOptionsPanelButton = {221, 450};
constexpr std::pair<Uint32, Uint32> kPlayOptionsButton = {72, 380};

sOptionsPlay& OptionsPlay()
{
    static sOptionsPlay play = [] {
        sOptionsPlay play;
        const auto at = ScreenPoint;
        const std::string fill = at(kPlayOptionsFillPoint) + " " + Hex(kPlayRegionDialogFill);
        sGameRun run;
        run.folderName = "vh-play-options";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The city screen (the loading screen's green passes for ground), then the panel and
        // its button.
        run.body = "wait_city city\n"
                   "sleep 2\n"
                   "xdotool mousemove " + at(kPlayOptionsPanelButton) + "; sleep 0.3; xdotool click 1; sleep 1\n"
                   "xdotool mousemove " + at(kPlayOptionsButton) + "; sleep 0.3; xdotool click 1\n"
                   "wait_for first " + fill + " !=\n"
                   "sleep 1; shoot first\n"
                   "xdotool mousemove " + at(kPlayOptionsFifthClick) + "; sleep 0.3; xdotool click 1; sleep 0.5\n"
                   "xdotool mousemove " + at(kPlayOptionsOK) + "; sleep 0.3; xdotool click 1; sleep 0.5\n"
                   // The view is drawn again where the options were before they open
                   // again.
                   "wait_for closed " + fill + " =\n"
                   "sleep 1\n"
                   "xdotool mousemove " + at(kPlayOptionsButton) + "; sleep 0.3; xdotool click 1\n"
                   "wait_for second " + fill + " !=\n"
                   "sleep 1; shoot second\n"
                   "xdotool mousemove " + at(kPlayOptionsCancel) + "; sleep 0.3; xdotool click 1; sleep 1\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.screensRead =
            play.first.Read(folder / "first.ppm") && play.second.Read(folder / "second.ppm");
        return play;
    }();
    return play;
}
const bool kOptionsPlayPrefetched = PrefetchPlay([] { OptionsPlay(); });

} // namespace

// The Options panel's button opens the play options over the whole screen with the switches as
// they stand; the box clicked off stays off once OK has kept it, and the next
// opening shows it so.
TEST(PlayTest, ThePlayOptionsKeepTheSwitchesAfterOK)
{
    sOptionsPlay& play = OptionsPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    for (const sScreen* screen : {&play.first, &play.second})
        EXPECT_TRUE(NearColour(screen->At(kPlayOptionsFillPoint.first, kPlayOptionsFillPoint.second),
                               kPlayRegionDialogFill))
            << "the options' fill";
    const auto pixel = [](const sScreen& screen, std::pair<Uint32, Uint32> point)
    { return screen.At(point.first, point.second); };
    EXPECT_EQ(pixel(play.first, kPlayOptionsFourthBox), pixel(play.first, kPlayOptionsFifthBox))
        << "both boxes on at first";
    EXPECT_NE(pixel(play.second, kPlayOptionsFourthBox), pixel(play.second, kPlayOptionsFifthBox))
        << "the fifth box kept off";
    EXPECT_EQ(pixel(play.second, kPlayOptionsFourthBox), pixel(play.first, kPlayOptionsFourthBox))
        << "the fourth box as it was";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

const sCityPlay& LoteditPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-lotedit",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
        "vyrapp.GameDelay(\"frames\", 10)\n"
        "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n");
    return play;
}
const bool kLoteditPlayPrefetched = PrefetchPlay([] { LoteditPlay(); });

} // namespace

// A developer opens the lot configuration chooser in a city through its layout: it lists the
// city's lots, and "Edit" on one from the game's packed data refuses it, since only lots of
// folder files can be saved back.
TEST(PlayTest, TheLotChooserListsTheCitysLotsAndRefusesToEditAPackedOne)
{
    const sCityPlay& play = LoteditPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The list: white rows with the ids and names written in them.
    size_t white = 0, written = 0;
    for (Uint32 y = 72; y < 326; ++y)
        for (Uint32 x = 32; x < 226; ++x)
            ++(play.screen.At(x, y) == 0xffffffu ? white : written);
    EXPECT_GT(white, 194u * 254u / 2) << "no list";
    EXPECT_GT(written, 2000u) << "an empty list";
    // The chooser's own fill beside the list and between its buttons, over the city.
    for (const auto& [x, y] : {std::pair{240u, 90u}, {160u, 350u}, {208u, 380u}})
        EXPECT_EQ(play.screen.At(x, y), 0xe0e0e0u) << x << "," << y << " " << std::hex
                                                   << play.screen.At(x, y);
    // The buttons keep the sizes their layout gives them, each its face from end to end.
    for (const auto& [x, y] : {std::pair{32u, 348u}, {288u, 348u}, {32u, 380u}, {288u, 380u}})
        EXPECT_EQ(play.screen.At(x, y), 0xc0c0c0u) << x << "," << y << " " << std::hex
                                                   << play.screen.At(x, y);
    // The refusal, a message box over the middle of the screen.
    for (const auto& [x, y] : {std::pair{250u, 215u}, {330u, 240u}})
        EXPECT_EQ(play.screen.At(x, y), 0x7c90ffu) << x << "," << y << " " << std::hex
                                                   << play.screen.At(x, y);
    ExpectCleanRun(play.log, play.errors);
}

// The chooser takes its title bar and close box from the window builder: a blue bar along its top
// with the caption written dark on it, and at the bar's right a light close box with its cross.
TEST(PlayTest, TheLotChoosersTitleBarIsBlueWithItsCaptionAndCloseBox)
{
    const sCityPlay& play = LoteditPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    constexpr Uint32 kBar = 0x8caadc, kCloseFace = 0xe4ecf8;
    // The bar from end to end beyond the caption and the close box, never black.
    for (const auto& [x, y] : {std::pair{26u, 46u}, {200u, 53u}, {270u, 60u}})
        EXPECT_EQ(play.screen.At(x, y), kBar) << x << "," << y << " " << std::hex
                                              << play.screen.At(x, y);
    EXPECT_GT(PlayDarkPixels(play.screen, 26, 45, 160, 61), 60u) << "the caption";
    size_t face = 0, cross = 0;
    for (Uint32 y = 45; y < 61; ++y)
        for (Uint32 x = 276; x < 296; ++x)
        {
            face += play.screen.At(x, y) == kCloseFace;
            cross += (play.screen.At(x, y) & 0x808080) == 0;
        }
    EXPECT_GT(face, 60u) << "the close box's face";
    EXPECT_GT(cross, 12u) << "its cross";
    ExpectCleanRun(play.log, play.errors);
}

// The data set's title style gives its text a dark blue (0, 40, 120): the caption's solid strokes
// are in that colour, within the blend's rounding over the bar, not black.
TEST(PlayTest, TheLotChoosersCaptionIsInItsStylesColour)
{
    const sCityPlay& play = LoteditPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const auto near = [](Uint32 pixel, Uint32 red, Uint32 green, Uint32 blue)
    {
        const auto off = [](Uint32 a, Uint32 b) { return a > b ? a - b : b - a; };
        return off(pixel >> 16 & 0xff, red) <= 2 && off(pixel >> 8 & 0xff, green) <= 2 &&
               off(pixel & 0xff, blue) <= 2;
    };
    size_t ink = 0, black = 0;
    for (Uint32 y = 45; y < 61; ++y)
        for (Uint32 x = 26; x < 160; ++x)
        {
            ink += near(play.screen.At(x, y), 0, 40, 120);
            black += near(play.screen.At(x, y), 0, 0, 0);
        }
    EXPECT_GT(ink, 20u) << "the caption's strokes";
    EXPECT_EQ(black, 0u);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sCityPlay& LoteditDevPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-lotedit-dev",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
        "vyrapp.GameDelay(\"frames\", 10)\n"
        "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
        "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n",
        0, "-Developer");
    return play;
}
const bool kLoteditDevPlayPrefetched = PrefetchPlay([] { LoteditDevPlay(); });

} // namespace

// In developer mode the game reads the folder of lot configurations of the data set: the chooser
// lists its lots first, and "Edit" opens the editor on one beside the list with the lot's plan.
TEST(PlayTest, ADevelopersLotOpensInTheLotEditorWithItsPlan)
{
    const sCityPlay& play = LoteditDevPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_NE(play.log.find("Registered the segment \"" + std::string(VH_DATA_FOLDER) + "/Lots/\""),
              std::string::npos)
        << play.log;
    // The editor's plan, fitted to the one-cell lot: its frame, the grey ground, the cottage's
    // rectangle half-way between its blue and the ground, and its centre mark; no refusal.
    const struct
    {
        Uint32 x, y, colour;
    } plan[] = {{318, 200, 0x808080}, {400, 68, 0x808080}, {330, 90, 0xc0c0c0},
                {460, 250, 0x6060a0}, {464, 214, 0x000080}};
    for (const auto& p : plan)
        EXPECT_EQ(play.screen.At(p.x, p.y), p.colour)
            << p.x << "," << p.y << " " << std::hex << play.screen.At(p.x, p.y);
    EXPECT_NE(play.screen.At(250, 215), 0x7c90ffu);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The editor opened as above; a click in its plan gives it the keys, Control-F edits fences and
// a click on the lot's left edge draws one.
const sGameRunResult& LoteditFenceRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-fence";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 560 120; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   // The game reads the modifiers as they are when it takes the key.
                   "xdotool keydown ctrl; sleep 0.5\n"
                   "xdotool key f; sleep 1\n"
                   "xdotool keyup ctrl; sleep 0.5\n"
                   "xdotool mousemove 321 150; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot fence\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditFenceRunPrefetched = PrefetchPlay([] { LoteditFenceRun(); });

} // namespace

namespace
{

// The place run's steps in an install of its own, whose developer lots are copies: once the
// building is placed, Control-S saves the lot into its file.
struct sLoteditSavePlay
{
    sGameRunResult run;
    std::string before;
    std::string after;
    sScreen saved;
    bool savedRead = false;
};

const sLoteditSavePlay& LoteditSavePlay()
{
    static const sLoteditSavePlay play = []
    {
        sLoteditSavePlay play;
        const fs::path install = PlayFolder("vh-play-lotedit-save-install");
        const fs::path program = PrivateInstall(install, {"Lots"});
        const fs::path lot = install / "Lots" / "0a4e9001.txt";
        play.before = ReadAll(lot);
        sGameRun run;
        run.folderName = "vh-play-lotedit-save";
        run.program = program.string();
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 560 120; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool key b; sleep 2\n"
                   "xdotool mousemove 160 98; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 298 400; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 340 340; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot placed\n"
                   "xdotool keydown ctrl; sleep 0.3; xdotool key s; sleep 0.3; xdotool keyup ctrl\n"
                   // The save, once the game has taken the key: the file gains a second object.
                   "j=0\n"
                   "while ! grep -q '^0x88edc901' '" +
                   lot.string() +
                   "' && [ $j -lt 60 ]; do\n"
                   "  sleep 0.5; j=$((j + 1))\n"
                   "done\n"
                   "sleep 1\n"
                   "shoot saved\n";
        play.run = RunGame(run);
        play.after = ReadAll(lot);
        if (play.run.skipped.empty())
            play.savedRead = play.saved.Read(play.run.folder / "saved.ppm");
        fs::remove_all(install);
        return play;
    }();
    return play;
}
const bool kLoteditSavePlayPrefetched = PrefetchPlay([] { LoteditSavePlay(); });

} // namespace

// The developer lot's file, read again after Control-S, is still the cottage lot of one cell
// with its cottage, and holds one object more: the building placed in the plan. The editor says
// so in a notice over the chooser, its OK a button of the window builder's picture.
TEST(PlayTest, ControlSSavesTheLotWithTheBuildingPlacedInItsPlan)
{
    const sLoteditSavePlay& play = LoteditSavePlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    // Each lot object's values, by the property's id.
    const auto objects = [](const std::string& text)
    {
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("0x88edc9"))
                found.push_back(line.substr(line.find('{', line.find('}') + 1)));
        return found;
    };
    const std::vector<std::string> before = objects(play.before);
    const std::vector<std::string> after = objects(play.after);
    ASSERT_EQ(before.size(), 1u) << play.before;
    ASSERT_EQ(after.size(), 2u) << "the placed building is saved\n" << play.after << play.run.log;
    EXPECT_NE(std::find(after.begin(), after.end(), before[0]), after.end())
        << "the cottage is kept\n"
        << play.after;
    EXPECT_NE(play.after.find("\"Developer cottage lot\""), std::string::npos) << play.after;
    EXPECT_NE(play.after.find("=Uint8:2:{0x01,0x01}"), std::string::npos) << play.after;
    ASSERT_TRUE(play.savedRead) << play.run.log;
    // The notice's blue face, and the grey face of its OK beneath the message.
    const Uint32 face = play.saved.At(240, 230);
    EXPECT_GT(face & 0xff, 0xc0u) << Hex(face);
    EXPECT_LT((face >> 16) & 0xff, 0xa0u) << Hex(face);
    EXPECT_EQ(play.saved.At(290, 262), 0xc0c0c0u) << Hex(play.saved.At(290, 262));
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The editor opened as above; B lists the city's buildings, the first is chosen and a click on
// the lot's free ground places it.
const sGameRunResult& LoteditPlaceRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-place";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 560 120; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool key b; sleep 2\n"
                   "shoot chooser\n"
                   "xdotool mousemove 160 98; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 298 400; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 340 340; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot placed\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditPlaceRunPrefetched = PrefetchPlay([] { LoteditPlaceRun(); });

} // namespace

// The chooser lists the buildings by id and name; the placed building's half-blue rectangle
// covers the ground where the plan was grey.
TEST(PlayTest, BListsTheBuildingsAndAClickInThePlanPlacesTheChosenOne)
{
    const sGameRunResult& result = LoteditPlaceRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen chooser, placed;
    ASSERT_TRUE(chooser.Read(result.folder / "chooser.ppm")) << result.log;
    ASSERT_TRUE(placed.Read(result.folder / "placed.ppm")) << result.log;
    // The chooser's list of names, white beside the lot list, is gone once it is confirmed.
    const auto white = [](const sScreen& shot)
    {
        int count = 0;
        for (Uint32 y = 90; y < 340; ++y)
            for (Uint32 x = 300; x < 316; ++x)
                count += shot.At(x, y) == 0xffffffu;
        return count;
    };
    EXPECT_GT(white(chooser), 2000);
    EXPECT_EQ(white(placed), 0);
    const Uint32 ground = placed.At(330, 350);
    EXPECT_NE(ground, 0xc0c0c0u) << std::hex << ground << "\n" << result.log;
    EXPECT_GT(ground & 0xff, (ground >> 16) & 0xff) << std::hex << ground;
}

// The fence along the one-cell lot's left edge is drawn in red over the plan's border line.
TEST(PlayTest, ControlFAndAClickOnACellBorderDrawARedFenceInTheLotEditor)
{
    const sGameRunResult& result = LoteditFenceRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen fence;
    ASSERT_TRUE(fence.Read(result.folder / "fence.ppm")) << result.log;
    const Uint32 edge = fence.At(320, 200);
    EXPECT_GT(edge >> 16, 0xb0u) << std::hex << edge << "\n" << result.log;
    EXPECT_LT((edge >> 8) & 0xff, 0x40u) << std::hex << edge;
    EXPECT_EQ(fence.At(330, 90), 0xc0c0c0u) << std::hex << fence.At(330, 90);
}

namespace
{

const sCityPlay& DemandPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-demand",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 3000)\n",
        3);
    return play;
}
const bool kDemandPlayPrefetched = PrefetchPlay([] { DemandPlay(); });

} // namespace

// A new city's control bar carries the three demand indicators between the buttons and the
// texts; each draws its bar from its middle line in its own colour once the city has demand.
TEST(PlayTest, TheControlBarShowsTheDemandIndicators)
{
    const sCityPlay& play = DemandPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.screen.height, 480u);
    // The control bar's top lies 53 pixels above the screen's bottom; the indicators, 7 wide and
    // 44 high, stand 6 below it at 462, 472 and 482 on the bar, which starts 5 in. Their middle
    // line is 22 down: a new city wants homes, shops and factories, so each bar rises from it.
    constexpr Uint32 kBarsTop = 480 - 53 + 6;
    constexpr Uint32 kMiddle = kBarsTop + 22;
    const std::pair<Uint32, Uint32> bars[] = {{470, 0x00c800}, {480, 0x0000c8}, {490, 0xc8c800}};
    for (const auto& [x, colour] : bars)
    {
        EXPECT_EQ(play.screen.At(x, kMiddle - 1), colour) << x << " " << std::hex
                                                         << play.screen.At(x, kMiddle - 1);
        for (Uint32 y = kMiddle; y < kBarsTop + 44; ++y)
            EXPECT_NE(play.screen.At(x, y), colour) << x << "," << y << ": no surplus drawn";
    }
    EXPECT_EQ(play.screen.At(465, kMiddle - 1), play.screen.At(465, kBarsTop - 2))
        << "the panel beside the bars";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sCityPlay& DealsPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-deals",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "press(65)\n"
        "vyrapp.GameDelay(\"time\", 500)\n"
        "press(\"0xaa3ac40e\")\n"
        "vyrapp.GameDelay(\"time\", 500)\n"
        "press(\"0xaa3ac502\")\n",
        0, "",
        // The notice's face in the view's middle, however long a loaded machine takes to get
        // there (drawn within a few levels of its grey).
        "wait_count screen 320 270 1 1 'abs(r-0.75)<0.03 && abs(g-0.75)<0.03 && abs(b-0.75)<0.03' -gt 0\n"
        "sleep 1\n"
        "shoot screen\n");
    return play;
}
const bool kDealsPlayPrefetched = PrefetchPlay([] { DealsPlay(); });

} // namespace

// The detailed budget panel's neighbour deals button in a city without neighbours: the dialog
// runs modally as a notice box in the middle of the view, over the budget window.
TEST(PlayTest, TheNeighbourDealsButtonShowsTheNoticeWithoutNeighbours)
{
    const sCityPlay& play = DealsPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The notice, 300 by 100 and centred in the 640 by 480 view: its face at its corners and
    // middle (the face is the picture of the whole-box button, drawn within a few levels), the
    // budget window's paper just outside it.
    constexpr Uint32 kNoticeFace = 0xc0c0c0;
    constexpr Uint32 kBudgetPaper = 0xfaf6dc;
    for (const auto& [x, y] : {std::pair{175u, 195u}, {320u, 270u}, {465u, 285u}})
        EXPECT_TRUE(NearColour(screen.At(x, y), kNoticeFace))
            << x << "," << y << " " << std::hex << screen.At(x, y);
    for (const auto& [x, y] : {std::pair{165u, 240u}, {320u, 185u}, {320u, 295u}})
        EXPECT_EQ(screen.At(x, y), kBudgetPaper) << x << "," << y << " " << std::hex
                                                 << screen.At(x, y);
    // The notice's message in dark ink on the face.
    EXPECT_GT(PlayDarkPixels(screen, 180, 215, 430, 240), 20u) << "the message";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Two cities side by side on the data set's first two small tiles. The first, A, is founded
// with a power plant and named; after a month the pointer drags a road off its east edge and
// answers the question with Yes; A is saved and left. The second tile, B, is opened and founded
// with a landfill zone, and the pointer drags a road off its west edge, towards A, and answers the
// question with Yes. B's road leaves ten rows away from A's: B takes A's connection onto its edge
// when it starts, and a road that meets it there joins it without a question.
struct sNeighbourDealPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // A's question; B's question; B's road built.
    sScreen eastQuestion, question, built;
    bool read = false;
    std::vector<std::string> snapshots;
};

sNeighbourDealPlay& NeighbourDealPlay()
{
    static sNeighbourDealPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-neighbour-deal";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityName(\"" + std::string(kPlayCityName) + "\")\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  // A month at full speed, so that A's funds and figures reach its record.
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local waited = 0\n"
                  "repeat\n"
                  "  vyrapp.GameDelay(\"time\", 500)\n"
                  "  waited = waited + 1\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "until now - first >= 35 or waited > 240\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 60, 20)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.RoadTool()\n"
                  "vyrapp.TakeSnapshot(\"east.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"east.go\") do coroutine.yield() end\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 40, 28, 40)\n"
                  "vyrapp.PlaceZone(14, 18, 41, 29, 50)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 3, 30)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  // No delay after the tool: the script's wait would take the view's focus.
                  "vyrapp.RoadTool()\n"
                  "vyrapp.TakeSnapshot(\"edge.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"joined.go\") do coroutine.yield() end\n"
                  "vyrapp.QueryTool()\n";
        // From the view's middle, whose cell is the view's target, along its row.
        const auto drag = [](int direction)
        {
            const std::string d = std::to_string(direction);
            return "xdotool mousemove 340 240; sleep 0.5; xdotool mousemove 320 240; sleep 1\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "for i in $(seq 4 4 300); do xdotool mousemove $((320 + " + d +
                   " * i)) $((240 + " + d + " * i * 27 / 96)); sleep 0.02; done\n"
                   "sleep 0.5; xdotool mouseup 1\n";
        };
        const auto yes = [](const char* shot)
        {
            return "wait_for " + std::string(shot) + " " + std::to_string(kQuestionX) + " " +
                   std::to_string(kQuestionY) + " " + Hex(kQuestionFill) + " !=\nsleep 1\n" +
                   "xdotool mousemove " + std::to_string(kQuestionYesX) + " " +
                   std::to_string(kQuestionYesY) + "; sleep 0.3; xdotool click 1; sleep 2\n";
        };
        run.body = "wait_file east.bmp\nsleep 3\n" + drag(1) + yes("eastQuestion") +
                   "shoot eastBuilt\ntouch \"$folder/east.go\"\n"
                   "wait_file edge.bmp\nsleep 3\n" + drag(-1) + yes("question") +
                   "shoot built\ntouch \"$folder/joined.go\"\nsleep 1\n";
        const sGameRunResult ran = RunGame(run);
        sNeighbourDealPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = true;
        for (const auto& [shot, name] : {std::pair{&result.eastQuestion, "eastQuestion"},
                                         {&result.question, "question"},
                                         {&result.built, "built"}})
            result.read = shot->Read(folder / (std::string(name) + ".ppm")) && result.read;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kNeighbourDealPlayPrefetched = PrefetchPlay([] { NeighbourDealPlay(); });

} // namespace

// A road dragged by the pointer off a city's edge towards a founded neighbour asks whether to
// join that city, named in the question ("Join this network to Ostwald, the neighbouring
// city?"), and Yes builds the road.
TEST(PlayTest, ARoadOffTheEdgeAsksToJoinTheFoundedNeighbourByName)
{
    sNeighbourDealPlay& play = NeighbourDealPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    // Where the question's line names what lies beyond: A's edge has no city beyond it yet.
    constexpr Uint32 kQuestionNameBox[4] = {270, 146, 335, 162};
    EXPECT_EQ(play.eastQuestion.At(kQuestionX, kQuestionY), kQuestionFill)
        << "A's question " << std::hex << play.eastQuestion.At(kQuestionX, kQuestionY);
    EXPECT_EQ(play.question.At(kQuestionX, kQuestionY), kQuestionFill)
        << "B's question " << std::hex << play.question.At(kQuestionX, kQuestionY);
    EXPECT_GT(PlayDarkPixels(play.question, kQuestionNameBox[0], kQuestionNameBox[1],
                             kQuestionNameBox[2], kQuestionNameBox[3]),
              30u)
        << "the neighbour's name";
    EXPECT_TRUE(PlayBoxDiffers(play.eastQuestion, play.question, kQuestionNameBox))
        << "the founded neighbour is named, not the empty tile";
    EXPECT_NE(play.built.At(kQuestionX, kQuestionY), kQuestionFill) << "Yes answers it";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Two months of the city's days at full speed, so that the data set's ordinances are offered and
// their amounts reckoned, then the detailed budget's ordinances button. The player ticks the
// ordinance that costs money and presses OK; the script, held while the dialog runs, then opens
// it again.
struct sOrdinancesPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen first;
    sScreen ticked;
    sScreen again;
    bool read = false;
};

// The check boxes of the income section's one row and of the expense section's one row below it,
// and OK. The amounts stand right-aligned in a column ending at x 541, on each row and on each
// section's total row.
constexpr std::pair<Uint32, Uint32> kPlayOrdinanceIncomeBox = {86, 208};
constexpr std::pair<Uint32, Uint32> kPlayOrdinanceExpenseBox = {86, 262};
constexpr std::pair<Uint32, Uint32> kPlayOrdinancesOK = {164, 325};
constexpr Uint32 kPlayOrdinanceAmountsLeft = 440, kPlayOrdinanceAmountsRight = 560;
constexpr Uint32 kPlayOrdinanceIncomeTotal = 225, kPlayOrdinanceExpenseTotal = 279;

const sOrdinancesPlay& OrdinancesPlay()
{
    static const sOrdinancesPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-ordinances";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local waited = 0\n"
                  "repeat\n"
                  "  vyrapp.GameDelay(\"time\", 500)\n"
                  "  waited = waited + 1\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "until now - first >= 65 or waited > 240\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "press(65)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.TakeSnapshot(\"budget.bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac501\")\n"
                  "vyrapp.TakeSnapshot(\"closed.bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac501\")\n";
        const auto click = [](std::pair<Uint32, Uint32> at)
        {
            return "xdotool mousemove " + std::to_string(at.first) + " " +
                   std::to_string(at.second) + "; sleep 0.5; xdotool click 1; sleep 1\n";
        };
        run.body = "wait_file budget.bmp\n"
                   "sleep 3\n"
                   "shoot first\n" +
                   click(kPlayOrdinanceExpenseBox) + "sleep 1\nshoot ticked\n" +
                   click(kPlayOrdinancesOK) +
                   "wait_file closed.bmp\n"
                   "sleep 3\n"
                   "shoot again\n";
        const sGameRunResult result = RunGame(run);
        sOrdinancesPlay out;
        out.skipped = result.skipped;
        out.log = result.log;
        out.errors = result.errors;
        out.read = out.first.Read(result.folder / "first.ppm") &&
                   out.ticked.Read(result.folder / "ticked.ppm") &&
                   out.again.Read(result.folder / "again.ppm");
        return out;
    }();
    return play;
}
const bool kOrdinancesPlayPrefetched = PrefetchPlay([] { OrdinancesPlay(); });

// The dark pixels of a check box's square, the tick's.
size_t PlayBoxInk(const sScreen& screen, std::pair<Uint32, Uint32> box)
{
    return PlayDarkPixels(screen, box.first - 3, box.second - 3, box.first + 4, box.second + 4);
}

// The ink of the amounts' column on the row whose middle is y, in the expense colour (dark red)
// or the income colour (dark green), as the number of such pixels and the leftmost one's x (0
// for none): the paper is a light yellow, and even the glyphs' blended edges keep their hue.
struct sPlayAmountInk
{
    size_t pixels = 0;
    Uint32 left = 0;
};
sPlayAmountInk PlayAmountInk(const sScreen& screen, Uint32 y, bool red)
{
    sPlayAmountInk ink;
    for (Uint32 x = kPlayOrdinanceAmountsRight; x-- > kPlayOrdinanceAmountsLeft;)
        for (Uint32 row = y - 7; row <= y + 7; ++row)
        {
            const int pixel = static_cast<int>(screen.At(x, row));
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            if (red ? r - g > 50 && r - b > 50 : g - r > 40 && g - b > 40)
            {
                ++ink.pixels;
                ink.left = x;
            }
        }
    return ink;
}

} // namespace

// The detailed budget's ordinances button once the data set's two ordinances are offered: the
// dialog lists the one that brings money in under income and the one that costs under expenses,
// both off, with empty amounts and totals of 0. Ticking the cost shows its amount in red on its
// row under the expense header, and the expense total grows by it; OK enacts it, and the dialog
// opened again shows it on with its amount.
TEST(PlayTest, TheOrdinancesDialogListsTheDataSetsOrdinancesAndOKEnactsTheTickedOne)
{
    const sOrdinancesPlay& play = OrdinancesPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    const Uint32 incomeRow = kPlayOrdinanceIncomeBox.second;
    const Uint32 expenseRow = kPlayOrdinanceExpenseBox.second;
    for (Uint32 row : {incomeRow, expenseRow})
        EXPECT_GT(PlayDarkPixels(play.first, 128, row - 7, 240, row + 7), 30u) << "a name " << row;
    for (const auto& box : {kPlayOrdinanceIncomeBox, kPlayOrdinanceExpenseBox})
        EXPECT_EQ(PlayBoxInk(play.first, box), 0u) << "ticked at " << box.second;
    for (const sScreen* shot : {&play.first, &play.ticked})
    {
        EXPECT_EQ(PlayAmountInk(*shot, incomeRow, false).pixels, 0u) << "the income row is off";
        EXPECT_GT(PlayAmountInk(*shot, kPlayOrdinanceIncomeTotal, false).pixels, 10u)
            << "the income total";
    }
    EXPECT_EQ(PlayAmountInk(play.first, expenseRow, true).pixels, 0u) << "the cost is off";
    const sPlayAmountInk total = PlayAmountInk(play.first, kPlayOrdinanceExpenseTotal, true);
    ASSERT_GT(total.pixels, 10u) << "the expense total";

    EXPECT_GT(PlayBoxInk(play.ticked, kPlayOrdinanceExpenseBox), 4u) << "the tick";
    const sPlayAmountInk cost = PlayAmountInk(play.ticked, expenseRow, true);
    EXPECT_GT(cost.pixels, 20u) << "the cost's amount on its row";
    // Its two digits for the total's one.
    const sPlayAmountInk grown = PlayAmountInk(play.ticked, kPlayOrdinanceExpenseTotal, true);
    EXPECT_GT(grown.pixels, total.pixels);
    EXPECT_LT(grown.left + 3, total.left) << "the total takes the cost in";

    EXPECT_GT(PlayBoxInk(play.again, kPlayOrdinanceExpenseBox), 4u) << "OK did not enact it";
    EXPECT_EQ(PlayBoxInk(play.again, kPlayOrdinanceIncomeBox), 0u) << "the income one was enacted";
    EXPECT_EQ(PlayAmountInk(play.again, expenseRow, true).left, cost.left) << "its amount again";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

struct sMyPellPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen panel;
    sScreen moveIn;
    bool screensRead = false;
};

// Shell lines that set $homes and $roofs to points of the grown homes in the top rows of the
// shot, left of the map, each point "x,y". Of each box of the buildings' tan pixels, the middle of
// its highest column; and, as homes side by side make one box and only one of them may be lived
// in, every twenty pixels a point below the highest tan pixel of the column.
std::string PlayHomePointsLines(const std::string& shot, Uint32 rows)
{
    const std::string tan = "'NR > 1 && $3 > $4 && $4 > $5 && $3 - $5 >= 30 && $3 >= 96 && "
                            "$5 >= 80 ";
    const std::string pixels =
        "$(convert \"$folder/" + shot + ".ppm\" -crop 480x" + std::to_string(rows) +
        "+0+0 txt:- | awk -F'[,:() ]+' ";
    return "homes=" + pixels + tan +
           "{ n[$1]++; sum[$1] += $2 } "
           "END { last = -9; for (x = 0; x < 480; x++) if (n[x] > 0) {"
           " if (x > last + 1) { if (at != \"\") print at; most = 0 }"
           " if (n[x] > most) { most = n[x]; at = x \" \" int(sum[x] / n[x]) } last = x }"
           " if (at != \"\") print at }' | tr ' ' ,)\n"
           "roofs=" + pixels + tan +
           "{ n[$1]++; if (!($1 in top) || $2 < top[$1]) top[$1] = $2 } "
           "END { for (x = 4; x < 480; x += 20) if (n[x] >= 8) print x \",\" top[x] + 10 }')\n";
}

// A point of the screen as a word of the points below.
std::string PlayHomeWord(std::pair<Uint32, Uint32> point)
{
    return std::to_string(point.first) + "," + std::to_string(point.second);
}

// Shell lines in which the player, the move-in tool in hand, points at each of the points
// ("x,y", blank-separated words, which may name shell variables) and clicks it until the panel
// opens the resident's page, whose list's light ground stands at (150, 380): the tool takes only
// a home somebody lives in, and a home that stands may still be empty. When none took her, the
// between lines let the city run on, as a player would, and the points are tried again. $moved
// is set when one took her; each view before a click is shot as hovering, and the last after one
// as movedin.
std::string PlayMoveInLines(const std::string& points, const std::string& between)
{
    return "moved=\n"
           "for round in 1 2 3; do\n"
           "  for home in " +
           points +
           "; do\n"
           "    xdotool mousemove $(echo $home | tr , ' '); sleep 1; shoot hovering; xdotool "
           "click 1\n"
           "    j=0\n"
           "    while shoot movedin && [ $j -lt 4 ] && [ \"$(pixel movedin 150 380)\" = 243424 ]; "
           "do\n"
           "      sleep 0.5; j=$((j + 1))\n"
           "    done\n"
           "    [ \"$(pixel movedin 150 380)\" = 243424 ] || { moved=1; break; }\n"
           "  done\n"
           "  [ -z \"$moved\" ] || break\n"
           "  echo \"round $round: no home took her\" >> \"$folder/rounds.txt\"\n" +
           between + "done\n";
}

// Shell lines in which the player, the move-in tool in hand, rests the pointer on each of the
// points (as for PlayMoveInLines) until the resident's portrait card shows beside it, as it does
// over a home she may move into; $home is then that point. When none offered one, the between
// lines let the city run on and the points are tried again.
std::string PlayOfferedHomeLines(const std::string& points, const std::string& between)
{
    return "home=\n"
           "for round in 1 2 3; do\n"
           "  for point in " +
           points +
           "; do\n"
           "    xdotool mousemove $(echo $point | tr , ' '); sleep 1; shoot offered\n"
           "    card=$(convert \"$folder/offered.ppm\" -fill black +opaque '#E4ECF6' -fill white "
           "-opaque '#E4ECF6' -format '%[fx:round(mean*w*h)]' info:)\n"
           "    [ \"$card\" -gt 1200 ] && { home=$point; break; }\n"
           "  done\n"
           "  [ -z \"$home\" ] || break\n"
           "  echo \"round $round: no home offered\" >> \"$folder/rounds.txt\"\n" +
           between + "done\n";
}

// The control bar's Mayor and MyPell buttons, the first slot's "Move in" button, and points of
// the first slot's picture, the move-in grid's three residents and the chosen one's portrait.
constexpr std::pair<Uint32, Uint32> kPlayMyPellMayorButton = {101, 450};
constexpr std::pair<Uint32, Uint32> kPlayMyPellButton = {161, 450};
constexpr std::pair<Uint32, Uint32> kPlayMyPellMoveIn = {52, 405};
constexpr std::pair<Uint32, Uint32> kPlayMyPellSlotPicture = {52, 341};
constexpr std::pair<Uint32, Uint32> kPlayMyPellGrid[3] = {{96, 96}, {148, 96}, {200, 96}};
constexpr std::pair<Uint32, Uint32> kPlayMyPellChosen = {508, 96};
constexpr std::pair<Uint32, Uint32> kPlayMyPellCancel = {526, 413};

sMyPellPlay& MyPellPlay()
{
    static sMyPellPlay play = [] {
        sMyPellPlay play;
        const auto at = ScreenPoint;
        sGameRun run;
        run.folderName = "vh-play-mypell";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The city screen first: the loading screen's green passes for ground.
        run.body = "wait_city city\n"
                   "sleep 2\n"
                   // The Mayor tab founds the city, which lets the MyPell tab open.
                   "xdotool mousemove " + at(kPlayMyPellMayorButton) + "; sleep 0.3; xdotool click 1; sleep 2\n"
                   "xdotool key Tab; sleep 0.3; xdotool type Ada; sleep 0.3; xdotool key Return; sleep 2\n"
                   "xdotool mousemove " + at(kPlayMyPellButton) + "; sleep 0.3; xdotool click 1; sleep 2\n"
                   "shoot panel\n"
                   "xdotool mousemove " + at(kPlayMyPellMoveIn) + "; sleep 0.3; xdotool click 1; sleep 2\n"
                   "shoot movein\n"
                   "xdotool mousemove " + at(kPlayMyPellCancel) + "; sleep 0.3; xdotool click 1; sleep 1\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.screensRead =
            play.panel.Read(folder / "panel.ppm") && play.moveIn.Read(folder / "movein.ppm");
        return play;
    }();
    return play;
}
const bool kMyPellPlayPrefetched = PrefetchPlay([] { MyPellPlay(); });

// Each channel within the tolerance of a picture shaded from top to bottom, read at its middle.
bool NearShade(Uint32 pixel, Uint32 colour)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                     static_cast<int>((colour >> shift) & 0xff)) > 20)
            return false;
    return true;
}

} // namespace

// In a founded city the control bar's MyPell button opens the panel with its five empty slots;
// the first slot's "Move in" lists the data set's three residents with their portraits and
// shows the first one as chosen.
TEST(PlayTest, TheMyPellPanelOffersTheDataSetsResidentsToMoveIn)
{
    sMyPellPlay& play = MyPellPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    const auto pixel = [](const sScreen& screen, std::pair<Uint32, Uint32> point)
    { return screen.At(point.first, point.second); };
    EXPECT_TRUE(NearShade(pixel(play.panel, kPlayMyPellSlotPicture), 0x4a5a4a))
        << "the empty-slot picture, " << Hex(pixel(play.panel, kPlayMyPellSlotPicture));
    const Uint32 portraits[3] = {0xc08058, 0x5880c0, 0x80c058};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(NearShade(pixel(play.moveIn, kPlayMyPellGrid[i]), portraits[i]))
            << "resident " << i << ", " << Hex(pixel(play.moveIn, kPlayMyPellGrid[i]));
    EXPECT_TRUE(NearShade(pixel(play.moveIn, kPlayMyPellChosen), portraits[0]))
        << "the first one chosen, " << Hex(pixel(play.moveIn, kPlayMyPellChosen));
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// The move-in dialog's OK, a grown home in the view, the first slot's button that opens the
// resident's page, the page's Guide button, and the ground the guided resident is sent to,
// above the panel, once the view looks at bare ground (the view may have moved to the home).
constexpr std::pair<Uint32, Uint32> kPlayMyPellMoveInOk = {434, 413};
constexpr std::pair<Uint32, Uint32> kPlayMyPellHome = {125, 205};
constexpr std::pair<Uint32, Uint32> kPlayMyPellSelect = {34, 405};
constexpr std::pair<Uint32, Uint32> kPlayMyPellGuide = {286, 361};
constexpr std::pair<Uint32, Uint32> kPlayMyPellGround = {320, 150};
// A point of the minimap far from the road and the zones, which turns the view to bare ground.
constexpr std::pair<Uint32, Uint32> kPlayMyPellBareGround = {600, 410};

// Homes grow along a road; the first resident moves into one, and the player guides them to a
// place in the city: the view before the click, and after it with the resident's sign there.
const sGameRunResult& MyPellSignRun()
{
    static const sGameRunResult result = []
    {
        const auto at = ScreenPoint;
        const auto click = [&at](std::pair<Uint32, Uint32> point, const char* after)
        {
            return "xdotool mousemove " + at(point) + "; sleep 0.3; xdotool click 1; sleep " +
                   after + "\n";
        };
        sGameRun run;
        run.folderName = "vh-play-mypell-sign";
        run.pointer = true;
        run.lua = GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 8, 18)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.ZurSpeedSlow()\n"
                  "vyrapp.TakeSnapshot(\"grown.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file grown.bmp\n"
                   "sleep 2\n"
                   "shoot grown\n" +
                   click(kPlayMyPellButton, "2") +
                   // The city's greeting, or a loaded machine's slow frames, may take a
                   // press: the pointer comes again until the dialog's pale ground shows, and
                   // OK is pressed until it is gone.
                   "for i in 1 2 3 4 5 6 7 8; do\n"
                   "  xdotool mousemove 320 200; sleep 0.3\n  " +
                   click(kPlayMyPellMoveIn, "2") +
                   "  shoot dialog\n"
                   "  [ \"$(pixel dialog 300 100)\" = ECF0E2 ] && break\n"
                   "done\n"
                   "for i in 1 2 3 4; do\n  " +
                   click(kPlayMyPellMoveInOk, "2") +
                   "  shoot tool\n"
                   "  [ \"$(pixel tool 300 100)\" != ECF0E2 ] && break\n"
                   "  xdotool mousemove 320 200; sleep 0.3\n"
                   "done\n" +
                   // The home in view is tried first, then every other the view shows above
                   // the panel and right of it: the zones may have grown homes of another wealth
                   // there.
                   PlayHomePointsLines("tool", 280) +
                   PlayMoveInLines(PlayHomeWord(kPlayMyPellHome) + " $homes $roofs", "sleep 3\n") +
                   click(kPlayMyPellSelect, "2") +
                   "shoot page\n" + click(kPlayMyPellBareGround, "2") +
                   click(kPlayMyPellGuide, "2") + "shoot before\n" + click(kPlayMyPellGround, "3") +
                   "shoot sign\n";
        return RunGame(run);
    }();
    return result;
}
const bool kMyPellSignRunPrefetched = PrefetchPlay([] { MyPellSignRun(); });

} // namespace

// A resident who has moved in is guided to a place: their sign stands where the player
// clicked, the resident's picture on a post whose foot is at the click, where the view showed
// only grass before.
TEST(PlayTest, AGuidedResidentsSignStandsWhereThePlayerClickedWithTheirPicture)
{
    const sGameRunResult& result = MyPellSignRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, sign;
    ASSERT_TRUE(before.Read(result.folder / "before.ppm")) << result.log;
    ASSERT_TRUE(sign.Read(result.folder / "sign.ppm")) << result.log;
    // The first resident's picture, and the post's grey.
    const auto picture = [](Uint32 pixel) { return NearShade(pixel, 0xc08058); };
    const auto post = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return std::max({r, g, b}) - std::min({r, g, b}) < 16 && r >= 0x40 && r <= 0xa0;
    };
    const auto [clickX, clickY] = kPlayMyPellGround;
    size_t shown[2] = {}, posts = 0;
    Uint32 left = 640, right = 0, bottom = 0;
    for (Uint32 y = 0; y < clickY; ++y)
        for (Uint32 x = clickX - 40; x < clickX + 40; ++x)
        {
            shown[0] += picture(before.At(x, y));
            if (!picture(sign.At(x, y)))
                continue;
            ++shown[1];
            left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    EXPECT_LT(shown[0], 20u) << "the picture's colours before the sign stood";
    ASSERT_GT(shown[1], 600u) << "no resident's picture above the click\n" << result.log;
    EXPECT_NEAR((left + right) / 2.0, clickX, 8.0) << "the picture is not above the click";
    for (Uint32 y = bottom + 1; y < clickY; ++y)
        for (Uint32 x = clickX - 4; x <= clickX + 4; ++x)
            posts += post(sign.At(x, y)) && !post(before.At(x, y));
    EXPECT_GT(posts, (clickY - bottom) / 2) << "no post from the picture down to the click";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A run with SDL's disk audio driver in which the first resident moves into a grown home: the
// view a moment before the home is clicked, then every half second for a few seconds after, and
// how much audio had been written as the click came.
struct sMyPellVoicePlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<sScreen> after;
    sScreen before;
    std::size_t clicked = 0;
    std::vector<Sint16> all;
};

constexpr int kPlayMyPellVoiceShots = 10;

sMyPellVoicePlay& MyPellVoicePlay()
{
    static sMyPellVoicePlay play = []
    {
        sMyPellVoicePlay play;
        const auto at = ScreenPoint;
        const auto click = [&at](std::pair<Uint32, Uint32> point, const char* after)
        {
            return "xdotool mousemove " + at(point) + "; sleep 0.3; xdotool click 1; sleep " +
                   after + "\n";
        };
        sGameRun run;
        run.folderName = "vh-play-mypell-voice";
        run.pointer = true;
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        run.lua = GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 8, 18)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.ZurSpeedSlow()\n"
                  "vyrapp.TakeSnapshot(\"grown.bmp\", 0, 0, 64, 48)\n";
        std::string shots;
        for (int i = 0; i < kPlayMyPellVoiceShots; ++i)
            shots += "sleep 0.5; shoot after" + std::to_string(i) + "\n";
        run.body = "wait_file grown.bmp\n"
                   "sleep 2\n" +
                   click(kPlayMyPellButton, "2") +
                   "for i in 1 2 3 4 5 6 7 8; do\n"
                   "  xdotool mousemove 320 200; sleep 0.3\n  " +
                   click(kPlayMyPellMoveIn, "2") +
                   "  shoot dialog\n"
                   "  [ \"$(pixel dialog 300 100)\" = ECF0E2 ] && break\n"
                   "done\n"
                   "for i in 1 2 3 4; do\n  " +
                   click(kPlayMyPellMoveInOk, "2") +
                   "  shoot tool\n"
                   "  [ \"$(pixel tool 300 100)\" != ECF0E2 ] && break\n"
                   "  xdotool mousemove 320 200; sleep 0.3\n"
                   "done\n" +
                   // The home in view is tried first, then every other the view shows.
                   PlayHomePointsLines("tool", 280) +
                   PlayOfferedHomeLines(PlayHomeWord(kPlayMyPellHome) + " $homes $roofs",
                                        "sleep 3\n") +
                   "xdotool mousemove $(echo ${home:-" + PlayHomeWord(kPlayMyPellHome) +
                   "} | tr , ' '); sleep 1\n"
                   "shoot before\n"
                   "cp \"$folder/out.raw\" \"$folder/clicked.raw\"; xdotool click 1\n" +
                   shots + "sleep 2\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.before.Read(result.folder / "before.ppm");
        for (int i = 0; i < kPlayMyPellVoiceShots; ++i)
            if (sScreen shot; shot.Read(result.folder / ("after" + std::to_string(i) + ".ppm")))
                play.after.push_back(shot);
        play.clicked = AudioSamples(result.folder / "clicked.raw").size() / 2;
        play.all = AudioSamples(result.folder / "out.raw");
        return play;
    }();
    return play;
}
const bool kMyPellVoicePlayPrefetched = PrefetchPlay([] { MyPellVoicePlay(); });

} // namespace

// A resident who moves in and finds a job says so: a balloon comes up over her, the pale
// balloon with the red mark of a new home or the blue one of a job, while the game's audio plays
// on. Whether her spoken line is heard with it is a matter of timing: a resident's balloons,
// thoughts and news share one throttle of four seconds, and the move-in's news takes it just
// before her move-in balloon comes, so the run does not listen for it.
TEST(PlayTest, AResidentWhoMovesInSaysSoInABalloonOverHerHead)
{
    sMyPellVoicePlay& play = MyPellVoicePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.after.size(), std::size_t(kPlayMyPellVoiceShots)) << play.log;
    // A balloon's mark, with the balloon's pale ground beside it on both sides.
    const auto mark = [](Uint32 pixel)
    { return NearShade(pixel, 0xb83828) || NearShade(pixel, 0x2850b8); };
    const auto pale = [](Uint32 pixel)
    { return (pixel >> 16 & 0xff) > 0xd0 && (pixel >> 8 & 0xff) > 0xd8 && (pixel & 0xff) > 0xe0; };
    const auto balloons = [&](const sScreen& screen)
    {
        std::size_t count = 0;
        for (Uint32 y = 0; y < 440; ++y)
            for (Uint32 x = 20; x + 20 < 640; ++x)
                count += mark(screen.At(x, y)) && pale(screen.At(x - 16, y)) &&
                         pale(screen.At(x + 16, y));
        return count;
    };
    EXPECT_EQ(balloons(play.before), 0u) << "a balloon before the resident moved in";
    std::size_t shown = 0;
    for (const sScreen& shot : play.after)
        shown = std::max(shown, balloons(shot));
    EXPECT_GT(shown, 100u) << "no balloon over the resident\n" << play.log;

    const std::size_t frames = play.all.size() / 2;
    ASSERT_LT(play.clicked, frames) << "the output kept going\n" << play.errors;
    int after = 0;
    for (std::size_t i = play.clicked; i < frames; ++i)
        after = std::max(after, std::abs(int(play.all[2 * i])));
    EXPECT_GT(after, 1000) << "the audio fell silent after the click";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A zone's yellow on the minimap.
bool MinimapZoneYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > 150 && g > 150 && b < 90;
}

// The zone-coloured pixels of the minimap, which rests on the control bar's right end.
size_t MinimapZonePixels(const sScreen& screen)
{
    size_t count = 0;
    for (Uint32 y = 300; y < 427; ++y)
        for (Uint32 x = 498; x < 625; ++x)
            count += MinimapZoneYellow(screen.At(x, y));
    return count;
}

} // namespace

namespace
{

const sGameRunResult& DezoneRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-dezone";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
            "vyrapp.PlaceZone(7, 10, 11, 30, 14)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The Mayor tab, then the panel's De-zone button, then a drag down across the block in the
        // middle of the view.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot before\n"
                   "xdotool mousemove 104 359; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 150 110; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 300 200; sleep 0.3; xdotool mousemove 450 280; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 2\n"
                   "shoot after\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDezoneRunPrefetched = PrefetchPlay([] { DezoneRun(); });

} // namespace

// The player opens the Mayor panel with the mouse, picks its de-zoning button and drags over the
// zoned block beside a scripted road: the block's cells under the drag lose their zone, which
// the minimap's colours show.
TEST(PlayTest, TheMayorPanelsDezoneButtonTakesTheZoneOffTheDraggedCells)
{
    const sGameRunResult& result = DezoneRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before;
    sScreen after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    // The Mayor panel is open, its fill beside its buttons.
    EXPECT_EQ(before.At(150, 384), kPlayPanelFill) << std::hex << before.At(150, 384);
    // Twenty-one by four cells of zone, two by two pixels each on the minimap.
    const size_t zoned = MinimapZonePixels(before);
    EXPECT_GT(zoned, 250u);
    // The drag crosses the block's four rows over several columns, whose cells lose their zone.
    EXPECT_LT(MinimapZonePixels(after) + 16, zoned) << MinimapZonePixels(after);
    EXPECT_GT(MinimapZonePixels(after), 0u) << "only the dragged cells";
    ExpectCleanRun(log, errors);
}

namespace
{

const sGameRunResult& HomesMenuRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-homes-menu";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The Mayor tab, the Homes button at the panel's right, the menu's first button (the
        // menu opens above the button, to its right), then a drag across the cells by the road.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot before\n"
                   "xdotool mousemove 249 322; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 320 268; sleep 0.3; xdotool mousemove 324 270; sleep 1\n"
                   "shoot menu\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 150 110; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 300 200; sleep 0.3; xdotool mousemove 450 280; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 2\n"
                   // The minimap shows the zone once the game has drawn it, later on a loaded
                   // machine: shots are taken until its square differs from before, a minute at
                   // most.
                   "minimap_changed() { convert \"$folder/before.ppm\" \"$folder/after.ppm\" "
                   "-crop 127x127+498+300 +repage -compose difference -composite "
                   "-fx 'r+g+b>0' -format '%[fx:round(mean*w*h)]' info:; }\n"
                   "j=0\n"
                   "while shoot after && [ $j -lt 60 ] && [ \"$(minimap_changed)\" -le 40 ]; do\n"
                   "  sleep 1; j=$((j + 1))\n"
                   "done\n";
        return RunGame(run);
    }();
    return result;
}
const bool kHomesMenuRunPrefetched = PrefetchPlay([] { HomesMenuRun(); });

} // namespace

// The Mayor panel's Homes button opens its item menu above it; the first item starts zoning for
// homes, and a drag beside the road zones the dragged cells, which the minimap shows.
TEST(PlayTest, TheHomesMenusFirstItemZonesTheDraggedCellsBesideTheRoad)
{
    const sGameRunResult& result = HomesMenuRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before;
    sScreen menu;
    sScreen after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(menu.Read(folder / "menu.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    // The hovered first button shows its green icon.
    const Uint32 button = menu.At(324, 270);
    EXPECT_GT(static_cast<int>(button >> 8 & 0xff), static_cast<int>(button >> 16 & 0xff) + 40)
        << Hex(button);
    // The minimap had no zone before and shows the dragged cells' zone after.
    size_t changed = 0;
    for (Uint32 y = 300; y < 427; ++y)
        for (Uint32 x = 498; x < 625; ++x)
            changed += before.At(x, y) != after.At(x, y);
    EXPECT_GT(changed, 40u);
    ExpectCleanRun(log, errors);
}

// The balloon's light fill.
constexpr Uint32 kPlayMenuBalloonFill = 0xfff8dc;

// The balloon fill's pixels inside a search area of a shot, and the rectangle they span.
struct sPlayMenuBalloon
{
    size_t fill = 0;
    Uint32 left = 640, top = 480, right = 0, bottom = 0;
};

sPlayMenuBalloon PlayMenuBalloon(const sScreen& shot, Uint32 left, Uint32 top, Uint32 right,
                                 Uint32 bottom)
{
    sPlayMenuBalloon found;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
        {
            if (shot.At(x, y) != kPlayMenuBalloonFill)
                continue;
            ++found.fill;
            found.left = std::min(found.left, x);
            found.top = std::min(found.top, y);
            found.right = std::max(found.right, x + 1);
            found.bottom = std::max(found.bottom, y + 1);
        }
    return found;
}

// The hovered button's balloon opens right of the menu's column, its name written in it; before
// the menu opened nothing there had the balloon's fill.
TEST(PlayTest, TheHomesMenusHoveredButtonIsNamedInABalloonBesideTheMenu)
{
    const sGameRunResult& result = HomesMenuRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before;
    sScreen menu;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(menu.Read(folder / "menu.ppm")) << result.log;
    // The menu's column ends left of x 352; the balloon's body is sought right of it, level
    // with the hovered first button.
    EXPECT_EQ(PlayMenuBalloon(before, 352, 200, 640, 320).fill, 0u);
    const sPlayMenuBalloon balloon = PlayMenuBalloon(menu, 352, 200, 640, 320);
    ASSERT_GT(balloon.fill, 1500u) << "no balloon beside the menu";
    EXPECT_LT(balloon.left, 380u) << "the balloon starts beside the column";
    EXPECT_LE(balloon.top, 270u);
    EXPECT_GE(balloon.bottom, 270u) << "level with the hovered button";
    EXPECT_GT(PlayDarkPixels(menu, balloon.left, balloon.top, balloon.right, balloon.bottom), 60u)
        << "the name";
}

namespace
{

const sGameRunResult& ToolTipRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-tool-tip";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"tool.go\") do coroutine.yield() end\n"
            // No delay after the tool: the script's wait would take the view's focus, which
            // moves the tip out of sight with the cursor.
            "vyrapp.DispatchFireTool()\n"
            "vyrapp.TakeSnapshot(\"tool.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"cancel.go\") do coroutine.yield() end\n"
            "vyrapp.Cancel()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"cancelled.bmp\", 0, 0, 64, 48)\n";
        // The pointer rests in the view while the fire dispatch tool is picked, then moves up
        // and left with the tool still held; the tool is then put down.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 290 195; sleep 0.3; xdotool mousemove 300 200; sleep 1\n"
                   "shoot before\n"
                   "touch \"$folder/tool.go\"\n"
                   "wait_file tool.bmp\n"
                   "sleep 1\n"
                   "shoot tip\n"
                   "xdotool mousemove 200 140; sleep 0.3; xdotool mousemove 180 130; sleep 1\n"
                   "shoot moved\n"
                   "touch \"$folder/cancel.go\"\n"
                   "wait_file cancelled.bmp\n"
                   "sleep 1\n"
                   "shoot gone\n";
        return RunGame(run);
    }();
    return result;
}
const bool kToolTipRunPrefetched = PrefetchPlay([] { ToolTipRun(); });

// The tool tip's balloon on a screen: the box of its cream body above the control bar, and the
// dark pixels of its letters well inside that box, away from the frame's edge.
struct sToolTipBalloon
{
    size_t fill = 0;
    Uint32 left = ~0u, top = ~0u, right = 0, bottom = 0;
    size_t letters = 0;

    explicit sToolTipBalloon(const sScreen& screen)
    {
        for (Uint32 y = 0; y < 420; ++y)
            for (Uint32 x = 0; x < screen.width; ++x)
                if (screen.At(x, y) == kQueryBalloonFill)
                {
                    ++fill;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        for (Uint32 y = top + 4; fill && y + 4 <= bottom; ++y)
            for (Uint32 x = left + 6; x + 6 <= right; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                letters += (pixel >> 16 & 0xff) < 0x80 && (pixel >> 8 & 0xff) < 0x80 &&
                           (pixel & 0xff) < 0x80;
            }
    }
};

} // namespace

// With the fire dispatch tool picked, its tip, the units free, stands in a balloon just above
// the pointer in the city view, with its text written in it; the balloon follows the pointer
// when it moves, and goes when the tool is put down. Before the tool there is none.
TEST(PlayTest, TheDispatchToolsTipStandsByThePointerAndFollowsIt)
{
    const sGameRunResult& result = ToolTipRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, tip, moved, gone;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(tip.Read(folder / "tip.ppm")) << result.log;
    ASSERT_TRUE(moved.Read(folder / "moved.ppm")) << result.log;
    ASSERT_TRUE(gone.Read(folder / "gone.ppm")) << result.log;
    EXPECT_EQ(sToolTipBalloon(before).fill, 0u) << "a balloon before the tool";
    const struct
    {
        const sScreen& screen;
        Uint32 x, y;
    } shown[] = {{tip, 300, 200}, {moved, 180, 130}};
    for (const auto& c : shown)
    {
        const sToolTipBalloon balloon(c.screen);
        EXPECT_GT(balloon.fill, 300u) << "no balloon by " << c.x << "," << c.y;
        // Above the pointer, across it, and small: a line of text.
        EXPECT_LT(balloon.bottom, c.y);
        EXPECT_GT(balloon.bottom + 60, c.y);
        EXPECT_LE(balloon.left, c.x);
        EXPECT_GE(balloon.right, c.x);
        EXPECT_LT(balloon.right - balloon.left, 250u);
        EXPECT_GT(balloon.letters, 40u) << "the balloon by " << c.x << "," << c.y << " has no text";
    }
    EXPECT_EQ(sToolTipBalloon(gone).fill, 0u) << "the balloon stays after the tool";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A station of the kind with its two units beside a road in an empty city, funded and run a
// few seconds; then the kind's dispatch tool, and a click on the road well east of the station;
// then the sent unit's sign is carried west past the station and set down, and two presses on
// it follow the unit. The police's tool comes from its command, the fire department's as a
// player picks it: the God panel's Emergency button, then the emergency panel's Fire.
struct sPlayDispatchKind
{
    const char* folder;
    Uint32 lot;
    // The command of the tool; none for the panels' buttons.
    const char* tool;
    // The marker's colour over the unit: its green between these, with red high and blue low.
    int greenLow, greenHigh;
    // The channel of the colour of the signs that mark the dispatches: 16 red, 0 blue.
    int signShift;
};
// A police car's marker is orange, a fire engine's yellow; the police's signs are blue, fire's
// red.
constexpr sPlayDispatchKind kPlayPoliceDispatch{"vh-play-police-dispatch", 0x6a4e5003,
                                                "DispatchPoliceTool", 80, 190, 0};
constexpr sPlayDispatchKind kPlayFireDispatch{
    "vh-play-fire-dispatch", 0x6a4e5004, nullptr, 170, 240, 16};
// The control bar's God tab, the founded God panel's Emergency button, and the emergency
// panel's Fire button, with a point of that panel's fill below its buttons.
constexpr std::pair<Uint32, Uint32> kPlayGodTab = {53, 450};
constexpr std::pair<Uint32, Uint32> kPlayEmergencyButton = {165, 322};
constexpr std::pair<Uint32, Uint32> kPlayEmergencyFireButton = {355, 406};
constexpr std::pair<Uint32, Uint32> kPlayEmergencyPanelPoint = {248, 422};

sGameRunResult StationDispatchRun(const sPlayDispatchKind& kind)
{
    sGameRun run;
    run.folderName = kind.folder;
    run.pointer = true;
    run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
    run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
              "vyrapp.GameDelay(\"time\", 1000)\n"
              "vyrapp.SetCityEstablished(true)\n"
              "vyrapp.PlaceNetwork(\"road\", 16, 32, 48, 32)\n"
              "local lot = vyrapp.PlaceLot(" + std::to_string(kind.lot) + ", 30, 34, 0)\n"
              "vyrapp.ZurSpeedFast()\n"
              "vyrapp.GameDelay(\"time\", 3000)\n"
              "vyrapp.ZurSpeedMedium()\n"
              "vyrapp.TakeSnapshot(\"ready_\" .. tostring(lot) .. \".bmp\", 0, 0, 64, 48)\n";
    if (kind.tool)
        run.lua += "while not io.open(\"tool.go\") do coroutine.yield() end\n"
                   // No delay after the tool: the script's wait would take the view's focus.
                   "vyrapp." + std::string(kind.tool) + "()\n"
                   "vyrapp.TakeSnapshot(\"tool.bmp\", 0, 0, 64, 48)\n";
    const auto click = [](std::pair<Uint32, Uint32> at)
    { return "xdotool mousemove " + ScreenPoint(at) + "; sleep 0.5; xdotool click 1\n"; };
    const std::string pick =
        kind.tool ? std::string("touch \"$folder/tool.go\"\n"
                                "wait_file tool.bmp\n")
                  : click(kPlayGodTab) + "sleep 1.5\n" + click(kPlayEmergencyButton) +
                        "wait_for emergency " + ScreenPoint(kPlayEmergencyPanelPoint) + " " +
                        Hex(kPlayPanelFill) + " !=\n" + click(kPlayEmergencyFireButton) +
                        "sleep 1\n"
                        "xdotool mousemove 390 160; sleep 0.3; xdotool mousemove 395 164\n";
    // A pixel of the dispatches' signs: their own colour strong, the other two far below it.
    const char own = kind.signShift == 16 ? 'r' : 'b', third = kind.signShift == 16 ? 'b' : 'r';
    const std::string sign = std::string(1, own) + ">150/255 && g<" + own + "-80/255 && " + third +
                             "<" + own + "-80/255";
    run.body = "wait_file 'ready_*.bmp'\n"
               "sleep 2\n"
               "xdotool mousemove 390 160; sleep 0.3; xdotool mousemove 395 164; sleep 1\n"
               "shoot before\n" +
               pick +
               "sleep 1\n"
               "shoot tip\n"
               "xdotool click 1\n"
               "sleep 1\n"
               "shoot sent\n"
               "sleep 3\n"
               "shoot driving\n"
               "sleep 4\n"
               "shoot later\n"
               // The marker's head, over the clicked place; a press takes it up, and it is
               // carried west along the road past the station and set down there.
               "xdotool mousemove 395 40; sleep 0.3; xdotool mousemove 396 38; sleep 1\n"
               "shoot hover\n"
               "xdotool click 1; sleep 1\n"
               "shoot held\n"
               "for x in 380 350 320 290 260 250; do xdotool mousemove $x 30; sleep 0.2; done\n"
               "sleep 1\n"
               "shoot carried\n"
               "xdotool click 1; sleep 1\n"
               "shoot dropped\n"
               "sleep 3\n"
               "shoot turned\n"
               "sleep 3\n"
               "shoot back\n"
               // Two presses on the marker's head in a row: the camera follows the unit. A
               // loaded machine's frame may part the presses by more than a double click's
               // time; the first then takes the sign up and the second sets it down where it
               // stood, so the pair is pressed again until the sign has left its place.
               "xdotool mousemove 250 30; sleep 1\n"
               "for try in 1 2 3; do\n"
               "  xdotool click --repeat 2 --delay 150 1; k=0\n"
               "  while [ $k -lt 8 ] && shoot followed && [ \"$(convert \"$folder/followed.ppm\""
               " -crop 61x80+220+0 +repage -fx '" +
               sign +
               "' -format '%[fx:round(mean*w*h)]'"
               " info:)\" -ge 100 ]; do sleep 0.5; k=$((k + 1)); done\n"
               "  [ $k -lt 8 ] && break\n"
               "done\n"
               "sleep 1\n"
               "shoot followed\n"
               "sleep 2\n"
               "shoot following\n";
    return RunGame(run);
}
const sGameRunResult& PoliceDispatchRun()
{
    static const sGameRunResult result = StationDispatchRun(kPlayPoliceDispatch);
    return result;
}
const bool kPoliceDispatchRunPrefetched = PrefetchPlay([] { PoliceDispatchRun(); });
const sGameRunResult& FireDispatchRun()
{
    static const sGameRunResult result = StationDispatchRun(kPlayFireDispatch);
    return result;
}
const bool kFireDispatchRunPrefetched = PrefetchPlay([] { FireDispatchRun(); });

// With the kind's dispatch tool picked over a station with two units (the fire department's
// from the emergency panel, which stands over the control bar), the tip counts two units free;
// a click on the road sends one, the tip counting one, and the unit's marker leaves the station
// and travels along the road toward the clicked place. Before, no marker is up.
void ExpectAUnitSentFromTheStationToTheClickedRoad(const sGameRunResult& result,
                                                   const sPlayDispatchKind& kind)
{
    const fs::path& folder = result.folder;
    EXPECT_TRUE(fs::exists(folder / "ready_0.bmp")) << "the station was not placed: " << result.log;
    sScreen before, tip, sent, driving, later;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(tip.Read(folder / "tip.ppm")) << result.log;
    ASSERT_TRUE(sent.Read(folder / "sent.ppm")) << result.log;
    ASSERT_TRUE(driving.Read(folder / "driving.ppm")) << result.log;
    ASSERT_TRUE(later.Read(folder / "later.ppm")) << result.log;
    // The clicked place on the road, and the station's place on the screen, west of it.
    constexpr Uint32 kClickX = 395, kStationX = 305;
    // The middle of the marker's colour in the view above the panels; none when there is none.
    struct sMarker
    {
        size_t count = 0;
        double x = 0, y = 0;
    };
    const auto marker = [&kind](const sScreen& screen)
    {
        sMarker found;
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < screen.width; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                if (r > 200 && g > kind.greenLow && g < kind.greenHigh && b < 120)
                    ++found.count, found.x += x, found.y += y;
            }
        if (found.count)
            found.x /= found.count, found.y /= found.count;
        return found;
    };
    if (!kind.tool)
    {
        sScreen emergency;
        ASSERT_TRUE(emergency.Read(folder / "emergency.ppm")) << result.log;
        const auto [x, y] = kPlayEmergencyPanelPoint;
        EXPECT_EQ(emergency.At(x, y), kPlayPanelFill)
            << "no emergency panel " << Hex(emergency.At(x, y));
    }
    EXPECT_EQ(marker(before).count, 0u);
    EXPECT_EQ(marker(tip).count, 0u) << "a marker before the click";
    // The tip stands in the same place before and after the click, the pointer having stayed;
    // its text changes with the count of units free.
    const sToolTipBalloon shown(tip), after(sent);
    ASSERT_GT(shown.fill, 300u) << "no tip over the station's road";
    ASSERT_GT(after.fill, 300u);
    EXPECT_EQ(shown.left, after.left);
    EXPECT_EQ(shown.top, after.top);
    size_t changed = 0;
    for (Uint32 y = shown.top; y <= shown.bottom; ++y)
        for (Uint32 x = shown.left; x <= shown.right; ++x)
            changed += tip.At(x, y) != sent.At(x, y);
    EXPECT_GT(changed, 5u) << "the units free did not change";
    EXPECT_LT(changed, 60u) << "more than a digit changed";
    // The marker goes east, from the station toward the clicked place, and not past it.
    const sMarker first = marker(sent), second = marker(driving), third = marker(later);
    ASSERT_GT(first.count, 100u) << "no marker after the click";
    ASSERT_GT(second.count, 100u);
    ASSERT_GT(third.count, 100u);
    EXPECT_NEAR(first.x, kStationX, 25);
    EXPECT_GT(second.x, first.x + 10);
    EXPECT_GT(third.x, second.x + 10);
    EXPECT_LT(third.x, kClickX + 10);
    ExpectCleanRun(result.log, result.errors);
}

// The pixels of a dispatch's sign about a column, over the view's top: its own colour, or lit
// half way to white, or white, as its ring and its dot; and the dark grey of its unit's number,
// between its own colour on the left and on the right.
struct sPlaySign
{
    size_t plain = 0, lit = 0, white = 0, number = 0;

    sPlaySign(const sScreen& screen, const sPlayDispatchKind& kind, Uint32 column)
    {
        const auto ownAt = [&screen, &kind](Uint32 x, Uint32 y)
        {
            const Uint32 pixel = screen.At(x, y);
            const int mine = pixel >> kind.signShift & 0xff;
            return mine > 150 && int(pixel >> 8 & 0xff) < mine - 80 &&
                   int(pixel >> (16 - kind.signShift) & 0xff) < mine - 80;
        };
        for (Uint32 y = 0; y < 80; ++y)
            for (Uint32 x = column - 30; x <= column + 30; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int own = pixel >> kind.signShift & 0xff;
                const int second = pixel >> 8 & 0xff;
                const int third = pixel >> (16 - kind.signShift) & 0xff;
                plain += own > 150 && second < own - 80 && third < own - 80;
                lit += own > 200 && second > 120 && second < 200 && third > 120 && third < 200;
                white += (pixel >> 16 & 0xff) > 240 && (pixel >> 8 & 0xff) > 240 &&
                         (pixel & 0xff) > 240;
                const int high = std::max({own, second, third});
                const int low = std::min({own, second, third});
                if (high < 140 && high - low < 40)
                {
                    bool left = false, right = false;
                    for (Uint32 k = 2; k < 16; ++k)
                    {
                        left = left || ownAt(x - k, y);
                        right = right || ownAt(x + k, y);
                    }
                    number += left && right;
                }
            }
    }
};

// After the unit's drive, its sign stands over the clicked place: the pointer on its head lights
// it, a press takes it up, ringed in white, and it follows the pointer west along the road past
// the station, where a press sets it down: the unit turns and drives west toward it. Two
// presses on the head in a row then make the camera follow the unit: the view moves under the
// pointer and keeps the unit's marker about its middle while the unit drives on.
void ExpectTheSignCarriedElsewhereSendsTheUnitThereAndTwoPressesFollowIt(
    const sGameRunResult& result, const sPlayDispatchKind& kind)
{
    const fs::path& folder = result.folder;
    sScreen later, hover, held, carried, dropped, turned, back, followed, following;
    for (auto [screen, name] :
         {std::pair{&later, "later"}, {&hover, "hover"}, {&held, "held"}, {&carried, "carried"},
          {&dropped, "dropped"}, {&turned, "turned"}, {&back, "back"}, {&followed, "followed"},
          {&following, "following"}})
        ASSERT_TRUE(screen->Read(folder / (std::string(name) + ".ppm"))) << name << result.log;
    // The clicked place, the station and where the sign is set down.
    constexpr Uint32 kClickX = 395, kStationX = 305, kDropX = 250;
    const sPlaySign standing(later, kind, kClickX), atStation(later, kind, kStationX);
    EXPECT_GT(standing.plain, 400u) << "no sign over the clicked place";
    EXPECT_GT(atStation.plain, 400u) << "no sign of the unit at home over the station";
    EXPECT_GT(atStation.number, 8u) << "no number on the sign of the unit at home";
    EXPECT_LT(standing.white, 200u) << "a ring before the sign is taken";
    const sPlaySign lit(hover, kind, kClickX);
    EXPECT_GT(lit.lit, 300u) << "the sign under the pointer is not lit";
    EXPECT_LT(lit.plain, 100u);
    const sPlaySign taken(held, kind, kClickX);
    EXPECT_GT(taken.plain, 400u);
    EXPECT_GT(taken.white, standing.white + 80) << "no ring round the sign taken up";
    const sPlaySign left(carried, kind, kClickX), arrived(carried, kind, kDropX);
    EXPECT_LT(left.plain, 50u) << "the sign did not leave the clicked place";
    EXPECT_GT(arrived.plain, 400u) << "the sign did not follow the pointer";
    EXPECT_GT(arrived.white, standing.white + 80) << "the sign carried is not ringed";
    const sPlaySign down(dropped, kind, kDropX);
    EXPECT_GT(down.plain, 400u) << "the sign set down did not stay";
    EXPECT_LT(down.white, 200u) << "the sign set down is still ringed";
    EXPECT_GT(sPlaySign(dropped, kind, kStationX).plain, 400u) << "the unit at home's sign";
    // The unit's marker, in the view's middle rows.
    const auto markerX = [&kind](const sScreen& screen)
    {
        size_t count = 0;
        double sum = 0;
        for (Uint32 y = 40; y < 200; ++y)
            for (Uint32 x = 0; x < screen.width; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                if (r > 200 && g > kind.greenLow && g < kind.greenHigh && b < 120)
                    ++count, sum += x;
            }
        return count > 100 ? sum / count : -1.0;
    };
    const double a = markerX(dropped), b = markerX(turned), c = markerX(back);
    ASSERT_GT(a, 0) << "no marker after the drop";
    EXPECT_LT(b, a - 10) << "the unit did not turn west toward the sign";
    EXPECT_LT(c, b - 10);
    EXPECT_GT(c, kDropX - 20) << "the unit drove past the sign";
    // Followed: the sign set down has left its place on the screen, the view having moved,
    // and the marker stays about the view's middle while the unit drives on.
    EXPECT_LT(sPlaySign(followed, kind, kDropX).plain, 100u) << "the view did not move";
    for (const sScreen* screen : {&followed, &following})
        EXPECT_NEAR(markerX(*screen), followed.width / 2.0, 50)
            << "the camera does not follow the unit";
    ExpectCleanRun(result.log, result.errors);
}

} // namespace

TEST(PlayTest, ThePoliceDispatchToolSendsACarFromTheStationToTheClickedRoad)
{
    const sGameRunResult& result = PoliceDispatchRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    ExpectAUnitSentFromTheStationToTheClickedRoad(result, kPlayPoliceDispatch);
}

TEST(PlayTest, TheFireDispatchToolSendsAnEngineFromTheStationToTheClickedRoad)
{
    const sGameRunResult& result = FireDispatchRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    ExpectAUnitSentFromTheStationToTheClickedRoad(result, kPlayFireDispatch);
}

TEST(PlayTest, ThePoliceCarsSignCarriedElsewhereSendsItThereAndTwoPressesFollowIt)
{
    const sGameRunResult& result = PoliceDispatchRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    ExpectTheSignCarriedElsewhereSendsTheUnitThereAndTwoPressesFollowIt(result,
                                                                        kPlayPoliceDispatch);
}

TEST(PlayTest, TheFireEnginesSignCarriedElsewhereSendsItThereAndTwoPressesFollowIt)
{
    const sGameRunResult& result = FireDispatchRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    ExpectTheSignCarriedElsewhereSendsTheUnitThereAndTwoPressesFollowIt(result,
                                                                        kPlayFireDispatch);
}

namespace
{

const sGameRunResult& PlopTipRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-plop-tip";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The Mayor panel's power plant menu and its dearer plant, as a player picks them; the
        // pointer then goes onto the road, top left, and back onto the open ground below it,
        // where the plant fits.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " +
                   std::to_string(kPlayMayorY) + "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 127 383; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 200 372; sleep 0.3; xdotool mousemove 204 378; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 50 70; sleep 0.3; xdotool mousemove 40 60; sleep 1.5\n"
                   "shoot outside\n"
                   "xdotool mousemove 290 235; sleep 0.3; xdotool mousemove 300 240; sleep 1.5\n"
                   "shoot fits\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPlopTipRunPrefetched = PrefetchPlay([] { PlopTipRun(); });

} // namespace

// With a power plant picked from the Mayor panel's menu, the pointer on the road brings up the
// building tool's tip, what is in the plant's way, with its price, in a balloon below the
// pointer near the screen's top; over open ground, where the plant fits, the tool has nothing
// to tell and the balloon goes.
TEST(PlayTest, ThePlantsTipTellsWhatIsInItsWayAndGoesWhereItFits)
{
    const sGameRunResult& result = PlopTipRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen outside, fits;
    ASSERT_TRUE(outside.Read(folder / "outside.ppm")) << result.log;
    ASSERT_TRUE(fits.Read(folder / "fits.ppm")) << result.log;
    const sToolTipBalloon balloon(outside);
    EXPECT_GT(balloon.fill, 300u) << "no balloon on the road";
    EXPECT_GT(balloon.top, 60u) << "below the pointer";
    EXPECT_LT(balloon.top, 120u);
    EXPECT_LE(balloon.left, 40u);
    EXPECT_GE(balloon.right, 40u);
    // The reason and the plant's price: two lines of letters.
    EXPECT_GT(balloon.bottom - balloon.top, 24u);
    EXPECT_GT(balloon.letters, 60u) << "the balloon has no text";
    EXPECT_EQ(sToolTipBalloon(fits).fill, 0u) << "a balloon where the plant fits";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The light green that the ground of empty low-density residential lots takes in the city view;
// the grass around them is darker and duller.
bool ViewZoneGreen(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff;
    return g >= r + 50 && g >= 110;
}

// The grey of asphalt and kerbs: the three components close together, far from the grass.
bool ViewRoadGrey(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::abs(r - g) < 16 && std::abs(g - b) < 16;
}

// Pixels of the city view above the panels that pass the test, in a band of rows.
template <typename Test>
size_t ViewPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom,
                  Test test)
{
    size_t count = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            count += test(screen.At(x, y));
    return count;
}

} // namespace

namespace
{

// The data set's tutorial, started as its author does: in the developers' mode the tutorial
// cheat code saves the empty city as the tutorial's and starts it. Each task is then done over
// the net command port, as a player's tools do it: the block zoned for low-density homes, the
// road along its lower edge and the power plant on the marked ground; the screen is taken at
// every task, and after the last task's link is followed.
// The fill of the tutorial window's title row.
constexpr Uint32 kPlayTutorialFill = 0xece8d6;

const sGameRunResult& TutorialRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-tutorial";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = PlayCheatFunction() +
                   "command() {\n"
                   "  ask \"$1\\n\" \"$folder/$2.txt\" 120\n"
                   "  sleep 2\n"
                   "}\n"
                   "wait_started\n"
                   "sleep 15\n"
                   "wait_city before\n"
                   "sleep 2\n"
                   "command 'SetCityEstablished' founded\n"
                   "xdotool mousemove 320 300; sleep 0.5\n"
                   "cheat 'Zivorizu save 0x7a0d7001'\n"
                   // The message that the city has been saved, and its OK, pressed until the
                   // message has gone, as a loaded machine's dialog may miss a press.
                   "wait_for saved 300 170 " +
                   Hex(kPlayQuestionFill) +
                   " !=\n"
                   "for try in 1 2 3 4; do\n"
                   "  xdotool mousemove 424 226; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "  shoot saved && [ \"$(pixel saved 300 170)\" != " +
                   Hex(kPlayQuestionFill) +
                   " ] && break\n"
                   "done\n"
                   "cheat 'Zivorizu reset'\n"
                   "wait_for zoning 500 5 " +
                   Hex(kPlayTutorialFill) +
                   " !=\n"
                   "sleep 1\n"
                   "shoot zoning\n"
                   "cp \"$user/Varnholt 4.cfg\" \"$folder/started.cfg\"\n"
                   // The window's close button asks whether to end the tutorial; Go on keeps it.
                   "xdotool mousemove 624 13; sleep 0.5; xdotool click 1\n"
                   "wait_for asked 452 150 " +
                   Hex(kPlayQuestionFill) +
                   " !=\n"
                   "xdotool mousemove 603 167; sleep 0.5; xdotool click 1\n"
                   "wait_for kept 452 150 " +
                   Hex(kPlayQuestionFill) +
                   " =\n"
                   "command 'PlaceZone 1 20 20 27 23' zoned\n"
                   "shoot road\n"
                   "command 'PlaceNetwork road 20 24 27 24' paved\n"
                   "shoot plant\n"
                   "command 'PlaceLot 0x6a4e5001 23 27 0' placed\n"
                   "shoot done\n"
                   // The last task's link, below its text.
                   "xdotool mousemove 460 131; sleep 0.5; xdotool click 1\n"
                   "wait_for ended 500 5 " +
                   Hex(kPlayTutorialFill) + " =\n";
        return RunGame(run);
    }();
    return result;
}
const bool kTutorialRunPrefetched = PrefetchPlay([] { TutorialRun(); });

} // namespace

TEST(PlayTest, TheTutorialLeadsThroughZoningARoadAndAPowerPlant)
{
    const sGameRunResult& result = TutorialRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen zoning, asked, kept, road, plant, done, ended;
    for (auto [screen, name] : {std::pair{&zoning, "zoning"},
                                {&asked, "asked"},
                                {&kept, "kept"},
                                {&road, "road"},
                                {&plant, "plant"},
                                {&done, "done"},
                                {&ended, "ended"}})
        ASSERT_TRUE(screen->Read(folder / (std::string(name) + ".ppm"))) << name << result.log;
    // The tutorial window's fill in its title row, at the view's top right corner.
    const auto title = [](const sScreen& screen, Uint32 left)
    {
        return ViewPixels(screen, left, 0, left + 240, 26,
                          [](Uint32 pixel) { return (pixel & 0xffffff) == kPlayTutorialFill; });
    };
    EXPECT_GT(title(zoning, 400), 4000u) << "no tutorial window at the top right";
    EXPECT_EQ(title(zoning, 0), 0u) << "the tutorial window stayed at the top left";
    // The question to end the tutorial stands in the window's lower part, and Go on takes it
    // away and keeps the tutorial's page.
    const auto question = [](const sScreen& screen)
    {
        return ViewPixels(screen, 450, 120, 636, 182,
                          [](Uint32 pixel) { return (pixel & 0xffffff) == kPlayQuestionFill; });
    };
    EXPECT_GT(question(asked), 3000u) << "the close button asks nothing";
    EXPECT_EQ(question(kept), 0u) << "the question stayed after Go on";
    EXPECT_GT(title(kept, 400), 4000u) << "Go on ended the tutorial";
    // Each task shows its own text: the page below the title changes from task to task.
    const auto changed = [](const sScreen& a, const sScreen& b)
    {
        size_t count = 0;
        for (Uint32 y = 26; y < 178; ++y)
            for (Uint32 x = 408; x < 632; ++x)
                count += a.At(x, y) != b.At(x, y);
        return count;
    };
    const auto letters = [](const sScreen& screen)
    {
        return ViewPixels(screen, 408, 26, 632, 178,
                          [](Uint32 pixel)
                          { return (pixel >> 16 & 0xff) < 80 && (pixel & 0xff) < 80; });
    };
    for (const auto& [from, to, task] : {std::tuple{&kept, &road, "the zoning"},
                                         {&road, &plant, "the road"},
                                         {&plant, &done, "the power plant"}})
    {
        EXPECT_GT(letters(*from), 300u) << "no text in the window before " << task << " is done";
        EXPECT_GT(changed(*from, *to), 300u) << "the text stayed after " << task << " was done";
    }
    // The last page ends with its link, in blue; following it ends the tutorial.
    const size_t link = ViewPixels(done, 408, 26, 632, 178,
                                   [](Uint32 pixel) {
                                       return (pixel & 0xff) > 128 && (pixel >> 16 & 0xff) < 80 &&
                                              (pixel >> 8 & 0xff) < 80;
                                   });
    EXPECT_GT(link, 100u) << "no link on the last page";
    EXPECT_EQ(title(ended, 400), 0u) << "the tutorial window stayed after its link";
    // Finished: the player's settings list the tutorial among those done, which they did not
    // while it ran (the region's scan lists it, as the data set has no tutorial city for it).
    const std::string id("\x01\x70\x0d\x7a", 4);
    EXPECT_EQ(ReadAll(folder / "started.cfg").find(id), std::string::npos)
        << "the running tutorial is recorded as finished";
    EXPECT_NE(ReadAll(result.user / "Varnholt 4.cfg").find(id), std::string::npos)
        << "the tutorial is not recorded as finished";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

const sGameRunResult& ZoneBulldozeRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-zone-bulldoze";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.ZoneLowResidentialTool()\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"dezone.go\") do coroutine.yield() end\n"
            "vyrapp.PlaceZone(0, 0, 32, 63, 63)\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"dezoned.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"bulldoze.go\") do coroutine.yield() end\n"
            "vyrapp.SetViewTarget(\"cell\", 30, 33)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.DemolishTool()\n"
            "vyrapp.TakeSnapshot(\"bulldozer.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "shoot before\n"
                   "xdotool mousemove 290 145; sleep 0.5; xdotool mousemove 300 150; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 330 160; sleep 0.3; xdotool mousemove 360 170; sleep 0.5\n"
                   "xdotool mouseup 1\n"
                   // The lots come with the zone developer's next pass.
                   "wait_count zoned 260 130 160 60 'g>=r+50/255 && g>=110/255' -gt 150\n"
                   "touch \"$folder/dezone.go\"\n"
                   "wait_file dezoned.bmp\n"
                   "sleep 2\n"
                   "shoot dezoned\n"
                   "touch \"$folder/bulldoze.go\"\n"
                   "wait_file bulldozer.bmp\n"
                   "sleep 2\n"
                   "shoot road\n"
                   "xdotool mousemove 300 148; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 350 163; sleep 0.3; xdotool mousemove 400 178; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 100 250\n"
                   "wait_count after 300 130 100 45 'abs(r-g)<16/255 && abs(g-b)<16/255' -lt 500\n";
        return RunGame(run);
    }();
    return result;
}
const bool kZoneBulldozeRunPrefetched = PrefetchPlay([] { ZoneBulldozeRun(); });

} // namespace

// The player picks the low-density residential tool and drags over the ground beside a scripted
// road: the cells take the zone, whose colour the city view shows. A scripted de-zoning of the
// same cells takes the colour off the view again. Then the bulldozer dragged along the road cuts
// it, and the funds on the control bar are drawn anew.
TEST(PlayTest, ZoningAndTheBulldozerByMouseShowInTheCityView)
{
    const sGameRunResult& result = ZoneBulldozeRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before, zoned, dezoned, road, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(zoned.Read(folder / "zoned.ppm")) << log;
    ASSERT_TRUE(dezoned.Read(folder / "dezoned.ppm")) << log;
    ASSERT_TRUE(road.Read(folder / "road.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    // The ground under and around the zoning drag.
    const auto zone = [](const sScreen& screen)
    { return ViewPixels(screen, 260, 130, 420, 190, ViewZoneGreen); };
    EXPECT_EQ(zone(before), 0u);
    EXPECT_GT(zone(zoned), 150u) << "the dragged cells show no zone colour";
    EXPECT_LT(zone(dezoned), 10u) << "de-zoned cells keep their zone colour";
    // Closer in, the road where the bulldozer crossed it.
    const auto asphalt = [](const sScreen& screen)
    { return ViewPixels(screen, 300, 130, 400, 175, ViewRoadGrey); };
    EXPECT_GT(asphalt(road), 1000u);
    EXPECT_LT(asphalt(after) * 4, asphalt(road)) << asphalt(after) << " of " << asphalt(road);
    // The funds are drawn anew on the control bar.
    size_t funds = 0;
    for (Uint32 y = 456; y < 474; ++y)
        for (Uint32 x = 496; x < 580; ++x)
            funds += after.At(x, y) != road.At(x, y);
    EXPECT_GT(funds, 0u) << "the funds did not change";
    ExpectCleanRun(log, errors);
}

namespace
{

const sGameRunResult& PowerMenuRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-power-menu";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The Mayor tab, the Plants button in the panel's third row, the dearer plant's button at
        // the foot of the menu (which opens beside the button, the power line and the small plant
        // above it), then a click on the ground below the road; the mouse then rests on the
        // control bar, where the tool shows no plant under it.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                       "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "xdotool mousemove 127 383; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 200 372; sleep 0.3; xdotool mousemove 204 378; sleep 1\n"
                   "shoot menu\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 235; sleep 0.3; xdotool mousemove 300 240; sleep 1\n"
                   "xdotool click 1; sleep 2\n"
                   "xdotool mousemove 400 455; sleep 2\n"
                   "shoot after\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPowerMenuRunPrefetched = PrefetchPlay([] { PowerMenuRun(); });

} // namespace

// The player opens the Mayor panel's power plant menu, which lists the small plant before the
// dearer one, picks the dearer and clicks on the open ground beside a scripted road: the plant's
// box stands there in the city view, the minimap shows it and the funds on the control bar fall.
TEST(PlayTest, ThePowerMenuListsThePlantsCheaperFirstAndPlacesThePickedOneByMouse)
{
    const sGameRunResult& result = PowerMenuRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before, menu, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(menu.Read(folder / "menu.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    // The hovered button shows the plant's orange icon.
    const Uint32 button = menu.At(204, 378);
    EXPECT_GT(static_cast<int>(button >> 16 & 0xff), static_cast<int>(button & 0xff) + 60)
        << Hex(button);
    // Cheaper first: one row above it stands the small plant, whose icon is redder than the
    // dearer plant's yellow-orange.
    const auto redOverGreen = [&](Uint32 y)
    {
        const Uint32 pixel = menu.At(204, y);
        return static_cast<int>(pixel >> 16 & 0xff) - static_cast<int>(pixel >> 8 & 0xff);
    };
    EXPECT_GT(redOverGreen(378 - 49), 60) << Hex(menu.At(204, 378 - 49));
    EXPECT_LT(redOverGreen(378), 60) << Hex(button);
    // The plant's box stands where the view showed grass and road before (whose yellow marks
    // pass for tan too).
    size_t box = 0;
    for (Uint32 y = 60; y < 300; ++y)
        for (Uint32 x = 160; x < 480; ++x)
            box += BoxTan(after.At(x, y)) && !BoxTan(before.At(x, y));
    EXPECT_GT(box, 3000u) << "no plant stands beside the road";
    // The minimap marks it, and the funds are drawn anew on the control bar.
    size_t marked = 0;
    for (Uint32 y = 300; y < 427; ++y)
        for (Uint32 x = 498; x < 625; ++x)
            marked += before.At(x, y) != after.At(x, y);
    EXPECT_GT(marked, 4u);
    size_t funds = 0;
    for (Uint32 y = 456; y < 474; ++y)
        for (Uint32 x = 496; x < 580; ++x)
            funds += after.At(x, y) != before.At(x, y);
    EXPECT_GT(funds, 0u) << "the funds did not change";
    ExpectCleanRun(log, errors);
}

// The hovered plant's balloon beside the Power menu's column gives its name and cost in its
// title over the line that tells what it does: wider and taller than a name alone.
TEST(PlayTest, ThePowerMenusHoveredPlantIsNamedWithItsCostInABalloon)
{
    const sGameRunResult& result = PowerMenuRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before;
    sScreen menu;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(menu.Read(folder / "menu.ppm")) << result.log;
    // The column ends left of x 230; the hovered second button is at y 378.
    EXPECT_EQ(PlayMenuBalloon(before, 230, 300, 640, 430).fill, 0u);
    const sPlayMenuBalloon balloon = PlayMenuBalloon(menu, 230, 300, 640, 430);
    ASSERT_GT(balloon.fill, 3000u) << "no balloon beside the menu";
    EXPECT_LT(balloon.left, 260u) << "the balloon starts beside the column";
    EXPECT_LE(balloon.top, 378u);
    EXPECT_GE(balloon.bottom, 378u) << "level with the hovered button";
    EXPECT_GT(balloon.right - balloon.left, 180u) << "the title and the description";
    EXPECT_GT(balloon.bottom - balloon.top, 22u) << "two lines";
    EXPECT_GT(PlayDarkPixels(menu, balloon.left, balloon.top, balloon.right, balloon.bottom), 150u)
        << "the texts";
}

namespace
{

// The Plants menu's plant is picked (the menu closes), the Power button then starts the
// power-line tool, and the Plants button opens the menu again; a click on the ground follows.
const sGameRunResult& PlantsMenuAgainRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-plants-menu-again";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const auto click = [](Uint32 x, Uint32 y) {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1\n";
        };
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n" +
                   click(kPlayMayorX, kPlayMayorY) +
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n" +
                   click(127, 383) + click(204, 378) + "shoot picked\n" + click(168, 359) +
                   click(127, 383) + "shoot again\n" + click(300, 240) +
                   "xdotool mousemove 400 455; sleep 2\n"
                   "shoot after\n" +
                   // The menu is still open: a press on its button, under the menu's
                   // pointer, closes it, and the next opens it again.
                   click(127, 383) + "xdotool mousemove 400 455; sleep 1\n"
                   "shoot shut\n" + click(127, 383) + "xdotool mousemove 400 455; sleep 1\n"
                   "shoot reopened\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPlantsMenuAgainRunPrefetched = PrefetchPlay([] { PlantsMenuAgainRun(); });

} // namespace

// The Plants menu opened again after the Power button took another tool comes back to the plant
// picked last time and takes up its tool: a click on the ground beside the road then places the
// plant, where the menu's first item, the power line, would lay no building.
TEST(PlayTest, ThePlantsMenuOpenedAgainTakesUpThePlantPickedLast)
{
    const sGameRunResult& result = PlantsMenuAgainRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, again, after;
    ASSERT_TRUE(before.Read(result.folder / "before.ppm")) << result.log;
    ASSERT_TRUE(again.Read(result.folder / "again.ppm")) << result.log;
    ASSERT_TRUE(after.Read(result.folder / "after.ppm")) << result.log;
    // The menu's column above its button: gone once the plant was picked, open again after.
    sScreen picked;
    ASSERT_TRUE(picked.Read(result.folder / "picked.ppm")) << result.log;
    size_t closed = 0, reopened = 0;
    for (Uint32 y = 290; y < 427; ++y)
        for (Uint32 x = 176; x < 228; ++x)
        {
            closed += picked.At(x, y) != before.At(x, y);
            reopened += again.At(x, y) != before.At(x, y);
        }
    EXPECT_LT(closed, 200u) << "the menu stayed open after the pick";
    EXPECT_GT(reopened, 2000u) << "the menu did not open again";
    size_t box = 0;
    for (Uint32 y = 60; y < 300; ++y)
        for (Uint32 x = 160; x < 480; ++x)
            box += BoxTan(after.At(x, y)) && !BoxTan(before.At(x, y));
    EXPECT_GT(box, 3000u) << "no plant stands beside the road";
    ExpectCleanRun(result.log, result.errors);
}

// A press on the Plants button while its menu is open closes the menu, and the next opens it
// again: the press reaches the button through the pointer of the menu's frame that lies over it.
TEST(PlayTest, APressOnThePlantsButtonClosesItsOpenMenu)
{
    const sGameRunResult& result = PlantsMenuAgainRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, after, shut, reopened;
    ASSERT_TRUE(before.Read(result.folder / "before.ppm")) << result.log;
    ASSERT_TRUE(after.Read(result.folder / "after.ppm")) << result.log;
    ASSERT_TRUE(shut.Read(result.folder / "shut.ppm")) << result.log;
    ASSERT_TRUE(reopened.Read(result.folder / "reopened.ppm")) << result.log;
    // The menu's column above its button, against the screen before any menu opened.
    size_t open = 0, closed = 0, again = 0;
    for (Uint32 y = 290; y < 427; ++y)
        for (Uint32 x = 176; x < 228; ++x)
        {
            open += after.At(x, y) != before.At(x, y);
            closed += shut.At(x, y) != before.At(x, y);
            again += reopened.At(x, y) != before.At(x, y);
        }
    ASSERT_GT(open, 2000u) << "the menu was not open";
    EXPECT_LT(closed, 200u) << "the press left the menu open";
    EXPECT_GT(again, 2000u) << "the next press did not open it again";
}

namespace
{

// The strength of one pitch in a stretch of the disk output's stereo samples, on the left and on
// the right channel: the Goertzel filter's amplitude at that pitch.
std::pair<double, double> PitchOnEachSide(const std::vector<Sint16>& stereo, std::size_t from,
                                          std::size_t to, double hertz)
{
    constexpr double kRate = 44100.0;
    const double step = 2.0 * std::cos(2.0 * M_PI * hertz / kRate);
    double side[2] = {};
    const std::size_t frames = (std::min(to, stereo.size()) - std::min(from, to)) / 2;
    for (int channel = 0; channel < 2; ++channel)
    {
        double last = 0.0, before = 0.0;
        for (std::size_t i = from / 2; i < from / 2 + frames; ++i)
        {
            const double next = stereo[2 * i + channel] + step * last - before;
            before = last;
            last = next;
        }
        const double power = last * last + before * before - step * last * before;
        side[channel] = frames ? 2.0 * std::sqrt(std::max(0.0, power)) / double(frames) : 0.0;
    }
    return {side[0], side[1]};
}

// The strongest the pitch comes out on either side in any half second of the output.
double PitchPeak(const std::vector<Sint16>& stereo, double hertz)
{
    constexpr std::size_t kHalfSecond = 44100;
    double peak = 0.0;
    for (std::size_t from = 0; from + kHalfSecond <= stereo.size(); from += kHalfSecond)
    {
        const auto [left, right] = PitchOnEachSide(stereo, from, from + kHalfSecond, hertz);
        peak = std::max({peak, left, right});
    }
    return peak;
}

} // namespace

namespace
{

const sGameRunResult& AmbienceRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-ambience";
        run.pointer = true;
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 44, 56)\n"
                  "vyrapp.PlaceLot(0x6a4e1011, 42, 56, 0)\n"
                  "vyrapp.PlaceLot(0x6a4e1011, 46, 56, 0)\n";
        // Once the city is open, the camera, looking at the cottages, zooms all the way in:
        // their own sounds are placed in 3D and heard only from near by.
        run.body = "wait_city city\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "for k in 1 2 3 4 5; do xdotool key Prior; sleep 0.5; done\n"
                   "sleep 8\n";
        return RunGame(run);
    }();
    return result;
}
const bool kAmbienceRunPrefetched = PrefetchPlay([] { AmbienceRun(); });

} // namespace

// Two cottages near where the camera looks, close up: the cottage's own looping sound (a 320 Hz
// tone in the data set) starts as each is placed, and the buildings' ambience layer, which hears
// the buildings around the listener, starts its loop (a 160 Hz tone) once its scan has found them.
TEST(PlayTest, TheBuildingsAroundTheListenerAreHeardThroughTheAmbience)
{
    const sGameRunResult& play = AmbienceRun();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    // The two loops sound at once: each is found by the strength of its pitch.
    const std::vector<Sint16> output = AudioSamples(play.folder / "out.raw");
    EXPECT_GT(PitchPeak(output, 320.0), 1000.0) << "the cottages' own sound\n" << play.errors;
    EXPECT_GT(PitchPeak(output, 160.0), 200.0) << "the buildings' ambience\n" << play.errors;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A cottage placed to the right of where the camera looks, heard close up (the camera zoomed
// all the way in) and then again two zoom levels out. Its own looping sound, a 320 Hz tone in
// the data set, is a 3D sound: the copies of the output mark the stretches heard at each zoom.
const sGameRunResult& PlacedSoundRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-3d-sound";
        run.pointer = true;
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.PlaceLot(0x6a4e1011, 38, 32, 0)\n";
        run.body = "wait_city city\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "for k in 1 2 3 4 5; do xdotool key Prior; sleep 0.5; done\n"
                   "sleep 6\n"
                   "cp \"$folder/out.raw\" \"$folder/near-from.raw\"\n"
                   "sleep 5\n"
                   "cp \"$folder/out.raw\" \"$folder/near-to.raw\"\n"
                   "xdotool key Next; sleep 0.5; xdotool key Next\n"
                   "sleep 3\n"
                   "shoot far\n"
                   "cp \"$folder/out.raw\" \"$folder/far-from.raw\"\n"
                   "sleep 5\n"
                   "cp \"$folder/out.raw\" \"$folder/far-to.raw\"\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPlacedSoundRunPrefetched = PrefetchPlay([] { PlacedSoundRun(); });

// Where the view's middle is drawn, and the data set's event bank's hum: its fundamental at rest.
constexpr Uint32 kDriveCarX = 320;
constexpr Uint32 kDriveCarY = 240;
constexpr double kDriveHumHertz = 110.0;
// The driving panel's fill, at a point of the panel (320 by 76 at the bottom centre) between its
// dials; the drive's hint at the top centre (300 by 22) in the same fill.
constexpr Uint32 kDrivePanelFill = 0x283048;
constexpr std::pair<Uint32, Uint32> kDrivePanelPoint{248, 434};
constexpr std::pair<Uint32, Uint32> kDriveAidPoint{172, 2};

// The strength of a pitch in each hundredth of a second of the disk output's left channel
// (44100 frames a second), as the amplitude of a sine of that pitch.
std::vector<double> PitchStrengths(const std::vector<Sint16>& stereo, double hertz)
{
    constexpr std::size_t kWindow = 441;
    std::vector<double> strengths;
    const double step = 2.0 * M_PI * hertz / 44100.0;
    for (std::size_t start = 0; start + kWindow <= stereo.size() / 2; start += kWindow)
    {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < kWindow; ++i)
        {
            re += stereo[2 * (start + i)] * std::cos(step * double(i));
            im += stereo[2 * (start + i)] * std::sin(step * double(i));
        }
        strengths.push_back(2.0 * std::hypot(re, im) / kWindow);
    }
    return strengths;
}

// A city run with the player at the wheel: the script zooms in all the way, puts the data set's
// car at the view's middle and starts the drive mode through the developer's cheat code
// "uflyaway"; a click on the car takes it over. Once the driving panel shows, Up is held for
// three seconds, then Left with it for two; the car coasts to a stop and Escape ends the drive.
// The disk output is kept as it was before the click, and at the end; the screen is shot once
// the driving panel shows, before the holds, after each of them and once the control bar is
// back. From the drive's start the script follows the car a frame at a time: each time it has
// moved two units or more it takes a snapshot named by the count and where it stands,
// at_<n>_<x>_<z>, and gone_<n> once the car is no more. The folder's listing before the hold,
// after Up and after Left tell which of them came when.
const sGameRunResult& DriveRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-drive";
        run.pointer = true;
        // The drive mode's cheat code is a developer's.
        run.arguments = " -audio:on -Developer";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        // The car idles where it is put, and stays while it is off the view or past the traffic's
        // limit; it fades in before the drive mode starts, and the snapshot tells the script's end.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "for i = 1, 5 do vyrapp.ZoomIn() end\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "local _, x, y, z = vyrapp.GetViewTarget()\n"
                  "local car = vyrgame.automata.create_automaton(0x4002, x, y, z, 0x2210000)\n"
                  "car.push_state(10)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.ExecuteCheat(\"uflyaway\")\n"
                  "vyrapp.TakeSnapshot(\"picking.bmp\", 0, 0, 8, 8)\n"
                  // A yield waits one frame and leaves the game's input to the player.
                  "local seen, n = nil, 0\n"
                  "for frame = 1, 100000 do\n"
                  "  local ok, x, z = pcall(function() return car.x(), car.z() end)\n"
                  "  if not ok or type(x) ~= \"number\" then\n"
                  "    vyrapp.TakeSnapshot(\"gone_\" .. n .. \".bmp\", 0, 0, 8, 8)\n"
                  "    break\n"
                  "  end\n"
                  "  if not seen or math.abs(x - seen[1]) + math.abs(z - seen[2]) >= 2 then\n"
                  "    vyrapp.TakeSnapshot(string.format(\"at_%d_%d_%d.bmp\", n,\n"
                  "      math.floor(x + 0.5), math.floor(z + 0.5)), 0, 0, 8, 8)\n"
                  "    seen, n = {x, z}, n + 1\n"
                  "    if n > 200 then break end\n"
                  "  end\n"
                  "  coroutine.yield()\n"
                  "end\n";
        run.body = "wait_started\n"
                   "wait_file picking.bmp\n"
                   "sleep 1\n"
                   "shoot car\n"
                   "cp \"$folder/out.raw\" \"$folder/before.raw\"\n"
                   "xdotool mousemove " +
                   std::to_string(kDriveCarX) + " " + std::to_string(kDriveCarY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "wait_for driving " +
                   std::to_string(kDrivePanelPoint.first) + " " +
                   std::to_string(kDrivePanelPoint.second) + " " + Hex(kDrivePanelFill) +
                   " !=\n"
                   "sleep 1\n"
                   "shoot rest\n"
                   "ls \"$folder\" >\"$folder/rest.txt\"\n"
                   // A loaded machine draws fewer frames, and the car moves between them: the
                   // keys are held for their time and until the car has passed enough places.
                   "xdotool keydown Up; sleep 3; wait_file 'at_5_*'\n"
                   "ls \"$folder\" >\"$folder/ahead.txt\"\n"
                   "shoot ahead\n"
                   "base=$(sed -n 's/^at_\\([0-9]*\\)_.*/\\1/p' \"$folder/ahead.txt\" | sort -n | "
                   "tail -n 1)\n"
                   "xdotool keydown Left; sleep 2; wait_file \"at_$((base + 4))_*\"\n"
                   "xdotool keyup Left; xdotool keyup Up\n"
                   "ls \"$folder\" >\"$folder/turned.txt\"\n"
                   "shoot turned\n"
                   // Coasting to a stop, the engine's hum falls back to its pitch at rest.
                   "sleep 4\n"
                   "xdotool key Escape; sleep 2\n"
                   "wait_for after 6 430 " +
                   Hex(kPlayBarFill) + " !=\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDriveRunPrefetched = PrefetchPlay([] { DriveRun(); });

} // namespace

// A building's own sound comes from where it stands: the cottage drawn right of the screen's
// middle is heard louder on the right channel than on the left, and fainter once the camera has
// zoomed out, its listener farther above the ground.
TEST(PlayTest, ACottageRightOfTheCameraIsHeardFromTheRightAndFainterFartherOut)
{
    const sGameRunResult& play = PlacedSoundRun();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    // Zoomed out, the cottage is seen right of the screen's middle (close up it lies past the
    // screen's right edge), low on the view: down to the control bar, beside the minimap (128
    // by 128 from (497, 299)), which is left out, as it marks the cottage too.
    sScreen far;
    ASSERT_TRUE(far.Read(play.folder / "far.ppm")) << play.log;
    size_t left = 0, right = 0;
    for (Uint32 y = 0; y < 427 && y < far.height; ++y)
        for (Uint32 x = 0; x < far.width; ++x)
            if (!(x >= 497 && x < 625 && y >= 299) && BoxTan(far.At(x, y)))
                ++(x < far.width / 2 ? left : right);
    EXPECT_GT(right, 20u) << "the cottage on the screen's right, " << left << " on its left";
    EXPECT_GT(right, left * 4);

    const auto size = [&](const char* name)
    { return std::size_t(fs::file_size(play.folder / name)) / 2; };
    const std::vector<Sint16> all = AudioSamples(play.folder / "out.raw");
    const auto [nearLeft, nearRight] =
        PitchOnEachSide(all, size("near-from.raw"), size("near-to.raw"), 320.0);
    const auto [farLeft, farRight] =
        PitchOnEachSide(all, size("far-from.raw"), size("far-to.raw"), 320.0);
    EXPECT_GT(nearRight, 200.0) << "the cottage heard close up\n" << play.errors;
    EXPECT_GT(nearRight, 2.0 * nearLeft) << "from the right: " << nearLeft << " " << nearRight;
    EXPECT_LT(farRight, 0.8 * nearRight) << "fainter farther out: " << farRight;
    ExpectCleanRun(play.log, play.errors);
}

// While the player drives, the driving panel sits at the bottom centre and the drive's hint at
// the top, and the control bar, its God panel and the restore button the hidden bar leaves are
// gone; once the drive ends the bar and its panel are back and the panel and hint gone.
TEST(PlayTest, DrivingSwapsTheControlBarForTheDrivingPanelUntilTheDriveEnds)
{
    const sGameRunResult& play = DriveRun();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    sScreen driving, after;
    ASSERT_TRUE(driving.Read(play.folder / "driving.ppm")) << play.log;
    ASSERT_TRUE(after.Read(play.folder / "after.ppm")) << play.log;
    const auto [panelX, panelY] = kDrivePanelPoint;
    const auto [aidX, aidY] = kDriveAidPoint;
    EXPECT_EQ(driving.At(panelX, panelY), kDrivePanelFill)
        << "the driving panel\n"
        << Hex(driving.At(panelX, panelY)) << "\n"
        << play.errors;
    EXPECT_EQ(driving.At(aidX, aidY), kDrivePanelFill) << Hex(driving.At(aidX, aidY));
    for (const auto& [x, y] : {std::pair{6u, 430u}, {620u, 478u}})
        EXPECT_NE(driving.At(x, y), kPlayBarFill) << "the bar hidden at " << x << "," << y;
    EXPECT_NE(driving.At(100, 420), kPlayPanelFill) << "the God panel hidden";
    // The restore button's picture runs from light at its top row to dark at its bottom.
    const auto brightness = [](Uint32 rgb)
    { return int(rgb >> 16 & 0xff) + int(rgb >> 8 & 0xff) + int(rgb & 0xff); };
    EXPECT_LT(brightness(driving.At(36, 453)) - brightness(driving.At(36, 470)), 120)
        << "no restore button: " << Hex(driving.At(36, 453)) << " " << Hex(driving.At(36, 470));
    for (const auto& [x, y] : {std::pair{6u, 430u}, {420u, 470u}, {620u, 478u}})
        EXPECT_EQ(after.At(x, y), kPlayBarFill) << "the bar back at " << x << "," << y;
    EXPECT_NE(after.At(panelX, panelY), kDrivePanelFill) << "the driving panel gone";
    EXPECT_NE(after.At(aidX, aidY), kDrivePanelFill) << "the hint gone";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The taken car's places from the drive run's snapshots, by their count; the count of the last
// the folder held at each of its listings, and of the snapshot that says the car is gone (-1
// for none).
struct sDrivePlaces
{
    std::map<int, std::pair<int, int>> at;
    int gone = -1;
    // The last place's count a listing holds, -1 for none, and whether it holds the gone one.
    static std::pair<int, bool> Listed(const fs::path& listing)
    {
        std::istringstream lines(ReadAll(listing));
        int last = -1;
        bool gone = false;
        for (std::string line; std::getline(lines, line);)
        {
            int n = 0, x = 0, z = 0;
            if (std::sscanf(line.c_str(), "at_%d_%d_%d.bmp", &n, &x, &z) == 3)
                last = std::max(last, n);
            gone = gone || line.rfind("gone_", 0) == 0;
        }
        return {last, gone};
    }
};

sDrivePlaces DrivePlaces(const fs::path& folder)
{
    sDrivePlaces places;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        int n = 0, x = 0, z = 0;
        if (std::sscanf(name.c_str(), "at_%d_%d_%d.bmp", &n, &x, &z) == 3)
            places.at[n] = {x, z};
        else if (std::sscanf(name.c_str(), "gone_%d.bmp", &n) == 1)
            places.gone = n;
    }
    return places;
}

} // namespace

// The taken car stays in view and drives over open ground: it stands where it was put until the
// pedal is pressed, holding Up takes it more than half a cell away, and with Left held as well it
// comes round by more than a quarter of a right angle; it is still there when the keys are let
// go.
TEST(PlayTest, TheTakenCarDrivesOnWithUpAndTurnsWithLeft)
{
    const sGameRunResult& play = DriveRun();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    const sDrivePlaces places = DrivePlaces(play.folder);
    const auto [rest, goneAtRest] = sDrivePlaces::Listed(play.folder / "rest.txt");
    const auto [ahead, goneAhead] = sDrivePlaces::Listed(play.folder / "ahead.txt");
    const auto [turned, goneTurned] = sDrivePlaces::Listed(play.folder / "turned.txt");
    std::string seen;
    for (const auto& [n, xz] : places.at)
        seen += std::to_string(n) + ": " + std::to_string(xz.first) + "," +
                std::to_string(xz.second) + "\n";
    ASSERT_EQ(rest, 0) << "the car stood still until the pedal\n" << seen << play.errors;
    // Taken, the car's dark red box is in view above the driving panel.
    sScreen atRest;
    ASSERT_TRUE(atRest.Read(play.folder / "rest.ppm")) << play.log;
    std::size_t red = 0;
    for (Uint32 y = 24; y < 400 && y < atRest.height; ++y)
        for (Uint32 x = 0; x < atRest.width; ++x)
        {
            const Uint32 pixel = atRest.At(x, y);
            const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff);
            red += r > g + 40 && r > int(pixel & 0xff) + 40;
        }
    EXPECT_GT(red, 500u) << "the taken car in view";
    EXPECT_FALSE(goneAtRest || goneAhead || goneTurned)
        << "the car was gone at " << places.gone << "\n"
        << seen;
    ASSERT_GE(turned, ahead);
    ASSERT_GE(ahead, 3) << seen;
    ASSERT_EQ(places.at.size(), std::size_t(places.at.rbegin()->first + 1)) << seen;
    const auto leg = [&](int from, int to)
    {
        const auto [x0, z0] = places.at.at(from);
        const auto [x1, z1] = places.at.at(to);
        return std::pair<double, double>{double(x1 - x0), double(z1 - z0)};
    };
    const auto [ax, az] = leg(0, ahead);
    EXPECT_GT(std::hypot(ax, az), 8.0) << "Up drives the car on\n" << seen;
    // The last stretch of the turn, three places long, against the way Up went.
    ASSERT_GE(turned, ahead + 3) << "Left with Up drives on too\n" << seen;
    const auto [tx, tz] = leg(turned - 3, turned);
    const double angle = std::atan2(ax * tz - az * tx, ax * tx + az * tz);
    EXPECT_GT(std::fabs(angle), 0.4) << "Left turns the car\n" << seen;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The data set's first mission is on offer over the city's car: the car is put at the view's
// middle of a founded small city, and once the mission's marker floats over it the pointer
// clicks the marker's middle (found by its light blue), then the briefing's "Take the job".
struct sMissionPlay
{
    sGameRunResult run;
    sScreen offered;
    sScreen briefing;
    sScreen running;
    std::string marker;
    bool read = false;
};

constexpr Uint32 kMissionMarkerColour = 0x60b0f0;
// The briefing, centred on the screen: its page and its "Take the job" button.
constexpr Uint32 kMissionBriefingPageFill = 0xe8ecf6;
constexpr Uint32 kMissionBriefingPage[4] = {132, 122, 508, 322};
constexpr Uint32 kMissionTakeJobX = 192, kMissionTakeJobY = 346;

const sMissionPlay& MissionPlay()
{
    static const sMissionPlay play = []
    {
        sMissionPlay made;
        sGameRun run;
        run.folderName = "vh-play-mission";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "for i = 1, 5 do vyrapp.ZoomIn() end\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "local _, x, y, z = vyrapp.GetViewTarget()\n"
                  "local car = vyrgame.automata.create_automaton(0x4002, x, y, z, 0x2210000)\n"
                  "car.push_state(10)\n"
                  // The advisors look at their advice as the days pass.
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.TakeSnapshot(\"offered.bmp\", 0, 0, 8, 8)\n";
        // The marker's box among the light blue pixels of the view's middle, above the panels,
        // its middle clicked.
        run.body = "wait_started\n"
                   "wait_file offered.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 600 40; sleep 1\n"
                   "shoot offered\n"
                   "box=$(convert \"$folder/offered.ppm\" -crop 400x260+120+40 +repage -fuzz 12% "
                   "-fill white -opaque '#" +
                   Hex(kMissionMarkerColour) +
                   "' -fill black +opaque white -trim -format '%X %Y %w %h' info:)\n"
                   "echo \"$box\" >\"$folder/marker.txt\"\n"
                   "set -- $box\n"
                   "mx=$((120 + ${1#+} + $3 / 2)); my=$((40 + ${2#+} + $4 / 2))\n"
                   "xdotool mousemove $mx $((my - 10)); sleep 0.5\n"
                   "xdotool mousemove $mx $my; sleep 1; xdotool click 1\n"
                   "wait_for briefing 480 310 " +
                   Hex(kMissionBriefingPageFill) +
                   " !=\n"
                   "sleep 1; shoot briefing\n"
                   "xdotool mousemove " +
                   std::to_string(kMissionTakeJobX) + " " + std::to_string(kMissionTakeJobY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "sleep 3; shoot running\n";
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        made.marker = ReadAll(made.run.folder / "marker.txt");
        made.read = made.offered.Read(made.run.folder / "offered.ppm") &&
                    made.briefing.Read(made.run.folder / "briefing.ppm") &&
                    made.running.Read(made.run.folder / "running.ppm");
        return made;
    }();
    return play;
}
const bool kMissionPlayPrefetched = PrefetchPlay([] { MissionPlay(); });

} // namespace

// The city's car carries the marker of the mission on offer, and a click on the marker opens
// the mission's briefing with its title and text; taking the job closes the briefing and starts
// the mission, which lines the view in amber.
TEST(PlayTest, ClickingAMissionMarkerOpensItsBriefingAndTakingTheJobStartsIt)
{
    const sMissionPlay& play = MissionPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    std::size_t marker = 0;
    for (Uint32 y = 40; y < 300; ++y)
        for (Uint32 x = 120; x < 520; ++x)
            marker += NearColour(play.offered.At(x, y), kMissionMarkerColour);
    EXPECT_GT(marker, 20u) << "the marker over the car";
    EXPECT_EQ(play.briefing.At(480, 310), kMissionBriefingPageFill)
        << Hex(play.briefing.At(480, 310)) << " after a click at " << play.marker << play.run.log;
    EXPECT_GT(PlayDarkPixels(play.briefing, kMissionBriefingPage[0], kMissionBriefingPage[1],
                             kMissionBriefingPage[2], kMissionBriefingPage[1] + 40),
              30u)
        << "the mission's title";
    EXPECT_NE(play.running.At(480, 310), kMissionBriefingPageFill) << "taking the job closes it";
    std::size_t amber = 0;
    for (Uint32 y = 40; y < 400; ++y)
        for (Uint32 x : {0u, 1u, 2u, 637u, 638u, 639u})
        {
            const Uint32 pixel = play.running.At(x, y);
            const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff),
                      b = int(pixel & 0xff);
            amber += r > 200 && g > 80 && b < 90;
        }
    EXPECT_GT(amber, 100u) << "the mission's amber frame";
    ExpectCleanRun(play.run.log, play.run.errors);
}

// The player takes over the city's car: the drive mode loads the data set's event bank for it
// and starts channel 0 of the event table, and the engine's hum is heard at once, at rest, where
// nothing hummed before. When the drive ends (Escape ends it) the channel stops, and the room the
// event system set lets the hum ring on for a while after it, far below it and fading.
TEST(PlayTest, ADrivenCarHumsThroughTheEventPlayerAndItsRoomRingsOn)
{
    const sGameRunResult& play = DriveRun();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    sScreen car;
    ASSERT_TRUE(car.Read(play.folder / "car.ppm")) << play.log;
    // The car's dark red box stands where the click goes.
    const Uint32 pixel = car.At(kDriveCarX, kDriveCarY);
    EXPECT_GT(int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff) + 40) << Hex(pixel);
    const std::vector<Sint16> before = AudioSamples(play.folder / "before.raw");
    const std::vector<Sint16> all = AudioSamples(play.folder / "out.raw");
    ASSERT_FALSE(before.empty()) << "the output opened at the start\n" << play.errors;
    const std::vector<double> hum = PitchStrengths(all, kDriveHumHertz);
    const std::size_t cheat = std::min(before.size() / 882, hum.size());
    const auto mean = [&hum](std::size_t from, std::size_t to)
    {
        double sum = 0.0;
        for (std::size_t w = from; w < to; ++w)
            sum += w < hum.size() ? hum[w] : 0.0;
        return sum / double(to - from);
    };
    // The interface's own sounds have a little of the pitch in them, the hum far more.
    constexpr double kHumming = 1500.0;
    EXPECT_LT(*std::max_element(hum.begin(), hum.begin() + std::ptrdiff_t(cheat)), 1000.0)
        << "a hum before the drive";
    std::size_t humming = 0, last = 0;
    for (std::size_t w = cheat; w < hum.size(); ++w)
        if (hum[w] > kHumming)
            ++humming, last = w;
    // At least half a second of it.
    ASSERT_GE(humming, 50u) << "no hum while driving\n" << play.errors;
    ASSERT_LT(last + 50, hum.size()) << "the hum did not end with the drive";
    // From 50 ms after the cut: the room's echo, not a fade of the voice. Another of the game's
    // sounds may start as the drive ends and cover it; the echo is heard only when none does.
    int over = 0;
    for (std::size_t i = 2 * 441 * (last + 5); i < 2 * 441 * (last + 15) && i < all.size(); i += 2)
        over = std::max(over, std::abs(int(all[i])));
    if (over < 1000)
    {
        const double echo = mean(last + 5, last + 15);
        EXPECT_GT(echo, 10.0) << "no room after the hum";
        // It dies down within half a second.
        const double least = *std::min_element(hum.begin() + std::ptrdiff_t(last + 15),
                                               hum.begin() + std::ptrdiff_t(last + 50));
        EXPECT_LT(least, echo / 2) << "the room does not fade";
    }
    else
        std::printf("another sound (peak %d) covers the room after the hum\n", over);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A grove of fifteen trees around where the camera looks, planted a few seconds after the city
// is up and looked at; the view stays there for ten seconds and then moves fourteen cells on,
// beyond the area the ambience hears around the listener, for ten more. How much audio was
// written by each mark is kept: the bare city, the grove standing, the view leaving and the
// last look (each a little later than the game's snapshot). The leaving mark is taken two
// seconds before the view moves: the shell sees a snapshot up to half a second late, and a
// loaded machine's sound can fade out within that.
struct sBirdsPlay
{
    sGameRunResult run;
    std::string trees;
    std::size_t bare = 0;
    std::size_t grove = 0;
    std::size_t leaving = 0;
    std::size_t left = 0;
    std::vector<Sint16> all;
};

const sBirdsPlay& BirdsPlay()
{
    static const sBirdsPlay play = [] {
        sGameRun run;
        run.folderName = "vh-play-birds";
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.TakeSnapshot(\"bare.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "for x = 0, 4 do\n"
                  "  for z = 0, 2 do\n"
                  "    vyrapp.PlaceFlora(0x7a4a0101, 312 + 8 * x, 192 + 8 * z)\n"
                  "  end\n"
                  "end\n"
                  "vyrapp.GameDelay(\"frames\", 2)\n"
                  "local _, trees = vyrapp.GetOccupantCount(\"Ferny\")\n"
                  "vyrapp.TakeSnapshot(\"grove_\" .. tostring(trees) .. \".bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 10000)\n"
                  "vyrapp.TakeSnapshot(\"leaving.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 34, 12)\n"
                  "vyrapp.GameDelay(\"time\", 10000)\n"
                  "vyrapp.TakeSnapshot(\"left.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "for mark in bare 'grove_*' leaving left; do\n"
                   "  wait_file \"$mark.bmp\"\n"
                   "  stat -c %s \"$folder/out.raw\" > \"$folder/${mark%_*}.size\"\n"
                   "done\n"
                   "sleep 1\n";
        sBirdsPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("grove_") && entry.path().extension() == ".bmp")
                play.trees = name.substr(6, name.size() - 10);
        }
        // Stereo samples of 16 bits written by each mark.
        const auto mark = [&folder](const std::string& name)
        { return std::size_t(std::atoll(ReadAll(folder / (name + ".size")).c_str())) / 2; };
        play.bare = mark("bare");
        play.grove = mark("grove");
        play.leaving = mark("leaving");
        play.left = mark("left");
        play.all = AudioSamples(folder / "out.raw");
        return play;
    }();
    return play;
}
const bool kBirdsPlayPrefetched = PrefetchPlay([] { BirdsPlay(); });

// The loudest moment of each tenth of a second of the output's left channel in the birds' band,
// from 1800 to 6500 Hz, through a steep band filter: the game's music, of a few hundred hertz,
// and the clicks of its notes hardly reach it.
std::vector<double> BirdBandLevels(const std::vector<Sint16>& stereo)
{
    struct sSection
    {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Step(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    const auto section = [](bool high, double hertz)
    {
        const double w = 2.0 * std::numbers::pi * hertz / 44100.0;
        const double c = std::cos(w);
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        const double b = (high ? 1.0 + c : 1.0 - c) / 2.0;
        return sSection{b / a0, (high ? -2.0 * b : 2.0 * b) / a0, b / a0, -2.0 * c / a0,
                        (1.0 - alpha) / a0};
    };
    std::vector<sSection> sections(4, section(true, 1800.0));
    sections.resize(6, section(false, 6500.0));
    std::vector<double> levels;
    constexpr std::size_t kTenth = 4410;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame)
    {
        double y = stereo[2 * frame];
        for (sSection& s : sections)
            y = s.Step(y);
        if (frame % kTenth == 0)
            levels.push_back(0.0);
        levels.back() = std::max(levels.back(), std::abs(y));
    }
    return levels;
}

} // namespace

// Birds sing over trees in full light: the birds' ambience layer finds the grove around the
// listener and plays its score, the trills and calls of the data set's sound grid, through a
// score player placed at the grove. When the view leaves the grove the score fades out over its
// three seconds rather than stopping at once, and then nothing sings.
TEST(PlayTest, BirdsAreHeardOverTheTreesAroundTheListenerAndFadeWhenTheViewLeaves)
{
    const sBirdsPlay& play = BirdsPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_EQ(play.trees, "15") << "the grove is planted\n" << play.run.log;
    const std::vector<double> levels = BirdBandLevels(play.all);
    // The marks as tenths of a second of stereo output.
    const auto tenth = [](std::size_t samples) { return samples / (2 * 4410); };
    const std::size_t bare = tenth(play.bare);
    const std::size_t grove = tenth(play.grove);
    const std::size_t leaving = tenth(play.leaving);
    const std::size_t left = std::min(tenth(play.left), levels.size());
    // What a failure shows: the marks and every tenth's level.
    std::string shown = "marks " + std::to_string(bare) + " " + std::to_string(grove) + " " +
                        std::to_string(leaving) + " " + std::to_string(left) + ", levels";
    for (double level : levels)
        shown += " " + std::to_string(int(level));
    ASSERT_LT(bare, grove) << play.run.errors;
    ASSERT_LT(grove + 60, leaving) << play.run.errors;
    ASSERT_LT(leaving + 60, left) << play.run.errors;
    // Birds sing above the first, and the music's note onsets stay below the second.
    constexpr double kSinging = 200.0;
    constexpr double kQuiet = 150.0;
    const auto loudest = [&levels](std::size_t from, std::size_t to)
    {
        return *std::max_element(levels.begin() + std::ptrdiff_t(from),
                                 levels.begin() + std::ptrdiff_t(to));
    };
    const auto singing = [&levels](std::size_t from, std::size_t to)
    {
        return std::count_if(levels.begin() + std::ptrdiff_t(from),
                             levels.begin() + std::ptrdiff_t(to),
                             [](double level) { return level >= kSinging; });
    };
    EXPECT_LT(loudest(0, bare), kSinging) << "birds before the trees stood\n" << shown;
    // Over the grove, once the layer's scan has found it, the birds sing most of the time.
    const std::size_t heard = grove + 20;
    EXPECT_GT(singing(heard, leaving), std::ptrdiff_t(leaving - heard) / 2)
        << "birds over the grove\n" << shown << "\n" << play.run.errors;
    // After the view left, the birds fall quiet for good at some tenth, at least two seconds
    // before the last look. The last two tenths they are heard in are well below their level
    // of the second before, where a score cut at once would sing on as loud to its last tenth.
    // How long the fade lasts in the written sound is not checked: the fade keeps the game's
    // clock, and a loaded machine writes its sound unevenly against it, so that a fade of two
    // seconds may come out as a few tenths; nor is the level over the whole grove the measure,
    // as the birds sing louder and softer by the second.
    std::size_t quiet = left;
    while (quiet > leaving && levels[quiet - 1] < kQuiet)
        --quiet;
    EXPECT_LE(quiet + 20, left) << "birds away from the trees\n" << shown;
    ASSERT_GT(quiet, leaving) << "the birds were silent as the view left\n" << shown;
    EXPECT_GE(loudest(quiet - 10, quiet - 5), kSinging) << "singing as the fade began\n" << shown;
    std::vector<double> before(levels.begin() + std::ptrdiff_t(quiet - 12),
                               levels.begin() + std::ptrdiff_t(quiet - 2));
    std::nth_element(before.begin(), before.begin() + 5, before.end());
    const double last = (levels[quiet - 2] + levels[quiet - 1]) / 2;
    EXPECT_LT(last, 0.6 * before[5]) << "the score stopped at once\n" << shown;
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

const sCityPlay& BrowserPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-browser",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.KWWinCreateWindow(\"0x0a368ed1\", 0, \"0x8a368ed0\")\n"
        "vyrapp.GameDelay(\"frames\", 10)\n"
        "vyrapp.KWWinClickButton(\"0xda0adbad\", 0)\n"
        "vyrapp.GameDelay(\"frames\", 10)\n",
        0, "-Developer",
        // The value dialog runs modally, so the script ends only when the game quits: the
        // dialog's grey is waited for.
        "wait_for screen 300 250 E0E0E0 !=\n"
        "sleep 1\n"
        "shoot screen\n");
    return play;
}
const bool kBrowserPlayPrefetched = PrefetchPlay([] { BrowserPlay(); });

} // namespace

// A developer opens the resource browser in a city through its layout: the left column lists
// the categories of "Sys/Ingred.ini" and the first category's exemplars, the right side the
// chosen one's properties; "Edit Selected Property" opens the value dialog on the first row.
TEST(PlayTest, TheResourceBrowserListsAnExemplarsPropertiesAndOpensTheValueDialog)
{
    const sCityPlay& play = BrowserPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    const auto dark = [&screen](Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
    {
        size_t count = 0;
        for (Uint32 y = top; y < bottom; ++y)
            for (Uint32 x = left; x < right; ++x)
                count += (screen.At(x, y) & 0xff) < 0x60 && ((screen.At(x, y) >> 8) & 0xff) < 0x60;
        return count;
    };
    // Beside the dialog: the first category's exemplar selected in navy, the property list's
    // heading, its grey panel and its button pictures.
    EXPECT_EQ(screen.At(100, 163), 0x000080u) << std::hex << screen.At(100, 163);
    EXPECT_GT(dark(237, 26, 337, 38), 40u) << "no \"Exemplar Properties\" heading";
    EXPECT_EQ(screen.At(560, 380), 0xe0e0e0u) << std::hex << screen.At(560, 380);
    EXPECT_NE(screen.At(590, 410), 0xe0e0e0u) << "no button picture";
    // The property grid's selected first row in black and the pale fill of its rows past the
    // last, both right of the dialog: no city shows through either.
    EXPECT_EQ(screen.At(560, 107), 0x000000u) << std::hex << screen.At(560, 107);
    EXPECT_EQ(screen.At(560, 220), 0xf0f0f0u) << std::hex << screen.At(560, 220);
    // The value dialog over the middle on the first row, the sea level: its grey, the value's
    // white field, the property's description and the "Okay" picture.
    EXPECT_EQ(screen.At(300, 250), 0xe0e0e0u) << std::hex << screen.At(300, 250);
    EXPECT_EQ(screen.At(300, 80), 0xffffffu) << std::hex << screen.At(300, 80);
    EXPECT_GT(dark(127, 391, 260, 403), 60u) << "no description";
    EXPECT_GT(dark(132, 74, 165, 86), 10u) << "no value in the field";
    EXPECT_NE(screen.At(500, 399), 0xe0e0e0u) << "no \"Okay\" picture";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The traffic query's route legend as its layout and the tool place it: two pixels in from the
// view's top right corner, with its fold button at its top right; the button it folds to keeps
// the legend's right edge and top.
constexpr Uint32 kRouteLegendLeft = 640 - 176 - 2, kRouteLegendTop = 2;
constexpr Uint32 kRouteLegendFoldX = kRouteLegendLeft + 157, kRouteLegendFoldY = 17;
constexpr Uint32 kRouteLegendUnfoldX = 640 - 2 - 45, kRouteLegendUnfoldY = 15;
// The legend's second toggle, the cars'.
constexpr Uint32 kRouteLegendCarsX = kRouteLegendLeft + 88, kRouteLegendCarsY = 60;

// The pixels of the view, left of the legend and above the panels, but for the room the road's
// tip may take above the pointer at (300, 380), where the shot is the cars' route colour (a
// strong green) and the other is not.
size_t RouteCarPixels(const sScreen& shot, const sScreen& other)
{
    const auto green = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return g > 150 && g > r + 90 && g > b + 90;
    };
    size_t count = 0;
    for (Uint32 y = 0; y < 425; ++y)
        for (Uint32 x = 0; x < 495; ++x)
        {
            const bool view = y < 300 ? x < 460 : x >= 205 && !(x >= 220 && x < 400 && y < 378);
            count += view && green(shot.At(x, y)) && !green(other.At(x, y));
        }
    return count;
}

// A street of homes, shops and works with a power plant and a home placed beside it, grown until
// cars drive and then paused, the view close over the placed home: the traffic query's hovers
// and clicks, the legend folded and back, and last a click on the busy road.
// The homes of the traffic query's grown block that a click tries in turn.
constexpr int kRouteHomes = 5;

const sGameRunResult& TrafficQueryRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-traffic-query";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 36, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 13, 19)\n"
                  "vyrapp.PlaceZone(4, 14, 18, 19, 19)\n"
                  "vyrapp.PlaceZone(8, 24, 18, 33, 19)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 30, 12, 0)\n"
                  "vyrapp.PlaceNetwork(\"powerline\", 31, 15, 31, 17)\n"
                  "local home = vyrapp.PlaceLot(0x6a4e1011, 22, 19, 0)\n"
                  // The street in view while it grows, as the cars that drive are made in view.
                  "vyrapp.SetViewTarget(\"cell\", 22, 19)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 22, 19)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.TrafficQueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"traffic_\" .. home .. \".bmp\", 0, 0, 64, 48)\n"
                  // The road in front of the homes' last column, which every trip of the street's
                  // homes crosses, as all of its jobs lie east of it, brought to the view's middle.
                  "while not io.open(\"road.go\") do coroutine.yield() end\n"
                  "vyrapp.SetViewTarget(\"cell\", 13, 19)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"road_ready.bmp\", 0, 0, 64, 48)\n"
                  // The grown homes' lots of two by two cells from column 4, each brought to the
                  // view's middle when the shell asks.
                  "for k = 1, " +
                  std::to_string(kRouteHomes) +
                  " do\n"
                  "  while not io.open(\"home\" .. k .. \".go\") do coroutine.yield() end\n"
                  "  vyrapp.SetViewTarget(\"cell\", 3 + 2 * k, 19)\n"
                  "  vyrapp.GameDelay(\"frames\", 10)\n"
                  "  vyrapp.TakeSnapshot(\"home\" .. k .. \"_ready.bmp\", 0, 0, 64, 48)\n"
                  "end\n";
        run.body = "wait_file 'traffic_*.bmp'\n"
                   "sleep 3\n"
                   "xdotool mousemove 290 370; sleep 0.5\n"
                   "xdotool mousemove 300 380; sleep 3\n"
                   "shoot road\n"
                   "xdotool mousemove 310 240; sleep 0.5\n"
                   "xdotool mousemove 320 250; sleep 3\n"
                   "shoot home\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot clicked\n"
                   // The legend's fold button, then the button it folded to.
                   "xdotool mousemove " + std::to_string(kRouteLegendFoldX) + " " +
                   std::to_string(kRouteLegendFoldY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot folded\n"
                   "xdotool mousemove " + std::to_string(kRouteLegendUnfoldX) + " " +
                   std::to_string(kRouteLegendUnfoldY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot unfolded\n"
                   // The busy road's own traffic.
                   "touch \"$folder/road.go\"\n"
                   "wait_file road_ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 290 370; sleep 0.5\n"
                   "xdotool mousemove 300 380; sleep 2\n"
                   "shoot roadbefore\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot routes\n"
                   // The legend's toggle of the cars.
                   "xdotool mousemove " + std::to_string(kRouteLegendCarsX) + " " +
                   std::to_string(kRouteLegendCarsY) +
                   "; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot nocars\n"
                   // The cars back on, and a click on each grown home.
                   "xdotool click 1; sleep 1\n"
                   "for k in $(seq 1 " + std::to_string(kRouteHomes) + "); do\n"
                   "  touch \"$folder/home$k.go\"\n"
                   "  wait_file \"home${k}_ready.bmp\"\n"
                   "  sleep 2\n"
                   "  xdotool mousemove 310 240; sleep 0.5\n"
                   "  xdotool mousemove 320 250; sleep 2\n"
                   "  shoot before$k\n"
                   "  xdotool click 1; sleep 2\n"
                   "  shoot routes$k\n"
                   "done\n";
        return RunGame(run);
    }();
    return result;
}
const bool kTrafficQueryRunPrefetched = PrefetchPlay([] { TrafficQueryRun(); });

} // namespace

// The traffic query over a city with a road, a zoned block and a home placed beside the road:
// resting on the home opens the balloon with the title of its residents' trips and what they
// use; resting on the road, its network text goes to the view's tool tip, which shows it in the
// tips' balloon just above the pointer; a click on the home draws its routes, and the game goes
// on unharmed.
TEST(PlayTest, TheTrafficQuerysBalloonTellsAHomesTrips)
{
    const sGameRunResult& result = TrafficQueryRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    ASSERT_TRUE(fs::exists(folder / "traffic_0.bmp")) << "the home's lot was not placed\n" << log;
    sScreen road, home, clicked;
    ASSERT_TRUE(road.Read(folder / "road.ppm")) << log;
    ASSERT_TRUE(home.Read(folder / "home.ppm")) << log;
    ASSERT_TRUE(clicked.Read(folder / "clicked.ppm")) << log;
    // The pointer rests on the road, which the picture need not show there: a car stopped
    // under it at the pause, or a building grown across the road, may hide it. The road's
    // text opens the small tip of two lines; a building's would open the query balloon.
    const sQueryBalloon roadTip(road);
    EXPECT_GT(roadTip.fill, 300u) << "the road's text has no tip";
    EXPECT_LT(roadTip.fill, 5000u) << "a building's balloon, not the road's tip";
    EXPECT_LT(roadTip.bottom, 380u) << "the road's tip stands above the mouse";
    EXPECT_GT(roadTip.bottom + 60, 380u);
    const sQueryBalloon balloon(home);
    EXPECT_GT(balloon.fill, 400u) << "no balloon over the home";
    EXPECT_LT(balloon.bottom, 240u) << "the balloon stands above the mouse";
    // The title of the residents' trips in bold and the line of what they use.
    EXPECT_GT(balloon.letters, 150u) << "the balloon has no text";
    ExpectCleanRun(log, errors);
}

// With the traffic query picked, the route legend stands in the view's top right corner with
// its toggles' captions; its fold button leaves only the small button in the corner, which
// brings the legend back.
TEST(PlayTest, TheTrafficQuerysLegendStandsInTheTopRightCornerAndFoldsAway)
{
    const sGameRunResult& result = TrafficQueryRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen road, folded, unfolded;
    ASSERT_TRUE(road.Read(folder / "road.ppm")) << result.log;
    ASSERT_TRUE(folded.Read(folder / "folded.ppm")) << result.log;
    ASSERT_TRUE(unfolded.Read(folder / "unfolded.ppm")) << result.log;
    // A point of the legend's fill left of its title, and one below its last toggle.
    const std::pair<Uint32, Uint32> fill[] = {{kRouteLegendLeft + 3, 12},
                                              {kRouteLegendLeft + 3, 270}};
    for (const auto& [x, y] : fill)
    {
        EXPECT_EQ(road.At(x, y), kPlayPanelFill) << x << "," << y << " " << std::hex << road.At(x, y);
        EXPECT_NE(folded.At(x, y), kPlayPanelFill) << x << "," << y << ": folded away";
        EXPECT_EQ(unfolded.At(x, y), kPlayPanelFill) << x << "," << y << ": back";
    }
    // The toggles' captions, light on their faces or dark: anything but the fill.
    size_t captions = 0;
    for (Uint32 y = kRouteLegendTop + 30; y < kRouteLegendTop + 208; ++y)
        for (Uint32 x = kRouteLegendLeft + 8; x < kRouteLegendLeft + 168; ++x)
            captions += road.At(x, y) != kPlayPanelFill;
    EXPECT_GT(captions, 2000u) << "no toggles";
    // Folded, the button keeps the corner.
    EXPECT_EQ(folded.At(640 - 2 - 88, 3), kPlayPanelFill) << std::hex << folded.At(640 - 2 - 88, 3);
    ExpectCleanRun(result.log, result.errors);
}

// In the grown city, paused, a click of the traffic query on the busy road draws the lines of
// the trips through it along the road in the cars' green, over the still picture; the legend's
// toggle of the cars takes them away again.
TEST(PlayTest, ATrafficQueryClickOnTheBusyRoadDrawsTheRoutesThroughIt)
{
    const sGameRunResult& result = TrafficQueryRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, routes;
    ASSERT_TRUE(before.Read(folder / "roadbefore.ppm")) << result.log;
    ASSERT_TRUE(routes.Read(folder / "routes.ppm")) << result.log;
    EXPECT_GT(RouteCarPixels(routes, before), 300u) << "no route lines along the road";
    ExpectCleanRun(result.log, result.errors);
}

// The grown street of the traffic query's run, the view close over each home of its block in
// turn: a click of the traffic query on a home whose residents' trips have their routes draws
// their lines in the cars' green. Which homes hold routed trips when the city is paused differs
// from run to run (a home may still wait for its travellers, or find no job in reach), so the
// homes are clicked one after another, and one of them draws.
TEST(PlayTest, ATrafficQueryClickOnAGrownHomeDrawsItsRoutes)
{
    const sGameRunResult& result = TrafficQueryRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    size_t most = 0;
    for (int k = 1; k <= kRouteHomes; ++k)
    {
        sScreen before, routes;
        ASSERT_TRUE(before.Read(folder / ("before" + std::to_string(k) + ".ppm"))) << result.log;
        ASSERT_TRUE(routes.Read(folder / ("routes" + std::to_string(k) + ".ppm"))) << result.log;
        most = std::max(most, RouteCarPixels(routes, before));
    }
    EXPECT_GT(most, 300u) << "no home's click drew route lines\n" << result.log;
    ExpectCleanRun(result.log, result.errors);
}

// With the routes through the road shown, the legend's "Cars" toggle switches the cars' trips
// off: their lines go and the view is as it was before the click.
TEST(PlayTest, TheTrafficQuerysLegendTogglesTheCarsRoutesOff)
{
    const sGameRunResult& result = TrafficQueryRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, routes, off;
    ASSERT_TRUE(before.Read(folder / "roadbefore.ppm")) << result.log;
    ASSERT_TRUE(routes.Read(folder / "routes.ppm")) << result.log;
    ASSERT_TRUE(off.Read(folder / "nocars.ppm")) << result.log;
    ASSERT_GT(RouteCarPixels(routes, before), 300u) << "no route lines to switch off";
    EXPECT_LT(RouteCarPixels(off, before), 20u) << "the cars' lines stay";
    EXPECT_GT(RouteCarPixels(routes, off), 300u);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The data set's car: a dark red box, lit or shaded, far redder than the sandstone, the
// roofs' brick and the shops' awnings are dark.
bool CarRed(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x50 && r <= 0xb0 && r > 2 * g + 0x10 && r > 2 * b;
}

// The run in which a scripted city grows homes, shops and works along a road, the view close
// over the road between them. A second after the city counts a few cars the game takes the view
// in three pairs, the pictures of a pair half a second apart, a second between pairs; each
// snapshot is named after the day and the cars.
const sCityPlay& TrafficPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-traffic",
        GrownStreetLua("road") +
            "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
            "vyrapp.Zoom4()\n"
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Vehicle", "cars", 2) +
            "for _, name in ipairs({\"a\", \"b\", \"c\", \"d\", \"e\", \"f\"}) do\n"
            "  vyrapp.GameDelay(\"time\", (name == \"b\" or name == \"d\" or name == \"f\") and "
            "500 or "
            "1000)\n"
            "  local _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "  _, cars = vyrapp.GetOccupantCount(\"Vehicle\")\n"
            "  vyrapp.TakeSnapshot(\"cars_\" .. name .. \"_\" .. tostring(day - first) .. \"_\"\n"
            "    .. tostring(cars) .. \".bmp\", 0, 0, 640, 480)\n"
            "end\n",
        0, "", "wait_file 'cars_f_*.bmp'\nsleep 1\nshoot screen\n");
    return play;
}
const bool kTrafficPlayPrefetched = PrefetchPlay([] { TrafficPlay(); });

} // namespace

// Cars drive the grown city's roads: the residents' trips to the shops' and works' jobs are
// routed, and the vehicle manager makes cars on the road in view, which move between two
// pictures taken half a second apart. A car that is made or let go fades, and now and then
// every car in view is fading at once, too faint for the car's red: one of the three pairs
// must show it.
TEST(PlayTest, CarsDriveTheRoadBetweenTheGrownHomesAndTheirJobs)
{
    const sCityPlay& play = TrafficPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::vector<std::string> names = play.snapshots;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 6u) << play.log;
    const fs::path folder = PlayFolder("vh-play-traffic");
    std::string pairs;
    bool moved = false;
    for (size_t pair = 0; pair < 3; ++pair)
    {
        unsigned days = 0, cars = 0;
        ASSERT_EQ(std::sscanf(names[2 * pair].c_str(), "cars_%*c_%u_%u.bmp", &days, &cars), 2)
            << names[2 * pair];
        EXPECT_GT(cars, 0u) << "no car in the city after " << days << " days";
        sScreen shots[2];
        for (size_t i = 0; i < 2; ++i)
            ASSERT_TRUE(shots[i].ReadSnapshot(folder / names[2 * pair + i])) << names[2 * pair + i];
        // The view above the panels: a car's red where the other picture has the road's
        // asphalt, in both directions, so a car came and a car went.
        size_t came = 0, went = 0;
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < 640; ++x)
            {
                const Uint32 before = shots[0].At(x, y), after = shots[1].At(x, y);
                came += Asphalt(before) && CarRed(after);
                went += CarRed(before) && Asphalt(after);
            }
        moved = moved || (came > 20 && went > 20);
        pairs += " " + names[2 * pair] + ": " + std::to_string(came) + " came, " +
                 std::to_string(went) + " went;";
    }
    EXPECT_TRUE(moved) << "no car drove along the road's asphalt in any pair:" << pairs;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The data set's walker, a blue post: its sides, lit or shaded, a blue twice its green, far
// bluer than the buildings' windows, the water or the asphalt.
bool WalkerBlue(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b >= 0x50 && 10 * b >= 17 * g && 2 * b >= 5 * r;
}

// A city along a street, with power and with water from a pump through a pipe under the homes,
// the view close over the street: once it counts a few walkers the game takes the view in pairs,
// half a second apart, each snapshot named after the pair, the day and the walkers. The view
// holds only part of the street, and on a loaded machine the city may send fewer walkers, all
// of them out of sight for a while, so it takes up to four pairs a few seconds apart. The wealth
// its buildings grow for is drawn at random, and now and then the homes find no jobs of theirs
// and the city empties before anyone walks: a city that sends no walkers in 75 seconds is left
// and a new one founded, once.
constexpr int kWalkerPairs = 4;

const sCityPlay& WalkersPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-walkers",
        "local walkers, first = 0, 0\n"
        "for city = 1, 2 do\n"
        "  if city > 1 then\n"
        "    vyrapp.QuitCity(true)\n"
        "    vyrapp.GameDelay(\"time\", 3000)\n"
        "  end\n" +
            GrownStreetLua("street") +
            "vyrapp.PlaceLot(0x6a4e5002, 26, 16, 0)\n"
            "vyrapp.PlaceNetwork(\"pipe\", 4, 18, 28, 18)\n"
            "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
            "vyrapp.Zoom4()\n"
            "_, first = vyrapp.GetSimulationDate(\"number\")\n"
            "vyrapp.ZurSpeedFast()\n"
            "for i = 1, 75 do\n"
            "  vyrapp.GameDelay(\"time\", 1000)\n"
            "  _, walkers = vyrapp.GetOccupantCount(\"Pedestrian\")\n"
            "  if walkers > 4 then break end\n"
            "end\n"
            "if walkers > 4 then break end\n"
            "end\n"
            "for pair = 1, " +
            std::to_string(kWalkerPairs) +
            " do\n"
            "  vyrapp.GameDelay(\"time\", pair == 1 and 1000 or 3000)\n"
            "  for _, name in ipairs({\"a\", \"b\"}) do\n"
            "    local _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "    _, walkers = vyrapp.GetOccupantCount(\"Pedestrian\")\n"
            "    vyrapp.TakeSnapshot(\"walkers_\" .. pair .. name .. \"_\" .. "
            "tostring(day - first)\n"
            "      .. \"_\" .. tostring(walkers) .. \".bmp\", 0, 0, 640, 480)\n"
            "    vyrapp.GameDelay(\"time\", 500)\n"
            "  end\n"
            "end\n",
        0, "",
        "wait_file 'walkers_" + std::to_string(kWalkerPairs) + "b_*.bmp'\nsleep 1\nshoot screen\n");
    return play;
}
const bool kWalkersPlayPrefetched = PrefetchPlay([] { WalkersPlay(); });

} // namespace

// People walk the street's pavements: the pedestrian manager sends the data set's walker out as
// the city's trips on foot ask, the city counts walkers, and the view shows them in both
// pictures of a pair, moved between the two.
TEST(PlayTest, WalkersTakeTheStreetsPavementsBetweenTheHomesAndTheirJobs)
{
    const sCityPlay& play = WalkersPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::vector<std::string> names = play.snapshots;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u * kWalkerPairs) << play.log;
    const fs::path folder = PlayFolder("vh-play-walkers");
    std::string looks;
    bool moved = false;
    for (int pair = 0; pair < kWalkerPairs && !moved; ++pair)
    {
        sScreen shots[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string& name = names[2 * pair + i];
            unsigned days = 0, walkers = 0;
            ASSERT_EQ(std::sscanf(name.c_str(), "walkers_%*d%*c_%u_%u.bmp", &days, &walkers), 2)
                << name;
            EXPECT_GT(walkers, 0u) << "no walker in the city after " << days << " days";
            ASSERT_TRUE(shots[i].ReadSnapshot(folder / name)) << name;
        }
        // The view above the panels and the map.
        size_t seen[2] = {}, came = 0;
        for (Uint32 y = 0; y < 295; ++y)
            for (Uint32 x = 0; x < 640; ++x)
            {
                const bool before = WalkerBlue(shots[0].At(x, y)),
                           after = WalkerBlue(shots[1].At(x, y));
                seen[0] += before;
                seen[1] += after;
                came += after && !before;
            }
        moved = seen[0] > 20 && seen[1] > 20 && came > 5;
        looks += names[2 * pair] + ": " + std::to_string(seen[0]) + " walker pixels, then " +
                 std::to_string(seen[1]) + ", " + std::to_string(came) + " newly covered\n";
    }
    EXPECT_TRUE(moved) << "no pair of pictures shows walkers in sight that moved:\n" << looks;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The player founds a city, leaves it for the region and founds another: the script founds and
// leaves one, then lays the traffic runs' street city, counts its buildings for up to a minute
// and names a snapshot after them; the view looks over the zones.
const sCityPlay& SecondCityPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-second-city",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.SetCityEstablished(true)\n"
        "vyrapp.ZurSpeedFast()\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "vyrapp.QuitCity(true)\n"
        "vyrapp.GameDelay(\"time\", 3000)\n" +
            GrownStreetLua("road") +
            "vyrapp.SetViewTarget(\"cell\", 16, 18)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.ZurSpeedFast()\n"
            "local buildings = 0\n"
            "for i = 1, 60 do\n"
            "  vyrapp.GameDelay(\"time\", 1000)\n"
            "  _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "  if buildings > 6 then break end\n"
            "end\n"
            "vyrapp.TakeSnapshot(\"second_\" .. tostring(buildings) .. \".bmp\", 0, 0, 8, 8)\n");
    return play;
}
const bool kSecondCityPlayPrefetched = PrefetchPlay([] { SecondCityPlay(); });

} // namespace

// The second city of a session grows as the first does: leaving a city had paused the
// animation ticks for good, and the next city's terrain never made its edge connections ready,
// so no power ran and nothing grew.
TEST(PlayTest, ACityFoundedAfterLeavingAnotherGrowsAsTheFirstDid)
{
    const sCityPlay& play = SecondCityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    int buildings = -1;
    for (const std::string& name : play.snapshots)
        std::sscanf(name.c_str(), "second_%d.bmp", &buildings);
    EXPECT_GT(buildings, 6) << "the plant and the homes, shops and works grown on the zones\n"
                            << play.log;
    ASSERT_TRUE(play.screenRead) << play.log;
    size_t built = 0;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            built += BoxTan(play.screen.At(x, y));
    EXPECT_GT(built, 2000u) << "buildings in view over the zones";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The school bus, a yellow box: red and green well above its blue, lit or shaded.
bool BusYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x60 && 10 * g >= 6 * r && g <= r && 3 * b < g;
}

// The player opens the Mayor panel's schools menu, shot with the school's button hovered, and
// places the elementary school on open ground; a few days later the script lays a road beside it
// and a crossing road, and the view zooms out over both. Once the city counts a bus, the game
// takes the view in pairs a quarter of a second apart, each snapshot named after the pair, the
// schools and the buses: up to eight pairs a second and a half apart, as the bus may be out of
// sight, fading in or out, or waiting at the crossing for a while.
constexpr int kBusPairs = 8;

struct sSchoolBusPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path folder;
    sScreen before, menu;
    std::vector<std::string> snapshots;
};

const sSchoolBusPlay& SchoolBusPlay()
{
    static const sSchoolBusPlay play = [] {
        sGameRun run;
        run.folderName = "vh-play-school-bus";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 33, 33)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"placed.go\") do coroutine.yield() end\n"
                  "local _, schools = vyrapp.GetOccupantCount(\"0x150f\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  // A few days on the school is on the city's list of schools; the roads' cost
                  // then changes the funds, on which the vehicle manager looks at the school's
                  // bus line.
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.PlaceNetwork(\"road\", 16, 32, 48, 32)\n"
                  "vyrapp.PlaceNetwork(\"road\", 36, 20, 36, 44)\n"
                  "vyrapp.Zoom2()\n" +
                  WaitForOccupantsLua("0x4240", "buses", 0) + "for pair = 1, " +
                  std::to_string(kBusPairs) +
                  " do\n"
                  "  vyrapp.GameDelay(\"time\", pair == 1 and 500 or 1500)\n"
                  "  for _, name in ipairs({\"a\", \"b\"}) do\n"
                  "    _, buses = vyrapp.GetOccupantCount(\"0x4240\")\n"
                  "    vyrapp.TakeSnapshot(\"bus_\" .. pair .. name .. \"_\" .. tostring(schools) .."
                  "\n"
                  "      \"_\" .. tostring(buses) .. \".bmp\", 0, 0, 640, 480)\n"
                  "    vyrapp.GameDelay(\"time\", 250)\n"
                  "  end\n"
                  "end\n";
        // The Mayor tab, the Schools button in the panel's last row, the school's button in the
        // menu that opens beside it, then a click on the open ground west of the view's middle;
        // the Mayor tab again closes the panel, and the mouse then rests on the control bar.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " +
                   std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "xdotool mousemove 124 409; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 200 398; sleep 0.3; xdotool mousemove 204 404; sleep 1\n"
                   "shoot menu\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 125 185; sleep 0.3; xdotool mousemove 130 190; sleep 1\n"
                   "xdotool click 1; sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " +
                   std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "touch \"$folder/placed.go\"\n"
                   "wait_file 'bus_" +
                   std::to_string(kBusPairs) + "b_*.bmp'\nsleep 1\nshoot screen\n";
        const sGameRunResult result = RunGame(run);
        sSchoolBusPlay play;
        if (!TakeRun(play, result))
            return play;
        play.folder = result.folder;
        play.before.Read(result.folder / "before.ppm");
        play.menu.Read(result.folder / "menu.ppm");
        for (const auto& entry : fs::directory_iterator(result.folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("bus_", 0) == 0 && entry.path().extension() == ".bmp")
                play.snapshots.push_back(name);
        }
        return play;
    }();
    return play;
}
const bool kSchoolBusPlayPrefetched = PrefetchPlay([] { SchoolBusPlay(); });

} // namespace

// A school the player places from the Mayor panel sends its bus out: the school's generator
// makes the data set's bus on the road near it while the school's bus line is funded, the city
// counts it, and the view shows it in both pictures of a pair, moved between the two.
TEST(PlayTest, ASchoolPlacedFromTheMayorPanelSendsItsBusAlongTheRoadsRoundIt)
{
    const sSchoolBusPlay& play = SchoolBusPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    // The hovered button of the menu beside the Schools button shows the school's yellow icon,
    // which was not there before.
    const Uint32 button = play.menu.At(204, 404);
    EXPECT_GT(int(button >> 8 & 0xff), int(button & 0xff) + 60) << Hex(button);
    EXPECT_FALSE(NearColour(play.before.At(204, 404), button)) << Hex(play.before.At(204, 404));
    std::vector<std::string> names = play.snapshots;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u * kBusPairs) << play.log;
    const fs::path& folder = play.folder;
    std::string looks;
    bool moved = false;
    unsigned most = 0;
    for (int pair = 0; pair < kBusPairs && !moved; ++pair)
    {
        sScreen shots[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string& name = names[2 * pair + i];
            unsigned schools = 0, buses = 0;
            ASSERT_EQ(std::sscanf(name.c_str(), "bus_%*d%*c_%u_%u.bmp", &schools, &buses), 2)
                << name;
            EXPECT_EQ(schools, 1u) << "the school was not placed once";
            most = std::max(most, buses);
            ASSERT_TRUE(shots[i].ReadSnapshot(folder / name)) << name;
        }
        // The view above the panels and the map: the bus's yellow where the other picture has
        // the road's asphalt, both ways, so the bus came and went; the road's middle line
        // stays where it is.
        size_t came = 0, went = 0;
        for (Uint32 y = 0; y < 295; ++y)
            for (Uint32 x = 0; x < 640; ++x)
            {
                const Uint32 before = shots[0].At(x, y), after = shots[1].At(x, y);
                came += Asphalt(before) && BusYellow(after);
                went += BusYellow(before) && Asphalt(after);
            }
        moved = came > 10 && went > 10;
        looks += names[2 * pair] + ": " + std::to_string(came) + " came, " +
                 std::to_string(went) + " went\n";
    }
    // A bus that comes to a road's end leaves the city, and the next is on its way.
    EXPECT_GT(most, 0u) << "no bus in the city";
    EXPECT_LE(most, 2u) << "more buses than the school sends at a time";
    EXPECT_TRUE(moved) << "no pair of pictures shows a bus in sight that moved:\n" << looks;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The data set's car whines as it drives: its looping sound, a 1210 Hz tone placed in 3D.
constexpr double kCarWhineHertz = 1210.0;

// The grown city of the traffic run with audio on: once it counts a few cars, the view close
// over the road, the script marks four moments with snapshots (near, nearend, far, farend), the
// view zoomed out to the second zoom level between the second and the third; the shell keeps
// the output written until each.
const sGameRunResult& TrafficSoundRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-traffic-sound";
        run.arguments = " -audio:on";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        run.lua = GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "_, cars = vyrapp.GetOccupantCount(\"Vehicle\")\n"
                  "vyrapp.TakeSnapshot(\"near_\" .. tostring(cars) .. \".bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n"
                  "vyrapp.TakeSnapshot(\"nearend.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.Zoom1()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"far.bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n"
                  "vyrapp.TakeSnapshot(\"farend.bmp\", 0, 0, 64, 48)\n";
        std::string body = "wait_started\n";
        for (const char* mark : {"near", "nearend", "far", "farend"})
            body += std::string("wait_file '") + mark + (mark == std::string("near") ? "_*" : "") +
                    ".bmp'\ncp \"$folder/out.raw\" \"$folder/" + mark + ".raw\"\n";
        run.body = body + "shoot screen\n";
        return RunGame(run);
    }();
    return result;
}
const bool kTrafficSoundRunPrefetched = PrefetchPlay([] { TrafficSoundRun(); });

// The strongest a pitch comes out on either side in any half second of samples [from, to).
double PitchPeakBetween(const std::vector<Sint16>& stereo, std::size_t from, std::size_t to,
                        double hertz)
{
    constexpr std::size_t kHalfSecond = 44100;
    double peak = 0.0;
    for (std::size_t at = from; at + kHalfSecond <= std::min(to, stereo.size()); at += kHalfSecond)
    {
        const auto [left, right] = PitchOnEachSide(stereo, at, at + kHalfSecond, hertz);
        peak = std::max({peak, left, right});
    }
    return peak;
}

} // namespace

// The grown city's cars are heard close up: with the view near over the road they drive, the
// output holds their engines' whine; zoomed out to the second level it is far quieter or gone.
TEST(PlayTest, TheCarsOnTheRoadAreHeardCloseUpAndFadeWhenTheViewZoomsOut)
{
    const sGameRunResult& play = TrafficSoundRun();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::string nearName;
    for (const fs::directory_entry& entry : fs::directory_iterator(play.folder))
        if (entry.path().filename().string().rfind("near_", 0) == 0)
            nearName = entry.path().filename().string();
    unsigned cars = 0;
    ASSERT_EQ(std::sscanf(nearName.c_str(), "near_%u.bmp", &cars), 1) << play.log;
    EXPECT_GT(cars, 0u) << "cars drive the road";
    const std::vector<Sint16> output = AudioSamples(play.folder / "out.raw");
    const std::size_t near = AudioSamples(play.folder / "near.raw").size();
    const std::size_t nearEnd = AudioSamples(play.folder / "nearend.raw").size();
    const std::size_t far = AudioSamples(play.folder / "far.raw").size();
    const std::size_t farEnd = AudioSamples(play.folder / "farend.raw").size();
    ASSERT_GT(near, 0u) << "the output opened\n" << play.errors;
    ASSERT_LT(near, nearEnd) << play.log;
    ASSERT_LE(nearEnd, far) << play.log;
    ASSERT_LT(far, farEnd) << play.log;
    const double heardNear = PitchPeakBetween(output, near, nearEnd, kCarWhineHertz);
    const double heardFar = PitchPeakBetween(output, far, farEnd, kCarWhineHertz);
    EXPECT_GT(heardNear, 300.0) << "the cars' whine close up\n" << play.errors;
    EXPECT_LT(heardFar * 3, heardNear) << "zoomed out, " << heardFar;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sCityPlay& AdvicePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-advice",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.SetCityEstablished(true)\n"
        "vyrapp.ZurSpeedFast()\n"
        "vyrapp.GameDelay(\"time\", 500)\n"
        "local mayor = vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
        "vyrapp.GameDelay(\"time\", 6000)\n"
        "for i = 1, 4 do\n"
        "  vyrapp.TakeSnapshot(\"ticker_\" .. tostring(mayor) .. \"_\" .. i .. \".bmp\", 0, 0, 640,\n"
        "    480)\n"
        "  vyrapp.GameDelay(\"time\", 1500)\n"
        "end\n",
        12);
    return play;
}
const bool kAdvicePlayPrefetched = PrefetchPlay([] { AdvicePlay(); });

} // namespace

// The data set's planning advisor greets a new mayor: with the Mayor panel open, the advice
// window resting on it ticks the greeting's title in the green of good news on its pale fill.
// A lone title rests three seconds and is slid up out of view for three, so the script takes
// four snapshots a second and a half apart.
TEST(PlayTest, TheMayorPanelsAdviceWindowTicksTheAdvisorsGreeting)
{
    const sCityPlay& play = AdvicePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots, (std::vector<std::string>{"ticker_0_1.bmp", "ticker_0_2.bmp",
                                                   "ticker_0_3.bmp", "ticker_0_4.bmp"}))
        << play.log;
    const fs::path folder = PlayFolder("vh-play-advice");
    size_t mostGreen = 0;
    for (const std::string& name : snapshots)
    {
        const fs::path ppm = folder / (name + ".ppm");
        const std::string convert =
            "convert '" + (folder / name).string() + "' -depth 8 '" + ppm.string() + "'";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        sScreen screen;
        ASSERT_TRUE(screen.Read(ppm));
        ASSERT_EQ(screen.height, 480u);
        // The Mayor panel (120 high) and the MyPell panel (150 high) rest on the bar at 427;
        // the advice window, 262 by 50, rests on the taller one from the bar's left end.
        constexpr Uint32 kAdviceFill = 0xdee8e3;
        for (const auto& [x, y] : {std::pair{7u, 229u}, {100u, 275u}, {265u, 235u}})
            EXPECT_EQ(screen.At(x, y), kAdviceFill)
                << name << " " << x << "," << y << " " << std::hex << screen.At(x, y);
        // The ticker's lines lie in its viewport, 230 by 32 from (9, 231).
        size_t green = 0;
        for (Uint32 y = 231; y < 263; ++y)
            for (Uint32 x = 9; x < 239; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int r = static_cast<int>(pixel >> 16 & 0xff);
                const int g = static_cast<int>(pixel >> 8 & 0xff);
                const int b = static_cast<int>(pixel & 0xff);
                green += g > r + 40 && g > b + 20 && g < 170;
            }
        mostGreen = std::max(mostGreen, green);
    }
    EXPECT_GT(mostGreen, 100u) << "the greeting's green title";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sGameRunResult& AdviceRowsRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-advice-rows";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The Mayor tab, then the advice window's button that opens the full list.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot panel\n"
                   "xdotool mousemove 252 264; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot list\n"
                   // The row's title opens it; its close cell takes the advice away.
                   "xdotool mousemove 95 44; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot opened\n"
                   "xdotool mousemove 290 44; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot closed\n";
        return RunGame(run);
    }();
    return result;
}

} // namespace

// The Mayor panel's advice window opens the full list, whose one row is the planning advisor's
// greeting: a click on its title opens the row to show the advice's text under it, and a click
// on its close cell takes the advice off the list.
TEST(PlayTest, TheFullAdviceListsRowOpensAndCloses)
{
    const sGameRunResult& result = AdviceRowsRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen panel, list, opened, closed;
    ASSERT_TRUE(panel.Read(result.folder / "panel.ppm")) << result.log;
    ASSERT_TRUE(list.Read(result.folder / "list.ppm")) << result.log;
    ASSERT_TRUE(opened.Read(result.folder / "opened.ppm")) << result.log;
    ASSERT_TRUE(closed.Read(result.folder / "closed.ppm")) << result.log;
    // The list's pale fill at its left edge, under its title bar.
    const Uint32 fill = list.At(12, 150);
    EXPECT_GT(static_cast<int>(fill & 0xff), 0xc0) << Hex(fill);
    EXPECT_NE(panel.At(12, 150), fill) << "no list before the button";
    // The row's title, and the lines under it where the opened row's text stands.
    const auto title = [](const sScreen& shot) { return PlayDarkPixels(shot, 30, 37, 160, 52); };
    const auto text = [](const sScreen& shot) { return PlayDarkPixels(shot, 28, 53, 280, 86); };
    EXPECT_GT(title(list), 100u) << "the greeting's title";
    EXPECT_LT(text(list), 10u) << "a closed row shows its title alone";
    EXPECT_GT(title(opened), 100u);
    EXPECT_GT(text(opened), 200u) << "the opened row's text";
    EXPECT_LT(title(closed), 10u) << "the advice is gone";
    EXPECT_LT(text(closed), 10u);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

const sGameRunResult& DatamapRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-datamap";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
            "vyrapp.GameDelay(\"time\", 3000)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"open.go\") do coroutine.yield() end\n"
            "local opened = press(\"0x99887755\")\n"
            "local chosen = press(\"0x500a\")\n"
            "local legend = press(\"0x4a32ca92\")\n"
            "vyrapp.GameDelay(\"time\", 2500)\n"
            "vyrapp.TakeSnapshot(\"shown_\" .. opened .. \"_\" .. chosen .. \"_\" .. legend\n"
            "  .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "shoot before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'shown_*.bmp'\n"
                   "sleep 2\n"
                   "shoot after\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDatamapRunPrefetched = PrefetchPlay([] { DatamapRun(); });

} // namespace

// The Mayor panel's data maps button opens the data map panel over the control bar, and its land
// value button colours the minimap by the land value simulator's grid, with the legend filled.
// The screen is taken before and after the presses.
TEST(PlayTest, TheDataMapsLandValueButtonColoursTheMinimapAndFillsTheLegend)
{
    const sGameRunResult& result = DatamapRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    std::vector<std::string> shown;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("shown_", 0) == 0)
            shown.push_back(entry.path().filename().string());
    EXPECT_EQ(shown, std::vector<std::string>{"shown_0_0_0.bmp"}) << log;
    sScreen before, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    ASSERT_EQ(after.height, 480u);
    // The minimap, 128 by 128 from (497, 299): its land shade gives way to the view's colours,
    // which lean to red, yellow or green, never to the grey-green of the plain land.
    size_t changed = 0, tinted = 0, looked = 0;
    for (Uint32 y = 300; y < 426; y += 2)
        for (Uint32 x = 498; x < 624; x += 2, ++looked)
        {
            const Uint32 was = before.At(x, y), now = after.At(x, y);
            const int r = now >> 16 & 0xff, g = now >> 8 & 0xff, b = now & 0xff;
            changed += was != now;
            tinted += std::max(r, g) > b + 40;
        }
    EXPECT_GT(changed, looked * 3 / 4) << std::hex << after.At(560, 360);
    EXPECT_GT(tinted, looked * 3 / 4) << std::hex << after.At(560, 360);
    // The ground in the view above the panels takes the low value's red over its grass.
    size_t redBefore = 0, redAfter = 0;
    for (Uint32 y = 20; y < 200; y += 2)
        for (Uint32 x = 40; x < 600; x += 2)
        {
            const auto red = [](Uint32 pixel)
            { return static_cast<int>(pixel >> 16 & 0xff) > static_cast<int>(pixel >> 8 & 0xff) + 10; };
            redBefore += red(before.At(x, y));
            redAfter += red(after.At(x, y));
        }
    EXPECT_GT(redAfter, redBefore + 5000) << redBefore << " before, " << redAfter << " "
                                          << std::hex << after.At(320, 100);
    // The panel stands over the control bar's left end in its fill, which the plain view lacks.
    constexpr Uint32 kPanelFill = 0x2e402c;
    size_t fillBefore = 0, fillAfter = 0;
    for (Uint32 y = 280; y < 420; y += 2)
        for (Uint32 x = 20; x < 440; x += 2)
        {
            fillBefore += before.At(x, y) == kPanelFill;
            fillAfter += after.At(x, y) == kPanelFill;
        }
    EXPECT_GT(fillAfter, fillBefore + 1000) << fillBefore << " before, " << fillAfter;
    // The legend's title and its three rows: light text right of the buttons, and the low
    // value's red swatch beside the first label.
    size_t text = 0;
    for (Uint32 y = 280; y < 340; ++y)
        for (Uint32 x = 283; x < 370; ++x)
            text += (after.At(x, y) & 0xc0c0c0) == 0xc0c0c0;
    EXPECT_GT(text, 60u);
    ExpectCleanRun(log, errors);
}

namespace
{

const sGameRunResult& DatamapGrowthRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-datamap-growth";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 8000)\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"open.go\") do coroutine.yield() end\n"
            "local opened = press(\"0x99887755\")\n"
            "local chosen = press(\"0x5005\")\n"
            "vyrapp.GameDelay(\"time\", 2500)\n"
            "vyrapp.TakeSnapshot(\"shown_\" .. opened .. \"_\" .. chosen .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "shoot before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'shown_*.bmp'\n"
                   "sleep 2\n"
                   "shoot after\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDatamapGrowthRunPrefetched = PrefetchPlay([] { DatamapGrowthRun(); });

} // namespace

// In a city that has grown for a while, the data maps' growth button shows where homes are
// wanted: the residential developer's desirability colours the whole minimap from red through
// yellow to green.
TEST(PlayTest, TheDataMapsGrowthButtonColoursTheMinimapByWhereHomesAreWanted)
{
    const sGameRunResult& result = DatamapGrowthRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    std::vector<std::string> shown;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("shown_", 0) == 0)
            shown.push_back(entry.path().filename().string());
    EXPECT_EQ(shown, std::vector<std::string>{"shown_0_0.bmp"}) << log;
    sScreen before, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    ASSERT_EQ(after.height, 480u);
    // The minimap, 128 by 128 from (497, 299): the plain land's grey-green gives way to the
    // ramp's warm colours over every cell, the desirability being painted wherever the
    // developer has a tract.
    size_t changed = 0, tinted = 0, looked = 0;
    for (Uint32 y = 300; y < 426; y += 2)
        for (Uint32 x = 498; x < 624; x += 2, ++looked)
        {
            const Uint32 was = before.At(x, y), now = after.At(x, y);
            const int r = now >> 16 & 0xff, g = now >> 8 & 0xff, b = now & 0xff;
            changed += was != now;
            tinted += std::max(r, g) > b + 40;
        }
    EXPECT_GT(changed, looked * 3 / 4) << std::hex << after.At(560, 360);
    EXPECT_GT(tinted, looked * 3 / 4) << std::hex << after.At(560, 360);
    // The legend beside the growth buttons: its swatches at 376 from 301 down, a row of 18
    // each, from the shunned red through yellow to the sought green.
    for (const auto& [y, colour] : {std::pair{308u, 0xc02818u}, {326u, 0xe0d040u},
                                    {344u, 0x28b030u}})
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>(after.At(388, y) >> shift & 0xff),
                        static_cast<int>(colour >> shift & 0xff), 24)
                << std::hex << after.At(388, y) << " for " << colour;
    ExpectCleanRun(log, result.errors);
}

namespace
{

// A police station beside a road in an empty city, funded, and the simulation run a few
// seconds so that its coverage is laid; then the data maps' police view.
const sGameRunResult& DatamapPoliceRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-datamap-police";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
            "local lot = vyrapp.PlaceLot(0x6a4e5003, 30, 34, 0)\n"
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 5000)\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.TakeSnapshot(\"ready_\" .. tostring(lot) .. \".bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"open.go\") do coroutine.yield() end\n"
            "local opened = press(\"0x99887755\")\n"
            "local chosen = press(\"0x5003\")\n"
            "local legend = press(\"0x4a32ca92\")\n"
            "vyrapp.GameDelay(\"time\", 2500)\n"
            "vyrapp.TakeSnapshot(\"shown_\" .. opened .. \"_\" .. chosen .. \"_\" .. legend\n"
            "  .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'ready_*.bmp'\n"
                   "sleep 2\n"
                   "shoot before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'shown_*.bmp'\n"
                   "sleep 2\n"
                   "shoot after\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDatamapPoliceRunPrefetched = PrefetchPlay([] { DatamapPoliceRun(); });

// The names of the files in the folder that start so.
std::vector<std::string> PlayFilesStarting(const fs::path& folder, const std::string& start)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(start, 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The data maps' police button colours the minimap blue where the station's coverage reaches
// and draws a white ring round the station at its coverage radius, with the station's
// footprint lighter; the ground in the view takes the blue too.
TEST(PlayTest, TheDataMapsPoliceButtonRingsTheStationOnTheMinimap)
{
    const sGameRunResult& result = DatamapPoliceRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    EXPECT_EQ(PlayFilesStarting(folder, "ready_"), std::vector<std::string>{"ready_0.bmp"})
        << log;
    EXPECT_EQ(PlayFilesStarting(folder, "shown_"), std::vector<std::string>{"shown_0_0_0.bmp"})
        << log;
    sScreen before, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    ASSERT_EQ(after.height, 480u);
    // The minimap, 128 by 128 from (497, 299), two pixels a cell: the station's lot of two by
    // two cells, its corner at cell (30, 34), has its centre at about (61, 69) in it.
    constexpr Uint32 kLeft = 497, kTop = 299;
    constexpr double kStationX = 61, kStationY = 69;
    const auto blue = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return b > r + 60 && b > g + 40;
    };
    const auto white = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return std::min({r, g, b}) > 200;
    };
    size_t blueNear = 0, lookedNear = 0, blueFar = 0, lookedFar = 0, blueBefore = 0;
    std::vector<std::pair<double, double>> whites;
    for (Uint32 y = 0; y < 128; ++y)
        for (Uint32 x = 0; x < 128; ++x)
        {
            const Uint32 now = after.At(kLeft + x, kTop + y);
            const double d = std::hypot(x + 0.5 - kStationX, y + 0.5 - kStationY);
            blueBefore += blue(before.At(kLeft + x, kTop + y));
            if (d < 8)
                ++lookedNear, blueNear += blue(now);
            else if (d > 60)
                ++lookedFar, blueFar += blue(now);
            if (white(now) && !white(before.At(kLeft + x, kTop + y)))
                whites.emplace_back(x + 0.5, y + 0.5);
        }
    EXPECT_EQ(blueBefore, 0u);
    // Covered round the station, bare in the corners far from it.
    EXPECT_GT(blueNear, lookedNear / 2) << std::hex << after.At(kLeft + 62, kTop + 66);
    EXPECT_LT(blueFar, lookedFar / 10) << std::hex << after.At(kLeft + 4, kTop + 4);
    // The ring: white pixels round the station, all at about one distance from their middle.
    ASSERT_GT(whites.size(), 40u);
    double middleX = 0, middleY = 0;
    for (const auto& [x, y] : whites)
        middleX += x / whites.size(), middleY += y / whites.size();
    EXPECT_NEAR(middleX, kStationX, 3);
    EXPECT_NEAR(middleY, kStationY, 3);
    std::vector<double> ring;
    for (const auto& [x, y] : whites)
        ring.push_back(std::hypot(x - middleX, y - middleY));
    std::sort(ring.begin(), ring.end());
    const double radius = ring[ring.size() / 2];
    EXPECT_GT(radius, 6.0);
    const size_t onRing = std::count_if(ring.begin(), ring.end(), [radius](double d)
                                        { return std::abs(d - radius) < 3; });
    EXPECT_GT(onRing, ring.size() * 9 / 10) << radius;
    EXPECT_GT(ring.size(), static_cast<size_t>(2 * std::numbers::pi * radius))
        << "all the way round, radius " << radius;
    // The ground in the view above the panels takes the coverage's blue.
    size_t groundBefore = 0, groundAfter = 0;
    for (Uint32 y = 20; y < 200; y += 2)
        for (Uint32 x = 40; x < 600; x += 2)
        {
            groundBefore += blue(before.At(x, y));
            groundAfter += blue(after.At(x, y));
        }
    EXPECT_GT(groundAfter, groundBefore + 2000) << groundBefore << " before, " << groundAfter;
    // The police view's own line under the main buttons, "Stations ringed", from (195, 377).
    size_t extra = 0;
    for (Uint32 y = 377; y < 395; ++y)
        for (Uint32 x = 195; x < 275; ++x)
            extra += (after.At(x, y) & 0xc0c0c0) == 0xc0c0c0;
    EXPECT_GT(extra, 20u);
    ExpectCleanRun(log, result.errors);
}

namespace
{

// The street of homes, shops and works that the car run grows, the view close over it, until
// the city counts a few cars; then the data maps' traffic button (the per-street traffic map
// first) and the flow view of all trips, which the script's shell shoots eight times a quarter
// of a second apart.
const sGameRunResult& DatamapTrafficRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-datamap-traffic";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n" +
                  GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.TakeSnapshot(\"ready_\" .. tostring(cars) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"open.go\") do coroutine.yield() end\n"
                  "local opened = press(\"0x99887755\")\n"
                  "local traffic = press(\"0x5008\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"grid_\" .. opened .. \"_\" .. traffic .. \".bmp\", 0, 0, "
                  "64, 48)\n"
                  "while not io.open(\"flow.go\") do coroutine.yield() end\n"
                  "local flow = press(\"0x8002\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"flow_\" .. flow .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'ready_*.bmp'\n"
                   "sleep 1\n"
                   "shoot before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'grid_*.bmp'\n"
                   "sleep 1\n"
                   "shoot grid\n"
                   "touch \"$folder/flow.go\"\n"
                   "wait_file 'flow_*.bmp'\n"
                   "sleep 1\n"
                   "for i in 0 1 2 3 4 5 6 7; do shoot flow$i; sleep 0.25; done\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDatamapTrafficRunPrefetched = PrefetchPlay([] { DatamapTrafficRun(); });

} // namespace

// The data maps' traffic button shows the per-street traffic map of the grown street, and its
// trips button the flow of all trips, each with its legend filled beside the traffic buttons:
// its title, and the swatches from light traffic's green through yellow to red. The street
// map colours the busy street's cells on the minimap and on the ground in view; the flow's
// white dots lie only on the street, a few cells at a time, and run on between shots a quarter
// of a second apart. No window of the maps shows a title bar: not over the panel's heading, nor
// at the screen's top left.
TEST(PlayTest, TheDataMapsTrafficButtonsShowTheTrafficAndItsFlowWithTheLegend)
{
    const sGameRunResult& result = DatamapTrafficRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::vector<std::string> ready = PlayFilesStarting(folder, "ready_");
    ASSERT_EQ(ready.size(), 1u) << log;
    EXPECT_NE(ready[0], "ready_0.bmp") << "no car in the grown city";
    EXPECT_EQ(PlayFilesStarting(folder, "grid_"), std::vector<std::string>{"grid_0_0.bmp"}) << log;
    EXPECT_EQ(PlayFilesStarting(folder, "flow_"), std::vector<std::string>{"flow_0.bmp"}) << log;
    sScreen before, grid;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(grid.Read(folder / "grid.ppm")) << log;
    std::vector<sScreen> flow(8);
    for (size_t i = 0; i < flow.size(); ++i)
        ASSERT_TRUE(flow[i].Read(folder / ("flow" + std::to_string(i) + ".ppm"))) << i;
    const auto near = [](Uint32 pixel, Uint32 colour, int by = 24)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((colour >> shift) & 0xff)) > by)
                return false;
        return true;
    };
    // The legend right of the main buttons: the title's light letters from (283, 281), and the
    // swatches at 376 from 301 down, a row of 18 each.
    for (const sScreen* screen : {&grid, &flow.back()})
    {
        size_t text = 0;
        for (Uint32 y = 281; y < 297; ++y)
            for (Uint32 x = 283; x < 440; ++x)
                text += (screen->At(x, y) & 0xc0c0c0) == 0xc0c0c0;
        EXPECT_GT(text, 20u) << (screen == &grid ? "the street map's" : "the flow's") << " title";
        for (const auto& [y, colour] : {std::pair{308u, 0x40c040u}, {326u, 0xe0d040u},
                                        {344u, 0xe02020u}})
            EXPECT_TRUE(near(screen->At(388, y), colour))
                << std::hex << screen->At(388, y) << " for " << colour;
    }
    // A generic window's title bar is the data set's light blue: none at the top left, none
    // across the panel's top from (5, 277) with the heading "Data maps" on its fill.
    constexpr Uint32 kTitleBarBlue = 0x8caadc;
    const auto bar = [&](Uint32 x, Uint32 y)
    { return near(grid.At(x, y), kTitleBarBlue, 12) && !near(before.At(x, y), kTitleBarBlue, 12); };
    size_t bars = 0;
    for (Uint32 y = 0; y < 40; ++y)
        for (Uint32 x = 0; x < 160; ++x)
            bars += bar(x, y);
    for (Uint32 y = 277; y < 300; ++y)
        for (Uint32 x = 5; x < 445; ++x)
            bars += bar(x, y);
    EXPECT_EQ(bars, 0u) << "a title bar's blue";
    // Nor does the data map window draw a frame at the top left, or the panel's see-through
    // containers one over the panel's dark edge.
    // The frame is the edge of an 8-pixel square in white; the growing city may put a building
    // behind it between the two shots.
    size_t corner = 0;
    for (Uint32 i = 0; i < 8; ++i)
        for (const auto& [x, y] : {std::pair{i, 0u}, {0u, i}, {i, 7u}, {7u, i}})
            corner += grid.At(x, y) == 0xffffffu && before.At(x, y) != 0xffffffu;
    EXPECT_EQ(corner, 0u) << "a frame at the top left, " << std::hex << grid.At(0, 0);
    for (const auto& [x, y] : {std::pair{100u, 277u}, {5u, 300u}})
        EXPECT_NE(grid.At(x, y), 0xffffffu) << "a frame's white at " << x << "," << y;
    size_t heading = 0;
    for (Uint32 y = 281; y < 297; ++y)
        for (Uint32 x = 13; x < 90; ++x)
            heading += (grid.At(x, y) & 0xc0c0c0) == 0xc0c0c0;
    EXPECT_GT(heading, 20u) << "the panel's heading";
    EXPECT_EQ(grid.At(150, 285), 0x2e402cu) << std::hex << grid.At(150, 285);
    // The ramp's colours, which neither the city's land nor its grey roads have.
    const auto traffic = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        const bool green = g > r + 40 && g > b + 40;
        const bool yellow = r > b + 60 && g > b + 60;
        const bool red = r > g + 60 && r > b + 60 && r > 0xb0;
        return green || yellow || red;
    };
    // The minimap, 128 by 128 from (497, 299), two pixels a cell: the street runs along cell
    // row 20, pixel rows 40 and 41, from cell 4 to cell 28.
    // A busy cell's ramp colour lies over the land's green and lightens it; the rows of the
    // lots above the street lose their zones' colours, and the land away from both stays.
    constexpr Uint32 kLeft = 497, kTop = 299;
    const auto tinted = [](Uint32 now, Uint32 was)
    { return (now >> 8 & 0xff) >= (was >> 8 & 0xff) + 24 && (now & 0xf0f0f0) != 0xf0f0f0; };
    size_t street = 0, elsewhere = 0;
    for (Uint32 y = 0; y < 128; ++y)
        for (Uint32 x = 0; x < 128; ++x)
        {
            const Uint32 now = grid.At(kLeft + x, kTop + y), was = before.At(kLeft + x, kTop + y);
            if (y == 40 || y == 41)
                street += tinted(now, was);
            else if (y < 30 || y > 43)
                elsewhere += !near(now, was, 8);
        }
    EXPECT_GT(street, 8u) << "the street's busy cells on the minimap";
    EXPECT_LT(elsewhere, 8u) << "colour off the street";
    // The ground in view above the panel: the street's asphalt takes the ramp's colours.
    size_t ground = 0;
    for (Uint32 y = 0; y < 270; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            ground += Asphalt(before.At(x, y)) && traffic(grid.At(x, y));
    EXPECT_GT(ground, 300u) << "the street's cells on the ground";
    // White dots lie only on the street, never all of its cells at once, and they run on.
    const auto white = [](Uint32 pixel) { return (pixel & 0xf0f0f0) == 0xf0f0f0; };
    std::vector<std::vector<Uint32>> dots;
    for (const sScreen& shot : flow)
    {
        std::vector<Uint32> at;
        for (Uint32 y = 0; y < 128; ++y)
            for (Uint32 x = 0; x < 128; ++x)
                if (white(shot.At(kLeft + x, kTop + y)) && !white(before.At(kLeft + x, kTop + y)))
                {
                    EXPECT_TRUE(y == 40 || y == 41) << "a dot off the street at " << x << "," << y;
                    at.push_back(y * 128 + x);
                }
        dots.push_back(at);
    }
    // A street whose cells all light at once and go dark together would show in one shot every
    // dot of the eight.
    std::set<Uint32> all;
    size_t most = 0, moved = 0;
    for (size_t i = 0; i < dots.size(); ++i)
    {
        all.insert(dots[i].begin(), dots[i].end());
        most = std::max(most, dots[i].size());
        moved += i > 0 && dots[i] != dots[i - 1];
    }
    EXPECT_GT(most, 0u) << "no dot on the street";
    EXPECT_GT(all.size(), most) << "the street's dots light all at once";
    EXPECT_GT(moved, 0u) << "the dots stand still";
    // A dot steps one cell a redraw: in some shot after a lit one it stands a cell to four
    // further on, the shots being a redraw or two apart.
    bool stepped = false;
    for (size_t i = 1; i < dots.size(); ++i)
        for (const Uint32 was : dots[i - 1])
            for (const Uint32 now : dots[i])
            {
                const int cells = std::abs(static_cast<int>(now % 128 / 2) -
                                           static_cast<int>(was % 128 / 2));
                stepped = stepped || (cells >= 1 && cells <= 4);
            }
    EXPECT_TRUE(stepped) << "no dot stepped along the street";
    ExpectCleanRun(log, result.errors);
}

namespace
{

// The data maps panel opened over an empty city with a road, then played by the mouse: land
// value and the Legend button beside Close, then traffic and its trips, then Close.
const sGameRunResult& DatamapMouseRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-datamap-mouse";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"open.go\") do coroutine.yield() end\n"
            "local opened = vyrapp.KWWinClickButton(\"0x99887755\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.TakeSnapshot(\"opened_\" .. tostring(opened) .. \".bmp\", 0, 0, 64, 48)\n";
        const auto click = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.3; xdotool click 1\n";
        };
        run.body = "wait_file ready.bmp\n"
                   "sleep 1; shoot before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'opened_*.bmp'\n"
                   "sleep 1; shoot opened\n" +
                   click(55, 334) + "sleep 1\n" + click(143, 410) +
                   "sleep 3; shoot landvalue\n" + click(143, 382) +
                   "sleep 1\n" + click(403, 368) + "sleep 3; shoot trips\n" + click(55, 410) +
                   "sleep 3; shoot closed\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDatamapMouseRunPrefetched = PrefetchPlay([] { DatamapMouseRun(); });

} // namespace

// The data maps' buttons answer the mouse: land value colours the minimap and titles the
// legend, the traffic button and its trips button give the trips' legend beside the traffic
// buttons, and Close takes the panel away and the minimap's land back.
TEST(PlayTest, TheDataMapsButtonsAnswerTheMouse)
{
    const sGameRunResult& result = DatamapMouseRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    EXPECT_EQ(PlayFilesStarting(folder, "opened_"), std::vector<std::string>{"opened_0.bmp"})
        << log;
    sScreen before, opened, landValue, trips, closed;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(opened.Read(folder / "opened.ppm")) << log;
    ASSERT_TRUE(landValue.Read(folder / "landvalue.ppm")) << log;
    ASSERT_TRUE(trips.Read(folder / "trips.ppm")) << log;
    ASSERT_TRUE(closed.Read(folder / "closed.ppm")) << log;
    // How much of the minimap differs from the city's plain minimap.
    const auto changed = [&before](const sScreen& screen)
    {
        size_t count = 0;
        for (Uint32 y = 300; y < 426; y += 2)
            for (Uint32 x = 498; x < 624; x += 2)
                count += screen.At(x, y) != before.At(x, y);
        return count;
    };
    constexpr size_t kLooked = 63 * 63;
    EXPECT_LT(changed(opened), kLooked / 10);
    EXPECT_GT(changed(landValue), kLooked * 3 / 4);
    EXPECT_LT(changed(closed), kLooked / 10);
    // The legend's title, light letters from (283, 281).
    const auto title = [](const sScreen& screen)
    {
        size_t text = 0;
        for (Uint32 y = 281; y < 297; ++y)
            for (Uint32 x = 283; x < 440; ++x)
                text += (screen.At(x, y) & 0xc0c0c0) == 0xc0c0c0;
        return text;
    };
    EXPECT_GT(title(landValue), 20u);
    EXPECT_GT(title(trips), 20u);
    // The first swatch: land value's low red, then the trips' light green.
    const auto near = [](Uint32 pixel, Uint32 colour)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((colour >> shift) & 0xff)) > 24)
                return false;
        return true;
    };
    EXPECT_TRUE(near(landValue.At(388, 308), 0xc02818)) << std::hex << landValue.At(388, 308);
    EXPECT_TRUE(near(trips.At(388, 308), 0x40c040)) << std::hex << trips.At(388, 308);
    // The panel's fill over the control bar's left end, then gone.
    constexpr Uint32 kPanelFill = 0x2e402c;
    const auto fill = [](const sScreen& screen)
    {
        size_t count = 0;
        for (Uint32 y = 280; y < 420; y += 2)
            for (Uint32 x = 20; x < 440; x += 2)
                count += screen.At(x, y) == kPanelFill;
        return count;
    };
    EXPECT_GT(fill(opened), fill(before) + 1000);
    EXPECT_LT(fill(closed), fill(before) + 100);
    ExpectCleanRun(log, result.errors);
}

namespace
{
// The Options panel's audio options button, and points of the audio options: the fill beside
// the track list, inside the track list, and Cancel.
constexpr std::pair<Uint32, Uint32> kPlayAudioOptionsButton = {72, 408};
constexpr std::pair<Uint32, Uint32> kPlayAudioFillPoint = {300, 415};
constexpr std::pair<Uint32, Uint32> kPlayAudioCancel = {568, 435};
} // namespace

namespace
{

const sGameRunResult& AudioOptionsRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-audio-options";
        run.pointer = true;
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        const auto at = ScreenPoint;
        const std::string fill = at(kPlayAudioFillPoint) + " " + Hex(kPlayRegionDialogFill);
        // The city screen (the loading screen's green passes for ground), then the Options
        // panel and its audio options button.
        run.body = "wait_city city\n"
                   "sleep 2\n"
                   "xdotool mousemove " + at(kPlayOptionsPanelButton) + "; sleep 0.3; xdotool click 1; sleep 1\n"
                   "shoot panel\n"
                   "xdotool mousemove " + at(kPlayAudioOptionsButton) + "; sleep 0.3; xdotool click 1\n"
                   "wait_for audio " + fill + " !=\n"
                   "sleep 1; shoot audio\n"
                   "xdotool mousemove " + at(kPlayAudioCancel) + "; sleep 0.3; xdotool click 1\n"
                   "wait_for closed " + fill + " =\n"
                   "sleep 1; shoot closed\n";
        return RunGame(run);
    }();
    return result;
}
const bool kAudioOptionsRunPrefetched = PrefetchPlay([] { AudioOptionsRun(); });

} // namespace

// The Options panel's second button opens the audio options over the screen, with the
// stations' tracks listed; Cancel closes them again.
TEST(PlayTest, TheOptionsPanelOpensTheAudioOptionsWithTheStationsTracks)
{
    const sGameRunResult& result = AudioOptionsRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen audio, closed;
    ASSERT_TRUE(audio.Read(folder / "audio.ppm")) << log;
    ASSERT_TRUE(closed.Read(folder / "closed.ppm")) << log;
    EXPECT_TRUE(NearColour(audio.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second),
                           kPlayRegionDialogFill))
        << "the audio options' fill";
    // The track list holds the two stations' tracks: its first rows are not bare.
    size_t drawn = 0;
    for (Uint32 y = 156; y < 200; ++y)
        for (Uint32 x = 30; x < 300; ++x)
            drawn += audio.At(x, y) != audio.At(30, 396);
    EXPECT_GT(drawn, 100u) << "no track rows";
    EXPECT_FALSE(NearColour(closed.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second),
                            kPlayRegionDialogFill))
        << "the audio options stayed open";
    ExpectCleanRun(log, errors);
}

namespace
{
// A point of the region screen's sky, above the new-region dialog.
constexpr std::pair<Uint32, Uint32> kPlayModalOutsidePoint = {320, 30};
} // namespace

// With the new-region dialog open over the region screen, a click on its own fill is silent,
// while a click outside it sounds the warning: a tone half a second long, far longer than a
// button's click, and the dialog stays.
TEST(PlayTest, AClickOutsideAModalDialogSoundsTheWarning)
{
    sGameRun run;
    run.folderName = "vh-play-modal-warning";
    run.pointer = true;
    run.arguments = " -audio:on";
    run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                      (PlayFolder(run.folderName) / "out.raw").string() + "'";
    const auto at = ScreenPoint;
    const std::string fill = at(kPlayNewRegionPoints[0]) + " " + Hex(kPlayRegionDialogFill);
    run.body = "wait_started\n"
               "wait_for screen 100 440 " + Hex(kPlayPanelFill) + " !=\n"
               "sleep 3\n"
               "xdotool mousemove " + at(kPlayNewRegionButton) + "; sleep 0.5; xdotool click 1\n"
               "wait_for asking " + fill + " !=\n"
               "sleep 2; cp \"$folder/out.raw\" \"$folder/opened.raw\"\n"
               "xdotool mousemove " + at(kPlayNewRegionPoints[0]) + "; sleep 0.3; xdotool click 1; sleep 1.5\n"
               "cp \"$folder/out.raw\" \"$folder/inside.raw\"\n"
               "xdotool mousemove " + at(kPlayModalOutsidePoint) + "; sleep 0.3; xdotool click 1; sleep 2\n"
               "cp \"$folder/out.raw\" \"$folder/outside.raw\"\n"
               "shoot outside\n"
               "xdotool key Escape; sleep 1\n";
    const sGameRunResult result = RunGame(run);
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const std::vector<Sint16> opened = AudioSamples(result.folder / "opened.raw");
    const std::vector<Sint16> inside = AudioSamples(result.folder / "inside.raw");
    const std::vector<Sint16> outside = AudioSamples(result.folder / "outside.raw");
    ASSERT_FALSE(opened.empty()) << "the output opened\n" << result.errors;
    ASSERT_GT(inside.size(), opened.size()) << result.log;
    ASSERT_GT(outside.size(), inside.size()) << result.log;
    sScreen shot;
    ASSERT_TRUE(shot.Read(result.folder / "outside.ppm")) << result.log;
    EXPECT_TRUE(NearColour(shot.At(kPlayNewRegionPoints[0].first, kPlayNewRegionPoints[0].second),
                           kPlayRegionDialogFill))
        << "the dialog stayed open through the outside click";
    // Samples above the music's level, which a full-level tone reaches.
    const auto loud = [](const std::vector<Sint16>& samples, size_t from, size_t to)
    {
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += std::abs(int(samples[i])) > 4000;
        return count;
    };
    EXPECT_EQ(loud(inside, opened.size(), inside.size()), 0u) << "a click on the fill is silent";
    // A 60 ms click gives at most some 5000 stereo samples; the warning lasts half a second.
    EXPECT_GT(loud(outside, inside.size(), outside.size()), 8000u) << "no warning";
    ExpectCleanRun(result.log, result.errors);
}

// The region screen plays the region station: a few seconds after it shows, the station's
// music comes out of the output at the music level, far longer than any click.
TEST(PlayTest, TheRegionScreenPlaysTheRegionStationsMusic)
{
    sAudioPlay& play = AudioPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_FALSE(play.all.empty()) << play.errors;
    size_t loud = 0;
    int peak = 0;
    for (Sint16 sample : play.all)
        if (std::abs(int(sample)) > 1000 && std::abs(int(sample)) < 6000)
        {
            ++loud;
            peak = std::max(peak, std::abs(int(sample)));
        }
    // A second of stereo output is 44100 samples; the click lasts 60 ms.
    EXPECT_GT(loud, 20000u) << "no music below the click's level, peak " << peak;
}

namespace
{
// A note of each station's theme in the data set that the other's lacks: the region's A and
// the mayor's E above it.
constexpr double kRegionThemeHertz = 440.0;
constexpr double kMayorThemeHertz = 660.0;
} // namespace

// A city that becomes established fades the radio over from the region station to the mayor's:
// a city still unestablished plays the region station, whose theme holds no note of the mayor's;
// some seconds after the establishment the output holds the mayor's theme and no longer the
// region's.
TEST(PlayTest, AnEstablishedCityFadesOverToTheMayorsStation)
{
    sGameRun run;
    run.folderName = "vh-play-mayor-station";
    run.arguments = " -audio:on";
    run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                      (PlayFolder(run.folderName) / "out.raw").string() + "'";
    // The station's fade takes four seconds; each stretch spans more than a track and the
    // pause after it.
    run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
              "vyrapp.GameDelay(\"time\", 1000)\n"
              "vyrapp.TakeSnapshot(\"open.bmp\", 0, 0, 64, 48)\n"
              "vyrapp.GameDelay(\"time\", 12000)\n"
              "vyrapp.TakeSnapshot(\"unestablished.bmp\", 0, 0, 64, 48)\n"
              "vyrapp.SetCityEstablished(true)\n"
              "vyrapp.GameDelay(\"time\", 6000)\n"
              "vyrapp.TakeSnapshot(\"established.bmp\", 0, 0, 64, 48)\n"
              "vyrapp.GameDelay(\"time\", 12000)\n"
              "vyrapp.TakeSnapshot(\"end.bmp\", 0, 0, 64, 48)\n";
    run.body = "wait_started\n";
    for (const char* mark : {"open", "unestablished", "established", "end"})
        run.body += std::string("wait_file '") + mark + ".bmp'\ncp \"$folder/out.raw\" \"$folder/" +
                    mark + ".raw\"\n";
    const sGameRunResult result = RunGame(run);
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const std::vector<Sint16> output = AudioSamples(result.folder / "out.raw");
    const std::size_t open = AudioSamples(result.folder / "open.raw").size();
    const std::size_t unestablished = AudioSamples(result.folder / "unestablished.raw").size();
    const std::size_t established = AudioSamples(result.folder / "established.raw").size();
    const std::size_t end = AudioSamples(result.folder / "end.raw").size();
    ASSERT_GT(open, 0u) << "the output opened\n" << result.errors;
    ASSERT_LT(open, unestablished) << result.log;
    ASSERT_LT(unestablished, established) << result.log;
    ASSERT_LT(established, end) << result.log;
    const double regionBefore = PitchPeakBetween(output, open, unestablished, kRegionThemeHertz);
    const double mayorBefore = PitchPeakBetween(output, open, unestablished, kMayorThemeHertz);
    const double mayorAfter = PitchPeakBetween(output, established, end, kMayorThemeHertz);
    const double regionAfter = PitchPeakBetween(output, established, end, kRegionThemeHertz);
    EXPECT_GT(regionBefore, 300.0) << "the region's station in the new city\n" << result.errors;
    EXPECT_LT(mayorBefore * 4, regionBefore) << "not the mayor's station before";
    EXPECT_GT(mayorAfter, 300.0) << "the mayor's theme once established";
    EXPECT_LT(regionAfter * 4, mayorAfter) << "the region's station faded out";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{
// The region panel's Audio button; the music slider's thumb at the default music level and a
// point left of the slider's start; the audio options' OK.
constexpr std::pair<Uint32, Uint32> kPlayRegionAudioButton = {455, 464};
constexpr std::pair<Uint32, Uint32> kPlayMusicThumb = {493, 102};
constexpr std::pair<Uint32, Uint32> kPlayMusicSliderLeft = {200, 102};
constexpr std::pair<Uint32, Uint32> kPlayAudioOK = {465, 435};
constexpr Uint32 kPlayMusicLevelAt = 5804;
} // namespace

// The region panel's Audio button opens the audio options; the music slider dragged to its
// bottom silences the station's music at once, and OK saves the silence in the settings file.
TEST(PlayTest, TheRegionsAudioOptionsSilenceTheMusicAtOnceAndSaveIt)
{
    sGameRun run;
    run.folderName = "vh-play-region-audio";
    run.pointer = true;
    run.arguments = " -audio:on";
    run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                      (PlayFolder(run.folderName) / "out.raw").string() + "'";
    const auto at = ScreenPoint;
    const std::string fill = at(kPlayAudioFillPoint) + " " + Hex(kPlayRegionDialogFill);
    // The station's music has begun well before the dialog opens.
    run.body = "wait_started\n"
               "wait_for screen 100 440 " + Hex(kPlayPanelFill) + " !=\n"
               "sleep 14\n"
               "cp \"$folder/out.raw\" \"$folder/before.raw\"\n"
               "xdotool mousemove " + at(kPlayRegionAudioButton) + "; sleep 0.5; xdotool click 1\n"
               "wait_for audio " + fill + " !=\n"
               "sleep 1\n"
               "xdotool mousemove " + at(kPlayMusicThumb) + "; sleep 0.3; xdotool mousedown 1; sleep 0.3\n"
               "xdotool mousemove 350 102; sleep 0.3; xdotool mousemove " + at(kPlayMusicSliderLeft) +
               "; sleep 0.3; xdotool mouseup 1; sleep 0.5\n"
               "shoot silenced\n"
               "cp \"$folder/out.raw\" \"$folder/silenced.raw\"\n"
               "sleep 10\n"
               "cp \"$folder/out.raw\" \"$folder/later.raw\"\n"
               "shoot later\n"
               "xdotool mousemove " + at(kPlayAudioOK) + "; sleep 0.3; xdotool click 1\n"
               "wait_for closed " + fill + " =\n"
               "sleep 2\n";
    const sGameRunResult result = RunGame(run);
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const std::vector<Sint16> before = AudioSamples(result.folder / "before.raw");
    const std::vector<Sint16> silenced = AudioSamples(result.folder / "silenced.raw");
    const std::vector<Sint16> later = AudioSamples(result.folder / "later.raw");
    ASSERT_FALSE(before.empty()) << "the output opened\n" << result.errors;
    ASSERT_GT(later.size(), silenced.size()) << result.log;
    sScreen shot;
    ASSERT_TRUE(shot.Read(result.folder / "silenced.ppm")) << result.log;
    EXPECT_TRUE(NearColour(shot.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second),
                           kPlayRegionDialogFill))
        << "the audio options over the region screen";
    // The thumb, white above the slider's line, has gone from the default level to the bottom.
    sScreen laterShot;
    ASSERT_TRUE(laterShot.Read(result.folder / "later.ppm")) << result.log;
    EXPECT_EQ(laterShot.At(250, 95), 0xffffffu) << "the thumb at the bottom";
    EXPECT_EQ(laterShot.At(kPlayMusicThumb.first, 95), kPlayRegionDialogFill) << "the thumb moved";
    // The music's samples, quieter than a click.
    const auto music = [](const std::vector<Sint16>& samples, size_t from, size_t to)
    {
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += std::abs(int(samples[i])) > 1000;
        return count;
    };
    EXPECT_GT(music(before, 0, before.size()), 20000u) << "the station's music before";
    // Ten seconds span more than a track and the pause after it.
    EXPECT_EQ(music(later, silenced.size(), later.size()), 0u) << "music after the slider";
    const std::vector<Uint8> settings = ReadPlaySettings(result.user / "Varnholt 4.cfg");
    ASSERT_EQ(settings.size(), kPlaySettingsSize) << result.log;
    Uint32 level = 0;
    std::memcpy(&level, &settings[kPlayMusicLevelAt], sizeof level);
    EXPECT_EQ(level, 0u) << "the saved music level";
    ExpectCleanRun(result.log, result.errors);

    // A second start with the first run's player folder stays silent on the region screen.
    const fs::path seed = PlayFolder("vh-play-region-audio-user");
    fs::remove_all(seed);
    fs::create_directories(seed);
    fs::copy(result.user, seed, fs::copy_options::recursive);
    sGameRun again;
    again.folderName = "vh-play-region-audio-again";
    again.arguments = " -audio:on";
    again.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                        (PlayFolder(again.folderName) / "out.raw").string() + "' " +
                        "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
    again.body = "wait_started\n"
                 "wait_for screen 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                 "sleep 20\n"
                 "cp \"$folder/out.raw\" \"$folder/heard.raw\"\n";
    const sGameRunResult second = RunGame(again);
    ASSERT_TRUE(second.skipped.empty()) << second.skipped;
    const std::vector<Sint16> heard = AudioSamples(second.folder / "heard.raw");
    ASSERT_FALSE(heard.empty()) << "the output opened\n" << second.errors;
    EXPECT_EQ(music(heard, 0, heard.size()), 0u) << "music after the restart";
    ExpectCleanRun(second.log, second.errors);
}

namespace
{

// The naming dialog's frame, outside its client area, dragged from its left edge by this much;
// and where the mayor's field and the Cancel button lie in the dialog.
struct sPlayBox
{
    Sint32 left, top, right, bottom;
};
constexpr Sint32 kDragDX = 100;
constexpr Sint32 kDragDY = 40;
constexpr sPlayBox kNamingMayorField{104, 68, 288, 90};
constexpr std::pair<Sint32, Sint32> kNamingCancel{244, 140};

// The box around the pixels of the colour; empty (right <= left) when there is none.
sPlayBox FillBox(const sScreen& screen, Uint32 colour)
{
    sPlayBox box{Sint32(screen.width), Sint32(screen.height), 0, 0};
    for (Uint32 y = 0; y < screen.height; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            if (screen.At(x, y) == colour)
            {
                box.left = std::min(box.left, Sint32(x));
                box.top = std::min(box.top, Sint32(y));
                box.right = std::max(box.right, Sint32(x) + 1);
                box.bottom = std::max(box.bottom, Sint32(y) + 1);
            }
    return box;
}

// The naming dialog opened by the Mayor button, dragged by its frame, typed into where it now
// lies and closed with its Cancel button, with screenshots after each step.
const sGameRunResult& DraggedDialogRun()
{
    static const sGameRunResult result = []
    {
        const std::string fill = Hex(kPlayDialogFill);
        const auto at = [](Sint32 x, Sint32 y)
        { return std::to_string(x) + " " + std::to_string(y); };
        // The dialog's left edge lies at 170, its fill from 171; the frame is 4 pixels wide.
        const Sint32 edgeX = 172, edgeY = 190;
        const Sint32 left = 170 + kDragDX, top = 104 + kDragDY;
        sGameRun run;
        run.folderName = "vh-play-dialog-drag";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body =
            "wait_city screen\n"
            "sleep 1\n"
            "xdotool mousemove " + at(kPlayMayorX, kPlayMayorY) + " click 1\n"
            "wait_for naming " + at(kPlayDialogPoints[0].first, kPlayDialogPoints[0].second) +
            " " + fill + " !=\n"
            "sleep 1; shoot naming\n"
            "xdotool mousemove " + at(edgeX, edgeY) + "; sleep 0.3\n"
            "xdotool mousedown 1; sleep 0.3\n"
            "xdotool mousemove " + at(edgeX + kDragDX / 2, edgeY + kDragDY / 2) + "; sleep 0.3\n"
            "xdotool mousemove " + at(edgeX + kDragDX, edgeY + kDragDY) + "; sleep 0.3\n"
            "xdotool mouseup 1; sleep 1.5\n"
            "shoot dragged\n"
            "xdotool mousemove " +
            at(left + (kNamingMayorField.left + kNamingMayorField.right) / 2,
               top + (kNamingMayorField.top + kNamingMayorField.bottom) / 2) +
            " click 1; sleep 0.5\n"
            "xdotool type --delay 50 " + kPlayMayorName + "; sleep 1.5\n"
            "shoot typed\n"
            "xdotool mousemove " + at(left + kNamingCancel.first, top + kNamingCancel.second) +
            " click 1; sleep 1\n"
            "wait_for closed " + at(left + 20, top + 100) + " " + fill + " =\n"
            "sleep 1; shoot closed\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDraggedDialogRunPrefetched = PrefetchPlay([] { DraggedDialogRun(); });

} // namespace

// The player drags the naming dialog by its frame: the dialog is drawn again the drag's distance
// away and the city shows again where it was; the mayor's name typed into its field where the dialog now lies is drawn there, and
// Cancel closes the moved dialog.
TEST(PlayTest, TheNamingDialogIsDraggedByItsFrameAndTypedIntoWhereItLies)
{
    const sGameRunResult& result = DraggedDialogRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen naming, dragged, typed, closed;
    ASSERT_TRUE(naming.Read(result.folder / "naming.ppm")) << result.log;
    ASSERT_TRUE(dragged.Read(result.folder / "dragged.ppm")) << result.log;
    ASSERT_TRUE(typed.Read(result.folder / "typed.ppm")) << result.log;
    ASSERT_TRUE(closed.Read(result.folder / "closed.ppm")) << result.log;
    const sPlayBox before = FillBox(naming, kPlayDialogFill);
    const sPlayBox after = FillBox(dragged, kPlayDialogFill);
    ASSERT_LT(before.left, before.right) << "no dialog";
    ASSERT_EQ(before.right - before.left, 298) << "the fill inside the dialog's one-pixel edge";
    // The dialog's fill now reaches the drag's distance further right and down, its far corner
    // included.
    EXPECT_EQ(after.right - before.right, kDragDX) << before.right << " to " << after.right;
    EXPECT_EQ(after.bottom - before.bottom, kDragDY) << before.bottom << " to " << after.bottom;
    EXPECT_TRUE(NearColour(
        dragged.At(Uint32(before.right + kDragDX - 10), Uint32(before.bottom + kDragDY - 10)),
        kPlayDialogFill));

    // The place the dialog left shows the city again while the game stays suspended: no copy of
    // the dialog stays there, and it looks as it does once the dialog is closed.
    EXPECT_EQ(after.left - before.left, kDragDX) << "the fill's left edge moved with it";
    EXPECT_EQ(after.top - before.top, kDragDY);
    size_t uncovered = 0, fill = 0, city = 0;
    for (Sint32 y = before.top; y < before.bottom; ++y)
        for (Sint32 x = before.left; x < before.right; ++x)
        {
            // Left out: the moved window with its frame.
            if (x >= after.left - 6 && x < after.right + 6 && y >= after.top - 6 &&
                y < after.bottom + 6)
                continue;
            ++uncovered;
            const Uint32 pixel = dragged.At(Uint32(x), Uint32(y));
            fill += pixel == kPlayDialogFill;
            city += NearColour(pixel, closed.At(Uint32(x), Uint32(y)));
        }
    ASSERT_GT(uncovered, 5000u);
    EXPECT_EQ(fill, 0u) << "a copy of the dialog where it was";
    EXPECT_GT(city * 100, uncovered * 95) << city << " of " << uncovered << " show the city";

    // The typed name: dark letters in the mayor's field of the moved dialog, none before.
    const Sint32 left = before.left - 1 + kDragDX, top = before.top - 1 + kDragDY;
    const auto dark = [&](const sScreen& screen)
    {
        size_t count = 0;
        const sPlayBox field{left + kNamingMayorField.left + 2,
                             top + kNamingMayorField.top + 2,
                             left + kNamingMayorField.right - 2,
                             top + kNamingMayorField.bottom - 2};
        for (Sint32 y = field.top; y < field.bottom; ++y)
            for (Sint32 x = field.left; x < field.right; ++x)
                count += (screen.At(Uint32(x), Uint32(y)) & 0x808080) == 0;
        return count;
    };
    EXPECT_LT(dark(dragged), 5u) << "the field starts empty";
    EXPECT_GT(dark(typed), 15u) << "the typed name in the moved mayor's field";
    EXPECT_FALSE(NearColour(closed.At(Uint32(left + 20), Uint32(top + 100)), kPlayDialogFill))
        << "Cancel closed the moved dialog";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The resource browser on the terrain tuning; a key press in its instance list moves to the
// exemplar beside it, "Editor Samples", whose key table's row is chosen (the rows are sorted by
// name: the key table is the fifth) and "Edit Selected Property" pressed. Once the key table
// shows, its "Add Key" picture is clicked.
const sGameRunResult& KeyTableRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-key-table";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x0a368ed1\", 0, \"0x8a368ed0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinGenerateInputEvent(\"key\", \"stroke\", \"down\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x3a0f0f21\", 0, 4, 0)\n"
                  "vyrapp.GameDelay(\"frames\", 5)\n"
                  "vyrapp.KWWinClickButton(\"0xda0adbad\", 0)\n";
        run.body = "wait_started\n"
                   "xdotool mousemove 630 10\n"
                   "sleep 15\n"
                   "wait_for table 125 100 CE7D18 !=\n"
                   "sleep 1\n"
                   "shoot table\n"
                   "xdotool mousemove 466 374; sleep 0.5\n"
                   "xdotool click 1; sleep 4\n"
                   "shoot browser\n";
        return RunGame(run);
    }();
    return result;
}
const bool kKeyTableRunPrefetched = PrefetchPlay([] { KeyTableRun(); });

} // namespace

// The value dialog on the sample exemplar's key table: the table's black panel framed in
// orange, its title and headings, "ResKey" over the second half; one row per key, each with the
// table's name and the key's words, the second row selected. Its "Add Key" opens the key
// browser, 575 by 475 in the middle, on the default key: the terrain tuning, not the exemplar
// listed after it.
TEST(PlayTest, TheValueDialogOpensTheKeyTableEditorWhoseAddKeyBrowsesTheDefaultKey)
{
    const sGameRunResult& result = KeyTableRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen table, browser;
    ASSERT_TRUE(table.Read(result.folder / "table.ppm")) << result.log;
    ASSERT_TRUE(browser.Read(result.folder / "browser.ppm")) << result.log;
    const auto orange = [](Uint32 pixel)
    {
        const Uint32 r = pixel >> 16, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        return r > 0x90 && g > 0x40 && g < 0xb0 && b < 0x70;
    };
    const auto dark = [](Uint32 pixel) { return (pixel & 0x808080) == 0; };
    const auto light = [](Uint32 pixel) { return (pixel & 0x808080) == 0x808080; };
    EXPECT_EQ(table.At(125, 100), 0xce7d18u) << std::hex << table.At(125, 100);
    EXPECT_EQ(table.At(200, 80), 0x000000u) << std::hex << table.At(200, 80);
    EXPECT_GT(ViewPixels(table, 130, 71, 200, 84, orange), 60u) << "no \"ResKey Table\"";
    EXPECT_GT(ViewPixels(table, 130, 88, 200, 100, orange), 60u) << "no \"Debug Name\"";
    EXPECT_EQ(ViewPixels(table, 200, 88, 328, 100, orange), 0u) << "a heading before x 210";
    EXPECT_GT(ViewPixels(table, 328, 88, 380, 100, orange), 30u) << "no \"ResKey\"";
    // Row 0 dark on the pale grid, row 1 light on the selection's black.
    EXPECT_EQ(table.At(140, 120), 0xf0f0f0u) << std::hex << table.At(140, 120);
    EXPECT_GT(ViewPixels(table, 140, 143, 245, 161, dark), 100u) << "no name in row 0";
    EXPECT_GT(ViewPixels(table, 335, 143, 505, 161, dark), 100u) << "no key in row 0";
    EXPECT_EQ(table.At(200, 178), 0x000000u) << "row 1 not selected";
    EXPECT_GT(ViewPixels(table, 142, 164, 245, 181, light), 100u) << "no name in row 1";
    EXPECT_GT(ViewPixels(table, 337, 164, 505, 181, light), 100u) << "no key in row 1";

    // The key browser's black frame, the terrain tuning's row in navy above the samples' row,
    // and the exemplar's properties listed.
    EXPECT_EQ(browser.At(32, 100), 0x000000u) << std::hex << browser.At(32, 100);
    EXPECT_EQ(browser.At(606, 100), 0x000000u) << std::hex << browser.At(606, 100);
    EXPECT_EQ(browser.At(33, 5), 0xf0f0f0u) << std::hex << browser.At(33, 5);
    EXPECT_EQ(browser.At(220, 145), 0x000080u) << std::hex << browser.At(220, 145);
    EXPECT_NE(browser.At(220, 160), 0x000080u) << "the samples' row selected";
    EXPECT_GT(ViewPixels(browser, 248, 80, 340, 255, dark), 500u) << "no property rows";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// Water: blue well above red and above green.
bool Watery(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b > r + 30 && b > g + 10;
}

// A script that opens an empty city and sinks a square of its flat ground 20 m under the sea,
// into a lake where the first road of the drawing run lies. Its snapshot is named after what
// the terrain's commands answered.
const sCityPlay& LakePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-lake",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local read, sea = vyrapp.GetSeaLevel()\n"
        "local lake = vyrapp.SetCellAltitude(6, 4, 34, 24, sea - 20)\n"
        "vyrapp.GameDelay(\"frames\", 20)\n"
        "vyrapp.TakeSnapshot(\"lake_\" .. read .. \"_\" .. lake .. \".bmp\", 0, 0, 640, 480)\n");
    return play;
}
const bool kLakePlayPrefetched = PrefetchPlay([] { LakePlay(); });

} // namespace

// Ground a script sinks under the sea fills with water, drawn over it in the water's blue; the
// ground that stays above the sea keeps its grass.
TEST(PlayTest, GroundSunkBelowTheSeaIsDrawnAsWater)
{
    const sCityPlay& play = LakePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"lake_0_0.bmp"}) << play.log;
    size_t water = 0;
    size_t grass = 0;
    for (Uint32 y = 0; y < 300; y += 2)
        for (Uint32 x = 100; x < 560; x += 2)
        {
            water += Watery(play.screen.At(x, y));
            grass += Grassy(play.screen.At(x, y));
        }
    // Hundreds of cells of lake, each a few dozen pixels at this zoom, one in four looked at.
    EXPECT_GT(water, 1000u) << "water-coloured pixels";
    EXPECT_GT(grass, 1000u) << "grass around the lake";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sGameRunResult& TreeBrushRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-tree-brush";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The God tab of the founded city, its Trees button, the menu's tree, then a stroke
        // over the open ground; the mouse then rests on the control bar. The trees are counted
        // through the net command port before and after (the port answers between frames, so a
        // busy moment is waited out): a script that waits would run a modal wait and take the
        // mouse.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 53 450; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "count() {\n"
                   "  ask 'GetOccupantCount Ferny\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "count bare\n"
                   "xdotool mousemove 47 380; sleep 0.5; xdotool click 1; sleep 1\n"
                   "shoot menu\n"
                   "xdotool mousemove 122 377; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 300 150; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "for x in $(seq 310 10 420); do xdotool mousemove $x 150; sleep 0.15; done\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 400 455; sleep 2\n"
                   "shoot after\n"
                   "count planted\n"
                   // Closer, then turned a quarter, and far out: the trees stand in every view.
                   "xdotool key Prior; sleep 2\n"
                   "shoot near\n"
                   "xdotool key Home; sleep 2\n"
                   "shoot turned\n"
                   "xdotool key Next; sleep 0.5; xdotool key Next; sleep 2\n"
                   "shoot far\n";
        return RunGame(run);
    }();
    return result;
}

// A trunk's brown: red above green above blue, which grass never is.
bool Barky(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g + 12 && g > b + 8 && r >= 40;
}

// Leaves: green over red and blue, but not the grass's own green.
bool Leafy(Uint32 pixel, Uint32 grass)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    const int gr = grass >> 16 & 0xff, gg = grass >> 8 & 0xff, gb = grass & 0xff;
    return g > r + 15 && g > b + 15 &&
           std::max({std::abs(r - gr), std::abs(g - gg), std::abs(b - gb)}) > 12;
}

// The bark and leaf pixels of a part of the screen.
std::pair<size_t, size_t> TreePixels(const sScreen& screen, Uint32 x0, Uint32 y0, Uint32 x1,
                                     Uint32 y1, Uint32 grass)
{
    std::pair<size_t, size_t> out;
    for (Uint32 y = y0; y < y1; ++y)
        for (Uint32 x = x0; x < x1; ++x)
        {
            out.first += Barky(screen.At(x, y));
            out.second += Leafy(screen.At(x, y), grass);
        }
    return out;
}

} // namespace

// In a founded city the player opens the God panel's tree menu, picks the tree and drags the
// brush over the open ground: trees stand along the stroke, a brown trunk under a green crown
// darker and lighter than the grass, close up, turned and far out, and the funds fall.
TEST(PlayTest, TheTreeBrushPlantsAlongTheMousesStrokeForMoney)
{
    const sGameRunResult& result = TreeBrushRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, menu, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(menu.Read(folder / "menu.ppm")) << result.log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << result.log;
    // The menu stands over the God panel's Trees button with the tree's picture.
    size_t menuPixels = 0;
    for (Uint32 y = 330; y < 420; ++y)
        for (Uint32 x = 20; x < 150; ++x)
            menuPixels += menu.At(x, y) != before.At(x, y);
    EXPECT_GT(menuPixels, 2000u) << "no tree menu";
    // The reply is the result word and the count.
    const auto trees = [&folder](const char* name)
    {
        const std::string reply = ReadAll(folder / name);
        return reply.rfind("0 ", 0) == 0 ? std::atoi(reply.c_str() + 2) : -1;
    };
    EXPECT_EQ(trees("bare.txt"), 0) << result.log;
    // Every move of the stroke plants where the ground has room.
    EXPECT_GE(trees("planted.txt"), 3) << ReadAll(folder / "planted.txt") << result.log;
    size_t funds = 0;
    for (Uint32 y = 456; y < 474; ++y)
        for (Uint32 x = 496; x < 580; ++x)
            funds += after.At(x, y) != before.At(x, y);
    EXPECT_GT(funds, 0u) << "the funds did not change";
    // The stroke crossed bare grass; afterwards trees stand in a band about it and nowhere
    // below it.
    const Uint32 grass = before.At(360, 150);
    ASSERT_TRUE(Grassy(grass)) << std::hex << grass;
    const auto [bareBark, bareLeaves] = TreePixels(before, 0, 0, 640, 225, grass);
    EXPECT_EQ(bareBark + bareLeaves, 0u) << "trees before the stroke";
    const auto [bark, leaves] = TreePixels(after, 280, 100, 440, 165, grass);
    // Three trees or more, each a few pixels of trunk under a crown of some hundred.
    EXPECT_GE(bark, 9u) << "no trunks along the stroke";
    EXPECT_GE(leaves, 300u) << "no crowns along the stroke";
    const auto [offBark, offLeaves] = TreePixels(after, 280, 165, 440, 225, grass);
    EXPECT_EQ(offBark + offLeaves, 0u) << "trees below the stroke";
    // Closer and turned the trees are twice the size; far out their trunks are under a pixel
    // wide and the crowns a few pixels each.
    sScreen near, turned, far;
    ASSERT_TRUE(near.Read(folder / "near.ppm")) << result.log;
    ASSERT_TRUE(turned.Read(folder / "turned.ppm")) << result.log;
    ASSERT_TRUE(far.Read(folder / "far.ppm")) << result.log;
    for (const auto& [name, screen, leastBark, leastLeaves] : {std::tuple{"near", &near, 20u, 800u},
                                                               {"turned", &turned, 20u, 800u},
                                                               {"far", &far, 0u, 20u}})
    {
        const auto [viewBark, viewLeaves] = TreePixels(*screen, 0, 0, 640, 225, grass);
        EXPECT_GE(viewBark, leastBark) << name << " trunks";
        EXPECT_GE(viewLeaves, leastLeaves) << name << " crowns";
    }
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The vertices about the view's middle whose heights the brush play asks for: the brush is
// twenty cells across at this zoom, so the pointer's vertex is among them wherever it falls.
constexpr Sint32 kPlayBrushVertices[][2] = {{18, 10}, {20, 10}, {22, 10}, {18, 12}, {20, 12},
                                            {22, 12}, {18, 14}, {20, 14}, {22, 14}};

const sGameRunResult& GroundBrushRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-ground-brush";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        std::string heights = "heights() {\n";
        for (const auto& vertex : kPlayBrushVertices)
        {
            const std::string name = std::to_string(vertex[0]) + "_" + std::to_string(vertex[1]);
            heights += "  ask 'GetCellAltitude " + std::to_string(vertex[0]) + " " +
                       std::to_string(vertex[1]) + "\\n' \"$folder/$1_" + name + ".txt\" 60\n";
        }
        heights += "}\n";
        // Press the button, then the ground at x, and drag to the view's middle, held there for
        // a while; the mouse then rests on the bar.
        const auto stroke = [](Uint32 buttonX, Uint32 x, const char* seconds) {
            std::string out = "xdotool mousemove " + std::to_string(buttonX) +
                              " 410; sleep 0.5; xdotool click 1; sleep 1\n"
                              "xdotool mousemove " +
                              std::to_string(x) + " 200; sleep 0.5; xdotool mousedown 1\n";
            for (Uint32 at = x + 20; at < 320; at += 20)
                out += "xdotool mousemove " + std::to_string(at) + " 200; sleep 0.1\n";
            return out + "xdotool mousemove 320 200; sleep " + seconds +
                   "\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 400 455; sleep 1.5\n";
        };
        // The God tab of the founded city; Raise held on the view's middle, Level from the flat
        // ground to its left onto the hill, and Lower held on the middle again. Level eases the
        // ground towards where it began a little each frame, so it is held as long as Lower:
        // on a busy machine two seconds brought the hill down by only a few units.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 53 450; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n" +
                   heights + "heights flat\n" + stroke(35, 320, "2") + "shoot raised\n" +
                   "heights raised\n" + stroke(131, 40, "4") + "heights levelled\n" +
                   stroke(83, 320, "4") + "shoot lowered\n" + "heights lowered\n";
        return RunGame(run);
    }();
    return result;
}

} // namespace

// In a founded city the player holds the God panel's Raise brush on the ground: a hill rises
// under it, lit on one side and shaded on the other; Level, begun on the flat ground beside
// it, brings the hill down towards that ground, and Lower digs a hollow below it.
TEST(PlayTest, TheGroundBrushesRaiseLevelAndLowerTheGroundWhileHeld)
{
    const sGameRunResult& result = GroundBrushRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    // The lowest and the highest of the vertices looked at, after each stroke; the reply is
    // the result word and the height.
    const auto heights = [&folder](const char* stage)
    {
        std::pair<double, double> out{1e9, -1.0};
        for (const auto& vertex : kPlayBrushVertices)
        {
            const std::string reply = ReadAll(folder / (std::string(stage) + "_" +
                                                        std::to_string(vertex[0]) + "_" +
                                                        std::to_string(vertex[1]) + ".txt"));
            if (reply.rfind("0 ", 0) != 0)
                return std::pair<double, double>{-1.0, -1.0};
            const double height = std::atof(reply.c_str() + 2);
            out = {std::min(out.first, height), std::max(out.second, height)};
        }
        return out;
    };
    const auto flat = heights("flat"), raised = heights("raised"),
               levelled = heights("levelled"), lowered = heights("lowered");
    ASSERT_GT(flat.first, 0.0) << result.log;
    EXPECT_EQ(flat.first, flat.second) << "the new city's ground is flat";
    EXPECT_GT(raised.second, flat.second + 20.0) << "the raise brush";
    EXPECT_LT(levelled.second, raised.second - 10.0) << "the level brush";
    EXPECT_GE(levelled.first, flat.first - 0.01) << "the level brush dug below the ground";
    EXPECT_LT(lowered.first, flat.first - 10.0) << "the lower brush";
    // The hill's slopes take the light otherwise than the flat grass around them.
    sScreen before, raisedShot;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(raisedShot.Read(folder / "raised.ppm")) << result.log;
    size_t changed = 0;
    for (Uint32 y = 100; y < 300; y += 2)
        for (Uint32 x = 200; x < 440; x += 2)
            changed += raisedShot.At(x, y) != before.At(x, y);
    EXPECT_GT(changed, 1000u) << "no hill in view";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The unfounded God panel's Raise, Lower and Edges buttons, the edges notice's OK button
// (the notice is centred across the screen and a third of the way down), and the control
// bar's rotate button and rotation indicator.
constexpr Uint32 kPlayWholeRaiseX = 35, kPlayWholeLowerX = 83, kPlayEdgesX = 178;
constexpr Uint32 kPlayGodRowY = 380;
constexpr Uint32 kPlayEdgesOkX = 424, kPlayEdgesOkY = 216;
constexpr Uint32 kPlayRotateX = 454, kPlayRotateY = 459;
constexpr Uint32 kPlayIndicatorX = 599, kPlayIndicatorY = 449;

const sGameRunResult& WholeLandRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-whole-land";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const auto click = [](Uint32 x, Uint32 y) {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 320 200; sleep 1\n";
        };
        // Two cells far apart, asked after each press: the whole land moves.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "heights() {\n"
                   "  for c in '20 12' '3 40'; do\n"
                   "    ask \"GetCellAltitude $c\\n\" \"$folder/$1_${c% *}.txt\" 60\n"
                   "  done\n"
                   "}\n"
                   "xdotool mousemove 320 200; sleep 1\n"
                   "shoot before\n"
                   "heights flat\n" +
                   click(kPlayWholeRaiseX, kPlayGodRowY) + "heights raised\n" +
                   click(kPlayWholeRaiseX, kPlayGodRowY) + "heights twice\n" +
                   click(kPlayWholeLowerX, kPlayGodRowY) + "heights lowered\n" +
                   click(kPlayEdgesX, kPlayGodRowY) + "shoot edges\n" +
                   click(kPlayEdgesOkX, kPlayEdgesOkY) + "shoot closed\n" +
                   click(kPlayRotateX, kPlayRotateY) + "sleep 1; shoot turned\n" +
                   click(kPlayRotateX, kPlayRotateY) + "sleep 1; shoot again\n";
        return RunGame(run);
    }();
    return result;
}
const bool kWholeLandRunPrefetched = PrefetchPlay([] { WholeLandRun(); });

// A cell's altitude from its net reply (the result word, then the height); -1 without one.
double PlayReplyHeight(const fs::path& file)
{
    const std::string reply = ReadAll(file);
    return reply.rfind("0 ", 0) == 0 ? std::atof(reply.c_str() + 2) : -1.0;
}

} // namespace

// In a city not yet founded the God panel's Raise lifts the whole land by one step, at its
// middle and near its corner alike, a second press by the same step again, and Lower brings
// it back down one step.
TEST(PlayTest, TheGodPanelsRaiseAndLowerMoveTheWholeLandByOneStep)
{
    const sGameRunResult& result = WholeLandRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    for (const char* cell : {"20", "3"})
    {
        const auto at = [&](const char* stage)
        { return PlayReplyHeight(folder / (std::string(stage) + "_" + cell + ".txt")); };
        const double flat = at("flat"), raised = at("raised"), twice = at("twice"),
                     lowered = at("lowered");
        ASSERT_GT(flat, 0.0) << cell << "\n" << result.log;
        EXPECT_GT(raised, flat + 0.5) << cell;
        EXPECT_NEAR(twice - raised, raised - flat, 0.01) << cell << ": the same step each time";
        EXPECT_NEAR(lowered, raised, 0.01) << cell << ": Lower takes one step off";
    }
    ExpectCleanRun(result.log, result.errors);
}

// The Edges button of a city without neighbours finds nothing to reconcile and says so in a
// notice over the view, which its OK button closes.
TEST(PlayTest, TheGodPanelsEdgesButtonSaysTheEdgesAlreadyMatch)
{
    const sGameRunResult& result = WholeLandRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, edges, closed;
    ASSERT_TRUE(before.Read(result.folder / "before.ppm")) << result.log;
    ASSERT_TRUE(edges.Read(result.folder / "edges.ppm")) << result.log;
    ASSERT_TRUE(closed.Read(result.folder / "closed.ppm")) << result.log;
    // The notice's light fill, 320 by 120 from (160, 120), with its dark words in it.
    constexpr Uint32 kNoticeFill = 0xe8ecf4;
    for (const auto& [x, y] : {std::pair{164u, 124u}, {470u, 230u}, {300u, 200u}})
    {
        EXPECT_EQ(edges.At(x, y), kNoticeFill) << x << "," << y << " " << Hex(edges.At(x, y));
        EXPECT_NE(before.At(x, y), kNoticeFill) << x << "," << y;
        EXPECT_NE(closed.At(x, y), kNoticeFill) << x << "," << y << ": OK closes it";
    }
    size_t words = 0;
    for (Uint32 y = 156; y < 196; ++y)
        for (Uint32 x = 172; x < 468; ++x)
            words += (edges.At(x, y) & 0x808080) == 0;
    EXPECT_GT(words, 50u) << "no words in the notice";
    ExpectCleanRun(result.log, result.errors);
}

// The indicator on the control bar shows the view's heading: each press of the rotate button
// turns the view and shows another letter in it.
TEST(PlayTest, TheRotationIndicatorFollowsTheRotateButton)
{
    const sGameRunResult& result = WholeLandRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const char* names[] = {"closed", "turned", "again"};
    std::vector<std::vector<bool>> letters;
    for (const char* name : names)
    {
        sScreen shot;
        ASSERT_TRUE(shot.Read(result.folder / (std::string(name) + ".ppm"))) << result.log;
        std::vector<bool> dark;
        for (Uint32 y = kPlayIndicatorY; y < kPlayIndicatorY + 16; ++y)
            for (Uint32 x = kPlayIndicatorX; x < kPlayIndicatorX + 20; ++x)
                dark.push_back((shot.At(x, y) & 0x808080) == 0);
        EXPECT_NE(std::count(dark.begin(), dark.end(), true), 0) << name << ": no letter";
        letters.push_back(dark);
    }
    EXPECT_NE(letters[0], letters[1]) << "the first turn";
    EXPECT_NE(letters[1], letters[2]) << "the second turn";
    EXPECT_NE(letters[0], letters[2]) << "two turns are half way round";
    ExpectCleanRun(result.log, result.errors);
}
namespace
{

// Where the God panel's Disasters button is, and the fire, the menu's first row, once it is open.
constexpr Uint32 kPlayDisastersX = 119, kPlayDisastersY = 380;
constexpr Uint32 kPlayFireX = 119, kPlayFireY = 282;

const sGameRunResult& DisasterMenuRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-disaster-menu";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const auto at = [](Uint32 x, Uint32 y) {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n";
        };
        // The God tab, its Disasters button, the menu's fire, then a click on the plant; the
        // mouse then rests on the control bar. The fires are counted through the net command
        // port before and after.
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n" +
                   at(53, 450) +
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "count() {\n"
                   "  ask 'GetOccupantCount Fire\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "count unburnt\n" +
                   at(kPlayDisastersX, kPlayDisastersY) +
                   "shoot menu\n" +
                   at(kPlayFireX, kPlayFireY) + at(300, 262) +
                   "xdotool mousemove 400 455; sleep 2\n"
                   "shoot after\n"
                   "count burning\n";
        return RunGame(run);
    }();
    return result;
}

} // namespace

// In a founded city the player opens the God panel's disaster menu, which lists the data set's
// disasters above its button, picks the fire and clicks on the plant: the plant burns, and the
// red frame of a disaster lines the city view.
TEST(PlayTest, TheGodPanelsDisasterMenuSetsThePlantOnFire)
{
    const sGameRunResult& result = DisasterMenuRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, menu, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(menu.Read(folder / "menu.ppm")) << result.log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << result.log;
    const auto fires = [&folder](const char* name)
    {
        const std::string reply = ReadAll(folder / name);
        return reply.rfind("0 ", 0) == 0 ? std::atoi(reply.c_str() + 2) : -1;
    };
    // The menu's rows show the fire's orange icon above the toxic spill's green one.
    const Uint32 fire = menu.At(kPlayFireX, kPlayFireY);
    const Uint32 toxic = menu.At(kPlayFireX, kPlayFireY + 49);
    const auto channel = [](Uint32 pixel, int shift)
    { return static_cast<int>(pixel >> shift & 0xff); };
    EXPECT_GT(channel(fire, 16), channel(fire, 0) + 100) << Hex(fire);
    EXPECT_GT(channel(toxic, 8), channel(toxic, 0) + 80) << Hex(toxic);
    EXPECT_GT(channel(toxic, 8), channel(toxic, 16)) << Hex(toxic);
    EXPECT_NE(before.At(kPlayFireX, kPlayFireY), fire) << "no menu";
    // The plant burns: one fire, and the disaster's red frame lines the view's edges.
    EXPECT_EQ(fires("unburnt.txt"), 0) << result.log;
    EXPECT_EQ(fires("burning.txt"), 1) << ReadAll(folder / "burning.txt") << result.log;
    const auto red = [&channel](const sScreen& screen)
    {
        size_t count = 0;
        for (Uint32 y = 10; y < 420; ++y)
            for (Uint32 x : {1u, 3u, screen.width - 4, screen.width - 2})
            {
                const Uint32 pixel = screen.At(x, y);
                count +=
                    channel(pixel, 16) > 180 && channel(pixel, 8) < 70 && channel(pixel, 0) < 60;
            }
        return count;
    };
    EXPECT_EQ(red(before), 0u);
    EXPECT_GT(red(after), 1500u) << "no disaster frame";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A fire station and a power plant beside a road, trees beside the plant and farther east, and
// the view close on the plant. The player sets the plant on fire from the God panel's disaster
// menu, and a while later picks the fire dispatch tool and clicks on the burning plant.
const sGameRunResult& FireEngineRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-fire-engine";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 16, 32, 48, 32)\n"
                  "local station = vyrapp.PlaceLot(0x6a4e5004, 30, 34, 0)\n"
                  "local plant = vyrapp.PlaceLot(0x6a4e5001, 38, 34, 0)\n"
                  // The plant's lot covers cells 37 to 39 each way: two trees in the cells
                  // beside it, east, and two three cells west of it.
                  "for _, x in ipairs({648, 552}) do\n"
                  "  for _, z in ipairs({552, 568}) do\n"
                  "    vyrapp.PlaceFlora(0x7a4a0101, x, z)\n"
                  "  end\n"
                  "end\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.ZurSpeedMedium()\n"
                  "vyrapp.SetViewTarget(\"cell\", 39, 35)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "local _, trees = vyrapp.GetOccupantCount(\"Ferny\")\n"
                  "vyrapp.TakeSnapshot(\"ready_\" .. tostring(station) .. \"_\" .. tostring(plant) ..\n"
                  "                    \"_\" .. tostring(trees) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"tool.go\") do coroutine.yield() end\n"
                  "vyrapp.DispatchFireTool()\n"
                  "vyrapp.TakeSnapshot(\"tool.bmp\", 0, 0, 64, 48)\n";
        const auto at = [](Uint32 x, Uint32 y) {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n";
        };
        run.body = "wait_file 'ready_*.bmp'\n"
                   "sleep 2\n" +
                   at(53, 450) +
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n" +
                   at(kPlayDisastersX, kPlayDisastersY) + at(kPlayFireX, kPlayFireY) +
                   at(290, 185) +
                   "xdotool mousemove 400 455; sleep 3\n"
                   "shoot burning\n"
                   "net_command 'GetOccupantCount Fire\\n' \"$folder/fires.txt\"\n"
                   "touch \"$folder/tool.go\"\n"
                   "wait_file tool.bmp\n"
                   "sleep 1\n" +
                   at(290, 185) +
                   "shoot sent\n"
                   "sleep 10\n"
                   "shoot there\n";
        return RunGame(run);
    }();
    return result;
}
const bool kFireEngineRunPrefetched = PrefetchPlay([] { FireEngineRun(); });

// The middle of the pixels the test picks in the view, away from the disaster's red frame at the
// edges, the control bar and the God panel with the open disaster menu; none when there are none.
struct sPlayFound
{
    size_t count = 0;
    double x = 0, y = 0;
};
template <typename tPick>
sPlayFound PlayFindInView(const sScreen& screen, tPick pick)
{
    sPlayFound found;
    for (Uint32 y = 10; y < 420; ++y)
        for (Uint32 x = 10; x + 10 < screen.width; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            if ((x >= 270 || y <= 220) &&
                pick(static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
                     static_cast<int>(pixel & 0xff)))
                ++found.count, found.x += x, found.y += y;
        }
    if (found.count)
        found.x /= found.count, found.y /= found.count;
    return found;
}

} // namespace

// The plant set on fire from the disaster menu burns the trees in the cells beside it, and not
// the trees farther off; the fire dispatch tool's click on the burning plant sends an engine
// from the station down the road, its yellow marker coming to the plant.
TEST(PlayTest, AFireAtThePlantBurnsTheTreesBesideItAndAClickSendsAnEngineToIt)
{
    const sGameRunResult& result = FireEngineRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    EXPECT_TRUE(fs::exists(folder / "ready_0_0_4.bmp")) << result.log;
    sScreen before, burning, sent, there;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(burning.Read(folder / "burning.ppm")) << result.log;
    ASSERT_TRUE(sent.Read(folder / "sent.ppm")) << result.log;
    ASSERT_TRUE(there.Read(folder / "there.ppm")) << result.log;
    EXPECT_EQ(ReadAll(folder / "fires.txt").rfind("0 1", 0), 0u) << ReadAll(folder / "fires.txt");
    // A tree's sunlit leaves are a light green, lighter than the grass; a burnt tree's twigs
    // and trunk are grey.
    const auto leaves = [](const sScreen& screen, Uint32 cx, Uint32 cy)
    {
        size_t count = 0;
        for (Uint32 y = cy - 14; y <= cy + 14; ++y)
            for (Uint32 x = cx - 14; x <= cx + 14; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                count += r > 85 && g > r + 25 && b < r;
            }
        return count;
    };
    const auto charred = [](const sScreen& screen, Uint32 cx, Uint32 cy)
    {
        size_t count = 0;
        for (Uint32 y = cy - 14; y <= cy + 14; ++y)
            for (Uint32 x = cx - 14; x <= cx + 14; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                count += std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 25 && r < 130;
            }
        return count;
    };
    // The trees on the screen: the two in the cells east of the plant's lot, and the two three
    // cells west of it.
    const struct
    {
        Uint32 x, y;
        bool burns;
    } trees[] = {{392, 207, true}, {372, 245, true}, {83, 117, false}, {62, 153, false}};
    for (const auto& tree : trees)
    {
        SCOPED_TRACE(testing::Message() << "the tree at " << tree.x << "," << tree.y);
        EXPECT_GT(leaves(before, tree.x, tree.y), 15u) << "no tree";
        EXPECT_LT(charred(before, tree.x, tree.y), 5u);
        if (tree.burns)
        {
            EXPECT_EQ(leaves(burning, tree.x, tree.y), 0u) << "green after the fire";
            EXPECT_GT(charred(burning, tree.x, tree.y), 30u) << "not burnt";
        }
        else
        {
            EXPECT_GT(leaves(burning, tree.x, tree.y), 15u) << "gone";
            EXPECT_LT(charred(burning, tree.x, tree.y), 5u) << "burnt so far off";
        }
    }
    // The engine, a red box, and its yellow marker: none before; after the click, if it is in
    // sight yet, coming down the road from the west, then on the road beside the plant, the
    // marker over it.
    const auto engine = [](int r, int g, int b) { return r > 170 && g < 70 && b < 70; };
    const auto marker = [](int r, int g, int b) { return r > 200 && g > 170 && g < 240 && b < 120; };
    EXPECT_EQ(PlayFindInView(before, engine).count, 0u);
    EXPECT_EQ(PlayFindInView(burning, marker).count, 0u);
    const sPlayFound leaving = PlayFindInView(sent, engine), arrived = PlayFindInView(there, engine);
    EXPECT_TRUE(leaving.count == 0 || leaving.x < 200) << leaving.x;
    ASSERT_GT(arrived.count, 20u) << "no engine at the plant";
    EXPECT_GT(arrived.x, 250);
    EXPECT_LT(arrived.x, 420);
    EXPECT_LT(arrived.y, 160) << "not on the road by the plant";
    const sPlayFound label = PlayFindInView(there, marker);
    ASSERT_GT(label.count, 100u) << "no marker";
    EXPECT_NEAR(label.x, arrived.x, 60);
    EXPECT_LT(label.y, arrived.y);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A grown street of homes, shops and works with a fire station across the road, grown for a
// season at the fastest speed and run on at the middle one, the view close over its homes. The
// player sets a home on fire from the God panel's disaster menu; the script follows the fires
// through their counts until one has spread and a building has burnt down, then gives the
// player the fire dispatch tool, whose click on the home sends an engine, and counts the days
// until the last fire is out. Each finding is a snapshot whose name carries its numbers.
const sGameRunResult& GrownFireRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-grown-fire";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            GrownStreetLua("road") +
            // The station stands down the road, its engines' pylons out of the view.
            "vyrapp.PlaceLot(0x6a4e5004, 14, 22, 0)\n"
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Building", "buildings", 8) +
            // A season, so that the weather sets how readily the city burns, and the
            // flammability's sweep over every cell.
            "vyrapp.GameDelay(\"time\", 16000)\n"
            "vyrapp.ZurSpeedMedium()\n"
            "local function count(kind)\n"
            "  local _, n = vyrapp.GetOccupantCount(kind)\n"
            "  return n\n"
            "end\n"
            "vyrapp.SetViewTarget(\"cell\", 7, 18)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "local props = count(\"Prop\")\n"
            "vyrapp.TakeSnapshot(\"ready_\" .. props .. \".bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"lit.go\") do coroutine.yield() end\n"
            "local _, lit = vyrapp.GetSimulationDate(\"number\")\n"
            "local fires, most = count(\"Fire\"), 0\n"
            "for i = 1, 240 do\n"
            "  fires = count(\"Fire\")\n"
            "  if fires > most then most = fires end\n"
            "  if most > 1 then break end\n"
            "  vyrapp.GameDelay(\"time\", 250)\n"
            "end\n"
            "vyrapp.TakeSnapshot(\"spread_\" .. most .. \".bmp\", 0, 0, 64, 48)\n"
            // A building burnt down leaves its ruin among the props.
            "for i = 1, 240 do\n"
            "  fires = count(\"Fire\")\n"
            "  if fires > most then most = fires end\n"
            "  if fires == 0 or count(\"Prop\") > props then break end\n"
            "  vyrapp.GameDelay(\"time\", 250)\n"
            "end\n"
            "vyrapp.DispatchFireTool()\n"
            "local ruins = count(\"Prop\") - props\n"
            "vyrapp.TakeSnapshot(\"burnt_\" .. fires .. \"_\" .. ruins .. \".bmp\", 0, 0, 64, 48)\n"
            // A script that waits holds the view's clicks: the player's comes first.
            "while not io.open(\"sent.go\") do coroutine.yield() end\n"
            "local out = -1\n"
            "for i = 1, 480 do\n"
            "  fires = count(\"Fire\")\n"
            "  if fires > most then most = fires end\n"
            "  if fires == 0 then\n"
            "    local _, now = vyrapp.GetSimulationDate(\"number\")\n"
            "    out = now - lit\n"
            "    break\n"
            "  end\n"
            "  vyrapp.GameDelay(\"time\", 250)\n"
            "end\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.TakeSnapshot(\"out_\" .. out .. \"_\" .. most .. \".bmp\", 0, 0, 64, 48)\n";
        const auto at = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n";
        };
        // A home's sunlit roof near the middle of the view, right of the news, a red brown; the
        // first found, at (300, 215) when none is.
        run.body =
            "roof() {\n"
            "  for y in 200 215 230 245 260; do for x in 280 300 320 340 360 380 400; do\n"
            "    c=$(pixel $1 $x $y); r=$((16#${c:0:2})); g=$((16#${c:2:2})); "
            "b=$((16#${c:4:2}))\n"
            "    if [ $r -gt 130 ] && [ $g -lt 110 ] && [ $b -lt 100 ] && "
            "[ $((r - g)) -gt 50 ]; then\n"
            "      echo $x $y; return\n"
            "    fi\n"
            "  done; done\n"
            "  echo 300 215\n"
            "}\n"
            "click_at() { xdotool mousemove $1 $2; sleep 0.5; xdotool click 1; sleep 1.5; }\n"
            "wait_file 'ready_*.bmp'\n"
            "sleep 2\n" +
            at(53, 450) +
            "xdotool mousemove 400 455; sleep 1\n"
            "shoot before\n"
            "set -- $(roof before)\n" +
            at(kPlayDisastersX, kPlayDisastersY) + at(kPlayFireX, kPlayFireY) +
            // The fire starts on the cell under the click: from the roof down the
            // wall until a click finds the home's own.
            "for dy in 40 25 55 10; do\n"
            "  click_at $1 $(($2 + dy))\n"
            "  ask 'GetOccupantCount Fire\\n' \"$folder/lit.txt\" 20\n"
            "  [ \"$(awk '{print $2}' \"$folder/lit.txt\")\" = 0 ] || break\n"
            "done\n"
            "y=$(($2 + dy))\n"
            "echo $1 $y >\"$folder/home.txt\"\n"
            "touch \"$folder/lit.go\"\n"
            "xdotool mousemove 400 455; sleep 1\n"
            "shoot lit\n"
            "wait_file 'burnt_*.bmp'\n"
            "sleep 1\n"
            "shoot burnt\n"
            "click_at $1 $y\n"
            "touch \"$folder/sent.go\"\n"
            "xdotool mousemove 400 455\n"
            "shoot sent\n"
            "sleep 8\n"
            "shoot working\n"
            "wait_file 'out_*.bmp'\n"
            "sleep 1\n"
            "shoot ruin\n";
        return RunGame(run);
    }();
    return result;
}
const bool kGrownFireRunPrefetched = PrefetchPlay([] { GrownFireRun(); });

} // namespace

// In a grown city the player sets a home on fire from the God panel's disaster menu: the fire
// spreads to a home beside it, the fire dispatch tool's click on that home sends an engine from
// the station, the last fire is out within a game year, and where a home burnt down its charred
// ruin stands.
TEST(PlayTest, AHomeSetOnFireSpreadsBurnsDownAndAnEngineFightsTheFire)
{
    const sGameRunResult& result = GrownFireRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    // The numbers the script's snapshots carry in their names.
    const auto numbers = [&folder](const std::string& prefix)
    {
        std::vector<int> found;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".bmp")
                continue;
            name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            for (size_t at = 0; at <= name.size();)
            {
                const size_t end = std::min(name.find('_', at), name.size());
                found.push_back(std::atoi(name.substr(at, end - at).c_str()));
                at = end + 1;
            }
        }
        return found;
    };
    const std::vector<int> spread = numbers("spread_"), burnt = numbers("burnt_"),
                           out = numbers("out_");
    ASSERT_EQ(spread.size(), 1u) << result.log;
    ASSERT_EQ(burnt.size(), 2u) << result.log;
    ASSERT_EQ(out.size(), 2u) << result.log;
    EXPECT_EQ(ReadAll(folder / "lit.txt").rfind("0 1", 0), 0u) << "the click lit one home";
    EXPECT_GE(spread[0], 2) << "the fire spread to a home beside it";
    EXPECT_GE(burnt[1], 1) << "a building burnt down and left its ruin";
    EXPECT_GE(out[1], 2);
    EXPECT_GE(out[0], 0) << "a fire still burns";
    EXPECT_LE(out[0], 365) << "days from the first fire to the last one out";
    int homeX = 0, homeY = 0;
    std::istringstream(ReadAll(folder / "home.txt")) >> homeX >> homeY;
    sScreen before, lit, working, ruin;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(lit.Read(folder / "lit.ppm")) << result.log;
    ASSERT_TRUE(working.Read(folder / "working.ppm")) << result.log;
    ASSERT_TRUE(ruin.Read(folder / "ruin.ppm")) << result.log;
    // The disaster's red frame lines the view while a fire burns and goes with the last.
    const auto frame = [](const sScreen& screen)
    {
        size_t count = 0;
        for (Uint32 y = 10; y < 420; ++y)
            for (Uint32 x : {1u, 3u, screen.width - 4, screen.width - 2})
            {
                const Uint32 pixel = screen.At(x, y);
                count +=
                    (pixel >> 16 & 0xff) > 180 && (pixel >> 8 & 0xff) < 70 && (pixel & 0xff) < 60;
            }
        return count;
    };
    EXPECT_EQ(frame(before), 0u);
    EXPECT_GT(frame(lit), 1500u) << "no disaster frame";
    EXPECT_EQ(frame(ruin), 0u) << "the frame stays after the last fire";
    // The engine, a red box, at work by the homes.
    const sPlayFound engine =
        PlayFindInView(working, [](int r, int g, int b) { return r > 170 && g < 70 && b < 70; });
    EXPECT_GT(engine.count, 20u) << "no engine by the homes";
    EXPECT_NEAR(engine.x, homeX, 200);
    // Where the home stood, its charred ruin: dark ground the ruin's soot lies on.
    const auto charred = [homeX, homeY](const sScreen& screen)
    {
        size_t count = 0;
        for (int y = homeY - 40; y <= homeY + 40; ++y)
            for (int x = homeX - 40; x <= homeX + 40; ++x)
            {
                const Uint32 pixel = screen.At(static_cast<Uint32>(x), static_cast<Uint32>(y));
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                count += r < 70 && g < 62 && b < 58 && r >= b;
            }
        return count;
    };
    EXPECT_LT(charred(before), 100u);
    EXPECT_GT(charred(ruin), 800u) << "no ruin where the home burnt down";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// An empty city from two zooms out; the player types "VXN" into the cheat-code dialog, which
// Control+X opens, with the mouse on the control bar, and the view is shot at once and half a
// second later. The script only opens the city: a script that waits would take the keys.
const sGameRunResult& AutomatonRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-automaton";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.Zoom2()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 320 200; sleep 0.3; xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "xdotool keydown ctrl; sleep 0.3; xdotool key x; sleep 0.3; xdotool keyup ctrl\n"
                   "sleep 1.5\n"
                   "xdotool type --delay 80 VXN; sleep 0.5\n"
                   "xdotool key Return; sleep 0.7\n"
                   "shoot first\n"
                   "sleep 0.5\n"
                   "shoot second\n";
        return RunGame(run);
    }();
    return result;
}
const bool kAutomatonRunPrefetched = PrefetchPlay([] { AutomatonRun(); });

// The automaton's live cells: its bright green laid over the ground, with little red in it.
bool AutomatonGreen(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 0x90 && r < 0x40 && g > b + 0x50;
}

} // namespace

// "VXN" typed into the cheat-code dialog puts the cell automaton over the city: its live cells
// cover the ground in bright green patches, and half a second later the generations have moved
// on, so other cells are live.
TEST(PlayTest, VXNRunsTheGreenCellAutomatonOverTheCity)
{
    const sGameRunResult& result = AutomatonRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, first, second;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(first.Read(folder / "first.ppm")) << result.log;
    ASSERT_TRUE(second.Read(folder / "second.ppm")) << result.log;
    // The view above the tool panel.
    constexpr Uint32 kViewBottom = 300;
    size_t bare = 0, live = 0, changed = 0, view = 0;
    for (Uint32 y = 0; y < kViewBottom; ++y)
        for (Uint32 x = 0; x < first.width; ++x)
        {
            bare += AutomatonGreen(before.At(x, y));
            live += AutomatonGreen(first.At(x, y));
            changed += AutomatonGreen(first.At(x, y)) != AutomatonGreen(second.At(x, y));
            ++view;
        }
    EXPECT_EQ(bare, 0u) << "green cells before the code";
    EXPECT_GT(live, view / 20) << "no live cells over the ground";
    EXPECT_GT(changed, live / 10) << "the automaton stands still";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The run in which the developer's recorder code opens the animation recorder over an empty
// city: Start begins a recording, a second press stops it and the question about the frames
// comes up, which Escape answers with no. The screen is taken at each step.
struct sRecorderPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen open;
    sScreen recording;
    sScreen question;
    sScreen after;
    bool screensRead = false;
    bool folderMade = false;
};

// The recorder's blue-grey, its Start button's middle and its capture frame's left edge.
constexpr Uint32 kPlayRecorderFill = 0x8c9aae;
constexpr Uint32 kPlayRecorderStartX = 128;
constexpr Uint32 kPlayRecorderStartY = 85;

const sRecorderPlay& RecorderPlay()
{
    static const sRecorderPlay play = [] {
        sRecorderPlay play;
        sGameRun run;
        run.folderName = "vh-play-recorder";
        run.pointer = true;
        // The recorder keeps its folder in the program's settings file and takes a kept one
        // again: the folder of an earlier run is forgotten, so that this run's player folder is
        // the one used.
        const fs::path settings = fs::path(VH_GAME_PROGRAM).parent_path() / "Varnholt 4.ini";
        std::istringstream kept(ReadAll(settings));
        std::string lines;
        for (std::string line; std::getline(kept, line);)
            if (line.rfind("Output Directory", 0) != 0)
                lines += line + "\n";
        if (fs::exists(settings))
            std::ofstream(settings, std::ios::trunc) << lines;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.ExecuteCheat(\"Capturer\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"opened.bmp\", 0, 0, 8, 8)\n";
        const std::string start = std::to_string(kPlayRecorderStartX) + " " +
                                  std::to_string(kPlayRecorderStartY);
        run.body = "wait_started\n"
                   "wait_file opened.bmp\n"
                   "sleep 2\n"
                   "shoot open\n"
                   "xdotool mousemove " + start + "; sleep 0.5; xdotool click 1; sleep 3\n"
                   "shoot recording\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot question\n"
                   "xdotool key Escape; sleep 2\n"
                   "shoot after\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.folderMade = fs::is_directory(result.user / "RecordedAnimations");
        play.screensRead = play.open.Read(result.folder / "open.ppm") &&
                           play.recording.Read(result.folder / "recording.ppm") &&
                           play.question.Read(result.folder / "question.ppm") &&
                           play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kRecorderPlayPrefetched = PrefetchPlay([] { RecorderPlay(); });

size_t PlayChangedPixels(const sScreen& a, const sScreen& b, Uint32 left, Uint32 top, Uint32 right,
                         Uint32 bottom)
{
    size_t changed = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            changed += a.At(x, y) != b.At(x, y);
    return changed;
}

} // namespace

// The recorder's code opens the small blue-grey recorder at the top left with its capture frame
// over the city; Start records into the player's "RecordedAnimations" folder and turns into
// Stop, and stopping asks whether the frames are to be written.
TEST(PlayTest, TheRecorderCodeOpensTheAnimationRecorderWhichRecordsAndAsks)
{
    const sRecorderPlay& play = RecorderPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    EXPECT_TRUE(NearColour(play.open.At(250, 15), kPlayRecorderFill))
        << Hex(play.open.At(250, 15));
    EXPECT_TRUE(NearColour(play.open.At(6, 60), kPlayRecorderFill)) << Hex(play.open.At(6, 60));
    // The frame's left edge runs down the city below the dialog.
    size_t edge = 0;
    for (Uint32 y = 120; y < 220; ++y)
        edge += NearColour(play.open.At(100, y), kPlayRecorderFill);
    EXPECT_GT(edge, 90u) << "the capture frame's outline";
    // The Start button reads Stop and the status text counts, while recording.
    EXPECT_GT(PlayChangedPixels(play.open, play.recording, 100, 74, 156, 96), 10u);
    EXPECT_GT(PlayChangedPixels(play.open, play.recording, 7, 71, 104, 102), 10u);
    EXPECT_TRUE(play.folderMade) << play.log;
    // The question box over the middle of the screen, and gone after Escape.
    EXPECT_GT(PlayChangedPixels(play.recording, play.question, 200, 180, 440, 300), 1000u);
    EXPECT_LT(PlayChangedPixels(play.open, play.after, 200, 180, 440, 300),
              PlayChangedPixels(play.open, play.question, 200, 180, 440, 300));
    EXPECT_TRUE(NearColour(play.after.At(250, 15), kPlayRecorderFill));
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the region screen's "load from bitmap" command opens the image chooser over
// the region: it is taken with the chooser up and again after Escape, which cancels it.
struct sChooserPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen chooser;
    sScreen after;
    bool screensRead = false;
};

// The chooser's blue fill, and a point of its edge left of the browser, on a 640 x 480 screen.
constexpr Uint32 kPlayChooserFill = 0x1903dc;
constexpr Uint32 kPlayChooserEdgeX = 121;
constexpr Uint32 kPlayChooserEdgeY = 200;

const sChooserPlay& ChooserPlay()
{
    static const sChooserPlay play = [] {
        sChooserPlay play;
        sGameRun run;
        run.folderName = "vh-play-chooser";
        run.pointer = true;
        run.lua = "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 8, 8)\n"
                  "vyrapp.RegionBitmapLoad()\n";
        const std::string edge =
            std::to_string(kPlayChooserEdgeX) + " " + std::to_string(kPlayChooserEdgeY);
        run.body = "wait_started\n"
                   "wait_file region.bmp\n"
                   "sleep 3\n"
                   "shoot chooser\n"
                   "xdotool key Escape; sleep 2\n"
                   "shoot after\n"
                   // Should the keys not reach it, its Cancel button ends the run.
                   "[ \"$(pixel after " + edge + ")\" = " + Hex(kPlayChooserFill) + " ] &&"
                   " { xdotool mousemove 479 333; sleep 0.3; xdotool click 1; sleep 2; }\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.chooser.Read(result.folder / "chooser.ppm") &&
                           play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kChooserPlayPrefetched = PrefetchPlay([] { ChooserPlay(); });

} // namespace

// The region screen's bitmap command opens the blue image chooser in the middle of the screen,
// with the file browser inside it; Escape closes it and leaves the region as it was.
TEST(PlayTest, TheRegionScreensBitmapCommandOpensTheImageChooser)
{
    const sChooserPlay& play = ChooserPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    EXPECT_TRUE(NearColour(play.chooser.At(kPlayChooserEdgeX, kPlayChooserEdgeY), kPlayChooserFill))
        << Hex(play.chooser.At(kPlayChooserEdgeX, kPlayChooserEdgeY));
    EXPECT_TRUE(NearColour(play.chooser.At(300, 108), kPlayChooserFill))
        << Hex(play.chooser.At(300, 108));
    // The browser fills the inside with more than the chooser's blue.
    size_t other = 0;
    for (Uint32 y = 120; y < 360; y += 2)
        for (Uint32 x = 130; x < 510; x += 2)
            other += !NearColour(play.chooser.At(x, y), kPlayChooserFill);
    EXPECT_GT(other, 2000u) << "the file browser";
    EXPECT_FALSE(NearColour(play.after.At(kPlayChooserEdgeX, kPlayChooserEdgeY), kPlayChooserFill))
        << "Escape closes the chooser";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

const sGameRunResult& GraphsRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-graphs";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 12000)\n"
            "local mayor = vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "vyrapp.GameDelay(\"time\", 500)\n"
            "vyrapp.KWWinClickButton(\"0xaa9211b3\", 0)\n"
            "vyrapp.GameDelay(\"time\", 500)\n"
            "vyrapp.KWWinClickButton(\"0x4001\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.TakeSnapshot(\"graphs_\" .. tostring(mayor) .. \".bmp\", 0, 0, 64, 48)\n";
        // The funds' check box is switched off, then the time span slider's thumb is dragged
        // from its left end to its right end.
        run.body = "wait_file 'graphs_*.bmp'\n"
                   "sleep 3\n"
                   "shoot money\n"
                   "xdotool mousemove 526 40; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot unchecked\n"
                   "xdotool mousemove 325 208; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 400 208; sleep 0.3\n"
                   "xdotool mousemove 480 208; sleep 0.3\n"
                   "xdotool mouseup 1; sleep 3\n"
                   "shoot range\n";
        return RunGame(run);
    }();
    return result;
}
const bool kGraphsRunPrefetched = PrefetchPlay([] { GraphsRun(); });

// Pixels of the area near the colour, each channel within the tolerance.
size_t GraphsNear(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom,
                  Uint32 colour, int tolerance)
{
    size_t found = 0;
    for (Uint32 y = top; y < bottom && y < screen.height; ++y)
        for (Uint32 x = left; x < right && x < screen.width; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(static_cast<int>(pixel >> shift & 0xff) -
                                        static_cast<int>(colour >> shift & 0xff)) <= tolerance;
            found += near;
        }
    return found;
}

} // namespace

// A founded city's Mayor panel opens the graph window with its Graphs button; the Money graph
// draws the funds as a line on the chart's pale plot, at the view's top right; the funds' check
// box takes their line off, and dragging the time span slider to its end relabels the span.
TEST(PlayTest, TheGraphWindowDrawsTheCitysMoneyOverTheChosenTimeSpan)
{
    const sGameRunResult& result = GraphsRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    sScreen money, unchecked, range;
    ASSERT_TRUE(money.Read(folder / "money.ppm")) << log;
    ASSERT_TRUE(unchecked.Read(folder / "unchecked.ppm")) << log;
    ASSERT_TRUE(range.Read(folder / "range.ppm")) << log;
    // The graph page, 480 by 215, stands 10 pixels from the right edge and 8 from the top; its
    // chart is 472 by 182 from (4, 4), the plot from (45, 20) to (362, 162) of it.
    const Uint32 left = money.width - 490;
    constexpr Uint32 kTop = 8;
    EXPECT_GT(GraphsNear(money, left, kTop, left + 480, kTop + 186, 0xdae0e5, 2), 5000u)
        << "the chart's background";
    EXPECT_GT(GraphsNear(money, left, kTop, left + 480, kTop + 186, 0xeff3f7, 2), 20000u)
        << "the chart's plot";
    // The funds' dark green line runs across the plot.
    EXPECT_GT(GraphsNear(money, left + 49, kTop + 24, left + 366, kTop + 167, 0x1e6e3c, 40), 60u)
        << "the funds' line";
    EXPECT_LT(GraphsNear(unchecked, left + 49, kTop + 24, left + 366, kTop + 167, 0x1e6e3c, 40),
              10u)
        << "the funds' line after its check box was switched off";
    // The span's label at the slider's right changed with it.
    size_t changed = 0;
    for (Uint32 y = kTop + 190; y < kTop + 210; ++y)
        for (Uint32 x = left + 328; x < left + 476; ++x)
            changed += money.At(x, y) != range.At(x, y);
    EXPECT_GT(changed, 20u) << "the span's label";
    ExpectCleanRun(log, result.errors);
}

namespace
{

struct sSignPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen ready, typed, after;
    bool screensRead = false;
    std::vector<std::string> snapshots;
    // The view after a zoom out and back in has drawn it anew.
    sScreen redrawn;
    bool redrawnRead = false;
};

sSignPlay& SignPlay()
{
    static sSignPlay play = [] {
        sGameRun run;
        run.folderName = "vh-play-sign";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        // The tool starts once the city screen has settled with its panel open; the props are
        // counted then and after the typing, the script waiting on files meanwhile (a game delay
        // would hold the pointer's input).
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"settled.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"sign.go\") do coroutine.yield() end\n"
                  "vyrapp.SignTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "local _, before = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"ready_\" .. tostring(before) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"typed.go\") do coroutine.yield() end\n"
                  "local _, after = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"signs_\" .. tostring(before) .. \"_\" .. tostring(after)"
                  " .. \".bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.Zoom2()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"redrawn.bmp\", 0, 0, 64, 48)\n";
        // A click on the grass plants a sign and starts its text, typed and ended with Enter; a
        // second sign left empty goes again at its Enter.
        run.body = "wait_file settled.bmp\n"
                   "sleep 2\n"
                   "touch \"$folder/sign.go\"\n"
                   "wait_file 'ready_*.bmp'\n"
                   "sleep 1\n"
                   "shoot ready\n"
                   "xdotool mousemove 310 225; sleep 0.3; xdotool mousemove 320 230; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool type --delay 120 'Harbour'; sleep 1\n"
                   "shoot typed\n"
                   "xdotool key Return; sleep 1\n"
                   "xdotool mousemove 190 175; sleep 0.3; xdotool mousemove 200 180; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool key Return; sleep 1\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot after\n"
                   "touch \"$folder/typed.go\"\n"
                   "wait_file 'signs_*.bmp'\n"
                   "wait_file redrawn.bmp\n"
                   "sleep 1\n"
                   "shoot redrawn\n";
        const sGameRunResult ran = RunGame(run);
        sSignPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.screensRead = result.ready.Read(folder / "ready.ppm") &&
                             result.typed.Read(folder / "typed.ppm") &&
                             result.after.Read(folder / "after.ppm");
        result.redrawnRead = result.redrawn.Read(folder / "redrawn.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp" &&
                entry.path().filename().string().rfind("signs_", 0) == 0)
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kSignPlayPrefetched = PrefetchPlay([] { SignPlay(); });

} // namespace

// With the sign tool from the view's command, a click on the grass plants a signpost and the
// typed word and Enter give it its text: the city holds one more prop. A second sign ended with
// Enter before any text is taken away again.
TEST(PlayTest, ASignPlantedByMouseTakesItsTypedTextAndStaysInTheCity)
{
    sSignPlay& play = SignPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "signs_%u_%u.bmp", &before, &after), 2)
        << play.snapshots[0];
    EXPECT_EQ(after, before + 1) << "the typed sign stays and the empty one goes";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The lot editor opened on the developer's first lot as above, its chooser then hidden; a right
// click on the lot's ground shows the main menu, a click on its "Set Lot Compatibilities..." row
// the lot's compatibilities.
const sGameRunResult& LoteditMenuRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-menu";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinShowWindow(\"0x091c91b9\", 0, 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 335 95; sleep 0.5\n"
                   "xdotool click 3; sleep 2\n"
                   "shoot menu\n"
                   "xdotool mousemove 400 191; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot compat\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditMenuRunPrefetched = PrefetchPlay([] { LoteditMenuRun(); });

// The developer's network lot chooser, opened through its layout, lists the city's network lots;
// "Edit" on the first opens the network lot editor on it. With the chooser hidden, the editor's
// menu opens the network lot's compatibilities.
const sGameRunResult& NetworkLotRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-netlots";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x09aad0f1\", 0, \"0x89aad0f0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n"
                  "vyrapp.GameDelay(\"time\", 20000)\n"
                  "vyrapp.KWWinShowWindow(\"0x09aad0f1\", 0, 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "shoot editor\n"
                   "wait_for hidden 240 90 E0E0E0 =\n"
                   "xdotool mousemove 335 95; sleep 0.5\n"
                   "xdotool click 3; sleep 2\n"
                   "shoot menu\n"
                   "xdotool mousemove 400 242; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot compat\n";
        return RunGame(run);
    }();
    return result;
}
const bool kNetworkLotRunPrefetched = PrefetchPlay([] { NetworkLotRun(); });

} // namespace

namespace
{

constexpr Uint32 kPlayMenuFill = 0xd6dbff;

// A list's row as the dialogs show it: white, or in the dialog's grey while it is selected.
bool RowSelected(const sScreen& shot, Uint32 x, Uint32 y)
{
    return shot.At(x, y) != 0xffffffu;
}

} // namespace

// The main menu's 25 rows reach from the top of the screen to its foot; in the compatibilities
// dialog the lot's zones 1 to 3, its wealth 1 and its purpose 1 are the selected rows.
TEST(PlayTest, ARightClickOnTheLotsGroundShowsTheMainMenuAndItsCompatibilities)
{
    const sGameRunResult& result = LoteditMenuRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen menu, compat;
    ASSERT_TRUE(menu.Read(result.folder / "menu.ppm")) << result.log;
    ASSERT_TRUE(compat.Read(result.folder / "compat.ppm")) << result.log;
    for (const auto& [x, y] : {std::pair{400u, 4u}, {400u, 240u}, {400u, 470u}, {340u, 200u}})
        EXPECT_EQ(menu.At(x, y), kPlayMenuFill) << x << "," << y << " " << std::hex << menu.At(x, y);
    size_t written = 0;
    for (Uint32 y = 4; y < 470; ++y)
        for (Uint32 x = 340; x < 540; ++x)
            written += menu.At(x, y) != kPlayMenuFill;
    EXPECT_GT(written, 3000u) << "the menu's rows are written";
    const struct
    {
        Uint32 x, y;
        bool selected;
    } rows[] = {
        // Zones 1 to 4, wealths 1 and 2, purposes 1 and 2.
        {100, 95, true},   {100, 115, true},  {100, 135, true}, {100, 158, false},
        {380, 95, true},   {380, 115, false}, {380, 180, true}, {380, 200, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RowSelected(compat, row.x, row.y), row.selected)
            << row.x << "," << row.y << " " << std::hex << compat.At(row.x, row.y);
    // The dialog's grey between its lists, over the chooser's place.
    EXPECT_EQ(compat.At(300, 360), 0xd4d4d4u) << std::hex << compat.At(300, 360);
    ExpectCleanRun(result.log, result.errors);
}

// The chooser lists the developer's network lot; "Edit" shows its prop in the editor's plan; the
// network lot menu has 15 rows, and its compatibilities show the lot's zone 0 and wealth 0.
TEST(PlayTest, TheNetworkLotChooserListsTheCitysNetworkLotsAndEditOpensOne)
{
    const sGameRunResult& result = NetworkLotRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen editor, menu, compat;
    ASSERT_TRUE(editor.Read(result.folder / "editor.ppm")) << result.log;
    ASSERT_TRUE(menu.Read(result.folder / "menu.ppm")) << result.log;
    ASSERT_TRUE(compat.Read(result.folder / "compat.ppm")) << result.log;
    // One row written over the chooser's fill, nothing below it.
    size_t written = 0, below = 0;
    for (Uint32 x = 30; x < 270; ++x)
    {
        for (Uint32 y = 70; y < 90; ++y)
            written += editor.At(x, y) != 0xe0e0e0u;
        for (Uint32 y = 100; y < 280; ++y)
            below += editor.At(x, y) != 0xe0e0e0u;
    }
    EXPECT_GT(written, 100u) << "the lot's row";
    EXPECT_EQ(below, 0u);
    // The prop's rectangle and centre in the plan.
    EXPECT_EQ(editor.At(400, 214), 0xa060a0u) << std::hex << editor.At(400, 214);
    EXPECT_EQ(editor.At(392, 214), 0x800080u) << std::hex << editor.At(392, 214);
    for (const auto& [x, y, fill] : {std::tuple{573u, 100u, true}, {573u, 420u, true},
                                     {400u, 440u, false}})
        EXPECT_EQ(menu.At(x, y) == kPlayMenuFill, fill) << x << "," << y;
    size_t rowInk = 0;
    for (Uint32 y = 100; y < 430; ++y)
        for (Uint32 x = 340; x < 570; ++x)
            rowInk += menu.At(x, y) != kPlayMenuFill;
    EXPECT_GT(rowInk, 2000u) << "the menu's rows are written";
    for (const auto& [x, y, selected] : {std::tuple{300u, 95u, true}, {300u, 115u, false},
                                         {300u, 320u, true}, {300u, 340u, false}})
        EXPECT_EQ(RowSelected(compat, x, y), selected)
            << x << "," << y << " " << std::hex << compat.At(x, y);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The region screen's graphics button, clicked, opens the graphic options; a screenshot is taken
// while the dialog runs, low shadows are chosen and accepted, and another shot taken once it has
// closed.
struct sGraphicsPlay
{
    sGameRunResult run;
    std::vector<Uint8> settings;
};

sGraphicsPlay& GraphicsPlay()
{
    static sGraphicsPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-graphics";
        run.pointer = true;
        // The region screen's graphics button, the low shadows and the accept button.
        run.body = "wait_started\n"
                   "wait_for region 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 460 439; sleep 0.5; xdotool click 1; sleep 3\n"
                   "shoot graphics\n"
                   "xdotool mousemove 230 134; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 444 432; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot closed\n";
        sGraphicsPlay made;
        made.run = RunGame(run);
        if (made.run.skipped.empty())
            made.settings = ReadPlaySettings(made.run.user / "Varnholt 4.cfg");
        return made;
    }();
    return play;
}

// A second start with the first run's settings, in which the clock was left shown, opens an
// empty city.
sGameRunResult& ClockPlay()
{
    static sGameRunResult result = []
    {
        sGraphicsPlay& graphics = GraphicsPlay();
        if (!graphics.run.skipped.empty() || graphics.settings.size() != kPlaySettingsSize)
        {
            sGameRunResult skipped;
            skipped.skipped = graphics.run.skipped.empty() ? "no settings from the first run"
                                                           : graphics.run.skipped;
            return skipped;
        }
        const fs::path seed = PlayFolder("vh-play-clock-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        fs::copy(graphics.run.user, seed, fs::copy_options::recursive);
        std::vector<Uint8> settings = graphics.settings;
        settings[kPlayClockShownAt] = 1;
        WritePlaySettings(seed / "Varnholt 4.cfg", settings);
        sGameRun run;
        run.folderName = "vh-play-clock";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The player's folder is the first run's, laid in before the game starts.
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        run.body = "wait_started\nsleep 15\nwait_city screen\nsleep 2\nshoot screen\n";
        return RunGame(run);
    }();
    return result;
}
const bool kClockPlayPrefetched = PrefetchPlay([] { ClockPlay(); });

} // namespace

// The graphic options dialog covers the region screen with its panel; its accepted choice is
// saved with the first-time byte cleared, and a start with the clock left shown opens the city
// with the clock window over it, its time in white on its dark face.
TEST(PlayTest, TheGraphicOptionsAreSavedAndTheClockOpensWithTheCity)
{
    sGraphicsPlay& graphics = GraphicsPlay();
    if (!graphics.run.skipped.empty())
        GTEST_SKIP() << graphics.run.skipped;
    const fs::path folder = PlayFolder("vh-play-graphics");
    sScreen dialog;
    ASSERT_TRUE(dialog.Read(folder / "graphics.ppm")) << graphics.run.log;
    sScreen closed;
    ASSERT_TRUE(closed.Read(folder / "closed.ppm")) << graphics.run.log;
    constexpr Uint32 kDialogFill = 0xecf0e2;
    for (const auto& [x, y] : {std::pair{25u, 455u}, {610u, 30u}, {300u, 450u}})
    {
        EXPECT_EQ(dialog.At(x, y), kDialogFill) << x << "," << y << " " << std::hex
                                                << dialog.At(x, y);
        EXPECT_NE(closed.At(x, y), kDialogFill) << "gone once accepted " << x << "," << y;
    }
    ASSERT_EQ(graphics.settings.size(), kPlaySettingsSize) << graphics.run.log;
    EXPECT_EQ(graphics.settings[kPlayGraphicsAt], 0) << "the first-time byte";
    EXPECT_EQ(graphics.settings[kPlayGraphicsAt + 3], 1) << "low shadows";
    ExpectCleanRun(graphics.run.log, graphics.run.errors);

    sGameRunResult& clock = ClockPlay();
    if (!clock.skipped.empty())
        GTEST_SKIP() << clock.skipped;
    sScreen screen;
    ASSERT_TRUE(screen.Read(clock.folder / "screen.ppm")) << clock.log;
    constexpr Uint32 kClockFace = 0x2e402c;
    EXPECT_EQ(screen.At(550, 39), kClockFace) << std::hex << screen.At(550, 39);
    EXPECT_EQ(screen.At(500, 11), kClockFace) << std::hex << screen.At(500, 11);
    Uint32 light = 0;
    for (Uint32 y = 14; y < 36; ++y)
        for (Uint32 x = 504; x < 600; ++x)
            light += (screen.At(x, y) & 0xff) > 0xc0;
    EXPECT_GT(light, 20u) << "the time's characters";
    const std::vector<Uint8> after = ReadPlaySettings(clock.user / "Varnholt 4.cfg");
    ASSERT_EQ(after.size(), kPlaySettingsSize);
    EXPECT_EQ(after[kPlayGraphicsAt + 3], 1) << "the second start kept the player's shadows";
    ExpectCleanRun(clock.log, clock.errors);
}

namespace
{

// Started without its intro: the splash as soon as it shows, and how many milliseconds later
// the region screen's panel was seen; then the region screen twice, a few seconds apart.
const sGameRunResult& DriftPlay()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-drift";
        run.body = "j=0\n"
                   "while [ $j -lt 480 ]; do\n"
                   "  shoot splash\n"
                   "  [ \"$(pixel splash " + std::to_string(kPlaySplashX) + " " +
                   std::to_string(kPlaySplashY) + ")\" = " + Hex(kPlaySplashFill) +
                   " ] && break\n"
                   "  sleep 0.1; j=$((j + 1))\n"
                   "done\n"
                   "shown=$(date +%s%N)\n"
                   "wait_for early 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "echo $((($(date +%s%N) - shown) / 1000000)) >\"$folder/handover.txt\"\n"
                   "wait_started\n"
                   "sleep 2\n"
                   "shoot early\n"
                   "sleep 5\n"
                   "shoot later\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDriftPlayPrefetched = PrefetchPlay([] { DriftPlay(); });

} // namespace

// Translucent white puffs drift over the region picture: over the dark above the region they
// show as greys, over the tiles as their green gone paler; a few seconds later they have moved,
// while the panel in front of them keeps its colour.
TEST(PlayTest, TheRegionScreenShowsDriftingSpritesOverItsPicture)
{
    const sGameRunResult& run = DriftPlay();
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    sScreen early;
    sScreen later;
    ASSERT_TRUE(early.Read(run.folder / "early.ppm")) << run.log;
    ASSERT_TRUE(later.Read(run.folder / "later.ppm")) << run.log;
    ASSERT_EQ(early.width, 640u);
    ASSERT_EQ(early.height, 480u);
    // Above the region's top corner nothing but the sprites is drawn.
    size_t other = 0;
    for (Uint32 y = 0; y < 25; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            other += early.At(x, y) != 0 && !UnderSprite(early.At(x, y), 0);
    EXPECT_EQ(other, 0u) << "only white at the sprites' alpha lies over the dark";
    // Above the panel: greys over the dark, the tiles' fill gone paler, and both moved on.
    size_t grey = 0;
    size_t paler = 0;
    size_t moved = 0;
    for (Uint32 y = 0; y < 420; y += 2)
        for (Uint32 x = 0; x < 640; x += 2)
        {
            const Uint32 pixel = early.At(x, y);
            grey += UnderSprite(pixel, 0);
            paler += UnderSprite(pixel, kPlayTileFill);
            moved += pixel != later.At(x, y);
        }
    EXPECT_GT(grey + paler, 1000u) << "no sprite over the picture: " << grey << " over the dark";
    EXPECT_GT(moved, 200u) << "the sprites stood still";
    for (auto [x, y] : {std::pair{100u, 440u}, {200u, 470u}})
    {
        EXPECT_EQ(early.At(x, y), kPlayPanelFill) << "the panel lies over the sprites";
        EXPECT_EQ(later.At(x, y), kPlayPanelFill);
    }
    ExpectCleanRun(run.log, run.errors);
}

// Without the intro the game opens on the splash, centred on black, which hands over to the
// region screen by itself once it has shown for three seconds.
TEST(PlayTest, WithoutTheIntroTheSplashShowsForThreeSecondsBeforeTheRegionScreen)
{
    const sGameRunResult& run = DriftPlay();
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    sScreen splash;
    ASSERT_TRUE(splash.Read(run.folder / "splash.ppm")) << run.log;
    for (auto [x, y] : {std::pair{kPlaySplashX, kPlaySplashY}, {500u, 320u}})
        EXPECT_EQ(splash.At(x, y), kPlaySplashFill) << x << "," << y;
    EXPECT_EQ(splash.At(20, 20), 0u) << "black around the splash";
    const std::string handover = ReadAll(run.folder / "handover.txt");
    ASSERT_FALSE(handover.empty()) << run.log;
    const long milliseconds = std::atol(handover.c_str());
    // Seen a moment after it was first drawn, and the panel a moment after the screen came.
    EXPECT_GE(milliseconds, 2400) << "handed over before its three seconds";
    EXPECT_LE(milliseconds, 30000) << "the splash stayed";
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser then hidden; a click in its plan
// gives it the keys and T opens the lot texture list, which stays open for the screenshot.
const sGameRunResult& LoteditTextureRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-lotedit-textures";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinShowWindow(\"0x091c91b9\", 0, 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 560 120; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool key t; sleep 2\n"
                   "shoot textures\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditTextureRunPrefetched = PrefetchPlay([] { LoteditTextureRun(); });

// The editor opened as above, its chooser hidden; B lists the buildings with the family of small
// homes first, which is chosen and placed by a click on the lot's free ground; with the editor
// moved aside, R builds the lot in the city with a member of the family and N stands the next
// member in its place.
const sGameRunResult& LoteditVariantRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-lotedit-variant";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinShowWindow(\"0x091c91b9\", 0, 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 560 120; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool key b; sleep 2\n"
                   "shoot chooser\n"
                   "xdotool mousemove 160 98; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 298 400; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 340 340; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot placed\n"
                   // The editor's title bar dragged to the right uncovers the city's corner.
                   "xdotool mousemove 450 52; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.5\n"
                   "xdotool mousemove 520 52; sleep 0.3\n"
                   "xdotool mousemove 620 52; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool key r; sleep 3\n"
                   "shoot before\n"
                   "xdotool key n; sleep 3\n"
                   "shoot after\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditVariantRunPrefetched = PrefetchPlay([] { LoteditVariantRun(); });

} // namespace

// The texture list shows the paving's own picture beside its id, brown with its noise, and a red
// square for each texture of the data set that has no picture.
TEST(PlayTest, TheLotEditorsTextureListShowsEachTexturesPicture)
{
    const sGameRunResult& result = LoteditTextureRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen textures;
    ASSERT_TRUE(textures.Read(result.folder / "textures.ppm")) << result.log;
    Uint32 brown = 0, red = 0;
    for (Uint32 y = 92; y < 122; ++y)
        for (Uint32 x = 232; x < 260; ++x)
        {
            const Uint32 pixel = textures.At(x, y);
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            brown += r > g && g > b && g > 0x40;
            red += textures.At(x, y + 34) == 0xff0000u;
        }
    EXPECT_GT(brown, 600u) << "the paving's picture\n" << result.log;
    EXPECT_GT(red, 600u) << "a texture without a picture";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The walls of the data set's two small homes, shaded as they may be: the cottage's sand, its
// green and blue near its red, and the town house's brick, both well below it; the cottage's
// tiles lie between them. The fx forms are the same tests for the script's waits.
bool CottageSand(int r, int g, int b)
{
    return r > g && g > b && g * 10 >= r * 8 && b * 10 >= r * 6;
}
bool TownHouseBrick(int r, int g, int b)
{
    return r > g && g > b && r - b > 60 && g * 100 < r * 56 && b * 100 < r * 40;
}
constexpr const char* kCottageSandFx = "r>g && g>b && g*10>=r*8 && b*10>=r*6";
constexpr const char* kTownHouseBrickFx = "r>g && g>b && r-b>60/255 && g*100<r*56 && b*100<r*40";

// The asphalt of the road ring around the displayed lot, dark and nearly grey; the sky beyond
// the city's edge is darker still.
bool RingAsphalt(int r, int g, int b)
{
    return std::abs(r - g) < 8 && std::abs(b - g) < 12 && g > 0x20 && g < 0x50;
}
constexpr const char* kRingAsphaltFx = "abs(r-g)<8/255 && abs(b-g)<12/255 && g>32/255 && g<80/255";

// The pixels of the shot's rectangle [x0, x1) x [y0, y1) that pass the test.
template <typename tTest>
Uint32 CountPixels(const sScreen& shot, Uint32 x0, Uint32 y0, Uint32 x1, Uint32 y1, tTest test)
{
    Uint32 found = 0;
    for (Uint32 y = y0; y < y1; ++y)
        for (Uint32 x = x0; x < x1; ++x)
        {
            const Uint32 pixel = shot.At(x, y);
            found += test(pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff);
        }
    return found;
}

} // namespace

// The family's first member, the cottage, stands on the lot at the city's corner with its pale
// walls; N puts the town house in its place, of brick. Far out as the view is, each shows a few
// pixels of its walls.
TEST(PlayTest, NStandsTheNextMemberOfTheFamilyOnTheLotEditorsLot)
{
    const sGameRunResult& result = LoteditVariantRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, after;
    ASSERT_TRUE(before.Read(result.folder / "before.ppm")) << result.log;
    ASSERT_TRUE(after.Read(result.folder / "after.ppm")) << result.log;
    const auto count = [](const sScreen& shot, auto test)
    { return CountPixels(shot, 280, 200, 350, 260, test); };
    EXPECT_GT(count(before, CottageSand), 3u) << result.log;
    EXPECT_EQ(count(before, TownHouseBrick), 0u);
    EXPECT_EQ(count(after, CottageSand), 0u);
    EXPECT_GT(count(after, TownHouseBrick), 3u);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser hidden and the city view
// zoomed in on the lot at the city's corner, as opening the editor points the camera there.
const std::string kLoteditCloseUpLua =
    "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
    "vyrapp.GameDelay(\"time\", 1000)\n"
    "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
    "vyrapp.GameDelay(\"frames\", 10)\n"
    "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
    "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n"
    "vyrapp.GameDelay(\"frames\", 10)\n"
    "vyrapp.KWWinShowWindow(\"0x091c91b9\", 0, 0)\n"
    "vyrapp.Zoom4()\n";
// A click in the plan gives the editor the keys; its title bar dragged to the right uncovers the
// view's middle, where the lot is looked at.
const std::string kLoteditKeysBody = "xdotool mousemove 560 120; sleep 0.5\n"
                                     "xdotool click 1; sleep 1\n";
const std::string kLoteditAsideBody = "xdotool mousemove 450 52; sleep 0.5\n"
                                      "xdotool mousedown 1; sleep 0.5\n"
                                      "xdotool mousemove 520 52; sleep 0.3\n"
                                      "xdotool mousemove 620 52; sleep 0.5\n"
                                      "xdotool mouseup 1; sleep 1\n";
// Where the lot's house stands in the close view, and the lot with its ring of road.
constexpr Uint32 kLoteditHouse[4] = {200, 110, 360, 240};
constexpr Uint32 kLoteditRing[4] = {100, 40, 470, 300};

// The rectangle as the script's wait_count takes it: left, top, width and height.
std::string WaitRect(const Uint32 (&rect)[4])
{
    return std::to_string(rect[0]) + " " + std::to_string(rect[1]) + " " +
           std::to_string(rect[2] - rect[0]) + " " + std::to_string(rect[3] - rect[1]);
}

// B lists the buildings and the town house, the list's fourth row, is placed by a click on the
// lot's free ground; the city still shows the lot as it was opened, with the cottage, until R
// builds it again from the edited lot. The script waits for what a player would look for.
const sGameRunResult& LoteditRebuildRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-lotedit-rebuild";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = kLoteditCloseUpLua + "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const std::string house = WaitRect(kLoteditHouse);
        run.body = "wait_file ready.bmp\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n" +
                   kLoteditKeysBody +
                   "xdotool key b\n"
                   // The chooser's white list where the plan was.
                   "wait_for chooser 325 200 FFFFFF !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 160 134; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 298 400; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 340 340; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n" +
                   kLoteditAsideBody + "wait_count before " + house + " '" + kCottageSandFx +
                   "' -gt 300\n"
                   "xdotool key r\n"
                   "wait_count after " +
                   house + " '" + kTownHouseBrickFx + "' -gt 300\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditRebuildRunPrefetched = PrefetchPlay([] { LoteditRebuildRun(); });

// The camera is sent to cell (30, 30), far from the lot; G brings it back. Where the camera
// looks is read through the net command port before and after (a script that waits would run
// a modal wait and take the keys).
const sGameRunResult& LoteditGoToRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-lotedit-goto";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -Developer -NetCommandGenerator:on";
        run.lua = kLoteditCloseUpLua + "vyrapp.SetViewTarget(\"cell\", 30, 30)\n"
                                       "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        const std::string ring = WaitRect(kLoteditRing);
        run.body =
            "target() {\n"
            "  ask 'GetViewTarget\\n' \"$folder/$1.txt\" 60\n"
            "}\n"
            "wait_file ready.bmp\n"
            "wait_for plan 400 68 808080 !=\n"
            "sleep 1\n" +
            kLoteditKeysBody + kLoteditAsideBody +
            // Grass all over the view's middle once the editor is out of it.
            "wait_count away " + ring + " 'g>r+10/255 && g>b+10/255' -gt " +
            std::to_string((kLoteditRing[2] - kLoteditRing[0]) *
                           (kLoteditRing[3] - kLoteditRing[1]) * 9 / 10) +
            "\n"
            "sleep 1\n"
            "shoot away\n"
            "target away\n"
            "xdotool key g\n"
            "wait_count back " +
            ring + " '" + kRingAsphaltFx +
            "' -gt 10000\n"
            "sleep 1\n"
            "target back\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditGoToRunPrefetched = PrefetchPlay([] { LoteditGoToRun(); });

// The point the camera looks at, as the net command port's GetViewTarget gives it after its
// result code; none when the reply is not that.
std::optional<std::array<float, 3>> ViewTarget(const std::string& reply)
{
    int code = -1;
    std::array<float, 3> target{};
    if (std::sscanf(reply.c_str(), "%d %f %f %f", &code, &target[0], &target[1], &target[2]) != 4 ||
        code != 0)
        return std::nullopt;
    return target;
}

} // namespace

// Before R the lot at the city's corner still carries the cottage, whose sand walls fill the
// house's place; after it the town house placed in the plan stands there in brick, inside the
// road ring drawn again around the rebuilt lot.
TEST(PlayTest, RBuildsTheEditedLotAgainInTheCity)
{
    const sGameRunResult& result = LoteditRebuildRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, after;
    ASSERT_TRUE(before.Read(result.folder / "before.ppm")) << result.log;
    ASSERT_TRUE(after.Read(result.folder / "after.ppm")) << result.log;
    const auto [x0, y0, x1, y1] = kLoteditHouse;
    const Uint32 sandBefore = CountPixels(before, x0, y0, x1, y1, CottageSand);
    const Uint32 brickBefore = CountPixels(before, x0, y0, x1, y1, TownHouseBrick);
    const Uint32 sandAfter = CountPixels(after, x0, y0, x1, y1, CottageSand);
    const Uint32 brickAfter = CountPixels(after, x0, y0, x1, y1, TownHouseBrick);
    EXPECT_GT(sandBefore, 300u) << "the cottage as the lot was opened\n" << result.log;
    EXPECT_LT(brickBefore * 10, sandBefore) << brickBefore;
    EXPECT_GT(brickAfter, 300u) << "the placed town house";
    EXPECT_LT(sandAfter * 10, brickAfter) << sandAfter;
    const auto [rx0, ry0, rx1, ry1] = kLoteditRing;
    EXPECT_GT(CountPixels(after, rx0, ry0, rx1, ry1, RingAsphalt), 10000u) << "the road ring";
    ExpectCleanRun(result.log, result.errors);
}

// With the camera far off, the view's middle is bare grass; G brings the lot back into it, with
// its road ring and the cottage. The camera looks at cell (2, 2), the middle of the one-cell lot
// and its ring, on the ground there, which the editor raised 16 above the empty city's.
TEST(PlayTest, GPointsTheCameraAtTheEditedLot)
{
    const sGameRunResult& result = LoteditGoToRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen away, back;
    ASSERT_TRUE(away.Read(result.folder / "away.ppm")) << result.log;
    ASSERT_TRUE(back.Read(result.folder / "back.ppm")) << result.log;
    const auto [x0, y0, x1, y1] = kLoteditRing;
    const auto grass = [](int r, int g, int b) { return g > r + 10 && g > b + 10; };
    EXPECT_GT(CountPixels(away, x0, y0, x1, y1, grass), (x1 - x0) * (y1 - y0) * 9 / 10);
    EXPECT_EQ(CountPixels(away, x0, y0, x1, y1, RingAsphalt), 0u);
    EXPECT_EQ(CountPixels(away, x0, y0, x1, y1, CottageSand), 0u);
    EXPECT_GT(CountPixels(back, x0, y0, x1, y1, RingAsphalt), 10000u) << result.log;
    EXPECT_GT(CountPixels(back, x0, y0, x1, y1, CottageSand), 300u);

    const std::optional<std::array<float, 3>> from =
        ViewTarget(ReadAll(result.folder / "away.txt"));
    const std::optional<std::array<float, 3>> to = ViewTarget(ReadAll(result.folder / "back.txt"));
    ASSERT_TRUE(from && to) << ReadAll(result.folder / "away.txt") << "\n"
                            << ReadAll(result.folder / "back.txt");
    EXPECT_EQ((*from)[0], 488.0f);
    EXPECT_EQ((*from)[2], 488.0f);
    EXPECT_EQ((*to)[0], 32.0f);
    EXPECT_EQ((*to)[2], 32.0f);
    EXPECT_NEAR((*to)[1], (*from)[1] + 16.0f, 0.01f);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// Where the preferences record keeps the tips window's check button and the tip it showed last.
constexpr Uint32 kPlayTipsCheckAt = 5879;
constexpr Uint32 kPlayLastTipAt = 5880;

// A first start with the tips left on. The script clicks the region screen's graphic options
// button, whose dialog runs modally, and the dialog's accept button inside that run; then opens
// a city, where the tips window shows a tip; steps to the next, switches the check button off
// and closes the window; and last accepts the graphic options of the city's options panel, which
// saves the preferences. Each snapshot is named after what the clicks answered.
struct sTipsPlay
{
    sGameRunResult run;
    std::vector<std::string> snapshots;
    std::vector<Uint8> settings;
    sScreen graphics;
    sScreen first;
    sScreen next;
    sScreen closed;
    bool read = false;
};

sTipsPlay& TipsPlay()
{
    static sTipsPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-tips";
        run.tips = true;
        // After each click the script yields before it waits: the click's dialog then runs
        // from the frame's own loop, which goes on resuming the script. Waited for at once, the
        // dialog would run inside the script's own wait, and the script would stand still until
        // the dialog ended.
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  coroutine.yield() vyrapp.GameDelay(\"frames\", 10) coroutine.yield()\n"
            "  return tostring(r) end\n"
            "local function look(name) vyrapp.TakeSnapshot(name .. \".bmp\", 0, 0, 64, 48)\n"
            "  vyrapp.GameDelay(\"time\", 2500) end\n"
            "local opened = press(\"0x098f4f6c\")\n"
            "look(\"graphics_\" .. opened)\n"
            "local accepted = press(\"0xea57da59\")\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 3000)\n"
            "look(\"first_\" .. accepted)\n"
            "local nextTip = press(\"0x2a3ea604\")\n"
            "look(\"next_\" .. nextTip)\n"
            "local check = press(\"0xaa3be181\")\n"
            "local close = press(\"0xaa3be170\")\n"
            "look(\"closed_\" .. check .. \"_\" .. close)\n"
            "local options = press(\"0x8988bc94\")\n"
            "local graphics = press(\"0x098f4f6c\")\n"
            "local saved = press(\"0xea57da59\")\n"
            "look(\"saved_\" .. options .. \"_\" .. graphics .. \"_\" .. saved)\n";
        run.body = "wait_started\n"
                   "wait_file 'graphics_*.bmp'; sleep 1; shoot graphics\n"
                   "wait_file 'first_*.bmp'; sleep 1; shoot first\n"
                   "wait_file 'next_*.bmp'; sleep 1; shoot next\n"
                   "wait_file 'closed_*.bmp'; sleep 1; shoot closed\n"
                   "wait_file 'saved_*.bmp'; sleep 1\n";
        sTipsPlay made;
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        const fs::path& folder = made.run.folder;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                made.snapshots.push_back(entry.path().filename().string());
        std::sort(made.snapshots.begin(), made.snapshots.end());
        made.settings = ReadPlaySettings(made.run.user / "Varnholt 4.cfg");
        made.read = made.graphics.Read(folder / "graphics.ppm") &&
                    made.first.Read(folder / "first.ppm") && made.next.Read(folder / "next.ppm") &&
                    made.closed.Read(folder / "closed.ppm");
        return made;
    }();
    return play;
}
const bool kTipsPlayPrefetched = PrefetchPlay([] { TipsPlay(); });

// The pixels of the tips window's page, between its title and its buttons, that differ between
// the two screens.
size_t TipPageDifference(const sScreen& one, const sScreen& other)
{
    size_t differ = 0;
    for (Uint32 y = 120; y < 332; ++y)
        for (Uint32 x = 126; x < 514; ++x)
            differ += one.At(x, y) != other.At(x, y);
    return differ;
}

} // namespace

// A script clicks a button that opens a modal dialog and goes on inside the dialog's run: the
// graphic options dialog covers the region screen, and its accept button closes it. In the city
// the tips window shows a page of the data set's tips over the view; Next shows another; the
// check button switched off and the window closed, the city is seen again, and the preferences
// the options panel's graphic options save keep the check button off and the tip shown last.
TEST(PlayTest, AScriptGoesOnInAModalDialogAndTheTipsStepThroughTheDataSet)
{
    sTipsPlay& play = TipsPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    EXPECT_EQ(play.snapshots,
              (std::vector<std::string>{"closed_0_0.bmp", "first_0.bmp", "graphics_0.bmp",
                                        "next_0.bmp", "saved_0_0_0.bmp"}))
        << play.run.log;
    ASSERT_TRUE(play.read) << play.run.log;
    constexpr Uint32 kDialogFill = 0xecf0e2;
    EXPECT_EQ(play.graphics.At(25, 455), kDialogFill) << std::hex << play.graphics.At(25, 455);
    // The tips window's face around its page, and the page's white with a tip's text in it.
    for (const sScreen* screen : {&play.first, &play.next})
    {
        EXPECT_EQ(screen->At(114, 84), kDialogFill) << std::hex << screen->At(114, 84);
        EXPECT_EQ(screen->At(520, 390), kDialogFill) << std::hex << screen->At(520, 390);
        size_t white = 0, ink = 0;
        for (Uint32 y = 120; y < 332; ++y)
            for (Uint32 x = 126; x < 514; ++x)
            {
                const Uint32 pixel = screen->At(x, y);
                white += pixel == 0xffffffu;
                ink += (pixel >> 16 & 0xff) < 0x80 && (pixel >> 8 & 0xff) < 0x80 &&
                       (pixel & 0xff) < 0x80;
            }
        EXPECT_GT(white, 388u * 212u / 2) << "the page";
        EXPECT_GT(ink, 200u) << "the tip's text";
    }
    EXPECT_GT(TipPageDifference(play.first, play.next), 200u) << "Next shows another tip";
    EXPECT_NE(play.closed.At(114, 84), kDialogFill) << "the window is gone";
    EXPECT_TRUE(Grassy(play.closed.At(320, 150))) << std::hex << play.closed.At(320, 150);
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << play.run.log;
    EXPECT_EQ(play.settings[kPlayTipsCheckAt], 0) << "the check button switched off";
    Uint32 last = 0;
    for (Uint32 i = 0; i < 4; ++i)
        last |= Uint32(play.settings[kPlayLastTipAt + i]) << (8 * i);
    EXPECT_TRUE(last == 0x4a3ea601 || last == 0x4a3ea602 || last == 0x4a3ea603)
        << std::hex << last;
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

const sCityPlay& AdvisorPanelPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-advisor-panel",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.SetCityEstablished(true)\n"
        "vyrapp.ZurSpeedFast()\n"
        "vyrapp.GameDelay(\"time\", 6000)\n"
        "vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local advisors = vyrapp.KWWinClickButton(\"0x49edf9b7\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "vyrapp.TakeSnapshot(\"overview_\" .. tostring(advisors) .. \".bmp\", 0, 0, 640, 480)\n"
        "local planning = vyrapp.KWWinClickButton(\"0xca15c7cf\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "vyrapp.TakeSnapshot(\"small_\" .. tostring(planning) .. \".bmp\", 0, 0, 640, 480)\n"
        "local larger = vyrapp.KWWinClickButton(\"0x2a84b45a\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "vyrapp.TakeSnapshot(\"large_\" .. tostring(larger) .. \".bmp\", 0, 0, 640, 480)\n",
        14);
    return play;
}
const bool kAdvisorPanelPlayPrefetched = PrefetchPlay([] { AdvisorPanelPlay(); });

// The green title pixels of good news in the area.
size_t GreenTitlePixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right,
                        Uint32 bottom)
{
    size_t green = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const int r = static_cast<int>(pixel >> 16 & 0xff);
            const int g = static_cast<int>(pixel >> 8 & 0xff);
            const int b = static_cast<int>(pixel & 0xff);
            green += g > r + 40 && g > b + 20 && g < 170;
        }
    return green;
}

} // namespace

// The planning advisor's button of the advisors' panel opens its small panel in the top right
// corner: the advisor's head on its pale square and the greeting in the green of good news in
// its advice list; the panel's larger button swaps it for the large panel with the same advice.
TEST(PlayTest, TheMayorPanelOpensTheAdvisorsAndThePlannersPanelShowsItsGreeting)
{
    const sCityPlay& play = AdvisorPanelPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots, (std::vector<std::string>{"large_0.bmp", "overview_0.bmp", "small_0.bmp"}))
        << play.log;
    const fs::path folder = PlayFolder("vh-play-advisor-panel");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    {
        const fs::path ppm = folder / (name + ".ppm");
        const std::string convert =
            "convert '" + (folder / name).string() + "' -depth 8 '" + ppm.string() + "'";
        return std::system(convert.c_str()) == 0 && screen.Read(ppm) && screen.height == 480;
    };
    sScreen overview, small, large;
    ASSERT_TRUE(read("overview_0.bmp", overview));
    ASSERT_TRUE(read("small_0.bmp", small));
    ASSERT_TRUE(read("large_0.bmp", large));
    constexpr Uint32 kPanelFill = 0x2e402c;
    // The Mayor panel's Advisors button opens the panel on its overview of the advisors, from
    // (340, 0).
    EXPECT_EQ(overview.At(344, 150), kPanelFill) << std::hex << overview.At(344, 150);
    // The small panel, 320 by 200, from (320, 0); its head's square at (328, 28) and its list
    // from (400, 28) to (636, 196).
    EXPECT_EQ(small.At(324, 150), kPanelFill) << std::hex << small.At(324, 150);
    EXPECT_GT(GreenTitlePixels(small, 400, 28, 636, 196), 80u) << "the greeting's green title";
    // The large panel, 420 by 300, from (220, 0), below the advice ticker's right end; its list
    // from (332, 28) to (636, 296).
    EXPECT_EQ(large.At(224, 288), kPanelFill) << std::hex << large.At(224, 288);
    EXPECT_GT(GreenTitlePixels(large, 332, 28, 636, 296), 80u) << "the greeting, large";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// An advisor's head in the data set: its coat's colour, as its front shows it, shaded by the
// light from above.
struct sPanelHead
{
    const char* post;
    Uint32 coat;
};
constexpr sPanelHead kPanelHeads[] = {
    {"utilities", 0xe0a020}, {"safety", 0xc02828},  {"health", 0x30a0a0},   {"planning", 0x3a8a3a},
    {"finance", 0x283c78},   {"traffic", 0x7040a0}, {"education", 0xc06a90}};

Uint32 CoatFront(Uint32 coat)
{
    Uint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((coat >> shift & 0xff) * 65 / 100) << shift;
    return out;
}

bool NearColour(Uint32 a, Uint32 b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)) >
            tolerance)
            return false;
    return true;
}

// The pixels of the area within a few steps of the colour.
size_t PixelsNear(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom,
                  Uint32 colour)
{
    size_t count = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            count += NearColour(screen.At(x, y), colour, 6);
    return count;
}

} // namespace

// Every advisor's face window shows that advisor's head: in the overview each of the seven
// squares holds a head in its own advisor's coat and no other's, on the square's pale ground,
// and the planner's small and large panels show the planner's head.
TEST(PlayTest, TheAdvisorsPanelShowsEachAdvisorsHeadInItsFaceWindow)
{
    const sCityPlay& play = AdvisorPanelPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    const fs::path folder = PlayFolder("vh-play-advisor-panel");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    {
        const fs::path ppm = folder / (name + ".heads.ppm");
        const std::string convert =
            "convert '" + (folder / name).string() + "' -depth 8 '" + ppm.string() + "'";
        return std::system(convert.c_str()) == 0 && screen.Read(ppm) && screen.height == 480;
    };
    sScreen overview, small, large;
    ASSERT_TRUE(read("overview_0.bmp", overview)) << play.log;
    ASSERT_TRUE(read("small_0.bmp", small)) << play.log;
    ASSERT_TRUE(read("large_0.bmp", large)) << play.log;
    constexpr Uint32 kFaceFill = 0xdee8e3;
    // The overview's squares of 48 by 48, four in the top row and three below, from (340, 0).
    for (size_t i = 0; i < std::size(kPanelHeads); ++i)
    {
        SCOPED_TRACE(kPanelHeads[i].post);
        const Uint32 left = 340 + 16 + 72 * static_cast<Uint32>(i % 4);
        const Uint32 top = i < 4 ? 28 : 112;
        for (size_t j = 0; j < std::size(kPanelHeads); ++j)
        {
            const size_t coat = PixelsNear(overview, left, top, left + 48, top + 48,
                                           CoatFront(kPanelHeads[j].coat));
            if (i == j)
                EXPECT_GT(coat, 120u) << "the advisor's coat";
            else
                EXPECT_LT(coat, 10u) << "the coat of the " << kPanelHeads[j].post << " advisor";
        }
        EXPECT_TRUE(NearColour(overview.At(left + 1, top + 1), kFaceFill, 2))
            << std::hex << overview.At(left + 1, top + 1);
    }
    // The small panel's square of 64 by 64 at (328, 28) and the large one's of 96 by 96 at
    // (228, 28).
    const Uint32 planning = CoatFront(kPanelHeads[3].coat);
    EXPECT_GT(PixelsNear(small, 328, 28, 392, 92, planning), 200u);
    EXPECT_GT(PixelsNear(large, 228, 28, 324, 124, planning), 450u);
    EXPECT_LT(PixelsNear(large, 228, 28, 324, 124, CoatFront(kPanelHeads[1].coat)), 10u);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A city whose homes grow beside a road with the power plant behind them, which is then
// knocked down, so the homes stand in the dark. Weeks later the Mayor panel's Advisors button
// opens the overview and the utilities advisor's button her small panel; the finance
// advisor's panel follows, with the funds still far from low. The first snapshot is named
// after the buildings that stood before the plant went (the plant and the homes).
const sCityPlay& UnpoweredAdvicePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-unpowered-advice",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.SetCityEstablished(true)\n"
        "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
        "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
        "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
        "vyrapp.ZurSpeedFast()\n"
        // Until homes stand beside the plant, however long a loaded machine takes.
        "local buildings = 0\n"
        "for i = 1, 60 do\n"
        "  vyrapp.GameDelay(\"time\", 1000)\n"
        "  _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
        "  if i >= 15 and buildings > 2 then break end\n"
        "end\n"
        "vyrapp.Demolish(21, 15, 27, 19)\n"
        "local _, razed = vyrapp.GetSimulationDate(\"number\")\n"
        // The utilities advisor looks at the city's figures as the days go, and the advisors
        // count them on the 28th: her warning comes up at the latest some fifty days after the
        // plant went, and stays up for sixty days, then rests for thirty before it may come up
        // again. The panels are opened 55 days after, counted in the game's days however fast
        // they go, with the game paused so that the warning stays as it stands.
        "for i = 1, 800 do\n"
        "  local _, today = vyrapp.GetSimulationDate(\"number\")\n"
        "  if (today or 0) - (razed or 0) >= 55 then break end\n"
        "  vyrapp.GameDelay(\"time\", 250)\n"
        "end\n"
        "vyrapp.ZurSpeedPause()\n"
        "vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.KWWinClickButton(\"0x49edf9b7\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "local utilities = vyrapp.KWWinClickButton(\"0xaa15c795\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "vyrapp.TakeSnapshot(\"utilities_\" .. tostring(utilities) .. \"_\" .. tostring(buildings)\n"
        "  .. \".bmp\", 0, 0, 640, 480)\n"
        "local finance = vyrapp.KWWinClickButton(\"0xaa15c7e2\", 0)\n"
        "vyrapp.GameDelay(\"time\", 2000)\n"
        "vyrapp.TakeSnapshot(\"finance_\" .. tostring(finance) .. \".bmp\", 0, 0, 640, 480)\n",
        28);
    return play;
}
const bool kUnpoweredAdvicePlayPrefetched = PrefetchPlay([] { UnpoweredAdvicePlay(); });

// The pixels of the area near the red of bad news's titles.
size_t RedTitlePixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t red = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const int r = static_cast<int>(pixel >> 16 & 0xff);
            const int g = static_cast<int>(pixel >> 8 & 0xff);
            const int b = static_cast<int>(pixel & 0xff);
            red += r > 120 && r > g + 80 && r > b + 80;
        }
    return red;
}

} // namespace

// Homes without power give the utilities advisor her warning: her small panel's list holds a
// title in the red of bad news, while the finance advisor, whose funds are far from low, has
// nothing to say.
TEST(PlayTest, HomesWithoutPowerBringTheUtilitiesAdvisorsWarningToHerPanel)
{
    const sCityPlay& play = UnpoweredAdvicePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::string utilities, finance;
    unsigned buildings = 0;
    for (const std::string& name : play.snapshots)
    {
        if (name.rfind("utilities_0_", 0) == 0)
            utilities = name;
        else if (name == "finance_0.bmp")
            finance = name;
    }
    ASSERT_FALSE(utilities.empty()) << play.log;
    ASSERT_FALSE(finance.empty()) << play.log;
    ASSERT_EQ(std::sscanf(utilities.c_str(), "utilities_0_%u.bmp", &buildings), 1) << utilities;
    ASSERT_GE(buildings, 2u) << "the plant and a home";
    const fs::path folder = PlayFolder("vh-play-unpowered-advice");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    {
        const fs::path ppm = folder / (name + ".ppm");
        const std::string convert =
            "convert '" + (folder / name).string() + "' -depth 8 '" + ppm.string() + "'";
        return std::system(convert.c_str()) == 0 && screen.Read(ppm) && screen.height == 480;
    };
    sScreen lit, funds;
    ASSERT_TRUE(read(utilities, lit));
    ASSERT_TRUE(read(finance, funds));
    // The small panel's list, from (400, 28) to (636, 196), beside the head.
    EXPECT_EQ(lit.At(324, 150), 0x2e402cu) << std::hex << lit.At(324, 150);
    EXPECT_GT(RedTitlePixels(lit, 400, 28, 636, 196), 80u) << "the warning's red title";
    EXPECT_EQ(funds.At(324, 150), 0x2e402cu) << std::hex << funds.At(324, 150);
    EXPECT_LT(RedTitlePixels(funds, 400, 28, 636, 196), 10u) << "no warning of low funds";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A script that opens an empty city, counts its network pieces, replays a drag with the road
// tool from column 10 to 20 of row 10 and counts them again. The snapshot is named after the
// drag's answer and the two counts.
sCityPlay& ScriptedDragPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-scripted-drag",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local _, before = vyrapp.GetOccupantCount(\"Network\")\n"
        "local drag = vyrapp.PlaceNetwork(\"road\", 10, 10, 20, 10, true)\n"
        "vyrapp.GameDelay(\"frames\", 20)\n"
        "local _, after = vyrapp.GetOccupantCount(\"Network\")\n"
        "vyrapp.TakeSnapshot(\"drag_\" .. drag .. \"_\" .. tostring(before) .. \"_\"\n"
        "  .. tostring(after) .. \".bmp\", 0, 0, 640, 480)\n");
    return play;
}
const bool kScriptedDragPlayPrefetched = PrefetchPlay([] { ScriptedDragPlay(); });

// The first screen row from the top at which the city's ground lies in the column, or none.
std::optional<Uint32> GroundTop(const sScreen& screen, Uint32 x)
{
    for (Uint32 y = 0; y < 420; ++y)
        if (Grassy(screen.At(x, y)))
            return y;
    return std::nullopt;
}

// A city with a road along row 10 and the view on it; the player presses the right button in
// the view's middle, moves the pointer 30 pixels up, just out of the dead zone, holds it there
// a moment (the screen is taken while it is held) and lets go.
struct sRightDragPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen held;
    sScreen released;
    sScreen later;
    bool screensRead = false;
};

sRightDragPlay& RightDragPlay()
{
    static sRightDragPlay play = []
    {
        sRightDragPlay play;
        sGameRun run;
        run.folderName = "vh-play-right-drag";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 10)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The road runs through the screen's middle, where the city's ground is looked for:
        // the script's snapshot says the city is up.
        run.body = "wait_file ready.bmp\n"
                   "sleep 3\n"
                   "shoot before\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "xdotool mousedown 3; sleep 0.3\n"
                   "xdotool mousemove 320 185; sleep 0.1\n"
                   "xdotool mousemove 320 170; sleep 0.3\n"
                   "shoot held\n"
                   "xdotool mouseup 3; sleep 1\n"
                   "shoot released\n"
                   "sleep 2\n"
                   "shoot later\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.before.Read(result.folder / "before.ppm") &&
                           play.held.Read(result.folder / "held.ppm") &&
                           play.released.Read(result.folder / "released.ppm") &&
                           play.later.Read(result.folder / "later.ppm");
        return play;
    }();
    return play;
}
const bool kRightDragPlayPrefetched = PrefetchPlay([] { RightDragPlay(); });

} // namespace

// A scripted drag goes through the road tool as the player's drag does: the road is laid
// between the two cells, while the command itself answers that it placed nothing.
TEST(PlayTest, AScriptedDragWithTheRoadToolLaysTheRoad)
{
    sCityPlay& play = ScriptedDragPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned drag = 0, before = 0, after = 0;
    ASSERT_EQ(std::sscanf(play.snapshots.front().c_str(), "drag_%u_%u_%u.bmp", &drag, &before,
                          &after),
              3)
        << play.snapshots.front();
    EXPECT_EQ(drag, 2u);
    EXPECT_EQ(before, 0u) << "an empty city";
    EXPECT_GE(after, 11u) << "a piece for each of the eleven cells";
    ExpectCleanRun(play.log, play.errors);
}

// Dragging with the right button scrolls the city view: pulled up, the view goes north, so the
// ground lies lower on the screen once the button is let go, and stays there, the scroll having
// stopped with the release.
TEST(PlayTest, ARightButtonDragScrollsTheCityViewUntilReleased)
{
    sRightDragPlay& play = RightDragPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    // The ground's far edge, between the panels: it moves down the screen as the view goes
    // north, and not at all once the button is up.
    for (const Uint32 x : {260u, 320u, 380u, 440u})
    {
        const std::optional<Uint32> before = GroundTop(play.before, x);
        const std::optional<Uint32> released = GroundTop(play.released, x);
        const std::optional<Uint32> later = GroundTop(play.later, x);
        ASSERT_TRUE(before && released && later) << x << "\n" << play.log;
        EXPECT_GT(*released, *before + 20) << x << ": " << *before << " -> " << *released;
        EXPECT_EQ(*later, *released) << x;
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city with the view on its road, as for the right drag; the player turns the wheel a notch
// away from himself and a notch back, clicks the right button on the ground below the view's
// middle, and rests the pointer on the screen's top edge for a moment. The screen is taken after
// each.
struct sViewInputPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen out;
    sScreen in;
    sScreen edged;
    sScreen centred;
    bool screensRead = false;
};

const sViewInputPlay& ViewInputPlay()
{
    static const sViewInputPlay play = []
    {
        sViewInputPlay play;
        sGameRun run;
        run.folderName = "vh-play-view-input";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 10)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_file ready.bmp\n"
                   "xdotool mousemove 320 200; sleep 2\n"
                   "shoot before\n"
                   "xdotool click 4; sleep 1.5\n"
                   "shoot in\n"
                   "xdotool click 5; sleep 1.5\n"
                   "shoot out\n"
                   "xdotool mousemove 320 330; sleep 0.5; xdotool click 3; sleep 1.5\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "shoot centred\n"
                   "xdotool mousemove 320 0; sleep 1\n"
                   "xdotool mousemove 320 200; sleep 1\n"
                   "shoot edged\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.before.Read(result.folder / "before.ppm") &&
                           play.out.Read(result.folder / "out.ppm") &&
                           play.in.Read(result.folder / "in.ppm") &&
                           play.edged.Read(result.folder / "edged.ppm") &&
                           play.centred.Read(result.folder / "centred.ppm");
        return play;
    }();
    return play;
}
const bool kViewInputPlayPrefetched = PrefetchPlay([] { ViewInputPlay(); });

} // namespace

// The city's far edge on the screen follows the player's input: a notch of the wheel away from
// him zooms in a step, taking the edge away from the middle, up the screen, and a notch back
// zooms out to where the view was; a right click on the ground below the middle centres the view
// there, so the ground moves up; the pointer on the top edge scrolls the view north, so the
// ground lies lower again.
TEST(PlayTest, TheWheelZoomsTheTopEdgeScrollsAndARightClickCentresTheView)
{
    const sViewInputPlay& play = ViewInputPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    for (const Uint32 x : {260u, 320u, 380u})
    {
        SCOPED_TRACE(x);
        const std::optional<Uint32> before = GroundTop(play.before, x);
        const std::optional<Uint32> out = GroundTop(play.out, x);
        const std::optional<Uint32> in = GroundTop(play.in, x);
        const std::optional<Uint32> edged = GroundTop(play.edged, x);
        const std::optional<Uint32> centred = GroundTop(play.centred, x);
        ASSERT_TRUE(before && out && in && edged && centred) << play.log;
        EXPECT_LT(*in + 15, *before) << *before << " -> " << *in;
        EXPECT_LE(std::max(*out, *before) - std::min(*out, *before), 3u) << *before << " " << *out;
        EXPECT_LT(*centred + 50, *out) << *out << " -> " << *centred;
        EXPECT_GT(*edged, *centred + 20) << *centred << " -> " << *edged;
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city open, the player types the application window's cheat code into the cheat-code
// dialog.
struct sDoorPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen after;
    bool screensRead = false;
};

sDoorPlay& DoorPlay()
{
    static sDoorPlay play = []
    {
        sDoorPlay play;
        sGameRun run;
        run.folderName = "vh-play-door";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_city before\n"
                   "sleep 2\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "shoot before\n"
                   "xdotool keydown ctrl; sleep 0.3; xdotool key x; sleep 0.3; xdotool keyup ctrl\n"
                   "sleep 1.5\n"
                   "xdotool type --delay 80 OpenDoor; sleep 0.5\n"
                   "xdotool key Return; sleep 2\n"
                   "shoot after\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.before.Read(result.folder / "before.ppm") &&
                           play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kDoorPlayPrefetched = PrefetchPlay([] { DoorPlay(); });

} // namespace

// "OpenDoor" typed into the cheat-code dialog opens the clock window over the city.
TEST(PlayTest, TheApplicationWindowsCheatCodeOpensTheClock)
{
    sDoorPlay& play = DoorPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    constexpr Uint32 kClockFace = 0x2e402c;
    for (const auto& [x, y] : {std::pair{550u, 39u}, {500u, 11u}})
    {
        EXPECT_NE(play.before.At(x, y), kClockFace) << x << "," << y;
        EXPECT_EQ(play.after.At(x, y), kClockFace) << x << "," << y << " " << std::hex
                                                   << play.after.At(x, y);
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city open, the player presses the God panel's Region button and, asked whether to save,
// leaves without saving.
struct sBackPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen city;
    sScreen asked;
    sScreen region;
    bool screensRead = false;
};

constexpr Uint32 kPlayRegionButtonX = 165;
constexpr Uint32 kPlayRegionButtonY = 409;

sBackPlay& BackPlay()
{
    static sBackPlay play = []
    {
        sBackPlay play;
        sGameRun run;
        run.folderName = "vh-play-back";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_city city\n"
                   "sleep 2\n"
                   "xdotool mousemove " + std::to_string(kPlayRegionButtonX) + " " +
                   std::to_string(kPlayRegionButtonY) + "; sleep 0.5; xdotool click 1\n"
                   "wait_for asked " + std::to_string(kPlayQuestionPoints[0].first) + " " +
                   std::to_string(kPlayQuestionPoints[0].second) + " " + Hex(kPlayQuestionFill) +
                   " !=\n"
                   "xdotool mousemove " + std::to_string(kPlayQuitAnswerX) + " " +
                   std::to_string(kPlayQuitAnswerY) + "; sleep 0.5; xdotool click 1\n"
                   "wait_for region 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "sleep 2\n"
                   "shoot region\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.city.Read(result.folder / "city.ppm") &&
                           play.asked.Read(result.folder / "asked.ppm") &&
                           play.region.Read(result.folder / "region.ppm");
        return play;
    }();
    return play;
}
const bool kBackPlayPrefetched = PrefetchPlay([] { BackPlay(); });

} // namespace

// Leaving the city by the God panel's Region button asks first; left without saving, the city
// view goes and the region screen comes back with its panel along the bottom.
TEST(PlayTest, LeavingTheCityForTheRegionShowsTheRegionScreenAgain)
{
    sBackPlay& play = BackPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    EXPECT_EQ(play.city.At(6, 430), kPlayBarFill) << "the city's control bar";
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_EQ(play.asked.At(x, y), kPlayQuestionFill) << x << "," << y;
    for (const auto& [x, y] : {std::pair{100u, 440u}, {200u, 470u}, {420u, 479u}})
        EXPECT_EQ(play.region.At(x, y), kPlayPanelFill) << x << "," << y;
    EXPECT_NE(play.region.At(6, 430), kPlayBarFill) << "the city's control bar is gone";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The utilities table over a city with the power plant standing, and the plant's row in the power
// department's detail, opened with a click on the department's detail button.
struct sPlantDetailPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen table;
    sScreen detail;
    bool read = false;
};

const sPlantDetailPlay& PlantDetailPlay()
{
    static const sPlantDetailPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-plant-detail";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local lot = vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
                  "press(65)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"plant_\" .. lot .. \"_\" .. tostring(buildings) .. \".bmp\", "
                  "0, 0, 64, 48)\n"
                  "press(\"0xaa3ac508\")\n";
        run.body = "wait_file 'plant_*.bmp'\n"
                   "sleep 4\n"
                   "shoot table\n"
                   "xdotool mousemove 88 234; sleep 0.5\n"
                   "xdotool click 1; sleep 3\n"
                   "shoot detail\n";
        const sGameRunResult ran = RunGame(run);
        sPlantDetailPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.read = result.table.Read(ran.folder / "table.ppm") &&
                      result.detail.Read(ran.folder / "detail.ppm");
        return result;
    }();
    return play;
}
const bool kPlantDetailPlayPrefetched = PrefetchPlay([] { PlantDetailPlay(); });

} // namespace

// The power department's detail, opened from the utilities table, lists the standing plant: in
// the load column the figures the power simulator reports for it, where the table showed nothing,
// and its cost beside them.
TEST(PlayTest, ThePowerDetailShowsThePlantsLoad)
{
    const sPlantDetailPlay& play = PlantDetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.detail.width, 640u);
    EXPECT_EQ(PlayDarkPixels(play.table, 205, 228, 260, 242), 0u);
    // The detail is 620 wide, as its background pictures are, and centred.
    EXPECT_GT(PlayDarkPixels(play.detail, 155, 228, 210, 242), 10u) << "the load figures";
    EXPECT_GT(PlayDarkPixels(play.detail, 325, 228, 356, 242), 10u) << "the cost";
    EXPECT_GT(PlayDarkPixels(play.detail, 155, 210, 190, 222), 10u) << "the load caption";
    ExpectCleanRun(play.log, play.errors);
}

// The utilities table names its group in the title and each department in its row, and the power
// department's detail has the department's name for its title.
TEST(PlayTest, TheUtilitiesTableAndThePowerDetailShowTheirNames)
{
    const sPlantDetailPlay& play = PlantDetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.table.width, 640u);
    EXPECT_GT(PlayDarkPixels(play.table, 80, 92, 140, 108), 10u) << "the group's title";
    EXPECT_GT(PlayDarkPixels(play.table, 105, 228, 160, 242), 10u) << "the power department";
    EXPECT_GT(PlayDarkPixels(play.detail, 30, 164, 80, 180), 10u) << "the detail's title";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// In a city, Control+Q asks whether to quit: Cancel keeps the game on, and a second Control+Q
// answered with Quit ends it by itself.
struct sKeyQuitPlay
{
    sGameRunResult run;
    sScreen asked;
    sScreen kept;
    bool read = false;
    bool alive = false;
    int exitCode = -1;
};

const sKeyQuitPlay& KeyQuitPlay()
{
    static const sKeyQuitPlay play = []
    {
        // The quit question, 360 by 130, stands centred across and a third down the screen:
        // its Quit button's middle at (326, 220), Cancel's at (438, 220).
        sGameRun run;
        run.folderName = "vh-play-key-quit";
        run.pointer = true;
        // The script only opens the city (a script that waits would take the keys); Control
        // is held on its own, as the key event reads the modifiers when it is handled.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body =
            "quit_key() {\n"
            "  xdotool keydown ctrl; sleep 0.3; xdotool key q; sleep 0.3; xdotool keyup ctrl\n"
            "}\n"
            "wait_started\n"
            "sleep 15\n"
            "wait_city ready\n"
            "sleep 2\n"
            "xdotool mousemove 320 200; sleep 0.5\n"
            "quit_key\n"
            "wait_for asked 480 180 " +
            Hex(kPlayQuestionFill) +
            " !=\n"
            "xdotool mousemove 438 220; sleep 0.5; xdotool click 1; sleep 2\n"
            "shoot kept\n"
            "kill -0 $pid 2>/dev/null && touch \"$folder/alive.txt\"\n"
            "quit_key\n"
            "wait_for again 480 180 " +
            Hex(kPlayQuestionFill) +
            " !=\n"
            "xdotool mousemove 326 220; sleep 0.5; xdotool click 1\n"
            "j=0\n"
            "while kill -0 $pid 2>/dev/null && [ $j -lt 60 ]; do\n"
            "  sleep 0.5; j=$((j + 1))\n"
            "done\n";
        sKeyQuitPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = play.asked.Read(folder / "asked.ppm") && play.kept.Read(folder / "kept.ppm");
        play.alive = fs::exists(folder / "alive.txt");
        const std::string exit = ReadAll(folder / "exit.txt");
        if (!exit.empty())
            play.exitCode = std::atoi(exit.c_str());
        return play;
    }();
    return play;
}
const bool kKeyQuitPlayPrefetched = PrefetchPlay([] { KeyQuitPlay(); });

} // namespace

TEST(PlayTest, ControlQAsksBeforeQuittingAndCancelKeepsTheGameOn)
{
    const sKeyQuitPlay& play = KeyQuitPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_TRUE(NearColour(play.asked.At(x, y), kPlayQuestionFill))
            << "the question at " << x << "," << y << " " << std::hex << play.asked.At(x, y);
    EXPECT_TRUE(play.alive) << "Cancel ended the game\n" << play.run.errors;
    EXPECT_FALSE(NearColour(play.kept.At(480, 180), kPlayQuestionFill)) << "the question stayed";
    EXPECT_EQ(play.exitCode, 0) << "Quit ends the game by itself\n" << play.run.errors;
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The picture's colour: a magenta no ground, water or panel of the data set shows.
constexpr Uint32 kBackdropColour = 0xc040a0;

bool BackdropTinted(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g + 40 && b > g + 30;
}

// A picture of one colour as a 24-bit bitmap file.
void WriteBackdropPicture(const fs::path& path, Uint32 side, Uint32 colour)
{
    const Uint32 row = side * 3;
    const Uint32 size = 54 + row * side;
    std::string bytes(54, '\0');
    const auto put = [&bytes](size_t at, Uint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, side, 4);
    put(22, side, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, row * side, 4);
    for (Uint32 i = 0; i < side * side; ++i)
    {
        bytes += static_cast<char>(colour & 0xff);
        bytes += static_cast<char>(colour >> 8 & 0xff);
        bytes += static_cast<char>(colour >> 16 & 0xff);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// The game as the build wrote it, in a folder of its own: the program beside a flat background
// picture, under a data folder whose entries lead to the build's data set. The build's own
// program folder stays as it is, for the runs beside this one.
struct sBackdropPlay
{
    std::string skipped;
    sGameRunResult run;
    sScreen screen;
    bool screenRead = false;
};

const sBackdropPlay& BackdropPlay()
{
    static const sBackdropPlay play = []
    {
        sBackdropPlay play;
        const fs::path install = PlayFolder("vh-play-backdrop-install");
        const fs::path program = PrivateInstall(install);
        WriteBackdropPicture(program.parent_path() / "Background2D.bmp", 64, kBackdropColour);

        sGameRun run;
        run.folderName = "vh-play-backdrop";
        run.program = program.string();
        // Centred near the city's upper edge, the view shows the ground below the middle and
        // what lies beyond the city above it.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 4)\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"moved.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_started\n"
                   "wait_file moved.bmp\n"
                   "sleep 3\n"
                   "shoot screen\n";
        play.run = RunGame(run);
        fs::remove_all(install);
        play.skipped = play.run.skipped;
        if (play.skipped.empty())
            play.screenRead = play.screen.Read(play.run.folder / "screen.ppm");
        return play;
    }();
    return play;
}
const bool kBackdropPlayPrefetched = PrefetchPlay([] { BackdropPlay(); });

} // namespace

// A flat background picture in the program's folder shows behind the terrain where the view
// reaches beyond the city; the city's ground is drawn over it.
TEST(PlayTest, ABackgroundPictureShowsBeyondTheCitysGround)
{
    const sBackdropPlay& play = BackdropPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.run.log;
    const sScreen& screen = play.screen;
    size_t tinted = 0;
    size_t looked = 0;
    for (Uint32 y = 40; y < 100; y += 4)
        for (Uint32 x = 140; x < 500; x += 4, ++looked)
            tinted += BackdropTinted(screen.At(x, y));
    EXPECT_GT(tinted, looked * 3 / 4)
        << "the picture's colour above the city's edge " << std::hex << screen.At(320, 60);
    EXPECT_TRUE(Grassy(screen.At(320, 300))) << std::hex << screen.At(320, 300);
    EXPECT_FALSE(BackdropTinted(screen.At(320, 300)));
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The run in which a resident moves in: a script grows homes beside a road and pauses with the
// view on them; the player opens the MyPell panel, moves the first resident the dialog offers
// into a home that stands, opens its information page and its advice again, and chooses its car
// and its figure.
struct sMoveInPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string home;
    std::map<std::string, sScreen> shots;
};

constexpr const char* kPlayMoveInShots[] = {"city",    "dialog", "stranger", "movedin",
                                            "about",   "back",   "cars",     "car",
                                            "figures", "figure", "card"};
// The move-in dialog's OK; on the resident's pages the information button, the information
// page's advice button, the Car and Figure buttons and their pictures; in the choice dialogs the
// first car and the first figure with their OK buttons.
constexpr std::pair<Uint32, Uint32> kPlayMoveInOK = {434, 413};
// The move-in grid's first and fourth residents' buttons.
constexpr std::pair<Uint32, Uint32> kPlayMoveInFirst = {96, 125};
constexpr std::pair<Uint32, Uint32> kPlayMoveInStranger = {252, 125};
constexpr std::pair<Uint32, Uint32> kPlayPellAbout = {362, 392};
// The control bar's pause and slowest speed buttons.
constexpr std::pair<Uint32, Uint32> kPlaySpeedPause = {393, 440};
constexpr std::pair<Uint32, Uint32> kPlaySpeedSlow = {413, 440};
// The advice page's Card button, which opens the resident's card with her name.
constexpr std::pair<Uint32, Uint32> kPlayPellCard = {283, 404};
constexpr std::pair<Uint32, Uint32> kPlayPellAdvice = {362, 395};
constexpr std::pair<Uint32, Uint32> kPlayPellCar = {336, 316};
constexpr std::pair<Uint32, Uint32> kPlayPellFigure = {388, 316};
constexpr std::pair<Uint32, Uint32> kPlayPellCarPicture = {336, 357};
constexpr std::pair<Uint32, Uint32> kPlayPellFigurePicture = {388, 357};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFirstCar = {104, 152};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFirstCarPicture = {104, 121};
constexpr std::pair<Uint32, Uint32> kPlayChoiceCarOK = {436, 411};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFirstFigure = {104, 204};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFigureOK = {436, 335};

sMoveInPlay& MoveInPlay()
{
    static sMoveInPlay play = [] {
        sMoveInPlay play;
        const auto at = ScreenPoint;
        const auto click = [&at](std::pair<Uint32, Uint32> point, const std::string& then)
        { return "xdotool mousemove " + at(point) + "; sleep 0.3; xdotool click 1; sleep 2\n" + then; };
        // The advice's dark letters, the data set's red car and blue figure.
        const std::string dark = "r<0.5 && g<0.5 && b<0.5";
        const std::string red = "r>0.5 && g<0.35 && b<0.3";
        const std::string blue = "b>0.6 && r<0.4";
        sGameRun run;
        run.folderName = "vh-play-move-in";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  // Until three homes go up beside the plant, for a minute at most, and then
                  // a week of the city's time while they are finished and lived in. Counted in
                  // the city's days, not in seconds: homes that stood lived in may be left empty
                  // after some months, which took less than twenty seconds on an idle machine.
                  "for i = 1, 60 do\n"
                  "  vyrapp.GameDelay(\"time\", 1000)\n"
                  "  local _, standing = vyrapp.GetOccupantCount(\"Building\")\n"
                  "  if (standing or 0) >= 4 then break end\n"
                  "end\n"
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "for i = 1, 120 do\n"
                  "  vyrapp.GameDelay(\"time\", 250)\n"
                  "  local _, today = vyrapp.GetSimulationDate(\"number\")\n"
                  "  if (today or 0) - (first or 0) >= 7 then break end\n"
                  "end\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 12, 19)\n"
                  "vyrapp.Zoom2()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
                  "vyrapp.TakeSnapshot(\"grown_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body =
            "wait_started\n"
            "wait_file 'grown_*.bmp'\n"
            "sleep 1\n"
            "shoot city\n" +
            // The homes that stand, left of the plant and above the panels.
            PlayHomePointsLines("city", 260) + "echo \"$homes\" > \"$folder/home.txt\"\n"
            // A family file brings in a stranger whose sign is past the twelve and whose picture
            // names a file outside the resident folder.
            "mkdir -p \"$user/MyPell\"\n"
            "printf '\\xaa\\xe4\\x32\\x4a\\x07Zed Out\\x00\\x0c\\x04../x' > "
            "\"$user/MyPell/MyPells.dat\"\n" +
            click(kPlayMyPellButton, "") + click(kPlayMyPellMoveIn, "shoot dialog\n") +
            click(kPlayMoveInStranger, "shoot stranger\n") + click(kPlayMoveInFirst, "") +
            click(kPlayMoveInOK, "") +
            // The city's few people may all live in one home; between the rounds the city runs
            // on at its slowest for a moment.
            PlayMoveInLines("$homes $roofs",
                            click(kPlaySpeedSlow, "") + click(kPlaySpeedPause, "")) +
            // Each page and dialog is shot once it shows what the player waits for: her
            // advice, her name, the car and the figure.
            "[ -z \"$moved\" ] || wait_count movedin 35 310 105 18 '" +
            dark + "' -gt 20\n" +
            click(kPlayPellAbout,
                  "wait_count about 15 305 185 15 'r>0.85 && g>0.85 && b>0.85' -gt 30\n") +
            click(kPlayPellAdvice, "wait_for back 150 380 243424 =\n") +
            click(kPlayPellCar, "wait_count cars 104 121 1 1 '" + red + "' -gt 0\n") +
            click(kPlayChoiceFirstCar, "") +
            click(kPlayChoiceCarOK, "wait_count car 336 357 1 1 '" + red + "' -gt 0\n") +
            click(kPlayPellFigure, "shoot figures\n") + click(kPlayChoiceFirstFigure, "") +
            click(kPlayChoiceFigureOK, "wait_count figure 388 357 1 1 '" + blue + "' -gt 0\n") +
            click(kPlayPellCard,
                  "wait_count card 15 305 185 15 'r>0.85 && g>0.85 && b>0.85' -gt 30\n");
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        std::ifstream homes(result.folder / "home.txt");
        std::getline(homes, play.home);
        for (const char* name : kPlayMoveInShots)
            if (sScreen shot; shot.Read(result.folder / (std::string(name) + ".ppm")))
                play.shots[name] = shot;
        // The pointer over the home that took her, just before the click.
        if (sScreen shot; shot.Read(result.folder / "hovering.ppm"))
            play.shots["hovering"] = shot;
        return play;
    }();
    return play;
}
// Not fetched ahead: beside the other runs on a loaded machine the resident's page did not open,
// so this run plays when its test comes, after most of the others.

// The pixels of the city above the panels and right of the messages in the orange of the icon
// over a resident's home; a marker drawn without its texture is white. The grown city has none:
// its roofs are darker.
size_t PlayMarkerIconPixels(const sScreen& screen)
{
    size_t orange = 0;
    for (Uint32 y = 0; y < 280 && y < screen.height; ++y)
        for (Uint32 x = y < 226 ? 0 : 270; x < screen.width; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const Uint32 r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            orange += r >= 210 && g >= 100 && g <= 170 && b <= 110 && r - g >= 60;
        }
    return orange;
}

// The dark pixels in the body of the cream balloon over the city above the panels: the upper part
// of the box around its cream, within its outline and above its stem. None without a balloon.
size_t PlayBalloonTextPixels(const sScreen& screen)
{
    constexpr Uint32 kCream = 0xfff8dc;
    Uint32 left = 480, top = 226, right = 0, bottom = 0;
    for (Uint32 y = 0; y < 226; ++y)
        for (Uint32 x = 0; x < 480; ++x)
            if ((screen.At(x, y) & 0xffffff) == kCream)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left + 8 || bottom < top + 8)
        return 0;
    return PlayDarkPixels(screen, left + 6, top + 3, right - 5, top + (bottom - top) * 2 / 5);
}

// Pixels of the rectangle that are near white: the panel's captions.
size_t PlayLightPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t light = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            light += NearShade(screen.At(x, y), 0xf0f0f0);
    return light;
}

} // namespace

// While the pointer rests on a home she may move into, her portrait stands left of it on its
// pale blue card, her picture on it and her wealth's marks below.
TEST(PlayTest, WhileAHomeIsOfferedTheResidentsPortraitStandsLeftOfThePointer)
{
    sMoveInPlay& play = MoveInPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.shots.count("movedin"), 1u) << play.log;
    ASSERT_NE(PlayDarkPixels(play.shots["movedin"], 35, 310, 140, 328), 0u)
        << "she never moved in, so no home was offered";
    ASSERT_EQ(play.shots.count("hovering"), 1u) << "no screenshot hovering\n" << play.log;
    const sScreen& shot = play.shots["hovering"];
    // The card's fill, drawn as it is (the view's pale panels are near it), and the box it
    // covers.
    Uint32 card = 0, left = shot.width, right = 0, top = shot.height, bottom = 0;
    for (Uint32 y = 0; y < shot.height; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            if ((shot.At(x, y) & 0xffffff) == 0xe4ecf6)
            {
                ++card;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(card, 1200u) << "the portrait's card";
    ASSERT_GT(right, left);
    EXPECT_NEAR(right - left + 1, 60, 3);
    EXPECT_NEAR(bottom - top + 1, 70, 3);
    size_t face = 0;
    for (Uint32 y = top + 6; y < top + 54 && y < shot.height; ++y)
        for (Uint32 x = left + 6; x < left + 54 && x < shot.width; ++x)
            face += (shot.At(x, y) & 0xffffff) != 0xe4ecf6;
    EXPECT_GT(face, 48u * 48u / 2) << "her picture on the card";
}

// The data set's first resident moves into a home the player clicks: the panel opens her page
// with the advice she gives on moving in, her information page names her with her wealth and
// sign, and the Car and Figure buttons open the choice dialogs, whose OK puts the chosen car and
// figure beside her advice; the marker over her home has its icon, and the Card button beside
// her advice opens her card.
TEST(PlayTest, AResidentMovesIntoAHomeAndShowsItsPagesAndItsCar)
{
    sMoveInPlay& play = MoveInPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_FALSE(play.home.empty()) << "no home grew\n" << play.log;
    for (const char* name : kPlayMoveInShots)
        ASSERT_EQ(play.shots.count(name), 1u) << "no screenshot " << name << "\n" << play.log;
    const auto pixel = [&play](const char* shot, std::pair<Uint32, Uint32> point)
    { return play.shots[shot].At(point.first, point.second); };
    EXPECT_TRUE(NearShade(pixel("dialog", kPlayMyPellChosen), 0xc08058)) << "Ida is offered";
    EXPECT_GT(PlayDarkPixels(play.shots["dialog"], 160, 329, 290, 345), 10u)
        << "her sign in the sign list";
    // The stranger from the family file is listed; chosen, his name is proposed, his sign past
    // the twelve selects none of them, and no picture of his is opened.
    EXPECT_GT(PlayDarkPixels(play.shots["stranger"], 160, 303, 400, 318), 20u) << "his name";
    EXPECT_EQ(PlayDarkPixels(play.shots["stranger"], 160, 329, 290, 345), 0u) << "no sign";
    EXPECT_FALSE(NearShade(pixel("stranger", kPlayMyPellChosen), 0xc08058)) << "not Ida's face";

    // Her advice page: the list's light background over the slot strip, with the row of her
    // advice in dark letters, and no car or figure chosen yet.
    const sScreen& movedIn = play.shots["movedin"];
    EXPECT_TRUE(NearShade(movedIn.At(150, 380), 0xe8f0ec)) << Hex(movedIn.At(150, 380));
    EXPECT_GT(PlayDarkPixels(movedIn, 35, 310, 140, 328), 20u) << "the advice's title";
    EXPECT_FALSE(NearShade(pixel("movedin", kPlayPellCarPicture), 0x9e3529));
    // The marker over her home shows its icon. Looked for after the dialogs, when the balloon
    // with her advice's icons, which may stand in front of it at first, has gone; no orange
    // stood in the city before she moved in.
    EXPECT_EQ(PlayMarkerIconPixels(play.shots["city"]), 0u);
    EXPECT_GT(PlayMarkerIconPixels(play.shots["figure"]), 300u) << "the marker's icon";
    EXPECT_GT(PlayBalloonTextPixels(movedIn), 40u) << "her name in the balloon over her home";

    // Her information page: her name, "§§§" for the home's wealth and her sign.
    const sScreen& about = play.shots["about"];
    EXPECT_GT(PlayLightPixels(about, 15, 305, 200, 320), 30u) << "her name";
    EXPECT_GT(PlayLightPixels(about, 215, 305, 260, 320), 5u) << "her wealth";
    EXPECT_GT(PlayLightPixels(about, 272, 305, 340, 320), 10u) << "her sign";
    EXPECT_TRUE(NearShade(play.shots["back"].At(150, 380), 0xe8f0ec)) << "her advice again";

    // The car dialog offers the data set's car; OK shows it on her page.
    EXPECT_TRUE(NearShade(pixel("cars", kPlayChoiceFirstCarPicture), 0x9e3529))
        << Hex(pixel("cars", kPlayChoiceFirstCarPicture));
    EXPECT_TRUE(NearShade(pixel("car", kPlayPellCarPicture), 0x9e3529))
        << Hex(pixel("car", kPlayPellCarPicture));
    EXPECT_TRUE(NearShade(pixel("figure", kPlayPellFigurePicture), 0x4068b8))
        << Hex(pixel("figure", kPlayPellFigurePicture));
    EXPECT_TRUE(NearShade(pixel("figure", kPlayPellCarPicture), 0x9e3529)) << "the car stays";
    // The Card button beside her advice opens her card: her name over the page's own fill,
    // where her advice and the car's picture were.
    const sScreen& card = play.shots["card"];
    EXPECT_GT(PlayLightPixels(card, 15, 305, 200, 320), 30u) << "her name on her card";
    EXPECT_EQ(card.At(150, 380) & 0xffffff, 0x243424u) << "no advice list";
    EXPECT_FALSE(NearShade(pixel("card", kPlayPellCarPicture), 0x9e3529)) << "no car picture";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the player makes a region, switches back to the data set's region in the
// chooser and deletes that one: the screen then stays on the region made.
struct sRegionSwitchPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path user;
    std::map<std::string, sScreen> shots;
};

// The region panel's Delete button, the chooser's second line and its Open button, and the
// delete question's Delete button.
constexpr std::pair<Uint32, Uint32> kPlayDeleteRegionButton = {389, 466};
constexpr std::pair<Uint32, Uint32> kPlayChooserSecondLine = {212, 172};
constexpr std::pair<Uint32, Uint32> kPlayChooserOpen = {317, 335};
constexpr std::pair<Uint32, Uint32> kPlayDeleteQuestionPoint = {200, 200};
constexpr std::pair<Uint32, Uint32> kPlayDeleteRegionConfirm = {330, 284};
constexpr const char* kPlayRegionSwitchShots[] = {"switching", "deleting", "left"};

sRegionSwitchPlay& RegionSwitchPlay()
{
    static sRegionSwitchPlay play = [] {
        sRegionSwitchPlay play;
        const auto at = ScreenPoint;
        const auto click = [&at](std::pair<Uint32, Uint32> point)
        { return "xdotool mousemove " + at(point) + "; sleep 0.5; xdotool click 1\n"; };
        const std::string fill = " " + Hex(kPlayRegionDialogFill);
        sGameRun run;
        run.folderName = "vh-play-region-switch";
        run.pointer = true;
        run.body = "wait_started\n"
                   "wait_for screen 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "sleep 3\n" +
                   click(kPlayNewRegionButton) +
                   "wait_for asking " + at(kPlayNewRegionPoints[0]) + fill + " !=\n"
                   "sleep 0.5\n"
                   "xdotool type --delay 60 " + kPlayRegionName + "; sleep 1\n" +
                   click(kPlayMakeRegionButton) +
                   "sleep 2\n"
                   "wait_for made " + at(kPlayNewRegionPoints[0]) + fill + " =\n"
                   "sleep 3\n" +
                   click(kPlayOpenRegionButton) +
                   "wait_for switching " + at(kPlayChooserPoints[0]) + fill + " !=\n"
                   "sleep 1\n" +
                   click(kPlayChooserSecondLine) + "sleep 1\n" + click(kPlayChooserOpen) +
                   "sleep 1\n"
                   "wait_for opened " + at(kPlayChooserPoints[0]) + fill + " =\n"
                   "sleep 3\n" +
                   click(kPlayDeleteRegionButton) +
                   "wait_for deleting " + at(kPlayDeleteQuestionPoint) + fill + " !=\n"
                   "sleep 1\n"
                   "shoot deleting\n" +
                   click(kPlayDeleteRegionConfirm) +
                   "sleep 2\n"
                   "wait_for deleted " + at(kPlayDeleteQuestionPoint) + fill + " =\n"
                   "sleep 3\n" +
                   click(kPlayOpenRegionButton) +
                   "wait_for left " + at(kPlayChooserPoints[0]) + fill + " !=\n"
                   "sleep 1\n"
                   "shoot left\n"
                   "xdotool key Escape; sleep 1\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.user = result.user;
        for (const char* name : kPlayRegionSwitchShots)
            if (sScreen shot; shot.Read(result.folder / (std::string(name) + ".ppm")))
                play.shots[name] = shot;
        return play;
    }();
    return play;
}
const bool kRegionSwitchPlayPrefetched = PrefetchPlay([] { RegionSwitchPlay(); });

} // namespace

// The chooser switches the region screen to the data set's region, which the panel's Delete
// button then deletes after asking: its folder is gone, the region made stays, and the chooser
// lists only that one, selected as the current region.
TEST(PlayTest, TheRegionScreenSwitchesToARegionAndDeletesIt)
{
    sRegionSwitchPlay& play = RegionSwitchPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    for (const char* name : kPlayRegionSwitchShots)
        ASSERT_EQ(play.shots.count(name), 1u) << "no screenshot " << name << "\n" << play.log;
    // Both regions were listed, the new one first and current.
    EXPECT_TRUE(NearColour(play.shots["switching"].At(300, 161), kPlayChooserSelected));
    EXPECT_GT(DarkPixels(play.shots["switching"], 184, 167, 240, 177), 20u) << "the second line";
    EXPECT_TRUE(NearColour(play.shots["deleting"].At(kPlayDeleteQuestionPoint.first,
                                                     kPlayDeleteQuestionPoint.second),
                           kPlayRegionDialogFill))
        << "the question";
    EXPECT_GT(DarkPixels(play.shots["deleting"], 172, 206, 468, 262), 40u) << "its text";
    EXPECT_FALSE(fs::exists(play.user / "Regions" / "Varnholt")) << "the region switched to";
    EXPECT_TRUE(fs::exists(play.user / "Regions" / kPlayRegionName / "region.ini"));
    EXPECT_TRUE(NearColour(play.shots["left"].At(300, 161), kPlayChooserSelected));
    EXPECT_EQ(DarkPixels(play.shots["left"], 184, 167, 240, 177), 0u) << "no second line";
    ExpectCleanRun(play.log, play.errors);
}

// While the right button is held the four-way arrow stands centred on the point it went down
// at, with its magenta seen through; it goes with the release.
TEST(PlayTest, TheRightDragShowsItsArrowAtThePressPointWhileHeld)
{
    sRightDragPlay& play = RightDragPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << play.log;
    constexpr Uint32 kArrow = 0xffffff;
    // The arrow's middle and a point on each of its four arms.
    for (const auto& [x, y] : {std::pair{320u, 200u}, {320u, 190u}, {320u, 210u}, {310u, 200u},
                               {330u, 200u}})
    {
        EXPECT_EQ(play.held.At(x, y), kArrow) << x << "," << y << ": " << Hex(play.held.At(x, y));
        EXPECT_NE(play.released.At(x, y), kArrow) << x << "," << y;
    }
    // Between the arms the city shows through the key colour.
    for (const auto& [x, y] : {std::pair{311u, 191u}, {329u, 209u}})
    {
        EXPECT_NE(play.held.At(x, y), kArrow) << x << "," << y;
        EXPECT_NE(play.held.At(x, y), 0xff00ffu) << x << "," << y;
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A script that opens an empty city and replays a long drag with the road tool along row 10,
// with a small snapshot just before it and one just after. The screen is taken again and again
// while the drag plays, between the two, every twentieth of a second or as fast as the machine
// takes it: the drag lasts only a second or two.
struct sDrawnDragPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<sScreen> during;
    sScreen after;
    bool afterRead = false;
};

sDrawnDragPlay& DrawnDragPlay()
{
    static sDrawnDragPlay play = []
    {
        sDrawnDragPlay play;
        sGameRun run;
        run.folderName = "vh-play-drawn-drag";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1500)\n"
                  "vyrapp.TakeSnapshot(\"dragging.bmp\", 0, 0, 8, 8)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 10, 40, 10, true)\n"
                  "vyrapp.TakeSnapshot(\"dragged.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_started\n"
                   "i=0\n"
                   "while [ ! -f \"$folder/dragging.bmp\" ] && [ $i -lt 4000 ]; do\n"
                   "  kill -0 $pid 2>/dev/null || break\n"
                   "  sleep 0.05; i=$((i + 1))\n"
                   "done\n"
                   "n=0\n"
                   "while [ ! -f \"$folder/dragged.bmp\" ] && [ $n -lt 400 ]; do\n"
                   "  shoot during$n; n=$((n + 1)); sleep 0.05\n"
                   "done\n"
                   "sleep 2\n"
                   "shoot after\n";
        const sGameRunResult result = RunGame(run);
        play.skipped = result.skipped;
        if (!play.skipped.empty())
            return play;
        play.log = result.log;
        play.errors = result.errors;
        for (int i = 0; i < 400; ++i)
            if (sScreen shot; shot.Read(result.folder / ("during" + std::to_string(i) + ".ppm")))
                play.during.push_back(shot);
            else
                break;
        play.afterRead = play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kDrawnDragPlayPrefetched = PrefetchPlay([] { DrawnDragPlay(); });

// Where the road tool's cross is drawn on the screen: the point its arms meet at, the arms
// white with their black edges, or none.
std::optional<std::pair<Uint32, Uint32>> RoadCrossAt(const sScreen& screen)
{
    const auto matches = [&screen](Uint32 x, Uint32 y)
    {
        for (int t = -11; t <= 10; ++t)
        {
            if (t > -4 && t < 3)
                continue;
            for (int s : {-1, 0})
                if (!NearColour(screen.At(x + t, y + s), 0xffffff) ||
                    !NearColour(screen.At(x + s, y + t), 0xffffff))
                    return false;
            for (int s : {-2, 1})
                if (!NearColour(screen.At(x + t, y + s), 0x000000) ||
                    !NearColour(screen.At(x + s, y + t), 0x000000))
                    return false;
        }
        return true;
    };
    for (Uint32 y = 12; y + 12 < screen.height; ++y)
        for (Uint32 x = 12; x + 12 < screen.width; ++x)
            if (matches(x, y))
                return std::pair{x, y};
    return std::nullopt;
}

} // namespace

// While a script replays a drag, the game goes on drawing: the road tool's cross is seen to
// travel with the replayed pointer along the row, on the straight way from the middle of the
// view, which the drag centred on its first cell, to where the drag ended; it stays there until
// the player's pointer moves. A loaded machine may take its first picture late in the drag, so
// the pictures are checked against the way rather than against the moment they were taken.
TEST(PlayTest, TheDrawnCursorFollowsAScriptedDrag)
{
    sDrawnDragPlay& play = DrawnDragPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.afterRead) << play.log;
    const auto end = RoadCrossAt(play.after);
    ASSERT_TRUE(end) << "the cross is where the drag ended\n" << play.log;
    const double startX = 320.0, startY = 240.0;
    const double wayX = end->first - startX, wayY = end->second - startY;
    const double length = std::hypot(wayX, wayY);
    ASSERT_GT(wayX, 40.0) << "the cross moved along the row: " << end->first << "," << end->second;
    std::vector<double> along;
    for (const sScreen& shot : play.during)
        if (const auto at = RoadCrossAt(shot))
        {
            const double dx = at->first - startX, dy = at->second - startY;
            EXPECT_LE(std::abs(dx * wayY - dy * wayX) / length, 6.0)
                << "the cross at " << at->first << "," << at->second << " is off the way";
            along.push_back((dx * wayX + dy * wayY) / length);
        }
    ASSERT_FALSE(along.empty()) << "no cross while the drag played, in " << play.during.size()
                                << " screens\n"
                                << play.log;
    for (size_t i = 1; i < along.size(); ++i)
        EXPECT_GE(along[i], along[i - 1] - 2.0) << "the cross goes one way along the row";
    EXPECT_GE(along.front(), -6.0) << "the cross starts in the middle of the view";
    EXPECT_LE(along.back(), length + 6.0) << "the cross goes no farther than the drag";
    EXPECT_TRUE(std::any_of(along.begin(), along.end(),
                            [length](double at) { return at > 8.0 && at < length - 8.0; }))
        << "the cross was seen on its way, not only at its ends";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The lot editor opened on the developer's first lot with its chooser left in place; a right
// click on the lot's ground shows the main menu, and its "Set Lot Compatibilities..." row opens
// the compatibilities dialog where the chooser is.
const sGameRunResult& LoteditChooserShownRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-chooser-shown";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "shoot chooser\n"
                   "xdotool mousemove 335 95; sleep 0.5\n"
                   "xdotool click 3; sleep 2\n"
                   "xdotool mousemove 400 191; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot compat\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditChooserShownRunPrefetched = PrefetchPlay([] { LoteditChooserShownRun(); });

} // namespace

// The compatibilities dialog comes up in front of the lot chooser: over the chooser's list and
// fill stand the dialog's rows with the lot's zones 1 to 3 and wealth 1 selected, and its grey.
TEST(PlayTest, TheLotEditorsDialogComesUpInFrontOfTheLotChooser)
{
    const sGameRunResult& result = LoteditChooserShownRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen chooser, compat;
    ASSERT_TRUE(chooser.Read(result.folder / "chooser.ppm")) << result.log;
    ASSERT_TRUE(compat.Read(result.folder / "compat.ppm")) << result.log;
    // Before: the chooser's fill beside its list and below it.
    for (const auto& [x, y] : {std::pair{240u, 90u}, {160u, 360u}})
        EXPECT_EQ(chooser.At(x, y), 0xe0e0e0u) << x << "," << y << " " << Hex(chooser.At(x, y));
    const struct
    {
        Uint32 x, y;
        bool selected;
    } rows[] = {
        {100, 95, true}, {100, 115, true}, {100, 135, true}, {100, 158, false},
        {380, 95, true}, {380, 115, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RowSelected(compat, row.x, row.y), row.selected)
            << row.x << "," << row.y << " " << Hex(compat.At(row.x, row.y));
    EXPECT_EQ(compat.At(300, 360), 0xd4d4d4u) << Hex(compat.At(300, 360));
    EXPECT_NE(compat.At(240, 90), 0xe0e0e0u) << "the chooser's fill over the dialog";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser left in place. A press on the
// cottage in the plan picks it; dragged to the right, it follows the pointer with the read-out
// below the plan; Delete then asks before it takes the cottage away.
const sGameRunResult& LoteditDragRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-drag";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 460 250; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.5\n"
                   "xdotool mousemove 465 250; sleep 0.3\n"
                   "xdotool mousemove 470 250; sleep 0.3\n"
                   "xdotool mousemove 475 250; sleep 0.3\n"
                   "xdotool mousemove 480 250; sleep 1\n"
                   "shoot dragging\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "shoot dragged\n"
                   "xdotool key Delete; sleep 2\n"
                   "shoot asked\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditDragRunPrefetched = PrefetchPlay([] { LoteditDragRun(); });

} // namespace

// The cottage moves right under the pointer and the read-out shows where the pointer is; Delete
// shows its question in front of the chooser.
TEST(PlayTest, ADraggedBuildingFollowsThePointerWithTheReadOutAndDeleteAsksFirst)
{
    const sGameRunResult& result = LoteditDragRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, dragging, dragged, asked;
    ASSERT_TRUE(before.Read(result.folder / "plan.ppm")) << result.log;
    ASSERT_TRUE(dragging.Read(result.folder / "dragging.ppm")) << result.log;
    ASSERT_TRUE(dragged.Read(result.folder / "dragged.ppm")) << result.log;
    ASSERT_TRUE(asked.Read(result.folder / "asked.ppm")) << result.log;
    constexpr Uint32 kCottage = 0x6060a0, kGround = 0xc0c0c0;
    // The cottage's left edge leaves the ground there and its right edge covers ground that was
    // free, while the button is held and after it is let go.
    const struct
    {
        const char* shot;
        const sScreen& screen;
        Uint32 left, right;
    } shots[] = {{"before", before, kCottage, kGround},
                 {"dragging", dragging, kGround, kCottage},
                 {"dragged", dragged, kGround, kCottage}};
    for (const auto& shot : shots)
    {
        EXPECT_EQ(shot.screen.At(365, 200), shot.left)
            << shot.shot << " " << Hex(shot.screen.At(365, 200));
        EXPECT_EQ(shot.screen.At(585, 200), shot.right)
            << shot.shot << " " << Hex(shot.screen.At(585, 200));
    }
    // The read-out below the plan: empty before the pointer came, written while it drags.
    EXPECT_EQ(PlayDarkPixels(before, 318, 376, 622, 390), 0u);
    EXPECT_GT(PlayDarkPixels(dragging, 318, 376, 622, 390), 200u) << "no read-out";
    EXPECT_EQ(dragging.At(600, 383), 0xe0e0e0u) << Hex(dragging.At(600, 383));
    // Delete asks in a message box over the chooser, and the cottage stays while it asks.
    for (const auto& [x, y] : {std::pair{250u, 215u}, {300u, 230u}})
        EXPECT_EQ(asked.At(x, y), 0x7c90ffu) << x << "," << y << " " << Hex(asked.At(x, y));
    EXPECT_EQ(asked.At(585, 200), kCottage) << Hex(asked.At(585, 200));
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser left in place. The cottage
// picked in the plan is copied with Control-D; then a click just below the lot's lower edge, on
// the slab, opens the foundation list.
const sGameRunResult& LoteditCopyRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-copy";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 470 250; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool keydown ctrl; sleep 0.5\n"
                   "xdotool key d; sleep 1\n"
                   "xdotool keyup ctrl; sleep 1\n"
                   "shoot copied\n"
                   "xdotool mousemove 400 363; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot foundations\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditCopyRunPrefetched = PrefetchPlay([] { LoteditCopyRun(); });

} // namespace

// Control-D puts a copy of the picked cottage beside it, and the foundation list comes up in
// front of the chooser.
TEST(PlayTest, ControlDCopiesTheCottageAndAClickOnTheSlabListsTheFoundations)
{
    const sGameRunResult& result = LoteditCopyRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, copied, foundations;
    ASSERT_TRUE(before.Read(result.folder / "plan.ppm")) << result.log;
    ASSERT_TRUE(copied.Read(result.folder / "copied.ppm")) << result.log;
    ASSERT_TRUE(foundations.Read(result.folder / "foundations.ppm")) << result.log;
    // The copy lies down and right of the cottage: on free ground alone in the cottage's blue,
    // over the cottage in both halves' blue.
    const struct
    {
        Uint32 x, y, before, copied;
    } points[] = {{600, 300, 0xc0c0c0, 0x6060a0}, {500, 250, 0x6060a0, 0x303090},
                  {400, 150, 0x6060a0, 0x6060a0}};
    for (const auto& p : points)
    {
        EXPECT_EQ(before.At(p.x, p.y), p.before)
            << p.x << "," << p.y << " " << Hex(before.At(p.x, p.y));
        EXPECT_EQ(copied.At(p.x, p.y), p.copied)
            << p.x << "," << p.y << " " << Hex(copied.At(p.x, p.y));
    }
    // The foundation list's grey stands over the chooser's white list, its OK button below.
    for (const auto& [x, y] : {std::pair{200u, 250u}, {160u, 200u}})
    {
        EXPECT_EQ(copied.At(x, y), 0xffffffu) << x << "," << y << " " << Hex(copied.At(x, y));
        EXPECT_EQ(foundations.At(x, y), 0xd4d4d4u)
            << x << "," << y << " " << Hex(foundations.At(x, y));
    }
    EXPECT_GT(PlayDarkPixels(foundations, 260, 390, 336, 408), 10u) << "no OK button";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The lot editor opened on the developer's first lot, its chooser left in place. The cottage
// picked in the plan is nudged right with four presses of the right arrow key, a quarter unit
// each, and turned with Page Up.
const sGameRunResult& LoteditNudgeRun()
{
    static const sGameRunResult result = [] {
        sGameRun run;
        run.folderName = "vh-play-lotedit-nudge";
        run.pointer = true;
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.KWWinCreateWindow(\"0x091c91b9\", 0, \"0x891c91b0\")\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.KWWinSelectListboxItem(\"0x091c91ba\", 0, 0, 0)\n"
                  "vyrapp.KWWinClickButton(\"0x091c91bc\", 0)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_for plan 400 68 808080 !=\n"
                   "sleep 1\n"
                   "xdotool mousemove 470 250; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 470 420; sleep 0.5\n"
                   "for i in 1 2 3 4; do xdotool key Right; sleep 0.5; done\n"
                   "sleep 1\n"
                   "shoot nudged\n"
                   "xdotool key Prior; sleep 2\n"
                   "shoot turned\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLoteditNudgeRunPrefetched = PrefetchPlay([] { LoteditNudgeRun(); });

} // namespace

// The nudged cottage stands a unit further right; turned, its facing mark points right.
TEST(PlayTest, ArrowsNudgeThePickedCottageAndPageUpTurnsIt)
{
    const sGameRunResult& result = LoteditNudgeRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen before, nudged, turned;
    ASSERT_TRUE(before.Read(result.folder / "plan.ppm")) << result.log;
    ASSERT_TRUE(nudged.Read(result.folder / "nudged.ppm")) << result.log;
    ASSERT_TRUE(turned.Read(result.folder / "turned.ppm")) << result.log;
    constexpr Uint32 kCottage = 0x6060a0, kGround = 0xc0c0c0, kMark = 0x000080;
    // One unit right is about 18 pixels of the plan: the cottage's edges and its facing mark on
    // its upper edge move by that; turned, the mark stands on its right edge and the centre stays.
    const struct
    {
        Uint32 x, y, before, nudged, turned;
    } points[] = {
        {365, 200, kCottage, kGround, kGround},  {580, 200, kGround, kCottage, kCottage},
        {464, 107, kMark, kCottage, kCottage},   {482, 107, kCottage, kMark, kCottage},
        {588, 214, kGround, kCottage, kMark},    {482, 214, kCottage, kMark, kMark},
    };
    for (const auto& p : points)
    {
        EXPECT_EQ(before.At(p.x, p.y), p.before)
            << p.x << "," << p.y << " before " << Hex(before.At(p.x, p.y));
        EXPECT_EQ(nudged.At(p.x, p.y), p.nudged)
            << p.x << "," << p.y << " nudged " << Hex(nudged.At(p.x, p.y));
        EXPECT_EQ(turned.At(p.x, p.y), p.turned)
            << p.x << "," << p.y << " turned " << Hex(turned.At(p.x, p.y));
    }
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The modal dialogs share the quit question's fill. The points of it that the message dialog,
// centred across and a third down the screen at 320 by 140, shows beside its texts and its OK
// button, whose middle lies at (424, 227).
constexpr Uint32 kPlayMessageFill = kPlayQuestionFill;
constexpr std::pair<Uint32, Uint32> kPlayMessagePoints[] = {{170, 245}, {470, 120}};

// The run's end: whether the game was gone by itself before the script's end killed it, and
// the exit code it left.
struct sPlayEnd
{
    bool gone = false;
    int exitCode = -1;
};

sPlayEnd ReadPlayEnd(const fs::path& folder)
{
    sPlayEnd end;
    end.gone = fs::exists(folder / "gone.txt");
    const std::string exit = ReadAll(folder / "exit.txt");
    if (!exit.empty())
        end.exitCode = std::atoi(exit.c_str());
    return end;
}

// Shell lines that wait half a minute at most for the game to end by itself.
constexpr const char* kPlayWaitForEnd = "j=0\n"
                                        "while kill -0 $pid 2>/dev/null && [ $j -lt 60 ]; do\n"
                                        "  sleep 0.5; j=$((j + 1))\n"
                                        "done\n"
                                        "kill -0 $pid 2>/dev/null || touch \"$folder/gone.txt\"\n";

// The log's error lines but those that name the text, which the run caused on purpose.
std::vector<std::string> OtherErrorLines(const std::string& log, const std::string& named)
{
    std::vector<std::string> lines = ErrorLines(log);
    std::erase_if(lines, [&](const std::string& line)
                  { return line.find(named) != std::string::npos; });
    return lines;
}

// A founded city whose funds a cheat has taken far below what the bank lends goes bankrupt at
// the month's end: the final message shows over the view, and its OK ends the game. The city is
// saved once before the funds go; the region's city files are listed before and after the end,
// to see that it saved none.
struct sBankruptPlay
{
    sGameRunResult run;
    sScreen told;
    bool read = false;
    sPlayEnd end;
    std::string citiesBefore;
    std::string citiesAfter;
};

// The final message, 360 by 150 where the other dialogs stand: two points of its fill beside
// its texts and its OK button, and that button's middle.
constexpr std::pair<Uint32, Uint32> kPlayFinalMessagePoints[] = {{150, 250}, {490, 118}};
constexpr std::pair<Uint32, Uint32> kPlayFinalMessageOK = {432, 234};

const sBankruptPlay& BankruptPlay()
{
    static const sBankruptPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-bankrupt";
        run.pointer = true;
        // The cheat that sets the funds is a developer's.
        run.arguments = " -Developer";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "local drained = vyrapp.ExecuteCheat(\"Bucksy\", \"-1000000\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.TakeSnapshot(\"drained_\" .. tostring(drained) .. \".bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 120000)\n";
        const std::string at = std::to_string(kPlayFinalMessagePoints[0].first) + " " +
                               std::to_string(kPlayFinalMessagePoints[0].second);
        run.body =
            std::string(
                "cities() { find \"$user/Regions\" -name '*.vyr' -printf '%P %s %T@\\n' | sort; }\n"
                "wait_started\n"
                "wait_file 'drained_*.bmp'\n"
                "cities >\"$folder/cities-before.txt\"\n"
                // The month may take a while to end on a loaded machine.
                "j=0\n"
                "while shoot told && [ $j -lt 240 ] && [ \"$(pixel told ") +
            at + ")\" != " + Hex(kPlayMessageFill) +
            " ]; do\n"
            "  sleep 0.5; j=$((j + 1))\n"
            "done\n"
            "sleep 1\n"
            "shoot told\n"
            // A loaded machine's slow frames may miss a press: the pointer comes again
            // and OK is pressed until the game has gone.
            "for i in 1 2 3 4; do\n"
            "  xdotool mousemove 320 440; sleep 0.3\n"
            "  xdotool mousemove " +
            std::to_string(kPlayFinalMessageOK.first) + " " +
            std::to_string(kPlayFinalMessageOK.second) +
            "; sleep 0.5; xdotool click 1\n"
            "  j=0\n"
            "  while kill -0 $pid 2>/dev/null && [ $j -lt 20 ]; do sleep 0.5; j=$((j + 1)); done\n"
            "  kill -0 $pid 2>/dev/null || break\n"
            "done\n" +
            kPlayWaitForEnd + "cities >\"$folder/cities-after.txt\"\n";
        sBankruptPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = play.told.Read(folder / "told.ppm");
        play.end = ReadPlayEnd(folder);
        play.citiesBefore = ReadAll(folder / "cities-before.txt");
        play.citiesAfter = ReadAll(folder / "cities-after.txt");
        return play;
    }();
    return play;
}
const bool kBankruptPlayPrefetched = PrefetchPlay([] { BankruptPlay(); });

} // namespace

// The bankrupt city's final message stands over the view with its title and text; its OK ends
// the game by itself, without the quit question and without saving the city.
TEST(PlayTest, ABankruptCityShowsTheFinalMessageAndItsOKEndsTheGameWithoutSaving)
{
    const sBankruptPlay& play = BankruptPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    EXPECT_TRUE(fs::exists(play.run.folder / "drained_0.bmp")) << "the cheat took the funds";
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.run.log;
    for (const auto& [x, y] : kPlayFinalMessagePoints)
        EXPECT_TRUE(NearColour(play.told.At(x, y), kPlayMessageFill))
            << "the final message at " << x << "," << y << " " << Hex(play.told.At(x, y));
    EXPECT_GT(DarkPixels(play.told, 152, 118, 488, 206), 200u) << "its title and text";
    EXPECT_TRUE(play.end.gone) << "the game went on after the final message\n" << play.run.errors;
    EXPECT_EQ(play.end.exitCode, 0) << play.run.errors;
    EXPECT_NE(play.citiesBefore.find("City - "), std::string::npos) << "the city saved first";
    EXPECT_EQ(play.citiesAfter, play.citiesBefore) << "no city was saved on the way out";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A city whose region folder has given way to a plain file cannot be saved: Control+S says so
// in the message dialog, whose OK leaves the player in the city. The folder is put back before
// the game is quit.
struct sSaveFailedPlay
{
    sGameRunResult run;
    sScreen told;
    sScreen after;
    bool read = false;
    bool alive = false;
};

const sSaveFailedPlay& SaveFailedPlay()
{
    static const sSaveFailedPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-save-failed";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        const std::string at = std::to_string(kPlayMessagePoints[0].first) + " " +
                               std::to_string(kPlayMessagePoints[0].second);
        run.body = "region=\"$user/Regions/Varnholt\"\n"
                   "wait_started\n"
                   "sleep 15\n"
                   "wait_city city\n"
                   "sleep 2\n"
                   "mv \"$region\" \"$region.away\" && touch \"$region\"\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "xdotool keydown ctrl; sleep 0.3; xdotool key s; sleep 0.3; xdotool keyup ctrl\n"
                   "wait_for told " + at + " " + Hex(kPlayMessageFill) + " !=\n"
                   "sleep 1\n"
                   "shoot told\n"
                   "xdotool mousemove 424 227; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot after\n"
                   "kill -0 $pid 2>/dev/null && touch \"$folder/alive.txt\"\n"
                   "rm -f \"$region\" && mv \"$region.away\" \"$region\"\n";
        sSaveFailedPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = play.told.Read(folder / "told.ppm") && play.after.Read(folder / "after.ppm");
        play.alive = fs::exists(folder / "alive.txt");
        return play;
    }();
    return play;
}
const bool kSaveFailedPlayPrefetched = PrefetchPlay([] { SaveFailedPlay(); });

} // namespace

// Control+S with nowhere to write the city shows the message that it could not be saved; OK
// closes it and the city view goes on.
TEST(PlayTest, AFailedSaveSaysSoAndTheCityGoesOn)
{
    const sSaveFailedPlay& play = SaveFailedPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    for (const auto& [x, y] : kPlayMessagePoints)
    {
        EXPECT_TRUE(NearColour(play.told.At(x, y), kPlayMessageFill))
            << "the message at " << x << "," << y << " " << Hex(play.told.At(x, y));
        EXPECT_FALSE(NearColour(play.after.At(x, y), kPlayMessageFill)) << "OK closed it";
    }
    EXPECT_GT(DarkPixels(play.told, 172, 121, 468, 205), 150u) << "its caption and text";
    EXPECT_TRUE(play.alive) << "the failed save ended the game\n" << play.run.errors;
    EXPECT_TRUE(Grassy(play.after.At(320, 150))) << "the city " << Hex(play.after.At(320, 150));
    // The only errors are those of the city's file whose folder is gone: the save that could
    // not be made, and the file that could not be opened again after it.
    EXPECT_NE(play.run.log.find("cVYRApp::SaveCity"), std::string::npos) << play.run.log;
    EXPECT_EQ(OtherErrorLines(play.run.log, "/Regions/Varnholt/City - "),
              std::vector<std::string>())
        << play.run.log;
    EXPECT_EQ(play.run.errors.find("Sanitizer"), std::string::npos) << play.run.errors;
    EXPECT_EQ(play.run.errors.find("runtime error:"), std::string::npos) << play.run.errors;
}

namespace
{

// A city founded, saved and left stands on its tile of the region. The tile's balloon offers to
// place another city there, which asks first: No keeps the city, Replace goes on to the chooser
// of the city to bring in, which Escape closes.
struct sPlaceOverPlay
{
    sGameRunResult run;
    sScreen balloon;
    sScreen asked;
    sScreen kept;
    sScreen choosing;
    bool read = false;
};

// The middle of the region's first medium tile, which the script's city takes, at the right of
// the large tile at the top of the view; the button of the balloon over it that places another
// city on it; the question's Yes (Replace) and No buttons, and a point of the chooser's fill.
constexpr std::pair<Uint32, Uint32> kPlayCityTile = {564, 174};
constexpr std::pair<Uint32, Uint32> kPlayPlaceOverButton = {545, 136};
constexpr std::pair<Uint32, Uint32> kPlayQuestionYes = {330, 227};
constexpr std::pair<Uint32, Uint32> kPlayQuestionNo = {424, 227};
constexpr std::pair<Uint32, Uint32> kPlayImportChooserPoint = {170, 370};

const sPlaceOverPlay& PlaceOverPlay()
{
    static const sPlaceOverPlay play = []
    {
        const auto at = ScreenPoint;
        const auto click = [&at](std::pair<Uint32, Uint32> point)
        { return "xdotool mousemove " + at(point) + "; sleep 0.5; xdotool click 1\n"; };
        sGameRun run;
        run.folderName = "vh-play-place-over";
        run.pointer = true;
        run.lua = "vyrapp.LoadCity(\"\", \"medium\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 64, 48)\n";
        const std::string question = at(kPlayMessagePoints[0]) + " " + Hex(kPlayMessageFill);
        run.body = "wait_started\n"
                   "wait_file region.bmp\n"
                   "wait_for region 100 440 " + Hex(kPlayPanelFill) + " !=\n"
                   "sleep 3\n"
                   "xdotool mousemove " + std::to_string(kPlayCityTile.first) + " " +
                   std::to_string(kPlayCityTile.second - 10) + "; sleep 0.5\n" +
                   click(kPlayCityTile) + "sleep 1.5\n"
                   "shoot balloon\n" +
                   click(kPlayPlaceOverButton) +
                   "wait_for asked " + question + " !=\n"
                   "sleep 1\n"
                   "shoot asked\n" +
                   click(kPlayQuestionNo) + "sleep 2\n"
                   "shoot kept\n" +
                   "xdotool mousemove " + std::to_string(kPlayCityTile.first) + " " +
                   std::to_string(kPlayCityTile.second - 10) + "; sleep 0.5\n" +
                   click(kPlayCityTile) + "sleep 1.5\n" + click(kPlayPlaceOverButton) +
                   "wait_for again " + question + " !=\n"
                   "sleep 1\n" +
                   click(kPlayQuestionYes) +
                   "wait_for choosing " + at(kPlayImportChooserPoint) + " " +
                   Hex(kPlayRegionDialogFill) + " !=\n"
                   "sleep 1\n"
                   "shoot choosing\n"
                   "xdotool key Escape; sleep 1\n";
        sPlaceOverPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = play.balloon.Read(folder / "balloon.ppm") &&
                    play.asked.Read(folder / "asked.ppm") && play.kept.Read(folder / "kept.ppm") &&
                    play.choosing.Read(folder / "choosing.ppm");
        return play;
    }();
    return play;
}
const bool kPlaceOverPlayPrefetched = PrefetchPlay([] { PlaceOverPlay(); });

} // namespace

// Placing a city where one stands asks first, naming the tile's size: No leaves the region
// screen as it was, Replace opens the chooser of the city to bring in.
TEST(PlayTest, PlacingACityOnATileThatHasOneAsksFirst)
{
    const sPlaceOverPlay& play = PlaceOverPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    for (const auto& [x, y] : kPlayMessagePoints)
    {
        EXPECT_TRUE(NearColour(play.asked.At(x, y), kPlayMessageFill))
            << "the question at " << x << "," << y << " " << Hex(play.asked.At(x, y));
        EXPECT_FALSE(NearColour(play.kept.At(x, y), kPlayMessageFill)) << "No closed it";
    }
    EXPECT_GT(DarkPixels(play.asked, 172, 121, 468, 205), 150u) << "its caption and question";
    EXPECT_EQ(play.kept.At(100, 440), kPlayPanelFill) << "the region screen";
    EXPECT_TRUE(NearColour(play.choosing.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second),
                           kPlayRegionDialogFill))
        << "Replace goes on to the chooser "
        << Hex(play.choosing.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second));
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A medium city founded, named, saved and left, back on the region screen in the information
// mode that names the cities, the pointer resting on another tile.
struct sNamesPlay
{
    sGameRunResult run;
    sScreen away;
    bool read = false;
};

// The names' light colour, and the box over the city's tile (the script's medium tile) that its
// name lies in, above the middle of its picture and above the picture's light front edge; the
// same box over the large empty tile.
constexpr Uint32 kPlayNameColour = 0xdee8e3;
constexpr Uint32 kPlayNameBox[4] = {kPlayCityTile.first - 70, kPlayCityTile.second - 50,
                                    kPlayCityTile.first + 70, kPlayCityTile.second + 5};
constexpr Uint32 kPlayEmptyBox[4] = {180, 120, 320, 200};

const sNamesPlay& NamesPlay()
{
    static const sNamesPlay play = []
    {
        sNamesPlay made;
        const fs::path seed = PlayFolder("vh-play-names-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        cVYRPreferences preferences;
        preferences.SetTipsCheckButton(false);
        preferences.SetRegionInfoMode(1);
        const Uint8* bytes = preferences.GetBytes();
        WritePlaySettings(seed / "Varnholt 4.cfg",
                          std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
        sGameRun run;
        run.folderName = "vh-play-names";
        run.pointer = true;
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        run.lua = "vyrapp.LoadCity(\"\", \"medium\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.SetCityName(\"" +
                  std::string(kPlayCityName) +
                  "\")\n"
                  "vyrapp.SetMayorName(\"" +
                  std::string(kPlayMayorName) +
                  "\")\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 64, 48)\n";
        run.body =
            "wait_started\n"
            "wait_file region.bmp\n"
            "wait_for region 100 440 " +
            Hex(kPlayPanelFill) +
            " !=\n"
            "sleep 3\n"
            "xdotool mousemove 320 300; sleep 1.5\n"
            // A drifting cloud may lie over the name for a while.
            "wait_count away " +
            std::to_string(kPlayNameBox[0]) + " " + std::to_string(kPlayNameBox[1]) + " " +
            std::to_string(kPlayNameBox[2] - kPlayNameBox[0]) + " " +
            std::to_string(kPlayNameBox[3] - kPlayNameBox[1]) +
            " 'abs(r-222/255)<8/255 && abs(g-232/255)<8/255 && abs(b-227/255)<8/255' -gt 40\n";
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        made.read = made.away.Read(made.run.folder / "away.ppm");
        return made;
    }();
    return play;
}
const bool kNamesPlayPrefetched = PrefetchPlay([] { NamesPlay(); });

// The pixels of the box in about the colour, and the lowest and highest column among them.
size_t PixelsNear(const sScreen& screen, const Uint32 (&box)[4], Uint32 colour,
                  Uint32* left = nullptr, Uint32* right = nullptr)
{
    size_t count = 0;
    for (Uint32 y = box[1]; y < box[3]; ++y)
        for (Uint32 x = box[0]; x < box[2]; ++x)
            if (NearColour(screen.At(x, y), colour))
            {
                ++count;
                if (left && right)
                {
                    *left = std::min(count == 1 ? x : *left, x);
                    *right = std::max(count == 1 ? x : *right, x);
                }
            }
    return count;
}

} // namespace

// Back from a city the player founded and named, the region screen writes the city's name over
// its tile in light letters, centred on the picture, and the empty tiles go unnamed.
TEST(PlayTest, ANamedCityStandsUnderItsNameOnTheRegionScreen)
{
    const sNamesPlay& play = NamesPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    Uint32 left = 0;
    Uint32 right = 0;
    EXPECT_GT(PixelsNear(play.away, kPlayNameBox, kPlayNameColour, &left, &right), 40u)
        << play.run.log;
    EXPECT_NEAR((left + right) / 2.0, kPlayCityTile.first, 12.0) << left << ".." << right;
    EXPECT_GT(right - left, 30u) << "a name, not a speck";
    EXPECT_EQ(PixelsNear(play.away, kPlayEmptyBox, kPlayNameColour), 0u) << "an empty tile";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A medium city founded, named, saved and left; its save is then given an airport and a seaport,
// as the save of a city with working ports records them, and the region screen opens on it again
// in the icon mode that marks the ports, the pointer resting on another tile.
struct sPortIconsPlay
{
    sGameRunResult plain;
    sGameRunResult marked;
    sScreen before;
    sScreen after;
    std::string ported;
    bool read = false;
};

// The medium city's tile on the region picture, to the screen's right edge.
constexpr Uint32 kPlayPortBox[4] = {kPlayCityTile.first - 150, kPlayCityTile.second - 110, 640,
                                    kPlayCityTile.second + 90};

// The saved city as the game refreshes its record before a save, with ports of its own.
class cPlayPortCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemAirportDeveloper)
            return const_cast<cPortsStandIn*>(&airports);
        if (which == kVYRSubsystemSeaportDeveloper)
            return const_cast<cPortsStandIn*>(&seaports);
        return nullptr;
    }
    cPortsStandIn airports;
    cPortsStandIn seaports;
};

// What went wrong, or empty once the save holds the ports.
std::string GivePlayCityPorts(const fs::path& save)
{
    const cPXString path(save.string());
    cKWRefPtr<cIVYRRegionalCity> regional;
    if (!VYRReadRegionalCityFromFile(path, regional) || !regional)
        return "the saved city cannot be read: " + save.string();
    cKWRefPtr<cPlayPortCity> city(new cPlayPortCity());
    cPXString text;
    regional->GetCityName(text);
    city->SetCityName(text);
    regional->GetMayorName(text);
    city->SetMayorName(text);
    regional->GetFilePath(text);
    city->SetSaveFilePath(text);
    city->SetCityID(regional->GetCityID());
    city->SetEstablished(true);
    city->airports.Add(40, 70);
    city->seaports.Add(90, 30);
    regional->UpdateFromCity(city.get());
    const bool written = VYRWriteRegionalCityToFile(path, regional);
    regional->Shutdown();
    return written ? "" : "the ports cannot be written to " + save.string();
}

const sPortIconsPlay& PortIconsPlay()
{
    static const sPortIconsPlay play = []
    {
        sPortIconsPlay made;
        const auto seed = [](const char* name, Uint8 iconMode)
        {
            const fs::path folder = PlayFolder(name);
            fs::remove_all(folder);
            fs::create_directories(folder);
            cVYRPreferences preferences;
            preferences.SetTipsCheckButton(false);
            preferences.SetRegionIconMode(iconMode);
            const Uint8* bytes = preferences.GetBytes();
            WritePlaySettings(folder / "Varnholt 4.cfg",
                              std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
            return folder;
        };
        const std::string away = "xdotool mousemove 320 300; sleep 1.5\n";
        sGameRun run;
        run.folderName = "vh-play-port-icons";
        run.pointer = true;
        run.environment =
            "VH_SEEDED=\"$(cp -a '" + seed("vh-play-port-icons-user", 2).string() + "/.' user/)\"";
        run.lua = "vyrapp.LoadCity(\"\", \"medium\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.SetCityName(\"" +
                  std::string(kPlayCityName) +
                  "\")\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\nwait_file region.bmp\nsleep 3\n" + away + "shoot before\n";
        made.plain = RunGame(run);
        if (!made.plain.skipped.empty())
            return made;
        const fs::path save = made.plain.user / "Regions" / "Varnholt" /
                              ("City - " + std::string(kPlayCityName) + ".vyr");
        made.ported = GivePlayCityPorts(save);
        if (!made.ported.empty())
            return made;
        // The second start opens on the region the first one left, the ports in its save.
        const fs::path user = seed("vh-play-port-icons-user-2", 2);
        fs::copy(made.plain.user / "Regions", user / "Regions", fs::copy_options::recursive);
        sGameRun again;
        again.folderName = "vh-play-port-icons-2";
        again.pointer = true;
        again.environment = "VH_SEEDED=\"$(cp -a '" + user.string() + "/.' user/)\"";
        again.body = "wait_started\nwait_for after 100 440 " + Hex(kPlayPanelFill) +
                     " !=\nsleep 3\n" + away + "shoot after\n";
        made.marked = RunGame(again);
        if (!made.marked.skipped.empty())
            return made;
        made.read = made.before.Read(made.plain.folder / "before.ppm") &&
                    made.after.Read(made.marked.folder / "after.ppm");
        return made;
    }();
    return play;
}
const bool kPortIconsPlayPrefetched = PrefetchPlay([] { PortIconsPlay(); });

} // namespace

// A city whose save records an airport and a seaport shows their icons on its tile of the
// region screen, an orange one and a sea blue one from the data set; before it had ports it
// showed none, and an empty tile shows none. Clouds drift over the icons and pale them, so the
// icons are told by their hues.
TEST(PlayTest, TheRegionScreenMarksACitysAirportAndSeaportWithTheirIcons)
{
    const sPortIconsPlay& play = PortIconsPlay();
    if (!play.plain.skipped.empty())
        GTEST_SKIP() << play.plain.skipped;
    if (!play.marked.skipped.empty())
        GTEST_SKIP() << play.marked.skipped;
    ASSERT_EQ(play.ported, "") << play.plain.log;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.plain.log << play.marked.log;
    const auto channel = [](Uint32 pixel, int shift)
    { return static_cast<int>((pixel >> shift) & 0xff); };
    const struct
    {
        const char* kind;
        std::function<bool(Uint32)> hue;
    } kinds[] = {
        {"airport", [&](Uint32 p)
         { return channel(p, 16) > channel(p, 8) + 40 && channel(p, 8) > channel(p, 0) + 20; }},
        {"seaport", [&](Uint32 p)
         { return channel(p, 0) > channel(p, 16) + 80 && channel(p, 8) > channel(p, 16) + 80; }},
    };
    const auto count = [](const sScreen& screen, const Uint32(&box)[4],
                          const std::function<bool(Uint32)>& hue, Uint32& left, Uint32& right)
    {
        size_t found = 0;
        for (Uint32 y = box[1]; y < box[3]; ++y)
            for (Uint32 x = box[0]; x < box[2]; ++x)
                if (hue(screen.At(x, y)))
                {
                    left = found == 0 ? x : std::min(left, x);
                    right = found == 0 ? x : std::max(right, x);
                    ++found;
                }
        return found;
    };
    for (const auto& k : kinds)
    {
        Uint32 left = 0;
        Uint32 right = 0;
        EXPECT_GT(count(play.after, kPlayPortBox, k.hue, left, right), 60u) << k.kind;
        EXPECT_LT(right - left, 20u) << k.kind << ": one icon, at one place";
        EXPECT_EQ(count(play.before, kPlayPortBox, k.hue, left, right), 0u)
            << k.kind << ": no ports, no icons";
        EXPECT_EQ(count(play.after, kPlayEmptyBox, k.hue, left, right), 0u)
            << k.kind << ": an empty tile";
    }
    ExpectCleanRun(play.plain.log, play.plain.errors);
    ExpectCleanRun(play.marked.log, play.marked.errors);
}

namespace
{

// A medium city founded with a lake dug into its flat ground, saved and left: the save holds the
// pictures the city view took of it, the region screen shows them on its tile, and the loading
// screen shows them as the city is opened again.
// The balloon's Play button over the city's tile.
constexpr std::pair<Uint32, Uint32> kPlayPlayButton = {510, 108};
struct sCityPicturePlay
{
    sGameRunResult run;
    sScreen region;
    bool read = false;
    // The screen every fifth of a second as the city opens again.
    std::vector<sScreen> loading;
    // The save's colour and mask pictures, and whether it holds the second pair.
    std::shared_ptr<cIKWPixelSurface> colour;
    std::shared_ptr<cIKWPixelSurface> mask;
    bool secondPair = false;
    bool pictures = false;
};

const sCityPicturePlay& CityPicturePlay()
{
    static const sCityPicturePlay play = []
    {
        sCityPicturePlay made;
        const fs::path seed = PlayFolder("vh-play-city-picture-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        cVYRPreferences preferences;
        preferences.SetTipsCheckButton(false);
        const Uint8* bytes = preferences.GetBytes();
        WritePlaySettings(seed / "Varnholt 4.cfg",
                          std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
        sGameRun run;
        run.folderName = "vh-play-city-picture";
        run.pointer = true;
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        run.lua = "vyrapp.LoadCity(\"\", \"medium\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.SetCityName(\"" +
                  std::string(kPlayCityName) +
                  "\")\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local read, sea = vyrapp.GetSeaLevel()\n"
                  "vyrapp.SetCellAltitude(20, 20, 100, 100, sea - 20)\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 64, 48)\n";
        run.body =
            "wait_started\n"
            "wait_file region.bmp\n"
            "wait_for region 100 440 " +
            Hex(kPlayPanelFill) +
            " !=\n"
            "sleep 3\n"
            "xdotool mousemove 320 300; sleep 1.5\n"
            "shoot region\n"
            // The city opened again from its tile's balloon, shot as it loads.
            "xdotool mousemove " +
            std::to_string(kPlayCityTile.first) + " " + std::to_string(kPlayCityTile.second - 10) +
            "; sleep 0.5\n"
            "xdotool mousemove " +
            std::to_string(kPlayCityTile.first) + " " + std::to_string(kPlayCityTile.second) +
            "; sleep 1.5\n"
            "xdotool click 1; sleep 1.5\n"
            "xdotool mousemove " +
            std::to_string(kPlayPlayButton.first) + " " + std::to_string(kPlayPlayButton.second) +
            "; sleep 0.5; xdotool click 1\n"
            "i=0\n"
            "while [ $i -lt 40 ]; do\n"
            "  shoot loading-$(printf %02d $i)\n"
            "  [ \"$(pixel loading-$(printf %02d $i) 6 430)\" = " +
            Hex(kPlayBarFill) +
            " ] && break\n"
            "  sleep 0.2; i=$((i + 1))\n"
            "done\n";
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        made.read = made.region.Read(made.run.folder / "region.ppm");
        for (int i = 0; i < 40; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "loading-%02d.ppm", i);
            sScreen frame;
            if (!frame.Read(made.run.folder / name))
                break;
            made.loading.push_back(std::move(frame));
        }
        const fs::path save = made.run.user / "Regions" / "Varnholt" /
                              ("City - " + std::string(kPlayCityName) + ".vyr");
        // The pictures are read into bitmaps of the 2D module, as no graphics system runs here.
        KWSetImageBitmapMaker(
            [](cIKWBitmap** out)
            {
                const cKWRefPtr<cIKWUnknown> bitmap(cKWBitmap::Create());
                return bitmap &&
                       bitmap->QueryInterface(kKWBitmapIID, reinterpret_cast<void**>(out));
            });
        cKWRefPtr<cKWImageIO> io;
        io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
        std::shared_ptr<cIKWPixelSurface> second[2];
        made.pictures = ReadCityImagesFromFile(cPXString(save.string()), io.get(), made.colour,
                                               made.mask, &second[0], &second[1]);
        KWSetImageBitmapMaker(nullptr);
        made.secondPair = second[0] && second[1];
        return made;
    }();
    return play;
}
const bool kCityPicturePlayPrefetched = PrefetchPlay([] { CityPicturePlay(); });

// How many pixels of the picture the test takes, with its width and height.
size_t CountPixels(cIKWPixelSurface& image, const std::function<bool(Uint32)>& test, Uint32& width,
                   Uint32& height)
{
    cKWPixelArea area;
    if (!image.Lock(kKWPixelLockRead, area))
        return 0;
    width = area.width;
    height = area.height;
    size_t count = 0;
    for (Uint32 y = 0; y < area.height; ++y)
        for (Uint32 x = 0; x < area.width; ++x)
            count += test(area.GetPixel(x, y));
    image.Unlock(kKWPixelLockRead);
    return count;
}

} // namespace

// Saving a city the player founded takes its region picture from the city itself: the view
// turns to the region's angle over the city's centre and renders it, so the saved picture, 258
// pixels wide for a medium city, shows the lake dug into its ground in the water's blue, its
// mask rings the city's edge in white and cyan, and the second pair of pictures is there too.
// Back on the region screen the city's tile shows that lake, and so does the loading screen when
// the city is opened again.
TEST(PlayTest, ASavedCitysRegionPictureIsTakenFromTheCityItself)
{
    const sCityPicturePlay& play = CityPicturePlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.pictures) << "no pictures in the save\n" << play.run.log;
    EXPECT_TRUE(play.secondPair) << "the built-in pictures have no second pair";
    const auto channel = [](Uint32 pixel, int shift)
    { return static_cast<int>((pixel >> shift) & 0xff); };
    const auto water = [&](Uint32 p)
    { return channel(p, 0) > channel(p, 16) + 40 && channel(p, 0) > channel(p, 8) + 10; };
    Uint32 width = 0;
    Uint32 height = 0;
    EXPECT_GT(CountPixels(*play.colour, water, width, height), 500u) << "the lake";
    EXPECT_EQ(width, 258u);
    EXPECT_GT(height, 64u);
    const auto white = [&](Uint32 p)
    { return channel(p, 16) > 200 && channel(p, 8) > 200 && channel(p, 0) > 200; };
    const auto cyan = [&](Uint32 p)
    { return channel(p, 16) < 60 && channel(p, 8) > 200 && channel(p, 0) > 200; };
    EXPECT_GT(CountPixels(*play.mask, white, width, height), 100u) << "ring 0";
    EXPECT_GT(CountPixels(*play.mask, cyan, width, height), 100u) << "ring 1";
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.run.log;
    size_t shown = 0;
    for (Uint32 y = 60; y < 300; ++y)
        for (Uint32 x = 400; x < 640; ++x)
            shown += water(play.region.At(x, y));
    EXPECT_GT(shown, 300u) << "the lake on the city's tile";
    // The loading screen of the city opened again shows the lake in its middle.
    size_t loaded = 0;
    for (const sScreen& frame : play.loading)
    {
        size_t lake = 0;
        for (Uint32 y = 100; y < 380; ++y)
            for (Uint32 x = 160; x < 480; ++x)
                lake += water(frame.At(x, y));
        loaded = std::max(loaded, lake);
    }
    EXPECT_GT(loaded, 1000u) << play.loading.size() << " frames of the loading screen";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A small and a medium city founded, named, saved and left in the data set's region; the player
// makes a second region, whose tiles are the same, and brings a city into its medium tile at the
// place of the medium city through the empty tile's balloon and the import browser. Bring in
// with the data set's region's folder selected closes the browser and brings in nothing; in the
// browser opened again, that folder, opened by a double click, holds the medium city, which the
// player chooses.
struct sImportPlay
{
    sGameRunResult run;
    sScreen balloon;
    sScreen choosing;
    sScreen refused;
    sScreen opened;
    sScreen imported;
    std::string refusedFiles;
    bool read = false;
};

// The empty tile's balloon's button that brings in a city, above its "Found a city"; in the
// browser, the first folder's title, the row below it and the "Bring in" button.
constexpr std::pair<Uint32, Uint32> kPlayBringInButton = {545, 116};
constexpr std::pair<Uint32, Uint32> kPlayImportFirstFolder = {215, 155};
constexpr std::pair<Uint32, Uint32> kPlayImportFirstLeaf = {235, 173};
constexpr std::pair<Uint32, Uint32> kPlayImportOK = {330, 365};
// The browser's rows from the top, 18 pixels each, from the folders' left to the tree's right.
constexpr Uint32 kPlayImportRowsTop = 146;
constexpr Uint32 kPlayImportRowHeight = 18;
constexpr const char* kPlaySmallCityName = "Brindle";

const sImportPlay& ImportPlay()
{
    static const sImportPlay play = []
    {
        const auto at = ScreenPoint;
        const auto click = [&at](std::pair<Uint32, Uint32> point)
        { return "xdotool mousemove " + at(point) + "; sleep 0.5; xdotool click 1\n"; };
        const std::string fill = " " + Hex(kPlayRegionDialogFill);
        sImportPlay made;
        const fs::path seed = PlayFolder("vh-play-import-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        cVYRPreferences preferences;
        preferences.SetTipsCheckButton(false);
        preferences.SetRegionInfoMode(1);
        const Uint8* bytes = preferences.GetBytes();
        WritePlaySettings(seed / "Varnholt 4.cfg",
                          std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
        sGameRun run;
        run.folderName = "vh-play-import";
        run.pointer = true;
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        const auto found = [](const char* size, const char* name)
        {
            return std::string("vyrapp.LoadCity(\"\", \"") + size + "\", \"empty\")\n" +
                   "vyrapp.GameDelay(\"time\", 2000)\n"
                   "vyrapp.SetCityName(\"" + name + "\")\n"
                   "vyrapp.SetCityEstablished(true)\n"
                   "vyrapp.GameDelay(\"time\", 500)\n"
                   "vyrapp.SaveCity(true)\n"
                   "vyrapp.GameDelay(\"time\", 500)\n"
                   "vyrapp.QuitCity(true)\n"
                   "vyrapp.GameDelay(\"time\", 3000)\n";
        };
        run.lua = found("small", kPlaySmallCityName) + found("medium", kPlayCityName) +
                  "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 64, 48)\n";
        const std::string tile =
            std::to_string(kPlayCityTile.first) + " " + std::to_string(kPlayCityTile.second - 10);
        const std::string browse =
            "xdotool mousemove " + tile + "; sleep 0.5\n" + click(kPlayCityTile) + "sleep 1.5\n";
        run.body =
            "wait_started\n"
            "wait_file region.bmp\n"
            "wait_for region 100 440 " + Hex(kPlayPanelFill) + " !=\n"
            "sleep 3\n" +
            click(kPlayNewRegionButton) +
            "wait_for asking " + at(kPlayNewRegionPoints[0]) + fill + " !=\n"
            "sleep 0.5\n"
            "xdotool type --delay 60 " + kPlayRegionName + "; sleep 1\n" +
            click(kPlayMakeRegionButton) +
            "sleep 2\n"
            "wait_for made " + at(kPlayNewRegionPoints[0]) + fill + " =\n"
            "sleep 3\n" + browse +
            "shoot balloon\n" +
            click(kPlayBringInButton) +
            "wait_for choosing " + at(kPlayImportChooserPoint) + fill + " !=\n"
            "sleep 1\n"
            "shoot choosing\n" +
            click(kPlayImportFirstFolder) + "sleep 0.5\n" + click(kPlayImportOK) +
            "wait_for refused " + at(kPlayImportChooserPoint) + fill + " =\n"
            "sleep 2\n"
            "shoot refused\n"
            "ls \"$user/Regions/" + kPlayRegionName + "\" > \"$folder/refused.txt\"\n" +
            browse + click(kPlayBringInButton) +
            "wait_for again " + at(kPlayImportChooserPoint) + fill + " !=\n"
            "sleep 1\n"
            "xdotool mousemove " + at(kPlayImportFirstFolder) + "; sleep 0.5; "
            "xdotool click --repeat 2 --delay 120 1; sleep 1\n"
            "shoot opened\n" +
            click(kPlayImportFirstLeaf) + "sleep 0.5\n" + click(kPlayImportOK) +
            "wait_for closed " + at(kPlayImportChooserPoint) + fill + " =\n"
            "sleep 3\n"
            "xdotool mousemove 320 300; sleep 1.5\n"
            // A drifting cloud may lie over the name for a while.
            "wait_count imported " +
            std::to_string(kPlayNameBox[0]) + " " + std::to_string(kPlayNameBox[1]) + " " +
            std::to_string(kPlayNameBox[2] - kPlayNameBox[0]) + " " +
            std::to_string(kPlayNameBox[3] - kPlayNameBox[1]) +
            " 'abs(r-222/255)<8/255 && abs(g-232/255)<8/255 && abs(b-227/255)<8/255' -gt 40\n";
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        const fs::path& folder = made.run.folder;
        std::ifstream refused(folder / "refused.txt");
        made.refusedFiles.assign(std::istreambuf_iterator<char>(refused), {});
        made.read = made.balloon.Read(folder / "balloon.ppm") &&
                    made.choosing.Read(folder / "choosing.ppm") &&
                    made.refused.Read(folder / "refused.ppm") &&
                    made.opened.Read(folder / "opened.ppm") &&
                    made.imported.Read(folder / "imported.ppm");
        return made;
    }();
    return play;
}
const bool kImportPlayPrefetched = PrefetchPlay([] { ImportPlay(); });

// The city save files of a region's folder.
std::vector<std::string> RegionCityFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".vyr")
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The dark pixels of the browser's row, from the given left to the tree's right.
size_t ImportRowText(const sScreen& screen, Uint32 row, Uint32 left, Uint32 right = 460)
{
    const Uint32 top = kPlayImportRowsTop + row * kPlayImportRowHeight;
    return DarkPixels(screen, left, top + 2, right, top + kPlayImportRowHeight - 2);
}

} // namespace

// An empty tile's balloon brings in a city. The browser lists the two regions and the downloads
// folder; opened, the data set's region holds its medium city alone, the small one not offered
// for a medium tile. Bring in on a folder brings in nothing; the city chosen stands on the new
// region's tile under its name, its file moved out of the region it came from.
TEST(PlayTest, ACityBroughtInFromAnotherRegionStandsOnTheChosenTile)
{
    const sImportPlay& play = ImportPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    EXPECT_GT(DarkPixels(play.balloon, 500, 108, 600, 124), 40u) << "the balloon's new button";
    // Three folders: Varnholt, Kestrel and Downloads, at the folders' left, and nothing below.
    for (Uint32 row = 0; row < 3; ++row)
        EXPECT_GT(ImportRowText(play.choosing, row, 200), 30u) << "folder " << row;
    EXPECT_EQ(ImportRowText(play.choosing, 3, 180), 0u) << "a fourth row";

    EXPECT_FALSE(
        NearColour(play.refused.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second),
                   kPlayRegionDialogFill))
        << "Bring in on a folder closes the browser";
    EXPECT_NE(play.refusedFiles.find("region.ini"), std::string::npos) << play.refusedFiles;
    EXPECT_EQ(play.refusedFiles.find(".vyr"), std::string::npos) << play.refusedFiles;

    // Opened, the first folder's only city stands indented below it, the second folder next.
    EXPECT_GT(ImportRowText(play.opened, 1, 214), 30u) << "the medium city";
    EXPECT_EQ(ImportRowText(play.opened, 1, 200, 214), 0u) << "the city's indent";
    EXPECT_GT(ImportRowText(play.opened, 2, 200, 214), 5u) << "the second folder next";
    EXPECT_GT(ImportRowText(play.opened, 3, 200), 30u) << "the downloads folder";
    EXPECT_EQ(ImportRowText(play.opened, 4, 180), 0u) << "the small city offered";

    EXPECT_GT(PixelsNear(play.imported, kPlayNameBox, kPlayNameColour), 40u) << play.run.log;
    EXPECT_EQ(RegionCityFiles(play.run.user / "Regions" / "Varnholt"),
              std::vector<std::string>{std::string("City - ") + kPlaySmallCityName + ".vyr"});
    EXPECT_EQ(RegionCityFiles(play.run.user / "Regions" / kPlayRegionName).size(), 1u);
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// Started with the software renderer chosen, the player picks the hardware one in the region
// screen's graphic options: OK shows the confirmation instead of the options, and Apply saves
// the choice, marked for new recommended options at the next start.
struct sRendererPlay
{
    sGameRunResult run;
    std::vector<std::string> snapshots;
    std::vector<Uint8> settings;
    sScreen options;
    sScreen confirming;
    sScreen applied;
    bool read = false;
};

sRendererPlay& RendererPlay()
{
    static sRendererPlay play = []
    {
        const fs::path seed = PlayFolder("vh-play-renderer-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        cVYRPreferences preferences;
        preferences.SetTipsCheckButton(false);
        cVYRGraphicOptions graphics = preferences.GetGraphicOptions();
        graphics.SetFirstTime(false);
        graphics.SetOption(eVYRGraphicOption::kRenderer, 0);
        preferences.SetGraphicOptions(graphics);
        const Uint8* bytes = preferences.GetBytes();
        WritePlaySettings(seed / "Varnholt 4.cfg",
                          std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
        sGameRun run;
        run.folderName = "vh-play-renderer";
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        // As in the tips' run, each click's dialog runs from the frame's own loop.
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  coroutine.yield() vyrapp.GameDelay(\"frames\", 10) coroutine.yield()\n"
            "  return tostring(r) end\n"
            "local function look(name) vyrapp.TakeSnapshot(name .. \".bmp\", 0, 0, 64, 48)\n"
            "  vyrapp.GameDelay(\"time\", 2500) end\n"
            "local opened = press(\"0x098f4f6c\")\n"
            "local hardware = press(\"0x6a57da57\")\n"
            "look(\"options_\" .. opened .. \"_\" .. hardware)\n"
            "local accepted = press(\"0xea57da59\")\n"
            "look(\"confirming_\" .. accepted)\n"
            "local applied = press(\"0xea57da6f\")\n"
            "look(\"applied_\" .. applied)\n";
        run.body = "wait_started\n"
                   "wait_file 'options_*.bmp'; sleep 1; shoot options\n"
                   "wait_file 'confirming_*.bmp'; sleep 1; shoot confirming\n"
                   "wait_file 'applied_*.bmp'; sleep 1; shoot applied\n";
        sRendererPlay made;
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        const fs::path& folder = made.run.folder;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                made.snapshots.push_back(entry.path().filename().string());
        std::sort(made.snapshots.begin(), made.snapshots.end());
        made.settings = ReadPlaySettings(made.run.user / "Varnholt 4.cfg");
        made.read = made.options.Read(folder / "options.ppm") &&
                    made.confirming.Read(folder / "confirming.ppm") &&
                    made.applied.Read(folder / "applied.ppm");
        return made;
    }();
    return play;
}
const bool kRendererPlayPrefetched = PrefetchPlay([] { RendererPlay(); });

// The pixels of the area that are not the graphic options' fill.
size_t NotOptionsFill(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t other = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            other += screen.At(x, y) != kPlayRegionDialogFill;
    return other;
}

} // namespace

// Another renderer chosen, OK shows the confirmation in the options' place; Apply closes the
// dialog and saves the renderer with new recommended options due at the next start.
TEST(PlayTest, ANewRendererInTheGraphicOptionsAsksForConfirmationBeforeItIsSaved)
{
    sRendererPlay& play = RendererPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    EXPECT_EQ(play.snapshots, (std::vector<std::string>{"applied_0.bmp", "confirming_0.bmp",
                                                         "options_0_0.bmp"}))
        << play.run.log;
    ASSERT_TRUE(play.read) << play.run.log;
    // The renderer's two buttons, and where the confirmation's text stands.
    EXPECT_GT(NotOptionsFill(play.options, 200, 250, 400, 274), 1000u) << "the renderer buttons";
    EXPECT_EQ(NotOptionsFill(play.confirming, 200, 250, 400, 274), 0u) << "the options are gone";
    EXPECT_GT(DarkPixels(play.confirming, 36, 80, 600, 170), 300u) << "the confirmation's text";
    EXPECT_EQ(play.confirming.At(25, 455), kPlayRegionDialogFill) << "the dialog stays";
    EXPECT_NE(play.applied.At(25, 455), kPlayRegionDialogFill) << "Apply closed it";
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << play.run.log;
    EXPECT_EQ(play.settings[kPlayGraphicsAt + Uint32(eVYRGraphicOption::kRenderer)], 1)
        << "the hardware renderer";
    EXPECT_EQ(play.settings[kPlayGraphicsAt], 1) << "new recommended options at the next start";
    ExpectCleanRun(play.run.log, play.run.errors);
}

// The power department's detail draws the standing plant's name in its row, under the column's
// caption.
TEST(PlayTest, ThePowerDetailDrawsThePlantsName)
{
    const sPlantDetailPlay& play = PlantDetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.detail.width, 640u);
    EXPECT_GT(PlayDarkPixels(play.detail, 28, 228, 110, 244), 20u) << "the plant's name";
    EXPECT_GT(PlayDarkPixels(play.detail, 28, 210, 110, 222), 10u) << "the column's caption";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The power plant's row in the power department's detail as above, with the camera first sent
// far from the plant; then a click on the plant's name, and Escape twice to close the detail and
// the table. Where the camera looks is read through the net command port before the budget
// opens and after the dialogs closed.
const sGameRunResult& PlantCameraRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-plant-camera";
        run.pointer = true;
        run.netPort = true;
        run.arguments = " -NetCommandGenerator:on";
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local lot = vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 50, 50)\n"
                  "vyrapp.TakeSnapshot(\"away_\" .. lot .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"budget.go\") do coroutine.yield() end\n"
                  "press(65)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"table.bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac508\")\n"
                  "vyrapp.TakeSnapshot(\"closed.bmp\", 0, 0, 64, 48)\n";
        run.body = "target() {\n"
                   "  ask 'GetViewTarget\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "wait_file 'away_*.bmp'\n"
                   "sleep 2\n"
                   "target away\n"
                   "touch \"$folder/budget.go\"\n"
                   "wait_file table.bmp\n"
                   "sleep 4\n"
                   "xdotool mousemove 88 234; sleep 0.5\n"
                   "xdotool click 1; sleep 3\n"
                   "shoot detail\n"
                   "xdotool mousemove 60 236; sleep 0.5\n"
                   "xdotool click 1; sleep 2\n"
                   "shoot moved\n"
                   "xdotool key Escape; sleep 1\n"
                   "xdotool key Escape\n"
                   "wait_file closed.bmp\n"
                   "sleep 2\n"
                   "shoot closed\n"
                   "target there\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPlantCameraRunPrefetched = PrefetchPlay([] { PlantCameraRun(); });

} // namespace

// A click on the plant's name in the power department's detail sends the camera from far away
// to the plant's lot (3 by 3 cells from cell 22, 16); the dialogs stay open until closed.
TEST(PlayTest, AClickOnABuildingsNameInTheDepartmentDetailMovesTheCameraThere)
{
    const sGameRunResult& result = PlantCameraRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen detail, moved;
    ASSERT_TRUE(detail.Read(result.folder / "detail.ppm")) << result.log;
    ASSERT_TRUE(moved.Read(result.folder / "moved.ppm")) << result.log;
    EXPECT_GT(PlayDarkPixels(detail, 28, 228, 110, 244), 20u) << "the plant's name";
    EXPECT_GT(PlayDarkPixels(moved, 28, 228, 110, 244), 20u) << "the detail stays open";
    const std::optional<std::array<float, 3>> from =
        ViewTarget(ReadAll(result.folder / "away.txt"));
    const std::optional<std::array<float, 3>> to =
        ViewTarget(ReadAll(result.folder / "there.txt"));
    ASSERT_TRUE(from && to) << ReadAll(result.folder / "away.txt") << "\n"
                            << ReadAll(result.folder / "there.txt") << "\n"
                            << result.log;
    EXPECT_EQ((*from)[0], 808.0f);
    EXPECT_EQ((*from)[2], 808.0f);
    EXPECT_GE((*to)[0], 22 * 16.0f) << (*to)[0];
    EXPECT_LE((*to)[0], 25 * 16.0f) << (*to)[0];
    EXPECT_GE((*to)[2], 16 * 16.0f) << (*to)[2];
    EXPECT_LE((*to)[2], 19 * 16.0f) << (*to)[2];
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The police and fire table of an empty city, one row and slider a department: as it opens,
// once the police slider's thumb is dragged to the left, and opened again after Cancel.
struct sCancelDetailPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<std::string> snapshots;
    sScreen opened;
    sScreen dragged;
    sScreen again;
    bool read = false;
};

// The table's sliders as the 640 by 480 screen has them: from x 320, 110 wide, a line through
// the upper half of each of the rows of fire, police and jails, which the thumb's near-white face
// crosses. Cancel's middle.
constexpr Uint32 kPlayTableSliderLeft = 320, kPlayTableSliderRight = 430;
constexpr Uint32 kPlayTableRowFire = 213, kPlayTableRowPolice = 231, kPlayTableRowJails = 249;
constexpr std::pair<Uint32, Uint32> kPlayTableCancel = {475, 316};

const sCancelDetailPlay& CancelDetailPlay()
{
    static const sCancelDetailPlay play = []
    {
        const auto at = [](Uint32 x, Uint32 y)
        { return std::to_string(x) + " " + std::to_string(y); };
        sGameRun run;
        run.folderName = "vh-play-detail-cancel";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        // The table's run holds the script until Cancel ends it; the script then opens the
        // table again.
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "press(65)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"opening.bmp\", 0, 0, 64, 48)\n"
                  "local cancelled = press(\"0xaa3ac506\")\n"
                  "vyrapp.TakeSnapshot(\"closed_\" .. cancelled .. \".bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac506\")\n";
        const std::string thumb = at(406, kPlayTableRowPolice);
        run.body = "wait_file opening.bmp\n"
                   "sleep 4\n"
                   "shoot opened\n"
                   "xdotool mousemove " + thumb + "; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove " + at(390, kPlayTableRowPolice) + "; sleep 0.2\n"
                   "xdotool mousemove " + at(365, kPlayTableRowPolice) + "; sleep 0.2\n"
                   "xdotool mousemove " + at(345, kPlayTableRowPolice) + "; sleep 0.3\n"
                   "xdotool mouseup 1; sleep 2\n"
                   "shoot dragged\n"
                   "xdotool mousemove " + at(kPlayTableCancel.first, kPlayTableCancel.second) +
                   "; sleep 0.5; xdotool click 1\n"
                   "wait_file 'closed_*.bmp'\n"
                   "sleep 4\n"
                   "shoot again\n";
        const sGameRunResult ran = RunGame(run);
        sCancelDetailPlay result;
        result.skipped = ran.skipped;
        if (!result.skipped.empty())
            return result;
        result.log = ran.log;
        result.errors = ran.errors;
        result.read = result.opened.Read(ran.folder / "opened.ppm") &&
                      result.dragged.Read(ran.folder / "dragged.ppm") &&
                      result.again.Read(ran.folder / "again.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        std::sort(result.snapshots.begin(), result.snapshots.end());
        return result;
    }();
    return play;
}
const bool kCancelDetailPlayPrefetched = PrefetchPlay([] { CancelDetailPlay(); });

// The left edge of the slider's thumb on the row, or 0 when the row shows none: the first
// pixel of its near-white face, light in every channel where the paper is yellower.
Uint32 PlayThumbLeft(const sScreen& screen, Uint32 row)
{
    for (Uint32 x = kPlayTableSliderLeft; x < kPlayTableSliderRight; ++x)
    {
        const Uint32 rgb = screen.At(x, row);
        if ((rgb >> 16 & 0xff) >= 0xec && (rgb >> 8 & 0xff) >= 0xec && (rgb & 0xff) >= 0xec)
            return x;
    }
    return 0;
}

// The pixels of the slider picture's groove floor on the table's slider column between the rows.
size_t PlayGroovePixels(const sScreen& screen, Uint32 top, Uint32 bottom)
{
    constexpr Uint32 kGrooveFloor = 0x8fb07a;
    size_t groove = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = kPlayTableSliderLeft; x < kPlayTableSliderRight; ++x)
            groove += NearColour(screen.At(x, y), kGrooveFloor);
    return groove;
}

} // namespace

// In the police and fire table a dragged slider funds its department at once; Cancel ends the
// table's run and puts the funding back, so the table opened again shows the police slider where
// it was.
TEST(PlayTest, CancelInTheDepartmentTablePutsTheFundingBack)
{
    const sCancelDetailPlay& play = CancelDetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, (std::vector<std::string>{"closed_0.bmp", "opening.bmp"}));
    const Uint32 before = PlayThumbLeft(play.opened, kPlayTableRowPolice);
    ASSERT_GT(before, 380u) << "the police slider near its right end";
    const Uint32 dragged = PlayThumbLeft(play.dragged, kPlayTableRowPolice);
    EXPECT_GT(dragged, 0u);
    EXPECT_LT(dragged + 30, before) << "the thumb follows the drag";
    EXPECT_EQ(PlayThumbLeft(play.again, kPlayTableRowPolice), before) << "Cancel put it back";
    for (Uint32 row : {kPlayTableRowFire, kPlayTableRowJails})
        for (const sScreen* screen : {&play.dragged, &play.again})
            EXPECT_EQ(PlayThumbLeft(*screen, row), PlayThumbLeft(play.opened, row)) << row;
    ExpectCleanRun(play.log, play.errors);
}

// The department table marks full funding on each slider with its 100 % tick, where the thumb of
// a fully funded department stands: once the police thumb is dragged away the tick shows there,
// a green post across the track, with the paper on both sides.
TEST(PlayTest, TheDepartmentTableMarksFullFundingWithATick)
{
    const sCancelDetailPlay& play = CancelDetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    const auto green = [](Uint32 rgb)
    {
        const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
        return g > r + 0x10 && g > b + 0x10;
    };
    // The thumb's face starts just right of its dark edge, which covers the tick.
    const Uint32 full = PlayThumbLeft(play.opened, kPlayTableRowPolice);
    ASSERT_GT(full, 380u);
    const Uint32 tick = full - 2;
    const Uint32 row = kPlayTableRowPolice;
    for (Uint32 y = row - 3; y <= row + 10; ++y)
        EXPECT_TRUE(green(play.dragged.At(tick, y)))
            << tick << "," << y << " " << std::hex << play.dragged.At(tick, y);
    // Above the track only the tick is drawn: not the thumb, which has gone.
    for (Uint32 x : {tick - 3, tick + 3})
        EXPECT_FALSE(green(play.dragged.At(x, row - 2)))
            << x << " " << std::hex << play.dragged.At(x, row - 2);
}

namespace
{

// An established city at full speed opens the police and fire table, which the player leaves
// open for a while before pressing Cancel; the snapshots are named after the days that passed
// while it was open, and in as long a time at full speed once it is closed.
struct sStillPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<std::string> snapshots;
    // The screen while the table is open, and at the end once it is closed.
    sScreen table;
    sScreen closed;
    bool read = false;
};

const sStillPlay& StillPlay()
{
    static const sStillPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-detail-still";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        // The table's run holds the script from the frame after the click until Cancel ends
        // it, so that the date read before the click and after the run brackets the table's
        // time, and a frame at most besides.
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "local function date() local _, d = vyrapp.GetSimulationDate(\"number\")\n"
                  "  return d end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "press(65)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"opening.bmp\", 0, 0, 64, 48)\n"
                  "local opened = date()\n"
                  "vyrapp.KWWinClickButton(\"0xaa3ac506\", 0)\n"
                  "vyrapp.GameDelay(\"frames\", 1)\n"
                  "local closed = date()\n"
                  "vyrapp.TakeSnapshot(\"open_\" .. tostring(closed - opened) .. \".bmp\", 0, 0, 64, "
                  "48)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.TakeSnapshot(\"after_\" .. tostring(date() - closed) .. \".bmp\", 0, 0, "
                  "64, 48)\n";
        run.body = "wait_file opening.bmp\n"
                   "sleep 8\n"
                   "shoot table\n"
                   "xdotool mousemove " + std::to_string(kPlayTableCancel.first) + " " +
                   std::to_string(kPlayTableCancel.second) + "; sleep 0.5; xdotool click 1\n"
                   "wait_file 'after_*.bmp'\n"
                   "sleep 1\n"
                   "shoot screen\n";
        const sGameRunResult ran = RunGame(run);
        sStillPlay result;
        if (!TakeRun(result, ran))
            return result;
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
            if (entry.path().extension() == ".bmp" && entry.path().filename() != "opening.bmp")
                result.snapshots.push_back(entry.path().filename().string());
        result.read = result.table.Read(ran.folder / "table.ppm") &&
                      result.closed.Read(ran.folder / "screen.ppm");
        std::sort(result.snapshots.begin(), result.snapshots.end());
        return result;
    }();
    return play;
}
const bool kStillPlayPrefetched = PrefetchPlay([] { StillPlay(); });

} // namespace

// The simulation stands still while the department table is open, even at full speed: no day
// passes in the seconds before Cancel, where as many seconds afterwards pass weeks.
TEST(PlayTest, TheSimulationStandsStillWhileTheDepartmentTableIsOpen)
{
    const sStillPlay& play = StillPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots.size(), 2u) << play.log;
    int after = -1, open = -1;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "after_%d.bmp", &after), 1)
        << play.snapshots[0];
    ASSERT_EQ(std::sscanf(play.snapshots[1].c_str(), "open_%d.bmp", &open), 1) << play.snapshots[1];
    // A day may turn in the frame before the table opens and in the one after Cancel, on a
    // loaded machine in one more; the seconds the table stays open would pass a fortnight.
    EXPECT_LE(open, 3) << "days passed while the table was open";
    EXPECT_GE(after, 5) << "the clock runs again at full speed once it is closed";
    ASSERT_TRUE(play.read) << play.log;
    EXPECT_EQ(play.table.At(450, 160), 0xf9f1d8u) << "the table is open";
    EXPECT_NE(play.closed.At(450, 160), 0xf9f1d8u) << "the table is closed";
    ExpectCleanRun(play.log, play.errors);
}

// The funding sliders draw the data set's slider picture, which the application gives the window
// builder: each row's track is a sunken green groove the length of the slider.
TEST(PlayTest, TheFundingSlidersDrawTheSliderPicture)
{
    const sCancelDetailPlay& play = CancelDetailPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    for (Uint32 row : {kPlayTableRowFire, kPlayTableRowPolice, kPlayTableRowJails})
    {
        // Two rows of the floor along the track, but under the thumb.
        const size_t groove = PlayGroovePixels(play.opened, row - 8, row + 10);
        EXPECT_GT(groove, 2 * 70u) << row;
        EXPECT_LT(groove, 2 * 110u) << row;
    }
}

namespace
{

// The transportation table of a city with a road: the roads' and the transit's departments with
// their line items.
const sCityPlay& TransportTablePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-transport-table",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
        "press(65)\n"
        "press(\"0xaa3ac40e\")\n"
        "vyrapp.TakeSnapshot(\"table.bmp\", 0, 0, 64, 48)\n"
        "press(\"0xaa3ac505\")\n",
        0, "", "wait_file table.bmp\nsleep 4\nshoot screen\n");
    return play;
}
const bool kTransportTablePlayPrefetched = PrefetchPlay([] { TransportTablePlay(); });

} // namespace

// The transportation table: the trips counted on the roads are a cost of the roads, outside
// their funding's rescaling, so the table lists costs only. The seaport's, the airport's and the
// roads' rows carry their sliders; under the roads' row stand its line items, streets, roads,
// highways, avenues, the road trips and the bus stops, without sliders.
TEST(PlayTest, TheTransportationTableNamesItsLineItems)
{
    const sCityPlay& play = TransportTablePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.screen.width, 640u);
    for (Uint32 top : {155u, 173u, 191u})
    {
        EXPECT_GT(PlayDarkPixels(play.screen, 105, top, 200, top + 12), 10u) << "a row at " << top;
        EXPECT_GT(PlayGroovePixels(play.screen, top, top + 14), 2 * 70u) << "a slider at " << top;
    }
    for (Uint32 row = 0; row < 6; ++row)
    {
        const Uint32 top = 209 + 18 * row;
        EXPECT_GT(PlayDarkPixels(play.screen, 105, top, 200, top + 12), 10u) << "item " << row + 1;
        EXPECT_EQ(PlayGroovePixels(play.screen, top, top + 14), 0u) << "item " << row + 1;
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Pixels of the rectangle, right and bottom edges excluded, that differ from the other screen's.
size_t SignChangedPixels(const sScreen& screen, const sScreen& before, Uint32 left, Uint32 top,
                         Uint32 right, Uint32 bottom)
{
    size_t changed = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            changed += screen.At(x, y) != before.At(x, y);
    return changed;
}

// Pixels of the rectangle whose channels fall in order red, green, blue by the given steps, as
// in wood (steps above 0) or in a grey-blue ink (red below green below blue).
size_t SignPixelsOfHue(const sScreen& screen, bool wood, Uint32 left, Uint32 top, Uint32 right,
                       Uint32 bottom)
{
    size_t count = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
        {
            const int r = static_cast<int>(screen.At(x, y) >> 16 & 0xff);
            const int g = static_cast<int>(screen.At(x, y) >> 8 & 0xff);
            const int b = static_cast<int>(screen.At(x, y) & 0xff);
            count +=
                wood ? r > g + 20 && g > b + 12 && r < 0xc0 : r + 4 < g && g + 4 < b && b < 0xb0;
        }
    return count;
}

// Pixels of the rectangle bright in every channel.
size_t SignPalePixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t count = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            count +=
                (pixel >> 16 & 0xff) > 0xc0 && (pixel >> 8 & 0xff) > 0xc0 && (pixel & 0xff) > 0xc0;
        }
    return count;
}

} // namespace

// The sign planted by the click stands drawn above the clicked point: a pale board in a dark
// wooden frame on a post, with the typed word on it; the sign left empty is not drawn.
TEST(PlayTest, APlantedSignIsDrawnWithItsBoardFrameAndText)
{
    sSignPlay& play = SignPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.after.width, 640u);
    // Above the clicked point (320, 230): the wooden frame and post, the pale board, and the
    // word in grey-blue ink on it; nothing was there before.
    constexpr Uint32 kLeft = 260, kTop = 80, kRight = 380, kBottom = 232;
    EXPECT_GT(SignChangedPixels(play.typed, play.ready, kLeft, kTop, kRight, kBottom), 1500u);
    for (const sScreen* screen : {&play.typed, &play.after})
    {
        SCOPED_TRACE(screen == &play.typed ? "typed" : "after");
        EXPECT_GT(SignPixelsOfHue(*screen, true, kLeft, kTop, kRight, kBottom), 1000u) << "wood";
        EXPECT_GT(SignPalePixels(*screen, kLeft, kTop, kRight, kBottom), 500u) << "the board";
        EXPECT_GT(SignPixelsOfHue(*screen, false, kLeft, kTop, kRight, kBottom), 150u)
            << "the word";
        // The post stands on the clicked point; beside it below the board is the grass.
        EXPECT_GT(SignPixelsOfHue(*screen, true, 314, 200, 326, 226), 100u) << "the post";
        EXPECT_EQ(SignPixelsOfHue(*screen, true, 270, 200, 300, 226), 0u) << "beside the post";
        EXPECT_EQ(SignChangedPixels(*screen, play.ready, 160, 60, 240, 176), 0u)
            << "where the empty sign stood";
    }
    EXPECT_EQ(SignPixelsOfHue(play.ready, true, kLeft, kTop, kRight, kBottom), 0u);
    ExpectCleanRun(play.log, play.errors);
}

// The sign let go with Enter, in the frames kept up after it, looks as the view drawn anew shows
// it: its word whole, with no grass through the letters and no highlight left on the board.
TEST(PlayTest, ASignLetGoLooksAsTheViewDrawnAnewShowsIt)
{
    sSignPlay& play = SignPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead && play.redrawnRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.redrawn.width, play.after.width);
    EXPECT_LT(SignChangedPixels(play.after, play.redrawn, 260, 80, 380, 232), 8u);
}

namespace
{

// The run in which the script sets the fastest speed, pauses the game for a while and lets it go
// on again; shots of each, several while paused.
struct sSpeedPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen fast;
    sScreen resumed;
    std::vector<sScreen> paused;
    bool read = false;
};

constexpr Uint32 kPlaySpeedPausedShots = 10;
// Inside the corners of the control bar's pause button and of its three speed buttons, away from
// their captions.
constexpr std::pair<Uint32, Uint32> kPlayPauseCorner = {388, 436};
constexpr std::pair<Uint32, Uint32> kPlaySpeedCorners[] = {{408, 436}, {428, 436}, {448, 436}};
// The data set's button pictures: a speed button's frames while the game runs and while it is
// paused, off and on; the pause button's off, on and lit frames.
constexpr Uint32 kPlaySpeedRunningOff = 0xc8dcbe;
constexpr Uint32 kPlaySpeedRunningOn = 0x3c8c3c;
constexpr Uint32 kPlaySpeedPausedOff = 0xbebed7;
constexpr Uint32 kPlaySpeedPausedOn = 0x464696;
constexpr Uint32 kPlayPauseOff = 0xc8dcbe;
constexpr Uint32 kPlayPauseOn = 0xaa7828;
constexpr Uint32 kPlayPauseLit = 0xffdc3c;

const sSpeedPlay& SpeedPlay()
{
    static const sSpeedPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-speed-buttons";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.TakeSnapshot(\"fast.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.TakeSnapshot(\"paused.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 25000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.TakeSnapshot(\"resumed.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n";
        run.body = "wait_started\n"
                   "wait_file fast.bmp\n"
                   "sleep 1; shoot fast\n"
                   "wait_file paused.bmp\n"
                   "sleep 1\n"
                   "k=0\n"
                   "while [ $k -lt " +
                   std::to_string(kPlaySpeedPausedShots) +
                   " ]; do shoot paused$k; sleep 0.4; k=$((k + 1)); done\n"
                   "wait_file resumed.bmp\n"
                   "sleep 2; shoot resumed\n";
        const sGameRunResult result = RunGame(run);
        sSpeedPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.fast.Read(result.folder / "fast.ppm") &&
                    play.resumed.Read(result.folder / "resumed.ppm");
        for (Uint32 k = 0; k < kPlaySpeedPausedShots; ++k)
        {
            sScreen shot;
            if (shot.Read(result.folder / ("paused" + std::to_string(k) + ".ppm")))
                play.paused.push_back(shot);
        }
        return play;
    }();
    return play;
}
const bool kSpeedPlayPrefetched = PrefetchPlay([] { SpeedPlay(); });

Uint32 PlayAt(const sScreen& screen, std::pair<Uint32, Uint32> point)
{
    return screen.At(point.first, point.second);
}

// The pause's alert border: the blue of its picture along the view's edges.
bool PlayPauseBorder(const sScreen& screen)
{
    size_t blue = 0;
    for (Uint32 y = 100; y < 300; y += 10)
    {
        const Uint32 pixel = screen.At(2, y);
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        blue += b > r + 40 && b > g + 20;
    }
    return blue > 15;
}

} // namespace

// After the script's fastest speed only the third speed button is on; paused, the buttons show
// their paused row, the view its blue alert border and the pause button pulses between its on
// and lit looks; going on again brings the running row back and ends the pulse and the border.
TEST(PlayTest, TheSpeedButtonsShowTheSpeedAndThePauseButtonPulsesWhilePaused)
{
    const sSpeedPlay& play = SpeedPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    const auto expectSpeeds = [](const sScreen& screen, Uint32 off, Uint32 on, const char* when)
    {
        for (Uint32 index = 0; index < 3; ++index)
            EXPECT_TRUE(NearColour(PlayAt(screen, kPlaySpeedCorners[index]), index == 2 ? on : off))
                << when << " speed button " << index + 1 << " " << std::hex
                << PlayAt(screen, kPlaySpeedCorners[index]);
    };
    expectSpeeds(play.fast, kPlaySpeedRunningOff, kPlaySpeedRunningOn, "fast");
    EXPECT_TRUE(NearColour(PlayAt(play.fast, kPlayPauseCorner), kPlayPauseOff))
        << std::hex << PlayAt(play.fast, kPlayPauseCorner);
    EXPECT_FALSE(PlayPauseBorder(play.fast)) << "a border while the game runs";
    // The shots taken while paused; a loaded machine may have taken the last ones later.
    size_t pausedShots = 0, on = 0, lit = 0;
    for (const sScreen& shot : play.paused)
    {
        if (!PlayPauseBorder(shot))
            continue;
        ++pausedShots;
        expectSpeeds(shot, kPlaySpeedPausedOff, kPlaySpeedPausedOn, "paused");
        const Uint32 pause = PlayAt(shot, kPlayPauseCorner);
        on += NearColour(pause, kPlayPauseOn);
        lit += NearColour(pause, kPlayPauseLit);
        EXPECT_TRUE(NearColour(pause, kPlayPauseOn) || NearColour(pause, kPlayPauseLit))
            << std::hex << pause;
    }
    ASSERT_GE(pausedShots, 4u) << "too few shots show the pause's border\n" << play.log;
    EXPECT_GT(on, 0u) << "the pause button never showed its on look";
    EXPECT_GT(lit, 0u) << "the pause button did not pulse";
    expectSpeeds(play.resumed, kPlaySpeedRunningOff, kPlaySpeedRunningOn, "resumed");
    EXPECT_TRUE(NearColour(PlayAt(play.resumed, kPlayPauseCorner), kPlayPauseOff))
        << std::hex << PlayAt(play.resumed, kPlayPauseCorner);
    EXPECT_FALSE(PlayPauseBorder(play.resumed)) << "the border stayed";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the player opens the Options panel's day and night panel and picks the
// night, then the day.
struct sDayNightPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen night;
    sScreen day;
    bool read = false;
};

const sDayNightPlay& DayNightPlay()
{
    static const sDayNightPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-day-night";
        run.lua = "local function press(id) vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "press(\"0x8988bc94\")\n"
                  "press(\"0xa9ed5617\")\n"
                  "press(\"0xca35cb78\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.TakeSnapshot(\"night.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "press(\"0xca35cb76\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.TakeSnapshot(\"day.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n";
        run.body = "wait_started\n"
                   "wait_file night.bmp\n"
                   "sleep 1; shoot night\n"
                   "wait_file day.bmp\n"
                   "sleep 1; shoot day\n";
        const sGameRunResult result = RunGame(run);
        sDayNightPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.night.Read(result.folder / "night.ppm") &&
                    play.day.Read(result.folder / "day.ppm");
        return play;
    }();
    return play;
}
const bool kDayNightPlayPrefetched = PrefetchPlay([] { DayNightPlay(); });

// Inside the corners of the day and night panel's buttons, both, day and night, in the middle of
// the screen; their picture's off and on looks.
constexpr std::pair<Uint32, Uint32> kPlayDayNightCorners[] = {{223, 242}, {291, 242}, {359, 242}};
constexpr Uint32 kPlayDayNightOff = 0xc8dcbe;
constexpr Uint32 kPlayDayNightOn = 0xaa7828;

} // namespace

// The day and night panel shows the three lighting modes with only the chosen one on: the night,
// then the day.
TEST(PlayTest, TheDayAndNightPanelShowsTheChosenLighting)
{
    const sDayNightPlay& play = DayNightPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    // The panel's fill at the middle of the screen, left of its title.
    EXPECT_TRUE(NearColour(play.night.At(216, 230), kPlayPanelFill))
        << std::hex << play.night.At(216, 230);
    const auto expectChosen = [](const sScreen& screen, Uint32 chosen, const char* when)
    {
        for (Uint32 index = 0; index < 3; ++index)
        {
            const Uint32 pixel =
                screen.At(kPlayDayNightCorners[index].first, kPlayDayNightCorners[index].second);
            EXPECT_TRUE(NearColour(pixel, index == chosen ? kPlayDayNightOn : kPlayDayNightOff))
                << when << " button " << index << " " << std::hex << pixel;
        }
    };
    expectChosen(play.night, 2, "night");
    expectChosen(play.day, 1, "day");
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the script drags a road across the empty city, the screen taken again and
// again while the drag plays and once when it is built.
struct sCostLabelPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<sScreen> during;
    sScreen after;
    bool afterRead = false;
};

const sCostLabelPlay& CostLabelPlay()
{
    static const sCostLabelPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-cost-label";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1500)\n"
                  "vyrapp.TakeSnapshot(\"dragging.bmp\", 0, 0, 8, 8)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 10, 40, 10, true)\n"
                  "vyrapp.TakeSnapshot(\"dragged.bmp\", 0, 0, 8, 8)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n";
        run.body = "wait_started\n"
                   "i=0\n"
                   "while [ ! -f \"$folder/dragging.bmp\" ] && [ $i -lt 4000 ]; do\n"
                   "  kill -0 $pid 2>/dev/null || break\n"
                   "  sleep 0.05; i=$((i + 1))\n"
                   "done\n"
                   "n=0\n"
                   "while [ ! -f \"$folder/dragged.bmp\" ] && [ $n -lt 400 ]; do\n"
                   "  shoot during$n; n=$((n + 1)); sleep 0.05\n"
                   "done\n"
                   "sleep 4\n"
                   "shoot after\n";
        const sGameRunResult result = RunGame(run);
        sCostLabelPlay play;
        if (!TakeRun(play, result))
            return play;
        for (int i = 0; i < 400; ++i)
            if (sScreen shot; shot.Read(result.folder / ("during" + std::to_string(i) + ".ppm")))
                play.during.push_back(shot);
            else
                break;
        play.afterRead = play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kCostLabelPlayPrefetched = PrefetchPlay([] { CostLabelPlay(); });

// The cost label's yellow over the city, above the control bar and right of the God panel.
size_t PlayLabelYellow(const sScreen& screen)
{
    size_t yellow = 0;
    for (Uint32 y = 0; y < 420; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            yellow += r > 235 && g > 235 && b < 80;
        }
    return yellow;
}

} // namespace

// While a road is dragged its price shows by the pointer in the yellow of a price the city can
// pay; once the road is built the label is gone.
TEST(PlayTest, ARoadsPriceShowsByThePointerWhileItIsDragged)
{
    const sCostLabelPlay& play = CostLabelPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_FALSE(play.during.empty()) << "no screenshots\n" << play.log;
    ASSERT_TRUE(play.afterRead) << play.log;
    size_t shown = 0;
    for (const sScreen& shot : play.during)
        shown += PlayLabelYellow(shot) > 15;
    EXPECT_GT(shown, 0u) << "no price in " << play.during.size() << " shots of the drag";
    EXPECT_EQ(PlayLabelYellow(play.after), 0u) << "the price stayed";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A new city of the default region built in by a script of the game's own commands: a road
// along row 20, and beside it a block of homes, one of shops and one of works, two cells deep
// and touching, so that power passes from each to the next; the power plant north of the works
// and a power line from it to the works, which the plant's lot does not reach. The city runs at
// full speed for over two months (a few minutes at most) into a month's 28th, is paused with the
// view on the blocks and shows itself ("grown.bmp" tells the shell), then is saved, left and
// opened again. The last snapshot is named after the days that passed, the residents, the shop
// and the works jobs, the buildings, the save's answer, and the residents the opened city counts.
struct sWorldPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen grown;
    bool grownRead = false;
    std::vector<std::string> snapshots;
};

const sWorldPlay& WorldPlay()
{
    static const sWorldPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-world";
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua = "local function number(name) local v = game and game[name]\n"
                  "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
                  "local _, name = vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 36, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 13, 19)\n"
                  "vyrapp.PlaceZone(4, 14, 18, 23, 19)\n"
                  "vyrapp.PlaceZone(8, 24, 18, 33, 19)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 30, 12, 0)\n"
                  "vyrapp.PlaceNetwork(\"powerline\", 31, 15, 31, 17)\n"
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "local days = 0\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local function day() return game and game.g_day or 0 end\n"
                  "for i = 1, 1200 do\n"
                  "  vyrapp.GameDelay(\"time\", 100)\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "  days = now - first\n"
                  "  if days >= 75 and day() >= 25 and day() <= 27 then break end\n"
                  "end\n"
                  // The advisors count the city on the 28th: slowly into that day, and paused
                  // there, the count read is the city's as it is saved.
                  "vyrapp.ZurSpeedSlow()\n"
                  "for i = 1, 1200 do\n"
                  "  vyrapp.GameDelay(\"frames\", 1)\n"
                  "  if day() == 28 then break end\n"
                  "end\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "days = now - first\n"
                  "vyrapp.SetViewTarget(\"cell\", 19, 19)\n"
                  "vyrapp.Zoom2()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "local residents = number(\"g_city_r_population\")\n"
                  "local shops = number(\"g_city_c_population\")\n"
                  "local works = number(\"g_city_i_population\")\n"
                  "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
                  "vyrapp.TakeSnapshot(\"grown.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 6000)\n"
                  "local saved = vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  // What the city counted before is forgotten, so that only the opened city's count
                  // is read.
                  "if game then game.g_city_r_population = nil end\n"
                  "vyrapp.LoadCity(name)\n"
                  "local again = -1\n"
                  "for i = 1, 60 do\n"
                  "  vyrapp.GameDelay(\"time\", 500)\n"
                  "  again = number(\"g_city_r_population\")\n"
                  "  if again >= 0 then break end\n"
                  "end\n"
                  "local told = {days, residents, shops, works, buildings, saved, again}\n"
                  "for k = 1, 7 do told[k] = tostring(told[k]) end\n"
                  "vyrapp.TakeSnapshot(\"world_\" .. table.concat(told, \"_\") .. \".bmp\", 0, 0,\n"
                  "  64, 48)\n";
        run.body = "wait_started\n"
                   "wait_file grown.bmp\n"
                   "sleep 3\n"
                   "shoot grown\n"
                   "wait_file 'world_*.bmp'\n";
        const sGameRunResult ran = RunGame(run);
        sWorldPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.grownRead = result.grown.Read(ran.folder / "grown.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        std::sort(result.snapshots.begin(), result.snapshots.end());
        return result;
    }();
    return play;
}
const bool kWorldPlayPrefetched = PrefetchPlay([] { WorldPlay(); });

} // namespace

// Homes, shops and works grow in a new city of the default region that a script zones, lays a
// road along, powers from the plant by a power line and runs for two months at full speed:
// there are residents and jobs of both kinds, the buildings stand on the blocks, and the city
// saved and opened again counts the residents it had.
TEST(PlayTest, AScriptedCityOfHomesShopsAndWorksGrowsSavesAndOpensAgain)
{
    const sWorldPlay& play = WorldPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots.size(), 2u) << play.log;
    unsigned days = 0, buildings = 0;
    int residents = 0, shops = 0, works = 0, saved = 0, again = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[1].c_str(), "world_%u_%d_%d_%d_%u_%d_%d.bmp", &days,
                          &residents, &shops, &works, &buildings, &saved, &again),
              7)
        << play.snapshots[1];
    EXPECT_GE(days, 76u) << "over two months at full speed";
    EXPECT_GT(residents, 0);
    EXPECT_GT(shops, 0) << "shop jobs";
    EXPECT_GT(works, 0) << "works jobs";
    EXPECT_GE(buildings, 4u) << "the plant and buildings of each kind";
    EXPECT_EQ(saved, 0) << "the save's result";
    EXPECT_EQ(again, residents) << "the opened city's residents";
    ASSERT_TRUE(play.grownRead) << "no screenshot\n" << play.log;
    // The view on the shops' block: the homes' block lies to its left along the road, the works'
    // to its right, and the plant beyond them at the right edge, which no band takes in.
    const struct
    {
        const char* block;
        Uint32 left, right;
    } bands[] = {{"homes", 0, 200}, {"shops", 220, 400}, {"works", 420, 570}};
    for (const auto& band : bands)
        EXPECT_GT(ViewPixels(play.grown, band.left, 0, band.right, 300, BoxTan), 500u)
            << "the warm walls and roofs of the " << band.block << "' buildings";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// An established empty city with the view on open ground. The player opens the Mayor panel,
// presses its Roads button, takes the street from the menu that opens above it (its second
// item, after the road) and drags once across the ground with the mouse, clear of the advice
// window; the script, told by the shell, then counts the city's network pieces and takes a
// snapshot named after them. Then the player takes the power line from the top of the Plants
// button's menu and drags once below the street; the script counts the poles and the lines.
const sGameRunResult& StreetDragRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-street-drag";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"count.go\") do coroutine.yield() end\n"
                  "local _, pieces = vyrapp.GetOccupantCount(\"Network\")\n"
                  "vyrapp.TakeSnapshot(\"pieces_\" .. tostring(pieces) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"poles.go\") do coroutine.yield() end\n"
                  "local _, poles = vyrapp.GetOccupantCount(\"PowerPole\")\n"
                  "local _, lines = vyrapp.GetOccupantCount(\"PowerLine\")\n"
                  "vyrapp.TakeSnapshot(\"poles_\" .. tostring(poles) .. \"_\" .. tostring(lines) "
                  ".. \".bmp\",\n"
                  "  0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "xdotool mousemove 250 409; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 320 405; sleep 0.3; xdotool mousemove 324 411; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 115; sleep 0.3; xdotool mousemove 300 120; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 350 136; sleep 0.3; xdotool mousemove 400 152; sleep 0.3\n"
                   "xdotool mousemove 450 168; sleep 0.3; xdotool mousemove 500 184; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 600 60; sleep 2\n"
                   "shoot after\n"
                   "touch \"$folder/count.go\"\n"
                   "wait_file 'pieces_*.bmp'\n"
                   "xdotool mousemove 127 383; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 200 276; sleep 0.3; xdotool mousemove 204 281; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 232; sleep 0.3; xdotool mousemove 300 235; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 360 254; sleep 0.3; xdotool mousemove 420 274; sleep 0.3\n"
                   "xdotool mousemove 480 293; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 600 60; sleep 2\n"
                   "shoot powered\n"
                   "touch \"$folder/poles.go\"\n"
                   "wait_file 'poles_*.bmp'\n";
        return RunGame(run);
    }();
    return result;
}
const bool kStreetDragRunPrefetched = PrefetchPlay([] { StreetDragRun(); });

// The yellow of a road's centre line, which a street has none of.
bool ViewMarkingYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0xa0 && g >= 0x90 && b + 0x60 <= g;
}

} // namespace

// The Mayor panel's Roads button offers the street beside the road; taken from its menu, one
// drag of the mouse across the open ground lays a street there: the city counts its pieces,
// and the view shows asphalt along the drag without a road's centre line.
TEST(PlayTest, TheRoadsMenusStreetIsLaidByOneDragOfTheMouse)
{
    const sGameRunResult& result = StreetDragRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << result.log;
    unsigned pieces = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        std::sscanf(entry.path().filename().string().c_str(), "pieces_%u.bmp", &pieces);
    EXPECT_GE(pieces, 3u) << "a piece for each cell the drag crossed";
    const auto asphalt = [](const sScreen& screen)
    { return ViewPixels(screen, 300, 100, 500, 200, ViewRoadGrey); };
    EXPECT_LT(asphalt(before), 100u) << "open ground before";
    EXPECT_GT(asphalt(after), 1500u) << "the street along the drag";
    EXPECT_LT(ViewPixels(after, 300, 100, 500, 200, ViewMarkingYellow), 20u)
        << "a road's centre line: the road was laid, not the street";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The pole model's wood, lit or in shade: red above green above blue, far from the grass.
bool ViewPoleWood(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x50 && r > g + 0x18 && g > b + 0x08;
}

// The wires' near black.
bool ViewWireDark(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r < 0x40 && g < 0x40 && b < 0x40 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

} // namespace

// The Mayor panel's Plants button offers the power line above the plants; taken from its menu,
// one drag of the mouse across the open ground lays a line of poles there: the view shows a
// wooden pole at each end of the drag where the ground was bare, and the dark wires between.
TEST(PlayTest, ThePlantsMenusPowerLineIsLaidByOneDragOfTheMouse)
{
    const sGameRunResult& result = StreetDragRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    unsigned poles = 0, lines = 0;
    bool counted = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
        counted = counted || std::sscanf(entry.path().filename().string().c_str(),
                                         "poles_%u_%u.bmp", &poles, &lines) == 2;
    ASSERT_TRUE(counted) << result.log;
    EXPECT_GE(poles + lines, 2u) << "the poles and wires along the drag";
    sScreen after, powered;
    ASSERT_TRUE(after.Read(result.folder / "after.ppm")) << result.log;
    ASSERT_TRUE(powered.Read(result.folder / "powered.ppm")) << result.log;
    // The drag ran from (300, 235) to (480, 293); the poles rise above its ends.
    struct sBand
    {
        const char* what;
        Uint32 left, top, right, bottom;
        bool (*test)(Uint32);
        size_t least;
    } bands[] = {
        {"the pole at the start of the drag", 280, 100, 400, 310, ViewPoleWood, 300},
        {"the pole at the end of the drag", 400, 100, 520, 310, ViewPoleWood, 300},
        {"the wires between the poles", 340, 120, 460, 240, ViewWireDark, 200},
    };
    for (const sBand& band : bands)
    {
        EXPECT_LT(ViewPixels(after, band.left, band.top, band.right, band.bottom, band.test), 20u)
            << "bare ground before the line, where " << band.what << " stands";
        EXPECT_GT(ViewPixels(powered, band.left, band.top, band.right, band.bottom, band.test),
                  band.least)
            << band.what;
    }
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A power line laid by the game's own command across open ground, the view on it; then the
// city is saved, left and opened again with the view on the same cells. The shell takes a shot
// of each view.
const sGameRunResult& SavedLineRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-saved-line";
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "local _, name = vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"powerline\", 12, 20, 24, 20)\n"
                  "vyrapp.SetViewTarget(\"cell\", 18, 20)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "local _, poles = vyrapp.GetOccupantCount(\"PowerPole\")\n"
                  "vyrapp.TakeSnapshot(\"laid_\" .. tostring(poles) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"save.go\") do coroutine.yield() end\n"
                  "local saved = vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.LoadCity(name)\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 18, 20)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "local _, again = vyrapp.GetOccupantCount(\"PowerPole\")\n"
                  "vyrapp.TakeSnapshot(\"opened_\" .. tostring(saved) .. \"_\" .. tostring(again) "
                  ".. \".bmp\",\n"
                  "  0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "wait_file 'laid_*.bmp'\n"
                   "sleep 2\n"
                   "shoot laid\n"
                   "touch \"$folder/save.go\"\n"
                   "wait_file 'opened_*.bmp'\n"
                   "sleep 2\n"
                   "shoot opened\n";
        return RunGame(run);
    }();
    return result;
}
const bool kSavedLineRunPrefetched = PrefetchPlay([] { SavedLineRun(); });

} // namespace

// A power line's poles stand in the view with their wood as it is laid, and stand there again,
// each with its one model, when the city is saved and opened: a loaded pole is put back into
// the view and takes its model on its first draw.
TEST(PlayTest, ASavedPowerLinesPolesStandAgainInTheOpenedCity)
{
    const sGameRunResult& result = SavedLineRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    unsigned laidPoles = 0, saved = 1, openedPoles = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
    {
        const std::string name = entry.path().filename().string();
        std::sscanf(name.c_str(), "laid_%u.bmp", &laidPoles);
        std::sscanf(name.c_str(), "opened_%u_%u.bmp", &saved, &openedPoles);
    }
    EXPECT_GE(laidPoles, 2u) << result.log;
    EXPECT_EQ(saved, 0u) << "the save's result";
    EXPECT_EQ(openedPoles, laidPoles);
    sScreen laid, opened;
    ASSERT_TRUE(laid.Read(result.folder / "laid.ppm")) << result.log;
    ASSERT_TRUE(opened.Read(result.folder / "opened.ppm")) << result.log;
    const size_t before = ViewPixels(laid, 0, 0, 640, 300, ViewPoleWood);
    const size_t after = ViewPixels(opened, 0, 0, 640, 300, ViewPoleWood);
    EXPECT_GT(before, 600u) << "the poles of the line";
    // As many as before: neither fewer poles, nor a second model on each.
    // The light of the opened city's hour may shade the wood a little differently.
    EXPECT_GT(after * 5, before * 4) << "the same poles in the opened city";
    EXPECT_LT(after * 25, before * 28) << "one model on each pole";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// An established empty city with the view on open ground. The player opens the Mayor panel,
// presses its Water button, takes the water pipe from the top of the menu that opens beside it
// and drags once across the ground; the shell shoots the view before the pipe is taken and once
// the drag is let go. Told by the shell, the script counts the pipes below the ground, saves the
// city, leaves it, opens it again and counts them once more; its snapshot is named after the
// two counts and the save's answer.
const sGameRunResult& PipeDragRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-pipe-drag";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "local _, name = vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
            "while not io.open(\"count.go\") do coroutine.yield() end\n"
            "local _, pipes = vyrapp.GetOccupantCount(\"Network\", \"PlumbingLevel\")\n"
            "local saved = vyrapp.SaveCity(true)\n"
            "vyrapp.GameDelay(\"time\", 500)\n"
            "vyrapp.QuitCity(true)\n"
            "vyrapp.GameDelay(\"time\", 3000)\n"
            "vyrapp.LoadCity(name)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "local _, again = vyrapp.GetOccupantCount(\"Network\", \"PlumbingLevel\")\n"
            "vyrapp.TakeSnapshot(\"pipes_\" .. tostring(pipes) .. \"_\" .. tostring(saved) ..\n"
            "  \"_\" .. tostring(again) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot before\n"
                   "xdotool mousemove 177 382; sleep 0.5; xdotool click 1; sleep 1\n"
                   "xdotool mousemove 250 325; sleep 0.3; xdotool mousemove 254 330; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 115; sleep 0.3; xdotool mousemove 300 120; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 350 136; sleep 0.3; xdotool mousemove 400 152; sleep 0.3\n"
                   "xdotool mousemove 450 168; sleep 0.3; xdotool mousemove 500 184; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 600 60; sleep 2\n"
                   "shoot after\n"
                   "touch \"$folder/count.go\"\n"
                   "wait_file 'pipes_*.bmp'\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPipeDragRunPrefetched = PrefetchPlay([] { PipeDragRun(); });

// The dug-out ground and the steel of a pipe: greys with little colour, neither the ground's
// green nor the dark of the sky.
bool ViewPipeGrey(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::abs(r - g) < 24 && std::abs(g - b) < 32 && r > 0x50 && r < 0xd8;
}

// The tube of a pipe no water reaches: its steel lit in the dry pipes' red.
bool ViewPipeDry(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= g + 0x30 && r >= b + 0x30 && r > 0x50;
}

} // namespace

// The Mayor panel's Water button offers the water pipe; taken from its menu, it shows the
// ground from below, coloured by its water service, and one drag of the mouse across the open
// ground lays a pipe there, drawn in its trench with its tube, red while it is dry; the city
// counts the pipe's pieces, and the city saved and opened again still has them.
TEST(PlayTest, TheWaterMenusPipeIsLaidByOneDragAndShownBelowTheGround)
{
    const sGameRunResult& result = PipeDragRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen before, after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << result.log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << result.log;
    int pipes = -1, saved = -1, again = -1;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        std::sscanf(entry.path().filename().string().c_str(), "pipes_%d_%d_%d.bmp", &pipes, &saved,
                    &again);
    EXPECT_GE(pipes, 3) << "a piece for each cell the drag crossed";
    EXPECT_EQ(saved, 0) << "the save's answer";
    EXPECT_EQ(again, pipes) << "the opened city's pipes";
    const auto trench = [](const sScreen& screen)
    { return ViewPixels(screen, 300, 100, 500, 200, ViewPipeGrey); };
    const auto tube = [](const sScreen& screen)
    { return ViewPixels(screen, 300, 100, 500, 200, ViewPipeDry); };
    EXPECT_LT(trench(before), 100u) << "open ground before";
    EXPECT_LT(tube(before), 20u) << "no pipe before";
    EXPECT_GT(trench(after), 3000u) << "the pipe's trench along the drag";
    EXPECT_GT(tube(after), 1500u) << "the pipe's tube in its trench, red as no pump feeds it";
    // Below the ground the open land away from the pipe shows the colour of cells no water
    // reaches, in place of the grass.
    const auto grass = [](const sScreen& screen)
    {
        return ViewPixels(screen, 20, 20, 260, 200,
                          [](Uint32 pixel)
                          {
                              const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff;
                              return g >= r + 0x18;
                          });
    };
    EXPECT_GT(grass(before), 20000u) << "the grass from above";
    EXPECT_LT(grass(after), 2000u) << "the unwatered land from below";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The power plant with homes grown beside it, paused with the plant in the middle of the view
// and the query tool picked; the mouse then rests on the plant's box.
struct sMeterPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen screen;
    bool read = false;
    Uint32 buildings = 0;
};

const sMeterPlay& MeterPlay()
{
    static const sMeterPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-query-meter";
        run.pointer = true;
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 17, 20, 19)\n"
            "vyrapp.PlaceZone(1, 4, 21, 28, 23)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            "vyrapp.ZurSpeedFast()\n"
            // Until fifteen homes stand on both sides of the road, for a minute and a half
            // at most, and then a week of the city's days while they draw their power: a
            // few homes take too little of the plant for the meter to show.
            "for i = 1, 90 do\n"
            "  vyrapp.GameDelay(\"time\", 1000)\n"
            "  local _, standing = vyrapp.GetOccupantCount(\"Building\")\n"
            "  if (standing or 0) >= 16 then break end\n"
            "end\n"
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
            "for i = 1, 120 do\n"
            "  vyrapp.GameDelay(\"time\", 250)\n"
            "  local _, today = vyrapp.GetSimulationDate(\"number\")\n"
            "  if (today or 0) - (first or 0) >= 7 then break end\n"
            "end\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
            "vyrapp.Zoom5()\n"
            "vyrapp.QueryTool()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "vyrapp.TakeSnapshot(\"meter_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'meter_*.bmp'\n"
                   "sleep 3\n"
                   "xdotool mousemove 300 200; sleep 0.5\n"
                   "xdotool mousemove 320 220; sleep 3\n"
                   "shoot screen\n";
        const sGameRunResult ran = RunGame(run);
        sMeterPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.read = result.screen.Read(ran.folder / "screen.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
        {
            unsigned count = 0;
            if (std::sscanf(entry.path().filename().string().c_str(), "meter_%u.bmp", &count) == 1)
                result.buildings = count;
        }
        return result;
    }();
    return play;
}
const bool kMeterPlayPrefetched = PrefetchPlay([] { MeterPlay(); });

// The power meter's pixels on the screen: the full disc's yellow and the empty disc's grey, each
// with its darker rim.
enum class eMeterPixel
{
    kNone,
    kFull,
    kEmpty,
    kRim
};
eMeterPixel MeterPixel(Uint32 pixel)
{
    const auto near = [pixel](Uint32 colour)
    {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(static_cast<int>(pixel >> shift & 0xff) -
                         static_cast<int>(colour >> shift & 0xff)) > 8)
                return false;
        return true;
    };
    if (near(0xffd321))
        return eMeterPixel::kFull;
    if (near(0xadaaad))
        return eMeterPixel::kEmpty;
    if (near(0x7b6910) || near(0x525552))
        return eMeterPixel::kRim;
    return eMeterPixel::kNone;
}

} // namespace

// Resting on the power plant that homes draw from, the query tool's balloon shows the plant's
// meter: a row of discs filled from the left as far as the homes use the plant, the rest empty,
// because a few homes take far less than the plant gives.
TEST(PlayTest, TheQueryBalloonsMeterFillsWithThePowerThePlantGives)
{
    const sMeterPlay& play = MeterPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_GE(play.buildings, 16u) << "the plant and fifteen homes";
    const sQueryBalloon balloon(play.screen);
    ASSERT_GT(balloon.fill, 400u) << "no balloon over the plant";
    // The meter's row: the lines of the balloon with empty discs in them.
    size_t full = 0, empty = 0;
    Uint32 fullRight = 0, emptyLeft = ~0u, meterLeft = ~0u, meterRight = 0;
    for (Uint32 y = balloon.top; y <= balloon.bottom; ++y)
    {
        bool row = false;
        for (Uint32 x = balloon.left; x <= balloon.right; ++x)
            row = row || MeterPixel(play.screen.At(x, y)) == eMeterPixel::kEmpty;
        for (Uint32 x = balloon.left; row && x <= balloon.right; ++x)
        {
            const eMeterPixel pixel = MeterPixel(play.screen.At(x, y));
            if (pixel == eMeterPixel::kNone)
                continue;
            meterLeft = std::min(meterLeft, x), meterRight = std::max(meterRight, x);
            if (pixel == eMeterPixel::kFull)
                ++full, fullRight = std::max(fullRight, x);
            else if (pixel == eMeterPixel::kEmpty)
                ++empty, emptyLeft = std::min(emptyLeft, x);
        }
    }
    ASSERT_GT(empty, 0u) << "no meter in the balloon";
    EXPECT_GT(full, 20u) << "the meter shows no fill";
    EXPECT_LT(fullRight, emptyLeft) << "the fill runs from the meter's left, the rest empty";
    // Five discs of 16 pixels side by side, each seen through at its edges.
    EXPECT_GE(meterRight - meterLeft, 72u);
    EXPECT_LE(meterRight - meterLeft, 80u);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A script that lowers an empty city's ground to a beach 1 m over the sea, sinks a shallow lake
// into it and looks at the lake's western shore from close by. The screenshot waits for the
// lake to fill and for its surf, which is rebuilt a little after the ground changes, to show;
// then six more are taken half a second apart, as the foam washes in and out.
const sCityPlay& ShorePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-shore",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local read, sea = vyrapp.GetSeaLevel()\n"
        "local low = vyrapp.SetCellAltitude(0, 0, 63, 63, sea + 1)\n"
        "local lake = vyrapp.SetCellAltitude(6, 4, 34, 24, sea - 4)\n"
        "vyrapp.SetViewTarget(\"cell\", 6, 14)\n"
        "vyrapp.Zoom3()\n"
        "vyrapp.GameDelay(\"frames\", 20)\n"
        "vyrapp.TakeSnapshot(\"shore_\" .. read .. \"_\" .. low .. \"_\" .. lake .. \".bmp\", "
        "0, 0, 64, 48)\n",
        0, "",
        "wait_file 'shore_*.bmp'\n"
        "sleep 6\n"
        "wait_count screen 40 0 560 300 "
        "'min(r,min(g,b))>150/255 && max(r,max(g,b))-min(r,min(g,b))<60/255' -gt 30\n"
        "for i in 1 2 3 4 5 6; do sleep 0.5; shoot surf$i; done\n");
    return play;
}
const bool kShorePlayPrefetched = PrefetchPlay([] { ShorePlay(); });

} // namespace

// The surf lies along the shore as a pale line of foam between the sand and the water, most of
// the way down the screen; nothing else of the beach, the water or the ground is as pale.
TEST(PlayTest, SurfRunsAlongTheShoreOfALake)
{
    const sCityPlay& play = ShorePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"shore_0_0_0.bmp"}) << play.log;
    const auto pale = [](Uint32 pixel)
    {
        const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return std::min({r, g, b}) > 150 && std::max({r, g, b}) - std::min({r, g, b}) < 60;
    };
    const auto sandy = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return r > 60 && std::abs(r - g) < 20 && r > b + 15;
    };
    // The view above the panels; the shore runs down it from the top right. The shot with the
    // most foam is judged: on a loaded machine one may be taken while the foam has washed out.
    std::vector<sScreen> shots{play.screen};
    for (int i = 1; i <= 6; ++i)
        if (sScreen shot;
            shot.Read(PlayFolder("vh-play-shore") / ("surf" + std::to_string(i) + ".ppm")))
            shots.push_back(std::move(shot));
    size_t foam = 0;
    std::set<Uint32> bands;
    for (const sScreen& shot : shots)
    {
        size_t shotFoam = 0;
        std::set<Uint32> shotBands;
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 40; x < 600; ++x)
            {
                if (!pale(shot.At(x, y)))
                    continue;
                bool sand = false, water = false;
                for (Uint32 d = 1; d < 40; ++d)
                {
                    sand |= sandy(shot.At(x - d, y));
                    water |= Watery(shot.At(x + d, y));
                }
                if (sand && water)
                {
                    ++shotFoam;
                    shotBands.insert(y / 50);
                }
            }
        if (shotFoam > foam)
        {
            foam = shotFoam;
            bands = std::move(shotBands);
        }
    }
    EXPECT_GT(foam, 30u) << "foam between the sand and the water, in the best of " << shots.size()
                         << " shots";
    EXPECT_GE(bands.size(), 4u) << "the foam along the shore, in bands of 50 rows";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The crane's steel on its lit and shaded sides: a deep orange-yellow, unlike the sandstone of
// the buildings' boxes, the green of the ground and the paler yellow of the roads' lines.
bool CraneYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 0x50 && b * 3 < g && r - g >= 0x18 && r - g < 0x50;
}

// The run in which a block of homes grows at full speed beside a road and a power plant, the
// view centred on it; the screen is taken every second while the homes are being built. Then the
// game pauses and takes the view twice: as it was kept up, region by region, while the block grew,
// and after a zoom out and back in has drawn it anew, and once more four seconds later.
struct sCranePlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<sScreen> shots;
    std::string sites;
    sScreen kept;
    sScreen redrawn;
    sScreen pausedLater;
    bool snapshotsRead = false;
};

sCranePlay& CranePlay()
{
    static sCranePlay play = []
    {
        sCranePlay play;
        sGameRun run;
        run.folderName = "vh-play-cranes";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
                  "vyrapp.PlaceZone(1, 4, 21, 19, 22)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  // One zoom out, so the whole block is in view wherever its sites come up.
                  "vyrapp.Zoom3()\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local most = 0\n"
                  "for i = 1, 40 do\n"
                  "  vyrapp.GameDelay(\"time\", 1000)\n"
                  "  local _, sites = vyrapp.GetOccupantCount(\"Construction\")\n"
                  "  if sites > most then most = sites end\n"
                  "  if sites > 0 then\n"
                  "    vyrapp.TakeSnapshot(\"building_\" .. i .. \".bmp\", 0, 0, 640, 480)\n"
                  "  end\n"
                  "end\n"
                  "vyrapp.TakeSnapshot(\"sites_\" .. tostring(most) .. \".bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"kept.bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"redrawn.bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.GameDelay(\"time\", 4000)\n"
                  "vyrapp.TakeSnapshot(\"paused_later.bmp\", 0, 0, 640, 480)\n";
        run.body = "wait_started\n"
                   "sleep 15\n"
                   "wait_ground shot0 40\n"
                   "for i in $(seq 1 40); do sleep 1; shoot shot$i; done\n";
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        for (int i = 0; i <= 40; ++i)
        {
            sScreen shot;
            if (shot.Read(result.folder / ("shot" + std::to_string(i) + ".ppm")))
                play.shots.push_back(std::move(shot));
        }
        // The game's own snapshots while sites stand: on a loaded machine the block may be
        // built before the shell's first screenshot.
        for (int i = 1; i <= 40; ++i)
        {
            const std::string name = "building_" + std::to_string(i);
            const fs::path bmp = result.folder / (name + ".bmp");
            const fs::path ppm = result.folder / (name + ".ppm");
            if (!fs::exists(bmp))
                continue;
            const std::string convert =
                "convert '" + bmp.string() + "' -depth 8 '" + ppm.string() + "' 2>/dev/null";
            sScreen shot;
            if (std::system(convert.c_str()) == 0 && shot.Read(ppm))
                play.shots.push_back(std::move(shot));
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
            if (entry.path().filename().string().starts_with("sites_"))
                play.sites = entry.path().filename().string();
        play.snapshotsRead = true;
        for (const auto& [name, screen] :
             {std::pair{"kept", &play.kept},
              {"redrawn", &play.redrawn},
              {"paused_later", &play.pausedLater}})
        {
            const fs::path bmp = result.folder / (std::string(name) + ".bmp");
            const fs::path ppm = result.folder / (std::string(name) + ".ppm");
            const std::string convert =
                "convert '" + bmp.string() + "' -depth 8 '" + ppm.string() + "' 2>/dev/null";
            play.snapshotsRead = play.snapshotsRead && std::system(convert.c_str()) == 0 &&
                                 screen->Read(ppm) && screen->width == 640;
        }
        return play;
    }();
    return play;
}
const bool kCranePlayPrefetched = PrefetchPlay([] { CranePlay(); });

} // namespace

// While the larger homes of a growing block are being built, their sites' tower cranes stand
// over them in the view, yellow against the ground and the sandstone boxes.
TEST(PlayTest, TowerCranesStandOverTheSitesOfTheLargerHomesOfAGrowingBlock)
{
    sCranePlay& play = CranePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_GT(play.shots.size(), 10u) << play.log;
    size_t most = 0;
    for (const sScreen& shot : play.shots)
    {
        size_t yellow = 0;
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < shot.width; ++x)
                yellow += CraneYellow(shot.At(x, y));
        most = std::max(most, yellow);
    }
    EXPECT_GT(most, 200u) << "no crane in any shot; the most sites at once: " << play.sites;
    ExpectCleanRun(play.log, play.errors);
}

// The view kept up region by region while the block grew, its cranes swinging and its homes
// finished, shows what a whole redraw shows: no ground or road left over a roof where a crane
// stood, no roof cut where a crane swung, and none of a lot's zone paint, repainted in place as
// its site's dirt, left around the finished home.
TEST(PlayTest, TheViewKeptUpWhileABlockGrowsMatchesTheViewDrawnAnew)
{
    sCranePlay& play = CranePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.snapshotsRead) << "no snapshots\n" << play.log;
    // The city above the panels; a crane still swinging on a site may stand elsewhere in the
    // second picture. Its sunlit top, its counterweight and its hook are not of its yellow, so
    // the few pixels around its yellow in either picture are left out too.
    constexpr Uint32 kWidth = 640, kHeight = 290;
    constexpr Sint32 kAroundCrane = 6;
    std::vector<bool> nearCrane(kWidth * kHeight, false);
    for (const sScreen* screen : {&play.kept, &play.redrawn})
        for (Sint32 y = 0; y < Sint32(kHeight); ++y)
            for (Sint32 x = 0; x < Sint32(kWidth); ++x)
                if (CraneYellow(screen->At(Uint32(x), Uint32(y))))
                    for (Sint32 v = std::max(y - kAroundCrane, 0);
                         v <= std::min(y + kAroundCrane, Sint32(kHeight) - 1); ++v)
                        for (Sint32 u = std::max(x - kAroundCrane, 0);
                             u <= std::min(x + kAroundCrane, Sint32(kWidth) - 1); ++u)
                            nearCrane[size_t(v) * kWidth + size_t(u)] = true;
    // The zoom there and back recolours each site's scaffold in the light of the hour, which
    // it otherwise does only when it is built: its see-through walls tint the dirt behind them
    // a few steps apart. What a region not drawn again leaves is another surface altogether.
    constexpr int kTint = 24;
    size_t differing = 0;
    for (Uint32 y = 0; y < kHeight; ++y)
        for (Uint32 x = 0; x < kWidth; ++x)
            differing += !NearColour(play.kept.At(x, y), play.redrawn.At(x, y), kTint) &&
                         !nearCrane[y * kWidth + x];
    EXPECT_LT(differing, 400u) << "pixels of the kept view unlike the view drawn anew";
    ExpectCleanRun(play.log, play.errors);
}

// While the game is paused the cranes of the sites still standing stand still too: from the view
// kept up just after the pause to the one drawn anew and four seconds later, longer than a swing
// and the pause between two swings, their yellow covers the same pixels.
TEST(PlayTest, TheCranesStandStillWhileTheGameIsPaused)
{
    sCranePlay& play = CranePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.snapshotsRead) << "no snapshots\n" << play.log;
    size_t yellow = 0, moved = 0;
    for (Uint32 y = 0; y < 290; ++y)
        for (Uint32 x = 0; x < 640; ++x)
        {
            const bool before = CraneYellow(play.kept.At(x, y));
            yellow += before;
            moved += before != CraneYellow(play.pausedLater.At(x, y));
        }
    if (yellow < 50)
        GTEST_SKIP() << "no crane stood when the game paused (" << yellow << " yellow pixels)";
    EXPECT_LT(moved, 20u) << "of " << yellow << " yellow pixels of the cranes";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Where the preferences record keeps the clock's lighting mode.
constexpr Uint32 kPlayLightingModeAt = 5180;

// A second start with the player folder of the day and night run, which chose night and then
// day: it opens an empty city and, through its buttons, the day and night panel of its options,
// and does no more. The snapshot is named after what the presses answered.
struct sLightingKeptPlay
{
    std::vector<Uint8> settings;
    sGameRunResult run;
    sScreen screen;
    bool screenRead = false;
    std::vector<std::string> snapshots;
};

sLightingKeptPlay& LightingKeptPlay()
{
    static sLightingKeptPlay play = []
    {
        sLightingKeptPlay made;
        const sDayNightPlay& chosen = DayNightPlay();
        if (!chosen.skipped.empty())
        {
            made.run.skipped = chosen.skipped;
            return made;
        }
        const fs::path user = PlayFolder("vh-play-day-night") / "user";
        made.settings = ReadPlaySettings(user / "Varnholt 4.cfg");
        const fs::path seed = PlayFolder("vh-play-lighting-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        fs::copy(user, seed, fs::copy_options::recursive);
        sGameRun run;
        run.folderName = "vh-play-lighting";
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "local options = press(\"0x8988bc94\")\n"
            "local panel = press(\"0xa9ed5617\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.TakeSnapshot(\"opened_\" .. options .. \"_\" .. panel .. \".bmp\", 0, 0, 64, "
            "48)\n";
        // The player's folder is the first run's, laid in before the game starts.
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        run.body = "wait_started\nwait_file 'opened_*.bmp'\nsleep 1\nshoot screen\n";
        made.run = RunGame(run);
        fs::remove_all(seed);
        if (!made.run.skipped.empty())
            return made;
        made.screenRead = made.screen.Read(made.run.folder / "screen.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(made.run.folder))
            if (entry.path().extension() == ".bmp")
                made.snapshots.push_back(entry.path().filename().string());
        return made;
    }();
    return play;
}
const bool kLightingKeptPlayPrefetched = PrefetchPlay([] { LightingKeptPlay(); });

} // namespace

// The day and night choice outlives the game: the day chosen last in one start is saved, and in
// the next start the day and night panel opens with the day still chosen.
TEST(PlayTest, TheDayAndNightChoiceIsKeptForTheNextStart)
{
    sLightingKeptPlay& play = LightingKeptPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << "no settings from the first run";
    EXPECT_EQ(play.settings[kPlayLightingModeAt], 1) << "day only, saved";
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.run.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"opened_0_0.bmp"}) << play.run.log;
    for (Uint32 index = 0; index < 3; ++index)
    {
        const auto [x, y] = kPlayDayNightCorners[index];
        EXPECT_TRUE(
            NearColour(play.screen.At(x, y), index == 1 ? kPlayDayNightOn : kPlayDayNightOff))
            << "button " << index << " " << std::hex << play.screen.At(x, y);
    }
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The budget window's tax dialog held open: the script presses the Mayor panel's budget button,
// the detailed panel's More and its Taxes, and the dialog's modal run keeps the script there.
const sCityPlay& TaxDialogPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-tax-dialog",
                      "local function press(id) vyrapp.KWWinClickButton(id, 0)\n"
                      "  vyrapp.GameDelay(\"frames\", 10) end\n"
                      "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                      "vyrapp.GameDelay(\"time\", 1000)\n"
                      "press(65)\n"
                      "press(\"0xaa3ac40e\")\n"
                      "press(\"0xaa3ac500\")\n",
                      0, "",
                      // The dialog's paper over the city view, however long a loaded machine takes.
                      "wait_for screen 500 240 FAF6DC !=\n"
                      "sleep 2\n"
                      "shoot screen\n");
    return play;
}
const bool kTaxDialogPlayPrefetched = PrefetchPlay([] { TaxDialogPlay(); });

} // namespace

// The tax dialog's controls draw the window builder's pictures of the data set: each of the
// twelve rates' spinners shows the picture's up arrow over its down arrow, a triangle on a face
// of two bevel rings (the plain spinner draws bare boxes of one ring), and Accept is the button
// picture's normal frame stretched: two rings round the plain button's face.
TEST(PlayTest, TheTaxDialogsSpinnersAndButtonsDrawTheControlPictures)
{
    const sCityPlay& play = TaxDialogPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The dialog stands at (120, 20); the spinners' arrows, 16 by 8, at x 252 of it, the first
    // rate's up arrow one pixel under its top at 52, the rows 24 apart.
    constexpr Uint32 kArrowLeft = 372, kFirstArrowTop = 73, kRowStep = 24;
    const auto darkInRow = [&](Uint32 y)
    {
        Uint32 dark = 0;
        for (Uint32 x = kArrowLeft; x < kArrowLeft + 16; ++x)
            dark += (screen.At(x, y) & 0x808080) == 0;
        return dark;
    };
    for (Uint32 rate = 0; rate < 12; ++rate)
    {
        SCOPED_TRACE(rate);
        const Uint32 up = kFirstArrowTop + kRowStep * rate, down = up + 10;
        for (const auto& [x, y, rgb] : {std::tuple{kArrowLeft, up, 0xf8f8f8u},
                                        {kArrowLeft + 1, up + 1, 0xdcdcdcu},
                                        {kArrowLeft, down, 0xf8f8f8u},
                                        {kArrowLeft + 1, down + 1, 0xdcdcdcu}})
            EXPECT_EQ(screen.At(x, y), rgb) << x << "," << y << " " << std::hex << screen.At(x, y);
        // The triangles: widening downwards for up, narrowing for down.
        const std::vector<Uint32> widening{1, 3, 5, 7}, narrowing{7, 5, 3, 1};
        std::vector<Uint32> upRows, downRows;
        for (Uint32 row = 2; row < 6; ++row)
        {
            upRows.push_back(darkInRow(up + row));
            downRows.push_back(darkInRow(down + row));
        }
        EXPECT_EQ(upRows, widening);
        EXPECT_EQ(downRows, narrowing);
    }
    // Accept: (250, 416) to (330, 442) of the dialog.
    for (const auto& [x, y, rgb] : {std::tuple{370u, 442u, 0xf8f8f8u},
                                    {371u, 442u, 0xdcdcdcu},
                                    {372u, 442u, 0xc0c0c0u},
                                    {449u, 442u, 0x888888u},
                                    {448u, 442u, 0xa4a4a4u},
                                    {380u, 436u, 0xf8f8f8u},
                                    {380u, 437u, 0xdcdcdcu},
                                    {380u, 461u, 0x888888u},
                                    {380u, 460u, 0xa4a4a4u}})
        EXPECT_EQ(screen.At(x, y), rgb) << x << "," << y << " " << std::hex << screen.At(x, y);
    EXPECT_GT(PlayDarkPixels(screen, 380, 440, 440, 458), 20u) << "Accept's caption";
    ExpectCleanRun(play.log, play.errors);
}

// The resource browser's property grid has its level scroll bar drawn from the scrollbar
// picture: right of the value dialog, the picture's right arrow, a raised cell of 16 pixels
// whose triangle narrows to its tip on the right, and the groove of the track left of it.
TEST(PlayTest, TheResourceBrowsersScrollBarDrawsTheScrollbarPicture)
{
    const sCityPlay& play = BrowserPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    constexpr Uint32 kArrowLeft = 589, kArrowTop = 328;
    for (const auto& [x, y, rgb] : {std::tuple{kArrowLeft, kArrowTop + 8, 0xf8f8f8u},
                                    {kArrowLeft + 15, kArrowTop + 8, 0x888888u},
                                    {kArrowLeft + 8, kArrowTop + 15, 0x888888u},
                                    {kArrowLeft + 3, kArrowTop + 8, 0xc0c0c0u},
                                    {kArrowLeft - 20, kArrowTop + 8, 0x909090u},
                                    {kArrowLeft - 60, kArrowTop + 8, 0x909090u}})
        EXPECT_EQ(screen.At(x, y), rgb) << x << "," << y << " " << std::hex << screen.At(x, y);
    std::vector<Uint32> columns;
    for (Uint32 x = kArrowLeft + 2; x < kArrowLeft + 14; ++x)
    {
        Uint32 dark = 0;
        for (Uint32 y = kArrowTop + 2; y < kArrowTop + 14; ++y)
            dark += (screen.At(x, y) & 0x808080) == 0;
        if (dark)
            columns.push_back(dark);
    }
    EXPECT_EQ(columns, (std::vector<Uint32>{9, 7, 5, 3, 1})) << "the right arrow's triangle";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city of the grown homes, shops and works, set up as the scripted city that grows and
// saves: after two months at full speed it is paused and the view is put close on each block in
// turn, the homes', the shops' and the works', each snapshot telling the shell to take its
// screenshot and waiting for it. The last snapshot is named after the buildings that stand.
struct sBuiltPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The homes', the shops' and the works' blocks.
    sScreen blocks[3];
    bool read = false;
    std::vector<std::string> snapshots;
};

const sBuiltPlay& BuiltPlay()
{
    static const sBuiltPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-built";
        run.environment = "ASAN_OPTIONS=detect_leaks=0";
        run.lua =
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 36, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 13, 19)\n"
            "vyrapp.PlaceZone(4, 14, 18, 23, 19)\n"
            "vyrapp.PlaceZone(8, 24, 18, 33, 19)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 30, 12, 0)\n"
            "vyrapp.PlaceNetwork(\"powerline\", 31, 15, 31, 17)\n"
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
            "vyrapp.ZurSpeedFast()\n"
            "for i = 1, 1200 do\n"
            "  vyrapp.GameDelay(\"time\", 100)\n"
            "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
            "  if now - first >= 75 then break end\n"
            "end\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.Zoom4()\n"
            "for _, block in ipairs({{\"homes\", 9}, {\"shops\", 19}, {\"works\", 29}}) do\n"
            "  vyrapp.SetViewTarget(\"cell\", block[2], 19)\n"
            "  vyrapp.GameDelay(\"frames\", 20)\n"
            "  vyrapp.TakeSnapshot(block[1] .. \".bmp\", 0, 0, 64, 48)\n"
            "  while not io.open(block[1] .. \".go\") do coroutine.yield() end\n"
            "end\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "vyrapp.TakeSnapshot(\"built_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "for block in homes shops works; do\n"
                   "  wait_file $block.bmp\n"
                   "  sleep 3\n"
                   "  shoot $block\n"
                   "  touch \"$folder/$block.go\"\n"
                   "done\n"
                   "wait_file 'built_*.bmp'\n";
        const sGameRunResult ran = RunGame(run);
        sBuiltPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.read = true;
        const char* names[] = {"homes.ppm", "shops.ppm", "works.ppm"};
        for (size_t block = 0; block < 3; ++block)
            result.read = result.blocks[block].Read(ran.folder / names[block]) && result.read;
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        std::sort(result.snapshots.begin(), result.snapshots.end());
        return result;
    }();
    return play;
}
const bool kBuiltPlayPrefetched = PrefetchPlay([] { BuiltPlay(); });

} // namespace

// The grown homes, shops and works stand as models of their own, seen close up on each block:
// their doors and the blue of their windows show, and no building stands as the stand-in box,
// whose sandstone faces the view would show in their plain colours.
TEST(PlayTest, TheGrownBuildingsStandWithTheirRoofsDoorsAndChimneys)
{
    const sBuiltPlay& play = BuiltPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 4u) << play.log;
    unsigned buildings = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "built_%u.bmp", &buildings), 1)
        << play.snapshots[0];
    EXPECT_GE(buildings, 4u) << "the plant and buildings of each kind";
    const auto door = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return r > g && g > b && r < 0x50 && r - b >= 0x18;
    };
    const auto glass = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return b > r + 40 && b > g + 15;
    };
    // The stand-in's sandstone, c8b48c, on its roof and on each of its four walls.
    const auto standIn = [](Uint32 pixel)
    {
        for (Uint32 face : {0xd5c6a8u, 0xa09070u, 0xc8b48cu, 0x82755bu, 0xb4a27eu})
        {
            bool near = true;
            for (int shift = 0; shift <= 16; shift += 8)
                near = near && std::abs(static_cast<int>(pixel >> shift & 0xff) -
                                        static_cast<int>(face >> shift & 0xff)) <= 2;
            if (near)
                return true;
        }
        return false;
    };
    const char* names[] = {"homes", "shops", "works"};
    for (size_t block = 0; block < 3; ++block)
    {
        SCOPED_TRACE(names[block]);
        // The view above the panels, inside the game window's blue frame, six pixels wide.
        const sScreen& view = play.blocks[block];
        const Uint32 right = view.width - 6;
        EXPECT_GT(ViewPixels(view, 6, 6, right, 300, door), 40u) << "doors";
        EXPECT_GT(ViewPixels(view, 6, 6, right, 300, glass), 500u) << "windows";
        EXPECT_LT(ViewPixels(view, 6, 6, right, 300, standIn), 20u) << "stand-in boxes";
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

struct sGroundLabelPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen bare, labelled;
    bool screensRead = false;
    // The name of the snapshot taken with the label, after the props counted before and after.
    std::vector<std::string> snapshots;
};

// An empty city close up over cell (20, 12); once the bare grass is shot, the script's
// "TextDecal" command lays "HARBOUR" on the cell's centre, the script waiting on a file
// meanwhile.
sGroundLabelPlay& GroundLabelPlay()
{
    static sGroundLabelPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-ground-label";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"bare.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"label.go\") do coroutine.yield() end\n"
                  "local _, before = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TextDecal(\"HARBOUR\", 328, 200)\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "local _, after = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"label_\" .. tostring(before) .. \"_\" .. tostring(after)"
                  " .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "wait_file bare.bmp\n"
                   "sleep 2\n"
                   "shoot bare\n"
                   "touch \"$folder/label.go\"\n"
                   "wait_file 'label_*.bmp'\n"
                   "sleep 2\n"
                   "shoot labelled\n";
        const sGameRunResult ran = RunGame(run);
        sGroundLabelPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.screensRead = result.bare.Read(ran.folder / "bare.ppm") &&
                             result.labelled.Read(ran.folder / "labelled.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
            if (entry.path().filename().string().rfind("label_", 0) == 0)
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}
const bool kGroundLabelPlayPrefetched = PrefetchPlay([] { GroundLabelPlay(); });

} // namespace

// A label laid by the "TextDecal" command is a new prop, and its white letters lie on the
// grass where it was laid, in the view's middle: pale where the bare grass was all green, a long
// word in many separate strokes that fill little of the box around them (a plain rectangle would
// be one piece filling much of it).
TEST(PlayTest, ALabelLaidByTheTextDecalCommandShowsItsLettersOnTheGround)
{
    const sGroundLabelPlay& play = GroundLabelPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screensRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "label_%u_%u.bmp", &before, &after), 2)
        << play.snapshots[0];
    EXPECT_EQ(after, before + 1);
    const sScreen& shot = play.labelled;
    // The view above the tool panel, whose top is at 308.
    constexpr Uint32 kViewBottom = 300;
    const auto pale = [](const sScreen& screen, Uint32 x, Uint32 y)
    {
        const Uint32 rgb = screen.At(x, y);
        return (rgb >> 16 & 0xff) > 0x90 && (rgb >> 8 & 0xff) > 0x90 && (rgb & 0xff) > 0x90;
    };
    Uint32 barePale = 0;
    for (Uint32 y = 0; y < kViewBottom; ++y)
        for (Uint32 x = 0; x < play.bare.width; ++x)
            barePale += pale(play.bare, x, y);
    EXPECT_EQ(barePale, 0u) << "the bare grass is green";
    // The pale pieces, four-connected, of 20 pixels or more, and the box around all pale pixels.
    std::vector<bool> seen(static_cast<size_t>(shot.width) * kViewBottom, false);
    Uint32 pieces = 0, total = 0, left = shot.width, right = 0, top = kViewBottom, bottom = 0;
    for (Uint32 y = 0; y < kViewBottom; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
        {
            if (seen[y * shot.width + x] || !pale(shot, x, y))
                continue;
            std::vector<std::pair<Uint32, Uint32>> stack{{x, y}};
            seen[y * shot.width + x] = true;
            Uint32 size = 0;
            while (!stack.empty())
            {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++size;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
                const std::pair<Uint32, Uint32> next[4] = {
                    {px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& [nx, ny] : next)
                    if (nx < shot.width && ny < kViewBottom && !seen[ny * shot.width + nx] &&
                        pale(shot, nx, ny))
                    {
                        seen[ny * shot.width + nx] = true;
                        stack.push_back({nx, ny});
                    }
            }
            total += size;
            pieces += size >= 20;
        }
    ASSERT_GT(total, 300u) << "no letters on the grass";
    EXPECT_GE(pieces, 7u) << "HARBOUR's seven letters";
    EXPECT_GT(right - left, 150u) << "a long word across the view";
    EXPECT_NEAR((left + right) / 2.0, 320.0, 60.0) << "where it was laid";
    EXPECT_NEAR((top + bottom) / 2.0, 220.0, 60.0) << "where it was laid";
    EXPECT_LT(total, (right - left + 1) * (bottom - top + 1) / 8) << "strokes, not a plain box";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A road across an empty city close up; once the bare ground is shot, the view's label tool is
// picked and the script waits on files, so that the pointer and the keys are the player's.
const sGameRunResult& LabelToolRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-label-tool";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 12, 36, 12)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"tool.go\") do coroutine.yield() end\n"
                  "vyrapp.LabelTool()\n"
                  "local _, before = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"tool_\" .. tostring(before) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"typed.go\") do coroutine.yield() end\n"
                  "local _, after = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"labels_\" .. tostring(before) .. \"_\" .. tostring(after)"
                  " .. \".bmp\", 0, 0, 64, 48)\n";
        // A click on the road opens the label's text dialog, where the typed words and Enter
        // lay it; a second click, on the grass above the road, lays another; the mouse then
        // rests on the control bar.
        run.body =
            "wait_file ready.bmp\n"
            "sleep 2\n"
            "xdotool mousemove 400 455; sleep 1\n"
            "shoot bare\n"
            "touch \"$folder/tool.go\"\n"
            "wait_file 'tool_*.bmp'\n"
            "sleep 1\n"
            "xdotool mousemove $4 $(($5 - 6)); sleep 0.3; xdotool mousemove $4 $5; sleep 0.5\n"
            "xdotool click 1; sleep 1.5\n"
            "shoot dialog\n"
            "xdotool type --delay 120 'MAIN ROAD'; sleep 0.5\n"
            "xdotool key Return; sleep 1\n"
            "xdotool mousemove $6 $(($7 - 6)); sleep 0.3; xdotool mousemove $6 $7; sleep 0.5\n"
            "xdotool click 1; sleep 1.5\n"
            "xdotool type --delay 120 'MEADOW'; sleep 0.5\n"
            "xdotool key Return; sleep 1\n"
            "xdotool mousemove 400 455; sleep 2\n"
            "shoot labelled\n"
            "touch \"$folder/typed.go\"\n"
            "wait_file 'labels_*.bmp'\n";
        run.scriptArguments = "320 225 430 140";
        return RunGame(run);
    }();
    return result;
}
const bool kLabelToolRunPrefetched = PrefetchPlay([] { LabelToolRun(); });

// A label's yellow on a road and its green on the grass, as the view draws them over the
// ground: the road's yellow dulled by the asphalt under it, the green brighter than the grass.
bool LabelYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x50 && g >= 0x50 && b < r / 2 && std::abs(r - g) < 0x20;
}
bool LabelGreen(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 0x80 && r >= 0x30 && b >= 0x30 && g > r + 0x30 && g > b + 0x30;
}

} // namespace

// With the label tool from the view's command, a click on the road opens the label's text
// dialog over the view, and the typed name and Enter lay it along the road in yellow; a label
// laid on the grass above is green. The city holds two more props.
TEST(PlayTest, LabelsLaidByMouseAreYellowAlongTheRoadAndGreenOnTheGrass)
{
    const sGameRunResult& result = LabelToolRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen bare, dialog, labelled;
    ASSERT_TRUE(bare.Read(folder / "bare.ppm")) << result.log;
    ASSERT_TRUE(dialog.Read(folder / "dialog.ppm")) << result.log;
    ASSERT_TRUE(labelled.Read(folder / "labelled.ppm")) << result.log;
    std::vector<std::string> counts;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("labels_", 0) == 0)
            counts.push_back(entry.path().filename().string());
    ASSERT_EQ(counts.size(), 1u) << result.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(counts[0].c_str(), "labels_%u_%u.bmp", &before, &after), 2) << counts[0];
    EXPECT_EQ(after, before + 2) << "two labels laid";
    // The dialog stands over the view while the first label's text is asked for.
    EXPECT_GT(PlayChangedPixels(bare, dialog, 0, 0, 640, 300), 3000u) << "no text dialog";
    // The view above the tool panel: yellow letters where the road was not yellow before (its
    // middle line is), about the road's part of the view, and green ones about the grass
    // clicked above it, none before.
    size_t yellow = 0, yellowOff = 0, green = 0, greenOff = 0, bareGreen = 0;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 0; x < labelled.width; ++x)
        {
            const bool byRoad = y >= 150 && y < 300 && x >= 160 && x < 480;
            const bool byGrass = y >= 20 && y < 225 && x >= 150;
            const bool newYellow = LabelYellow(labelled.At(x, y)) && !LabelYellow(bare.At(x, y));
            (byRoad ? yellow : yellowOff) += newYellow;
            (byGrass ? green : greenOff) += LabelGreen(labelled.At(x, y));
            bareGreen += LabelGreen(bare.At(x, y));
        }
    EXPECT_EQ(bareGreen, 0u);
    EXPECT_GT(yellow, 150u) << "no yellow label on the road";
    EXPECT_LT(yellowOff, yellow / 10) << "yellow away from the road";
    EXPECT_GT(green, 150u) << "no green label on the grass";
    EXPECT_LT(greenOff, green / 10) << "green letters away from the grass";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// An empty city close up over cell (20, 12), "HARBOUR" laid on it by the script's "TextDecal"
// command; once the label is shot, the view's tool that takes signs and labels away is picked,
// the script waiting on files so that the pointer is the player's.
const sGameRunResult& DemolishLabelRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run;
        run.folderName = "vh-play-demolish-label";
        run.pointer = true;
        run.environment = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TextDecal(\"HARBOUR\", 328, 200)\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"laid.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"tool.go\") do coroutine.yield() end\n"
                  "vyrapp.DemolishSignsAndLabels()\n"
                  "local _, before = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"tool_\" .. tostring(before) .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"clicked.go\") do coroutine.yield() end\n"
                  "local _, after = vyrapp.GetOccupantCount(\"Prop\")\n"
                  "vyrapp.TakeSnapshot(\"props_\" .. tostring(before) .. \"_\" .. tostring(after)"
                  " .. \".bmp\", 0, 0, 64, 48)\n";
        // The pointer comes to rest on the label's middle and clicks; it then rests on the
        // control bar.
        run.body = "wait_file laid.bmp\n"
                   "sleep 2\n"
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot labelled\n"
                   "touch \"$folder/tool.go\"\n"
                   "wait_file 'tool_*.bmp'\n"
                   "sleep 1\n"
                   "xdotool mousemove 310 210; sleep 0.3; xdotool mousemove 320 215; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 400 455; sleep 2\n"
                   "shoot cleared\n"
                   "touch \"$folder/clicked.go\"\n"
                   "wait_file 'props_*.bmp'\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDemolishLabelRunPrefetched = PrefetchPlay([] { DemolishLabelRun(); });

} // namespace

// With the view's tool for taking signs and labels away, a click on a label lying on the grass
// takes it out of the city: one prop fewer, and its pale letters are gone from the view.
TEST(PlayTest, TheSignAndLabelBulldozerTakesAClickedLabelAway)
{
    const sGameRunResult& result = DemolishLabelRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen labelled, cleared;
    ASSERT_TRUE(labelled.Read(folder / "labelled.ppm")) << result.log;
    ASSERT_TRUE(cleared.Read(folder / "cleared.ppm")) << result.log;
    std::vector<std::string> counts;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("props_", 0) == 0)
            counts.push_back(entry.path().filename().string());
    ASSERT_EQ(counts.size(), 1u) << result.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(counts[0].c_str(), "props_%u_%u.bmp", &before, &after), 2) << counts[0];
    EXPECT_GE(before, 1u);
    EXPECT_EQ(after + 1, before) << "the label stays";
    const auto pale = [](const sScreen& screen)
    {
        size_t n = 0;
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < screen.width; ++x)
            {
                const Uint32 rgb = screen.At(x, y);
                n += (rgb >> 16 & 0xff) > 0x90 && (rgb >> 8 & 0xff) > 0x90 && (rgb & 0xff) > 0x90;
            }
        return n;
    };
    EXPECT_GT(pale(labelled), 300u) << "no label to take away";
    EXPECT_EQ(pale(cleared), 0u) << "the label's letters stay";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The run in which the player opens a city with a power plant, holds the light at noon with the
// game's own command, and then at midnight; the simulation is paused, so nothing but the light
// differs between the two shots.
struct sNightPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen day;
    sScreen night;
    bool read = false;
};

const sNightPlay& NightPlay()
{
    static const sNightPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-night";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.EnableDayOnly()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"day.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 10000)\n"
                  "vyrapp.EnableNightOnly()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"night.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 10000)\n";
        run.body = "wait_started\n"
                   "wait_file day.bmp\n"
                   "sleep 1; shoot day\n"
                   "wait_file night.bmp\n"
                   "sleep 1; shoot night\n";
        const sGameRunResult result = RunGame(run);
        sNightPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.day.Read(result.folder / "day.ppm") &&
                    play.night.Read(result.folder / "night.ppm");
        return play;
    }();
    return play;
}
const bool kNightPlayPrefetched = PrefetchPlay([] { NightPlay(); });

Uint32 PlayLuminance(Uint32 pixel)
{
    return (pixel >> 16 & 0xff) * 299 + (pixel >> 8 & 0xff) * 587 + (pixel & 0xff) * 114;
}

} // namespace

// At night the grass and the plant's box are drawn in the night's light, well darker than at
// noon, while the control bar below the view keeps its colours.
TEST(PlayTest, NightDarkensTheGroundAndTheBuildings)
{
    const sNightPlay& play = NightPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    // The grass of the noon shot, above the control bar, off the tool's panel and the map.
    Uint64 dayLight = 0, nightLight = 0;
    Uint32 grass = 0, lighter = 0;
    for (Uint32 y = 8; y < 420; ++y)
        for (Uint32 x = 8; x < 632; ++x)
        {
            if (y >= 296 && (x < 210 || x >= 490))
                continue;
            const Uint32 day = play.day.At(x, y);
            const int r = day >> 16 & 0xff, g = day >> 8 & 0xff, b = day & 0xff;
            if (!(g > r + 15 && g > b + 15))
                continue;
            ++grass;
            dayLight += PlayLuminance(day);
            nightLight += PlayLuminance(play.night.At(x, y));
            lighter += PlayLuminance(play.night.At(x, y)) >= PlayLuminance(day);
        }
    ASSERT_GT(grass, 20000u) << "no grass at noon\n" << play.log;
    EXPECT_LT(nightLight * 10, dayLight * 6) << "the grass is not darker at night";
    EXPECT_LT(lighter, grass / 100) << "grass as light at night as at noon";
    // The plant's box in the middle of the view.
    const Uint32 boxDay = play.day.At(320, 260), boxNight = play.night.At(320, 260);
    EXPECT_TRUE(BoxTan(boxDay)) << std::hex << boxDay;
    EXPECT_LT(PlayLuminance(boxNight) * 10, PlayLuminance(boxDay) * 7)
        << std::hex << boxDay << " " << boxNight;
    EXPECT_EQ(play.night.At(6, 430), play.day.At(6, 430)) << "the control bar changed";
    ExpectCleanRun(play.log, play.errors);
}
