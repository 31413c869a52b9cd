// Plays saving and reopening: a grown city saved and opened again, the poles of a saved line, a
// failed save, a bankrupt city, the region picture a save takes, and a city opened again whose
// building's model the data lacks.

#include "app/VYRSaveVersion.h"
#include "app/cVYRPreferences.h"
#include "city/cVYRLot.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/game/PlaySteps.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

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

// Shell lines that wait for the game to end by itself, and say so; a game that does not ends
// the run at the wait's deadline.
constexpr const char* kPlayWaitForEnd = "wait_gone\n"
                                        "touch \"$folder/gone.txt\"\n";

// The message dialog over the screen with at least the dark pixels of its caption and text.
tPlayLook LookMessage(size_t text)
{
    return LookAll(
        {LookPixelNear(kPlayMessagePoints[0], kPlayMessageFill),
         LookPixelNear(kPlayMessagePoints[1], kPlayMessageFill),
         LookAbove(
             "dark pixels of its caption and text",
             [](const sScreen& shot) { return DarkPixels(shot, 172, 121, 468, 205); }, text)});
}

// The message dialog gone from its points.
tPlayLook LookMessageClosed()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        bool closed = true;
        for (const auto& [x, y] : kPlayMessagePoints)
            closed = closed && !NearColour(shot.At(x, y), kPlayMessageFill);
        seen = "the message's place in " +
               Hex(shot.At(kPlayMessagePoints[0].first, kPlayMessagePoints[0].second));
        return closed;
    };
}

