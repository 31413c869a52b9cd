// Plays the region screen: the start-up, the intro and splash, the tiles and their balloons, the
// region dialogs, the names and icons of the cities on it, and cities brought in or placed over.

#include "app/cVYRPreferences.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegionalCity.h"
#include "tests/game/PlaySteps.h"
#include "tests/region/PortsStandIn.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// One run of the game, shared by the tests that look at it.
struct sPlay
{
    std::string skipped;
    fs::path folder;
    fs::path user;
    std::string log;
    std::string errors;
    int exitCode = -1;
    bool regionInstalled = false;
    sScreen screen;
    bool screenRead = false;
    // The run that points at a tile: the screen with the pointer over it, and once it is
    // clicked, with its balloon.
    sScreen hovered;
    bool hoveredRead = false;
    sScreen balloon;
    bool balloonRead = false;
    // The balloon closed by Escape, and nothing asked.
    sScreen escaped;
    bool escapedRead = false;
    // The naming dialog as it opens, with the names it offers.
    sScreen offered;
    bool offeredRead = false;
    // The pointer resting on the region screen's Quit button: at once, after the tip's delay and
    // after its time-out.
    sScreen tipEarly;
    sScreen tipShown;
    sScreen tipGone;
    bool tipsRead = false;
    // And once the balloon's button is pressed.
    sScreen opened;
    bool openedRead = false;
    // The city's naming dialog, opened by the Mayor button, with both names typed; and the
    // screen once its Found button has closed it.
    sScreen naming;
    bool namingRead = false;
    sScreen named;
    bool namedRead = false;
    // The quit question the city panel's Quit button asks, which its Quit button answers.
    sScreen quitting;
    bool quittingRead = false;
    // The net command port: whether the plain run found it open, and the pointing run's replies
    // to GetCityName as a plain line and as a POST form.
    bool portAnswered = false;
    std::string nameReply;
    std::string postReply;
    // The run with the intro: half a second into its first clip, and once Escape has skipped
    // to the splash.
    sScreen clip;
    bool clipRead = false;
    sScreen splash;
    bool splashRead = false;
};

// The plain run only looks; the pointing run moves the pointer onto a tile, looks again, clicks
// it, looks at its balloon and presses the balloon's button. Both start without the intro, on
// the splash; the intro run starts with it and skips it with Escape.
enum class ePlayRun
{
    kPlain,
    kPoint,
    kIntro,
};

// The splash picture's fill and a point on it, and a point on the region screen's bottom panel
// in its fill colour.
constexpr Uint32 kPlaySplashFill = 0x24345c;
constexpr Uint32 kPlaySplashX = 140;
constexpr Uint32 kPlaySplashY = 160;

// The area above the region screen's Quit button where its tip shows in the tips' pale yellow.
constexpr Uint32 kPlayTipFill = 0xffffe0;

constexpr Uint32 kPlayMayorFieldX = 365;
constexpr Uint32 kPlayMayorFieldY = 179;
constexpr Uint32 kPlayFoundX = 317;
constexpr Uint32 kPlayFoundY = 242;

// The city panel's Quit button, and in the quit question it opens in the middle of the screen,
// the button that quits without saving and two points of the question's fill.
constexpr Uint32 kPlayQuitX = 104;
constexpr Uint32 kPlayQuitY = 357;
constexpr Uint32 kPlayQuitAnswerX = 326;
constexpr Uint32 kPlayQuitAnswerY = 220;

// The data set's empty tile: its fill and its edge; the colour of a pointed tile.
constexpr Uint32 kPlayTileFill = 0x5f9e4a;
constexpr Uint32 kVYRRegionHighlight = 0xfeff00;
constexpr Uint32 kPlayTileEdge = 0x3e6b30;

// A pixel of the colour with the drifting sprites' translucent white laid over it, one sprite or
// a few overlapping: every channel the same share of the way to 255, within a display's
// rounding. The share is read from the channel with the most room below 255 (a channel near 255
// moves a level or two for any share, so its own share says little); a channel at 255 already
// tells nothing of the share and only has to stay there.
bool UnderSprite(Uint32 pixel, Uint32 colour)
{
    double share = -1.0, room = 0.0;
    for (int shift : {16, 8, 0})
    {
        const double below = (colour >> shift) & 0xff;
        if (255.0 - below > room)
        {
            room = 255.0 - below;
            share = (double((pixel >> shift) & 0xff) - below) / room;
        }
    }
    if (room < 5.0 || share < 0.5 / 255.0 || share > 0.6)
        return false;
    for (int shift : {16, 8, 0})
    {
        const double have = (pixel >> shift) & 0xff;
        const double below = (colour >> shift) & 0xff;
        if (below > 250.0)
        {
            if (have < below - 4.0)
                return false;
            continue;
        }
        if (std::abs(have - (below + share * (255.0 - below))) > 4.0 + 0.03 * (255.0 - below))
            return false;
    }
    return true;
}

bool Highlighted(Uint32 pixel)
{
    return (pixel >> 16) > 0xe0 && ((pixel >> 8) & 0xff) > 0xe0 && (pixel & 0xff) < 0x40;
}

// Lit, or lit with a sprite drifting over it.
bool HighlightedUnderSprites(Uint32 pixel)
{
    return Highlighted(pixel) || UnderSprite(pixel, kVYRRegionHighlight);
}

bool NearUnderSprites(Uint32 pixel, Uint32 colour)
{
    return NearColour(pixel, colour) || UnderSprite(pixel, colour);
}

// The pixels of the intro's clip that are not black.
size_t IntroClipLit(const sScreen& clip)
{
    size_t lit = 0;
    for (const Uint32 pixel : clip.pixels)
        lit += pixel != 0;
    return lit;
}

// The pixels of the region screen's Quit button's tip in its pale yellow, above the button.
Uint32 QuitTipPixels(const sScreen& screen)
{
    Uint32 count = 0;
    for (Uint32 y = kPlayRegionQuitY - 35; y < kPlayRegionQuitY - 10; ++y)
        for (Uint32 x = kPlayRegionQuitX - 60; x < kPlayRegionQuitX + 60; ++x)
            count += screen.At(x, y) == kPlayTipFill;
    return count;
}

// The region screen drawn: its panel along the bottom with the region's name, and the region's
// tiles with their edges.
bool RegionScreenDrawn(const sScreen& screen, std::string& seen)
{
    bool drawn = LightPixels(screen, 15, 428, 255, 448) > 30;
    for (auto [x, y] : {std::pair{100u, 440u}, {200u, 470u}, {420u, 479u}})
        drawn = drawn && screen.At(x, y) == kPlayPanelFill;
    for (auto [x, y] : {std::pair{320u, 100u}, {320u, 200u}, {100u, 300u}, {600u, 400u}})
        drawn = drawn && NearUnderSprites(screen.At(x, y), kPlayTileFill);
    const size_t edges = ViewPixels(screen, 0, 0, screen.width, 420,
                                    [&](Uint32 pixel) { return NearColour(pixel, kPlayTileEdge); });
    seen = "the panel at 100,440 in " + Hex(screen.At(100, 440)) + ", a tile at 320,200 in " +
           Hex(screen.At(320, 200)) + ", " + std::to_string(edges) + " pixels of tile edges";
    return drawn && edges > 1000;
}

sPlay RunPlay(ePlayRun run)
{
    const bool point = run == ePlayRun::kPoint;
    sPlay play;
    sGameRun game;
    game.folderName =
        run == ePlayRun::kPlain ? "vh-play" : point ? "vh-play-point" : "vh-play-intro";
    game.pointer = run != ePlayRun::kPlain;
    // Every run asks who answers the net command port; the pointing run has it open and asks
    // its city's name in both forms.
    game.netPort = true;
    game.arguments = point ? " -NetCommandGenerator:on"
                     : run == ePlayRun::kIntro ? " -intro:on"
                                               : "";
    // The start-up is through once the nation has copied the region to the player's folder.
    // The intro run looks at the screen once its first clip covers it, presses Escape and waits
    // for the splash; every run then waits for the region screen with its panel and its tiles
    // drawn. SIGTERM ends the run through the game's quit.
    game.body = "wait_started\n"
                "if [ \"$4\" = intro ]; then\n"
                "  look clip\n"
                "  xdotool key Escape\n"
                "  look splash\n"
                "fi\n"
                "look screen\n"
                "if [ \"$4\" != point ]; then\n"
                "  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && touch \"$folder/port.txt\"\n"
                "fi\n"
                "if [ \"$4\" = point ]; then\n"
                // The tip shows about 0.75 s after the pointer comes to rest and goes 1.5 s later:
                // the first shot, at once, is kept with the milliseconds it took, as a loaded
                // machine may take the shot after the delay.
                "  xdotool mousemove " +
                std::to_string(kPlayRegionQuitX - 6) + " " + std::to_string(kPlayRegionQuitY - 11) +
                "; sleep 0.3\n"
                "  rested=$(date +%s%3N)\n"
                "  xdotool mousemove " +
                std::to_string(kPlayRegionQuitX) + " " + std::to_string(kPlayRegionQuitY) +
                "\n"
                "  shoot tip-early\n"
                "  echo $(($(date +%s%3N) - rested)) >\"$folder/tip-early.txt\"\n"
                "  look tip-shown\n"
                "  look tip-gone\n"
                "  xdotool mousemove $5 $(($6 - 10)); sleep 0.5\n"
                "  xdotool mousemove $5 $6\n"
                "  look hovered\n"
                "  xdotool click 1\n"
                "  look balloon\n"
                // Escape closes the balloon and asks nothing; the tile, pointed at again, opens it
                // again.
                "  xdotool key Escape\n"
                "  look escaped\n"
                "  xdotool mousemove $5 $(($6 - 10)); sleep 0.5\n"
                "  xdotool mousemove $5 $6\n"
                "  look hovered\n"
                "  xdotool click 1\n"
                "  look balloon\n"
                "  xdotool mousemove $7 $8; sleep 0.5; xdotool click 1\n"
                // The city takes longer to open on a loaded machine: its ground is
                // waited for.
                "  look opened\n"
                // The Mayor button opens the naming dialog over the view: a click
                // in the mayor's field and Tab select the city's name, which the
                // city's new name replaces; Tab goes on to the mayor's field.
                "  xdotool mousemove " +
                std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) + " click 1\n" +
                WaitFor("naming", kPlayDialogPoints[0], kPlayDialogFill, "!=") +
                "  shoot offered\n" + "  xdotool mousemove " + std::to_string(kPlayMayorFieldX) +
                " " + std::to_string(kPlayMayorFieldY) +
                " click 1; sleep 0.3\n"
                "  xdotool key Tab; sleep 0.3; xdotool type --delay 50 " +
                kPlayCityName +
                "; sleep 0.3\n"
                "  xdotool key Tab; sleep 0.3; xdotool type --delay 50 " +
                kPlayMayorName +
                "\n"
                "  look naming\n"
                "  xdotool mousemove " +
                std::to_string(kPlayFoundX) + " " + std::to_string(kPlayFoundY) +
                " click 1; sleep 1\n" +
                // A loaded machine takes a while to found the city and draw the
                // view again where the dialog was.
                WaitFor("named", kPlayDialogPoints[1], kPlayDialogFill, "=") +
                "  ask 'GetCityName\\n' \"$folder/name.txt\" 60\n"
                "  net_command 'POST / HTTP/1.1\\r\\nHost: 127.0.0.1:'$port'\\r\\n"
                "User-Agent: curl/7.88.1\\r\\nAccept: */*\\r\\nContent-Length: 15\\r\\n"
                "Content-Type: application/x-www-form-urlencoded\\r\\n\\r\\ncmd=GetCityName' "
                "\"$folder/post.txt\"\n" +
                // The panel's Quit button asks first; the answer quits the game,
                // which is waited for.
                ClickAt(kPlayQuitX, kPlayQuitY, "") +
                WaitFor("quitting", kPlayQuestionPoints[0], kPlayQuestionFill, "!=") +
                ClickAt(kPlayQuitAnswerX, kPlayQuitAnswerY, "") +
                "  wait_gone\n"
                "fi\n";
    game.looks["clip"] = [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const size_t lit = IntroClipLit(shot);
        seen = std::to_string(lit) + " lit pixels, the splash's place in " +
               Hex(shot.At(kPlaySplashX, kPlaySplashY));
        return lit > shot.pixels.size() / 2 &&
               shot.At(kPlaySplashX, kPlaySplashY) != kPlaySplashFill;
    };
    game.looks["splash"] = LookAll({LookPixel({kPlaySplashX, kPlaySplashY}, kPlaySplashFill),
                                    LookPixel({500, 320}, kPlaySplashFill)});
    game.looks["screen"] = [](const sScreen& shot, const fs::path&, std::string& seen)
    { return RegionScreenDrawn(shot, seen); };
    game.looks["tip-shown"] = LookAbove("pixels of the tip", QuitTipPixels, 300);
    game.looks["tip-gone"] = LookBelow("pixels of the tip", QuitTipPixels, 1);
    game.looks["hovered"] = [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        bool lit = NearUnderSprites(shot.At(320, 300), kPlayTileFill);
        for (auto [x, y] : {std::pair{kPlayTileX, kPlayTileY}, {320u, 100u}, {200u, 150u}})
            lit = lit && HighlightedUnderSprites(shot.At(x, y));
        seen = "the tile in " + Hex(shot.At(kPlayTileX, kPlayTileY));
        return lit;
    };
    game.looks["balloon"] = [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        bool open = HighlightedUnderSprites(shot.At(150, 80));
        for (auto [x, y] : {std::pair{kPlayButtonX - 33, kPlayButtonY - 10},
                            {kPlayButtonX + 90, kPlayButtonY + 15}})
            open = open && NearUnderSprites(shot.At(x, y), 0xfaf6dc);
        seen = "the balloon's place in " + Hex(shot.At(kPlayButtonX - 33, kPlayButtonY - 10));
        return open;
    };
    game.looks["escaped"] = [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        bool gone = true;
        for (auto [x, y] : {std::pair{kPlayButtonX - 33, kPlayButtonY - 10},
                            {kPlayButtonX + 90, kPlayButtonY + 15}})
            gone = gone && !NearUnderSprites(shot.At(x, y), 0xfaf6dc);
        for (const auto& [x, y] : kPlayQuestionPoints)
            gone = gone && shot.At(x, y) != kPlayQuestionFill;
        seen = "the balloon's place in " + Hex(shot.At(kPlayButtonX - 33, kPlayButtonY - 10)) +
               ", the quit question's in " +
               Hex(shot.At(kPlayQuestionPoints[0].first, kPlayQuestionPoints[0].second));
        return gone;
    };
    game.looks["opened"] = LookCityDrawn();
    game.looks["naming"] = LookAll(
        {LookPixelNear(kPlayDialogPoints[0], kPlayDialogFill),
         LookPixelNear(kPlayDialogPoints[1], kPlayDialogFill),
         LookAbove(
             "dark pixels of the typed name",
             [](const sScreen& shot) { return DarkPixels(shot, 278, 140, 340, 158); }, 20)});
    game.scriptArguments =
        point ? "point " + std::to_string(kPlayTileX) + " " + std::to_string(kPlayTileY) + " " +
                    std::to_string(kPlayButtonX) + " " + std::to_string(kPlayButtonY)
        : run == ePlayRun::kIntro ? "intro " + std::to_string(kPlaySplashX) + " " +
                                        std::to_string(kPlaySplashY) + " " + Hex(kPlaySplashFill)
                                  : "";
    const sGameRunResult result = RunGame(game);
    if (!TakeRun(play, result))
        return play;
    play.folder = result.folder;
    play.user = result.user;
    const std::string exit = ReadAll(play.folder / "exit.txt");
    if (!exit.empty())
        play.exitCode = std::atoi(exit.c_str());
    const fs::path installed = play.user / "Regions/Varnholt/config.bmp";
    play.regionInstalled =
        fs::is_regular_file(installed) &&
        ReadAll(installed) == ReadAll(fs::path(VH_DATA_FOLDER) / "Regions/Varnholt/config.bmp");
    play.screenRead = play.screen.Read(play.folder / "screen.ppm");
    play.hoveredRead = point && play.hovered.Read(play.folder / "hovered.ppm");
    play.balloonRead = point && play.balloon.Read(play.folder / "balloon.ppm");
    play.escapedRead = point && play.escaped.Read(play.folder / "escaped.ppm");
    play.offeredRead = point && play.offered.Read(play.folder / "offered.ppm");
    play.openedRead = point && play.opened.Read(play.folder / "opened.ppm");
    play.tipsRead = point && play.tipEarly.Read(play.folder / "tip-early.ppm") &&
                    play.tipShown.Read(play.folder / "tip-shown.ppm") &&
                    play.tipGone.Read(play.folder / "tip-gone.ppm");
    play.namingRead = point && play.naming.Read(play.folder / "naming.ppm");
    play.namedRead = point && play.named.Read(play.folder / "named.ppm");
    play.quittingRead = point && play.quitting.Read(play.folder / "quitting.ppm");
    play.portAnswered = fs::exists(play.folder / "port.txt");
    play.nameReply = ReadAll(play.folder / "name.txt");
    play.postReply = ReadAll(play.folder / "post.txt");
    play.clipRead = run == ePlayRun::kIntro && play.clip.Read(play.folder / "clip.ppm");
    play.splashRead = run == ePlayRun::kIntro && play.splash.Read(play.folder / "splash.ppm");
    return play;
}

