// Path checks, tunnels, bridges and the connections at the city's edge, over small terrains with
// a lake, a hill and a valley.

#include "city/cIVYRLandfillOccupant.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "networks/placement/VYRBridgeLayout.h"
#include "simulation/neighbours/cVYRNeighborsSimulator.h"
#include "tests/automata/PathResources.h"
#include "tests/city/OccupantFixture.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/simulation/NeighborStandIns.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace
{
// A tool that keeps the occupants it makes for the test to look at.
class cSpanTool : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::AddEdgeConnections;
    using cVYRNetworkPlacementTool::CommitEdgeConnections;
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;
    using cVYRNetworkPlacementTool::FindTunnels;
    using cVYRNetworkPlacementTool::FindValleyBridges;
    using cVYRNetworkPlacementTool::FindWaterBridges;

    cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override
    {
        cIVYROccupant* made = cVYRNetworkPlacementTool::CreatePieceOccupant(classId, record);
        if (auto* piece = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(made))
            this->made.emplace_back(piece);
        return made;
    }
    cVYRNetworkCellOverlay& Overlay() { return *mpFeedbackDrawable; }
    void SetRun(Uint32 run, Uint32 kind) { mSegments[run].kind = kind; }
    void SetStraightCount(Uint32 count) { mStraightCount = count; }
    void DropTerrain() { mpTerrain = nullptr; }
    void MoveCell(Uint32 i, VYRNetworkCell cell) { mPathCells[i] = cell; }
    Uint32 Kind(Uint32 run) const { return mSegments[run].kind; }
    // The drag's path with every run in play.
    void Path(VYRNetworkCell from, VYRNetworkCell to)
    {
        SetDragPoints({from, to});
        BuildPath(from, to, false, mNetworkType);
        SetSolvedCount(GetSegmentCount());
    }

    std::vector<cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel>> made;
};

// Without tile rules every run keeps the piece its cells are planned with.
class cRulelessSpanTool final : public cSpanTool
{
public:
    using cSpanTool::cSpanTool;
    Uint32 SolvePieces(Uint32, Uint32) override { return GetSolvedCount(); }
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
};

class cSpanNeighbors : public cNeighborsStandIn
{
public:
    bool ConfirmNeighborConnection(Uint32, Sint32, Sint32, Uint32) override { return true; }
    void AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool flip) override
    {
        calls.push_back({1, kind, x, z, flip});
    }
    void RemoveConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        calls.push_back({0, kind, x, z, false});
    }
    cIVYRNeighborConnection* FindConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        return existing.count({kind, x, z}) ? reinterpret_cast<cIVYRNeighborConnection*>(this)
                                            : nullptr;
    }
    cIVYRRegionalCity* GetNeighborCityAt(Sint32 x, Sint32 z) override
    {
        const auto it = cities.find({x, z});
        return it == cities.end() ? nullptr : reinterpret_cast<cIVYRRegionalCity*>(it->second);
    }
    std::vector<std::tuple<int, Uint32, Sint32, Sint32, bool>> calls;
    std::set<std::tuple<Uint32, Sint32, Sint32>> existing;
    std::map<std::pair<Sint32, Sint32>, std::uintptr_t> cities;
};

// Solves every run into a piece and keeps every run: neither tile rules nor lots are read here.
class cPlacingTool : public cSpanTool
{
public:
    using cSpanTool::cSpanTool;
    Uint32 SolvePieces(Uint32, Uint32) override { return mSolvedCount; }
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
};

// A second tool that only records the connections asked of it.
class cCrossingTool : public cStagedPlacementTool
{
public:
    using cStagedPlacementTool::cStagedPlacementTool;
    bool PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32,
                      cIVYRNetworkPlacementTool*, bool, Sint32) override
    {
        asked.push_back({x1, z1, x2, z2});
        return true;
    }
    std::vector<std::vector<Sint32>> asked;
};

BridgeEntry SpanTestEntry(Uint32 minLength)
{
    BridgeEntry entry;
    entry.minLength = minLength;
    entry.usableOverWater = 1;
    entry.usableOnLand = 1;
    entry.spanModel = 200;
    return entry;
}
} // namespace

class cSpanTest : public cPlacementToolTest
{
protected:
    void TearDown() override
    {
        for (cKWRefPtr<cSpanTool>& tool : spanTools)
            for (auto& piece : tool->made)
                occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        spanTools.clear();
        for (cKWRefPtr<cTestOccupant>& other : others)
            occupants->RemoveOccupant(other, true, 0);
        others.clear();
        cPlacementToolTest::TearDown();
    }
    template <typename tTool = cSpanTool>
    cSpanTool& SpanTool(Uint32 type)
    {
        spanTools.emplace_back(new tTool(type));
        EXPECT_TRUE(spanTools.back()->Init());
        return *spanTools.back();
    }
    // An occupant of the type filling the cell.
    void Put(Sint32 x, Sint32 z, Uint32 type)
    {
        cKWRefPtr<cTestOccupant> other(
            new cTestOccupant(16.0f * x + 1, 16.0f * z + 1, 16.0f * x + 15, 16.0f * z + 15));
        other->SetType(type);
        EXPECT_TRUE(occupants->InsertOccupant(other, 0));
        others.push_back(other);
    }
    // Every vertex of the columns (or rows) from..to at the height.
    void Raise(Uint32 from, Uint32 to, Float32 height, bool rows = false)
    {
        for (Uint32 a = from; a <= to; ++a)
            for (Uint32 b = 0; b <= terrain.cellsX; ++b)
                terrain.heights[rows ? std::make_pair(b, a) : std::make_pair(a, b)] = height;
    }
    // Dry land at 20 with a lake of surface 10 over the cells x0..x1 of row z.
    void Lake(Uint32 x0, Uint32 x1, Uint32 z)
    {
        terrain.altitude = 20.0f;
        for (Uint32 x = x0; x <= x1; ++x)
            terrain.water.insert({x, z});
        for (Uint32 x = x0; x <= x1 + 1; ++x)
            for (Uint32 vz = z; vz <= z + 1; ++vz)
            {
                terrain.heights[{x, vz}] = 2.0f;
                terrain.waterDepths[vz * (terrain.cellsX + 1) + x] = 8.0f;
            }
    }
    cVYRNetworkOccupant& Joinable(Sint32 x, Sint32 z, Uint32 type)
    {
        cVYRNetworkOccupant& piece = Place(x, z, 0, {{type, 0x00020002}});
        static_cast<cIVYRNetworkOccupant&>(piece).SetFlags(kVYRNetworkFlagKeepTriangles);
        return piece;
    }

    std::vector<cKWRefPtr<cSpanTool>> spanTools;
    std::vector<cKWRefPtr<cTestOccupant>> others;
};

TEST_F(cSpanTest, StartInWaterIsRefusedUnlessAJoinablePieceStandsThere)
{
    Lake(5, 8, 5);
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    tool.Path({5, 5}, {12, 5});
    EXPECT_EQ(tool.CheckStartCell(8), 0u);
    Joinable(5, 5, kVYRNetworkRoad);
    cSpanTool& joined = SpanTool(kVYRNetworkRoad);
    joined.Path({5, 5}, {12, 5});
    EXPECT_EQ(joined.CheckStartCell(8), 8u);
    // The water of the runs after the start still cuts the path.
    EXPECT_EQ(joined.CheckWaterCells(8), 1u);
}

TEST_F(cSpanTest, WaterCutsThePathAtTheFirstPlainRunThatEntersIt)
{
    Lake(7, 9, 5);
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    tool.Path({5, 5}, {15, 5});
    EXPECT_EQ(tool.CheckWaterCells(11), 2u);
    for (Uint32 run = 2; run <= 4; ++run)
        tool.SetRun(run, kSegmentBridge);
    EXPECT_EQ(tool.CheckWaterCells(11), 11u);
    tool.GetExtraCells().push_back({8, 5, 0x2, kVYRNetworkRoad, 0, 0});
    EXPECT_EQ(tool.CheckWaterCells(11), 0u);
}

TEST_F(cSpanTest, WaterCellsCutThePathWhereAPlainModelOfItsRunsDoes)
{
    // A road from x = 5 to 16, a run a cell, on a row of its own for each case. The model asks
    // each cell of each plain run counted in turn, then each extra cell: water without a
    // joinable piece on it cuts the path.
    const struct sCase
    {
        const char* what;
        std::vector<Uint32> water, joinable, bridged;
        Uint32 count;
        // On the row after the path's; the water there is given by wetExtras.
        std::vector<Uint32> extras, wetExtras;
        bool withoutTerrain;
    } cases[] = {
        {"dry land", {}, {}, {}, 12, {}, {}, false},
        {"water at the fourth run", {8, 9}, {}, {}, 12, {}, {}, false},
        {"water past the runs counted", {12}, {}, {}, 5, {}, {}, false},
        {"water at the last run counted", {9}, {}, {}, 5, {}, {}, false},
        {"a joinable piece over the first water", {8, 10}, {8}, {}, 12, {}, {}, false},
        {"joinable pieces over all the water", {8, 10}, {8, 10}, {}, 12, {}, {}, false},
        {"water only under bridge runs", {8, 9}, {}, {3, 4}, 12, {}, {}, false},
        {"water past the bridge runs", {8, 9, 11}, {}, {3, 4}, 12, {}, {}, false},
        {"a count past the runs", {15}, {}, {}, 40, {}, {}, false},
        {"an extra cell in water", {}, {}, {}, 12, {7, 9}, {9}, false},
        {"an extra cell on dry land", {}, {}, {}, 12, {7}, {9}, false},
        {"water before the extra cells", {13}, {}, {}, 12, {9}, {9}, false},
        {"no terrain", {8}, {}, {}, 12, {9}, {9}, true},
    };
    Uint32 z = 3;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        z += 2;
        terrain.water.clear();
        std::set<std::pair<Sint32, Sint32>> joinable;
        for (const Uint32 x : c.water)
            terrain.water.insert({x, z});
        for (const Uint32 x : c.wetExtras)
            terrain.water.insert({x, z + 1});
        for (const Uint32 x : c.joinable)
        {
            Joinable(static_cast<Sint32>(x), static_cast<Sint32>(z), kVYRNetworkRoad);
            joinable.insert({static_cast<Sint32>(x), static_cast<Sint32>(z)});
        }
        cSpanTool& tool = SpanTool(kVYRNetworkRoad);
        tool.Path({5, static_cast<Sint32>(z)}, {16, static_cast<Sint32>(z)});
        ASSERT_EQ(tool.GetSegmentCount(), 12u);
        for (const Uint32 run : c.bridged)
            tool.SetRun(run, kSegmentBridge);
        for (const Uint32 x : c.extras)
            tool.GetExtraCells().push_back({x, z + 1, 0x2, kVYRNetworkRoad, 0, 0});
        if (c.withoutTerrain)
            tool.DropTerrain();
        const auto cuts = [&](Sint32 x, Sint32 cz) {
            return !c.withoutTerrain && terrain.water.count({x, cz}) && !joinable.count({x, cz});
        };
        std::vector<VYRNetworkCell> cells;
        tool.GetPathCells(cells);
        Uint32 expected = c.count;
        for (const VYRExtraCell& extra : tool.GetExtraCells())
            if (cuts(static_cast<Sint32>(extra.x), static_cast<Sint32>(extra.z)))
                expected = 0;
        for (Uint32 r = std::min<Uint32>(c.count, tool.GetSegmentCount()); r-- > 0;)
        {
            const VYRSegmentRecord& run = tool.GetSegments()[r];
            for (Uint32 i = run.firstCell; i <= run.lastCell; ++i)
                if (run.kind == kSegmentPlain && cuts(cells[i].x, cells[i].z))
                    expected = r;
        }
        EXPECT_EQ(tool.CheckWaterCells(c.count), expected);
    }
}

