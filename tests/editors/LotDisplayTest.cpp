#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRFloraOccupant.h"
#include "city/cVYRLot.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/city/InertLotDeveloper.h"
#include "tests/editors/LotEditorFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/simulation/FloraSimulatorDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/terrain/cTestTerrain.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// Vertices run from 0 to 32 on each axis, a few more than the editor touches, so a test can see
// that it stops where it should.
constexpr Uint32 kVertices = 33;

// Vertex heights that the editor reads and writes, and what it announced.
class cDisplayTerrain final : public cStandIn<cTestTerrain>
{
public:
    Float32 GetVertexAltitude(Uint32 x, Uint32 z) const override
    {
        // The row is z and the column is x. Outside the grid a read gives 0 and a write is
        // dropped, so a stray index neither reads nor changes memory beyond the array.
        return x < kVertices && z < kVertices ? heights[z][x] : 0.0f;
    }
    void SetVertexAltitude(Uint32 x, Uint32 z, Float32 altitude) override
    {
        if (x < kVertices && z < kVertices)
            heights[z][x] = altitude;
    }
    Float32 GetSeaLevel() const override { return sea; }
    void NotifyChanged(bool, bool, const KWRect* rect, Uint32) override
    {
        // A change announced without a rectangle leaves no entry, so a test that reads the last
        // entry has to check first that there is one.
        if (rect)
            announced.push_back(*rect);
    }
    std::array<std::array<Float32, kVertices>, kVertices> heights{};
    // The sea lies above the zero height that Heights gives most vertices, which matters to the
    // slope tests: their expected high end is counted from this value.
    Float32 sea = 10.0f;
    std::vector<KWRect> announced;
};

// The lots the editor asked to be placed and removed.
class cDisplayLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    // The map stays empty whatever the editor places: no lot is found at a cell, in a rectangle or
    // next to another lot.
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    // Notes the request, then reports failure with a null lot. The editor has to get through
    // opening and rebuilding without a placed lot, and the tests compare the five numbers in the
    // order x, z, width, depth, orientation.
    bool PlaceLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation, cIVYRLot** out, bool,
                  bool) override
    {
        *out = nullptr;
        placed.push_back({x, z, w, d, orientation});
        return false;
    }
    void RemoveLotsInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) override
    {
        // Kept as both corners, x1, z1, x2, z2, and not as a corner with a size.
        removed.push_back({x1, z1, x2, z2});
    }
    std::vector<std::array<Sint32, 5>> placed;
    std::vector<std::array<Sint32, 4>> removed;
};

} // namespace

