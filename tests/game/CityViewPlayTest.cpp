// Plays the city view: the ground, water, buildings and night drawn, the control bar's clock and
// speed, driving and missions, and the keys of the city screen.

#include "city/cVYRLot.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "tests/game/PlaySteps.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace play;

namespace
{

sCityPlay& CityPlay()
{
    static sCityPlay play =
        RunCityScript("vh-play-city", "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n");
    return play;
}
const bool kCityPlayPrefetched = PrefetchPlay([] { CityPlay(); });

} // namespace

// A city opened by a script replaces the region screen with the city view, which draws the new
// city's flat ground in its grass texture; the city's simulators start without an error.
TEST(PlayTest, AScriptOpensAnEmptyCityWhoseGroundIsDrawn)
{
    sCityPlay& play = CityPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    ASSERT_EQ(screen.height, 480u);
    // The ground lies in the middle of the view: green-dominated pixels, neither black nor the
    // region screen's panel, which is gone from the bottom.
    size_t ground = 0;
    size_t looked = 0;
    for (Uint32 y = 40; y < 260; y += 4)
        for (Uint32 x = 120; x < 520; x += 4, ++looked)
            ground += Grassy(screen.At(x, y));
    EXPECT_GT(ground, looked / 2) << "ground-coloured pixels in the view's middle";
    EXPECT_TRUE(Grassy(screen.At(320, 150))) << std::hex << screen.At(320, 150);
    EXPECT_NE(screen.At(100, 440), 0x2e402cu) << "the region screen's panel is still shown";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
}

namespace
{

// Grass under the industrial zone's yellow: red drawn up close to the green, well above blue.
bool IndustrialTint(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g - r >= 5 && g - r <= 30 && g > b + 15 && r > 70;
}

const sCityPlay& DrawnPlay()
{
    static const sCityPlay play =
        RunCityScript("vh-play-drawn", "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                                       "vyrapp.GameDelay(\"time\", 1000)\n"
                                       "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                                       "vyrapp.PlaceZone(7, 10, 11, 30, 14)\n"
                                       "vyrapp.GameDelay(\"frames\", 20)\n");
    return play;
}
const bool kDrawnPlayPrefetched = PrefetchPlay([] { DrawnPlay(); });

} // namespace

// What a script builds is drawn: the road along row 10 in its asphalt, and the industrial block
// beside it, rows 11 to 14, in the zone's colour over the grass, on the screen's side of the road
// that the rows beyond it lie on.
TEST(PlayTest, TheRoadAndTheZonedBlockAScriptBuildsAreDrawn)
{
    const sCityPlay& play = DrawnPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    // The view above the panels. Asphalt lies on the ground, with grass or zone above and below
    // it; the grey walls at the tile's edges have neither below them.
    const auto onTheGround = [&screen](Uint32 x, Uint32 y)
    {
        const auto ground = [&](Uint32 from, Uint32 to)
        {
            for (Uint32 k = from; k < to; ++k)
                if (Grassy(screen.At(x, k)) || IndustrialTint(screen.At(x, k)))
                    return true;
            return false;
        };
        return ground(y >= 12 ? y - 12 : 0, y) && ground(y + 1, y + 13);
    };
    std::vector<std::pair<Uint32, Uint32>> road;
    std::vector<std::pair<Uint32, Uint32>> zone;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 100; x < 560; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            if (Asphalt(pixel) && onTheGround(x, y))
                road.emplace_back(x, y);
            else if (IndustrialTint(pixel))
                zone.emplace_back(x, y);
        }
    // Twenty-one cells of road and eighty-four of zone, each a few dozen pixels at this zoom.
    ASSERT_GT(road.size(), 150u) << "asphalt pixels";
    ASSERT_GT(zone.size(), 600u) << "zone-coloured pixels";
    const auto meanY = [](const std::vector<std::pair<Uint32, Uint32>>& points)
    {
        double sum = 0;
        for (const auto& point : points)
            sum += point.second;
        return sum / static_cast<double>(points.size());
    };
    EXPECT_GT(meanY(zone), meanY(road)) << "the block lies beyond the road, lower on the screen";
    // Together, in one place: every tinted pixel near the road.
    const auto [left, right] = std::minmax_element(
        road.begin(), road.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t astray = 0;
    for (const auto& point : zone)
        astray += point.first + 30 < left->first || point.first > right->first + 30;
    EXPECT_EQ(astray, 0u) << "tinted pixels away from the road";
    // The rest of the view is still grass.
    EXPECT_TRUE(Grassy(screen.At(320, 150))) << std::hex << screen.At(320, 150);
    ExpectCleanRun(play.log, play.errors);
}

// Around the view the new city shows its control bar along the bottom edge, its lower part
// below the screen, and above the bar's left end the God panel of a city not yet founded.
TEST(PlayTest, AnEmptyCityShowsItsControlBarAndTheGodPanel)
{
    sCityPlay& play = CityPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.height, 480u);
    // The bar: 620 by 64 from (5, 427), its fill between and below the tab buttons.
    constexpr Uint32 kBarFill = 0xced4c4;
    for (const auto& [x, y] : {std::pair{6u, 430u}, {420u, 470u}, {71u, 450u}, {620u, 478u}})
        EXPECT_EQ(screen.At(x, y), kBarFill) << x << "," << y << " " << std::hex << screen.At(x, y);
    EXPECT_NE(screen.At(3, 450), kBarFill) << "the bar starts 5 pixels in";
    // The tab buttons stand out of the fill.
    EXPECT_NE(screen.At(48, 450), kBarFill);
    // The God panel: 200 by 120 resting on the bar, in its own fill.
    constexpr Uint32 kPanelFill = 0x2e402c;
    EXPECT_EQ(screen.At(100, 420), kPanelFill) << std::hex << screen.At(100, 420);
    EXPECT_EQ(screen.At(200, 400), kPanelFill) << std::hex << screen.At(200, 400);
}

namespace
{

// The run in which the player opens the Mayor panel of a founded city; half a minute later, the
// clock has gone on by most of an hour. Then the pointer rests on the clock and moves away.
struct sBarClockPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen god;
    sScreen mayor;
    sScreen late;
    sScreen tip;
    sScreen away;
    bool read = false;
};

// On the screen: the control bar's clock dial (37 x 37 from (255, 434)), the time beside it and
// the mayor-rating meter under the time.
constexpr Uint32 kClockDialX = 255;
constexpr Uint32 kClockDialY = 434;
constexpr Uint32 kClockTimeX = 297;
constexpr Uint32 kClockTimeY = 431;
constexpr Uint32 kClockMeterX = 297;
constexpr Uint32 kClockMeterY = 447;

// The hour tip under the time, in its pale yellow.
constexpr Uint32 kClockTipX = 297;
constexpr Uint32 kClockTipY = 465;
constexpr Uint32 kClockTipFill = 0xffffe0;

// The clock dial's pixels in the day's yellow, the rest of it in the night's blue.
size_t ClockDaylight(const sScreen& screen)
{
    size_t n = 0;
    for (Uint32 y = kClockDialY + 4; y < kClockDialY + 33; ++y)
        for (Uint32 x = kClockDialX; x < kClockDialX + 37; ++x)
        {
            const Uint32 rgb = screen.At(x, y);
            n += (rgb >> 16 & 0xff) > 0xd0 && (rgb >> 8 & 0xff) > 0xa0 && (rgb & 0xff) < 0x80;
        }
    return n;
}

// The dark pixels of the time's letters beside the dial.
std::vector<bool> ClockTimeLetters(const sScreen& screen)
{
    std::vector<bool> letters;
    for (Uint32 y = kClockTimeY; y < kClockTimeY + 14; ++y)
        for (Uint32 x = kClockTimeX; x < kClockTimeX + 56; ++x)
            letters.push_back((screen.At(x, y) & 0x808080) == 0);
    return letters;
}

// The hour tip's pale pixels and its near-black letters (the bar's blue edge below is not).
std::pair<size_t, size_t> ClockTip(const sScreen& screen)
{
    size_t pale = 0, dark = 0;
    for (Uint32 y = kClockTipY; y < kClockTipY + 14 && y < screen.height; ++y)
        for (Uint32 x = kClockTipX; x < kClockTipX + 56; ++x)
        {
            const Uint32 rgb = screen.At(x, y);
            pale += rgb == kClockTipFill;
            dark += (rgb & 0xc0c0c0) == 0;
        }
    return {pale, dark};
}

// The rating of a new city on the meter, half-way up its strip from red to green: neither the
// bar's fill nor the meter window's own grey.
bool ClockMeterMiddling(Uint32 meter)
{
    const int r = meter >> 16 & 0xff, g = meter >> 8 & 0xff, b = meter & 0xff;
    return r > 0x50 && r < 0xb0 && g > 0x40 && g < 0xa0 && b < 0x40;
}

const sBarClockPlay& BarClockPlay()
{
    static const sBarClockPlay play = []
    {
        sGameRun run{.folderName = "vh-play-bar-clock",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() + "vyrapp.GameDelay(\"frames\", 10)\n"
                                         "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_file ready.bmp\n"
                   "xdotool mousemove 320 200\n"
                   "wait_bar god\n"
                   "xdotool mousemove " +
                   std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n"
                   "xdotool mousemove 320 200\n"
                   "look mayor\n"
                   "look late\n"
                   // Shot as soon as each move shows: the clock's next time, a few seconds on,
                   // would bring the tip up or down by itself.
                   "xdotool mousemove " +
                   std::to_string(kClockDialX + 18) + " " + std::to_string(kClockDialY + 18) +
                   "\n"
                   "look tip\n"
                   "xdotool mousemove 320 200\n"
                   "look away\n";
        run.looks["mayor"] =
            LookAll({LookAbove("pixels of the dial's daylight", ClockDaylight, 0),
                     [](const sScreen& shot, const fs::path&, std::string& seen)
                     {
                         seen = "the meter in " + Hex(shot.At(kClockMeterX + 2, kClockMeterY + 12));
                         return ClockMeterMiddling(shot.At(kClockMeterX + 2, kClockMeterY + 12));
                     }});
        // Later: the dial's day grew and the time beside it changed.
        run.looks["late"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen mayor = EarlierShot(folder, "mayor");
            if (!mayor.width)
                return false;
            seen = std::to_string(ClockDaylight(shot)) + " pixels of daylight, " +
                   std::to_string(ClockDaylight(mayor)) + " before";
            return ClockDaylight(shot) > ClockDaylight(mayor) &&
                   ClockTimeLetters(shot) != ClockTimeLetters(mayor);
        };
        run.looks["tip"] =
            LookAll({LookAbove(
                         "pale pixels of the tip",
                         [](const sScreen& shot) { return ClockTip(shot).first; }, 0),
                     LookAbove(
                         "dark pixels of the hour",
                         [](const sScreen& shot) { return ClockTip(shot).second; }, 0)});
        run.looks["away"] = LookBelow(
            "pale pixels of the tip", [](const sScreen& shot) { return ClockTip(shot).first; }, 1);
        const sGameRunResult result = RunGame(run);
        sBarClockPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.god.Read(result.folder / "god.ppm") &&
                    play.mayor.Read(result.folder / "mayor.ppm") &&
                    play.late.Read(result.folder / "late.ppm") &&
                    play.tip.Read(result.folder / "tip.ppm") &&
                    play.away.Read(result.folder / "away.ppm");
        return play;
    }();
    return play;
}
const bool kBarClockPlayPrefetched = PrefetchPlay([] { BarClockPlay(); });

} // namespace

// The control bar holds the clock beside the tab buttons: its dial fills with the day's light
// as the hours go by and the time beside it changes with it. The Mayor panel brings the mayor's
// rating meter under the time, in the colour of the city's middling rating. The pointer resting
// on the clock brings up the hour tip under the time; moving on takes it away.
TEST(PlayTest, TheControlBarsClockTellsTheTimeAndTheMayorPanelShowsTheRatingMeter)
{
    const sBarClockPlay& play = BarClockPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    // The dial's day fills it from the left and grows as the clock goes on, night still on its
    // right; the time beside it changes.
    const size_t early = ClockDaylight(play.mayor), late = ClockDaylight(play.late);
    EXPECT_GT(early, 0u) << "no daylight on the dial";
    EXPECT_GT(late, early) << "the dial stood still";
    const Uint32 night = play.late.At(kClockDialX + 35, kClockDialY + 18);
    EXPECT_TRUE((night & 0xff) > (night >> 16 & 0xff) + 0x20) << std::hex << night;
    const std::vector<bool> earlyTime = ClockTimeLetters(play.mayor);
    EXPECT_GT(std::count(earlyTime.begin(), earlyTime.end(), true), 10)
        << "no time beside the dial";
    EXPECT_NE(earlyTime, ClockTimeLetters(play.late)) << "the time did not change";
    // The God panel has no meter: the bar's fill where it stands.
    const Uint32 meterX = kClockMeterX + 2, meterY = kClockMeterY + 12;
    EXPECT_EQ(play.god.At(meterX, meterY), kPlayBarFill) << std::hex << play.god.At(meterX, meterY);
    // The rating of a new city, half-way up the meter's strip from red to green: neither the
    // bar's fill nor the meter window's own grey.
    const Uint32 meter = play.mayor.At(meterX, meterY);
    EXPECT_TRUE(ClockMeterMiddling(meter)) << std::hex << meter;
    const auto [tipPale, tipLetters] = ClockTip(play.tip);
    EXPECT_GT(tipPale, 0u) << "no tip under the time";
    EXPECT_GT(tipLetters, 0u) << "no hour in the tip";
    EXPECT_EQ(ClockTip(play.away).first, 0u) << "the tip stayed";
    EXPECT_EQ(ClockTip(play.late).first, 0u) << "a tip before the pointer came";
    ExpectCleanRun(play.log, play.errors);
}

// Above the control bar's right end the minimap shows the empty city from above: its flat land
// in the ramp's green at sea level plus 20 (entry 68, shaded at 201), not the panel's plain
// fill nor the grey the picture starts in.
TEST(PlayTest, AnEmptyCityShowsItsMinimapOnTheControlBar)
{
    sCityPlay& play = CityPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.height, 480u);
    // 128 by 128 from (497, 299) up to the bar's top at 427.
    constexpr Uint32 kLand = 0x487939;
    const auto near = [](Uint32 pixel, Uint32 colour)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((colour >> shift) & 0xff)) > 20)
                return false;
        return true;
    };
    size_t land = 0, looked = 0;
    for (Uint32 y = 300; y < 426; y += 2)
        for (Uint32 x = 498; x < 624; x += 2, ++looked)
        {
            const Uint32 pixel = screen.At(x, y);
            land += near(pixel, kLand);
            EXPECT_NE(pixel, 0x64647fu) << "the first fill at " << x << "," << y;
        }
    EXPECT_GT(land, looked / 2) << std::hex << screen.At(560, 360);
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_NE(screen.At(560, 360), kPlayPanelFill);
    EXPECT_FALSE(near(screen.At(495, 360), kLand)) << "the picture starts at 497";
}

