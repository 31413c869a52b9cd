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
        EmptyCityLua() +
            "local road = vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
            "local zone, cost = vyrapp.PlaceZone(1, 10, 11, 30, 14)\n"
            "local moved = vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "local read, x, z = vyrapp.GetViewTarget(\"cell\")\n"
            "local drag = vyrapp.PlaceNetwork(\"road\", 12, 12, 16, 12, true)\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "local paid = (cost or 0) > 0 and \"paid\" or \"free\"\n"
            "vyrapp.TakeSnapshot(\"built_\" .. road .. \"_\" .. zone .. \"_\" .. paid .. \"_\" .. "
            "moved\n"
            "  .. \"_\" .. read .. \"_\" .. tostring(x) .. \"_\" .. tostring(z) .. \"_\" .. drag\n"
            "  .. \".bmp\", 0, 0, 640, 480)\n",
        0, "", "",
        {{"screen",
          LookAll({LookCityScreen(), [](const sScreen& shot, const fs::path&, std::string& seen)
                   {
                       seen = "below the middle " + Hex(shot.At(320, 260));
                       return Grassy(shot.At(320, 260));
                   }})}});
    return play;
}
const bool kBuildPlayPrefetched = PrefetchPlay([] { BuildPlay(); });

} // namespace

// The city commands build under a script: the road is laid, the block zoned and paid for, the
// view centred on cell (20, 12), and the script's own snapshot of the screen written.
TEST(PlayTest, AScriptLaysARoadAndZonesABlockInItsCity)
{
    sCityPlay& play = BuildPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"built_0_0_paid_0_0_20_12_2.bmp"})
        << play.log;
    // The view still shows the city's ground: centred on a cell near the city's edge, the ground
    // lies from the middle down, and the screen above it lies beyond the city.
    EXPECT_TRUE(Grassy(play.screen.At(320, 260))) << std::hex << play.screen.At(320, 260);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The pixels of the funds on the control bar that differ from the earlier shot's.
size_t FundsChangedPixels(const sScreen& shot, const sScreen& before)
{
    return PlayChangedPixels(shot, before, 496, 456, 580, 474);
}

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

// The zone-coloured pixels of the minimap that the later shot no longer has.
size_t MinimapZonePixelsGone(const sScreen& later, const sScreen& before)
{
    const size_t had = MinimapZonePixels(before), has = MinimapZonePixels(later);
    return had > has ? had - has : 0;
}

const sGameRunResult& DezoneRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{
            .folderName = "vh-play-dezone", .environment = kPlayQuietEnvironment, .pointer = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                  "vyrapp.PlaceZone(7, 10, 11, 30, 14)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n" +
                  PlayReadyLua();
        // The Mayor tab, then the panel's De-zone button, then a drag down across the block in the
        // middle of the view.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look before\n" +
                   ClickAt(31, 375) +
                   "xdotool mousemove 150 110; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 300 200; sleep 0.3; xdotool mousemove 450 280; sleep 0.5\n"
                   "xdotool mouseup 1\n"
                   "look after\n";
        run.looks["before"] =
            LookAll({LookPixel(kPlayMayorPanelPoint, kPlayPanelFill),
                     LookAbove("zoned pixels on the minimap", MinimapZonePixels, 250)});
        run.looks["after"] = LookAboveSince("before", "zoned pixels gone from the minimap",
                                            MinimapZonePixelsGone, 16);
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
    SKIP_UNLESS_PLAYED(result);
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before;
    sScreen after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"after", &after}}));
    // The Mayor panel is open, its fill beside its buttons.
    EXPECT_EQ(before.At(kPlayMayorPanelPoint.first, kPlayMayorPanelPoint.second), kPlayPanelFill);
    // Twenty-one by four cells of zone, two by two pixels each on the minimap.
    const size_t zoned = MinimapZonePixels(before);
    EXPECT_GT(zoned, 250u);
    // The drag crosses the block's four rows over several columns, whose cells lose their zone.
    EXPECT_GT(MinimapZonePixelsGone(after, before), 16u) << MinimapZonePixels(after);
    EXPECT_GT(MinimapZonePixels(after), 0u) << "only the dragged cells";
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

// The homes menu's hovered first button shows its green icon.
bool HomesIconGreen(const sScreen& menu)
{
    const Uint32 button = menu.At(223, 267);
    return static_cast<int>(button >> 8 & 0xff) > static_cast<int>(button >> 16 & 0xff) + 40;
}

// The pixels of the minimap that differ from the earlier shot's.
size_t MinimapChangedPixels(const sScreen& shot, const sScreen& before)
{
    return PlayChangedPixels(shot, before, 498, 300, 625, 427);
}

const sGameRunResult& HomesMenuRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-homes-menu",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = RoadSideCityLua() + PlayReadyLua();
        // The Mayor tab, the Homes button at the panel's right, the menu's first button (the
        // menu opens above the button, to its right), then a drag across the cells by the road.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look before\n" +
                   ClickAt(143, 318) +
                   "xdotool mousemove 219 264; sleep 0.3; xdotool mousemove 223 267\n"
                   "look menu\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 150 110; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 300 200; sleep 0.3; xdotool mousemove 450 280; sleep 0.5\n"
                   "xdotool mouseup 1\n"
                   "look after\n";
        run.looks["before"] = LookPixel(kPlayMayorPanelPoint, kPlayPanelFill);
        run.looks["menu"] = LookAll(
            {LookAbove(
                 "hovered buttons with the green icon",
                 [](const sScreen& shot) { return HomesIconGreen(shot); }, 0),
             LookAbove(
                 "pixels of the balloon beside the menu",
                 [](const sScreen& shot) { return PlayMenuBalloon(shot, 251, 200, 640, 320).fill; },
                 1500)});
        run.looks["after"] =
            LookAboveSince("before", "changed pixels of the minimap", MinimapChangedPixels, 40);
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
    SKIP_UNLESS_PLAYED(result);
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before;
    sScreen menu;
    sScreen after;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"menu", &menu}, {"after", &after}}));
    // The hovered first button shows its green icon.
    EXPECT_TRUE(HomesIconGreen(menu)) << Hex(menu.At(223, 267));
    // The minimap had no zone before and shows the dragged cells' zone after.
    EXPECT_GT(MinimapChangedPixels(after, before), 40u);
    ExpectCleanRun(log, errors);
}

// The hovered button's balloon opens right of the menu's column, its name written in it; before
// the menu opened nothing there had the balloon's fill.
TEST(PlayTest, TheHomesMenusHoveredButtonIsNamedInABalloonBesideTheMenu)
{
    const sGameRunResult& result = HomesMenuRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before;
    sScreen menu;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"menu", &menu}}));
    // The menu's column ends left of x 252; the balloon's body is sought right of it, level
    // with the hovered first button.
    EXPECT_EQ(PlayMenuBalloon(before, 252, 200, 640, 320).fill, 0u);
    const sPlayMenuBalloon balloon = PlayMenuBalloon(menu, 252, 200, 640, 320);
    ASSERT_GT(balloon.fill, 1500u) << "no balloon beside the menu";
    EXPECT_LT(balloon.left, 280u) << "the balloon starts beside the column";
    EXPECT_LE(balloon.top, 270u);
    EXPECT_GE(balloon.bottom, 270u) << "level with the hovered button";
    EXPECT_GT(PlayDarkPixels(menu, balloon.left, balloon.top, balloon.right, balloon.bottom), 60u)
        << "the name";
}

