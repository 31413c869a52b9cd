// Plays growth and the simulation: homes, shops and works that grow, the cranes over their sites,
// cars, walkers and buses between them, and a second city of a session.

#include "city/cVYRLot.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// A city run at full speed: a road, a residential block two cells deep beside it and the power
// plant placed on its lot behind the block's east end. The snapshot, taken once fifteen seconds
// have passed and a home stands beside the plant, however long a loaded machine takes, is named
// after the days that passed and the buildings that stand; the screen is shot once it shows
// their boxes.
// The city drawn with more than the pixels of buildings' boxes in the view above the panels.
tPlayLook LookBoxes(size_t least)
{
    return LookAll({LookCityDrawn(), LookAbove(
                                         "pixels of the buildings' boxes",
                                         [](const sScreen& shot) {
                                             return ViewPixels(shot, 0, 0, shot.width, 300, BoxTan);
                                         },
                                         least)});
}
constexpr size_t kPlayGrownBoxes = 100;

sCityPlay& GrowthPlay()
{
    static sCityPlay play =
        RunCityScript("vh-play-growth",
                      EstablishedCityLua() +
                          "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                          "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
                          "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                          "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                          "vyrapp.ZurSpeedFast()\n" +
                          // Three weeks of the city's days at least, and until the plant and a
                          // home stand, however slowly a loaded machine plays them.
                          PassDaysLua(21) + WaitForOccupantsLua("Building", "buildings", 1, 365) +
                          "local _, last = vyrapp.GetSimulationDate(\"number\")\n"
                          "vyrapp.TakeSnapshot(\"grown_\" .. tostring(last - first) .. \"_\" .. "
                          "tostring(buildings)\n"
                          "  .. \".bmp\", 0, 0, 640, 480)\n",
                      20, "", "", {{"screen", LookBoxes(kPlayGrownBoxes)}});
    return play;
}
const bool kGrowthPlayPrefetched = PrefetchPlay([] { GrowthPlay(); });

} // namespace

// Homes grow in a scripted city: at full speed weeks pass within seconds, the plant stands on
// its lot and powers the block, and homes stand beside the road besides the plant, drawn as
// their boxes.
TEST(PlayTest, HomesGrowBesideARoadInAScriptedCityAtFullSpeed)
{
    sCityPlay& play = GrowthPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned days = 0;
    unsigned buildings = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "grown_%u_%u.bmp", &days, &buildings), 2)
        << play.snapshots[0];
    EXPECT_GE(days, 20u) << "the simulation ran at full speed";
    EXPECT_GE(buildings, 2u) << "the plant and at least one home";
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The view above the panels: a box of two cells is a few dozen pixels at this zoom.
    const size_t boxes = ViewPixels(play.screen, 0, 0, play.screen.width, 300, BoxTan);
    EXPECT_GT(boxes, kPlayGrownBoxes) << "pixels of the buildings' boxes";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The data set's car: a dark red box, lit or shaded, far redder than the sandstone, the
// roofs' brick and the shops' awnings are dark.
bool CarRed(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x50 && r <= 0xb0 && r > 2 * g + 0x10 && r > 2 * b;
}

// The run in which a scripted city grows homes, shops and works along a road, the view close
// over the road between them. A second after the city counts a few cars the game takes the view
// in three pairs, the pictures of a pair half a second apart, a second between pairs; each
// snapshot is named after the day and the cars.
const sCityPlay& TrafficPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-traffic",
        GrownStreetLua("road") +
            "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
            "vyrapp.Zoom4()\n"
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Vehicle", "cars", 2) +
            "for _, name in ipairs({\"a\", \"b\", \"c\", \"d\", \"e\", \"f\"}) do\n"
            "  vyrapp.GameDelay(\"time\", (name == \"b\" or name == \"d\" or name == \"f\") and "
            "500 or "
            "1000)\n"
            "  local _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "  _, cars = vyrapp.GetOccupantCount(\"Vehicle\")\n"
            "  vyrapp.TakeSnapshot(\"cars_\" .. name .. \"_\" .. tostring(day - first) .. \"_\"\n"
            "    .. tostring(cars) .. \".bmp\", 0, 0, 640, 480)\n"
            "end\n",
        0, "", "wait_file 'cars_f_*.bmp'\n");
    return play;
}
const bool kTrafficPlayPrefetched = PrefetchPlay([] { TrafficPlay(); });

} // namespace

// Cars drive the grown city's roads: the residents' trips to the shops' and works' jobs are
// routed, and the vehicle manager makes cars on the road in view, which move between two
// pictures taken half a second apart. A car that is made or let go fades, and now and then
// every car in view is fading at once, too faint for the car's red: one of the three pairs
// must show it.
TEST(PlayTest, CarsDriveTheRoadBetweenTheGrownHomesAndTheirJobs)
{
    const sCityPlay& play = TrafficPlay();
    SKIP_UNLESS_PLAYED(play);
    std::vector<std::string> names = play.snapshots;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 6u) << play.log;
    const fs::path folder = PlayFolder("vh-play-traffic");
    std::string pairs;
    bool moved = false;
    for (size_t pair = 0; pair < 3; ++pair)
    {
        unsigned days = 0, cars = 0;
        ASSERT_EQ(std::sscanf(names[2 * pair].c_str(), "cars_%*c_%u_%u.bmp", &days, &cars), 2)
            << names[2 * pair];
        EXPECT_GT(cars, 0u) << "no car in the city after " << days << " days";
        sScreen shots[2];
        for (size_t i = 0; i < 2; ++i)
            ASSERT_TRUE(shots[i].ReadSnapshot(folder / names[2 * pair + i])) << names[2 * pair + i];
        // The view above the panels: a car's red where the other picture has the road's
        // asphalt, in both directions, so a car came and a car went.
        size_t came = 0, went = 0;
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 0; x < 640; ++x)
            {
                const Uint32 before = shots[0].At(x, y), after = shots[1].At(x, y);
                came += Asphalt(before) && CarRed(after);
                went += CarRed(before) && Asphalt(after);
            }
        moved = moved || (came > 20 && went > 20);
        pairs += " " + names[2 * pair] + ": " + std::to_string(came) + " came, " +
                 std::to_string(went) + " went;";
    }
    EXPECT_TRUE(moved) << "no car drove along the road's asphalt in any pair:" << pairs;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The data set's walker, a blue post: its sides, lit or shaded, a blue twice its green, far
