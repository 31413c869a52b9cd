#include "networks/placement/cVYRNetworkView.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/networks/PlacementToolFixture.h"
#include "tests/networks/TestCityView.h"
#include "tests/simulation/NeighborStandIns.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Logs each question put to the player and gives the answer preset in accept, which is No unless a
// test changes it.
class cTestNeighbors : public cNeighborsStandIn
{
public:
    bool ConfirmNeighborConnection(Uint32 kind, Sint32 x, Sint32 z, Uint32 flag) override
    {
        // The signed cell is logged as unsigned, so an x of -1 past the edge shows up as
        // 0xffffffff.
        asked.push_back({kind, static_cast<Uint32>(x), static_cast<Uint32>(z), flag});
        return accept;
    }
    std::vector<std::vector<Uint32>> asked;
    bool accept = false;
};

// A tool that logs each solve of the drag as "commit/extension" and can report a connection.
class cViewedTool : public cStagedPlacementTool
{
public:
    using cStagedPlacementTool::cStagedPlacementTool;
    void SolveAndBuild(bool commit, bool allowDiagonal, bool allowExtension, Uint32 type) override
    {
        solves.push_back(std::string(commit ? "commit" : "preview") +
                         (allowExtension ? "+extension" : "") + (allowDiagonal ? "" : " straight"));
        // Remembers whether this solve reached past the edge, because EstimateCost prices the last
        // solve. Both the permission and a connection are needed; a later solve without the
        // extension brings the price back down.
        extended = allowExtension && hasConnection;
        cStagedPlacementTool::SolveAndBuild(commit, allowDiagonal, allowExtension, type);
    }
    bool GetFirstEdgeConnection(VYREdgeConnectionInfo& out) const override
    {
        // The connection is copied out even when the answer is false, so the caller has to go by
        // the return value.
        out = connection;
        return hasConnection;
    }
    // What the last solve would cost: the extension past the edge costs more.
    Uint32 EstimateCost() override { return cost + (extended ? extensionCost : 0); }
    void GetPathCells(std::vector<VYRNetworkCell>& out) const override
    {
        // A path set by a test replaces the solved one, which lets the drag direction be checked
        // without a drag.
        if (path.empty())
            cStagedPlacementTool::GetPathCells(out);
        else
            out = path;
    }
    void RunIntersectionQueries() override { ++queries; }

    std::vector<std::string> solves;
    bool extended = false;
    Uint32 extensionCost = 0;
    bool hasConnection = false;
    VYREdgeConnectionInfo connection;
    std::vector<VYRNetworkCell> path;
    int queries = 0;
};

// Takes the state of the straight-drag key from a field instead of the keyboard.
class cTestNetworkView : public cVYRNetworkView
{
public:
    bool IsStraightDragKeyDown() const override { return shift; }
    bool shift = false;
};

class cNetworkViewTest : public cPlacementToolTest
{
protected:
    void SetUp() override
    {
        cPlacementToolTest::SetUp();
        // The neighbours have to be in place before the subsystems are cached, or the cache could
        // not pick them up.
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
        CacheCitySubsystems();
        frameWork.AddSystemService(sounds);
        tool = new cViewedTool(kVYRNetworkRoad);
        tool->Init();
        view = new cTestNetworkView();
        view->Init(tool, kVYRNetworkRoad);
        view->SetView(&cityView);
        budget.funds = 1000;
    }
    void TearDown() override
    {
        // Taken down in reverse of SetUp: the view goes before the tool it was given, and the base
        // fixture last.
        view->Shutdown();
        view = nullptr;
        tool->Shutdown();
        tool = nullptr;
        frameWork.RemoveSystemService(sounds);
        cPlacementToolTest::TearDown();
    }
    // Screen position of the middle of a cell.
    static Sint32 At(Sint32 cell) { return cell * 16 + 8; }
    std::vector<std::string> Solves()
    {
        // The swap empties the tool's log as it returns it, so a bare call to Solves() just
        // discards what came before.
        std::vector<std::string> out;
        out.swap(tool->solves);
        return out;
    }
    // The sounds played since the last call; any other command shows as its id.
    std::vector<Uint32> Sounds()
    {
        std::vector<Uint32> out;
        // A plain play has 1 as its first word and zeros in words 2 to 4, and is reported by the
        // sound id in word 1. Reporting anything else by its first word makes an unexpected
        // command fail the comparison.
        for (const auto& command : sounds->commands)
            out.push_back(command[0] == 1 && command[2] == 0 && command[3] == 0 && command[4] == 0
                              ? command[1]
                              : command[0]);
        sounds->commands.clear();
        return out;
    }