namespace
{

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

// The cream of the tool tip's balloon above the control bar.
size_t TipBalloonFill(const sScreen& shot)
{
    return sToolTipBalloon(shot).fill;
}

// The text of the balloon's body: the bands of rows above the frame's lower edge, dark from
// side to side, that hold letters away from its rounded sides, and the body's height down to
// that edge; the tail below is none of it. A line of text makes a body of about 18 rows.
struct sBalloonText
{
    Uint32 lines = 0;
    Uint32 height = 0;
};
sBalloonText BalloonText(const sScreen& shot, const sToolTipBalloon& balloon)
{
    sBalloonText text;
    bool inLine = false;
    const Uint32 width = balloon.right - balloon.left;
    for (Uint32 y = balloon.top; balloon.fill && y <= balloon.bottom; ++y)
    {
        Uint32 dark = 0;
        for (Uint32 x = balloon.left + 14; x + 14 <= balloon.right; ++x)
        {
            const Uint32 pixel = shot.At(x, y);
            dark +=
                (pixel >> 16 & 0xff) < 0x80 && (pixel >> 8 & 0xff) < 0x80 && (pixel & 0xff) < 0x80;
        }
        text.height = y - balloon.top;
        if (dark * 5 >= width * 3)
            break;
        const bool letters = dark >= 2;
        text.lines += letters && !inLine;
        inLine = letters;
    }
    return text;
}

// The player's drags across the placed plant with a road, a pipe and a power line: where each
// starts and ends, level on the screen, and the tool the script takes up for it.
struct sAcrossPlant
{
    const char* look;
    const char* tool;
};
const sAcrossPlant kAcrossPlant[] = {
    {"road", "RoadTool"}, {"pipe", "PipesTool"}, {"line", "PowerLinesTool"}};

const sGameRunResult& PlopTipRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-plop-tip",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        // Told by the shell, the script puts the building tool down once the plant is paid for
        // and takes up each network's tool in turn.
        run.lua = RoadSideCityLua() + PlayReadyLua() +
                  "local before = vyrgame.budget.total_funds()\n"
                  "while vyrgame.budget.total_funds() == before do coroutine.yield() end\n"
                  "vyrapp.Cancel()\n"
                  "vyrapp.TakeSnapshot(\"paid.bmp\", 0, 0, 8, 8)\n";
        for (const sAcrossPlant& drag : kAcrossPlant)
            run.lua += std::string("while not io.open(\"") + drag.look +
                       ".go\") do coroutine.yield() end\n"
                       "vyrapp." +
                       drag.tool + "()\nvyrapp.TakeSnapshot(\"" + drag.look +
                       ".bmp\", 0, 0, 8, 8)\n";
        // The Mayor panel's power plant menu and its dearer plant, as a player picks them; the
        // pointer then goes onto the road, top left, and back onto the open ground below it,
        // where the plant fits and is placed. Then each network is dragged across the plant
        // from the open ground on its left to that on its right, shot while the button is held.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look panel\n" +
                   ClickAt(143, 394) +
                   "xdotool mousemove 214 390; sleep 0.3; xdotool mousemove 218 396; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 50 70; sleep 0.3; xdotool mousemove 40 60\n"
                   "look outside\n"
                   "xdotool mousemove 290 235; sleep 0.3; xdotool mousemove 300 240\n"
                   "look fits\n"
                   "xdotool click 1\n"
                   "wait_file paid.bmp\n";
        for (const sAcrossPlant& drag : kAcrossPlant)
            run.body += std::string("touch \"$folder/") + drag.look +
                        ".go\"\n"
                        "wait_file " +
                        drag.look +
                        ".bmp\n"
                        "xdotool mousemove 190 200; sleep 0.3; xdotool mousemove 200 200; "
                        "sleep 0.5\n"
                        "xdotool mousedown 1; sleep 0.3\n"
                        "for x in 240 280 320 360 400 440; do xdotool mousemove $x 200; "
                        "sleep 0.3; done\n"
                        "look " +
                        drag.look + "\nxdotool mouseup 1; sleep 0.5\n";
        run.looks["panel"] = LookPixel(kPlayMayorPanelPoint, kPlayPanelFill);
        run.looks["outside"] = LookAbove("pixels of the tip's balloon", TipBalloonFill, 300);
        run.looks["fits"] = LookBelow("pixels of the tip's balloon", TipBalloonFill, 1);
        for (const sAcrossPlant& drag : kAcrossPlant)
            run.looks[drag.look] =
                LookAbove("pixels of the refusal's balloon", TipBalloonFill, 300);
        return RunGame(run);
    }();
    return result;
}
const bool kPlopTipRunPrefetched = PrefetchPlay([] { PlopTipRun(); });

} // namespace

// With a power plant picked from the Mayor panel's menu, the pointer on the road brings up the
// building tool's tip, what is in the plant's way, in a balloon by the pointer near the screen's
// top, without a price, as the plant has no place there to be priced; over open ground, where
// the plant fits, the tool has nothing to tell and the balloon goes.
TEST(PlayTest, ThePlantsTipTellsWhatIsInItsWayAndGoesWhereItFits)
{
    const sGameRunResult& result = PlopTipRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen outside, fits;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"outside", &outside}, {"fits", &fits}}));
    const sToolTipBalloon balloon(outside);
    EXPECT_GT(balloon.fill, 300u) << "no balloon on the road";
    EXPECT_LT(balloon.top, 120u) << "by the pointer";
    EXPECT_LE(balloon.left, 40u);
    EXPECT_GE(balloon.right, 40u);
    const sBalloonText text = BalloonText(outside, balloon);
    EXPECT_EQ(text.lines, 1u) << "the reason alone";
    EXPECT_LT(text.height, 24u) << "one line high";
    EXPECT_GT(balloon.letters, 60u) << "the balloon has no text";
    EXPECT_EQ(sToolTipBalloon(fits).fill, 0u) << "a balloon where the plant fits";
    ExpectCleanRun(result.log, result.errors);
}

// Once the dear plant is placed, a road, a pipe and a power line dragged across it are each
// refused with their reason in a balloon by the pointer, one line with no price: neither the
// plant's price that the building tool left nor one of the refused path; and no price label
// shows by the pointer.
TEST(PlayTest, ADragRefusedAcrossAPlantTellsItsReasonWithoutAnotherToolsPrice)
{
    const sGameRunResult& result = PlopTipRun();
    SKIP_UNLESS_PLAYED(result);
    for (const sAcrossPlant& drag : kAcrossPlant)
    {
        SCOPED_TRACE(drag.look);
        sScreen held;
        ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{drag.look, &held}}));
        const sToolTipBalloon balloon(held);
        ASSERT_GT(balloon.fill, 300u) << "no balloon";
        EXPECT_GT(balloon.letters, 40u) << "the balloon has no text";
        const sBalloonText text = BalloonText(held, balloon);
        EXPECT_EQ(text.lines, 1u) << "the reason alone";
        EXPECT_LT(text.height, 24u) << "one line high";
        EXPECT_EQ(PlayLabelYellow(held), 0u) << "a price by the pointer";
    }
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

// The zone's colour on the ground under and around the zoning drag.
size_t ZoneDragPixels(const sScreen& screen)
{
    return ViewPixels(screen, 260, 130, 420, 190, ViewZoneGreen);
}

// Closer in, the asphalt of the road where the bulldozer crosses it.
size_t BulldozedRoadPixels(const sScreen& screen)
{
    return ViewPixels(screen, 300, 130, 400, 175, ViewRoadGrey);
}

const sGameRunResult& ZoneBulldozeRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-zone-bulldoze",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() +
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
                   "wait_bar before\n"
                   "xdotool mousemove 290 145; sleep 0.5; xdotool mousemove 300 150; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 330 160; sleep 0.3; xdotool mousemove 360 170; sleep 0.5\n"
                   "xdotool mouseup 1\n"
                   // The lots come with the zone developer's next pass.
                   "wait_count zoned 260 130 160 60 'g>=r+50/255 && g>=110/255' -gt 150\n"
                   "touch \"$folder/dezone.go\"\n"
                   "wait_file dezoned.bmp\n"
                   "look dezoned\n"
                   "touch \"$folder/bulldoze.go\"\n"
                   "wait_file bulldozer.bmp\n"
                   "look road\n"
                   "xdotool mousemove 300 148; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 350 163; sleep 0.3; xdotool mousemove 400 178; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 100 250\n"
                   "look after\n";
        run.looks["dezoned"] = LookBelow("zone-coloured pixels about the drag", ZoneDragPixels, 10);
        run.looks["road"] = LookAbove("asphalt pixels of the road", BulldozedRoadPixels, 1000);
        run.looks["after"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen road = EarlierShot(folder, "road");
            const size_t left = BulldozedRoadPixels(shot), had = BulldozedRoadPixels(road);
            if (road.width != shot.width)
                return false;
            const size_t funds = FundsChangedPixels(shot, road);
            seen = std::to_string(left) + " of the road's " + std::to_string(had) +
                   " asphalt pixels, " + std::to_string(funds) + " changed pixels of the funds";
            return left * 4 < had && funds > 0;
        };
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
    SKIP_UNLESS_PLAYED(result);
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before, zoned, dezoned, road, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before},
                                               {"zoned", &zoned},
                                               {"dezoned", &dezoned},
                                               {"road", &road},
                                               {"after", &after}}));
    // The ground under and around the zoning drag.
    EXPECT_EQ(ZoneDragPixels(before), 0u);
    EXPECT_GT(ZoneDragPixels(zoned), 150u) << "the dragged cells show no zone colour";
    EXPECT_LT(ZoneDragPixels(dezoned), 10u) << "de-zoned cells keep their zone colour";
    // Closer in, the road where the bulldozer crossed it.
    EXPECT_GT(BulldozedRoadPixels(road), 1000u);
    EXPECT_LT(BulldozedRoadPixels(after) * 4, BulldozedRoadPixels(road))
        << BulldozedRoadPixels(after) << " of " << BulldozedRoadPixels(road);
    // The funds are drawn anew on the control bar.
    EXPECT_GT(FundsChangedPixels(after, road), 0u) << "the funds did not change";
    ExpectCleanRun(log, errors);
}

namespace
{

// The low-density commercial zone's blue, as the view shows it over the grass: blue above both
// other channels, which neither the grass, the road nor the planned streets' brown ever is.
bool ViewCommerceBlue(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b > g + 8 && b > r + 24;
}

// The planned lots' dark edges in that colour: dark, still bluer than red.
bool ViewCommerceEdge(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::max({r, g, b}) < 0x50 && b > r + 8;
}

// The player, on the full HD screen, drags the low-density commercial zone across the ground
// beside a scripted road and holds the button until the zone developer shows the lots it would
// lay out there.
const sGameRunResult& ZonePreviewRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-zone-preview",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .screen = "1920x1080x24"};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 14)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.ZoneLowCommercialTool()\n" +
                  PlayReadyLua();
        run.body = "wait_file ready.bmp\n"
                   "wait_ground before\n" +
                   ApproachAt(900, 440) +
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 1000 500; sleep 0.3; xdotool mousemove 1150 560\n"
                   "wait_count drag 800 380 600 240 'b>g+8/255 && b>r+24/255' -gt 4000\n"
                   "xdotool mouseup 1\n";
        return RunGame(run);
    }();
    return result;
}
const bool kZonePreviewRunPrefetched = PrefetchPlay([] { ZonePreviewRun(); });

} // namespace

