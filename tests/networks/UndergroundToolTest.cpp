/*
 * Runs the underground pipe tool against the fixture's terrain and network, from tuning and
 * previews through height solving and commits to refits after a terrain change. Some tests fill
 * cell records by hand and call a single stage of the tool, while others set drag points and let
 * SolveAndBuild run the whole chain. The cell records, placed cells and vertex heights stay in the
 * tool between calls, so each stage relies on what the ones before it left there. Pieces are
 * looked up again through the network and compared by address, which tells a reused piece from a
 * new one.
 */
#include "framework/cKWMessage.h"
#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"
#include "networks/underground/cVYRPipeNetworkTool.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/networks/UndergroundFixture.h"

#include <gtest/gtest.h>

namespace
{

// The pipe tool with the drag's path, its touched cells and its solve open to the test.
class cTestPipeTool : public cVYRPipeNetworkTool
{
public:
    using cVYRPipeNetworkTool::SolveVertexHeights;

    // One straight segment along x.
    void SetStraightPath(Uint32 x0, Uint32 x1, Uint32 z)
    {
        // Both ends are included, and the segment's second number is x1 - x0, one less than the
        // cell count. From 10 to 14 that is five cells and 4; a single cell gives 0.
        mPathCells.clear();
        for (Uint32 x = x0; x <= x1; ++x)
            mPathCells.push_back({static_cast<Sint32>(x), static_cast<Sint32>(z)});
        mSegments = {{0, x1 - x0, kSegmentPlain}};
        // All three counts say one, so the segment passes as already solved although no drag has
        // run.
        mSegmentCount = mStraightCount = mSolvedCount = 1;
    }
    // BeforeCommitCells passes over a piece whose cell is not in this set. The key is packed in
    // the same way as those of the cell records.
    void Touch(Uint32 x, Uint32 z) { mCellsTouched.Insert(VYRPackCellKey(x, z)); }
};

// Holds one tool per test, created but not initialised, so that a test can put rules, tuning and
// ground in place before it calls Init.
class UndergroundTool : public cUndergroundTest
{
protected:
    // The tool goes first, while the rules, the resource service and the city it works with still
    // exist. Shutdown therefore has to bear a tool that was never initialised as well as one that
    // a test has already shut down.
    void TearDown() override
    {
        tool->Shutdown();
        tool.Reset();
        // The rules are global, so limits set by one test would otherwise still hold in the next.
        // Assigning a default entry also drops any tile rule sets that were added to it.
        if (rulesSet)
            gNetworkTypeRules[kVYRNetworkPipe] = NetworkTypeRules();
        // Null unless the test called Tuning, in which case the service has to leave the framework
        // before the last reference to it goes.
        if (resources)
            frameWork.RemoveSystemService(resources);
        resources.Reset();
        cUndergroundTest::TearDown();
    }
    // The pipe tool's tuning exemplar, filled by the caller.
    cIKWPropertyHolder* Tuning()
    {
        resources = new cKWPersistResourceManager();
        frameWork.AddSystemService(resources);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(kVYRUndergroundTuningType, kVYRUndergroundTuningGroup,
                                        kVYRPipeTuningInstance);
        exemplar->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        // The returned pointer carries no reference. Once the local exemplar reference ends here,
        // the property set lives only as long as the resource manager keeps the exemplar.
        return exemplar->GetPropertySet();
    }
    // A planned record of the tool for the cell, its corners the given depth below the ground.
    VYRNetworkCellRecord& Plan(Sint32 x, Sint32 z, Float32 depth, Uint32 shape)
    {
        // Works on the record kept inside the tool, so what is set here is what the later stages
        // read. The cell need not hold a piece.
        VYRNetworkCellRecord& record = tool->GetOrMakeCellRecord(
            static_cast<Uint32>(x), static_cast<Uint32>(z), kVYRNetworkPipe);
        record.x = static_cast<Uint32>(x);
        record.z = static_cast<Uint32>(z);
        record.planned = 1;
        record.typeMask = kTestPipeBit;
        record.edges[kVYRNetworkPipe] = shape;
        Float32 ground[4];
        Ground(x, z, ground);
        // Each corner follows its own ground vertex, so the piece slopes with the terrain. On flat
        // ground at 0 a depth of 15 puts all four corners at -15.
        for (Uint32 k = 0; k < 4; ++k)
            record.cornerHeight[k] = ground[k] - depth;
        return record;
    }
    // The pipe filed on the cell, if any.
    cKWRefPtr<cVYRPipeOccupant> PipeAt(Sint32 x, Sint32 z)
    {
        // The network hands out a general occupant, which is then asked for its pipe class. An
        // empty cell gives a null reference, which the tests compare with nullptr to show that a
        // piece is gone.
        cKWRefPtr<cIVYROccupant> found;
        networks->FindPipeAt(x, z, found.AsOutParam());
        cKWRefPtr<cVYRPipeOccupant> pipe;
        if (found)
            found->QueryInterface(kVYRPipeOccupantCID, pipe.AsPPVoid());
        return pipe;
    }

