/*
 * Runs the dispatch tool against the fixture's dispatch manager and checks its cursors, tool tips,
 * pylons and camera requests. A press on open ground sends a unit; a press on a pylon picks it up,
 * moves carry it, and the next press drops it at a new target or calls the unit home. Two quick
 * presses or a shift press make the camera follow the unit instead. Much of the news travels by
 * queued messages, so a test runs the queue before it reads a tool tip or a posted message that
 * depends on them.
 */
#include "advisors/cIVYRMyPell.h"
#include "city/cIVYRPylonOccupant.h"
#include "city/cVYRPylonOccupant.h"
#include "gameui/tools/cVYRDispatchTool.h"
#include "gameui/tools/cVYRViewScrollDragControl.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/simulation/DispatchFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Dispatch = cVYRDispatchTool;
constexpr Uint32 kPlanes = kVYRDispatchTypeFirePlane;

// The vehicles the camera is asked to follow.
class cFollowedVehicles final : public cTestAutomataManager
{
public:
    // Null is recorded as well: picking up a pylon makes the tool ask for no vehicle, and the
    // tests check that this request comes before the next one.
    void SetFollowedAutomaton(cIVYRAutomaton* automaton) override { followed.push_back(automaton); }
    std::vector<cIVYRAutomaton*> followed;
};

// The pick and follow messages the tool posts, with their pylons.
class cDispatchPosts final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The fixture holds this target by value, so the count is a fixed 1 and no Release() may
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Only the type and the object in slot 2 are kept. The object is a bare pointer, meant for
        // comparing with a pylon.
        seen.push_back({message->GetType(), message->GetObject(2)});
        return true;
    }
    std::vector<std::pair<Uint32, cIKWUnknown*>> seen;
};

// A plain control of a chosen id.
class cOtherControl final : public cVYRViewInputControl
{
public:
    // The tool tells controls apart by their id, so setting it is enough to pass for the scroll
    // control or for an unknown one.
    explicit cOtherControl(Uint32 id) { mControlId = id; }
};

// An object that answers the resident avatar's interface.
class cAvatarOwner final : public cIKWUnknown
{
public:
    // Answers a single interface id and refuses the rest. The pylon filter recognises the avatar
    // by this answer alone.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRMyPellIID)
            return false;
        *out = this;
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
};