// While a zone is dragged, the zone developer's preview shows the lots it would lay out beside
// the planned streets, in the zone's colour with their edges drawn dark; before the drag the
// view holds none of that colour.
TEST(PlayTest, AZoneDragShowsThePlannedLotsInTheZonesColour)
{
    const sGameRunResult& result = ZonePreviewRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, drag;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"drag", &drag}}));
    ASSERT_EQ(drag.width, 1920u) << result.log;
    const auto count = [](const sScreen& screen, bool (*test)(Uint32))
    { return ViewPixels(screen, 800, 380, 1400, 620, test); };
    EXPECT_EQ(count(before, ViewCommerceBlue), 0u);
    EXPECT_GT(count(drag, ViewCommerceBlue), 4000u) << "the planned lots in the zone's blue";
    EXPECT_GT(count(drag, ViewCommerceEdge), 300u) << "the planned lots' dark edges";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The power menu's hovered plant button shows the plant's orange icon.
bool PlantIconOrange(const sScreen& menu)
{
    // The plant drawn on its icon, whose walls are of brick.
    for (Uint32 y = 378; y < 414; ++y)
        for (Uint32 x = 200; x < 236; ++x)
        {
            const Uint32 pixel = menu.At(x, y);
            if (static_cast<int>(pixel >> 16 & 0xff) > static_cast<int>(pixel & 0xff) + 60)
                return true;
        }
    return false;
}

// The tan of the plant's box where the view showed grass and road before (whose yellow marks
// pass for tan too).
size_t NewPlantBox(const sScreen& after, const sScreen& before)
{
    size_t box = 0;
    for (Uint32 y = 60; y < 300; ++y)
        for (Uint32 x = 160; x < 480; ++x)
            box += BoxTan(after.At(x, y)) && !BoxTan(before.At(x, y));
    return box;
}

const sGameRunResult& PowerMenuRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-power-menu",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = RoadSideCityLua() + PlayReadyLua() +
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
                   "wait_bar city\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n"
                   "xdotool mousemove 400 455\n"
                   "look before\n" +
                   ClickAt(143, 394) +
                   "xdotool mousemove 214 390; sleep 0.3; xdotool mousemove 218 396\n"
                   "look menu\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 235; sleep 0.3; xdotool mousemove 300 240; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 400 455\n"
                   "look after\n";
        run.looks["before"] = LookPixel(kPlayMayorPanelPoint, kPlayPanelFill);
        run.looks["menu"] = LookAll(
            {LookAbove(
                 "hovered buttons with the plant's orange icon",
                 [](const sScreen& shot) { return PlantIconOrange(shot); }, 0),
             LookAbove(
                 "pixels of the balloon beside the menu",
                 [](const sScreen& shot) { return PlayMenuBalloon(shot, 250, 300, 640, 430).fill; },
                 3000)});
        run.looks["after"] = LookAll(
            {LookAboveSince("before", "pixels of the plant's box beside the road", NewPlantBox,
                            3000),
             LookAboveSince("before", "changed pixels of the minimap", MinimapChangedPixels, 4),
             LookAboveSince("before", "changed pixels of the funds", FundsChangedPixels, 0)});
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen before, menu, after;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"menu", &menu}, {"after", &after}}));
    // The hovered button shows the plant's orange icon.
    EXPECT_TRUE(PlantIconOrange(menu));
    // Cheaper first: one row above it stands the small plant, drawn smaller on its icon than
    // the dearer plant.
    const auto brick = [&](Uint32 top)
    {
        return CountPixels(menu, 200, top, 236, top + 36,
                           [](Uint32 r, Uint32, Uint32 b) { return r > b + 60; });
    };
    EXPECT_GT(brick(378 - 49), 20u) << "the small plant";
    EXPECT_LT(brick(378 - 49), brick(378)) << "the dearer plant's the larger";
    // The plant's box stands where the view showed grass and road before (whose yellow marks
    // pass for tan too).
    EXPECT_GT(NewPlantBox(after, before), 3000u) << "no plant stands beside the road";
    // The minimap marks it, and the funds are drawn anew on the control bar.
    EXPECT_GT(MinimapChangedPixels(after, before), 4u);
    EXPECT_GT(FundsChangedPixels(after, before), 0u) << "the funds did not change";
    // The funds fell by the price the menu gives the plant.
    EXPECT_TRUE(fs::exists(folder / "paid_5000.bmp")) << ReadAll(folder / "log.txt");
    ExpectCleanRun(log, errors);
}

// The hovered plant's balloon beside the Power menu's column gives its name and cost in its
// title over the line that tells what it does: wider and taller than a name alone.
TEST(PlayTest, ThePowerMenusHoveredPlantIsNamedWithItsCostInABalloon)
{
    const sGameRunResult& result = PowerMenuRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before;
    sScreen menu;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"menu", &menu}}));
    // The column ends left of x 250; the hovered third button is at y 396.
    EXPECT_EQ(PlayMenuBalloon(before, 250, 300, 640, 430).fill, 0u);
    const sPlayMenuBalloon balloon = PlayMenuBalloon(menu, 250, 300, 640, 430);
    ASSERT_GT(balloon.fill, 3000u) << "no balloon beside the menu";
    EXPECT_LT(balloon.left, 280u) << "the balloon starts beside the column";
    EXPECT_LE(balloon.top, 396u);
    EXPECT_GE(balloon.bottom, 396u) << "level with the hovered button";
    EXPECT_GT(balloon.right - balloon.left, 180u) << "the title and the description";
    EXPECT_GT(balloon.bottom - balloon.top, 22u) << "two lines";
    EXPECT_GT(PlayDarkPixels(menu, balloon.left, balloon.top, balloon.right, balloon.bottom), 150u)
        << "the texts";
}

namespace
{

// Where the plant is placed: the screen's middle, two cells below the road.
constexpr std::pair<Uint32, Uint32> kTurnedPlantAt{960, 540};

// The part of the screen the plant stands in, and the box around its chimney when it is not
// turned, as the screen tools take them: "left top width height".
constexpr const char* kTurnedPlantArea = "660 240 600 500";
constexpr const char* kUnturnedChimney = "978 526 20 38";

// The plant's walls and roof, and its chimney's dark red, in the screen tools' terms and ours.
constexpr const char* kPlantFx = "'r>g && g>b && r-b>=30/255 && r>=0x60/255'";
constexpr const char* kChimneyFx = "'r>=0x60/255 && g<0x48/255 && b<0x40/255 && r-g>=0x30/255'";

bool ChimneyRed(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x60 && g < 0x48 && b < 0x40 && r - g >= 0x30;
}

// The player, on the full HD screen, takes the power plant's tool and brings the pointer onto
// the ground beside a scripted road, where the plant shows before it is placed; then presses
// the keys given and clicks. The script tells when the plant is paid for, and Escape puts the
// tool down.
sGameRunResult TurnedPlantRun(const char* folderName, const std::string& keys)
{
    sGameRun run{.folderName = folderName,
                 .environment = kPlayQuietEnvironment,
                 .pointer = true,
                 .screen = "1920x1080x24"};
    run.lua = RoadSideCityLua() + "vyrapp.PlaceLotTool(0x6a4e5001)\n" + PlayReadyLua() +
              "local before = vyrgame.budget.total_funds()\n"
              "while vyrgame.budget.total_funds() == before do\n"
              "  coroutine.yield()\n"
              "end\n"
              "vyrapp.TakeSnapshot(\"paid.bmp\", 0, 0, 8, 8)\n";
    run.body = "wait_file ready.bmp\n"
               "wait_ground before\n" +
               ApproachAt(kTurnedPlantAt) + "xdotool mousemove " + ScreenPoint(kTurnedPlantAt) +
               "\n"
               "wait_count shown " +
               kTurnedPlantArea + " " + kPlantFx + " -gt 5000\n" + keys + "shoot held\n" +
               ClickAt(kTurnedPlantAt, "") +
               "wait_file paid.bmp\n"
               "xdotool key Escape\n"
               "wait_count placed " +
               kTurnedPlantArea + " " + kPlantFx + " -gt 5000\n";
    return RunGame(run);
}

// The chord typed at once, as a player does, Shift let go right after the key; then the wait
// until the chimney has left its unturned place.
std::string ShiftKey(const std::string& key)
{
    return "xdotool key shift+" + key +
           "\n"
           "wait_count turned " +
           kUnturnedChimney + " " + kChimneyFx + " -lt 20\n";
}

const sGameRunResult& UnturnedPlantRun()
{
    static const sGameRunResult result = TurnedPlantRun("vh-play-plant-unturned", "");
    return result;
}
const bool kUnturnedPlantRunPrefetched = PrefetchPlay([] { UnturnedPlantRun(); });

const sGameRunResult& ClockwisePlantRun()
{
    static const sGameRunResult result =
        TurnedPlantRun("vh-play-plant-clockwise", ShiftKey("Home"));
    return result;
}
const bool kClockwisePlantRunPrefetched = PrefetchPlay([] { ClockwisePlantRun(); });

const sGameRunResult& CounterClockwisePlantRun()
{
    static const sGameRunResult result =
        TurnedPlantRun("vh-play-plant-counter-clockwise", ShiftKey("End"));
    return result;
}
const bool kCounterClockwisePlantRunPrefetched = PrefetchPlay([] { CounterClockwisePlantRun(); });

// The middle of the chimney's pixels in the plant's part of the screen; {0, 0} when none shows.
std::pair<double, double> ChimneyAt(const sScreen& screen)
{
    double x = 0, y = 0;
    size_t n = 0;
    for (Uint32 row = 240; row < 740; ++row)
        for (Uint32 column = 660; column < 1260; ++column)
            if (ChimneyRed(screen.At(column, row)))
                x += column, y += row, ++n;
    return n < 100 ? std::pair{0.0, 0.0} : std::pair{x / n, y / n};
}

} // namespace

