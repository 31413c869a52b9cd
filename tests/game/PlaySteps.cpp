/*
 * Plays the game from tests: RunGame writes a fresh folder with a Lua script for the game and a
 * bash script for the player, runs both on a virtual display and brings back the logs and the
 * files they left. The Lua builders and the xdotool builders return text that a test joins in
 * order into a run's lua and body. While the script runs, a second thread judges the looks it asks
 * for, the two talking through small files in the folder. After the run, readers turn screenshots,
 * sound and settings into values, and pixel and pitch tests measure them. The run's folder is the
 * shared state, emptied at each start, so two runs at one time need different folder names.
 */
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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace play
{

// Asks the shell, whose command -v exits with 0 when it finds the program. The name is pasted in
// without quotes, so it has to be one plain word.
bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// UnseenNote and AudioSamples count on this and treat both as nothing written.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace
{

// Whether the thread is a run's judge of its looks, whose reads are not the test's.
thread_local bool tJudging = false;
// The screenshot the thread's test read last, and the one the program read last, which names
// the shots of a run that an earlier test read.
thread_local fs::path tLastShot;
// Guards gLastShot, which NotePlayShot may set from a helper thread of cPlayPrefetch while
// OnTestEnd reads it on the tests' own thread. The thread_local shot needs no lock.
std::mutex gLastShotMutex;
fs::path gLastShot;

// One line for each failed play test, after its own report: the test, its first failed check and
// the last screenshot it read; and when that shot's run ended at a wait that ran out, what the
// wait noted. A shard's log then says at a glance why it failed.
class cPlayFailures final : public ::testing::EmptyTestEventListener
{
public:
    // Clears what belongs to one test. gLastShot is left alone, since OnTestEnd falls back on it
    // for a test that read no shot itself.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        tLastShot.clear();
        mCheck.clear();
        mFailures = 0;
    }
    void OnTestPartResult(const ::testing::TestPartResult& part) override
    {
        // The count goes up only for failed parts, because the left side ends the test for a
        // passed one. The first failure finds 0 and goes on to be described; later ones are
        // counted and leave mCheck as it is.
        if (!part.failed() || mFailures++)
            return;
        // The check's first line, and the first line of its message after the test framework's
        // own lines of values; a message may carry a whole log.
        std::istringstream text(part.summary());
        // For an equality check the lines "  a", "    Which is: 1", "  b", "    Which is: 2" build
        // the values " a (1) == b (2)", so the condition ends as "expected a (1) == b (2)". The
        // prefix before the value is 14 characters long. The loop stops at the first line taken as
        // the message.
        std::string condition, message, values;
        std::getline(text, condition);
        for (std::string line; message.empty() && std::getline(text, line);)
            if (line.rfind("    Which is: ", 0) == 0)
                values += " (" + line.substr(14) + ")";
            else if (line.rfind("  ", 0) == 0 && line.find_first_not_of(' ') == 2)
                values += (values.empty() ? "" : " ==") + (" " + line.substr(2));
            else if (!line.empty() && line[0] != ' ' && line.rfind("Expected", 0) != 0 &&
                     line.rfind("Value of", 0) != 0)
                message = line;
        // The equality check's first line says only that; its values follow it.
        if (condition == "Expected equality of these values:")
            condition = "expected" + values;
        // A line over 160 characters keeps its first 157 and gets three dots, so it is 160 at most
        // and the report stays one readable line.
        const auto shortened = [](std::string line)
        { return line.size() > 160 ? line.substr(0, 157) + "..." : line; };
        mCheck = fs::path(part.file_name() ? part.file_name() : "").filename().string() + ":" +
                 std::to_string(part.line_number()) + ": " + shortened(condition) +
                 (message.empty() ? std::string() : " (" + shortened(message) + ")");
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        // Failed() also covers failures that were not fatal, so mCheck has been filled by
        // OnTestPartResult by the time it is printed.
        if (!test.result()->Failed())
            return;
        std::cout << "[play] failed: " << test.test_suite_name() << "." << test.name() << " at "
                  << mCheck;
        if (mFailures > 1)
            std::cout << ", and " << mFailures - 1 << " more checks";
        // The thread's own shot comes first. When it is empty, the program's last one is copied
        // under the lock and the text says that an earlier read supplied it.
        fs::path shot = tLastShot;
        if (shot.empty())
        {
            const std::lock_guard<std::mutex> lock(gLastShotMutex);
            shot = gLastShot;
            std::cout << "; no screenshot read by the test, the last read before it: ";
        }
        else
            std::cout << "; last screenshot: ";
        std::cout << (shot.empty() ? std::string("none") : shot.string()) << "\n";
        std::string unseen;
        // The shot lies directly in its run's folder, so unseen.txt is looked for beside it. Only
        // its first line is taken, as RunGame's note goes on with log lines. No such file leaves
        // the text empty and nothing more is printed.
        if (!shot.empty())
            std::getline(std::ifstream(shot.parent_path() / "unseen.txt"), unseen);
        if (!unseen.empty())
            std::cout << "[play]   its run " << unseen << "\n";
        std::cout << std::flush;
    }

private:
    // The first failed check of the running test, as file name, line number, condition and
    // message.
    std::string mCheck;
    int mFailures = 0;
};

// The initialiser runs before main, so the listener is in place before the first test starts. The
// framework's list takes ownership of the object, which is why it is never deleted here.
const bool kPlayFailuresListened = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new cPlayFailures());
    return true;
}();

} // namespace

// The judge polls the same shot many times while a game runs, and its reads would hide the shot
// the test looked at last. Both records are set for other threads: the thread's own and, under the
// lock, the program's.
void NotePlayShot(const fs::path& path)
{
    if (tJudging)
        return;
    tLastShot = path;
    const std::lock_guard<std::mutex> lock(gLastShotMutex);
    gLastShot = path;
}

// Directory order is unspecified, so the names are sorted to give the same answer on each run. An
// empty start matches each entry. A folder that does not exist makes the iterator throw.
std::vector<std::string> PlayFilesStarting(const fs::path& folder, const std::string& start)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(start, 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The extension is compared exactly, so ".BMP" is passed over. Sorting is by character:
// "shot10.bmp" comes before "shot2.bmp". The folder has to exist, as the iterator throws
// otherwise.
std::vector<std::string> PlaySnapshotNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Hands over one call for each line, with the stream standing just after the first word, so the
// callback reads the rest in its own types. A blank line still makes a call, with an empty kind,
// and a missing file makes none.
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

// The mask drops the top byte, so the text is exactly six digits and, with its end mark, fits the
// eight characters: 0xFF0A0B0C gives "0A0B0C". The capitals matter, because in_city and on_bar in
// the script compare this text with the screen tool's output as it stands.
std::string Hex(Uint32 colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", colour & 0xffffff);
    return text;
}

// The space makes the two numbers separate arguments when the text is put into a shell line, as
// WaitFor does.
std::string ScreenPoint(std::pair<Uint32, Uint32> point)
{
    return std::to_string(point.first) + " " + std::to_string(point.second);
}

// The start of the other city scripts here: what follows places things in the city that LoadCity
// brings, so these lines have to come first.
std::string EmptyCityLua()
{
    return "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
           "vyrapp.GameDelay(\"time\", 1000)\n";
}

std::string EstablishedCityLua()
{
    return EmptyCityLua() + "vyrapp.SetCityEstablished(true)\n";
}

// The road runs from cell 10 to cell 30 along row 10, and the view is aimed at cell 20, the middle
// of that stretch, two rows to its side.
std::string RoadSideCityLua()
{
    return EstablishedCityLua() + "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                                  "vyrapp.Zoom3()\n";
}

// The small snapshot serves as a signal more than as a picture: once ready.bmp exists, a run's
// body that waits with "wait_file ready.bmp" knows the script has come this far.
std::string PlayReadyLua()
{
    return "vyrapp.GameDelay(\"frames\", 10)\n"
           "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
}

// Runs the body once for each change of month until the count is reached. The first change may
// come soon, since counting starts wherever the current month stands. The count is raised before
// the body runs, so the body reads 1 in its first round. The body is pasted inside the loop and
// needs a newline at its end, or its last line would run into "end". Two months passing between
// two polls would count as one.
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
           "    months = months + 1\n"
           // The budget keeps the month's books as the simulation hands on the new month, which
           // a busy machine does after the date has turned: a day on, they are kept.
           "    local _, began = vyrapp.GetSimulationDate(\"number\")\n"
           "    local today = began\n"
           "    while today == began do\n"
           "      vyrapp.GameDelay(\"frames\", 1)\n"
           "      _, today = vyrapp.GetSimulationDate(\"number\")\n"
           "    end\n" +
           body +
           "  end\n"
           "end\n";
}

