// Plays the city's windows and panels: the budget and department tables, the options, the
// ordinances and the other dialogs of the control bar.

#include "app/cVYRPreferences.h"
#include "city/cVYRLot.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace play;

namespace
{

constexpr Uint32 kPlayGraphicsAt = 3852;
constexpr Uint32 kPlayClockShownAt = 5884;

// The budget window's tax dialog over the city view, with its first spinner's up arrow, Accept
// and its caption.
tPlayLook LookTaxDialog()
{
    return LookAll(
        {LookPixel({500, 240}, 0xfaf6dc), LookPixel({372, 73}, 0xf8f8f8),
         LookPixel({370, 442}, 0xf8f8f8),
         LookAbove(
             "dark pixels of Accept's caption",
             [](const sScreen& shot) { return PlayDarkPixels(shot, 380, 440, 440, 458); }, 20)});
}

// A script that opens an empty city, presses the Mayor panel's budget button and goes through
// the budget window: the detailed panel, the tax dialog (accepted), the bond dialog (a bond
// issued) and back to the summary. The snapshots it takes after the two dialogs, and the last
// one, are named after what the presses answered. A click that opens a dialog returns when the
// dialog's modal run ends, and the script goes on only then: the run's quit ends each run at
// once, so the script goes through to its end as the game quits.
sCityPlay& BudgetPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-budget",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  for frame = 1, 10 do coroutine.yield() end return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local budget = press(65)\n"
        "local more = press(\"0xaa3ac40e\")\n"
        "local taxes = press(\"0xaa3ac500\")\n"
        "vyrapp.TakeSnapshot(\"tax_\" .. budget .. \"_\" .. more .. \"_\" .. taxes .. \".bmp\", 0, "
        "0,\n"
        "  640, 480)\n"
        "local accept = press(\"0xaa4c353b\")\n"
        "local bonds = press(\"0xaa3ac50d\")\n"
        "vyrapp.TakeSnapshot(\"bond_\" .. accept .. \"_\" .. bonds .. \".bmp\", 0, 0, 640, 480)\n"
        "local issue = press(\"0xaa4c33e6\")\n"
        "local less = press(\"0xaa3ac50f\")\n"
        "vyrapp.TakeSnapshot(\"less_\" .. issue .. \"_\" .. less .. \".bmp\", 0, 0, 640, 480)\n",
        0, "",
        // The script waits for frames between its clicks by yielding, not in a delay, whose wait
        // the dialogs' runs would hold until the quit ended it and the script with it: its last
        // snapshot is waited for.
        "wait_file 'less_*.bmp'\n");
    return play;
}
const bool kBudgetPlayPrefetched = PrefetchPlay([] { BudgetPlay(); });

} // namespace

// The budget button of the Mayor panel opens the budget window over the city; its detailed panel,
// tax and bond dialogs open and close, and at the end the summary panel stands at the view's top
// left in its own fill, with its buttons. The script's last snapshot is read.
TEST(PlayTest, TheMayorPanelsBudgetButtonOpensTheBudgetWindow)
{
    sCityPlay& play = BudgetPlay();
    SKIP_UNLESS_PLAYED(play);
    // The dialogs run modally; the script takes its snapshots between its clicks.
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots,
              (std::vector<std::string>{"bond_0_0.bmp", "less_0_0.bmp", "tax_0_0_0.bmp"}))
        << play.log;
    const fs::path folder = PlayFolder("vh-play-budget");
    const std::string convert = "convert '" + (folder / "less_0_0.bmp").string() + "' -depth 8 '" +
                                (folder / "less.ppm").string() + "'";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    sScreen last;
    ASSERT_TRUE(last.Read(folder / "less.ppm"));
    ASSERT_EQ(last.width, 640u);
    constexpr Uint32 kBudgetFill = 0xfaf6dc;
    for (const auto& [x, y] : {std::pair{283u, 20u}, {140u, 200u}, {12u, 12u}})
        EXPECT_EQ(last.At(x, y), kBudgetFill) << x << "," << y << " " << std::hex << last.At(x, y);
    // The summary panel's expand button, where the detailed panel has a row of text.
    EXPECT_EQ(last.At(212, 146), 0xc0c0c0u) << std::hex << last.At(212, 146);
    ExpectCleanRun(play.log, play.errors);
}

// On a 640 x 480 screen the detailed budget panel, 320 by 418 at the top left, opens over the
// panel at the bottom left, which lay over its lower buttons: its paper shows where that panel
// was, its Month button stands clear, and its Close button, clicked, closes it.
TEST(PlayTest, TheDetailedBudgetPanelComesOverTheCityPanelsOnASmallScreen)
{
    constexpr std::pair<Uint32, Uint32> kPaper = {200, 300}, kUnderPanel = {60, 340},
                                        kMonthButton = {24, 370}, kClose = {283, 403};
    sGameRun run{.folderName = "vh-play-budget-front", .pointer = true};
    run.lua = EmptyCityLua() + "vyrapp.KWWinClickButton(65, 0)\n"
                               "vyrapp.GameDelay(\"frames\", 10)\n"
                               "vyrapp.KWWinClickButton(\"0xaa3ac40e\", 0)\n";
    run.body = "look detailed\n"
               "xdotool mousemove " +
               ScreenPoint(kClose) +
               "; sleep 0.5; xdotool click 1\n"
               "wait_for closed " +
               ScreenPoint(kPaper) + " " + Hex(kPlayDialogFill) + " =\n";
    run.looks["detailed"] =
        LookAll({LookPixel(kPaper, kPlayDialogFill), LookPixel(kUnderPanel, kPlayDialogFill),
                 LookPixel(kMonthButton, 0xc0c0c0)});
    const sGameRunResult ran = RunGame(run);
    SKIP_UNLESS_PLAYED(ran);
    sScreen detailed, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(ran, {{"detailed", &detailed}, {"closed", &closed}}));
    ASSERT_EQ(detailed.width, 640u);
    for (const auto& [x, y] : {kPaper, kUnderPanel})
        EXPECT_EQ(detailed.At(x, y), kPlayDialogFill)
            << x << "," << y << " " << std::hex << detailed.At(x, y);
    EXPECT_EQ(detailed.At(kMonthButton.first, kMonthButton.second), 0xc0c0c0u)
        << std::hex << detailed.At(kMonthButton.first, kMonthButton.second);
    EXPECT_NE(closed.At(kPaper.first, kPaper.second), kPlayDialogFill) << "closed";
    ExpectCleanRun(ran.log, ran.errors);
}

namespace
{

// The department table, 520 wide and centred, its background pictures in a paper like the
// budget window's over the panel and the ground: points of its paper, and its texts in dark ink
// where the table puts them: the OK and Cancel captions in their buttons along the bottom, the
// right-aligned column caption and the amounts under it.
constexpr Uint32 kDepartmentTablePaper = 0xf9f1d8;
constexpr std::pair<Uint32, Uint32> kDepartmentTableFill[] = {{70, 150}, {450, 160}, {570, 330}};
struct sDepartmentText
{
    Uint32 left, top, right, bottom;
    const char* what;
};
constexpr sDepartmentText kDepartmentTexts[] = {{80, 305, 250, 330, "OK"},
                                                {390, 305, 560, 330, "Cancel"},
                                                {420, 190, 545, 206, "column caption"},
                                                {500, 208, 545, 280, "amounts"}};

const sCityPlay& DetailPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-detail",
                      "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                      "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                      "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                      "vyrapp.GameDelay(\"time\", 1000)\n"
                      "press(65)\n"
                      "press(\"0xaa3ac40e\")\n"
                      "press(\"0xaa3ac506\")\n",
                      0, "",
                      // The table runs modally, so the script ends only when the game quits: the
                      // dialog's paper is waited for.
                      "look screen\n",
                      {{"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
                        {
                            bool shown = true;
                            for (const auto& [x, y] : kDepartmentTableFill)
                                shown = shown && shot.At(x, y) == kDepartmentTablePaper;
                            for (const sDepartmentText& text : kDepartmentTexts)
                                shown = shown && PlayDarkPixels(shot, text.left, text.top,
                                                                text.right, text.bottom) > 10;
                            seen = "the table's paper at 450,160 in " + Hex(shot.At(450, 160));
                            return shown;
                        }}});
    return play;
}
const bool kDetailPlayPrefetched = PrefetchPlay([] { DetailPlay(); });

} // namespace

// The detailed budget panel's police and fire button opens the group's table as a modal dialog
// over the city, centred in the view; the screenshot is taken while it runs.
TEST(PlayTest, ThePoliceAndFireButtonOpensTheDepartmentTable)
{
    const sCityPlay& play = DetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The dialog's paper; beside it the ground.
    constexpr Uint32 kDialogFill = kDepartmentTablePaper;
    for (const auto& [x, y] : kDepartmentTableFill)
        EXPECT_EQ(screen.At(x, y), kDialogFill)
            << x << "," << y << " " << std::hex << screen.At(x, y);
    EXPECT_NE(screen.At(600, 200), kDialogFill);
    // The texts in dark ink.
    for (const sDepartmentText& t : kDepartmentTexts)
        EXPECT_GT(PlayDarkPixels(screen, t.left, t.top, t.right, t.bottom), 10u) << t.what;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A run that opens an empty city by a script, opens the control bar's Options panel and the
// play options from its button twice: the first time the expanded tool tips' box is clicked off
// and OK keeps it, the second time Cancel closes them.
struct sOptionsPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen first;
    sScreen second;
    bool screensRead = false;
};

// A point of the dialog's fill, the fourth and fifth boxes (advice pop-ups and expanded tool
// tips, both on at first) on their left edges, light while a box is off and dark while it is
// on, and the OK and Cancel buttons.
constexpr std::pair<Uint32, Uint32> kPlayOptionsFillPoint = {300, 415};
constexpr std::pair<Uint32, Uint32> kPlayOptionsFourthBox = {40, 225};
constexpr std::pair<Uint32, Uint32> kPlayOptionsFifthBox = {40, 261};

// The fifth box's middle, where it is clicked.
constexpr std::pair<Uint32, Uint32> kPlayOptionsFifthClick = {150, 261};
constexpr std::pair<Uint32, Uint32> kPlayOptionsOK = {465, 435};
constexpr std::pair<Uint32, Uint32> kPlayOptionsCancel = {568, 435};

constexpr std::pair<Uint32, Uint32> kPlayOptionsButton = {72, 380};

Uint32 PlayAt(const sScreen& screen, std::pair<Uint32, Uint32> point)
{
    return screen.At(point.first, point.second);
}

