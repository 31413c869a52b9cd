// What the terrain view hands the driver through the draw context: the rows of the ground in the
// ground pass, the rows under water blended over it in the water pass, only where the camera
// looks.

#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/view/TRNViewData.h"
#include "terrain/view/cTRNTerrainView.h"
#include "tests/render/RecordingDriver.h"
#include "tests/terrain/TerrainFixture.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace
{

// Keeps each indexed draw with the vertex array it was drawn from.
class cRowDriver : public cRecordingDriver
{
public:
    struct sDraw
    {
        const void* vertices;
        Sint32 count;
        const Uint16* indices;
    };
    void SetVertexArray(Sint32 format, Uint32 stride, const void* vertices) override
    {
        cRecordingDriver::SetVertexArray(format, stride, vertices);
        current = vertices;
        formats.insert(format);
    }
    void DrawElements(Uint32 primitive, Sint32 count, Uint32 type, const void* indices) override
    {
        cRecordingDriver::DrawElements(primitive, count, type, indices);
        draws.push_back({current, count, static_cast<const Uint16*>(indices)});
        blendedDraws += blending ? 1 : 0;
    }
    void Enable(Uint32 capability) override
    {
        cRecordingDriver::Enable(capability);
        if (capability == kKWGDriverCap_Blend)
            blending = true;
    }
    void Disable(Uint32 capability) override
    {
        cRecordingDriver::Disable(capability);
        if (capability == kKWGDriverCap_Blend)
            blending = false;
    }

    const void* current = nullptr;
    std::vector<sDraw> draws;
    std::set<Sint32> formats;
    bool blending = false;
    int blendedDraws = 0;
};

} // namespace

class cTerrainDrawing : public cTerrainTest
{
protected:
    void SetUp() override
    {
        cTerrainTest::SetUp();
        context.SetDriver(&driver);
        context.Init();
        context.SetViewTransform(&camera);
    }
    // The rows of the array each draw started at, and the cells it covered.
    std::vector<std::pair<Sint32, Sint32>> Drawn(const std::vector<sTRNRenderVertex>& array)
    {
        std::vector<std::pair<Sint32, Sint32>> rows;
        const sTRNViewData& data = TRNGetViewData();
        for (const cRowDriver::sDraw& draw : driver.draws)
        {
            const auto* first = static_cast<const sTRNRenderVertex*>(draw.vertices);
            if (first < array.data() || first >= array.data() + array.size())
                continue;
            rows.emplace_back(static_cast<Sint32>((first - array.data()) / data.vertexCountX),
                              draw.count / 6);
        }
        return rows;
    }
    void DrawLayer(Uint32 layer)
    {
        driver.draws.clear();
        driver.blendedDraws = 0;
        context.drawLayer = layer;
        terrain->GetView()->Draw(context);
    }

    cRowDriver driver;
    cVYRDrawContext context;
    cVYRViewTransform camera;
};