// ClickAt(100, 440, "1", 1, "0.3") gives "xdotool mousemove 100 440; sleep 0.3; xdotool click 1;
// sleep 1". The settling pause lets the game see the pointer arrive before the button goes down.
// An empty "after" leaves the last pause out; it is dereferenced, so it may not be null.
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

// The test is the shell comparison that holds while the script waits, not the one it waits for:
// pixel_stays succeeds once the comparison fails. With "!=" the wait lasts as long as the pixel
// differs from the colour and ends when it has it; with "=" it ends when the colour is gone.
std::string WaitFor(const std::string& shot, std::pair<Uint32, Uint32> point, Uint32 colour,
                    const char* test)
{
    return "wait_for " + shot + " " + ScreenPoint(point) + " " + Hex(colour) + " " + test + "\n";
}

std::string ControlKey(const std::string& key)
{
    return "xdotool key ctrl+" + key + "\n";
}

// Ctrl stays down until the wait has passed, so a game that is slow to handle the key still finds
// it held. A wait without a newline at its end gets one, or "xdotool keyup" would become part of
// its last command; an empty wait adds no line.
std::string ControlKeyUntil(const std::string& key, const std::string& wait)
{
    return "xdotool keydown ctrl; sleep 0.3; xdotool key " + key + "\n" + wait +
           (wait.empty() || wait.back() == '\n' ? "" : "\n") + "xdotool keyup ctrl\n";
}

// Stops ten pixels above the point, so that a following ClickAt at the same point makes a real
// movement onto it. The subtraction is unsigned, so y has to be 10 or more.
std::string ApproachAt(Uint32 x, Uint32 y)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y - 10) +
           "; sleep 0.5\n";
}

std::string ApproachAt(std::pair<Uint32, Uint32> point)
{
    return ApproachAt(point.first, point.second);
}

// Yields between tries so that the game goes on running while the script waits. The name is
// relative to the game's working folder, which RunGame sets to the run's own folder, so a shell
// line of the body can create the file.
std::string WaitForFileLua(const std::string& name)
{
    return "while not io.open(\"" + name + "\") do coroutine.yield() end\n";
}

// A folder that does not exist gives an empty list instead of an exception, since a player's
// folder may have no region yet.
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

// Takes the names that come with the installed region away from those in the player's copy, so
// what is left are cities the player added. A shipped city that was saved again under its own name
// is not listed, because names alone are compared.
std::vector<std::string> PlayersVarnholtCityFiles(const fs::path& user)
{
    const std::vector<std::string> brought =
        RegionCityFiles(fs::path(VH_DATA_FOLDER) / "Regions" / "Varnholt");
    std::vector<std::string> names;
    for (const std::string& name : RegionCityFiles(user / "Regions" / "Varnholt"))
        if (std::find(brought.begin(), brought.end(), name) == brought.end())
            names.push_back(name);
    return names;
}

// The order carries the script: the city is established before it is saved, saved before it is
// quit, and the snapshot comes last. With it, region.bmp appears only after QuitCity and its
// delay, which RegionAgainBody uses as its signal. The given lines stand between two statements
// and need a newline at their end.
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

// With "!=" the wait lasts while the pixel is anything but the panel's fill, so it ends when the
// panel is drawn. The point is 40 rows above the bottom of a screen 480 high, where in_city looks
// for the same panel.
std::string WaitForRegionPanel(const std::string& shot)
{
    return "wait_for " + shot + " 100 440 " + Hex(kPlayPanelFill) + " !=\n";
}

// Goes with a SavedCityLua script that takes its snapshot. Waiting for region.bmp first matters:
// the region is on screen at the start-up as well, and the look alone could be satisfied before
// the city was ever loaded. RunGame supplies the look named here.
std::string RegionAgainBody()
{
    return std::string("wait_started\n"
                       "wait_file region.bmp\n"
                       "look region ") +
           kPlayRegionLook + "\n";
}

// Lays three zones of eight cells each, 4 to 11, 12 to 19 and 20 to 27, on rows 18 and 19,
// directly beside the network on row 20. The lot goes behind the last of them.
std::string GrownStreetLua(const std::string& network)
{
    return EstablishedCityLua() + "vyrapp.PlaceNetwork(\"" + network +
           "\", 4, 20, 28, 20)\n"
           "vyrapp.PlaceZone(1, 4, 18, 11, 19)\n"
           "vyrapp.PlaceZone(4, 12, 18, 19, 19)\n"
           "vyrapp.PlaceZone(8, 20, 18, 27, 19)\n"
           "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n";
}

// The count is declared outside the inner block so that the script's later lines can read it; the
// name must therefore be a valid Lua variable. The loop ends early once the count is greater than
// "more", so 0 waits for the first occupant. When the days run out it ends quietly with the last
// count, and the caller has to test it. "or 0" keeps a nil answer from stopping the comparison
// with an error.
std::string WaitForOccupantsLua(const std::string& kind, const std::string& count, int more,
                                int days)
{
    return "local " + count +
           " = 0\n"
           "do\n"
           "  local _, first = vyrapp.GetSimulationDate(\"number\")\n"
           "  local today = first\n"
           "  while today - first < " +
           std::to_string(days) +
           " do\n"
           "    _, " +
           count + " = vyrapp.GetOccupantCount(\"" + kind +
           "\")\n"
           "    if (" +
           count + " or 0) > " + std::to_string(more) +
           " then break end\n"
           "    vyrapp.GameDelay(\"time\", 250)\n"
           "    _, today = vyrapp.GetSimulationDate(\"number\")\n"
           "  end\n"
           "end\n";
}

// Measures from the date at which it starts, so seven days from day 100 end at day 107 or at the
// first poll after it. The do block keeps its variables out of the lines around it. A simulation
// that stands still never ends the loop.
std::string PassDaysLua(int days)
{
    return "do\n"
           "  local _, first = vyrapp.GetSimulationDate(\"number\")\n"
           "  local today = first\n"
           "  while today - first < " +
           std::to_string(days) +
           " do\n"
           "    vyrapp.GameDelay(\"time\", 100)\n"
           "    _, today = vyrapp.GetSimulationDate(\"number\")\n"
           "  end\n"
           "end\n";
}

// Wants falling red, green and blue with a clear gap between the ends: 0xC0A080 passes with 192,
// 160 and 128, a gap of 64. A grey fails at the first comparison, and a brown whose red is below
// 0x60 is too dark.
bool BoxTan(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g && g > b && r - b >= 30 && r >= 0x60;
}

// The leak checker takes one suppressions file, so a file already named in the environment is
// merged with this program's own line into leaks.supp. "suppressions=/a/x.supp:verbosity=1"
// becomes "verbosity=1:suppressions=<folder>/leaks.supp", with the text of x.supp copied in. The
// folder must exist before the call.
std::string PlayLeakOptions(const fs::path& folder)
{
    std::string suppressions = "leak:libdbus-1.so\n";
    std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    const std::string given = "suppressions=";
    if (const size_t at = leakOptions.find(given); at != std::string::npos)
    {
        // Without a colon the option runs to the end of the text: the length then computed is very
        // large and substr cuts it to what is there. With one, the colon is erased too, so no
        // empty option is left behind.
        const size_t end = leakOptions.find(':', at);
        suppressions += ReadAll(leakOptions.substr(at + given.size(), end - at - given.size()));
        leakOptions.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the game is started with it.
    std::ofstream(folder / "leaks.supp") << suppressions;
    if (!leakOptions.empty() && leakOptions.back() != ':')
        leakOptions += ':';
    return leakOptions + given + (folder / "leaks.supp").string();
}

// An unset and an empty TMPDIR both fall back to /tmp. The path depends on the name alone, which
// is how DiskAudioEnvironment and RunGame find the same folder separately.
fs::path PlayFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / name;
}

// The name has to be the run's own folderName: wait_audio in the script, AudioMarkLua and
// LookSound all look for out.raw in the run's folder.
std::string DiskAudioEnvironment(const std::string& folderName)
{
    return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
           (PlayFolder(folderName) / "out.raw").string() + "'";
}

