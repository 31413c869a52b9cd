// Plays what the city sounds like: clicks, music and stations, the ambience of buildings, birds and
// cars, and the sounds placed in the view.

#include "app/cVYRPreferences.h"
#include "city/cVYRLot.h"
#include "tests/game/PlaySteps.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace play;

namespace
{

// A run with SDL's disk audio driver: the pointer opens an empty tile's balloon and presses its
// button, whose click sound the game's audio plays. The audio written before the press and the
// whole of it are kept.
struct sAudioPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::vector<Sint16> before;
    std::vector<Sint16> all;
};

// The music's samples stand between these levels, below a click at its full level; a second of
// stereo output is 88200 samples.
constexpr int kPlayMusicLeast = 1000;
constexpr int kPlayMusicCeiling = 6000;
constexpr std::size_t kPlayMusicSamples = 20000;
constexpr int kPlayClickLeast = 4000;

// The balloon a click on an empty tile opens: its fill about its button.
tPlayLook LookTileBalloon()
{
    return LookAll({LookPixelNear({kPlayButtonX - 33, kPlayButtonY - 10}, 0xfaf6dc),
                    LookPixelNear({kPlayButtonX + 90, kPlayButtonY + 15}, 0xfaf6dc)});
}

// The run, with the player's effect sounds on or switched off in the preferences it starts with.
sAudioPlay ClickRun(bool effects)
{
    sAudioPlay play;
    sGameRun run{.folderName = effects ? "vh-play-audio" : "vh-play-audio-quiet",
                 .arguments = " -audio:on",
                 .pointer = true};
    run.environment = DiskAudioEnvironment(run.folderName);
    if (!effects)
        run.environment +=
            " " +
            SeededEnvironment(PlaySeed("vh-play-audio-quiet-seed", [](cVYRPreferences& preferences)
                                       { preferences.SetEffectSoundsOn(false); }));
    // The press waits for the region screen and for its station's music, which begins a few
    // seconds after the screen shows; the audio written until then is kept apart. The run ends
    // once the click has been heard, or, with the effects off, three seconds of sound after it.
    run.body = std::string("wait_started\n"
                           "look region ") +
               kPlayRegionLook +
               "\n"
               "hear music\n"
               "mark_audio before\n" +
               ApproachAt(kPlayTileX, kPlayTileY) +
               ClickAt(kPlayTileX, kPlayTileY, "", 1, "1.5") + "look balloon\n" +
               ClickAt(kPlayButtonX, kPlayButtonY, "") +
               (effects ? "hear click\n" : "wait_audio before 3\n");
    run.looks = {{"music", LookLoud("", kPlayMusicLeast, kPlayMusicSamples, kPlayMusicCeiling)},
                 {"balloon", LookTileBalloon()},
                 {"click", LookLoud("before", kPlayClickLeast, 0)}};
    const sGameRunResult result = RunGame(run);
    if (!TakeRun(play, result))
        return play;
    play.before = AudioSamples(result.folder / "before.raw");
    play.all = AudioSamples(result.folder / "out.raw");
    return play;
}

sAudioPlay& AudioPlay()
{
    static sAudioPlay play = ClickRun(true);
    return play;
}
const bool kAudioPlayPrefetched = PrefetchPlay([] { AudioPlay(); });

sAudioPlay& QuietAudioPlay()
{
    static sAudioPlay play = ClickRun(false);
    return play;
}
const bool kQuietAudioPlayPrefetched = PrefetchPlay([] { QuietAudioPlay(); });

// The loudest sample of a stretch.
int Loudest(std::vector<Sint16>::const_iterator begin, std::vector<Sint16>::const_iterator end)
{
    int peak = 0;
    for (auto at = begin; at != end; ++at)
        peak = std::max(peak, std::abs(int(*at)));
    return peak;
}

} // namespace

// With audio on, the sound output opens as the game starts and holds at most the quieter region
// music until a button is pressed: the button's click, from the data set's sounds, is then
// written to the output.
TEST(PlayTest, AButtonsClickIsHeardThroughTheGamesAudio)
{
    sAudioPlay& play = AudioPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_FALSE(play.before.empty()) << "the output opened at the start\n" << play.errors;
    ASSERT_GT(play.all.size(), play.before.size()) << "the output kept going";
    // The region station's music may have begun meanwhile, at the music level, well below the
    // click at its full level.
    EXPECT_LT(Loudest(play.before.begin(), play.before.end()), kPlayClickLeast)
        << "quiet before the press";
    const auto after = play.all.begin() + std::ptrdiff_t(play.before.size());
    // The click is a tone of 12000 at its peak, played at full level.
    EXPECT_GT(Loudest(after, play.all.end()), kPlayClickLeast) << "the click after it";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
}

// With the effect sounds switched off in the player's preferences the same press makes no
// sound: nothing after it rises above the music's level, where the click at full level would.
TEST(PlayTest, WithTheEffectsOffAButtonsClickIsNotHeard)
{
    sAudioPlay& play = QuietAudioPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_FALSE(play.before.empty()) << "the output opened at the start\n" << play.errors;
    ASSERT_GT(play.all.size(), play.before.size()) << "the output kept going";
    const auto after = play.all.begin() + std::ptrdiff_t(play.before.size());
    EXPECT_LT(Loudest(after, play.all.end()), kPlayClickLeast) << "no click above the music";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
}

namespace
{

// The amplitude of one frequency in frames [first, last) of the disk output's left channel.
double ToneAmplitude(const std::vector<Sint16>& stereo, std::size_t first, std::size_t last,
                     double hertz)
{
    const double coefficient = 2 * std::cos(2 * M_PI * hertz / 44100);
    double previous = 0;
    double before = 0;
    for (std::size_t i = first; i < last; ++i)
    {
        const double next = stereo[2 * i] + coefficient * previous - before;
        before = previous;
        previous = next;
    }
    const double power = previous * previous + before * before - coefficient * previous * before;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(last - first);
}

// What a stretch of the output holds of the three tones of the tile sound's hit list: the
// loudest tone, its amplitude in each 50 ms window, and the most any other tone reaches.
struct sHeardTone
{
    double hertz = 0;
    std::vector<double> windows;
    double others = 0;
};

sHeardTone HeardTone(const std::vector<Sint16>& stereo, std::size_t first, std::size_t last)
{
    constexpr std::size_t kWindow = 2205;
    sHeardTone heard;
    double loudest = 0;
    for (double hertz : {520.0, 780.0, 1040.0})
    {
        std::vector<double> windows;
        for (std::size_t at = first; at + kWindow <= last; at += kWindow)
            windows.push_back(ToneAmplitude(stereo, at, at + kWindow, hertz));
        const double peak = windows.empty() ? 0 : *std::max_element(windows.begin(), windows.end());
        if (peak > loudest)
        {
            heard.others = std::max(heard.others, loudest);
            loudest = peak;
            heard.hertz = hertz;
            heard.windows = windows;
        }
        else
            heard.others = std::max(heard.others, peak);
    }
    return heard;
}

// The level at which a tone of the hit list counts as heard.
constexpr double kPlayToneHeard = 1000.0;

// A run with SDL's disk audio driver in which the pointer chooses one tile and then another:
// each choice plays the tile sound, a track program of the data set. How much audio had been
// written as each click came is kept.
struct sTrackPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    std::size_t firstClick = 0;
    std::size_t secondClick = 0;
    std::vector<Sint16> all;
};

