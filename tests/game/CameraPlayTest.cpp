// Plays the city view's camera: drags, the wheel, the keys and the minimap move and turn the view,
// and the drawn cursor follows a drag.

#include "city/cVYRLot.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// An empty city with a road along the north, the view near on the city's south; the player clicks
// the minimap near its top left corner, drags on it from its bottom right to near the road,
// turns the view with the rotate button, and clicks the turned picture where the road's middle
// lies. After each the script names a snapshot after the view's cell.
// The minimap's pixels that pass a test: their count, the box round them and the sums of their
// places, in the minimap's own pixels from its top left corner at (497, 299).
struct sMinimapBox
{
    Uint32 count = 0, left = 128, top = 128, right = 0, bottom = 0;
    double sumX = 0, sumY = 0;
};
sMinimapBox MinimapBox(const sScreen& screen, bool (*test)(Uint32))
{
    constexpr Uint32 kLeft = 497, kTop = 299;
    sMinimapBox found;
    for (Uint32 y = 0; y < 128; ++y)
        for (Uint32 x = 0; x < 128; ++x)
            if (test(screen.At(kLeft + x, kTop + y)))
            {
                ++found.count, found.sumX += x, found.sumY += y;
                found.left = std::min(found.left, x), found.right = std::max(found.right, x);
                found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
            }
    return found;
}

// The road's grey, and the outline's white, in the minimap.
bool MinimapRoad(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::abs(r - 0xcf) < 16 && std::abs(g - 0xcf) < 16 && std::abs(b - 0xc5) < 16;
}
bool MinimapOutline(Uint32 pixel)
{
    return (pixel & 0xf0f0f0) == 0xf0f0f0;
}

