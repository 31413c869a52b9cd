/*
 * Checks how the overlay files and shapes the quads it lays over city cells, and what its Init
 * prepares for drawing. The fixture puts a fake terrain into a 64 by 64 cell city; a test edits
 * that terrain, adds quads and reads them back through Quads or CornerHeights. Heights are worked
 * out when a quad is added or its cell is updated, so a later change to the terrain does not show
 * in a quad by itself. The Init tests register a render scene, and one of them an application with
 * settings, before they call Init, since that is when the draw states are built.
 */
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "framework/cKWFrameWork.h"
#include "render/VYRCurrentView.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/networks/NetworkTestOccupants.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/RenderTestSupport.h"

#include <map>
#include <set>
#include <utility>

namespace
{

// A terrain whose cells may be split the other way and whose vertices may carry water.
class cOverlayTerrain : public cFakeTerrain
{
public:
    bool IsCellSplit(Uint32 x, Uint32 z) const override { return splits.count({x, z}) > 0; }
    bool IsWaterSurfaceEnabled() const override { return surfaceMode; }
    Float32 GetVertexWaterDepth(Uint32 x, Uint32 z) const override
    {
        // A vertex without an entry counts as dry. An entry may also be negative, which the height
        // test uses.
        const auto it = depths.find({x, z});
        return it == depths.end() ? 0.0f : it->second;
    }
    std::set<std::pair<Uint32, Uint32>> splits;
    std::map<std::pair<Uint32, Uint32>, Float32> depths;
    bool surfaceMode = false;
};

class NetworkCellOverlayTest : public cCityTest
{
protected:
    void SetUp() override
    {
        cCityTest::SetUp();
        testCity = new cZoneTestCity();
        testCity->SetCitySize(64 * 16.0f, 64 * 16.0f);
        // The slot takes the address of a fixture member, and has to be filled before
        // CacheCitySubsystems runs so that the cache can pick this terrain up.
        testCity->subsystems[kVYRSubsystemTerrain] = &terrain;
        SetVYRCity(testCity);
        CacheCitySubsystems();
        overlay = new cVYRNetworkCellOverlay();
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: the overlay goes first, while the subsystem cache and
        // the city still stand.
        overlay.Reset();
        VYRSetCurrent3DRender(nullptr);
        ClearCitySubsystemCache();
        ClearVYRCity(testCity);
        testCity.Reset();
        cCityTest::TearDown();
    }
    // The quads of the cell, plain ones first.
    std::vector<const VYRCellQuad*> Quads(Sint32 x, Sint32 z) const
    {
        // The pointers lead into the overlay's own containers, so a list taken before RemoveCell
        // or Clear must not be read after it. Callers that remove quads ask for a new list.
        std::vector<const VYRCellQuad*> out;
        const Uint32 key = cVYRNetworkCellOverlay::CellKey(x, z);
        for (auto [it, end] = overlay->GetPlainQuads().equal_range(key); it != end; ++it)
            out.push_back(&it->second);
        for (auto [it, end] = overlay->GetTexturedQuads().equal_range(key); it != end; ++it)
            out.push_back(&it->second.quad);
        return out;
    }
    // The vertex heights of the cell's only quad, by the corner they sit on.
    std::vector<Float32> CornerHeights(Sint32 x, Sint32 z) const
    {
        const std::vector<const VYRCellQuad*> quads = Quads(x, z);
        // Vertex k need not sit on corner k, so each height is stored under corners[k]: in a cell
        // split the other way, vertex 0 fills slot 1. A slot left at -99 shows that no vertex
        // claimed that corner. A cell with no quad or several gives an empty list, which cannot
        // equal four expected heights.
        std::vector<Float32> heights(4, -99.0f);
        if (quads.size() != 1)
            return {};
        for (Uint32 k = 0; k < 4; ++k)
            heights[quads[0]->corners[k]] = quads[0]->vertices[k].y;
        return heights;
    }

