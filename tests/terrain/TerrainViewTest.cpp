/*
 * Drives the terrain view against a small flat terrain and checks what it leaves in the shared
 * view data: render vertices, cell indices, visible rows, texture spans, edge walls, water colours
 * and overlay marks. A change usually travels from the terrain or water record through
 * NotifyChanged and the drained messages into the render copy, and the drawing helpers then read
 * that copy. Because the view data outlives a single view, the fixtures put back what they alter.
 * Drawing itself is checked through a driver that records its calls as text.
 */
#include "app/VYRServiceCache.h"
#include "framework/KWMessages.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRDrawContext.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "terrain/view/cTRNTerrainCellOverlay.h"
#include "terrain/view/cTRNTerrainView.h"
#include "tests/city/FakeApp.h"
#include "tests/region/RegionTestImageIO.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TextureManagerDefaults.h"
#include "tests/render/cTestLighting.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/terrain/TerrainFixture.h"
#include "util/cPXString.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

namespace
{

// Runs a terrain of 8 by 8 cells, 16 m each, with flat ground at 20 m. A row has 9 vertices, so
// vertex (x, z) has the index 9 * z + x that the tests write out by hand.
class cTerrainView : public cTerrainTest
{
protected:
    void SetUp() override
    {
        cTerrainTest::SetUp();
        // The preference outlives a test, because a view shutting down stores its grid flag there.
        // It is cleared before the terrain starts so that the view begins with its grid off.
        TRNShowTerrainGridPreference() = 0;
        StartTerrain(8);
        Flat(20.0f);
        terrain->NotifyChanged(true, true, &terrain->GetWholeRect(), 0);
        // Bringing the render copy up to the flat ground posts messages too. They are delivered
        // and then forgotten, so that Redisplays counts only what the test itself causes.
        Drain();
        recorder.posted.clear();
        view = terrain->GetView();
        ASSERT_NE(view, nullptr);
    }
    sTRNViewData& Data() { return TRNGetViewData(); }
    const Uint16* CellIndices(Uint32 x, Uint32 z)
    {
        // A cell owns six indices, and they count from the first vertex of the cell's row, not of
        // the tile: the corner of cell (1, 2) appears as 1, not as 19.
        return &Data().rowTriangles[6 * (Data().cellsX * z + x)];
    }
    void SetFlags(Uint32 x, Uint32 z, Uint16 flags)
    {
        terrain->SetVertexFlags(terrain->GetVertexIndex(x, z), flags);
        // The flags are written straight into the terrain, so the cell is rebuilt by hand. Mind
        // the order of the arguments: the row comes before the column here.
        view->BuildCellTriangles(z, x);
    }
    Uint16 Flags(Uint32 x, Uint32 z) { return terrain->GetVertexFlags(terrain->GetVertexIndex(x, z)); }
    void SetDepth(Uint32 x, Uint32 z, Float32 depth)
    {
        // This changes the water record alone and announces nothing. The render copy keeps its old
        // surface until NotifyChanged names the vertex and the messages are drained.
        water->GetRecord(terrain->GetVertexIndex(x, z))->depth = depth;
    }
    size_t Redisplays() { return recorder.Of(kVYRMessageRedisplayTerrain).size(); }
    static std::vector<cPXString> Words(std::initializer_list<const char*> words)
    {
        std::vector<cPXString> out;
        for (const char* word : words)
            out.emplace_back(word);
        return out;
    }
    // A volume between the world x bounds over the world z range, under a horizontal plane at
    // the height.
    static sTRNViewVolume Volume(Float32 x0, Float32 x1, Float32 z0, Float32 z1, Float32 height)
    {
        sTRNViewVolume volume;
        volume.zMin = z0;
        volume.zMax = z1;
        // Each boundary is a vertical line from height 0 to 100 at a fixed x, so the x range is
        // the same at whatever height the volume is cut.
        volume.edges[0][0][0] = x0;
        volume.edges[0][1][0] = x0;
        volume.edges[0][1][1] = 100.0f;
        volume.edges[1][0][0] = x1;
        volume.edges[1][1][0] = x1;
        volume.edges[1][1][1] = 100.0f;
        // The plane is y - height = 0, and what lies above it is kept. A height of -1000 therefore
        // keeps the whole terrain, and one of 1000 rejects ground at 20 m.
        volume.plane[1] = 1.0f;
        volume.plane[3] = -height;
        return volume;
    }

    cTRNTerrainView* view = nullptr;
};

// No terrain is running, so the shared data may go.
TEST_F(cTerrainTest, TheApplicationsShutdownReleasesTheViewData)
{
    cFakeApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    // Data left from an earlier test would count as loaded, and then neither Init would load it or
    // register a callback with this application.
    TRNReleaseViewData();
    cKWRefPtr<cTRNTerrainView> first(new cTRNTerrainView());
    cKWRefPtr<cTRNTerrainView> second(new cTRNTerrainView());
    ASSERT_TRUE(first->Init(nullptr));
    ASSERT_TRUE(second->Init(nullptr));
    EXPECT_TRUE(TRNGetViewData().loaded);
    EXPECT_EQ(app.callbacks.size(), 1u) << "loaded once, released once";
    app.RunShutdownCallbacks();
    EXPECT_FALSE(TRNGetViewData().loaded);
    // The views are shut down after their shared data has gone, so Shutdown must cope with data
    // that is no longer loaded.
    first->Shutdown();
    second->Shutdown();
    // The application is a local object, so the cached services and the global pointer to it have
    // to be cleared before the test returns.
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

// The view's pictures come through the application's image IO.
TEST_F(cTerrainTest, TheViewReadsItsWaterAndEdgePictures)
{
    class cImageApp : public cFakeApp
    {
    public:
        cIKWImageIO* GetImageIO() override { return &io; }
        cRegionTestImageIO io;
    } app;
    app.io.resources[0xc9efb727] = {1, {0xFF102030}};
    app.io.resources[0x69efb6f8] = {1, {0xFF000010, 0xFF000020, 0xFF000030}};
    app.io.resources[0x69efb7da] = {2, {1, 2, 3, 4}};
    // The first stratum's thickness picture: 20 over the middle grey, half of it in metres.
    app.io.resources[0xca5cc9c0] = {257, std::vector<Uint32>(257, 0xFF000093)};
    // The water textures of zooms 0 and 4, and none for the others.
    const cKWRefPtr<cModelTestTextures> textures(new cModelTestTextures());
    // The zoom is added to the instance of the first key, so the entries ending in 0 and 4 serve
    // zooms 0 and 4. A zoom without an entry ends with a null texture, not with a neighbour's.
    textures->byKey = {{0x09187300, 7}, {0x09187304, 8}};
    frameWork.AddSystemService(textures);
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    TRNReleaseViewData();
    cKWRefPtr<cTRNTerrainView> view(new cTRNTerrainView());
    ASSERT_TRUE(view->Init(nullptr));
    const auto& water = TRNGetViewData().waterTextures;
    const auto name = [](const cVYRTexture* texture)
    { return texture && texture->nameCount > 0 ? texture->names[0] : 0u; };
    EXPECT_EQ(name(water[0]), 7u);
    EXPECT_EQ(water[1], nullptr);
    EXPECT_EQ(name(water[4]), 8u);
    EXPECT_EQ(TRNGetViewData().edgeColour.GetPixel(0, 0), 0xFF102030u);
    EXPECT_EQ(TRNGetViewData().waterGradient.height, 3u);
    const Float32 base = TRNGetViewData().tuning.strataThickness[0];
    // The blue byte 0x93 is 147, which is 20 over 127, and half of that adds 10 m to the tuned
    // base. Both ends of the profile are checked because it holds 257 values, one more than 256.
    EXPECT_FLOAT_EQ(TRNGetViewData().strataProfiles[0][0], base + 10.0f);
    EXPECT_FLOAT_EQ(TRNGetViewData().strataProfiles[0][256], base + 10.0f);
    EXPECT_FLOAT_EQ(TRNGetViewData().strataProfiles[1][100], 0.0f) << "no picture, no stratum";
    TRNSetGridSize(4, 4);
    // The shading picture is looked at after the grid size is set. In the 2 by 2 picture, pixel
    // (1, 1) is entry 2 * 1 + 1 = 3, the value 4.
    EXPECT_EQ(TRNGetViewData().waterShading.GetPixel(1, 1), 4u);
    view->Shutdown();
    // Shutting the view down leaves the shared data loaded. The application's callbacks release
    // it, and they run while the texture service is still registered.
    app.RunShutdownCallbacks();
    EXPECT_EQ(TRNGetViewData().waterTextures[0], nullptr) << "released with the view data";
    frameWork.RemoveSystemService(textures);
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}

// ---- Mesh buffers

TEST_F(cTerrainView, CellTrianglesFollowTheVertexFlags)
{
    // Cell (1, 2) on a row of 9 vertices: a = 1, b = 10, c = 11, d = 2.
    struct sCase
    {
        Uint16 flags;
        Uint16 indices[6];
    };
    // Flag 0x1000 or 0x2000, or both, moves the diagonal from a-c to b-d, and 0x0200 reverses the
    // winding. Flag 0x0020 collapses the first triangle and 0x0040 the second by repeating a, so a
    // cell keeps its six indices and nothing behind it has to move. With 0x3220 the first triangle
    // is collapsed and the second is the reversed half of the other diagonal.
    const sCase cases[] = {
        {0x0000, {1, 10, 11, 1, 11, 2}},  {0x0200, {11, 10, 1, 2, 11, 1}},
        {0x1000, {1, 10, 2, 2, 10, 11}},  {0x2000, {1, 10, 2, 2, 10, 11}},
        {0x3200, {2, 10, 1, 11, 10, 2}},  {0x0060, {1, 1, 1, 1, 1, 1}},
        {0x3220, {1, 1, 1, 11, 10, 2}},   {0x0040, {1, 10, 11, 1, 1, 1}},
    };
    for (const sCase& c : cases)
    {
        SetFlags(1, 2, c.flags);
        EXPECT_TRUE(std::equal(std::begin(c.indices), std::end(c.indices), CellIndices(1, 2)))
            << std::hex << c.flags;
    }
}

TEST_F(cTerrainView, TerrainFlagChangesRebuildTheCell)
{
    SetFlags(3, 3, 0);
    // No BuildCellTriangles call follows: changing the split or the hidden state through the
    // terrain has to reach the view by itself. Cell (3, 3) has the corners 3, 12, 13 and 4, and
    // the split runs from 12 to 4.
    terrain->SetVertexSplitA(3, 3, true);
    const Uint16 split[6] = {3, 12, 4, 4, 12, 13};
    EXPECT_TRUE(std::equal(std::begin(split), std::end(split), CellIndices(3, 3)));
    terrain->SetCellHidden(3, 3, true);
    EXPECT_EQ(CellIndices(3, 3)[4], 3);
}

TEST_F(cTerrainView, ALevelledQuadTakesTheLightOfAnUpwardSurfaceAtItsCentre)
{
    class cPointLight : public cTestLighting
    {
    public:
        void GetShadedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                                  const Float32 (&position)[3]) const override
        {
            asked.push_back(
                {normal[0], normal[1], normal[2], position[0], position[1], position[2]});
            rgb[0] = 11;
            rgb[1] = 22;
            rgb[2] = 33;
        }
        mutable std::vector<std::array<Float32, 6>> asked;
    } lighting;
    cTestRenderScene scene;
    scene.lighting = &lighting;
    // The light is taken from the current renderer at the moment the cell is levelled, so the
    // scene must be set before LevelCell and taken away before the local scene ends.
    VYRSetCurrent3DRender(&scene);
    view->LevelCell(5, 3, 30.0f);
    VYRSetCurrent3DRender(nullptr);
    // The centre of cell (5, 3) is 5.5 * 16 = 88 by 3.5 * 16 = 56, at the levelled height and not
    // at the ground's. One question serves the four corners.
    const std::vector<std::array<Float32, 6>> asked = {{0, 1, 0, 88.0f, 30.0f, 56.0f}};
    EXPECT_EQ(lighting.asked, asked);
    for (const sTRNRenderVertex& corner : Data().levelledQuads[3][0].corners)
    {
        EXPECT_EQ(corner.red, 11);
        EXPECT_EQ(corner.green, 22);
        EXPECT_EQ(corner.blue, 33);
        EXPECT_EQ(corner.alpha, 255);
    }
}

TEST_F(cTerrainView, LevelledCellsKeepOneQuadEachInColumnOrder)
{
    const Uint16 before = Flags(5, 3);
    view->LevelCell(5, 3, 30.0f);
    view->LevelCell(2, 3, 25.0f);
    // Levelling a cell again replaces its altitude in place. The entries stay sorted by column
    // whatever the order of the calls, and the quads keep the same positions as their entries.
    view->LevelCell(5, 3, 40.0f);
    const auto& entries = Data().levelledEntries[3];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].x, 2);
    EXPECT_EQ(entries[1].x, 5);
    EXPECT_FLOAT_EQ(entries[1].altitude, 40.0f);
    const sTRNLevelledQuad& quad = Data().levelledQuads[3][1];
    EXPECT_FLOAT_EQ(quad.corners[0].x, 80.0f);
    EXPECT_FLOAT_EQ(quad.corners[1].z, 64.0f);
    EXPECT_FLOAT_EQ(quad.corners[2].y, 40.0f);
    // The counter at column x tells how many levelled cells of the row lie left of x, so the
    // entries for columns x0 up to x1 run from start[x0] to start[x1]. For columns 3 to 5 that is
    // start[3] = 1 to start[6] = 2, the single entry of column 5. The ninth counter closes the
    // row.
    const Uint16* start = &Data().levelledStart[3 * Data().vertexCountX];
    const Uint16 counters[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    EXPECT_TRUE(std::equal(std::begin(counters), std::end(counters), start));
    // Both triangle-hiding bits are set while the quad takes the ground's place. Otherwise the
    // sloping ground would be drawn along with it.
    EXPECT_EQ(Flags(5, 3) & 0x0060, 0x0060);
    EXPECT_EQ(CellIndices(5, 3)[1], 5);

    view->UnlevelCell(5, 3);
    // Unlevelling a cell twice, or one that was never levelled, must do nothing. Column 4 lies
    // between the two levelled ones, so a search that settled for the nearest entry would remove
    // the wrong quad.
    view->UnlevelCell(5, 3);
    view->UnlevelCell(4, 3);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].x, 2);
    EXPECT_EQ(Flags(5, 3), before);
    const Uint16 restored[6] = {5, 14, 15, 5, 15, 6};
    EXPECT_TRUE(std::equal(std::begin(restored), std::end(restored), CellIndices(5, 3)));
    EXPECT_EQ(start[8], 1);
}

