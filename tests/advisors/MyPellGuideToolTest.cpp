#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "advisors/avatars/dispatch/cIVYRMyPellDispatch.h"
#include "advisors/avatars/tools/VYRMyPellTools.h"
#include "advisors/avatars/tools/cVYRMyPellGuideFilter.h"
#include "advisors/avatars/tools/cVYRMyPellGuideTool.h"
#include "advisors/avatars/tools/cVYRMyPellMoveInTool.h"
#include "city/VYRViewMessages.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRPylonOccupant.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellToolsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps the follow-the-avatar requests as (data word 1, avatar).
class cFollowRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The recorder is a plain member of the fixture, so it keeps no count and a Release must not
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Word 1 tells the requests apart: 0 comes with picking a pylon up, 1 with a double click.
        // The avatar is kept as a bare pointer without a reference.
        requests.push_back({message->GetData(1), message->GetObject(2)});
        return true;
    }
    std::vector<std::pair<Uint32, cIKWUnknown*>> requests;
};

Float32 _GuideX(cVYRPylonOccupant& pylon)
{
    Float32 position[3];
    pylon.GetPosition(position);
    return position[0];
}

class MyPellGuideToolTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        VYRSetCachedView3DWin(&view);
        messages->AddTarget(&follow, kVYRMessageMyPell_FollowWithCamera);
        // Two different offsets, so that x and y cannot be swapped unnoticed. With a pylon in
        // hand, a cursor x of 30 ends up as 30 + 3 = 33.
        view.pickOffset[0] = 3;
        view.pickOffset[1] = 4;
    }
    void TearDown() override
    {
        // The current tool is a global that would reach into the next test, so it is reset before
        // the view lets its controls go.
        VYRSetCurrentMyPellTool(nullptr);
        view.Clear();
        // The recorder dies with the fixture and ignores reference counts, so the server has to
        // forget it here or it would keep a dangling pointer.
        messages->RemoveTarget(&follow, kVYRMessageMyPell_FollowWithCamera);
        VYRSetCachedView3DWin(nullptr);
        cAdvisorFixture::TearDown();
    }
    cVYRMyPellGuideTool* Start()
    {
        // The second argument is left out, which makes the new tool the avatar tool as well. The
        // cast below is unchecked and relies on the tool just started being the view's current
        // control.
        EXPECT_TRUE(VYRStartMyPellGuideTool(&pell));
        return static_cast<cVYRMyPellGuideTool*>(view.GetCurrentInputControl());
    }
    // The follow requests posted since the last look.
    std::vector<Uint32> Follows()
    {
        // Requests are queued when posted, so the queue has to run before the recorder has
        // anything to show.
        messages->ProcessQueue(100);
        std::vector<Uint32> out;
        for (const auto& [data, object] : follow.requests)
            out.push_back(data);
        // Emptied on every call, so a later check sees just the requests that came after this one.
        follow.requests.clear();
        return out;
    }
    void Send(cVYRMyPellGuideTool* tool, cVYRViewInputControl* from, cVYRViewInputControl* to)
    {
        // Word 1 carries the control that was in charge and word 2 the one taking over. The
        // message goes straight to the tool, not through the server.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageChangeInputControl);
        message->SetDataPointer(1, from);
        message->SetDataPointer(2, to);
        EXPECT_TRUE(tool->AsTarget()->DoMessage(message.get()));
    }

    // Kept by the fixture, so that they outlive the tools that TearDown shuts down.
    cVYRPylonOccupant* Pylon(cToolPell& owner, Uint32 state, Float32 x, Float32 z)
    {
        cKWRefPtr<cVYRPylonOccupant> pylon(new cVYRPylonOccupant());
        pylon->SetState(state);
        // The cast picks the interface under which the owner is stored. The filter test stores a
        // building in the same place to see it refused.
        pylon->SetOwner(static_cast<cIVYRMyPellSubject*>(&owner));
        pylon->SetPosition(x, 0.0f, z);
        pylons.push_back(pylon);
        return pylon.get();
    }

    cToolViewStandIn view;
    cFollowRecorder follow;
    cToolPell pell;
    cToolPell other;
    // Members are destroyed in reverse order, so these go before the view does. It is the Clear in
    // TearDown that makes the tools let go of them in time.
    std::vector<cKWRefPtr<cVYRPylonOccupant>> pylons;

    // The avatar's own pylon at (5, 0, 6), under the cursor.
    cVYRPylonOccupant* OwnPylonUnderCursor()
    {
        cVYRPylonOccupant* pylon = Pylon(pell, 1, 5.0f, 6.0f);
        // Two separate links are needed: this one makes the pylon the avatar's own, the next makes
        // it what the view finds under the cursor.
        pell.pylon = pylon;
        view.under = pylon->GetOccupant();
        return pylon;
    }
};

