// Plays the advisors: the advice window and its list, the advisors' panels and warnings, the
// tutorial and the tips.

#include "city/cVYRLot.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "tests/game/PlaySteps.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// The green title pixels of good news in the area.
size_t GreenTitlePixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t green = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const int r = static_cast<int>(pixel >> 16 & 0xff);
            const int g = static_cast<int>(pixel >> 8 & 0xff);
            const int b = static_cast<int>(pixel & 0xff);
            green += g > r + 40 && g > b + 20 && g < 170;
        }
    return green;
}

// The data set's tutorial as a new player finds it, by mouse alone on the full HD screen: the
// region screen marks the tutorial's town with its balloon; the player opens the town from its
// tile, and the tutorial's window asks for the flashing Mayor tab, an arrow beside it and every
// other button greyed. The window's close button asks whether to end it, and Go on keeps it.
// Each task's buttons then lead the way: Homes and its low-density item for the marked block,
// Roads and the road along its lower edge, Plants and the power plant on its marked ground, each
// item alone offered in its menu; the last page's link ends the tutorial.
constexpr Uint32 kPlayTutorialFill = 0xece8d6;
// The tutorial window at the view's top right: its title row and its page.
constexpr Uint32 kTutorialTitle[4] = {1500, 0, 1920, 26};
constexpr Uint32 kTutorialPage[4] = {1508, 26, 1912, 114};
constexpr std::pair<Uint32, Uint32> kTutorialClose{1904, 13};
// The question to end it, and its Go on.
constexpr Uint32 kTutorialQuestion[4] = {1556, 124, 1730, 178};
constexpr std::pair<Uint32, Uint32> kTutorialGoOn{1703, 167};
// The region screen: the tutorial town's balloon, its tile and the city balloon's Play.
constexpr Uint32 kTutorialTownBalloonFill = 0xffeca0;
constexpr Uint32 kTutorialTownBalloon[4] = {560, 440, 800, 560};
constexpr std::pair<Uint32, Uint32> kTutorialTownTile{660, 562};
constexpr Uint32 kCityBalloonFill = 0xfaf6dc;
constexpr Uint32 kCityBalloon[4] = {590, 420, 760, 540};
constexpr std::pair<Uint32, Uint32> kCityBalloonPlay{575, 484};
// The control bar's God and Mayor tabs, the arrow's place beside the Mayor tab; the Mayor
// panel's Homes, Roads and Plants and their menus' first and second items; the block's corners
// and the road's ends as the task's camera shows them, and the power plant's ground.
constexpr std::pair<Uint32, Uint32> kGodTabFace{30, 1040};
constexpr std::pair<Uint32, Uint32> kMayorTab{126, 1051};
constexpr Uint32 kMayorArrow[4] = {130, 1012, 152, 1034};
constexpr std::pair<Uint32, Uint32> kHomesButton{147, 918};
constexpr std::pair<Uint32, Uint32> kRoadsButton{147, 975};
constexpr std::pair<Uint32, Uint32> kPlantsButton{147, 994};
constexpr std::pair<Uint32, Uint32> kHomesItem{224, 865};
constexpr std::pair<Uint32, Uint32> kHomesSecondItem{224, 915};
constexpr std::pair<Uint32, Uint32> kRoadItem{224, 925};
constexpr std::pair<Uint32, Uint32> kPlantItem{226, 997};
constexpr Uint32 kBlockDrag[4] = {834, 474, 1146, 706};
constexpr Uint32 kRoadDrag[4] = {806, 512, 1190, 626};
constexpr std::pair<Uint32, Uint32> kPlantGround{974, 562};
// The greyed face of a disabled button.
constexpr Uint32 kGreyedButtonFace = 0x909090;

size_t TutorialTitle(const sScreen& screen)
{
    return ViewPixels(screen, kTutorialTitle[0], kTutorialTitle[1], kTutorialTitle[2],
                      kTutorialTitle[3],
                      [](Uint32 pixel) { return (pixel & 0xffffff) == kPlayTutorialFill; });
}
constexpr size_t kPlayTitlePixels = 6000;

size_t TutorialQuestion(const sScreen& screen)
{
    return ViewPixels(screen, kTutorialQuestion[0], kTutorialQuestion[1], kTutorialQuestion[2],
                      kTutorialQuestion[3],
                      [](Uint32 pixel) { return (pixel & 0xffffff) == kPlayQuestionFill; });
}
constexpr size_t kPlayQuestionPixels = 3000;

size_t TutorialPageChanged(const sScreen& a, const sScreen& b)
{
    size_t count = 0;
    for (Uint32 y = kTutorialPage[1]; y < kTutorialPage[3]; ++y)
        for (Uint32 x = kTutorialPage[0]; x < kTutorialPage[2]; ++x)
            count += a.At(x, y) != b.At(x, y);
    return count;
}
size_t TutorialLetters(const sScreen& screen)
{
    return ViewPixels(
        screen, kTutorialPage[0], kTutorialPage[1], kTutorialPage[2], kTutorialPage[3],
        [](Uint32 pixel) { return (pixel >> 16 & 0xff) < 80 && (pixel & 0xff) < 80; });
}
size_t TutorialLink(const sScreen& screen)
{
    return ViewPixels(screen, kTutorialPage[0], kTutorialPage[1], kTutorialPage[2],
                      kTutorialPage[3],
                      [](Uint32 pixel) {
                          return (pixel & 0xff) > 128 && (pixel >> 16 & 0xff) < 80 &&
                                 (pixel >> 8 & 0xff) < 80;
                      });
}
constexpr size_t kPlayPageChanged = 300;
constexpr size_t kPlayPageLetters = 300;
constexpr size_t kPlayLinkPixels = 60;

// The marked ground's yellow wash over the city's green in the view's middle.
size_t MarkedGround(const sScreen& screen)
{
    return ViewPixels(screen, 700, 400, 1300, 760,
                      [](Uint32 pixel)
                      {
                          const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff,
                                       b = pixel & 0xff;
                          return r > 150 && g > 140 && b < 90 && r + 40 > g;
                      });
}
constexpr size_t kPlayMarkedPixels = 4000;

// The arrow's button beside the Mayor tab, a light face over the ground.
size_t MayorArrow(const sScreen& screen)
{
    return ViewPixels(screen, kMayorArrow[0], kMayorArrow[1], kMayorArrow[2], kMayorArrow[3],
                      [](Uint32 pixel) { return (pixel & 0xe0e0e0) == 0xc0c0c0; });
}

// A menu item's icon in greys, as an item the task does not offer.
bool GreyIcon(Uint32 pixel)
{
    const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff), b = int(pixel & 0xff);
    return std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

