// Plays the Mayor panel's building menus and the city buildings they place: each menu opens
// beside its button with its buildings' icons, a landmark may stand once, and the buildings of
// the tables, placed in a founded city, are seen by their simulators and show what they do and
// cost in their query windows.

#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/game/PlaySteps.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace play;

namespace
{

// The Mayor panel rests on the control bar at the screen's bottom left, 470 wide and 120 high;
// its buttons are those of its layout, placed from the panel's top left corner. The corner a
// shot shows it at: the first pixel of its fill along a row through it and down its left
// edge; and where a screen of the height shows it.
constexpr Uint32 kPanelWidth = 470, kPanelHeight = 120;

struct sPanelOrigin
{
    Uint32 left, top;
};

sPanelOrigin ExpectedPanel(Uint32 screenHeight)
{
    return {6, screenHeight - 172};
}

sPanelOrigin PanelOrigin(const sScreen& shot)
{
    sPanelOrigin origin = ExpectedPanel(shot.height);
    for (Uint32 x = 0; x < 40; ++x)
        if (shot.At(x, shot.height - 100) == kPlayPanelFill)
        {
            origin.left = x;
            break;
        }
    for (Uint32 y = shot.height - 200; y < shot.height - 100; ++y)
        if (shot.At(origin.left + 1, y) == kPlayPanelFill)
        {
            origin.top = y;
            break;
        }
    return origin;
}

// A button of the Mayor panel, its rectangle [left, right) x [top, bottom) on the panel.
struct sPanelButton
{
    Uint32 id = 0;
    Uint32 left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    Uint32 CentreX(sPanelOrigin origin) const { return origin.left + (left + right) / 2; }
    Uint32 CentreY(sPanelOrigin origin) const { return origin.top + (top + bottom) / 2; }
};

// The panel's buttons, as its layout gives them.
const std::vector<sPanelButton>& PanelButtons()
{
    static const std::vector<sPanelButton> buttons = []
    {
        std::vector<sPanelButton> read;
        std::istringstream in(ReadAll(VH_SOURCE_DIR "/data/layouts/city-mayor-panel.txt"));
        for (std::string line; std::getline(in, line);)
        {
            sPanelButton button;
            if (std::sscanf(line.c_str(), "<LEGACY clsid=KWWinBtn id=%i area=(%u,%u,%u,%u)",
                            &button.id, &button.left, &button.top, &button.right,
                            &button.bottom) != 5)
                continue;
            button.enabled = line.find("winflag_enabled=no") == std::string::npos;
            read.push_back(button);
        }
        return read;
    }();
    return buttons;
}

const sPanelButton& PanelButton(Uint32 id)
{
    static const sPanelButton none;
    for (const sPanelButton& button : PanelButtons())
        if (button.id == id)
            return button;
    ADD_FAILURE() << "no button " << Hex(id) << " in the Mayor panel's layout";
    return none;
}

// The buttons whose menus list what may be built or zoned, and those greyed because nothing is
// there to build: the subway, the highways and the others.
struct sMenuButton
{
    const char* name;
    Uint32 id;
};
constexpr sMenuButton kMenus[] = {
    {"police", 0x37},          {"fire", 0x38},
    {"health", 0x89dd5405},    {"parks", 3},
    {"garbage", 0x40},         {"transit", 0x29},
    {"airports", 0xe99234b3},  {"seaports", 0xa99234a6},
    {"landmarks", 0x09930709}, {"rewards", 0x34},
    {"plants", 0x35},          {"water", 0x39},
    {"schools", 0x42},         {"homes", 0x29920899},
    {"shops", 0xa998af42},     {"works", 0xc998af00},
    {"roads", 0x2b730c5b},
};
constexpr sMenuButton kGreyedMenus[] = {
    {"subway", 0x299237bf}, {"highways", 0x31}, {"others", 0x2b79e398}};

// The control bar's Mayor button, 30 above the screen's bottom.
std::pair<Uint32, Uint32> MayorTab(Uint32 screenHeight)
{
    return {kPlayMayorX, screenHeight - 30};
}

std::pair<Uint32, Uint32> ButtonPoint(const sPanelButton& button, sPanelOrigin origin)
{
    return {button.CentreX(origin), button.CentreY(origin)};
}

// Where a menu's frame shows the column of its items: from 53 to 97 right of the middle of the
// button that opened it; and the middle of its first item, which the frame centres on the
// button as far as the arrows above and below the items, the screen's top and the control bar
// let it.
struct sMenuColumn
{
    Uint32 left, right;
};
sMenuColumn MenuColumn(const sPanelButton& button, sPanelOrigin origin)
{
    return {button.CentreX(origin) + 53, button.CentreX(origin) + 97};
}
std::pair<Uint32, Uint32> FirstItem(const sPanelButton& button, sPanelOrigin origin, int items)
{
    const int rows = std::clamp(items, 1, 8);
    const int list = rows * 49 - 5, high = std::max(53, list) + 50;
    const int anchor = static_cast<int>(button.CentreY(origin)) - 29;
    int top = anchor + 26 - high / 2;
    top = std::max(top, 10);
    top = std::min(top, static_cast<int>(origin.top + kPanelHeight) - 10 - high);
    top = std::min(top, anchor - 25);
    top = std::max(top, anchor + 53 - high + 25);
    return {button.CentreX(origin) + 75, static_cast<Uint32>(top + (high - list) / 2 + 22)};
}

// The pixels of the screen's rectangle that differ from the earlier shot's.
size_t Changed(const sScreen& shot, const sScreen& before, Uint32 left, Uint32 top, Uint32 right,
               Uint32 bottom)
{
    return PlayChangedPixels(shot, before, left, top, right, bottom);
}

// The fill of every menu frame's arrows and of the strip between its items.
constexpr Uint32 kMenuFrameFace = 0xd8dccc;

// The pixels of the menu frame's face in the column of the button's menu, over the height the
// panel and the view above it take.
size_t FrameFace(const sScreen& shot, const sPanelButton& button)
{
    const sPanelOrigin origin = PanelOrigin(shot);
    const sMenuColumn column = MenuColumn(button, origin);
    return PixelsNear(shot, column.left - 4, 10, column.right + 4, origin.top + kPanelHeight,
                      kMenuFrameFace);
}

// The pixels of the icon of a menu's only item, 44 square, that are of some colour, not grey.
size_t ColouredIcon(const sScreen& shot, const sPanelButton& button)
{
    const auto [x, y] = FirstItem(button, PanelOrigin(shot), 1);
    return CountPixels(shot, x - 22, y - 22, x + 22, y + 22,
                       [](Uint32 r, Uint32 g, Uint32 b) {
                           return std::max({r, g, b}) - std::min({r, g, b}) > 12;
                       });
}

// The Mayor tab, then each menu's button: a shot with its menu open, and a second click on the
// button that closes it again; each greyed button's click, which opens nothing. On the larger
// screen, the landmarks menu's clock tower is then placed beside the road by mouse, its menu
// opened again, the tower bulldozed and its menu opened once more.
struct sMenusRun
{
    const char* folder;
    const char* screen;
    bool landmark;
};
constexpr sMenusRun kMenusRuns[] = {{"vh-play-civic-menus", "1024x768x24", true},
                                    {"vh-play-civic-menus-wide", "1920x1080x24", false}};

sGameRun MenusGameRun(const sMenusRun& menus)
{
    sGameRun run{.folderName = menus.folder,
                 .environment = kPlayQuietEnvironment,
                 .pointer = true,
                 .screen = menus.screen};
    const Uint32 height = PlayScreenSize(run).second;
    const Uint32 width = PlayScreenSize(run).first;
    const sPanelOrigin at = ExpectedPanel(height);
    // The buildings standing, written whenever their count changes; the script yields a frame
    // at a time, as a wait of its own would take the mouse.
    run.lua =
        EstablishedCityLua() +
        "vyrapp.PlaceNetwork(\"road\", 10, 31, 50, 31)\n"
        "vyrapp.SetViewTarget(\"cell\", 30, 33)\n"
        "vyrapp.Zoom4()\n" +
        PlayReadyLua() +
        "local counted, changes = 0, 0\n"
        "while true do\n"
        "  local _, n = vyrapp.GetOccupantCount(\"Building\")\n"
        "  if n ~= counted then counted, changes = n, changes + 1\n"
        "    io.open(\"buildings_\" .. changes .. \"_\" .. n .. \".txt\", \"w\"):close() end\n"
        "  coroutine.yield()\n"
        "end\n";
    const std::string away = "xdotool mousemove " + std::to_string(width - 60) + " 40\n";
    run.body = "wait_file ready.bmp\nwait_bar city\npress_until " +
               std::to_string(MayorTab(height).first) + " " +
               std::to_string(MayorTab(height).second) + " panel\n" + away + "look panel\n";
    run.looks["panel"] = LookPixel(
        {kPlayMayorPanelPoint.first, kPlayMayorPanelPoint.second - 480 + height}, kPlayPanelFill);
    const auto frameLook = [](const sPanelButton& button, bool open)
    {
        return [button, open](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const size_t face = FrameFace(shot, button);
            seen = std::to_string(face) + " pixels of a menu frame's face in the menu's column";
            return open ? face > 300 : face < 30;
        };
    };
    for (const sMenuButton& menu : kMenus)
    {
        const sPanelButton& button = PanelButton(menu.id);
        const std::string name = menu.name;
        run.body += ClickAt(ButtonPoint(button, at), "") + away + "look menu_" + name + "\n" +
                    ClickAt(ButtonPoint(button, at), "") + away + "look closed_" + name + "\n";
        run.looks["menu_" + name] = frameLook(button, true);
        run.looks["closed_" + name] = frameLook(button, false);
    }
    // A greyed button opens no menu, which its click would show by now, a look at the panel
    // later.
    for (const sMenuButton& menu : kGreyedMenus)
    {
        const sPanelButton& button = PanelButton(menu.id);
        run.body +=
            ClickAt(ButtonPoint(button, at), "") + away + "shoot greyed_" + menu.name + "\n";
    }
    run.body += ClickAt(ButtonPoint(PanelButton(kMenus[0].id), at), "") + away +
                "look greyed_after\n" + ClickAt(ButtonPoint(PanelButton(kMenus[0].id), at), "") +
                away + "look greyed_closed\n";
    run.looks["greyed_after"] = frameLook(PanelButton(kMenus[0].id), true);
    run.looks["greyed_closed"] = frameLook(PanelButton(kMenus[0].id), false);
    if (menus.landmark)
    {
        const sPanelButton& landmarks = PanelButton(0x09930709);
        const sPanelButton& bulldoze = PanelButton(0xe999c820);
        // The tower's lot, drawn with its front corner under the pointer, lies beside the road
        // from the point 200 left of the screen's middle and 74 above it, the tower clear of the
        // menus' columns; the bulldozer's drag runs over the tower.
        const std::pair<Uint32, Uint32> place = {width / 2 - 200, height / 2 - 74};
        const std::pair<Uint32, Uint32> from = {place.first - 32, place.second - 70};
        run.body += ClickAt(ButtonPoint(landmarks, at), "") + away + "look tower_offered\n" +
                    ClickAt(FirstItem(landmarks, at, 1), "") + ApproachAt(place) +
                    "xdotool click 1\nwait_file buildings_1_1.txt\n" + away +
                    ClickAt(ButtonPoint(landmarks, at), "") + away + "look tower_greyed\n" +
                    ClickAt(ButtonPoint(landmarks, at), "") + away + "look tower_closed\n" +
                    ClickAt(ButtonPoint(bulldoze, at), "") + ApproachAt(from) +
                    "xdotool mousedown 1; sleep 0.2\n"
                    "xdotool mousemove " +
                    std::to_string(from.first + 60) + " " + std::to_string(from.second + 40) +
                    "; sleep 0.2\nxdotool mouseup 1\nwait_file buildings_2_0.txt\n" + away +
                    ClickAt(ButtonPoint(landmarks, at), "") + away + "look tower_offered_again\n";
        run.looks["tower_offered"] = frameLook(landmarks, true);
        run.looks["tower_greyed"] = frameLook(landmarks, true);
        run.looks["tower_closed"] = frameLook(landmarks, false);
        run.looks["tower_offered_again"] = frameLook(landmarks, true);
    }
    return run;
}

const sGameRunResult& MenusRun(size_t which)
{
    static std::array<sGameRunResult, std::size(kMenusRuns)> results;
    static std::array<std::once_flag, std::size(kMenusRuns)> once;
    std::call_once(once[which],
                   [which] { results[which] = RunGame(MenusGameRun(kMenusRuns[which])); });
    return results[which];
}
const bool kMenusRunPrefetched = PrefetchPlay([] { MenusRun(0); });
const bool kWideMenusRunPrefetched = PrefetchPlay([] { MenusRun(1); });

} // namespace

