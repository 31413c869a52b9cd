/*
 * Checks the geometry that the grid and ribbon overlays hand to the driver, with no graphics
 * device involved. The capture driver copies the vertices and indices of a draw while they are
 * still valid, and the tests decode those bytes into vertices to compare positions, colours and
 * order. The fixture wires the terrain, textures, settings and scene into the globals the overlays
 * read, then gives the context its driver and settings before Init. Captured draws pile up within
 * a test, so loops clear them between cases.
 */
#include "ModelTestSupport.h"
#include "RecordingDriver.h"
#include "RenderTestSupport.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "tests/render/LightingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Keeps a copy of what each draw call takes from the vertex array.
class cOverlayCaptureDriver : public cRecordingDriver
{
public:
    // One captured draw. The vertices are raw bytes in the layout named by format; the indices
    // stay empty when the draw came from DrawArrays.
    struct sDraw
    {
        Uint32 primitive;
        Sint32 format;
        std::vector<Uint16> indices;
        std::vector<Uint8> vertices;
        // The draw context's texture scale setting at the draw.
        Sint32 textureScale = 0;
    };
    void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices) override
    {
        cRecordingDriver::SetVertexArray(vertexFormat, stride, vertices);
        mFormat = vertexFormat;
        // Just the pointer is kept here. The caller may reuse its buffer for a next batch, so the
        // bytes are copied at the draw call.
        mpVertices = static_cast<const Uint8*>(vertices);
    }
    void DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType,
                      const void* indices) override
    {
        cRecordingDriver::DrawElements(primitive, count, indexType, indices);
        // Indices are read as 16-bit whatever indexType says, so callers have to draw with Uint16
        // indices.
        const auto* first = static_cast<const Uint16*>(indices);
        sDraw draw{primitive, mFormat, {first, first + count}, {}};
        // The vertex count isn't passed in, so it comes from the highest index: {0, 1, 2, 0, 2, 3}
        // gives 3 + 1 = 4 vertices, 64 bytes at a stride of 16. With a count of 0, max_element
        // would return the end, which must not be read, hence the test.
        const Uint32 used = count ? *std::max_element(first, first + count) + 1u : 0u;
        draw.vertices.assign(mpVertices, mpVertices + used * Stride());
        draws.push_back(std::move(draw));
        _NoteScale();
    }
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        cRecordingDriver::DrawArrays(primitive, first, count);
        // The copy starts at vertex first, so entry 0 of the captured bytes is the first vertex
        // drawn, not the start of the array.
        draws.push_back({primitive,
                         mFormat,
                         {},
                         {mpVertices + first * Stride(), mpVertices + (first + count) * Stride()}});
        _NoteScale();
    }
    // Format 10 has 24-byte vertices and any other is taken as 16, so a new format needs its
    // stride added here.
    Uint32 Stride() const { return mFormat == 10 ? 24 : 16; }

    std::vector<sDraw> draws;
    const cVYRDrawContext* context = nullptr;

private:
    void _NoteScale()
    {
        // Writes to the newest entry, so it has to run after the push_back. Without a context the
        // scale stays 0.
        if (context)
            draws.back().textureScale = context->GetTextureScale();
    }
    Sint32 mFormat = 0;
    const Uint8* mpVertices = nullptr;
};

// Must stay 16 bytes, the stride of the grid's format, because captured bytes are copied straight
// over it.
struct sGridVertex
{
    Float32 x, y, z;
    Uint32 colour;
};

std::vector<sGridVertex> GridVertices(const cOverlayCaptureDriver::sDraw& draw)
{
    std::vector<sGridVertex> out(draw.vertices.size() / 16);
    std::memcpy(out.data(), draw.vertices.data(), out.size() * 16);
    return out;
}

std::vector<cVYRCellOverlay::sRibbonVertex> RibbonVertices(const cOverlayCaptureDriver::sDraw& d)
{
    // The 24 is the stride for format 10; the copy relies on sRibbonVertex having exactly that
    // size.
    std::vector<cVYRCellOverlay::sRibbonVertex> out(d.vertices.size() / 24);
    std::memcpy(out.data(), d.vertices.data(), out.size() * 24);
    return out;
}

