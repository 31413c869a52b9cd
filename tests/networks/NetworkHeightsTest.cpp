/*
 * Drives the height stages of the network placement tool over small hand-built runs and checks the
 * touched cells, pinned vertices, solved heights and height ranges they leave behind. A thin
 * subclass of the tool writes path, segments, touched cells and pins directly, so a test can enter
 * at one stage without running those before it. Where a stage has a short route and a general one,
 * a test runs both on fresh tools and compares the answers, often bit for bit. A solver is reset,
 * begun, given its points and solved before its heights are read. The rule tables and the terrain
 * are shared between tools, so loops that alter them per case put them back before the next one.
 */
#include "networks/rules/IntersectionRule.h"
#include "tests/networks/HeightSolverReport.h"
#include "tests/networks/PlacementToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{

// A tool whose touched cells, path and layouts the test sets.
class cHeightsTool : public cVYRNetworkPlacementTool
{
public:
    using cVYRNetworkPlacementTool::cVYRNetworkPlacementTool;

    // Lays the cells down as a single segment whose second index is inclusive: three cells give
    // {0, 2, kSegmentPlain}. The list must not be empty, because size() - 1 would wrap to the
    // largest Uint32.
    void SetStraightPath(const std::vector<VYRNetworkCell>& cells)
    {
        mPathCells = cells;
        mSegments = {{0, static_cast<Uint32>(cells.size() - 1), kSegmentPlain}};
        // The three counts are kept in step with mSegments, so the tool sees one run that is
        // straight and already solved.
        mSegmentCount = mStraightCount = mSolvedCount = 1;
    }
    // A plain run for each cell.
    void SetRunPerCell(const std::vector<VYRNetworkCell>& cells)
    {
        mPathCells = cells;
        mSegments.clear();
        // First and last index are equal, as the end is inclusive. Seven cells give seven
        // segments, {0, 0} to {6, 6}, and the counts below become 7.
        for (Uint32 i = 0; i < cells.size(); ++i)
            mSegments.push_back({i, i, kSegmentPlain});
        mSegmentCount = mStraightCount = mSolvedCount = static_cast<Uint32>(cells.size());
    }
    // Takes cell coordinates and stores the packed key. It makes no record, so the tests create
    // the cell's record with GetOrMakeCellRecord before they touch it.
    void Touch(Uint32 x, Uint32 z) { mCellsTouched.Insert(VYRPackCellKey(x, z)); }
    // Empties the touched set but leaves the cell records and pinned vertices alone, so a second
    // run on the same tool still meets what the first one was given.
    void ClearTouched() { mCellsTouched.Clear(mCellsX); }
    void SetDraftRuns(const std::vector<VYRRuleLayout>& runs) { mDraftRuns = runs; }
    // Expects a vertex index, z * VerticesX() + x or a record's vertexIndex, and not a packed cell
    // key.
    void Pin(Uint32 vertex) { mPinnedVertices.Insert(vertex); }
    using cVYRNetworkPlacementTool::CellShapesKeepLevelRun;
    using cVYRNetworkPlacementTool::IsInCity;
    using cVYRNetworkPlacementTool::SolveFixedCornerRun;
    using cVYRNetworkPlacementTool::SolveLevelVertexRun;
    using cVYRNetworkPlacementTool::SolveVertexHeights;
    // Lets a test turn the direct solves off: with direct set to false the tool has to make the
    // points of a fixed run one by one, which gives the answers the short route is compared with.
    bool MaySolveFixedRunsDirectly() const override { return direct; }
    bool direct = true;
    Uint32 VerticesX() const { return mVerticesX; }
    Uint32 CellsX() const { return mCellsX; }
};

class cHeightsTest : public cPlacementToolTest
{
protected:
    // The intersection rules are global and would carry over into the next test. The tools are
    // released before the base class takes its own set-up down.
    void TearDown() override
    {
        gIntersectionRules.clear();
        heightTools.clear();
        cPlacementToolTest::TearDown();
    }
    // Makes a fresh tool per call, so no touched cells, pins or records pass from one case to the
    // next. The reference is to the tool itself and not to the vector's slot, so it stays valid
    // when later calls make the vector grow.
    cHeightsTool& HeightTool(Uint32 type)
    {
        heightTools.emplace_back(new cHeightsTool(type));
        EXPECT_TRUE(heightTools.back()->Init());
        return *heightTools.back();
    }
    std::vector<cKWRefPtr<cHeightsTool>> heightTools;
};

} // namespace

TEST(NetworkHeightRanges, IntersectionSnapsSmallGapsAndKeepsLargeOnesInverted)
{
    // A gap of 0.005 is closed: both ends become 10.005 and the call succeeds. A gap of 0.02 is
    // too wide, so the call fails and leaves the range inverted, with min 10.02 above max 10. The
    // tolerance therefore lies between the two.
    struct Case
    {
        VYRHeightRange range, other;
        bool ok;
        Float32 min, max;
    } cases[] = {
        {{0.0f, 10.0f}, {5.0f, 20.0f}, true, 5.0f, 10.0f},
        {{0.0f, 10.0f}, {10.005f, 20.0f}, true, 10.005f, 10.005f},
        {{0.0f, 10.0f}, {10.02f, 20.0f}, false, 10.02f, 10.0f},
    };
    for (const Case& c : cases)
    {
        // IntersectHeightRange narrows its first argument in place, so it works on a copy of the
        // const case.
        VYRHeightRange range = c.range;
        EXPECT_EQ(c.ok, cVYRNetworkPlacementTool::IntersectHeightRange(range, c.other));
        EXPECT_FLOAT_EQ(c.min, range.min);
        EXPECT_FLOAT_EQ(c.max, range.max);
    }
}

