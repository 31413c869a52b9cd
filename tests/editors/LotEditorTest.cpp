/*
 * Drives the lot editor and the lot chooser through their windows over real files in a test
 * folder, and checks what the user is told, what lands on disk and what the city holds afterwards.
 * A typical test writes lots into a folder, opens the city over them, opens an editor directly or
 * from a chooser row, and then edits, saves, closes or deletes. Modal windows are answered by
 * state set beforehand: answers holds the message box buttons, onOtherModal plays the file
 * browser, and boxes records the messages shown. The repair message of a load lands in boxes too,
 * so tests clear it before the step they measure. Tests that install an application clear the
 * service cache and unset the application at their end, because both outlive the test body.
 */
#include "app/VYRServiceCache.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRFamilyNames.h"
#include "editors/lots/VYRLotPlan.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/city/FakeApp.h"
#include "tests/editors/LotEditorFixture.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/winmgr/cKWKeyboardState.h"

#include <fstream>
#include <sstream>

namespace
{

// Short names for the button ids that tests put into answers and so choose how the next message
// box ends.
constexpr Uint32 kYes = kKWWinMsgBoxIDYes;
constexpr Uint32 kNo = kKWWinMsgBoxIDNo;
constexpr Uint32 kCancel = kKWWinMsgBoxIDCancel;
constexpr Uint32 kOK = kKWWinMsgBoxIDOK;

// A building object of the ids, 4 by 4 units around (x, z).
std::vector<Uint32> _Building(Float32 x, Float32 z, std::vector<Uint32> ids)
{
    // Positions are stored as 16.16 fixed point: 24 becomes 24 * 65536 = 0x180000. The step
    // through Sint32 keeps negative positions defined, since converting a negative float straight
    // to an unsigned type is undefined behaviour.
    const auto fixed = [](Float32 metres)
    { return static_cast<Uint32>(static_cast<Sint32>(metres * 65536.0f)); };
    // Twelve words come before the ids: the position sits in words 3 to 5 and the four edges in
    // words 6 to 9. For x = 24 the edges are 22 and 26, stored as 0x160000 and 0x1a0000. The ids
    // must stay last, because their number is given only by the length of the array.
    std::vector<Uint32> elements{
        0, 0,     0, fixed(x), 0, fixed(z), fixed(x - 2), fixed(z - 2), fixed(x + 2), fixed(z + 2),
        0, 0x4000};
    elements.insert(elements.end(), ids.begin(), ids.end());
    return elements;
}

// A null lot skips the query and yields the text of a default string, so a lot that is missing
// shows up as a failed comparison and not as a crash.
std::string _Name(cIVYRLotConfiguration* lot)
{
    cPXString name;
    if (lot)
        lot->GetName(name);
    return name.ToChar();
}

// An application whose data folder is the test's folder.
class cDataFolderApp final : public cFakeAppBase
{
public:
    // Answers the test's folder whichever folder number is asked for. Tests set folder with a
    // trailing slash, so that names can be appended to it directly.
    bool GetDataFolder(cIKWString& out, Sint32) override
    {
        out.FromChar(folder.c_str());
        return true;
    }
    // Must be set before anything asks for the data folder.
    std::string folder;
};

std::string _Caption(cIKWWin* window)
{
    return window->GetCaption().ToChar();
}

} // namespace