// Each building and zone menu of the Mayor panel opens from its button on a screen of 1024 by
// 768 and of 1920 by 1080: its frame shows the icons of its items in the column beside the
// button, while every other button of the panel stays in sight as it was; the second click
// closes it again. A greyed button opens no menu.
TEST(PlayTest, EachMenuOfTheMayorPanelOpensBesideItsButtonCoveringNoOtherButton)
{
    for (size_t which = 0; which < std::size(kMenusRuns); ++which)
    {
        SCOPED_TRACE(kMenusRuns[which].screen);
        const sGameRunResult& result = MenusRun(which);
        SKIP_UNLESS_PLAYED(result);
        sScreen panel;
        ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"panel", &panel}}));
        const sPanelOrigin origin = PanelOrigin(panel);
        for (const sMenuButton& menu : kMenus)
        {
            SCOPED_TRACE(menu.name);
            sScreen open;
            ASSERT_NO_FATAL_FAILURE(
                ReadShots(result, {{(std::string("menu_") + menu.name).c_str(), &open}}));
            const sPanelButton& pressed = PanelButton(menu.id);
            for (const sPanelButton& other : PanelButtons())
                if (other.id != menu.id)
                    EXPECT_EQ(Changed(open, panel, origin.left + other.left, origin.top + other.top,
                                      origin.left + other.right, origin.top + other.bottom),
                              0u)
                        << "the menu covers the button " << Hex(other.id);
            // Beside its button: its frame's face in the button's column, and nothing of the
            // panel right of that changed.
            EXPECT_GT(FrameFace(open, pressed), 300u) << "no frame beside the button";
            const Uint32 end = origin.left + kPanelWidth;
            const Uint32 beyond = std::min(MenuColumn(pressed, origin).right + 6, end);
            EXPECT_EQ(Changed(open, panel, beyond, origin.top, end, origin.top + kPanelHeight), 0u)
                << "the menu stands beside its button";
        }
        for (const sMenuButton& menu : kGreyedMenus)
        {
            SCOPED_TRACE(menu.name);
            sScreen greyed;
            ASSERT_TRUE(greyed.Read(result.folder / (std::string("greyed_") + menu.name + ".ppm")));
            EXPECT_LT(FrameFace(greyed, PanelButton(menu.id)), 30u)
                << "a greyed button opened a menu";
        }
        ExpectCleanRun(result.log, result.errors);
    }
}

// The clock tower may stand once in a city: its landmarks menu offers it in its colours, and it
// is placed by mouse beside the road; the menu then shows it in greys, and once the tower is
// bulldozed it offers it in its colours again.
TEST(PlayTest, TheLandmarksMenuOffersTheClockTowerOnlyWhileNoneStands)
{
    const sGameRunResult& result = MenusRun(0);
    SKIP_UNLESS_PLAYED(result);
    sScreen offered, greyed, again;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result,
        {{"tower_offered", &offered}, {"tower_greyed", &greyed}, {"tower_offered_again", &again}}));
    const sPanelButton& landmarks = PanelButton(0x09930709);
    const size_t coloured = ColouredIcon(offered, landmarks);
    EXPECT_GT(coloured, 300u) << "the tower's icon in its colours";
    EXPECT_LT(ColouredIcon(greyed, landmarks), coloured / 4) << "the icon greyed";
    EXPECT_GT(ColouredIcon(again, landmarks), coloured * 3 / 4) << "offered again";
}

