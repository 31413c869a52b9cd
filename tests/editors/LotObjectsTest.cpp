#include "app/cVYRPopupListWin.h"
#include "city/cVYRLotObject.h"
#include "tests/editors/LotEditorFixture.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/PXNumbers.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

namespace
{

constexpr Uint32 kLotObjYes = kKWWinMsgBoxIDYes;
constexpr Uint32 kLotObjNo = kKWWinMsgBoxIDNo;
constexpr Sint32 kLotObjDialogOK = 0x42b7c356;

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
    void Open(Uint8 sizeX, Uint8 sizeZ)
    {
        OpenFolder();
        OpenCity();
        planWidth = 39;
        planHeight = 39;
        editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration({}));
        editor->SetLotSize(sizeX, sizeZ, false);
        lot = editor->GetLotConfiguration();
        ASSERT_TRUE(lot);
        lot->GetObjects().clear();
        editor->SetCurrentItem(nullptr);
    }
    void TearDown() override
    {
        onOtherModal = nullptr;
        firstImage.Reset();
        editor.Reset();
        grids.clear();
        cLotEditorTest::TearDown();
    }
    std::vector<cVYRLotObject>& Objects() { return lot->GetObjects(); }
    // A list dialog of the layout with its grid; the next modal run of a window that is no
    // message box selects the rows of the ids and ends with the button.
    KWWinGrid* Dialog(Uint32 instance, Uint32 windowId, Uint32 gridId)
    {
        cKWRefPtr<KWWinFlatRect> dialog(new KWWinFlatRect());
        dialog->SetID(windowId);
        dialog->SetArea(0, 0, 300, 300);
        cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
        grid->GetWin()->SetID(gridId);
        grid->SetArea(0, 0, 280, 280);
        dialog->AddChild(grid->GetWin());
        layouts->windows[{instance, windowId}] = dialog.get();
        made.push_back(cKWRefPtr<cIKWWin>(dialog.get()));
        grids.push_back(grid);
        return grid.get();
    }
    // Each run of a chooser builds its dialog afresh, as the layout service does.
    void Answer(Uint32 instance, Uint32 windowId, Uint32 gridId, std::vector<Uint32> pick,
                Sint32 button)
    {
        KWWinGrid* grid = Dialog(instance, windowId, gridId);
        onOtherModal = [this, grid, pick, button](cIKWWin*) -> Sint32
        {
            ++dialogRuns;
            shownRows.clear();
            firstImage.Reset();
            cIKWBitmap* image = nullptr;
            if (grid->GetCellImage(1, 0, image))
                firstImage = image;
            KWRect used;
            if (grid->GetUsedExtent(used))
                for (Sint32 row = used.top; row <= used.bottom; ++row)
                {
                    cPXString id, label;
                    grid->GetCellText(0, row, id);
                    grid->GetCellText(1, row, label);
                    shownRows.push_back(std::string(id.ToChar()) + " " + label.ToChar());
                    for (const Uint32 wanted : pick)
                        if (PXHexToUint32(id.c_str()) == wanted)
                            grid->SetCellSelected(0, row, true);
                }
            return button;
        };
    }
    std::vector<cKWRefPtr<KWWinGrid>> grids;
    std::vector<std::string> shownRows;
    int dialogRuns = 0;
    cKWRefPtr<cIKWBitmap> firstImage;
    // Window points of the editor for plan pixels.
    void Mouse(Uint32 type, Sint32 planX, Sint32 planY, Uint32 modifiers = 0)
    {
        Sint32 x = planX, y = planY;
        editor->GetLotView()->GetWindow()->WindowToScreen(x, y);
        KWWinMsg msg{type, static_cast<std::uintptr_t>(static_cast<Uint32>(x)),
                     static_cast<std::uintptr_t>(static_cast<Uint32>(y)),
                     static_cast<std::uintptr_t>(modifiers) << 16};
        manager->HandleMouseInput(msg);
    }
    void Key(Uint32 key, Uint32 modifiers = 0)
    {
        manager->SetFocus(editor);
        manager->HandleKeyInput({kKWWinMsgKeyDown, key, modifiers, 0});
        manager->HandleKeyInput({kKWWinMsgKeyUp, key, modifiers, 0});
    }
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor;
    cIVYRLotConfiguration* lot = nullptr;
};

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
    EXPECT_EQ(VYRCompareHexNames(0x1FFF, 0x2000), 0x1000 - 0x2000);
    EXPECT_EQ(VYRCompareHexNames(0x1002, 0x1001), 1);
    EXPECT_EQ(VYRCompareHexNames(0x1001, 0x1001), -1);
    EXPECT_EQ(VYRCompareHexNames(0x11001, 0x01002), 1) << "the same fourth digit";

    for (const Uint32 type : {0x278128a0u, 0x74758926u, 0xa823821eu, 0xc772bf98u})
        EXPECT_TRUE(VYRIsLotObjectOccupantType(type));
    for (const Uint32 type : {0u, 0x278128a1u, 0xc772bf99u})
        EXPECT_FALSE(VYRIsLotObjectOccupantType(type));
    const sVYRKeyPairMatch match{3, 4};
    EXPECT_TRUE(match({3, 4}));
    EXPECT_FALSE(match({4, 3}));
    EXPECT_FALSE(match({3, 5}));
}

