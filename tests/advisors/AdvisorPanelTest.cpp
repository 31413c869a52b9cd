#include "advisors/cVYRAdvisor.h"
#include "advisors/cVYRAdvisorSystem.h"
#include "advisors/panel/cVYRAdvisorFaceView.h"
#include "advisors/panel/cVYRAdvisorPanel.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWMessage.h"
#include "gameui/common/IVYRWinAdviceList.h"
#include "gameui/common/cVYRWinAdviceList.h"
#include "gameui/panels/mypell/VYRAdviceStyles.h"
#include "tests/util/RepoDataSet.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRModelResource.h"
#include "render/context/cVYRDrawContext.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/city/FakeSimulator.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/networks/TestCityView.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "web/window/cIKWHTMLWindow.h"
#include "web/www/cKWWWWDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// The planning advisor with an alarm and good news, and a safety advisor with bad news.
constexpr const char* kPanelScript = R"(
game = {}
advisors = { { id = 0x17, class_id = 0xeac937b4, advice_type = 7, caption = 'Planning',
                 name = 'Pat' },
             { id = 0x15, class_id = 0xeac937b4, advice_type = 8, caption = 'Safety',
                 name = 'Sam' } }
advisor_heads = { { advisor_type = 0x17, advisor_gender = 1, [0] = 0x7100, [1] = 0x7101,
    [2] = 0x7102, [3] = 0x7103, [4] = 0x7104, [5] = 0x7105, [6] = 0x7106, [7] = 0x7107 } }
local function advice(type, guid, title, mood, priority)
  return { type = type, guid = guid, class_id = 0x8a09f5f4, title = title,
    message = title .. ' news', mood = mood, priority = priority, trigger = '1',
    frequency = 1, timeout = 1000, no_timeout = 1 }
end
advices = { advice(7, 0x101, 'Fire', 0, 80), advice(7, 0x102, 'Park', 5, 20),
            advice(8, 0x103, 'Flood', 1, 50) }
)";

// The city view: a window under the main window that the panel loads its layout into.
class cPanelCityView final : public cTestCityView
{
public:
    cIKWWin* GetWindow() override { return panelWindow.get(); }
    cKWRefPtr<KWWin> panelWindow;
};

// The window classes of the game's layouts, then the advisors' classes.
class cPanelCOM final : public cIKWCOM
{
public:
    explicit cPanelCOM(cIKWCOM& next) : mNext(next) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetWinModuleDirector()->GetClassObject(classId, iid, out) ||
               KWGetMarkupCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetWinLayoutCOMDirector()->GetClassObject(classId, iid, out) ||
               (classId == kKWHTMLWindowCID &&
                KWGetWWWWDirector()->GetClassObject(classId, iid, out)) ||
               mNext.GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

private:
    cIKWCOM& mNext;
};