namespace
{

// A table's police headquarters and fire headquarters beside a road in a founded city, the
// simulation run a few seconds, then the data maps' police and fire views in turn.
const sGameRunResult& CoverageRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-civic-coverage", .environment = kPlayQuietEnvironment};
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n" +
                  EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 31, 60, 31)\n"
                  "local police = vyrapp.PlaceLot(0x6a4e5102, 10, 34, 0)\n"
                  "local fire = vyrapp.PlaceLot(0x6a4e5202, 46, 34, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.TakeSnapshot(\"ready_\" .. tostring(police) .. \"_\" .. tostring(fire)\n"
                  "  .. \".bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("police.go") +
                  "press(\"0x99887755\")\n"
                  "press(\"0x5003\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"police.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("fire.go") +
                  "press(\"0x5002\")\n"
                  "vyrapp.GameDelay(\"time\", 2500)\n"
                  "vyrapp.TakeSnapshot(\"fire.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'ready_*.bmp'\n"
                   "sleep 2\nshoot before\n"
                   "touch \"$folder/police.go\"\nwait_file police.bmp\nsleep 2\nshoot police\n"
                   "touch \"$folder/fire.go\"\nwait_file fire.bmp\nsleep 2\nshoot fire\n";
        return RunGame(run);
    }();
    return result;
}
const bool kCoverageRunPrefetched = PrefetchPlay([] { CoverageRun(); });

// The minimap's pixels within the distance of the point (in minimap pixels, two a cell) that
// changed from the shot before, and those of the same count far from it.
std::pair<double, double> ChangedNearAndFar(const sScreen& before, const sScreen& after, double x0,
                                            double y0)
{
    constexpr Uint32 kLeft = 497, kTop = 299;
    size_t near = 0, nearLooked = 0, far = 0, farLooked = 0;
    for (Uint32 y = 0; y < 128; ++y)
        for (Uint32 x = 0; x < 128; ++x)
        {
            const double d = std::hypot(x + 0.5 - x0, y + 0.5 - y0);
            const bool changed =
                !NearColour(before.At(kLeft + x, kTop + y), after.At(kLeft + x, kTop + y), 24);
            if (d < 8)
                ++nearLooked, near += changed;
            else if (d > 70)
                ++farLooked, far += changed;
        }
    return {double(near) / nearLooked, double(far) / std::max<size_t>(farLooked, 1)};
}

} // namespace

// The police and fire headquarters of the tables, placed in a founded city, are seen by their
// simulators: the data maps' police and fire views colour the minimap round each, not far away.
TEST(PlayTest, TheTablesPoliceAndFireHeadquartersCoverTheGroundRoundThem)
{
    const sGameRunResult& result = CoverageRun();
    SKIP_UNLESS_PLAYED(result);
    EXPECT_EQ(PlayFilesStarting(result.folder, "ready_"), std::vector<std::string>{"ready_0_0.bmp"})
        << result.log;
    sScreen before, police, fire;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"police", &police}, {"fire", &fire}}));
    // The lots of three by three cells from cells (10, 34) and (46, 34): their middles at about
    // (23, 71) and (95, 71) on the minimap.
    const struct
    {
        const char* name;
        const sScreen& shot;
        double x, y;
    } views[] = {{"police", police, 23, 71}, {"fire", fire, 95, 71}};
    for (const auto& view : views)
    {
        SCOPED_TRACE(view.name);
        const auto [near, far] = ChangedNearAndFar(before, view.shot, view.x, view.y);
        EXPECT_GT(near, 0.5) << "covered round the station";
        EXPECT_LT(far, near / 2) << "bare far from it";
    }
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A city building of the tables placed for its simulator, by its lot and the cell of its lot's
// middle it is placed at; the cell its view is turned to for the query tool's balloon and
// window; the full colour
// of its meter in the balloon (0 for a building whose balloon the run does not look at); and
// its query window: its rows, the row of its monthly cost and the cost the row gives at full
// funding, the row of its funding slider (-1 for none), and whether its first row is a bar.
struct sServiceBuilding
{
    const char* name;
    Uint32 lot;
    Uint32 x, z;
    Uint32 viewX, viewZ;
    Uint32 meter;
    Uint32 rows;
    Uint32 costRow;
    Uint32 costLabel;
    Uint32 cost;
    int sliderRow;
    Uint32 slider;
    bool bar;
};

constexpr sServiceBuilding kServiceBuildings[] = {
    {"clinic", 0x6a4e5301, 5, 35, 5, 35, 0xe04888, 6, 5, 0x106c, 80, 4, 0x1021, true},
    {"school", 0x6a4e5401, 9, 35, 9, 35, 0x30b040, 6, 5, 0x106c, 200, 4, 0x1018, true},
    {"stop", 0x6a4e5801, 13, 32, 13, 32, 0x906040, 6, 5, 0x1043, 10, -1, 0, true},
    {"burner", 0x6a4e5701, 17, 35, 17, 35, 0xa06830, 3, 2, 0x106c, 150, -1, 0, true},
    {"airstrip", 0x6a4e5901, 25, 35, 25, 35, 0x8080ff, 4, 3, 0x1013, 300, -1, 0, true},
    {"dock", 0x6a4e5902, 30, 35, 30, 35, 0x2080c0, 4, 3, 0x1078, 200, -1, 0, true},
    {"police", 0x6a4e5102, 34, 35, 34, 35, 0, 6, 5, 0x100b, 200, 4, 0x1009, true},
    {"jail", 0x6a4e5103, 38, 35, 38, 35, 0, 4, 3, 0x100f, 250, -1, 0, true},
    {"fire", 0x6a4e5202, 42, 35, 42, 35, 0, 4, 3, 0x1004, 220, 2, 0x1002, true},
    {"park", 0x6a4e5501, 46, 35, 46, 35, 0, 1, 0, 0x106c, 5, -1, 0, false},
    {"tower", 0x6a4e5601, 48, 35, 48, 35, 0, 6, 5, 0x106c, 25, -1, 0, true},
    {"clock", 0x6a4e5a01, 50, 35, 50, 35, 0, 2, 0, 0x1047, 50, -1, 0, false},
    {"house", 0x6a4e5a02, 53, 35, 53, 35, 0, 2, 0, 0x1047, 0, -1, 0, false},
};

// The query window's fill and its measures, as the layouts of the city buildings' windows lay
// them out from its top left corner: the rows from 68 down, 24 apart, each value at 196 to 348
// and a slider at 196 to 276 with its cost beside it from 280; the OK button 10 below the rows.
constexpr Uint32 kQueryFill = 0xfaf6dc;
constexpr Uint32 RowTop(Uint32 row)
{
    return 68 + 24 * row;
}

