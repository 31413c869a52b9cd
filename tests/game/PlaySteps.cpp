#include "tests/game/PlaySteps.h"

#include "app/cVYRPreferences.h"
#include "city/cVYRLot.h"
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <set>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace play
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

std::vector<std::string> PlayFilesStarting(const fs::path& folder, const std::string& start)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(start, 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> PlaySnapshotNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void ReadPlayReport(const fs::path& file,
                    const std::function<void(const std::string& kind, std::istream& words)>& take)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        take(kind, words);
    }
}

std::string Hex(Uint32 colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", colour & 0xffffff);
    return text;
}

std::string ScreenPoint(std::pair<Uint32, Uint32> point)
{
    return std::to_string(point.first) + " " + std::to_string(point.second);
}

std::string EmptyCityLua()
{
    return "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
           "vyrapp.GameDelay(\"time\", 1000)\n";
}

std::string EstablishedCityLua()
{
    return EmptyCityLua() + "vyrapp.SetCityEstablished(true)\n";
}

std::string EachMonthLua(int months, const std::string& body)
{
    return "local _, month = vyrapp.GetSimulationDate(\"month\")\n"
           "vyrapp.ZurSpeedFast()\n"
           "local months = 0\n"
           "while months < " +
           std::to_string(months) +
           " do\n"
           "  vyrapp.GameDelay(\"time\", 250)\n"
           "  local _, now = vyrapp.GetSimulationDate(\"month\")\n"
           "  if now ~= month then\n"
           "    month = now\n"
           "    months = months + 1\n" +
           body +
           "  end\n"
           "end\n";
}

std::string ClickAt(Uint32 x, Uint32 y, const char* after, int button, const char* settle)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + "; sleep " +
           settle + "; xdotool click " + std::to_string(button) +
           (*after ? std::string("; sleep ") + after : std::string()) + "\n";
}

std::string ClickAt(std::pair<Uint32, Uint32> point, const char* after, int button,
                    const char* settle)
{
    return ClickAt(point.first, point.second, after, button, settle);
}

std::string WaitFor(const std::string& shot, std::pair<Uint32, Uint32> point, Uint32 colour,
                    const char* test)
{
    return "wait_for " + shot + " " + ScreenPoint(point) + " " + Hex(colour) + " " + test + "\n";
}

std::string ControlKey(const std::string& key)
{
    return "xdotool keydown ctrl; sleep 0.3; xdotool key " + key +
           "; sleep 0.3; xdotool keyup ctrl\n";
}

std::string ApproachAt(Uint32 x, Uint32 y)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y - 10) +
           "; sleep 0.5\n";
}

std::string ApproachAt(std::pair<Uint32, Uint32> point)
{
    return ApproachAt(point.first, point.second);
}

std::string WaitForFileLua(const std::string& name)
{
    return "while not io.open(\"" + name + "\") do coroutine.yield() end\n";
}

std::string SavedCityLua(const std::string& size, const std::string& lines, bool snapshot)
{
    return "vyrapp.LoadCity(\"\", \"" + size +
           "\", \"empty\")\n"
           "vyrapp.GameDelay(\"time\", 2000)\n" +
           lines +
           "vyrapp.SetCityEstablished(true)\n"
           "vyrapp.GameDelay(\"time\", 500)\n"
           "vyrapp.SaveCity(true)\n"
           "vyrapp.GameDelay(\"time\", 500)\n"
           "vyrapp.QuitCity(true)\n"
           "vyrapp.GameDelay(\"time\", 3000)\n" +
           (snapshot ? "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 64, 48)\n" : "");
}

std::string WaitForRegionPanel(const std::string& shot)
{
    return "wait_for " + shot + " 100 440 " + Hex(kPlayPanelFill) + " !=\n";
}

std::string RegionAgainBody()
{
    return "wait_started\n"
           "wait_file region.bmp\n" +
           WaitForRegionPanel("region") + "sleep 3\n";
}

std::string GrownStreetLua(const std::string& network)
{
    return EstablishedCityLua() + "vyrapp.PlaceNetwork(\"" + network +
           "\", 4, 20, 28, 20)\n"
           "vyrapp.PlaceZone(1, 4, 18, 11, 19)\n"
           "vyrapp.PlaceZone(4, 12, 18, 19, 19)\n"
           "vyrapp.PlaceZone(8, 20, 18, 27, 19)\n"
           "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n";
}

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

bool BoxTan(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g && g > b && r - b >= 30 && r >= 0x60;
}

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

fs::path PlayFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / name;
}

std::string DiskAudioEnvironment(const std::string& folderName)
{
    return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
           (PlayFolder(folderName) / "out.raw").string() + "'";
}