const sGameRunResult& TutorialRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-tutorial", .pointer = true, .screen = "1920x1080x24"};
        const auto drag = [](const Uint32(&from)[4])
        {
            return "xdotool mousemove " + std::to_string(from[0]) + " " + std::to_string(from[1]) +
                   "; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
                   "for step in 1 2 3 4; do xdotool mousemove $((" +
                   std::to_string(from[0]) + " + (" + std::to_string(from[2]) + " - " +
                   std::to_string(from[0]) + ") * step / 4)) $((" + std::to_string(from[1]) +
                   " + (" + std::to_string(from[3]) + " - " + std::to_string(from[1]) +
                   ") * step / 4)); sleep 0.2; done\n"
                   "sleep 0.3; xdotool mouseup 1\n";
        };
        // The link found on the last page by its blue, its middle clicked.
        const std::string clickLink =
            "box=$(convert \"$folder/done.ppm\" -crop 404x88+1508+26 +repage -fuzz 20% -fill "
            "white -opaque '#0000ff' -fuzz 0 -fill black +opaque white -trim -format '%X %Y %w %h' "
            "info:)\n"
            "set -- $box\n"
            "xdotool mousemove $((1508 + ${1#+} + $3 / 2)) $((26 + ${2#+} + $4 / 2)); sleep 0.5; "
            "xdotool click 1\n";
        run.body = "wait_started\n"
                   "look offered\n" +
                   ApproachAt(kTutorialTownTile) + ClickAt(kTutorialTownTile, "") +
                   "look balloon\n" + ClickAt(kCityBalloonPlay, "") +
                   "look mayor\n"
                   "cp \"$user/Varnholt 4.cfg\" \"$folder/started.cfg\"\n" +
                   ClickAt(kTutorialClose, "") + "look asked\n" + ClickAt(kTutorialGoOn, "") +
                   "look kept\n" + ClickAt(kMayorTab, "") + "look zoning\n" +
                   ClickAt(kHomesButton, "") + "look homes\n" + ClickAt(kHomesItem, "1") +
                   drag(kBlockDrag) + "look road\n" + ClickAt(kRoadsButton, "") + "look roads\n" +
                   ClickAt(kRoadItem, "1") + drag(kRoadDrag) + "look plant\n" +
                   ClickAt(kPlantsButton, "") + "look plants\n" + ClickAt(kPlantItem, "1") +
                   ClickAt(kPlantGround, "") + "look done\n" + clickLink + "look ended\n";
        const auto page = [](const char* earlier)
        {
            return LookAll(
                {LookAboveSince(earlier, "pixels of the page changed", TutorialPageChanged,
                                kPlayPageChanged),
                 LookAbove("dark pixels of its letters", TutorialLetters, kPlayPageLetters)});
        };
        // The menu come up over what the earlier shot showed at its item.
        const auto menu = [](const char* earlier, std::pair<Uint32, Uint32> point)
        {
            return LookAboveSince(
                earlier, "changed pixels at the menu's item",
                [point](const sScreen& a, const sScreen& b)
                {
                    size_t changed = 0;
                    for (Uint32 y = point.second - 10; y < point.second + 10; ++y)
                        for (Uint32 x = point.first - 10; x < point.first + 10; ++x)
                            changed += a.At(x, y) != b.At(x, y);
                    return changed;
                },
                200);
        };
        const auto title =
            LookAbove("pixels of the window's title", TutorialTitle, kPlayTitlePixels);
        run.looks = {
            {"offered", LookAbove(
                            "pixels of the tutorial town's balloon",
                            [](const sScreen& shot)
                            {
                                return ViewPixels(
                                    shot, kTutorialTownBalloon[0], kTutorialTownBalloon[1],
                                    kTutorialTownBalloon[2], kTutorialTownBalloon[3],
                                    [](Uint32 pixel)
                                    { return (pixel & 0xffffff) == kTutorialTownBalloonFill; });
                            },
                            2000)},
            {"balloon", LookAbove(
                            "pixels of the town's balloon",
                            [](const sScreen& shot)
                            {
                                return ViewPixels(shot, kCityBalloon[0], kCityBalloon[1],
                                                  kCityBalloon[2], kCityBalloon[3],
                                                  [](Uint32 pixel) {
                                                      return (pixel & 0xffffff) == kCityBalloonFill;
                                                  });
                            },
                            3000)},
            {"mayor", LookAll({title, LookAbove("pixels of the arrow", MayorArrow, 100),
                               LookPixel(kGodTabFace, kGreyedButtonFace)})},
            {"asked", LookAbove("pixels of the question", TutorialQuestion, kPlayQuestionPixels)},
            {"kept", LookAll({LookBelow("pixels of the question", TutorialQuestion, 1), title})},
            {"zoning", LookAll({page("kept"), LookAbove("yellow pixels of the marked block",
                                                        MarkedGround, kPlayMarkedPixels)})},
            {"homes", LookAll({menu("zoning", kHomesItem),
                               [](const sScreen& shot, const fs::path&, std::string& seen)
                               {
                                   const Uint32 pixel =
                                       shot.At(kHomesSecondItem.first, kHomesSecondItem.second);
                                   seen = "the second item in " + Hex(pixel);
                                   return GreyIcon(pixel);
                               }})},
            {"road", page("zoning")},
            {"roads", menu("road", kRoadItem)},
            {"plant", page("road")},
            {"plants", menu("plant", kPlantItem)},
            {"done", LookAll({page("plant"), LookAbove("blue pixels of the link", TutorialLink,
                                                       kPlayLinkPixels)})},
            {"ended", LookBelow("pixels of the window's title", TutorialTitle, 1)}};
        return RunGame(run);
    }();
    return result;
}
const bool kTutorialRunPrefetched = PrefetchPlay([] { TutorialRun(); });

} // namespace

TEST(PlayTest, ANewPlayerFinishesTheTutorialFromTheRegionScreenByMouse)
{
    const sGameRunResult& result = TutorialRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    sScreen offered, mayor, asked, kept, zoning, homes, road, plant, done, ended;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"offered", &offered},
                                               {"mayor", &mayor},
                                               {"asked", &asked},
                                               {"kept", &kept},
                                               {"zoning", &zoning},
                                               {"homes", &homes},
                                               {"road", &road},
                                               {"plant", &plant},
                                               {"done", &done},
                                               {"ended", &ended}}));
    // The first task: the Mayor tab lit with the arrow at its side, the God tab greyed.
    EXPECT_GT(TutorialTitle(mayor), kPlayTitlePixels) << "no tutorial window at the top right";
    EXPECT_GT(MayorArrow(mayor), 100u) << "no arrow beside the Mayor tab";
    EXPECT_EQ(mayor.At(kGodTabFace.first, kGodTabFace.second), kGreyedButtonFace)
        << "the God tab is not greyed";
    EXPECT_NE(mayor.At(kMayorTab.first, kMayorTab.second), kGreyedButtonFace);
    // The question to end the tutorial stands below the page, and Go on keeps the tutorial.
    EXPECT_GT(TutorialQuestion(asked), kPlayQuestionPixels);
    EXPECT_GT(TutorialLetters(asked), kPlayPageLetters) << "the question covers the page";
    EXPECT_EQ(TutorialQuestion(kept), 0u);
    // The zoning task marks its block; its menu offers the low-density homes alone.
    EXPECT_GT(MarkedGround(zoning), kPlayMarkedPixels);
    EXPECT_FALSE(GreyIcon(homes.At(kHomesItem.first, kHomesItem.second)));
    EXPECT_TRUE(GreyIcon(homes.At(kHomesSecondItem.first, kHomesSecondItem.second)));
    // Each task shows its own text, the page changing from task to task.
    for (const auto& [from, to, task] : {std::tuple{&kept, &zoning, "the Mayor tab"},
                                         {&zoning, &road, "the zoning"},
                                         {&road, &plant, "the road"},
                                         {&plant, &done, "the power plant"}})
    {
        EXPECT_GT(TutorialLetters(*from), kPlayPageLetters) << "no text before " << task;
        EXPECT_GT(TutorialPageChanged(*from, *to), kPlayPageChanged)
            << "the text stayed after " << task << " was done";
    }
    EXPECT_GT(TutorialLink(done), kPlayLinkPixels) << "no link on the last page";
    EXPECT_EQ(TutorialTitle(ended), 0u) << "the tutorial window stayed after its link";
    // Finished: the player's settings list the tutorial among those done, which they did not
    // while it ran.
    const std::string id("\x01\x70\x0d\x7a", 4);
    EXPECT_EQ(ReadAll(folder / "started.cfg").find(id), std::string::npos)
        << "the running tutorial is recorded as finished";
    EXPECT_NE(ReadAll(result.user / "Varnholt 4.cfg").find(id), std::string::npos)
        << "the tutorial is not recorded as finished";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The Mayor panel (120 high) and the MyPell panel (150 high) rest on the bar at 427; the
