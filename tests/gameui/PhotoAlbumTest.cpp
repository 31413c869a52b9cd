// The photo album over real folders and files: what counts as an album and a picture, the info
// record and captions, picture names, and the dialog built from the data set's layout under the
// window manager, stepping, captioning and deleting.

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gameui/pictures/cVYRPhotoAlbumDialog.h"
#include "gameui/pictures/cVYRWinAlbumPicture.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "image/cKWImageCOMDirector.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/city/FakeApp.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/FakeClock.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Answers the albums folder from root, which SetUp fills with a trailing slash, so a folder name
// can be put straight behind it. Tests that need another place for the albums change root before
// the dialog opens.
class cAlbumApp final : public cFakeAppBase
{
public:
    bool GetAlbumsFolder(cIKWString& out) override
    {
        out.Copy(cPXString(root.c_str()));
        return true;
    }
    std::string root;
};

// The controls the album's layout holds need a font to start.
class cAlbumFont final : public cFontStandIn
{
public:
    // The font is a plain member of cAlbumBuilder and is not created with new, so the counts are
    // fixed: Release answers 1 however often it is called, and no holder can destroy the font
    // through it.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
};

class cAlbumBuilder final : public cWinBuilderServiceStandIn
{
public:
    // Every style gets the same font. The pointer stays good as long as the builder, which the
    // fixture holds until after TearDown has destroyed the windows.
    cIKWFont* GetFontStyle(Uint32) override { return &font; }
    cAlbumFont font;
};

