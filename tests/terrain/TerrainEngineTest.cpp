/*
 * Checks the terrain's queries, edits and posted messages on small cities whose answers can be
 * worked out by hand. Cells are 16 units wide and a city of n cells a side has n + 1 vertices a
 * side, so many cases turn on the first index past the end. Rectangles are vertex ranges in the
 * order left, top, right, bottom with both ends included. A test starts the terrain at the size it
 * needs, shapes the ground, and then asks the terrain directly or reads what it posted. Posts are
 * queued, so a test drains them before it looks, and clears the recorder where a later count must
 * stand alone.
 */
#include "render/VYRCurrentView.h"
#include "render/cVYRDrawContext.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/view/cTRNTerrainView.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/cTestLighting.h"
#include "tests/simulation/WeatherSimulatorDefaults.h"
#include "tests/terrain/TerrainFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace
{

// Adds nothing to the fixture but a suite name. GoogleTest builds a new fixture for each test, so
// each one starts its own terrain.
class cTerrainEngine : public cTerrainTest
{
};

// Writes each vertex's row, column and upward normal as its lit colour and 7, 8, 9 after it.
class cRowLighting : public cTestLighting
{
public:
    // Both strides are in bytes, so the normals and colours can sit inside larger vertex records.
    void ShadeTerrainVertices(Sint32 iz, Sint32 ix0, Uint32 count, const Float32* normals,
                              Uint32 normalStride, Uint8* out, Uint32 outStride) const override
    {
        // The call is logged before any vertex is written, so even a call with a count of 0 would
        // show up in rows.
        rows.push_back({iz, ix0, static_cast<Sint32>(count)});
        for (Uint32 i = 0; i < count; ++i)
        {
            const auto* normal = reinterpret_cast<const Float32*>(
                reinterpret_cast<const Uint8*>(normals) + i * normalStride);
            Uint8* colour = out + i * outStride;
            // The six bytes run across two neighbouring vertex fields: the first three are read
            // back as lightColour and the last three as baseColour. An upright normal of 1.0 is
            // stored as 100.
            const Uint8 written[6] = {static_cast<Uint8>(iz),
                                      static_cast<Uint8>(ix0 + i),
                                      static_cast<Uint8>(normal[1] * 100.0f),
                                      7,
                                      8,
                                      9};
            std::copy(std::begin(written), std::end(written), colour);
        }
    }
    // Mutable because the shading method is const. Each entry is the row, the first column and the
    // vertex count of one call.
    mutable std::vector<std::array<Sint32, 3>> rows;
};

TEST_F(cTerrainEngine, AnswersItsThreeInterfacesAndLeavesUnknownIdsAlone)
{
    StartTerrain();
    auto* main = static_cast<cITRNTerrain*>(terrain.get());
    // The three ids must give the same pointer, that of the main interface. Each Release pairs
    // with the reference that a successful query hands out.
    for (Uint32 iid : {kTRNTerrainIID, kTRNTerrainAltIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(terrain->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, main);
        main->Release();
    }
    void* out = nullptr;
    ASSERT_TRUE(terrain->QueryInterface(kKWMessageTargetIID, &out));
    EXPECT_EQ(out, static_cast<cIKWMessageTarget*>(terrain.get()));
    terrain->Release();
    ASSERT_TRUE(terrain->QueryInterface(kKWSerializableObjectIID, &out));
    EXPECT_EQ(static_cast<cIKWSerializableObject*>(out)->GetClassID(), kTRNTerrainCID);
    terrain->Release();
    // Starts as a recognisable address instead of null, so a refused query that cleared the
    // pointer would be noticed.
    void* untouched = &out;
    EXPECT_FALSE(terrain->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
}

TEST_F(cTerrainEngine, TakesItsSizesFromTheCity)
{
    StartTerrain(64);
    EXPECT_TRUE(terrain->IsInitialized());
    EXPECT_EQ(terrain->GetCellCountX(), 64u);
    EXPECT_EQ(terrain->GetVertexCount(), 65u * 65u);
    // Vertices are numbered row by row, 65 to a row: column 3 of row 2 is 2 * 65 + 3 = 133. The
    // reverse lookup splits 464 into row 7 and column 9.
    EXPECT_EQ(terrain->GetVertexIndex(3, 2), 2u * 65u + 3u);
    Uint32 ix = 0, iz = 0;
    terrain->GetVertexXZ(65u * 7u + 9u, ix, iz);
    EXPECT_EQ(ix, 9u);
    EXPECT_EQ(iz, 7u);
    EXPECT_FLOAT_EQ(terrain->GetCellSize(), 16.0f);
    const KWRect whole = terrain->GetWholeRect();
    EXPECT_EQ(whole.right, 64);
    EXPECT_EQ(whole.bottom, 64);
    // The empty rectangle has its left at the largest integer and its right at the smallest, so
    // taking the minimum and maximum with a first rectangle gives exactly that rectangle.
    const KWRect empty = TRNEmptyRect();
    EXPECT_EQ(static_cast<Uint32>(empty.left), 0x7FFFFFFFu);
    EXPECT_EQ(static_cast<Uint32>(empty.right), 0x80000000u);
    // Index steps for rows of 65 vertices, starting west and going round by north, east and south.
    // North-west is one row up and one column back, -65 - 1 = -66.
    const Sint32 expected[8] = {-1, -66, -65, -64, 1, 66, 65, 64};
    for (Uint32 k = 0; k < 8; ++k)
        EXPECT_EQ(terrain->GetNeighbourOffsets()[k], expected[k]) << k;
}

TEST_F(cTerrainEngine, NeighbourMasksDropTheDirectionsOffTheGrid)
{
    StartTerrain(4);
    // Bit k of the mask stands for entry k of the neighbour offsets. At the west edge, west,
    // north-west and south-west (bits 0, 1 and 7) drop out: 0xFF - 0x83 = 0x7C. The corner (0, 0)
    // keeps east, south-east and south, which is 0x70.
    struct
    {
        Uint32 ix, iz;
        Uint8 mask;
    } const cases[] = {{2, 2, 0xFF}, {0, 2, 0x7C}, {4, 2, 0xC7}, {2, 0, 0xF1},
                       {2, 4, 0x1F}, {0, 0, 0x70}, {4, 4, 0x07}, {0, 4, 0x1C}};
    for (const auto& c : cases)
        EXPECT_EQ(terrain->GetNeighbourMask(c.ix, c.iz), c.mask) << c.ix << "," << c.iz;
}

TEST_F(cTerrainEngine, AltitudeFollowsTheTwoTrianglesOfTheCell)
{
    StartTerrain(4);
    Flat(10.0f);
    // The corners of cell (1, 1) are h00 = 10, h10 = 26, h01 = 42 and h11 = 58. The three points
    // inside it then come to 26, 30 and 28.
    Height(1, 1, 10.0f);
    Height(2, 1, 26.0f);
    Height(1, 2, 42.0f);
    Height(2, 2, 58.0f);
    // fx > fz: h00 + ((h10 - h00) fx + (h11 - h10) fz) / 16.
    EXPECT_FLOAT_EQ(terrain->GetAltitude(16 + 8, 16 + 4), 10 + (16 * 8 + 32 * 4) / 16.0f);
    // fx < fz: h00 + ((h01 - h00) fz + (h11 - h01) fx) / 16.
    EXPECT_FLOAT_EQ(terrain->GetAltitude(16 + 4, 16 + 8), 10 + (32 * 8 + 16 * 4) / 16.0f);
    // On the diagonal both formulas give the same value.
    EXPECT_FLOAT_EQ(terrain->GetAltitude(16 + 6, 16 + 6), 10 + (32 * 6 + 16 * 6) / 16.0f);
    // A point on a cell corner belongs to the cell above it.
    EXPECT_FLOAT_EQ(terrain->GetAltitude(32, 32), 58.0f);
}

TEST_F(cTerrainEngine, TheEastEdgeIsInsideAndSamplesItsVertex)
{
    StartTerrain(4);
    Flat(10.0f);
    // Vertex 4 lies at x = 64, where no cell of index 4 begins. The edge point must still answer
    // this vertex's height.
    Height(4, 0, 30.0f);
    EXPECT_TRUE(terrain->IsInside(64, 0));
    EXPECT_TRUE(terrain->IsInside(0, 64));
    EXPECT_FLOAT_EQ(terrain->GetAltitude(64, 0), 30.0f);
    EXPECT_FALSE(terrain->IsInside(64.01f, 0));
    EXPECT_FALSE(terrain->IsInside(-0.01f, 5));
}

TEST_F(cTerrainEngine, OutOfRangeQueriesAnswerNothing)
{
    // Four cells a side means cells 0 to 3, vertices 0 to 4 and vertex indices 0 to 24. The
    // queries below mostly use the first value past those ends.
    StartTerrain(4);
    Flat(10.0f);
    EXPECT_EQ(terrain->GetAltitude(-1, 5), 0.0f);
    EXPECT_EQ(terrain->GetVertexAltitude(5, 0), 0.0f);
    EXPECT_EQ(terrain->GetVertexAltitudeByIndex(25), 0.0f);
    EXPECT_EQ(terrain->GetWaterSurfaceAltitudeByIndex(25), 0.0f);
    EXPECT_EQ(terrain->GetWaterDepthByIndex(25), 0.0f);
    EXPECT_EQ(terrain->GetCellTopAltitude(4, 0), 0.0f);
    EXPECT_EQ(terrain->GetNearestVertexAltitude(70, 0), 0.0f);
    EXPECT_FALSE(terrain->CellHasWater(4, 0));
    EXPECT_FALSE(terrain->CellHasDryCorner(0, 4));
    EXPECT_FALSE(terrain->IsVertexDry(5, 0));
    EXPECT_FALSE(terrain->IsVertexBelowSeaLevel(0, 5));
    EXPECT_FALSE(terrain->IsCellSplit(4, 0));
    EXPECT_EQ(terrain->GetCellDrawFlags(4, 0), 0u);
    EXPECT_EQ(terrain->SumAltitudes({0, 0, 5, 0}), 0.0);
    // The -1 values show that a refused query leaves the caller's array as it was, where the
    // queries with a return value answer 0 or false.
    Float32 corners[4] = {-1, -1, -1, -1};
    terrain->GetCellCornerAltitudes(4, 0, corners);
    EXPECT_EQ(corners[0], -1.0f);
    Float32 normal[3] = {-1, -1, -1};
    // The surface normal's upper bounds are strict.
    terrain->GetSurfaceNormal(64, 0, normal);
    EXPECT_EQ(normal[0], -1.0f);
    terrain->GetVertexNormal(5, 0, normal);
    EXPECT_EQ(normal[0], -1.0f);
    EXPECT_FALSE(terrain->SetCellDrawFlags(4, 0, 1));
}

TEST_F(cTerrainEngine, AnyCornerAboveZeroLooksAtTheFourCornersInsideTheTerrain)
{
    // Ground at altitude 0 lies below the default floor.
    sTRNTerrainTunables& tunables = TRNEditTerrainTunables();
    const Float32 floor = tunables.minAltitude;
    tunables.minAltitude = -10.0f;
    StartTerrain(4);
    for (Uint32 ix = 0; ix <= 4; ++ix)
        for (Uint32 iz = 0; iz <= 4; ++iz)
            Height(ix, iz, 0.0f);
    Height(2, 2, 0.5f);
    Height(4, 4, 3.0f);
    const struct
    {
        Sint32 x, z;
        bool above;
    } cases[] = {
        {1, 1, true},   {2, 1, true},  {1, 2, true}, {2, 2, true}, // the raised vertex's cells
        {0, 0, false},  {3, 1, false}, {0, 2, false}, // altitude 0 is not above it
        {3, 3, true},                                  // the far corner of the last cell
        {-1, 0, false}, {0, -1, false}, {4, 3, false}, {3, 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terrain->AnyCornerAboveZero(c.x, c.z), c.above) << c.x << "," << c.z;
    // The tunables outlive this test, so the floor has to be put back. The checks above are
    // EXPECTs, which carry on after a failure; an ASSERT would return early and leave the floor at
    // -10 for later tests.
    tunables.minAltitude = floor;
}

TEST_F(cTerrainEngine, SeaQueriesOverRectangles)
{
    StartTerrain(4);
    Flat(10.0f);
    // Four vertices at 6 under a sea at 8 are the only wet ones, and their altitudes sum to 4 * 6
    // = 24. Cell (1, 1) shares just its first corner with them, so it has both water and a dry
    // corner, and its top is the dry 10.
    terrain->SetRectAltitude({0, 0, 1, 1}, 6.0f, true, 0);
    ASSERT_TRUE(terrain->SetSeaLevel(8.0f));
    EXPECT_TRUE(terrain->IsRectBelowSeaLevel({0, 0, 1, 1}));
    EXPECT_FALSE(terrain->IsRectBelowSeaLevel({0, 0, 2, 1}));
    // Reversed but on the grid: empty, so every vertex of it is below.
    EXPECT_TRUE(terrain->IsRectBelowSeaLevel({3, 0, 1, 1}));
    EXPECT_FALSE(terrain->IsRectBelowSeaLevel({0, 0, 5, 1}));
    EXPECT_EQ(terrain->CountWetVertices({0, 0, 4, 4}), 4u);
    EXPECT_EQ(terrain->CountWetVertices({3, 0, 1, 1}), 0u);
    EXPECT_TRUE(terrain->CellHasWater(1, 1));
    EXPECT_TRUE(terrain->CellHasDryCorner(1, 1));
    EXPECT_FALSE(terrain->CellHasDryCorner(0, 0));
    EXPECT_FLOAT_EQ(terrain->GetCellTopAltitude(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(terrain->GetWaterSurfaceAltitude(8, 8), 8.0f);
    EXPECT_DOUBLE_EQ(terrain->SumAltitudes({0, 0, 1, 1}), 24.0);
    Float32 copied[4] = {};
    // The two altitudes of row 1 land two floats apart, in slots 0 and 2, and the slot between
    // keeps its 0.
    terrain->CopyAltitudes({0, 1, 1, 1}, copied, 0, 2);
    EXPECT_FLOAT_EQ(copied[0], 6.0f);
    EXPECT_FLOAT_EQ(copied[2], 6.0f);
    EXPECT_FLOAT_EQ(copied[1], 0.0f);
}

TEST_F(cTerrainEngine, SeaLevelBoundsAreInclusiveAndNaNIsRefused)
{
    StartTerrain(4);
    Flat(10.0f);
    const Float32 low = -10.1f, high = 200.1f;
    EXPECT_TRUE(terrain->SetSeaLevel(low));
    EXPECT_TRUE(terrain->SetSeaLevel(high));
    Drain();
    EXPECT_EQ(recorder.Of(kVYRMessageSeaLevelChanged).size(), 2u);
    recorder.posted.clear();
    // The nearest floats outside each bound show that the bounds themselves are the last accepted
    // values. NaN compares false with both bounds, so a test for being below the low or above the
    // high one would let it through.
    for (Float32 refused : {std::nextafter(low, -1000.0f), std::nextafter(high, 1000.0f),
                            std::numeric_limits<Float32>::quiet_NaN()})
        EXPECT_FALSE(terrain->SetSeaLevel(refused)) << refused;
    Drain();
    EXPECT_TRUE(recorder.posted.empty());
    EXPECT_FLOAT_EQ(terrain->GetSeaLevel(), high);
    // The new sea floods everything below it.
    EXPECT_FLOAT_EQ(Depth(2, 2), high - 10.0f);
}

TEST_F(cTerrainEngine, DrawFlagsSetSplitBOnceAndMapBack)
{
    StartTerrain(4);
    // The result tells whether the flags changed, so the same value a second time answers false.
    // The call replaces the whole set: 7 lacks the 8 that marks the split, and the cell is no
    // longer split.
    EXPECT_TRUE(terrain->SetCellDrawFlags(1, 2, 8));
    EXPECT_TRUE(terrain->IsCellSplit(1, 2));
    EXPECT_FALSE(terrain->SetCellDrawFlags(1, 2, 8));
    EXPECT_TRUE(terrain->SetCellDrawFlags(1, 2, 7));
    EXPECT_EQ(terrain->GetCellDrawFlags(1, 2), 7u);
    EXPECT_TRUE(terrain->IsCellHidden(1, 2));
    EXPECT_FALSE(terrain->IsCellSplit(1, 2));
    // Showing the cell and then hiding its second triangle takes the flags from 7 to 6: bit 0 is
    // gone while bits 1 and 2 are set.
    terrain->SetCellHidden(1, 2, false);
    terrain->SetSecondTriangleHidden(1, 2, true);
    EXPECT_EQ(terrain->GetCellDrawFlags(1, 2), 6u);
}

TEST_F(cTerrainEngine, HiddenAtPicksTheTriangleOfTheSplit)
{
    StartTerrain(4);
    // Only the first triangle is hidden, so the answer tells which triangle a point was placed in.
    // Unsplit, (2, 10) is in the first and (10, 2) in the second. Split, 10 + 2 = 12 is in the
    // first and 10 + 10 = 20 in the second.
    terrain->SetFirstTriangleHidden(1, 1, true);
    // Unsplit: fx <= fz is the first triangle.
    EXPECT_TRUE(terrain->IsHiddenAt(16 + 2, 16 + 10));
    EXPECT_FALSE(terrain->IsHiddenAt(16 + 10, 16 + 2));
    // Split: fx + fz <= 16 is the first triangle.
    terrain->SetVertexSplitA(1, 1, true);
    EXPECT_TRUE(terrain->IsHiddenAt(16 + 10, 16 + 2));
    EXPECT_FALSE(terrain->IsHiddenAt(16 + 10, 16 + 10));
}

TEST_F(cTerrainEngine, StandardBrushesEndWithZero)
{
    StartTerrain(4);
    Uint32 id = 1;
    EXPECT_TRUE(terrain->GetStandardBrushId(0, id));
    EXPECT_EQ(id, 0xea312ef9u);
    EXPECT_TRUE(terrain->GetStandardBrushId(6, id));
    EXPECT_EQ(id, 0x2a31304eu);
    // Seven ids are listed, 0 to 6. Past the end the output is overwritten with 0, so a caller
    // can't keep its old value across a failed call.
    EXPECT_FALSE(terrain->GetStandardBrushId(7, id));
    EXPECT_EQ(id, 0u);
    sTRNBrushOperation record;
    // Being listed does not mean a brush can be applied: this is the id at index 0, and the call
    // still answers false with an empty changed rectangle.
    EXPECT_FALSE(terrain->ApplyBrush(0xea312ef9, record));
    EXPECT_TRUE(TRNIsEmptyRect(record.changed));
    EXPECT_FLOAT_EQ(terrain->GetBrushSize(1), 32.0f);
}

TEST_F(cTerrainEngine, UndergroundViewIsOneSwitchForEveryTerrain)
{
    StartTerrain(4);
    // This terrain is never initialised, since the switch is shared by all instances. Turning it
    // off last also keeps it from staying on for later tests.
    cTRNTerrain other;
    terrain->SetUndergroundView(true);
    EXPECT_TRUE(other.IsUndergroundView());
    other.SetUndergroundView(false);
    EXPECT_FALSE(terrain->IsUndergroundView());
}

TEST_F(cTerrainEngine, NotifyPacksTheRectangleAndTheBounds)
{
    StartTerrain(8);
    Flat(20.0f);
    // The view widens the bounds by what it drew last: the flat ground.
    terrain->NotifyChanged(true, false, &terrain->GetWholeRect(), 0);
    // Drawing while the ground is flat fixes the last drawn bounds at 20, so the 37 expected below
    // can only come from the peak raised afterwards.
    cVYRDrawContext context;
    terrain->GetView()->Draw(context);
    Drain();
    recorder.posted.clear();
    Height(4, 5, 37.9f);
    const KWRect rect{3, 4, 5, 6};
    terrain->NotifyChanged(true, true, &rect, 3);
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    ASSERT_EQ(heights.size(), 1u);
    // Each pair of edges is packed into one word, the low edge in the upper 16 bits: left 3 and
    // right 5, then top 4 and bottom 6. The fourth word carries the last argument of the call.
    EXPECT_EQ(heights[0].data[0], (3u << 16) + 5u);
    EXPECT_EQ(heights[0].data[1], (4u << 16) + 6u);
    EXPECT_EQ(heights[0].data[3], 3u);
    const auto water = recorder.Of(kVYRMessageWaterHeightsChanged);
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(water[0].data[0], heights[0].data[0]);
    const auto redisplay = recorder.Of(kVYRMessageRedisplayTerrain);
    ASSERT_EQ(redisplay.size(), 1u);
    // The union with the rectangle grown by one.
    EXPECT_EQ(redisplay[0].data[0], (2u << 16) + 6u);
    EXPECT_EQ(redisplay[0].data[1], (3u << 16) + 7u);
    // The bounds are packed the same way, minimum first, and lose their fraction: 37.9 becomes 37,
    // while GetMaxAltitude keeps it.
    EXPECT_EQ(redisplay[0].data[2], (20u << 16) + 37u);
    EXPECT_FLOAT_EQ(terrain->GetMaxAltitude(), 37.9f);
    EXPECT_FLOAT_EQ(terrain->GetMinAltitude(), 20.0f);
    // A rectangle at a tile edge facing the camera, the far x at rotation 0, has a lower bound
    // of 0.
    recorder.posted.clear();
    const KWRect edge{6, 4, 8, 6};
    terrain->NotifyChanged(false, false, &edge, 0);
    Drain();
    const auto atEdge = recorder.Of(kVYRMessageRedisplayTerrain);
    ASSERT_EQ(atEdge.size(), 1u);
    EXPECT_EQ(atEdge[0].data[2], 20u);
    EXPECT_TRUE(recorder.Of(kVYRMessageTerrainHeightsChanged).empty());
}

TEST_F(cTerrainEngine, NotifyRecomputesTheNormalsAroundTheChange)
{
    StartTerrain(4);
    Flat(20.0f);
    terrain->SetVertexAltitude(2, 2, 36.0f);
    // The rectangle holds just the changed vertex, yet the normals of its neighbours must be
    // refreshed too, as their slopes depend on its height.
    const KWRect rect{2, 2, 2, 2};
    terrain->NotifyChanged(true, false, &rect, 0);
    Float32 normal[3] = {};
    // West of the peak the ground rises towards +x: the normal leans to -x.
    terrain->GetVertexNormal(1, 2, normal);
    EXPECT_LT(normal[0], 0.0f);
    EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f, 1e-5);
    terrain->GetVertexNormal(3, 2, normal);
    EXPECT_GT(normal[0], 0.0f);
    terrain->GetVertexNormal(1, 1, normal);
    EXPECT_GT(normal[1], 0.0f);
    // Over flat ground the normal stands straight up.
    terrain->NotifyChanged(true, false, &terrain->GetWholeRect(), 0);
    terrain->GetVertexNormal(4, 4, normal);
    EXPECT_FLOAT_EQ(normal[1], 1.0f);
}

TEST_F(cTerrainEngine, NothingIsPostedBeforeTheCityStarted)
{
    // Without the post-city-init the terrain is initialised but must stay silent, even with both
    // kinds of change requested.
    StartTerrain(4, false);
    const KWRect rect{0, 0, 1, 1};
    terrain->NotifyChanged(true, true, &rect, 0);
    Drain();
    EXPECT_TRUE(recorder.posted.empty());
}

TEST_F(cTerrainEngine, DeferredNotifyPostsHeightsAtOnceAndRedisplaysAtTheEnd)
{
    StartTerrain(8);
    Flat(20.0f);
    terrain->BeginDeferredNotify();
    EXPECT_TRUE(terrain->IsNotifyDeferred());
    // Grown by one, a spans columns 0 to 3, which is what its own redisplay carries. The closing
    // redisplay is the union of both without growth: columns 1 to 6 and rows 1 to 5.
    const KWRect a{1, 1, 2, 2}, b{5, 4, 6, 5};
    terrain->NotifyChanged(true, false, &a, 3);
    terrain->NotifyChanged(true, false, &b, 3);
    Drain();
    EXPECT_EQ(recorder.Of(kVYRMessageTerrainHeightsChanged).size(), 2u);
    const auto during = recorder.Of(kVYRMessageRedisplayTerrain);
    ASSERT_EQ(during.size(), 2u);
    // Deferred, the redisplay is the grown rectangle only.
    EXPECT_EQ(during[0].data[0], (0u << 16) + 3u);
    recorder.posted.clear();
    terrain->EndDeferredNotify();
    EXPECT_FALSE(terrain->IsNotifyDeferred());
    Drain();
    EXPECT_TRUE(recorder.Of(kVYRMessageTerrainHeightsChanged).empty());
    const auto after = recorder.Of(kVYRMessageRedisplayTerrain);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].data[0], (1u << 16) + 6u);
    EXPECT_EQ(after[0].data[1], (1u << 16) + 5u);
    // The closing redisplay carries 0, not the 3 given to the deferred calls.
    EXPECT_EQ(after[0].data[3], 0u);
    recorder.posted.clear();
    // The first end used up the collected rectangle, so an unmatched second one has nothing to
    // post.
    terrain->EndDeferredNotify();
    Drain();
    EXPECT_TRUE(recorder.posted.empty());
}

TEST_F(cTerrainEngine, CellsChangedSpanTheCellsOneVertexWider)
{
    StartTerrain(8);
    // The two cells may be given in any corner order. Columns 3 to 6 become vertices 3 to 7; rows
    // 2 to 8 would reach 9 but stop at the last vertex row, 8.
    const KWPoint a{6, 2}, b{3, 8};
    terrain->NotifyCellsChanged(false, true, &a, &b, 1);
    Drain();
    const auto water = recorder.Of(kVYRMessageWaterHeightsChanged);
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(water[0].data[0], (3u << 16) + 7u);
    EXPECT_EQ(water[0].data[1], (2u << 16) + 8u);
}

TEST_F(cTerrainEngine, SwitchesPostTheirChangesOnce)
{
    StartTerrain(4);
    // The surface is already enabled after the start, so this call posts nothing. The single
    // message comes from switching it off and carries 0.
    terrain->SetWaterSurfaceEnabled(true);
    terrain->SetWaterSurfaceEnabled(false);
    terrain->PostLongOperationBegin();
    terrain->PostLongOperationEnd();
    Drain();
    const auto state = recorder.Of(kVYRMessageWaterSurfaceStateChanged);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].data[0], 0u);
    EXPECT_EQ(recorder.Of(kVYRMessageLongTerrainOperationBegin).size(), 1u);
    EXPECT_EQ(recorder.Of(kVYRMessageLongTerrainOperationEnd).size(), 1u);
}

} // namespace

