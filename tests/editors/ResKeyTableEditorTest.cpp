/*
 * Exercises the key table editor from its value to its window, with exemplars saved in a real
 * segment supplying the names in its rows. The fixture saves three of them, Open makes the editor
 * through the factory and puts it under the root, and the tests then send it button commands.
 * Commands that open the resource browser run a function supplied by the test in place of a modal
 * loop. Stored reads the resulting keys back, and the save button and IsModified show whether they
 * count as changed.
 */
#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/cVYRWinResKeyTableEditor.h"
#include "editors/properties/cVYRWinResourceBrowser.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// 0x60 is the table; its rows show the name and key text of 0x61, whose keys name exemplars.
constexpr const char* kTableConfig = R"([Properties]
0x20 = STRING, 1, "", 1, Name, "The name", 0x671E972A, 0,
0x60 = UINT32, 0, 0, 1, Lot Table, "Keys", 0xA7847D6A, 0,
0x61 = UINT32, 3, 0, 1, Lot Key, "A key", 0x671E9725, 0xC77C3528,

[ResKeyTableEditorDefaults]
0x60 = 0x61 0x6534284A 0x100 0x5

[ExemplarCategories]
Parks = 0x100
Trees = 0x300
)";

class ResKeyTable : public cPropertyEditorWorld
{
protected:
    ResKeyTable() : cPropertyEditorWorld(kTableConfig)
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the path, so tests do not share a folder, and anything left
        // from an interrupted run is deleted before use.
        folder = fs::path(::testing::TempDir()) / ("vh_keytable_" + std::string(info->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Sys");
        // The text that the base class loaded from memory is also written as a file under the data
        // directory, so both routes to the configuration give the same entries.
        std::ofstream(folder / "Sys" / "Ingred.ini") << kTableConfig;
        files->dataDirectory = folder.string() + "/";
        frameWork.AddSystemService(files);
        // These are the keys named kFirst, kSecond and kThird further down: Oak and Meadow in
        // group 0x100, Pine in group 0x300.
        Named(ExemplarKey(1), "Oak");
        Named(ExemplarKey(2), "Meadow");
        Named(ExemplarKey(3, 0x300), "Pine");
    }
    ~ResKeyTable() override
    {
        // The editor is a child of the base class's root, so it is shut down and released here,
        // before the base destructor takes the root down.
        if (editor)
            editor->GetWindow()->Shutdown();
        editor.Reset();
        // The base class removes only the services it added itself, so this one has to leave the
        // framework here.
        frameWork.RemoveSystemService(files);
        fs::remove_all(folder);
    }

    void Named(const cKWPersistResourceKey& key, const char* name)
    {
        void* raw = nullptr;
        ASSERT_TRUE(resources->manager->CreateResourceWithKey(key, kKWExemplarIID, &raw, 0, 0));
        cKWRefPtr<cIKWExemplar> exemplar;
        // Attach takes over the reference that came with the raw pointer and adds none, so the
        // exemplar is released exactly once.
        exemplar.Attach(static_cast<cIKWExemplar*>(raw));
        const cKWVariant text(name);
        // The browser lists the name, the key texts show the debug name.
        exemplar->GetPropertySet()->AddPropertyValue(0x20, &text, false);
        exemplar->GetPropertySet()->AddPropertyValue(0xfae2411e, &text, false);
        // Saving under the key puts the exemplar into the segment, where the editor and the
        // browser can later find it by that key.
        ASSERT_TRUE(resources->manager->SaveResourceByKey(key, resources->segment));
    }

    // The table editor as the value dialog makes it, on the keys, in a 400 by 300 area.
    cVYRWinResKeyTableEditor* Open(std::initializer_list<cKWPersistResourceKey> keys)
    {
        // Flattens the keys into one word array in the order type, group, instance, so three keys
        // become nine words. An empty list gives an array of count 0.
        std::vector<Uint32> words;
        for (const cKWPersistResourceKey& key : keys)
            words.insert(words.end(), {key.type, key.group, key.instance});
        cKWVariant value;
        value.SetUint32Array(words.data(), static_cast<Uint32>(words.size()));
        void* raw = nullptr;
        EXPECT_TRUE(CreatePropertyEditor(0x60, &value, kVYRPropertyValueEditorIID, &raw));
        editor.Attach(static_cast<cIVYRPropertyValueEditor*>(raw));
        // EXPECT does not stop the function, so a failed creation has to be caught before the
        // editor is used.
        if (!editor)
            return nullptr;
        // The size is set before AddChild so that the layout is worked out for 400 by 300; the
        // positions the tests expect depend on it.
        editor->GetWindow()->SetArea(0, 0, 400, 300);
        EXPECT_TRUE(root->AddChild(editor->GetWindow()));
        // The cast holds only because the configuration gives property 0x60 the table editor.
        // Another property id in the factory call would need another type here.
        return static_cast<cVYRWinResKeyTableEditor*>(editor->GetWindow());
    }
    cKWRefPtr<cIKWWinGrid> Grid()
    {
        cKWRefPtr<cIKWWinGrid> grid;
        editor->GetWindow()->GetChildByIDAs(kVYRKeyTableGridID, kKWWinGridIID, grid.AsPPVoid());
        return grid;
    }
    std::string Cell(Sint32 col, Sint32 row)
    {
        cPXString text;
        return Grid()->GetCellText(col, row, text) ? text.ToChar() : "<none>";
    }
    std::vector<Uint32> Stored()
    {
        cKWVariant value;
        // Goes through the editor's own StoreValue, so it sees unsaved changes too. The words are
        // copied out before the local variant that owns them goes away, and a value without an
        // array gives an empty vector.
        editor->StoreValue(value);
        const Uint32* words = value.GetUint32Array();
        return words ? std::vector<Uint32>(words, words + value.GetCount()) : std::vector<Uint32>();
    }
    bool SaveEnabled()
    {
        // A missing button counts as disabled, so only a true result proves that the button
        // exists.
        cIKWWin* save = editor->GetWindow()->GetChildByID(kVYRKeyTableSaveID);
        return save && save->GetFlag(kKWWinFlagEnabled);
    }
    // Runs the key editors that "Add Key" and "Edit Selected Key" open: the test's function
    // looks at the browser, picks a row and answers "Done" (1) or "Cancel" (0).
    void OnKeyEditor(std::function<Sint32(cVYRWinResourceBrowser*)> run)
    {
        // The function is captured by value because the callback outlives this call. It stays
        // installed for later commands until another call replaces it, and what it captures by
        // reference must last as long.
        manager->onModal = [this, run](cIKWWin* window) -> Sint32
        {
            // Keeps the browser alive through RemoveChild, whatever the parent does with its own
            // reference.
            const cKWRefPtr<cIKWWin> hold(window);
            // The browser needs a parent before the test's function looks at it, since its area
            // and child windows are checked there.
            root->AddChild(window);
            // The result has the browser's meaning, 1 for Done. The property chooser's dialog does
            // the reverse and ends with 0 for Done.
            const Sint32 result = run(static_cast<cVYRWinResourceBrowser*>(window));
            root->RemoveChild(window);
            return result;
        };
    }

    fs::path folder;
    cKWRefPtr<cFakeFileSystemService> files{new cFakeFileSystemService};
    cKWRefPtr<cIVYRPropertyValueEditor> editor;
};

const cKWPersistResourceKey kFirst(kKWExemplarType, 0x100, 1);
const cKWPersistResourceKey kSecond(kKWExemplarType, 0x100, 2);
const cKWPersistResourceKey kThird(kKWExemplarType, 0x300, 3);

} // namespace