// Fixture for the ground, the camera and the slope dialog. Terrain, lot map and scene are members,
// so they outlive the city and the editor, which are let go in TearDown.
class LotDisplay : public cLotEditorTest
{
protected:
    void SetUp() override
    {
        cLotEditorTest::SetUp();
        OpenFolder();
        OpenCity();
        // OpenCity has already cached the subsystems, at a time when these two were not yet
        // registered; hence the second CacheCitySubsystems below.
        city->others[kVYRSubsystemTerrain] = &terrain;
        city->others[kVYRSubsystemLotManager] = &lotMap;
        CacheCitySubsystems();
        // Camera and scene are in place before a test opens a lot, since opening aims the camera.
        scene.camera = camera.get();
        VYRSetCurrent3DRender(&scene);
        editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        // Takes the part of the user in modal runs that are not message boxes. Any window but the
        // slope dialog, or a dialog without its text field, ends with 0, and then nothing is
        // typed.
        onOtherModal = [this](cIKWWin* window) -> Sint32
        {
            if (window->GetID() != 0xc9264be2)
                return 0;
            cKWRefPtr<cIKWWinTextEdit> typed;
            if (!window->FindWindowByIDAs(0x89264d48, kKWWinTextEditIID, typed.AsPPVoid()) ||
                !typed)
                return 0;
            // The text that the dialog came up with is read before it is overwritten; afterwards
            // it would be the test's own input.
            cPXString shown;
            typed->GetText(shown);
            shownSlope = shown.ToChar();
            typed->SetTextString(cPXString(slope), false);
            return 0x42b7c356;
        };
    }
    void TearDown() override
    {
        // The global renderer pointer is cleared while the scene still exists. The editor goes
        // before the base class shuts the city and the window manager down.
        VYRSetCurrent3DRender(nullptr);
        editor.Reset();
        cLotEditorTest::TearDown();
    }
    // The one-line input dialog as its layout makes it, once for each run; it is answered with
    // the text of slope.
    void AskSlope(const char* typed)
    {
        // Must be set before SetDisplaySlope, because the dialog runs inside that call and
        // onOtherModal reads slope there.
        slope = typed;
        cKWRefPtr<KWWinGen> dialog(new KWWinGen());
        dialog->SetID(0xc9264be2);
        dialog->SetArea(100, 100, 300, 200);
        cKWRefPtr<KWWinTextEdit> field(new KWWinTextEdit());
        field->SetID(0x89264d48);
        field->SetArea(10, 30, 190, 50);
        dialog->AddChild(field);
        layouts->windows[{0xe9263d4c, 0xc9264be2}] = dialog.get();
        editor->SetDisplaySlope();
    }
    // Flat ground at 0 with one peak at (27, 27). That is the last vertex the editor looks at but
    // lies outside the vertices 0 to 25 that it flattens, so the peak counts for the height and
    // yet keeps its own.
    void Heights(Float32 high)
    {
        for (auto& row : terrain.heights)
            row.fill(0.0f);
        terrain.heights[27][27] = high;
        // Beyond the 28 by 28 vertices the editor looks at.
        terrain.heights[0][28] = 999.0f;
    }

    cDisplayTerrain terrain;
    cDisplayLots lotMap;
    cTestRenderScene scene;
    cKWRefPtr<cVYRCameraControl> camera{cVYRCameraControl::New()};
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor;
    std::string slope;
    std::string shownSlope;
};

TEST_F(LotDisplay, OpeningFlattensTheCornerAboveItsHighestVertexAndAimsTheCamera)
{
    // The flattened height is the peak plus 16: 50 + 16 = 66. Had the 999 at (28, 0) been taken
    // into account, it would be 1015.
    Heights(50.0f);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    for (const auto& [x, z] : {std::pair{0u, 0u}, {25u, 25u}, {25u, 0u}, {0u, 25u}})
        EXPECT_EQ(terrain.GetVertexAltitude(x, z), 66.0f) << x << "," << z;
    // Vertex 26 is the first one past the flattened area and keeps its 0, although the announced
    // rectangle reaches to 26.
    EXPECT_EQ(terrain.GetVertexAltitude(26, 0), 0.0f);
    EXPECT_EQ(terrain.GetVertexAltitude(27, 27), 50.0f);
    ASSERT_FALSE(terrain.announced.empty());
    EXPECT_EQ(terrain.announced.back().right, 26);
    // A new lot of one cell: the camera aims at cell (2, 2).
    EXPECT_EQ(camera->GetTarget().x, 32.0f);
    EXPECT_EQ(camera->GetTarget().z, 32.0f);
    EXPECT_EQ(camera->GetTarget().y, 66.0f);
    // The lot stands at cell (1, 1) facing 2, after the area's lots went.
    ASSERT_FALSE(lotMap.placed.empty());
    EXPECT_EQ(lotMap.placed.back(), (std::array<Sint32, 5>{1, 1, 1, 1, 2}));
    EXPECT_EQ(lotMap.removed.back(), (std::array<Sint32, 4>{0, 0, 26, 26}));

    // Cells are 16 wide, so the one-cell lot gave 2 x 16 = 32 on both axes. For 5 by 3 cells the
    // aim is cell (4, 3): 4 x 16 = 64 and 3 x 16 = 48. The size alone is not expected to move the
    // camera, so GoTo3DView is called before the check.
    editor->SetLotSize(5, 3, true);
    editor->GoTo3DView();
    EXPECT_EQ(camera->GetTarget().x, 64.0f);
    EXPECT_EQ(camera->GetTarget().z, 48.0f);
}