sOptionsPlay& OptionsPlay()
{
    static sOptionsPlay play = []
    {
        sOptionsPlay play;
        const auto at = ScreenPoint;
        const std::string fill = at(kPlayOptionsFillPoint) + " " + Hex(kPlayRegionDialogFill);
        sGameRun run{.folderName = "vh-play-options", .pointer = true};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The city screen (the loading screen's green passes for ground), then the panel and
        // its button.
        run.body = "wait_city city\n"
                   "xdotool mousemove " +
                   at(kPlayOptionsPanelButton) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look panel\n"
                   "xdotool mousemove " +
                   at(kPlayOptionsButton) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look first\n"
                   "xdotool mousemove " +
                   at(kPlayOptionsFifthClick) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look off\n"
                   "xdotool mousemove " +
                   at(kPlayOptionsOK) +
                   "; sleep 0.3; xdotool click 1\n"
                   // The view is drawn again where the options were before they open
                   // again.
                   "wait_for closed " +
                   fill +
                   " =\n"
                   "xdotool mousemove " +
                   at(kPlayOptionsButton) +
                   "; sleep 0.3; xdotool click 1\n"
                   "look second off\n"
                   "xdotool mousemove " +
                   at(kPlayOptionsCancel) +
                   "; sleep 0.3; xdotool click 1\n"
                   "wait_for cancelled " +
                   fill + " =\n";
        const tPlayLook open = LookPixel(kPlayOptionsFillPoint, kPlayRegionDialogFill);
        const auto boxes = [](bool same)
        {
            return [same](const sScreen& shot, const fs::path&, std::string& seen)
            {
                seen = "the fourth box in " + Hex(PlayAt(shot, kPlayOptionsFourthBox)) +
                       ", the fifth in " + Hex(PlayAt(shot, kPlayOptionsFifthBox));
                return (PlayAt(shot, kPlayOptionsFourthBox) ==
                        PlayAt(shot, kPlayOptionsFifthBox)) == same;
            };
        };
        run.looks = {{"panel", LookPlayPanelChanged("city")},
                     {"first", LookAll({open, boxes(true)})},
                     {"off", LookAll({open, boxes(false)})}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.screensRead =
            play.first.Read(folder / "first.ppm") && play.second.Read(folder / "second.ppm");
        return play;
    }();
    return play;
}
const bool kOptionsPlayPrefetched = PrefetchPlay([] { OptionsPlay(); });

} // namespace

// The Options panel's button opens the play options over the whole screen with the switches as
// they stand; the box clicked off stays off once OK has kept it, and the next
// opening shows it so.
TEST(PlayTest, ThePlayOptionsKeepTheSwitchesAfterOK)
{
    sOptionsPlay& play = OptionsPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    for (const sScreen* screen : {&play.first, &play.second})
        EXPECT_TRUE(
            NearColour(screen->At(kPlayOptionsFillPoint.first, kPlayOptionsFillPoint.second),
                       kPlayRegionDialogFill))
            << "the options' fill";
    const auto pixel = PlayAt;
    EXPECT_EQ(pixel(play.first, kPlayOptionsFourthBox), pixel(play.first, kPlayOptionsFifthBox))
        << "both boxes on at first";
    EXPECT_NE(pixel(play.second, kPlayOptionsFourthBox), pixel(play.second, kPlayOptionsFifthBox))
        << "the fifth box kept off";
    EXPECT_EQ(pixel(play.second, kPlayOptionsFourthBox), pixel(play.first, kPlayOptionsFourthBox))
        << "the fourth box as it was";
    // A switch that is on shows a tick at its left, one that is off none.
    const auto tick = [](const sScreen& screen, std::pair<Uint32, Uint32> box)
    { return DarkPixels(screen, box.first + 2, box.second - 7, box.first + 16, box.second + 7); };
    EXPECT_GT(tick(play.first, kPlayOptionsFourthBox), 12u) << "the fourth box's tick";
    EXPECT_GT(tick(play.first, kPlayOptionsFifthBox), 12u) << "the fifth box's tick";
    EXPECT_GT(tick(play.second, kPlayOptionsFourthBox), 12u) << "the fourth box's tick kept";
    EXPECT_EQ(tick(play.second, kPlayOptionsFifthBox), 0u) << "a tick on the box switched off";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// Where the city screen's dialogs show their fill on the 640 x 480 screen, and the buttons that
// close them: the tips' page, the graphic and the audio options, the move-in dialog, the photo
// album and the question the Quit key asks.
constexpr std::pair<Uint32, Uint32> kPlayTipsPage = {300, 250};
constexpr std::pair<Uint32, Uint32> kPlayTipsClose = {476, 357};
constexpr std::pair<Uint32, Uint32> kPlayGraphicOptionsButton = {200, 408};
constexpr std::pair<Uint32, Uint32> kPlayGraphicOptionsFill = {300, 440};
constexpr std::pair<Uint32, Uint32> kPlayGraphicOptionsCancel = {558, 431};
constexpr std::pair<Uint32, Uint32> kPlayAudioOptionsButton = {72, 408};
constexpr std::pair<Uint32, Uint32> kPlayAudioOptionsFill = {300, 400};
constexpr std::pair<Uint32, Uint32> kPlayAudioOptionsCancel = {567, 434};
constexpr std::pair<Uint32, Uint32> kPlayMyPellTab = {160, 450};
constexpr std::pair<Uint32, Uint32> kPlayMoveInButton = {52, 404};
constexpr std::pair<Uint32, Uint32> kPlayMoveInFill = {300, 200};
constexpr std::pair<Uint32, Uint32> kPlayMoveInOK = {433, 413};
constexpr std::pair<Uint32, Uint32> kPlayAlbumFill = {45, 45};
constexpr std::pair<Uint32, Uint32> kPlayAlbumClose = {539, 416};
constexpr Uint32 kPlayAlbumPanel = 0xe8ecf4;
// The Mayor tab and its panel's Graphs button, and the first series' check box in the graph
// page's legend, which stands 10 pixels from the screen's right and 8 from its top.
constexpr std::pair<Uint32, Uint32> kPlayMayorTab = {101, 450};
constexpr std::pair<Uint32, Uint32> kPlayGraphsButton = {87, 318};
constexpr std::pair<Uint32, Uint32> kPlayGraphSeriesBox = {525, 37};

// The graph page's light ground over its area at the screen's top right.
size_t GraphPagePixels(const sScreen& shot)
{
    size_t light = 0;
    for (Uint32 y = 8; y < 220 && y < shot.height; ++y)
        for (Uint32 x = shot.width - 490; x < shot.width - 10; ++x)
            light += (shot.At(x, y) & 0xff) > 0xc0 && (shot.At(x, y) >> 16 & 0xff) > 0xc0;
    return light;
}

// The pixels each of the view's keys changed, by the name the run tried them under and the way.
std::map<std::string, size_t> ViewKeysChanged(const sGameRunResult& run)
{
    std::map<std::string, size_t> changed;
    std::istringstream lines(ReadAll(run.folder / "view-keys.txt"));
    std::string name, way;
    size_t pixels = 0;
    while (lines >> name >> way >> pixels)
        changed[name + " " + way] = pixels;
    return changed;
}

// The lines that close a dialog with a click on the button, wait for its fill to go from the
// point, press Escape, which has nothing left to close, and try the view's keys.
std::string CloseAndTryTheKeys(const std::string& name, std::pair<Uint32, Uint32> button,
                               std::pair<Uint32, Uint32> fill, Uint32 colour)
{
    return ClickAt(button, "") + WaitFor(name + "-closed", fill, colour, "=") +
           "xdotool key Escape; sleep 1\n"
           "view_keys " +
           name + "\n";
}

// A first start that opens an established city with its tips window and goes through the city
// screen's modal dialogs one after the other: each is closed as a player closes it, and then
// Escape and the view's zoom keys are pressed. The tips are tried before and after their close.
const sGameRunResult& DialogKeysRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-dialog-keys",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .tips = true};
        run.lua = EstablishedCityLua();
        run.body =
            WaitFor("start", kPlayTipsPage, 0xffffff, "!=") +
            "sleep 2\n"
            "view_keys start zoom\n" +
            ClickAt(kPlayTipsClose, "") + WaitFor("tips-closed", kPlayTipsPage, 0xffffff, "=") +
            "view_keys tips\n" + ClickAt(kPlayOptionsPanelButton) +
            ClickAt(kPlayOptionsButton, "") +
            WaitFor("play", kPlayOptionsFillPoint, kPlayRegionDialogFill, "!=") +
            CloseAndTryTheKeys("play-cancel", kPlayOptionsCancel, kPlayOptionsFillPoint,
                               kPlayRegionDialogFill) +
            ClickAt(kPlayOptionsButton, "") +
            WaitFor("play", kPlayOptionsFillPoint, kPlayRegionDialogFill, "!=") +
            CloseAndTryTheKeys("play-ok", kPlayOptionsOK, kPlayOptionsFillPoint,
                               kPlayRegionDialogFill) +
            ClickAt(kPlayGraphicOptionsButton, "") +
            WaitFor("graphic", kPlayGraphicOptionsFill, kPlayRegionDialogFill, "!=") +
            CloseAndTryTheKeys("graphic", kPlayGraphicOptionsCancel, kPlayGraphicOptionsFill,
                               kPlayRegionDialogFill) +
            ClickAt(kPlayAudioOptionsButton, "") +
            WaitFor("audio", kPlayAudioOptionsFill, kPlayRegionDialogFill, "!=") +
            CloseAndTryTheKeys("audio", kPlayAudioOptionsCancel, kPlayAudioOptionsFill,
                               kPlayRegionDialogFill) +
            ClickAt(kPlayMyPellTab) + ClickAt(kPlayMoveInButton, "") +
            WaitFor("move-in", kPlayMoveInFill, kPlayRegionDialogFill, "!=") +
            CloseAndTryTheKeys("move-in", kPlayMoveInOK, kPlayMoveInFill, kPlayRegionDialogFill) +
            ControlKey("a") + WaitFor("album", kPlayAlbumFill, kPlayAlbumPanel, "!=") +
            CloseAndTryTheKeys("album", kPlayAlbumClose, kPlayAlbumFill, kPlayAlbumPanel) +
            ControlKey("q") + WaitFor("question", kPlayQuestionPoints[0], kPlayQuestionFill, "!=") +
            "xdotool key Escape\n" +
            WaitFor("question-closed", kPlayQuestionPoints[0], kPlayQuestionFill, "=") +
            "view_keys question\n" + ControlKey("x") +
            "sleep 1.5\n"
            "xdotool key Escape; sleep 1\n"
            "view_keys cheat\n" +
            // A click on a series' box of the graph page takes the keys; the Graphs button
            // then lays the page out afresh, and the keys come back to the city.
            ClickAt(kPlayMayorTab) + ClickAt(kPlayGraphsButton, "") + "look graph\n" +
            ClickAt(kPlayGraphSeriesBox) + ClickAt(kPlayGraphsButton) +
            "view_keys graphs\n"
            "kill -0 $pid && touch \"$folder/alive.txt\"\n";
        run.looks["graph"] = LookAbove("light pixels of the graph page", GraphPagePixels, 40000);
        return RunGame(run);
    }();
    return result;
}
const bool kDialogKeysRunPrefetched = PrefetchPlay([] { DialogKeysRun(); });

} // namespace

// No dialog of the city screen takes the game down as it goes, nor keeps the keys: after each one
// closes, and Escape finds nothing more to close, the view's zoom keys zoom the city in and out
// again and an arrow scrolls it, without a click. At the city's start the zoom keys do so under
// the tips window, and after it all three.
TEST(PlayTest, AfterEveryDialogOfTheCityScreenTheViewTakesTheKeysAgain)
{
    const sGameRunResult& run = DialogKeysRun();
    SKIP_UNLESS_PLAYED(run);
    std::map<std::string, size_t> changed = ViewKeysChanged(run);
    constexpr size_t kTenth = 640 * 480 / 10;
    for (const char* window : {"start", "tips", "play-cancel", "play-ok", "graphic", "audio",
                               "move-in", "album", "question", "cheat", "graphs"})
        for (const char* key : {"in", "out", "right", "left"})
        {
            // Under the tips window the keys are the tips', which do not scroll the city.
            if (std::string(window) == "start" && std::string(key).size() > 3)
                continue;
            const std::string look = std::string(window) + " " + key;
            EXPECT_GT(changed[look], kTenth)
                << "the view did not zoom " << key << " after " << window << "\n"
                << ReadAll(run.folder / "view-keys.txt");
        }
    EXPECT_TRUE(fs::exists(run.folder / "alive.txt")) << "the game ended on its own";
    ExpectCleanRun(run.log, run.errors);
}

namespace
{

// On a 1024 x 768 screen the layouts drawn for 640 x 480 stand 192 pixels right and 144 down.
constexpr Uint32 kPlayLayoutOffsetX = 192, kPlayLayoutOffsetY = 144;
constexpr std::pair<Uint32, Uint32> Centred(std::pair<Uint32, Uint32> point)
{
    return {point.first + kPlayLayoutOffsetX, point.second + kPlayLayoutOffsetY};
}

// The control bar's top lies 53 pixels above the screen's bottom; the demand indicators, 7 wide
// and 44 high, stand 6 below it at 462, 472 and 482 on the bar, which starts 5 in. Their middle
// line is 22 down; each bar is drawn in its colour.
constexpr Uint32 kDemandBarsTop = 480 - 53 + 6;
constexpr Uint32 kDemandMiddle = kDemandBarsTop + 22;
constexpr std::pair<Uint32, Uint32> kDemandBars[] = {
    {470, 0x00c800}, {480, 0x0000c8}, {490, 0xc8c800}};

const sCityPlay& DemandPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-demand",
                      "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                      "vyrapp.GameDelay(\"time\", 3000)\n",
                      3, "", "",
                      {{"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
                        {
                            bool risen = true;
                            seen = "above the middle line";
                            for (const auto& [x, colour] : kDemandBars)
                            {
                                seen += " " + Hex(shot.At(x, kDemandMiddle - 1));
                                risen = risen && shot.At(x, kDemandMiddle - 1) == colour;
                            }
                            return risen;
                        }}});
    return play;
}
const bool kDemandPlayPrefetched = PrefetchPlay([] { DemandPlay(); });

} // namespace

// A new city's control bar carries the three demand indicators between the buttons and the
// texts; each draws its bar from its middle line in its own colour once the city has demand.
TEST(PlayTest, TheControlBarShowsTheDemandIndicators)
{
    const sCityPlay& play = DemandPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.screen.height, 480u);
    // A new city wants homes, shops and factories, so each bar rises from the middle line.
    constexpr Uint32 kBarsTop = kDemandBarsTop;
    constexpr Uint32 kMiddle = kDemandMiddle;
    for (const auto& [x, colour] : kDemandBars)
    {
        EXPECT_EQ(play.screen.At(x, kMiddle - 1), colour)
            << x << " " << std::hex << play.screen.At(x, kMiddle - 1);
        for (Uint32 y = kMiddle; y < kBarsTop + 44; ++y)
            EXPECT_NE(play.screen.At(x, y), colour) << x << "," << y << ": no surplus drawn";
    }
    EXPECT_EQ(play.screen.At(465, kMiddle - 1), play.screen.At(465, kBarsTop - 2))
        << "the panel beside the bars";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The deals' notice, 300 by 100 and centred in the 640 by 480 view: its face at its corners and
// middle (the face is the picture of the whole-box button, drawn within a few levels), and the
// budget window's paper just outside it.
constexpr Uint32 kDealsFace = 0xc0c0c0;
constexpr Uint32 kDealsPaper = 0xfaf6dc;
constexpr std::pair<Uint32, Uint32> kDealsNoticeFace[] = {{175, 195}, {320, 270}, {465, 285}};
constexpr std::pair<Uint32, Uint32> kDealsBudgetPaper[] = {{165, 240}, {320, 185}, {320, 295}};

const sCityPlay& DealsPlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-deals",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "press(65)\n"
        "vyrapp.GameDelay(\"time\", 500)\n"
        "press(\"0xaa3ac40e\")\n"
        "vyrapp.GameDelay(\"time\", 500)\n"
        "press(\"0xaa3ac502\")\n",
        0, "",
        // The notice in the view's middle, however long a loaded machine takes to get there.
        "look screen\n",
        {{"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
          {
              bool shown = PlayDarkPixels(shot, 180, 215, 430, 240) > 20;
              for (const auto& [x, y] : kDealsNoticeFace)
                  shown = shown && NearColour(shot.At(x, y), kDealsFace);
              for (const auto& [x, y] : kDealsBudgetPaper)
                  shown = shown && shot.At(x, y) == kDealsPaper;
              seen = "the notice's middle in " + Hex(shot.At(320, 270));
              return shown;
          }}});
    return play;
}
const bool kDealsPlayPrefetched = PrefetchPlay([] { DealsPlay(); });

} // namespace

// The detailed budget panel's neighbour deals button in a city without neighbours: the dialog
// runs modally as a notice box in the middle of the view, over the budget window.
TEST(PlayTest, TheNeighbourDealsButtonShowsTheNoticeWithoutNeighbours)
{
    const sCityPlay& play = DealsPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The notice, 300 by 100 and centred in the 640 by 480 view: its face at its corners and
    // middle (the face is the picture of the whole-box button, drawn within a few levels), the
    // budget window's paper just outside it.
    constexpr Uint32 kNoticeFace = kDealsFace;
    constexpr Uint32 kBudgetPaper = kDealsPaper;
    for (const auto& [x, y] : kDealsNoticeFace)
        EXPECT_TRUE(NearColour(screen.At(x, y), kNoticeFace))
            << x << "," << y << " " << std::hex << screen.At(x, y);
    for (const auto& [x, y] : kDealsBudgetPaper)
        EXPECT_EQ(screen.At(x, y), kBudgetPaper)
            << x << "," << y << " " << std::hex << screen.At(x, y);
    // The notice's message in dark ink on the face.
    EXPECT_GT(PlayDarkPixels(screen, 180, 215, 430, 240), 20u) << "the message";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Two months of the city's days at full speed, so that the data set's ordinances are offered and
// their amounts reckoned, then the detailed budget's ordinances button. The player ticks the
// ordinance that costs money and presses OK; the script, held while the dialog runs, then opens
// it again.
struct sOrdinancesPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen first;
    sScreen ticked;
    sScreen again;
    bool read = false;
};

