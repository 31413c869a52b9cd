// Plays the built game: starts it on a virtual display with the data set the build wrote and a
// user folder of its own, looks at the screen, and quits it.

#include "util/PXTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A screenshot as 24-bit pixels, read from the portable pixmap the screenshot tool writes.
struct sScreen
{
    Uint32 width = 0;
    Uint32 height = 0;
    std::vector<Uint32> pixels;

    bool Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        Uint32 largest = 0;
        in >> magic >> width >> height >> largest;
        in.get();
        if (magic != "P6" || largest != 255 || !width || !height)
            return false;
        std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 3);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!in)
            return false;
        for (size_t i = 0; i < bytes.size(); i += 3)
            pixels.push_back(Uint32{bytes[i]} << 16 | Uint32{bytes[i + 1]} << 8 | bytes[i + 2]);
        return true;
    }
    Uint32 At(Uint32 x, Uint32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The colour as the screenshot tool writes a pixel's hexadecimal value.
std::string Hex(Uint32 colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", colour & 0xffffff);
    return text;
}

// The stand-in boxes of buildings without models of their own: the data set's tan, lighter on
// the roofs and darker on the walls turned from the light.
bool BoxTan(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > g && g > b && r - b >= 30 && r >= 0x60;
}

// The leak check's options for a run in the folder: the desktop bus library that the window
// system's layer loads keeps a buffer to the end of the process, which is let through on top of
// the suppressions already given.
std::string PlayLeakOptions(const fs::path& folder)
{
    std::string suppressions = "leak:libdbus-1.so\n";
    std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    const std::string given = "suppressions=";
    if (const size_t at = leakOptions.find(given); at != std::string::npos)
    {
        const size_t end = leakOptions.find(':', at);
        suppressions += ReadAll(leakOptions.substr(at + given.size(), end - at - given.size()));
        leakOptions.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    std::ofstream(folder / "leaks.supp") << suppressions;
    if (!leakOptions.empty() && leakOptions.back() != ':')
        leakOptions += ':';
    return leakOptions + given + (folder / "leaks.supp").string();
}

// One run of the game, shared by the tests that look at it.
struct sPlay
{
    bool ran = false;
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
constexpr Uint32 kPlayPanelFill = 0x2e402c;

// Where the pointer goes in the run that points: the middle of the region's first tile, which
// lies at the top of the centred view of the 8 x 8 tile region; and the button of the balloon
// that the click opens over the tile, on its caption "Found a city".
constexpr Uint32 kPlayTileX = 310;
constexpr Uint32 kPlayTileY = 160;
constexpr Uint32 kPlayButtonX = 220;
constexpr Uint32 kPlayButtonY = 137;
// The region screen's Quit button, and the area above it where its tip shows in the tips' pale
// yellow.
constexpr Uint32 kPlayRegionQuitX = 376;
constexpr Uint32 kPlayRegionQuitY = 451;
constexpr Uint32 kPlayTipFill = 0xffffe0;

// In the city: the control bar's Mayor button, and in the naming dialog it opens over the view,
// the mayor's field, the Found button and two points of the dialog's fill; the names typed.
constexpr Uint32 kPlayMayorX = 139;
constexpr Uint32 kPlayMayorY = 450;
constexpr Uint32 kPlayMayorFieldX = 365;
constexpr Uint32 kPlayMayorFieldY = 179;
constexpr Uint32 kPlayFoundX = 317;
constexpr Uint32 kPlayFoundY = 242;
constexpr Uint32 kPlayDialogFill = 0xfaf6dc;
constexpr std::pair<Uint32, Uint32> kPlayDialogPoints[] = {{180, 200}, {460, 265}};
constexpr const char* kPlayCityName = "Ostwald";
constexpr const char* kPlayMayorName = "Ann";
// The city panel's Quit button, and in the quit question it opens in the middle of the screen,
// the button that quits without saving and two points of the question's fill.
constexpr Uint32 kPlayQuitX = 47;
constexpr Uint32 kPlayQuitY = 410;
constexpr Uint32 kPlayQuitAnswerX = 326;
constexpr Uint32 kPlayQuitAnswerY = 220;
constexpr Uint32 kPlayQuestionFill = 0xe8ecf4;
constexpr std::pair<Uint32, Uint32> kPlayQuestionPoints[] = {{480, 180}, {200, 200}};

sPlay& Play(ePlayRun run = ePlayRun::kPlain)
{
    static sPlay plain;
    static sPlay pointing;
    static sPlay intro;
    const bool point = run == ePlayRun::kPoint;
    sPlay& play = run == ePlayRun::kPlain ? plain : point ? pointing : intro;
    if (play.ran || !play.skipped.empty())
        return play;
    std::vector<const char*> tools = {"xvfb-run", "xauth", "import", "convert"};
    if (run != ePlayRun::kPlain)
        tools.push_back("xdotool");
    for (const char* tool : tools)
        if (!OnPath(tool))
        {
            play.skipped = std::string(tool) + " is not installed";
            return play;
        }
    const char* tmp = std::getenv("TMPDIR");
    play.folder = fs::path(tmp && *tmp ? tmp : "/tmp") /
                  (run == ePlayRun::kPlain ? "vh-play" : point ? "vh-play-point" : "vh-play-intro");
    fs::remove_all(play.folder);
    play.user = play.folder / "user";
    fs::create_directories(play.user);
    // The start-up is through once the nation has copied the region to the player's folder.
    // The intro run looks at the screen half a second after its first clip appears, presses
    // Escape and waits for the splash; every run then waits for the region screen's panel and
    // gives the screen a moment to draw. SIGTERM ends the run through the game's quit.
    const fs::path script = play.folder / "play.sh";
    // net_command sends a request to the game's net command port and writes the reply to a
    // file; the pointing run has the port open and asks its city's name in both forms.
    std::ofstream(script) << "#!/bin/bash\n"
                             "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
                             "net_command() {\n"
                             "  { exec 3<>/dev/tcp/127.0.0.1/50020; } 2>/dev/null || return 1\n"
                             "  printf '%b' \"$1\" >&3\n"
                             "  cat <&3 >\"$2\"\n"
                             "  exec 3<&- 3>&-\n"
                             "  [ -s \"$2\" ]\n"
                             "}\n"
                             "net=\"\"; [ \"$4\" = point ] && net=-NetCommandGenerator:on\n"
                             "intro=-intro:off; [ \"$4\" = intro ] && intro=-intro:on\n"
                             "\"$game\" -AllowMultipleInstances $net \"-UserDir:$user\" \"-KWLog:$folder/log.txt,all\" "
                             "$intro >\"$folder/stderr.txt\" 2>&1 &\n"
                             "pid=$!\n"
                             "i=0\n"
                             "while [ ! -f \"$user/Regions/Varnholt/config.bmp\" ] && [ $i -lt 240 ]; do\n"
                             "  kill -0 $pid 2>/dev/null || break\n"
                             "  sleep 0.5; i=$((i + 1))\n"
                             "done\n"
                             "pixel() { convert \"$folder/$1.ppm\" -crop 1x1+$2+$3 -format '%[hex:p{0,0}]' info:; }\n"
                             "if [ \"$4\" = intro ]; then\n"
                             "  j=0\n"
                             "  while [ $j -lt 150 ]; do\n"
                             "    import -window root -depth 8 \"$folder/clip.ppm\"\n"
                             "    [ \"$(pixel clip 320 240)\" != 000000 ] && break\n"
                             "    sleep 0.1; j=$((j + 1))\n"
                             "  done\n"
                             "  sleep 0.5\n"
                             "  import -window root -depth 8 \"$folder/clip.ppm\"\n"
                             "  xdotool key Escape\n"
                             "  j=0\n"
                             "  while [ $j -lt 40 ]; do\n"
                             "    import -window root -depth 8 \"$folder/splash.ppm\"\n"
                             "    [ \"$(pixel splash $5 $6)\" = $7 ] && break\n"
                             "    sleep 0.25; j=$((j + 1))\n"
                             "  done\n"
                             "fi\n"
                             // A loaded machine takes a while to show the region screen after
                             // the splash, and to draw everything on it.
                             "j=0\n"
                             "while [ $j -lt 90 ]; do\n"
                             "  import -window root -depth 8 \"$folder/screen.ppm\"\n"
                             "  [ \"$(pixel screen 100 440)\" = " + Hex(kPlayPanelFill) + " ] && break\n"
                             "  sleep 0.5; j=$((j + 1))\n"
                             "done\n"
                             "sleep 3\n"
                             "import -window root -depth 8 \"$folder/screen.ppm\"\n"
                             "if [ \"$4\" != point ]; then\n"
                             "  (exec 3<>/dev/tcp/127.0.0.1/50020) 2>/dev/null && touch \"$folder/port.txt\"\n"
                             "fi\n"
                             "if [ \"$4\" = point ]; then\n"
                             // The tip shows about 0.75 s after the pointer comes to rest and
                             // goes 1.5 s later.
                             "  xdotool mousemove " + std::to_string(kPlayRegionQuitX - 6) + " " +
                                 std::to_string(kPlayRegionQuitY - 11) + "; sleep 0.3\n"
                             "  xdotool mousemove " + std::to_string(kPlayRegionQuitX) + " " +
                                 std::to_string(kPlayRegionQuitY) + "; sleep 0.2\n"
                             "  import -window root -depth 8 \"$folder/tip-early.ppm\"; sleep 1.3\n"
                             "  import -window root -depth 8 \"$folder/tip-shown.ppm\"; sleep 2.5\n"
                             "  import -window root -depth 8 \"$folder/tip-gone.ppm\"\n"
                             "  xdotool mousemove $5 $(($6 - 10)); sleep 0.5\n"
                             "  xdotool mousemove $5 $6; sleep 1.5\n"
                             "  import -window root -depth 8 \"$folder/hovered.ppm\"\n"
                             "  xdotool click 1; sleep 1.5\n"
                             "  import -window root -depth 8 \"$folder/balloon.ppm\"\n"
                             "  xdotool mousemove $7 $8; sleep 0.5; xdotool click 1; sleep 2\n"
                             // The city takes longer to open on a loaded machine: its ground is
                             // waited for.
                             "  j=0\n"
                             "  while import -window root -depth 8 \"$folder/opened.ppm\" && [ $j -lt 40 ] && "
                             "[ \"$(convert \"$folder/opened.ppm\" -crop 1x1+320+150 -format '%[fx:g>r+0.06 && g>b+0.06]' info:)\" != 1 ]; do\n"
                             "    sleep 0.5; j=$((j + 1))\n"
                             "  done\n"
                             // The Mayor button opens the naming dialog over the view: a click
                             // in the mayor's field and Tab select the city's name, which the
                             // city's new name replaces; Tab goes on to the mayor's field.
                             "  xdotool mousemove " + std::to_string(kPlayMayorX) + " " +
                                 std::to_string(kPlayMayorY) + " click 1\n"
                             "  j=0\n"
                             "  while import -window root -depth 8 \"$folder/naming.ppm\" && [ $j -lt 20 ] && "
                             "[ \"$(pixel naming " + std::to_string(kPlayDialogPoints[0].first) + " " +
                                 std::to_string(kPlayDialogPoints[0].second) + ")\" != " +
                                 Hex(kPlayDialogFill) + " ]; do\n"
                             "    sleep 0.5; j=$((j + 1))\n"
                             "  done\n"
                             "  xdotool mousemove " + std::to_string(kPlayMayorFieldX) + " " +
                                 std::to_string(kPlayMayorFieldY) + " click 1; sleep 0.3\n"
                             "  xdotool key Tab; sleep 0.3; xdotool type --delay 50 " + kPlayCityName + "; sleep 0.3\n"
                             "  xdotool key Tab; sleep 0.3; xdotool type --delay 50 " + kPlayMayorName + "; sleep 1\n"
                             "  import -window root -depth 8 \"$folder/naming.ppm\"\n"
                             "  xdotool mousemove " + std::to_string(kPlayFoundX) + " " +
                                 std::to_string(kPlayFoundY) + " click 1; sleep 1\n"
                             // A loaded machine takes a while to found the city and draw the
                             // view again where the dialog was.
                             "  j=0\n"
                             "  while import -window root -depth 8 \"$folder/named.ppm\" && [ $j -lt 40 ] && "
                             "[ \"$(pixel named " + std::to_string(kPlayDialogPoints[1].first) + " " +
                                 std::to_string(kPlayDialogPoints[1].second) + ")\" = " +
                                 Hex(kPlayDialogFill) + " ]; do\n"
                             "    sleep 0.5; j=$((j + 1))\n"
                             "  done\n"
                             "  i=0\n"
                             "  until net_command 'GetCityName\\n' \"$folder/name.txt\" || [ $i -ge 60 ]; do\n"
                             "    sleep 0.5; i=$((i + 1))\n"
                             "  done\n"
                             "  net_command 'POST / HTTP/1.1\\r\\nHost: 127.0.0.1:50020\\r\\n"
                             "User-Agent: curl/7.88.1\\r\\nAccept: */*\\r\\nContent-Length: 15\\r\\n"
                             "Content-Type: application/x-www-form-urlencoded\\r\\n\\r\\ncmd=GetCityName' "
                             "\"$folder/post.txt\"\n"
                             // The panel's Quit button asks first; the answer quits the game,
                             // which is waited for.
                             "  xdotool mousemove " + std::to_string(kPlayQuitX) + " " +
                                 std::to_string(kPlayQuitY) + "; sleep 0.5; xdotool click 1\n"
                             "  j=0\n"
                             "  while import -window root -depth 8 \"$folder/quitting.ppm\" && [ $j -lt 20 ] && "
                             "[ \"$(pixel quitting " + std::to_string(kPlayQuestionPoints[0].first) + " " +
                                 std::to_string(kPlayQuestionPoints[0].second) + ")\" != " +
                                 Hex(kPlayQuestionFill) + " ]; do\n"
                             "    sleep 0.5; j=$((j + 1))\n"
                             "  done\n"
                             "  xdotool mousemove " + std::to_string(kPlayQuitAnswerX) + " " +
                                 std::to_string(kPlayQuitAnswerY) + "; sleep 0.5; xdotool click 1\n"
                             "  j=0\n"
                             "  while kill -0 $pid 2>/dev/null && [ $j -lt 60 ]; do\n"
                             "    sleep 0.5; j=$((j + 1))\n"
                             "  done\n"
                             "fi\n"
                             "kill -TERM $pid 2>/dev/null\n"
                             "wait $pid\n"
                             "echo $? >\"$folder/exit.txt\"\n";
    // The game draws through SDL's X11 driver on the virtual display, whose one mode is the
    // size the game's window takes on a first start.
    const std::string leakOptions = PlayLeakOptions(play.folder);
    const std::string command =
        "cd '" + play.folder.string() + "' && SDL_VIDEODRIVER=x11 " +
        "LSAN_OPTIONS='" + leakOptions + "' "
        "timeout 300 xvfb-run -a -s '-screen 0 640x480x24' bash '" + script.string() + "' '" +
        VH_GAME_PROGRAM + "' '" + play.user.string() + "' '" + play.folder.string() + "' " +
        (point ? "point " + std::to_string(kPlayTileX) + " " + std::to_string(kPlayTileY) + " " +
                     std::to_string(kPlayButtonX) + " " + std::to_string(kPlayButtonY)
         : run == ePlayRun::kIntro ? "intro " + std::to_string(kPlaySplashX) + " " +
                                         std::to_string(kPlaySplashY) + " " + Hex(kPlaySplashFill)
                                   : "");
    std::system(command.c_str());
    play.ran = true;
    play.log = ReadAll(play.folder / "log.txt");
    play.errors = ReadAll(play.folder / "stderr.txt");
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

// A pixel of the ground's grass: green well above red and blue.
bool Grassy(Uint32 pixel)
{
    const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g >= 48 && g > r + 16 && g > b + 16;
}

std::vector<std::string> ErrorLines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Error", 0) == 0 || line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos)
            out.push_back(line);
    return out;
}

} // namespace

// The game finds the data set where it looks by default, installs its region for the player,
// and ends through its quit when asked to.
TEST(PlayTest, TheGameStartsWithTheBuiltDataSetAndQuits)
{
    sPlay& play = Play();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
    size_t light = 0;
    for (Uint32 y = 428; y < 448; ++y)
        for (Uint32 x = 15; x < 255; ++x)
            light += (screen.At(x, y) & 0xc0c0c0) == 0xc0c0c0;
    EXPECT_GT(light, 30u) << "the name \"Varnholt\" in the title font";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(ErrorLines(play.errors), std::vector<std::string>()) << play.errors;
}

namespace
{

// Colours within the few levels a display of 16 bits a pixel loses.
bool NearColour(Uint32 pixel, Uint32 colour)
{
    for (int shift : {16, 8, 0})
    {
        const int have = static_cast<int>((pixel >> shift) & 0xff);
        const int want = static_cast<int>((colour >> shift) & 0xff);
        if (std::abs(have - want) > 8)
            return false;
    }
    return true;
}

// The data set's empty tile: its fill and its edge.
constexpr Uint32 kPlayTileFill = 0x5f9e4a;
constexpr Uint32 kPlayTileEdge = 0x3e6b30;

bool Highlighted(Uint32 pixel)
{
    return (pixel >> 16) > 0xe0 && ((pixel >> 8) & 0xff) > 0xe0 && (pixel & 0xff) < 0x40;
}

} // namespace

// The region screen draws the region's tiles, each an empty tile's picture with its edge, from
// the region's top corner near the top of the window down past the panel; nothing lies above
// the corner.
TEST(PlayTest, TheRegionScreenDrawsTheRegionsTiles)
{
    sPlay& play = Play();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot";
    const sScreen& screen = play.screen;
    for (auto [x, y] : {std::pair{5u, 5u}, {600u, 20u}, {150u, 30u}})
        EXPECT_EQ(screen.At(x, y), 0u) << "above the region at " << x << "," << y;
    for (auto [x, y] : {std::pair{320u, 100u}, {320u, 200u}, {100u, 300u}, {600u, 400u}})
        EXPECT_TRUE(NearColour(screen.At(x, y), kPlayTileFill))
            << std::hex << screen.At(x, y) << std::dec << " at " << x << "," << y;
    // The region's top corner: the highest pixel that is not the background.
    Uint32 topX = 0;
    Uint32 topY = screen.height;
    for (Uint32 y = 0; y < 400 && topY == screen.height; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            if (screen.At(x, y) != 0)
            {
                topX = x;
                topY = y;
                break;
            }
    EXPECT_NEAR(topX, 151, 3);
    EXPECT_NEAR(topY, 35, 3);
    size_t edges = 0;
    for (Uint32 y = 0; y < 420; ++y)
        for (Uint32 x = 0; x < screen.width; ++x)
            edges += NearColour(screen.At(x, y), kPlayTileEdge);
    EXPECT_GT(edges, 1000u) << "the tiles' edges between their fills";
}

// The pointer over a tile lights the tile up in the highlight colour; a click on it opens the
// balloon of an empty tile over it, whose button opens a new city there: the city's simulators
// start.
TEST(PlayTest, APointedTileLightsUpAndItsBalloonOpensItsCity)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead && play.hoveredRead && play.balloonRead) << "no screenshots";
    for (auto [x, y] : {std::pair{kPlayTileX, kPlayTileY}, {320u, 100u}, {200u, 150u}})
    {
        EXPECT_TRUE(NearColour(play.screen.At(x, y), kPlayTileFill)) << x << "," << y;
        EXPECT_TRUE(Highlighted(play.hovered.At(x, y)))
            << std::hex << play.hovered.At(x, y) << std::dec << " at " << x << "," << y;
    }
    EXPECT_TRUE(NearColour(play.hovered.At(320, 300), kPlayTileFill)) << "another tile stays";
    // The balloon's fill around its button, over the tile that stays lit.
    for (auto [x, y] :
         {std::pair{kPlayButtonX - 25, kPlayButtonY - 10}, {kPlayButtonX + 90, kPlayButtonY + 15}})
        EXPECT_TRUE(NearColour(play.balloon.At(x, y), 0xfaf6dc))
            << std::hex << play.balloon.At(x, y) << std::dec << " at " << x << "," << y;
    EXPECT_TRUE(Highlighted(play.balloon.At(150, 80)));
    EXPECT_FALSE(NearColour(play.balloon.At(kPlayButtonX, kPlayButtonY), 0xfaf6dc) &&
                 NearColour(play.balloon.At(kPlayButtonX + 10, kPlayButtonY), 0xfaf6dc))
        << "the button's caption";
    // The button opens the new city: the city view's ground in place of the region screen.
    ASSERT_TRUE(play.openedRead) << play.log;
    EXPECT_NE(play.opened.At(100, 440), 0x2e402cu) << "the region screen's panel is still shown";
    EXPECT_TRUE(Grassy(play.opened.At(320, 150))) << std::hex << play.opened.At(320, 150);
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
    // The run ends through the city panel's Quit button and its question.
    EXPECT_EQ(play.exitCode, 0) << play.log;
}

// A button with a tip text shows it in a pale box above the button once the pointer has rested
// on it for a moment, and takes it away a while later.
TEST(PlayTest, APointedButtonShowsItsTipAfterADelayAndHidesItLater)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.tipsRead) << "no screenshots";
    const auto tipPixels = [](const sScreen& screen) {
        Uint32 count = 0;
        for (Uint32 y = kPlayRegionQuitY - 35; y < kPlayRegionQuitY - 10; ++y)
            for (Uint32 x = kPlayRegionQuitX - 60; x < kPlayRegionQuitX + 60; ++x)
                count += screen.At(x, y) == kPlayTipFill;
        return count;
    };
    EXPECT_EQ(tipPixels(play.tipEarly), 0u) << "shown before the delay";
    EXPECT_GT(tipPixels(play.tipShown), 300u) << "no tip above the button";
    EXPECT_EQ(tipPixels(play.tipGone), 0u) << "still shown after the time-out";
}