// Each test gets its own albums folder on disk, a window manager with a 1024 by 768 main window
// and a city named Varnholt with id 7. The folder starts empty, so a test sets up its albums with
// Album and Picture, opens the dialog with Open and then checks both the controls and the files.
class PhotoAlbum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework has to be in place first, as the services below are added to it and other
        // code reaches them through it.
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(resources.manager->RegisterFactory(kKWTextResourceFactoryCID,
                                                       kKWTextResourceType, texts));
        // This is the text that _ReadCaption gives for a picture without a caption file. It is put
        // in the data set so that the caption test can tell the placeholder from an empty or stale
        // string.
        resources.segment->Put({kKWTextResourceType, kVYRPhotoAlbumTextGroup, 0xca56ddf9},
                               TextBytes("(no caption)"));
        frameWork.AddSystemService(ticks.get());
        // The COM object in force before the test is kept so that TearDown can put it back; this
        // one is a fixture member and goes away with the fixture.
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        // The process id keeps test processes that run side by side out of each other's folders.
        // Whatever an earlier process with the same id left behind is removed before the folder is
        // made.
        root = fs::temp_directory_path() / ("vh-albums-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        app.root = root.string() + "/";
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        manager = new cTestBaseWinMgr();
        manager->Init();
        // The full-screen and centring checks of the last test rest on this size.
        manager->GetMainWindow()->SetArea(0, 0, 1024, 768);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        frameWork.AddSystemService(builder.get());
        frameWork.AddSystemService(graphics.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        city = new cVYRCity();
        city->SetCityName(cPXString("Varnholt"));
        city->SetMayorName(cPXString("Ada"));
        // The id becomes the number behind the double hyphen, so the album of this city is the
        // folder "Varnholt--7".
        city->SetCityID(7);
        SetVYRCity(city.get());
    }
    // Takes things down roughly in the reverse order of SetUp: the dialog and its windows go while
    // the manager, the services and the application are still there, and the framework goes after
    // the last service has been removed from it.
    void TearDown() override
    {
        dialog.Reset();
        // Messages the dialog has posted are run now, while the windows they may be meant for
        // still exist.
        manager->ProcessPostedMessages();
        manager->GetMainWindow()->DestroyAllChildren();
        ClearVYRCity(city.get());
        city.Reset();
        frameWork.RemoveSystemService(graphics.get());
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(comBefore);
        frameWork.RemoveSystemService(ticks.get());
        KWSetFrameWork(nullptr);
        fs::remove_all(root);
    }

    // Attach takes over the reference that the dialog's Open returns. That call answers null while
    // an album window is already up under the main window, so a test that opens a second time has
    // to close the first window and reset dialog before it calls this.
    cVYRPhotoAlbumDialog& Open()
    {
        dialog.Attach(cVYRPhotoAlbumDialog::Open(true, true, manager->GetMainWindow(), nullptr));
        EXPECT_TRUE(dialog);
        return *dialog;
    }
    // The marker is an empty album.ini; its presence is what counts. With marker false the folder
    // has the right name but is not offered as an album.
    void Album(const std::string& folder, bool marker = true)
    {
        fs::create_directories(root / folder);
        if (marker)
            std::ofstream(root / folder / "album.ini");
    }
    // Writes a real image file, since the dialog loads the picture to show it. The path is
    // relative to root and its folder has to exist already. A failed ASSERT in here leaves this
    // helper but not the test that called it.
    void Picture(const std::string& path, Uint32 width = 8, Uint32 height = 6)
    {
        cKWRefPtr<cIKWImageIO> io;
        ASSERT_TRUE(com.GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid()));
        cKWRefPtr<cIKWBitmap> bitmap(new cKWBitmap);
        ASSERT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        bitmap->Clear(0xff336699, nullptr);
        ASSERT_TRUE(io->WriteToPath(cPXString((root / path).string().c_str()), bitmap.get(), 90));
    }
    // Reads the bytes as they are, without newline conversion. A file that cannot be opened gives
    // an empty string just like an empty file, so tests that care about the difference ask
    // fs::exists as well.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Null when no dialog is open, when it has no window or when the id is not found in it.
    cIKWWin* Window(Uint32 id) const
    {
        return dialog && dialog->GetWindow() ? dialog->GetWindow()->FindWindowByID(id) : nullptr;
    }
    // A control that is not there reads as "(none)", so a check for "" proves that the control
    // exists and is empty.
    std::string Caption(Uint32 id) const
    {
        cIKWWin* window = Window(id);
        return window ? window->GetCaption().ToChar() : "(none)";
    }
    // The dialog has to be open. Unlike Caption, this gives "" both for an empty edit control and
    // for one that is not found.
    std::string EditText(Uint32 id) const
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        cPXString text;
        if (dialog->GetWindow()->FindWindowByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()) && edit)
            edit->GetText(text);
        return text.c_str();
    }
    void SetEditText(Uint32 id, const char* text) const
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        ASSERT_TRUE(dialog->GetWindow()->FindWindowByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid()));
        // The length is passed without the terminating null. An empty text has length 0 and clears
        // the box, which is how a test empties a caption.
        edit->SetText(text, Uint32(strlen(text)), false);
    }
    // A control that is not found counts as disabled, so a check for false alone does not prove
    // that the button exists.
    bool Enabled(Uint32 id) const
    {
        cIKWWin* window = Window(id);
        return window && window->IsEnabled();
    }
    std::vector<std::string> ComboItems() const
    {
        cKWRefPtr<cIKWWinCombo> combo;
        std::vector<std::string> items;
        if (!dialog->GetWindow()->FindWindowByIDAs(kVYRPhotoAlbumComboID, kKWWinComboIID,
                                                   combo.AsPPVoid()))
            return items;
        cPXString text;
        // The number of items is not asked for: the loop ends at the first index for which
        // GetItemText fails.
        for (Sint32 i = 0; combo->GetItemText(i, text); ++i)
            items.push_back(text.c_str());
        return items;
    }
    // Copies the names in the dialog's order, so a list taken before a click still holds the old
    // names afterwards.
    std::vector<std::string> Pictures() const
    {
        std::vector<std::string> names;
        for (const cPXString& name : dialog->GetPictures())
            names.push_back(name.c_str());
        return names;
    }
    // Sends the dialog's window the notification that a clicked button would send, with the
    // button's id as the second word. The button itself takes no part, so this does not test
    // whether it is enabled or can be reached with the mouse.
    void Click(Uint32 id) const
    {
        dialog->GetWindow()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }

    // Declared before resources, which takes it by reference when it is constructed and is
    // destroyed before it.
    cKWFrameWork frameWork;
    // The texts: the album's placeholder for a picture without a caption among them.
    cExemplarServices resources{frameWork};
    cKWRefPtr<cKWTextResourceFactory> texts{new cKWTextResourceFactory};
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer};
    // The function is asked for class objects: first the 2D director is tried, and the image
    // director when the first has none. Picture gets its image writer this way.
    cToolkitTestCOM com{nullptr, [](Uint32 c, Uint32 i, void** o)
                        {
                            return KWGet2DCOMDirector()->GetClassObject(c, i, o) ||
                                   KWGetImageCOMDirector()->GetClassObject(c, i, o);
                        }};
    cIKWCOM* comBefore = nullptr;
    cAlbumApp app;
    cKWRefPtr<cTestBaseWinMgr> manager;
    // The dialog's layout is read from the data set's text file, so the control ids used in the
    // tests have to exist in that file.
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kVYRPhotoAlbumLayoutInstance, "photo-album.txt"}})};
    cKWRefPtr<cAlbumBuilder> builder{new cAlbumBuilder};
    cKWRefPtr<cGraphicSystemStandIn> graphics{new cGraphicSystemStandIn};
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cVYRPhotoAlbumDialog> dialog;
    fs::path root;
};

} // namespace

