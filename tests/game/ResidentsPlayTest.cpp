// Plays the residents: the panel that offers them, a resident guided to a home, moving in, and
// the balloons and pages that follow.

#include "city/cVYRLot.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

struct sMyPellPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen panel;
    sScreen moveIn;
    bool screensRead = false;
};

// Shell lines that set $homes and $roofs to points of the grown homes in the top rows of the
// shot, left of the map, each point "x,y". Of each box of the buildings' tan pixels, the middle of
// its highest column; and, as homes side by side make one box and only one of them may be lived
// in, every twenty pixels a point below the highest tan pixel of the column.
std::string PlayHomePointsLines(const std::string& shot, Uint32 rows)
{
    const std::string tan = "'NR > 1 && $3 > $4 && $4 > $5 && $3 - $5 >= 30 && $3 >= 96 && "
                            "$5 >= 80 ";
    const std::string pixels = "$(convert \"$folder/" + shot + ".ppm\" -crop 480x" +
                               std::to_string(rows) + "+0+0 txt:- | awk -F'[,:() ]+' ";
    return "homes=" + pixels + tan +
           "{ n[$1]++; sum[$1] += $2 } "
           "END { last = -9; for (x = 0; x < 480; x++) if (n[x] > 0) {"
           " if (x > last + 1) { if (at != \"\") print at; most = 0 }"
           " if (n[x] > most) { most = n[x]; at = x \" \" int(sum[x] / n[x]) } last = x }"
           " if (at != \"\") print at }' | tr ' ' ,)\n"
           "roofs=" +
           pixels + tan +
           "{ n[$1]++; if (!($1 in top) || $2 < top[$1]) top[$1] = $2 } "
           "END { for (x = 4; x < 480; x += 20) if (n[x] >= 8) print x \",\" top[x] + 10 }')\n";
}

// A point of the screen as a word of the points below.
std::string PlayHomeWord(std::pair<Uint32, Uint32> point)
{
    return std::to_string(point.first) + "," + std::to_string(point.second);
}

// The shell lines of the portrait card that stands beside the pointer over a home the resident
// may move into, shot as offered.
const std::string kPlayCardShownLines =
    "card_shown() {\n"
    "  shoot offered || return 1\n"
    "  card=$(convert \"$folder/offered.ppm\" -fill black +opaque '#E4ECF6' -fill white "
    "-opaque '#E4ECF6' -format '%[fx:round(mean*w*h)]' info:)\n"
    "  [ \"$card\" -gt 1200 ]\n"
    "}\n";

// Shell lines in which the player, the move-in tool in hand, points at each of the points
// ("x,y", blank-separated words, which may name shell variables) and clicks it until the panel
// opens the resident's page, whose list's light ground stands at (150, 380): the tool takes only
// a home somebody lives in, and a home that stands may still be empty. Each point is clicked once
// her portrait card offers the home, or after a while without one; the page is probed for a while
// after the click, as an empty home opens none. When none took her, the between lines let the
// city run on, as a player would, and the points are tried again. $moved is set when one took
// her; each view before a click is shot as hovering, and the last after one as movedin.
std::string PlayMoveInLines(const std::string& points, const std::string& between)
{
    return kPlayCardShownLines +
           "page_open() { shoot movedin && [ \"$(pixel movedin 150 380)\" != 243424 ]; }\n"
           "moved=\n"
           "for round in 1 2 3; do\n"
           "  for home in " +
           points +
           "; do\n"
           "    xdotool mousemove $(echo $home | tr , ' ')\n"
           "    within 4 card_shown\n"
           "    shoot hovering; xdotool click 1\n"
           "    within 6 page_open && { moved=1; break; }\n"
           "  done\n"
           "  [ -z \"$moved\" ] || break\n"
           "  echo \"round $round: no home took her\" >> \"$folder/rounds.txt\"\n" +
           between + "done\n";
}

// Shell lines in which the player, the move-in tool in hand, rests the pointer on each of the
// points (as for PlayMoveInLines) until the resident's portrait card shows beside it, as it does
// over a home she may move into, or for a while without one; $home is then the point it showed
// at. When none offered one, the between
// lines let the city run on and the points are tried again.
std::string PlayOfferedHomeLines(const std::string& points, const std::string& between)
{
    return kPlayCardShownLines +
           "home=\n"
           "for round in 1 2 3; do\n"
           "  for point in " +
           points +
           "; do\n"
           "    xdotool mousemove $(echo $point | tr , ' ')\n"
           "    within 4 card_shown && { home=$point; break; }\n"
           "  done\n"
           "  [ -z \"$home\" ] || break\n"
           "  echo \"round $round: no home offered\" >> \"$folder/rounds.txt\"\n" +
           between + "done\n";
}