TEST_F(LotDisplay, TheSlopeIsTakenUpToEightyDegreesWithinTheLotsLimits)
{
    Heights(20.0f);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    // The cases build on each other, as the editor keeps its slope from one to the next. 81 is cut
    // to 80 with a message, 91 brings the other message and leaves 80 in force, and empty text
    // counts as 0. Reordering them changes what the later ones prove.
    const struct
    {
        const char* typed;
        std::vector<std::string> boxes;
        Uint32 degrees;
    } cases[] = {
        {"80", {}, 80},
        {"81", {"Slope limited to 80 degrees"}, 80},
        {"91", {"Slope is outside min/max values for this lot"}, 80},
        {"", {}, 0},
    };
    for (const auto& c : cases)
    {
        // Boxes pile up over the whole test, so they are cleared to compare those of one case. No
        // answers are queued, which means that each box is closed with OK.
        boxes.clear();
        AskSlope(c.typed);
        std::vector<std::string> texts;
        for (const sShownBox& box : boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes) << c.typed;
        EXPECT_EQ(editor->GetSlopeDegrees(), c.degrees) << c.typed;
    }
    // What the dialog showed at its last run, before the empty text replaced it: the 80 still in
    // force after 91 was typed.
    EXPECT_EQ(shownSlope, "80");
    // The last, empty text flattened the ground again.
    EXPECT_EQ(terrain.GetVertexAltitude(25, 0), terrain.GetVertexAltitude(0, 0));
    // The dialog must not stay behind under the main window once its run is over.
    EXPECT_FALSE(manager->GetMainWindow()->FindWindowByID(0xc9264be2));
}

TEST_F(LotDisplay, ASlopeFallingBelowTheSeaRaisesTheWholeSlope)
{
    Heights(20.0f);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    AskSlope("45");
    // The drop over the area is tan(45) x 400; 36 - 400 is below the sea, so the high end is
    // the sea + 16 + the drop, and each column is 16 lower than the one before.
    const Float32 drop = std::tan(45.0f * 0.017453292f) * 400.0f;
    // In numbers: the drop is 400 and the high end 10 + 16 + 400 = 426. Column 25 then stands at
    // 426 - 400 = 26, which is 16 above the sea, so even the lowest edge stays dry.
    const Float32 high = 10.0f + 16.0f + drop;
    EXPECT_FLOAT_EQ(terrain.GetVertexAltitude(0, 0), high);
    // The ground falls along x alone; vertices that differ just in z have the same height.
    EXPECT_FLOAT_EQ(terrain.GetVertexAltitude(0, 25), high);
    // The area is 25 columns wide, so one column takes 1/25 = 0.04 of the drop. The tolerance
    // allows for rounding in the Float32 sums.
    EXPECT_NEAR(terrain.GetVertexAltitude(25, 7), high - 25.0f * drop * 0.04f, 0.01f);
    EXPECT_NEAR(terrain.GetVertexAltitude(1, 3) - terrain.GetVertexAltitude(2, 3), drop * 0.04f,
                0.01f);
}

TEST_F(LotDisplay, TheConditionCyclesBackFromSix)
{
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    std::vector<Uint32> seen;
    // Eight steps from condition 0 go once round the seven values 0 to 6 and one further, which
    // shows the wrap and that counting goes on after it.
    for (int i = 0; i < 8; ++i)
    {
        editor->CycleLotCondition();
        seen.push_back(editor->GetLotCondition());
    }
    EXPECT_EQ(seen, (std::vector<Uint32>{1, 2, 3, 4, 5, 6, 0, 1}));
}

