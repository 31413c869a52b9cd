/*
 * Checks what applying one section of a launcher settings file does to the settings store, the
 * game's files and its desktop shortcuts. Each test seeds a scratch folder and the game's store
 * values, applies a section through the fixture, then reads back what is on disk and in the store.
 * The fixture's shortcut callback records its arguments and also writes the real entry, so both
 * the order of the writes and the resulting files can be checked. Files, store values and recorded
 * writes carry over from one apply to the next within a test, so later steps build on them or
 * reset them first.
 */
#include "launcher/LauncherApply.h"
#include "tests/launcher/LauncherScratch.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr const char* kApplyGameId = "Town";

// One call of the shortcut writer. The callback fills it by position from its six parameters, so
// the fields must keep this order.
struct sWrittenShortcut
{
    std::string link, description, icon, folder, target, arguments;
};

// A settings file, the game's key in the store and a game folder, applied through the real ini
// reader and settings store.
class LauncherApply : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Built here and not as a plain member, because the default store path depends on the
        // folders that the scratch member's constructor has just redirected.
        mRegistry = std::make_unique<cLauncherRegistry>(cPXRegistryStore::GetDefaultPath(), kApplyGameId);
        SetGame("PATH", mScratch.Game());
        SetGame("EXE", mScratch.Game() + "/Town");
        SetGame("WORKINGDIR", mScratch.Game());
        // Stored without an extension; the shortcut itself is expected at menu/Town.desktop.
        SetGame("STARTMENULINK", mScratch.Path("menu/Town"));
        SetGame("GAMENAME", "Town Builder");
        // This value ends up as the shortcut's icon: with Town.png in the game folder, the written
        // entry names <game>/Town.png.
        SetGame("HARROWGAMEDLL", "Town.png");
        // From here the relative path "game" names the real game folder, so a test that sees it
        // refused knows that being relative was the reason, not a missing folder.
        std::filesystem::current_path(mScratch.Root());
    }

    void SetGame(const std::string& name, const std::string& value)
    {
        mRegistry->WriteGame(name, value);
    }
    std::string Game(const std::string& name) { return mRegistry->ReadGame(name); }

    // Each call replaces launcher.ini and opens it anew, but mWritten is not cleared: a test that
    // applies twice sees the shortcuts of both runs unless it empties the list itself.
    void Apply(const std::string& settingsText, const std::string& section)
    {
        mScratch.Write("launcher.ini", settingsText);
        cPXIniFile settings(cPXString(mScratch.Path("launcher.ini")));
        LauncherApplySection(settings, section, *mRegistry, LauncherLookups(*mRegistry),
                             [this](const std::string& link, const std::string& description,
                                    const std::string& icon, const std::string& folder,
                                    const std::string& target, const std::string& arguments) {
                                 // Recorded before the entry is written and without regard to the
                                 // writer's result, so the list shows what was asked for; the file
                                 // contents have to be checked separately.
                                 mWritten.push_back({link, description, icon, folder, target, arguments});
                                 LauncherWriteDesktopEntry(link, description, icon, folder, target,
                                                           arguments);
                             });
    }

    // Links in the order of the calls, with repeats kept, so a second pass over the same shortcuts
    // is visible.
    std::vector<std::string> WrittenLinks() const
    {
        std::vector<std::string> links;
        for (const sWrittenShortcut& shortcut : mWritten)
            links.push_back(shortcut.link);
        return links;
    }

    // Declared before the registry so that it is built first and destroyed last; the scratch
    // folder must exist for as long as anything uses the store inside it.
    cLauncherScratch mScratch;
    std::unique_ptr<cLauncherRegistry> mRegistry;
    std::vector<sWrittenShortcut> mWritten;
};

} // namespace

