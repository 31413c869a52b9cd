// Plays the data maps and graphs: the minimap coloured by land value, growth, police and
// traffic, their legends and buttons, and the money graph.

#include "city/cVYRLot.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// The shots the data-map runs take before and after the presses, on the screen 480 high.
void ReadBeforeAndAfter(const sGameRunResult& result, sScreen& before, sScreen& after)
{
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"after", &after}}));
    ASSERT_EQ(after.height, 480u);
}

// The script's press(id), which clicks the button of that id and answers what the click gave.
const std::string kPressLua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                              "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n";

// Once the city is ready: the shot before the presses, once the city is drawn, the script let
// go on to them, and the shot after, once its snapshot says they are through and the run's look
// "after" sees what they show.
const std::string kPressedShotsBody = "look before\n"
                                      "touch \"$folder/open.go\"\n"
                                      "wait_file 'shown_*.bmp'\n"
                                      "look after\n";

// The minimap, 128 by 128 from (497, 299), looked at every second pixel each way: how many of
// its pixels changed between the shots, and how many lean to red, yellow or green after them,
// never to the grey-green of the plain land.
constexpr size_t kPlayMinimapLooked = 63 * 63;
struct sMinimapChange
{
    size_t changed = 0, tinted = 0, looked = 0;
};

sMinimapChange MinimapChange(const sScreen& before, const sScreen& after);

// The minimap coloured by the data map: three quarters of it changed since the shot before.
tPlayLook LookMinimapChanged()
{
    return LookAboveSince(
        "before", "pixels of the minimap changed",
        [](const sScreen& shot, const sScreen& before)
        { return MinimapChange(before, shot).changed; },
        kPlayMinimapLooked * 3 / 4);
}

sMinimapChange MinimapChange(const sScreen& before, const sScreen& after)
{
    sMinimapChange minimap;
    for (Uint32 y = 300; y < 426; y += 2)
        for (Uint32 x = 498; x < 624; x += 2, ++minimap.looked)
        {
            const Uint32 was = before.At(x, y), now = after.At(x, y);
            const int r = now >> 16 & 0xff, g = now >> 8 & 0xff, b = now & 0xff;
            minimap.changed += was != now;
            minimap.tinted += std::max(r, g) > b + 40;
        }
    return minimap;
}

const sGameRunResult& DatamapRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-datamap", .environment = kPlayQuietEnvironment};
        run.lua = kPressLua + EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("open.go") +
                  "local opened = press(\"0x99887755\")\n"
                  "local chosen = press(\"0x500a\")\n"
                  "local legend = press(\"0x4a32ca92\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"shown_\" .. opened .. \"_\" .. chosen .. \"_\" .. legend\n"
                  "  .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n" + kPressedShotsBody;
        run.looks = {{"before", LookCityScreen()},
                     {"after", LookAll({LookMinimapChanged(), LookAbove(
                                                                  "light pixels of the legend",
                                                                  [](const sScreen& shot) {
                                                                      return LightPixels(
                                                                          shot, 283, 280, 370, 340);
                                                                  },
                                                                  60)})}};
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    EXPECT_EQ(PlayFilesStarting(folder, "shown_"), std::vector<std::string>{"shown_0_0_0.bmp"})
        << log;
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadBeforeAndAfter(result, before, after));
    // The minimap, 128 by 128 from (497, 299): its land shade gives way to the view's colours,
    // which lean to red, yellow or green, never to the grey-green of the plain land.
    const sMinimapChange minimap = MinimapChange(before, after);
    EXPECT_GT(minimap.changed, minimap.looked * 3 / 4) << std::hex << after.At(560, 360);
    EXPECT_GT(minimap.tinted, minimap.looked * 3 / 4) << std::hex << after.At(560, 360);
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
    const size_t text = LightPixels(after, 283, 280, 370, 340);
    EXPECT_GT(text, 60u);
    ExpectCleanRun(log, errors);
}

