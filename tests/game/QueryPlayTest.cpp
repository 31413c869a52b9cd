// Plays the query tools: the balloons and windows a query click opens on buildings, zones, ports
// and roads, the cell report, the traffic query's routes, and the dispatch tools.

#include "city/cVYRLot.h"
#include "tests/game/PlaySteps.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// The plant's query window as its layout places it: its fill, a point of it, its funding
// slider a little right of the thumb, and the slider's cost label.
constexpr Uint32 kQueryWindowFill = 0xfaf6dc;
constexpr Uint32 kQueryWindowX = 200;
constexpr Uint32 kQueryWindowY = 240;
constexpr Uint32 kQuerySliderX = 330;
constexpr Uint32 kQuerySliderY = 192;
constexpr Uint32 kQueryCostLeft = 384, kQueryCostTop = 182, kQueryCostRight = 440,
                 kQueryCostBottom = 198;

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

// The balloon's fill on the shot.
size_t QueryBalloonFill(const sScreen& shot)
{
    return sQueryBalloon(shot).fill;
}

// The pixels of the query window's cost label that are not the window's fill, and those that
// differ from the earlier shot's.
size_t QueryCostPixels(const sScreen& shot)
{
    size_t cost = 0;
    for (Uint32 y = kQueryCostTop; y < kQueryCostBottom; ++y)
        for (Uint32 x = kQueryCostLeft; x < kQueryCostRight; ++x)
            cost += shot.At(x, y) != kQueryWindowFill;
    return cost;
}
size_t QueryCostChanged(const sScreen& shot, const sScreen& before)
{
    return PlayChangedPixels(shot, before, kQueryCostLeft, kQueryCostTop, kQueryCostRight,
                             kQueryCostBottom);
}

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
// mouse then rests on the plant's box until its balloon opens, then on the grass to the right
// until it is gone, and comes back to the plant to click it.
sQueryPlay& QueryPlay()
{
    static sQueryPlay play = []
    {
        sGameRun run{.folderName = "vh-play-query",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua =
            EstablishedCityLua() +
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
                   "wait_bar city\n"
                   "xdotool mousemove 300 200; sleep 0.5\n"
                   "xdotool mousemove 320 220\n"
                   "look screen\n"
                   "xdotool mousemove 580 240; sleep 0.5\n"
                   "xdotool mousemove 600 250\n"
                   "look ground\n"
                   "xdotool mousemove 300 200; sleep 0.5\n"
                   "xdotool mousemove 320 220\n"
                   "look back screen\n"
                   "xdotool click 1\n"
                   "look window\n"
                   "xdotool mousemove " +
                   std::to_string(kQuerySliderX) + " " + std::to_string(kQuerySliderY) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look moved\n";
        run.looks["screen"] = LookAbove("pixels of the balloon", QueryBalloonFill, 400);
        run.looks["ground"] = LookBelow("pixels of the balloon", QueryBalloonFill, 1);
        run.looks["window"] = LookAll({LookPixel({kQueryWindowX, kQueryWindowY}, kQueryWindowFill),
                                       LookAbove("pixels of the cost", QueryCostPixels, 10)});
        run.looks["moved"] =
            LookAll({LookPixel({kQueryWindowX, kQueryWindowY}, kQueryWindowFill),
                     LookAboveSince("window", "changed pixels of the cost", QueryCostChanged, 5)});
        const sGameRunResult ran = RunGame(run);
        sQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.screenRead =
            result.ground.Read(folder / "ground.ppm") && result.screen.Read(folder / "screen.ppm");
        result.windowRead =
            result.window.Read(folder / "window.ppm") && result.moved.Read(folder / "moved.ppm");
        result.snapshots = PlaySnapshotNames(folder);
        return result;
    }();
    return play;
}
const bool kQueryPlayPrefetched = PrefetchPlay([] { QueryPlay(); });

} // namespace

// With the query tool picked by a script, the mouse rests on the plant's box: the renderer picks
// the building through its box and the balloon opens over it with the building's name ("Power
// plant") written in it. Resting on the grass beside the plant, no building is there and the
// balloon goes; the game goes on unharmed.
TEST(PlayTest, TheQueryToolsBalloonNamesTheBuildingUnderTheMouse)
{
    sQueryPlay& play = QueryPlay();
    SKIP_UNLESS_PLAYED(play);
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
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.windowRead) << "no screenshot\n" << play.log;
    EXPECT_NE(play.screen.At(kQueryWindowX, kQueryWindowY), kQueryWindowFill);
    EXPECT_EQ(play.window.At(kQueryWindowX, kQueryWindowY), kQueryWindowFill)
        << std::hex << play.window.At(kQueryWindowX, kQueryWindowY);
    EXPECT_GT(QueryCostPixels(play.window), 10u) << "the cost is shown";
    EXPECT_GT(QueryCostChanged(play.moved, play.window), 5u) << "the cost follows the slider";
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

// A point of the funding slider left of its thumb at full funding, which lowers the funding.
constexpr Uint32 kStationSliderX = 290, kStationSliderY = 192;