// The first member of a family carries no number and the next ones are 2, 3 and 4. With no
// RegPath5 the walk stops there, so the complete member 6 is not written.
TEST_F(LauncherApply, RegistryValuesByTypeAndFamiliesEndAtTheFirstGap)
{
    // HKCU and HKLM are short forms: the values are read back below under the full root names.
    Apply("[French]\n"
          "RegPath=HKCU\\Software\\Town\nValueName=Name\nValue=Ville\n"
          "RegPath2=HKLM\\Software\\Town\nValueName2=Count\nValueType2=DWORD\nValue2=12abc\n"
          "RegPath3=HKLM\\Software\\Town\nValueName3=Odd\nValueType3=string\nValue3=x\n"
          "RegPath4=HKLM\\Software\\Town\nValueName4=Lang\nValueType4=DWORD\nValue4=-2\n"
          "RegPath6=HKLM\\Software\\Town\nValueName6=Never\nValue6=y\n"
          // Presence compares with case: "regpath5" is no member 5.
          "regpath5=HKLM\\Software\\Town\nValueName5=Never\nValue5=y\n",
          "French");
    const cPXRegistryStore store = mScratch.Store();
    std::string text;
    // Starts at 1 so that the 0 expected for "12abc" has to come from the store.
    std::uint32_t number = 1;
    EXPECT_TRUE(store.ReadString("HKEY_CURRENT_USER\\Software\\Town", "Name", text));
    EXPECT_EQ(text, "Ville");
    EXPECT_TRUE(store.ReadNumber("HKEY_LOCAL_MACHINE\\Software\\Town", "Count", number));
    // A number must be valid as a whole: "12abc" is stored as 0, not as its leading 12.
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(store.ReadString("HKEY_LOCAL_MACHINE\\Software\\Town", "Odd", text));
    // The type "string" still creates the value, but with this marker in place of "x". It is how
    // Qt's settings files spell an invalid variant.
    EXPECT_EQ(text, "@Invalid()");
    EXPECT_TRUE(store.ReadNumber("HKEY_LOCAL_MACHINE\\Software\\Town", "Lang", number));
    // Negative numbers wrap to 32 bits: -2 becomes 4294967294, which is 0xfffffffe.
    EXPECT_EQ(number, 0xfffffffeu);
    EXPECT_FALSE(store.ReadString("HKEY_LOCAL_MACHINE\\Software\\Town", "Never", text));
}

// Value belongs to both families by its number: Value=one goes to RegPath and IniPath,
// Value2=Deutsch to RegPath2 and IniPath2. The backslash after {app} is accepted as a separator.
TEST_F(LauncherApply, RegPathAndIniPathShareOneValueAndTheIniKeepsItsOtherBytes)
{
    // The game's own file, with what a whole-file ini writer would change: a comment, a
    // backslash and a key with blanks.
    const std::string original = "; the game's own comment\r\n[Video]\r\nPath With Blank = C:\\x\r\n"
                                 "Language = English\r\n";
    mScratch.Write("game/Town.ini", original);
    Apply("[German]\nRegPath=HKLM\\Software\\A\nValueName=V\nValue=one\n"
          "RegPath2=HKLM\\Software\\B\nValueName2=V\nValue2=Deutsch\n"
          "IniPath={app}\\First.ini\nSection=S\nKey=K\n"
          "IniPath2={app}\\Town.ini\nSection2=Video\nKey2=Language\n",
          "German");
    std::string text;
    EXPECT_TRUE(mScratch.Store().ReadString("HKEY_LOCAL_MACHINE\\Software\\B", "V", text));
    EXPECT_EQ(text, "Deutsch");
    // This file did not exist before: it is created with the section, " = " around the equals sign
    // and CRLF line ends.
    EXPECT_EQ(mScratch.Read("game/First.ini"), "[S]\r\nK = one\r\n");
    // Only the text after "Language = " differs from the original. Reading is binary, so a lost
    // carriage return would show here.
    EXPECT_EQ(mScratch.Read("game/Town.ini"),
              "; the game's own comment\r\n[Video]\r\nPath With Blank = C:\\x\r\n"
              "Language = Deutsch\r\n");
}

// Leaving the game folder is tried in two ways, with ".." and through a link, for ini files and
// for copy targets alike. Neither outside file may change.
TEST_F(LauncherApply, NoPathLeavesTheGameFolder)
{
    mScratch.Write("outside/secret.ini", "[A]\nB = 1\n");
    mScratch.Write("outside/victim.txt", "keep");
    mScratch.Write("game/fr.txt", "fr");
    // A path through this link begins with the game folder's own path, so comparing text is not
    // enough; the link has to be resolved to see where the file really lies.
    std::filesystem::create_directory_symlink(mScratch.Path("outside"), mScratch.Path("game/Link"));
    Apply("[French]\n"
          "IniPath={app}/../outside/secret.ini\nSection=A\nKey=B\nValue=2\n"
          "IniPath2={app}/Link/secret.ini\nSection2=A\nKey2=B\nValue2=3\n"
          "LocalizedFileName={app}/fr.txt\nDestFileName={app}/../outside/victim.txt\n"
          "LocalizedFileName2={app}/fr.txt\nDestFileName2={app}/Link/victim.txt\n",
          "French");
    EXPECT_EQ(mScratch.Read("outside/secret.ini"), "[A]\nB = 1\n");
    EXPECT_EQ(mScratch.Read("outside/victim.txt"), "keep");

    // A root or relative PATH disables every file family.
    for (const char* path : {"/", "game", ""})
    {
        // The settings below name the files by absolute path instead of {app}. Source and target
        // both exist, so only the unusable PATH can be what stops the copy.
        SetGame("PATH", path);
        mScratch.Write("game/Town.txt", "en");
        Apply("[French]\nLocalizedFileName=" + mScratch.Game() + "/fr.txt\nDestFileName=" +
                  mScratch.Game() + "/Town.txt\n",
              "French");
        EXPECT_EQ(mScratch.Read("game/Town.txt"), "en") << path;
    }
}