// The control bar's Mayor and MyPell buttons, the first slot's "Move in" button, and points of
// the first slot's picture, the move-in grid's three residents and the chosen one's portrait.
constexpr std::pair<Uint32, Uint32> kPlayMyPellMayorButton = {101, 450};
constexpr std::pair<Uint32, Uint32> kPlayMyPellButton = {161, 450};
constexpr std::pair<Uint32, Uint32> kPlayMyPellMoveIn = {52, 405};
constexpr std::pair<Uint32, Uint32> kPlayMyPellSlotPicture = {52, 341};
constexpr std::pair<Uint32, Uint32> kPlayMyPellGrid[3] = {{96, 96}, {148, 96}, {200, 96}};
constexpr std::pair<Uint32, Uint32> kPlayMyPellChosen = {508, 96};
constexpr std::pair<Uint32, Uint32> kPlayMyPellCancel = {526, 413};

// Each channel within the tolerance of a picture shaded from top to bottom, read at its middle.
bool NearShade(Uint32 pixel, Uint32 colour)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                     static_cast<int>((colour >> shift) & 0xff)) > 20)
            return false;
    return true;
}

// Pixels of the rectangle that are near white: the panel's captions.
size_t PlayLightPixels(const sScreen& screen, Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    return ViewPixels(screen, left, top, right, bottom,
                      [&](Uint32 pixel) { return NearShade(pixel, 0xf0f0f0); });
}

Uint32 At(const sScreen& shot, std::pair<Uint32, Uint32> point)
{
    return shot.At(point.first, point.second);
}

// The look that sees the shot's pixel at the point near the shaded picture's colour.
tPlayLook LookShade(std::pair<Uint32, Uint32> point, Uint32 colour)
{
    return [point, colour](const sScreen& shot, const fs::path&, std::string& seen)
    {
        seen = "the pixel at " + std::to_string(point.first) + "," + std::to_string(point.second) +
               " in " + Hex(At(shot, point));
        return NearShade(At(shot, point), colour);
    };
}

// The empty slot's picture, the data set's three residents' portraits, and the move-in
// dialog's pale ground at (300, 100).
constexpr Uint32 kPlayEmptySlot = 0x4a5a4a;
constexpr Uint32 kPlayPortraits[3] = {0xc08058, 0x5880c0, 0x80c058};
constexpr Uint32 kPlayMoveInDialogFill = 0xecf0e2;

sMyPellPlay& MyPellPlay()
{
    static sMyPellPlay play = []
    {
        sMyPellPlay play;
        sGameRun run{.folderName = "vh-play-mypell",
                     .lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n",
                     .pointer = true};
        // The city screen first; the Mayor tab's naming dialog founds the city, which lets the
        // MyPell tab open.
        run.body = "wait_bar city\n" + ClickAt(kPlayMyPellMayorButton, "", 1, "0.3") +
                   "look naming\n"
                   "xdotool key Tab; sleep 0.3; xdotool type Ada; sleep 0.3; xdotool key Return\n"
                   "look named\n" +
                   ClickAt(kPlayMyPellButton, "", 1, "0.3") + "look panel\n" +
                   ClickAt(kPlayMyPellMoveIn, "", 1, "0.3") + "look movein\n" +
                   ClickAt(kPlayMyPellCancel, "", 1, "0.3") + "look cancelled\n";
        run.looks = {{"naming", LookPixelNear(kPlayDialogPoints[0], kPlayDialogFill)},
                     {"named",
                      [](const sScreen& shot, const fs::path&, std::string& seen)
                      {
                          seen = "the dialog's place in " + Hex(At(shot, kPlayDialogPoints[1]));
                          return !NearShade(At(shot, kPlayDialogPoints[1]), kPlayDialogFill);
                      }},
                     {"panel", LookShade(kPlayMyPellSlotPicture, kPlayEmptySlot)},
                     {"movein", LookAll({LookShade(kPlayMyPellGrid[0], kPlayPortraits[0]),
                                         LookShade(kPlayMyPellGrid[1], kPlayPortraits[1]),
                                         LookShade(kPlayMyPellGrid[2], kPlayPortraits[2]),
                                         LookShade(kPlayMyPellChosen, kPlayPortraits[0])})},
                     {"cancelled", LookPixel({300, 100}, kPlayMoveInDialogFill, false)}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.screensRead =
            play.panel.Read(folder / "panel.ppm") && play.moveIn.Read(folder / "movein.ppm");
        return play;
    }();
    return play;
}
const bool kMyPellPlayPrefetched = PrefetchPlay([] { MyPellPlay(); });

} // namespace