TEST_F(cTerrainDrawing, TheGroundPassDrawsEveryRowOfTheGroundUnblended)
{
    StartTerrain(4);
    Flat(20.0f);
    DrawLayer(kVYRRenderHookBeforeStatic);
    const sTRNViewData& data = TRNGetViewData();
    EXPECT_EQ(Drawn(data.ground),
              (std::vector<std::pair<Sint32, Sint32>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(driver.blendedDraws, 0);
    // The ground's rows in their own format; only the edge walls below them in another.
    EXPECT_EQ(driver.formats, (std::set<Sint32>{static_cast<Sint32>(kTRNRenderVertexFormat),
                                                static_cast<Sint32>(kTRNEdgeVertexFormat)}));
    // The indices are the row's own: cells of rows z and z + 1 only.
    for (const cRowDriver::sDraw& draw : driver.draws)
        for (Sint32 i = 0; i < draw.count; ++i)
            EXPECT_LT(draw.indices[i], 2 * data.vertexCountX);
    EXPECT_TRUE(Drawn(data.water).empty()) << "no water in the ground pass";
}

TEST_F(cTerrainDrawing, OnlyWhatTheCameraSeesIsDrawn)
{
    StartTerrain(8);
    Flat(20.0f);
    // The camera's view reaches cells 2 to 4 across and rows 1 to 3; a row more on each side may
    // be drawn, never the whole tile.
    camera.view.boundsMin = {40.0f, 0.0f, 20.0f};
    camera.view.boundsMax = {70.0f, 0.0f, 50.0f};
    DrawLayer(kVYRRenderHookBeforeStatic);
    const auto rows = Drawn(TRNGetViewData().ground);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front().first, 1);
    EXPECT_LE(rows.back().first, 4);
    for (const auto& [row, cells] : rows)
    {
        EXPECT_GE(cells, 2) << row;
        EXPECT_LT(cells, 8) << row << ": not the whole width";
    }
}

TEST_F(cTerrainDrawing, TheWaterPassBlendsTheRowsUnderWater)
{
    StartTerrain(4);
    Flat(20.0f);
    // A lake in the last row of cells, below the sea.
    for (Uint32 x = 0; x <= 4; ++x)
    {
        Height(x, 3, 1.0f);
        Height(x, 4, 1.0f);
    }
    water->ResetWater(terrain->GetWholeRect());
    const KWRect whole = terrain->GetWholeRect();
    terrain->NotifyChanged(true, true, &whole, 0);
    Drain();
    DrawLayer(kVYRRenderHookBeforeStatic);
    DrawLayer(kVYRRenderHookAfterStatic);
    const sTRNViewData& data = TRNGetViewData();
    const auto rows = Drawn(data.water);
    ASSERT_FALSE(rows.empty());
    for (const auto& [row, cells] : rows)
        EXPECT_GE(row, 2) << "only the rows that reach the water";
    EXPECT_EQ(driver.blendedDraws, static_cast<int>(driver.draws.size()));
    EXPECT_TRUE(Drawn(data.ground).empty());

    terrain->SetWaterSurfaceEnabled(false);
    DrawLayer(kVYRRenderHookAfterStatic);
    EXPECT_TRUE(driver.draws.empty()) << "the surface switched off";
}

TEST_F(cTerrainDrawing, WithoutADriverOrCameraTheViewOnlyNotesTheBounds)
{
    StartTerrain(4);
    Flat(20.0f);
    cVYRDrawContext bare;
    bare.drawLayer = kVYRRenderHookBeforeStatic;
    EXPECT_TRUE(terrain->GetView()->Draw(bare));
    EXPECT_FLOAT_EQ(terrain->GetView()->GetDrawnMaxAltitude(), terrain->GetMaxAltitude());
    context.SetViewTransform(nullptr);
    DrawLayer(kVYRRenderHookBeforeStatic);
    EXPECT_TRUE(driver.draws.empty());
}

namespace
{

// A decal image of 32 x 32 pixels on driver texture 5.
class cPlainDecalImage : public cIVYRDecalSource
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    void GetImageSize(Uint32& width, Uint32& height) override { width = height = 32; }
    Uint32 GetCurrentTexture() override { return 5; }
};

} // namespace

TEST_F(cTerrainDrawing, TheViewKeepsFourDecalListsThatRedrawTheGroundUnderTheirDecals)
{
    StartTerrain(8);
    Flat(20.0f);
    cTRNTerrainView* view = terrain->GetView();
    std::set<cIKWUnknown*> lists;
    for (Uint32 index = 0; index < 4; ++index)
        lists.insert(view->GetDecalList(index));
    EXPECT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists.count(nullptr), 0u);
    EXPECT_EQ(view->GetDecalList(4), nullptr);

    // A decal laid on the ground asks for the cells under it to be drawn again.
    cKWRefPtr<cIVYRDecalShadowList> ground;
    ASSERT_TRUE(view->GetDecalList(0)->QueryInterface(kVYRDecalShadowListIID, ground.AsPPVoid()));
    // The list keeps the image until it is shut down with the view.
    static cPlainDecalImage image;
    recorder.posted.clear();
    const Float32 at[2] = {40.0f, 56.0f};
    const Sint32 handle = ground->AddDecalFromSource(&image, at, 20.0f, 0.0f);
    EXPECT_NE(handle, kVYRNoDecal);
    Drain();
    const auto redisplay = recorder.Of(kVYRMessageRedisplayTerrain);
    ASSERT_FALSE(redisplay.empty());
    // Columns and rows packed as first << 16 | last: the cells around (40, 56).
    const Uint32 left = redisplay[0].data[0] >> 16, right = redisplay[0].data[0] & 0xFFFF;
    const Uint32 top = redisplay[0].data[1] >> 16, bottom = redisplay[0].data[1] & 0xFFFF;
    EXPECT_LE(left, 2u);
    EXPECT_GE(right, 2u);
    EXPECT_LE(top, 3u);
    EXPECT_GE(bottom, 3u);
    EXPECT_LT(right - left, 4u);
    ground->Remove(handle);
}

