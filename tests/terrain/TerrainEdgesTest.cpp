/*
 * Checks how a terrain tile of 64 cells is fitted to the ground beside it. Targets map a vertex
 * index to a wanted altitude; they come from a neighbour's saved edge record or from plain region
 * ground, are thinned out against the present ground, and what remains is written in and blended
 * inwards. Results are read back from altitudes, vertex flags and the reconciliation message,
 * which the recorder hears once the queue is drained. The last tests cover when the check is
 * offered and how it waits for a captured mouse, judged by tick count and queue length.
 */
#include "app/VYRServiceCache.h"
#include "framework/cKWFrameWork.h"
#include "terrain/engine/TRNTerrainRecords.h"
#include "tests/city/FakeApp.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/terrain/TerrainShapingFixture.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "ui/window/KWWin.h"

#include <vector>

namespace
{

class cTerrainEdges : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        // 64 cells make 65 vertices along a side, the length an edge record needs to fit a tile of
        // one region cell.
        StartTerrain(64);
        Flat(50.0f);
        // Cleared after the set-up edits, so that a test sees just the messages it caused itself.
        recorder.posted.clear();
        messages->AddTarget(&recorder, kVYRMessageTerrainReconcilation);
    }
    void TearDown() override
    {
        // Undone before the base fixture is torn down, while the message server and the recorder
        // are still in use.
        messages->RemoveTarget(&recorder, kVYRMessageTerrainReconcilation);
        cTerrainShapingTest::TearDown();
    }
    Uint32 Index(Uint32 ix, Uint32 iz) const { return terrain->GetVertexIndex(ix, iz); }
    // A neighbour's save holding one edge record.
    cKWRefPtr<cTestSegment> Save(Uint32 edge, const std::vector<Float32>& altitudes)
    {
        cKWRefPtr<cTestSegment> save(new cTestSegment(1));
        EXPECT_TRUE(TRNWriteEdgeRecord(save.get(), edge, altitudes));
        return save;
    }
    // Drains the queue first, because the message is posted and not heard at once. Gives the last
    // one heard, or a blank record when none came.
    sPosted Reconciliation()
    {
        Drain();
        const auto posted = recorder.Of(kVYRMessageTerrainReconcilation);
        return posted.empty() ? sPosted{} : posted.back();
    }
};

TEST_F(cTerrainEdges, EdgesWithinTheToleranceMatchAndNothingChanges)
{
    // The gaps are 1.1, 1.1 and 0 against ground at 50: none is large enough to count as a
    // mismatch, so the targets are dropped and even the unequal vertices keep their altitude.
    tTRNEdgeTargets targets = {{Index(0, 3), 51.1f}, {Index(0, 4), 48.9f}, {Index(0, 5), 50.0f}};
    EXPECT_FALSE(terrain->ReconcileTargets(targets, true, false));
    EXPECT_TRUE(targets.empty());
    EXPECT_FLOAT_EQ(Altitude(0, 3), 50.0f);
    const sPosted posted = Reconciliation();
    // Tells a message really heard from the blank record that stands for none.
    EXPECT_EQ(posted.type, kVYRMessageTerrainReconcilation);
    EXPECT_EQ(posted.data[0], 1u);
    EXPECT_EQ(posted.data[1], 0u);
    EXPECT_EQ(posted.data[2], 0u);
}

TEST_F(cTerrainEdges, OneVertexOffSetsEveryNearButUnequalVertex)
{
    // The gap of 10 at the first vertex makes the whole edge a mismatch. The second, 1 off, would
    // pass by itself but is now set too, which avoids leaving a small step beside the corrected
    // vertex; the third is equal and falls out.
    tTRNEdgeTargets targets = {{Index(0, 3), 60.0f}, {Index(0, 4), 51.0f}, {Index(0, 5), 50.0f}};
    terrain->MatchEdgeTargets(targets);
    EXPECT_EQ(targets.size(), 2u);
    EXPECT_FALSE(targets.count(Index(0, 5)));
    EXPECT_TRUE(terrain->ReconcileTargets(targets, false, false));
    EXPECT_FLOAT_EQ(Altitude(0, 3), 60.0f);
    EXPECT_FLOAT_EQ(Altitude(0, 4), 51.0f);
    const sPosted posted = Reconciliation();
    EXPECT_EQ(posted.data[1], 1u);
    EXPECT_EQ(posted.data[2], 1u);
}