// In a founded city the control bar's MyPell button opens the panel with its five empty slots;
// the first slot's "Move in" lists the data set's three residents with their portraits and
// shows the first one as chosen.
TEST(PlayTest, TheMyPellPanelOffersTheDataSetsResidentsToMoveIn)
{
    sMyPellPlay& play = MyPellPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    const auto pixel = [](const sScreen& screen, std::pair<Uint32, Uint32> point)
    { return screen.At(point.first, point.second); };
    EXPECT_TRUE(NearShade(pixel(play.panel, kPlayMyPellSlotPicture), kPlayEmptySlot))
        << "the empty-slot picture, " << Hex(pixel(play.panel, kPlayMyPellSlotPicture));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(NearShade(pixel(play.moveIn, kPlayMyPellGrid[i]), kPlayPortraits[i]))
            << "resident " << i << ", " << Hex(pixel(play.moveIn, kPlayMyPellGrid[i]));
    EXPECT_TRUE(NearShade(pixel(play.moveIn, kPlayMyPellChosen), kPlayPortraits[0]))
        << "the first one chosen, " << Hex(pixel(play.moveIn, kPlayMyPellChosen));
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// The move-in dialog's OK, a grown home in the view, the first slot's button that opens the
// resident's page, the page's Guide button, and the ground the guided resident is sent to,
// above the panel, once the view looks at bare ground (the view may have moved to the home).
constexpr std::pair<Uint32, Uint32> kPlayMyPellMoveInOk = {434, 413};
constexpr std::pair<Uint32, Uint32> kPlayMyPellHome = {125, 205};
constexpr std::pair<Uint32, Uint32> kPlayMyPellSelect = {34, 405};
constexpr std::pair<Uint32, Uint32> kPlayMyPellGuide = {286, 361};
constexpr std::pair<Uint32, Uint32> kPlayMyPellGround = {320, 150};

// A point of the minimap far from the road and the zones, which turns the view to bare ground.
constexpr std::pair<Uint32, Uint32> kPlayMyPellBareGround = {600, 410};

// The grown street, seen close up, once a few cars drive it; the snapshot "grown.bmp" says so.
std::string MyPellStreetLua()
{
    return GrownStreetLua("road") +
           "vyrapp.SetViewTarget(\"cell\", 8, 18)\n"
           "vyrapp.Zoom3()\n"
           "vyrapp.ZurSpeedFast()\n" +
           WaitForOccupantsLua("Vehicle", "cars", 2) +
           "vyrapp.ZurSpeedSlow()\n"
           "vyrapp.TakeSnapshot(\"grown.bmp\", 0, 0, 64, 48)\n";
}

// The MyPell panel's Move-in button and the move-in dialog's OK, which start the move-in tool.
// The city's greeting, or a loaded machine's slow frames, may take a press: the pointer comes
// again until the dialog's pale ground shows, and OK is pressed until it is gone, each press
// given a while to show.
std::string MyPellMoveInToolBody()
{
    return ClickAt(kPlayMyPellButton, "", 1, "0.3") + "look mypell mypell-panel\n" +
           "dialog_up() {\n"
           "  shoot dialog || return 1\n"
           "  seen=\"the dialog's place at 300,100 in $(pixel dialog 300 100)\"\n"
           "  [ \"$(pixel dialog 300 100)\" = ECF0E2 ]\n"
           "}\n"
           "dialog_gone() { shoot tool && ! dialog_up; }\n"
           "press_move_in() {\n"
           "  xdotool mousemove 320 200; sleep 0.3\n  " +
           ClickAt(kPlayMyPellMoveIn, "", 1, "0.3") +
           "  within 4 dialog_up\n"
           "}\n"
           "press_ok() {\n"
           "  " +
           ClickAt(kPlayMyPellMoveInOk, "", 1, "0.3") +
           "  within 4 dialog_gone || { xdotool mousemove 320 200; return 1; }\n"
           "}\n"
           "await dialog \"the move-in dialog after its button\" press_move_in\n"
           "await tool \"the move-in dialog gone after its OK\" press_ok\n";
}

// The MyPell panel open: its first slot's empty picture.
tPlayLook LookMyPellPanel()
{
    return LookShade(kPlayMyPellSlotPicture, kPlayEmptySlot);
}

// The first resident's picture in the view above the click, and the box it covers.
struct sSignPicture
{
    size_t shown = 0;
    Uint32 left = 640, right = 0, bottom = 0;
};
sSignPicture SignPicture(const sScreen& shot)
{
    sSignPicture picture;
    const auto [clickX, clickY] = kPlayMyPellGround;
    for (Uint32 y = 0; y < clickY; ++y)
        for (Uint32 x = clickX - 40; x < clickX + 40; ++x)
            if (NearShade(shot.At(x, y), kPlayPortraits[0]))
            {
                ++picture.shown;
                picture.left = std::min(picture.left, x);
                picture.right = std::max(picture.right, x);
                picture.bottom = std::max(picture.bottom, y);
            }
    return picture;
}

// The light ground of the list on the resident's page.
constexpr Uint32 kPlayAdviceList = 0xe8f0ec;

// Homes grow along a road; the first resident moves into one, and the player guides them to a
// place in the city: the view, turned to bare ground, before the click, and after it with the
// resident's sign there.
const sGameRunResult& MyPellSignRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-mypell-sign", .pointer = true};
        run.lua = MyPellStreetLua();
        run.body = "wait_file grown.bmp\n"
                   "look grown\n" +
                   MyPellMoveInToolBody() +
                   // The home in view is tried first, then every other the view shows above
                   // the panel and right of it: the zones may have grown homes of another wealth
                   // there.
                   PlayHomePointsLines("tool", 280) +
                   PlayMoveInLines(PlayHomeWord(kPlayMyPellHome) + " $homes $roofs", "sleep 3\n") +
                   ClickAt(kPlayMyPellSelect, "", 1, "0.3") + "look page\n" +
                   ClickAt(kPlayMyPellBareGround, "", 1, "0.3") + "look bare\n" +
                   ClickAt(kPlayMyPellGuide, "", 1, "0.3") + "look before bare\n" +
                   ClickAt(kPlayMyPellGround, "", 1, "0.3") + "look sign\n";
        run.looks = {
            {"grown", LookCityDrawn()},
            {"mypell-panel", LookMyPellPanel()},
            {"page", LookShade({150, 380}, kPlayAdviceList)},
            {"bare", LookBelow(
                         "pixels of the resident's picture above the click",
                         [](const sScreen& shot) { return SignPicture(shot).shown; }, 20)},
            {"sign", LookAbove(
                         "pixels of the resident's picture above the click",
                         [](const sScreen& shot) { return SignPicture(shot).shown; }, 600)}};
        return RunGame(run);
    }();
    return result;
}
const bool kMyPellSignRunPrefetched = PrefetchPlay([] { MyPellSignRun(); });

} // namespace