// The power plant's chimney stands at a back corner of its factory. Placed as the tool turns it
// to the road, with Shift-Home, or with Shift-End: the plant is bought and stands where it was
// shown; each key turns what is shown before the click, and the plant placed stands as shown,
// its chimney at another corner for each key, clockwise and counter-clockwise opposite.
TEST(PlayTest, ShiftHomeAndShiftEndTurnThePlantBeforeItIsPlaced)
{
    const struct
    {
        const char* keys;
        const sGameRunResult* run;
    } cases[] = {{"none", &UnturnedPlantRun()},
                 {"Shift-Home", &ClockwisePlantRun()},
                 {"Shift-End", &CounterClockwisePlantRun()}};
    std::vector<std::pair<double, double>> chimneys;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        if (!c.run->skipped.empty())
            GTEST_SKIP() << c.run->skipped;
        sScreen before, held, placed;
        ASSERT_NO_FATAL_FAILURE(
            ReadShots(*c.run, {{"before", &before}, {"held", &held}, {"placed", &placed}}));
        ASSERT_EQ(placed.width, 1920u) << c.run->log;
        EXPECT_TRUE(fs::exists(c.run->folder / "paid.bmp")) << "the plant was not bought";
        EXPECT_EQ(ChimneyAt(before), (std::pair{0.0, 0.0}));
        const auto shown = ChimneyAt(held), stands = ChimneyAt(placed);
        ASSERT_NE(stands, (std::pair{0.0, 0.0})) << "no plant's chimney\n" << c.run->log;
        EXPECT_NEAR(shown.first, stands.first, 3.0) << "shown before the click as placed";
        EXPECT_NEAR(shown.second, stands.second, 3.0) << "shown before the click as placed";
        chimneys.push_back(stands);
        ExpectCleanRun(c.run->log, c.run->errors);
    }
    const auto apart = [&chimneys](size_t a, size_t b)
    {
        return std::hypot(chimneys[a].first - chimneys[b].first,
                          chimneys[a].second - chimneys[b].second);
    };
    EXPECT_GT(apart(0, 1), 30.0) << "Shift-Home turns the plant";
    EXPECT_GT(apart(0, 2), 30.0) << "Shift-End turns the plant";
    EXPECT_GT(apart(1, 2), 30.0) << "the two keys turn it opposite ways";
}

namespace
{

// The pixels of the Plants menu's column above its button that differ from the earlier shot's.
size_t PlantsMenuColumnChanged(const sScreen& shot, const sScreen& before)
{
    return PlayChangedPixels(shot, before, 192, 280, 244, 427);
}

// The Plants menu's plant is picked (the menu closes), the Power button then starts the
// power-line tool, and the Plants button opens the menu again; a click on the ground follows.
const sGameRunResult& PlantsMenuAgainRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-plants-menu-again",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = RoadSideCityLua() + PlayReadyLua();
        const auto click = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 1\n";
        };
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n" +
                   click(kPlayMayorX, kPlayMayorY) +
                   "xdotool mousemove 400 455\n"
                   "look before\n" +
                   click(143, 394) + click(218, 396) + "look picked\n" + click(31, 394) +
                   click(143, 394) + "look again\n" + click(300, 240) +
                   "xdotool mousemove 400 455\n"
                   "look after\n" +
                   // The menu is still open: a press on its button, under the menu's
                   // pointer, closes it, and the next opens it again.
                   click(143, 394) +
                   "xdotool mousemove 400 455\n"
                   "look shut\n" +
                   click(143, 394) +
                   "xdotool mousemove 400 455\n"
                   "look reopened\n";
        const tPlayLook open = LookAboveSince("before", "changed pixels of the menu's column",
                                              PlantsMenuColumnChanged, 2000);
        const tPlayLook closed = LookBelowSince("before", "changed pixels of the menu's column",
                                                PlantsMenuColumnChanged, 200);
        run.looks = {{"before", LookPixel(kPlayMayorPanelPoint, kPlayPanelFill)},
                     {"picked", closed},
                     {"again", open},
                     {"after", LookAll({open, LookAboveSince("before", "pixels of the plant's box",
                                                             NewPlantBox, 3000)})},
                     {"shut", closed},
                     {"reopened", open}};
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
    SKIP_UNLESS_PLAYED(result);
    sScreen before, again, after;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"again", &again}, {"after", &after}}));
    // The menu's column above its button: gone once the plant was picked, open again after.
    sScreen picked;
    ASSERT_TRUE(picked.Read(result.folder / "picked.ppm")) << result.log;
    EXPECT_LT(PlantsMenuColumnChanged(picked, before), 200u)
        << "the menu stayed open after the pick";
    EXPECT_GT(PlantsMenuColumnChanged(again, before), 2000u) << "the menu did not open again";
    EXPECT_GT(NewPlantBox(after, before), 3000u) << "no plant stands beside the road";
    ExpectCleanRun(result.log, result.errors);
}

// A press on the Plants button while its menu is open closes the menu, and the next opens it
// again: the press reaches the button through the pointer of the menu's frame that lies over it.
TEST(PlayTest, APressOnThePlantsButtonClosesItsOpenMenu)
{
    const sGameRunResult& result = PlantsMenuAgainRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, after, shut, reopened;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result,
        {{"before", &before}, {"after", &after}, {"shut", &shut}, {"reopened", &reopened}}));
    // The menu's column above its button, against the screen before any menu opened.
    ASSERT_GT(PlantsMenuColumnChanged(after, before), 2000u) << "the menu was not open";
    EXPECT_LT(PlantsMenuColumnChanged(shut, before), 200u) << "the press left the menu open";
    EXPECT_GT(PlantsMenuColumnChanged(reopened, before), 2000u)
        << "the next press did not open it again";
}

namespace
{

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

// The pixels over the God panel's Trees button that differ from the earlier shot's: its menu.
size_t TreeMenuPixels(const sScreen& shot, const sScreen& before)
{
    return PlayChangedPixels(shot, before, 20, 330, 150, 420);
}

// The look that sees at least the bark and the leaves in the rectangle, by the grass of the
// shot "before", and more than the pixels of the view given changed since the earlier shot.
tPlayLook LookTrees(const std::string& earlier, size_t changed, Uint32 x0, Uint32 y0, Uint32 x1,
                    Uint32 y1, size_t bark, size_t leaves)
{
    return [=](const sScreen& shot, const fs::path& folder, std::string& seen)
    {
        const sScreen before = EarlierShot(folder, "before"), last = EarlierShot(folder, earlier);
        if (before.width != shot.width || last.width != shot.width)
            return false;
        const auto [barkSeen, leavesSeen] = TreePixels(shot, x0, y0, x1, y1, before.At(360, 150));
        const size_t moved = PlayChangedPixels(shot, last, 0, 0, 640, 300);
        seen = std::to_string(barkSeen) + " of bark, " + std::to_string(leavesSeen) +
               " of leaves, " + std::to_string(moved) + " changed since " + earlier;
        return barkSeen >= bark && leavesSeen >= leaves && moved >= changed;
    };
}

const sGameRunResult& TreeBrushRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-tree-brush",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .netPort = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n" +
                  PlayReadyLua();
        // The God tab of the founded city, its Trees button, the menu's tree, then a stroke
        // over the open ground; the mouse then rests on the control bar. The trees are counted
        // through the net command port before and after (the port answers between frames, so a
        // busy moment is waited out): a script that waits would run a modal wait and take the
        // mouse.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n" +
                   ClickAt(53, 450, "0.5") +
                   "xdotool mousemove 400 455\n"
                   "look before\n"
                   "count() {\n"
                   "  ask 'GetOccupantCount Ferny\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "count bare\n" +
                   ClickAt(47, 380, "") + "look menu\n" + ClickAt(122, 377) +
                   "xdotool mousemove 300 150; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "for x in $(seq 310 10 420); do xdotool mousemove $x 150; sleep 0.15; done\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 400 455\n"
                   "look after\n"
                   "count planted\n"
                   // Closer, then turned a quarter, and far out: the trees stand in every view.
                   "xdotool key Prior\n"
                   "look near\n"
                   "xdotool key Home\n"
                   "look turned\n"
                   "xdotool key Next; sleep 0.5; xdotool key Next\n"
                   "look far\n";
        run.looks["before"] = LookPlayPanelChanged("city");
        run.looks["menu"] =
            LookAboveSince("before", "changed pixels over the Trees button", TreeMenuPixels, 2000);
        run.looks["after"] = LookAll(
            {LookTrees("before", 0, 280, 100, 440, 165, 9, 300),
             LookAboveSince("before", "changed pixels of the funds", FundsChangedPixels, 0)});
        // Each view moved: most of its pixels changed.
        run.looks["near"] = LookTrees("after", 20000, 0, 0, 640, 225, 20, 800);
        run.looks["turned"] = LookTrees("near", 20000, 0, 0, 640, 225, 20, 800);
        run.looks["far"] = LookTrees("turned", 20000, 0, 0, 640, 225, 0, 20);
        return RunGame(run);
    }();
    return result;
}

} // namespace