namespace
{

// A weather simulator that only counts its starts. Its reference counts are constants because it
// lives on the test's stack and must not delete itself.
class cStartCountingWeather : public cWeatherSimulatorDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Start() override { return ++starts > 0; }
    Sint32 GetSeason() const override { return 0; }
    Sint32 GetMoistureLevelAt(Float32, Float32) const override { return 0; }
    Sint32 starts = 0;
};

} // namespace

TEST_F(cTerrainEngine, TheWeatherStartsOnceTheGroundIsReady)
{
    cStartCountingWeather weather;
    // The weather is cached before the terrain starts, so that the post-city-init can find it.
    // Init alone must not start it.
    gVYRCachedCitySubsystems[kVYRSubsystemWeatherSimulator] =
        static_cast<cIVYRWeatherSimulator*>(&weather);
    StartTerrain(4, false);
    EXPECT_EQ(weather.starts, 0);
    terrain->OnPostCityInit();
    EXPECT_EQ(weather.starts, 1);
    // The terrain is stopped while the weather is still cached, and the entry is cleared before
    // the local object goes away. TearDown stops the terrain again, which is harmless because the
    // pointers are already empty.
    StopTerrain();
    gVYRCachedCitySubsystems[kVYRSubsystemWeatherSimulator] = nullptr;
}