// A resident who has moved in is guided to a place: their sign stands where the player
// clicked, the resident's picture on a post whose foot is at the click, where the view showed
// only grass before.
TEST(PlayTest, AGuidedResidentsSignStandsWhereThePlayerClickedWithTheirPicture)
{
    const sGameRunResult& result = MyPellSignRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, sign;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"before", &before}, {"sign", &sign}}));
    // The first resident's picture, and the post's grey.
    const auto post = [](Uint32 pixel)
    {
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return std::max({r, g, b}) - std::min({r, g, b}) < 16 && r >= 0x40 && r <= 0xa0;
    };
    const auto [clickX, clickY] = kPlayMyPellGround;
    const sSignPicture was = SignPicture(before), picture = SignPicture(sign);
    const Uint32 bottom = picture.bottom;
    size_t posts = 0;
    EXPECT_LT(was.shown, 20u) << "the picture's colours before the sign stood";
    ASSERT_GT(picture.shown, 600u) << "no resident's picture above the click\n" << result.log;
    EXPECT_NEAR((picture.left + picture.right) / 2.0, clickX, 8.0)
        << "the picture is not above the click";
    for (Uint32 y = bottom + 1; y < clickY; ++y)
        for (Uint32 x = clickX - 4; x <= clickX + 4; ++x)
            posts += post(sign.At(x, y)) && !post(before.At(x, y));
    EXPECT_GT(posts, (clickY - bottom) / 2) << "no post from the picture down to the click";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// A run with SDL's disk audio driver in which the first resident moves into a grown home: the
// view a moment before the home is clicked, and after it once her balloon shows, and how much
// audio had been written as the click came; the run ends once the audio after it is heard.
struct sMyPellVoicePlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen after;
    bool afterRead = false;
    sScreen before;
    std::size_t clicked = 0;
    std::vector<Sint16> all;
};

// A balloon's mark, with the balloon's pale ground beside it on both sides, out of the news
// ticker, whose bad news is written in the marks' red on its pale ground.
size_t BalloonMarks(const sScreen& screen)
{
    const auto mark = [](Uint32 pixel)
    { return NearShade(pixel, 0xb83828) || NearShade(pixel, 0x2850b8); };
    const auto pale = [](Uint32 pixel)
    { return (pixel >> 16 & 0xff) > 0xd0 && (pixel >> 8 & 0xff) > 0xd8 && (pixel & 0xff) > 0xe0; };
    const auto news = [](Uint32 x, Uint32 y) { return x < 270 && y >= 225 && y < 278; };
    std::size_t count = 0;
    for (Uint32 y = 0; y < 440; ++y)
        for (Uint32 x = 20; x + 20 < 640; ++x)
            count += !news(x, y) && mark(screen.At(x, y)) && pale(screen.At(x - 16, y)) &&
                     pale(screen.At(x + 16, y));
    return count;
}
constexpr size_t kPlayBalloonMarks = 100;
constexpr int kPlayHeardAfter = 1000;

sMyPellVoicePlay& MyPellVoicePlay()
{
    static sMyPellVoicePlay play = []
    {
        sMyPellVoicePlay play;
        sGameRun run{
            .folderName = "vh-play-mypell-voice", .arguments = " -audio:on", .pointer = true};
        run.environment = DiskAudioEnvironment(run.folderName);
        run.lua = MyPellStreetLua();
        run.body =
            "wait_file grown.bmp\n"
            "look grown\n" +
            MyPellMoveInToolBody() +
            // The home in view is tried first, then every other the view shows.
            PlayHomePointsLines("tool", 280) +
            PlayOfferedHomeLines(PlayHomeWord(kPlayMyPellHome) + " $homes $roofs", "sleep 3\n") +
            "xdotool mousemove $(echo ${home:-" + PlayHomeWord(kPlayMyPellHome) +
            "} | tr , ' ')\n"
            "look before\n"
            "mark_audio clicked; xdotool click 1\n"
            "look after\n"
            "hear after-heard\n";
        run.looks = {
            {"grown", LookCityDrawn()},
            {"mypell-panel", LookMyPellPanel()},
            {"before", LookCityDrawn()},
            {"after", LookAbove("pixels of a balloon's mark", BalloonMarks, kPlayBalloonMarks)}};
        run.looks["after-heard"] = LookLoud("clicked", kPlayHeardAfter, 0);
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.before.Read(result.folder / "before.ppm");
        play.afterRead = play.after.Read(result.folder / "after.ppm");
        play.clicked = AudioMark(result.folder, "clicked") / 2;
        play.all = AudioSamples(result.folder / "out.raw");
        return play;
    }();
    return play;
}
const bool kMyPellVoicePlayPrefetched = PrefetchPlay([] { MyPellVoicePlay(); });

} // namespace

