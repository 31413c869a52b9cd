// Plays the Mayor panel's building menus and the city buildings they place: each menu opens from
// its button with its buildings' icons, and the police and fire buildings of the tables, placed
// in a founded city, are seen by their simulators on the data maps.

#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/game/PlaySteps.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace play;

namespace
{

// The Mayor panel rests on the control bar, its top at 306 on the screen 480 high, 120 high; its
// building-menu buttons stand in three columns at its right, 58 pixels apart, five to a column
// 23 pixels apart.
constexpr Uint32 kPanelTop = 306, kPanelBottom = kPanelTop + 120;

struct sMenuButton
{
    const char* id;
    Uint32 row, column;
    // The top colour of the icon of a building the menu lists; 0 for the rewards menu, whose
    // building the reward's own test looks at.
    Uint32 icon;
};

// The mayor's house's icon, and its grey where the menu cannot offer it yet.
constexpr Uint32 kHouseColour = 0xe8d8b8, kHouseGrey = 0xd9d9d9;

constexpr sMenuButton kMenus[] = {
    {"police", 0, 0, 0x4060c0},    {"fire", 1, 0, 0xd04030},     {"health", 2, 0, 0xe0e8f0},
    {"parks", 3, 0, 0x5aa84a},     {"garbage", 4, 0, 0x9a8a7a},  {"transit", 0, 1, 0xe0c040},
    {"subway", 1, 1, 0x7080a0},    {"airports", 3, 1, 0xb0b8c0}, {"seaports", 4, 1, 0x708898},
    {"landmarks", 0, 2, 0xd8c8a0}, {"rewards", 1, 2, 0},
};

// The buttons whose menus the data set has nothing for, greyed: the highways and the others.
constexpr sMenuButton kGreyedMenus[] = {{"highways", 2, 1, 0}, {"others", 2, 2, 0}};

// The fill of every menu's frame.
constexpr Uint32 kMenuFrameFill = 0xd8dccc;

std::pair<Uint32, Uint32> ButtonCentre(const sMenuButton& button)
{
    return {319 + 58 * button.column, kPanelTop + 14 + 23 * button.row};
}

// The Mayor tab, then each menu's button: a shot with its menu open, and a second click on the
// button that closes it again.
const sGameRunResult& MenusRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-civic-menus",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() + "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file ready.bmp\n"
                   "sleep 2\n" +
                   ClickAt(kPlayMayorX, kPlayMayorY, "1.5") +
                   "xdotool mousemove 400 455; sleep 1\n"
                   "shoot panel\n";
        for (const sMenuButton& menu : kMenus)
            run.body += ClickAt(ButtonCentre(menu), "1.5") + "xdotool mousemove 400 20; sleep 1\n" +
                        "shoot menu_" + menu.id + "\n" + ClickAt(ButtonCentre(menu), "1") +
                        "xdotool mousemove 400 20; sleep 1\n" + "shoot closed_" + menu.id + "\n";
        for (const sMenuButton& menu : kGreyedMenus)
            run.body += ClickAt(ButtonCentre(menu), "1.5") + "xdotool mousemove 400 20; sleep 1\n" +
                        "shoot greyed_" + menu.id + "\n";
        return RunGame(run);
    }();
    return result;
}
const bool kMenusRunPrefetched = PrefetchPlay([] { MenusRun(); });

// The colour of an icon's middle row: the icon fades from its colour at the top to half its
// light at the bottom, 44 rows down, and the menu's frame may cover its first rows.
Uint32 MiddleRow(Uint32 top)
{
    Uint32 middle = 0;
    for (int channel = 16; channel >= 0; channel -= 8)
    {
        const Uint32 from = top >> channel & 0xff, to = from >> 1;
        middle |= (from * 21 + to * 22) / 43 << channel;
    }
    return middle;
}