class cOverlayTerrain : public cLightTerrain
{
public:
    explicit cOverlayTerrain(Uint32 cells) : cLightTerrain(cells) {}
    bool IsCellSplit(Uint32 x, Uint32 z) const override { return x == splitX && z == splitZ; }
    Float32 GetWaterSurfaceAltitude(Float32, Float32) const override { return water; }
    // A split cell at (1000, 1000) is outside the 32-cell terrain, so no cell is split until a
    // test moves it. Likewise the water starts below the ground height of 0.
    Uint32 splitX = 1000;
    Uint32 splitZ = 1000;
    Float32 water = -5.0f;
};

class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        // The texture service has to be registered for SetTexture to find images by id; the tests
        // fill its byId map.
        ASSERT_TRUE(frameWork.AddSystemService(textures));
        city.terrain = &terrain;
        app.city = &city;
        app.settings = &settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        VYRSetCurrent3DRender(&scene);
        context.SetDriver(&driver);
        driver.context = &context;
        context.SetRenderSettings(&settings);
        context.Init();
    }
    void TearDown() override
    {
        VYRSetCurrent3DRender(nullptr);
        KWSetApplication(nullptr);
        // Undone in reverse of SetUp: the service leaves while its framework is still the current
        // one.
        frameWork.RemoveSystemService(textures);
        KWSetFrameWork(nullptr);
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    cOverlayTerrain terrain{32};
    cLightCity city;
    cVYRRenderSettings settings;
    cStartApp app;
    cTestRenderScene scene;
    // Members die in reverse order, so the context declared after the driver goes before the
    // driver it points to.
    cOverlayCaptureDriver driver;
    cVYRDrawContext context;
};

} // namespace

TEST_F(OverlayTest, GridCellsGoOutInBatchesOf1024Vertices)
{
    cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
    ASSERT_TRUE(grid->EnsureBuilt());
    EXPECT_TRUE(grid->Draw(context));
    EXPECT_TRUE(driver.draws.empty()) << "no cells, nothing drawn";
    // Twenty cells to a row. At 4 vertices a cell, 1024 vertices hold 256 cells, leaving 300 - 256
    // = 44 cells, or 176 vertices and 264 indices, for a second draw.
    for (Uint32 i = 0; i < 300; ++i)
        grid->AddCell(i % 20, i / 20);
    EXPECT_TRUE(grid->Draw(context));
    ASSERT_EQ(driver.draws.size(), 2u);
    EXPECT_EQ(driver.draws[0].vertices.size(), 1024u * 16);
    EXPECT_EQ(driver.draws[0].indices.size(), 256u * 6);
    // The captured size follows the highest index, so 176 vertices also proves that the second
    // batch counts its indices from 0 again.
    EXPECT_EQ(driver.draws[1].vertices.size(), 176u * 16);
    EXPECT_EQ(driver.draws[1].indices.size(), 44u * 6);
    EXPECT_EQ(driver.draws[0].format, 1);
    EXPECT_EQ(driver.draws[0].primitive, 0u);
    // Cell 256 opens the second batch: cell (16, 12).
    const std::vector<sGridVertex> second = GridVertices(driver.draws[1]);
    // 256 % 20 = 16 and 256 / 20 = 12; times 16 units that is (256, 192).
    EXPECT_EQ(second[0].x, 256.0f);
    EXPECT_EQ(second[0].z, 192.0f);
    EXPECT_EQ(second[0].colour, 0x80c000c0u);
}