// A resident who moves in and finds a job says so: a balloon comes up over her, the pale
// balloon with the red mark of a new home or the blue one of a job, while the game's audio plays
// on. Whether her spoken line is heard with it is a matter of timing: a resident's balloons,
// thoughts and news share one throttle of four seconds, and the move-in's news takes it just
// before her move-in balloon comes, so the run does not listen for it.
TEST(PlayTest, AResidentWhoMovesInSaysSoInABalloonOverHerHead)
{
    sMyPellVoicePlay& play = MyPellVoicePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.afterRead) << play.log;
    EXPECT_EQ(BalloonMarks(play.before), 0u) << "a balloon before the resident moved in";
    EXPECT_GT(BalloonMarks(play.after), kPlayBalloonMarks) << "no balloon over the resident\n"
                                                           << play.log;

    const std::size_t frames = play.all.size() / 2;
    ASSERT_LT(play.clicked, frames) << "the output kept going\n" << play.errors;
    int after = 0;
    for (std::size_t i = play.clicked; i < frames; ++i)
        after = std::max(after, std::abs(int(play.all[2 * i])));
    EXPECT_GT(after, kPlayHeardAfter) << "the audio fell silent after the click";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which a resident moves in: a script grows homes beside a road and pauses with the
// view on them; the player opens the MyPell panel, moves the first resident the dialog offers
// into a home that stands, opens its information page and its advice again, and chooses its car
// and its figure.
struct sMoveInPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string home;
    std::map<std::string, sScreen> shots;
};

constexpr const char* kPlayMoveInShots[] = {"city",    "dialog", "stranger", "movedin",
                                            "about",   "back",   "cars",     "car",
                                            "figures", "figure", "card"};

// The move-in dialog's OK; on the resident's pages the information button, the information
// page's advice button, the Car and Figure buttons and their pictures; in the choice dialogs the
// first car and the first figure with their OK buttons.
constexpr std::pair<Uint32, Uint32> kPlayMoveInOK = {434, 413};

// The move-in grid's first and fourth residents' buttons.
constexpr std::pair<Uint32, Uint32> kPlayMoveInFirst = {96, 125};
constexpr std::pair<Uint32, Uint32> kPlayMoveInStranger = {252, 125};
constexpr std::pair<Uint32, Uint32> kPlayPellAbout = {362, 392};

// The control bar's pause and slowest speed buttons.
constexpr std::pair<Uint32, Uint32> kPlaySpeedPause = {393, 440};
constexpr std::pair<Uint32, Uint32> kPlaySpeedSlow = {413, 440};

// The advice page's Card button, which opens the resident's card with her name.
constexpr std::pair<Uint32, Uint32> kPlayPellCard = {283, 404};
constexpr std::pair<Uint32, Uint32> kPlayPellAdvice = {362, 395};
constexpr std::pair<Uint32, Uint32> kPlayPellCar = {336, 316};
constexpr std::pair<Uint32, Uint32> kPlayPellFigure = {388, 316};
constexpr std::pair<Uint32, Uint32> kPlayPellCarPicture = {336, 357};
constexpr std::pair<Uint32, Uint32> kPlayPellFigurePicture = {388, 357};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFirstCar = {104, 152};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFirstCarPicture = {104, 121};
constexpr std::pair<Uint32, Uint32> kPlayChoiceCarOK = {436, 411};
// The figure chooser, which fits above the panel it is opened from, stands there.
constexpr std::pair<Uint32, Uint32> kPlayChoiceFirstFigure = {51, 112};
constexpr std::pair<Uint32, Uint32> kPlayChoiceFigureOK = {383, 243};

// The pixels in which two shots differ: a dialog opened over the other, say.
size_t DifferingPixels(const sScreen& a, const sScreen& b)
{
    size_t differ = 0;
    for (Uint32 y = 0; y < a.height && y < b.height; ++y)
        for (Uint32 x = 0; x < a.width && x < b.width; ++x)
            differ += a.At(x, y) != b.At(x, y);
    return differ;
}