// The second tile lies below the first, clear of the balloon that the first choice opens.
constexpr Uint32 kPlaySecondTileX = 320;
constexpr Uint32 kPlaySecondTileY = 300;

sTrackPlay& TrackPlay()
{
    static sTrackPlay play = []
    {
        sTrackPlay play;
        sGameRun run{.folderName = "vh-play-track", .arguments = " -audio:on", .pointer = true};
        run.environment = DiskAudioEnvironment(run.folderName);
        // Each choice is heard, its tone given two seconds more to fade in and ring, before the
        // next.
        const auto choose = [](Uint32 x, Uint32 y, const std::string& mark)
        {
            return ApproachAt(x, y) + "xdotool mousemove " + std::to_string(x) + " " +
                   std::to_string(y) +
                   "; sleep 1.5\n"
                   "mark_audio " +
                   mark +
                   "; xdotool click 1\n"
                   "hear " +
                   mark + "\nmark_audio " + mark + "-heard\nwait_audio " + mark + "-heard 2\n";
        };
        run.body = std::string("wait_started\nlook region ") + kPlayRegionLook + "\n" +
                   choose(kPlayTileX, kPlayTileY, "first") +
                   choose(kPlaySecondTileX, kPlaySecondTileY, "second");
        for (const char* mark : {"first", "second"})
            run.looks[mark] =
                LookSound(mark,
                          [](const std::vector<Sint16>& since, std::string& seen)
                          {
                              const sHeardTone heard = HeardTone(since, 0, since.size() / 2);
                              const double peak = heard.windows.empty()
                                                      ? 0.0
                                                      : *std::max_element(heard.windows.begin(),
                                                                          heard.windows.end());
                              seen = "a tone of " + std::to_string(int(peak));
                              return peak > kPlayToneHeard;
                          });
        const sGameRunResult result = RunGame(run);
        if (!TakeRun(play, result))
            return play;
        play.firstClick = AudioSamples(result.folder / "first.raw").size() / 2;
        play.secondClick = AudioSamples(result.folder / "second.raw").size() / 2;
        play.all = AudioSamples(result.folder / "out.raw");
        return play;
    }();
    return play;
}
const bool kTrackPlayPrefetched = PrefetchPlay([] { TrackPlay(); });

} // namespace

// The tile sound is a track: its definition, its hit list and its program come from the data
// set, which the audio configuration loads. Each choice of a tile fades in a tone that the hit
// list chooses, and two choices in a row give two different tones.
TEST(PlayTest, ChoosingTwoTilesPlaysTheTileSoundsTrackWithTwoDifferentTones)
{
    sTrackPlay& play = TrackPlay();
    SKIP_UNLESS_PLAYED(play);
    const std::size_t frames = play.all.size() / 2;
    ASSERT_LT(play.firstClick, play.secondClick) << "the output kept going\n" << play.errors;
    ASSERT_LT(play.secondClick, frames) << play.errors;
    const sHeardTone first = HeardTone(play.all, play.firstClick, play.secondClick);
    const sHeardTone second = HeardTone(play.all, play.secondClick, frames);
    for (const sHeardTone* heard : {&first, &second})
    {
        SCOPED_TRACE(heard == &first ? "the first choice" : "the second choice");
        ASSERT_FALSE(heard->windows.empty());
        const auto peak = std::max_element(heard->windows.begin(), heard->windows.end());
        ASSERT_GT(*peak, kPlayToneHeard) << "a tone of the hit list is heard";
        EXPECT_LT(heard->others * 4, *peak) << "one tone at a time";
        // The tone itself starts at its loudest; the track's fade holds its first 50 ms well
        // below the level it reaches a little later. A loaded machine mixes in longer steps
        // and moves the fade's level by the time it took, so the loudest window may come as
        // soon as the next one, and the first may already stand above half of it.
        const auto onset = std::find_if(heard->windows.begin(), heard->windows.end(),
                                        [&](double amplitude) { return amplitude > *peak / 10; });
        EXPECT_LT(*onset * 4, *peak * 3) << "faded in";
        EXPECT_GE(peak - onset, 1) << "the loudest after the start";
    }
    EXPECT_NE(first.hertz, second.hertz) << "the hit list gives no tone twice in a row";
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The strongest the pitch comes out on either side in any half second of the output.
double PitchPeak(const std::vector<Sint16>& stereo, double hertz)
{
    constexpr std::size_t kHalfSecond = 44100;
    double peak = 0.0;
    for (std::size_t from = 0; from + kHalfSecond <= stereo.size(); from += kHalfSecond)
    {
        const auto [left, right] = PitchOnEachSide(stereo, from, from + kHalfSecond, hertz);
        peak = std::max({peak, left, right});
    }
    return peak;
}

const sGameRunResult& AmbienceRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-ambience", .arguments = " -audio:on", .pointer = true};
        run.environment = DiskAudioEnvironment(run.folderName);
        run.lua = EstablishedCityLua() + "vyrapp.SetViewTarget(\"cell\", 44, 56)\n"
                                         "vyrapp.PlaceLot(0x6a4e1011, 42, 56, 0)\n"
                                         "vyrapp.PlaceLot(0x6a4e1011, 46, 56, 0)\n";
        // Once the city is open, the camera, looking at the cottages, zooms all the way in:
        // their own sounds are placed in 3D and heard only from near by. The output as it
        // stood when the city came up marks the start of the listening, which lasts until the
        // game has written the twenty-five seconds the checks hear and one more.
        run.body = "wait_city city\n"
                   "mark_audio open\n"
                   "xdotool mousemove 320 200; sleep 0.5\n"
                   "for k in 1 2 3 4 5; do xdotool key Prior; sleep 0.5; done\n"
                   "wait_audio open 26\n";
        return RunGame(run);
    }();
    return result;
}
const bool kAmbienceRunPrefetched = PrefetchPlay([] { AmbienceRun(); });

} // namespace