    // The pipe's rules before the tool starts: how far a new corner may sink, and how much two
    // joined corners, and the bend of three, may differ.
    void SetPipeRules(Float32 sink, Float32 rise)
    {
        gNetworkRulesLoaded = true;
        // Tells TearDown to put the pipe's global entry back to its defaults.
        rulesSet = true;
        gNetworkTypeRules[kVYRNetworkPipe].tuning.tuningFloat5 = sink;
        gNetworkTypeRules[kVYRNetworkPipe].tuning.tuningFloat3 = sink;
        gNetworkTypeRules[kVYRNetworkPipe].riseLimits[0] = rise;
        gNetworkTypeRules[kVYRNetworkPipe].riseLimits[2] = rise;
    }
    // Ground rising by the step per vertex along x from the altitude.
    void SlopeAlongX(Float32 altitude, Float32 step)
    {
        // With 100 and 2, vertex 10 lies at 120 and vertex 15 at 130, whatever their z. The slope
        // is written for vertices 0 to 40 in both directions, so a drag has to stay inside that
        // square.
        terrain.altitude = altitude;
        for (Uint32 x = 0; x <= 40; ++x)
            for (Uint32 z = 0; z <= 40; ++z)
                terrain.heights[{x, z}] = altitude + step * static_cast<Float32>(x);
    }
    Float32 GroundAt(Uint32 vertex) const { return terrain.GetVertexAltitudeByIndex(vertex); }

    cKWRefPtr<cTestPipeTool> tool{new cTestPipeTool()};
    cKWRefPtr<cKWPersistResourceManager> resources;
    bool rulesSet = false;
};

} // namespace

// Tuning is read at Init, not once for the life of the tool. Values changed between a Shutdown and
// the next Init therefore show in the next drag, without a new tool.
TEST_F(UndergroundTool, EveryDragReadsTheTuningAgain)
{
    cIKWPropertyHolder* tuning = Tuning();
    SetPropertyFloat32(tuning, kVYRPropTunnelDepth, 12.0f);
    SetPropertyBool(tuning, kVYRPropTunnelUseGround, false);
    ASSERT_TRUE(tool->Init());
    EXPECT_TRUE(tool->IsDragActive());
    EXPECT_FLOAT_EQ(tool->GetDepth(), 12.0f);
    EXPECT_FALSE(tool->GetUseGround());
    // Absent properties keep their values.
    EXPECT_FLOAT_EQ(tool->GetDepthOffset(), 3.0f);
    // The depth of 12 is taken from 100; the depth offset of 3 does not enter.
    EXPECT_FLOAT_EQ(tool->AdjustHeight(100.0f), 88.0f);
    tool->Shutdown();
    EXPECT_FALSE(tool->IsDragActive());

    SetPropertyFloat32(tuning, kVYRPropTunnelDepth, 20.0f);
    SetPropertyFloat32(tuning, kVYRPropTunnelSurfaceOffset, 4.0f);
    tool->Init();
    EXPECT_FLOAT_EQ(tool->GetDepth(), 20.0f);
    EXPECT_FLOAT_EQ(tool->GetSurfaceOffset(), 4.0f);
}

TEST_F(UndergroundTool, PreviewsAreTranslucentAndLeaveWithTheDragWhileExistingPiecesStay)
{
    cKWRefPtr<cVYRPipeOccupant> existing = MakePipe(11, 10, kVYRUndergroundShapeStraight, 0);
    tool->Init();
    // The first cell is empty and gets a new preview piece. The second holds a piece already, so
    // that one is listed as touched and no second piece is made for it.
    tool->CreateCellOccupants(Plan(10, 10, 15, kVYRUndergroundShapeStraight), nullptr);
    tool->CreateCellOccupants(Plan(11, 10, 15, kVYRUndergroundShapeStraight), nullptr);
    ASSERT_EQ(tool->GetPreviewPieces().size(), 1u);
    ASSERT_EQ(tool->GetTouchedPieces().size(), 1u);
    EXPECT_EQ(tool->GetTouchedPieces()[0].get(), existing.get());

    // A preview is filed in the network like a built piece. That is why the tool has to take it
    // out again when the drag ends.
    cKWRefPtr<cVYRPipeOccupant> preview = PipeAt(10, 10);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview.get(), tool->GetPreviewPieces()[0].get());
    EXPECT_TRUE(preview->HasAllFlags(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview));
    EXPECT_EQ(preview->GetCorners()[0].alpha, cVYRNetworkOccupant::kTranslucentAlpha);
    EXPECT_FLOAT_EQ(preview->GetCornerHeight(0), -15.0f);
    EXPECT_TRUE(preview->CarriesNetworkType(kVYRNetworkPipe));

    // Takes out the pieces the tool made itself and merely forgets the touched one, which was in
    // the network before the drag.
    tool->Shutdown();
    EXPECT_FALSE(PipeAt(10, 10));
    EXPECT_EQ(PipeAt(11, 10).get(), existing.get());
    EXPECT_TRUE(tool->GetPreviewPieces().empty());
    EXPECT_TRUE(tool->GetTouchedPieces().empty());
}