// The window's top left corner on the shot, one pixel above and left of its fill's, for the
// window draws a lit edge of a pixel on its top and left; none when no window shows.
std::optional<std::pair<Uint32, Uint32>> QueryWindowCorner(const sScreen& shot)
{
    size_t fill = 0;
    Uint32 left = ~0u, top = ~0u;
    for (Uint32 y = 0; y < shot.height; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            if (shot.At(x, y) == kQueryFill)
                ++fill, left = std::min(left, x), top = std::min(top, y);
    if (fill < 20000 || left == 0 || top == 0)
        return std::nullopt;
    return std::pair{left - 1, top - 1};
}

struct sLabel
{
    Uint32 left, top, right, bottom;
};
sLabel CostLabel(std::pair<Uint32, Uint32> corner, const sServiceBuilding& building)
{
    return {corner.first + 196, corner.second + RowTop(building.costRow) + 2, corner.first + 348,
            corner.second + RowTop(building.costRow) + 20};
}
sLabel FundingLabel(std::pair<Uint32, Uint32> corner, const sServiceBuilding& building)
{
    const Uint32 row = static_cast<Uint32>(building.sliderRow);
    return {corner.first + 280, corner.second + RowTop(row) + 2, corner.first + 348,
            corner.second + RowTop(row) + 20};
}

// The red of the harbour light's lamp and board about the middle of the view, deeper than the
// red of the crates on the quay.
size_t HarbourRed(const sScreen& shot)
{
    return CountPixels(shot, 160, 80, 480, 400,
                       [](Uint32 r, Uint32 g, Uint32 b)
                       { return r > 0xb0 && g < 0x40 && b < 0x40; });
}

// Money as the city screen writes it in English, in the script: the sign and the thousands.
constexpr const char* kMoneyLua =
    "local function money(n)\n"
    "  local digits = tostring(math.floor(n)):reverse():gsub(\"(%d%d%d)\", "
    "\"%1,\"):reverse():gsub(\"^,\", \"\")\n"
    "  return \"\\194\\167\" .. digits end\n";

// Homes zoned along a road with a power plant beside the incinerator, and a building of each
// kind across the road from them; once homes stand the city runs a month more, to the middle of
// a month (the incinerator's meter counts the garbage of the month so far), is paused, and the
// query tool's balloon is shot over each building whose meter the run looks at, with the view
// on it. Then each building's query window is opened by a click: shot as it opens, and again
// once the script has written the row's cost into its cost label; a building with a funding
// slider has it moved to half by a click, shot, and shot again with half the row's cost written
// into the slider's label; OK closes the window. Last the city runs on until the month's
// expenses the finance advisor publishes have followed the fundings.
const sGameRunResult& ServicesRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-civic-services",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() + kMoneyLua +
                  "local placed = \"\"\n"
                  "local report = io.open(\"services.txt\", \"w\")\n"
                  "local function expense() local v = game and game.g_expense_monthly\n"
                  "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
                  "vyrapp.PlaceNetwork(\"road\", 2, 31, 60, 31)\n"
                  "vyrapp.PlaceZone(1, 2, 28, 40, 30)\n"
                  // A pond for the cargo dock's front row, which no water joins to the sea.
                  "local _, sea = vyrapp.GetSeaLevel()\n"
                  "vyrapp.SetCellAltitude(29, 36, 32, 40, sea - 20)\n"
                  "placed = placed .. tostring(vyrapp.PlaceLot(0x6a4e5001, 19, 35, 0))\n";
        for (const sServiceBuilding& building : kServiceBuildings)
            run.lua += "placed = placed .. tostring(vyrapp.PlaceLot(" +
                       std::to_string(building.lot) + ", " + std::to_string(building.x) + ", " +
                       std::to_string(building.z) + ", 0))\n";
        run.lua += "vyrapp.ZurSpeedFast()\n" + WaitForOccupantsLua("Building", "buildings", 26) +
                   "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                   "while true do\n"
                   "  vyrapp.GameDelay(\"time\", 250)\n"
                   "  local _, today = vyrapp.GetSimulationDate(\"number\")\n"
                   "  local _, day = vyrapp.GetSimulationDate(\"day of month\")\n"
                   "  if (today or 0) - (first or 0) >= 35 and (day or 0) >= 12 then break end\n"
                   "end\n"
                   "vyrapp.ZurSpeedPause()\n"
                   "vyrapp.QueryTool()\n"
                   "local before = expense()\n"
                   "report:write(\"before \" .. before .. \"\\n\") report:flush()\n"
                   "vyrapp.TakeSnapshot(\"placed_\" .. placed .. \"_\" .. tostring(buildings) .. "
                   "\".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'placed_*.bmp'\n";
        const auto viewed = [&run](const std::string& name, Uint32 x, Uint32 z)
        {
            run.lua += WaitForFileLua(name + ".go") + "vyrapp.SetViewTarget(\"cell\", " +
                       std::to_string(x) + ", " + std::to_string(z) +
                       ")\n"
                       "vyrapp.Zoom5()\n"
                       "vyrapp.GameDelay(\"frames\", 10)\n"
                       "vyrapp.TakeSnapshot(\"at_" +
                       name + ".bmp\", 0, 0, 64, 48)\n";
            run.body += "xdotool mousemove 320 40\ntouch \"$folder/" + name +
                        ".go\"\nwait_file at_" + name + ".bmp\n" + ApproachAt(320, 220);
        };
        for (const sServiceBuilding& building : kServiceBuildings)
        {
            if (!building.meter)
                continue;
            const std::string name = building.name;
            viewed(name, building.viewX, building.viewZ);
            run.body += "look " + name + "\n";
            run.looks[name] = LookAbove(
                "pixels of the balloon's fill",
                [](const sScreen& shot)
                {
                    size_t fill = 0;
                    for (Uint32 pixel : shot.pixels)
                        fill += pixel == kQueryBalloonFill;
                    return fill;
                },
                400);
        }
        for (const sServiceBuilding& building : kServiceBuildings)
        {
            const std::string name = std::string("window_") + building.name;
            viewed(name, building.viewX, building.viewZ);
            // The look writes where the window stands, for the clicks on it.
            run.body += "xdotool click 1\nlook " + name + "\n" + "read wx wy < \"$folder/" + name +
                        ".at\"\n";
            run.looks[name] = [name](const sScreen& shot, const fs::path& folder, std::string& seen)
            {
                const auto corner = QueryWindowCorner(shot);
                seen = corner ? "the window" : "no query window";
                if (corner)
                    std::ofstream(folder / (name + ".at"))
                        << corner->first << " " << corner->second << "\n";
                return corner.has_value();
            };
            run.lua += WaitForFileLua(name + ".cost") + "vyrapp.KWWinSetWindowText(" +
                       std::to_string(building.costLabel) + ", 0, money(" +
                       std::to_string(building.cost) +
                       "))\n"
                       "vyrapp.GameDelay(\"frames\", 10)\n"
                       "io.open(\"" +
                       name + ".costed\", \"w\"):close()\n";
            run.body += "touch \"$folder/" + name + ".cost\"\nwait_file " + name +
                        ".costed\nshoot " + name + "_cost\n";
            if (building.sliderRow >= 0)
            {
                // The click 35 pixels into the slider, the middle of its thumb 25 along its
                // track of 60, is half of the range to 120: funding of 50 percent.
                const Uint32 row = static_cast<Uint32>(building.sliderRow);
                run.body += "xdotool mousemove $((wx + 231)) $((wy + " +
                            std::to_string(RowTop(row) + 10) +
                            ")); sleep 0.3; xdotool click 1\n"
                            "look " +
                            name + "_half\n";
                run.looks[name + "_half"] = LookAboveSince(
                    name + "_cost", "changed pixels of the slider's cost",
                    [building](const sScreen& shot, const sScreen& before)
                    {
                        const auto corner = QueryWindowCorner(before);
                        if (!corner || shot.width != before.width)
                            return size_t{0};
                        const sLabel label = FundingLabel(*corner, building);
                        return PlayChangedPixels(shot, before, label.left, label.top, label.right,
                                                 label.bottom);
                    },
                    5);
                run.lua += WaitForFileLua(name + ".half") + "vyrapp.KWWinSetWindowText(" +
                           std::to_string(building.slider + 0x100) + ", 0, money(" +
                           std::to_string(building.cost / 2) +
                           "))\n"
                           "vyrapp.GameDelay(\"frames\", 10)\n"
                           "io.open(\"" +
                           name + ".halved\", \"w\"):close()\n";
                run.body += "touch \"$folder/" + name + ".half\"\nwait_file " + name +
                            ".halved\nshoot " + name + "_halved\n";
            }
            const Uint32 ok = RowTop(building.rows) + 10 + 14;
            run.body += "xdotool mousemove $((wx + 207)) $((wy + " + std::to_string(ok) +
                        ")); sleep 0.3; xdotool click 1\nlook " + name + "_closed\n";
            run.looks[name + "_closed"] =
                [](const sScreen& shot, const fs::path&, std::string& seen)
            {
                seen = QueryWindowCorner(shot) ? "the window still open" : "no window";
                return !QueryWindowCorner(shot);
            };
        }
        // The cargo dock's harbour light, at its lot's corner, in the middle of the view; then
        // the data maps' education and health views.
        run.lua += WaitForFileLua("harbour.go") +
                   "vyrapp.SetViewTarget(\"cell\", 29, 33)\n"
                   "vyrapp.Zoom5()\n"
                   "vyrapp.GameDelay(\"frames\", 10)\n"
                   "vyrapp.TakeSnapshot(\"at_harbour.bmp\", 0, 0, 64, 48)\n";
        // The pointer rests on the control bar, where the query tool names nothing.
        run.body += "xdotool mousemove 320 460\ntouch \"$folder/harbour.go\"\n"
                    "wait_file at_harbour.bmp\nlook harbour\n";
        run.looks["harbour"] = LookAbove("red pixels of the harbour light", HarbourRed, 30);
        run.lua += WaitForFileLua("maps.go") +
                   "vyrapp.KWWinClickButton(\"0x99887755\", 0)\n"
                   "vyrapp.GameDelay(\"frames\", 10)\n"
                   "vyrapp.KWWinClickButton(\"0x5004\", 0)\n"
                   "vyrapp.GameDelay(\"frames\", 20)\n"
                   "vyrapp.TakeSnapshot(\"education.bmp\", 0, 0, 640, 480)\n"
                   "vyrapp.KWWinClickButton(\"0x500D\", 0)\n"
                   "vyrapp.GameDelay(\"frames\", 20)\n"
                   "vyrapp.TakeSnapshot(\"health.bmp\", 0, 0, 640, 480)\n"
                   "vyrapp.KWWinClickButton(\"0xea2871d9\", 0)\n";
        run.body += "touch \"$folder/maps.go\"\nwait_file health.bmp\n";
        // The month's expenses once the advisors have published them after the fundings.
        run.lua += "vyrapp.ZurSpeedFast()\n"
                   "do\n"
                   "  local _, from = vyrapp.GetSimulationDate(\"number\")\n"
                   "  local today = from\n"
                   "  while expense() == before and (today or 0) - (from or 0) < 45 do\n"
                   "    vyrapp.GameDelay(\"time\", 100)\n"
                   "    _, today = vyrapp.GetSimulationDate(\"number\")\n"
                   "  end\n"
                   "end\n"
                   "vyrapp.ZurSpeedPause()\n"
                   "report:write(\"after \" .. expense() .. \"\\n\") report:close()\n"
                   "io.open(\"services.done\", \"w\"):close()\n";
        run.body += "wait_file services.done\n";
        return RunGame(run);
    }();
    return result;
}
const bool kServicesRunPrefetched = PrefetchPlay([] { ServicesRun(); });