namespace
{

// The run in which the player types cheat codes: a script opens an empty city, then the keys
// open the cheat-code dialog twice, once for the code that renames the city and once for the
// one that adds 1000 to the funds. The city's name is asked over the net command port, and the
// screen is taken before and after.
struct sCheatPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::string nameReply;
    sScreen before;
    sScreen dialog;
    sScreen after;
    bool screensRead = false;
};

sCheatPlay& CheatPlay()
{
    static sCheatPlay play = []
    {
        sCheatPlay play;
        sGameRun run{.folderName = "vh-play-cheat",
                     .arguments = " -NetCommandGenerator:on",
                     .pointer = true,
                     .netPort = true};
        // The script only opens the city: a script that waits runs a modal wait, which would take
        // the keys.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The script opens the city once the region screen is up; it is drawn a few seconds later,
        // and later still on a loaded machine.
        run.body = PlayCheatFunction() +
                   "wait_started\n"
                   "xdotool mousemove 320 200\n"
                   "wait_city before\n"
                   "cheat 'WhyRUAsleep Oakvale' dialog\n"
                   "cheat CopperRivets\n"
                   "look after\n"
                   // The port answers between frames: a busy moment is waited out.
                   "ask 'GetCityName\\n' \"$folder/name.txt\" 120\n";
        run.looks["after"] = LookAboveSince(
            "before", "changed pixels of the funds",
            [](const sScreen& shot, const sScreen& before)
            { return PlayChangedPixels(shot, before, 496, 456, 580, 474); },
            0);
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.nameReply = ReadAll(folder / "name.txt");
        play.screensRead = play.before.Read(folder / "before.ppm") &&
                           play.dialog.Read(folder / "dialog.ppm") &&
                           play.after.Read(folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kCheatPlayPrefetched = PrefetchPlay([] { CheatPlay(); });

} // namespace

// Control+X in the city opens the cheat-code dialog; the codes typed into it reach the city,
// which takes its new name, and the budget, whose funds on the control bar grow.
TEST(PlayTest, CheatCodesTypedInTheDialogRenameTheCityAndAddFunds)
{
    sCheatPlay& play = CheatPlay();
    SKIP_UNLESS_PLAYED(play);
    EXPECT_EQ(play.nameReply, "0 Oakvale\n") << play.log;
    ASSERT_TRUE(play.screensRead) << play.log;
    // The dialog lies at the top left over the view while it is open, and is gone after.
    size_t changed = 0;
    for (Uint32 y = 8; y < 36; ++y)
        for (Uint32 x = 8; x < 320; ++x)
            changed += play.dialog.At(x, y) != play.before.At(x, y);
    EXPECT_GT(changed, 100u) << "the dialog is not drawn";
    // The funds, "$100,000" before, are drawn anew on the control bar.
    size_t funds = 0;
    for (Uint32 y = 456; y < 474; ++y)
        for (Uint32 x = 496; x < 580; ++x)
            funds += play.after.At(x, y) != play.before.At(x, y);
    EXPECT_GT(funds, 0u) << "the funds did not change";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the player photographs the city: a script opens an empty city, Control+P
// brings out the camera at the screen's full size, Enter takes the picture and the album opens
// on it; a caption is typed and the album is closed with its button. The screen is taken before,
// with the camera out, in the album and after.
// The white of the camera frame's outline along the screen's top.
size_t CameraFrameWhite(const sScreen& camera)
{
    size_t white = 0;
    for (Uint32 x = 0; x < 640; ++x)
        white += camera.At(x, 0) == 0xffffff;
    return white;
}

// The pixels of the album panel's left part that are not its empty frame's grey: the picture.
size_t AlbumPicture(const sScreen& album)
{
    size_t differs = 0;
    for (Uint32 y = 80; y < 296; ++y)
        for (Uint32 x = 53; x < 343; ++x)
            differs += album.At(x, y) != 0xc8ccd4;
    return differs;
}

struct sPhotoPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen camera;
    sScreen album;
    bool screensRead = false;
    fs::path user;
};

sPhotoPlay& PhotoPlay()
{
    static sPhotoPlay play = []
    {
        sPhotoPlay play;
        sGameRun run{.folderName = "vh-play-photo", .pointer = true};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // Control is held until the frame's white outline runs along the top of the screen: a
        // busy machine handles the key after a quick chord has let go of it.
        run.body =
            "wait_started\n"
            "xdotool mousemove 320 240\n"
            "wait_city before\n" +
            ControlKeyUntil("p", "look camera") +
            "xdotool key Return\n"
            // The album opens once the picture is stored.
            "look album\n"
            // The caption box, then the close button, of the album's panel in the screen's middle;
            // the box shows the text of a picture without a caption, which is taken away first.
            "xdotool mousemove 300 376; sleep 0.3; xdotool click 1; sleep 0.5\n"
            "xdotool key End; sleep 0.2; xdotool key --delay 50 --repeat 20 BackSpace; sleep 0.5\n"
            "xdotool type --delay 80 'Main street'; sleep 0.5\n" +
            ClickAt(539, 416, "", 1, "0.3") +
            "captioned() { seen=\"no caption in the albums\"; grep -rqs 'Main street' "
            "\"$user/Albums\"; }\n"
            "await '' 'the caption kept in the album' captioned\n";
        run.looks["camera"] =
            LookAbove("white pixels along the screen's top", CameraFrameWhite, 600);
        run.looks["album"] =
            LookAll({LookPixel({45, 45}, 0xe8ecf4),
                     LookAbove("pixels of the album's picture", AlbumPicture, 20000)});
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        const fs::path& folder = result.folder;
        play.user = result.user;
        play.screensRead = play.before.Read(folder / "before.ppm") &&
                           play.camera.Read(folder / "camera.ppm") &&
                           play.album.Read(folder / "album.ppm");
        return play;
    }();
    return play;
}
const bool kPhotoPlayPrefetched = PrefetchPlay([] { PhotoPlay(); });

} // namespace

// Control+P shows the white camera frame; Enter stores the picture with its info record in the
// city's album folder and opens the album on it, where the typed caption is kept.
TEST(PlayTest, TheCameraStoresASnapshotInTheCitysAlbumAndTheAlbumShowsIt)
{
    sPhotoPlay& play = PhotoPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << play.log;
    // The frame's outline runs along the screen's edges and its help text at the top left.
    EXPECT_GT(CameraFrameWhite(play.camera), 600u) << "no camera frame";
    // The album's panel stands in the middle in its own colour, the picture in its left part.
    EXPECT_EQ(Hex(play.album.At(45, 45)), "E8ECF4");
    EXPECT_GT(AlbumPicture(play.album), 20000u) << "no picture in the album";
    // The folder of the city's album holds the picture, its info record and its caption.
    std::vector<fs::path> pictures;
    const fs::path albums = play.user / "Albums";
    if (fs::exists(albums))
        for (const fs::directory_entry& album : fs::directory_iterator(albums))
            if (album.is_directory() && fs::exists(album.path() / "album.ini"))
                for (const fs::directory_entry& file : fs::directory_iterator(album.path()))
                    if (file.path().extension() == ".png")
                        pictures.push_back(file.path());
    ASSERT_EQ(pictures.size(), 1u) << play.log;
    EXPECT_GT(fs::file_size(pictures[0]), 1000u);
    fs::path info = pictures[0], caption = pictures[0];
    EXPECT_TRUE(fs::exists(info.replace_extension(".info")));
    EXPECT_EQ(ReadAll(caption.replace_extension(".txt")), "Main street");
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A run with the driver of the argument in which the player photographs the city at the
// camera's smallest size: Control+P brings the camera out at the full screen, Space steps on to
// 160 by 120, and Enter takes the picture over the ground in the middle; the album that opens on
// it is waited for.
sGameRunResult SmallSnapshotRun(const std::string& folderName, const std::string& driver)
{
    sGameRun run{.folderName = folderName,
                 .arguments = driver,
                 .environment = kPlayQuietEnvironment,
                 .pointer = true};
    run.lua = EmptyCityLua();
    run.body = "wait_started\n"
               "wait_city before\n"
               "sleep 2\n"
               "xdotool mousemove 320 180; sleep 0.5\n"
               "for k in 1 2 3; do\n"
               "  xdotool keydown ctrl; sleep 0.3; xdotool key p; sleep 0.3; xdotool keyup ctrl\n"
               "  sleep 1.5\n"
               "  shoot camera\n"
               "  [ \"$(pixel camera 320 0)\" = FFFFFF ] && break\n"
               "done\n"
               "xdotool key space; sleep 1\n"
               "xdotool key Return; sleep 2\n"
               "wait_for album 45 45 E8ECF4 !=\n";
    return RunGame(run);
}

const sGameRunResult& DirectXSnapshotRun()
{
    static const sGameRunResult run = SmallSnapshotRun("vh-play-snapshot-directx", " -dx");
    return run;
}
const bool kDirectXSnapshotRunPrefetched = PrefetchPlay([] { DirectXSnapshotRun(); });

const sGameRunResult& OpenGLSnapshotRun()
{
    static const sGameRunResult run = SmallSnapshotRun("vh-play-snapshot-opengl", " -opengl");
    return run;
}
const bool kOpenGLSnapshotRunPrefetched = PrefetchPlay([] { OpenGLSnapshotRun(); });

} // namespace

// With either driver the camera at its smallest size stores a picture of exactly its frame,
// 160 by 120, which shows the city's ground: a driver left to make the picture itself made one
// of the whole screen, black but for the photo in its corner, and the OpenGL driver read a front
// buffer that a virtual display keeps black.
TEST(PlayTest, ASnapshotStoresExactlyTheFramedAreaWithEitherDriver)
{
    const struct
    {
        const char* driver;
        const sGameRunResult& (*run)();
    } cases[] = {{"directx", DirectXSnapshotRun}, {"opengl", OpenGLSnapshotRun}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driver);
        const sGameRunResult& run = c.run();
        SKIP_UNLESS_PLAYED(run);
        std::vector<fs::path> pictures;
        if (fs::exists(run.user / "Albums"))
            for (const fs::directory_entry& file :
                 fs::recursive_directory_iterator(run.user / "Albums"))
                if (file.path().extension() == ".png")
                    pictures.push_back(file.path());
        ASSERT_EQ(pictures.size(), 1u) << run.log;
        const fs::path copy = run.folder / "picture.ppm";
        const std::string convert =
            "convert '" + pictures[0].string() + "' -depth 8 '" + copy.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        sScreen picture;
        ASSERT_TRUE(picture.Read(copy));
        EXPECT_EQ(picture.width, 160u);
        EXPECT_EQ(picture.height, 120u);
        const size_t grass = static_cast<size_t>(
            std::count_if(picture.pixels.begin(), picture.pixels.end(), Grassy));
        EXPECT_GT(grass, picture.pixels.size() / 4) << "the ground under the camera";
        ExpectCleanRun(run.log, run.errors);
    }
}

namespace
{

// Where the view's middle is drawn, and the data set's event bank's hum: its fundamental at rest.
constexpr Uint32 kDriveCarX = 320;
constexpr Uint32 kDriveCarY = 240;
constexpr double kDriveHumHertz = 110.0;

// The driving panel's fill, at a point of the panel (320 by 76 at the bottom centre) between its
// dials; the drive's hint at the top centre (300 by 22) in the same fill.
constexpr Uint32 kDrivePanelFill = 0x283048;
constexpr std::pair<Uint32, Uint32> kDrivePanelPoint{248, 434};
constexpr std::pair<Uint32, Uint32> kDriveAidPoint{172, 2};

// The control bar's God tab; on the founded God panel its Drive button; on the drive panel its
// Cars button; and the first row of the car menu that opens above it.
constexpr std::pair<Uint32, Uint32> kDriveMenuGodTab{41, 451};
constexpr std::pair<Uint32, Uint32> kDriveMenuGodPanelPoint{9, 395};
constexpr std::pair<Uint32, Uint32> kDriveMenuPanelPoint{216, 395};
constexpr std::pair<Uint32, Uint32> kDriveMenuDriveButton{178, 380};
constexpr std::pair<Uint32, Uint32> kDriveMenuCarsButton{252, 377};
constexpr std::pair<Uint32, Uint32> kDriveMenuCarItem{327, 375};
// A point of the car menu's up arrow and its colour while the arrow has nothing to scroll.
constexpr std::pair<Uint32, Uint32> kDriveMenuUpArrow{310, 332};
constexpr Uint32 kDriveMenuArrowOff = 0xadaea5;
// The briefing's "Just drive".
constexpr std::pair<Uint32, Uint32> kDriveMenuJustDrive{320, 345};

// The strength of a pitch in each hundredth of a second of the disk output's left channel
// (44100 frames a second), as the amplitude of a sine of that pitch.
std::vector<double> PitchStrengths(const std::vector<Sint16>& stereo, double hertz)
{
    constexpr std::size_t kWindow = 441;
    std::vector<double> strengths;
    const double step = 2.0 * M_PI * hertz / 44100.0;
    for (std::size_t start = 0; start + kWindow <= stereo.size() / 2; start += kWindow)
    {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < kWindow; ++i)
        {
            re += stereo[2 * (start + i)] * std::cos(step * double(i));
            im += stereo[2 * (start + i)] * std::sin(step * double(i));
        }
        strengths.push_back(2.0 * std::hypot(re, im) / kWindow);
    }
    return strengths;
}

// The car's dark red box.
bool DriveCarRed(Uint32 pixel)
{
    return int(pixel >> 16 & 0xff) > int(pixel >> 8 & 0xff) + 40;
}

// The taken car's dark red box in view above the driving panel.
size_t TakenCarRed(const sScreen& atRest)
{
    std::size_t red = 0;
    for (Uint32 y = 24; y < 400 && y < atRest.height; ++y)
        for (Uint32 x = 0; x < atRest.width; ++x)
        {
            const Uint32 pixel = atRest.At(x, y);
            const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff);
            red += r > g + 40 && r > int(pixel & 0xff) + 40;
        }
    return red;
}

// The interface's own sounds have a little of the hum's pitch in them, the hum far more.
constexpr double kHumming = 1500.0;

// The drive run's disk output so far: the strength of the hum's pitch in each hundredth of a
// second, where the drive began (the output kept before the click), how many hundredths from
// there on hummed and the last of them.
struct sDriveHum
{
    std::vector<Sint16> all;
    std::vector<double> strengths;
    std::size_t cheat = 0, windows = 0, humming = 0, last = 0;