class AdvisorPanel : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        KWSetCOM(&windowCom);
        simulator.date.SetDate(3, 1, 2001);
        simulator.day = simulator.date.GetDayNumber();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        view.panelWindow = new KWWin(manager.get(), nullptr);
        view.panelWindow->SetArea(0, 0, 800, 600);
        manager->GetMainWindow()->AddChild(view.panelWindow.get());
        VYRSetCachedView3DWin(&view);
        SetVYRCity(&city);
        ASSERT_TRUE(Run(Script()));
        MakeSystem();
        Advise();
        if (HasFatalFailure())
            return;
        panel = system->GetAdvisorPanel();
        ASSERT_NE(panel, nullptr);
    }
    virtual std::string Script() const { return kPanelScript; }
    // The days of advice the panel's tests start from.
    virtual void Advise()
    {
        // An advisor brings out one advice a day.
        for (int day = 0; day < 3; ++day)
        {
            for (Sint32 id : {0x17, 0x15})
            {
                cIVYRAdvisor* advisor = system->GetAdvisor(id);
                ASSERT_NE(advisor, nullptr);
                advisor->OnAdvisorTick(1);
                advisor->OnAdvisorTick(0);
            }
            simulator.date.AddDay();
            simulator.day = simulator.date.GetDayNumber();
        }
        messages->ProcessQueue(messages->GetQueueLength());
        ASSERT_EQ(system->GetAdvisor(0x17)->GetActiveAdvice().size(), 2u);
    }
    void TearDown() override
    {
        if (system)
            system->Shutdown();
        system.Reset();
        ClearVYRCity(&city);
        VYRSetCachedView3DWin(nullptr);
        manager->GetMainWindow()->RemoveChild(view.panelWindow.get());
        view.panelWindow.Reset();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
        cAdvisorFixture::TearDown();
    }
    cIKWWin* Find(Uint32 id) const { return view.panelWindow->FindWindowByID(id); }
    bool Shown(Uint32 id) const
    {
        cIKWWin* window = Find(id);
        return window && window->IsVisible();
    }
    // The player's click on the button, which tells its notify target.
    void Click(Uint32 id)
    {
        cIKWWin* button = Find(id);
        ASSERT_NE(button, nullptr) << std::hex << id;
        const auto x = static_cast<std::uintptr_t>(button->GetWidth() / 2);
        const auto y = static_cast<std::uintptr_t>(button->GetHeight() / 2);
        manager->SendWinMsgRecord(button, {kKWWinMsgLButtonDown, x, y, 0});
        manager->SendWinMsgRecord(button, {kKWWinMsgLButtonUp, x, y, 0});
        manager->ProcessPostedMessages();
    }
    // Without a text database the script's plain titles come with its mark, taken off here.
    static std::string Plain(std::string text)
    {
        static const std::string mark = "***_NOT_IN_TEXT_DATABASE_*** ";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.erase(at, mark.size());
        return text;
    }
    std::string ListHtml() const
    {
        std::string html;
        IVYRWinAdviceList* list = panel->GetListControl();
        if (cIKWHTMLWindow* htmlView =
                list ? static_cast<cVYRWinAdviceList*>(list->GetWindow())->GetHTMLView() : nullptr)
            htmlView->GetSource(html);
        return Plain(html);
    }
    std::vector<std::string> ShownTitles() const
    {
        std::vector<std::string> titles;
        for (const cKWRefPtr<cIVYRAdvice>& advice : panel->GetShownAdvice())
            titles.push_back(Plain(advice->GetTitle()->ToChar()));
        return titles;
    }
    static std::string Title(const char* open, const char* title, const char* close)
    {
        return std::string(open) + " FACE=\"StocletITC TT\" SIZE=3><B>" + title + close;
    }
    cIVYRAdvice* PlanningAdvice(const char* title) const
    {
        for (const auto& [advice, index] : system->GetAdvisor(0x17)->GetActiveAdvice())
            if (Plain(advice->GetTitle()->ToChar()) == title)
                return advice.get();
        return nullptr;
    }

    cPanelCOM windowCom{com};
    cFakeSimulator simulator;
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kVYRAdvisorPanelLayout, "advisor-panel.txt"}})};
    cPanelCityView view;
    cStartCity city;
    cVYRAdvisorPanel* panel = nullptr;
};

constexpr Uint32 kPlanningButton = 0xca15c7cf;
constexpr Uint32 kSafetyButton = 0x6a15c7aa;
constexpr Uint32 kLargerButton = 0x2a84b45a;
constexpr Uint32 kSmallerButton = 0x2a84b45b;
constexpr Uint32 kSmallBackButton = 0x0a15efbc;
constexpr Uint32 kLargeBackButton = 0x2a1d973e;
constexpr Uint32 kOverviewCloseButton = 0x0a1d96cc;

} // namespace