// The dark pixels of the station's name in its field, and of the field's right part after it.
size_t StationName(const sScreen& shot)
{
    return PlayDarkPixels(shot, kStationNameLeft, kStationNameTop, kStationNameTailLeft,
                          kStationNameBottom);
}
size_t StationNameTail(const sScreen& shot)
{
    return PlayDarkPixels(shot, kStationNameTailLeft, kStationNameTop, kStationNameRight,
                          kStationNameBottom);
}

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
        sGameRun run{.folderName = "vh-play-station-query",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = EstablishedCityLua() +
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
        const std::string open = at(kStationX, kStationY - 20) + "; sleep 0.5\n" +
                                 at(kStationX, kStationY) + "; sleep 2\nxdotool click 1\n";
        run.body = "wait_file 'station_*.bmp'\n" + at(600, 60) + "\nwait_bar before\n" + open +
                   "look window\n" + at(kStationSliderX, kStationSliderY) +
                   "; sleep 0.3; xdotool click 1\nlook moved\n" +
                   at(kStationNameRight - 4, (kStationNameTop + kStationNameBottom) / 2) +
                   "; sleep 0.3; xdotool click 1; sleep 0.3\n"
                   "xdotool key End; xdotool type --delay 100 ' North'\nlook typed\n" +
                   at(kStationOkX, kStationOkY) + "; sleep 0.3; xdotool click 1\n" +
                   "look closed\n" + open + "look reopened\n" +
                   at(kStationCancelX, kStationCancelY) + "; sleep 0.3; xdotool click 1\n" +
                   "look end closed\n";
        const tPlayLook shown = LookPixel({kQueryWindowX, kQueryWindowY}, kQueryWindowFill);
        const tPlayLook shut = LookPixel({kQueryWindowX, kQueryWindowY}, kQueryWindowFill, false);
        const tPlayLook longer = LookAbove("dark pixels after the name", StationNameTail, 20);
        run.looks = {
            {"window", LookAll({shown, LookAbove("dark pixels of the name", StationName, 30),
                                LookBelow("dark pixels after the name", StationNameTail, 5),
                                LookAbove("pixels of the cost", QueryCostPixels, 10)})},
            {"moved", LookAll({shown, LookAboveSince("window", "changed pixels of the cost",
                                                     QueryCostChanged, 5)})},
            {"typed", LookAll({shown, longer})},
            {"closed", shut},
            {"reopened", LookAll({shown, longer,
                                  LookBelowSince("moved", "changed pixels of the cost",
                                                 QueryCostChanged, 5)})}};
        const sGameRunResult ran = RunGame(run);
        sStationQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = ReadAllShots(folder, {{"before", &result.before},
                                            {"window", &result.window},
                                            {"moved", &result.moved},
                                            {"typed", &result.typed},
                                            {"closed", &result.closed},
                                            {"reopened", &result.reopened},
                                            {"end", &result.end}});
        result.snapshots = PlaySnapshotNames(folder);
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
    SKIP_UNLESS_PLAYED(play);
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
    EXPECT_GT(StationName(play.window), 30u) << "the station's name";
    EXPECT_LT(StationNameTail(play.window), 5u);
    // The funding's cost, which follows the slider.
    EXPECT_GT(QueryCostPixels(play.window), 10u) << "the cost is shown";
    EXPECT_GT(QueryCostChanged(play.moved, play.window), 5u) << "the cost follows the slider";
    // The funding the slider set is the station's: opened again, the window shows its cost.
    EXPECT_LT(QueryCostChanged(play.reopened, play.moved), 5u) << "the funding is kept";
    // The typed words after the name, and the same longer name in the window opened again.
    for (const sScreen* shot : {&play.typed, &play.reopened})
        EXPECT_GT(StationNameTail(*shot), 20u) << (shot == &play.typed ? "typed" : "reopened");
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

// The dark pixels of the zone dialogs' title.
size_t ZoneDialogTitle(const sScreen& shot)
{
    return PlayDarkPixels(shot, 182, 48, 300, 68);
}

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
        sGameRun run{.folderName = "vh-play-zone-query",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "local zone = vyrapp.PlaceZone(14, 18, 21, 29, 30)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 24, 26)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"zone_\" .. tostring(zone) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'zone_*.bmp'\n"
                   "xdotool mousemove 300 230; sleep 0.5\n"
                   "xdotool mousemove 320 240\n"
                   "wait_bar before\n"
                   "xdotool click 1\n"
                   "look dialog\n"
                   "xdotool mousemove " +
                   std::to_string(kZoneDialogOkX) + " " + std::to_string(kZoneDialogOkY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look closed\n";
        run.looks["dialog"] =
            LookAll({LookPixel({kZoneDialogX, kZoneDialogY}, kQueryWindowFill),
                     LookAbove("dark pixels of the title", ZoneDialogTitle, 10),
                     LookAbove(
                         "dark pixels of the cost",
                         [](const sScreen& shot)
                         {
                             return PlayDarkPixels(shot, kZoneDialogCostLeft, kZoneDialogCostTop,
                                                   kZoneDialogCostRight, kZoneDialogCostBottom);
                         },
                         5)});
        run.looks["closed"] = LookPixel({kZoneDialogX, kZoneDialogY}, kQueryWindowFill, false);
        const sGameRunResult ran = RunGame(run);
        sZoneQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = result.before.Read(folder / "before.ppm") &&
                      result.dialog.Read(folder / "dialog.ppm") &&
                      result.closed.Read(folder / "closed.ppm");
        result.snapshots = PlaySnapshotNames(folder);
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
    SKIP_UNLESS_PLAYED(play);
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
        sGameRun run{.folderName = "vh-play-query-report",
                     .arguments = " -Developer",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "local zone = vyrapp.PlaceZone(1, 8, 12, 24, 19)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 16, 16)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.QueryTool()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"report_\" .. tostring(zone) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'report_*.bmp'\n"
                   "xdotool mousemove 310 230; sleep 0.5\n"
                   "xdotool mousemove 320 240\n"
                   "wait_bar before\n"
                   "xdotool click 1\n"
                   "look plain\n"
                   "[ -f \"$folder/Query.txt\" ] && touch \"$folder/plain-wrote\"\n"
                   "xdotool keydown shift ctrl alt; sleep 0.5\n"
                   "xdotool click 1; sleep 0.5\n"
                   "xdotool keyup shift ctrl alt\n"
                   "reported() {\n"
                   "  seen=\"no desirability equations in Query.txt\"\n"
                   "  grep -qs '| Desirability equation for R' \"$folder/Query.txt\"\n"
                   "}\n"
                   "await '' 'the whole report' reported\n";
        run.looks["plain"] = [](const sScreen&, const fs::path&, std::string&) { return true; };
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
    SKIP_UNLESS_PLAYED(play.run);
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
    for (const char* line : {"| Zoned: ", "| Altitude: ", "| Land value, intrinsic: ", "| Slope: ",
                             "| Powered: no", "| Watered: no", "| Desirability equation for R$"})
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

// The dark pixels of the label of the port dialog's first row.
size_t PortDialogLabel(const sScreen& shot)
{
    return PlayDarkPixels(shot, kPortDialogLabel[0], kPortDialogLabel[1], kPortDialogLabel[2],
                          kPortDialogLabel[3]);
}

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
        sGameRun run{.folderName = "vh-play-port-query",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = EstablishedCityLua() +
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
                   "; sleep 0.5\nxdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 1.5\nxdotool click 1\n";
        };
        run.body = "wait_file 'ports_*.bmp'\n"
                   "xdotool mousemove 320 60\n"
                   "wait_bar before\n" +
                   click(kAirportZoneX, kAirportZoneY) + "look airport\n" +
                   click(kPortDialogOkX, kPortDialogOkY) + "look between\n" +
                   click(kSeaportZoneX, kSeaportZoneY) + "look seaport\n" +
                   click(kPortDialogCancelX, kPortDialogCancelY) + "look closed between\n";
        const tPlayLook dialog =
            LookAll({LookPixel({kZoneDialogX, kZoneDialogY}, kQueryWindowFill),
                     LookAbove("dark pixels of the title", ZoneDialogTitle, 10),
                     LookAbove("dark pixels of the first row", PortDialogLabel, 10)});
        run.looks = {
            {"airport", dialog},
            {"between", LookPixel({kZoneDialogX, kZoneDialogY}, kQueryWindowFill, false)},
            {"seaport",
             LookAll({dialog, LookAboveSince(
                                  "airport", "pixels of the first row unlike the airport's",
                                  [](const sScreen& shot, const sScreen& airport)
                                  {
                                      return PlayChangedPixels(
                                          shot, airport, kPortDialogLabel[0], kPortDialogLabel[1],
                                          kPortDialogLabel[2], kPortDialogLabel[3]);
                                  },
                                  20)})}};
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
        result.snapshots = PlaySnapshotNames(folder);
        return result;
    }();
    return play;
}
const bool kPortQueryPlayPrefetched = PrefetchPlay([] { PortQueryPlay(); });

} // namespace

// A query click on an empty airport zone opens the airport's dialog from the data set's layout,
// which OK closes; a click on the seaport zone beside it then opens the seaport's, with its own
// rows, which Cancel closes.
TEST(PlayTest, QueryClicksOnThePortZonesOpenTheAirportsAndTheSeaportsDialogs)
{
    sPortQueryPlay& play = PortQueryPlay();
    SKIP_UNLESS_PLAYED(play);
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
    EXPECT_NE(play.closed.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill) << "Cancel closes it";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The road connection's dialog as its layout places it: the neighbour's name and the OK button.
constexpr Uint32 kConnectionNameBox[4] = {366, 80, 478, 98};
constexpr Uint32 kConnectionOkX = 434, kConnectionOkY = 248;

// Where the pointer drags the road from, and off the city's west edge to; and where it then
// finds the road's piece on the edge.
constexpr Uint32 kEdgeDragX = 420, kEdgeDragY = 240, kEdgeOffX = 8;
constexpr Uint32 kEdgeRoadX = 165, kEdgeRoadY = 168;

// A stretch of the drag's line, halfway along it.
constexpr Uint32 kPlannedRoadBox[4] = {290, 190, 330, 205};

constexpr Uint32 kPlannedRoadArea =
    (kPlannedRoadBox[2] - kPlannedRoadBox[0]) * (kPlannedRoadBox[3] - kPlannedRoadBox[1]);

// The planned road along the drag in the plan's brown over the grass: where the grass was
// green, red now comes up to green or past it.
size_t PlannedRoadPixels(const sScreen& dragging, const sScreen& before)
{
    size_t planned = 0;
    for (Uint32 y = kPlannedRoadBox[1]; y < kPlannedRoadBox[3]; ++y)
        for (Uint32 x = kPlannedRoadBox[0]; x < kPlannedRoadBox[2]; ++x)
        {
            const Uint32 was = before.At(x, y), now = dragging.At(x, y);
            planned += (was >> 8 & 0xff) > (was >> 16) && (now >> 16) >= (now >> 8 & 0xff);
        }
    return planned;
}

// The dark pixels of the name of what lies beyond the edge in the connection's dialog.
size_t ConnectionName(const sScreen& shot)
{
    return PlayDarkPixels(shot, kConnectionNameBox[0], kConnectionNameBox[1], kConnectionNameBox[2],
                          kConnectionNameBox[3]);
}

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
        sGameRun run{.folderName = "vh-play-edge-query",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = EstablishedCityLua() +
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
        run.body = "wait_file edge.bmp\n" + at(kEdgeDragX + 20, kEdgeDragY) + "; sleep 0.5\n" +
                   at(kEdgeDragX, kEdgeDragY) +
                   "\nwait_bar before\nxdotool mousedown 1; sleep 0.3\n"
                   // West on the screen is left and a little up; in small steps, so that the drag's
                   // last cell is the edge's.
                   "for i in $(seq 4 4 " +
                   std::to_string(kEdgeDragX - kEdgeOffX) + "); do xdotool mousemove $((" +
                   std::to_string(kEdgeDragX) + " - i)) $((" + std::to_string(kEdgeDragY) +
                   " - i * 27 / 96)); sleep 0.02; done\n"
                   "look dragging; xdotool mouseup 1\n"
                   "look question\n" +
                   at(kQuestionYesX, kQuestionYesY) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look built\n"
                   "touch \"$folder/query.go\"\n"
                   "wait_file 'query_*.bmp'\n" +
                   at(kEdgeRoadX, kEdgeRoadY - 10) + "; sleep 0.5\n" + at(kEdgeRoadX, kEdgeRoadY) +
                   "; sleep 1.5\nxdotool click 1\n"
                   "look dialog\n" +
                   at(kConnectionOkX, kConnectionOkY) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look closed\n";
        run.looks = {{"dragging",
                      LookAboveSince("before", "pixels of the planned road's brown over the grass",
                                     PlannedRoadPixels, kPlannedRoadArea / 2)},
                     {"question", LookPixel({kQuestionX, kQuestionY}, kQuestionFill)},
                     {"built", LookPixel({kQuestionX, kQuestionY}, kQuestionFill, false)},
                     {"dialog", LookAll({LookPixel({kZoneDialogX, kZoneDialogY}, kQueryWindowFill),
                                         LookAbove("dark pixels of the title", ZoneDialogTitle, 10),
                                         LookAbove("dark pixels of the name beyond the edge",
                                                   ConnectionName, 30)})},
                     {"closed", LookPixel({kZoneDialogX, kZoneDialogY}, kQueryWindowFill, false)}};
        const sGameRunResult ran = RunGame(run);
        sEdgeQueryPlay result;
        if (!TakeRun(result, ran))
            return result;
        const fs::path& folder = ran.folder;
        result.read = ReadAllShots(folder, {{"before", &result.before},
                                            {"dragging", &result.dragging},
                                            {"question", &result.question},
                                            {"built", &result.built},
                                            {"dialog", &result.dialog},
                                            {"closed", &result.closed}});
        result.snapshots = PlaySnapshotNames(folder);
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
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 2u) << play.log;
    // While the button is held, the planned road lies along the drag in the plan's brown over
    // the grass.
    EXPECT_GT(PlannedRoadPixels(play.dragging, play.before), kPlannedRoadArea / 2)
        << "the planned road along the drag";
    EXPECT_EQ(play.question.At(kQuestionX, kQuestionY), kQuestionFill)
        << "the question " << std::hex << play.question.At(kQuestionX, kQuestionY);
    EXPECT_NE(play.built.At(kQuestionX, kQuestionY), kQuestionFill) << "Yes answers it";
    EXPECT_NE(play.before.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill);
    EXPECT_EQ(play.dialog.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill)
        << "the dialog " << std::hex << play.dialog.At(kZoneDialogX, kZoneDialogY);
    EXPECT_GT(PlayDarkPixels(play.dialog, 182, 48, 300, 68), 10u) << "the title";
    // More than the layout's dash: the name of what lies beyond.
    EXPECT_GT(ConnectionName(play.dialog), 30u) << "the name beyond the edge";
    EXPECT_NE(play.closed.At(kZoneDialogX, kZoneDialogY), kQueryWindowFill) << "OK closes it";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The look that sees the tip's balloon just above the point, across it.
tPlayLook LookTipBy(Uint32 x, Uint32 y)
{
    return [x, y](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const sToolTipBalloon balloon(shot);
        seen = std::to_string(balloon.fill) + " pixels of the balloon, from " +
               std::to_string(balloon.left) + " to " + std::to_string(balloon.right) +
               " across and down to " + std::to_string(balloon.bottom);
        return balloon.fill > 300 && balloon.bottom < y && balloon.left <= x && balloon.right >= x;
    };
}

const sGameRunResult& ToolTipRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-tool-tip",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() + PlayReadyLua() +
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
                   "xdotool mousemove 290 195; sleep 0.3; xdotool mousemove 300 200\n"
                   "wait_bar before\n"
                   "touch \"$folder/tool.go\"\n"
                   "wait_file tool.bmp\n"
                   "look tip\n"
                   "xdotool mousemove 200 140; sleep 0.3; xdotool mousemove 180 130\n"
                   "look moved\n"
                   "touch \"$folder/cancel.go\"\n"
                   "wait_file cancelled.bmp\n"
                   "look gone\n";
        run.looks["tip"] = LookTipBy(300, 200);
        run.looks["moved"] = LookTipBy(180, 130);
        run.looks["gone"] = LookBelow(
            "pixels of the tip's balloon",
            [](const sScreen& shot) { return sToolTipBalloon(shot).fill; }, 1);
        return RunGame(run);
    }();
    return result;
}
const bool kToolTipRunPrefetched = PrefetchPlay([] { ToolTipRun(); });

} // namespace

