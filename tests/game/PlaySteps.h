// The steps the play tests share: a run of the real game on a virtual display with a script of
// its own, the waits and looks of the run's shell lines, screenshots and the colour tests, and
// the prefetch that runs the games of a program side by side with its tests.

#pragma once

#include "city/cVYRLot.h"
#include "region/VYRCityImages.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRPortDeveloper.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

class cVYRPreferences;

namespace play
{

bool OnPath(const char* program);

std::string ReadAll(const fs::path& path);

// The screenshot the test read last, which a failed check names; the looks' own reads are not
// the test's.
void NotePlayShot(const fs::path& path);

// A screenshot as 24-bit pixels, read from the portable pixmap the screenshot tool writes.
struct sScreen
{
    Uint32 width = 0;
    Uint32 height = 0;
    std::vector<Uint32> pixels;

    bool Read(const fs::path& path)
    {
        NotePlayShot(path);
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
        // A screen read again holds the new shot alone.
        pixels.clear();
        pixels.reserve(bytes.size() / 3);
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

// The names of the files in the folder that start so, in order.
std::vector<std::string> PlayFilesStarting(const fs::path& folder, const std::string& start);

// The names of the snapshots, the bitmaps, in the folder, in order.
std::vector<std::string> PlaySnapshotNames(const fs::path& folder);

// Each line of a report a script wrote, by its first word and the words after it.
void ReadPlayReport(const fs::path& file,
                    const std::function<void(const std::string& kind, std::istream& words)>& take);

// The colour as the screenshot tool writes a pixel's hexadecimal value.
std::string Hex(Uint32 colour);

// A screen point as the pointer and screenshot tools take it, "x y".
std::string ScreenPoint(std::pair<Uint32, Uint32> point);

// Script lines that load the small empty city and let a second of its time pass, so that what
// follows finds the city set up.
std::string EmptyCityLua();

// The same city set up as established, so that the player's tools and the simulation work in it.
std::string EstablishedCityLua();

// The established city with a road along row 10 from cell 10 to 30, the view close on cell
// (20, 12) beside it.
std::string RoadSideCityLua();

// Lets the city's view draw a few frames, then writes the snapshot ready.bmp that a run's lines
// wait for before they play.
std::string PlayReadyLua();

// Lua that plays the city at full speed for the months, running the body (which may read
// `months`, the count so far) as each month begins, once the budget has kept its books.
std::string EachMonthLua(int months, const std::string& body);

// The line of a click at a point: the pointer moved there, the seconds of settle for the game to
// take the move, the button clicked (1 the left, 3 the right) and the seconds after waited; none
// waits when after is empty.
std::string ClickAt(Uint32 x, Uint32 y, const char* after = "1", int button = 1,
                    const char* settle = "0.5");
std::string ClickAt(std::pair<Uint32, Uint32> point, const char* after = "1", int button = 1,
                    const char* settle = "0.5");

// The line that presses the key with Control, as one quick chord.
std::string ControlKey(const std::string& key);

// The lines that press the key with Control held down until the wait's line has seen what the
// chord does, however late the game handles the key.
std::string ControlKeyUntil(const std::string& key, const std::string& wait);

// The line that brings the pointer to ten pixels above the point and waits half a second, so
// that the pointer then comes onto the point from above, as a player's does.
std::string ApproachAt(Uint32 x, Uint32 y);
std::string ApproachAt(std::pair<Uint32, Uint32> point);

// The script line that holds the script, a frame at a time, until the file of the name stands
// in the run's folder: the run's shell lines write it when the script may go on.
std::string WaitForFileLua(const std::string& name);

// The city save files of a region's folder, by name in order.
std::vector<std::string> RegionCityFiles(const std::filesystem::path& folder);

// The city save files of the player's Varnholt that the data set's region did not bring (it
// brings the tutorial's town).
std::vector<std::string> PlayersVarnholtCityFiles(const std::filesystem::path& user);

// Script lines that found a city of the size ("small", "medium") on the region, run the lines
// given (its name, say), set it up as established, save it and go back to the region screen,
// which the snapshot "region.bmp" then says is up when one is asked for.
std::string SavedCityLua(const std::string& size, const std::string& lines = "",
                         bool snapshot = true);

// The line that shoots the shot until it shows the region screen's panel at the bottom left.
std::string WaitForRegionPanel(const std::string& shot);

// Shell lines that wait, once the game has started, for the region screen the script's city
// went back to: the script's snapshot, then the screen with its panel, the region's name on it
// and its tiles drawn, shot as "region", which every run's look of the name below sees.
std::string RegionAgainBody();
inline constexpr const char* kPlayRegionLook = "play-region";

// The notes of the mayor's station's theme in the data set, its melody's and its bass's.
inline constexpr double kPlayMayorThemeNotes[] = {185.0, 207.7, 247.0, 277.2, 330.0, 370.0, 415.3,
                                                  494.0, 554.4, 660.0, 82.5,  123.5, 138.6, 103.8};

// The line that shoots the shot until its pixel at the point no longer compares so (= or !=)
// with the colour: wait_for with its arguments.
std::string WaitFor(const std::string& shot, std::pair<Uint32, Uint32> point, Uint32 colour,
                    const char* test);

// The scripted city of the traffic runs, founded: a road or street across the small city with
// homes, shops and works zoned along it and a power plant behind the works.
std::string GrownStreetLua(const std::string& network);

// Script lines that wait until the city counts more than `more` occupants of the kind, the count
// kept in the variable named, for at most the days of the city's time: a busy machine plays the
// city slower, and the wait with it. A city that does not run waits out the run's look.
std::string WaitForOccupantsLua(const std::string& kind, const std::string& count, int more,
                                int days = 365);

// Script lines that let the days of the city's time pass, at whatever speed it runs.
std::string PassDaysLua(int days);

// The stand-in boxes of buildings without models of their own, in the data set's tan, lighter on
// the roofs and darker on the walls turned from the light; and the warm walls and roofs of the
// buildings' own models.
bool BoxTan(Uint32 pixel);

// The region screen's panel, and the city's control bar at its left end.
inline constexpr Uint32 kPlayPanelFill = 0x2e402c;
inline constexpr Uint32 kPlayBarFill = 0xced4c4;

// The leak check's options for a run in the folder: the desktop bus library that the window
// system's layer loads keeps a buffer to the end of the process, which is let through on top of
// the suppressions already given.
std::string PlayLeakOptions(const fs::path& folder);

// The folder of the run of that name, under the temporary folder.
fs::path PlayFolder(const std::string& name);

// The folder of that name under the temporary folder, made afresh and empty.
fs::path FreshPlayFolder(const std::string& name);

// A player folder of that name under the temporary folder, made afresh, which holds the settings
// of the preferences with the tips switched off, as every run starts, and what choose sets.
fs::path PlaySeed(const std::string& name,
                  const std::function<void(cVYRPreferences&)>& choose = nullptr);

// The environment entry of a run whose player folder starts as a copy of the seed's.
std::string SeededEnvironment(const fs::path& seed);

// An install of the game of its own under the temporary folder: the program's folder holds a
// link to (or a copy of) the built program, every other entry of the built data folder is
// linked, and the folders named are copied, so that what the game writes into them stays in
// the install. Gives the program's path in the install.
fs::path PrivateInstall(const fs::path& install, std::initializer_list<const char*> copied = {});

// The environment of a run that only looks at the screen: its game plays no sound and keeps no
// leak check.
inline constexpr const char* kPlayQuietEnvironment =
    "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";

// The environment of a run whose game writes its sound to the file out.raw in the run's folder of
// that name, where the tests hear it.
std::string DiskAudioEnvironment(const std::string& folderName);

// What a run's line look <shot> [<look>] waits to see: whether the shot shows it. seen is set to
// what the shot showed, which a look that runs out reports; the shots taken before it are in the
// run's folder (EarlierShot).
using tPlayLook =
    std::function<bool(const sScreen& shot, const fs::path& folder, std::string& seen)>;

// Looks that count something in the shot, named by what, and see it once the count is above the
// least, or below the most.
tPlayLook LookAbove(const std::string& what, std::function<size_t(const sScreen&)> count,
                    size_t least);
tPlayLook LookBelow(const std::string& what, std::function<size_t(const sScreen&)> count,
                    size_t most);

// Looks that count something in the shot against the earlier shot of the name, as the checks
// compare a shot with one taken before, and see it once the count is above the least, or below
// the most.
tPlayLook LookAboveSince(const std::string& earlier, const std::string& what,
                         std::function<size_t(const sScreen& shot, const sScreen& earlier)> count,
                         size_t least);
tPlayLook LookBelowSince(const std::string& earlier, const std::string& what,
                         std::function<size_t(const sScreen& shot, const sScreen& earlier)> count,
                         size_t most);

// The look that sees the shot's pixel at the point in the colour (or, is false, in any other).
tPlayLook LookPixel(std::pair<Uint32, Uint32> point, Uint32 colour, bool is = true);

// The look that sees the shot's pixel at the point within the few levels of the colour that a
// display of 16 bits a pixel loses.
tPlayLook LookPixelNear(std::pair<Uint32, Uint32> point, Uint32 colour);

// The look that sees what each of the looks sees.
tPlayLook LookAll(std::vector<tPlayLook> looks);

// The shot of the name the run took before, as the looks compare with it; empty when there is
// none.
sScreen EarlierShot(const fs::path& folder, const std::string& name);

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
    // The virtual display's size and depth, "<width>x<height>x<depth>"; its one mode is the
    // size the game's window takes on a first start. The lines have its size in $W and $H.
    std::string screen = "640x480x24";
    // Whether the game runs in a window of the display's size, as the runs were written
    // against; a first start on its own takes the full screen.
    bool windowed = true;
    // The most seconds the run may take: a run that plays game years needs more.
    unsigned seconds = 300;
    // What the lines' looks wait for, by the look's name (see PlayScriptHead).
    std::map<std::string, tPlayLook> looks;
};

// The width and height of the run's screen.
std::pair<Uint32, Uint32> PlayScreenSize(const sGameRun& run);

struct sGameRunResult
{
    // Why the run did not take place, when it did not.
    std::string skipped;
    fs::path folder;
    fs::path user;
    std::string log;
    std::string errors;
    // What the wait that ran out waited for and last saw, the game's exit code and the log's last
    // lines; empty when every wait saw what it waited for.
    std::string unseen;
};

// Ends the test as skipped when its play did not take place (no display server, say), with why.
#define SKIP_UNLESS_PLAYED(play)                                                                   \
    if (!(play).skipped.empty())                                                                   \
    GTEST_SKIP() << (play).skipped

// Reads the folder's screenshots of the names into the screens, each of them read or the test
// stopped with the log.
void ReadShots(const fs::path& folder, const std::string& log,
               std::initializer_list<std::pair<const char*, sScreen*>> shots);

// The same for a run or a play: its folder and its log.
template <typename tRun>
void ReadShots(const tRun& run, std::initializer_list<std::pair<const char*, sScreen*>> shots)
{
    ReadShots(run.folder, run.log, shots);
}

// Reads every one of the folder's screenshots of the names into the screens: whether all of them
// were read.
bool ReadAllShots(const fs::path& folder,
                  std::initializer_list<std::pair<const char*, sScreen*>> shots);

// The folder's screenshots of the name numbered from 0 on, as many as there are in a row, up
// to the most given.
std::vector<sScreen> ReadNumberedShots(const fs::path& folder, const std::string& name, int most);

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
// pixel <shot> <x> <y> is the shot's colour there as RRGGBB; shoot <shot> takes a screenshot.
// The lines wait for what the game shows, never for a time: await <shot> <what> <command...> runs
// the command until it passes, every half second (or every $poll seconds, for a series of shots
// a redraw or two apart). A wait that has not seen its state by its deadline (look_seconds,
// VH_PLAY_LOOK_SECONDS or two minutes), or whose game ended first, writes the shot, what it waited
// for and what it saw last into unseen.txt, keeps that shot as <shot>.unseen.ppm, so that no
// check reads it as the state, and ends the run: the lines after it would wait on a state the game
// never reached. A probe of what the game may rightly never show (a home that takes no resident,
// say) is within <seconds> <command...>: the command until it passes or the seconds are gone,
// its status saying which, the run going on either way. Each wait stands on await: look <shot>
// [<look>] shoots until the run's look of the name (the shot's by default) sees its state in the
// shot (look - <look> asks a look that needs no shot, of a file the game writes, say), and
// press_until <x> <y> <shot> [<look>] clicks at the point, again each time a while has passed
// without the look seeing its state, for a click the game may lose while it changes screens;
// wait_for <shot> <x> <y> <colour> <test> shoots until the test (= or !=) of the pixel against the
// colour fails; wait_count <shot> <x> <y> <width> <height> <fx test> <op> <n> shoots until the
// number of pixels of the rectangle that pass the test compares so (-gt, -lt) with n; wait_started
// waits until the start-up has copied the region to the player's folder; ground <shot> is whether
// the shot shows the city's ground in the screen's middle (above it on a screen 480 high, where the
// city fills the view), and wait_ground <shot> waits for it; wait_city <shot> waits for the city
// screen (the region screen's tiles are green too: its panel must be gone from the bottom left as
// well, and the city's control bar there), and wait_bar <shot> for the city's control bar and the
// region's panel gone, wherever the view looks; wait_file <name> waits, twice as long, for a file
// the game writes into the folder, such as a script's snapshot (the name may be a pattern);
// wait_gone waits for the game to end, and press_until_gone <x> <y> clicks at the point, again
// each time a while has passed, until it has. With the disk audio driver (DiskAudioEnvironment),
// mark_audio <mark> copies the sound written so far to <mark>.raw; hear <look> waits until the
// run's sound look of the name (LookSound) hears its state, and wait_audio <mark> <seconds> until
// the game has written that much more sound past the mark (past its start when the mark is ""): the
// stretch of output a check reads once the state was heard, however slowly the game plays.
// net_command <request> <file> writes the net command port's reply to the request to the file, and
// ask <request> <file> <tries> asks again every half second until it answers, as the port answers
// between frames; changed <shot> <shot> is the number of pixels in which two shots differ;
// view_keys <name> presses the city view's zoom keys, PageUp and then PageDown, and after each
// waits until a tenth of the screen has changed, adding "<name> in|out <pixels changed>" to
// view-keys.txt; icon_row <shot> <x> <top RRGGBB> <bottom RRGGBB> is the middle row of the
// longest run of the shot's pixels down the column that lie on a menu icon's fade between the
// two colours (within the levels a display of 16 bits a pixel loses), nothing when no run of
// eight rows is found.
std::string PlayScriptHead();

// Where the preferences record of the settings file keeps the graphic options' shadows, their
// first-time byte and whether the clock is shown.
inline const cKWPersistResourceKey kPlaySettingsKey{0xa9dd6e06, 0x49dd6e08, 1};

inline constexpr Uint32 kPlaySettingsSize = 5940;

std::vector<Uint8> ReadPlaySettings(const fs::path& file);

bool WritePlaySettings(const fs::path& file, const std::vector<Uint8>& bytes);

// A loopback port nothing holds, for a run's net command generator; 0 when none is found.
unsigned FreeLoopbackPort();

// Runs the game under the virtual display with the run's script, which the game's quit ends.
// A run that asks for the net command port gets one of its own, $port in the script.
sGameRunResult RunGame(const sGameRun& run);

// Runs a play whose outcome leans on chance, again while `spoilt` names what chance spoilt in it
// (an empty name: the run can be judged), up to `rounds` runs in all. A run that was skipped or
// whose wait ran out is not played again: its test says why.
sGameRunResult RunGameAgainWhile(const sGameRun& run, int rounds,
                                 const std::function<std::string(const sGameRunResult&)>& spoilt);

// The runs the whole program will look at, in the order their tests come. A run takes the best
// part of a minute and mostly waits, so while the tests go through them one by one, helper
// threads run them from the other end: each run is a function's static, which a test that
// reaches it while it runs waits for. A filtered or sharded program runs only what its tests ask
// for.
std::vector<std::function<void()>>& PlayPrefetchJobs();

bool PrefetchPlay(std::function<void()> job);

// The region screen's Quit button.
inline constexpr Uint32 kPlayRegionQuitX = 376;
inline constexpr Uint32 kPlayRegionQuitY = 439;

// Where the pointer goes in the run that points: the middle of the region's first tile, which
// lies at the top of the centred view of the 8 x 8 tile region; and the button of the balloon
// that the click opens over the tile, on its caption "Found a city".
inline constexpr Uint32 kPlayTileX = 310;
inline constexpr Uint32 kPlayTileY = 160;
inline constexpr Uint32 kPlayButtonX = 220;
inline constexpr Uint32 kPlayButtonY = 137;

// The look that sees the city screen, as wait_bar waits for it: the region screen's panel gone
// from the bottom left and the city's control bar there.
tPlayLook LookCityScreen();

// The pixels of the panel over the control bar's left end that differ from the earlier shot's,
// and the look that sees more than a thousand: the panel the God tab opens in a founded city, say,
// in place of the one that shapes the land.
size_t PlayPanelChanged(const sScreen& shot, const sScreen& before);
tPlayLook LookPlayPanelChanged(const std::string& earlier);

// A point of the Mayor panel's fill beside its buttons, once it is open.
inline constexpr std::pair<Uint32, Uint32> kPlayMayorPanelPoint = {340, 366};

// In the city: the control bar's Mayor button, and in the naming dialog it opens over the view,
// the mayor's field, the Found button and two points of the dialog's fill; the names typed.
inline constexpr Uint32 kPlayMayorX = 101;
inline constexpr Uint32 kPlayMayorY = 450;
inline constexpr Uint32 kPlayDialogFill = 0xfaf6dc;
inline constexpr std::pair<Uint32, Uint32> kPlayDialogPoints[] = {{180, 200}, {460, 265}};
inline constexpr const char* kPlayCityName = "Ostwald";
inline constexpr const char* kPlayMayorName = "Ann";
// The fill of the question the Quit buttons ask, and two points of it.
inline constexpr Uint32 kPlayQuestionFill = 0xe8ecf4;
inline constexpr std::pair<Uint32, Uint32> kPlayQuestionPoints[] = {{480, 180}, {200, 200}};

// A pixel of the ground's grass: green well above red and blue.
bool Grassy(Uint32 pixel);

std::vector<std::string> ErrorLines(const std::string& log);

// The run logged no error and its output holds no sanitizer report.
void ExpectCleanRun(const std::string& log, const std::string& errors);

// Colours within the few levels a display of 16 bits a pixel loses.
bool NearColour(Uint32 pixel, Uint32 colour);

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

// Script lines that found the city of the economy's runs as a new player would: two linked
// roads, strips of homes, shops and works beside them, four power plants with a line, two water
// pumps with pipes, a fire station, a police station and a school. The local `founded` holds
// what the placements answered, "name=answer" each, joined by blanks.
std::string EconomyCityLua();

// Runs the game with the Lua script in a folder of its own under the temporary folder, and
// once the script is through takes the screenshot "screen" when it shows the city's ground with
// the region screen's panel gone, or what the look "screen" given waits for; a script that runs
// the city for a while is given that many more seconds. Shell lines given as until wait for
// what the test looks at instead, and take the screenshot "screen" themselves, with the looks
// given.
sCityPlay RunCityScript(const char* folderName, const std::string& lua, int moreSeconds = 0,
                        const std::string& arguments = "", const std::string& until = "",
                        const std::map<std::string, tPlayLook>& looks = {});

// The look that sees the city drawn: its ground in the screen's middle, the region screen's
// panel gone and the city's control bar there.
tPlayLook LookCityDrawn();

// Asphalt: a grey whose channels stay close together, between dark and light.
bool Asphalt(Uint32 pixel);

// The pixels of the area near the red of bad news's titles, as an advisor's panel lists them.
size_t RedTitlePixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom);

// The pixels of the area darker than mid-grey in every channel: text on a dialog's paper or face.
size_t PlayDarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom);