TEST_F(cSpanTest, OnlyLandfillsAndForeignModelPiecesBlockACell)
{
    Put(3, 3, kVYROccupantTypeBuilding);
    Put(4, 3, kVYROccupantTypeLandfill);
    Place(5, 3, 0, {{kVYRNetworkRail, 0x2}});
    static_cast<cIVYRNetworkOccupant&>(Place(6, 3, 0, {{kVYRNetworkRail, 0x2}}))
        .SetFlags(kVYRNetworkFlagPreBuiltModel);
    static_cast<cIVYRNetworkOccupant&>(Joinable(7, 3, kVYRNetworkRoad))
        .SetFlags(kVYRNetworkFlagPreBuiltModel);
    static_cast<cIVYRNetworkOccupant&>(Joinable(8, 3, kVYRNetworkRail))
        .SetFlags(kVYRNetworkFlagPreBuiltModel);
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    const struct
    {
        Uint32 x;
        bool blocked;
    } cases[] = {{2, false}, {3, false}, {4, true}, {5, false}, {6, true}, {7, false}, {8, true}};
    for (const auto& c : cases)
        EXPECT_EQ(tool.IsCellBlocked(c.x, 3, kVYRNetworkRoad), c.blocked) << c.x;

    tool.Path({1, 3}, {9, 3});
    EXPECT_EQ(tool.CheckBlockedCells(9, kVYRNetworkRoad, false), 3u);
    tool.SetRun(3, kSegmentTunnel);
    EXPECT_EQ(tool.CheckBlockedCells(9, kVYRNetworkRoad, false), 5u);
    // An extra cell that is blocked refuses the whole placement, also when the path is skipped.
    tool.GetExtraCells().push_back({4, 3, 0x2, kVYRNetworkRoad, 0, 0});
    EXPECT_EQ(tool.CheckBlockedCells(9, kVYRNetworkRoad, true), 0u);
}

TEST_F(cSpanTest, ALandfillBlocksThePathOnlyOnOneOfItsCells)
{
    // A row and a bent path, each with a landfill tried on every cell of its area and around it.
    const struct
    {
        VYRNetworkCell from, to;
    } drags[] = {{{3, 4}, {12, 4}}, {{3, 4}, {9, 8}}};
    for (const auto& drag : drags)
    {
        cSpanTool& tool = SpanTool(kVYRNetworkRoad);
        tool.Path(drag.from, drag.to);
        std::vector<VYRNetworkCell> cells;
        tool.GetPathCells(cells);
        const Uint32 runs = tool.GetSegmentCount();
        std::map<std::pair<Sint32, Sint32>, Uint32> runOfCell;
        for (Uint32 r = 0; r < runs; ++r)
            for (Uint32 i = tool.GetSegments()[r].firstCell; i <= tool.GetSegments()[r].lastCell;
                 ++i)
                runOfCell.emplace(std::pair{cells[i].x, cells[i].z}, r);
        for (Sint32 z = drag.from.z - 1; z <= drag.to.z + 1; ++z)
            for (Sint32 x = drag.from.x - 1; x <= drag.to.x + 1; ++x)
            {
                Put(x, z, kVYROccupantTypeLandfill);
                const auto on = runOfCell.find({x, z});
                EXPECT_EQ(tool.CheckBlockedCells(runs, kVYRNetworkRoad, false),
                          on == runOfCell.end() ? runs : on->second)
                    << x << "," << z;
                occupants->RemoveOccupant(others.back(), true, 0);
                others.pop_back();
            }
    }
}

namespace
{
// Inside its solve, checks the path as a look at the path's own cells alone does (the look
// without a placement filter) beside its own check, and then asks for the record of the cell a
// test piece stands on, which no note of an empty cell may hide.
class cPathAreaTool : public cSpanTool
{
public:
    using cSpanTool::cSpanTool;
    using cSpanTool::IsInCity;
    Uint32 FindTunnels(Uint32 count) override
    {
        if (tunnelRun >= 0)
            SetRun(static_cast<Uint32>(tunnelRun), kSegmentTunnel);
        return count;
    }
    Uint32 CheckBlockedCells(Uint32 count, Uint32 type, bool skipPath) override
    {
        const cKWRefPtr<cIVYROccupantFilter> filter = mpPlacementFilter;
        mpPlacementFilter = nullptr;
        alone = cSpanTool::CheckBlockedCells(count, type, skipPath);
        aloneRuns = mPathRunsNotedEmpty;
        mpPlacementFilter = filter;
        blocked = cSpanTool::CheckBlockedCells(count, type, skipPath);
        notedRuns = mPathRunsNotedEmpty;
        return blocked;
    }
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
    Uint32 FindRuleLayouts(Uint32, Uint32) override
    {
        pieceFound = GetCellRecord(pieceKey) != nullptr;
        return 0;
    }
    Sint32 tunnelRun = -1;
    Uint32 pieceKey = 0, alone = 0, blocked = 0;
    size_t aloneRuns = 0, notedRuns = 0;
    bool pieceFound = false;
};
} // namespace

TEST_F(cSpanTest, ThePathCheckOfASolveAnswersAsALookAtThePathAlone)
{
    // Rows inside the city and along its edge, a column and a bent path, one with a tunnel
    // run, each with nothing around, or with a landfill, a building or a road piece on a cell,
    // beside it or past an end at one to three cells: the solve's check, which looks at the
    // cells around the path first, answers as the look at the path's own cells does, notes
    // the runs' cells empty just where that look finds nothing (and the path holds no tunnel),
    // and hides no piece that stands around.
    const struct
    {
        VYRNetworkCell from, to;
        Sint32 tunnelRun;
    } drags[] = {{{3, 4}, {12, 4}, -1}, {{0, 0}, {9, 0}, -1}, {{5, 3}, {5, 12}, -1},
                 {{3, 4}, {9, 8}, -1},  {{3, 9}, {14, 9}, 4}, {{54, 63}, {63, 63}, -1}};
    const VYRNetworkCell offsets[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -2}, {1, 0},
                                      {2, 0}, {3, 0}, {2, 2}, {3, 3}, {-2, -1}};
    const Uint32 kinds[] = {0, kVYROccupantTypeLandfill, kVYROccupantTypeBuilding,
                            kVYROccupantTypeNetwork};
    for (const auto& drag : drags)
        for (const Uint32 kind : kinds)
            for (const VYRNetworkCell offset : offsets)
            {
                if (kind == 0 && (offset.x != 0 || offset.z != 0))
                    continue;
                cPathAreaTool& tool =
                    static_cast<cPathAreaTool&>(SpanTool<cPathAreaTool>(kVYRNetworkRoad));
                tool.tunnelRun = drag.tunnelRun;
                tool.Path(drag.from, drag.to);
                std::vector<VYRNetworkCell> cells;
                tool.GetPathCells(cells);
                const Uint32 runs = tool.GetSegmentCount();
                // Past the last cell, or beside the middle one.
                const VYRNetworkCell base = offset.x != 0 ? cells.back() : cells[cells.size() / 2];
                const Sint32 x = base.x + offset.x, z = base.z + offset.z;
                if (!tool.IsInCity(x, z))
                    continue;
                std::map<std::pair<Sint32, Sint32>, Uint32> runOfCell;
                Uint32 x0 = UINT_MAX, z0 = UINT_MAX, x1 = 0, z1 = 0;
                for (Uint32 r = 0; r < runs; ++r)
                    for (Uint32 i = tool.GetSegments()[r].firstCell;
                         i <= tool.GetSegments()[r].lastCell; ++i)
                        if (static_cast<Sint32>(r) != drag.tunnelRun)
                        {
                            runOfCell.emplace(std::pair{cells[i].x, cells[i].z}, r);
                            x0 = std::min<Uint32>(x0, cells[i].x);
                            z0 = std::min<Uint32>(z0, cells[i].z);
                            x1 = std::max<Uint32>(x1, cells[i].x);
                            z1 = std::max<Uint32>(z1, cells[i].z);
                        }
                const bool looked = (x1 - x0 + 1) * (z1 - z0 + 1) <= runOfCell.size();
                const bool inArea =
                    Uint32(x) >= x0 && Uint32(x) <= x1 && Uint32(z) >= z0 && Uint32(z) <= z1;
                if (kind == kVYROccupantTypeNetwork)
                    Place(x, z, 0, {{kVYRNetworkRail, 0x2}});
                else if (kind != 0)
                    Put(x, z, kind);
                tool.pieceKey = VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z));
                tool.SolvePath(false, nullptr, false, false, kVYRNetworkRoad);
                const auto on = runOfCell.find({x, z});
                const Uint32 expected =
                    kind == kVYROccupantTypeLandfill && on != runOfCell.end() ? on->second : runs;
                SCOPED_TRACE(testing::Message() << drag.from.x << "," << drag.from.z << " kind "
                                                << kind << " at " << x << "," << z);
                EXPECT_EQ(tool.alone, expected);
                EXPECT_EQ(tool.blocked, expected);
                const size_t noted =
                    looked && drag.tunnelRun < 0 && (kind == 0 || !inArea) ? runs : 0;
                EXPECT_EQ(tool.aloneRuns, noted);
                EXPECT_EQ(tool.notedRuns, noted);
                if (kind == kVYROccupantTypeNetwork)
                    EXPECT_TRUE(tool.pieceFound);
                if (kind == kVYROccupantTypeNetwork)
                {
                    occupants->RemoveOccupant(placed.back()->AsOccupant(), true, 0);
                    placed.pop_back();
                }
                else if (kind != 0)
                {
                    occupants->RemoveOccupant(others.back(), true, 0);
                    others.pop_back();
                }
            }
}