// The query tool's balloon over a building, as the screenshot has it: where its fill lies, and
// how many of the pixels inside take the colour of its meter's full discs or of the empty ones.
struct sMeterBalloon
{
    size_t fill = 0, full = 0, empty = 0;

    sMeterBalloon(const sScreen& screen, Uint32 meter)
    {
        Uint32 left = ~0u, top = ~0u, right = 0, bottom = 0;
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
                full += NearColour(screen.At(x, y), meter);
                empty += NearColour(screen.At(x, y), 0xa8a8a8);
            }
    }
};

} // namespace

// Each kind of city building placed in a founded city is seen by its simulator within a month:
// the query tool's balloon over it shows the meter its simulator fills, where a building that
// no simulator answers for shows its meter half full. The clinic and the high school serve at
// their full level (the residential simulator took them on with capacities above the load of
// the residents they cover), the bus stop has room for all its riders (the traffic simulator
// keeps it as a transit stop with its capacity), the airstrip and the cargo dock have all their
// room free (their port developers took them as ports of a stage of their tunings, which no
// office trips or freight yet use), and the incinerator burns some of the garbage of the homes
// across the road, far from its capacity.
TEST(PlayTest, EachKindOfCityBuildingIsSeenByItsSimulatorWithinAMonth)
{
    const sGameRunResult& result = ServicesRun();
    SKIP_UNLESS_PLAYED(result);
    const std::vector<std::string> placed = PlayFilesStarting(result.folder, "placed_");
    ASSERT_EQ(placed.size(), 1u) << result.log;
    unsigned buildings = 0;
    EXPECT_EQ(
        std::sscanf(
            placed[0].c_str(),
            ("placed_" + std::string(std::size(kServiceBuildings) + 1, '0') + "_%u.bmp").c_str(),
            &buildings),
        1)
        << "the plant and every building placed: " << placed[0];
    for (const sServiceBuilding& building : kServiceBuildings)
    {
        if (!building.meter)
            continue;
        SCOPED_TRACE(building.name);
        sScreen shot;
        ASSERT_TRUE(shot.Read(result.folder / (std::string(building.name) + ".ppm"))) << result.log;
        const sMeterBalloon balloon(shot, building.meter);
        ASSERT_GT(balloon.fill, 400u) << "no balloon over the building";
        // A disc of 16 pixels shows some 90 of its fill or empty colour; the incinerator's first
        // disc fills in part.
        if (std::string(building.name) == "burner")
        {
            EXPECT_GT(balloon.full, 30u)
                << "no garbage burnt of the " << buildings << " buildings' in a month";
            EXPECT_GT(balloon.empty, 80u) << "a few homes' garbage fills the incinerator";
        }
        else
        {
            EXPECT_GT(balloon.full, 400u) << "the meter is not full";
            EXPECT_LT(balloon.empty, 40u);
        }
    }
    ExpectCleanRun(result.log, result.errors);
}

// Each kind of city building, clicked with the query tool, opens its window, whose cost label
// reads the monthly cost its table's row gives at full funding (the port's, its stage's): the
// label as the game filled it is the same on the screen as the row's cost written into it, and
// a window whose first row is a bar shows it drawn over its field. A
// building with a funding slider moved to half reads half that cost beside the slider; and the
// month's expenses the finance advisor publishes fall by the halves of those buildings' costs.
TEST(PlayTest, EachKindOfCityBuildingsWindowReadsItsCostAndFunding)
{
    const sGameRunResult& result = ServicesRun();
    SKIP_UNLESS_PLAYED(result);
    Uint32 halved = 0;
    for (const sServiceBuilding& building : kServiceBuildings)
    {
        SCOPED_TRACE(building.name);
        const std::string name = std::string("window_") + building.name;
        sScreen shown, written;
        ASSERT_NO_FATAL_FAILURE(
            ReadShots(result, {{name.c_str(), &shown}, {(name + "_cost").c_str(), &written}}));
        const auto corner = QueryWindowCorner(shown);
        ASSERT_TRUE(corner);
        const sLabel cost = CostLabel(*corner, building);
        EXPECT_GT(PlayDarkPixels(shown, cost.left, cost.top, cost.right, cost.bottom), 10u)
            << "the cost label is empty";
        EXPECT_EQ(PlayChangedPixels(shown, written, cost.left, cost.top, cost.right, cost.bottom),
                  0u)
            << "the cost label does not read " << building.cost;
        // The bar's filled and empty looks over the field of its row.
        if (building.bar)
        {
            const Uint32 left = corner->first + 196, top = corner->second + RowTop(0) + 4;
            EXPECT_GT(PixelsNear(shown, left, top, left + 152, top + 14, 0x50a050) +
                          PixelsNear(shown, left, top, left + 152, top + 14, 0xd8d8c8),
                      1200u)
                << "no bar in the first row";
        }
        if (building.sliderRow < 0)
            continue;
        sScreen half, halfWritten;
        ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{(name + "_half").c_str(), &half},
                                                   {(name + "_halved").c_str(), &halfWritten}}));
        const sLabel funding = FundingLabel(*corner, building);
        EXPECT_EQ(PlayChangedPixels(half, halfWritten, funding.left, funding.top, funding.right,
                                    funding.bottom),
                  0u)
            << "the slider at half does not read " << building.cost / 2;
        halved += building.cost / 2;
    }
    long long before = -1, after = -1;
    ReadPlayReport(result.folder / "services.txt",
                   [&](const std::string& kind, std::istream& words)
                   {
                       if (kind == "before")
                           words >> before;
                       else if (kind == "after")
                           words >> after;
                   });
    ASSERT_GT(before, 0) << result.log;
    // A department's books round each building's share to the unit; and the power plant's
    // upkeep rises meanwhile as it wears, by some units a month.
    EXPECT_LE(before - after, halved + 4)
        << "the month's expenses " << before << " and then " << after;
    EXPECT_GE(before - after, halved - halved / 10)
        << "the month's expenses " << before << " and then " << after;
}