// The query tool's balloon body, as the screenshot has it.
inline constexpr Uint32 kQueryBalloonFill = 0xfff8dc;

// Where the pointer finds the station's box with the view on the station's lot.
inline constexpr Uint32 kStationX = 150, kStationY = 100;

// Whether the two shots differ in more than a few pixels of the box.
bool PlayBoxDiffers(const sScreen& a, const sScreen& b, const Uint32 (&box)[4]);

// The question the road tool puts when a road reaches the city's edge, centred on the screen:
// a point of its fill and its Yes button.
inline constexpr Uint32 kQuestionFill = 0xe8ecf4;
inline constexpr Uint32 kQuestionX = 170, kQuestionY = 180;
inline constexpr Uint32 kQuestionYesX = 330, kQuestionYesY = 227;

std::vector<Sint16> AudioSamples(const fs::path& path);

// Script lines that note how much sound the disk audio output (DiskAudioEnvironment) holds as the
// script reaches them, the game's own mark of a moment of its sound: the count goes into
// <name>.size in the run's folder.
std::string AudioMarkLua(const std::string& name);

// The samples the output held at the mark of the name: a script's (AudioMarkLua), or the copy
// of the output that the line mark_audio made; 0 when there is neither.
std::size_t AudioMark(const fs::path& folder, const std::string& name);