// advice window, 288 by 50, rests on the taller one from the bar's left end, its ticker's lines
// in its viewport, 256 by 32 from (9, 231).
constexpr Uint32 kPlayAdviceFill = 0xdee8e3;
constexpr std::pair<Uint32, Uint32> kPlayAdvicePoints[] = {{7, 229}, {100, 275}, {291, 235}};
size_t TickerGreen(const sScreen& screen)
{
    return GreenTitlePixels(screen, 9, 231, 265, 263);
}
constexpr size_t kPlayTickerGreen = 100;

// The advice window with the greeting's title in its ticker: a lone title rests three seconds
// and is slid up out of view for three, so the screen is shot until it stands there.
tPlayLook LookTicker()
{
    std::vector<tPlayLook> looks;
    for (const auto& point : kPlayAdvicePoints)
        looks.push_back(LookPixel(point, kPlayAdviceFill));
    looks.push_back(
        LookAbove("green pixels of the title in the ticker", TickerGreen, kPlayTickerGreen));
    return LookAll(looks);
}

const sCityPlay& AdvicePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-advice",
        EstablishedCityLua() +
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 500)\n"
            "local mayor = vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "vyrapp.TakeSnapshot(\"mayor_\" .. tostring(mayor) .. \".bmp\", 0, 0, 64, 48)\n",
        12, "", "", {{"screen", LookTicker()}});
    return play;
}
const bool kAdvicePlayPrefetched = PrefetchPlay([] { AdvicePlay(); });

} // namespace

// The data set's planning advisor greets a new mayor: with the Mayor panel open, the advice
// window resting on it ticks the greeting's title in the green of good news on its pale fill.
TEST(PlayTest, TheMayorPanelsAdviceWindowTicksTheAdvisorsGreeting)
{
    const sCityPlay& play = AdvicePlay();
    SKIP_UNLESS_PLAYED(play);
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"mayor_0.bmp"}) << play.log;
    ASSERT_TRUE(play.screenRead) << play.log;
    for (const auto& [x, y] : kPlayAdvicePoints)
        EXPECT_EQ(play.screen.At(x, y), kPlayAdviceFill)
            << x << "," << y << " " << std::hex << play.screen.At(x, y);
    EXPECT_GT(TickerGreen(play.screen), kPlayTickerGreen) << "the greeting's green title";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The full list's row: its title, and the lines under it where the opened row's text stands.
size_t AdviceRowTitle(const sScreen& shot)
{
    return PlayDarkPixels(shot, 30, 37, 160, 52);
}
size_t AdviceRowText(const sScreen& shot)
{
    return PlayDarkPixels(shot, 28, 53, 280, 86);
}

const sGameRunResult& AdviceRowsRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-advice-rows",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() + "vyrapp.GameDelay(\"frames\", 10)\n"
                                         "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
        // The Mayor tab, then the advice window's button that opens the full list.
        run.body = "wait_file ready.bmp\n"
                   "wait_bar city\n" +
                   ClickAt(kPlayMayorX, kPlayMayorY, "") + "look panel\n" + ClickAt(279, 264, "") +
                   "look list\n"
                   // The row's title opens it; its close cell takes the advice away.
                   "xdotool mousemove 95 44; sleep 0.5; xdotool click 1\n"
                   "look opened\n" +
                   ClickAt(290, 44, "") + "look closed\n";
        run.looks = {
            {"panel", LookPixel(kPlayMayorPanelPoint, kPlayPanelFill)},
            {"list",
             LookAll(
                 {LookAbove(
                      "blue of the list's fill at 12,150",
                      [](const sScreen& shot) { return size_t(shot.At(12, 150) & 0xff); }, 0xc0),
                  LookAbove("dark pixels of the row's title", AdviceRowTitle, 100),
                  LookBelow("dark pixels of its text", AdviceRowText, 10)})},
            {"opened", LookAll({LookAbove("dark pixels of the row's title", AdviceRowTitle, 100),
                                LookAbove("dark pixels of its text", AdviceRowText, 200)})},
            {"closed", LookAll({LookBelow("dark pixels of the row's title", AdviceRowTitle, 10),
                                LookBelow("dark pixels of its text", AdviceRowText, 10)})}};
        return RunGame(run);
    }();
    return result;
}

} // namespace

// The Mayor panel's advice window opens the full list, whose one row is the planning advisor's
// greeting: a click on its title opens the row to show the advice's text under it, and a click
// on its close cell takes the advice off the list.
TEST(PlayTest, TheFullAdviceListsRowOpensAndCloses)
{
    const sGameRunResult& result = AdviceRowsRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen panel, list, opened, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result, {{"panel", &panel}, {"list", &list}, {"opened", &opened}, {"closed", &closed}}));
    // The list's pale fill at its left edge, under its title bar.
    const Uint32 fill = list.At(12, 150);
    EXPECT_GT(static_cast<int>(fill & 0xff), 0xc0) << Hex(fill);
    EXPECT_NE(panel.At(12, 150), fill) << "no list before the button";
    // The row's title, and the lines under it where the opened row's text stands.
    const auto title = AdviceRowTitle;
    const auto text = AdviceRowText;
    EXPECT_GT(title(list), 100u) << "the greeting's title";
    EXPECT_LT(text(list), 10u) << "a closed row shows its title alone";
    EXPECT_GT(title(opened), 100u);
    EXPECT_GT(text(opened), 200u) << "the opened row's text";
    EXPECT_LT(title(closed), 10u) << "the advice is gone";
    EXPECT_LT(text(closed), 10u);
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// Where the preferences record keeps the tips window's check button and the tip it showed last.
constexpr Uint32 kPlayTipsCheckAt = 5879;
constexpr Uint32 kPlayLastTipAt = 5880;