class cTunnelTest : public cSpanTest
{
protected:
    // A road from x = 2 to 20 along row 5 through a hill over the vertex columns 8..last.
    cSpanTool& Hill(Uint32 last, bool pieces = true)
    {
        const Uint32 type = kVYRNetworkRoad;
        Raise(8, last, 30.0f);
        NetworkTuning& tuning = gNetworkTypeRules[type].tuning;
        tuning.tuningAngle1 = std::atan(5.0f / 16.0f);
        tuning.tuningAngle2 = 1.0f;
        tuning.tunnelPieces.clear();
        if (pieces)
            tuning.tunnelPieces = {0x100, 0x101};
        tuning.tunnelPieceValues = {0, 1};
        tuning.tunnelPieceFloats = {0.0f, -3.0f};
        cSpanTool& tool = SpanTool(type);
        tool.Path({2, 5}, {20, 5});
        return tool;
    }
    // The hill's tunnel built for real.
    cSpanTool& CommittedTunnel()
    {
        cSpanTool& tool = Hill(14);
        tool.FindTunnels(19);
        tool.PlanPathCells(kVYRNetworkRoad);
        tool.SetCommitMode(true);
        tool.BuildTunnels(kVYRNetworkRoad);
        return tool;
    }
};

TEST_F(cTunnelTest, HillGetsATunnelBetweenPortalsAtLeastFourRunsApart)
{
    cSpanTool& tool = Hill(14);
    EXPECT_EQ(tool.FindTunnels(19), 19u);
    ASSERT_EQ(tool.GetTunnels().size(), 1u);
    const VYRTunnelRecord tunnel = tool.GetTunnels()[0];
    EXPECT_EQ(tunnel.entrySegment, 4u);
    EXPECT_EQ(tunnel.exitSegment, 13u);
    EXPECT_FLOAT_EQ(tunnel.entryHeight, 0.0f);
    EXPECT_FLOAT_EQ(tunnel.exitHeight, 0.0f);
    for (Uint32 run = 0; run < 19; ++run)
    {
        const Uint32 expected = run == 4 || run == 13 ? kSegmentTunnelPortal
                                : run > 4 && run < 13 ? kSegmentTunnel
                                                      : kSegmentPlain;
        EXPECT_EQ(tool.Kind(run), expected) << run;
    }
    // Inside the tunnel nothing on the surface blocks the path.
    Put(9, 5, kVYROccupantTypeLandfill);
    EXPECT_EQ(tool.CheckBlockedCells(19, kVYRNetworkRoad, false), 19u);
}

TEST_F(cTunnelTest, ShortHillOrTooFewRunsLeaveThePathPlain)
{
    cSpanTool& tool = Hill(8);
    tool.FindTunnels(19);
    EXPECT_TRUE(tool.GetTunnels().empty());
    cSpanTool& few = Hill(14);
    few.FindTunnels(3);
    EXPECT_TRUE(few.GetTunnels().empty());
    for (Uint32 run = 0; run < 19; ++run)
        EXPECT_EQ(tool.Kind(run), kSegmentPlain);
}

TEST_F(cTunnelTest, OnlyRunsCountedAndStraightOpenATunnelAndOnlyStraightOnesCloseIt)
{
    // The hill rises after run 4 and falls over runs 12 and 13: the tunnel opens where the rise
    // is among the runs counted and straight, and its exit, looked for among the solved runs,
    // must be straight too (run 12 halfway down, once run 13 is not). Runs counted past the
    // path's are none to look at.
    const struct
    {
        Uint32 count, straight, exit;
    } cases[] = {
        {19, 19, 13}, {6, 19, 13},  {5, 19, 0},  {40, 19, 13},
        {19, 14, 13}, {19, 13, 12}, {19, 12, 0}, {19, 6, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.count << " runs counted, " << c.straight << " straight");
        cSpanTool& tool = Hill(14);
        tool.SetStraightCount(c.straight);
        EXPECT_EQ(tool.FindTunnels(c.count), c.count);
        ASSERT_EQ(tool.GetTunnels().size(), c.exit ? 1u : 0u);
        if (c.exit)
        {
            EXPECT_EQ(tool.GetTunnels()[0].entrySegment, 4u);
            EXPECT_EQ(tool.GetTunnels()[0].exitSegment, c.exit);
        }
        for (Uint32 run = 0; run < 19; ++run)
        {
            const Uint32 expected = !c.exit                     ? kSegmentPlain
                                    : run == 4 || run == c.exit ? kSegmentTunnelPortal
                                    : run > 4 && run < c.exit   ? kSegmentTunnel
                                                                : kSegmentPlain;
            EXPECT_EQ(tool.Kind(run), expected) << run;
        }
    }
}

TEST_F(cTunnelTest, ReadyTunnelsFlattenTheirPortalsAndPreviewAGreenOutline)
{
    cSpanTool& tool = Hill(14);
    tool.FindTunnels(19);
    tool.PlanPathCells(kVYRNetworkRoad);
    tool.GetTunnels()[0].exitHeight = 7.0f;
    std::vector<VYRFixedSpan> spans;
    tool.CollectTunnelSpans(spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].firstRun, 4);
    EXPECT_EQ(spans[0].lastRun, 13);
    const VYRNetworkCellRecord* exit = tool.GetCellRecords().Find(VYRPackCellKey(15, 5));
    ASSERT_NE(exit, nullptr);
    for (Uint32 c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(exit->cornerHeight[c], 7.0f);
        EXPECT_FLOAT_EQ(exit->heightRange[c].min, 7.0f);
        EXPECT_FLOAT_EQ(exit->heightRange[c].max, 7.0f);
    }
    tool.BuildTunnels(kVYRNetworkRoad);
    const auto& quads = tool.Overlay().GetPlainQuads();
    for (Sint32 x = 6; x <= 15; ++x)
    {
        const auto it = quads.find(cVYRNetworkCellOverlay::CellKey(x, 5));
        ASSERT_NE(it, quads.end()) << x;
        EXPECT_EQ(it->second.vertices[0].green, 0xff);
        EXPECT_EQ(it->second.vertices[0].red, 0x00);
        EXPECT_EQ(it->second.vertices[0].alpha, 0x80);
        EXPECT_FALSE(tool.GetCellRecords().Find(VYRPackCellKey(Uint32(x), 5))->fromOccupant);
    }
    EXPECT_EQ(quads.count(cVYRNetworkCellOverlay::CellKey(5, 5)), 0u);

    // A tunnel whose exit is not solved yet is not ready, nor is any after it.
    spans.clear();
    tool.SetSolvedCount(13);
    tool.CollectTunnelSpans(spans);
    EXPECT_TRUE(spans.empty());
}

TEST_F(cTunnelTest, CommitLinksThePortalsAndCutsTheTerrainAtTheirFronts)
{
    cSpanTool& tool = CommittedTunnel();
    ASSERT_EQ(tool.made.size(), 2u);
    auto* entry = dynamic_cast<cVYRNetworkTunnelOccupant*>(tool.made[0].get());
    auto* exit = dynamic_cast<cVYRNetworkTunnelOccupant*>(tool.made[1].get());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(entry->GetOtherEnd(), static_cast<cIVYRNetworkOccupant*>(exit));
    EXPECT_EQ(exit->GetOtherEnd(), static_cast<cIVYRNetworkOccupant*>(entry));
    EXPECT_TRUE(static_cast<cIVYRNetworkOccupant*>(entry)->GetFlags() & kVYRNetworkFlagUsable);
    EXPECT_TRUE(tool.GetCellRecords().Find(VYRPackCellKey(6, 5))->fromOccupant);
    EXPECT_TRUE(tool.GetCellRecords().Find(VYRPackCellKey(15, 5))->inserted);
    // The entry faces +x (rotation 1): its front corners 2 and 3 sit on vertex column 7 and the
    // terrain beyond them is raised to them where it lies lower.
    ASSERT_FALSE(terrain.notified.empty());
    EXPECT_EQ(terrain.notified[0].second, 6u);
    EXPECT_EQ(terrain.notified[0].first.left, 6);
    EXPECT_EQ(terrain.notified[0].first.right, 8);
}

TEST_F(cTunnelTest, EachPortalsLanesReachOnToTheOtherPortal)
{
    cExemplarServices services(frameWork);
    ServePathSets(services);
    services.segment->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, 0},
                          TextBytes("VYRPATHS\n1.0\n1\n1\n1\n0\n0\n2\n2\n-8,0,0\n8,0,0\n"));
    cSpanTool& tool = CommittedTunnel();
    ASSERT_EQ(tool.made.size(), 2u);
    auto* entry = dynamic_cast<cIVYRNetworkOccupant*>(tool.made[0].get());
    auto* exit = dynamic_cast<cIVYRNetworkOccupant*>(tool.made[1].get());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    const Uint32 lane = VYRMakePathKey(0, 1, 0, 2, 0);
    ASSERT_NE(entry->GetPathInfo(), nullptr);
    ASSERT_NE(exit->GetPathInfo(), nullptr);
    const cVYRPathRecord* into = entry->GetPathInfo()->FindPath(lane, nullptr);
    const cVYRPathRecord* beyond = exit->GetPathInfo()->FindPath(lane, nullptr);
    ASSERT_NE(into, nullptr);
    ASSERT_NE(beyond, nullptr);
    // The exit lies at +x: the entry's lane leaving by side 2 goes on to the exit's lane.
    ASSERT_EQ(into->points.size(), 3u);
    EXPECT_EQ(into->points.back().x, beyond->points.front().x);
    EXPECT_EQ(beyond->points.size(), 2u);
}

TEST_F(cTunnelTest, PortalsOffEachOthersRowOrWithoutPiecesGiveNoOccupants)
{
    cSpanTool& tool = Hill(14);
    tool.FindTunnels(19);
    tool.PlanPathCells(kVYRNetworkRoad);
    tool.SetCommitMode(true);
    tool.GetTunnels().push_back(tool.GetTunnels()[0]);
    // The exit portal moved off the entry's row: this tunnel and the one after it build nothing.
    tool.MoveCell(13, {15, 7});
    tool.GetOrMakeCellRecord(15, 7, kVYRNetworkRoad);
    tool.BuildTunnels(kVYRNetworkRoad);
    EXPECT_TRUE(tool.made.empty());

    cSpanTool& bare = Hill(14, false);
    bare.FindTunnels(19);
    bare.PlanPathCells(kVYRNetworkRoad);
    bare.SetCommitMode(true);
    bare.BuildTunnels(kVYRNetworkRoad);
    EXPECT_TRUE(bare.made.empty());
    EXPECT_TRUE(bare.GetCellRecords().Find(VYRPackCellKey(6, 5))->fromOccupant);
    EXPECT_TRUE(bare.GetCellRecords().Find(VYRPackCellKey(15, 5))->fromOccupant);
    EXPECT_TRUE(terrain.notified.empty());
}