// With the fire dispatch tool picked, its tip, the units free, stands in a balloon just above
// the pointer in the city view, with its text written in it; the balloon follows the pointer
// when it moves, and goes when the tool is put down. Before the tool there is none.
TEST(PlayTest, TheDispatchToolsTipStandsByThePointerAndFollowsIt)
{
    const sGameRunResult& result = ToolTipRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, tip, moved, gone;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result, {{"before", &before}, {"tip", &tip}, {"moved", &moved}, {"gone", &gone}}));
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
constexpr sPlayDispatchKind kPlayPoliceDispatch{
    "vh-play-police-dispatch", 0x6a4e5003, "DispatchPoliceTool", 80, 190, 0};
constexpr sPlayDispatchKind kPlayFireDispatch{
    "vh-play-fire-dispatch", 0x6a4e5004, nullptr, 170, 240, 16};

// The control bar's God tab, the founded God panel's Emergency button, and the emergency
// panel's Fire button, with a point of that panel's fill below its buttons.
constexpr std::pair<Uint32, Uint32> kPlayGodTab = {53, 450};
constexpr std::pair<Uint32, Uint32> kPlayEmergencyButton = {165, 322};
constexpr std::pair<Uint32, Uint32> kPlayEmergencyFireButton = {355, 406};
constexpr std::pair<Uint32, Uint32> kPlayEmergencyPanelPoint = {248, 422};

// The pixels of the tip's balloon in the earlier shot that the later one has changed: the count
// of units free.
size_t DispatchTipChanged(const sScreen& later, const sScreen& tip)
{
    const sToolTipBalloon shown(tip);
    return shown.fill ? PlayChangedPixels(later, tip, shown.left, shown.top, shown.right + 1,
                                          shown.bottom + 1)
                      : 0;
}

// The clicked place on the road, the station's place on the screen west of it, and where the
// sign is set down.
constexpr Uint32 kDispatchClickX = 395, kDispatchStationX = 305, kDispatchDropX = 250;

// The middle of the marker's colour in the view above the panels; none when there is none.
struct sPlayMarker
{
    size_t count = 0;
    double x = 0, y = 0;

    sPlayMarker(const sScreen& screen, const sPlayDispatchKind& kind)
    {
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < screen.width; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                if (r > 200 && g > kind.greenLow && g < kind.greenHigh && b < 120)
                    ++count, this->x += x, this->y += y;
            }
        if (count)
            this->x /= count, this->y /= count;
    }
};

// The unit's marker in the view's middle rows: the middle of its colour across, -1 without it.
double PlayMarkerX(const sScreen& screen, const sPlayDispatchKind& kind)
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
                white +=
                    (pixel >> 16 & 0xff) > 240 && (pixel >> 8 & 0xff) > 240 && (pixel & 0xff) > 240;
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

// A look that says what it saw in words.
tPlayLook LookSaying(
    std::function<bool(const sScreen& shot, const fs::path& folder, std::ostream& seen)> sees)
{
    return [sees = std::move(sees)](const sScreen& shot, const fs::path& folder, std::string& seen)
    {
        std::ostringstream words;
        const bool seenIt = sees(shot, folder, words);
        seen = words.str();
        return seenIt;
    };
}

// The marker of the unit in the earlier shot, and the ring of the sign standing over the
// clicked place before it was taken up.
double EarlierMarkerX(const fs::path& folder, const char* name, const sPlayDispatchKind& kind)
{
    const sScreen earlier = EarlierShot(folder, name);
    return earlier.width ? PlayMarkerX(earlier, kind) : -1.0;
}
size_t StandingSignWhite(const fs::path& folder, const sPlayDispatchKind& kind)
{
    const sScreen later = EarlierShot(folder, "later");
    return later.width ? sPlaySign(later, kind, kDispatchClickX).white : 0;
}

