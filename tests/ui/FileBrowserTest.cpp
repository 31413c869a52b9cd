/*
 * Runs a KWWinFileBrowser over a real temporary folder and checks what it lists, where it moves,
 * what it selects and what it reports. The fixture puts the browser inside an owner window that
 * records each message it receives. A test calls the browser directly or hands it the message a
 * child would have sent, then reads back the entries, the path, the name edit or the recorded
 * notes. The folder starts with two folders and four files, so an unfiltered listing has seven
 * rows with "..". Tests that need an initialised browser call Open first, which also clears the
 * notes made on the way.
 */
#include "tests/ui/FontStandIn.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrSupport.h"

#include "gfx/2d/cKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/filebrowser/KWWinFileBrowser.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "util/PXFileSystem.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Six pixels a character.
class cBrowserFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 10; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 6 * length; }
    // Whole characters only: a width of 42 holds seven characters, a width of 41 holds six. The
    // fixed width lets a test work out by hand where a name is cut.
    Uint32 FitChars(const void*, Uint32 length, Uint32 width, Uint32*) override
    {
        return std::min(length, width / 6);
    }
};

// Opens FitText to the tests.
class cOpenBrowser final : public KWWinFileBrowser
{
public:
    using KWWinFileBrowser::FitText;
};

// A private folder directly below /tmp, so that it is two levels below the root.
class BrowserFolder
{
public:
    BrowserFolder()
    {
        // mkdtemp writes the chosen letters over the X's in place, so the name has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/vhbrowserXXXXXX";
        root = mkdtemp(name);
        // The closing slash lets names be appended directly, and matches the form in which the
        // browser returns its path.
        root += "/";
    }
    // As a member of the fixture this is destroyed after TearDown, when the browser has already
    // been released.
    ~BrowserFolder() { PXRemoveDirectory(cPXString(root), true); }
    void Folder(const std::string& path) const { PXCreateDirectoryTree(cPXString(root + path)); }
    // The temporary stream is closed at the end of the statement, so the one-byte file is complete
    // on disk before the next line runs.
    void File(const std::string& path) const { std::ofstream(root + path) << "x"; }
    std::string root;
};

// Turns the listing into plain strings in row order. Folders get a "/" so that an expected list
// shows the kind as well as the name; the back-folder entry has a kind of its own and stays "..".
std::vector<std::string> Rows(const KWWinFileBrowser& browser)
{
    std::vector<std::string> rows;
    for (const auto& entry : browser.GetEntries())
        rows.push_back(entry->name.ToChar() +
                       std::string(entry->kind == kKWFileBrowserEntryFolder ? "/" : ""));
    return rows;
}

// A null string becomes a readable word, so a missing name shows up as a failed comparison and not
// as a crash.
std::string Text(const cIKWString* text)
{
    return text ? text->ToChar() : "(null)";
}

// A browser inside a note window that records what it is told, in a folder of its own.
class FileBrowser : public WinMgrServiceFixture
{
protected:
    // The owner joins the main window here, before any browser is added to it, because Open relies
    // on the owner being initialised already.
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        builder->SetFontStyle(kKWFontStyleDefault, font.get());
        owner = new cValueNoteWin(manager.get());
        owner->SetArea(0, 0, 800, 600);
        manager->GetMainWindow()->AddChild(owner.get());
        // The mixed letter case is deliberate input for the sorting tests: in plain byte order
        // "Zed.bmp" would come before "a.txt", and "b.TXT" would not sort beside "a.txt" by
        // extension. "readme" covers the empty extension.
        disk.Folder("beta");
        disk.Folder("Alpha");
        disk.File("b.TXT");
        disk.File("a.txt");
        disk.File("Zed.bmp");
        disk.File("readme");
    }
    // Undoes the set-up from the inside out: each window is detached from its parent before the
    // reference held here is dropped. A test that made no browser skips the first step.
    void TearDown() override
    {
        if (browser)
            owner->RemoveChild(browser->AsWin());
        browser.Reset();
        manager->GetMainWindow()->RemoveChild(owner.get());
        owner.Reset();
        WinMgrServiceFixture::TearDown();
    }
    // Opened in the private folder, or in the folder below it.
    void Open(const std::string& below = "")
    {
        browser = new cOpenBrowser();
        // Joining an initialised parent initialises the browser.
        browser->SetDefaultPath(cPXString(disk.root + below));
        // The default path has to be set by now, since this call fills the list from it.
        owner->AddChild(browser->AsWin());
        // The browser is initialised already at this point, so this also requires a second Init to
        // answer true.
        ASSERT_TRUE(browser->Init());
        // Drops what was reported while opening, so that a test counts only the notes it causes
        // itself.
        owner->notes.clear();
    }
    // A note holds the message type first and the message words after it, so note[1] is word1 and
    // note[2] is word2.
    std::vector<Uint32> NoteTypes() const
    {
        std::vector<Uint32> types;
        for (const auto& note : owner->notes)
            types.push_back(note[0]);
        return types;
    }
    std::string Path()
    {
        cPXString path;
        browser->GetPath(path);
        return path.ToChar();
    }
    // QueryInterface adds a reference that the local pointer gives back on return. The caller
    // therefore borrows the edit, which lives as long as the browser keeps that child, and must
    // not release it.
    cIKWWinTextEdit* Edit()
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        cIKWWin* window = browser->GetChild(kKWFileBrowserNameEditID);
        if (!window || !window->QueryInterface(kKWWinTextEditIID, edit.AsPPVoid()))
            return nullptr;
        return edit.get();
    }
    std::string EditText()
    {
        cPXString text;
        if (cIKWWinTextEdit* edit = Edit())
            edit->GetText(text);
        return text.ToChar();
    }
    // Finds a row by its exact name, letter case included, and gives -1 when there is none. Some
    // callers cast the result to Uint32, where -1 becomes 0xFFFFFFFF, far beyond the rows of these
    // listings.
    Sint32 Row(const std::string& name)
    {
        const auto& entries = browser->GetEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (name == entries[i]->name.ToChar())
                return Sint32(i);
        return -1;
    }

    // Declared before the windows, so it is destroyed after them.
    cKWRefPtr<cBrowserFont> font{new cBrowserFont()};
    cKWRefPtr<cValueNoteWin> owner;
    cKWRefPtr<cOpenBrowser> browser;
    BrowserFolder disk;
};