// In a founded city the player opens the God panel's tree menu, picks the tree and drags the
// brush over the open ground: trees stand along the stroke, a brown trunk under a green crown
// darker and lighter than the grass, close up, turned and far out, and the funds fall.
TEST(PlayTest, TheTreeBrushPlantsAlongTheMousesStrokeForMoney)
{
    const sGameRunResult& result = TreeBrushRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen before, menu, after;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"menu", &menu}, {"after", &after}}));
    // The menu stands over the God panel's Trees button with the tree's picture.
    EXPECT_GT(TreeMenuPixels(menu, before), 2000u) << "no tree menu";
    // The reply is the result word and the count.
    const auto trees = [&folder](const char* name)
    {
        const std::string reply = ReadAll(folder / name);
        return reply.rfind("0 ", 0) == 0 ? std::atoi(reply.c_str() + 2) : -1;
    };
    EXPECT_EQ(trees("bare.txt"), 0) << result.log;
    // Every move of the stroke plants where the ground has room.
    EXPECT_GE(trees("planted.txt"), 3) << ReadAll(folder / "planted.txt") << result.log;
    EXPECT_GT(FundsChangedPixels(after, before), 0u) << "the funds did not change";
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
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"near", &near}, {"turned", &turned}, {"far", &far}}));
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

// Every other pixel about the view's middle that differs from the earlier shot's.
size_t BrushedGround(const sScreen& shot, const sScreen& before)
{
    size_t changed = 0;
    for (Uint32 y = 100; y < 300; y += 2)
        for (Uint32 x = 200; x < 440; x += 2)
            changed += shot.At(x, y) != before.At(x, y);
    return changed;
}

const sGameRunResult& GroundBrushRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-ground-brush",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .netPort = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n" +
                  PlayReadyLua();
        std::string heights = "heights() {\n";
        for (const auto& vertex : kPlayBrushVertices)
        {
            const std::string name = std::to_string(vertex[0]) + "_" + std::to_string(vertex[1]);
            heights += "  ask 'GetCellAltitude " + std::to_string(vertex[0]) + " " +
                       std::to_string(vertex[1]) + "\\n' \"$folder/$1_" + name + ".txt\" 60\n";
        }
        heights += "}\n"
                   // The lowest and the highest of the stage's heights; the replies are the
                   // result word and the height.
                   "range() {\n"
                   "  cat \"$folder/$1\"_*.txt | awk '$1 != 0 { bad = 1 } { h = $2 + 0; "
                   "if (NR == 1 || h < lo) lo = h; if (NR == 1 || h > hi) hi = h } "
                   "END { if (bad || !NR) exit 1; print lo, hi }'\n"
                   "}\n"
                   // Whether the stage's heights, asked for anew, pass the test of awk's lo
                   // and hi against flat's (flo, fhi) and raised's (rlo, rhi).
                   "shaped() {\n"
                   "  heights $1\n"
                   "  local got; got=$(range $1) || return 1\n"
                   "  seen=\"heights $got\"\n"
                   "  echo $got $(range flat) $(range raised 2>/dev/null || echo 0 0) |\n"
                   "    awk \"{ lo = \\$1; hi = \\$2; flo = \\$3; fhi = \\$4; rlo = \\$5; "
                   "rhi = \\$6; exit !($2) }\"\n"
                   "}\n";
        // Press the button, then the ground at x, and drag to the view's middle, held there
        // until the heights there pass the test; the mouse then rests on the bar. A brush
        // shapes the ground a little each frame while it is held, so it is held until the
        // ground took its shape, however few frames a loaded machine draws.
        const auto stroke = [](Uint32 buttonX, Uint32 x, const std::string& stage,
                               const std::string& test, const std::string& what)
        {
            std::string out = "xdotool mousemove " + std::to_string(buttonX) +
                              " 410; sleep 0.5; xdotool click 1; sleep 1\n"
                              "xdotool mousemove " +
                              std::to_string(x) + " 200; sleep 0.5; xdotool mousedown 1\n";
            for (Uint32 at = x + 20; at < 320; at += 20)
                out += "xdotool mousemove " + std::to_string(at) + " 200; sleep 0.1\n";
            return out +
                   "xdotool mousemove 320 200\n"
                   "await '' '" +
                   what + "' shaped " + stage + " '" + test +
                   "'\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 400 455\n";
        };
        // The God tab of the founded city; Raise held on the view's middle, Level from the flat
        // ground to its left onto the hill, and Lower held on the middle again.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n" +
                   ClickAt(53, 450, "0.5") +
                   "xdotool mousemove 400 455\n"
                   "look before\n" +
                   heights + "heights flat\n" +
                   stroke(35, 320, "raised", "hi > fhi + 20", "a hill 20 above the ground") +
                   "look raised\n" +
                   stroke(131, 40, "levelled", "hi < rhi - 10", "the hill 10 lower") +
                   stroke(83, 320, "lowered", "lo < flo - 10", "a hollow 10 below the ground") +
                   "shoot lowered\n";
        run.looks["before"] = LookPlayPanelChanged("city");
        run.looks["raised"] =
            LookAboveSince("before", "changed pixels about the view's middle", BrushedGround, 1000);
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    // The lowest and the highest of the vertices looked at, after each stroke; the reply is
    // the result word and the height.
    const auto heights = [&folder](const char* stage)
    {
        std::pair<double, double> out{1e9, -1.0};
        for (const auto& vertex : kPlayBrushVertices)
        {
            const std::string reply =
                ReadAll(folder / (std::string(stage) + "_" + std::to_string(vertex[0]) + "_" +
                                  std::to_string(vertex[1]) + ".txt"));
            if (reply.rfind("0 ", 0) != 0)
                return std::pair<double, double>{-1.0, -1.0};
            const double height = std::atof(reply.c_str() + 2);
            out = {std::min(out.first, height), std::max(out.second, height)};
        }
        return out;
    };
    const auto flat = heights("flat"), raised = heights("raised"), levelled = heights("levelled"),
               lowered = heights("lowered");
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
    EXPECT_GT(BrushedGround(raisedShot, before), 1000u) << "no hill in view";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

int DisasterChannel(Uint32 pixel, int shift)
{
    return static_cast<int>(pixel >> shift & 0xff);
}

// The disaster menu's rows show the fire's orange icon above the toxic spill's green one.
bool DisasterMenuIcons(const sScreen& menu)
{
    const Uint32 fire = menu.At(kPlayFireX, kPlayFireY);
    const Uint32 toxic = menu.At(kPlayFireX, kPlayFireY + 49);
    return DisasterChannel(fire, 16) > DisasterChannel(fire, 0) + 100 &&
           DisasterChannel(toxic, 8) > DisasterChannel(toxic, 0) + 80 &&
           DisasterChannel(toxic, 8) > DisasterChannel(toxic, 16);
}

// The red of a disaster's frame along the city view's edges.
size_t DisasterFrameRed(const sScreen& screen)
{
    size_t count = 0;
    for (Uint32 y = 10; y < 420; ++y)
        for (Uint32 x : {1u, 3u, screen.width - 4, screen.width - 2})
        {
            const Uint32 pixel = screen.At(x, y);
            count += DisasterChannel(pixel, 16) > 180 && DisasterChannel(pixel, 8) < 70 &&
                     DisasterChannel(pixel, 0) < 60;
        }
    return count;
}