// bluer than the buildings' windows, the water or the asphalt.
bool WalkerBlue(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b >= 0x50 && 10 * b >= 17 * g && 2 * b >= 5 * r;
}

// A city along a street, with power and with water from a pump through a pipe under the homes,
// an airstrip beyond the power plant and a cargo dock on a lake dug south of them; the view close
// over the street. Once its first blocks stand, the game counts its walkers, and once it counts a
// few it takes the view within the next month in pairs, half a second apart, each snapshot named
// after the pair, the days since the walkers came and the walkers. The view holds only
// part of the street, so it takes up to four pairs a few seconds apart, at the middle speed.
// Before them the view looks over the airstrip and over the dock, each snapshot named after the
// days and the count of aircraft or boats in the city.
constexpr int kWalkerPairs = 4;

const sCityPlay& WalkersPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-walkers",
        GrownStreetLua("street") +
            "vyrapp.PlaceLot(0x6a4e5002, 26, 16, 0)\n"
            "vyrapp.PlaceNetwork(\"pipe\", 4, 18, 28, 18)\n"
            "vyrapp.PlaceLot(0x6a4e5901, 34, 8, 0)\n"
            "local _, sea = vyrapp.GetSeaLevel()\n"
            "vyrapp.SetCellAltitude(30, 31, 46, 46, sea - 20)\n"
            // The dock's front row, towards +z, lies in the lake.
            "vyrapp.PlaceLot(0x6a4e5902, 37, 30, 0)\n"
            // A loop of rail south of the street, in view, and the train station inside it.
            "vyrapp.PlaceNetwork(\"rail\", 9, 23, 15, 23)\n"
            "vyrapp.PlaceNetwork(\"rail\", 15, 23, 15, 26)\n"
            "vyrapp.PlaceNetwork(\"rail\", 15, 26, 9, 26)\n"
            "vyrapp.PlaceNetwork(\"rail\", 9, 26, 9, 23)\n"
            "vyrapp.PlaceLot(0x6a4e5802, 11, 24, 0)\n"
            "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
            "vyrapp.Zoom4()\n"
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Building", "buildings", 14, 365) +
            // The traffic's passes come as fast as the machine gives them time, while the days
            // at the fastest speed run on the clock: a busy machine may pass a year before the
            // first trips are walked, so the walkers are waited for through ten years of days,
            // and the month of pictures begins when they come.
            WaitForOccupantsLua("Pedestrian", "walkers", 4, 3650) +
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
            "vyrapp.TakeSnapshot(\"counted_\" .. tostring(walkers) .. \".bmp\", 0, 0, 64, 48)\n"
            // The pictures within the month, at the middle speed.
            "vyrapp.ZurSpeedMedium()\n"
            "for _, place in ipairs({{\"airstrip\", 35, 8, \"Aircraft\"}, "
            "{\"dock\", 38, 34, \"Watercraft\"}}) do\n"
            "  vyrapp.SetViewTarget(\"cell\", place[2], place[3])\n"
            "  vyrapp.GameDelay(\"frames\", 10)\n"
            "  local _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "  local _, craft = vyrapp.GetOccupantCount(place[4])\n"
            "  vyrapp.TakeSnapshot(place[1] .. \"_\" .. tostring(day - first) .. \"_\" .. "
            "tostring(craft) .. \".bmp\", 0, 0, 640, 480)\n"
            "end\n"
            // The station's train runs round the loop, which the view takes in whole a zoom
            // level out: once one is on it, within the month, the picture is taken two days on,
            // when it has faded in.
            "vyrapp.SetViewTarget(\"cell\", 12, 24)\n"
            "vyrapp.Zoom3()\n"
            "do\n"
            "  local trains, day, seen = 0, first, nil\n"
            "  repeat\n"
            "    vyrapp.GameDelay(\"frames\", 10)\n"
            "    _, trains = vyrapp.GetOccupantCount(\"Vehicle\", \"0x4215\")\n"
            "    _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "    if (trains or 0) > 0 and not seen then seen = day end\n"
            "  until (seen and day - seen >= 2) or day - first > 32\n"
            "  vyrapp.TakeSnapshot(\"train_\" .. tostring((seen or day) - first) .. \"_\" .. "
            "tostring(trains) .. \".bmp\", 0, 0, 640, 480)\n"
            "end\n"
            "vyrapp.Zoom4()\n"
            "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
            "for pair = 1, " +
            std::to_string(kWalkerPairs) +
            " do\n"
            "  vyrapp.GameDelay(\"time\", pair == 1 and 1000 or 3000)\n"
            "  for _, name in ipairs({\"a\", \"b\"}) do\n"
            "    local _, day = vyrapp.GetSimulationDate(\"number\")\n"
            "    _, walkers = vyrapp.GetOccupantCount(\"Pedestrian\")\n"
            "    vyrapp.TakeSnapshot(\"walkers_\" .. pair .. name .. \"_\" .. "
            "tostring(day - first)\n"
            "      .. \"_\" .. tostring(walkers) .. \".bmp\", 0, 0, 640, 480)\n"
            "    vyrapp.GameDelay(\"time\", 500)\n"
            "  end\n"
            "end\n",
        0, "", "wait_file 'walkers_" + std::to_string(kWalkerPairs) + "b_*.bmp'\n");
    return play;
}

} // namespace