class LotEditor : public cLotEditorTest
{
protected:
    // The folder with a clean lot 0x100 and a lot 0x200 whose building and walls changed.
    void SetUpLots()
    {
        // The order matters: the folder must be open before lots are written into it, and the city
        // is opened last, when both records and the known ids are in place.
        OpenFolder();
        buildings.known = {0xb1};
        buildings.walls = {0xa1};
        // A cell is 16 units wide, so a 3 by 2 lot measures 48 by 32 and the building at (24, 16)
        // stands in its middle. Its id 0xb1 is among the known ones, so loading this lot finds
        // nothing to repair.
        SetPropertyUint32Array(Lot(0x100, "Corner Shop", 3, 2), 0x88edc900,
                               _Building(24, 16, {0xb1}));
        Write();
        cIKWPropertyHolder* changed = Lot(0x200, "Old Mill", 2, 2);
        // The id 0xdead is not known, so a load into the editor drops it and then the object left
        // without ids.
        SetPropertyUint32Array(changed, 0x88edc900, _Building(16, 16, {0xdead}));
        // Only 0xa1 is a known wall. A load into the editor removes one unknown wall, so the three
        // become 0xa1 and 0xe2, and a count of three later on proves that no repaired lot was
        // saved.
        SetPropertyUint32Array(changed, 0x88edc798, {0xa1, 0xe1, 0xe2});
        Write();
        OpenCity();
    }
    // Reads the chooser's list as shown, one "id name" string a row, for example "0x00000100
    // Corner Shop". An empty grid reports no used extent and gives an empty list; the bottom row
    // of the extent is included.
    std::vector<std::string> Rows(cVYRWinLotConfigurationChooser* chooser)
    {
        std::vector<std::string> rows;
        KWRect used;
        cIKWWinGrid* grid = chooser->GetGrid();
        if (!grid || !grid->GetUsedExtent(used))
            return rows;
        for (Sint32 row = used.top; row <= used.bottom; ++row)
        {
            cPXString id, name;
            grid->GetCellText(0, row, id);
            grid->GetCellText(1, row, name);
            rows.push_back(std::string(id.ToChar()) + " " + name.ToChar());
        }
        return rows;
    }
    // Finds the row by the id's text in the form the list shows, so 0x100 is sought as
    // "0x00000100". A failed assertion here leaves only this helper and the calling test goes on,
    // so tests check afterwards that an editor really opened.
    void Select(cVYRWinLotConfigurationChooser* chooser, Uint32 id)
    {
        cPXString text;
        text.Sprintf("0x%08x", id);
        Sint32 column = 0, row = 0;
        ASSERT_TRUE(
            chooser->GetGrid()->FindText(text.c_str(), -1, 0, 1, 0, 0x7fffffff, column, row, true));
        chooser->GetGrid()->SelectOnly(0, row);
    }
    // The browser's modal run picks the path and presses its OK button.
    void ChooseFile(const std::string& path)
    {
        // The path is captured by value because the handler runs later, when the editor opens its
        // browser, long after ChooseFile has returned. It stays in place for further browsers
        // until a test sets another one. An empty path stands for a user who presses Cancel.
        onOtherModal = [this, path](cIKWWin* window) -> Sint32
        {
            cKWRefPtr<cIKWWinFileBrowser> browser;
            // A modal window that is not a file browser is left alone and ends with 0.
            if (!window->QueryInterface(kKWWinFileBrowserIID, browser.AsPPVoid()) || !browser)
                return 0;
            browsedFrom.clear();
            cPXString start;
            browser->GetDefaultPath(start);
            // Noted before the choice is made, so that tests can check the opening folder for a
            // cancelled browser as well.
            browsedFrom = start.ToChar();
            if (path.empty())
            {
                window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserCancelID, 0});
                return PostedModalResult(0);
            }
            // The full path is set as the selection and its last part also goes into the name
            // field: "/a/lots/00000300.dat" is typed as "00000300.dat". A path without a slash is
            // typed whole, since rfind then gives npos and npos + 1 wraps to 0.
            browser->SetSelectedFile(cPXString(path));
            // The name as the user types it into the browser's name field.
            cKWRefPtr<cIKWWinTextEdit> name;
            if (window->FindWindowByIDAs(kKWFileBrowserNameEditID, kKWWinTextEditIID,
                                         name.AsPPVoid()) &&
                name)
                name->SetTextString(cPXString(path.substr(path.rfind('/') + 1)), false);
            window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
            return PostedModalResult(0);
        };
    }
    // The texts in the order the boxes appeared, so that one comparison checks wording, number and
    // order together.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const sShownBox& box : boxes)
            texts.push_back(box.text);
        return texts;
    }
    // The folder in which the last file browser opened, written by the modal handlers and compared
    // by the tests.
    std::string browsedFrom;
};

TEST_F(LotEditor, TheGameClassesMakeBothWindowsAndTheEditorAnswersOnlyItsInterfaces)
{
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    ASSERT_TRUE(editor);
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    ASSERT_TRUE(chooser);
    cIKWWin* window = editor.get();
    // The expected pointers are taken as the exact base each interface stands for. The cast has to
    // happen before the conversion to void*, because a base of a class with several bases may lie
    // at another address than the object itself.
    const struct
    {
        Uint32 iid;
        void* expected;
    } cases[] = {
        {kKWWinMsgFilterIID, static_cast<cIKWWinMsgFilter*>(editor.get())},
        {kKWWinGenIID, editor->GetGenInterface()},
        {kKWUnknownIID, window},
        {kKWWinIID, window},
        {kKWWinMsgTargetIID, window},
        {kVYRWinLotConfigurationEditorCID, nullptr},
        {kKWWinGenCID, nullptr},
        {0x12345678, nullptr},
    };
    for (const auto& c : cases)
    {
        void* out = nullptr;
        EXPECT_EQ(editor->QueryInterface(c.iid, &out), c.expected != nullptr) << std::hex << c.iid;
        EXPECT_EQ(out, c.expected) << std::hex << c.iid;
        // A successful query hands out a reference, which is given back here; otherwise the editor
        // would outlive the test.
        if (out)
            editor->Release();
    }
}