    explicit sDriveHum(const fs::path& folder)
        : all(AudioSamples(folder / "out.raw")), strengths(PitchStrengths(all, kDriveHumHertz)),
          windows(strengths.size())
    {
        cheat = std::min(AudioSamples(folder / "before.raw").size() / 882, windows);
        for (std::size_t w = cheat; w < windows; ++w)
            if (strengths[w] > kHumming)
                ++humming, last = w;
    }
};

// A city run with the player at the wheel: the script zooms in all the way, puts the data set's
// car at the view's middle and starts the drive mode through the developer's cheat code
// "uflyaway"; a click on the car takes it over. Once the driving panel shows, Up is held for
// three seconds, then Left with it for two; the car coasts to a stop and Escape ends the drive.
// The disk output is kept as it was before the click, and at the end; the screen is shot once
// the driving panel shows, before the holds, after each of them and once the control bar is
// back. From the drive's start the script follows the car a frame at a time: each time it has
// moved two units or more it takes a snapshot named by the count and where it stands,
// at_<n>_<x>_<z>, and gone_<n> once the car is no more. The folder's listing before the hold,
// after Up and after Left tell which of them came when.
const sGameRunResult& DriveRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-drive", .pointer = true};
        // The drive mode's cheat code is a developer's.
        run.arguments = " -audio:on -Developer";
        run.environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                          (PlayFolder(run.folderName) / "out.raw").string() + "'";
        // The car idles where it is put, and stays while it is off the view or past the traffic's
        // limit; it fades in before the drive mode starts, and the snapshot tells the script's end.
        run.lua = EmptyCityLua() +
                  "for i = 1, 5 do vyrapp.ZoomIn() end\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "local _, x, y, z = vyrapp.GetViewTarget()\n"
                  "local car = vyrgame.automata.create_automaton(0x4002, x, y, z, 0x2210000)\n"
                  "car.push_state(10)\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "vyrapp.ExecuteCheat(\"uflyaway\")\n"
                  "vyrapp.TakeSnapshot(\"picking.bmp\", 0, 0, 8, 8)\n"
                  // A yield waits one frame and leaves the game's input to the player.
                  "local seen, n, still = nil, 0, 0\n"
                  "for frame = 1, 100000 do\n"
                  "  local ok, x, z = pcall(function() return car.x(), car.z() end)\n"
                  "  if not ok or type(x) ~= \"number\" then\n"
                  "    vyrapp.TakeSnapshot(\"gone_\" .. n .. \".bmp\", 0, 0, 8, 8)\n"
                  "    break\n"
                  "  end\n"
                  "  if not seen or math.abs(x - seen[1]) + math.abs(z - seen[2]) >= 2 then\n"
                  "    vyrapp.TakeSnapshot(string.format(\"at_%d_%d_%d.bmp\", n,\n"
                  "      math.floor(x + 0.5), math.floor(z + 0.5)), 0, 0, 8, 8)\n"
                  "    seen, n, still = {x, z}, n + 1, 0\n"
                  "    if n > 200 then break end\n"
                  "  end\n"
                  // Once it has driven, a car that stood thirty frames has come to a stop.
                  "  still = still + 1\n"
                  "  if n > 1 and still == 30 then\n"
                  "    vyrapp.TakeSnapshot(\"still_\" .. n .. \".bmp\", 0, 0, 8, 8)\n"
                  "  end\n"
                  "  coroutine.yield()\n"
                  "end\n";
        run.body =
            "wait_started\n"
            "wait_file picking.bmp\n"
            "look car\n"
            "cp \"$folder/out.raw\" \"$folder/before.raw\"\n"
            "xdotool mousemove " +
            std::to_string(kDriveCarX) + " " + std::to_string(kDriveCarY) +
            "; sleep 0.5; xdotool click 1\n"
            "look driving\n"
            "look rest\n"
            "ls \"$folder\" >\"$folder/rest.txt\"\n"
            // A loaded machine draws fewer frames, and the car moves between them: the
            // keys are held until the car has passed enough places, and turned far
            // enough, as the test measures the turn: the last three places' way against
            // the way Up took it.
            "xdotool keydown Up; wait_file 'at_5_*'\n"
            "ls \"$folder\" >\"$folder/ahead.txt\"\n"
            "shoot ahead\n"
            "base=$(sed -n 's/^at_\\([0-9]*\\)_.*/\\1/p' \"$folder/ahead.txt\" | sort -n | "
            "tail -n 1)\n"
            "turned() {\n"
            "  ls \"$folder\" | sed -n "
            "'s/^at_\\([0-9]*\\)_\\(-*[0-9]*\\)_\\(-*[0-9]*\\)\\.bmp$/\\1 \\2 \\3/p' |\n"
            "    awk -v base=$base '{ x[$1] = $2; z[$1] = $3; if ($1 > n) n = $1 }\n"
            "      END { if (n < base + 3) exit 1; ax = x[base] - x[0]; az = z[base] - z[0];\n"
            "        tx = x[n] - x[n - 3]; tz = z[n] - z[n - 3];\n"
            "        a = atan2(ax * tz - az * tx, ax * tx + az * tz); if (a < 0) a = -a;\n"
            "        printf \"a turn of %.2f at place %d\\n\", a, n; exit !(a > 0.5) }' "
            ">\"$folder/turn.txt\"\n"
            "  local code=$?; seen=$(cat \"$folder/turn.txt\"); return $code\n"
            "}\n"
            "xdotool keydown Left\n"
            "await '' 'the car turned' turned\n"
            "xdotool keyup Left; xdotool keyup Up\n"
            "ls \"$folder\" >\"$folder/turned.txt\"\n"
            "shoot turned\n"
            // Coasting to a stop, the engine's hum falls back to its pitch at rest, which
            // is heard for a while before Escape ends the drive, and the output goes on
            // for a while after the hum.
            "wait_file 'still_*'\n"
            "look hum hummed\n"
            "xdotool key Escape\n"
            "wait_for after 6 430 " +
            Hex(kPlayBarFill) +
            " !=\n"
            "look end ended\n";
        run.looks["car"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            seen = "the view's middle in " + Hex(shot.At(kDriveCarX, kDriveCarY));
            return DriveCarRed(shot.At(kDriveCarX, kDriveCarY));
        };
        run.looks["driving"] = LookAll({LookPixel(kDrivePanelPoint, kDrivePanelFill),
                                        LookPixel(kDriveAidPoint, kDrivePanelFill)});
        run.looks["rest"] =
            LookAll({run.looks["driving"], LookAbove("pixels of the car's red", TakenCarRed, 500)});
        run.looks["hummed"] = [](const sScreen&, const fs::path& folder, std::string& seen)
        {
            const sDriveHum hum(folder);
            seen = std::to_string(hum.humming) + " hundredths of a second of the hum";
            return hum.humming >= 60;
        };
        run.looks["ended"] = [](const sScreen&, const fs::path& folder, std::string& seen)
        {
            const sDriveHum hum(folder);
            seen = std::to_string(hum.windows - hum.last) + " hundredths of a second after the hum";
            return hum.humming && hum.last + 60 < hum.windows;
        };
        return RunGame(run);
    }();
    return result;
}
const bool kDriveRunPrefetched = PrefetchPlay([] { DriveRun(); });

} // namespace

// While the player drives, the driving panel sits at the bottom centre and the drive's hint at
// the top, and the control bar, its God panel and the restore button the hidden bar leaves are
// gone; once the drive ends the bar and its panel are back and the panel and hint gone.
TEST(PlayTest, DrivingSwapsTheControlBarForTheDrivingPanelUntilTheDriveEnds)
{
    const sGameRunResult& play = DriveRun();
    SKIP_UNLESS_PLAYED(play);
    sScreen driving, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(play, {{"driving", &driving}, {"after", &after}}));
    const auto [panelX, panelY] = kDrivePanelPoint;
    const auto [aidX, aidY] = kDriveAidPoint;
    EXPECT_EQ(driving.At(panelX, panelY), kDrivePanelFill)
        << "the driving panel\n"
        << Hex(driving.At(panelX, panelY)) << "\n"
        << play.errors;
    EXPECT_EQ(driving.At(aidX, aidY), kDrivePanelFill) << Hex(driving.At(aidX, aidY));
    for (const auto& [x, y] : {std::pair{6u, 430u}, {620u, 478u}})
        EXPECT_NE(driving.At(x, y), kPlayBarFill) << "the bar hidden at " << x << "," << y;
    EXPECT_NE(driving.At(100, 420), kPlayPanelFill) << "the God panel hidden";
    // The restore button's picture runs from light at its top row to dark at its bottom.
    const auto brightness = [](Uint32 rgb)
    { return int(rgb >> 16 & 0xff) + int(rgb >> 8 & 0xff) + int(rgb & 0xff); };
    EXPECT_LT(brightness(driving.At(36, 453)) - brightness(driving.At(36, 470)), 120)
        << "no restore button: " << Hex(driving.At(36, 453)) << " " << Hex(driving.At(36, 470));
    for (const auto& [x, y] : {std::pair{6u, 430u}, {420u, 470u}, {620u, 478u}})
        EXPECT_EQ(after.At(x, y), kPlayBarFill) << "the bar back at " << x << "," << y;
    EXPECT_NE(after.At(panelX, panelY), kDrivePanelFill) << "the driving panel gone";
    EXPECT_NE(after.At(aidX, aidY), kDrivePanelFill) << "the hint gone";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The taken car's places from the drive run's snapshots, by their count; the count of the last
// the folder held at each of its listings, and of the snapshot that says the car is gone (-1
// for none).
struct sDrivePlaces
{
    std::map<int, std::pair<int, int>> at;
    int gone = -1;
    // The last place's count a listing holds, -1 for none, and whether it holds the gone one.
    static std::pair<int, bool> Listed(const fs::path& listing)
    {
        std::istringstream lines(ReadAll(listing));
        int last = -1;
        bool gone = false;
        for (std::string line; std::getline(lines, line);)
        {
            int n = 0, x = 0, z = 0;
            if (std::sscanf(line.c_str(), "at_%d_%d_%d.bmp", &n, &x, &z) == 3)
                last = std::max(last, n);
            gone = gone || line.rfind("gone_", 0) == 0;
        }
        return {last, gone};
    }
};

sDrivePlaces DrivePlaces(const fs::path& folder)
{
    sDrivePlaces places;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        int n = 0, x = 0, z = 0;
        if (std::sscanf(name.c_str(), "at_%d_%d_%d.bmp", &n, &x, &z) == 3)
            places.at[n] = {x, z};
        else if (std::sscanf(name.c_str(), "gone_%d.bmp", &n) == 1)
            places.gone = n;
    }
    return places;
}

} // namespace

// The taken car stays in view and drives over open ground: it stands where it was put until the
// pedal is pressed, holding Up takes it more than half a cell away, and with Left held as well it
// comes round by more than a quarter of a right angle; it is still there when the keys are let
// go.
TEST(PlayTest, TheTakenCarDrivesOnWithUpAndTurnsWithLeft)
{
    const sGameRunResult& play = DriveRun();
    SKIP_UNLESS_PLAYED(play);
    const sDrivePlaces places = DrivePlaces(play.folder);
    const auto [rest, goneAtRest] = sDrivePlaces::Listed(play.folder / "rest.txt");
    const auto [ahead, goneAhead] = sDrivePlaces::Listed(play.folder / "ahead.txt");
    const auto [turned, goneTurned] = sDrivePlaces::Listed(play.folder / "turned.txt");
    std::string seen;
    for (const auto& [n, xz] : places.at)
        seen += std::to_string(n) + ": " + std::to_string(xz.first) + "," +
                std::to_string(xz.second) + "\n";
    ASSERT_EQ(rest, 0) << "the car stood still until the pedal\n" << seen << play.errors;
    // Taken, the car's dark red box is in view above the driving panel.
    sScreen atRest;
    ASSERT_TRUE(atRest.Read(play.folder / "rest.ppm")) << play.log;
    EXPECT_GT(TakenCarRed(atRest), 500u) << "the taken car in view";
    EXPECT_FALSE(goneAtRest || goneAhead || goneTurned)
        << "the car was gone at " << places.gone << "\n"
        << seen;
    ASSERT_GE(turned, ahead);
    ASSERT_GE(ahead, 3) << seen;
    ASSERT_EQ(places.at.size(), std::size_t(places.at.rbegin()->first + 1)) << seen;
    const auto leg = [&](int from, int to)
    {
        const auto [x0, z0] = places.at.at(from);
        const auto [x1, z1] = places.at.at(to);
        return std::pair<double, double>{double(x1 - x0), double(z1 - z0)};
    };
    const auto [ax, az] = leg(0, ahead);
    EXPECT_GT(std::hypot(ax, az), 8.0) << "Up drives the car on\n" << seen;
    // The last stretch of the turn, three places long, against the way Up went.
    ASSERT_GE(turned, ahead + 3) << "Left with Up drives on too\n" << seen;
    const auto [tx, tz] = leg(turned - 3, turned);
    const double angle = std::atan2(ax * tz - az * tx, ax * tx + az * tz);
    EXPECT_GT(std::fabs(angle), 0.4) << "Left turns the car\n" << seen;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The data set's first mission is on offer over the city's car: the car is put at the view's
// middle of a founded small city, and once the mission's marker floats over it the pointer
// clicks the marker's middle (found by its light blue), then the briefing's "Take the job".
struct sMissionPlay
{
    sGameRunResult run;
    sScreen offered;
    sScreen briefing;
    sScreen running;
    std::string marker;
    bool read = false;
};

constexpr Uint32 kMissionMarkerColour = 0x60b0f0;

// The briefing, centred on the screen: its page and its "Take the job" button.
constexpr Uint32 kMissionBriefingPageFill = 0xe8ecf6;
constexpr Uint32 kMissionBriefingPage[4] = {132, 122, 508, 322};
constexpr Uint32 kMissionTakeJobX = 192, kMissionTakeJobY = 346;

// The marker's light blue over the view's middle, the dark title on the briefing's page and the
// mission's amber frame along the view's sides.
size_t MissionMarker(const sScreen& offered)
{
    std::size_t marker = 0;
    for (Uint32 y = 40; y < 300; ++y)
        for (Uint32 x = 120; x < 520; ++x)
            marker += NearColour(offered.At(x, y), kMissionMarkerColour);
    return marker;
}
size_t MissionTitle(const sScreen& briefing)
{
    return PlayDarkPixels(briefing, kMissionBriefingPage[0], kMissionBriefingPage[1],
                          kMissionBriefingPage[2], kMissionBriefingPage[1] + 40);
}
size_t MissionAmber(const sScreen& running)
{
    std::size_t amber = 0;
    for (Uint32 y = 40; y < 400; ++y)
        for (Uint32 x : {0u, 1u, 2u, 637u, 638u, 639u})
        {
            const Uint32 pixel = running.At(x, y);
            const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff),
                      b = int(pixel & 0xff);
            amber += r > 200 && g > 80 && b < 90;
        }
    return amber;
}