// People walk the street's pavements: a quarter of the city's trips are errands on foot, the
// pedestrian manager sends the data set's walker out as those trips ask, the city counts
// walkers, and within the month after the view shows them in both pictures of a pair, moved
// between the two.
TEST(PlayTest, WalkersTakeTheStreetsPavementsBetweenTheHomesAndTheirJobs)
{
    const sCityPlay& play = WalkersPlay();
    SKIP_UNLESS_PLAYED(play);
    std::vector<std::string> names;
    for (const std::string& name : play.snapshots)
        if (name.rfind("walkers_", 0) == 0)
            names.push_back(name);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u * kWalkerPairs) << play.log;
    const fs::path folder = PlayFolder("vh-play-walkers");
    const std::vector<std::string> counted = PlayFilesStarting(folder, "counted_");
    ASSERT_EQ(counted.size(), 1u);
    unsigned walkersCounted = 0;
    ASSERT_EQ(std::sscanf(counted[0].c_str(), "counted_%u.bmp", &walkersCounted), 1) << counted[0];
    EXPECT_GT(walkersCounted, 4u) << "no walkers in ten years of the city's days";
    std::string looks;
    bool moved = false;
    for (int pair = 0; pair < kWalkerPairs && !moved; ++pair)
    {
        sScreen shots[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string& name = names[2 * pair + i];
            unsigned days = 0, walkers = 0;
            ASSERT_EQ(std::sscanf(name.c_str(), "walkers_%*d%*c_%u_%u.bmp", &days, &walkers), 2)
                << name;
            EXPECT_GT(walkers, 0u) << "no walker in the city after " << days << " days";
            EXPECT_LE(days, 30u) << "the picture came after the month";
            ASSERT_TRUE(shots[i].ReadSnapshot(folder / name)) << name;
        }
        // The view above the panels and the map.
        size_t seen[2] = {}, came = 0;
        for (Uint32 y = 0; y < 295; ++y)
            for (Uint32 x = 0; x < 640; ++x)
            {
                const bool before = WalkerBlue(shots[0].At(x, y)),
                           after = WalkerBlue(shots[1].At(x, y));
                seen[0] += before;
                seen[1] += after;
                came += after && !before;
            }
        moved = seen[0] > 20 && seen[1] > 20 && came > 5;
        looks += names[2 * pair] + ": " + std::to_string(seen[0]) + " walker pixels, then " +
                 std::to_string(seen[1]) + ", " + std::to_string(came) + " newly covered\n";
    }
    EXPECT_TRUE(moved) << "no pair of pictures shows walkers in sight that moved:\n" << looks;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The airstrip's airplane, a white box on the grey runway; the dock's boat, a dark red box, and
// the lake's blue water round it; the train, plum boxes on the track.
bool AirplaneWhite(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > 200 && g > 200 && b > 190 && std::abs(r - b) < 30;
}
bool BoatRed(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > 110 && r > g + 60 && r > b + 60;
}
bool TrainPlum(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > 90 && r > g + 50 && b > g + 30;
}
bool LakeBlue(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b > 100 && b > r + 40 && b > g + 10;
}

} // namespace

// In the same city, within the month, the airstrip keeps its light airplane, seen standing on
// its runway, and the cargo dock its boat, seen moored on the lake in front of it: the kinds of
// aircraft and watercraft the data set gives are in the city and in view.
TEST(PlayTest, TheAirstripsAirplaneAndTheCargoDocksBoatAreSeenWithinTheMonth)
{
    const sCityPlay& play = WalkersPlay();
    SKIP_UNLESS_PLAYED(play);
    const fs::path folder = PlayFolder("vh-play-walkers");
    const struct
    {
        const char* place;
        bool (*craft)(Uint32);
    } places[] = {{"airstrip_", AirplaneWhite}, {"dock_", BoatRed}};
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.place);
        const std::vector<std::string> shots = PlayFilesStarting(folder, p.place);
        ASSERT_EQ(shots.size(), 1u) << play.log;
        unsigned days = 0, count = 0;
        ASSERT_EQ(std::sscanf(shots[0].c_str() + std::strlen(p.place), "%u_%u.bmp", &days, &count),
                  2)
            << shots[0];
        EXPECT_LE(days, 30u) << "seen only after the month";
        EXPECT_GE(count, 1u) << "none in the city";
        sScreen shot;
        ASSERT_TRUE(shot.ReadSnapshot(folder / shots[0]));
        const size_t seen = ViewPixels(shot, 0, 0, shot.width, 300, p.craft);
        EXPECT_GT(seen, 40u) << "none in view";
    }
    sScreen dock;
    ASSERT_TRUE(dock.ReadSnapshot(folder / PlayFilesStarting(folder, "dock_").at(0)));
    EXPECT_GT(ViewPixels(dock, 0, 0, dock.width, 300, LakeBlue), 20000u) << "no lake";
    ExpectCleanRun(play.log, play.errors);
}

// In the same city, within the month, the train station beside the line laid with the rail
// tool sends its train along it: the data set's train is in the city and in view on the track.
TEST(PlayTest, TheStationsTrainIsSeenOnTheRailWithinTheMonth)
{
    const sCityPlay& play = WalkersPlay();
    SKIP_UNLESS_PLAYED(play);
    const fs::path folder = PlayFolder("vh-play-walkers");
    const std::vector<std::string> shots = PlayFilesStarting(folder, "train_");
    ASSERT_EQ(shots.size(), 1u) << play.log;
    unsigned days = 0, count = 0;
    ASSERT_EQ(std::sscanf(shots[0].c_str(), "train_%u_%u.bmp", &days, &count), 2) << shots[0];
    EXPECT_LE(days, 30u) << "seen only after the month";
    EXPECT_GE(count, 1u) << "none on the rail";
    sScreen shot;
    ASSERT_TRUE(shot.ReadSnapshot(folder / shots[0]));
    // The view above the panels, and between the control panel and the map beside them.
    const size_t seen = ViewPixels(shot, 0, 0, shot.width, 300, TrainPlum) +
                        ViewPixels(shot, 205, 300, 495, 425, TrainPlum);
    EXPECT_GT(seen, 40u) << "none in view";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The player founds a city, leaves it for the region and founds another: the script founds and
// leaves one, then lays the traffic runs' street city, counts its buildings for up to a minute
// and names a snapshot after them; the view looks over the zones.
constexpr size_t kPlaySecondCityBoxes = 2000;

const sCityPlay& SecondCityPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-second-city",
        EstablishedCityLua() +
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.QuitCity(true)\n"
            "vyrapp.GameDelay(\"time\", 3000)\n" +
            GrownStreetLua("road") +
            "vyrapp.SetViewTarget(\"cell\", 16, 18)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.ZurSpeedFast()\n" +
            WaitForOccupantsLua("Building", "buildings", 6) +
            "vyrapp.TakeSnapshot(\"second_\" .. tostring(buildings) .. \".bmp\", 0, 0, 8, 8)\n",
        0, "", "", {{"screen", LookBoxes(kPlaySecondCityBoxes)}});
    return play;
}
const bool kSecondCityPlayPrefetched = PrefetchPlay([] { SecondCityPlay(); });

} // namespace

