/*
 * Drives the network placement tool through path building, planning, solving and failure handling
 * on a small test city, and compares the paths, cell records and failure reasons it leaves. Tests
 * walk tables of cases and rely on the shared fixture for the tool, the terrain and the placed
 * pieces, and a staged tool lets a case decide how one solve stage answers. BuildPath turns a drag
 * into cells grouped in runs, planning turns those cells into records keyed by cell, and later
 * stages accept or refuse them. Small subclasses step in between these stages to alter runs or
 * cells or to copy the records. Globals such as the type rules, the rule table, the current view
 * and the renderer must be set before the step that reads them.
 */
#include "city/VYRViewMessages.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cKWMessage.h"
#include "networks/rules/IntersectionRule.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRRenderLayer.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using tCells = std::vector<VYRNetworkCell>;

// Joins the cells into one string such as "(0,0)(0,1)", so that one comparison covers count, order
// and position, and a failure prints both paths in readable form.
std::string PlacementToolCellText(const tCells& cells)
{
    std::string text;
    for (const VYRNetworkCell& cell : cells)
        text += "(" + std::to_string(cell.x) + "," + std::to_string(cell.z) + ")";
    return text;
}

// Every field of every record, in the store's order.
std::vector<std::string> PlacementToolRecordTexts(const cVYRNetworkCellRecordStore& store)
{
    std::vector<std::string> texts;
    // Writes a float as the number its bits spell, so two records agree only if their heights are
    // bit for bit the same. A decimal text would round small differences away.
    auto bits = [](Float32 v)
    {
        Uint32 word = 0;
        std::memcpy(&word, &v, sizeof(word));
        return std::to_string(word);
    };
    // The texts follow the store's own iteration order, so comparing two lists also compares the
    // order of the records, not just their contents.
    for (const auto& [key, r] : store.GetRecords())
    {
        // The piece is written as its address. Two stores can therefore match only when both were
        // planned over the same placed pieces, which is why the tests place pieces once and then
        // plan twice.
        std::string text = std::to_string(key) + ": " + std::to_string(r.x) + "," +
                           std::to_string(r.z) + " mask " + std::to_string(r.typeMask) + " piece " +
                           std::to_string(reinterpret_cast<std::uintptr_t>(r.occupant.get())) +
                           " planned " + std::to_string(r.planned) + " run " +
                           std::to_string(r.runIndex) + " edges";
        for (Uint32 word : r.edges)
            text += " " + std::to_string(word);
        text += " combined " + std::to_string(r.combinedEdges) + " flags";
        // std::to_string has no overload for a byte, so each flag is widened to an integer and
        // printed as a number rather than as a character.
        for (Uint8 flag : {r.oneWayCode, r.fromOccupant, r.inLayout, r.prebuilt, r.inserted,
                           r.inTunnel, r.joinable, r.queued})
            text += " " + std::to_string(flag);
        for (Uint32 c = 0; c < 4; ++c)
            text += " corner " + bits(r.cornerHeight[c]) + " " + bits(r.heightRange[c].min) + " " +
                    bits(r.heightRange[c].max) + " " + bits(r.heightLimit[c].min) + " " +
                    bits(r.heightLimit[c].max) + " " + std::to_string(r.vertexIndex[c]);
        texts.push_back(text + " placed " + std::to_string(r.placedIndex));
    }
    return texts;
}

// A tool whose runs and cells a test may change, and which may plan the cells its own way.
class cPlanEdgesTool : public cStagedPlacementTool
{
public:
    using cStagedPlacementTool::cStagedPlacementTool;
    using cStagedPlacementTool::PlanPathCellsAndEdges;
    // With ownPlan set, a path cell gets a record marked as planned and nothing more from this
    // method. Such records differ from those of the base plan, so a combined walk that went round
    // this override would show up in the record texts.
    void PlanPathCells(Uint32 type) override
    {
        if (!ownPlan)
        {
            cStagedPlacementTool::PlanPathCells(type);
            return;
        }
        for (const VYRNetworkCell& cell : mPathCells)
            GetOrMakeCellRecord(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z), type)
                .planned = 1;
    }
    // Puts another cell at index i of the built path without touching the runs. It must follow
    // BuildPath, which fills the list, and i must be an index that list has.
    void MoveCell(Uint32 i, VYRNetworkCell cell) { mPathCells[i] = cell; }
    bool ownPlan = false;
};

// One drag and what BuildPath must make of it. snapped is where the end must lie afterwards,
// segments is the number of runs, straight is how many of them count as straight, and cells is the
// path in order.
struct sDragCase
{
    const char* name;
    Uint32 type;
    VYRNetworkCell start, end;
    bool allowDiagonal;
    VYRNetworkCell snapped;
    Uint32 segments, straight;
    bool majorAxis;
    Uint32 direction, diagonal;
    tCells cells;
};

TEST_F(cPlacementToolTest, BuildPathSnapsAndTracesEveryDrag)
{
    // Worked example, "cone of one-cell road": the drag from (0,0) to (6,4) ends at (5,4). Its ten
    // cells form six runs, one for each x from 0 to 5; the first and last run hold one cell and
    // the four between hold two.
    const sDragCase cases[] = {
        {"near straight x",
         kVYRNetworkRoad,
         {0, 0},
         {1, 5},
         true,
         {0, 5},
         6,
         6,
         false,
         6,
         7,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        {"cone of one-cell road",
         kVYRNetworkRoad,
         {0, 0},
         {6, 4},
         true,
         {5, 4},
         6,
         0,
         true,
         4,
         5,
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}}},
        {"cone of avenue, widened",
         kVYRNetworkAvenue,
         {0, 0},
         {6, 4},
         true,
         {4, 4},
         5,
         0,
         false,
         6,
         5,
         {{0, 0},
          {1, 0},
          {0, 1},
          {1, 1},
          {2, 1},
          {1, 2},
          {2, 2},
          {3, 2},
          {2, 3},
          {3, 3},
          {4, 3},
          {3, 4},
          {4, 4}}},
        {"street stays straight",
         kVYRNetworkStreet,
         {0, 0},
         {5, 3},
         true,
         {4, 0},
         5,
         5,
         true,
         4,
         3,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"one cell", kVYRNetworkRoad, {3, 3}, {3, 3}, true, {3, 3}, 1, 1, false, 2, 1, {{3, 3}}},
        {"tie steps z first",
         kVYRNetworkRoad,
         {0, 0},
         {2, 2},
         true,
         {2, 2},
         3,
         0,
         false,
         6,
         5,
         {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"near straight without diagonals",
         kVYRNetworkRoad,
         {10, 10},
         {14, 12},
         false,
         {13, 12},
         4,
         0,
         true,
         4,
         5,
         {{10, 10}, {11, 10}, {11, 11}, {12, 11}, {12, 12}, {13, 12}}},
        {"towards minus",
         kVYRNetworkRoad,
         {9, 9},
         {9, 6},
         true,
         {9, 6},
         4,
         4,
         false,
         2,
         1,
         {{9, 9}, {9, 8}, {9, 7}, {9, 6}}},
    };
    for (const sDragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cStagedPlacementTool& tool = Tool(c.type);
        // BuildPath writes the snapped end back through its arguments, so it gets copies and the
        // case table stays as it was.
        VYRNetworkCell start = c.start, end = c.end;
        ASSERT_TRUE(tool.BuildPath(start, end, c.allowDiagonal, c.type));
        EXPECT_EQ(end.x, c.snapped.x);
        EXPECT_EQ(end.z, c.snapped.z);
        EXPECT_EQ(tool.GetSegmentCount(), c.segments);
        // The count and the list of runs are read separately, so both are checked; code that walks
        // the list up to the count needs them equal.
        EXPECT_EQ(tool.GetSegments().size(), c.segments);
        EXPECT_EQ(tool.GetStraightCount(), c.straight);
        EXPECT_EQ(tool.GetMajorAxis(), c.majorAxis);
        // The table's direction codes are 4 for +x, 6 for +z and 2 for -z. The diagonal code joins
        // both axes: 5 is +x +z, 3 is +x -z, 7 is -x +z and 1 is -x -z. A step of zero counts as
        // minus, so a straight drag along +x has 3 and a single cell has 1.
        EXPECT_EQ(tool.GetDirectionCode(), c.direction);
        EXPECT_EQ(tool.GetDiagonalCode(), c.diagonal);
        tCells cells;
        tool.GetPathCells(cells);
        EXPECT_EQ(PlacementToolCellText(cells), PlacementToolCellText(c.cells));
    }
}

