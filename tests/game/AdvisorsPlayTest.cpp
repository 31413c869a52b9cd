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

// The data set's tutorial, started as its author does: in the developers' mode the tutorial
// cheat code saves the empty city as the tutorial's and starts it. Each task is then done over
// the net command port, as a player's tools do it: the block zoned for low-density homes, the
// road along its lower edge and the power plant on the marked ground; the screen is taken at
// every task, and after the last task's link is followed.
// The fill of the tutorial window's title row.
constexpr Uint32 kPlayTutorialFill = 0xece8d6;

const sGameRunResult& TutorialRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-tutorial",
                     .lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n",
                     .arguments = " -NetCommandGenerator:on -Developer",
                     .pointer = true,
                     .netPort = true};
        run.body = PlayCheatFunction() +
                   "command() {\n"
                   "  ask \"$1\\n\" \"$folder/$2.txt\" 120\n"
                   "  sleep 2\n"
                   "}\n"
                   "wait_started\n"
                   "wait_city before\n"
                   "sleep 2\n"
                   "command 'SetCityEstablished' founded\n"
                   "xdotool mousemove 320 300; sleep 0.5\n"
                   "cheat 'Zivorizu save 0x7a0d7001'\n"
                   // The message that the city has been saved, and its OK, pressed until the
                   // message has gone, as a loaded machine's dialog may miss a press.
                   "wait_for saved 300 170 " +
                   Hex(kPlayQuestionFill) +
                   " !=\n"
                   "for try in 1 2 3 4; do\n"
                   "  xdotool mousemove 424 226; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "  shoot saved && [ \"$(pixel saved 300 170)\" != " +
                   Hex(kPlayQuestionFill) +
                   " ] && break\n"
                   "done\n"
                   "cheat 'Zivorizu reset'\n"
                   "wait_for zoning 500 5 " +
                   Hex(kPlayTutorialFill) +
                   " !=\n"
                   "sleep 1\n"
                   "shoot zoning\n"
                   "cp \"$user/Varnholt 4.cfg\" \"$folder/started.cfg\"\n"
                   // The window's close button asks whether to end the tutorial; Go on keeps it.
                   "xdotool mousemove 624 13; sleep 0.5; xdotool click 1\n"
                   "wait_for asked 452 150 " +
                   Hex(kPlayQuestionFill) +
                   " !=\n"
                   "xdotool mousemove 603 167; sleep 0.5; xdotool click 1\n"
                   "wait_for kept 452 150 " +
                   Hex(kPlayQuestionFill) +
                   " =\n"
                   "command 'PlaceZone 1 20 20 27 23' zoned\n"
                   "shoot road\n"
                   "command 'PlaceNetwork road 20 24 27 24' paved\n"
                   "shoot plant\n"
                   "command 'PlaceLot 0x6a4e5001 23 27 0' placed\n"
                   "shoot done\n"
                   // The last task's link, below its text.
                   "xdotool mousemove 460 131; sleep 0.5; xdotool click 1\n"
                   "wait_for ended 500 5 " +
                   Hex(kPlayTutorialFill) + " =\n";
        return RunGame(run);
    }();
    return result;
}
const bool kTutorialRunPrefetched = PrefetchPlay([] { TutorialRun(); });

} // namespace