TEST_F(cHeightsTest, StraightPathTouchesItsCellsAndPinsTheBoxBorderInsideTheCity)
{
    // Cells (5, 5) to (7, 5) have vertices x 5..8 and z 5..6. A box two vertex rows high has no
    // interior, so all eight are pinned. At the city's corner the vertices are x 0..2 and z 0..1,
    // and those with x or z at 0 lie on the city's border and are left out, which leaves (1, 1)
    // and (2, 1).
    struct Case
    {
        const char* what;
        std::vector<VYRNetworkCell> cells;
        std::vector<std::pair<Sint32, Sint32>> pinned;
    } cases[] = {
        {"inside",
         {{5, 5}, {6, 5}, {7, 5}},
         {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {5, 6}, {6, 6}, {7, 6}, {8, 6}}},
        {"at the city's corner", {{0, 0}, {1, 0}}, {{1, 1}, {2, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        tool.SetStraightPath(c.cells);
        std::set<Uint32> expectedCells;
        for (const VYRNetworkCell& cell : c.cells)
        {
            tool.GetOrMakeCellRecord(cell.x, cell.z, kVYRNetworkRoad);
            expectedCells.insert(VYRPackCellKey(cell.x, cell.z));
        }
        // One placed entry stands for the one run. The bent path further down passes three entries
        // for its run and so goes through the row table instead.
        tool.GetPlacedCells() = {{1, 0, VYRPackCellKey(c.cells[0].x, c.cells[0].z)}};
        tool.CollectTouchedCells(0);
        // Compared as sets, so the order of collection does not matter here. The next test checks
        // the order of the pins as well.
        EXPECT_EQ(expectedCells,
                  std::set<Uint32>(tool.GetCellsTouched().begin(), tool.GetCellsTouched().end()));
        std::set<Uint32> expectedPins;
        for (const auto& [x, z] : c.pinned)
            expectedPins.insert(static_cast<Uint32>(z) * tool.VerticesX() + x);
        EXPECT_EQ(expectedPins, std::set<Uint32>(tool.GetPinnedVertices().begin(),
                                                 tool.GetPinnedVertices().end()));
    }
}

// Compares the pins as a vector, so they must come out row by row, left to right, with no vertex
// twice. The expected list is built the slow way, by testing each vertex of the box.
TEST_F(cHeightsTest, StraightPathPinsItsBoxBorderRowByRowAsALookAtEachVertexWould)
{
    // Boxes inside the city, against its first and last rows and columns, and wider margins.
    struct Case
    {
        const char* what;
        Sint32 x0, z0, length;
        bool alongX;
        Sint32 margin;
    } cases[] = {
        {"inside", 5, 5, 3, true, 0},
        {"inside with a margin", 5, 5, 3, true, 2},
        {"along z", 7, 4, 5, false, 1},
        {"at the first corner", 0, 0, 2, true, 0},
        {"at the first corner with a margin", 1, 1, 3, false, 3},
        {"one cell", 9, 9, 1, true, 0},
        {"most of a row", 1, 6, 61, true, 0},
    };
    for (const Case& c : cases)
    {
        // The tool is shared by both passes of the inner loop, so the second collection has to
        // replace the first one's pins. Any left over would show up in the vector comparison.
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        const Sint32 last = static_cast<Sint32>(tool.CellsX()) - 1;
        // The same box again, and one along the city's last row and column.
        for (const bool atFarEdge : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (atFarEdge ? " at the far edge" : ""));
            std::vector<VYRNetworkCell> cells;
            for (Sint32 i = 0; i < c.length; ++i)
            {
                // A run that would leave the city is held at the last cell. Further steps then
                // repeat that cell, which adds nothing to the box.
                const Sint32 along = std::min((c.alongX ? c.x0 : c.z0) + i, last);
                // At the far edge the run is moved sideways to the last row if it goes along x, or
                // to the last column if it goes along z.
                const Sint32 across = atFarEdge ? last : (c.alongX ? c.z0 : c.x0);
                cells.push_back(c.alongX ? VYRNetworkCell{along, across}
                                         : VYRNetworkCell{across, along});
            }
            tool.SetStraightPath(cells);
            tool.GetPlacedCells() = {{1, 0, VYRPackCellKey(cells[0].x, cells[0].z)}};
            tool.CollectTouchedCells(c.margin);
            // The start values lie outside the coordinates in use, so the first cell sets all four
            // bounds.
            Sint32 lowX = 10000, lowZ = 10000, highX = -1, highZ = -1;
            for (const VYRNetworkCell& cell : cells)
            {
                lowX = std::min(lowX, cell.x);
                lowZ = std::min(lowZ, cell.z);
                highX = std::max(highX, cell.x);
                highZ = std::max(highZ, cell.z);
            }
            // The vertex grid is taken to be square, so the row count comes from VerticesX() too.
            const Sint32 vx = static_cast<Sint32>(tool.VerticesX()), vz = vx;
            const Sint32 left = std::max(lowX - c.margin, 0), top = std::max(lowZ - c.margin, 0);
            // The extra 1 is there because a cell's far vertices sit one past its own index. Cells
            // 5 to 7 in row 5 with a margin of 2 give x from 3 to 7 + 2 + 1 = 10 and z from 3 to
            // 8.
            const Sint32 right = std::min(highX + c.margin + 1, vx - 1);
            const Sint32 bottom = std::min(highZ + c.margin + 1, vz - 1);
            std::vector<Uint32> expected;
            // A side of the box that was clamped to the city's border contributes no pins. For the
            // run from (1, 1) along z with margin 3, left and top clamp to 0, so just the column x
            // = 5 and the row z = 7 remain, from coordinate 1 upwards.
            for (Sint32 z = top; z <= bottom; ++z)
                for (Sint32 x = left; x <= right; ++x)
                    if ((x == left || x == right || z == top || z == bottom) && x != 0 &&
                        x != vx - 1 && z != 0 && z != vz - 1)
                        expected.push_back(static_cast<Uint32>(z * vx + x));
            EXPECT_EQ(expected, tool.GetPinnedVertices());
        }
    }
}

TEST_F(cHeightsTest, BentPathPinsTheRimOfItsRowsAndNotTheCityBorder)
{
    cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
    // The path itself holds two cells. The bend comes from the record and the placed entry for (1,
    // 4), which belong to the run without being in the path.
    tool.SetStraightPath({{0, 3}, {1, 3}});
    tool.GetOrMakeCellRecord(0, 3, kVYRNetworkRoad);
    tool.GetOrMakeCellRecord(1, 3, kVYRNetworkRoad);
    tool.GetOrMakeCellRecord(1, 4, kVYRNetworkRoad);
    // Three entries for one run: the row table is used.
    tool.GetPlacedCells() = {
        {1, 0, VYRPackCellKey(0, 3)}, {1, 0, VYRPackCellKey(1, 3)}, {1, 0, VYRPackCellKey(1, 4)}};
    tool.CollectTouchedCells(0);
    EXPECT_EQ((std::set<Uint32>{VYRPackCellKey(0, 3), VYRPackCellKey(1, 3), VYRPackCellKey(1, 4)}),
              std::set<Uint32>(tool.GetCellsTouched().begin(), tool.GetCellsTouched().end()));
    // Vertex (1, 4) is part of the rim even though row 4 reaches further left, because the cell
    // (0, 4) beside it is not touched. Along with the rest of columns 1 and 2 that makes six pins.
    const Uint32 w = tool.VerticesX();
    // Rows 3 to 5 span x 0..2, 0..2 and 1..2; no vertex of column 0 is pinned.
    EXPECT_EQ((std::set<Uint32>{3 * w + 1, 3 * w + 2, 4 * w + 2, 4 * w + 1, 5 * w + 1, 5 * w + 2}),
              std::set<Uint32>(tool.GetPinnedVertices().begin(), tool.GetPinnedVertices().end()));
}

// With the ground at 10, a raise of 2 and a lower of 3, a planned corner may end between 7 and 12.
// Heights of 13 and 15 lie above that and fail, while 10 and 11 succeed.
TEST_F(cHeightsTest, CornerHeightsFollowTheWantedHeightWithinRaiseAndLower)
{
    struct Case
    {
        const char* what;
        Float32 corner;
        bool pieceEntry;
        bool ok;
        // Read only when ok is true. The 0 in the failing cases is a filler.
        Float32 height;
    } cases[] = {
        {"wanted at the ground is fixed", 10.0f, false, true, 10.0f},
        {"wanted above the raise fails", 15.0f, false, false, 0.0f},
        {"a piece entry keeps the wanted height", 11.0f, true, true, 11.0f},
        {"a piece entry wanted above the raise fails", 13.0f, true, false, 0.0f},
    };
    terrain.altitude = 10.0f;
    NetworkTypeRules& rules = gNetworkTypeRules[kVYRNetworkRoad];
    rules.tuning.tuningFloat1 = 2.0f; // raise
    rules.tuning.tuningFloat2 = 3.0f; // lower
    rules.tuning.tuningFloat7 = 0.5f; // tolerance
    // Registers 0x700 as a piece entry. The placed id 0x701 used by the other cases is given no
    // entry here, and that is the difference between the two kinds of case.
    rules.pieceEntries[0x700] = PieceEntry{0x700, {}, {}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(5, 5, kVYRNetworkRoad);
        for (Float32& h : record.cornerHeight)
            h = c.corner;
        // The record is marked as planned and tied to placed entry 0, so the id set on the next
        // lines decides how its corners are treated.
        record.prebuilt = 0;
        record.placedIndex = 0;
        tool.GetPlacedCells() = {{c.pieceEntry ? 0x700u : 0x701u, 0, VYRPackCellKey(5, 5)}};
        // SolveCornerHeights is called here without SolveVertexHeights before it, so the cell has
        // to be put in the touched set by hand.
        tool.Touch(5, 5);
        ASSERT_EQ(c.ok, tool.SolveCornerHeights(kVYRNetworkRoad));
        if (!c.ok)
            continue;
        // All four corners wanted the same height, so one expected value serves for every vertex
        // of the cell.
        for (const Uint32 v : record.vertexIndex)
        {
            Float32 h = 0.0f;
            ASSERT_TRUE(tool.GetCornerHeights().GetHeight(v, h));
            EXPECT_FLOAT_EQ(c.height, h);
        }
    }
}

// Corner 3 is fixed at 4 and the corners want 1, 2, 3 and 4. Code 7 joins all four, so they all
// become 4. Code 0 joins none and each keeps its own height. Code 1 joins 0 with 1 and 2 with 3,
// so the second pair goes to 4 and the first settles at 1.
TEST_F(cHeightsTest, ConstructionCodesShapeTheCornersOfRuleCells)
{
    IntersectionRule& rule = gIntersectionRules[0x51];
    rule.footprint = {{0, 0}};
    rule.consWidth = 1;
    struct Case
    {
        Uint8 code;
        std::vector<Float32> expected;
    } cases[] = {{7, {4, 4, 4, 4}}, {0, {1, 2, 3, 4}}, {1, {1, 1, 4, 4}}};
    // The wanted corners differ by 3 at most, so a limit of 10 leaves the construction code as the
    // thing that pulls them together.
    gNetworkTypeRules[kVYRNetworkRoad].riseLimits[0] = 10.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The footprint is a single cell and consWidth is 1, so the grid holds exactly one code.
        rule.consGrid = {c.code};
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        // The draft run puts rule 0x51 on cell (5, 5), the cell whose record is made next.
        // AddRuleShapeConstraints finds the cell's code through this pair.
        tool.SetDraftRuns({{0x51, 5, 5, 0, 0, 0, 0, {}}});
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(5, 5, kVYRNetworkRoad);
        const Float32 corners[4] = {1, 2, 3, 4};
        std::copy(std::begin(corners), std::end(corners), record.cornerHeight);
        // A local solver is used instead of the tool's own, so it holds nothing but the shape
        // constraints and the one fixed point.
        cVYRNetworkHeightSolver solver;
        solver.Begin(-cVYRNetworkHeightSolver::kUnbounded, cVYRNetworkHeightSolver::kUnbounded);
        tool.AddRuleShapeConstraints(solver);
        // The last corner is fixed; the others follow it only where the code joins them.
        solver.AddFixedPoint(record.vertexIndex[3], 4.0f);
        ASSERT_TRUE(solver.Solve());
        for (Uint32 i = 0; i < 4; ++i)
        {
            Float32 h = 0.0f;
            ASSERT_TRUE(solver.GetHeight(record.vertexIndex[i], h));
            EXPECT_FLOAT_EQ(c.expected[i], h) << i;
        }
    }
}

// The ground is at 5. A solved height of 5.0005 is too close to it to count as a change, so vertex
// (3, 3) is neither written nor listed. The 7 in the last vertex column is a real change and is
// written, although the vertex lies on the city's border.
TEST_F(cHeightsTest, CommitWritesOnlyRealChangesInsideTheCity)
{
    terrain.altitude = 5.0f;
    cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
    const Uint32 w = tool.VerticesX();
    const Uint32 lastColumn = w - 1;
    cVYRNetworkHeightSolver& solved = tool.GetCornerHeights();
    solved.Begin(-cVYRNetworkHeightSolver::kUnbounded, cVYRNetworkHeightSolver::kUnbounded);
    solved.AddFixedPoint(3 * w + 3, 5.0005f);
    solved.AddFixedPoint(4 * w + lastColumn, 7.0f);
    ASSERT_TRUE(solved.Solve());
    std::vector<Uint32> changed;
    tool.CommitVertexHeights(changed);
    EXPECT_EQ(std::vector<Uint32>({4 * w + lastColumn}), changed);
    EXPECT_EQ(7.0f, terrain.GetVertexAltitude(lastColumn, 4));
    EXPECT_EQ(5.0f, terrain.GetVertexAltitude(3, 3));
    // One vertex changed, so there is one notification. It must arrive while the terrain change is
    // still open, and the change must be closed exactly once afterwards.
    ASSERT_EQ(1u, terrain.notified.size());
    EXPECT_EQ(std::vector<bool>{true}, terrain.notifiedInOpenChange) << "inside one change";
    EXPECT_EQ(0, terrain.openChanges);
    EXPECT_EQ(1, terrain.closedChanges);
    const KWRect& rect = terrain.notified[0].first;
    // The notified rectangle reaches one step to each side of the changed vertex, so row 4 gives 3
    // to 5. On the right it is expected to end at CellsX().
    EXPECT_EQ(static_cast<Sint32>(lastColumn) - 1, rect.left);
    EXPECT_EQ(static_cast<Sint32>(tool.CellsX()), rect.right);
    EXPECT_EQ(3, rect.top);
    EXPECT_EQ(5, rect.bottom);
}

TEST_F(cHeightsTest, ALevelRunLeavesOutItsShapeLimitsOnlyWhereTheyWouldKeepIt)
{
    // Runs of cells along a row, a column and across a corner, fixed at one height or not, with
    // rise limits that keep or not and neighbours stored or not: leaving the shape limits out
    // must answer as making them does, and is taken only where they keep the run.
    struct sCell
    {
        Uint32 x, z, edges;
        Float32 height;
    };
    // All the runs start at x and z of 3 or more, so the ring of neighbours added at minus 1 does
    // not wrap below 0 in unsigned arithmetic.
    const std::vector<sCell> row = {
        {3, 5, 0x00020000, 2}, {4, 5, 0x00020002, 2}, {5, 5, 0x00020002, 2}, {6, 5, 0x00000002, 2}};
    const std::vector<sCell> column = {
        {4, 3, 0x02000000, 7}, {4, 4, 0x02000200, 7}, {4, 5, 0x00000200, 7}};
    const std::vector<sCell> corner = {
        {3, 3, 0x00020000, 1}, {4, 3, 0x01000003, 1}, {4, 4, 0x00000300, 1}};
    std::vector<sCell> raised = row;
    // One cell wants 2.5 between neighbours that want 2, so the run has no single height and the
    // shape limits have to be made.
    raised[2].height = 2.5f;
    std::vector<sCell> high = column;
    for (sCell& cell : high)
        cell.height = 20000.0f;
    // The three sets differ in one entry each from the first: a negative third limit, or an
    // infinite second one. Either is enough to stop the shape limits from being left out, even
    // over a level run.
    const Float32 keep[4] = {0.5f, 0.7f, 0.0f, 0.0f};
    const Float32 negative[4] = {0.5f, 0.7f, -0.25f, 0.0f};
    const Float32 endless[4] = {0.5f, std::numeric_limits<Float32>::infinity(), 0.0f, 0.0f};
    struct sCase
    {
        const char* what;
        const std::vector<sCell>* cells;
        const Float32* limits;
        // pinned fixes the four corners of every cell, bordered stores a record for each neighbour
        // of the run, and leaves is the answer expected from CellShapesKeepLevelRun.
        bool pinned, bordered, leaves;
    } cases[] = {
        {"a level row", &row, keep, true, true, true},
        {"a level column", &column, keep, true, true, true},
        {"a level corner", &corner, keep, true, true, true},
        {"a row with a raised cell", &raised, keep, true, true, false},
        {"a column too high for the fixed solve", &high, keep, true, true, false},
        {"a level row of open corners", &row, keep, false, true, false},
        {"a row whose ends look at unread cells", &row, keep, true, false, false},
        {"a limit below 0", &row, negative, true, true, false},
        {"a limit without end", &column, endless, true, true, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // These arrays are indexed by mayLeave: slot 1 holds the pass that may leave the limits
        // out and slot 0 the pass that makes them all.
        std::vector<std::pair<Uint32, Float32>> heights[2];
        bool answers[2];
        Uint32 failing[2];
        size_t records[2];
        for (const bool mayLeave : {true, false})
        {
            cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
            std::copy(c.limits, c.limits + 4, gNetworkTypeRules[kVYRNetworkRoad].riseLimits);
            for (const sCell& cell : *c.cells)
            {
                VYRNetworkCellRecord& record =
                    tool.GetOrMakeCellRecord(cell.x, cell.z, kVYRNetworkRoad);
                record.edges[kVYRNetworkRoad] = cell.edges;
                // Must follow the write to edges, since the combined value is derived from them
                // and would otherwise still describe the empty record.
                record.UpdateCombinedEdges();
                for (Uint32 k = 0; k < 4; ++k)
                {
                    // The range sits inside the limit and the wanted height in the middle of both:
                    // a height of 2 gives a range of 1 to 3 and a limit of 0 to 4.
                    record.cornerHeight[k] = cell.height;
                    record.heightRange[k] = {cell.height - 1, cell.height + 1};
                    record.heightLimit[k] = {cell.height - 2, cell.height + 2};
                    if (c.pinned)
                        tool.Pin(record.vertexIndex[k]);
                }
                tool.Touch(cell.x, cell.z);
            }
            // Plain records all around, so that no neighbour needs a look into the city.
            if (c.bordered)
                for (const sCell& cell : *c.cells)
                    for (Uint32 z = cell.z - 1; z <= cell.z + 1; ++z)
                        for (Uint32 x = cell.x - 1; x <= cell.x + 1; ++x)
                            if (!tool.GetCellRecords().Find(VYRPackCellKey(x, z)))
                                tool.GetCellRecords().FindOrInsert(VYRPackCellKey(x, z));
            cVYRNetworkHeightSolver& solver = tool.GetVertexHeights();
            solver.Reset();
            ASSERT_TRUE(solver.Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded));
            ASSERT_TRUE(tool.AddCellConstraints(tool.GetCellsTouched(), mayLeave));
            // Asked of the run's points as they were made.
            EXPECT_EQ(tool.CellShapesKeepLevelRun(tool.GetCellsTouched()), c.leaves);
            answers[mayLeave] = solver.Solve();
            // A failing point has meaning only after a failed solve, so a success is stored as 0
            // to keep the two passes comparable.
            failing[mayLeave] = answers[mayLeave] ? 0 : solver.GetFailingPoint();
            Uint32 id = 0;
            Float32 height = 0;
            // Starts the walk over the solved points. NextHeight then hands them out until it
            // returns false, and the order they come in is compared too.
            solver.FirstHeight();
            while (solver.NextHeight(id, height))
                heights[mayLeave].emplace_back(id, height);
            // Making the shape limits may look at neighbours and store records for them. The count
            // checks that leaving the limits out does not change which cells end up with a record.
            records[mayLeave] = tool.GetCellRecords().Size();
        }
        EXPECT_EQ(answers[0], answers[1]);
        EXPECT_EQ(failing[0], failing[1]);
        EXPECT_EQ(heights[0], heights[1]);
        EXPECT_EQ(records[0], records[1]);
    }
    // The rise limits were written to the global rules, so they are returned to their defaults for
    // the tests that follow.
    gNetworkTypeRules[kVYRNetworkRoad] = NetworkTypeRules();
}

TEST_F(cHeightsTest, ADragOfFixedCornersSolvesAsTheSolverSolvesItsPoints)
{
    // Straight rows solved with the runs of fixed corners taken as they stand and with every
    // point made: level or not, above or below the ground, pinned or open, on even, uneven or
    // too high ground, with rule layouts, a limit below 0 or a joinable cell. The answers, the
    // heights each solver reports and finds, and the records must agree, and the direct
    // solves are taken just where every corner is fixed as they need.
    struct sCase
    {
        const char* what;
        Uint32 x, z, cells, margin;
        // raised replaces corner on the cell at index cells / 2, so in a row of six it is index 3.
        // bump is the ground height at vertex (x + 1, z + 1), a corner of the row's first cell,
        // over ground that is otherwise flat.
        Float32 corner, raised, ground, bump;
        bool existing, draft, negativeLimit, joinable;
        // Whether SolveLevelVertexRun and SolveFixedCornerRun are expected to accept the run. They
        // can differ: a row at -1 is refused by the vertex solver, which begins at 0, but taken by
        // the corner solver, which has no lower bound. Ground at 20000 stops the corner run and
        // leaves the vertex run alone.
        bool vertexTaken, cornerTaken;
    } cases[] = {
        {"a level row at the ground", 5, 5, 6, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false,
         false, true, true},
        {"a level row above the ground", 5, 5, 6, 0, 3.0f, 3.0f, 1.0f, 1.0f, false, false, false,
         false, true, true},
        {"a level row of negative zeros", 5, 5, 6, 0, -0.0f, -0.0f, -0.0f, -0.0f, false, false,
         false, false, true, true},
        {"a row with a raised corner", 5, 5, 6, 0, 3.0f, 3.5f, 0.0f, 0.0f, false, false, false,
         false, false, true},
        {"a row below the lowest height", 5, 5, 6, 0, -1.0f, -1.0f, 0.0f, 0.0f, false, false, false,
         false, false, true},
        {"a row on uneven ground", 5, 5, 6, 0, 2.0f, 2.0f, 2.0f, 4.0f, false, false, false, false,
         true, true},
        {"a row on ground too high", 5, 5, 6, 0, 2.0f, 2.0f, 2.0f, 20000.0f, false, false, false,
         false, true, false},
        {"a row with a margin", 5, 5, 6, 1, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false, false,
         false, false},
        {"existing pieces with a margin", 5, 5, 6, 1, 1.0f, 1.0f, 1.0f, 1.0f, true, false, false,
         false, true, true},
        {"existing pieces on pinned corners", 5, 5, 6, 0, 2.0f, 2.0f, 1.0f, 3.0f, true, false,
         false, false, true, true},
        {"a row at the city's corner", 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false,
         false, false, false},
        {"a row with a rule layout", 5, 5, 6, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, true, false, false,
         false, false},
        {"a row under a limit below 0", 5, 5, 6, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, false, true,
         false, false, true},
        {"a row with a joinable cell", 5, 5, 6, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false,
         true, false, true},
    };
    // Heights are compared by their bits, so 0 and -0, which are equal as floats, count as
    // different. The row of negative zeros depends on this.
    const auto reported = [](cVYRNetworkHeightSolver& solver)
    { return HeightSolverBits(HeightSolverReported(solver)); };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        struct sAnswer
        {
            bool vertices = false, corners = false;
            Uint32 failing = 0;
            std::vector<std::pair<Uint32, Uint32>> vertexHeights, cornerHeights, found, records;
        } answers[2];
        // Both tools are kept so that the direct one can be asked again after the loop. The
        // pointers stay good because the fixture holds the tools until tear-down.
        cHeightsTool* tools[2] = {};
        for (const bool direct : {true, false})
        {
            cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
            tools[direct] = &tool;
            tool.direct = direct;
            if (c.negativeLimit)
                gNetworkTypeRules[kVYRNetworkRoad].riseLimits[2] = -0.25f;
            const Uint32 w = tool.VerticesX();
            terrain.altitude = c.ground;
            // One raised or lowered vertex is enough to make the ground under the row uneven.
            terrain.SetVertexAltitude(c.x + 1, c.z + 1, c.bump);
            std::vector<VYRNetworkCell> path;
            for (Uint32 i = 0; i < c.cells; ++i)
                path.push_back({static_cast<Sint32>(c.x + i), static_cast<Sint32>(c.z)});
            tool.SetStraightPath(path);
            for (Uint32 i = 0; i < c.cells; ++i)
            {
                VYRNetworkCellRecord& record =
                    tool.GetOrMakeCellRecord(c.x + i, c.z, kVYRNetworkRoad);
                // The first cell gets 0x00020000, the last gets 0x00000002 and those between get
                // both, 0x00020002, so each cell of the row is linked to the ones beside it.
                record.edges[kVYRNetworkRoad] =
                    (i > 0 ? 0x00000002u : 0u) | (i + 1 < c.cells ? 0x00020000u : 0u);
                record.UpdateCombinedEdges();
                for (Float32& h : record.cornerHeight)
                    h = i == c.cells / 2 ? c.raised : c.corner;
                record.prebuilt = record.fromOccupant = c.existing;
                // Marks the second cell of the row, and only in the joinable case.
                record.joinable = c.joinable && i == 1;
            }
            // Existing pieces just past both ends: what the row's shapes read there is stored.
            for (const Uint32 x : {c.x - 1, c.x + c.cells})
                if (tool.IsInCity(static_cast<Sint32>(x), static_cast<Sint32>(c.z)))
                {
                    // For the row at the city's corner, c.x - 1 wraps to the largest Uint32 and
                    // the cast turns it into -1, which is outside the city. Just the far end gets
                    // a record there.
                    VYRNetworkCellRecord& end = tool.GetOrMakeCellRecord(x, c.z, kVYRNetworkRoad);
                    for (Float32& h : end.cornerHeight)
                        h = c.corner;
                    end.prebuilt = end.fromOccupant = 1;
                }
            tool.GetPlacedCells() = {{1, 0, VYRPackCellKey(c.x, c.z)}};
            if (c.draft)
                tool.SetDraftRuns({{0x51, c.x, c.z, 0, 0, 0, 0, {}}});
            sAnswer& answer = answers[direct];
            // The vertex solve comes first because it collects the touched cells and pins from the
            // path and margin. The corner solve then works on that same set, so swapping the two
            // calls would leave it without cells.
            answer.vertices = tool.SolveVertexHeights(c.margin);
            answer.failing = tool.GetVertexHeights().GetFailingPoint();
            answer.vertexHeights = reported(tool.GetVertexHeights());
            answer.corners = tool.SolveCornerHeights(kVYRNetworkRoad);
            answer.cornerHeights = reported(tool.GetCornerHeights());
            // Every vertex around the row, in the run or not, is looked up in both solvers.
            for (Uint32 z = c.z; z <= c.z + 3; ++z)
                for (Uint32 x = c.x ? c.x - 1 : 0; x <= c.x + c.cells + 2; ++x)
                    for (cVYRNetworkHeightSolver* solver :
                         {&tool.GetVertexHeights(), &tool.GetCornerHeights()})
                    {
                        // If a look-up fails, h is compared as well, so the two routes must also
                        // agree on what they leave in it. Starting from -7, a height no case uses,
                        // makes a stray write visible.
                        Float32 h = -7.0f;
                        const bool found = solver->GetHeight(z * w + x, h);
                        answer.found.emplace_back(found, std::bit_cast<Uint32>(h));
                    }
            // The records are read in the container's own order, so the two tools must have made
            // the same records with the same corner heights, ranges and limits.
            for (const auto& [key, record] : tool.GetCellRecords().GetRecords())
                for (Uint32 k = 0; k < 4; ++k)
                {
                    answer.records.emplace_back(key, std::bit_cast<Uint32>(record.cornerHeight[k]));
                    answer.records.emplace_back(key,
                                                std::bit_cast<Uint32>(record.heightRange[k].min));
                    answer.records.emplace_back(key,
                                                std::bit_cast<Uint32>(record.heightRange[k].max));
                    answer.records.emplace_back(key,
                                                std::bit_cast<Uint32>(record.heightLimit[k].min));
                    answer.records.emplace_back(key,
                                                std::bit_cast<Uint32>(record.heightLimit[k].max));
                }
            // Undone inside the loop so that the second tool starts from the same rules and ground
            // as the first. The checks after the loop therefore have to set them again.
            gNetworkTypeRules[kVYRNetworkRoad] = NetworkTypeRules();
            terrain.heights.clear();
        }
        EXPECT_EQ(answers[0].vertices, answers[1].vertices);
        EXPECT_EQ(answers[0].failing, answers[1].failing);
        EXPECT_EQ(answers[0].vertexHeights, answers[1].vertexHeights);
        EXPECT_EQ(answers[0].corners, answers[1].corners);
        EXPECT_EQ(answers[0].cornerHeights, answers[1].cornerHeights);
        EXPECT_EQ(answers[0].found, answers[1].found);
        EXPECT_EQ(answers[0].records, answers[1].records);
        // Asked again of the direct tool's run as the solves found it.
        cHeightsTool& tool = *tools[1];
        if (c.negativeLimit)
            gNetworkTypeRules[kVYRNetworkRoad].riseLimits[2] = -0.25f;
        terrain.altitude = c.ground;
        terrain.SetVertexAltitude(c.x + 1, c.z + 1, c.bump);
        // The solver still holds the points of the full solve. Reset and Begin empty it, with the
        // same lower bound of 0 that keeps a row at -1 from being taken.
        tool.GetVertexHeights().Reset();
        ASSERT_TRUE(tool.GetVertexHeights().Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded));
        EXPECT_EQ(c.vertexTaken, tool.SolveLevelVertexRun());
        tool.GetCornerHeights().Reset();
        // The corner solver begins without a lower bound, unlike the vertex solver, so corners
        // below 0 remain possible.
        ASSERT_TRUE(tool.GetCornerHeights().Begin(-cVYRNetworkHeightSolver::kUnbounded,
                                                  cVYRNetworkHeightSolver::kUnbounded));
        EXPECT_EQ(c.cornerTaken, tool.SolveFixedCornerRun());
        gNetworkTypeRules[kVYRNetworkRoad] = NetworkTypeRules();
        terrain.heights.clear();
    }
}