// A folder is an album when it holds the marker and its name has at least one character before a
// double hyphen. The shown name ends at the first double hyphen, whatever follows it.
TEST_F(PhotoAlbum, FoldersWithTheMarkerAndADoubleHyphenAreAlbums)
{
    struct sCase
    {
        const char* folder;
        bool marker;
        const char* shown; // null: no album
    };
    // "--x" has nothing before the hyphens and "B-" has a single one. "Ab--12--3" is cut at the
    // first pair, not the last, and shows "Ab". "Lost--3" has a good name but no marker.
    const sCase cases[] = {
        {"Town", true, nullptr},       {"--x", true, nullptr},  {"A--", true, "A"},
        {"A--B", true, "A"},           {"Big City--7", true, "Big City"},
        {"Lost--3", false, nullptr},   {"B-", true, nullptr},  {"Ab--12--3", true, "Ab"},
    };
    std::vector<std::string> expected;
    for (const sCase& c : cases)
    {
        Album(c.folder, c.marker);
        cPXString shown;
        // _StripAlbumNumber judges the name alone, so the marker is added to the condition here.
        // The name is passed with a trailing slash because that is the form in which the dialog
        // keeps its albums.
        EXPECT_EQ(cVYRPhotoAlbumDialog::_StripAlbumNumber(cPXString(c.folder) + "/", shown) &&
                      c.marker,
                  c.shown != nullptr)
            << c.folder;
        if (c.shown)
            EXPECT_EQ(std::string(shown.c_str()), c.shown) << c.folder;
    }
    Open();
    // Byte order of the folder names: "A--" before "A--B" before "Ab--12--3" before "Big...".
    EXPECT_EQ(ComboItems(), (std::vector<std::string>{"A", "A", "Ab", "Big City"}));
    // "A--" and "A--B" both show as "A" in the combo box, so the order of the two can be checked
    // only through the folder names behind the items.
    ASSERT_EQ(dialog->GetAlbums().size(), 4u);
    EXPECT_EQ(std::string(dialog->GetAlbums()[1].c_str()), "A--B/");
    // With no picture in any of them the display shows the empty counter.
    EXPECT_EQ(Caption(kVYRPhotoAlbumCounterID), "");
}

TEST_F(PhotoAlbum, PicturesAreFilesWithAWholePictureExtensionInAnyCase)
{
    // The files hold a single "x", so being listed depends on the name and not on the content.
    // "z.jp" stops short of a known extension, "w.pngx" runs past one, and in "g.png.bak" the last
    // extension decides.
    Album("Varnholt--7");
    for (const char* name : {"x.JPG", "y.jpeg", "a.png", "b.Gif", "c.jp2", "d.bmp", "z.jp",
                             "w.pngx", "noext", "e.txt", "f.info", "g.png.bak"})
        std::ofstream(root / "Varnholt--7" / name) << "x";
    Open();
    EXPECT_EQ(Pictures(),
              (std::vector<std::string>{"a.png", "b.Gif", "c.jp2", "d.bmp", "x.JPG", "y.jpeg"}));
}