namespace
{

const sGameRunResult& DatamapGrowthRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-datamap-growth", .environment = kPlayQuietEnvironment};
        run.lua = kPressLua + EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("open.go") +
                  "local opened = press(\"0x99887755\")\n"
                  "local chosen = press(\"0x5005\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"shown_\" .. opened .. \"_\" .. chosen .. \".bmp\", 0, 0, "
                  "64, 48)\n";
        run.body = "wait_file ready.bmp\n" + kPressedShotsBody;
        run.looks = {{"before", LookCityScreen()}, {"after", LookMinimapChanged()}};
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    EXPECT_EQ(PlayFilesStarting(folder, "shown_"), std::vector<std::string>{"shown_0_0.bmp"})
        << log;
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadBeforeAndAfter(result, before, after));
    // The minimap, 128 by 128 from (497, 299): the plain land's grey-green gives way to the
    // ramp's warm colours over every cell, the desirability being painted wherever the
    // developer has a tract.
    const sMinimapChange minimap = MinimapChange(before, after);
    EXPECT_GT(minimap.changed, minimap.looked * 3 / 4) << std::hex << after.At(560, 360);
    EXPECT_GT(minimap.tinted, minimap.looked * 3 / 4) << std::hex << after.At(560, 360);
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
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-datamap-police", .environment = kPlayQuietEnvironment};
        run.lua = kPressLua + EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
                  "local lot = vyrapp.PlaceLot(0x6a4e5003, 30, 34, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.TakeSnapshot(\"ready_\" .. tostring(lot) .. \".bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("open.go") +
                  "local opened = press(\"0x99887755\")\n"
                  "local chosen = press(\"0x5003\")\n"
                  "local legend = press(\"0x4a32ca92\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"shown_\" .. opened .. \"_\" .. chosen .. \"_\" .. legend\n"
                  "  .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'ready_*.bmp'\n" + kPressedShotsBody;
        run.looks = {{"before", LookCityScreen()},
                     {"after", LookAll({LookPlayPanelChanged("before"),
                                        LookAbove(
                                            "light pixels of \"Stations ringed\"",
                                            [](const sScreen& shot)
                                            { return LightPixels(shot, 195, 377, 275, 395); },
                                            20)})}};
        return RunGame(run);
    }();
    return result;
}
const bool kDatamapPoliceRunPrefetched = PrefetchPlay([] { DatamapPoliceRun(); });

} // namespace

// The data maps' police button colours the minimap blue where the station's coverage reaches
// and draws a white ring round the station at its coverage radius, with the station's
// footprint lighter; the ground in the view takes the blue too.
TEST(PlayTest, TheDataMapsPoliceButtonRingsTheStationOnTheMinimap)
{
    const sGameRunResult& result = DatamapPoliceRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    EXPECT_EQ(PlayFilesStarting(folder, "ready_"), std::vector<std::string>{"ready_0.bmp"})
        << log;
    EXPECT_EQ(PlayFilesStarting(folder, "shown_"), std::vector<std::string>{"shown_0_0_0.bmp"})
        << log;
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadBeforeAndAfter(result, before, after));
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
    const size_t extra = LightPixels(after, 195, 377, 275, 395);
    EXPECT_GT(extra, 20u);
    ExpectCleanRun(log, result.errors);
}

namespace
{

// The minimap, 128 by 128 from (497, 299), two pixels a cell: the street runs along cell
// row 20, pixel rows 40 and 41, from cell 4 to cell 28.
constexpr Uint32 kPlayMinimapLeft = 497, kPlayMinimapTop = 299;

// The flow's white dots on the minimap in a series of shots: how many stand off the street (and
// where the first does), the most in one shot, how many places all the shots light, how often a
// shot's dots differ from the one before, and whether a dot steps a cell to four on from one
// shot to the next, the shots being a redraw or two apart.
struct sFlowDots
{
    size_t offStreet = 0;
    std::string firstOff;
    size_t most = 0;
    size_t all = 0;
    size_t moved = 0;
    bool stepped = false;