// A look at what the game has sounded, which the line hear <look> asks for: it gets no shot and
// hears the samples the disk audio output holds past the mark (all of them when the mark is
// ""), so that a run goes on once the sound a check reads has been written.
tPlayLook LookSound(const std::string& mark,
                    std::function<bool(const std::vector<Sint16>& since, std::string& seen)> heard);

// The sound look that hears more than least samples past the mark whose size is above the
// level and below the ceiling: a click at its full level, or the music below it.
tPlayLook LookLoud(const std::string& mark, int level, std::size_t least, int ceiling = 32768);

// The strength of one pitch in a stretch [from, to) of the disk output's stereo samples, on the
// left and on the right channel: the Goertzel filter's amplitude at that pitch.
std::pair<double, double> PitchOnEachSide(const std::vector<Sint16>& stereo, std::size_t from,
                                          std::size_t to, double hertz);
// The strongest a pitch comes out on either side in any half second of samples [from, to).
double PitchPeakBetween(const std::vector<Sint16>& stereo, std::size_t from, std::size_t to,
                        double hertz);

// The data set's car whines as it drives: its looping sound, a 1210 Hz tone placed in 3D.
inline constexpr double kCarWhineHertz = 1210.0;

// The lines' function cheat <code> [shot] [asks], with which the player types a cheat code:
// Control+X opens the cheat-code dialog, which is waited for, the code is typed, the screen taken
// when a shot is named, and Return sends it; the dialog's going is waited for, unless the code
// asks something first ("asks"), which holds the dialog until it is answered.
std::string PlayCheatFunction();

