/*
 * Runs the built launcher as a separate process on an X display and operates it with simulated
 * mouse clicks. The test seeds a scratch store and game folder, writes a shell script that starts
 * the program and clicks in its window, and checks the results after the program has ended. The
 * child process finds the same store and folders because it inherits the environment that the
 * scratch object set.
 */
#include "tests/launcher/LauncherScratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace
{

constexpr const char* kDisplayGameKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Games\\Town";

// Wraps a text in single quotes for the shell. A single quote inside closes the quoting, adds an
// escaped quote and opens it again, so a'b becomes 'a'\''b'.
std::string DisplayShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

// The real program in a window of the virtual display: a click on "French" and one on
// "Save and exit" apply the language to the game's store, ini file, files and shortcut.
TEST(LauncherOnDisplay, SaveAndExitAppliesTheClickedLanguage)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // The clicks need a real X window, so the test is skipped, not failed, without a display or
    // with a Qt platform other than xcb.
    if (!std::getenv("DISPLAY") || !platform || std::strcmp(platform, "xcb") != 0)
        GTEST_SKIP() << "needs a virtual display (the display test run gives one)";
    cLauncherScratch scratch;
    const cPXRegistryStore store = scratch.Store();
    const std::string game = scratch.Game();
    store.WriteString(kDisplayGameKey, "PATH", game);
    store.WriteString(kDisplayGameKey, "EXE", game + "/Varnholt 4");
    store.WriteString(kDisplayGameKey, "WORKINGDIR", game);
    store.WriteString(kDisplayGameKey, "STARTMENULINK", scratch.Path("menu/Town"));
    store.WriteString(kDisplayGameKey, "GAMENAME", "Town");
    store.WriteString(kDisplayGameKey, "HARROWGAMEDLL", "Town.png");
    store.WriteString(kDisplayGameKey, "LANGUAGE", "ENGLISH");
    scratch.Write("game/Intro", "english");
    scratch.Write("game/Intro.fr", "french");
    scratch.Write("game/Town.ini", "[Video]\r\nLanguage = 1\r\n");
    scratch.Write("menu/Town.desktop", "[Desktop Entry]\nExec=old\n");
    scratch.Write("work/launcher.ini",
                  "[Info]\nGameID=Town\n[Options]\n1=English\n2=French\n"
                  "[English]\nRenameFile={app}/Intro.en\nDestRenameFile={app}/Intro\n"
                  "[French]\nRegPath=HKLM\\Software\\Kelvor\\Town\nValueName=Language\n"
                  "ValueType=DWORD\nValue=2\n"
                  "IniPath={app}/Town.ini\nSection=Video\nKey=Language\n"
                  "RenameFile={app}/Intro.fr\nDestRenameFile={app}/Intro\nIconParam=-lang:fr\n");

    // The buttons lie in rows from the window's bottom: "Save and exit", then the languages.
    // The slow unwinder follows Qt's stacks through code it calls back from the display
    // library, so that their leaks are known by Qt's library name.
    const std::string script =
        "cd " + DisplayShellQuoted(scratch.Path("work")) + " || exit 90\n" +
        "ASAN_OPTIONS=\"$ASAN_OPTIONS:fast_unwind_on_malloc=0\" LSAN_OPTIONS=suppressions=" + DisplayShellQuoted(std::string(VH_SOURCE_DIR) +
                                                          "/tests/launcher/qt-leaks.supp") +
        " " + DisplayShellQuoted(VH_LAUNCHER_PROGRAM) + " & pid=$!\n" +
        "w=$(timeout 30 xdotool search --sync --onlyvisible --name 'Language Settings' | head -n1)\n"
        "[ -n \"$w\" ] || { kill $pid; exit 91; }\n"
        "sleep 0.5\n"
        "eval $(xdotool getwindowgeometry --shell $w)\n"
        "xdotool mousemove --window $w 17 $((HEIGHT - 54)) click 1\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $w $((WIDTH / 2)) $((HEIGHT - 24)) click 1\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
        "kill -0 $pid 2>/dev/null && { kill $pid; exit 92; }\n"
        "wait $pid\n";
    // The script's exit codes tell where it stopped: 90 for the working folder, 91 when no window
    // appeared within 30 seconds, 92 when the program still ran after about 10 seconds (100 waits
    // of 0.1). Otherwise it passes on the launcher's own status. Click heights are counted from
    // the window's bottom, so a change to the layout there needs new offsets.
    scratch.Write("work/click.sh", script);
    const int status = std::system(("sh " + DisplayShellQuoted(scratch.Path("work/click.sh"))).c_str());
    // The value is a wait status, not an exit code; WEXITSTATUS means something only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::string text;
    std::uint32_t number = 0;
    EXPECT_TRUE(store.ReadString(kDisplayGameKey, "LANGUAGE", text));
    // The language is recorded in capitals although the option reads "French".
    EXPECT_EQ(text, "FRENCH");
    EXPECT_TRUE(store.ReadNumber("HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Town", "Language", number));
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(scratch.Read("game/Town.ini"), "[Video]\r\nLanguage = 2\r\n");
    EXPECT_EQ(scratch.Read("game/Intro"), "french");
    // The old language's file is put away under the name given in the [English] section, while
    // Intro.fr has become Intro.
    EXPECT_EQ(scratch.Read("game/Intro.en"), "english");
    EXPECT_EQ(scratch.Read("menu/Town.desktop"),
              "[Desktop Entry]\nType=Application\nName=Town\nComment=Town\nIcon=" + game +
                  "/Town.png\nPath=" + game + "\nExec=\"" + game + "/Varnholt 4\" \"-lang:fr\"\n");
    // A missing value counts as empty, so the comparison then fails instead of seeing text left
    // from the earlier read.
    EXPECT_EQ(store.ReadString(kDisplayGameKey, "LAUNCHPARAM", text) ? text : "", "-lang:fr");
}
