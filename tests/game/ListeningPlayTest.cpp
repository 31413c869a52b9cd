// Listens to a grown city for minutes on end, as a player does: the sounds that should be heard
// there all the while, no silence, and no break of the looping sounds when the view zooms.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace play;

namespace
{
// The long listening: windows of ten seconds, and a zoom out and back in every third of them.
constexpr int kPlayListenWindows = 18;
// The data set's buildings hum and the mayor station's theme, of which any note is its music.
constexpr double kBuildingsHumHertz = 160.0;
// The grown city of the traffic runs, listened to for three minutes at the slow speed with the
// view close over the road, as a player watches it once it counts a few cars: each ten seconds
// begin with a snapshot that names the cars the city counts then, and the script's mark of the
// output written so far; in every third the view zooms out a level and back, which loads the
// view's models again.
const sGameRunResult& LongListeningRun()
{
    static const sGameRunResult result = []
    {
        sGameRun run{.folderName = "vh-play-long-listening", .arguments = " -audio:on"};
        run.environment = DiskAudioEnvironment(run.folderName);
        std::string listen;
        for (int window = 0; window <= kPlayListenWindows; ++window)
        {
            listen += AudioMarkLua("window" + std::to_string(window)) +
                      "_, cars = vyrapp.GetOccupantCount(\"Vehicle\")\n"
                      "vyrapp.TakeSnapshot(\"window" +
                      std::to_string(window) + "_\" .. tostring(cars) .. \".bmp\", 0, 0, 64, 48)\n";
            if (window == kPlayListenWindows)
                break;
            listen += window % 3 == 2 ? "vyrapp.GameDelay(\"time\", 2000)\n"
                                        "vyrapp.Zoom3()\n"
                                        "vyrapp.GameDelay(\"time\", 4000)\n"
                                        "vyrapp.Zoom4()\n"
                                        "vyrapp.GameDelay(\"time\", 4000)\n"
                                      : "vyrapp.GameDelay(\"time\", 10000)\n";
        }
        run.lua = GrownStreetLua("road") +
                  "vyrapp.SetViewTarget(\"cell\", 12, 20)\n"
                  "vyrapp.Zoom4()\n"
                  "vyrapp.ZurSpeedFast()\n" +
                  WaitForOccupantsLua("Vehicle", "cars", 2) + "vyrapp.ZurSpeedSlow()\n" + listen;
        run.body = "wait_started\n"
                   "look_seconds=" +
                   std::to_string(run.seconds / 2) + " wait_file 'window" +
                   std::to_string(kPlayListenWindows) + "_*.bmp'\n";
        return RunGame(run);
    }();
    return result;
}
const bool kLongListeningRunPrefetched = PrefetchPlay([] { LongListeningRun(); });

// The strength of a pitch on the left in each stretch of the given frames from frame `from` on,
// up to frame `to`.
std::vector<double> PitchEnvelope(const std::vector<Sint16>& stereo, std::size_t from,
                                  std::size_t to, std::size_t frames, double hertz)
{
    std::vector<double> strengths;
    for (std::size_t at = from; at + frames <= to; at += frames)
        strengths.push_back(PitchOnEachSide(stereo, 2 * at, 2 * (at + frames), hertz).first);
    return strengths;
}

} // namespace

// Three minutes in a grown city, as a player listens to it: in every ten seconds the buildings
// hum, the mayor's station plays its music and, while the city has cars on its road, they whine;
// the output never falls silent, not for 20 ms; and the hum, a loop that follows the player's
// pause, runs on through every zoom, where it once broke off while the view loaded its models.
TEST(PlayTest, ThreeMinutesInAGrownCityKeepEverySoundTheyShouldHave)
{
    const sGameRunResult& play = LongListeningRun();
    SKIP_UNLESS_PLAYED(play);
    const std::vector<Sint16> output = AudioSamples(play.folder / "out.raw");
    // Where each window begins in the output, and the cars the city counted then.
    std::vector<std::size_t> at;
    std::vector<unsigned> cars(kPlayListenWindows + 1, 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(play.folder))
    {
        int window = -1;
        unsigned count = 0;
        if (std::sscanf(entry.path().filename().string().c_str(), "window%d_%u.bmp", &window,
                        &count) == 2 &&
            window >= 0 && window <= kPlayListenWindows)
            cars[window] = count;
    }
    for (int window = 0; window <= kPlayListenWindows; ++window)
        at.push_back(AudioMark(play.folder, "window" + std::to_string(window)));
    ASSERT_GT(at.front(), 0u) << "the output opened\n" << play.errors;
    for (int window = 0; window < kPlayListenWindows; ++window)
    {
        SCOPED_TRACE(testing::Message() << "window " << window << ", " << cars[window] << " to "
                                        << cars[window + 1] << " cars");
        ASSERT_GT(at[window + 1], at[window] + 5 * 44100 * 2) << play.log;
        EXPECT_GT(PitchPeakBetween(output, at[window], at[window + 1], kBuildingsHumHertz), 200.0)
            << "the hum";
        if (cars[window] > 0 && cars[window + 1] > 0)
            EXPECT_GT(PitchPeakBetween(output, at[window], at[window + 1], kCarWhineHertz), 300.0)
                << "the cars";
        double music = 0.0;
        for (const double note : kPlayMayorThemeNotes)
            music = std::max(music, PitchPeakBetween(output, at[window], at[window + 1], note));
        EXPECT_GT(music, 300.0) << "the music";
    }
    const std::size_t listen = at.front();
    const std::size_t listened = at.back();
    // Both channels at exactly 0 for longer than 20 ms is a hole in the sound.
    std::size_t run = 0, longest = 0, end = 0;
    for (std::size_t frame = listen / 2; frame < listened / 2; ++frame)
    {
        run = output[2 * frame] == 0 && output[2 * frame + 1] == 0 ? run + 1 : 0;
        if (run > longest)
            longest = run, end = frame;
    }
    EXPECT_LE(longest, 882u) << "silent from second " << double(end - longest - listen / 2) / 44100;
    // The hum's tone fades over each of its four seconds, so near its end it is weak anyway,
    // and the other sounds beat against it there: the strength of one 40 ms stretch leaps and
    // dips. A break is a fall to nothing, held for 120 ms, from a strength near its peak: the
    // strengths are taken three stretches at a time.
    const std::vector<double> stretches =
        PitchEnvelope(output, listen / 2, listened / 2, 1764, kBuildingsHumHertz);
    std::vector<double> hum;
    for (std::size_t i = 2; i < stretches.size(); ++i)
        hum.push_back((stretches[i - 2] + stretches[i - 1] + stretches[i]) / 3.0);
    const double peak = hum.empty() ? 0.0 : *std::max_element(hum.begin(), hum.end());
    for (std::size_t i = 3; i < hum.size(); ++i)
        EXPECT_FALSE(hum[i] < 0.1 * hum[i - 3] && hum[i - 3] > 0.3 * peak)
            << "the hum broke off at second " << double(i) * 0.04;
    ExpectCleanRun(play.log, play.errors);
}