    sFlowDots(const std::vector<sScreen>& flow, const sScreen& before)
    {
        const auto white = [](Uint32 pixel) { return (pixel & 0xf0f0f0) == 0xf0f0f0; };
        std::vector<std::vector<Uint32>> dots;
        for (const sScreen& shot : flow)
        {
            std::vector<Uint32> at;
            for (Uint32 y = 0; y < 128; ++y)
                for (Uint32 x = 0; x < 128; ++x)
                    if (white(shot.At(kPlayMinimapLeft + x, kPlayMinimapTop + y)) &&
                        !white(before.At(kPlayMinimapLeft + x, kPlayMinimapTop + y)))
                    {
                        if (y != 40 && y != 41 && offStreet++ == 0)
                            firstOff = std::to_string(x) + "," + std::to_string(y);
                        at.push_back(y * 128 + x);
                    }
            dots.push_back(at);
        }
        std::set<Uint32> lit;
        for (size_t i = 0; i < dots.size(); ++i)
        {
            lit.insert(dots[i].begin(), dots[i].end());
            most = std::max(most, dots[i].size());
            moved += i > 0 && dots[i] != dots[i - 1];
            if (i > 0)
                for (const Uint32 was : dots[i - 1])
                    for (const Uint32 now : dots[i])
                    {
                        const int cells = std::abs(static_cast<int>(now % 128 / 2) -
                                                   static_cast<int>(was % 128 / 2));
                        stepped = stepped || (cells >= 1 && cells <= 4);
                    }
        }
        all = lit.size();
    }

    // A street whose cells all light at once and go dark together would show in one shot every
    // dot of the series.
    bool Running() const { return most > 0 && all > most && moved > 0 && stepped; }
};

// The flow shots flow0, flow1, ... that the run took up to the shot, which is the last.
std::vector<sScreen> FlowShots(const fs::path& folder)
{
    std::vector<sScreen> flow;
    for (sScreen shot; shot.Read(folder / ("flow" + std::to_string(flow.size()) + ".ppm"));)
        flow.push_back(shot);
    return flow;
}

// The most flow shots a run takes before it gives up on the dots running on.
constexpr int kPlayFlowShots = 40;

// The street of homes, shops and works that the car run grows, the view close over it, until
// the city counts a few cars; then the data maps' traffic button (the per-street traffic map
// first) and the flow view of all trips, which the script's shell shoots a quarter of a second
// apart until its dots are seen running along the street.
const sGameRunResult& DatamapTrafficRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-datamap-traffic", .environment = kPlayQuietEnvironment};
        run.lua = kPressLua + GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.TakeSnapshot(\"ready_\" .. tostring(cars) .. \".bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("open.go") +
                  "local opened = press(\"0x99887755\")\n"
                  "local traffic = press(\"0x5008\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"grid_\" .. opened .. \"_\" .. traffic .. \".bmp\", 0, 0, "
                  "64, 48)\n" +
                  WaitForFileLua("flow.go") +
                  "local flow = press(\"0x8002\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"flow_\" .. flow .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'ready_*.bmp'\n"
                   "look before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'grid_*.bmp'\n"
                   "look grid\n"
                   "touch \"$folder/flow.go\"\n"
                   "wait_file 'flow_*.bmp'\n"
                   "n=0\n"
                   "flowing() {\n"
                   "  judged flow$n flow && return 0\n"
                   "  n=$((n + 1))\n"
                   "  [ $n -lt " +
                   std::to_string(kPlayFlowShots) +
                   " ] || never=1\n"
                   "  return 1\n"
                   "}\n"
                   "poll=0.25 await '' \"the flow's dots running along the street\" flowing\n";
        run.looks = {
            {"before", LookCityScreen()},
            {"grid",
             LookAll({LookAbove(
                          "light pixels of the legend's title",
                          [](const sScreen& shot) { return LightPixels(shot, 283, 281, 440, 297); },
                          20),
                      LookAbove(
                          "light pixels of the panel's heading",
                          [](const sScreen& shot) { return LightPixels(shot, 13, 281, 90, 297); },
                          20)})},
            {"flow", [](const sScreen&, const fs::path& folder, std::string& seen)
             {
                 const std::vector<sScreen> flow = FlowShots(folder);
                 const sFlowDots dots(flow, EarlierShot(folder, "before"));
                 seen = std::to_string(flow.size()) + " shots, at most " +
                        std::to_string(dots.most) + " dots in one, " + std::to_string(dots.all) +
                        " places lit, " + std::to_string(dots.moved) + " moves, " +
                        (dots.stepped ? "a step" : "no step") + " of a cell to four";
                 return dots.Running();
             }}};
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::vector<std::string> ready = PlayFilesStarting(folder, "ready_");
    ASSERT_EQ(ready.size(), 1u) << log;
    EXPECT_NE(ready[0], "ready_0.bmp") << "no car in the grown city";
    EXPECT_EQ(PlayFilesStarting(folder, "grid_"), std::vector<std::string>{"grid_0_0.bmp"}) << log;
    EXPECT_EQ(PlayFilesStarting(folder, "flow_"), std::vector<std::string>{"flow_0.bmp"}) << log;
    sScreen before, grid;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"grid", &grid}}));
    const std::vector<sScreen> flow = FlowShots(folder);
    ASSERT_FALSE(flow.empty()) << log;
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
    for (const sScreen* screen : {static_cast<const sScreen*>(&grid), &flow.back()})
    {
        const size_t text = LightPixels(*screen, 283, 281, 440, 297);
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
    const size_t heading = LightPixels(grid, 13, 281, 90, 297);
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
    // On the minimap a busy cell's ramp colour lies over the land's green and lightens it; the
    // rows of the lots above the street lose their zones' colours, and the land away from both
    // stays.
    constexpr Uint32 kLeft = kPlayMinimapLeft, kTop = kPlayMinimapTop;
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
    const sFlowDots dots(flow, before);
    EXPECT_EQ(dots.offStreet, 0u) << "dots off the street, the first at " << dots.firstOff;
    EXPECT_GT(dots.most, 0u) << "no dot on the street";
    EXPECT_GT(dots.all, dots.most) << "the street's dots light all at once";
    EXPECT_GT(dots.moved, 0u) << "the dots stand still";
    EXPECT_TRUE(dots.stepped) << "no dot stepped along the street";
    ExpectCleanRun(log, result.errors);
}

