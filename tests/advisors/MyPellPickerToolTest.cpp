#include "advisors/avatars/tools/VYRMyPellTools.h"
#include "advisors/avatars/tools/cVYRMyPellHomePickerTool.h"
#include "advisors/avatars/tools/cVYRMyPellJobPickerTool.h"
#include "advisors/avatars/tools/cVYRMyPellMoveInTool.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRPylonOccupant.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/advisors/MyPellToolsTestSupport.h"
#include "tests/city/StandIn.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrStandIn.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/window/KWWinGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{
// Only FindByHome gives a meaningful answer; the other overrides do nothing and exist to satisfy
// the interface.
class cPickerAvatars final : public cStandIn<cIVYRMyPellAgentSimulator>
{
public:
    bool GetActiveAvatars(cVYRMyPellList&) override { return false; }
    void AddAvatar(const cIKWString&, bool, Uint32, const cIKWString&, Uint32, const cIKWString&,
                   Uint8) override
    {
    }
    void SelectAvatar(cIVYRMyPell*) override {}
    void DeselectAll() override {}
    cIVYRMyPell* FindByHome(cIVYRBuildingOccupant* building) override
    {
        // One building at most counts as housed. While housed is null no real building matches, so
        // the building under test is free of residents by default.
        return building == housed ? resident : nullptr;
    }
    void EndAvatarTool() override {}
    void SelectByStatus(Uint8) override {}
    cIVYRMyPell* GetSelected(Sint32&) override { return nullptr; }
    cIVYRBuildingOccupant* housed = nullptr;
    cIVYRMyPell* resident = nullptr;
};

// Start turns the kind into a start function, and failing rows print it as its number: 0 home, 1
// job, 2 move-in.
enum ePickerKind
{
    kPickHome,
    kPickJob,
    kPickMoveIn,
};

// Holds one finished, occupied building that the home tools accept as it stands, so a test changes
// just the condition it is about.
class MyPellPickerToolTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        city.subsystems = {{kVYRSubsystemLotManager, &lots},
                           {kVYRSubsystemMyPellAgentSimulator, &avatars},
                           {kVYRSubsystemResidentialSimulator, &residents},
                           {kVYRSubsystemBuildingDevelopmentSimulator, &types}};
        SetVYRCity(&city);
        CacheCitySubsystems();
        VYRSetCachedView3DWin(&view);
        lots.lot->SetState(kVYRLotStateOccupied, 0, 0);
        types.Finish(*building, 1);
        // This pointer decides what a hover finds. The tests pass arbitrary coordinates, which
        // matter only for where the info and the portrait are placed.
        view.under = building->GetOccupant();
    }
    // The tool is dropped while the building, the view and the city are still in place, because
    // ending a tool writes the hovered building's highlight back. The city and the cache go after
    // that.
    void TearDown() override
    {
        VYRSetCurrentMyPellTool(nullptr);
        view.Clear();
        VYRSetCachedView3DWin(nullptr);
        ClearVYRCity(&city);
        ClearCitySubsystemCache();
        cAdvisorFixture::TearDown();
    }
    // A tool of the kind, set up with the avatar and pushed on the view.
    cVYRMyPellPickerTool* Start(ePickerKind kind)
    {
        // Any kind other than home or job falls through to the move-in tool.
        const bool started = kind == kPickHome  ? VYRStartMyPellHomePicker(&pell)
                             : kind == kPickJob ? VYRStartMyPellJobPicker(&pell)
                                                : VYRStartMyPellMoveInTool(&pell);
        EXPECT_TRUE(started);
        // The cast is unchecked. It relies on the tool just started being the view's current
        // control, so a test that starts a tool without a view must call the start function
        // itself.
        return static_cast<cVYRMyPellPickerTool*>(view.GetCurrentInputControl());
    }

    cPellTestCity city;
    cPellLots lots;
    cPellBuildingTypes types;
    cPickerAvatars avatars;
    cPellResidents residents;
    cToolViewStandIn view;
    // The avatar handed to every tool. It answers the tools' questions from its fields and records
    // what they did with it.
    cToolPell pell;
    // Serves only as the resident of a housed building, so that the resident found there is not
    // the avatar being placed.
    cToolPell neighbour;
    cKWRefPtr<cVYRBuildingOccupant> building{new cVYRBuildingOccupant()};
};