// The row is fixed at 30. A ceiling of 10.5 allows heights up to 30.5 and the solve succeeds,
// while 9.5 allows 29.5 and it fails. Both routes have to apply the same cap.
TEST_F(cHeightsTest, VertexHeightsStayWithinTwentyAboveTheTerrainsHighestAltitude)
{
    // A level row fixed 30 above the origin, solved directly and point by point.
    const struct
    {
        Float32 ceiling;
        bool solved;
    } cases[] = {{200.0f, true}, {10.5f, true}, {9.5f, false}};
    for (const auto& c : cases)
        for (const bool direct : {true, false})
        {
            terrain.ceiling = c.ceiling;
            terrain.altitude = 30.0f;
            cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
            tool.direct = direct;
            std::vector<VYRNetworkCell> path;
            for (Sint32 x = 5; x < 11; ++x)
                path.push_back({x, 5});
            tool.SetStraightPath(path);
            for (Uint32 i = 0; i < path.size(); ++i)
            {
                VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(5 + i, 5, kVYRNetworkRoad);
                record.edges[kVYRNetworkRoad] =
                    (i > 0 ? 0x00000002u : 0u) | (i + 1 < path.size() ? 0x00020000u : 0u);
                record.UpdateCombinedEdges();
                for (Float32& h : record.cornerHeight)
                    h = 30.0f;
            }
            // With a margin of 0 the box around the row is two vertex rows high, so all corners of
            // the row end up pinned by the solve itself.
            tool.GetPlacedCells() = {{1, 0, VYRPackCellKey(5, 5)}};
            EXPECT_EQ(tool.SolveVertexHeights(0), c.solved) << c.ceiling << direct;
        }
}