TEST_F(UndergroundTool, ACommittedPathLeavesBuiltOpaquePiecesAndReusesExistingOnes)
{
    cKWRefPtr<cVYRPipeOccupant> existing = MakePipe(11, 10, kVYRUndergroundShapeStraight, 0);
    // Made translucent on purpose, so that the commit has to clear the flag on a reused piece too
    // and not just leave it off new ones.
    existing->SetFlags(kVYRNetworkFlagTranslucent);
    SetPropertyFloat32(Tuning(), kVYRPropTunnelDepth, 20.0f);
    tool->Init();
    // The placed index ties a record to its entry in the path below: cell (10, 10) is entry 0 and
    // (11, 10) entry 1.
    Plan(10, 10, 20, kVYRUndergroundShapeStraight).placedIndex = 0;
    Plan(11, 10, 20, kVYRUndergroundShapeStraight).placedIndex = 1;
    const std::vector<VYRPlacedCell> path = {
        {kVYRUndergroundShapeStraight, 1, VYRPackCellKey(10, 10)},
        {kVYRUndergroundShapeStraight, 1, VYRPackCellKey(11, 10)},
    };
    tool->GetPlacedCells() = path;
    // While the tool only previews, a commit that is not forced shows the preview.
    tool->CommitDrag(path, false);
    ASSERT_TRUE(PipeAt(10, 10));
    EXPECT_TRUE(PipeAt(10, 10)->HasAllFlags(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview));
    EXPECT_FALSE(PipeAt(10, 10)->HasAnyFlag(kVYRUndergroundFlagBuilt));
    tool->CommitDrag(path, true);

    // Looked up again after the forced commit, so the checks hold for whatever piece is filed now,
    // whether or not it is the one that was the preview.
    cKWRefPtr<cVYRPipeOccupant> made = PipeAt(10, 10);
    ASSERT_TRUE(made);
    EXPECT_EQ(PipeAt(11, 10).get(), existing.get());
    for (cVYRPipeOccupant* pipe : {made.get(), existing.get()})
    {
        EXPECT_TRUE(pipe->HasAllFlags(kVYRUndergroundFlagBuilt));
        EXPECT_FALSE(pipe->HasAnyFlag(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview));
        EXPECT_EQ(pipe->GetCorners()[2].alpha, 0xff);
        EXPECT_FLOAT_EQ(pipe->GetCornerHeight(2), -20.0f);
        EXPECT_FALSE(pipe->GetTubeA().empty());
    }
    // The orientation comes from the second value of the path entry; the record made by Plan sets
    // none.
    EXPECT_EQ(made->GetOrientation(), 1);
    EXPECT_EQ(made->GetEdgeWord(kVYRNetworkPipe), kVYRUndergroundShapeStraight);
    EXPECT_EQ(tool->GetCellRecords().Find(VYRPackCellKey(10, 10))->inserted, 1);
    // The tool made this piece, so the fixture's list does not know of it until it is added here.
    placed.emplace_back(made->AsOccupant());
}

// The tool is not initialised and has no records here, so the answers come from what is filed in
// the network and not from a drag.
TEST_F(UndergroundTool, CellsWithAPieceOrAConnectionBelongToTheNetwork)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(20, 20);
    EXPECT_TRUE(tool->HasNetworkAt(10, 10));
    EXPECT_TRUE(tool->HasNetworkAt(20, 20));
    EXPECT_FALSE(tool->HasNetworkAt(15, 15));
}