// Started with its intro, the game shows the first clip's picture half a second in; Escape skips
// to the splash, which goes on to the region screen.
TEST(PlayTest, TheIntroShowsItsFirstClipAndEscapeGoesOnToTheSplash)
{
    sPlay& play = Play(ePlayRun::kIntro);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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

namespace
{

// A second run of the game, which a script given on the command line takes into a new city on
// an empty tile of the region.
struct sCityPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen screen;
    bool screenRead = false;
    // The names of the snapshots the script wrote into its folder.
    std::vector<std::string> snapshots;
};

// Runs the game with the Lua script in a folder of its own under the temporary folder, and
// takes a screenshot once the city's ground is drawn; a script that runs the city for a while
// is given that many more seconds.
sCityPlay RunCityScript(const char* folderName, const std::string& lua, int moreSeconds = 0)
{
    sCityPlay play;
    for (const char* tool : {"xvfb-run", "xauth", "import", "convert"})
        if (!OnPath(tool))
        {
            play.skipped = std::string(tool) + " is not installed";
            return play;
        }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / folderName;
    fs::remove_all(folder);
    const fs::path user = folder / "user";
    fs::create_directories(user);
    // The region screen brings the command, after the splash: until then the script waits a
    // frame at a time.
    std::ofstream(folder / "city.lua") << "while not vyrapp.LoadCity do coroutine.yield() end\n"
                                       << lua;
    // The script runs once the region screen is up; the city is set up and drawn a few seconds
    // later, so the screenshot waits for the start-up and then for the city.
    const fs::path script = folder / "play.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
                             "\"$game\" -AllowMultipleInstances \"-UserDir:$user\" "
                             "\"-KWLog:$folder/log.txt,all\" \"-LuaScript:$folder/city.lua\" -intro:off "
                             ">\"$folder/stderr.txt\" 2>&1 &\n"
                             "pid=$!\n"
                             "i=0\n"
                             "while [ ! -f \"$user/Regions/Varnholt/config.bmp\" ] && [ $i -lt 240 ]; do\n"
                             "  kill -0 $pid 2>/dev/null || break\n"
                             "  sleep 0.5; i=$((i + 1))\n"
                             "done\n"
                             "sleep " + std::to_string(15 + moreSeconds) + "\n"
                             "import -window root -depth 8 \"$folder/screen.ppm\"\n"
                             // The city may still be on its way on a loaded machine: its
                             // ground is waited for a while longer, and the region screen's
                             // panel (its tiles are green too) to go.
                             "j=0\n"
                             "while [ $j -lt 40 ] && { [ \"$(convert \"$folder/screen.ppm\" -crop 1x1+320+150 -format '%[fx:g>r+0.06 && g>b+0.06]' info:)\" != 1 ] || "
                             "[ \"$(convert \"$folder/screen.ppm\" -crop 1x1+100+440 -format '%[hex:p{0,0}]' info:)\" = " + Hex(kPlayPanelFill) + " ]; }; do\n"
                             "  sleep 0.5; import -window root -depth 8 \"$folder/screen.ppm\"; j=$((j + 1))\n"
                             "done\n"
                             "kill -TERM $pid 2>/dev/null\n"
                             "wait $pid\n";
    const std::string leakOptions = PlayLeakOptions(folder);
    const std::string command =
        "cd '" + folder.string() + "' && SDL_VIDEODRIVER=x11 LSAN_OPTIONS='" + leakOptions +
        "' timeout 300 xvfb-run -a -s '-screen 0 640x480x24' sh '" + script.string() + "' '" +
        VH_GAME_PROGRAM + "' '" + user.string() + "' '" + folder.string() + "'";
    std::system(command.c_str());
    play.log = ReadAll(folder / "log.txt");
    play.errors = ReadAll(folder / "stderr.txt");
    play.screenRead = play.screen.Read(folder / "screen.ppm");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".bmp" && entry.file_size() > 0)
            play.snapshots.push_back(entry.path().filename().string());
    return play;
}

