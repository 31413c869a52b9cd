#include "gameui/cIVYRConfirmDialog.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/placement/cVYRIntersectionPlacementControl.h"
#include "networks/rules/IntersectionRule.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/networks/TestCityView.h"
#include "util/cIKWString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A tool whose heights always fit and whose plan has a set price; it logs its start and end.
class cQueryTool : public cVYRNetworkPlacementTool
{
public:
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
    bool SolveVertexHeights(Uint32) override { return true; }
    bool SolveCornerHeights(Uint32) override { return true; }
    Uint32 EstimateCost() override { return 100; }
    // Every cell the demolition re-solves settles.
    Uint32 SolvePieces(Uint32, Uint32) override
    {
        mCellsToSolve.clear();
        return mSolvedCount;
    }
    void AddQuery(Uint32 x, Uint32 z) { mPendingQueries.push_back({x, z, 0}); }
    // Runs only when a placement is built for real.
    void BeforeCommitCells() override { ++commits; }

    Uint32 commits = 0;

private:
    std::vector<std::string>* mpLog;
};

class cQueryManager : public cVYRNetworkManager
{
public:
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
        Place(6, 6, 0.0f, {{kVYRNetworkRoad, 0x02000200}});
    }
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
        IntersectionRule& rule = gIntersectionRules[id];
        rule.id = id;
        IntersectionCheck check;
        check.typeA = kVYRNetworkRoad;
        check.edgesA = 0x02000200;
        check.inFootprint = 0;
        check.multiOk = 1;
        rule.checks['a'] = check;
        rule.taggedCells = {{0, 0, 'a'}};
        rule.footprint = {{0, 0}};
        rule.convertQueryText = queryText;
    }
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
    EXPECT_EQ(0u, gIntersectionRules.count(0x61));
    EXPECT_TRUE(tool.PlaceIntersectionAt(6, 6, 0x60, false));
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
        if (c.asked)
            EXPECT_EQ(std::string("|") + cVYRNetworkPlacementTool::kMissingQueryText,
                      dialog.asked[0]);
        EXPECT_EQ(c.fundsAfter, budget.funds);
    }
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
    ASSERT_TRUE(tool.DemolishPieces({&first}));
    for (const Sint32 x : {4, 5})
    {
        cIVYROccupant* found = nullptr;
        EXPECT_FALSE(occupants->GetOccupantInCell(&found, x, 8, nullptr) && found) << x;
        if (found)
            found->Release();
    }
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
    control->SetWindow(&view);
    view.current = control.get();
    ASSERT_TRUE(control->Init());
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
    EXPECT_EQ(tool->commits, 0u);
    ASSERT_FALSE(tool->GetRuleLayouts().empty());
    EXPECT_EQ(tool->GetRuleLayouts().back().ruleId, 0x60u);

    // The click builds it for real and pays for it.
    control->OnMouseDownL(6 * 16 + 8, 6 * 16 + 8, cVYRViewInputControl::kFlagLeftButton);
    EXPECT_EQ(tool->commits, 1u);
    EXPECT_EQ(tool->GetRuleLayouts().back().x, 6u);
    EXPECT_EQ(budget.funds, 900);
    control->OnMouseUpL(6 * 16 + 8, 6 * 16 + 8, 0);
    control->Shutdown();
    manager->Shutdown();
}