// The second city of a session grows as the first does: leaving a city had paused the
// animation ticks for good, and the next city's terrain never made its edge connections ready,
// so no power ran and nothing grew.
TEST(PlayTest, ACityFoundedAfterLeavingAnotherGrowsAsTheFirstDid)
{
    const sCityPlay& play = SecondCityPlay();
    SKIP_UNLESS_PLAYED(play);
    int buildings = -1;
    for (const std::string& name : play.snapshots)
        std::sscanf(name.c_str(), "second_%d.bmp", &buildings);
    EXPECT_GT(buildings, 6) << "the plant and the homes, shops and works grown on the zones\n"
                            << play.log;
    ASSERT_TRUE(play.screenRead) << play.log;
    const size_t built = ViewPixels(play.screen, 0, 0, 640, 300, BoxTan);
    EXPECT_GT(built, kPlaySecondCityBoxes) << "buildings in view over the zones";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The school bus, a yellow box: red and green well above its blue, lit or shaded.
bool BusYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r >= 0x60 && 10 * g >= 6 * r && g <= r && 3 * b < g;
}

// The player opens the Mayor panel's schools menu, shot with the school's button hovered, and
// places the elementary school on open ground; a few days later the script lays a road beside it
// and a crossing road, puts a museum at the road's end, and the view zooms out over them. Once
// the city counts a bus, the game takes the view in pairs a quarter of a second apart, each
// snapshot named after the pair, the schools and the buses: up to eight pairs a second and a
// half apart, as the bus may be out of sight, fading in or out, or waiting at the crossing for a
// while. After them the run waits to see a bus in sight with its mission's marker.
constexpr int kBusPairs = 8;

// The middle of the column of the menu's icons beside the Schools button, 75 right of the
// button's middle; the school's icon on a row of it shows its red brick walls.
constexpr Uint32 kSchoolsButtonX = 279, kSchoolsButtonY = 320;
constexpr Uint32 kSchoolMenuX = kSchoolsButtonX + 75;

struct sSchoolBusPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path folder;
    sScreen before, menu, trip;
    // What the script's placing of the museum answered: "0" when it stands.
    std::string museum;
    // The menu's row the run found the school's icon on, 0 when it found none.
    std::string row;
    std::vector<std::string> snapshots;
};

// The pixels of the school's red brick walls, far more red than green or blue, in the square
// of a menu item, 44 on a side, about the row.
size_t SchoolIconPixels(const sScreen& shot, Uint32 row)
{
    if (row < 22 || row + 22 > shot.height)
        return 0;
    return CountPixels(shot, kSchoolMenuX - 22, row - 22, kSchoolMenuX + 22, row + 22,
                       [](Uint32 r, Uint32 g, Uint32 b) { return r > g + 70 && r > b + 70; });
}

// The row of the menu whose item square holds the most of the school's walls, 0 for none.
Uint32 SchoolRow(const sScreen& shot)
{
    Uint32 best = 0;
    size_t most = 0;
    for (Uint32 row = 22; row + 22 <= shot.height; ++row)
        if (const size_t pixels = SchoolIconPixels(shot, row); pixels > most)
            most = pixels, best = row;
    return most >= 30 ? best : 0;
}

