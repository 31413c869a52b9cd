// Plays the networks: a road dragged across a lake onto the bridge the player chooses, and the
// traffic lights of a junction.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// The bridge chooser's fill, and a point of it right of its water indicator.
constexpr Uint32 kChooserFill = 0xe8ecf4;
constexpr Uint32 kChooserX = 620, kChooserY = 200;
// The top edge of each entry's picture, which the chosen entry's green frame takes.
constexpr Uint32 kEntryTop = 35;
constexpr Uint32 kEntryLeft[2] = {370, 500};
constexpr Uint32 kEntryWidth = 88;
constexpr Uint32 kChosenFrame = 0x2f8f3f;

// A picture's colour as the screen shows it: the pictures are kept in 16 bits a pixel.
Uint32 PictureColour(Uint32 rgb)
{
    const Uint32 r = (rgb >> 19) & 0x1f, g = (rgb >> 10) & 0x3f, b = (rgb >> 3) & 0x1f;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Pixels of the lake west of the chooser that pass the test.
template <typename Test>
size_t LakePixels(const sScreen& screen, Test test)
{
    size_t count = 0;
    for (Uint32 y = 100; y < 300; ++y)
        for (Uint32 x = 130; x < 335; ++x)
            count += test(screen.At(x, y));
    return count;
}

// The truss's red steel, and the grey of the girder's concrete and either deck's road.
bool TrussRed(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g + 50 && r > b + 50;
}

bool BridgeGrey(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::abs(r - g) < 12 && std::abs(g - b) < 16 && r > 60 && r < 220;
}

// The pixels of an entry's top edge in the chosen frame's green.
size_t ChosenEdge(const sScreen& screen, Uint32 entry)
{
    size_t count = 0;
    for (Uint32 x = kEntryLeft[entry]; x < kEntryLeft[entry] + kEntryWidth; ++x)
        count += NearColour(screen.At(x, kEntryTop), PictureColour(kChosenFrame));
    return count;
}

constexpr size_t kPlayTrussPixels = 100;
constexpr size_t kPlayGirderPixels = 800;

// An established empty city with a lake sunk across its middle, the view over it and the road
// tool taken. The player drags a road from the west bank to the east: the chooser opens with
// the road's two bridges, the one the solve took first and chosen. The player picks the second,
// the girder bridge, and builds it; the script then counts the city's network pieces.
const sGameRunResult& BridgeRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{
            .folderName = "vh-play-bridge", .environment = kPlayQuietEnvironment, .pointer = true};
        run.lua =
            EstablishedCityLua() +
            "local read, sea = vyrapp.GetSeaLevel()\n"
            "vyrapp.SetCellAltitude(14, 4, 26, 24, sea - 20)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 10)\n"
            "vyrapp.Zoom2()\n"
            "vyrapp.RoadTool()\n" +
            PlayReadyLua() +
            "while not io.open(\"count.go\") do coroutine.yield() end\n"
            "local _, pieces = vyrapp.GetOccupantCount(\"Network\")\n"
            "vyrapp.TakeSnapshot(\"pieces_\" .. tostring(pieces) .. \".bmp\", 0, 0, 64, 48)\n";
        // Row 10 runs down the screen to the right: cell 9 on the west bank, cell 31 on the east.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n"
                   "xdotool mousemove 80 124; sleep 0.5; xdotool mousemove 83 125; sleep 0.3\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove 200 160; sleep 0.3; xdotool mousemove 300 188; sleep 0.3\n"
                   "xdotool mousemove 400 215; sleep 0.3; xdotool mousemove 556 257; sleep 0.5\n"
                   "xdotool mouseup 1\n"
                   "look chooser\n"
                   "xdotool mousemove 540 55; sleep 0.3; xdotool mousemove 543 57; sleep 0.3\n"
                   "xdotool click 1\n"
                   "look picked\n"
                   "xdotool mousemove 485 225; sleep 0.3; xdotool mousemove 489 227; sleep 0.3\n"
                   "xdotool click 1\n"
                   "xdotool mousemove 320 330\n"
                   "look built\n"
                   "touch \"$folder/count.go\"\n"
                   "wait_file 'pieces_*.bmp'\n";
        const auto truss = [](const sScreen& shot) { return LakePixels(shot, TrussRed); };
        run.looks = {
            {"chooser",
             LookAll(
                 {LookPixel({kChooserX, kChooserY}, kChooserFill),
                  LookAbove(
                      "pixels of the first bridge's chosen edge",
                      [](const sScreen& shot) { return ChosenEdge(shot, 0); }, kEntryWidth / 2),
                  LookAbove("red pixels of the truss over the lake", truss, kPlayTrussPixels)})},
            {"picked",
             LookAll({LookAbove(
                          "pixels of the second bridge's chosen edge",
                          [](const sScreen& shot) { return ChosenEdge(shot, 1); }, kEntryWidth / 2),
                      [truss](const sScreen& shot, const fs::path& folder, std::string& seen)
                      {
                          const size_t was = truss(EarlierShot(folder, "chooser"));
                          const size_t now = truss(shot);
                          seen = std::to_string(now) + " red pixels of the truss, " +
                                 std::to_string(was) + " before";
                          return 2 * now < was;
                      }})},
            {"built", LookAll({LookPixel({kChooserX, kChooserY}, kChooserFill, false),
                               LookAbove(
                                   "grey pixels of the girder bridge over the lake",
                                   [](const sScreen& shot) { return LakePixels(shot, BridgeGrey); },
                                   kPlayGirderPixels)})}};
        return RunGame(run);
    }();
    return result;
}