TEST_F(ResKeyTable, TheValueGoesThroughTheListAndComesBackWordForWord)
{
    cVYRWinResKeyTableEditor* table = Open({});
    cKWVariant value;
    const Uint32 words[] = {0x10, 0x20, 0x30, 0x77};
    value.SetUint32Array(words, 4);
    editor->SetValue(value);
    // Four words hold one key of three; 0x77 is left over and is missing from the stored value as
    // well.
    ASSERT_EQ(table->GetKeyList()->GetKeyCount(), 1u) << "the word left over is no key";
    cKWPersistResourceKey key;
    table->GetKeyList()->GetKey(0, key);
    EXPECT_EQ(key, cKWPersistResourceKey(0x10, 0x20, 0x30));
    EXPECT_EQ(Stored(), (std::vector<Uint32>{0x10, 0x20, 0x30}));
    editor->SetPropertyID(0x20);
    // Starts from a value that was never set as an id, so it shows whether GetPropertyID writes to
    // its argument at all.
    Uint32 id = 0x1234;
    editor->GetPropertyID(id);
    EXPECT_EQ(id, 0x1234u) << "the property id is neither kept nor told";
}

// The window: the title and headings in the accent colour, two half-width columns, the
// buttons right to left, rows named by the display property with the second one selected.
TEST_F(ResKeyTable, InitLaysOutTheTableAndItsRows)
{
    cVYRWinResKeyTableEditor* table = Open({kFirst, kSecond, kThird});
    ASSERT_NE(table, nullptr);
    // The accent is mapped by the window because GetTextColorNative reports colours in the
    // window's native form, not as separate red, green and blue.
    const Uint32 accent = table->MapColor(206, 125, 24);
    std::vector<cIKWWinText*> texts;
    // The callback captures nothing, so the vector reaches it through the context pointer.
    // Returning true keeps the enumeration going.
    table->EnumChildren(
        kKWWinTextIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWinText*>*>(context)->push_back(
                static_cast<cIKWWinText*>(child));
            return true;
        },
        &texts);
    std::vector<std::string> captions;
    cIKWWin* heading = nullptr;
    for (cIKWWinText* text : texts)
    {
        captions.push_back(text->GetWindow()->GetCaption().ToChar());
        Uint32 colour = 0;
        text->GetTextColorNative(colour);
        EXPECT_EQ(colour, accent) << captions.back();
        if (captions.back() == "ResKey")
            heading = text->GetWindow();
    }
    // Sorted so that the check does not depend on the order in which the children are enumerated.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Debug Name", "ResKey", "ResKey Table"}));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetLeft(), 210);

    cKWRefPtr<cIKWWinGrid> grid = Grid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetColsWidth(0, 1), 200);
    EXPECT_EQ(grid->GetColsWidth(1, 1), 200);
    std::vector<Sint32> lefts;
    Sint32 right = 0;
    const char* names[] = {"Save Table", "Add Key", "Edit Selected Key", "Delete Selected Key"};
    for (Uint32 id :
         {kVYRKeyTableSaveID, kVYRKeyTableAddID, kVYRKeyTableEditID, kVYRKeyTableDeleteID})
    {
        cIKWWin* button = table->GetChildByID(id);
        // The name is picked by the number of buttons handled so far, so it has to be read before
        // push_back. The ids in the loop and the names must stay in the same order.
        const char* name = names[lefts.size()];
        ASSERT_NE(button, nullptr);
        lefts.push_back(button->GetLeft());
        if (id == kVYRKeyTableSaveID)
            right = button->GetRight();
        EXPECT_EQ(button->GetBottom(), 295);
        EXPECT_STREQ(button->GetCaption().ToChar(), name) << "shown without a picture";
    }
    EXPECT_EQ(right, 395);
    // The save button ends at 400 - 5 = 395 and starts at 395 - 26 = 369. Each further button
    // starts 26 + 5 = 31 to the left: 338, 307, 276.
    EXPECT_EQ(lefts, (std::vector<Sint32>{369, 338, 307, 276}))
        << "without pictures 26 wide, 5 apart, from the right";
    EXPECT_EQ(grid->GetWin()->GetBottom(), 300 - 5 - 16 - 5 - 30);

    // The first column repeats the name of the display property, 0x61, in each row. Only the
    // second column depends on the key, through the debug name of the exemplar it points to.
    EXPECT_EQ(Cell(0, 0), "Lot Key(L)");
    EXPECT_EQ(Cell(0, 2), "Lot Key(L)");
    EXPECT_EQ(Cell(1, 0), "Oak");
    EXPECT_EQ(Cell(1, 1), "Meadow");
    EXPECT_EQ(Cell(1, 2), "Pine");
    EXPECT_EQ(Cell(0, 3), "<none>");
    // Primed with -1, which is no valid cell, so a call that leaves them unwritten does not look
    // like a selection.
    Sint32 col = -1;
    Sint32 row = -1;
    ASSERT_TRUE(grid->GetFirstSelected(col, row));
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(table->IsModified());
    EXPECT_FALSE(SaveEnabled());

    // A display property the configuration does not know shows its id.
    table->SetDisplayPropertyID(0xabc);
    // The row texts are made when the rows are built, so the new display property shows only after
    // this call.
    table->RebuildRows();
    EXPECT_EQ(Cell(0, 1), "0x00000ABC(L)");
}