const sGameRunResult& MinimapCameraRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-minimap-camera",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua =
            "local function cell(name)\n"
            "  local read, x, z = vyrapp.GetViewTarget(\"cell\")\n"
            "  vyrapp.TakeSnapshot(name .. \"_\" .. tostring(read) .. \"_\" .. math.floor(x or "
            "-1)\n"
            "    .. \"_\" .. math.floor(z or -1) .. \".bmp\", 0, 0, 64, 48)\n"
            "end\n"
            "local function await(name) while not io.open(name) do coroutine.yield() end end\n" +
            EmptyCityLua() +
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
        // The minimap's top left corner on the screen is (497, 299). The script reads the view's
        // cell once the outline of the ground in view is seen where the click or the drag took
        // it.
        run.body =
            "wait_file 'ready_*.bmp'\n"
            "look before\n" +
            ClickAt(505, 307, "", 1, "0.3") +
            "look clicked\n"
            "touch \"$folder/click.go\"\n"
            "wait_file 'clicked_*.bmp'\n"
            "xdotool mousemove 600 400; sleep 0.3; xdotool mousedown 1; sleep 0.2\n"
            "for p in '580 370' '560 340' '540 320'; do xdotool mousemove $p; sleep 0.2; done\n"
            "xdotool mouseup 1\n"
            "look dragged\n"
            "touch \"$folder/drag.go\"\n"
            "wait_file 'dragged_*.bmp'\n"
            "touch \"$folder/turn.go\"\n"
            "wait_file 'turned_*.bmp'\n"
            "look turned\n" +
            ClickAt(513, 363, "", 1, "0.3") +
            "look turnclicked\n"
            "touch \"$folder/turnclick.go\"\n"
            "wait_file 'turnclicked_*.bmp'\n";
        const auto outlineAt = [](double x, double y)
        {
            return [x, y](const sScreen& shot, const fs::path&, std::string& seen)
            {
                const sMinimapBox outline = MinimapBox(shot, MinimapOutline);
                if (outline.count == 0)
                {
                    seen = "no outline on the minimap";
                    return false;
                }
                const double atX = outline.sumX / outline.count, atY = outline.sumY / outline.count;
                seen = "the outline about " + std::to_string(int(atX)) + "," +
                       std::to_string(int(atY));
                return outline.count > 20 && std::abs(atX - x) <= 12 && std::abs(atY - y) <= 12;
            };
        };
        run.looks = {{"before", outlineAt(64, 96)},
                     {"clicked", outlineAt(8, 8)},
                     {"dragged", outlineAt(43, 21)},
                     {"turned",
                      [](const sScreen& shot, const fs::path&, std::string& seen)
                      {
                          const sMinimapBox road = MinimapBox(shot, MinimapRoad);
                          seen = std::to_string(road.count) + " pixels of the road, " +
                                 std::to_string(road.right - road.left) + " wide and " +
                                 std::to_string(road.bottom - road.top) + " high";
                          return road.count > 20 && road.right - road.left < 8 &&
                                 road.bottom - road.top > 56;
                      }},
                     {"turnclicked", outlineAt(16, 64)}};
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
    SKIP_UNLESS_PLAYED(result);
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
    // The road, cells 16 to 48 along x at z 8: across the picture near its top, then upright.
    const sMinimapBox lying = MinimapBox(before, MinimapRoad);
    const sMinimapBox standing = MinimapBox(rotated, MinimapRoad);
    ASSERT_GT(lying.count, 20u);
    EXPECT_GT(lying.right - lying.left, 56u) << lying.left << ".." << lying.right;
    EXPECT_LT(lying.bottom - lying.top, 8u) << lying.top << ".." << lying.bottom;
    EXPECT_NEAR(lying.sumY / lying.count, 17, 3);
    ASSERT_GT(standing.count, 20u);
    EXPECT_LT(standing.right - standing.left, 8u) << standing.left << ".." << standing.right;
    EXPECT_GT(standing.bottom - standing.top, 56u) << standing.top << ".." << standing.bottom;
    // The outline round the ground in view: about the view's cell (32, 48) at first, then
    // about the drag's end.
    const sMinimapBox first = MinimapBox(before, MinimapOutline);
    const sMinimapBox moved = MinimapBox(dragged, MinimapOutline);
    ASSERT_GT(first.count, 20u);
    ASSERT_GT(moved.count, 20u);
    EXPECT_NEAR(first.sumX / first.count, 64, 12);
    EXPECT_NEAR(first.sumY / first.count, 96, 12);
    EXPECT_NEAR(moved.sumX / moved.count, 43, 12);
    EXPECT_NEAR(moved.sumY / moved.count, 21, 12);
    ExpectCleanRun(log, result.errors);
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
        EmptyCityLua() +
            "local _, before = vyrapp.GetOccupantCount(\"Network\")\n"
            "local drag = vyrapp.PlaceNetwork(\"road\", 10, 10, 20, 10, true)\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "local _, after = vyrapp.GetOccupantCount(\"Network\")\n"
            "vyrapp.TakeSnapshot(\"drag_\" .. drag .. \"_\" .. tostring(before) .. \"_\"\n"
            "  .. tostring(after) .. \".bmp\", 0, 0, 640, 480)\n",
        // The drag takes the view to its first cell, by the city's corner: the screen's middle
        // may be off the ground.
        0, "", "", {{"screen", LookCityScreen()}});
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
// until the view has gone north (the screen is taken while it is held) and lets go. The screen
// is taken again once the script says thirty frames have passed since the release was seen.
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

// The columns the ground's far edge is looked at in.
constexpr Uint32 kPlayGroundColumns[] = {260, 320, 380, 440};

// The city drawn with its ground's far edge in each column.
tPlayLook LookGroundTops()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        seen = "the ground's far edge at";
        bool all = true;
        for (const Uint32 x : kPlayGroundColumns)
        {
            const std::optional<Uint32> top = GroundTop(shot, x);
            seen += " " + (top ? std::to_string(*top) : std::string("none"));
            all = all && top;
        }
        return all;
    };
}

// The ground's far edge lower in every column than in the shot "before", by more than the
// pixels.
tPlayLook LookGroundLowered(Uint32 by)
{
    return [by](const sScreen& shot, const fs::path& folder, std::string& seen)
    {
        const sScreen before = EarlierShot(folder, "before");
        seen = "the ground's far edge from before at";
        bool lowered = true;
        for (const Uint32 x : kPlayGroundColumns)
        {
            const std::optional<Uint32> was = GroundTop(before, x), now = GroundTop(shot, x);
            seen += " " + (was ? std::to_string(*was) : std::string("none")) + " -> " +
                    (now ? std::to_string(*now) : std::string("none"));
            lowered = lowered && was && now && *now > *was + by;
        }
        return lowered;
    };
}