// The light blue of the marker that floats over an automaton a mission is on offer for, in the
// view above the panels: a museum beside the road gives the school's bus a class trip to offer.
constexpr Uint32 kOfferMarkerColour = 0x60b0f0;
size_t TripMarker(const sScreen& shot)
{
    size_t marker = 0;
    for (Uint32 y = 0; y < 295 && y < shot.height; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            marker += NearColour(shot.At(x, y), kOfferMarkerColour);
    return marker;
}

const sSchoolBusPlay& SchoolBusPlay()
{
    static const sSchoolBusPlay play = []
    {
        sGameRun run{.folderName = "vh-play-school-bus",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua =
            EstablishedCityLua() +
            "vyrapp.SetViewTarget(\"cell\", 33, 33)\n"
            "vyrapp.Zoom3()\n" +
            PlayReadyLua() + WaitForFileLua("placed.go") +
            "local _, schools = vyrapp.GetOccupantCount(\"0x150f\")\n"
            "vyrapp.ZurSpeedFast()\n"
            // A few days on the school is on the city's list of schools; the roads' cost
            // then changes the funds, on which the vehicle manager looks at the school's
            // bus line.
            "vyrapp.GameDelay(\"time\", 3000)\n"
            "vyrapp.PlaceNetwork(\"road\", 16, 32, 48, 32)\n"
            "vyrapp.PlaceNetwork(\"road\", 36, 20, 36, 44)\n"
            // A museum at the road's east end, its front on the road, for a class trip.
            "local museum = vyrapp.PlaceLot(0x6a4e5404, 46, 30, 0)\n"
            "local placed = io.open(\"museum.txt\", \"w\")\n"
            "placed:write(tostring(museum))\n"
            "placed:close()\n"
            "vyrapp.Zoom2()\n" +
            WaitForOccupantsLua("0x4240", "buses", 0) + "for pair = 1, " +
            std::to_string(kBusPairs) +
            " do\n"
            "  vyrapp.GameDelay(\"time\", pair == 1 and 500 or 1500)\n"
            "  for _, name in ipairs({\"a\", \"b\"}) do\n"
            "    _, buses = vyrapp.GetOccupantCount(\"0x4240\")\n"
            "    vyrapp.TakeSnapshot(\"bus_\" .. pair .. name .. \"_\" .. tostring(schools) .."
            "\n"
            "      \"_\" .. tostring(buses) .. \".bmp\", 0, 0, 640, 480)\n"
            "    vyrapp.GameDelay(\"time\", 250)\n"
            "  end\n"
            "end\n";
        // The Mayor tab, the Schools button, and in the menu that opens beside it the row that
        // shows the school's icon, wherever its price puts it among the
        // others (the row is kept for the test); then a click on the open ground west of the
        // view's middle. The Mayor tab again closes the panel, and the mouse then rests on the
        // control bar.
        // The script goes on once the panel is seen closed: the click that placed the school
        // came before.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n" +
                   ClickAt(kPlayMayorX, kPlayMayorY, "") +
                   "xdotool mousemove 400 455\n"
                   "look before\n" +
                   ClickAt(kSchoolsButtonX, kSchoolsButtonY, "") +
                   "look listed\n"
                   "read row < \"$folder/row.txt\"\n"
                   "xdotool mousemove " +
                   std::to_string(kSchoolMenuX - 20) +
                   " $((row - 6)); sleep 0.3\n"
                   "xdotool mousemove " +
                   std::to_string(kSchoolMenuX) +
                   " $row\n"
                   "look menu\n"
                   "xdotool click 1\n"
                   "xdotool mousemove 125 185; sleep 0.3; xdotool mousemove 130 190; sleep 0.5\n"
                   "xdotool click 1\n" +
                   ClickAt(kPlayMayorX, kPlayMayorY, "") +
                   "xdotool mousemove 400 455\n"
                   "look closed\n"
                   "touch \"$folder/placed.go\"\n"
                   "wait_file 'bus_" +
                   std::to_string(kBusPairs) +
                   "b_*.bmp'\n"
                   "look trip\n";
        run.looks = {{"before", LookPixel(kPlayMayorPanelPoint, kPlayPanelFill)},
                     // The schools menu open with the school's icon on one of its rows, which
                     // the look writes down for the clicks.
                     {"listed",
                      [](const sScreen& shot, const fs::path& folder, std::string& seen)
                      {
                          const Uint32 row = SchoolRow(shot);
                          seen = row ? "the school's icon on row " + std::to_string(row)
                                     : "no row with the school's icon";
                          std::ofstream(folder / "row.txt") << row << "\n";
                          return row != 0;
                      }},
                     // The school's row hovered, where the listed shot found its icon.
                     {"menu",
                      [](const sScreen& shot, const fs::path& folder, std::string& seen)
                      {
                          Uint32 row = 0;
                          std::ifstream(folder / "row.txt") >> row;
                          const size_t pixels = SchoolIconPixels(shot, row);
                          seen = std::to_string(pixels) + " pixels of the school's walls on row " +
                                 std::to_string(row);
                          return pixels >= 30;
                      }},
                     {"closed", LookPixel(kPlayMayorPanelPoint, kPlayPanelFill, false)},
                     {"trip", LookAbove("pixels of the trip's marker", TripMarker, 20)}};
        const sGameRunResult result = RunGame(run);
        sSchoolBusPlay play;
        if (!TakeRun(play, result))
            return play;
        play.folder = result.folder;
        play.before.Read(result.folder / "before.ppm");
        play.menu.Read(result.folder / "menu.ppm");
        play.trip.Read(result.folder / "trip.ppm");
        play.museum = ReadAll(result.folder / "museum.txt");
        std::ifstream(result.folder / "row.txt") >> play.row;
        for (const auto& entry : fs::directory_iterator(result.folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("bus_", 0) == 0 && entry.path().extension() == ".bmp")
                play.snapshots.push_back(name);
        }
        return play;
    }();
    return play;
}
const bool kSchoolBusPlayPrefetched = PrefetchPlay([] { SchoolBusPlay(); });

} // namespace

// A school the player places from the Mayor panel sends its bus out: the school's generator
// makes the data set's bus on the road near it while the school's bus line is funded, the city
// counts it, and the view shows it in both pictures of a pair, moved between the two.
TEST(PlayTest, ASchoolPlacedFromTheMayorPanelSendsItsBusAlongTheRoadsRoundIt)
{
    const sSchoolBusPlay& play = SchoolBusPlay();
    SKIP_UNLESS_PLAYED(play);
    // The menu beside the Schools button lists the school among the other education buildings;
    // its hovered row shows the school's red brick icon, which was not there before.
    char* end = nullptr;
    const unsigned long row = std::strtoul(play.row.c_str(), &end, 10);
    ASSERT_TRUE(!play.row.empty() && *end == '\0' && row > 0 && row < play.menu.height)
        << "no row of the schools menu shows the school's icon: " << play.row << "\n"
        << play.log;
    EXPECT_GE(SchoolIconPixels(play.menu, static_cast<Uint32>(row)), 30u);
    EXPECT_LT(SchoolIconPixels(play.before, static_cast<Uint32>(row)), 5u);
    std::vector<std::string> names = play.snapshots;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u * kBusPairs) << play.log;
    const fs::path& folder = play.folder;
    std::string looks;
    bool moved = false;
    unsigned most = 0;
    for (int pair = 0; pair < kBusPairs && !moved; ++pair)
    {
        sScreen shots[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string& name = names[2 * pair + i];
            unsigned schools = 0, buses = 0;
            ASSERT_EQ(std::sscanf(name.c_str(), "bus_%*d%*c_%u_%u.bmp", &schools, &buses), 2)
                << name;
            EXPECT_EQ(schools, 1u) << "the school was not placed once";
            most = std::max(most, buses);
            ASSERT_TRUE(shots[i].ReadSnapshot(folder / name)) << name;
        }
        // The view above the panels and the map: the bus's yellow where the other picture has
        // the road's asphalt, both ways, so the bus came and went; the road's middle line
        // stays where it is.
        size_t came = 0, went = 0;
        for (Uint32 y = 0; y < 295; ++y)
            for (Uint32 x = 0; x < 640; ++x)
            {
                const Uint32 before = shots[0].At(x, y), after = shots[1].At(x, y);
                came += Asphalt(before) && BusYellow(after);
                went += BusYellow(before) && Asphalt(after);
            }
        moved = came > 10 && went > 10;
        looks += names[2 * pair] + ": " + std::to_string(came) + " came, " + std::to_string(went) +
                 " went\n";
    }
    // A bus that comes to a road's end leaves the city, and the next is on its way.
    EXPECT_GT(most, 0u) << "no bus in the city";
    EXPECT_LE(most, 2u) << "more buses than the school sends at a time";
    EXPECT_TRUE(moved) << "no pair of pictures shows a bus in sight that moved:\n" << looks;
    // With a museum by the road the bus carries the marker of the class trip on offer.
    EXPECT_EQ(play.museum, "0") << "the museum was not placed";
    EXPECT_GT(TripMarker(play.trip), 20u) << "the trip's marker over the bus";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// An empty city from two zooms out; the player types "VXN" into the cheat-code dialog, which
// Control+X opens, with the mouse on the control bar, and the view is shot once live cells
// cover it and again once the generations have moved on. The script only opens the city: a
// script that waits would take the keys.
// The automaton's live cells: its bright green laid over the ground, with little red in it.
bool AutomatonGreen(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 0x90 && r < 0x40 && g > b + 0x50;
}

// The view above the tool panel, of which live cells cover more than a twentieth.
constexpr Uint32 kPlayAutomatonViewBottom = 300;
constexpr size_t kPlayAutomatonLive = 640 * kPlayAutomatonViewBottom / 20;

// The live cells of the view, and those that live in one shot and not in the other.
size_t AutomatonLive(const sScreen& shot)
{
    return ViewPixels(shot, 0, 0, shot.width, kPlayAutomatonViewBottom, AutomatonGreen);
}
size_t AutomatonChanged(const sScreen& shot, const sScreen& earlier)
{
    size_t changed = 0;
    for (Uint32 y = 0; y < kPlayAutomatonViewBottom; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            changed += AutomatonGreen(shot.At(x, y)) != AutomatonGreen(earlier.At(x, y));
    return changed;
}

const sGameRunResult& AutomatonRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-automaton",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EmptyCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.Zoom2()\n" +
                  PlayReadyLua();
        run.body = "wait_file ready.bmp\n"
                   "xdotool mousemove 320 200; sleep 0.3; xdotool mousemove 400 455\n"
                   "look before\n" +
                   ControlKeyUntil("x", std::string("look dialog ") + kPlayCheatDialogLook) +
                   "xdotool type --delay 80 VXN; sleep 0.5\n"
                   "xdotool key Return\n"
                   "look first\n"
                   "look second\n";
        run.looks = {{"before", LookCityDrawn()},
                     {"first", LookAbove("live cells' pixels", AutomatonLive, kPlayAutomatonLive)},
                     {"second", [](const sScreen& shot, const fs::path& folder, std::string& seen)
                      {
                          const sScreen first = EarlierShot(folder, "first");
                          const size_t live = AutomatonLive(first);
                          const size_t changed = AutomatonChanged(shot, first);
                          seen = std::to_string(changed) + " pixels of cells changed from the " +
                                 std::to_string(live) + " live";
                          return changed > live / 10;
                      }}};
        return RunGame(run);
    }();
    return result;
}
const bool kAutomatonRunPrefetched = PrefetchPlay([] { AutomatonRun(); });

} // namespace