// The advisor system's init makes the panel, which loads the data set's layout into the city
// view with its three windows hidden, takes the advisors' messages while its window has it as
// handler and gives every overview face a head of its own; Show and Hide open and close the
// overview and switch the heads' animation.
TEST_F(AdvisorPanel, InitLoadsTheHiddenWindowsAndShowOpensTheOverviewWithItsHeads)
{
    for (Uint32 id : {kVYRAdvisorOverviewID, kVYRAdvisorSmallPanelID, kVYRAdvisorLargePanelID})
    {
        ASSERT_NE(Find(id), nullptr) << std::hex << id;
        EXPECT_FALSE(Shown(id)) << std::hex << id;
        EXPECT_FALSE(Find(id)->GetFlag(kKWWinFlagAcceptFocus)) << std::hex << id;
    }
    EXPECT_TRUE(panel->IsRegistered());
    EXPECT_EQ(panel->GetMode(), 0);
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
    {
        cVYRAdvisorFaceView* face = panel->GetFaceView(i);
        ASSERT_NE(face, nullptr) << i;
        EXPECT_EQ(face->GetAdvisorID(), kVYRAdvisorSlots[i].advisorId);
        EXPECT_TRUE(face->IsAttached()) << "the face window's handler";
        EXPECT_FALSE(face->IsActive());
        EXPECT_TRUE(Find(kVYRAdvisorSlots[i].faceWindowId)->GetFlag(kKWWinFlagSeparatePass));
    }
    // The planning advisor's alarm makes its face alarmed; an advisor without advice is neutral.
    EXPECT_EQ(panel->GetFaceView(3)->GetExpression(), 3);
    EXPECT_EQ(panel->GetFaceView(0)->GetExpression(), 0);

    system->ShowAdvisorPanel();
    EXPECT_TRUE(system->IsAdvisorPanelShown());
    EXPECT_TRUE(Shown(kVYRAdvisorOverviewID));
    EXPECT_TRUE(panel->GetFaceView(3)->IsActive());
    EXPECT_EQ(panel->GetFaceView(3)->GetPrimaryInstance(), 0x7103u) << "the alarmed head";
    EXPECT_EQ(panel->GetFaceView(3)->GetSecondaryInstance(), 0x7107u);
    Click(kOverviewCloseButton);
    EXPECT_FALSE(system->IsAdvisorPanelShown());
    EXPECT_FALSE(Shown(kVYRAdvisorOverviewID));
    EXPECT_FALSE(panel->GetFaceView(3)->IsActive());
    EXPECT_EQ(panel->GetFaceView(3)->GetPrimaryInstance(), 0u) << "an idle head holds no model";

    system->DestroyAdvisorPanel();
    EXPECT_EQ(system->GetAdvisorPanel(), nullptr);
    EXPECT_EQ(Find(kVYRAdvisorOverviewID), nullptr) << "its windows go with it";
}

// The planning advisor's button opens the small panel with the advisor's caption, its head and
// its advice, highest priority first, styled by mood: the alarm's blinking red title, the good
// news in green; the list's two buttons are disabled while it shows.
TEST_F(AdvisorPanel, AnAdvisorsButtonOpensItsSmallPanelWithItsAdviceByMood)
{
    system->ShowAdvisorPanel();
    Click(kPlanningButton);
    EXPECT_EQ(panel->GetMode(), 1);
    EXPECT_EQ(panel->GetCurrentAdvisorID(), 0x17);
    EXPECT_EQ(panel->GetCurrentIndex(), 3u);
    EXPECT_FALSE(Shown(kVYRAdvisorOverviewID));
    EXPECT_TRUE(Shown(kVYRAdvisorSmallPanelID));
    EXPECT_STREQ(Find(kVYRAdvisorCaptionIDs[0])->GetCaption().ToChar(), "Planning - Pat");
    ASSERT_NE(panel->GetListControl(), nullptr);
    EXPECT_EQ(panel->GetListControl()->GetWindow()->GetID(), kVYRAdvisorSmallListID);
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
        EXPECT_EQ(panel->GetFaceView(i) != nullptr, i == 3) << "only the chosen advisor's head";
    EXPECT_TRUE(panel->GetFaceView(3)->IsActive());
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Fire", "Park"}));

    const std::string html = ListHtml();
    const size_t fire =
        html.find(Title("<BLINK><FONT COLOR=\"#f70a0b\"", "Fire", "</B></FONT></BLINK>"));
    const size_t park = html.find(Title("<FONT COLOR=\"#095a22\"", "Park", "</B></FONT>"));
    ASSERT_NE(fire, std::string::npos) << html;
    ASSERT_NE(park, std::string::npos) << html;
    EXPECT_LT(fire, park) << "the higher priority first";
    EXPECT_EQ(html.find("Flood"), std::string::npos) << "another advisor's advice";
    for (Uint32 id : kVYRAdvisorListButtonIDs)
        EXPECT_FALSE(Find(id)->IsEnabled()) << std::hex << id;

    // Once no longer shown, the alarm is grey and stops blinking.
    PlanningAdvice("Fire")->SetFlags(kAdviceFlagShown, false);
    panel->RenderList();
    const std::string grey = ListHtml();
    EXPECT_NE(grey.find(Title("<FONT COLOR=\"#8e9499\"", "Fire", "</B></FONT>")), std::string::npos)
        << grey;
    EXPECT_EQ(grey.find("<BLINK>"), std::string::npos) << grey;
}