// The cargo dock stands at a pond, where no water leads to the sea: a month after it was placed
// the seaport developer has found so, and the harbour light at its quay shows its red lamp over
// the red board.
TEST(PlayTest, AnInlandCargoDocksHarbourLightShowsRed)
{
    const sGameRunResult& result = ServicesRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen harbour;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"harbour", &harbour}}));
    EXPECT_GT(HarbourRed(harbour), 30u) << "the red light";
    EXPECT_LT(CountPixels(harbour, 160, 80, 480, 400,
                          [](Uint32 r, Uint32 g, Uint32 b)
                          { return g > 0xb0 && r < 0x60 && b < 0x70; }),
              10u)
        << "the green lamp";
}

// The data maps colour the ground the schools and the clinics cover: the education view rings
// the high school and the health view, the clinic, each in its view's colour on the minimap.
TEST(PlayTest, TheEducationAndHealthMapsRingTheSchoolsAndClinics)
{
    const sGameRunResult& result = ServicesRun();
    SKIP_UNLESS_PLAYED(result);
    const struct
    {
        const char* view;
        Uint32 ring;
    } views[] = {{"education", 0x9040e0}, {"health", 0xe04888}};
    for (const auto& view : views)
    {
        SCOPED_TRACE(view.view);
        sScreen shot;
        ASSERT_TRUE(shot.ReadSnapshot(result.folder / (std::string(view.view) + ".bmp")))
            << result.log;
        // The minimap, 128 pixels square above the control bar's right end: its pixels nearer
        // the ring's colour than the colour most of the map shows, drawn over it, far from it.
        std::map<Uint32, size_t> seen;
        for (Uint32 y = 299; y < 427; ++y)
            for (Uint32 x = 497; x < 625; ++x)
                ++seen[shot.At(x, y)];
        const Uint32 ground =
            std::max_element(seen.begin(), seen.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        const auto distance = [](Uint32 a, Uint32 b)
        {
            int sum = 0;
            for (int shift : {16, 8, 0})
            {
                const int d =
                    static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff);
                sum += d * d;
            }
            return sum;
        };
        size_t ringed = 0;
        for (const auto& [colour, count] : seen)
            if (distance(colour, view.ring) < distance(colour, ground) &&
                distance(colour, ground) > 1600)
                ringed += count;
        // A building's own cells, a few dozen pixels, do not make a ring.
        EXPECT_GT(ringed, 150u) << "the rings";
    }
}

namespace
{

// A look the health run took: the day of the city, its residents, the health coverage the
// advisors published (the patients treated for every hundred residents) and the clinics they
// counted.
struct sHealthLook
{
    std::string name;
    long long day = 0, residents = 0, coverage = 0, clinics = 0;
};

struct sHealthPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path folder;
    std::vector<sHealthLook> looks;
};