// "VXN" typed into the cheat-code dialog puts the cell automaton over the city: its live cells
// cover the ground in bright green patches, and half a second later the generations have moved
// on, so other cells are live.
TEST(PlayTest, VXNRunsTheGreenCellAutomatonOverTheCity)
{
    const sGameRunResult& result = AutomatonRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, first, second;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"first", &first}, {"second", &second}}));
    const size_t live = AutomatonLive(first);
    EXPECT_EQ(AutomatonLive(before), 0u) << "green cells before the code";
    EXPECT_GT(live, kPlayAutomatonLive) << "no live cells over the ground";
    EXPECT_GT(AutomatonChanged(second, first), live / 10) << "the automaton stands still";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The crane's steel on its lit and shaded sides: a deep orange-yellow, unlike the sandstone of
// the buildings' boxes, the green of the ground and the paler yellow of the roads' lines.
bool CraneYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 0x50 && b * 3 < g && r - g >= 0x18 && r - g < 0x50;
}

// The crane's pixels in the view above the panels.
size_t CranePixels(const sScreen& shot)
{
    return ViewPixels(shot, 0, 0, shot.width, 300, CraneYellow);
}
constexpr size_t kPlayCranePixels = 200;

// The run in which a block of homes grows at full speed beside a road and a power plant, the
// view centred on it; the screen is shot until a crane stands in view. Then the
// game pauses and takes the view twice: as it was kept up, region by region, while the block grew,
// and after a zoom out and back in has drawn it anew, and once more four seconds later.
struct sCranePlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<sScreen> shots;
    std::string sites;
    sScreen kept;
    sScreen redrawn;
    sScreen pausedLater;
    bool snapshotsRead = false;
};

