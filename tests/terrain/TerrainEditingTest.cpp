/*
 * Checks the writers that change vertex altitudes and the water depth kept beside them, on a grid
 * of 5 by 5 vertices. Depth is the water surface less the ground, so dry ground at 20 over a sea
 * at 5 has depth -15. The tests follow an edit through locks, clamping to the floor of 5 and
 * ceiling of 200, clipping to the grid, and the depth update, then drain the queue to count the
 * height notifications.
 */
#include "tests/terrain/TerrainFixture.h"

namespace
{

class cTerrainEditing : public cTerrainTest
{
protected:
    void SetUp() override
    {
        cTerrainTest::SetUp();
        StartTerrain(4);
        // Sea level 5 (the default floor), ground at 20.
        Flat(20.0f);
    }
    void Lock(Uint32 ix, Uint32 iz)
    {
        // Rectangles include their right and bottom vertices, so equal corners lock a single
        // vertex.
        terrain->SetRectLocked(KWRect{Sint32(ix), Sint32(iz), Sint32(ix), Sint32(iz)}, true);
    }
};

TEST_F(cTerrainEditing, LockedVerticesNeverChange)
{
    Lock(1, 1);
    const Uint32 index = terrain->GetVertexIndex(1, 1);
    terrain->SetVertexAltitude(1, 1, 50.0f);
    terrain->SetVertexAltitude(1, 1, 10.0f);
    terrain->SetVertexAltitudeByIndex(index, 60.0f);
    terrain->RaiseVertex(index, 5.0f);
    terrain->LowerVertex(index, 5.0f);
    terrain->SetRectAltitude(terrain->GetWholeRect(), 30.0f, true, 0);
    terrain->RaiseLowerAll(true, 10.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(1, 1), 20.0f);
    // The unlocked neighbour took both whole-map edits: set to 30, then raised by 10.
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(2, 1), 40.0f);
    terrain->SetRectLocked({1, 1, 1, 1}, false);
    terrain->SetVertexAltitude(1, 1, 50.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(1, 1), 50.0f);
}

// The edge cases of the writers, one row each: the writer, the start (altitude, depth), the new
// value and what the vertex holds afterwards.
TEST_F(cTerrainEditing, WritersClampAndKeepTheWaterRules)
{
    // The writers differ in how they treat depth. Setting by column and row measures it anew from
    // the sea: 20 lowered to 8 gives 5 - 8 = -3. Setting by index leaves a dry vertex's depth
    // alone, even when the altitude is clamped, but under water it holds the surface: 7 + 3 = 10,
    // so ground at 8 leaves a depth of 2.
    enum eWriter
    {
        kSetVertex,
        kSetByIndex,
        kRaise,
        kLower
    };
    struct
    {
        const char* name;
        eWriter writer;
        Float32 altitude, depth, value;
        Float32 expectAltitude, expectDepth;
    } const cases[] = {
        {"above the ceiling", kSetVertex, 20, -15, 500, 200, -195},
        {"below the floor", kSetVertex, 20, -15, -50, 5, 0},
        {"sea rule on lowering", kSetVertex, 20, -15, 8, 8, -3},
        {"under water raised by 1 keeps the surface", kSetByIndex, 7, 3, 8, 8, 2},
        {"dry and above the sea keeps its depth", kSetByIndex, 20, -15, 25, 25, -15},
        {"by index clamps to the floor", kSetByIndex, 20, -15, 1, 5, -15},
        {"raise stops at the ceiling", kRaise, 190, -185, 20, 200, -195},
        {"lower stops at the floor", kLower, 10, -5, 20, 5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Flat(20.0f);
        const Uint32 index = terrain->GetVertexIndex(2, 2);
        terrain->SetVertexAltitudeByIndex(index, c.altitude);
        // Written straight into the record after the altitude, because the altitude writer has its
        // own rules for depth and would not give the start the case asks for.
        water->GetRecord(index)->depth = c.depth;
        switch (c.writer)
        {
            case kSetVertex:
                terrain->SetVertexAltitude(2, 2, c.value);
                break;
            case kSetByIndex:
                terrain->SetVertexAltitudeByIndex(index, c.value);
                break;
            case kRaise:
                terrain->RaiseVertex(index, c.value);
                break;
            case kLower:
                terrain->LowerVertex(index, c.value);
                break;
        }
        EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(2, 2), c.expectAltitude);
        EXPECT_FLOAT_EQ(Depth(2, 2), c.expectDepth);
    }
}