// The pixels of the screen above the control bar of about the icon's middle colour.
size_t PixelsOf(const sScreen& screen, Uint32 icon)
{
    const Uint32 colour = MiddleRow(icon);
    size_t count = 0;
    for (Uint32 y = 0; y < kPanelBottom; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            count += NearColour(screen.At(x, y), colour, 6);
    return count;
}

// The pixels of the screen above the control bar of the given colour.
size_t PixelsNear(const sScreen& screen, Uint32 colour)
{
    size_t count = 0;
    for (Uint32 y = 0; y < kPanelBottom; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            count += NearColour(screen.At(x, y), colour, 6);
    return count;
}

} // namespace

// Each building-menu button of the Mayor panel opens its menu, whose first icons are those of
// the buildings of its groups, in their own colours; the second click closes it again.
TEST(PlayTest, EachBuildingMenuOfTheMayorPanelListsItsBuildings)
{
    const sGameRunResult& result = MenusRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen panel;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"panel", &panel}}));
    ASSERT_EQ(panel.height, 480u);
    for (const sMenuButton& menu : kMenus)
    {
        SCOPED_TRACE(menu.id);
        sScreen open, closed;
        ASSERT_TRUE(open.Read(result.folder / (std::string("menu_") + menu.id + ".ppm")))
            << result.log;
        ASSERT_TRUE(closed.Read(result.folder / (std::string("closed_") + menu.id + ".ppm")));
        if (!menu.icon)
            continue;
        const size_t before = PixelsOf(panel, menu.icon);
        // An icon's row is 44 pixels wide.
        EXPECT_GE(PixelsOf(open, menu.icon), before + 40) << "the icon " << Hex(menu.icon);
        EXPECT_LT(PixelsOf(closed, menu.icon), before + 40) << "the menu stayed open";
    }
    ExpectCleanRun(result.log, result.errors);
}

// A greyed button of the Mayor panel opens no menu: its click shows no menu frame, where the
// police button's did.
TEST(PlayTest, TheMayorPanelsGreyedMenuButtonsOpenNoMenu)
{
    const sGameRunResult& result = MenusRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen panel, police;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"panel", &panel}, {"menu_police", &police}}));
    // A frame round one row of icons is some 60 by 70 pixels.
    const size_t before = PixelsNear(panel, kMenuFrameFill);
    ASSERT_GE(PixelsNear(police, kMenuFrameFill), before + 500) << "the police menu's frame";
    for (const sMenuButton& menu : kGreyedMenus)
    {
        sScreen greyed;
        ASSERT_TRUE(greyed.Read(result.folder / (std::string("greyed_") + menu.id + ".ppm")))
            << result.log;
        EXPECT_LT(PixelsNear(greyed, kMenuFrameFill), before + 500) << menu.id;
    }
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

// A city building of the tables placed for its simulator, its lot's middle (where the view is
// turned for the query tool's balloon over it), and the full colour of its meter there.
struct sServiceBuilding
{
    const char* name;
    Uint32 lot;
    Uint32 x, z;
    Uint32 meter;
};

constexpr sServiceBuilding kServiceBuildings[] = {
    {"clinic", 0x6a4e5301, 5, 35, 0xe04888},    {"school", 0x6a4e5401, 9, 35, 0x30b040},
    {"stop", 0x6a4e5801, 13, 32, 0x906040},     {"burner", 0x6a4e5701, 17, 35, 0xa06830},
    {"airstrip", 0x6a4e5901, 25, 35, 0x8080ff}, {"dock", 0x6a4e5902, 30, 35, 0x2080c0},
};