sCranePlay& CranePlay()
{
    static sCranePlay play = []
    {
        sCranePlay play;
        sGameRun run{.folderName = "vh-play-cranes"};
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
                  "vyrapp.PlaceZone(1, 4, 21, 19, 22)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  // One zoom out, so the whole block is in view wherever its sites come up.
                  "vyrapp.Zoom3()\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local most = 0\n"
                  "local shots = 0\n"
                  // The homes without jobs beside them grow only so far, and how far they have
                  // grown in a given time depends on the machine: the game is paused once the
                  // script has seen a crane, while its site still stands, or after a year. The
                  // game's own snapshots of the first four seconds that sites stand go with
                  // the script's shot.
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "local i, today = 0, first\n"
                  "while today - first < 365 do\n"
                  "  i = i + 1\n"
                  "  vyrapp.GameDelay(\"time\", 250)\n"
                  "  local crane = io.open(\"crane.seen\")\n"
                  "  if crane then crane:close() break end\n"
                  "  _, today = vyrapp.GetSimulationDate(\"number\")\n"
                  "  local _, sites = vyrapp.GetOccupantCount(\"Construction\")\n"
                  "  if sites > most then most = sites end\n"
                  "  if sites > 0 and i % 4 == 0 and shots < 4 then\n"
                  "    vyrapp.TakeSnapshot(\"building_\" .. i .. \".bmp\", 0, 0, 640, 480)\n"
                  "    shots = shots + 1\n"
                  "  end\n"
                  "end\n"
                  "vyrapp.TakeSnapshot(\"sites_\" .. tostring(most) .. \".bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"kept.bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 20)\n"
                  "vyrapp.TakeSnapshot(\"redrawn.bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.GameDelay(\"time\", 4000)\n"
                  "vyrapp.TakeSnapshot(\"paused_later.bmp\", 0, 0, 640, 480)\n";
        run.body = "wait_started\n"
                   "look crane\n"
                   "touch \"$folder/crane.seen\"\n"
                   "wait_file paused_later.bmp\n";
        run.looks["crane"] =
            LookAbove("crane's yellow pixels in the view", CranePixels, kPlayCranePixels);
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        if (sScreen shot; shot.Read(result.folder / "crane.ppm"))
            play.shots.push_back(std::move(shot));
        // The game's own snapshots while sites stand.
        for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
        {
            const fs::path& bmp = entry.path();
            if (!bmp.filename().string().starts_with("building_") || bmp.extension() != ".bmp")
                continue;
            fs::path ppm = bmp;
            ppm.replace_extension(".ppm");
            const std::string convert =
                "convert '" + bmp.string() + "' -depth 8 '" + ppm.string() + "' 2>/dev/null";
            sScreen shot;
            if (std::system(convert.c_str()) == 0 && shot.Read(ppm))
                play.shots.push_back(std::move(shot));
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(result.folder))
            if (entry.path().filename().string().starts_with("sites_"))
                play.sites = entry.path().filename().string();
        play.snapshotsRead = true;
        for (const auto& [name, screen] : {std::pair{"kept", &play.kept},
                                           {"redrawn", &play.redrawn},
                                           {"paused_later", &play.pausedLater}})
        {
            const fs::path bmp = result.folder / (std::string(name) + ".bmp");
            const fs::path ppm = result.folder / (std::string(name) + ".ppm");
            const std::string convert =
                "convert '" + bmp.string() + "' -depth 8 '" + ppm.string() + "' 2>/dev/null";
            play.snapshotsRead = play.snapshotsRead && std::system(convert.c_str()) == 0 &&
                                 screen->Read(ppm) && screen->width == 640;
        }
        return play;
    }();
    return play;
}
const bool kCranePlayPrefetched = PrefetchPlay([] { CranePlay(); });

} // namespace

// While the larger homes of a growing block are being built, their sites' tower cranes stand
// over them in the view, yellow against the ground and the sandstone boxes.
TEST(PlayTest, TowerCranesStandOverTheSitesOfTheLargerHomesOfAGrowingBlock)
{
    sCranePlay& play = CranePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_FALSE(play.shots.empty()) << play.log;
    size_t most = 0;
    for (const sScreen& shot : play.shots)
        most = std::max(most, CranePixels(shot));
    EXPECT_GT(most, kPlayCranePixels)
        << "no crane in any shot; the most sites at once: " << play.sites;
    ExpectCleanRun(play.log, play.errors);
}

// The view kept up region by region while the block grew, its cranes swinging and its homes
// finished, shows what a whole redraw shows: no ground or road left over a roof where a crane
// stood, no roof cut where a crane swung, and none of a lot's zone paint, repainted in place as
// its site's dirt, left around the finished home.
TEST(PlayTest, TheViewKeptUpWhileABlockGrowsMatchesTheViewDrawnAnew)
{
    sCranePlay& play = CranePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.snapshotsRead) << "no snapshots\n" << play.log;
    // The city above the panels; a crane still swinging on a site may stand elsewhere in the
    // second picture. Its sunlit top, its counterweight and its hook are not of its yellow, so
    // the few pixels around its yellow in either picture are left out too.
    constexpr Uint32 kWidth = 640, kHeight = 290;
    constexpr Sint32 kAroundCrane = 6;
    std::vector<bool> nearCrane(kWidth * kHeight, false);
    for (const sScreen* screen : {&play.kept, &play.redrawn})
        for (Sint32 y = 0; y < Sint32(kHeight); ++y)
            for (Sint32 x = 0; x < Sint32(kWidth); ++x)
                if (CraneYellow(screen->At(Uint32(x), Uint32(y))))
                    for (Sint32 v = std::max(y - kAroundCrane, 0);
                         v <= std::min(y + kAroundCrane, Sint32(kHeight) - 1); ++v)
                        for (Sint32 u = std::max(x - kAroundCrane, 0);
                             u <= std::min(x + kAroundCrane, Sint32(kWidth) - 1); ++u)
                            nearCrane[size_t(v) * kWidth + size_t(u)] = true;
    // The zoom there and back recolours each site's scaffold in the light of the hour, which
    // it otherwise does only when it is built: its see-through walls tint the dirt behind them
    // a few steps apart. What a region not drawn again leaves is another surface altogether.
    constexpr int kTint = 24;
    size_t differing = 0;
    for (Uint32 y = 0; y < kHeight; ++y)
        for (Uint32 x = 0; x < kWidth; ++x)
            differing += !NearColour(play.kept.At(x, y), play.redrawn.At(x, y), kTint) &&
                         !nearCrane[y * kWidth + x];
    EXPECT_LT(differing, 400u) << "pixels of the kept view unlike the view drawn anew";
    ExpectCleanRun(play.log, play.errors);
}

