/*
 * Drives the lot configuration editor and checks what it does to a lot's objects, fences,
 * foundation and walls. A test fills the lot's object list directly, then calls the editor or
 * sends mouse and key messages through the window manager, and reads back the list, the mode, the
 * current item and the modified flag. Windows the editor runs modally end up in the onOtherModal
 * hook, which has to be set before the command that opens them; message boxes take their replies
 * from answers and are noted in boxes. Tests that replace a global service put the earlier state
 * back before they end.
 */
#include "app/VYRServiceCache.h"
#include "app/cVYRPopupListWin.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRFamilyNames.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/city/FakeApp.h"
#include "tests/editors/LotEditorFixture.h"
#include "tests/simulation/FloraSimulatorDefaults.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "ui/controls/KWWinCombo.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/PXNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace
{

constexpr Uint32 kLotObjYes = kKWWinMsgBoxIDYes;
constexpr Uint32 kLotObjNo = kKWWinMsgBoxIDNo;
// The OK button's id in the dialog layouts doubles as the modal result that counts as confirmed.
// Other results, such as the 0 and 0x1234 used below, leave the lot unchanged.
constexpr Sint32 kLotObjDialogOK = 0x42b7c356;

// Sets the kind, the rectangle and the centre, which is the middle of the rectangle: corners 6 and
// 12 give a centre of 9. The editor keeps centre and rectangle as separate values, so a test that
// changes one of them afterwards gets an object whose position no longer lies in the middle.
// Height, rotation, flags and ids stay as the default constructor leaves them.
cVYRLotObject _LotObjItem(Uint8 type, Float32 minX, Float32 minZ, Float32 maxX, Float32 maxZ)
{
    cVYRLotObject object;
    object.type = type;
    object.minX = minX;
    object.minZ = minZ;
    object.maxX = maxX;
    object.maxZ = maxZ;
    object.x = (minX + maxX) / 2;
    object.z = (minZ + maxZ) / 2;
    return object;
}

} // namespace

// An editor on a new lot of the size, its plan at one unit a pixel for a lot of two by two.
class LotObjects : public cLotEditorTest
{
protected:
    LotObjects()
    {
        // The scales checked in this file fit 16 units a cell and 7 pixels of each side kept off
        // the lot: 39 - 7 = 32 pixels for the 32 units of two cells. The size is set here because
        // Open builds the editor from it; a test that wants another plan changes it before Open.
        planWidth = 39;
        planHeight = 39;
    }
    // An id other than 0 gives a lot that exists in the folder and can be saved back under its
    // key; 0 gives a new one. Either way the object list starts empty, so the indices a test uses
    // are those of the objects it adds.
    void Open(Uint8 sizeX, Uint8 sizeZ, Uint32 id = 0)
    {
        OpenFolder();
        if (id != 0)
        {
            // The lot is written before the city opens, so that it is already on disk when the
            // editor asks for it by key.
            Lot(id, "Yard", sizeX, sizeZ);
            Write();
        }
        OpenCity();
        editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration(id != 0 ? LotKey(id) : cKWPersistResourceKey{}));
        editor->SetLotSize(sizeX, sizeZ, false);
        lot = editor->GetLotConfiguration();
        ASSERT_TRUE(lot);
        // Whatever opening the lot put in the list is dropped. The editor's current item is a
        // pointer into this same vector, so it is unset together with the clearing instead of
        // being left on an element that is gone.
        lot->GetObjects().clear();
        editor->SetCurrentItem(nullptr);
    }
    // The hook goes first because its closure holds plain pointers to grids that are owned by the
    // grids list. The editor is released before the base fixture takes down what it was built on.
    // The lot pointer is only borrowed from the editor and must not be used from here on.
    void TearDown() override
    {
        onOtherModal = nullptr;
        firstImage.Reset();
        rowImages.clear();
        editor.Reset();
        grids.clear();
        cLotEditorTest::TearDown();
    }
    // The live list, not a copy. Adding to it or assigning it can move the elements, so pointers
    // and references into it, the editor's current item included, have to be taken again
    // afterwards.
    std::vector<cVYRLotObject>& Objects() { return lot->GetObjects(); }
    // A list dialog of the layout with its grid; the next modal run of a window that is no
    // message box selects the rows of the ids and ends with the button.
    KWWinGrid* Dialog(Uint32 instance, Uint32 windowId, Uint32 gridId)
    {
        // The dialog is registered under its layout instance and window id, the pair the editor
        // asks for, and the grid under the id the editor looks up inside it. A wrong id here shows
        // up as a chooser that never runs or has no rows.
        cKWRefPtr<KWWinFlatRect> dialog(new KWWinFlatRect());
        dialog->SetID(windowId);
        dialog->SetArea(0, 0, 300, 300);
        cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
        grid->GetWin()->SetID(gridId);
        grid->SetArea(0, 0, 280, 280);
        dialog->AddChild(grid->GetWin());
        layouts->windows[{instance, windowId}] = dialog.get();
        // The local references end with this method. The dialog lives on through made and the grid
        // through grids, which matters because the caller and the hook only hold a plain grid
        // pointer.
        made.push_back(cKWRefPtr<cIKWWin>(dialog.get()));
        grids.push_back(grid);
        return grid.get();
    }
    // Each run of a chooser builds its dialog afresh, as the layout service does.
    void Answer(Uint32 instance, Uint32 windowId, Uint32 gridId, std::vector<Uint32> pick,
                Sint32 button)
    {
        // Sets up the reply to one chooser: a fresh dialog, and a hook that notes the rows,
        // selects those whose id is in pick and returns button. The hook replaces the one before
        // it, so only the last Answer counts. A test that wants the same chooser twice calls this
        // twice, since the grid of the first run still has its rows and selection.
        KWWinGrid* grid = Dialog(instance, windowId, gridId);
        // Runs when the editor has already filled the grid, so the rows noted are those a player
        // would see. The ids to pick are captured by value because the caller's list is gone by
        // then.
        onOtherModal = [this, grid, pick, button](cIKWWin*) -> Sint32
        {
            // The notes describe the last run only, while the count goes on over the whole test.
            ++dialogRuns;
            shownRows.clear();
            firstImage.Reset();
            rowImages.clear();
            cIKWBitmap* image = nullptr;
            if (grid->GetCellImage(1, 0, image))
                firstImage = image;
            // An empty grid has no used extent and leaves shownRows empty. The bottom row belongs
            // to the extent, hence the loop up to and including it.
            KWRect used;
            if (grid->GetUsedExtent(used))
                for (Sint32 row = used.top; row <= used.bottom; ++row)
                {
                    cIKWBitmap* shown = nullptr;
                    // A row without a picture adds a null entry, so that the index in rowImages
                    // stays the row number.
                    rowImages.emplace_back(grid->GetCellImage(1, row, shown) ? shown : nullptr);
                    cPXString id, label;
                    grid->GetCellText(0, row, id);
                    grid->GetCellText(1, row, label);
                    shownRows.push_back(std::string(id.ToChar()) + " " + label.ToChar());
                    // Rows are matched by the number their id text reads as, so a pick that is not
                    // listed selects nothing and the run still ends with the button.
                    for (const Uint32 wanted : pick)
                        if (PXHexToUint32(id.c_str()) == wanted)
                            grid->SetCellSelected(0, row, true);
                }
            return button;
        };
    }
    cKWRefPtr<cCountedFontStandIn> font{new cCountedFontStandIn};
    std::vector<cKWRefPtr<KWWinGrid>> grids;
    std::vector<std::string> shownRows;
    // Goes up by one for each run of the hook set by Answer and is not reset, so a test compares
    // it with a count it saved to see whether a chooser opened again.
    int dialogRuns = 0;
    cKWRefPtr<cIKWBitmap> firstImage;
    // Each shown row's picture, in row order.
    std::vector<cKWRefPtr<cIKWBitmap>> rowImages;
    // Window points of the editor for plan pixels.
    void Mouse(Uint32 type, Sint32 planX, Sint32 planY, Uint32 modifiers = 0)
    {
        // The point is converted in place from the plan view's window to the screen, because the
        // window manager takes screen points and finds the target itself. Points outside the plan
        // work too: x = -4 lands left of it, in the editor's frame.
        Sint32 x = planX, y = planY;
        editor->GetLotView()->GetWindow()->WindowToScreen(x, y);
        // The modifiers travel in the upper 16 bits of the last word here, whereas Key passes them
        // unshifted. The coordinates go through Uint32 first, so a negative one is not sign
        // extended into the upper half of a 64-bit word.
        KWWinMsg msg{type, static_cast<std::uintptr_t>(static_cast<Uint32>(x)),
                     static_cast<std::uintptr_t>(static_cast<Uint32>(y)),
                     static_cast<std::uintptr_t>(modifiers) << 16};
        manager->HandleMouseInput(msg);
    }
    // Keys go to the window with the focus, and a dialog or another window may have taken it, so
    // the focus is set anew before each stroke. The release follows the press even when the press
    // ran a command with a dialog.
    void Key(Uint32 key, Uint32 modifiers = 0)
    {
        manager->SetFocus(editor);
        manager->HandleKeyInput({kKWWinMsgKeyDown, key, modifiers, 0});
        manager->HandleKeyInput({kKWWinMsgKeyUp, key, modifiers, 0});
    }
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor;
    // Borrowed from the editor in Open and not counted; usable as long as the editor is.
    cIVYRLotConfiguration* lot = nullptr;
};

// The ids are sorted, then one is kept when it lies at least 5 above the last one kept. In the
// third row 0x14 is 4 above 0x10 and goes, 0x15 is 5 above and stays, and 0x1a is in turn measured
// from 0x15. In the last row 0xFFFFFFFC + 5 would wrap to 1 in 32 bits and let the ids after it
// through.
TEST(LotObjectRules, TextureIdsKeepOneOfEveryRunAndSortByTheFourthDigitFirst)
{
    const struct
    {
        std::vector<Uint32> ids, kept;
    } runs[] = {
        {{0x105, 0x100, 0x103}, {0x100, 0x105}},
        {{}, {}},
        {{0x10, 0x14, 0x15, 0x19, 0x1a}, {0x10, 0x15, 0x1a}},
        // Near the top the last kept id + 5 does not wrap to a small number.
        {{0xFFFFFFFE, 0xFFFFFFFC, 0xFFFFFFFF}, {0xFFFFFFFC}},
    };
    for (const auto& run : runs)
    {
        std::vector<Uint32> ids = run.ids;
        VYRThinLotTextureIds(ids);
        EXPECT_EQ(ids, run.kept);
    }
    // Ids with different fourth hex digits compare by that digit alone: 0x1FFF and 0x2000 give
    // 0x1000 - 0x2000, although they differ by 1. With the same digit the whole ids decide, which
    // puts 0x11001 after 0x1002. Equal ids give -1 and not 0, so the result must not be used as a
    // test for equality.
    EXPECT_EQ(VYRCompareHexNames(0x1FFF, 0x2000), 0x1000 - 0x2000);
    EXPECT_EQ(VYRCompareHexNames(0x1002, 0x1001), 1);
    EXPECT_EQ(VYRCompareHexNames(0x1001, 0x1001), -1);
    EXPECT_EQ(VYRCompareHexNames(0x11001, 0x01002), 1) << "the same fourth digit";

    for (const Uint32 type : {0x278128a0u, 0x74758926u, 0xa823821eu, 0xc772bf98u})
        EXPECT_TRUE(VYRIsLotObjectOccupantType(type));
    // Two of these are one above an accepted type, which shows that the whole value is compared
    // and not a range.
    for (const Uint32 type : {0u, 0x278128a1u, 0xc772bf99u})
        EXPECT_FALSE(VYRIsLotObjectOccupantType(type));
    // Both halves have to match in their own places: the same two numbers the other way round are
    // another key.
    const sVYRKeyPairMatch match{3, 4};
    EXPECT_TRUE(match({3, 4}));
    EXPECT_FALSE(match({4, 3}));
    EXPECT_FALSE(match({3, 5}));

    // Deactivating: an object still active while the flag is set is switched off, once.
    struct sSwitch
    {
        // Counts the calls of SetActive as well as keeping the state, so a needless call that
        // leaves the state as it was is noticed too.
        bool on = false;
        int sets = 0;
        bool IsActive() const { return on; }
        void SetActive(bool value)
        {
            on = value;
            ++sets;
        }
    };
    // The object is switched off only when the flag is set, an object is there and it is still on.
    // The last row has the flag but no object: the call must cope with the null pointer, and the
    // flag goes down all the same. The call returns true in every row, whether or not it did
    // something.
    const struct
    {
        bool flag, objectOn, present;
        int sets;
        bool onAfter;
    } cases[] = {{true, true, true, 1, false},
                 {true, false, true, 0, false},
                 {false, true, true, 0, true},
                 {true, true, false, 0, true}};
    for (const auto& c : cases)
    {
        sSwitch object{c.objectOn};
        sVYRDeactivateIfActive<sSwitch> deactivate{c.present ? &object : nullptr, c.flag};
        EXPECT_TRUE(deactivate());
        EXPECT_EQ(object.sets, c.sets);
        EXPECT_EQ(object.on, c.onAfter);
        EXPECT_FALSE(deactivate.active) << "the flag is cleared";
        EXPECT_TRUE(deactivate());
        EXPECT_EQ(object.sets, c.sets) << "a second call does nothing";
    }
}