// Each run once: the tests of one run look at its screenshots and files.
sPlay& Play(ePlayRun run = ePlayRun::kPlain)
{
    if (run == ePlayRun::kPoint)
    {
        static sPlay pointing = RunPlay(run);
        return pointing;
    }
    if (run == ePlayRun::kIntro)
    {
        static sPlay intro = RunPlay(run);
        return intro;
    }
    static sPlay plain = RunPlay(run);
    return plain;
}
const bool kPlaysPrefetched = PrefetchPlay([] { Play(ePlayRun::kPlain); }) &&
                               PrefetchPlay([] { Play(ePlayRun::kPoint); }) &&
                               PrefetchPlay([] { Play(ePlayRun::kIntro); });

} // namespace

// The game finds the data set where it looks by default, installs its region for the player,
// and ends through its quit when asked to.
TEST(PlayTest, TheGameStartsWithTheBuiltDataSetAndQuits)
{
    sPlay& play = Play();
    SKIP_UNLESS_PLAYED(play);
    for (const char* file : {"Varnholt Base.dat", "Varnholt Art.dat", "English/Varnholt Text.dat"})
        EXPECT_NE(play.log.find("Registered the segment \"" + std::string(VH_DATA_FOLDER) + "/" +
                                file + "\""),
                  std::string::npos)
            << file << "\n" << play.log;
    EXPECT_EQ(play.log.find("The game data was not found"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("is damaged"), std::string::npos) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
    EXPECT_TRUE(play.regionInstalled) << "the region of the data set is in the player's folder";
    EXPECT_EQ(play.exitCode, 128 + 15) << "the quit signal ends the run as a quit\n" << play.log;
}

// The game opens into the region screen, whose bottom panel shows the region's name in the data
// set's font, and nothing the game logs is an error.
TEST(PlayTest, TheGameOpensIntoTheRegionScreen)
{
    sPlay& play = Play();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot";
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    ASSERT_EQ(screen.height, 480u);
    // The panel lies along the bottom edge from the left, in its fill colour, 58 pixels high and
    // 2 of them below the edge.
    for (auto [x, y] : {std::pair{100u, 440u}, {200u, 470u}, {420u, 479u}})
        EXPECT_EQ(screen.At(x, y), 0x2e402cu) << x << "," << y;
    EXPECT_NE(screen.At(100, 420), 0x2e402cu) << "above the panel";
    EXPECT_NE(screen.At(430, 450), 0x2e402cu) << "right of the panel";
    // The region's name, white on the panel.
    const size_t light = LightPixels(screen, 15, 428, 255, 448);
    EXPECT_GT(light, 30u) << "the name \"Varnholt\" in the title font";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

// The region screen draws the region's tiles, each an empty tile's picture with its edge, from
// the region's top corner near the top of the window down past the panel; nothing lies above
// the corner.
TEST(PlayTest, TheRegionScreenDrawsTheRegionsTiles)
{
    sPlay& play = Play();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot";
    const sScreen& screen = play.screen;
    // The drifting sprites lie over the picture: where one does, white at its alpha.
    for (auto [x, y] : {std::pair{5u, 5u}, {600u, 20u}, {150u, 30u}})
        EXPECT_TRUE(screen.At(x, y) == 0 || UnderSprite(screen.At(x, y), 0))
            << "above the region at " << x << "," << y << ": " << Hex(screen.At(x, y));
    for (auto [x, y] : {std::pair{320u, 100u}, {320u, 200u}, {100u, 300u}, {600u, 400u}})
        EXPECT_TRUE(NearUnderSprites(screen.At(x, y), kPlayTileFill))
            << std::hex << screen.At(x, y) << std::dec << " at " << x << "," << y;
    // The region's top corner: the highest pixel that is neither the background nor a sprite
    // over it.
    Uint32 topX = 0;
    Uint32 topY = screen.height;
    for (Uint32 y = 0; y < 400 && topY == screen.height; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            if (screen.At(x, y) != 0 && !UnderSprite(screen.At(x, y), 0))
            {
                topX = x;
                topY = y;
                break;
            }
    EXPECT_NEAR(topX, 151, 3);
    EXPECT_NEAR(topY, 35, 3);
    const size_t edges = ViewPixels(screen, 0, 0, screen.width, 420,
                                    [&](Uint32 pixel) { return NearColour(pixel, kPlayTileEdge); });
    EXPECT_GT(edges, 1000u) << "the tiles' edges between their fills";
}

// The pointer over a tile lights the tile up in the highlight colour; a click on it opens the
// balloon of an empty tile over it, whose button opens a new city there: the city's simulators
// start.
TEST(PlayTest, APointedTileLightsUpAndItsBalloonOpensItsCity)
{
    sPlay& play = Play(ePlayRun::kPoint);
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead && play.hoveredRead && play.balloonRead) << "no screenshots";
    // The drifting sprites may lie over any of the places looked at.
    for (auto [x, y] : {std::pair{kPlayTileX, kPlayTileY}, {320u, 100u}, {200u, 150u}})
    {
        EXPECT_TRUE(NearUnderSprites(play.screen.At(x, y), kPlayTileFill)) << x << "," << y;
        EXPECT_TRUE(HighlightedUnderSprites(play.hovered.At(x, y)))
            << std::hex << play.hovered.At(x, y) << std::dec << " at " << x << "," << y;
    }
    EXPECT_TRUE(NearUnderSprites(play.hovered.At(320, 300), kPlayTileFill)) << "another tile stays";
    // The balloon's fill around its button (left of the rating gauge above it), over the tile
    // that stays lit.
    for (auto [x, y] :
         {std::pair{kPlayButtonX - 33, kPlayButtonY - 10}, {kPlayButtonX + 90, kPlayButtonY + 15}})
        EXPECT_TRUE(NearUnderSprites(play.balloon.At(x, y), 0xfaf6dc))
            << std::hex << play.balloon.At(x, y) << std::dec << " at " << x << "," << y;
    EXPECT_TRUE(HighlightedUnderSprites(play.balloon.At(150, 80)));
    // Escape, with the balloon open, closed it and asked nothing; pointed at and clicked again,
    // the tile opened the balloon shown above.
    ASSERT_TRUE(play.escapedRead) << play.log;
    for (auto [x, y] :
         {std::pair{kPlayButtonX - 33, kPlayButtonY - 10}, {kPlayButtonX + 90, kPlayButtonY + 15}})
        EXPECT_FALSE(NearUnderSprites(play.escaped.At(x, y), 0xfaf6dc)) << "balloon at " << x;
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_NE(play.escaped.At(x, y), kPlayQuestionFill) << "the quit question at " << x;
    // The mayor rating's gauge of an empty tile stands half way: the middle row of its picture,
    // between the worst's red and the best's green.
    const Uint32 gauge = play.balloon.At(kPlayButtonX + 30, kPlayButtonY - 9);
    EXPECT_TRUE(((gauge >> 16) & 0xff) > 0x40 && ((gauge >> 8) & 0xff) > 0x30 &&
                !NearColour(gauge, 0xfaf6dc))
        << "the rating gauge: " << Hex(gauge);
    EXPECT_FALSE(NearColour(play.balloon.At(kPlayButtonX, kPlayButtonY), 0xfaf6dc) &&
                 NearColour(play.balloon.At(kPlayButtonX + 10, kPlayButtonY), 0xfaf6dc))
        << "the button's caption";
    // The button opens the new city: the city view's ground in place of the region screen.
    ASSERT_TRUE(play.openedRead) << play.log;
    EXPECT_NE(play.opened.At(100, 440), 0x2e402cu) << "the region screen's panel is still shown";
    EXPECT_TRUE(Grassy(play.opened.At(320, 150))) << std::hex << play.opened.At(320, 150);
    ExpectCleanRun(play.log, play.errors);
    // The run ends through the city panel's Quit button and its question.
    EXPECT_EQ(play.exitCode, 0) << play.log;
}

namespace
{

// The loading screen: its background shaded from dark at the top to lighter at the bottom.
bool LoadingScreen(const sScreen& screen)
{
    return NearColour(screen.At(4, 2), 0x1c2a1c) && NearColour(screen.At(4, 476), 0x4a6a50) &&
           NearColour(screen.At(636, 2), 0x1c2a1c);
}

// The light pixels of the rectangle: the loader's status line and its tip below it.
size_t LoadingLight(const sScreen& screen, Uint32 x0, Uint32 y0, Uint32 x1, Uint32 y1)
{
    size_t n = 0;
    for (Uint32 y = y0; y < y1; ++y)
        for (Uint32 x = x0; x < x1; ++x)
        {
            const Uint32 rgb = screen.At(x, y);
            n += (rgb >> 16 & 0xff) > 0x80 && (rgb >> 8 & 0xff) > 0x80 && (rgb & 0xff) > 0x80;
        }
    return n;
}

bool LoadingTipped(const sScreen& screen)
{
    return LoadingScreen(screen) && LoadingLight(screen, 150, 27, 490, 40) > 100;
}

bool SameLoadingTip(const sScreen& a, const sScreen& b)
{
    for (Uint32 y = 27; y < 40; ++y)
        for (Uint32 x = 150; x < 490; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

// The city's control bar at the bottom left, which takes the loading screen's place.
bool LoadedCity(const sScreen& screen)
{
    return !LoadingScreen(screen) && screen.At(6, 430) == kPlayBarFill;
}

// The run in which the player opens a new city from its tile's balloon: the loading screen is
// shot once it shows, once its first tip shows, once it shows the next tip or the city has come
// instead, with the milliseconds since the first tip, and once the city's control bar shows.
struct sLoadingPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen loading, tip, next, city;
    bool read = false;
    int nextMilliseconds = 0;
};

const sLoadingPlay& LoadingPlay()
{
    static const sLoadingPlay play = []
    {
        sGameRun run{
            .folderName = "vh-play-loading", .environment = kPlayQuietEnvironment, .pointer = true};
        run.body = "wait_started\n"
                   "look region\n" +
                   ApproachAt(kPlayTileX, kPlayTileY) + "xdotool mousemove " +
                   std::to_string(kPlayTileX) + " " + std::to_string(kPlayTileY) +
                   "; sleep 1.5\n"
                   "xdotool click 1; sleep 1.5\n" +
                   ClickAt(kPlayButtonX, kPlayButtonY, "") +
                   "look loading\n"
                   "look tip\n"
                   "tipped=$(date +%s%3N)\n"
                   "look next\n"
                   "echo $(($(date +%s%3N) - tipped)) >\"$folder/next.txt\"\n"
                   "look city\n";
        run.looks["region"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        { return RegionScreenDrawn(shot, seen); };
        run.looks["loading"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            seen = "the corners in " + Hex(shot.At(4, 2)) + " " + Hex(shot.At(4, 476)) + ", " +
                   std::to_string(LoadingLight(shot, 200, 10, 440, 26)) +
                   " light pixels of the status line";
            return LoadingScreen(shot) && LoadingLight(shot, 200, 10, 440, 26) > 100;
        };
        run.looks["tip"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            seen =
                std::to_string(LoadingLight(shot, 150, 27, 490, 40)) + " light pixels of the tip";
            return LoadingTipped(shot);
        };
        run.looks["next"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen tip = EarlierShot(folder, "tip");
            seen = "the first tip still, the loading screen still up";
            return tip.width &&
                   ((LoadingTipped(shot) && !SameLoadingTip(tip, shot)) || LoadedCity(shot));
        };
        run.looks["city"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            seen = "the bottom left in " + Hex(shot.At(6, 430));
            return LoadedCity(shot);
        };
        const sGameRunResult result = RunGame(run);
        sLoadingPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = ReadAllShots(result.folder, {{"loading", &play.loading},
                                                 {"tip", &play.tip},
                                                 {"next", &play.next},
                                                 {"city", &play.city}});
        play.nextMilliseconds = std::atoi(ReadAll(result.folder / "next.txt").c_str());
        return play;
    }();
    return play;
}
const bool kLoadingPlayPrefetched = PrefetchPlay([] { LoadingPlay(); });

} // namespace

// Between the region screen and the city the loading screen fills the screen after the click:
// its background shaded from dark at the top to lighter at the bottom, the picture of a new
// city's ground in the middle, and over it the loader's status line with a tip below it, both
// light on the dark, the tip changing as the city is made. Then the city's view and its control
// bar take its place.
TEST(PlayTest, OpeningACityShowsTheLoadingScreenBeforeTheCity)
{
    const sLoadingPlay& play = LoadingPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    ASSERT_TRUE(LoadingScreen(play.loading)) << "no loading screen\n" << play.log;
    EXPECT_TRUE(Grassy(play.loading.At(320, 150))) << std::hex << play.loading.At(320, 150);
    EXPECT_GT(LoadingLight(play.loading, 200, 10, 440, 26), 100u) << "the status line";
    // The status line comes with an empty tip line; the tips follow, a new one each second.
    ASSERT_TRUE(LoadingTipped(play.tip)) << "no tip";
    // The screen turns to the next tip when the loader reports a step a second or more after
    // the last turn; on a loaded machine one step may take well over a second, and be the last.
    // So the tips' turn is looked at while the loading screen still stands.
    if (!LoadedCity(play.next))
        EXPECT_TRUE(LoadingTipped(play.next) && !SameLoadingTip(play.tip, play.next))
            << "the tip stayed the same";
    else
        std::cerr << "[play] the city opened " << play.nextMilliseconds
                  << " ms after its first tip, too soon for the next one\n";
    // The loading screen stays until the city shows, which comes last.
    EXPECT_TRUE(LoadedCity(play.city)) << std::hex << play.city.At(6, 430);
    ExpectCleanRun(play.log, play.errors);
}

// A button with a tip text shows it in a pale box above the button once the pointer has rested
// on it for a moment, and takes it away a while later.
TEST(PlayTest, APointedButtonShowsItsTipAfterADelayAndHidesItLater)
{
    sPlay& play = Play(ePlayRun::kPoint);
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.tipsRead) << "no screenshots";
    const auto tipPixels = QuitTipPixels;
    // The first shot says something of the delay only when it came before it.
    const int earlyMilliseconds = std::atoi(ReadAll(play.folder / "tip-early.txt").c_str());
    if (earlyMilliseconds < 500)
        EXPECT_EQ(tipPixels(play.tipEarly), 0u) << "shown before the delay";
    else
        std::cerr << "[play] the first shot of the tip came " << earlyMilliseconds
                  << " ms after the pointer rested, past the tip's delay\n";
    EXPECT_GT(tipPixels(play.tipShown), 300u) << "no tip above the button";
    EXPECT_EQ(tipPixels(play.tipGone), 0u) << "still shown after the time-out";
}

// Started with its intro, the game shows the first clip's picture half a second in; Escape skips
// to the splash, which goes on to the region screen.
TEST(PlayTest, TheIntroShowsItsFirstClipAndEscapeGoesOnToTheSplash)
{
    sPlay& play = Play(ePlayRun::kIntro);
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.clipRead) << "no screenshot of the clip";
    size_t lit = 0;
    for (const Uint32 pixel : play.clip.pixels)
        lit += pixel != 0;
    EXPECT_GT(lit, play.clip.pixels.size() / 2) << "the clip covers most of the screen";
    EXPECT_NE(play.clip.At(kPlaySplashX, kPlaySplashY), kPlaySplashFill) << "not the splash yet";
    ASSERT_TRUE(play.splashRead) << "no screenshot of the splash";
    for (auto [x, y] : {std::pair{kPlaySplashX, kPlaySplashY}, {500u, 320u}})
        EXPECT_EQ(play.splash.At(x, y), kPlaySplashFill) << x << "," << y;
    EXPECT_EQ(play.splash.At(20, 20), 0u) << "black around the splash";
    ASSERT_TRUE(play.screenRead);
    EXPECT_EQ(play.screen.At(100, 440), kPlayPanelFill) << "the region screen's panel";
    EXPECT_EQ(play.log.find("cannot be shown"), std::string::npos) << play.log;
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

// Another program drives the game over the net command port once the command line opens it: the
// open city answers its name to a plain line and to a POST form. Without the option nothing
// listens.
TEST(PlayTest, TheNetCommandPortAnswersWithTheCityName)
{
    sPlay& play = Play(ePlayRun::kPoint);
    SKIP_UNLESS_PLAYED(play);
    EXPECT_FALSE(Play().portAnswered) << "the port opens only when asked for";
    ASSERT_GE(play.nameReply.size(), 2u) << play.log;
    EXPECT_EQ(play.nameReply.back(), '\n');
    const std::string name = play.nameReply.substr(0, play.nameReply.size() - 1);
    EXPECT_EQ(play.postReply.rfind("HTTP/1.1 200 OK\n", 0), 0u) << play.postReply;
    EXPECT_NE(play.postReply.find("Command:\n   GetCityName\nResult:\n   " + name + "\n"),
              std::string::npos)
        << play.postReply;
}

// The Mayor button of a city not yet founded opens the naming dialog over the view; the names
// typed into it and its Found button found the city under the new name, and the dialog leaves
// nothing of its picture behind on the view.
TEST(PlayTest, TheNamingDialogFoundsTheCityUnderTheTypedName)
{
    sPlay& play = Play(ePlayRun::kPoint);
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.namingRead && play.namedRead) << "no screenshots\n" << play.log;
    for (const auto& [x, y] : kPlayDialogPoints)
    {
        EXPECT_TRUE(NearColour(play.naming.At(x, y), kPlayDialogFill))
            << "the dialog at " << x << "," << y << " " << std::hex << play.naming.At(x, y);
        EXPECT_FALSE(NearColour(play.named.At(x, y), kPlayDialogFill))
            << "the closed dialog's picture at " << x << "," << y;
    }
    // Opened, it offers a city's name and a mayor's, so that Found founds at once.
    ASSERT_TRUE(play.offeredRead) << play.log;
    EXPECT_GT(DarkPixels(play.offered, 278, 172, 340, 190), 20u) << "the mayor's name offered";
    // The city's name, dark in its white field.
    const size_t dark = DarkPixels(play.naming, 278, 140, 340, 158);
    EXPECT_GT(dark, 20u) << "the typed name in the city's field";
    // The reply is the command's result and the name.
    EXPECT_EQ(play.nameReply.substr(play.nameReply.find(' ') + 1), std::string(kPlayCityName) + "\n")
        << play.nameReply;
    EXPECT_TRUE(Grassy(play.named.At(320, 150))) << std::hex << play.named.At(320, 150);
    // The panel's Quit button asks whether to save first; quitting without saving ends the
    // game by itself, cleanly.
    ASSERT_TRUE(play.quittingRead) << "no screenshot of the quit question\n" << play.log;
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_TRUE(NearColour(play.quitting.At(x, y), kPlayQuestionFill))
            << "the question at " << x << "," << y << " " << std::hex << play.quitting.At(x, y);
    EXPECT_EQ(play.exitCode, 0) << "the answer quits the game\n" << play.errors;
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// A run on the region screen that makes a region through the panel's New button and its
// dialog, then opens the region chooser with the panel's Open button.
struct sRegionDialogPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path user;
    sScreen asking;
    sScreen typed;
    sScreen made;
    sScreen choosing;
    bool screensRead = false;
};

constexpr std::pair<Uint32, Uint32> kPlayOpenRegionButton = {335, 466};
constexpr std::pair<Uint32, Uint32> kPlayMakeRegionButton = {317, 299};

constexpr std::pair<Uint32, Uint32> kPlayChooserPoints[] = {{176, 340}, {462, 130}};
constexpr Uint32 kPlayChooserSelected = 0x96b478;
constexpr const char* kPlayRegionName = "Kestrel";

sRegionDialogPlay& RegionDialogPlay()
{
    static sRegionDialogPlay play = []
    {
        sRegionDialogPlay play;
        sGameRun run{.folderName = "vh-play-region-dialogs", .pointer = true};
        // Each dialog is waited for by its fill; the typed name replaces the proposed one, which the
        // dialog selects; the region screen comes back with the new region.
        run.body = "wait_started\nlook screen\n" + ClickAt(kPlayNewRegionButton, "") +
                   "look asking\n"
                   "xdotool type --delay 60 " +
                   kPlayRegionName +
                   "\n"
                   "look typed\n" +
                   ClickAt(kPlayMakeRegionButton, "") + "look made\n" +
                   // The new region's screen may still be coming up and lose the click.
                   "press_until " + ScreenPoint(kPlayOpenRegionButton) +
                   " choosing\n"
                   "xdotool key Escape\n" +
                   WaitFor("closed", kPlayChooserPoints[0], kPlayRegionDialogFill, "=");
        std::vector<tPlayLook> asking, made, choosing;
        for (const auto& point : kPlayNewRegionPoints)
        {
            asking.push_back(LookPixelNear(point, kPlayRegionDialogFill));
            made.push_back(
                [point](const sScreen& shot, const fs::path&, std::string& seen)
                {
                    seen = "the dialog's place in " + Hex(shot.At(point.first, point.second));
                    return !NearColour(shot.At(point.first, point.second), kPlayRegionDialogFill);
                });
        }
        made.push_back(LookPixel({100, 440}, kPlayPanelFill));
        for (const auto& point : kPlayChooserPoints)
            choosing.push_back(LookPixelNear(point, kPlayRegionDialogFill));
        choosing.push_back(LookPixelNear({300, 161}, kPlayChooserSelected));
        choosing.push_back(LookAbove(
            "dark pixels of the second region's line",
            [](const sScreen& shot) { return DarkPixels(shot, 184, 167, 240, 177); }, 20));
        run.looks = {
            {"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
             { return RegionScreenDrawn(shot, seen); }},
            {"asking", LookAll(asking)},
            {"typed",
             LookAbove(
                 "dark pixels of the typed name",
                 [](const sScreen& shot) { return DarkPixels(shot, 258, 192, 330, 208); }, 20)},
            {"made", LookAll(made)},
            {"choosing", LookAll(choosing)}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.user = result.user;
        play.screensRead = ReadAllShots(folder, {{"asking", &play.asking},
                                                 {"typed", &play.typed},
                                                 {"made", &play.made},
                                                 {"choosing", &play.choosing}});
        return play;
    }();
    return play;
}
const bool kRegionDialogPlayPrefetched = PrefetchPlay([] { RegionDialogPlay(); });

} // namespace

// The region panel's New button asks for the new region's name over the region screen; the
// typed name makes the region, which the screen then shows, and the panel's Open button lists
// it in the region chooser beside the data set's region, selected as the current one.
TEST(PlayTest, TheNewRegionDialogMakesARegionThatTheChooserLists)
{
    sRegionDialogPlay& play = RegionDialogPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << "no screenshots\n" << play.log;
    for (const auto& [x, y] : kPlayNewRegionPoints)
    {
        EXPECT_TRUE(NearColour(play.asking.At(x, y), kPlayRegionDialogFill))
            << "the new-region dialog at " << x << "," << y << " " << std::hex << play.asking.At(x, y);
        EXPECT_FALSE(NearColour(play.made.At(x, y), kPlayRegionDialogFill))
            << "the dialog is gone at " << x << "," << y;
    }
    EXPECT_GT(DarkPixels(play.typed, 258, 192, 330, 208), 20u) << "the typed name in its field";
    std::ifstream settings(play.user / "Regions" / kPlayRegionName / "region.ini");
    std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(std::string("Name = ") + kPlayRegionName), std::string::npos)
        << "the region's settings:\n" << text;
    for (const auto& [x, y] : kPlayChooserPoints)
        EXPECT_TRUE(NearColour(play.choosing.At(x, y), kPlayRegionDialogFill))
            << "the chooser at " << x << "," << y << " " << std::hex << play.choosing.At(x, y);
    // "Kestrel" sorts first and is selected, being current; "Varnholt" follows.
    EXPECT_TRUE(NearColour(play.choosing.At(300, 161), kPlayChooserSelected))
        << std::hex << play.choosing.At(300, 161);
    EXPECT_GT(DarkPixels(play.choosing, 184, 167, 240, 177), 20u) << "the second region's line";
    EXPECT_EQ(DarkPixels(play.choosing, 184, 180, 240, 200), 0u) << "no third line";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// Two cities side by side on the data set's first two small tiles. The first, A, is founded and
// named with a street of homes, shops and works and a power plant beside it, and a second plant
// whose line the script lays towards the east edge; the pointer drags the line on off the edge
// and answers the question with Yes. A month later the pointer drags a road off the east edge
// (Yes) and a pipe off it twice, answering No both times; A is saved and left. The second tile,
// B, is opened and founded with a landfill zone, and the pointer drags a road off its west edge,
// towards A, and answers Yes. B's road leaves ten rows away from A's: B takes A's connections
// onto its edge when it starts, and a road that meets it there joins it without a question.
// In B the pointer opens the deals the neighbours offer from the budget's line of deal costs and
// buys A's power. B runs a month, is saved and left and opened again for three months; then A is
// opened for three months. The script writes each month's deal income and expense and the
// region's figures into its snapshots' names.
struct sNeighbourDealPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // A's road question; B's question; B's road built; A's power line question; A's pipe
    // question asked again after No; the deals B is offered, the first with the power bought.
    sScreen eastQuestion, question, built, powerQuestion, pipeAgain, offered, bought;
    bool read = false;
    std::vector<std::string> snapshots;
    fs::path user;
};

// Where the road question's line names what lies beyond the edge, and the question's No.
constexpr Uint32 kQuestionNameBox[4] = {270, 146, 335, 162};
constexpr Uint32 kQuestionNoX = 424;

// A button pressed by its id, as the panels' own press does, and a few frames for it to show.
constexpr const char* kDealPanelsLua =
    "local function press(id) vyrapp.KWWinClickButton(id, 0) vyrapp.GameDelay(\"frames\", 5) end\n";
// In the budget window, once More has opened it out, the button of the line of the deals' costs;
// in the deals dialog that opens, the button that opens the first deal's amounts and the
// amount below "No deal", and the dialog's OK.
constexpr std::pair<Uint32, Uint32> kDealCostsButton = {307, 241};
constexpr std::pair<Uint32, Uint32> kDealAmountsButton = {390, 236};
constexpr std::pair<Uint32, Uint32> kDealFirstAmount = {300, 257};
constexpr std::pair<Uint32, Uint32> kDealOK = {164, 317};
// A point of the deals dialog's paper, right of its title.
constexpr std::pair<Uint32, Uint32> kDealDialogPoint = {470, 160};

// Lua that plays the months at full speed and, as each begins, keeps the deal income or expense
// of the month gone; then writes them with the region's figures into the snapshot's name:
// <name>_<month 1>_..._<city residents>_<region residents>.bmp.
std::string DealBooksLua(const std::string& name, int months, const char* figure)
{
    return "local books = {}\n" +
           EachMonthLua(months,
                        "    books[months] = tostring(number(\"" + std::string(figure) + "\"))\n") +
           "vyrapp.ZurSpeedPause()\n"
           "books[table.getn(books) + 1] = tostring(number(\"g_city_r_population\"))\n"
           "books[table.getn(books) + 1] = tostring(number(\"g_region_r_population\"))\n"
           "vyrapp.TakeSnapshot(\"" +
           name + "_\" .. table.concat(books, \"_\") .. \".bmp\", 0, 0, 64, 48)\n";
}

// The figures of a snapshot written by DealBooksLua, by its name's start; empty without one.
std::vector<long> DealBooks(const std::vector<std::string>& snapshots, const std::string& name)
{
    for (const std::string& shot : snapshots)
        if (shot.rfind(name + "_", 0) == 0)
        {
            std::vector<long> figures;
            std::istringstream words(shot.substr(name.size() + 1, shot.size() - name.size() - 5));
            for (std::string word; std::getline(words, word, '_');)
                figures.push_back(std::atol(word.c_str()));
            return figures;
        }
    return {};
}

// An advisor's figure, -1 before it is published; and the open city saved, left and the city of
// the name opened once the region screen takes the command again.
constexpr const char* kDealNumberLua =
    "local function number(name) local v = game and game[name]\n"
    "  return type(v) == \"number\" and math.floor(v + 0.5) or -1 end\n"
    "local function reopen(name)\n"
    "  vyrapp.SaveCity(true)\n"
    "  vyrapp.GameDelay(\"time\", 500)\n"
    "  vyrapp.QuitCity(true)\n"
    "  while vyrapp.LoadCity(name) ~= 0 do vyrapp.GameDelay(\"frames\", 5) end\n"
    "  vyrapp.GameDelay(\"frames\", 10)\n"
    "end\n";

sNeighbourDealPlay& NeighbourDealPlay()
{
    static sNeighbourDealPlay play = []
    {
        sGameRun run{.folderName = "vh-play-neighbour-deal",
                     .environment = "ASAN_OPTIONS=detect_leaks=0",
                     .pointer = true,
                     .seconds = 600};
        run.lua = std::string(kDealNumberLua) + kDealPanelsLua + GrownStreetLua("road") +
                  "vyrapp.SetCityName(\"" + std::string(kPlayCityName) +
                  "\")\n"
                  // The second plant's line, which the pointer takes on to the edge.
                  "vyrapp.PlaceLot(0x6a4e5001, 52, 18, 0)\n"
                  "vyrapp.PlaceNetwork(\"powerline\", 53, 21, 53, 24)\n"
                  "vyrapp.PlaceNetwork(\"powerline\", 53, 24, 58, 24)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 58, 24)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.PowerLinesTool()\n"
                  "vyrapp.TakeSnapshot(\"power.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("power.go") +
                  "vyrapp.QueryTool()\n"
                  // A month at full speed, so that A's funds and figures reach its record.
                  "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "local waited = 0\n"
                  "repeat\n"
                  "  vyrapp.GameDelay(\"time\", 500)\n"
                  "  waited = waited + 1\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"number\")\n"
                  "until now - first >= 35 or waited > 240\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 60, 20)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.RoadTool()\n"
                  "vyrapp.TakeSnapshot(\"east.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("east.go") +
                  "vyrapp.SetViewTarget(\"cell\", 60, 30)\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.PipesTool()\n"
                  "vyrapp.TakeSnapshot(\"pipe.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("pipe.go") +
                  "vyrapp.QueryTool()\n"
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n" +
                  EstablishedCityLua() +
                  "vyrapp.SetCityName(\"Ostmark\")\n"
                  "vyrapp.PlaceNetwork(\"road\", 4, 40, 28, 40)\n"
                  "vyrapp.PlaceZone(14, 18, 41, 29, 50)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 3, 30)\n"
                  "vyrapp.Zoom3()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  // No delay after the tool: the script's wait would take the view's focus.
                  "vyrapp.RoadTool()\n"
                  "vyrapp.TakeSnapshot(\"edge.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("joined.go") +
                  "vyrapp.QueryTool()\n"
                  // The budget, opened out, for the player to open the deals from.
                  "press(\"0xc988bc79\")\n"
                  "press(\"0x41\")\n"
                  "press(\"0xaa3ac40e\")\n"
                  "vyrapp.TakeSnapshot(\"budget.bmp\", 0, 0, 64, 48)\n" +
                  WaitForFileLua("dealt.go") + "press(\"0x6a5bb0fb\")\n" +
                  DealBooksLua("bought", 1, "g_nd_expense") + "reopen(\"Ostmark\")\n" +
                  DealBooksLua("buyer", 3, "g_nd_expense") + "reopen(\"" + kPlayCityName + "\")\n" +
                  DealBooksLua("seller", 3, "g_nd_income") +
                  "vyrapp.SaveCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "vyrapp.QuitCity(true)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.TakeSnapshot(\"left.bmp\", 0, 0, 64, 48)\n";
        // From the view's middle, whose cell is the view's target, along its row.
        const auto drag = [](int direction)
        {
            const std::string d = std::to_string(direction);
            return "xdotool mousemove 340 240; sleep 0.5; xdotool mousemove 320 240; sleep 1\n"
                   "xdotool mousedown 1; sleep 0.3\n"
                   "for i in $(seq 4 4 300); do xdotool mousemove $((320 + " +
                   d + " * i)) $((240 + " + d +
                   " * i * 27 / 96)); sleep 0.02; done\n"
                   "sleep 0.5; xdotool mouseup 1\n";
        };
        const auto answer = [](const char* shot, Uint32 x, const char* then)
        {
            return "look " + std::string(shot) + "\n" + ClickAt(x, kQuestionYesY, "", 1, "0.3") +
                   "look " + then + " answered\n";
        };
        run.body = "wait_file power.bmp\nwait_bar power\n" + drag(1) +
                   answer("powerQuestion", kQuestionYesX, "powerBuilt") +
                   "touch \"$folder/power.go\"\n"
                   "wait_file east.bmp\nwait_bar east\n" +
                   drag(1) + answer("eastQuestion", kQuestionYesX, "eastBuilt") +
                   "touch \"$folder/east.go\"\n"
                   "wait_file pipe.bmp\nwait_bar pipe\n" +
                   drag(1) + answer("pipeQuestion", kQuestionNoX, "pipeRefused") + drag(1) +
                   answer("pipeAgain", kQuestionNoX, "pipeRefusedAgain") +
                   "touch \"$folder/pipe.go\"\n"
                   "wait_file edge.bmp\nwait_bar edge\n" +
                   drag(-1) + answer("question", kQuestionYesX, "built") +
                   "touch \"$folder/joined.go\"\n"
                   "wait_file budget.bmp\n" +
                   ClickAt(kDealCostsButton, "") + "look offered deals\n" +
                   ClickAt(kDealAmountsButton, "1", 1, "0.3") +
                   ClickAt(kDealFirstAmount, "1", 1, "0.3") + "shoot bought\n" +
                   ClickAt(kDealOK, "", 1, "0.3") +
                   "look dealt dealt\n"
                   "touch \"$folder/dealt.go\"\n"
                   "wait_file left.bmp\n";
        const tPlayLook question = LookPixel({kQuestionX, kQuestionY}, kQuestionFill);
        run.looks = {
            {"powerQuestion", question},
            {"eastQuestion", question},
            {"pipeQuestion", question},
            {"pipeAgain", question},
            {"question", LookAll({question, LookAbove(
                                                "dark pixels of the neighbour's name",
                                                [](const sScreen& shot)
                                                {
                                                    return PlayDarkPixels(shot, kQuestionNameBox[0],
                                                                          kQuestionNameBox[1],
                                                                          kQuestionNameBox[2],
                                                                          kQuestionNameBox[3]);
                                                },
                                                30)})},
            {"answered", LookPixel({kQuestionX, kQuestionY}, kQuestionFill, false)},
            {"deals", LookPixelNear(kDealDialogPoint, kPlayDialogFill)},
            {"dealt", [](const sScreen& shot, const fs::path&, std::string& seen)
             {
                 seen = "the deals dialog's place in " +
                        Hex(shot.At(kDealDialogPoint.first, kDealDialogPoint.second));
                 return !NearColour(shot.At(kDealDialogPoint.first, kDealDialogPoint.second),
                                    kPlayDialogFill);
             }}};
        const sGameRunResult ran = RunGame(run);
        sNeighbourDealPlay result;
        if (!TakeRun(result, ran))
            return result;
        result.read = ReadAllShots(ran.folder, {{"eastQuestion", &result.eastQuestion},
                                                {"question", &result.question},
                                                {"built", &result.built},
                                                {"powerQuestion", &result.powerQuestion},
                                                {"pipeAgain", &result.pipeAgain},
                                                {"offered", &result.offered},
                                                {"bought", &result.bought}});
        result.snapshots = PlaySnapshotNames(ran.folder);
        result.user = ran.user;
        return result;
    }();
    return play;
}
const bool kNeighbourDealPlayPrefetched = PrefetchPlay([] { NeighbourDealPlay(); });

// The game started again over the player's folder the first run left: A is opened for three
// months, then B for three months, after which the script cuts B's end of the power line and
// plays the months on until the deal has ended, keeping each month's expense; the pointer's
// screen shows the Mayor panel's news before the cut and once the deal has ended. A is opened
// once more for a month.
struct sNeighbourDealAgainPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    // The news beside the Mayor panel before the cut and once the deal has ended.
    sScreen before, ended;
    bool read = false;
    std::vector<std::string> snapshots;
};

sNeighbourDealAgainPlay& NeighbourDealAgainPlay()
{
    static sNeighbourDealAgainPlay play = []
    {
        sNeighbourDealAgainPlay result;
        const sNeighbourDealPlay& first = NeighbourDealPlay();
        if (!first.skipped.empty() || first.user.empty())
        {
            result.skipped =
                first.skipped.empty() ? "the first run left no player folder" : first.skipped;
            return result;
        }
        sGameRun run{.folderName = "vh-play-neighbour-deal-again",
                     .environment = "ASAN_OPTIONS=detect_leaks=0 " + SeededEnvironment(first.user),
                     .pointer = true,
                     .seconds = 600};
        run.lua = std::string(kDealNumberLua) + kDealPanelsLua + "while vyrapp.LoadCity(\"" +
                  kPlayCityName + "\") ~= 0 do vyrapp.GameDelay(\"frames\", 5) end\n" +
                  DealBooksLua("seller", 3, "g_nd_income") + "reopen(\"Ostmark\")\n" +
                  DealBooksLua("buyer", 3, "g_nd_expense") + "press(\"0xc988bc79\")\n" +
                  "vyrapp.TakeSnapshot(\"news.bmp\", 0, 0, 64, 48)\n" + WaitForFileLua("news.go") +
                  // B's end of the line, which B took over from A's edge.
                  "vyrapp.Demolish(0, 24, 2, 24)\n"
                  "local cut = {}\n"
                  "local _, month = vyrapp.GetSimulationDate(\"month\")\n"
                  "vyrapp.ZurSpeedFast()\n"
                  "while table.getn(cut) < 6 do\n"
                  "  vyrapp.GameDelay(\"time\", 250)\n"
                  "  local _, now = vyrapp.GetSimulationDate(\"month\")\n"
                  "  if now ~= month then\n"
                  "    month = now\n"
                  "    local _, began = vyrapp.GetSimulationDate(\"number\")\n"
                  "    local today = began\n"
                  "    while today == began do\n"
                  "      vyrapp.GameDelay(\"frames\", 1)\n"
                  "      _, today = vyrapp.GetSimulationDate(\"number\")\n"
                  "    end\n"
                  "    vyrapp.GameDelay(\"time\", 500)\n"
                  "    cut[table.getn(cut) + 1] = tostring(number(\"g_nd_expense\"))\n"
                  "    if number(\"g_nd_expense\") == 0 then break end\n"
                  "  end\n"
                  "end\n"
                  "vyrapp.ZurSpeedPause()\n"
                  // The news of the end comes with the evaluation that ended the deal.
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "vyrapp.TakeSnapshot(\"cut_\" .. table.concat(cut, \"_\") .. \".bmp\", 0, 0, "
                  "64, 48)\n" +
                  WaitForFileLua("ended.go") + "reopen(\"" + kPlayCityName + "\")\n" +
                  DealBooksLua("sellerEnded", 1, "g_nd_income") +
                  "vyrapp.TakeSnapshot(\"left.bmp\", 0, 0, 64, 48)\n";
        run.body = "wait_file news.bmp\nshoot before\ntouch \"$folder/news.go\"\n"
                   "wait_file 'cut_*.bmp'\nshoot ended\ntouch \"$folder/ended.go\"\n"
                   "wait_file left.bmp\n";
        const sGameRunResult ran = RunGame(run);
        if (!TakeRun(result, ran))
            return result;
        result.read =
            ReadAllShots(ran.folder, {{"before", &result.before}, {"ended", &result.ended}});
        result.snapshots = PlaySnapshotNames(ran.folder);
        return result;
    }();
    return play;
}

const bool kNeighbourDealAgainPlayPrefetched = PrefetchPlay([] { NeighbourDealAgainPlay(); });

// The news ticker beside the Mayor panel, where the newest news' title stands.
constexpr Uint32 kNewsTickerBox[4] = {10, 232, 265, 270};

} // namespace