// The log's error lines but those that name the text, which the run caused on purpose.
std::vector<std::string> OtherErrorLines(const std::string& log, const std::string& named)
{
    std::vector<std::string> lines = ErrorLines(log);
    std::erase_if(lines,
                  [&](const std::string& line) { return line.find(named) != std::string::npos; });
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
        sGameRun run{.folderName = "vh-play-bankrupt", .pointer = true};
        // The cheat that sets the funds is a developer's.
        run.arguments = " -Developer";
        run.lua =
            EstablishedCityLua() +
            "vyrapp.SaveCity(true)\n"
            "vyrapp.GameDelay(\"time\", 500)\n"
            "local drained = vyrapp.ExecuteCheat(\"Bucksy\", \"-1000000\")\n"
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.TakeSnapshot(\"drained_\" .. tostring(drained) .. \".bmp\", 0, 0, 64, 48)\n"
            // The final message waits while a script runs, so the script ends soon after the
            // fast month has begun.
            "vyrapp.GameDelay(\"time\", 5000)\n";
        run.looks["told"] = LookAll(
            {LookPixelNear(kPlayFinalMessagePoints[0], kPlayMessageFill),
             LookPixelNear(kPlayFinalMessagePoints[1], kPlayMessageFill),
             LookAbove(
                 "dark pixels of its title and text",
                 [](const sScreen& shot) { return DarkPixels(shot, 152, 118, 488, 206); }, 200)});
        run.body =
            std::string(
                "cities() { find \"$user/Regions\" -name '*.vyr' -printf '%P %s %T@\\n' | sort; }\n"
                "wait_started\n"
                "wait_file 'drained_*.bmp'\n"
                "cities >\"$folder/cities-before.txt\"\n"
                // The month may take a while to end on a loaded machine.
                "look told\n"
                // A loaded machine's slow frames may miss a press: the pointer comes again
                // and OK is pressed until the game has gone.
                "for i in 1 2 3 4; do\n"
                "  xdotool mousemove 320 440; sleep 0.3\n"
                "  xdotool mousemove ") +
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
    SKIP_UNLESS_PLAYED(play.run);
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
        sGameRun run{.folderName = "vh-play-save-failed",
                     .lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n",
                     .pointer = true};
        run.body = "region=\"$user/Regions/Varnholt\"\n"
                   "wait_started\n"
                   "xdotool mousemove 320 200\n"
                   "wait_city city\n"
                   "mv \"$region\" \"$region.away\" && touch \"$region\"\n" +
                   ControlKeyUntil("s", "look told") + ClickAt(424, 227, "") +
                   "look after\n"
                   "kill -0 $pid 2>/dev/null && touch \"$folder/alive.txt\"\n"
                   "rm -f \"$region\" && mv \"$region.away\" \"$region\"\n";
        run.looks["told"] = LookMessage(150);
        run.looks["after"] = LookAll({LookMessageClosed(),
                                      [](const sScreen& shot, const fs::path&, std::string& seen)
                                      {
                                          seen = "the city's middle in " + Hex(shot.At(320, 150));
                                          return Grassy(shot.At(320, 150));
                                      }});
        sSaveFailedPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = ReadAllShots(folder, {{"told", &play.told}, {"after", &play.after}});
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
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    ExpectMessageDialog(play.told, "the message");
    ExpectMessageClosed(play.after, "OK closed it");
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

// A script saves a new city once, then, with the player's folder turned read-only under the
// running game, saves it again: the game says that the city could not be saved, and the
// script's save answers the failure. The superuser writes through a folder's modes, so the
// game runs in a mount namespace of its own, where the folder is mounted read-only over itself
// when the shell asks; the city's file is summed after each save.
struct sReadOnlySavePlay
{
    sGameRunResult run;
    sScreen told;
    bool read = false;
    std::string firstSave;
    std::string secondSave;
    std::string fileBefore;
    std::string fileAfter;
};

// The game started in its own mount namespace, with a helper there that mounts the user folder
// ($1) read-only once "read-only.go" stands in the run's folder ($2).
constexpr const char* kPlayReadOnlyProgram =
    "#!/bin/bash\n"
    "exec unshare -m bash -c '\n"
    "  mount --bind \"$1\" \"$1\" || exit 97\n"
    "  ( while kill -0 $$ 2>/dev/null && [ ! -f \"$2/read-only.go\" ]; do sleep 0.2; done\n"
    "    mount -o remount,bind,ro \"$1\" && touch \"$2/read-only.done\" ) &\n"
    "  shift 2; exec \"$0\" \"$@\"' \"$VH_PLAY_GAME\" \"$VH_PLAY_USER\" \"$VH_PLAY_FOLDER\" "
    "\"$@\"\n";

const sReadOnlySavePlay& ReadOnlySavePlay()
{
    static const sReadOnlySavePlay play = []
    {
        sReadOnlySavePlay play;
        const fs::path tools = FreshPlayFolder("vh-play-save-read-only-program");
        if (std::system(("unshare -m mount --bind '" + tools.string() + "' '" + tools.string() +
                         "' 2>/dev/null")
                            .c_str()) != 0)
        {
            play.run.skipped = "no mount namespace can be made here";
            return play;
        }
        std::ofstream(tools / "game.sh") << kPlayReadOnlyProgram;
        fs::permissions(tools / "game.sh", fs::perms::owner_all);
        sGameRun run{.folderName = "vh-play-save-read-only",
                     .pointer = true,
                     .program = (tools / "game.sh").string()};
        const fs::path folder = PlayFolder(run.folderName);
        run.environment = "VH_PLAY_GAME='" VH_GAME_PROGRAM "' VH_PLAY_USER='" +
                          (folder / "user").string() + "' VH_PLAY_FOLDER='" + folder.string() + "'";
        run.lua = EstablishedCityLua() +
                  "local status, saved = vyrapp.SaveCity(true)\n"
                  "vyrapp.TakeSnapshot(\"first_\" .. tostring(status) .. \"_\" .. tostring(saved) "
                  ".. \".bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("read-only.done") +
                  "status, saved = vyrapp.SaveCity(true)\n"
                  "vyrapp.TakeSnapshot(\"second_\" .. tostring(status) .. \"_\" .. "
                  "tostring(saved) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "sum() { find \"$user/Regions\" -name '*.vyr' -exec md5sum {} + | sort; }\n"
                   "wait_file 'first_*.bmp'\n"
                   "sum >\"$folder/before.txt\"\n"
                   "touch \"$folder/read-only.go\"\n"
                   "look told\n" +
                   ClickAt(424, 227, "") +
                   "wait_file 'second_*.bmp'\n"
                   "sum >\"$folder/after.txt\"\n";
        run.looks["told"] = LookMessage(150);
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& ran = play.run.folder;
        play.read = play.told.Read(ran / "told.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(ran))
        {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("first_"))
                play.firstSave = name;
            else if (name.starts_with("second_"))
                play.secondSave = name;
        }
        play.fileBefore = ReadAll(ran / "before.txt");
        play.fileAfter = ReadAll(ran / "after.txt");
        return play;
    }();
    return play;
}

const bool kReadOnlySavePlayPrefetched = PrefetchPlay([] { ReadOnlySavePlay(); });

} // namespace

// A script's save answers whether it worked: a save into the player's folder succeeds and says
// so; with the folder read-only the game shows that the city could not be saved, the script's
// save answers the failure, and the city's file is as the first save left it.
TEST(PlayTest, AScriptsSaveAnswersWhetherTheCityWasSaved)
{
    const sReadOnlySavePlay& play = ReadOnlySavePlay();
    SKIP_UNLESS_PLAYED(play.run);
    EXPECT_EQ(play.firstSave, "first_0_true.bmp") << play.run.log;
    EXPECT_EQ(play.secondSave, "second_2_false.bmp") << play.run.log;
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.run.log;
    ExpectMessageDialog(play.told, "the message");
    EXPECT_GT(DarkPixels(play.told, 172, 121, 468, 205), 150u) << "its caption and text";
    EXPECT_NE(play.fileBefore.find("City - "), std::string::npos) << "the first save's file";
    EXPECT_EQ(play.fileAfter, play.fileBefore) << "the failed save left the city's file whole";
    // The only errors are those of the read-only folder.
    EXPECT_NE(play.run.log.find("cVYRApp::SaveCity"), std::string::npos) << play.run.log;
    EXPECT_EQ(OtherErrorLines(play.run.log, play.run.user.string()), std::vector<std::string>())
        << play.run.log;
    EXPECT_EQ(play.run.errors.find("Sanitizer"), std::string::npos) << play.run.errors;
    EXPECT_EQ(play.run.errors.find("runtime error:"), std::string::npos) << play.run.errors;
}

namespace
{

// The region of the read-only play, as its first save left it, with city files the game
// cannot read put beside the city: one cut short, one of junk and one a later game saved. The
// city's own file keeps its regional record but loses its city. The region screen names the
// three unreadable files when it comes up; the script then opens the city by name, which starts
// a new city on its tile and says that its file is damaged.
struct sUnreadableCitiesPlay
{
    sGameRunResult run;
    std::string prepared;
    sScreen listed;
    sScreen opened;
    bool read = false;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
};

// What went wrong, or empty once the region folder holds the files.
std::string PrepareUnreadableCities(const fs::path& region,
                                    std::map<std::string, std::string>& written)
{
    const fs::path city = region / "City - New City.vyr";
    const std::string whole = ReadAll(city);
    if (whole.size() < 64)
        return "no saved city in " + region.string();
    cKWRefPtr<cIVYRRegionalCity> regional;
    if (!VYRReadRegionalCityFromFile(cPXString(city.string()), regional) || !regional)
        return "the saved city cannot be read: " + city.string();
    const auto put = [&](const char* name, const std::string& bytes)
    { std::ofstream(region / name, std::ios::binary) << bytes; };
    put("City - Cut.vyr", whole.substr(0, whole.size() / 2));
    put("City - Junk.vyr", "not a city");
    // The regional record alone: the city's records are gone.
    fs::remove(city);
    bool made = VYRWriteRegionalCityToFile(cPXString(city.string()), regional);
    // A city saved by a later game: a save version past the game's own.
    const fs::path later = region / "City - Later.vyr";
    made = made && VYRWriteRegionalCityToFile(cPXString(later.string()), regional);
    regional->Shutdown();
    cKWRefPtr<cIKWDBSegmentSaveFile> segment =
        VYROpenSaveSegment(cPXString(later.string()), true, false);
    const Uint8 version[4] = {static_cast<Uint8>(kVYRSaveVersion + 1), 0, 0, 0};
    made = made && segment &&
           segment->GetDBSegment()->WriteRecord({0xea3ff4f5, 0xea3ff506, 0xea3ff4f5}, version, 4) &&
           VYRCloseSegment(segment);
    if (!made)
        return "the city files cannot be written in " + region.string();
    for (const char* name :
         {"City - Cut.vyr", "City - Junk.vyr", "City - Later.vyr", "City - New City.vyr"})
        written[name] = ReadAll(region / name);
    return "";
}

const sUnreadableCitiesPlay& UnreadableCitiesPlay()
{
    static const sUnreadableCitiesPlay play = []
    {
        sUnreadableCitiesPlay play;
        const sReadOnlySavePlay& saved = ReadOnlySavePlay();
        if (!saved.run.skipped.empty())
        {
            play.run.skipped = saved.run.skipped;
            return play;
        }
        const fs::path seed = FreshPlayFolder("vh-play-unreadable-cities-user");
        fs::copy(saved.run.user, seed, fs::copy_options::recursive);
        play.prepared = PrepareUnreadableCities(seed / "Regions" / "Varnholt", play.before);
        if (!play.prepared.empty())
            return play;
        sGameRun run{.folderName = "vh-play-unreadable-cities",
                     .environment = SeededEnvironment(seed),
                     .pointer = true};
        run.lua = WaitForFileLua("open.go") + "vyrapp.LoadCity(\"New City\")\n"
                                              "vyrapp.GameDelay(\"time\", 1000)\n"
                                              "vyrapp.TakeSnapshot(\"opened.bmp\", 0, 0, 64, 48)\n";
        // The first message is seen gone before the city is opened, so that the second is not
        // taken for it.
        const std::string ok = "xdotool mousemove 424 227; sleep 0.5; xdotool click 1\n";
        run.body = "wait_started\n"
                   "look listed\n" +
                   ok +
                   "look closed\ntouch \"$folder/open.go\"\n"
                   "look opened\n" +
                   ok + "wait_file opened.bmp\n";
        run.looks = {{"listed", LookMessage(300)},
                     {"closed", LookMessageClosed()},
                     {"opened", LookAll({LookMessage(200),
                                         [](const sScreen& shot, const fs::path&, std::string& seen)
                                         {
                                             seen = "behind the message " + Hex(shot.At(320, 60));
                                             return Grassy(shot.At(320, 60));
                                         }})}};
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        play.read =
            ReadAllShots(play.run.folder, {{"listed", &play.listed}, {"opened", &play.opened}});
        for (const auto& [name, bytes] : play.before)
            play.after[name] = ReadAll(play.run.user / "Regions" / "Varnholt" / name);
        return play;
    }();
    return play;
}

const bool kUnreadableCitiesPlayPrefetched = PrefetchPlay([] { UnreadableCitiesPlay(); });

// Cities saved by earlier builds of the game, each founded with the economy's lines (two roads,
// homes, shops and works, four plants, two pumps, a fire station, a police station and a
// school), grown three game years at full speed, paused and saved, with the figures its own
// build showed then: the day, the population, the funds, the buildings and the month's
// expense. The earlier of the two saved its departments' entries as no objects; the other kept
// them. Each is put in a region of its own.
const struct sEarlierSave
{
    const char* build;
    const char* region;
    long long day;
    long long population;
    long long funds;
    long long buildings;
    long long expense;
} kEarlierSaves[] = {
    {"dd972d5c", "Varnholt", 2452653, 0, 59690, 69, 1020},
    {"cd5e8d0a", "Older", 2452654, 616, 66224, 57, 1020},
};

// What the current game shows of each earlier city as it opens: "city <region> <opened>
// <day> <population> <funds> <buildings> <expense>", and what the date command answers on the
// region screen once the city is left: "region <kind of the function> <result>".
struct sEarlierSavesPlay
{
    sGameRunResult run;
    std::map<std::string, std::vector<long long>> opened;
    std::vector<std::string> regionDate;
};

const sEarlierSavesPlay& EarlierSavesPlay()
{
    static const sEarlierSavesPlay play = []
    {
        const fs::path seed = PlaySeed("vh-play-earlier-saves-user");
        const fs::path built = fs::path(VH_DATA_FOLDER) / "Regions" / "Varnholt";
        for (const sEarlierSave& save : kEarlierSaves)
        {
            const fs::path region = seed / "Regions" / save.region;
            fs::create_directories(region);
            fs::copy_file(built / "config.bmp", region / "config.bmp");
            std::string settings = ReadAll(built / "region.ini");
            const size_t name = settings.find("Name = Varnholt");
            if (name != std::string::npos)
                settings.replace(name, 15, std::string("Name = ") + save.region);
            std::ofstream(region / "region.ini") << settings;
            fs::copy_file(fs::path(VH_SOURCE_DIR) / "tests" / "game" / "saves" /
                              (std::string(save.build) + ".vyr"),
                          region / "City - Oldbuild.vyr");
        }
        sGameRun run{.folderName = "vh-play-earlier-saves",
                     .environment =
                         std::string(kPlayQuietEnvironment) + " " + SeededEnvironment(seed)};
        run.lua = "local out = io.open(\"earlier.txt\", \"w\")\n"
                  "local function number(v) return type(v) == \"number\" and math.floor(v + 0.5) "
                  "or -1 end\n"
                  "for _, region in ipairs({\"Varnholt\", \"Older\"}) do\n"
                  "  vyrapp.LoadRegion(region)\n"
                  "  vyrapp.GameDelay(\"frames\", 10)\n"
                  "  while not vyrapp.LoadCity do coroutine.yield() end\n"
                  "  local opened = vyrapp.LoadCity(\"Oldbuild\")\n"
                  "  vyrapp.GameDelay(\"frames\", 10)\n"
                  "  local _, day = vyrapp.GetSimulationDate(\"number\")\n"
                  "  local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
                  "  out:write(string.format(\"city %s %d %d %d %d %d %d\\n\", region, opened, "
                  "day, number(game.g_population), vyrgame.budget.total_funds(), buildings, "
                  "number(game.g_expense_monthly)))\n"
                  "  vyrapp.QuitCity(true)\n"
                  "  while not vyrapp.LoadCity do coroutine.yield() end\n"
                  "  out:write(\"region \" .. type(vyrapp.GetSimulationDate) .. \" \" .. "
                  "tostring(vyrapp.GetSimulationDate and vyrapp.GetSimulationDate(\"number\")) "
                  ".. \"\\n\")\n"
                  "end\n"
                  "out:close()\n"
                  "io.open(\"earlier.done\", \"w\"):close()\n";
        run.body = "wait_started\nwait_file earlier.done\n";
        sEarlierSavesPlay play;
        play.run = RunGame(run);
        ReadPlayReport(play.run.folder / "earlier.txt",
                       [&play](const std::string& kind, std::istream& words)
                       {
                           std::string name;
                           if (kind == "region")
                           {
                               std::getline(words >> std::ws, name);
                               play.regionDate.push_back(name);
                               return;
                           }
                           words >> name;
                           std::vector<long long>& figures = play.opened[name];
                           for (long long figure = 0; words >> figure;)
                               figures.push_back(figure);
                       });
        return play;
    }();
    return play;
}
const bool kEarlierSavesPlayPrefetched = PrefetchPlay([] { EarlierSavesPlay(); });

} // namespace

// The region screen says which city files it could not read and why, and keeps them; a city
// whose file has lost its city says so as a new city starts on its tile, before the player
// builds over it, and its file is kept until the player saves.
TEST(PlayTest, CityFilesThatCannotBeReadAreNamedAndADamagedCitySaysSoAsItOpensEmpty)
{
    const sUnreadableCitiesPlay& play = UnreadableCitiesPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_EQ(play.prepared, "");
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    for (const sScreen* shot : {&play.listed, &play.opened})
        ExpectMessageDialog(*shot, "a message");
    EXPECT_GT(DarkPixels(play.listed, 172, 121, 468, 205), 300u) << "the list of files";
    EXPECT_GT(DarkPixels(play.opened, 172, 121, 468, 205), 200u) << "the damaged city's word";
    EXPECT_TRUE(Grassy(play.opened.At(320, 60))) << "the new city behind the message";
    for (const char* name : {"City - Cut.vyr", "City - Junk.vyr", "City - Later.vyr"})
        EXPECT_NE(play.run.log.find(std::string("/") + name + "\""), std::string::npos)
            << name << " is named\n"
            << play.run.log;
    EXPECT_NE(play.run.log.find("City - Later.vyr\" was saved by a newer version"),
              std::string::npos)
        << play.run.log;
    EXPECT_EQ(play.after, play.before) << "every file is kept as it was";
    EXPECT_EQ(play.run.errors.find("Sanitizer"), std::string::npos) << play.run.errors;
    EXPECT_EQ(play.run.errors.find("runtime error:"), std::string::npos) << play.run.errors;
}

namespace
{

// A medium city founded with a lake dug into its flat ground, saved and left: the save holds the
// pictures the city view took of it, the region screen shows them on its tile, and the loading
// screen shows them as the city is opened again.
// The balloon's Play button over the city's tile. The balloon, wide enough for a long city name,
// stands with its left edge at x 453, and Play, sized to its word, at its left.
constexpr std::pair<Uint32, Uint32> kPlayPlayButton = {472, 108};
struct sCityPicturePlay
{
    sGameRunResult run;
    sScreen region;
    bool read = false;
    // The loading screen as the city opens again, once it shows the lake.
    sScreen loading;
    // The save's colour and mask pictures, and whether it holds the second pair.
    std::shared_ptr<cIKWPixelSurface> colour;
    std::shared_ptr<cIKWPixelSurface> mask;
    bool secondPair = false;
    bool pictures = false;
};

// The lake's water in a picture: blue above red and green.
bool PictureWater(Uint32 p)
{
    const auto channel = [](Uint32 pixel, int shift)
    { return static_cast<int>((pixel >> shift) & 0xff); };
    return channel(p, 0) > channel(p, 16) + 40 && channel(p, 0) > channel(p, 8) + 10;
}

const sCityPicturePlay& CityPicturePlay()
{
    static const sCityPicturePlay play = []
    {
        sCityPicturePlay made;
        const fs::path seed = PlaySeed("vh-play-city-picture-user");
        sGameRun run{.folderName = "vh-play-city-picture",
                     .environment = SeededEnvironment(seed),
                     .pointer = true};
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
        run.body = RegionAgainBody() +
                   "xdotool mousemove 320 300\n"
                   "look region lake\n" +
                   // The city opened again from its tile's balloon, shot as it loads.
                   ApproachAt(kPlayCityTile) + "xdotool mousemove " +
                   std::to_string(kPlayCityTile.first) + " " +
                   std::to_string(kPlayCityTile.second) +
                   "; sleep 1.5\n"
                   "xdotool click 1; sleep 1.5\n" +
                   ClickAt(kPlayPlayButton.first, kPlayPlayButton.second, "") +
                   "look loading\n"
                   "wait_bar city\n";
        run.looks["lake"] = LookAbove(
            "pixels of the lake on the city's tile",
            [](const sScreen& shot) { return ViewPixels(shot, 400, 60, 640, 300, PictureWater); },
            300);
        run.looks["loading"] = LookAbove(
            "pixels of the lake on the loading screen",
            [](const sScreen& shot) { return ViewPixels(shot, 160, 100, 480, 380, PictureWater); },
            1000);
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        made.read = made.region.Read(made.run.folder / "region.ppm") &&
                    made.loading.Read(made.run.folder / "loading.ppm");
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
    SKIP_UNLESS_PLAYED(play.run);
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
    const size_t shown = ViewPixels(play.region, 400, 60, 640, 300, water);
    EXPECT_GT(shown, 300u) << "the lake on the city's tile";
    // The loading screen of the city opened again shows the lake in its middle.
    EXPECT_GT(ViewPixels(play.loading, 160, 100, 480, 380, water), 1000u) << "the loading screen";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A new city of the default region built in by a script of the game's own commands: a road
// along row 20, and beside it a block of homes, one of shops and one of works, two cells deep
// and touching, so that power passes from each to the next; the power plant north of the works
// and a power line from it to the works, which the plant's lot does not reach. The city runs at
// full speed for over two months (a few minutes at most) into a month's 28th, is paused with the
// view on the blocks and shows itself ("grown.bmp" tells the shell), then is saved, left and
// opened again. A snapshot is named after the days that passed, the residents, the shop and the
// works jobs, the buildings, the save's answer, and the residents the opened city counts. The
// opened city stands still until the player presses the speed button "3", and runs on into the
// next month: the last snapshot is named after the days it moved while it stood, the days it
// moved once pressed, the funds before and after the month's books, the month's taxes and the
// month's expenses.
// The control bar's speed button "3".
constexpr Uint32 kPlayFastX = 454;
constexpr Uint32 kPlayFastY = 440;

struct sWorldPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen grown;
    bool grownRead = false;
    std::vector<std::string> snapshots;
};

// The view on the shops' block: the homes' block lies to its left along the road, the works'
// to its right, and the plant beyond them at the right edge, which no band takes in.
struct sGrownBand
{
    const char* block;
    Uint32 left, right;
};
constexpr sGrownBand kGrownBands[] = {{"homes", 0, 200}, {"shops", 220, 400}, {"works", 420, 570}};

const sWorldPlay& WorldPlay()
{
    static const sWorldPlay play = []
    {
        sGameRun run{.folderName = "vh-play-world",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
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
                  "while true do\n"
                  "  vyrapp.GameDelay(\"time\", 100)\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "  days = now - first\n"
                  "  if days >= 75 and day() >= 25 and day() <= 27 then break end\n"
                  "end\n"
                  // The advisors count the city on the 28th: slowly into that day, and paused
                  // there, the count read is the city's as it is saved.
                  "vyrapp.ZurSpeedSlow()\n"
                  "while true do\n"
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
                  "vyrapp.TakeSnapshot(\"grown.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("shot.go") +
                  "local saved = vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  // What the city counted before is forgotten, so that only the opened city's count
                  // is read.
                  "if game then game.g_city_r_population = nil end\n"
                  "vyrapp.LoadCity(name)\n"
                  "local again = -1\n"
                  "for i = 1, 480 do\n"
                  "  vyrapp.GameDelay(\"time\", 500)\n"
                  "  again = number(\"g_city_r_population\")\n"
                  "  if again >= 0 then break end\n"
                  "end\n"
                  "local told = {days, residents, shops, works, buildings, saved, again}\n"
                  "for k = 1, 7 do told[k] = tostring(told[k]) end\n"
                  "vyrapp.TakeSnapshot(\"world_\" .. table.concat(told, \"_\") .. \".bmp\", 0, 0,\n"
                  "  64, 48)\n"
                  // The opened city stands still until the player presses "3"; then a month's
                  // books are kept: the funds before, and after the next month began.
                  "local function date()\n"
                  "  local _, n = vyrapp.GetSimulationDate(\"number\") return n end\n"
                  "local opened = date()\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "local still = date() - opened\n"
                  // The finance advisor counts the funds as the city opens.
                  "local before = number(\"g_funds\")\n"
                  "vyrapp.TakeSnapshot(\"opened.bmp\", 0, 0, 64, 48)\n" +
                  // The game takes the player's input between the script's frames.
                  WaitForFileLua("pressed.go") +
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "local moved = date() - opened\n"
                  "local _, month = vyrapp.GetSimulationDate(\"month\")\n"
                  "while true do\n"
                  "  vyrapp.GameDelay(\"time\", 100)\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"month\")\n"
                  "  if now ~= month then break end\n"
                  "end\n"
                  // The booking is posted, and the finance advisor counts it.
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "local books = {still, moved, before, number(\"g_funds\"),\n"
                  "  number(\"g_tax_income\"), number(\"g_expense_monthly\")}\n"
                  "for k = 1, 6 do books[k] = tostring(books[k]) end\n"
                  "vyrapp.TakeSnapshot(\"month_\" .. table.concat(books, \"_\") .. \".bmp\",\n"
                  "  0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "wait_file grown.bmp\n"
                   "look grown\n"
                   "touch \"$folder/shot.go\"\n"
                   "wait_file 'world_*.bmp'\n"
                   "wait_file opened.bmp\n" +
                   ClickAt(kPlayFastX, kPlayFastY) +
                   "touch \"$folder/pressed.go\"\n"
                   "wait_file 'month_*.bmp'\n";
        run.looks["grown"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            bool built = true;
            for (const sGrownBand& band : kGrownBands)
            {
                const size_t walls = ViewPixels(shot, band.left, 0, band.right, 300, BoxTan);
                seen += std::to_string(walls) + " of the " + band.block + "' walls; ";
                built = built && walls > 500;
            }
            return built;
        };
        const sGameRunResult ran = RunGame(run);
        sWorldPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.grownRead = result.grown.Read(ran.folder / "grown.ppm");
        result.snapshots = PlaySnapshotNames(ran.folder);
        return result;
    }();
    return play;
}
const bool kWorldPlayPrefetched = PrefetchPlay([] { WorldPlay(); });

} // namespace

// Homes, shops and works grow in a new city of the default region that a script zones, lays a
// road along, powers from the plant by a power line and runs for two months at full speed:
// there are residents and jobs of both kinds, the buildings stand on the blocks, and the city
// saved and opened again counts the residents it had; it opens paused as it was saved, "3"
// starts it, and its next month's books change the funds by that month's balance.
TEST(PlayTest, AScriptedCityOfHomesShopsAndWorksGrowsSavesAndOpensAgain)
{
    const sWorldPlay& play = WorldPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.snapshots.size(), 4u) << play.log;
    unsigned days = 0, buildings = 0;
    int residents = 0, shops = 0, works = 0, saved = 0, again = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[3].c_str(), "world_%u_%d_%d_%d_%u_%d_%d.bmp", &days,
                          &residents, &shops, &works, &buildings, &saved, &again),
              7)
        << play.snapshots[3];
    int still = -1, moved = 0;
    long long before = 0, after = 0, tax = 0, expense = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[1].c_str(), "month_%d_%d_%lld_%lld_%lld_%lld.bmp", &still,
                          &moved, &before, &after, &tax, &expense),
              6)
        << play.snapshots[1];
    EXPECT_EQ(still, 0) << "the city saved paused opens paused";
    EXPECT_GT(moved, 0) << "\"3\" moves the date";
    EXPECT_GT(expense, 0) << "expenses this month";
    EXPECT_GT(tax, 0) << "tax income this month";
    // A month whose income and expenses came out equal (270 each in one run) leaves the funds
    // as they were: the books are kept when the funds move by the balance, nil or not.
    EXPECT_EQ(after - before, tax - expense) << "the funds change by the month's balance";
    EXPECT_GE(days, 76u) << "over two months at full speed";
    EXPECT_GT(residents, 0);
    EXPECT_GT(shops, 0) << "shop jobs";
    EXPECT_GT(works, 0) << "works jobs";
    EXPECT_GE(buildings, 4u) << "the plant and buildings of each kind";
    EXPECT_EQ(saved, 0) << "the save's result";
    EXPECT_EQ(again, residents) << "the opened city's residents";
    ASSERT_TRUE(play.grownRead) << "no screenshot\n" << play.log;
    for (const sGrownBand& band : kGrownBands)
        EXPECT_GT(ViewPixels(play.grown, band.left, 0, band.right, 300, BoxTan), 500u)
            << "the warm walls and roofs of the " << band.block << "' buildings";
    ExpectCleanRun(play.log, play.errors);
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
        sGameRun run{.folderName = "vh-play-saved-line", .environment = kPlayQuietEnvironment};
        run.lua = "local _, name = vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"powerline\", 12, 20, 24, 20)\n"
                  "vyrapp.SetViewTarget(\"cell\", 18, 20)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "local _, poles = vyrapp.GetOccupantCount(\"PowerPole\")\n"
                  "vyrapp.TakeSnapshot(\"laid_\" .. tostring(poles) .. \".bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("save.go") +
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
                   "look laid\n"
                   "touch \"$folder/save.go\"\n"
                   "wait_file 'opened_*.bmp'\n"
                   "look opened\n";
        const auto wood = [](const sScreen& shot)
        { return ViewPixels(shot, 0, 0, 640, 300, ViewPoleWood); };
        run.looks["laid"] = LookAbove("pixels of the poles' wood", wood, 600);
        run.looks["opened"] = [wood](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen laid = EarlierShot(folder, "laid");
            const size_t before = laid.width ? wood(laid) : 0, after = wood(shot);
            seen = std::to_string(after) + " pixels of the poles' wood, " + std::to_string(before) +
                   " as they were laid";
            return after * 5 > before * 4 && after * 25 < before * 28;
        };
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
    SKIP_UNLESS_PLAYED(result);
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
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"laid", &laid}, {"opened", &opened}}));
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