TEST_F(LotObjects, KeepingInsideShiftsRectangleAndCentreTogetherAndTheHighEdgesWin)
{
    Open(1, 1);
    const struct
    {
        const char* name;
        cVYRLotObject object;
        bool byRectangle;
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
    offCentre.x = -3;
    editor->KeepObjectInsideLot(offCentre, true);
    EXPECT_EQ(offCentre.x, 0.0f);
    EXPECT_EQ(offCentre.minX, 1.0f);
}

TEST_F(LotObjects, InsideAndTouchTestsAndTheBoundsQuestion)
{
    Open(1, 1);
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
    Objects().push_back(_LotObjItem(kVYRLotObjectFlora, 10, 10, 18, 12));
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
    Objects()[2].objectId = 0xf1;
    editor->SetCurrentItem(&Objects()[2]);

    answers = {kLotObjNo};
    editor->DeleteLotObject(&Objects()[1], true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to delete this building?");
    EXPECT_EQ(Objects().size(), 3u);

    answers = {kLotObjYes};
    editor->DeleteLotObject(&Objects()[1], true);
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(editor->GetPreviewBuildingId(), 0u);
    // The flora moved down by one; the editor still names it.
    ASSERT_TRUE(editor->GetCurrentItem());
    EXPECT_EQ(editor->GetCurrentItem()->objectId, 0xf1u);
    EXPECT_EQ(editor->GetCurrentItemIndex(), 1);
    editor->DeleteLotObject(editor->GetCurrentItem(), false);
    EXPECT_EQ(editor->GetCurrentItem(), nullptr);
    EXPECT_EQ(editor->GetCurrentItemIndex(), 0);
    EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(LotObjects, TheBuildingsChooserListsFamiliesAndBuildingsByTheirIdText)
{
    Open(2, 2);
    buildings.families = {0x300, 0x10};
    buildings.exemplars = {0x200, 0};
    BuildingFamilyNames[0x300] = cPXString("Shops");
    // Cancelled: nothing chosen, no mode.
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300}, 0);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 0u);
    EXPECT_EQ(shownRows, (std::vector<std::string>{"0x00000000 Bldg: <Building>",
                                                   "0x00000010 Family: <Family>",
                                                   "0x00000200 Bldg: <Building>",
                                                   "0x00000300 Family: Shops"}));
    // Confirmed with nothing, or with an id that reads as 0: still no mode.
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0}, kLotObjDialogOK);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 0u);
    EXPECT_TRUE(editor->GetPendingIds().empty());
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300, 0x200}, kLotObjDialogOK);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(editor->GetMode(), 1u);
    EXPECT_EQ(editor->GetPendingIds(), (std::vector<Uint32>{0x200, 0x300}));
    // Once placing buildings, B does not ask again; Escape and B does.
    const int runs = dialogRuns;
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(dialogRuns, runs);
    // A chooser cancelled while another mode is on keeps that mode with nothing to place.
    editor->SetViewMode4();
    Answer(0xe9263d4f, 0x89264bf9, 0xe9264e71, {0x300}, 0);
    editor->OnKeyDown('B', 0);
    EXPECT_EQ(dialogRuns, runs + 1);
    EXPECT_EQ(editor->GetMode(), 4u);
    EXPECT_TRUE(editor->GetPendingIds().empty());
    BuildingFamilyNames.erase(0x300);
}