TEST_F(MyPellPickerToolTest, StartsPushTheToolWithModeTwoAndANewStartEndsTheOneBefore)
{
    cVYRMyPellPickerTool* home = Start(kPickHome);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(view.modes, std::vector<Uint32>{2});
    EXPECT_EQ(VYRGetCurrentMyPellTool(), home);
    EXPECT_EQ(home->GetAvatar(), &pell);
    EXPECT_EQ(home->GetCursorID(), cVYRMyPellPickerTool::kCursor);

    cVYRMyPellPickerTool* job = Start(kPickJob);
    // One entry and one pop together show that the home tool was removed before the job tool went
    // on, not buried under it.
    EXPECT_EQ(view.stack.size(), 1u);
    EXPECT_EQ(view.pops, 1);
    EXPECT_EQ(VYRGetCurrentMyPellTool(), job);

    // A control pushed over the avatar tool is not the avatar tool's to pop.
    cKWRefPtr<cVYRViewInputControl> other(new cVYRViewInputControl());
    view.PushInputControl(other.get(), 1);
    // Ending clears the current tool but pops nothing, since the job tool is no longer on top.
    // Both controls therefore stay on the stack.
    VYREndCurrentMyPellTool();
    EXPECT_EQ(view.stack.size(), 2u);
    EXPECT_EQ(VYRGetCurrentMyPellTool(), nullptr);
}

TEST_F(MyPellPickerToolTest, WithoutAViewNoToolIsLeftBehind)
{
    VYRSetCachedView3DWin(nullptr);
    // The start still reports success without a view, so the return value alone does not tell a
    // caller that a tool is active.
    EXPECT_TRUE(VYRStartMyPellHomePicker(&pell));
    EXPECT_EQ(VYRGetCurrentMyPellTool(), nullptr);
}