    cKWRefPtr<cSoundCommandsStandIn> sounds{new cSoundCommandsStandIn()};
    cTestCityView cityView;
    cTestNeighbors neighbours;
    cKWRefPtr<cViewedTool> tool;
    cKWRefPtr<cTestNetworkView> view;
};

TEST_F(cNetworkViewTest, ResolvesOncePerCellCrossed)
{
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    EXPECT_TRUE(view->IsDragging());
    EXPECT_EQ(Solves(), std::vector<std::string>{"preview"});
    // Cell 5 covers 80 to 95 on each axis. The press was at 88, and 91 and 84 are still inside, so
    // nothing is solved again.
    EXPECT_TRUE(view->OnMouseMove(At(5) + 3, At(5) - 4, 0));
    EXPECT_TRUE(Solves().empty());
    EXPECT_TRUE(view->OnMouseMove(At(6), At(5), 0));
    EXPECT_TRUE(view->OnMouseMove(At(8), At(5), 0));
    // The jump from cell 6 to cell 8 costs one solve, not one for each cell passed over.
    EXPECT_EQ(Solves().size(), 2u);
    // The drag keeps just its start and its current end, while the tool's path fills in the four
    // cells from 5 to 8.
    ASSERT_EQ(view->GetDragPoints().size(), 2u);
    EXPECT_EQ(view->GetDragPoints().back().x, 8);
    std::vector<VYRNetworkCell> cells;
    tool->GetPathCells(cells);
    EXPECT_EQ(cells.size(), 4u);
}

TEST_F(cNetworkViewTest, PickedHeightStaysWithinTheLimitOfTheStart)
{
    // The drag starts at height 0 and the limit is 50 either way. A pick at 80 is replaced by one
    // on the plane at 50, -70 by one at -50, and 49 is used as it is, with no plane asked for.
    struct sCase
    {
        Float32 picked;
        bool picks;
        std::vector<Float32> planes;
    } cases[] = {
        {80.0f, true, {50.0f}},
        {-70.0f, true, {-50.0f}},
        {49.0f, true, {}},
        // A missed pick during a drag falls back to the start height.
        {0.0f, false, {0.0f}},
    };
    Sint32 cell = 6;
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    for (const sCase& c : cases)
    {
        cityView.planes.clear();
        cityView.height = c.picked;
        cityView.picks = c.picks;
        // Every case moves on to a fresh cell, because a move within the same cell would not
        // solve.
        EXPECT_TRUE(view->OnMouseMove(At(cell++), At(5), 0));
        EXPECT_EQ(cityView.planes, c.planes);
    }
    // One solve for the button down and one for each move; the missed pick solves as well.
    EXPECT_EQ(Solves().size(), 1u + std::size(cases));
}

TEST_F(cNetworkViewTest, MissedPickAtButtonDownStartsNoDrag)
{
    cityView.picks = false;
    // The press counts as handled although no drag begins; the move after it does not.
    EXPECT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(view->OnMouseMove(At(6), At(5), 0));
    EXPECT_TRUE(Solves().empty());
}

TEST_F(cNetworkViewTest, ShiftAtButtonDownKeepsTheWholeDragStraight)
{
    view->shift = true;
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    // The key is let go before the move, so a straight result can only come from the state read at
    // button down.
    view->shift = false;
    view->OnMouseMove(At(10), At(7), 0);
    EXPECT_FALSE(view->GetAllowDiagonal());
    EXPECT_EQ(Solves(), (std::vector<std::string>{"preview straight", "preview straight"}));
    // With diagonals this drag would snap onto its row; without, it keeps its staircase.
    EXPECT_EQ(view->GetDragPoints().back().x, 10);
    EXPECT_EQ(view->GetDragPoints().back().z, 7);
}