// The check boxes of the income section's one row and of the expense section's one row below it,
// and OK. The amounts stand right-aligned in a column ending at x 541, on each row and on each
// section's total row.
constexpr std::pair<Uint32, Uint32> kPlayOrdinanceIncomeBox = {86, 208};
constexpr std::pair<Uint32, Uint32> kPlayOrdinanceExpenseBox = {86, 262};
constexpr std::pair<Uint32, Uint32> kPlayOrdinancesOK = {164, 325};
constexpr Uint32 kPlayOrdinanceAmountsLeft = 440, kPlayOrdinanceAmountsRight = 560;
constexpr Uint32 kPlayOrdinanceIncomeTotal = 225, kPlayOrdinanceExpenseTotal = 279;

// The dark pixels of a check box's square, the tick's.
size_t PlayBoxInk(const sScreen& screen, std::pair<Uint32, Uint32> box)
{
    return PlayDarkPixels(screen, box.first - 3, box.second - 3, box.first + 4, box.second + 4);
}

// The ink of the amounts' column on the row whose middle is y, in the expense colour (dark red)
// or the income colour (dark green), as the number of such pixels and the leftmost one's x (0
// for none): the paper is a light yellow, and even the glyphs' blended edges keep their hue.
struct sPlayAmountInk
{
    size_t pixels = 0;
    Uint32 left = 0;
};
sPlayAmountInk PlayAmountInk(const sScreen& screen, Uint32 y, bool red)
{
    sPlayAmountInk ink;
    for (Uint32 x = kPlayOrdinanceAmountsRight; x-- > kPlayOrdinanceAmountsLeft;)
        for (Uint32 row = y - 7; row <= y + 7; ++row)
        {
            const int pixel = static_cast<int>(screen.At(x, row));
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            if (red ? r - g > 50 && r - b > 50 : g - r > 40 && g - b > 40)
            {
                ++ink.pixels;
                ink.left = x;
            }
        }
    return ink;
}

const sOrdinancesPlay& OrdinancesPlay()
{
    static const sOrdinancesPlay play = []
    {
        sGameRun run{.folderName = "vh-play-ordinances",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local waited = 0\n"
                  "repeat\n"
                  "  vyrapp.GameDelay(\"time\", 500)\n"
                  "  waited = waited + 1\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "until now - first >= 65 or waited > 240\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "press(65)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.TakeSnapshot(\"budget.bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac501\")\n"
                  "vyrapp.TakeSnapshot(\"closed.bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac501\")\n";
        const auto click = [](std::pair<Uint32, Uint32> at)
        {
            return "xdotool mousemove " + std::to_string(at.first) + " " +
                   std::to_string(at.second) + "; sleep 0.5; xdotool click 1; sleep 1\n";
        };
        run.body = "wait_file budget.bmp\n"
                   "look first\n" +
                   click(kPlayOrdinanceExpenseBox) + "look ticked\n" + click(kPlayOrdinancesOK) +
                   "wait_file closed.bmp\n"
                   "look again\n";
        const Uint32 incomeRow = kPlayOrdinanceIncomeBox.second;
        const Uint32 expenseRow = kPlayOrdinanceExpenseBox.second;
        run.looks["first"] =
            LookAll({LookAbove(
                         "dark pixels of the income's name",
                         [](const sScreen& shot)
                         { return PlayDarkPixels(shot, 128, incomeRow - 7, 240, incomeRow + 7); },
                         30),
                     LookAbove(
                         "dark pixels of the expense's name",
                         [](const sScreen& shot)
                         { return PlayDarkPixels(shot, 128, expenseRow - 7, 240, expenseRow + 7); },
                         30),
                     LookAbove(
                         "pixels of the income total",
                         [](const sScreen& shot)
                         { return PlayAmountInk(shot, kPlayOrdinanceIncomeTotal, false).pixels; },
                         10),
                     LookAbove(
                         "pixels of the expense total",
                         [](const sScreen& shot)
                         { return PlayAmountInk(shot, kPlayOrdinanceExpenseTotal, true).pixels; },
                         10)});
        run.looks["ticked"] = LookAll(
            {LookAbove(
                 "dark pixels of the tick",
                 [](const sScreen& shot) { return PlayBoxInk(shot, kPlayOrdinanceExpenseBox); }, 4),
             LookAbove(
                 "pixels of the cost's amount",
                 [](const sScreen& shot) { return PlayAmountInk(shot, expenseRow, true).pixels; },
                 20)});
        run.looks["again"] = LookAll(
            {LookAbove(
                 "dark pixels of the tick",
                 [](const sScreen& shot) { return PlayBoxInk(shot, kPlayOrdinanceExpenseBox); }, 4),
             LookAbove(
                 "pixels of the cost's amount",
                 [](const sScreen& shot) { return PlayAmountInk(shot, expenseRow, true).pixels; },
                 0)});
        const sGameRunResult result = RunGame(run);
        sOrdinancesPlay out;
        out.skipped = result.skipped;
        out.log = result.log;
        out.errors = result.errors;
        out.read = out.first.Read(result.folder / "first.ppm") &&
                   out.ticked.Read(result.folder / "ticked.ppm") &&
                   out.again.Read(result.folder / "again.ppm");
        return out;
    }();
    return play;
}
const bool kOrdinancesPlayPrefetched = PrefetchPlay([] { OrdinancesPlay(); });

} // namespace

// The detailed budget's ordinances button once the data set's two ordinances are offered: the
// dialog lists the one that brings money in under income and the one that costs under expenses,
// both off, with empty amounts and totals of 0. Ticking the cost shows its amount in red on its
// row under the expense header, and the expense total grows by it; OK enacts it, and the dialog
// opened again shows it on with its amount.
TEST(PlayTest, TheOrdinancesDialogListsTheDataSetsOrdinancesAndOKEnactsTheTickedOne)
{
    const sOrdinancesPlay& play = OrdinancesPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    const Uint32 incomeRow = kPlayOrdinanceIncomeBox.second;
    const Uint32 expenseRow = kPlayOrdinanceExpenseBox.second;
    for (Uint32 row : {incomeRow, expenseRow})
        EXPECT_GT(PlayDarkPixels(play.first, 128, row - 7, 240, row + 7), 30u) << "a name " << row;
    for (const auto& box : {kPlayOrdinanceIncomeBox, kPlayOrdinanceExpenseBox})
        EXPECT_EQ(PlayBoxInk(play.first, box), 0u) << "ticked at " << box.second;
    for (const sScreen* shot : {&play.first, &play.ticked})
    {
        EXPECT_EQ(PlayAmountInk(*shot, incomeRow, false).pixels, 0u) << "the income row is off";
        EXPECT_GT(PlayAmountInk(*shot, kPlayOrdinanceIncomeTotal, false).pixels, 10u)
            << "the income total";
    }
    EXPECT_EQ(PlayAmountInk(play.first, expenseRow, true).pixels, 0u) << "the cost is off";
    const sPlayAmountInk total = PlayAmountInk(play.first, kPlayOrdinanceExpenseTotal, true);
    ASSERT_GT(total.pixels, 10u) << "the expense total";

    EXPECT_GT(PlayBoxInk(play.ticked, kPlayOrdinanceExpenseBox), 4u) << "the tick";
    const sPlayAmountInk cost = PlayAmountInk(play.ticked, expenseRow, true);
    EXPECT_GT(cost.pixels, 20u) << "the cost's amount on its row";
    // Its two digits for the total's one.
    const sPlayAmountInk grown = PlayAmountInk(play.ticked, kPlayOrdinanceExpenseTotal, true);
    EXPECT_GT(grown.pixels, total.pixels);
    EXPECT_LT(grown.left + 3, total.left) << "the total takes the cost in";

    EXPECT_GT(PlayBoxInk(play.again, kPlayOrdinanceExpenseBox), 4u) << "OK did not enact it";
    EXPECT_EQ(PlayBoxInk(play.again, kPlayOrdinanceIncomeBox), 0u) << "the income one was enacted";
    EXPECT_EQ(PlayAmountInk(play.again, expenseRow, true).left, cost.left) << "its amount again";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The naming dialog's frame, outside its client area, dragged from its left edge by this much;
// and where the mayor's field and the Cancel button lie in the dialog.
struct sPlayBox
{
    Sint32 left, top, right, bottom;
};
constexpr Sint32 kDragDX = 100;
constexpr Sint32 kDragDY = 40;
constexpr sPlayBox kNamingMayorField{104, 68, 288, 90};
constexpr std::pair<Sint32, Sint32> kNamingCancel{244, 140};
constexpr std::pair<Sint32, Sint32> kNamingFound{147, 140};
// The Tips window a first city shows: a point of its white page and its Close button.
constexpr Uint32 kTipsFillX = 320, kTipsFillY = 260;
constexpr Uint32 kTipsFill = 0xffffff;
constexpr std::pair<Sint32, Sint32> kTipsClose{476, 357};

// The box around the pixels of the colour; empty (right <= left) when there is none.
sPlayBox FillBox(const sScreen& screen, Uint32 colour)
{
    sPlayBox box{Sint32(screen.width), Sint32(screen.height), 0, 0};
    for (Uint32 y = 0; y < screen.height; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            if (screen.At(x, y) == colour)
            {
                box.left = std::min(box.left, Sint32(x));
                box.top = std::min(box.top, Sint32(y));
                box.right = std::max(box.right, Sint32(x) + 1);
                box.bottom = std::max(box.bottom, Sint32(y) + 1);
            }
    return box;
}

// Where the dialog's fill was before it was dragged, but for the moved window with its frame:
// its pixels, those of the fill still there, and those that look as the city once the dialog
// is closed.
struct sDialogLeftBehind
{
    size_t uncovered = 0, fill = 0, city = 0;

    sDialogLeftBehind(const sScreen& naming, const sScreen& dragged, const sScreen& closed)
    {
        const sPlayBox before = FillBox(naming, kPlayDialogFill);
        const sPlayBox after = FillBox(dragged, kPlayDialogFill);
        for (Sint32 y = before.top; y < before.bottom; ++y)
            for (Sint32 x = before.left; x < before.right; ++x)
            {
                if (x >= after.left - 6 && x < after.right + 6 && y >= after.top - 6 &&
                    y < after.bottom + 6)
                    continue;
                ++uncovered;
                const Uint32 pixel = dragged.At(Uint32(x), Uint32(y));
                fill += pixel == kPlayDialogFill;
                city += NearColour(pixel, closed.At(Uint32(x), Uint32(y)));
            }
    }
};

// The dark pixels of the mayor's field of the dialog whose edge lies at the left and top.
size_t MovedMayorField(const sScreen& screen, Sint32 left, Sint32 top)
{
    size_t count = 0;
    for (Sint32 y = top + kNamingMayorField.top + 2; y < top + kNamingMayorField.bottom - 2; ++y)
        for (Sint32 x = left + kNamingMayorField.left + 2; x < left + kNamingMayorField.right - 2;
             ++x)
            count += (screen.At(Uint32(x), Uint32(y)) & 0x808080) == 0;
    return count;
}

// The pixels of the moved dialog's mayor's field that differ between the two screens.
size_t ChangedMayorField(const sScreen& a, const sScreen& b, Sint32 left, Sint32 top)
{
    size_t count = 0;
    for (Sint32 y = top + kNamingMayorField.top + 2; y < top + kNamingMayorField.bottom - 2; ++y)
        for (Sint32 x = left + kNamingMayorField.left + 2; x < left + kNamingMayorField.right - 2;
             ++x)
            count += a.At(Uint32(x), Uint32(y)) != b.At(Uint32(x), Uint32(y));
    return count;
}

// The naming dialog opened by the Mayor button, dragged by its frame, typed into where it now
// lies and closed with its Cancel button, with screenshots after each step.
const sGameRunResult& DraggedDialogRun()
{
    static const sGameRunResult result = []
    {
        const auto at = [](Sint32 x, Sint32 y)
        { return std::to_string(x) + " " + std::to_string(y); };
        // The dialog's left edge lies at 170, its fill from 171; the frame is 4 pixels wide.
        const Sint32 edgeX = 172, edgeY = 190;
        const Sint32 left = 170 + kDragDX, top = 104 + kDragDY;
        sGameRun run{.folderName = "vh-play-dialog-drag", .pointer = true};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = "wait_city screen\n"
                   "xdotool mousemove " +
                   at(kPlayMayorX, kPlayMayorY) +
                   " click 1\n"
                   "look naming\n"
                   "xdotool mousemove " +
                   at(edgeX, edgeY) +
                   "; sleep 0.3\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove " +
                   at(edgeX + kDragDX / 2, edgeY + kDragDY / 2) +
                   "; sleep 0.3\n"
                   "xdotool mousemove " +
                   at(edgeX + kDragDX, edgeY + kDragDY) +
                   "; sleep 0.3\n"
                   "xdotool mouseup 1\n"
                   "look dragged\n"
                   "xdotool mousemove " +
                   at(left + (kNamingMayorField.left + kNamingMayorField.right) / 2,
                      top + (kNamingMayorField.top + kNamingMayorField.bottom) / 2) +
                   " click 1; sleep 0.5\n"
                   "xdotool type --delay 50 " +
                   kPlayMayorName +
                   "\n"
                   "look typed\n"
                   "xdotool mousemove " +
                   at(left + kNamingCancel.first, top + kNamingCancel.second) +
                   " click 1\n"
                   "look closed\n";
        run.looks["naming"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const sPlayBox box = FillBox(shot, kPlayDialogFill);
            seen = "the dialog's fill " + std::to_string(box.right - box.left) + " wide";
            return box.right - box.left == 298;
        };
        run.looks["dragged"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen naming = EarlierShot(folder, "naming");
            if (!naming.width)
                return false;
            const sPlayBox before = FillBox(naming, kPlayDialogFill),
                           after = FillBox(shot, kPlayDialogFill);
            const sDialogLeftBehind behind(naming, shot, shot);
            seen = "the fill moved by " + std::to_string(after.right - before.right) + ", " +
                   std::to_string(after.bottom - before.bottom) + ", " +
                   std::to_string(behind.fill) + " pixels of it where it was";
            return after.right - before.right == kDragDX &&
                   after.bottom - before.bottom == kDragDY && behind.fill == 0;
        };
        run.looks["typed"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen dragged = EarlierShot(folder, "dragged");
            if (!dragged.width)
                return false;
            const size_t changed = ChangedMayorField(dragged, shot, left, top);
            seen = std::to_string(changed) + " pixels of the moved mayor's field changed";
            return changed > 15;
        };
        run.looks["closed"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const sPlayBox box = FillBox(shot, kPlayDialogFill);
            seen =
                "the dialog's fill " + std::to_string(std::max(box.right - box.left, 0)) + " wide";
            return box.right <= box.left;
        };
        return RunGame(run);
    }();
    return result;
}
const bool kDraggedDialogRunPrefetched = PrefetchPlay([] { DraggedDialogRun(); });

} // namespace

// The player drags the naming dialog by its frame: the dialog is drawn again the drag's distance
// away and the city shows again where it was; the mayor's name typed into its field where the
// dialog now lies is drawn there, and Cancel closes the moved dialog.
TEST(PlayTest, TheNamingDialogIsDraggedByItsFrameAndTypedIntoWhereItLies)
{
    const sGameRunResult& result = DraggedDialogRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen naming, dragged, typed, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result,
        {{"naming", &naming}, {"dragged", &dragged}, {"typed", &typed}, {"closed", &closed}}));
    const sPlayBox before = FillBox(naming, kPlayDialogFill);
    const sPlayBox after = FillBox(dragged, kPlayDialogFill);
    ASSERT_LT(before.left, before.right) << "no dialog";
    ASSERT_EQ(before.right - before.left, 298) << "the fill inside the dialog's one-pixel edge";
    // The dialog's fill now reaches the drag's distance further right and down, its far corner
    // included.
    EXPECT_EQ(after.right - before.right, kDragDX) << before.right << " to " << after.right;
    EXPECT_EQ(after.bottom - before.bottom, kDragDY) << before.bottom << " to " << after.bottom;
    EXPECT_TRUE(NearColour(
        dragged.At(Uint32(before.right + kDragDX - 10), Uint32(before.bottom + kDragDY - 10)),
        kPlayDialogFill));

    // The place the dialog left shows the city again while the game stays suspended: no copy of
    // the dialog stays there, and it looks as it does once the dialog is closed.
    EXPECT_EQ(after.left - before.left, kDragDX) << "the fill's left edge moved with it";
    EXPECT_EQ(after.top - before.top, kDragDY);
    const sDialogLeftBehind behind(naming, dragged, closed);
    ASSERT_GT(behind.uncovered, 5000u);
    EXPECT_EQ(behind.fill, 0u) << "a copy of the dialog where it was";
    EXPECT_GT(behind.city * 100, behind.uncovered * 95)
        << behind.city << " of " << behind.uncovered << " show the city";

    // The offered mayor's name is drawn in the field of the moved dialog, and the typed letters
    // are drawn into it there.
    const Sint32 left = before.left - 1 + kDragDX, top = before.top - 1 + kDragDY;
    EXPECT_GT(MovedMayorField(dragged, left, top), 15u) << "the offered name in the moved field";
    EXPECT_GT(ChangedMayorField(dragged, typed, left, top), 15u)
        << "the typed name in the moved mayor's field";
    EXPECT_FALSE(NearColour(closed.At(Uint32(left + 20), Uint32(top + 100)), kPlayDialogFill))
        << "Cancel closed the moved dialog";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The Tips window a first city shows, with the Mayor button's naming dialog opened under it:
// the player types a mayor's name into the dialog and clicks its Found button, and then closes
// Tips. The screen is taken after each step.
const sGameRunResult& DialogOverTipsRun()
{
    static const sGameRunResult result = []
    {
        const std::string fill = Hex(kPlayDialogFill);
        const auto at = [](Sint32 x, Sint32 y)
        { return std::to_string(x) + " " + std::to_string(y); };
        // The dialog's left edge lies at 170 and its top at 104.
        const Sint32 left = 170, top = 104;
        sGameRun run{.folderName = "vh-play-dialog-over-tips",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .tips = true};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = "wait_bar screen\n"
                   "wait_for tips " +
                   at(kTipsFillX, kTipsFillY) + " " + Hex(kTipsFill) +
                   " !=\n"
                   "sleep 1; shoot tips\n"
                   "xdotool mousemove " +
                   at(kPlayMayorX, kPlayMayorY) +
                   " click 1\n"
                   "wait_for naming " +
                   at(kPlayDialogPoints[0].first, kPlayDialogPoints[0].second) + " " + fill +
                   " !=\n"
                   "sleep 1; shoot naming\n"
                   "xdotool mousemove " +
                   at(left + (kNamingMayorField.left + kNamingMayorField.right) / 2,
                      top + (kNamingMayorField.top + kNamingMayorField.bottom) / 2) +
                   " click 1; sleep 0.5\n"
                   "xdotool type --delay 50 " +
                   kPlayMayorName +
                   "; sleep 1\n"
                   "xdotool mousemove " +
                   at(left + kNamingFound.first, top + kNamingFound.second) +
                   " click 1; sleep 1\n"
                   "wait_for founded " +
                   at(kPlayDialogPoints[1].first, kPlayDialogPoints[1].second) + " " + fill +
                   " =\n"
                   "sleep 1; shoot founded\n"
                   "xdotool mousemove " +
                   at(kTipsClose.first, kTipsClose.second) +
                   " click 1\n"
                   "wait_for closed " +
                   at(kTipsFillX, kTipsFillY) + " " + Hex(kTipsFill) +
                   " =\n"
                   "sleep 1; shoot closed\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDialogOverTipsRunPrefetched = PrefetchPlay([] { DialogOverTipsRun(); });

} // namespace

// The naming dialog the Mayor button opens over the view stands above the Tips window the city
// showed first: its Found button is there to click, and founds the city; Tips stands again once
// the dialog is gone, and its Close button closes it.
TEST(PlayTest, TheNamingDialogStandsAboveTipsAndItsFoundButtonFoundsTheCity)
{
    const sGameRunResult& result = DialogOverTipsRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen tips, naming, founded, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        result,
        {{"tips", &tips}, {"naming", &naming}, {"founded", &founded}, {"closed", &closed}}));
    EXPECT_EQ(tips.At(kTipsFillX, kTipsFillY), kTipsFill) << "Tips stands over the view";
    // Where Tips covered the dialog, the dialog's fill shows, and its Found button.
    for (const auto& [x, y] : kPlayDialogPoints)
        EXPECT_EQ(naming.At(x, y), kPlayDialogFill) << x << "," << y;
    const sPlayBox dialog = FillBox(naming, kPlayDialogFill);
    EXPECT_EQ(dialog.right - dialog.left, 298) << "the whole of the dialog";
    EXPECT_FALSE(NearColour(founded.At(kPlayDialogPoints[1].first, kPlayDialogPoints[1].second),
                            kPlayDialogFill))
        << "Found closed the dialog";
    EXPECT_EQ(founded.At(kTipsFillX, kTipsFillY), kTipsFill) << "Tips stands again";
    EXPECT_NE(closed.At(kTipsFillX, kTipsFillY), kTipsFill) << "Close closed Tips";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The run in which the developer's recorder code opens the animation recorder over an empty
// city: Start begins a recording, a second press stops it and the question about the frames
// comes up, which Escape answers with no. The screen is taken at each step.
struct sRecorderPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen open;
    sScreen recording;
    sScreen question;
    sScreen after;
    bool screensRead = false;
    bool folderMade = false;
};

// The recorder's blue-grey, its Start button's middle and its capture frame's left edge.
constexpr Uint32 kPlayRecorderFill = 0x8c9aae;
constexpr Uint32 kPlayRecorderStartX = 128;
constexpr Uint32 kPlayRecorderStartY = 85;

tPlayLook LookRecorderFill(std::pair<Uint32, Uint32> point)
{
    return [point](const sScreen& shot, const fs::path&, std::string& seen)
    {
        seen = "the recorder's place " + ScreenPoint(point) + " in " +
               Hex(shot.At(point.first, point.second));
        return NearColour(shot.At(point.first, point.second), kPlayRecorderFill);
    };
}

// The capture frame's left edge down the city below the dialog.
size_t RecorderFrameEdge(const sScreen& open)
{
    size_t edge = 0;
    for (Uint32 y = 120; y < 220; ++y)
        edge += NearColour(open.At(100, y), kPlayRecorderFill);
    return edge;
}

// The pixels over the screen's middle, where the question stands, that differ between the shots.
size_t RecorderQuestionPixels(const sScreen& shot, const sScreen& other)
{
    return PlayChangedPixels(other, shot, 200, 180, 440, 300);
}