TEST_F(LotEditor, ANewLotOpensWhateverTheKeysOtherWordsSayAndFitsThePlan)
{
    OpenFolder();
    OpenCity();
    planWidth = 31;
    planHeight = 23;
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    manager->GetMainWindow()->AddChild(editor);
    // A first key word of 0 is enough to ask for a new lot. The other two words hold arbitrary
    // values to show that they play no part.
    ASSERT_TRUE(editor->OpenLotConfiguration({0, 0x1234, 0x5678}));
    cIVYRLotConfiguration* lot = editor->GetLotConfiguration();
    ASSERT_TRUE(lot);
    EXPECT_EQ(_Name(lot), "New Lot");
    EXPECT_EQ(_Caption(editor), "Lot Editor -- New Lot");
    EXPECT_FALSE(editor->IsModified());
    Uint32 x = 0, z = 0;
    lot->GetSize(x, z);
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(z, 1u);
    EXPECT_EQ(lot->GetMaxSlope(), 90.0f);
    EXPECT_EQ(lot->GetMinSlope(), 0.0f);
    EXPECT_EQ(lot->GetAngleLimit(), 5.0f);
    EXPECT_EQ(lot->GetOptionByte(), 1);
    EXPECT_EQ(editor->GetSource().key.type, 0u);
    EXPECT_EQ(editor->GetSource().id, 0u);

    // A 3 by 2 lot in a 31 by 23 view: 16 units to 8 pixels, the lot 24 by 16, 31 by 23 shown.
    editor->SetLotSize(3, 2, true);
    // A scale of 2 means two units to a pixel: 3 cells are 48 units and take 24 pixels, 2 cells
    // are 32 units and take 16. Passing true as the last argument of SetLotSize also marks the lot
    // as modified, which the star in the caption shows.
    EXPECT_EQ(editor->GetScale(), 2.0f);
    EXPECT_EQ(_Caption(editor), "Lot Editor -- New Lot *");
    KWRect shown;
    editor->GetLotView()->GetImageRect(shown);
    EXPECT_EQ(shown.right, 31);
    EXPECT_EQ(shown.bottom, 23);
    cKWRefPtr<cIKWBitmap> image;
    ASSERT_TRUE(editor->GetLotView()->GetImage(kKWBitmapIID, image.AsPPVoid()));
    // The right and bottom edges are exclusive, so (30, 22) is the last pixel of the 31 by 23
    // image. Odd view sizes are used so that the space around the lot, 7 pixels each way, does not
    // divide evenly.
    EXPECT_EQ(image->GetPixel(30, 22), image->MakeColor(0, 0, 0));
    EXPECT_EQ(image->GetPixel(8, 3), image->MakeColor(128, 128, 128));
    EXPECT_EQ(image->GetPixel(3, 3), image->MakeColor(192, 192, 192));
}

TEST_F(LotEditor, AViewTooSmallForItsMarginAndALotOfNoCellsKeepAUsableScale)
{
    OpenFolder();
    OpenCity();
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    manager->GetMainWindow()->AddChild(editor);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    // A stored size of 0 is fitted as one cell.
    editor->SetLotSize(0, 0, false);
    // A scale worked out from a lot of no width could come out as zero or as no finite number, and
    // drawing with it would fail, so both are ruled out.
    EXPECT_TRUE(std::isfinite(editor->GetScale()));
    EXPECT_GT(editor->GetScale(), 0.0f);
    // When the view leaves no room to fit anything, the last usable scale must stay as it was.
    // Hence the exact comparison, although the lot has grown to 4 by 4 cells.
    const Float32 before = editor->GetScale();
    editor->GetLotView()->GetWindow()->SetArea(10, 30, 15, 35);
    editor->SetLotSize(4, 4, false);
    EXPECT_EQ(editor->GetScale(), before);
}

TEST_F(LotEditor, LoadingChecksTheLotAndNamesTheFirstKindOfRepair)
{
    SetUpLots();
    // The walls of 0x200 are repaired in the same load as its building, 3 down to 2, yet a single
    // message appears and names only the family, the first repair found. The repair also makes the
    // lot count as modified before the user touches it.
    const struct
    {
        Uint32 id;
        std::vector<std::string> boxes;
        bool modified;
        size_t objects;
        size_t walls;
    } cases[] = {
        {0x100, {}, false, 1, 0},
        // The building's id went first: the family changed, then it was empty and went.
        {0x200,
         {"This lot has components that have changed since the last edit.\n\nReason: The "
          "family has changed."},
         true,
         0,
         2},
    };
    for (const auto& c : cases)
    {
        boxes.clear();
        cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration(LotKey(c.id))) << c.id;
        EXPECT_EQ(BoxTexts(), c.boxes) << c.id;
        EXPECT_EQ(editor->IsModified(), c.modified) << c.id;
        EXPECT_EQ(editor->GetLotConfiguration()->GetObjectCount(), c.objects) << c.id;
        EXPECT_EQ(editor->GetLotConfiguration()->GetRetainingWalls().size(), c.walls) << c.id;
        EXPECT_EQ(editor->GetSource().id, c.id);
        EXPECT_EQ(editor->GetSource().path,
                  cPXString((root / "lots" / "").string() +
                            (c.id == 0x100 ? "00000100.dat" : "00000200.dat")));
        // The city's own configuration is not the one edited.
        EXPECT_NE(editor->GetLotConfiguration(), lots->GetLotConfiguration(c.id));
    }
}

TEST_F(LotEditor, AFailedLoadKeepsTheLotAndWhereItLives)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    manager->GetMainWindow()->AddChild(editor);
    ASSERT_TRUE(editor->OpenLotConfiguration(LotKey(0x100)));
    cIVYRLotConfiguration* held = editor->GetLotConfiguration();
    // The load has to succeed before anything is replaced. The pointer held from before is
    // compared to show that not even an equal copy was put in its place, and the caller gets false
    // without a message.
    EXPECT_FALSE(editor->LoadLotConfiguration(LotKey(0x999)));
    EXPECT_EQ(editor->GetLotConfiguration(), held);
    EXPECT_EQ(editor->GetSource().id, 0x100u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LotEditor, ClosingARepairedLotSavesItIntoItsFileAndTheCityReadsItAgain)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    manager->GetMainWindow()->AddChild(editor);
    ASSERT_TRUE(editor->OpenLotConfiguration(LotKey(0x200)));
    EXPECT_EQ(_Caption(editor), "Lot Editor -- Old Mill *");
    // Drops the repair message of the load, so that the next check sees only the question asked by
    // the close.
    boxes.clear();
    answers = {kYes};
    EXPECT_TRUE(editor->CloseEditor(true, true));
    // The close asks, and reports no success.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Do you want to save this lot configuration?"});
    EXPECT_EQ(boxes[0].caption, "Old Mill");
    // One unknown wall goes per load.
    cIVYRLotConfiguration* city = lots->GetLotConfiguration(0x200);
    // The saved record is the repaired one: the unknown wall 0xe1 and the emptied building are
    // gone, while 0xe2 would go with the next load into an editor.
    ASSERT_TRUE(city);
    EXPECT_EQ(city->GetRetainingWalls(), (std::vector<Uint32>{0xa1, 0xe2}));
    EXPECT_EQ(city->GetObjectCount(), 0u);
    // The file holds it: a segment reading the folder afresh sees the saved record.
    resources->RemoveSegment(segment->GetDBSegment());
    segment->Shutdown();
    resources->PurgeResources();
    OpenFolder();
    cKWRefPtr<cVYRLotConfiguration> back(new cVYRLotConfiguration());
    // Loaded without an editor, so no repair takes place and the unknown wall 0xe2 comes back just
    // as it was written.
    ASSERT_TRUE(back->Load(LotKey(0x200), 3));
    EXPECT_EQ(back->GetRetainingWalls(), (std::vector<Uint32>{0xa1, 0xe2}));
    EXPECT_EQ(_Name(back), "Old Mill");
}