TEST_F(cNetworkViewTest, FailedPlanShowsItsTextAndIsRefusedOnRelease)
{
    // Makes the plan fail at every solve of this test.
    tool->blocked = 0;
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    view->OnMouseMove(At(8), At(5), 0);
    EXPECT_EQ(cityView.pointerId, cVYRNetworkView::kPointerTextId);
    EXPECT_EQ(cityView.pointerText, "## Missing failure reason string ##");
    EXPECT_STREQ(view->GetFailureText().ToChar(), "## Missing failure reason string ##");
    EXPECT_FALSE(cityView.costDisplay);
    EXPECT_EQ(tool->GetSolvedCount(), 0u);
    Solves();
    EXPECT_TRUE(view->OnMouseUp(At(8), At(5), 0));
    // The release is handled without another solve: a plan that failed in its preview is neither
    // tried again nor committed.
    EXPECT_TRUE(Solves().empty());
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(cityView.pointerText.empty());
    EXPECT_EQ(tool->queries, 0);
}

constexpr Uint32 kDragSound = 0x495a6c6e;
constexpr Uint32 kBlockedSound = 0x495a6d86;

TEST_F(cNetworkViewTest, AFailedPlanSoundsBlockedAtEveryCellAndRefusedOnRelease)
{
    tool->blocked = 0;
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    // Button down first plays the drag sound for the start, then the sound for the outcome of the
    // first solve. A move plays the outcome alone.
    EXPECT_EQ(Sounds(), (std::vector<Uint32>{kDragSound, kBlockedSound}));
    view->OnMouseMove(At(5) + 2, At(5), 0);
    EXPECT_TRUE(Sounds().empty()) << "still the same cell";
    view->OnMouseMove(At(8), At(5), 0);
    EXPECT_EQ(Sounds(), std::vector<Uint32>{kBlockedSound});
    view->OnMouseUp(At(8), At(5), 0);
    // The release has a refusal sound of its own, different from the one heard at each blocked
    // cell.
    EXPECT_EQ(Sounds(), std::vector<Uint32>{0xaa62c9d5});
}

TEST_F(cNetworkViewTest, ABuiltPathSoundsItsNetworkType)
{
    struct sCase
    {
        Uint32 type;
        Uint32 built;
    } cases[] = {
        {kVYRNetworkRoad, 0x6a5ec1d8},   {kVYRNetworkGroundHighway, 0x6a5ec1d8},
        {kVYRNetworkRail, 0x6a5ec1ae},   {kVYRNetworkMonorail, 0x6a5ec1ae},
        {kVYRNetworkPipe, 0x8a5ec185},   {kVYRNetworkPowerLine, 0x0a5ec4f2},
        {kVYRNetworkSubway, 0x0a5ec22a},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The type is fixed in Init, so each case needs its own view. The tool stays the road tool
        // throughout, which shows that the sound follows the view's type.
        cKWRefPtr<cTestNetworkView> typed(new cTestNetworkView());
        typed->Init(tool, c.type);
        typed->SetView(&cityView);
        ASSERT_TRUE(typed->OnMouseDown(At(5), At(5), 0));
        typed->OnMouseMove(At(8), At(5), 0);
        // Two come from the button down, one for the start and one for the solve that worked, and
        // the third from the move.
        EXPECT_EQ(Sounds(), (std::vector<Uint32>{kDragSound, kDragSound, kDragSound}));
        EXPECT_TRUE(typed->OnMouseUp(At(8), At(5), 0));
        EXPECT_EQ(Sounds(), std::vector<Uint32>{c.built});
        typed->Shutdown();
    }
}