TEST_F(cPlacementToolTest, StraightDragsTraceARunForEveryCellOfTheLine)
{
    // Along either axis, each way, of one cell to many, and for an avenue whose runs widen.
    const struct
    {
        const char* name;
        Uint32 type;
        VYRNetworkCell start;
        Sint32 dx, dz;
        Sint32 length;
    } cases[] = {
        {"road towards plus x", kVYRNetworkRoad, {3, 4}, 1, 0, 40},
        {"road towards minus x", kVYRNetworkRoad, {50, 4}, -1, 0, 17},
        {"road towards plus z", kVYRNetworkRoad, {8, 2}, 0, 1, 9},
        {"road towards minus z", kVYRNetworkRoad, {8, 60}, 0, -1, 33},
        {"street", kVYRNetworkStreet, {1, 1}, 1, 0, 12},
        {"one cell", kVYRNetworkRoad, {5, 5}, 1, 0, 1},
        {"avenue towards plus x", kVYRNetworkAvenue, {3, 10}, 1, 0, 8},
        {"avenue towards minus z", kVYRNetworkAvenue, {20, 30}, 0, -1, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cStagedPlacementTool& tool = Tool(c.type);
        VYRNetworkCell start = c.start;
        // The length counts cells, both ends included, so the end lies length - 1 steps away. A
        // length of 1 puts the end on the start, whatever the direction says.
        VYRNetworkCell end = {c.start.x + c.dx * (c.length - 1), c.start.z + c.dz * (c.length - 1)};
        ASSERT_TRUE(tool.BuildPath(start, end, false, c.type));
        // A wide type's run takes its neighbour towards the side it grows to.
        const Uint32 width = c.type == kVYRNetworkAvenue ? 2 : 1;
        // The side a wide path grows to is the sign of the minor axis in the diagonal code: for a
        // path along x that is z, minus in codes 1 and 3; for one along z it is x, minus in 1 and
        // 7. As a straight drag has a minor step of zero, the avenues here grow towards minus.
        const bool towardsMinus = tool.GetDiagonalCode() == 1 ||
                                  tool.GetDiagonalCode() == (tool.GetMajorAxis() ? 3u : 7u);
        tCells expected;
        std::vector<std::pair<Uint32, Uint32>> runs;
        for (Sint32 i = 0; i < c.length; ++i)
        {
            const Uint32 first = static_cast<Uint32>(expected.size());
            for (Uint32 w = 0; w < width; ++w)
            {
                // With width 2 the offsets are -1 and 0 when growing towards minus, otherwise 0
                // and 1, so the lower coordinate comes first either way. The avenue from (3,10)
                // along +x thus starts with (3,9), (3,10).
                const Sint32 side = towardsMinus
                                        ? static_cast<Sint32>(w) - static_cast<Sint32>(width - 1)
                                        : static_cast<Sint32>(w);
                expected.push_back(c.dx != 0
                                       ? VYRNetworkCell{c.start.x + c.dx * i, c.start.z + side}
                                       : VYRNetworkCell{c.start.x + side, c.start.z + c.dz * i});
            }
            // Both indices of a run are inclusive. For an avenue run i covers cells 2i and 2i + 1;
            // for a one-cell type both numbers are i.
            runs.push_back({first, static_cast<Uint32>(expected.size()) - 1});
        }
        tCells cells;
        tool.GetPathCells(cells);
        EXPECT_EQ(PlacementToolCellText(cells), PlacementToolCellText(expected));
        // The sizes must agree before the loop reads the tool's runs by index.
        ASSERT_EQ(tool.GetSegments().size(), runs.size());
        for (size_t r = 0; r < runs.size(); ++r)
        {
            EXPECT_EQ(tool.GetSegments()[r].firstCell, runs[r].first) << r;
            EXPECT_EQ(tool.GetSegments()[r].lastCell, runs[r].second) << r;
        }
    }
}

TEST_F(cPlacementToolTest, PathEdgesOfACellDoNotDependOnTheCellsBeforeIt)
{
    // Cells of a straight run that held edges of their own before, among plain ones: each ends
    // as it would with no other cell holding any.
    const struct
    {
        const char* name;
        Uint32 type;
        Sint32 dx, dz;
        // Pairs of a cell's index on the path and the edge word its record holds before the edges
        // are set.
        std::vector<std::pair<Uint32, Uint32>> held;
        Uint8 oneWayHeld;
    } cases[] = {
        {"plain road", kVYRNetworkRoad, 1, 0, {}, 0},
        {"road over held edges",
         kVYRNetworkRoad,
         1,
         0,
         {{0, 0x0303}, {3, 0x01000100}, {4, 0x02}},
         0},
        {"road along z over held edges", kVYRNetworkRoad, 0, -1, {{2, 0x03000000}, {5, 0x0101}}, 0},
        {"one-way road over held edges and codes",
         kVYRNetworkOneWayRoad,
         -1,
         0,
         {{1, 0x0203}, {2, 0x0203}, {6, 0x01010101}},
         0x9c},
    };
    // Eight cells from (30,30) reach at most seven cells either way, so each case keeps clear of
    // the city's border and only the held edges differ between solves.
    const Sint32 length = 8;
    const VYRNetworkCell origin = {30, 30};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // held: cell index to the edge word it held; only = -1 keeps them all.
        auto solve = [&](int only)
        {
            cStagedPlacementTool& tool = Tool(c.type);
            VYRNetworkCell start = origin;
            VYRNetworkCell end = {origin.x + c.dx * (length - 1), origin.z + c.dz * (length - 1)};
            EXPECT_TRUE(tool.BuildPath(start, end, false, c.type));
            tCells cells;
            tool.GetPathCells(cells);
            // SetPathEdges is called here without the solve around it, so the solved count is set
            // by hand to take in every run.
            tool.SetSolvedCount(tool.GetSegmentCount());
            for (size_t i = 0; i < cells.size(); ++i)
            {
                VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(
                    static_cast<Uint32>(cells[i].x), static_cast<Uint32>(cells[i].z), c.type);
                // An index below zero keeps each held word; otherwise only the word of cell "only"
                // is written and the other cells start with plain records.
                for (const auto& [index, word] : c.held)
                    if (index == i && (only < 0 || static_cast<size_t>(only) == i))
                    {
                        record.edges[c.type] = word;
                        record.oneWayCode = c.oneWayHeld;
                        // combinedEdges is derived from the edge words of the types, so it has to
                        // be refreshed after a word is written directly.
                        record.UpdateCombinedEdges();
                    }
            }
            tool.SetPathEdges(c.type);
            std::vector<std::pair<Uint32, Uint8>> result;
            for (const VYRNetworkCell& cell : cells)
            {
                const VYRNetworkCellRecord* record = tool.GetCellRecords().Find(
                    VYRPackCellKey(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z)));
                // The record holds edges of one type here, so the combined word must equal that
                // type's word once SetPathEdges has run. A stale combined word from the held edges
                // would fail this.
                EXPECT_EQ(record->combinedEdges, record->edges[c.type]);
                result.push_back({record->edges[c.type], record->oneWayCode});
            }
            return result;
        };
        // One solve with the held edges together is the reference. Cell i of it is then compared
        // with cell i of a solve where no other cell held edges, so anything carried from one cell
        // of the walk to the next shows up as a difference.
        const auto together = solve(-1);
        // Both results are indexed by path cell below, so a path of another length has to stop the
        // test here.
        ASSERT_EQ(together.size(), static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(together[i], solve(i)[i]) << i;
    }
}