const sGameRunResult& DisasterMenuRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-disaster-menu",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .netPort = true};
        // Once the fire burns the script, which holds itself a frame at a time while the
        // pointer plays, judges the safety advisor's warning of it as the advisors judge it,
        // against the figures they published, and writes the answer down.
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
                  "vyrapp.Zoom5()\n" +
                  PlayReadyLua() + WaitForFileLua("burning.go") +
                  "while not (game and game.g_disasters_fire_started == 1) do\n"
                  "  coroutine.yield()\n"
                  "end\n"
                  "for _, advice in ipairs(advices) do\n"
                  "  if advice.guid == 0x7a150060 then\n"
                  "    local ok, on = pcall(loadstring(\"return \" .. advice.trigger))\n"
                  "    local told = io.open(\"fire-advice.txt\", \"w\")\n"
                  "    told:write((ok and on) and \"warned\" or \"silent\")\n"
                  "    told:close()\n"
                  "  end\n"
                  "end\n";
        const auto at = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n";
        };
        // The God tab, its Disasters button, the menu's fire, then a click on the plant; the
        // mouse then rests on the control bar. The fires are counted through the net command
        // port before and after.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n" +
                   at(53, 450) +
                   "xdotool mousemove 400 455\n"
                   "look before\n"
                   "count() {\n"
                   "  ask 'GetOccupantCount Fire\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "count unburnt\n" +
                   at(kPlayDisastersX, kPlayDisastersY) + "look menu\n" +
                   at(kPlayFireX, kPlayFireY) + at(300, 262) +
                   "xdotool mousemove 400 455\n"
                   "look after\n"
                   "count burning\n"
                   "touch \"$folder/burning.go\"\n"
                   "wait_file fire-advice.txt\n";
        run.looks["before"] = LookPlayPanelChanged("city");
        run.looks["menu"] =
            LookAll({LookAbove(
                         "menu rows with the fire's icon over the toxic spill's",
                         [](const sScreen& shot) { return DisasterMenuIcons(shot); }, 0),
                     LookAboveSince(
                         "before", "changed pixels of the fire's row",
                         [](const sScreen& shot, const sScreen& before) {
                             return PlayChangedPixels(shot, before, kPlayFireX, kPlayFireY,
                                                      kPlayFireX + 1, kPlayFireY + 1);
                         },
                         0)});
        run.looks["after"] =
            LookAbove("pixels of the disaster's red frame", DisasterFrameRed, 1500);
        return RunGame(run);
    }();
    return result;
}

} // namespace

// In a founded city the player opens the God panel's disaster menu, which lists the data set's
// disasters above its button, picks the fire and clicks on the plant: the plant burns, the red
// frame of a disaster lines the city view, and the safety advisor warns of the fire.
TEST(PlayTest, TheGodPanelsDisasterMenuSetsThePlantOnFire)
{
    const sGameRunResult& result = DisasterMenuRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen before, menu, after;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"menu", &menu}, {"after", &after}}));
    const auto fires = [&folder](const char* name)
    {
        const std::string reply = ReadAll(folder / name);
        return reply.rfind("0 ", 0) == 0 ? std::atoi(reply.c_str() + 2) : -1;
    };
    // The menu's rows show the fire's orange icon above the toxic spill's green one.
    const Uint32 fire = menu.At(kPlayFireX, kPlayFireY);
    const Uint32 toxic = menu.At(kPlayFireX, kPlayFireY + 49);
    EXPECT_TRUE(DisasterMenuIcons(menu)) << Hex(fire) << " over " << Hex(toxic);
    EXPECT_NE(before.At(kPlayFireX, kPlayFireY), fire) << "no menu";
    // The plant burns: one fire, and the disaster's red frame lines the view's edges.
    EXPECT_EQ(fires("unburnt.txt"), 0) << result.log;
    EXPECT_EQ(fires("burning.txt"), 1) << ReadAll(folder / "burning.txt") << result.log;
    EXPECT_EQ(DisasterFrameRed(before), 0u);
    EXPECT_GT(DisasterFrameRed(after), 1500u) << "no disaster frame";
    EXPECT_EQ(ReadAll(folder / "fire-advice.txt"), "warned");
    ExpectCleanRun(result.log, result.errors);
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

// Above the clicked point (320, 230): the sign's wooden frame and post, its pale board, and the
// word in grey-blue ink on it.
constexpr Uint32 kSignLeft = 260, kSignTop = 80, kSignRight = 380, kSignBottom = 232;

// The sign stands above the clicked point with its frame, its board and its word, as the look
// that waits for it says.
bool SignStands(const sScreen& screen, std::string& seen)
{
    const size_t wood = SignPixelsOfHue(screen, true, kSignLeft, kSignTop, kSignRight, kSignBottom);
    const size_t board = SignPalePixels(screen, kSignLeft, kSignTop, kSignRight, kSignBottom);
    const size_t word =
        SignPixelsOfHue(screen, false, kSignLeft, kSignTop, kSignRight, kSignBottom);
    seen = std::to_string(wood) + " of wood, " + std::to_string(board) + " of the board, " +
           std::to_string(word) + " of the word";
    return wood > 1000 && board > 500 && word > 150;
}

// The pixels where the empty sign is planted that differ from the earlier shot's.
size_t EmptySignPixels(const sScreen& shot, const sScreen& before)
{
    return SignChangedPixels(shot, before, 160, 60, 240, 176);
}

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
    static sSignPlay play = []
    {
        sGameRun run{
            .folderName = "vh-play-sign", .environment = kPlayQuietEnvironment, .pointer = true};
        // The tool starts once the city screen has settled with its panel open; the props are
        // counted then and after the typing, the script waiting on files meanwhile (a game delay
        // would hold the pointer's input), and for ten frames more, in which the game takes the
        // keys and clicks sent before the file, however slowly it draws them.
        run.lua = EstablishedCityLua() +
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
                  "for frame = 1, 10 do coroutine.yield() end\n"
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
                   "wait_bar city\n"
                   "touch \"$folder/sign.go\"\n"
                   "wait_file 'ready_*.bmp'\n"
                   "wait_bar ready\n"
                   "xdotool mousemove 310 225; sleep 0.3; xdotool mousemove 320 230; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool type --delay 120 'Harbour'\n"
                   "look typed\n"
                   "xdotool key Return; sleep 1\n"
                   "xdotool mousemove 190 175; sleep 0.3; xdotool mousemove 200 180; sleep 0.5\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool key Return; sleep 1\n"
                   "xdotool mousemove 400 455\n"
                   "look after\n"
                   "touch \"$folder/typed.go\"\n"
                   "wait_file 'signs_*.bmp'\n"
                   "wait_file redrawn.bmp\n"
                   "look redrawn\n";
        run.looks["typed"] =
            LookAll({LookAboveSince(
                         "ready", "changed pixels above the clicked point",
                         [](const sScreen& shot, const sScreen& ready) {
                             return SignChangedPixels(shot, ready, kSignLeft, kSignTop, kSignRight,
                                                      kSignBottom);
                         },
                         1500),
                     [](const sScreen& shot, const fs::path&, std::string& seen)
                     { return SignStands(shot, seen); }});
        run.looks["after"] =
            LookAll({LookBelowSince("ready", "changed pixels where the empty sign stood",
                                    EmptySignPixels, 1),
                     [](const sScreen& shot, const fs::path&, std::string& seen)
                     { return SignStands(shot, seen); }});
        run.looks["redrawn"] = LookBelowSince(
            "after", "pixels of the sign that differ from the frames kept up after its Enter",
            [](const sScreen& shot, const sScreen& after)
            { return SignChangedPixels(after, shot, 260, 80, 380, 232); },
            8);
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
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "signs_%u_%u.bmp", &before, &after), 2)
        << play.snapshots[0];
    EXPECT_EQ(after, before + 1) << "the typed sign stays and the empty one goes";
    ExpectCleanRun(play.log, play.errors);
}

// The sign planted by the click stands drawn above the clicked point: a pale board in a dark
// wooden frame on a post, with the typed word on it; the sign left empty is not drawn.
TEST(PlayTest, APlantedSignIsDrawnWithItsBoardFrameAndText)
{
    sSignPlay& play = SignPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.after.width, 640u);
    // Above the clicked point (320, 230): the wooden frame and post, the pale board, and the
    // word in grey-blue ink on it; nothing was there before.
    constexpr Uint32 kLeft = kSignLeft, kTop = kSignTop, kRight = kSignRight, kBottom = kSignBottom;
    EXPECT_GT(SignChangedPixels(play.typed, play.ready, kLeft, kTop, kRight, kBottom), 1500u);
    for (const sScreen* screen : {&play.typed, &play.after})
    {
        SCOPED_TRACE(screen == &play.typed ? "typed" : "after");
        std::string seen;
        EXPECT_TRUE(SignStands(*screen, seen)) << seen;
        // The post stands on the clicked point; beside it below the board is the grass.
        EXPECT_GT(SignPixelsOfHue(*screen, true, 314, 200, 326, 226), 100u) << "the post";
        EXPECT_EQ(SignPixelsOfHue(*screen, true, 270, 200, 300, 226), 0u) << "beside the post";
        EXPECT_EQ(EmptySignPixels(*screen, play.ready), 0u) << "where the empty sign stood";
    }
    EXPECT_EQ(SignPixelsOfHue(play.ready, true, kLeft, kTop, kRight, kBottom), 0u);
    ExpectCleanRun(play.log, play.errors);
}

// The sign let go with Enter, in the frames kept up after it, looks as the view drawn anew shows
// it: its word whole, with no grass through the letters and no highlight left on the board.
TEST(PlayTest, ASignLetGoLooksAsTheViewDrawnAnewShowsIt)
{
    sSignPlay& play = SignPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead && play.redrawnRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.redrawn.width, play.after.width);
    EXPECT_LT(SignChangedPixels(play.after, play.redrawn, 260, 80, 380, 232), 8u);
}

namespace
{

// The asphalt along the drag of the cost label's run.
size_t DraggedRoadPixels(const sScreen& screen)
{
    return ViewPixels(screen, 150, 140, 400, 235, Asphalt);
}

// The run in which the player drags a road across the empty city with the road tool, the
// button held until the price shows by the pointer, and then let go.
struct sCostLabelPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen during, after;
    bool screensRead = false;
};