// Whatever an earlier run left under this name is deleted, so a result found there afterwards was
// made by this one.
fs::path FreshPlayFolder(const std::string& name)
{
    const fs::path folder = PlayFolder(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Builds a settings folder to be copied into a run's user folder by SeededEnvironment. Tips are
// turned off before choose is called, so choose has the last word and may turn them on again. An
// empty function leaves the other preferences at their defaults.
fs::path PlaySeed(const std::string& name, const std::function<void(cVYRPreferences&)>& choose)
{
    const fs::path folder = FreshPlayFolder(name);
    cVYRPreferences preferences;
    preferences.SetTipsCheckButton(false);
    if (choose)
        choose(preferences);
    // The bytes belong to the preferences object, so they are copied into a vector while it is
    // still alive.
    const Uint8* bytes = preferences.GetBytes();
    WritePlaySettings(folder / "Varnholt 4.cfg",
                      std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
    return folder;
}

// Copies the seed as a side effect of setting a variable: the shell runs the substitution before
// it starts the game. "user/" is relative and works because RunGame's command changes to the run's
// folder first. The copy comes after RunGame has written its own settings file and replaces it.
std::string SeededEnvironment(const fs::path& seed)
{
    return "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
}

// Makes an install folder of a test's own. With the program at /d/Apps/game, the data folder is
// /d, and each of its entries is linked into the install except those named in copied, which
// become real copies that a test can change without touching the shared data. The returned path is
// the program to give to a run.
fs::path PrivateInstall(const fs::path& install, std::initializer_list<const char*> copied)
{
    const fs::path program(VH_GAME_PROGRAM);
    const fs::path data = program.parent_path().parent_path();
    fs::remove_all(install);
    // The program's folder is made as a real folder that holds the program alone, so the loop
    // below has to pass over its namesake in the data.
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
    // A hard link keeps the program's path inside the install, where a symbolic one would resolve
    // back to the shared folder. Hard links cannot cross file systems, and the error code turns
    // that failure into a plain copy.
    std::error_code linked;
    fs::create_hard_link(program, programFolder / program.filename(), linked);
    if (linked)
        fs::copy_file(program, programFolder / program.filename());
    return programFolder / program.filename();
}

// The shell functions for a run's body are nearly all built on await, which repeats a probe until
// it passes. A probe sets "seen" to what it found. If the game ends, the judge answers "never" or
// look_seconds run out, await keeps the shot as .unseen.ppm, writes unseen.txt and exit.txt and
// leaves the script with status 0, so the body's later lines do not run. Probes under "within" may
// fail without ending the run.
std::string PlayScriptHead()
{
    // The functions use folder, user, port, pid, W and H, so RunGame sets these before this text.
    // A second of sound is 44100 frames of 4 bytes, 176400 bytes: "wait_audio '' 2" waits for
    // 352800 bytes, and 1764 bytes make a hundredth. wait_file allows twice the usual time, 240
    // seconds by default. "judged" writes look.ask under another name and moves it, so that the
    // judge never reads half a question.
    return "look_seconds=${VH_PLAY_LOOK_SECONDS:-120}\n"
           "pixel() { convert \"$folder/$1.ppm\" -crop 1x1+$2+$3 -format '%[hex:p{0,0}]' info:; }\n"
           "shoot() { import -window root -depth 8 \"$folder/$1.ppm\"; }\n"
           // A game that has not ended a minute after the request, its leak check and all, is
           // killed.
           "end_game() {\n"
           "  kill -TERM $pid 2>/dev/null\n"
           "  local i=0\n"
           "  while kill -0 $pid 2>/dev/null && [ $i -lt 120 ]; do sleep 0.5; i=$((i + 1)); done\n"
           "  kill -KILL $pid 2>/dev/null\n"
           "  wait $pid\n"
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
           "await() {\n"
           "  local shot=\"$1\" what=\"$2\" began=$SECONDS state=\"\" code\n"
           "  shift 2\n"
           "  seen=\"\" never=\"\"\n"
           "  until \"$@\"; do\n"
           "    if ! kill -0 $pid 2>/dev/null; then\n"
           "      wait $pid; code=$?; state=\"the game had ended\"; break\n"
           "    fi\n"
           "    if [ -n \"$never\" ] || [ $((SECONDS - began)) -ge \"$look_seconds\" ]; then\n"
           "      end_game; code=$?; state=\"the game was still running: the test ended it\"; "
           "break\n"
           "    fi\n"
           "    sleep \"${poll:-0.5}\"\n"
           "  done\n"
           "  [ -n \"$state\" ] || return 0\n"
           "  [ -z \"$shot\" ] || [ ! -f \"$folder/$shot.ppm\" ] ||\n"
           "    mv -f \"$folder/$shot.ppm\" \"$folder/$shot.unseen.ppm\"\n"
           "  printf '%s\\t%s\\t%s\\t%s\\t%s\\n' \"$shot\" \"$what\" \"$((SECONDS - began))\" "
           "\"${seen:-nothing}\" \"$state\" >\"$folder/unseen.txt\"\n"
           "  echo $code >\"$folder/exit.txt\"\n"
           "  exit 0\n"
           "}\n"
           // A probe of what the game may rightly never show (a click it may refuse): the
           // command until it passes, for the seconds at most, and the run goes on either way.
           "within() {\n"
           "  local until=$((SECONDS + $1))\n"
           "  shift\n"
           "  until \"$@\"; do\n"
           "    [ $SECONDS -lt $until ] || return 1\n"
           "    sleep 0.5\n"
           "  done\n"
           "}\n"
           // The test's judge answers a look's question between frames of its own: the shot and
           // the look's name go into look.ask, the verdict and what was seen come back in
           // look.answer.
           "judged() {\n"
           "  [ \"$1\" = - ] || shoot \"$1\" || { seen=\"no screenshot\"; return 1; }\n"
           "  rm -f \"$folder/look.answer\"\n"
           "  echo \"$1 $2\" >\"$folder/look.ask.new\" && mv -f \"$folder/look.ask.new\" "
           "\"$folder/look.ask\"\n"
           "  while [ ! -f \"$folder/look.answer\" ]; do sleep 0.05; done\n"
           "  local verdict\n"
           "  read -r verdict seen <\"$folder/look.answer\"\n"
           "  [ \"$verdict\" != never ] || never=1\n"
           "  [ \"$verdict\" = seen ]\n"
           "}\n"
           "look() { await \"${1#-}\" \"the look ${2:-$1}\" judged \"$1\" \"${2:-$1}\"; }\n"
           "hear() { await \"\" \"the sound $1\" judged - \"$1\"; }\n"
           // A click the game may take while it is still changing screens, and lose: clicked
           // again until the look sees what it opens, each click given a while to show it.
           "clicked_until() {\n"
           "  xdotool mousemove $1 $2; sleep 0.3; xdotool click 1\n"
           "  within 8 judged \"$3\" \"${4:-$3}\"\n"
           "}\n"
           "press_until() { await \"$3\" \"the look ${4:-$3} after a click at $1,$2\" "
           "clicked_until \"$@\"; }\n"
           // The screen tools write a colour in capitals; a test may give it in either case.
           "pixel_stays() {\n"
           "  shoot $1 || return 1\n"
           "  local p; p=$(pixel $1 $2 $3); seen=\"the pixel at $2,$3 in $p\"\n"
           "  ! [ \"${p^^}\" $5 \"${4^^}\" ]\n"
           "}\n"
           "wait_for() { await $1 \"the pixel at $2,$3 no longer $5 $4\" pixel_stays \"$@\"; }\n"
           "counted() {\n"
           "  shoot $1 || return 1\n"
           "  local n; n=$(convert \"$folder/$1.ppm\" -crop $4x$5+$2+$3 +repage -fx \"$6\" "
           "-format '%[fx:round(mean*w*h)]' info:)\n"
           "  seen=\"$n such pixels\"\n"
           "  [ \"$n\" $7 $8 ]\n"
           "}\n"
           "wait_count() { await $1 \"the pixels of $4x$5+$2+$3 that pass $6 $7 $8\" counted "
           "\"$@\"; }\n"
           "started() { seen=\"no region in the player's folder\"; "
           "[ -f \"$user/Regions/Varnholt/config.bmp\" ]; }\n"
           "wait_started() { await \"\" \"the start-up's copy of the region\" started; }\n"
           "ground() {\n"
           "  [ \"$(convert \"$folder/$1.ppm\" -crop 1x1+$((W / 2))+$((H == 480 ? 150 : H * 2 / "
           "5)) "
           "-format '%[fx:g>r+0.06 && g>b+0.06]' info:)\" = 1 ]\n"
           "}\n"
           "grounded() { shoot $1 && seen=\"no ground in the screen's middle\" && ground $1; }\n"
           "wait_ground() { await $1 \"the city's ground\" grounded $1; }\n"
           "in_city() {\n"
           "  shoot $1 || return 1\n"
           "  seen=\"no ground in the screen's middle\"; ground $1 || return 1\n"
           "  seen=\"the region's panel at the bottom left\"\n"
           "  [ \"$(pixel $1 100 $((H - 40)))\" != " +
           Hex(kPlayPanelFill) +
           " ] || return 1\n"
           "  seen=\"no control bar at the bottom left\"\n"
           "  [ \"$(pixel $1 6 $((H - 50)))\" = " +
           Hex(kPlayBarFill) +
           " ]\n"
           "}\n"
           "wait_city() { await $1 \"the city screen\" in_city $1; }\n"
           "on_bar() {\n"
           "  shoot $1 || return 1\n"
           "  seen=\"$(pixel $1 100 $((H - 40))) and $(pixel $1 6 $((H - 50))) at the bottom "
           "left\"\n"
           "  [ \"$(pixel $1 100 $((H - 40)))\" != " +
           Hex(kPlayPanelFill) + " ] && [ \"$(pixel $1 6 $((H - 50)))\" = " + Hex(kPlayBarFill) +
           " ]\n"
           "}\n"
           "wait_bar() { await $1 \"the city's control bar\" on_bar $1; }\n"
           "written() { seen=\"no such file\"; ls \"$folder\"/$1 >/dev/null 2>&1; }\n"
           "wait_file() { look_seconds=$((look_seconds * 2)) await \"\" \"the file $1\" written "
           "\"$1\"; }\n"
           // The disk audio driver writes 44100 frames of two 16-bit samples a second of the
           // game's sound.
           "sounded() {\n"
           "  local have; have=$(stat -c %s \"$folder/out.raw\" 2>/dev/null || echo 0)\n"
           "  seen=\"$(((have - $1) / 1764)) hundredths of a second written\"\n"
           "  [ \"$have\" -ge $(($1 + $2)) ]\n"
           "}\n"
           "changed() {\n"
           "  convert \"$folder/$1.ppm\" \"$folder/$2.ppm\" -compose difference -composite "
           "-colorspace gray -threshold 0 -format '%[fx:round(mean*w*h)]' info:\n"
           "}\n"
           "zoomed() {\n"
           "  shoot $1-now || return 1\n"
           "  n=$(changed $1-$2 $1-now); seen=\"$n pixels changed\"\n"
           "  [ \"$n\" -gt $((W * H / 10)) ]\n"
           "}\n"
           // Two shots one poll apart that differ in less than a tenth: the view stands still.
           "settled() {\n"
           "  [ -f \"$folder/$1-last.ppm\" ] || { shoot $1-last; seen=\"one shot\"; return 1; }\n"
           "  shoot $1-now || return 1\n"
           "  n=$(changed $1-last $1-now); seen=\"$n pixels changed since the last shot\"\n"
           "  mv -f \"$folder/$1-now.ppm\" \"$folder/$1-last.ppm\"\n"
           "  [ \"$n\" -lt $((W * H / 10)) ]\n"
           "}\n"
           // Page Up and Page Down zoom whichever window has the keys; an arrow, held down
           // until the view has moved, as a player holds it, scrolls the view only when the
           // view has them, and back again ("zoom" tries the zoom keys alone). The next key is
           // measured from where the view stood still after the arrow's release, so that the
           // two arrows carry it as far each way. A held arrow's view is looked at often, as
           // it answers within frames; a zoom key's at the usual pace, so that the zoom's own
           // frames are over before the next key is measured from them.
           "view_keys() {\n"
           "  local steps=\"Prior:out:in Next:in:out\"\n"
           "  [ \"$2\" = zoom ] || steps=\"$steps Right:out:right Left:right:left\"\n"
           "  shoot $1-out\n"
           "  for step in $steps; do\n"
           "    IFS=: read -r key from to <<<\"$step\"\n"
           "    local held=\"\"\n"
           "    case $key in Right|Left) held=$key ;; esac\n"
           "    if [ -n \"$held\" ]; then xdotool keydown $key; else xdotool key $key; fi\n"
           "    poll=${held:+0.1} await $1-now \"the view moved $to by $key\" zoomed $1 $from\n"
           "    mv \"$folder/$1-now.ppm\" \"$folder/$1-$to.ppm\"\n"
           "    echo \"$1 $to $n\" >>\"$folder/view-keys.txt\"\n"
           "    [ -n \"$held\" ] || continue\n"
           "    xdotool keyup $key\n"
           "    rm -f \"$folder/$1-last.ppm\"\n"
           "    poll=0.1 await $1-now \"the view stood still after $key\" settled $1\n"
           "    mv \"$folder/$1-last.ppm\" \"$folder/$1-$to.ppm\"\n"
           "  done\n"
           "}\n"
           "wait_audio() {\n"
           "  local from=0 bytes\n"
           "  [ -z \"$1\" ] || from=$(stat -c %s \"$folder/$1.raw\" 2>/dev/null || echo 0)\n"
           "  bytes=$(awk \"BEGIN { print int($2 * 176400) }\")\n"
           "  look_seconds=$((look_seconds + ${2%.*})) await \"\" \"$2 s of the game's sound after "
           "${1:-its start}\" sounded \"$from\" \"$bytes\"\n"
           "}\n"
           "mark_audio() { cp \"$folder/out.raw\" \"$folder/$1.raw\"; }\n"
           "gone() { seen=\"the game still running\"; ! kill -0 $pid 2>/dev/null; }\n"
           "wait_gone() { await \"\" \"the game's end\" gone; }\n"
           "clicked_until_gone() {\n"
           "  gone && return 0\n"
           "  xdotool mousemove $1 $2; sleep 0.3; xdotool click 1\n"
           "  within 8 gone\n"
           "}\n"
           "press_until_gone() { await \"\" \"the game's end after a click at $1,$2\" "
           "clicked_until_gone \"$@\"; }\n"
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

// The bound itself is not enough: with least 30, a count of 30 fails and 31 passes. The text in
// seen is set either way, because after a wait that runs out it is what the report shows as last
// seen.
tPlayLook LookAbove(const std::string& what, std::function<size_t(const sScreen&)> count,
                    size_t least)
{
    return [what, count = std::move(count), least](const sScreen& shot, const fs::path&,
                                                   std::string& seen)
    {
        const size_t counted = count(shot);
        seen = std::to_string(counted) + " " + what + ", more than " + std::to_string(least) +
               " wanted";
        return counted > least;
    };
}

// The mirror of LookAbove, with the bound left out again: with most 30, a count of 29 passes and
// 30 does not.
tPlayLook LookBelow(const std::string& what, std::function<size_t(const sScreen&)> count,
                    size_t most)
{
    return [what, count = std::move(count), most](const sScreen& shot, const fs::path&,
                                                  std::string& seen)
    {
        const size_t counted = count(shot);
        seen = std::to_string(counted) + " " + what + ", fewer than " + std::to_string(most) +
               " wanted";
        return counted < most;
    };
}

namespace
{

// The shared body of LookAboveSince and LookBelowSince. The earlier shot is read again at each
// question, so it may be taken at any time in the run before the look is asked for.
tPlayLook LookSince(const std::string& earlier, const std::string& what,
                    std::function<size_t(const sScreen&, const sScreen&)> count, size_t bound,
                    bool above)
{
    return [earlier, what, count = std::move(count), bound,
            above](const sScreen& shot, const fs::path& folder, std::string& seen)
    {
        // A missing earlier shot comes back as an empty sScreen and is turned away with one of
        // another size. The check stands before the count so that a "fewer than" look cannot pass
        // just because there was nothing to compare.
        const sScreen before = EarlierShot(folder, earlier);
        if (before.width != shot.width || before.height != shot.height)
        {
            seen = "no shot " + earlier + " of the screen's size to compare with";
            return false;
        }
        const size_t counted = count(shot, before);
        seen = std::to_string(counted) + " " + what + (above ? ", more than " : ", fewer than ") +
               std::to_string(bound) + " wanted";
        return above ? counted > bound : counted < bound;
    };
}

} // namespace

tPlayLook LookAboveSince(const std::string& earlier, const std::string& what,
                         std::function<size_t(const sScreen&, const sScreen&)> count, size_t least)
{
    return LookSince(earlier, what, std::move(count), least, true);
}

tPlayLook LookBelowSince(const std::string& earlier, const std::string& what,
                         std::function<size_t(const sScreen&, const sScreen&)> count, size_t most)
{
    return LookSince(earlier, what, std::move(count), most, false);
}

// The last comparison serves both meanings: with is true the pixel must equal the colour, and with
// is false an unequal pixel gives false == false, which passes. The match is exact; LookPixelNear
// allows for shading.
tPlayLook LookPixel(std::pair<Uint32, Uint32> point, Uint32 colour, bool is)
{
    return [point, colour, is](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const Uint32 pixel = shot.At(point.first, point.second);
        seen = "the pixel at " + ScreenPoint(point) + " in " + Hex(pixel) + ", " +
               (is ? "" : "anything but ") + Hex(colour) + " wanted";
        return (pixel == colour) == is;
    };
}

// Uses the comparison that lets each of red, green and blue be off by up to 8.
tPlayLook LookPixelNear(std::pair<Uint32, Uint32> point, Uint32 colour)
{
    return [point, colour](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const Uint32 pixel = shot.At(point.first, point.second);
        seen = "the pixel at " + ScreenPoint(point) + " in " + Hex(pixel) + ", about " +
               Hex(colour) + " wanted";
        return NearColour(pixel, colour);
    };
}

// Asks the looks in order and stops at the first that fails, so seen tells about that one. The
// cheaper or more telling look is best put first. An empty list passes.
tPlayLook LookAll(std::vector<tPlayLook> looks)
{
    return
        [looks = std::move(looks)](const sScreen& shot, const fs::path& folder, std::string& seen)
    {
        for (const tPlayLook& look : looks)
            if (!look(shot, folder, seen))
                return false;
        return true;
    };
}

// The same question as on_bar in the script, asked by the judge: on a screen 480 high the points
// are 100,440 and 6,430. The region's panel must be gone and the control bar must be there, since
// either alone can hold while the screens change.
tPlayLook LookCityScreen()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const Uint32 panel = shot.At(100, shot.height - 40), bar = shot.At(6, shot.height - 50);
        seen = Hex(panel) + " and " + Hex(bar) + " at the bottom left";
        return panel != kPlayPanelFill && bar == kPlayBarFill;
    };
}

// The box is 200 pixels wide and 118 high, 23600 in all, as its right and bottom edges are not
// counted.
size_t PlayPanelChanged(const sScreen& shot, const sScreen& before)
{
    return PlayChangedPixels(shot, before, 5, 308, 205, 426);
}

// More than 1000 of the panel's 23600 pixels have to differ, about one in 24, so a few changed
// digits do not pass for another panel.
tPlayLook LookPlayPanelChanged(const std::string& earlier)
{
    return LookAboveSince(earlier, "changed pixels of the panel", PlayPanelChanged, 1000);
}

// A failed read may leave the object partly filled, so it is replaced by an empty one. Callers
// detect the failure by comparing sizes, as LookSince does.
sScreen EarlierShot(const fs::path& folder, const std::string& name)
{
    sScreen shot;
    if (!shot.Read(folder / (name + ".ppm")))
        shot = sScreen();
    return shot;
}

// An empty vector stands for each kind of failure: a file that does not open, or a record whose
// length is not exactly kPlaySettingsSize. A caller therefore never gets part of the settings.
std::vector<Uint8> ReadPlaySettings(const fs::path& file)
{
    std::vector<Uint8> bytes;
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
    // The three steps build on each other, and the first that fails skips the rest.
    if (!segment->InitDefault() || !segment->SetPath(cPXString(file.string().c_str())) ||
        !segment->Open(true, false))
        return bytes;
    bytes.resize(kPlaySettingsSize);
    Uint32 size = kPlaySettingsSize;
    // The size is compared as a signed number, so a negative answer is told apart from a length.
    if (segment->ReadRecord(kPlaySettingsKey, bytes.data(), size) != Sint32(kPlaySettingsSize))
        bytes.clear();
    segment->Close();
    return bytes;
}

// Writes all the given bytes as one record under the key that ReadPlaySettings reads. For that
// reader to accept them there have to be exactly kPlaySettingsSize of them.
bool WritePlaySettings(const fs::path& file, const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
    if (!segment->InitDefault() || !segment->SetPath(cPXString(file.string().c_str())) ||
        !segment->Open(true, true))
        return false;
    const bool written = segment->WriteRecord(kPlaySettingsKey, bytes.data(), Uint32(bytes.size()));
    // Close stands on the left so that it runs even after a failed write. True needs both, because
    // a failed close may mean the record did not reach the file.
    return segment->Close() && written;
}

// Returns 0 when no socket can be made or when a hundred tries bring no new port; 0 is never a
// port handed out.
unsigned FreeLoopbackPort()
{
    // The kernel's pick for a socket bound to port 0 is free at that moment; the ports handed
    // out here are remembered, so that two runs of one program never take the same.
    static std::mutex handing;
    static std::set<unsigned> handed;
    const std::lock_guard<std::mutex> lock(handing);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // The close-on-exec flag keeps the descriptor out of games that other threads may be
        // starting at this moment; an inherited copy would keep the port bound.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            break;
        // The braces set the port to 0, which asks the kernel to choose. getsockname then writes
        // the chosen port into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        unsigned port = 0;
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(socket);
        // insert says false for a port given out before, and the loop then asks again. Ports are
        // never taken out of the set, so one program does not reuse them.
        if (port && handed.insert(port).second)
            return port;
    }
    return 0;
}

// The width and height of the run's screen.
std::pair<Uint32, Uint32> PlayScreenSize(const sGameRun& run)
{
    // The defaults stand when the text does not start with a size. "1024x768x24" gives 1024 and
    // 768; the depth after them is not read.
    unsigned width = 640, height = 480;
    std::sscanf(run.screen.c_str(), "%ux%u", &width, &height);
    return {width, height};
}

namespace
{

// The seconds a run may take: its own, or what its test shard has left before its limit, less
// a minute for the program's own end and leak check, when that is less.
long PlaySecondsLeft(unsigned seconds)
{
    // Without a limit in the environment, as in a run by hand, the run keeps its own time.
    const char* ends = std::getenv("VH_TEST_SHARD_ENDS");
    if (!ends || !*ends)
        return seconds;
    // With the shard's end 200 seconds away, 140 are left: a run that wants 300 gets 140, one that
    // wants 100 keeps 100. The result can be zero or negative, which RunGame takes as no time to
    // start.
    const long left = std::atol(ends) - static_cast<long>(std::time(nullptr)) - 60;
    return std::min(static_cast<long>(seconds), left);
}

// Answers the looks the run's lines ask for until the run is over: the shot and the look's name
// come in look.ask, and the verdict, seen (or not) and what the look saw, goes back in
// look.answer; a look the run does not have is never seen.
void JudgeLooks(const std::map<std::string, tPlayLook>& looks, const fs::path& folder,
                const std::atomic<bool>& over)
{
    // Set for the whole life of this thread, so that NotePlayShot ignores the shots it reads.
    tJudging = true;
    const fs::path ask = folder / "look.ask";
    while (!over)
    {
        std::string shot, name;
        // No file yet means no question, and the thread sleeps for 20 milliseconds. The script
        // moves look.ask into place complete, so a question is not found half written.
        if (std::ifstream in(ask); !(in >> shot >> name))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::error_code ignored;
        // The question is removed before the answer is given. Removing it afterwards could delete
        // the script's next question, and leaving it would have the same one judged again.
        fs::remove(ask, ignored);
        // "never" ends the script's wait at once, where "unseen" would have it ask until its time
        // runs out; a misspelt look name thus fails quickly.
        std::string verdict = "never", seen = "the test has no look of that name";
        if (const auto look = looks.find(name); look != looks.end())
        {
            // A sound look gets no shot.
            sScreen screen;
            seen = "the shot could not be read";
            // A sound look is asked with "-" for its shot and gets the empty screen. For the
            // others the read comes first, and seen keeps the message about the shot unless the
            // look runs and replaces it.
            verdict = (shot == "-" || screen.Read(folder / (shot + ".ppm"))) &&
                              look->second(screen, folder, seen)
                          ? "seen"
                          : "unseen";
        }
        // The script reads the answer with one "read", so a line break would cut off the rest.
        std::replace(seen.begin(), seen.end(), '\n', ' ');
        // The script takes the file's existence as the sign that it is complete. Writing under
        // another name and renaming makes it appear whole.
        std::ofstream(folder / "look.answer.new") << verdict << " " << seen << "\n";
        fs::rename(folder / "look.answer.new", folder / "look.answer", ignored);
    }
}

// The last lines of the text, each indented.
std::string LastLines(const std::string& text, size_t count)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string last;
    // With 20 lines and a count of 12 it starts at index 8. The comparison comes before the
    // subtraction because the sizes are unsigned and a short text would wrap round.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        last += "    " + lines[i] + "\n";
    return last;
}

// What the wait that ran out noted (its shot, what it waited for, its seconds, what it saw last,
// the game's state), with the game's exit code and the last lines of its log and its errors.
std::string UnseenNote(const sGameRunResult& result)
{
    // Reads the five fields in the order in which await in the script prints them, divided by
    // tabs. The shot is empty for waits without one, such as for a file or a sound. This has to
    // happen before RunGame writes the finished sentence over the same file.
    std::ifstream in(result.folder / "unseen.txt");
    std::string shot, what, seconds, seen, state;
    std::getline(in, shot, '\t');
    std::getline(in, what, '\t');
    std::getline(in, seconds, '\t');
    std::getline(in, seen, '\t');
    std::getline(in, state);
    std::string exit = ReadAll(result.folder / "exit.txt");
    exit.erase(std::remove(exit.begin(), exit.end(), '\n'), exit.end());
    return "waited " + seconds + " s for " + what +
           (shot.empty() ? std::string()
                         : " in " + shot + ".ppm (kept as " + shot + ".unseen.ppm)") +
           " and saw " + seen + "; " + state + ", exit code " + (exit.empty() ? "none" : exit) +
           (result.log.empty() ? "; it wrote no log\n"
                               : "; the last lines of its log:\n" + LastLines(result.log, 12)) +
           (result.errors.empty() ? std::string()
                                  : "  and of its errors:\n" + LastLines(result.errors, 6));
}

} // namespace