// What each shot of the dispatch run waits for, as its checks look at it.
std::map<std::string, tPlayLook> DispatchLooks(const sPlayDispatchKind& kind)
{
    const auto markerNear = [&kind](const char* earlier, double from, double to)
    {
        return LookSaying(
            [&kind, earlier, from, to](const sScreen& shot, const fs::path& folder,
                                       std::ostream& seen)
            {
                const sPlayMarker now(shot, kind);
                const double before =
                    earlier ? sPlayMarker(EarlierShot(folder, earlier), kind).x : 0;
                seen << now.count << " pixels of the marker about " << now.x << ", between "
                     << before + from << " and " << before + to << " wanted";
                return now.count > 100 && now.x > before + from && now.x < before + to;
            });
    };
    std::map<std::string, tPlayLook> looks;
    looks["emergency"] = LookPixel(kPlayEmergencyPanelPoint, kPlayPanelFill);
    // The tip over the pointer on the station's road, at (395, 164).
    looks["tip"] = LookSaying(
        [&kind](const sScreen& shot, const fs::path&, std::ostream& seen)
        {
            const sToolTipBalloon tip(shot);
            const size_t marker = sPlayMarker(shot, kind).count;
            seen << tip.fill << " pixels of the tip from " << tip.left << " to " << tip.right
                 << " across and down to " << tip.bottom << ", " << marker << " of a marker";
            return tip.fill > 300 && tip.left <= 395 && tip.right >= 395 && tip.bottom < 164 &&
                   marker == 0;
        });
    // Sent: the tip's units free changed, and the marker stands at the station.
    looks["sent"] =
        LookAll({LookAboveSince("tip", "changed pixels of the tip", DispatchTipChanged, 5),
                 markerNear(nullptr, kDispatchStationX - 25, kDispatchStationX + 25)});
    // The marker goes east toward the clicked place, with the signs of the sent unit over it and
    // of the one at home over the station.
    looks["driving"] = markerNear("sent", 10, 1000);
    looks["later"] =
        LookAll({markerNear("driving", 10, 1000),
                 LookSaying(
                     [&kind](const sScreen& shot, const fs::path&, std::ostream& seen)
                     {
                         const sPlaySign standing(shot, kind, kDispatchClickX),
                             home(shot, kind, kDispatchStationX);
                         seen << standing.plain << " of the sign over the clicked place, "
                              << home.plain << " of the one at home";
                         return standing.plain > 400 && home.plain > 400 && home.number > 8;
                     })});
    looks["hover"] = LookSaying(
        [&kind](const sScreen& shot, const fs::path&, std::ostream& seen)
        {
            const sPlaySign lit(shot, kind, kDispatchClickX);
            seen << lit.lit << " lit pixels of the sign, " << lit.plain << " plain";
            return lit.lit > 300 && lit.plain < 100;
        });
    looks["held"] = LookSaying(
        [&kind](const sScreen& shot, const fs::path& folder, std::ostream& seen)
        {
            const sPlaySign taken(shot, kind, kDispatchClickX);
            seen << taken.plain << " of the sign, " << taken.white << " of its ring";
            return taken.plain > 400 && taken.white > StandingSignWhite(folder, kind) + 80;
        });
    looks["carried"] = LookSaying(
        [&kind](const sScreen& shot, const fs::path& folder, std::ostream& seen)
        {
            const sPlaySign left(shot, kind, kDispatchClickX), arrived(shot, kind, kDispatchDropX);
            seen << left.plain << " of the sign at the clicked place, " << arrived.plain << " and "
                 << arrived.white << " of its ring under the pointer";
            return left.plain < 50 && arrived.plain > 400 &&
                   arrived.white > StandingSignWhite(folder, kind) + 80;
        });
    looks["dropped"] = LookSaying(
        [&kind](const sScreen& shot, const fs::path&, std::ostream& seen)
        {
            const sPlaySign down(shot, kind, kDispatchDropX), home(shot, kind, kDispatchStationX);
            const double marker = PlayMarkerX(shot, kind);
            seen << down.plain << " of the sign set down, " << down.white << " of its ring, "
                 << home.plain << " of the one at home, the marker at " << marker;
            return down.plain > 400 && down.white < 200 && home.plain > 400 && marker > 0;
        });
    // The unit turns west toward the sign and drives on.
    const auto west = [&kind](const char* earlier)
    {
        return LookSaying(
            [&kind, earlier](const sScreen& shot, const fs::path& folder, std::ostream& seen)
            {
                const double was = EarlierMarkerX(folder, earlier, kind),
                             now = PlayMarkerX(shot, kind);
                seen << "the marker at " << now << ", at " << was << " in " << earlier;
                return was > 0 && now > 0 && now < was - 10;
            });
    };
    looks["turned"] = west("dropped");
    looks["back"] = west("turned");
    // Followed: the sign set down has left its place on the screen, the view having moved, and
    // the marker stays about the view's middle while the unit drives on.
    const auto followed = [&kind](const sScreen& shot, std::ostream& seen)
    {
        const double marker = PlayMarkerX(shot, kind);
        const size_t sign = sPlaySign(shot, kind, kDispatchDropX).plain;
        seen << sign << " of the sign where it was set down, the marker at " << marker;
        return sign < 100 && std::abs(marker - shot.width / 2.0) < 50;
    };
    looks["followed"] = LookSaying([followed](const sScreen& shot, const fs::path&,
                                              std::ostream& seen) { return followed(shot, seen); });
    looks["following"] = LookSaying(
        [followed](const sScreen& shot, const fs::path& folder, std::ostream& seen)
        {
            const sScreen earlier = EarlierShot(folder, "followed");
            const size_t moved =
                earlier.width ? PlayChangedPixels(shot, earlier, 0, 0, 640, 300) : 0;
            seen << moved << " pixels of the view changed since followed, ";
            return followed(shot, seen) && moved > 1000;
        });
    return looks;
}

sGameRunResult StationDispatchRun(const sPlayDispatchKind& kind)
{
    sGameRun run{.folderName = kind.folder, .environment = kPlayQuietEnvironment, .pointer = true};
    run.lua = EstablishedCityLua() +
              "vyrapp.PlaceNetwork(\"road\", 16, 32, 48, 32)\n"
              "local lot = vyrapp.PlaceLot(" +
              std::to_string(kind.lot) +
              ", 30, 34, 0)\n"
              "vyrapp.ZurSpeedFast()\n"
              "vyrapp.GameDelay(\"time\", 3000)\n"
              "vyrapp.ZurSpeedMedium()\n"
              "vyrapp.TakeSnapshot(\"ready_\" .. tostring(lot) .. \".bmp\", 0, 0, 64, 48)\n";
    if (kind.tool)
        run.lua += "while not io.open(\"tool.go\") do coroutine.yield() end\n"
                   // No delay after the tool: the script's wait would take the view's focus.
                   "vyrapp." +
                   std::string(kind.tool) +
                   "()\n"
                   "vyrapp.TakeSnapshot(\"tool.bmp\", 0, 0, 64, 48)\n";
    const auto click = [](std::pair<Uint32, Uint32> at)
    { return "xdotool mousemove " + ScreenPoint(at) + "; sleep 0.5; xdotool click 1\n"; };
    const std::string pick =
        kind.tool ? std::string("touch \"$folder/tool.go\"\n"
                                "wait_file tool.bmp\n")
                  : click(kPlayGodTab) + "look god\n" + click(kPlayEmergencyButton) +
                        "look emergency\n" + click(kPlayEmergencyFireButton) +
                        "sleep 1\n"
                        // Straight to the road, so that the tip is not seen on its way there.
                        "xdotool mousemove 395 164\n";
    // A pixel of the dispatches' signs: their own colour strong, the other two far below it.
    const char own = kind.signShift == 16 ? 'r' : 'b', third = kind.signShift == 16 ? 'b' : 'r';
    const std::string sign = std::string(1, own) + ">150/255 && g<" + own + "-80/255 && " + third +
                             "<" + own + "-80/255";
    run.body = "wait_file 'ready_*.bmp'\n"
               "xdotool mousemove 390 160; sleep 0.3; xdotool mousemove 395 164\n"
               "wait_bar before\n" +
               pick +
               "look tip\n"
               "xdotool click 1\n"
               "look sent\n"
               "look driving\n"
               "look later\n"
               // The marker's head, over the clicked place; a press takes it up, and it is
               // carried west along the road past the station and set down there.
               "xdotool mousemove 395 40; sleep 0.3; xdotool mousemove 396 38\n"
               "look hover\n"
               "xdotool click 1\n"
               "look held\n"
               "for x in 380 350 320 290 260 250; do xdotool mousemove $x 30; sleep 0.2; done\n"
               "look carried\n"
               "xdotool click 1\n"
               "look dropped\n"
               "look turned\n"
               "look back\n"
               // Two presses on the marker's head in a row: the camera follows the unit. A
               // loaded machine's frame may part the presses by more than a double click's
               // time; the first then takes the sign up and the second sets it down where it
               // stood, so the pair is pressed again until the sign has left its place.
               // Each pair is given half a minute to send the view after the unit.
               "sign_left() {\n"
               "  shoot pressed && [ \"$(convert \"$folder/pressed.ppm\""
               " -crop 61x80+220+0 +repage -fx '" +
               sign +
               "' -format '%[fx:round(mean*w*h)]'"
               " info:)\" -lt 100 ]\n"
               "}\n"
               "xdotool mousemove 250 30; sleep 1\n"
               "for try in 1 2 3; do\n"
               "  xdotool click --repeat 2 --delay 150 1\n"
               "  within 30 sign_left && break\n"
               "done\n"
               "look followed\n"
               "look following\n";
    run.looks = DispatchLooks(kind);
    run.looks["god"] = LookPlayPanelChanged("before");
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
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before},
                                               {"tip", &tip},
                                               {"sent", &sent},
                                               {"driving", &driving},
                                               {"later", &later}}));
    if (!kind.tool)
    {
        sScreen emergency;
        ASSERT_TRUE(emergency.Read(folder / "emergency.ppm")) << result.log;
        const auto [x, y] = kPlayEmergencyPanelPoint;
        EXPECT_EQ(emergency.At(x, y), kPlayPanelFill)
            << "no emergency panel " << Hex(emergency.At(x, y));
    }
    // A marker is over a hundred pixels of its colour; the station's lamps may show a few.
    EXPECT_LT(sPlayMarker(before, kind).count, 10u);
    EXPECT_LT(sPlayMarker(tip, kind).count, 10u) << "a marker before the click";
    // The tip stands in the same place before and after the click, the pointer having stayed;
    // its text changes with the count of units free.
    const sToolTipBalloon shown(tip), after(sent);
    ASSERT_GT(shown.fill, 300u) << "no tip over the station's road";
    ASSERT_GT(after.fill, 300u);
    EXPECT_EQ(shown.left, after.left);
    EXPECT_EQ(shown.top, after.top);
    const size_t changed = DispatchTipChanged(sent, tip);
    EXPECT_GT(changed, 5u) << "the units free did not change";
    EXPECT_LT(changed, 60u) << "more than a digit changed";
    // The marker goes east, from the station toward the clicked place, and not past it.
    const sPlayMarker first(sent, kind), second(driving, kind), third(later, kind);
    ASSERT_GT(first.count, 100u) << "no marker after the click";
    ASSERT_GT(second.count, 100u);
    ASSERT_GT(third.count, 100u);
    EXPECT_NEAR(first.x, kDispatchStationX, 25);
    EXPECT_GT(second.x, first.x + 10);
    EXPECT_GT(third.x, second.x + 10);
    EXPECT_LT(third.x, kDispatchClickX + 10);
    ExpectCleanRun(result.log, result.errors);
}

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
    for (auto [screen, name] : {std::pair{&later, "later"},
                                {&hover, "hover"},
                                {&held, "held"},
                                {&carried, "carried"},
                                {&dropped, "dropped"},
                                {&turned, "turned"},
                                {&back, "back"},
                                {&followed, "followed"},
                                {&following, "following"}})
        ASSERT_TRUE(screen->Read(folder / (std::string(name) + ".ppm"))) << name << result.log;
    constexpr Uint32 kClickX = kDispatchClickX, kStationX = kDispatchStationX,
                     kDropX = kDispatchDropX;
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
    const double a = PlayMarkerX(dropped, kind), b = PlayMarkerX(turned, kind),
                 c = PlayMarkerX(back, kind);
    ASSERT_GT(a, 0) << "no marker after the drop";
    EXPECT_LT(b, a - 10) << "the unit did not turn west toward the sign";
    EXPECT_LT(c, b - 10);
    EXPECT_GT(c, kDropX - 20) << "the unit drove past the sign";
    // Followed: the sign set down has left its place on the screen, the view having moved,
    // and the marker stays about the view's middle while the unit drives on.
    EXPECT_LT(sPlaySign(followed, kind, kDropX).plain, 100u) << "the view did not move";
    for (const sScreen* screen : {&followed, &following})
        EXPECT_NEAR(PlayMarkerX(*screen, kind), followed.width / 2.0, 50)
            << "the camera does not follow the unit";
    ExpectCleanRun(result.log, result.errors);
}

} // namespace