const sCostLabelPlay& CostLabelPlay()
{
    static const sCostLabelPlay play = []
    {
        sGameRun run{.folderName = "vh-play-cost-label",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() + "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                                         "vyrapp.Zoom3()\n"
                                         "vyrapp.GameDelay(\"frames\", 10)\n"
                                         "vyrapp.RoadTool()\n"
                                         "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n"
                   "xdotool mousemove 150 150; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 250 180; sleep 0.3; xdotool mousemove 350 210; sleep 0.3\n"
                   "xdotool mousemove 400 225\n"
                   "look during\n"
                   "xdotool mouseup 1\n"
                   "look after\n";
        run.looks["during"] = LookAbove("pixels of the price's yellow", PlayLabelYellow, 15);
        run.looks["after"] =
            LookAll({LookAbove("asphalt pixels along the drag", DraggedRoadPixels, 2000),
                     LookBelow("pixels of the price's yellow", PlayLabelYellow, 1)});
        const sGameRunResult result = RunGame(run);
        sCostLabelPlay play;
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.during.Read(result.folder / "during.ppm") &&
                           play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kCostLabelPlayPrefetched = PrefetchPlay([] { CostLabelPlay(); });

} // namespace

// While a road is dragged its price shows by the pointer in the yellow of a price the city can
// pay; once the road is built the label is gone.
TEST(PlayTest, ARoadsPriceShowsByThePointerWhileItIsDragged)
{
    const sCostLabelPlay& play = CostLabelPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    EXPECT_GT(PlayLabelYellow(play.during), 15u) << "no price by the pointer during the drag";
    EXPECT_GT(DraggedRoadPixels(play.after), 2000u) << "no road along the drag";
    EXPECT_EQ(PlayLabelYellow(play.after), 0u) << "the price stayed";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The yellow of a road's centre line, which a street has none of.
bool ViewMarkingYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0xa0 && g >= 0x90 && b + 0x60 <= g;
}

// The wires' near black.
bool ViewWireDark(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r < 0x40 && g < 0x40 && b < 0x40 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

// The asphalt along the street's drag, and the yellow of a road's centre line there.
size_t StreetAsphalt(const sScreen& screen)
{
    return ViewPixels(screen, 300, 100, 500, 200, ViewRoadGrey);
}
size_t StreetMarking(const sScreen& screen)
{
    return ViewPixels(screen, 300, 100, 500, 200, ViewMarkingYellow);
}

// Where the power line's drag from (300, 235) to (480, 293) shows its poles, which rise above
// its ends, and its wires, and the least pixels of each.
struct sLineBand
{
    const char* what;
    Uint32 left, top, right, bottom;
    bool (*test)(Uint32);
    size_t least;
};
const sLineBand kLineBands[] = {
    {"the pole at the start of the drag", 280, 100, 400, 310, ViewPoleWood, 300},
    {"the pole at the end of the drag", 400, 100, 520, 310, ViewPoleWood, 300},
    {"the wires between the poles", 340, 120, 460, 240, ViewWireDark, 200},
};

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
        sGameRun run{.folderName = "vh-play-street-drag",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n" +
                  PlayReadyLua() +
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
                   "wait_bar city\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n"
                   "xdotool mousemove 400 455\n"
                   "look before\n" +
                   ClickAt(143, 375) +
                   "xdotool mousemove 219 371; sleep 0.3; xdotool mousemove 223 377; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 115; sleep 0.3; xdotool mousemove 300 120; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 350 136; sleep 0.3; xdotool mousemove 400 152; sleep 0.3\n"
                   "xdotool mousemove 450 168; sleep 0.3; xdotool mousemove 500 184; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 600 60\n"
                   "look after\n"
                   "touch \"$folder/count.go\"\n"
                   "wait_file 'pieces_*.bmp'\n" +
                   ClickAt(143, 394) +
                   "xdotool mousemove 214 287; sleep 0.3; xdotool mousemove 218 292; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 232; sleep 0.3; xdotool mousemove 300 235; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 360 254; sleep 0.3; xdotool mousemove 420 274; sleep 0.3\n"
                   "xdotool mousemove 480 293; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 600 60\n"
                   "look powered\n"
                   "touch \"$folder/poles.go\"\n"
                   "wait_file 'poles_*.bmp'\n";
        run.looks["before"] = LookPixel(kPlayMayorPanelPoint, kPlayPanelFill);
        run.looks["after"] =
            LookAll({LookAbove("asphalt pixels along the drag", StreetAsphalt, 1500),
                     LookBelow("pixels of a road's centre line", StreetMarking, 20)});
        std::vector<tPlayLook> bands;
        for (const sLineBand& band : kLineBands)
            bands.push_back(LookAbove(
                band.what,
                [&band](const sScreen& shot) {
                    return ViewPixels(shot, band.left, band.top, band.right, band.bottom,
                                      band.test);
                },
                band.least));
        run.looks["powered"] = LookAll(bands);
        return RunGame(run);
    }();
    return result;
}
const bool kStreetDragRunPrefetched = PrefetchPlay([] { StreetDragRun(); });

} // namespace

// The Mayor panel's Roads button offers the street beside the road; taken from its menu, one
// drag of the mouse across the open ground lays a street there: the city counts its pieces,
// and the view shows asphalt along the drag without a road's centre line.
TEST(PlayTest, TheRoadsMenusStreetIsLaidByOneDragOfTheMouse)
{
    const sGameRunResult& result = StreetDragRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"after", &after}}));
    unsigned pieces = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        std::sscanf(entry.path().filename().string().c_str(), "pieces_%u.bmp", &pieces);
    EXPECT_GE(pieces, 3u) << "a piece for each cell the drag crossed";
    EXPECT_LT(StreetAsphalt(before), 100u) << "open ground before";
    EXPECT_GT(StreetAsphalt(after), 1500u) << "the street along the drag";
    EXPECT_LT(StreetMarking(after), 20u)
        << "a road's centre line: the road was laid, not the street";
    ExpectCleanRun(result.log, result.errors);
}

// The Mayor panel's Plants button offers the power line above the plants; taken from its menu,
// one drag of the mouse across the open ground lays a line of poles there: the view shows a
// wooden pole at each end of the drag where the ground was bare, and the dark wires between.
TEST(PlayTest, ThePlantsMenusPowerLineIsLaidByOneDragOfTheMouse)
{
    const sGameRunResult& result = StreetDragRun();
    SKIP_UNLESS_PLAYED(result);
    unsigned poles = 0, lines = 0;
    bool counted = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
        counted = counted || std::sscanf(entry.path().filename().string().c_str(),
                                         "poles_%u_%u.bmp", &poles, &lines) == 2;
    ASSERT_TRUE(counted) << result.log;
    EXPECT_GE(poles + lines, 2u) << "the poles and wires along the drag";
    sScreen after, powered;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"after", &after}, {"powered", &powered}}));
    for (const sLineBand& band : kLineBands)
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

// The pipe's trench and its tube along the drag, and the green of the grass away from it.
size_t PipeTrench(const sScreen& screen)
{
    return ViewPixels(screen, 300, 100, 500, 200, ViewPipeGrey);
}
size_t PipeTube(const sScreen& screen)
{
    return ViewPixels(screen, 300, 100, 500, 200, ViewPipeDry);
}
size_t PipeGrass(const sScreen& screen)
{
    return ViewPixels(screen, 20, 20, 260, 200,
                      [](Uint32 pixel)
                      {
                          const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff;
                          return g >= r + 0x18;
                      });
}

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
        sGameRun run{.folderName = "vh-play-pipe-drag",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua =
            "local _, name = vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
            "vyrapp.Zoom3()\n" +
            PlayReadyLua() +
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
                   "wait_bar city\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n"
                   "xdotool mousemove 400 455\n"
                   "look before\n"
                   "xdotool mousemove 143 413; sleep 0.5; xdotool click 1; sleep 1\n"
                   // The pipe's row of the menu, by its blue icon among the water buildings.
                   "shoot listed\n"
                   "row=$(icon_row listed 225 90c8f0 3070b0)\n"
                   "row=${row:-330}\n"
                   "xdotool mousemove 221 $((row - 5)); sleep 0.3; xdotool mousemove 225 $row\n"
                   "sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 290 115; sleep 0.3; xdotool mousemove 300 120; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 350 136; sleep 0.3; xdotool mousemove 400 152; sleep 0.3\n"
                   "xdotool mousemove 450 168; sleep 0.3; xdotool mousemove 500 184; sleep 0.5\n"
                   "xdotool mouseup 1; sleep 1\n"
                   "xdotool mousemove 600 60\n"
                   "look after\n"
                   "touch \"$folder/count.go\"\n"
                   "wait_file 'pipes_*.bmp'\n";
        run.looks["before"] = LookPixel(kPlayMayorPanelPoint, kPlayPanelFill);
        run.looks["after"] =
            LookAll({LookAbove("pixels of the pipe's trench", PipeTrench, 3000),
                     LookAbove("pixels of the pipe's dry tube", PipeTube, 1500),
                     LookBelow("pixels of grass away from the pipe", PipeGrass, 2000)});
        return RunGame(run);
    }();
    return result;
}
const bool kPipeDragRunPrefetched = PrefetchPlay([] { PipeDragRun(); });

} // namespace

