/*
 * Runs the real placement tool on a small city, with height and piece solving replaced by simple
 * answers, to check intersection queries, demolition and the heights kept afterwards. A query is
 * put into the tool's pending list; running the queries works through fresh tools from the
 * manager, shows the rule's preview, asks the dialog and charges the budget on a yes. Demolition
 * starts from a list of pieces and is judged by the edge words and flags left on the neighbours.
 * Rules live in a global map that the fixture clears after each test.
 */
#include "framework/cKWFrameWork.h"
#include "gameui/cIVYRConfirmDialog.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/placement/cVYRIntersectionPlacementControl.h"
#include "networks/rules/IntersectionRule.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/networks/NetworkEffectStandIns.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/networks/TestCityView.h"
#include "util/cIKWString.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace
{

// A tool whose heights always fit and whose plan has a set price; it logs its start and end.
class cQueryTool : public cVYRNetworkPlacementTool
{
public:
    // The log may be null. The fixture's own tools pass null, so the manager's log holds only the
    // starts and ends of tools the manager made.
    cQueryTool(Uint32 type, std::vector<std::string>* log)
        : cVYRNetworkPlacementTool(type), mpLog(log)
    {
    }
    bool Init() override
    {
        if (mpLog)
            mpLog->push_back("init");
        return cVYRNetworkPlacementTool::Init();
    }
    bool Shutdown() override
    {
        if (mpLog)
            mpLog->push_back("shutdown");
        return cVYRNetworkPlacementTool::Shutdown();
    }
    // Heights never stand in the way, so a placement here succeeds or fails on its rule and pieces
    // alone.
    bool SolveVertexHeights(Uint32) override { return true; }
    bool SolveCornerHeights(Uint32) override { return true; }
    // The fixed price behind the funds in the tests: 100 is just enough and 99 is one short.
    Uint32 EstimateCost() override { return 100; }
    // Every cell the demolition re-solves settles.
    Uint32 SolvePieces(Uint32, Uint32) override
    {
        // An empty list means that nothing is left unsolved, so demolition never has to take
        // further networks away in tests that use this tool.
        mCellsToSolve.clear();
        return mSolvedCount;
    }
    void AddQuery(Uint32 x, Uint32 z) { mPendingQueries.push_back({x, z, 0}); }
    // Runs only when a placement is built for real.
    void BeforeCommitCells() override { ++commits; }

    // Tells a trial from a real build: it stays 0 while the mouse hovers and becomes 1 after the
    // click.
    Uint32 commits = 0;

private:
    std::vector<std::string>* mpLog;
};

// Leaves the cells of two networks unsettled, as a crossing without a solution is.
class cCrossingKeepingTool : public cQueryTool
{
public:
    cCrossingKeepingTool() : cQueryTool(kVYRNetworkRoad, nullptr) {}
    Uint32 SolvePieces(Uint32, Uint32) override
    {
        // The iterator moves on only past cells that stay; erase already returns the next one, and
        // stepping again would skip a cell.
        for (auto it = mCellsToSolve.begin(); it != mCellsToSolve.end();)
        {
            const VYRNetworkCellRecord* record = GetCellRecord(*it);
            // A road and a rail in one cell set two type bits, so the cell stays in the list; a
            // lone road sets one bit and is dropped. A cell without a record is dropped as well.
            if (record && std::popcount(record->typeMask) == 2)
                ++it;
            else
                it = mCellsToSolve.erase(it);
        }
        return mSolvedCount;
    }
    // Vertices are numbered row by row along x. The row length is the vertex count, not the cell
    // count.
    Uint32 Vertex(Uint32 x, Uint32 z) const { return z * mVerticesX + x; }
};

class cQueryManager : public cVYRNetworkManager
{
public:
    // The tools hold a pointer to this log, so they must not outlive the manager.
    std::vector<std::string> log;

protected:
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        return new cQueryTool(type, &log);
    }
};

