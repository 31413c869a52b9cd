/*
 * Drives a network placement tool over small test cities and checks what it plans, draws, files,
 * charges and hands to construction jobs. Many tests set the global rule table, drag a path and
 * then look at the filed pieces, the tool's cell records or its drawn quads. Others derive a tool,
 * override one solve step and use it as a way into the middle of a drag, where they set up records
 * and compare the step with a plain walk. Tests that take the message server away, or put another
 * demolition or occupant manager in the city, set the old one back before they end.
 */
#include "app/VYRAppMessages.h"
#include "app/cVYRAnimationTickManager.h"
#include "framework/cKWMessage.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "tests/city/OccupantFixture.h"
#include "tests/networks/HeightSolverReport.h"
#include "tests/networks/PlacementBuildFixture.h"
#include "tests/networks/PowerLineFixture.h"
#include "tests/networks/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using PlacementBuild = cPlacementBuildTest;

// The cells of the overlay's plain quads in the colour.
std::set<std::pair<Sint32, Sint32>> PlacementBuildQuadCells(const cVYRNetworkCellOverlay& overlay,
                                                            Uint32 colour)
{
    // A set drops repeats, so two quads over the same cell count once here. A test that needs to
    // know how many quads a cell has must walk the plain quads itself.
    std::set<std::pair<Sint32, Sint32>> cells;
    for (const auto& [key, quad] : overlay.GetPlainQuads())
    {
        // The first vertex speaks for the whole quad; a quad whose corners differ in colour would
        // be judged by that one corner.
        const VYRNetworkVertex& v = quad.vertices[0];
        // The colour is packed with alpha in the top byte, then red, green and blue: 0xFF664D00 is
        // alpha 255, red 0x66, green 0x4D and no blue. The key has x in its low half and z in its
        // high half, so 0x00020005 is the cell (5, 2).
        if ((Uint32(v.alpha) << 24 | Uint32(v.red) << 16 | Uint32(v.green) << 8 | v.blue) == colour)
            cells.insert({Sint32(key & 0xffff), Sint32(key >> 16)});
    }
    // The cells come out ordered by x and then z, whatever the order of the quads, so an expected
    // set can be written in any order.
    return cells;
}

// Road's straight pieces get a raised deck, and a cell 10 above the ground is high.
void PlacementBuildDeckStraights()
{
    // The entry is filed under the id of the straight piece alone, so a dead end or a model piece
    // on a raised cell finds no deck entry from here. It goes into the global rule table, which
    // the tests calling this fill before they make their tools.
    constexpr Uint32 kStraight = cPlacementBuildTest::kStraight;
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat6 = 10.0f;
    PieceEntry entry;
    entry.pieceId = kStraight;
    entry.outlineCorners = {0, 1, 2, 3};
    entry.columnPoints.assign(32, 2.0f);
    gNetworkTypeRules[kVYRNetworkRoad].pieceEntries[kStraight] = entry;
}

// A drag with records made at random around it before its vertex solve.
struct sPlacementBuildDrag
{
    VYRNetworkCell from, to;
    // How many times a random record is asked for, not how many there will be: a pick outside the
    // city makes none, and two picks may fall on the same cell.
    int extra;
};

// The record of a cell picked at random over the box of a drag and two cells around it,
// whichever way the drag runs, made if need be, and a kind below kinds for it: kind 0 lies in a
// tunnel and kind 1 has a raised corner. Null for a cell outside the city, which inCity tells.
template <typename tInCity>
VYRNetworkCellRecord* PlacementBuildRecordAround(cBuildTool& tool, const tInCity& inCity,
                                                 VYRNetworkCell first, VYRNetworkCell last,
                                                 std::mt19937& random, Uint32 kinds, Uint32& kind)
{
    // Taking the smaller and larger end first keeps the box width from going negative. A drag from
    // x = 60 to x = 40 gives 40 and 60, the same box as the drag the other way.
    const Sint32 x0 = std::min(first.x, last.x), x1 = std::max(first.x, last.x);
    const Sint32 z0 = std::min(first.z, last.z), z1 = std::max(first.z, last.z);
    // For a drag from x = 10 to x = 30 the remainder is 0 to 25, so x runs from 8 to 33. The
    // remainder is taken unsigned and made signed before it is added, so a box at the city's edge
    // can give a negative cell, which the city check below turns away.
    const Sint32 x = x0 - 2 + Sint32(random() % Uint32(x1 - x0 + 6));
    const Sint32 z = z0 - 2 + Sint32(random() % Uint32(z1 - z0 + 6));
    // The kind is drawn before the city check, so each call takes three numbers from the generator
    // whether or not it makes a record. Two tools with the same seed therefore stay in step
    // through the same drags, which the tests comparing their answers count on.
    kind = Uint32(random() % kinds);
    if (!inCity(x, z))
        return nullptr;
    // The cell may already have a record, from the drag or from an earlier pick, and then that one
    // is changed.
    VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(Uint32(x), Uint32(z), kVYRNetworkRoad);
    // Written for every kind, so a later pick on the same cell can take it out of the tunnel
    // again. The raised corner is different: it adds up, and two picks of kind 1 on one cell lift
    // it by 2.
    record.inTunnel = kind == 0;
    if (kind == 1)
        record.cornerHeight[2] += 1.0f;
    return &record;
}

// What a look at each cell around the sources, row by row, adds: each source, and the first
// sight of every other cell that holds a record not pre-built.
void PlacementBuildAddCellsAround(const cVYRNetworkCellRecordStore& records,
                                  const tVYRCellKeySet& source, Uint32 radius,
                                  tVYRCellKeySet& expected)
{
    // Shared by all sources, so a cell lying around several of them is taken at its first sight
    // only. That first sight decides the order in which the cells enter the expected set, and the
    // callers compare that order.
    std::set<Uint32> seen;
    for (Uint32 key : source)
    {
        const Sint32 x = key & 0xffff, z = key >> 16;
        for (Sint32 cz = z - Sint32(radius); cz <= z + Sint32(radius); ++cz)
            for (Sint32 cx = x - Sint32(radius); cx <= x + Sint32(radius); ++cx)
            {
                // The coordinates are packed without a check against the city, so the callers keep
                // their sources at least the radius away from the low edges.
                const Uint32 cell = VYRPackCellKey(cx, cz);
                const VYRNetworkCellRecord* record = records.Find(cell);
                // A source is taken when the walk reaches its own cell, with or without a record
                // and even when pre-built. The first test cuts the second short, so a source seen
                // earlier as a neighbour without a record is still added on its own turn.
                if (cell == key || (seen.insert(cell).second && record && !record->prebuilt))
                    expected.insert(cell);
                // Needed for the source's own cell, which the condition above takes without
                // marking it. Without this a later source nearby would count it as a first sight;
                // for other cells the insert has already happened and this changes nothing.
                seen.insert(cell);
            }
    }
}

} // namespace

// Runs one committed drag of seven cells over a piece that is already filed and follows each cell
// through the city, the piece and the tool's record. The two ends and the five cells between them
// get different pieces and different edge words.
TEST_F(PlacementBuild, ACommittedStraightDragBecomesNetworkPieces)
{
    // A piece already there is replaced by the planned one.
    cKWRefPtr<cVYRNetworkOccupant> old(&Place(5, 5, 3.0f, {{kVYRNetworkRoad, 0x00000200}}));
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, true);
    // The old piece must be out of the city and its cell must answer another object. Checking both
    // tells a real replacement from an old piece that was only changed in place, as happens to a
    // joined piece in a later test.
    EXPECT_FALSE(old->IsInserted());
    EXPECT_NE(FiledAt(5, 5).get(), old.get());
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    EXPECT_EQ(tool.solvedPieces, 7u);
    EXPECT_EQ(tool.GetSolvedCount(), 7u);
    for (Sint32 z = 2; z <= 8; ++z)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = FiledAt(5, z);
        ASSERT_TRUE(piece) << z;
        const bool end = z == 2 || z == 8;
        // An edge word has one byte per side: from the low byte up, the sides towards smaller x,
        // smaller z, larger x and larger z. The first cell of the drag connects only towards
        // larger z, so its 2 sits in the top byte; the last connects back with 0x00000200; a cell
        // between has both, 0x02000200.
        const Uint32 word = z == 2 ? 0x02000000 : z == 8 ? 0x00000200 : 0x02000200;
        EXPECT_EQ(piece->GetFlags() & kVYRNetworkFlagTypes, 1u << kVYRNetworkRoad) << z;
        EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRoad), word) << z;
        EXPECT_EQ(piece->GetTextureId(), end ? kDeadEnd : kStraight) << z;
        EXPECT_FALSE(piece->HasAnyFlag(kVYRNetworkFlagPreview)) << z;
        EXPECT_FALSE(piece->IsPreBuiltModelKind()) << z;
        // Without a network manager to hold it the job opens every piece at once.
        EXPECT_TRUE(piece->IsUsable()) << z;
        Float32 heights[4];
        piece->GetCornerHeights(heights);
        for (Float32 h : heights)
            EXPECT_FLOAT_EQ(h, 3.0f) << z;
        const VYRNetworkCellRecord* record =
            tool.GetCellRecords().Find(VYRPackCellKey(5, Uint32(z)));
        ASSERT_TRUE(record);
        // The record holds the piece through its network interface, so the piece is cast to that
        // same interface before the two addresses are compared.
        EXPECT_EQ(record->occupant.get(), static_cast<cIVYRNetworkOccupant*>(piece.get()));
        EXPECT_EQ(record->inserted, 1);
    }
    EXPECT_EQ(FiledAt(5, 5)->GetOrientation(), 1) << "the straight turned to run along z";
    // One cell past each end of the drag and one on either side of its middle: the drag may file
    // pieces on its own seven cells only.
    for (const auto& [x, z] : {std::pair{5, 1}, {5, 9}, {4, 5}, {6, 5}})
        EXPECT_FALSE(FiledAt(x, z)) << x << "," << z;
}

TEST_F(PlacementBuild, APlainRoadDraggedBesideAOneWayRoadLeavesItsLanesAsTheyAre)
{
    // A one-way road along x = 6, every lane towards +z.
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> oneWay;
    // The one-way road runs one cell further than the drag at both ends, rows 1 to 9 against 2 to
    // 8, so cells diagonal to the drag's ends are covered too.
    for (Sint32 z = 1; z <= 9; ++z)
    {
        oneWay.emplace_back(&Place(6, z, 3.0f, {{kVYRNetworkOneWayRoad, 0x02000200}}));
        oneWay.back()->SetOneWayCode(0x44);
    }
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, true);
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    EXPECT_EQ(tool.GetSolvedCount(), 7u);
    for (Sint32 z = 2; z <= 8; ++z)
    {
        cKWRefPtr<cVYRNetworkOccupant> road = FiledAt(5, z);
        ASSERT_TRUE(road) << z;
        EXPECT_EQ(road->GetFlags() & kVYRNetworkFlagTypes, 1u << kVYRNetworkRoad) << z;
        EXPECT_EQ(road->GetOneWayCode(), 0) << z;
    }
    for (Sint32 z = 1; z <= 9; ++z)
    {
        // The same object must still be filed, not merely one that looks alike. A piece rebuilt
        // with the same word and code would pass the checks below but fail this one.
        const cKWRefPtr<cVYRNetworkOccupant>& piece = oneWay[size_t(z - 1)];
        EXPECT_EQ(FiledAt(6, z).get(), piece.get()) << z;
        EXPECT_EQ(piece->GetOneWayCode(), 0x44) << z;
        EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkOneWayRoad), 0x02000200u) << z;
        EXPECT_EQ(piece->GetFlags() & kVYRNetworkFlagTypes, 1u << kVYRNetworkOneWayRoad) << z;
    }
}

// The commit argument of a drag decides the tool's mode anew each time. If the first drag's mode
// stayed on, the second would file pieces along x = 7.
TEST_F(PlacementBuild, ASolveLeavesTheToolInTheModeItSolvedIn)
{
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, true);
    EXPECT_TRUE(tool.mbCommitMode);
    // A preview after it builds no piece for good.
    Drag(tool, {7, 2}, {7, 8}, false);
    EXPECT_FALSE(tool.mbCommitMode);
    // The pieces committed by the first drag stay in the city when the same tool goes on to
    // preview somewhere else.
    EXPECT_TRUE(FiledAt(5, 5));
    for (Sint32 z = 2; z <= 8; ++z)
        EXPECT_FALSE(FiledAt(7, z)) << z;
}

TEST_F(PlacementBuild, APieceReachingIntoTheNextCellIsClearedThereAsOverOtherLand)
{
    // The piece of (5, 4) reaches half a cell into (5, 5), whose clearing then takes it; the
    // land is empty, and later there is a piece in the way at (5, 7) as well.
    class cWideTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        // Runs after the base has made the piece and before the tool files it, so the changed
        // corners are the ones the filing sees.
        cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override
        {
            cIVYROccupant* made = cBuildTool::CreatePieceOccupant(classId, record);
            if (record.x == 5 && record.z == 4)
            {
                // World units, 16 to a cell: x from 80 to 96 is column 5 exactly, and z starts at
                // 64, the near edge of row 4. The far edge lies beyond 80, where row 5 begins, so
                // the clearing of (5, 5) meets this piece.
                const Float32 corners[4][3] = {
                    {80, 3, 64}, {80, 3, 104}, {96, 3, 104}, {96, 3, 64}};
                dynamic_cast<cVYRNetworkOccupant*>(made)->InitWithCorners(corners);
            }
            return made;
        }
    };
    for (const bool blocked : {false, true})
    {
        cKWRefPtr<cVYRNetworkOccupant> old;
        if (blocked)
            old = &Place(5, 7, 3.0f, {{kVYRNetworkRoad, 0x02000200}});
        // The fixture's list keeps the tool, as it does the tools it makes itself; each pass gets
        // a new one, so no records carry over from the pass before.
        builders.emplace_back(new cWideTool(kVYRNetworkRoad));
        ASSERT_TRUE(builders.back()->Init());
        Drag(*builders.back(), {5, 2}, {5, 8}, true);
        EXPECT_EQ(builders.back()->GetSolvedCount(), 7u) << blocked;
        for (Sint32 z = 2; z <= 8; ++z)
        {
            cKWRefPtr<cVYRNetworkOccupant> piece = FiledAt(5, z);
            // Only row 4 ends up empty. The solved count stays 7 all the same, because the piece
            // was planned and made and was lost to the clearing for the next cell.
            EXPECT_EQ(bool(piece), z != 4) << blocked << " at " << z;
            EXPECT_TRUE(!piece || piece != old) << blocked << " at " << z;
        }
        // Empties the city and then drops the fixture's own hold on the placed pieces, so that the
        // second pass starts from bare land apart from the piece it puts in the way itself.
        occupants->RemoveOccupants(nullptr, true, 0);
        placed.clear();
    }
}

// A preview solves the same seven cells as a commit but leaves the city untouched: what it shows
// is in the feedback drawable, and what it knows is in the tool's list of placed cells.
TEST_F(PlacementBuild, ADraggedPlanIsDrawnAndFilesNothing)
{
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, false);
    EXPECT_EQ(tool.GetSolvedCount(), 7u);
    EXPECT_EQ(tool.mPlacedCells.size(), 7u);
    for (Sint32 z = 2; z <= 8; ++z)
        EXPECT_FALSE(FiledAt(5, z)) << z;
    // The textures do not load here, so every planned piece shows as a plain quad.
    std::set<std::pair<Sint32, Sint32>> expected;
    for (Sint32 z = 2; z <= 8; ++z)
        expected.insert({5, z});
    EXPECT_EQ(PlacementBuildQuadCells(*tool.mpFeedbackDrawable, 0xFF664D00), expected);
    // The shown plan answers the edge words of its cells.
    EXPECT_EQ(tool.GetPieceEdgeAt(5, 5, 1u << kVYRNetworkRoad), 0x02000200u);
    // The last argument is a mask of network types. The planned cell answers for road alone, so
    // asking for rail gives 0, and a cell beside the plan gives 0 even when every type is asked
    // for.
    EXPECT_EQ(tool.GetPieceEdgeAt(5, 5, 1u << kVYRNetworkRail), 0u);
    EXPECT_EQ(tool.GetPieceEdgeAt(6, 5, kVYRNetworkFlagTypes), 0u);
    tool.RemovePreviewOccupants();
    EXPECT_TRUE(tool.mpFeedbackDrawable->GetPlainQuads().empty());
}

TEST_F(PlacementBuild, PreviewPiecesCarryOnlyTheRunKindAndCommittedOnesTheWholeMask)
{
    cBuildTool& tool = Builder();
    for (const bool commit : {false, true})
    {
        // Each pass uses a cell of its own, (3, 3) for the preview and (3, 4) for the commit, so
        // that both pieces are in the city together when the previews are removed at the end.
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(3, commit ? 4 : 3, kVYRNetworkRoad);
        record.typeMask |= kVYRCellOnBridgeRun;
        record.edges[kVYRNetworkRoad] = 0x02000200;
        record.oneWayCode = 0x24;
        // The mode is set by hand because no drag runs here. It has to be set before the occupants
        // are made, since the piece's flags, edge word and one-way code all depend on it.
        tool.mbCommitMode = commit;
        std::vector<cIVYROccupant*> made;
        ASSERT_TRUE(tool.CreateCellOccupants(record, &made));
        ASSERT_EQ(made.size(), 1u);
        auto* piece = dynamic_cast<cVYRNetworkOccupant*>(made[0]);
        ASSERT_TRUE(piece);
        const Uint32 flags = piece->GetFlags();
        EXPECT_EQ(flags & (kVYRNetworkFlagTypes | 0xC0000),
                  commit ? (kVYRCellOnBridgeRun | 1u) : kVYRCellOnBridgeRun)
            << commit;
        EXPECT_EQ((flags & kVYRNetworkFlagPreview) != 0, !commit);
        EXPECT_TRUE(flags & kVYRNetworkFlagTranslucent) << "not usable yet";
        // A preview piece is made without the road's edge word and one-way code, and its record
        // holds no occupant. The committed piece has both and is held by its record.
        EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRoad), commit ? 0x02000200u : 0u);
        EXPECT_EQ(piece->GetOneWayCode(), commit ? 0x24 : 0);
        EXPECT_EQ(record.occupant.get(),
                  commit ? static_cast<cIVYRNetworkOccupant*>(piece) : nullptr);
        EXPECT_EQ(record.inserted, 1);
        EXPECT_EQ(FiledAt(3, commit ? 4 : 3).get(), piece);
        // Making the cell's occupants directly does not enter them as previews, so it is done here
        // by hand; otherwise the removal below would have nothing to take out of the city.
        if (!commit)
            tool.mPreviewOccupants.emplace(0, made[0]);
        // Each pointer in the list comes with a reference that the caller has to give back. After
        // this the piece lives on through whatever else holds it.
        made[0]->Release();
    }
    tool.RemovePreviewOccupants();
    EXPECT_TRUE(tool.mPreviewOccupants.empty());
    EXPECT_FALSE(FiledAt(3, 3)) << "the preview piece left the city";
    EXPECT_TRUE(FiledAt(3, 4)) << "the committed one stays";
}