TEST(PlayTest, TheTutorialLeadsThroughZoningARoadAndAPowerPlant)
{
    const sGameRunResult& result = TutorialRun();
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    const fs::path& folder = result.folder;
    sScreen zoning, asked, kept, road, plant, done, ended;
    for (auto [screen, name] : {std::pair{&zoning, "zoning"},
                                {&asked, "asked"},
                                {&kept, "kept"},
                                {&road, "road"},
                                {&plant, "plant"},
                                {&done, "done"},
                                {&ended, "ended"}})
        ASSERT_TRUE(screen->Read(folder / (std::string(name) + ".ppm"))) << name << result.log;
    // The tutorial window's fill in its title row, at the view's top right corner.
    const auto title = [](const sScreen& screen, Uint32 left)
    {
        return ViewPixels(screen, left, 0, left + 240, 26,
                          [](Uint32 pixel) { return (pixel & 0xffffff) == kPlayTutorialFill; });
    };
    EXPECT_GT(title(zoning, 400), 4000u) << "no tutorial window at the top right";
    EXPECT_EQ(title(zoning, 0), 0u) << "the tutorial window stayed at the top left";
    // The question to end the tutorial stands in the window's lower part, and Go on takes it
    // away and keeps the tutorial's page.
    const auto question = [](const sScreen& screen)
    {
        return ViewPixels(screen, 450, 120, 636, 182,
                          [](Uint32 pixel) { return (pixel & 0xffffff) == kPlayQuestionFill; });
    };
    EXPECT_GT(question(asked), 3000u) << "the close button asks nothing";
    EXPECT_EQ(question(kept), 0u) << "the question stayed after Go on";
    EXPECT_GT(title(kept, 400), 4000u) << "Go on ended the tutorial";
    // Each task shows its own text: the page below the title changes from task to task.
    const auto changed = [](const sScreen& a, const sScreen& b)
    {
        size_t count = 0;
        for (Uint32 y = 26; y < 178; ++y)
            for (Uint32 x = 408; x < 632; ++x)
                count += a.At(x, y) != b.At(x, y);
        return count;
    };
    const auto letters = [](const sScreen& screen)
    {
        return ViewPixels(screen, 408, 26, 632, 178,
                          [](Uint32 pixel)
                          { return (pixel >> 16 & 0xff) < 80 && (pixel & 0xff) < 80; });
    };
    for (const auto& [from, to, task] : {std::tuple{&kept, &road, "the zoning"},
                                         {&road, &plant, "the road"},
                                         {&plant, &done, "the power plant"}})
    {
        EXPECT_GT(letters(*from), 300u) << "no text in the window before " << task << " is done";
        EXPECT_GT(changed(*from, *to), 300u) << "the text stayed after " << task << " was done";
    }
    // The last page ends with its link, in blue; following it ends the tutorial.
    const size_t link = ViewPixels(done, 408, 26, 632, 178,
                                   [](Uint32 pixel) {
                                       return (pixel & 0xff) > 128 && (pixel >> 16 & 0xff) < 80 &&
                                              (pixel >> 8 & 0xff) < 80;
                                   });
    EXPECT_GT(link, 100u) << "no link on the last page";
    EXPECT_EQ(title(ended, 400), 0u) << "the tutorial window stayed after its link";
    // Finished: the player's settings list the tutorial among those done, which they did not
    // while it ran (the region's scan lists it, as the data set has no tutorial city for it).
    const std::string id("\x01\x70\x0d\x7a", 4);
    EXPECT_EQ(ReadAll(folder / "started.cfg").find(id), std::string::npos)
        << "the running tutorial is recorded as finished";
    EXPECT_NE(ReadAll(result.user / "Varnholt 4.cfg").find(id), std::string::npos)
        << "the tutorial is not recorded as finished";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

const sCityPlay& AdvicePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-advice",
        EstablishedCityLua() + "vyrapp.ZurSpeedFast()\n"
                               "vyrapp.GameDelay(\"time\", 500)\n"
                               "local mayor = vyrapp.KWWinClickButton(\"0xc988bc79\", 0)\n"
                               "vyrapp.GameDelay(\"time\", 6000)\n"
                               "for i = 1, 4 do\n"
                               "  vyrapp.TakeSnapshot(\"ticker_\" .. tostring(mayor) .. "
                               "\"_\" .. i .. \".bmp\", 0, 0, 640,\n"
                               "    480)\n"
                               "  vyrapp.GameDelay(\"time\", 1500)\n"
                               "end\n",
        12);
    return play;
}
const bool kAdvicePlayPrefetched = PrefetchPlay([] { AdvicePlay(); });

} // namespace