// On a lot of one cell the limits are 0.05 and 15.95. The low edge is handled first and the high
// one after it, so an object too wide for both ends up fitting at the high side: -2 to 18 moves up
// by 2.05 to 0.05 and 20.05, then down by 4.1 to -4.05 and 15.95. The centre 8 makes the same two
// moves and ends at 5.95.
TEST_F(LotObjects, KeepingInsideShiftsRectangleAndCentreTogetherAndTheHighEdgesWin)
{
    Open(1, 1);
    const struct
    {
        const char* name;
        cVYRLotObject object;
        bool byRectangle;
        // In the flora row the centre 17 is pulled back by 1.05 to 15.95 and the rectangle follows
        // it to 13.95 and 17.95. Its high side may therefore stand out past the lot's edge at 16,
        // which the rectangle rule would not allow.
        Float32 minX, maxX, x, minZ;
    } cases[] = {
        {"wider than the lot", _LotObjItem(kVYRLotObjectBuilding, -2, 2, 18, 6), true, -4.05f,
         15.95f, 5.95f, 2},
        {"low edges", _LotObjItem(kVYRLotObjectBuilding, -1, -3, 3, 1), true, 0.05f, 4.05f, 2.05f,
         0.05f},
        {"inside stays", _LotObjItem(kVYRLotObjectProp, 2, 2, 6, 6), true, 2, 6, 4, 2},
        {"flora by its centre", _LotObjItem(kVYRLotObjectFlora, 15, 2, 19, 6), false, 13.95f,
         17.95f, 15.95f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRLotObject object = c.object;
        editor->KeepObjectInsideLot(object, c.byRectangle);
        EXPECT_NEAR(object.minX, c.minX, 1e-4);
        EXPECT_NEAR(object.maxX, c.maxX, 1e-4);
        EXPECT_NEAR(object.x, c.x, 1e-4);
        EXPECT_NEAR(object.minZ, c.minZ, 1e-4);
    }
    // A centre left below 0 by the rectangle is set to 0 alone.
    cVYRLotObject offCentre = _LotObjItem(kVYRLotObjectBuilding, 1, 1, 5, 5);
    // The rectangle from 1 to 5 already lies inside, so nothing is shifted and the centre keeps
    // its -3 until the last step. That step sets it to 0 exactly, not to the 0.05 used for edges,
    // and leaves the rectangle alone.
    offCentre.x = -3;
    editor->KeepObjectInsideLot(offCentre, true);
    EXPECT_EQ(offCentre.x, 0.0f);
    EXPECT_EQ(offCentre.minX, 1.0f);
}

TEST_F(LotObjects, InsideAndTouchTestsAndTheBoundsQuestion)
{
    Open(1, 1);
    // Both questions include the edge. A rectangle that ends at 16 is inside, one that ends at
    // 16.01 is not, and one that begins at 16 still touches. The last row ends at -0.01 and misses
    // the lot by that much, although its z range overlaps it.
    const struct
    {
        cVYRLotObject object;
        bool inside, touches;
    } cases[] = {
        {_LotObjItem(kVYRLotObjectBuilding, 0, 0, 16, 16), true, true},
        {_LotObjItem(kVYRLotObjectBuilding, 0, 0, 16.01f, 16), false, true},
        {_LotObjItem(kVYRLotObjectBuilding, 16, 16, 20, 20), false, true},
        {_LotObjItem(kVYRLotObjectBuilding, -5, 0, -0.01f, 4), false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(editor->IsObjectInsideLot(c.object), c.inside) << c.object.maxX;
        EXPECT_EQ(editor->DoesObjectTouchLot(c.object), c.touches) << c.object.maxX;
    }

    // Only buildings, props and flora are asked about.
    Objects() = {_LotObjItem(kVYRLotObjectLotTexture, -40, -40, -30, -30),
                 _LotObjItem(kVYRLotObjectProp, 2, 2, 4, 4)};
    EXPECT_TRUE(editor->CheckObjectsInBounds(true, true));
    EXPECT_TRUE(boxes.empty());
    // The flora reaches x = 18 on a lot of 16. Here its rectangle counts, unlike in placing and
    // moving, where only its centre has to stay inside.
    Objects().push_back(_LotObjItem(kVYRLotObjectFlora, 10, 10, 18, 12));
    // With the first argument false the answer is true without a look at the objects. The second
    // decides whether a misfit is put to the user or simply answered with false; only the two
    // calls with both set show a box, which is why two are counted below.
    EXPECT_FALSE(editor->CheckObjectsInBounds(true, false));
    EXPECT_TRUE(editor->CheckObjectsInBounds(false, false));
    answers = {kKWWinMsgBoxIDOK, kKWWinMsgBoxIDCancel};
    EXPECT_TRUE(editor->CheckObjectsInBounds(true, true));
    EXPECT_FALSE(editor->CheckObjectsInBounds(true, true));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "One or more lot objects don't fit within the lot bounds. Do you "
                             "want to continue or cancel?");
}

TEST_F(LotObjects, DeletingAsksAndKeepsTheCurrentObjectWhereItWas)
{
    Open(2, 2);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 1, 1, 3, 3),
                 _LotObjItem(kVYRLotObjectBuilding, 4, 4, 8, 8),
                 _LotObjItem(kVYRLotObjectFlora, 10, 10, 12, 12)};
    // A mark to recognise the object by after the list has closed up, since its address and index
    // both change.
    Objects()[2].objectId = 0xf1;
    editor->SetCurrentItem(&Objects()[2]);

    answers = {kLotObjNo};
    editor->DeleteLotObject(&Objects()[1], true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to delete this building?");
    EXPECT_EQ(Objects().size(), 3u);

    // Removing index 1 moves the current object from index 2 to 1. The editor has to shift its own
    // index and pointer with it; otherwise the next command would act on a place past the end of
    // the list.
    answers = {kLotObjYes};
    editor->DeleteLotObject(&Objects()[1], true);
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(editor->GetPreviewBuildingId(), 0u);
    // The flora moved down by one; the editor still names it.
    ASSERT_TRUE(editor->GetCurrentItem());
    EXPECT_EQ(editor->GetCurrentItem()->objectId, 0xf1u);
    EXPECT_EQ(editor->GetCurrentItemIndex(), 1);
    // With the second argument false no question is asked. Without a current item the index reads
    // 0, the same as for the first object, so GetCurrentItem is what tells the two apart.
    editor->DeleteLotObject(editor->GetCurrentItem(), false);
    EXPECT_EQ(editor->GetCurrentItem(), nullptr);
    EXPECT_EQ(editor->GetCurrentItemIndex(), 0);
    EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(LotObjects, TheBuildingsChooserListsFamiliesAndBuildingsByTheirIdText)
{
    Open(2, 2);
    // Families and single buildings come from two lists and are shown in one, ordered by id: 0 and
    // 0x200 are buildings, 0x10 and 0x300 families. The 0 is there on purpose, as a row that can
    // be picked but yields no usable id.
    buildings.families = {0x300, 0x10};
    buildings.exemplars = {0x200, 0};
    // The family names are shared by the whole program, so the entry is taken out again at the
    // end; left in, it would turn up in the labels of other tests.
    BuildingFamilyNames[0x300] = cPXString("Shops");
    // Cancelled: nothing chosen, no mode.
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300}, 0);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 0u);
    EXPECT_EQ(shownRows, (std::vector<std::string>{
                             "0x00000000 Bldg: <Building>", "0x00000010 Family: <Family>",
                             "0x00000200 Bldg: <Building>", "0x00000300 Family: Shops"}));
    // Confirmed with nothing, or with an id that reads as 0: still no mode.
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0}, kLotObjDialogOK);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 0u);
    EXPECT_TRUE(editor->GetPendingIds().empty());
    // The picks are given with 0x300 first, yet the pending ids come out as 0x200, 0x300, in the
    // order of the rows.
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300, 0x200}, kLotObjDialogOK);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 1u);
    EXPECT_EQ(editor->GetPendingIds(), (std::vector<Uint32>{0x200, 0x300}));
    // Once placing buildings, B does not ask again; Escape and B does.
    const int runs = dialogRuns;
    // The hook from the Answer above is still set, so a chooser opened by mistake would run and
    // raise dialogRuns.
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(dialogRuns, runs);
    // A chooser cancelled while another mode is on keeps that mode with nothing to place.
    editor->BeginPlacingNetworkNodes();
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300}, 0);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(dialogRuns, runs + 1);
    // Mode 4 is the network node mode entered just before. The cancelled chooser does not bring it
    // back to 0, but the ids chosen for buildings earlier are gone.
    EXPECT_EQ(editor->GetMode(), 4u);
    EXPECT_TRUE(editor->GetPendingIds().empty());
    BuildingFamilyNames.erase(0x300);
}

TEST_F(LotObjects, PlacingByModeTakesThePendingIdsAndPutsNewObjectsInFront)
{
    Open(2, 2);
    buildings.families = {0xb1};
    // What PlaceItem(20, 12) puts down depends only on the mode and the pending ids. A building
    // without a known size gets 4 by 4 units, a node or constraint 16 by 16. A network node starts
    // with four ids and rotation 2, the other kinds here with rotation 0.
    const struct
    {
        const char* name;
        std::function<void()> enter;
        bool placed;
        Uint8 kind;
        std::vector<Uint32> ids;
        Float32 width;
        bool atEnd;
    } cases[] = {
        {"no mode", [] {}, false, 0, {}, 0, false},
        {"fences", [this] { editor->OnKeyDown('F', kKWWinModControl); }, false, 0, {}, 0, false},
        {"buildings",
         [&]
         {
             Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0xb1}, kLotObjDialogOK);
             editor->OnKeyDown('B', 0);
         },
         true,
         kVYRLotObjectBuilding,
         {0xb1},
         4,
         false},
        {"network nodes",
         [this] { editor->BeginPlacingNetworkNodes(); },
         true,
         kVYRLotObjectNetworkNode,
         {0, 0, 0x02000000, 0},
         16,
         false},
        {"water",
         [this] { editor->SetConstraintMode(6); },
         true,
         kVYRLotObjectWaterConstraint,
         {},
         16,
         false},
        {"terrain",
         [this] { editor->SetConstraintMode(7); },
         true,
         kVYRLotObjectTerrainConstraint,
         {},
         16,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the same single prop. Escape comes before the case enters its
        // mode, because B does not ask again while buildings are already being placed and a mode
        // left over from the case before would make the first row place something.
        Objects() = {_LotObjItem(kVYRLotObjectProp, 1, 1, 3, 3)};
        editor->SetCurrentItem(nullptr);
        editor->SetModified(false);
        editor->OnKeyDown(0x1b, 0);
        c.enter();
        editor->PlaceItem(20, 12);
        if (!c.placed)
        {
            EXPECT_EQ(Objects().size(), 1u);
            EXPECT_FALSE(editor->IsModified());
            continue;
        }
        ASSERT_EQ(Objects().size(), 2u);
        const cVYRLotObject& placed = c.atEnd ? Objects()[1] : Objects()[0];
        EXPECT_EQ(placed.type, c.kind);
        EXPECT_EQ(placed.ids, c.ids);
        EXPECT_EQ(placed.x, 20.0f);
        EXPECT_EQ(placed.z, 12.0f);
        EXPECT_NEAR(placed.maxX - placed.minX, c.width, 1e-4);
        EXPECT_EQ(placed.rotation, c.kind == kVYRLotObjectNetworkNode ? 2 : 0);
        // For the kinds in this table the new object goes to the front of the list and becomes the
        // current one, so the prop moves to index 1.
        EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
        EXPECT_TRUE(editor->IsModified());
    }
    // A water constraint near the corner is kept 0.05 inside by its rectangle.
    editor->SetConstraintMode(6);
    // Sixteen units about 31 reach from 23 to 39. The high side is brought back by 7.05 to 31.95
    // on both axes, which puts the low side at 15.95.
    editor->PlaceItem(31, 31);
    EXPECT_NEAR(Objects()[0].maxX, 31.95f, 1e-4);
    EXPECT_NEAR(Objects()[0].maxZ, 31.95f, 1e-4);
}

TEST_F(LotObjects, TexturesGoToTheEndAndTheirListThinsAndOrdersTheIds)
{
    Open(2, 2);
    // The file name carries the record's key, the instance in its first eight hex digits. The
    // content is no picture, so the record is listed but its image cannot be read.
    for (const char* name : {"00002000", "00011000", "00000fff", "00001001"})
        std::ofstream(root / "lots" / (std::string(name) + "0986135e.png")) << "x";
    // The extension is tied to the type before the folder is scanned, and the scan comes before
    // the key that opens the list, which is filled from the records found.
    segment->AddTypeRule(0x7ab50e44, cPXString("png"));
    segment->ScanFolder();
    Answer(0x6987b3f7, 0x6987b3f8, 0x6987b3f9, {0x2000}, kLotObjDialogOK);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 1, 1, 3, 3)};
    editor->OnKeyDown('T', 0);
    EXPECT_EQ(editor->GetMode(), 5u);
    // 0x1001 lies within 5 of 0xfff; the rows go by the fourth digit before the whole id.
    EXPECT_EQ(editor->GetTextureIds(), (std::vector<Uint32>{0xfff, 0x2000, 0x11000}));
    // The kept ids are in numeric order, while the rows go by the fourth hex digit: 0 for 0xfff, 1
    // for 0x11000, 2 for 0x2000. Code that matches a row to a texture must therefore go by the id
    // in the row and not by its position in GetTextureIds.
    EXPECT_EQ(shownRows, (std::vector<std::string>{"0x00000fff ", "0x00011000 ", "0x00002000 "}));
    EXPECT_EQ(editor->GetPendingIds(), std::vector<Uint32>{0x2000});
    // No image loads yet: each shows as a red square.
    ASSERT_TRUE(firstImage);
    EXPECT_EQ(firstImage->GetWidth(), 32u);
    EXPECT_EQ(firstImage->GetPixel(5, 5), firstImage->MakeColor(255, 0, 0));

    // Unlike other kinds a texture is appended, so the prop keeps index 0. The list's order is
    // also the order in which a click finds objects, so a texture at the end does not cover what
    // stands on it.
    editor->PlaceItem(16, 16);
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(Objects()[1].type, kVYRLotObjectLotTexture);
    EXPECT_EQ(Objects()[1].ids, std::vector<Uint32>{0x2000});
    // The front object is current: a new texture only on an empty lot.
    EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
    EXPECT_EQ(Objects()[0].type, kVYRLotObjectProp);
}