TEST_F(cPlacementToolTest, PlanningWithEdgesInOneWalkMatchesPlanningThenSettingEdges)
{
    // The solve plans the cells and sets the straight runs' edges in one walk; every record
    // must end as PlanPathCells then SetPathEdges leave it, also where the walk must not be
    // taken because the tool plans its own way.
    struct sCase
    {
        const char* name;
        Uint32 type;
        VYRNetworkCell start, end;
        bool allowDiagonal;
        // How many leading runs count as solved, with 0 standing for the full path. In "the first
        // runs solved", 6 covers x = 3 to 8 of a path that goes on to x = 30.
        Uint32 solved;
        // pieces are put into the city before either tool plans, while held words are written into
        // the tool's own records. A held cell may lie beside the path, as (8,13) does for a path
        // along z = 12.
        std::vector<std::pair<VYRNetworkCell, Uint32>> pieces, held;
        // kinds pairs a run's index with the kind it is given, and moved pairs a cell's index with
        // the cell that replaces it. For the path from (2,25), moving index 6 to (10,25) takes
        // (8,25) off the path and puts (10,25) on it at both index 6 and index 8.
        std::vector<std::pair<Uint32, Uint32>> kinds;
        std::vector<std::pair<Uint32, VYRNetworkCell>> moved;
        bool ownPlan;
    } cases[] = {
        {"road along +x", kVYRNetworkRoad, {3, 4}, {40, 4}, false, 0, {}, {}, {}, {}, false},
        {"road along -z", kVYRNetworkRoad, {8, 50}, {8, 20}, false, 0, {}, {}, {}, {}, false},
        {"one-way road along -x",
         kVYRNetworkOneWayRoad,
         {40, 6},
         {10, 6},
         false,
         0,
         {},
         {},
         {},
         {},
         false},
        {"road diagonal", kVYRNetworkRoad, {5, 5}, {17, 11}, true, 0, {}, {}, {}, {}, false},
        {"one-way diagonal",
         kVYRNetworkOneWayRoad,
         {30, 30},
         {20, 20},
         true,
         0,
         {},
         {},
         {},
         {},
         false},
        {"avenue along +z", kVYRNetworkAvenue, {12, 3}, {12, 30}, false, 0, {}, {}, {}, {}, false},
        {"avenue diagonal", kVYRNetworkAvenue, {10, 10}, {22, 18}, true, 0, {}, {}, {}, {}, false},
        {"the first runs solved",
         kVYRNetworkRoad,
         {3, 9},
         {30, 9},
         false,
         6,
         {},
         {},
         {},
         {},
         false},
        {"a diagonal solved in part",
         kVYRNetworkRoad,
         {5, 40},
         {25, 52},
         true,
         11,
         {},
         {},
         {},
         {},
         false},
        {"over pieces and records held before",
         kVYRNetworkRoad,
         {3, 12},
         {20, 12},
         false,
         0,
         {{{5, 12}, 0x02000200}, {{6, 12}, 0x00020002}, {{20, 12}, 0x03030303}},
         {{{9, 12}, 0x00020000}, {{10, 12}, 0x19000100}, {{8, 13}, 0x0202}},
         {},
         {},
         false},
        {"one-way over held records",
         kVYRNetworkOneWayRoad,
         {3, 14},
         {14, 14},
         false,
         0,
         {{{4, 14}, 0x00020002}},
         {{{7, 14}, 0x0203}},
         {},
         {},
         false},
        {"bridge, tunnel and portal runs",
         kVYRNetworkRoad,
         {2, 20},
         {30, 20},
         false,
         0,
         {},
         {},
         {{3, kSegmentBridge},
          {4, kSegmentBridge},
          {10, kSegmentTunnelPortal},
          {11, kSegmentTunnel},
          {12, kSegmentTunnelPortal}},
         {},
         false},
        {"a cell twice on the path",
         kVYRNetworkRoad,
         {2, 25},
         {12, 25},
         false,
         0,
         {{{4, 25}, 0x00020002}},
         {},
         {},
         {{6, {10, 25}}},
         false},
        {"a cell of the path twice on a diagonal",
         kVYRNetworkRoad,
         {2, 30},
         {10, 36},
         true,
         0,
         {},
         {},
         {},
         {{1, {2, 30}}},
         false},
        {"a tool that plans its own way",
         kVYRNetworkRoad,
         {3, 44},
         {25, 44},
         false,
         0,
         {{{5, 44}, 0x00020002}},
         {},
         {},
         {},
         true},
        {"its own way along a diagonal",
         kVYRNetworkRoad,
         {3, 50},
         {12, 58},
         true,
         0,
         {},
         {},
         {},
         {},
         true},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pieces stay in place for both plans of a case, so the addresses in the record texts
        // can match.
        for (const auto& [cell, word] : c.pieces)
            Place(cell.x, cell.z, 2.0f, {{c.type, word}});
        // Builds the same path with a new tool and plans it either in one walk or in two steps.
        // Everything up to that choice is identical, so a difference in the returned texts comes
        // from the walk.
        auto plan = [&](bool together)
        {
            cKWRefPtr<cPlanEdgesTool> tool(new cPlanEdgesTool(c.type));
            tools.emplace_back(tool.get());
            EXPECT_TRUE(tool->Init());
            tool->ownPlan = c.ownPlan;
            VYRNetworkCell start = c.start, end = c.end;
            EXPECT_TRUE(tool->BuildPath(start, end, c.allowDiagonal, c.type));
            // Kinds and moved cells are written after BuildPath, because it makes the runs and
            // cells they change, and before planning, which reads them.
            for (const auto& [run, kind] : c.kinds)
                tool->GetSegmentRecords()[run].kind = kind;
            for (const auto& [i, cell] : c.moved)
                tool->MoveCell(i, cell);
            tool->SetSolvedCount(c.solved ? c.solved : tool->GetSegmentCount());
            for (const auto& [cell, word] : c.held)
            {
                VYRNetworkCellRecord& record = tool->GetOrMakeCellRecord(
                    static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z), c.type);
                // With another type's edges, and subcodes the planned edges drop.
                record.edges[c.type] = word;
                // Wraps round to type 0 after the last type, so the index stays inside the edge
                // array. Edges of a second type show whether both ways of planning treat the other
                // types of a cell alike.
                record.edges[(c.type + 1) % kVYRNetworkTypeCount] = 0x0101;
                record.oneWayCode = 0x9c;
                record.UpdateCombinedEdges();
            }
            if (together)
                tool->PlanPathCellsAndEdges(c.type);
            else
            {
                // The order matters: the edges are set on records that PlanPathCells has made.
                // These two calls are the reference the single walk is held to.
                tool->PlanPathCells(c.type);
                tool->SetPathEdges(c.type);
            }
            return PlacementToolRecordTexts(tool->GetCellRecords());
        };
        const std::vector<std::string> apart = plan(false);
        // Two empty lists would also compare equal, so the reference must first prove that
        // something was planned.
        EXPECT_GT(apart.size(), 3u);
        EXPECT_EQ(plan(true), apart);
        // Takes this case's pieces out of the city again, as a later case could otherwise plan
        // over them. The list is cleared only after the loop, because the loop reads the pieces
        // through it.
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        placed.clear();
    }
}

// A tool that checks its path's area for occupants as the solve does, so that the cells come
// to be known empty, or leaves it unchecked; it keeps the records as planning left them.
class cAreaCheckedTool : public cStagedPlacementTool
{
public:
    using cStagedPlacementTool::cStagedPlacementTool;
    // Uses the check as a point between path building and planning: the case's kinds, moved cells
    // and held records go in first, so the area check and the planning both see the changed path.
    // With checkArea set it calls the placement tool's own check past the staged one; otherwise it
    // returns count, which lets each run through.
    Uint32 CheckBlockedCells(Uint32 count, Uint32 type, bool quiet) override
    {
        for (const auto& [run, kind] : kinds)
            mSegments[run].kind = kind;
        for (const auto& [i, cell] : moved)
            mPathCells[i] = cell;
        for (const VYRNetworkCell& cell : held)
            GetOrMakeCellRecord(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z), type)
                .edges[type] = 0x0202;
        return checkArea ? cVYRNetworkPlacementTool::CheckBlockedCells(count, type, quiet) : count;
    }
    // Runs once the cells are planned and before rule layouts can change them, which makes it the
    // place to copy the records. Each call replaces the previous copy, so planned and read
    // describe the latest attempt.
    Uint32 FindRuleLayouts(Uint32 count, Uint32 type) override
    {
        planned = PlacementToolRecordTexts(GetCellRecords());
        read.clear();
        for (const auto& [key, record] : GetCellRecords().GetRecords())
            if (record.fromOccupant && record.occupant)
                read.insert(key);
        return cStagedPlacementTool::FindRuleLayouts(count, type);
    }
    bool checkArea = false;
    // The cells whose records were read from their pieces.
    std::set<Uint32> read;
    std::vector<std::pair<Uint32, Uint32>> kinds;
    std::vector<std::pair<Uint32, VYRNetworkCell>> moved;
    tCells held;
    std::vector<std::string> planned;
};