TEST_F(UndergroundTool, TheManagersRefitKeepsCoveredPiecesAndDestroysTheOthers)
{
    // Cover is the depth offset and the surface offset: 13. Pieces lie 15 below the ground.
    const struct
    {
        const char* name;
        // Ground at -1.5 leaves 13.5 above a piece at -15, enough for the cover of 13. Ground at
        // -3 leaves 12, and the piece is destroyed.
        Float32 newGround;
        bool kept;
        bool moved;
    } cases[] = {
        {"unchanged ground", 0.0f, true, false},
        {"ground a little lower", -1.5f, true, true},
        {"ground too low", -3.0f, false, false},
    };
    cKWRefPtr<cVYRNetworkManager> manager(new cVYRNetworkManager());
    // A real manager takes the place of the fixture's one. The subsystem pointers are cached, so
    // they have to be cached again after each swap or the old manager would still be used.
    testCity->subsystems[kVYRSubsystemNetworkManager] =
        static_cast<cIVYRNetworkManager*>(manager.get());
    CacheCitySubsystems();
    manager->Init();
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
        for (Uint32 x : {10u, 11u})
            for (Uint32 z : {10u, 11u})
                terrain.heights[{x, z}] = c.newGround;
        cKWRefPtr<cKWMessage> change(new cKWMessage(kVYRMessageTerrainHeightsChanged));
        // The two packed values both name cell (10, 10), so the change spans that single cell.
        change->SetData(1, (10u << 16) | 10u);
        change->SetData(2, (10u << 16) | 10u);
        change->SetData(4, kVYRTerrainKindNoDemolition);
        manager->DoMessage(change);
        EXPECT_EQ(PipeAt(10, 10).get(), c.kept ? pipe.get() : nullptr) << c.name;
        Float32 ground[4];
        // The local reference keeps a destroyed piece readable. Such a piece still holds its old
        // ground of 0, because only a kept piece takes over the new heights.
        pipe->GetGroundHeights(ground);
        EXPECT_FLOAT_EQ(ground[0], c.moved ? c.newGround : 0.0f) << c.name;
        Remove(pipe->AsOccupant());
        terrain.heights.clear();
    }
    manager->Shutdown();
    // The local manager ends with this test, so the city gets the fixture's manager back before
    // the pointer could dangle.
    testCity->subsystems[kVYRSubsystemNetworkManager] =
        static_cast<cIVYRNetworkManager*>(networks.get());
    CacheCitySubsystems();
}

TEST_F(UndergroundTool, APiecesEndFlagsGoOnItsNetworkFlags)
{
    const struct
    {
        Uint32 shape;
        Uint8 rotation;
        Uint32 flags;
    } cases[] = {
        {kVYRUndergroundShapeStraight, 0, 0},
        {kVYRUndergroundShapeDiagonal, 0, kVYRUndergroundFlagEnd2Clear},
        {kVYRUndergroundShapeDiagonal, 3, kVYRUndergroundFlagEnd0 | kVYRUndergroundFlagEnd1Clear},
    };
    constexpr Uint32 kEnds =
        kVYRUndergroundFlagEnd0 | kVYRUndergroundFlagEnd1Clear | kVYRUndergroundFlagEnd2Clear;
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, c.shape, c.rotation, false);
        pipe->UpdateEndFlags();
        // All three flags are set beforehand, so the test also shows that flags which do not apply
        // are cleared. A straight piece, for one, has to end with none of them.
        pipe->SetFlags(kEnds);
        tool->UpdatePieceFlags(pipe->AsOccupant());
        EXPECT_EQ(pipe->GetFlags() & kEnds, c.flags) << std::hex << c.shape;
        pipe->Shutdown();
    }
}