namespace
{

// An application with the game's picture reader that notes the windows run modally in its
// list: each one as it begins, then the end.
class cPictureApp final : public cFakeAppBase
{
public:
    // The caller gets a plain pointer; the application keeps the only reference held here.
    cIKWImageIO* GetImageIO() override { return io.get(); }
    void BeginModalWindow(cIKWWin* window, bool) override
    {
        modal.push_back("begin " + std::to_string(window->GetID()));
    }
    void EndModalWindow(cIKWWin* window) override
    {
        modal.push_back("end " + std::to_string(window->GetID()));
    }
    cKWRefPtr<cKWImageIO> io{new cKWImageIO};
    // The order of the entries is what the test checks: one begin and one end around the run, both
    // with the dialog's id, and no begin left open.
    std::vector<std::string> modal;
};

} // namespace

// A texture shows the picture of the fourth record of its series; one without it a red square,
// and so does one whose id + 3 wraps past the highest id. The list runs inside the application's
// list of modal windows.
TEST_F(LotObjects, TheTextureListShowsEachTexturesPictureInsideTheModalList)
{
    // The picture reader makes its bitmaps through the object factory.
    cKWCOM com;
    // The object factory and the application are locals of this test while the program reaches
    // them through globals. They are put in place before Open, because the editor and the cached
    // services look them up, and the earlier factory is remembered to be set again at the end.
    cIKWCOM* comBefore = KWGetCOM();
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    cPictureApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    // The cache is filled after the application is set, since it takes its services from it.
    CacheAppServices();
    Open(2, 2);
    for (const char* name : {"00001000", "00002000", "fffffffe"})
        std::ofstream(root / "lots" / (std::string(name) + "0986135e.png")) << "x";
    // Eight by four pixels of plain blue: a size and a colour that cannot be mistaken for the 32
    // by 32 red square shown in place of a picture.
    cKWRefPtr<cKWBitmap> picture(new cKWBitmap);
    ASSERT_TRUE(picture->Create(8, 4, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
    picture->Clear(0x000000ff, nullptr);
    // The paving's picture, and one at 1, where the highest id's + 3 would wrap to.
    for (const char* name : {"000010030986135e.png", "000000010986135e.png"})
        ASSERT_TRUE(app.io->WriteToPath(cPXString((root / "lots" / name).string().c_str()),
                                        picture.get(), 100));
    segment->AddTypeRule(0x7ab50e44, cPXString("png"));
    segment->ScanFolder();
    Answer(0x6987b3f7, 0x6987b3f8, 0x6987b3f9, {0x1000}, kLotObjDialogOK);
    editor->OnKeyDown('T', 0);
    EXPECT_EQ(editor->GetPendingIds(), std::vector<Uint32>{0x1000});
    // The record 0x1003 that holds the picture has no row of its own, being within 5 of 0x1000.
    // The record at 1 does get one: it lies far below 0x1000, and its fourth digit 0 puts it
    // first.
    ASSERT_EQ(shownRows, (std::vector<std::string>{"0x00000001 ", "0x00001000 ", "0x00002000 ",
                                                   "0xfffffffe "}));
    ASSERT_EQ(rowImages.size(), 4u);
    ASSERT_TRUE(rowImages[1]);
    EXPECT_EQ(rowImages[1]->GetWidth(), 8u);
    EXPECT_EQ(rowImages[1]->GetHeight(), 4u);
    EXPECT_EQ(rowImages[1]->GetPixel(3, 2), rowImages[1]->MakeColor(0, 0, 255));
    // Row 0 is id 1, which has a picture of its own but none at 1 + 3 = 4, and the list shows the
    // fourth record and not the first. Row 2 has no 0x2003. Row 3 is 0xfffffffe, whose + 3 would
    // wrap to 1 and wrongly borrow the picture there.
    for (const size_t red : {0u, 2u, 3u})
    {
        ASSERT_TRUE(rowImages[red]) << red;
        EXPECT_EQ(rowImages[red]->GetWidth(), 32u) << red;
        EXPECT_EQ(rowImages[red]->GetPixel(5, 5), rowImages[red]->MakeColor(255, 0, 0)) << red;
    }
    const std::string dialog = std::to_string(0x6987b3f8);
    EXPECT_EQ(app.modal, (std::vector<std::string>{"begin " + dialog, "end " + dialog}));
    // The factory and the application end with this scope, before TearDown runs. So the editor
    // goes first, while they still exist, and then the globals that point at them are cleared.
    editor.Reset();
    VYRClearServiceCache();
    KWSetApplication(nullptr);
    KWSetCOM(comBefore);
}

TEST_F(LotObjects, TurningMirroringCopyingAndNudgingOneObject)
{
    Open(2, 2);
    // A quarter turn keeps the centre (8, 16) and swaps the half sizes 8 and 16: x becomes 8 - 16
    // = -8 to 24, z becomes 16 - 8 = 8 to 24. Turning does not push the object back onto the lot,
    // as the -8 shows. After four turns the rotation is 0 again.
    Objects() = {_LotObjItem(kVYRLotObjectBuilding, 0, 0, 16, 32)};
    editor->RotateItem(&Objects()[0]);
    const cVYRLotObject& turned = Objects()[0];
    EXPECT_EQ(turned.rotation, 1);
    EXPECT_EQ(turned.minX, -8.0f);
    EXPECT_EQ(turned.maxX, 24.0f);
    EXPECT_EQ(turned.minZ, 8.0f);
    EXPECT_EQ(turned.maxZ, 24.0f);
    for (int i = 0; i < 3; ++i)
        editor->RotateItem(&Objects()[0]);
    EXPECT_EQ(Objects()[0].rotation, 0);

    // Only textures mirror, and only they mark the lot for it.
    editor->SetModified(false);
    editor->ToggleTextureMirroring(&Objects()[0]);
    EXPECT_EQ(Objects()[0].topFlag, 0);
    EXPECT_FALSE(editor->IsModified());
    Objects().push_back(_LotObjItem(kVYRLotObjectLotTexture, 0, 0, 16, 16));
    editor->ToggleTextureMirroring(&Objects()[1]);
    EXPECT_EQ(Objects()[1].topFlag, 1);
    EXPECT_TRUE(editor->IsModified());

    // The copy's place: (+4, +4), else (-4, -4), (0, -4) and (-8, +4) from the original.
    const struct
    {
        Float32 minX, minZ, size, dx, dz;
    } copies[] = {
        {4, 4, 4, 4, 4},
        {29, 29, 2, -4, -4},
        {0, 30, 1, 0, -4},
        {-20, 40, 2, -8, 4},
    };
    for (const auto& c : copies)
    {
        SCOPED_TRACE(c.minX);
        cVYRLotObject source =
            _LotObjItem(kVYRLotObjectProp, c.minX, c.minZ, c.minX + c.size, c.minZ + c.size);
        // Marks the original, which is found at index 1 afterwards: the copy goes in front of it
        // and becomes the current object.
        source.objectId = 0x5;
        Objects() = {source};
        editor->DuplicateItem(&Objects()[0]);
        ASSERT_EQ(Objects().size(), 2u);
        EXPECT_EQ(Objects()[0].minX, c.minX + c.dx);
        EXPECT_EQ(Objects()[0].minZ, c.minZ + c.dz);
        EXPECT_EQ(Objects()[1].objectId, 0x5u);
        EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
    }
    // A foundation is not copied; the command leaves the list as it is.
    Objects() = {_LotObjItem(kVYRLotObjectFoundation, 0, 0, 32, 32)};
    editor->DuplicateItem(&Objects()[0]);
    EXPECT_EQ(Objects().size(), 1u);

    // The step is 0.25 plain, 1 with Shift, 2 with Alt or with Control and Shift, 4 with Control
    // and Alt, and 16 with all three. Keys 0x25 to 0x28 are Left, Up, Right and Down, and Up
    // lowers z. The prop starts with x from 20 to 24, so even the step of -16 ends at 4 and the
    // rule that keeps objects inside does not blur the result.
    const struct
    {
        Uint32 key, modifiers;
        Float32 dx, dz;
    } nudges[] = {
        {0x25, 0, -0.25f, 0},
        {0x27, kKWWinModShift, 1.0f, 0},
        {0x26, kKWWinModControl | kKWWinModShift, 0, -2.0f},
        {0x28, kKWWinModAlt, 0, 2.0f},
        {0x27, kKWWinModControl | kKWWinModAlt, 4.0f, 0},
        {0x25, kKWWinModControl | kKWWinModShift | kKWWinModAlt, -16.0f, 0},
    };
    for (const auto& n : nudges)
    {
        SCOPED_TRACE(n.modifiers);
        Objects() = {_LotObjItem(kVYRLotObjectProp, 20, 14, 24, 18)};
        editor->NudgeItem(&Objects()[0], n.key, n.modifiers);
        EXPECT_EQ(Objects()[0].x, 22.0f + n.dx);
        EXPECT_EQ(Objects()[0].minZ, 14.0f + n.dz);
    }
    // With the space bar down Up raises a prop; a building stays, though the lot is marked.
    manager->GetKeyboardState()->KeyDown(0x20);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 14, 14, 18, 18),
                 _LotObjItem(kVYRLotObjectBuilding, 14, 14, 18, 18)};
    editor->NudgeItem(&Objects()[0], 0x26, kKWWinModShift);
    EXPECT_EQ(Objects()[0].y, 1.0f);
    EXPECT_EQ(Objects()[0].z, 16.0f);
    // Down lowers by the plain step, 1 - 0.25 = 0.75, and z stays at 16: with the bar held the
    // arrows change only the height.
    editor->NudgeItem(&Objects()[0], 0x28, 0);
    EXPECT_EQ(Objects()[0].y, 0.75f);
    editor->SetModified(false);
    editor->NudgeItem(&Objects()[1], 0x26, 0);
    EXPECT_EQ(Objects()[1].z, 16.0f);
    EXPECT_EQ(Objects()[1].y, 0.0f);
    EXPECT_TRUE(editor->IsModified());
    manager->GetKeyboardState()->KeyUp(0x20);
    // A move keeps the object inside: flora by its centre.
    Objects() = {_LotObjItem(kVYRLotObjectFlora, 0, 0, 4, 4)};
    // The target 40 is past the lot, so the centre stops at 31.95 and the rectangle, 2 units to
    // either side, ends at 33.95.
    editor->MoveItemTo(&Objects()[0], 40, 10);
    EXPECT_NEAR(Objects()[0].x, 31.95f, 1e-4);
    EXPECT_NEAR(Objects()[0].maxX, 33.95f, 1e-4);
    EXPECT_EQ(Objects()[0].z, 10.0f);
}

TEST_F(LotObjects, FencesShrinkingAndTheFoundation)
{
    Open(2, 2);
    // An entry is a segment between two cell corners, x and z of the first and then of the second;
    // this one runs from (1, 0) to (2, 0). Toggling a segment already present removes it and
    // leaves the others in place.
    const cVYRLotExtraEntry fence{1, 0, 2, 0};
    lot->GetExtraEntries() = {{0, 0, 0, 1}};
    editor->ToggleFence(fence);
    EXPECT_EQ(lot->GetExtraEntries().size(), 2u);
    editor->ToggleFence(fence);
    EXPECT_EQ(lot->GetExtraEntries(), (std::vector<cVYRLotExtraEntry>{{0, 0, 0, 1}}));

    // At one unit a pixel: near a vertical border the segment runs along z, else along x.
    lot->GetExtraEntries().clear();
    editor->SetModified(false);
    // The point (17, 20) is 1 from the border at x = 16 and in the second row, which gives (1, 1)
    // to (1, 2). (20, 31) is 1 from the border at z = 32, which gives (1, 2) to (2, 2). (10, 10)
    // is 6 from the nearest border, too far to count.
    editor->ToggleFenceSegment(17, 20);
    editor->ToggleFenceSegment(20, 31);
    editor->ToggleFenceSegment(10, 10);
    EXPECT_EQ(lot->GetExtraEntries(), (std::vector<cVYRLotExtraEntry>{{1, 1, 1, 2}, {1, 2, 2, 2}}));
    EXPECT_TRUE(editor->IsModified());

    // Shrinking to one cell, with the last argument true, drops what no longer belongs. The fence
    // that reaches corner 2 goes and the one within 0 to 1 stays. The building from 17 is past the
    // new edge, while the prop from 16 still touches it and is kept.
    lot->GetExtraEntries() = {fence, {0, 0, 1, 0}};
    Objects() = {_LotObjItem(kVYRLotObjectBuilding, 17, 0, 20, 4),
                 _LotObjItem(kVYRLotObjectProp, 16, 0, 20, 4),
                 _LotObjItem(kVYRLotObjectLotTexture, 20, 20, 30, 30)};
    editor->SetLotSize(1, 1, true);
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(Objects()[0].type, kVYRLotObjectProp);
    EXPECT_EQ(lot->GetExtraEntries(), (std::vector<cVYRLotExtraEntry>{{0, 0, 1, 0}}));

    Objects() = {_LotObjItem(kVYRLotObjectProp, 1, 1, 3, 3)};
    EXPECT_EQ(editor->GetLotFoundationId(), 0u);
    // The foundation is an object in the same list with its id in value and no ids, so it counts
    // in the list's size and takes up an index.
    editor->SetLotFoundation(0x77, true);
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(editor->GetLotFoundationId(), 0x77u);
    // The same id changes nothing; another replaces it at the end; unset removes it.
    Objects().push_back(_LotObjItem(kVYRLotObjectFlora, 1, 1, 3, 3));
    editor->SetLotFoundation(0x77, true);
    EXPECT_EQ(Objects()[1].type, kVYRLotObjectFoundation);
    // The old object is removed and a new one appended: the flora added above moves from index 2
    // to 1 and the foundation from 1 to 2. Pointers to objects behind the old foundation are stale
    // after this.
    editor->SetLotFoundation(0x78, true);
    ASSERT_EQ(Objects().size(), 3u);
    EXPECT_EQ(Objects()[2].type, kVYRLotObjectFoundation);
    EXPECT_EQ(Objects()[2].value, 0x78u);
    EXPECT_TRUE(Objects()[2].ids.empty());
    editor->SetLotFoundation(0, false);
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(editor->GetLotFoundationId(), 0u);
}