    // Declared before testCity because members are destroyed in reverse order: the terrain then
    // outlives the city that points to it.
    cOverlayTerrain terrain;
    cKWRefPtr<cZoneTestCity> testCity;
    cKWRefPtr<cVYRNetworkCellOverlay> overlay;
};

TEST_F(NetworkCellOverlayTest, CellKeysPutZInTheHighHalf)
{
    // z moves up 16 bits and x fills the low half, so x 3 and z 5 give 0x00050000 + 3.
    EXPECT_EQ(cVYRNetworkCellOverlay::CellKey(3, 5), 0x00050003u);
    EXPECT_EQ(cVYRNetworkCellOverlay::CellKey(0x1234, 0x56), 0x00561234u);
}

TEST_F(NetworkCellOverlayTest, APlainQuadLiesOnTheCellCornersInTheTerrainsSplitOrder)
{
    terrain.splits.insert({4, 5});
    struct sCase
    {
        Sint32 x;
        Sint32 z;
        Uint8 corners[4];
    };
    // The split cell starts one corner later. Its vertex 0 is corner 1, the one at the cell's own
    // x and the next z, so for cell (4, 5) it lies at x 16 * 4 = 64 and z 16 * 6 = 96, with u 0
    // and v 1.
    const sCase cases[] = {{3, 5, {0, 1, 2, 3}}, {4, 5, {1, 2, 3, 0}}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.x);
        overlay->AddPlainQuad(c.x, c.z, 0x80112233, nullptr, 0.0f, true);
        const std::vector<const VYRCellQuad*> quads = Quads(c.x, c.z);
        ASSERT_EQ(quads.size(), 1u);
        for (Uint32 k = 0; k < 4; ++k)
        {
            const Uint8 corner = c.corners[k];
            const VYRNetworkVertex& vertex = quads[0]->vertices[k];
            EXPECT_EQ(quads[0]->corners[k], corner);
            EXPECT_EQ(vertex.x, 16.0f * (c.x + kVYRNetworkCornerDX[corner]));
            EXPECT_EQ(vertex.z, 16.0f * (c.z + kVYRNetworkCornerDZ[corner]));
            EXPECT_EQ(vertex.u, static_cast<Float32>(kVYRNetworkCornerDX[corner]));
            EXPECT_EQ(vertex.v, static_cast<Float32>(kVYRNetworkCornerDZ[corner]));
            // The colour is packed as alpha, red, green, blue from the top byte down, so
            // 0x80112233 has blue in its lowest byte.
            EXPECT_EQ(vertex.blue, 0x33);
            EXPECT_EQ(vertex.green, 0x22);
            EXPECT_EQ(vertex.red, 0x11);
            EXPECT_EQ(vertex.alpha, 0x80);
        }
    }
    EXPECT_TRUE(overlay->GetTexturedQuads().empty());
}