class cAnsweringDialog : public cIVYRConfirmDialog
{
public:
    // Stores caption and message joined by a bar and returns the preset answer, which is a no
    // unless the test changes it. The two remaining texts are ignored.
    bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message, const cIKWString*,
                           const cIKWString*) override
    {
        asked.push_back(std::string(caption.ToChar()) + "|" + message.ToChar());
        return answer;
    }
    bool answer = false;
    std::vector<std::string> asked;
};

class cIntersectionQueryTest : public cPlacementToolTest
{
protected:
    void SetUp() override
    {
        cPlacementToolTest::SetUp();
        manager = new cQueryManager();
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(manager.get());
        CacheCitySubsystems();
        // This road carries the same edge word that AddRule's check asks for, so the rules fit at
        // cell 6, 6 and fail at cells without such a road.
        Place(6, 6, 0.0f, {{kVYRNetworkRoad, 0x02000200}});
    }
    // The rules and the test's own tools go first, then the manager, and the city that they work
    // on is taken down last.
    void TearDown() override
    {
        gIntersectionRules.clear();
        queryTools.clear();
        manager.Reset();
        cPlacementToolTest::TearDown();
    }
    // A rule asking the player where a straight road runs along z.
    void AddRule(Uint32 id, Uint32 queryText)
    {
        // Refers to the entry in the map, so the lines below fill the stored rule. A new id is
        // created here, while an existing one is changed in place and gains another check.
        IntersectionRule& rule = gIntersectionRules[id];
        rule.id = id;
        IntersectionCheck check;
        check.typeA = kVYRNetworkRoad;
        check.edgesA = 0x02000200;
        check.inFootprint = 0;
        check.multiOk = 1;
        rule.checks['a'] = check;
        // The tag 'a' joins the rule's only cell to the check above, which makes the rule one cell
        // in size. A query text of 0 makes a rule that fits without asking anything.
        rule.taggedCells = {{0, 0, 'a'}};
        rule.footprint = {{0, 0}};
        rule.convertQueryText = queryText;
    }
    // Every call makes another tool. The returned reference stays valid when the list grows,
    // because the list holds counted pointers and not the tools themselves.
    cQueryTool& QueryTool()
    {
        queryTools.emplace_back(new cQueryTool(kVYRNetworkRoad, nullptr));
        EXPECT_TRUE(queryTools.back()->Init());
        return *queryTools.back();
    }
    cKWRefPtr<cQueryManager> manager;
    std::vector<cKWRefPtr<cQueryTool>> queryTools;
};

} // namespace

TEST_F(cIntersectionQueryTest, PlacingAnUnknownRuleFailsWithoutAReason)
{
    cQueryTool& tool = QueryTool();
    AddRule(0x60, 0);
    EXPECT_FALSE(tool.PlaceIntersectionAt(6, 6, 0x61, false));
    EXPECT_FALSE(tool.HasFailureReason());
    // Looking up an unknown id must not add an empty rule to the map, as the index operator would.
    EXPECT_EQ(0u, gIntersectionRules.count(0x61));
    EXPECT_TRUE(tool.PlaceIntersectionAt(6, 6, 0x60, false));
    // The rule exists but there is no road at 2, 2, so this failure does leave a reason, unlike
    // the unknown rule above.
    EXPECT_FALSE(tool.PlaceIntersectionAt(2, 2, 0x60, false));
    EXPECT_EQ(kVYRNetworkFailPieces, tool.GetFailureReason());
}