TEST_F(cTunnelTest, PortalsNeedAPieceForTheirPlaceAndCutOnlyInsideTheCity)
{
    cSpanTool& tool = Hill(14);
    tool.SetCommitMode(true);
    VYRNetworkCellRecord& inner = tool.GetOrMakeCellRecord(0, 5, kVYRNetworkRoad);
    // Two portal pieces: the third cell across a portal run gets none.
    EXPECT_EQ(tool.CreateTunnelPortal(3, 2, inner), nullptr);
    EXPECT_TRUE(terrain.notified.empty());
    // Facing -x at the city's edge: the vertices beyond it are left alone.
    ASSERT_NE(tool.CreateTunnelPortal(3, 1, inner), nullptr);
    ASSERT_EQ(terrain.notified.size(), 1u);
    EXPECT_EQ(terrain.notified[0].first.left, 0);
    EXPECT_FLOAT_EQ(inner.cornerHeight[0], -3.0f);
    EXPECT_FLOAT_EQ(inner.cornerHeight[1], -3.0f);
    EXPECT_FLOAT_EQ(inner.cornerHeight[2], 0.0f);
    for (const auto& [vertex, height] : terrain.heights)
        EXPECT_LE(vertex.first, 64u);
}

class cBridgeTest : public cSpanTest
{
protected:
    // A road along row 5 from x = 2 to 25 over a lake on the cells 10..14 (runs 8..12).
    cSpanTool& LakeRoad(std::vector<BridgeEntry> entries = {SpanTestEntry(4)})
    {
        Lake(10, 14, 5);
        gNetworkTypeRules[kVYRNetworkRoad].tuning.angleA = 1.0f;
        gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = std::move(entries);
        cSpanTool& tool = SpanTool(kVYRNetworkRoad);
        tool.Path({2, 5}, {25, 5});
        return tool;
    }
    // Runs 2..11 of a road along row 5 from x = 0, as a candidate of the entry at the deck.
    VYRBridgeCandidate Candidate(cSpanTool& tool, Float32 deck = 30.0f)
    {
        tool.Path({0, 5}, {20, 5});
        VYRBridgeCandidate candidate;
        candidate.firstRun = 2;
        candidate.lastRun = 11;
        candidate.deckHeight = deck;
        return candidate;
    }
    // The candidate of Candidate over planned cells, laid out by the default layout of the
    // entry; the tool is the last one made.
    VYRBridgeCandidate LaidOut(const BridgeEntry& entry, Float32 deck = 30.0f)
    {
        gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {entry};
        cSpanTool& tool = SpanTool(kVYRNetworkRoad);
        VYRBridgeCandidate candidate = Candidate(tool, deck);
        tool.PlanPathCells(kVYRNetworkRoad);
        tool.LayOutBridge(candidate);
        return candidate;
    }
    // Cable panels shaped between the pylons of PylonEntry.
    static BridgeEntry PanelEntry(Float32 cableFactor)
    {
        BridgeEntry e = PylonEntry();
        e.panelTexture1 = 7;
        e.panelTexture2 = 8;
        e.spanSag = 0.25f;
        e.endSag = 0.5f;
        e.cableFactor = cableFactor;
        return e;
    }
    static BridgeEntry PylonEntry()
    {
        BridgeEntry e = SpanTestEntry(4);
        e.endRuns = 1;
        e.endPieces = {{100, 0}};
        e.endRunValues = {3.0f};
        e.endProfile = {4.0f, 0.0f};
        e.endProfileTop = {1.0f};
        e.pylonSpacing = 3;
        e.secondSpacing = 1;
        e.pylonRuns = 1;
        e.pylonPieces = {{300, 1}};
        e.pylonRunValues = {5.0f};
        e.deckOffset = 1.0f;
        e.pylonTopOffset = 2.0f;
        return e;
    }
};

TEST_F(cBridgeTest, ChoosingAnEntryPrefersTheExactLengthAndLengthensOnlyWhenItMust)
{
    const struct
    {
        std::vector<Uint32> minLengths;
        Sint32 pieceOverride;
        Sint32 chosen;
        Sint32 first, last;
        std::vector<Uint32> resultIds;
    } cases[] = {
        // Runs 6..11: six runs.
        {{4, 6, 5}, -1, 1, 6, 11, {0, 1, 2}},
        {{4, 5}, -1, 1, 6, 11, {0, 1}},
        // Only entries that need lengthening: the one that needs the least, and it lengthens.
        {{9, 8}, -1, 1, 5, 12, {0, 1}},
        {{4, 6}, 0, 0, 6, 11, {0}},
        {{4, 6}, 7, -1, 6, 11, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<BridgeEntry> entries;
        for (Uint32 length : c.minLengths)
            entries.push_back(SpanTestEntry(length));
        gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = entries;
        cSpanTool& tool = SpanTool(kVYRNetworkRoad);
        tool.Path({2, 20}, {25, 20});
        tool.SetPieceOverride(c.pieceOverride);
        Sint32 first = 6, last = 11;
        EXPECT_EQ(tool.ChooseBridgeEntry(first, last, true, 5.0f, kVYRNetworkRoad), c.chosen);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        std::vector<Uint32> ids;
        tool.GetResultIds(ids);
        EXPECT_EQ(ids, c.resultIds);
    }
}

TEST_F(cBridgeTest, LengtheningStaysInsideTheSolvedAndStraightRuns)
{
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    tool.Path({2, 20}, {11, 20});
    Sint32 first = 2, last = 5;
    // The first run never goes to 1 or below and the last never reaches the solved count.
    EXPECT_TRUE(tool.ExtendRunToLength(8, first, last, kVYRNetworkRoad));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 9);
    first = 2;
    last = 5;
    EXPECT_FALSE(tool.ExtendRunToLength(9, first, last, kVYRNetworkRoad));
    EXPECT_EQ(last, 9);
    // A run carrying another type cannot be taken in.
    Place(8, 20, 0, {{kVYRNetworkRail, 0x2}});
    cSpanTool& blocked = SpanTool(kVYRNetworkRoad);
    blocked.Path({2, 20}, {11, 20});
    first = 3;
    last = 5;
    EXPECT_FALSE(blocked.ExtendRunToLength(6, first, last, kVYRNetworkRoad));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
}

TEST_F(cBridgeTest, LakeCrossingBecomesABridgeThatCarriesItsRuns)
{
    std::vector<BridgeEntry> entries = {SpanTestEntry(4)};
    entries[0].landClearance = 2.0f;
    entries[0].waterClearance = 15.0f;
    cSpanTool& tool = LakeRoad(entries);
    EXPECT_EQ(tool.FindWaterBridges(24, kVYRNetworkRoad), 24u);
    ASSERT_EQ(tool.GetBridgeCandidates().size(), 1u);
    const VYRBridgeCandidate& bridge = tool.GetBridgeCandidates()[0];
    EXPECT_EQ(bridge.firstRun, 7);
    EXPECT_EQ(bridge.lastRun, 13);
    EXPECT_EQ(bridge.valley, 0);
    EXPECT_EQ(bridge.entryIndex, 0u);
    // The crossing starts at the banks' surface; the deck clears the water by its clearance.
    EXPECT_FLOAT_EQ(bridge.baseHeight, 20.0f);
    EXPECT_FLOAT_EQ(bridge.deckHeight, 25.0f);
    EXPECT_EQ(bridge.pieces.size(), 7u);
    for (Uint32 run = 0; run < 24; ++run)
        EXPECT_EQ(tool.Kind(run), run >= 7 && run <= 13 ? kSegmentBridge : kSegmentPlain) << run;
    EXPECT_EQ(tool.CheckWaterCells(24), 24u);
    EXPECT_EQ(tool.GetLastBridgeCandidateEntry(), 0);
}

// The city's terrain gives dry ground a negative water depth down to the water table: the banks
// are still measured at their ground, not at the water below it, so the deck starts level with
// them and clears the lake.
TEST_F(cBridgeTest, BanksWhoseGroundHoldsANegativeWaterDepthAreMeasuredAtTheirGround)
{
    std::vector<BridgeEntry> entries = {SpanTestEntry(4)};
    entries[0].landClearance = 2.0f;
    entries[0].waterClearance = 15.0f;
    Lake(10, 14, 5);
    for (Uint32 vertex = 0; vertex < (terrain.cellsX + 1) * (terrain.cellsX + 1); ++vertex)
        terrain.waterDepths.emplace(vertex, 10.0f - terrain.altitude);
    cSpanTool& tool = LakeRoad(entries);
    tool.FindWaterBridges(24, kVYRNetworkRoad);
    ASSERT_EQ(tool.GetBridgeCandidates().size(), 1u);
    const VYRBridgeCandidate& bridge = tool.GetBridgeCandidates()[0];
    EXPECT_EQ(bridge.firstRun, 7);
    EXPECT_EQ(bridge.lastRun, 13);
    EXPECT_FLOAT_EQ(bridge.baseHeight, 20.0f);
    EXPECT_FLOAT_EQ(bridge.deckHeight, 25.0f);
}

TEST_F(cBridgeTest, LakeWithoutAFittingEntryOrWithANetworkBesideItGetsNoBridge)
{
    std::vector<BridgeEntry> high = {SpanTestEntry(4)};
    high[0].minHeight = 50.0f;
    cSpanTool& tool = LakeRoad(high);
    tool.FindWaterBridges(24, kVYRNetworkRoad);
    EXPECT_TRUE(tool.GetBridgeCandidates().empty());
    EXPECT_EQ(tool.CheckWaterCells(24), 8u);

    Place(15, 6, 0, {{kVYRNetworkRoad, 0x2}});
    cSpanTool& crowded = LakeRoad();
    crowded.FindWaterBridges(24, kVYRNetworkRoad);
    EXPECT_TRUE(crowded.GetBridgeCandidates().empty());
}