class DispatchTool : public cDispatchTest
{
protected:
    void SetUp() override
    {
        cDispatchTest::SetUp();
        // The base SetUp() has made the city by now. The recording vehicle manager takes its slot
        // before a tool is started, so the tool's camera requests reach it.
        testCity->subsystems[kVYRSubsystemVehicleManager] = &vehicles;
        CacheCitySubsystems();
        resources = new cKWPersistResourceManager();
        frameWork.AddSystemService(resources);
        EXPECT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                               textFactory));
        EXPECT_TRUE(resources->AddSegment(texts));
        // The text is found by type, group and id. Tests that put another text under the same key
        // do so before Start(), so the new tool shows it.
        texts->Put({kKWTextResourceType, Dispatch::kTextGroup, Dispatch::kFreeUnitsFormat},
                   TextBytes("%d free"));
        for (Uint32 type : {kVYRMessageTypeDispatchActivate, kVYRMessageTypeDispatchFollow})
            messages->AddTarget(&posts, type);
        VYRSetCachedView3DWin(&view);
        // The home building has two units, the source of the "2 free" in the tests; a pylon
        // dropped at (40, 40) lands on it.
        home = &Station(2);
    }
    void TearDown() override
    {
        // The tool is shut down first, while the view, the messages and the texts it uses are
        // still in place.
        if (tool)
            tool->Shutdown();
        tool.Reset();
        VYRSetCachedView3DWin(nullptr);
        for (Uint32 type : {kVYRMessageTypeDispatchActivate, kVYRMessageTypeDispatchFollow})
            messages->RemoveTarget(&posts, type);
        resources->RemoveSegment(texts);
        frameWork.RemoveSystemService(resources);
        resources.Reset();
        testCity->subsystems[kVYRSubsystemVehicleManager] = nullptr;
        cDispatchTest::TearDown();
    }
    // The view's pointer is set before Init(). A tool from an earlier call has to be shut down by
    // the caller, as its reference is simply replaced.
    Dispatch& Start(Uint32 kind = kPlanes)
    {
        tool = new Dispatch(kind);
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    // The dispatch's pylon under the pointer.
    cIVYRPylonOccupant* PointAtDispatch(Uint32 id)
    {
        // From here on the view reports this pylon wherever the pointer is, so the tests can press
        // at (10, 10) although the pylon stands at 300. The pointer returned is bare and does not
        // keep the pylon alive.
        cVYRDispatchRecord record;
        EXPECT_TRUE(manager->GetDispatchInfo(id, record));
        view.pointed = record.pylon ? record.pylon->GetOccupant() : nullptr;
        return record.pylon.get();
    }
    static Float32 X(cIVYRPylonOccupant* pylon)
    {
        // World x, which in this view equals the pointer's x: a pylon carried to 500 is expected
        // at 500.0.
        Float32 at[3] = {};
        pylon->GetOccupant()->GetPosition(at);
        return at[0];
    }
    std::vector<std::pair<Uint32, cIKWUnknown*>> Posted()
    {
        // Emptied before the queue runs, so the result holds only what this run delivered. Called
        // without using the result, it throws away messages that are still waiting.
        posts.seen.clear();
        messages->ProcessQueue(100000);
        return posts.seen;
    }
    // A change of control as the view posts it: both controls held by the message.
    void Change(cVYRViewInputControl* leaving, cVYRViewInputControl* coming)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageChangeInputControl));
        message->SetDataPointer(1, leaving);
        message->SetDataPointer(2, coming);
        // The objects in slots 2 and 3 are what identify the two controls; the data pointers alone
        // must not be followed, as the forged message in a later test shows.
        message->SetObject(2, leaving);
        message->SetObject(3, coming);
        // Delivered straight to the tool and not through the queue, so the effect can be checked
        // as soon as this returns.
        tool->GetMessageTarget()->DoMessage(message);
    }

    cToolView view;
    cFollowedVehicles vehicles;
    cDispatchPosts posts;
    cTestOccupant* home = nullptr;
    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
    cKWRefPtr<cTestSegment> texts{new cTestSegment(1)};
    cKWRefPtr<Dispatch> tool;
};

TEST_F(DispatchTool, EachKindShowsItsCursorAndItsPylonsAndTheFreeUnitsFollowTheDispatches)
{
    // The kinds fall into three groups, each with one cursor. They are looked up without a tool,
    // before the first one is started.
    const struct
    {
        Uint32 kind;
        Uint32 cursor;
    } kinds[] = {{0, Dispatch::kPoliceCursor}, {6, Dispatch::kPoliceCursor},
                 {1, Dispatch::kFireCursor},   {5, Dispatch::kFireCursor},
                 {2, Dispatch::kOtherCursor},  {4, Dispatch::kOtherCursor}};
    for (const auto& k : kinds)
        EXPECT_EQ(Dispatch::CursorForKind(k.kind), k.cursor) << k.kind;

    Dispatch& planes = Start();
    EXPECT_EQ(planes.GetCursorID(), Dispatch::kFireCursor);
    EXPECT_EQ(manager->GetShownPylons().size(), 2u);
    EXPECT_EQ(view.tips[Dispatch::kToolTipId], "2 free");
    // A click on open ground sends a unit; the tooltip hears of it.
    EXPECT_TRUE(planes.OnMouseDown(300, 400, 0));
    EXPECT_EQ(manager->CountDispatches(kPlanes), 1u);
    // The manager counts the dispatch at once, but the tool tip learns of it by a message and says
    // "2 free" until the queue has run.
    messages->ProcessQueue(100000);
    EXPECT_EQ(view.tips[Dispatch::kToolTipId], "1 free");
    // Tab is the tool's; other keys are not.
    EXPECT_TRUE(planes.OnKeyDown(Dispatch::kKeyTab, 0));
    EXPECT_FALSE(planes.OnKeyDown('A', 0));
    tool->Shutdown();
    // Asked with count() because indexing the map would create the very entry that must be gone.
    EXPECT_EQ(view.tips.count(Dispatch::kToolTipId), 0u);
    EXPECT_TRUE(manager->GetShownPylons().empty());
}