// "Add Key" opens the browser on the default key's type and group, centred and 575 by 475.
TEST_F(ResKeyTable, AddKeyOffersTheDefaultKeyAndCancelChangesNothing)
{
    // The table's one key is in group 0x300, but the browser must open on group 0x100 from the
    // configured default key. That is why Parks is offered and Trees is not.
    cVYRWinResKeyTableEditor* table = Open({kThird});
    std::vector<std::string> offered;
    KWRect area;
    OnKeyEditor(
        [&](cVYRWinResourceBrowser* browser) -> Sint32
        {
            // The area and the categories are copied out here because the browser is taken off the
            // root as soon as this function returns.
            browser->GetArea(area);
            // The browser's category list alone does not tell what is on show; only a category
            // whose window is a direct child of the browser counts as offered.
            for (const sVYRResourceCategory& category : browser->GetCategories())
                if (category.window->GetParent() == browser)
                    offered.push_back(category.name.ToChar());
            EXPECT_NE(browser->GetChildByID(kVYRBrowserDoneID), nullptr);
            return 0;
        });
    // The whole dialog runs inside this call, so offered and area are filled when it returns. The
    // result is true even after Cancel: it says that the command was handled, not that a key was
    // added.
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableAddID));
    EXPECT_EQ(offered, (std::vector<std::string>{"Parks"}));
    // Integer division makes this 65 / 2 = 32, and the top 5 / 2 = 2.
    EXPECT_EQ(area.left, (640 - 575) / 2);
    EXPECT_EQ(area.top, (480 - 475) / 2);
    EXPECT_EQ(area.right - area.left, 575);
    EXPECT_EQ(area.bottom - area.top, 475);
    EXPECT_EQ(Stored(), (std::vector<Uint32>{kThird.type, kThird.group, kThird.instance}));
    EXPECT_FALSE(table->IsModified());

    // "Done" appends the chosen key, unsaved; "Revert" drops it, "Save Table" keeps it.
    OnKeyEditor([](cVYRWinResourceBrowser*) -> Sint32 { return 1; });
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableAddID));
    EXPECT_TRUE(table->IsModified());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(Stored(), (std::vector<Uint32>{kThird.type, kThird.group, kThird.instance,
                                             kSecond.type, kSecond.group, kSecond.instance}))
        << "the browser's first row: Meadow, by name";
    EXPECT_EQ(Cell(1, 1), "Meadow");
    // Nothing has been saved since the table was opened, so reverting goes back to the single key
    // it was opened with.
    table->RevertTable();
    EXPECT_EQ(Stored(), (std::vector<Uint32>{kThird.type, kThird.group, kThird.instance}));
    EXPECT_FALSE(SaveEnabled());
    // The Done function is still installed, so this adds Meadow again. Once that is saved, a
    // revert leaves two keys, which are six words.
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableAddID));
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableSaveID));
    EXPECT_FALSE(SaveEnabled());
    table->RevertTable();
    EXPECT_EQ(Stored().size(), 6u) << "the saved table is what revert goes back to";
}

