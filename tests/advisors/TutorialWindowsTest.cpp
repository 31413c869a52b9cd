#include "advisors/tutorial/cVYRTutorialController.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "city/VYRCityGlobals.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "tests/networks/TestCityView.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/ui/BlinkButton.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/LayoutTestSupport.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// Tutorial 0x80: a button task for button 0xb1 that also lets panel 0xb3 work and shows the
// arrow, then a window pointer at 0xb2, then a highlight over the city's unestablished panel.
constexpr const char* kWindowScripts = R"(
tutorial_registry = { tutorials = { [0x80] = { task_first = 1, task_count = 3 } } }
local function task(action, guid, extra, buttons) return { zoomLevel = 0, cameraX = 0,
    cameraZ = 0, window_offsetX = 25, window_offsetY = -500, no_edge_scroll = 0, csi = 0,
    task_action = { function_index = action, startX = 1, startZ = 1, endX = 2, endZ = 2,
    extraData = extra, target_guid = guid }, target_buttons = buttons } end
tutorialtasks = { task(4, "b1", 1, { "b3" }), task(16, "b2", 0, {}),
    task(8, "0", 0, { "a9ed5617" }) }
)";

using Controller = cVYRTutorialController;

class cWindowsCity final : public cStartCity
{
public:
    bool IsEstablished() const override { return established; }
    bool established = false;
};