const sRecorderPlay& RecorderPlay()
{
    static const sRecorderPlay play = []
    {
        sRecorderPlay play;
        sGameRun run{.folderName = "vh-play-recorder", .pointer = true};
        // The recorder keeps its folder in the program's settings file and takes a kept one
        // again: the folder of an earlier run is forgotten, so that this run's player folder is
        // the one used.
        const fs::path settings = fs::path(VH_GAME_PROGRAM).parent_path() / "Varnholt 4.ini";
        std::istringstream kept(ReadAll(settings));
        std::string lines;
        for (std::string line; std::getline(kept, line);)
            if (line.rfind("Output Directory", 0) != 0)
                lines += line + "\n";
        if (fs::exists(settings))
            std::ofstream(settings, std::ios::trunc) << lines;
        run.lua = EmptyCityLua() + "vyrapp.ExecuteCheat(\"Capturer\")\n"
                                   "vyrapp.GameDelay(\"frames\", 10)\n"
                                   "vyrapp.TakeSnapshot(\"opened.bmp\", 0, 0, 8, 8)\n";
        const std::string start =
            std::to_string(kPlayRecorderStartX) + " " + std::to_string(kPlayRecorderStartY);
        run.body = "wait_started\n"
                   "wait_file opened.bmp\n"
                   "look open\n"
                   "xdotool mousemove " +
                   start +
                   "; sleep 0.5; xdotool click 1\n"
                   "look recording\n"
                   "xdotool click 1\n"
                   "look question\n"
                   "xdotool key Escape\n"
                   "look after\n";
        const tPlayLook fill = LookAll({LookRecorderFill({250, 15}), LookRecorderFill({6, 60})});
        run.looks = {
            {"open", LookAll({fill, LookAbove("pixels of the capture frame's left edge",
                                              RecorderFrameEdge, 90)})},
            {"recording", LookAll({LookAboveSince(
                                       "open", "changed pixels of the Start button",
                                       [](const sScreen& shot, const sScreen& open)
                                       { return PlayChangedPixels(open, shot, 100, 74, 156, 96); },
                                       10),
                                   LookAboveSince(
                                       "open", "changed pixels of the status",
                                       [](const sScreen& shot, const sScreen& open)
                                       { return PlayChangedPixels(open, shot, 7, 71, 104, 102); },
                                       10),
                                   [](const sScreen&, const fs::path& folder, std::string& seen)
                                   {
                                       seen = "no folder of the recording";
                                       return fs::is_directory(folder / "user" /
                                                               "RecordedAnimations");
                                   }})},
            {"question", LookAboveSince("recording", "changed pixels over the screen's middle",
                                        RecorderQuestionPixels, 1000)},
            {"after",
             LookAll({fill, [](const sScreen& shot, const fs::path& folder, std::string& seen)
                      {
                          const sScreen open = EarlierShot(folder, "open"),
                                        question = EarlierShot(folder, "question");
                          if (!open.width || !question.width)
                              return false;
                          seen = std::to_string(RecorderQuestionPixels(shot, open)) +
                                 " changed pixels over the screen's middle, " +
                                 std::to_string(RecorderQuestionPixels(question, open)) +
                                 " with the question";
                          return RecorderQuestionPixels(shot, open) <
                                 RecorderQuestionPixels(question, open);
                      }})}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.folderMade = fs::is_directory(result.user / "RecordedAnimations");
        play.screensRead = play.open.Read(result.folder / "open.ppm") &&
                           play.recording.Read(result.folder / "recording.ppm") &&
                           play.question.Read(result.folder / "question.ppm") &&
                           play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kRecorderPlayPrefetched = PrefetchPlay([] { RecorderPlay(); });

} // namespace

// The recorder's code opens the small blue-grey recorder at the top left with its capture frame
// over the city; Start records into the player's "RecordedAnimations" folder and turns into
// Stop, and stopping asks whether the frames are to be written.
TEST(PlayTest, TheRecorderCodeOpensTheAnimationRecorderWhichRecordsAndAsks)
{
    const sRecorderPlay& play = RecorderPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << play.log;
    EXPECT_TRUE(NearColour(play.open.At(250, 15), kPlayRecorderFill)) << Hex(play.open.At(250, 15));
    EXPECT_TRUE(NearColour(play.open.At(6, 60), kPlayRecorderFill)) << Hex(play.open.At(6, 60));
    // The frame's left edge runs down the city below the dialog.
    EXPECT_GT(RecorderFrameEdge(play.open), 90u) << "the capture frame's outline";
    // The Start button reads Stop and the status text counts, while recording.
    EXPECT_GT(PlayChangedPixels(play.open, play.recording, 100, 74, 156, 96), 10u);
    EXPECT_GT(PlayChangedPixels(play.open, play.recording, 7, 71, 104, 102), 10u);
    EXPECT_TRUE(play.folderMade) << play.log;
    // The question box over the middle of the screen, and gone after Escape.
    EXPECT_GT(RecorderQuestionPixels(play.question, play.recording), 1000u);
    EXPECT_LT(RecorderQuestionPixels(play.after, play.open),
              RecorderQuestionPixels(play.question, play.open));
    EXPECT_TRUE(NearColour(play.after.At(250, 15), kPlayRecorderFill));
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The region screen's graphics button, clicked, opens the graphic options; a screenshot is taken
// while the dialog runs, low shadows are chosen and accepted, and another shot taken once it has
// closed.
struct sGraphicsPlay
{
    sGameRunResult run;
    std::vector<Uint8> settings;
};

// The graphic options dialog's fill, and points of it over the region screen.
constexpr Uint32 kGraphicsDialogFill = 0xecf0e2;
constexpr std::pair<Uint32, Uint32> kGraphicsDialogPoints[] = {{25, 455}, {610, 30}, {300, 450}};

// The clock window's face, and the light pixels of its time.
constexpr Uint32 kClockWindowFace = 0x2e402c;
Uint32 ClockWindowLight(const sScreen& screen)
{
    Uint32 light = 0;
    for (Uint32 y = 14; y < 36; ++y)
        for (Uint32 x = 504; x < 600; ++x)
            light += (screen.At(x, y) & 0xff) > 0xc0;
    return light;
}

sGraphicsPlay& GraphicsPlay()
{
    static sGraphicsPlay play = []
    {
        sGameRun run{.folderName = "vh-play-graphics", .pointer = true};
        // The region screen's graphics button, the low shadows and the accept button.
        run.body = "wait_started\n"
                   "wait_for region 100 440 " +
                   Hex(kPlayPanelFill) + " !=\n" + ClickAt(460, 439, "") + "look graphics\n" +
                   ClickAt(230, 134) + ClickAt(444, 432, "") + "look closed\n";
        std::vector<tPlayLook> shown, gone;
        for (const auto& point : kGraphicsDialogPoints)
        {
            shown.push_back(LookPixel(point, kGraphicsDialogFill));
            gone.push_back(LookPixel(point, kGraphicsDialogFill, false));
        }
        run.looks = {{"graphics", LookAll(shown)}, {"closed", LookAll(gone)}};
        sGraphicsPlay made;
        made.run = RunGame(run);
        if (made.run.skipped.empty())
            made.settings = ReadPlaySettings(made.run.user / "Varnholt 4.cfg");
        return made;
    }();
    return play;
}

// A second start with the first run's settings, in which the clock was left shown, opens an
// empty city.
sGameRunResult& ClockPlay()
{
    static sGameRunResult result = []
    {
        sGraphicsPlay& graphics = GraphicsPlay();
        if (!graphics.run.skipped.empty() || graphics.settings.size() != kPlaySettingsSize)
        {
            sGameRunResult skipped;
            skipped.skipped = graphics.run.skipped.empty() ? "no settings from the first run"
                                                           : graphics.run.skipped;
            return skipped;
        }
        const fs::path seed = PlayFolder("vh-play-clock-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        fs::copy(graphics.run.user, seed, fs::copy_options::recursive);
        std::vector<Uint8> settings = graphics.settings;
        settings[kPlayClockShownAt] = 1;
        WritePlaySettings(seed / "Varnholt 4.cfg", settings);
        sGameRun run;
        run.folderName = "vh-play-clock";
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The player's folder is the first run's, laid in before the game starts.
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        run.body = "wait_started\nwait_city city\nlook screen\n";
        run.looks["screen"] =
            LookAll({LookPixel({550, 39}, kClockWindowFace), LookPixel({500, 11}, kClockWindowFace),
                     LookAbove("light pixels of the time", ClockWindowLight, 20)});
        return RunGame(run);
    }();
    return result;
}
const bool kClockPlayPrefetched = PrefetchPlay([] { ClockPlay(); });

} // namespace

// The graphic options dialog covers the region screen with its panel; its accepted choice is
// saved with the first-time byte cleared, and a start with the clock left shown opens the city
// with the clock window over it, its time in white on its dark face.
TEST(PlayTest, TheGraphicOptionsAreSavedAndTheClockOpensWithTheCity)
{
    sGraphicsPlay& graphics = GraphicsPlay();
    SKIP_UNLESS_PLAYED(graphics.run);
    const fs::path folder = PlayFolder("vh-play-graphics");
    sScreen dialog;
    ASSERT_TRUE(dialog.Read(folder / "graphics.ppm")) << graphics.run.log;
    sScreen closed;
    ASSERT_TRUE(closed.Read(folder / "closed.ppm")) << graphics.run.log;
    constexpr Uint32 kDialogFill = kGraphicsDialogFill;
    for (const auto& [x, y] : kGraphicsDialogPoints)
    {
        EXPECT_EQ(dialog.At(x, y), kDialogFill)
            << x << "," << y << " " << std::hex << dialog.At(x, y);
        EXPECT_NE(closed.At(x, y), kDialogFill) << "gone once accepted " << x << "," << y;
    }
    ASSERT_EQ(graphics.settings.size(), kPlaySettingsSize) << graphics.run.log;
    EXPECT_EQ(graphics.settings[kPlayGraphicsAt], 0) << "the first-time byte";
    EXPECT_EQ(graphics.settings[kPlayGraphicsAt + 3], 1) << "low shadows";
    ExpectCleanRun(graphics.run.log, graphics.run.errors);

    sGameRunResult& clock = ClockPlay();
    SKIP_UNLESS_PLAYED(clock);
    sScreen screen;
    ASSERT_TRUE(screen.Read(clock.folder / "screen.ppm")) << clock.log;
    constexpr Uint32 kClockFace = kClockWindowFace;
    EXPECT_EQ(screen.At(550, 39), kClockFace) << std::hex << screen.At(550, 39);
    EXPECT_EQ(screen.At(500, 11), kClockFace) << std::hex << screen.At(500, 11);
    EXPECT_GT(ClockWindowLight(screen), 20u) << "the time's characters";
    const std::vector<Uint8> after = ReadPlaySettings(clock.user / "Varnholt 4.cfg");
    ASSERT_EQ(after.size(), kPlaySettingsSize);
    EXPECT_EQ(after[kPlayGraphicsAt + 3], 1) << "the second start kept the player's shadows";
    ExpectCleanRun(clock.log, clock.errors);
}

namespace
{

// The utilities table over a city with the power plant standing, and the plant's row in the power
// department's detail, opened with a click on the department's detail button.
struct sPlantDetailPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen table;
    sScreen detail;
    bool read = false;
};

// A rectangle of text in dark ink, and the least of its pixels.
struct sPlayText
{
    Uint32 left, top, right, bottom;
    const char* what;
    size_t least;
};

// The look that sees more than the least dark pixels in each of the texts.
tPlayLook LookDarkIn(std::vector<sPlayText> texts)
{
    return [texts = std::move(texts)](const sScreen& shot, const fs::path&, std::string& seen)
    {
        for (const sPlayText& text : texts)
        {
            const size_t dark = PlayDarkPixels(shot, text.left, text.top, text.right, text.bottom);
            seen = std::to_string(dark) + " dark pixels of " + text.what;
            if (dark <= text.least)
                return false;
        }
        return true;
    };
}

// The power department's detail, 620 wide as its background pictures are, and centred: its
// title, the load column's caption and figures, the cost, and the plant's name under its
// column's caption.
const std::vector<sPlayText> kPlantDetailTexts = {
    {30, 164, 80, 180, "the detail's title", 10}, {155, 210, 190, 222, "the load caption", 10},
    {155, 228, 210, 242, "the load figures", 10}, {325, 228, 356, 242, "the cost", 10},
    {28, 228, 110, 244, "the plant's name", 20},  {28, 210, 110, 222, "the column's caption", 10}};

const sPlantDetailPlay& PlantDetailPlay()
{
    static const sPlantDetailPlay play = []
    {
        sGameRun run{.folderName = "vh-play-plant-detail",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "local lot = vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            "vyrapp.ZurSpeedFast()\n"
            "vyrapp.GameDelay(\"time\", 8000)\n"
            "vyrapp.ZurSpeedPause()\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "press(65)\n"
            "press(\"0xaa3ac40e\")\n"
            "vyrapp.TakeSnapshot(\"plant_\" .. lot .. \"_\" .. tostring(buildings) .. \".bmp\", "
            "0, 0, 64, 48)\n"
            "press(\"0xaa3ac508\")\n";
        run.body = "wait_file 'plant_*.bmp'\n"
                   "look table\n"
                   "xdotool mousemove 88 234; sleep 0.5\n"
                   "xdotool click 1\n"
                   "look detail\n";
        run.looks = {{"table", LookDarkIn({{80, 92, 140, 108, "the group's title", 10},
                                           {105, 228, 160, 242, "the power department", 10}})},
                     {"detail", LookDarkIn(kPlantDetailTexts)}};
        const sGameRunResult ran = RunGame(run);
        sPlantDetailPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.read = result.table.Read(ran.folder / "table.ppm") &&
                      result.detail.Read(ran.folder / "detail.ppm");
        return result;
    }();
    return play;
}
const bool kPlantDetailPlayPrefetched = PrefetchPlay([] { PlantDetailPlay(); });

} // namespace

// The power department's detail, opened from the utilities table, lists the standing plant: in
// the load column the figures the power simulator reports for it, where the table showed nothing,
// and its cost beside them.
TEST(PlayTest, ThePowerDetailShowsThePlantsLoad)
{
    const sPlantDetailPlay& play = PlantDetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.detail.width, 640u);
    EXPECT_EQ(PlayDarkPixels(play.table, 205, 228, 260, 242), 0u);
    // The detail is 620 wide, as its background pictures are, and centred.
    EXPECT_GT(PlayDarkPixels(play.detail, 155, 228, 210, 242), 10u) << "the load figures";
    EXPECT_GT(PlayDarkPixels(play.detail, 325, 228, 356, 242), 10u) << "the cost";
    EXPECT_GT(PlayDarkPixels(play.detail, 155, 210, 190, 222), 10u) << "the load caption";
    ExpectCleanRun(play.log, play.errors);
}

// The utilities table names its group in the title and each department in its row, and the power
// department's detail has the department's name for its title.
TEST(PlayTest, TheUtilitiesTableAndThePowerDetailShowTheirNames)
{
    const sPlantDetailPlay& play = PlantDetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.table.width, 640u);
    EXPECT_GT(PlayDarkPixels(play.table, 80, 92, 140, 108), 10u) << "the group's title";
    EXPECT_GT(PlayDarkPixels(play.table, 105, 228, 160, 242), 10u) << "the power department";
    EXPECT_GT(PlayDarkPixels(play.detail, 30, 164, 80, 180), 10u) << "the detail's title";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Started with the software renderer chosen, the player picks the hardware one in the region
// screen's graphic options: OK shows the confirmation instead of the options, and Apply saves
// the choice, marked for new recommended options at the next start.
struct sRendererPlay
{
    sGameRunResult run;
    std::vector<std::string> snapshots;
    std::vector<Uint8> settings;
    sScreen options;
    sScreen confirming;
    sScreen applied;
    bool read = false;
};

// The pixels of the area that are not the graphic options' fill.
size_t NotOptionsFill(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    size_t other = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = left; x < right; ++x)
            other += screen.At(x, y) != kPlayRegionDialogFill;
    return other;
}

// The graphic options' renderer buttons, where the confirmation's text stands once they are gone.
size_t RendererButtons(const sScreen& screen)
{
    return NotOptionsFill(screen, 200, 250, 400, 274);
}

sRendererPlay& RendererPlay()
{
    static sRendererPlay play = []
    {
        const fs::path seed = PlayFolder("vh-play-renderer-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        cVYRPreferences preferences;
        preferences.SetTipsCheckButton(false);
        cVYRGraphicOptions graphics = preferences.GetGraphicOptions();
        graphics.SetFirstTime(false);
        graphics.SetOption(eVYRGraphicOption::kRenderer, 0);
        preferences.SetGraphicOptions(graphics);
        const Uint8* bytes = preferences.GetBytes();
        WritePlaySettings(seed / "Varnholt 4.cfg",
                          std::vector<Uint8>(bytes, bytes + cVYRPreferences::kSize));
        sGameRun run{.folderName = "vh-play-renderer",
                     .environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\""};
        // As in the tips' run, each click's dialog runs from the frame's own loop.
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  coroutine.yield() vyrapp.GameDelay(\"frames\", 10) coroutine.yield()\n"
                  "  return tostring(r) end\n"
                  // The shell's shot of the stage, told by its file, comes before the next press.
                  "local function look(stage, name)\n"
                  "  vyrapp.TakeSnapshot(stage .. name .. \".bmp\", 0, 0, 64, 48)\n"
                  "  while not io.open(stage .. \"go\") do coroutine.yield() end\n"
                  "end\n"
                  "local opened = press(\"0x098f4f6c\")\n"
                  "local hardware = press(\"0x6a57da57\")\n"
                  "look(\"options_\", opened .. \"_\" .. hardware)\n"
                  "local accepted = press(\"0xea57da59\")\n"
                  "look(\"confirming_\", accepted)\n"
                  "local applied = press(\"0xea57da6f\")\n"
                  "look(\"applied_\", applied)\n";
        run.body =
            "wait_started\n"
            "wait_file 'options_*.bmp'; look options; touch \"$folder/options_go\"\n"
            "wait_file 'confirming_*.bmp'; look confirming; touch \"$folder/confirming_go\"\n"
            "wait_file 'applied_*.bmp'; look applied; touch \"$folder/applied_go\"\n";
        run.looks = {
            {"options", LookAbove("pixels of the renderer buttons", RendererButtons, 1000)},
            {"confirming",
             LookAll(
                 {LookBelow("pixels of the renderer buttons", RendererButtons, 1),
                  LookAbove(
                      "dark pixels of the confirmation's text",
                      [](const sScreen& shot) { return DarkPixels(shot, 36, 80, 600, 170); }, 300),
                  LookPixel({25, 455}, kPlayRegionDialogFill)})},
            {"applied", LookPixel({25, 455}, kPlayRegionDialogFill, false)}};
        sRendererPlay made;
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        const fs::path& folder = made.run.folder;
        made.snapshots = PlaySnapshotNames(folder);
        made.settings = ReadPlaySettings(made.run.user / "Varnholt 4.cfg");
        made.read = made.options.Read(folder / "options.ppm") &&
                    made.confirming.Read(folder / "confirming.ppm") &&
                    made.applied.Read(folder / "applied.ppm");
        return made;
    }();
    return play;
}
const bool kRendererPlayPrefetched = PrefetchPlay([] { RendererPlay(); });

} // namespace

// Another renderer chosen, OK shows the confirmation in the options' place; Apply closes the
// dialog and saves the renderer with new recommended options due at the next start.
TEST(PlayTest, ANewRendererInTheGraphicOptionsAsksForConfirmationBeforeItIsSaved)
{
    sRendererPlay& play = RendererPlay();
    SKIP_UNLESS_PLAYED(play.run);
    EXPECT_EQ(play.snapshots,
              (std::vector<std::string>{"applied_0.bmp", "confirming_0.bmp", "options_0_0.bmp"}))
        << play.run.log;
    ASSERT_TRUE(play.read) << play.run.log;
    // The renderer's two buttons, and where the confirmation's text stands.
    EXPECT_GT(NotOptionsFill(play.options, 200, 250, 400, 274), 1000u) << "the renderer buttons";
    EXPECT_EQ(NotOptionsFill(play.confirming, 200, 250, 400, 274), 0u) << "the options are gone";
    EXPECT_GT(DarkPixels(play.confirming, 36, 80, 600, 170), 300u) << "the confirmation's text";
    EXPECT_EQ(play.confirming.At(25, 455), kPlayRegionDialogFill) << "the dialog stays";
    EXPECT_NE(play.applied.At(25, 455), kPlayRegionDialogFill) << "Apply closed it";
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << play.run.log;
    EXPECT_EQ(play.settings[kPlayGraphicsAt + Uint32(eVYRGraphicOption::kRenderer)], 1)
        << "the hardware renderer";
    EXPECT_EQ(play.settings[kPlayGraphicsAt], 1) << "new recommended options at the next start";
    ExpectCleanRun(play.run.log, play.run.errors);
}

// The power department's detail draws the standing plant's name in its row, under the column's
// caption.
TEST(PlayTest, ThePowerDetailDrawsThePlantsName)
{
    const sPlantDetailPlay& play = PlantDetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.detail.width, 640u);
    EXPECT_GT(PlayDarkPixels(play.detail, 28, 228, 110, 244), 20u) << "the plant's name";
    EXPECT_GT(PlayDarkPixels(play.detail, 28, 210, 110, 222), 10u) << "the column's caption";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The power plant's row in the power department's detail as above, with the camera first sent
// far from the plant; then a click on the plant's name, and Escape twice to close the detail and
// the table. Where the camera looks is read through the net command port before the budget
// opens and after the dialogs closed.
const sGameRunResult& PlantCameraRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-plant-camera",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true,
                     .netPort = true};
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.SetCityEstablished(true)\n"
                  "local lot = vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 50, 50)\n"
                  "vyrapp.TakeSnapshot(\"away_\" .. lot .. \".bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"budget.go\") do coroutine.yield() end\n"
                  "press(65)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"table.bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac508\")\n"
                  "vyrapp.TakeSnapshot(\"closed.bmp\", 0, 0, 64, 48)\n";
        // Once the dialogs are closed the camera is asked until it has come to the plant's lot.
        run.body = "target() {\n"
                   "  ask 'GetViewTarget\\n' \"$folder/$1.txt\" 60\n"
                   "}\n"
                   "at_plant() {\n"
                   "  target there; seen=\"the camera at $(cat \"$folder/there.txt\")\"\n"
                   "  awk '$1 == 0 && $2 >= 22 * 16 && $2 <= 25 * 16 && $4 >= 16 * 16 && "
                   "$4 <= 19 * 16 { found = 1 } END { exit !found }' \"$folder/there.txt\"\n"
                   "}\n"
                   "wait_file 'away_*.bmp'\n"
                   "target away\n"
                   "touch \"$folder/budget.go\"\n"
                   "wait_file table.bmp\n"
                   "look table\n"
                   "xdotool mousemove 88 234; sleep 0.5\n"
                   "xdotool click 1\n"
                   "look detail\n"
                   "xdotool mousemove 60 236; sleep 0.5\n"
                   "xdotool click 1; sleep 0.5\n"
                   "look moved detail\n"
                   "xdotool key Escape; sleep 1\n"
                   "xdotool key Escape\n"
                   "wait_file closed.bmp\n"
                   "shoot closed\n"
                   "await '' 'the camera at the plant' at_plant\n";
        run.looks = {{"table", LookDarkIn({{105, 228, 160, 242, "the power department", 10}})},
                     {"detail", LookDarkIn({{28, 228, 110, 244, "the plant's name", 20}})}};
        return RunGame(run);
    }();
    return result;
}
const bool kPlantCameraRunPrefetched = PrefetchPlay([] { PlantCameraRun(); });

} // namespace