TEST_F(cTerrainView, LevellingOutsideTheCellsChangesNothing)
{
    // Eight is a valid vertex column but not a cell column, so it is the first value past the end.
    // The point's y holds the row.
    for (const KWPoint cell : {KWPoint{-1, 2}, KWPoint{8, 2}, KWPoint{2, -1}, KWPoint{2, 8}})
    {
        view->LevelCell(cell.x, cell.y, 10.0f);
        view->UnlevelCell(cell.x, cell.y);
    }
    for (const auto& row : Data().levelledEntries)
        EXPECT_TRUE(row.empty());
}

TEST_F(cTerrainView, TextureCoordinatesTurnWithTheRotation)
{
    const Float32 s = Data().tuning.textureScale;
    EXPECT_FLOAT_EQ(s, 1.7578125e-05f);
    // Vertex (1, 2) lies at (16, 32) on a tile of 128 m.
    struct sCase
    {
        Uint32 zoom, rotation;
        Float32 u, v;
    };
    // With x = 16 and z = 32 on 128 m, the rotations give (x, z), (z, 128 - x), (128 - x, 128 - z)
    // and (128 - z, x). Each zoom step doubles the scale, so zoom 2 multiplies by 4 and zoom 4 by
    // 16.
    const sCase cases[] = {
        {0, 0, 16 * s, 32 * s},         {0, 1, 32 * s, 112 * s},
        {0, 2, 112 * s, 96 * s},        {0, 3, 96 * s, 16 * s},
        {2, 0, 4 * 16 * s, 4 * 32 * s}, {4, 2, 16 * 112 * s, 16 * 96 * s},
    };
    const Uint32 index = 9 * 2 + 1;
    for (const sCase& c : cases)
    {
        view->UpdateTextureCoordinates(c.zoom, c.rotation);
        EXPECT_FLOAT_EQ(Data().ground[index].u, c.u) << c.zoom << " " << c.rotation;
        EXPECT_FLOAT_EQ(Data().ground[index].v, c.v);
        EXPECT_FLOAT_EQ(Data().water[index].u, c.u);
    }
    view->UpdateTextureCoordinates(0, 2);
    // The far edge keeps the full 128 and does not wrap to 0, which would squeeze the texture
    // backwards across the last cell.
    EXPECT_FLOAT_EQ(Data().ground[0].u, 128 * s);
    EXPECT_FLOAT_EQ(Data().ground[0].v, 128 * s);
}

TEST_F(cTerrainView, RenderCopyFollowsHeightAndWaterMessages)
{
    Height(2, 3, 31.0f);
    SetDepth(4, 4, 2.5f);
    // Without depth the water shows the sea level, even under higher ground.
    SetDepth(5, 5, 0.0f);
    // The rectangle names vertices and includes its last row and column, so vertex (5, 5) is
    // updated as well.
    const KWRect rect{2, 3, 5, 5};
    terrain->NotifyChanged(true, true, &rect, 0);
    Drain();
    EXPECT_FLOAT_EQ(Data().ground[9 * 3 + 2].y, 31.0f);
    // A water surface is the ground plus the depth, 20 + 2.5.
    EXPECT_FLOAT_EQ(Data().water[9 * 4 + 4].y, 22.5f);
    EXPECT_FLOAT_EQ(Data().water[9 * 5 + 5].y, terrain->GetSeaLevel());
    EXPECT_FLOAT_EQ(Data().ground[9 * 5 + 5].y, 20.0f);
    // Rows were chosen from the old heights, so a height change makes the visible rows out of
    // date.
    EXPECT_TRUE(view->AreVolumesDirty());
}

// ---- The view object

TEST_F(cTerrainView, AnswersItsInterfaces)
{
    for (Uint32 iid : {kVYRRenderLayerIID, kKWMessageTargetIID, kTRNTerrainViewIID,
                       kTRNTerrainViewCID, kKWSerializableObjectIID, kKWUnknownIID})
    {
        void* out = nullptr;
        EXPECT_TRUE(view->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_NE(out, nullptr);
        // A successful query adds a reference for the caller, which has to be given back or the
        // view would never be freed.
        view->Release();
    }
    // The pointer starts out as its own address, a value no query would return, so a refused query
    // that wrote even a null would show.
    void* untouched = &untouched;
    EXPECT_FALSE(view->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
    // The fixture's terrain has already started this view, and a second Init is refused.
    EXPECT_FALSE(view->Init(terrain.get()));
    EXPECT_EQ(terrain->GetViewInterface(), static_cast<cITRNTerrainView*>(view));
    EXPECT_EQ(terrain->GetCellOverlay(), view->GetCellOverlay());
}

TEST_F(cTerrainView, JoinsTheCurrentRendererForTheGroundTheWaterTheDecalsAndTheOverlay)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    // The renderer is looked up during Init, so the running view is stopped and started again with
    // the scene in place.
    view->Shutdown();
    ASSERT_TRUE(view->Init(terrain.get()));
    cIVYRRenderLayer* layer = view;
    cIVYRRenderLayer* overlay = view->GetCellOverlay();
    const auto decals = [this](Uint32 index)
    {
        cKWRefPtr<cIVYRDecalShadowList> list;
        EXPECT_TRUE(view->GetDecalList(index)->QueryInterface(kVYRDecalShadowListIID,
                                                               list.AsPPVoid()));
        return static_cast<cVYRDecalShadowList*>(list.get())->GetRenderLayer();
    };
    // The order of this table matters, as the hooks are compared position by position. Within a
    // phase the orders rise, which puts the shore waves and the last decal list behind the
    // overlay. The view itself joins twice, before and after the static models.
    const struct
    {
        cIVYRRenderLayer* hook;
        Uint32 phase;
        Uint32 order;
    } expected[] = {{layer, kVYRRenderHookBeforeStatic, 0},
                    {decals(0), kVYRRenderHookAfterStatic, 0},
                    {layer, kVYRRenderHookAfterStatic, 1000},
                    {decals(1), kVYRRenderHookAfterStatic, 1100},
                    {overlay, kVYRRenderHookAfterDynamic, 1000},
                    {decals(2), kVYRRenderHookAfterDynamic, 1000},
                    {view->GetShoreWaves(), kVYRRenderHookAfterDynamic, 1100},
                    {decals(3), kVYRRenderHookAfterDynamic, 1100}};
    ASSERT_EQ(scene.hooks.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene.hooks[i].hook, expected[i].hook);
        EXPECT_EQ(scene.hooks[i].phase, expected[i].phase);
        EXPECT_EQ(scene.hooks[i].order, expected[i].order);
    }
    view->Shutdown();
    EXPECT_TRUE(scene.hooks.empty());
    VYRSetCurrent3DRender(nullptr);
    // The view is started again, without a renderer, so that the fixture's teardown finds it
    // running as SetUp left it.
    ASSERT_TRUE(view->Init(terrain.get()));
}