TEST_F(cIntersectionQueryTest, QueryIsAskedOnlyWhenTheCityCanPayAndChargesOnlyAYes)
{
    struct Case
    {
        const char* what;
        bool dialog;
        Sint64 funds;
        bool answer;
        size_t asked;
        Sint64 fundsAfter;
    } cases[] = {
        {"funds equal to the cost, yes", true, 100, true, 1, 0},
        {"funds one below the cost", true, 99, true, 0, 99},
        {"the player declines", true, 100, false, 1, 100},
        {"no dialog, nothing is asked", false, 100, true, 0, 100},
    };
    AddRule(0x60, 0x77);
    // Each case gets a new dialog and a new tool, so no answer or pending query carries over.
    // Funds of 100 against a price of 100 are enough to be asked and end at 0, while 99 must not
    // open the dialog at all.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        budget.funds = c.funds;
        cAnsweringDialog dialog;
        dialog.answer = c.answer;
        cQueryTool& tool = QueryTool();
        if (c.dialog)
            tool.SetConfirmDialog(&dialog);
        tool.AddQuery(6, 6);
        tool.RunIntersectionQueries();
        ASSERT_EQ(c.asked, dialog.asked.size());
        // Guards the index below, as the list is empty in the cases where no question is asked.
        if (c.asked)
            EXPECT_EQ(std::string("|") + cVYRNetworkPlacementTool::kMissingQueryText,
                      dialog.asked[0]);
        EXPECT_EQ(c.fundsAfter, budget.funds);
    }
}

TEST_F(cIntersectionQueryTest, AConfirmedIntersectionPlaysItsSoundOnce)
{
    cKWFrameWork frameWork;
    // The frame work is installed globally for this test, so the sound service can be found
    // through it; both are taken out again at the end.
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds.get()));
    AddRule(0x60, 0x77);
    // The declined query runs first, so the single command found afterwards can only come from the
    // confirmed one if declining stays silent.
    for (const bool answer : {false, true})
    {
        budget.funds = 100;
        cAnsweringDialog dialog;
        dialog.answer = answer;
        cQueryTool& tool = QueryTool();
        tool.SetConfirmDialog(&dialog);
        tool.AddQuery(6, 6);
        tool.RunIntersectionQueries();
        ASSERT_EQ(dialog.asked.size(), 1u);
    }
    ASSERT_EQ(sounds->commands.size(), 1u) << "the declined query plays nothing";
    EXPECT_EQ(sounds->commands[0], (std::array<Uint32, 5>{1, 0xea5ec59f, 0, 0, 0}));
    frameWork.RemoveSystemService(sounds.get());
    KWSetFrameWork(nullptr);
}