class TutorialWindows : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        frameWork.AddSystemService(windows.get());
        frameWork.AddSystemService(layouts.get());
        SetVYRCity(&city);
        BuildTutorialWindows();
        BuildCityView();
        StartScripts(kWindowScripts);
        MakeSystem();
        system->OnCheatText("save 0x80");
        system->StartTutorial();
        controller = system->GetController();
    }
    void TearDown() override
    {
        system->Shutdown();
        VYRSetCachedView3DWin(nullptr);
        ClearVYRCity(&city);
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(windows.get());
        cTutorialFixture::TearDown();
    }

    template <typename tWindow>
    tWindow* Add(cIKWWin* parent, tWindow* window, Uint32 id, const KWRect& area)
    {
        window->SetID(id);
        window->SetAreaRect(area);
        parent->AddChild(window);
        return window;
    }
    cBlinkButton* AddButton(cIKWWin* parent, Uint32 id, const KWRect& area)
    {
        return Add(parent, new cBlinkButton(parent->GetWinMgr(), id), id, area);
    }
    KWWin* AddWindow(cIKWWin* parent, Uint32 id, const KWRect& area)
    {
        return Add(parent, new KWWin(parent->GetWinMgr(), nullptr), id, area);
    }
    void Offer(Uint32 layout, Uint32 id, cIKWWin* window)
    {
        layouts->windows[{layout, id}] = window;
    }

    void BuildTutorialWindows()
    {
        tutorial = new KWWinGen(windows.get(), windows->GetKeyboardState());
        tutorial->SetID(Controller::kWindowID);
        tutorial->GetGenInterface()->SetGenFlag(kKWWinGenFlagNoTitleBar, true);
        tutorial->SetArea(100, 40, 400, 340);
        close = AddButton(tutorial.get(), Controller::kCloseButton, {270, 0, 300, 20});
        texts = AddWindow(tutorial.get(), 0x71, {0, 30, 300, 200});
        AddWindow(texts, 0x72, {0, 0, 10, 10})->Hide();
        Offer(Controller::kWindowLayout, Controller::kWindowID, tutorial.get());

        for (const auto& [arrow, layout, id, button] :
             {std::tuple{&arrowA, Controller::kArrowALayout, Controller::kArrowAID,
                         Controller::kArrowAButton},
              std::tuple{&arrowB, Controller::kArrowBLayout, Controller::kArrowBID,
                         Controller::kArrowBButton}})
        {
            *arrow = new KWWin(windows.get(), nullptr);
            (*arrow)->SetID(id);
            (*arrow)->SetArea(0, 0, 40, 30);
            arrowButtons[id] = AddButton(arrow->get(), button, {0, 0, 40, 30});
            Offer(layout, id, arrow->get());
        }

        quit = new KWWin(windows.get(), nullptr);
        quit->SetID(Controller::kQuitID);
        quit->SetArea(0, 0, 200, 100);
        quit->Hide();
        for (const Uint32 id : {Controller::kQuitLeaveButton, Controller::kQuitEndButton,
                                Controller::kQuitCancelButton})
            AddButton(quit.get(), id, {0, 0, 20, 20});
        for (const Uint32 id : {0xca62395fu, 0xca623979u})
            Add(quit.get(), new KWWinTextEdit(windows.get(), nullptr, 0x3), id, {0, 30, 200, 50});
        Offer(Controller::kQuitLayout, Controller::kQuitID, quit.get());
    }

    // The view's buttons 0xb1 (left) and 0xb2 (right), panel 0xb3 with button 0xb4, and the
    // start panel 0xc991eda8 that stands in for the established panel 0x0a78827a.
    void BuildCityView()
    {
        cIKWWin* root = view.window.get();
        root->SetArea(0, 0, 1000, 700);
        b1 = AddButton(root, 0xb1, {10, 20, 60, 40});
        b1->SetFlag(kKWWinFlagEnabled, false);
        b2 = AddButton(root, 0xb2, {900, 20, 950, 40});
        KWWin* panel = AddWindow(root, 0xb3, {100, 100, 300, 300});
        b4 = AddButton(panel, 0xb4, {0, 0, 20, 20});
        b4->SetFlag(kKWWinFlagEnabled, false);
        KWWin* start = AddWindow(root, 0xc991eda8, {500, 600, 1000, 700});
        startTarget = AddButton(start, 0xa9ed5617, {0, 0, 20, 20});
        // Added last, so searched first.
        KWWin* established = AddWindow(root, 0x0a78827a, {0, 600, 500, 700});
        hiddenTarget = AddButton(established, 0xa9ed5617, {0, 0, 20, 20});
        VYRSetCachedView3DWin(&view);
    }

    // A notification as the tutorial window hands it to its handler.
    bool Notify(Uint32 type, std::uintptr_t word1, std::uintptr_t word2)
    {
        return tutorial->DoWinMsg({type, word1, word2, 0});
    }
    bool Click(Uint32 id) { return Notify(kKWWinMsgNotify, kKWWinBtnMsgClicked, id); }
    static KWRect Area(cIKWWin* window)
    {
        KWRect area;
        window->GetArea(area);
        return area;
    }
    static std::pair<Sint32, Sint32> Corner(cIKWWin* window)
    {
        const KWRect area = Area(window);
        return {area.left, area.top};
    }
    // The link a legacy comment left on the window, "(none)" without one.
    static std::string Link(cIKWWin* window)
    {
        cIKWUnknown* held = nullptr;
        if (!window->GetAttachedObject(Controller::kLinkObjectKey, &held))
            return "(none)";
        cKWRefPtr<cIKWUnknown> object;
        object.Attach(held);
        cKWRefPtr<cKWVariant> link;
        cPXString text;
        if (!object->QueryInterface(kKWVariantIID, link.AsPPVoid()) || !link->GetString(text))
            return "(not a text)";
        return text.ToChar();
    }
    static bool Enabled(cIKWWin* window) { return window->GetFlag(kKWWinFlagEnabled); }
    static bool Visible(cIKWWin* window) { return window->GetFlag(kKWWinFlagVisible); }
    static std::vector<std::pair<Sint32, Uint32>> Blinks(std::vector<Sint32> counts)
    {
        std::vector<std::pair<Sint32, Uint32>> out;
        for (const Sint32 count : counts)
            out.emplace_back(count, 200u);
        return out;
    }

    cKWRefPtr<cTestWinMgr> windows{new cTestWinMgr()};
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cWindowsCity city;
    cTestCityView view;
    cKWRefPtr<KWWinGen> tutorial;
    cBlinkButton* close = nullptr;
    KWWin* texts = nullptr;
    cKWRefPtr<KWWin> arrowA;
    cKWRefPtr<KWWin> arrowB;
    std::map<Uint32, cBlinkButton*> arrowButtons;
    cKWRefPtr<KWWin> quit;
    cBlinkButton* b1 = nullptr;
    cBlinkButton* b2 = nullptr;
    cBlinkButton* b4 = nullptr;
    cBlinkButton* hiddenTarget = nullptr;
    cBlinkButton* startTarget = nullptr;
    Controller* controller = nullptr;
};

} // namespace