sMoveInPlay& MoveInPlay()
{
    static sMoveInPlay play = []
    {
        sMoveInPlay play;
        // The advice's dark letters, the data set's red car and blue figure.
        const std::string dark = "r<0.5 && g<0.5 && b<0.5";
        const std::string red = "r>0.5 && g<0.35 && b<0.3";
        const std::string blue = "b>0.6 && r<0.4";
        sGameRun run{.folderName = "vh-play-move-in", .pointer = true};
        run.lua =
            EstablishedCityLua() +
            "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
            "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
            "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
            "vyrapp.ZurSpeedFast()\n" +
            // Until three homes go up beside the plant, for half a year of the city's days
            // at most, and then a week of the city's time while they are finished and lived
            // in. Counted in the city's days, not in seconds: homes that stood lived in may
            // be left empty after some months, and a loaded machine plays the days slower.
            WaitForOccupantsLua("Building", "standing", 3, 180) + PassDaysLua(7) +
            "vyrapp.ZurSpeedPause()\n"
            "vyrapp.SetViewTarget(\"cell\", 12, 19)\n"
            "vyrapp.Zoom2()\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
            "vyrapp.TakeSnapshot(\"grown_\" .. tostring(buildings) .. \".bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_started\n"
                   "wait_file 'grown_*.bmp'\n"
                   "look city\n" +
                   // The homes that stand, left of the plant and above the panels.
                   PlayHomePointsLines("city", 260) +
                   "echo \"$homes\" > \"$folder/home.txt\"\n"
                   // A family file brings in a stranger whose sign is past the twelve and whose
                   // picture names a file outside the resident folder.
                   "mkdir -p \"$user/MyPell\"\n"
                   "printf '\\xaa\\xe4\\x32\\x4a\\x07Zed Out\\x00\\x0c\\x04../x' > "
                   "\"$user/MyPell/MyPells.dat\"\n" +
                   ClickAt(kPlayMyPellButton, "", 1, "0.3") + "look mypell mypell-panel\n" +
                   ClickAt(kPlayMyPellMoveIn, "", 1, "0.3") + "look dialog\n" +
                   ClickAt(kPlayMoveInStranger, "", 1, "0.3") + "look stranger\n" +
                   ClickAt(kPlayMoveInFirst, "", 1, "0.3") + "look first\n" +
                   ClickAt(kPlayMoveInOK, "", 1, "0.3") + "look tool\n" +
                   // The city's few people may all live in one home; between the rounds the city
                   // runs on at its slowest for a moment.
                   PlayMoveInLines("$homes $roofs", ClickAt(kPlaySpeedSlow, "2", 1, "0.3") +
                                                        ClickAt(kPlaySpeedPause, "2", 1, "0.3")) +
                   // Each page and dialog is shot once it shows what the player waits for: her
                   // advice, her name, the car and the figure.
                   "[ -z \"$moved\" ] || wait_count movedin 35 310 105 18 '" + dark + "' -gt 20\n" +
                   ClickAt(kPlayPellAbout, "", 1, "0.3") + "look about\n" +
                   ClickAt(kPlayPellAdvice, "", 1, "0.3") + "wait_for back 150 380 243424 =\n" +
                   ClickAt(kPlayPellCar, "", 1, "0.3") + "wait_count cars 104 121 1 1 '" + red +
                   "' -gt 0\n" + ClickAt(kPlayChoiceFirstCar, "0.5", 1, "0.3") +
                   ClickAt(kPlayChoiceCarOK, "", 1, "0.3") + "wait_count car 336 357 1 1 '" + red +
                   "' -gt 0\n" + ClickAt(kPlayPellFigure, "", 1, "0.3") + "look figures\n" +
                   ClickAt(kPlayChoiceFirstFigure, "0.5", 1, "0.3") +
                   ClickAt(kPlayChoiceFigureOK, "", 1, "0.3") + "wait_count figure 388 357 1 1 '" +
                   blue + "' -gt 0\n" + ClickAt(kPlayPellCard, "", 1, "0.3") + "look card\n";
        run.looks = {
            {"city",
             LookAll({LookCityDrawn(), LookAbove(
                                           "tan pixels of the homes",
                                           [](const sScreen& shot)
                                           { return ViewPixels(shot, 0, 0, 480, 260, BoxTan); },
                                           100)})},
            {"mypell-panel", LookMyPellPanel()},
            {"dialog", LookAll({LookShade(kPlayMyPellChosen, kPlayPortraits[0]),
                                LookAbove(
                                    "dark pixels of her sign",
                                    [](const sScreen& shot)
                                    { return PlayDarkPixels(shot, 160, 329, 290, 345); },
                                    10)})},
            // His name, the sign list left without a choice and her face gone: the dialog
            // may draw them a frame apart.
            {"stranger",
             LookAll(
                 {LookAbove(
                      "dark pixels of his name",
                      [](const sScreen& shot) { return PlayDarkPixels(shot, 160, 303, 400, 318); },
                      20),
                  LookBelow(
                      "dark pixels of a sign",
                      [](const sScreen& shot) { return PlayDarkPixels(shot, 160, 329, 290, 345); },
                      1),
                  [](const sScreen& shot, const fs::path&, std::string& seen)
                  {
                      const Uint32 face =
                          shot.At(kPlayMyPellChosen.first, kPlayMyPellChosen.second);
                      seen = "the face in " + Hex(face);
                      return !NearShade(face, 0xc08058);
                  }})},
            {"first", LookShade(kPlayMyPellChosen, kPlayPortraits[0])},
            // A page is drawn whole a frame after its button: her name, wealth and sign on her
            // information page; her name on her card, with her advice list and car gone.
            {"about",
             LookAll(
                 {LookAbove(
                      "light pixels of her name",
                      [](const sScreen& shot) { return PlayLightPixels(shot, 15, 305, 200, 320); },
                      30),
                  LookAbove(
                      "light pixels of her wealth",
                      [](const sScreen& shot) { return PlayLightPixels(shot, 215, 305, 260, 320); },
                      5),
                  LookAbove(
                      "light pixels of her sign",
                      [](const sScreen& shot) { return PlayLightPixels(shot, 272, 305, 340, 320); },
                      10)})},
            {"card", LookAll({LookAbove(
                                  "light pixels of her name",
                                  [](const sScreen& shot)
                                  { return PlayLightPixels(shot, 15, 305, 200, 320); },
                                  30),
                              [](const sScreen& shot, const fs::path&, std::string& seen)
                              {
                                  const Uint32 list = shot.At(150, 380) & 0xffffff;
                                  const Uint32 car = shot.At(kPlayPellCarPicture.first,
                                                             kPlayPellCarPicture.second);
                                  seen = "the advice list's place in " + Hex(list) +
                                         ", the car's in " + Hex(car);
                                  return list == 0x243424u && !NearShade(car, 0x9e3529);
                              }})},
            {"tool", LookPixel({300, 100}, kPlayMoveInDialogFill, false)},
            {"figures", LookAboveSince("car", "pixels changed since her page with the car",
                                       DifferingPixels, 5000)}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        std::ifstream homes(result.folder / "home.txt");
        std::getline(homes, play.home);
        for (const char* name : kPlayMoveInShots)
            if (sScreen shot; shot.Read(result.folder / (std::string(name) + ".ppm")))
                play.shots[name] = shot;
        // The pointer over the home that took her, just before the click.
        if (sScreen shot; shot.Read(result.folder / "hovering.ppm"))
            play.shots["hovering"] = shot;
        return play;
    }();
    return play;
}

// Not fetched ahead: beside the other runs on a loaded machine the resident's page did not open,
// so this run plays when its test comes, after most of the others.

// The pixels of the city above the panels and right of the messages in the orange of the icon
// over a resident's home; a marker drawn without its texture is white. The grown city has none:
// its roofs are darker.
size_t PlayMarkerIconPixels(const sScreen& screen)
{
    size_t orange = 0;
    for (Uint32 y = 0; y < 280 && y < screen.height; ++y)
        for (Uint32 x = y < 226 ? 0 : 270; x < screen.width; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            const Uint32 r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            orange += r >= 210 && g >= 100 && g <= 170 && b <= 110 && r - g >= 60;
        }
    return orange;
}

// The dark pixels in the body of the cream balloon over the city above the panels: the upper part
// of the box around its cream, within its outline and above its stem. None without a balloon.
size_t PlayBalloonTextPixels(const sScreen& screen)
{
    constexpr Uint32 kCream = 0xfff8dc;
    Uint32 left = 480, top = 226, right = 0, bottom = 0;
    for (Uint32 y = 0; y < 226; ++y)
        for (Uint32 x = 0; x < 480; ++x)
            if ((screen.At(x, y) & 0xffffff) == kCream)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left + 8 || bottom < top + 8)
        return 0;
    return PlayDarkPixels(screen, left + 6, top + 3, right - 5, top + (bottom - top) * 2 / 5);
}

} // namespace