TEST_F(MyPellGuideToolTest, StartsAsTheAvatarToolWithItsIdAndEscapeLeavesIt)
{
    cVYRMyPellGuideTool* tool = Start();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(VYRGetCurrentMyPellTool(), tool);
    EXPECT_EQ(view.modes, std::vector<Uint32>{2});
    EXPECT_EQ(tool->GetId(), cVYRMyPellGuideTool::kToolId);
    EXPECT_EQ(tool->GetCursorID(), cVYRMyPellGuideTool::kIdleCursor);
    // Escape is reported as not handled, and the stack keeps its one entry, so the tool does not
    // take itself off the view.
    EXPECT_FALSE(tool->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_EQ(view.stack.size(), 1u);

    // Opened for a look at the trip it leaves the avatar tool alone.
    EXPECT_TRUE(VYRStartMyPellGuideTool(&other, false));
    // With false as the second argument the new tool is stacked over the first, but the global
    // still names the first.
    EXPECT_EQ(view.stack.size(), 2u);
    EXPECT_EQ(VYRGetCurrentMyPellTool(), tool);
}

// A click on the pylon picks it up; the next one sets it down, or with a double click lets the
// camera follow the avatar.
TEST_F(MyPellGuideToolTest, ASecondClickWithin500MsIsADoubleClick)
{
    const struct
    {
        Uint32 gap;
        // The limit is exclusive: 499 still pairs the clicks, 500 does not.
        bool doubleClick;
    } cases[] = {{499, true}, {500, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gap);
        cVYRPylonOccupant* pylon = OwnPylonUnderCursor();
        // The avatar is shared by both rounds, so the first round's entries would otherwise spoil
        // the comparison at the end of the second.
        pell.pylonActive.clear();
        cVYRMyPellGuideTool* tool = Start();

        EXPECT_TRUE(tool->OnMouseDown(10, 20, 0));
        EXPECT_TRUE(pylon->IsExcluded());
        EXPECT_EQ(Follows(), std::vector<Uint32>{0});
        EXPECT_EQ(tool->GetPickOffsetX(), 3);
        EXPECT_EQ(tool->GetPickOffsetY(), 4);

        // Setting the count gives an exact gap without waiting for real time to pass.
        tool->ClickTimer().SetCount(c.gap);
        EXPECT_TRUE(tool->OnMouseDown(30, 40, 0));
        EXPECT_FALSE(pylon->IsExcluded());
        EXPECT_EQ(Follows(), c.doubleClick ? std::vector<Uint32>{1} : std::vector<Uint32>{});
        // A double click leaves the pylon at its old x of 5, while a plain second click sets it
        // down at 30 + 3 = 33 and posts no follow request.
        EXPECT_EQ(_GuideX(*pylon), c.doubleClick ? 5.0f : 33.0f);
        // Picking up switches the pylon off and setting down switches it on again, whichever kind
        // of click ends it.
        EXPECT_EQ(pell.pylonActive, (std::vector<bool>{false, true}));
        view.Clear();
        pell.pylon = nullptr;
    }
}

TEST_F(MyPellGuideToolTest, AThirdQuickClickStartsAFreshPair)
{
    cVYRPylonOccupant* pylon = OwnPylonUnderCursor();
    cVYRMyPellGuideTool* tool = Start();
    tool->OnMouseDown(10, 20, 0);
    tool->OnMouseDown(10, 20, 0);
    // No count is set between the clicks, so they fall within the limit and pair up: 0 for the
    // pick-up, 1 for the double click.
    EXPECT_EQ(Follows(), (std::vector<Uint32>{0, 1}));
    // The third picks the pylon up again as a first click; a fourth makes it a double click.
    tool->OnMouseDown(10, 20, 0);
    // Had the first pair left its time running, this click would count as another double click and
    // post 1 instead of 0.
    EXPECT_TRUE(pylon->IsExcluded());
    EXPECT_EQ(Follows(), std::vector<Uint32>{0});
    tool->OnMouseDown(10, 20, 0);
    EXPECT_EQ(Follows(), std::vector<Uint32>{1});
}

TEST_F(MyPellGuideToolTest, AnAvatarWithoutAPylonGetsOneWhereThereIsLand)
{
    const auto spare = Pylon(pell, 1, 0.0f, 0.0f);
    pell.spare = spare;
    cVYRMyPellGuideTool* tool = Start();
    EXPECT_TRUE(tool->OnMouseDown(-7, 9, 0));
    EXPECT_EQ(pell.pylonsMade, 1);
    // A negative x is not land in this view. The pylon was asked for, but it is neither moved nor
    // switched on, although the click itself counts as handled.
    EXPECT_EQ(_GuideX(*spare), 0.0f);
    EXPECT_TRUE(pell.pylonActive.empty());

    // Taken away again, so that the second click also starts with no pylon.
    pell.pylon = nullptr;
    EXPECT_TRUE(tool->OnMouseDown(7, 9, 0));
    EXPECT_EQ(pell.pylonsMade, 2);
    // The pick offset of 3 is not added here, because nothing was picked up by its edge: a click
    // at 7 gives 7.
    EXPECT_EQ(_GuideX(*spare), 7.0f);
    EXPECT_EQ(pell.pylonActive, std::vector<bool>{true});

    // Without a pylon of its own the click still selects another avatar under the cursor.
    pell.pylon = nullptr;
    const auto theirs = Pylon(other, 1, 1.0f, 1.0f);
    view.under = theirs->GetOccupant();
    // Past the 500 limit, so this click cannot be taken as the second half of a pair with the one
    // before.
    tool->ClickTimer().SetCount(600);
    EXPECT_TRUE(tool->OnMouseDown(1, 1, 0));
    // The count stays at 2: a pylon found under the cursor comes before asking for a new one.
    EXPECT_EQ(pell.pylonsMade, 2);
    EXPECT_EQ(tool->GetAvatar(), &other);
    // The avatar being left gets to check its pylon once, and the same click already picks up the
    // other avatar's.
    EXPECT_EQ(pell.pylonChecks, 1);
    EXPECT_TRUE(theirs->IsExcluded());
}

TEST_F(MyPellGuideToolTest, APickedUpPylonFollowsTheCursorOverLandAfterTheClickTime)
{
    cVYRPylonOccupant* pylon = OwnPylonUnderCursor();
    cVYRMyPellGuideTool* tool = Start();
    tool->OnMouseDown(10, 20, 0);
    ASSERT_TRUE(pylon->IsExcluded());

    // A move inside the click time is swallowed without effect, so a slight shake of the hand
    // between two clicks does not drag the pylon away.
    EXPECT_TRUE(tool->OnMouseMove(20, 30, 0));
    EXPECT_EQ(_GuideX(*pylon), 5.0f);
    tool->ClickTimer().SetCount(500);
    EXPECT_TRUE(tool->OnMouseMove(20, 30, 0));
    // At exactly 500 the pylon starts to follow: 20 + 3 = 23. The timer is stopped by then, so
    // later moves do not wait again.
    EXPECT_EQ(_GuideX(*pylon), 23.0f);
    EXPECT_EQ(pylon->GetKind(), cVYRMyPellGuideTool::kPylonModeOnLand);
    EXPECT_FALSE(tool->ClickTimer().IsRunning());
    EXPECT_TRUE(tool->OnMouseMove(-20, 30, 0));
    // Over ground that is not land the pylon stays at the last good place, and just its kind
    // changes to show the refusal.
    EXPECT_EQ(_GuideX(*pylon), 23.0f);
    EXPECT_EQ(pylon->GetKind(), cVYRMyPellGuideTool::kPylonModeBlocked);

    // Another control over the tool puts the pylon back where it was picked up.
    pylon->SetKind(7);
    cKWRefPtr<cVYRViewInputControl> keeper(new cVYRViewInputControl());
    // This id is the exception: a control carrying it may take over without the pylon being put
    // back or the view cursor changed.
    keeper->SetId(cVYRMyPellGuideTool::kKeepsStateControlId);
    Send(tool, tool, keeper.get());
    EXPECT_EQ(_GuideX(*pylon), 23.0f);
    EXPECT_EQ(view.viewCursor, 0u);
    cKWRefPtr<cVYRViewInputControl> another(new cVYRViewInputControl());
    Send(tool, tool, another.get());
    EXPECT_EQ(_GuideX(*pylon), 5.0f);
    EXPECT_EQ(pylon->GetKind(), 0u);
    EXPECT_EQ(view.viewCursor, cVYRMyPellGuideTool::kViewCursor);
}

TEST_F(MyPellGuideToolTest, HoveringHighlightsOnlyPylonsTheFilterTakes)
{
    const auto own = Pylon(pell, 1, 0.0f, 0.0f);
    pell.pylon = own;
    const auto theirs = Pylon(other, 1, 0.0f, 0.0f);
    const auto hidden = Pylon(other, kVYRPylonStateInactive, 0.0f, 0.0f);
    cVYRMyPellGuideTool* tool = Start();

    view.under = theirs->GetOccupant();
    EXPECT_TRUE(tool->OnMouseMove(1, 1, 0));
    EXPECT_EQ(theirs->GetState(), cVYRMyPellGuideTool::kPylonHighlighted);
    EXPECT_EQ(tool->GetHighlightedPylon(), theirs);

    view.under = own->GetOccupant();
    tool->OnMouseMove(1, 1, 0);
    // One pylon is highlighted at a time, so moving on to the next has to restore the state of the
    // former.
    EXPECT_EQ(theirs->GetState(), cVYRMyPellGuideTool::kPylonNormal);
    EXPECT_EQ(own->GetState(), cVYRMyPellGuideTool::kPylonHighlighted);

    view.under = hidden->GetOccupant();
    tool->OnMouseMove(1, 1, 0);
    EXPECT_EQ(own->GetState(), cVYRMyPellGuideTool::kPylonNormal);
    // The refused pylon must keep its inactive state. Highlighting it and restoring it afterwards
    // would make it normal, and so visible to the filter.
    EXPECT_EQ(hidden->GetState(), kVYRPylonStateInactive);
    EXPECT_EQ(tool->GetHighlightedPylon(), nullptr);

    pell.pylon = nullptr;
    // With no pylon of its own for the avatar, the move is reported as not handled.
    EXPECT_FALSE(tool->OnMouseMove(1, 1, 0));
}

TEST_F(MyPellGuideToolTest, FilterTakesTheShownPylonOfAnAvatarThatIsNotBeingPlaced)
{
    cKWRefPtr<cVYRMyPellGuideFilter> filter(new cVYRMyPellGuideFilter());
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    const auto shown = Pylon(pell, 1, 0.0f, 0.0f);
    const auto inactive = Pylon(pell, kVYRPylonStateInactive, 0.0f, 0.0f);
    const auto placed = Pylon(pell, 1, 0.0f, 0.0f);
    // The same mark the tool sets on a pylon in hand, which keeps that pylon from being picked
    // under its own cursor.
    placed->SetExcluded(true);
    const auto ownerless = Pylon(pell, 1, 0.0f, 0.0f);
    ownerless->SetOwner(nullptr);
    const auto building_owned = Pylon(pell, 1, 0.0f, 0.0f);
    // An owner is present but it is not an avatar, so a mere null check on the owner would not be
    // enough.
    building_owned->SetOwner(static_cast<cIVYRBuildingOccupant*>(building.get()));
    // The refused pylons differ from the shown one in a single respect, so a failure points at one
    // condition. The last two are no pylon at all and no occupant.
    const struct
    {
        cIVYROccupant* occupant;
        bool taken;
    } cases[] = {
        {shown->GetOccupant(), true},
        {inactive->GetOccupant(), false},
        {placed->GetOccupant(), false},
        {ownerless->GetOccupant(), false},
        {building_owned->GetOccupant(), false},
        {building->GetOccupant(), false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter->IsOccupantIncluded(c.occupant), c.taken);
}

TEST_F(MyPellGuideToolTest, TheToolLeavesTheViewWhenItsAvatarIsGone)
{
    cVYRMyPellGuideTool* tool = Start();
    cKWRefPtr<cKWMessage> changed = KWCreateMessage(kVYRMessageMyPells_MyPellsChanged);
    // The answer is false whether the tool stays or goes, so the view's count of popAlls has to
    // tell the two apart.
    EXPECT_FALSE(tool->AsTarget()->DoMessage(changed.get()));
    EXPECT_EQ(view.popAlls, 0);
    pell.active = false;
    EXPECT_FALSE(tool->AsTarget()->DoMessage(changed.get()));
    // The view's stack held the tool and Start gave back a bare pointer, so the tool is not
    // touched from here on.
    EXPECT_EQ(view.popAlls, 1);
    EXPECT_TRUE(view.stack.empty());
}

TEST_F(MyPellGuideToolTest, ShutdownPutsAPickedUpPylonBackAndLetsTheAvatarCheckIt)
{
    cVYRPylonOccupant* pylon = OwnPylonUnderCursor();
    cVYRMyPellGuideTool* tool = Start();
    tool->OnMouseDown(10, 20, 0);
    // Beyond the click time, as otherwise the move would be ignored and there would be nothing to
    // put back.
    tool->ClickTimer().SetCount(600);
    tool->OnMouseMove(20, 30, 0);
    ASSERT_EQ(_GuideX(*pylon), 23.0f);
    view.Clear();
    EXPECT_EQ(_GuideX(*pylon), 5.0f);
    EXPECT_FALSE(pylon->IsExcluded());
    EXPECT_EQ(pell.pylonChecks, 1);
    EXPECT_EQ(view.viewCursor, cVYRMyPellGuideTool::kViewCursor);
}
} // namespace

namespace
{
// The literals join into one chunk of script; the leading spaces keep the three assignments apart.
const char* const kToolPellScript =
    "game = {}"
    " advisors = { {id = 0x40, advice_type = 40, caption = 'Resident', name = 'Ann'} }"
    " advices = {}";

// Makes SetState callable from the tests, so that an avatar can be put into a state without living
// through a trip.
class cToolStartPell : public cVYRMyPell
{
public:
    using cVYRMyPell::SetState;
};

// The avatar opens and ends its tools on the city view.
class MyPellToolStartTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        // The script has to run before the system is made from it. A failed assertion leaves SetUp
        // at once, but TearDown still runs.
        ASSERT_TRUE(Run(kToolPellScript));
        MakeSystem();
        VYRSetCachedView3DWin(&view);
        pell = new cToolStartPell();
        ASSERT_TRUE(pell->Init(1));
    }
    void TearDown() override
    {
        VYRSetCurrentMyPellTool(nullptr);
        view.Clear();
        // Null if SetUp stopped before the avatar was made.
        if (pell)
            pell->Shutdown();
        pell = nullptr;
        VYRSetCachedView3DWin(nullptr);
        cAdvisorFixture::TearDown();
    }
    // Giving the avatar an identity is what opens the move-in tool.
    void Identify()
    {
        cPXString name("Ann");
        cPXString none;
        pell->SetIdentity(1, name, false, 3, none, 0, none);
    }
    void Debug(Uint32 type, Uint32 id)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData(1, id);
        // Handled even when the id belongs to another avatar, so the return value does not tell
        // whether a tool was ended.
        EXPECT_TRUE(pell->DoMessage(message.get()));
    }

    cToolViewStandIn view;
    cKWRefPtr<cToolStartPell> pell;
};