// The partial draws that a decal list asks for cover only the rectangle's cells.
TEST_F(cTerrainDrawing, TheGroundUnderADecalIsDrawnOnlyWithinItsRectangle)
{
    StartTerrain(8);
    Flat(20.0f);
    cTRNTerrainView* view = terrain->GetView();
    DrawLayer(kVYRRenderHookBeforeStatic);
    const sTRNViewData& data = TRNGetViewData();
    const Sint32 points[4] = {2, 3, 5, 5};
    struct sCase
    {
        const char* name;
        std::function<void()> draw;
        const std::vector<sTRNRenderVertex>& array;
        Sint32 cellsPerRow;
    } const cases[] = {
        {"ground", [&] { view->DrawGroundRect(context, points, false); }, data.ground, 3},
        {"ground, secondary", [&] { view->DrawGroundRect(context, points, true); }, data.ground,
         3},
        {"top surface", [&] { view->DrawTopSurfaceRect(context, points, false); }, data.ground, 0},
    };
    for (const sCase& c : cases)
    {
        driver.draws.clear();
        c.draw();
        if (c.cellsPerRow > 0)
            EXPECT_EQ(Drawn(c.array),
                      (std::vector<std::pair<Sint32, Sint32>>{{3, 3}, {4, 3}}))
                << c.name;
        else
            EXPECT_EQ(driver.draws.size(), 6u) << c.name << ": three cells in each of two rows";
    }
    // No water, nothing drawn on it.
    driver.draws.clear();
    view->DrawWaterRect(context, points, false);
    EXPECT_TRUE(driver.draws.empty());
}

// One cell drawn for a caller: from the ground row when it is seen, or from corners of its own.
TEST_F(cTerrainDrawing, SingleCellsAreDrawnWhereTheyAreSeen)
{
    StartTerrain(8);
    Flat(20.0f);
    camera.view.boundsMin = {0.0f, 0.0f, 0.0f};
    camera.view.boundsMax = {40.0f, 0.0f, 40.0f};
    DrawLayer(kVYRRenderHookBeforeStatic);
    cTRNTerrainView* view = terrain->GetView();
    const sTRNViewData& data = TRNGetViewData();
    driver.draws.clear();
    view->DrawCell(context, 1, 1);
    ASSERT_EQ(driver.draws.size(), 1u);
    EXPECT_EQ(driver.draws[0].vertices, data.ground.data() + data.vertexCountX);
    EXPECT_EQ(driver.draws[0].count, 6);
    driver.draws.clear();
    view->DrawCell(context, 7, 7);
    EXPECT_TRUE(driver.draws.empty()) << "out of the camera's view";

    const Float32 uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    view->DrawCellWithCorners(context, 7, 7, uv, 0.5f, false);
    EXPECT_TRUE(driver.draws.empty());
    view->DrawCellWithCorners(context, 7, 7, uv, 0.5f, true);
    ASSERT_EQ(driver.draws.size(), 1u) << "forced";
    EXPECT_EQ(driver.draws[0].count, 6);
    view->DrawCellWithCorners(context, 8, 7, uv, 0.5f, true);
    EXPECT_EQ(driver.draws.size(), 1u) << "no cell past the grid";
}

// The edge walls stand on the two map edges at the corner nearest the camera, which turns with
// its rotation: at rotation 0 the edges at the far x (side 1) and the far z (side 0).
TEST_F(cTerrainDrawing, TheWallsStandOnTheEdgesNearestTheCameraAtEachRotation)
{
    StartTerrain(4);
    Flat(20.0f);
    const std::set<Uint32> expected[4] = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    for (Sint32 rotation = 0; rotation < 4; ++rotation)
    {
        camera.rotation = rotation;
        DrawLayer(kVYRRenderHookBeforeStatic);
        const cTRNTerrainView* view = terrain->GetView();
        EXPECT_EQ((std::set<Uint32>{view->GetFacingSideA(), view->GetFacingSideB()}),
                  expected[rotation])
            << "rotation " << rotation;
    }
}