// Which buildings each tool offers under the cursor.
TEST_F(MyPellPickerToolTest, OffersOnlyTheBuildingsThatPassTheToolsTests)
{
    // An occupant that is not a building. Its row passes every other condition, so the refusal can
    // come only from the kind of occupant.
    cKWRefPtr<cVYRPylonOccupant> pylon(new cVYRPylonOccupant());
    constexpr Uint8 kSound = 0;
    // The condition limit lies between these two: 3 is still offered as a workplace and 4 is not.
    constexpr Uint8 kDistressed = 3;
    constexpr Uint8 kAbandoned = 4;
    const struct
    {
        ePickerKind kind;
        // Puts the neighbour in the building. That rules it out for both home tools, while the job
        // tool still offers it.
        bool housesAvatar;
        Uint8 lotState;
        // The avatar's own answer about the home. The job tool never depends on it, as the row
        // with false and an offered workplace shows.
        bool avatarTakesIt;
        bool pylonUnder;
        Uint32 purpose;
        Float32 completion;
        Uint8 condition;
        // Jobs in the avatar's wealth slot only. Any amount above zero is enough: 0.1 is offered
        // and 0.0 is not.
        Float32 jobsForAvatar;
        bool offered;
    } cases[] = {
        {kPickHome, false, kVYRLotStateOccupied, true, false, 1, 1.0f, kSound, 0.0f, true},
        {kPickHome, true, kVYRLotStateOccupied, true, false, 1, 1.0f, kSound, 0.0f, false},
        {kPickMoveIn, true, kVYRLotStateOccupied, true, false, 1, 1.0f, kSound, 0.0f, false},
        {kPickJob, true, kVYRLotStateOccupied, true, false, 2, 1.0f, kSound, 5.0f, true},
        {kPickHome, false, kVYRLotStateVacant, true, false, 1, 1.0f, kSound, 0.0f, false},
        {kPickJob, false, kVYRLotStateConstructing, true, false, 2, 1.0f, kSound, 5.0f, false},
        {kPickHome, false, kVYRLotStateOccupied, false, false, 1, 1.0f, kSound, 0.0f, false},
        {kPickMoveIn, false, kVYRLotStateOccupied, false, false, 1, 1.0f, kSound, 0.0f, false},
        {kPickJob, false, kVYRLotStateOccupied, false, false, 2, 1.0f, kSound, 5.0f, true},
        {kPickHome, false, kVYRLotStateOccupied, true, true, 1, 1.0f, kSound, 0.0f, false},
        // Homes are residences, workplaces are not.
        {kPickHome, false, kVYRLotStateOccupied, true, false, 2, 1.0f, kSound, 5.0f, false},
        {kPickMoveIn, false, kVYRLotStateOccupied, true, false, 0, 1.0f, kSound, 5.0f, false},
        {kPickJob, false, kVYRLotStateOccupied, true, false, 1, 1.0f, kSound, 5.0f, false},
        // A building still going up is offered by none.
        {kPickHome, false, kVYRLotStateOccupied, true, false, 1, 0.99f, kSound, 0.0f, false},
        {kPickJob, false, kVYRLotStateOccupied, true, false, 2, 0.5f, kSound, 5.0f, false},
        // A workplace needs jobs for the avatar's wealth and a lot not yet abandoned.
        {kPickJob, false, kVYRLotStateOccupied, true, false, 2, 1.0f, kSound, 0.0f, false},
        {kPickJob, false, kVYRLotStateOccupied, true, false, 2, 1.0f, kDistressed, 0.1f, true},
        {kPickJob, false, kVYRLotStateOccupied, true, false, 2, 1.0f, kAbandoned, 5.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " housed " << c.housesAvatar << " lot "
                     << int(c.lotState) << " purpose " << c.purpose << " completion "
                     << c.completion << " condition " << int(c.condition));
        avatars.housed = c.housesAvatar ? building.get() : nullptr;
        avatars.resident = &neighbour;
        lots.lot->SetState(c.lotState, 0, 0);
        lots.lot->SetCondition(c.condition);
        types.Finish(*building, c.purpose);
        // Set after Finish so that the row's value is the one that stands. Even 0.99 must count as
        // unfinished.
        building->SetCompletion(c.completion);
        // The lot is shared by all rows, so jobs left from an earlier row would make a later
        // workplace look open.
        std::fill(std::begin(lots.shown->jobs), std::end(lots.shown->jobs), 0.0f);
        lots.shown->jobs[pell.wealth] = c.jobsForAvatar;
        pell.takesHome = pell.takesHomeOnClick = c.avatarTakesIt;
        view.under = c.pylonUnder ? pylon->GetOccupant() : building->GetOccupant();
        cVYRMyPellPickerTool* tool = Start(c.kind);
        tool->OnMouseMove(40, 30, 0);
        // The hovered building, the info, the portrait and the highlight must agree: a refused
        // building leaves no trace of the hover.
        EXPECT_EQ(tool->GetHoveredBuilding() != nullptr, c.offered);
        EXPECT_EQ(tool->IsInfoShown(), c.offered);
        EXPECT_EQ(tool->IsPortraitShown(), c.offered);
        EXPECT_EQ(building->GetHighlight(), c.offered ? 1 : 0);
        // Ends the tool while it still hovers. The highlight must drop to 0 here, or the next row
        // would start from a marked building.
        view.Clear();
        EXPECT_EQ(building->GetHighlight(), 0);
    }
}

TEST_F(MyPellPickerToolTest, HomeToolsAskTheAvatarWithTheirOwnWealthRule)
{
    Start(kPickHome)->OnMouseMove(1, 1, 0);
    Start(kPickMoveIn)->OnMouseMove(1, 1, 0);
    // One entry per hover, in the order the tools ran. The second flag is what sets them apart:
    // true from the home tool, false from the move-in tool.
    const std::vector<std::pair<bool, bool>> expected = {{true, true}, {true, false}};
    EXPECT_EQ(pell.moveChecks, expected);
}

