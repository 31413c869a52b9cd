#include "framework/cKWMessage.h"
#include "networks/underground/cVYRPipeNetworkTool.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/networks/UndergroundFixture.h"

#include <gtest/gtest.h>

namespace
{

class UndergroundTool : public cUndergroundTest
{
protected:
    void TearDown() override
    {
        tool->Shutdown();
        tool.Reset();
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
        return exemplar->GetPropertySet();
    }
    // A planned record of the tool for the cell, its corners the given depth below the ground.
    VYRNetworkCellRecord& Plan(Sint32 x, Sint32 z, Float32 depth, Uint32 shape)
    {
        VYRNetworkCellRecord& record = tool->GetOrMakeCellRecord(
            static_cast<Uint32>(x), static_cast<Uint32>(z), kVYRNetworkPipe);
        record.x = static_cast<Uint32>(x);
        record.z = static_cast<Uint32>(z);
        record.planned = 1;
        record.typeMask = kTestPipeBit;
        record.edges[kVYRNetworkPipe] = shape;
        Float32 ground[4];
        Ground(x, z, ground);
        for (Uint32 k = 0; k < 4; ++k)
            record.cornerHeight[k] = ground[k] - depth;
        return record;
    }
    // The pipe filed on the cell, if any.
    cKWRefPtr<cVYRPipeOccupant> PipeAt(Sint32 x, Sint32 z)
    {
        cKWRefPtr<cIVYROccupant> found;
        networks->FindPipeAt(x, z, found.AsOutParam());
        cKWRefPtr<cVYRPipeOccupant> pipe;
        if (found)
            found->QueryInterface(kVYRPipeOccupantCID, pipe.AsPPVoid());
        return pipe;
    }

    cKWRefPtr<cVYRPipeNetworkTool> tool{new cVYRPipeNetworkTool()};
    cKWRefPtr<cKWPersistResourceManager> resources;
};

} // namespace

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
    tool->CreateCellOccupants(Plan(10, 10, 15, kVYRUndergroundShapeStraight), nullptr);
    tool->CreateCellOccupants(Plan(11, 10, 15, kVYRUndergroundShapeStraight), nullptr);
    ASSERT_EQ(tool->GetPreviewPieces().size(), 1u);
    ASSERT_EQ(tool->GetTouchedPieces().size(), 1u);
    EXPECT_EQ(tool->GetTouchedPieces()[0].get(), existing.get());

    cKWRefPtr<cVYRPipeOccupant> preview = PipeAt(10, 10);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview.get(), tool->GetPreviewPieces()[0].get());
    EXPECT_TRUE(preview->HasAllFlags(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview));
    EXPECT_EQ(preview->GetCorners()[0].alpha, cVYRNetworkOccupant::kTranslucentAlpha);
    EXPECT_FLOAT_EQ(preview->GetCornerHeight(0), -15.0f);
    EXPECT_TRUE(preview->CarriesNetworkType(kVYRNetworkPipe));

    tool->Shutdown();
    EXPECT_FALSE(PipeAt(10, 10));
    EXPECT_EQ(PipeAt(11, 10).get(), existing.get());
    EXPECT_TRUE(tool->GetPreviewPieces().empty());
    EXPECT_TRUE(tool->GetTouchedPieces().empty());
}

TEST_F(UndergroundTool, ACommittedPathLeavesBuiltOpaquePiecesAndReusesExistingOnes)
{
    cKWRefPtr<cVYRPipeOccupant> existing = MakePipe(11, 10, kVYRUndergroundShapeStraight, 0);
    existing->SetFlags(kVYRNetworkFlagTranslucent);
    tool->Init();
    Plan(10, 10, 20, kVYRUndergroundShapeStraight);
    Plan(11, 10, 20, kVYRUndergroundShapeStraight);
    const std::vector<VYRPlacedCell> path = {
        {kVYRUndergroundShapeStraight, 1, VYRPackCellKey(10, 10)},
        {kVYRUndergroundShapeStraight, 1, VYRPackCellKey(11, 10)},
    };
    // Without direct building only a forced commit builds.
    tool->CommitDrag(path, false);
    EXPECT_FALSE(PipeAt(10, 10));
    tool->CommitDrag(path, true);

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
    EXPECT_EQ(made->GetOrientation(), 1);
    EXPECT_EQ(made->GetEdgeWord(kVYRNetworkPipe), kVYRUndergroundShapeStraight);
    EXPECT_EQ(tool->GetCellRecords().Find(VYRPackCellKey(10, 10))->inserted, 1);
    placed.emplace_back(made->AsOccupant());
}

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
        Float32 newGround;
        bool kept;
        bool moved;
    } cases[] = {
        {"unchanged ground", 0.0f, true, false},
        {"ground a little lower", -1.5f, true, true},
        {"ground too low", -3.0f, false, false},
    };
    cKWRefPtr<cVYRNetworkManager> manager(new cVYRNetworkManager());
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
        change->SetData(1, (10u << 16) | 10u);
        change->SetData(2, (10u << 16) | 10u);
        change->SetData(4, kVYRTerrainKindNoDemolition);
        manager->DoMessage(change);
        EXPECT_EQ(PipeAt(10, 10).get(), c.kept ? pipe.get() : nullptr) << c.name;
        Float32 ground[4];
        pipe->GetGroundHeights(ground);
        EXPECT_FLOAT_EQ(ground[0], c.moved ? c.newGround : 0.0f) << c.name;
        Remove(pipe->AsOccupant());
        terrain.heights.clear();
    }
    manager->Shutdown();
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
        pipe->SetFlags(kEnds);
        tool->UpdatePieceFlags(pipe->AsOccupant());
        EXPECT_EQ(pipe->GetFlags() & kEnds, c.flags) << std::hex << c.shape;
        pipe->Shutdown();
    }
}