// R builds the lot again in the corner and G aims the camera back at it from wherever it looks;
// while the editor holds the pointer for a drag, neither key does anything.
TEST_F(LotDisplay, RRebuildsTheLotAndGAimsTheCameraUnlessAnObjectIsDragged)
{
    Heights(50.0f);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    // The x of a case is the expected target on both axes: 400 is where the loop put the camera,
    // 32 is the lot. R places a lot without moving the camera, G moves the camera without placing
    // one.
    const struct
    {
        Uint32 key;
        bool dragging;
        size_t placed;
        Float32 x;
    } cases[] = {
        {'R', false, 1, 400.0f},
        {'G', false, 0, 32.0f},
        {'R', true, 0, 400.0f},
        {'G', true, 0, 400.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.dragging ? " dragging" : ""));
        ASSERT_TRUE(camera->SetTarget(Vec3{400.0f, 0.0f, 400.0f}));
        // Opening the lot has already left records, and so have earlier cases; without clearing,
        // the counts below would include them.
        lotMap.placed.clear();
        lotMap.removed.clear();
        if (c.dragging)
            ASSERT_TRUE(manager->SetCapture(editor.get()));
        // The key counts as handled even during a drag, when it has no effect.
        EXPECT_TRUE(editor->OnKeyDown(c.key, 0));
        // Released before the checks, so that an assertion that ends the test early does not leave
        // the editor with the pointer.
        if (c.dragging)
            manager->ReleaseCapture(editor.get());
        ASSERT_EQ(lotMap.placed.size(), c.placed);
        if (c.placed)
        {
            EXPECT_EQ(lotMap.placed.back(), (std::array<Sint32, 5>{1, 1, 1, 1, 2}));
            EXPECT_EQ(lotMap.removed, (std::vector<std::array<Sint32, 4>>{{0, 0, 26, 26}}));
        }
        EXPECT_EQ(camera->GetTarget().x, c.x);
        EXPECT_EQ(camera->GetTarget().z, c.x);
        // The height tells the two targets apart as well: 66 is the flattened ground at the lot, 0
        // the height set at the top of the loop.
        EXPECT_EQ(camera->GetTarget().y, c.x == 32.0f ? 66.0f : 0.0f);
    }
}