TEST_F(NetworkCellOverlayTest, HeightsFollowTheTerrainTheMinHeightsAndTheOffset)
{
    // Vertices of cell (2, 2): corner 0 (2, 2), 1 (2, 3), 2 (3, 3), 3 (3, 2).
    terrain.heights[{2, 2}] = 10.0f;
    terrain.heights[{2, 3}] = 12.0f;
    terrain.heights[{3, 3}] = 14.0f;
    terrain.heights[{3, 2}] = 16.0f;
    terrain.depths[{2, 3}] = 3.0f;
    terrain.depths[{3, 3}] = -5.0f;
    const Float32 minHeights[4] = {11.0f, 0.0f, 20.0f, -1.0f};
    struct sCase
    {
        const char* name;
        bool surfaceMode;
        const Float32* minHeights;
        Float32 offset;
        bool flat;
        std::vector<Float32> expected;
    };
    // A corner takes the larger of terrain and min height, and the offset is added after that:
    // with min heights, corner 0 is max(10, 11) + 1 = 12 and corner 2 is max(14, 20) + 1 = 21. In
    // surface mode a positive depth is added, 12 + 3 = 15, while the depth of -5 leaves corner 2
    // at 14. Flat puts 0 in place of terrain and water but still respects min heights, so corner 3
    // is max(0, -1) = 0.
    const sCase cases[] = {
        {"terrain", false, nullptr, 0.0f, false, {10, 12, 14, 16}},
        {"offset", false, nullptr, 0.5f, false, {10.5f, 12.5f, 14.5f, 16.5f}},
        {"min heights above", false, minHeights, 1.0f, false, {12, 13, 21, 17}},
        {"water surface", true, nullptr, 0.0f, false, {10, 15, 14, 16}},
        {"flat", true, nullptr, 2.0f, true, {2, 2, 2, 2}},
        {"flat under min heights", false, minHeights, 0.0f, true, {11, 0, 20, 0}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        terrain.surfaceMode = c.surfaceMode;
        // Without this the second case would leave two quads in the cell, and CornerHeights would
        // return an empty list.
        overlay->Clear();
        overlay->AddPlainQuad(2, 2, 0xff00ff00, c.minHeights, c.offset, c.flat);
        EXPECT_EQ(CornerHeights(2, 2), c.expected);
    }
}

TEST_F(NetworkCellOverlayTest, QuadsOfACellAddUpAndGoTogether)
{
    overlay->AddPlainQuad(7, 8, 0xff0000ff, nullptr, 0.0f, false);
    overlay->AddPlainQuad(7, 8, 0xffff0000, nullptr, 1.0f, false);
    // This cell has the coordinates of the other one swapped, so a key that mixed up x and z would
    // make RemoveCell(7, 8) take this quad too.
    overlay->AddPlainQuad(8, 7, 0xffff0000, nullptr, 0.0f, false);
    ASSERT_EQ(Quads(7, 8).size(), 2u);
    EXPECT_EQ(Quads(7, 8)[0]->vertices[0].blue, 0xff);
    EXPECT_EQ(Quads(7, 8)[1]->vertices[0].red, 0xff);
    overlay->RemoveCell(7, 8);
    EXPECT_TRUE(Quads(7, 8).empty());
    EXPECT_EQ(Quads(8, 7).size(), 1u);
    overlay->Clear();
    EXPECT_TRUE(overlay->GetPlainQuads().empty());
}

TEST_F(NetworkCellOverlayTest, UpdatingACellRefitsEveryQuadOfItWithItsOwnOffset)
{
    overlay->AddPlainQuad(1, 1, 0xffffffff, nullptr, 0.0f, false);
    overlay->AddPlainQuad(1, 1, 0xffffffff, nullptr, 3.0f, false);
    overlay->AddPlainQuad(2, 1, 0xffffffff, nullptr, 0.0f, false);
    // The quads were fitted at height 0. Raising the terrain now changes nothing until
    // UpdateCellHeights runs, which is why cell (2, 1) is still expected at 0 below.
    terrain.altitude = 40.0f;
    const Float32 minHeights[4] = {0.0f, 50.0f, 0.0f, 0.0f};
    overlay->UpdateCellHeights(1, 1, minHeights, false);
    const std::vector<const VYRCellQuad*> quads = Quads(1, 1);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0]->vertices[0].y, 40.0f);
    EXPECT_EQ(quads[0]->vertices[1].y, 50.0f);
    // The second quad was added with offset 3 and must keep it through the update: max(40, 0) + 3
    // = 43 at corner 0 and max(40, 50) + 3 = 53 at corner 1.
    EXPECT_EQ(quads[1]->vertices[0].y, 43.0f);
    EXPECT_EQ(quads[1]->vertices[1].y, 53.0f);
    EXPECT_EQ(Quads(2, 1)[0]->vertices[0].y, 0.0f);
}

TEST_F(NetworkCellOverlayTest, ATextureThatDoesNotLoadGivesAPlainQuad)
{
    const Float32 minHeights[4] = {5.0f, 5.0f, 5.0f, 5.0f};
    // The fallback keeps the min heights and the offset, giving max(0, 5) + 0.25 = 5.25 at the
    // corners, but drops the turn and the mirroring.
    overlay->AddTexturedQuad(9, 9, 0x40ffffff, minHeights, 0x12345678, 1, true, 0.25f, false);
    EXPECT_TRUE(overlay->GetTexturedQuads().empty());
    ASSERT_EQ(Quads(9, 9).size(), 1u);
    // Plain quads are never turned or mirrored.
    EXPECT_EQ(Quads(9, 9)[0]->vertices[1].u, 0.0f);
    EXPECT_EQ(Quads(9, 9)[0]->vertices[1].v, 1.0f);
    EXPECT_EQ(CornerHeights(9, 9), (std::vector<Float32>{5.25f, 5.25f, 5.25f, 5.25f}));
}