TEST(PlayTest, ThePoliceDispatchToolSendsACarFromTheStationToTheClickedRoad)
{
    const sGameRunResult& result = PoliceDispatchRun();
    SKIP_UNLESS_PLAYED(result);
    ExpectAUnitSentFromTheStationToTheClickedRoad(result, kPlayPoliceDispatch);
}

TEST(PlayTest, TheFireDispatchToolSendsAnEngineFromTheStationToTheClickedRoad)
{
    const sGameRunResult& result = FireDispatchRun();
    SKIP_UNLESS_PLAYED(result);
    ExpectAUnitSentFromTheStationToTheClickedRoad(result, kPlayFireDispatch);
}

TEST(PlayTest, ThePoliceCarsSignCarriedElsewhereSendsItThereAndTwoPressesFollowIt)
{
    const sGameRunResult& result = PoliceDispatchRun();
    SKIP_UNLESS_PLAYED(result);
    ExpectTheSignCarriedElsewhereSendsTheUnitThereAndTwoPressesFollowIt(result,
                                                                        kPlayPoliceDispatch);
}

TEST(PlayTest, TheFireEnginesSignCarriedElsewhereSendsItThereAndTwoPressesFollowIt)
{
    const sGameRunResult& result = FireDispatchRun();
    SKIP_UNLESS_PLAYED(result);
    ExpectTheSignCarriedElsewhereSendsTheUnitThereAndTwoPressesFollowIt(result, kPlayFireDispatch);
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

// The road's text in the small tip of two lines just above the pointer at (300, 380); a
// building's would open the query balloon.
bool RoadTipShown(const sQueryBalloon& tip)
{
    return tip.fill > 300 && tip.fill < 5000 && tip.bottom < 380 && tip.bottom + 60 > 380;
}

// The balloon over the home, above the pointer at (320, 250), with the title of its residents'
// trips in bold and the line of what they use.
bool HomeBalloonShown(const sQueryBalloon& balloon)
{
    return balloon.fill > 400 && balloon.bottom < 240 && balloon.letters > 150;
}

// The toggles' captions on the route legend, light on their faces or dark: anything but the fill.
size_t RouteLegendCaptions(const sScreen& shot)
{
    size_t captions = 0;
    for (Uint32 y = kRouteLegendTop + 30; y < kRouteLegendTop + 208; ++y)
        for (Uint32 x = kRouteLegendLeft + 8; x < kRouteLegendLeft + 168; ++x)
            captions += shot.At(x, y) != kPlayPanelFill;
    return captions;
}

// A street of homes, shops and works with a power plant and a home placed beside it, grown until
// cars drive and then paused, the view close over the placed home: the traffic query's hovers
// and clicks, the legend folded and back, and last a click on the busy road.
// The homes of the traffic query's grown block that a click tries in turn.
constexpr int kRouteHomes = 5;

const sGameRunResult& TrafficQueryRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-traffic-query",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = EstablishedCityLua() +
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
                  // Ten frames after the click, which the game takes within them and draws
                  // the routes of, however slowly it draws.
                  "  while not io.open(\"clicked\" .. k .. \".go\") do coroutine.yield() end\n"
                  "  for frame = 1, 10 do coroutine.yield() end\n"
                  "  vyrapp.TakeSnapshot(\"home\" .. k .. \"_drawn.bmp\", 0, 0, 64, 48)\n"
                  "end\n";
        run.body = "wait_file 'traffic_*.bmp'\n"
                   "xdotool mousemove 290 370; sleep 0.5\n"
                   "xdotool mousemove 300 380\n"
                   "look road\n"
                   "xdotool mousemove 310 240; sleep 0.5\n"
                   "xdotool mousemove 320 250\n"
                   "look home\n"
                   "xdotool click 1\n"
                   "shoot clicked\n"
                   // The legend's fold button, then the button it folded to.
                   "xdotool mousemove " +
                   std::to_string(kRouteLegendFoldX) + " " + std::to_string(kRouteLegendFoldY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look folded\n"
                   "xdotool mousemove " +
                   std::to_string(kRouteLegendUnfoldX) + " " + std::to_string(kRouteLegendUnfoldY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look unfolded\n"
                   // The busy road's own traffic.
                   "touch \"$folder/road.go\"\n"
                   "wait_file road_ready.bmp\n"
                   "xdotool mousemove 290 370; sleep 0.5\n"
                   "xdotool mousemove 300 380\n"
                   "look roadbefore road\n"
                   "xdotool click 1\n"
                   "look routes\n"
                   // The legend's toggle of the cars.
                   "xdotool mousemove " +
                   std::to_string(kRouteLegendCarsX) + " " + std::to_string(kRouteLegendCarsY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look nocars\n"
                   // The cars back on, and a click on each grown home: which of them draws
                   // routes differs from run to run, so each is shot once the game has drawn
                   // the frames after its click.
                   "xdotool click 1; sleep 1\n"
                   "for k in $(seq 1 " +
                   std::to_string(kRouteHomes) +
                   "); do\n"
                   "  touch \"$folder/home$k.go\"\n"
                   "  wait_file \"home${k}_ready.bmp\"\n"
                   "  xdotool mousemove 310 240; sleep 0.5\n"
                   "  xdotool mousemove 320 250\n"
                   "  shoot before$k\n"
                   "  xdotool click 1\n"
                   "  touch \"$folder/clicked$k.go\"\n"
                   "  wait_file \"home${k}_drawn.bmp\"\n"
                   "  shoot routes$k\n"
                   "done\n";
        const std::pair<Uint32, Uint32> legendFill[] = {{kRouteLegendLeft + 3, 12},
                                                        {kRouteLegendLeft + 3, 270}};
        run.looks = {
            {"road",
             LookAll({LookSaying(
                          [](const sScreen& shot, const fs::path&, std::ostream& seen)
                          {
                              const sQueryBalloon tip(shot);
                              seen << tip.fill << " pixels of the tip down to " << tip.bottom;
                              return RoadTipShown(tip);
                          }),
                      LookPixel(legendFill[0], kPlayPanelFill),
                      LookPixel(legendFill[1], kPlayPanelFill),
                      LookAbove("pixels of the legend's toggles", RouteLegendCaptions, 2000)})},
            {"home", LookSaying(
                         [](const sScreen& shot, const fs::path&, std::ostream& seen)
                         {
                             const sQueryBalloon balloon(shot);
                             seen << balloon.fill << " pixels of the balloon down to "
                                  << balloon.bottom << ", " << balloon.letters << " of letters";
                             return HomeBalloonShown(balloon);
                         })},
            {"folded", LookAll({LookPixel(legendFill[0], kPlayPanelFill, false),
                                LookPixel(legendFill[1], kPlayPanelFill, false),
                                LookPixel({640 - 2 - 88, 3}, kPlayPanelFill)})},
            {"unfolded", LookAll({LookPixel(legendFill[0], kPlayPanelFill),
                                  LookPixel(legendFill[1], kPlayPanelFill)})},
            {"routes",
             LookAboveSince("roadbefore", "pixels of the cars' route lines", RouteCarPixels, 300)},
            {"nocars", LookAll({LookBelowSince("roadbefore", "pixels of the cars' route lines",
                                               RouteCarPixels, 20),
                                LookAboveSince(
                                    "routes", "pixels of route lines gone",
                                    [](const sScreen& shot, const sScreen& routes)
                                    { return RouteCarPixels(routes, shot); },
                                    300)})}};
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    ASSERT_TRUE(fs::exists(folder / "traffic_0.bmp")) << "the home's lot was not placed\n" << log;
    sScreen road, home, clicked;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"road", &road}, {"home", &home}, {"clicked", &clicked}}));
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
    SKIP_UNLESS_PLAYED(result);
    sScreen road, folded, unfolded;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"road", &road}, {"folded", &folded}, {"unfolded", &unfolded}}));
    // A point of the legend's fill left of its title, and one below its last toggle.
    const std::pair<Uint32, Uint32> fill[] = {{kRouteLegendLeft + 3, 12},
                                              {kRouteLegendLeft + 3, 270}};
    for (const auto& [x, y] : fill)
    {
        EXPECT_EQ(road.At(x, y), kPlayPanelFill)
            << x << "," << y << " " << std::hex << road.At(x, y);
        EXPECT_NE(folded.At(x, y), kPlayPanelFill) << x << "," << y << ": folded away";
        EXPECT_EQ(unfolded.At(x, y), kPlayPanelFill) << x << "," << y << ": back";
    }
    // The toggles' captions, light on their faces or dark: anything but the fill.
    EXPECT_GT(RouteLegendCaptions(road), 2000u) << "no toggles";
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
    SKIP_UNLESS_PLAYED(result);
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
    SKIP_UNLESS_PLAYED(result);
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
    SKIP_UNLESS_PLAYED(result);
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