TEST_F(LotObjects, WhatLiesUnderAPointOfThePlan)
{
    Open(2, 2);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 6, 6, 12, 12),
                 _LotObjItem(kVYRLotObjectBuilding, 4, 4, 10, 10)};
    // Results from 100 on are an object's index plus 100; 1 is the lot's ground, 2 the slab's
    // edge, 3 a cell border and 0 nothing. At (8, 8) both objects are hit and the one earlier in
    // the list wins. A border reaches 3 pixels to each side of its line, so x = 35 still belongs
    // to the line at 32, while 36 to 38 is the slab and 39 lies off the plan.
    const struct
    {
        Sint32 x, y;
        Sint32 hit;
    } points[] = {
        {8, 8, 100}, {5, 5, 101}, {12, 12, 100}, {20, 20, 1}, {16, 25, 3}, {25, 35, 3},
        {35, 20, 3}, {36, 20, 2}, {38, 38, 2},   {39, 20, 0}, {-4, 20, 0}, {20, 39, 0},
    };
    for (const auto& p : points)
    {
        // Starts as a pointer that is neither null nor an object, so the check below also proves
        // that the test writes null when it finds none.
        cVYRLotObject* found = reinterpret_cast<cVYRLotObject*>(1);
        EXPECT_EQ(editor->HitTest(p.x, p.y, 0, found), p.hit) << p.x << "," << p.y;
        EXPECT_EQ(found, p.hit >= 100 ? &Objects()[p.hit - 100] : nullptr);
    }
    // The current object wins unless Control is held.
    editor->SetCurrentItem(&Objects()[1]);
    // At (8, 8) the current building beats the prop in front of it. At (11, 11) the building,
    // which ends at 10, is not under the pointer, so being current does not help it.
    cVYRLotObject* found = nullptr;
    EXPECT_EQ(editor->HitTest(8, 8, 0, found), 101);
    EXPECT_EQ(editor->HitTest(11, 11, 0, found), 100);

    // Control with two hits asks which; a dismissed list is nothing.
    std::vector<std::string> offered;
    Sint32 pick = 1;
    // The list is answered with a row number, and pick is captured by reference so that the later
    // change to -1 takes effect without a new hook. A window of another type gets -1 as well.
    onOtherModal = [&](cIKWWin* window) -> Sint32
    {
        auto* list = dynamic_cast<cVYRPopupListWin*>(window);
        if (!list)
            return -1;
        for (Sint32 row = 0; row < 2; ++row)
        {
            cPXString text;
            list->GetCellText(0, row, text);
            offered.push_back(text.ToChar());
        }
        return pick;
    };
    EXPECT_EQ(editor->HitTest(8, 8, kKWWinModControl, found), 101);
    EXPECT_EQ(found, &Objects()[1]);
    EXPECT_EQ(offered, (std::vector<std::string>{"0: Prop", "1: Building"}));
    pick = -1;
    EXPECT_EQ(editor->HitTest(8, 8, kKWWinModControl, found), 0);
    EXPECT_EQ(found, nullptr);
    // One hit needs no list.
    offered.clear();
    EXPECT_EQ(editor->HitTest(11, 11, kKWWinModControl, found), 100);
    EXPECT_TRUE(offered.empty());

    // At 2 units a pixel a one-cell lot is 8 pixels with its lines at 0 and 8.
    planWidth = 15;
    planHeight = 15;
    // The view is resized by hand and the lot size set after it, because that is what works the
    // scale out again: 16 units over 15 - 7 = 8 pixels makes 2.
    editor->GetLotView()->GetWindow()->SetArea(10, 30, 25, 45);
    editor->SetLotSize(1, 1, false);
    ASSERT_EQ(editor->GetScale(), 2.0f);
    // The current item goes before the list is cleared, as it points into it.
    editor->SetCurrentItem(nullptr);
    Objects().clear();
    EXPECT_EQ(editor->HitTest(4, 4, 0, found), 1);
    // Borders are measured in pixels and not in units: x = 3 and x = 5 are both 3 pixels from a
    // line, at 0 and at 8, although that is 6 units at this scale. Only the middle column, 4, is
    // left for the ground.
    EXPECT_EQ(editor->HitTest(3, 4, 0, found), 3);
    EXPECT_EQ(editor->HitTest(5, 4, 0, found), 3);
    EXPECT_EQ(editor->HitTest(4, 11, 0, found), 3);
    EXPECT_EQ(editor->HitTest(12, 4, 0, found), 2);
}

TEST_F(LotObjects, ThePointerSelectsDragsAndReadsOutThroughTheWindowManager)
{
    Open(2, 2);
    cKWRefPtr<KWWinText> readout(new KWWinText());
    readout->SetID(kVYRLotEditorReadoutID);
    readout->SetArea(10, 80, 300, 95);
    // The readout has to be a child of the editor before the first-show setup runs.
    editor->AddChild(readout.get());
    editor->RunFirstShowSetup();
    const auto readoutText = [&]() { return std::string(readout->GetCaption().ToChar()); };
    Objects() = {_LotObjItem(kVYRLotObjectBuilding, 4, 4, 12, 12),
                 _LotObjItem(kVYRLotObjectWaterConstraint, 20, 20, 28, 28)};
    Objects()[0].objectId = 0xab;

    Mouse(kKWWinMsgMouseMove, 30, 2);
    EXPECT_EQ(readoutText(), "00000000: Pixel: (30,2) World: (30.0,2.0)");
    // A press on the building takes it and the capture; the drag keeps the grab offset.
    Mouse(kKWWinMsgLButtonDown, 6, 10);
    EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
    EXPECT_TRUE(editor->IsDragging());
    EXPECT_EQ(manager->GetCapture(), editor.get());
    Mouse(kKWWinMsgMouseMove, 16, 12);
    EXPECT_EQ(Objects()[0].x, 18.0f);
    EXPECT_EQ(Objects()[0].z, 10.0f);
    EXPECT_EQ(Objects()[0].minX, 14.0f);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(readoutText(), "000000ab: Pixel: (16,12) World: (16.0,12.0)");
    Mouse(kKWWinMsgLButtonUp, 16, 12);
    EXPECT_FALSE(editor->IsDragging());
    EXPECT_EQ(manager->GetCapture(), nullptr);
    // A move after the release must not carry the object further, which it would if the drag or
    // the capture were still on.
    Mouse(kKWWinMsgMouseMove, 20, 12);
    EXPECT_EQ(Objects()[0].x, 18.0f);

    // Control selects without a drag; a water constraint is selected but never dragged.
    Mouse(kKWWinMsgLButtonDown, 24, 24, kKWWinModControl);
    EXPECT_EQ(editor->GetCurrentItem(), &Objects()[1]);
    EXPECT_FALSE(editor->IsDragging());
    Mouse(kKWWinMsgLButtonUp, 24, 24);
    Mouse(kKWWinMsgLButtonDown, 18, 10, kKWWinModControl);
    EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
    Mouse(kKWWinMsgLButtonUp, 18, 10);
    Mouse(kKWWinMsgLButtonDown, 24, 24);
    EXPECT_EQ(editor->GetCurrentItem(), &Objects()[1]);
    EXPECT_FALSE(editor->IsDragging());
    Mouse(kKWWinMsgLButtonUp, 24, 24);

    // Another current object ends a drag and gives the capture back.
    Mouse(kKWWinMsgLButtonDown, 18, 10);
    ASSERT_TRUE(editor->IsDragging());
    editor->SetCurrentItem(&Objects()[1]);
    EXPECT_FALSE(editor->IsDragging());
    EXPECT_EQ(manager->GetCapture(), nullptr);

    // The lot's ground deselects with no mode and places in one; borders take fences in mode 8.
    Mouse(kKWWinMsgLButtonDown, 8, 26);
    Mouse(kKWWinMsgLButtonUp, 8, 26);
    EXPECT_EQ(editor->GetCurrentItem(), nullptr);
    EXPECT_EQ(Objects().size(), 2u);
    editor->BeginPlacingNetworkNodes();
    // Right presses do nothing while a mode is on.
    Mouse(kKWWinMsgRButtonDown, 8, 26);
    EXPECT_EQ(Objects().size(), 2u);
    Mouse(kKWWinMsgLButtonDown, 8, 26);
    Mouse(kKWWinMsgLButtonUp, 8, 26);
    ASSERT_EQ(Objects().size(), 3u);
    EXPECT_EQ(Objects()[0].type, kVYRLotObjectNetworkNode);
    editor->BeginEditingFences();
    // On the border at x = 16, in the first row, a press toggles the segment from (1, 0) to (1,
    // 1).
    Mouse(kKWWinMsgLButtonDown, 16, 4);
    Mouse(kKWWinMsgLButtonUp, 16, 4);
    EXPECT_EQ(lot->GetExtraEntries(), (std::vector<cVYRLotExtraEntry>{{1, 0, 1, 1}}));
}

TEST_F(LotObjects, KeysNameTheCommandsAndTheItemKeysNeedACurrentObject)
{
    Open(2, 2);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 4, 4, 12, 12)};
    Objects()[0].y = 2.0f;
    // Without a current object the item keys do nothing.
    Key(0x27);
    Key(0x21);
    EXPECT_EQ(Objects()[0].minX, 4.0f);
    EXPECT_EQ(Objects()[0].rotation, 0);

    editor->SetCurrentItem(&Objects()[0]);
    // The rows build on each other. Shift and Right move minX from 4 to 5; Page Down turns the
    // object, whose rectangle is square and stays as it is; D alone does nothing; Control-D makes
    // a copy 4 further on, at 9, and the values from there on are those of the copy.
    const struct
    {
        Uint32 key, modifiers;
        Float32 minX;
        Uint8 rotation;
        size_t count;
    } items[] = {
        {0x27, kKWWinModShift, 5, 0, 1},
        {0x22, 0, 5, 1, 1},
        {'D', 0, 5, 1, 1},
        {'D', kKWWinModControl, 9, 1, 2},
    };
    for (const auto& k : items)
    {
        SCOPED_TRACE(k.key);
        Key(k.key, k.modifiers);
        EXPECT_EQ(editor->GetCurrentItem()->minX, k.minX);
        EXPECT_EQ(editor->GetCurrentItem()->rotation, k.rotation);
        EXPECT_EQ(Objects().size(), k.count);
    }
    // Home grounds a raised object once; at height 0 it changes nothing.
    Key(0x24);
    EXPECT_EQ(editor->GetCurrentItem()->y, 0.0f);
    editor->SetModified(false);
    Key(0x24);
    EXPECT_FALSE(editor->IsModified());
    // Delete asks first.
    answers = {kLotObjNo, kLotObjYes};
    Key(0x2e);
    EXPECT_EQ(Objects().size(), 2u);
    Key(0x08);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(editor->GetCurrentItem(), nullptr);
    EXPECT_TRUE(editor->IsModified());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Are you sure you want to delete this prop?");

    // The mode keys: fences with Shift or Control, Escape back to none, the condition cycles.
    Key('F', kKWWinModShift);
    EXPECT_EQ(editor->GetMode(), 8u);
    Key(0x1b);
    EXPECT_EQ(editor->GetMode(), 0u);
    Key('F', kKWWinModControl);
    EXPECT_EQ(editor->GetMode(), 8u);
    Key(0x1b);
    // Seven presses lead back to condition 0, so the values run from 0 to 6 and the eighth press
    // gives 1.
    for (int i = 0; i < 7; ++i)
        Key('C');
    EXPECT_EQ(editor->GetLotCondition(), 0);
    Key('C');
    EXPECT_EQ(editor->GetLotCondition(), 1);
}

TEST_F(LotObjects, ABuildingPlacedDraggedAndSavedIsWhatTheCityReadsBack)
{
    buildings.known = {0xb1};
    buildings.exemplars = {0xb1};
    // This lot has an id and a file, so Save can write it back without asking for a place to put
    // it.
    Open(2, 2, 0x300);
    editor->SetModified(false);
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0xb1}, kLotObjDialogOK);
    Key('B');
    Mouse(kKWWinMsgLButtonDown, 10, 10);
    Mouse(kKWWinMsgLButtonUp, 10, 10);
    // Escape leaves the placement mode first; with it still on, the next press would not pick the
    // building up.
    Key(0x1b);
    ASSERT_EQ(Objects().size(), 1u);
    // The press hits the building's centre, so there is no grab offset and it ends exactly where
    // the pointer does.
    Mouse(kKWWinMsgLButtonDown, 10, 10);
    Mouse(kKWWinMsgMouseMove, 20, 14);
    Mouse(kKWWinMsgLButtonUp, 20, 14);
    EXPECT_EQ(Objects()[0].x, 20.0f);
    EXPECT_EQ(Objects()[0].z, 14.0f);

    // A prop off the lot is asked about; cancelling writes nothing.
    Objects().push_back(_LotObjItem(kVYRLotObjectProp, 30, 30, 36, 36));
    // The prop reaches 36 on a lot of 32 units. After the cancel the editor must still count as
    // modified, and the stored lot still has no objects: the editor works on a copy of its own
    // until a save goes through.
    answers = {kKWWinMsgBoxIDCancel};
    Key('S', kKWWinModControl);
    EXPECT_TRUE(editor->IsModified());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "One or more lot objects don't fit within the lot bounds. Do you "
                             "want to continue or cancel?");
    ASSERT_TRUE(lots->GetLotConfiguration(0x300));
    EXPECT_EQ(lots->GetLotConfiguration(0x300)->GetObjectCount(), 0u);

    Objects().pop_back();
    Key('S', kKWWinModControl);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(boxes.back().text, "Lot configuration saved.");
    // Asked for again after the save, since the stored lot is what other parts of the city read
    // and the editor's copy would prove nothing.
    cIVYRLotConfiguration* saved = lots->GetLotConfiguration(0x300);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->GetObjectCount(), 1u);
    const cVYRLotObject& building = saved->GetObjects()[0];
    EXPECT_EQ(building.type, kVYRLotObjectBuilding);
    EXPECT_EQ(building.ids, std::vector<Uint32>{0xb1});
    EXPECT_NEAR(building.x, 20.0f, 1e-3);
    EXPECT_NEAR(building.z, 14.0f, 1e-3);
}