TEST(LotVariant, TheNextCandidateFollowsTheIdAndTheFirstFollowsTheLastOrAStranger)
{
    // No candidates give 0, and a single one follows itself. In {7, 7, 8} the search stops at the
    // first 7, so the next is the second 7 and not 8: with a repeated ID, stepping by ID does not
    // get past it.
    const struct
    {
        std::vector<Uint32> candidates;
        Uint32 id;
        Uint32 next;
    } cases[] = {
        {{}, 5, 0},        {{5}, 5, 5},       {{1, 2, 3}, 1, 2}, {{1, 2, 3}, 2, 3},
        {{1, 2, 3}, 3, 1}, {{1, 2, 3}, 9, 1}, {{7, 7, 8}, 7, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRNextLotVariant(c.candidates, c.id), c.next) << c.id;
}

namespace
{

// The displayed lot at cell (1, 1), with the building and the plant that stand on it.
class cVariantLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        // Any other cell is empty, so the editor finds the lot just by asking for the cell where
        // it shows lots. After lot is reset, (1, 1) is empty too.
        return x == 1 && z == 1 ? lot.get() : nullptr;
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    bool PlaceLot(Sint32, Sint32, Sint32, Sint32, Sint32, cIVYRLot** out, bool, bool) override
    {
        *out = nullptr;
        return false;
    }
    void RemoveLotsInRect(Sint32, Sint32, Sint32, Sint32) override {}
    cKWRefPtr<cVYRLot> lot;
};

// Stands for the lot's contents: the building and the plant are set by the test, and either may be
// null to stand for a lot without one.
class cVariantDeveloper final : public tInertLotDeveloper<cStandIn<cIVYRLotDeveloper>>
{
public:
    cIVYRBuildingOccupant* GetBuildingOnLot(cIVYRLot*) override { return building.get(); }
    // The building takes the new ID, as a real rebuild would leave it. A second N therefore steps
    // on from the first result: 0x502 to 0x503, then to 0x501.
    void RebuildLot(cIVYRLot*, Uint32 id) override
    {
        replaced.push_back(id);
        if (building)
            building->SetBuildingKey(id);
    }
    bool GetLotObjectOccupant(cIVYRLot*, Uint32 index, cIVYROccupant** out) override
    {
        // Noted before the plant is looked at, so a test can tell that the editor never asked from
        // an answer that there is no plant.
        asked.push_back(index);
        if (!plant)
            return false;
        *out = plant->GetOccupant();
        (*out)->AddRef();
        return true;
    }
    cKWRefPtr<cVYRBuildingOccupant> building;
    cKWRefPtr<cVYRFloraOccupant> plant;
    std::vector<Uint32> replaced;
    std::vector<Uint32> asked;
};

// A flora family 0x700 of three plants; a plant removed and planted again is noted.
class cVariantFlora final : public cStandIn<cFloraSimulatorDefaults>
{
public:
    // The family ID itself is not a plant: 0x700 fails here and passes IsFloraOrFamily.
    bool IsFlora(Uint32 id) const override { return id >= 0x701 && id <= 0x703; }
    bool IsFloraOrFamily(Uint32 id) const override { return IsFlora(id) || id == 0x700; }
    bool GetFloraRadius(Uint32, Float32& radius) const override
    {
        radius = 2.0f;
        return true;
    }
    // Adds to the list instead of replacing it, and an ID other than the family's adds nothing.
    void GetFloraForId(Uint32 id, std::vector<Uint32>& out) const override
    {
        if (id == 0x700)
            out.insert(out.end(), {0x701, 0x702, 0x703});
    }
    Sint64 GetFloraDemolitionCost(cIVYROccupant*) const override { return 0; }
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override { out = {0x700}; }
    cIVYROccupant* PlaceFlora(Uint32 id, Float32 (&position)[3], bool) override
    {
        cKWRefPtr<cVYRFloraOccupant> plant(static_cast<cVYRFloraOccupant*>(
            static_cast<cIVYRFloraOccupant*>(cVYRFloraOccupant::Create())));
        plant->SetTypeID(id);
        plant->GetOccupant()->SetPosition(position[0], position[1], position[2]);
        // The list holds a reference, so the plain pointer returned below stays valid after the
        // local one is gone, and the test can look at the plant later.
        planted.push_back(plant);
        return plant->GetOccupant();
    }
    bool RemoveFloraOccupant(cIVYROccupant* plant, Uint32) override
    {
        removed.push_back(plant);
        return true;
    }
    std::vector<cKWRefPtr<cVYRFloraOccupant>> planted;
    // Plain pointers, kept for comparison; they do not keep a removed plant alive.
    std::vector<cIVYROccupant*> removed;
};

} // namespace

// Fixture for the N key, with a lot, its developer and the flora but without terrain, camera or
// renderer.
class LotVariants : public cLotEditorTest
{
protected:
    void SetUp() override
    {
        cLotEditorTest::SetUp();
        OpenFolder();
        OpenCity();
        city->others[kVYRSubsystemLotManager] = &lotMap;
        city->others[kVYRSubsystemLotDeveloper] = &developer;
        city->others[kVYRSubsystemFloraSimulator] = &flora;
        CacheCitySubsystems();
        // The manager takes the flora simulator when it starts.
        lots->Shutdown();
        ASSERT_TRUE(lots->Init());
        // One building family of three. Its order in members is the order in which N steps.
        buildings.families = {0x500};
        buildings.members[0x500] = {0x501, 0x502, 0x503};
        // Set before the editor opens, so that there is a lot at (1, 1) from the start.
        lotMap.lot = new cVYRLot(1, 1, 2, 2, 2);
        editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration({}));
    }
    void TearDown() override
    {
        editor.Reset();
        lotMap.lot.Reset();
        cLotEditorTest::TearDown();
    }
    // The object becomes the current one.
    void Current(Uint8 kind, std::vector<Uint32> ids)
    {
        std::vector<cVYRLotObject>& objects = editor->GetLotConfiguration()->GetObjects();
        objects.clear();
        cVYRLotObject other;
        other.type = kVYRLotObjectProp;
        cVYRLotObject object;
        object.type = kind;
        object.objectId = 0x77;
        object.ids = std::move(ids);
        objects = {other, object};
        editor->SetCurrentItem(&objects[1]);
    }
    void PressN() { editor->OnKeyDown('N', 0); }

    cVariantLots lotMap;
    cVariantDeveloper developer;
    cVariantFlora flora;
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor;
};