fs::path FreshPlayFolder(const std::string& name)
{
    const fs::path folder = PlayFolder(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

fs::path PlaySeed(const std::string& name, const std::function<void(cVYRPreferences&)>& choose)
{
    const fs::path folder = FreshPlayFolder(name);
    cVYRPreferences preferences;
    preferences.SetTipsCheckButton(false);
    if (choose)
        choose(preferences);
    const Uint8* bytes = preferences.GetBytes();
    WritePlaySettings(folder / "Varnholt 4.cfg",
                      std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
    return folder;
}

std::string SeededEnvironment(const fs::path& seed)
{
    return "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
}

fs::path PrivateInstall(const fs::path& install, std::initializer_list<const char*> copied)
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
           "icon_row() {\n"
           "  convert \"$folder/$1.ppm\" -crop 1x$H+$2+0 +repage -depth 8 txt:- |\n"
           "    awk -F'[,:() ]+' -v R=$((16#${3:0:2})) -v G=$((16#${3:2:2})) \\\n"
           "    -v B=$((16#${3:4:2})) -v r=$((16#${4:0:2})) -v g=$((16#${4:2:2})) \\\n"
           "    -v b=$((16#${4:4:2})) '\n"
           "      function near(v, c, d, t) { return (v - c - d * t) ^ 2 <= 81 }\n"
           "      /^#/ { next }\n"
           "      { t = ($3 - R) * (r - R) + ($4 - G) * (g - G) + ($5 - B) * (b - B)\n"
           "        t /= (r - R) ^ 2 + (g - G) ^ 2 + (b - B) ^ 2\n"
           "        t = t < 0 ? 0 : t > 1 ? 1 : t\n"
           "        on = near($3, R, r - R, t) && near($4, G, g - G, t)\n"
           "        if (on && near($5, B, b - B, t)) {\n"
           "          if (run++ == 0) start = $2\n"
           "          if (run > best) { best = run; from = start }\n"
           "        } else run = 0 }\n"
           "      END { if (best >= 8) print from + int(best / 2) }'\n"
           "}\n"
           "wait_count() {\n"
           "  j=0\n"
           "  while shoot $1 && [ $j -lt 120 ] && ! [ \"$(convert \"$folder/$1.ppm\" -crop "
           "$4x$5+$2+$3 +repage"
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
           "  [ \"$(convert \"$folder/$1.ppm\" -crop 1x1+$((W / 2))+$((H == 480 ? 150 : H * 2 / 5)) -format "
           "'%[fx:g>r+0.06 && g>b+0.06]' info:)\" = 1 ]\n"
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
           "  while shoot $1 && [ $j -lt 120 ] && { ! ground $1 || [ \"$(pixel $1 100 $((H - "
           "40)))\" = " +
           Hex(kPlayPanelFill) + " ] || [ \"$(pixel $1 6 $((H - 50)))\" != " + Hex(kPlayBarFill) +
           " ]; }; do\n"
           "    sleep 0.5; j=$((j + 1))\n"
           "  done\n"
           "  timed_out $j 120 wait_city $1\n"
           "}\n"
           "net_command() {\n"
           "  { exec 3<>/dev/tcp/127.0.0.1/$port; } 2>/dev/null || return 1\n"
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

unsigned FreeLoopbackPort()
{
    // The kernel's pick for a socket bound to port 0 is free at that moment; the ports handed
    // out here are remembered, so that two runs of one program never take the same.
    static std::mutex handing;
    static std::set<unsigned> handed;
    const std::lock_guard<std::mutex> lock(handing);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        unsigned port = 0;
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(socket);
        if (port && handed.insert(port).second)
            return port;
    }
    return 0;
}

// The width and height of the run's screen.
std::pair<Uint32, Uint32> PlayScreenSize(const sGameRun& run)
{
    unsigned width = 640, height = 480;
    std::sscanf(run.screen.c_str(), "%ux%u", &width, &height);
    return {width, height};
}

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
    // A port of the run's own for the net command generator: games run side by side, and a fixed
    // port would let any other program answer in the game's place.
    const unsigned port = run.netPort ? FreeLoopbackPort() : 0;
    if (run.netPort)
        arguments += " -NetCommandPort:" + std::to_string(port);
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
    if (run.windowed)
        arguments += " -Windowed";
    const fs::path script = result.folder / "play.sh";
    std::ofstream(script) << "#!/bin/bash\n"
                             "game=\"$1\"; user=\"$2\"; folder=\"$3\"; port=" +
                                 std::to_string(port) +
                                 "\n"
                                 "W=" +
                                 std::to_string(PlayScreenSize(run).first) +
                                 "; H=" + std::to_string(PlayScreenSize(run).second) +
                                 "\n"
                                 "\"$game\" -AllowMultipleInstances \"-UserDir:$user\" "
                                 "\"-KWLog:$folder/log.txt,all\"" +
                                 arguments +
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
        " LSAN_OPTIONS='" + leakOptions + "' timeout " + std::to_string(run.seconds) +
        " '" VH_XVFB_RUN "' -s '-screen 0 " + run.screen + "' bash '" + script.string() + "' '" +
        (run.program.empty() ? std::string(VH_GAME_PROGRAM) : run.program) + "' '" +
        result.user.string() + "' '" + result.folder.string() + "' " + run.scriptArguments;
    const int status = std::system(command.c_str());
    // A run that ran out of its time, or whose game never wrote its exit, says which and what it
    // last saw, so that a hang or a lost display is found without reading the whole log.
    if (!fs::exists(result.folder / "exit.txt") || !WIFEXITED(status) || WEXITSTATUS(status) == 124)
    {
        fs::path last;
        fs::file_time_type newest{};
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(result.folder, error))
            if (entry.path().extension() == ".ppm" && entry.last_write_time(error) > newest)
            {
                newest = entry.last_write_time(error);
                last = entry.path();
            }
        std::cerr << "[play] the run " << run.folderName
                  << (WIFEXITED(status) && WEXITSTATUS(status) == 124 ? " ran out of its time"
                                                                     : " ended before its game did")
                  << "; the last screen it saw: "
                  << (last.empty() ? std::string("none") : last.filename().string()) << "\n";
    }
    result.log = ReadAll(result.folder / "log.txt");
    result.errors = ReadAll(result.folder / "stderr.txt");
    // A wait that ran out costs the run its whole limit and may still pass: said, so that a
    // look that no longer matches what the game shows is found.
    if (const std::string timedOut = ReadAll(result.folder / "timeouts.txt"); !timedOut.empty())
        std::cerr << "[play] waits that ran out in " << run.folderName << ":\n" << timedOut;
    return result;
}