// Covers three members: a plain copy, a copy whose source is missing and a file copied onto
// itself. The last two must leave Other.dat with its contents, neither emptied nor removed.
TEST_F(LauncherApply, FileCopiesReplaceTheTargetOnlyWhenTheSourceIsThere)
{
    mScratch.Write("game/Lang/fr.dat", "french");
    mScratch.Write("game/Lang.dat", "english");
    mScratch.Write("game/Other.dat", "other");
    Apply("[French]\nLocalizedFileName={app}/Lang/fr.dat\nDestFileName={app}/Lang.dat\n"
          "LocalizedFileName2={app}/Lang/missing.dat\nDestFileName2={app}/Other.dat\n"
          "LocalizedFileName3={app}/Other.dat\nDestFileName3={app}/Other.dat\n",
          "French");
    EXPECT_EQ(mScratch.Read("game/Lang.dat"), "french");
    EXPECT_EQ(mScratch.Read("game/Other.dat"), "other");
    // The localized file is copied, not moved, so it is still there for the next change of
    // language.
    EXPECT_EQ(mScratch.Read("game/Lang/fr.dat"), "french");
}

TEST_F(LauncherApply, FileSwapsByRecordedLanguage)
{
    // Both sections name the same active file, Intro. From English to French, the recorded
    // language's section tells where the active file is put away (Intro to Intro.en), and the
    // chosen section tells which file takes its place (Intro.fr to Intro).
    const std::string settings = "[English]\nRenameFile={app}/Intro.en\nDestRenameFile={app}/Intro\n"
                                 "[French]\nRenameFile={app}/Intro.fr\nDestRenameFile={app}/Intro\n";
    struct sCase
    {
        const char* recorded;
        const char* chosen;
        bool activeThere;
        // The text expected in Intro afterwards; null means that the file must not exist.
        const char* intro;
        bool enThere, frThere;
    } cases[] = {
        // The old section is found without case.
        {"ENGLISH", "French", true, "french", true, false},
        // The same language swaps to its own name and straight back.
        {"FRENCH", "French", true, "english", false, true},
        // No active file: nothing is renamed.
        {"ENGLISH", "French", false, nullptr, false, true},
        // No recorded language: no old name, nothing changes.
        {"", "French", true, "english", false, true},
    };
    for (const sCase& c : cases)
    {
        // Clears what the previous case left. Intro.fr is written again each time because a
        // completed swap renames it away.
        std::filesystem::remove(mScratch.Path("game/Intro"));
        std::filesystem::remove(mScratch.Path("game/Intro.en"));
        mScratch.Write("game/Intro.fr", "french");
        if (c.activeThere)
            mScratch.Write("game/Intro", "english");
        SetGame("LANGUAGE", c.recorded);
        Apply(settings, c.chosen);
        const std::string label = std::string(c.recorded) + " to " + c.chosen;
        EXPECT_EQ(mScratch.Exists("game/Intro"), c.intro != nullptr) << label;
        if (c.intro)
            EXPECT_EQ(mScratch.Read("game/Intro"), c.intro) << label;
        EXPECT_EQ(mScratch.Exists("game/Intro.en"), c.enThere) << label;
        EXPECT_EQ(mScratch.Exists("game/Intro.fr"), c.frThere) << label;
    }
}