TEST_F(cIntersectionQueryTest, TheRulesPreviewShowsWhileThePlayerIsAsked)
{
    // What the preview showed while the question was open.
    class cPreviewDialog : public cAnsweringDialog
    {
    public:
        explicit cPreviewDialog(cTestEffects& effects) : mEffects(effects) {}
        bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                               const cIKWString* a, const cIKWString* b) override
        {
            // The effect has to be read inside the dialog call, the one moment when the question
            // is open; checks made after the queries have run would come too late.
            running = mEffects.last && mEffects.last->running;
            if (mEffects.last)
                placed = mEffects.last->transform;
            return cAnsweringDialog::ShowConfirmDialog(caption, message, a, b);
        }
        bool running = false;
        cVYRModelTransform placed;

    private:
        cTestEffects& mEffects;
    };
    cTestEffects effects;
    testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
    CacheCitySubsystems();
    AddRule(0x60, 0x77);
    IntersectionPiece piece;
    piece.rotation = 1;
    piece.x = 2.0f;
    piece.z = -3.0f;
    // AddRule leaves the rule without pieces and without a preview, so both are filled in here.
    // The piece's offset and turn decide where the preview must appear.
    gIntersectionRules[0x60].pieces = {piece};
    gIntersectionRules[0x60].previewEffect = "cross";
    budget.funds = 100;
    for (const bool answer : {true, false})
    {
        cPreviewDialog dialog(effects);
        dialog.answer = answer;
        cQueryTool& tool = QueryTool();
        tool.SetConfirmDialog(&dialog);
        tool.AddQuery(6, 6);
        tool.RunIntersectionQueries();
        ASSERT_EQ(dialog.asked.size(), 1u) << answer;
        EXPECT_TRUE(dialog.running) << answer;
        // The middle of cell 6 is 6.5 * 16 = 104, so the piece's offsets of 2 and -3 give 106
        // along x and 101 along z.
        EXPECT_FLOAT_EQ(dialog.placed.translation[0], 6.5f * 16 + 2) << answer;
        EXPECT_FLOAT_EQ(dialog.placed.translation[2], 6.5f * 16 - 3) << answer;
        // Turned like the piece.
        EXPECT_NEAR(dialog.placed.rotation[0][2], -1.0f, 1e-6f) << answer;
        // The yes in the first pass uses up the 100; without a refill the second pass could not
        // pay and would never ask.
        budget.funds = 100;
    }
    EXPECT_EQ(effects.created, (std::vector<std::string>{"cross", "cross"}));
    // The effects object is local to this test, so the slot is emptied and the cache refreshed
    // before it goes out of scope.
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(cIntersectionQueryTest, EachQueryUsesAFreshToolAndAsksOnlyTheFirstFittingRule)
{
    AddRule(0x60, 0x77);
    AddRule(0x61, 0x78);
    AddRule(0x62, 0); // fits, but asks nothing
    budget.funds = 1000;
    cAnsweringDialog dialog;
    cQueryTool& tool = QueryTool();
    tool.SetConfirmDialog(&dialog);
    tool.AddQuery(6, 6);
    tool.AddQuery(9, 9); // nothing fits here
    tool.RunIntersectionQueries();
    EXPECT_EQ(1u, dialog.asked.size());
    // Two queries give two full start and end pairs, even though nothing fits at the second cell.
    // The dialog's default answer is no, so the funds stay at 1000.
    EXPECT_EQ((std::vector<std::string>{"init", "shutdown", "init", "shutdown"}), manager->log);
    EXPECT_EQ(1000, budget.funds);
}

TEST_F(cIntersectionQueryTest, DemolishingTakesWholePiecesAndTrimsTheNeighbours)
{
    const Uint32 t = kVYRNetworkOneWayRoad;
    // A two-cell piece (side code bit 2 links its cells) and a one-way neighbour.
    cVYRNetworkOccupant& first = Place(4, 8, 0.0f, {{t, 0x00060002}});
    Place(5, 8, 0.0f, {{t, 0x00020006}});
    cVYRNetworkOccupant& neighbour = Place(6, 8, 0.0f, {{t, 0x00020002}});
    neighbour.SetOneWayCode(0x11);
    cQueryTool& tool = QueryTool();
    // Only the first cell is handed over, yet the linked one must go with it.
    ASSERT_TRUE(tool.DemolishPieces({&first}));
    for (const Sint32 x : {4, 5})
    {
        cIVYROccupant* found = nullptr;
        // Either no lookup success or a null result counts as an empty cell. An occupant that is
        // found comes with a reference, which has to be released.
        EXPECT_FALSE(occupants->GetOccupantInCell(&found, x, 8, nullptr) && found) << x;
        if (found)
            found->Release();
    }
    // The neighbour loses only the side that faced the demolished piece: 0x00020002 becomes
    // 0x00020000, and the one-way code drops from 0x11 to 0x10. It stays a one-way road, as its
    // type flag shows.
    EXPECT_EQ(0x00020000u, neighbour.GetEdgeWord(static_cast<Uint8>(t)));
    EXPECT_EQ(0x10, neighbour.GetOneWayCode());
    EXPECT_TRUE(neighbour.HasAnyFlag(1u << t));
}