void ReadShots(const sGameRunResult& run,
               std::initializer_list<std::pair<const char*, sScreen*>> shots)
{
    for (const auto& [name, screen] : shots)
        ASSERT_TRUE(screen->Read(run.folder / (std::string(name) + ".ppm"))) << run.log;
}

bool ReadAllShots(const fs::path& folder,
                  std::initializer_list<std::pair<const char*, sScreen*>> shots)
{
    bool read = true;
    for (const auto& [name, screen] : shots)
        read = screen->Read(folder / (std::string(name) + ".ppm")) && read;
    return read;
}

std::vector<sScreen> ReadNumberedShots(const fs::path& folder, const std::string& name, int most)
{
    std::vector<sScreen> shots;
    for (int i = 0; i < most; ++i)
        if (sScreen shot; shot.Read(folder / (name + std::to_string(i) + ".ppm")))
            shots.push_back(shot);
        else
            break;
    return shots;
}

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
        // The play programs run side by side, a game each; a second game beside the tests' own
        // thread only where the cores carry all of them and the other test programs: on a
        // crowded machine the timed looks (a tip's delay, a notice waited for) came too late.
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        const char* given = std::getenv("VH_PLAY_HELPER_THREADS");
        const int helpers = given ? std::atoi(given) : usable >= 24 ? 1 : 0;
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

void ExpectCleanRun(const std::string& log, const std::string& errors)
{
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
}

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

