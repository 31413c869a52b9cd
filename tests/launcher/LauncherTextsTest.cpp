/*
 * Tests the launcher's text and path helpers apart from any window: expanding placeholders,
 * finding standard folders, keeping paths inside the game folder, splitting and quoting arguments,
 * and composing desktop entries. Expansion runs against in-memory lookups that note each question
 * asked. The tests that need real folders or files use a scratch tree.
 */
#include "launcher/LauncherTexts.h"
#include "tests/launcher/LauncherScratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

// In-memory answers for the expansion. The lookups capture this object's address, so it has to
// outlive them and stay where it is.
struct sExpansionLookups
{
    std::map<std::string, std::string> game;
    std::map<std::string, std::string> other;
    // What the expansion asked for, in order; an empty list proves that a text was handled without
    // any lookup.
    std::vector<std::string> asked;

    sLauncherLookups Get()
    {
        sLauncherLookups lookups;
        lookups.gameValue = [this](std::string_view name) {
            asked.emplace_back(name);
            auto found = game.find(std::string(name));
            return found == game.end() ? std::string() : found->second;
        };
        lookups.registryValue = [this](std::string_view key, std::string_view name) {
            asked.push_back(std::string(key) + "|" + std::string(name));
            // Key and name are joined with "|", the same form that the tests use to fill the map.
            auto found = other.find(std::string(key) + "|" + std::string(name));
            return found == other.end() ? std::string() : found->second;
        };
        lookups.folder = [this](std::string_view placeholder) {
            asked.emplace_back(placeholder);
            return placeholder == "{userdocs}" ? std::string("/home/ann/Documents") : std::string();
        };
        return lookups;
    }
};

} // namespace

// A {reg:} value replaces the whole text, so "pre" and "post" vanish in the fourth case. A {reg:}
// without a value name gives an empty result, and {APP} stays as it is because placeholders
// compare with case.
TEST(LauncherExpansion, PlaceholdersExpandByTheirTable)
{
    struct sCase
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{app}/Data/Lang.dat", "/games/town/Data/Lang.dat"},
        {"{app}\\Data\\Lang.dat", "/games/town/Data/Lang.dat"},
        {"{group}/Manual.desktop", "/menu/Programs/Town/Manual.desktop"},
        {"pre{reg:|HKEY_CURRENT_USER/Software/Town|Dir}post", "/saved/dir"},
        {"{reg:|HKCU\\Software\\Town|Dir}", "/saved/dir"},
        {"{reg:|HKEY_CURRENT_USER/Software/Town}", ""},
        {"{reg:nothing}", ""},
        {"{APP}/x", "{APP}/x"},
        {"{userdocs}/Saves", "/home/ann/Documents/Saves"},
        // A folder that is not found substitutes nothing.
        {"{localappdata}/Town", "/Town"},
    };
    for (const sCase& c : cases)
    {
        sExpansionLookups lookups;
        // {group} is the link without its last part: \menu\Programs\Town\Town gives
        // /menu/Programs/Town, with the backslashes turned into slashes.
        lookups.game = {{"PATH", "/games/town"}, {"STARTMENULINK", "\\menu\\Programs\\Town\\Town"}};
        // Only the full root name with forward slashes is stored, so the HKCU case with
        // backslashes finds it only if both are converted before the lookup.
        lookups.other = {{"HKEY_CURRENT_USER/Software/Town|Dir", "/saved/dir"}};
        EXPECT_EQ(LauncherExpandPlaceholders(c.text, lookups.Get()), c.expected) << c.text;
    }
}

TEST(LauncherExpansion, ValuesBroughtInAreExpandedFurtherAndPlainTextIsNotLookedUp)
{
    sExpansionLookups lookups;
    lookups.game = {{"PATH", "{userdocs}/Town"}};
    // Two steps: {app} brings in "{userdocs}/Town", and the {userdocs} in that text is expanded in
    // turn.
    EXPECT_EQ(LauncherExpandPlaceholders("{app}/a", lookups.Get()), "/home/ann/Documents/Town/a");

    sExpansionLookups plain;
    EXPECT_EQ(LauncherExpandPlaceholders("Data\\Lang.dat", plain.Get()), "Data/Lang.dat");
    EXPECT_TRUE(plain.asked.empty());

    // No separator in the start-menu link: the whole link and its extension.
    sExpansionLookups bare;
    // The link is empty here because the game map is, so nothing but the extension remains.
    EXPECT_EQ(LauncherExpandPlaceholders("{group}", bare.Get()), ".desktop");
}

TEST(LauncherExpansion, StandardFoldersFollowTheBaseDirectoryConventions)
{
    cLauncherScratch scratch;
    // The desktop folder comes from this file and not from the fixed name "Desktop", which the
    // scratch tree also contains.
    scratch.Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    std::filesystem::create_directories(scratch.Path("home/Schreibtisch"));
    std::filesystem::create_directories(scratch.Path("data/applications"));
    EXPECT_EQ(LauncherStandardFolder("{commondesktop}"), scratch.Path("home/Schreibtisch"));
    EXPECT_EQ(LauncherStandardFolder("{userdocs}"), scratch.Path("home/Documents"));
    EXPECT_EQ(LauncherStandardFolder("{localappdata}"), scratch.Path("data"));
    EXPECT_EQ(LauncherStandardFolder("{userappdata}"), scratch.Path("config"));
    EXPECT_EQ(LauncherStandardFolder("{commonprograms}"), scratch.Path("data/applications"));
    // A standard folder has to exist to count: once Documents is removed, the same question gives
    // an empty string.
    std::filesystem::remove(scratch.Path("home/Documents"));
    EXPECT_EQ(LauncherStandardFolder("{userdocs}"), "");
}