// A point of the cheat-code dialog at the top left, right of the typed code, in the control
// bar's fill; and the names of the looks of the cheat function, which every run has.
inline constexpr std::pair<Uint32, Uint32> kPlayCheatDialogPoint = {300, 30};
inline constexpr const char* kPlayCheatDialogLook = "play-cheat-dialog";
inline constexpr const char* kPlayCheatClosedLook = "play-cheat-closed";

// The panel's New and Open buttons; the new-region dialog's Make button; the fill the region
// dialogs share, two points of the new-region dialog on it and two of the chooser; the chooser's
// first line, selected, and the beginning of its second.
inline constexpr std::pair<Uint32, Uint32> kPlayNewRegionButton = {287, 466};
inline constexpr Uint32 kPlayRegionDialogFill = 0xecf0e2;
inline constexpr std::pair<Uint32, Uint32> kPlayNewRegionPoints[] = {{180, 260}, {460, 170}};

// Dark text pixels of the rectangle.
size_t DarkPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom);

// The light letters of the rectangle, as the panels write them on their dark fill.
size_t LightPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom);

// The control bar's Options button and the Options panel's play options button.
inline constexpr std::pair<Uint32, Uint32> kPlayOptionsPanelButton = {221, 450};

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

// The pixels of the rectangle [left, right) x [top, bottom) that pass the test.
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