// The data set's planning advisor greets a new mayor: with the Mayor panel open, the advice
// window resting on it ticks the greeting's title in the green of good news on its pale fill.
// A lone title rests three seconds and is slid up out of view for three, so the script takes
// four snapshots a second and a half apart.
TEST(PlayTest, TheMayorPanelsAdviceWindowTicksTheAdvisorsGreeting)
{
    const sCityPlay& play = AdvicePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots, (std::vector<std::string>{"ticker_0_1.bmp", "ticker_0_2.bmp",
                                                   "ticker_0_3.bmp", "ticker_0_4.bmp"}))
        << play.log;
    const fs::path folder = PlayFolder("vh-play-advice");
    size_t mostGreen = 0;
    for (const std::string& name : snapshots)
    {
        const fs::path ppm = folder / (name + ".ppm");
        const std::string convert =
            "convert '" + (folder / name).string() + "' -depth 8 '" + ppm.string() + "'";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        sScreen screen;
        ASSERT_TRUE(screen.Read(ppm));
        ASSERT_EQ(screen.height, 480u);
        // The Mayor panel (120 high) and the MyPell panel (150 high) rest on the bar at 427;
        // the advice window, 262 by 50, rests on the taller one from the bar's left end.
        constexpr Uint32 kAdviceFill = 0xdee8e3;
        for (const auto& [x, y] : {std::pair{7u, 229u}, {100u, 275u}, {265u, 235u}})
            EXPECT_EQ(screen.At(x, y), kAdviceFill)
                << name << " " << x << "," << y << " " << std::hex << screen.At(x, y);
        // The ticker's lines lie in its viewport, 230 by 32 from (9, 231).
        const size_t green = GreenTitlePixels(screen, 9, 231, 239, 263);
        mostGreen = std::max(mostGreen, green);
    }
    EXPECT_GT(mostGreen, 100u) << "the greeting's green title";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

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
                   "sleep 2\n" +
                   ClickAt(kPlayMayorX, kPlayMayorY, "2") +
                   "shoot panel\n"
                   "xdotool mousemove 252 264; sleep 0.5; xdotool click 1; sleep 2\n"
                   "shoot list\n"
                   // The row's title opens it; its close cell takes the advice away.
                   "xdotool mousemove 95 44; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot opened\n"
                   "xdotool mousemove 290 44; sleep 0.5; xdotool click 1; sleep 1.5\n"
                   "shoot closed\n";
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
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    sScreen panel, list, opened, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result, {{"panel", &panel}, {"list", &list}, {"opened", &opened}, {"closed", &closed}}));
    // The list's pale fill at its left edge, under its title bar.
    const Uint32 fill = list.At(12, 150);
    EXPECT_GT(static_cast<int>(fill & 0xff), 0xc0) << Hex(fill);
    EXPECT_NE(panel.At(12, 150), fill) << "no list before the button";
    // The row's title, and the lines under it where the opened row's text stands.
    const auto title = [](const sScreen& shot) { return PlayDarkPixels(shot, 30, 37, 160, 52); };
    const auto text = [](const sScreen& shot) { return PlayDarkPixels(shot, 28, 53, 280, 86); };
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
// saves the preferences. Each snapshot is named after what the clicks answered.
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
            "local function look(name) vyrapp.TakeSnapshot(name .. \".bmp\", 0, 0, 64, 48)\n"
            "  vyrapp.GameDelay(\"time\", 2500) end\n"
            "local opened = press(\"0x098f4f6c\")\n"
            "look(\"graphics_\" .. opened)\n"
            "local accepted = press(\"0xea57da59\")\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 3000)\n"
            "look(\"first_\" .. accepted)\n"
            "local nextTip = press(\"0x2a3ea604\")\n"
            "look(\"next_\" .. nextTip)\n"
            "local check = press(\"0xaa3be181\")\n"
            "local close = press(\"0xaa3be170\")\n"
            "look(\"closed_\" .. check .. \"_\" .. close)\n"
            "local options = press(\"0x8988bc94\")\n"
            "local graphics = press(\"0x098f4f6c\")\n"
            "local saved = press(\"0xea57da59\")\n"
            "look(\"saved_\" .. options .. \"_\" .. graphics .. \"_\" .. saved)\n";
        run.body = "wait_started\n"
                   "wait_file 'graphics_*.bmp'; sleep 1; shoot graphics\n"
                   "wait_file 'first_*.bmp'; sleep 1; shoot first\n"
                   "wait_file 'next_*.bmp'; sleep 1; shoot next\n"
                   "wait_file 'closed_*.bmp'; sleep 1; shoot closed\n"
                   "wait_file 'saved_*.bmp'; sleep 1\n";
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

} // namespace