// A road dragged by the pointer off a city's edge towards a founded neighbour asks whether to
// join that city, named in the question ("Join this network to Ostwald, the neighbouring
// city?"), and Yes builds the road. A power line dragged off the edge asks the same; a pipe
// whose question was answered No asks again, as No made no connection.
TEST(PlayTest, ARoadOffTheEdgeAsksToJoinTheFoundedNeighbourByName)
{
    sNeighbourDealPlay& play = NeighbourDealPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    // Where the question's line names what lies beyond: A's edge has no city beyond it yet.
    for (const auto& [what, shot] : {std::pair{"A's road question", &play.eastQuestion},
                                     {"B's road question", &play.question},
                                     {"A's power line question", &play.powerQuestion},
                                     {"A's pipe question after No", &play.pipeAgain}})
        EXPECT_EQ(shot->At(kQuestionX, kQuestionY), kQuestionFill)
            << what << " " << std::hex << shot->At(kQuestionX, kQuestionY);
    EXPECT_GT(PlayDarkPixels(play.question, kQuestionNameBox[0], kQuestionNameBox[1],
                             kQuestionNameBox[2], kQuestionNameBox[3]),
              30u)
        << "the neighbour's name";
    EXPECT_TRUE(PlayBoxDiffers(play.eastQuestion, play.question, kQuestionNameBox))
        << "the founded neighbour is named, not the empty tile";
    EXPECT_NE(play.built.At(kQuestionX, kQuestionY), kQuestionFill) << "Yes answers it";
    ExpectCleanRun(play.log, play.errors);
}