TEST_F(LotObjects, TheNameAndPathIdDialogsTakeWhatIsTyped)
{
    Open(2, 2);
    std::string typed;
    std::string shown;
    std::string caption;
    Sint32 button = kLotObjDialogOK;
    // Builds the input dialog and the hook that plays the user. The hook captures shown, caption,
    // typed and button by reference, so they may be changed after this call and before the
    // command. The text field is captured as a counted reference and lives as long as the hook.
    const auto input = [&]()
    {
        cKWRefPtr<KWWinGen> dialog(new KWWinGen());
        dialog->SetID(0xc9264be2);
        dialog->SetArea(100, 100, 300, 200);
        cKWRefPtr<KWWinTextEdit> field(new KWWinTextEdit());
        field->SetID(0x89264d48);
        field->SetArea(10, 30, 190, 50);
        dialog->AddChild(field);
        layouts->windows[{0xe9263d4c, 0xc9264be2}] = dialog.get();
        made.push_back(cKWRefPtr<cIKWWin>(dialog.get()));
        onOtherModal = [&, field](cIKWWin* window) -> Sint32
        {
            // The field is read before anything is typed, to see what the editor had put in it.
            cPXString text;
            field->GetText(text);
            shown = text.ToChar();
            caption = window->GetCaption().ToChar();
            field->SetTextString(cPXString(typed.c_str()), false);
            // The dialog's own button ends the run with its id.
            manager->inputs.clear();
            // The dialog gets the message its own button would send, and the result is fetched
            // after it has handled it. Unlike in Answer, the dialog's handling of the click is
            // therefore part of what is tested.
            window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked,
                              static_cast<std::uintptr_t>(static_cast<Uint32>(button)), 0});
            return PostedModalResult(-5);
        };
    };
    const auto name = [&]()
    {
        cPXString text;
        lot->GetName(text);
        return std::string(text.ToChar());
    };
    const std::string before = name();
    typed = "";
    input();
    // A result other than OK counts as a cancel: the method returns false and the name stays.
    button = 0x1234;
    EXPECT_FALSE(editor->SetLotName());
    EXPECT_EQ(shown, before);
    EXPECT_EQ(name(), before);
    button = kLotObjDialogOK;
    input();
    editor->SetModified(false);
    EXPECT_TRUE(editor->SetLotName());
    EXPECT_EQ(name(), "<unnamed>");
    EXPECT_TRUE(editor->IsModified());

    Objects() = {_LotObjItem(kVYRLotObjectNetworkNode, 0, 0, 16, 16)};
    // The path id is the fourth id of a node. With two present the list is padded with a 0 and the
    // typed value, read as hex, goes to index 3: 1F becomes 0x1f. The dialog offers 00000000 while
    // there is no fourth id, and on the second run the value just stored.
    Objects()[0].ids = {0xa, 0xb};
    typed = "1F";
    input();
    editor->SetConnectionPathId(&Objects()[0]);
    EXPECT_EQ(shown, "00000000");
    EXPECT_EQ(caption, "Set path ID for connection");
    EXPECT_EQ(Objects()[0].ids, (std::vector<Uint32>{0xa, 0xb, 0, 0x1f}));
    typed = "2";
    input();
    editor->SetConnectionPathId(&Objects()[0]);
    EXPECT_EQ(shown, "0000001f");
    EXPECT_EQ(Objects()[0].ids, (std::vector<Uint32>{0xa, 0xb, 0, 0x2}));
}

// In the game the city view lies inside the application's window and the lot chooser is opened
// at the root after it, so the chooser is in front of the view and of everything under it. Windows
// that layouts make keep their place among their siblings; the editor's dialogs still come up in
// front of the chooser.
TEST_F(LotObjects, TheEditorsDialogsComeUpInFrontOfAChooserOpenedBesideTheView)
{
    Open(2, 2);
    // With a parent the window is added and shown at once. Without one it is left alone, as for a
    // dialog that the editor is to add itself.
    const auto window = [&](cIKWWin* parent, Sint32 right, Sint32 bottom, bool sortable)
    {
        cKWRefPtr<KWWinFlatRect> shown(new KWWinFlatRect());
        shown->SetArea(0, 0, right, bottom);
        shown->SetFlag(kKWWinFlagSortable, sortable);
        made.push_back(cKWRefPtr<cIKWWin>(shown.get()));
        if (parent)
        {
            parent->AddChild(shown);
            shown->Show();
        }
        return shown;
    };
    cIKWWin* root = manager->GetMainWindow();
    const cKWRefPtr<KWWinFlatRect> app = window(root, 800, 600, false);
    const cKWRefPtr<KWWinFlatRect> view = window(app, 800, 600, true);
    cAdvisorViewStandIn city;
    city.window = view.get();
    VYRSetCachedView3DWin(&city);
    // The cached view is a global that points at a local. The pointer's deleter only clears the
    // cache and frees nothing, and as it runs on leaving the scope it also does so when an ASSERT
    // ends the test early.
    const std::unique_ptr<cAdvisorViewStandIn, void (*)(cAdvisorViewStandIn*)> uncache(
        &city, [](cAdvisorViewStandIn*) { VYRSetCachedView3DWin(nullptr); });
    const cKWRefPtr<KWWinFlatRect> chooser = window(root, 400, 400, false);
    // Checks the starting position: without the chooser in front at this point, the results below
    // would say nothing.
    ASSERT_EQ(manager->WindowFromPoint(150, 150), chooser.get());

    const struct
    {
        const char* dialog;
        Uint32 instance, windowId;
        std::function<void()> open;
    } cases[] = {
        {"name", 0xe9263d4c, 0xc9264be2, [&] { editor->SetLotName(); }},
        {"retaining walls", 0xe9263d4e, 0xa9264c0e, [&] { editor->SetRetainingWalls(); }},
    };
    for (const auto& c : cases)
    {
        const cKWRefPtr<KWWinFlatRect> dialog = window(nullptr, 200, 100, false);
        dialog->SetID(c.windowId);
        dialog->MoveTo(100, 100);
        cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
        grid->GetWin()->SetID(0xe9264e71);
        // The grid fills only the top 20 of the dialog's 100 rows of pixels. The point looked up
        // later is the dialog's middle, clear of the grid, so the window found there is the dialog
        // itself and not a child.
        grid->SetArea(0, 0, 200, 20);
        dialog->AddChild(grid->GetWin());
        layouts->windows[{c.instance, c.windowId}] = dialog.get();
        cIKWWin* front = nullptr;
        int runs = 0;
        onOtherModal = [&](cIKWWin* running) -> Sint32
        {
            ++runs;
            EXPECT_EQ(running, dialog.get()) << c.dialog;
            KWRect at;
            dialog->GetScreenArea(at);
            // The middle of the dialog, (200, 150), is also covered by the chooser, which is 400
            // by 400. It would be found here if the dialog had been added behind it.
            front = manager->WindowFromPoint((at.left + at.right) / 2, (at.top + at.bottom) / 2);
            return 0;
        };
        c.open();
        EXPECT_EQ(runs, 1) << c.dialog;
        EXPECT_EQ(front, dialog.get()) << c.dialog;
        // Gone again, it leaves the chooser where it was.
        EXPECT_EQ(manager->WindowFromPoint(150, 150), chooser.get()) << c.dialog;
    }
}

TEST_F(LotObjects, TheSizeDialogHoldsItsComboIndicesToLotSizes)
{
    Open(1, 1);
    // The size is the selected index plus one, held to 1 to 255. An empty box has index -1, which
    // would make 0 cells and leave the scale nothing to divide by. Index 300 would be 301, which
    // kept in a byte is 45.
    const struct
    {
        Sint32 entries;
        Sint32 width, depth;
        Uint32 sizeX, sizeZ;
    } cases[] = {
        {16, 2, 0, 3, 1},
        // An empty box has no selection, which would give no cells; more than 255 entries
        // would wrap the byte.
        {0, 0, 0, 1, 1},
        {310, 4, 300, 5, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entries);
        cKWRefPtr<KWWinGen> dialog(new KWWinGen());
        dialog->SetID(0x8926eebe);
        dialog->SetArea(100, 100, 300, 200);
        std::vector<cKWRefPtr<KWWinCombo>> combos;
        for (const Uint32 id : {0x0926ecd9u, 0xe926ed2eu})
        {
            cKWRefPtr<KWWinCombo> combo(new KWWinCombo());
            combo->SetFont(font.get());
            combo->SetID(id);
            combo->SetArea(10, id == 0x0926ecd9u ? 10 : 40, 100, id == 0x0926ecd9u ? 30 : 60);
            dialog->AddChild(combo.get());
            for (Sint32 i = 0; i < c.entries; ++i)
                combo->InsertItem(cPXString(std::to_string(i + 1).c_str()), -2);
            combos.push_back(combo);
        }
        layouts->windows[{0xe9263de5, 0x8926eebe}] = dialog.get();
        made.push_back(cKWRefPtr<cIKWWin>(dialog.get()));
        Sint32 shownWidth = -2;
        // The selection is read first, to see that the dialog opened on the lot's present width,
        // and then replaced. The lot carries over between the cases: the second opens on 3 by 1
        // and the third on 1 by 1.
        onOtherModal = [&](cIKWWin*) -> Sint32
        {
            shownWidth = combos[0]->GetSelectionIndex();
            combos[0]->SetSelection(c.width, false);
            combos[1]->SetSelection(c.depth, false);
            return kLotObjDialogOK;
        };
        Uint32 oldX = 0, oldZ = 0;
        lot->GetSize(oldX, oldZ);
        EXPECT_TRUE(editor->ShowLotSizeDialog());
        EXPECT_EQ(shownWidth, c.entries > 0 ? static_cast<Sint32>(oldX) - 1 : -1);
        Uint32 x = 0, z = 0;
        lot->GetSize(x, z);
        EXPECT_EQ(x, c.sizeX);
        EXPECT_EQ(z, c.sizeZ);
        // A size of 0 would show here as a scale that is 0 or not finite, and conversions between
        // pixels and units would fail with it.
        EXPECT_TRUE(std::isfinite(editor->GetScale()));
        EXPECT_GT(editor->GetScale(), 0.0f);
    }
}

TEST_F(LotObjects, AClickOnTheSlabEdgeChoosesTheLotsFoundation)
{
    Open(2, 2);
    buildings.foundations = {0x52, 0x51};
    Objects() = {_LotObjItem(kVYRLotObjectProp, 1, 1, 3, 3)};
    editor->SetCurrentItem(&Objects()[0]);
    Answer(0xe9263d4e, 0xa9264c0e, 0xe9264e71, {0x52}, kLotObjDialogOK);
    // The point y = 37 lies in the strip from 36 to 38 pixels below the lot, where the slab's edge
    // is drawn and neither ground nor border is hit. The click also takes the current item away.
    Mouse(kKWWinMsgLButtonDown, 20, 37);
    Mouse(kKWWinMsgLButtonUp, 20, 37);
    // The rows keep the order in which the foundations are supplied, 0x52 before 0x51; they are
    // not sorted by id as the buildings are.
    EXPECT_EQ(shownRows, (std::vector<std::string>{"0x00000052 Unknown implementation type",
                                                   "0x00000051 Unknown implementation type"}));
    EXPECT_EQ(editor->GetLotFoundationId(), 0x52u);
    EXPECT_EQ(editor->GetCurrentItem(), nullptr);
    EXPECT_TRUE(editor->IsModified());
    // A building's own foundation; a cancelled list changes nothing.
    Objects() = {_LotObjItem(kVYRLotObjectBuilding, 1, 1, 3, 3)};
    Answer(0xe9263d4e, 0xa9264c0e, 0xe9264e71, {0x51}, kLotObjDialogOK);
    // With an object given, the choice goes into that object's value, and no separate foundation
    // object is added.
    EXPECT_TRUE(editor->ChooseFoundation(0, &Objects()[0]));
    EXPECT_EQ(Objects()[0].value, 0x51u);
    Answer(0xe9263d4e, 0xa9264c0e, 0xe9264e71, {0x52}, 0);
    EXPECT_FALSE(editor->ChooseFoundation(0x51, &Objects()[0]));
    EXPECT_EQ(Objects()[0].value, 0x51u);
}

TEST_F(LotObjects, TheRetainingWallsListShowsTheLotsWallsAndTakesTheChosenOnes)
{
    // The two lists differ on purpose: the rows follow wallList, so 0xa3 comes first and 0xa1,
    // which the lot already has, is in the second row.
    buildings.walls = {0xa1, 0xa2, 0xa3};
    buildings.wallList = {0xa3, 0xa1, 0xa2};
    Open(2, 2);
    lot->GetRetainingWalls() = {0xa1};
    std::vector<std::string> preselected;
    // Answer is not used here because the hook has to see which rows the editor selected before it
    // adds one of its own.
    KWWinGrid* grid = Dialog(0xe9263d4e, 0xa9264c0e, 0xe9264e71);
    onOtherModal = [&](cIKWWin*) -> Sint32
    {
        for (Sint32 row = 0; row < 3; ++row)
        {
            cPXString id, name;
            grid->GetCellText(0, row, id);
            grid->GetCellText(1, row, name);
            preselected.push_back(std::string(id.ToChar()) + " " + name.ToChar() +
                                  (grid->IsSelected(0, row) ? " *" : ""));
        }
        // Adds 0xa3 to the selected 0xa1. Both come back, so the lot's walls are replaced by the
        // whole selection and not by the new row alone. They are sorted before the comparison so
        // that their order does not matter.
        grid->SetCellSelected(0, 0, true);
        return kLotObjDialogOK;
    };
    editor->SetModified(false);
    editor->SetRetainingWalls();
    // No exemplars of the walls: their names fall back.
    EXPECT_EQ(preselected, (std::vector<std::string>{"0x000000a3 unknown", "0x000000a1 unknown *",
                                                     "0x000000a2 unknown"}));
    std::vector<Uint32> walls = lot->GetRetainingWalls();
    std::sort(walls.begin(), walls.end());
    EXPECT_EQ(walls, (std::vector<Uint32>{0xa1, 0xa3}));
    EXPECT_TRUE(editor->IsModified());
}