const sMissionPlay& MissionPlay()
{
    static const sMissionPlay play = []
    {
        sMissionPlay made;
        sGameRun run{.folderName = "vh-play-mission", .pointer = true};
        run.lua = EstablishedCityLua() +
                  "for i = 1, 5 do vyrapp.ZoomIn() end\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "local _, x, y, z = vyrapp.GetViewTarget()\n"
                  "local car = vyrgame.automata.create_automaton(0x4002, x, y, z, 0x2210000)\n"
                  "car.push_state(10)\n"
                  // The advisors look at their advice as the days pass.
                  "vyrapp.ZurSpeedFast()\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n"
                  "vyrapp.TakeSnapshot(\"offered.bmp\", 0, 0, 8, 8)\n";
        // The marker's box among the light blue pixels of the view's middle, above the panels,
        // its middle clicked.
        run.body = "wait_started\n"
                   "wait_file offered.bmp\n"
                   "xdotool mousemove 600 40\n"
                   "look offered\n"
                   "box=$(convert \"$folder/offered.ppm\" -crop 400x260+120+40 +repage -fuzz 12% "
                   "-fill white -opaque '#" +
                   Hex(kMissionMarkerColour) +
                   "' -fill black +opaque white -trim -format '%X %Y %w %h' info:)\n"
                   "echo \"$box\" >\"$folder/marker.txt\"\n"
                   "set -- $box\n"
                   "mx=$((120 + ${1#+} + $3 / 2)); my=$((40 + ${2#+} + $4 / 2))\n"
                   "xdotool mousemove $mx $((my - 10)); sleep 0.5\n"
                   "xdotool mousemove $mx $my; sleep 1; xdotool click 1\n"
                   "look briefing\n"
                   "xdotool mousemove " +
                   std::to_string(kMissionTakeJobX) + " " + std::to_string(kMissionTakeJobY) +
                   "; sleep 0.5; xdotool click 1\n"
                   "look running\n";
        run.looks["offered"] = LookAbove("pixels of the marker's blue", MissionMarker, 20);
        run.looks["briefing"] =
            LookAll({LookPixel({480, 310}, kMissionBriefingPageFill),
                     LookAbove("dark pixels of the mission's title", MissionTitle, 30)});
        run.looks["running"] = LookAll({LookPixel({480, 310}, kMissionBriefingPageFill, false),
                                        LookAbove("pixels of the amber frame", MissionAmber, 100)});
        made.run = RunGame(run);
        if (!made.run.skipped.empty())
            return made;
        made.marker = ReadAll(made.run.folder / "marker.txt");
        made.read = made.offered.Read(made.run.folder / "offered.ppm") &&
                    made.briefing.Read(made.run.folder / "briefing.ppm") &&
                    made.running.Read(made.run.folder / "running.ppm");
        return made;
    }();
    return play;
}
const bool kMissionPlayPrefetched = PrefetchPlay([] { MissionPlay(); });

} // namespace

// The city's car carries the marker of the mission on offer, and a click on the marker opens
// the mission's briefing with its title and text; taking the job closes the briefing and starts
// the mission, which lines the view in amber.
TEST(PlayTest, ClickingAMissionMarkerOpensItsBriefingAndTakingTheJobStartsIt)
{
    const sMissionPlay& play = MissionPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    EXPECT_GT(MissionMarker(play.offered), 20u) << "the marker over the car";
    EXPECT_EQ(play.briefing.At(480, 310), kMissionBriefingPageFill)
        << Hex(play.briefing.At(480, 310)) << " after a click at " << play.marker << play.run.log;
    EXPECT_GT(MissionTitle(play.briefing), 30u) << "the mission's title";
    EXPECT_NE(play.running.At(480, 310), kMissionBriefingPageFill) << "taking the job closes it";
    EXPECT_GT(MissionAmber(play.running), 100u) << "the mission's amber frame";
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The drive panel's run: a founded small city with the data set's car at the view's middle; the
// pointer opens the God panel, its Drive button, the panel's Cars menu and takes the menu's car,
// then Escape ends the drive. The screen is shot with the menu open, while driving and after.
const sGameRunResult& DriveMenuRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-drive-menu",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true};
        run.lua = EstablishedCityLua() +
                  "for i = 1, 5 do vyrapp.ZoomIn() end\n"
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.GameDelay(\"time\", 500)\n"
                  "local _, x, y, z = vyrapp.GetViewTarget()\n"
                  "local car = vyrgame.automata.create_automaton(0x4002, x, y, z, 0x2210000)\n"
                  "car.push_state(10)\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_started\n"
                   "wait_file ready.bmp\n"
                   "click() { xdotool mousemove $1 $2; sleep 0.3; xdotool click 1; }\n"
                   "click " +
                   ScreenPoint(kDriveMenuGodTab) +
                   "\n"
                   "wait_for god " +
                   ScreenPoint(kDriveMenuGodPanelPoint) + " " + Hex(kPlayPanelFill) +
                   " !=\n"
                   "click " +
                   ScreenPoint(kDriveMenuDriveButton) +
                   "\n"
                   "wait_for panel " +
                   ScreenPoint(kDriveMenuPanelPoint) + " " + Hex(kPlayPanelFill) +
                   " !=\n"
                   "click " +
                   ScreenPoint(kDriveMenuCarsButton) +
                   "\n"
                   // The menu's up arrow, of no use with its one row.
                   "wait_for menu " +
                   ScreenPoint(kDriveMenuUpArrow) + " " + Hex(kDriveMenuArrowOff) +
                   " !=\n"
                   "click " +
                   ScreenPoint(kDriveMenuCarItem) +
                   "\n"
                   // The car's kind has a mission on offer, whose briefing asks first.
                   "wait_for briefing 480 310 " +
                   Hex(kMissionBriefingPageFill) +
                   " !=\n"
                   "click " +
                   ScreenPoint(kDriveMenuJustDrive) +
                   "\n"
                   "wait_for driving " +
                   ScreenPoint(kDrivePanelPoint) + " " + Hex(kDrivePanelFill) +
                   " !=\n"
                   "xdotool key Escape\n"
                   "wait_for after 6 430 " +
                   Hex(kPlayBarFill) + " !=\n";
        return RunGame(run);
    }();
    return result;
}
const bool kDriveMenuRunPrefetched = PrefetchPlay([] { DriveMenuRun(); });

} // namespace