// Calls the maker of layout pieces directly, once for a level usable piece and once for a twisted
// unusable one. The group and the id 0x4400 must match the exemplar put there first, since the
// piece is expected to find it.
TEST_F(PlacementBuild, ALayoutModelPieceIsFiledWithItsExemplarAndAnchor)
{
    constexpr Uint32 kLayoutModelGroup = 0xa8434037;
    PutPieceExemplar(kLayoutModelGroup, 0x4400);
    struct sCase
    {
        Float32 heights[4];
        bool usable;
        bool split;
    };
    // The level cell has no split. In the second, corners 0 and 2 stand at 4 and corners 1 and 3
    // at 1, so the two diagonals lie at different heights and the piece is expected to be split
    // along the other one.
    const sCase cases[] = {{{3, 3, 3, 3}, true, false}, {{4, 1, 4, 1}, false, true}};
    cBuildTool& tool = Builder();
    tool.mbCommitMode = true;
    Uint32 z = 20;
    for (const sCase& c : cases)
    {
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(30, z, kVYRNetworkRoad);
        // The heights have to be in the record before the piece is made, as it is from them that
        // the split flag follows.
        std::copy(std::begin(c.heights), std::end(c.heights), record.cornerHeight);
        std::vector<cIVYROccupant*> made;
        tool.CreatePreBuiltPieceOccupant(record, &made, c.usable, 0x4400, 1, 29, 19, 0x55);
        ASSERT_EQ(made.size(), 1u);
        auto* model = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(made[0]);
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->GetExemplar());
        EXPECT_EQ(model->GetCustomPathId(), 0x55u);
        EXPECT_TRUE(model->HasAllFlags(kVYRNetworkFlagIntersectionLayout |
                                       kVYRNetworkFlagPreBuiltModel | kVYRNetworkFlagRaisedBase));
        EXPECT_EQ(model->HasAnyFlag(kVYRNetworkFlagSplitOtherDiagonal), c.split);
        EXPECT_EQ(model->IsUsable(), c.usable);
        EXPECT_EQ(model->HasAnyFlag(kVYRNetworkFlagTranslucent), !c.usable);
        Uint32 anchorX = 0, anchorZ = 0;
        // The anchor is the cell (29, 19) passed to the call, not the cell (30, 20) or (30, 21)
        // the piece is filed on.
        EXPECT_TRUE(model->GetAnchorCell(anchorX, anchorZ));
        EXPECT_EQ(anchorX, 29u);
        EXPECT_EQ(anchorZ, 19u);
        EXPECT_EQ(FiledAt(30, Sint32(z)).get(), model);
        made[0]->Release();
        ++z;
    }
}

TEST_F(PlacementBuild, SolvingAnswersTheFirstRunWithAnUnsolvedCell)
{
    struct sCase
    {
        const char* name;
        std::vector<std::string> rules;
        bool railOnRunThree;
        // The number of runs before the first one with an unsolved cell. The drag covers rows 2 to
        // 7, one cell a run, so 6 means that all are solved.
        Uint32 solved;
    };
    // Without a rule for dead ends the very first cell fails, giving 0. With the straights placed
    // beside the centre, the dead end at row 2 is solved and row 3 is not, giving 1. Rail on row 5
    // leaves rows 2, 3 and 4 solved, giving 3.
    const sCase cases[] = {
        {"every cell has a piece", {kRoadRules}, false, 6},
        {"no dead ends", {"#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n"}, false, 0},
        // The rule matches but puts its only piece beside the centre.
        {"straights placed beside the centre",
         {"#Plain\n1,0,2,0,2\n3,1,0x100,0,0\n", "#Transmogrify\n1,2,0,0,0\n3,0,0x200,0,0\n"},
         false,
         1},
        {"a later set fills what the first left",
         {"#Transmogrify\n1,2,0,0,0\n3,0,0x200,0,0\n", "#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n"},
         false,
         6},
        // Two networks on a cell wait for a crossing.
        {"a cell of road and rail", {kRoadRules}, true, 3},
    };
    for (const sCase& c : cases)
    {
        SetRules(kVYRNetworkRoad, c.rules);
        if (c.railOnRunThree)
            Place(5, 5, 3.0f, {{kVYRNetworkRail, 0x00020002}});
        cBuildTool& tool = Builder();
        Drag(tool, {5, 2}, {5, 7}, false);
        // The answer of the piece solve is kept apart from the tool's solved count. A solve that
        // gets through only part of the path still reports how far it came here, while the tool as
        // a whole counts nothing as solved and gives the pieces as its reason.
        EXPECT_EQ(tool.solvedPieces, c.solved) << c.name;
        const bool full = c.solved == 6;
        EXPECT_EQ(tool.GetFailureReason(), full ? 0u : kVYRNetworkFailPieces) << c.name;
        EXPECT_EQ(tool.GetSolvedCount(), full ? 6u : 0u) << c.name;
    }
}

TEST_F(PlacementBuild, EdgeFlagsSplitRaisedPiecesByTheirEdgeWord)
{
    constexpr Uint32 kSplit = kVYRNetworkFlagSplitOtherDiagonal;
    constexpr Uint32 kFirst = kVYRNetworkFlagFirstTriangle;
    constexpr Uint32 kSecond = kVYRNetworkFlagSecondTriangle;
    struct sCase
    {
        bool raised;
        Uint32 word;
        Uint32 flags;
    };
    // On a raised piece an edge word can leave just one of the two triangles, and which one it is
    // depends on the sides in the word. The ground piece with the same word 0x00000301 keeps both,
    // and so does the raised straight 0x02000200.
    const sCase cases[] = {
        {false, 0x00000301, kFirst | kSecond}, {true, 0x00000301, kSplit | kFirst},
        {true, 0x00000B01, kSplit | kFirst},   {true, 0x0100000B, kFirst},
        {true, 0x00030100, kSecond},           {true, 0x0B010000, kSplit | kSecond},
        {true, 0x02000200, kFirst | kSecond},
    };
    cBuildTool& tool = Builder();
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        cIVYRNetworkOccupant& network = *piece;
        network.SetFlags(kSplit | kFirst | kSecond | (c.raised ? kVYRNetworkFlagRaised : 0));
        // The split flag goes into the call rather than coming out of it: it is set or cleared
        // beforehand to the value expected afterwards. The check below therefore shows that the
        // call leaves the split alone and decides the triangle flags only.
        if (c.flags != (kSplit | kFirst) && c.flags != (kSplit | kSecond))
            network.ClearFlags(kSplit);
        tool.ApplyEdgeFlags(piece, c.word);
        EXPECT_EQ(network.GetFlags() & (kSplit | kFirst | kSecond), c.flags) << std::hex << c.word;
    }
}

// Puts exemplars for the id 0x300 in the groups of both highway and road, so that every case gets
// a model piece. What varies is whether it also gets an extra model, and how far that one is moved
// along x.
TEST_F(PlacementBuild, APieceWithAnExemplarGetsItsModelAndAZoomModelWhereItFits)
{
    constexpr Uint32 kHighwayGroup = 0x5a10c002;
    NetworkTypeRules& highway = gNetworkTypeRules[kVYRNetworkHighway];
    highway.pieceGroup = kHighwayGroup;
    highway.tuning.tuningList2 = {0x777, 0x778};
    PutPieceExemplar(kHighwayGroup, 0x300);
    PutPieceExemplar(kRoadPieceGroup, 0x300);
    struct sCase
    {
        const char* name;
        Uint32 z;
        Uint32 types;
        Uint32 word;
        bool railBeside;
        Uint32 zoomModel;
        Float32 offsetX;
    };
    // A highway along z takes the extra model at odd rows: row 5 has it, row 6 does not. Row 8 is
    // even but has rail in the next row, and then takes it too. The diagonal takes it at an even
    // row without the shift of 8, and a cell shared with road takes none.
    const sCase cases[] = {
        {"highway along z at an odd row", 5, 1u << kVYRNetworkHighway, 0x02040200, false, 0x777, 8},
        {"highway along z at an even row", 6, 1u << kVYRNetworkHighway, 0x02040200, false, 0, 0},
        {"an even row beside another network", 8, 1u << kVYRNetworkHighway, 0x02040200, true, 0x777,
         8},
        {"highway diagonal", 10, 1u << kVYRNetworkHighway, 0x00000103, false, 0x777, 0},
        {"highway and road never take one", 12,
         (1u << kVYRNetworkHighway) | (1u << kVYRNetworkRoad), 0x02040200, false, 0, 0},
    };
    cBuildTool& tool = Builder(kVYRNetworkHighway);
    tool.mbCommitMode = true;
    for (const sCase& c : cases)
    {
        if (c.railBeside)
            Place(20, c.z + 1, 3.0f, {{kVYRNetworkRail, 0x00020002}});
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(20, c.z, kVYRNetworkHighway);
        record.typeMask = c.types;
        // The same word is given to each type in the mask, so the shared cell has highway and road
        // connected on the same sides.
        for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
            if (c.types & (1u << t))
                record.edges[t] = c.word;
        // The piece for a cell is found through its record's index into the placed cells. The size
        // before the push is the index of the entry pushed on the next line, so these two lines
        // must stay in this order.
        record.placedIndex = static_cast<Sint32>(tool.mPlacedCells.size());
        tool.mPlacedCells.push_back({0x300, 0, VYRPackCellKey(20, c.z)});
        std::vector<cIVYROccupant*> made;
        ASSERT_TRUE(tool.CreateCellOccupants(record, &made)) << c.name;
        ASSERT_EQ(made.size(), 1u) << c.name;
        auto* model = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(made[0]);
        ASSERT_TRUE(model) << c.name;
        EXPECT_TRUE(model->GetExemplar()) << c.name;
        EXPECT_TRUE(model->HasAllFlags(kVYRNetworkFlagRaisedBase)) << c.name;
        EXPECT_FALSE(model->HasAnyFlag(kVYRNetworkFlagFirstTriangle)) << c.name;
        EXPECT_EQ(model->GetExtraModelId(), c.zoomModel) << c.name;
        if (c.zoomModel)
            EXPECT_FLOAT_EQ(model->GetExtraModelOffset()[0], c.offsetX) << c.name;
        made[0]->Release();
    }
}

// Raises a single corner of each cell and follows it from the elevation class to the finished
// piece, which has the raised flags and triangles from class 1 up.
TEST_F(PlacementBuild, ACellAboveTheGroundIsRaisedByItsHeight)
{
    PlacementBuildDeckStraights();
    struct sCase
    {
        Float32 lift;
        Uint32 elevation;
    };
    // With the limit of 10 set by the deck helper, 12 above the ground is the high class and 4 the
    // low one. A lift of 0.005 still counts as lying on the ground, so small rounding in the
    // corner heights does not raise a piece.
    const sCase cases[] = {{0.0f, 0}, {0.005f, 0}, {4.0f, 1}, {12.0f, 2}};
    cBuildTool& tool = Builder();
    tool.mbCommitMode = true;
    Uint32 z = 2;
    for (const sCase& c : cases)
    {
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(7, z++, kVYRNetworkRoad);
        record.edges[kVYRNetworkRoad] = 0x02000200;
        // Added to the height the record took from the ground, and only to one corner: one lifted
        // corner is enough to raise the whole cell.
        record.cornerHeight[2] += c.lift;
        EXPECT_EQ(tool.ElevationClass(record), c.elevation) << c.lift;
        record.placedIndex = static_cast<Sint32>(tool.mPlacedCells.size());
        tool.mPlacedCells.push_back({kStraight, 1, VYRPackCellKey(record.x, record.z)});
        std::vector<cIVYROccupant*> made;
        ASSERT_TRUE(tool.CreateCellOccupants(record, &made));
        auto* piece = dynamic_cast<cVYRNetworkOccupant*>(made[0]);
        const bool raised = c.elevation != 0;
        EXPECT_EQ(piece->HasAllFlags(kVYRNetworkFlagRaised | kVYRNetworkFlagRaisedBase), raised)
            << c.lift;
        // A cell on the ground gets by without triangles of its own. A raised one needs them, so
        // the triangle list must be filled for classes 1 and 2 and empty for class 0.
        EXPECT_EQ(!piece->GetTriangles().empty(), raised) << c.lift;
        made[0]->Release();
    }
}

TEST_F(PlacementBuild, AFlatPlanCostsItsCellsAndAHugeOneSaturates)
{
    struct sCase
    {
        const char* name;
        Uint32 cellCost;
        Uint64 demolition;
        Uint32 cost;
    };
    // Both huge cases would wrap in 32 bits. Seven cells at 0x40000000 make 0x1C0000000, which
    // would be cut to 0xC0000000, and the demolition cost of 0x100000005 would be cut to 5. The
    // estimate must stop at 0xFFFFFFFF instead.
    const sCase cases[] = {
        {"per-cell costs", kRoadCellCost, 0, 7 * kRoadCellCost},
        {"with demolition", kRoadCellCost, 40, 7 * kRoadCellCost + 40},
        // A low word of 5 would make the plan cheap.
        {"huge demolition", kRoadCellCost, 0x100000005ull, 0xFFFFFFFF},
        {"huge cells", 0x40000000, 0, 0xFFFFFFFF},
    };
    for (const sCase& c : cases)
    {
        // Set before the tool is made and the path dragged, so that each case is planned and
        // priced with its own cell cost.
        gNetworkTypeRules[kVYRNetworkRoad].tuning.costPerCell = c.cellCost;
        cBuildTool& tool = Builder();
        Drag(tool, {5, 2}, {5, 8}, false);
        // Set after the drag, straight on the tool, because a drag over empty land has nothing to
        // demolish. The estimate reads it when it is asked for.
        tool.mLayoutDemolitionCost = c.demolition;
        EXPECT_EQ(tool.EstimateCost(), c.cost) << c.name;
    }
}

// Adds one kind of cost at a time to the same plan and compares the estimate with the flat one.
// Each sum includes the ones before it, so an extra cost that changed an earlier part would show
// up as well.
TEST_F(PlacementBuild, RaisedCornersBridgesTunnelsAndLayoutsAddToTheCost)
{
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningFloat11 = 0.5f;
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningCount7 = 10;
    gNetworkTypeRules[kVYRNetworkRoad].tuning.tuningCount8 = 20;
    BridgeEntry bridge;
    bridge.costPerRun = 100;
    bridge.fixedCost = 1000;
    // The entry that costs something is the second one. The blank entry ahead of it would make an
    // estimate that ignored the candidate's index come out too low.
    gNetworkTypeRules[kVYRNetworkRoad].bridgeEntries = {BridgeEntry(), bridge};
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 8}, false);
    const Uint32 flat = tool.EstimateCost();
    // Four corners 1.5 above the ground in two cells: 12 x 0.5.
    for (Uint32 z : {3u, 4u})
        for (Float32& h : tool.GetCellRecords().Find(VYRPackCellKey(5, z))->cornerHeight)
            h += 1.5f;
    EXPECT_EQ(tool.EstimateCost(), flat + 6);
    VYRBridgeCandidate candidate;
    candidate.networkType = kVYRNetworkRoad;
    candidate.firstRun = 1;
    candidate.lastRun = 4;
    candidate.entryIndex = 1;
    tool.mBridgeCandidates.push_back(candidate);
    // The runs are counted as last less first, 4 - 1 = 3. Each costs 100 from the bridge entry and
    // 10 from the network's own count, and the fixed 1000 is added once: 3 x 110 + 1000 = 1330.
    EXPECT_EQ(tool.EstimateCost(), flat + 6 + 3 * 110 + 1000);
    // The tunnel goes from run 2 to run 5, again 3 by subtraction, and at 20 a run adds 60 to the
    // estimate.
    tool.mTunnels.push_back({0, 0, 2, 5});
    EXPECT_EQ(tool.EstimateCost(), flat + 6 + 3 * 110 + 1000 + 3 * 20);
}

TEST_F(PlacementBuild, OnlyTheRunsPastTheSolvedOnesAfterTheNextAreShownUnbuildable)
{
    cBuildTool& tool = Builder();
    Drag(tool, {5, 2}, {5, 6}, false);
    ASSERT_EQ(tool.GetSegmentCount(), 5u);
    struct sCase
    {
        Uint32 solved;
        std::set<std::pair<Sint32, Sint32>> cells;
    };
    // With 2 solved, the runs at rows 2 and 3 are done, row 4 is the next one and is left
    // unmarked, and rows 5 and 6 are shown. With 0 solved the first run is shown as well, and with
    // 4 solved the last run is shown although it is the next one.
    const sCase cases[] = {
        {2, {{5, 5}, {5, 6}}},
        {0, {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}}},
        {4, {{5, 6}}},
        {5, {}},
    };
    for (const sCase& c : cases)
    {
        // Setting the count draws into the same drawable the drag and the earlier cases used, so
        // it is emptied first; the colour looked for is red at about half opacity.
        tool.mpFeedbackDrawable->Clear();
        tool.SetSolvedCount(c.solved);
        EXPECT_EQ(PlacementBuildQuadCells(*tool.mpFeedbackDrawable, 0x80FF0000), c.cells)
            << c.solved;
    }
}