// Plays one run from start to end and returns when the game is gone. A caller should look at the
// result's skipped first, set when a tool is missing, then at unseen, set when a wait ran out or
// the run had no time to start. Otherwise the log, the errors and the folder describe a run whose
// body reached its end or was cut off by the time limit.
sGameRunResult RunGame(const sGameRun& run)
{
    sGameRunResult result;
    std::vector<const char*> tools = {"Xvfb", "xauth", "import", "convert"};
    // The tool that moves the pointer and presses keys is asked for only by runs that use it, so
    // the others can run without it.
    if (run.pointer)
        tools.push_back("xdotool");
    for (const char* tool : tools)
        if (!OnPath(tool))
        {
            result.skipped = std::string(tool) + " is not installed";
            return result;
        }
    result.folder = PlayFolder(run.folderName);
    // Clearing the folder matters to the protocol as well: a look.answer, unseen.txt or exit.txt
    // from an earlier run would be taken for this one's.
    fs::remove_all(result.folder);
    result.user = result.folder / "user";
    fs::create_directories(result.user);
    // Written before the command runs, so that a seed copied by SeededEnvironment replaces it.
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
            << "while not vyrapp.LoadCity do coroutine.yield() end\n"
            << run.lua;
        // $folder is left for bash to fill in, since the arguments become part of the script's
        // text. The quotes keep a path with spaces in one piece.
        arguments += " \"-LuaScript:$folder/city.lua\"";
    }
    // The intro is turned off only when the test has not chosen for itself, so no run gets the
    // option twice.
    if (arguments.find("-intro:") == std::string::npos)
        arguments += " -intro:off";
    if (run.windowed)
        arguments += " -Windowed";
    const fs::path script = result.folder / "play.sh";
    // The game runs in the background, so that the body can act on it while pid names it for the
    // waits. At the end end_game asks it to stop; its last command is "wait $pid", so the "$?"
    // after it is the game's own exit code. The port, W and H are written in as numbers, the paths
    // come as arguments.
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
                          << "end_game\n"
                             "echo $? >\"$folder/exit.txt\"\n";
    // The game draws through SDL's X11 driver on the virtual display, whose one mode is the
    // size the game's window takes on a first start.
    const std::string leakOptions = PlayLeakOptions(result.folder);
    // A shard that is killed at its limit says nothing of its tests: a run gets no more time
    // than the shard has left, and none when that is spent, so that its tests fail on their own.
    const long seconds = PlaySecondsLeft(run.seconds);
    // Stopped before the command is built, as a zero given to timeout would mean no limit at all.
    if (seconds <= 0)
    {
        result.unseen = "the run did not start: its test shard's time was spent";
        std::ofstream(result.folder / "unseen.txt") << result.unseen << "\n";
        std::cerr << "[play] " << run.folderName << ": " << result.unseen << "\n";
        return result;
    }
    // The change of folder comes first, so relative paths in the environment, in Lua and in the
    // game mean the run's folder. timeout stands outside the virtual display's wrapper and so
    // limits both. The paths are in single quotes and may hold spaces, but no single quote.
    const std::string command =
        "cd '" + result.folder.string() + "' && SDL_VIDEODRIVER=x11 " + run.environment +
        " LSAN_OPTIONS='" + leakOptions + "' timeout " + std::to_string(seconds) +
        " '" VH_XVFB_RUN "' -s '-screen 0 " + run.screen + "' bash '" + script.string() + "' '" +
        (run.program.empty() ? std::string(VH_GAME_PROGRAM) : run.program) + "' '" +
        result.user.string() + "' '" + result.folder.string() + "' " + run.scriptArguments;
    // The looks of the steps' own lines join the run's.
    std::map<std::string, tPlayLook> looks = run.looks;
    // try_emplace keeps a look that the test gave under the same name, so a run can replace these.
    looks.try_emplace(kPlayRegionLook,
                      [](const sScreen& shot, const fs::path&, std::string& seen)
                      {
                          // Three signs together tell the finished region screen: the panel's
                          // fill, more than 30 light pixels in the box of its name, and a middle
                          // that is not black. The panel can be there before the rest is drawn.
                          const size_t name = LightPixels(shot, 15, 428, 255, 448);
                          seen = "the panel at 100,440 in " + Hex(shot.At(100, 440)) + ", " +
                                 std::to_string(name) +
                                 " light pixels of its name, the middle in " +
                                 Hex(shot.At(320, 200));
                          return shot.At(100, 440) == kPlayPanelFill && name > 30 &&
                                 shot.At(320, 200) != 0;
                      });
    // Two looks at one point with opposite answers: the first waits for the cheat dialog to cover
    // it, the second for the dialog to go.
    looks.try_emplace(kPlayCheatDialogLook, LookPixel(kPlayCheatDialogPoint, kPlayBarFill));
    looks.try_emplace(kPlayCheatClosedLook, LookPixel(kPlayCheatDialogPoint, kPlayBarFill, false));
    std::atomic<bool> over{false};
    // Needs a thread of its own, because std::system blocks until the script is over and the
    // script waits for the answers. It uses looks, result and over by reference, so it is joined
    // before any of them can go.
    std::thread judge([&looks, &result, &over] { JudgeLooks(looks, result.folder, over); });
    const int status = std::system(command.c_str());
    over = true;
    judge.join();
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
        // 124 is the exit status that timeout gives when it ended the command. The other cases
        // reaching this point are a missing exit.txt and a shell that did not exit normally.
        std::cerr << "[play] the run " << run.folderName
                  << (WIFEXITED(status) && WEXITSTATUS(status) == 124
                          ? " ran out of its time"
                          : " ended before its game did")
                  << "; the last screen it saw: "
                  << (last.empty() ? std::string("none") : last.filename().string()) << "\n";
    }
    // Read only now that the game has ended, so that both files are complete. UnseenNote below
    // quotes from them and needs them filled first.
    result.log = ReadAll(result.folder / "log.txt");
    result.errors = ReadAll(result.folder / "stderr.txt");
    // A wait that ran out ended the run: said at once, and kept for the failures of the checks.
    if (fs::exists(result.folder / "unseen.txt"))
    {
        result.unseen = UnseenNote(result);
        // Replaces the script's record with the readable note, whose first line cPlayFailures
        // prints for a failed test.
        std::ofstream(result.folder / "unseen.txt") << result.unseen;
        std::cerr << "[play] " << run.folderName << ": " << result.unseen;
    }
    return result;
}