// The player takes the city's car from the drive panel's menu by mouse, without a cheat: the
// menu lists it above the Cars button, and the choice closes the menu and starts the drive,
// whose panel shows until Escape ends it.
TEST(PlayTest, TheDrivePanelsCarMenuTakesTheCityCarToDrive)
{
    const sGameRunResult& play = DriveMenuRun();
    SKIP_UNLESS_PLAYED(play);
    sScreen panel, menu, driving, after;
    ASSERT_NO_FATAL_FAILURE(ReadShots(
        play, {{"panel", &panel}, {"menu", &menu}, {"driving", &driving}, {"after", &after}}));
    EXPECT_EQ(panel.At(kDriveMenuPanelPoint.first, kDriveMenuPanelPoint.second), kPlayPanelFill)
        << "the drive panel beside the God panel\n"
        << play.log;
    // The car's icon, red, in the menu's first row.
    const Uint32 icon = menu.At(kDriveMenuCarItem.first, kDriveMenuCarItem.second);
    EXPECT_TRUE((icon >> 16 & 0xff) > 140 && (icon >> 8 & 0xff) < 100) << Hex(icon);
    const auto [panelX, panelY] = kDrivePanelPoint;
    EXPECT_EQ(driving.At(panelX, panelY), kDrivePanelFill)
        << "the driving panel\n"
        << Hex(driving.At(panelX, panelY)) << "\n"
        << play.errors;
    EXPECT_NE(driving.At(kDriveMenuCarItem.first, kDriveMenuCarItem.second), icon)
        << "the choice closed the menu";
    EXPECT_EQ(after.At(6, 430), kPlayBarFill) << "the bar back once the drive ends";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// On the full HD screen: the God tab and the founded God panel's Drive button at the bottom
// left, the drive panel at the bottom centre with its Cars button, the car menu's one row above
// it and the menu's up arrow, the briefing's "Just drive" and a point of its page in the screen's
// middle, and a point of the driving panel at the bottom centre.
constexpr std::pair<Uint32, Uint32> kWideGodTab{41, 1051};
constexpr std::pair<Uint32, Uint32> kWideDriveButton{178, 979};
constexpr std::pair<Uint32, Uint32> kWideCarsButton{891, 977};
constexpr std::pair<Uint32, Uint32> kWideCarItem{967, 973};
constexpr std::pair<Uint32, Uint32> kWideMenuUpArrow{950, 930};
constexpr std::pair<Uint32, Uint32> kWideJustDrive{944, 644};
constexpr std::pair<Uint32, Uint32> kWideBriefingPage{1120, 610};

// The car's icon in its red, as the menu draws a car that can be had; the airplane's in its
// sky blue.
bool CarIconRed(Uint32 pixel)
{
    return (pixel >> 16 & 0xff) > 140 && (pixel >> 8 & 0xff) < 100;
}
bool AirplaneIconBlue(Uint32 pixel)
{
    return (pixel & 0xff) > 150 && (pixel & 0xff) > (pixel >> 16 & 0xff) + 60;
}
// The drive panel's Aircraft and Boats buttons beside Cars, and the first rows of their menus,
// which open as the car menu does beside its button.
constexpr Uint32 kWideMenuStep = 68;
constexpr std::pair<Uint32, Uint32> kWideAircraftButton{kWideCarsButton.first + kWideMenuStep,
                                                        kWideCarsButton.second};
constexpr std::pair<Uint32, Uint32> kWideBoatsButton{kWideCarsButton.first + 2 * kWideMenuStep,
                                                     kWideCarsButton.second};
constexpr std::pair<Uint32, Uint32> kWideAircraftItem{kWideCarItem.first + kWideMenuStep,
                                                      kWideCarItem.second};
constexpr std::pair<Uint32, Uint32> kWideBoatItem{kWideCarItem.first + 2 * kWideMenuStep,
                                                  kWideCarItem.second};
constexpr std::pair<Uint32, Uint32> kWideAircraftUpArrow{kWideMenuUpArrow.first + kWideMenuStep,
                                                         kWideMenuUpArrow.second};
constexpr std::pair<Uint32, Uint32> kWideDrivePanelPoint{888, 1034};
// A point of the drive panel beside its Ride along button, which a drive closes with the
// control panel.
constexpr std::pair<Uint32, Uint32> kWideDriveMenuPanel{1030, 1008};
// A point of the drive panel above the driving panel's top.
constexpr std::pair<Uint32, Uint32> kWideDriveMenuTop{1030, 962};

// The driving panel's speed bar, green while the car moves; the briefing's "Take the job"; and
// the situation window's bar at the view's top right with its count-down.
constexpr std::pair<Uint32, Uint32> kWideSpeedBar{820, 1031};
constexpr std::pair<Uint32, Uint32> kWideTakeJob{831, 645};
constexpr std::pair<Uint32, Uint32> kWideTimerBar{1800, 60};
constexpr Uint32 kWideTimerBarFill = 0x8caadc;
constexpr Uint32 kWideCountdown[4] = {1690, 54, 1770, 78};

bool SpeedBarGreen(Uint32 pixel)
{
    return (pixel >> 8 & 0xff) > 160 && (pixel >> 16 & 0xff) < 140 && (pixel & 0xff) < 140;
}

// The driving panel's throttle bar below the speed bar, amber where it is filled.
constexpr std::pair<Uint32, Uint32> kWideThrottleBar{820, 1067};
bool ThrottleBarAmber(Uint32 pixel)
{
    return (pixel >> 16 & 0xff) > 200 && (pixel >> 8 & 0xff) > 150 && (pixel & 0xff) < 110;
}

// The columns of the full HD view's sides that the amber frame runs down: four in five of their
// pixels amber. Bands of amber that a drive past the city's edge may leave beyond it are not
// the frame.
size_t WideFramedColumns(const sScreen& shot)
{
    std::size_t framed = 0;
    for (Uint32 x : {0u, 1u, 2u, 1917u, 1918u, 1919u})
    {
        std::size_t amber = 0;
        for (Uint32 y = 40; y < 900; ++y)
        {
            const Uint32 pixel = shot.At(x, y);
            const Uint32 red = pixel >> 16 & 0xff, green = pixel >> 8 & 0xff, blue = pixel & 0xff;
            amber += red > 170 && green > 100 && blue < 90 && red > green + 40;
        }
        framed += amber * 5 >= (900 - 40) * 4;
    }
    return framed;
}

// The pixels of the count-down that differ between two shots of it.
size_t CountdownChanged(const sScreen& a, const sScreen& b)
{
    std::size_t changed = 0;
    for (Uint32 y = kWideCountdown[1]; y < kWideCountdown[3]; ++y)
        for (Uint32 x = kWideCountdown[0]; x < kWideCountdown[2]; ++x)
            changed += a.At(x, y) != b.At(x, y);
    return changed;
}

// A founded city with nothing built, on the full HD screen. The player opens the Drive panel's
// car menu and clicks its car, and opens its aircraft menu; then the script lays a road with
// homes, shops and works beside it, an airstrip and a cargo dock on a lake, and lets it grow;
// the player opens the aircraft menu and the boat menu, and takes the car from its menu again,
// past its briefing with "Just drive", holds Up until it moves and leaves with Escape. Taken for
// the job, the car moves on Up again while the mission's window counts down, Escape gives the
// job up, and the car is taken for the job once more. Each drive closes the drive panel, which
// the player opens again from the God panel. The job given up, the player takes the boat and
// holds Up until it moves, leaves it, takes the airplane and holds Up until it rolls, leaves it
// and opens the aircraft menu once more.
const sGameRunResult& FoundedDriveRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-founded-drive",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .screen = "1920x1080x24"};
        run.lua = EstablishedCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 12, 19)\n"
                  "vyrapp.Zoom4()\n" +
                  PlayReadyLua() + WaitForFileLua("grow.go") +
                  "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
                  "vyrapp.PlaceZone(1, 4, 18, 11, 19)\n"
                  "vyrapp.PlaceZone(4, 12, 18, 19, 19)\n"
                  "vyrapp.PlaceZone(8, 20, 18, 27, 19)\n"
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.PlaceLot(0x6a4e5901, 34, 8, 0)\n"
                  "local _, sea = vyrapp.GetSeaLevel()\n"
                  "vyrapp.SetCellAltitude(30, 31, 46, 46, sea - 20)\n"
                  "vyrapp.PlaceLot(0x6a4e5902, 37, 30, 0)\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Building", "buildings", 10) +
                  "vyrapp.TakeSnapshot(\"grown_\" .. buildings .. \".bmp\", 0, 0, 64, 48)\n";
        // The drive panel, which the drive before closed, opened again from the God panel.
        const auto reopen = [](const char* shot)
        {
            return "press_until " + ScreenPoint(kWideDriveButton) + " " + std::string(shot) +
                   " drivepanel\n";
        };
        // The car taken from the menu for the job: its briefing, Take the job, and the shot;
        // after a drive the drive panel is opened again first.
        const auto takeJob = [&reopen](const char* shot, bool afterDrive)
        {
            return (afterDrive ? reopen((std::string(shot) + "_panel").c_str()) : std::string()) +
                   "press_until " +
                   ScreenPoint(kWideCarsButton) + " menu\n" + ApproachAt(kWideCarItem) +
                   ClickAt(kWideCarItem, "") + "wait_for briefing " +
                   ScreenPoint(kWideBriefingPage) + " " + Hex(kMissionBriefingPageFill) + " !=\n" +
                   ClickAt(kWideTakeJob, "") + "look " + shot + "\n";
        };
        const auto openMenu = [](const char* shot)
        {
            // The menu's up arrow, of no use with its one row.
            return ClickAt(kWideCarsButton, "") + "wait_for " + std::string(shot) + " " +
                   ScreenPoint(kWideMenuUpArrow) + " " + Hex(kDriveMenuArrowOff) + " !=\n";
        };
        run.body = "wait_file ready.bmp\n"
                   "wait_ground before\n" +
                   ClickAt(kWideGodTab, "1.5") + ClickAt(kWideDriveButton, "1.5") +
                   openMenu("empty") + ApproachAt(kWideCarItem) + ClickAt(kWideCarItem, "2") +
                   "shoot refused\n" + ClickAt(kWideCarsButton, "1") +
                   // The aircraft menu of a city without an airstrip, its up arrow of no use
                   // with the one row.
                   ClickAt(kWideAircraftButton, "") + "wait_for noaircraft " +
                   ScreenPoint(kWideAircraftUpArrow) + " " + Hex(kDriveMenuArrowOff) + " !=\n" +
                   ClickAt(kWideAircraftButton, "1") +
                   "touch \"$folder/grow.go\"\n"
                   "wait_file 'grown_*.bmp'\n" +
                   // The airstrip's airplane and the dock's boat are had once they stand there.
                   "press_until " + ScreenPoint(kWideAircraftButton) + " aircraft\n" +
                   ClickAt(kWideAircraftButton, "1") + "press_until " +
                   ScreenPoint(kWideBoatsButton) + " boats\n" + ClickAt(kWideBoatsButton, "1") +
                   // A car is had once a grown home by the road has room for one beside it,
                   // which a slow city reaches later than its count of buildings: the menu is
                   // opened and closed again until it offers the car.
                   takeJob("mission", false) +
                   "look falling\n"
                   "xdotool keydown Up\n"
                   "look racing\n"
                   "xdotool keyup Up\n"
                   "xdotool key Escape\n"
                   "look abandoned\n" +
                   // An abandoned job stays on offer.
                   takeJob("again", true) +
                   "xdotool key Escape\n"
                   "look given_up abandoned\n" +
                   // "Just drive" declines the job, which the advisor offers again only a game
                   // month later: it comes last, so that no later step waits on that month.
                   reopen("just_panel") + "press_until " +
                   ScreenPoint(kWideCarsButton) + " menu\n" + ApproachAt(kWideCarItem) +
                   ClickAt(kWideCarItem, "") + "wait_for briefing " +
                   ScreenPoint(kWideBriefingPage) + " " + Hex(kMissionBriefingPageFill) + " !=\n" +
                   ClickAt(kWideJustDrive, "") + "wait_for driving " +
                   ScreenPoint(kWideDrivePanelPoint) + " " + Hex(kDrivePanelFill) + " !=\n" +
                   // Up is held until the car moves, past the count-in.
                   "xdotool keydown Up\n"
                   "look moving\n"
                   "xdotool keyup Up\n"
                   "xdotool key Escape\n"
                   "wait_for left " +
                   ScreenPoint(kWideDrivePanelPoint) + " " + Hex(kDrivePanelFill) + " =\n" +
                   // The boat and then the airplane are taken from their menus, and each moves
                   // on Up.
                   reopen("boat_panel") + "press_until " + ScreenPoint(kWideBoatsButton) +
                   " boat_menu boats\n" + ApproachAt(kWideBoatItem) + ClickAt(kWideBoatItem, "") +
                   "wait_for steering " + ScreenPoint(kWideDrivePanelPoint) + " " +
                   Hex(kDrivePanelFill) +
                   " !=\n"
                   "xdotool keydown Up\n"
                   "look sailing throttled\n"
                   "xdotool keyup Up\n"
                   "xdotool key Escape\n"
                   "wait_for ashore " +
                   ScreenPoint(kWideDrivePanelPoint) + " " + Hex(kDrivePanelFill) + " =\n" +
                   reopen("plane_panel") + "press_until " + ScreenPoint(kWideAircraftButton) +
                   " plane_menu aircraft\n" + ApproachAt(kWideAircraftItem) +
                   ClickAt(kWideAircraftItem, "") + "wait_for cockpit " +
                   ScreenPoint(kWideDrivePanelPoint) + " " + Hex(kDrivePanelFill) +
                   " !=\n"
                   "xdotool keydown Up\n"
                   "look rolling throttled\n"
                   "xdotool keyup Up\n"
                   // The airplane left goes back to its airstrip, where it can be had again.
                   "xdotool key Escape\n"
                   "wait_for landed " +
                   ScreenPoint(kWideDrivePanelPoint) + " " + Hex(kDrivePanelFill) + " =\n" +
                   reopen("plane_again_panel") + "press_until " +
                   ScreenPoint(kWideAircraftButton) + " plane_again aircraft\n";
        const auto moving = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 bar = shot.At(kWideSpeedBar.first, kWideSpeedBar.second);
            seen = "the speed bar in " + Hex(bar);
            return SpeedBarGreen(bar);
        };
        run.looks["moving"] = moving;
        run.looks["racing"] = moving;
        const auto throttle = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 bar = shot.At(kWideThrottleBar.first, kWideThrottleBar.second);
            seen = "the throttle bar in " + Hex(bar);
            return ThrottleBarAmber(bar);
        };
        run.looks["throttled"] = LookAll({moving, throttle});
        run.looks["drivepanel"] = LookPixel(kWideDriveMenuPanel, kPlayPanelFill);
        const auto onTheJob =
            LookAll({LookAbove("columns the amber frame runs down", WideFramedColumns, 5),
                     LookPixel(kWideTimerBar, kWideTimerBarFill)});
        run.looks["mission"] = onTheJob;
        run.looks["again"] = onTheJob;
        run.looks["falling"] =
            LookAboveSince("mission", "changed pixels of the count-down", CountdownChanged, 20);
        run.looks["abandoned"] =
            LookAll({LookBelow("columns the amber frame runs down", WideFramedColumns, 1),
                     LookPixel(kWideTimerBar, kWideTimerBarFill, false)});
        run.looks["menu"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 item = shot.At(kWideCarItem.first, kWideCarItem.second);
            seen = "the car's icon in " + Hex(item);
            return shot.At(kWideMenuUpArrow.first, kWideMenuUpArrow.second) == kDriveMenuArrowOff &&
                   CarIconRed(item);
        };
        run.looks["aircraft"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 item = shot.At(kWideAircraftItem.first, kWideAircraftItem.second);
            seen = "the airplane's icon in " + Hex(item);
            return AirplaneIconBlue(item);
        };
        run.looks["boats"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 item = shot.At(kWideBoatItem.first, kWideBoatItem.second);
            seen = "the boat's icon in " + Hex(item);
            return CarIconRed(item);
        };
        return RunGame(run);
    }();
    return result;
}
const bool kFoundedDriveRunPrefetched = PrefetchPlay([] { FoundedDriveRun(); });

} // namespace

// In a city the player founded, the Drive panel's menus are honest: while no car drives and no
// home stands by a road for one to set out from, its car is shown unavailable and a click on it
// starts nothing, and so is the airplane while no airstrip stands; once homes grow by a road and
// an airstrip and a cargo dock stand, the aircraft and boat menus offer the airplane and the boat,
// and the car's item takes a car that sets out from a home through its briefing: taken for the
// job, the car drives on Up while the mission's frame and count-down show, the count-down falls,
// Escape clears them, and the car can be taken for the job again; through "Just drive" it comes
// into the driving panel, and Up drives it. The boat and the airplane, taken from their menus,
// move on Up with their throttle bars filled, and no drive leaves the drive panel over its
// driving panel; the airplane, left, is offered again.
TEST(PlayTest, TheCarMenuOfAFoundedCityOffersACarOnlyWhereOneCanBeHad)
{
    const sGameRunResult& play = FoundedDriveRun();
    SKIP_UNLESS_PLAYED(play);
    sScreen empty, refused, noaircraft, aircraft, boats, menu, briefing, driving;
    ASSERT_NO_FATAL_FAILURE(ReadShots(play, {{"empty", &empty},
                                             {"refused", &refused},
                                             {"noaircraft", &noaircraft},
                                             {"aircraft", &aircraft},
                                             {"boats", &boats},
                                             {"menu", &menu},
                                             {"briefing", &briefing},
                                             {"driving", &driving}}));
    // The airplane greyed without an airstrip, in its blue with one; the boat in its red.
    const auto [airX, airY] = kWideAircraftItem;
    EXPECT_FALSE(AirplaneIconBlue(noaircraft.At(airX, airY))) << Hex(noaircraft.At(airX, airY));
    EXPECT_NE(noaircraft.At(airX, airY), empty.At(airX, airY)) << "no aircraft menu";
    EXPECT_TRUE(AirplaneIconBlue(aircraft.At(airX, airY))) << Hex(aircraft.At(airX, airY));
    EXPECT_TRUE(CarIconRed(boats.At(kWideBoatItem.first, kWideBoatItem.second)));
    const auto [itemX, itemY] = kWideCarItem;
    // The unavailable car's icon is drawn greyed, the available one's in its red.
    const Uint32 greyed = empty.At(itemX, itemY), red = menu.At(itemX, itemY);
    EXPECT_TRUE(CarIconRed(red)) << Hex(red);
    EXPECT_NE(greyed, red);
    EXPECT_NE(refused.At(kWideBriefingPage.first, kWideBriefingPage.second),
              kMissionBriefingPageFill)
        << "the unavailable car opened a briefing";
    EXPECT_EQ(refused.At(itemX, itemY), greyed) << "the menu stays open on the refusal";
    EXPECT_EQ(briefing.At(kWideBriefingPage.first, kWideBriefingPage.second),
              kMissionBriefingPageFill);
    EXPECT_EQ(driving.At(kWideDrivePanelPoint.first, kWideDrivePanelPoint.second), kDrivePanelFill)
        << "the driving panel\n"
        << play.log;
    sScreen moving, left, mission, falling, racing, abandoned, again, givenUp;
    ASSERT_NO_FATAL_FAILURE(ReadShots(play, {{"moving", &moving},
                                             {"left", &left},
                                             {"mission", &mission},
                                             {"falling", &falling},
                                             {"racing", &racing},
                                             {"abandoned", &abandoned},
                                             {"again", &again},
                                             {"given_up", &givenUp}}));
    const auto [barX, barY] = kWideSpeedBar;
    EXPECT_TRUE(SpeedBarGreen(moving.At(barX, barY)))
        << "just driving " << Hex(moving.At(barX, barY));
    EXPECT_TRUE(SpeedBarGreen(racing.At(barX, barY)))
        << "on the job " << Hex(racing.At(barX, barY));
    EXPECT_NE(left.At(kWideDrivePanelPoint.first, kWideDrivePanelPoint.second), kDrivePanelFill)
        << "Escape leaves the drive";
    const auto [timerX, timerY] = kWideTimerBar;
    for (const sScreen* onTheJob : {&mission, &again})
    {
        EXPECT_EQ(WideFramedColumns(*onTheJob), 6u);
        EXPECT_EQ(onTheJob->At(timerX, timerY), kWideTimerBarFill) << "the mission's window";
    }
    EXPECT_GT(CountdownChanged(mission, falling), 20u) << "the count-down falls";
    for (const sScreen* ended : {&abandoned, &givenUp})
    {
        EXPECT_EQ(WideFramedColumns(*ended), 0u) << "Escape clears the frame";
        EXPECT_NE(ended->At(timerX, timerY), kWideTimerBarFill) << "and closes the window";
    }
    // The boat and the airplane move on Up, their throttle bars filled, and no drive leaves the
    // drive panel standing over its driving panel; the airplane left is on offer again.
    sScreen steering, sailing, cockpit, rolling, planeAgain;
    ASSERT_NO_FATAL_FAILURE(ReadShots(play, {{"steering", &steering},
                                             {"sailing", &sailing},
                                             {"cockpit", &cockpit},
                                             {"rolling", &rolling},
                                             {"plane_again", &planeAgain}}));
    const auto [throttleX, throttleY] = kWideThrottleBar;
    for (const auto& [what, shot] :
         {std::pair{"the boat", &sailing}, std::pair{"the airplane", &rolling}})
    {
        EXPECT_TRUE(SpeedBarGreen(shot->At(barX, barY))) << what << Hex(shot->At(barX, barY));
        EXPECT_TRUE(ThrottleBarAmber(shot->At(throttleX, throttleY)))
            << what << Hex(shot->At(throttleX, throttleY));
    }
    EXPECT_TRUE(AirplaneIconBlue(planeAgain.At(airX, airY))) << Hex(planeAgain.At(airX, airY));
    const auto [topX, topY] = kWideDriveMenuTop;
    for (const auto& [what, shot] :
         {std::pair{"the car", &driving}, std::pair{"the job", &mission},
          std::pair{"the boat", &steering}, std::pair{"the airplane", &cockpit}})
        EXPECT_NE(shot->At(topX, topY), kPlayPanelFill) << "the drive panel over " << what;
    ExpectCleanRun(play.log, play.errors);
}