TEST_F(LotObjects, TheFenceMenuOffersItsThreeRowsOnABorderWithNoMode)
{
    Open(2, 2);
    std::vector<std::string> rows;
    Sint32 pick = 0;
    onOtherModal = [&](cIKWWin* window) -> Sint32
    {
        auto* list = dynamic_cast<cVYRPopupListWin*>(window);
        if (!list)
            return -1;
        rows.clear();
        for (Sint32 row = 0; row < 3; ++row)
        {
            cPXString text;
            list->GetCellText(0, row, text);
            rows.push_back(text.ToChar());
        }
        return pick;
    };
    // The point lies on the border between the two cells. Row 0 is picked and gives the first
    // message box.
    Mouse(kKWWinMsgRButtonDown, 16, 8);
    EXPECT_EQ(rows, (std::vector<std::string>{"Set Fence Type...", "---", "Help... (F1)"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Sorry, the fence options menu isn't implemented yet and won't be "
                             "implemented until fence functionality is in place.");
    // The count of boxes runs on from the one above. The separator and a dismissed list add
    // nothing; row 2, the help, adds one.
    const struct
    {
        Sint32 pick;
        size_t boxes;
    } picks[] = {{1, 1}, {-1, 1}, {2, 2}};
    for (const auto& p : picks)
    {
        pick = p.pick;
        editor->ShowFenceMenu(16, 8);
        EXPECT_EQ(boxes.size(), p.boxes) << p.pick;
    }
    EXPECT_EQ(boxes.back().caption, "Help System");
    // In a placement mode the right button opens nothing.
    rows.clear();
    editor->BeginEditingFences();
    Mouse(kKWWinMsgRButtonDown, 16, 8);
    EXPECT_TRUE(rows.empty());
}

namespace
{

// The flora the city knows: its families and its types.
class cLotObjFlora final : public cStandIn<cFloraSimulatorDefaults>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Answers for the simulator's own interface only and counts the reference it hands out;
        // anything else is refused and out is left as it was.
        if (iid != kVYRFloraSimulatorIID)
            return false;
        *out = static_cast<cIVYRFloraSimulator*>(this);
        AddRef();
        return true;
    }
    bool IsFlora(Uint32) const override { return false; }
    bool IsFloraOrFamily(Uint32) const override { return false; }
    bool GetFloraRadius(Uint32, Float32&) const override { return false; }
    void GetFloraForId(Uint32, std::vector<Uint32>&) const override {}
    Sint64 GetFloraDemolitionCost(cIVYROccupant*) const override { return 0; }
    void GetFloraTypeIDs(std::vector<Uint32>& out) const override { out = types; }
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override { out = families; }
    // What the two list methods hand out. The other queries answer no, so flora in these tests has
    // no radius and no members.
    std::vector<Uint32> types, families;
};

} // namespace

TEST_F(LotObjects, FOpensTheFloraChooserAndAFloraIsPlacedByItsCentre)
{
    Open(2, 2);
    cLotObjFlora flora;
    flora.families = {0x77, 0x78};
    flora.types = {0x76};
    FloraFamilyNames[0x77] = cPXString("Birches");
    // The city keeps a plain pointer to a local, so the entry is erased before the test ends. The
    // name added to the program-wide table is taken out for the same reason as in the buildings
    // test.
    city->others[kVYRSubsystemFloraSimulator] = &flora;
    Answer(0x89404462, 0x89264bfa, 0x69433083, {0x76}, kLotObjDialogOK);
    Key('F');
    EXPECT_EQ(shownRows, (std::vector<std::string>{"0x00000076 <Flora>", "0x00000077 Birches",
                                                   "0x00000078 <Flora>"}));
    EXPECT_EQ(editor->GetMode(), 2u);
    EXPECT_EQ(editor->GetPendingIds(), std::vector<Uint32>{0x76});
    // The point x = 32 is on the lot's edge. The centre is brought in to 31.95, and the rectangle
    // may stand out beyond it.
    editor->PlaceItem(32, 10);
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0].type, kVYRLotObjectFlora);
    EXPECT_NEAR(Objects()[0].x, 31.95f, 1e-4);
    city->others.erase(kVYRSubsystemFloraSimulator);
    FloraFamilyNames.erase(0x77);
}

namespace
{

} // namespace

// The dialogs as the data set's layout scripts make them: their windows with the ids the editor
// asks for, and their buttons ending the run.
TEST_F(LotObjects, TheDataSetsDialogLayoutsHaveTheirControlsAndTheirButtonsEndTheRun)
{
    Open(2, 2);
    // The layout reader makes its windows through the global factory, so the factory is set before
    // the reader starts.
    cToolkitTestCOM com;
    cIKWCOM* comBefore = KWGetCOM();
    KWSetCOM(&com);
    const cKWRefPtr<cKWWinLayoutService> reader(new cKWWinLayoutService());
    ASSERT_TRUE(reader->Init());
    reader->SetParentWindow(manager->GetMainWindow());
    // Each row ties a layout file to the pair of ids the editor asks for and to the controls it
    // needs inside. An id changed on one side only, in the script or in the editor, fails here by
    // the file's name.
    const struct
    {
        const char* file;
        Uint32 instance, window;
        std::vector<Uint32> children;
    } dialogs[] = {
        {"lot-input.txt", 0xe9263d4c, 0xc9264be2, {0x89264d48, 0x42b7c356}},
        {"lot-list-dialog.txt", 0xe9263d4e, 0xa9264c0e, {0xe9264e71, 0x42b7c356}},
        {"lot-buildings.txt", 0xe9263d4f, 0x89264bf9, {0xe9264e71, 0xe9432dd7, 0x42b7c356}},
        {"lot-flora.txt", 0x89404462, 0x89264bfa, {0x69433083, 0x69433011, 0x42b7c356}},
        {"lot-props.txt", 0x697cef4c, 0x097cefb0, {0x097cefb1, 0x097cefb2, 0x42b7c356}},
        {"lot-textures.txt", 0x6987b3f7, 0x6987b3f8, {0x6987b3f9, 0x6987b3fa, 0x42b7c356}},
        // Its combo boxes need a font, which this test's toolkit has none of.
        {"lot-size.txt", 0xe9263de5, 0x8926eebe, {0x42b7c356}},
    };
    std::vector<cKWRefPtr<cIKWWinLayoutDocument>> documents;
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.file);
        std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/layouts/" + d.file);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        cKWRefPtr<cIKWWinLayoutDocument> document;
        document.Attach(reader->ParseLayoutText(cPXString(text.c_str())));
        ASSERT_TRUE(document);
        cIKWWin* window = document->GetWindowByWindowId(d.window);
        ASSERT_TRUE(window);
        for (const Uint32 child : d.children)
            EXPECT_TRUE(window->FindWindowByID(child)) << std::hex << child;
        // The reader has put the window under the main window. It is taken out again so that it is
        // only registered with the layouts, and the editor adds it when it runs the dialog.
        manager->GetMainWindow()->RemoveChild(window);
        layouts->windows[{d.instance, d.window}] = window;
        // The document is kept until the end, because the registered window came from it.
        documents.push_back(document);
    }
    // The name dialog's OK button ends the run with its id.
    onOtherModal = [this](cIKWWin* window) -> Sint32
    {
        cKWRefPtr<cIKWWinTextEdit> field;
        window->FindWindowByIDAs(0x89264d48, kKWWinTextEditIID, field.AsPPVoid());
        if (field)
            field->SetTextString(cPXString("Corner Yard"), false);
        manager->inputs.clear();
        // The click carries the OK button's id, and the dialog made from the script has to turn it
        // into the end of the run. If it did not, SetLotName would return false.
        window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x42b7c356, 0});
        return PostedModalResult(-5);
    };
    EXPECT_TRUE(editor->SetLotName());
    cPXString name;
    lot->GetName(name);
    EXPECT_STREQ(name.ToChar(), "Corner Yard");
    // Cancel ends a chooser without a mode change.
    buildings.families = {0x300};
    onOtherModal = [this](cIKWWin* window) -> Sint32
    {
        manager->inputs.clear();
        window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x42b7c357, 0});
        return PostedModalResult(-5);
    };
    // Escape makes sure that no mode is on, so that the mode 0 after the cancelled chooser means
    // something.
    editor->OnKeyDown(0x1b, 0);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 0u);
    onOtherModal = nullptr;
    // Taken down from the inside out: the windows, then the documents they came from, then the
    // reader, and last the factory. The factory is a local, so the global must be set back before
    // it goes.
    for (auto& [key, window] : layouts->windows)
        if (window)
            window->Shutdown();
    layouts->windows.clear();
    documents.clear();
    reader->Shutdown();
    KWSetCOM(comBefore);
}

namespace
{

// An editor that notes how it was asked to save instead of saving.
class cLotObjSavingEditor final : public cVYRWinLotConfigurationEditor
{
public:
    // Turns the three arguments into one string, such as "copy success failure", so that a test
    // compares them at a glance. The return of true tells the editor that the save went through,
    // and nothing is written.
    bool SaveLotConfigurationAs(bool copy, bool reportSuccess, bool reportFailure) override
    {
        calls.push_back(std::string(copy ? "copy" : "as") + (reportSuccess ? " success" : "") +
                        (reportFailure ? " failure" : ""));
        return true;
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(LotObjects, TheSaveKeysAskShiftBeforeAltAndF1IsTheHelp)
{
    // Open is not used because it makes the plain editor; the steps it would take are done here
    // with the derived class.
    OpenFolder();
    OpenCity();
    cKWRefPtr<cLotObjSavingEditor> saving(new cLotObjSavingEditor());
    saving->SetWinMgr(manager.get());
    saving->SetArea(20, 20, 420, 380);
    manager->GetMainWindow()->AddChild(saving);
    made.push_back(cKWRefPtr<cIKWWin>(saving.get()));
    ASSERT_TRUE(saving->OpenLotConfiguration({}));
    // Shift is looked at before Alt, so Control with both saves under a new name and does not make
    // a copy. Without Control nothing is saved, but S still counts as handled.
    const struct
    {
        Uint32 modifiers;
        std::vector<std::string> calls;
    } keys[] = {
        {kKWWinModControl | kKWWinModShift | kKWWinModAlt, {"as success failure"}},
        {kKWWinModControl | kKWWinModShift, {"as success failure"}},
        {kKWWinModControl | kKWWinModAlt, {"copy success failure"}},
        // A lot without a key saves as well: through Save, which asks for a file.
        {kKWWinModControl, {"as success failure"}},
        {kKWWinModShift, {}},
        {0, {}},
    };
    for (const auto& k : keys)
    {
        saving->calls.clear();
        EXPECT_TRUE(saving->OnKeyDown('S', k.modifiers));
        EXPECT_EQ(saving->calls, k.calls) << k.modifiers;
    }
    // F1 is the help.
    saving->OnKeyDown(0x70, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Help System");
}

TEST_F(LotObjects, KeysWaitWhileAnObjectIsDraggedAndTheFitFollowsTheView)
{
    // With 7 pixels off each side the plan has 400 by 200 left for 16 units. That is 0.04 units a
    // pixel across and 0.08 down, and the larger is used, since with the smaller the lot would not
    // fit in the height.
    planWidth = 407;
    planHeight = 207;
    Open(1, 1);
    EXPECT_FLOAT_EQ(editor->GetScale(), 0.08f);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 4, 4, 12, 12)};
    // Pixel 100 at 0.08 is 8 units, the middle of the prop, so the press picks it up.
    Mouse(kKWWinMsgLButtonDown, 100, 100);
    ASSERT_TRUE(editor->IsDragging());
    // The reply is Yes, so a Delete that got through during the drag would really remove the prop.
    // Removing or turning it then would pull it out from under the drag, which still refers to it.
    answers = {kLotObjYes};
    Key(0x2e);
    Key(0x21);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0].rotation, 0);
    EXPECT_TRUE(boxes.empty());
    Mouse(kKWWinMsgLButtonUp, 100, 100);
    Key(0x21);
    EXPECT_EQ(Objects()[0].rotation, 1);
}

namespace
{

using cLotMenuRows = std::vector<std::string>;

const cLotMenuRows kLotMenuSaveRows = {"Save (Control-S)", "Save As... (Control-Shift-S)",
                                       "Save a Copy As... (Control-Alt-S)", "---", "Help... (F1)"};

// The position of a row is the number the tests pick it by: 4 is the lot's name, 14 the network
// node, 17 the fences, 21 the condition and 24 the help, with separators at 3, 9, 18 and 23. A row
// put in the middle shifts the numbers after it.
const cLotMenuRows kLotMenuMainRows = {"Save (Control-S)",
                                       "Save As... (Control-Shift-S)",
                                       "Save a Copy As... (Control-Alt-S)",
                                       "---",
                                       "Set Lot Name...",
                                       "Set Lot Size...",
                                       "Set Lot Foundation...",
                                       "Set Lot Retaining Walls...",
                                       "Set Lot Compatibilities...",
                                       "---",
                                       "Add New Building... (B)",
                                       "Add New Flora... (F)",
                                       "Add New Prop... (P)",
                                       "Add New Lot Texture... (T)",
                                       "Add New Network Node... (N)",
                                       "Add Water Constraint",
                                       "Add Terrain Constraint",
                                       "Edit Fences... (Control-F)",
                                       "---",
                                       "Go To 3D View (G)",
                                       "Refresh 3D View (R)",
                                       "Cycle Lot Condition (C)",
                                       "Set 3D View Slope...",
                                       "---",
                                       "Help... (F1)"};

} // namespace