TEST_F(cTerrainEditing, RectAltitudeWithNotifyLeavesNoNegativeDepth)
{
    terrain->SetRectAltitude({1, 1, 3, 2}, 12.0f, true, 2);
    for (Uint32 iz = 1; iz <= 2; ++iz)
        for (Uint32 ix = 1; ix <= 3; ++ix)
        {
            EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(ix, iz), 12.0f);
            // Ground at 12 is 7 above the sea, yet the depth is 0 and not -7: with notify,
            // negative depths are brought up to zero. Vertex (0, 0), outside the rectangle, keeps
            // its -15.
            EXPECT_FLOAT_EQ(Depth(ix, iz), 0.0f);
        }
    EXPECT_FLOAT_EQ(Depth(0, 0), -15.0f);
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    ASSERT_EQ(heights.size(), 1u);
    // The first value packs the columns as left << 16 plus right, here 1 and 3. The fourth carries
    // the last argument of the call.
    EXPECT_EQ(heights[0].data[0], (1u << 16) + 3u);
    EXPECT_EQ(heights[0].data[3], 2u);
    // The floor holds the vertex at the sea: no water stands on it.
    terrain->SetRectAltitude({0, 0, 0, 0}, 2.0f, true, 2);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(Depth(0, 0), 0.0f);
}

TEST_F(cTerrainEditing, ARectangleReachingOffTheGridIsClipped)
{
    // Vertices run from 0 to 4, so just columns and rows 3 and 4 are written.
    terrain->SetRectAltitude({3, 3, 9, 9}, 30.0f, false, 0);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(4, 4), 30.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(2, 2), 20.0f);
    // A single vertex off the grid writes nothing.
    terrain->SetVertexAltitude(5, 0, 30.0f);
    // With five vertices to a row, column 5 of row 0 would have the same index as (0, 1). An
    // unchecked write would show up there.
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(0, 1), 20.0f);
}

TEST_F(cTerrainEditing, LoweringAllBottomsOutAndNotifiesOnce)
{
    Lock(0, 0);
    recorder.posted.clear();
    terrain->RaiseLowerAll(false, 1000.0f);
    // Starts at 1 because index 0 is the locked vertex (0, 0).
    for (Uint32 index = 1; index < terrain->GetVertexCount(); ++index)
        EXPECT_FLOAT_EQ(terrain->GetVertexAltitudeByIndex(index), 5.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(0, 0), 20.0f);
    EXPECT_FLOAT_EQ(Depth(1, 1), 0.0f);
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    ASSERT_EQ(heights.size(), 1u);
    // Columns 0 to 4 packed as above: one message covers the whole grid, however many vertices
    // moved.
    EXPECT_EQ(heights[0].data[0], 4u);
    EXPECT_EQ(heights[0].data[3], 1u);
}

TEST_F(cTerrainEditing, SavedWaterDepthsComeBackBitForBit)
{
    const KWRect rect{1, 1, 2, 2};
    water->GetRecord(terrain->GetVertexIndex(1, 1))->depth = 1.25f;
    terrain->SaveWaterDepths(rect);
    water->ResetWater(terrain->GetWholeRect());
    // The reset works the depth out again from the sea level, which proves that the 1.25 below
    // comes from the saved copy.
    EXPECT_FLOAT_EQ(Depth(1, 1), -15.0f);
    terrain->RestoreWaterDepths(rect);
    EXPECT_FLOAT_EQ(Depth(1, 1), 1.25f);
}

} // namespace

// The levelling tool's writer: the heights always, the water depths with update, the
// notification with notify; a rectangle past the grid is clipped.
TEST_F(cTerrainEditing, VertexHeightsFollowUpdateAndNotify)
{
    const struct
    {
        bool update, notify;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        // Puts the ground back to 20 for each case. This write notifies as well, so its message is
        // drained and cleared before the one under test is counted.
        terrain->SetRectAltitude(terrain->GetWholeRect(), 20.0f, true, 0);
        Drain();
        recorder.posted.clear();
        const Float32 depthBefore = Depth(2, 2);
        // The rectangle reaches row 9 but the grid ends at row 4, so the loop below stops there.
        terrain->SetVertexHeights({1, 1, 3, 9}, 12.0f, c.update, c.notify);
        for (Uint32 iz = 1; iz <= 4; ++iz)
            for (Uint32 ix = 1; ix <= 3; ++ix)
                EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(ix, iz), 12.0f)
                    << c.update << c.notify;
        EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(0, 1), 20.0f);
        // Without update the heights move and the depth is left as it was.
        EXPECT_FLOAT_EQ(Depth(2, 2), c.update ? 0.0f : depthBefore) << c.update << c.notify;
        Drain();
        EXPECT_EQ(recorder.Of(kVYRMessageTerrainHeightsChanged).size(), c.notify ? 1u : 0u)
            << c.update << c.notify;
    }
}