// The player takes over the city's car: the drive mode loads the data set's event bank for it
// and starts channel 0 of the event table, and the engine's hum is heard at once, at rest, where
// nothing hummed before. When the drive ends (Escape ends it) the channel stops, and the room the
// event system set lets the hum ring on for a while after it, far below it and fading.
TEST(PlayTest, ADrivenCarHumsThroughTheEventPlayerAndItsRoomRingsOn)
{
    const sGameRunResult& play = DriveRun();
    SKIP_UNLESS_PLAYED(play);
    sScreen car;
    ASSERT_TRUE(car.Read(play.folder / "car.ppm")) << play.log;
    // The car's dark red box stands where the click goes.
    const Uint32 pixel = car.At(kDriveCarX, kDriveCarY);
    EXPECT_TRUE(DriveCarRed(pixel)) << Hex(pixel);
    ASSERT_FALSE(AudioSamples(play.folder / "before.raw").empty())
        << "the output opened at the start\n"
        << play.errors;
    const sDriveHum drive(play.folder);
    const std::vector<Sint16>& all = drive.all;
    const std::vector<double>& hum = drive.strengths;
    const std::size_t cheat = drive.cheat, humming = drive.humming, last = drive.last;
    const auto mean = [&hum](std::size_t from, std::size_t to)
    {
        double sum = 0.0;
        for (std::size_t w = from; w < to; ++w)
            sum += w < hum.size() ? hum[w] : 0.0;
        return sum / double(to - from);
    };
    EXPECT_LT(*std::max_element(hum.begin(), hum.begin() + std::ptrdiff_t(cheat)), 1000.0)
        << "a hum before the drive";
    // At least half a second of it.
    ASSERT_GE(humming, 50u) << "no hum while driving\n" << play.errors;
    ASSERT_LT(last + 50, hum.size()) << "the hum did not end with the drive";
    // From 50 ms after the cut: the room's echo, not a fade of the voice. Another of the game's
    // sounds may start as the drive ends, or while the echo fades, and cover it; the echo is
    // heard only when none does.
    int over = 0;
    for (std::size_t i = 2 * 441 * (last + 5); i < 2 * 441 * (last + 50) && i < all.size(); i += 2)
        over = std::max(over, std::abs(int(all[i])));
    if (over < 1000)
    {
        const double echo = mean(last + 5, last + 15);
        EXPECT_GT(echo, 10.0) << "no room after the hum";
        // It dies down within half a second.
        const double least = *std::min_element(hum.begin() + std::ptrdiff_t(last + 15),
                                               hum.begin() + std::ptrdiff_t(last + 50));
        EXPECT_LT(least, echo / 2) << "the room does not fade";
    }
    else
        std::printf("another sound (peak %d) covers the room after the hum\n", over);
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Water: blue well above red and above green.
bool Watery(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return b > r + 30 && b > g + 10;
}

// A script that opens an empty city and sinks a square of its flat ground 20 m under the sea,
// into a lake where the first road of the drawing run lies. Its snapshot is named after what
// the terrain's commands answered.
const sCityPlay& LakePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-lake", EmptyCityLua() +
                            "local read, sea = vyrapp.GetSeaLevel()\n"
                            "local lake = vyrapp.SetCellAltitude(6, 4, 34, 24, sea - 20)\n"
                            "vyrapp.GameDelay(\"frames\", 20)\n"
                            "vyrapp.TakeSnapshot(\"lake_\" .. read .. \"_\" .. lake .. \".bmp\", "
                            "0, 0, 640, 480)\n");
    return play;
}
const bool kLakePlayPrefetched = PrefetchPlay([] { LakePlay(); });

} // namespace

// Ground a script sinks under the sea fills with water, drawn over it in the water's blue; the
// ground that stays above the sea keeps its grass.
TEST(PlayTest, GroundSunkBelowTheSeaIsDrawnAsWater)
{
    const sCityPlay& play = LakePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"lake_0_0.bmp"}) << play.log;
    size_t water = 0;
    size_t grass = 0;
    for (Uint32 y = 0; y < 300; y += 2)
        for (Uint32 x = 100; x < 560; x += 2)
        {
            water += Watery(play.screen.At(x, y));
            grass += Grassy(play.screen.At(x, y));
        }
    // Hundreds of cells of lake, each a few dozen pixels at this zoom, one in four looked at.
    EXPECT_GT(water, 1000u) << "water-coloured pixels";
    EXPECT_GT(grass, 1000u) << "grass around the lake";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The unfounded God panel's Raise, Lower and Edges buttons, the edges notice's OK button
// (the notice is centred across the screen and a third of the way down), and the control
// bar's rotate button and rotation indicator.
constexpr Uint32 kPlayWholeRaiseX = 35, kPlayWholeLowerX = 83, kPlayEdgesX = 178;
constexpr Uint32 kPlayGodRowY = 380;
constexpr Uint32 kPlayEdgesOkX = 424, kPlayEdgesOkY = 216;
constexpr Uint32 kPlayRotateX = 454, kPlayRotateY = 459;
constexpr Uint32 kPlayIndicatorX = 599, kPlayIndicatorY = 449;

// The light fill of the edges notice, 320 by 120 from (160, 120), and the dark words in it.
constexpr Uint32 kEdgesNoticeFill = 0xe8ecf4;
size_t EdgesNoticeWords(const sScreen& edges)
{
    size_t words = 0;
    for (Uint32 y = 156; y < 196; ++y)
        for (Uint32 x = 172; x < 468; ++x)
            words += (edges.At(x, y) & 0x808080) == 0;
    return words;
}

// The dark pixels of the rotation indicator's letter.
std::vector<bool> IndicatorLetter(const sScreen& shot)
{
    std::vector<bool> dark;
    for (Uint32 y = kPlayIndicatorY; y < kPlayIndicatorY + 16; ++y)
        for (Uint32 x = kPlayIndicatorX; x < kPlayIndicatorX + 20; ++x)
            dark.push_back((shot.At(x, y) & 0x808080) == 0);
    return dark;
}

const sGameRunResult& WholeLandRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-whole-land",
                     .arguments = " -NetCommandGenerator:on",
                     .environment = kPlayQuietEnvironment,
                     .pointer = true,
                     .netPort = true};
        run.lua = EmptyCityLua() + "vyrapp.SetViewTarget(\"cell\", 20, 12)\n" + PlayReadyLua();
        const auto click = [](Uint32 x, Uint32 y)
        {
            return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   "; sleep 0.5; xdotool click 1; sleep 0.5\n"
                   "xdotool mousemove 320 200\n";
        };
        // Two cells far apart, asked after each press until they have moved: the whole land
        // moves.
        run.body = "wait_file ready.bmp\n"
                   "heights() {\n"
                   "  for c in '20 12' '3 40'; do\n"
                   "    ask \"GetCellAltitude $c\\n\" \"$folder/$1_${c% *}.txt\" 60\n"
                   "  done\n"
                   "}\n"
                   "moved() {\n"
                   "  heights $2\n"
                   "  seen=\"heights $(cat \"$folder/$2\"_*.txt | tr '\\n' ' ')\"\n"
                   "  ! cmp -s <(cat \"$folder/$1\"_*.txt) <(cat \"$folder/$2\"_*.txt)\n"
                   "}\n"
                   "xdotool mousemove 320 200\n"
                   "wait_bar before\n"
                   "heights flat\n" +
                   click(kPlayWholeRaiseX, kPlayGodRowY) +
                   "await '' 'the land raised' moved flat raised\n" +
                   click(kPlayWholeRaiseX, kPlayGodRowY) +
                   "await '' 'the land raised again' moved raised twice\n" +
                   click(kPlayWholeLowerX, kPlayGodRowY) +
                   "await '' 'the land lowered' moved twice lowered\n" +
                   click(kPlayEdgesX, kPlayGodRowY) + "look edges\n" +
                   click(kPlayEdgesOkX, kPlayEdgesOkY) + "look closed\n" +
                   click(kPlayRotateX, kPlayRotateY) + "look turned\n" +
                   click(kPlayRotateX, kPlayRotateY) + "look again\n";
        run.looks["edges"] = LookAll({LookPixel({164, 124}, kEdgesNoticeFill),
                                      LookPixel({470, 230}, kEdgesNoticeFill),
                                      LookPixel({300, 200}, kEdgesNoticeFill),
                                      LookAbove("dark pixels of the words", EdgesNoticeWords, 50)});
        run.looks["closed"] = LookAll({LookPixel({164, 124}, kEdgesNoticeFill, false),
                                       LookPixel({470, 230}, kEdgesNoticeFill, false),
                                       LookPixel({300, 200}, kEdgesNoticeFill, false)});
        const auto turned = [](const char* earlier)
        {
            return [earlier](const sScreen& shot, const fs::path& folder, std::string& seen)
            {
                const sScreen before = EarlierShot(folder, earlier);
                const std::vector<bool> now = IndicatorLetter(shot);
                seen = std::to_string(std::count(now.begin(), now.end(), true)) +
                       " dark pixels of the indicator's letter";
                return before.width && std::count(now.begin(), now.end(), true) &&
                       now != IndicatorLetter(before);
            };
        };
        run.looks["turned"] = turned("closed");
        run.looks["again"] = turned("turned");
        return RunGame(run);
    }();
    return result;
}
const bool kWholeLandRunPrefetched = PrefetchPlay([] { WholeLandRun(); });

// A cell's altitude from its net reply (the result word, then the height); -1 without one.
double PlayReplyHeight(const fs::path& file)
{
    const std::string reply = ReadAll(file);
    return reply.rfind("0 ", 0) == 0 ? std::atof(reply.c_str() + 2) : -1.0;
}

} // namespace

// In a city not yet founded the God panel's Raise lifts the whole land by one step, at its
// middle and near its corner alike, a second press by the same step again, and Lower brings
// it back down one step.
TEST(PlayTest, TheGodPanelsRaiseAndLowerMoveTheWholeLandByOneStep)
{
    const sGameRunResult& result = WholeLandRun();
    SKIP_UNLESS_PLAYED(result);
    const fs::path& folder = result.folder;
    for (const char* cell : {"20", "3"})
    {
        const auto at = [&](const char* stage)
        { return PlayReplyHeight(folder / (std::string(stage) + "_" + cell + ".txt")); };
        const double flat = at("flat"), raised = at("raised"), twice = at("twice"),
                     lowered = at("lowered");
        ASSERT_GT(flat, 0.0) << cell << "\n" << result.log;
        EXPECT_GT(raised, flat + 0.5) << cell;
        EXPECT_NEAR(twice - raised, raised - flat, 0.01) << cell << ": the same step each time";
        EXPECT_NEAR(lowered, raised, 0.01) << cell << ": Lower takes one step off";
    }
    ExpectCleanRun(result.log, result.errors);
}

// The Edges button of a city without neighbours finds nothing to reconcile and says so in a
// notice over the view, which its OK button closes.
TEST(PlayTest, TheGodPanelsEdgesButtonSaysTheEdgesAlreadyMatch)
{
    const sGameRunResult& result = WholeLandRun();
    SKIP_UNLESS_PLAYED(result);
    sScreen before, edges, closed;
    ASSERT_NO_FATAL_FAILURE(
        ReadShots(result, {{"before", &before}, {"edges", &edges}, {"closed", &closed}}));
    // The notice's light fill with its dark words in it.
    constexpr Uint32 kNoticeFill = kEdgesNoticeFill;
    for (const auto& [x, y] : {std::pair{164u, 124u}, {470u, 230u}, {300u, 200u}})
    {
        EXPECT_EQ(edges.At(x, y), kNoticeFill) << x << "," << y << " " << Hex(edges.At(x, y));
        EXPECT_NE(before.At(x, y), kNoticeFill) << x << "," << y;
        EXPECT_NE(closed.At(x, y), kNoticeFill) << x << "," << y << ": OK closes it";
    }
    EXPECT_GT(EdgesNoticeWords(edges), 50u) << "no words in the notice";
    ExpectCleanRun(result.log, result.errors);
}

// The indicator on the control bar shows the view's heading: each press of the rotate button
// turns the view and shows another letter in it.
TEST(PlayTest, TheRotationIndicatorFollowsTheRotateButton)
{
    const sGameRunResult& result = WholeLandRun();
    SKIP_UNLESS_PLAYED(result);
    const char* names[] = {"closed", "turned", "again"};
    std::vector<std::vector<bool>> letters;
    for (const char* name : names)
    {
        sScreen shot;
        ASSERT_TRUE(shot.Read(result.folder / (std::string(name) + ".ppm"))) << result.log;
        const std::vector<bool> dark = IndicatorLetter(shot);
        EXPECT_NE(std::count(dark.begin(), dark.end(), true), 0) << name << ": no letter";
        letters.push_back(dark);
    }
    EXPECT_NE(letters[0], letters[1]) << "the first turn";
    EXPECT_NE(letters[1], letters[2]) << "the second turn";
    EXPECT_NE(letters[0], letters[2]) << "two turns are half way round";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The city open, the player types the application window's cheat code into the cheat-code
// dialog.
struct sDoorPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen before;
    sScreen after;
    bool screensRead = false;
};

// The clock window's face.
constexpr Uint32 kDoorClockFace = 0x2e402c;

sDoorPlay& DoorPlay()
{
    static sDoorPlay play = []
    {
        sDoorPlay play;
        sGameRun run{.folderName = "vh-play-door", .pointer = true};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = PlayCheatFunction() + "wait_started\n"
                                         "xdotool mousemove 320 200\n"
                                         "wait_city before\n"
                                         "cheat OpenDoor\n"
                                         "look after\n";
        run.looks["after"] =
            LookAll({LookPixel({550, 39}, kDoorClockFace), LookPixel({500, 11}, kDoorClockFace)});
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.screensRead = play.before.Read(result.folder / "before.ppm") &&
                           play.after.Read(result.folder / "after.ppm");
        return play;
    }();
    return play;
}
const bool kDoorPlayPrefetched = PrefetchPlay([] { DoorPlay(); });

} // namespace

// "OpenDoor" typed into the cheat-code dialog opens the clock window over the city.
TEST(PlayTest, TheApplicationWindowsCheatCodeOpensTheClock)
{
    sDoorPlay& play = DoorPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screensRead) << play.log;
    constexpr Uint32 kClockFace = kDoorClockFace;
    for (const auto& [x, y] : {std::pair{550u, 39u}, {500u, 11u}})
    {
        EXPECT_NE(play.before.At(x, y), kClockFace) << x << "," << y;
        EXPECT_EQ(play.after.At(x, y), kClockFace)
            << x << "," << y << " " << std::hex << play.after.At(x, y);
    }
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// In a city, Control+Q asks whether to quit: Cancel keeps the game on, and a second Control+Q
// answered with Quit ends it by itself.
struct sKeyQuitPlay
{
    sGameRunResult run;
    sScreen asked;
    sScreen kept;
    bool read = false;
    bool alive = false;
    int exitCode = -1;
};