sCityPlay& CityPlay()
{
    static sCityPlay play =
        RunCityScript("vh-play-city", "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n");
    return play;
}

// A script that opens an empty city, lays a road along row 10 from column 10 to 30, zones the
// block beside it, centres the view on the block and replays a drag over it with the cursor
// (which lays nothing itself). The snapshot it takes is named after what the commands
// answered: their result codes, whether the zoning was paid for, and the view's cell.
sCityPlay& BuildPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-build",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local road = vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
        "local zone, cost = vyrapp.PlaceZone(1, 10, 11, 30, 14)\n"
        "local moved = vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
        "local read, x, z = vyrapp.GetViewTarget(\"cell\")\n"
        "local drag = vyrapp.PlaceNetwork(\"road\", 12, 12, 16, 12, true)\n"
        "vyrapp.GameDelay(\"frames\", 20)\n"
        "local paid = (cost or 0) > 0 and \"paid\" or \"free\"\n"
        "vyrapp.TakeSnapshot(\"built_\" .. road .. \"_\" .. zone .. \"_\" .. paid .. \"_\" .. moved\n"
        "  .. \"_\" .. read .. \"_\" .. tostring(x) .. \"_\" .. tostring(z) .. \"_\" .. drag\n"
        "  .. \".bmp\", 0, 0, 640, 480)\n");
    return play;
}