TEST_F(cPlacementToolTest, PlanningCellsKnownEmptyMatchesPlanningCellsLookedAt)
{
    // Where the solve found the path's area empty, the leading cells of one-cell straight runs
    // get their records at once; the records, their order included, must be those the solve
    // gives when it looks at each cell, also where only some runs or none can be taken so.
    struct sCase
    {
        const char* name;
        Uint32 type;
        VYRNetworkCell start, end;
        bool allowDiagonal;
        std::vector<VYRNetworkCell> pieces;
        std::vector<std::pair<Uint32, Uint32>> kinds;
        std::vector<std::pair<Uint32, VYRNetworkCell>> moved;
        // Cells that already have a record with edges when the planning starts, so that a shortcut
        // for empty cells cannot treat them as new.
        tCells held;
    } cases[] = {
        {"road along +x", kVYRNetworkRoad, {3, 4}, {40, 4}, false, {}, {}, {}, {}},
        {"road along -z", kVYRNetworkRoad, {8, 50}, {8, 20}, false, {}, {}, {}, {}},
        {"one-way road along -x", kVYRNetworkOneWayRoad, {40, 6}, {10, 6}, false, {}, {}, {}, {}},
        {"road of two cells", kVYRNetworkRoad, {4, 9}, {5, 9}, false, {}, {}, {}, {}},
        {"road diagonal", kVYRNetworkRoad, {5, 5}, {17, 11}, true, {}, {}, {}, {}},
        {"avenue along +z", kVYRNetworkAvenue, {12, 3}, {12, 30}, false, {}, {}, {}, {}},
        {"a piece on the path", kVYRNetworkRoad, {3, 12}, {20, 12}, false, {{9, 12}}, {}, {}, {}},
        {"a piece on a path along z",
         kVYRNetworkRoad,
         {44, 5},
         {44, 20},
         false,
         {{44, 11}},
         {},
         {},
         {}},
        {"bridge and portal runs",
         kVYRNetworkRoad,
         {2, 20},
         {30, 20},
         false,
         {},
         {{3, kSegmentBridge}, {10, kSegmentTunnelPortal}},
         {},
         {}},
        {"a tunnel run, left out of the area looked at",
         kVYRNetworkRoad,
         {2, 22},
         {30, 22},
         false,
         {},
         {{10, kSegmentTunnelPortal}, {11, kSegmentTunnel}, {12, kSegmentTunnelPortal}},
         {},
         {}},
        {"a cell twice on the path",
         kVYRNetworkRoad,
         {2, 25},
         {12, 25},
         false,
         {},
         {},
         {{6, {10, 25}}},
         {}},
        {"the path turning back",
         kVYRNetworkRoad,
         {2, 27},
         {8, 27},
         false,
         {},
         {},
         {{3, {3, 27}}},
         {}},
        {"records held before", kVYRNetworkRoad, {3, 30}, {20, 30}, false, {}, {}, {}, {{7, 30}}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const VYRNetworkCell& cell : c.pieces)
            Place(cell.x, cell.z, 0.0f, {{c.type, 0x02000200}});
        // Solves the same drag twice on one tool and returns the planned records of both drags in
        // sequence. The argument decides only whether the area check runs, so the two results
        // differ if the shortcut for empty cells gives other records than looking at each cell.
        auto solve = [&](bool checkArea)
        {
            cKWRefPtr<cAreaCheckedTool> tool(new cAreaCheckedTool(c.type));
            tools.emplace_back(tool.get());
            EXPECT_TRUE(tool->Init());
            tool->checkArea = checkArea;
            tool->kinds = c.kinds;
            tool->moved = c.moved;
            tool->held = c.held;
            // The second drag files its records in the nodes the first one left.
            std::vector<std::string> drags;
            for (int drag = 0; drag < 2; ++drag)
            {
                // Drops what the previous drag left while keeping the tool itself, which lets the
                // second drag start over on the same record store.
                tool->Reset();
                VYRNetworkCell start = c.start, end = c.end;
                EXPECT_TRUE(tool->BuildPath(start, end, c.allowDiagonal, c.type));
                tool->SolvePath(false, nullptr, c.allowDiagonal, false, c.type);
                // Shows that the solve got as far as FindRuleLayouts; without that there would be
                // no copied records to compare.
                EXPECT_FALSE(tool->planned.empty());
                // Known empty or not, a cell with a piece is planned from the piece.
                for (const VYRNetworkCell& cell : c.pieces)
                    EXPECT_EQ(tool->read.count(VYRPackCellKey(static_cast<Uint32>(cell.x),
                                                              static_cast<Uint32>(cell.z))),
                              1u);
                drags.insert(drags.end(), tool->planned.begin(), tool->planned.end());
            }
            tool->Shutdown();
            return drags;
        };
        EXPECT_EQ(solve(true), solve(false));
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        placed.clear();
    }
}

TEST_F(cPlacementToolTest, RunsFollowEachOtherWithoutGaps)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkAvenue);
    // The same drag as the widened avenue of the path table: 13 cells in five runs. The first and
    // last run have two cells, while the three between have three, as the path steps sideways
    // there.
    VYRNetworkCell start{0, 0}, end{6, 4};
    ASSERT_TRUE(tool.BuildPath(start, end, true, kVYRNetworkAvenue));
    const std::vector<VYRSegmentRecord>& runs = tool.GetSegments();
    const Uint32 sizes[] = {2, 3, 3, 3, 2};
    ASSERT_EQ(runs.size(), std::size(sizes));
    for (size_t r = 0; r < runs.size(); ++r)
    {
        // Both bounds are inclusive, hence the added one. Together with the check that a run
        // starts one past the end of the previous one, this means that no cell between runs is
        // skipped or shared.
        EXPECT_EQ(runs[r].lastCell - runs[r].firstCell + 1, sizes[r]);
        EXPECT_EQ(runs[r].kind, Uint32(kSegmentPlain));
        if (r > 0)
            EXPECT_EQ(runs[r].firstCell, runs[r - 1].lastCell + 1);
    }
}

// The city's cells run from 0 to 63 on both axes. A drag fails if any cell of its path lies
// outside, including a cell that only the widening adds: the avenue from (0,5) to (0,9) has both
// drag ends inside, but its second column would be x = -1.
TEST_F(cPlacementToolTest, DragLeavingTheCityIsRefusedForEveryType)
{
    struct sCase
    {
        Uint32 type;
        VYRNetworkCell start, end;
    } cases[] = {
        {kVYRNetworkRoad, {60, 5}, {70, 5}},
        {kVYRNetworkRoad, {-2, 7}, {5, 7}},
        {kVYRNetworkRoad, {60, 58}, {66, 64}},
        {kVYRNetworkRail, {2, 2}, {-3, 2}},
        {kVYRNetworkOneWayRoad, {5, 62}, {5, 66}},
        // Widened towards -x off the city's first column.
        {kVYRNetworkAvenue, {0, 5}, {0, 9}},
        // Widened towards -z off the city's first row.
        {kVYRNetworkHighway, {5, 0}, {9, 0}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(VYRNetworkTypeName(c.type));
        cStagedPlacementTool& tool = Tool(c.type);
        VYRNetworkCell start = c.start, end = c.end;
        EXPECT_FALSE(tool.BuildPath(start, end, true, c.type));
        tCells cells;
        tool.GetPathCells(cells);
        // A refused drag must leave neither cells nor runs, and the run count must be zero as
        // well, so that nothing later works on half a path.
        EXPECT_TRUE(cells.empty());
        EXPECT_EQ(tool.GetSegmentCount(), 0u);
        EXPECT_TRUE(tool.GetSegments().empty());
    }
}

TEST_F(cPlacementToolTest, StreetSnapsStraightAlsoWithoutDiagonals)
{
    // Without diagonals the near-straight rule alone would leave a staircase.
    cStagedPlacementTool& tool = Tool(kVYRNetworkStreet);
    VYRNetworkCell start{10, 10}, end{14, 12};
    EXPECT_TRUE(tool.BuildPath(start, end, false, kVYRNetworkStreet));
    // The end is the one the same drag has for a road without diagonals, (13,12), with its z taken
    // back to the start's 10. That leaves four cells, x = 10 to 13.
    EXPECT_EQ(end.x, 13);
    EXPECT_EQ(end.z, 10);
    tCells cells;
    tool.GetPathCells(cells);
    EXPECT_EQ(cells.size(), 4u);
    EXPECT_EQ(tool.GetSegmentCount(), tool.GetStraightCount());
}

TEST_F(cPlacementToolTest, EndsExtendOntoNetworkWhenTheToolAsks)
{
    struct sCase
    {
        const char* name;
        bool extends;
        // Cells where the tool is told that network exists. The drag covers x = 5 to 8, so (4,5)
        // is the cell just before its start and (9,5) the one just after its end.
        std::set<std::pair<Uint32, Uint32>> network;
        tCells cells;
        Uint32 segments, straight;
    } cases[] = {
        {"both ends",
         true,
         {{4, 5}, {9, 5}},
         {{4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}},
         6,
         6},
        {"start only", true, {{4, 5}}, {{4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}, 5, 5},
        {"nothing beyond", true, {}, {{5, 5}, {6, 5}, {7, 5}, {8, 5}}, 4, 4},
        {"surface tool does not extend",
         false,
         {{4, 5}, {9, 5}},
         {{5, 5}, {6, 5}, {7, 5}, {8, 5}},
         4,
         4},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cStagedPlacementTool& tool = Tool(kVYRNetworkPipe);
        // Both settings must be in place before BuildPath, since the extension is part of building
        // the path. An added cell brings a run of its own, and a straight one: both ends together
        // turn 4 runs into 6.
        tool.extendsEnds = c.extends;
        tool.networkCells = c.network;
        VYRNetworkCell start{5, 5}, end{8, 5};
        ASSERT_TRUE(tool.BuildPath(start, end, true, kVYRNetworkPipe));
        tCells cells;
        tool.GetPathCells(cells);
        EXPECT_EQ(PlacementToolCellText(cells), PlacementToolCellText(c.cells));
        EXPECT_EQ(tool.GetSegmentCount(), c.segments);
        EXPECT_EQ(tool.GetStraightCount(), c.straight);
        EXPECT_EQ(tool.GetSegments().size(), c.segments);
    }
}

TEST_F(cPlacementToolTest, ExtensionStaysInsideTheCity)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkPipe);
    tool.extendsEnds = true;
    // The cell before x = 0 is x = -1, which becomes the largest Uint32 once it is unsigned.
    // Listing it as network leaves only the city's bounds to stop the extension, so the path must
    // keep its four runs.
    tool.networkCells = {{static_cast<Uint32>(-1), 5}};
    VYRNetworkCell start{0, 5}, end{3, 5};
    ASSERT_TRUE(tool.BuildPath(start, end, true, kVYRNetworkPipe));
    EXPECT_EQ(tool.GetSegmentCount(), 4u);
}