const bool kBridgeRunPrefetched = PrefetchPlay([] { BridgeRun(); });

} // namespace

// A road dragged across a lake opens the bridge chooser with both of the road's bridges, the
// truss the solve took first chosen and its red steel standing over the lake; the player picks
// the girder bridge by mouse, whose grey deck then stands there instead, and builds it: the
// chooser closes, the girder bridge stands over the lake and the city holds a network piece
// for every cell of the drag.
TEST(PlayTest, ARoadAcrossALakeBuildsTheBridgeThePlayerPicksInTheChooser)
{
    const sGameRunResult& run = BridgeRun();
    SKIP_UNLESS_PLAYED(run);
    sScreen chooser, picked, built;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(run, {{"chooser", &chooser}, {"picked", &picked}, {"built", &built}}));
    EXPECT_EQ(chooser.At(kChooserX, kChooserY), kChooserFill) << "no chooser opened";
    EXPECT_GT(ChosenEdge(chooser, 0), kEntryWidth / 2) << "the first bridge is not chosen";
    EXPECT_EQ(ChosenEdge(chooser, 1), 0u);
    EXPECT_EQ(ChosenEdge(picked, 0), 0u);
    EXPECT_GT(ChosenEdge(picked, 1), kEntryWidth / 2) << "the second bridge is not chosen";
    const size_t truss = LakePixels(chooser, TrussRed);
    EXPECT_GT(truss, kPlayTrussPixels) << "the truss's steel over the lake";
    EXPECT_LT(LakePixels(picked, TrussRed) * 2, truss);
    EXPECT_NE(built.At(kChooserX, kChooserY), kChooserFill) << "the chooser stays open";
    EXPECT_LT(LakePixels(built, TrussRed) * 2, truss);
    EXPECT_GT(LakePixels(built, BridgeGrey), kPlayGirderPixels) << "no girder bridge over the lake";
    // The drag from cell 9 to cell 31, bridge and road.
    Uint32 pieces = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(run.folder))
        std::sscanf(entry.path().filename().c_str(), "pieces_%u.bmp", &pieces);
    EXPECT_GE(pieces, 20u) << run.log;
    ExpectCleanRun(run.log, run.errors);
}