// Homes zoned along a road with a power plant beside the incinerator, and a building of each
// kind across the road from them; once homes stand the city runs a month more, to the middle of
// a month (the incinerator's meter counts the garbage of the month so far), is paused, and the
// query tool's balloon is shot over each building in turn, with the view on it.
const sGameRunResult& ServicesRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-civic-services",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() +
                  "local placed = \"\"\n"
                  "vyrapp.PlaceNetwork(\"road\", 2, 31, 60, 31)\n"
                  "vyrapp.PlaceZone(1, 2, 28, 40, 30)\n"
                  "placed = placed .. tostring(vyrapp.PlaceLot(0x6a4e5001, 19, 35, 0))\n";
        for (const sServiceBuilding& building : kServiceBuildings)
            run.lua += "placed = placed .. tostring(vyrapp.PlaceLot(" +
                       std::to_string(building.lot) + ", " + std::to_string(building.x) + ", " +
                       std::to_string(building.z) + ", 0))\n";
        run.lua += "vyrapp.ZurSpeedFast()\n" + WaitForOccupantsLua("Building", "buildings", 19) +
                   "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                   "while true do\n"
                   "  vyrapp.GameDelay(\"time\", 250)\n"
                   "  local _, today = vyrapp.GetSimulationDate(\"number\")\n"
                   "  local _, day = vyrapp.GetSimulationDate(\"day of month\")\n"
                   "  if (today or 0) - (first or 0) >= 35 and (day or 0) >= 12 then break end\n"
                   "end\n"
                   "vyrapp.ZurSpeedPause()\n"
                   "vyrapp.QueryTool()\n"
                   "vyrapp.TakeSnapshot(\"placed_\" .. placed .. \"_\" .. tostring(buildings) .. "
                   "\".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file 'placed_*.bmp'\n";
        for (const sServiceBuilding& building : kServiceBuildings)
        {
            const std::string name = building.name;
            run.lua += WaitForFileLua(name + ".go") + "vyrapp.SetViewTarget(\"cell\", " +
                       std::to_string(building.x) + ", " + std::to_string(building.z) +
                       ")\n"
                       "vyrapp.Zoom5()\n"
                       "vyrapp.GameDelay(\"frames\", 10)\n"
                       "vyrapp.TakeSnapshot(\"at_" +
                       name + ".bmp\", 0, 0, 64, 48)\n";
            run.body += "xdotool mousemove 320 40; sleep 0.5\n"
                        "touch \"$folder/" +
                        name + ".go\"\nwait_file at_" + name +
                        ".bmp\nsleep 2\n"
                        "xdotool mousemove 300 200; sleep 0.5\n"
                        "xdotool mousemove 320 220; sleep 3\n"
                        "shoot " +
                        name + "\n";
        }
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
    EXPECT_EQ(std::sscanf(placed[0].c_str(), "placed_0000000_%u.bmp", &buildings), 1)
        << "the plant and every building placed: " << placed[0];
    for (const sServiceBuilding& building : kServiceBuildings)
    {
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

// The mayor's house is the city's reward: in a new city its rewards menu lists it greyed, as the
// planning advisor's advice does not offer it yet; once 800 people live in the city the advice
// has offered it, and the menu shows it in its own colours where it showed the grey.
TEST(PlayTest, TheRewardsMenuOffersTheMayorsHouseOnceItsAdviceHas)
{
    const sGameRunResult& menus = MenusRun();
    const sHealthPlay& grown = HealthPlay();
    if (!menus.skipped.empty() || !grown.skipped.empty())
        GTEST_SKIP() << menus.skipped << grown.skipped;
    sScreen fresh, mayor, offered;
    ASSERT_NO_FATAL_FAILURE(ReadShots(menus, {{"menu_rewards", &fresh}}));
    ASSERT_TRUE(mayor.ReadSnapshot(grown.folder / "mayor.bmp")) << grown.log;
    ASSERT_TRUE(offered.ReadSnapshot(grown.folder / "rewards_0.bmp")) << grown.log;
    ASSERT_GE(PixelsOf(offered, kHouseColour), PixelsOf(mayor, kHouseColour) + 40) << "offered";
    // The house's icon in the menu the grown city opened: the middle of its pixels of the icon's
    // middle row, which the panel without the menu does not show there.
    Uint64 sumX = 0, sumY = 0, count = 0;
    const Uint32 middle = MiddleRow(kHouseColour);
    for (Uint32 y = 0; y < kPanelBottom; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            if (NearColour(offered.At(x, y), middle, 6) && !NearColour(mayor.At(x, y), middle, 6))
                sumX += x, sumY += y, ++count;
    ASSERT_GT(count, 40u);
    const Uint32 x = static_cast<Uint32>(sumX / count), y = static_cast<Uint32>(sumY / count);
    EXPECT_TRUE(NearColour(fresh.At(x, y), MiddleRow(kHouseGrey), 6))
        << "greyed in the new city at " << x << ", " << y << ": " << Hex(fresh.At(x, y));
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