TEST_F(cTerrainEngine, VertexLightingShadesEachRowOfTheRectangleClippedToTheGrid)
{
    StartTerrain(4);
    Flat(20.0f);
    // Recomputes the normals after the flattening; the 100 expected in the colour below relies on
    // them standing upright.
    terrain->NotifyChanged(true, false, &terrain->GetWholeRect(), 0);
    cRowLighting lighting;
    cTestRenderScene scene;
    scene.lighting = &lighting;
    VYRSetCurrent3DRender(&scene);
    // Each expected row is the row, first column and count. Columns -5 to 100 are clipped to 0 to
    // 4, giving 5 vertices. The reversed rectangle and the one below the grid must make no shading
    // call at all.
    const struct
    {
        KWRect rect;
        std::vector<std::array<Sint32, 3>> rows;
    } cases[] = {
        {{1, 1, 2, 2}, {{1, 1, 2}, {2, 1, 2}}},
        {{-5, 3, 100, 3}, {{3, 0, 5}}},
        {{3, 4, 2, 4}, {}},
        {{0, 7, 4, 9}, {}},
    };
    for (const auto& c : cases)
    {
        lighting.rows.clear();
        terrain->UpdateVertexLighting(c.rect);
        EXPECT_EQ(lighting.rows, c.rows) << c.rect.left << ", " << c.rect.top;
    }
    const sTRNVertex& shaded = terrain->GetVertices()[terrain->GetVertexIndex(2, 1)];
    EXPECT_EQ(shaded.lightColour[0], 1);
    EXPECT_EQ(shaded.lightColour[1], 2);
    EXPECT_EQ(shaded.lightColour[2], 100);
    EXPECT_EQ(shaded.baseColour[0], 7);
    EXPECT_EQ(shaded.baseColour[2], 9);
    // Vertex (3, 1) lies just right of the first rectangle, and the clipped case touches row 3
    // only, so nothing may have written to it.
    const sTRNVertex& untouched = terrain->GetVertices()[terrain->GetVertexIndex(3, 1)];
    EXPECT_NE(untouched.baseColour[0], 7);

    // With no lighting in the scene the update has to return without shading. The scene is then
    // detached, because it is local to this test.
    scene.lighting = nullptr;
    terrain->UpdateVertexLighting({0, 0, 4, 4});
    VYRSetCurrent3DRender(nullptr);
}