TEST_F(LotObjects, PlacingByModeTakesThePendingIdsAndPutsNewObjectsInFront)
{
    Open(2, 2);
    buildings.families = {0xb1};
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
         true, kVYRLotObjectBuilding, {0xb1}, 4, false},
        {"network nodes", [this] { editor->SetViewMode4(); }, true, kVYRLotObjectNetworkNode,
         {0, 0, 0x02000000, 0}, 16, false},
        {"water", [this] { editor->SetConstraintMode(6); }, true, kVYRLotObjectWaterConstraint,
         {}, 16, false},
        {"terrain", [this] { editor->SetConstraintMode(7); }, true,
         kVYRLotObjectTerrainConstraint, {}, 16, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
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
        EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
        EXPECT_TRUE(editor->IsModified());
    }
    // A water constraint near the corner is kept 0.05 inside by its rectangle.
    editor->SetConstraintMode(6);
    editor->PlaceItem(31, 31);
    EXPECT_NEAR(Objects()[0].maxX, 31.95f, 1e-4);
    EXPECT_NEAR(Objects()[0].maxZ, 31.95f, 1e-4);
}

TEST_F(LotObjects, TexturesGoToTheEndAndTheirListThinsAndOrdersTheIds)
{
    Open(2, 2);
    for (const char* name : {"00002000", "00011000", "00000fff", "00001001"})
        std::ofstream(root / "lots" / (std::string(name) + "0986135e.png")) << "x";
    segment->AddTypeRule(0x7ab50e44, cPXString("png"));
    segment->ScanFolder();
    Answer(0x6987b3f7, 0x6987b3f8, 0x6987b3f9, {0x2000}, kLotObjDialogOK);
    Objects() = {_LotObjItem(kVYRLotObjectProp, 1, 1, 3, 3)};
    editor->OnKeyDown('T', 0);
    EXPECT_EQ(editor->GetMode(), 5u);
    // 0x1001 lies within 5 of 0xfff; the rows go by the fourth digit before the whole id.
    EXPECT_EQ(editor->GetTextureIds(), (std::vector<Uint32>{0xfff, 0x2000, 0x11000}));
    EXPECT_EQ(shownRows,
              (std::vector<std::string>{"0x00000fff ", "0x00011000 ", "0x00002000 "}));
    EXPECT_EQ(editor->GetPendingIds(), std::vector<Uint32>{0x2000});
    // No image loads yet: each shows as a red square.
    ASSERT_TRUE(firstImage);
    EXPECT_EQ(firstImage->GetWidth(), 32u);
    EXPECT_EQ(firstImage->GetPixel(5, 5), firstImage->MakeColor(255, 0, 0));

    editor->PlaceItem(16, 16);
    ASSERT_EQ(Objects().size(), 2u);
    EXPECT_EQ(Objects()[1].type, kVYRLotObjectLotTexture);
    EXPECT_EQ(Objects()[1].ids, std::vector<Uint32>{0x2000});
    // The front object is current: a new texture only on an empty lot.
    EXPECT_EQ(editor->GetCurrentItem(), &Objects()[0]);
    EXPECT_EQ(Objects()[0].type, kVYRLotObjectProp);
}