TEST_F(MyPellToolStartTest, ANewAvatarPicksItsFirstHomeWithTheMoveInTool)
{
    Identify();
    ASSERT_EQ(view.stack.size(), 1u);
    auto* tool = dynamic_cast<cVYRMyPellMoveInTool*>(view.stack.back().get());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(view.modes, std::vector<Uint32>{2});
    EXPECT_EQ(VYRGetCurrentMyPellTool(), tool);
    EXPECT_EQ(tool->GetAvatar(), static_cast<cIVYRMyPell*>(pell.get()));

    // A second identity ends the first tool before its own opens.
    Identify();
    // One pop and one entry left: the second tool replaces the first and is not stacked on it.
    EXPECT_EQ(view.pops, 1);
    EXPECT_EQ(view.stack.size(), 1u);
}

TEST_F(MyPellToolStartTest, TheDebugRequestsEndTheAvatarToolForThisAvatarOrAny)
{
    const struct
    {
        Uint32 type;
        bool ownId;
        Uint32 id;
        // An id of 0 addresses any avatar, 0x12345 is not this one and leaves the tool open, and
        // the avatar's own id ends it.
        bool ends;
    } cases[] = {
        {kVYRMessageMyPell_DebugPrintMyPellChangeJob, false, 0, true},
        {kVYRMessageMyPell_DebugPrintMyPellChangeHouse, false, 0, true},
        {kVYRMessageMyPell_DebugPrintMyPellChangeJob, false, 0x12345, false},
        {kVYRMessageMyPell_DebugPrintMyPellChangeHouse, true, 0, true},
    };
    for (const auto& c : cases)
    {
        Identify();
        Debug(c.type, c.ownId ? pell->GetAdvisorID() : c.id);
        EXPECT_EQ(view.stack.empty(), c.ends);
        EXPECT_EQ(VYRGetCurrentMyPellTool() == nullptr, c.ends);
        // Removes the tool that the third case leaves open, so the next round's check of the stack
        // starts from an empty view.
        view.Clear();
    }
}