// Realises a cell whose piece is already filed and known to the tool's record. The piece must stay
// the same object and take the new word, texture and flags; its turn changes only when it has no
// custom path.
TEST_F(PlacementBuild, AJoinedPieceIsUpdatedInPlaceAndKeepsAPathsTurn)
{
    for (const Uint32 customPath : {0u, 7u})
    {
        // A row for each pass, as the first piece is still filed when the second pass runs.
        const Sint32 z = customPath ? 9 : 8;
        cVYRNetworkOccupant& piece = Place(3, z, 3.0f, {{kVYRNetworkRoad, 0x00000200}});
        cIVYRNetworkOccupant& network = piece;
        network.SetFlags(kVYRNetworkFlagKeepTriangles | kVYRNetworkFlagFirstTriangle);
        piece.SetOrientation(3);
        piece.SetCustomPathId(customPath);
        piece.SetTagPair(0x00000200, 0x02000200);
        cBuildTool& tool = Builder();
        // Nothing was dragged, so this record is read from the piece filed on the cell. That ties
        // the record to the piece and is why realising the cell updates it instead of making
        // another.
        VYRNetworkCellRecord* record = tool.GetCellRecord(VYRPackCellKey(3, Uint32(z)));
        ASSERT_TRUE(record);
        // The new word is the upper of the two words given as the piece's tag pair, where the
        // piece becomes usable. It differs from the word the piece was placed with, so the check
        // below shows that it was really written.
        record->edges[kVYRNetworkRoad] = 0x02000200;
        tool.mbCommitMode = true;
        std::vector<cIVYROccupant*> made;
        tool.RealizeCells({{kStraight, 1, VYRPackCellKey(3, Uint32(z))}}, &made, false);
        EXPECT_TRUE(made.empty()) << "updated, not replaced";
        EXPECT_EQ(FiledAt(3, z).get(), &piece);
        EXPECT_EQ(piece.GetEdgeWord(kVYRNetworkRoad), 0x02000200u);
        EXPECT_EQ(piece.GetTextureId(), kStraight);
        // The placed cell asks for a turn of 1. Without a custom path the piece takes it; with
        // path 7 it keeps the 3 it was given above.
        EXPECT_EQ(piece.GetOrientation(), customPath ? 3 : 1) << customPath;
        EXPECT_TRUE(network.HasAllFlags(kVYRNetworkFlagRaisedBase));
        EXPECT_FALSE(network.HasAnyFlag(kVYRNetworkFlagFirstTriangle));
        EXPECT_TRUE(piece.IsUsable()) << "its edge word is the upper one it allows";
    }
}

// Places pieces one at a time without any path. The city here is 64 cells wide, so x = -1 and x =
// 64 lie just outside on either side and must be refused, while the two cells inside show both
// values of usable.
TEST_F(PlacementBuild, ASinglePieceIsBuiltOnTheGroundForTheManager)
{
    struct sCase
    {
        Sint32 x, z;
        Uint32 usable;
        bool built;
    };
    const sCase cases[] = {{4, 6, 1, true}, {4, 7, 0, true}, {-1, 6, 1, false}, {64, 6, 1, false}};
    cBuildTool& tool = Builder();
    for (const sCase& c : cases)
    {
        EXPECT_EQ(tool.PlaceSinglePiece(c.x, c.z, kStraight, c.usable, kVYRNetworkRoad), c.built)
            << c.x << "," << c.z;
        if (!c.built)
            continue;
        cKWRefPtr<cVYRNetworkOccupant> piece = FiledAt(c.x, c.z);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->GetTextureId(), kStraight);
        EXPECT_EQ(piece->GetOrientation(), 2);
        EXPECT_EQ(piece->IsUsable(), c.usable != 0);
        EXPECT_EQ(piece->HasAnyFlag(kVYRNetworkFlagTranslucent), c.usable == 0);
        EXPECT_FALSE(piece->HasAnyFlag(kVYRNetworkFlagPreview));
        // The corner stands on the ground height of the fixture's land: a single piece has no
        // solve behind it that could have given it another height.
        EXPECT_FLOAT_EQ(piece->GetCornerHeight(0), 3.0f);
    }
    EXPECT_TRUE(tool.mPlacedCells.empty()) << "the piece rode on the list only for the call";
}

namespace
{

// Takes every occupant handed over for demolition and keeps it in the city.
class cPlacementBuildDemolitionRecorder : public cFakeDemolition
{
public:
    struct sCall
    {
        bool execute;
        cIVYROccupant* occupant;
        Uint32 mode;
        Uint32 flags;
        bool keepNetworkBatch;
    };
    // Notes the call and reports success without removing anything. The poles stay filed, so the
    // cases that follow find them again and the order of the cases does not matter.
    bool DemolishOccupant(bool execute, cIVYROccupant* occupant, Uint32 mode, Uint32 flags, Sint64*,
                          bool keepNetworkBatch, std::vector<cKWRefPtr<cIVYROccupant>>*) override
    {
        calls.push_back({execute, occupant, mode, flags, keepNetworkBatch});
        return true;
    }
    std::vector<sCall> calls;
};

} // namespace

TEST_F(PlacementBuild, ClearingACellDemolishesThePoleStandingOnItUnlessTheToolLaysUnderPoles)
{
    // The west pole owns the span, so its box reaches the east pole's cell and the one between.
    cKWRefPtr<cVYRPowerPoleOccupant> west = MakeTestPole(4, 6);
    cKWRefPtr<cVYRPowerPoleOccupant> east = MakeTestPole(6, 6);
    // The joining widens the west pole's box, which makes column 5 a useful case: a box reaches it
    // but no pole stands on it, so nothing may be demolished there.
    JoinTestPoles(*west, *east);
    // Of the pole type, but no pole.
    cKWRefPtr<cTestOccupant> lookalike(new cTestOccupant(128, 96, 144, 112));
    lookalike->SetType(kVYROccupantTypePowerPole);
    cIVYROccupant* const westPole = west.get();
    cIVYROccupant* const eastPole = east.get();
    for (cIVYROccupant* occupant : {westPole, eastPole, static_cast<cIVYROccupant*>(lookalike)})
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
    cPlacementBuildDemolitionRecorder recorder;
    testCity->subsystems[kVYRSubsystemDemolition] = &recorder;
    // The cached subsystems still name the demolition used before, so they have to be taken anew
    // after the swap; the tool's calls would not reach the recorder otherwise.
    CacheCitySubsystems();

    struct sCase
    {
        Uint32 type;
        Sint32 x;
        cIVYROccupant* demolished;
    };
    // Road and rail clear the pole off their cell. Pipe, power line and subway leave it standing,
    // and these are the same three networks that get no construction job in a later test.
    const sCase cases[] = {
        {kVYRNetworkRoad, 6, eastPole},     {kVYRNetworkRoad, 4, westPole},
        {kVYRNetworkRoad, 5, nullptr},      {kVYRNetworkRail, 6, eastPole},
        {kVYRNetworkRoad, 8, nullptr},      {kVYRNetworkPipe, 6, nullptr},
        {kVYRNetworkPowerLine, 6, nullptr}, {kVYRNetworkSubway, 4, nullptr},
    };
    for (const sCase& c : cases)
    {
        recorder.calls.clear();
        cBuildTool& tool = Builder(c.type);
        tool.ClearConflictingOccupants(c.x, 6, tool.GetOccupantFilter());
        EXPECT_EQ(recorder.calls.size(), c.demolished ? 1u : 0u) << c.type << " at " << c.x;
        if (recorder.calls.size() != 1 || !c.demolished)
            continue;
        const auto& call = recorder.calls.front();
        // The call is a real demolition rather than a trial, and the pole itself is named. Column
        // 4 must name the west pole and column 6 the east one, although the west pole's box
        // reaches both cells.
        EXPECT_TRUE(call.execute);
        EXPECT_EQ(call.occupant, c.demolished) << c.type << " at " << c.x;
        EXPECT_EQ(call.mode, 1u);
        EXPECT_EQ(call.flags, 0x2001u);
        EXPECT_FALSE(call.keepNetworkBatch);
    }
    // Only a pole the city holds is demolished, and nothing without a filter.
    recorder.calls.clear();
    cBuildTool& road = Builder();
    eastPole->ClearFlags(kVYROccupantFlagFiled);
    road.ClearConflictingOccupants(6, 6, road.GetOccupantFilter());
    // The filed mark is put back before the call without a filter, so that the second call finds
    // nothing for one reason only, the null filter, and not because the pole counts as gone.
    eastPole->SetFlags(kVYROccupantFlagFiled);
    road.ClearConflictingOccupants(6, 6, nullptr);
    EXPECT_TRUE(recorder.calls.empty());

    for (cIVYROccupant* occupant : {westPole, eastPole, static_cast<cIVYROccupant*>(lookalike)})
        EXPECT_TRUE(occupants->RemoveOccupant(occupant, true, 0));
    // The recorder lives only as long as this function, so the fixture's own demolition has to be
    // back in the city, and cached, before it returns.
    testCity->subsystems[kVYRSubsystemDemolition] = &demolition;
    CacheCitySubsystems();
}

// Sets up the path, the runs and the records by hand instead of dragging, which allows runs no
// solve would be asked to make here, such as overlapping or empty ones. The cells the tool lists
// are then compared one by one, in order, with a plain walk.
TEST_F(PlacementBuild, TheHighlightsLookAtTheSolvedRunsCellsButTunnelsAndJoinablePieces)
{
    // The cells the highlights check along a path are those a walk over the solved runs, cell
    // by cell, finds off tunnels without a joinable record, then the extra cells; with no
    // record stored (the first cases) as with some, over runs that follow on from each other,
    // leave gaps, overlap, are empty or reach past the path, and more or fewer solved than run.
    struct sCase
    {
        const char* name;
        std::vector<VYRSegmentRecord> runs;
        Uint32 cells, solved;
        // Path cells given a record, joinable or not.
        std::vector<std::pair<Uint32, bool>> records;
        std::vector<VYRExtraCell> extra;
    };
    // Overlapping runs repeat their cells: in the third case cells 6 and 8 belong to two runs
    // each, so the list is 0, 1, 2, 5, 6, 6, 7, 8, 8. In the next, the run from 3 to 2 is empty,
    // the one from 7 to 12 ends with the path at 8 and the last lies past it.
    const sCase cases[] = {
        {"one cell a run", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4, 4, {}, {}},
        {"a tunnel between",
         {{0, 3}, {4, 6, kSegmentTunnel}, {7, 9, kSegmentBridge}},
         10,
         3,
         {},
         {}},
        {"a gap and an overlap", {{0, 2}, {5, 6}, {6, 8}, {8, 8}}, 9, 4, {}, {}},
        {"empty and past the path", {{0, 1}, {3, 2}, {2, 4}, {7, 12}, {20, 30}}, 9, 5, {}, {}},
        {"fewer solved", {{0, 1}, {2, 3}, {4, 5}}, 6, 2, {}, {}},
        {"more solved than runs", {{0, 1}, {2, 3}}, 4, 9, {}, {{1, 1}, {60, 60}}},
        {"a joinable piece", {{0, 2}, {3, 5}}, 6, 2, {{1, true}, {4, false}}, {{1, 1}}},
        {"a plain record only", {{0, 0}, {1, 1}, {2, 2}}, 3, 3, {{2, false}}, {}},
    };
    class cHighlightTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        void Check(const sCase& c)
        {
            // One tool serves all cases, so the records and the path of the case before are
            // dropped first. The runs, the count and the extra cells are simply overwritten.
            GetCellRecords().Clear();
            mPathCells.clear();
            for (Uint32 i = 0; i < c.cells; ++i)
                mPathCells.push_back({Sint32(3 + i), 5});
            mSegments = c.runs;
            mSolvedCount = c.solved;
            mExtraCells = c.extra;
            // Path cell i lies at (3 + i, 5), and so does its record. An entry with the joinable
            // mark unset matters too: a record by itself must not keep a cell off the list.
            for (const auto& [i, joinable] : c.records)
                GetOrMakeCellRecord(Uint32(3 + i), 5, kVYRNetworkRoad).joinable = joinable;
            std::vector<VYRNetworkCell> expected;
            const auto add = [&](Uint32 x, Uint32 z)
            {
                const VYRNetworkCellRecord* record = GetCellRecords().Find(VYRPackCellKey(x, z));
                if (!record || !record->joinable)
                    expected.push_back({Sint32(x), Sint32(z)});
            };
            // The count can be larger than the number of runs, as in the case with 9 solved and 2
            // runs, and only the runs there are can be walked.
            for (Uint32 r = 0; r < std::min<size_t>(mSolvedCount, mSegments.size()); ++r)
                for (Uint32 i = mSegments[r].firstCell;
                     i <= mSegments[r].lastCell && i < mPathCells.size(); ++i)
                    if (mSegments[r].kind != kSegmentTunnel)
                        add(Uint32(mPathCells[i].x), Uint32(mPathCells[i].z));
            // Extra cells come after all the runs and pass the same check for a joinable record,
            // but no test against the path or the tunnels.
            for (const VYRExtraCell& entry : mExtraCells)
                add(entry.x, entry.z);
            UpdateHighlights(mSolvedCount);
            // Stops this case when the sizes differ, since the loop below indexes both lists by
            // the same number.
            ASSERT_EQ(mHighlightCells.size(), expected.size()) << c.name;
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(mHighlightCells[i].x == expected[i].x &&
                            mHighlightCells[i].z == expected[i].z)
                    << c.name << " " << i;
        }
    };
    cKWRefPtr<cHighlightTool> tool(new cHighlightTool(kVYRNetworkRoad));
    ASSERT_TRUE(tool->Init());
    for (const sCase& c : cases)
        tool->Check(c);
}

TEST_F(PlacementBuild, WithoutSolvedRunsTheHighlightsAreCleared)
{
    cBuildTool& tool = Builder();
    cVYRNetworkOccupant& lit = Place(9, 9, 3.0f, {{kVYRNetworkRail, 0x00020002}});
    lit.SetHighlight(kVYRNetworkChangedHighlight, false);
    tool.mHighlighted.emplace(0, lit.AsOccupant());
    tool.SetSolvedCount(0);
    // The argument of 3 would allow three runs, but the tool's own count was just set to 0.
    // Nothing is looked at, the answer is 0, and the highlight left on the rail piece is taken
    // off.
    EXPECT_EQ(tool.UpdateHighlights(3), 0u);
    EXPECT_TRUE(tool.mHighlighted.empty());
    EXPECT_EQ(lit.GetHighlight(), 0);
}

namespace
{

// A city with a network manager that holds the jobs and an animation tick manager they tick on.
class PlacementBuildJob : public cRecordingNetworkManagerTest
{
protected:
    // The base comes first, since the tick manager is added to the frame work it sets up, and is
    // added there before its own start. Every type's rules are cleared and then road alone gets a
    // rule set, so no drag here can depend on rules left by another test.
    void SetUp() override
    {
        cRecordingNetworkManagerTest::SetUp();
        frameWork.AddSystemService(ticks);
        ticks->Init();
        // Naming the class runs that class's own start, without going through an override in the
        // fixture's demolition object. The shutdown in the teardown is called the same way.
        demolition.cVYRDemolition::Init();
        gNetworkRulesLoaded = true;
        for (NetworkTypeRules& record : gNetworkTypeRules)
            record = NetworkTypeRules();
        NetworkTypeRules& road = gNetworkTypeRules[kVYRNetworkRoad];
        road.tileRuleSets.push_back(std::make_unique<cVYRTransmogrifyRuleSet>());
        ASSERT_TRUE(road.tileRuleSets.back()->LoadText(cPlacementBuildTest::kRoadRules));
    }
    void TearDown() override
    {
        // The tool goes first, while everything its records hold is still alive. The queue is then
        // emptied because posted messages hold on to pieces until they are delivered, and only
        // after that are the services taken down, with the base last.
        tool.Reset();
        messages->ProcessQueue(1000);
        for (NetworkTypeRules& record : gNetworkTypeRules)
            record = NetworkTypeRules();
        gNetworkRulesLoaded = false;
        demolition.cVYRDemolition::Shutdown();
        ticks->Shutdown();
        frameWork.RemoveSystemService(ticks);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        cRecordingNetworkManagerTest::TearDown();
    }

    // Commits a road from (5, 2) to (5, 8); laid gets its pieces from south to north.
    void CommitRoad(std::vector<cKWRefPtr<cIVYRNetworkOccupant>>& laid)
    {
        // A failed assertion here ends only this function, so callers wrap the call in a check for
        // fatal failures. Without it they would go on with a short list of pieces.
        tool = new cBuildTool(kVYRNetworkRoad);
        ASSERT_TRUE(tool->Init());
        tool->SetDragPoints({{5, 2}, {5, 8}});
        tool->SolveAndBuild(true, false, false, kVYRNetworkRoad);
        ASSERT_EQ(tool->GetSolvedCount(), 7u);
        for (Uint32 z = 2; z <= 8; ++z)
        {
            const VYRNetworkCellRecord* record = tool->GetCellRecords().Find(VYRPackCellKey(5, z));
            ASSERT_TRUE(record && record->occupant) << z;
            // Taken from the tool's records, not looked up in the city, and appended, so the
            // caller passes an empty list. Index 0 is the piece at row 2, where the drag starts.
            laid.push_back(record->occupant);
        }
    }

    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cBuildTool> tool;
};

} // namespace