TEST_F(OverlayTest, GridCellsFollowTheTerrainAndItsDiagonal)
{
    // Raises the grid point at world (48, 32). Of the cells tested, (2, 2) has it as corner 3;
    // cell (1, 1) doesn't touch it.
    terrain.Set(3, 2, 7.0f);
    terrain.splitX = 2, terrain.splitZ = 2;
    // Corners run (x, z), (x, z + 16), (x + 16, z + 16), (x + 16, z). An ordinary cell is cut from
    // corner 0 to 2, a split one from 1 to 3. On water a corner takes the higher of ground and
    // water: with water at 3, heights 0, 0, 0, 7 become 3, 3, 3, 7.
    const struct
    {
        Uint32 x, z;
        bool onWater;
        Float32 water;
        std::vector<Uint16> indices;
        Float32 heights[4];
    } kCases[] = {
        {1, 1, false, 0.0f, {0, 1, 2, 0, 2, 3}, {0, 0, 0, 0}},
        {2, 2, false, 0.0f, {0, 1, 3, 3, 1, 2}, {0, 0, 0, 7}},
        {2, 2, true, 3.0f, {0, 1, 3, 3, 1, 2}, {3, 3, 3, 7}},
    };
    for (const auto& c : kCases)
    {
        driver.draws.clear();
        terrain.water = c.water;
        cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
        grid->SetOnWater(c.onWater);
        grid->AddCell(c.x, c.z);
        grid->Draw(context);
        ASSERT_EQ(driver.draws.size(), 1u);
        EXPECT_EQ(driver.draws[0].indices, c.indices);
        const std::vector<sGridVertex> v = GridVertices(driver.draws[0]);
        ASSERT_EQ(v.size(), 4u);
        const Float32 x = 16.0f * c.x;
        const Float32 z = 16.0f * c.z;
        const Float32 corners[4][2] = {{x, z}, {x, z + 16}, {x + 16, z + 16}, {x + 16, z}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(v[k].x, corners[k][0]);
            EXPECT_EQ(v[k].z, corners[k][1]);
            EXPECT_EQ(v[k].y, c.heights[k]) << "corner " << k;
        }
    }
}

TEST_F(OverlayTest, GridCellsOnTheFarEdgeAreSkippedOrClamped)
{
    // The terrain is 32 cells of 16 units, 512 across. A 16-unit cell 32 would begin at 512 and is
    // skipped. With 8-unit cells the index is held at 32, the cell count, so cells 32 and
    // 0xffffffff have both sides at 32 * 8 = 256: the quad is still sent, with no width.
    const struct
    {
        Float32 size;
        Uint32 x;
        bool drawn;
        Float32 farX;
    } kCases[] = {
        {16.0f, 32, false, 0.0f}, {16.0f, 31, true, 512.0f},        {8.0f, 32, true, 256.0f},
        {8.0f, 31, true, 256.0f}, {8.0f, 0xffffffff, true, 256.0f},
    };
    for (const auto& c : kCases)
    {
        driver.draws.clear();
        cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
        grid->GetCellScale().Set(c.size, c.size);
        grid->AddCell(c.x, 0);
        grid->Draw(context);
        ASSERT_EQ(driver.draws.size(), c.drawn ? 1u : 0u) << c.size << " " << c.x;
        if (!c.drawn)
            continue;
        const std::vector<sGridVertex> v = GridVertices(driver.draws[0]);
        EXPECT_EQ(v[2].x, c.farX);
        // The one 16-unit case that is drawn is cell 31, starting at 31 * 16 = 496.
        EXPECT_EQ(v[0].x, c.size == 16.0f ? 496.0f : std::min(c.x, 32u) * 8.0f);
    }
}