TEST_F(UndergroundTool, ADragOverASlopeLiesBelowTheGroundWithinItsLimits)
{
    // The ground rises 2 a vertex; joined corners may differ by 1 and sink at most 10.
    SetPipeRules(10.0f, 1.0f);
    SlopeAlongX(100.0f, 2.0f);
    ASSERT_TRUE(tool->Init());
    tool->SetStraightPath(10, 14, 10);
    tool->PlanPathCells(kVYRNetworkPipe);
    std::vector<VYRPlacedCell> path;
    for (Uint32 x = 10; x <= 14; ++x)
    {
        VYRNetworkCellRecord* record = tool->GetCellRecords().Find(VYRPackCellKey(x, 10));
        ASSERT_TRUE(record) << x;
        EXPECT_TRUE(record->planned);
        EXPECT_TRUE(record->typeMask & kTestPipeBit);
        for (Uint32 k = 0; k < 4; ++k)
        {
            // The depth is 15, so at vertex 10 the ground of 120 gives 105. The corner may then
            // range from 95 to 105, while its limits start out pinned to 105.
            const Float32 t = GroundAt(record->vertexIndex[k]) - 15.0f;
            EXPECT_FLOAT_EQ(record->cornerHeight[k], t);
            EXPECT_FLOAT_EQ(record->heightRange[k].min, t - 10.0f);
            EXPECT_FLOAT_EQ(record->heightRange[k].max, t);
            EXPECT_FLOAT_EQ(record->heightLimit[k].min, t);
            EXPECT_FLOAT_EQ(record->heightLimit[k].max, t);
        }
        // No tile solve has run, so the edge word is written by hand. The combined edges are
        // derived from it and have to be updated afterwards.
        record->edges[kVYRNetworkPipe] = 0x00020002;
        record->UpdateCombinedEdges();
        // Taken before the entry is pushed, so it equals the index the entry is about to get.
        record->placedIndex = static_cast<Sint32>(path.size());
        // The middle piece must lie flat.
        path.push_back(
            {x == 12 ? 0x1e00u : kVYRUndergroundShapeStraight, 0, VYRPackCellKey(x, 10)});
    }
    tool->GetPlacedCells() = path;
    ASSERT_TRUE(tool->SolveVertexHeights(1));

    // The targets climb by 2 a vertex, from 105 at vertex 10 to 115 at vertex 15, but a join may
    // climb by only 1. With no climb across the flat cell, vertex 15 can reach 105 + 4 = 109. That
    // is 6 below its target and inside the 10 allowed, so a solution exists.
    for (Uint32 x = 10; x <= 14; ++x)
    {
        const VYRNetworkCellRecord& record = *tool->GetCellRecords().Find(VYRPackCellKey(x, 10));
        Float32 h[4];
        for (Uint32 k = 0; k < 4; ++k)
        {
            h[k] = tool->GetVertexHeight(record.vertexIndex[k]);
            const Float32 t = GroundAt(record.vertexIndex[k]) - 15.0f;
            EXPECT_LE(h[k], t + 0.01f) << x << " corner " << k;
            EXPECT_GE(h[k], t - 10.01f) << x << " corner " << k;
        }
        // Corner 3 lies one vertex along x from corner 0, corner 2 from corner 1.
        EXPECT_LE(std::fabs(h[3] - h[0]), 1.01f) << x;
        EXPECT_LE(std::fabs(h[2] - h[1]), 1.01f) << x;
        // Compared exactly and without the margin used above: a flat piece needs one shared
        // height, not four close ones.
        if (x == 12)
            EXPECT_TRUE(h[0] == h[1] && h[1] == h[2] && h[2] == h[3]) << h[0] << " " << h[3];
    }
    // A height the solver does not hold is the depth below the ground.
    EXPECT_FLOAT_EQ(tool->GetVertexHeight(0), 100.0f - 15.0f);
}