// The right drag's four-way arrow, white, at the point it went down at and on its four arms; or
// none there.
tPlayLook LookRightDragArrow(bool shown)
{
    std::vector<tPlayLook> looks;
    for (const auto& point :
         {std::pair{320u, 200u}, {320u, 190u}, {320u, 210u}, {310u, 200u}, {330u, 200u}})
        looks.push_back(LookPixel(point, 0xffffff, shown));
    return LookAll(looks);
}

sRightDragPlay& RightDragPlay()
{
    static sRightDragPlay play = []
    {
        sRightDragPlay play;
        sGameRun run{.folderName = "vh-play-right-drag", .pointer = true};
        run.lua = EmptyCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                  "vyrapp.SetViewTarget(\"cell\", 20, 10)\n" +
                  PlayReadyLua() + WaitForFileLua("released.go") +
                  "vyrapp.GameDelay(\"frames\", 30)\n"
                  "io.open(\"later.go\", \"w\"):close()\n";
        // The road runs through the screen's middle, where the city's ground is looked for:
        // the script's snapshot says the city is up.
        run.body = "wait_file ready.bmp\n"
                   "look before\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "xdotool mousedown 3; sleep 0.3\n"
                   "xdotool mousemove 320 185; sleep 0.1\n"
                   "xdotool mousemove 320 170\n"
                   "look held\n"
                   "xdotool mouseup 3\n"
                   "look released\n"
                   "touch \"$folder/released.go\"\n"
                   "wait_file later.go\n"
                   "shoot later\n";
        run.looks = {{"before", LookGroundTops()},
                     {"held", LookAll({LookRightDragArrow(true), LookGroundLowered(20)})},
                     {"released", LookAll({LookRightDragArrow(false), LookGroundLowered(20)})}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = ReadAllShots(result.folder, {{"before", &play.before},
                                                        {"held", &play.held},
                                                        {"released", &play.released},
                                                        {"later", &play.later}});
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
    SKIP_UNLESS_PLAYED(play);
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
    SKIP_UNLESS_PLAYED(play);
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
        sGameRun run{.folderName = "vh-play-view-input",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EmptyCityLua() + "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                                   "vyrapp.SetViewTarget(\"cell\", 20, 10)\n"
                                   "vyrapp.GameDelay(\"frames\", 10)\n"
                                   "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n";
        // Each input waits for the view to show what it did; the pointer rests on the top edge
        // until the view has scrolled.
        run.body = "wait_file ready.bmp\n"
                   "xdotool mousemove 320 200\n"
                   "look before\n"
                   "xdotool click 4\n"
                   "look in\n"
                   "xdotool click 5\n"
                   "look out\n" +
                   ClickAt(320, 330, "", 3) +
                   "xdotool mousemove 320 200\n"
                   "look centred\n"
                   "xdotool mousemove 320 0\n"
                   "look edging edged\n"
                   "xdotool mousemove 320 200\n"
                   "look edged\n";
        // The ground's far edge in each column against an earlier shot's.
        const auto against = [](const char* earlier, auto moved, const char* what)
        {
            return [=](const sScreen& shot, const fs::path& folder, std::string& seen)
            {
                const sScreen was = EarlierShot(folder, earlier);
                seen = std::string("the ground's far edge from ") + earlier + " at";
                bool all = true;
                for (const Uint32 x : {260u, 320u, 380u})
                {
                    const std::optional<Uint32> from = GroundTop(was, x), to = GroundTop(shot, x);
                    seen += " " + (from ? std::to_string(*from) : std::string("none")) + " -> " +
                            (to ? std::to_string(*to) : std::string("none"));
                    all = all && from && to && moved(*from, *to);
                }
                seen += ", " + std::string(what) + " wanted";
                return all;
            };
        };
        run.looks = {{"before", LookGroundTops()},
                     {"in", against(
                                "before", [](Uint32 from, Uint32 to) { return to + 15 < from; },
                                "higher by more than 15")},
                     {"out", against(
                                 "before",
                                 [](Uint32 from, Uint32 to)
                                 { return std::max(from, to) - std::min(from, to) <= 3; },
                                 "as it was")},
                     {"centred", against(
                                     "out", [](Uint32 from, Uint32 to) { return to + 50 < from; },
                                     "higher by more than 50")},
                     {"edged", against(
                                   "centred", [](Uint32 from, Uint32 to) { return to > from + 20; },
                                   "lower by more than 20")}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = ReadAllShots(result.folder, {{"before", &play.before},
                                                        {"out", &play.out},
                                                        {"in", &play.in},
                                                        {"edged", &play.edged},
                                                        {"centred", &play.centred}});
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
    SKIP_UNLESS_PLAYED(play);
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

// While the right button is held the four-way arrow stands centred on the point it went down
// at, with its magenta seen through; it goes with the release.
TEST(PlayTest, TheRightDragShowsItsArrowAtThePressPointWhileHeld)
{
    sRightDragPlay& play = RightDragPlay();
    SKIP_UNLESS_PLAYED(play);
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

// The drag's way on the screen: from the middle of the view, which the drag centred on its
// first cell, to where the cross ended.
constexpr double kDragStartX = 320.0, kDragStartY = 240.0;

// Where along the way from the view's middle to the end each cross of the shots stands, and how
// far off the way it is, from the cross nearest the way's start on: in a drag played again, the
// shots before it show the cross of the last drag's end coming back to the middle as the view
// moves to the next row.
std::vector<std::pair<double, double>> CrossesAlongTheWay(const std::vector<sScreen>& shots,
                                                          std::pair<Uint32, Uint32> end)
{
    const double wayX = end.first - kDragStartX, wayY = end.second - kDragStartY;
    const double length = std::hypot(wayX, wayY);
    std::vector<std::pair<double, double>> crosses;
    for (const sScreen& shot : shots)
        if (const auto at = RoadCrossAt(shot))
        {
            const double dx = at->first - kDragStartX, dy = at->second - kDragStartY;
            crosses.emplace_back((dx * wayX + dy * wayY) / length,
                                 std::abs(dx * wayY - dy * wayX) / length);
        }
    const auto start =
        std::min_element(crosses.begin(), crosses.end(),
                         [](const std::pair<double, double>& a, const std::pair<double, double>& b)
                         { return a.first < b.first; });
    crosses.erase(crosses.begin(), start);
    return crosses;
}

// A cross seen on its way, not only at its ends.
bool CrossSeenOnItsWay(const std::vector<std::pair<double, double>>& crosses, double length)
{
    return std::any_of(crosses.begin(), crosses.end(),
                       [length](const std::pair<double, double>& cross)
                       { return cross.first > 8.0 && cross.first < length - 8.0; });
}

// The drag lasts too short a while to wait for a state in it: the screen is taken as often as it
// can be until the script says the drag is through, and then until the cross is seen where it
// ended. A loaded machine may draw no frame of the drag's way between two screens: the drag is
// then played again along the next row, the view again centred on its first cell, until one
// is seen on its way. The rounds' screens are during_<round>_<n> and after_<round>.
constexpr int kDrawnDragRounds = 6;

sDrawnDragPlay& DrawnDragPlay()
{
    static sDrawnDragPlay play = []
    {
        sDrawnDragPlay play;
        sGameRun run{.folderName = "vh-play-drawn-drag"};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1500)\n"
                  "for n = 1, " +
                  std::to_string(kDrawnDragRounds) +
                  " do\n"
                  "  vyrapp.TakeSnapshot(\"dragging_\" .. n .. \".bmp\", 0, 0, 8, 8)\n"
                  "  vyrapp.PlaceNetwork(\"road\", 4, 4 + 6 * n, 40, 4 + 6 * n, true)\n"
                  "  vyrapp.TakeSnapshot(\"dragged_\" .. n .. \".bmp\", 0, 0, 8, 8)\n"
                  "  while not io.open(\"again_\" .. n) and not io.open(\"seen.go\") do\n"
                  "    coroutine.yield()\n"
                  "  end\n"
                  "  if io.open(\"seen.go\") then break end\n"
                  "end\n";
        run.body = "wait_started\n"
                   "for n in $(seq 1 " +
                   std::to_string(kDrawnDragRounds) +
                   "); do\n"
                   "  poll=0.05 wait_file dragging_$n.bmp\n"
                   "  i=0\n"
                   "  while [ ! -f \"$folder/dragged_$n.bmp\" ] && [ $i -lt 400 ]; do\n"
                   "    shoot during_${n}_$i; i=$((i + 1)); sleep 0.05\n"
                   "  done\n"
                   "  wait_file dragged_$n.bmp\n"
                   "  look after_$n after\n"
                   "  if judged - way_$n; then touch \"$folder/seen.go\"; break; fi\n"
                   "  touch \"$folder/again_$n\"\n"
                   "done\n";
        run.looks["after"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const auto at = RoadCrossAt(shot);
            seen =
                at ? "the cross at " + std::to_string(at->first) + "," + std::to_string(at->second)
                   : "no cross";
            return at && at->first > 360;
        };
        for (int round = 1; round <= kDrawnDragRounds; ++round)
            run.looks["way_" + std::to_string(round)] =
                [round](const sScreen&, const fs::path& folder, std::string& seen)
            {
                const std::string name = std::to_string(round);
                sScreen after;
                const auto end = after.Read(folder / ("after_" + name + ".ppm"))
                                     ? RoadCrossAt(after)
                                     : std::nullopt;
                if (!end)
                    return false;
                const auto crosses = CrossesAlongTheWay(
                    ReadNumberedShots(folder, "during_" + name + "_", 400), *end);
                seen = std::to_string(crosses.size()) + " crosses in the drag's screens";
                return CrossSeenOnItsWay(
                    crosses, std::hypot(end->first - kDragStartX, end->second - kDragStartY));
            };
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        // The last round played is the one judged.
        int last = 1;
        while (last < kDrawnDragRounds &&
               fs::exists(result.folder / ("after_" + std::to_string(last + 1) + ".ppm")))
            ++last;
        play.during = ReadNumberedShots(result.folder, "during_" + std::to_string(last) + "_", 400);
        play.afterRead =
            play.after.Read(result.folder / ("after_" + std::to_string(last) + ".ppm"));
        return play;
    }();
    return play;
}
const bool kDrawnDragPlayPrefetched = PrefetchPlay([] { DrawnDragPlay(); });

} // namespace

// While a script replays a drag, the game goes on drawing: the road tool's cross is seen to
// travel with the replayed pointer along the row, on the straight way from the middle of the
// view, which the drag centred on its first cell, to where the drag ended; it stays there until
// the player's pointer moves. A loaded machine may take its first picture late in the drag, so
// the pictures are checked against the way rather than against the moment they were taken.
TEST(PlayTest, TheDrawnCursorFollowsAScriptedDrag)
{
    sDrawnDragPlay& play = DrawnDragPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.afterRead) << play.log;
    const auto end = RoadCrossAt(play.after);
    ASSERT_TRUE(end) << "the cross is where the drag ended\n" << play.log;
    const double wayX = end->first - kDragStartX, wayY = end->second - kDragStartY;
    const double length = std::hypot(wayX, wayY);
    ASSERT_GT(wayX, 40.0) << "the cross moved along the row: " << end->first << "," << end->second;
    const std::vector<std::pair<double, double>> crosses = CrossesAlongTheWay(play.during, *end);
    std::vector<double> along;
    for (const auto& [at, off] : crosses)
    {
        EXPECT_LE(off, 6.0) << "the cross " << at << " along the way is " << off << " off it";
        along.push_back(at);
    }
    ASSERT_FALSE(along.empty()) << "no cross while the drag played, in " << play.during.size()
                                << " screens\n"
                                << play.log;
    for (size_t i = 1; i < along.size(); ++i)
        EXPECT_GE(along[i], along[i - 1] - 2.0) << "the cross goes one way along the row";
    EXPECT_GE(along.front(), -6.0) << "the cross starts in the middle of the view";
    EXPECT_LE(along.back(), length + 6.0) << "the cross goes no farther than the drag";
    EXPECT_TRUE(CrossSeenOnItsWay(crosses, length))
        << "the cross was seen on its way, not only at its ends";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The control bar's button that turns the view to the right.
constexpr std::pair<Uint32, Uint32> kViewBoundsRotate{450, 459};

// An empty small city with the view on its middle; in each of the four rotations the player
// drags far up and far left with the right button, holds Down and turns the wheel in three
// notches, and the screen is shot; the rotate button then turns the view. The script follows
// the view's cell a frame at a time and names a snapshot after the range it has reached each
// time the range grows: range_<least x>_<most x>_<least z>_<most z>.
// The city's grass in the view above the control bar, less the land panel at its lower left, at
// every second pixel each way; at the farthest scroll the ground may fill no more than a corner
// of the view.
std::size_t GrassInView(const sScreen& shot)
{
    std::size_t grass = 0;
    for (Uint32 y = 0; y < 424; y += 2)
        for (Uint32 x = y < 300 ? 0 : 210; x < 640; x += 2)
            grass += Grassy(shot.At(x, y));
    return grass;
}
constexpr std::size_t kPlayGrassInView = 300;

const sGameRunResult& ViewBoundsRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-view-bounds",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EmptyCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n"
                  "local least, most = {32, 32}, {32, 32}\n"
                  "for frame = 1, 100000 do\n"
                  "  local _, x, z = vyrapp.GetViewTarget(\"cell\")\n"
                  "  if x and z and (x < least[1] or z < least[2] or x > most[1] or\n"
                  "      z > most[2]) then\n"
                  "    least = {math.min(least[1], x), math.min(least[2], z)}\n"
                  "    most = {math.max(most[1], x), math.max(most[2], z)}\n"
                  "    vyrapp.TakeSnapshot(string.format(\"range_%d_%d_%d_%d.bmp\", least[1],\n"
                  "      most[1], least[2], most[2]), 0, 0, 8, 8)\n"
                  "  end\n"
                  "  coroutine.yield()\n"
                  "end\n";
        std::string body = "wait_file ready.bmp\n"
                           "xdotool mousemove 320 240; sleep 1\n";
        for (int rotation = 0; rotation < 4; ++rotation)
            body += "xdotool mousedown 3; sleep 0.2; xdotool mousemove 320 60; sleep 1\n"
                    "xdotool mouseup 3; xdotool mousemove 320 240; sleep 0.2\n"
                    "xdotool mousedown 3; sleep 0.2; xdotool mousemove 60 240; sleep 1\n"
                    "xdotool mouseup 3; xdotool mousemove 320 240; sleep 0.2\n"
                    "xdotool keydown Down; sleep 1; xdotool keyup Down\n"
                    "xdotool click 4; xdotool click 4; xdotool click 4\n"
                    "look edge_" +
                    std::to_string(rotation) +
                    " edge\n"
                    "xdotool mousemove " +
                    ScreenPoint(kViewBoundsRotate) +
                    "; sleep 0.2; xdotool click 1\n"
                    "xdotool mousemove 320 240; sleep 0.5\n";
        run.body = body;
        run.looks["edge"] =
            LookAbove("pixels of the city's grass in view", GrassInView, kPlayGrassInView);
        return RunGame(run);
    }();
    return result;
}
const bool kViewBoundsRunPrefetched = PrefetchPlay([] { ViewBoundsRun(); });

} // namespace

// However far the player drags, scrolls with the keys and zooms with the wheel, in each of the
// four rotations, the view's middle stays over the small city or beside it, and the city's
// grass is in view each time.
TEST(PlayTest, DragsKeysAndTheWheelKeepTheViewOnTheCityInEveryRotation)
{
    const sGameRunResult& play = ViewBoundsRun();
    SKIP_UNLESS_PLAYED(play);
    int least[2] = {32, 32}, most[2] = {32, 32};
    for (const auto& entry : fs::directory_iterator(play.folder))
    {
        int range[4];
        if (std::sscanf(entry.path().filename().string().c_str(), "range_%d_%d_%d_%d.bmp",
                        &range[0], &range[1], &range[2], &range[3]) == 4)
        {
            least[0] = std::min(least[0], range[0]);
            most[0] = std::max(most[0], range[1]);
            least[1] = std::min(least[1], range[2]);
            most[1] = std::max(most[1], range[3]);
        }
    }
    // Beside the city, off its terrain, the target drops onto the plane of height 0 below the
    // raised ground, so its cell lies further out than the ground in view.
    for (int axis = 0; axis < 2; ++axis)
    {
        EXPECT_GE(least[axis], -40) << "axis " << axis << "\n" << play.log;
        EXPECT_LE(most[axis], 104) << "axis " << axis;
    }
    EXPECT_LT(least[0] + least[1], 40) << "the drags moved the view";
    for (int rotation = 0; rotation < 4; ++rotation)
    {
        sScreen edge;
        ASSERT_TRUE(edge.Read(play.folder / ("edge_" + std::to_string(rotation) + ".ppm")))
            << play.log;
        EXPECT_GT(GrassInView(edge), kPlayGrassInView)
            << "the city's ground in view in rotation " << rotation;
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A medium city with a road, the view three notches in, turned once and on a cell near the
// road: the city is saved, left for the region and opened again. The script names a snapshot
// after the view's cell before and after, and the shell takes the screen of each.
const sGameRunResult& ReopenedViewRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-reopened-view", .environment = kPlayQuietEnvironment};
        run.lua = "local function cell(name)\n"
                  "  local _, x, z = vyrapp.GetViewTarget(\"cell\")\n"
                  "  vyrapp.TakeSnapshot(name .. \"_\" .. math.floor(x or -1) .. \"_\" ..\n"
                  "    math.floor(z or -1) .. \".bmp\", 0, 0, 8, 8)\n"
                  "end\n"
                  "local _, name = vyrapp.LoadCity(\"\", \"medium\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1500)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "vyrapp.PlaceNetwork(\"road\", 60, 24, 96, 24)\n"
                  "vyrapp.PlaceNetwork(\"road\", 80, 10, 80, 40)\n"
                  "for i = 1, 3 do vyrapp.ZoomIn() end\n"
                  "vyrapp.RotateCW()\n"
                  "vyrapp.SetViewTarget(\"cell\", 76, 28)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "cell(\"saved\")\n" +
                  WaitForFileLua("save.go") +
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.LoadCity(name)\n"
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "cell(\"opened\")\n";
        run.body = "wait_started\n"
                   "wait_file 'saved_*.bmp'\n"
                   "sleep 2\n"
                   "shoot saved\n"
                   "touch \"$folder/save.go\"\n"
                   "wait_file 'opened_*.bmp'\n"
                   "sleep 2\n"
                   "shoot opened\n";
        return RunGame(run);
    }();
    return result;
}
const bool kReopenedViewRunPrefetched = PrefetchPlay([] { ReopenedViewRun(); });

} // namespace

// A city opened again shows the view it was saved with: the same cell in the middle, and the
// same picture of its roads at the same zoom and turn, not the whole city from afar.
TEST(PlayTest, AReopenedCityShowsTheViewItWasSavedWith)
{
    const sGameRunResult& run = ReopenedViewRun();
    SKIP_UNLESS_PLAYED(run);
    const auto cellOf = [&run](const std::string& step) -> std::optional<std::pair<int, int>>
    {
        for (const std::string& name : PlayFilesStarting(run.folder, step + "_"))
        {
            int x = 0, z = 0;
            if (std::sscanf(name.c_str() + step.size() + 1, "%d_%d.bmp", &x, &z) == 2)
                return std::pair{x, z};
        }
        return std::nullopt;
    };
    const std::optional<std::pair<int, int>> saved = cellOf("saved"), opened = cellOf("opened");
    ASSERT_TRUE(saved && opened) << run.log;
    EXPECT_EQ(*saved, (std::pair{76, 28}));
    EXPECT_EQ(*opened, *saved) << "the view's cell";
    sScreen before, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(run, {{"saved", &before}, {"opened", &after}}));
    // The view above the control bar, less the land panel a new city shows at its lower left
    // and the window's frame: the roads and the ground lie where they lay.
    size_t differing = 0, asphalt = 0, compared = 0;
    for (Uint32 y = 4; y < 420; y += 2)
        for (Uint32 x = y < 300 ? 4 : 214; x < 636; x += 2)
        {
            ++compared;
            asphalt += Asphalt(before.At(x, y));
            differing += !NearColour(before.At(x, y), after.At(x, y), 24);
        }
    EXPECT_GT(asphalt, 200u) << "the roads are in the saved view";
    EXPECT_LT(differing * 10, compared) << differing << " of " << compared << " points differ";
    ExpectCleanRun(run.log, run.errors);
}