TEST_F(cNetworkViewTest, APathTheCityCannotPayForIsNotSoundedAsBuilt)
{
    budget.funds = 10;
    tool->cost = 500;
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    // Discards the sounds of the button down, so that only the release is judged.
    Sounds();
    EXPECT_TRUE(view->OnMouseUp(At(5), At(5), 0));
    // Nothing is played at all, not even the refusal sound that a failed plan gets.
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(cNetworkViewTest, ReleaseBuildsOnlyWhatTheCityCanPay)
{
    // Funds equal to the cost are enough: 500 pays for 500 and leaves 0. At 499 the release stops
    // before any solve, hides the cost and runs no intersection queries. A paid release first
    // previews with the extension, to look for a neighbour connection, and then commits.
    struct sCase
    {
        Sint64 funds;
        std::vector<std::string> solves;
        bool costDisplay;
        int queries;
        Sint64 fundsAfter;
    } cases[] = {
        {1000, {"preview+extension", "commit"}, true, 1, 500},
        {500, {"preview+extension", "commit"}, true, 1, 0},
        {499, {}, false, 0, 499},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.funds);
        budget.funds = c.funds;
        tool->cost = 500;
        tool->queries = 0;
        ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
        view->OnMouseMove(At(8), At(5), 0);
        // The drag shows the price whether or not the city can pay it.
        EXPECT_EQ(cityView.shownCost, 500);
        Solves();
        EXPECT_TRUE(view->OnMouseUp(At(8), At(5), 0));
        EXPECT_EQ(Solves(), c.solves);
        EXPECT_EQ(cityView.costDisplay, c.costDisplay);
        EXPECT_EQ(tool->queries, c.queries);
        EXPECT_FALSE(view->IsDragging());
        // What is built is paid for; what the city cannot pay for costs nothing.
        EXPECT_EQ(budget.funds, c.fundsAfter);
    }
}

// The player is asked before the city pays: Yes builds the extension past the edge and pays for
// it, No builds and pays for the path without it, and a path that cannot be paid for asks
// nothing.
TEST_F(cNetworkViewTest, AcceptedNeighbourConnectionBuildsWithTheExtension)
{
    // The path costs 200 and the extension 100 more. Yes leaves 1000 - 300 = 700. No needs a
    // second preview without the extension, so that the plan and its price fall back to 200,
    // leaving 800. With 199 the plain path is already too dear, so the release neither solves nor
    // asks.
    struct sCase
    {
        bool hasConnection, accept;
        Sint64 funds;
        std::vector<std::string> solves;
        Sint64 fundsAfter;
    } cases[] = {
        {true, true, 1000, {"preview+extension", "commit+extension"}, 700},
        {true, false, 1000, {"preview+extension", "preview", "commit"}, 800},
        {false, true, 1000, {"preview+extension", "commit"}, 800},
        {true, true, 199, {}, 199},
    };
    for (const sCase& c : cases)
    {
        budget.funds = c.funds;
        tool->cost = 200;
        tool->extensionCost = 100;
        tool->hasConnection = c.hasConnection;
        // Cell x -1, z 7, then kind 3 and flag 1; the question puts the kind first, as the
        // expected {3, -1, 7, 1} shows.
        tool->connection = {-1, 7, 3, 1};
        neighbours.accept = c.accept;
        neighbours.asked.clear();
        ASSERT_TRUE(view->OnMouseDown(At(0), At(7), 0));
        view->OnMouseMove(At(3), At(7), 0);
        Solves();
        tool->extended = false;
        view->OnMouseUp(At(3), At(7), 0);
        EXPECT_EQ(Solves(), c.solves);
        EXPECT_EQ(budget.funds, c.fundsAfter);
        if (c.hasConnection && c.funds >= 200)
            EXPECT_EQ(neighbours.asked,
                      (std::vector<std::vector<Uint32>>{{3, static_cast<Uint32>(-1), 7, 1}}));
        else
            EXPECT_TRUE(neighbours.asked.empty());
    }
}