TEST_F(cIntersectionQueryTest, TheIntersectionControlTriesAndBuildsItsRuleThroughTheTool)
{
    AddRule(0x60, 0);
    budget.funds = 1000;
    manager->Init();
    cTestCityView view;
    cKWRefPtr<cVYRIntersectionPlacementControl> control(new cVYRIntersectionPlacementControl(0x60));
    control->SetCursorWindow(&view);
    view.current = control.get();
    ASSERT_TRUE(control->Init());
    // The control works with the manager's Highway tool, so this is the object whose commits and
    // layouts tell what the control did. The cast relies on the manager's factory making only
    // cQueryTool objects.
    auto* tool = static_cast<cQueryTool*>(manager->GetNetworkTool(kVYRNetworkHighway, false));
    ASSERT_TRUE(tool);

    // Away from the road the rule fits nowhere, and the tool's failure is the tooltip.
    control->OnMouseMove(2 * 16 + 8, 2 * 16 + 8, 0);
    EXPECT_FALSE(control->IsPlaceable());
    EXPECT_EQ(view.pointerText, cVYRNetworkPlacementTool::kMissingFailureText);

    // Over the road it fits at once; the trial builds nothing.
    control->OnMouseMove(6 * 16 + 8, 6 * 16 + 8, 0);
    ASSERT_TRUE(control->IsPlaceable());
    EXPECT_EQ(control->GetCellX(), 6);
    EXPECT_EQ(control->GetCellZ(), 6);
    EXPECT_EQ(control->GetCost(), 100);
    // The trial leaves a layout behind in the tool but commits no cells.
    EXPECT_EQ(tool->commits, 0u);
    ASSERT_FALSE(tool->GetRuleLayouts().empty());
    EXPECT_EQ(tool->GetRuleLayouts().back().ruleId, 0x60u);

    // The click builds it for real and pays for it.
    control->OnMouseDown(6 * 16 + 8, 6 * 16 + 8, cVYRViewInputControl::kFlagLeftButton);
    EXPECT_EQ(tool->commits, 1u);
    EXPECT_EQ(tool->GetRuleLayouts().back().x, 6u);
    EXPECT_EQ(budget.funds, 900);
    control->OnMouseUp(6 * 16 + 8, 6 * 16 + 8, 0);
    // The control goes first, because it still works with a tool that belongs to the manager.
    control->Shutdown();
    manager->Shutdown();
}

TEST_F(cIntersectionQueryTest, AnUnsettledCrossingLosesItsWeakerNetwork)
{
    const Uint32 road = kVYRNetworkRoad, rail = kVYRNetworkRail;
    struct Neighbour
    {
        Sint32 dx, dz;
        // The word a neighbour starts with holds only the side facing the crossing, so it becomes
        // 0 when its network loses the cell and stays unchanged when its network wins.
        Uint32 type, word, wordAfter;
    };
    struct Case
    {
        const char* what;
        Uint32 roadWord, railWord;
        std::vector<Neighbour> neighbours;
        bool kept;
        Uint32 typesAfter, roadAfter, railAfter;
    } cases[] = {
        {"the rail has more sides",
         0x00020002,
         0x02000200,
         {{1, 0, road, 0x00000002, 0},
          {0, -1, rail, 0x02000000, 0x02000000},
          {0, 1, rail, 0x00000200, 0x00000200}},
         true,
         1u << rail,
         0,
         0x02000200},
        {"the road has more sides",
         0x02020002,
         0x00000200,
         {{1, 0, road, 0x00000002, 0x00000002},
          {0, 1, road, 0x00000200, 0x00000200},
          {0, -1, rail, 0x02000000, 0}},
         true,
         1u << road,
         0x02020000,
         0},
        {"equal sides take the cell",
         0x00020002,
         0x02000000,
         {{1, 0, road, 0x00000002, 0}, {0, 1, rail, 0x00000200, 0}},
         false,
         0,
         0,
         0},
    };
    Sint32 z = 10;
    // Sides are counted after the western road is gone. In the first case the road keeps one side
    // against the rail's two and loses; in the second it keeps two against one and wins. In the
    // third both have one, so the whole crossing is removed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case gets its own row, five cells from the last, so pieces left by an earlier case
        // do not touch the new ones.
        z += 5;
        // The road piece west of the crossing goes.
        cVYRNetworkOccupant& gone = Place(9, z, 0.0f, {{road, 0x00020000}});
        cVYRNetworkOccupant& crossing =
            Place(10, z, 0.0f, {{road, c.roadWord}, {rail, c.railWord}});
        std::vector<cVYRNetworkOccupant*> around;
        for (const Neighbour& n : c.neighbours)
            around.push_back(&Place(10 + n.dx, z + n.dz, 0.0f, {{n.type, n.word}}));
        cKWRefPtr<cCrossingKeepingTool> tool(new cCrossingKeepingTool());
        ASSERT_TRUE(tool->Init());
        ASSERT_TRUE(tool->DemolishPieces({&gone}));
        EXPECT_FALSE(gone.IsInserted());
        EXPECT_EQ(c.kept, crossing.IsInserted());
        // The words of the crossing mean something only while it still stands, so they are not
        // compared in the case of equal sides.
        if (c.kept)
        {
            EXPECT_EQ(c.typesAfter, crossing.GetFlags() & kVYRNetworkFlagTypes);
            EXPECT_EQ(c.roadAfter, crossing.GetEdgeWord(static_cast<Uint8>(road)));
            EXPECT_EQ(c.railAfter, crossing.GetEdgeWord(static_cast<Uint8>(rail)));
        }
        for (size_t i = 0; i < around.size(); ++i)
        {
            // A neighbour that has lost its last connection is trimmed but not removed.
            EXPECT_TRUE(around[i]->IsInserted()) << i;
            EXPECT_EQ(c.neighbours[i].wordAfter,
                      around[i]->GetEdgeWord(static_cast<Uint8>(c.neighbours[i].type)))
                << i;
        }
        tool->Shutdown();
    }
}