// A click on the plant's name in the power department's detail sends the camera from far away
// to the plant's lot (3 by 3 cells from cell 22, 16); the dialogs stay open until closed.
TEST(PlayTest, AClickOnABuildingsNameInTheDepartmentDetailMovesTheCameraThere)
{
    const sGameRunResult& result = PlantCameraRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen detail, moved;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"detail", &detail}, {"moved", &moved}}));
    EXPECT_GT(PlayDarkPixels(detail, 28, 228, 110, 244), 20u) << "the plant's name";
    EXPECT_GT(PlayDarkPixels(moved, 28, 228, 110, 244), 20u) << "the detail stays open";
    const std::optional<std::array<float, 3>> from =
        ViewTarget(ReadAll(result.folder / "away.txt"));
    const std::optional<std::array<float, 3>> to = ViewTarget(ReadAll(result.folder / "there.txt"));
    ASSERT_TRUE(from && to) << ReadAll(result.folder / "away.txt") << "\n"
                            << ReadAll(result.folder / "there.txt") << "\n"
                            << result.log;
    EXPECT_EQ((*from)[0], 808.0f);
    EXPECT_EQ((*from)[2], 808.0f);
    EXPECT_GE((*to)[0], 22 * 16.0f) << (*to)[0];
    EXPECT_LE((*to)[0], 25 * 16.0f) << (*to)[0];
    EXPECT_GE((*to)[2], 16 * 16.0f) << (*to)[2];
    EXPECT_LE((*to)[2], 19 * 16.0f) << (*to)[2];
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The police and fire table of an empty city, one row and slider a department: as it opens,
// once the police slider's thumb is dragged to the left, and opened again after Cancel.
struct sCancelDetailPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<std::string> snapshots;
    sScreen opened;
    sScreen dragged;
    sScreen again;
    bool read = false;
};

// The table's sliders as the 640 by 480 screen has them: from x 320, 110 wide, a line through
// the upper half of each of the rows of fire, police and jails, which the thumb's near-white face
// crosses. Cancel's middle.
constexpr Uint32 kPlayTableSliderLeft = 320, kPlayTableSliderRight = 430;
constexpr Uint32 kPlayTableRowFire = 213, kPlayTableRowPolice = 231, kPlayTableRowJails = 249;
constexpr std::pair<Uint32, Uint32> kPlayTableCancel = {475, 316};

// The department table's paper.
constexpr Uint32 kPlayTablePaper = 0xf9f1d8;

// The left edge of the slider's thumb on the row, or 0 when the row shows none: the first
// pixel of its near-white face, light in every channel where the paper is yellower.
Uint32 PlayThumbLeft(const sScreen& screen, Uint32 row)
{
    for (Uint32 x = kPlayTableSliderLeft; x < kPlayTableSliderRight; ++x)
    {
        const Uint32 rgb = screen.At(x, row);
        if ((rgb >> 16 & 0xff) >= 0xec && (rgb >> 8 & 0xff) >= 0xec && (rgb & 0xff) >= 0xec)
            return x;
    }
    return 0;
}

const sCancelDetailPlay& CancelDetailPlay()
{
    static const sCancelDetailPlay play = []
    {
        const auto at = [](Uint32 x, Uint32 y)
        { return std::to_string(x) + " " + std::to_string(y); };
        sGameRun run{.folderName = "vh-play-detail-cancel",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true};
        // The table's run holds the script until Cancel ends it; the script then opens the
        // table again.
        run.lua = "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "press(65)\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"opening.bmp\", 0, 0, 64, 48)\n"
                  "local cancelled = press(\"0xaa3ac506\")\n"
                  "vyrapp.TakeSnapshot(\"closed_\" .. cancelled .. \".bmp\", 0, 0, 64, 48)\n"
                  "press(\"0xaa3ac506\")\n";
        const std::string thumb = at(406, kPlayTableRowPolice);
        run.body = "wait_file opening.bmp\n"
                   "look opened\n"
                   "xdotool mousemove " +
                   thumb +
                   "; sleep 0.5\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "xdotool mousemove " +
                   at(390, kPlayTableRowPolice) +
                   "; sleep 0.2\n"
                   "xdotool mousemove " +
                   at(365, kPlayTableRowPolice) +
                   "; sleep 0.2\n"
                   "xdotool mousemove " +
                   at(345, kPlayTableRowPolice) +
                   "; sleep 0.3\n"
                   "xdotool mouseup 1\n"
                   "look dragged\n"
                   "xdotool mousemove " +
                   at(kPlayTableCancel.first, kPlayTableCancel.second) +
                   "; sleep 0.5; xdotool click 1\n"
                   "wait_file 'closed_*.bmp'\n"
                   "look again\n";
        const tPlayLook open = LookPixel({450, 160}, kPlayTablePaper);
        const auto policeThumb = [](const sScreen& shot)
        { return PlayThumbLeft(shot, kPlayTableRowPolice); };
        run.looks = {
            {"opened", LookAll({open, LookAbove("the police thumb's left", policeThumb, 380)})},
            {"dragged",
             [policeThumb](const sScreen& shot, const fs::path& folder, std::string& seen)
             {
                 const sScreen opened = EarlierShot(folder, "opened");
                 seen = "the police thumb at " + std::to_string(policeThumb(shot));
                 return opened.width && policeThumb(shot) > 0 &&
                        policeThumb(shot) + 30 < policeThumb(opened);
             }},
            {"again", LookAll({open, [policeThumb](const sScreen& shot, const fs::path& folder,
                                                   std::string& seen)
                               {
                                   const sScreen opened = EarlierShot(folder, "opened");
                                   seen =
                                       "the police thumb at " + std::to_string(policeThumb(shot));
                                   return opened.width && policeThumb(shot) == policeThumb(opened);
                               }})}};
        const sGameRunResult ran = RunGame(run);
        sCancelDetailPlay result;
        result.skipped = ran.skipped;
        if (!result.skipped.empty())
            return result;
        result.log = ran.log;
        result.errors = ran.errors;
        result.read = result.opened.Read(ran.folder / "opened.ppm") &&
                      result.dragged.Read(ran.folder / "dragged.ppm") &&
                      result.again.Read(ran.folder / "again.ppm");
        result.snapshots = PlaySnapshotNames(ran.folder);
        return result;
    }();
    return play;
}
const bool kCancelDetailPlayPrefetched = PrefetchPlay([] { CancelDetailPlay(); });

// The pixels of the slider picture's groove floor on the table's slider column between the rows.
size_t PlayGroovePixels(const sScreen& screen, Uint32 top, Uint32 bottom)
{
    constexpr Uint32 kGrooveFloor = 0x8fb07a;
    size_t groove = 0;
    for (Uint32 y = top; y < bottom; ++y)
        for (Uint32 x = kPlayTableSliderLeft; x < kPlayTableSliderRight; ++x)
            groove += NearColour(screen.At(x, y), kGrooveFloor);
    return groove;
}

} // namespace

// In the police and fire table a dragged slider funds its department at once; Cancel ends the
// table's run and puts the funding back, so the table opened again shows the police slider where
// it was.
TEST(PlayTest, CancelInTheDepartmentTablePutsTheFundingBack)
{
    const sCancelDetailPlay& play = CancelDetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, (std::vector<std::string>{"closed_0.bmp", "opening.bmp"}));
    const Uint32 before = PlayThumbLeft(play.opened, kPlayTableRowPolice);
    ASSERT_GT(before, 380u) << "the police slider near its right end";
    const Uint32 dragged = PlayThumbLeft(play.dragged, kPlayTableRowPolice);
    EXPECT_GT(dragged, 0u);
    EXPECT_LT(dragged + 30, before) << "the thumb follows the drag";
    EXPECT_EQ(PlayThumbLeft(play.again, kPlayTableRowPolice), before) << "Cancel put it back";
    for (Uint32 row : {kPlayTableRowFire, kPlayTableRowJails})
        for (const sScreen* screen : {&play.dragged, &play.again})
            EXPECT_EQ(PlayThumbLeft(*screen, row), PlayThumbLeft(play.opened, row)) << row;
    ExpectCleanRun(play.log, play.errors);
}

// The department table marks full funding on each slider with its 100 % tick, where the thumb of
// a fully funded department stands: once the police thumb is dragged away the tick shows there,
// a green post across the track, with the paper on both sides.
TEST(PlayTest, TheDepartmentTableMarksFullFundingWithATick)
{
    const sCancelDetailPlay& play = CancelDetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    const auto green = [](Uint32 rgb)
    {
        const int r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
        return g > r + 0x10 && g > b + 0x10;
    };
    // The thumb's face starts just right of its dark edge, which covers the tick.
    const Uint32 full = PlayThumbLeft(play.opened, kPlayTableRowPolice);
    ASSERT_GT(full, 380u);
    const Uint32 tick = full - 2;
    const Uint32 row = kPlayTableRowPolice;
    for (Uint32 y = row - 3; y <= row + 10; ++y)
        EXPECT_TRUE(green(play.dragged.At(tick, y)))
            << tick << "," << y << " " << std::hex << play.dragged.At(tick, y);
    // Above the track only the tick is drawn: not the thumb, which has gone.
    for (Uint32 x : {tick - 3, tick + 3})
        EXPECT_FALSE(green(play.dragged.At(x, row - 2)))
            << x << " " << std::hex << play.dragged.At(x, row - 2);
}

namespace
{

// An established city at full speed opens the police and fire table, which the player leaves
// open for three hundred of the game's frames, as the net command port counts them, before
// pressing Cancel; the snapshots are named after the days that passed while it was open, and in
// as many frames at full speed once it is closed.
struct sStillPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<std::string> snapshots;
    // The screen while the table is open, and at the end once it is closed.
    sScreen table;
    sScreen closed;
    bool read = false;
};

const sStillPlay& StillPlay()
{
    static const sStillPlay play = []
    {
        sGameRun run{.folderName = "vh-play-detail-still",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true,
                     .netPort = true};
        // The table's run holds the script from the frame after the click until Cancel ends
        // it, so that the date read before the click and after the run brackets the table's
        // time, and a frame at most besides.
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "local function date() local _, d = vyrapp.GetSimulationDate(\"number\")\n"
            "  return d end\n"
            "local function frames() local _, n = vyrapp.GetFrameCount()\n"
            "  return n end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.SetCityEstablished(true)\n"
            "vyrapp.ZurSpeedFast()\n"
            "press(65)\n"
            "press(\"0xaa3ac40e\")\n"
            "vyrapp.TakeSnapshot(\"opening.bmp\", 0, 0, 64, 48)\n"
            "local opened, first = date(), frames()\n"
            "vyrapp.KWWinClickButton(\"0xaa3ac506\", 0)\n"
            "vyrapp.GameDelay(\"frames\", 1)\n"
            "local closed, held = date(), frames() - first\n"
            "vyrapp.TakeSnapshot(\"open_\" .. tostring(closed - opened) .. \".bmp\", 0, 0, 64, "
            "48)\n"
            "vyrapp.GameDelay(\"frames\", held)\n"
            "vyrapp.TakeSnapshot(\"after_\" .. tostring(date() - closed) .. \".bmp\", 0, 0, "
            "64, 48)\n";
        run.body = "frame() { ask 'GetFrameCount\\n' \"$folder/$1.txt\" 60; awk '{ print $2 }' "
                   "\"$folder/$1.txt\"; }\n"
                   "held() { local now; now=$(frame now); seen=\"frame $now\"; [ \"${now:-0}\" -ge "
                   "$((start + 300)) ]; }\n"
                   "wait_file opening.bmp\n"
                   "look table\n"
                   "start=$(frame start)\n"
                   "await '' 'three hundred frames with the table open' held\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayTableCancel.first) + " " +
                   std::to_string(kPlayTableCancel.second) +
                   "; sleep 0.5; xdotool click 1\n"
                   "wait_file 'after_*.bmp'\n"
                   "look screen\n";
        run.looks = {{"table", LookPixel({450, 160}, kPlayTablePaper)},
                     {"screen", LookPixel({450, 160}, kPlayTablePaper, false)}};
        const sGameRunResult ran = RunGame(run);
        sStillPlay result;
        if (!TakeRun(result, ran))
            return result;
        for (const fs::directory_entry& entry : fs::directory_iterator(ran.folder))
            if (entry.path().extension() == ".bmp" && entry.path().filename() != "opening.bmp")
                result.snapshots.push_back(entry.path().filename().string());
        result.read = result.table.Read(ran.folder / "table.ppm") &&
                      result.closed.Read(ran.folder / "screen.ppm");
        std::sort(result.snapshots.begin(), result.snapshots.end());
        return result;
    }();
    return play;
}
const bool kStillPlayPrefetched = PrefetchPlay([] { StillPlay(); });

} // namespace