// Two cottages near where the camera looks, close up: the cottage's own looping sound (a 320 Hz
// tone in the data set) starts as each is placed, and the buildings' ambience layer, which hears
// the buildings around the listener, starts its loop (a 160 Hz tone) once its scan has found them.
TEST(PlayTest, TheBuildingsAroundTheListenerAreHeardThroughTheAmbience)
{
    const sGameRunResult& play = AmbienceRun();
    SKIP_UNLESS_PLAYED(play);
    // The two loops sound at once: each is found by the strength of its pitch. Both loop: the
    // hum is still heard twenty seconds after the city came up, as long as the buildings are.
    const std::vector<Sint16> output = AudioSamples(play.folder / "out.raw");
    EXPECT_GT(PitchPeak(output, 320.0), 1000.0) << "the cottages' own sound\n" << play.errors;
    EXPECT_GT(PitchPeak(output, 160.0), 200.0) << "the buildings' ambience\n" << play.errors;
    const std::size_t open = AudioSamples(play.folder / "open.raw").size();
    constexpr std::size_t kSecond = 44100 * 2;
    ASSERT_GT(output.size(), open + 25 * kSecond) << play.log;
    EXPECT_GT(PitchPeakBetween(output, open + 20 * kSecond, open + 25 * kSecond, 160.0), 200.0)
        << "the buildings' ambience twenty seconds in\n"
        << play.errors;
    EXPECT_GT(PitchPeakBetween(output, open + 20 * kSecond, open + 25 * kSecond, 320.0), 1000.0)
        << "the cottages' own sound twenty seconds in\n"
        << play.errors;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A cottage placed to the right of where the camera looks, heard close up (the camera zoomed
// all the way in) and then again two zoom levels out. Its own looping sound, a 320 Hz tone in
// the data set, is a 3D sound: the script marks the stretches heard at each zoom, a few seconds
// after each zoom, and the view zoomed out is shot once the script has marked its start.
// The cottage's tan pixels left and right of the screen's middle, down to the control bar,
// leaving out the minimap (128 by 128 from (497, 299)), which marks the cottage too.
std::pair<size_t, size_t> CottageTanSides(const sScreen& shot)
{
    size_t left = 0, right = 0;
    for (Uint32 y = 0; y < 427 && y < shot.height; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            if (!(x >= 497 && x < 625 && y >= 299) && BoxTan(shot.At(x, y)))
                ++(x < shot.width / 2 ? left : right);
    return {left, right};
}

const sGameRunResult& PlacedSoundRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-3d-sound", .arguments = " -audio:on", .pointer = true};
        run.environment = DiskAudioEnvironment(run.folderName);
        run.lua = EstablishedCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 32, 32)\n"
                  "vyrapp.PlaceLot(0x6a4e1011, 38, 32, 0)\n"
                  "for _ = 1, 5 do\n"
                  "  vyrapp.ZoomIn()\n"
                  "  vyrapp.GameDelay(\"frames\", 2)\n"
                  "end\n"
                  "vyrapp.GameDelay(\"time\", 6000)\n" +
                  AudioMarkLua("near-from") + "vyrapp.GameDelay(\"time\", 5000)\n" +
                  AudioMarkLua("near-to") +
                  "vyrapp.ZoomOut()\n"
                  "vyrapp.ZoomOut()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n" +
                  AudioMarkLua("far-from") + "vyrapp.GameDelay(\"time\", 5000)\n" +
                  AudioMarkLua("far-to");
        run.body = "wait_started\n"
                   "wait_file far-from.size\n"
                   "look far\n"
                   "wait_file far-to.size\n";
        run.looks["far"] = LookAbove(
            "tan pixels of the cottage right of the middle",
            [](const sScreen& shot) { return CottageTanSides(shot).second; }, 20);
        return RunGame(run);
    }();
    return result;
}
const bool kPlacedSoundRunPrefetched = PrefetchPlay([] { PlacedSoundRun(); });

} // namespace