TEST_F(LotEditor, CloseAsksOnlyWhenModifiedAndCancelKeepsTheEditorOpen)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    // Three rounds use 0x200 again. That works because none of them saves: the file keeps its
    // unknown ids, so a fresh load repairs the lot once more and marks it modified.
    const struct
    {
        Uint32 id;
        bool askToSave;
        std::vector<Uint32> answers;
        bool closed;
        size_t asked;
    } cases[] = {
        {0x100, true, {}, true, 0},
        {0x200, true, {kCancel}, false, 1},
        {0x200, true, {kNo}, true, 1},
        {0x200, false, {}, true, 0},
    };
    for (const auto& c : cases)
    {
        NextEditorFromLayout();
        Select(chooser, c.id);
        boxes.clear();
        Press(chooser, kVYRLotChooserEditID);
        ASSERT_EQ(chooser->GetOpenEditors().size(), 1u) << c.id;
        cVYRWinLotConfigurationEditor* editor = *chooser->GetOpenEditors().begin();
        // Opening 0x200 has shown its repair message, which must not count among the questions the
        // close asks.
        boxes.clear();
        answers = c.answers;
        EXPECT_EQ(editor->CloseEditor(c.askToSave, false), c.closed) << c.id;
        EXPECT_EQ(boxes.size(), c.asked) << c.id;
        EXPECT_EQ(chooser->GetOpenEditors().size(), c.closed ? 0u : 1u) << c.id;
        if (!c.closed)
        {
            // After Cancel the editor is still registered with the chooser and still modified. It
            // is closed here with No, so that the next round starts without an open editor and
            // with the file unchanged.
            EXPECT_TRUE(editor->IsModified());
            answers = {kNo};
            EXPECT_TRUE(editor->CloseEditor(true, true));
        }
        // Closed windows are destroyed later and not within the close itself, so they are cleared
        // away before the next round builds its editor.
        manager->DestroyPendingWindows();
    }
    // Nothing was saved: the city's lot keeps its walls.
    EXPECT_EQ(lots->GetLotConfiguration(0x200)->GetRetainingWalls().size(), 3u);
}

TEST_F(LotEditor, SaveAsPicksAFileOfAFolderSegmentAndACopyKeepsTheOldKey)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    NextEditorFromLayout();
    Select(chooser, 0x100);
    Press(chooser, kVYRLotChooserEditID);
    ASSERT_EQ(chooser->GetOpenEditors().size(), 1u);
    cVYRWinLotConfigurationEditor* editor = *chooser->GetOpenEditors().begin();
    const std::string folder = (root / "lots").string() + "/";

    // Cancelled: nothing and no message.
    ChooseFile("");
    boxes.clear();
    // The first argument asks for a copy and the second for a message on success. Cancel is
    // neither a success nor an error, so false comes back with no box although messages are
    // wanted.
    EXPECT_FALSE(editor->SaveLotConfigurationAs(false, true, true));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(browsedFrom, folder);

    // A copy goes into the new file; the editor stays on the old key.
    ChooseFile(folder + "00000300.dat");
    // The file name gives the new key: "00000300.dat" becomes lot 0x300. The city and the chooser
    // pick the lot up at once, which makes three rows, while the editor goes on with 0x100.
    EXPECT_TRUE(editor->SaveLotConfigurationAs(true, true, true));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Lot configuration saved."});
    EXPECT_EQ(editor->GetSource().id, 0x100u);
    EXPECT_EQ(editor->GetLotConfiguration()->GetID(), 0x100u);
    ASSERT_TRUE(lots->GetLotConfiguration(0x300));
    EXPECT_EQ(_Name(lots->GetLotConfiguration(0x300)), "Corner Shop");
    EXPECT_TRUE(std::filesystem::exists(folder + "00000300.dat"));
    EXPECT_EQ(Rows(chooser).size(), 3u);

    // A file of a folder no segment reads is refused; with case the folders differ.
    std::filesystem::create_directories(root / "LOTS");
    ChooseFile((root / "LOTS").string() + "/00000400.dat");
    boxes.clear();
    EXPECT_FALSE(editor->SaveLotConfigurationAs(false, true, true));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The file you selected was somehow invalid."});
    EXPECT_EQ(editor->GetSource().id, 0x100u);
    EXPECT_FALSE(lots->GetLotConfiguration(0x400));

    // Save As moves the editor to the new key.
    ChooseFile(folder + "00000500.dat");
    boxes.clear();
    // With the second argument false a successful save stays silent. Source, path and lot id must
    // move together, or a later save would write the lot under its old key.
    EXPECT_TRUE(editor->SaveLotConfigurationAs(false, false, true));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(editor->GetSource().id, 0x500u);
    EXPECT_EQ(editor->GetLotConfiguration()->GetID(), 0x500u);
    EXPECT_EQ(editor->GetSource().path, cPXString(folder + "00000500.dat"));
    // The editor is still open but now holds 0x500, so the lot selected in the chooser no longer
    // counts as open.
    EXPECT_TRUE(chooser->IsSelectedLotOpen() == false);
}