TEST_F(cTerrainEdges, NeighbourEdgesGiveTargetsAndACornerTakesTheLarger)
{
    // Tiles are x, z, width and height in region cells. Edges run 0 west, 1 north, 2 east, 3
    // south, so a neighbour's facing record is the opposite one: its edge 2 for our 0, its 3 for
    // our 1.
    const sTRNRegionTile tile{1, 1, 1, 1};
    std::vector<Float32> west(65, 40.0f), north(65, 45.0f);
    west[0] = 70.0f;
    west[10] = 12.0f;
    north[0] = 65.0f;
    tTRNEdgeTargets targets;
    EXPECT_TRUE(
        terrain->AddNeighbourEdgeTargets(0, tile, {0, 1, 1, 1}, Save(2, west).get(), targets));
    EXPECT_TRUE(
        terrain->AddNeighbourEdgeTargets(1, tile, {1, 0, 1, 1}, Save(3, north).get(), targets));
    // The two edges share the corner vertex (0, 0), so the second adds 64 new targets, not 65.
    EXPECT_EQ(targets.size(), 65u + 64u);
    // West asks for 70 and north for 65. The north edge is added later, yet does not overwrite the
    // larger value.
    EXPECT_FLOAT_EQ(targets[Index(0, 0)], 70.0f);
    EXPECT_FLOAT_EQ(targets[Index(0, 10)], 12.0f);
    EXPECT_FLOAT_EQ(targets[Index(7, 0)], 45.0f);
    // A neighbour two cells tall meets the tile along its lower half only.
    tTRNEdgeTargets tall;
    std::vector<Float32> tall_edge(129, 30.0f);
    tall_edge[64] = 33.0f;
    tall_edge[128] = 34.0f;
    EXPECT_TRUE(
        terrain->AddNeighbourEdgeTargets(2, tile, {2, 0, 1, 2}, Save(0, tall_edge).get(), tall));
    // The neighbour covers region rows 0 and 1 and the tile is in row 1, so entries 64 to 128 of
    // its 129 fall on the tile's vertices 0 to 64: entry 64 lands on (64, 0) and entry 128 on (64,
    // 64).
    EXPECT_EQ(tall.size(), 65u);
    EXPECT_FLOAT_EQ(tall[Index(64, 0)], 33.0f);
    EXPECT_FLOAT_EQ(tall[Index(64, 64)], 34.0f);
}

TEST_F(cTerrainEdges, RecordsOfAnotherLengthOrFacingNothingGiveNothing)
{
    const sTRNRegionTile tile{1, 1, 1, 1};
    tTRNEdgeTargets targets;
    // One altitude short of the 65 needed: the record is refused as a whole, with no partial
    // targets left behind.
    EXPECT_FALSE(terrain->AddNeighbourEdgeTargets(
        0, tile, {0, 1, 1, 1}, Save(2, std::vector<Float32>(64, 1.0f)).get(), targets));
    // A tile that does not touch this edge.
    EXPECT_FALSE(terrain->AddNeighbourEdgeTargets(
        0, tile, {5, 1, 1, 1}, Save(2, std::vector<Float32>(65, 1.0f)).get(), targets));
    EXPECT_TRUE(targets.empty());
}

TEST_F(cTerrainEdges, RegionGroundGivesTheSixtyFiveVerticesOfTheCell)
{
    tTRNEdgeTargets targets;
    // Region cell (1, 2) lies south of tile (1, 1), so the targets run along vertex row 64.
    terrain->AddRegionGroundTargets(3, 1, 2, {1, 1, 1, 1}, 30.0f, targets);
    EXPECT_EQ(targets.size(), 65u);
    EXPECT_TRUE(targets.count(Index(0, 64)));
    EXPECT_TRUE(targets.count(Index(64, 64)));
    terrain->AddRegionGroundTargets(0, 0, 1, {1, 1, 1, 1}, 20.0f, targets);
    // The south edge asked for 30 here and the west edge for 20: the shared corner keeps the
    // larger, as it does between two saved edges.
    EXPECT_FLOAT_EQ(targets[Index(0, 64)], 30.0f);
    EXPECT_FLOAT_EQ(targets[Index(0, 3)], 20.0f);
}