// Adds replies to pop-up menus to the editor fixture. Menus and dialogs share the one modal hook:
// Picks wraps the hook that is already set, answers the lists itself and passes other windows on.
// When a command opens both, Answer has to come before Picks or ItemMenu, since Answer replaces
// the whole hook.
class LotMenus : public LotObjects
{
protected:
    // Every pop-up list shown is noted and answered with the next pick (-1 when they run out);
    // other modal runs go to the dialog hook that Answer set.
    void Picks(std::vector<Sint32> next)
    {
        picks = std::move(next);
        menus.clear();
        // A copy of the hook as it is now. Calling Picks again wraps the earlier wrapper, which
        // does no harm: the outermost one takes the lists, and other windows fall through to the
        // dialog hook.
        std::function<Sint32(cIKWWin*)> dialog = onOtherModal;
        onOtherModal = [this, dialog](cIKWWin* window) -> Sint32
        {
            auto* list = dynamic_cast<cVYRPopupListWin*>(window);
            // With no dialog hook set the result is 0, which the editor takes as a cancel.
            if (!list)
                return dialog ? dialog(window) : 0;
            cLotMenuRows rows;
            KWRect used;
            if (list->GetUsedExtent(used))
                for (Sint32 row = used.top; row <= used.bottom; ++row)
                {
                    cPXString text;
                    list->GetCellText(0, row, text);
                    rows.push_back(text.ToChar());
                }
            menus.push_back(rows);
            // Running out means dismissing, so a submenu that a test did not expect closes without
            // effect but is still counted in menus.
            if (picks.empty())
                return -1;
            const Sint32 pick = picks.front();
            picks.erase(picks.begin());
            return pick;
        };
    }
    void ItemMenu(cVYRLotObject& object, std::vector<Sint32> next)
    {
        Picks(std::move(next));
        editor->ShowItemMenu(8, 8, &object);
    }
    // Used up from the front. A test that finds it empty afterwards knows that every menu it
    // planned for was really shown.
    std::vector<Sint32> picks;
    std::vector<cLotMenuRows> menus;
};

TEST_F(LotMenus, TheRightButtonOpensTheMenuOfWhatLiesUnderThePointer)
{
    Open(2, 2);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 6, 6, 12, 12)};
    // The rows show that the menu depends on the hit: outside the plan the save menu, the ground
    // the main menu, the strip at 36 the foundation menu, an object its own. The last row leaves
    // the texts empty and only its number of rows is checked, after the loop.
    const struct
    {
        Sint32 x, y;
        cLotMenuRows rows;
    } clicks[] = {
        // Left of the plan, in the editor's frame.
        {-4, 20, kLotMenuSaveRows},
        {20, 20, kLotMenuMainRows},
        {36, 20, {"Set Lot Foundation...", "Delete Lot Foundation", "---", "Help... (F1)"}},
        {8, 8, {}},
    };
    for (const auto& click : clicks)
    {
        Picks({-1});
        Mouse(kKWWinMsgRButtonDown, click.x, click.y);
        ASSERT_EQ(menus.size(), 1u) << click.x << "," << click.y;
        if (!click.rows.empty())
            EXPECT_EQ(menus[0], click.rows) << click.x << "," << click.y;
        EXPECT_EQ(manager->GetFocus(), editor.get());
    }
    EXPECT_EQ(menus[0].size(), 12u) << "the prop's menu";
    EXPECT_EQ(std::count(kLotMenuMainRows.begin(), kLotMenuMainRows.end(), "---"), 4);
    // In a mode the plan opens no menu.
    editor->BeginPlacingNetworkNodes();
    Picks({-1});
    Mouse(kKWWinMsgRButtonDown, 20, 20);
    EXPECT_TRUE(menus.empty());
}

TEST_F(LotMenus, MainAndSaveMenuRowsRunTheirCommandsAndSeparatorsNothing)
{
    Open(2, 2);
    // The last column says whether the condition should change, not its value. The other columns
    // are the mode after the command and the number of boxes. Rows 3 and 18 are separators, and -1
    // is a dismissed menu.
    const struct
    {
        Sint32 pick;
        Uint32 mode;
        size_t boxes;
        Uint8 condition;
    } rows[] = {
        {14, 4, 0, 0}, {15, 6, 0, 0}, {16, 7, 0, 0}, {17, 8, 0, 0}, {21, 0, 0, 1},
        {24, 0, 1, 0}, {3, 0, 0, 0},  {18, 0, 0, 0}, {-1, 0, 0, 0},
    };
    for (const auto& row : rows)
    {
        boxes.clear();
        // Each row starts with no mode, otherwise the mode entered by the row before would stay on
        // and the expected 0 would fail.
        editor->OnKeyDown(0x1b, 0);
        const Uint8 before = editor->GetLotCondition();
        Picks({row.pick});
        editor->ShowMainMenu(20, 20);
        EXPECT_EQ(editor->GetMode(), row.mode) << row.pick;
        EXPECT_EQ(boxes.size(), row.boxes) << row.pick;
        EXPECT_EQ(editor->GetLotCondition() != before, row.condition != 0) << row.pick;
        if (!boxes.empty())
            EXPECT_EQ(boxes[0].caption, "Help System") << row.pick;
    }
    // A mode already on stays as it is.
    editor->BeginEditingFences();
    Picks({17});
    editor->ShowMainMenu(20, 20);
    EXPECT_EQ(editor->GetMode(), 8u);

    for (const auto& [pick, shown] : {std::pair{4, size_t{1}}, {3, size_t{0}}, {-1, size_t{0}}})
    {
        boxes.clear();
        Picks({pick});
        editor->ShowSaveMenu(5, 50);
        EXPECT_EQ(menus.size(), 1u);
        EXPECT_EQ(boxes.size(), shown) << pick;
    }
}

TEST_F(LotMenus, DeletingTheLotFoundationAsksOnlyWhenThereIsOneAndNoKeepsIt)
{
    Open(2, 2);
    // Row 1 deletes the foundation. With none on the lot the command ends before the question and
    // leaves the lot unmarked.
    Picks({1});
    editor->ShowLotFoundationMenu(36, 20);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(editor->IsModified());

    editor->SetLotFoundation(0x52, true);
    editor->SetModified(false);
    answers = {kKWWinMsgBoxIDNo};
    Picks({1});
    editor->ShowLotFoundationMenu(36, 20);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to remove the lot foundation?");
    EXPECT_EQ(editor->GetLotFoundationId(), 0x52u);
    EXPECT_FALSE(editor->IsModified());

    answers = {kKWWinMsgBoxIDYes};
    Picks({1});
    editor->ShowLotFoundationMenu(36, 20);
    EXPECT_EQ(editor->GetLotFoundationId(), 0u);
    // The foundation was the only object, so an empty list shows that it was removed and not just
    // given the id 0.
    EXPECT_TRUE(Objects().empty());
    EXPECT_TRUE(editor->IsModified());
}

TEST_F(LotMenus, EachKindOfObjectHasItsRowsWithTheCurrentDetailMarked)
{
    Open(2, 2);
    // Bit 0x01 of the flags makes an object optional, and 0x10 and 0x20 are the detail from which
    // it shows: neither is low, 0x10 medium, 0x20 high. With both set, 0x30, no row is marked as
    // current. The ids mean different things by kind: families, textures, a docking flag, or for a
    // node its type, minimal edges, maximal edges and path.
    auto item = [](Uint8 kind, Uint8 flags, std::vector<Uint32> ids)
    {
        cVYRLotObject object = _LotObjItem(kind, 6, 6, 12, 12);
        object.flags = flags;
        object.ids = std::move(ids);
        return object;
    };
    const struct
    {
        const char* what;
        cVYRLotObject object;
        cLotMenuRows rows;
    } kinds[] = {
        {"building",
         item(kVYRLotObjectBuilding, 0, {0x200}),
         {"Set Building Family(s)...", "Set Building Foundation...", "Delete Building Foundation",
          "Set Building Rotation... (PageUp/PageDn)", "Duplicate Building (Control-D)",
          "Delete Building (Del)", "---", "Help... (F1)"}},
        {"optional prop shown from medium detail",
         item(kVYRLotObjectProp, 0x11, {0x10}),
         {"Set Prop Family(s)...", "Set Prop Rotation... (PageUp/PageDn)",
          "Set Prop Elevation... (<spacebar-arrow>)", "Set Prop to Mandatory",
          "Duplicate Prop (Control-D)", "Delete Prop (Del)", "---", "Enable in Low City Detail",
          "Enable in Medium City Detail <-- Current", "Enable in High City Detail", "---",
          "Help... (F1)"}},
        {"lot texture with both detail bits",
         item(kVYRLotObjectLotTexture, 0x30, {0x2000}),
         {"Set Lot Texture(s)...", "Set Lot Texture Rotation... (PageUp/PageDn)",
          "Set Lot Texture Mirroring (M)", "Duplicate Lot Texture (Control-D)",
          "Delete Lot Texture (Del)", "---", "Enable in Low City Detail",
          "Enable in Medium City Detail", "Enable in High City Detail", "---", "Help... (F1)"}},
        {"foundation", item(kVYRLotObjectFoundation, 0, {}), {"---", "Help... (F1)"}},
        {"flora shown from low detail",
         item(kVYRLotObjectFlora, 0, {0x30}),
         {"Set Flora Family(s)...", "Duplicate Flora (Control-D)", "Delete Flora (Del)", "---",
          "Enable in Low City Detail <-- Current", "Enable in Medium City Detail",
          "Enable in High City Detail", "---", "Help... (F1)"}},
        {"water constraint without ids",
         item(kVYRLotObjectWaterConstraint, 0, {}),
         {"---", "Docking constraint off"}},
        {"docking water constraint",
         item(kVYRLotObjectWaterConstraint, 0, {7}),
         {"---", "Docking constraint on"}},
        {"network node of three ids",
         item(kVYRLotObjectNetworkNode, 0, {2, 0x200, 0x02020202}),
         {"Delete Network Node (Del)", "Change Network Type [Highway]...",
          "Change Minimal Edges [00000200]...", "Change Maximal Edges [02020202]...",
          "Set path [00000000]...", "---", "Help... (F1)"}},
        // The data set names 13 networks; a type past them shows its number.
        {"network node of an unnamed type",
         item(kVYRLotObjectNetworkNode, 0, {13, 0xFFFFFFFF, 0, 0x80000001}),
         {"Delete Network Node (Del)", "Change Network Type [13]...",
          "Change Minimal Edges [ffffffff]...", "Change Maximal Edges [00000000]...",
          "Set path [80000001]...", "---", "Help... (F1)"}},
    };
    // The menu is dismissed at once, so only its text is tested. A node with three ids shows its
    // path as 00000000, which means the menu has to cope with a list shorter than four.
    for (const auto& kind : kinds)
    {
        Objects() = {kind.object};
        ItemMenu(Objects()[0], {-1});
        ASSERT_EQ(menus.size(), 1u) << kind.what;
        EXPECT_EQ(menus[0], kind.rows) << kind.what;
    }
    Objects() = {item(kVYRLotObjectTerrainConstraint, 0, {})};
    // A pick is supplied although no menu should come, so that one shown by mistake would be noted
    // in menus.
    ItemMenu(Objects()[0], {0});
    EXPECT_TRUE(menus.empty()) << "a terrain constraint has no menu";
}

TEST_F(LotMenus, DirectTogglesChangeOnlyTheObject)
{
    Open(2, 2);
    cVYRLotObject prop = _LotObjItem(kVYRLotObjectProp, 6, 6, 12, 12);
    prop.ids = {0x10};
    cVYRLotObject water = _LotObjItem(kVYRLotObjectWaterConstraint, 6, 6, 12, 12);
    cVYRLotObject node = _LotObjItem(kVYRLotObjectNetworkNode, 6, 6, 12, 12);
    node.ids = {2, 0x200, 0x202};
    cVYRLotObject shortNode = node;
    shortNode.ids = {};
    // The picks are row numbers, the first in the object's menu and the second in the submenu. For
    // the prop, row 3 flips bit 0x01 and rows 7 to 9 replace the two detail bits: 0x21 set to low
    // becomes 0x01 and 0x30 set to high becomes 0x20. Ids are padded with zeros only up to the one
    // written: maximal edges on an empty list make three, the type just one.
    const struct
    {
        const char* what;
        cVYRLotObject object;
        Uint8 flags;
        std::vector<Sint32> picks;
        Uint8 flagsAfter;
        std::vector<Uint32> idsAfter;
    } toggles[] = {
        {"mandatory keeps the detail", prop, 0x11, {3}, 0x10, {0x10}},
        {"optional", prop, 0x20, {3}, 0x21, {0x10}},
        {"low keeps optional", prop, 0x21, {7}, 0x01, {0x10}},
        {"medium", prop, 0x00, {8}, 0x10, {0x10}},
        {"high from both bits", prop, 0x30, {9}, 0x20, {0x10}},
        {"docking on from no ids", water, 0, {1}, 0, {1}},
        {"minimal edges", node, 0, {2, 19}, 0, {2, 0x00020402, 0x202}},
        {"maximal edges", node, 0, {3, 0}, 0, {2, 0x200, 0}},
        {"oops", node, 0, {3, 21}, 0, {2, 0x200, 0x202}},
        {"edge separator", node, 0, {2, 20}, 0, {2, 0x200, 0x202}},
        {"network type", node, 0, {1, 12}, 0, {12, 0x200, 0x202}},
        {"uncertain", node, 0, {1, 14}, 0, {2, 0x200, 0x202}},
        {"short ids padded", shortNode, 0, {3, 15}, 0, {0, 0, 0x02020202}},
        {"type of no ids", shortNode, 0, {1, 0}, 0, {0}},
    };
    for (const auto& toggle : toggles)
    {
        cVYRLotObject object = toggle.object;
        object.flags = toggle.flags;
        Objects() = {object};
        editor->SetModified(false);
        ItemMenu(Objects()[0], toggle.picks);
        // Both menus were shown and answered; a submenu that never opened would leave its pick
        // behind.
        EXPECT_TRUE(picks.empty()) << toggle.what;
        EXPECT_EQ(Objects()[0].flags, toggle.flagsAfter) << toggle.what;
        EXPECT_EQ(Objects()[0].ids, toggle.idsAfter) << toggle.what;
        // These toggles change the object without marking the lot as modified, unlike the commands
        // in the next test.
        EXPECT_FALSE(editor->IsModified()) << toggle.what;
    }
    // The docking flag goes back off.
    Objects()[0] = water;
    // A first id other than 0 means docking is on, so 5 counts as on and is switched to 0 and not
    // to 4.
    Objects()[0].ids = {5};
    ItemMenu(Objects()[0], {1});
    EXPECT_EQ(Objects()[0].ids, std::vector<Uint32>{0});
    // The edge rows show the table's values and names.
    Objects()[0] = node;
    ItemMenu(Objects()[0], {2, -1});
    ASSERT_EQ(menus.size(), 2u);
    // Twenty edge values, a separator and the row that changes nothing. The submenu for the type
    // has its 13 names, a separator and a last row without effect, 15 in all. The values picked
    // above, 12, 15 and 19, are positions in these lists.
    ASSERT_EQ(menus[1].size(), 22u);
    EXPECT_EQ(menus[1][0], "00000000: parking lot");
    EXPECT_EQ(menus[1][16], "02040200: NS west side (ave/hwy)");
    EXPECT_EQ(menus[1][19], "00020402: EW south side (ave/hwy)");
    EXPECT_EQ(menus[1][21], "Oops");
    ItemMenu(Objects()[0], {1, -1});
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_EQ(menus[1].size(), 15u);
    EXPECT_EQ(menus[1][0], "Set network type to \"Road\"");
    EXPECT_EQ(menus[1][12], "Set network type to \"GroundHighway\"");
    EXPECT_EQ(menus[1][14], "Uncertain, try again later");
}