// rounds counts the plays in all, the first included: with 3 there are at most two repeats, and
// with 1 or less there is just one play. The function spoilt gives a reason to play again, or an
// empty text to accept. The last play is returned even when spoilt, so the test's own checks still
// judge it. Each repeat empties the folder of the one before.
sGameRunResult RunGameAgainWhile(const sGameRun& run, int rounds,
                                 const std::function<std::string(const sGameRunResult&)>& spoilt)
{
    for (int round = 1;; ++round)
    {
        sGameRunResult played = RunGame(run);
        // A missing tool or a wait that ran out is a result in itself, so it goes back without a
        // repeat and without asking spoilt.
        if (!played.skipped.empty() || !played.unseen.empty())
            return played;
        const std::string why = spoilt(played);
        if (why.empty() || round >= rounds)
            return played;
        std::cerr << "[play] " << why << " in " << run.folderName << ": the run is played again\n";
    }
}

// A fatal check leaves only this function, at the first shot that cannot be read; the later
// screens are then untouched. A test that must not go on has to ask HasFatalFailure after the
// call.
void ReadShots(const fs::path& folder, const std::string& log,
               std::initializer_list<std::pair<const char*, sScreen*>> shots)
{
    for (const auto& [name, screen] : shots)
        ASSERT_TRUE(screen->Read(folder / (std::string(name) + ".ppm"))) << log;
}