TEST_F(MyPellPickerToolTest, LeavingTheBuildingGivesItsHighlightBackAndHidesTheWindows)
{
    // A highlight other than 0 shows that the tool remembers the earlier value and does not simply
    // clear it.
    building->SetHighlight(2, false);
    cVYRMyPellPickerTool* tool = Start(kPickHome);
    tool->OnMouseMove(10, 20, 0);
    EXPECT_EQ(building->GetHighlight(), 1);
    // The info stands one unit right of the cursor, so x 10 becomes 11 while y stays 20.
    EXPECT_EQ(tool->GetInfo().x, 11);
    EXPECT_EQ(tool->GetInfo().y, 20);
    // Leaving the view is checked only for the portrait. The highlight and the hovered building
    // are checked after a move onto empty ground.
    tool->OnMouseLeave();
    EXPECT_FALSE(tool->IsPortraitShown());

    view.under = nullptr;
    tool->OnMouseMove(10, 20, 0);
    EXPECT_EQ(building->GetHighlight(), 2);
    EXPECT_EQ(tool->GetHoveredBuilding(), nullptr);
    EXPECT_FALSE(tool->IsInfoShown());
}

// The info is a balloon made once beside the view in the view's parent window: it carries the
// building's name and the ratings, the wealth share, and stands at the cursor; it hides when the
// cursor leaves the building and goes with the tool.
TEST_F(MyPellPickerToolTest, InfoIsABalloonBesideTheViewThatFollowsTheCursor)
{
    cLocalWinMgr windows;
    std::vector<std::string> log;
    cKWRefPtr<cNotingWin> screen(new cNotingWin(&windows, &log, "screen"));
    cKWRefPtr<cNotingWin> viewWindow(new cNotingWin(&windows, &log, "view"));
    screen->SetArea(0, 0, 640, 480);
    screen->Init();
    // The balloon becomes a child of this window, so the main window and the parent link must be
    // in place before the tool first shows its info.
    windows.mainWindow = screen.get();
    screen->AddChild(viewWindow.get());
    view.window = viewWindow.get();

    cVYRMyPellPickerTool* tool = Start(kPickHome);
    tool->OnMouseMove(10, 20, 0);
    // A second hover over the same building must move the existing balloon. A new one for each
    // move would raise the child count to three.
    tool->OnMouseMove(30, 40, 0);
    ASSERT_EQ(screen->GetChildCount(), 2u) << "the view and one balloon";
    IVYRWinCommonWindow* info = tool->GetInfoWindow();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetWindow()->GetParent(), static_cast<cIKWWin*>(screen.get()));
    EXPECT_STREQ(info->GetTitle().ToChar(), tool->GetInfo().title.ToChar());
    EXPECT_STREQ(info->GetText().ToChar(), tool->GetInfo().text.ToChar());
    // Follows the last move, 30 plus the offset of one, and not the first.
    EXPECT_EQ(info->GetAnchor().x, 31);
    EXPECT_EQ(info->GetAnchor().y, 40);
    const KWRect& gap = info->GetAnchorGap();
    // With no portrait layout registered the left and right gaps are 0; the portrait test expects
    // -35 and 35 instead.
    EXPECT_EQ(std::vector<Sint32>({gap.left, gap.top, gap.right, gap.bottom}),
              std::vector<Sint32>({0, -1000, 0, 28}));
    EXPECT_FLOAT_EQ(static_cast<cVYRWinCommonWindow*>(info)->GetMeterFraction(),
                    tool->GetInfo().imageScale);
    EXPECT_TRUE(info->GetWindow()->IsVisible());

    view.under = nullptr;
    // The cursor stays where it was and only the occupant below it is gone, so hiding depends on
    // the building and not on movement.
    tool->OnMouseMove(30, 40, 0);
    EXPECT_FALSE(info->GetWindow()->IsVisible());
    view.Clear();
    EXPECT_EQ(screen->GetChildCount(), 1u) << "the balloon went with the tool";
    // The view belongs to the fixture and outlives these local windows, so its pointer is cleared
    // before they go.
    view.window = nullptr;
    screen->RemoveChild(viewWindow.get());
    screen->Shutdown();
}