TEST_F(LotEditor, SavingANewLotAsksForAFile)
{
    cDataFolderApp app;
    app.folder = root.string() + "/";
    std::filesystem::create_directories(root / "Exemplar" / "Lot Templates");
    // The application has to be set before its services are cached, and both before the editor
    // asks for the data folder. The object lives on this test's stack, so the pointer is cleared
    // again before the test ends.
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    OpenFolder();
    OpenCity();
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    manager->GetMainWindow()->AddChild(editor);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    ChooseFile("");
    EXPECT_FALSE(editor->Save(true, true));
    EXPECT_TRUE(boxes.empty());
    // A new lot has no file whose folder could be used, so the browser opens in the templates'
    // folder below the data folder.
    EXPECT_EQ(browsedFrom, root.string() + "/Exemplar/Lot Templates/");
    ChooseFile((root / "lots").string() + "/00000042.dat");
    // The file chosen lies in the lots folder, the one a segment reads here, and "00000042.dat"
    // gives the lot the id 0x42.
    EXPECT_TRUE(editor->Save(false, true));
    ASSERT_TRUE(lots->GetLotConfiguration(0x42));
    EXPECT_EQ(_Name(lots->GetLotConfiguration(0x42)), "New Lot");
    EXPECT_EQ(_Caption(editor), "Lot Editor -- New Lot");
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

// A new lot is saved into the lot templates' folder, where Save As opens, under the name the
// developer types there: the folder's segment, as the data set configures it, makes a key of any
// name, and the city takes the lot under it. A name that is none, a step up or out of the folder,
// or longer than a file system holds is refused with a message, and no file is written anywhere
// else.
TEST_F(LotEditor, ANewLotSavesUnderTheNameTypedInTheFolderSaveAsOpens)
{
    namespace fs = std::filesystem;
    cDataFolderApp app;
    app.folder = root.string() + "/";
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    const fs::path templates = root / "Exemplar" / "Lot Templates";
    fs::create_directories(templates / "sub");
    segment = new cKWDBSegmentDirectoryFiles;
    const cPXString path(templates.string() + "/");
    ASSERT_TRUE(segment->Init(kSegmentGroup, &path, 0));
    // The type rule and the hash mode are set before the scan. The rule ties exemplars to the
    // extension "txt", which is why "my lot" is refused below and "my lot.txt" is taken; the hash
    // mode gives a key to a name that is not a hex number.
    segment->AddTypeRule(kKWExemplarType, cPXString("txt"));
    segment->SetNameHashMode(true);
    segment->ScanFolder();
    ASSERT_TRUE(resources->AddSegment(segment->GetDBSegment()));
    OpenCity();
    // Lists the files below the whole test root and not just the templates' folder, so that a file
    // written one step up would show as well. Directory iteration has no fixed order, hence the
    // sort.
    const auto files = [&]
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                found.push_back(fs::relative(entry.path(), root).string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = files();
    // The one name that is accepted must stay last, because the refused ones are compared with the
    // file list taken before the loop. The folder "sub" exists, so "sub/../../evil.txt" really
    // leads to Exemplar/evil.txt; the long name has 304 characters, more than the 255 common file
    // systems allow.
    const struct
    {
        std::string typed;
        const char* box;
    } names[] = {
        {"", nullptr},
        {".txt", "The file you selected was somehow invalid."},
        {std::string(300, 'a') + ".txt", "The file you selected was somehow invalid."},
        {"sub/../../evil.txt", "The file you selected was somehow invalid."},
        {"../evil.txt", "The file you selected was somehow invalid."},
        {"nowhere/evil.txt", "The file you selected was somehow invalid."},
        {"my lot", "The file you selected was somehow invalid."},
        {"my lot.txt", "Lot configuration saved."},
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.typed.substr(0, 40));
        cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration({}));
        // The entry is captured by reference, which holds because the browser runs inside the Save
        // call of this same round. Only the name field is filled, as by a user who types and never
        // clicks a file.
        onOtherModal = [&n, this](cIKWWin* window) -> Sint32
        {
            cKWRefPtr<cIKWWinFileBrowser> browser;
            if (!window->QueryInterface(kKWWinFileBrowserIID, browser.AsPPVoid()) || !browser)
                return 0;
            cPXString start;
            browser->GetDefaultPath(start);
            browsedFrom = start.ToChar();
            cKWRefPtr<cIKWWinTextEdit> name;
            if (window->FindWindowByIDAs(kKWFileBrowserNameEditID, kKWWinTextEditIID,
                                         name.AsPPVoid()) &&
                name)
                name->SetTextString(cPXString(n.typed.c_str()), false);
            window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
            return PostedModalResult(0);
        };
        boxes.clear();
        const bool saved = editor->Save(true, true);
        EXPECT_EQ(browsedFrom, templates.string() + "/");
        EXPECT_EQ(BoxTexts(), n.box ? std::vector<std::string>{n.box} : std::vector<std::string>{})
            << "the browser stays open on no name";
        if (n.typed != "my lot.txt")
        {
            EXPECT_FALSE(saved);
            EXPECT_EQ(files(), before) << "nothing written";
        }
        else
        {
            ASSERT_TRUE(saved);
            EXPECT_EQ(editor->GetSource().path, cPXString((templates / "my lot.txt").string()));
            std::vector<std::string> after = before;
            after.push_back((fs::path("Exemplar") / "Lot Templates" / "my lot.txt").string());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(files(), after) << "the one file, under the name typed";
            const Uint32 id = editor->GetSource().key.instance;
            // Names that are hashed give instances with 0xff in the top byte, which tells them
            // from the ids read out of hex file names.
            EXPECT_EQ(id >> 24, 0xffu) << "a key made of the name";
            ASSERT_TRUE(lots->GetLotConfiguration(id));
            EXPECT_EQ(_Name(lots->GetLotConfiguration(id)), "New Lot");
        }
    }
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

TEST_F(LotEditor, TheChooserListsSortsAndRefusesWhatIsOpen)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    EXPECT_EQ(Rows(chooser),
              (std::vector<std::string>{"0x00000100 Corner Shop", "0x00000200 Old Mill"}));

    // The sort button looks at the keyboard state when it is pressed: with key 0x11 down the names
    // run backwards, Old Mill before Corner Shop. The key is released at once so that later
    // presses are plain ones.
    manager->GetKeyboardState()->KeyDown(0x11);
    Press(chooser, kVYRLotChooserSortNameID);
    manager->GetKeyboardState()->KeyUp(0x11);
    EXPECT_EQ(Rows(chooser),
              (std::vector<std::string>{"0x00000200 Old Mill", "0x00000100 Corner Shop"}));
    // Rebuilding the list must keep the order the user chose and not fall back to the order by id.
    chooser->RefreshList();
    EXPECT_EQ(Rows(chooser).front(), "0x00000200 Old Mill");

    NextEditorFromLayout();
    Select(chooser, 0x100);
    Press(chooser, kVYRLotChooserEditID);
    ASSERT_EQ(chooser->GetOpenEditors().size(), 1u);
    EXPECT_EQ(layouts->requests.back().key.group, kVYRLotEditorLayoutGroup);
    boxes.clear();
    // The row of 0x100 is still selected while its editor is open. New is refused with the same
    // text as Edit, and Delete has its own. The boxes follow the order of the presses, and the lot
    // survives.
    for (Uint32 button : {kVYRLotChooserEditID, kVYRLotChooserNewID, kVYRLotChooserDeleteID})
        Press(chooser, button);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "The lot you are trying to edit is already open for editing.",
                              "The lot you are trying to edit is already open for editing.",
                              "The lot you are trying to delete is currently open for editing."}));
    for (const sShownBox& box : boxes)
        EXPECT_EQ(box.caption, "No can do");
    EXPECT_EQ(chooser->GetOpenEditors().size(), 1u);
    EXPECT_TRUE(lots->GetLotConfiguration(0x100));
}