// A click that sends no unit says why in the tool tip, which tells the free units again once the
// mouse rests where a unit may go: off the city there is no ground, and with both units out
// there is none to send.
TEST_F(DispatchTool, AClickThatSendsNoUnitSaysWhyInTheToolTip)
{
    // The refusal's code serves as the id of its text, in the same group as the free-unit text.
    texts->Put({kKWTextResourceType, Dispatch::kTextGroup, kVYRDispatchRefusedOffCity},
               TextBytes("no ground"));
    texts->Put({kKWTextResourceType, Dispatch::kTextGroup, kVYRDispatchRefusedAllOut},
               TextBytes("all out"));
    Dispatch& planes = Start();
    EXPECT_FALSE(planes.OnMouseDown(-5, 40, 0));
    EXPECT_EQ(view.tips[Dispatch::kToolTipId], "no ground");
    EXPECT_EQ(manager->CountDispatches(kPlanes), 0u);
    // A move over ground where a unit may go is enough to replace the refusal; the count is still
    // 2 because nothing was sent.
    planes.OnMouseMove(300, 400, 0);
    EXPECT_EQ(view.tips[Dispatch::kToolTipId], "2 free");

    // Clicks far enough apart not to be a double click.
    for (const Sint32 x : {300, 310})
    {
        planes.ClickTimer().Reset();
        EXPECT_TRUE(planes.OnMouseDown(x, 400, 0));
    }
    messages->ProcessQueue(100000);
    planes.ClickTimer().Reset();
    // The ground is as good here as at 300 and 310, so the refusal can only come from both units
    // being out. The count of dispatches stays at 2.
    EXPECT_FALSE(planes.OnMouseDown(320, 400, 0));
    EXPECT_EQ(view.tips[Dispatch::kToolTipId], "all out");
    EXPECT_EQ(manager->CountDispatches(kPlanes), 2u);
}

TEST_F(DispatchTool, APickedPylonFollowsTheMouseAndIsDroppedAnewOrCalledHome)
{
    const struct
    {
        const char* name;
        Sint32 dropX, dropY;
        // The number of dispatches left after the drop. With 0 the unit was called back, and the
        // target in the next field is not looked at.
        Uint32 dispatches;
        Float32 targetX;
    } drops[] = {
        {"dropped elsewhere, the unit goes there", 500, 420, 1, 500},
        {"dropped on its home building, the unit is called back", 40, 40, 0, 0},
    };
    for (const auto& d : drops)
    {
        SCOPED_TRACE(d.name);
        Dispatch& planes = Start();
        const Uint32 id = manager->Dispatch(kPlanes, 300, 300);
        cIVYRPylonOccupant* pylon = PointAtDispatch(id);
        // Discards what the dispatch itself has queued, so that the next call finds only the
        // message of the pick.
        Posted();
        view.tips.clear();
        planes.OnMouseMove(10, 10, 0);
        EXPECT_EQ(planes.GetHoveredPylon(), pylon);
        EXPECT_EQ(pylon->GetState(), Dispatch::kPylonHovered);
        EXPECT_TRUE(planes.OnMouseDown(10, 10, 0));
        EXPECT_EQ(manager->GetSelectedPylon(), pylon);
        EXPECT_EQ(Posted(), (std::vector<std::pair<Uint32, cIKWUnknown*>>{
                                {kVYRMessageTypeDispatchActivate, pylon}}));
        // Picking up a pylon also takes the camera off any vehicle it was following, which shows
        // as one request for null.
        EXPECT_EQ(vehicles.followed, std::vector<cIVYRAutomaton*>{nullptr});
        // Without this the view would go on reporting the pylon under the pointer instead of the
        // ground it is carried over.
        view.pointed = nullptr;
        // Past the double-click time, the pylon follows; with the control key it stays.
        planes.ClickTimer().Reset();
        planes.OnMouseMove(200, 200, Dispatch::kFlagControl);
        // With the control key down the spot is marked invalid and the pylon waits at 300; the
        // next move without the key carries it to the pointer.
        EXPECT_EQ(pylon->GetKind(), Dispatch::kSpotInvalid);
        EXPECT_EQ(X(pylon), 300.0f);
        planes.OnMouseMove(d.dropX, d.dropY, 0);
        EXPECT_EQ(pylon->GetKind(), Dispatch::kSpotValid);
        EXPECT_EQ(X(pylon), Float32(d.dropX));
        // The press that drops answers false, while the one that picks up answers true.
        EXPECT_FALSE(planes.OnMouseDown(d.dropX, d.dropY, 0));
        EXPECT_EQ(manager->GetSelectedPylon(), nullptr);
        EXPECT_EQ(manager->CountDispatches(kPlanes), d.dispatches);
        if (d.dispatches)
        {
            cVYRDispatchRecord record;
            // The old id is still good: a drop elsewhere sends the same unit to a new target and
            // starts no second dispatch.
            ASSERT_TRUE(manager->GetDispatchInfo(id, record));
            EXPECT_EQ(record.target[0], d.targetX);
        }
        tool->Shutdown();
        tool.Reset();
        // The manager and the list of followed vehicles outlast the tool, so both are emptied to
        // give the next case two free units and a fresh record.
        manager->EndAllDispatches();
        vehicles.followed.clear();
    }
}