// A tree's sunlit leaves about a point, a light green, lighter than the grass; and a burnt
// tree's twigs and trunk, grey.
size_t PlayTreeLeaves(const sScreen& screen, Uint32 cx, Uint32 cy)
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
}
size_t PlayTreeCharred(const sScreen& screen, Uint32 cx, Uint32 cy)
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
}

// The trees on the screen: the two in the cells east of the plant's lot, which the fire
// burns, and the two three cells west of it.
struct sPlayTree
{
    Uint32 x, y;
    bool burns;
};
constexpr sPlayTree kPlayTrees[] = {
    {392, 207, true}, {372, 245, true}, {83, 117, false}, {62, 153, false}};

// The engine, a red box, and its yellow marker.
bool PlayEngineRed(int r, int g, int b)
{
    return r > 170 && g < 70 && b < 70;
}
bool PlayEngineMarker(int r, int g, int b)
{
    return r > 200 && g > 170 && g < 240 && b < 120;
}

// The engine on the road by the plant, its marker over it.
bool EngineByThePlant(const sPlayFound& engine, const sPlayFound& marker)
{
    return engine.count > 20 && engine.x > 250 && engine.x < 420 && engine.y < 160 &&
           marker.count > 100 && std::abs(marker.x - engine.x) < 60 && marker.y < engine.y;
}

// A fire station and a power plant beside a road, trees beside the plant and farther east, and
// the view close on the plant. The player sets the plant on fire from the God panel's disaster
// menu, and a while later picks the fire dispatch tool and clicks on the burning plant.
const sGameRunResult& FireEngineRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-fire-engine",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .netPort = true};
        run.lua =
            EstablishedCityLua() +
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
        const auto at = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n";
        };
        run.body = "wait_file 'ready_*.bmp'\n"
                   "wait_bar city\n" +
                   at(53, 450) +
                   "xdotool mousemove 400 455\n"
                   "look before\n" +
                   at(kPlayDisastersX, kPlayDisastersY) + at(kPlayFireX, kPlayFireY) +
                   at(290, 185) +
                   "xdotool mousemove 400 455\n"
                   "look burning\n"
                   "net_command 'GetOccupantCount Fire\\n' \"$folder/fires.txt\"\n"
                   "touch \"$folder/tool.go\"\n"
                   "wait_file tool.bmp\n" +
                   at(290, 185) +
                   "shoot sent\n"
                   // The engine on its way there and at its work: a fast machine puts the fire
                   // out while a slow one still has the engine on its way.
                   "look there\n";
        run.looks["before"] = LookPlayPanelChanged("city");
        run.looks["burning"] = LookSaying(
            [](const sScreen& shot, const fs::path&, std::ostream& seen)
            {
                bool burnt = true;
                for (const sPlayTree& tree : kPlayTrees)
                    if (tree.burns)
                    {
                        seen << PlayTreeLeaves(shot, tree.x, tree.y) << " of leaves and "
                             << PlayTreeCharred(shot, tree.x, tree.y) << " charred at " << tree.x
                             << "," << tree.y << "; ";
                        burnt = burnt && PlayTreeLeaves(shot, tree.x, tree.y) == 0 &&
                                PlayTreeCharred(shot, tree.x, tree.y) > 30;
                    }
                return burnt;
            });
        run.looks["there"] = LookSaying(
            [](const sScreen& shot, const fs::path&, std::ostream& seen)
            {
                const sPlayFound engine = PlayFindInView(shot, PlayEngineRed),
                                 marker = PlayFindInView(shot, PlayEngineMarker);
                seen << engine.count << " of the engine about " << engine.x << "," << engine.y
                     << ", " << marker.count << " of the marker about " << marker.x << ","
                     << marker.y;
                return EngineByThePlant(engine, marker);
            });
        return RunGame(run);
    }();
    return result;
}
const bool kFireEngineRunPrefetched = PrefetchPlay([] { FireEngineRun(); });

} // namespace

// The plant set on fire from the disaster menu burns the trees in the cells beside it, and not
// the trees farther off; the fire dispatch tool's click on the burning plant sends an engine
// from the station down the road, its yellow marker coming to the plant.
TEST(PlayTest, AFireAtThePlantBurnsTheTreesBesideItAndAClickSendsAnEngineToIt)
{
    const sGameRunResult& result = FireEngineRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    EXPECT_TRUE(fs::exists(folder / "ready_0_0_4.bmp")) << result.log;
    sScreen before, burning, sent, there;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result, {{"before", &before}, {"burning", &burning}, {"sent", &sent}, {"there", &there}}));
    EXPECT_EQ(ReadAll(folder / "fires.txt").rfind("0 1", 0), 0u) << ReadAll(folder / "fires.txt");
    const auto leaves = PlayTreeLeaves;
    const auto charred = PlayTreeCharred;
    for (const sPlayTree& tree : kPlayTrees)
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
    EXPECT_EQ(PlayFindInView(before, PlayEngineRed).count, 0u);
    EXPECT_EQ(PlayFindInView(burning, PlayEngineMarker).count, 0u);
    const sPlayFound leaving = PlayFindInView(sent, PlayEngineRed);
    EXPECT_TRUE(leaving.count == 0 || leaving.x < 200) << leaving.x;
    const sPlayFound arrived = PlayFindInView(there, PlayEngineRed),
                     label = PlayFindInView(there, PlayEngineMarker);
    EXPECT_TRUE(EngineByThePlant(arrived, label))
        << "the engine about " << arrived.x << "," << arrived.y << ", its marker about " << label.x
        << "," << label.y;
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The disaster's red frame along the view's edges.
size_t FireFrame(const sScreen& screen)
{
    size_t count = 0;
    for (Uint32 y = 10; y < 420; ++y)
        for (Uint32 x : {1u, 3u, screen.width - 4, screen.width - 2})
        {
            const Uint32 pixel = screen.At(x, y);
            count += (pixel >> 16 & 0xff) > 180 && (pixel >> 8 & 0xff) < 70 && (pixel & 0xff) < 60;
        }
    return count;
}

