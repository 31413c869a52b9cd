#pragma once

// A placement tool whose later stages run for real over the small city of the placement tool
// tests, with Road's tile rules read from a short rule text and piece exemplars served from an
// in-memory resource segment.

#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/resdb/ExemplarFixture.h"

#include <memory>
#include <string>
#include <vector>

// The tool with its building steps reachable from tests.
class cBuildTool : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::ClearConflictingOccupants;
    using cVYRNetworkPlacementTool::CreatePreBuiltPieceOccupant;
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;
    using cVYRNetworkPlacementTool::ElevationClass;
    using cVYRNetworkPlacementTool::FitCells;
    using cVYRNetworkPlacementTool::mbCommitMode;
    using cVYRNetworkPlacementTool::mBridgeCandidates;
    using cVYRNetworkPlacementTool::mDraftRuns;
    using cVYRNetworkPlacementTool::mHighlighted;
    using cVYRNetworkPlacementTool::mLayoutDemolitionCost;
    using cVYRNetworkPlacementTool::mpFeedbackDrawable;
    using cVYRNetworkPlacementTool::mPlacedCells;
    using cVYRNetworkPlacementTool::mPreviewOccupants;
    using cVYRNetworkPlacementTool::mTunnels;
    using cVYRNetworkPlacementTool::StartConstructionJob;
    using cVYRNetworkPlacementTool::tCellKeySet;

    Uint32 SolvePieces(Uint32 type, Uint32 force) override
    {
        solvedPieces = cVYRNetworkPlacementTool::SolvePieces(type, force);
        return solvedPieces;
    }

    Uint32 solvedPieces = 0xffffffff;
};

class cPlacementBuildTest : public cPlacementToolTest
{
public:
    static constexpr Uint32 kStraight = 0x100;
    static constexpr Uint32 kDeadEnd = 0x200;
    static constexpr Uint32 kRoadPieceGroup = 0x5a10c001;
    static constexpr Uint32 kRoadCellCost = 5;
    // Straight pieces and dead ends in every turn.
    static constexpr const char* kRoadRules =
        "#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n1,2,0,0,0\n3,0,0x200,0,0\n";

protected:
    void SetUp() override
    {
        cPlacementToolTest::SetUp();
        // The highlight check prices the path through a started demolition service.
        demolition.cVYRDemolition::Init();
        services = std::make_unique<cExemplarServices>(frameWork);
        terrain.altitude = 3.0f;
        NetworkTypeRules& road = gNetworkTypeRules[kVYRNetworkRoad];
        road.fittingStyle = 1;
        road.pieceGroup = kRoadPieceGroup;
        road.tuning.costPerCell = kRoadCellCost;
        SetRules(kVYRNetworkRoad, {kRoadRules});
    }
    void TearDown() override
    {
        builders.clear();
        services.reset();
        demolition.cVYRDemolition::Shutdown();
        cPlacementToolTest::TearDown();
    }

    void SetRules(Uint32 type, const std::vector<std::string>& texts)
    {
        NetworkTypeRules& rules = gNetworkTypeRules[type];
        rules.tileRuleSets.clear();
        for (const std::string& text : texts)
        {
            rules.tileRuleSets.push_back(std::make_unique<cVYRTransmogrifyRuleSet>());
            ASSERT_TRUE(rules.tileRuleSets.back()->LoadText(text));
        }
    }
    // A started tool of the type, kept until the test ends.
    cBuildTool& Builder(Uint32 type = kVYRNetworkRoad)
    {
        builders.emplace_back(new cBuildTool(type));
        EXPECT_TRUE(builders.back()->Init());
        return *builders.back();
    }
    // A piece exemplar of the group, so that the piece is built with a model.
    void PutPieceExemplar(Uint32 group, Uint32 pieceId)
    {
        services->segment->Put(ExemplarKey(pieceId, group),
                               BinaryRecord("EQZB1###", {0, 0, 0}, 0, {}));
    }
    // The network piece filed on the cell; null when none is.
    cKWRefPtr<cVYRNetworkOccupant> FiledAt(Sint32 x, Sint32 z)
    {
        cIVYROccupant* found = nullptr;
        cKWRefPtr<cVYRNetworkOccupant> piece;
        if (occupants->GetOccupantInCell(&found, x, z, nullptr) && found)
        {
            piece = dynamic_cast<cVYRNetworkOccupant*>(found);
            found->Release();
        }
        return piece;
    }
    void Drag(cBuildTool& tool, VYRNetworkCell from, VYRNetworkCell to, bool commit)
    {
        tool.SetDragPoints({from, to});
        tool.SolveAndBuild(commit, false, false, tool.GetNetworkType());
    }

    std::unique_ptr<cExemplarServices> services;
    std::vector<cKWRefPtr<cBuildTool>> builders;
};