TEST_F(LotVariants, NStepsTheBuildingThroughItsFamilyAndPreviewsIt)
{
    developer.building = static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
    developer.building->SetBuildingKey(0x502);
    Current(kVYRLotObjectBuilding, {0x500});
    // 0x502 is followed by 0x503, and 0x503, being the last, by 0x501.
    PressN();
    PressN();
    EXPECT_EQ(developer.replaced, (std::vector<Uint32>{0x503, 0x501}));
    EXPECT_EQ(editor->GetPreviewBuildingId(), 0x501u);

    // A building of another family gets the first member.
    developer.building->SetBuildingKey(0x999);
    PressN();
    EXPECT_EQ(developer.replaced.back(), 0x501u);

    // Without a building on the lot, or without a lot, nothing happens.
    developer.building.Reset();
    PressN();
    // The extra reference keeps the lot itself alive after the map has let go of it.
    const cKWRefPtr<cVYRLot> lot = lotMap.lot;
    lotMap.lot.Reset();
    // With a building there again, the missing lot is the one thing that can stop N.
    developer.building = static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
    PressN();
    // Two presses at the start and one for the stranger make three; the last two added none.
    EXPECT_EQ(developer.replaced.size(), 3u);
    EXPECT_TRUE(flora.planted.empty());
}

TEST_F(LotVariants, NPlantsTheNextMemberOfTheFloraFamilyWhereThePlantStood)
{
    developer.plant = static_cast<cVYRFloraOccupant*>(
        static_cast<cIVYRFloraOccupant*>(cVYRFloraOccupant::Create()));
    developer.plant->SetTypeID(0x703);
    developer.plant->GetOccupant()->SetPosition(40.0f, 12.0f, 24.0f);
    // The current object names the family, while the plant on the lot, 0x703, says where in it to
    // go on from.
    Current(kVYRLotObjectFlora, {0x700});
    PressN();
    EXPECT_EQ(developer.asked, std::vector<Uint32>{1}) << "the object's index";
    EXPECT_EQ(flora.removed, std::vector<cIVYROccupant*>{developer.plant->GetOccupant()});
    ASSERT_EQ(flora.planted.size(), 1u);
    cVYRFloraOccupant& planted = *flora.planted[0];
    EXPECT_EQ(planted.GetTypeID(), 0x701u) << "the first after the last";
    Float32 at[3];
    planted.GetOccupant()->GetPosition(at);
    EXPECT_EQ(at[0], 40.0f);
    EXPECT_EQ(at[2], 24.0f);
    // The new plant has to carry the lot object's ID, 0x77 from Current; without it the plant
    // could not be traced back to its object.
    Uint32 id = 0;
    EXPECT_TRUE(planted.GetLotObjectId(id));
    EXPECT_EQ(id, 0x77u);
    EXPECT_TRUE(developer.replaced.empty());
}

TEST_F(LotVariants, NDoesNothingForOtherKindsEmptyFamiliesOrWithoutACurrentObject)
{
    // Building and plant are both present, so that in each case the kind, the family or the
    // missing current object is what stops N.
    developer.building = static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
    developer.plant = static_cast<cVYRFloraOccupant*>(
        static_cast<cIVYRFloraOccupant*>(cVYRFloraOccupant::Create()));
    // The prop names a family that has members, so its kind alone must rule it out.
    Current(kVYRLotObjectProp, {0x500});
    PressN();
    // 0x404 is not in members, so the right kind meets an empty list of candidates.
    Current(kVYRLotObjectBuilding, {0x404});
    PressN();
    Current(kVYRLotObjectFlora, {0x700});
    editor->SetCurrentItem(nullptr);
    PressN();
    EXPECT_TRUE(developer.replaced.empty());
    EXPECT_TRUE(developer.asked.empty());
    EXPECT_TRUE(flora.planted.empty());
}