// The economy's city with a third road of homes, shops and works and the power and water to
// reach them, played fast and looked at each month. Every fifteen days for the 75 days after its
// residents passed five hundred (while the health advisor's warning comes, within a month of its
// figure going bad, and stays up to two) the Mayor panel's Advisors button and the health
// advisor's button show her panel, shot as "warned1" to "warned5"; once some nine hundred live
// there, or two and a half years on, a clinic is placed among the homes, and her panel is shot
// again 45 and 100 days later, past the month after which a warning whose figure stayed bad
// comes back.
// Last the Mayor panel is shot, and again with its rewards menu open.
const sHealthPlay& HealthPlay()
{
    static const sHealthPlay play = []
    {
        sGameRun run{.folderName = "vh-play-civic-health", .environment = kPlayQuietEnvironment};
        run.seconds = 900;
        run.lua =
            EconomyCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 2, 32, 50, 32)\n"
            "vyrapp.PlaceZone(2, 2, 30, 23, 31)\n"
            "vyrapp.PlaceZone(2, 2, 33, 23, 34)\n"
            "vyrapp.PlaceZone(5, 28, 30, 40, 31)\n"
            "vyrapp.PlaceZone(8, 28, 33, 40, 34)\n"
            "vyrapp.PlaceNetwork(\"powerline\", 41, 23, 41, 33)\n"
            "vyrapp.PlaceNetwork(\"pipe\", 1, 23, 1, 32)\n"
            "vyrapp.PlaceNetwork(\"pipe\", 1, 32, 40, 32)\n"
            "vyrapp.SetViewTarget(\"cell\", 44, 34)\n"
            "vyrapp.Zoom4()\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "vyrapp.TakeSnapshot(\"grass.bmp\", 0, 0, 640, 480)\n"
            "vyrapp.PlaceZone(14, 42, 33, 46, 36)\n"
            "local out = io.open(\"health.txt\", \"w\")\n"
            "local function figure(name) local v = game and game[name]\n"
            "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
            "local function today() local _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "  return day or 0 end\n"
            "local function look(name)\n"
            "  out:write(string.format(\"%s %d %d %d %d\\n\", name, today(),\n"
            "    figure(\"g_population\"), figure(\"g_health_coverage_p\"),\n"
            "    figure(\"g_num_clinics\")))\n"
            "  out:flush()\n"
            "end\n"
            "local function panel(name)\n"
            "  vyrapp.ZurSpeedPause()\n"
            "  vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "  vyrapp.GameDelay(\"time\", 1000)\n"
            "  vyrapp.KWWinClickButton(\"0x49edf9b7\", 0)\n"
            "  vyrapp.GameDelay(\"time\", 2000)\n"
            "  local health = vyrapp.KWWinClickButton(\"0x6a15c7be\", 0)\n"
            "  vyrapp.GameDelay(\"time\", 2000)\n"
            "  vyrapp.TakeSnapshot(name .. \"_\" .. tostring(health) .. \".bmp\", 0, 0, 640, 480)\n"
            "  look(name)\n"
            "  vyrapp.KWWinClickButton(\"0x6a19d8f2\", 0)\n"
            "  vyrapp.GameDelay(\"time\", 500)\n"
            "  vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "  vyrapp.GameDelay(\"time\", 500)\n"
            "  vyrapp.ZurSpeedFast()\n"
            "end\n"
            "local first = today()\n"
            "local crowded, clinic, covered, month = nil, nil, nil, -1\n"
            "local shots = {}\n"
            "vyrapp.ZurSpeedFast()\n"
            "while not shots.treated2 and today() - first < 1500 do\n"
            "  vyrapp.GameDelay(\"time\", 250)\n"
            "  local day = today()\n"
            "  if math.floor((day - first) / 30) ~= month then\n"
            "    month = math.floor((day - first) / 30)\n"
            "    look(\"month\")\n"
            "  end\n"
            "  if not crowded and figure(\"g_population\") > 500 then crowded = day end\n"
            "  local wait = 15 * ((shots.looked or 0) + 1)\n"
            "  if crowded and not shots.warned and day - crowded >= wait then\n"
            "    shots.looked = (shots.looked or 0) + 1\n"
            "    panel(\"warned\" .. tostring(shots.looked))\n"
            "    shots.warned = shots.looked == 5\n"
            "  end\n"
            "  if shots.warned and not clinic and\n"
            "      (figure(\"g_population\") >= 900 or day - first >= 900) then\n"
            "    look(\"clinic_\" .. tostring(vyrapp.PlaceLot(0x6a4e5301, 12, 27, 0)))\n"
            "    clinic = day\n"
            "  end\n"
            // The advisors publish the coverage on their own turns, which a busy machine's city
            // runs many days apart: the panel is looked at a month and a half after the clinic
            // and a month after the coverage came up, then 55 days later.
            "  if clinic and not covered and figure(\"g_health_coverage_p\") >= 25 then\n"
            "    covered = day\n"
            "  end\n"
            "  if clinic and not shots.treated1 and (day - clinic >= 400 or\n"
            "      (covered and day - clinic >= 45 and day - covered >= 30)) then\n"
            "    panel(\"treated1\") shots.treated1 = day\n"
            "  end\n"
            "  if shots.treated1 and not shots.treated2 and day - shots.treated1 >= 55 then\n"
            "    panel(\"treated2\") shots.treated2 = true\n"
            "  end\n"
            "end\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1500)\n"
            "vyrapp.TakeSnapshot(\"mayor.bmp\", 0, 0, 640, 480)\n"
            "local rewards = vyrapp.KWWinClickButton(\"0x34\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1500)\n"
            "vyrapp.TakeSnapshot(\"rewards_\" .. tostring(rewards) .. \".bmp\", 0, 0, 640, 480)\n"
            "look(\"rewards\")\n"
            "vyrapp.KWWinClickButton(\"0x34\", 0)\n"
            "vyrapp.SetViewTarget(\"cell\", 44, 34)\n"
            "vyrapp.Zoom4()\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "vyrapp.TakeSnapshot(\"landfill.bmp\", 0, 0, 640, 480)\n"
            "out:write(\"done\\n\")\n"
            "out:close()\n"
            "io.open(\"health.done\", \"w\"):close()\n";
        run.body = "wait_started\n"
                   "while [ ! -f \"$folder/health.done\" ] && kill -0 $pid 2>/dev/null; do\n"
                   "  sleep 2\n"
                   "done\n";
        const sGameRunResult ran = RunGame(run);
        sHealthPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.folder = ran.folder;
        ReadPlayReport(ran.folder / "health.txt",
                       [&result](const std::string& kind, std::istream& words)
                       {
                           sHealthLook look{kind};
                           words >> look.day >> look.residents >> look.coverage >> look.clinics;
                           if (words)
                               result.looks.push_back(look);
                       });
        return result;
    }();
    return play;
}
const bool kHealthPlayPrefetched = PrefetchPlay([] { HealthPlay(); });

} // namespace

// A city of about a thousand residents without a doctor hears the health advisor's warning: her
// panel lists it in the red of bad news, as the health coverage the advisors publish is nil. A
// clinic placed among the homes treats them all, and her panel stays free of the warning once the
// coverage is published (a month and a half after the clinic at the least) and 55 days after
// that, past the time a warning whose figure stayed bad would have come back.
TEST(PlayTest, ACityOfAThousandWithAClinicNoLongerHearsTheHealthWarning)
{
    const sHealthPlay& play = HealthPlay();
    SKIP_UNLESS_PLAYED(play);
    std::string told;
    std::map<std::string, sHealthLook> looks;
    for (const sHealthLook& look : play.looks)
    {
        told += look.name + " day " + std::to_string(look.day) + ": " +
                std::to_string(look.residents) + " residents, coverage " +
                std::to_string(look.coverage) + ", " + std::to_string(look.clinics) + " clinics\n";
        looks.emplace(look.name, look);
    }
    ASSERT_TRUE(looks.count("clinic_0") && looks.count("treated2")) << told << play.log;
    for (const char* name : {"warned1", "warned5"})
    {
        SCOPED_TRACE(name);
        const sHealthLook& warned = looks.at(name);
        EXPECT_GT(warned.residents, 500) << told;
        EXPECT_LT(warned.coverage, 25) << told;
    }
    for (const char* name : {"treated1", "treated2"})
    {
        SCOPED_TRACE(name);
        const sHealthLook& treated = looks.at(name);
        EXPECT_GE(treated.residents, 800) << told;
        EXPECT_GE(treated.coverage, 25) << told;
        EXPECT_EQ(treated.clinics, 1) << told;
    }
    // The small panel's list, from (400, 28) to (636, 196), beside the head.
    const auto red = [&](const char* shot)
    {
        sScreen screen;
        EXPECT_TRUE(screen.ReadSnapshot(play.folder / (std::string(shot) + "_0.bmp")) &&
                    screen.height == 480)
            << shot;
        return screen.height == 480 ? RedTitlePixels(screen, 400, 28, 636, 196) : 0;
    };
    size_t warned = 0;
    for (const char* shot : {"warned1", "warned2", "warned3", "warned4", "warned5"})
        warned = std::max(warned, red(shot));
    EXPECT_GT(warned, 80u) << "the warning's red title while no clinic stood";
    EXPECT_LT(red("treated1"), 10u) << "the warning once the clinic's coverage is published";
    EXPECT_LT(red("treated2"), 10u) << "the warning 55 days after that";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The pixels of the rectangle that have changed from the earlier shot toward the colour, as a
// ground laid over another at some opacity shows it: each channel that differs enough from the
// colour moved the same share of the way to it.
size_t MovedToward(const sScreen& shot, const sScreen& before, Uint32 colour, Uint32 right,
                   Uint32 bottom)
{
    size_t moved = 0;
    if (shot.width != before.width || shot.height != before.height)
        return 0;
    for (Uint32 y = 0; y < std::min(bottom, shot.height); ++y)
        for (Uint32 x = 0; x < std::min(right, shot.width); ++x)
        {
            const Uint32 now = shot.At(x, y), was = before.At(x, y);
            float low = 2.0f, high = -1.0f;
            int channels = 0, change = 0;
            for (int shift : {16, 8, 0})
            {
                const int a = static_cast<int>(now >> shift & 0xff),
                          b = static_cast<int>(was >> shift & 0xff),
                          c = static_cast<int>(colour >> shift & 0xff);
                change = std::max(change, std::abs(a - b));
                if (std::abs(c - b) < 25)
                    continue;
                const float share = static_cast<float>(a - b) / static_cast<float>(c - b);
                low = std::min(low, share);
                high = std::max(high, share);
                ++channels;
            }
            moved += change >= 15 && channels >= 2 && low >= 0.15f && high <= 1.1f &&
                     high - low <= 0.25f;
        }
    return moved;
}

} // namespace

// The landfill zoned beside the road of the grown city lays its brown ground over the grass of
// its cells, and the garbage its trucks bring heaps into piles of grey-brown faces on it: the
// view above the panel and the ticker, before the zone and once the city has grown.
TEST(PlayTest, ALandfillShowsItsGroundAndThePilesOfItsGarbage)
{
    const sHealthPlay& play = HealthPlay();
    SKIP_UNLESS_PLAYED(play);
    sScreen grass, landfill;
    ASSERT_TRUE(grass.ReadSnapshot(play.folder / "grass.bmp")) << play.log;
    ASSERT_TRUE(landfill.ReadSnapshot(play.folder / "landfill.bmp")) << play.log;
    EXPECT_GT(MovedToward(landfill, grass, 0x7a6a4a, 320, 228), 2000u) << "the landfill's ground";
    const auto piles = [](const sScreen& shot) {
        return PixelsNear(shot, 0, 0, 320, 228, 0xa7a094) +
               PixelsNear(shot, 0, 0, 320, 228, 0x8a8070);
    };
    EXPECT_GT(piles(landfill), piles(grass) + 200) << "piles of garbage";
}

// The mayor's house is the city's reward: in a new city its rewards menu lists it greyed, as the
// planning advisor's advice does not offer it yet; once 800 people live in the city the advice
// has offered it, and the menu shows it in its own colours where it showed greys.
TEST(PlayTest, TheRewardsMenuOffersTheMayorsHouseOnceItsAdviceHas)
{
    const sGameRunResult& menus = MenusRun(0);
    const sHealthPlay& grown = HealthPlay();
    if (!menus.skipped.empty() || !grown.skipped.empty())
        GTEST_SKIP() << menus.skipped << grown.skipped;
    sScreen fresh, offered;
    ASSERT_NO_FATAL_FAILURE(ReadShots(menus, {{"menu_rewards", &fresh}}));
    ASSERT_TRUE(offered.ReadSnapshot(grown.folder / "rewards_0.bmp")) << grown.log;
    const sPanelButton& rewards = PanelButton(0x34);
    const size_t coloured = ColouredIcon(offered, rewards);
    EXPECT_GT(coloured, 300u) << "the house's icon in its colours once offered";
    EXPECT_LT(ColouredIcon(fresh, rewards), coloured / 4) << "greyed in the new city";
}

namespace
{

// An exemplar's text as the game reads it, one property a line.
std::string PlugInExemplar(const std::vector<std::string>& properties)
{
    char count[32];
    std::snprintf(count, sizeof count, "PropCount=0x%08x\r\n",
                  static_cast<unsigned>(properties.size()));
    std::string text = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";
    text += count;
    for (const std::string& property : properties)
        text += property + "\r\n";
    return text;
}

// A plug-in's building of two by two cells with its groups and service properties, in the data
// set's clinic model, and its lot: the building's instance, the lot's with 6 for its top digit.
void AddPlugInBuilding(cKWDBSegmentPackedFile& segment, Uint32 instance, const std::string& name,
                       const std::string& groups, const std::vector<std::string>& service)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", instance);
    const std::string building(hex);
    const Uint32 lotInstance = (instance & 0x0fffffff) | 0x60000000;
    std::snprintf(hex, sizeof hex, "0x%08x", lotInstance);
    const std::string lot(hex);
    std::snprintf(hex, sizeof hex, "0x%08x", 0x10000 | (instance & 0xffff));
    std::vector<std::string> properties = {
        "0x00000010:{\"ExemplarType\"}=Uint32:0:{0x00000002}",
        "0x00000020:{\"ExemplarName\"}=String:0:{\"" + name + "\"}",
        "0x899afbad:{\"ItemName\"}=String:0:{\"" + name + "\"}",
        "0xaa1dd396:{\"OccupantGroups\"}=Uint32:3:{" + groups + "}",
        "0x27812810:{\"OccupantSize\"}=Float32:3:{24,12,24}",
        "0x499afa38:{\"ConstructionDays\"}=Uint8:0:{0x01}",
        "0xea260589:{\"ItemLot\"}=Uint32:0:{" + lot + "}",
        "0x27812820:{\"ModelKey\"}=Uint32:3:{0x5ad0e817,0x5a4e0003,0x5a4e5301}"};
    properties.insert(properties.end(), service.begin(), service.end());
    const std::string lotText = PlugInExemplar(
        {"0x00000010:{\"ExemplarType\"}=Uint32:0:{0x00000010}",
         "0x00000020:{\"ExemplarName\"}=String:0:{\"" + name + " lot\"}",
         "0x88edc789:{\"LotConfigVersion\"}=Uint8:0:{0x02}",
         "0x88edc790:{\"LotSize\"}=Uint8:2:{0x02,0x02}",
         "0x88edc791:{\"ListedBuildings\"}=Uint32:1:{" + building + "}",
         "0x27812837:{\"GrowthStage\"}=Uint8:0:{0x01}", "0x4a4a88f0:{\"RoadEdges\"}=Uint8:0:{0x08}",
         "0x88edc900:{\"LotObject0\"}=Uint32:13:{0x00000000,0x00000000,0x00000000,0x00100000,"
         "0x00000000,0x00100000,0x00040000,0x00040000,0x001c0000,0x001c0000,0x00000000," +
             std::string(hex) + "," + building + "}"});
    const std::string buildingText = PlugInExemplar(properties);
    EXPECT_TRUE(segment.WriteRecord({0x6534284a, 0x5a4e0001, instance}, buildingText.data(),
                                    static_cast<Uint32>(buildingText.size())));
    EXPECT_TRUE(segment.WriteRecord({0x6534284a, 0xa8fbd372, lotInstance}, lotText.data(),
                                    static_cast<Uint32>(lotText.size())));
}

// A player's plug-in of two buildings the data builder would refuse: a clinic without its
// coverage radius and a school whose radius is less than nothing. Both are placed in a founded
// city beside the homes of a road, which then runs a month and a half.
const sGameRunResult& PlugInRun()
{
    static const sGameRunResult result = []
    {
        const fs::path seed = PlaySeed("vh-play-civic-plug-in-user");
        fs::create_directories(seed / "Plugins");
        const fs::path file = seed / "Plugins" / "broken-services.dat";
        std::ofstream(file).close();
        cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile());
        EXPECT_TRUE(segment->InitDefault() && segment->SetPath(cPXString(file.string().c_str())) &&
                    segment->Open(true, true));
        AddPlugInBuilding(*segment, 0x5a4e7101, "Broken clinic", "0x1005,0x1507,0x1512",
                          {"0x69220415:{\"HealthCapacity\"}=Uint32:0:{0x000005dc}"});
        AddPlugInBuilding(*segment, 0x5a4e7102, "Broken school", "0x1005,0x1503,0x1510",
                          {"0x8922041b:{\"SchoolCapacity\"}=Uint32:0:{0x000004b0}",
                           "0x691b42b3:{\"SchoolRadius\"}=Float32:0:{-320}"});
        EXPECT_TRUE(segment->Close());
        sGameRun run{.folderName = "vh-play-civic-plug-in",
                     .environment =
                         std::string(kPlayQuietEnvironment) + " " + SeededEnvironment(seed)};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 2, 31, 40, 31)\n"
                  "vyrapp.PlaceZone(1, 2, 28, 30, 30)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 34, 28, 0)\n"
                  "local clinic = vyrapp.PlaceLot(0x6a4e7101, 6, 34, 0)\n"
                  "local school = vyrapp.PlaceLot(0x6a4e7102, 12, 34, 0)\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  PassDaysLua(45) +
                  "vyrapp.ZurSpeedPause()\n"
                  "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
                  "vyrapp.TakeSnapshot(\"placed_\" .. tostring(clinic) .. \"_\" .. "
                  "tostring(school) .. \"_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'placed_*.bmp'\nsleep 1\n";
        return RunGame(run);
    }();
    return result;
}
const bool kPlugInRunPrefetched = PrefetchPlay([] { PlugInRun(); });

} // namespace