namespace
{

// On the full HD screen the bridge chooser stands where it stands on the small screen, in the
// middle of the larger one: a point of its fill, and its Build button.
constexpr std::pair<Uint32, Uint32> kWideChooserFill = {kChooserX + 640, kChooserY + 300};
constexpr std::pair<Uint32, Uint32> kWideChooserBuild = {1129, 528};

// The truss's steel as this view lights it: red above green and blue, which neither the grass,
// the water nor the road is.
bool TrussSteel(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g + 30 && r > b + 30;
}

// The lake's water in daylight: blue well above green and red.
bool LakeBlue(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b > g + 30 && b > r + 64;
}

// An established empty city on the full HD screen, the view close on its middle. The player
// takes the God panel's Lower brush and holds it on the view's middle until a lake fills the
// hollow it digs; the script then takes the road tool, and the player drags a straight road
// across the lake, from the flat ground on one side to the other, and builds the bridge the
// chooser offers. The script counts the city's network pieces.
const sGameRunResult& BrushedLakeRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-brushed-lake",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .screen = "1920x1080x24"};
        run.lua =
            EstablishedCityLua() +
            "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
            "vyrapp.Zoom3()\n" +
            PlayReadyLua() + WaitForFileLua("road.go") +
            "vyrapp.RoadTool()\n"
            "vyrapp.GameDelay(\"frames\", 5)\n"
            "vyrapp.TakeSnapshot(\"road.bmp\", 0, 0, 64, 48)\n" +
            WaitForFileLua("count.go") +
            "local _, pieces = vyrapp.GetOccupantCount(\"Network\")\n"
            "vyrapp.TakeSnapshot(\"pieces_\" .. tostring(pieces) .. \".bmp\", 0, 0, 64, 48)\n";
        std::string drag = ApproachAt(510, 414) + "xdotool mousedown 1; sleep 0.3\n";
        for (Uint32 step = 1; step <= 9; ++step)
            drag += "xdotool mousemove " + std::to_string(510 + 100 * step) + " " +
                    std::to_string(414 + 28 * step) + "; sleep 0.2\n";
        run.body = "wait_file ready.bmp\n"
                   "wait_ground before\n" +
                   ClickAt(53, 1050, "1.5") + ClickAt(83, 1009) +
                   "xdotool mousemove 960 540; sleep 0.5; xdotool mousedown 1\n"
                   "wait_count dug 760 400 400 280 'b>g+30/255 && b>r+64/255' -gt 20000\n"
                   "xdotool mouseup 1; sleep 0.5\n"
                   "xdotool mousemove 400 1055\n"
                   "touch \"$folder/road.go\"\n"
                   "wait_file road.bmp\n" +
                   drag +
                   "sleep 0.5\n"
                   "xdotool mouseup 1\n"
                   "wait_for chooser " +
                   ScreenPoint(kWideChooserFill) + " " + Hex(kChooserFill) + " !=\n" +
                   ClickAt(kWideChooserBuild, "") + "wait_for built " +
                   ScreenPoint(kWideChooserFill) + " " + Hex(kChooserFill) +
                   " =\n"
                   "touch \"$folder/count.go\"\n"
                   "wait_file 'pieces_*.bmp'\n";
        return RunGame(run);
    }();
    return result;
}
const bool kBrushedLakeRunPrefetched = PrefetchPlay([] { BrushedLakeRun(); });

} // namespace

// A lake that the God panel's Lower brush digs in the flat ground, with the sloping banks the
// brush leaves, is crossed by a road dragged straight over it: the bridge chooser opens over
// the truss the solve found, and the bridge it builds carries the road over the water.
TEST(PlayTest, ARoadOverALakeTheBrushDugBuildsItsBridge)
{
    const sGameRunResult& run = BrushedLakeRun();
    SKIP_UNLESS_PLAYED(run);
    sScreen dug, chooser, built;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(run, {{"dug", &dug}, {"chooser", &chooser}, {"built", &built}}));
    EXPECT_GT(ViewPixels(dug, 760, 400, 1160, 680, LakeBlue), 20000u) << "no lake was dug";
    EXPECT_EQ(chooser.At(kWideChooserFill.first, kWideChooserFill.second), kChooserFill)
        << "no chooser opened";
    EXPECT_EQ(ViewPixels(dug, 700, 380, 1200, 640, TrussSteel), 0u);
    EXPECT_GT(ViewPixels(chooser, 700, 380, 1200, 640, TrussSteel), 1500u)
        << "the truss's steel over the lake";
    EXPECT_NE(built.At(kWideChooserFill.first, kWideChooserFill.second), kChooserFill)
        << "the chooser stays open";
    EXPECT_GT(ViewPixels(built, 700, 380, 1200, 640, TrussSteel), 1500u) << "no bridge was built";
    Uint32 pieces = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(run.folder))
        std::sscanf(entry.path().filename().c_str(), "pieces_%u.bmp", &pieces);
    EXPECT_GE(pieces, 12u) << run.log;
    ExpectCleanRun(run.log, run.errors);
}