// A script clicks a button that opens a modal dialog and goes on inside the dialog's run: the
// graphic options dialog covers the region screen, and its accept button closes it. In the city
// the tips window shows a page of the data set's tips over the view; Next shows another; the
// check button switched off and the window closed, the city is seen again, and the preferences
// the options panel's graphic options save keep the check button off and the tip shown last.
TEST(PlayTest, AScriptGoesOnInAModalDialogAndTheTipsStepThroughTheDataSet)
{
    sTipsPlay& play = TipsPlay();
    if (!play.run.skipped.empty())
        GTEST_SKIP() << play.run.skipped;
    EXPECT_EQ(play.snapshots,
              (std::vector<std::string>{"closed_0_0.bmp", "first_0.bmp", "graphics_0.bmp",
                                        "next_0.bmp", "saved_0_0_0.bmp"}))
        << play.run.log;
    ASSERT_TRUE(play.read) << play.run.log;
    constexpr Uint32 kDialogFill = 0xecf0e2;
    EXPECT_EQ(play.graphics.At(25, 455), kDialogFill) << std::hex << play.graphics.At(25, 455);
    // The tips window's face around its page, and the page's white with a tip's text in it.
    for (const sScreen* screen : {&play.first, &play.next})
    {
        EXPECT_EQ(screen->At(114, 84), kDialogFill) << std::hex << screen->At(114, 84);
        EXPECT_EQ(screen->At(520, 390), kDialogFill) << std::hex << screen->At(520, 390);
        size_t white = 0, ink = 0;
        for (Uint32 y = 120; y < 332; ++y)
            for (Uint32 x = 126; x < 514; ++x)
            {
                const Uint32 pixel = screen->At(x, y);
                white += pixel == 0xffffffu;
                ink += (pixel >> 16 & 0xff) < 0x80 && (pixel >> 8 & 0xff) < 0x80 &&
                       (pixel & 0xff) < 0x80;
            }
        EXPECT_GT(white, 388u * 212u / 2) << "the page";
        EXPECT_GT(ink, 200u) << "the tip's text";
    }
    EXPECT_GT(TipPageDifference(play.first, play.next), 200u) << "Next shows another tip";
    EXPECT_NE(play.closed.At(114, 84), kDialogFill) << "the window is gone";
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
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
// opens the overview and the utilities advisor's button her small panel; the finance
// advisor's panel follows, with the funds still far from low. The first snapshot is named
// after the buildings that stood before the plant went (the plant and the homes).
const sCityPlay& UnpoweredAdvicePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-unpowered-advice",
        EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            "vyrapp.ZurSpeedFast()\n"
            // Until homes stand beside the plant, however long a loaded machine takes.
            "local buildings = 0\n"
            "for i = 1, 60 do\n"
            "  vyrapp.GameDelay(\"time\", 1000)\n"
            "  _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "  if i >= 15 and buildings > 2 then break end\n"
            "end\n"
            "vyrapp.Demolish(21, 15, 27, 19)\n"
            "local _, razed = vyrapp.GetSimulationDate(\"number\")\n"
            // The utilities advisor looks at the city's figures as the days go, and the advisors
            // count them on the 28th: her warning comes up at the latest some fifty days after the
            // plant went, and stays up for sixty days, then rests for thirty before it may come up
            // again. The panels are opened 55 days after, counted in the game's days however fast
            // they go, with the game paused so that the warning stays as it stands.
            "for i = 1, 800 do\n"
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
            "local finance = vyrapp.KWWinClickButton(\"0xaa15c7e2\", 0)\n"
            "vyrapp.GameDelay(\"time\", 2000)\n"
            "vyrapp.TakeSnapshot(\"finance_\" .. tostring(finance) .. \".bmp\", 0, 0, 640, 480)\n",
        28);
    return play;
}
const bool kUnpoweredAdvicePlayPrefetched = PrefetchPlay([] { UnpoweredAdvicePlay(); });

} // namespace

// Homes without power give the utilities advisor her warning: her small panel's list holds a
// title in the red of bad news, while the finance advisor, whose funds are far from low, has
// nothing to say.
TEST(PlayTest, HomesWithoutPowerBringTheUtilitiesAdvisorsWarningToHerPanel)
{
    const sCityPlay& play = UnpoweredAdvicePlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    std::string utilities, finance;
    unsigned buildings = 0;
    for (const std::string& name : play.snapshots)
    {
        if (name.rfind("utilities_0_", 0) == 0)
            utilities = name;
        else if (name == "finance_0.bmp")
            finance = name;
    }
    ASSERT_FALSE(utilities.empty()) << play.log;
    ASSERT_FALSE(finance.empty()) << play.log;
    ASSERT_EQ(std::sscanf(utilities.c_str(), "utilities_0_%u.bmp", &buildings), 1) << utilities;
    ASSERT_GE(buildings, 2u) << "the plant and a home";
    const fs::path folder = PlayFolder("vh-play-unpowered-advice");
    const auto read = [&folder](const std::string& name, sScreen& screen)
    { return screen.ReadSnapshot(folder / name) && screen.height == 480; };
    sScreen lit, funds;
    ASSERT_TRUE(read(utilities, lit));
    ASSERT_TRUE(read(finance, funds));
    // The small panel's list, from (400, 28) to (636, 196), beside the head.
    EXPECT_EQ(lit.At(324, 150), 0x2e402cu) << std::hex << lit.At(324, 150);
    EXPECT_GT(RedTitlePixels(lit, 400, 28, 636, 196), 80u) << "the warning's red title";
    EXPECT_EQ(funds.At(324, 150), 0x2e402cu) << std::hex << funds.At(324, 150);
    EXPECT_LT(RedTitlePixels(funds, 400, 28, 636, 196), 10u) << "no warning of low funds";
    ExpectCleanRun(play.log, play.errors);
}