// Files below the localized folder go to the same relative place in the game folder:
// French/Data/a.txt replaces Data/a.txt.
TEST_F(LauncherApply, FolderCopiesListFirstCreateNoFolderAndStayInTheGame)
{
    mScratch.Write("game/French/Data/a.txt", "fr-a");
    mScratch.Write("game/French/Data/Sub/b.txt", "fr-b");
    mScratch.Write("game/French/New/c.txt", "fr-c");
    mScratch.Write("game/French/Out/d.txt", "fr-d");
    mScratch.Write("game/Data/a.txt", "en-a");
    mScratch.Write("outside/d.txt", "keep");
    // Out exists in the game folder, so the rule against creating folders does not stop
    // French/Out/d.txt. Only resolving the link shows that the copy would land on outside/d.txt.
    std::filesystem::create_directory_symlink(mScratch.Path("outside"), mScratch.Path("game/Out"));
    Apply("[French]\nLocalizedFolder={app}/French\n", "French");
    EXPECT_EQ(mScratch.Read("game/Data/a.txt"), "fr-a");
    // Neither the missing "Data/Sub" nor "New" is made.
    EXPECT_FALSE(mScratch.Exists("game/Data/Sub"));
    EXPECT_FALSE(mScratch.Exists("game/New"));
    EXPECT_EQ(mScratch.Read("outside/d.txt"), "keep");
    // The fixture started in the scratch root, so this shows that applying a folder moves the
    // whole process into the game folder and leaves it there. Code that uses relative paths
    // afterwards is affected.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(mScratch.Game()));

    // The game folder as its own source: every file is its own target and is skipped.
    Apply("[French]\nLocalizedFolder={app}\n", "French");
    // Source and target are one file here; a copy that removed its target first would have lost
    // the text.
    EXPECT_EQ(mScratch.Read("game/Data/a.txt"), "fr-a");
}

// Each IconParam member causes a full pass over the shortcuts, so two members give the same four
// links twice, and the files keep the parameters of the second pass.
TEST_F(LauncherApply, ShortcutsTakeTheLastIconParamAndOnlyAllowedFilesAreWritten)
{
    // These four files are the four links expected in each pass. The additional entries 2 to 5 in
    // the settings must add nothing to them.
    mScratch.Write("menu/Town.desktop", "old");
    mScratch.Write("home/Desktop/Town.desktop", "old");
    mScratch.Write("game/Launch Town.desktop", "old");
    mScratch.Write("menu/Editor.desktop", "old");
    mScratch.Write("game/Town.png", "icon");
    mScratch.Write("game/Tools/Editor", "");
    SetGame("LAUNCHPARAM", "old");
    Apply("[French]\nIconParam=-lang:en\nIconParam2=-lang:fr -intro:off\n"
          "AdditionalIcon=Editor\nAdditionalExe=Editor\nAdditionalExeWorkingDir=Tools\n"
          "AdditionalIcon2=../Evil\nAdditionalExe2=Evil\n"
          "AdditionalIcon3=Outside\nAdditionalExe3=../../outside/prog\n"
          "AdditionalIcon5=Unlisted\nAdditionalExe5=x\n"
          "AdditionalIcon4=Skipped\n",
          "French");
    const std::vector<std::string> once = {
        mScratch.Path("menu/Town.desktop"), mScratch.Path("home/Desktop/Town.desktop"),
        mScratch.Path("game/Launch Town.desktop"), mScratch.Path("menu/Editor.desktop")};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(WrittenLinks(), twice);
    ASSERT_EQ(mWritten.size(), 8u);
    // With four links in each pass, entries 0 to 3 belong to the first and 4 to 7 to the second,
    // so 7 is the editor. Its target joins the working folder "Tools" and the program "Editor"
    // below the game folder.
    EXPECT_EQ(mWritten[7].target, mScratch.Game() + "/Tools/Editor");
    // The folder of an additional shortcut ends in a slash, unlike the main shortcut's Path below.
    EXPECT_EQ(mWritten[7].folder, mScratch.Game() + "/Tools/");
    EXPECT_EQ(mWritten[4].icon, mScratch.Game() + "/Town.png");
    EXPECT_EQ(mWritten[4].description, "Town Builder");
    // Name is taken from the link's file name and Comment from GAMENAME. Each argument is quoted
    // on its own, so "-lang:fr -intro:off" becomes two.
    EXPECT_EQ(mScratch.Read("menu/Town.desktop"),
              "[Desktop Entry]\nType=Application\nName=Town\nComment=Town Builder\nIcon=" +
                  mScratch.Game() + "/Town.png\nPath=" + mScratch.Game() + "\nExec=\"" +
                  mScratch.Game() + "/Town\" \"-lang:fr\" \"-intro:off\"\n");
    EXPECT_EQ(Game("LAUNCHPARAM"), "-lang:fr -intro:off");
    // The stored command is the plain join of program and parameters, without the quoting that the
    // Exec line has.
    EXPECT_EQ(Game("LAUNCHCOMMAND"), mScratch.Game() + "/Town -lang:fr -intro:off");
}