// A player's plug-in clinic without its coverage radius and a school whose radius is less than
// nothing are placed and stand in the city as it runs on a month and a half: the residential
// simulator takes them on, passes them by in its monthly coverage, and says of each, once, what
// it lacks.
TEST(PlayTest, APlugInsSchoolAndClinicWithoutACoverageRadiusStandAndAreLoggedOnce)
{
    const sGameRunResult& result = PlugInRun();
    SKIP_UNLESS_PLAYED(result);
    const std::vector<std::string> placed = PlayFilesStarting(result.folder, "placed_");
    ASSERT_EQ(placed.size(), 1u) << result.log;
    unsigned buildings = 0;
    EXPECT_EQ(std::sscanf(placed[0].c_str(), "placed_0_0_%u.bmp", &buildings), 1) << placed[0];
    EXPECT_GE(buildings, 3u) << "the plant, the clinic and the school";
    const auto count = [&](const std::string& text)
    {
        size_t found = 0;
        for (size_t at = result.log.find(text); at != std::string::npos;
             at = result.log.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("The health building has no coverage radius, so it serves nobody (5a4e7101)"),
              1u)
        << result.log;
    EXPECT_EQ(count("The education building has a coverage radius that is no distance, so it "
                    "serves nobody (5a4e7102)"),
              1u)
        << result.log;
    EXPECT_EQ(count("cVYRResidentialSimulator::OnBuilding"), 2u) << "only the two are said";
    ExpectCleanRun(result.log, result.errors);
}
