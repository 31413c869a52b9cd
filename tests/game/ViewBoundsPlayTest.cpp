// Plays the city view's boundary: however far beyond the city the view stood, the player's drag
// leaves a share of the city's ground in view, for cities of each size on the screens players
// use, in every rotation and at every zoom.

#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using namespace play;

namespace
{

// A city of each size on a screen of each size players use: in each rotation and at each zoom
// the script puts the view's centre beyond one of the city's four sides, each side in turn so
// that every zoom and every rotation meets all four, and the player drags the view up with the
// right button; the drag brings the centre back over the city. The screen is taken after each
// drag at a quarter of its size.
struct sViewShareRun
{
    const char* size;
    Uint32 cells;
    const char* screen;
};
constexpr sViewShareRun kViewShareRuns[] = {
    {"small", 64, "1024x768x24"},  {"medium", 128, "1024x768x24"},  {"large", 256, "1024x768x24"},
    {"small", 64, "1920x1080x24"}, {"medium", 128, "1920x1080x24"}, {"large", 256, "1920x1080x24"},
};
constexpr int kViewShareSteps = 4 * 6;

// The ground's area on the screen, in pixels, of a city of that many world units on a side,
// seen at the zoom (5 is level 4 drawn twice as large).
double ViewShareCityPixels(double extent, int zoom)
{
    constexpr double kCellPixels[5] = {8, 16, 32, 73, 146};
    constexpr double kPitch[5] = {0.52359879, 0.61086524, 0.69813168, 0.78539819, 0.78539819};
    const int level = std::min(zoom, 4);
    const double pixelsPerUnit = kCellPixels[level] * (zoom == 5 ? 2.0 : 1.0) / 20.905;
    return extent * extent * pixelsPerUnit * pixelsPerUnit * std::sin(kPitch[level]);
}

// The share of the city's ground a screen of the full size shows at the step's zoom, taken in
// every `sample`th pixel each way: of the view outside the control bar with its panels and the
// minimap in the lower left, or of the whole city's ground where it would fill less.
double ViewShareShown(const sScreen& shot, Uint32 sample, const sViewShareRun& share, int step)
{
    const Uint32 width = shot.width * sample, height = shot.height * sample;
    const Uint32 barRight = 640 / sample, barTop = (height - 190) / sample;
    const double viewPixels = double(width) * height - 640.0 * 190.0;
    const int zoom = (step - 1) % 6;
    size_t grass = 0;
    for (Uint32 y = 0; y < shot.height; ++y)
        for (Uint32 x = 0; x < shot.width; ++x)
            if (!(x < barRight && y >= barTop))
                grass += Grassy(shot.At(x, y));
    return double(sample) * sample * static_cast<double>(grass) /
           std::min(viewPixels, ViewShareCityPixels(share.cells * 16.0, zoom));
}

const sGameRunResult& ViewShareRun(size_t index)
{
    static sGameRunResult results[std::size(kViewShareRuns)];
    static std::once_flag once[std::size(kViewShareRuns)];
    std::call_once(
        once[index],
        [index]
        {
            const sViewShareRun& share = kViewShareRuns[index];
            sGameRun run{.folderName = "vh-play-view-share-" + std::to_string(index),
                         .environment = kPlayQuietEnvironment,
                         .pointer = true,
                         .screen = share.screen,
                         .seconds = 600};
            const std::string world = std::to_string(share.cells * 16);
            run.lua = "vyrapp.LoadCity(\"\", \"" + std::string(share.size) +
                      "\", \"empty\")\n"
                      "vyrapp.GameDelay(\"time\", 1500)\n"
                      // Where the new city's view looks as it opens.
                      "do\n"
                      "  local _, x, _, z = vyrapp.GetViewTarget()\n"
                      "  vyrapp.TakeSnapshot(\"opened_\" .. math.floor(x + 0.5) .. \"_\" .. "
                      "math.floor(z + 0.5) .. \".bmp\", 0, 0, 8, 8)\n"
                      "end\n"
                      "local extent = " +
                      world +
                      "\n"
                      "local step = 0\n"
                      "for rotation = 0, 3 do\n"
                      "  for zoom = 0, 5 do\n"
                      "    vyrapp[\"Zoom\" .. zoom]()\n"
                      "    local side = (rotation + zoom) % 4 + 1\n"
                      "    do\n"
                      "      local x, z = extent / 2, extent / 2\n"
                      "      if side == 1 then x = -extent / 3\n"
                      "      elseif side == 2 then x = extent * 4 / 3\n"
                      "      elseif side == 3 then z = -extent / 3\n"
                      "      else z = extent * 4 / 3 end\n"
                      "      vyrapp.SetViewTarget(\"point\", x, 0, z)\n"
                      "      vyrapp.GameDelay(\"frames\", 3)\n"
                      "      step = step + 1\n"
                      "      vyrapp.TakeSnapshot(\"ready_\" .. step .. \".bmp\", 0, 0, "
                      "8, 8)\n"
                      "      while not io.open(\"go_\" .. step) do coroutine.yield() end\n"
                      "    end\n"
                      "  end\n"
                      "  vyrapp.RotateCW()\n"
                      "end\n";
            // A busy machine may lose a drag, or still be bringing the view
            // back when the screen is taken: the player drags again until the
            // view has come back, and its screen is kept at a quarter of its size.
            run.body = "dragged() {\n"
                       "  xdotool mousemove $((W / 2)) $((H / 2)); sleep 0.2\n"
                       "  xdotool mousedown 3; sleep 0.2\n"
                       "  xdotool mousemove $((W / 2)) $((H / 2 - 160)); sleep 0.5\n"
                       "  xdotool mouseup 3\n"
                       "  within 8 judged edge_$1 share_$1\n"
                       "}\n"
                       "for k in $(seq 1 " +
                       std::to_string(kViewShareSteps) +
                       "); do\n"
                       "  wait_file \"ready_$k.bmp\"\n"
                       "  kill -0 $pid 2>/dev/null || break\n"
                       "  await edge_$k \"the city's ground after the drag\" dragged "
                       "$k\n"
                       "  convert \"$folder/edge_$k.ppm\" -sample 25% "
                       "\"$folder/edge_$k.ppm\"\n"
                       "  touch \"$folder/go_$k\"\n"
                       "done\n";
            for (int step = 1; step <= kViewShareSteps; ++step)
                run.looks["share_" + std::to_string(step)] =
                    [&share, step](const sScreen& shot, const fs::path&, std::string& seen)
                {
                    const double shown = ViewShareShown(shot, 1, share, step);
                    seen = std::to_string(int(shown * 100)) + " percent of the city's ground";
                    return shown >= 0.1;
                };
            results[index] = RunGame(run);
        });
    return results[index];
}
const bool kViewShareRunsPrefetched = []
{
    for (size_t i = 0; i < std::size(kViewShareRuns); ++i)
        PrefetchPlay([i] { ViewShareRun(i); });
    return true;
}();

class ViewSharePlayTest : public ::testing::TestWithParam<size_t>
{
};

std::string ViewShareRunName(const ::testing::TestParamInfo<size_t>& info)
{
    const sViewShareRun& share = kViewShareRuns[info.param];
    unsigned width = 0;
    unsigned height = 0;
    std::sscanf(share.screen, "%ux%u", &width, &height);
    return std::string(share.size) + "CityAt" + std::to_string(width) + "By" +
           std::to_string(height);
}

} // namespace