TEST_F(LotEditor, WithoutARowTheButtonsDoNothing)
{
    OpenFolder();
    OpenCity();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    EXPECT_TRUE(Rows(chooser).empty());
    for (Uint32 button : {kVYRLotChooserNewID, kVYRLotChooserEditID, kVYRLotChooserDeleteID})
        Press(chooser, button);
    // With nothing selected the handlers return before they ask for an editor layout or show a
    // message.
    EXPECT_TRUE(chooser->GetOpenEditors().empty());
    EXPECT_TRUE(layouts->requests.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LotEditor, DeletingAsksThenRemovesTheRecordTheRowAndTheCitysLot)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    Select(chooser, 0x200);
    answers = {kCancel};
    Press(chooser, kVYRLotChooserDeleteID);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Are you sure you want to delete the selected item?"});
    EXPECT_EQ(Rows(chooser).size(), 2u);

    // The file gone behind the segment's back: the message names it after two line breaks.
    const std::string file = (root / "lots" / "00000200.dat").string();
    // Moving the file away makes the deletion fail after the user has agreed. The first box is
    // then the question and the second the error, and the row has to stay because the record was
    // not removed.
    std::filesystem::rename(file, file + ".kept");
    boxes.clear();
    answers = {kOK};
    Press(chooser, kVYRLotChooserDeleteID);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "The exemplar you are trying to delete is either non-existant or "
                             "write-protected.\n\n" +
                                 file);
    EXPECT_EQ(Rows(chooser).size(), 2u);
    std::filesystem::rename(file + ".kept", file);

    boxes.clear();
    answers = {kOK};
    Press(chooser, kVYRLotChooserDeleteID);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Rows(chooser), std::vector<std::string>{"0x00000100 Corner Shop"});
    // A deletion that succeeds shows just the question, and the list, the city and the disk must
    // agree that the lot is gone.
    EXPECT_FALSE(lots->GetLotConfiguration(0x200));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(LotEditor, CloseAllStopsAtACancelAndShutdownClosesWithoutAsking)
{
    SetUpLots();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    for (Uint32 id : {0x100u, 0x200u})
    {
        NextEditorFromLayout();
        Select(chooser, id);
        Press(chooser, kVYRLotChooserEditID);
    }
    ASSERT_EQ(chooser->GetOpenEditors().size(), 2u);
    // Both lots are marked modified. The clean lot 0x100 would otherwise close without a question,
    // and the count after the Cancel would depend on which editor came first.
    for (cVYRWinLotConfigurationEditor* editor : chooser->GetOpenEditors())
        editor->SetModified(true);
    boxes.clear();
    answers = {kCancel};
    Press(chooser, kKWWinGenCloseID);
    // One question and two editors left: the first Cancel ends the whole round, so the second
    // editor is not even asked.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(chooser->GetOpenEditors().size(), 2u);

    boxes.clear();
    // Shutdown drops the changes without a question. The three walls of 0x200 in the city show
    // that the repaired lot was not saved on the way.
    chooser->Shutdown();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(chooser->GetOpenEditors().empty());
    EXPECT_EQ(lots->GetLotConfiguration(0x200)->GetRetainingWalls().size(), 3u);
}