TEST_F(OverlayTest, GridColoursPerCellUntilSetColour)
{
    cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
    for (Uint32 x = 0; x < 3; ++x)
        grid->AddCell(x, 0);
    // Colours pair with cells by position in the two lists. A cell has 4 vertices, so v[0], v[4]
    // and v[8] open cells 0, 1 and 2.
    grid->AddColour(0xff0000ff);
    grid->AddColour(0xff00ff00);
    grid->Draw(context);
    std::vector<sGridVertex> v = GridVertices(driver.draws.at(0));
    EXPECT_EQ(v[0].colour, 0xff0000ffu);
    EXPECT_EQ(v[4].colour, 0xff00ff00u);
    EXPECT_EQ(v[8].colour, 0x80c000c0u) << "a cell past the colours takes the single colour";

    // Replaces the per-cell list, or the old colours would still win. Alpha goes to the top byte,
    // and 0.5 becomes 0x80 (127.5 rounded up).
    grid->SetColour({1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_TRUE(grid->GetColours().empty());
    driver.draws.clear();
    grid->Draw(context);
    v = GridVertices(driver.draws.at(0));
    for (const sGridVertex& vertex : v)
        EXPECT_EQ(vertex.colour, 0xffff8000u);
}

TEST_F(OverlayTest, AnOutlinedGridDrawsItsCellsAgainAsLinesUnlessOpaqueIsPreferred)
{
    cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
    grid->AddCell(1, 1);
    grid->AddCell(2, 1);
    grid->SetOutlineColour({0.0f, 0.0f, 1.0f, 1.0f});
    grid->Draw(context);
    ASSERT_EQ(driver.draws.size(), 2u) << "the cells filled, then outlined";
    EXPECT_EQ(driver.draws[0].primitive, static_cast<Uint32>(kKWGDriverPrimitive_Triangles));
    // This reference points into driver.draws, so it must not be used after the clear further
    // down.
    const cOverlayCaptureDriver::sDraw& lines = driver.draws[1];
    EXPECT_EQ(lines.primitive, static_cast<Uint32>(kKWGDriverPrimitive_Lines));
    // Each triangle's three edges: the first cell's triangles are 0 1 2 and 0 2 3.
    ASSERT_EQ(lines.indices.size(), 2u * 2 * 3 * 2);
    // The diagonal 0-2 appears twice because the edges are taken triangle by triangle.
    EXPECT_EQ(std::vector<Uint16>(lines.indices.begin(), lines.indices.begin() + 12),
              (std::vector<Uint16>{0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3, 0}));
    for (const sGridVertex& vertex : GridVertices(lines))
        EXPECT_EQ(vertex.colour, 0xff0000ffu) << "in the outline colour";
    EXPECT_FALSE(context.IsLineDrawing()) << "line drawing is off again";

    // Line drawing is off again: the next frame fills its cells.
    driver.draws.clear();
    // The outline colour is still set on the grid, so the setting alone has to suppress the second
    // pass at draw time.
    settings.SetBool(cIVYRRenderSettings::kPreferOpaque, true);
    grid->Draw(context);
    ASSERT_EQ(driver.draws.size(), 1u) << "no outline when opaque drawing is preferred";
    EXPECT_EQ(driver.draws[0].primitive, static_cast<Uint32>(kKWGDriverPrimitive_Triangles));
    settings.SetBool(cIVYRRenderSettings::kPreferOpaque, false);
}

TEST_F(OverlayTest, OverlaysDrawWithTheirTextureScaleAndGiveBackTheOneTheyFound)
{
    cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
    grid->AddCell(1, 1);
    grid->SetOutlineColour({0.0f, 0.0f, 1.0f, 1.0f});
    cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
    paths->BeginPath(0xff000001, 2.0f, 0);
    paths->AddPoint({0, 0, 0});
    paths->AddPoint({10, 0, 0});
    const struct
    {
        cIVYRRenderLayer* overlay;
        Sint32 scale;
    } cases[] = {{grid.get(), 4}, {paths.get(), 15}};
    for (const auto& c : cases)
    {
        driver.draws.clear();
        // Minus 1 differs from both overlays' own scales, so a restored value can't be confused
        // with one they set.
        context.SetTextureScale(-1);
        c.overlay->Draw(context);
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(driver.draws.empty());
        for (const cOverlayCaptureDriver::sDraw& draw : driver.draws)
            EXPECT_EQ(draw.textureScale, c.scale);
        EXPECT_EQ(context.GetTextureScale(), -1) << "the setting found is given back";
    }
    context.SetTextureScale(0);
}

TEST_F(OverlayTest, GridBuildsItsStateOnlyWithARenderer)
{
    VYRSetCurrent3DRender(nullptr);
    cKWRefPtr<cVYRGridOverlay> grid{new cVYRGridOverlay()};
    EXPECT_TRUE(grid->EnsureBuilt());
    EXPECT_TRUE(grid->IsBuilt());
    EXPECT_EQ(grid->GetDrawState().mask, 0u);
    // A grid built without a renderer counts as built with an empty state, so it has to be
    // released before EnsureBuilt will fill the state in.
    grid->ReleaseCachedInterface();
    EXPECT_FALSE(grid->IsBuilt());
    VYRSetCurrent3DRender(&scene);
    grid->SetDrawFlag(false);
    EXPECT_TRUE(grid->EnsureBuilt());
    const cVYRDrawStateBits& state = grid->GetDrawState();
    EXPECT_TRUE(state.value & cVYRDrawStateBits::kDepthTest) << "without the flag, depth-tested";
    EXPECT_TRUE(state.value & cVYRDrawStateBits::kBlending);
    EXPECT_FALSE(state.value & cVYRDrawStateBits::kDepthWrite);
}

// Path ribbons.

TEST_F(OverlayTest, PathsKeepKeyOrderAndMergeClosePoints)
{
    cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
    paths->AddPoint({1, 0, 1});
    EXPECT_TRUE(paths->GetPaths().empty()) << "no path to add to";
    paths->BeginPath(0xff000001, 2.0f, 0);
    paths->AddPoint({0, 0, 0});
    paths->AddPoint({0, 0, 0});
    // Closeness goes by x and z: this point merges although it is 5 higher. With the exact repeat
    // before it also merged, the path ends with 2 points.
    paths->AddPoint({0.001f, 5, 0.001f});
    paths->AddPoint({10, 0, 0});
    // The smaller key puts this path at the front of the list, yet the next points go to it:
    // AddPoint follows the path begun last, not the list's end.
    paths->BeginPath(0xff000002, 0.2f, 0);
    paths->AddPoint({0, 0, 0});
    paths->AddPoint({0, 0, 10});
    paths->BeginPath(0xff000003, 2.0f, 0);
    std::vector<Float32> keys;
    for (const auto& path : paths->GetPaths())
        keys.push_back(path.key);
    EXPECT_EQ(keys, (std::vector<Float32>{0.2f, 2.0f, 2.0f}));
    EXPECT_EQ(paths->GetPaths().back().colour, 0xff000001u) << "a new equal key goes first";
    EXPECT_EQ(std::next(paths->GetPaths().begin())->colour, 0xff000003u);
    EXPECT_EQ(std::next(paths->GetPaths().begin())->points.size(), 0u);
    EXPECT_EQ(paths->GetPaths().back().points.size(), 2u);

    EXPECT_TRUE(paths->Draw(context));
    ASSERT_EQ(driver.draws.size(), 2u) << "the empty path draws nothing";
    EXPECT_EQ(RibbonVertices(driver.draws[0])[0].colour, 0xff000002u);
    EXPECT_EQ(RibbonVertices(driver.draws[1])[0].colour, 0xff000001u);
}

TEST_F(OverlayTest, ARibbonStripWithItsTextureCoordinates)
{
    textures->byId[0x55] = 9;
    // The ribbon reaches 2 units to either side of its line. At the turn the edges z = -2 and x =
    // 12 meet in (12, -2), and z = 2 and x = 8 in (8, 2). There u is 10 - 2 = 8 and 10 + 2 = 12,
    // and it ends at 10 + 10 = 20.
    const struct
    {
        std::vector<Vec3> points;
        std::vector<Vec3> strip;
        std::vector<Float32> u;
    } kCases[] = {
        {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, -2}, {0, 0, 2}, {10, 0, -2}, {10, 0, 2}}, {0, 0, 10, 10}},
        // A right-angled turn mitres its corner.
        {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
         {{0, 0, -2}, {0, 0, 2}, {12, 0, -2}, {8, 0, 2}, {12, 0, 10}, {8, 0, 10}},
         {0, 0, 8, 12, 20, 20}},
    };
    for (const auto& c : kCases)
    {
        driver.draws.clear();
        // Discards calls recorded so far, so the bind found below belongs to this case.
        driver.Take();
        cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
        paths->BeginPath(0xff102030, 1.0f, 0);
        for (const Vec3& p : c.points)
            paths->AddPoint(p);
        // The path was begun and filled before this, and its ribbon is still textured.
        paths->SetTexture(0x55, 4.0f);
        paths->Draw(context);
        ASSERT_EQ(driver.draws.size(), 1u);
        EXPECT_EQ(driver.draws[0].primitive, 1u) << "a triangle strip";
        EXPECT_EQ(driver.draws[0].format, 10);
        const auto v = RibbonVertices(driver.draws[0]);
        ASSERT_EQ(v.size(), c.strip.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            EXPECT_NEAR(v[i].x, c.strip[i].x, 1e-5f) << i;
            EXPECT_NEAR(v[i].z, c.strip[i].z, 1e-5f) << i;
            EXPECT_NEAR(v[i].u, c.u[i], 1e-5f) << i;
            EXPECT_EQ(v[i].v, i % 2 ? 1.0f : 0.0f);
        }
        const std::vector<std::string> calls = driver.Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "BindTextureToUnit(9,0)"), calls.end())
            << "the texture's first image on unit 0";
    }
}