// The power line A ran off its edge reaches B, which is offered A's power from the budget's line
// of deal costs and buys it. The deal is booked every month on both sides, through B's save and
// reopening, A's reopening and a start of the game again; cut at B's edge it runs through its
// warning and ends, the news says so, and neither city books it any more. B counts A's residents
// in the region's figure.
TEST(PlayTest, APowerDealAcrossTheEdgeIsBookedOnBothSidesUntilItsLineIsCut)
{
    sNeighbourDealPlay& play = NeighbourDealPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshot\n" << play.log;
    EXPECT_TRUE(NearColour(play.offered.At(kDealDialogPoint.first, kDealDialogPoint.second),
                           kPlayDialogFill))
        << "the deals dialog";
    EXPECT_GT(PlayDarkPixels(play.offered, 80, 228, 200, 242), 20u) << "A's name on its deal";
    const auto booked = [](const std::vector<long>& books, size_t months, const char* what)
    {
        ASSERT_EQ(books.size(), months + 2) << what;
        for (size_t m = 0; m < months; ++m)
            EXPECT_GT(books[m], 0) << what << " month " << m + 1;
        for (size_t m = 1; m < months; ++m)
            EXPECT_EQ(books[m], books[0]) << what << " month " << m + 1;
    };
    const std::vector<long> bought = DealBooks(play.snapshots, "bought");
    booked(bought, 1, "B's first month");
    const std::vector<long> buyer = DealBooks(play.snapshots, "buyer");
    booked(buyer, 3, "B opened again");
    const std::vector<long> seller = DealBooks(play.snapshots, "seller");
    booked(seller, 3, "A opened again");
    if (buyer.size() == 5 && seller.size() == 5)
        EXPECT_EQ(seller[0], buyer[0]) << "what B pays is what A is paid";
    ExpectCleanRun(play.log, play.errors);

    sNeighbourDealAgainPlay& again = NeighbourDealAgainPlay();
    SKIP_UNLESS_PLAYED(again);
    ASSERT_TRUE(again.read) << "no screenshot\n" << again.log;
    const std::vector<long> sellerAgain = DealBooks(again.snapshots, "seller");
    booked(sellerAgain, 3, "A after the game started again");
    const std::vector<long> buyerAgain = DealBooks(again.snapshots, "buyer");
    booked(buyerAgain, 3, "B after the game started again");
    // By now A's street has grown homes, which B's region counts beside its own, of which it
    // has none.
    if (buyerAgain.size() == 5 && sellerAgain.size() == 5)
    {
        EXPECT_GT(sellerAgain[3], 0) << "A's residents";
        EXPECT_EQ(buyerAgain[3], 0) << "B's own residents";
        EXPECT_GT(buyerAgain[4], 0) << "B's region counts A's residents";
    }
    // Cut, the deal keeps its books through its warning and then ends.
    const std::vector<long> cut = DealBooks(again.snapshots, "cut");
    ASSERT_GE(cut.size(), 2u) << "the deal ran on after the cut";
    EXPECT_EQ(cut.back(), 0) << "the deal ended";
    EXPECT_GT(cut.front(), 0) << "the warning first";
    EXPECT_TRUE(PlayBoxDiffers(again.before, again.ended, kNewsTickerBox)) << "news came";
    EXPECT_GT(RedTitlePixels(again.ended, kNewsTickerBox[0], kNewsTickerBox[1], kNewsTickerBox[2],
                             kNewsTickerBox[3]),
              20u)
        << "the news of the ended deal, in bad news' red";
    const std::vector<long> sellerEnded = DealBooks(again.snapshots, "sellerEnded");
    ASSERT_EQ(sellerEnded.size(), 3u);
    EXPECT_EQ(sellerEnded[0], 0) << "A books the ended deal no more";
    ExpectCleanRun(again.log, again.errors);
}