// The power plant as a plug-in of the run's own gives it: an exemplar that names a model the data
// set does not have, and the id the missing-model check reports it by.
constexpr Uint32 kMissingPlantId = 0x5a4e5001;

std::string MissingPlantExemplar()
{
    std::string text = ReadAll(VH_SOURCE_DIR "/data/exemplars/buildings/5a4e5001.txt");
    const std::string model =
        "0x27812820:{\"ModelKey\"}=Uint32:3:{0x5ad0e817,0x5a4e0003,0x5a4e5001}";
    const size_t at = text.find(model);
    if (at == std::string::npos)
        return "";
    text.replace(at, model.size(),
                 "0x27812820:{\"ModelKey\"}=Uint32:3:{0x5ad0e817,0x5a4e0003,0x5a4e50ff}\r\n"
                 "0x6a871b82:{\"MissingModelId\"}=Uint32:0:{0x5a4e5001}");
    // One property more than the data set's exemplar has, whatever it has.
    const std::string count = "PropCount=0x";
    const size_t counted = text.find(count);
    unsigned properties = 0;
    if (counted == std::string::npos ||
        std::sscanf(text.c_str() + counted + count.size(), "%8x", &properties) != 1)
        return "";
    char more[9];
    std::snprintf(more, sizeof more, "%08x", properties + 1);
    text.replace(counted + count.size(), 8, more);
    return text;
}