TEST_F(TutorialWindows, TheWindowComesFromItsLayoutAndStandsAtTheViewsRightEdge)
{
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->GetWindow(), tutorial->GetGenInterface());
    const auto& first = layouts->requests.at(0);
    EXPECT_EQ(first.key.type, 0u);
    EXPECT_EQ(first.key.group, 0x96a006b0u);
    EXPECT_EQ(first.key.instance, Controller::kWindowLayout);
    EXPECT_EQ(first.parent, windows->GetMainWindow());
    EXPECT_EQ(tutorial->GetGenInterface()->GetMsgHandler(),
              static_cast<cIKWWinGenHandler*>(controller));
    // Becoming the handler makes the window the close button's notify target.
    EXPECT_EQ(close->GetNotifyTarget(), tutorial.get());
    // The arrows wait hidden under the main window, deaf to the mouse.
    for (cIKWWin* arrow : {arrowA.get(), arrowB.get()})
    {
        EXPECT_EQ(arrow->GetParent(), windows->GetMainWindow());
        EXPECT_TRUE(arrow->GetFlag(kKWWinFlagIgnoreMouse));
    }
    EXPECT_EQ(Corner(tutorial.get()), std::make_pair(700, 0));

    // The next task moves it by its offsets, but not above the screen.
    controller->OnCommand(0xb1);
    EXPECT_EQ(system->GetStep(), 1u);
    EXPECT_EQ(Corner(tutorial.get()), std::make_pair(725, 0));
}

TEST_F(TutorialWindows, OnlyTheTaskTargetsStayUsableUntilTheTutorialEnds)
{
    // Button 0xb1 and everything in panel 0xb3 work; button 0xb2 does not.
    EXPECT_TRUE(Enabled(b1));
    EXPECT_FALSE(Enabled(b2));
    EXPECT_TRUE(Enabled(b4));
    EXPECT_FALSE(Enabled(startTarget));
    // The first shown target blinks and the arrow points at it from its right.
    EXPECT_EQ(controller->GetHighlightedWindow(), b1);
    EXPECT_EQ(b1->blinks, Blinks({0x7FFFFFFF}));
    EXPECT_EQ(controller->GetShownArrow(), nullptr);
    Drain();
    ASSERT_EQ(controller->GetShownArrow(), arrowA.get());
    EXPECT_TRUE(Visible(arrowA.get()));
    EXPECT_FALSE(Visible(arrowB.get()));
    EXPECT_EQ(Corner(arrowA.get()), std::make_pair(59, -10));
    EXPECT_EQ(arrowButtons[Controller::kArrowAID]->blinks, Blinks({0x7FFFFFFF}));

    // The end gives every button back and stops the blinking.
    system->EndTutorial(false);
    EXPECT_TRUE(Enabled(b2));
    EXPECT_TRUE(Enabled(startTarget));
    EXPECT_EQ(b1->blinks, Blinks({0x7FFFFFFF, 0}));
    EXPECT_EQ(tutorial->GetGenInterface()->GetMsgHandler(), nullptr);
    EXPECT_EQ(tutorial->GetParent(), nullptr);
    EXPECT_EQ(arrowA->GetParent(), nullptr);
}

TEST_F(TutorialWindows, TheArrowPointsOnlyForButtonTasksThatAskAndWindowPointers)
{
    // A window pointer finds its window by the guid and points from its left.
    ASSERT_TRUE(system->SetTutorialStep(0x80, 1));
    EXPECT_TRUE(Enabled(b2));
    Drain();
    ASSERT_EQ(controller->GetShownArrow(), arrowB.get());
    EXPECT_EQ(Corner(arrowB.get()), std::make_pair(860, -10));
    EXPECT_FALSE(Visible(arrowA.get()));

    // A highlight shows none, and the next jump hides the one shown.
    controller->PointArrowAt(10, 20, 59, 39);
    ASSERT_EQ(controller->GetShownArrow(), arrowA.get());
    ASSERT_TRUE(system->SetTutorialStep(0x80, 2));
    EXPECT_EQ(controller->GetShownArrow(), nullptr);
    EXPECT_FALSE(Visible(arrowA.get()));
    controller->PointArrowAt(10, 20, 59, 39);
    EXPECT_EQ(controller->GetShownArrow(), nullptr);
}