TEST_F(cTerrainView, GridTogglesAnnounceARedisplayEach)
{
    EXPECT_FALSE(view->IsGridDisplayed());
    SendGameMessageNow(kVYRMessageToggleTerrainGridDisplay);
    EXPECT_TRUE(view->IsGridDisplayed());
    EXPECT_TRUE(terrain->GetCellOverlay()->HidesControlOverlay());
    SendGameMessageNow(kVYRMessageToggleTerrainGridDisplay);
    EXPECT_FALSE(view->IsGridDisplayed());
    Drain();
    EXPECT_EQ(Redisplays(), 2u);
    recorder.posted.clear();
    // Setting the state the grid already has is no change and must not announce a redisplay.
    view->SetGridDisplayed(false);
    Drain();
    EXPECT_EQ(Redisplays(), 0u);
}

TEST_F(cTerrainView, SavedGridFlagBeatsThePreference)
{
    view->SetGridDisplayed(true);
    cPersistBytesWriteStream out(true);
    ASSERT_TRUE(view->Write(out));
    // The version comes first in two bytes, low byte first, and then one byte for the flag.
    EXPECT_EQ(out.bytes, (std::vector<Uint8>{1, 0, 1}));
    // The flag lives in the shared view data, not in the view object. It is switched off, and the
    // preference cleared, so that the grid seen below can only have come from the stream.
    view->SetGridDisplayed(false);

    TRNShowTerrainGridPreference() = 0;
    cKWRefPtr<cTRNTerrainView> loaded(new cTRNTerrainView());
    cPersistBytesReadStream in(out.bytes, true);
    ASSERT_TRUE(loaded->Read(in));
    ASSERT_TRUE(loaded->Init(terrain.get()));
    EXPECT_TRUE(loaded->IsGridDisplayed());
    loaded->Shutdown();
    // Shutting down writes the flag back into the preference.
    EXPECT_EQ(TRNShowTerrainGridPreference(), 1);

    // The shutdown above left the preference at 1. With it back at 0, a view that has read nothing
    // takes the preference and drops the flag the loaded view left in the shared data.
    TRNShowTerrainGridPreference() = 0;
    cKWRefPtr<cTRNTerrainView> fresh(new cTRNTerrainView());
    ASSERT_TRUE(fresh->Init(terrain.get()));
    EXPECT_FALSE(fresh->IsGridDisplayed());
    fresh->Shutdown();
}

TEST_F(cTerrainView, ReadRefusesOtherVersionsAndTakesAnyNonZeroFlag)
{
    struct sCase
    {
        std::vector<Uint8> bytes;
        bool read;
        bool grid;
    };
    const sCase cases[] = {
        {{1, 0, 0}, true, false}, {{1, 0, 7}, true, true},  {{2, 0, 0}, false, true},
        {{0, 0, 0}, false, true}, {{1, 0}, false, true},    {{}, false, true},
    };
    for (const sCase& c : cases)
    {
        // The flag is set beforehand so that a refused read can be seen to leave it alone. This
        // covers {1, 0} too, where the version is good but the flag byte is missing.
        TRNGetViewData().gridDisplayed = true;
        cKWRefPtr<cTRNTerrainView> loaded(new cTRNTerrainView());
        cPersistBytesReadStream in(c.bytes, true);
        EXPECT_EQ(loaded->Read(in), c.read) << c.bytes.size();
        EXPECT_EQ(loaded->IsGridDisplayed(), c.grid) << c.bytes.size();
    }
}

TEST_F(cTerrainView, CommandWordsLevelAndUnlevel)
{
    struct sCase
    {
        std::vector<cPXString> words;
        bool result;
        bool levelled;
    };
    // The command is case-sensitive, wants exactly four words and refuses an altitude that is not
    // finite. A cell off the tile is a valid command that levels nothing. 4294967299 is 2^32 + 3:
    // cut to 32 bits it would be column 3 and would wrongly level the cell tested in the first
    // case.
    const sCase cases[] = {
        {Words({"level", "3", "4", "10.5"}), true, true},
        {Words({"level", "3", "4"}), false, false},
        {Words({"Level", "3", "4", "10.5"}), false, false},
        {Words({"level", "3", "4", "10.5", "1"}), false, false},
        {Words({"level", "3", "4", "nan"}), false, false},
        {Words({"level", "3", "4", "inf"}), false, false},
        {Words({"level", "300", "4", "10.5"}), true, false},
        {Words({"level", "4294967299", "4", "10.5"}), true, false},
        {Words({}), false, false},
    };
    for (const sCase& c : cases)
    {
        std::vector<cPXString> words = c.words;
        EXPECT_EQ(view->RunCommand(words), c.result) << c.words.size();
        const auto& row = Data().levelledEntries[4];
        EXPECT_EQ(row.size(), c.levelled ? 1u : 0u);
        if (c.levelled)
        {
            EXPECT_EQ(row[0].x, 3);
            EXPECT_FLOAT_EQ(row[0].altitude, 10.5f);
        }
        std::vector<cPXString> unlevel = Words({"unlevel", "3", "4"});
        // Unlevelling answers true even when the cell was not levelled, so it also serves to clear
        // up after each case.
        EXPECT_TRUE(view->RunCommand(unlevel));
        EXPECT_TRUE(row.empty());
    }
}

TEST_F(cTerrainView, ShadingMessageSetsAndClearsTheWaterTint)
{
    // The message carries a 32-bit integer, so the strength travels as the bit pattern of a float.
    // Converting the value instead would turn 0.5 into 0.
    SendGameMessageNow(kVYRMessageTerrainShadingChanged, 0, std::bit_cast<Uint32>(0.5f));
    EXPECT_FLOAT_EQ(view->GetWaterTint(), 0.5f);
    KWRect pending;
    // A new tint touches the lighting as well as the water, and over the whole terrain, so both
    // are left pending for the next pass.
    ASSERT_TRUE(view->IsWaterColourPending(pending));
    EXPECT_TRUE(KWRectEquals(pending, terrain->GetWholeRect()));
    ASSERT_TRUE(view->IsLightingPending(pending));
    EXPECT_TRUE(KWRectEquals(pending, terrain->GetWholeRect()));
    SendGameMessageNow(kVYRMessageTerrainShadingChanged, 0, std::bit_cast<Uint32>(0.0f));
    EXPECT_FLOAT_EQ(view->GetWaterTint(), 0.0f);
}

TEST_F(cTerrainView, DrawnBoundsWidenTheRedisplayRange)
{
    // Drawn when the ground was raised to 50; lowering it still redisplays up to 50.
    Flat(50.0f);
    terrain->NotifyChanged(true, false, &terrain->GetWholeRect(), 0);
    cVYRDrawContext context;
    // Drawing records the height range that is now on the screen. The later redisplay has to cover
    // it, or the old picture of the ground at 50 m would be left standing.
    EXPECT_TRUE(view->Draw(context));
    Flat(20.0f);
    Drain();
    recorder.posted.clear();
    const KWRect rect{3, 3, 4, 4};
    terrain->NotifyChanged(true, false, &rect, 0);
    Drain();
    const auto redisplay = recorder.Of(kVYRMessageRedisplayTerrain);
    ASSERT_EQ(redisplay.size(), 1u);
    // The message packs the lowest height into the upper 16 bits and the highest into the lower
    // ones. The ground is now flat at 20, so the 50 can come only from the drawn bounds.
    EXPECT_EQ(redisplay[0].data[2], (20u << 16) + 50u);
}

// ---- Visibility, picking and partial draws

TEST_F(cTerrainView, VolumeRowsAndColumns)
{
    // The bounds are widened to whole vertices and the ends are exclusive. For z, 10 / 16 rounds
    // down to 0 and 50 / 16 = 3.1 rounds up to 4, so the end is 5. For x, 20 / 16 gives 1 and 70 /
    // 16 = 4.4 gives 5, so the end is 6.
    view->ComputeVolumeRows(Volume(20.0f, 70.0f, 10.0f, 50.0f, -1000.0f), 0);
    const sTRNVolumeRows& rows = view->GetVolumeRows(0);
    EXPECT_EQ(rows.rowFirst, 0);
    EXPECT_EQ(rows.rowEnd, 5);
    EXPECT_EQ(rows.groundRowFirst, 0);
    EXPECT_EQ(rows.groundRowEnd, 5);
    // The sea lies under the ground everywhere.
    EXPECT_EQ(rows.waterRowFirst, rows.waterRowEnd);
    EXPECT_EQ(Data().volumes[0].colFirst[2], 1);
    EXPECT_EQ(Data().volumes[0].colEnd[2], 6);
    EXPECT_EQ(rows.colMin, 1);
    EXPECT_EQ(rows.colMax, 6);
    EXPECT_TRUE(view->IsCellVisible(3, 2));
    EXPECT_FALSE(view->IsCellVisible(0, 2));
    EXPECT_FALSE(view->IsCellVisible(3, 6));

    // Edges beyond the tile are clamped to its columns.
    view->ComputeVolumeRows(Volume(-500.0f, 5000.0f, 0.0f, 1000.0f, -1000.0f), 0);
    EXPECT_EQ(Data().volumes[0].colFirst[4], 0);
    EXPECT_EQ(Data().volumes[0].colEnd[4], 9);
    EXPECT_EQ(view->GetVolumeRows(0).rowEnd, 9);
}

