#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/editors/LotEditorFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/terrain/cTestTerrain.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinGen.h"

#include <array>
#include <cmath>

namespace
{

constexpr Uint32 kVertices = 33;

// Vertex heights that the editor reads and writes, and what it announced.
class cDisplayTerrain final : public cStandIn<cTestTerrain>
{
public:
    Float32 GetVertexAltitude(Uint32 x, Uint32 z) const override
    {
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
        if (rect)
            announced.push_back(*rect);
    }
    std::array<std::array<Float32, kVertices>, kVertices> heights{};
    Float32 sea = 10.0f;
    std::vector<KWRect> announced;
};

// The lots the editor asked to be placed and removed.
class cDisplayLots final : public cStandIn<cIVYRZoneDeveloper>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    bool PlaceLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation, cIVYRLot** out, bool,
                  bool) override
    {
        *out = nullptr;
        placed.push_back({x, z, w, d, orientation});
        return false;
    }
    void RemoveLotsInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) override
    {
        removed.push_back({x1, z1, x2, z2});
    }
    std::vector<std::array<Sint32, 5>> placed;
    std::vector<std::array<Sint32, 4>> removed;
};

} // namespace

class LotDisplay : public cLotEditorTest
{
protected:
    void SetUp() override
    {
        cLotEditorTest::SetUp();
        OpenFolder();
        OpenCity();
        city->others[kVYRSubsystemTerrain] = &terrain;
        city->others[kVYRSubsystemLotManager] = &lotMap;
        CacheCitySubsystems();
        scene.camera = camera.get();
        VYRSetCurrent3DRender(&scene);
        editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        onOtherModal = [this](cIKWWin* window) -> Sint32
        {
            if (window->GetID() != 0xc9264be2)
                return 0;
            cKWRefPtr<cIKWWinTextEdit> typed;
            if (!window->FindWindowByIDAs(0x89264d48, kKWWinTextEditIID, typed.AsPPVoid()) ||
                !typed)
                return 0;
            cPXString shown;
            typed->GetText(shown);
            shownSlope = shown.ToChar();
            typed->SetTextString(cPXString(slope), false);
            return 0x42b7c356;
        };
    }
    void TearDown() override
    {
        VYRSetCurrent3DRender(nullptr);
        editor.Reset();
        cLotEditorTest::TearDown();
    }
    // The one-line input dialog as its layout makes it, once for each run; it is answered with
    // the text of slope.
    void AskSlope(const char* typed)
    {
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
    Heights(50.0f);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    for (const auto& [x, z] : {std::pair{0u, 0u}, {25u, 25u}, {25u, 0u}, {0u, 25u}})
        EXPECT_EQ(terrain.GetVertexAltitude(x, z), 66.0f) << x << "," << z;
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

    editor->SetLotSize(5, 3, true);
    editor->GoTo3DView();
    EXPECT_EQ(camera->GetTarget().x, 64.0f);
    EXPECT_EQ(camera->GetTarget().z, 48.0f);
}

TEST_F(LotDisplay, TheSlopeIsTakenUpToEightyDegreesWithinTheLotsLimits)
{
    Heights(20.0f);
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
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
        boxes.clear();
        AskSlope(c.typed);
        std::vector<std::string> texts;
        for (const sShownBox& box : boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes) << c.typed;
        EXPECT_EQ(editor->GetSlopeDegrees(), c.degrees) << c.typed;
    }
    EXPECT_EQ(shownSlope, "80");
    // The last, empty text flattened the ground again.
    EXPECT_EQ(terrain.GetVertexAltitude(25, 0), terrain.GetVertexAltitude(0, 0));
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
    const Float32 high = 10.0f + 16.0f + drop;
    EXPECT_FLOAT_EQ(terrain.GetVertexAltitude(0, 0), high);
    EXPECT_FLOAT_EQ(terrain.GetVertexAltitude(0, 25), high);
    EXPECT_NEAR(terrain.GetVertexAltitude(25, 7), high - 25.0f * drop * 0.04f, 0.01f);
    EXPECT_NEAR(terrain.GetVertexAltitude(1, 3) - terrain.GetVertexAltitude(2, 3), drop * 0.04f,
                0.01f);
}

TEST_F(LotDisplay, TheConditionCyclesBackFromSix)
{
    ASSERT_TRUE(editor->OpenLotConfiguration({}));
    std::vector<Uint32> seen;
    for (int i = 0; i < 8; ++i)
    {
        editor->CycleLotCondition();
        seen.push_back(editor->GetLotCondition());
    }
    EXPECT_EQ(seen, (std::vector<Uint32>{1, 2, 3, 4, 5, 6, 0, 1}));
}