// The larger and smaller buttons swap the detail panels and their lists, and the size chosen
// last opens with the next advisor even after going back to the overview.
TEST_F(AdvisorPanel, ThePanelSizeChosenLastOpensWithTheNextAdvisor)
{
    system->ShowAdvisorPanel();
    Click(kPlanningButton);
    Click(kLargerButton);
    EXPECT_EQ(panel->GetMode(), 2);
    EXPECT_TRUE(panel->IsLargeView());
    EXPECT_TRUE(Shown(kVYRAdvisorLargePanelID));
    EXPECT_FALSE(Shown(kVYRAdvisorSmallPanelID));
    ASSERT_NE(panel->GetListControl(), nullptr);
    EXPECT_EQ(panel->GetListControl()->GetWindow()->GetID(), kVYRAdvisorLargeListID);
    EXPECT_NE(ListHtml().find("<B>Park</B>"), std::string::npos);
    EXPECT_STREQ(Find(kVYRAdvisorCaptionIDs[1])->GetCaption().ToChar(), "Planning - Pat");

    Click(kLargeBackButton);
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_EQ(panel->GetCurrentAdvisorID(), -1);
    EXPECT_TRUE(Shown(kVYRAdvisorOverviewID));
    EXPECT_FALSE(Shown(kVYRAdvisorLargePanelID));
    for (Uint32 i = 0; i < kVYRAdvisorCount; ++i)
        EXPECT_NE(panel->GetFaceView(i), nullptr) << "every head again";
    EXPECT_TRUE(panel->IsLargeView());

    Click(kSafetyButton);
    EXPECT_EQ(panel->GetMode(), 2) << "the large panel again";
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Flood"}));
    Click(kSmallerButton);
    EXPECT_EQ(panel->GetMode(), 1);
    EXPECT_FALSE(panel->IsLargeView());
    EXPECT_TRUE(Shown(kVYRAdvisorSmallPanelID));
    EXPECT_EQ(panel->GetListControl()->GetWindow()->GetID(), kVYRAdvisorSmallListID);
    Click(kSmallBackButton);
    EXPECT_EQ(panel->GetMode(), 0);
    // Without an advisor the size buttons do nothing.
    panel->ShowLargePanel();
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_FALSE(Shown(kVYRAdvisorLargePanelID));
}

// The advisors' messages: an advice added for the shown advisor joins the end of its list,
// one of another advisor never does; the list's close request takes the advice out; the
// list's open or close of a row gives that advisor's head the row's mood.
TEST_F(AdvisorPanel, TheAdvisorsMessagesChangeOnlyTheShownAdvisorsList)
{
    system->ShowAdvisorPanel();
    Click(kPlanningButton);
    cIVYRAdvice* flood = nullptr;
    for (const auto& [advice, index] : system->GetAdvisor(0x15)->GetActiveAdvice())
        flood = advice.get();
    ASSERT_NE(flood, nullptr);
    const auto send = [this](Uint32 type, cIVYRAdvice* advice)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject(2, advice);
        messages->Send(message.get());
    };
    send(kVYRMessageAdvisors_AdviceAdded, flood);
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Fire", "Park"}));
    send(kVYRMessageAdvisors_AdviceAdded, PlanningAdvice("Fire"));
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Fire", "Park", "Fire"}));
    send(kVYRMessageAdviseList_RemoveCommand, PlanningAdvice("Fire"));
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Park", "Fire"})) << "the first of it";
    send(kVYRMessageAdviseList_RemoveCommand, flood);
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Park", "Fire"}));
    // Something that is no advice only refreshes the list.
    send(kVYRMessageAdvisors_AdviceRemoved, nullptr);
    EXPECT_NE(ListHtml().find("<B>Park</B>"), std::string::npos);
    for (Uint32 id : kVYRAdvisorListButtonIDs)
        EXPECT_FALSE(Find(id)->IsEnabled()) << "disabled again by the new list";

    cKWRefPtr<cKWMessage> clicked = KWCreateMessage(kMsgAdviceClickedChanged);
    clicked->SetData(1, 0x17);
    clicked->SetData(2, 5);
    messages->Send(clicked.get());
    EXPECT_EQ(panel->GetFaceView(3)->GetExpression(), 1) << "pleased by the good news";
}