// The Mayor panel's Water button offers the water pipe; taken from its menu, it shows the
// ground from below, coloured by its water service, and one drag of the mouse across the open
// ground lays a pipe there, drawn in its trench with its tube, red while it is dry; the city
// counts the pipe's pieces, and the city saved and opened again still has them.
TEST(PlayTest, TheWaterMenusPipeIsLaidByOneDragAndShownBelowTheGround)
{
    const sGameRunResult& result = PipeDragRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"after", &after}}));
    int pipes = -1, saved = -1, again = -1;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        std::sscanf(entry.path().filename().string().c_str(), "pipes_%d_%d_%d.bmp", &pipes, &saved,
                    &again);
    EXPECT_GE(pipes, 3) << "a piece for each cell the drag crossed";
    EXPECT_EQ(saved, 0) << "the save's answer";
    EXPECT_EQ(again, pipes) << "the opened city's pipes";
    EXPECT_LT(PipeTrench(before), 100u) << "open ground before";
    EXPECT_LT(PipeTube(before), 20u) << "no pipe before";
    EXPECT_GT(PipeTrench(after), 3000u) << "the pipe's trench along the drag";
    EXPECT_GT(PipeTube(after), 1500u) << "the pipe's tube in its trench, red as no pump feeds it";
    // Below the ground the open land away from the pipe shows the colour of cells no water
    // reaches, in place of the grass.
    EXPECT_GT(PipeGrass(before), 20000u) << "the grass from above";
    EXPECT_LT(PipeGrass(after), 2000u) << "the unwatered land from below";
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

// The pale pixels of the view above the tool panel, whose top is at 308: a label's letters on
// the grass.
size_t PaleViewPixels(const sScreen& screen)
{
    size_t n = 0;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
        {
            const Uint32 rgb = screen.At(x, y);
            n += (rgb >> 16 & 0xff) > 0x90 && (rgb >> 8 & 0xff) > 0x90 && (rgb & 0xff) > 0x90;
        }
    return n;
}

// An empty city close up over cell (20, 12); once the bare grass is shot, the script's
// "TextDecal" command lays "HARBOUR" on the cell's centre, the script waiting on a file
// meanwhile.
sGroundLabelPlay& GroundLabelPlay()
{
    static sGroundLabelPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-ground-label";
        run.lua = EmptyCityLua() +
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
                   "look bare\n"
                   "touch \"$folder/label.go\"\n"
                   "wait_file 'label_*.bmp'\n"
                   "look labelled\n";
        run.looks["bare"] =
            LookAll({LookCityScreen(), LookBelow("pale pixels on the grass", PaleViewPixels, 1)});
        run.looks["labelled"] = LookAbove("pale pixels on the grass", PaleViewPixels, 300);
        const sGameRunResult ran = RunGame(run);
        sGroundLabelPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.screensRead = result.bare.Read(ran.folder / "bare.ppm") &&
                             result.labelled.Read(ran.folder / "labelled.ppm");
        result.snapshots = PlayFilesStarting(ran.folder, "label_");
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
    SKIP_UNLESS_PLAYED(play);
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
    EXPECT_EQ(PaleViewPixels(play.bare), 0u) << "the bare grass is green";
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

// The view above the tool panel: yellow letters where the road was not yellow before (its
// middle line is), about the road's part of the view and away from it, and green ones about the
// grass clicked above it and away from it, and those of the view before.
struct sLabelColours
{
    size_t yellow = 0, yellowOff = 0, green = 0, greenOff = 0, bareGreen = 0;

    sLabelColours(const sScreen& labelled, const sScreen& bare)
    {
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < labelled.width; ++x)
            {
                const bool byRoad = y >= 150 && y < 300 && x >= 160 && x < 480;
                const bool byGrass = y >= 20 && y < 225 && x >= 150;
                const bool newYellow =
                    LabelYellow(labelled.At(x, y)) && !LabelYellow(bare.At(x, y));
                (byRoad ? yellow : yellowOff) += newYellow;
                (byGrass ? green : greenOff) += LabelGreen(labelled.At(x, y));
                bareGreen += LabelGreen(bare.At(x, y));
            }
    }
};

// A point of the label's text dialog's field, beyond the typed words.
constexpr std::pair<Uint32, Uint32> kLabelDialogField = {400, 212};

// A road across an empty city close up; once the bare ground is shot, the view's label tool is
// picked and the script waits on files, so that the pointer and the keys are the player's.
const sGameRunResult& LabelToolRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-label-tool",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 12, 36, 12)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom4()\n" +
                  PlayReadyLua() +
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
            "xdotool mousemove 400 455\n"
            "wait_bar bare\n"
            "touch \"$folder/tool.go\"\n"
            "wait_file 'tool_*.bmp'\n"
            "xdotool mousemove $4 $(($5 - 6)); sleep 0.3; xdotool mousemove $4 $5; sleep 0.5\n"
            "xdotool click 1\n"
            "look dialog\n"
            "xdotool type --delay 120 'MAIN ROAD'; sleep 0.5\n"
            "xdotool key Return\n"
            "look closed\n"
            "xdotool mousemove $6 $(($7 - 6)); sleep 0.3; xdotool mousemove $6 $7; sleep 0.5\n"
            "xdotool click 1\n"
            "look again dialog\n"
            "xdotool type --delay 120 'MEADOW'; sleep 0.5\n"
            "xdotool key Return; sleep 1\n"
            "xdotool mousemove 400 455\n"
            "look labelled\n"
            "touch \"$folder/typed.go\"\n"
            "wait_file 'labels_*.bmp'\n";
        run.scriptArguments = "320 225 430 140";
        // The dialog over the view, by the white of its text field, and the view without it.
        run.looks["dialog"] = LookPixel(kLabelDialogField, 0xffffff);
        run.looks["closed"] = LookPixel(kLabelDialogField, 0xffffff, false);
        run.looks["labelled"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen bare = EarlierShot(folder, "bare");
            if (bare.width != shot.width)
                return false;
            const sLabelColours colours(shot, bare);
            seen = std::to_string(colours.yellow) + " yellow pixels by the road, " +
                   std::to_string(colours.green) + " green by the grass";
            return colours.yellow > 150 && colours.green > 150;
        };
        return RunGame(run);
    }();
    return result;
}
const bool kLabelToolRunPrefetched = PrefetchPlay([] { LabelToolRun(); });

} // namespace

// With the label tool from the view's command, a click on the road opens the label's text
// dialog over the view, and the typed name and Enter lay it along the road in yellow; a label
// laid on the grass above is green. The city holds two more props.
TEST(PlayTest, LabelsLaidByMouseAreYellowAlongTheRoadAndGreenOnTheGrass)
{
    const sGameRunResult& result = LabelToolRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen bare, dialog, labelled;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"bare", &bare}, {"dialog", &dialog}, {"labelled", &labelled}}));
    std::vector<std::string> counts;
    counts = PlayFilesStarting(folder, "labels_");
    ASSERT_EQ(counts.size(), 1u) << result.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(counts[0].c_str(), "labels_%u_%u.bmp", &before, &after), 2) << counts[0];
    EXPECT_EQ(after, before + 2) << "two labels laid";
    // The dialog stands over the view while the first label's text is asked for.
    EXPECT_GT(PlayChangedPixels(bare, dialog, 0, 0, 640, 300), 3000u) << "no text dialog";
    const sLabelColours colours(labelled, bare);
    EXPECT_EQ(colours.bareGreen, 0u);
    EXPECT_GT(colours.yellow, 150u) << "no yellow label on the road";
    EXPECT_LT(colours.yellowOff, colours.yellow / 10) << "yellow away from the road";
    EXPECT_GT(colours.green, 150u) << "no green label on the grass";
    EXPECT_LT(colours.greenOff, colours.green / 10) << "green letters away from the grass";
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
        sGameRun run{.folderName = "vh-play-demolish-label",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() +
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
                   "xdotool mousemove 400 455\n"
                   "look labelled\n"
                   "touch \"$folder/tool.go\"\n"
                   "wait_file 'tool_*.bmp'\n"
                   "xdotool mousemove 310 210; sleep 0.3; xdotool mousemove 320 215; sleep 1\n"
                   "xdotool click 1; sleep 1\n"
                   "xdotool mousemove 400 455\n"
                   "look cleared\n"
                   "touch \"$folder/clicked.go\"\n"
                   "wait_file 'props_*.bmp'\n";
        run.looks["labelled"] =
            LookAll({LookCityScreen(), LookAbove("pale pixels of the label", PaleViewPixels, 300)});
        run.looks["cleared"] = LookBelow("pale pixels of the label", PaleViewPixels, 1);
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
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen labelled, cleared;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"labelled", &labelled}, {"cleared", &cleared}}));
    std::vector<std::string> counts;
    counts = PlayFilesStarting(folder, "props_");
    ASSERT_EQ(counts.size(), 1u) << result.log;
    unsigned before = 0, after = 0;
    ASSERT_EQ(std::sscanf(counts[0].c_str(), "props_%u_%u.bmp", &before, &after), 2) << counts[0];
    EXPECT_GE(before, 1u);
    EXPECT_EQ(after + 1, before) << "the label stays";
    EXPECT_GT(PaleViewPixels(labelled), 300u) << "no label to take away";
    EXPECT_EQ(PaleViewPixels(cleared), 0u) << "the label's letters stay";
    ExpectCleanRun(result.log, result.errors);
}