TEST_F(FileBrowser, AnswersItsInterfacesAndOnlyThose)
{
    // This browser has no parent and is not initialised, so the interfaces have to be available
    // from construction on.
    cKWRefPtr<cOpenBrowser> made(new cOpenBrowser());
    for (Uint32 iid : {kKWWinFileBrowserIID, 1u, kKWWinIID, 0xe98b2f57u})
    {
        void* out = nullptr;
        EXPECT_TRUE(made->QueryInterface(iid, &out)) << std::hex << iid;
        ASSERT_NE(out, nullptr);
        // Each successful query handed out a reference. Giving it back leaves the local pointer as
        // the only holder, so the object goes away at the end of the test.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    // Starts as an address and not as null, because a failed query that wrote null into the result
    // would otherwise go unnoticed.
    void* untouched = &made;
    EXPECT_FALSE(made->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &made);
    // Never initialised: no children, and the last release destroys it cleanly.
    for (Uint32 id = kKWFileBrowserLookInID; id <= kKWFileBrowserTypesTextID; ++id)
        EXPECT_EQ(made->GetChild(id), nullptr);
}

TEST_F(FileBrowser, InitSizesTheBrowserAndMakesTheTwelveChildrenAtTheirAreas)
{
    Open();
    // The rightmost children end at 390 and the lowest at 230, which leaves six pixels free on
    // both sides of a 396 by 236 browser.
    EXPECT_EQ(browser->GetWidth(), 396);
    EXPECT_EQ(browser->GetHeight(), 236);
    struct
    {
        Uint32 id;
        KWRect area;
    } const cases[] = {
        {kKWFileBrowserLookInID, {64, 4, 310, 4 + 22}},
        {kKWFileBrowserDropButtonID, {312, 7, 326, 25}},
        {kKWFileBrowserListID, {4, 32, 390, 170}},
        {kKWFileBrowserUpID, {335, 4, 356, 26}},
        {kKWFileBrowserNewFolderID, {360, 4, 381, 26}},
        {kKWFileBrowserNameEditID, {86, 180, 302, 200}},
        {kKWFileBrowserTypesID, {86, 210, 302, 230}},
        {kKWFileBrowserOKID, {316, 178, 390, 200}},
        {kKWFileBrowserCancelID, {316, 208, 390, 230}},
        {kKWFileBrowserLookInTextID, {8, 4, 64, 24}},
        {kKWFileBrowserNameTextID, {8, 180, 86, 200}},
        {kKWFileBrowserTypesTextID, {8, 210, 86, 230}},
    };
    for (const auto& c : cases)
    {
        cIKWWin* child = browser->GetChild(c.id);
        ASSERT_NE(child, nullptr) << std::hex << c.id;
        EXPECT_EQ(browser->GetChildByID(c.id), child);
        KWRect area;
        child->GetArea(area);
        EXPECT_EQ(area.left, c.area.left) << std::hex << c.id;
        EXPECT_EQ(area.top, c.area.top) << std::hex << c.id;
        EXPECT_EQ(area.right, c.area.right) << std::hex << c.id;
    }
    // The drop list is not one of the twelve: it exists only between OpenDropList and its closing.
    EXPECT_EQ(browser->GetChild(kKWFileBrowserDropListID), nullptr);
    EXPECT_STREQ(browser->GetChild(kKWFileBrowserOKID)->GetCaption().ToChar(), "OK");
    // The drawn defaults, keyed on magenta.
    for (Uint32 i = 0; i < 7; ++i)
    {
        ASSERT_NE(browser->GetIcon(i), nullptr);
        EXPECT_EQ(browser->GetIcon(i)->GetWidth(), 18u);
        EXPECT_TRUE(browser->GetIcon(i)->HasColorKey());
    }
    // Not every face has a default: index 2 is drawn by the browser, while index 0 stays null
    // until one is set.
    ASSERT_NE(browser->GetButtonImage(2), nullptr);
    EXPECT_EQ(browser->GetButtonImage(2)->GetWidth(), 84u);
    EXPECT_EQ(browser->GetButtonImage(0), nullptr);
}

TEST_F(FileBrowser, StyleChangesRefreshOnlyWhenTheyMatter)
{
    Open();
    EXPECT_EQ(browser->GetStyle(), 0xdu);
    // The mask is taken as a whole. 0x1 is already part of 0xd, so 0x2 is not added either and the
    // style stays 0xd.
    browser->AddStyle(0x1 | 0x2);
    EXPECT_EQ(browser->GetStyle(), 0xdu) << "one bit of the mask is already set";
    browser->SetStyle(0xd);
    EXPECT_TRUE(NoteTypes().empty()) << "the same style does nothing";
    // 0xd and 0xf differ in bit 0x2 alone, which switches the pixel buffer flag and leaves the
    // listing as it was.
    browser->SetStyle(0xf);
    EXPECT_TRUE(NoteTypes().empty()) << "the buffer mode alone does not refresh";
    EXPECT_TRUE(browser->GetFlag(kKWWinFlagPixelBuffer));
    // Dropping 0x8 takes the files out of the listing. The refresh happens inside the call,
    // without waiting for a draw, so the notes are there at once.
    browser->RemoveStyle(0x8);
    EXPECT_EQ(NoteTypes(),
              (std::vector<Uint32>{kKWFileBrowserFolderChanged, kKWFileBrowserSelChanged}));
    EXPECT_EQ(Rows(*browser), (std::vector<std::string>{"..", "Alpha/", "beta/"}));
}

TEST_F(FileBrowser, SetIconAndSetButtonImageHoldOneReference)
{
    Open();
    cKWRefPtr<cKWBitmap> image(new cKWBitmap());
    image->Create(4, 4, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    // AddRef returns the new count, so one less is the count before the call. The Release that
    // follows takes the probe's own reference away again.
    const Uint32 before = image->AddRef() - 1;
    image->Release();
    browser->SetIcon(6, image.get());
    // Setting the same image again must release the old reference as it takes the new one, or the
    // count below would be one too high.
    browser->SetIcon(6, image.get());
    // Icons run from 0 to 6 and button images from 0 to 3. Index 7 here and index 4 below are
    // ignored, and the count shows that no reference was kept for them.
    browser->SetIcon(7, image.get());
    browser->SetButtonImage(3, image.get());
    browser->SetButtonImage(4, image.get());
    // The icon, the face and the new-folder button that shows it.
    EXPECT_EQ(image->AddRef() - 1, before + 3);
    image->Release();
    // Null empties a slot. Clearing the face must reach the new-folder button as well, otherwise
    // its reference would remain and the count would stay above the starting value.
    browser->SetIcon(6, nullptr);
    browser->SetButtonImage(3, nullptr);
    EXPECT_EQ(image->AddRef() - 1, before);
    image->Release();
}

TEST_F(FileBrowser, ListsFoldersAndFilesInEachOrder)
{
    Open();
    // In the folder order, the 2 bit puts files before folders and the 1 bit reverses the folders.
    // File sorts 0 and 1 go up and down by name, 2 and 3 up and down by extension. The secondary
    // sort settles ties: with 3 and 1, the two text files come first and "b.TXT" precedes "a.txt".
    // ".." stays on top in each case.
    struct
    {
        Uint32 folderOrder, primary, secondary;
        std::vector<std::string> rows;
    } const cases[] = {
        {0, 0, 2, {"..", "Alpha/", "beta/", "a.txt", "b.TXT", "readme", "Zed.bmp"}},
        {1, 1, 2, {"..", "beta/", "Alpha/", "Zed.bmp", "readme", "b.TXT", "a.txt"}},
        {2, 2, 0, {"..", "readme", "Zed.bmp", "a.txt", "b.TXT", "Alpha/", "beta/"}},
        {3, 3, 1, {"..", "b.TXT", "a.txt", "Zed.bmp", "readme", "beta/", "Alpha/"}},
    };
    for (const auto& c : cases)
    {
        browser->SetFolderOrder(c.folderOrder);
        browser->SetFileSort(c.primary, c.secondary);
        // The setters only mark the listing as out of date; this call reads the folder again with
        // the new order.
        browser->Refresh();
        EXPECT_EQ(Rows(*browser), c.rows) << c.folderOrder << " " << c.primary;
    }
}

TEST_F(FileBrowser, FiltersChooseTheFilesWithLetterCaseIgnored)
{
    Open();
    // A file is listed when at least one pattern matches it: "?ed.*" brings in "Zed.bmp" and
    // "read*" brings in "readme". Folders and ".." are not filtered, so they remain even when no
    // file matches.
    struct
    {
        std::vector<std::string> patterns;
        std::vector<std::string> rows;
    } const cases[] = {
        {{"*.TXT"}, {"..", "Alpha/", "beta/", "a.txt", "b.TXT"}},
        {{"?ed.*", "read*"}, {"..", "Alpha/", "beta/", "readme", "Zed.bmp"}},
        {{"nothing"}, {"..", "Alpha/", "beta/"}},
    };
    for (const auto& c : cases)
    {
        browser->ClearAllFilters();
        // The last two arguments are the filter's number and the set it belongs to.
        for (const std::string& pattern : c.patterns)
            browser->AddFilter(cPXString(pattern), nullptr, 1, 0);
        browser->Refresh();
        EXPECT_EQ(Rows(*browser), c.rows) << c.patterns[0];
    }
    // Names but no filter in the current set: every file.
    browser->ClearAllFilters();
    browser->SetFilterSetName(cPXString("Pictures"), 1);
    browser->AddFilter(cPXString("*.bmp"), nullptr, 2, 1);
    // With set 1 in use, set 0 can be selected although it holds no filter.
    ASSERT_TRUE(browser->SelectFilterSet(0));
    browser->Refresh();
    EXPECT_EQ(Rows(*browser).size(), 7u);
    ASSERT_TRUE(browser->SelectFilterSet(1));
    browser->Refresh();
    EXPECT_EQ(Rows(*browser), (std::vector<std::string>{"..", "Alpha/", "beta/", "Zed.bmp"}));
    // The sets in use are 0 and 1, so 2 is refused.
    EXPECT_FALSE(browser->SelectFilterSet(2));
}

TEST_F(FileBrowser, FilterCaptionsAreKeptWithAReference)
{
    Open();
    cKWRefPtr<cKWBitmap> caption(new cKWBitmap());
    const Uint32 before = caption->AddRef() - 1;
    caption->Release();
    // The caption passes through cIKWBitmap here and in the comparison below, so both sides name
    // the same base of the object.
    browser->AddFilter(cPXString("*.vyr"), static_cast<cIKWBitmap*>(caption.get()), 7, 0);
    cPXString pattern;
    cIKWUnknown* kept = nullptr;
    Uint32 number = 0;
    // The set number 0xFFFFFFFF is accepted in place of 0 and finds the filter just added to the
    // current set. The caption comes back without a reference for the caller: the count after the
    // removal is the starting one, although nothing here releases it.
    ASSERT_TRUE(browser->GetFilter(0, pattern, kept, number, 0xFFFFFFFF));
    EXPECT_EQ(kept, static_cast<cIKWUnknown*>(static_cast<cIKWBitmap*>(caption.get())));
    EXPECT_EQ(number, 7u);
    EXPECT_FALSE(browser->GetFilter(1, pattern, kept, number, 0));
    // Patterns ignore letter case when they choose files, but a pattern is removed only by its
    // exact spelling.
    EXPECT_FALSE(browser->RemoveFilter(cPXString("*.VYR"), 0)) << "removal matches letter case";
    EXPECT_TRUE(browser->RemoveFilterByNumber(7, 0));
    EXPECT_EQ(caption->AddRef() - 1, before);
    caption->Release();
}

// CompareEntries is called on the class, so no browser is needed. It answers whether the first
// entry goes before the second.
TEST_F(FileBrowser, ComparesEntriesByCategoryThenLowerCasedNames)
{
    auto entry = [](Uint32 kind, const char* name)
    {
        KWFileBrowserEntry e;
        e.kind = kind;
        e.name = name;
        return e;
    };
    const KWFileBrowserEntry back = entry(kKWFileBrowserEntryBackDir, "..");
    const KWFileBrowserEntry folder = entry(kKWFileBrowserEntryFolder, "zz");
    const KWFileBrowserEntry upper = entry(kKWFileBrowserEntryFile, "Readme.TXT");
    const KWFileBrowserEntry lower = entry(kKWFileBrowserEntryFileAlt, "readme.txt");
    for (Uint32 order = 0; order < 4; ++order)
    {
        // The back-folder entry precedes a folder in all four folder orders, and the swapped call
        // must then say no. A folder precedes a file only in orders 0 and 1.
        EXPECT_TRUE(KWWinFileBrowser::CompareEntries(back, folder, 0, 2, order));
        EXPECT_FALSE(KWWinFileBrowser::CompareEntries(folder, back, 0, 2, order));
        EXPECT_EQ(KWWinFileBrowser::CompareEntries(folder, upper, 0, 2, order), order <= 1);
    }
    // The two file kinds count as one category and the names are equal once lowered, so neither
    // goes first. A sort needs this: if both calls said yes, the order would contradict itself.
    EXPECT_FALSE(KWWinFileBrowser::CompareEntries(upper, lower, 0, 2, 0));
    EXPECT_FALSE(KWWinFileBrowser::CompareEntries(lower, upper, 0, 2, 0));
}

TEST_F(FileBrowser, ColumnsReportTheirKinds)
{
    Open();
    // Nine is none of the expected values, so an output that was not written shows up.
    Uint32 c1 = 9, c2 = 9, c3 = 9;
    browser->GetColumnData(c1, c2, c3);
    EXPECT_EQ((std::vector<Uint32>{c1, c2, c3}), (std::vector<Uint32>{0, 5, 1}));
    const Uint32 onlyExtension[] = {2};
    // A set of columns holding kind 2 alone is refused, and the columns read back below are still
    // the earlier ones.
    EXPECT_FALSE(browser->SetColumns(onlyExtension, 1));
    Uint32 kinds[6] = {};
    // Goes in as the room in the array and comes out as the number of kinds written, here from 6
    // to 2.
    Uint32 count = 6;
    browser->GetColumns(kinds, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(kinds[0], 0u) << "the lowest kind of column 0";
    EXPECT_EQ(kinds[1], 1u);
}

TEST_F(FileBrowser, NamesAreCutWithTheEllipsis)
{
    cKWRefPtr<cOpenBrowser> made(new cOpenBrowser());
    // At six pixels a character the ellipsis takes 18. A width of 42 leaves 24, so four characters
    // stay: "a lo...". A width of 30 leaves room for "a ", whose trailing space is dropped. At 18
    // there is no room beside the ellipsis, so the result is empty and not three bare dots.
    struct
    {
        const char* text;
        Sint32 width;
        const char* shown;
    } const cases[] = {
        {"short", 60, "short"},  {"a long name", 42, "a lo..."}, {"a long name", 30, "a..."},
        {"a long name", 18, ""}, {"a long name", 3, ""},
    };
    for (const auto& c : cases)
    {
        cPXString text = c.text;
        made->FitText(text, font.get(), c.width);
        EXPECT_STREQ(text.ToChar(), c.shown) << c.text << " " << c.width;
    }
}

TEST_F(FileBrowser, RowHeightBelowOneAndAnUnreadableFolderListSafely)
{
    Open("beta");
    browser->SetRowHeight(0);
    EXPECT_TRUE(browser->FillList());
    EXPECT_EQ(Rows(*browser), (std::vector<std::string>{".."}));
    browser->SetRowHeight(-5);
    // The open folder disappears while the browser still points to it. Filling the list must still
    // succeed and offer "..", which gives the user a way out.
    PXRemoveDirectory(cPXString(disk.root + "beta"), true);
    EXPECT_TRUE(browser->FillList());
    EXPECT_EQ(Rows(*browser), (std::vector<std::string>{".."}));
}

TEST_F(FileBrowser, SelectsTheDefaultRowAfterARefresh)
{
    Open();
    // Type 0 chooses "..", 1 a folder and 2 a file. An empty name takes the first row of that
    // type, a given name is matched without regard to letter case, and a name that is not found
    // falls back to "..". Selected folders carry a closing "/", which is why ".." reads "../"
    // here.
    struct
    {
        Uint32 type;
        const char* name;
        const char* selected;
    } const cases[] = {
        {0, "", "../"},   {1, "", "Alpha/"},         {1, "BETA", "beta/"},
        {2, "", "a.txt"}, {2, "zed.BMP", "Zed.bmp"}, {2, "missing", "../"},
    };
    for (const auto& c : cases)
    {
        browser->SetDefaultSelection(c.type, cPXString(c.name), cPXString(""));
        // The default selection is applied when the list is rebuilt, so without this call the
        // earlier row would stay selected.
        browser->Refresh();
        KWFileBrowserSelection selection;
        browser->GetSelection(selection);
        EXPECT_EQ(Text(selection.name), c.selected) << c.type << " " << c.name;
    }
}

TEST_F(FileBrowser, MovesBetweenFoldersAndThroughTheLookInList)
{
    Open();
    // Two levels below the root: the root, then the two levels.
    std::vector<std::string> items;
    for (const auto& item : browser->GetLookIn())
        items.push_back(item->name.ToChar() + std::string(":") + std::to_string(item->level));
    // Cuts the folder's own name out of its path by dropping "/tmp/" (5 characters) and the
    // closing slash. For a path of 21 characters this is substr(5, 15).
    const std::string own = disk.root.substr(5, disk.root.size() - 6);
    EXPECT_EQ(items, (std::vector<std::string>{"/:0", "tmp:1", own + ":2"}));
    EXPECT_EQ(browser->GetLookInIndex(), 2u);
    EXPECT_EQ(browser->GetLookInDepth(), 4u);

    ASSERT_TRUE(browser->OpenEntry(Uint32(Row("beta"))));
    EXPECT_EQ(Path(), disk.root + "beta/");
    EXPECT_EQ(Rows(*browser), (std::vector<std::string>{".."}));
    ASSERT_TRUE(browser->GoUp());
    EXPECT_EQ(Path(), disk.root);
    // Item 1 of the list is "tmp", so the path is cut back to that level; item 0 is the root.
    browser->SelectLookInItem(1);
    EXPECT_EQ(Path(), "/tmp/");
    browser->SelectLookInItem(0);
    EXPECT_EQ(Path(), "/");
    // At the root there is no parent, which has to show in three places: the call fails, the ".."
    // row is gone and the Up button is disabled.
    EXPECT_FALSE(browser->GoUp());
    EXPECT_EQ(Row(".."), -1) << "no back-folder entry at the root";
    EXPECT_FALSE(browser->GetChild(kKWFileBrowserUpID)->IsEnabled());

    // Folders handed in are kept with one separator at their end; missing ones are refused.
    EXPECT_TRUE(browser->SetPath(cPXString(disk.root + "Alpha//")));
    EXPECT_EQ(Path(), disk.root + "Alpha/");
    // A refused SetPath leaves the browser where it was. A refused SetDefaultPath, below, instead
    // puts it at the root.
    EXPECT_FALSE(browser->SetPath(cPXString(disk.root + "nowhere")));
    EXPECT_EQ(Path(), disk.root + "Alpha/");
    EXPECT_FALSE(browser->SetDefaultPath(cPXString(disk.root + "nowhere")));
    EXPECT_EQ(Path(), "/");
}

TEST_F(FileBrowser, RefreshTellsTheOwnerTheFolderThenTheSelection)
{
    Open();
    browser->Refresh();
    ASSERT_EQ(NoteTypes(),
              (std::vector<Uint32>{kKWFileBrowserFolderChanged, kKWFileBrowserSelChanged}));
    // word1 of these notes is the browser's ID, which tells an owner with several children who is
    // speaking.
    EXPECT_EQ(owner->notes[0][1], browser->GetID());
}

TEST_F(FileBrowser, DropListOpensAndClosesByChoiceKeysAndCancel)
{
    Open();
    // Two rows are accepted but raised to four, so the call succeeds and the value read back
    // differs from the one given.
    EXPECT_TRUE(browser->SetDropListRows(2));
    EXPECT_EQ(browser->GetDropListRows(), 4u);
    ASSERT_TRUE(browser->OpenDropList());
    cIKWWin* list = browser->GetChild(kKWFileBrowserDropListID);
    ASSERT_NE(list, nullptr);
    cKWRefPtr<cIKWWinGrid> grid;
    ASSERT_TRUE(list->QueryInterface(kKWWinGridIID, grid.AsPPVoid()));
    // The message is put together by hand in the form the grid sends: word1 is the grid's address,
    // by which the browser knows the sender, and word2 is the key, here Escape. The list closes
    // and the path stays.
    KWWinMsg msg;
    msg.type = kKWWinGridNotifyKey;
    msg.word1 = reinterpret_cast<std::uintptr_t>(grid.get());
    msg.word2 = 0x1b;
    browser->DoWinMsg(msg);
    EXPECT_EQ(browser->GetChild(kKWFileBrowserDropListID), nullptr);
    EXPECT_EQ(Path(), disk.root);

    browser->OpenDropList();
    // The first drop list is gone and the reopened one has its own grid, so the pointer has to be
    // fetched again before it can serve as the sender.
    grid.Reset();
    browser->GetChild(kKWFileBrowserDropListID)->QueryInterface(kKWWinGridIID, grid.AsPPVoid());
    // A hit on column 2, row 1, which is the "tmp" item. The message carries its address, so it
    // has to outlive the DoWinMsg call.
    KWWinGridHit hit{kKWWinGridPartCell, 2, 1};
    msg.type = kKWWinGridNotifyClick;
    msg.word1 = reinterpret_cast<std::uintptr_t>(grid.get());
    msg.word2 = reinterpret_cast<std::uintptr_t>(&hit);
    browser->DoWinMsg(msg);
    EXPECT_EQ(browser->GetChild(kKWFileBrowserDropListID), nullptr);
    EXPECT_EQ(Path(), "/tmp/");
}

TEST_F(FileBrowser, NewFolderNumbersTheNameOnce)
{
    Open();
    // The first folder gets the plain name and numbering starts at 2. Each further call has to
    // find the names already taken on disk.
    ASSERT_TRUE(browser->NewFolder());
    ASSERT_TRUE(browser->NewFolder());
    ASSERT_TRUE(browser->NewFolder());
    for (const char* name : {"New Folder", "New Folder (2)", "New Folder (3)"})
        EXPECT_TRUE(PXDirectoryExists(cPXString(disk.root + name))) << name;
    EXPECT_NE(Row("New Folder (3)"), -1);
}

TEST_F(FileBrowser, DeleteFolderRemovesOnlyWhatLiesStrictlyBelow)
{
    disk.Folder("beta/inner");
    disk.Folder("betamax");
    // Creates a folder beside the private one, outside the tree the browser works in.
    disk.Folder("../" + disk.root.substr(5, disk.root.size() - 6) + "-outside");
    const std::string outside = disk.root.substr(0, disk.root.size() - 1) + "-outside/";
    disk.Folder("beta/inner");
    std::ofstream(outside + "keep") << "x";
    // A link inside the open folder that points outside it. Deleting it may remove the link
    // itself, but not the file "keep" behind it.
    ASSERT_EQ(symlink(outside.c_str(), (disk.root + "beta/link").c_str()), 0);
    Open("beta");
    // With "beta/" open, the folder itself is refused in each spelling, also as "beta/./".
    // "betamax" begins with the same letters but is a sibling, so comparing text without the
    // separator is not enough. "beta/inner/../../Alpha" begins with "beta/" yet leads to "Alpha",
    // so the dots have to be resolved first. The path through "inner" is tried before "inner" is
    // deleted.
    struct
    {
        std::string path;
        bool deleted;
    } const cases[] = {
        {disk.root + "beta/", false},     {disk.root + "beta", false},
        {disk.root + "betamax", false},   {disk.root + "beta/inner/../../Alpha", false},
        {disk.root + "beta/./", false},   {disk.root + "beta/link", true},
        {disk.root + "beta/inner", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser->DeleteFolder(cPXString(c.path)), c.deleted) << c.path;
    EXPECT_TRUE(PXDirectoryExists(cPXString(disk.root + "betamax")));
    EXPECT_TRUE(PXDirectoryExists(cPXString(disk.root + "Alpha")));
    EXPECT_FALSE(PXDirectoryExists(cPXString(disk.root + "beta/inner")));
    EXPECT_TRUE(PXFileExists(cPXString(outside + "keep"))) << "the link was not followed";
    // This folder is a sibling of the private one, so the fixture's own clean-up does not reach
    // it.
    PXRemoveDirectory(cPXString(outside), true);
}

TEST_F(FileBrowser, SelectingRowsFillsTheNameEditOnlyForFiles)
{
    Open();
    ASSERT_NE(Edit(), nullptr);
    ASSERT_TRUE(browser->SelectEntry(Uint32(Row("a.txt"))));
    EXPECT_EQ(EditText(), "a.txt");
    // Choosing a folder leaves the file name in the edit, so a name can be kept while looking
    // through folders.
    ASSERT_TRUE(browser->SelectEntry(Uint32(Row("beta"))));
    EXPECT_EQ(EditText(), "a.txt");
    KWFileBrowserSelection selection;
    browser->GetSelection(selection);
    EXPECT_EQ(selection.kind, 1u);
    EXPECT_EQ(Text(selection.name), "beta/");
    EXPECT_EQ(Text(selection.fullPath), disk.root + "beta/");
    ASSERT_TRUE(browser->SelectEntry(0));
    browser->GetSelection(selection);
    EXPECT_EQ(selection.kind, 0u);
    EXPECT_EQ(Text(selection.name), "../");
    // An index past the last row is refused.
    EXPECT_FALSE(browser->SelectEntry(99));
}

// Presses through the window manager on the rows of a browser away from the screen's corner
// choose the row under the pointer, the first row ".." as well as the files and folders below.
TEST_F(FileBrowser, APressOnARowThroughTheWindowManagerChoosesThatRow)
{
    // Added before Open, so the first listing already contains it and has eight rows.
    disk.File("counter.lua");
    // Moves the owner away from the origin, so that screen and window coordinates differ. A
    // position converted with an offset missing would land on another row or outside the list.
    owner->SetArea(120, 90, 920, 690);
    Open();
    cKWRefPtr<cIKWWinGrid> grid;
    cIKWWin* list = browser->GetChild(kKWFileBrowserListID);
    ASSERT_TRUE(list && list->QueryInterface(kKWWinGridIID, grid.AsPPVoid()));
    KWRect area{};
    grid->GetWin()->GetScreenArea(area);
    ASSERT_GT(area.top, 90) << "the list lies inside the moved owner";
    const auto& entries = browser->GetEntries();
    ASSERT_GE(entries.size(), 8u);
    for (const Sint32 row : {0, 1, Row("counter.lua"), Row("beta"), Row("a.txt")})
    {
        SCOPED_TRACE(row);
        KWRect cell{};
        ASSERT_TRUE(grid->GetCellRect(0, row, cell));
        // The cell's area is relative to the grid, so the grid's screen position is added. The
        // point lies four pixels inside the left edge and halfway down the row, clear of the
        // borders between rows.
        const auto x = Uint32(area.left + cell.left + 4);
        const auto y = Uint32(area.top + (cell.top + cell.bottom) / 2);
        // The upper half of the last word carries the buttons held: the left one on the press,
        // none on the release.
        KWWinMsg press{kKWWinMsgLButtonDown, x, y, kKWWinModLButton << 16};
        KWWinMsg release{kKWWinMsgLButtonUp, x, y, 0};
        manager->HandleMouseInput(press);
        manager->HandleMouseInput(release);
        KWFileBrowserSelection selection;
        browser->GetSelection(selection);
        const std::string name = entries[size_t(row)]->name.ToChar();
        // Compares only the beginning, because the selection adds a "/" to folders while the
        // entry's name has none.
        EXPECT_EQ(Text(selection.name).substr(0, name.size()), name);
    }
}

TEST_F(FileBrowser, ResultTakesATypedName)
{
    Open();
    browser->SelectEntry(Uint32(Row("beta")));
    Edit()->SetText("", 0, false);
    KWFileBrowserSelection result;
    browser->GetResult(result);
    EXPECT_EQ(result.kind, 1u) << "a folder with nothing typed stays a folder";
    Edit()->SetText("town.vyr", 8, false);
    // The typed name wins over the selected folder and turns the result into a file. Its path is
    // built from the open folder, not from the selected "beta".
    browser->GetResult(result);
    EXPECT_EQ(result.kind, 2u);
    EXPECT_EQ(Text(result.name), "town.vyr");
    EXPECT_EQ(Text(result.fullPath), disk.root + "town.vyr");
    KWFileBrowserSelection stored;
    // GetResult works out its answer without storing it: the selection is still the folder.
    browser->GetSelection(stored);
    EXPECT_EQ(stored.kind, 1u);
}

TEST_F(FileBrowser, SetSelectedFileRefusesMissingFoldersAndOverlongParts)
{
    Open();
    // Only the folder has to exist; "city.vyr" is not on disk. The browser moves into "beta" on
    // the way.
    EXPECT_TRUE(browser->SetSelectedFile(cPXString(disk.root + "beta/city.vyr")));
    KWFileBrowserSelection selection;
    browser->GetSelection(selection);
    EXPECT_EQ(selection.kind, 2u);
    EXPECT_EQ(Text(selection.fullPath), disk.root + "beta/city.vyr");
    EXPECT_EQ(Path(), disk.root + "beta/");
    EXPECT_FALSE(browser->SetSelectedFile(cPXString(disk.root + "gone/city.vyr")));
    // Cut at 255 characters this part would name "beta/" + 251 letters of an existing folder.
    const std::string kept(250, 'k');
    disk.Folder(kept);
    // The folder part is 260 letters long, ten more than the folder on disk. It must be refused as
    // it stands and not shortened until it fits a real name.
    EXPECT_FALSE(
        browser->SetSelectedFile(cPXString(disk.root + kept + std::string(10, 'k') + "/x")));
    EXPECT_EQ(Path(), disk.root + "beta/");
}

TEST_F(FileBrowser, PassesButtonsOnAndClosesThroughItsParent)
{
    Open();
    KWWinMsg msg;
    msg.type = kKWWinMsgNotify;
    msg.word1 = kKWWinBtnMsgClicked;
    msg.word2 = kKWFileBrowserCancelID;
    browser->DoWinMsg(msg);
    // The click is handed on with its words unchanged and nothing else is reported, so it is the
    // owner that decides what Cancel does.
    ASSERT_EQ(NoteTypes(), (std::vector<Uint32>{kKWWinMsgNotify}));
    EXPECT_EQ(owner->notes[0][2], kKWFileBrowserCancelID);

    // A double click on a folder reports it, then enters it.
    owner->notes.clear();
    cKWRefPtr<cIKWWinGrid> list;
    browser->GetChild(kKWFileBrowserListID)->QueryInterface(kKWWinGridIID, list.AsPPVoid());
    KWWinGridHit hit{kKWWinGridPartCell, 2, Row("beta")};
    msg.type = kKWWinGridNotifyDoubleClick;
    msg.word1 = reinterpret_cast<std::uintptr_t>(list.get());
    msg.word2 = reinterpret_cast<std::uintptr_t>(&hit);
    browser->DoWinMsg(msg);
    EXPECT_EQ(NoteTypes(),
              (std::vector<Uint32>{kKWFileBrowserActivated, kKWFileBrowserFolderChanged,
                                   kKWFileBrowserSelChanged}));
    EXPECT_EQ(Path(), disk.root + "beta/");
}

// Escape is the browser's Cancel, pressed on the browser or passed on by its list or its name
// field: the owner gets the Cancel button's click.
TEST_F(FileBrowser, EscapeIsItsCancel)
{
    Open();
    // Zero stands for the browser itself. The other two receive the key as a focused child would
    // and must pass it up.
    for (const Uint32 id : {0u, kKWFileBrowserListID, kKWFileBrowserNameEditID})
    {
        SCOPED_TRACE(id);
        owner->notes.clear();
        cIKWWin* target = id ? browser->GetChild(id) : browser->AsWin();
        ASSERT_NE(target, nullptr);
        // True says the key was used; the single note checked below shows that it was reported
        // once.
        EXPECT_TRUE(target->DoWinMsg({kKWWinMsgKeyDown, 0x1b, 0, 0}));
        ASSERT_EQ(NoteTypes(), (std::vector<Uint32>{kKWWinMsgNotify}));
        EXPECT_EQ(owner->notes[0][1], kKWWinBtnMsgClicked);
        EXPECT_EQ(owner->notes[0][2], kKWFileBrowserCancelID);
    }
}

TEST_F(FileBrowser, ChildrenCanBeLeftOut)
{
    browser = new cOpenBrowser();
    // Set before the browser joins its parent, because joining is what creates the children.
    for (Uint32 id = kKWFileBrowserLookInID; id <= kKWFileBrowserTypesTextID; ++id)
        browser->EnableComponent(id, false);
    browser->SetDefaultPath(cPXString(disk.root));
    owner->AddChild(browser->AsWin());
    ASSERT_TRUE(browser->Init());
    for (Uint32 id = kKWFileBrowserLookInID; id <= kKWFileBrowserTypesTextID; ++id)
        EXPECT_EQ(browser->GetChild(id), nullptr);
    // The entries belong to the browser and not to the grid, so the folder is read even when there
    // is no list to show it.
    EXPECT_EQ(Rows(*browser).size(), 7u);
    // Has to come before Open, which puts a new browser into the same member. TearDown detaches
    // only the browser held there, so this one would stay a child of the owner.
    owner->RemoveChild(browser->AsWin());
    browser.Reset();

    Open();
    // On an initialised browser, switching a child off removes it at once, except for the list.
    browser->EnableComponent(kKWFileBrowserListID, false);
    browser->EnableComponent(kKWFileBrowserOKID, false);
    EXPECT_NE(browser->GetChild(kKWFileBrowserListID), nullptr) << "the file list stays";
    EXPECT_EQ(browser->GetChild(kKWFileBrowserOKID), nullptr);
}

TEST_F(FileBrowser, BackgroundColourRoundTripsAndTransparencyStopsTheFill)
{
    Open();
    EXPECT_TRUE(browser->IsBackgroundTransparent());
    const Uint32 colour = browser->MapColor(12, 200, 99);
    browser->SetBackgroundColor(colour);
    EXPECT_EQ(browser->GetBackgroundColor(), colour);
    EXPECT_FALSE(browser->IsBackgroundTransparent());
    browser->SetBackgroundTransparent(true);
    EXPECT_TRUE(browser->IsBackgroundTransparent());
    // Setting a colour ends transparency even when it is the colour already stored.
    browser->SetBackgroundColor(colour);
    EXPECT_FALSE(browser->IsBackgroundTransparent());
}

TEST_F(FileBrowser, SettersCostOneRefreshAtTheNextDraw)
{
    Open();
    browser->SetBackDirText(cPXString("up"));
    browser->SetFileSort(1, 0);
    browser->SetRowHeight(18);
    EXPECT_TRUE(NoteTypes().empty());
    EXPECT_TRUE(browser->IsRefreshPending());
    browser->OnDraw();
    // The first draw carries out the pending refresh and clears the mark; the second must add no
    // notes, or redrawing would list the folder each time.
    browser->OnDraw();
    EXPECT_EQ(NoteTypes(),
              (std::vector<Uint32>{kKWFileBrowserFolderChanged, kKWFileBrowserSelChanged}));
    EXPECT_EQ(Rows(*browser).front(), "up");
}

TEST_F(FileBrowser, ClosePostsTheDestroyToTheParentOrEndsTheModalRun)
{
    Open();
    browser->Close(1);
    ASSERT_EQ(NoteTypes(), std::vector<Uint32>{}) << "posted, not sent";
    manager->ProcessPostedMessages();
    ASSERT_EQ(NoteTypes(), (std::vector<Uint32>{kKWWinMsgDestroyWindow}));
    // word1 names the window to destroy, compared by the low 32 bits of its address.
    EXPECT_EQ(owner->notes[0][1], Uint32(reinterpret_cast<std::uintptr_t>(browser->AsWin())));

    owner->notes.clear();
    // In a modal run the same call posts its argument as the result of the run, and the parent is
    // sent nothing.
    browser->SetFlag(kKWWinFlagModal, true);
    browser->Close(7);
    manager->ProcessPostedMessages();
    EXPECT_TRUE(NoteTypes().empty());
    EXPECT_EQ(PostedModalResult(-1), 7);
    // Takes the flag off again so that TearDown removes an ordinary window.
    browser->SetFlag(kKWWinFlagModal, false);
}

TEST_F(FileBrowser, ChildReportsReachTheBrowser)
{
    Open();
    browser->SetFilterSetName(cPXString("All"), 0);
    browser->SetFilterSetName(cPXString("Pictures"), 1);
    browser->AddFilter(cPXString("*.bmp"), nullptr, 2, 1);
    cKWRefPtr<cIKWWinCombo> combo;
    ASSERT_TRUE(
        browser->GetChild(kKWFileBrowserTypesID)->QueryInterface(kKWWinComboIID, combo.AsPPVoid()));
    // The choice is made in the combo first, because the message below carries only the combo's ID
    // and the browser has to ask the combo which entry is selected. Entry 1 is the set "Pictures".
    combo->SetSelection(1, false);
    KWWinMsg msg;
    msg.type = kKWWinMsgNotify;
    msg.word1 = kKWWinComboSelectionNotification;
    msg.word2 = kKWFileBrowserTypesID;
    browser->DoWinMsg(msg);
    // The new filter set only marks the list as out of date; this draw rebuilds it.
    browser->OnDraw();
    EXPECT_EQ(Rows(*browser), (std::vector<std::string>{"..", "Alpha/", "beta/", "Zed.bmp"}));

    // A change of the typed name is reported again with the selection; another edit's is not.
    owner->notes.clear();
    msg.type = kKWMsgTextEditChanged;
    // The sender is recognised by its address. The second message has 0 here, so of the two only
    // the first is reported.
    msg.word1 = reinterpret_cast<std::uintptr_t>(Edit());
    browser->DoWinMsg(msg);
    msg.word1 = 0;
    browser->DoWinMsg(msg);
    EXPECT_EQ(NoteTypes(), (std::vector<Uint32>{kKWFileBrowserSelChanged}));

    // A row picked in the list becomes the selection.
    cKWRefPtr<cIKWWinGrid> list;
    browser->GetChild(kKWFileBrowserListID)->QueryInterface(kKWWinGridIID, list.AsPPVoid());
    // Column first, then row. As with a hit, the message carries only the address, so the point
    // has to outlive the call.
    KWPoint cell{2, Row("Zed.bmp")};
    msg.type = kKWWinGridNotifySelChange;
    msg.word1 = reinterpret_cast<std::uintptr_t>(list.get());
    msg.word2 = reinterpret_cast<std::uintptr_t>(&cell);
    browser->DoWinMsg(msg);
    EXPECT_EQ(EditText(), "Zed.bmp");
}

} // namespace