namespace
{

// The legend's title, light letters from (283, 281).
size_t LegendTitle(const sScreen& screen)
{
    return LightPixels(screen, 283, 281, 440, 297);
}
constexpr size_t kPlayLegendTitle = 20;

// Whether each channel of the pixel is within the tolerance of the colour's.
bool Near(Uint32 pixel, Uint32 colour, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                     static_cast<int>((colour >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// The panel's fill over the control bar's left end, and how many more of its pixels a shot
// has than the earlier one (none when it has fewer).
size_t PanelFill(const sScreen& screen)
{
    constexpr Uint32 kPanelFill = 0x2e402c;
    size_t count = 0;
    for (Uint32 y = 280; y < 420; y += 2)
        for (Uint32 x = 20; x < 440; x += 2)
            count += screen.At(x, y) == kPanelFill;
    return count;
}
size_t PanelFillGained(const sScreen& shot, const sScreen& earlier)
{
    return PanelFill(shot) > PanelFill(earlier) ? PanelFill(shot) - PanelFill(earlier) : 0;
}
constexpr size_t kPlayPanelGained = 1000;
constexpr size_t kPlayPanelLeft = 100;

// The data maps panel opened over an empty city with a road, then played by the mouse: land
// value and the Legend button beside Close, then traffic and its trips, then Close.
const sGameRunResult& DatamapMouseRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-datamap-mouse",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua =
            EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 16, 31, 48, 31)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n" +
            WaitForFileLua("open.go") +
            "local opened = vyrapp.KWWinClickButton(\"0x99887755\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.TakeSnapshot(\"opened_\" .. tostring(opened) .. \".bmp\", 0, 0, 64, 48)\n";
        // Each click waits for what the one before it shows.
        run.body = "wait_file ready.bmp\n"
                   "look before\n"
                   "touch \"$folder/open.go\"\n"
                   "wait_file 'opened_*.bmp'\n"
                   "look opened\n" +
                   ClickAt(55, 334, "", 1, "0.3") + "look landmap\n" +
                   ClickAt(143, 410, "", 1, "0.3") + "look landvalue\n" +
                   ClickAt(143, 382, "", 1, "0.3") + "look traffic trips\n" +
                   ClickAt(403, 368, "", 1, "0.3") + "look trips\n" +
                   ClickAt(55, 410, "", 1, "0.3") + "look closed\n";
        const auto swatch = [](Uint32 colour)
        {
            return [colour](const sScreen& shot, const fs::path&, std::string& seen)
            {
                seen = "the legend's first swatch in " + Hex(shot.At(388, 308)) + ", " +
                       std::to_string(LegendTitle(shot)) + " light pixels of its title";
                return LegendTitle(shot) > kPlayLegendTitle && Near(shot.At(388, 308), colour, 24);
            };
        };
        const auto minimap = [](bool coloured)
        {
            return [coloured](const sScreen& shot, const fs::path& folder, std::string& seen)
            {
                const size_t changed = MinimapChange(EarlierShot(folder, "before"), shot).changed;
                seen = std::to_string(changed) + " pixels of the minimap changed";
                return coloured ? changed > kPlayMinimapLooked * 3 / 4
                                : changed < kPlayMinimapLooked / 10;
            };
        };
        run.looks = {
            {"before", LookCityScreen()},
            {"opened",
             LookAll({minimap(false), LookAboveSince("before", "more pixels of the panel's fill",
                                                     PanelFillGained, kPlayPanelGained)})},
            {"landmap", minimap(true)},
            {"landvalue", swatch(0xc02818)},
            {"trips", swatch(0x40c040)},
            {"closed",
             LookAll({minimap(false), LookBelowSince("before", "more pixels of the panel's fill",
                                                     PanelFillGained, kPlayPanelLeft)})}};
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    EXPECT_EQ(PlayFilesStarting(folder, "opened_"), std::vector<std::string>{"opened_0.bmp"})
        << log;
    sScreen before, opened, landValue, trips, closed;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(opened.Read(folder / "opened.ppm")) << log;
    ASSERT_TRUE(landValue.Read(folder / "landvalue.ppm")) << log;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"trips", &trips}, {"closed", &closed}}));
    // How much of the minimap differs from the city's plain minimap.
    const auto changed = [&before](const sScreen& screen)
    { return MinimapChange(before, screen).changed; };
    EXPECT_LT(changed(opened), kPlayMinimapLooked / 10);
    EXPECT_GT(changed(landValue), kPlayMinimapLooked * 3 / 4);
    EXPECT_LT(changed(closed), kPlayMinimapLooked / 10);
    EXPECT_GT(LegendTitle(landValue), kPlayLegendTitle);
    EXPECT_GT(LegendTitle(trips), kPlayLegendTitle);
    // The first swatch: land value's low red, then the trips' light green.
    EXPECT_TRUE(Near(landValue.At(388, 308), 0xc02818, 24)) << std::hex << landValue.At(388, 308);
    EXPECT_TRUE(Near(trips.At(388, 308), 0x40c040, 24)) << std::hex << trips.At(388, 308);
    // The panel's fill over the control bar's left end, then gone.
    EXPECT_GT(PanelFill(opened), PanelFill(before) + kPlayPanelGained);
    EXPECT_LT(PanelFill(closed), PanelFill(before) + kPlayPanelLeft);
    ExpectCleanRun(log, result.errors);
}