// While the game is paused the cranes of the sites still standing stand still too: from the view
// kept up just after the pause to the one drawn anew and four seconds later, longer than a swing
// and the pause between two swings, their yellow covers the same pixels.
TEST(PlayTest, TheCranesStandStillWhileTheGameIsPaused)
{
    sCranePlay& play = CranePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.snapshotsRead) << "no snapshots\n" << play.log;
    size_t yellow = 0, moved = 0;
    for (Uint32 y = 0; y < 290; ++y)
        for (Uint32 x = 0; x < 640; ++x)
        {
            const bool before = CraneYellow(play.kept.At(x, y));
            yellow += before;
            moved += before != CraneYellow(play.pausedLater.At(x, y));
        }
    if (yellow < 50)
        GTEST_SKIP() << "no crane stood when the game paused (" << yellow << " yellow pixels)";
    EXPECT_LT(moved, 20u) << "of " << yellow << " yellow pixels of the cranes";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The city of the grown homes, shops and works, set up as the scripted city that grows and
// saves: after two months at full speed it is paused and the view is put close on each block in
// turn, the homes', the shops' and the works', each snapshot telling the shell to take its
// screenshot and waiting for it. The last snapshot is named after the buildings that stand.
struct sBuiltPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The homes', the shops' and the works' blocks.
    sScreen blocks[3];
    bool read = false;
    std::vector<std::string> snapshots;
};

// The doors' dark brown and the windows' blue.
bool DoorBrown(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g && g > b && r < 0x50 && r - b >= 0x18;
}
bool WindowBlue(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b > r + 40 && b > g + 15;
}
constexpr size_t kPlayDoorPixels = 40;
constexpr size_t kPlayWindowPixels = 500;

// The pixels of the view above the panels, inside the game window's blue frame, six pixels
// wide, that pass the test.
size_t BlockPixels(const sScreen& view, bool (*test)(Uint32))
{
    return ViewPixels(view, 6, 6, view.width - 6, 300, test);
}

const sBuiltPlay& BuiltPlay()
{
    static const sBuiltPlay play = []
    {
        sGameRun run{.folderName = "vh-play-built", .environment = "ASAN_OPTIONS=detect_leaks=0"};
        run.lua =
            EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 36, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 13, 19)\n"
            "vyrapp.PlaceZone(4, 14, 18, 23, 19)\n"
            "vyrapp.PlaceZone(8, 24, 18, 33, 19)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 30, 12, 0)\n"
            "vyrapp.PlaceNetwork(\"powerline\", 31, 15, 31, 17)\n"
            "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
            "vyrapp.ZurSpeedFast()\n" +
            PassDaysLua(75) +
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.Zoom4()\n"
            "for _, block in ipairs({{\"homes\", 9}, {\"shops\", 19}, {\"works\", 29}}) do\n"
            "  vyrapp.SetViewTarget(\"cell\", block[2], 19)\n"
            "  vyrapp.GameDelay(\"frames\", 20)\n"
            "  vyrapp.TakeSnapshot(block[1] .. \".bmp\", 0, 0, 64, 48)\n"
            "  while not io.open(block[1] .. \".go\") do coroutine.yield() end\n"
            "end\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "vyrapp.TakeSnapshot(\"built_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "for block in homes shops works; do\n"
                   "  wait_file $block.bmp\n"
                   "  look $block block\n"
                   "  touch \"$folder/$block.go\"\n"
                   "done\n"
                   "wait_file 'built_*.bmp'\n";
        // Each block is shot once the view close on it shows its buildings' doors and windows.
        run.looks["block"] = LookAll(
            {LookAbove(
                 "pixels of doors",
                 [](const sScreen& shot) { return BlockPixels(shot, DoorBrown); }, kPlayDoorPixels),
             LookAbove(
                 "pixels of windows",
                 [](const sScreen& shot) { return BlockPixels(shot, WindowBlue); },
                 kPlayWindowPixels)});
        const sGameRunResult ran = RunGame(run);
        sBuiltPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.read = ReadAllShots(ran.folder, {{"homes", &result.blocks[0]},
                                                {"shops", &result.blocks[1]},
                                                {"works", &result.blocks[2]}});
        result.snapshots = PlaySnapshotNames(ran.folder);
        return result;
    }();
    return play;
}
const bool kBuiltPlayPrefetched = PrefetchPlay([] { BuiltPlay(); });

} // namespace

// The grown homes, shops and works stand as models of their own, seen close up on each block:
// their doors and the blue of their windows show, and no building stands as the stand-in box,
// whose sandstone faces the view would show in their plain colours.
TEST(PlayTest, TheGrownBuildingsStandWithTheirRoofsDoorsAndChimneys)
{
    const sBuiltPlay& play = BuiltPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    ASSERT_EQ(play.snapshots.size(), 4u) << play.log;
    unsigned buildings = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "built_%u.bmp", &buildings), 1)
        << play.snapshots[0];
    EXPECT_GE(buildings, 4u) << "the plant and buildings of each kind";
    // The stand-in's sandstone, c8b48c, on its roof and on each of its four walls.
    const auto standIn = [](Uint32 pixel)
    {
        for (Uint32 face : {0xd5c6a8u, 0xa09070u, 0xc8b48cu, 0x82755bu, 0xb4a27eu})
        {
            bool near = true;
            for (int shift = 0; shift <= 16; shift += 8)
                near = near && std::abs(static_cast<int>(pixel >> shift & 0xff) -
                                        static_cast<int>(face >> shift & 0xff)) <= 2;
            if (near)
                return true;
        }
        return false;
    };
    const char* names[] = {"homes", "shops", "works"};
    for (size_t block = 0; block < 3; ++block)
    {
        SCOPED_TRACE(names[block]);
        const sScreen& view = play.blocks[block];
        EXPECT_GT(BlockPixels(view, DoorBrown), kPlayDoorPixels) << "doors";
        EXPECT_GT(BlockPixels(view, WindowBlue), kPlayWindowPixels) << "windows";
        EXPECT_LT(BlockPixels(view, standIn), 20u) << "stand-in boxes";
    }
    ExpectCleanRun(play.log, play.errors);
}