// A script that opens an empty city, presses the Mayor panel's budget button and goes through
// the budget window: the detailed panel, the tax dialog (accepted), the bond dialog (a bond
// issued) and back to the summary. The snapshots it takes inside the two dialogs' runs, and the
// last one, are named after what the presses answered.
sCityPlay& BudgetPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-budget",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "local budget = press(65)\n"
        "local more = press(\"0xaa3ac40e\")\n"
        "local taxes = press(\"0xaa3ac500\")\n"
        "vyrapp.TakeSnapshot(\"tax_\" .. budget .. \"_\" .. more .. \"_\" .. taxes .. \".bmp\", 0, 0,\n"
        "  640, 480)\n"
        "local accept = press(\"0xaa4c353b\")\n"
        "local bonds = press(\"0xaa3ac50d\")\n"
        "vyrapp.TakeSnapshot(\"bond_\" .. accept .. \"_\" .. bonds .. \".bmp\", 0, 0, 640, 480)\n"
        "local issue = press(\"0xaa4c33e6\")\n"
        "local less = press(\"0xaa3ac50f\")\n"
        "vyrapp.TakeSnapshot(\"less_\" .. issue .. \"_\" .. less .. \".bmp\", 0, 0, 640, 480)\n");
    return play;
}

} // namespace