bool WriteMissingPlantPlugIn(const fs::path& file)
{
    const std::string text = MissingPlantExemplar();
    fs::create_directories(file.parent_path());
    cKWRefPtr<cKWDBSegmentPackedFile> plugIn(new cKWDBSegmentPackedFile());
    return !text.empty() && plugIn->InitDefault() &&
           plugIn->SetPath(cPXString(file.string().c_str())) && plugIn->Open(true, true) &&
           plugIn->WriteRecord({0x6534284a, 0x5a4e0001, kMissingPlantId}, text.data(),
                               static_cast<Uint32>(text.size())) &&
           plugIn->Close();
}

// The missing-model dialog, under the main window: a point of its fill, its list's box and its
// OK button.
constexpr std::pair<Uint32, Uint32> kMissingDialogPoint = {300, 100};
constexpr Uint32 kMissingListBox[4] = {156, 164, 484, 336};
constexpr std::pair<Uint32, Uint32> kMissingDialogOK = {444, 364};

// A private install whose plug-in gives the power plant no model. The script founds a city,
// places the plant, saves the city, leaves it and opens it again: the dialog that lists the
// missing model comes up as the city opens, and the player closes it with its OK button; then
// the script counts the opened city's buildings.
const sGameRunResult& MissingModelRun()
{
    static const sGameRunResult result = []
    {
        const fs::path install = PlayFolder("vh-play-missing-model-install");
        const fs::path program = PrivateInstall(install);
        sGameRunResult written;
        if (!WriteMissingPlantPlugIn(install / "Plugins" / "missing-model.dat"))
        {
            written.skipped = "the plug-in could not be written";
            return written;
        }
        sGameRun run{.folderName = "vh-play-missing-model",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .program = program.string()};
        run.lua = "local _, name = vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local placed = vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "local saved = vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"left.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.LoadCity(name)\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
                  "vyrapp.TakeSnapshot(\"opened_\" .. placed .. \"_\" .. tostring(saved) .. \"_\"\n"
                  "  .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file left.bmp\n"
                   "look dialog\n" +
                   ClickAt(kMissingDialogOK, "") +
                   "wait_file 'opened_*.bmp'\n"
                   "look closed\n";
        run.looks["dialog"] =
            LookAll({LookPixel(kMissingDialogPoint, kPlayQuestionFill),
                     LookAbove(
                         "dark pixels of the list's line",
                         [](const sScreen& shot)
                         {
                             return DarkPixels(shot, kMissingListBox[0], kMissingListBox[1],
                                               kMissingListBox[2], kMissingListBox[1] + 18);
                         },
                         20)});
        run.looks["closed"] = LookPixel(kMissingDialogPoint, kPlayQuestionFill, false);
        const sGameRunResult ran = RunGame(run);
        fs::remove_all(install);
        return ran;
    }();
    return result;
}