// However far beyond the city the view stood, after the player's drag, in every rotation and at
// every zoom, a tenth or more of the view outside the control bar and its panels shows the
// city's ground, or a tenth or more of the whole city's ground where the city would fill less
// than the view.
TEST_P(ViewSharePlayTest, TheViewShowsAShareOfTheCitysGroundAfterEveryDrag)
{
    const sViewShareRun& share = kViewShareRuns[GetParam()];
    const sGameRunResult& run = ViewShareRun(GetParam());
    SKIP_UNLESS_PLAYED(run);
    double least = 1.0;
    int leastStep = 0;
    for (int step = 1; step <= kViewShareSteps; ++step)
    {
        const int zoom = (step - 1) % 6, rotation = (step - 1) / 6;
        SCOPED_TRACE(testing::Message()
                     << share.size << " city on " << share.screen << ", rotation " << rotation
                     << ", zoom " << zoom << ", side " << (rotation + zoom) % 4 + 1);
        sScreen shot;
        ASSERT_TRUE(shot.Read(run.folder / ("edge_" + std::to_string(step) + ".ppm")))
            << "step " << step << "\n"
            << run.log;
        const double shown = ViewShareShown(shot, 4, share, step);
        EXPECT_GE(shown, 0.1);
        if (shown < least)
            least = shown, leastStep = step;
    }
    // The drags reach the city's edges: the least share is not that of a view held in the
    // middle.
    EXPECT_LT(least, 0.9) << "at step " << leastStep;
    ExpectCleanRun(run.log, run.errors);
}

// A city founded on a tile of any size opens with its view on the middle of the city.
TEST_P(ViewSharePlayTest, ANewCityOpensWithItsViewOnItsMiddle)
{
    const sViewShareRun& share = kViewShareRuns[GetParam()];
    const sGameRunResult& run = ViewShareRun(GetParam());
    SKIP_UNLESS_PLAYED(run);
    const std::vector<std::string> opened = PlayFilesStarting(run.folder, "opened_");
    ASSERT_EQ(opened.size(), 1u) << run.log;
    int x = -1;
    int z = -1;
    ASSERT_EQ(std::sscanf(opened[0].c_str(), "opened_%d_%d.bmp", &x, &z), 2) << opened[0];
    // Within a cell of the middle.
    const int middle = static_cast<int>(share.cells) * 16 / 2;
    EXPECT_NEAR(x, middle, 16) << share.size << " city";
    EXPECT_NEAR(z, middle, 16) << share.size << " city";
}

INSTANTIATE_TEST_SUITE_P(CitiesAndScreens, ViewSharePlayTest,
                         ::testing::Range(size_t{0}, std::size(kViewShareRuns)), ViewShareRunName);