std::string EconomyCityLua()
{
    return EstablishedCityLua() +
           "local placed = {}\n"
           "local function put(what, answer) placed[#placed + 1] = what .. \"=\" .. "
           "tostring(answer) end\n"
           "put(\"roadA\", vyrapp.PlaceNetwork(\"road\", 2, 20, 50, 20))\n"
           "put(\"roadB\", vyrapp.PlaceNetwork(\"road\", 26, 4, 26, 40))\n"
           "put(\"homes1\", vyrapp.PlaceZone(1, 2, 18, 15, 19))\n"
           "put(\"homes2\", vyrapp.PlaceZone(1, 2, 21, 15, 22))\n"
           "put(\"homes3\", vyrapp.PlaceZone(1, 24, 6, 25, 17))\n"
           "put(\"homes4\", vyrapp.PlaceZone(1, 27, 6, 28, 17))\n"
           "put(\"shops1\", vyrapp.PlaceZone(4, 16, 18, 25, 19))\n"
           "put(\"shops2\", vyrapp.PlaceZone(4, 16, 21, 25, 22))\n"
           "put(\"works1\", vyrapp.PlaceZone(8, 27, 18, 40, 19))\n"
           "put(\"works2\", vyrapp.PlaceZone(8, 27, 21, 40, 22))\n"
           "put(\"plant1\", vyrapp.PlaceLot(0x6a4e5001, 43, 15, 0))\n"
           "put(\"line\", vyrapp.PlaceNetwork(\"powerline\", 44, 18, 44, 19))\n"
           "put(\"plant2\", vyrapp.PlaceLot(0x6a4e5001, 43, 23, 0))\n"
           "put(\"plant3\", vyrapp.PlaceLot(0x6a4e5005, 47, 15, 0))\n"
           "put(\"plant4\", vyrapp.PlaceLot(0x6a4e5005, 47, 23, 0))\n"
           "put(\"pump1\", vyrapp.PlaceLot(0x6a4e5002, 1, 17, 0))\n"
           "put(\"pump2\", vyrapp.PlaceLot(0x6a4e5002, 1, 23, 0))\n"
           "put(\"pipe1\", vyrapp.PlaceNetwork(\"pipe\", 1, 17, 40, 17))\n"
           "put(\"pipe2\", vyrapp.PlaceNetwork(\"pipe\", 1, 23, 40, 23))\n"
           "put(\"fire\", vyrapp.PlaceLot(0x6a4e5004, 20, 23, 0))\n"
           "put(\"police\", vyrapp.PlaceLot(0x6a4e5003, 22, 16, 0))\n"
           "put(\"school\", vyrapp.PlaceLot(0x6a4e5006, 10, 16, 0))\n"
           "local founded = table.concat(placed, \" \")\n";
}

sCityPlay RunCityScript(const char* folderName, const std::string& lua, int moreSeconds,
                        const std::string& arguments, const std::string& until)
{
    sGameRun run{.folderName = folderName};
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

bool Asphalt(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::max({r, g, b}) - std::min({r, g, b}) < 14 && r >= 30 && r <= 140;
}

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

size_t PlayDarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    return DarkPixels(screen, left, top, right, bottom);
}

bool PlayBoxDiffers(const sScreen& a, const sScreen& b, const Uint32 (&box)[4])
{
    return PlayChangedPixels(a, b, box[0], box[1], box[2], box[3]) > 20;
}

std::vector<Sint16> AudioSamples(const fs::path& path)
{
    const std::string bytes = ReadAll(path);
    std::vector<Sint16> samples(bytes.size() / 2);
    // An output that never opened leaves an empty file, which the tests report themselves.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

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

std::string PlayCheatFunction()
{
    return "cheat() {\n"
           "  " +
           ControlKey("x") +
           "  sleep 1.5\n"
           "  xdotool type --delay 80 \"$1\"; sleep 0.5\n"
           "  [ -n \"$2\" ] && shoot $2\n"
           "  xdotool key Return; sleep 2\n"
           "}\n";
}

size_t DarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [](Uint32 pixel) { return (pixel & 0x808080) == 0; });
}

size_t LightPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [](Uint32 pixel) { return (pixel & 0xc0c0c0) == 0xc0c0c0; });
}

size_t PlayChangedPixels(const sScreen& a, const sScreen& b, Uint32 left, Uint32 top, Uint32 right,
                         Uint32 bottom)
{
    size_t changed = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            changed += a.At(x, y) != b.At(x, y);
    return changed;
}

std::optional<std::array<float, 3>> ViewTarget(const std::string& reply)
{
    int code = -1;
    std::array<float, 3> target{};
    if (std::sscanf(reply.c_str(), "%d %f %f %f", &code, &target[0], &target[1], &target[2]) != 4 ||
        code != 0)
        return std::nullopt;
    return target;
}

void ExpectMessageDialog(const sScreen& shot, const char* what)
{
    for (const auto& [x, y] : kPlayMessagePoints)
        EXPECT_TRUE(NearColour(shot.At(x, y), kPlayMessageFill))
            << what << " at " << x << "," << y << " " << Hex(shot.At(x, y));
}

void ExpectMessageClosed(const sScreen& shot, const char* closed)
{
    for (const auto& [x, y] : kPlayMessagePoints)
        EXPECT_FALSE(NearColour(shot.At(x, y), kPlayMessageFill)) << closed;
}

bool NearColour(Uint32 a, Uint32 b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)) >
            tolerance)
            return false;
    return true;
}

size_t PixelsNear(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom,
                  Uint32 colour)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [colour](Uint32 pixel) { return NearColour(pixel, colour, 6); });
}

size_t PixelsNear(const sScreen& screen, const Uint32 (&box)[4], Uint32 colour,
                  Uint32* left, Uint32* right)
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

bool ViewPoleWood(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x50 && r > g + 0x18 && g > b + 0x08;
}

} // namespace play