namespace
{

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

// The graph page, 480 by 215, stands 10 pixels from the right edge and 8 from the top; its
// chart is 472 by 182 from (4, 4), the plot from (45, 20) to (362, 162) of it.
constexpr Uint32 kPlayGraphTop = 8;
Uint32 GraphLeft(const sScreen& shot)
{
    return shot.width - 490;
}
size_t GraphsChart(const sScreen& shot, Uint32 colour, int tolerance)
{
    const Uint32 left = GraphLeft(shot);
    return GraphsNear(shot, left, kPlayGraphTop, left + 480, kPlayGraphTop + 186, colour,
                      tolerance);
}
constexpr size_t kPlayChartBackground = 5000;
constexpr size_t kPlayChartPlot = 20000;

// The funds' dark green line across the plot.
size_t GraphsFunds(const sScreen& shot)
{
    const Uint32 left = GraphLeft(shot);
    return GraphsNear(shot, left + 49, kPlayGraphTop + 24, left + 366, kPlayGraphTop + 167,
                      0x1e6e3c, 40);
}
constexpr size_t kPlayFundsLine = 60;
constexpr size_t kPlayFundsGone = 10;

// The pixels of the span's label at the slider's right that differ between the shots.
size_t GraphsSpanChanged(const sScreen& shot, const sScreen& earlier)
{
    const Uint32 left = GraphLeft(shot);
    size_t changed = 0;
    for (Uint32 y = kPlayGraphTop + 190; y < kPlayGraphTop + 210; ++y)
        for (Uint32 x = left + 328; x < left + 476; ++x)
            changed += shot.At(x, y) != earlier.At(x, y);
    return changed;
}
constexpr size_t kPlaySpanChanged = 20;

const sGameRunResult& GraphsRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-graphs", .environment = kPlayQuietEnvironment};
        run.lua = EstablishedCityLua() +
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
                   "look money\n" +
                   ClickAt(526, 40, "") +
                   "look unchecked\n"
                   "xdotool mousemove 325 208; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 400 208; sleep 0.3\n"
                   "xdotool mousemove 480 208; sleep 0.3\n"
                   "xdotool mouseup 1\n"
                   "look range\n";
        run.looks = {
            {"money",
             LookAll({LookAbove(
                          "pixels of the chart's background",
                          [](const sScreen& shot) { return GraphsChart(shot, 0xdae0e5, 2); },
                          kPlayChartBackground),
                      LookAbove(
                          "pixels of its plot",
                          [](const sScreen& shot) { return GraphsChart(shot, 0xeff3f7, 2); },
                          kPlayChartPlot),
                      LookAbove("pixels of the funds' line", GraphsFunds, kPlayFundsLine)})},
            {"unchecked", LookBelow("pixels of the funds' line", GraphsFunds, kPlayFundsGone)},
            {"range", LookAboveSince("money", "pixels of the span's label changed",
                                     GraphsSpanChanged, kPlaySpanChanged)}};
        return RunGame(run);
    }();
    return result;
}
const bool kGraphsRunPrefetched = PrefetchPlay([] { GraphsRun(); });

} // namespace