TEST_F(TutorialWindows, BeforeTheCityIsEstablishedAStartPanelButtonStandsInForItsTwin)
{
    ASSERT_TRUE(system->SetTutorialStep(0x80, 2));
    EXPECT_EQ(controller->GetHighlightedWindow(), startTarget);
    EXPECT_EQ(startTarget->blinks, Blinks({0x7FFFFFFF}));
    EXPECT_TRUE(hiddenTarget->blinks.empty());

    // Once established the panel's own button is the target; a hidden one is none.
    city.established = true;
    controller->RefreshWindowStates();
    EXPECT_EQ(controller->GetHighlightedWindow(), hiddenTarget);
    EXPECT_EQ(startTarget->blinks, Blinks({0x7FFFFFFF, 0}));
    hiddenTarget->GetParent()->Hide();
    cKWRefPtr<cIKWWin> before(controller->GetHighlightedWindow());
    controller->RefreshWindowStates();
    EXPECT_EQ(controller->GetHighlightedWindow(), before.get());
    EXPECT_EQ(controller->GetCurrentTask()->FindTargetWindow(view.window.get()), nullptr);
}

TEST_F(TutorialWindows, AStartPanelInsideTheEstablishedOneIsVisitedOnce)
{
    // The walk up from the start panel meets the established panel again.
    cKWRefPtr<cIKWWin> start(view.window->FindWindowByID(0xc991eda8));
    view.window->RemoveChild(start.get());
    hiddenTarget->GetParent()->AddChild(start.get());
    ASSERT_TRUE(system->SetTutorialStep(0x80, 2));
    EXPECT_EQ(controller->GetHighlightedWindow(), startTarget);
}

TEST_F(TutorialWindows, TheCloseButtonOpensTheQuitDialogModally)
{
    EXPECT_TRUE(Click(Controller::kCloseButton));
    ASSERT_EQ(controller->GetQuitDialog(), quit.get());
    EXPECT_EQ(quit->GetParent(), tutorial.get());
    EXPECT_EQ(Corner(quit.get()), std::make_pair(50, 120));
    EXPECT_TRUE(Visible(quit.get()));
    EXPECT_EQ(windows->modalRuns, std::vector<cIKWWin*>{quit.get()});
    EXPECT_EQ(quit->GetNotifyTarget(), tutorial.get());
    for (const Uint32 id :
         {Controller::kQuitLeaveButton, Controller::kQuitEndButton, Controller::kQuitCancelButton})
        EXPECT_EQ(quit->FindWindowByID(id)->GetNotifyTarget(), tutorial.get()) << std::hex << id;
    for (const Uint32 id : {0xca62395fu, 0xca623979u})
    {
        cKWRefPtr<cIKWWinTextEdit> text;
        ASSERT_TRUE(quit->FindWindowByIDAs(id, kKWWinTextEditIID, text.AsPPVoid()));
        EXPECT_EQ(text->GetFlags(), 0x2u) << std::hex << id;
    }

    // Going on ends the modal run and hides the dialog; the second opening reuses it.
    EXPECT_TRUE(Click(Controller::kQuitCancelButton));
    EXPECT_EQ(windows->endedModal, (std::vector<std::pair<cIKWWin*, Sint32>>{{quit.get(), 1}}));
    EXPECT_FALSE(Visible(quit.get()));
    EXPECT_TRUE(system->IsTutorialRunning());
    EXPECT_TRUE(Click(Controller::kCloseButton));
    EXPECT_EQ(windows->modalRuns.size(), 2u);
    EXPECT_EQ(layouts->requests.size(), 4u);
    EXPECT_TRUE(Click(Controller::kQuitEndButton));
    Drain();
    EXPECT_FALSE(system->IsTutorialRunning());
}

TEST_F(TutorialWindows, OnlyTheTutorialWindowsNotificationsAreTaken)
{
    cKWRefPtr<KWWinGen> other(new KWWinGen());
    const KWWinMsg click{kKWWinMsgNotify, kKWWinBtnMsgClicked, Controller::kCloseButton, 0};
    EXPECT_FALSE(controller->OnWindowNotification(other->GetGenInterface(), click));
    EXPECT_EQ(controller->GetQuitDialog(), nullptr);
    // Another kind of notification from a button is not taken either.
    Notify(kKWWinMsgNotify, kKWWinBtnMsgCheckChanged, Controller::kCloseButton);
    EXPECT_EQ(controller->GetQuitDialog(), nullptr);

    // A followed link: the next link advances, others are left to the view.
    cPXString next(kVYRTutorialNextLink);
    EXPECT_FALSE(controller->OnWindowNotification(
        controller->GetWindow(),
        {Controller::kLinkFollowedMsg, 0,
         reinterpret_cast<std::uintptr_t>(static_cast<cIKWString*>(&next)), 0}));
    EXPECT_EQ(system->GetStep(), 1u);
    EXPECT_TRUE(controller->OnWindowNotification(controller->GetWindow(),
                                                 {Controller::kLinkFollowedMsg, 0, 0, 0}));
}