TEST_F(cTerrainEdges, TheBlendCurveSetsHowFarTheEdgeIsSmoothedIn)
{
    Tunables().erosionFactor = 0.5f;
    Tunables().talusHeight = 1.0f;
    Tunables().talusHeightDiagonal = 1.4f;
    struct
    {
        const char* name;
        std::vector<Float32> curve;
        bool blended;
    } const cases[] = {
        {"curve of two points", {0.0f, 0.0f, 30.0f, 3.0f}, true},
        {"curve of one point", {0.0f, 3.0f}, false},
    };
    for (const auto& test : cases)
    {
        Flat(50.0f);
        // The curve is a flat list of pairs, height difference then reach in vertices. The target
        // is 80 on ground at 50, and a difference of 30 gives a reach of 3. A single pair gives no
        // reach at all.
        Tunables().edgeBlendCurve = test.curve;
        tTRNEdgeTargets targets = {{Index(0, 30), 80.0f}};
        std::unordered_set<Uint32> vertices, cells;
        terrain->CollectBlendRegion(targets, vertices, cells);
        // Reach 3 from (0, 30) covers columns 0 to 3, cut off by the tile's edge, and rows 27 to
        // 33: 4 times 7 vertices. Without blending the target vertex stands alone.
        EXPECT_EQ(vertices.size(), test.blended ? 4u * 7u : 1u) << test.name;
        // Cells are numbered 64 to a row, vertices 65. Cell (3, 30) spans columns 3 and 4, so the
        // cells include those that merely touch the rim of the vertex square.
        EXPECT_EQ(cells.count(64u * 30u + 3u), test.blended ? 1u : 0u) << test.name;
        EXPECT_TRUE(terrain->ReconcileTargets(targets, false, false)) << test.name;
        EXPECT_FLOAT_EQ(Altitude(0, 30), 80.0f) << test.name;
        EXPECT_EQ(Altitude(1, 30) > 50.0f, test.blended) << test.name;
        // Outside the square nothing moves, and the flags are clear again.
        EXPECT_FLOAT_EQ(Altitude(5, 30), 50.0f) << test.name;
        EXPECT_TRUE(TRNIsEmptyRect(terrain->GetFlagBounds(kTRNVertexVisited))) << test.name;
    }
}

TEST_F(cTerrainEdges, ShoreLinesAreMarkedAndTracedAlongTheWater)
{
    ASSERT_TRUE(terrain->SetSeaLevel(20.0f));
    for (Uint32 z = 0; z <= 64; ++z)
        for (Uint32 x = 0; x <= 2; ++x)
            Height(x, z, 10.0f);
    terrain->MarkShoreVertices();
    // Columns 0 to 2 lie at 10, under the sea at 20. Shore is the land vertex next to them, column
    // 3, not the last one under water.
    EXPECT_TRUE(terrain->GetVertexFlags(Index(3, 10)) & kTRNVertexShore);
    EXPECT_FALSE(terrain->GetVertexFlags(Index(4, 10)) & kTRNVertexShore);
    EXPECT_EQ(terrain->FindNeighbourBelowSea(Index(3, 10)), static_cast<Sint32>(Index(2, 10)));
    EXPECT_EQ(terrain->FindNeighbourBelowSea(Index(5, 5)), -1);
    // The trace starts partway along the shore and has to grow in both directions to reach rows 64
    // and 0.
    const std::deque<Uint32> line = terrain->TraceShoreLine(Index(3, 10));
    ASSERT_EQ(line.size(), 65u);
    EXPECT_EQ(line.front(), Index(3, 64));
    EXPECT_EQ(line.back(), Index(3, 0));
    const KWRect visited = terrain->GetFlagBounds(kTRNVertexVisited);
    EXPECT_EQ(visited.left, 3);
    EXPECT_EQ(visited.right, 3);
    // Tracing leaves its visited flags set; they must go before MarkNear uses the same flag, or
    // the bounds below would mix both results.
    terrain->ClearAllFlags(kTRNVertexVisited);
    EXPECT_TRUE(TRNIsEmptyRect(terrain->GetFlagBounds(kTRNVertexVisited)));
    // Land within two vertices of the sea.
    terrain->MarkNear(
        2,
        [this](Uint32 v) { return terrain->GetVertexAltitudeByIndex(v) < terrain->GetSeaLevel(); },
        [this](Uint32 v) { return terrain->GetVertexAltitudeByIndex(v) > terrain->GetSeaLevel(); },
        kTRNVertexVisited);
    const KWRect near = terrain->GetFlagBounds(kTRNVertexVisited);
    // The first condition picks what to be near, the second what may be marked. From the sea's
    // last column, 2, two steps reach columns 3 and 4; the sea vertices themselves stay unmarked.
    EXPECT_EQ(near.left, 3);
    EXPECT_EQ(near.right, 4);
    terrain->ClearFlags(terrain->GetWholeRect(), kTRNVertexVisited);
    EXPECT_TRUE(TRNIsEmptyRect(terrain->GetFlagBounds(kTRNVertexVisited)));
}