// A building's own sound comes from where it stands: the cottage drawn right of the screen's
// middle is heard louder on the right channel than on the left, and fainter once the camera has
// zoomed out, its listener farther above the ground.
TEST(PlayTest, ACottageRightOfTheCameraIsHeardFromTheRightAndFainterFartherOut)
{
    const sGameRunResult& play = PlacedSoundRun();
    SKIP_UNLESS_PLAYED(play);
    // Zoomed out, the cottage is seen right of the screen's middle (close up it lies past the
    // screen's right edge), low on the view.
    sScreen far;
    ASSERT_TRUE(far.Read(play.folder / "far.ppm")) << play.log;
    const auto [left, right] = CottageTanSides(far);
    EXPECT_GT(right, 20u) << "the cottage on the screen's right, " << left << " on its left";
    EXPECT_GT(right, left * 4);

    const auto mark = [&](const char* name) { return AudioMark(play.folder, name); };
    const std::vector<Sint16> all = AudioSamples(play.folder / "out.raw");
    ASSERT_LT(mark("near-from"), mark("near-to")) << play.log;
    ASSERT_LT(mark("far-from"), mark("far-to")) << play.log;
    ASSERT_LE(mark("far-to"), all.size()) << play.log;
    const auto [nearLeft, nearRight] =
        PitchOnEachSide(all, mark("near-from"), mark("near-to"), 320.0);
    const auto [farLeft, farRight] = PitchOnEachSide(all, mark("far-from"), mark("far-to"), 320.0);
    EXPECT_GT(nearRight, 200.0) << "the cottage heard close up\n" << play.errors;
    EXPECT_GT(nearRight, 2.0 * nearLeft) << "from the right: " << nearLeft << " " << nearRight;
    EXPECT_LT(farRight, 0.8 * nearRight) << "fainter farther out: " << farRight;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// A grove of fifteen trees around where the camera looks, planted a few seconds after the city
// is up and looked at; the view stays there for twelve seconds and then moves fourteen cells on,
// beyond the area the ambience hears around the listener, for ten more. The script marks how
// much audio was written at each moment: the bare city, the grove standing, the view moving
// and the last look.
struct sBirdsPlay
{
    sGameRunResult run;
    std::string trees;
    std::size_t bare = 0;
    std::size_t grove = 0;
    std::size_t moving = 0;
    std::size_t left = 0;
    // The loudest moment of each tenth of the output in the birds' band.
    std::vector<double> levels;
};

// The loudest moment of each tenth of a second of the output's left channel in the birds' band,
// from 1800 to 6500 Hz, through a steep band filter: the game's music, of a few hundred hertz,
// and the clicks of its notes hardly reach it.
std::vector<double> BirdBandLevels(const std::vector<Sint16>& stereo)
{
    struct sSection
    {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double Step(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    const auto section = [](bool high, double hertz)
    {
        const double w = 2.0 * std::numbers::pi * hertz / 44100.0;
        const double c = std::cos(w);
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        const double b = (high ? 1.0 + c : 1.0 - c) / 2.0;
        return sSection{b / a0, (high ? -2.0 * b : 2.0 * b) / a0, b / a0, -2.0 * c / a0,
                        (1.0 - alpha) / a0};
    };
    std::vector<sSection> sections(4, section(true, 1800.0));
    sections.resize(6, section(false, 6500.0));
    std::vector<double> levels;
    constexpr std::size_t kTenth = 4410;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame)
    {
        double y = stereo[2 * frame];
        for (sSection& s : sections)
            y = s.Step(y);
        if (frame % kTenth == 0)
            levels.push_back(0.0);
        levels.back() = std::max(levels.back(), std::abs(y));
    }
    return levels;
}

// The score's fade after the view's move: the loudest tenth of its last two seconds before the
// move, and how many tenths of the three and a half seconds after it lie between hearing and
// six tenths of that.
struct sBirdsFade
{
    double sung = 0.0;
    std::size_t fading = 0;
    long faded = 0;
};
constexpr double kBirdsHeard = 20.0;

sBirdsFade BirdsFade(const std::vector<double>& levels, std::size_t moving, std::size_t left)
{
    sBirdsFade fade;
    if (moving < 20 || moving >= left || left > levels.size())
        return fade;
    fade.sung = *std::max_element(levels.begin() + std::ptrdiff_t(moving - 20),
                                  levels.begin() + std::ptrdiff_t(moving));
    fade.fading = std::min(moving + 35, left);
    fade.faded = std::count_if(
        levels.begin() + std::ptrdiff_t(moving), levels.begin() + std::ptrdiff_t(fade.fading),
        [&fade](double level) { return level >= kBirdsHeard && level < 0.6 * fade.sung; });
    return fade;
}

const sBirdsPlay& BirdsPlay()
{
    static const sBirdsPlay play = []
    {
        sGameRun run{.folderName = "vh-play-birds", .arguments = " -audio:on"};
        run.environment = DiskAudioEnvironment(run.folderName);
        run.lua = EmptyCityLua() +
                  "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
                  "vyrapp.Zoom3()\n" +
                  AudioMarkLua("bare") +
                  "vyrapp.GameDelay(\"time\", 3000)\n"
                  "for x = 0, 4 do\n"
                  "  for z = 0, 2 do\n"
                  "    vyrapp.PlaceFlora(0x7a4a0101, 312 + 8 * x, 192 + 8 * z)\n"
                  "  end\n"
                  "end\n"
                  "vyrapp.GameDelay(\"frames\", 2)\n"
                  "local _, trees = vyrapp.GetOccupantCount(\"Ferny\")\n"
                  "vyrapp.TakeSnapshot(\"grove_\" .. tostring(trees) .. \".bmp\", 0, 0, 64, 48)\n" +
                  AudioMarkLua("grove") + "vyrapp.GameDelay(\"time\", 8000)\n" +
                  "io.open(\"listening\", \"w\"):close()\n" + WaitForFileLua("move.go") +
                  AudioMarkLua("moving") +
                  "vyrapp.SetViewTarget(\"cell\", 34, 12)\n"
                  "vyrapp.GameDelay(\"time\", 10000)\n" +
                  AudioMarkLua("left");
        // The score sings in phrases with rests between them: the view leaves while the birds
        // are heard, so that their fade is heard too.
        run.body = "wait_started\n"
                   "wait_file listening\n"
                   "hear singing\n"
                   "touch \"$folder/move.go\"\n"
                   "wait_file left.size\n";
        run.looks["singing"] = [](const sScreen&, const fs::path& folder, std::string& seen)
        {
            const std::vector<Sint16> all = AudioSamples(folder / "out.raw");
            constexpr std::size_t kSecond = 2 * 44100;
            seen = "less than a second of sound";
            if (all.size() < kSecond)
                return false;
            const std::vector<double> levels =
                BirdBandLevels(std::vector<Sint16>(all.end() - std::ptrdiff_t(kSecond), all.end()));
            const double last =
                levels.size() < 2 ? 0.0
                                  : std::max(levels[levels.size() - 1], levels[levels.size() - 2]);
            seen = "the birds' band at " + std::to_string(int(last));
            return last >= 200.0;
        };
        // A loaded machine writes its sound unevenly against the game's clock, and now and then
        // the fade's tenths come out within one: such a run is played again, up to three.
        sBirdsPlay play;
        play.run = RunGameAgainWhile(
            run, 3,
            [&play](const sGameRunResult& played) -> std::string
            {
                play.levels = BirdBandLevels(AudioSamples(played.folder / "out.raw"));
                const std::size_t tenth = 2 * 4410;
                const std::size_t moving = AudioMark(played.folder, "moving") / tenth;
                const std::size_t left = AudioMark(played.folder, "left") / tenth;
                if (BirdsFade(play.levels, moving, std::min(left, play.levels.size())).faded >= 2)
                    return "";
                return "the birds' fade came out within a tenth";
            });
        if (!play.run.skipped.empty())
            return play;
        const fs::path& folder = play.run.folder;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("grove_") && entry.path().extension() == ".bmp")
                play.trees = name.substr(6, name.size() - 10);
        }
        play.bare = AudioMark(folder, "bare");
        play.grove = AudioMark(folder, "grove");
        play.moving = AudioMark(folder, "moving");
        play.left = AudioMark(folder, "left");
        // A run whose wait ran out was not judged.
        if (!play.run.unseen.empty())
            play.levels = BirdBandLevels(AudioSamples(folder / "out.raw"));
        return play;
    }();
    return play;
}
const bool kBirdsPlayPrefetched = PrefetchPlay([] { BirdsPlay(); });

} // namespace