// A press of an advisor's button lowers its head by the shift the button reports.
TEST_F(AdvisorPanel, AnAdvisorButtonsPressShiftsItsHead)
{
    cIKWWinGen* window = panel->GetPanelWindow();
    ASSERT_NE(window, nullptr);
    window->GetWindow()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgPressChanged, kPlanningButton, 4});
    EXPECT_EQ(panel->GetFaceView(3)->GetHighlightShift(), 4);
    EXPECT_EQ(panel->GetFaceView(0)->GetHighlightShift(), 0);
}

// The mood of an advisor is its active advice's lowest, read up to the first alarm; moods map
// to the four expressions, other moods keep their number and have no head.
TEST(AdvisorFace, MoodsAndExpressions)
{
    EXPECT_EQ(cVYRAdvisorPanel::AdvisorMood(nullptr), 3);
    const struct
    {
        Sint32 mood;
        Sint32 expression;
    } cases[] = {{0, 3}, {1, 2}, {3, 0}, {5, 1}, {2, 2}, {7, 7}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(VYRAdvisorExpressionOfMood(c.mood), c.expression) << c.mood;
}

// The same expression twice keeps the loaded heads; an expression without heads holds none.
TEST_F(AdvisorPanel, TheHeadsFollowTheExpression)
{
    EXPECT_EQ(cVYRAdvisorPanel::AdvisorMood(system->GetAdvisor(0x17)), 0) << "alarm and good news";
    EXPECT_EQ(cVYRAdvisorPanel::AdvisorMood(system->GetAdvisor(0x15)), 1);
    system->ShowAdvisorPanel();
    cVYRAdvisorFaceView* face = panel->GetFaceView(3);
    ASSERT_NE(face, nullptr);
    face->SetMood(5);
    EXPECT_EQ(face->GetExpression(), 1);
    EXPECT_EQ(face->GetPrimaryInstance(), 0x7101u);
    EXPECT_EQ(face->GetSecondaryInstance(), 0x7105u);
    face->SetMood(3);
    EXPECT_EQ(face->GetPrimaryInstance(), 0x7100u);
    face->SetMood(7);
    EXPECT_EQ(face->GetExpression(), 7);
    EXPECT_EQ(face->GetPrimaryInstance(), 0u) << "no heads for mood 7";
    EXPECT_EQ(face->GetCurrentModel(), nullptr);
    face->TickAnimation(40.0f);
    EXPECT_EQ(face->GetLoopCount(), 0);
    // A face of an advisor the city has not: no heads at all.
    cVYRAdvisorFaceView* other = panel->GetFaceView(6);
    ASSERT_NE(other, nullptr);
    other->SetMood(0);
    EXPECT_EQ(other->GetPrimaryInstance(), 0u);
}

// Init again makes a new panel: the first one goes with its windows and its messages, so the
// view holds one set of the panel's windows and the new panel answers the buttons.
TEST_F(AdvisorPanel, ASecondInitReplacesThePanelAndItsWindows)
{
    const cKWRefPtr<cVYRAdvisorPanel> first(panel);
    system->Init();
    manager->DestroyPendingWindows();
    cVYRAdvisorPanel* second = system->GetAdvisorPanel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_FALSE(first->IsRegistered()) << "the first one hears no more advice";
    EXPECT_EQ(first->GetPanelWindow(), nullptr);
    Uint32 overviews = 0;
    view.panelWindow->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            *static_cast<Uint32*>(context) +=
                static_cast<cIKWWin*>(child)->GetID() == kVYRAdvisorOverviewID;
            return true;
        },
        &overviews);
    EXPECT_EQ(overviews, 1u);
    EXPECT_TRUE(second->IsRegistered());
    panel = second;
    Click(kPlanningButton);
    EXPECT_EQ(second->GetMode(), 1);
    EXPECT_EQ(first->GetMode(), 0);
}