TEST_F(cBridgeTest, LayoutFromTheTextServesOnlyItsExactLengthWithEveryCellAndLevel)
{
    std::vector<BridgeEntry> entries = {SpanTestEntry(4)};
    BridgeLayout layout;
    for (Uint32 i = 0; i < 7; ++i)
        layout.pieces.push_back({1.0f, 500 + i, 1, i == 0 ? 2.0f : -1.0f, i == 3 ? 1u : 0u});
    layout.levels = {-4, -2, 0, 0, 0, 0, -2, -4};
    entries[0].layouts[7] = layout;
    BridgeLayout shortLayout = layout;
    shortLayout.pieces.pop_back();
    entries[0].layouts[8] = shortLayout;
    entries[0].cableFactor = 9.0f;
    cSpanTool& tool = LakeRoad(entries);
    tool.FindWaterBridges(24, kVYRNetworkRoad);
    ASSERT_EQ(tool.GetBridgeCandidates().size(), 1u);
    const VYRBridgeCandidate& bridge = tool.GetBridgeCandidates()[0];
    ASSERT_EQ(bridge.pieces.size(), 7u);
    const Float32 deck = bridge.deckHeight;
    for (Uint32 i = 0; i < 7; ++i)
    {
        const VYRBridgePiece& piece = bridge.pieces[i];
        EXPECT_EQ(piece.model, 500 + i);
        // Dragged towards +x: a quarter turn of 1 walks the cells forward.
        EXPECT_EQ(piece.rotation, 2);
        EXPECT_EQ(piece.x, Sint32(9 + i));
        EXPECT_FLOAT_EQ(piece.top, deck + 1.0f);
        EXPECT_FLOAT_EQ(piece.corner[0], deck + layout.levels[i]);
        EXPECT_FLOAT_EQ(piece.corner[1], deck + layout.levels[i]);
        EXPECT_FLOAT_EQ(piece.corner[2], deck + layout.levels[i + 1]);
        EXPECT_FLOAT_EQ(piece.corner[3], deck + layout.levels[i + 1]);
    }
    EXPECT_FLOAT_EQ(bridge.pieces[0].foundationDepth, 2.0f);
    // The pylon opens a cable section that stays open to the end of the bridge.
    EXPECT_EQ(bridge.pieces[2].cableFlags, 0);
    // Along x the cables hang on the bridge's z sides (axis bits 2).
    EXPECT_EQ(bridge.pieces[3].cableFlags, 2 | 4);
    EXPECT_EQ(bridge.pieces[4].cableFlags, 2);
    EXPECT_FLOAT_EQ(bridge.pieces[4].cableFactor, 9.0f);

    // One piece short of the length: the default layout (its span model) is used instead.
    std::vector<BridgeEntry> shorter = entries;
    shorter[0].layouts.erase(7);
    shorter[0].layouts[7] = shortLayout;
    cSpanTool& fallback = LakeRoad(shorter);
    fallback.FindWaterBridges(24, kVYRNetworkRoad);
    ASSERT_EQ(fallback.GetBridgeCandidates().size(), 1u);
    EXPECT_EQ(fallback.GetBridgeCandidates()[0].pieces[3].model, 200u);
}

TEST_F(cBridgeTest, ValleyBridgeSpansADeepEnoughValleyWithFreeBanks)
{
    // Rows of vertices: a first dip at row 10, the floor 11..14, the far bank from row 15.
    Raise(0, 64, 20.0f, true);
    Raise(10, 10, 10.0f, true);
    Raise(11, 14, 0.0f, true);
    NetworkTuning& tuning = gNetworkTypeRules[kVYRNetworkRoad].tuning;
    tuning.tuningFloat7 = 5.0f;
    tuning.tuningFloat8 = 1.0f;
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {SpanTestEntry(4)};
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    tool.Path({5, 2}, {5, 25});
    tool.FindValleyBridges(24, kVYRNetworkRoad);
    ASSERT_EQ(tool.GetBridgeCandidates().size(), 1u);
    const VYRBridgeCandidate& bridge = tool.GetBridgeCandidates()[0];
    EXPECT_EQ(bridge.firstRun, 7);
    EXPECT_EQ(bridge.lastRun, 13);
    EXPECT_EQ(bridge.valley, 1);
    EXPECT_FLOAT_EQ(bridge.deckHeight, 20.0f);
    EXPECT_FLOAT_EQ(bridge.baseHeight, 20.0f);
    EXPECT_EQ(tool.Kind(10), kSegmentBridge);

    // Any occupant beside the span refuses it and forgets the offered entries.
    Put(6, 13, kVYROccupantTypeBuilding);
    cSpanTool& crowded = SpanTool(kVYRNetworkRoad);
    crowded.Path({5, 2}, {5, 25});
    crowded.FindValleyBridges(24, kVYRNetworkRoad);
    EXPECT_TRUE(crowded.GetBridgeCandidates().empty());
    std::vector<Uint32> ids;
    EXPECT_FALSE(crowded.GetResultIds(ids));

    // A shallower valley than the minimum depth gets none.
    tuning.tuningFloat7 = 25.0f;
    cSpanTool& shallow = SpanTool(kVYRNetworkRoad);
    shallow.Path({5, 2}, {5, 25});
    shallow.FindValleyBridges(24, kVYRNetworkRoad);
    EXPECT_TRUE(shallow.GetBridgeCandidates().empty());
}

TEST_F(cBridgeTest, DefaultLayoutPlacesEndsPylonsAndSpansWithTheirHeights)
{
    const VYRBridgeCandidate candidate = LaidOut(PylonEntry());
    ASSERT_EQ(candidate.pieces.size(), 10u);
    const Uint32 kinds[10] = {0, 1, 2, 2, 1, 2, 2, 1, 2, 0};
    const Uint32 models[10] = {100, 300, 200, 200, 300, 200, 200, 300, 200, 100};
    const Uint8 rotations[10] = {1, 2, 1, 1, 2, 1, 1, 2, 1, 3};
    for (Uint32 i = 0; i < 10; ++i)
    {
        EXPECT_EQ(candidate.pieces[i].kind, kinds[i]) << i;
        EXPECT_EQ(candidate.pieces[i].model, models[i]) << i;
        EXPECT_EQ(candidate.pieces[i].rotation, rotations[i]) << i;
        EXPECT_EQ(candidate.pieces[i].cableFlags, 0) << i;
    }
    const VYRBridgePiece& pylon = candidate.pieces[1];
    EXPECT_FLOAT_EQ(pylon.top, 33.0f);
    EXPECT_FLOAT_EQ(pylon.foundationDepth, 5.0f);
    EXPECT_FLOAT_EQ(candidate.pieces[2].top, 31.0f);
    EXPECT_FLOAT_EQ(candidate.pieces[2].foundationDepth, -1.0f);
    // The start ramp is low at its outer (-x) side, the mirrored end ramp at its +x side.
    const VYRBridgePiece& start = candidate.pieces[0];
    EXPECT_FLOAT_EQ(start.corner[0], 26.0f);
    EXPECT_FLOAT_EQ(start.corner[1], 26.0f);
    EXPECT_FLOAT_EQ(start.corner[2], 30.0f);
    EXPECT_FLOAT_EQ(start.corner[3], 30.0f);
    EXPECT_FLOAT_EQ(start.top, 30.0f);
    EXPECT_FLOAT_EQ(start.foundationDepth, 3.0f);
    const VYRBridgePiece& end = candidate.pieces[9];
    EXPECT_FLOAT_EQ(end.corner[0], 30.0f);
    EXPECT_FLOAT_EQ(end.corner[2], 26.0f);
    EXPECT_FLOAT_EQ(end.corner[3], 26.0f);
}

TEST_F(cBridgeTest, BadEntriesLayOutWithoutPylonsAndWithoutReadingPastTheirLists)
{
    const struct
    {
        const char* name;
        void (*change)(BridgeEntry&);
    } cases[] = {
        {"no pylon section", [](BridgeEntry& e) { e.pylonRuns = 0; }},
        {"no pylon spacing", [](BridgeEntry& e) { e.pylonSpacing = 0; }},
        {"too short for its approaches",
         [](BridgeEntry& e)
         {
             e.secondSpacing = 5;
             e.minPylons = 2;
         }},
        {"lists shorter than the runs",
         [](BridgeEntry& e)
         {
             e.endRuns = 3;
             e.pylonRuns = 2;
         }},
        // End spans that cancel the inner ones (2F + n = 0) keep the first spacing.
        {"no second pass", [](BridgeEntry& e) { e.spanValue = -1.0f; }},
    };
    for (const auto& c : cases)
    {
        BridgeEntry entry = PylonEntry();
        entry.panelTexture1 = entry.panelTexture2 = 7;
        c.change(entry);
        const VYRBridgeCandidate candidate = LaidOut(entry);
        ASSERT_EQ(candidate.pieces.size(), 10u) << c.name;
        if (entry.spanValue < 0.0f)
        {
            for (Uint32 i : {1, 4, 7})
                EXPECT_EQ(candidate.pieces[i].kind, 1u) << c.name;
            continue;
        }
        if (entry.pylonRuns == 2)
        {
            EXPECT_EQ(candidate.pieces[1].model, 0u) << c.name;
            EXPECT_FLOAT_EQ(candidate.pieces[1].foundationDepth, -1.0f) << c.name;
            continue;
        }
        for (const VYRBridgePiece& piece : candidate.pieces)
        {
            EXPECT_NE(piece.kind, 1u) << c.name;
            EXPECT_EQ(piece.cableFlags, 0) << c.name;
        }
    }
}

TEST_F(cBridgeTest, CableBridgeSagsBetweenItsPylons)
{
    const VYRBridgeCandidate candidate = LaidOut(PanelEntry(12.0f));
    ASSERT_EQ(candidate.pieces.size(), 10u);
    EXPECT_EQ(candidate.pieces[1].cableFlags, 2 | 4);
    EXPECT_EQ(candidate.pieces[2].cableFlags, 2);
    EXPECT_FLOAT_EQ(candidate.pieces[2].cableFactor, 12.0f);
    // The inner span from the pylon at x = 3 to the one at x = 6 is lowest at its middle.
    EXPECT_FLOAT_EQ(candidate.pieces[3].cable[0], 0.25f);
    EXPECT_LT(candidate.pieces[3].cable[0], candidate.pieces[2].cable[0]);
    for (const VYRBridgePiece& piece : candidate.pieces)
        for (Float32 factor : piece.cable)
        {
            EXPECT_GE(factor, 0.25f);
            EXPECT_LE(factor, 1.0f);
        }
    // A section without a length has no shape.
    VYRBridgePiece single[1];
    single[0].cable[0] = 1.0f;
    VYRShapeCableSection(single, 1, 1, 0.5f, 1);
    EXPECT_FLOAT_EQ(single[0].cable[0], 1.0f);
}