TEST_F(cTerrainView, VolumesThatSeeNothingDrawNoRows)
{
    struct sCase
    {
        sTRNViewVolume volume;
    };
    const sTRNViewVolume volumes[] = {
        Volume(20.0f, 70.0f, 500.0f, 900.0f, -1000.0f),
        Volume(20.0f, 70.0f, -900.0f, -500.0f, -1000.0f),
        // The limiting plane passes above the ground and the sea.
        Volume(20.0f, 70.0f, 10.0f, 50.0f, 1000.0f),
    };
    for (const sTRNViewVolume& volume : volumes)
    {
        view->ComputeVolumeRows(volume, 1);
        const sTRNVolumeRows& rows = view->GetVolumeRows(1);
        // An empty result is a range whose first row equals its end, so loops over the rows need
        // no separate check.
        EXPECT_EQ(rows.rowFirst, rows.rowEnd);
        EXPECT_EQ(rows.groundRowFirst, rows.groundRowEnd);
        std::vector<sTRNRowSpan> spans;
        view->CollectRectSpans(1, false, {0, 0, 9, 9}, spans);
        EXPECT_TRUE(spans.empty());
    }
}

TEST_F(cTerrainView, WaterRowsShowWhereTheLakeStands)
{
    for (Uint32 x = 2; x <= 3; ++x)
        for (Uint32 z = 6; z <= 7; ++z)
            SetDepth(x, z, 4.0f);
    const KWRect lake{2, 6, 3, 7};
    terrain->NotifyChanged(false, true, &lake, 0);
    Drain();
    view->ComputeVolumeRows(Volume(0.0f, 128.0f, 0.0f, 128.0f, -1000.0f), 0);
    const sTRNVolumeRows& rows = view->GetVolumeRows(0);
    // The lake's vertices lie in rows 6 and 7. The range takes in one more on each side, where the
    // surface runs down to the shore, which makes rows 5 to 8 with the end at 9.
    EXPECT_EQ(rows.waterRowFirst, 5);
    EXPECT_EQ(rows.waterRowEnd, 9);
    std::vector<sTRNRowSpan> spans;
    view->CollectRectSpans(0, true, {1, 0, 4, 9}, spans);
    // Row 8 is the last row of vertices and has no cells behind it, so spans come from rows 5, 6
    // and 7 only.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].z, 5);
    EXPECT_EQ(spans[0].x0, 1);
    // The rectangle's end is exclusive, while a span's x1 is its last vertex column: an end of 4
    // gives 3.
    EXPECT_EQ(spans[0].x1, 3);
    EXPECT_EQ(spans[2].z, 7);
}

TEST_F(cTerrainView, PartialDrawsCoverOnlyVisibleColumns)
{
    view->ComputeVolumeRows(Volume(20.0f, 70.0f, 10.0f, 50.0f, -1000.0f), 0);
    std::vector<sTRNRowSpan> spans;
    view->CollectRectSpans(0, false, {6, 0, 9, 9}, spans);
    // The visible columns end before 6, where this rectangle starts, so nothing overlaps.
    EXPECT_TRUE(spans.empty());
    view->CollectRectSpans(0, false, {2, 1, 4, 3}, spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].z, 1);
    EXPECT_EQ(spans[0].x0, 2);
    EXPECT_EQ(spans[0].x1, 3);
    EXPECT_EQ(spans[1].z, 2);
    // Bounds past the grid are clamped.
    view->CollectRectSpans(0, false, {-5, -5, 50, 50}, spans);
    // The list is refilled, not added to: the two spans of the previous call are gone. The volume
    // now sets the limits, five rows and columns 1 to 6 - 1 = 5.
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[4].x0, 1);
    EXPECT_EQ(spans[4].x1, 5);
}

TEST_F(cTerrainView, FacingSidesFromTheCameraEdges)
{
    const Uint32 expected[4] = {2, 1, 0, 3};
    for (Uint32 p = 0; p < 4; ++p)
    {
        // The two camera edges go through the same table separately, so edges 0 and 1 face sides 2
        // and 1. The last round wraps from edge 3 to edge 0.
        view->ComputeFacingSides(p, (p + 1) % 4);
        EXPECT_EQ(view->GetFacingSideA(), expected[p]);
        EXPECT_EQ(view->GetFacingSideB(), expected[(p + 1) % 4]);
    }
}

TEST_F(cTerrainView, PickHitsTheGroundUnderTheRay)
{
    struct sCase
    {
        Float32 origin[3];
        Float32 direction[3];
        bool hit;
        Float32 at[3];
    };
    // Directions need not have unit length. From (-50, 60, 40) the ray drops 0.5 a step, so it
    // needs 80 steps to come down from 60 to 20 and lands at x = 30. From (100, 80, -30) it takes
    // 60 / 0.6 = 100 steps, to x = 80 and z = 70.
    const sCase cases[] = {
        // Straight down on the centre of cell (2, 3).
        {{40, 100, 56}, {0, -1, 0}, true, {40, 20, 56}},
        // Slanting in from outside the tile.
        {{-50, 60, 40}, {1, -0.5f, 0}, true, {30, 20, 40}},
        {{100, 80, -30}, {-0.2f, -0.6f, 1}, true, {80, 20, 70}},
        // Parallel to the ground above its highest point.
        {{-10, 100, 40}, {1, 0, 0}, false, {}},
        // Pointing away from the tile.
        {{-10, 100, 40}, {-1, -1, 0}, false, {}},
    };
    for (const sCase& c : cases)
    {
        // The output starts with -1 in each place, which shows that a miss leaves the caller's
        // point unwritten.
        Float32 hit[3] = {-1, -1, -1};
        EXPECT_EQ(view->Pick(c.origin, c.direction, 0, hit), c.hit) << c.origin[0];
        for (Uint32 k = 0; k < 3; ++k)
            EXPECT_NEAR(hit[k], c.hit ? c.at[k] : -1.0f, 1e-3f) << c.origin[0] << " " << k;
    }
}

TEST_F(cTerrainView, PickWithWaterHitsTheLakeSurface)
{
    // The four vertices are the corners of cell (2, 3), so the surface over the picked point is
    // level at 20 + 5 = 25. Picking sees the depth without a change being announced.
    for (Uint32 x = 2; x <= 3; ++x)
        for (Uint32 z = 3; z <= 4; ++z)
            SetDepth(x, z, 5.0f);
    const Float32 origin[3] = {40, 100, 56};
    const Float32 down[3] = {0, -1, 0};
    Float32 hit[3] = {};
    ASSERT_TRUE(view->Pick(origin, down, 0, hit, true));
    EXPECT_FLOAT_EQ(hit[1], 25.0f);
    ASSERT_TRUE(view->Pick(origin, down, 0, hit, false));
    EXPECT_FLOAT_EQ(hit[1], 20.0f);
    // The highlight marks the picked cell alone.
    view->SetCellColour({6, 6}, 1, false);
    // The setter returns the previous state, false here and true at the end of the test.
    EXPECT_FALSE(view->SetPickHighlight(true));
    ASSERT_TRUE(view->Pick(origin, down, 0, hit));
    const auto& colours = view->GetCellOverlay()->GetColours();
    ASSERT_EQ(colours.size(), 1u);
    // The mark put on cell (6, 6) has gone, since marking the picked cell clears the others first.
    // Cells are keyed like vertices, 9 a row: 9 * 3 + 2 = 29.
    EXPECT_EQ(colours.begin()->first, 9u * 3 + 2);
    EXPECT_EQ(colours.begin()->second, 2u);
    EXPECT_TRUE(view->SetPickHighlight(false));
}

// ---- The cell overlay

TEST_F(cTerrainView, OverlayColoursReplaceAndClear)
{
    // The rectangle includes its ends, 2 columns by 3 rows = 6 cells. Of the two cells in the list
    // below, (2, 3) is already marked and only changes colour, so the total is 7.
    EXPECT_TRUE(view->SetRectColour({1, 1, 2, 3}, 0, false));
    EXPECT_TRUE(view->SetCellsColour({{5, 5}, {2, 3}}, 1, false));
    const auto& colours = view->GetCellOverlay()->GetColours();
    EXPECT_EQ(colours.size(), 7u);
    EXPECT_EQ(colours.at(9 * 3 + 2), 1u);
    // The last argument clears the earlier marks first, which leaves this cell alone.
    EXPECT_TRUE(view->SetCellColour({2, 3}, 4, true));
    ASSERT_EQ(colours.size(), 1u);
    sTRNColourVertex vertices[4];
    view->GetCellOverlay()->BuildColourCell(9 * 3 + 2, 4, vertices);
    EXPECT_EQ(vertices[0].alpha, 255);
    EXPECT_EQ(vertices[0].red + vertices[0].green + vertices[0].blue, 0);
    // Corner 2 is the one opposite the cell's own vertex: (2 + 1) * 16 = 48 by (3 + 1) * 16 = 64.
    EXPECT_FLOAT_EQ(vertices[2].x, 48.0f);
    EXPECT_FLOAT_EQ(vertices[2].z, 64.0f);
    view->GetCellOverlay()->BuildColourCell(0, 2, vertices);
    EXPECT_EQ(vertices[0].blue, 255);
    EXPECT_EQ(vertices[0].alpha, 128);
    view->RefreshOverlayStates();
    EXPECT_TRUE(colours.empty());
}