TEST_F(PhotoAlbum, InfoRecordsAreScrambledAndDescribedWithCheckedNumbers)
{
    Album("Varnholt--7");
    Picture("Varnholt--7/shot.png");
    Open();
    const cPXString picture((root / "Varnholt--7/shot.png").string().c_str());
    cPXString record;
    // The record is built from the city set up by the fixture and needs no picture.
    ASSERT_TRUE(cVYRPhotoAlbumDialog::_BuildInfoRecord(record));
    const std::string built(record.c_str());
    EXPECT_EQ(built.substr(0, 12), "SanityCheck\n");
    EXPECT_NE(built.find("\nVarnholt\nAda\n"), std::string::npos);
    // One newline ends each of the ten fields. The records written by hand below have the same ten
    // lines.
    EXPECT_EQ(std::count(built.begin(), built.end(), '\n'), 10);

    struct sCase
    {
        const char* julianDay;
        const char* money;
        const char* fundsLine;
    };
    // The texts and the language are not loaded here: each line is its value alone, and money
    // has the sign before the plain number.
    const sCase cases[] = {
        {"2451545", "5000000000", "\u00a75000000000"},
        {"2451545", "99999999999999999999", "\u00a70"},
        {"2451545", "12abc", "\u00a70"},
        {"99999999999", "-42", "\u00a7-42"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.money);
        const std::string text = std::string("SanityCheck\nme\nVarnholt\nAda\n") + c.julianDay +
                                 "\n1/1/1\n1234\n" + c.money + "\n0\n800,600,10,20\n";
        ASSERT_TRUE(cVYRPhotoAlbumDialog::_WriteInfoRecord(picture, cPXString(text.c_str())));
        const std::string stored = Read(root / "Varnholt--7/shot.info");
        // Scrambling keeps the length, and the marker can no longer be found in the stored bytes.
        EXPECT_EQ(stored.size(), text.size());
        EXPECT_EQ(stored.find("SanityCheck"), std::string::npos);
        cPXString description;
        ASSERT_TRUE(cVYRPhotoAlbumDialog::_ReadInfoDescription(picture, description));
        std::vector<std::string> lines;
        std::stringstream split(description.c_str());
        for (std::string line; std::getline(split, line);)
            lines.push_back(line);
        // Of the ten fields the marker and "me" are not shown. City and mayor come first, 1234 is
        // the fourth line, the funds are the fifth, and the picture's file name closes the list as
        // the seventh.
        ASSERT_EQ(lines.size(), 7u) << description.c_str();
        EXPECT_EQ(lines[0], "Varnholt");
        EXPECT_EQ(lines[1], "Ada");
        EXPECT_EQ(lines[3], "1234");
        EXPECT_EQ(lines[4], c.fundsLine);
        EXPECT_EQ(lines[6], "shot.png");
    }
    // Another marker, or no record at all: the file name alone.
    ASSERT_TRUE(cVYRPhotoAlbumDialog::_WriteInfoRecord(picture, cPXString("Sanitycheck\nx\n")));
    cPXString description;
    EXPECT_TRUE(cVYRPhotoAlbumDialog::_ReadInfoDescription(picture, description));
    EXPECT_EQ(std::string(description.c_str()), "\nshot.png\n");
    fs::remove(root / "Varnholt--7/shot.info");
    // The result tells whether a record file was there: true above for one with the wrong marker,
    // false here with the file gone. The description is the same in both cases, and it replaces
    // what the string held before.
    EXPECT_FALSE(cVYRPhotoAlbumDialog::_ReadInfoDescription(picture, description));
    EXPECT_EQ(std::string(description.c_str()), "\nshot.png\n");
}