TEST_F(cPlacementToolTest, WidePathShiftsOntoTheWidePieceItStartsFrom)
{
    // A two-cell avenue piece on (10, 5) and (11, 5) whose +z sides carry the wide flag: a drag
    // that starts half on it moves over by one cell so that both halves meet.
    Place(10, 5, 0, {{kVYRNetworkAvenue, 0x04000000}});
    Place(11, 5, 0, {{kVYRNetworkAvenue, 0x04000000}});
    cStagedPlacementTool& tool = Tool(kVYRNetworkAvenue);
    VYRNetworkCell start{10, 5}, end{10, 9};
    ASSERT_TRUE(tool.BuildPath(start, end, true, kVYRNetworkAvenue));
    tCells cells;
    tool.GetPathCells(cells);
    ASSERT_FALSE(cells.empty());
    // Widened towards -x: run 0 is (9, 5), (10, 5); only (10, 5) holds the piece, so the path
    // moves by +1 along x onto (10, 5), (11, 5).
    EXPECT_EQ(cells.front().x, 10);
    EXPECT_EQ(cells.front().z, 5);
    // The start handed back moves with the path, from x = 10 to x = 11, so the caller goes on from
    // the shifted drag and not from the cell it passed in.
    EXPECT_EQ(start.x, 11);
}

TEST_F(cPlacementToolTest, CellRecordOfAnEmptyCellIsNullAndNotStored)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    EXPECT_EQ(tool.GetCellRecord(VYRPackCellKey(4, 4)), nullptr);
    // The second call shows that the first left nothing behind: a null answer must not turn into a
    // stored blank record that a later lookup would find.
    EXPECT_EQ(tool.GetCellRecord(VYRPackCellKey(4, 4)), nullptr);
    EXPECT_EQ(tool.GetCellRecords().Size(), 0u);
}

TEST_F(cPlacementToolTest, RecordFromAPieceIsUnboundedUntilPlanned)
{
    // The edge word has one byte for each side, from the lowest: -x, -z, +x, +z. 0x00020002
    // therefore joins the piece to its neighbours on -x and +x, a straight road along x.
    cVYRNetworkOccupant& piece = Place(6, 5, 12.0f, {{kVYRNetworkRoad, 0x00020002}});
    static_cast<cIVYRNetworkOccupant&>(piece).SetFlags(kVYRNetworkFlagKeepTriangles);
    piece.SetOneWayCode(0x22);
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    const VYRNetworkCellRecord* record = tool.GetCellRecord(VYRPackCellKey(6, 5));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeMask, 1u << kVYRNetworkRoad);
    EXPECT_EQ(record->edges[kVYRNetworkRoad], 0x00020002u);
    EXPECT_EQ(record->combinedEdges, 0x00020002u);
    EXPECT_EQ(record->oneWayCode, 0x22);
    EXPECT_EQ(record->fromOccupant, 1);
    EXPECT_EQ(record->joinable, 1);
    EXPECT_EQ(record->planned, 0);
    // A record that was only read from a piece belongs to no run, which -1 stands for; 0 would
    // name the path's first run.
    EXPECT_EQ(record->runIndex, -1);
    EXPECT_EQ(record->occupant.get(), static_cast<cIVYRNetworkOccupant*>(&piece));
    // Vertices are numbered by row with 65 to a row, one more than the cells. Corner 0 of cell
    // (6,5) is vertex (6,5), 5 * 65 + 6 = 331, and corner 2 is the opposite vertex (7,6), 6 * 65 +
    // 7 = 397.
    EXPECT_EQ(record->vertexIndex[0], 5u * 65 + 6);
    EXPECT_EQ(record->vertexIndex[2], 6u * 65 + 7);
    for (Uint32 c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(record->cornerHeight[c], 12.0f);
        // Until planning sets bounds, a corner's range and limit reach to the ends of the float
        // range, so they hold back no height.
        EXPECT_EQ(record->heightRange[c].min, -FLT_MAX);
        EXPECT_EQ(record->heightLimit[c].max, FLT_MAX);
    }

    // Has to be set before the solve below, which reads it for the height range: 0.5 either side
    // of the piece's height 12 gives 11.5 to 12.5. The limit does not widen with it and stays at
    // exactly 12.
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat3 = 0.5f;
    cStagedPlacementTool& planner = Tool(kVYRNetworkRoad);
    planner.SetDragPoints({{5, 5}, {7, 5}});
    planner.SolveAndBuild(false, true, false, kVYRNetworkRoad);
    const VYRNetworkCellRecord* planned = planner.GetCellRecords().Find(VYRPackCellKey(6, 5));
    ASSERT_NE(planned, nullptr);
    EXPECT_EQ(planned->planned, 1);
    // The drag covers x = 5, 6 and 7 with one run for each, so the cell at x = 6 belongs to run 1.
    EXPECT_EQ(planned->runIndex, 1);
    EXPECT_FLOAT_EQ(planned->heightRange[0].min, 11.5f);
    EXPECT_FLOAT_EQ(planned->heightRange[0].max, 12.5f);
    EXPECT_FLOAT_EQ(planned->heightLimit[0].min, 12.0f);
    EXPECT_FLOAT_EQ(planned->heightLimit[0].max, 12.0f);
}

// Words and codes follow the side order -x, -z, +x, +z, with a byte per side in the word and two
// bits per side in the one-way code. A straight drag puts 2 on each side it passes through and
// nothing on the outer sides of its ends. Going along -z, the middle cell has 0x02000200 and code
// 0x88, which is the value 2 for both -z and +z.
TEST_F(cPlacementToolTest, PathEdgesAndOneWayCodesFollowTheDrag)
{
    struct sCase
    {
        const char* name;
        Uint32 type;
        VYRNetworkCell start, end;
        std::vector<std::pair<VYRNetworkCell, Uint32>> edges;
        std::vector<std::pair<VYRNetworkCell, Uint8>> oneWay;
    } cases[] = {
        {"road along +x",
         kVYRNetworkRoad,
         {5, 5},
         {7, 5},
         {{{5, 5}, 0x00020000}, {{6, 5}, 0x00020002}, {{7, 5}, 0x00000002}},
         {{{6, 5}, 0}}},
        {"one-way along -z",
         kVYRNetworkOneWayRoad,
         {5, 8},
         {5, 6},
         {{{5, 8}, 0x00000200}, {{5, 7}, 0x02000200}, {{5, 6}, 0x02000000}},
         {{{5, 8}, 0x08}, {{5, 7}, 0x88}, {{5, 6}, 0x80}}},
        // The diagonal's cells connect to the planned cells beside them with half sides.
        {"road diagonal",
         kVYRNetworkRoad,
         {5, 5},
         {6, 6},
         {{{5, 5}, 0x01000000}, {{5, 6}, 0x00030100}, {{6, 6}, 0x00000003}},
         {}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cStagedPlacementTool& tool = Tool(c.type);
        tool.SetDragPoints({c.start, c.end});
        tool.SolveAndBuild(false, true, false, c.type);
        EXPECT_FALSE(tool.HasFailureReason());
        // Neighbours must agree on the side they share. On the diagonal, (5,5) has 1 on its +z
        // side and (5,6) has 1 on its -z side; (5,6) then has 3 on +x and (6,6) has 3 on -x.
        for (const auto& [cell, word] : c.edges)
        {
            const VYRNetworkCellRecord* record = tool.GetCellRecords().Find(
                VYRPackCellKey(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z)));
            ASSERT_NE(record, nullptr) << cell.x << "," << cell.z;
            EXPECT_EQ(record->edges[c.type], word) << cell.x << "," << cell.z;
            EXPECT_EQ(record->combinedEdges, word);
            EXPECT_EQ(record->typeMask, 1u << c.type);
        }
        for (const auto& [cell, code] : c.oneWay)
            EXPECT_EQ(
                tool.GetCellRecords()
                    .Find(VYRPackCellKey(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z)))
                    ->oneWayCode,
                code);
    }
}