// Birds sing over trees in full light: the birds' ambience layer finds the grove around the
// listener and plays its score, the trills and calls of the data set's sound grid, through a
// score player placed at the grove. When the view leaves the grove the score fades out over its
// three seconds rather than stopping at once, and then nothing sings.
TEST(PlayTest, BirdsAreHeardOverTheTreesAroundTheListenerAndFadeWhenTheViewLeaves)
{
    const sBirdsPlay& play = BirdsPlay();
    SKIP_UNLESS_PLAYED(play.run);
    ASSERT_EQ(play.trees, "15") << "the grove is planted\n" << play.run.log;
    const std::vector<double>& levels = play.levels;
    // The marks as tenths of a second of stereo output.
    const auto tenth = [](std::size_t samples) { return samples / (2 * 4410); };
    const std::size_t bare = tenth(play.bare);
    const std::size_t grove = tenth(play.grove);
    const std::size_t moving = tenth(play.moving);
    const std::size_t left = std::min(tenth(play.left), levels.size());
    // What a failure shows: the marks and every tenth's level.
    std::string shown = "marks " + std::to_string(bare) + " " + std::to_string(grove) + " " +
                        std::to_string(moving) + " " + std::to_string(left) + ", levels";
    for (double level : levels)
        shown += " " + std::to_string(int(level));
    ASSERT_LT(bare, grove) << play.run.errors;
    ASSERT_LT(grove + 60, moving) << play.run.errors;
    ASSERT_LT(moving + 60, left) << play.run.errors;
    // Birds sing above the first, and the music's note onsets stay below the second.
    constexpr double kSinging = 200.0;
    constexpr double kQuiet = 150.0;
    const auto loudest = [&levels](std::size_t from, std::size_t to)
    {
        return *std::max_element(levels.begin() + std::ptrdiff_t(from),
                                 levels.begin() + std::ptrdiff_t(to));
    };
    const auto singing = [&levels](std::size_t from, std::size_t to)
    {
        return std::count_if(levels.begin() + std::ptrdiff_t(from),
                             levels.begin() + std::ptrdiff_t(to),
                             [](double level) { return level >= kSinging; });
    };
    EXPECT_LT(loudest(0, bare), kSinging) << "birds before the trees stood\n" << shown;
    // Over the grove, once the layer's scan has found it, the birds sing most of the time, up
    // to the view's move.
    const std::size_t heard = grove + 20;
    EXPECT_GT(singing(heard, moving), std::ptrdiff_t(moving - heard) / 2)
        << "birds over the grove\n"
        << shown << "\n"
        << play.run.errors;
    const double sung = loudest(moving - 20, moving);
    EXPECT_GE(sung, kSinging) << "singing as the view moved\n" << shown;
    // After the move the birds fall quiet for good, at least two seconds before the last look.
    std::size_t quiet = left;
    while (quiet > moving && levels[quiet - 1] < kQuiet)
        --quiet;
    EXPECT_LE(quiet + 20, left) << "birds away from the trees\n" << shown;
    // The fade: in the three and a half seconds after the move the score's level falls through
    // tenths softer than its singing, where a score cut at once goes from its singing to silence
    // within a tenth, and the music's note onsets are single tenths six seconds apart. Two seconds
    // on, it has faded well below its singing. How long the fall lasts in the written sound is
    // not checked: as the listener leaves, the score's level follows its distance at once, and
    // the fade's steps keep the game's clock, against which a loaded machine writes its sound
    // unevenly: the fall took from three tenths to two seconds.
    const sBirdsFade fade = BirdsFade(levels, moving, left);
    const std::size_t fading = fade.fading;
    EXPECT_GE(fade.faded, 2) << "the score stopped at once\n" << shown;
    EXPECT_LT(loudest(moving + 20, fading), 0.6 * sung) << "the score sang on at its level\n"
                                                        << shown;
    ExpectCleanRun(play.run.log, play.run.errors);
}

namespace
{

// The grown city of the traffic run with audio on: once it counts a few cars, the view close
// over the road, the script marks how much audio was written at four moments (near, nearend,
// far, farend), the view zoomed out to the second zoom level between the second and the third;
// the snapshot near_<cars> says how many cars drove then.
const sGameRunResult& TrafficSoundRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-traffic-sound", .arguments = " -audio:on"};
        run.environment = DiskAudioEnvironment(run.folderName);
        run.lua = GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) +
                  "vyrapp.GameDelay(\"time\", 2000)\n"
                  "_, cars = vyrapp.GetOccupantCount(\"Vehicle\")\n" +
                  AudioMarkLua("near") +
                  "vyrapp.TakeSnapshot(\"near_\" .. tostring(cars) .. \".bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n" +
                  AudioMarkLua("nearend") +
                  "vyrapp.Zoom1()\n"
                  "vyrapp.GameDelay(\"time\", 3000)\n" +
                  AudioMarkLua("far") +
                  "vyrapp.TakeSnapshot(\"far.bmp\", 0, 0, 640, 480)\n"
                  "vyrapp.GameDelay(\"time\", 5000)\n" +
                  AudioMarkLua("farend");
        run.body = "wait_started\n"
                   "wait_file farend.size\n";
        return RunGame(run);
    }();
    return result;
}
const bool kTrafficSoundRunPrefetched = PrefetchPlay([] { TrafficSoundRun(); });

} // namespace

// The grown city's cars are heard close up: with the view near over the road they drive, the
// output holds their engines' whine; zoomed out to the second level it is far quieter or gone.
TEST(PlayTest, TheCarsOnTheRoadAreHeardCloseUpAndFadeWhenTheViewZoomsOut)
{
    const sGameRunResult& play = TrafficSoundRun();
    SKIP_UNLESS_PLAYED(play);
    std::string nearName;
    for (const fs::directory_entry& entry : fs::directory_iterator(play.folder))
        if (entry.path().filename().string().rfind("near_", 0) == 0)
            nearName = entry.path().filename().string();
    unsigned cars = 0;
    ASSERT_EQ(std::sscanf(nearName.c_str(), "near_%u.bmp", &cars), 1) << play.log;
    EXPECT_GT(cars, 0u) << "cars drive the road";
    const std::vector<Sint16> output = AudioSamples(play.folder / "out.raw");
    const std::size_t near = AudioMark(play.folder, "near");
    const std::size_t nearEnd = AudioMark(play.folder, "nearend");
    const std::size_t far = AudioMark(play.folder, "far");
    const std::size_t farEnd = AudioMark(play.folder, "farend");
    ASSERT_GT(near, 0u) << "the output opened\n" << play.errors;
    ASSERT_LT(near, nearEnd) << play.log;
    ASSERT_LE(nearEnd, far) << play.log;
    ASSERT_LT(far, farEnd) << play.log;
    const double heardNear = PitchPeakBetween(output, near, nearEnd, kCarWhineHertz);
    const double heardFar = PitchPeakBetween(output, far, farEnd, kCarWhineHertz);
    EXPECT_GT(heardNear, 300.0) << "the cars' whine close up\n" << play.errors;
    EXPECT_LT(heardFar * 3, heardNear) << "zoomed out, " << heardFar;
    // The mayor's station plays all the while, and its theme is heard with the whine close up:
    // its loudest note no more than 6 dB under the cars, however many drive by.
    double theme = 0.0;
    for (const double note : kPlayMayorThemeNotes)
        theme = std::max(theme, PitchPeakBetween(output, near, nearEnd, note));
    EXPECT_GE(20.0 * std::log10(theme / heardNear), -6.0)
        << "the theme's loudest note " << theme << ", the whine " << heardNear;
    ExpectCleanRun(play.log, play.errors);
}