// Guards whatever the corner run may take over from the level run before it: a change made between
// the two has to be noticed. The tool without a level run gives the reference answer.
TEST_F(cHeightsTest, ACornerRunAfterALevelRunSeesWhatChangedBetweenThem)
{
    // A level vertex run over cells whose corners are all pinned, then a change, then the
    // corner run: the corner run must answer as it does on a tool that never made the level
    // run, whether the change touched a planned cell, an existing piece, pinned a vertex or
    // made a record nobody touches.
    enum eChange
    {
        kNothing,
        kTouchPlanned,
        kTouchExisting,
        kPinVertex,
        kMakeRecord,
    };
    const struct sCase
    {
        const char* what;
        eChange change;
    } cases[] = {
        {"nothing between", kNothing},
        {"a planned cell touched between", kTouchPlanned},
        {"an existing piece touched between", kTouchExisting},
        {"a vertex pinned between", kPinVertex},
        {"a record made between", kMakeRecord},
    };
    constexpr Uint32 kX = 5, kZ = 5, kCells = 4;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        struct sAnswer
        {
            bool taken = false;
            std::vector<std::pair<Uint32, Uint32>> heights;
        } answers[2];
        for (const bool levelFirst : {true, false})
        {
            cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
            terrain.altitude = 1.5f;
            // One vertex under the run lies higher than the rest of the ground, so the corner run
            // has more than a single ground height to deal with.
            terrain.SetVertexAltitude(kX + 2, kZ + 1, 2.5f);
            const Uint32 w = tool.VerticesX();
            for (Uint32 i = 0; i < kCells; ++i)
            {
                VYRNetworkCellRecord& record =
                    tool.GetOrMakeCellRecord(kX + i, kZ, kVYRNetworkRoad);
                for (Uint32 k = 0; k < 4; ++k)
                {
                    record.cornerHeight[k] = 3.0f;
                    // Neighbouring cells share vertices, so some are pinned twice. All corners
                    // have to be pinned at one height for the level run below to be accepted.
                    tool.Pin(record.vertexIndex[k]);
                }
                tool.Touch(kX + i, kZ);
            }
            if (levelFirst)
            {
                tool.GetVertexHeights().Reset();
                ASSERT_TRUE(
                    tool.GetVertexHeights().Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded));
                ASSERT_TRUE(tool.SolveLevelVertexRun());
            }
            switch (c.change)
            {
                case kTouchPlanned:
                case kTouchExisting:
                {
                    // The cell lies three rows away from the run and shares no vertex with it, and
                    // its corners are not pinned. As a planned cell it makes the corner run
                    // refuse. As an existing piece it does not.
                    VYRNetworkCellRecord& record =
                        tool.GetOrMakeCellRecord(kX, kZ + 3, kVYRNetworkRoad);
                    record.prebuilt = record.fromOccupant = c.change == kTouchExisting;
                    tool.Touch(kX, kZ + 3);
                    break;
                }
                case kPinVertex:
                    // Vertex (6, 11) belongs to no touched cell, so the pin alters the pinned set
                    // without altering the run.
                    tool.Pin((kZ + 6) * w + kX + 1);
                    break;
                case kMakeRecord:
                    // The record is made but never touched, so it enlarges the record table and
                    // nothing else.
                    tool.GetOrMakeCellRecord(kX, kZ + 6, kVYRNetworkRoad);
                    break;
                case kNothing:
                    break;
            }
            cVYRNetworkHeightSolver& corners = tool.GetCornerHeights();
            corners.Reset();
            ASSERT_TRUE(corners.Begin(-cVYRNetworkHeightSolver::kUnbounded,
                                      cVYRNetworkHeightSolver::kUnbounded));
            answers[levelFirst].taken = tool.SolveFixedCornerRun();
            answers[levelFirst].heights = HeightSolverBits(HeightSolverReported(corners));
            terrain.heights.clear();
        }
        EXPECT_EQ(answers[0].taken, answers[1].taken);
        EXPECT_EQ(answers[0].heights, answers[1].heights);
        // Slot 1 is the tool that made the level run first. Together with the comparison above,
        // this holds both tools to the same verdict: refused after a planned cell was touched,
        // taken in the other four cases.
        EXPECT_EQ(answers[1].taken, c.change != kTouchPlanned);
    }
}