TEST_F(OverlayTest, ArrowHeadsNeedRoomForTheirLength)
{
    // In the rows with arrows 2 units of ribbon remain: 5 - 3 for one arrow, 20 - 9 - 9 for two.
    // At 3.5 two arrows don't fit, so both are dropped and the ribbon keeps its full length.
    const struct
    {
        Float32 length;
        Uint32 flags;
        size_t arrows;
        Float32 firstX;
        Float32 lastX;
    } kCases[] = {
        {5.0f, cVYRCellOverlay::kArrowAtFirst, 1, 3.0f, 5.0f},
        {5.0f, cVYRCellOverlay::kArrowAtLast, 1, 0.0f, 2.0f},
        {3.5f, cVYRCellOverlay::kArrowAtFirst | cVYRCellOverlay::kArrowAtLast, 0, 0.0f, 3.5f},
        {20.0f, cVYRCellOverlay::kArrowAtFirst | cVYRCellOverlay::kArrowAtLast, 2, 9.0f, 11.0f},
    };
    for (const auto& c : kCases)
    {
        driver.draws.clear();
        cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
        paths->BeginPath(0xffffffff, 0.0f, c.flags);
        paths->AddPoint({0, 0, 0});
        paths->AddPoint({c.length, 0, 0});
        // Drawn twice because the shortening must not reach the stored points: a second frame
        // would otherwise start from an already shortened path.
        for (int frame = 0; frame < 2; ++frame)
        {
            driver.draws.clear();
            paths->Draw(context);
            ASSERT_EQ(driver.draws.size(), c.arrows + 1) << c.length;
            // Arrow heads go out first, so the ribbon is the last draw. Its vertices come in
            // pairs, which makes strip[2] the far end.
            const auto strip = RibbonVertices(driver.draws.back());
            EXPECT_NEAR(strip[0].x, c.firstX, 1e-5f) << "the ribbon starts at the arrow's base";
            EXPECT_NEAR(strip[2].x, c.lastX, 1e-5f);
        }
        EXPECT_EQ(paths->GetPaths().front().points.front().x, 0.0f) << "the path keeps its ends";
    }
    // The head: the tip and the base's two corners, twice the width out.
    driver.draws.clear();
    cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
    paths->BeginPath(0xff00ff00, 0.0f, cVYRCellOverlay::kArrowAtFirst);
    paths->AddPoint({0, 0, 0});
    paths->AddPoint({5, 0, 0});
    paths->Draw(context);
    ASSERT_EQ(driver.draws.size(), 2u);
    EXPECT_EQ(driver.draws[0].primitive, 0u);
    const auto head = RibbonVertices(driver.draws[0]);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(head[0].x, 0.0f);
    EXPECT_NEAR(head[1].x, 3.0f, 1e-5f);
    EXPECT_NEAR(head[1].z, 4.0f, 1e-5f);
    EXPECT_NEAR(head[2].z, -4.0f, 1e-5f);
    EXPECT_EQ(head[1].colour, 0xff00ff00u);
}

TEST_F(OverlayTest, AMissingTextureDrawsUntextured)
{
    cKWRefPtr<cVYRCellOverlay> paths{new cVYRCellOverlay()};
    paths->BeginPath(0xffffffff, 0.0f, 0);
    paths->AddPoint({0, 0, 0});
    paths->AddPoint({10, 0, 0});
    paths->SetTexture(0x77, 4.0f);
    // The id isn't in the byId map, so the path keeps a null texture and the draw must still
    // happen.
    EXPECT_EQ(paths->GetPaths().front().texture, nullptr);
    driver.Take();
    paths->Draw(context);
    for (const std::string& call : driver.Take())
        EXPECT_EQ(call.find("BindTexture"), std::string::npos) << call;
    ASSERT_EQ(driver.draws.size(), 1u);
}