TEST_F(cBridgeTest, CableLinesFanFromEachPylonAndSplitAtCellEdges)
{
    BridgeEntry entry = PylonEntry();
    entry.hasCables = 1;
    entry.cableLinesPerSet = 3;
    entry.cableTexture = 77;
    entry.cableWidth = 0.5f;
    // Lines from the pylon's top fanning towards the deck on either side of it.
    const Float32 back[6] = {0, 20, 0, -24, 5, 0}, ahead[6] = {0, 20, 0, 24, 5, 0};
    std::copy(std::begin(ahead), std::end(ahead), entry.cableA);
    std::copy(std::begin(back), std::end(back), entry.cableB);
    std::copy(std::begin(back), std::end(back), entry.cableC);
    std::copy(std::begin(ahead), std::end(ahead), entry.cableMirror);
    const VYRBridgeCandidate candidate = LaidOut(entry);
    size_t lines = 0;
    for (const VYRBridgePiece& piece : candidate.pieces)
        for (const VYRBridgeLine& line : piece.lines)
        {
            ++lines;
            EXPECT_EQ(line.texture, 77u);
            // Each part of a line lies inside the cell it is drawn on.
            EXPECT_GE(std::min(line.from[0], line.to[0]), 16.0f * piece.x - 0.01f);
            EXPECT_LE(std::max(line.from[0], line.to[0]), 16.0f * (piece.x + 1) + 0.01f);
        }
    EXPECT_GT(lines, 0u);

    // One line per set for N = 1, none for 0; a line without a horizontal extent adds nothing.
    const Float32 a[3] = {8, 40, 8}, b[3] = {8, 30, 8}, c[3] = {40, 30, 8}, d[3] = {40, 20, 8};
    for (const auto& [count, expected] : {std::pair<Uint32, bool>{0, false}, {1, true}})
    {
        VYRBridgeCandidate copy = candidate;
        for (VYRBridgePiece& piece : copy.pieces)
            piece.lines.clear();
        VYRAddCableLines(copy.pieces.data(), 10, 1, a, b, c, d, count, 1, 0.5f);
        size_t made = 0;
        for (const VYRBridgePiece& piece : copy.pieces)
            made += piece.lines.size();
        EXPECT_EQ(made > 0, expected) << count;
        for (VYRBridgePiece& piece : copy.pieces)
            piece.lines.clear();
        VYRAddCableLine(copy.pieces.data(), 10, 1, a, b, 1, 0.5f);
        for (const VYRBridgePiece& piece : copy.pieces)
            EXPECT_TRUE(piece.lines.empty());
    }
}

TEST_F(cBridgeTest, BridgeOccupantsStandOnFoundationsAndCarryTheirPanels)
{
    BridgeEntry entry = PanelEntry(6.0f);
    entry.panelTileSize = 4.0f;
    // A square outline of 8 around the piece's position in every rotation.
    for (Uint32 turn = 0; turn < 4; ++turn)
        for (Float32 v : {-4.0f, -4.0f, -4.0f, 4.0f, 4.0f, 4.0f, 4.0f, -4.0f})
        {
            entry.footprint.push_back(v);
            entry.pylonFootprint.push_back(v);
        }
    VYRBridgeCandidate candidate = LaidOut(entry, 12.0f);
    cSpanTool& tool = *spanTools.back();
    candidate.pieces[1].lines.push_back({{50, 20, 88}, {60, 22, 88}, 0.5f, 77});
    tool.GetBridgeCandidates() = {candidate};
    // A bridge whose last run is not solved is not built, nor any after it.
    VYRBridgeCandidate unsolved = candidate;
    unsolved.lastRun = 30;
    tool.GetBridgeCandidates().push_back(unsolved);
    tool.GetBridgeCandidates().push_back(candidate);
    std::vector<VYRFixedSpan> spans;
    tool.PinBridgeCornerHeights(spans);
    EXPECT_EQ(spans.size(), 1u);
    std::vector<cIVYROccupant*> built;
    tool.BuildBridgeOccupants(&built);
    ASSERT_EQ(built.size(), 10u);
    ASSERT_EQ(tool.made.size(), 10u);
    for (cIVYROccupant* occupant : built)
        occupant->Release();
    auto triangles = [&](Uint32 i, Uint32 texture)
    {
        size_t n = 0;
        for (const VYRNetworkTriangle& t : tool.made[i]->GetTriangles())
            n += t.textureId == texture;
        return n;
    };
    // The pylon (depth 5 under a top at 12) reaches the ground at 0 on one prism; the span has
    // no foundation.
    const size_t pylonTriangles = tool.made[1]->GetTriangles().size();
    EXPECT_GE(pylonTriangles, 10u);
    // Each side of the pylon cell is split at its middle into two panels: 6 high with tiles of
    // 4, two strips each, both faces of each quad.
    EXPECT_EQ(triangles(1, 7), 2u * 2u * 4u);
    EXPECT_EQ(triangles(1, 8), 2u * 2u * 4u);
    EXPECT_EQ(triangles(1, 77), 4u);
    EXPECT_EQ(triangles(2, 77), 0u);
    cIVYRNetworkOccupant& span = *tool.made[2];
    EXPECT_TRUE(span.GetFlags() & kVYRNetworkFlagRaisedBase);
    EXPECT_FALSE(span.GetFlags() & kVYRNetworkFlagFirstTriangle);
    // A bridge piece that is not usable yet is drawn translucent.
    EXPECT_TRUE(span.GetFlags() & kVYRNetworkFlagTranslucent);
    EXPECT_TRUE(span.GetFlags() & kVYRNetworkFlagPreBuiltModel);
    const VYRNetworkCellRecord* record = tool.GetCellRecords().Find(VYRPackCellKey(4, 5));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->fromOccupant);
    EXPECT_TRUE(record->inserted);
}

TEST_F(cBridgeTest, FoundationsStopAtTheTerrainAndPanelsTileFromTheTop)
{
    const struct
    {
        Float32 depth;
        Float32 centre;
        size_t prisms;
    } cases[] = {
        {-1.0f, 0.0f, 0}, // no foundation
        {20.0f, 0.0f, 0}, // its bottom lies below the lowest corner
        {5.0f, 0.0f, 1},  // down to the terrain in one
        {5.0f, 3.0f, 2},  // stacked, meeting just below the terrain at the centre
    };
    BridgeEntry entry = SpanTestEntry(4);
    for (Uint32 turn = 0; turn < 4; ++turn)
        for (Float32 v : {-4.0f, -4.0f, -4.0f, 4.0f, 4.0f, 4.0f, 4.0f, -4.0f})
            entry.footprint.push_back(v);
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {entry};
    for (const auto& c : cases)
    {
        terrain.altitude = c.centre;
        cSpanTool& tool = SpanTool(kVYRNetworkRoad);
        tool.Path({0, 5}, {20, 5});
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(4, 5, kVYRNetworkRoad);
        for (Uint32 v : record.vertexIndex)
            terrain.heights[{v % 65, v / 65}] = 0.0f;
        for (Float32& h : record.cornerHeight)
            h = 12.0f;
        VYRBridgePiece piece;
        piece.kind = 2;
        piece.x = 4;
        piece.z = 5;
        piece.foundationDepth = c.depth;
        tool.BuildBridgePieceOccupant(piece, record, entry, nullptr);
        ASSERT_EQ(tool.made.size(), 1u);
        // Each prism is four sides of two triangles and a top of two.
        EXPECT_EQ(tool.made[0]->GetTriangles().size(), 10u * c.prisms) << c.depth << c.centre;
    }

    cKWRefPtr<cVYRNetworkOccupant> panel(new cVYRNetworkOccupant());
    const Float32 a[2] = {0, 0}, b[2] = {16, 0}, u[2] = {0, 1}, base[2] = {10, 10};
    const struct
    {
        Float32 tile;
        Float32 height;
        size_t strips;
    } panels[] = {{8, 3, 1}, {0, 3, 1}, {-2, 3, 1}, {4, 10, 3}};
    for (const auto& p : panels)
    {
        const size_t before = panel->GetTriangles().size();
        const Float32 height[2] = {p.height, p.height};
        VYRAddTiledPanel(*panel, a, b, p.tile, base, height, u, 1, 2);
        EXPECT_EQ(panel->GetTriangles().size() - before, 4 * p.strips) << p.tile;
    }
}

TEST_F(cBridgeTest, PinnedCornersFollowTheBridgeAndFixItsSpan)
{
    const VYRBridgeCandidate candidate = LaidOut(PylonEntry());
    cSpanTool& tool = *spanTools.back();
    tool.GetBridgeCandidates() = {candidate};
    std::vector<VYRFixedSpan> spans;
    tool.PinBridgeCornerHeights(spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].firstRun, 2);
    EXPECT_EQ(spans[0].lastRun, 11);
    EXPECT_FLOAT_EQ(spans[0].startHeight, 26.0f);
    EXPECT_FLOAT_EQ(spans[0].endHeight, 26.0f);
    for (Uint32 i = 0; i < 10; ++i)
    {
        const VYRNetworkCellRecord* record = tool.GetCellRecords().Find(VYRPackCellKey(2 + i, 5));
        ASSERT_NE(record, nullptr);
        for (Uint32 c = 0; c < 4; ++c)
        {
            EXPECT_FLOAT_EQ(record->cornerHeight[c], candidate.pieces[i].corner[c]);
            EXPECT_FLOAT_EQ(record->heightRange[c].min, candidate.pieces[i].corner[c]);
            EXPECT_FLOAT_EQ(record->heightRange[c].max, candidate.pieces[i].corner[c]);
        }
    }
    Float32 x = 0, z = 0;
    tool.VertexToWorldXZ(3 * 65 + 7, x, z);
    EXPECT_FLOAT_EQ(x, 112.0f);
    EXPECT_FLOAT_EQ(z, 48.0f);
}