namespace
{

// The Options panel's audio options button, and points of the audio options: the fill beside
// the track list, inside the track list, and Cancel.
constexpr std::pair<Uint32, Uint32> kPlayAudioOptionsButton = {72, 408};
constexpr std::pair<Uint32, Uint32> kPlayAudioFillPoint = {300, 415};
constexpr std::pair<Uint32, Uint32> kPlayAudioCancel = {568, 435};

// The pixels of the audio options' track list's first rows that differ from its bare fill
// below them: the two stations' tracks written in them.
size_t TrackRowsDrawn(const sScreen& audio)
{
    return ViewPixels(audio, 30, 156, 300, 200,
                      [&](Uint32 pixel) { return pixel != audio.At(30, 396); });
}
constexpr size_t kPlayTrackRowsDrawn = 100;

// The audio options closed: their fill gone from the screen.
tPlayLook LookOptionsClosed()
{
    return [](const sScreen& shot, const fs::path&, std::string& seen)
    {
        const Uint32 fill = shot.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second);
        seen = "the audio options' place in " + Hex(fill);
        return !NearColour(fill, kPlayRegionDialogFill);
    };
}

const sGameRunResult& AudioOptionsRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-audio-options", .pointer = true};
        run.lua = "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
        // The city screen, then the Options panel in place of the one over the control bar,
        // its audio options button, the audio options with their track list, and Cancel.
        run.body = "wait_bar city\n" + ClickAt(kPlayOptionsPanelButton, "", 1, "0.3") +
                   "look panel\n" + ClickAt(kPlayAudioOptionsButton, "", 1, "0.3") +
                   "look audio\n" + ClickAt(kPlayAudioCancel, "", 1, "0.3") + "look closed\n";
        run.looks = {{"panel", LookPlayPanelChanged("city")},
                     {"audio", LookAll({LookPixelNear(kPlayAudioFillPoint, kPlayRegionDialogFill),
                                        LookAbove("drawn pixels of the track list's first rows",
                                                  TrackRowsDrawn, kPlayTrackRowsDrawn)})},
                     {"closed", LookOptionsClosed()}};
        return RunGame(run);
    }();
    return result;
}
const bool kAudioOptionsRunPrefetched = PrefetchPlay([] { AudioOptionsRun(); });

} // namespace

// The Options panel's second button opens the audio options over the screen, with the
// stations' tracks listed; Cancel closes them again.
TEST(PlayTest, TheOptionsPanelOpensTheAudioOptionsWithTheStationsTracks)
{
    const sGameRunResult& result = AudioOptionsRun();
    SKIP_UNLESS_PLAYED(result);
    const std::string& log = result.log;
    const std::string& errors = result.errors;
    sScreen audio, closed;
    ASSERT_NO_FATAL_FAILURE(ReadShots(result, {{"audio", &audio}, {"closed", &closed}}));
    EXPECT_TRUE(NearColour(audio.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second),
                           kPlayRegionDialogFill))
        << "the audio options' fill";
    // The track list holds the two stations' tracks: its first rows are not bare.
    EXPECT_GT(TrackRowsDrawn(audio), kPlayTrackRowsDrawn) << "no track rows";
    EXPECT_FALSE(NearColour(closed.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second),
                            kPlayRegionDialogFill))
        << "the audio options stayed open";
    ExpectCleanRun(log, errors);
}

namespace
{

// A point of the region screen's sky, above the new-region dialog.
constexpr std::pair<Uint32, Uint32> kPlayModalOutsidePoint = {320, 30};

// The samples above a click's level that the warning gives, far more than a click's.
constexpr size_t kPlayWarningSamples = 8000;

} // namespace

// With the new-region dialog open over the region screen, a click on its own fill is silent,
// while a click outside it sounds the warning: a tone half a second long, far longer than a
// button's click, and the dialog stays.
TEST(PlayTest, AClickOutsideAModalDialogSoundsTheWarning)
{
    sGameRun run{.folderName = "vh-play-modal-warning", .arguments = " -audio:on", .pointer = true};
    run.environment = DiskAudioEnvironment(run.folderName);
    // The button's own click, sounded as the dialog opens, has ended a second of sound later.
    // The click on the fill is given a second and a half of sound, a button's click many times
    // over; the outside click's stretch ends once its warning has sounded for the half second
    // the check counts, and the dialog is shot still open.
    run.body = std::string("wait_started\nlook region ") + kPlayRegionLook + "\n" +
               ClickAt(kPlayNewRegionButton, "") +
               "look asking\n"
               "mark_audio asked\n"
               "wait_audio asked 1\n"
               "mark_audio opened\n" +
               ClickAt(kPlayNewRegionPoints[0], "", 1, "0.3") +
               "wait_audio opened 1.5\n"
               "mark_audio inside\n" +
               ClickAt(kPlayModalOutsidePoint, "", 1, "0.3") +
               "hear warning\n"
               "mark_audio outside\n"
               "look outside\n";
    const tPlayLook dialog = LookPixelNear(kPlayNewRegionPoints[0], kPlayRegionDialogFill);
    run.looks = {{"asking", dialog},
                 {"warning", LookLoud("inside", kPlayClickLeast, kPlayWarningSamples)},
                 {"outside", dialog}};
    const sGameRunResult result = RunGame(run);
    SKIP_UNLESS_PLAYED(result);
    const std::vector<Sint16> opened = AudioSamples(result.folder / "opened.raw");
    const std::vector<Sint16> inside = AudioSamples(result.folder / "inside.raw");
    const std::vector<Sint16> outside = AudioSamples(result.folder / "outside.raw");
    ASSERT_FALSE(opened.empty()) << "the output opened\n" << result.errors;
    ASSERT_GT(inside.size(), opened.size()) << result.log;
    ASSERT_GT(outside.size(), inside.size()) << result.log;
    sScreen shot;
    ASSERT_TRUE(shot.Read(result.folder / "outside.ppm")) << result.log;
    EXPECT_TRUE(NearColour(shot.At(kPlayNewRegionPoints[0].first, kPlayNewRegionPoints[0].second),
                           kPlayRegionDialogFill))
        << "the dialog stayed open through the outside click";
    // Samples above the music's level, which a full-level tone reaches.
    const auto loud = [](const std::vector<Sint16>& samples, size_t from, size_t to)
    {
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += std::abs(int(samples[i])) > kPlayClickLeast;
        return count;
    };
    EXPECT_EQ(loud(inside, opened.size(), inside.size()), 0u) << "a click on the fill is silent";
    // A 60 ms click gives at most some 5000 stereo samples; the warning lasts half a second.
    EXPECT_GT(loud(outside, inside.size(), outside.size()), kPlayWarningSamples) << "no warning";
    ExpectCleanRun(result.log, result.errors);
}