TEST_F(DispatchTool, ADoubleClickOrAShiftClickFollowsTheUnitWithTheCamera)
{
    Dispatch& planes = Start();
    const Uint32 id = manager->Dispatch(kPlanes, 300, 300);
    cIVYRPylonOccupant* pylon = PointAtDispatch(id);
    cIVYRAutomaton* plane = manager->GetAutomatonForPylon(pylon);
    ASSERT_NE(plane, nullptr);
    Posted();
    // A shift click follows and leaves the pylon where it is.
    EXPECT_TRUE(planes.OnMouseDown(10, 10, Dispatch::kFlagShift));
    // A plain press would have selected the pylon here.
    EXPECT_EQ(manager->GetSelectedPylon(), nullptr);
    EXPECT_EQ(vehicles.followed, std::vector<cIVYRAutomaton*>{plane});
    EXPECT_EQ(Posted(), (std::vector<std::pair<Uint32, cIKWUnknown*>>{
                            {kVYRMessageTypeDispatchFollow, pylon}}));
    // Two presses in a row: the first picks the pylon up, the second follows its unit.
    planes.ClickTimer().Reset();
    // The earlier request is dropped, so the list compared below holds only those of the two
    // presses.
    vehicles.followed.clear();
    EXPECT_TRUE(planes.OnMouseDown(10, 10, 0));
    EXPECT_EQ(manager->GetSelectedPylon(), pylon);
    EXPECT_TRUE(planes.OnMouseDown(10, 10, 0));
    EXPECT_EQ(manager->GetSelectedPylon(), nullptr);
    // The null comes from the first press, which picks the pylon up, and the plane from the
    // second, which lets it go and follows its unit.
    EXPECT_EQ(vehicles.followed, (std::vector<cIVYRAutomaton*>{nullptr, plane}));
    // A third press starts a new interval: it picks the pylon up again.
    EXPECT_TRUE(planes.OnMouseDown(10, 10, 0));
    EXPECT_EQ(manager->GetSelectedPylon(), pylon);
}

TEST_F(DispatchTool, LosingTheInputPutsTheHeldPylonBackButOnlyTheViewsRecordCounts)
{
    Dispatch& planes = Start();
    const Uint32 id = manager->Dispatch(kPlanes, 300, 300);
    cIVYRPylonOccupant* pylon = PointAtDispatch(id);
    planes.OnMouseDown(10, 10, 0);
    view.pointed = nullptr;
    planes.ClickTimer().Reset();
    // Carries the pylon away from 300, so that putting it back can be told from leaving it where
    // it was.
    planes.OnMouseMove(450, 450, 0);
    ASSERT_EQ(X(pylon), 450.0f);
    const cKWRefPtr<cOtherControl> scroll(new cOtherControl(Dispatch::kScrollDragControlId));
    const cKWRefPtr<cOtherControl> other(new cOtherControl(0x1234));

    // Bare data words name no control, whatever they hold.
    cKWRefPtr<cKWMessage> forged(new cKWMessage(kVYRMessageChangeInputControl));
    forged->SetDataPointer(1, tool.get());
    // This word points to no control, so treating it as a pointer would read invalid memory.
    forged->SetData(2, 0xdeadbeef);
    // The message is answered true and yet has no effect: the pylon is still held when the scroll
    // control comes next.
    EXPECT_TRUE(tool->GetMessageTarget()->DoMessage(forged));
    // The right-drag scroll keeps the pylon held.
    Change(tool.get(), scroll.get());
    EXPECT_EQ(manager->GetSelectedPylon(), pylon);
    EXPECT_TRUE(planes.IsActive());
    // Another control takes it back where it was picked up.
    view.tips[Dispatch::kToolTipId] = "shown";
    // An unknown control ends the tool's turn. The pylon is put back at 300, where it was picked
    // up, and the tool tip entry planted just above must disappear.
    Change(tool.get(), other.get());
    EXPECT_FALSE(planes.IsActive());
    EXPECT_EQ(manager->GetSelectedPylon(), nullptr);
    EXPECT_EQ(X(pylon), 300.0f);
    EXPECT_EQ(view.tips.count(Dispatch::kToolTipId), 0u);
    // Coming back shows the tooltip again.
    Change(other.get(), tool.get());
    EXPECT_TRUE(planes.IsActive());
    // One unit is still out, since putting the pylon back does not end its dispatch.
    EXPECT_EQ(view.tips[Dispatch::kToolTipId], "1 free");
}