TEST_F(cPlacementToolTest, OnlyAOneWayDragWalksTheOneWayLanes)
{
    // A one-way cell whose lanes from -x and from +z both leave through +x the opposite ways,
    // as an old city may hold it, and the one-way cell beyond: a one-way drag would take the
    // +x lane of both; a road dragged across the first leaves every lane to the one-way road.
    Place(5, 4, 0.0f, {{kVYRNetworkOneWayRoad, 0x03020002}}).SetOneWayCode(0x51);
    Place(6, 4, 0.0f, {{kVYRNetworkOneWayRoad, 0x00020002}}).SetOneWayCode(0x11);
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    // The road runs along z at x = 5 and passes through (5,4) between its ends, so it crosses the
    // one-way road without following it.
    tool.SetDragPoints({{5, 2}, {5, 6}});
    tool.SolveAndBuild(false, false, false, kVYRNetworkRoad);
    EXPECT_FALSE(tool.HasFailureReason());
    // The solve must succeed in full first, as a refused drag would also leave the one-way codes
    // unchanged.
    EXPECT_EQ(tool.GetSolvedCount(), tool.GetSegmentCount());
    const VYRNetworkCellRecord* crossed = tool.GetCellRecords().Find(VYRPackCellKey(5, 4));
    ASSERT_NE(crossed, nullptr);
    EXPECT_EQ(crossed->oneWayCode, 0x51);
    // The drag does not touch (6,4), yet the solve must hold a record of it, as it lies next to
    // the crossed cell. Its code has to come through unchanged too.
    const VYRNetworkCellRecord* beyond = tool.GetCellRecords().Find(VYRPackCellKey(6, 4));
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->oneWayCode, 0x11);
}

TEST_F(cPlacementToolTest, WideSeamsMarkTheInnerSidesOfATwoCellRun)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkAvenue);
    tool.SetDragPoints({{10, 5}, {10, 7}});
    tool.SolveAndBuild(false, true, false, kVYRNetworkAvenue);
    // Runs lie along x, widened towards -x: (9, z) and (10, z); the seam is between them.
    const VYRNetworkCellRecord* left = tool.GetCellRecords().Find(VYRPackCellKey(9, 6));
    const VYRNetworkCellRecord* right = tool.GetCellRecords().Find(VYRPackCellKey(10, 6));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Read by side, the left cell has 4 on +x and the right cell has 4 on -x, the two sides that
    // face each other across the seam. Both have 2 on -z and +z, where the avenue goes on to the
    // next runs.
    EXPECT_EQ(left->edges[kVYRNetworkAvenue], 0x02040200u);
    EXPECT_EQ(right->edges[kVYRNetworkAvenue], 0x02000204u);
}

TEST_F(cPlacementToolTest, CornersAreNeverPlannedBelowTheWater)
{
    // Water is given per vertex, in the same row order as a record's vertexIndex: this is vertex
    // (6,5), and the second entry is vertex (7,5).
    terrain.waterDepths[5 * 65 + 6] = 3.0f;
    Place(7, 5, 0, {{kVYRNetworkRoad, 0x00000002}});
    terrain.waterDepths[5 * 65 + 7] = 4.0f;
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    tool.SetDragPoints({{5, 5}, {7, 5}});
    tool.SolveAndBuild(false, true, false, kVYRNetworkRoad);
    const VYRNetworkCellRecord* fresh = tool.GetCellRecords().Find(VYRPackCellKey(6, 5));
    const VYRNetworkCellRecord* existing = tool.GetCellRecords().Find(VYRPackCellKey(7, 5));
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(existing, nullptr);
    EXPECT_FLOAT_EQ(fresh->heightRange[0].min, 3.0f);
    EXPECT_FLOAT_EQ(fresh->heightLimit[0].min, 3.0f);
    // Corner 3 of cell (6,5) is vertex (7,5), which is also corner 0 of cell (7,5). Both records
    // must therefore start at the same 4, although one cell is new and the other holds a piece
    // placed at height 0.
    EXPECT_FLOAT_EQ(fresh->heightRange[3].min, 4.0f);
    EXPECT_FLOAT_EQ(existing->heightRange[0].min, 4.0f);
    EXPECT_FLOAT_EQ(existing->heightLimit[0].min, 4.0f);
}

TEST_F(cPlacementToolTest, ExtraCellsInsideTheCityChangeTheirEdges)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    // The first entry lies in the city. The second is at x = 64, one past the last column, and
    // must be dropped without leaving a record, so the store ends with a single one.
    tool.GetExtraCells() = {{3, 3, 0x00000402, kVYRNetworkRail, 0x01, 0x03},
                            {64, 3, 0x00000002, kVYRNetworkRail, 0, 0}};
    tool.ApplyExtraCells();
    EXPECT_EQ(tool.GetCellRecords().Size(), 1u);
    const VYRNetworkCellRecord* record = tool.GetCellRecords().Find(VYRPackCellKey(3, 3));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeMask, 1u << kVYRNetworkRail);
    // The side with the seam bit keeps the seam mark only.
    EXPECT_EQ(record->edges[kVYRNetworkRail], 0x00000402u);
    EXPECT_EQ(record->oneWayCode, 0x01);
}

struct sStageCase
{
    const char* name;
    // A pointer to the member that sets one stage's answer, which lets a single loop make a
    // different stage fail in each case.
    Uint32 cStagedPlacementTool::*stage;
    Uint32 expected;
};

// The reason does not always name one stage: the blocked and highlight stages share a reason, as
// do the start cell and water stages.
TEST_F(cPlacementToolTest, FirstFailingStageNamesTheFailure)
{
    const sStageCase cases[] = {
        {"start cell", &cStagedPlacementTool::startCell, kVYRNetworkFailStartInWater},
        {"tunnels", &cStagedPlacementTool::tunnels, kVYRNetworkFailTunnel},
        {"blocked", &cStagedPlacementTool::blocked, kVYRNetworkFailBlocked},
        {"highlights", &cStagedPlacementTool::highlights, kVYRNetworkFailBlocked},
        {"water bridges", &cStagedPlacementTool::waterBridges, kVYRNetworkFailWaterBridge},
        {"water", &cStagedPlacementTool::water, kVYRNetworkFailStartInWater},
        {"rule layouts", &cStagedPlacementTool::layouts, kVYRNetworkFailRuleLayout},
        {"pieces", &cStagedPlacementTool::pieces, kVYRNetworkFailPieces},
    };
    for (const sStageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
        // The drag below has ten runs, so 3 is an answer short of the full path. Only this one
        // stage is set and it is not set back, so the loop relies on Tool giving it a tool whose
        // other stages pass.
        tool.*c.stage = 3;
        tool.SetDragPoints({{5, 5}, {5, 14}});
        tool.SolveAndBuild(false, true, false, kVYRNetworkRoad);
        EXPECT_EQ(tool.GetFailureReason(), c.expected);
        // A stage that falls short leaves nothing solved, not the three runs it allowed. The path
        // itself stays, with its ten runs.
        EXPECT_EQ(tool.GetSolvedCount(), 0u);
        EXPECT_EQ(tool.GetSegmentCount(), 10u);
    }
}

