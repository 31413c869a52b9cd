/*
 * Tests the launcher's window inside this process, with one shared QApplication, and its start
 * without a settings file as a separate process. Each window test writes a settings file into a
 * scratch working folder, may seed the store, constructs the window and then inspects its widgets
 * or operates them. The store is not reset between windows of one test, so what one window applied
 * or a case wrote is what the next one starts from.
 */
#include "launcher/MainWindow.h"
#include "tests/launcher/LauncherScratch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

// Qt's libraries and those under them keep allocations until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker calls this function by its name at run time and drops reports whose stack
    // matches one of these library names.
    return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqxcb.so\n"
           "leak:libQt5XcbQpa.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n"
           "leak:libdbus-1.so\nleak:libglib-2.0.so\n";
}

namespace
{

// Qt allows one application object at a time, so all tests share this one. It refers to argc and
// argv for as long as it lives, hence the static storage, and the name in argv decides which
// settings file the window opens.
QApplication& LauncherTestApplication()
{
    static int argc = 1;
    static char name[] = "test_launcher";
    static char* argv[] = {name, nullptr};
    // Has to happen before the application is constructed. The last argument keeps a platform that
    // the environment has already chosen.
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication application(argc, argv);
    return application;
}

// The window as the program makes it, started in a working folder with this program's own
// settings file ("test_launcher" has no extension: "test_launcher.ini").
class LauncherWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before any widget is made, and this fixture makes windows in
        // each test.
        LauncherTestApplication();
        std::filesystem::current_path(mScratch.Root());
    }
    // An empty record means "leave the store alone", not "record an empty language"; a test that
    // wants the latter writes the value itself.
    std::unique_ptr<MainWindow> Open(const std::string& settings, const std::string& recorded = "")
    {
        mScratch.Write("test_launcher.ini", settings);
        if (!recorded.empty())
            mScratch.Store().WriteString(kGameKey, "LANGUAGE", recorded);
        return std::make_unique<MainWindow>();
    }
    // Tells a missing value from one recorded as empty, which the window treats differently.
    std::string Recorded()
    {
        std::string text;
        return mScratch.Store().ReadString(kGameKey, "LANGUAGE", text) ? text : "<absent>";
    }

    static constexpr const char* kGameKey = "HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Games\\Town";
    cLauncherScratch mScratch;
};

constexpr const char* kWindowSettings = "[Info]\nGameID=Town\n[Options]\n2=German\n10=English\n"
                                        "1=French\n[German]\n[English]\n";

} // namespace

TEST(LauncherSettingsName, ThreeCharactersGiveWayToIni)
{
    // The last three characters are dropped and the dot stays: "Setup.exe" becomes "Setup.". A
    // name without an extension keeps all its letters and gains a dot.
    EXPECT_EQ(MainWindow::SettingsBaseName("Setup.exe") + "ini", "Setup.ini");
    EXPECT_EQ(MainWindow::SettingsBaseName("Lang.exe") + "png", "Lang.png");
    EXPECT_EQ(MainWindow::SettingsBaseName("launcher") + "ini", "launcher.ini");
}

TEST_F(LauncherWindow, ButtonsFollowKeyOrderAndTheRecordedLanguageIsChecked)
{
    struct sCase
    {
        const char* recorded;
        // Index of the button expected to be checked, or -1 for none. The record is matched
        // without case.
        int checked;
    } cases[] = {{"FRENCH", 0}, {"english", 1}, {"Klingon", -1}, {"", -1}};
    for (const sCase& c : cases)
    {
        // Written directly because Open skips an empty record. An empty but present value leaves
        // all buttons unchecked, unlike a missing one, for which a first choice is made.
        mScratch.Store().WriteString(kGameKey, "LANGUAGE", c.recorded);
        auto window = Open(kWindowSettings);
        const auto& buttons = window->GetRadioButtons();
        ASSERT_EQ(buttons.size(), 3);
        // The keys sort as text, not as numbers: "1", "10", "2" gives French, English, German.
        EXPECT_EQ(buttons[0]->text(), "French");
        EXPECT_EQ(buttons[1]->text(), "English");
        EXPECT_EQ(buttons[2]->text(), "German");
        for (int i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == c.checked) << c.recorded << " " << i;
    }
}