// A format is filled in when it has exactly one %s and otherwise nothing but %%. Any other format
// is kept as plain text with the value put behind it, since a further conversion would have no
// argument to take.
TEST(PhotoAlbumTexts, DescriptionFormatsTakeExactlyOneString)
{
    struct sCase
    {
        const char* format;
        const char* shown;
    };
    // "%s is 100%% ours" is a good format, so its %% comes out as a single percent sign. "%s and
    // %s" is refused as a whole: neither %s is replaced and "Oak" follows the untouched text. The
    // lone percent sign that ends "50%" is refused in the same way.
    const sCase cases[] = {
        {"City: %s", "City: Oak"},
        {"%s is 100%% ours", "Oak is 100% ours"},
        {"City:", "City:Oak"},
        {"%s and %s", "%s and %sOak"},
        {"Funds %d", "Funds %dOak"},
        {"%s %n", "%s %nOak"},
        {"50%", "50%Oak"},
        {"", "Oak"},
    };
    for (const sCase& c : cases)
    {
        // The text already in the string shows that the function appends and does not overwrite.
        cPXString out("> ");
        cVYRPhotoAlbumDialog::FillDescriptionFormat(cPXString(c.format), cPXString("Oak"), out);
        EXPECT_EQ(std::string(out.c_str()), std::string("> ") + c.shown) << c.format;
    }
}

TEST_F(PhotoAlbum, CaptionsAreWrittenReadAndDeletedWhenEmptied)
{
    Album("Varnholt--7");
    Picture("Varnholt--7/shot.png");
    const cPXString picture((root / "Varnholt--7/shot.png").string().c_str());
    // The old content has to be replaced even though the read reports that there is no caption.
    cPXString caption("stale");
    EXPECT_FALSE(cVYRPhotoAlbumDialog::_ReadCaption(picture, caption));
    EXPECT_EQ(std::string(caption.c_str()), "(no caption)") << "the placeholder text";
    ASSERT_TRUE(cVYRPhotoAlbumDialog::_WriteCaption(picture, cPXString("The old bridge")));
    EXPECT_EQ(Read(root / "Varnholt--7/shot.txt"), "The old bridge");
    EXPECT_TRUE(cVYRPhotoAlbumDialog::_ReadCaption(picture, caption));
    EXPECT_EQ(std::string(caption.c_str()), "The old bridge");
    // An empty caption removes the text file instead of leaving one with no content.
    ASSERT_TRUE(cVYRPhotoAlbumDialog::_WriteCaption(picture, cPXString()));
    EXPECT_FALSE(fs::exists(root / "Varnholt--7/shot.txt"));
}

TEST_F(PhotoAlbum, NewPicturesAreNamedAfterTheCityAndCountDownFromTheTime)
{
    // 40 bytes, the last character two bytes wide across the 32-byte cut.
    const std::string name = "Abcdefghijklmnopqrstuvwxyz01234\xc3\xa9xxxxxx";
    // 31 single bytes, one character of two bytes and six more bytes make 39. A cut after 32 bytes
    // would split the two-byte character, so the whole character is dropped and 31 bytes remain
    // for the prefix.
    ASSERT_EQ(name.size(), 39u);
    city->SetCityName(cPXString(name.c_str()));
    Open();
    ASSERT_TRUE(dialog->_SelectCurrentCityAlbum(true));
    // The folder keeps the full city name; the shortened one is used for the names of the
    // pictures.
    const std::string folder = name + "--7/";
    EXPECT_EQ(std::string(dialog->GetCurrentAlbum().c_str()), folder);
    EXPECT_TRUE(fs::exists(root / folder / "album.ini"));
    // The number starts at the time in seconds and counts down past names that exist.
    const std::string prefix = "Abcdefghijklmnopqrstuvwxyz01234";
    const long long now = static_cast<long long>(std::time(nullptr));
    // The names for this second and the next three are taken, so the count down runs into them
    // even if the clock moves on a little before the call. The first free number is then now - 1,
    // whichever of the four it starts from.
    for (long long taken = now; taken <= now + 3; ++taken)
        std::ofstream(root / folder / (prefix + std::to_string(taken) + ".png"));
    cPXString path;
    ASSERT_TRUE(dialog->_NewPicturePath(path));
    const std::string made = path.c_str();
    const std::string start = (root / folder).string() + prefix;
    ASSERT_EQ(made.substr(0, start.size()), start);
    ASSERT_EQ(made.substr(made.size() - 4), ".png");
    // What is left between the prefix and ".png" is the number.
    const long long number = std::stoll(made.substr(start.size(), made.size() - 4 - start.size()));
    EXPECT_LT(number, now);
    EXPECT_GT(number, now - 10);
    // The file exists as soon as its path is returned, so the name is already taken for the next
    // call.
    EXPECT_TRUE(fs::exists(made));
}