// The simulation stands still while the department table is open, even at full speed: no day
// passes in the seconds before Cancel, where as many seconds afterwards pass weeks.
TEST(PlayTest, TheSimulationStandsStillWhileTheDepartmentTableIsOpen)
{
    const sStillPlay& play = StillPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.snapshots.size(), 2u) << play.log;
    int after = -1, open = -1;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "after_%d.bmp", &after), 1)
        << play.snapshots[0];
    ASSERT_EQ(std::sscanf(play.snapshots[1].c_str(), "open_%d.bmp", &open), 1) << play.snapshots[1];
    // A day may turn in the frame before the table opens and in the one after Cancel, on a
    // loaded machine in one more; the frames the table stays open would pass a fortnight.
    EXPECT_LE(open, 3) << "days passed while the table was open";
    EXPECT_GE(after, 5) << "the clock runs again at full speed once it is closed";
    ASSERT_TRUE(play.read) << play.log;
    EXPECT_EQ(play.table.At(450, 160), 0xf9f1d8u) << "the table is open";
    EXPECT_NE(play.closed.At(450, 160), 0xf9f1d8u) << "the table is closed";
    ExpectCleanRun(play.log, play.errors);
}

// The funding sliders draw the data set's slider picture, which the application gives the window
// builder: each row's track is a sunken green groove the length of the slider.
TEST(PlayTest, TheFundingSlidersDrawTheSliderPicture)
{
    const sCancelDetailPlay& play = CancelDetailPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    for (Uint32 row : {kPlayTableRowFire, kPlayTableRowPolice, kPlayTableRowJails})
    {
        // Two rows of the floor along the track, but under the thumb.
        const size_t groove = PlayGroovePixels(play.opened, row - 8, row + 10);
        EXPECT_GT(groove, 2 * 70u) << row;
        EXPECT_LT(groove, 2 * 110u) << row;
    }
}

namespace
{

// The transportation table of a city with a road: the roads' and the transit's departments with
// their line items.
const sCityPlay& TransportTablePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-transport-table",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
        "press(65)\n"
        "press(\"0xaa3ac40e\")\n"
        "vyrapp.TakeSnapshot(\"table.bmp\", 0, 0, 64, 48)\n"
        "press(\"0xaa3ac505\")\n",
        0, "", "wait_file table.bmp\nlook screen\n",
        {{"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
          {
              bool shown = true;
              for (Uint32 top : {155u, 173u, 191u})
                  shown = shown && PlayDarkPixels(shot, 105, top, 200, top + 12) > 10 &&
                          PlayGroovePixels(shot, top, top + 14) > 2 * 70u;
              for (Uint32 row = 0; row < 6; ++row)
                  shown =
                      shown && PlayDarkPixels(shot, 105, 209 + 18 * row, 200, 221 + 18 * row) > 10;
              seen = "the table's rows not all drawn";
              return shown;
          }}});
    return play;
}
const bool kTransportTablePlayPrefetched = PrefetchPlay([] { TransportTablePlay(); });

} // namespace

// The transportation table: the trips counted on the roads are a cost of the roads, outside
// their funding's rescaling, so the table lists costs only. The seaport's, the airport's and the
// roads' rows carry their sliders; under the roads' row stand its line items, streets, roads,
// highways, avenues, the road trips and the bus stops, without sliders.
TEST(PlayTest, TheTransportationTableNamesItsLineItems)
{
    const sCityPlay& play = TransportTablePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    ASSERT_EQ(play.screen.width, 640u);
    for (Uint32 top : {155u, 173u, 191u})
    {
        EXPECT_GT(PlayDarkPixels(play.screen, 105, top, 200, top + 12), 10u) << "a row at " << top;
        EXPECT_GT(PlayGroovePixels(play.screen, top, top + 14), 2 * 70u) << "a slider at " << top;
    }
    for (Uint32 row = 0; row < 6; ++row)
    {
        const Uint32 top = 209 + 18 * row;
        EXPECT_GT(PlayDarkPixels(play.screen, 105, top, 200, top + 12), 10u) << "item " << row + 1;
        EXPECT_EQ(PlayGroovePixels(play.screen, top, top + 14), 0u) << "item " << row + 1;
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The budget window's tax dialog held open: the script presses the Mayor panel's budget button,
// the detailed panel's More and its Taxes, and the dialog's modal run keeps the script there.
const sCityPlay& TaxDialogPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-tax-dialog",
                      "local function press(id) vyrapp.KWWinClickButton(id, 0)\n"
                      "  vyrapp.GameDelay(\"frames\", 10) end\n"
                      "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                      "vyrapp.GameDelay(\"time\", 1000)\n"
                      "press(65)\n"
                      "press(\"0xaa3ac40e\")\n"
                      "press(\"0xaa3ac500\")\n",
                      0, "",
                      // The dialog over the city view with its spinners and Accept, however long
                      // a loaded machine takes.
                      "look screen\n", {{"screen", LookTaxDialog()}});
    return play;
}
const bool kTaxDialogPlayPrefetched = PrefetchPlay([] { TaxDialogPlay(); });

} // namespace

// The tax dialog's controls draw the window builder's pictures of the data set: each of the
// twelve rates' spinners shows the picture's up arrow over its down arrow, a triangle on a face
// of two bevel rings (the plain spinner draws bare boxes of one ring), and Accept is the button
// picture's normal frame stretched: two rings round the plain button's face.
TEST(PlayTest, TheTaxDialogsSpinnersAndButtonsDrawTheControlPictures)
{
    const sCityPlay& play = TaxDialogPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The dialog stands at (120, 20); the spinners' arrows, 16 by 8, at x 252 of it, the first
    // rate's up arrow one pixel under its top at 52, the rows 24 apart.
    constexpr Uint32 kArrowLeft = 372, kFirstArrowTop = 73, kRowStep = 24;
    const auto darkInRow = [&](Uint32 y)
    {
        Uint32 dark = 0;
        for (Uint32 x = kArrowLeft; x < kArrowLeft + 16; ++x)
            dark += (screen.At(x, y) & 0x808080) == 0;
        return dark;
    };
    for (Uint32 rate = 0; rate < 12; ++rate)
    {
        SCOPED_TRACE(rate);
        const Uint32 up = kFirstArrowTop + kRowStep * rate, down = up + 10;
        for (const auto& [x, y, rgb] : {std::tuple{kArrowLeft, up, 0xf8f8f8u},
                                        {kArrowLeft + 1, up + 1, 0xdcdcdcu},
                                        {kArrowLeft, down, 0xf8f8f8u},
                                        {kArrowLeft + 1, down + 1, 0xdcdcdcu}})
            EXPECT_EQ(screen.At(x, y), rgb) << x << "," << y << " " << std::hex << screen.At(x, y);
        // The triangles: widening downwards for up, narrowing for down.
        const std::vector<Uint32> widening{1, 3, 5, 7}, narrowing{7, 5, 3, 1};
        std::vector<Uint32> upRows, downRows;
        for (Uint32 row = 2; row < 6; ++row)
        {
            upRows.push_back(darkInRow(up + row));
            downRows.push_back(darkInRow(down + row));
        }
        EXPECT_EQ(upRows, widening);
        EXPECT_EQ(downRows, narrowing);
    }
    // Accept: (250, 416) to (330, 442) of the dialog.
    for (const auto& [x, y, rgb] : {std::tuple{370u, 442u, 0xf8f8f8u},
                                    {371u, 442u, 0xdcdcdcu},
                                    {372u, 442u, 0xc0c0c0u},
                                    {449u, 442u, 0x888888u},
                                    {448u, 442u, 0xa4a4a4u},
                                    {380u, 436u, 0xf8f8f8u},
                                    {380u, 437u, 0xdcdcdcu},
                                    {380u, 461u, 0x888888u},
                                    {380u, 460u, 0xa4a4a4u}})
        EXPECT_EQ(screen.At(x, y), rgb) << x << "," << y << " " << std::hex << screen.At(x, y);
    EXPECT_GT(PlayDarkPixels(screen, 380, 440, 440, 458), 20u) << "Accept's caption";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The debugger windows' fill; the script list's View button, and the script view's Watch button.
constexpr Uint32 kDebuggerFill = 0xd4d8cc;
constexpr std::pair<Uint32, Uint32> kDebuggerListView{348, 334};
constexpr std::pair<Uint32, Uint32> kDebuggerViewWatch{487, 448};
// The close boxes of the script view and of the list.
constexpr std::pair<Uint32, Uint32> kDebuggerViewClose{625, 13};
constexpr std::pair<Uint32, Uint32> kDebuggerListClose{384, 33};

// The script debugger's windows on the smallest screen, by keys and mouse: Control+X and the
// command typed into its dialog open the script list, where the run's own script, which goes
// on a frame at a time, is the selected row; the View button opens its script view and the
// view's Watch button the watch panel. The script view and the list are then closed with
// their close boxes, and Control+X opens the dialog again at once. The screen is shot at each
// step.
const sGameRunResult& ScriptDebuggerRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-script-debugger",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        // A yield waits one frame and leaves the game's input to the player.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "local frames = 0\n"
                  "while true do\n"
                  "  frames = frames + 1\n"
                  "  coroutine.yield()\n"
                  "end\n";
        run.body = PlayCheatFunction() +
                   "click() { xdotool mousemove $1 $2; sleep 0.3; xdotool click 1; }\n"
                   "wait_started\n"
                   "wait_city city\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "cheat ShowScriptListWin\n"
                   "look list\n"
                   "click " +
                   ScreenPoint(kDebuggerListView) +
                   "\n"
                   "look view\n"
                   "click " +
                   ScreenPoint(kDebuggerViewWatch) +
                   "\n"
                   "look watch\n"
                   "click " +
                   ScreenPoint(kDebuggerViewClose) +
                   "\n"
                   "sleep 1; click " +
                   ScreenPoint(kDebuggerListClose) +
                   "\n"
                   "xdotool mousemove 320 200\n"
                   "look closed\n" +
                   ControlKeyUntil("x", std::string("look again ") + kPlayCheatDialogLook) +
                   "xdotool key Escape\n"
                   "look gone " +
                   kPlayCheatClosedLook + "\n";
        run.looks = {
            {"list", LookPixel({24, 200}, kDebuggerFill)},
            {"view", LookAll({LookPixel({320, 300}, kDebuggerFill),
                              LookPixel({kDebuggerViewWatch.first, 466}, kDebuggerFill)})},
            {"watch", LookAll({LookPixel({344, 300}, kDebuggerFill),
                               LookAboveSince(
                                   "view", "changed pixels of the watch panel's title bar",
                                   [](const sScreen& shot, const sScreen& view)
                                   { return PlayChangedPixels(shot, view, 480, 229, 481, 230); },
                                   0)})},
            {"closed", LookAll({LookPixel({24, 200}, kDebuggerFill, false),
                                LookPixel({320, 300}, kDebuggerFill, false)})}};
        return RunGame(run);
    }();
    return result;
}
const bool kScriptDebuggerRunPrefetched = PrefetchPlay([] { ScriptDebuggerRun(); });

} // namespace

// The debugger's windows open by keys and mouse on the 640 x 480 screen, each in its own fill
// and inside the screen: the list, over it the script view whose buttons lie on the screen, and
// the watch panel with its title bar over the view. Closing them gives the keys back to the
// city, and Control+X opens the cheat-code dialog again without a click.
TEST(PlayTest, ControlXOpensTheScriptListAndItsViewOpensTheWatchPanelByMouse)
{
    const sGameRunResult& play = ScriptDebuggerRun();
    SKIP_UNLESS_PLAYED(play);
    sScreen list, view, watch, closed, again;
    for (const auto& [screen, name] : {std::pair{&list, "list"},
                                       {&view, "view"},
                                       {&watch, "watch"},
                                       {&closed, "closed"},
                                       {&again, "again"}})
        ASSERT_TRUE(screen->Read(play.folder / (std::string(name) + ".ppm"))) << name << play.log;
    EXPECT_EQ(list.At(24, 200), kDebuggerFill) << "the list's fill\n" << Hex(list.At(24, 200));
    EXPECT_EQ(view.At(320, 300), kDebuggerFill) << "the view's fill";
    EXPECT_EQ(view.At(kDebuggerViewWatch.first, 466), kDebuggerFill) << "below its buttons";
    EXPECT_EQ(watch.At(344, 300), kDebuggerFill) << "the watch panel's fill";
    EXPECT_NE(watch.At(480, 229), view.At(480, 229)) << "the watch panel's title bar";
    EXPECT_NE(closed.At(24, 200), kDebuggerFill) << "the list closed";
    EXPECT_NE(closed.At(320, 300), kDebuggerFill) << "the view closed";
    EXPECT_NE(again.At(100, 20), closed.At(100, 20)) << "the cheat-code dialog opened again";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A point of the watch panel's title bar, over the script view, and one of the view's fill below
// its buttons, where the list does not reach.
constexpr std::pair<Uint32, Uint32> kDebuggerWatchTitle{480, 229};
constexpr std::pair<Uint32, Uint32> kDebuggerViewBelow{487, 466};

// The script debugger's windows on a 1024 x 768 screen: the list opened through the cheat-code
// dialog, its View button where the list stands, and the view's Watch button where the view
// stands. Each window is shot once its fill, or the watch panel's title bar, shows where it is
// looked for.
const sGameRunResult& TallDebuggerRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-tall-debugger",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .screen = "1024x768x24"};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "while true do\n"
                  "  coroutine.yield()\n"
                  "end\n";
        run.body = PlayCheatFunction() +
                   "wait_started\n"
                   "wait_city city\n"
                   "xdotool mousemove 500 380; sleep 0.5\n"
                   "cheat ShowScriptListWin\n" +
                   WaitFor("list", Centred({24, 200}), kDebuggerFill, "!=") +
                   ClickAt(Centred(kDebuggerListView), "") +
                   WaitFor("view", Centred(kDebuggerViewBelow), kDebuggerFill, "!=") +
                   ClickAt(Centred(kDebuggerViewWatch), "") +
                   "watch_shown() {\n"
                   "  shoot watch || return 1\n"
                   "  seen=\"the watch title's place as the view showed it\"\n"
                   "  [ \"$(pixel watch " +
                   ScreenPoint(Centred(kDebuggerWatchTitle)) + ")\" != \"$(pixel view " +
                   ScreenPoint(Centred(kDebuggerWatchTitle)) +
                   ")\" ]\n"
                   "}\n"
                   "await watch \"the watch window\" watch_shown\n";
        return RunGame(run);
    }();
    return result;
}
const bool kTallDebuggerRunPrefetched = PrefetchPlay([] { TallDebuggerRun(); });

} // namespace