namespace
{

// The run in which the region screen's "load from bitmap" command opens the image chooser over
// the region: it is taken with the chooser up and again after Escape, which cancels it.
struct sChooserPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen chooser;
    sScreen after;
    bool screensRead = false;
};

// The chooser's blue fill, and a point of its edge left of the browser, on a 640 x 480 screen.
constexpr Uint32 kPlayChooserFill = 0x1903dc;
constexpr Uint32 kPlayChooserEdgeX = 121;
constexpr Uint32 kPlayChooserEdgeY = 200;

// Every other pixel of the chooser's middle that is not its fill: the file browser.
size_t ChooserBrowser(const sScreen& chooser)
{
    size_t other = 0;
    for (Uint32 y = 120; y < 360; y += 2)
        for (Uint32 x = 130; x < 510; x += 2)
            other += !NearColour(chooser.At(x, y), kPlayChooserFill);
    return other;
}

const sChooserPlay& ChooserPlay()
{
    static const sChooserPlay play = [] {
        sChooserPlay play;
        sGameRun run{.folderName = "vh-play-chooser", .pointer = true};
        run.lua = "vyrapp.TakeSnapshot(\"region.bmp\", 0, 0, 8, 8)\n"
                  "vyrapp.RegionBitmapLoad()\n";
        run.body = "wait_started\n"
                   "wait_file region.bmp\n"
                   "look chooser\n"
                   "xdotool key Escape\n"
                   "look after\n";
        run.looks["chooser"] =
            LookAll({LookPixelNear({kPlayChooserEdgeX, kPlayChooserEdgeY}, kPlayChooserFill),
                     LookPixelNear({300, 108}, kPlayChooserFill),
                     LookAbove("pixels of the file browser", ChooserBrowser, 2000)});
        run.looks["after"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            seen = "the chooser's edge in " + Hex(shot.At(kPlayChooserEdgeX, kPlayChooserEdgeY));
            return !NearColour(shot.At(kPlayChooserEdgeX, kPlayChooserEdgeY), kPlayChooserFill);
        };
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead =
            ReadAllShots(result.folder, {{"chooser", &play.chooser}, {"after", &play.after}});
        return play;
    }();
    return play;
}
const bool kChooserPlayPrefetched = PrefetchPlay([] { ChooserPlay(); });

} // namespace

// The region screen's bitmap command opens the blue image chooser in the middle of the screen,
// with the file browser inside it; Escape closes it and leaves the region as it was.
TEST(PlayTest, TheRegionScreensBitmapCommandOpensTheImageChooser)
{
    const sChooserPlay& play = ChooserPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << play.log;
    EXPECT_TRUE(NearColour(play.chooser.At(kPlayChooserEdgeX, kPlayChooserEdgeY), kPlayChooserFill))
        << Hex(play.chooser.At(kPlayChooserEdgeX, kPlayChooserEdgeY));
    EXPECT_TRUE(NearColour(play.chooser.At(300, 108), kPlayChooserFill))
        << Hex(play.chooser.At(300, 108));
    // The browser fills the inside with more than the chooser's blue.
    EXPECT_GT(ChooserBrowser(play.chooser), 2000u) << "the file browser";
    EXPECT_FALSE(NearColour(play.after.At(kPlayChooserEdgeX, kPlayChooserEdgeY), kPlayChooserFill))
        << "Escape closes the chooser";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Started without its intro: the splash as soon as it shows, and how many milliseconds later
// the region screen's panel was seen; then the region screen twice, a few seconds apart.
// Every other pixel above the panel under the drifting sprites' white, over the dark and over
// a tile, and those that differ in the later shot.
struct sDriftSprites
{
    size_t grey = 0, paler = 0, moved = 0;

    sDriftSprites(const sScreen& early, const sScreen& later)
    {
        for (Uint32 y = 0; y < 420; y += 2)
            for (Uint32 x = 0; x < 640; x += 2)
            {
                const Uint32 pixel = early.At(x, y);
                grey += UnderSprite(pixel, 0);
                paler += UnderSprite(pixel, kPlayTileFill);
                moved += pixel != later.At(x, y);
            }
    }
};

const sGameRunResult& DriftPlay()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-drift"};
        run.body = "j=0\n"
                   "while [ $j -lt 480 ]; do\n"
                   "  shoot splash\n"
                   "  [ \"$(pixel splash " +
                   std::to_string(kPlaySplashX) + " " + std::to_string(kPlaySplashY) +
                   ")\" = " + Hex(kPlaySplashFill) +
                   " ] && break\n"
                   "  sleep 0.1; j=$((j + 1))\n"
                   "done\n"
                   "shown=$(date +%s%N)\n" +
                   WaitForRegionPanel("early") +
                   "echo $((($(date +%s%N) - shown) / 1000000)) >\"$folder/handover.txt\"\n"
                   "wait_started\n"
                   "look early\n"
                   "look later\n";
        run.looks["early"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const sDriftSprites sprites(shot, shot);
            seen = std::to_string(sprites.grey + sprites.paler) + " pixels under sprites";
            return sprites.grey + sprites.paler > 1000 && shot.At(100, 440) == kPlayPanelFill &&
                   shot.At(200, 470) == kPlayPanelFill;
        };
        run.looks["later"] = LookAboveSince(
            "early", "pixels the sprites moved",
            [](const sScreen& shot, const sScreen& early)
            { return sDriftSprites(early, shot).moved; },
            200);
        return RunGame(run);
    }();
    return result;
}
const bool kDriftPlayPrefetched = PrefetchPlay([] { DriftPlay(); });

} // namespace