bool ReadAllShots(const fs::path& folder,
                  std::initializer_list<std::pair<const char*, sScreen*>> shots)
{
    bool read = true;
    // The read stands on the left of the "and", so each shot is tried even after one has failed
    // and the screens that do exist are filled.
    for (const auto& [name, screen] : shots)
        read = screen->Read(folder / (std::string(name) + ".ppm")) && read;
    return read;
}

// Reads name0, name1 and so on, and stops at the first gap: with 0, 1 and 3 present it returns two
// shots. The length of the list thus tells how many were taken in a row.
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

// The list is made at the first call, so initialisers in other source files can add to it whatever
// the order in which the files are set up.
std::vector<std::function<void()>>& PlayPrefetchJobs()
{
    static std::vector<std::function<void()>> jobs;
    return jobs;
}

// The answer is there so that the call can initialise a variable at namespace scope and so run
// before main. Jobs have to be added before the tests start, because the helpers read the list
// without a lock.
bool PrefetchPlay(std::function<void()> job)
{
    PlayPrefetchJobs().push_back(std::move(job));
    return true;
}

// Runs the registered jobs on helper threads beside the tests. SetUp starts the helpers before the
// first test, and TearDown waits for them after the last.
class cPlayPrefetch final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // With a filter or several shards this process runs only some of the tests, and playing
        // all the jobs could be work for tests that never come.
        const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
        if (GTEST_FLAG_GET(filter) != "*" || (shards && std::atoi(shards) > 1))
            return;
        // The play programs run side by side, a game each; a second game beside the tests' own
        // thread only where the cores carry all of them and the other test programs: on a
        // crowded machine the timed looks (a tip's delay, a notice waited for) came too late.
        cpu_set_t cores;
        CPU_ZERO(&cores);
        // Counts the cores this process is allowed to use, which can be fewer than the machine
        // has, and takes one if the question fails.
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        const char* given = std::getenv("VH_PLAY_HELPER_THREADS");
        // The variable decides when it is set, and 0 turns the helpers off. Otherwise 32 usable
        // cores give one helper and 8 give none.
        const int helpers = given ? std::atoi(given) : usable >= 24 ? 1 : 0;
        for (int i = 0; i < helpers; ++i)
            mThreads.emplace_back(
                [this]
                {
                    // From the last run back, so as not to run what the tests reach next.
                    const std::vector<std::function<void()>>& jobs = PlayPrefetchJobs();
                    // The atomic counter gives each job to one helper only. With five jobs the
                    // first number taken, 0, runs jobs[4], and 4 runs jobs[0]; a 5 ends the loop.
                    for (size_t taken; (taken = mTaken++) < jobs.size();)
                        jobs[jobs.size() - 1 - taken]();
                });
    }
    void TearDown() override
    {
        // A helper stops only when the list is used up, so this can wait for jobs that have not
        // begun yet. A thread left unjoined would end the program when the vector is destroyed.
        for (std::thread& thread : mThreads)
            thread.join();
    }

