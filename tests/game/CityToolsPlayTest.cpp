// Plays the city screen's tools: zoning, networks and plants laid by mouse, the menus and their
// balloons, brushes, signs and labels, and the disaster menu.

#include "city/cVYRLot.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace play;

namespace
{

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

} // namespace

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

namespace
{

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

} // namespace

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
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n"
                  // What the placement takes from the funds, in the name of a snapshot; a yield
                  // waits one frame and leaves the game's input to the player.
                  "local before = vyrgame.budget.total_funds()\n"
                  "for frame = 1, 100000 do\n"
                  "  local now = vyrgame.budget.total_funds()\n"
                  "  if now ~= before then\n"
                  "    vyrapp.TakeSnapshot(\"paid_\" .. (before - now) .. \".bmp\", 0, 0, 8, 8)\n"
                  "    break\n"
                  "  end\n"
                  "  coroutine.yield()\n"
                  "end\n";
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
    // The funds fell by the price the menu gives the plant.
    EXPECT_TRUE(fs::exists(folder / "paid_5000.bmp")) << ReadAll(folder / "log.txt");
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

// An established empty city with the view on open ground. The player opens the Mayor panel,
// presses its Water button, takes the water pipe from the menu that opens beside it (its row
// found by its icon among the water buildings) and drags once across the ground; the shell
// shoots the view before the pipe is taken and once the drag is let go. Told by the shell, the
// script counts the pipes below the ground, saves the city, leaves it, opens it again and counts
// them once more; its snapshot is named after the two counts and the save's answer.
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
                   // The pipe's row of the menu, by its blue icon among the water buildings.
                   "shoot listed\n"
                   "row=$(icon_row listed 254 90c8f0 3070b0)\n"
                   "row=${row:-330}\n"
                   "xdotool mousemove 250 $((row - 5)); sleep 0.3; xdotool mousemove 254 $row\n"
                   "sleep 1\n"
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