// A city's name is the player's: one with separators names a folder inside the albums folder.
TEST_F(PhotoAlbum, ACitysNameCannotLeadOutOfTheAlbumsFolder)
{
    city->SetCityName(cPXString("Up/../../Out"));
    Open();
    ASSERT_TRUE(dialog->_SelectCurrentCityAlbum(true));
    // Both slashes and the one between the dots are dropped and the dots stay, which makes one
    // plain folder name of it.
    EXPECT_EQ(std::string(dialog->GetCurrentAlbum().c_str()), "Up....Out--7/");
    EXPECT_TRUE(fs::exists(root / "Up....Out--7" / "album.ini"));
    // This is where the name would lead with its separators kept: down into "Up", up twice and
    // then to "Out--7" beside the albums folder.
    EXPECT_FALSE(fs::exists(root.parent_path() / "Out--7"));
    std::vector<std::string> inside;
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        inside.push_back(entry.path().filename().string());
    EXPECT_EQ(inside, (std::vector<std::string>{"Up....Out--7"}));
}

TEST_F(PhotoAlbum, AddingStepsAndWrapsThroughTheAlbum)
{
    Open();
    Picture("one.png");
    // With true the album of the city is made when there is none yet, as here; the tests that pass
    // false have created the folder themselves.
    ASSERT_TRUE(dialog->_SelectCurrentCityAlbum(true));
    ASSERT_TRUE(dialog->_AddPictureForCurrentCity(cPXString((root / "one.png").string().c_str())));
    EXPECT_EQ(Caption(kVYRPhotoAlbumCounterID), "(1/1)");
    EXPECT_FALSE(Enabled(kVYRPhotoAlbumNextID));
    EXPECT_FALSE(Enabled(kVYRPhotoAlbumPreviousID));
    EXPECT_NE(EditText(kVYRPhotoAlbumDescriptionID).find("Varnholt\nAda\n"), std::string::npos);
    EXPECT_EQ(dialog->GetPictureView()->GetImageWidth(), 8u);
    EXPECT_EQ(EditText(kVYRPhotoAlbumCaptionID), "") << "no caption yet: nothing to type onto";
    const std::string first = dialog->GetCurrentPicture().c_str();
    EXPECT_TRUE(fs::exists(root / "Varnholt--7" / first));

    Picture("two.png", 4, 4);
    ASSERT_TRUE(dialog->_AddPictureForCurrentCity(cPXString((root / "two.png").string().c_str())));
    ASSERT_EQ(Pictures().size(), 2u);
    EXPECT_TRUE(Enabled(kVYRPhotoAlbumNextID));
    EXPECT_TRUE(Enabled(kVYRPhotoAlbumPreviousID));
    const std::vector<std::string> names = Pictures();
    const std::string shown = dialog->GetCurrentPicture().c_str();
    // The place of the new picture depends on the clock. Added within the same second as the
    // first, it gets the next lower number and sorts before it; added in a later second, it gets a
    // higher one and sorts behind it.
    EXPECT_EQ(Caption(kVYRPhotoAlbumCounterID), shown == names[0] ? "(1/2)" : "(2/2)");

    // Typed, then next: the caption belongs to the picture that was shown. Next wraps.
    SetEditText(kVYRPhotoAlbumCaptionID, "Main street");
    Click(kVYRPhotoAlbumNextID);
    const fs::path captionFile = (root / "Varnholt--7" / shown).replace_extension(".txt");
    EXPECT_EQ(Read(captionFile), "Main street");
    EXPECT_NE(std::string(dialog->GetCurrentPicture().c_str()), shown);
    EXPECT_EQ(EditText(kVYRPhotoAlbumCaptionID), "");
    const fs::path other =
        (root / "Varnholt--7" / dialog->GetCurrentPicture().c_str()).replace_extension(".txt");
    // With two pictures a second Next comes back to the first one shown. Leaving a picture stores
    // its caption, which is why the other picture's caption file is checked after this click.
    Click(kVYRPhotoAlbumNextID);
    EXPECT_FALSE(fs::exists(other)) << "an untouched empty box writes no caption";
    EXPECT_EQ(std::string(dialog->GetCurrentPicture().c_str()), shown);
    EXPECT_EQ(EditText(kVYRPhotoAlbumCaptionID), "Main street");
    Click(kVYRPhotoAlbumPreviousID);
    Click(kVYRPhotoAlbumPreviousID);
    EXPECT_EQ(std::string(dialog->GetCurrentPicture().c_str()), shown);
    // Emptied: the file goes.
    SetEditText(kVYRPhotoAlbumCaptionID, "");
    Click(kVYRPhotoAlbumNextID);
    EXPECT_FALSE(fs::exists(captionFile));
}