const bool kMissingModelRunPrefetched = PrefetchPlay([] { MissingModelRun(); });

} // namespace

// A city whose power plant's model the data lacks opens with the dialog that lists it: its window,
// a line in its list and its OK button, which closes it and lets the city open with the plant.
TEST(PlayTest, ACityWhoseBuildingHasNoModelOpensWithTheDialogListingIt)
{
    const sGameRunResult& run = MissingModelRun();
    SKIP_UNLESS_PLAYED(run);
    sScreen dialog, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(run, {{"dialog", &dialog}, {"closed", &closed}}));
    EXPECT_EQ(dialog.At(kMissingDialogPoint.first, kMissingDialogPoint.second), kPlayQuestionFill)
        << "no dialog";
    EXPECT_GT(DarkPixels(dialog, kMissingListBox[0], kMissingListBox[1], kMissingListBox[2],
                         kMissingListBox[1] + 18),
              20u)
        << "no line in the list";
    EXPECT_NE(closed.At(kMissingDialogPoint.first, kMissingDialogPoint.second), kPlayQuestionFill)
        << "the dialog stays";
    bool opened = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(run.folder))
        opened = opened || entry.path().filename() == "opened_0_0_1.bmp";
    EXPECT_TRUE(opened) << run.log;
    ExpectCleanRun(run.log, run.errors);
}