const sKeyQuitPlay& KeyQuitPlay()
{
    static const sKeyQuitPlay play = []
    {
        // The quit question, 360 by 130, stands centred across and a third down the screen:
        // its Quit button's middle at (326, 220), Cancel's at (438, 220).
        sGameRun run{.folderName = "vh-play-key-quit", .pointer = true};
        // The script only opens the city (a script that waits would take the keys); Control
        // is held on its own, as the key event reads the modifiers when it is handled.
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        run.body = "wait_started\n"
                   "xdotool mousemove 320 200\n"
                   "wait_city ready\n" +
                   ControlKeyUntil("q", WaitFor("asked", {480, 180}, kPlayQuestionFill, "!=")) +
                   ClickAt(438, 220, "") + WaitFor("kept", {480, 180}, kPlayQuestionFill, "=") +
                   "kill -0 $pid 2>/dev/null && touch \"$folder/alive.txt\"\n" +
                   ControlKeyUntil("q", WaitFor("again", {480, 180}, kPlayQuestionFill, "!=")) +
                   ClickAt(326, 220, "") + "wait_gone\n";
        sKeyQuitPlay play;
        play.run = RunGame(run);
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        play.read = play.asked.Read(folder / "asked.ppm") && play.kept.Read(folder / "kept.ppm");
        play.alive = fs::exists(folder / "alive.txt");
        const std::string exit = ReadAll(folder / "exit.txt");
        if (!exit.empty())
            play.exitCode = std::atoi(exit.c_str());
        return play;
    }();
    return play;
}
const bool kKeyQuitPlayPrefetched = PrefetchPlay([] { KeyQuitPlay(); });

} // namespace

TEST(PlayTest, ControlQAsksBeforeQuittingAndCancelKeepsTheGameOn)
{
    const sKeyQuitPlay& play = KeyQuitPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.run.log;
    for (const auto& [x, y] : kPlayQuestionPoints)
        EXPECT_TRUE(NearColour(play.asked.At(x, y), kPlayQuestionFill))
            << "the question at " << x << "," << y << " " << std::hex << play.asked.At(x, y);
    EXPECT_TRUE(play.alive) << "Cancel ended the game\n" << play.run.errors;
    EXPECT_FALSE(NearColour(play.kept.At(480, 180), kPlayQuestionFill)) << "the question stayed";
    EXPECT_EQ(play.exitCode, 0) << "Quit ends the game by itself\n" << play.run.errors;
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The picture's colour: a magenta no ground, water or panel of the data set shows.
constexpr Uint32 kBackdropColour = 0xc040a0;

bool BackdropTinted(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g + 40 && b > g + 30;
}

// The pixels looked at above the city's edge that show the picture's colour: 90 by 15 of them.
Uint32 BackdropTintedAbove(const sScreen& screen)
{
    Uint32 tinted = 0;
    for (Uint32 y = 40; y < 100; y += 4)
        for (Uint32 x = 140; x < 500; x += 4)
            tinted += BackdropTinted(screen.At(x, y));
    return tinted;
}

// A picture of one colour as a 24-bit bitmap file.
void WriteBackdropPicture(const fs::path& path, Uint32 side, Uint32 colour)
{
    const Uint32 row = side * 3;
    const Uint32 size = 54 + row * side;
    std::string bytes(54, '\0');
    const auto put = [&bytes](size_t at, Uint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, side, 4);
    put(22, side, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, row * side, 4);
    for (Uint32 i = 0; i < side * side; ++i)
    {
        bytes += static_cast<char>(colour & 0xff);
        bytes += static_cast<char>(colour >> 8 & 0xff);
        bytes += static_cast<char>(colour >> 16 & 0xff);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// The game as the build wrote it, in a folder of its own: the program beside a flat background
// picture, under a data folder whose entries lead to the build's data set. The build's own
// program folder stays as it is, for the runs beside this one.
struct sBackdropPlay
{
    std::string skipped;
    sGameRunResult run;
    sScreen screen;
    bool screenRead = false;
};

const sBackdropPlay& BackdropPlay()
{
    static const sBackdropPlay play = []
    {
        sBackdropPlay play;
        const fs::path install = PlayFolder("vh-play-backdrop-install");
        const fs::path program = PrivateInstall(install);
        WriteBackdropPicture(program.parent_path() / "Background2D.bmp", 64, kBackdropColour);

        sGameRun run;
        run.folderName = "vh-play-backdrop";
        run.program = program.string();
        // Centred near the city's upper edge, the view shows the ground below the middle and
        // what lies beyond the city above it.
        run.lua = EmptyCityLua() + "vyrapp.SetViewTarget(\"cell\", 20, 4)\n"
                                   "vyrapp.GameDelay(\"frames\", 20)\n"
                                   "vyrapp.TakeSnapshot(\"moved.bmp\", 0, 0, 8, 8)\n";
        run.body = "wait_started\n"
                   "wait_file moved.bmp\n"
                   "look screen\n";
        run.looks["screen"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const Uint32 tinted = BackdropTintedAbove(shot);
            seen = std::to_string(tinted) + " of 1350 looked at in the picture's colour, " +
                   Hex(shot.At(320, 300)) + " below the middle";
            return tinted > 1350 * 3 / 4 && Grassy(shot.At(320, 300));
        };
        play.run = RunGame(run);
        fs::remove_all(install);
        play.skipped = play.run.skipped;
        if (play.skipped.empty())
            play.screenRead = play.screen.Read(play.run.folder / "screen.ppm");
        return play;
    }();
    return play;
}
const bool kBackdropPlayPrefetched = PrefetchPlay([] { BackdropPlay(); });

} // namespace

// A flat background picture in the program's folder shows behind the terrain where the view
// reaches beyond the city; the city's ground is drawn over it.
TEST(PlayTest, ABackgroundPictureShowsBeyondTheCitysGround)
{
    const sBackdropPlay& play = BackdropPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.run.log;
    const sScreen& screen = play.screen;
    EXPECT_GT(BackdropTintedAbove(screen), 1350u * 3 / 4)
        << "the picture's colour above the city's edge " << std::hex << screen.At(320, 60);
    EXPECT_TRUE(Grassy(screen.At(320, 300))) << std::hex << screen.At(320, 300);
    EXPECT_FALSE(BackdropTinted(screen.At(320, 300)));
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The run in which the script sets the fastest speed, pauses the game until the pause button
// has been seen in both looks of its pulse, and lets it go on again; shots of each.
struct sSpeedPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen fast;
    sScreen resumed;
    sScreen pausedOn, pausedLit;
    bool read = false;
};

// Inside the corners of the control bar's pause button and of its three speed buttons, away from
// their captions.
constexpr std::pair<Uint32, Uint32> kPlayPauseCorner = {388, 436};
constexpr std::pair<Uint32, Uint32> kPlaySpeedCorners[] = {{408, 436}, {428, 436}, {448, 436}};

// The data set's button pictures: a speed button's frames while the game runs and while it is
// paused, off and on; the pause button's off, on and lit frames.
constexpr Uint32 kPlaySpeedRunningOff = 0xc8dcbe;
constexpr Uint32 kPlaySpeedRunningOn = 0x3c8c3c;
constexpr Uint32 kPlaySpeedPausedOff = 0xbebed7;
constexpr Uint32 kPlaySpeedPausedOn = 0x464696;
constexpr Uint32 kPlayPauseOff = 0xc8dcbe;
constexpr Uint32 kPlayPauseOn = 0xaa7828;
constexpr Uint32 kPlayPauseLit = 0xffdc3c;

Uint32 PlayAt(const sScreen& screen, std::pair<Uint32, Uint32> point)
{
    return screen.At(point.first, point.second);
}

// The pause's alert border: the blue of its picture along the view's edges.
bool PlayPauseBorder(const sScreen& screen)
{
    size_t blue = 0;
    for (Uint32 y = 100; y < 300; y += 10)
    {
        const Uint32 pixel = screen.At(2, y);
        const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        blue += b > r + 40 && b > g + 20;
    }
    return blue > 15;
}

// Only the third speed button on, in the row of the colours given; the pause button in its
// colour; and the border, shown or not.
bool PlaySpeedsShow(const sScreen& screen, Uint32 off, Uint32 on, Uint32 pause, bool border)
{
    for (Uint32 index = 0; index < 3; ++index)
        if (!NearColour(PlayAt(screen, kPlaySpeedCorners[index]), index == 2 ? on : off))
            return false;
    return NearColour(PlayAt(screen, kPlayPauseCorner), pause) && PlayPauseBorder(screen) == border;
}

tPlayLook LookSpeeds(Uint32 off, Uint32 on, Uint32 pause, bool border)
{
    return [=](const sScreen& shot, const fs::path&, std::string& seen)
    {
        seen = "the speed buttons in " + Hex(PlayAt(shot, kPlaySpeedCorners[0])) + " " +
               Hex(PlayAt(shot, kPlaySpeedCorners[1])) + " " +
               Hex(PlayAt(shot, kPlaySpeedCorners[2])) + ", the pause button in " +
               Hex(PlayAt(shot, kPlayPauseCorner)) + (PlayPauseBorder(shot) ? ", " : ", no ") +
               "border";
        return PlaySpeedsShow(shot, off, on, pause, border);
    };
}

const sSpeedPlay& SpeedPlay()
{
    static const sSpeedPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-speed-buttons";
        run.lua = EmptyCityLua() + "vyrapp.ZurSpeedFast()\n"
                                   "vyrapp.GameDelay(\"time\", 500)\n"
                                   "vyrapp.TakeSnapshot(\"fast.bmp\", 0, 0, 64, 48)\n"
                                   "vyrapp.GameDelay(\"time\", 8000)\n"
                                   "vyrapp.ZurSpeedPause()\n"
                                   "vyrapp.TakeSnapshot(\"paused.bmp\", 0, 0, 64, 48)\n"
                                   // A frame at a time, the game drawing on while paused.
                                   "while not io.open(\"resume.go\") do coroutine.yield() end\n"
                                   "vyrapp.ZurSpeedPause()\n"
                                   "vyrapp.TakeSnapshot(\"resumed.bmp\", 0, 0, 64, 48)\n"
                                   "vyrapp.GameDelay(\"time\", 8000)\n";
        run.body = "wait_started\n"
                   "wait_file fast.bmp\n"
                   "look fast\n"
                   "wait_file paused.bmp\n"
                   "look paused-on\n"
                   "look paused-lit\n"
                   "touch \"$folder/resume.go\"\n"
                   "wait_file resumed.bmp\n"
                   "look resumed\n";
        const tPlayLook running =
            LookSpeeds(kPlaySpeedRunningOff, kPlaySpeedRunningOn, kPlayPauseOff, false);
        run.looks = {
            {"fast", running},
            {"paused-on", LookSpeeds(kPlaySpeedPausedOff, kPlaySpeedPausedOn, kPlayPauseOn, true)},
            {"paused-lit",
             LookSpeeds(kPlaySpeedPausedOff, kPlaySpeedPausedOn, kPlayPauseLit, true)},
            {"resumed", running}};
        const sGameRunResult result = RunGame(run);
        sSpeedPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.fast.Read(result.folder / "fast.ppm") &&
                    play.pausedOn.Read(result.folder / "paused-on.ppm") &&
                    play.pausedLit.Read(result.folder / "paused-lit.ppm") &&
                    play.resumed.Read(result.folder / "resumed.ppm");
        return play;
    }();
    return play;
}
const bool kSpeedPlayPrefetched = PrefetchPlay([] { SpeedPlay(); });

} // namespace

// After the script's fastest speed only the third speed button is on; paused, the buttons show
// their paused row, the view its blue alert border and the pause button pulses between its on
// and lit looks; going on again brings the running row back and ends the pulse and the border.
TEST(PlayTest, TheSpeedButtonsShowTheSpeedAndThePauseButtonPulsesWhilePaused)
{
    const sSpeedPlay& play = SpeedPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    const auto expectSpeeds = [](const sScreen& screen, Uint32 off, Uint32 on, const char* when)
    {
        for (Uint32 index = 0; index < 3; ++index)
            EXPECT_TRUE(NearColour(PlayAt(screen, kPlaySpeedCorners[index]), index == 2 ? on : off))
                << when << " speed button " << index + 1 << " " << std::hex
                << PlayAt(screen, kPlaySpeedCorners[index]);
    };
    expectSpeeds(play.fast, kPlaySpeedRunningOff, kPlaySpeedRunningOn, "fast");
    EXPECT_TRUE(NearColour(PlayAt(play.fast, kPlayPauseCorner), kPlayPauseOff))
        << std::hex << PlayAt(play.fast, kPlayPauseCorner);
    EXPECT_FALSE(PlayPauseBorder(play.fast)) << "a border while the game runs";
    // Paused, the border and the paused row, and the pause button in each look of its pulse.
    for (const auto& [shot, look, what] :
         {std::tuple{&play.pausedOn, kPlayPauseOn, "on"}, {&play.pausedLit, kPlayPauseLit, "lit"}})
    {
        EXPECT_TRUE(PlayPauseBorder(*shot)) << "no border while paused";
        expectSpeeds(*shot, kPlaySpeedPausedOff, kPlaySpeedPausedOn, "paused");
        EXPECT_TRUE(NearColour(PlayAt(*shot, kPlayPauseCorner), look))
            << "the pause button's " << what << " look " << std::hex
            << PlayAt(*shot, kPlayPauseCorner);
    }
    expectSpeeds(play.resumed, kPlaySpeedRunningOff, kPlaySpeedRunningOn, "resumed");
    EXPECT_TRUE(NearColour(PlayAt(play.resumed, kPlayPauseCorner), kPlayPauseOff))
        << std::hex << PlayAt(play.resumed, kPlayPauseCorner);
    EXPECT_FALSE(PlayPauseBorder(play.resumed)) << "the border stayed";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The run in which the player opens the Options panel's day and night panel and picks the
// night, then the day.
struct sDayNightPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen night;
    sScreen day;
    bool read = false;
};

// Inside the corners of the day and night panel's buttons, both, day and night, in the middle of
// the screen; their picture's off and on looks.
constexpr std::pair<Uint32, Uint32> kPlayDayNightCorners[] = {{223, 242}, {291, 242}, {359, 242}};
constexpr Uint32 kPlayDayNightOff = 0xc8dcbe;
constexpr Uint32 kPlayDayNightOn = 0xaa7828;