TEST_F(PlacementBuildJob, ACommitHandsItsPiecesToAStartedJob)
{
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> laid;
    ASSERT_NO_FATAL_FAILURE(CommitRoad(laid));
    // All seven pieces belong to a single job, as they come from one path.
    EXPECT_EQ(networks->GetConstructionJobCount(), 1u);
    for (size_t i = 0; i < laid.size(); ++i)
    {
        EXPECT_TRUE(laid[i]->IsInserted()) << i;
        // In the plain fixture the pieces of a commit are usable at once. Here the network manager
        // keeps the job, so they are filed but stay closed until the job opens them.
        EXPECT_FALSE(laid[i]->IsUsable()) << i << ": waits for its crew";
    }
    // Closing the city opens what the crews had not reached.
    messages->Send(KWCreateMessage(kVYRMessagePreCityShutdown).get());
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
        EXPECT_TRUE(piece->IsUsable());
}

TEST_F(PlacementBuildJob, ACommittedPieceIsHeldOnlyByThoseThatKeepIt)
{
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> laid;
    ASSERT_NO_FATAL_FAILURE(CommitRoad(laid));
    // The posted announcements hold their pieces until they are delivered.
    const auto holders = [this](cIVYRNetworkOccupant* piece)
    {
        messages->ProcessQueue(1000);
        // Adding a reference and dropping it again makes the count readable. A piece with four
        // other holders and this list's one has 5, goes to 6 and back to 5, and less the list's
        // own that leaves 4.
        piece->AddRef();
        // Less the test's own two.
        return piece->Release() - 1;
    };
    // The record, the city, the network manager and the job, which holds the piece its crew
    // works on once more.
    for (size_t i = 0; i < laid.size(); ++i)
        EXPECT_EQ(holders(laid[i]), i == 0 ? 5u : 4u) << i;
    messages->Send(KWCreateMessage(kVYRMessagePreCityShutdown).get());
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
        EXPECT_EQ(holders(piece), 3u) << "the finished job lets go";
    // Dropping the tool's state lets go of its records and with them one hold on each piece, from
    // 3 to 2.
    tool->Reset();
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : laid)
        EXPECT_EQ(holders(piece), 2u) << "the city and the network manager keep it";
}

// Takes the steps of a commit one at a time, so that the job can be seen between the solve and its
// start. A second job, filled by hand from the same path and runs, is the measure; it gets an
// empty list of pieces, as only cells and runs are compared.
TEST_F(PlacementBuildJob, ACommittedPathHandsItsRunsAndCellsToTheJob)
{
    // The job gets the runs and the cells the path holds once solved, as a job handed them one
    // by one holds them; along either axis and backwards.
    const std::pair<VYRNetworkCell, VYRNetworkCell> drags[] = {
        {{5, 2}, {5, 8}}, {{8, 12}, {16, 12}}, {{30, 20}, {22, 20}}};
    for (const auto& [from, to] : drags)
    {
        tool = new cBuildTool(kVYRNetworkRoad);
        ASSERT_TRUE(tool->Init());
        VYRNetworkCell start = from, end = to;
        tool->BuildPath(start, end, false, kVYRNetworkRoad);
        // The path has to be built first, and the job must exist before the solve, which is what
        // fills it.
        cKWRefPtr<cVYRRoadConstructionJob> job = tool->StartConstructionJob(kVYRNetworkRoad);
        ASSERT_TRUE(job);
        tool->SolvePath(true, job, false, false, kVYRNetworkRoad);
        ASSERT_GT(tool->GetSolvedCount(), 0u) << from.x << "," << from.z;
        // Read after the solve, because the job is expected to hold the runs as the solve left
        // them.
        std::vector<VYRNetworkCell> path;
        tool->GetPathCells(path);
        std::vector<VYRConstructionSegment> segments;
        for (const VYRSegmentRecord& run : tool->GetSegments())
            segments.push_back({run.firstCell, run.lastCell, run.kind});
        std::vector<VYRConstructionCell> cells;
        for (const VYRNetworkCell& cell : path)
            cells.push_back({cell.x, cell.z});
        cKWRefPtr<cVYRRoadConstructionJob> handed = tool->StartConstructionJob(kVYRNetworkRoad);
        cVYRConstructionPieceList none;
        handed->AddPath(none, segments, cells);
        EXPECT_EQ(job->GetCells(), handed->GetCells()) << from.x << "," << from.z;
        ASSERT_EQ(job->GetSegments().size(), handed->GetSegments().size());
        for (size_t r = 0; r < segments.size(); ++r)
            EXPECT_TRUE(job->GetSegments()[r].first == handed->GetSegments()[r].first &&
                        job->GetSegments()[r].last == handed->GetSegments()[r].last &&
                        job->GetSegments()[r].kind == handed->GetSegments()[r].kind)
                << r;
        // The job is started only once its cells and runs have been compared, so the comparison
        // sees it as the solve handed it over. The tool is then reset before the next drag
        // replaces it.
        job->Start();
        tool->Reset();
    }
}

TEST_F(PlacementBuildJob, OnlyNetworksBuiltByCrewsGetAJob)
{
    // Goes through every network type there is, so a new type is expected to get a job unless it
    // is added to the three exceptions.
    for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
    {
        cKWRefPtr<cBuildTool> typed(new cBuildTool(type));
        const bool crews =
            type != kVYRNetworkPipe && type != kVYRNetworkPowerLine && type != kVYRNetworkSubway;
        EXPECT_EQ(bool(typed->StartConstructionJob(type)), crews) << type;
    }
}

// Fits one cell at (10, 10) against a single neighbour and checks both words, the rejected set and
// the work set. A cell that cannot be fitted moves from the work set to the rejected one.
TEST_F(PlacementBuild, FittingMarksWhereStraightAndDiagonalPiecesMeet)
{
    struct sCase
    {
        const char* name;
        Uint32 style;
        Uint32 word;
        Sint32 neighbourX;
        Uint32 neighbourWord;
        bool neighbourInWork, prebuilt, neighbourPrebuilt;
        Uint32 fitted, neighbourFitted;
        bool rejected;
    };
    // In the first case the facing sides are byte 2 of the cell, 1, and byte 0 of the neighbour,
    // 3. Both gain 8 and become 9 and 0x0B. Beside a straight the cell's 1 becomes 2 instead. The
    // rail case adds 0x18 on both facing sides, turning 2 into 0x1A.
    const sCase cases[] = {
        {"road half side beside a diagonal", 1, 0x00010002, 11, 0x00000003, true, false, false,
         0x00090002, 0x0000000B, false},
        {"road half side beside a straight", 1, 0x00010002, 11, 0x00020002, true, false, false,
         0x00020002, 0x00020002, false},
        {"a diagonal out of the work set is left", 1, 0x00010002, 11, 0x00000003, false, false,
         false, 0x00090002, 0x00000003, false},
        {"a built piece cannot turn diagonal", 1, 0x00010002, 11, 0x00000003, true, true, false,
         0x00010002, 0x00000003, true},
        {"a built diagonal out of the work set", 1, 0x00010002, 11, 0x00000003, false, false, true,
         0x00090002, 0x00000003, true},
        {"rail straight continuing a half pair", 2, 0x01020002, 9, 0x00020000, true, false, false,
         0x0102001A, 0x001A0000, false},
        {"no fitting style", 0, 0x00010002, 11, 0x00000003, true, false, false, 0x00010002,
         0x00000003, false},
    };
    for (const sCase& c : cases)
    {
        gNetworkTypeRules[kVYRNetworkRoad].fittingStyle = c.style;
        cBuildTool& tool = Builder();
        VYRNetworkCellRecord& cell = tool.GetOrMakeCellRecord(10, 10, kVYRNetworkRoad);
        cell.edges[kVYRNetworkRoad] = c.word;
        cell.prebuilt = c.prebuilt;
        VYRNetworkCellRecord& neighbour =
            tool.GetOrMakeCellRecord(Uint32(c.neighbourX), 10, kVYRNetworkRoad);
        neighbour.edges[kVYRNetworkRoad] = c.neighbourWord;
        // A pre-built piece may not be changed. If the cell is one, nothing changes and it is
        // rejected; if the neighbour is one outside the work set, the cell is fitted all the same
        // and still rejected.
        neighbour.prebuilt = c.neighbourPrebuilt;
        // The neighbour joins the work set only when the case says so. Out of it, its word must
        // stay as it was, even though the cell beside it has been fitted to meet it.
        cBuildTool::tCellKeySet work = {VYRPackCellKey(10, 10)}, rejected;
        if (c.neighbourInWork)
            work.insert(VYRPackCellKey(Uint32(c.neighbourX), 10));
        tool.FitCells(work, rejected, true);
        EXPECT_EQ(cell.edges[kVYRNetworkRoad], c.fitted) << c.name;
        EXPECT_EQ(neighbour.edges[kVYRNetworkRoad], c.neighbourFitted) << c.name;
        EXPECT_EQ(rejected.count(VYRPackCellKey(10, 10)) > 0, c.rejected) << c.name;
        EXPECT_EQ(work.count(VYRPackCellKey(10, 10)) > 0, !c.rejected) << c.name;
    }
}

TEST_F(PlacementBuild, ACellOfARaisedAndAGroundNetworkShowsEachItsOwnPiece)
{
    // The highway needs rules of its own to have a piece to show, and is given the same ones as
    // road.
    SetRules(kVYRNetworkHighway, {kRoadRules});
    struct sCase
    {
        const char* name;
        Uint32 types;
        std::multiset<Float32> lifts;
    };
    // The ground network is drawn at no offset and the highway 15.5 above it. A cell with both
    // gives two quads under one key, and for that reason the offsets are gathered in a set that
    // keeps repeats.
    const sCase cases[] = {
        {"road", 1u << kVYRNetworkRoad, {0.0f}},
        {"highway", 1u << kVYRNetworkHighway, {15.5f}},
        {"highway and road", (1u << kVYRNetworkHighway) | (1u << kVYRNetworkRoad), {0.0f, 15.5f}},
    };
    cBuildTool& tool = Builder(kVYRNetworkHighway);
    for (const sCase& c : cases)
    {
        tool.mpFeedbackDrawable->Clear();
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(12, 12, kVYRNetworkHighway);
        record.typeMask = c.types;
        for (Uint32 t : {kVYRNetworkRoad, kVYRNetworkHighway})
            record.edges[t] = (c.types & (1u << t)) ? 0x00020002 : 0;
        // The cell's piece is the single entry of the list set on the next line, so index 0 stays
        // right for every case; the record itself is the same one each time, with its types and
        // words rewritten.
        record.placedIndex = 0;
        tool.mPlacedCells = {{kStraight, 0, VYRPackCellKey(12, 12)}};
        tool.DrawCellFeedback(record, 0xFF664D00);
        std::multiset<Float32> lifts;
        for (const auto& [key, quad] : tool.mpFeedbackDrawable->GetPlainQuads())
        {
            EXPECT_EQ(key, VYRPackCellKey(12, 12)) << c.name;
            lifts.insert(quad.heightOffset);
        }
        EXPECT_EQ(lifts, c.lifts) << c.name;
    }
}

TEST_F(PlacementBuild, APieceAnywhereAroundADragIsReadIntoTheSolve)
{
    // The corners of the cells two around the path, a cell beside it and one of its own; each
    // filed after the same tool found the area empty.
    cBuildTool& tool = Builder();
    // The path lies on x = 5 from row 2 to row 8, so the cells two around it go from x = 3 to 7
    // and from row 0 to 10. The first four pieces stand on the corners of that area, where a
    // search one cell too small would miss them.
    for (const auto& [x, z] : {std::pair{3, 0}, {7, 0}, {3, 10}, {7, 10}, {6, 5}, {5, 5}})
    {
        Drag(tool, {5, 2}, {5, 8}, false);
        ASSERT_EQ(tool.GetSolvedCount(), 7u);
        tool.Reset();
        // The piece has the road type but no connected side. It must get a record, but it asks
        // nothing of the path, and so all 7 runs still solve, even with the piece on the path
        // itself.
        cKWRefPtr<cVYRNetworkOccupant> piece(&Place(x, z, 3.0f, {{kVYRNetworkRoad, 0}}));
        Drag(tool, {5, 2}, {5, 8}, false);
        const VYRNetworkCellRecord* record =
            tool.GetCellRecords().Find(VYRPackCellKey(Uint32(x), Uint32(z)));
        ASSERT_TRUE(record) << x << "," << z;
        EXPECT_EQ(record->fromOccupant, 1) << x << "," << z;
        EXPECT_EQ(tool.GetSolvedCount(), 7u) << x << "," << z;
        // The records read from the piece hold it, so they are dropped before the piece is taken
        // out of the city.
        tool.Reset();
        occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
    }
}

TEST_F(PlacementBuild, CellsAroundOthersJoinInTheOrderACellByCellWalkMeetsThem)
{
    // Inside a solve over empty land, records made around a dozen close cells (some pre-built)
    // are gathered from those sources in their own order; the walk below visits every cell
    // around each source, row by row, and takes the first sight of each record that is not
    // pre-built and of each source itself. The later rounds keep their records to a band of
    // one or two rows of their own, with sources above, inside and below it, as a straight
    // drag's are; the last ones keep records and sources to one row, but for a source off it
    // now and then.
    class cAroundTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        // Stands in for the piece solve, so the checks run in the middle of a drag, with the
        // tool's state as it is there. The answer 0 tells the drag that no run was solved, and
        // nothing is built on the random records.
        Uint32 SolvePieces(Uint32, Uint32) override
        {
            std::mt19937 random(3);
            for (int round = 0; round < 50; ++round)
            {
                // Rounds 0 to 29 spread their records over rows 21 to 30, rounds 30 to 39 keep to
                // one or two rows starting at 36, 42, 48 or 54, and rounds 40 to 49 to row 58 or
                // 62. Records are never cleared, so later rounds on the same rows find the earlier
                // ones as well.
                const bool row = round >= 40;
                const bool band = round >= 30 && !row;
                const Uint32 firstRow = row    ? 58 + 4 * Uint32(round % 2)
                                        : band ? 36 + 6 * Uint32(round % 4)
                                               : 21;
                const Uint32 rows = band ? 1 + round % 2 : row ? 1 : 10;
                for (int i = 0; i < 25; ++i)
                {
                    VYRNetworkCellRecord& record = GetOrMakeCellRecord(
                        16 + random() % 20, firstRow + random() % rows, kVYRNetworkRoad);
                    record.prebuilt = random() % 4 == 0;
                }
                tCellKeySet source;
                // A band's sources reach from three rows above it to three below, so some lie
                // outside the radius of every record. Sources are drawn at random and may repeat,
                // so a round can have fewer than twelve.
                for (int i = 0; i < 12; ++i)
                    source.insert(row    ? VYRPackCellKey(14 + random() % 24, firstRow)
                                  : band ? VYRPackCellKey(20 + random() % 12,
                                                          firstRow - 3 + random() % (rows + 6))
                                         : VYRPackCellKey(20 + random() % 12, 24 + random() % 4));
                if (row && round % 3 == 0)
                    source.insert(VYRPackCellKey(30, firstRow + 1));
                const Uint32 radius = 1 + round % 2;
                tCellKeySet out, expected;
                // In every third round the set already holds two cells before the call. They must
                // stay where they are, with new cells joining after them, so the call has to add
                // to the set and not fill it from scratch.
                if (round % 3 == 2)
                    out = expected = {VYRPackCellKey(30, 25), VYRPackCellKey(0, 0)};
                PlacementBuildAddCellsAround(GetCellRecords(), source, radius, expected);
                ExpandToNeighbourhood(source, out, radius);
                // Copied to lists because the order is part of the promise; comparing the sets
                // themselves could pass with the same cells in another order.
                EXPECT_EQ(std::vector<Uint32>(out.begin(), out.end()),
                          std::vector<Uint32>(expected.begin(), expected.end()))
                    << round;
                ++rounds;
            }
            return 0;
        }
        int rounds = 0;
    };
    cKWRefPtr<cAroundTool> tool(new cAroundTool(kVYRNetworkRoad));
    ASSERT_TRUE(tool->Init());
    Drag(*tool, {5, 2}, {5, 8}, false);
    // Shows that the override ran, and ran once. A drag that never came to its piece solve would
    // make no comparison at all and would otherwise pass.
    EXPECT_EQ(tool->rounds, 50);
}