// While the pointer rests on a home she may move into, her portrait stands left of it on its
// pale blue card, her picture on it and her wealth's marks below.
TEST(PlayTest, WhileAHomeIsOfferedTheResidentsPortraitStandsLeftOfThePointer)
{
    sMoveInPlay& play = MoveInPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_EQ(play.shots.count("movedin"), 1u) << play.log;
    ASSERT_NE(PlayDarkPixels(play.shots["movedin"], 35, 310, 140, 328), 0u)
        << "she never moved in, so no home was offered";
    ASSERT_EQ(play.shots.count("hovering"), 1u) << "no screenshot hovering\n" << play.log;
    const sScreen& shot = play.shots["hovering"];
    // The card's fill, drawn as it is (the view's pale panels are near it), and the box it
    // covers.
    Uint32 card = 0, left = shot.width, right = 0, top = shot.height, bottom = 0;
    for (Uint32 y = 0; y < shot.height; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            if ((shot.At(x, y) & 0xffffff) == 0xe4ecf6)
            {
                ++card;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(card, 1200u) << "the portrait's card";
    ASSERT_GT(right, left);
    EXPECT_NEAR(right - left + 1, 60, 3);
    EXPECT_NEAR(bottom - top + 1, 70, 3);
    size_t face = 0;
    for (Uint32 y = top + 6; y < top + 54 && y < shot.height; ++y)
        for (Uint32 x = left + 6; x < left + 54 && x < shot.width; ++x)
            face += (shot.At(x, y) & 0xffffff) != 0xe4ecf6;
    EXPECT_GT(face, 48u * 48u / 2) << "her picture on the card";
}

// The data set's first resident moves into a home the player clicks: the panel opens her page
// with the advice she gives on moving in, her information page names her with her wealth and
// sign, and the Car and Figure buttons open the choice dialogs, whose OK puts the chosen car and
// figure beside her advice; the marker over her home has its icon, and the Card button beside
// her advice opens her card.
TEST(PlayTest, AResidentMovesIntoAHomeAndShowsItsPagesAndItsCar)
{
    sMoveInPlay& play = MoveInPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_FALSE(play.home.empty()) << "no home grew\n" << play.log;
    for (const char* name : kPlayMoveInShots)
        ASSERT_EQ(play.shots.count(name), 1u) << "no screenshot " << name << "\n" << play.log;
    const auto pixel = [&play](const char* shot, std::pair<Uint32, Uint32> point)
    { return play.shots[shot].At(point.first, point.second); };
    EXPECT_TRUE(NearShade(pixel("dialog", kPlayMyPellChosen), 0xc08058)) << "Ida is offered";
    EXPECT_GT(PlayDarkPixels(play.shots["dialog"], 160, 329, 290, 345), 10u)
        << "her sign in the sign list";
    // The stranger from the family file is listed; chosen, his name is proposed, his sign past
    // the twelve selects none of them, and no picture of his is opened.
    EXPECT_GT(PlayDarkPixels(play.shots["stranger"], 160, 303, 400, 318), 20u) << "his name";
    EXPECT_EQ(PlayDarkPixels(play.shots["stranger"], 160, 329, 290, 345), 0u) << "no sign";
    EXPECT_FALSE(NearShade(pixel("stranger", kPlayMyPellChosen), 0xc08058)) << "not Ida's face";

    // Her advice page: the list's light background over the slot strip, with the row of her
    // advice in dark letters, and no car or figure chosen yet.
    const sScreen& movedIn = play.shots["movedin"];
    EXPECT_TRUE(NearShade(movedIn.At(150, 380), 0xe8f0ec)) << Hex(movedIn.At(150, 380));
    EXPECT_GT(PlayDarkPixels(movedIn, 35, 310, 140, 328), 20u) << "the advice's title";
    EXPECT_FALSE(NearShade(pixel("movedin", kPlayPellCarPicture), 0x9e3529));
    // The marker over her home shows its icon. Looked for after the dialogs, when the balloon
    // with her advice's icons, which may stand in front of it at first, has gone; no orange
    // stood in the city before she moved in.
    EXPECT_EQ(PlayMarkerIconPixels(play.shots["city"]), 0u);
    EXPECT_GT(PlayMarkerIconPixels(play.shots["figure"]), 300u) << "the marker's icon";
    EXPECT_GT(PlayBalloonTextPixels(movedIn), 40u) << "her name in the balloon over her home";

    // Her information page: her name, "§§§" for the home's wealth and her sign.
    const sScreen& about = play.shots["about"];
    EXPECT_GT(PlayLightPixels(about, 15, 305, 200, 320), 30u) << "her name";
    EXPECT_GT(PlayLightPixels(about, 215, 305, 260, 320), 5u) << "her wealth";
    EXPECT_GT(PlayLightPixels(about, 272, 305, 340, 320), 10u) << "her sign";
    EXPECT_TRUE(NearShade(play.shots["back"].At(150, 380), 0xe8f0ec)) << "her advice again";

    // The car dialog offers the data set's car; OK shows it on her page.
    EXPECT_TRUE(NearShade(pixel("cars", kPlayChoiceFirstCarPicture), 0x9e3529))
        << Hex(pixel("cars", kPlayChoiceFirstCarPicture));
    EXPECT_TRUE(NearShade(pixel("car", kPlayPellCarPicture), 0x9e3529))
        << Hex(pixel("car", kPlayPellCarPicture));
    EXPECT_TRUE(NearShade(pixel("figure", kPlayPellFigurePicture), 0x4068b8))
        << Hex(pixel("figure", kPlayPellFigurePicture));
    EXPECT_TRUE(NearShade(pixel("figure", kPlayPellCarPicture), 0x9e3529)) << "the car stays";
    // The Card button beside her advice opens her card: her name over the page's own fill,
    // where her advice and the car's picture were.
    const sScreen& card = play.shots["card"];
    EXPECT_GT(PlayLightPixels(card, 15, 305, 200, 320), 30u) << "her name on her card";
    EXPECT_EQ(card.At(150, 380) & 0xffffff, 0x243424u) << "no advice list";
    EXPECT_FALSE(NearShade(pixel("card", kPlayPellCarPicture), 0x9e3529)) << "no car picture";
    ExpectCleanRun(play.log, play.errors);
}
