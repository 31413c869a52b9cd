/*
 * Runs the placement tool's solving over a test city with the outcome of its stages dictated by
 * the test. The staged tool caps the cell count passing through each counting stage and answers
 * the yes-or-no stages from plain fields, while tallying attempts, corner solves and margins. The
 * fixture installs a real occupant manager, fills the global rule records by hand, and offers Tool
 * to start a tool and Place to file a network piece. Those records are shared by the whole
 * process, so they are reset on the way in and again on the way out.
 */
#pragma once

// A placement tool over a small city whose occupant manager holds real network pieces, with the
// rule records of the types set by hand (no rule texts are read).

#include "city/cVYRCOMDirector.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/NetworkTypeRules.h"
#include "tests/city/ZoneFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

// A tool whose later stages answer what the test sets, and which counts its attempts.
class cStagedPlacementTool : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;

    // The largest Uint32, so that std::min(count, kKeep) passes the count through unchanged. A
    // smaller setting cuts it: blocked = 3 turns a count of 5 into 3, but leaves a count of 2
    // alone.
    static constexpr Uint32 kKeep = 0xffffffff;

    Uint32 CheckStartCell(Uint32 count) override
    {
        ++attempts;
        return std::min(count, startCell);
    }
    Uint32 CheckBlockedCells(Uint32 count, Uint32, bool) override
    {
        return std::min(count, blocked);
    }
    Uint32 CheckWaterCells(Uint32 count) override { return std::min(count, water); }
    Uint32 UpdateHighlights(Uint32 count) override { return std::min(count, highlights); }
    bool ExtendsDiagonalEnds() const override { return extendsEnds; }
    bool HasNetworkAt(Uint32 x, Uint32 z) override
    {
        // The listed cells add to what the tool finds itself; a cell missing from the set is still
        // looked up for real.
        return networkCells.count({x, z}) ? true : cVYRNetworkPlacementTool::HasNetworkAt(x, z);
    }
    bool SolveCornerHeights(Uint32) override
    {
        ++cornerSolves;
        return cornerHeights;
    }
    Uint32 EstimateCost() override { return cost; }

    Uint32 FindTunnels(Uint32 count) override { return std::min(count, tunnels); }
    Uint32 FindWaterBridges(Uint32 count, Uint32) override
    {
        if (offerBridge)
            mBridgeCandidates.push_back({});
        return std::min(count, waterBridges);
    }
    Uint32 FindRuleLayouts(Uint32 count, Uint32) override { return std::min(count, layouts); }
    // Both arguments are ignored and the cap is put on the tool's own solved count instead.
    Uint32 SolvePieces(Uint32, Uint32) override { return std::min(mSolvedCount, pieces); }
    bool SolveVertexHeights(Uint32 margin) override
    {
        // The margin is noted first and the callback runs before the answer is read, so onSolve
        // can change vertexHeights and affect this very call.
        margins.push_back(margin);
        if (onSolve)
            onSolve(*this);
        return vertexHeights;
    }
    // Counts down on every call, so extensions = 2 answers true twice and then false. It goes on
    // below zero and stays false from there.
    bool AddEdgeConnections(bool, Uint32) override { return extensions-- > 0; }

    Uint32 startCell = kKeep, tunnels = kKeep, blocked = kKeep, highlights = kKeep,
           waterBridges = kKeep, water = kKeep, layouts = kKeep, pieces = kKeep;
    bool vertexHeights = true, cornerHeights = true, offerBridge = false, extendsEnds = false;
    int extensions = 0;
    Uint32 attempts = 0, cornerSolves = 0, cost = 0;
    std::vector<Uint32> margins;
    std::set<std::pair<Uint32, Uint32>> networkCells;
    std::function<void(cStagedPlacementTool&)> onSolve;
};

class cPlacementToolTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        occupants = NewOccupantManager(64);
        // The new manager has to be in the city's table before the subsystems are cached, or the
        // cached pointers would not name it.
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        // Marks the rules as loaded, so the hand-set records below stand in for the texts.
        gNetworkRulesLoaded = true;
        for (NetworkTypeRules& record : gNetworkTypeRules)
            record = NetworkTypeRules();
        for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
        {
            const bool wide = type == kVYRNetworkHighway || type == kVYRNetworkAvenue ||
                              type == kVYRNetworkGroundHighway;
            gNetworkTypeRules[type].extentA = wide ? 2 : 1;
            gNetworkTypeRules[type].extentB = wide ? 2 : 1;
        }
        gNetworkTypeRules[kVYRNetworkStreet].tuning.streetFlag = 1;
    }
    void TearDown() override
    {
        // Pieces and tools are let go while the manager and the message queue still work; the
        // manager is shut down after them.
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        placed.clear();
        tools.clear();
        messages->ProcessQueue(1000);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        for (NetworkTypeRules& record : gNetworkTypeRules)
            record = NetworkTypeRules();
        gNetworkRulesLoaded = false;
        occupants->Shutdown();
        occupants.Reset();
        cZoneTest::TearDown();
    }
    // A started tool of the type, kept until the test ends.
    cStagedPlacementTool& Tool(Uint32 type)
    {
        // The list holds counted pointers, so a returned tool stays where it is when later calls
        // make the list grow.
        tools.emplace_back(new cStagedPlacementTool(type));
        EXPECT_TRUE(tools.back()->Init());
        return *tools.back();
    }
    // A piece filed flat over its cell, carrying the types with the edge word for each.
    cVYRNetworkOccupant& Place(Sint32 x, Sint32 z, Float32 y,
                               const std::vector<std::pair<Uint32, Uint32>>& edges)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        // A cell is 16 units wide, so cell 3 spans 48 to 64. The corners run from the low x, low z
        // corner along z first, then across x and back.
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, y, z0}, {x0, y, z0 + 16}, {x0 + 16, y, z0 + 16}, {x0 + 16, y, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        for (const auto& [type, word] : edges)
        {
            // A type needs both its flag bit and its edge word. They are set before the piece is
            // inserted, so the manager receives it complete.
            static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(1u << type);
            piece->SetEdgeWord(static_cast<Uint8>(type), word);
        }
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        placed.push_back(piece);
        return *piece;
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> placed;
    std::vector<cKWRefPtr<cStagedPlacementTool>> tools;
};