// A drag that moves while its bridge stays shows the same bridge pieces again, filed in the city
// and drawn as a fresh drag draws them; a bridge whose entry changed, a cancelled drag and a
// commit make new pieces or shut the kept ones down.
TEST_F(cBridgeTest, PreviewKeepsTheBridgeWhileItsSpanStays)
{
    BridgeEntry entry = PanelEntry(6.0f);
    for (Uint32 turn = 0; turn < 4; ++turn)
        for (Float32 v : {-4.0f, -4.0f, -4.0f, 4.0f, 4.0f, 4.0f, 4.0f, -4.0f})
        {
            entry.footprint.push_back(v);
            entry.pylonFootprint.push_back(v);
        }
    Lake(10, 14, 5);
    gNetworkTypeRules[kVYRNetworkRoad].tuning.angleA = 1.0f;
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {entry};
    cSpanTool& tool = SpanTool<cRulelessSpanTool>(kVYRNetworkRoad);
    // The bridge pieces a drag of the tool shows in the city.
    auto drag = [&](cSpanTool& on, bool commit)
    {
        on.Reset();
        on.SetDragPoints({{2, 5}, {25, 5}});
        on.SolveAndBuild(commit, false, false, kVYRNetworkRoad);
        std::vector<cVYRNetworkOccupantWithPreBuiltModel*> shown;
        for (auto& piece : on.made)
            if (dynamic_cast<cVYRNetworkBridgeOccupant*>(piece.get()) &&
                piece->AsOccupant()->TestFlags(kVYROccupantFlagFiled))
                shown.push_back(piece.get());
        return shown;
    };
    // What a piece shows: its triangles, flags and position.
    auto look = [](cVYRNetworkOccupantWithPreBuiltModel* piece)
    {
        Float32 p[3];
        piece->AsOccupant()->GetPosition(p);
        std::vector<Uint8> bytes(piece->GetTriangles().size() * sizeof(VYRNetworkTriangle));
        std::memcpy(bytes.data(), piece->GetTriangles().data(), bytes.size());
        return std::make_tuple(bytes, piece->GetFlags(), p[0], p[1], p[2],
                               piece->AsOccupant()->IsInitialized());
    };
    const auto first = drag(tool, false);
    ASSERT_GE(first.size(), 5u);
    const size_t made = tool.made.size();
    const auto again = drag(tool, false);
    EXPECT_EQ(again, first);
    // The plain pieces are made anew; the bridge's are not.
    EXPECT_EQ(tool.made.size() - made, made - first.size());
    std::vector<decltype(look(first[0]))> looks;
    for (cVYRNetworkOccupantWithPreBuiltModel* piece : again)
        looks.push_back(look(piece));
    // The pieces look as those of the same drag by a tool without a kept bridge, with the first
    // tool's preview put away.
    auto expectAsFresh = [&](const std::vector<cVYRNetworkOccupantWithPreBuiltModel*>& shown)
    {
        std::vector<decltype(look(first[0]))> seen;
        for (cVYRNetworkOccupantWithPreBuiltModel* piece : shown)
            seen.push_back(look(piece));
        tool.Reset();
        cSpanTool& fresh = SpanTool<cRulelessSpanTool>(kVYRNetworkRoad);
        const auto reference = drag(fresh, false);
        ASSERT_EQ(reference.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_EQ(std::find(shown.begin(), shown.end(), reference[i]), shown.end());
            EXPECT_EQ(look(reference[i]), seen[i]) << i;
        }
        fresh.Reset();
        fresh.RemovePreviewOccupants();
    };
    expectAsFresh(again);

    // Deeper ground under a pylon lengthens its foundation: the pieces it changes are made anew.
    ASSERT_EQ(tool.GetBridgeCandidates().size(), 1u);
    const std::vector<VYRBridgePiece>& pieces = tool.GetBridgeCandidates()[0].pieces;
    auto pylon = std::find_if(pieces.begin(), pieces.end(),
                              [](const VYRBridgePiece& piece)
                              { return piece.kind == 1 && piece.foundationDepth >= 0.0f; });
    ASSERT_NE(pylon, pieces.end());
    const std::pair<Uint32, Uint32> under = {Uint32(pylon->x), Uint32(pylon->z)};
    terrain.heights[under] = 0.0f;
    const auto deeper = drag(tool, false);
    ASSERT_EQ(deeper.size(), first.size());
    EXPECT_NE(deeper, first);
    expectAsFresh(deeper);
    terrain.heights[under] = 2.0f;

    // A changed entry gives new pieces, and the kept ones are shut down.
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries[0].panelBaseOffset = 1.0f;
    const auto changed = drag(tool, false);
    ASSERT_EQ(changed.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(std::find(first.begin(), first.end(), changed[i]), first.end());
        EXPECT_FALSE(first[i]->AsOccupant()->TestFlags(kVYROccupantFlagFiled));
        EXPECT_FALSE(first[i]->AsOccupant()->IsInitialized());
    }
    EXPECT_NE(look(changed[1]), looks[1]);

    // Cancelling shuts the kept pieces down.
    tool.Reset();
    tool.RemovePreviewOccupants();
    for (cVYRNetworkOccupantWithPreBuiltModel* piece : changed)
    {
        EXPECT_FALSE(piece->AsOccupant()->TestFlags(kVYROccupantFlagFiled));
        EXPECT_FALSE(piece->AsOccupant()->IsInitialized());
    }

    // A commit builds its own pieces and shuts down those of the preview before it.
    const auto preview = drag(tool, false);
    const auto built = drag(tool, true);
    ASSERT_EQ(built.size(), preview.size());
    for (size_t i = 0; i < built.size(); ++i)
    {
        EXPECT_EQ(std::find(preview.begin(), preview.end(), built[i]), preview.end());
        EXPECT_FALSE(preview[i]->AsOccupant()->IsInitialized());
        EXPECT_FALSE(built[i]->GetFlags() & kVYRNetworkFlagPreview);
    }
}

class cEdgeTest : public cSpanTest
{
protected:
    void SetUp() override
    {
        cSpanTest::SetUp();
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
        CacheCitySubsystems();
    }
    // A drag of the type that leaves the city at its +x edge along row 5.
    cSpanTool& ToTheEdge(Uint32 type, Sint32 row = 5)
    {
        cSpanTool& tool = SpanTool(type);
        tool.Path({58, row}, {63, row});
        tool.PlanPathCells(type);
        return tool;
    }
    cSpanNeighbors neighbours;
};

TEST_F(cEdgeTest, DragOffTheCityPlansOneConnectionPerEdgeCell)
{
    cSpanTool& road = ToTheEdge(kVYRNetworkRoad);
    EXPECT_TRUE(road.AddEdgeConnections(false, kVYRNetworkRoad));
    ASSERT_EQ(road.GetEdgeConnections().size(), 1u);
    const VYREdgeConnection& entry = road.GetEdgeConnections()[0];
    EXPECT_EQ(entry.cellKey, VYRPackCellKey(63, 5));
    EXPECT_EQ(entry.edgeBits, 0x00020000u);
    EXPECT_EQ(entry.x, 64);
    EXPECT_EQ(entry.z, 5);
    EXPECT_EQ(entry.kind, 2u);
    EXPECT_EQ(road.GetPendingEdges().size(), 1u);
    VYREdgeConnectionInfo info;
    ASSERT_TRUE(road.GetFirstEdgeConnection(info));
    EXPECT_EQ(info.x, 64);
    EXPECT_EQ(info.kind, 2u);

    // Types without a connection kind plan none, and neither does a place already connected.
    for (Uint32 type : {kVYRNetworkStreet, kVYRNetworkOneWayRoad})
    {
        cSpanTool& tool = ToTheEdge(type);
        EXPECT_FALSE(tool.AddEdgeConnections(false, type)) << type;
        EXPECT_TRUE(tool.GetEdgeConnections().empty());
    }
    neighbours.existing.insert({2, 64, 5});
    EXPECT_FALSE(ToTheEdge(kVYRNetworkRoad).AddEdgeConnections(false, kVYRNetworkRoad));
    // A drag that stays inside the city has no edge to connect.
    cSpanTool& inside = SpanTool(kVYRNetworkRoad);
    inside.Path({50, 8}, {60, 8});
    EXPECT_FALSE(inside.AddEdgeConnections(false, kVYRNetworkRoad));
}

TEST_F(cEdgeTest, DiagonalExitPlansOneEntryKeyedByTheCornerCell)
{
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    tool.SetDragPoints({{58, 58}, {63, 63}});
    VYRNetworkCell from = {58, 58}, to = {63, 63};
    tool.BuildPath(from, to, true, kVYRNetworkRoad);
    tool.SetSolvedCount(tool.GetSegmentCount());
    tool.PlanPathCells(kVYRNetworkRoad);
    ASSERT_TRUE(tool.AddEdgeConnections(true, kVYRNetworkRoad));
    ASSERT_EQ(tool.GetEdgeConnections().size(), 1u);
    const VYREdgeConnection& entry = tool.GetEdgeConnections()[0];
    EXPECT_EQ(entry.cellKey, VYRPackCellKey(63, 63));
    EXPECT_TRUE(entry.x == 64 || entry.z == 64);
    EXPECT_NE(entry.edgeBits & 0x01010101, 0u);
    EXPECT_EQ(entry.flag, 0);
}

TEST_F(cEdgeTest, WideConnectionNeedsOneNeighbourAcrossItsWidth)
{
    // The wide drag takes the rows 4 and 5.
    neighbours.cities[{64, 4}] = 1;
    neighbours.cities[{64, 5}] = 2;
    cSpanTool& split = ToTheEdge(kVYRNetworkAvenue);
    EXPECT_FALSE(split.AddEdgeConnections(false, kVYRNetworkAvenue));
    neighbours.cities[{64, 5}] = 1;
    cSpanTool& avenue = ToTheEdge(kVYRNetworkAvenue);
    ASSERT_TRUE(avenue.AddEdgeConnections(false, kVYRNetworkAvenue));
    ASSERT_EQ(avenue.GetEdgeConnections().size(), 2u);
    // The two cells of the wide end carry opposite connection flags.
    EXPECT_NE(avenue.GetEdgeConnections()[0].flag, avenue.GetEdgeConnections()[1].flag);
    EXPECT_EQ(avenue.GetEdgeConnections()[0].kind, 8u);
}

TEST_F(cEdgeTest, CommitReplacesOtherSurfaceConnectionsAtThePosition)
{
    cSpanTool& road = ToTheEdge(kVYRNetworkRoad);
    ASSERT_TRUE(road.AddEdgeConnections(false, kVYRNetworkRoad));
    road.CommitEdgeConnections();
    std::set<Uint32> removed;
    for (const auto& [add, kind, x, z, flip] : neighbours.calls)
    {
        EXPECT_EQ(x, 64);
        EXPECT_EQ(z, 5);
        if (!add)
            removed.insert(kind);
    }
    EXPECT_EQ(removed, (std::set<Uint32>{1, 3, 7, 8, 10, 11, 12}));
    ASSERT_FALSE(neighbours.calls.empty());
    EXPECT_EQ(std::get<0>(neighbours.calls.back()), 1);
    EXPECT_EQ(std::get<1>(neighbours.calls.back()), 2u);
}

// A road dragged off any of the four edges plans its connection, and committing it gives the
// city's neighbours simulator the connection at the cell beyond the edge. The sides towards lower
// coordinates read their side's byte alone, not the sides above it, so a road whose edge cell
// is capped there (as the solver leaves it) is planned as well.
TEST_F(cEdgeTest, ARoadDraggedOffEachEdgeConnectsThroughTheNeighboursSimulator)
{
    const struct
    {
        const char* edge;
        VYRNetworkCell from, to;
        Uint32 bits, inward;
        Sint32 x, z;
    } cases[] = {
        {"west", {5, 20}, {0, 20}, 0x00000002u, 0x00020000u, -1, 20},
        {"north", {20, 5}, {20, 0}, 0x00000200u, 0x02000000u, 20, -1},
        {"east", {58, 20}, {63, 20}, 0x00020000u, 0x00000002u, 64, 20},
        {"south", {20, 58}, {20, 63}, 0x02000000u, 0x00000200u, 20, 64},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRNeighborsSimulator> simulator(new cVYRNeighborsSimulator());
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] =
            static_cast<cIVYRNeighborsSimulator*>(simulator.get());
        CacheCitySubsystems();
        cSpanTool& road = SpanTool(kVYRNetworkRoad);
        road.Path(c.from, c.to);
        road.PlanPathCells(kVYRNetworkRoad);
        // The edge cell as the solver leaves it: a cap, its only side the one back into the city.
        VYRNetworkCellRecord* edge =
            road.GetCellRecord(VYRPackCellKey(Uint32(c.to.x), Uint32(c.to.z)));
        ASSERT_TRUE(edge) << c.edge;
        edge->edges[kVYRNetworkRoad] = edge->combinedEdges = c.inward;
        ASSERT_TRUE(road.AddEdgeConnections(false, kVYRNetworkRoad)) << c.edge;
        ASSERT_EQ(road.GetEdgeConnections().size(), 1u) << c.edge;
        EXPECT_EQ(road.GetEdgeConnections()[0].edgeBits, c.bits) << c.edge;
        VYREdgeConnectionInfo info;
        ASSERT_TRUE(road.GetFirstEdgeConnection(info)) << c.edge;
        EXPECT_EQ(info.x, c.x) << c.edge;
        EXPECT_EQ(info.z, c.z) << c.edge;
        EXPECT_EQ(info.kind, 2u) << c.edge;
        road.CommitEdgeConnections();
        cVYRNeighborConnectionList connections;
        simulator->GetConnections(connections);
        EXPECT_EQ(connections.size(), 1u) << c.edge;
        EXPECT_TRUE(simulator->HasConnection(2, c.x, c.z)) << c.edge;
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
        CacheCitySubsystems();
    }
}