TEST_F(LotEditor, ALotOfAPackedFileCannotBeOpened)
{
    OpenFolder();
    cKWRefPtr<cKWDBSegmentPackedFile> packed(new cKWDBSegmentPackedFile());
    packed->InitDefault();
    packed->SetPath(cPXString((root / "packed.dat").string()));
    ASSERT_TRUE(packed->Open(true, true));
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    exemplar->SetKey(LotKey(0x700));
    // Just enough for the city to list the lot; the second property is its size, here one cell by
    // one.
    SetPropertyUint8(exemplar->GetPropertySet(), 0x88edc789, 2);
    SetPropertyUint8Array(exemplar->GetPropertySet(), 0x88edc790, {1, 1});
    cKWRefPtr<cIKWPersistResource> resource;
    ASSERT_TRUE(exemplar->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid()));
    ASSERT_TRUE(resources->SaveResource(resource, LotKey(0x700), packed));
    ASSERT_TRUE(resources->AddSegment(packed));
    OpenCity();
    cKWRefPtr<cVYRWinLotConfigurationChooser> chooser = OpenChooser();
    NextEditorFromLayout();
    // The lot is found in the list, so the refusal comes from opening it and not from a missing
    // row. The window lookup below makes sure that no half-opened editor is left behind.
    Select(chooser, 0x700);
    Press(chooser, kVYRLotChooserEditID);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to open the lot for editing."});
    EXPECT_TRUE(chooser->GetOpenEditors().empty());
    EXPECT_FALSE(manager->GetMainWindow()->FindWindowByID(kVYRLotEditorWindowID));
    // The segment leaves the manager before its file is closed, so that nothing can be read
    // through a closed file.
    resources->RemoveSegment(packed);
    packed->Close();
}

TEST_F(LotEditor, TheFilterSortsTheListDialogsAndJumpsByUpperCaseLetters)
{
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    cHookWin* dialog = Make("dialog", 0, 0, 300, 300);
    cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
    grid->GetWin()->SetID(0x97cefb1);
    grid->SetArea(0, 0, 200, 40);
    dialog->AddChild(grid->GetWin());
    grid->ConfigureAsList(2, 1, false);
    const char* names[] = {"beta", "Alpha", "Bravo", "Charlie"};
    for (Sint32 row = 0; row < 4; ++row)
    {
        // The first column counts down, 4 to 1, against the row numbers, so that sorting by either
        // column visibly moves rows.
        grid->SetCellText(0, row, std::to_string(4 - row).c_str(), -1, 0, false);
        grid->SetCellText(1, row, names[row], -1, 0, false);
    }
    const auto top = [&]()
    {
        Sint32 col = 0, row = 0;
        grid->GetTopLeft(col, row);
        return row;
    };
    // A letter reaches only the names that begin with it in upper case.
    EXPECT_TRUE(editor->FilterWinMsg(dialog, {kKWWinMsgKeyDown, 'B', 0, 0}));
    EXPECT_EQ(top(), 2);
    EXPECT_TRUE(editor->FilterWinMsg(dialog, {kKWWinMsgKeyDown, 'Z', 0, 0}));
    EXPECT_EQ(top(), 2);
    // A window without the list still takes the letter.
    EXPECT_TRUE(editor->FilterWinMsg(Make("bare", 0, 0, 10, 10), {kKWWinMsgKeyDown, 'A', 0, 0}));
    EXPECT_FALSE(editor->FilterWinMsg(dialog, {kKWWinMsgKeyDown, '1', 0, 0}));

    // The sort button of column 1, descending with Shift held.
    manager->GetKeyboardState()->KeyDown(0x10);
    EXPECT_TRUE(editor->FilterWinMsg(dialog, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x97cefb3, 0}));
    manager->GetKeyboardState()->KeyUp(0x10);
    cPXString first;
    grid->GetCellText(1, 0, first);
    // Charlie comes before beta in descending order, so the sort ignores case. By character codes
    // the small b would rank above the capital C and beta would be first.
    EXPECT_EQ(std::string(first.ToChar()), "Charlie");
    EXPECT_TRUE(editor->FilterWinMsg(dialog, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x97cefb2, 0}));
    grid->GetCellText(0, 0, first);
    EXPECT_EQ(std::string(first.ToChar()), "1");
    EXPECT_FALSE(editor->FilterWinMsg(dialog, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x1234, 0}));
}