TEST_F(DispatchTool, OnlyMovablePylonsOfADispatchArePicked)
{
    cVYRDispatchPylonFilter filter;
    const cKWRefPtr<cTestOccupant> building(new cTestOccupant(0, 0, 16, 16));
    building->SetType(kVYROccupantTypeBuilding);
    cAvatarOwner avatar;
    const cKWRefPtr<cTestOccupant> plainOwner(new cTestOccupant(0, 0, 16, 16));
    const struct
    {
        const char* name;
        bool target;
        bool fixed;
        // Having an owner does not rule a pylon out; only an owner that answers the avatar's
        // interface does.
        cIKWUnknown* owner;
        bool picked;
    } cases[] = {
        {"a dispatch's pylon", true, false, nullptr, true},
        {"one with another owner", true, false, static_cast<cIVYROccupant*>(plainOwner.get()),
         true},
        {"a pylon without a home building", false, false, nullptr, false},
        {"a fixed pylon", true, true, nullptr, false},
        {"the resident avatar's", true, false, &avatar, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRPylonOccupant> pylon(new cVYRPylonOccupant());
        pylon->Init();
        // The target stands for the home building. A pylon that has none does not belong to a
        // dispatch and must not be picked.
        if (c.target)
            pylon->SetTarget(building.get());
        pylon->SetExcluded(c.fixed);
        pylon->SetOwner(c.owner);
        EXPECT_EQ(filter.IsOccupantIncluded(pylon->GetOccupant()), c.picked);
        // Owner and target are detached before the pylon is shut down, so it does not go away
        // still pointing at objects that belong to the test.
        pylon->SetOwner(nullptr);
        pylon->SetTarget(nullptr);
        pylon->Shutdown();
    }
    // An occupant that is no pylon at all must be refused too, even the building that served as
    // home.
    EXPECT_FALSE(filter.IsOccupantIncluded(building.get()));
}

} // namespace

namespace
{

// The free-unit text is data: its first integer conversion takes the count and nothing in it is
// ever read as a format of its own.
TEST_F(DispatchTool, TheFreeUnitTextIsFilledInButNeverUsedAsAFormat)
{
    // Only the first integer conversion is filled in. In "%5u and %d" the %5u takes the 2, its
    // width is ignored and the %d stays as text. "%s" and "%n" are copied as they stand, "%%"
    // becomes a single sign, and a lone sign at the end is kept.
    const struct
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"%d free", "2 free"},      {"%s %n %d", "%s %n 2"},    {"100%% of %i", "100% of 2"},
        {"%5u and %d", "2 and %d"}, {"no number", "no number"}, {"trailing %", "trailing %"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Replaces the text that SetUp() put under the same key. It has to be there before
        // Start(), because the tool tip is checked straight after it.
        texts->Put({kKWTextResourceType, Dispatch::kTextGroup, Dispatch::kFreeUnitsFormat},
                   TextBytes(c.text));
        Start();
        EXPECT_EQ(view.tips[Dispatch::kToolTipId], c.shown);
        tool->Shutdown();
        tool.Reset();
    }
}

} // namespace