// The resident's portrait is the layout's window under the view's window, ignoring the mouse
// and showing her picture: over an offered building it stands with the cursor at its right
// edge, halfway down, its inner part hidden; off the building or out of the view it hides, and
// it goes with the tool.
TEST_F(MyPellPickerToolTest, ThePortraitStandsLeftOfTheCursorOverAnOfferedBuilding)
{
    cLocalWinMgr windows;
    std::vector<std::string> log;
    cKWRefPtr<cNotingWin> screen(new cNotingWin(&windows, &log, "screen"));
    cKWRefPtr<cNotingWin> viewWindow(new cNotingWin(&windows, &log, "view"));
    screen->SetArea(0, 0, 640, 480);
    screen->Init();
    windows.mainWindow = screen.get();
    screen->AddChild(viewWindow.get());
    viewWindow->SetArea(0, 0, 640, 480);
    view.window = viewWindow.get();
    cKWRefPtr<KWWinGen> portrait(new KWWinGen(&windows, nullptr));
    // The size fixes the positions expected later: the full width of 60 to the left of the cursor
    // and half the height, 35, above it.
    portrait->SetArea(0, 0, 60, 70);
    portrait->SetID(cVYRMyPellPickerTool::kPortraitWindow);
    cKWRefPtr<KWWinGen> inner(new KWWinGen(&windows, nullptr));
    inner->SetID(cVYRMyPellPickerTool::kPortraitChild);
    cKWRefPtr<KWWinBMP> picture(new KWWinBMP(&windows, nullptr));
    picture->SetID(cVYRMyPellPickerTool::kPortraitPictures[0]);
    portrait->AddChild(inner.get());
    portrait->AddChild(picture.get());
    cKWRefPtr<cLayoutServiceStandIn> layouts(new cLayoutServiceStandIn());
    layouts
        ->windows[{cVYRMyPellPickerTool::kPortraitLayout, cVYRMyPellPickerTool::kPortraitWindow}] =
        portrait.get();
    ASSERT_TRUE(frameWork.AddSystemService(layouts.get()));

    cVYRMyPellPickerTool* tool = Start(kPickHome);
    ASSERT_EQ(tool->GetPortraitWindow(), static_cast<cIKWWin*>(portrait.get()));
    EXPECT_EQ(portrait->GetParent(), static_cast<cIKWWin*>(viewWindow.get()));
    EXPECT_TRUE(portrait->GetFlag(kKWWinFlagIgnoreMouse));
    // The child needs the flag as well as the portrait itself, or it could still take the mouse
    // from the view beneath.
    EXPECT_TRUE(inner->GetFlag(kKWWinFlagIgnoreMouse));
    EXPECT_FALSE(portrait->IsVisible()) << "until a building is offered";
    cKWRefPtr<cIKWBitmap> shown;
    EXPECT_TRUE(picture->GetBMPInterface()->GetImage(kKWBitmapIID, shown.AsPPVoid()));
    // Compares the bitmap pointers, so the picture control must show the avatar's own bitmap and
    // not a copy.
    EXPECT_EQ(shown.get(), static_cast<cIKWBitmap*>(pell.portrait.get())) << "her picture";

    tool->OnMouseMove(200, 150, 0);
    EXPECT_TRUE(portrait->IsVisible());
    EXPECT_FALSE(inner->IsVisible());
    // For the cursor at 200, 150 the portrait's left edge is 140 and its top 115, which puts its
    // right edge exactly on the cursor.
    EXPECT_EQ(portrait->GetLeft(), 200 - 60);
    EXPECT_EQ(portrait->GetTop(), 150 - 35);
    EXPECT_EQ(portrait->GetWidth(), 60) << "moved, not resized";
    const KWRect& gap = tool->GetInfoWindow()->GetAnchorGap();
    EXPECT_EQ(std::vector<Sint32>({gap.left, gap.right}), std::vector<Sint32>({-35, 35}))
        << "the balloon keeps clear of the portrait";

    view.under = nullptr;
    tool->OnMouseMove(210, 150, 0);
    EXPECT_FALSE(portrait->IsVisible());
    // Moving off the building shows the inner part again, whereas leaving the view from an offered
    // building, further down, keeps it hidden.
    EXPECT_TRUE(inner->IsVisible());
    view.under = building->GetOccupant();
    tool->OnMouseMove(200, 150, 0);
    tool->OnMouseLeave();
    EXPECT_FALSE(portrait->IsVisible());
    EXPECT_FALSE(inner->IsVisible());

    view.Clear();
    EXPECT_EQ(portrait->GetParent(), nullptr) << "the portrait went with the tool";
    // The service is local to this test while the framework belongs to the fixture, so it is taken
    // out again here.
    frameWork.RemoveSystemService(layouts.get());
    view.window = nullptr;
    screen->RemoveChild(viewWindow.get());
    screen->Shutdown();
}