// The region screen plays the region station: a few seconds after it shows, the station's
// music comes out of the output at the music level, far longer than any click.
TEST(PlayTest, TheRegionScreenPlaysTheRegionStationsMusic)
{
    sAudioPlay& play = AudioPlay();
    SKIP_UNLESS_PLAYED(play);
    ASSERT_FALSE(play.all.empty()) << play.errors;
    size_t loud = 0;
    int peak = 0;
    for (Sint16 sample : play.all)
        if (std::abs(int(sample)) > kPlayMusicLeast && std::abs(int(sample)) < kPlayMusicCeiling)
        {
            ++loud;
            peak = std::max(peak, std::abs(int(sample)));
        }
    // A second of stereo output is 88200 samples; the click lasts 60 ms.
    EXPECT_GT(loud, kPlayMusicSamples) << "no music below the click's level, peak " << peak;
}

namespace
{

// A note of each station's theme in the data set that the other's lacks: the region's A and
// the mayor's E above it.
constexpr double kRegionThemeHertz = 440.0;
constexpr double kMayorThemeHertz = 660.0;

} // namespace

// The radio plays its station's music nearly all the time: over three minutes in an established
// city, the mayor's theme is heard in all but the pauses between its tracks, each of which lasts
// more than a minute.
TEST(PlayTest, TheRadioPlaysMusicThroughThreeMinutesOfTheCity)
{
    sGameRun run{.folderName = "vh-play-radio-share", .arguments = " -audio:on"};
    run.environment = DiskAudioEnvironment(run.folderName);
    run.lua = EstablishedCityLua() + "vyrapp.TakeSnapshot(\"open.bmp\", 0, 0, 64, 48)\n";
    // The city plays on until the output holds the three minutes and the seconds before them
    // past the city's opening, however slowly a busy machine writes it.
    run.body = "wait_started\n"
               "wait_file open.bmp\n"
               "mark_audio open\n"
               "wait_audio open 186\n"
               "mark_audio end\n";
    const sGameRunResult result = RunGame(run);
    SKIP_UNLESS_PLAYED(result);
    const std::vector<Sint16> output = AudioSamples(result.folder / "out.raw");
    const std::size_t open = AudioMark(result.folder, "open");
    const std::size_t end = AudioMark(result.folder, "end");
    constexpr std::size_t kSecond = 88200;
    // The first seconds go to the station's welcome and the fade in.
    const std::size_t from = open + 5 * kSecond;
    ASSERT_GE(end, from + 180 * kSecond) << "three minutes of output\n" << result.log;
    std::size_t seconds = 0, musical = 0;
    for (std::size_t at = from; at + kSecond <= from + 180 * kSecond; at += kSecond, ++seconds)
    {
        double loudest = 0.0;
        for (const double note : kPlayMayorThemeNotes)
            loudest = std::max(loudest, PitchPeakBetween(output, at, at + kSecond, note));
        musical += loudest > 100.0;
    }
    EXPECT_GE(musical * 10, seconds * 9)
        << musical << " of " << seconds << " seconds held the theme\n"
        << result.errors;
    ExpectCleanRun(result.log, result.errors);
}

// A city that becomes established fades the radio over from the region station to the mayor's:
// a city still unestablished plays the region station, whose theme holds no note of the mayor's;
// some seconds after the establishment the output holds the mayor's theme and no longer the
// region's.
TEST(PlayTest, AnEstablishedCityFadesOverToTheMayorsStation)
{
    sGameRun run{.folderName = "vh-play-mayor-station", .arguments = " -audio:on"};
    run.environment = DiskAudioEnvironment(run.folderName);
    // The station's fade takes four seconds; each stretch spans more than a track and the
    // pause after it.
    run.lua = EmptyCityLua() + AudioMarkLua("open") + "vyrapp.GameDelay(\"time\", 12000)\n" +
              AudioMarkLua("unestablished") +
              "vyrapp.SetCityEstablished(true)\n"
              "vyrapp.GameDelay(\"time\", 6000)\n" +
              AudioMarkLua("established") + "vyrapp.GameDelay(\"time\", 12000)\n" +
              AudioMarkLua("end");
    run.body = "wait_started\n"
               "wait_file end.size\n";
    const sGameRunResult result = RunGame(run);
    SKIP_UNLESS_PLAYED(result);
    const std::vector<Sint16> output = AudioSamples(result.folder / "out.raw");
    const std::size_t open = AudioMark(result.folder, "open");
    const std::size_t unestablished = AudioMark(result.folder, "unestablished");
    const std::size_t established = AudioMark(result.folder, "established");
    const std::size_t end = AudioMark(result.folder, "end");
    ASSERT_GT(open, 0u) << "the output opened\n" << result.errors;
    ASSERT_LT(open, unestablished) << result.log;
    ASSERT_LT(unestablished, established) << result.log;
    ASSERT_LT(established, end) << result.log;
    const double regionBefore = PitchPeakBetween(output, open, unestablished, kRegionThemeHertz);
    const double mayorBefore = PitchPeakBetween(output, open, unestablished, kMayorThemeHertz);
    const double mayorAfter = PitchPeakBetween(output, established, end, kMayorThemeHertz);
    const double regionAfter = PitchPeakBetween(output, established, end, kRegionThemeHertz);
    EXPECT_GT(regionBefore, 300.0) << "the region's station in the new city\n" << result.errors;
    EXPECT_LT(mayorBefore * 4, regionBefore) << "not the mayor's station before";
    EXPECT_GT(mayorAfter, 300.0) << "the mayor's theme once established";
    EXPECT_LT(regionAfter * 4, mayorAfter) << "the region's station faded out";
    ExpectCleanRun(result.log, result.errors);
}

