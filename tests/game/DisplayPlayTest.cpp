// Plays the game on desktops larger than the 640 x 480 the other runs use: the region screen and
// a city inside a window of the desktop's size, and a display that goes away while a city is
// open.

#include "app/VYRRecordFields.h"
#include "tests/game/PlaySteps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace play;

namespace
{

// Where the graphic options block of the preferences keeps the screen's width and height.
constexpr Uint32 kPlayScreenWidthAt = 3852 + 16;

// A run on a display of the size: the region screen once its panel is up, then the city the
// script opens a few seconds later, with its control bar.
struct sDesktopPlay
{
    sGameRunResult run;
    sScreen region;
    sScreen city;
    bool read = false;
    Uint32 savedWidth = 0, savedHeight = 0;
};

sDesktopPlay RunOnDesktop(const std::string& screen)
{
    sGameRun run{.folderName = "vh-play-desktop-" + screen, .screen = screen};
    run.windowed = false;
    run.lua = "vyrapp.GameDelay(\"time\", 6000)\n"
              "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
              "vyrapp.GameDelay(\"time\", 1000)\n";
    // The region's tiles show in the middle once the splash has gone; the city is shot once its
    // control bar and its ground show.
    run.body = "look region\n"
               "look city\n";
    run.looks = {{"region",
                  [](const sScreen& shot, const fs::path&, std::string& seen)
                  {
                      const Uint32 panel = shot.At(100, shot.height - 40);
                      const Uint32 middle = shot.At(shot.width / 2, shot.height / 2);
                      seen =
                          "the panel's place in " + Hex(panel) + ", the middle in " + Hex(middle);
                      return panel == kPlayPanelFill && Grassy(middle);
                  }},
                 {"city", [](const sScreen& shot, const fs::path&, std::string& seen)
                  {
                      const Uint32 bar = shot.At(6, shot.height - 50);
                      const Uint32 panel = shot.At(100, shot.height - 40);
                      const Uint32 ground = shot.At(shot.width / 2, shot.height * 2 / 5);
                      seen = "the bar's place in " + Hex(bar) + ", the panel's in " + Hex(panel) +
                             ", the ground's in " + Hex(ground);
                      return bar == kPlayBarFill && panel != kPlayPanelFill && Grassy(ground);
                  }}};
    sDesktopPlay play;
    play.run = RunGame(run);
    if (!play.run.skipped.empty())
        return play;
    play.read = play.region.Read(play.run.folder / "region.ppm") &&
                play.city.Read(play.run.folder / "city.ppm");
    const std::vector<Uint8> settings = ReadPlaySettings(play.run.user / "Varnholt 4.cfg");
    if (settings.size() == kPlaySettingsSize)
    {
        play.savedWidth = VYRGetUint32LE(&settings[kPlayScreenWidthAt]);
        play.savedHeight = VYRGetUint32LE(&settings[kPlayScreenWidthAt + 4]);
    }
    return play;
}

// The columns of the row that hold the colour.
Uint32 CountOnRow(const sScreen& screen, Uint32 y, Uint32 colour)
{
    Uint32 count = 0;
    for (Uint32 x = 0; x < screen.width; ++x)
        count += screen.At(x, y) == colour;
    return count;
}

} // namespace

// A first start on a desktop of 1024 x 768 or 1920 x 1080 opens the full screen at the desktop's
// size, shows the region screen with its panel at the bottom left and, once a city is open, the
// city with its control bar there; the settings keep the size for the next start.
TEST(DisplayPlayTest, TheRegionScreenAndACityShowInsideLargerDesktops)
{
    const struct
    {
        const char* screen;
        Uint32 width, height;
    } cases[] = {{"1024x768x24", 1024, 768}, {"1920x1080x24", 1920, 1080}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.screen);
        const sDesktopPlay play = RunOnDesktop(c.screen);
        SKIP_UNLESS_PLAYED(play.run);
        ASSERT_TRUE(play.read) << play.run.log << play.run.errors;
        const std::string opened = "opens the full screen of " + std::to_string(c.width) + " x " +
                                   std::to_string(c.height) + " x 32";
        EXPECT_NE(play.run.log.find(opened), std::string::npos) << play.run.log;

        ASSERT_EQ(play.region.width, c.width);
        ASSERT_EQ(play.region.height, c.height);
        EXPECT_EQ(play.region.At(100, c.height - 40), kPlayPanelFill);
        EXPECT_GT(CountOnRow(play.region, c.height - 40, kPlayPanelFill), 100u)
            << "the panel along the bottom";
        EXPECT_TRUE(Grassy(play.region.At(c.width / 2, c.height / 2)))
            << std::hex << play.region.At(c.width / 2, c.height / 2) << ": the region's tiles";

        ASSERT_EQ(play.city.width, c.width);
        EXPECT_EQ(play.city.At(6, c.height - 50), kPlayBarFill);
        EXPECT_GT(CountOnRow(play.city, c.height - 50, kPlayBarFill), 100u)
            << "the control bar along the bottom";
        EXPECT_NE(play.city.At(100, c.height - 40), kPlayPanelFill) << "the region's panel went";
        EXPECT_TRUE(Grassy(play.city.At(c.width / 2, c.height * 2 / 5))) << "the city's ground";

        EXPECT_EQ(play.savedWidth, c.width);
        EXPECT_EQ(play.savedHeight, c.height);
        ExpectCleanRun(play.run.log, play.run.errors);
    }
}

// The X server ends while a city with a road is open: the game saves the city through its
// temporary file, says so, and ends by itself with exit code 1, without a fault.
TEST(DisplayPlayTest, ADisplayThatGoesAwayEndsTheGameWithTheCitySaved)
{
    sGameRun run{.folderName = "vh-play-display-gone", .screen = "1024x768x24"};
    run.lua = EmptyCityLua() + "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                               "io.open(\"placed.go\", \"w\"):close()\n";
    // The display's runner is the script's parent; its X server is the runner's other child.
    // The server goes once the road is placed, and the game's end is waited for.
    run.body = "wait_file placed.go\n"
               "wait_city city\n"
               "server=$(ps -o pid=,comm= --ppid $PPID | awk '$2 == \"Xvfb\" { print $1 }')\n"
               "[ -n \"$server\" ] && kill $server\n"
               "wait_gone\n"
               "touch \"$folder/gone.txt\"\n";
    const sGameRunResult ran = RunGame(run);
    SKIP_UNLESS_PLAYED(ran);
    EXPECT_TRUE(fs::exists(ran.folder / "gone.txt")) << "the game ended by itself\n" << ran.errors;
    EXPECT_EQ(std::atoi(ReadAll(ran.folder / "exit.txt").c_str()), 1) << ran.errors;
    const fs::path city = ran.user / "Regions" / "Varnholt" / "City - New City.vyr";
    ASSERT_TRUE(fs::exists(city)) << ran.log;
    EXPECT_GT(fs::file_size(city), 0u);
    EXPECT_NE(ran.errors.find("The display went away"), std::string::npos) << ran.errors;
    EXPECT_NE(ran.log.find("The display went away; the city was saved to"), std::string::npos)
        << ran.log;
    EXPECT_EQ(ran.errors.find("Sanitizer"), std::string::npos) << ran.errors;
    EXPECT_EQ(ran.errors.find("Exception report"), std::string::npos) << ran.errors;
    EXPECT_EQ(ErrorLines(ran.log), std::vector<std::string>()) << ran.log;
}