namespace
{

// A renderer whose draw context draws through a driver that writes down its calls.
class cHeadsRenderer final : public cTestRenderScene
{
public:
    cHeadsRenderer()
    {
        driver.mode.textureUnits = 1;
        context.SetDriver(&driver);
        context.Init();
    }
    cVYRDrawContext* GetDrawContext() override { return &context; }
    void BeginExternalDrawing() override { driver.calls.push_back("BeginExternalDrawing"); }
    bool EndExternalDrawing() override
    {
        driver.calls.push_back("EndExternalDrawing");
        return true;
    }

    cRecordingDriver driver;
    cVYRDrawContext context;
};

// The panel over the data set's advisors' script, with the head models of its art file read
// through the resource manager and the model factory the game registers.
class AdvisorPanelDataSet : public AdvisorPanel
{
protected:
    // The data builder sets and clears the framework while it reads layouts back.
    static void SetUpTestSuite() { RepoDataSetFailure(); }

    void SetUp() override
    {
        AdvisorPanel::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RepoDataSetFailure(), "");
        rig = std::make_unique<cModelReadRig>();
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(frameWork.AddSystemService(rig->materials));
        ASSERT_TRUE(frameWork.AddSystemService(rig->textures));
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        art = new cKWDBSegmentPackedFile();
        ASSERT_TRUE(art->InitDefault());
        ASSERT_TRUE(
            art->SetPath(cPXString((RepoDataSetFolder() / "Varnholt Art.dat").string().c_str())));
        ASSERT_TRUE(art->Open(true, false));
        ASSERT_TRUE(resources->AddSegment(art));
        ASSERT_TRUE(resources->RegisterFactory(kVYRModelResourceFactoryID, kVYRModelResourceType,
                                               rig->factory));
        VYRClearServiceCache();
        CacheAppServices();
    }
    void TearDown() override
    {
        VYRSetCurrent3DRender(nullptr);
        // The heads' models go with the system before their resources do.
        if (system)
            system->Shutdown();
        system.Reset();
        if (art)
        {
            resources->RemoveSegment(art);
            art->Close();
        }
        resources->Shutdown();
        frameWork.RemoveSystemService(resources);
        if (rig)
        {
            frameWork.RemoveSystemService(rig->textures);
            frameWork.RemoveSystemService(rig->materials);
        }
        rig.reset();
        KWSetFrameWork(&frameWork);
        AdvisorPanel::TearDown();
    }
    std::string Script() const override
    {
        std::ifstream in(VH_SOURCE_DIR "/data/advisors/planning.lua");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The data set's advisors begin without advice.
    void Advise() override {}

    std::unique_ptr<cModelReadRig> rig;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager};
    cKWRefPtr<cKWDBSegmentPackedFile> art;
};

constexpr Sint32 kPanelAdvisors[] = {0x19, 0x15, 0x16, 0x17, 0x18, 0x1a, 0x1b};

} // namespace