// A founded city's Mayor panel opens the graph window with its Graphs button; the Money graph
// draws the funds as a line on the chart's pale plot, at the view's top right; the funds' check
// box takes their line off, and dragging the time span slider to its end relabels the span.
TEST(PlayTest, TheGraphWindowDrawsTheCitysMoneyOverTheChosenTimeSpan)
{
    const sGameRunResult& result = GraphsRun();
    SKIP_UNLESS_PLAYED(result);
    const std::string& log = result.log;
    sScreen money, unchecked, range;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"money", &money}, {"unchecked", &unchecked}, {"range", &range}}));
    EXPECT_GT(GraphsChart(money, 0xdae0e5, 2), kPlayChartBackground) << "the chart's background";
    EXPECT_GT(GraphsChart(money, 0xeff3f7, 2), kPlayChartPlot) << "the chart's plot";
    EXPECT_GT(GraphsFunds(money), kPlayFundsLine) << "the funds' line";
    EXPECT_LT(GraphsFunds(unchecked), kPlayFundsGone)
        << "the funds' line after its check box was switched off";
    // The span's label at the slider's right changed with it.
    EXPECT_GT(GraphsSpanChanged(range, money), kPlaySpanChanged) << "the span's label";
    ExpectCleanRun(log, result.errors);
}