TEST_F(TutorialWindows, LegacyCommentsSteerTheTutorialWindowsDescendants)
{
    cIKWWin* inner = texts->FindWindowByID(0x72);
    controller->SetHTMLText(
        cPXString("<!-- legacy id=0x71 winflag_enabled=NO href=\"Vyr://Link\" --> text"
                  " <!-- legacy id=72 winflag_visible=YES --> <!-- legacy winflag_visible=no -->"
                  " <!-- legacy id=0x99 winflag_visible=no href=x -->"));
    EXPECT_FALSE(Enabled(texts));
    EXPECT_TRUE(Visible(texts));
    EXPECT_TRUE(Visible(inner));
    EXPECT_EQ(Link(texts), "vyr://link");
    // A comment without an id changes no window, not even the last one named.
    EXPECT_TRUE(Visible(inner));
    EXPECT_EQ(Link(inner), "(none)");

    // A later link replaces the earlier one.
    controller->SetHTMLText(cPXString("<!-- legacy id=71 href=other -->"));
    EXPECT_EQ(Link(texts), "other");
}

// An item menu in the city view offers only the task's first target while the task runs; shown
// to the tutorial, it takes the highlight with that item chosen and, a round of messages later,
// the arrow points at the item. The end of the tutorial gives every item back.
TEST_F(TutorialWindows, AnItemMenuOffersOnlyTheTaskItemAndTheArrowPointsAtIt)
{
    cKWRefPtr<cVYRWinButtonMenu> menu(new cVYRWinButtonMenu(view.window->GetWinMgr(), nullptr));
    for (const Uint32 id : {0xc1u, 0xb1u, 0xc2u})
    {
        cKWRefPtr<cVYRButtonMenuItem> item(new cVYRButtonMenuItem());
        item->id = id;
        item->name = cPXString("item");
        // Left disabled by an earlier task.
        item->enabled = id != 0xb1;
        menu->AddItem(item.get());
    }
    menu->SetItemMetrics(44, 44, 5);
    ASSERT_TRUE(menu->Init());
    Add(view.window.get(), menu.get(), 0xd1, {200, 300, 244, 450});
    ASSERT_EQ(menu->GetParent(), view.window.get());
    const auto usable = [&menu](Uint32 id) { return menu->FindItem(id)->IsEnabled(); };

    system->RefreshWindowStates();
    EXPECT_TRUE(usable(0xb1));
    EXPECT_FALSE(usable(0xc1));
    EXPECT_FALSE(usable(0xc2));

    Drain();
    EXPECT_TRUE(system->OnItemMenuShown(static_cast<IVYRWinButtonMenu*>(menu.get())));
    EXPECT_EQ(controller->GetHighlightedWindow(), static_cast<cIKWWin*>(menu.get()));
    EXPECT_EQ(b1->blinks, Blinks({0x7FFFFFFF, 0})) << "the button's blinking stops";
    EXPECT_EQ(menu->GetSelectedID(), 0xb1u);
    // The item's row 1 is anchored 16 pixels right of the buttons, at the row's middle.
    Drain();
    Drain();
    ASSERT_EQ(controller->GetShownArrow(), arrowA.get());
    EXPECT_EQ(Corner(arrowA.get()), std::make_pair(260, 371 - 30));
    // Shown again, the menu already holds the highlight and nothing more is posted.
    controller->PointArrowAt(900, 20, 950, 40);
    EXPECT_TRUE(system->OnItemMenuShown(static_cast<IVYRWinButtonMenu*>(menu.get())));
    Drain();
    Drain();
    EXPECT_EQ(controller->GetShownArrow(), arrowB.get());

    system->EndTutorial(false);
    for (const Uint32 id : {0xc1u, 0xb1u, 0xc2u})
        EXPECT_TRUE(usable(id)) << std::hex << id;
}