// A city saved by an earlier build opens with the day, the population, the funds and the
// buildings its own build showed, and its buildings charge as they did: the earlier of the two
// lost its departments' entries in the file, and its buildings are charged again. The month's
// expense is each build's own with the upkeep of the networks added, which the current game
// charges and the earlier builds did not; the same lines laid the same networks in both cities,
// so that upkeep is the same in each. Back on the region screen the date command is still
// there and says that no city runs.
TEST(PlayTest, CitiesSavedByEarlierBuildsOpenWithTheFiguresTheirBuildsShowed)
{
    const sEarlierSavesPlay& play = EarlierSavesPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.run.unseen.empty()) << play.run.unseen;
    std::vector<long long> networkUpkeep;
    for (const sEarlierSave& save : kEarlierSaves)
    {
        SCOPED_TRACE(save.build);
        const auto found = play.opened.find(save.region);
        ASSERT_NE(found, play.opened.end()) << play.run.log;
        const std::vector<long long>& figures = found->second;
        ASSERT_EQ(figures.size(), 6u);
        EXPECT_EQ(figures[0], 0) << "opened";
        EXPECT_EQ(figures[1], save.day);
        EXPECT_EQ(figures[2], save.population);
        EXPECT_EQ(figures[3], save.funds);
        EXPECT_EQ(figures[4], save.buildings);
        networkUpkeep.push_back(figures[5] - save.expense);
        EXPECT_GE(networkUpkeep.back(), 0)
            << "the buildings' upkeep is " << save.expense << ", the city's expense " << figures[5];
    }
    ASSERT_EQ(networkUpkeep.size(), 2u);
    EXPECT_EQ(networkUpkeep[0], networkUpkeep[1]);
    EXPECT_NE(play.run.log.find("that the file lost is charged to department"), std::string::npos)
        << play.run.log;
    EXPECT_EQ(play.regionDate, std::vector<std::string>(2, "function 2"));
    ExpectCleanRun(play.run.log, play.run.errors);
}