// What the view shows of the city, out of the God panel, its disaster menu and the red frame.
bool InFireView(const sScreen& screen, Uint32 x, Uint32 y)
{
    return x >= 10 && x + 10 < screen.width && y >= 10 && y < 420 && !(x < 205 && y > 300) &&
           !(x >= 88 && x < 150 && y >= 250);
}

// The engine, a red box, at work by the homes.
sPlayFound WorkingEngine(const sScreen& working)
{
    sPlayFound engine;
    for (Uint32 y = 0; y < working.height; ++y)
        for (Uint32 x = 0; x < working.width; ++x)
        {
            const Uint32 pixel = working.At(x, y);
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            if (InFireView(working, x, y) && r > 170 && g < 70 && b < 70)
                ++engine.count, engine.x += x;
        }
    if (engine.count)
        engine.x /= engine.count;
    return engine;
}

// The riot van's violet, redder than the windows', the walkers' and the police car's blues and
// darker than the markers' lilac; and the police's signs' strong blue.
bool PlayRiotVan(int r, int g, int b)
{
    return b > 110 && b > g + 45 && r > g + 12 && r < 110 && r < b - 25;
}
bool PlayPoliceSign(int r, int g, int b)
{
    return b > 190 && b > r + 120 && b > g + 90;
}

// The van come to the spot the police were sent to: below the sign, a little way either side of
// its post.
bool RiotVanAtTheSign(const sPlayFound& van, const sPlayFound& sign)
{
    return van.count > 20 && sign.count > 20 && std::abs(van.x - sign.x) < 70 &&
           van.y > sign.y + 40;
}

// The pixels the test picks about the burning home, which stands at the point the player
// clicked: a little way each side of it, from above its roof to the road in front.
template <typename tPick>
sPlayFound PlayFindByTheHome(const sScreen& screen, const fs::path& folder, tPick pick)
{
    int homeX = 0, homeY = 0;
    std::istringstream(ReadAll(folder / "home.txt")) >> homeX >> homeY;
    sPlayFound found;
    for (int y = std::max(homeY - 150, 10); y < std::min(homeY + 90, 420); ++y)
        for (int x = std::max(homeX - 140, 10); x < std::min(homeX + 140, 630); ++x)
        {
            const Uint32 pixel = screen.At(static_cast<Uint32>(x), static_cast<Uint32>(y));
            if (pick(static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
                     static_cast<int>(pixel & 0xff)))
                ++found.count, found.x += x, found.y += y;
        }
    if (found.count)
        found.x /= found.count, found.y /= found.count;
    return found;
}

// The emergency panel's Police and Fire buttons.
constexpr std::pair<Uint32, Uint32> kPlayEmergencyPoliceButton = {285, 406};

// A grown street of homes, shops and works with a fire station across the road and a police
// station beside it, grown for a season at the fastest speed, then paused with the view close
// over its homes. The player opens the God panel's emergency panel and its disaster menu, sets a
// home on fire, and with the emergency panel's buttons sends the police and an engine to the
// burning home, all while the game stands still; then the city runs on at the fastest speed,
// where the fire's steps and days run fastest against the engine, which keeps its pace at every
// speed, and the script follows the fires through their counts until the last is out. Its
// snapshot's name carries the days the fire burnt, the most fires at once and the ruins left.
const sGameRunResult& GrownFireRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-grown-fire",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .netPort = true};
        run.lua =
            GrownStreetLua("road") +
            // The fire station stands down the road, the police station nearer the homes.
            "vyrapp.PlaceLot(0x6a4e5004, 14, 22, 0)\n"
            "vyrapp.PlaceLot(0x6a4e5003, 11, 22, 0)\n"
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Building", "buildings", 9) +
            // A season, so that the weather sets how readily the city burns, and the
            // flammability's sweep over every cell.
            PassDaysLua(90) +
            "vyrapp.ZurSpeedPause()\n"
            "local function count(kind)\n"
            "  local _, n = vyrapp.GetOccupantCount(kind)\n"
            "  return n\n"
            "end\n"
            "vyrapp.SetViewTarget(\"cell\", 7, 18)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "local props = count(\"Prop\")\n"
            "vyrapp.TakeSnapshot(\"ready_\" .. props .. \".bmp\", 0, 0, 64, 48)\n"
            // A script that waits holds the view's clicks: the player's come first.
            "while not io.open(\"sent.go\") do coroutine.yield() end\n"
            "vyrapp.ZurSpeedFast()\n"
            "local _, lit = vyrapp.GetSimulationDate(\"number\")\n"
            // The fires run on the city's time, which a busy machine plays slower: the wait
            // counts its days, past the most a fire burns unfought.
            "local fires, most, out = count(\"Fire\"), 0, -1\n"
            "while true do\n"
            "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
            "  fires = count(\"Fire\")\n"
            "  if fires > most then most = fires end\n"
            "  if fires == 0 then out = now - lit break end\n"
            "  if now - lit > 400 then break end\n"
            "  vyrapp.GameDelay(\"time\", 100)\n"
            "end\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "vyrapp.TakeSnapshot(\"out_\" .. out .. \"_\" .. most .. \"_\" .. (count(\"Prop\") - "
            "props) .. \".bmp\", 0, 0, 64, 48)\n";
        const auto at = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1.5\n";
        };
        const auto on = [&at](std::pair<Uint32, Uint32> point)
        { return at(point.first, point.second); };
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
            "wait_bar city\n" +
            on(kPlayGodTab) + "xdotool mousemove 400 455\n" + "look before\n" +
            "set -- $(roof before)\n" + on(kPlayEmergencyButton) + "look emergency\n" +
            at(kPlayDisastersX, kPlayDisastersY) + "look menu\n" + at(kPlayFireX, kPlayFireY) +
            // The fire starts on the cell under the click: from the roof down the wall until a
            // click finds the home's own.
            "for dy in 40 25 55 10; do\n"
            "  click_at $1 $(($2 + dy))\n"
            "  ask 'GetOccupantCount Fire\\n' \"$folder/lit.txt\" 20\n"
            "  [ \"$(awk '{print $2}' \"$folder/lit.txt\")\" = 0 ] || break\n"
            "done\n"
            "y=$(($2 + dy))\n"
            "echo $1 $y >\"$folder/home.txt\"\n"
            "xdotool mousemove 400 455\n"
            "look picked\n" +
            on(kPlayEmergencyPoliceButton) + "click_at $1 $y\n" + on(kPlayEmergencyFireButton) +
            "click_at $1 $y\n"
            "xdotool mousemove 400 455\n"
            "touch \"$folder/sent.go\"\n"
            "look police\n"
            "look working\n"
            "wait_file 'out_*.bmp'\n"
            "look after\n";
        run.looks["before"] = LookPlayPanelChanged("city");
        run.looks["emergency"] = LookPixel(kPlayEmergencyPanelPoint, kPlayPanelFill);
        run.looks["menu"] = LookAboveSince(
            "emergency", "changed pixels of the fire's row",
            [](const sScreen& shot, const sScreen& before) {
                return PlayChangedPixels(shot, before, kPlayFireX, kPlayFireY, kPlayFireX + 1,
                                         kPlayFireY + 1);
            },
            0);
        // A disaster picked closes its menu and leaves the emergency panel open; the fire lights
        // the disaster's red frame.
        run.looks["picked"] = LookSaying(
            [](const sScreen& shot, const fs::path& folder, std::ostream& seen)
            {
                const sScreen menu = EarlierShot(folder, "menu");
                const auto [x, y] = kPlayEmergencyPanelPoint;
                seen << FireFrame(shot) << " of the red frame, the panel's point " << std::hex
                     << shot.At(x, y) << ", the menu's icon " << shot.At(kPlayFireX, kPlayFireY)
                     << " against " << menu.At(kPlayFireX, kPlayFireY);
                return menu.width && FireFrame(shot) > 1500 && shot.At(x, y) == kPlayPanelFill &&
                       shot.At(kPlayFireX, kPlayFireY) != menu.At(kPlayFireX, kPlayFireY);
            });
        // The riot van at the burning home, the police's sign over it.
        run.looks["police"] = LookSaying(
            [](const sScreen& shot, const fs::path& folder, std::ostream& seen)
            {
                const sPlayFound van = PlayFindByTheHome(shot, folder, PlayRiotVan),
                                 sign = PlayFindByTheHome(shot, folder, PlayPoliceSign);
                seen << van.count << " of the van about " << van.x << "," << van.y << ", "
                     << sign.count << " of the sign about " << sign.x << "," << sign.y;
                return RiotVanAtTheSign(van, sign);
            });
        run.looks["working"] = LookSaying(
            [](const sScreen& shot, const fs::path& folder, std::ostream& seen)
            {
                int homeX = 0, homeY = 0;
                std::istringstream(ReadAll(folder / "home.txt")) >> homeX >> homeY;
                const sPlayFound engine = WorkingEngine(shot);
                seen << engine.count << " of the engine about " << engine.x << ", the home at "
                     << homeX;
                return engine.count > 20 && std::abs(engine.x - homeX) < 250;
            });
        run.looks["after"] = LookSaying(
            [](const sScreen& shot, const fs::path&, std::ostream& seen)
            {
                seen << FireFrame(shot) << " of the red frame";
                return FireFrame(shot) == 0;
            });
        return RunGame(run);
    }();
    return result;
}
const bool kGrownFireRunPrefetched = PrefetchPlay([] { GrownFireRun(); });

} // namespace