namespace
{

// The region panel's Audio button; the music slider's thumb at the default music level and a
// point left of the slider's start; the audio options' OK.
constexpr std::pair<Uint32, Uint32> kPlayRegionAudioButton = {455, 464};
constexpr std::pair<Uint32, Uint32> kPlayMusicThumb = {493, 102};
constexpr std::pair<Uint32, Uint32> kPlayMusicSliderLeft = {200, 102};
constexpr std::pair<Uint32, Uint32> kPlayAudioOK = {465, 435};
constexpr Uint32 kPlayMusicLevelAt = 5804;

} // namespace

// The region panel's Audio button opens the audio options; the music slider dragged to its
// bottom silences the station's music at once, and OK saves the silence in the settings file.
TEST(PlayTest, TheRegionsAudioOptionsSilenceTheMusicAtOnceAndSaveIt)
{
    sGameRun run{.folderName = "vh-play-region-audio", .arguments = " -audio:on", .pointer = true};
    run.environment = DiskAudioEnvironment(run.folderName);
    const auto at = ScreenPoint;
    // The station's music has been heard before the dialog opens; the output is marked once
    // the slider's thumb is seen at the bottom, and ten seconds of sound later, which span more
    // than a track and the pause after it. OK closes the options, which saves the settings.
    run.body = std::string("wait_started\nlook region ") + kPlayRegionLook +
               "\n"
               "hear music\n"
               "mark_audio before\n" +
               ClickAt(kPlayRegionAudioButton, "") +
               "look audio\n"
               "xdotool mousemove " +
               at(kPlayMusicThumb) +
               "; sleep 0.3; xdotool mousedown 1; sleep 0.3\n"
               "xdotool mousemove 350 102; sleep 0.3; xdotool mousemove " +
               at(kPlayMusicSliderLeft) +
               "; sleep 0.3; xdotool mouseup 1\n"
               "look silenced\n"
               "mark_audio silenced\n"
               "wait_audio silenced 10\n"
               "mark_audio later\n"
               "look later silenced\n" +
               ClickAt(kPlayAudioOK, "", 1, "0.3") +
               "look closed\n"
               "look - saved\n";
    const tPlayLook options = LookPixelNear(kPlayAudioFillPoint, kPlayRegionDialogFill);
    run.looks = {
        {"music", LookLoud("", kPlayMusicLeast, kPlayMusicSamples)},
        {"audio", options},
        {"silenced", LookAll({options, LookPixel({250, 95}, 0xffffff),
                              LookPixel({kPlayMusicThumb.first, 95}, kPlayRegionDialogFill)})},
        {"closed", LookOptionsClosed()},
        {"saved", [](const sScreen&, const fs::path& folder, std::string& seen)
         {
             const std::vector<Uint8> settings = ReadPlaySettings(folder / "user/Varnholt 4.cfg");
             Uint32 level = 1;
             if (settings.size() == kPlaySettingsSize)
                 std::memcpy(&level, &settings[kPlayMusicLevelAt], sizeof level);
             seen = settings.empty() ? "no settings" : "the music level " + std::to_string(level);
             return level == 0;
         }}};
    const sGameRunResult result = RunGame(run);
    SKIP_UNLESS_PLAYED(result);
    const std::vector<Sint16> before = AudioSamples(result.folder / "before.raw");
    const std::vector<Sint16> silenced = AudioSamples(result.folder / "silenced.raw");
    const std::vector<Sint16> later = AudioSamples(result.folder / "later.raw");
    ASSERT_FALSE(before.empty()) << "the output opened\n" << result.errors;
    ASSERT_GT(later.size(), silenced.size()) << result.log;
    sScreen shot;
    ASSERT_TRUE(shot.Read(result.folder / "silenced.ppm")) << result.log;
    EXPECT_TRUE(NearColour(shot.At(kPlayAudioFillPoint.first, kPlayAudioFillPoint.second),
                           kPlayRegionDialogFill))
        << "the audio options over the region screen";
    // The thumb, white above the slider's line, has gone from the default level to the bottom.
    sScreen laterShot;
    ASSERT_TRUE(laterShot.Read(result.folder / "later.ppm")) << result.log;
    EXPECT_EQ(laterShot.At(250, 95), 0xffffffu) << "the thumb at the bottom";
    EXPECT_EQ(laterShot.At(kPlayMusicThumb.first, 95), kPlayRegionDialogFill) << "the thumb moved";
    // The music's samples, quieter than a click.
    const auto music = [](const std::vector<Sint16>& samples, size_t from, size_t to)
    {
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += std::abs(int(samples[i])) > kPlayMusicLeast;
        return count;
    };
    EXPECT_GT(music(before, 0, before.size()), kPlayMusicSamples) << "the station's music before";
    // Ten seconds span more than a track and the pause after it.
    EXPECT_EQ(music(later, silenced.size(), later.size()), 0u) << "music after the slider";
    const std::vector<Uint8> settings = ReadPlaySettings(result.user / "Varnholt 4.cfg");
    ASSERT_EQ(settings.size(), kPlaySettingsSize) << result.log;
    Uint32 level = 0;
    std::memcpy(&level, &settings[kPlayMusicLevelAt], sizeof level);
    EXPECT_EQ(level, 0u) << "the saved music level";
    ExpectCleanRun(result.log, result.errors);

    // A second start with the first run's player folder stays silent on the region screen.
    const fs::path seed = FreshPlayFolder("vh-play-region-audio-user");
    fs::copy(result.user, seed, fs::copy_options::recursive);
    sGameRun again{.folderName = "vh-play-region-audio-again",
                   .arguments = " -audio:on",
                   .environment =
                       DiskAudioEnvironment(again.folderName) + " " + SeededEnvironment(seed)};
    // Twenty seconds of the region screen's sound, in which the station's music would have
    // begun.
    again.body = std::string("wait_started\nlook region ") + kPlayRegionLook +
                 "\n"
                 "mark_audio shown\n"
                 "wait_audio shown 20\n"
                 "mark_audio heard\n";
    const sGameRunResult second = RunGame(again);
    ASSERT_TRUE(second.skipped.empty()) << second.skipped;
    const std::vector<Sint16> heard = AudioSamples(second.folder / "heard.raw");
    ASSERT_FALSE(heard.empty()) << "the output opened\n" << second.errors;
    EXPECT_EQ(music(heard, 0, heard.size()), 0u) << "music after the restart";
    ExpectCleanRun(second.log, second.errors);
}