TEST_F(MyPellToolStartTest, TheSimulatorEndsTheAvatarTool)
{
    Identify();
    cKWRefPtr<cVYRMyPellAgentSimulator> simulator(new cVYRMyPellAgentSimulator());
    // The simulator is not told about the avatar or its tool; it gets there through the global
    // current tool.
    simulator->EndAvatarTool();
    EXPECT_TRUE(view.stack.empty());
    EXPECT_EQ(VYRGetCurrentMyPellTool(), nullptr);
}

TEST_F(MyPellToolStartTest, TheGuideToolOfTheDebugRequestIsOnlyForAnAvatarThatIsThere)
{
    Debug(kVYRMessageMyPell_DebugPrintMyPellDispatch, 0);
    EXPECT_TRUE(view.stack.empty());
    pell->SetState(kMyPellStateAtHome);
    Debug(kVYRMessageMyPell_DebugPrintMyPellDispatch, 0);
    ASSERT_EQ(view.stack.size(), 1u);
    EXPECT_NE(dynamic_cast<cVYRMyPellGuideTool*>(view.stack.back().get()), nullptr);
    // The guide is opened just for a look, so it does not become the avatar tool.
    EXPECT_EQ(VYRGetCurrentMyPellTool(), nullptr);
}

TEST_F(MyPellToolStartTest, StartGuideToolMakesTheGuideTheAvatarToolUntilShutdown)
{
    EXPECT_TRUE(pell->StartGuideTool());
    ASSERT_EQ(view.stack.size(), 1u);
    auto* guide = dynamic_cast<cVYRMyPellGuideTool*>(view.stack.back().get());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->GetAvatar(), static_cast<cIVYRMyPellSubject*>(pell.get()));
    EXPECT_EQ(VYRGetCurrentMyPellTool(), guide);

    // Whatever is the view's control when the avatar's pylon is asked for becomes the avatar tool.
    cKWRefPtr<cVYRViewInputControl> other(new cVYRViewInputControl());
    // An ordinary control, not a tool for avatars, to show that asking for the pylon takes
    // whatever is on top.
    view.PushInputControl(other.get(), 1);
    pell->GetOrCreatePylon();
    EXPECT_EQ(VYRGetCurrentMyPellTool(), other.get());

    pell->Shutdown();
    EXPECT_EQ(VYRGetCurrentMyPellTool(), nullptr);
    // Shutdown forgets the avatar tool but pops nothing, so both controls stay on the stack.
    // TearDown shuts the avatar down once more, so a repeated call has to be harmless.
    EXPECT_EQ(view.stack.size(), 2u);
}
} // namespace