// A city opened by a script replaces the region screen with the city view, which draws the new
// city's flat ground in its grass texture; the city's simulators start without an error.
TEST(PlayTest, AScriptOpensAnEmptyCityWhoseGroundIsDrawn)
{
    sCityPlay& play = CityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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

// The city commands build under a script: the road is laid, the block zoned and paid for, the
// view centred on cell (20, 12), and the script's own snapshot of the screen written.
TEST(PlayTest, AScriptLaysARoadAndZonesABlockInItsCity)
{
    sCityPlay& play = BuildPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"built_0_0_paid_0_0_20_12_2.bmp"}) << play.log;
    // The view still shows the city's ground: centred on a cell near the city's edge, the ground
    // lies from the middle down, and the screen above it lies beyond the city.
    EXPECT_TRUE(Grassy(play.screen.At(320, 260))) << std::hex << play.screen.At(320, 260);
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

namespace
{

// Asphalt: a grey whose channels stay close together, between dark and light.
bool Asphalt(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return std::max({r, g, b}) - std::min({r, g, b}) < 14 && r >= 30 && r <= 140;
}

// Grass under the industrial zone's yellow: red drawn up close to the green, well above blue.
bool IndustrialTint(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return g - r >= 5 && g - r <= 30 && g > b + 15 && r > 70;
}

} // namespace

// What a script builds is drawn: the road along row 10 in its asphalt, and the industrial block
// beside it, rows 11 to 14, in the zone's colour over the grass, on the screen's side of the road
// that the rows beyond it lie on.
TEST(PlayTest, TheRoadAndTheZonedBlockAScriptBuildsAreDrawn)
{
    static sCityPlay play =
        RunCityScript("vh-play-drawn", "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
                                       "vyrapp.GameDelay(\"time\", 1000)\n"
                                       "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
                                       "vyrapp.PlaceZone(7, 10, 11, 30, 14)\n"
                                       "vyrapp.GameDelay(\"frames\", 20)\n");
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    // The view above the panels.
    std::vector<std::pair<Uint32, Uint32>> road;
    std::vector<std::pair<Uint32, Uint32>> zone;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 100; x < 560; ++x)
        {
            const Uint32 pixel = screen.At(x, y);
            if (Asphalt(pixel))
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
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

// Another program drives the game over the net command port once the command line opens it: the
// open city answers its name to a plain line and to a POST form. Without the option nothing
// listens.
TEST(PlayTest, TheNetCommandPortAnswersWithTheCityName)
{
    sPlay& play = Play(ePlayRun::kPoint);
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.namingRead && play.namedRead) << "no screenshots\n" << play.log;
    for (const auto& [x, y] : kPlayDialogPoints)
    {
        EXPECT_TRUE(NearColour(play.naming.At(x, y), kPlayDialogFill))
            << "the dialog at " << x << "," << y << " " << std::hex << play.naming.At(x, y);
        EXPECT_FALSE(NearColour(play.named.At(x, y), kPlayDialogFill))
            << "the closed dialog's picture at " << x << "," << y;
    }
    // The city's name, dark in its white field.
    size_t dark = 0;
    for (Uint32 y = 140; y < 158; ++y)
        for (Uint32 x = 278; x < 340; ++x)
            dark += (play.naming.At(x, y) & 0x808080) == 0;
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

// Around the view the new city shows its control bar along the bottom edge, its lower part
// below the screen, and above the bar's left end the God panel of a city not yet founded.
TEST(PlayTest, AnEmptyCityShowsItsControlBarAndTheGodPanel)
{
    sCityPlay& play = CityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.height, 480u);
    // The bar: 620 by 64 from (5, 427), its fill between and below the tab buttons.
    constexpr Uint32 kBarFill = 0xced4c4;
    for (const auto& [x, y] : {std::pair{6u, 430u}, {420u, 470u}, {96u, 450u}, {620u, 478u}})
        EXPECT_EQ(screen.At(x, y), kBarFill) << x << "," << y << " " << std::hex << screen.At(x, y);
    EXPECT_NE(screen.At(3, 450), kBarFill) << "the bar starts 5 pixels in";
    // The tab buttons stand out of the fill.
    EXPECT_NE(screen.At(48, 450), kBarFill);
    // The God panel: 200 by 120 resting on the bar, in its own fill.
    constexpr Uint32 kPanelFill = 0x2e402c;
    EXPECT_EQ(screen.At(100, 420), kPanelFill) << std::hex << screen.At(100, 420);
    EXPECT_EQ(screen.At(200, 400), kPanelFill) << std::hex << screen.At(200, 400);
}