// Traced for the rising case, with start 2, end 3 and corners at 2.5: at the row's start the plane
// is at 2, so the limit is 2 to 2.5 and the range 1.5 to 2.5. At the far side of the sixth cell
// the plane has reached 2 + 6 = 8, so the limit is 2.5 to 8 and the range 2.5 to 8.5.
TEST_F(cHeightsTest, ARunsCornersAreBoundedByThePlaneThroughItsEndsHeights)
{
    // With no span around it, a run's plane rises across its first cell from the ground's height
    // at the cell's start to the one at its far side, and so on along the row: every corner's
    // limits span the plane's height there and the corner's own, and its range is the plane's
    // band widened to the corner's height.
    struct sCase
    {
        const char* what;
        Float32 start, end, corner;
    } cases[] = {
        {"rising above the corners", 2.0f, 3.0f, 2.5f},
        {"falling below the corners", 9.0f, 7.5f, 8.0f},
        {"level through the corners", 4.0f, 4.0f, 4.0f},
        {"level at zero below the corners", 0.0f, 0.0f, 1.0f},
    };
    constexpr Float32 kBand = 0.5f;
    constexpr Uint32 kX = 5, kZ = 5, kCells = 6;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat4 = kBand;
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        // Both vertex rows get the same heights, so the plane slopes along the row and not across
        // it. Setting the first two columns is enough, since the slope of the first cell is
        // carried on along the run.
        for (Uint32 z = kZ; z <= kZ + 1; ++z)
        {
            terrain.SetVertexAltitude(kX, z, c.start);
            terrain.SetVertexAltitude(kX + 1, z, c.end);
        }
        std::vector<VYRNetworkCell> path;
        for (Uint32 i = 0; i < kCells; ++i)
            path.push_back({static_cast<Sint32>(kX + i), static_cast<Sint32>(kZ)});
        tool.SetStraightPath(path);
        for (Uint32 i = 0; i < kCells; ++i)
        {
            VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(kX + i, kZ, kVYRNetworkRoad);
            for (Uint32 k = 0; k < 4; ++k)
            {
                record.cornerHeight[k] = c.corner;
                // Much wider than any band in the cases, so the resulting range comes from the
                // plane and the corner alone.
                record.heightRange[k] = {-100.0f, 100.0f};
            }
        }
        ASSERT_TRUE(tool.FitRunsToSpanPlanes());
        for (Uint32 i = 0; i < kCells; ++i)
        {
            const VYRNetworkCellRecord* record =
                tool.GetCellRecords().Find(VYRPackCellKey(kX + i, kZ));
            ASSERT_NE(record, nullptr);
            // Corners (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z).
            for (Uint32 k = 0; k < 4; ++k)
            {
                SCOPED_TRACE(testing::Message() << "cell " << i << " corner " << k);
                // Corners 2 and 3 lie at x + 1, one step further along the row than corners 0 and
                // 1.
                const Float32 along = static_cast<Float32>(i + (k >= 2 ? 1 : 0));
                const Float32 plane = c.start + (c.end - c.start) * along;
                EXPECT_NEAR(std::min(plane, c.corner), record->heightLimit[k].min, 1e-3f);
                EXPECT_NEAR(std::max(plane, c.corner), record->heightLimit[k].max, 1e-3f);
                EXPECT_NEAR(std::min(plane - kBand, c.corner), record->heightRange[k].min, 1e-3f);
                EXPECT_NEAR(std::max(plane + kBand, c.corner), record->heightRange[k].max, 1e-3f);
            }
        }
        terrain.heights.clear();
        gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat4 = 0.0f;
    }
}