TEST_F(PlacementBuild, AWorkSetAlongARowWalksAsTheSetTheNeighbourhoodGives)
{
    // Cells to solve on one row over empty land, in runs with and without gaps, walked from
    // either end or out of order, some with a pre-built record, a record off the row or far off,
    // or a cell without one: the work set the solve starts from walks as the cells around them
    // do, whether it is filled at once or told and filed later, and holds just the cells to
    // solve where nothing else joins.
    class cRowTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        Uint32 SolvePieces(Uint32, Uint32) override
        {
            for (int round = 0; round < 60; ++round)
                CompareRound(round);
            return 0;
        }
        // How often the work set was left unfilled and told for later, and how often it was filled
        // at once. The test asks for more than 15 of each in its 60 rounds, so neither way can
        // drop out unnoticed.
        int told = 0, filled = 0;

    private:
        void CompareRound(int round)
        {
            GetCellRecords().Clear();
            // Every cell around lies inside the city with a cell to spare.
            const Uint32 z = 10 + random() % 40, first = 3 + random() % 10;
            // Every fourth round spaces the cells two apart and leaves out about a third of them,
            // which gives runs with gaps. The first cell is always kept, so the list is never
            // empty.
            const Uint32 length = 1 + random() % 24, step = round % 4 == 3 ? 2 : 1;
            std::vector<Uint32> keys;
            for (Uint32 i = 0; i < length; ++i)
                if (step == 1 || i == 0 || random() % 3 != 0)
                    keys.push_back(VYRPackCellKey(first + i * step, z));
            for (Uint32 key : keys)
                GetOrMakeCellRecord(key & 0xffff, z, kVYRNetworkRoad);
            // Rounds 0 and 5 of each six add nothing. A pre-built record in reach must not join, a
            // record two rows off must, and one eight rows off is too far. The last kind adds a
            // cell to solve that has no record at all.
            switch (round % 6)
            {
                case 1:
                    GetOrMakeCellRecord(first + length + 1, z, kVYRNetworkRoad).prebuilt = true;
                    break;
                case 2:
                    GetOrMakeCellRecord(first + 1, z + 2, kVYRNetworkRoad);
                    break;
                case 3:
                    GetOrMakeCellRecord(first, z > 30 ? z - 8 : z + 8, kVYRNetworkRoad);
                    break;
                case 4:
                    keys.push_back(VYRPackCellKey(first + length * step + 2, z));
                    break;
            }
            // The rounds take turns between a walk from the low end, one from the high end and one
            // in random order, as the order of the cells to solve is what a shortcut along a row
            // has to recognise.
            if (round % 3 == 1)
                std::reverse(keys.begin(), keys.end());
            else if (round % 3 == 2)
                std::shuffle(keys.begin(), keys.end(), random);
            mCellsToSolve = tCellKeySet();
            // Odd rounds start with more room in the set. The walk of a set can depend on how it
            // was sized, so both kinds are tried.
            if (round % 2)
                mCellsToSolve.reserve(4 * keys.size());
            for (Uint32 key : keys)
                mCellsToSolve.insert(key);
            tCellKeySet work, expected;
            // Both sets get the same room before anything goes in, so that a difference in their
            // order can only come from how they were filled.
            work.reserve(kCellKeyBuckets);
            expected.reserve(kCellKeyBuckets);
            ExpandToNeighbourhood(mCellsToSolve, expected, 2);
            const std::vector<Uint32> walk(expected.begin(), expected.end());
            bool pending = false;
            // The answer tells whether the work set is just the cells to solve. The flag tells
            // whether the set was left empty, with its cells noted in a list and their places
            // beside it, to be filed only if needed.
            const bool only = _ExpandCellsToSolve(work, pending);
            EXPECT_EQ(only, expected.size() == keys.size()) << round;
            std::vector<Uint32> cells;
            for (const sWorkCell& cell : mWorkCells)
                cells.push_back(cell.key);
            if (only)
                EXPECT_EQ(cells, walk) << round;
            EXPECT_EQ(work.empty(), pending) << round;
            // Files the noted cells now, which a solve may never have to do. The finished set must
            // walk as the neighbourhood does, no matter which way it was made.
            if (pending)
                work.InsertAbsent(mRowPlaces.data(), mWorkCells.size());
            EXPECT_EQ(std::vector<Uint32>(work.begin(), work.end()), walk) << round;
            told += pending;
            filled += !pending;
        }
        std::mt19937 random{11};
    };
    cKWRefPtr<cRowTool> tool(new cRowTool(kVYRNetworkRoad));
    ASSERT_TRUE(tool->Init());
    Drag(*tool, {5, 2}, {5, 8}, false);
    EXPECT_GT(tool->told, 15);
    EXPECT_GT(tool->filled, 15);
}

TEST_F(PlacementBuild, CellsToSolveGrowAlongConnectionsAsAStepByStepWalkFindsThem)
{
    // Inside a solve, the records of the drag are changed as each case says and the cells to
    // solve collected again, once by the tool and once by the walk below from the same state:
    // the path's cells and the extra cells in turn, then four steps along the connected sides
    // of each cell added in the step before, each asking for every record again. Both give the
    // same cells in the same order and queue the same records. The straight drags of the first
    // cases connect along themselves only, so that no seed's step can add a cell; the others
    // branch off the path, past its ends, out of the city, or are bent or broken.
    struct sCase
    {
        const char* name;
        VYRNetworkCell from, to;
        // Cells given a record, or a filed piece where piece is set, with the sides connected.
        struct sCell
        {
            Sint32 x, z;
            // One bit for each side, in the order of the bytes of an edge word.
            Uint32 sides;
            bool prebuilt = false, inTunnel = false, piece = false;
        };
        std::vector<sCell> cells;
        std::vector<VYRNetworkCell> extra;
        // Whether the tool is expected to see from its starting cells alone that no step can add a
        // cell. The case with an extra cell outside the city still expects it, while the one with
        // an extra cell off the line does not.
        bool growsNothing;
    };
    constexpr Uint32 kW = 1, kN = 2, kE = 4, kS = 8;
    // Growth goes four cells at most. In the case past the end, the path stops at x = 8 and the
    // cells 9, 10, 11 and 12 join one step at a time; the cell at 13 is connected too but stays
    // out. Pre-built and tunnel cells stop the growth where they stand.
    const sCase cases[] = {
        {"along x", {5, 4}, {20, 4}, {}, {}, true},
        {"along z", {7, 2}, {7, 30}, {}, {}, true},
        {"along x, backwards", {40, 9}, {30, 9}, {}, {}, true},
        {"against the city's edges", {0, 63}, {63, 63}, {}, {}, true},
        {"an extra cell going on", {5, 4}, {20, 4}, {}, {{21, 4}}, true},
        {"a side road",
         {5, 4},
         {20, 4},
         {{9, 4, kW | kE | kS}, {9, 5, kN | kS}, {9, 6, kN}},
         {},
         false},
        {"a side road to nothing", {5, 4}, {20, 4}, {{9, 4, kW | kE | kN}}, {}, false},
        {"past the end, through four cells and no further",
         {5, 4},
         {8, 4},
         {{8, 4, kW | kE},
          {9, 4, kW | kE},
          {10, 4, kW | kE},
          {11, 4, kW | kE},
          {12, 4, kW | kE},
          {13, 4, kW}},
         {},
         false},
        {"past the start to a pre-built cell",
         {5, 4},
         {8, 4},
         {{5, 4, kW | kE}, {4, 4, kE, true}},
         {},
         false},
        {"past the start into a tunnel",
         {5, 4},
         {8, 4},
         {{5, 4, kW | kE}, {4, 4, kE, false, true}},
         {},
         false},
        {"to a filed piece",
         {5, 4},
         {8, 4},
         {{8, 4, kW | kS}, {8, 5, kN, false, false, true}},
         {},
         false},
        {"out of the city", {0, 0}, {0, 6}, {{0, 0, kW | kN | kS}}, {}, false},
        {"bent", {5, 4}, {9, 8}, {}, {}, false},
        {"broken by a pre-built cell", {5, 4}, {12, 4}, {{8, 4, kW | kE, true}}, {}, false},
        {"an extra cell off the line", {5, 4}, {12, 4}, {}, {{12, 6}}, false},
        {"an extra cell out of the city", {5, 4}, {12, 4}, {}, {{70, 4}}, true},
        {"one cell", {5, 4}, {5, 4}, {}, {}, false},
    };
    class cCollectTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        Uint32 SolvePieces(Uint32, Uint32) override
        {
            for (const sCase::sCell& cell : test->cells)
            {
                // A filed piece gets no record here. Its record has to come out of the collecting
                // itself, when it asks for the cell the path connects to.
                if (cell.piece)
                    continue;
                VYRNetworkCellRecord& record =
                    GetOrMakeCellRecord(Uint32(cell.x), Uint32(cell.z), kVYRNetworkRoad);
                // The drag has already given its cells edges, so they are cleared and set from the
                // case: west, east and south together give 0x02020002. The combined edges must be
                // brought up to date afterwards, since the growth looks at those.
                record.edges[kVYRNetworkRoad] = 0;
                for (Uint32 side = 0; side < 4; ++side)
                    if (cell.sides & (1u << side))
                        record.edges[kVYRNetworkRoad] |= 2u << (8 * side);
                record.UpdateCombinedEdges();
                record.prebuilt = cell.prebuilt;
                record.inTunnel = cell.inTunnel;
            }
            mExtraCells.clear();
            for (const VYRNetworkCell& cell : test->extra)
                mExtraCells.push_back({Uint32(cell.x), Uint32(cell.z)});
            // A cell already to solve stays first, as one out of the city.
            mCellsToSolve = {VYRPackCellKey(30, 40), VYRPackCellKey(200, 3)};
            // Clears the marks left by the drag, so that the queued records compared later are
            // those marked by the collecting alone.
            for (const auto& [key, record] : GetCellRecords().GetRecords())
                GetCellRecords().Find(key)->queued = 0;
            const tCellKeySet before = mCellsToSolve;
            // The tool's collecting changes records and may store new ones. Saving them first and
            // restoring them, along with the set of cells, gives the walk below the very state the
            // tool started from.
            GetCellRecords().Save();
            CollectCellsToSolve();
            const std::vector<Uint32> collected(mCellsToSolve.begin(), mCellsToSolve.end());
            const std::map<Uint32, Uint8> queued = Queued();
            // Asked before the restore, while the starting cells and the records they look at are
            // still those of the tool's own collecting.
            EXPECT_EQ(_SeedsGrowNothing(mSeedCells), test->growsNothing) << test->name;
            GetCellRecords().Restore();
            mCellsToSolve = before;
            Walk();
            EXPECT_EQ(collected, std::vector<Uint32>(mCellsToSolve.begin(), mCellsToSolve.end()))
                << test->name;
            EXPECT_EQ(queued, Queued()) << test->name;
            ++checks;
            return 0;
        }
        // Each cell's key with its record's queued flag.
        std::map<Uint32, Uint8> Queued()
        {
            std::map<Uint32, Uint8> flags;
            for (const auto& [key, record] : GetCellRecords().GetRecords())
                flags[key] = record.queued;
            return flags;
        }
        void Walk()
        {
            // Says whether a cell is already in. It starts with the two cells put there
            // beforehand, so neither is added twice, and it is kept in step by the lambda below.
            std::set<Uint32> in(mCellsToSolve.begin(), mCellsToSolve.end());
            const auto add = [&](Uint32 key)
            {
                if (in.insert(key).second)
                    mCellsToSolve.insert(key);
            };
            std::vector<Uint32> keys;
            for (Uint32 r = 0; r < mSolvedCount; ++r)
                for (Uint32 i = mSegments[r].firstCell; i <= mSegments[r].lastCell; ++i)
                {
                    const Uint32 key =
                        VYRPackCellKey(Uint32(mPathCells[i].x), Uint32(mPathCells[i].z));
                    VYRNetworkCellRecord* record = GetCellRecord(key);
                    // A path cell that is pre-built is neither added nor used to grow from, which
                    // is what breaks the path in one of the cases.
                    if (!record || record->prebuilt)
                        continue;
                    add(key);
                    record->queued = 1;
                    keys.push_back(key);
                }
            for (const VYRExtraCell& entry : mExtraCells)
            {
                // Extra cells follow a looser rule than path cells: outside the city they are
                // passed over, but inside it they join even without a record or with a pre-built
                // one.
                if (!IsInCity(Sint32(entry.x), Sint32(entry.z)))
                    continue;
                const Uint32 key = VYRPackCellKey(entry.x, entry.z);
                if (VYRNetworkCellRecord* record = GetCellRecord(key))
                    record->queued = 1;
                keys.push_back(key);
                add(key);
            }
            for (int step = 0; step < 4; ++step)
            {
                std::vector<Uint32> next;
                for (Uint32 key : keys)
                {
                    const VYRNetworkCellRecord* record = GetCellRecords().Find(key);
                    // A cell without a record has no sides to follow, so the loop ends at once for
                    // it.
                    for (Uint32 side = 0; side < 4 && record; ++side)
                    {
                        Uint32 neighbour = 0;
                        // The side must be connected on this cell and must lead to a cell inside
                        // the city that is not in yet. The neighbour's own sides are not asked
                        // about.
                        if (!SideHasConnection(record->combinedEdges, side) ||
                            !NeighbourKey(key, side, neighbour) || in.count(neighbour))
                            continue;
                        VYRNetworkCellRecord* other = GetCellRecord(neighbour);
                        if (!other || other->prebuilt || other->inTunnel)
                            continue;
                        add(neighbour);
                        other->queued = 1;
                        next.push_back(neighbour);
                    }
                }
                // The next step starts only from the cells added in this one, which is what limits
                // the growth to four cells from the path.
                keys.swap(next);
            }
        }
        const sCase* test = nullptr;
        int checks = 0;
    };
    for (const sCase& c : cases)
    {
        std::vector<cKWRefPtr<cVYRNetworkOccupant>> pieces;
        for (const sCase::sCell& cell : c.cells)
            if (cell.piece)
                pieces.emplace_back(&Place(cell.x, cell.z, 3.0f, {{kVYRNetworkRoad, 2u << 8}}));
        cKWRefPtr<cCollectTool> tool(new cCollectTool(kVYRNetworkRoad));
        ASSERT_TRUE(tool->Init());
        tool->test = &c;
        Drag(*tool, c.from, c.to, false);
        EXPECT_EQ(tool->checks, 1) << c.name;
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : pieces)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
    }
}