TEST_F(cEdgeTest, PlaceBetweenLaysAStraightDragAndExtendsOntoItsNetwork)
{
    cSpanTool& tool = SpanTool<cPlacingTool>(kVYRNetworkRoad);
    EXPECT_TRUE(tool.PlaceBetween(3, 3, 8, 3, 0, nullptr, false, -1));
    std::vector<VYRNetworkCell> cells;
    tool.GetPathCells(cells);
    EXPECT_EQ(cells.size(), 6u);
    EXPECT_TRUE(tool.GetDragPoints().empty());
    EXPECT_NE(tool.GetCellRecords().Find(VYRPackCellKey(8, 3)), nullptr);

    // With a mask the leg grows onto a road before its start; a rail after its end is crossed
    // by the second tool.
    Place(2, 10, 0, {{kVYRNetworkRoad, 0x2}});
    Place(9, 10, 0, {{kVYRNetworkRail, 0x2}});
    cKWRefPtr<cCrossingTool> crossing(new cCrossingTool(kVYRNetworkRail));
    cSpanTool& leg = SpanTool<cPlacingTool>(kVYRNetworkRoad);
    EXPECT_TRUE(leg.PlaceBetween(3, 10, 8, 10, 0x3, crossing, true, -1));
    cells.clear();
    leg.GetPathCells(cells);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front().x, 2);
    EXPECT_EQ(cells.back().x, 8);
    ASSERT_EQ(crossing->asked.size(), 1u);
    EXPECT_EQ(crossing->asked[0], (std::vector<Sint32>{9, 10, 8, 10}));
    // Two cells that share neither row nor column build nothing.
    cSpanTool& apart = SpanTool<cPlacingTool>(kVYRNetworkRoad);
    EXPECT_TRUE(apart.PlaceBetween(3, 20, 8, 25, 0x1, nullptr, false, -1));
    cells.clear();
    apart.GetPathCells(cells);
    EXPECT_TRUE(cells.empty());
}

// A tool whose vertices without a solved height stand above the ground, as an underground
// tool's lie below it.
class cLiftedTool : public cSpanTool
{
public:
    using cSpanTool::cSpanTool;
    Float32 GetVertexHeight(Uint32 vertex) const override
    {
        Float32 height = 0.0f;
        if (mVertexHeights.GetHeight(vertex, height))
            return height;
        return cSpanTool::GetVertexHeight(vertex) + 40.0f;
    }
};

TEST_F(cEdgeTest, ChangedExistingPiecesRereadEachCornerAsTheToolAnswersIt)
{
    // Three existing pieces in a row, their corners solved or not, found by the solve's table by
    // id or by its index, on a tool with its own heights for the vertices the solve does not
    // hold: every corner must be what GetVertexHeight answers (the copy of a joinable piece's
    // vertex for it), and the pieces queued those read from the city whose heights changed and
    // that were not placed yet, in the order of the keys.
    const struct sCase
    {
        const char* what;
        bool lifted;
        Uint32 solvedCorners;
        Float32 height;
        bool indexed;
        Sint32 joinable, placed;
        // A cell whose record is planned, not read from its piece: its heights are written,
        // and it is never queued.
        Sint32 planned = -1;
    } cases[] = {
        {"every corner solved at a new height", false, 0xf, 2.0f, false, -1, -1},
        {"every corner solved at its own height", true, 0xf, 0.0f, false, -1, -1},
        {"every corner solved, found by the index", true, 0xf, 2.0f, true, -1, -1},
        {"some corners solved", true, 0x5, 2.0f, false, -1, -1},
        {"some corners solved, found by the index", true, 0x6, 2.0f, true, -1, -1},
        {"no corner solved", true, 0x0, 2.0f, false, -1, -1},
        {"no corner solved on a plain tool", false, 0x0, 2.0f, false, -1, -1},
        {"a joinable piece's copies solved", true, 0xf, 2.0f, false, 1, -1},
        {"a piece placed already", true, 0xf, 2.0f, false, -1, 2},
        {"a planned cell at a new height", true, 0xf, 2.0f, false, -1, -1, 0},
        {"a planned cell at its own height", true, 0xf, 0.0f, false, -1, -1, 1},
        {"a planned cell, some corners solved", true, 0x5, 2.0f, true, -1, -1, 2},
    };
    Uint32 row = 2;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        row += 3;
        for (Uint32 x = 4; x <= 6; ++x)
            Place(static_cast<Sint32>(x), static_cast<Sint32>(row), 0,
                  {{kVYRNetworkRoad, 0x00020002}})
                .SetTexture(0x5100 + x, 1);
        cSpanTool& tool =
            c.lifted ? SpanTool<cLiftedTool>(kVYRNetworkRoad) : SpanTool(kVYRNetworkRoad);
        tVYRCellKeySet keys;
        std::vector<std::pair<Uint32, Float32>> solved;
        std::set<Uint32> corners;
        for (Uint32 x = 4; x <= 6; ++x)
        {
            const Uint32 key = VYRPackCellKey(x, row);
            VYRNetworkCellRecord* record = tool.GetCellRecord(key);
            ASSERT_NE(record, nullptr);
            keys.insert(key);
            record->joinable = static_cast<Sint32>(x) - 4 == c.joinable;
            if (static_cast<Sint32>(x) - 4 == c.planned)
                record->fromOccupant = 0;
            if (static_cast<Sint32>(x) - 4 == c.placed)
            {
                record->placedIndex = 0;
                tool.GetPlacedCells().push_back({0x77, 0, key});
            }
            for (Uint32 k = 0; k < 4; ++k)
            {
                const Uint32 v = record->vertexIndex[k] + (record->joinable ? 100000 : 0);
                corners.insert(v);
                // A joinable piece's copies stand apart from the vertices they copy.
                if (c.solvedCorners & (1u << k))
                    solved.emplace_back(v, record->joinable ? c.height + 1.0f : c.height);
            }
        }
        // Vertices between the rows' corners, solved too, make the run close enough for the
        // table by id.
        for (Uint32 v = *corners.begin(); v <= row * 65 + 70; ++v)
            if (!corners.count(v))
                solved.emplace_back(v, 9.0f);
        std::sort(solved.begin(), solved.end());
        solved.erase(std::unique(solved.begin(), solved.end()), solved.end());
        cVYRNetworkHeightSolver& heights = tool.GetVertexHeights();
        heights.Reset();
        ASSERT_TRUE(heights.Begin(-cVYRNetworkHeightSolver::kUnbounded,
                                  cVYRNetworkHeightSolver::kUnbounded));
        if (!solved.empty())
            ASSERT_TRUE(heights.SolveFixedRun(solved));
        if (c.indexed)
        {
            // A later result turns the table into the index.
            heights.AddFixedPoint(60000, 0.0f);
            ASSERT_TRUE(heights.Solve());
        }
        // The plain model: each corner asked of the tool, the changed pieces queued in turn.
        std::vector<std::pair<Uint32, Uint32>> expected;
        std::vector<VYRPlacedCell> queued = tool.GetPlacedCells();
        for (const Uint32 key : keys)
        {
            const VYRNetworkCellRecord& record = *tool.GetCellRecords().Find(key);
            bool changed = false;
            for (Uint32 k = 0; k < 4; ++k)
            {
                const Float32 h =
                    tool.GetVertexHeight(record.vertexIndex[k] + (record.joinable ? 100000 : 0));
                changed = changed || h != record.cornerHeight[k];
                expected.emplace_back(key, std::bit_cast<Uint32>(h));
            }
            if (changed && record.placedIndex < 0 && record.fromOccupant)
                queued.push_back({0x5100 + (key & 0xffff), 1, key});
        }
        tool.QueueChangedExistingCells(keys);
        std::vector<std::pair<Uint32, Uint32>> reread;
        for (const Uint32 key : keys)
            for (const Float32 h : tool.GetCellRecords().Find(key)->cornerHeight)
                reread.emplace_back(key, std::bit_cast<Uint32>(h));
        EXPECT_EQ(expected, reread);
        const auto cells = [](const std::vector<VYRPlacedCell>& placed)
        {
            std::vector<std::tuple<Uint32, Uint32, Uint32>> out;
            for (const VYRPlacedCell& cell : placed)
                out.emplace_back(cell.pieceId, cell.orientation, cell.cellKey);
            return out;
        };
        EXPECT_EQ(cells(queued), cells(tool.GetPlacedCells()));
    }
}

TEST_F(cEdgeTest, ExistingPiecesWhoseHeightsChangeAreQueuedOnce)
{
    Place(4, 4, 0, {{kVYRNetworkRoad, 0x2}}).SetTexture(0x5100, 2);
    Place(5, 4, 0, {{kVYRNetworkRoad, 0x2}});
    cSpanTool& tool = SpanTool(kVYRNetworkRoad);
    ASSERT_NE(tool.GetCellRecord(VYRPackCellKey(4, 4)), nullptr);
    ASSERT_NE(tool.GetCellRecord(VYRPackCellKey(5, 4)), nullptr);
    terrain.heights[{4, 4}] = 3.0f;
    tool.QueueChangedExistingCells({VYRPackCellKey(4, 4), VYRPackCellKey(5, 4), 0x7777});
    ASSERT_EQ(tool.GetPlacedCells().size(), 1u);
    EXPECT_EQ(tool.GetPlacedCells()[0].cellKey, VYRPackCellKey(4, 4));
    EXPECT_EQ(tool.GetPlacedCells()[0].pieceId, 0x5100u);
    EXPECT_EQ(tool.GetPlacedCells()[0].orientation, 2);
    // Vertex (5, 5) touches the cells (4..5, 4..5): only the one not yet queued is added.
    tool.QueueCellsAroundVertices({5 * 65 + 5, 0});
    ASSERT_EQ(tool.GetPlacedCells().size(), 2u);
    EXPECT_EQ(tool.GetPlacedCells()[1].cellKey, VYRPackCellKey(5, 4));
    EXPECT_EQ(tool.GetCellRecords().Find(VYRPackCellKey(5, 4))->placedIndex, 1);
}