TEST_F(cIntersectionQueryTest, DemolitionKeepsTheHeightsThatTheRemainingPiecesNeed)
{
    const Uint32 road = kVYRNetworkRoad;
    Place(9, 10, 2.0f, {{road, 0x00020000}});
    // The three pieces lie side by side at heights 2, 4 and 6, so each height read later tells
    // which piece it came from.
    cVYRNetworkOccupant& gone = Place(10, 10, 4.0f, {{road, 0x00020002}});
    // A piece that keeps its triangles holds only the corners next to its connected sides.
    cVYRNetworkOccupant& kept = Place(11, 10, 6.0f, {{road, 0x00020002}});
    static_cast<cIVYRNetworkOccupant&>(kept).SetFlags(kVYRNetworkFlagKeepTriangles);
    cKWRefPtr<cCrossingKeepingTool> tool(new cCrossingKeepingTool());
    ASSERT_TRUE(tool->Init());
    ASSERT_TRUE(tool->DemolishPieces({&gone}));
    EXPECT_FALSE(gone.IsInserted());
    cVYRNetworkHeightSolver& heights = tool->GetVertexHeights();
    // The heights can be read only after this solve has worked out the values that demolition left
    // behind.
    ASSERT_TRUE(heights.Solve());
    struct Case
    {
        Uint32 x, z;
        bool held;
        Float32 height;
    } cases[] = {
        {9, 10, true, 2.0f},   {9, 11, true, 2.0f},   {10, 10, true, 2.0f}, {10, 11, true, 2.0f},
        {11, 10, false, 0.0f}, {11, 11, false, 0.0f}, {12, 10, true, 6.0f}, {12, 11, true, 6.0f},
    };
    // The corners at x = 10 were shared with the demolished piece and now follow the piece at 9,
    // with height 2. Those at x = 11 lie on the side that lost its connection and are free, while
    // those at x = 12 lie by the side still connected and stay at 6.
    for (const Case& c : cases)
    {
        Float32 h = -1.0f;
        EXPECT_EQ(c.held, heights.GetHeight(tool->Vertex(c.x, c.z), h)) << c.x << "," << c.z;
        if (c.held)
            EXPECT_FLOAT_EQ(c.height, h) << c.x << "," << c.z;
    }
    tool->Shutdown();
}
