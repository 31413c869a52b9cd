/*
 * Runs the shell helpers in a test folder under a changed environment and judges them by what they
 * leave behind as well as by what they answer. Message boxes are read from standard error, web
 * addresses and files from what a substitute opener wrote down, and special folders from paths and
 * the disk. Each fixture runs the base SetUp first and then changes the environment its helpers
 * read.
 */
#include "app/VYRShellHelpers.h"

#include "AppTestFolder.h"
#include "util/cPXString.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

constexpr const char* kEnglish = "Unable to find game data. This is likely an installation "
                                 "problem or operating system problem.";

class MessageBoxTest : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        cAppTestFolder::SetUp();
        // With no display named, the box's text goes to standard error, where Shown can capture
        // it.
        SetEnvironment("DISPLAY", nullptr);
        SetEnvironment("WAYLAND_DISPLAY", nullptr);
    }

    // The answer is checked with EXPECT_EQ because gtest's ASSERT macros cannot stand in a
    // function that returns a value; a wrong answer still fails the calling test.
    static std::string Shown(Uint32 language)
    {
        testing::internal::CaptureStderr();
        const int result = VYRShowGameDataNotFound(language);
        std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1);
        return text;
    }
};

} // namespace

TEST_F(MessageBoxTest, GameDataNotFoundReachesStandardErrorInTheLanguage)
{
    struct sCase
    {
        Uint32 language;
        const char* text;
    };
    const sCase cases[] = {
        {4, "Es können keine Spieldateien gefunden werden. Dies ist wahrscheinlich ein des "
            "System- oder Installationsproblem."},
        {15, "ゲームデータを発見できません。インストールもしくはＯＳに問題が発生したようです。"},
        {20, "게임 데이터를 찾을 수 없습니다. 설치가 잘못되었거나 OS와 관련된 문제가 있습니다."},
        // Languages without a text of their own, the base language among them, get English.
        {12, kEnglish},
        {13, kEnglish},
        {0, kEnglish},
        {1, kEnglish},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(Shown(c.language), std::string("Varnholt 4: ") + c.text + "\n") << c.language;
}

TEST_F(MessageBoxTest, HeadlessVideoDriverKeepsTheBoxOffADisplay)
{
    // A display is named again after SetUp took it away, so only the video driver setting can keep
    // the box off it.
    SetEnvironment("DISPLAY", ":97");
    SetEnvironment("SDL_VIDEODRIVER", "offscreen");
    EXPECT_EQ(Shown(3), "Varnholt 4: Données du jeu introuvables. Il s'agit peut-être d'un "
                        "problème d'installation ou de système d'exploitation.\n");

    testing::internal::CaptureStderr();
    // The caption passed in stands before the colon here, where the start-up boxes show the game's
    // name.
    EXPECT_EQ(VYRMessageBox(cPXString("City saved."), cPXString("Mayor")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mayor: City saved.\n");
}

// A start-up box takes the width of its longest line: the path stands on lines of its own, broken
// after a '/' where it must be and inside a name longer than a line, so that at 640 x 480 the
// whole text stays on the screen. Joined again, the lines give the path back.
TEST_F(MessageBoxTest, StartUpBoxesBreakTheirPathsToFitTheScreen)
{
    const std::string deep = "/home/a player with a long name/.local/share/Varnholt 4/"
                             "Installed Data Sets/The Second Edition/Varnholt Art.dat";
    // The last name has 134 characters and no '/' inside, so lines of at most 56 bytes must break
    // within the name itself.
    const std::string longName = "/data/" + std::string(130, 'x') + ".dat";
    // A name of two-byte characters, never cut inside one.
    std::string wide = "/data/";
    // Each pass adds one character of two bytes: 45 of them and the 6 bytes of the folder make 96
    // bytes, too many for one line of 56.
    for (int i = 0; i < 45; ++i)
        wide += "\xc3\xa9";
    const struct
    {
        const char* name;
        std::string path;
        int (*show)(const cIKWString&);
        // The user folder box puts quotation marks around its path, so the joined lines must hold
        // them too.
        std::string shownPath;
    } cases[] = {
        {"a deep damaged file", deep, VYRShowGameDataDamaged, deep},
        {"a name longer than a line", longName, VYRShowGameDataDamaged, longName},
        {"a wide name", wide, VYRShowGameDataDamaged, wide},
        {"a user folder", deep, VYRShowUserFolderUnusable, "\"" + deep + "\""},
        {"a blank user folder", " ", VYRShowUserFolderUnusable, "\" \""},
    };
    for (const auto& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.show(cPXString(c.path.c_str())), 1) << c.name;
        const std::string text = testing::internal::GetCapturedStderr();
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();)
        {
            // Without a closing newline find gives npos, which min turns into the end of the text;
            // at then passes the size and the loop ends.
            const std::size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        // The caption and the text's first line, a blank line, the path, a blank line, the end.
        ASSERT_GE(lines.size(), 5u) << c.name << "\n" << text;
        std::string path;
        std::size_t line = 2;
        // Stopping at the first empty line also means that lines[line][0] below has a character to
        // read.
        for (; line < lines.size() && !lines[line].empty(); ++line)
        {
            EXPECT_LE(lines[line].size(), 56u) << c.name << ": " << lines[line];
            // Every later byte of a UTF-8 character has 10 as its top bits. A line starting with
            // 0xA9, the second byte of the wide name's character, would give 0x80 here; its first
            // byte, 0xC3, gives 0xC0.
            EXPECT_NE(static_cast<unsigned char>(lines[line][0]) & 0xC0, 0x80u) << c.name;
            path += lines[line];
        }
        EXPECT_EQ(path, c.shownPath) << c.name << "\n" << text;
        // The first line also carries the caption, 12 bytes long, so the limit for whole lines is
        // 56 + 12 = 68.
        for (const std::string& each : lines)
            EXPECT_LE(each.size(), 56u + std::string("Varnholt 4: ").size()) << c.name;
    }
}

namespace
{

// A stand-in opener on PATH that writes the count of its arguments and each argument on a line.
class OpenURLTest : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        cAppTestFolder::SetUp();
        // The script writes under a temporary name and renames the result, so that a test waiting
        // for the file cannot read it half written.
        WriteFile("bin/xdg-open", "#!/bin/sh\n"
                                  "out=\"" +
                                      PathOf("opened") +
                                      "\"\n"
                                      "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } "
                                      "> \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        chmod(PathOf("bin/xdg-open").c_str(), 0755);
        // The test's folder comes first, so its opener is found before an installed one; the
        // system folders stay because the script needs mv.
        SetEnvironment("PATH", (PathOf("bin") + ":/usr/bin:/bin").c_str());
    }

    // What the opener received, once it has run.
    std::string Opened() const
    {
        // The opener may still be running when the helper returns, so this looks every 10 ms, up
        // to 500 times, for about five seconds.
        for (int i = 0; i < 500 && !Exists("opened"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadFile("opened");
    }
};

} // namespace

TEST_F(OpenURLTest, WebAddressesReachTheOpenerAsOneArgument)
{
    struct sCase
    {
        const char* url;
        const char* expected;
    };
    // The first address has a space, a semicolon, a quote and two command substitutions, which a
    // shell would split or carry out; it must arrive unchanged. A leading "url:" is dropped, and a
    // scheme in capitals is accepted and passed on as written.
    const sCase cases[] = {
        {"https://example.com/a b;touch pwned'$(id)`id`",
         "https://example.com/a b;touch pwned'$(id)`id`"},
        {"url:http://example.com/", "http://example.com/"},
        {"HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
    };
    for (const sCase& c : cases)
    {
        // A file left by the case before would end the wait in Opened at once and give the old
        // address.
        std::filesystem::remove(PathOf("opened"));
        ASSERT_TRUE(VYROpenURL(cPXString(c.url))) << c.url;
        EXPECT_EQ(Opened(), std::string("1\n") + c.expected + "\n");
    }
    EXPECT_FALSE(Exists("pwned"));
}

TEST_F(OpenURLTest, ExistingLocalFilesOpenByTheirFullPath)
{
    WriteFile("docs/-help.html", "<html></html>");
    // The bare name starts with a dash, which an opener could take for an option; the full path
    // expected below starts with '/'.
    ASSERT_EQ(chdir(PathOf("docs").c_str()), 0);
    ASSERT_TRUE(VYROpenURL(cPXString("-help.html"), true));
    EXPECT_EQ(Opened(), "1\n" + PathOf("docs/-help.html") + "\n");
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(OpenURLTest, AnythingElseIsRefused)
{
    MakeFolder("folder");
    // The list below keeps only a pointer into this string, so the string must live as long as the
    // loop.
    const std::string folder = PathOf("folder");
    const char* refused[] = {"ftp://example.com/",
                             "javascript:alert(1)",
                             "file:///etc/passwd",
                             "mailto:mayor@example.com",
                             "",
                             "url:",
                             folder.c_str(),
                             "/no/such/file.html"};
    for (const char* url : refused)
        EXPECT_FALSE(VYROpenURL(cPXString(url))) << url;
    // A wrongly started opener would write its file a little later, so it gets time to do so
    // before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Exists("opened"));
}

TEST_F(OpenURLTest, MissingOpenerIsAFailure)
{
    // The only folder on PATH does not exist, so no opener can be found and the helper has to say
    // so in its answer.
    SetEnvironment("PATH", PathOf("nowhere").c_str());
    EXPECT_FALSE(VYROpenURL(cPXString("https://example.com/")));
}

namespace
{

class SpecialFolderTest : public cAppTestFolder
{
protected:
    void SetUp() override
    {
        cAppTestFolder::SetUp();
        MakeFolder("home");
        SetEnvironment("HOME", PathOf("home").c_str());
        // The config folder is not made here, so a test has no user-dirs settings unless it writes
        // them.
        SetEnvironment("XDG_CONFIG_HOME", PathOf("config").c_str());
    }
};

} // namespace

TEST_F(SpecialFolderTest, UserDirsSettingsNameTheDesktopAndDocuments)
{
    // One entry starts from $HOME and the other is a full path outside it, so both forms are read.
    WriteFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                       "XDG_DOCUMENTS_DIR=\"" +
                                           PathOf("elsewhere/Dokumente") + "\"\n");
    // The text already in the string must be replaced, not added to.
    cPXString desktop("data/");
    VYRGetDesktopFolder(desktop);
    EXPECT_EQ(desktop.str(), PathOf("home/Schreibtisch/"));

    cPXString documents;
    VYRGetUserDocumentsFolder(documents, true);
    EXPECT_EQ(documents.str(), PathOf("elsewhere/Dokumente/Varnholt 4/"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("elsewhere/Dokumente/Varnholt 4")));
}

TEST_F(SpecialFolderTest, WithoutSettingsTheHomeFolderServes)
{
    cPXString desktop;
    VYRGetDesktopFolder(desktop);
    EXPECT_EQ(desktop.str(), PathOf("home/Desktop/"));

    cPXString documents;
    // With false the path is only named and no folder is made; with true, as in the test above,
    // the folder is made too.
    VYRGetUserDocumentsFolder(documents, false);
    EXPECT_EQ(documents.str(), PathOf("home/Varnholt 4/"));
    EXPECT_FALSE(Exists("home/Varnholt 4"));
}

TEST_F(SpecialFolderTest, DocumentsFolderThatCannotBeMadeIsEmpty)
{
    // No folder can be made below a plain file, so the call fails, and the old text must not
    // remain as if it were a path.
    WriteFile("home-file", "not a folder");
    SetEnvironment("HOME", PathOf("home-file").c_str());
    cPXString documents("before");
    VYRGetUserDocumentsFolder(documents, true);
    EXPECT_TRUE(documents.IsEmpty());
}

TEST_F(SpecialFolderTest, FontsFolderIsTheFirstUnderTheDataFolders)
{
    MakeFolder("b/fonts");
    MakeFolder("c/fonts");
    // The order decides: a has no fonts folder, relative is not a full path, and b comes before c,
    // so b/fonts/ is the answer.
    SetEnvironment("XDG_DATA_DIRS",
                   (PathOf("a") + ":relative:" + PathOf("b") + ":" + PathOf("c")).c_str());
    cPXString fonts;
    ASSERT_TRUE(VYRGetFontsFolder(fonts));
    EXPECT_EQ(fonts.str(), PathOf("b/fonts/"));

    SetEnvironment("XDG_DATA_DIRS", PathOf("a").c_str());
    ASSERT_TRUE(VYRGetFontsFolder(fonts));
    EXPECT_EQ(fonts.str(), "/usr/share/fonts/");
}