TEST_F(cTerrainEdges, TheEdgeCheckIsOfferedOnceOnTheSecondTick)
{
    Tick(16);
    EXPECT_EQ(terrain->GetReconcileTickCount(), 1u);
    Tick(16);
    Tick(16);
    // The count stops at 2, so later ticks do not offer the check again.
    EXPECT_EQ(terrain->GetReconcileTickCount(), 2u);
    EXPECT_GT(messages->GetQueueLength(), 0u);
    Drain();
}

// The check is offered unless the player's preferences turned the question off; then the
// region hears at once that nothing was asked, mismatched or blended. The captured mouse holds
// an offered check back, so that what is heard comes from the tick alone.
TEST_F(cTerrainEdges, TheEdgeCheckIsOfferedOnlyWhileThePlayerKeepsTheQuestion)
{
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(windows.get()));
    cKWRefPtr<KWWin> dragged(new KWWin(windows.get(), nullptr));
    cFakeApp app;
    const struct
    {
        const char* what;
        bool preferences;
        bool question;
        bool offered;
    } cases[] = {
        {"without preferences", false, true, true},
        {"question on", true, true, true},
        {"question off", true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh terrain starts its tick count anew; otherwise the check, offered once per
        // terrain, would not come up in the later cases.
        StopTerrain();
        StartTerrain(64);
        windows->capture = dragged.get();
        app.preferences.SetOption3(c.question);
        KWSetApplication(c.preferences ? static_cast<cIVYRApp*>(&app) : nullptr);
        // Has to follow KWSetApplication, since it is the application just set whose services are
        // looked up.
        CacheAppServices();
        Tick(16);
        Tick(16);
        Drain();
        const auto heard = recorder.Of(kVYRMessageTerrainReconcilation);
        if (c.offered)
        {
            EXPECT_TRUE(heard.empty());
            // The drain delivered the check, which found the mouse captured and posted itself
            // again for later.
            EXPECT_EQ(messages->GetQueueLength(), 1u) << "the check waits for the mouse";
        }
        else
        {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].data[0], 0u);
            EXPECT_EQ(heard[0].data[1], 0u);
            EXPECT_EQ(heard[0].data[2], 0u);
            EXPECT_EQ(messages->GetQueueLength(), 0u);
        }
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        // Frees the mouse so that the drain lets the waiting check run and leave the queue before
        // the next case counts it.
        windows->capture = nullptr;
        Drain();
    }
    frameWork.RemoveSystemService(windows.get());
}

TEST_F(cTerrainEdges, TheEdgeCheckWaitsWhileTheMouseIsCaptured)
{
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(windows.get()));
    cKWRefPtr<KWWin> dragged(new KWWin(windows.get(), nullptr));
    windows->capture = dragged.get();
    // Empties the queue, so that the one message counted below is the check's own repost.
    Drain();
    cKWRefPtr<cKWMessage> check = KWCreateMessage(kTRNMessageDeferredReconcile);
    EXPECT_TRUE(terrain->DoMessage(check.get()));
    EXPECT_EQ(messages->GetQueueLength(), 1u) << "asked again later";
    EXPECT_TRUE(recorder.posted.empty());

    windows->capture = nullptr;
    EXPECT_TRUE(terrain->DoMessage(check.get()));
    // The one message is still the earlier repost. The drain below delivers it with the mouse
    // free, so it runs and is not posted again.
    EXPECT_EQ(messages->GetQueueLength(), 1u) << "run now: nothing more is posted";
    Drain();
    EXPECT_EQ(messages->GetQueueLength(), 0u);
    frameWork.RemoveSystemService(windows.get());
}

} // namespace