TEST_F(PlacementBuild, EverySolveOfPiecesGivesWhatItsStepsOneByOneGive)
{
    // Each solve of pieces runs twice from the same state: once as the tool solves, and once
    // through its steps one after another (the neighbourhood, the fits, the crossings and a match
    // of every rule set, before the count of the runs solved). Both leave the same pieces in the
    // same order, the same cells to solve in the same order, the same records and the same result;
    // over empty land and off it, against the city's edges, with diagonals, crossings and rules
    // that leave cells unsolved. A drag along a row over empty land solves without filling its
    // work set; one beside, across or up to a piece, or at the far edge, does not.
    class cStepTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        // What a solve leaves behind, with the placed pieces and the cells to solve in order. The
        // number of buckets is compared too, because the walk of the set in later steps can depend
        // on it. The records are kept by key, so where they are stored makes no difference.
        struct sState
        {
            Uint32 result = 0;
            std::vector<std::tuple<Uint32, Uint8, Uint32>> placed;
            std::vector<Uint32> toSolve;
            size_t buckets = 0;
            std::map<Uint32, std::vector<Sint64>> records;
            bool operator==(const sState&) const = default;
        };
        Uint32 SolvePieces(Uint32 type, Uint32 force) override
        {
            if (shuffled)
            {
                // The same cells walked in another order, no longer from one end of the row.
                std::vector<Uint32> cells(mCellsToSolve.begin(), mCellsToSolve.end());
                // A generator with a fixed seed is made anew for each solve, so a failing case
                // fails the same way when it is run again.
                std::shuffle(cells.begin(), cells.end(), std::mt19937(5));
                mCellsToSolve = tCellKeySet();
                mCellsToSolve.reserve(4 * cells.size());
                for (Uint32 key : cells)
                    mCellsToSolve.insert(key);
            }
            // A record the solve reads from a piece is read first, for both runs to start with.
            const std::vector<Uint32> keys(mCellsToSolve.begin(), mCellsToSolve.end());
            // Reads every record up to four cells from a cell to solve. If the first run were the
            // one to read a piece, the second would start with more records than it did, and the
            // two could not be compared.
            for (Uint32 key : keys)
                for (Sint32 dz = -4; dz <= 4; ++dz)
                    for (Sint32 dx = -4; dx <= 4; ++dx)
                    {
                        const Sint32 x = Sint32(key & 0xffff) + dx, z = Sint32(key >> 16) + dz;
                        if (IsInCity(x, z))
                            GetCellRecord(VYRPackCellKey(Uint32(x), Uint32(z)));
                    }
            const std::vector<std::pair<Uint32, VYRNetworkCellRecord>> records(
                GetCellRecords().GetRecords().begin(), GetCellRecords().GetRecords().end());
            const tCellKeySet toSolve = mCellsToSolve;
            const std::vector<VYRPlacedCell> placed = mPlacedCells;
            const sState stepwise = State(SolveStepByStep(type, force));
            // Putting the saved records back is complete only if the step by step run stored no
            // new one, since the loop below overwrites records but removes none.
            EXPECT_EQ(GetCellRecords().Size(), records.size()) << name;
            for (const auto& [key, record] : records)
                *GetCellRecords().Find(key) = record;
            mCellsToSolve = toSolve;
            mPlacedCells = placed;
            // The walk of a work set along a row is told only where no set is filled for it.
            mRowWalk.clear();
            // The tool's own solve comes second, so the drag goes on with its result and its
            // state, not with those of the step by step run.
            const sState solved = State(cBuildTool::SolvePieces(type, force));
            alongRow = alongRow || !mRowWalk.empty();
            // Compares everything at once, records and buckets included. The two checks after it
            // repeat the pieces and the cells so that a failure shows which of them differ.
            EXPECT_TRUE(solved == stepwise) << name;
            EXPECT_EQ(solved.placed, stepwise.placed) << name;
            EXPECT_EQ(solved.toSolve, stepwise.toSolve) << name;
            ++solves;
            return solved.result;
        }
        std::string name;
        bool shuffled = false;
        int solves = 0;
        bool alongRow = false;

    private:
        Uint32 SolveStepByStep(Uint32 type, Uint32 force)
        {
            tCellKeySet work, rejected;
            work.reserve(kCellKeyBuckets);
            rejected.reserve(kCellKeyBuckets);
            ExpandToNeighbourhood(mCellsToSolve, work, 2);
            FitCells(work, rejected, true);
            // Cells that could not be fitted are kept out of the matching, so no rule can place a
            // piece on them. They return to the cells to solve before the count, where they make
            // their runs unsolved.
            for (Uint32 key : rejected)
                mCellsToSolve.erase(key);
            std::vector<Uint32> crossings;
            ResolveCrossings(mCellsToSolve, crossings, type);
            // A cell settled as a crossing leaves both sets and does not come back, unlike a
            // rejected one.
            for (Uint32 key : crossings)
            {
                mCellsToSolve.erase(key);
                rejected.erase(key);
            }
            for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
                for (const auto& set : gNetworkTypeRules[t].tileRuleSets)
                {
                    // A null set ends the list of this type, and the sets after it are not
                    // matched.
                    if (!set)
                        break;
                    tCellKeySet unsolved;
                    unsolved.reserve(kCellKeyBuckets);
                    MatchRuleSet(work, mCellsToSolve, unsolved, *set, t);
                    // What one set leaves unsolved goes back into the work set for the next one,
                    // as long as there are cells to solve at all.
                    if (!mCellsToSolve.empty())
                        work.insert(unsolved.begin(), unsolved.end());
                }
            mCellsToSolve.insert(rejected.begin(), rejected.end());
            return _CountSolvedRuns(force);
        }
        sState State(Uint32 result)
        {
            sState state;
            state.result = result;
            for (const VYRPlacedCell& cell : mPlacedCells)
                state.placed.emplace_back(cell.pieceId, cell.orientation, cell.cellKey);
            state.toSolve.assign(mCellsToSolve.begin(), mCellsToSolve.end());
            state.buckets = mCellsToSolve.bucket_count();
            for (const auto& [key, record] : GetCellRecords().GetRecords())
            {
                std::vector<Sint64>& fields = state.records[key];
                fields.assign(std::begin(record.edges), std::end(record.edges));
                fields.insert(fields.end(), {record.combinedEdges, record.typeMask,
                                             record.placedIndex, record.queued});
            }
            return state;
        }
    };
    const std::string withTwoPieces =
        "#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n3,1,0x300,1,0\n1,2,0,0,0\n3,0,0x200,0,0\n";
    const std::string withTwoOnTheCentre =
        "#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n3,0,0x300,1,0\n1,2,0,0,0\n3,0,0x200,0,0\n";
    // The first straight one asks for a dead end beside it.
    const std::string withChecks =
        "#Transmogrify\n1,2,0,2,0\n2,1,2,0,0,0\n3,0,0x100,0,0\n1,2,0,2,0\n3,0,0x400,0,0\n"
        "1,2,0,0,0\n3,0,0x200,0,0\n";
    struct sCase
    {
        const char* name;
        VYRNetworkCell from, to;
        std::vector<std::string> roadRules = {kRoadRules};
        Uint32 type = kVYRNetworkRoad;
        // Passed to the tool as its second argument when solving; without it, a drag between two
        // points off a line turns a corner instead.
        bool diagonal = false;
        // A road piece filed there first, or none for x < 0.
        VYRNetworkCell piece = {-1, 0};
        std::vector<std::string> railRules = {};
        // The cells to solve walked out of order.
        bool shuffled = false;
    };
    // The names do more than label a failure: the list after the table picks by name the cases
    // that must solve along a row without a filled work set. A new case of that kind has to be
    // entered there as well.
    const sCase cases[] = {
        {"along a row", {5, 20}, {40, 20}},
        {"along a row leftwards", {60, 33}, {1, 33}},
        {"one cell", {7, 7}, {7, 7}},
        {.name = "along a row walked out of order",
         .from = {5, 20},
         .to = {40, 20},
         .shuffled = true},
        {.name = "a rule placing two cells walked out of order",
         .from = {5, 9},
         .to = {20, 9},
         .roadRules = {withTwoPieces},
         .shuffled = true},
        {"up to a piece on the row",
         {5, 20},
         {20, 20},
         {kRoadRules},
         kVYRNetworkRoad,
         false,
         {21, 20}},
        {"over a piece on the row",
         {5, 20},
         {20, 20},
         {kRoadRules},
         kVYRNetworkRoad,
         false,
         {12, 20}},
        {"a piece just past the cells around",
         {5, 20},
         {20, 20},
         {kRoadRules},
         kVYRNetworkRoad,
         false,
         {23, 23}},
        {"along a column", {30, 3}, {30, 50}},
        {"a corner", {5, 5}, {20, 30}},
        {"a diagonal", {5, 5}, {20, 20}, {kRoadRules}, kVYRNetworkRoad, true},
        {"at the city's near edges", {0, 0}, {12, 0}},
        {"at the city's far edges", {50, 63}, {63, 63}},
        {"one cell off the far edge", {61, 40}, {61, 50}},
        {"beside a piece", {5, 20}, {20, 20}, {kRoadRules}, kVYRNetworkRoad, false, {12, 22}},
        {"across a piece", {10, 5}, {10, 20}, {kRoadRules}, kVYRNetworkRoad, false, {10, 12}},
        {"no dead ends", {5, 9}, {20, 9}, {"#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n"}},
        {"straights beside the centre",
         {5, 9},
         {20, 9},
         {"#Plain\n1,2,0,2,0\n3,1,0x100,0,0\n", kRoadRules}},
        {"a later set fills what the first left",
         {5, 9},
         {20, 9},
         {"#Transmogrify\n1,2,0,0,0\n3,0,0x200,0,0\n", kRoadRules}},
        {"a rule placing two cells", {5, 9}, {20, 9}, {withTwoPieces}},
        {"a rule placing two pieces on its centre", {5, 9}, {20, 9}, {withTwoOnTheCentre}},
        {"a rule that checks a neighbour", {9, 5}, {9, 20}, {withChecks}},
        {"a rail drag after the road's rules",
         {5, 9},
         {20, 9},
         {kRoadRules},
         kVYRNetworkRail,
         false,
         {-1, 0},
         {kRoadRules}},
    };
    const std::set<std::string> alongRow = {"along a row",
                                            "along a row leftwards",
                                            "one cell",
                                            "along a row walked out of order",
                                            "a rule placing two cells walked out of order",
                                            "at the city's near edges",
                                            "no dead ends",
                                            "straights beside the centre",
                                            "a later set fills what the first left",
                                            "a rule placing two cells",
                                            "a rule placing two pieces on its centre",
                                            "a rail drag after the road's rules"};
    for (const sCase& c : cases)
    {
        // Both networks are set for each case, and rail is empty unless a case gives it rules, so
        // the rail case leaves nothing behind for those after it.
        SetRules(kVYRNetworkRoad, c.roadRules);
        SetRules(kVYRNetworkRail, c.railRules);
        cKWRefPtr<cStepTool> tool(new cStepTool(c.type));
        ASSERT_TRUE(tool->Init());
        tool->name = c.name;
        tool->shuffled = c.shuffled;
        cKWRefPtr<cVYRNetworkOccupant> piece;
        if (c.piece.x >= 0)
            piece = &Place(c.piece.x, c.piece.z, 3.0f, {{kVYRNetworkRoad, 0x00020002}});
        tool->SetDragPoints({c.from, c.to});
        tool->SolveAndBuild(false, c.diagonal, false, c.type);
        EXPECT_GT(tool->solves, 0) << c.name;
        // Checks which way the solve went, not only that both ways agree. If the shortcut along a
        // row were never taken, each comparison would still pass and prove nothing about it.
        EXPECT_EQ(tool->alongRow, alongRow.count(c.name) > 0) << c.name;
        tool->Reset();
        if (piece)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
    }
    SetRules(kVYRNetworkRail, {});
}

TEST_F(PlacementBuild, AnAreaAroundCellsNotedEmptyGivesWhatALookAtEachCellGives)
{
    // Inside a solve, areas around cells asked for again, overlapping areas asked for before
    // with a piece just past them, and sources too far apart for one look: each gives the
    // sources and every cell around them holding a record that is not pre-built.
    class cNotedTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        Uint32 SolvePieces(Uint32 type, Uint32 pass) override
        {
            // With a radius of 1, the first round looks at x from 9 to 12 on rows 19 to 21. The
            // fourth moves the area to x = 14, where the piece at (14, 21) stands just past what
            // was looked at before. The sixth has one source near either corner, 28 cells apart.
            const std::vector<std::vector<Uint32>> rounds = {
                {VYRPackCellKey(10, 20), VYRPackCellKey(11, 20)},
                {VYRPackCellKey(10, 20), VYRPackCellKey(11, 20)},
                {VYRPackCellKey(11, 20)},
                {VYRPackCellKey(12, 20), VYRPackCellKey(13, 20)},
                {VYRPackCellKey(12, 20), VYRPackCellKey(13, 20)},
                {VYRPackCellKey(2, 2), VYRPackCellKey(30, 30)},
                {VYRPackCellKey(2, 2)},
            };
            for (size_t round = 0; round < rounds.size(); ++round)
            {
                tCellKeySet source, out, expected;
                for (const Uint32 key : rounds[round])
                    source.insert(key);
                ExpandToNeighbourhood(source, out, 1);
                // After the walk, which stores the records it reads from the pieces it meets.
                PlacementBuildAddCellsAround(GetCellRecords(), source, 1, expected);
                EXPECT_EQ(std::vector<Uint32>(out.begin(), out.end()),
                          std::vector<Uint32>(expected.begin(), expected.end()))
                    << round;
                // Makes sure that the piece was met at all. If it were missed by the call, the
                // walk after it would find no record either, and the two lists would agree without
                // it.
                pieceRead = pieceRead || out.count(VYRPackCellKey(14, 21)) != 0;
            }
            return cBuildTool::SolvePieces(type, pass);
        }
        bool pieceRead = false;
    };
    cKWRefPtr<cVYRNetworkOccupant> piece(&Place(14, 21, 0.0f, {{kVYRNetworkRoad, 0}}));
    cKWRefPtr<cNotedTool> tool(new cNotedTool(kVYRNetworkRoad));
    ASSERT_TRUE(tool->Init());
    Drag(*tool, {5, 40}, {8, 40}, false);
    EXPECT_TRUE(tool->pieceRead);
    occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
}

TEST_F(PlacementBuild, ACommittedPieceHoldsItsOneWayCodeAsSettingItOnAFreshPieceGives)
{
    // Plain and pre-built pieces with no code, a code and another: the one-way property is
    // there and reads back as it does on a fresh piece the code was set on.
    cBuildTool& tool = Builder();
    tool.mbCommitMode = true;
    // Class 0 makes the plain piece and the other the one with a pre-built model; each code is
    // tried on both, on a cell of its own in row 4.
    const Uint32 classes[] = {0, kVYRNetworkPreBuiltOccupantCID};
    const Uint8 codes[] = {0, 0x11, 0x40};
    Uint32 x = 3;
    for (const Uint32 classId : classes)
        for (const Uint8 code : codes)
        {
            VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(x++, 4, kVYRNetworkRoad);
            record.oneWayCode = code;
            cKWRefPtr<cIVYROccupant> made;
            made.Attach(tool.CreatePieceOccupant(classId, record));
            ASSERT_TRUE(made);
            cKWRefPtr<cVYRNetworkOccupant> fresh(new cVYRNetworkOccupant());
            fresh->SetOneWayCode(code);
            // The property is looked for as well as the code, since a piece that answers 0 could
            // have the property set to 0 or not have it at all.
            EXPECT_EQ(record.occupant->AsOccupant()->GetPropertyHolder()->HasProperty(
                          kVYRPropNetworkOneWayCode),
                      fresh->GetPropertyHolder()->HasProperty(kVYRPropNetworkOneWayCode))
                << classId << " " << int(code);
            EXPECT_EQ(record.occupant->GetOneWayCode(), fresh->GetOneWayCode())
                << classId << " " << int(code);
            // The record lets go before the piece is shut down, so that it does not go on holding
            // a closed piece.
            record.occupant.Reset();
            made->Shutdown();
        }
}

namespace
{

// A cell to realise: its piece and turn, its types and edge word, the lift of its third
// corner, its one-way code, whether a piece stands there first, and whether its own piece is
// made to reach into the next cell.
struct sPlacementBuildCell
{
    Uint32 pieceId;
    Uint8 orientation;
    Uint32 types;
    Uint32 word;
    Float32 lift;
    Uint8 oneWayCode;
    bool occupied;
    bool wide = false;
};

// The kinds of message the server tells, with the object each names.
class cPlacementBuildListener
{
public:
    cPlacementBuildListener() : recorder(new cTestTarget())
    {
        // The callback points back at this listener, so it must stay where it was made for as long
        // as the recorder is registered with the server. The tests make it a local and take the
        // targets off before they end.
        recorder->onMessage = [this](cIKWMessage* m) {
            // The object is noted by address, without a reference. Callers clear the list between
            // passes, as a later piece may be given the address of an earlier one.
            told.push_back({m->GetObject(2), m->GetType()});
        };
    }
    std::vector<Uint32> KindsTold(cIKWUnknown* object) const
    {
        std::vector<Uint32> kinds;
        for (const auto& [named, kind] : told)
            if (named == object)
                kinds.push_back(kind);
        return kinds;
    }

    cKWRefPtr<cTestTarget> recorder;
    std::vector<std::pair<cIKWUnknown*, Uint32>> told;
};

// The records of the cells down column 7 from row 2, with a piece placed first on each occupied
// one, and the cells to realise; a wide cell's row is handed to wide.
template <typename tPlace, typename tWide>
std::vector<VYRPlacedCell> PlacementBuildPlan(cVYRNetworkPlacementTool& tool,
                                              std::span<const sPlacementBuildCell> cells,
                                              tPlace&& place, tWide&& wide)
{
    std::vector<VYRPlacedCell> placed;
    Uint32 z = 2;
    for (const sPlacementBuildCell& c : cells)
    {
        // The piece in the way is filed before the tool asks for the cell, so the record is taken
        // with that piece standing there.
        if (c.occupied)
            place(Sint32(z));
        if (c.wide)
            wide(z);
        VYRNetworkCellRecord& record = tool.GetOrMakeCellRecord(7, z, kVYRNetworkRoad);
        record.typeMask = c.types;
        // Road and rail get the word whatever types the cell has; the type mask decides which of
        // the two counts.
        record.edges[kVYRNetworkRoad] = record.edges[kVYRNetworkRail] = c.word;
        record.cornerHeight[2] += c.lift;
        record.oneWayCode = c.oneWayCode;
        // The row moves on only after it has gone into the key, so the cell at index i lies in row
        // 2 + i.
        placed.push_back({c.pieceId, c.orientation, VYRPackCellKey(7, z++)});
    }
    return placed;
}

// What a piece shows of itself, in one list to compare.
std::vector<double> PlacementBuildPieceState(const cVYRNetworkOccupant& piece)
{
    // Everything is turned into a double, which holds each 32-bit integer and each float exactly.
    // Pieces made in different passes can then be compared as plain lists, with no rounding to
    // hide a difference.
    const cVYRNetworkOccupant::sRenderState& render = piece.GetRenderState();
    std::vector<double> state = {double(piece.GetFlags()),
                                 double(piece.GetTextureId()),
                                 double(piece.GetOrientation()),
                                 double(piece.GetOneWayCode()),
                                 double(piece.GetOwnerValue()),
                                 double(piece.IsInserted()),
                                 double(piece.GetRenderMode()),
                                 double(render.flags),
                                 render.opacity,
                                 double(piece.GetTriangles().size())};
    // Both words are read whatever types the piece has, so a word written for the wrong network is
    // found too.
    for (const Uint8 type : {kVYRNetworkRoad, kVYRNetworkRail})
        state.push_back(piece.GetEdgeWord(type));
    const auto add = [&state](const VYRNetworkVertex& v) {
        state.insert(state.end(), {v.x, v.y, v.z, v.u, v.v, double(v.alpha)});
    };
    for (const VYRNetworkVertex& corner : piece.GetCorners())
        add(corner);
    for (const VYRNetworkTriangle& triangle : piece.GetTriangles())
        for (const VYRNetworkVertex& vertex : triangle.vertices)
            add(vertex);
    Float32 low[3], high[3];
    piece.GetBoundingBox(low, high);
    state.insert(state.end(), std::begin(low), std::end(low));
    state.insert(state.end(), std::begin(high), std::end(high));
    return state;
}

} // namespace

TEST_F(PlacementBuild, PiecesFiledWithoutAMessageServerAreThoseFiledWithOne)
{
    // The same cells realised with the message server there and gone, over empty land and with
    // a piece in the way: every piece ends the same, and with the server each plain piece tells
    // of its making, its look, its filing and its look again.
    constexpr Uint32 kModel = 0x300;
    constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
    PlacementBuildDeckStraights();
    PutPieceExemplar(kRoadPieceGroup, kModel);
    const sPlacementBuildCell cells[] = {
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false},
        {kDeadEnd, 0, kRoad, 0x00000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0x11, false},
        {kStraight, 1, kRoad, 0x00000301, 4.0f, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 12.0f, 0, false},
        {kModel, 2, kRoad, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad | 1u << kVYRNetworkRail, 0x02000200, 0, 0, false},
        {kStraight, 0x81, kRoad | kVYRNetworkFlagKeepTriangles, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, true},
    };
    cPlacementBuildListener listener;
    const auto placeInTheWay = [this](Sint32 z) {
        Place(7, z, 3.0f, {{kVYRNetworkRoad, 0x00000200}});
    };
    const Uint32 kinds[] = {kVYRMessageCreateOccupant, kVYRMessageChangeOccupant,
                            kVYRMessageInsertOccupant};
    // The last cell is the one with a piece in the way, so leaving it off gives a pass over empty
    // land: eight cells instead of nine.
    for (const bool occupiedToo : {false, true})
    {
        const size_t count = std::size(cells) - (occupiedToo ? 0 : 1);
        std::vector<std::vector<double>> filed[2];
        for (const bool heard : {true, false})
        {
            messages->ProcessQueue(1000);
            if (heard)
                for (const Uint32 kind : kinds)
                    messages->AddTarget(listener.recorder, kind);
            else
                frameWork.RemoveSystemService(messages);
            cBuildTool& tool = Builder();
            tool.mbCommitMode = true;
            const std::vector<VYRPlacedCell> placed =
                PlacementBuildPlan(tool, std::span(cells, count), placeInTheWay, [](Uint32) {});
            std::vector<cIVYROccupant*> made;
            tool.RealizeCells(placed, &made, false);
            ASSERT_EQ(made.size(), count) << heard;
            // Delivers whatever was posted while the pieces were filed, so that the listener has
            // heard all of it before its list is read.
            messages->ProcessQueue(1000);
            for (size_t i = 0; i < made.size(); ++i)
            {
                auto* piece = dynamic_cast<cVYRNetworkOccupant*>(made[i]);
                ASSERT_TRUE(piece) << occupiedToo << " " << i;
                const VYRNetworkCellRecord* record = tool.GetCellRecord(placed[i].cellKey);
                EXPECT_EQ(record->occupant.get(), static_cast<cIVYRNetworkOccupant*>(piece)) << i;
                filed[heard].push_back(PlacementBuildPieceState(*piece));
                filed[heard].back().push_back(record->inserted);
                const std::vector<Uint32> kindsTold = listener.KindsTold(made[i]);
                // A plain piece tells of itself four times in this order. The model piece is left
                // out, as its making takes other steps, but its final state is compared like the
                // others.
                if (heard && cells[i].pieceId != kModel)
                    EXPECT_EQ(kindsTold, (std::vector<Uint32>{
                                             kVYRMessageCreateOccupant, kVYRMessageChangeOccupant,
                                             kVYRMessageInsertOccupant, kVYRMessageChangeOccupant}))
                        << i;
                else if (!heard)
                    EXPECT_TRUE(kindsTold.empty()) << i;
            }
            listener.told.clear();
            if (heard)
                for (const Uint32 kind : kinds)
                    messages->RemoveTarget(listener.recorder, kind);
            else
                frameWork.AddSystemService(messages);
            for (cIVYROccupant* occupant : made)
            {
                occupants->RemoveOccupant(occupant, true, 0);
                occupant->Release();
            }
        }
        ASSERT_EQ(filed[0].size(), filed[1].size());
        // Index 0 holds the pass without the server and index 1 the pass with it, as the list is
        // indexed by whether it was heard.
        for (size_t i = 0; i < filed[0].size(); ++i)
            EXPECT_EQ(filed[0][i], filed[1][i]) << occupiedToo << " " << i;
    }
}