// Translucent white puffs drift over the region picture: over the dark above the region they
// show as greys, over the tiles as their green gone paler; a few seconds later they have moved,
// while the panel in front of them keeps its colour.
TEST(PlayTest, TheRegionScreenShowsDriftingSpritesOverItsPicture)
{
    const sGameRunResult& run = DriftPlay();
    SKIP_UNLESS_PLAYED(run);
    sScreen early;
    sScreen later;
    ASSERT_NO_FATAL_FAILURE(ReadShots(run, {{"early", &early}, {"later", &later}}));
    ASSERT_EQ(early.width, 640u);
    ASSERT_EQ(early.height, 480u);
    // Above the region's top corner nothing but the sprites is drawn.
    const size_t other = ViewPixels(
        early, 0, 0, 640, 25, [&](Uint32 pixel) { return pixel != 0 && !UnderSprite(pixel, 0); });
    EXPECT_EQ(other, 0u) << "only white at the sprites' alpha lies over the dark";
    // Above the panel: greys over the dark, the tiles' fill gone paler, and both moved on.
    const sDriftSprites sprites(early, later);
    EXPECT_GT(sprites.grey + sprites.paler, 1000u)
        << "no sprite over the picture: " << sprites.grey << " over the dark";
    EXPECT_GT(sprites.moved, 200u) << "the sprites stood still";
    for (auto [x, y] : {std::pair{100u, 440u}, {200u, 470u}})
    {
        EXPECT_EQ(early.At(x, y), kPlayPanelFill) << "the panel lies over the sprites";
        EXPECT_EQ(later.At(x, y), kPlayPanelFill);
    }
    ExpectCleanRun(run.log, run.errors);
}

// Without the intro the game opens on the splash, centred on black, which hands over to the
// region screen by itself once it has shown for three seconds.
TEST(PlayTest, WithoutTheIntroTheSplashShowsForThreeSecondsBeforeTheRegionScreen)
{
    const sGameRunResult& run = DriftPlay();
    SKIP_UNLESS_PLAYED(run);
    sScreen splash;
    ASSERT_TRUE(splash.Read(run.folder / "splash.ppm")) << run.log;
    for (auto [x, y] : {std::pair{kPlaySplashX, kPlaySplashY}, {500u, 320u}})
        EXPECT_EQ(splash.At(x, y), kPlaySplashFill) << x << "," << y;
    EXPECT_EQ(splash.At(20, 20), 0u) << "black around the splash";
    const std::string handover = ReadAll(run.folder / "handover.txt");
    ASSERT_FALSE(handover.empty()) << run.log;
    const long milliseconds = std::atol(handover.c_str());
    // Seen a moment after it was first drawn, and the panel a moment after the screen came.
    EXPECT_GE(milliseconds, 2400) << "handed over before its three seconds";
    EXPECT_LE(milliseconds, 30000) << "the splash stayed";
}

namespace
{

// The city open, with the tips window it opened over the game on a first start, the player
// presses the God panel's Region button and, asked whether to save, leaves without saving.
struct sBackPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen city;
    sScreen asked;
    sScreen region;
    bool screensRead = false;
};

constexpr Uint32 kPlayRegionButtonX = 165;
constexpr Uint32 kPlayRegionButtonY = 409;
// A point of the tips window's face, in its fill, left of its title.
constexpr std::pair<Uint32, Uint32> kPlayTipsFace = {114, 84};
constexpr Uint32 kPlayTipsFill = 0xecf0e2;

sBackPlay& BackPlay()
{
    static sBackPlay play = []
    {
        sBackPlay play;
        sGameRun run{.folderName = "vh-play-back",
                     .lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n",
                     .pointer = true,
                     .tips = true};
        run.body = "wait_started\n"
                   "look city\n" +
                   ClickAt(kPlayRegionButtonX, kPlayRegionButtonY, "") + "look asked\n" +
                   ClickAt(kPlayQuitAnswerX, kPlayQuitAnswerY, "") + "look region\n";
        run.looks["city"] = LookAll({LookCityScreen(), LookPixel(kPlayTipsFace, kPlayTipsFill)});
        run.looks["asked"] = LookAll({LookPixel(kPlayQuestionPoints[0], kPlayQuestionFill),
                                      LookPixel(kPlayQuestionPoints[1], kPlayQuestionFill)});
        run.looks["region"] = LookAll(
            {LookPixel({100, 440}, kPlayPanelFill), LookPixel({200, 470}, kPlayPanelFill),
             LookPixel({420, 479}, kPlayPanelFill), LookPixel({6, 430}, kPlayBarFill, false)});
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead =
            ReadAllShots(result.folder,
                         {{"city", &play.city}, {"asked", &play.asked}, {"region", &play.region}});
        return play;
    }();
    return play;
}
const bool kBackPlayPrefetched = PrefetchPlay([] { BackPlay(); });

} // namespace

// Leaving the city by the God panel's Region button asks first; left without saving, the city
// view goes, with the tips window the city opened, and the region screen comes back with its
// panel along the bottom.
TEST(PlayTest, LeavingTheCityForTheRegionShowsTheRegionScreenAgain)
{
    sBackPlay& play = BackPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << play.log;
    EXPECT_EQ(play.city.At(6, 430), kPlayBarFill) << "the city's control bar";
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_EQ(play.asked.At(x, y), kPlayQuestionFill) << x << "," << y;
    for (const auto& [x, y] : {std::pair{100u, 440u}, {200u, 470u}, {420u, 479u}})
        EXPECT_EQ(play.region.At(x, y), kPlayPanelFill) << x << "," << y;
    EXPECT_NE(play.region.At(6, 430), kPlayBarFill) << "the city's control bar is gone";
    EXPECT_EQ(play.city.At(kPlayTipsFace.first, kPlayTipsFace.second), kPlayTipsFill)
        << "the tips over the city";
    EXPECT_NE(play.region.At(kPlayTipsFace.first, kPlayTipsFace.second), kPlayTipsFill)
        << "the tips went with their city";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the player makes a region, switches back to the data set's region in the
// chooser and deletes that one: the screen then stays on the region made.
struct sRegionSwitchPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    fs::path user;
    std::map<std::string, sScreen> shots;
};

// The region panel's Delete button, the chooser's second line and its Open button, and the
// delete question's Delete button.
constexpr std::pair<Uint32, Uint32> kPlayDeleteRegionButton = {389, 466};
constexpr std::pair<Uint32, Uint32> kPlayChooserSecondLine = {212, 172};
constexpr std::pair<Uint32, Uint32> kPlayChooserOpen = {317, 335};
constexpr std::pair<Uint32, Uint32> kPlayDeleteQuestionPoint = {200, 200};
constexpr std::pair<Uint32, Uint32> kPlayDeleteRegionConfirm = {330, 284};
constexpr const char* kPlayRegionSwitchShots[] = {"switching", "deleting", "left"};

sRegionSwitchPlay& RegionSwitchPlay()
{
    static sRegionSwitchPlay play = []
    {
        sRegionSwitchPlay play;
        sGameRun run{.folderName = "vh-play-region-switch", .pointer = true};
        // Each dialog and each region screen is waited for before the next click.
        run.body = "wait_started\nlook screen\n" + ClickAt(kPlayNewRegionButton, "") +
                   "look asking\n"
                   "xdotool type --delay 60 " +
                   kPlayRegionName + "\nlook typed\n" + ClickAt(kPlayMakeRegionButton, "") +
                   "look made region\n"
                   // Each region screen may still be coming up and lose the click after it.
                   "press_until " +
                   ScreenPoint(kPlayOpenRegionButton) + " switching\n" +
                   ClickAt(kPlayChooserSecondLine, "") + "look picked\n" +
                   ClickAt(kPlayChooserOpen, "") + "look opened region\n" + "press_until " +
                   ScreenPoint(kPlayDeleteRegionButton) + " deleting\n" +
                   ClickAt(kPlayDeleteRegionConfirm, "") + "look deleted region\n" +
                   "press_until " + ScreenPoint(kPlayOpenRegionButton) +
                   " left\n"
                   "xdotool key Escape\n" +
                   WaitFor("closed", kPlayChooserPoints[0], kPlayRegionDialogFill, "=");
        const tPlayLook chooser =
            LookAll({LookPixelNear(kPlayChooserPoints[0], kPlayRegionDialogFill),
                     LookPixelNear(kPlayChooserPoints[1], kPlayRegionDialogFill),
                     LookPixelNear({300, 161}, kPlayChooserSelected)});
        const auto secondLine = [](const sScreen& shot)
        { return DarkPixels(shot, 184, 167, 240, 177); };
        run.looks = {
            {"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
             { return RegionScreenDrawn(shot, seen); }},
            {"asking", LookPixelNear(kPlayNewRegionPoints[0], kPlayRegionDialogFill)},
            {"typed",
             LookAbove(
                 "dark pixels of the typed name",
                 [](const sScreen& shot) { return DarkPixels(shot, 258, 192, 330, 208); }, 20)},
            // The region screen back, its dialogs gone.
            {"region", LookAll({LookPixel({100, 440}, kPlayPanelFill),
                                [](const sScreen& shot, const fs::path&, std::string& seen)
                                {
                                    seen = "a dialog's fill at 176,340 and 200,200";
                                    return !NearColour(shot.At(176, 340), kPlayRegionDialogFill) &&
                                           !NearColour(shot.At(200, 200), kPlayRegionDialogFill);
                                }})},
            {"switching",
             LookAll({chooser, LookAbove("dark pixels of the second line", secondLine, 20)})},
            {"picked", LookAboveSince(
                           "switching", "changed pixels of the chooser's lines",
                           [](const sScreen& shot, const sScreen& switching)
                           { return PlayChangedPixels(shot, switching, 176, 150, 464, 180); },
                           20)},
            {"deleting",
             LookAll({LookPixelNear(kPlayDeleteQuestionPoint, kPlayRegionDialogFill),
                      LookAbove(
                          "dark pixels of the question's text",
                          [](const sScreen& shot) { return DarkPixels(shot, 172, 206, 468, 262); },
                          40)})},
            {"left", LookAll({chooser, LookBelow("dark pixels of a second line", secondLine, 1)})}};
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.user = result.user;
        for (const char* name : kPlayRegionSwitchShots)
            if (sScreen shot; shot.Read(result.folder / (std::string(name) + ".ppm")))
                play.shots[name] = shot;
        return play;
    }();
    return play;
}
const bool kRegionSwitchPlayPrefetched = PrefetchPlay([] { RegionSwitchPlay(); });

} // namespace

// The chooser switches the region screen to the data set's region, which the panel's Delete
// button then deletes after asking: its folder is gone, the region made stays, and the chooser
// lists only that one, selected as the current region.
TEST(PlayTest, TheRegionScreenSwitchesToARegionAndDeletesIt)
{
    sRegionSwitchPlay& play = RegionSwitchPlay();
    SKIP_UNLESS_PLAYED(play);
    for (const char* name : kPlayRegionSwitchShots)
        ASSERT_EQ(play.shots.count(name), 1u) << "no screenshot " << name << "\n" << play.log;
    // Both regions were listed, the new one first and current.
    EXPECT_TRUE(NearColour(play.shots["switching"].At(300, 161), kPlayChooserSelected));
    EXPECT_GT(DarkPixels(play.shots["switching"], 184, 167, 240, 177), 20u) << "the second line";
    EXPECT_TRUE(NearColour(play.shots["deleting"].At(kPlayDeleteQuestionPoint.first,
                                                     kPlayDeleteQuestionPoint.second),
                           kPlayRegionDialogFill))
        << "the question";
    EXPECT_GT(DarkPixels(play.shots["deleting"], 172, 206, 468, 262), 40u) << "its text";
    EXPECT_FALSE(fs::exists(play.user / "Regions" / "Varnholt")) << "the region switched to";
    EXPECT_TRUE(fs::exists(play.user / "Regions" / kPlayRegionName / "region.ini"));
    EXPECT_TRUE(NearColour(play.shots["left"].At(300, 161), kPlayChooserSelected));
    EXPECT_EQ(DarkPixels(play.shots["left"], 184, 167, 240, 177), 0u) << "no second line";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A city founded, saved and left stands on its tile of the region. The tile's balloon offers to
// place another city there, which asks first: No keeps the city, Replace goes on to the chooser
// of the city to bring in, which Escape closes.
struct sPlaceOverPlay
{
    sGameRunResult run;
    sScreen balloon;
    sScreen asked;
    sScreen kept;
    sScreen choosing;
    bool read = false;
};

constexpr std::pair<Uint32, Uint32> kPlayPlaceOverButton = {545, 136};
constexpr std::pair<Uint32, Uint32> kPlayQuestionYes = {330, 227};
constexpr std::pair<Uint32, Uint32> kPlayQuestionNo = {424, 227};
constexpr std::pair<Uint32, Uint32> kPlayImportChooserPoint = {170, 370};

// The balloon of the city's tile, its fill about its buttons.
tPlayLook LookCityBalloon()
{
    return LookAbove(
        "pixels of the balloon's fill about its buttons",
        [](const sScreen& shot)
        {
            const Uint32 box[4] = {480, 90, 640, 160};
            return PixelsNear(shot, box, 0xfaf6dc);
        },
        300);
}

const sPlaceOverPlay& PlaceOverPlay()
{
    static const sPlaceOverPlay play = []
    {
        sGameRun run{
            .folderName = "vh-play-place-over", .lua = SavedCityLua("medium"), .pointer = true};
        run.body = RegionAgainBody() + ApproachAt(kPlayCityTile) + ClickAt(kPlayCityTile, "") +
                   "look balloon\n" + ClickAt(kPlayPlaceOverButton, "") + "look asked\n" +
                   ClickAt(kPlayQuestionNo, "") + "look kept\n" + ApproachAt(kPlayCityTile) +
                   ClickAt(kPlayCityTile, "") + "look again balloon\n" +
                   ClickAt(kPlayPlaceOverButton, "") + "look asked-again asked\n" +
                   ClickAt(kPlayQuestionYes, "") +
                   "look choosing\n"
                   "xdotool key Escape\n";
        run.looks = {{"balloon", LookCityBalloon()},
                     {"asked", LookAll({LookPixelNear(kPlayMessagePoints[0], kPlayMessageFill),
                                        LookPixelNear(kPlayMessagePoints[1], kPlayMessageFill),
                                        LookAbove(
                                            "dark pixels of its caption and question",
                                            [](const sScreen& shot)
                                            { return DarkPixels(shot, 172, 121, 468, 205); },
                                            150)})},
                     {"kept", LookAll({LookPixel({100, 440}, kPlayPanelFill),
                                       [](const sScreen& shot, const fs::path&, std::string& seen)
                                       {
                                           seen = "the question's place in " +
                                                  Hex(shot.At(kPlayMessagePoints[0].first,
                                                              kPlayMessagePoints[0].second));
                                           return !NearColour(shot.At(kPlayMessagePoints[0].first,
                                                                      kPlayMessagePoints[0].second),
                                                              kPlayMessageFill) &&
                                                  !NearColour(shot.At(kPlayMessagePoints[1].first,
                                                                      kPlayMessagePoints[1].second),
                                                              kPlayMessageFill);
                                       }})},
                     {"choosing", LookPixelNear(kPlayImportChooserPoint, kPlayRegionDialogFill)}};
        sPlaceOverPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = ReadAllShots(folder, {{"balloon", &play.balloon},
                                          {"asked", &play.asked},
                                          {"kept", &play.kept},
                                          {"choosing", &play.choosing}});
        return play;
    }();
    return play;
}
const bool kPlaceOverPlayPrefetched = PrefetchPlay([] { PlaceOverPlay(); });

} // namespace

