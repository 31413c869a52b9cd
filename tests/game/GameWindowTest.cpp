#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The size the game's window takes when nothing else is asked of the graphics system. The
// virtual screen offers only its own size, so it is that size too.
constexpr int kConfiguredWidth = 640;
constexpr int kConfiguredHeight = 480;
constexpr char kScreen[] = "-screen 0 640x480x24";

// The game program copied into a fresh install folder "inst/Apps/" with three data files in
// "inst/", started under a virtual display of its own with a private home, settings and runtime
// folder.
class GameWindowTest : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        MakeFolder("inst/Apps");
        MakeFolder("home");
        MakeFolder("config");
        MakeFolder("run");
        std::filesystem::permissions(PathOf("run"), std::filesystem::perms::owner_all);
        std::filesystem::copy_file(VH_GAME_PROGRAM, PathOf("inst/Apps/Varnholt 4"));
    }

    // Three data files, and the graphics rules as the build puts them into its data folder.
    void WriteGameData()
    {
        for (const char* name : {"one", "two", "three"})
            WritePackedFile(std::string("inst/") + name + ".dat", name);
        std::filesystem::copy_file(std::string(VH_GAME_DATA_FOLDER) + "/Graphics Rules.sgr",
                                   PathOf("inst/Graphics Rules.sgr"));
    }

    // What the graphics rules wrote down of the start, in the program's folder.
    std::string ConfigLog()
    {
        for (const auto& entry : std::filesystem::directory_iterator(PathOf("inst/Apps")))
            if (entry.path().filename().string().ends_with("-config-log.txt"))
                return ReadAbsolute(entry.path().string());
        return {};
    }
    // A game left running is killed; the display's runner then ends by itself and takes its
    // X server down, which it would leave running if it were killed first.
    void TearDown() override
    {
        if (mGame > 0)
            kill(mGame, SIGKILL);
        if (mChild > 0 && WaitForExit(10) < 0 && mChild > 0)
        {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        cTestFolder::TearDown();
    }

    void WritePackedFile(const std::string& relative, const std::string& data)
    {
        WriteFile(relative, "");
        cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
        ASSERT_TRUE(segment->InitDefault());
        ASSERT_TRUE(segment->SetPath(cPXString(PathOf(relative).c_str())));
        ASSERT_TRUE(segment->Open(true, true));
        const cKWPersistResourceKey key{0x1000, 0x2000, 0x3000};
        ASSERT_TRUE(segment->WriteRecord(key, data.data(), static_cast<Uint32>(data.size())));
        ASSERT_TRUE(segment->Close());
    }

    // Starts the game under a display of its own, of the screen given. The shell between the
    // display's runner and the game writes down the display and its own process id, which the
    // game takes over; the runner ends with the game's exit code.
    void Launch(const char* screen = kScreen)
    {
        const std::string script = "echo \"$DISPLAY $XAUTHORITY\" >'" + PathOf("display.txt") +
                                   "'; echo $$ >'" + PathOf("pid.txt") + "'; exec '" +
                                   PathOf("inst/Apps/Varnholt 4") + "' -KWLog:'" +
                                   PathOf("log.txt") + "',all";
        const std::string errors = PathOf("stderr.txt");
        const std::string leaks = _LeakSuppressions();
        const std::string home = PathOf("home"), config = PathOf("config"), run = PathOf("run");
        mChild = fork();
        ASSERT_GE(mChild, 0);
        if (mChild == 0)
        {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 1);
            dup2(file, 2);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("DISPLAY");
            if (!leaks.empty())
                setenv("LSAN_OPTIONS", leaks.c_str(), 1);
            execl(VH_XVFB_RUN, VH_XVFB_RUN, "-s", screen, "/bin/sh", "-c", script.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The desktop bus library that the window system's layer loads keeps a buffer to the end
    // of the process: the leak check of a sanitised game is told so, on top of what it was
    // told already.
    std::string _LeakSuppressions()
    {
        const char* options = std::getenv("LSAN_OPTIONS");
        std::string kept = options ? options : "";
        std::string suppressions = "leak:libdbus-1.so\n";
        const std::string key = "suppressions=";
        if (const size_t at = kept.find(key); at != std::string::npos)
        {
            const size_t end = kept.find(':', at);
            suppressions += ReadAbsolute(kept.substr(at + key.size(), end - at - key.size()));
            kept.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        }
        WriteFile("leaks.supp", suppressions);
        if (!kept.empty() && kept.back() != ':')
            kept += ':';
        return kept + key + PathOf("leaks.supp");
    }

    static std::string ReadAbsolute(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool ChildEnded()
    {
        int status = 0;
        if (waitpid(mChild, &status, WNOHANG) != mChild)
            return false;
        mChild = -1;
        mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    // The output of the command run on the game's display, or empty.
    std::string OnDisplay(const std::string& command)
    {
        const std::string line = "DISPLAY='" + mDisplay + "' XAUTHORITY='" + mAuthority + "' " +
                                 command + " 2>/dev/null";
        FILE* pipe = popen(line.c_str(), "r");
        if (!pipe)
            return {};
        std::string out;
        char buffer[512];
        while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, read);
        pclose(pipe);
        return out;
    }

    // The id of the game's first visible window, waiting up to the seconds given; empty when
    // none appeared or the game ended. Without a name any window of the game's process counts.
    std::string WaitForWindow(int seconds, const std::string& name = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end && !ChildEnded())
        {
            if (mDisplay.empty())
            {
                std::istringstream display(ReadFile("display.txt"));
                std::istringstream pid(ReadFile("pid.txt"));
                std::string text;
                if (display >> mDisplay >> mAuthority && pid >> mGame)
                    continue;
                mDisplay.clear();
            }
            else
            {
                const std::string id = name.empty() ? _WindowOfGame() : _WindowNamed(name);
                if (!id.empty())
                    return id;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    std::string _WindowOfGame()
    {
        std::istringstream found(
            OnDisplay("xdotool search --onlyvisible --pid " + std::to_string(mGame)));
        std::string id;
        found >> id;
        return id;
    }

    // A shown top-level window of that title. Looked up in the window tree: the search of
    // xdotool does not read titles kept only in UTF-8, as the message box's is.
    std::string _WindowNamed(const std::string& name)
    {
        std::istringstream tree(OnDisplay("xwininfo -root -children"));
        for (std::string line; std::getline(tree, line);)
        {
            if (line.find("\"" + name + "\":") == std::string::npos)
                continue;
            std::istringstream words(line);
            std::string id;
            words >> id;
            if (OnDisplay("xwininfo -id " + id).find("IsViewable") != std::string::npos)
                return id;
        }
        return {};
    }

    // The "Width:" and "Height:" lines of xwininfo for the window.
    std::pair<int, int> WindowSize(const std::string& id)
    {
        std::istringstream info(OnDisplay("xwininfo -id " + id));
        int width = -1, height = -1;
        for (std::string line; std::getline(info, line);)
        {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "Width:")
                words >> width;
            else if (key == "Height:")
                words >> height;
        }
        return {width, height};
    }

    // The exit code, or -1 when the program did not end within the seconds.
    int WaitForExit(int seconds)
    {
        for (int i = 0; i < seconds * 100; ++i)
        {
            if (mChild < 0 || ChildEnded())
                return mExit;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string Report() { return ReadFile("stderr.txt") + "\n--- log ---\n" + ReadFile("log.txt"); }

    // A shown window of the size, the configured one unless given, and the exit code of a
    // terminate signal.
    void ExpectWindowAndTerminate(std::pair<int, int> size = {kConfiguredWidth, kConfiguredHeight})
    {
        const std::string window = WaitForWindow(60);
        ASSERT_FALSE(window.empty()) << "no window appeared\n" << Report();
        EXPECT_EQ(WindowSize(window), size) << Report();
        ASSERT_EQ(kill(mGame, SIGTERM), 0);
        EXPECT_EQ(WaitForExit(60), 128 + SIGTERM) << Report();
        mGame = -1;
    }

    pid_t mChild = -1;
    pid_t mGame = -1;
    int mExit = -1;
    // The display the game runs on and the file of its access key.
    std::string mDisplay;
    std::string mAuthority;
};

TEST_F(GameWindowTest, ShowsItsWindowAndEndsOnTerminate)
{
    WriteGameData();
    Launch();
    ExpectWindowAndTerminate();
    // The start-up evaluated the project's graphics rules, not the fallback ones.
    const std::string rules = ConfigLog();
    EXPECT_FALSE(rules.empty()) << "the graphics rules ran";
    EXPECT_EQ(rules.find("Using fallback rules."), std::string::npos) << rules;
}

TEST_F(GameWindowTest, TheMissingDataBoxEndsOnTerminateToo)
{
    Launch();
    const std::string box = WaitForWindow(60, "Varnholt 4");
    ASSERT_FALSE(box.empty()) << "no message box appeared\n" << Report();
    ASSERT_EQ(kill(mGame, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(60), 128 + SIGTERM) << Report();
    mGame = -1;
}

// On a first start the window covers the desktop at 1024 x 768 where the display offers that
// size, and at the display's own size where it offers only that (a virtual screen offers one
// size, its own), on 16- and 24-bit displays from 800 x 600 to 3840 x 2160.
TEST_F(GameWindowTest, TheWindowOpensOnDisplaysOfEverySize)
{
    const struct
    {
        const char* screen;
        int width, height;
    } cases[] = {
        {"-screen 0 800x600x16", 800, 600},
        {"-screen 0 1024x768x24", 1024, 768},
        {"-screen 0 1920x1080x24", 1920, 1080},
        {"-screen 0 3840x2160x24", 3840, 2160},
    };
    WriteGameData();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.screen);
        mDisplay.clear();
        Launch(c.screen);
        ExpectWindowAndTerminate({c.width, c.height});
        WaitForExit(10);
        EXPECT_EQ(ReadFile("stderr.txt").find("Init failed for service"), std::string::npos)
            << Report();
        // The next start is a first start too, on a display of its own.
        std::filesystem::remove_all(PathOf("home"));
        MakeFolder("home");
        std::filesystem::remove(PathOf("display.txt"));
        std::filesystem::remove(PathOf("pid.txt"));
    }
}

// A display the drivers cannot draw on (8 bits per pixel) gets one clear word, on standard
// error and in a box, and the game ends once the box is closed instead of running on unseen.
TEST_F(GameWindowTest, AnUnusableDisplayIsSaidOnceAndTheGameEnds)
{
    WriteGameData();
    Launch("-screen 0 1024x768x8");
    const std::string box = WaitForWindow(60, "Varnholt 4");
    ASSERT_FALSE(box.empty()) << "no message box appeared\n" << Report();
    const std::string errors = ReadFile("stderr.txt");
    const std::string said = "Varnholt 4 cannot start: the display's colour depth";
    ASSERT_NE(errors.find(said), std::string::npos) << Report();
    EXPECT_EQ(errors.find(said, errors.find(said) + 1), std::string::npos) << "once";
    OnDisplay("xdotool key --window " + box + " Return");
    EXPECT_EQ(WaitForExit(60), 255) << Report();
    mGame = -1;
}

// Without any display the game says so on standard error and ends at once, before its services
// start.
TEST_F(GameWindowTest, WithoutADisplayTheGameSaysSoAndEnds)
{
    WriteGameData();
    const std::string errors = PathOf("stderr.txt");
    const std::string program = PathOf("inst/Apps/Varnholt 4");
    const std::string home = PathOf("home"), config = PathOf("config"), run = PathOf("run");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        dup2(file, 2);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string said = ReadFile("stderr.txt");
    EXPECT_NE(said.find("Varnholt 4 cannot start: there is no display to open its window on"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Init failed for service"), std::string::npos) << said;
}

// The software driver makes a framed window that its style leaves hidden; the game shows it,
// at the configured size, when the drivers' file beside the program names that driver.
TEST_F(GameWindowTest, TheSoftwareDriversWindowShowsToo)
{
    WriteGameData();
    WriteFile("inst/Apps/KWGraphic2.ini",
              "[Graphics Drivers]\nOne=,7ACA35C6\n[Current Graphics Driver]\nDriver=7ACA35C6\n");
    Launch();
    ExpectWindowAndTerminate();
}

} // namespace