TEST_F(cPlacementToolTest, LaterFailureDoesNotReplaceTheFirst)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    tool.blocked = 3;
    // A second shortfall, smaller than the first and at a later stage. If the last failure or the
    // lowest answer decided, the reason would be the water bridge.
    tool.waterBridges = 1;
    tool.SetDragPoints({{5, 5}, {5, 14}});
    tool.SolveAndBuild(false, true, false, kVYRNetworkRoad);
    EXPECT_EQ(tool.GetFailureReason(), kVYRNetworkFailBlocked);
    // No record of the refused attempt may stay in the store, as the next solve would start from
    // it.
    EXPECT_EQ(tool.GetCellRecords().Size(), 0u);
}

TEST_F(cPlacementToolTest, HeightSolvesTryTheMarginsAndReportTheLast)
{
    struct sCase
    {
        const char* name;
        bool bridge, vertex, corner;
        // The margins the height solve must be tried with, in order. A plain path starts at 0 and
        // one offered a bridge at 1, and both stop after 3 or at the first margin that works. The
        // vector is compared as a whole, so a try after a success would fail the case.
        std::vector<Uint32> margins;
        Uint32 expected;
    } cases[] = {
        {"vertex heights fail", false, false, true, {0, 1, 2, 3}, kVYRNetworkFailVertexHeights},
        {"corner heights fail", false, true, false, {0, 1, 2, 3}, kVYRNetworkFailCornerHeights},
        {"bridge starts at margin 1", true, false, true, {1, 2, 3}, kVYRNetworkFailVertexHeights},
        {"solved at once", false, true, true, {0}, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
        tool.offerBridge = c.bridge;
        tool.vertexHeights = c.vertex;
        tool.cornerHeights = c.corner;
        tool.SetDragPoints({{5, 5}, {5, 9}});
        tool.SolveAndBuild(false, true, false, kVYRNetworkRoad);
        EXPECT_EQ(tool.margins, c.margins);
        EXPECT_EQ(tool.GetFailureReason(), c.expected);
        // A drag from (5,5) to (5,9) has five runs. They count as solved when the heights work
        // out, and none do when the last margin fails.
        EXPECT_EQ(tool.GetSolvedCount(), c.expected ? 0u : 5u);
    }
}

TEST_F(cPlacementToolTest, FailedAttemptRestoresTheRecordsOfEarlierLegs)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    // The second leg fails in its height solve: the first leg's records stay as they were.
    int solves = 0;
    // The first solve finds its vertex heights; each later one does not, including further tries
    // for the second leg. The counter is captured by reference so that it keeps its value from
    // call to call.
    tool.onSolve = [&solves](cStagedPlacementTool& t) { t.vertexHeights = ++solves < 2; };
    tool.SetDragPoints({{5, 5}, {5, 8}, {9, 8}});
    tool.SolveAndBuild(false, false, false, kVYRNetworkRoad);
    EXPECT_EQ(tool.GetFailureReason(), kVYRNetworkFailVertexHeights);
    const VYRNetworkCellRecord* corner = tool.GetCellRecords().Find(VYRPackCellKey(5, 8));
    ASSERT_NE(corner, nullptr);
    // The corner cell belongs to both legs. The first leg gives it only the -z side, 0x00000200; a
    // +x side would mean that the failed second leg had left its edge behind.
    EXPECT_EQ(corner->edges[kVYRNetworkRoad], 0x00000200u);
    EXPECT_EQ(tool.GetCellRecords().Find(VYRPackCellKey(7, 8)), nullptr);
    // The four records are the cells of the first leg, (5,5) to (5,8).
    EXPECT_EQ(tool.GetCellRecords().Size(), 4u);
}

TEST_F(cPlacementToolTest, ExtensionRepeatsTheAttemptOnce)
{
    struct sCase
    {
        bool allowExtension;
        int extensions;
        // An extension brings one further attempt at most: with five on offer the tool still makes
        // two attempts, and with none on offer, or when the caller does not allow it, one.
        Uint32 attempts;
    } cases[] = {{true, 5, 2}, {true, 0, 1}, {false, 5, 1}};
    for (const sCase& c : cases)
    {
        cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
        tool.extensions = c.extensions;
        tool.SetDragPoints({{5, 5}, {5, 9}});
        tool.SolveAndBuild(false, true, c.allowExtension, kVYRNetworkRoad);
        EXPECT_EQ(tool.attempts, c.attempts);
    }
}

// Lays one rule layout over a path cell on its first attempt only.
class cLayoutOnceTool : public cStagedPlacementTool
{
public:
    using cStagedPlacementTool::cStagedPlacementTool;
    // Counts its calls in laid and lays the layout only on the first, so a repeated attempt sees a
    // path on which no rule fits. It returns count unchanged, so the stage itself does not fail.
    Uint32 FindRuleLayouts(Uint32 count, Uint32) override
    {
        mDraftRuns.clear();
        if (laid++ == 0)
        {
            VYRRuleLayout layout;
            layout.ruleId = 0x51;
            layout.x = 5;
            layout.z = 6;
            mDraftRuns.push_back(layout);
            SetRuleLayoutCells(layout, 1);
        }
        return count;
    }
    Uint32 laid = 0;
};

TEST_F(cPlacementToolTest, ARepeatedAttemptLetsGoOfTheFirstAttemptsRuleLayouts)
{
    // The rule must be in the global table before the solve, since the layout refers to it by id
    // only. Its footprint, set from the layout's origin (5,6), covers cells (5,6) and (5,7).
    IntersectionRule& rule = gIntersectionRules[0x51];
    rule.id = 0x51;
    rule.footprint = {{0, 0}, {0, 1}};
    struct sCase
    {
        const char* what;
        int extensions;
        Uint8 inLayout;
    } cases[] = {{"extended and solved again", 1, 0}, {"solved once", 0, 1}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a tool of its own, because laid has to start at 0 for the first attempt
        // to lay the layout.
        cKWRefPtr<cLayoutOnceTool> tool(new cLayoutOnceTool(kVYRNetworkRoad));
        ASSERT_TRUE(tool->Init());
        tool->extensions = c.extensions;
        tool->SetDragPoints({{5, 5}, {5, 9}});
        tool->SolveAndBuild(false, true, true, kVYRNetworkRoad);
        for (const Uint32 z : {6u, 7u})
        {
            const VYRNetworkCellRecord* record = tool->GetCellRecords().Find(VYRPackCellKey(5, z));
            ASSERT_NE(record, nullptr) << z;
            // With an extension the first attempt's mark must be gone after the second, which laid
            // nothing. The case solved once shows that the mark does get set, so a 0 in the other
            // case means it was taken back.
            EXPECT_EQ(record->inLayout, c.inLayout) << z;
        }
        tool->Shutdown();
    }
    // The table outlives the test, so the rule is taken out again before another test can find it.
    gIntersectionRules.clear();
}

TEST_F(cPlacementToolTest, SolveWithoutLegsOrRunsTouchesNothing)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    // One point makes no leg, as a leg needs two ends. The solve then has nothing to attempt, and
    // SolvePath without a built path reports success and names no failure.
    tool.SetDragPoints({{5, 5}});
    tool.SolveAndBuild(true, true, true, kVYRNetworkRoad);
    EXPECT_EQ(tool.attempts, 0u);
    EXPECT_TRUE(tool.SolvePath(false, nullptr, true, false, kVYRNetworkRoad));
    EXPECT_EQ(tool.attempts, 0u);
    EXPECT_FALSE(tool.HasFailureReason());
}

TEST_F(cPlacementToolTest, FailureTextIsEmptyForNoReasonAndFixedWhenMissing)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    cPXString text;
    // Text is put in first so that the empty result shows the call clears its argument and does
    // not merely leave it alone.
    text.FromChar("before");
    tool.GetFailureReasonString(0, text);
    EXPECT_STREQ(text.ToChar(), "");
    tool.GetFailureReasonString(kVYRNetworkFailBlocked, text);
    EXPECT_STREQ(text.ToChar(), "## Missing failure reason string ##");
}