// Placing a city where one stands asks first, naming the tile's size: No leaves the region
// screen as it was, Replace opens the chooser of the city to bring in.
TEST(PlayTest, PlacingACityOnATileThatHasOneAsksFirst)
{
    const sPlaceOverPlay& play = PlaceOverPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    ExpectMessageDialog(play.asked, "the question");
    ExpectMessageClosed(play.kept, "No closed it");
    EXPECT_GT(DarkPixels(play.asked, 172, 121, 468, 205), 150u) << "its caption and question";
    EXPECT_EQ(play.kept.At(100, 440), kPlayPanelFill) << "the region screen";
    EXPECT_TRUE(NearColour(play.choosing.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second),
                           kPlayRegionDialogFill))
        << "Replace goes on to the chooser "
        << Hex(play.choosing.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second));
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The tip balloon that follows the pointer, in its plain frame's fill, over the region panel's
// New button; then a city founded, saved and left, deleted from its tile's balloon after the
// question.
struct sDeleteCityPlay
{
    sGameRunResult run;
    sScreen notice;
    sScreen balloon;
    sScreen asked;
    sScreen deleted;
    bool read = false;
};

constexpr Uint32 kPlayNoticeFill = 0xe4eefc;

constexpr std::pair<Uint32, Uint32> kPlayDeleteCityButton = {580, 108};

constexpr std::pair<Uint32, Uint32> kPlayDeleteCityYes = {330, 284};

const sDeleteCityPlay& DeleteCityPlay()
{
    static const sDeleteCityPlay play = []
    {
        const auto at = ScreenPoint;
        sGameRun run{
            .folderName = "vh-play-delete-city", .lua = SavedCityLua("medium"), .pointer = true};
        const std::string noticeFill = "'abs(r-228/255)<4/255 && abs(g-238/255)<4/255 && "
                                       "abs(b-252/255)<4/255'";
        run.body = RegionAgainBody() + "xdotool mousemove " +
                   std::to_string(kPlayNewRegionButton.first - 8) + " " +
                   std::to_string(kPlayNewRegionButton.second) +
                   "; sleep 0.3\n"
                   "xdotool mousemove " +
                   at(kPlayNewRegionButton) +
                   "\n"
                   "wait_count notice 0 0 640 480 " +
                   noticeFill +
                   " -gt 300\n"
                   "xdotool mousemove 320 300; sleep 1\n" +
                   ApproachAt(kPlayCityTile) + ClickAt(kPlayCityTile, "") + "look balloon\n" +
                   ClickAt(kPlayDeleteCityButton, "") + "look asked\n" +
                   ClickAt(kPlayDeleteCityYes, "") +
                   "xdotool mousemove 320 300\n"
                   "look deleted\n";
        run.looks["balloon"] = LookCityBalloon();
        run.looks["asked"] = LookPixelNear(kPlayDeleteQuestionPoint, kPlayRegionDialogFill);
        run.looks["deleted"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen balloon = EarlierShot(folder, "balloon");
            const Uint32 tileBox[4] = {kPlayCityTile.first - 40, kPlayCityTile.second - 20,
                                       kPlayCityTile.first + 40, kPlayCityTile.second + 20};
            const size_t cities = PlayersVarnholtCityFiles(folder / "user").size();
            seen = std::to_string(cities) + " city files, the question's place in " +
                   Hex(shot.At(kPlayDeleteQuestionPoint.first, kPlayDeleteQuestionPoint.second));
            return balloon.width && cities == 0 &&
                   !NearColour(
                       shot.At(kPlayDeleteQuestionPoint.first, kPlayDeleteQuestionPoint.second),
                       kPlayRegionDialogFill) &&
                   PlayBoxDiffers(balloon, shot, tileBox);
        };
        sDeleteCityPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = ReadAllShots(folder, {{"notice", &play.notice},
                                          {"balloon", &play.balloon},
                                          {"asked", &play.asked},
                                          {"deleted", &play.deleted}});
        return play;
    }();
    return play;
}

const bool kDeleteCityPlayPrefetched = PrefetchPlay([] { DeleteCityPlay(); });

} // namespace

// Resting on a button with a tip, the pointer gets the tip balloon beside it; a city's balloon
// deletes the city after the question, its file and its picture with it.
TEST(PlayTest, TheTipBalloonFollowsThePointerAndTheCityBalloonDeletesTheCity)
{
    const sDeleteCityPlay& play = DeleteCityPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    Uint32 left = 0, right = 0;
    const Uint32 screenBox[4] = {0, 0, play.notice.width, play.notice.height};
    EXPECT_GT(PixelsNear(play.notice, screenBox, kPlayNoticeFill, &left, &right), 300u)
        << "no tip balloon";
    EXPECT_LT(left, kPlayNewRegionButton.first + 60) << "the balloon is by the pointer";
    EXPECT_GT(right, kPlayNewRegionButton.first - 60);
    EXPECT_TRUE(NearColour(
        play.asked.At(kPlayDeleteQuestionPoint.first, kPlayDeleteQuestionPoint.second),
        kPlayRegionDialogFill))
        << "the question";
    EXPECT_FALSE(NearColour(
        play.deleted.At(kPlayDeleteQuestionPoint.first, kPlayDeleteQuestionPoint.second),
        kPlayRegionDialogFill))
        << "the question closed";
    EXPECT_EQ(PlayersVarnholtCityFiles(play.run.user), std::vector<std::string>{})
        << "the city's file is gone";
    const Uint32 tileBox[4] = {kPlayCityTile.first - 40, kPlayCityTile.second - 20,
                               kPlayCityTile.first + 40, kPlayCityTile.second + 20};
    EXPECT_TRUE(PlayBoxDiffers(play.balloon, play.deleted, tileBox)) << "the tile changed";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A medium city founded, named, saved and left, back on the region screen in the information
// mode that names the cities, the pointer resting on another tile.
struct sNamesPlay
{
    sGameRunResult run;
    sScreen away;
    bool read = false;
};

// The names' light colour, and the box over the city's tile (the script's medium tile) that its
// name lies in, above the middle of its picture and above the picture's light front edge; the
// same box over the large empty tile.
constexpr Uint32 kPlayNameColour = 0xdee8e3;
constexpr Uint32 kPlayNameBox[4] = {kPlayCityTile.first - 70, kPlayCityTile.second - 50,
                                    kPlayCityTile.first + 70, kPlayCityTile.second + 5};
constexpr Uint32 kPlayEmptyBox[4] = {180, 120, 320, 200};

const sNamesPlay& NamesPlay()
{
    static const sNamesPlay play = []
    {
        sNamesPlay made;
        const fs::path seed = PlaySeed("vh-play-names-user", [](cVYRPreferences& preferences)
                                       { preferences.SetRegionInfoMode(1); });
        sGameRun run{
            .folderName = "vh-play-names", .environment = SeededEnvironment(seed), .pointer = true};
        run.lua = SavedCityLua("medium", "vyrapp.SetCityName(\"" + std::string(kPlayCityName) +
                                             "\")\n" + "vyrapp.SetMayorName(\"" +
                                             std::string(kPlayMayorName) + "\")\n");
        run.body =
            RegionAgainBody() +
            "xdotool mousemove 320 300; sleep 1.5\n"
            // A drifting cloud may lie over the name for a while.
            "wait_count away " +
            std::to_string(kPlayNameBox[0]) + " " + std::to_string(kPlayNameBox[1]) + " " +
            std::to_string(kPlayNameBox[2] - kPlayNameBox[0]) + " " +
            std::to_string(kPlayNameBox[3] - kPlayNameBox[1]) +
            " 'abs(r-222/255)<8/255 && abs(g-232/255)<8/255 && abs(b-227/255)<8/255' -gt 40\n";
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        made.read = made.away.Read(made.run.folder / "away.ppm");
        return made;
    }();
    return play;
}
const bool kNamesPlayPrefetched = PrefetchPlay([] { NamesPlay(); });

} // namespace

// Back from a city the player founded and named, the region screen writes the city's name over
// its tile in light letters, centred on the picture, and the empty tiles go unnamed.
TEST(PlayTest, ANamedCityStandsUnderItsNameOnTheRegionScreen)
{
    const sNamesPlay& play = NamesPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    Uint32 left = 0;
    Uint32 right = 0;
    EXPECT_GT(PixelsNear(play.away, kPlayNameBox, kPlayNameColour, &left, &right), 40u)
        << play.run.log;
    EXPECT_NEAR((left + right) / 2.0, kPlayCityTile.first, 12.0) << left << ".." << right;
    EXPECT_GT(right - left, 30u) << "a name, not a speck";
    EXPECT_EQ(PixelsNear(play.away, kPlayEmptyBox, kPlayNameColour), 0u) << "an empty tile";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// A medium city founded, named, saved and left; its save is then given an airport and a seaport,
// as the save of a city with working ports records them, and the region screen opens on it again
// in the icon mode that marks the ports, the pointer resting on another tile.
struct sPortIconsPlay
{
    sGameRunResult plain;
    sGameRunResult marked;
    sScreen before;
    sScreen after;
    std::string ported;
    bool read = false;
};

// The medium city's tile on the region picture, to the screen's right edge.
constexpr Uint32 kPlayPortBox[4] = {kPlayCityTile.first - 150, kPlayCityTile.second - 110, 640,
                                    kPlayCityTile.second + 90};

int PortChannel(Uint32 pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xff);
}

// The airport icon's orange and the seaport icon's sea blue, which the clouds drifting over them
// pale but leave.
bool PortAirportHue(Uint32 p)
{
    return PortChannel(p, 16) > PortChannel(p, 8) + 40 &&
           PortChannel(p, 8) > PortChannel(p, 0) + 20;
}
bool PortSeaportHue(Uint32 p)
{
    return PortChannel(p, 0) > PortChannel(p, 16) + 80 &&
           PortChannel(p, 8) > PortChannel(p, 16) + 80;
}

// The pixels of the box in the hue, and the lowest and highest column among them.
size_t PortIconPixels(const sScreen& screen, const Uint32 (&box)[4],
                      const std::function<bool(Uint32)>& hue, Uint32& left, Uint32& right)
{
    size_t found = 0;
    for (Uint32 y = box[1]; y < box[3]; ++y)
        for (Uint32 x = box[0]; x < box[2]; ++x)
            if (hue(screen.At(x, y)))
            {
                left = found == 0 ? x : std::min(left, x);
                right = found == 0 ? x : std::max(right, x);
                ++found;
            }
    return found;
}

// The saved city as the game refreshes its record before a save, with ports of its own.
class cPlayPortCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemAirportDeveloper)
            return const_cast<cPortsStandIn*>(&airports);
        if (which == kVYRSubsystemSeaportDeveloper)
            return const_cast<cPortsStandIn*>(&seaports);
        return nullptr;
    }
    cPortsStandIn airports;
    cPortsStandIn seaports;
};

// What went wrong, or empty once the save holds the ports.
std::string GivePlayCityPorts(const fs::path& save)
{
    const cPXString path(save.string());
    cKWRefPtr<cIVYRRegionalCity> regional;
    if (!VYRReadRegionalCityFromFile(path, regional) || !regional)
        return "the saved city cannot be read: " + save.string();
    cKWRefPtr<cPlayPortCity> city(new cPlayPortCity());
    cPXString text;
    regional->GetCityName(text);
    city->SetCityName(text);
    regional->GetMayorName(text);
    city->SetMayorName(text);
    regional->GetFilePath(text);
    city->SetSaveFilePath(text);
    city->SetCityID(regional->GetCityID());
    city->SetEstablished(true);
    city->airports.Add(40, 70);
    city->seaports.Add(90, 30);
    regional->UpdateFromCity(city.get());
    const bool written = VYRWriteRegionalCityToFile(path, regional);
    regional->Shutdown();
    return written ? "" : "the ports cannot be written to " + save.string();
}