TEST_F(cNetworkViewTest, DragDirectionReadsTheLastCellsOfThePath)
{
    // Directions count eighths of a turn from -z through +x: 0 is -z, 2 is +x, 3 is +x+z, 5 is
    // -x+z and 6 is -x. Just the last three cells matter, so the leading {1, 1} changes nothing.
    // Fewer than three cells, or a path that doubles back onto its cell, gives -1.
    struct sCase
    {
        std::vector<VYRNetworkCell> path;
        Sint32 direction;
    } cases[] = {
        {{{5, 5}, {6, 5}, {7, 5}}, 2},         {{{5, 5}, {5, 4}, {5, 3}}, 0},
        {{{5, 5}, {4, 6}, {3, 7}}, 5},         {{{5, 5}, {6, 6}, {7, 7}}, 3},
        {{{1, 1}, {5, 5}, {4, 5}, {3, 5}}, 6}, {{{5, 5}, {6, 5}}, -1},
        {{{5, 5}, {6, 5}, {5, 5}}, -1},
    };
    for (const sCase& c : cases)
    {
        tool->path = c.path;
        EXPECT_EQ(view->GetDragDirection(), c.direction);
    }
}

TEST_F(cNetworkViewTest, NewViewCancelsTheDrag)
{
    ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    // Setting a view cancels the drag even when it is the same view as before, and the release
    // that follows is no longer handled.
    view->SetView(&cityView);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_FALSE(view->OnMouseUp(At(5), At(5), 0));
    EXPECT_FALSE(cityView.costDisplay);
}

TEST_F(cNetworkViewTest, ADragHoldsBackTheCitysDialogsUntilItEnds)
{
    // Another holder's lock shows that every drag takes back only its own.
    testCity->PushModalLock();
    // The lambda has to return void, since ASSERT_TRUE leaves it with a plain return.
    const auto drag = [&]()
    {
        ASSERT_TRUE(view->OnMouseDown(At(5), At(5), 0));
        // One lock belongs to the other holder and one to the drag.
        EXPECT_EQ(testCity->GetModalLockCount(), 2u);
        view->OnMouseMove(At(8), At(5), 0);
    };
    drag();
    EXPECT_TRUE(view->OnMouseUp(At(8), At(5), 0));
    EXPECT_EQ(testCity->GetModalLockCount(), 1u) << "built";

    // A drag may begin without money and takes its lock all the same; the unpaid release has to
    // give it back.
    budget.funds = 0;
    drag();
    EXPECT_TRUE(view->OnMouseUp(At(8), At(5), 0));
    EXPECT_EQ(testCity->GetModalLockCount(), 1u) << "too dear";

    budget.funds = 1000;
    drag();
    view->SetView(&cityView);
    EXPECT_EQ(testCity->GetModalLockCount(), 1u) << "cancelled";
    // The cancel has already returned the drag's lock. A second pop here would take the other
    // holder's and leave 0.
    EXPECT_FALSE(view->OnMouseUp(At(8), At(5), 0));
    EXPECT_EQ(testCity->GetModalLockCount(), 1u) << "the release after the cancel";

    tool->blocked = 0;
    drag();
    EXPECT_TRUE(view->OnMouseUp(At(8), At(5), 0));
    EXPECT_EQ(testCity->GetModalLockCount(), 1u) << "refused";

    // A missed pick is handled but begins no drag, so it must not take a lock that no release
    // would return.
    cityView.picks = false;
    EXPECT_TRUE(view->OnMouseDown(At(5), At(5), 0));
    EXPECT_EQ(testCity->GetModalLockCount(), 1u) << "no drag began";
    testCity->PopModalLock();
}

TEST_F(cNetworkViewTest, ToolMakesItsViewWithOneReference)
{
    cIVYRNetworkView* made = nullptr;
    ASSERT_TRUE(tool->CreateNetworkView(&made));
    ASSERT_NE(made, nullptr);
    void* out = nullptr;
    EXPECT_TRUE(made->QueryInterface(kVYRNetworkViewIID, &out));
    // The query added a second reference, so this leaves the one handed out by CreateNetworkView.
    // The last Release reaching 0 shows that the tool keeps none for itself.
    EXPECT_EQ(made->Release(), 1u);
    Uint32 a = 0, b = 0;
    // The new view answers these calls before a city view has been set.
    made->GetExtents(a, b);
    EXPECT_EQ(a, 1u);
    EXPECT_FALSE(made->IsDragging());
    EXPECT_EQ(made->Release(), 0u);
}

} // namespace