// A first start with the tips left on. The script clicks the region screen's graphic options
// button, whose dialog runs modally, and the dialog's accept button inside that run; then opens
// a city, where the tips window shows a tip; steps to the next, switches the check button off
// and closes the window; and last accepts the graphic options of the city's options panel, which
// saves the preferences. Each snapshot is named after what the clicks answered; the script goes
// on from each once the screen has been shot showing what the checks read.
struct sTipsPlay
{
    sGameRunResult run;
    std::vector<std::string> snapshots;
    std::vector<Uint8> settings;
    sScreen graphics;
    sScreen first;
    sScreen next;
    sScreen closed;
    bool read = false;
};

// The pixels of the tips window's page, between its title and its buttons, that differ between
// the two screens.
size_t TipPageDifference(const sScreen& one, const sScreen& other)
{
    size_t differ = 0;
    for (Uint32 y = 120; y < 332; ++y)
        for (Uint32 x = 126; x < 514; ++x)
            differ += one.At(x, y) != other.At(x, y);
    return differ;
}

constexpr size_t kPlayTipChanged = 200;

constexpr Uint32 kPlayTipsDialogFill = 0xecf0e2;

// The tips window's page, white between its title and its buttons, and the tip's dark text in it.
struct sTipPage
{
    size_t white = 0;
    size_t ink = 0;
    explicit sTipPage(const sScreen& screen)
    {
        for (Uint32 y = 120; y < 332; ++y)
            for (Uint32 x = 126; x < 514; ++x)
            {
                const Uint32 pixel = screen.At(x, y);
                white += pixel == 0xffffffu;
                ink += (pixel >> 16 & 0xff) < 0x80 && (pixel >> 8 & 0xff) < 0x80 &&
                       (pixel & 0xff) < 0x80;
            }
    }
};
constexpr size_t kPlayTipWhite = 388u * 212u / 2;
constexpr size_t kPlayTipInk = 200;

// The tips window with a tip: its face around the page, and the page with its text.
tPlayLook LookTipPage()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const sTipPage page(shot);
        seen = "the face at 114,84 in " + Hex(shot.At(114, 84)) + ", " +
               std::to_string(page.white) + " white pixels and " + std::to_string(page.ink) +
               " dark of the page";
        return shot.At(114, 84) == kPlayTipsDialogFill &&
               shot.At(520, 390) == kPlayTipsDialogFill && page.white > kPlayTipWhite &&
               page.ink > kPlayTipInk;
    };
}

