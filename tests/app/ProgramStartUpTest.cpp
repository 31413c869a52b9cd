/*
 * Runs the real game program as a child process in an install folder of the test's own and judges
 * it from outside: by its exit code or ending signal, its standard error and its log file. A test
 * first writes the INI, registry and data files it wants, then calls Launch, then one of the
 * waits, and reads the output files last. The fixture keeps track of one child at a time in
 * mChild; a wait that collects the child clears it, and TearDown ends a child that is still there.
 * Files and settings stay in place between the launches of one test, so the order of its cases can
 * matter.
 */
#include "AppTestFolder.h"
#include "platform/cPXRegistryStore.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "util/cKWRefPtr.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{

constexpr const char* kGameKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4\\1.0";
// Each packed file gets its single record under this same key, so the files differ only in their
// path and their bytes.
const cKWPersistResourceKey kStartUpSharedKey{0x1000, 0x2000, 0x3000};

// The game program copied into a fresh install folder "inst/Apps/", started with a private
// home, settings and runtime folder and without a display.
class ProgramStartUpTest : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        // The folders come before the copy, since copy_file makes no parent folders. The
        // environment is set in the test process itself and reaches the program because execv
        // hands on the caller's environment.
        cAppTestFolder::SetUp();
        MakeFolder("inst/Apps");
        MakeFolder("home");
        MakeFolder("run");
        std::filesystem::copy_file(VH_GAME_PROGRAM, PathOf("inst/Apps/Varnholt 4"));
        SetEnvironment("HOME", PathOf("home").c_str());
        SetEnvironment("XDG_CONFIG_HOME", PathOf("config").c_str());
        SetEnvironment("XDG_RUNTIME_DIR", PathOf("run").c_str());
        SetEnvironment("DISPLAY", nullptr);
        SetEnvironment("WAYLAND_DISPLAY", nullptr);
        // A display with OpenGL: without a window the game ends once it has started.
        SetEnvironment("SDL_VIDEODRIVER", "offscreen");
    }
    void TearDown() override
    {
        // A child that a wait has already collected leaves -1 here. Without the test, kill(-1,
        // SIGKILL) would go to every process the user may signal.
        if (mChild > 0)
        {
            kill(mChild, SIGKILL);
            // Collecting the killed child leaves no zombie, and makes sure that it has ended
            // before the base class tears down the folder it was using.
            waitpid(mChild, nullptr, 0);
        }
        cAppTestFolder::TearDown();
    }

    // Starts the program with its standard error going to "stderr.txt".
    void Launch(const std::vector<std::string>& arguments)
    {
        const std::string program = PathOf("inst/Apps/Varnholt 4");
        const std::string errors = PathOf("stderr.txt");
        // The program's own path is argv[0]; the given arguments follow it. Everything is built
        // before the fork, so the child has only to redirect its output and start the program.
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must not change from here until
        // execv has run.
        for (std::string& word : words)
            argv.push_back(word.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        mChild = fork();
        ASSERT_GE(mChild, 0);
        if (mChild == 0)
        {
            // O_TRUNC drops what an earlier launch wrote, so a test that starts the program
            // repeatedly reads the messages of its latest run only.
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 2);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and the buffered output
            // that the child copied from the test process, and 127 cannot be mistaken for the 255
            // the tests expect.
            _exit(127);
        }
    }

    // The exit code, or -1 when the program did not end within a minute.
    int WaitForExit()
    {
        // 6000 rounds with a sleep of 10 ms each make the minute.
        for (int i = 0; i < 6000; ++i)
        {
            int status = 0;
            // With WNOHANG waitpid returns 0 at once while the child runs, and its process id once
            // it has ended.
            if (waitpid(mChild, &status, WNOHANG) == mChild)
            {
                // The id is free for reuse once the child is collected, so it must not be
                // signalled again. After a time-out mChild keeps its value and TearDown ends the
                // program.
                mChild = -1;
                // A program that died of a signal gives -1 too, so an expected exit code also
                // proves that it ended by itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // Waits until the log holds the text; false after a minute or when the program ended.
    bool WaitForLog(const std::string& text)
    {
        for (int i = 0; i < 6000; ++i)
        {
            if (ReadFile("log.txt").find(text) != std::string::npos)
                return true;
            int status = 0;
            if (waitpid(mChild, &status, WNOHANG) == mChild)
            {
                mChild = -1;
                // The log is read once more, since the program may have written the text and ended
                // between the read above and the waitpid.
                return ReadFile("log.txt").find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Makes a packed file with one record. It is closed before the function returns, so the
    // program started later finds a finished file.
    void WritePackedFile(const std::string& relative, const std::string& data)
    {
        // The segment is opened on a file that is already there, still empty.
        WriteFile(relative, "");
        cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
        ASSERT_TRUE(segment->InitDefault());
        ASSERT_TRUE(segment->SetPath(cPXString(PathOf(relative).c_str())));
        ASSERT_TRUE(segment->Open(true, true));
        ASSERT_TRUE(
            segment->WriteRecord(kStartUpSharedKey, data.data(), static_cast<Uint32>(data.size())));
        ASSERT_TRUE(segment->Close());
    }

    // For a test folder "/t" this gives "-KWLog:/t/log.txt,all". WaitForLog reads that same file,
    // so a test that waits for a log text has to launch with this argument.
    std::string LogArgument() const { return "-KWLog:" + PathOf("log.txt") + ",all"; }

    // A result of 0 says that the signal was sent, not what the program made of it; one of the
    // waits has to follow to learn that.
    void Signal(int signal) { ASSERT_EQ(kill(mChild, signal), 0); }
    // The signal the program died of, or 0 when it exited or did not end within a minute.
    int WaitForSignalledEnd()
    {
        for (int i = 0; i < 6000; ++i)
        {
            int status = 0;
            if (waitpid(mChild, &status, WNOHANG) == mChild)
            {
                mChild = -1;
                // The counterpart of WaitForExit: here a normal exit, whatever its code, counts as
                // 0.
                return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    // Three files, to match the "3 segments" that the tests wait for in the log.
    void WriteGameData()
    {
        WritePackedFile("inst/one.dat", "one");
        WritePackedFile("inst/two.dat", "two");
        WritePackedFile("inst/three.dat", "three");
    }

private:
    // The process id of the launched program until a wait has collected it, otherwise -1.
    pid_t mChild = -1;
};

// A text with its line ends taken out: a start-up box's path reads whole again.
std::string Joined(std::string text)
{
    // Nothing is put in place of a line end: "The data folder\n/t/nowhere/\ndoes not exist"
    // becomes "The data folder/t/nowhere/does not exist". This is why the expected texts lack
    // blanks around their paths.
    std::erase(text, '\n');
    return text;
}

} // namespace

TEST_F(ProgramStartUpTest, WithoutGameDataTheMessageComesInThePlayersLanguage)
{
    const struct
    {
        // The value as stored in the registry, which is not the language number: 3 is read as
        // language 4, German, and with 0 the message comes in English.
        Uint32 registryLanguage;
        const char* text;
    } cases[] = {
        {0, "Varnholt 4: Unable to find game data."},
        {3, "Varnholt 4: Es können keine Spieldateien gefunden werden."},
    };
    for (const auto& c : cases)
    {
        // The settings folder chosen in SetUp holds for this process and for the child alike, so
        // the program finds the value written here.
        cPXRegistryStore store(cPXRegistryStore::GetDefaultPath());
        ASSERT_TRUE(store.WriteNumber(kGameKey, "Language", c.registryLanguage));
        Launch({});
        // A parent sees only the low eight bits of an exit code, so 255 is also how a -1 from the
        // program would look. WaitForExit's own -1 stays distinct from it.
        EXPECT_EQ(WaitForExit(), 255) << "the start-up failure code";
        const std::string errors = ReadFile("stderr.txt");
        EXPECT_NE(errors.find(c.text), std::string::npos) << errors;
    }
}

TEST_F(ProgramStartUpTest, BadSetUpsAreNamedInTheMessage)
{
    // A plain file where the path needs a folder: "a-file/mine" cannot be made, whatever rights
    // the user running the test has.
    WriteFile("a-file", "not a folder");
    const struct
    {
        const char* what;
        std::string ini;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"a user folder that cannot be made",
         "",
         {"-UserDir:" + PathOf("a-file/mine")},
         "Varnholt 4: The user folder given with -UserDir\"" + PathOf("a-file/mine") +
             "/\"cannot be used"},
        {"a data folder that is not there",
         "[Directories]\nData = " + PathOf("nowhere") + "\n",
         {},
         "Varnholt 4: The data folder" + PathOf("nowhere") + "/does not exist. It is named in" +
             PathOf("inst/Apps/Kelvor.ini")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written for each case, also when empty, so that no case runs with the INI file of the
        // one before.
        WriteFile("inst/Apps/Kelvor.ini", c.ini);
        Launch(c.arguments);
        EXPECT_EQ(WaitForExit(), 255);
        // The box's lines joined: a path stands on lines of its own, broken where it must be.
        const std::string errors = Joined(ReadFile("stderr.txt"));
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // The message about the bad setting stands in place of the general one.
        EXPECT_EQ(errors.find("Unable to find game data"), std::string::npos) << errors;
        if (!c.arguments.empty())
            EXPECT_FALSE(Exists("home/Varnholt 4")) << "no quiet fall-back to the home folder";
    }
    // The game makes folders only in the user folder: the next start still names the missing
    // data folder.
    EXPECT_FALSE(Exists("nowhere"));
    // The INI file of the last case is still in place, so this start meets the same missing data
    // folder. Had the first one created it, the message would now be another.
    Launch({});
    EXPECT_EQ(WaitForExit(), 255);
    const std::string again = Joined(ReadFile("stderr.txt"));
    EXPECT_NE(again.find("The data folder" + PathOf("nowhere") + "/"), std::string::npos) << again;
}

TEST_F(ProgramStartUpTest, AKelvorIniThatIsNoIniFileIsReportedOnce)
{
    // The length is given because the text holds zero bytes; without it the string would end after
    // seven of its ten bytes. The literal is split after \x7f because the E that follows is a
    // hexadecimal digit and would be read as part of the escape.
    WriteFile("inst/Apps/Kelvor.ini", std::string("\x7f"
                                                  "ELF\x02\x01\x01\0\0\0",
                                                  10));
    Launch({});
    EXPECT_EQ(WaitForExit(), 255) << "still no data";
    const std::string errors = ReadFile("stderr.txt");
    const std::string warning =
        "\"" + PathOf("inst/Apps/Kelvor.ini") + "\" cannot be read as an INI file";
    const size_t at = errors.find(warning);
    ASSERT_NE(at, std::string::npos) << errors;
    // The search goes on one character after the first hit, so a second copy of the warning would
    // be found.
    EXPECT_EQ(errors.find(warning, at + 1), std::string::npos) << errors;
    // The unreadable file brings only a warning: the start goes on until it fails for want of
    // data.
    EXPECT_NE(errors.find("Unable to find game data"), std::string::npos) << errors;
}

TEST_F(ProgramStartUpTest, SecondInstanceEndsAtOnce)
{
    WritePackedFile("inst/one.dat", "one");
    WritePackedFile("inst/two.dat", "two");
    WritePackedFile("inst/three.dat", "three");
    Launch({LogArgument()});
    // The first program must be well into its run before the second starts, or the two could meet
    // in the other order.
    ASSERT_TRUE(WaitForLog("cVYRApp::_InitResourceDatabase : 3 segments"));

    // Launch would overwrite mChild and empty "stderr.txt" while the first program still runs. The
    // second one therefore gets its own fork, its own output file and its own wait, and TearDown
    // still ends the first.
    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0)
    {
        const std::string program = PathOf("inst/Apps/Varnholt 4");
        const int file = open(PathOf("second.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(ReadFile("second.txt").find("Another instance of Varnholt 4 is running"),
              std::string::npos)
        << ReadFile("second.txt");
}

TEST_F(ProgramStartUpTest, RegistersTheDataAndLanguageFilesInOrderAndNamesBrokenOnes)
{
    WritePackedFile("inst/one.dat", "from one");
    WritePackedFile("inst/two.dat", "from two");
    // It begins like a packed file but holds no more than that. The log has to name it, and it
    // must not count as a segment.
    WriteFile("inst/broken.dat", "DBPF but nothing after it");
    WritePackedFile("inst/English/lang.dat", "language");
    WriteFile("inst/Plugins/junk.so", "no library");
    WriteFile("inst/Plugins/notes.txt", "no database");
    Launch({LogArgument(), "-DebugLevel:none"});
    // The three are one.dat, two.dat and the language file.
    ASSERT_TRUE(WaitForLog("cVYRApp::_InitResourceDatabase : 3 segments"))
        << ReadFile("stderr.txt");

    const std::string log = ReadFile("log.txt");
    std::vector<std::string> registered;
    const std::string marker = "Registered the segment \"";
    // Each round steps past the marker and takes the text up to the closing quote. The next search
    // starts behind the marker, so no entry is taken twice.
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at))
    {
        at += marker.size();
        registered.push_back(log.substr(at, log.find('"', at) - at));
    }
    ASSERT_EQ(registered.size(), 3u) << log;
    EXPECT_EQ(registered[2], PathOf("inst/English/lang.dat"));
    // The order in which a folder lists its files is not fixed, so the two data files are sorted
    // before the comparison. Only the language file has a fixed place, after both of them.
    std::vector<std::string> dataFiles(registered.begin(), registered.begin() + 2);
    std::sort(dataFiles.begin(), dataFiles.end());
    EXPECT_EQ(dataFiles,
              (std::vector<std::string>{PathOf("inst/one.dat"), PathOf("inst/two.dat")}));
    EXPECT_NE(log.find("broken.dat"), std::string::npos) << "the broken file is named";
    EXPECT_NE(ReadFile("stderr.txt").find("junk.so"), std::string::npos);
    EXPECT_NE(log.find("cVYRApp::_InitResourceDatabase : 3 segments"), std::string::npos);
}

TEST_F(ProgramStartUpTest, PlugInsCallWhatTheProgramNeverUsesAndAThrowingOneIsSkipped)
{
    WriteGameData();
    MakeFolder("inst/Plugins");
    for (const char* plugin : {"UtilityPlugIn.so", "ThrowingPlugIn.so"})
        std::filesystem::copy_file(std::string(VH_GAME_PLUGIN_DIR) + "/" + plugin,
                                   PathOf(std::string("inst/Plugins/") + plugin));
    Launch({LogArgument()});
    // Getting this far with both plug-ins in the folder shows that the throwing one does not stop
    // the start.
    ASSERT_TRUE(WaitForLog("cVYRApp::_InitResourceDatabase : 3 segments"))
        << ReadFile("stderr.txt");

    // The line may stand in either output, so the two are searched as one text.
    const std::string log = ReadFile("log.txt") + ReadFile("stderr.txt");
    EXPECT_NE(log.find("UtilityPlugIn started: 3499211612 1 1"), std::string::npos) << log;
    // The plug-in's failure reaches the -KWLog file, not only standard error.
    const std::string logFile = ReadFile("log.txt");
    EXPECT_NE(logFile.find("ThrowingPlugIn.so\" threw (the plug-in gave up)"), std::string::npos)
        << logFile;
}

TEST_F(ProgramStartUpTest, QuitSignalsEndTheRunThroughItsQuitPath)
{
    WriteGameData();
    const struct
    {
        int signal;
        bool duringStartUp;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& c : cases)
    {
        // Both waits below look at this file; one left by the case before would end them before
        // the new program has done anything.
        std::filesystem::remove(PathOf("log.txt"));
        Launch({LogArgument()});
        // The log opens in the middle of the start-up.
        for (int i = 0; c.duringStartUp && i < 6000 && !std::filesystem::exists(PathOf("log.txt"));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // In the start-up case WaitForLog is not called: the signal goes out as soon as the log
        // file exists, which is looked for every millisecond.
        ASSERT_TRUE(c.duringStartUp || WaitForLog("3 segments")) << ReadFile("stderr.txt");
        Signal(c.signal);
        // SIGTERM is 15 and SIGINT is 2, so the codes are 143 and 130. A program killed outright
        // by the signal would give -1 here.
        EXPECT_EQ(WaitForExit(), 128 + c.signal) << ReadFile("stderr.txt");
        EXPECT_NE(ReadFile("stderr.txt").find("Signal " + std::to_string(c.signal) + ": quitting"),
                  std::string::npos);
    }
}

TEST_F(ProgramStartUpTest, ACrashWritesItsReportIntoTheUserFolderAndNamesIt)
{
    WriteGameData();
    Launch({LogArgument()});
    ASSERT_TRUE(WaitForLog("3 segments")) << ReadFile("stderr.txt");
    Signal(SIGSEGV);
    // After writing its report the program still dies of the signal, so whoever started it sees a
    // crash and not an exit.
    EXPECT_EQ(WaitForSignalledEnd(), SIGSEGV);
    const std::string folder = PathOf("home/Varnholt 4/Exception Reports");
    // The home folder is new for this test, so a text file found there comes from this crash.
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt")
            report = entry.path().string();
    ASSERT_FALSE(report.empty());
    EXPECT_NE(ReadFile("stderr.txt").find("Exception report written to \"" + report + "\""),
              std::string::npos)
        << ReadFile("stderr.txt");
}

TEST_F(ProgramStartUpTest, ADamagedDataFileIsNamedNotReportedAsMissingData)
{
    WritePackedFile("inst/one.dat", "one");
    WritePackedFile("inst/two.dat", "two");
    // In the test with broken.dat three sound files remain and the program starts. Here two
    // remain, and the damaged one ends the start with a message of its own.
    WriteFile("inst/three.dat", "DBPF and then nothing");
    Launch({});
    EXPECT_EQ(WaitForExit(), 255);
    const std::string errors = Joined(ReadFile("stderr.txt"));
    EXPECT_NE(errors.find("The game data file" + PathOf("inst/three.dat") + "is damaged"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("Unable to find game data"), std::string::npos) << errors;
}