// On a larger screen the debugger's windows stand in its middle as they stand on the smallest
// one, each over the one it came from: none is left in the top left corner.
TEST(PlayTest, OnALargerScreenTheScriptDebuggerStandsInItsMiddle)
{
    const sGameRunResult& run = TallDebuggerRun();
    SKIP_UNLESS_PLAYED(run);
    // A point of each window's fill, and a point that the window would cover where its layout
    // alone puts it but not once it stands in the middle.
    const struct
    {
        const char* shot;
        std::pair<Uint32, Uint32> point;
        std::pair<Uint32, Uint32> corner;
    } cases[] = {{"list", {24, 200}, {100, 100}}, {"view", kDebuggerViewBelow, {100, 100}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shot);
        sScreen screen;
        ASSERT_TRUE(screen.Read(run.folder / (std::string(c.shot) + ".ppm"))) << run.log;
        ASSERT_EQ(screen.width, 1024u);
        const auto [x, y] = Centred(c.point);
        EXPECT_EQ(screen.At(x, y), kDebuggerFill) << Hex(screen.At(x, y));
        EXPECT_NE(screen.At(c.corner.first, c.corner.second), kDebuggerFill)
            << "left where the layout alone puts it";
    }
    // The watch panel's title bar stands over the view where it stands on the smallest screen,
    // once both are in the middle.
    sScreen view, watch;
    ASSERT_NO_FATAL_FAILURE(ReadShots(run, {{"view", &view}, {"watch", &watch}}));
    const auto [tx, ty] = Centred(kDebuggerWatchTitle);
    EXPECT_NE(watch.At(tx, ty), view.At(tx, ty)) << "the title bar";
    const auto [fx, fy] = Centred({344, 300});
    EXPECT_EQ(watch.At(fx, fy), kDebuggerFill) << "the watch panel's fill";
    ExpectCleanRun(run.log, run.errors);
}

namespace
{

// On the full HD screen the layouts drawn for 640 x 480 stand 640 pixels right and 300 down.
constexpr Uint32 kPlayWideOffsetX = 640, kPlayWideOffsetY = 300;
constexpr std::pair<Uint32, Uint32> WideCentred(std::pair<Uint32, Uint32> point)
{
    return {point.first + kPlayWideOffsetX, point.second + kPlayWideOffsetY};
}
// The control bar's Mayor and Options tabs, the Options panel's and the Mayor panel's buttons
// on the full HD screen: the bar and its panels keep to its bottom left.
constexpr std::pair<Uint32, Uint32> kPlayWideOptionsTab = {221, 1050};
constexpr std::pair<Uint32, Uint32> kPlayWideMayorTab = {101, 1050};
constexpr std::pair<Uint32, Uint32> kPlayWidePlayOptions = {72, 980};
constexpr std::pair<Uint32, Uint32> kPlayWideAudioOptions = {72, 1008};
constexpr std::pair<Uint32, Uint32> kPlayWideGraphicOptions = {200, 1008};
constexpr std::pair<Uint32, Uint32> kPlayWideBudgetButton = {37, 1015};
// A point of the budget window's summary panel as its layout draws it, and its Taxes button.
constexpr std::pair<Uint32, Uint32> kPlayBudgetPanelPoint = {140, 200};
constexpr std::pair<Uint32, Uint32> kPlayBudgetTaxes = {53, 182};
// The play options' About button; the information page beside the options' panel, 400 by 300
// from 8 pixels right of it, and a point of its fill below its text.
constexpr std::pair<Uint32, Uint32> kPlayOptionsAbout = {73, 434};
constexpr Uint32 kPlayInfoLeft = kPlayWideOffsetX + 640 + 8, kPlayInfoTop = kPlayWideOffsetY;
constexpr std::pair<Uint32, Uint32> kPlayInfoFill = {kPlayInfoLeft + 200, kPlayInfoTop + 280};
constexpr Uint32 kPlayInfoPageFill = 0xecf0e2;
// The script list drawn at (20, 20) of the small screen, 380 wide, and its Load button; the
// file browser, at (200, 200) of the small screen, 400 by 240, comes out from under its right.
constexpr std::pair<Uint32, Uint32> kPlayScriptListLoad = {70, 334};
constexpr Uint32 kPlayScriptListRight = kPlayWideOffsetX + 400;
// A point of the tax rates' fill below its totals, the dialog 440 by 450 from 8 pixels right
// of the summary panel, level with its top.
constexpr Uint32 kPlayTaxesLeft = kPlayWideOffsetX + 288 + 8, kPlayTaxesTop = kPlayWideOffsetY + 8;
constexpr std::pair<Uint32, Uint32> kPlayTaxesFill = {kPlayTaxesLeft + 150, kPlayTaxesTop + 442};

// The pixels of the file browser right of the script list that differ from the earlier shot.
size_t BesideTheListChanged(const sScreen& shot, const sScreen& earlier)
{
    return PlayChangedPixels(shot, earlier, kPlayScriptListRight + 10, kPlayWideOffsetY + 220,
                             kPlayScriptListRight + 190, kPlayWideOffsetY + 430);
}

// A first start on a full HD screen that opens an established city: the tips window, the play
// options and their information page, the graphic and audio options, the script list's file
// browser, and the budget window with its tax rates are each shot while they stand. The page,
// then the options under it, and the browser are closed with Escape, and after the options the
// view's keys are tried.
const sGameRunResult& WideDialogsRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-wide-dialogs",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .tips = true,
                     .screen = "1920x1080x24"};
        run.lua = EstablishedCityLua();
        const auto open = [](const char* name, std::pair<Uint32, Uint32> fill, Uint32 colour) {
            return WaitFor(name, WideCentred(fill), colour, "!=") + "sleep 1; shoot " + name + "\n";
        };
        const auto close = [](const char* name, std::pair<Uint32, Uint32> button,
                              std::pair<Uint32, Uint32> fill, Uint32 colour) {
            return ClickAt(WideCentred(button), "") + WaitFor(name, WideCentred(fill), colour, "=");
        };
        run.body =
            PlayCheatFunction() + open("tips", kPlayTipsPage, 0xffffff) +
            close("tips-closed", kPlayTipsClose, kPlayTipsPage, 0xffffff) +
            ClickAt(kPlayWideOptionsTab) + ClickAt(kPlayWidePlayOptions, "") +
            open("play", kPlayOptionsFillPoint, kPlayRegionDialogFill) +
            ClickAt(WideCentred(kPlayOptionsAbout), "") +
            WaitFor("info", kPlayInfoFill, kPlayInfoPageFill, "!=") + "sleep 1; shoot info\n" +
            "xdotool key Escape\n" + WaitFor("info-closed", kPlayInfoFill, kPlayInfoPageFill, "=") +
            "xdotool key Escape\n" +
            WaitFor("play-closed", WideCentred(kPlayOptionsFillPoint), kPlayRegionDialogFill, "=") +
            "view_keys info\n" + ClickAt(kPlayWideGraphicOptions, "") +
            open("graphic", kPlayGraphicOptionsFill, kPlayRegionDialogFill) +
            close("graphic-closed", kPlayGraphicOptionsCancel, kPlayGraphicOptionsFill,
                  kPlayRegionDialogFill) +
            ClickAt(kPlayWideAudioOptions, "") +
            open("audio", kPlayAudioOptionsFill, kPlayRegionDialogFill) +
            close("audio-closed", kPlayAudioOptionsCancel, kPlayAudioOptionsFill,
                  kPlayRegionDialogFill) +
            "xdotool mousemove 960 700; sleep 0.5\n"
            "cheat ShowScriptListWin\n" +
            WaitFor("list", WideCentred({24, 200}), kDebuggerFill, "!=") + "sleep 1; shoot list\n" +
            ClickAt(WideCentred(kPlayScriptListLoad), "") + "look browser\n" +
            "xdotool key Escape\n"
            "look browser-closed\n" +
            ClickAt(WideCentred(kDebuggerListClose)) + ClickAt(kPlayWideMayorTab) +
            ClickAt(kPlayWideBudgetButton, "") +
            open("budget", kPlayBudgetPanelPoint, kPlayDialogFill) +
            ClickAt(WideCentred(kPlayBudgetTaxes), "") +
            WaitFor("taxes", kPlayTaxesFill, kPlayDialogFill, "!=") + "sleep 1; shoot taxes\n";
        run.looks["browser"] = LookAboveSince("list", "changed pixels right of the script list",
                                              BesideTheListChanged, 20000);
        run.looks["browser-closed"] = LookBelowSince(
            "list", "changed pixels right of the script list", BesideTheListChanged, 2000);
        return RunGame(run);
    }();
    return result;
}
const bool kWideDialogsRunPrefetched = PrefetchPlay([] { WideDialogsRun(); });

} // namespace

// On a screen larger than the one the layouts are drawn for, each dialog stands in its middle as
// it stood on the small screen: its fill where the layout puts it once centred, none where the
// layout alone would put it, and none over the screen's top right corner, which only the city
// fills. A dialog opened from another that would hide it stands beside it: the information page
// beside the options' panel, the tax rates beside the budget window; the script list's file
// browser stands as on the small screen, in the middle. Escape takes the page and the browser
// down, and after the page a second Escape takes the options down and leaves the view its keys.
TEST(PlayTest, OnALargerScreenTheDialogsStandInItsMiddle)
{
    const sGameRunResult& run = WideDialogsRun();
    SKIP_UNLESS_PLAYED(run);
    // Each with a point of its fill, and one more near its layout's top left or bottom left,
    // which a dialog left where its layout alone puts it would cover.
    const struct
    {
        const char* shot;
        std::pair<Uint32, Uint32> point;
        std::pair<Uint32, Uint32> corner;
        Uint32 fill;
    } cases[] = {
        {"tips", kPlayTipsPage, {130, 125}, 0xffffff},
        {"play", kPlayOptionsFillPoint, {10, 470}, kPlayRegionDialogFill},
        {"graphic", kPlayGraphicOptionsFill, {25, 455}, kPlayRegionDialogFill},
        {"audio", kPlayAudioOptionsFill, {10, 470}, kPlayRegionDialogFill},
        {"budget", kPlayBudgetPanelPoint, kPlayBudgetPanelPoint, kPlayDialogFill},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shot);
        sScreen screen;
        ASSERT_TRUE(screen.Read(run.folder / (std::string(c.shot) + ".ppm"))) << run.log;
        ASSERT_EQ(screen.width, 1920u);
        const auto [x, y] = WideCentred(c.point);
        EXPECT_TRUE(NearColour(screen.At(x, y), c.fill)) << Hex(screen.At(x, y));
        const auto [cx, cy] = WideCentred(c.corner);
        EXPECT_TRUE(NearColour(screen.At(cx, cy), c.fill)) << Hex(screen.At(cx, cy));
        EXPECT_FALSE(NearColour(screen.At(c.corner.first, c.corner.second), c.fill))
            << "left where the layout alone puts it";
        EXPECT_FALSE(NearColour(screen.At(1900, 12), c.fill)) << "over the whole screen";
    }
    sScreen play, info, list, browser, closed, taxes;
    ASSERT_NO_FATAL_FAILURE(ReadShots(run, {{"play", &play},
                                            {"info", &info},
                                            {"list", &list},
                                            {"browser", &browser},
                                            {"browser-closed", &closed},
                                            {"taxes", &taxes}}));
    // The page beside the options' panel, neither where its layout alone puts it, (120, 90),
    // nor over the panel.
    EXPECT_TRUE(NearColour(info.At(kPlayInfoFill.first, kPlayInfoFill.second), kPlayInfoPageFill));
    EXPECT_EQ(PlayChangedPixels(info, play, 120, 90, 520, 390), 0u) << "the page at 120, 90";
    const auto [pl, pt] = WideCentred({100, 100});
    const auto [pr, pb] = WideCentred({600, 400});
    EXPECT_EQ(PlayChangedPixels(info, play, pl, pt, pr, pb), 0u) << "the page over the panel";
    // The browser in the middle, not at (200, 200), and gone after Escape.
    EXPECT_GT(BesideTheListChanged(browser, list), 20000u);
    EXPECT_EQ(PlayChangedPixels(browser, list, 200, 200, 600, 440), 0u)
        << "the browser at 200, 200";
    EXPECT_LT(BesideTheListChanged(closed, list), 2000u) << "the browser stays after Escape";
    std::map<std::string, size_t> changed = ViewKeysChanged(run);
    for (const char* key : {"in", "out", "right", "left"})
        EXPECT_GT(changed[std::string("info ") + key], 1920u * 1080u / 10)
            << "the view did not move " << key << " after the page and the options\n"
            << ReadAll(run.folder / "view-keys.txt");
    // The tax rates beside the budget window, which shows whole.
    const auto [bx, by] = WideCentred(kPlayBudgetPanelPoint);
    EXPECT_TRUE(NearColour(taxes.At(bx, by), kPlayDialogFill)) << Hex(taxes.At(bx, by));
    EXPECT_TRUE(NearColour(taxes.At(kPlayTaxesFill.first, kPlayTaxesFill.second), kPlayDialogFill))
        << Hex(taxes.At(kPlayTaxesFill.first, kPlayTaxesFill.second));
    ExpectCleanRun(run.log, run.errors);
}