namespace
{

// An established city with a crossing of two roads, the view close on it: the script takes the
// screen three times, eight seconds apart, longer together than a road light's 15 seconds of
// one colour, and counts the city's props.
const sCityPlay& JunctionPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-junction-lights",
        EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 10, 20, 30, 20)\n"
            "vyrapp.PlaceNetwork(\"road\", 20, 10, 20, 30)\n"
            "vyrapp.SetViewTarget(\"cell\", 20, 20)\n"
            "vyrapp.Zoom5()\n"
            "vyrapp.GameDelay(\"frames\", 30)\n"
            "vyrapp.TakeSnapshot(\"first.bmp\", 0, 0, 640, 480)\n"
            "vyrapp.GameDelay(\"time\", 8000)\n"
            "vyrapp.TakeSnapshot(\"second.bmp\", 0, 0, 640, 480)\n"
            "vyrapp.GameDelay(\"time\", 8000)\n"
            "vyrapp.TakeSnapshot(\"third.bmp\", 0, 0, 640, 480)\n"
            "local _, props = vyrapp.GetOccupantCount(\"Prop\")\n"
            "vyrapp.TakeSnapshot(\"props_\" .. tostring(props) .. \".bmp\", 0, 0, 64, 48)\n",
        // The crossing fills the screen's middle, where no ground shows.
        17, "", "", {{"screen", LookCityScreen()}});
    return play;
}

const bool kJunctionPlayPrefetched = PrefetchPlay([] { JunctionPlay(); });

// The pixels of the view above the panels in the lit red or the lit green of a lamp.
size_t LampPixels(const sScreen& screen, bool red)
{
    size_t count = 0;
    for (Uint32 y = 0; y < 296; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            count +=
                red ? r > 120 && r > 2 * g && r > 2 * b : g > 120 && g > 2 * r && g > b + b / 2;
        }
    return count;
}

} // namespace

// A crossing of two roads stands a traffic light at each of its four approaches; their lamps
// show red and green, and they change as the signal turns.
TEST(PlayTest, ACrossingOfTwoRoadsShowsItsTrafficLights)
{
    const sCityPlay& play = JunctionPlay();
    SKIP_UNLESS_PLAYED(play);
    Uint32 props = 0;
    for (const std::string& name : play.snapshots)
        std::sscanf(name.c_str(), "props_%u.bmp", &props);
    EXPECT_EQ(props, 4u) << play.log;
    std::vector<size_t> red, green;
    for (const char* name : {"first.bmp", "second.bmp", "third.bmp"})
    {
        sScreen shot;
        ASSERT_TRUE(shot.ReadSnapshot(PlayFolder("vh-play-junction-lights") / name)) << name << "\n"
                                                                                     << play.log;
        red.push_back(LampPixels(shot, true));
        green.push_back(LampPixels(shot, false));
    }
    EXPECT_GT(*std::max_element(red.begin(), red.end()), 30u) << "no red lamp";
    EXPECT_GT(*std::max_element(green.begin(), green.end()), 30u) << "no green lamp";
    EXPECT_TRUE(red != std::vector<size_t>(3, red[0]) || green != std::vector<size_t>(3, green[0]))
        << "the lights never changed";
    ExpectCleanRun(play.log, play.errors);
}