// Above the control bar's right end the minimap shows the empty city from above: its flat land
// in the ramp's green at sea level plus 20 (entry 68, shaded at 201), not the panel's plain
// fill nor the grey the picture starts in.
TEST(PlayTest, AnEmptyCityShowsItsMinimapOnTheControlBar)
{
    sCityPlay& play = CityPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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

// The budget button of the Mayor panel opens the budget window over the city; its detailed panel,
// tax and bond dialogs open and close, and at the end the summary panel stands at the view's top
// left in its own fill, with its buttons. The script's last snapshot is read, as the screen's own
// picture is not drawn again once the script's waits and the dialogs' runs have nested.
TEST(PlayTest, TheMayorPanelsBudgetButtonOpensTheBudgetWindow)
{
    sCityPlay& play = BudgetPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    // The dialogs run modally and the script goes on inside their runs.
    std::vector<std::string> snapshots = play.snapshots;
    std::sort(snapshots.begin(), snapshots.end());
    ASSERT_EQ(snapshots, (std::vector<std::string>{"bond_0_0.bmp", "less_0_0.bmp",
                                                   "tax_0_0_0.bmp"}))
        << play.log;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh-play-budget";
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
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

// The detailed budget panel's police and fire button opens the group's table as a modal dialog
// over the city, centred in the view; the screenshot is taken while it runs.
TEST(PlayTest, ThePoliceAndFireButtonOpensTheDepartmentTable)
{
    static const sCityPlay play = RunCityScript(
        "vh-play-detail",
        "local function press(id) local r = vyrapp.KWWinClickButton(id, 0)\n"
        "  vyrapp.GameDelay(\"frames\", 10) return tostring(r) end\n"
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "press(65)\n"
        "press(\"0xaa3ac40e\")\n"
        "press(\"0xaa3ac506\")\n");
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    const sScreen& screen = play.screen;
    ASSERT_EQ(screen.width, 640u);
    // The dialog, 520 wide and centred, in the budget window's paper over the panel and the
    // ground; beside it the ground.
    constexpr Uint32 kDialogFill = 0xfaf6dc;
    for (const auto& [x, y] : {std::pair{70u, 150u}, {450u, 160u}, {570u, 330u}})
        EXPECT_EQ(screen.At(x, y), kDialogFill) << x << "," << y << " " << std::hex
                                                << screen.At(x, y);
    EXPECT_NE(screen.At(600, 200), kDialogFill);
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

namespace
{

// The query tool's balloon body, as the screenshot has it.
constexpr Uint32 kQueryBalloonFill = 0xfff8dc;

struct sQueryPlay
{
    std::string skipped;
    std::string log;
    std::string errors;
    sScreen screen;
    bool screenRead = false;
    std::vector<std::string> snapshots;
};

// A city with a road and a cottage beside it, centred in the view; the script picks the query
// tool and writes a snapshot when it is done, upon which the cursor rests on the screen's
// middle over the cottage and the screen is taken.
sQueryPlay& QueryPlay()
{
    static sQueryPlay play = [] {
        sQueryPlay result;
        for (const char* tool : {"xvfb-run", "xauth", "import", "xdotool"})
            if (!OnPath(tool))
            {
                result.skipped = std::string(tool) + " is not installed";
                return result;
            }
        const char* tmp = std::getenv("TMPDIR");
        const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh-play-query";
        fs::remove_all(folder);
        const fs::path user = folder / "user";
        fs::create_directories(user);
        std::ofstream(folder / "city.lua")
            << "while not vyrapp.LoadCity do coroutine.yield() end\n"
               "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
               "vyrapp.GameDelay(\"time\", 1000)\n"
               "vyrapp.SetCityEstablished(true)\n"
               "local road = vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
               "local lot = vyrapp.PlaceLot(\"0x6a4e1011\", 20, 11, 0)\n"
               "vyrapp.SetViewTarget(\"cell\", 20, 11)\n"
               "vyrapp.Zoom5()\n"
               "vyrapp.QueryTool()\n"
               "vyrapp.GameDelay(\"frames\", 10)\n"
               "vyrapp.TakeSnapshot(\"query_\" .. road .. \"_\" .. lot .. \".bmp\", 0, 0, 64, 48)\n";
        const fs::path script = folder / "play.sh";
        std::ofstream(script)
            << "#!/bin/sh\n"
               "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
               "\"$game\" -AllowMultipleInstances \"-UserDir:$user\" "
               "\"-KWLog:$folder/log.txt,all\" \"-LuaScript:$folder/city.lua\" -intro:off "
               ">\"$folder/stderr.txt\" 2>&1 &\n"
               "pid=$!\n"
               "i=0\n"
               "while ! ls \"$folder\"/query_*.bmp >/dev/null 2>&1 && [ $i -lt 400 ]; do\n"
               "  kill -0 $pid 2>/dev/null || break\n"
               "  sleep 0.5; i=$((i + 1))\n"
               "done\n"
               "sleep 3\n"
               "xdotool mousemove 300 220; sleep 0.5\n"
               "xdotool mousemove 320 240; sleep 3\n"
               "import -window root -depth 8 \"$folder/screen.ppm\"\n"
               "kill -TERM $pid 2>/dev/null\n"
               "wait $pid\n";
        const std::string command =
            "cd '" + folder.string() +
            "' && SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 timeout 300 xvfb-run -a -s "
            "'-screen 0 640x480x24' sh '" +
            script.string() + "' '" + VH_GAME_PROGRAM + "' '" + user.string() + "' '" +
            folder.string() + "'";
        std::system(command.c_str());
        result.log = ReadAll(folder / "log.txt");
        result.errors = ReadAll(folder / "stderr.txt");
        result.screenRead = result.screen.Read(folder / "screen.ppm");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bmp")
                result.snapshots.push_back(entry.path().filename().string());
        return result;
    }();
    return play;
}

} // namespace

// With the query tool chosen by a script, the mouse rests on the cell of a new cottage's lot.
// The cottage is drawn as its box, but the renderer picks no buildings yet, so the tool finds
// only the lot's land: its text goes to the view's text list and no balloon opens, and the game
// goes on unharmed.
TEST(PlayTest, TheQueryToolRestsOverALotWithoutABalloonWhileNoBuildingIsPicked)
{
    sQueryPlay& play = QueryPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The road was laid and the lot placed before the tool was chosen.
    EXPECT_EQ(play.snapshots, std::vector<std::string>{"query_0_0.bmp"}) << play.log;
    size_t balloon = 0;
    for (Uint32 y = 0; y < 420; ++y)
        for (Uint32 x = 0; x < 640; ++x)
            balloon += play.screen.At(x, y) == kQueryBalloonFill;
    EXPECT_EQ(balloon, 0u) << "a balloon while no building is picked";
    // The cottage stands on its lot as its box.
    EXPECT_TRUE(BoxTan(play.screen.At(320, 150))) << std::hex << play.screen.At(320, 150);
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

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

std::vector<Sint16> AudioSamples(const fs::path& path)
{
    const std::string bytes = ReadAll(path);
    std::vector<Sint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

sAudioPlay& AudioPlay()
{
    static sAudioPlay play;
    static bool ran = false;
    if (ran)
        return play;
    ran = true;
    for (const char* tool : {"xvfb-run", "xauth", "xdotool"})
        if (!OnPath(tool))
        {
            play.skipped = std::string(tool) + " is not installed";
            return play;
        }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh-play-audio";
    fs::remove_all(folder);
    const fs::path user = folder / "user";
    fs::create_directories(user);
    // The press waits for the start-up (the region copied to the player's folder) and a few
    // seconds more for the region screen; the audio written until then is kept apart.
    const fs::path script = folder / "play.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
                             "\"$game\" -AllowMultipleInstances \"-UserDir:$user\" "
                             "\"-KWLog:$folder/log.txt,all\" -intro:off -audio:on "
                             ">\"$folder/stderr.txt\" 2>&1 &\n"
                             "pid=$!\n"
                             "i=0\n"
                             "while [ ! -f \"$user/Regions/Varnholt/config.bmp\" ] && [ $i -lt 240 ]; do\n"
                             "  kill -0 $pid 2>/dev/null || break\n"
                             "  sleep 0.5; i=$((i + 1))\n"
                             "done\n"
                             "sleep 8\n"
                             "cp \"$folder/out.raw\" \"$folder/before.raw\"\n"
                             "xdotool mousemove $4 $(($5 - 10)); sleep 0.5\n"
                             "xdotool mousemove $4 $5; sleep 1.5; xdotool click 1; sleep 1.5\n"
                             "xdotool mousemove $6 $7; sleep 0.5; xdotool click 1; sleep 3\n"
                             "kill -TERM $pid 2>/dev/null\n"
                             "wait $pid\n";
    const std::string leakOptions = PlayLeakOptions(folder);
    const std::string command =
        "cd '" + folder.string() + "' && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk "
        "SDL_DISKAUDIOFILE='" + (folder / "out.raw").string() + "' LSAN_OPTIONS='" + leakOptions +
        "' timeout 300 xvfb-run -a -s '-screen 0 640x480x24' sh '" + script.string() + "' '" +
        VH_GAME_PROGRAM + "' '" + user.string() + "' '" + folder.string() + "' " +
        std::to_string(kPlayTileX) + " " + std::to_string(kPlayTileY) + " " +
        std::to_string(kPlayButtonX) + " " + std::to_string(kPlayButtonY);
    std::system(command.c_str());
    play.log = ReadAll(folder / "log.txt");
    play.errors = ReadAll(folder / "stderr.txt");
    play.before = AudioSamples(folder / "before.raw");
    play.all = AudioSamples(folder / "out.raw");
    return play;
}

} // namespace

// With audio on, the sound output opens as the game starts and stays silent until a button is
// pressed: the button's click, from the data set's sounds, is then written to the output.
TEST(PlayTest, AButtonsClickIsHeardThroughTheGamesAudio)
{
    sAudioPlay& play = AudioPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_FALSE(play.before.empty()) << "the output opened at the start\n" << play.errors;
    ASSERT_GT(play.all.size(), play.before.size()) << "the output kept going";
    const auto loudest = [](auto begin, auto end)
    {
        int peak = 0;
        for (auto at = begin; at != end; ++at)
            peak = std::max(peak, std::abs(int(*at)));
        return peak;
    };
    EXPECT_EQ(loudest(play.before.begin(), play.before.end()), 0) << "silence before the press";
    const auto after = play.all.begin() + std::ptrdiff_t(play.before.size());
    // The click is a tone of 12000 at its peak, played at full level.
    EXPECT_GT(loudest(after, play.all.end()), 4000) << "the click after it";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
}

namespace
{

// A city run at full speed: a road, a residential block two cells deep beside it and the power
// plant placed on its lot behind the block's east end. The snapshot is named after the days
// that passed and the buildings that stand.
sCityPlay& GrowthPlay()
{
    static sCityPlay play = RunCityScript(
        "vh-play-growth",
        "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
        "vyrapp.GameDelay(\"time\", 1000)\n"
        "vyrapp.SetCityEstablished(true)\n"
        "vyrapp.PlaceNetwork(\"road\", 4, 20, 28, 20)\n"
        "vyrapp.PlaceZone(1, 4, 18, 19, 19)\n"
        "vyrapp.PlaceLot(0x6a4e5001, 22, 16, 0)\n"
        "local _, first = vyrapp.GetSimulationDate(\"number\")\n"
        "vyrapp.ZurSpeedFast()\n"
        "vyrapp.GameDelay(\"time\", 15000)\n"
        "local _, last = vyrapp.GetSimulationDate(\"number\")\n"
        "local _, buildings = vyrapp.GetOccupantCount(\"Building\")\n"
        "vyrapp.TakeSnapshot(\"grown_\" .. tostring(last - first) .. \"_\" .. tostring(buildings)\n"
        "  .. \".bmp\", 0, 0, 640, 480)\n",
        20);
    return play;
}

} // namespace

// Homes grow in a scripted city: at full speed weeks pass within seconds, the plant stands on
// its lot and powers the block, and homes stand beside the road besides the plant, drawn as
// their boxes.
TEST(PlayTest, HomesGrowBesideARoadInAScriptedCityAtFullSpeed)
{
    sCityPlay& play = GrowthPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
    ASSERT_EQ(play.snapshots.size(), 1u) << play.log;
    unsigned days = 0;
    unsigned buildings = 0;
    ASSERT_EQ(std::sscanf(play.snapshots[0].c_str(), "grown_%u_%u.bmp", &days, &buildings), 2)
        << play.snapshots[0];
    EXPECT_GE(days, 20u) << "the simulation ran at full speed";
    EXPECT_GE(buildings, 2u) << "the plant and at least one home";
    ASSERT_TRUE(play.screenRead) << "no screenshot\n" << play.log;
    // The view above the panels: a box of two cells is a few dozen pixels at this zoom.
    size_t boxes = 0;
    for (Uint32 y = 0; y < 300; ++y)
        for (Uint32 x = 0; x < play.screen.width; ++x)
            boxes += BoxTan(play.screen.At(x, y));
    EXPECT_GT(boxes, 100u) << "pixels of the buildings' boxes";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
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
    static sCheatPlay play;
    static bool ran = false;
    if (ran)
        return play;
    ran = true;
    for (const char* tool : {"xvfb-run", "xauth", "import", "convert", "xdotool"})
        if (!OnPath(tool))
        {
            play.skipped = std::string(tool) + " is not installed";
            return play;
        }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh-play-cheat";
    fs::remove_all(folder);
    const fs::path user = folder / "user";
    fs::create_directories(user);
    // The script only opens the city: a script that waits runs a modal wait, which would take
    // the keys.
    std::ofstream(folder / "city.lua") << "while not vyrapp.LoadCity do coroutine.yield() end\n"
                                       << "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n";
    // Control is held down on its own: the key event reads the modifiers as they are when it is
    // handled, and a quick chord has let go of them by then.
    const fs::path script = folder / "play.sh";
    std::ofstream(script)
        << "#!/bin/bash\n"
           "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
           "net_command() {\n"
           "  { exec 3<>/dev/tcp/127.0.0.1/50020; } 2>/dev/null || return 1\n"
           "  printf '%b' \"$1\" >&3\n"
           "  cat <&3 >\"$2\"\n"
           "  exec 3<&- 3>&-\n"
           "  [ -s \"$2\" ]\n"
           "}\n"
           "cheat() {\n"
           "  xdotool keydown ctrl; sleep 0.3; xdotool key x; sleep 0.3; xdotool keyup ctrl\n"
           "  sleep 1.5\n"
           "  xdotool type --delay 80 \"$1\"; sleep 0.5\n"
           "  [ -n \"$2\" ] && import -window root -depth 8 \"$folder/$2.ppm\"\n"
           "  xdotool key Return; sleep 2\n"
           "}\n"
           "\"$game\" -AllowMultipleInstances -NetCommandGenerator:on \"-UserDir:$user\" "
           "\"-KWLog:$folder/log.txt,all\" \"-LuaScript:$folder/city.lua\" -intro:off "
           ">\"$folder/stderr.txt\" 2>&1 &\n"
           "pid=$!\n"
           "i=0\n"
           "while [ ! -f \"$user/Regions/Varnholt/config.bmp\" ] && [ $i -lt 240 ]; do\n"
           "  kill -0 $pid 2>/dev/null || break\n"
           "  sleep 0.5; i=$((i + 1))\n"
           "done\n"
           // The script opens the city once the region screen is up; it is drawn a few seconds
           // later, and later still on a loaded machine: its ground is waited for.
           "sleep 15\n"
           "j=0\n"
           // The region screen's tiles are green too: its panel must be gone as well, and the
           // city's control bar there, which comes once the city has started.
           "while import -window root -depth 8 \"$folder/before.ppm\" && [ $j -lt 120 ] && "
           "{ [ \"$(convert \"$folder/before.ppm\" -crop 1x1+320+150 -format "
           "'%[fx:g>r+0.06 && g>b+0.06]' info:)\" != 1 ] || "
           "[ \"$(convert \"$folder/before.ppm\" -crop 1x1+100+440 -format '%[hex:p{0,0}]' "
           "info:)\" = " +
               Hex(kPlayPanelFill) +
               " ] || [ \"$(convert \"$folder/before.ppm\" -crop 1x1+6+430 -format "
               "'%[hex:p{0,0}]' info:)\" != CED4C4 ]; }; do\n"
           "  sleep 0.5; j=$((j + 1))\n"
           "done\n"
           "sleep 2\n"
           "xdotool mousemove 320 200; sleep 0.5\n"
           "import -window root -depth 8 \"$folder/before.ppm\"\n"
           "cheat 'WhyRUAsleep Oakvale' dialog\n"
           "cheat CopperRivets\n"
           "sleep 1\n"
           "import -window root -depth 8 \"$folder/after.ppm\"\n"
           // The port answers between frames: a busy moment is waited out.
           "i=0\n"
           "until net_command 'GetCityName\\n' \"$folder/name.txt\" || [ $i -ge 120 ]; do\n"
           "  sleep 0.5; i=$((i + 1))\n"
           "done\n"
           "kill -TERM $pid 2>/dev/null\n"
           "wait $pid\n";
    const std::string leakOptions = PlayLeakOptions(folder);
    const std::string command =
        "cd '" + folder.string() + "' && SDL_VIDEODRIVER=x11 LSAN_OPTIONS='" + leakOptions +
        "' timeout 300 xvfb-run -a -s '-screen 0 640x480x24' bash '" + script.string() + "' '" +
        VH_GAME_PROGRAM + "' '" + user.string() + "' '" + folder.string() + "'";
    std::system(command.c_str());
    play.log = ReadAll(folder / "log.txt");
    play.errors = ReadAll(folder / "stderr.txt");
    play.nameReply = ReadAll(folder / "name.txt");
    play.screensRead = play.before.Read(folder / "before.ppm") &&
                       play.dialog.Read(folder / "dialog.ppm") &&
                       play.after.Read(folder / "after.ppm");
    return play;
}

} // namespace

// Control+X in the city opens the cheat-code dialog; the codes typed into it reach the city,
// which takes its new name, and the budget, whose funds on the control bar grow.
TEST(PlayTest, CheatCodesTypedInTheDialogRenameTheCityAndAddFunds)
{
    sCheatPlay& play = CheatPlay();
    if (!play.skipped.empty())
        GTEST_SKIP() << play.skipped;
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
        for (Uint32 x = 428; x < 500; ++x)
            funds += play.after.At(x, y) != play.before.At(x, y);
    EXPECT_GT(funds, 0u) << "the funds did not change";
    EXPECT_EQ(ErrorLines(play.log), std::vector<std::string>()) << play.log;
    EXPECT_EQ(play.errors.find("Sanitizer"), std::string::npos) << play.errors;
    EXPECT_EQ(play.errors.find("runtime error:"), std::string::npos) << play.errors;
}

namespace
{

// A zone's yellow on the minimap.
bool MinimapZoneYellow(Uint32 pixel)
{
    const int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
    return r > 150 && g > 150 && b < 90;
}

// The zone-coloured pixels of the minimap, which rests on the control bar's right end.
size_t MinimapZonePixels(const sScreen& screen)
{
    size_t count = 0;
    for (Uint32 y = 300; y < 427; ++y)
        for (Uint32 x = 498; x < 625; ++x)
            count += MinimapZoneYellow(screen.At(x, y));
    return count;
}

} // namespace

// The player opens the Mayor panel with the mouse, picks its de-zoning button and drags over the
// zoned block beside a scripted road: the block's cells under the drag lose their zone, which
// the minimap's colours show.
TEST(PlayTest, TheMayorPanelsDezoneButtonTakesTheZoneOffTheDraggedCells)
{
    for (const char* tool : {"xvfb-run", "xauth", "import", "xdotool"})
        if (!OnPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "vh-play-dezone";
    fs::remove_all(folder);
    const fs::path user = folder / "user";
    fs::create_directories(user);
    std::ofstream(folder / "city.lua")
        << "while not vyrapp.LoadCity do coroutine.yield() end\n"
           "vyrapp.LoadCity(\"\", \"small\", \"empty\")\n"
           "vyrapp.GameDelay(\"time\", 1000)\n"
           "vyrapp.SetCityEstablished(true)\n"
           "vyrapp.PlaceNetwork(\"road\", 10, 10, 30, 10)\n"
           "vyrapp.PlaceZone(7, 10, 11, 30, 14)\n"
           "vyrapp.SetViewTarget(\"cell\", 20, 12)\n"
           "vyrapp.Zoom3()\n"
           "vyrapp.GameDelay(\"frames\", 10)\n"
           "vyrapp.TakeSnapshot(\"ready.bmp\", 0, 0, 64, 48)\n";
    // The Mayor tab, then the panel's De-zone button, then a drag down across the block in the
    // middle of the view.
    const fs::path script = folder / "play.sh";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "game=\"$1\"; user=\"$2\"; folder=\"$3\"\n"
           "\"$game\" -AllowMultipleInstances \"-UserDir:$user\" "
           "\"-KWLog:$folder/log.txt,all\" \"-LuaScript:$folder/city.lua\" -intro:off "
           ">\"$folder/stderr.txt\" 2>&1 &\n"
           "pid=$!\n"
           "i=0\n"
           "while [ ! -f \"$folder/ready.bmp\" ] && [ $i -lt 400 ]; do\n"
           "  kill -0 $pid 2>/dev/null || break\n"
           "  sleep 0.5; i=$((i + 1))\n"
           "done\n"
           "sleep 2\n"
           "xdotool mousemove " + std::to_string(kPlayMayorX) + " " + std::to_string(kPlayMayorY) +
               "; sleep 0.5; xdotool click 1; sleep 1.5\n"
           "import -window root -depth 8 \"$folder/before.ppm\"\n"
           "xdotool mousemove 104 359; sleep 0.5; xdotool click 1; sleep 1\n"
           "xdotool mousemove 150 110; sleep 0.5; xdotool mousedown 1; sleep 0.3\n"
           "xdotool mousemove 300 200; sleep 0.3; xdotool mousemove 450 280; sleep 0.5\n"
           "xdotool mouseup 1; sleep 2\n"
           "import -window root -depth 8 \"$folder/after.ppm\"\n"
           "kill -TERM $pid 2>/dev/null\n"
           "wait $pid\n";
    const std::string command =
        "cd '" + folder.string() +
        "' && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 300 "
        "xvfb-run -a -s '-screen 0 640x480x24' sh '" +
        script.string() + "' '" + VH_GAME_PROGRAM + "' '" + user.string() + "' '" +
        folder.string() + "'";
    std::system(command.c_str());
    const std::string log = ReadAll(folder / "log.txt");
    const std::string errors = ReadAll(folder / "stderr.txt");
    sScreen before;
    sScreen after;
    ASSERT_TRUE(before.Read(folder / "before.ppm")) << log;
    ASSERT_TRUE(after.Read(folder / "after.ppm")) << log;
    // The Mayor panel is open, its fill beside its buttons.
    EXPECT_EQ(before.At(150, 384), kPlayPanelFill) << std::hex << before.At(150, 384);
    // Twenty-one by four cells of zone, two by two pixels each on the minimap.
    const size_t zoned = MinimapZonePixels(before);
    EXPECT_GT(zoned, 250u);
    // The drag crosses the block's four rows over several columns, whose cells lose their zone.
    EXPECT_LT(MinimapZonePixels(after) + 16, zoned) << MinimapZonePixels(after);
    EXPECT_GT(MinimapZonePixels(after), 0u) << "only the dragged cells";
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
}