TEST_F(PlacementBuild, APieceHandedBackAsTheToolMadeItIsFiledAsAPieceOfAnyClass)
{
    // The same cells realised with each piece handed back as the tool made it, and again with a
    // second piece made after each, so that the first is taken as a piece of any class: every
    // piece, its filing, what it tells, and the clearing after a piece reaching into the next
    // cell are the same. Marks of a preview and of a model among the types are not kept.
    constexpr Uint32 kModel = 0x300;
    constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
    constexpr Uint32 kMarks = kVYRNetworkFlagPreview | kVYRNetworkFlagPreBuiltModel;
    PlacementBuildDeckStraights();
    PutPieceExemplar(kRoadPieceGroup, kModel);
    class cDetourTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override
        {
            cIVYROccupant* made = cBuildTool::CreatePieceOccupant(classId, record);
            // The row to widen is set from the plan after the tool is made. Until then it is a
            // number no row has, so nothing is widened.
            if (record.z == wideZ)
            {
                const Float32 x = record.x * 16.0f, z = record.z * 16.0f;
                // The piece covers its own cell and half of the next: in row 8 it runs from z =
                // 128 to 152, while row 9 starts at 144. Clearing row 9 for its own piece then
                // takes this one out.
                const Float32 corners[4][3] = {
                    {x, 3, z}, {x, 3, z + 24}, {x + 16, 3, z + 24}, {x + 16, 3, z}};
                dynamic_cast<cVYRNetworkOccupant*>(made)->InitWithCorners(corners);
            }
            if (detour)
            {
                // The second piece is made on a copy, because making a piece sets the record's
                // occupant. On the record itself it would push out the piece that is handed back.
                VYRNetworkCellRecord scratch = record;
                cKWRefPtr<cIVYROccupant> other;
                other.Attach(cBuildTool::CreatePieceOccupant(classId, scratch));
                scratch.occupant.Reset();
                other->Shutdown();
            }
            return made;
        }
        bool detour = false;
        Uint32 wideZ = UINT_MAX;
    };
    const sPlacementBuildCell cells[] = {
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false},
        {kDeadEnd, 0, kRoad | kMarks, 0x00000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x00000301, 4.0f, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 12.0f, 0, false},
        {kModel, 2, kRoad | kMarks, 0x02000200, 0, 0, false},
        {kStraight, 0x81, kRoad | kVYRNetworkFlagKeepTriangles, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false, true},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad | 1u << kVYRNetworkRail, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, true},
    };
    cPlacementBuildListener listener;
    const auto placeInTheWay = [this](Sint32 z) {
        Place(7, z, 3.0f, {{kVYRNetworkRoad, 0x00000200}});
    };
    const Uint32 kinds[] = {kVYRMessageCreateOccupant, kVYRMessageChangeOccupant,
                            kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant};
    for (const Uint32 kind : kinds)
        messages->AddTarget(listener.recorder, kind);
    for (const bool occupiedToo : {false, true})
    {
        const size_t count = std::size(cells) - (occupiedToo ? 0 : 1);
        std::vector<std::vector<double>> filed[2];
        for (const bool detour : {false, true})
        {
            messages->ProcessQueue(1000);
            // Emptied for each pass, as the kinds told are looked up by the address of a piece,
            // and those addresses can come round again.
            listener.told.clear();
            cKWRefPtr<cDetourTool> tool(new cDetourTool(kVYRNetworkRoad));
            ASSERT_TRUE(tool->Init());
            tool->mbCommitMode = true;
            tool->detour = detour;
            const std::vector<VYRPlacedCell> placed =
                PlacementBuildPlan(*tool, std::span(cells, count), placeInTheWay,
                                   [&tool](Uint32 z) { tool->wideZ = z; });
            std::vector<cIVYROccupant*> made;
            tool->RealizeCells(placed, &made, false);
            ASSERT_EQ(made.size(), count) << detour;
            messages->ProcessQueue(1000);
            for (size_t i = 0; i < made.size(); ++i)
            {
                auto* piece = dynamic_cast<cVYRNetworkOccupant*>(made[i]);
                ASSERT_TRUE(piece) << occupiedToo << detour << " " << i;
                // The marks put among the types may not reach the piece as flags. The one
                // exception is the pre-built mark on the model piece, which has it by right.
                EXPECT_FALSE(piece->HasAnyFlag(
                    kMarks & ~(cells[i].pieceId == kModel ? kVYRNetworkFlagPreBuiltModel : 0)))
                    << occupiedToo << detour << " " << i;
                filed[detour].push_back(PlacementBuildPieceState(*piece));
                filed[detour].back().push_back(tool->GetCellRecord(placed[i].cellKey)->inserted);
                // The messages join the list of the piece's state, so the comparison at the end
                // also covers what was told of it and in what order.
                for (const Uint32 kind : listener.KindsTold(made[i]))
                    filed[detour].back().push_back(kind);
            }
            // The wide piece is cleared by the cell it reaches into.
            EXPECT_FALSE(dynamic_cast<cVYRNetworkOccupant*>(made[6])->IsInserted())
                << occupiedToo << detour;
            EXPECT_TRUE(dynamic_cast<cVYRNetworkOccupant*>(made[7])->IsInserted())
                << occupiedToo << detour;
            for (cIVYROccupant* occupant : made)
            {
                occupants->RemoveOccupant(occupant, true, 0);
                occupant->Release();
            }
            occupants->RemoveOccupants(nullptr, true, 0);
            tool->Shutdown();
        }
        ASSERT_EQ(filed[0].size(), filed[1].size());
        for (size_t i = 0; i < filed[0].size(); ++i)
            EXPECT_EQ(filed[0][i], filed[1][i]) << occupiedToo << " " << i;
    }
    for (const Uint32 kind : kinds)
        messages->RemoveTarget(listener.recorder, kind);
}

namespace
{

// A tool of a class of its own that hands back each piece as the tool's class made it, and,
// making a second piece after each when asked, so that the first is taken as of any class.
class cPlacementBuildForwardingTool : public cVYRNetworkPlacementTool
{
public:
    cPlacementBuildForwardingTool(Uint32 type, bool second)
        : cVYRNetworkPlacementTool(type), mbSecond(second)
    {
    }
    cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override
    {
        cIVYROccupant* made = cVYRNetworkPlacementTool::CreatePieceOccupant(classId, record);
        if (mbSecond)
        {
            // As the copy takes the second piece, the real record keeps the first. The copy is
            // made to let go again before the second piece is shut down.
            VYRNetworkCellRecord scratch = record;
            cKWRefPtr<cIVYROccupant> other;
            other.Attach(cVYRNetworkPlacementTool::CreatePieceOccupant(classId, scratch));
            scratch.occupant.Reset();
            other->Shutdown();
            mSeconds.push_back(other);
        }
        return made;
    }
    // Whether the object is a second piece, which tells of its making too.
    bool IsSecond(const cIKWUnknown* object) const
    {
        // A second piece tells of its making to the same listener. Those messages have no match in
        // the runs without second pieces and must be left out of the comparison.
        return std::any_of(mSeconds.begin(), mSeconds.end(),
                           [object](const cKWRefPtr<cIVYROccupant>& second)
                           { return static_cast<const cIKWUnknown*>(second.get()) == object; });
    }

private:
    // Kept to the tool's end, so that no piece made after takes a second piece's place.
    std::vector<cKWRefPtr<cIVYROccupant>> mSeconds;
    bool mbSecond;
};

// An occupant manager of a class of its own, whose cells may lie shifted from the city's, and
// which counts its looks at cell rectangles.
class cPlacementBuildOtherManager : public cVYROccupantManager
{
public:
    explicit cPlacementBuildOtherManager(Float32 shift) : mShift(shift) {}
    void CellToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const override
    {
        // Moves the answer the base gives, so with a shift of 4 each cell lies a quarter of its
        // width off. A tool that worked out the position by itself would not see this shift.
        cVYROccupantManager::CellToWorld(x, z, ox, oz);
        ox += mShift;
        oz += mShift;
    }
    bool GetOccupantsInCellRect(cVYROccupantRefList& list, const Sint32* minimum,
                                const Sint32* maximum, cIVYROccupantFilter* filter,
                                Uint32 maxCount) override
    {
        // Counts and passes the question on unchanged, so the manager finds the same occupants as
        // one of the base class.
        ++looks;
        return cVYROccupantManager::GetOccupantsInCellRect(list, minimum, maximum, filter,
                                                           maxCount);
    }
    size_t looks = 0;

private:
    Float32 mShift;
};

// Reaches the commit mode of a tool of any class.
struct sPlacementBuildCommit : cVYRNetworkPlacementTool
{
    static void Set(cVYRNetworkPlacementTool& tool)
    {
        // The member is protected, so it can be named only through a derived class. The pointer
        // formed this way belongs to the base class itself, and so works on a tool of any class,
        // not just on this struct.
        tool.*(&sPlacementBuildCommit::mbCommitMode) = true;
    }
};

} // namespace

TEST_F(PlacementBuild, AToolOfItsOwnClassFilesThePiecesAToolOfAnyClassFiles)
{
    // The same cells realised by a tool of exactly the tool's class, which makes and files its
    // plain pieces in one step, by a tool of another class handing back each piece as the tool
    // made it, and by one whose pieces are taken as of any class: every piece, its record, its
    // count of holders and every message told of them, in order, are the same, with the message
    // server there and gone, with and without a list of the pieces, with and without a piece group
    // for roads, over empty land and with a piece in the way. Raised cells, models, kept triangles
    // and marks among the types take the step by step way in both. An occupant manager of another
    // class with the city's cells files them as the city's own does; with its cells shifted, it is
    // asked for them, and the pieces are no longer within them.
    constexpr Uint32 kModel = 0x300;
    constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
    constexpr Uint32 kRail = 1u << kVYRNetworkRail;
    PlacementBuildDeckStraights();
    PutPieceExemplar(kRoadPieceGroup, kModel);
    const sPlacementBuildCell cells[] = {
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false},
        {kDeadEnd, 0, kRoad, 0x00000200, 0, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0x11, false},
        {kStraight, 1, kRoad, 0x00000301, 4.0f, 0, false},
        {kDeadEnd, 2, kRoad, 0x00000200, 12.0f, 0, false},
        {kStraight, 1, kRoad, 0x02000200, 12.0f, 0, false},
        {kModel, 2, kRoad, 0x02000200, 0, 0, false},
        {kStraight, 3, kRoad | kRail, 0x02000200, 0, 0, false},
        {kStraight, 1, kRail, 0x02000200, 0, 0x22, false},
        {kStraight, 0x81, kRoad | kVYRNetworkFlagKeepTriangles, 0x02000200, 0, 0, false},
        {kStraight, 1, kRoad | kVYRNetworkFlagRaised, 0x00000B01, 0, 0, false},
        {kStraight, 1, kRoad | kVYRNetworkFlagUsable, 0x02000200, 0, 0, false},
        {kDeadEnd, 0, kRoad | kVYRNetworkFlagPreview | kVYRNetworkFlagPreBuiltModel, 0x00000200, 0,
         0, false},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, true},
        {kStraight, 1, kRoad, 0x02000200, 0, 0, false},
    };
    cPlacementBuildListener listener;
    const auto placeInTheWay = [this](Sint32 z) {
        Place(7, z, 3.0f, {{kVYRNetworkRoad, 0x00000200}});
    };
    const Uint32 kinds[] = {kVYRMessageCreateOccupant, kVYRMessageChangeOccupant,
                            kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                            kVYRMessageNetworkOccupantUsableChange};
    for (const Uint32 kind : kinds)
        messages->AddTarget(listener.recorder, kind);
    // Keeps the city's own manager alive while the fixture's pointer names another one, and is
    // what is put back after each round.
    const cKWRefPtr<cVYROccupantManager> cityManager = occupants;
    // By manager: the first way's results, and the looks at cells over empty land.
    std::map<std::tuple<Uint32, bool, bool, bool>, std::vector<std::vector<double>>> byManager[3];
    size_t looksOverEmptyLand[3] = {};
    for (const Uint32 manager : {0, 1, 2})
    {
        cKWRefPtr<cPlacementBuildOtherManager> other;
        if (manager != 0)
        {
            other = new cPlacementBuildOtherManager(manager == 1 ? 0.0f : 4.0f);
            // The same 64 by 64 cells of 16 units as the city, so the only difference left is the
            // class of the manager and, in the third round, the shift.
            other->SetSize(64 * 16.0f, 64 * 16.0f);
            other->Init();
        }
        // The fixture's pointer, the city's subsystem and the cached subsystems must all name the
        // same manager. If one of them lagged behind, pieces would be filed in one manager and
        // looked for in another.
        occupants = other ? cKWRefPtr<cVYROccupantManager>(other.get()) : cityManager;
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        for (const Uint32 group : {0u, kRoadPieceGroup})
            for (const bool heard : {true, false})
                for (const bool listed : {true, false})
                    for (const bool occupiedToo : {false, true})
                    {
                        gNetworkTypeRules[kVYRNetworkRoad].pieceGroup = group;
                        if (!heard)
                            frameWork.RemoveSystemService(messages);
                        // Over empty land the last two cells are left off: the one with a piece in
                        // the way and the plain one that follows it, so 14 of the 16 remain.
                        const size_t count = std::size(cells) - (occupiedToo ? 0 : 2);
                        std::vector<std::vector<double>> filed[3];
                        for (const Uint32 way : {0, 1, 2})
                        {
                            const std::string where =
                                std::to_string(group) + (heard ? " heard" : "") +
                                (listed ? " listed" : "") + (occupiedToo ? " occupied " : " ") +
                                std::to_string(way);
                            messages->ProcessQueue(1000);
                            listener.told.clear();
                            // Way 0 is a tool of exactly the base class, way 1 one that hands
                            // pieces on untouched, and way 2 one that makes a second piece each
                            // time. The forwarding tool is also kept by its own type, as it is
                            // asked later which objects were second pieces.
                            cPlacementBuildForwardingTool* forwarding =
                                way == 0
                                    ? nullptr
                                    : new cPlacementBuildForwardingTool(kVYRNetworkRoad, way == 2);
                            cKWRefPtr<cVYRNetworkPlacementTool> tool(
                                forwarding ? forwarding
                                           : new cVYRNetworkPlacementTool(kVYRNetworkRoad));
                            ASSERT_TRUE(tool->Init());
                            sPlacementBuildCommit::Set(*tool);
                            const std::vector<VYRPlacedCell> placed = PlacementBuildPlan(
                                *tool, std::span(cells, count), placeInTheWay, [](Uint32) {});
                            std::vector<cIVYROccupant*> made;
                            const size_t looksBefore = other ? other->looks : 0;
                            tool->RealizeCells(placed, listed ? &made : nullptr, false);
                            // Looks are added up only for the tool of the base class and only over
                            // empty land, where its one-step filing may be able to do without
                            // asking for the cells.
                            if (other && way == 0 && !occupiedToo)
                                looksOverEmptyLand[manager] += other->looks - looksBefore;
                            messages->ProcessQueue(1000);
                            ASSERT_EQ(made.size(), listed ? count : 0) << where;
                            std::vector<cIVYROccupant*> pieces;
                            for (size_t i = 0; i < count; ++i)
                            {
                                // The pieces are found through the records, not through the list,
                                // because half of the runs pass no list at all.
                                const VYRNetworkCellRecord* record =
                                    tool->GetCellRecord(placed[i].cellKey);
                                auto* piece = dynamic_cast<cVYRNetworkOccupant*>(
                                    record->occupant ? record->occupant->AsOccupant() : nullptr);
                                ASSERT_TRUE(piece) << where << " " << i;
                                if (listed)
                                    EXPECT_EQ(made[i], piece->AsOccupant()) << where << " " << i;
                                pieces.push_back(piece->AsOccupant());
                                filed[way].push_back(PlacementBuildPieceState(*piece));
                                // Adding and dropping a reference gives the number of holders, so
                                // a way that kept a piece once too often, or let go too early, is
                                // noticed.
                                piece->AddRef();
                                filed[way].back().push_back(piece->Release());
                                filed[way].back().push_back(record->inserted);
                                filed[way].back().push_back(record->fromOccupant);
                            }
                            // Every message in the order told, a piece by its cell.
                            std::vector<double> told;
                            for (const auto& [object, kind] : listener.told)
                            {
                                if (forwarding && forwarding->IsSecond(object))
                                    continue;
                                // Addresses differ from run to run, so a piece is written down as
                                // its place in the plan. An object that is not one of the pieces,
                                // such as a piece cleared out of the way, gets the number of
                                // pieces instead.
                                const auto at = std::find(pieces.begin(), pieces.end(), object);
                                told.push_back(double(at - pieces.begin()));
                                told.push_back(kind);
                            }
                            EXPECT_EQ(told.empty(), !heard) << where;
                            filed[way].push_back(told);
                            for (cIVYROccupant* occupant : pieces)
                                occupants->RemoveOccupant(occupant, true, 0);
                            // Only a run with a list was given references of its own to return;
                            // without one the list is empty and the loop does nothing.
                            for (cIVYROccupant* occupant : made)
                                occupant->Release();
                            occupants->RemoveOccupants(nullptr, true, 0);
                            tool->Shutdown();
                        }
                        if (!heard)
                            frameWork.AddSystemService(messages);
                        for (const Uint32 way : {1, 2})
                        {
                            ASSERT_EQ(filed[0].size(), filed[way].size());
                            for (size_t i = 0; i < filed[0].size(); ++i)
                                EXPECT_EQ(filed[0][i], filed[way][i])
                                    << manager << group << heard << listed << occupiedToo << way
                                    << " " << i;
                        }
                        byManager[manager][{group, heard, listed, occupiedToo}] = filed[0];
                    }
        occupants = cityManager;
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        if (other)
            other->Shutdown();
    }
    // An unshifted manager of another class must give the same pieces as the city's own in every
    // combination of the settings. The shifted one is held to another measure: it must be asked
    // about cells more often.
    EXPECT_EQ(byManager[0], byManager[1]);
    EXPECT_GT(looksOverEmptyLand[2], looksOverEmptyLand[1]);
    for (const Uint32 kind : kinds)
        messages->RemoveTarget(listener.recorder, kind);
}