TEST_F(NetworkCellOverlayTest, InitWithoutAViewOnlyMarksItInitialised)
{
    // Having no view is not a failure: Init returns true, but the filter stays null and the draw
    // states stay zeroed.
    EXPECT_TRUE(overlay->Init());
    EXPECT_TRUE(overlay->IsInitialized());
    EXPECT_EQ(overlay->GetSurfaceFilter(), nullptr);
    EXPECT_EQ(overlay->GetDrawStates()[0].flags[0], 0);
    EXPECT_EQ(overlay->GetStageParams()[0], 0);
    overlay->Shutdown();
    EXPECT_FALSE(overlay->IsInitialized());
}

TEST_F(NetworkCellOverlayTest, InitWithAViewBuildsTheDrawStatesAndTheSurfaceFilter)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    EXPECT_TRUE(overlay->Init());
    // The four states are the pairings of two choices: fields[0] is 3 or 4 by the lowest bit of
    // the index, and flags[5] is 0 or 1 by the next bit. State 2 therefore has 3 and 1.
    const VYRDrawStateArgs expected[] = {
        {{1, 1, 1, 0, 1, 0, 1}, {3, 4, 5, -1}, -1.0f, {1, -1}},
        {{1, 1, 1, 0, 1, 0, 1}, {4, 4, 5, -1}, -1.0f, {1, -1}},
        {{1, 1, 1, 0, 1, 1, 1}, {3, 4, 5, -1}, -1.0f, {1, -1}},
        {{1, 1, 1, 0, 1, 1, 1}, {4, 4, 5, -1}, -1.0f, {1, -1}},
    };
    for (Uint32 i = 0; i < cVYRNetworkCellOverlay::kDrawStateCount; ++i)
    {
        SCOPED_TRACE(i);
        const VYRDrawStateArgs& state = overlay->GetDrawStates()[i];
        EXPECT_TRUE(std::equal(std::begin(state.flags), std::end(state.flags),
                               std::begin(expected[i].flags)));
        EXPECT_TRUE(std::equal(std::begin(state.fields), std::end(state.fields),
                               std::begin(expected[i].fields)));
        EXPECT_EQ(state.bias, expected[i].bias);
        EXPECT_TRUE(std::equal(std::begin(state.lastFields), std::end(state.lastFields),
                               std::begin(expected[i].lastFields)));
    }
    const Uint8 stages[8] = {2, 0, 3, 1, 1, 0, 3, 1};
    EXPECT_TRUE(
        std::equal(std::begin(stages), std::end(stages), std::begin(overlay->GetStageParams())));

    cIVYROccupantFilter* surface = overlay->GetSurfaceFilter();
    ASSERT_NE(surface, nullptr);
    // Each flag is tried alone on a network occupant, so a wrong answer points to one flag.
    for (const auto& [flags, accepted] :
         {std::pair{0x0001u, true}, std::pair{0x1000u, true}, std::pair{0x0010u, false},
          std::pair{0x0020u, false}, std::pair{0x0080u, false}})
    {
        SCOPED_TRACE(flags);
        cKWRefPtr<cPieceOccupant> occupant(new cPieceOccupant(kVYROccupantTypeNetwork, flags));
        EXPECT_EQ(surface->IsOccupantIncluded(occupant), accepted);
    }

    // A second Init keeps what the first built.
    EXPECT_TRUE(overlay->Init());
    // The same address shows that the filter was not built again; after Shutdown it must be null.
    EXPECT_EQ(overlay->GetSurfaceFilter(), surface);
    overlay->Shutdown();
    EXPECT_EQ(overlay->GetSurfaceFilter(), nullptr);
    EXPECT_FALSE(overlay->IsInitialized());
}

} // namespace

TEST_F(NetworkCellOverlayTest, PreferringOpaqueOverlaysTurnsBlendingOff)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    cVYRRenderSettings settings;
    // Set before Init, which reads the preference through the registered application while it
    // builds the states.
    settings.SetBool(cIVYRRenderSettings::kPreferOpaque, true);
    cStartApp app;
    app.settings = &settings;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    EXPECT_TRUE(overlay->Init());
    // The application and its settings are locals of this test, so the global pointer is cleared
    // before they go out of scope. The states checked below are already built.
    KWSetApplication(nullptr);
    VYRSetCurrent3DRender(nullptr);
    for (const VYRDrawStateArgs& state : overlay->GetDrawStates())
        EXPECT_EQ(state.flags[4], 0) << "no blending";
}