TEST_F(UndergroundTool, TheHeightsOfAnExistingPieceOnThePathKeepItsBandAndHint)
{
    // A piece 20 below the ground is planned again: its band is its own height, the ground's
    // depth bounds it from above, and it hints its height.
    SetPipeRules(5.0f, 1.0f);
    terrain.altitude = 100.0f;
    cKWRefPtr<cVYRPipeOccupant> existing =
        MakePipe(10, 10, kVYRUndergroundShapeStraight, 0, true, 20.0f);
    ASSERT_TRUE(tool->Init());
    tool->SetStraightPath(10, 10, 10);
    // Makes the record from the filed piece before the path is planned. The plan then keeps the
    // corners at 80, where an empty cell would get 100 - 15 = 85.
    ASSERT_TRUE(tool->GetCellRecord(VYRPackCellKey(10, 10)));
    tool->PlanPathCells(kVYRNetworkPipe);
    const VYRNetworkCellRecord& record = *tool->GetCellRecords().Find(VYRPackCellKey(10, 10));
    EXPECT_TRUE(record.planned);
    EXPECT_FLOAT_EQ(record.cornerHeight[1], 80.0f);
    EXPECT_FLOAT_EQ(record.heightRange[1].min, 80.0f);
    EXPECT_FLOAT_EQ(record.heightRange[1].max, 85.0f);
    EXPECT_FLOAT_EQ(record.heightLimit[1].min, 80.0f);
    EXPECT_FLOAT_EQ(record.heightLimit[1].max, 80.0f);
    tool->GetPlacedCells() = {{kVYRUndergroundShapeStraight, 0, VYRPackCellKey(10, 10)}};
    ASSERT_TRUE(tool->SolveVertexHeights(1));
    // The range would let the corners rise to 85, but the solve leaves the piece where it already
    // lies.
    for (Uint32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(tool->GetVertexHeight(record.vertexIndex[k]), 80.0f) << k;
}

TEST_F(UndergroundTool, ThePathTakesInTheJoinedPiecesAndWalksOnAlongThem)
{
    // The path's cell at 14 leads on to a straight line of pieces from 15 to 21; a piece at
    // (14, 11) lies beside it without a joint.
    std::vector<cKWRefPtr<cVYRPipeOccupant>> line;
    for (Sint32 x = 15; x <= 21; ++x)
    {
        // The rotation alternates between 1 and 0, so a path entry that took its neighbour's
        // orientation would be noticed.
        line.push_back(MakePipe(x, 10, kVYRUndergroundShapeStraight, static_cast<Uint8>(x & 1)));
        if (line.size() > 1)
            Join(*line[line.size() - 2], 2, *line.back());
    }
    cKWRefPtr<cVYRPipeOccupant> beside = MakePipe(14, 11, kVYRUndergroundShapeStraight, 0);
    ASSERT_TRUE(tool->Init());
    VYRNetworkCellRecord& start = Plan(14, 10, 15, 0x00020000);
    start.placedIndex = 0;
    for (Uint32 x = 15; x <= 21; ++x)
        ASSERT_TRUE(tool->GetCellRecord(VYRPackCellKey(x, 10)));
    ASSERT_TRUE(tool->GetCellRecord(VYRPackCellKey(14, 11)));
    tool->GetPlacedCells() = {{kVYRUndergroundShapeEnd, 0, VYRPackCellKey(14, 10)}};
    // Cell 14 has no piece to join, so the side facing it is opened by hand. The record was read
    // before this change and needs the new edge word copied in, or the path would find no way into
    // the line.
    line.front()->SetSideCode(kVYRNetworkPipe, 0, 2);
    tool->GetCellRecords().Find(VYRPackCellKey(15, 10))->edges[kVYRNetworkPipe] =
        line.front()->GetEdgeWord(kVYRNetworkPipe);

    tool->ExtendPath();
    // Past the fourth step the walk stops between two straight pieces.
    const std::vector<VYRPlacedCell>& placed = tool->GetPlacedCells();
    // The start cell and the pieces at 15 to 19 make six; those at 20 and 21 stay off the path
    // although they are joined. The name placed means the tool's path here and hides the fixture's
    // list.
    ASSERT_EQ(placed.size(), 6u);
    for (Uint32 i = 1; i < placed.size(); ++i)
    {
        const Uint32 x = 14 + i;
        EXPECT_EQ(placed[i].cellKey, VYRPackCellKey(x, 10)) << i;
        EXPECT_EQ(placed[i].pieceId, kVYRUndergroundShapeStraight) << i;
        EXPECT_EQ(placed[i].orientation, x & 1) << i;
        EXPECT_EQ(tool->GetCellRecords().Find(VYRPackCellKey(x, 10))->placedIndex,
                  static_cast<Sint32>(i));
    }
    // An index of -1 marks a record that is not on the path. Lying next to the path is not enough;
    // a piece has to be joined to it.
    EXPECT_EQ(tool->GetCellRecords().Find(VYRPackCellKey(14, 11))->placedIndex, -1);
}

TEST_F(UndergroundTool, TouchedPiecesTakeTheirSolvedHeightsBeforeTheCommit)
{
    const struct
    {
        const char* name;
        // Added to 85, where the piece lies. A shift of -2 solves to 83, while -0.0005 is too
        // small a change for the piece to be fitted again.
        Float32 solvedShift;
        bool touched;
        bool joinable;
        bool insertedUnplanned;
        bool refitted;
    } cases[] = {
        {"moved by the solve", -2.0f, true, false, false, true},
        {"within the tolerance", -0.0005f, true, false, false, false},
        {"not touched", -2.0f, false, false, false, false},
        {"kept with its triangles", -2.0f, true, true, false, false},
        {"filed and off the path", -2.0f, true, false, true, false},
    };
    terrain.altitude = 100.0f;
    for (const auto& c : cases)
    {
        // Each case gets its own tool, so no touched cell, record or solved height carries over
        // from the case before.
        cKWRefPtr<cTestPipeTool> fresh(new cTestPipeTool());
        ASSERT_TRUE(fresh->Init());
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
        if (c.joinable)
            pipe->SetFlags(kVYRNetworkFlagKeepTriangles);
        VYRNetworkCellRecord* record = fresh->GetCellRecord(VYRPackCellKey(10, 10));
        ASSERT_TRUE(record) << c.name;
        record->planned = c.insertedUnplanned ? 0 : 1;
        record->inserted = c.insertedUnplanned ? 1 : 0;
        if (c.touched)
            fresh->Touch(10, 10);
        // The solver is filled directly with one fixed point per corner and no bounds. The solved
        // heights are thus known in advance, and the test looks only at which pieces take them.
        cVYRNetworkHeightSolver& solver = fresh->GetVertexHeights();
        solver.Reset();
        solver.Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded);
        for (Uint32 k = 0; k < 4; ++k)
            solver.AddFixedPoint(record->vertexIndex[k], 85.0f + c.solvedShift);
        ASSERT_TRUE(solver.Solve());

        fresh->BeforeCommitCells();
        for (Uint32 k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(pipe->GetCornerHeight(k), c.refitted ? 83.0f : 85.0f) << c.name;
        // Only a refitted piece builds its geometry again.
        EXPECT_EQ(pipe->GetTubeA().empty(), !c.refitted) << c.name;
        fresh->Shutdown();
        Remove(pipe->AsOccupant());
    }
}

TEST_F(UndergroundTool, ATerrainChangeSolvesThePiecesDownWithTheGround)
{
    // On high ground the solve moves a piece down with the ground, though the cover it would
    // keep in place is too little; on ground too low for any solve only covered pieces stay.
    const struct
    {
        const char* name;
        Float32 altitude;
        Float32 drop;
        bool kept;
        // In the first case the ground falls to 95 and the solve gives 95 - 15 = 80. The other two
        // keep their corners at -15: ground at -1.5 leaves 13.5 of cover, ground at -5 only 10,
        // and 13 are needed.
        Float32 corner;
    } cases[] = {
        {"solved", 100.0f, 5.0f, true, 80.0f},
        {"unsolved and covered", 0.0f, 1.5f, true, -15.0f},
        {"unsolved and bare", 0.0f, 5.0f, false, -15.0f},
    };
    for (const auto& c : cases)
    {
        terrain.altitude = c.altitude;
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
        Float32 before[4];
        Ground(10, 10, before);
        // Stored before the ground is lowered, so the piece knows the old heights. A destroyed
        // piece is expected to hold them still.
        pipe->SetGroundHeights(before);
        for (Uint32 k = 0; k < 4; ++k)
            terrain.heights[{10 + kVYRNetworkCornerDX[k], 10 + kVYRNetworkCornerDZ[k]}] =
                c.altitude - c.drop;
        ASSERT_TRUE(tool->Init());
        std::vector<cKWRefPtr<cIVYROccupant>> pieces = {
            cKWRefPtr<cIVYROccupant>(pipe->AsOccupant())};
        tool->RefitToTerrain(pieces);
        tool->Shutdown();
        EXPECT_EQ(PipeAt(10, 10).get(), c.kept ? pipe.get() : nullptr) << c.name;
        // The list is also a result: the refit takes off the pieces that stay, and one that was
        // destroyed remains on it.
        EXPECT_EQ(pieces.empty(), c.kept) << c.name;
        EXPECT_FLOAT_EQ(pipe->GetCornerHeight(0), c.corner) << c.name;
        Float32 ground[4];
        pipe->GetGroundHeights(ground);
        EXPECT_FLOAT_EQ(ground[0], c.kept ? c.altitude - c.drop : c.altitude) << c.name;
        EXPECT_TRUE(tool->GetCellRecords().GetRecords().empty()) << c.name;
        // A destroyed piece has left the network already, so only its entry in the fixture's list
        // has to go.
        if (c.kept)
            Remove(pipe->AsOccupant());
        else
            std::erase_if(placed, [&](const cKWRefPtr<cIVYROccupant>& held)
                          { return held.get() == pipe->AsOccupant(); });
        terrain.heights.clear();
    }
}

TEST_F(UndergroundTool, APieceMadeForTheBaseToolCarriesTheCallersReference)
{
    tool->Init();
    VYRNetworkCellRecord& record = Plan(10, 10, 15, kVYRUndergroundShapeStraight);
    cKWRefPtr<cIVYROccupant> made;
    // CreatePieceOccupant returns a reference that the caller owns. Attach takes it over without
    // adding another, which would keep the piece alive for good.
    made.Attach(tool->CreatePieceOccupant(0, record));
    ASSERT_TRUE(made);
    // The record lets its reference go; the caller's keeps the piece.
    record.occupant.Reset();
    cKWRefPtr<cVYRPipeOccupant> pipe;
    ASSERT_TRUE(made->QueryInterface(kVYRPipeOccupantCID, pipe.AsPPVoid()));
    EXPECT_TRUE(pipe->CarriesNetworkType(kVYRNetworkPipe));
    pipe->Shutdown();
}

TEST_F(UndergroundTool, ADraggedPipeOverASlopeIsPreviewedAndBuiltWithinItsLimitsAroundAPiece)
{
    // The ground rises 2 a vertex; joined corners may differ by 1 and sink at most 10. A piece
    // lies on the path already, 15 below the ground.
    SetPipeRules(10.0f, 1.0f);
    // The whole drag chooses its pieces through the tile rules, so the pipe needs a rule set
    // before the tool starts.
    gNetworkTypeRules[kVYRNetworkPipe].tileRuleSets.push_back(
        std::make_unique<cVYRTransmogrifyRuleSet>());
    ASSERT_TRUE(gNetworkTypeRules[kVYRNetworkPipe].tileRuleSets.back()->LoadText(
        "#Transmogrify\n1,2,0,2,0\n3,0,0x4b00,0,0\n1,2,0,0,0\n3,0,0x300,0,0\n"));
    SlopeAlongX(100.0f, 2.0f);
    cKWRefPtr<cVYRPipeOccupant> existing = MakePipe(12, 10, kVYRUndergroundShapeStraight, 0);
    const auto ground = terrain.heights;
    ASSERT_TRUE(tool->Init());
    tool->SetDragPoints({{10, 10}, {14, 10}});
    tool->SolveAndBuild(false, true, false, kVYRNetworkPipe);
    // Five cells are solved but only four previews are made, since the piece at 12 is reused and
    // counts as touched.
    ASSERT_EQ(tool->GetSolvedCount(), 5u);
    EXPECT_EQ(tool->GetPreviewPieces().size(), 4u);
    ASSERT_EQ(tool->GetTouchedPieces().size(), 1u);
    EXPECT_EQ(tool->GetTouchedPieces()[0].get(), existing.get());
    for (const cKWRefPtr<cVYRUndergroundOccupant>& preview : tool->GetPreviewPieces())
    {
        EXPECT_TRUE(preview->HasAllFlags(kVYRNetworkFlagTranslucent));
        // Previews simply lie 15 below the ground, from 105 at cell 10 to 113 at cell 14. That is
        // 2 a cell, so the rise limit of 1 shows only in the build.
        EXPECT_FLOAT_EQ(preview->GetCornerHeight(0), 100.0f + 2.0f * preview->GetCellX() - 15.0f);
    }

    tool->SetDragPoints({{10, 10}, {14, 10}});
    tool->SolveAndBuild(true, true, false, kVYRNetworkPipe);
    EXPECT_TRUE(tool->GetPreviewPieces().empty());
    EXPECT_EQ(PipeAt(12, 10).get(), existing.get());
    for (Sint32 x = 10; x <= 14; ++x)
    {
        cKWRefPtr<cVYRPipeOccupant> pipe = PipeAt(x, 10);
        ASSERT_TRUE(pipe) << x;
        // The existing piece is in the fixture's list from MakePipe; only the pieces the tool made
        // are added.
        if (pipe != existing)
            placed.emplace_back(pipe->AsOccupant());
        EXPECT_TRUE(pipe->HasAllFlags(kVYRUndergroundFlagBuilt)) << x;
        EXPECT_FALSE(pipe->HasAnyFlag(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview)) << x;
        EXPECT_FALSE(pipe->GetTubeA().empty()) << x;
        Float32 h[4];
        for (Uint32 k = 0; k < 4; ++k)
        {
            h[k] = pipe->GetCornerHeight(k);
            const Float32 t = 100.0f + 2.0f * (x + kVYRNetworkCornerDX[k]) - 15.0f;
            EXPECT_LE(h[k], t + 0.01f) << x << " corner " << k;
            EXPECT_GE(h[k], t - 10.01f) << x << " corner " << k;
        }
        EXPECT_LE(std::fabs(h[3] - h[0]), 1.01f) << x;
    }
    // The touched piece took the solved heights, below those it had; the ground stays.
    EXPECT_LT(existing->GetCornerHeight(3), 111.0f - 1.0f);
    EXPECT_EQ(terrain.heights, ground);
}

TEST_F(UndergroundTool, ATerrainRefitLeavesThePiecesItsSolveDidNotReach)
{
    // A line of joined pieces from the changed cell at 10 to 13; the solve reaches two cells
    // around the change, and the piece at 13, 20 below the ground, lies beyond.
    SetPipeRules(10.0f, 5.0f);
    terrain.altitude = 100.0f;
    std::vector<cKWRefPtr<cVYRPipeOccupant>> line;
    for (Sint32 x = 10; x <= 13; ++x)
    {
        // The last piece is the only one at 80; the others start at 85.
        line.push_back(MakePipe(x, 10, kVYRUndergroundShapeStraight, 0, true, x == 13 ? 20 : 15));
        Float32 ground[4];
        Ground(x, 10, ground);
        line.back()->SetGroundHeights(ground);
        if (line.size() > 1)
            Join(*line[line.size() - 2], 2, *line.back());
    }
    // The four vertices of cell 10 drop to 95, which puts its corners at 80. Two of them are
    // shared with cell 11, and the rise limit of 5 just allows the step from 80 back up to 85 at
    // vertex 12.
    for (Uint32 k = 0; k < 4; ++k)
        terrain.heights[{10 + kVYRNetworkCornerDX[k], 10 + kVYRNetworkCornerDZ[k]}] = 95.0f;
    ASSERT_TRUE(tool->Init());
    std::vector<cKWRefPtr<cIVYROccupant>> pieces = {
        cKWRefPtr<cIVYROccupant>(line.front()->AsOccupant())};
    tool->RefitToTerrain(pieces);
    EXPECT_TRUE(pieces.empty());
    EXPECT_FLOAT_EQ(line.front()->GetCornerHeight(0), 80.0f);
    // Still 20 below the ground. Had the refit reached this piece, the usual depth of 15 would
    // call for 85.
    for (Uint32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(line.back()->GetCornerHeight(k), 80.0f) << k;
}