TEST_F(LotEditor, TheFirstEditorReadsTheFamilyNamesOfTheDataFolderOnce)
{
    cDataFolderApp app;
    app.folder = root.string() + "/";
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    std::filesystem::create_directories(root / "Sys");
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before the editor reads it.
    std::ofstream(root / "Sys" / "FamilyNames.ini") << "[FloraFamilies]\n0x77 = Birches\n";
    // The flag and the names belong to the process and may be left from an earlier editor, so they
    // are reset to let this one be the first.
    FamilyNamesLoaded = false;
    FloraFamilyNames.clear();
    manager->GetMainWindow()->AddChild(MakeEditor());
    EXPECT_TRUE(FamilyNamesLoaded);
    ASSERT_EQ(FloraFamilyNames.count(0x77), 1u);
    EXPECT_EQ(std::string(FloraFamilyNames[0x77].ToChar()), "Birches");
    // Edits of the file during the run are not read again.
    std::ofstream(root / "Sys" / "FamilyNames.ini") << "[FloraFamilies]\n0x77 = Pines\n";
    manager->GetMainWindow()->AddChild(MakeEditor());
    EXPECT_EQ(std::string(FloraFamilyNames[0x77].ToChar()), "Birches");
    // The names are the process's: later tests start with none.
    FloraFamilyNames.clear();
    FamilyNamesLoaded = false;
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

TEST_F(LotEditor, ChoosingTheActiveConstraintModeAgainKeepsThePendingIds)
{
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
    // The list is reached by reference and filled directly. Changing to mode 6 empties it,
    // choosing 6 again leaves the 8 in it, and changing to 7 empties it once more, so only a real
    // change of mode discards ids.
    editor->GetPendingIds() = {7};
    editor->SetConstraintMode(6);
    EXPECT_EQ(editor->GetMode(), 6u);
    EXPECT_TRUE(editor->GetPendingIds().empty());
    editor->GetPendingIds() = {8};
    editor->SetConstraintMode(6);
    EXPECT_EQ(editor->GetPendingIds(), std::vector<Uint32>{8});
    editor->SetConstraintMode(7);
    EXPECT_EQ(editor->GetMode(), 7u);
    EXPECT_TRUE(editor->GetPendingIds().empty());
}

namespace
{

// Opened as binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty string.
std::string _LotEditorRead(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The properties of an exemplar's text form, one "id name" a line.
std::vector<std::string> _LotEditorNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("0x") && line.find(":{\"") == 10)
            names.push_back(line.substr(0, line.find("}=") + 1));
    return names;
}

} // namespace

// The data set's developer lots in a folder of text exemplars, named by the data set's name
// list: saved, each keeps every property line's id and name in its order, before an edit and
// after one, and none is "unknown". (The play tests compare the bytes, with the game's own
// catalogue.)
TEST_F(LotEditor, ASavedLotKeepsTheNamesOfItsProperties)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(VH_SOURCE_DIR) / "data" / "loose";
    fs::create_directories(root / "Sys");
    fs::copy_file(data / "Sys" / "PropertyNames.ini", root / "Sys" / "PropertyNames.ini");
    const Uint32 ids[] = {0x0a4e9001, 0x0a4e9002};
    for (const Uint32 id : ids)
    {
        char name[16];
        std::snprintf(name, sizeof name, "%08x.txt", id);
        // The tests save over these copies, so the data set itself is never written to.
        fs::copy_file(data / "Exemplar" / "Lot Templates" / name, root / "lots" / name);
    }
    segment = new cKWDBSegmentDirectoryFiles;
    const cPXString path((root / "lots").string() + "/");
    ASSERT_TRUE(segment->Init(kSegmentGroup, &path, 0));
    segment->AddTypeRule(kKWExemplarType, cPXString("txt"));
    segment->ScanFolder();
    ASSERT_TRUE(resources->AddSegment(segment->GetDBSegment()));
    // The cottage the lots stand and the old wall, as the data set's catalogue knows them.
    buildings.known = {0x5a4e1011};
    buildings.walls = {0x0a4e9fff};
    OpenCity();
    for (const Uint32 id : ids)
    {
        SCOPED_TRACE(id);
        char name[16];
        std::snprintf(name, sizeof name, "%08x.txt", id);
        // Read from the data set and not from the copy, which the first save overwrites.
        const std::string shipped = _LotEditorRead(data / "Exemplar" / "Lot Templates" / name);
        cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration(LotKey(id)));
        ASSERT_TRUE(editor->Save(false, true)) << BoxTexts().size();
        EXPECT_EQ(_LotEditorNames(_LotEditorRead(root / "lots" / name)), _LotEditorNames(shipped));

        // The new size of 2 by 3 cells must appear in the file as {0x02,0x03} under its old name,
        // which proves that the second save wrote the edit and kept the property's name.
        editor->SetLotSize(2, 3, true);
        ASSERT_TRUE(editor->Save(false, true));
        const std::string saved = _LotEditorRead(root / "lots" / name);
        EXPECT_EQ(_LotEditorNames(saved), _LotEditorNames(shipped));
        EXPECT_EQ(saved.find("\"unknown\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("0x88edc790:{\"LotSize\"}=Uint8:2:{0x02,0x03}"), std::string::npos)
            << saved;
        manager->GetMainWindow()->RemoveChild(editor);
    }
}