// The limits belong to the upper band: 49.99 takes the lowest text, 50 the middle one, 99.99 still
// the middle and 100 the highest.
TEST_F(MyPellPickerToolTest, RatingTextsSwitchAtFiftyAndAHundred)
{
    const struct
    {
        Float32 value;
        Uint32 first;
        Uint32 second;
    } cases[] = {
        {0.0f, 0xea5b8c93, 0xea5b8c90},   {49.99f, 0xea5b8c93, 0xea5b8c90},
        {50.0f, 0xea5b8c94, 0xea5b8c91},  {99.99f, 0xea5b8c94, 0xea5b8c91},
        {100.0f, 0xea5b8c95, 0xea5b8c92}, {250.0f, 0xea5b8c95, 0xea5b8c92},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        residents.first = c.value;
        residents.second = c.value;
        cVYRMyPellPickerTool* tool = Start(kPickMoveIn);
        tool->OnMouseMove(5, 5, 0);
        EXPECT_EQ(tool->GetInfo().ratings[0], c.first);
        EXPECT_EQ(tool->GetInfo().ratings[1], c.second);
    }
    // The two values are rated apart.
    residents.first = 10.0f;
    residents.second = 120.0f;
    cVYRMyPellPickerTool* tool = Start(kPickHome);
    tool->OnMouseMove(5, 5, 0);
    EXPECT_EQ(tool->GetInfo().ratings[0], 0xea5b8c93u);
    EXPECT_EQ(tool->GetInfo().ratings[1], 0xea5b8c92u);
    EXPECT_FLOAT_EQ(tool->GetInfo().imageScale, 0.66f);
    EXPECT_EQ(residents.asked, 2u);

    // The home's wealth is its lot's, not the avatar's.
    lots.shown->level = 3;
    tool = Start(kPickHome);
    tool->OnMouseMove(5, 5, 0);
    EXPECT_FLOAT_EQ(tool->GetInfo().imageScale, 1.0f);
    EXPECT_EQ(residents.asked, 3u);
}

// No group at all gives the same layout as 0x1508. With both 0x1006 and 0x1000 the result is
// 0x14416208, not the 0x14416204 of 0x1006 alone, so being added first does not decide.
TEST_F(MyPellPickerToolTest, JobInfoTakesTheLayoutOfTheBuildingsFirstGroupAndTheJobKind)
{
    const struct
    {
        std::vector<Uint32> groups;
        Uint32 layout;
    } cases[] = {
        {{}, 0x14416200},       {{0x1001}, 0x14416202}, {{0x1006, 0x1000}, 0x14416208},
        {{0x1501}, 0x14416207}, {{0x1505}, 0x14416201}, {{0x1508}, 0x14416200},
        {{0x150b}, 0x1441620c}, {{0x1006}, 0x14416204},
    };
    for (const auto& c : cases)
    {
        // A new building for each row, because groups add up on an occupant and would carry over
        // into the next one.
        cKWRefPtr<cVYRBuildingOccupant> office(new cVYRBuildingOccupant());
        for (Uint32 group : c.groups)
            office->AddToGroup(group);
        EXPECT_EQ(cVYRMyPellJobPickerTool::JobLayoutOf(office->GetOccupant()), c.layout)
            << std::hex << (c.groups.empty() ? 0 : c.groups[0]);
    }
    building->AddToGroup(0x1002);
    types.Finish(*building, 2);
    cVYRMyPellPickerTool* tool = Start(kPickJob);
    tool->OnMouseMove(5, 5, 0);
    EXPECT_EQ(tool->GetInfo().layout, 0x14416206u);
    EXPECT_STREQ(tool->GetInfo().text.c_str(), "clerk");
    // Ratings belong to homes, so the job tool leaves them at zero.
    EXPECT_EQ(tool->GetInfo().ratings[0], 0u);
}