sTipsPlay& TipsPlay()
{
    static sTipsPlay play = []
    {
        sGameRun run{.folderName = "vh-play-tips", .tips = true};
        // After each click the script yields before it waits: the click's dialog then runs
        // from the frame's own loop, which goes on resuming the script. Waited for at once, the
        // dialog would run inside the script's own wait, and the script would stand still until
        // the dialog ended.
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  coroutine.yield() vyrapp.GameDelay(\"frames\", 10) coroutine.yield()\n"
            "  return tostring(r) end\n"
            "local function look(name, answers) vyrapp.TakeSnapshot(name .. \"_\" .. answers ..\n"
            "  \".bmp\", 0, 0, 64, 48)\n"
            "  while not io.open(name .. \".go\") do coroutine.yield() end end\n"
            "local opened = press(\"0x098f4f6c\")\n"
            "look(\"graphics\", opened)\n"
            "local accepted = press(\"0xea57da59\")\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "look(\"first\", accepted)\n"
            "local nextTip = press(\"0x2a3ea604\")\n"
            "look(\"next\", nextTip)\n"
            "local check = press(\"0xaa3be181\")\n"
            "local close = press(\"0xaa3be170\")\n"
            "look(\"closed\", check .. \"_\" .. close)\n"
            "local options = press(\"0x8988bc94\")\n"
            "local graphics = press(\"0x098f4f6c\")\n"
            "local saved = press(\"0xea57da59\")\n"
            "vyrapp.TakeSnapshot(\"saved_\" .. options .. \"_\" .. graphics .. \"_\" .. saved ..\n"
            "  \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\n";
        for (const char* shot : {"graphics", "first", "next", "closed"})
            run.body += std::string("wait_file '") + shot + "_*.bmp'\nlook " + shot +
                        "\ntouch \"$folder/" + shot + ".go\"\n";
        run.body += "wait_file 'saved_*.bmp'\n";
        run.looks = {
            {"graphics", LookPixel({25, 455}, kPlayTipsDialogFill)},
            {"first", LookTipPage()},
            {"next", LookAll({LookTipPage(), LookAboveSince("first", "pixels of the page changed",
                                                            TipPageDifference, kPlayTipChanged)})},
            {"closed", [](const sScreen& shot, const fs::path&, std::string& seen)
             {
                 seen = "the window's face at 114,84 in " + Hex(shot.At(114, 84)) +
                        ", the view at 320,150 in " + Hex(shot.At(320, 150));
                 return shot.At(114, 84) != kPlayTipsDialogFill && Grassy(shot.At(320, 150));
             }}};
        sTipsPlay made;
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        const fs::path& folder = made.run.folder;
        made.snapshots = PlaySnapshotNames(folder);
        made.settings = ReadPlaySettings(made.run.user / "Varnholt 4.cfg");
        made.read = ReadAllShots(folder, {{"graphics", &made.graphics},
                                          {"first", &made.first},
                                          {"next", &made.next},
                                          {"closed", &made.closed}});
        return made;
    }();
    return play;
}
const bool kTipsPlayPrefetched = PrefetchPlay([] { TipsPlay(); });

} // namespace

// A script clicks a button that opens a modal dialog and goes on inside the dialog's run: the
// graphic options dialog covers the region screen, and its accept button closes it. In the city
// the tips window shows a page of the data set's tips over the view; Next shows another; the
// check button switched off and the window closed, the city is seen again, and the preferences
// the options panel's graphic options save keep the check button off and the tip shown last.
TEST(PlayTest, AScriptGoesOnInAModalDialogAndTheTipsStepThroughTheDataSet)
{
    sTipsPlay& play = TipsPlay();
    SKIP_UNLESS_PLAYED(play.run);
    EXPECT_EQ(play.snapshots,
              (std::vector<std::string>{"closed_0_0.bmp", "first_0.bmp", "graphics_0.bmp",
                                        "next_0.bmp", "saved_0_0_0.bmp"}))
        << play.run.log;
    ASSERT_TRUE(play.read) << play.run.log;
    EXPECT_EQ(play.graphics.At(25, 455), kPlayTipsDialogFill)
        << std::hex << play.graphics.At(25, 455);
    // The tips window's face around its page, and the page's white with a tip's text in it.
    for (const sScreen* screen : {&play.first, &play.next})
    {
        EXPECT_EQ(screen->At(114, 84), kPlayTipsDialogFill) << std::hex << screen->At(114, 84);
        EXPECT_EQ(screen->At(520, 390), kPlayTipsDialogFill) << std::hex << screen->At(520, 390);
        const sTipPage page(*screen);
        EXPECT_GT(page.white, kPlayTipWhite) << "the page";
        EXPECT_GT(page.ink, kPlayTipInk) << "the tip's text";
    }
    EXPECT_GT(TipPageDifference(play.first, play.next), kPlayTipChanged)
        << "Next shows another tip";
    EXPECT_NE(play.closed.At(114, 84), kPlayTipsDialogFill) << "the window is gone";
    EXPECT_TRUE(Grassy(play.closed.At(320, 150))) << std::hex << play.closed.At(320, 150);
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << play.run.log;
    EXPECT_EQ(play.settings[kPlayTipsCheckAt], 0) << "the check button switched off";
    Uint32 last = 0;
    for (Uint32 i = 0; i < 4; ++i)
        last |= Uint32(play.settings[kPlayLastTipAt + i]) << (8 * i);
    EXPECT_TRUE(last == 0x4a3ea601 || last == 0x4a3ea602 || last == 0x4a3ea603)
        << std::hex << last;
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The city panel's Quit button, and in the quit question it asks the button that quits without
// saving.
constexpr std::pair<Uint32, Uint32> kPlayCityQuit = {47, 410};
constexpr std::pair<Uint32, Uint32> kPlayQuitAnswer = {326, 220};

// A first start with the tips on that never opens the graphic options: in a city the tips window
// shows, its check button is switched off and the window closed, and the city panel's Quit ends
// the game. A second start in the first one's player folder opens a city again.
struct sTipsQuitPlay
{
    sGameRunResult first;
    sGameRunResult second;
    std::vector<Uint8> settings;
    sScreen shown;
    sScreen again;
    bool read = false;
};

const sTipsQuitPlay& TipsQuitPlay()
{
    static const sTipsQuitPlay play = []
    {
        sTipsQuitPlay made;
        const std::string look = "local function look(name) vyrapp.TakeSnapshot(name .. \".bmp\", "
                                 "0, 0, 64, 48) vyrapp.GameDelay(\"time\", 2500) end\n";
        sGameRun run{.folderName = "vh-play-tips-quit", .pointer = true, .tips = true};
        run.lua = look + "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                         "  coroutine.yield() vyrapp.GameDelay(\"frames\", 10) coroutine.yield()\n"
                         "  return tostring(r) end\n"
                         "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                         "vyrapp.GameDelay(\"time\", 3000)\n"
                         "look(\"shown\")\n"
                         "local check = press(\"0xaa3be181\")\n"
                         "local close = press(\"0xaa3be170\")\n"
                         "look(\"closed_\" .. check .. \"_\" .. close)\n";
        // The script's last look waits in a modal wait, which takes no clicks, and on a busy core
        // that wait still ran when the click on Quit came: Quit is clicked until the question
        // shows, and its answer until the game has ended, so that the settings read are those
        // the quit left.
        run.looks["quitting"] = LookPixel(kPlayQuestionPoints[0], kPlayQuestionFill);
        run.body = "wait_started\n"
                   "wait_file 'shown.bmp'; sleep 1; shoot shown\n"
                   "wait_file 'closed_*.bmp'; sleep 1\n"
                   "press_until " +
                   std::to_string(kPlayCityQuit.first) + " " +
                   std::to_string(kPlayCityQuit.second) +
                   " quitting\n"
                   "press_until_gone " +
                   std::to_string(kPlayQuitAnswer.first) + " " +
                   std::to_string(kPlayQuitAnswer.second) + "\n";
        made.first = RunGame(run);
        if (!made.first.skipped.empty())
            return made;
        made.settings = ReadPlaySettings(made.first.user / "Varnholt 4.cfg");
        sGameRun again{.folderName = "vh-play-tips-again", .pointer = true, .tips = true};
        again.environment = SeededEnvironment(made.first.user);
        again.lua = look + "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                           "vyrapp.GameDelay(\"time\", 3000)\n"
                           "look(\"again\")\n";
        again.body = "wait_started\n"
                     "wait_file 'again.bmp'; sleep 1; shoot again\n";
        made.second = RunGame(again);
        made.read = ReadAllShots(made.first.folder, {{"shown", &made.shown}}) &&
                    ReadAllShots(made.second.folder, {{"again", &made.again}});
        return made;
    }();
    return play;
}
const bool kTipsQuitPlayPrefetched = PrefetchPlay([] { TipsQuitPlay(); });

} // namespace

// The tips window's choices outlast a quit from the city: switched off and closed in a first
// start that never saves the graphic options, they are in the settings file once the city
// panel's Quit has ended the game, and a second start's city opens without the tips window.
TEST(PlayTest, TipsSwitchedOffStayOffAfterAQuitFromTheCity)
{
    const sTipsQuitPlay& play = TipsQuitPlay();
    SKIP_UNLESS_PLAYED(play.first);
    // Every step was seen: the question, and the game's end by its answer.
    ASSERT_EQ(play.first.unseen, "");
    ASSERT_TRUE(play.read) << play.first.log << play.second.log;
    constexpr Uint32 kDialogFill = 0xecf0e2;
    EXPECT_EQ(play.shown.At(114, 84), kDialogFill) << "the first start shows the tips";
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << play.first.log;
    EXPECT_EQ(play.settings[kPlayTipsCheckAt], 0) << "the check button switched off is kept";
    EXPECT_NE(play.again.At(114, 84), kDialogFill) << "the second start shows no tips";
    EXPECT_TRUE(Grassy(play.again.At(320, 150))) << std::hex << play.again.At(320, 150);
    ExpectCleanRun(play.first.log, play.first.errors);
    ExpectCleanRun(play.second.log, play.second.errors);
}

namespace
{

const sCityPlay& AdvisorPanelPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-advisor-panel",
        EstablishedCityLua() +
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 6000)\n"
            "vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "local advisors = vyrapp.KWWinClickButton(\"0x49edf9b7\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"overview_\" .. tostring(advisors) .. \".bmp\", 0, 0, 640, 480)\n"
            "local planning = vyrapp.KWWinClickButton(\"0xca15c7cf\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"small_\" .. tostring(planning) .. \".bmp\", 0, 0, 640, 480)\n"
            "local larger = vyrapp.KWWinClickButton(\"0x2a84b45a\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"large_\" .. tostring(larger) .. \".bmp\", 0, 0, 640, 480)\n",
        14);
    return play;
}
const bool kAdvisorPanelPlayPrefetched = PrefetchPlay([] { AdvisorPanelPlay(); });

} // namespace

// The planning advisor's button of the advisors' panel opens its small panel in the top right
// corner: the advisor's head on its pale square and the greeting in the green of good news in
// its advice list; the panel's larger button swaps it for the large panel with the same advice.
TEST(PlayTest, TheMayorPanelOpensTheAdvisorsAndThePlannersPanelShowsItsGreeting)
{
    const sCityPlay& play = AdvisorPanelPlay();
    SKIP_UNLESS_PLAYED(play);
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots, (std::vector<std::string>{"large_0.bmp", "overview_0.bmp", "small_0.bmp"}))
        << play.log;
    const fs::path folder = PlayFolder("vh-play-advisor-panel");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    { return screen.ReadSnapshot(folder / name) && screen.height == 480; };
    sScreen overview, small, large;
    ASSERT_TRUE(read("overview_0.bmp", overview));
    ASSERT_TRUE(read("small_0.bmp", small));
    ASSERT_TRUE(read("large_0.bmp", large));
    constexpr Uint32 kPanelFill = 0x2e402c;
    // The Mayor panel's Advisors button opens the panel on its overview of the advisors, from
    // (340, 0).
    EXPECT_EQ(overview.At(344, 150), kPanelFill) << std::hex << overview.At(344, 150);
    // The small panel, 320 by 200, from (320, 0); its head's square at (328, 28) and its list
    // from (400, 28) to (636, 196).
    EXPECT_EQ(small.At(324, 150), kPanelFill) << std::hex << small.At(324, 150);
    EXPECT_GT(GreenTitlePixels(small, 400, 28, 636, 196), 80u) << "the greeting's green title";
    // The large panel, 420 by 300, from (220, 0), below the advice ticker's right end; its list
    // from (332, 28) to (636, 296).
    EXPECT_EQ(large.At(224, 288), kPanelFill) << std::hex << large.At(224, 288);
    EXPECT_GT(GreenTitlePixels(large, 332, 28, 636, 296), 80u) << "the greeting, large";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// An advisor's head in the data set: its coat's colour, as its front shows it, shaded by the
// light from above.
struct sPanelHead
{
    const char* post;
    Uint32 coat;
};
constexpr sPanelHead kPanelHeads[] = {
    {"utilities", 0xe0a020}, {"safety", 0xc02828},  {"health", 0x30a0a0},   {"planning", 0x3a8a3a},
    {"finance", 0x283c78},   {"traffic", 0x7040a0}, {"education", 0xc06a90}};

Uint32 CoatFront(Uint32 coat)
{
    Uint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((coat >> shift & 0xff) * 65 / 100) << shift;
    return out;
}

} // namespace

// Every advisor's face window shows that advisor's head: in the overview each of the seven
// squares holds a head in its own advisor's coat and no other's, on the square's pale ground,
// and the planner's small and large panels show the planner's head.
TEST(PlayTest, TheAdvisorsPanelShowsEachAdvisorsHeadInItsFaceWindow)
{
    const sCityPlay& play = AdvisorPanelPlay();
    SKIP_UNLESS_PLAYED(play);
    const fs::path folder = PlayFolder("vh-play-advisor-panel");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    {
        const fs::path ppm = folder / (name + ".heads.ppm");
        const std::string convert =
            "convert '" + (folder / name).string() + "' -depth 8 '" + ppm.string() + "'";
        return std::system(convert.c_str()) == 0 && screen.Read(ppm) && screen.height == 480;
    };
    sScreen overview, small, large;
    ASSERT_TRUE(read("overview_0.bmp", overview)) << play.log;
    ASSERT_TRUE(read("small_0.bmp", small)) << play.log;
    ASSERT_TRUE(read("large_0.bmp", large)) << play.log;
    constexpr Uint32 kFaceFill = 0xdee8e3;
    // The overview's squares of 48 by 48, four in the top row and three below, from (340, 0).
    for (size_t i = 0; i < std::size(kPanelHeads); ++i)
    {
        SCOPED_TRACE(kPanelHeads[i].post);
        const Uint32 left = 340 + 16 + 72 * static_cast<Uint32>(i % 4);
        const Uint32 top = i < 4 ? 28 : 112;
        for (size_t j = 0; j < std::size(kPanelHeads); ++j)
        {
            const size_t coat = PixelsNear(overview, left, top, left + 48, top + 48,
                                           CoatFront(kPanelHeads[j].coat));
            if (i == j)
                EXPECT_GT(coat, 120u) << "the advisor's coat";
            else
                EXPECT_LT(coat, 10u) << "the coat of the " << kPanelHeads[j].post << " advisor";
        }
        EXPECT_TRUE(NearColour(overview.At(left + 1, top + 1), kFaceFill, 2))
            << std::hex << overview.At(left + 1, top + 1);
    }
    // The small panel's square of 64 by 64 at (328, 28) and the large one's of 96 by 96 at
    // (228, 28).
    const Uint32 planning = CoatFront(kPanelHeads[3].coat);
    EXPECT_GT(PixelsNear(small, 328, 28, 392, 92, planning), 200u);
    EXPECT_GT(PixelsNear(large, 228, 28, 324, 124, planning), 450u);
    EXPECT_LT(PixelsNear(large, 228, 28, 324, 124, CoatFront(kPanelHeads[1].coat)), 10u);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A city whose homes grow beside a road with the power plant behind them, which is then
// knocked down, so the homes stand in the dark. Weeks later the Mayor panel's Advisors button
// opens the overview and the utilities advisor's button her small panel; the safety advisor's
// panel follows, in a town too small for his stations to be missed. The first snapshot is named
// after the buildings that stood before the plant went (the plant and the homes).
const sCityPlay& UnpoweredAdvicePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-unpowered-advice",
        EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            "vyrapp.ZurSpeedFast()\n" +
            // Until homes stand beside the plant, however long a loaded machine takes.
            PassDaysLua(30) + WaitForOccupantsLua("Building", "buildings", 2) +
            "vyrapp.Demolish(21, 15, 27, 19)\n"
            "local _, razed = vyrapp.GetSimulationDate(\"number\")\n"
            // The utilities advisor looks at the city's figures as the days go, and the advisors
            // count them on the 28th: her warning comes up at the latest some fifty days after the
            // plant went, and stays up for sixty days, then rests for thirty before it may come up
            // again. The panels are opened 55 days after, counted in the game's days however fast
            // they go, with the game paused so that the warning stays as it stands.
            "while true do\n"
            "  local _, today = vyrapp.GetSimulationDate(\"number\")\n"
            "  if (today or 0) - (razed or 0) >= 55 then break end\n"
            "  vyrapp.GameDelay(\"time\", 250)\n"
            "end\n"
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.KWWinClickButton(\"0x49edf9b7\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "local utilities = vyrapp.KWWinClickButton(\"0xaa15c795\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"utilities_\" .. tostring(utilities) .. \"_\" .. "
            "tostring(buildings)\n"
            "  .. \".bmp\", 0, 0, 640, 480)\n"
            "local safety = vyrapp.KWWinClickButton(\"0x6a15c7aa\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"safety_\" .. tostring(safety) .. \".bmp\", 0, 0, 640, 480)\n",
        28);
    return play;
}
const bool kUnpoweredAdvicePlayPrefetched = PrefetchPlay([] { UnpoweredAdvicePlay(); });

} // namespace

// Homes without power give the utilities advisor her warning: her small panel's list holds a
// title in the red of bad news, while the safety advisor, in a town too small to need his
// stations, has nothing to say.
TEST(PlayTest, HomesWithoutPowerBringTheUtilitiesAdvisorsWarningToHerPanel)
{
    const sCityPlay& play = UnpoweredAdvicePlay();
    SKIP_UNLESS_PLAYED(play);
    std::string utilities, safety;
    unsigned buildings = 0;
    for (const std::string& name : play.snapshots)
    {
        if (name.rfind("utilities_0_", 0) == 0)
            utilities = name;
        else if (name == "safety_0.bmp")
            safety = name;
    }
    ASSERT_FALSE(utilities.empty()) << play.log;
    ASSERT_FALSE(safety.empty()) << play.log;
    ASSERT_EQ(std::sscanf(utilities.c_str(), "utilities_0_%u.bmp", &buildings), 1) << utilities;
    ASSERT_GE(buildings, 2u) << "the plant and a home";
    const fs::path folder = PlayFolder("vh-play-unpowered-advice");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    { return screen.ReadSnapshot(folder / name) && screen.height == 480; };
    sScreen lit, calm;
    ASSERT_TRUE(read(utilities, lit));
    ASSERT_TRUE(read(safety, calm));
    // The small panel's list, from (400, 28) to (636, 196), beside the head.
    EXPECT_EQ(lit.At(324, 150), 0x2e402cu) << std::hex << lit.At(324, 150);
    EXPECT_GT(RedTitlePixels(lit, 400, 28, 636, 196), 80u) << "the warning's red title";
    EXPECT_EQ(calm.At(324, 150), 0x2e402cu) << std::hex << calm.At(324, 150);
    EXPECT_LT(RedTitlePixels(calm, 400, 28, 636, 196), 10u) << "no warning of the safety advisor";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The departments' warnings the data set added for what a city lacks, each by its advice's
// guid: zones without power, buildings and zones without water and zones without a pump, too
// little power, high taxes, homes without jobs, the police's, the fire engines' and the
// schools' thin reach, crime, fouled water, too little water, homes without a way to work and
// a fire burning.
const Uint32 kDepartmentWarnings[] = {0x7a190030, 0x7a190040, 0x7a190080, 0x7a190050,
                                      0x7a180040, 0x7a0d0010, 0x7a150040, 0x7a150050,
                                      0x7a1b0020, 0x7a150030, 0x7a190070, 0x7a190060,
                                      0x7a1a0020, 0x7a150060};

// Lua that writes, each month as it begins, a line "warnings <month>" and then for each watched
// warning "<guid>=<1 or 0>": its trigger as the data set's advice list gives it, judged against
// the figures the advisors published in the running city.
std::string WarningsLua(int months, const std::string& each = "")
{
    std::string guids;
    for (Uint32 guid : kDepartmentWarnings)
        guids += (guids.empty() ? "" : ", ") + std::to_string(guid);
    return "local watched = {" + guids +
           "}\n"
           "local out = io.open(\"warnings.txt\", \"w\")\n"
           "local function judge()\n"
           "  local told = {}\n"
           "  for _, guid in ipairs(watched) do\n"
           "    for _, advice in ipairs(advices) do\n"
           "      if advice.guid == guid then\n"
           "        local ok, on = pcall(loadstring(\"return \" .. advice.trigger))\n"
           "        told[#told + 1] = string.format(\"%08x=%d\", guid, (ok and on) and 1 or 0)\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "  return table.concat(told, \" \")\n"
           "end\n"
           // And the figures the warnings read, for a failure to name.
           "local function figures()\n"
           "  local told = {}\n"
           "  for _, name in ipairs({\"g_population\", \"g_city_c_population\",\n"
           "      \"g_city_i_population\", \"g_power_consumed\", \"g_power_production_capacity\",\n"
           "      \"g_police_coverage_p\", \"g_fire_coverage_p\", \"g_education_coverage_p\",\n"
           "      \"g_tax_rate_r_low\", \"g_police_station_count\", \"g_fire_station_count\",\n"
           "      \"g_num_educational_buildings\", \"g_city_r_population\",\n"
           "      \"g_city_r1_population\", \"g_city_r2_population\", \"g_city_r3_population\",\n"
           "      \"g_city_cs1_population\", \"g_city_cs2_population\", "
           "\"g_city_cs3_population\",\n"
           "      \"g_city_ir_population\", \"g_city_id_population\", \"g_city_im_population\",\n"
           "      \"g_city_iht_population\", \"placed\"}) do\n"
           "    told[#told + 1] = name .. \"=\" .. tostring(game[name])\n"
           "  end\n"
           "  return table.concat(told, \" \")\n"
           "end\n" +
           EachMonthLua(months, each +
                                    "    out:write(\"warnings \" .. months .. \" \" .. judge() .. "
                                    "\"\\n\")\n"
                                    "    out:write(\"figures \" .. months .. \" \" .. figures() .. "
                                    "\"\\n\")\n"
                                    "    out:flush()\n") +
           "out:close()\n"
           "io.open(\"warnings.done\", \"w\"):close()\n";
}

// Each month's judgement of the watched warnings, by month.
using tWarnings = std::map<int, std::map<Uint32, bool>>;

struct sWarningsPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    tWarnings months;
    // The figures of each month, a line each.
    std::string figures;
};

sWarningsPlay RunWarnings(const char* folder, const std::string& lua, const std::string& body = "",
                          bool pointer = false)
{
    sGameRun run{.folderName = folder,
                 .lua = lua,
                 .environment = kPlayQuietEnvironment,
                 .pointer = pointer,
                 .seconds = 900};
    run.body = "wait_started\n" + body +
               "while [ ! -f \"$folder/warnings.done\" ] && kill -0 $pid 2>/dev/null; do\n"
               "  sleep 2\n"
               "done\n";
    const sGameRunResult ran = RunGame(run);
    sWarningsPlay play;
    if (!TakeRun(play, ran))
        return play;
    ReadPlayReport(ran.folder / "warnings.txt",
                   [&play](const std::string& kind, std::istream& words)
                   {
                       int month = 0;
                       if (kind == "figures")
                       {
                           std::string line;
                           std::getline(words, line);
                           play.figures += line + "\n";
                       }
                       if (kind != "warnings" || !(words >> month))
                           return;
                       for (std::string word; words >> word;)
                       {
                           const size_t equals = word.find('=');
                           if (equals != std::string::npos)
                               play.months[month][static_cast<Uint32>(std::stoul(
                                   word.substr(0, equals), nullptr, 16))] = word.back() == '1';
                       }
                   });
    return play;
}

// Whether the warning was up in any month from the first given on.
bool WarnedFrom(const tWarnings& months, Uint32 guid, int first)
{
    for (const auto& [month, warnings] : months)
        if (month >= first)
            if (const auto found = warnings.find(guid); found != warnings.end() && found->second)
                return true;
    return false;
}

// A city zoned beside a road with neither a power plant nor a water pump, whose residential
// taxes the player types up to 14 percent in the budget window's tax dialog.
const sWarningsPlay& BareWarningsPlay()
{
    static const sWarningsPlay play = RunWarnings(
        "vh-play-bare-warnings",
        EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 40, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
            "vyrapp.PlaceZone(4, 20, 18, 29, 19)\n"
            "vyrapp.PlaceZone(8, 30, 18, 40, 19)\n"
            // The Mayor panel and its budget come with the founded city's screen.
            "vyrapp.GameDelay(\"time\", 3000)\n"
            "local function press(id) vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) end\n"
            "press(65)\n"
            "press(\"0xaa3ac40e\")\n"
            "io.open(\"taxes.open\", \"w\"):close()\n"
            "press(\"0xaa3ac500\")\n"
            "press(\"0x4a5bb1b5\")\n"
            "press(\"0x6a5bb0fb\")\n" +
            WarningsLua(4),
        // The three residential fields of the dialog's column of rates, each typed over, and
        // its accept button, as the tax play types them.
        "while [ ! -f \"$folder/taxes.open\" ] && kill -0 $pid 2>/dev/null; do sleep 1; done\n"
        "wait_for screen 500 240 FAF6DC !=\n"
        "sleep 1\n" +
            ClickAt(340, 82, "0.3", 1, "0.3") +
            "xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace\n"
            "xdotool type 14; xdotool key Return; sleep 0.3\n"
            "xdotool type 14; xdotool key Return; sleep 0.3\n"
            "xdotool type 14; xdotool key Return; sleep 0.3\n" +
            ClickAt(410, 449, "1", 1, "0.3"),
        true);
    return play;
}
const bool kBareWarningsPlayPrefetched = PrefetchPlay([] { BareWarningsPlay(); });

// A town of homes only beside a road, lit by a power plant and watered by a pump: its residents
// find no jobs.
const sWarningsPlay& JoblessWarningsPlay()
{
    static const sWarningsPlay play = RunWarnings(
        "vh-play-jobless-warnings", EstablishedCityLua() +
                                        "vyrapp.PlaceNetwork(\"road\", 2, 20, 40, 20)\n"
                                        "vyrapp.PlaceZone(1, 2, 18, 40, 19)\n"
                                        "vyrapp.PlaceZone(1, 2, 21, 40, 22)\n"
                                        "vyrapp.PlaceLot(0x6a4e5001, 43, 15, 0)\n"
                                        "vyrapp.PlaceNetwork(\"powerline\", 41, 18, 43, 18)\n"
                                        "vyrapp.PlaceLot(0x6a4e5002, 1, 17, 0)\n"
                                        "vyrapp.PlaceNetwork(\"pipe\", 1, 17, 40, 17)\n" +
                                        WarningsLua(8));
    return play;
}
const bool kJoblessWarningsPlayPrefetched = PrefetchPlay([] { JoblessWarningsPlay(); });

// The city of the economy's runs, laid out alike but lit by one small power plant, and with its
// police station, fire station and school far to the south, away from every block.
const sWarningsPlay& StretchedWarningsPlay()
{
    static const sWarningsPlay play = RunWarnings(
        "vh-play-stretched-warnings",
        EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 2, 20, 50, 20)\n"
            "vyrapp.PlaceNetwork(\"road\", 26, 4, 26, 40)\n"
            "vyrapp.PlaceZone(1, 2, 18, 15, 19)\n"
            "vyrapp.PlaceZone(1, 2, 21, 15, 22)\n"
            "vyrapp.PlaceZone(1, 24, 6, 25, 17)\n"
            "vyrapp.PlaceZone(1, 27, 6, 28, 17)\n"
            "vyrapp.PlaceZone(4, 16, 18, 25, 19)\n"
            "vyrapp.PlaceZone(4, 16, 21, 25, 22)\n"
            "vyrapp.PlaceZone(8, 27, 18, 40, 19)\n"
            "vyrapp.PlaceZone(8, 27, 21, 40, 22)\n"
            "vyrapp.PlaceLot(0x6a4e5005, 43, 15, 0)\n"
            "vyrapp.PlaceNetwork(\"powerline\", 44, 18, 44, 19)\n"
            "vyrapp.PlaceLot(0x6a4e5002, 1, 17, 0)\n"
            "vyrapp.PlaceLot(0x6a4e5002, 1, 23, 0)\n"
            "vyrapp.PlaceNetwork(\"pipe\", 1, 17, 40, 17)\n"
            "vyrapp.PlaceNetwork(\"pipe\", 1, 23, 40, 23)\n"
            "game.placed = tostring(vyrapp.PlaceLot(0x6a4e5003, 45, 50, 0)) .. \"_\" ..\n"
            "  tostring(vyrapp.PlaceLot(0x6a4e5004, 41, 50, 0)) .. \"_\" ..\n"
            "  tostring(vyrapp.PlaceLot(0x6a4e5006, 37, 50, 0))\n" +
            WarningsLua(12));
    return play;
}
const bool kStretchedWarningsPlayPrefetched = PrefetchPlay([] { StretchedWarningsPlay(); });

// The city of the economy's runs, with everything a new city needs, for two game years.
const sWarningsPlay& SoundWarningsPlay()
{
    static const sWarningsPlay play =
        RunWarnings("vh-play-sound-warnings", EconomyCityLua() + WarningsLua(24));
    return play;
}
const bool kSoundWarningsPlayPrefetched = PrefetchPlay([] { SoundWarningsPlay(); });

} // namespace