// The data set's seven panel advisors each have their heads: the overview's faces load the
// neutral head of their advisor from the art file and, as their windows draw, draw it through
// the renderer's context in their square of the screen, on the square's colour and in a depth
// buffer of its own, and give the driver its viewport back.
TEST_F(AdvisorPanelDataSet, EachOverviewFaceDrawsItsAdvisorsHeadFromTheDataSet)
{
    cHeadsRenderer renderer;
    VYRSetCurrent3DRender(&renderer);
    system->ShowAdvisorPanel();
    for (size_t i = 0; i < std::size(kPanelAdvisors); ++i)
    {
        SCOPED_TRACE(testing::Message() << std::hex << kPanelAdvisors[i]);
        cVYRAdvisorFaceView* face = panel->GetFaceView(static_cast<Uint32>(i));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetExpression(), 0) << "no advice: neutral";
        EXPECT_EQ(face->GetPrimaryInstance(),
                  0x7a0d1000u + static_cast<Uint32>(kPanelAdvisors[i]) * 16);
        EXPECT_NE(face->GetCurrentModel(), nullptr) << "the head is in the art file";
        EXPECT_NE(face->GetSecondaryModel(), nullptr);
    }
    manager->DrawAll();
    const Sint32 screenHeight = manager->GetMainWindow()->GetHeight();
    for (size_t i = 0; i < std::size(kPanelAdvisors); ++i)
    {
        SCOPED_TRACE(testing::Message() << std::hex << kPanelAdvisors[i]);
        cVYRAdvisorFaceView* face = panel->GetFaceView(static_cast<Uint32>(i));
        EXPECT_GE(face->GetDrawCount(), 1u) << "its window drew it";
        const KWRect& area = face->GetScreenArea();
        const std::string viewport = "SetViewport(" + std::to_string(area.left) + "," +
                                     std::to_string(screenHeight - area.bottom) + "," +
                                     std::to_string(area.right - area.left) + "," +
                                     std::to_string(area.bottom - area.top) + ")";
        // From the viewport to the end of the draw: the window's colour and a fresh depth
        // buffer, the head's triangles, and the viewport as it was.
        const auto at =
            std::find(renderer.driver.calls.begin(), renderer.driver.calls.end(), viewport);
        ASSERT_NE(at, renderer.driver.calls.end()) << viewport;
        const auto end = std::find(at, renderer.driver.calls.end(), "EndExternalDrawing");
        ASSERT_NE(end, renderer.driver.calls.end());
        const std::vector<std::string> draw(at, end);
        const auto has = [&draw](const std::string& call)
        { return std::find(draw.begin(), draw.end(), call) != draw.end(); };
        EXPECT_TRUE(has("ClearColor(" + DriverArg(222 / 255.0f) + "," + DriverArg(232 / 255.0f) +
                        "," + DriverArg(227 / 255.0f) + ",1)"));
        EXPECT_TRUE(
            has("Clear(" + std::to_string(kKWGDriverClearDepth | kKWGDriverClearColor) + ")"));
        EXPECT_TRUE(std::any_of(draw.begin(), draw.end(),
                                [](const std::string& call)
                                { return call.rfind("DrawElements(", 0) == 0; }))
            << "the head's triangles";
        EXPECT_EQ(draw.back(), "SetViewport(0,0,0,0)") << "the driver's own viewport again";
    }
}

// The planner's face in the small panel takes its head for each mood from the data set, and
// the same head for the second animation.
TEST_F(AdvisorPanelDataSet, ThePlannersFaceTakesTheHeadOfEachMood)
{
    system->ShowAdvisorPanel();
    Click(kPlanningButton);
    cVYRAdvisorFaceView* face = panel->GetFaceView(3);
    ASSERT_NE(face, nullptr);
    const struct
    {
        Sint32 mood;
        Uint32 head;
    } cases[] = {{5, 0x7a0d1171}, {1, 0x7a0d1172}, {0, 0x7a0d1173}, {3, 0x7a0d1170}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mood);
        face->SetMood(c.mood);
        EXPECT_EQ(face->GetPrimaryInstance(), c.head);
        EXPECT_EQ(face->GetSecondaryInstance(), c.head);
        EXPECT_NE(face->GetCurrentModel(), nullptr) << "the head is in the art file";
    }
}

// Each advisor's button of the data set's layout opens the small panel of that advisor, with its
// caption and name, and its face there holds its own neutral head.
TEST_F(AdvisorPanelDataSet, EachAdvisorsButtonOpensItsPanelWithItsHead)
{
    const struct
    {
        Uint32 button;
        const char* caption;
    } buttons[] = {{0xaa15c795, "Utilities - Greta Lund"},  {0x6a15c7aa, "Safety - Jonas Brekke"},
                   {0x6a15c7be, "Health - Mira Holm"},      {kPlanningButton, nullptr},
                   {0xaa15c7e2, "Finance - Anton Veit"},    {0x2a15c7f1, "Traffic - Paul Sander"},
                   {0x8a15c802, "Education - Ruth Ahlgren"}};
    system->ShowAdvisorPanel();
    for (size_t i = 0; i < std::size(buttons); ++i)
    {
        SCOPED_TRACE(testing::Message() << std::hex << kPanelAdvisors[i]);
        Click(buttons[i].button);
        EXPECT_EQ(panel->GetCurrentAdvisorID(), kPanelAdvisors[i]);
        if (buttons[i].caption)
            EXPECT_STREQ(Find(kVYRAdvisorCaptionIDs[0])->GetCaption().ToChar(), buttons[i].caption);
        cVYRAdvisorFaceView* face = panel->GetFaceView(static_cast<Uint32>(i));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetPrimaryInstance(),
                  0x7a0d1000u + static_cast<Uint32>(kPanelAdvisors[i]) * 16);
        EXPECT_NE(face->GetCurrentModel(), nullptr);
        Click(kSmallBackButton);
    }
}