// Only the home tool waits for the avatar's answer. The other two end after the click even though
// movesIn is false in their rows.
TEST_F(MyPellPickerToolTest, ClicksHandTheBuildingOverAndEndTheToolUnlessTheHomeIsRefused)
{
    const struct
    {
        ePickerKind kind;
        bool movesIn;
        bool ends;
    } cases[] = {
        {kPickHome, true, true},
        {kPickHome, false, false},
        {kPickJob, false, true},
        {kPickMoveIn, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Clears what the previous row recorded, so a building handed over earlier cannot satisfy
        // this row's checks.
        pell = cToolPell();
        pell.movesIn = c.movesIn;
        types.Finish(*building, c.kind == kPickJob ? 2 : 1);
        cVYRMyPellPickerTool* tool = Start(c.kind);
        tool->OnMouseMove(5, 5, 0);
        // The click counts as taken even when the avatar refuses the home; the refusal shows only
        // in the tool staying on the stack.
        EXPECT_TRUE(tool->OnMouseDown(5, 5, cVYRViewInputControl::kFlagLeftButton));
        EXPECT_EQ(view.stack.empty(), c.ends);
        // Each kind hands over in its own way and leaves the other two records null. The home
        // tool's record is set in the refused row too, since the avatar was asked.
        EXPECT_EQ(pell.movedInto, c.kind == kPickHome ? building.get() : nullptr);
        EXPECT_EQ(pell.travelledTo, c.kind == kPickJob ? building->GetOccupant() : nullptr);
        EXPECT_EQ(pell.home, c.kind == kPickMoveIn ? building.get() : nullptr);
        // Removes the tool that a refused home leaves behind, so the next row starts with an empty
        // stack.
        view.Clear();
    }
}

TEST_F(MyPellPickerToolTest, AClickOnNothingKeepsTheToolAndOneBelowTheTopIsNotTaken)
{
    cVYRMyPellPickerTool* tool = Start(kPickJob);
    // No mouse move came first, so nothing is hovered although the view has a building under the
    // cursor. The click is still taken, and the tool stays.
    EXPECT_TRUE(tool->OnMouseDown(5, 5, 0));
    EXPECT_EQ(view.stack.size(), 1u);
    EXPECT_EQ(pell.travelledTo, nullptr);

    // Now a building is hovered, so the refusal below comes from the control on top and not from a
    // lack of anything to pick.
    tool->OnMouseMove(5, 5, 0);
    cKWRefPtr<cVYRViewInputControl> other(new cVYRViewInputControl());
    view.PushInputControl(other.get(), 1);
    EXPECT_FALSE(tool->OnMouseDown(5, 5, 0));
    EXPECT_EQ(pell.travelledTo, nullptr);
}

TEST_F(MyPellPickerToolTest, EscapeEndsEveryPickingTool)
{
    for (ePickerKind kind : {kPickHome, kPickJob, kPickMoveIn})
    {
        cVYRMyPellPickerTool* tool = Start(kind);
        // Other keys are reported as not handled and leave the tool in place, so they remain free
        // for someone else.
        EXPECT_FALSE(tool->OnKeyDown('A', 0));
        EXPECT_EQ(view.stack.size(), 1u);
        EXPECT_TRUE(tool->OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
        // The tool has left the stack by now, so the loop must fetch a new pointer from Start and
        // not reuse this one.
        EXPECT_TRUE(view.stack.empty());
    }
}
} // namespace