TEST_F(LauncherApply, ShortcutsElsewhereOrMissingAreNeverWritten)
{
    mScratch.Write("outside/Town.desktop", "old");
    mScratch.Write("menu/Town.lnk", "old");
    SetGame("STARTMENULINK", mScratch.Path("outside/Town"));
    SetGame("LAUNCHPARAM", "kept");
    Apply("[French]\nIconParam=-lang:fr\n", "French");
    // The start-menu folder the store names is one of the allowed ones; nothing else is there.
    EXPECT_EQ(WrittenLinks(), std::vector<std::string>{mScratch.Path("outside/Town.desktop")});

    // Apply only appends to the list, so the link recorded above has to go before an empty list
    // can mean anything.
    mWritten.clear();
    // Town.lnk is a plain file, so the system cannot walk through it to its parent. Reducing the
    // path as text would give menu/Town, which has no .desktop file at this point either.
    SetGame("STARTMENULINK", mScratch.Path("menu/Town.lnk/../Town"));
    // Writing a file below it makes Town.desktop a folder: the name is there, but it is no file
    // that could be rewritten.
    mScratch.Write("home/Desktop/Town.desktop/x", "");
    Apply("[French]\nIconParam=-lang:fr\n", "French");
    EXPECT_TRUE(mWritten.empty());

    // Without any IconParam the launch values keep their old values.
    SetGame("STARTMENULINK", mScratch.Path("menu/Town"));
    mScratch.Write("menu/Town.desktop", "old");
    // Set again because an IconParam replaces this value, and the runs above had one.
    SetGame("LAUNCHPARAM", "kept");
    SetGame("LAUNCHCOMMAND", "kept too");
    Apply("[French]\nRegPath=HKLM\\Software\\A\nValueName=V\nValue=1\n", "French");
    EXPECT_TRUE(mWritten.empty());
    EXPECT_EQ(mScratch.Read("menu/Town.desktop"), "old");
    EXPECT_EQ(Game("LAUNCHPARAM"), "kept");
    EXPECT_EQ(Game("LAUNCHCOMMAND"), "kept too");
}

// An empty section name and a name the file lacks both do nothing. LAUNCHPARAM was not set in this
// test, so its empty value shows that IconParam was not applied either.
TEST_F(LauncherApply, NoSectionChangesNothing)
{
    mScratch.Write("game/Lang.dat", "english");
    Apply("[French]\nLocalizedFileName={app}/x\nDestFileName={app}/Lang.dat\nIconParam=a\n", "");
    Apply("[French]\nLocalizedFileName={app}/x\nDestFileName={app}/Lang.dat\nIconParam=a\n", "Klingon");
    EXPECT_EQ(mScratch.Read("game/Lang.dat"), "english");
    EXPECT_EQ(Game("LAUNCHPARAM"), "");
}

// The settings the build writes beside the launcher: applying its English choice records the
// game's language value and rewrites the install's existing shortcuts through the writer.
TEST_F(LauncherApply, TheBuildsSettingsRecordTheLanguageAndRewriteTheShortcuts)
{
    std::ifstream in(std::filesystem::path(VH_LAUNCHER_PROGRAM).parent_path() / "launcher.ini");
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    const std::string built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that could not be opened gives an empty text, so a missing settings file stops the
    // test here.
    ASSERT_NE(built.find("[English]"), std::string::npos) << built;
    mScratch.Write("menu/Town.desktop", "old");
    mScratch.Write("game/Launch Town.desktop", "old");
    Apply(built, "English");
    // The desktop folder holds no shortcut in this test and none is created: only the two seeded
    // files are rewritten.
    EXPECT_EQ(WrittenLinks(),
              (std::vector<std::string>{mScratch.Path("menu/Town.desktop"),
                                        mScratch.Path("game/Launch Town.desktop")}));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(mScratch.Read("game/Launch Town.desktop").rfind("[Desktop Entry]\n", 0), 0u);
    std::uint32_t language = 0;
    EXPECT_TRUE(cPXRegistryStore(cPXRegistryStore::GetDefaultPath())
                    .ReadNumber("HKEY_LOCAL_MACHINE\\Software\\Kelvor\\Varnholt 4\\1.0", "Language",
                                language));
    EXPECT_EQ(language, 1u);
}