const sPortIconsPlay& PortIconsPlay()
{
    static const sPortIconsPlay play = []
    {
        sPortIconsPlay made;
        const auto seed = [](const char* name, Uint8 iconMode)
        {
            return PlaySeed(name, [iconMode](cVYRPreferences& preferences)
                            { preferences.SetRegionIconMode(iconMode); });
        };
        const std::string away = "xdotool mousemove 320 300\n";
        sGameRun run{.folderName = "vh-play-port-icons", .pointer = true};
        run.environment = SeededEnvironment(seed("vh-play-port-icons-user", 2));
        run.lua =
            SavedCityLua("medium", "vyrapp.SetCityName(\"" + std::string(kPlayCityName) + "\")\n");
        run.body = RegionAgainBody() + away + "look before " + kPlayRegionLook + "\n";
        made.plain = RunGame(run);
        if (!made.plain.skipped.empty())
            return made;
        const fs::path save = made.plain.user / "Regions" / "Varnholt" /
                              ("City - " + std::string(kPlayCityName) + ".vyr");
        made.ported = GivePlayCityPorts(save);
        if (!made.ported.empty())
            return made;
        // The second start opens on the region the first one left, the ports in its save.
        const fs::path user = seed("vh-play-port-icons-user-2", 2);
        fs::copy(made.plain.user / "Regions", user / "Regions", fs::copy_options::recursive);
        sGameRun again{.folderName = "vh-play-port-icons-2",
                       .environment = SeededEnvironment(user),
                       .pointer = true};
        again.body = "wait_started\n" + away + "look after\n";
        again.looks["after"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            Uint32 left = 0, right = 0;
            const size_t airport = PortIconPixels(shot, kPlayPortBox, PortAirportHue, left, right),
                         seaport = PortIconPixels(shot, kPlayPortBox, PortSeaportHue, left, right);
            seen = std::to_string(airport) + " pixels of the airport's hue, " +
                   std::to_string(seaport) + " of the seaport's";
            return shot.At(100, 440) == kPlayPanelFill && airport > 60 && seaport > 60;
        };
        made.marked = RunGame(again);
        if (!made.marked.skipped.empty())
            return made;
        made.read = made.before.Read(made.plain.folder / "before.ppm") &&
                    made.after.Read(made.marked.folder / "after.ppm");
        return made;
    }();
    return play;
}
const bool kPortIconsPlayPrefetched = PrefetchPlay([] { PortIconsPlay(); });

} // namespace

// A city whose save records an airport and a seaport shows their icons on its tile of the
// region screen, an orange one and a sea blue one from the data set; before it had ports it
// showed none, and an empty tile shows none. Clouds drift over the icons and pale them, so the
// icons are told by their hues.
TEST(PlayTest, TheRegionScreenMarksACitysAirportAndSeaportWithTheirIcons)
{
    const sPortIconsPlay& play = PortIconsPlay();
    SKIP_UNLESS_PLAYED(play.plain);
    SKIP_UNLESS_PLAYED(play.marked);
    ASSERT_EQ(play.ported, "") << play.plain.log;
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.plain.log << play.marked.log;
    const struct
    {
        const char* kind;
        std::function<bool(Uint32)> hue;
    } kinds[] = {{"airport", PortAirportHue}, {"seaport", PortSeaportHue}};
    const auto count = PortIconPixels;
    for (const auto& k : kinds)
    {
        Uint32 left = 0;
        Uint32 right = 0;
        EXPECT_GT(count(play.after, kPlayPortBox, k.hue, left, right), 60u) << k.kind;
        EXPECT_LT(right - left, 20u) << k.kind << ": one icon, at one place";
        EXPECT_EQ(count(play.before, kPlayPortBox, k.hue, left, right), 0u)
            << k.kind << ": no ports, no icons";
        EXPECT_EQ(count(play.after, kPlayEmptyBox, k.hue, left, right), 0u)
            << k.kind << ": an empty tile";
    }
    ExpectCleanRun(play.plain.log, play.plain.errors);
    ExpectCleanRun(play.marked.log, play.marked.errors);
}

namespace
{

// A small and a medium city founded, named, saved and left in the data set's region; the player
// makes a second region, whose tiles are the same, and brings a city into its medium tile at the
// place of the medium city through the empty tile's balloon and the import browser. Bring in
// with the data set's region's folder selected closes the browser and brings in nothing; in the
// browser opened again, that folder, opened by a double click, holds the medium city, which the
// player chooses.
struct sImportPlay
{
    sGameRunResult run;
    sScreen balloon;
    sScreen choosing;
    sScreen refused;
    sScreen opened;
    sScreen imported;
    std::string refusedFiles;
    bool read = false;
};

// The empty tile's balloon's button that brings in a city, above its "Found a city"; in the
// browser, the first folder's title, the row below it and the "Bring in" button.
constexpr std::pair<Uint32, Uint32> kPlayBringInButton = {545, 116};
constexpr std::pair<Uint32, Uint32> kPlayImportFirstFolder = {215, 155};
constexpr std::pair<Uint32, Uint32> kPlayImportFirstLeaf = {235, 173};
constexpr std::pair<Uint32, Uint32> kPlayImportOK = {330, 365};

// The browser's rows from the top, 18 pixels each, from the folders' left to the tree's right.
constexpr Uint32 kPlayImportRowsTop = 146;
constexpr Uint32 kPlayImportRowHeight = 18;
constexpr const char* kPlaySmallCityName = "Brindle";

// The dark pixels of the browser's row, from the given left to the tree's right.
size_t ImportRowText(const sScreen& screen, Uint32 row, Uint32 left, Uint32 right = 460)
{
    const Uint32 top = kPlayImportRowsTop + row * kPlayImportRowHeight;
    return DarkPixels(screen, left, top + 2, right, top + kPlayImportRowHeight - 2);
}

const sImportPlay& ImportPlay()
{
    static const sImportPlay play = []
    {
        const auto at = ScreenPoint;
        sImportPlay made;
        const fs::path seed = PlaySeed("vh-play-import-user", [](cVYRPreferences& preferences)
                                       { preferences.SetRegionInfoMode(1); });
        sGameRun run{.folderName = "vh-play-import",
                     .environment = SeededEnvironment(seed),
                     .pointer = true};
        const auto found = [](const char* size, const char* name, bool snapshot) {
            return SavedCityLua(size, "vyrapp.SetCityName(\"" + std::string(name) + "\")\n",
                                snapshot);
        };
        run.lua = found("small", kPlaySmallCityName, false) + found("medium", kPlayCityName, true);
        const std::string browse = ApproachAt(kPlayCityTile) + ClickAt(kPlayCityTile, "");
        // A click that comes while the balloon is still being laid out is lost on a busy
        // machine, or falls beside the balloon, which closes it: the balloon's button is clicked
        // until the chooser is up, the balloon opened again first whenever it is gone, and a
        // click that opened the chooser late is not followed by another.
        const std::string bringIn = "brought_in() {\n"
                                    "  judged $1 choosing && return 0\n"
                                    "  if ! judged balloon_$1 balloon; then\n  " +
                                    browse +
                                    "  within 20 judged balloon_$1 balloon || return 1\n"
                                    "  fi\n"
                                    "  xdotool mousemove " +
                                    at(kPlayBringInButton) +
                                    "; sleep 0.3; xdotool click 1\n"
                                    "  within 8 judged $1 choosing\n"
                                    "}\n";
        run.body =
            RegionAgainBody() + bringIn + ClickAt(kPlayNewRegionButton, "") +
            "look asking\n"
            "xdotool type --delay 60 " +
            kPlayRegionName + "\n" + ClickAt(kPlayMakeRegionButton, "") +
            WaitFor("made", kPlayNewRegionPoints[0], kPlayRegionDialogFill, "=") + "look kestrel " +
            kPlayRegionLook + "\n" + browse + "look balloon\n" +
            "await choosing \"the chooser after the balloon's button\" brought_in choosing\n" +
            ClickAt(kPlayImportFirstFolder, "") + "sleep 0.5\n" + ClickAt(kPlayImportOK, "") +
            "look refused\n"
            "ls \"$user/Regions/" +
            kPlayRegionName + "\" > \"$folder/refused.txt\"\n" + browse + "look again balloon\n" +
            "await again \"the chooser after the balloon's button\" brought_in again\n"
            "xdotool mousemove " +
            at(kPlayImportFirstFolder) +
            "; sleep 0.5; "
            "xdotool click --repeat 2 --delay 120 1\n"
            "look opened\n" +
            ClickAt(kPlayImportFirstLeaf, "") + "sleep 0.5\n" + ClickAt(kPlayImportOK, "") +
            WaitFor("closed", kPlayImportChooserPoint, kPlayRegionDialogFill, "=") +
            "xdotool mousemove 320 300\n"
            // A drifting cloud may lie over the name for a while.
            "wait_count imported " +
            std::to_string(kPlayNameBox[0]) + " " + std::to_string(kPlayNameBox[1]) + " " +
            std::to_string(kPlayNameBox[2] - kPlayNameBox[0]) + " " +
            std::to_string(kPlayNameBox[3] - kPlayNameBox[1]) +
            " 'abs(r-222/255)<8/255 && abs(g-232/255)<8/255 && abs(b-227/255)<8/255' -gt 40\n";
        run.looks = {
            {"asking", LookPixelNear(kPlayNewRegionPoints[0], kPlayRegionDialogFill)},
            {"balloon",
             LookAbove(
                 "dark pixels of the balloon's new button",
                 [](const sScreen& shot) { return DarkPixels(shot, 500, 108, 600, 124); }, 40)},
            {"choosing",
             LookAll({LookPixelNear(kPlayImportChooserPoint, kPlayRegionDialogFill),
                      LookAbove(
                          "dark pixels of the third folder",
                          [](const sScreen& shot) { return ImportRowText(shot, 2, 200); }, 30)})},
            {"refused",
             [](const sScreen& shot, const fs::path&, std::string& seen)
             {
                 seen = "the browser's place in " +
                        Hex(shot.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second));
                 return !NearColour(
                     shot.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second),
                     kPlayRegionDialogFill);
             }},
            {"opened", LookAbove(
                           "dark pixels of the downloads folder, a row down",
                           [](const sScreen& shot) { return ImportRowText(shot, 3, 200); }, 30)}};
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        const fs::path& folder = made.run.folder;
        std::ifstream refused(folder / "refused.txt");
        made.refusedFiles.assign(std::istreambuf_iterator<char>(refused), {});
        made.read = ReadAllShots(folder, {{"balloon", &made.balloon},
                                          {"choosing", &made.choosing},
                                          {"refused", &made.refused},
                                          {"opened", &made.opened},
                                          {"imported", &made.imported}});
        return made;
    }();
    return play;
}
const bool kImportPlayPrefetched = PrefetchPlay([] { ImportPlay(); });

} // namespace

// An empty tile's balloon brings in a city. The browser lists the two regions and the downloads
// folder; opened, the data set's region holds its medium city alone, the small one not offered
// for a medium tile. Bring in on a folder brings in nothing; the city chosen stands on the new
// region's tile under its name, its file moved out of the region it came from.
TEST(PlayTest, ACityBroughtInFromAnotherRegionStandsOnTheChosenTile)
{
    const sImportPlay& play = ImportPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    EXPECT_GT(DarkPixels(play.balloon, 500, 108, 600, 124), 40u) << "the balloon's new button";
    // Three folders: Varnholt, Kestrel and Downloads, at the folders' left, and nothing below.
    for (Uint32 row = 0; row < 3; ++row)
        EXPECT_GT(ImportRowText(play.choosing, row, 200), 30u) << "folder " << row;
    EXPECT_EQ(ImportRowText(play.choosing, 3, 180), 0u) << "a fourth row";

    EXPECT_FALSE(
        NearColour(play.refused.At(kPlayImportChooserPoint.first, kPlayImportChooserPoint.second),
                   kPlayRegionDialogFill))
        << "Bring in on a folder closes the browser";
    EXPECT_NE(play.refusedFiles.find("region.ini"), std::string::npos) << play.refusedFiles;
    EXPECT_EQ(play.refusedFiles.find(".vyr"), std::string::npos) << play.refusedFiles;

    // Opened, the first folder's only city stands indented below it, the second folder next.
    EXPECT_GT(ImportRowText(play.opened, 1, 214), 30u) << "the medium city";
    EXPECT_EQ(ImportRowText(play.opened, 1, 200, 214), 0u) << "the city's indent";
    EXPECT_GT(ImportRowText(play.opened, 2, 200, 214), 5u) << "the second folder next";
    EXPECT_GT(ImportRowText(play.opened, 3, 200), 30u) << "the downloads folder";
    EXPECT_EQ(ImportRowText(play.opened, 4, 180), 0u) << "the small city offered";

    EXPECT_GT(PixelsNear(play.imported, kPlayNameBox, kPlayNameColour), 40u) << play.run.log;
    EXPECT_EQ(PlayersVarnholtCityFiles(play.run.user),
              std::vector<std::string>{std::string("City - ") + kPlaySmallCityName + ".vyr"});
    EXPECT_EQ(RegionCityFiles(play.run.user / "Regions" / kPlayRegionName).size(), 1u);
    ExpectCleanRun(play.run.log, play.run.errors);
}