// A cell with one corner height can be fitted once for all corners, while a cell with a differing
// corner needs each fitted alone. Putting one of each under the same level plane compares the two
// ways.
TEST_F(cHeightsTest, ALevelPlaneFitsACellOfOneCornerHeightAsItFitsEachCornerAlone)
{
    // Two cells of a row under a level plane: the first's corners all at one height, the
    // second's the same but for its last corner. The first's corners must come out bit for bit
    // as the second's three that share the height, whatever the ranges held before.
    struct sCase
    {
        const char* what;
        Float32 ground, corner, other;
        VYRHeightRange range;
    } cases[] = {
        {"at the plane", 4.0f, 4.0f, 4.25f, {-100.0f, 100.0f}},
        {"above the band", 4.0f, 6.0f, 4.0f, {-100.0f, 100.0f}},
        {"below the band within a narrow range", 4.0f, 2.0f, 2.5f, {3.9f, 4.2f}},
        {"a range beyond the band stays apart", 4.0f, 4.0f, 3.0f, {10.0f, 20.0f}},
        {"a range just past the band closes on it", 4.0f, 4.0f, 4.1f, {4.505f, 9.0f}},
        {"zeros of both signs", 0.0f, 0.0f, -0.0f, {-1.0f, 1.0f}},
    };
    constexpr Float32 kBand = 0.5f;
    constexpr Uint32 kX = 5, kZ = 5;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat4 = kBand;
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        // Flat ground gives the level plane this comparison needs. On a slope the corners of one
        // cell would lie under different plane heights.
        terrain.altitude = c.ground;
        tool.SetStraightPath({{static_cast<Sint32>(kX), static_cast<Sint32>(kZ)},
                              {static_cast<Sint32>(kX + 1), static_cast<Sint32>(kZ)}});
        for (Uint32 i = 0; i < 2; ++i)
        {
            VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(kX + i, kZ, kVYRNetworkRoad);
            for (Uint32 k = 0; k < 4; ++k)
            {
                record.cornerHeight[k] = i == 1 && k == 3 ? c.other : c.corner;
                record.heightRange[k] = c.range;
            }
        }
        ASSERT_TRUE(tool.FitRunsToSpanPlanes());
        const VYRNetworkCellRecord* one = tool.GetCellRecords().Find(VYRPackCellKey(kX, kZ));
        const VYRNetworkCellRecord* each = tool.GetCellRecords().Find(VYRPackCellKey(kX + 1, kZ));
        ASSERT_NE(one, nullptr);
        ASSERT_NE(each, nullptr);
        const auto bits = [](const VYRNetworkCellRecord& record, Uint32 k)
        {
            return std::vector<Uint32>{std::bit_cast<Uint32>(record.heightRange[k].min),
                                       std::bit_cast<Uint32>(record.heightRange[k].max),
                                       std::bit_cast<Uint32>(record.heightLimit[k].min),
                                       std::bit_cast<Uint32>(record.heightLimit[k].max)};
        };
        // Corner 3 of the second cell has the other height, so the first cell's corner 3 is
        // compared with the second's corner 0, which has the same height, plane and starting
        // range.
        for (Uint32 k = 0; k < 4; ++k)
            EXPECT_EQ(bits(*each, k < 3 ? k : 0), bits(*one, k)) << "corner " << k;
        terrain.heights.clear();
        gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat4 = 0.0f;
    }
}