TEST_F(cPlacementToolTest, InterfacesShareOneCount)
{
    // The smart pointer holds the first reference. A successful query adds one that the caller
    // must release, which is why each pass of the loop ends with a Release and the count is back
    // at 1 after it.
    cKWRefPtr<cStagedPlacementTool> tool(new cStagedPlacementTool(kVYRNetworkRoad));
    void* out = nullptr;
    for (Uint32 iid : {1u, kVYRNetworkPlacementToolIID})
    {
        ASSERT_TRUE(tool->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVYRNetworkPlacementTool*>(tool.get()));
        static_cast<cIVYRNetworkPlacementTool*>(out)->Release();
    }
    ASSERT_TRUE(tool->QueryInterface(kKWMessageTargetIID, &out));
    // A void pointer must be cast to the very interface that was asked for, since a class with
    // several bases may keep each at a different address.
    auto* target = static_cast<cIKWMessageTarget*>(out);
    EXPECT_EQ(target, static_cast<cIKWMessageTarget*>(tool.get()));
    // Counts up to this point: one from the smart pointer and one from the query, so AddRef gives
    // 3 and the two releases lead back to 1. A count kept separately for each interface would not
    // give these numbers.
    EXPECT_EQ(target->AddRef(), 3u);
    EXPECT_EQ(target->Release(), 2u);
    EXPECT_EQ(target->Release(), 1u);
    // Any address that is not null will do as a marker. A query for an unknown id must fail and
    // leave the caller's pointer as it was.
    void* untouched = &out;
    EXPECT_FALSE(tool->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
}

TEST_F(cPlacementToolTest, ZoomMessageSetsTheZoomAndOthersChangeNothing)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    Uint32 zoom = 4;
    cKWRefPtr<cKWMessage> other(new cKWMessage(0x12345678));
    // This message carries the same zoom in the same slot as the real one, so only its id can keep
    // the tool from taking it. Both calls return true, so the result does not tell whether a
    // message was used.
    other->SetDataPointer(2, &zoom);
    EXPECT_TRUE(tool.DoMessage(other));
    EXPECT_EQ(tool.GetViewZoom(), 0u);
    cKWRefPtr<cKWMessage> change(new cKWMessage(kVYRMessageViewZRChange3));
    change->SetDataPointer(2, &zoom);
    EXPECT_TRUE(tool.DoMessage(change));
    EXPECT_EQ(tool.GetViewZoom(), 4u);
}

TEST_F(cPlacementToolTest, StartUpReadsTheZoomOfTheViewAndTheTerrainsCellSize)
{
    // Set before a tool is made, because the cell size and the zoom are read when the tool starts
    // up.
    terrain.cellSize = 8.0f;
    cVYRViewTransform view;
    view.zoomIndex = 3;
    const struct
    {
        const char* name;
        cVYRViewTransform* view;
        Uint32 zoom;
    } cases[] = {
        {"a view", &view, 3},
        {"no view", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        VYRSetCurrentViewTransform(c.view);
        cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
        EXPECT_EQ(tool.GetViewZoom(), c.zoom) << c.name;
        EXPECT_EQ(tool.GetCellSize(), 8.0f) << c.name;
    }
    // The view is a local of this test, so the global must let go of it before it goes out of
    // scope.
    VYRSetCurrentViewTransform(nullptr);
}

// Road and ground highway share the mask 0x1f4f, and their other mask is that mask without their
// own bit: 0x1 for road, 0x1000 for ground highway. Pipe, power line and subway have a mask of
// just their own bit, which is not in 0x1f4f, so for them the other mask is the full 0x1f4f.
TEST_F(cPlacementToolTest, MasksAndStartUpFollowTheType)
{
    struct sCase
    {
        Uint32 type, other, mask;
    } cases[] = {
        {kVYRNetworkRoad, 0x1f4e, 0x1f4f}, {kVYRNetworkGroundHighway, 0x0f4f, 0x1f4f},
        {kVYRNetworkPipe, 0x1f4f, 0x10},   {kVYRNetworkPowerLine, 0x1f4f, 0x20},
        {kVYRNetworkSubway, 0x1f4f, 0x80},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(VYRNetworkTypeName(c.type));
        cStagedPlacementTool& tool = Tool(c.type);
        EXPECT_EQ(tool.GetOtherNetworkMask(), c.other);
        EXPECT_EQ(tool.GetNetworkMask(), c.mask);
        EXPECT_TRUE(tool.IsInitialized());
        // Init on a started tool and Shutdown on a stopped one must both succeed, so callers need
        // not keep track of the state.
        EXPECT_TRUE(tool.Init());
        EXPECT_TRUE(tool.Shutdown());
        EXPECT_FALSE(tool.IsInitialized());
        EXPECT_TRUE(tool.Shutdown());
    }
}

TEST_F(cPlacementToolTest, EmptyAndOutOfRangeSlotsAnswerSafely)
{
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    // Starting values such as 7, -5, 9 and "kept" show that a call that returns false leaves its
    // output alone, so a caller may set a default beforehand.
    Float32 height = 7.0f;
    EXPECT_EQ(tool.GetLastBridgeCandidateEntry(), -1);
    EXPECT_FALSE(tool.GetLastBridgeCandidateDeck(height));
    EXPECT_FALSE(tool.GetLastBridgeCandidateBaseHeight(height));
    EXPECT_EQ(tool.GetLastBridgeCandidateFlag(), 0);
    EXPECT_FLOAT_EQ(height, 7.0f);

    VYRNetworkCell cell{-5, -5};
    EXPECT_FALSE(tool.GetLastSolvedCell(cell));
    // Claims four solved runs although no path has been built. The lookup must notice that there
    // is no cell behind the count instead of reading past an empty list.
    tool.SetSolvedCount(4);
    EXPECT_FALSE(tool.GetLastSolvedCell(cell));
    EXPECT_EQ(cell.x, -5);

    cPXString name;
    name.FromChar("kept");
    EXPECT_FALSE(tool.VisitBridgeEntry(name, 0));
    EXPECT_STREQ(name.ToChar(), "kept");
    Uint32 a = 9, b = 9;
    EXPECT_FALSE(tool.GetBridgeEntryPair(0, a, b));
    EXPECT_EQ(a, 9u);
    EXPECT_FALSE(tool.IsPlainSegment(0));
}

TEST_F(cPlacementToolTest, BridgeEntrySlotsReadTheTypeRecords)
{
    BridgeEntry entry;
    entry.name = "Suspension";
    entry.pairFirst = 3;
    entry.pairSecond = 4;
    BridgeEntry unpaired;
    // Only the first half of the pair is set, which must count as having no pair. The query for
    // entry 1 then fails and leaves both outputs at 9.
    unpaired.pairFirst = 3;
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {entry, unpaired};
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    cPXString name;
    EXPECT_TRUE(tool.VisitBridgeEntry(name, 0));
    EXPECT_STREQ(name.ToChar(), "Suspension");
    EXPECT_FALSE(tool.VisitBridgeEntry(name, 2));
    Uint32 a = 0, b = 0;
    EXPECT_TRUE(tool.GetBridgeEntryPair(0, a, b));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 4u);
    a = b = 9;
    // Index 1 is an entry without a full pair and index 2 is one past the last entry; both must
    // answer false.
    EXPECT_FALSE(tool.GetBridgeEntryPair(1, a, b));
    EXPECT_FALSE(tool.GetBridgeEntryPair(2, a, b));
    EXPECT_EQ(a, 9u);

    // The last solved cell exists only after a solve. For the drag from (5,5) to (5,9) it is the
    // drag's end, z = 9.
    tool.SetDragPoints({{5, 5}, {5, 9}});
    tool.SolveAndBuild(false, true, false, kVYRNetworkRoad);
    VYRNetworkCell last{};
    ASSERT_TRUE(tool.GetLastSolvedCell(last));
    EXPECT_EQ(last.z, 9);
}

TEST_F(cPlacementToolTest, ThePlannedPathsOverlayDrawsAfterTheMovingObjectsWhileTheToolRuns)
{
    cTestRenderScene scene;
    // The scene must be current before the tool is made, because the tool hangs its overlay into
    // the current scene at start-up.
    VYRSetCurrent3DRender(&scene);
    cStagedPlacementTool& tool = Tool(kVYRNetworkRoad);
    ASSERT_EQ(scene.hooks.size(), 1u);
    EXPECT_EQ(scene.hooks[0].phase, kVYRRenderHookAfterDynamic);
    EXPECT_EQ(scene.hooks[0].order, 1000u);
    cIVYRRenderLayer* layer = nullptr;
    // The hook must also answer as a render layer, and with the same address. The query adds a
    // reference, which the Release below gives back.
    ASSERT_TRUE(scene.hooks[0].hook->QueryInterface(kVYRRenderLayerIID,
                                                    reinterpret_cast<void**>(&layer)));
    EXPECT_EQ(layer, scene.hooks[0].hook);
    layer->Release();
    // The scene is still current while the tool shuts down and takes its hook out. Only then is
    // the global cleared, which has to happen because the scene is a local of this test.
    tool.Shutdown();
    EXPECT_TRUE(scene.hooks.empty());
    VYRSetCurrent3DRender(nullptr);
}

} // namespace