TEST_F(PhotoAlbum, DeletingTheLastPictureDropsTheAlbum)
{
    Album("Varnholt--7");
    Album("Other--9");
    Picture("Varnholt--7/a.png");
    Picture("Varnholt--7/b.png");
    Picture("Other--9/c.png");
    std::ofstream(root / "Varnholt--7/a.txt") << "caption";
    Open();
    // "Other--9" sorts before "Varnholt--7", so the city's album is chosen explicitly.
    ASSERT_TRUE(dialog->_SelectCurrentCityAlbum(false));
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"a.png", "b.png"}));
    // Deletes the picture shown, "a.png", together with its caption file. The next picture moves
    // up into its place.
    Click(kVYRPhotoAlbumDeleteID);
    EXPECT_FALSE(fs::exists(root / "Varnholt--7/a.png"));
    EXPECT_FALSE(fs::exists(root / "Varnholt--7/a.txt"));
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"b.png"}));
    EXPECT_EQ(std::string(dialog->GetCurrentPicture().c_str()), "b.png");
    EXPECT_EQ(Caption(kVYRPhotoAlbumCounterID), "(1/1)");
    EXPECT_FALSE(Enabled(kVYRPhotoAlbumNextID));

    // With the last picture gone the folder and its marker go too, and the dialog turns to the
    // album that remains.
    Click(kVYRPhotoAlbumDeleteID);
    EXPECT_FALSE(fs::exists(root / "Varnholt--7"));
    EXPECT_EQ(ComboItems(), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(Caption(kVYRPhotoAlbumCounterID), "(1/1)");
    EXPECT_EQ(std::string(dialog->GetCurrentAlbum().c_str()), "Other--9/");

    // An album folder with a file of the player's own keeps the folder.
    std::ofstream(root / "Other--9/notes.doc") << "mine";
    // Index 0 is "Other--9/", the one album left. Its picture and marker are deleted, but the
    // folder stays because of the other file. Without the marker it no longer counts as an album,
    // so the combo box is empty.
    dialog->_DeleteAlbum(0);
    EXPECT_TRUE(fs::exists(root / "Other--9/notes.doc"));
    EXPECT_FALSE(fs::exists(root / "Other--9/c.png"));
    EXPECT_FALSE(fs::exists(root / "Other--9/album.ini"));
    EXPECT_TRUE(ComboItems().empty());
}