TEST_F(ResKeyTable, EditingTheSelectedKeyMarksOnlyAChange)
{
    // A freshly opened table has its second row selected, so the edit commands below act on kFirst
    // without a selection being made.
    cVYRWinResKeyTableEditor* table = Open({kThird, kFirst});
    // Row 1, Oak: the browser picks Oak again, then Meadow.
    cKWPersistResourceKey pick = kFirst;
    // pick is captured by reference, so changing it between two commands steers the same function
    // to another row.
    OnKeyEditor(
        [&](cVYRWinResourceBrowser* browser) -> Sint32
        {
            cKWRefPtr<cIKWWinGrid> instances;
            browser->GetChildByIDAs(kVYRBrowserInstanceGridID, kKWWinGridIID, instances.AsPPVoid());
            cPXString name;
            // The rows are searched by name up to the first one without text, so the test does not
            // rely on how the browser sorts them.
            for (Sint32 row = 0; instances->GetCellText(0, row, name); ++row)
                if (std::string(name.ToChar()) == (pick == kFirst ? "Oak" : "Meadow"))
                    instances->SelectOnly(0, row);
            return 1;
        });
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableEditID));
    EXPECT_FALSE(table->IsModified()) << "the same key again is no change";
    pick = kSecond;
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableEditID));
    EXPECT_TRUE(table->IsModified());
    // The edited key is replaced in its place: the first three words stay and only the second
    // group of three changes.
    EXPECT_EQ(Stored(), (std::vector<Uint32>{kThird.type, kThird.group, kThird.instance,
                                             kSecond.type, kSecond.group, kSecond.instance}));

    // Deleting the selected row removes its key; a row past the keys only marks the table.
    Grid()->SelectOnly(0, 0);
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableDeleteID));
    // Pine was in row 0, so Meadow's key moves up and becomes the only one.
    EXPECT_EQ(Stored(), (std::vector<Uint32>{kSecond.type, kSecond.group, kSecond.instance}));
    EXPECT_EQ(Cell(1, 0), "Meadow");
    // Saving first clears the mark left by the edit and the deletion, so the mark checked at the
    // end can come only from the next command.
    table->SaveTable();
    // One key is left, in row 0, so row 4 stands for no key and the three stored words must stay
    // as they are.
    Grid()->SelectOnly(0, 4);
    EXPECT_TRUE(table->OnCommand(kVYRKeyTableDeleteID));
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_TRUE(table->IsModified());
}