private:
    std::atomic<size_t> mTaken{0};
    std::vector<std::thread> mThreads;
};

::testing::Environment* const kPlayPrefetch =
    ::testing::AddGlobalTestEnvironment(new cPlayPrefetch());

// Green has to be bright enough and more than 16 above both others: 0x305020 passes with 80
// against 48 and 32, while 0x404840 is too near grey. The margin is added to red and blue because
// subtracting from unsigned values could wrap round.
bool Grassy(Uint32 pixel)
{
    const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 48 && g > r + 16 && g > b + 16;
}

// "Error" counts only at the start of a line, so a message that merely mentions one is not taken.
// The sanitizers' marks count anywhere in a line, as other text may stand before them.
std::vector<std::string> ErrorLines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Error", 0) == 0 ||
            line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos)
            out.push_back(line);
    return out;
}

// All three checks run, as none is fatal. "runtime error:" is looked for separately because the
// undefined-behaviour checker's lines do not carry the word "Sanitizer".
void ExpectCleanRun(const std::string& log, const std::string& errors)
{
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
}

// Each of red, green and blue may be off by 8 and no more: 0x888078 is near 0x808080, 0x898080 is
// not. The values are made signed first, so that the difference can be negative.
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

// Builds a whole town and notes the answer to each placement. A refused one does not stop the
// script: put adds an entry such as "roadA=true", and tostring copes with nil as well. The joined
// text stays in the variable founded, which later lines can write out so that a test can see which
// piece failed.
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

tPlayLook LookCityDrawn()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        // The same point as in ground() of the script: the middle column, at row 150 on a screen
        // 480 high and at two fifths of the height otherwise, 432 of 1080.
        const Uint32 ground =
            shot.At(shot.width / 2, shot.height == 480 ? 150 : shot.height * 2 / 5);
        const int r = ground >> 16 & 0xff, g = ground >> 8 & 0xff, b = ground & 0xff;
        // The loading screen's green passes for ground: the control bar tells the city.
        const Uint32 bar = shot.At(6, shot.height - 50);
        seen = "the screen's middle in " + Hex(ground) + ", the bottom left in " +
               Hex(shot.At(100, shot.height - 40)) + " and " + Hex(bar);
        return g > r + 15 && g > b + 15 && shot.At(100, shot.height - 40) != kPlayPanelFill &&
               bar == kPlayBarFill;
    };
}

// Plays a Lua script in a city and gathers what it left. By default the run waits for the script's
// last line and then for the look "screen". Text in until replaces both waits, and it then has to
// take the shot named screen itself, or screenRead stays false. Extra seconds below zero are
// ignored.
sCityPlay RunCityScript(const char* folderName, const std::string& lua, int moreSeconds,
                        const std::string& arguments, const std::string& until,
                        const std::map<std::string, tPlayLook>& looks)
{
    sGameRun run{.folderName = folderName};
    // The script says when it is through, so that the screenshot never comes before its end.
    // A script whose click opens a modal dialog stays in that click until the game quits: its
    // run waits for the dialog with lines of its own instead.
    run.lua =
        lua + "\nlocal done = io.open(\"script.done\", \"w\")\nif done then done:close() end\n";
    // The leading space is needed because RunGame puts the arguments directly behind the last
    // fixed one.
    run.arguments = " " + arguments;
    run.seconds += std::max(moreSeconds, 0);
    // The script runs once the region screen is up; the city is set up and drawn a few frames
    // later, so the screenshot waits for the start-up, for the script's end and for the city.
    run.body = "wait_started\n" + (!until.empty() ? until : "wait_file script.done\nlook screen\n");
    run.looks = looks;
    // A look named "screen" that the caller gave is kept; this one fills in only when there is
    // none.
    run.looks.try_emplace("screen", LookCityDrawn());
    const sGameRunResult result = RunGame(run);
    sCityPlay play;
    // When TakeRun says no, the play goes back as TakeRun left it and no files are read.
    if (!TakeRun(play, result))
        return play;
    play.screenRead = play.screen.Read(result.folder / "screen.ppm");
    // Empty snapshot files are left out, so a name in the list means a picture with content. The
    // names come in directory order, not sorted.
    for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
        if (entry.path().extension() == ".bmp" && entry.file_size() > 0)
            play.snapshots.push_back(entry.path().filename().string());
    return play;
}

// A middling grey: the three values lie within 13 of each other and red is between 30 and 140.
// 0x605C58 passes with a spread of 8.
bool Asphalt(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::max({r, g, b}) - std::min({r, g, b}) < 14 && r >= 30 && r <= 140;
}

// Red has to be over 120 and more than 80 above both others, as in 0xC02020. The right and bottom
// edges are outside the box, and each match adds 1 to the sum.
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

// Up to 20 changed pixels still count as the same, which leaves room for a small change inside the
// box. The box is left, top, right, bottom.
bool PlayBoxDiffers(const sScreen& a, const sScreen& b, const Uint32 (&box)[4])
{
    return PlayChangedPixels(a, b, box[0], box[1], box[2], box[3]) > 20;
}

// The file holds 16-bit samples with left and right taking turns, so even places are left. A last
// odd byte is dropped, as half a sample can be on disk while the game is still writing. The values
// are taken in the machine's own byte order.
std::vector<Sint16> AudioSamples(const fs::path& path)
{
    const std::string bytes = ReadAll(path);
    std::vector<Sint16> samples(bytes.size() / 2);
    // An output that never opened leaves an empty file, which the tests report themselves.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Notes how long out.raw is at this moment of the script, or 0 when there is no such file.
// AudioMark turns the number of bytes into a place among the samples.
std::string AudioMarkLua(const std::string& name)
{
    return "do\n"
           "  local out = io.open(\"out.raw\", \"rb\")\n"
           "  local size = out and out:seek(\"end\") or 0\n"
           "  if out then out:close() end\n"
           "  local mark = io.open(\"" +
           name +
           ".size\", \"w\")\n"
           "  mark:write(tostring(size))\n"
           "  mark:close()\n"
           "end\n";
}

// Finds a mark made in either way: the size written by AudioMarkLua, or failing that the length of
// the copy made by mark_audio in the script. Bytes are halved into samples, so 176400 bytes, one
// second, give 88200. An empty name means the start, and a mark that was never made gives 0 as
// well.
std::size_t AudioMark(const fs::path& folder, const std::string& name)
{
    if (name.empty())
        return 0;
    std::error_code failed;
    if (fs::exists(folder / (name + ".size"), failed))
        return std::size_t(std::atoll(ReadAll(folder / (name + ".size")).c_str())) / 2;
    const std::uintmax_t bytes = fs::file_size(folder / (name + ".raw"), failed);
    return failed ? 0 : std::size_t(bytes / 2);
}

tPlayLook LookSound(const std::string& mark,
                    std::function<bool(const std::vector<Sint16>& since, std::string& seen)> heard)
{
    return
        [mark, heard = std::move(heard)](const sScreen&, const fs::path& folder, std::string& seen)
    {
        std::vector<Sint16> samples = AudioSamples(folder / "out.raw");
        // The mark is held to the number of samples read, so that the erase below stays inside the
        // vector even when the file is shorter than the mark says.
        const std::size_t from = std::min(AudioMark(folder, mark), samples.size());
        samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(from));
        return heard(samples, seen);
    };
}