// The picture opens in the panel's small view; Enlarge moves it into the large viewer and Back
// brings it back, each view showing the picture shrunk to its own area.
TEST_F(PhotoAlbum, EnlargeAndBackMoveThePictureBetweenPanelAndViewer)
{
    Album("Varnholt--7");
    // Larger than the area of either view and of the same proportions, so the shrunk picture has
    // to match the area in both width and height.
    Picture("Varnholt--7/wide.png", 1200, 900);
    Open();
    ASSERT_TRUE(dialog->_SelectCurrentCityAlbum(false));
    cVYRWinAlbumPicture* view = dialog->GetPictureView();
    ASSERT_TRUE(view);
    cIKWWin* panel = Window(kVYRPhotoAlbumPanelID);
    cIKWWin* viewer = Window(kVYRPhotoAlbumViewerID);
    struct sStep
    {
        Uint32 button;
        bool large;
        Uint32 areaId;
    };
    // Button 0 stands for no click: the first step checks the state right after opening.
    const sStep steps[] = {{0, false, kVYRPhotoAlbumSmallAreaID},
                           {kVYRPhotoAlbumEnlargeID, true, kVYRPhotoAlbumLargeAreaID},
                           {kVYRPhotoAlbumBackID, false, kVYRPhotoAlbumSmallAreaID}};
    for (const sStep& s : steps)
    {
        SCOPED_TRACE(s.button);
        if (s.button)
            Click(s.button);
        EXPECT_EQ(view->IsLargeView(), s.large);
        // The same view object is moved from one parent to the other, so the pointer taken before
        // the loop stays good.
        EXPECT_EQ(view->GetParent(), s.large ? viewer : panel);
        EXPECT_EQ(viewer->IsVisible(), s.large);
        EXPECT_EQ(panel->IsVisible(), !s.large);
        cIKWWin* area = Window(s.areaId);
        ASSERT_TRUE(area);
        EXPECT_EQ(view->GetWidth(), area->GetWidth());
        EXPECT_EQ(Sint32(view->GetImageWidth()), area->GetWidth());
        EXPECT_EQ(Sint32(view->GetImageHeight()), area->GetHeight());
    }
}

TEST_F(PhotoAlbum, OpensOncePerParentFullScreenAndClosesByKey)
{
    EXPECT_EQ(cVYRPhotoAlbumDialog::Open(true, true, nullptr, nullptr), nullptr);
    EXPECT_EQ(cVYRPhotoAlbumDialog::Open(false, true, manager->GetMainWindow(), nullptr), nullptr);
    Open();
    cIKWWin* window = dialog->GetWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetID(), kVYRPhotoAlbumWindowID);
    EXPECT_EQ(window->GetWidth(), 1024);
    EXPECT_EQ(window->GetHeight(), 768);
    cIKWWin* panel = Window(kVYRPhotoAlbumPanelID);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetLeft(), (1024 - panel->GetWidth()) / 2);
    EXPECT_EQ(panel->GetTop(), (768 - panel->GetHeight()) / 2);
    // The window opened above is still a child of the main window, so a second one is refused.
    EXPECT_EQ(cVYRPhotoAlbumDialog::Open(true, true, manager->GetMainWindow(), nullptr), nullptr);

    struct sCase
    {
        Uint32 key, modifiers;
        bool closes;
    };
    // 0x0d and 0x73 close the album with modifier 4 but not alone, 0x1b closes it alone, and 0x41
    // does not close it even with the modifier. The cases that leave it open come first and share
    // one dialog.
    const sCase cases[] = {{0x0d, 0, false}, {0x73, 0, false}, {0x41, 4, false},
                           {0x1b, 0, true},  {0x0d, 4, true},  {0x73, 4, true}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.modifiers));
        bool taken = false;
        // Runs in place of a real modal loop: it is handed the modal window, sends it a single key
        // and returns. It is set anew for each case because it refers to that case's own
        // variables.
        manager->modalLoop = [&](cIKWWin* key)
        {
            EXPECT_TRUE(key->GetFlag(kKWWinFlagModal));
            taken = key->DoWinMsg({kKWWinMsgKeyDown, c.key, c.modifiers, 0});
            return -7;
        };
        dialog->RunModal();
        EXPECT_EQ(taken, c.closes);
        // A close that was only posted has to be carried out before the window is looked for under
        // its parent.
        manager->ProcessPostedMessages();
        EXPECT_EQ(manager->GetMainWindow()->GetChildByID(kVYRPhotoAlbumWindowID) != nullptr,
                  !c.closes);
        if (c.closes)
        {
            // The old dialog is let go and a new one opened for the next case. The one opened
            // after the last case is left to TearDown.
            dialog.Reset();
            Open();
        }
    }
}