// In a grown city the player sets a home on fire from the God panel's disaster menu, which
// closes after the pick and leaves the emergency panel open beside it; from that panel the
// player sends the police and an engine to the burning home at once. While the fire burns the
// riot van stands at the home under the police's sign, the engine's crew puts the fire out
// before it spreads, and the home still stands: no neighbour caught fire and no ruin is left.
TEST(PlayTest, AHomeSetOnFireIsSavedByTheEngineSentAtOnceWhileTheRiotPoliceStandBy)
{
    const sGameRunResult& result = GrownFireRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::vector<std::string> outs = PlayFilesStarting(folder, "out_");
    ASSERT_EQ(outs.size(), 1u) << result.log;
    int days = -2, most = 0, ruins = -1;
    ASSERT_EQ(std::sscanf(outs[0].c_str(), "out_%d_%d_%d.bmp", &days, &most, &ruins), 3) << outs[0];
    EXPECT_EQ(ReadAll(folder / "lit.txt").rfind("0 1", 0), 0u) << "the click lit one home";
    EXPECT_GE(days, 0) << "the fire was never out";
    EXPECT_LT(days, 365) << "the engine's crew, not the fire's days, put it out";
    EXPECT_EQ(most, 1) << "a neighbour caught fire";
    EXPECT_EQ(ruins, 0) << "a building burnt down";
    sScreen before, picked, police, working, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before},
                                               {"picked", &picked},
                                               {"police", &police},
                                               {"working", &working},
                                               {"after", &after}}));
    int homeX = 0, homeY = 0;
    std::istringstream(ReadAll(folder / "home.txt")) >> homeX >> homeY;
    // The disaster's red frame lines the view while a fire burns and goes with the last.
    EXPECT_EQ(FireFrame(before), 0u);
    EXPECT_GT(FireFrame(picked), 1500u) << "no disaster frame";
    EXPECT_EQ(FireFrame(after), 0u) << "the frame stays after the last fire";
    EXPECT_EQ(picked.At(kPlayEmergencyPanelPoint.first, kPlayEmergencyPanelPoint.second),
              kPlayPanelFill)
        << "the disaster's pick closed the emergency panel";
    const sPlayFound van = PlayFindByTheHome(police, folder, PlayRiotVan),
                     sign = PlayFindByTheHome(police, folder, PlayPoliceSign);
    EXPECT_TRUE(RiotVanAtTheSign(van, sign))
        << van.count << " of the van about " << van.x << "," << van.y << ", " << sign.count
        << " of the sign about " << sign.x << "," << sign.y;
    const sPlayFound engine = WorkingEngine(working);
    ASSERT_GT(engine.count, 20u) << "no engine by the homes";
    EXPECT_NEAR(engine.x, homeX, 250);
    // Where the home stands, above the point clicked on its wall, no charred ruin.
    const auto charred = [homeX, homeY](const sScreen& shot)
    {
        size_t count = 0;
        for (int y = homeY - 70; y < homeY + 5; ++y)
            for (int x = homeX - 35; x < homeX + 35; ++x)
            {
                const Uint32 pixel = shot.At(static_cast<Uint32>(x), static_cast<Uint32>(y));
                const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
                count += r < 70 && g < 62 && b < 58 && r > b;
            }
        return count;
    };
    EXPECT_LT(charred(after), charred(before) + 300) << "a ruin where the home stood";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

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

// The meter's row in the query balloon: the lines of the balloon with empty discs in them, their
// full and empty pixels, where the fill ends and the empty discs begin, and the row's ends.
struct sPlayMeter
{
    size_t full = 0, empty = 0;
    Uint32 fullRight = 0, emptyLeft = ~0u, meterLeft = ~0u, meterRight = 0;

    sPlayMeter(const sScreen& screen, const sQueryBalloon& balloon)
    {
        for (Uint32 y = balloon.top; balloon.fill && y <= balloon.bottom; ++y)
        {
            bool row = false;
            for (Uint32 x = balloon.left; x <= balloon.right; ++x)
                row = row || MeterPixel(screen.At(x, y)) == eMeterPixel::kEmpty;
            for (Uint32 x = balloon.left; row && x <= balloon.right; ++x)
            {
                const eMeterPixel pixel = MeterPixel(screen.At(x, y));
                if (pixel == eMeterPixel::kNone)
                    continue;
                meterLeft = std::min(meterLeft, x), meterRight = std::max(meterRight, x);
                if (pixel == eMeterPixel::kFull)
                    ++full, fullRight = std::max(fullRight, x);
                else if (pixel == eMeterPixel::kEmpty)
                    ++empty, emptyLeft = std::min(emptyLeft, x);
            }
        }
    }
};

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
        sGameRun run{.folderName = "vh-play-query-meter",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        // The homes grow as the city's days pass, which a busy machine plays slowly.
        run.seconds = 600;
        run.lua =
            EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 17, 20, 19)\n"
            "vyrapp.PlaceZone(1, 4, 21, 28, 23)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            // Until eleven homes stand on both sides of the road, for two years of the city at
            // most, and then a week of its days while they draw their power: a few homes take
            // too little of the plant for the meter to show. Without jobs beside them the homes
            // grow only so far, some runs to ten or eleven in the two years.
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Building", "standing", 11, 730) + PassDaysLua(7) +
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
            "vyrapp.Zoom5()\n"
            "vyrapp.QueryTool()\n"
            "vyrapp.GameDelay(\"frames\", 10)\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "vyrapp.TakeSnapshot(\"meter_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        // The script's homes are waited for as long as the run may take.
        run.body = "look_seconds=" + std::to_string(run.seconds / 2) +
                   " wait_file 'meter_*.bmp'\n"
                   "xdotool mousemove 300 200; sleep 0.5\n"
                   "xdotool mousemove 320 220\n"
                   "look screen\n";
        run.looks["screen"] = LookSaying(
            [](const sScreen& shot, const fs::path&, std::ostream& seen)
            {
                const sQueryBalloon balloon(shot);
                const sPlayMeter meter(shot, balloon);
                seen << balloon.fill << " of the balloon, " << meter.full << " of the meter full, "
                     << meter.empty << " empty";
                return balloon.fill > 400 && meter.empty > 0 && meter.full > 20;
            });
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

} // namespace

// Resting on the power plant that homes draw from, the query tool's balloon shows the plant's
// meter: a row of discs filled from the left as far as the homes use the plant, the rest empty,
// because a few homes take far less than the plant gives.
TEST(PlayTest, TheQueryBalloonsMeterFillsWithThePowerThePlantGives)
{
    const sMeterPlay& play = MeterPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_GE(play.buildings, 11u) << "the plant and ten homes at least";
    const sQueryBalloon balloon(play.screen);
    ASSERT_GT(balloon.fill, 400u) << "no balloon over the plant";
    const sPlayMeter meter(play.screen, balloon);
    ASSERT_GT(meter.empty, 0u) << "no meter in the balloon";
    EXPECT_GT(meter.full, 20u) << "the meter shows no fill";
    EXPECT_LT(meter.fullRight, meter.emptyLeft)
        << "the fill runs from the meter's left, the rest empty";
    // Five discs of 16 pixels side by side, each seen through at its edges.
    EXPECT_GE(meter.meterRight - meter.meterLeft, 72u);
    EXPECT_LE(meter.meterRight - meter.meterLeft, 80u);
    ExpectCleanRun(play.log, play.errors);
}