// The look that sees only the day and night panel's button of the index on.
tPlayLook LookDayNightChosen(Uint32 chosen)
{
    return [chosen](const sScreen& shot, const fs::path&, std::string& seen)
    {
        bool shown = true;
        seen = "the buttons in";
        for (Uint32 index = 0; index < 3; ++index)
        {
            const Uint32 pixel =
                shot.At(kPlayDayNightCorners[index].first, kPlayDayNightCorners[index].second);
            seen += " " + Hex(pixel);
            shown =
                shown && NearColour(pixel, index == chosen ? kPlayDayNightOn : kPlayDayNightOff);
        }
        return shown;
    };
}

const sDayNightPlay& DayNightPlay()
{
    static const sDayNightPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-day-night";
        run.lua = "local function press(id) vyrapp.KWWinClickButton(id, 0)\n"
                  "  vyrapp.GameDelay(\"frames\", 10) end\n"
                  "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                  "vyrapp.GameDelay(\"time\", 1000)\n"
                  "press(\"0x8988bc94\")\n"
                  "press(\"0xa9ed5617\")\n"
                  "press(\"0xca35cb78\")\n"
                  "vyrapp.TakeSnapshot(\"night.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"day.go\") do coroutine.yield() end\n"
                  "press(\"0xca35cb76\")\n"
                  "vyrapp.TakeSnapshot(\"day.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 8000)\n";
        run.body = "wait_started\n"
                   "wait_file night.bmp\n"
                   "look night\n"
                   "touch \"$folder/day.go\"\n"
                   "wait_file day.bmp\n"
                   "look day\n";
        run.looks["night"] =
            LookAll({LookDayNightChosen(2), LookPixel({216, 230}, kPlayPanelFill)});
        run.looks["day"] = LookDayNightChosen(1);
        const sGameRunResult result = RunGame(run);
        sDayNightPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.night.Read(result.folder / "night.ppm") &&
                    play.day.Read(result.folder / "day.ppm");
        return play;
    }();
    return play;
}
const bool kDayNightPlayPrefetched = PrefetchPlay([] { DayNightPlay(); });

} // namespace

// The day and night panel shows the three lighting modes with only the chosen one on: the night,
// then the day.
TEST(PlayTest, TheDayAndNightPanelShowsTheChosenLighting)
{
    const sDayNightPlay& play = DayNightPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    // The panel's fill at the middle of the screen, left of its title.
    EXPECT_TRUE(NearColour(play.night.At(216, 230), kPlayPanelFill))
        << std::hex << play.night.At(216, 230);
    const auto expectChosen = [](const sScreen& screen, Uint32 chosen, const char* when)
    {
        for (Uint32 index = 0; index < 3; ++index)
        {
            const Uint32 pixel =
                screen.At(kPlayDayNightCorners[index].first, kPlayDayNightCorners[index].second);
            EXPECT_TRUE(NearColour(pixel, index == chosen ? kPlayDayNightOn : kPlayDayNightOff))
                << when << " button " << index << " " << std::hex << pixel;
        }
    };
    expectChosen(play.night, 2, "night");
    expectChosen(play.day, 1, "day");
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The pale foam of the surf between the sand and the water in the view above the panels, and the
// bands of 50 rows it lies in: the shore runs down the view from the top right.
struct sShoreFoam
{
    size_t foam = 0;
    std::set<Uint32> bands;

    explicit sShoreFoam(const sScreen& shot)
    {
        const auto pale = [](Uint32 pixel)
        {
            const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            return std::min({r, g, b}) > 150 && std::max({r, g, b}) - std::min({r, g, b}) < 60;
        };
        const auto sandy = [](Uint32 pixel)
        {
            const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            return r > 60 && std::abs(r - g) < 20 && r > b + 15;
        };
        for (Uint32 y = 0; y < 300; ++y)
            for (Uint32 x = 40; x < 600; ++x)
            {
                if (!pale(shot.At(x, y)))
                    continue;
                bool sand = false, water = false;
                for (Uint32 d = 1; d < 40; ++d)
                {
                    sand |= sandy(shot.At(x - d, y));
                    water |= Watery(shot.At(x + d, y));
                }
                if (sand && water)
                {
                    ++foam;
                    bands.insert(y / 50);
                }
            }
    }
};

// A script that lowers an empty city's ground to a beach 1 m over the sea, sinks a shallow lake
// into it and looks at the lake's western shore from close by. The screenshot waits for the
// lake to fill and for its surf, which is rebuilt a little after the ground changes, to show
// along the shore: the foam washes in and out, and is waited for while it is in.
const sCityPlay& ShorePlay()
{
    static const sCityPlay play = RunCityScript(
        "vh-play-shore",
        EmptyCityLua() +
            "local read, sea = vyrapp.GetSeaLevel()\n"
            "local low = vyrapp.SetCellAltitude(0, 0, 63, 63, sea + 1)\n"
            "local lake = vyrapp.SetCellAltitude(6, 4, 34, 24, sea - 4)\n"
            "vyrapp.SetViewTarget(\"cell\", 6, 14)\n"
            "vyrapp.Zoom3()\n"
            "vyrapp.GameDelay(\"frames\", 20)\n"
            "vyrapp.TakeSnapshot(\"shore_\" .. read .. \"_\" .. low .. \"_\" .. lake .. \".bmp\", "
            "0, 0, 64, 48)\n",
        0, "",
        "wait_file 'shore_*.bmp'\n"
        "look screen\n",
        {{"screen", [](const sScreen& shot, const fs::path&, std::string& seen)
          {
              const sShoreFoam surf(shot);
              seen = std::to_string(surf.foam) + " pixels of foam in " +
                     std::to_string(surf.bands.size()) + " bands of 50 rows";
              return surf.foam > 30 && surf.bands.size() >= 4;
          }}});
    return play;
}
const bool kShorePlayPrefetched = PrefetchPlay([] { ShorePlay(); });

} // namespace

// The surf lies along the shore as a pale line of foam between the sand and the water, most of
// the way down the screen; nothing else of the beach, the water or the ground is as pale.
TEST(PlayTest, SurfRunsAlongTheShoreOfALake)
{
    const sCityPlay& play = ShorePlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"shore_0_0_0.bmp"}) << play.log;
    const sShoreFoam surf(play.screen);
    EXPECT_GT(surf.foam, 30u) << "foam between the sand and the water";
    EXPECT_GE(surf.bands.size(), 4u) << "the foam along the shore, in bands of 50 rows";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// Where the preferences record keeps the clock's lighting mode.
constexpr Uint32 kPlayLightingModeAt = 5180;

// A second start with the player folder of the day and night run, which chose night and then
// day: it opens an empty city and, through its buttons, the day and night panel of its options,
// and does no more. The snapshot is named after what the presses answered.
struct sLightingKeptPlay
{
    std::vector<Uint8> settings;
    sGameRunResult run;
    sScreen screen;
    bool screenRead = false;
    std::vector<std::string> snapshots;
};

sLightingKeptPlay& LightingKeptPlay()
{
    static sLightingKeptPlay play = []
    {
        sLightingKeptPlay made;
        const sDayNightPlay& chosen = DayNightPlay();
        if (!chosen.skipped.empty())
        {
            made.run.skipped = chosen.skipped;
            return made;
        }
        const fs::path user = PlayFolder("vh-play-day-night") / "user";
        made.settings = ReadPlaySettings(user / "Varnholt 4.cfg");
        const fs::path seed = PlayFolder("vh-play-lighting-user");
        fs::remove_all(seed);
        fs::create_directories(seed);
        fs::copy(user, seed, fs::copy_options::recursive);
        sGameRun run;
        run.folderName = "vh-play-lighting";
        run.lua =
            "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
            "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
            "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "local options = press(\"0x8988bc94\")\n"
            "local panel = press(\"0xa9ed5617\")\n"
            "vyrapp.GameDelay(\"time\", 1000)\n"
            "vyrapp.TakeSnapshot(\"opened_\" .. options .. \"_\" .. panel .. \".bmp\", 0, 0, 64, "
            "48)\n";
        // The player's folder is the first run's, laid in before the game starts.
        run.environment = "VH_SEEDED=\"$(cp -a '" + seed.string() + "/.' user/)\"";
        run.body = "wait_started\nwait_file 'opened_*.bmp'\nlook screen\n";
        run.looks["screen"] = LookDayNightChosen(1);
        made.run = RunGame(run);
        fs::remove_all(seed);
        if (!made.run.skipped.empty())
            return made;
        made.screenRead = made.screen.Read(made.run.folder / "screen.ppm");
        made.snapshots = PlaySnapshotNames(made.run.folder);
        return made;
    }();
    return play;
}
const bool kLightingKeptPlayPrefetched = PrefetchPlay([] { LightingKeptPlay(); });

} // namespace

// The day and night choice outlives the game: the day chosen last in one start is saved, and in
// the next start the day and night panel opens with the day still chosen.
TEST(PlayTest, TheDayAndNightChoiceIsKeptForTheNextStart)
{
    sLightingKeptPlay& play = LightingKeptPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_EQ(play.settings.size(), kPlaySettingsSize) << "no settings from the first run";
    EXPECT_EQ(play.settings[kPlayLightingModeAt], 1) << "day only, saved";
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.run.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"opened_0_0.bmp"}) << play.run.log;
    for (Uint32 index = 0; index < 3; ++index)
    {
        const auto [x, y] = kPlayDayNightCorners[index];
        EXPECT_TRUE(
            NearColour(play.screen.At(x, y), index == 1 ? kPlayDayNightOn : kPlayDayNightOff))
            << "button " << index << " " << std::hex << play.screen.At(x, y);
    }
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The run in which the player opens a city with a power plant, holds the light at noon with the
// game's own command, and then at midnight; the simulation is paused, so nothing but the light
// differs between the two shots.
struct sNightPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen day;
    sScreen night;
    bool read = false;
};

Uint32 PlayLuminance(Uint32 pixel)
{
    return (pixel >> 16 & 0xff) * 299 + (pixel >> 8 & 0xff) * 587 + (pixel & 0xff) * 114;
}

// The grass of the noon shot, above the control bar, off the tool's panel and the map, and its
// light at noon and at night; how many of its pixels are as light at night; and whether the
// night is darker, for the grass and the plant's box in the middle of the view.
struct sNightLight
{
    Uint64 dayLight = 0, nightLight = 0;
    Uint32 grass = 0, lighter = 0;
    Uint32 boxDay = 0, boxNight = 0;

    sNightLight(const sScreen& day, const sScreen& night)
        : boxDay(day.At(320, 260)), boxNight(night.At(320, 260))
    {
        for (Uint32 y = 8; y < 420; ++y)
            for (Uint32 x = 8; x < 632; ++x)
            {
                if (y >= 296 && (x < 210 || x >= 490))
                    continue;
                const Uint32 noon = day.At(x, y);
                const int r = noon >> 16 & 0xff, g = noon >> 8 & 0xff, b = noon & 0xff;
                if (!(g > r + 15 && g > b + 15))
                    continue;
                ++grass;
                dayLight += PlayLuminance(noon);
                nightLight += PlayLuminance(night.At(x, y));
                lighter += PlayLuminance(night.At(x, y)) >= PlayLuminance(noon);
            }
    }
    bool Darker() const
    {
        return nightLight * 10 < dayLight * 6 && lighter < grass / 100 &&
               PlayLuminance(boxNight) * 10 < PlayLuminance(boxDay) * 7;
    }
};

const sNightPlay& NightPlay()
{
    static const sNightPlay play = []
    {
        sGameRun run;
        run.folderName = "vh-play-night";
        run.lua = EstablishedCityLua() +
                  "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
                  "vyrapp.ZurSpeedPause()\n"
                  "vyrapp.SetViewTarget(\"cell\", 23, 17)\n"
                  "vyrapp.Zoom5()\n"
                  "vyrapp.EnableDayOnly()\n"
                  "vyrapp.GameDelay(\"frames\", 10)\n"
                  "vyrapp.TakeSnapshot(\"day.bmp\", 0, 0, 64, 48)\n"
                  "while not io.open(\"night.go\") do coroutine.yield() end\n"
                  "vyrapp.EnableNightOnly()\n"
                  "vyrapp.TakeSnapshot(\"night.bmp\", 0, 0, 64, 48)\n"
                  "vyrapp.GameDelay(\"time\", 10000)\n";
        // The light goes over to noon and to midnight a little at a time: the shots wait for
        // the grass and the plant in the noon light, and then darker.
        run.body = "wait_started\n"
                   "wait_file day.bmp\n"
                   "look day\n"
                   "touch \"$folder/night.go\"\n"
                   "wait_file night.bmp\n"
                   "look night\n";
        run.looks["day"] = [](const sScreen& shot, const fs::path&, std::string& seen)
        {
            const sNightLight light(shot, shot);
            seen = std::to_string(light.grass) + " pixels of grass, the plant's box in " +
                   Hex(shot.At(320, 260));
            return light.grass > 20000 && BoxTan(shot.At(320, 260));
        };
        run.looks["night"] = [](const sScreen& shot, const fs::path& folder, std::string& seen)
        {
            const sScreen day = EarlierShot(folder, "day");
            if (!day.width)
                return false;
            const sNightLight light(day, shot);
            seen = "the grass's light " + std::to_string(light.nightLight) + " against " +
                   std::to_string(light.dayLight) + " at noon, " + std::to_string(light.lighter) +
                   " pixels as light";
            return light.Darker();
        };
        const sGameRunResult result = RunGame(run);
        sNightPlay play;
        if (!TakeRun(play, result))
            return play;
        play.read = play.day.Read(result.folder / "day.ppm") &&
                    play.night.Read(result.folder / "night.ppm");
        return play;
    }();
    return play;
}
const bool kNightPlayPrefetched = PrefetchPlay([] { NightPlay(); });

} // namespace

// At night the grass and the plant's box are drawn in the night's light, well darker than at
// noon, while the control bar below the view keeps its colours.
TEST(PlayTest, NightDarkensTheGroundAndTheBuildings)
{
    const sNightPlay& play = NightPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_TRUE(play.read) << "no screenshots\n" << play.log;
    const sNightLight light(play.day, play.night);
    ASSERT_GT(light.grass, 20000u) << "no grass at noon\n" << play.log;
    EXPECT_LT(light.nightLight * 10, light.dayLight * 6) << "the grass is not darker at night";
    EXPECT_LT(light.lighter, light.grass / 100) << "grass as light at night as at noon";
    // The plant's box in the middle of the view.
    const Uint32 boxDay = light.boxDay, boxNight = light.boxNight;
    EXPECT_TRUE(BoxTan(boxDay)) << std::hex << boxDay;
    EXPECT_LT(PlayLuminance(boxNight) * 10, PlayLuminance(boxDay) * 7)
        << std::hex << boxDay << " " << boxNight;
    EXPECT_EQ(play.night.At(6, 430), play.day.At(6, 430)) << "the control bar changed";
    ExpectCleanRun(play.log, play.errors);
}