TEST_F(PlacementBuild, AStraightDragTouchesItsBoxsRecordsRowByRowOverEmptyLand)
{
    // Inside a solve over empty land, records made in and around a straight drag's box (some
    // in a tunnel) are touched as a look at each cell of the box, row by row, finds them: those
    // stored and not in a tunnel.
    class cTouchTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        bool SolveVertexHeights(Uint32 margin) override
        {
            for (int i = 0; i < 60; ++i)
            {
                // Over the box and three cells around it, inside the city.
                const Sint32 x = first.x - 3 + Sint32(random() % Uint32(last.x - first.x + 8));
                const Sint32 z = first.z - 3 + Sint32(random() % Uint32(last.z - first.z + 8));
                if (!IsInCity(x, z))
                    continue;
                VYRNetworkCellRecord& record =
                    GetOrMakeCellRecord(Uint32(x), Uint32(z), kVYRNetworkRoad);
                record.inTunnel = random() % 5 == 0;
            }
            // Filled in the order of the looks, from the buckets the touched set starts with.
            tCellKeySet expected = GetCellsTouched();
            expected.clear();
            CollectTouchedCells(static_cast<Sint32>(margin));
            // Starts turned inside out, so that the first path cell sets all four bounds. On the
            // high side the box goes one cell further than on the low side, hence the extra 1.
            Sint32 x0 = 10000, z0 = 10000, x1 = -1, z1 = -1;
            for (Uint32 r = 0; r < mSolvedCount; ++r)
                for (Uint32 i = mSegments[r].firstCell; i <= mSegments[r].lastCell; ++i)
                {
                    x0 = std::min(x0, mPathCells[i].x - Sint32(margin));
                    z0 = std::min(z0, mPathCells[i].z - Sint32(margin));
                    x1 = std::max(x1, mPathCells[i].x + Sint32(margin) + 1);
                    z1 = std::max(z1, mPathCells[i].z + Sint32(margin) + 1);
                }
            // The low bounds are cut at 0 before any key is packed, as a negative coordinate would
            // spill into the other half of the key. The high side is left to the city check.
            for (Sint32 z = std::max(z0, 0); z <= z1; ++z)
                for (Sint32 x = std::max(x0, 0); x <= x1; ++x)
                {
                    const Uint32 key = VYRPackCellKey(Uint32(x), Uint32(z));
                    const VYRNetworkCellRecord* record = GetCellRecords().Find(key);
                    if (IsInCity(x, z) && record && !record->inTunnel)
                        expected.insert(key);
                }
            EXPECT_EQ(std::vector<Uint32>(GetCellsTouched().begin(), GetCellsTouched().end()),
                      std::vector<Uint32>(expected.begin(), expected.end()))
                << first.x << "," << first.z << " margin " << margin;
            ++checks;
            // Goes on with the real solve, so the drag runs to its end and the tool can be dragged
            // again in the next round.
            return cBuildTool::SolveVertexHeights(margin);
        }
        VYRNetworkCell first, last;
        std::mt19937 random{5};
        int checks = 0;
    };
    // Along either axis, inside the city and against its edges; the long one spans two words
    // of a row's bits.
    MakeTestCity(160);
    testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
    CacheCitySubsystems();
    const std::pair<VYRNetworkCell, VYRNetworkCell> drags[] = {
        {{10, 20}, {30, 20}},   {{20, 10}, {20, 30}},     {{0, 0}, {12, 0}},
        {{159, 40}, {159, 50}}, {{150, 159}, {158, 159}}, {{30, 30}, {31, 30}},
        {{10, 80}, {110, 80}},
    };
    for (const auto& [from, to] : drags)
    {
        cKWRefPtr<cTouchTool> tool(new cTouchTool(kVYRNetworkRoad));
        ASSERT_TRUE(tool->Init());
        // The generator belongs to the tool and is not reset with it, so each of the four rounds
        // meets other records.
        for (int round = 0; round < 4; ++round)
        {
            tool->first = from;
            tool->last = to;
            Drag(*tool, from, to, false);
            tool->Reset();
        }
        EXPECT_GE(tool->checks, 4) << from.x << "," << from.z;
    }
}

TEST_F(PlacementBuild, AStraightDragsVertexHeightsOverEmptyLandAreThoseOfTheWalksAlongItsKeys)
{
    // Inside a solve over empty land, with records made in and around a straight drag's box
    // just before (some in a tunnel, some raised, some pre-built): the fit of the path's records
    // must give bit for bit what the fit asked again afterwards gives, and the vertex heights with
    // the level run taken directly must be those of the full solve.
    class cLevelTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        // The switch between the two solves being compared: one tool may take level runs directly,
        // the other has to put them through the full solve.
        bool MaySolveFixedRunsDirectly() const override { return direct; }
        // Every record's ranges and limits as bits, by key.
        std::vector<std::vector<Uint32>> Fits()
        {
            std::vector<std::vector<Uint32>> out;
            for (const auto& [key, record] : GetCellRecords().GetRecords())
            {
                out.push_back({key});
                for (Uint32 k = 0; k < 4; ++k)
                    for (const VYRHeightRange& range :
                         {record.heightRange[k], record.heightLimit[k]})
                    {
                        // Compared as bits, since two floats can be equal as numbers and still
                        // differ, as 0 and -0 do, and even that counts as a difference here.
                        out.back().push_back(std::bit_cast<Uint32>(range.min));
                        out.back().push_back(std::bit_cast<Uint32>(range.max));
                    }
            }
            // Each row begins with its key, so sorting brings the records into the same order in
            // both tools, however they are stored.
            std::sort(out.begin(), out.end());
            return out;
        }
        bool SolveVertexHeights(Uint32 margin) override
        {
            const auto inCity = [this](Sint32 x, Sint32 z) { return IsInCity(x, z); };
            for (int i = 0; i < extra; ++i)
            {
                Uint32 kind = 0;
                if (VYRNetworkCellRecord* record =
                        PlacementBuildRecordAround(*this, inCity, first, last, random, 6, kind))
                    record->prebuilt = kind == 2;
            }
            // Taken after the random records are made and before the solve, so the second fit
            // below starts from the ranges and limits the first one had.
            std::vector<VYRNetworkCellRecord> before;
            GetCellRecords().CopyRecordsTo(before);
            const bool solved = cBuildTool::SolveVertexHeights(margin);
            answers.push_back({solved, GetVertexHeights().GetFailingPoint(),
                               HeightSolverBits(HeightSolverReported(GetVertexHeights())), Fits()});
            // The fit again, from the ranges and limits as they were, along the path.
            for (const VYRNetworkCellRecord& record : before)
                if (VYRNetworkCellRecord* now =
                        GetCellRecords().Find(VYRPackCellKey(record.x, record.z)))
                    for (Uint32 k = 0; k < 4; ++k)
                    {
                        now->heightRange[k] = record.heightRange[k];
                        now->heightLimit[k] = record.heightLimit[k];
                    }
            FitRunsToSpanPlanes();
            EXPECT_TRUE(answers.back().fits == Fits()) << first.x << "," << first.z;
            return solved;
        }
        struct sAnswer
        {
            bool solved;
            Uint32 failing;
            std::vector<std::pair<Uint32, Uint32>> heights;
            std::vector<std::vector<Uint32>> fits;
            bool operator==(const sAnswer&) const = default;
        };
        VYRNetworkCell first, last;
        std::mt19937 random{7};
        int extra = 0;
        bool direct = true;
        std::vector<sAnswer> answers;
    };
    MakeTestCity(160);
    testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
    CacheCitySubsystems();
    const sPlacementBuildDrag drags[] = {
        {{10, 20}, {30, 20}, 0},     {{10, 20}, {30, 20}, 12}, {{20, 10}, {20, 30}, 0},
        {{20, 10}, {20, 30}, 12},    {{0, 0}, {12, 0}, 6},     {{159, 40}, {159, 50}, 6},
        {{150, 159}, {158, 159}, 6}, {{30, 30}, {31, 30}, 3},  {{10, 80}, {110, 80}, 0},
        {{60, 50}, {40, 50}, 8},     {{70, 60}, {70, 45}, 8},  {{92, 90}, {90, 90}, 2},
    };
    for (const auto& drag : drags)
    {
        std::vector<cLevelTool::sAnswer> answers[2];
        // Both tools start their generator from the same seed and go through the same drags, so
        // they make the same random records and differ in the one switch alone.
        for (const bool direct : {true, false})
        {
            cKWRefPtr<cLevelTool> tool(new cLevelTool(kVYRNetworkRoad));
            ASSERT_TRUE(tool->Init());
            tool->direct = direct;
            tool->extra = drag.extra;
            for (int round = 0; round < 3; ++round)
            {
                tool->first = drag.from;
                tool->last = drag.to;
                Drag(*tool, drag.from, drag.to, false);
                tool->Reset();
            }
            answers[direct] = tool->answers;
        }
        EXPECT_GE(answers[1].size(), 3u) << drag.from.x << "," << drag.from.z;
        EXPECT_TRUE(answers[0] == answers[1])
            << drag.from.x << "," << drag.from.z << " extra " << drag.extra;
    }
}

TEST_F(PlacementBuild, ACommitOverEmptyLandSetsItsCornersAsACommitWithNoRecordHeld)
{
    // Committed straight drags over empty land, with records made in and around the drag's box
    // just before the vertex solve (some in a tunnel, some raised, some existing pieces, placed
    // or not): the corner solve, and every record's corners and placement after the commit,
    // must be bit for bit those of the same commit on a tool whose records all move to other
    // places after the touch, so that it holds none.
    class cRenewTool : public cBuildTool
    {
    public:
        using cBuildTool::cBuildTool;
        bool SolveVertexHeights(Uint32 margin) override
        {
            const auto inCity = [this](Sint32 x, Sint32 z) { return IsInCity(x, z); };
            for (int i = 0; i < extra; ++i)
            {
                Uint32 kind = 0;
                VYRNetworkCellRecord* record =
                    PlacementBuildRecordAround(*this, inCity, first, last, random, 5, kind);
                if (!record)
                    continue;
                // Kinds 2, 3 and 4 count as existing pieces. Kind 3 has a second corner raised by
                // half, and kind 4 claims the first entry of the placed cells. Kinds 0 and 1, the
                // tunnel and the raised corner, were dealt with when the record was picked.
                record->prebuilt = record->fromOccupant = kind >= 2;
                if (kind == 3)
                    record->cornerHeight[0] += 0.5f;
                if (kind == 4)
                    record->placedIndex = 0;
            }
            return cBuildTool::SolveVertexHeights(margin);
        }
        bool SolveCornerHeights(Uint32 type) override
        {
            // A record made far from the drag. The renewing tool makes it once every record is
            // dropped, and then takes the others back: each lies where another did.
            std::vector<VYRNetworkCellRecord> kept;
            if (renew)
            {
                GetCellRecords().CopyRecordsTo(kept);
                GetCellRecords().Clear();
            }
            // Made by both tools, so both hold the same set of records from here on and only their
            // places in the store can differ. The cell (140, 5) lies far from all the drags, so it
            // cannot change what they solve.
            GetOrMakeCellRecord(140, 5, kVYRNetworkRoad);
            // Empty for the tool that does not renew, and then the loop does nothing. For the
            // other, each record is copied back under the key made from its own cell.
            for (const VYRNetworkCellRecord& record : kept)
                GetCellRecords().FindOrInsert(VYRPackCellKey(record.x, record.z)) = record;
            const bool solved = cBuildTool::SolveCornerHeights(type);
            corners.emplace_back(solved,
                                 HeightSolverBits(HeightSolverReported(GetCornerHeights())));
            return solved;
        }
        VYRNetworkCell first, last;
        std::mt19937 random{11};
        int extra = 0;
        bool renew = false;
        std::vector<std::pair<bool, std::vector<std::pair<Uint32, Uint32>>>> corners;
    };
    MakeTestCity(160);
    testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
    CacheCitySubsystems();
    const sPlacementBuildDrag drags[] = {
        {{10, 20}, {30, 20}, 0}, {{10, 20}, {30, 20}, 4},   {{20, 10}, {20, 30}, 3},
        {{0, 0}, {12, 0}, 6},    {{159, 40}, {159, 50}, 6}, {{60, 50}, {40, 50}, 8},
        {{70, 60}, {70, 45}, 2}, {{10, 80}, {110, 80}, 0},
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE(testing::Message()
                     << drag.from.x << "," << drag.from.z << " extra " << drag.extra);
        struct sAnswer
        {
            std::vector<std::pair<bool, std::vector<std::pair<Uint32, Uint32>>>> corners;
            std::vector<std::vector<Uint32>> records, placed;
            bool operator==(const sAnswer&) const = default;
        } answers[2];
        for (const bool renew : {false, true})
        {
            cKWRefPtr<cRenewTool> tool(new cRenewTool(kVYRNetworkRoad));
            ASSERT_TRUE(tool->Init());
            tool->renew = renew;
            tool->extra = drag.extra;
            sAnswer& answer = answers[renew];
            for (int round = 0; round < 2; ++round)
            {
                tool->first = drag.from;
                tool->last = drag.to;
                Drag(*tool, drag.from, drag.to, true);
                // The records are sorted by key below, as the renewing tool stores them in another
                // order. The placed cells further on are not sorted: their order has to match.
                for (const auto& [key, record] : tool->GetCellRecords().GetRecords())
                {
                    answer.records.push_back({key, Uint32(record.placedIndex)});
                    for (const Float32 h : record.cornerHeight)
                        answer.records.back().push_back(std::bit_cast<Uint32>(h));
                }
                std::sort(answer.records.begin(), answer.records.end());
                for (const VYRPlacedCell& placed : tool->mPlacedCells)
                    answer.placed.push_back({placed.pieceId, placed.orientation, placed.cellKey});
                tool->Reset();
                // The commits file real pieces, which the next round would join or replace. They
                // are taken out so that each round starts over empty land.
                occupants->RemoveOccupants(nullptr, true, 0);
            }
            answer.corners = tool->corners;
            // Both tools commit over the same land, one after the other. Clearing the heights
            // gives the second the ground the first began with, so a difference can only come from
            // the renewing.
            terrain.heights.clear();
        }
        EXPECT_FALSE(answers[0].corners.empty());
        EXPECT_TRUE(answers[0] == answers[1]);
    }
}

TEST_F(PlacementBuild, APieceAroundADragAlongARowIsReadIntoTheSolve)
{
    // Row 1 of a city 40 cells wide holds the cells 40 to 79, so the drag's area crosses a word
    // of the cells noted empty at 64; the pieces lie past both ends, beside the path on either
    // side of that word's edge, two rows off and on the path.
    MakeTestCity(40);
    testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
    CacheCitySubsystems();
    cBuildTool& tool = Builder();
    // With 40 cells to a row, the cell (24, 1) has the number 64 and the drag from x = 20 to 30
    // covers 60 to 70. The pieces stand at x = 19 and 31 just past the ends, at 24 and 23 on the
    // rows beside, at 25 two rows off and on the path at 64 itself.
    for (const auto& [x, z] : {std::pair{19, 1}, {31, 1}, {24, 0}, {23, 2}, {25, 3}, {24, 1}})
    {
        Drag(tool, {20, 1}, {30, 1}, false);
        // The first drag of each pass finds bare land and lets the tool note it as empty. The
        // second must still find the piece filed in between, so a note that outlived the reset
        // would show up as a missing record.
        ASSERT_EQ(tool.GetSolvedCount(), 11u);
        tool.Reset();
        cKWRefPtr<cVYRNetworkOccupant> piece(&Place(x, z, 3.0f, {{kVYRNetworkRoad, 0}}));
        Drag(tool, {20, 1}, {30, 1}, false);
        const VYRNetworkCellRecord* record =
            tool.GetCellRecords().Find(VYRPackCellKey(Uint32(x), Uint32(z)));
        ASSERT_TRUE(record) << x << "," << z;
        EXPECT_EQ(record->fromOccupant, 1) << x << "," << z;
        EXPECT_EQ(tool.GetSolvedCount(), 11u) << x << "," << z;
        tool.Reset();
        occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
    }
}