// Counts samples, not frames, so a sound on both sides adds two for each frame. Both limits are
// strict: with level 500 and ceiling 2000, only sizes 501 to 1999 count.
tPlayLook LookLoud(const std::string& mark, int level, std::size_t least, int ceiling)
{
    return LookSound(mark,
                     [=](const std::vector<Sint16>& since, std::string& seen)
                     {
                         const auto loud =
                             std::size_t(std::count_if(since.begin(), since.end(),
                                                       [=](Sint16 sample)
                                                       {
                                                           // Widened to int first, because the size of -32768
                                                           // does not fit in 16 bits.
                                                           const int size = std::abs(int(sample));
                                                           return size > level && size < ceiling;
                                                       }));
                         seen = std::to_string(loud) + " of " + std::to_string(since.size()) +
                                " samples past " + (mark.empty() ? "the start" : mark) +
                                " between " + std::to_string(level) + " and " +
                                std::to_string(ceiling) + ", more than " + std::to_string(least) +
                                " wanted";
                         return loud > least;
                     });
}

// Measures how strong one pitch is on each side with Goertzel's method, which finds a single
// frequency without a whole transform. from and to are places in the interleaved samples, not
// frames. A pure tone of height 1000 that fills the stretch with whole waves gives about 1000, so
// the answers compare directly with sample values.
std::pair<double, double> PitchOnEachSide(const std::vector<Sint16>& stereo, std::size_t from,
                                          std::size_t to, double hertz)
{
    constexpr double kRate = 44100.0;
    const double step = 2.0 * std::cos(2.0 * M_PI * hertz / kRate);
    double side[2] = {};
    // Two samples make a frame: a stretch from 0 to 88200 holds 44100 frames, one second.
    const std::size_t frames = (std::min(to, stereo.size()) - std::min(from, to)) / 2;
    for (int channel = 0; channel < 2; ++channel)
    {
        double last = 0.0, before = 0.0;
        for (std::size_t i = from / 2; i < from / 2 + frames; ++i)
        {
            // Each value is built from the two before it, which swing in step with the wanted
            // pitch: sound at that pitch makes them grow, other sound largely cancels out. The
            // order of the two moves below matters, as before must take last's old value.
            const double next = stereo[2 * i + channel] + step * last - before;
            before = last;
            last = next;
        }
        // For a tone of height A over N frames the root of the power is A times N / 2, hence the
        // doubling and the division by the frames. Rounding can bring the power just below zero,
        // and the root of that would be no number. No frames give 0.
        const double power = last * last + before * before - step * last * before;
        side[channel] = frames ? 2.0 * std::sqrt(std::max(0.0, power)) / double(frames) : 0.0;
    }
    return {side[0], side[1]};
}

// A short note in a long stretch would be thinned out by the silence round it, so the stretch is
// measured in half seconds and the loudest on either side is returned. A rest shorter than half a
// second at the end is not measured, and a stretch that short gives 0.
double PitchPeakBetween(const std::vector<Sint16>& stereo, std::size_t from, std::size_t to,
                        double hertz)
{
    // 22050 frames of two samples each.
    constexpr std::size_t kHalfSecond = 44100;
    double peak = 0.0;
    for (std::size_t at = from; at + kHalfSecond <= std::min(to, stereo.size()); at += kHalfSecond)
    {
        const auto [left, right] = PitchOnEachSide(stereo, at, at + kHalfSecond, hertz);
        peak = std::max({peak, left, right});
    }
    return peak;
}

// Defines the shell function cheat with the text to type, a shot's name and an optional "asks".
// The dialog has to be seen before typing starts, or the keys would go to the city. With a name
// given, the shot is taken again after the typing, so that it shows the text. "asks" leaves out
// the wait for the dialog to close, for a cheat that opens something more. It needs xdotool, so
// the run has to ask for the pointer.
std::string PlayCheatFunction()
{
    return "cheat() {\n"
           "  " +
           ControlKeyUntil("x", std::string("look ${2:-cheat-dialog} ") + kPlayCheatDialogLook) +
           "  xdotool type --delay 80 \"$1\"; sleep 0.5\n"
           "  [ -z \"$2\" ] || shoot $2\n"
           "  xdotool key Return\n"
           "  [ \"$3\" = asks ] || look cheat-after " +
           kPlayCheatClosedLook +
           "\n"
           "}\n";
}

// The mask takes the top bit of red, green and blue, so a pixel is dark only when all three are
// below 128.
size_t DarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [](Uint32 pixel) { return (pixel & 0x808080) == 0; });
}

// Both top bits must be set in each colour, so all three are 192 or more.
size_t LightPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [](Uint32 pixel) { return (pixel & 0xc0c0c0) == 0xc0c0c0; });
}

// Compares exactly, so the smallest change of shade counts. Both shots have to cover the box; its
// right and bottom edges are left out.
size_t PlayChangedPixels(const sScreen& a, const sScreen& b, Uint32 left, Uint32 top, Uint32 right,
                         Uint32 bottom)
{
    size_t changed = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            changed += a.At(x, y) != b.At(x, y);
    return changed;
}

// Takes a reply such as "0 320.5 270 128" into its three numbers. All four values must be there
// and the first must be 0, or there is no target; a part of one is never returned.
std::optional<std::array<float, 3>> ViewTarget(const std::string& reply)
{
    int code = -1;
    std::array<float, 3> target{};
    if (std::sscanf(reply.c_str(), "%d %f %f %f", &code, &target[0], &target[1], &target[2]) != 4 ||
        code != 0)
        return std::nullopt;
    return target;
}

// Each of the dialog's points is checked on its own, so the report names the one that is off and
// its colour.
void ExpectMessageDialog(const sScreen& shot, const char* what)
{
    for (const auto& [x, y] : kPlayMessagePoints)
        EXPECT_TRUE(NearColour(shot.At(x, y), kPlayMessageFill))
            << what << " at " << x << "," << y << " " << Hex(shot.At(x, y));
}

// Not the plain opposite of ExpectMessageDialog: all points must be free of the fill, so a dialog
// that is half drawn fails both.
void ExpectMessageClosed(const sScreen& shot, const char* closed)
{
    for (const auto& [x, y] : kPlayMessagePoints)
        EXPECT_FALSE(NearColour(shot.At(x, y), kPlayMessageFill)) << closed;
}

// The tolerance itself still counts as near, and the top byte is not compared. The other overload
// is this test with 8.
bool NearColour(Uint32 a, Uint32 b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)) >
            tolerance)
            return false;
    return true;
}

// Stricter than the overload that takes a box: 6 for each colour here, 8 there, so their counts
// for one colour can differ.
size_t PixelsNear(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom,
                  Uint32 colour)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [colour](Uint32 pixel) { return NearColour(pixel, colour, 6); });
}

// Besides the count it can give the leftmost and rightmost matching columns. They are filled only
// when both pointers are given, and stay as they were when nothing matches, so the count has to be
// looked at first.
size_t PixelsNear(const sScreen& screen, const Uint32 (&box)[4], Uint32 colour, Uint32* left,
                  Uint32* right)
{
    size_t count = 0;
    for (Uint32 y = box[1]; y < box[3]; ++y)
        for (Uint32 x = box[0]; x < box[2]; ++x)
            if (NearColour(screen.At(x, y), colour))
            {
                ++count;
                // The first match sets both columns whatever the caller left in them; later ones
                // widen the span.
                if (left && right)
                {
                    *left = std::min(count == 1 ? x : *left, x);
                    *right = std::max(count == 1 ? x : *right, x);
                }
            }
    return count;
}

// The image's pixels can be read only while it is locked. When the lock fails, the answer is 0 and
// width and height keep the caller's values, which tells this apart from an image without matches.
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
    // Ends the lock with the same mode it was taken with. A test function that throws would skip
    // this line, so it has to return normally.
    image.Unlock(kKWPixelLockRead);
    return count;
}

// A brown with clear steps between its colours: 0x806040 passes, as 128 is more than 96 + 24 and
// 96 more than 64 + 8. The step from red to green has to be the larger one, which keeps out sandy
// ground tones with nearly equal red and green.
bool ViewPoleWood(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x50 && r > g + 0x18 && g > b + 0x08;
}

} // namespace play