TEST_F(LotMenus, ItemCommandsChangeTheObjectAndMarkTheLot)
{
    Open(2, 2);
    // A building's own foundation goes without a question.
    cVYRLotObject building = _LotObjItem(kVYRLotObjectBuilding, 6, 6, 12, 12);
    building.ids = {0x200};
    building.value = 0x51;
    Objects() = {building};
    // Row 2 sets the building's own foundation back to 0. The lot's foundation, removed from its
    // own menu, does ask first.
    ItemMenu(Objects()[0], {2});
    EXPECT_EQ(Objects()[0].value, 0u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(editor->IsModified());

    editor->SetModified(false);
    ItemMenu(Objects()[0], {3});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "To set the rotation, use the \"page up\" and \"page down\" keys.");
    EXPECT_FALSE(editor->IsModified());
    cVYRLotObject prop = _LotObjItem(kVYRLotObjectProp, 6, 6, 12, 12);
    prop.ids = {0x10};
    Objects().push_back(prop);
    boxes.clear();
    ItemMenu(Objects()[1], {2});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "To set the elevation, hold the spacebar while using the up and down arrow keys.");
    // The prop's menu has 12 rows, so its help is row 11, while the building's is row 7.
    ItemMenu(Objects()[1], {11});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "Help System");
    EXPECT_FALSE(editor->IsModified());
    // Leaves only the building, so that the copy made next brings the list to exactly two.
    Objects().pop_back();
    ItemMenu(Objects()[0], {4});
    EXPECT_EQ(Objects().size(), 2u);
    // Delete asks first: No keeps it, Yes takes it.
    answers = {kKWWinMsgBoxIDNo};
    editor->SetModified(false);
    ItemMenu(Objects()[0], {5});
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_FALSE(editor->IsModified());
    answers = {kKWWinMsgBoxIDYes};
    ItemMenu(Objects()[0], {5});
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(editor->IsModified());

    // New families: the footprint is at least 4 by 4 about the object's position.
    buildings.families = {0x300};
    buildings.known = {0x300};
    Objects() = {building};
    // The position is moved away from the middle of the old rectangle, 6 to 12, to show which of
    // the two the new footprint is built on. It comes out as 10 ± 2 and 20 ± 2, so it is the
    // position.
    Objects()[0].x = 10;
    Objects()[0].z = 20;
    // Set before ItemMenu, which wraps this hook: the menu's pick opens the chooser, and the
    // chooser is then answered from here.
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300}, kLotObjDialogOK);
    editor->SetModified(false);
    ItemMenu(Objects()[0], {0});
    EXPECT_EQ(Objects()[0].ids, std::vector<Uint32>{0x300});
    EXPECT_EQ(shownRows.size(), 1u);
    EXPECT_FLOAT_EQ(Objects()[0].maxX, 12.0f);
    EXPECT_FLOAT_EQ(Objects()[0].maxZ, 22.0f);
    EXPECT_FLOAT_EQ(Objects()[0].minX, 8.0f);
    EXPECT_FLOAT_EQ(Objects()[0].minZ, 18.0f);
    EXPECT_TRUE(editor->IsModified());
    // Cancelled, nothing changes.
    Objects()[0].ids = {0x200};
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300}, 0);
    editor->SetModified(false);
    ItemMenu(Objects()[0], {0});
    EXPECT_EQ(Objects()[0].ids, std::vector<Uint32>{0x200});
    EXPECT_FALSE(editor->IsModified());
}

TEST_F(LotMenus, NewTexturesTakeSixteenUnitsAboutTheTexturesPosition)
{
    Open(2, 2);
    for (const char* name : {"00002000", "00011000"})
        std::ofstream(root / "lots" / (std::string(name) + "0986135e.png")) << "x";
    segment->AddTypeRule(0x7ab50e44, cPXString("png"));
    segment->ScanFolder();
    // The texture's position is (100, 60), far off the 32 units of the lot. The new footprint of
    // 16 by 16 is laid about it, 92 to 108 and 52 to 68, and is not pulled inside as it would be
    // when placing or moving.
    cVYRLotObject texture = _LotObjItem(kVYRLotObjectLotTexture, 99, 59, 101, 61);
    texture.ids = {0x11000};
    Objects() = {texture};
    // Only 0x2000 is picked here; 0x11000 is in the result because the editor had already selected
    // it in the list. It comes first because the rows go by the fourth hex digit, 1 before 2.
    Answer(0x6987b3f7, 0x6987b3f8, 0x6987b3f9, {0x2000}, kLotObjDialogOK);
    ItemMenu(Objects()[0], {0});
    // The object's own texture shows selected and stays chosen.
    EXPECT_EQ(Objects()[0].ids, (std::vector<Uint32>{0x11000, 0x2000}));
    EXPECT_FLOAT_EQ(Objects()[0].maxX, 108.0f);
    EXPECT_FLOAT_EQ(Objects()[0].maxZ, 68.0f);
    EXPECT_FLOAT_EQ(Objects()[0].minX, 92.0f);
    EXPECT_FLOAT_EQ(Objects()[0].minZ, 52.0f);
    EXPECT_TRUE(editor->IsModified());
    // Mirroring runs the item command.
    const Uint8 mirrored = Objects()[0].topFlag;
    ItemMenu(Objects()[0], {2});
    EXPECT_NE(Objects()[0].topFlag, mirrored);
}

namespace
{

// A cursor file of two colours, 32 by 32, its hot spot at (spot, spot); all of it opaque.
std::string _LotObjCursorFile(Uint8 spot)
{
    std::string bytes;
    // Writes the low byte first, as the format wants it. The value must fit in 16 bits, since the
    // second byte takes whatever is left after the shift.
    const auto put16 = [&](Uint32 v)
    {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    const auto put32 = [&](Uint32 v)
    {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    // The file's header: a reserved 0, type 2 for a cursor where an icon has 1, and one image.
    put16(0);
    put16(2);
    put16(1);
    bytes += std::string{32, 32, 2, 0};
    // In a cursor file these two fields hold the hot spot. It is the only thing that differs
    // between the files made here, so a loaded cursor can be told by it.
    put16(spot);
    put16(spot);
    // The size of the image data: 40 bytes of bitmap header, 8 for two palette entries and 256 for
    // two masks of 32 rows at 4 bytes each. The 22 after it is where the data starts, past the 6
    // bytes of file header and the 16 of this entry.
    put32(40 + 8 + 256);
    put32(22);
    put32(40);
    put32(32);
    // Twice the cursor's height, because the colour and the transparency masks are stored one
    // after the other as a single image.
    put32(64);
    put16(1);
    put16(1);
    // The last 24 bytes of the 40-byte bitmap header.
    for (int i = 0; i < 6; ++i)
        put32(0);
    bytes += std::string(8, '\0');
    // Both masks are zero. In the transparency mask a 0 bit means the pixel is drawn, which makes
    // the whole square opaque.
    bytes += std::string(256, '\0');
    return bytes;
}

} // namespace

// The editor loads the seven cursors of its modes when it starts and shows the one of each mode
// it enters: the constraints share the prop cursor, Escape goes back to the first. Without the
// records no cursor is held and the toolkit's arrow shows.
TEST_F(LotObjects, EachEditingModeShowsItsCursor)
{
    cKWCOM com;
    cIKWCOM* comBefore = KWGetCOM();
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    // Cursors drawn by the graphics system, which keep their pictures.
    graphics->HideSystemCursor(true);
    OpenFolder();
    // The file at index i gets the hot spot i + 1, so the position in this list is the number the
    // checks below see. The values start at 1 because 0 is kept for no cursor.
    const Uint32 instances[] = {0x4a5cdc3f, 0x4a5cdc3a, 0x4a5cdc3c, 0x4a5cdc3e,
                                0x4a5cdc40, 0x4a5cdc3d, 0x4a5cdc3b};
    for (Uint8 i = 0; i < std::size(instances); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%08x46a006b0.cur", instances[i]);
        std::ofstream(root / "lots" / name, std::ios::binary) << _LotObjCursorFile(i + 1);
    }
    segment->AddTypeRule(0xaa5c3144, cPXString("cur"));
    segment->ScanFolder();
    OpenCity();
    editor = MakeEditor();
    manager->GetMainWindow()->AddChild(editor);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    const auto spot = [](cIKWCursor* cursor) -> int
    {
        if (!cursor)
            return 0;
        Sint16 x = 0, y = 0;
        cursor->GetHotspot(x, y);
        return x;
    };
    EXPECT_EQ(spot(editor->GetCursor()), 1) << "the first cursor from the start";
    // Indexed by mode, 0 to 8. Modes 6 and 7 give 4, the cursor of mode 3, so nine modes share
    // seven cursors. One past the last mode gives null and not the cursor of another mode.
    const int modeCursors[] = {1, 2, 3, 4, 5, 6, 4, 4, 7};
    for (Uint32 mode = 0; mode < std::size(modeCursors); ++mode)
        EXPECT_EQ(spot(editor->GetModeCursor(mode)), modeCursors[mode]) << mode;
    EXPECT_EQ(editor->GetModeCursor(9), nullptr);

    editor->OnKeyDown('F', kKWWinModShift);
    EXPECT_EQ(editor->GetMode(), 8u);
    EXPECT_EQ(spot(editor->GetCursor()), 7);
    editor->OnKeyDown(0x1b, 0);
    EXPECT_EQ(spot(editor->GetCursor()), 1);
    editor->SetConstraintMode(7);
    EXPECT_EQ(spot(editor->GetCursor()), 4);
    editor->BeginPlacingNetworkNodes();
    EXPECT_EQ(spot(editor->GetCursor()), 5);

    // An editor that finds no cursor records holds none.
    for (const Uint32 instance : instances)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%08x46a006b0.cur", instance);
        std::filesystem::remove(root / "lots" / name);
    }
    // Scanning again makes the folder forget the removed files; the editor made after it then
    // finds no records.
    segment->ScanFolder();
    cKWRefPtr<cVYRWinLotConfigurationEditor> bare = MakeEditor();
    manager->GetMainWindow()->AddChild(bare);
    EXPECT_EQ(bare->GetCursor(), nullptr);
    EXPECT_EQ(bare->GetModeCursor(0), nullptr);
    // Both editors let go of their cursors before the factory is set back, since it is a local of
    // this test and ends before TearDown would release them.
    bare.Reset();
    editor.Reset();
    graphics->HideSystemCursor(false);
    KWSetCOM(comBefore);
}

// The kinds' names, lower case and capitalised; a family is named by the family names, else by
// at most eight of its members, else "<Family>".
TEST_F(LotObjects, KindsAndFamiliesAreNamedAsTheListsShowThem)
{
    Open(1, 1);
    // The index is the object's type. Types 5, 6 and 8 have no name of their own and read as
    // unknown instead of failing.
    const char* const lower[] = {"building", "prop",    "lot texture", "foundation", "flora",
                                 "unknown",  "unknown", "network",     "unknown"};
    const char* const capital[] = {"Building", "Prop",    "Lot texture", "Foundation", "Flora",
                                   "Unknown",  "Unknown", "Network",     "Unknown"};
    for (Uint8 kind = 0; kind < std::size(lower); ++kind)
    {
        cVYRLotObject object;
        object.type = kind;
        cPXString name;
        cVYRWinLotConfigurationEditor::GetKindName(object, name, false);
        EXPECT_STREQ(name.c_str(), lower[kind]) << int(kind);
        cVYRWinLotConfigurationEditor::GetKindName(object, name, true);
        EXPECT_STREQ(name.c_str(), capital[kind]) << int(kind);
    }

    const std::string one = "<Building>";
    const auto members = [&](int count)
    {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? ", " : "") + one;
        return list;
    };
    // Nine members against eight, either side of the limit: nine are cut to eight labels followed
    // by ", ...", while exactly eight are listed without it. The members all have the same
    // fallback label, so only their number matters.
    buildings.members[0x51] = std::vector<Uint32>(9, 0x501);
    buildings.members[0x52] = std::vector<Uint32>(8, 0x501);
    buildings.members[0x53] = {0x501};
    BuildingFamilyNames[0x54] = cPXString("Row houses");
    const struct
    {
        Uint32 family;
        std::string label;
    } cases[] = {
        {0x51, members(8) + ", ..."}, {0x52, members(8)}, {0x53, one},
        {0x54, "Row houses"},         {0x55, "<Family>"},
    };
    for (const auto& c : cases)
    {
        cPXString label;
        editor->GetBuildingFamilyLabel(c.family, label);
        EXPECT_EQ(std::string(label.c_str()), c.label) << std::hex << c.family;
    }
    BuildingFamilyNames.erase(0x54);
    cPXString flora;
    editor->GetFloraFamilyLabel(0x77, flora);
    EXPECT_STREQ(flora.c_str(), "<Flora>");
    cPXString prop;
    editor->GetPropLabel(0x88, prop);
    EXPECT_STREQ(prop.c_str(), "<Prop>") << "no prop manager";
}