// A path must lie below the game folder after ".." and links are resolved. The game folder itself
// does not count, nor does a neighbour whose name merely begins the same ("gamex"). A target that
// does not exist yet is accepted, while an empty, relative or root game folder refuses everything.
TEST(LauncherPaths, OnlyPathsBelowTheGameFolderResolve)
{
    cLauncherScratch scratch;
    scratch.Write("game/Data/a.dat", "a");
    scratch.Write("outside/b.dat", "b");
    std::filesystem::create_directory_symlink(scratch.Path("outside"), scratch.Path("game/Out"));
    const std::string game = scratch.Game();
    struct sCase
    {
        // Relative paths start from the working folder, which is why those cases pass the game
        // folder there.
        std::string path, gameFolder, working;
        bool inside;
    } cases[] = {
        {game + "/Data/a.dat", game, "/", true},
        {game + "/Data/new.dat", game, "/", true},
        {"Data/a.dat", game, game, true},
        {game + "/Data/../../outside/b.dat", game, "/", false},
        {game + "/Out/b.dat", game, "/", false},
        {"../outside/b.dat", game, game, false},
        {game, game, "/", false},
        {game + "x/a", game, "/", false},
        {game + "/Data/a.dat", "", "/", false},
        {game + "/Data/a.dat", "game", "/", false},
        {"/etc/passwd", "/", "/", false},
    };
    for (const sCase& c : cases)
    {
        std::string resolved;
        EXPECT_EQ(LauncherResolveInside(c.path, c.gameFolder, c.working, resolved), c.inside)
            << c.path << " in " << c.gameFolder;
    }
}

// Backslashes matter only before a quote: two of them give one backslash and the quote still opens
// a quoted part, while one makes the quote literal. A doubled quote inside quotes gives one quote
// character. Repeated blanks yield no empty argument.
TEST(LauncherShortcuts, ArgumentsSplitByWindowsRulesAndStayOneArgumentEach)
{
    struct sCase
    {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"-intro:off  -lang:fr", {"-intro:off", "-lang:fr"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\b", {"a\\b"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"", {}},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(LauncherSplitArguments(c.line), c.arguments) << c.line;

    // Arguments are quoted even when nothing in them requires it.
    EXPECT_EQ(LauncherExecArgument("-w"), "\"-w\"");
    // Two layers of escaping apply: the quoting puts a backslash before $, ` and ", and the entry
    // file's string rules double that backslash. A percent sign is doubled because a single one
    // starts a field code.
    EXPECT_EQ(LauncherExecArgument("$(rm x) `y` 100% \"q\""),
              "\"\\\\$(rm x) \\\\`y\\\\` 100%% \\\\\"q\\\\\"\"");
    // A backslash passes through both layers, so one becomes two and then four.
    EXPECT_EQ(LauncherExecArgument("a\\b"), "\"a\\\\\\\\b\"");
}

TEST(LauncherShortcuts, EntryHoldsTheSixStringsAndRefusesControlCharacters)
{
    std::string text;
    ASSERT_TRUE(LauncherComposeDesktopEntry("/menu/Town.desktop", "Town", "/g/Town.png", "/g",
                                            "/g/Varnholt 4", "-lang:fr \"x y\"", text));
    // Name is taken from the link's file name, while Comment is the description; both just happen
    // to be "Town" here.
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Town\nComment=Town\n"
                    "Icon=/g/Town.png\nPath=/g\nExec=\"/g/Varnholt 4\" \"-lang:fr\" \"x y\"\n");
    // A line break would begin a new line in the entry, as "a\nExec=evil" shows. The third text
    // needs its length, because otherwise it would end at the zero character.
    const std::string bad[] = {"a\nExec=evil", "a\rb", std::string("a\0b", 3), "a\tb"};
    for (const std::string& value : bad)
    {
        EXPECT_FALSE(LauncherComposeDesktopEntry("/m/T.desktop", value, "", "", "/t", "", text));
        EXPECT_FALSE(LauncherComposeDesktopEntry("/m/T.desktop", "", "", "", "/t", value, text));
        // The text still held the good entry from above, so a refusal must clear it and not just
        // return false.
        EXPECT_TRUE(text.empty());
    }
}

// The entry is composed anew and not merged with the old file: the X-HotKey line is gone, and
// empty strings still produce their lines.
TEST(LauncherShortcuts, RewritingKeepsNothingOfTheOldFile)
{
    cLauncherScratch scratch;
    scratch.Write("menu/Town.desktop", "[Desktop Entry]\nName=Old\nX-HotKey=Ctrl+T\nExec=old\n");
    ASSERT_TRUE(LauncherWriteDesktopEntry(scratch.Path("menu/Town.desktop"), "", "", "", "/t", ""));
    EXPECT_EQ(scratch.Read("menu/Town.desktop"),
              "[Desktop Entry]\nType=Application\nName=Town\nComment=\nIcon=\nPath=\nExec=\"/t\"\n");
    // A refused write leaves the file as it was.
    EXPECT_FALSE(LauncherWriteDesktopEntry(scratch.Path("menu/Town.desktop"), "a\nb", "", "", "/t", ""));
    EXPECT_NE(scratch.Read("menu/Town.desktop").find("Exec=\"/t\""), std::string::npos);
    // The writer does not create the missing folder; it reports failure.
    EXPECT_FALSE(LauncherWriteDesktopEntry(scratch.Path("nowhere/Town.desktop"), "", "", "", "/t", ""));
}