// Before any language was applied, the launcher checks the one the game runs in: the choice
// whose registry value the store holds, else the first, the game's own.
TEST_F(LauncherWindow, AFirstInstallChecksTheLanguageTheGameRunsIn)
{
    const std::string settings = "[Info]\nGameID=Town\n[Options]\n1=English\n2=German\n"
                                 "[English]\nRegPath=HKLM\\Software\\Town\nValueName=Language\n"
                                 "ValueType=DWORD\nValue=1\n"
                                 "[German]\nRegPath=HKLM\\Software\\Town\nValueName=Language\n"
                                 "ValueType=DWORD\nValue=3\n";
    const struct
    {
        const char* what;
        // A negative number means that nothing is written. That case has to come first, since a
        // value written by a later case stays in the store.
        int value;
        int checked;
    } cases[] = {{"no value yet", -1, 0}, {"German's value", 3, 1}, {"a value of no choice", 7, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.value >= 0)
            mScratch.Store().WriteNumber("HKEY_LOCAL_MACHINE\\Software\\Town", "Language",
                                         static_cast<std::uint32_t>(c.value));
        auto window = Open(settings);
        const auto& buttons = window->GetRadioButtons();
        ASSERT_EQ(buttons.size(), 2);
        for (int i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == c.checked) << i;
    }
    // Once a language is recorded, the record alone decides.
    mScratch.Store().WriteNumber("HKEY_LOCAL_MACHINE\\Software\\Town", "Language", 3);
    auto window = Open(settings, "ENGLISH");
    // The game's value 3 points to German, yet the recorded English wins.
    EXPECT_TRUE(window->GetRadioButtons()[0]->isChecked());
    EXPECT_FALSE(window->GetRadioButtons()[1]->isChecked());
}

TEST_F(LauncherWindow, WindowShowsTitleCloseButtonAndSaveAndExitOnly)
{
    auto window = Open(kWindowSettings);
    EXPECT_EQ(window->windowTitle(), "Language Settings");
    EXPECT_TRUE(window->isVisible());
    // The mask singles out four hints, so the minimize and maximize buttons must be absent, while
    // other window flags are left open.
    EXPECT_EQ(window->windowFlags() & (Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint |
                                       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
              Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->layout()->sizeConstraint(), QLayout::SetFixedSize);
    QStringList texts;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        texts << button->text();
    EXPECT_EQ(texts, QStringList{"Save and exit"});
    // No picture: an empty label.
    const auto labels = window->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels[0]->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(LauncherWindow, SaveAppliesTheLastCheckedLanguageAndClosingAppliesNothing)
{
    auto window = Open(kWindowSettings + std::string("[French]\nRegPath=HKCU\\Software\\Town\n"
                                                     "ValueName=Lang\nValue=fr\n"),
                       "GERMAN");
    // Button 0 is French. Checking it changes only the window; closing must leave the record on
    // German.
    window->GetRadioButtons()[0]->setChecked(true);
    window->close();
    EXPECT_EQ(Recorded(), "GERMAN");

    // No record is passed, so the store still holds GERMAN from the first window.
    window = Open(kWindowSettings + std::string("[French]\nRegPath=HKCU\\Software\\Town\n"
                                                "ValueName=Lang\nValue=fr\n"));
    window->GetRadioButtons()[0]->setChecked(true);
    // The window has a single push button, so index 0 is "Save and exit".
    window->findChildren<QPushButton*>()[0]->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Recorded(), "FRENCH");
    std::string text;
    EXPECT_TRUE(mScratch.Store().ReadString("HKEY_CURRENT_USER\\Software\\Town", "Lang", text));
    EXPECT_EQ(text, "fr");

    // Nothing checked: the empty section, recorded as empty.
    window = Open(kWindowSettings, "GERMAN");
    // Qt does not let the checked button of an exclusive group be unchecked, so the exclusiveness
    // is lifted first.
    window->GetRadioButtons()[2]->setAutoExclusive(false);
    window->GetRadioButtons()[2]->setChecked(false);
    window->applyLanguage();
    EXPECT_EQ(Recorded(), "");
}

TEST_F(LauncherWindow, ExpansionReadsTheGamesKey)
{
    mScratch.Store().WriteString(kGameKey, "PATH", "/games/town");
    auto window = Open(kWindowSettings);
    // The window supplies its own lookups, so {app} comes from the PATH stored under the game that
    // GameID names.
    EXPECT_EQ(window->expandPlaceholders("{app}\\Data\\Lang.dat"), "/games/town/Data/Lang.dat");
}

TEST(LauncherProgram, MissingSettingsFileEndsWithOneBeforeAnyWindow)
{
    // Its root contains no launcher.ini, and the command below makes it the working folder.
    cLauncherScratch scratch;
    // The settings file beside the program does not count: only the working folder's.
    const std::string command = "cd '" + scratch.Root() + "' && QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions='" +
                                VH_SOURCE_DIR + "/tests/launcher/qt-leaks.supp' '" +
                                VH_LAUNCHER_PROGRAM + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // The program has to end by itself with this status; no window is opened that somebody would
    // have to close.
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