TEST_F(cTerrainView, OverlayMarksRideOnTheWater)
{
    SetDepth(3, 3, 6.0f);
    const KWRect rect{3, 3, 3, 3};
    terrain->NotifyChanged(false, true, &rect, 0);
    Drain();
    sTRNColourVertex vertices[4];
    view->GetCellOverlay()->BuildColourCell(9 * 2 + 2, 0, vertices);
    EXPECT_FLOAT_EQ(vertices[0].y, 20.0f);
    // Vertex (3, 3) is the far corner of cell (2, 2). Only that corner carries water, so the mark
    // tilts from 20 up to 20 + 6 and is not covered by the surface.
    EXPECT_FLOAT_EQ(vertices[2].y, 26.0f);
    // An unsplit cell draws along (x, z) to (x + 1, z + 1).
    const Uint16 unsplit[6] = {0, 3, 2, 0, 2, 1};
    const auto& indices = view->GetCellOverlay()->GetCellIndices(9 * 2 + 2);
    EXPECT_TRUE(std::equal(std::begin(unsplit), std::end(unsplit), indices));
}

TEST_F(cTerrainView, DecalCornersTurnAndMirror)
{
    struct sCase
    {
        Uint8 rotation;
        bool flip;
        Float32 uv[4][2];
    };
    // The corners go round as (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z). A rotation starts
    // that many places further along the list of coordinates. A flip mirrors u first, and the
    // mirrored list is then stepped backwards: rotation 1 begins with its fourth pair, (0, 0).
    const sCase cases[] = {
        {0, false, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {1, false, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {0, true, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {1, true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {3, false, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
    };
    const cKWPersistResourceKey key(0x7ab50e44, 1, 2);
    for (const sCase& c : cases)
    {
        ASSERT_TRUE(view->SetCellDecal({1, 2}, key, c.rotation, c.flip, 1, 200, true));
        const auto& decals = view->GetCellOverlay()->GetDecals();
        ASSERT_EQ(decals.size(), 1u);
        sTRNDecalCorner corners[4];
        view->GetCellOverlay()->BuildDecalCell(decals.begin()->first, decals.begin()->second, true,
                                               corners);
        for (Uint32 k = 0; k < 4; ++k)
        {
            EXPECT_EQ(corners[k].u, c.uv[k][0]) << int(c.rotation) << c.flip << k;
            EXPECT_EQ(corners[k].v, c.uv[k][1]) << int(c.rotation) << c.flip << k;
        }
        EXPECT_FLOAT_EQ(corners[1].z, 48.0f);
        EXPECT_FLOAT_EQ(corners[3].x, 32.0f);
        EXPECT_EQ(decals.begin()->second.mode, 2u);
        EXPECT_EQ(decals.begin()->second.colour[1], 1.0f);
    }
}

TEST_F(cTerrainView, PackedDecalColourAndBrightness)
{
    const cKWPersistResourceKey key(0x7ab50e44, 1, 2);
    // The packed value holds red, green, blue and, in its lowest byte, the brightness, not an
    // alpha. So 0xFF8000C0 is 1, 128 / 255 = 0.50196 and 0 with the brightness 0xC0 = 192, and the
    // colour's own alpha stays 1.
    ASSERT_TRUE(view->SetCellDecalColour({4, 4}, key, 0, false, 0xFF8000C0, 3, true));
    const auto& decals = view->GetCellOverlay()->GetDecals();
    const sTRNCellDecal& decal = decals.at(9 * 4 + 4);
    EXPECT_FLOAT_EQ(decal.colour[0], 1.0f);
    EXPECT_NEAR(decal.colour[1], 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(decal.colour[2], 0.0f);
    EXPECT_FLOAT_EQ(decal.colour[3], 1.0f);
    EXPECT_EQ(decal.brightness, 192);
    EXPECT_EQ(decal.mode, 3u);
    EXPECT_TRUE(decal.textureKey == key);
    // A driver with the other combine form takes mode 3 as mode 1 at half alpha.
    Data().graphics.alternativeCombine = true;
    view->SetCellDecalColour({4, 4}, key, 0, false, 0xFF8000C0, 3, false);
    Data().graphics.alternativeCombine = false;
    EXPECT_EQ(decals.at(9 * 4 + 4).mode, 1u);
    EXPECT_FLOAT_EQ(decals.at(9 * 4 + 4).colour[3], 0.5f);
    // A colour index past the table takes the last colour.
    view->SetCellDecal({4, 4}, key, 0, false, 99, 10, false);
    EXPECT_FLOAT_EQ(decals.at(9 * 4 + 4).colour[0], 0.0f);
}

// Each decal is drawn at the light scale of its brightness, one found texture after another;
// a decal whose texture is missing draws nothing, and the scale is back to 1 afterwards.
TEST_F(cTerrainView, EachDecalIsDrawnAtTheLightScaleOfItsBrightness)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {{2, 0x52}, {3, 0x53}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cTRNTerrainCellOverlay> overlay(new cTRNTerrainCellOverlay());
    overlay->Init(terrain.get());
    const cKWPersistResourceKey found(kVYRTextureResourceType, 1, 2);
    const cKWPersistResourceKey other(kVYRTextureResourceType, 1, 3);
    const cKWPersistResourceKey missing(kVYRTextureResourceType, 1, 9);
    // Brightness is a byte scaled to 1: 51 / 255 = 0.2, 102 / 255 = 0.4 and 0xCC = 204 gives 0.8.
    overlay->SetCellDecal({1, 1}, found, 0, false, 1, 51, true);
    overlay->SetCellDecal({2, 1}, missing, 0, false, 1, 102, false);
    overlay->SetCellDecalColour({3, 3}, other, 0, false, 0xFF8000CC, 1, false);
    cRecordingDriver driver;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    // Setting up the context makes driver calls of its own. Taking them here leaves only those of
    // the overlay's draw.
    driver.Take();
    EXPECT_TRUE(overlay->Draw(context));
    std::vector<std::string> calls;
    for (const std::string& call : driver.Take())
        if (call.rfind("SetMaterialAlpha", 0) == 0 || call.rfind("DrawElements", 0) == 0)
            calls.push_back(call);
    // The decals come in no set order: each draw is made at the scale set last before it.
    std::multiset<std::string> drawnAt;
    std::string scale;
    for (const std::string& call : calls)
        if (call.rfind("DrawElements", 0) == 0)
            drawnAt.insert(scale);
        else
            scale = call;
    EXPECT_EQ(drawnAt,
              (std::multiset<std::string>{"SetMaterialAlpha(0.2)", "SetMaterialAlpha(0.8)"}))
        << ::testing::PrintToString(calls);
    // The scale for the missing texture's decal is still sent once. No draw follows it, so 0.4
    // does not turn up among the scales drawn at.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetMaterialAlpha(0.4)"), 1)
        << "the missing texture's decal";
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "SetMaterialAlpha(1)");
    overlay->Shutdown();
    frameWork.RemoveSystemService(textures);
}

// Where the driver combines texture stages, each decal is drawn in its own colour and combine
// mode, a blend by its colour as the texture modulated by it; a driver that does not is sent no
// colour.
TEST_F(cTerrainView, EachDecalIsDrawnInItsColourAndModeWhereTheDriverCombines)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {{2, 0x52}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cTRNTerrainCellOverlay> overlay(new cTRNTerrainCellOverlay());
    overlay->Init(terrain.get());
    const cKWPersistResourceKey key(kVYRTextureResourceType, 1, 2);
    // Colour 2 of the decal table is blue; the packed colour is red.
    overlay->SetCellDecal({1, 1}, key, 0, false, 2, 255, true);
    overlay->SetCellDecal({2, 1}, key, 0, false, 2, 255, false);
    overlay->SetCellDecalColour({3, 3}, key, 0, false, 0xFF0000FF, 1, false);
    overlay->SetCellDecalColour({4, 3}, key, 0, false, 0x00FF00FF, 3, false);
    for (const bool combines : {true, false})
    {
        cRecordingDriver driver;
        driver.mode.textureCombine = combines ? 1 : 0;
        cVYRDrawContext context;
        context.SetDriver(&driver);
        context.Init();
        driver.Take();
        EXPECT_TRUE(overlay->Draw(context));
        // The decals come in no set order: each is drawn in the colour and mode set last.
        std::string colour;
        std::string mode;
        std::multiset<std::string> drawnWith;
        const std::vector<std::string> calls = driver.Take();
        for (const std::string& call : calls)
            if (call.rfind("TexEnvfv(0,1,", 0) == 0)
                colour = call;
            else if (call.rfind("TexEnvi(0,0,", 0) == 0)
                mode = call;
            else if (call.rfind("DrawElements", 0) == 0)
                drawnWith.insert(colour + " " + mode);
        // The last number of the colour call is 1 for the red decal and 0 for the blue and green
        // ones. The two table decals go out in mode 2, the red one in mode 1, and the green one,
        // stored in mode 3, in mode 1 as well.
        if (combines)
            EXPECT_EQ(drawnWith, (std::multiset<std::string>{"TexEnvfv(0,1,0) TexEnvi(0,0,2)",
                                                             "TexEnvfv(0,1,0) TexEnvi(0,0,2)",
                                                             "TexEnvfv(0,1,1) TexEnvi(0,0,1)",
                                                             "TexEnvfv(0,1,0) TexEnvi(0,0,1)"}))
                << ::testing::PrintToString(calls);
        else
            EXPECT_TRUE(colour.empty()) << ::testing::PrintToString(calls);
    }
    overlay->Shutdown();
    frameWork.RemoveSystemService(textures);
}

// A decal its colour tints carries the colour in its corners, where the driver takes texture
// colours, so that the tint reaches the screen whatever the driver does with a stage's
// environment colour; any other decal, or one where the colours are not taken, is white.
TEST_F(cTerrainView, ADecalsCornersCarryTheColourThatTintsIt)
{
    const cKWPersistResourceKey key(0x7ab50e44, 1, 2);
    struct sCase
    {
        const char* name;
        Uint32 mode;
        bool alternative;
        bool tinted;
        Uint8 rgba[4];
    };
    // The packed colour gives 255, 128 and 0. With the other combine form the blend was stored as
    // a modulate at half alpha, hence the 128 in the alpha byte. A decal in decal mode stays white
    // although it was given a colour, as that mode is not tinted.
    const sCase cases[] = {
        {"blended", kKWGDriverEnvMode_Blend, false, true, {255, 128, 0, 255}},
        {"modulated", kKWGDriverEnvMode_Modulate, false, true, {255, 128, 0, 255}},
        {"blended, the other combine form",
         kKWGDriverEnvMode_Blend,
         true,
         true,
         {255, 128, 0, 128}},
        {"laid as a decal", kKWGDriverEnvMode_Decal, false, true, {255, 255, 255, 255}},
        {"colours not taken", kKWGDriverEnvMode_Blend, false, false, {255, 255, 255, 255}},
    };
    for (const sCase& c : cases)
    {
        Data().graphics.alternativeCombine = c.alternative;
        ASSERT_TRUE(view->SetCellDecalColour({1, 2}, key, 1, false, 0xFF8000C0, c.mode, true));
        Data().graphics.alternativeCombine = false;
        const auto& decals = view->GetCellOverlay()->GetDecals();
        ASSERT_EQ(decals.size(), 1u);
        sTRNDecalCorner corners[4];
        view->GetCellOverlay()->BuildDecalCell(decals.begin()->first, decals.begin()->second,
                                               c.tinted, corners);
        for (const sTRNDecalCorner& corner : corners)
            EXPECT_EQ((std::array<int, 4>{corner.red, corner.green, corner.blue, corner.alpha}),
                      (std::array<int, 4>{c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}))
                << c.name;
    }
}

TEST_F(cTerrainView, OverlayOperationsNeedAnOverlay)
{
    // A view that was never initialised has no overlay. The setters report that with false, and
    // the refresh has to return without touching one.
    cKWRefPtr<cTRNTerrainView> bare(new cTRNTerrainView());
    const cKWPersistResourceKey key(0x7ab50e44, 1, 2);
    EXPECT_FALSE(bare->SetCellColour({1, 1}, 0, false));
    EXPECT_FALSE(bare->SetRectColour({1, 1, 2, 2}, 0, false));
    EXPECT_FALSE(bare->SetCellsColour({{1, 1}}, 0, false));
    EXPECT_FALSE(bare->SetCellDecal({1, 1}, key, 0, false, 0, 0, false));
    EXPECT_FALSE(bare->SetCellDecalColour({1, 1}, key, 0, false, 0, 0, false));
    bare->RefreshOverlayStates();
}

} // namespace

namespace
{

// A texture manager that hands out a new handle per lookup, the caller's reference on it, and
// counts the lookups. It keeps a reference of its own, so a handle the view let go of is
// still there to look at, with only that reference left.
class cCountingTextures final : public cTextureManagerDefaults
{
public:
    ~cCountingTextures() override
    {
        for (cVYRTexture* handle : handed)
            handle->Release();
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object is a plain member of the fixture, so its references are not counted and releasing
    // it never deletes it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override
    {
        // The lookup is noted before the missing keys are checked, so failed lookups show up in
        // the count as well.
        keys.push_back(key->instance);
        if (missing.count(key->instance))
            return false;
        auto* handle = new cVYRTexture;
        // One reference goes to the caller and one stays with this object until its destructor. A
        // count above 1 therefore means that the view still holds the handle.
        handle->refCount = 2;
        handed.push_back(handle);
        *out = handle;
        return true;
    }
    // The handles the view still holds.
    size_t Held() const
    {
        return static_cast<size_t>(std::count_if(handed.begin(), handed.end(),
                                                 [](const cVYRTexture* handle)
                                                 { return handle->refCount > 1; }));
    }
    std::vector<Uint32> keys;
    std::set<Uint32> missing;
    std::vector<cVYRTexture*> handed;
};

// Adds a 32-entry texture table, two texture sets and the counting texture manager to the view's
// fixture, with the volume in slot 0 covering the tile. Layers are written straight into the
// terrain's vertices, so a test has to rebuild the row or mark it dirty before it looks at spans
// or draws.
class cGroundPass : public cTerrainView
{
protected:
    void SetUp() override
    {
        cTerrainView::SetUp();
        Data().textureMapSize = 32;
        Data().textureSetIndices = {{terrain->GetTerrainType(), {5, 6, 17}}, {7, {2}}};
        for (auto& table : Data().groundTextures)
            table.assign(32, nullptr);
        std::fill(std::begin(Data().texturesLoaded), std::end(Data().texturesLoaded), false);
        Data().textures = &textures;
        // Zoom 5 lies outside the loadable range of 0 to 4, so the first pass a test prepares
        // counts as a change of zoom.
        Data().zoom = 5;
        view->ComputeVolumeRows(Volume(0.0f, 128.0f, 0.0f, 128.0f, -1000.0f), 0);
    }
    void TearDown() override
    {
        // The view lets go of what it still holds while the stand-in is there.
        view->DropTextures();
        Data().textures = nullptr;
        Data().textureSetIndices.clear();
        cTerrainView::TearDown();
    }
    void Layer(Uint32 x, Uint32 z, Uint32 k, Uint16 id, Uint16 weight)
    {
        auto& vertex = const_cast<sTRNVertex&>(terrain->GetVertices()[terrain->GetVertexIndex(x, z)]);
        // Nothing is announced here, and the cached texture rows do not notice the new layer by
        // themselves.
        vertex.textureLayers[k] = {id, weight};
    }
    std::vector<sTRNColumnSpan> Spans(Uint32 z, Uint16 id)
    {
        view->RebuildTextureRow(z);
        for (const sTRNTextureSpans& entry : Data().textureRows[z])
            if (entry.textureId == id)
                return entry.spans;
        return {};
    }
    static bool Same(const std::vector<sTRNColumnSpan>& spans,
                     std::initializer_list<sTRNColumnSpan> expected)
    {
        return std::equal(spans.begin(), spans.end(), expected.begin(), expected.end(),
                          [](const sTRNColumnSpan& a, const sTRNColumnSpan& b)
                          { return a.x0 == b.x0 && a.x1 == b.x1; });
    }

    cCountingTextures textures;
};

TEST_F(cGroundPass, TextureSpansWidenAndMergeSharedColumns)
{
    Layer(3, 2, 0, 5, 200);
    // A vertex affects the cells on both sides of it, so column 3 widens to 2 to 4. A row of cells
    // also looks at the vertices of the next row, which is why the layer put at (5, 3) below
    // counts for row 2.
    EXPECT_TRUE(Same(Spans(2, 5), {{2, 4}}));
    // Columns 3 and 5 widen to [2, 4] and [4, 6], which share column 4.
    Layer(5, 3, 1, 5, 90);
    EXPECT_TRUE(Same(Spans(2, 5), {{2, 6}}));
    // [2, 4] and [5, 7] only adjoin.
    Layer(5, 3, 1, 0, 0);
    Layer(6, 2, 1, 5, 90);
    // The cell between columns 4 and 5 has no corner with this texture. Merging the two spans
    // would draw it for nothing.
    EXPECT_TRUE(Same(Spans(2, 5), {{2, 4}, {5, 7}}));
    // A run open at the row's end closes at the last column; ids stay in ascending order.
    for (Uint32 x = 6; x <= 8; ++x)
        Layer(x, 4, 2, 9, 10);
    Layer(1, 4, 0, 6, 10);
    // Columns 6 to 8 would widen to 5 to 9, but column 8 is the last one.
    EXPECT_TRUE(Same(Spans(4, 9), {{5, 8}}));
    ASSERT_EQ(Data().textureRows[4].size(), 2u);
    EXPECT_EQ(Data().textureRows[4][0].textureId, 6);
}

TEST_F(cGroundPass, TextureDrawsTakeEachIdOnceInRowOrder)
{
    Layer(6, 1, 0, 6, 70);
    Layer(2, 1, 0, 6, 50);
    Layer(2, 1, 1, 5, 100);
    Layer(2, 3, 0, 5, 200);
    // Index 40 lies past the texture table.
    Layer(4, 2, 0, 40, 255);
    // The rows are cached, and writing layers directly does not invalidate them.
    view->MarkTextureRowsDirty(0, 7);
    std::vector<sTRNTextureDraw> draws;
    view->CollectTextureDraws(draws);
    // Row 0 holds ids 5 and 6 and comes first; each id draws all its rows before the next.
    const sTRNTextureDraw expected[] = {{5, 0, 1, 3}, {5, 1, 1, 3}, {5, 2, 1, 3}, {5, 3, 1, 3},
                                        {6, 0, 1, 3}, {6, 0, 5, 7}, {6, 1, 1, 3}, {6, 1, 5, 7}};
    ASSERT_EQ(draws.size(), std::size(expected));
    for (size_t k = 0; k < draws.size(); ++k)
    {
        EXPECT_EQ(draws[k].textureId, expected[k].textureId) << k;
        EXPECT_EQ(draws[k].z, expected[k].z) << k;
        EXPECT_EQ(draws[k].x0, expected[k].x0) << k;
        EXPECT_EQ(draws[k].x1, expected[k].x1) << k;
    }
    // The weight of the id becomes the alpha; a vertex without the id gets 0.
    view->ApplyTextureAlpha(draws[0]);
    // The draw belongs to cell row 0, yet vertex row 1 is written too, since it forms the lower
    // edge of that row. The alpha is shared between textures, so it has to be set again before
    // each draw.
    EXPECT_EQ(Data().ground[9 * 1 + 2].alpha, 100);
    EXPECT_EQ(Data().ground[9 * 1 + 3].alpha, 0);
    view->ApplyTextureAlpha(draws[4]);
    EXPECT_EQ(Data().ground[9 * 1 + 2].alpha, 50);
    // A vertex's layers end at the first id 0.
    Layer(2, 1, 0, 0, 0);
    view->ApplyTextureAlpha(draws[0]);
    // The second layer still holds texture 5, but the empty first one ends the search before it is
    // reached.
    EXPECT_EQ(Data().ground[9 * 1 + 2].alpha, 0);
    // Columns outside the volume's are clipped away.
    view->ComputeVolumeRows(Volume(128.0f, 140.0f, 0.0f, 128.0f, -1000.0f), 0);
    view->CollectTextureDraws(draws);
    EXPECT_TRUE(draws.empty());
}

TEST_F(cGroundPass, ZoomTablesLoadOnce)
{
    const sTRNViewVolume volume = Volume(0.0f, 128.0f, 0.0f, 128.0f, -1000.0f);
    textures.missing = {0x200 + 6};
    view->PrepareGroundPass(volume, volume, 2, 0, 0, 1);
    // The key is the zoom times 0x100 plus the index. When 0x206 is not found, the plain index 6
    // is tried, so that texture costs two lookups; 0x211 is index 17.
    EXPECT_EQ(textures.keys, (std::vector<Uint32>{0x205, 0x206, 6, 0x211}));
    view->PrepareGroundPass(volume, volume, 3, 0, 0, 1);
    view->PrepareGroundPass(volume, volume, 2, 0, 0, 1);
    // Zoom 3 adds three lookups to the four. Coming back to zoom 2 finds its table loaded and adds
    // none.
    EXPECT_EQ(textures.keys.size(), 7u);
    EXPECT_NE(Data().groundTextures[2][6], nullptr);
    EXPECT_NE(Data().groundTextures[3][17], nullptr);
    EXPECT_TRUE(Data().texturesLoaded[2] && Data().texturesLoaded[3]);
    // A zoom outside 0..4 loads nothing.
    view->LoadZoomTextures(5);
    EXPECT_EQ(textures.keys.size(), 7u);
    // Another texture set drops both tables, letting go of their textures, and loads the
    // current zoom's.
    EXPECT_EQ(textures.Held(), 6u);
    // Both loaded zooms hold textures of the old set, so both are dropped, but only the current
    // zoom is filled again. Zoom 3 waits until it is next used.
    view->SetTextureSet(7);
    EXPECT_FALSE(Data().texturesLoaded[3]);
    EXPECT_EQ(Data().groundTextures[2][6], nullptr);
    EXPECT_NE(Data().groundTextures[2][2], nullptr);
    EXPECT_EQ(textures.Held(), 1u) << "only the new set's texture is still held";
    view->DropTextures();
    EXPECT_EQ(textures.Held(), 0u);
}

TEST_F(cGroundPass, ZoomAndRotationChangesRelightAndRetexture)
{
    const sTRNViewVolume volume = Volume(0.0f, 128.0f, 0.0f, 128.0f, -1000.0f);
    view->PrepareGroundPass(volume, volume, 1, 3, 0, 1);
    KWRect pending;
    // The pass settles the lighting and the volume rows itself, while the water colours are still
    // left waiting after it.
    EXPECT_FALSE(view->IsLightingPending(pending));
    EXPECT_TRUE(view->IsWaterColourPending(pending));
    EXPECT_FALSE(view->AreVolumesDirty());
    const Float32 s = 2.0f * Data().tuning.textureScale;
    // Vertex (1, 2) at rotation 3 gives (128 - z, x) = (96, 16), and zoom 1 doubles the scale.
    EXPECT_FLOAT_EQ(Data().ground[9 * 2 + 1].u, s * (128 - 32));
    EXPECT_FLOAT_EQ(Data().ground[9 * 2 + 1].v, s * 16);
    EXPECT_EQ(view->GetFacingSideA(), 2u);
    EXPECT_EQ(view->GetFacingSideB(), 1u);
}

TEST_F(cGroundPass, GridFadesInAboveTheWater)
{
    struct sCase
    {
        Float32 ground, water;
        Uint8 alpha;
    };
    // The grid is invisible up to 2 m above the water and full from 4 m, linear in between: 3 m
    // gives 255 / 2 = 127.5, rounded to 128, and 2.5 m gives 63.75, rounded to 64. Ground under
    // the water stays at 0.
    const sCase cases[] = {{23, 20, 128}, {21, 20, 0}, {22, 20, 0},    {22.5f, 20, 64},
                           {24, 20, 255}, {30, 20, 255}, {10, 20, 0}};
    for (const sCase& c : cases)
        EXPECT_EQ(TRNGridAlpha(c.ground, c.water), c.alpha) << c.ground;
    view->ApplyGridAlpha();
    // Flat ground 20 m over a sea at 0 shows the grid fully.
    EXPECT_EQ(Data().ground[9 * 4 + 4].alpha, 255);
}

TEST_F(cGroundPass, BaseAndLightColoursFillTheGroundVertices)
{
    auto& vertex = const_cast<sTRNVertex&>(terrain->GetVertices()[terrain->GetVertexIndex(3, 3)]);
    const Uint8 base[3] = {10, 20, 30};
    const Uint8 light[3] = {200, 150, 100};
    std::copy(std::begin(base), std::end(base), vertex.baseColour);
    std::copy(std::begin(light), std::end(light), vertex.lightColour);
    view->CopyGroundColours(false);
    // This is a reference into the render copy, so it shows the result of the second copy below
    // without being fetched again.
    const sTRNRenderVertex& drawn = Data().ground[9 * 3 + 3];
    EXPECT_EQ(drawn.red, 10);
    EXPECT_EQ(drawn.blue, 30);
    view->CopyGroundColours(true);
    EXPECT_EQ(drawn.red, 200);
    EXPECT_EQ(drawn.green, 150);
}

} // namespace

namespace
{

// Gives the edges two strata of constant thickness, 20 m and 30 m, and the water a gradient of
// eight rows whose red byte is 10 plus the row. These values and the tuning sit in the shared view
// data, so they are put back before the base fixture ends.
class cWaterAndEdges : public cTerrainView
{
protected:
    void SetUp() override
    {
        cTerrainView::SetUp();
        saved = Data().tuning;
        for (Uint32 j = 0; j < 257; ++j)
        {
            Data().strataProfiles[0][j] = 20.0f;
            Data().strataProfiles[1][j] = 30.0f;
        }
        // Gradient rows 0 to 7 are told apart by their red byte.
        Data().waterGradient = {1, 8, {}};
        for (Uint32 row = 0; row < 8; ++row)
            Data().waterGradient.pixels.push_back(0xFF000000u | ((10 + row) << 16) | 0x6432);
        // A single black pixel is a shading image that lightens nothing. With no image at all the
        // water would not be recoloured.
        Data().waterShading = {1, 1, {0}};
    }
    void TearDown() override
    {
        Data().tuning = saved;
        Data().waterGradient = {};
        Data().waterShading = {};
        Data().graphics = {};
        for (auto& profile : Data().strataProfiles)
            std::fill(std::begin(profile), std::end(profile), 0.0f);
        cTerrainView::TearDown();
    }
    const sTRNEdgeSide& Side(Uint32 s) { return Data().sides[s]; }
    void Colour(const KWRect& rect)
    {
        terrain->NotifyChanged(false, true, &rect, 0);
        Drain();
        // The recolouring works on the pending rectangle, which the drained message supplies, so
        // the three steps have to come in this order.
        view->UpdateWaterColours();
    }
    const sTRNRenderVertex& Water(Uint32 x, Uint32 z) { return Data().water[9 * z + x]; }

    sTRNViewTuning saved;
};

TEST_F(cWaterAndEdges, StrataLayersOfAnEdgeVertex)
{
    struct sCase
    {
        Float32 altitude;
        Float32 tops[3], bottoms[3];
        Float32 topV;
    };
    // Strata are taken off from the top and stop at 0. At 150 m, 20 m leave 130, 30 m leave 100
    // and the last layer fills the rest. At 45 m the second layer would end at -5 and is cut to 0,
    // which leaves the third one without height.
    const sCase cases[] = {
        {150, {150, 130, 100}, {130, 100, 0}, 1.5625f},
        {10, {10, 0, 0}, {0, 0, 0}, 0.0f},
        {45, {45, 25, 0}, {25, 0, 0}, 0.0f},
    };
    for (const sCase& c : cases)
    {
        view->SetEdgeColumn(2, 3, c.altitude, 0.0f);
        const sTRNEdgeSide& side = Side(2);
        for (Uint32 layer = 0; layer < 3; ++layer)
        {
            EXPECT_FLOAT_EQ(side.layers[layer][3].y, c.tops[layer]) << c.altitude << layer;
            // A side stores its top vertices first and the bottom ones behind them, so the bottom
            // of position 3 is at count + 3.
            EXPECT_FLOAT_EQ(side.layers[layer][side.count + 3].y, c.bottoms[layer]);
        }
        EXPECT_FLOAT_EQ(side.layers[2][3].v, c.topV);
        EXPECT_FLOAT_EQ(side.water[side.count + 3].y, 0.0f);
    }
    // Ground below the sea closes the water wall at the ground.
    view->SetEdgeColumn(2, 3, -4.0f, 0.0f);
    EXPECT_FLOAT_EQ(Side(2).water[Side(2).count + 3].y, -4.0f);
}

TEST_F(cWaterAndEdges, BoundaryHeightsReachTheirSideAndPosition)
{
    struct sCase
    {
        Uint32 x, z, side, position;
    };
    // Positions run round the tile. Side 0 is the last row, counted by x; side 1 the last column,
    // by 8 - z; side 2 the first row, by 8 - x; side 3 the first column, by z. So (8, 2) is
    // position 6 of side 1.
    const sCase cases[] = {{3, 8, 0, 3}, {8, 2, 1, 6}, {5, 0, 2, 3}, {0, 6, 3, 6}};
    for (const sCase& c : cases)
    {
        Height(c.x, c.z, 77.0f);
        const KWRect rect{static_cast<Sint32>(c.x), static_cast<Sint32>(c.z),
                          static_cast<Sint32>(c.x), static_cast<Sint32>(c.z)};
        terrain->NotifyChanged(true, false, &rect, 0);
        Drain();
        EXPECT_FLOAT_EQ(Side(c.side).layers[0][c.position].y, 77.0f) << c.side;
        // The top stratum is 20 m thick: 77 - 20 = 57.
        EXPECT_FLOAT_EQ(Side(c.side).layers[0][Side(c.side).count + c.position].y, 57.0f);
    }
    // The corner (8, 8) lies on sides 0 and 1.
    Height(8, 8, 66.0f);
    const KWRect corner{8, 8, 8, 8};
    terrain->NotifyChanged(true, false, &corner, 0);
    Drain();
    // One corner height has to reach both walls, as the last position of side 0 and the first of
    // side 1. Missing one would open a gap at the corner.
    EXPECT_FLOAT_EQ(Side(0).layers[0][8].y, 66.0f);
    EXPECT_FLOAT_EQ(Side(1).layers[0][0].y, 66.0f);
    // The walls' u runs along the edge in repeats of the layer's thickness.
    EXPECT_FLOAT_EQ(Side(0).water[3].x, 48.0f);
    EXPECT_FLOAT_EQ(Side(1).water[2].z, 96.0f);
}

TEST_F(cWaterAndEdges, WaterWallsStandWhereTheWaterIsAboveTheEdge)
{
    SetDepth(0, 4, 3.0f);
    const KWRect rect{0, 4, 0, 4};
    terrain->NotifyChanged(false, true, &rect, 0);
    Drain();
    const sTRNEdgeSide& side = Side(3);
    // The wall's top follows the water standing at the edge vertex, ground 20 plus depth 3.
    EXPECT_FLOAT_EQ(side.water[4].y, 23.0f);
    // 23 m over the sea's bottom row picks the gradient's last row.
    EXPECT_EQ(side.water[4].red, 17);
    // A lake on ground above the sea does not count here. The answer turns true once the ground at
    // the edge drops below the sea, and it does so without waiting for the messages.
    EXPECT_FALSE(view->HasWaterWalls());
    Flat(-3.0f);
    terrain->NotifyChanged(true, false, &terrain->GetWholeRect(), 0);
    EXPECT_TRUE(view->HasWaterWalls());
}

TEST_F(cWaterAndEdges, WaterAlphaFollowsTheDepth)
{
    struct sCase
    {
        Float32 depth;
        Uint8 alpha;
        Uint8 red;
    };
    // Alpha climbs from 32 by 22.3 a metre and is full at 10 m: 2 m gives 76.6, rounded to 77, and
    // 5 m gives 143.5, rounded to 144. Negative depths count as 0, and deeper water stays at 255
    // and on the gradient's last row.
    const sCase cases[] = {{0.0f, 32, 10}, {2.0f, 77, 11}, {12.0f, 255, 17}, {-5.0f, 32, 10},
                           {9.99f, 255, 17}, {5.0f, 144, 13},
                           // A depth that is not a number shows no water.
                           {std::numeric_limits<Float32>::quiet_NaN(), 32, 10}};
    for (const sCase& c : cases)
    {
        SetDepth(3, 3, c.depth);
        Colour({3, 3, 3, 3});
        EXPECT_EQ(Water(3, 3).alpha, c.alpha) << c.depth;
        EXPECT_EQ(Water(3, 3).red, c.red) << c.depth;
        EXPECT_EQ(Water(3, 3).blue, 0x32);
    }
    Data().graphics.forceOpaque = true;
    SetDepth(3, 3, 0.0f);
    Colour({3, 3, 3, 3});
    EXPECT_EQ(Water(3, 3).alpha, 255);
}

TEST_F(cWaterAndEdges, TintAndShadingImageColourTheWater)
{
    // A tint of strength 0.5 moves a channel's factor half way from 1 to the tint: red 200 * 0.5 =
    // 100, green 100 * 0.75 = 75, blue 50 * 1 = 50.
    Data().tuning.tint[0] = 0.0f;
    Data().tuning.tint[1] = 0.5f;
    Data().tuning.tint[2] = 1.0f;
    for (Uint32 row = 0; row < 8; ++row)
        Data().waterGradient.pixels[row] = 0xFFC86432;
    SendGameMessageNow(kVYRMessageTerrainShadingChanged, 0, std::bit_cast<Uint32>(0.5f));
    SetDepth(2, 2, 1.0f);
    Colour({2, 2, 2, 2});
    EXPECT_EQ(Water(2, 2).red, 100);
    EXPECT_EQ(Water(2, 2).green, 75);
    EXPECT_EQ(Water(2, 2).blue, 50);
    // Without tint the shading image lightens towards white.
    SendGameMessageNow(kVYRMessageTerrainShadingChanged, 0, std::bit_cast<Uint32>(0.0f));
    Data().waterShading.pixels[0] = 0xFF;
    Colour({2, 2, 2, 2});
    EXPECT_EQ(Water(2, 2).red, 255);
    view->SetWaterImageShading(false);
    KWRect pending;
    // Switching the shading off asks for the recolouring itself, so no change of the terrain has
    // to be announced before the update.
    EXPECT_TRUE(view->IsWaterColourPending(pending));
    view->UpdateWaterColours();
    EXPECT_EQ(Water(2, 2).red, 200);
    // Without the shading image the colours stay and the rectangle waits.
    Data().waterShading = {};
    // The gradient is altered as well, so a recolouring that went ahead without the shading image
    // would show up as red 1.
    Data().waterGradient.pixels.assign(8, 0xFF010203);
    Colour({2, 2, 2, 2});
    EXPECT_EQ(Water(2, 2).red, 200);
    EXPECT_TRUE(view->IsWaterColourPending(pending));
}

TEST_F(cWaterAndEdges, ARelightShadesEachEdgeByTheLightOfItsOutwardNormal)
{
    // Only a surface facing -x is lit.
    class cWestLight : public cTestLighting
    {
    public:
        void ShadeNormal(Float32 (&rgb)[3], const Float32 (&normal)[3]) const override
        {
            normals.push_back({normal[0], normal[1], normal[2]});
            rgb[0] = rgb[1] = rgb[2] = normal[0] < 0.0f ? 1.0f : 0.0f;
        }
        mutable std::vector<std::array<Float32, 3>> normals;
    } lighting;
    cTestRenderScene scene;
    scene.lighting = &lighting;
    VYRSetCurrent3DRender(&scene);
    // Both columns are raised to 150 m so that their tops are high enough for the full grey. What
    // differs afterwards comes from the light alone.
    view->SetEdgeColumn(0, 2, 150.0f, 0.0f);
    view->SetEdgeColumn(3, 1, 150.0f, 0.0f);
    const sTRNViewVolume volume = Volume(0.0f, 128.0f, 0.0f, 128.0f, -1000.0f);
    view->PrepareGroundPass(volume, volume, 3, 1, 0, 1);
    // The sides are asked about in order, 0 to 3, with one question for a whole side, as its wall
    // is flat.
    const std::vector<std::array<Float32, 3>> outward = {
        {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    EXPECT_EQ(lighting.normals, outward);
    // Full light gives 254, not 255, the upper limit of the edge greys.
    EXPECT_EQ(Side(3).layers[0][1].red, 254);
    EXPECT_EQ(Side(0).layers[0][2].red, 0);
    // Nothing is relit while the lighting is up to date.
    view->PrepareGroundPass(volume, volume, 3, 1, 0, 1);
    EXPECT_EQ(lighting.normals.size(), 4u);
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(cWaterAndEdges, EdgeShadingRisesWithTheAltitude)
{
    view->SetEdgeColumn(0, 2, 150.0f, 0.0f);
    view->SetEdgeColumn(0, 3, 35.0f, 0.0f);
    // There is one light colour per side; the last row leaves side 3 without light.
    const Float32 light[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    view->UpdateEdgeShading(light);
    const sTRNEdgeSide& side = Side(0);
    const Uint32 count = side.count;
    // lo = 255 * 0.7 = 178.5, hi = 254, k = 75.5 / 70.
    EXPECT_EQ(side.layers[0][2].red, 254);
    EXPECT_EQ(side.layers[2][2].red, 254);
    EXPECT_EQ(side.layers[2][count + 2].red, 178);
    // 35 m: layer 0 grey 216, its bottom at 15 m takes layer 1's top grey, 194.
    EXPECT_EQ(side.layers[0][3].green, 216);
    EXPECT_EQ(side.layers[0][count + 3].green, 194);
    EXPECT_EQ(side.layers[1][count + 3].blue, 178);
    EXPECT_EQ(Side(3).layers[0][1].red, 0);
}

TEST_F(cWaterAndEdges, WallRunsCoverTheVisibleStandingPositions)
{
    // The edges take the profiles at their next height change.
    terrain->NotifyChanged(true, false, &terrain->GetWholeRect(), 0);
    Drain();
    view->ComputeVolumeRows(Volume(20.0f, 70.0f, 0.0f, 128.0f, -1000.0f), 0);
    Uint32 from = 0, to = 0;
    ASSERT_TRUE(view->GetVisiblePositions(0, from, to));
    // On side 0 the positions are the columns themselves, 20 / 16 rounded down to 70 / 16 rounded
    // up. Side 2 counts the other way, so columns 1 to 5 become 8 - 5 = 3 to 8 - 1 = 7.
    EXPECT_EQ(from, 1u);
    EXPECT_EQ(to, 5u);
    ASSERT_TRUE(view->GetVisiblePositions(2, from, to));
    EXPECT_EQ(from, 3u);
    EXPECT_EQ(to, 7u);
    // The sides along z run beside the volume's two boundaries: one between them is seen over
    // the volume's reach, walked backwards on side 1; one outside them not at all.
    view->ComputeVolumeRows(Volume(20.0f, 130.0f, 16.0f, 80.0f, -1000.0f), 0);
    ASSERT_TRUE(view->GetVisiblePositions(1, from, to));
    EXPECT_EQ(from, 3u);
    EXPECT_EQ(to, 7u);
    EXPECT_FALSE(view->GetVisiblePositions(3, from, to));
    view->ComputeVolumeRows(Volume(20.0f, 70.0f, 0.0f, 128.0f, -1000.0f), 0);
    std::vector<sTRNWallRun> runs;
    view->CollectWallRuns(0, 0, runs);
    ASSERT_EQ(runs.size(), 1u);
    // A run reaches one position past its standing ones at both ends, so that the wall can slope
    // down to a neighbour without height. Positions 1 to 5 give 0 to 6.
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[0].end, 6u);
    // A position without ground above the bottom splits the run.
    view->SetEdgeColumn(0, 3, 0.0f, 0.0f);
    view->CollectWallRuns(0, 0, runs);
    ASSERT_EQ(runs.size(), 2u);
    // The bare position 3 closes the first run and also opens the second, for the same reason:
    // both walls slope down to it.
    EXPECT_EQ(runs[0].end, 3u);
    EXPECT_EQ(runs[1].first, 3u);
    // The sea's wall stands only where the edge's ground drops below it: position 3.
    ASSERT_GT(terrain->GetSeaLevel(), 0.0f);
    // Index 3 stands for the water wall, after the three strata. Position 3 is the only one below
    // the sea, and widening it by one on both sides gives 2 to 4.
    view->CollectWallRuns(0, 3, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 2u);
    EXPECT_EQ(runs[0].end, 4u);
}

} // namespace