TEST_F(cHeightsTest, ALevelRunAfterOneThatFailedReportsOnlyItsOwnVertices)
{
    // A level run over a row that fails at one cell, however far the walk got, then one over
    // the row's first cell alone: it must report what a tool that only ever ran the second
    // reports, whichever cell failed and how.
    enum eFault
    {
        kRaised,
        kUnpinned,
        kJoinable,
    };
    const struct sCase
    {
        const char* what;
        // Index of the cell that carries the fault. Index 3 is the last cell, so the walk has
        // already passed three good ones; at index 2 a good cell still follows.
        Uint32 failing;
        eFault fault;
    } cases[] = {
        {"a raised corner on the row's last cell", 3, kRaised},
        {"a raised corner on a middle cell", 2, kRaised},
        {"an unpinned corner", 3, kUnpinned},
        {"a joinable cell", 3, kJoinable},
    };
    constexpr Uint32 kX = 5, kZ = 5, kCells = 4;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<Uint32, Uint32>> answers[2];
        for (const bool failedFirst : {true, false})
        {
            cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
            for (Uint32 i = 0; i < kCells; ++i)
            {
                VYRNetworkCellRecord& record =
                    tool.GetOrMakeCellRecord(kX + i, kZ, kVYRNetworkRoad);
                for (Uint32 k = 0; k < 4; ++k)
                {
                    record.cornerHeight[k] = 3.0f;
                    // The vertex left out is (x + 1, z + 1) of the row's last cell. No other cell
                    // of the row has it as a corner, so nothing else pins it.
                    if (!(i == c.failing && c.fault == kUnpinned && k == 2))
                        tool.Pin(record.vertexIndex[k]);
                }
                if (i == c.failing && c.fault == kRaised)
                    record.cornerHeight[2] = 4.0f;
                record.joinable = i == c.failing && c.fault == kJoinable;
            }
            cVYRNetworkHeightSolver& heights = tool.GetVertexHeights();
            if (failedFirst)
            {
                for (Uint32 i = 0; i < kCells; ++i)
                    tool.Touch(kX + i, kZ);
                heights.Reset();
                ASSERT_TRUE(heights.Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded));
                ASSERT_FALSE(tool.SolveLevelVertexRun());
                // The touched set is emptied but the faulty record stays. The second run therefore
                // passes only if it looks at the touched cells and not at all records.
                tool.ClearTouched();
            }
            tool.Touch(kX, kZ);
            // Needed after the failed run, which may have stopped halfway through the row.
            heights.Reset();
            ASSERT_TRUE(heights.Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded));
            ASSERT_TRUE(tool.SolveLevelVertexRun());
            answers[failedFirst] = HeightSolverBits(HeightSolverReported(heights));
        }
        EXPECT_EQ(answers[0], answers[1]);
        // A single cell has four vertices. A larger count would mean that vertices from the failed
        // run were reported as well.
        EXPECT_EQ(answers[1].size(), 4u);
    }
}