// Where the God panel's Disasters button is, and the fire, the menu's first row, once it is open.
inline constexpr Uint32 kPlayDisastersX = 119, kPlayDisastersY = 380;
inline constexpr Uint32 kPlayFireX = 119, kPlayFireY = 282;

size_t PlayChangedPixels(const sScreen& a, const sScreen& b, Uint32 left, Uint32 top, Uint32 right,
                         Uint32 bottom);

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

// The point the camera looks at, as the net command port's GetViewTarget gives it after its
// result code; none when the reply is not that.
std::optional<std::array<float, 3>> ViewTarget(const std::string& reply);

bool NearColour(Uint32 a, Uint32 b, int tolerance);

// The pixels of the area within a few steps of the colour.
size_t PixelsNear(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom,
                  Uint32 colour);

// The modal dialogs share the quit question's fill. The points of it that the message dialog,
// centred across and a third down the screen at 320 by 140, shows beside its texts and its OK
// button, whose middle lies at (424, 227).
inline constexpr Uint32 kPlayMessageFill = kPlayQuestionFill;
inline constexpr std::pair<Uint32, Uint32> kPlayMessagePoints[] = {{170, 245}, {470, 120}};

// The message dialog stands on the shot, its fill at its points: what names it in a failure ("the
// message", "the question"); and it is gone from a later shot, as what closed it says.
void ExpectMessageDialog(const sScreen& shot, const char* what);
void ExpectMessageClosed(const sScreen& shot, const char* closed);

// The middle of the region's first medium tile, which the script's city takes, at the right of
// the large tile at the top of the view; the button of the balloon over it that places another
// city on it; the question's Yes (Replace) and No buttons, and a point of the chooser's fill.
inline constexpr std::pair<Uint32, Uint32> kPlayCityTile = {564, 174};

// The pixels of the box in about the colour, and the lowest and highest column among them.
size_t PixelsNear(const sScreen& screen, const Uint32 (&box)[4], Uint32 colour,
                  Uint32* left = nullptr, Uint32* right = nullptr);

// How many pixels of the picture the test takes, with its width and height.
size_t CountPixels(cIKWPixelSurface& image, const std::function<bool(Uint32)>& test, Uint32& width,
                   Uint32& height);

// The pole model's wood, lit or in shade: red above green above blue, far from the grass.
bool ViewPoleWood(Uint32 pixel);

} // namespace play