// Each department's warning the data set gives comes up in a city made to need it: zones without
// a plant or a pump, and taxes at 14 percent, in a bare city; homes without jobs in a town of
// homes only; too little power and the police's, the fire engines' and the school's thin reach
// in a city lit by one small plant with its stations and school far away. The city of the
// economy's runs, which has what it needs, hears none of them in its second year.
TEST(PlayTest, EachDepartmentsWarningComesUpOnlyInACityThatNeedsIt)
{
    const sWarningsPlay& bare = BareWarningsPlay();
    const sWarningsPlay& jobless = JoblessWarningsPlay();
    const sWarningsPlay& stretched = StretchedWarningsPlay();
    const sWarningsPlay& sound = SoundWarningsPlay();
    for (const sWarningsPlay* play : {&bare, &jobless, &stretched, &sound})
        if (!play->skipped.empty())
            GTEST_SKIP() << play->skipped;
    ASSERT_EQ(bare.months.size(), 4u) << bare.log;
    ASSERT_EQ(jobless.months.size(), 8u) << jobless.log;
    ASSERT_EQ(stretched.months.size(), 12u) << stretched.log;
    ASSERT_EQ(sound.months.size(), 24u) << sound.log;
    for (Uint32 guid : {0x7a190030u, 0x7a190080u, 0x7a180040u})
        EXPECT_TRUE(WarnedFrom(bare.months, guid, 1)) << std::hex << guid << " in the bare city\n"
                                                      << bare.figures;
    EXPECT_TRUE(WarnedFrom(jobless.months, 0x7a0d0010, 1)) << "homes without jobs\n"
                                                           << jobless.figures;
    for (Uint32 guid : {0x7a190050u, 0x7a150040u, 0x7a150050u, 0x7a1b0020u})
        EXPECT_TRUE(WarnedFrom(stretched.months, guid, 1))
            << std::hex << guid << " in the stretched city\n"
            << stretched.figures;
    for (Uint32 guid : kDepartmentWarnings)
        EXPECT_FALSE(WarnedFrom(sound.months, guid, 13))
            << std::hex << guid << " in the economy's city\n"
            << sound.figures;
    for (const sWarningsPlay* play : {&bare, &jobless, &stretched, &sound})
        ExpectCleanRun(play->log, play->errors);
}