// The corners want 5, between planes at 4 and 6 with a band of 0.5. Before the span they get a
// limit of 4 to 5 and a range of 3.5 to 5, and after it a limit of 5 to 6 and a range of 5 to 6.5.
TEST_F(cHeightsTest, EachLevelPlaneAroundASpanFitsItsCellsOfOneCornerHeightAsItsCornersAlone)
{
    // Runs on both sides of a span, each side under its own level plane at its own height: a
    // cell of one corner height on either side must come out bit for bit as the corners of a
    // cell beside it whose last corner differs, fitted one by one under the same plane.
    constexpr Uint32 kX = 5, kZ = 5, kCells = 7, kSpan = 3;
    constexpr Float32 kBefore = 4.0f, kAfter = 6.0f, kCorner = 5.0f;
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat4 = 0.5f;
    cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
    // The ground is level on each side and steps from 4 to 6 after the vertex at x = 8, the near
    // side of the span's cell. It is set beyond both ends of the path too, so the step is the one
    // change in height along the row.
    for (Uint32 x = 0; x < kX + kCells + 2; ++x)
        for (Uint32 z = kZ; z <= kZ + 1; ++z)
            terrain.SetVertexAltitude(x, z, x <= kX + kSpan ? kBefore : kAfter);
    std::vector<VYRNetworkCell> path;
    for (Uint32 i = 0; i < kCells; ++i)
        path.push_back({static_cast<Sint32>(kX + i), static_cast<Sint32>(kZ)});
    // With a run per cell, the span at index 3 stands between whole runs: three before it and
    // three after it.
    tool.SetRunPerCell(path);
    tool.GetFixedSpans() = {{Sint32(kSpan), Sint32(kSpan), kBefore, kAfter}};
    // The cells whose last corner differs, one on each side.
    const Uint32 alone[2] = {1, 5};
    for (Uint32 i = 0; i < kCells; ++i)
    {
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(kX + i, kZ, kVYRNetworkRoad);
        for (Uint32 k = 0; k < 4; ++k)
        {
            record.cornerHeight[k] =
                k == 3 && (i == alone[0] || i == alone[1]) ? kCorner + 0.25f : kCorner;
            record.heightRange[k] = {-100.0f, 100.0f};
        }
    }
    ASSERT_TRUE(tool.FitRunsToSpanPlanes());
    const auto bits = [&](Uint32 i, Uint32 k)
    {
        const VYRNetworkCellRecord* record = tool.GetCellRecords().Find(VYRPackCellKey(kX + i, kZ));
        return std::vector<Uint32>{std::bit_cast<Uint32>(record->heightRange[k].min),
                                   std::bit_cast<Uint32>(record->heightRange[k].max),
                                   std::bit_cast<Uint32>(record->heightLimit[k].min),
                                   std::bit_cast<Uint32>(record->heightLimit[k].max)};
    };
    for (Uint32 i = 0; i < kCells; ++i)
    {
        if (i == alone[0] || i == alone[1])
            continue;
        // The span's own cell, index 3, is compared with the side before it. Cells 4 and 6 are
        // compared with cell 5.
        const Uint32 beside = i <= kSpan ? alone[0] : alone[1];
        // Corner 3 is left out because that is the corner where the cell beside has 5.25 instead
        // of 5.
        for (Uint32 k = 0; k < 3; ++k)
            EXPECT_EQ(bits(beside, k), bits(i, k)) << "cell " << i << " corner " << k;
    }
    // The two sides' planes do differ.
    EXPECT_NE(bits(alone[0], 0), bits(alone[1], 0));
    terrain.heights.clear();
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat4 = 0.0f;
}

TEST_F(cHeightsTest, AJoinablePieceHoldsItsLotsCornersAndItsOwnWhereItLeavesTheLot)
{
    // A lot over (4, 4)-(5, 5): a piece leading both onto the lot and off it holds the network's
    // vertices at the corners on the side that leaves; without a lot the cell adds nothing.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 4, 2, 2, 0));
    lotMap.lots.emplace_back(lot.get());
    struct sCase
    {
        Uint32 x, z;
        Uint32 edges;
        bool onLot;
        bool own[4];
    };
    // The cell (5, 4) is in the lot's last column and its piece leaves towards x + 1, so corners 2
    // and 3 are held. The cell (4, 5) is in the lot's last row and its piece leaves towards z + 1,
    // so corners 1 and 2 are held. Without edges nothing leaves the lot, and (9, 9) is on no lot
    // at all.
    const sCase cases[] = {
        {5, 4, 0x00020002, true, {false, false, true, true}},
        {4, 5, 0x01000100, true, {false, true, true, false}},
        {4, 4, 0x00000000, true, {false, false, false, false}},
        {9, 9, 0x00020002, false, {false, false, false, false}},
    };
    for (const sCase& c : cases)
    {
        cHeightsTool& tool = HeightTool(kVYRNetworkRoad);
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(c.x, c.z, kVYRNetworkRoad);
        record.joinable = 1;
        record.edges[kVYRNetworkRail] = c.edges;
        // Four different heights, 1 to 4, so a value stored under the wrong corner would be
        // noticed.
        for (Uint32 k = 0; k < 4; ++k)
            record.cornerHeight[k] = 1.0f + k;
        cVYRNetworkHeightSolver& solver = tool.GetVertexHeights();
        solver.Reset();
        ASSERT_TRUE(solver.Begin(0.0f, cVYRNetworkHeightSolver::kUnbounded));
        // Called directly on the one record. The solver must have been begun already, as this call
        // adds points to it.
        tool.AddCellVertices(record);
        if (c.onLot)
            EXPECT_TRUE(solver.Solve());
        for (Uint32 k = 0; k < 4; ++k)
        {
            const Uint32 v = record.vertexIndex[k];
            Float32 h = -1.0f;
            // The lot's corner is a separate point from the network's vertex at the same place and
            // is found under the vertex index plus 100000. That is how the lot can be held at a
            // corner where the network is not.
            EXPECT_EQ(solver.GetHeight(v + 100000, h), c.onLot) << c.x << "," << c.z << " " << k;
            if (c.onLot)
                EXPECT_FLOAT_EQ(h, 1.0f + k);
            // Set back so that the value just read for the lot's corner cannot pass for the
            // network's own.
            h = -1.0f;
            EXPECT_EQ(solver.GetHeight(v, h), c.own[k]) << c.x << "," << c.z << " " << k;
            if (c.own[k])
                EXPECT_FLOAT_EQ(h, 1.0f + k);
        }
    }
}
