#include "app/VYRServiceCache.h"
#include "app/cIKWLayoutResolver.h"
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRWindowPositionStore.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCOMDirector.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWTickMessageServer.h"
#include "gameui/VYRBudgetDialogs.h"
#include "gameui/budget/VYRBudgetDetailBuilders.h"
#include "gameui/budget/cVYRBudgetDetailDialog.h"
#include "gameui/panels/budget/cVYRBudgetPageDialogs.h"
#include "gameui/panels/budget/cVYRBudgetPanelController.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "gfx/2d/cKWBitmap.h"
#include "region/cVYRRegionalCity.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/ordinances/cVYROrdinanceSimulator.h"
#include "tests/advisors/TutorialSystemDefaults.h"
#include "tests/city/FakeApp.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/simulation/OrdinanceDefaults.h"
#include "tests/simulation/OrdinanceSimulatorDefaults.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cKWFont.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kFundsText = 0xaa3ac100;
constexpr Uint32 kBalanceText = 0xaa3ac103;
constexpr Uint32 kIncomeText = 0xaa3ac101;
constexpr Uint32 kExpenseText = 0xaa3ac102;
constexpr Uint32 kBalanceLabel = 0xaa3ac104;
constexpr Uint32 kFundsLabel = 0xaa3ac107;
constexpr Uint32 kDetailedFundsText = 0xaa3ac10e;
constexpr Uint32 kRed = 0xff770000;
constexpr Uint32 kNormal = 0xff445566;

class cBudgetApp final : public cModalListApp
{
public:
    cVYRWindowPositionStore* GetWindowPositionStore() override { return nullptr; }
};

// Counts the hidden pauses, as the driver's count would go.
class cPausingDriver final : public cFakeSimulator
{
public:
    void HiddenPause() override
    {
        ++hidden;
        ++taken;
    }
    void HiddenUnpause() override { --hidden; }
    bool IsHiddenPaused() const override { return hidden > 0; }
    int hidden = 0;
    int taken = 0;
};

class cTestOrdinance final : public cStandIn<cOrdinanceDefaults>
{
public:
    cTestOrdinance(Uint32 id, Sint64 amount, bool on) : id(id), amount(amount), on(on) {}
    Uint32 GetID() const override { return id; }
    cIKWPropertyHolder* GetPropertyHolder() override { return nullptr; }
    bool IsOn() const override { return on; }
    Sint64 GetCurrentMonthlyAmount() const override { return amount; }
    Sint64 ComputeMonthlyAmount() override { return amount; }
    bool GetGroupFlag() const override { return amount >= 0; }
    Uint32 id;
    Sint64 amount;
    bool on;
};

class cTestOrdinances final : public cStandIn<cOrdinanceSimulatorDefaults>
{
public:
    Uint32 GetAvailableOrdinanceCount() override { return static_cast<Uint32>(list.size()); }
    Uint32 GetAvailableOrdinances(Uint32* ids, Uint32* count) override
    {
        const Uint32 n = std::min<Uint32>(*count, static_cast<Uint32>(list.size()));
        for (Uint32 i = 0; i < n; ++i)
            ids[i] = list[i].id;
        *count = n;
        return n;
    }
    bool IsOrdinanceOn(Uint32 id) override
    {
        const cTestOrdinance* o = Find(id);
        return o && o->on;
    }
    cIVYROrdinance* GetOrdinance(Uint32 id) override { return Find(id); }
    bool SetOrdinanceOn(Uint32 id, bool on) override
    {
        switched.push_back({id, on});
        cTestOrdinance* o = Find(id);
        if (o)
            o->on = on;
        return o != nullptr;
    }
    Sint64 GetMonthlyExpenses() const override { return 0; }
    Sint64 GetMonthlyIncome() const override { return 0; }
    Sint32 SumOrdinanceProperty(Uint32, Uint32) override { return 0; }
    Float32 MultiplyOrdinanceProperty(Uint32, Uint32) override { return 1.0f; }
    cTestOrdinance* Find(Uint32 id)
    {
        for (cTestOrdinance& o : list)
            if (o.id == id)
                return &o;
        return nullptr;
    }
    std::vector<cTestOrdinance> list;
    std::vector<std::pair<Uint32, bool>> switched;
};

// The budget window under a stand-in for the city view's window, over the city's real budget
// simulator, with the program's window manager, message server and animation ticks.
class BudgetPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(tickMessages.get());
        frameWork.AddSystemService(messages.get());
        messages->Init();
        frameWork.AddSystemService(ticks.get());
        ticks->Init();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 1024, 768);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        view = new cHookWin(manager.get(), nullptr, "view");
        view->SetArea(0, 0, 1024, 768);
        manager->GetMainWindow()->AddChild(view.get());
        budget = new cVYRBudgetSimulator();
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = budget.get();
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &driver;
        gVYRCachedCitySubsystems[kVYRSubsystemOrdinanceSimulator] = &ordinances;
    }
    void TearDown() override
    {
        if (panel)
            panel->Shutdown();
        panel.Reset();
        ClearCitySubsystemCache();
        budget.Reset();
        manager->GetMainWindow()->RemoveChild(view.get());
        view.Reset();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(comBefore);
        ticks->Shutdown();
        frameWork.RemoveSystemService(ticks.get());
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        frameWork.RemoveSystemService(tickMessages.get());
        KWSetFrameWork(nullptr);
    }

    cVYRBudgetPanelController& Panel()
    {
        panel = new cVYRBudgetPanelController(view.get());
        panel->Init();
        return *panel;
    }
    cIKWWin* Window(Uint32 id) const { return view->FindWindowByID(id); }
    bool Visible(Uint32 id) const
    {
        cIKWWin* window = Window(id);
        return window && window->IsVisible();
    }
    std::string Caption(Uint32 id) const
    {
        cIKWWin* window = Window(id);
        return window ? window->GetCaption().ToChar() : "(none)";
    }
    Uint32 Colour(Uint32 id) const
    {
        cKWRefPtr<cIKWWinText> text;
        Uint32 colour = 0;
        if (view->FindWindowByIDAs(id, kKWWinTextIID, text.AsPPVoid()) && text)
            text->GetColor(0, colour);
        return colour;
    }
    static std::string Money(Sint64 amount) { return "\u00a7" + std::to_string(amount); }
    // A press of the button as the button reports it to the panel window.
    void Click(Uint32 id) const
    {
        panel->GetWindow()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }
    cKWRefPtr<cIKWWinSpinner> Spinner(Uint32 id) const
    {
        cKWRefPtr<cIKWWinSpinner> spinner;
        view->FindWindowByIDAs(id, kKWWinSpinnerIID, spinner.AsPPVoid());
        return spinner;
    }
    cKWRefPtr<cIKWWinTextEdit> Field(Uint32 id) const
    {
        cKWRefPtr<cIKWWinTextEdit> field;
        view->FindWindowByIDAs(id, kKWWinTextEditIID, field.AsPPVoid());
        return field;
    }
    std::string FieldText(Uint32 id) const
    {
        cPXString text;
        if (const cKWRefPtr<cIKWWinTextEdit> field = Field(id))
            field->GetText(text);
        return text.ToChar();
    }
    // Typing into a field and leaving it, as the field reports it.
    void Type(Uint32 id, const char* text) const
    {
        const cKWRefPtr<cIKWWinTextEdit> field = Field(id);
        ASSERT_TRUE(field) << std::hex << id;
        field->SetText(text, static_cast<Uint32>(std::char_traits<char>::length(text)), false);
        panel->GetWindow()->DoWinMsg(
            {kKWMsgTextEditFocusLost, reinterpret_cast<std::uintptr_t>(field.get()), 0, 0});
    }
    void Send(Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        messages->Send(message.get());
    }
    // A department of the budget with one line item of that monthly cost and income.
    void Department(Uint32 departmentId, Uint32 groupId, Sint64 cost, Sint64 income)
    {
        cVYRDepartmentBudget* department =
            budget->GetOrCreateDepartmentBudget(departmentId, groupId);
        ASSERT_NE(department, nullptr);
        cVYRLineItem* item = department->CreateLineItem(departmentId + 1, false);
        ASSERT_NE(item, nullptr);
        item->SetIdealCost(cost);
        item->SetActualCost(cost);
        item->SetIncome(income);
        budget->OnDepartmentFundingChanged(department);
    }
    // The dialog's modal run: the test acts inside it, as the player would.
    void DuringRun(std::function<void(cIKWWin*)> act)
    {
        manager->modalLoop = [act](cIKWWin* window)
        {
            if (act)
                act(window);
            return 0;
        };
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWTickMessageServer> tickMessages{new cKWTickMessageServer()};
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kVYRBudgetPanelLayout, "city-budget.txt"},
                                {kVYRBudgetExpensesLayout, "city-budget-expenses.txt"},
                                {kVYRBudgetIncomeLayout, "city-budget-income.txt"}})};
    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cBudgetApp app;
    cPausingDriver driver;
    cTestOrdinances ordinances;
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cHookWin> view;
    cKWRefPtr<cVYRBudgetSimulator> budget;
    cKWRefPtr<cVYRBudgetPanelController> panel;
};

// The four windows come from the layout under the view, hidden; the controller is the summary
// panel's handler and registered at once; the buttons switch variant and close.
TEST_F(BudgetPanel, LoadsItsWindowsHiddenAndOpensEitherVariant)
{
    cVYRBudgetPanelController& p = Panel();
    ASSERT_NE(p.GetWindow(), nullptr);
    EXPECT_EQ(p.GetWindow()->GetID(), kVYRBudgetSummaryPanelID);
    EXPECT_TRUE(p.IsRegistered());
    for (Uint32 id : {kVYRBudgetSummaryPanelID, kVYRBudgetDetailedPanelID, kVYRBudgetTaxDialogID,
                      kVYRBudgetBondDialogID})
    {
        ASSERT_NE(Window(id), nullptr) << std::hex << id;
        EXPECT_EQ(Window(id)->GetParent(), static_cast<cIKWWin*>(view.get()));
        EXPECT_FALSE(Visible(id)) << std::hex << id;
    }
    EXPECT_FALSE(p.IsShown());
    // The tax dialog's buttons report to the panel window.
    EXPECT_EQ(Window(kVYRBudgetTaxKeepButtonID)->GetNotifyTarget(), p.GetWindow());

    p.Show();
    EXPECT_TRUE(p.IsShown());
    EXPECT_TRUE(Visible(kVYRBudgetSummaryPanelID));
    Click(kVYRBudgetExpandButtonID);
    EXPECT_EQ(p.GetPanelVariant(), 1);
    EXPECT_TRUE(Visible(kVYRBudgetDetailedPanelID));
    EXPECT_FALSE(Visible(kVYRBudgetSummaryPanelID));
    Click(0xaa3ac50f);
    EXPECT_TRUE(Visible(kVYRBudgetSummaryPanelID));
    EXPECT_FALSE(Visible(kVYRBudgetDetailedPanelID));
    Click(kVYRBudgetCloseButtonID);
    EXPECT_FALSE(p.IsShown());
    EXPECT_FALSE(Visible(kVYRBudgetSummaryPanelID));
    EXPECT_TRUE(p.IsRegistered()) << "a hidden panel still hears funding changes";

    // Closing destroys the windows and lets the controller go.
    p.Shutdown();
    EXPECT_FALSE(p.IsRegistered());
    EXPECT_EQ(p.GetWindow(), nullptr);
    manager->DestroyPendingWindows();
    for (Uint32 id : {kVYRBudgetSummaryPanelID, kVYRBudgetDetailedPanelID, kVYRBudgetTaxDialogID,
                      kVYRBudgetBondDialogID})
        EXPECT_EQ(Window(id), nullptr) << std::hex << id;
    EXPECT_EQ(p.GetRefCount(), 1u) << "only the test holds it";
}

// Funding messages only mark the panel; the next animation tick refreshes it once.
namespace
{

// A tutorial that runs and holds back every window command it is asked about.
class cBudgetTutorial final : public cStandIn<cTutorialSystemDefaults>
{
public:
    bool IsTutorialRunning() const override { return true; }
    bool OnWindowCommand(const Uint32 (&)[4]) override
    {
        ++asked;
        return allow;
    }
    bool OnItemMenuShown(cIKWUnknown*) override { return true; }
    int asked = 0;
    bool allow = false;
};

} // namespace

// While a tutorial runs, the panel asks it before a press does anything: a refused press is
// taken and changes nothing, an allowed one goes through.
TEST_F(BudgetPanel, ARunningTutorialIsAskedBeforeAPressActs)
{
    cStartCity city;
    SetVYRCity(&city);
    cBudgetTutorial tutorial;
    gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = &tutorial;
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    ASSERT_EQ(p.GetViewMode(), 0u);
    Click(kVYRBudgetYearlyButtonID);
    EXPECT_EQ(tutorial.asked, 1);
    EXPECT_EQ(p.GetViewMode(), 0u) << "refused";
    tutorial.allow = true;
    Click(kVYRBudgetYearlyButtonID);
    EXPECT_EQ(tutorial.asked, 2);
    EXPECT_EQ(p.GetViewMode(), 1u) << "allowed";
    gVYRCachedCitySubsystems[kVYRSubsystemTutorialSystem] = nullptr;
    ClearVYRCity(&city);
}

TEST_F(BudgetPanel, FundingMessagesRefreshOnceOnTheNextTick)
{
    cVYRBudgetPanelController& p = Panel();
    budget->SetTotalFunds(1000);
    p.Show();
    EXPECT_EQ(Caption(kFundsText), Money(1000));

    budget->SetTotalFunds(2000);
    Send(kMessageTypeFundingPercentageChanged);
    Send(kMessageTypeIdealMonthlyFundingChanged);
    Send(kMessageTypeFundingPercentageChanged);
    EXPECT_TRUE(p.IsDirty());
    EXPECT_EQ(Caption(kFundsText), Money(1000)) << "no refresh before the tick";
    ticks->Tick();
    EXPECT_EQ(Caption(kFundsText), Money(2000));
    EXPECT_FALSE(p.IsDirty());
    budget->SetTotalFunds(3000);
    ticks->Tick();
    EXPECT_EQ(Caption(kFundsText), Money(2000)) << "one refresh for the three messages";

    // Hidden, a request does nothing but a funding message still refreshes on the next tick.
    p.Hide();
    p.RequestRefresh();
    EXPECT_FALSE(p.IsDirty());
    Send(kMessageTypeFundingPercentageChanged);
    ticks->Tick();
    EXPECT_EQ(Caption(kFundsText), Money(3000));
    // Shown, a request marks it.
    p.Show();
    p.RequestRefresh();
    EXPECT_TRUE(p.IsDirty());
}

// "Income this month" and "Expenses this month" are the budget simulator's estimates for the
// month, not §0: shown at once, and again after each booking, when the city view asks for the
// refresh as the funds change.
TEST_F(BudgetPanel, TheMonthsIncomeAndExpensesAreTheBudgetsEstimatesAfterEachBooking)
{
    Department(0x200, 0xaa369059, 300, 40);
    cVYRBudgetPanelController& p = Panel();
    budget->SetTotalFunds(5000);
    p.Show();
    EXPECT_EQ(budget->GetEstimatedMonthlyIncome(), 40);
    EXPECT_EQ(Caption(kIncomeText), Money(40));
    EXPECT_EQ(Caption(kExpenseText), Money(budget->GetEstimatedMonthlyExpense()));
    EXPECT_GT(budget->GetEstimatedMonthlyExpense(), 0);

    Department(0x300, 0x4a357b40, 100, 250);
    cKWRefPtr<cKWMessage> month = KWCreateMessage(kVYRMessageZurNewMonth);
    budget->DoMessage(month.get());
    ASSERT_NE(budget->GetTotalFunds(), 5000) << "the booking moves the funds";
    p.RequestRefresh();
    ticks->Tick();
    EXPECT_EQ(Caption(kFundsText), Money(budget->GetTotalFunds()));
    EXPECT_EQ(Caption(kIncomeText), Money(290));
    EXPECT_EQ(Caption(kExpenseText), Money(budget->GetEstimatedMonthlyExpense()));
    EXPECT_EQ(Caption(kBalanceText),
              Money(budget->GetTotalFunds() - budget->GetEstimatedMonthlyExpense() + 290));
}

// Negative funds and balance are red in the monthly view; the yearly view sets no colours and
// shows the projected year.
TEST_F(BudgetPanel, NegativeAmountsAreRedMonthlyAndTheYearlyViewLeavesColours)
{
    cVYRBudgetPanelController& p = Panel();
    budget->SetTotalFunds(-500);
    p.Show();
    EXPECT_EQ(Caption(kFundsText), Money(-500));
    EXPECT_EQ(Colour(kFundsText), kRed);
    EXPECT_EQ(Colour(kFundsLabel), kRed);
    EXPECT_EQ(Colour(kBalanceText), kRed);
    EXPECT_EQ(Colour(kBalanceLabel), kRed);

    budget->SetTotalFunds(800);
    Click(kVYRBudgetYearlyButtonID);
    EXPECT_EQ(p.GetViewMode(), 1u);
    cKWRefPtr<cIKWWinBtn> yearly;
    ASSERT_TRUE(view->FindWindowByIDAs(kVYRBudgetYearlyButtonID, kKWWinBtnIID, yearly.AsPPVoid()));
    EXPECT_TRUE(yearly->IsChecked());
    EXPECT_EQ(Caption(kFundsText), Money(800));
    EXPECT_EQ(Colour(kFundsText), kRed) << "the yearly view keeps the monthly colours";
    EXPECT_EQ(Caption(kBalanceText),
              Money(800 - budget->GetProjectedYearExpense() + budget->GetProjectedYearIncome()));

    Click(kVYRBudgetMonthlyButtonID);
    EXPECT_EQ(p.GetViewMode(), 0u);
    EXPECT_EQ(Colour(kFundsText), kNormal);
    EXPECT_FALSE(yearly->IsChecked());
}

// The department figures are the budget's group summaries; yearly is twelve times monthly; the
// newer civic department wins the last expense text over the older one.
TEST_F(BudgetPanel, DepartmentFiguresComeFromTheBudgetsSummaries)
{
    Department(0x100, 0x4a357b40, 700, 0);  // police and fire
    Department(0x200, 0xaa369059, 300, 40); // transport: an expense and an income
    Department(0x300, 0xea357ecb, 111, 0);  // the older civic department
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    Click(kVYRBudgetExpandButtonID);
    const cVYRBudgetPanelController::sFigures& f = p.GetFigures();
    EXPECT_EQ(f.departmentExpense[1].monthly, 700);
    EXPECT_EQ(f.departmentExpense[1].yearly, 8400);
    EXPECT_EQ(f.departmentExpense[0].monthly, 300);
    EXPECT_EQ(f.departmentIncome[1].monthly, 40);
    EXPECT_EQ(f.departmentExpense[5].monthly, 111) << "the older department stands in";
    EXPECT_EQ(Caption(0xaa3ac125), Money(700));
    EXPECT_EQ(Caption(0xaa3ac123), Money(40));

    Department(0x400, 0xea597195, 222, 0);
    Click(kVYRBudgetDetailedYearlyButtonID);
    EXPECT_EQ(p.GetFigures().departmentExpense[5].monthly, 222) << "the newer one wins";
    EXPECT_EQ(Caption(0xaa3ac129), Money(222 * 12));
    EXPECT_EQ(Caption(0xaa3ac125), Money(700 * 12));
    EXPECT_EQ(Caption(kDetailedFundsText), Money(budget->GetTotalFunds()));
}

// Ordinances that are on add their monthly amount, read as 32 bits, to income or costs.
TEST_F(BudgetPanel, OrdinancesOnAddToIncomeOrCosts)
{
    ordinances.list = {{1, -300, true},
                       {2, 250, true},
                       {3, 999, false},
                       // Only the low 32 bits count: 100.
                       {4, (Sint64(1) << 32) + 100, true}};
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    EXPECT_EQ(p.GetFigures().ordinanceCosts.monthly, 300);
    EXPECT_EQ(p.GetFigures().ordinanceIncome.monthly, 350);
    EXPECT_EQ(p.GetFigures().ordinanceIncome.yearly, 350 * 12);
}

TEST_F(BudgetPanel, TenthsUseTheDecimalSeparator)
{
    cPXString text;
    cVYRBudgetPanelController::FormatTenths(12, 5, text);
    EXPECT_STREQ(text.ToChar(), "12.5");
    cVYRBudgetPanelController::FormatTenths(0, 0, text);
    EXPECT_STREQ(text.ToChar(), "0.0");
}

// Opening puts each rate into its spinner in tenths, halves to even, and the spinner's change
// applies the rounded rate; the simulation holds while the dialog runs and is released once.
TEST_F(BudgetPanel, TheTaxDialogShowsTheRatesInTenthsAndHoldsTheSimulation)
{
    budget->SetTaxRate(3, 7.25f);
    budget->SetTaxRate(5, 9.0f);
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    bool visibleDuringRun = false;
    int hiddenDuringRun = 0;
    Sint32 spinner3 = -1;
    std::string field3;
    DuringRun(
        [&](cIKWWin* window)
        {
            EXPECT_EQ(window->GetID(), kVYRBudgetTaxDialogID);
            visibleDuringRun = window->IsVisible();
            hiddenDuringRun = driver.hidden;
            spinner3 = Spinner(0x203)->GetValue();
            field3 = FieldText(0x103);
            Click(kVYRBudgetTaxKeepButtonID);
        });
    Click(kVYRBudgetTaxButtonID);
    EXPECT_TRUE(visibleDuringRun);
    EXPECT_EQ(hiddenDuringRun, 1);
    EXPECT_EQ(spinner3, 72);
    EXPECT_EQ(field3, "7.2");
    EXPECT_FLOAT_EQ(budget->GetTaxRate(3), 7.2f) << "the spinner's change applied the rate";
    EXPECT_FLOAT_EQ(budget->GetTaxRate(5), 9.0f);
    EXPECT_FALSE(Visible(kVYRBudgetTaxDialogID));
    EXPECT_EQ(driver.hidden, 0);
    EXPECT_EQ(driver.taken, 1);
    EXPECT_EQ(app.modal.size(), 1u);
    EXPECT_EQ(app.ended.size(), 1u);
}

// A typed rate counts only as a whole decimal number with a point; anything else puts the
// current rate back; a counted one is clamped by the spinner.
TEST_F(BudgetPanel, TypedRatesCountOnlyAsWholeNumbers)
{
    const struct
    {
        const char* typed;
        Float32 rate;
        const char* shown;
    } cases[] = {
        {"9", 9.0f, "9.0"},     {" 12.5 ", 12.5f, "12.5"}, {"", 0.0f, "0.0"},
        {"+3.4", 3.4f, "3.4"},  {"abc", 6.0f, "6.0"},      {"7,5", 6.0f, "6.0"},
        {"9x", 6.0f, "6.0"},    {"nan", 6.0f, "6.0"},      {"inf", 6.0f, "6.0"},
        {"1e400", 6.0f, "6.0"}, {"1e30", 20.0f, "20.0"},   {"-4", 0.0f, "0.0"},
        {"2.5e0", 2.5f, "2.5"},
    };
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    for (const auto& c : cases)
    {
        budget->SetTaxRate(5, 6.0f);
        DuringRun(
            [&](cIKWWin*)
            {
                Type(0x105, c.typed);
                EXPECT_FLOAT_EQ(budget->GetTaxRate(5), c.rate) << "at once: " << c.typed;
                EXPECT_EQ(FieldText(0x105), c.shown) << c.typed;
                Click(kVYRBudgetTaxKeepButtonID);
            });
        Click(kVYRBudgetTaxButtonID);
        EXPECT_FLOAT_EQ(budget->GetTaxRate(5), c.rate) << c.typed;
    }
    EXPECT_EQ(driver.hidden, 0);
}

// The restore button, and any other end of the run, put back the rates shown on opening.
TEST_F(BudgetPanel, RestoringPutsBackTheRatesOfTheOpening)
{
    const struct
    {
        const char* how;
        Uint32 button;
    } cases[] = {{"the restore button", kVYRBudgetTaxRestoreButtonID}, {"the run ending", 0}};
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    for (const auto& c : cases)
    {
        budget->SetTaxRate(0, 8.0f);
        budget->SetTaxRate(11, 4.5f);
        DuringRun(
            [&](cIKWWin*)
            {
                Spinner(0x200)->SetValue(120);
                Type(0x10b, "13.3");
                EXPECT_FLOAT_EQ(budget->GetTaxRate(0), 12.0f);
                EXPECT_FLOAT_EQ(budget->GetTaxRate(11), 13.3f);
                if (c.button)
                    Click(c.button);
            });
        Click(kVYRBudgetTaxButtonID);
        EXPECT_FLOAT_EQ(budget->GetTaxRate(0), 8.0f) << c.how;
        EXPECT_FLOAT_EQ(budget->GetTaxRate(11), 4.5f) << c.how;
        EXPECT_FALSE(Visible(kVYRBudgetTaxDialogID)) << c.how;
        EXPECT_EQ(driver.hidden, 0) << c.how;
    }
    EXPECT_EQ(driver.taken, 2);
}

// Rates from a save are converted only when finite, clamped to the spinner's range first.
TEST_F(BudgetPanel, SavedRatesOutsideTheRangeAreClampedBeforeConversion)
{
    budget->SetTaxRate(0, std::numeric_limits<Float32>::quiet_NaN());
    budget->SetTaxRate(1, 1e30f);
    budget->SetTaxRate(2, -1e30f);
    budget->SetTaxRate(3, std::numeric_limits<Float32>::infinity());
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    Sint32 values[4] = {-1, -1, -1, -1};
    DuringRun(
        [&](cIKWWin*)
        {
            for (Uint32 i = 0; i < 4; ++i)
                values[i] = Spinner(0x200 + i)->GetValue();
            Click(kVYRBudgetTaxKeepButtonID);
        });
    Click(kVYRBudgetTaxButtonID);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 200);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 200);
    EXPECT_FLOAT_EQ(budget->GetTaxRate(1), 20.0f);
}

// Enter in a rate field moves to the next, the last wrapping to the first.
TEST_F(BudgetPanel, EnterMovesToTheNextRateField)
{
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    const struct
    {
        Uint32 from, to;
    } cases[] = {{0x10b, 0x100}, {0x104, 0x105}};
    for (const auto& c : cases)
    {
        cIKWWin* focused = nullptr;
        DuringRun(
            [&](cIKWWin*)
            {
                panel->GetWindow()->DoWinMsg({kKWMsgTextEditKey,
                                              reinterpret_cast<std::uintptr_t>(Field(c.from).get()),
                                              13, 0});
                focused = manager->GetFocus();
                Click(kVYRBudgetTaxKeepButtonID);
            });
        Click(kVYRBudgetTaxButtonID);
        EXPECT_EQ(focused, Window(c.to)) << std::hex << c.from;
    }
    // A notice whose word names no rate field is not taken for one.
    budget->SetTaxRate(0, 5.0f);
    DuringRun(
        [&](cIKWWin*)
        {
            const cKWRefPtr<cIKWWinSpinner> spinner = Spinner(0x200);
            for (const std::uintptr_t word :
                 {reinterpret_cast<std::uintptr_t>(spinner.get()), std::uintptr_t{0x1234}})
            {
                panel->GetWindow()->DoWinMsg({kKWMsgTextEditFocusLost, word, 0, 0});
                panel->GetWindow()->DoWinMsg({kKWMsgTextEditKey, word, 13, 0});
            }
            Click(kVYRBudgetTaxKeepButtonID);
        });
    Click(kVYRBudgetTaxButtonID);
    EXPECT_FLOAT_EQ(budget->GetTaxRate(0), 5.0f);
}

TEST_F(BudgetPanel, BondTermTextIsUsedOnlyWithTwoIntegerConversions)
{
    const struct
    {
        const char* format;
        bool used;
    } cases[] = {
        {"%d years %d months", true},
        {"%5d y, %-2d m", true},
        {"100%% %d %d", true},
        {"%d", false},
        {"%d %d %d", false},
        {"%d %s", false},
        {"%n %d", false},
        {"%ld %d", false},
        {"%*d %d", false},
        {"plain", false},
        {"%d %d %", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cVYRBudgetPanelController::IsTwoIntegerFormat(c.format), c.used) << c.format;
}

// The list shows four rows from the first row; scrolling moves by two within the bonds.
TEST_F(BudgetPanel, TheBondListScrollsByTwoRows)
{
    cVYRBudgetPanelController& p = Panel();
    for (Uint32 amount : {1000u, 2000u, 3000u, 4000u, 5000u})
        ASSERT_TRUE(budget->IssueBond(amount));
    p.Show();
    std::vector<std::string> firstLines;
    bool upBefore = true;
    bool upAfter = false;
    bool downAfter = true;
    bool issueEnabled = true;
    Uint32 firstRows[2] = {};
    DuringRun(
        [&](cIKWWin*)
        {
            upBefore = Visible(kVYRBondScrollUpID);
            firstLines.push_back(Caption(kVYRBondAmountLineID));
            Click(kVYRBondScrollDownID);
            firstRows[0] = panel->GetFirstBondRow();
            firstLines.push_back(Caption(kVYRBondAmountLineID));
            Click(kVYRBondScrollDownID);
            firstRows[1] = panel->GetFirstBondRow();
            upAfter = Visible(kVYRBondScrollUpID);
            downAfter = Visible(kVYRBondScrollDownID);
            issueEnabled = Window(kVYRBondIssueButtonID)->IsEnabled();
            firstLines.push_back(Caption(kVYRBondAmountLineID + 3));
            Click(kVYRBondCloseButtonID);
        });
    Click(kVYRBudgetBondButtonID);
    EXPECT_FALSE(upBefore);
    EXPECT_EQ(firstRows[0], 2u);
    EXPECT_EQ(firstRows[1], 2u) << "2 < 5 - 4 fails";
    EXPECT_TRUE(upAfter);
    EXPECT_FALSE(downAfter);
    ASSERT_EQ(firstLines.size(), 3u);
    EXPECT_EQ(firstLines[0], Money(1000));
    EXPECT_EQ(firstLines[1], Money(3000));
    EXPECT_EQ(firstLines[2], "") << "a line past the last row stays empty";
    EXPECT_FALSE(issueEnabled) << "as many bonds as the budget allows";
    EXPECT_EQ(driver.hidden, 0);
}

// One bond of the chosen amount per issue; the dialog closes and the funds rise. In the yearly
// view the payments show twelve times the monthly ones.
TEST_F(BudgetPanel, IssuingTakesOneBondAndRaisesTheFunds)
{
    ASSERT_TRUE(budget->IssueBond(10000));
    ASSERT_TRUE(budget->IssueBond(10000));
    budget->SetTotalFunds(500);
    std::vector<sVYRBondInfo> before;
    budget->GetBonds(before);
    cVYRBudgetPanelController& p = Panel();
    p.Show();
    Click(kVYRBudgetYearlyButtonID);
    Sint32 lowest = -1;
    Sint32 highest = -1;
    Sint32 opened = -1;
    std::string payment;
    std::string total;
    std::string chosen;
    DuringRun(
        [&](cIKWWin*)
        {
            const cKWRefPtr<cIKWWinSpinner> spinner = Spinner(kVYRBondSpinnerID);
            spinner->GetRange(lowest, highest);
            opened = spinner->GetValue();
            payment = Caption(kVYRBondPaymentLineID);
            total = Caption(kVYRBondTotalID);
            spinner->SetValue(3000);
            chosen = Caption(kVYRBondSpinnerAmountID);
            Click(kVYRBondIssueButtonID);
        });
    Click(kVYRBudgetBondButtonID);
    EXPECT_EQ(lowest, 1000);
    EXPECT_EQ(highest, 10000);
    EXPECT_EQ(opened, 1000);
    EXPECT_EQ(payment, Money(before[0].monthlyPayment * 12));
    EXPECT_EQ(total, Money(2 * before[0].monthlyPayment * 12));
    EXPECT_EQ(chosen, Money(3000));
    std::vector<sVYRBondInfo> after;
    budget->GetBonds(after);
    ASSERT_EQ(after.size(), 3u) << "exactly one bond";
    EXPECT_EQ(after[2].principal, 3000);
    EXPECT_EQ(budget->GetBondDebt(), 23000);
    EXPECT_EQ(budget->GetTotalFunds(), 3500);
    EXPECT_EQ(Caption(kVYRBondBorrowedID), Money(23000)) << "shown before closing";
    EXPECT_FALSE(Visible(kVYRBudgetBondDialogID));
    EXPECT_EQ(driver.hidden, 0);
    EXPECT_EQ(driver.taken, 1);
}
// Notes each budget toggle message with the funding of a department at that moment.
class cToggleLog final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        const cVYRDepartmentBudget* department =
            budget ? budget->GetDepartmentBudget(watched) : nullptr;
        seen.push_back({message->GetData(1), department ? *department->GetFundingFraction() : -1});
        return true;
    }
    cVYRBudgetSimulator* budget = nullptr;
    Uint32 watched = 0;
    std::vector<std::pair<Uint32, Float32>> seen;
};

// The budget's two pages, made by the budget simulator on its toggle message through the maker
// the city screen gives it.
class BudgetPages : public BudgetPanel
{
protected:
    void SetUp() override
    {
        BudgetPanel::SetUp();
        VYRBudgetDialogMakerSlot() = &VYRMakeBudgetPageDialog;
        toggles.budget = budget.get();
        messages->AddTarget(&toggles, kVYRMessageToggleBudgetDialog);
    }
    void TearDown() override
    {
        messages->RemoveTarget(&toggles, kVYRMessageToggleBudgetDialog);
        // A page still open is closed by its own close button.
        PageClick(kIncomeClose);
        PageClick(kExpensesClose);
        VYRBudgetDialogMakerSlot() = nullptr;
        BudgetPanel::TearDown();
    }
    // The budget simulator's toggle, as the message server hands it to it.
    void Toggle(Uint32 word)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageToggleBudgetDialog);
        message->SetData1(word);
        budget->DoMessage(message.get());
    }
    cIKWWin* Page() const
    {
        cIKWWin* main = manager->GetMainWindow();
        cIKWWin* page = main->FindWindowByID(kVYRBudgetPageDialogID);
        return page && !manager->IsDestroyPending(page) ? page : nullptr;
    }
    std::string PageCaption(Uint32 id) const
    {
        cIKWWin* page = Page();
        cIKWWin* window = page ? page->FindWindowByID(id) : nullptr;
        return window ? window->GetCaption().ToChar() : "(none)";
    }
    bool PageEnabled(Uint32 id) const
    {
        cIKWWin* page = Page();
        cIKWWin* window = page ? page->FindWindowByID(id) : nullptr;
        return window && window->IsEnabled();
    }
    template <typename T>
    cKWRefPtr<T> PageControl(Uint32 id, Uint32 iid) const
    {
        cKWRefPtr<T> control;
        if (cIKWWin* page = Page())
            page->FindWindowByIDAs(id, iid, control.AsPPVoid());
        return control;
    }
    void PageClick(Uint32 id)
    {
        if (cIKWWin* page = Page())
            page->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
        manager->DestroyPendingWindows();
    }

    static constexpr Uint32 kExpensesClose = 0x111;
    static constexpr Uint32 kIncomeClose = 0x107;
    cToggleLog toggles;
};

// The expenses page shows each department's funding and cost; a slider change is held until a
// button applies it.
TEST_F(BudgetPages, TheExpensesPageHoldsSliderChangesUntilApplied)
{
    Department(0xa2963983, 0xa2963983, 1000, 0);
    Toggle(kVYRBudgetToggleToExpenses);
    ASSERT_NE(Page(), nullptr);
    EXPECT_FALSE(PageEnabled(0x101)) << "its own page's button";
    const cKWRefPtr<cIKWWinSlider> slider = PageControl<cIKWWinSlider>(0x303, kKWWinSliderIID);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_EQ(PageCaption(0x219), Money(1000));
    EXPECT_EQ(PageCaption(0x220), Money(12000));

    slider->SetValue(50);
    EXPECT_EQ(PageCaption(0x219), Money(500));
    EXPECT_EQ(PageCaption(0x220), Money(6000));
    const cVYRDepartmentBudget* department = budget->GetDepartmentBudget(0xa2963983);
    EXPECT_FLOAT_EQ(*department->GetFundingFraction(), 1.0f) << "nothing until applied";
    PageClick(kExpensesClose);
    EXPECT_FLOAT_EQ(*department->GetFundingFraction(), 0.5f);
    EXPECT_EQ(Page(), nullptr);
}

// Filling the page is no change: a department the player did not touch keeps its exact funding.
TEST_F(BudgetPages, ClosingLeavesUntouchedDepartmentsAsTheyWere)
{
    Department(0x09188f4c, 0x09188f4c, 1000, 0);
    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(0x09188f4c);
    const Float32 funding = 0.755f;
    department->SetFundingFraction(&funding, 0);
    Toggle(kVYRBudgetToggleToExpenses);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(PageControl<cIKWWinSlider>(0x301, kKWWinSliderIID)->GetValue(), 75);
    EXPECT_EQ(PageCaption(0x215), Money(754)) << "1000 x 0.755f, truncated";
    PageClick(kExpensesClose);
    EXPECT_FLOAT_EQ(*department->GetFundingFraction(), 0.755f);
}

// A fraction from a save beyond the slider's range shows as the range's end, its cost too.
TEST_F(BudgetPages, AFundingBeyondTheSlidersRangeIsClampedFirst)
{
    Department(0x09188f42, 0x09188f42, 1000, 0);
    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(0x09188f42);
    const Float32 huge = 1e30f;
    department->SetMaximumFundingFraction(&huge);
    department->SetFundingFraction(&huge, 0);
    ASSERT_FLOAT_EQ(*department->GetFundingFraction(), huge);
    Toggle(kVYRBudgetToggleToExpenses);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(PageControl<cIKWWinSlider>(0x302, kKWWinSliderIID)->GetValue(), 100);
    EXPECT_EQ(PageCaption(0x217), Money(1000));
    EXPECT_EQ(PageCaption(0x218), Money(12000));
}

// The switch button sends the toggle before the changes are applied and closes the page; the
// budget then makes the income page.
TEST_F(BudgetPages, SwitchingSendsTheToggleFirstThenAppliesAndCloses)
{
    Department(0xa2963983, 0xa2963983, 1000, 0);
    toggles.watched = 0xa2963983;
    Toggle(kVYRBudgetToggleToExpenses);
    ASSERT_NE(Page(), nullptr);
    PageControl<cIKWWinSlider>(0x303, kKWWinSliderIID)->SetValue(40);
    PageClick(0x102);
    ASSERT_EQ(toggles.seen.size(), 1u);
    EXPECT_EQ(toggles.seen[0].first, kVYRBudgetToggleToIncome);
    EXPECT_FLOAT_EQ(toggles.seen[0].second, 1.0f) << "sent before the change is applied";
    EXPECT_FLOAT_EQ(*budget->GetDepartmentBudget(0xa2963983)->GetFundingFraction(), 0.4f);
    EXPECT_EQ(Page(), nullptr);
    Toggle(kVYRBudgetToggleToIncome);
    ASSERT_NE(Page(), nullptr);
    EXPECT_FALSE(PageEnabled(0x102)) << "the income page's own button";
}

// The income page's spinners show the groups' rates, whole; a change sets the rate at once;
// a rate from a save converts only when finite, clamped to the spinner's range.
TEST_F(BudgetPages, TheIncomePageSetsTaxRatesAtOnce)
{
    budget->SetTaxRate(1, std::numeric_limits<Float32>::quiet_NaN());
    budget->SetTaxRate(4, 7.9f);
    budget->SetTaxRate(10, 1e30f);
    Toggle(kVYRBudgetToggleToIncome);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(PageControl<cIKWWinSpinner>(0x501, kKWWinSpinnerIID)->GetValue(), 0);
    EXPECT_EQ(PageControl<cIKWWinSpinner>(0x502, kKWWinSpinnerIID)->GetValue(), 7);
    EXPECT_EQ(PageControl<cIKWWinSpinner>(0x503, kKWWinSpinnerIID)->GetValue(), 20);
    EXPECT_FLOAT_EQ(budget->GetTaxRate(4), 7.0f) << "the spinner's change applies its value";

    PageControl<cIKWWinSpinner>(0x502, kKWWinSpinnerIID)->SetValue(12);
    EXPECT_FLOAT_EQ(budget->GetTaxRate(4), 12.0f);
    EXPECT_EQ(PageCaption(0x17), Money(budget->GetEstimatedTaxIncome(4)));
    EXPECT_EQ(budget->GetAuxiliaryValueA(), 12 * budget->GetLastMonthIncome());

    PageClick(0x101);
    ASSERT_EQ(toggles.seen.size(), 1u);
    EXPECT_EQ(toggles.seen[0].first, kVYRBudgetToggleToExpenses);
    EXPECT_EQ(Page(), nullptr);
}

// The budget window's detail dialogs, run modally from its buttons over the real budget.
class BudgetDetail : public BudgetPanel
{
protected:
    static constexpr Uint32 kPoliceAndFire = 0x4a357b40;
    static constexpr Uint32 kPolice = 0xa2963983;
    static constexpr Uint32 kFire = 0x28f55a9f;
    static constexpr Uint32 kPoliceButton = 0xaa3ac506;

    // The windows the modal runs were given, outermost first, and what the test does in each.
    void DuringRuns(std::vector<std::function<void(cIKWWin*)>> acts)
    {
        runs.clear();
        manager->modalLoop = [this, acts](cIKWWin* window)
        {
            const size_t run = runs.size();
            runs.push_back(window);
            if (run < acts.size() && acts[run])
                acts[run](window);
            return 0;
        };
    }
    static std::string Text(cIKWWin* dialog, Uint32 id)
    {
        cIKWWin* window = dialog ? dialog->FindWindowByID(id) : nullptr;
        return window ? window->GetCaption().ToChar() : "(none)";
    }
    static bool Shown(cIKWWin* dialog, Uint32 id)
    {
        cIKWWin* window = dialog ? dialog->FindWindowByID(id) : nullptr;
        return window && window->IsVisible();
    }
    static cKWRefPtr<cIKWWinSlider> Slider(cIKWWin* dialog, Uint32 id)
    {
        cKWRefPtr<cIKWWinSlider> slider;
        if (dialog)
            dialog->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid());
        return slider;
    }
    // The player lets go of the slider's thumb at the value.
    static void Slide(cIKWWin* dialog, Uint32 id, Sint32 value)
    {
        cKWRefPtr<cIKWWinSlider> slider = Slider(dialog, id);
        ASSERT_TRUE(slider) << std::hex << id;
        slider->SetValue(value);
        dialog->DoWinMsg({kKWWinMsgNotify, kKWSliderReleased, id, 0});
    }
    static void Press(cIKWWin* dialog, Uint32 id)
    {
        dialog->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }
    // The results the modal runs were ended with, in order.
    std::vector<Sint32> EndedWith() const
    {
        std::vector<Sint32> out;
        for (const auto& input : manager->inputs)
            if (input[0] == kKWWinMsgEndModal)
                out.push_back(static_cast<Sint32>(Uint32(input[2])));
        return out;
    }
    Float32 Funding(Uint32 id) const
    {
        const cVYRDepartmentBudget* department = budget->GetDepartmentBudget(id);
        return department ? *department->GetFundingFraction() : -1.0f;
    }
    cVYRBudgetPanelController& OpenPanel()
    {
        cVYRBudgetPanelController& p = Panel();
        p.Show();
        Click(kVYRBudgetExpandButtonID);
        return p;
    }

    // The posted closings delivered and the closed windows gone, as the program's loop does.
    void Settle()
    {
        manager->ProcessPostedMessages();
        manager->DestroyPendingWindows();
    }
    void TearDown() override
    {
        Settle();
        BudgetPanel::TearDown();
    }

    std::vector<cIKWWin*> runs;
};

// The police and fire button opens the group's table over the paused city: one row per
// department and per line item, a slider per department that funds it at once, and Cancel that
// puts the funding back and ends the run.
TEST_F(BudgetDetail, TheGroupTableFundsDepartmentsAndCancelPutsTheFundingBack)
{
    Department(kPolice, kPoliceAndFire, 1000, 0);
    Department(kFire, kPoliceAndFire, 500, 0);
    OpenPanel();
    ASSERT_NE(Window(kPoliceButton), nullptr) << "the detailed panel has its detail buttons";
    bool paused = false;
    DuringRuns({[&](cIKWWin* dialog)
                {
                    paused = driver.hidden == 1;
                    EXPECT_EQ(dialog->GetID(), kBudgetDetailDialogID);
                    EXPECT_EQ(dialog->GetParent(), static_cast<cIKWWin*>(view.get()));
                    ASSERT_NE(dialog->FindWindowByID(kBudgetDetailContentPaneID), nullptr);
                    // No income section: the expense captions take the first ids; the
                    // departments come by id.
                    EXPECT_NE(dialog->FindWindowByID(0xabcde01), nullptr);
                    EXPECT_EQ(Text(dialog, 0xabcde04), Money(500)) << "the fire row";
                    EXPECT_EQ(Text(dialog, 0xabcde07), Money(500)) << "its line item";
                    EXPECT_EQ(Text(dialog, 0xabcde0a), Money(1000)) << "the police row";
                    EXPECT_EQ(Text(dialog, 0xabcde10), Money(1500)) << "the total";
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailSliderID));
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSliderID + 1)) << "an item row";
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailSliderID + 2));
                    EXPECT_EQ(Slider(dialog, kBudgetDetailSliderID)->GetValue(), 100);
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailOkID));
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailCancelID));

                    Slide(dialog, kBudgetDetailSliderID + 2, 40);
                    EXPECT_FLOAT_EQ(Funding(kPolice), 0.4f);
                    EXPECT_FLOAT_EQ(Funding(kFire), 1.0f);
                    EXPECT_EQ(Text(dialog, 0xabcde0a), Money(400));
                    EXPECT_EQ(Text(dialog, 0xabcde10), Money(900));
                    Press(dialog, kBudgetDetailCancelID);
                }});
    Click(kPoliceButton);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(paused);
    EXPECT_FLOAT_EQ(Funding(kPolice), 1.0f) << "Cancel restores";
    EXPECT_EQ(EndedWith(), std::vector<Sint32>{static_cast<Sint32>(kDialogResultClose)});
    EXPECT_EQ(driver.hidden, 0);
    EXPECT_EQ(driver.taken, 1);
    // The finished dialog goes with its window, and a second press opens a new one.
    Settle();
    EXPECT_EQ(view->FindWindowByID(kBudgetDetailContentPaneID), nullptr);
    DuringRuns({[&](cIKWWin* dialog)
                {
                    Slide(dialog, kBudgetDetailSliderID, 70);
                    Press(dialog, kBudgetDetailOkID);
                }});
    Click(kPoliceButton);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_FLOAT_EQ(Funding(kFire), 0.7f) << "OK keeps the new funding";
    EXPECT_EQ(driver.hidden, 0);
}

// An item with income and no cost is an income item, whatever its funding mode (which only keeps
// a cost out of the department's rescaling). A listed item with a service's own small number
// always takes a row; one named by a building type (a larger id) only while it has an amount; an
// unlisted one never, though its amount counts in the department's total.
TEST_F(BudgetDetail, ItemsGoByTheirAmountsAndListByNumberOrAmount)
{
    cVYRDepartmentBudget* police = budget->GetOrCreateDepartmentBudget(kPolice, kPoliceAndFire);
    ASSERT_NE(police, nullptr);
    const struct
    {
        Uint32 id;
        Uint32 mode;
        Sint64 cost;
        Sint64 income;
        bool listed;
    } items[] = {
        {1, 1, 0, 0, true},   {0x1000, 1, 0, 50, true}, {0x1001, 1, 0, 0, true},
        {2, 0, 0, 31, true},  {0x1002, 0, 0, 0, true},  {0x1003, 0, 70, 0, true},
        {3, 0, 10, 0, false},
    };
    for (const auto& i : items)
    {
        cVYRLineItem* item = police->CreateLineItem(i.id, false);
        ASSERT_NE(item, nullptr);
        item->SetFundingMode(i.mode);
        item->SetIdealCost(i.cost);
        item->SetIncome(i.income);
        item->SetFlags(1, i.listed);
    }
    budget->OnDepartmentFundingChanged(police);
    std::vector<std::string> amounts;
    DuringRuns({[&](cIKWWin* dialog)
                {
                    for (Uint32 id = 0xabcde00; id < 0xabcde40; ++id)
                    {
                        const std::string text = Text(dialog, id);
                        if (text.rfind(Money(0).substr(0, 2), 0) == 0)
                            amounts.push_back(text);
                    }
                    Press(dialog, kBudgetDetailOkID);
                }});
    OpenPanel();
    Click(kPoliceButton);
    ASSERT_EQ(runs.size(), 1u);
    // Income: the department (all incomes), items 2 and 0x1000, the total. Expenses: the
    // department (all costs), item 1 (funding mode 1 and no amount) and 0x1003, the total.
    EXPECT_EQ(amounts, (std::vector<std::string>{Money(81), Money(31), Money(50), Money(81),
                                                 Money(80), Money(0), Money(70), Money(80)}));
}

// The keys that end the run: Escape always, Enter and F4 only with Alt.
TEST_F(BudgetDetail, EscapeClosesAndEnterOrF4OnlyWithAlt)
{
    Department(kPolice, kPoliceAndFire, 1000, 0);
    OpenPanel();
    const struct
    {
        Uint32 key;
        Uint32 modifiers;
        bool closes;
    } cases[] = {{0x1b, 0, true},  {0x0d, 0, false},           {0x0d, kKWWinModAlt, true},
                 {0x73, 0, false}, {0x73, kKWWinModAlt, true}, {'a', kKWWinModAlt, false}};
    for (const auto& c : cases)
    {
        manager->inputs.clear();
        bool consumed = false;
        DuringRuns({[&](cIKWWin* dialog) {
            consumed = dialog->DoWinMsg({kKWWinMsgKeyDown, c.key, c.modifiers, 0});
        }});
        Click(kPoliceButton);
        EXPECT_EQ(consumed, c.closes) << std::hex << c.key;
        EXPECT_EQ(!EndedWith().empty(), c.closes) << std::hex << c.key;
        Settle();
    }
    EXPECT_EQ(driver.hidden, 0);
}

// The yearly view shows twelve months; a maximum funding of 1.2 widens the slider; a locked
// department has neither slider nor tick, and a maximum of 0 gives a slider of 0 to 0.
TEST_F(BudgetDetail, YearlyAmountsTheTickAndLockedFunding)
{
    Department(kPolice, kPoliceAndFire, 1000, 0);
    Department(kFire, kPoliceAndFire, 500, 0);
    const Float32 more = 1.2f;
    budget->GetDepartmentBudget(kPolice)->SetMaximumFundingFraction(&more);
    budget->GetDepartmentBudget(kFire)->SetFundingLocked(true);
    // A maximum from a save that gives no place for the tick.
    Department(0xb0000001, kPoliceAndFire, 0, 0);
    const Float32 none = 0.0f;
    budget->GetDepartmentBudget(0xb0000001)->SetMaximumFundingFraction(&none);
    OpenPanel();
    Click(kVYRBudgetDetailedYearlyButtonID);
    DuringRuns({[&](cIKWWin* dialog)
                {
                    EXPECT_EQ(Text(dialog, 0xabcde04), Money(6000));
                    EXPECT_EQ(Text(dialog, 0xabcde0a), Money(12000));
                    // The empty department's item, named by a large id, costs nothing and
                    // takes no row, so the total follows the fifth row.
                    EXPECT_EQ(Text(dialog, 0xabcde13), Money(18000));
                    EXPECT_EQ(Slider(dialog, kBudgetDetailSliderID + 2)->GetMaxValue(), 120);
                    EXPECT_EQ(Slider(dialog, kBudgetDetailSliderID + 2)->GetValue(), 100);
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSliderID)) << "locked";
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailTickID)) << "locked";
                    EXPECT_EQ(Slider(dialog, kBudgetDetailSliderID + 4)->GetMaxValue(), 0);
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailTickID + 4)) << "no maximum";
                    Press(dialog, kBudgetDetailOkID);
                }});
    Click(kPoliceButton);
    EXPECT_EQ(runs.size(), 1u);
}

// The tick and the slider from maximum and current fractions a save may hold.
TEST_F(BudgetDetail, TicksAndSliderValuesFromAnyFraction)
{
    const struct
    {
        Float32 maximum;
        bool placed;
        Sint32 x;
    } ticks[] = {{1.2f, true, 339},
                 {1.0f, true, 358},
                 {2.0f, true, 303},
                 {0.0f, false, 0},
                 {-1.0f, false, 0},
                 {std::numeric_limits<Float32>::quiet_NaN(), false, 0},
                 {std::numeric_limits<Float32>::infinity(), false, 0},
                 {1e-30f, false, 0}};
    for (const auto& t : ticks)
    {
        Sint32 x = 0;
        EXPECT_EQ(cVYRBudgetDetailDialog::TickX(t.maximum, x), t.placed) << t.maximum;
        if (t.placed)
            EXPECT_EQ(x, t.x) << t.maximum;
    }
    const std::pair<Float64, Sint32> values[] = {{0.85, 85},  {1.0, 100},        {-0.5, 0},
                                                 {1e30, 120}, {std::nan(""), 0}, {-1e30, 0}};
    for (const auto& [fraction, percent] : values)
        EXPECT_EQ(cVYRBudgetDetailDialog::SliderPercent(fraction, 120), percent) << fraction;
}

// Ten rows: the down arrow shows, one press moves two rows and hides it again; the slider of the
// first row then funds the department that row now shows.
TEST_F(BudgetDetail, ScrollingMovesTwoRowsAndTheSlidersFollowTheRows)
{
    const Uint32 departments[] = {kPolice, kFire, 0xa2963984, 0x0a000001, 0x0a000002};
    for (Uint32 id : departments)
        Department(id, kPoliceAndFire, 100, 0);
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    EXPECT_EQ(dialog->FindWindowByID(kBudgetDetailFirstDownID), nullptr)
                        << "no income section";
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSecondUpID));
                    ASSERT_TRUE(Shown(dialog, kBudgetDetailSecondDownID));
                    EXPECT_EQ(Text(dialog, 0xabcde1f), Money(500)) << "all five";
                    Press(dialog, kBudgetDetailSecondDownID);
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSecondDownID)) << "2 + 9 >= 10";
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailSecondUpID));
                    Slide(dialog, kBudgetDetailSliderID, 30);
                    Press(dialog, kBudgetDetailSecondUpID);
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSecondUpID));
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailSecondDownID));
                    Press(dialog, kBudgetDetailOkID);
                }});
    Click(kPoliceButton);
    // The row shown first after scrolling is the second department's by id.
    for (Uint32 id : departments)
        EXPECT_FLOAT_EQ(Funding(id), id == 0x0a000002 ? 0.3f : 1.0f) << std::hex << id;
}

// A group with nothing to list shows the notice with the group's name; its button ends the run.
TEST_F(BudgetDetail, AnEmptyGroupShowsTheNoticeAndItsButtonCloses)
{
    // A department without line items: the group exists, with nothing to list.
    ASSERT_NE(budget->GetOrCreateDepartmentBudget(kPolice, kPoliceAndFire), nullptr);
    budget->SetBudgetGroupName(kPoliceAndFire, cPXString("Police and fire"));
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    ASSERT_NE(dialog->FindWindowByID(kBudgetDetailNoticeID), nullptr);
                    EXPECT_EQ(dialog->GetWidth(), 300);
                    EXPECT_EQ(dialog->GetHeight(), 100);
                    EXPECT_EQ(dialog->GetLeft(), (1024 - 300) / 2);
                    EXPECT_EQ(dialog->GetTop(), (768 - 100) / 2);
                    EXPECT_EQ(Text(dialog, 0xabce000), "Police and fire");
                    EXPECT_NE(dialog->FindWindowByID(0xabce001), nullptr) << "the message";
                    // Front to back: the close button, the pane of texts, then the whole-box
                    // button, whose face is opaque without its picture.
                    std::vector<Uint32> order;
                    dialog->FindWindowByID(kBudgetDetailNoticeID)
                        ->EnumChildren(kKWWinIID,
                                       [](cIKWWin*, Uint32 id, void*, void* context)
                                       {
                                           static_cast<std::vector<Uint32>*>(context)->push_back(id);
                                           return true;
                                       },
                                       &order);
                    EXPECT_EQ(order, (std::vector<Uint32>{kBudgetDetailNoticeCloseID + 0x100,
                                                          kBudgetDetailNoticePaneID,
                                                          kBudgetDetailNoticeButtonID + 0x100}));
                    Press(dialog, kBudgetDetailNoticeButtonID);
                }});
    Click(kPoliceButton);
    EXPECT_EQ(EndedWith().size(), 1u);
    EXPECT_EQ(driver.hidden, 0);
}

// A city whose budget has no group at all: the table's notice has an empty title.
TEST_F(BudgetDetail, WithoutBudgetGroupsTheNoticeHasAnEmptyTitle)
{
    std::vector<sVYRBudgetGroupInfo> groups;
    budget->GetBudgetGroups(groups);
    ASSERT_TRUE(groups.empty());
    DuringRuns({[&](cIKWWin* dialog)
                {
                    ASSERT_NE(dialog->FindWindowByID(kBudgetDetailNoticeID), nullptr);
                    EXPECT_EQ(Text(dialog, 0xabce000), "");
                    Press(dialog, kBudgetDetailNoticeButtonID);
                }});
    cVYRBudgetDetailDialog::RunDialog(view.get(), kPoliceAndFire, 0, 0);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(driver.hidden, 0);
}

// A department's detail button opens its buildings in a nested dialog, once while it is open;
// their sliders fund each building in the budget, and Cancel puts the building's funding back.
TEST_F(BudgetDetail, TheNestedDetailFundsBuildingsOnceOpen)
{
    constexpr Uint32 kPoliceStation = 0x0a567baa;
    Department(kPolice, kPoliceAndFire, 0, 0);
    cVYRDepartmentBudget* police = budget->GetDepartmentBudget(kPolice);
    police->CreateLineItem(0x77, true);
    cKWRefPtr<cKWPropertyHolder> station(new cKWPropertyHolder());
    SetPropertyUint32Array(station.get(), kVYRBudgetItemDepartments, {kPolice});
    SetPropertyUint32Array(station.get(), kVYRBudgetItemLineItems, {0x77});
    SetPropertyUint32Array(station.get(), kVYRBudgetItemPurposes, {kPoliceStation});
    SetPropertySint64Array(station.get(), kVYRBudgetItemCosts, {300});
    ASSERT_TRUE(police->AddOccupant(station.get(), kPoliceStation));
    OpenPanel();
    Float32 during = -1;
    DuringRuns({[&](cIKWWin* dialog)
                {
                    ASSERT_TRUE(Shown(dialog, kBudgetDetailButtonID));
                    Press(dialog, kBudgetDetailButtonID);
                    Press(dialog, kBudgetDetailCancelID);
                },
                [&](cIKWWin* nested)
                {
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID), "Error: No name");
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 2), Money(300));
                    ASSERT_TRUE(Slider(nested, kBudgetDetailBuildingSliderID));
                    EXPECT_EQ(Slider(nested, kBudgetDetailBuildingSliderID)->GetValue(), 100);
                    EXPECT_EQ(driver.hidden, 2) << "each dialog holds the city";
                    Slide(nested, kBudgetDetailBuildingSliderID, 40);
                    during = police->GetOccupantFundingFraction(station.get(), kPoliceStation);
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 2), Money(120));
                    // The parent's button, pressed again while the nested dialog runs.
                    Press(runs[0], kBudgetDetailButtonID);
                    Press(nested, kBudgetDetailCancelID);
                }});
    Click(kPoliceButton);
    EXPECT_EQ(runs.size(), 2u) << "one nested run";
    EXPECT_FLOAT_EQ(during, 0.4f);
    EXPECT_FLOAT_EQ(police->GetOccupantFundingFraction(station.get(), kPoliceStation), 1.0f);
    EXPECT_EQ(driver.hidden, 0);
    Settle();
    police->RemoveOccupant(station.get(), kPoliceStation);
}

// The simulators that serve the detail's building kinds, each answering for the buildings it
// lists.
class cServedList
{
public:
    bool Lists(cIVYROccupant* building) const
    {
        return std::find(listed.begin(), listed.end(), building) != listed.end();
    }
    void Append(cVYROccupantRefList& out) const
    {
        for (cIVYROccupant* building : listed)
            out.emplace_back(building);
    }
    std::vector<cIVYROccupant*> listed;
};

class cLoadPower final : public cPowerStandIn, public cServedList
{
public:
    void GetPowerPlants(cVYROccupantRefList& out) const override { Append(out); }
    bool GetCapacityAndOutput(cIVYROccupant* plant, Sint32& capacity,
                              Sint32& output) const override
    {
        capacity = 300;
        output = 500;
        return Lists(plant);
    }
};

class cLoadPolice final : public cPoliceStandIn, public cServedList
{
public:
    Uint32 GetPoliceStations(cVYROccupantRefList& out) override
    {
        out.clear();
        Append(out);
        return static_cast<Uint32>(out.size());
    }
    Float32* GetStationStrength(Float32* out, cIVYROccupant* station) override
    {
        *out = Lists(station) ? 0.85f : 0.0f;
        return out;
    }
};

class cLoadFire final : public cStandIn<cIVYRFireProtectionSimulator>, public cServedList
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return nullptr; }
    cVYRDepartmentBudget* GetDepartmentBudget() override { return nullptr; }
    bool IsFireStation(cIVYROccupant* station) override { return Lists(station); }
    bool GetStationBudget(cIVYROccupant*, Uint32*, Uint32*) override { return false; }
    bool SetStationFunding(cIVYROccupant*, const Float32*) override { return false; }
    void GetStationEffectiveness(Float32* out, cIVYROccupant* station) override
    {
        *out = Lists(station) ? 0.5f : 0.0f;
    }
    bool IsStriking() override { return false; }
    void GetStrikeChance(Float32* out) override { *out = 0.0f; }
    bool StrikeBegin(cIVYROccupant*) override { return false; }
    bool StrikeEnd() override { return false; }
    Uint32 GetStrikeStartDay() override { return 0; }
    Sint32 GetStrikeDays() override { return -1; }
    Sint32 GetStrikingStations(cVYROccupantRefList&) override { return 0; }
    bool IsStationStriking(cIVYROccupant*) override { return false; }
    Float32 GetAverageCoverage() override { return 0.0f; }
    const Float32* GetCoveredFraction() override { return &covered; }
    bool GetCoverageDistance(cIVYROccupant*, const Float32*, Float32*, Float32*) override
    {
        return false;
    }
    Sint32 GetStationCount() override { return static_cast<Sint32>(listed.size()); }
    Float32 GetTruckRadius(cIVYROccupant*) override { return 0.0f; }
    void GetFireStations(cVYROccupantRefList& out) override { Append(out); }
    bool GetStationFunding(cIVYROccupant*, Float32*, Float32*) override { return false; }
    Float32 covered = 0.0f;
};

// Schools and health buildings with distinct figures, so that the pair shown tells which.
class cLoadResidents final : public cResidentialStandIn
{
public:
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override
    {
        out = 0.0f;
        return &out;
    }
    void GetSchoolBuildings(cVYROccupantRefList* out, const std::vector<Uint32>*) override
    {
        schools.Append(*out);
    }
    void GetHealthBuildings(cVYROccupantRefList* out, const std::vector<Uint32>*) override
    {
        clinics.Append(*out);
    }
    bool GetSchoolBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out) override
    {
        return schools.Lists(building) && Fill(out);
    }
    bool GetHealthBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out) override
    {
        return clinics.Lists(building) && Fill(out);
    }
    static bool Fill(sVYRServiceBuildingInfo* out)
    {
        out->capacity = 150;
        out->currentCapacity = 120;
        out->capacityStaff = 5;
        out->staff = 4;
        out->load = 90;
        return true;
    }
    cServedList schools;
    cServedList clinics;
};

// The nested detail of each department kind shows the serving simulator's figures for each
// building in the load column, the building's own name, and funds the building through the row
// the simulator's building stands for; a building its simulator does not list shows no figures.
TEST_F(BudgetDetail, TheLoadColumnShowsTheServingSimulatorsFigures)
{
    cLoadPower power;
    cLoadPolice police;
    cLoadFire fire;
    cLoadResidents residents;
    gVYRCachedCitySubsystems[kVYRSubsystemPowerSimulator] = &power;
    gVYRCachedCitySubsystems[kVYRSubsystemPoliceSimulator] = &police;
    gVYRCachedCitySubsystems[kVYRSubsystemFireProtectionSimulator] = &fire;
    gVYRCachedCitySubsystems[kVYRSubsystemResidentialSimulator] = &residents;
    const struct
    {
        Uint32 department;
        Uint32 kind;
        cServedList* served;
        const char* load;
    } cases[] = {{0x8910bc8a, 0xca58e540, &power, "300/500"},
                 {kPolice, 0x0a567baa, &police, "85%"},
                 {kFire, 0xea567bc3, &fire, "50%"},
                 {0x09188f42, 0xca565486, &residents.clinics, "150/120"},
                 {0x4a538cc6, 0xea5654b6, &residents.schools, "5/4"},
                 {0x8910bc8a, 0xca58e540, nullptr, ""}};
    for (const auto& c : cases)
    {
        cVYRDepartmentBudget* department = budget->GetOrCreateDepartmentBudget(c.department, 1);
        ASSERT_NE(department, nullptr);
        department->CreateLineItem(0x77, true);
        const cKWRefPtr<cVYRBuildingOccupant> building{static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()))};
        cIKWPropertyHolder* properties = building->GetPropertyHolder();
        SetPropertyUint32Array(properties, kVYRBudgetItemDepartments, {c.department});
        SetPropertyUint32Array(properties, kVYRBudgetItemLineItems, {0x77});
        SetPropertyUint32Array(properties, kVYRBudgetItemPurposes, {c.kind});
        SetPropertySint64Array(properties, kVYRBudgetItemCosts, {300});
        SetPropertyString(properties, kVYRBuildingCustomNameProperty, cPXString("Corner house"));
        ASSERT_TRUE(department->AddOccupant(properties, c.kind));
        if (c.served)
            c.served->listed = {building.get()};
        DuringRuns({[&](cIKWWin* nested)
                    {
                        EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 1), c.load)
                            << std::hex << c.kind;
                        EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID),
                                  c.served ? "Corner house" : "Error: No name")
                            << std::hex << c.kind;
                        Slide(nested, kBudgetDetailBuildingSliderID, 40);
                        Press(nested, kBudgetDetailOkID);
                    }});
        cVYRBudgetDetailDialog::RunDialog(view.get(), 0, 0, c.department);
        EXPECT_EQ(runs.size(), 1u);
        EXPECT_FLOAT_EQ(department->GetOccupantFundingFraction(properties, c.kind), 0.4f)
            << std::hex << c.kind;
        Settle();
        department->RemoveOccupant(properties, c.kind);
        if (c.served)
            c.served->listed.clear();
    }
    for (Uint32 id : {kVYRSubsystemPowerSimulator, kVYRSubsystemPoliceSimulator,
                      kVYRSubsystemFireProtectionSimulator, kVYRSubsystemResidentialSimulator})
        gVYRCachedCitySubsystems[id] = nullptr;
}

// A school department's detail in the yearly view: each cost and the total are twelve times the
// month's; the second slider shows only on the building that has the second kind too, and funds
// that kind alone; Cancel puts both fundings back.
TEST_F(BudgetDetail, TheSecondSliderFundsTheSecondKindAndYearlyCostsAreTwelveMonths)
{
    constexpr Uint32 kSchools = 0x4a538cc6, kSchool = 0xea5654b6, kStaff = 0x4a5654ba;
    cVYRDepartmentBudget* schools = budget->GetOrCreateDepartmentBudget(kSchools, 1);
    ASSERT_NE(schools, nullptr);
    schools->CreateLineItem(0x77, true);
    schools->CreateLineItem(0x78, true);
    cKWRefPtr<cKWPropertyHolder> both(new cKWPropertyHolder());
    SetPropertyUint32Array(both.get(), kVYRBudgetItemDepartments, {kSchools, kSchools});
    SetPropertyUint32Array(both.get(), kVYRBudgetItemLineItems, {0x77, 0x78});
    SetPropertyUint32Array(both.get(), kVYRBudgetItemPurposes, {kSchool, kStaff});
    SetPropertySint64Array(both.get(), kVYRBudgetItemCosts, {300, 100});
    cKWRefPtr<cKWPropertyHolder> one(new cKWPropertyHolder());
    SetPropertyUint32Array(one.get(), kVYRBudgetItemDepartments, {kSchools});
    SetPropertyUint32Array(one.get(), kVYRBudgetItemLineItems, {0x77});
    SetPropertyUint32Array(one.get(), kVYRBudgetItemPurposes, {kSchool});
    SetPropertySint64Array(one.get(), kVYRBudgetItemCosts, {200});
    ASSERT_TRUE(schools->AddOccupant(both.get(), kSchool));
    ASSERT_TRUE(schools->AddOccupant(both.get(), kStaff));
    ASSERT_TRUE(schools->AddOccupant(one.get(), kSchool));
    DuringRuns({[&](cIKWWin* nested)
                {
                    // The rows come in the department's order: find the row of each building.
                    const Uint32 k = VYRGetChildTag(nested, kBudgetDetailBuildingSliderID) ==
                                             static_cast<cIKWUnknown*>(both.get())
                                         ? 0
                                         : 1;
                    const Uint32 other = 1 - k;
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 3 * k + 2), Money(3600));
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 3 * other + 2),
                              Money(2400));
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 3 * 9 + 1), Money(6000));
                    EXPECT_TRUE(Shown(nested, kBudgetDetailSecondSliderID + k));
                    EXPECT_FALSE(Shown(nested, kBudgetDetailSecondSliderID + other));
                    Slide(nested, kBudgetDetailSecondSliderID + k, 50);
                    EXPECT_FLOAT_EQ(schools->GetOccupantFundingFraction(both.get(), kStaff), 0.5f);
                    EXPECT_FLOAT_EQ(schools->GetOccupantFundingFraction(both.get(), kSchool), 1.0f);
                    EXPECT_EQ(Text(nested, kBudgetDetailBuildingNameID + 3 * k + 2), Money(3600))
                        << "the cost follows the first funding";
                    Press(nested, kBudgetDetailCancelID);
                }});
    cVYRBudgetDetailDialog::RunDialog(view.get(), 0, 1, kSchools);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_FLOAT_EQ(schools->GetOccupantFundingFraction(both.get(), kStaff), 1.0f);
    EXPECT_FLOAT_EQ(schools->GetOccupantFundingFraction(both.get(), kSchool), 1.0f);
    Settle();
    schools->RemoveOccupant(both.get(), kSchool);
    schools->RemoveOccupant(both.get(), kStaff);
    schools->RemoveOccupant(one.get(), kSchool);
}

// A renderer that hands out the test's camera.
class cDetailViewRenderer final : public cTestRenderScene
{
public:
    cVYRCameraControl* GetCameraControl() override { return camera.get(); }
    cKWRefPtr<cVYRCameraControl> camera = cVYRCameraControl::New();
};

// A click on a building's name in the nested detail moves the city's camera to the building,
// whether its simulator lists it or the row holds only the building's property set, which answers
// for its occupant.
TEST_F(BudgetDetail, AClickOnABuildingsNameMovesTheCameraThere)
{
    cLoadPolice police;
    gVYRCachedCitySubsystems[kVYRSubsystemPoliceSimulator] = &police;
    cDetailViewRenderer renderer;
    VYRSetCurrent3DRender(&renderer);
    constexpr Uint32 kPoliceStation = 0x0a567baa;
    cVYRDepartmentBudget* department = budget->GetOrCreateDepartmentBudget(kPolice, 1);
    ASSERT_NE(department, nullptr);
    department->CreateLineItem(0x77, true);
    const cKWRefPtr<cVYRBuildingOccupant> station{static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()))};
    station->SetPosition(120.0f, 8.0f, 340.0f);
    cIKWPropertyHolder* properties = station->GetPropertyHolder();
    SetPropertyUint32Array(properties, kVYRBudgetItemDepartments, {kPolice});
    SetPropertyUint32Array(properties, kVYRBudgetItemLineItems, {0x77});
    SetPropertyUint32Array(properties, kVYRBudgetItemPurposes, {kPoliceStation});
    SetPropertySint64Array(properties, kVYRBudgetItemCosts, {300});
    ASSERT_TRUE(department->AddOccupant(properties, kPoliceStation));
    const Vec3 start{16.0f, 0.0f, 16.0f};
    for (const bool listed : {true, false})
    {
        police.listed.clear();
        if (listed)
            police.listed = {station.get()};
        ASSERT_TRUE(renderer.camera->SetTarget(start));
        DuringRuns({[&](cIKWWin* nested)
                    {
                        Press(nested, kBudgetDetailBuildingNameID);
                        Press(nested, kBudgetDetailOkID);
                    }});
        cVYRBudgetDetailDialog::RunDialog(view.get(), 0, 0, kPolice);
        EXPECT_EQ(runs.size(), 1u);
        const Vec3& target = renderer.camera->GetTarget();
        const Vec3 expected{120.0f, 8.0f, 340.0f};
        EXPECT_FLOAT_EQ(target.x, expected.x) << listed;
        EXPECT_FLOAT_EQ(target.y, expected.y) << listed;
        EXPECT_FLOAT_EQ(target.z, expected.z) << listed;
        Settle();
    }
    department->RemoveOccupant(properties, kPoliceStation);
    VYRSetCurrent3DRender(nullptr);
    gVYRCachedCitySubsystems[kVYRSubsystemPoliceSimulator] = nullptr;
}

// A screen of 32-bit pixels that the windows' buffers are made like.
class cDrawnScreenSystem final : public cGraphicSystemStandIn
{
public:
    cIKWBitmap* GetDrawBitmap() override { return screen.get(); }
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return KWMakeColor(format.code, red, green, blue);
    }
    cKWRefPtr<cIKWBitmap> screen;
};

// The budget dialogs' pictures by instance, as the layout service finds them.
class cDetailPictures final : public cIKWLayoutResolver
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    cIKWUnknown* GetResource(const cKWPersistResourceKey& key) override
    {
        const auto found = pictures.find(key.instance);
        if (key.group != kVYRBudgetImageGroup || found == pictures.end())
            return nullptr;
        found->second->AddRef();
        return found->second.get();
    }
    bool GetText(const cKWPersistResourceKey&, cIKWString&) override { return false; }
    cIKWString* NewText(const cKWPersistResourceKey&) override { return nullptr; }
    // A picture of frames side by side, each of one colour.
    void Frames(Uint32 instance, Uint32 width, Uint32 height, const std::vector<Uint32>& colours)
    {
        cKWRefPtr<cKWBitmap> picture(new cKWBitmap());
        ASSERT_TRUE(picture->Create(width * static_cast<Uint32>(colours.size()), height,
                                    cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
        for (Uint32 x = 0; x < picture->GetWidth(); ++x)
            for (Uint32 y = 0; y < height; ++y)
            {
                const Uint32 rgb = colours[x / width];
                picture->SetPixel(x, y, picture->MakeColor(Uint8(rgb >> 16), Uint8(rgb >> 8),
                                                           Uint8(rgb)));
            }
        pictures[instance] = picture.get();
    }
    std::map<Uint32, cKWRefPtr<cIKWBitmap>> pictures;
};

// DejaVu Sans for every font style.
class cDetailFontBuilder final : public cWinBuilderServiceStandIn
{
public:
    cDetailFontBuilder()
    {
        cKWRefPtr<cKWFont> face(new cKWFont);
        face->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        face->SetSize(10);
        face->SetEncoding(8);
        face->SetRenderMode(3);
        if (face->Open())
            font = face.get();
    }
    cIKWFont* GetFontStyle(Uint32) override { return font.get(); }
    cKWRefPtr<cIKWFont> font;
};

// The detail dialogs drawn as the game draws them: windows with their own pixel buffers over a
// screen, through the 2D service, with DejaVu Sans and the pictures the test gives.
class BudgetDetailDrawn : public BudgetDetail
{
protected:
    void SetUp() override
    {
        BudgetDetail::SetUp();
        com.then = [](Uint32 classId, Uint32 iid, void** out)
        { return KWGet2DCOMDirector()->GetClassObject(classId, iid, out); };
        system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(service.get());
        service->Init();
        frameWork.AddSystemService(builder.get());
        ASSERT_TRUE(service->CreateContextBitmap(system->screen.AsOutParam(), 1024, 768,
                                                 kKWPixelFormat_X8R8G8B8));
        layouts->resources = &pictures;
        CacheAppServices();
        ASSERT_TRUE(builder->font) << "DejaVu Sans is missing";
    }
    void TearDown() override
    {
        BudgetDetail::TearDown();
        layouts->resources = nullptr;
        service->Shutdown();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(service.get());
        frameWork.RemoveSystemService(system.get());
    }
    // The window drawn, and the pixel at (x, y) of it as 0xRRGGBB.
    static Uint32 DrawnAt(cIKWWin* window, Sint32 x, Sint32 y)
    {
        cIKWBitmap* buffer = window->GetPixelBuffer();
        if (!buffer)
            return 0xdeadbeef;
        Uint8 r = 0, g = 0, b = 0;
        buffer->SplitColor(buffer->GetPixel(Uint32(x), Uint32(y)), r, g, b);
        return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
    }
    // The pixels of the window's drawn area in ink: dark in every channel.
    static size_t Ink(cIKWWin* window, const KWRect& area)
    {
        size_t ink = 0;
        for (Sint32 y = area.top; y < area.bottom; ++y)
            for (Sint32 x = area.left; x < area.right; ++x)
            {
                const Uint32 rgb = DrawnAt(window, x, y);
                ink += (rgb >> 16 & 0xff) < 0xa0 && (rgb >> 8 & 0xff) < 0xa0 && (rgb & 0xff) < 0xa0;
            }
        return ink;
    }
    // The control's area in the dialog.
    static KWRect AreaIn(cIKWWin* dialog, Uint32 id)
    {
        cIKWWin* control = dialog->FindWindowByID(id);
        if (!control)
            return {};
        const KWRect* screen = control->GetScreenAreaRef();
        const KWRect* origin = dialog->GetScreenAreaRef();
        return {screen->left - origin->left, screen->top - origin->top,
                screen->right - origin->left, screen->bottom - origin->top};
    }

    cKWRefPtr<cDrawnScreenSystem> system{new cDrawnScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cKWRefPtr<cDetailFontBuilder> builder{new cDetailFontBuilder};
    cDetailPictures pictures;
};

// A building's name in the nested detail is drawn in its row, where its caption says.
TEST_F(BudgetDetailDrawn, TheNestedDetailDrawsEachBuildingsName)
{
    constexpr Uint32 kPoliceStation = 0x0a567baa;
    Department(kPolice, kPoliceAndFire, 0, 0);
    cVYRDepartmentBudget* police = budget->GetDepartmentBudget(kPolice);
    police->CreateLineItem(0x77, true);
    cKWRefPtr<cKWPropertyHolder> station(new cKWPropertyHolder());
    SetPropertyUint32Array(station.get(), kVYRBudgetItemDepartments, {kPolice});
    SetPropertyUint32Array(station.get(), kVYRBudgetItemLineItems, {0x77});
    SetPropertyUint32Array(station.get(), kVYRBudgetItemPurposes, {kPoliceStation});
    SetPropertySint64Array(station.get(), kVYRBudgetItemCosts, {300});
    ASSERT_TRUE(police->AddOccupant(station.get(), kPoliceStation));
    DuringRuns({[&](cIKWWin* nested)
                {
                    ASSERT_EQ(Text(nested, kBudgetDetailBuildingNameID), "Error: No name");
                    const KWRect name = AreaIn(nested, kBudgetDetailBuildingNameID);
                    EXPECT_GE(name.right - name.left, 100) << "the name's cell keeps its width";
                    nested->Redraw();
                    ASSERT_NE(nested->GetPixelBuffer(), nullptr);
                    EXPECT_GT(Ink(nested, name), 40u) << "the name is drawn";
                    // The cost beside it, a plain text, for comparison.
                    EXPECT_GT(Ink(nested, AreaIn(nested, kBudgetDetailBuildingNameID + 2)), 10u);
                    Press(nested, kBudgetDetailOkID);
                }});
    cVYRBudgetDetailDialog::RunDialog(view.get(), 0, 0, kPolice);
    EXPECT_EQ(runs.size(), 1u);
    Settle();
    police->RemoveOccupant(station.get(), kPoliceStation);
}

// Each button shows one frame of its picture, whose frames lie side by side: the bottom buttons
// and the information buttons the four of a button (disabled, normal, pressed, hilited), the
// ordinances' boxes the eight of a check box (checked and unchecked, each normal, hilited,
// pressed, disabled). Each is the size of one frame; the bottom buttons stretch it to 180 by 30.
TEST_F(BudgetDetailDrawn, ButtonsShowOneFrameOfTheirPictures)
{
    const std::vector<Uint32> button = {0x808080, 0x30a050, 0x3050c0, 0xc05030};
    const std::vector<Uint32> box = {0x00c000, 0xc00000, 0x00c0c0, 0xc0c000,
                                     0x0000c0, 0xc000c0, 0x606060, 0xa0a0a0};
    pictures.Frames(0x144161eb, 40, 30, button);
    pictures.Frames(0x140155b7, 20, 14, button);
    pictures.Frames(0x144161ea, 12, 12, box);
    ordinances.list.push_back({0x100, 10, true});
    ordinances.list.push_back({0x101, 20, false});
    DuringRuns({[&](cIKWWin* dialog)
                {
                    const struct
                    {
                        Uint32 id;
                        Sint32 width, height;
                    } sizes[] = {{300, 12, 12},           {301, 12, 12},
                                 {500, 20, 14},           {500 + 0x100, 20, 14},
                                 {0xcd, 180, 30},         {0xcd + 0x100, 180, 30},
                                 {kBudgetDetailCancelID, 180, 30}};
                    for (const auto& s : sizes)
                    {
                        const KWRect area = AreaIn(dialog, s.id);
                        EXPECT_EQ(area.right - area.left, s.width) << std::hex << s.id;
                        EXPECT_EQ(area.bottom - area.top, s.height) << std::hex << s.id;
                    }
                    const struct
                    {
                        Uint32 id;
                        Uint32 flag;
                        bool enabled;
                        Uint32 colour;
                    } looks[] = {{0xcd, 0, true, button[1]},
                                 {0xcd, kKWWinBtnFlagPressed, true, button[2]},
                                 {0xcd, kKWWinBtnFlagHilited, true, button[3]},
                                 {0xcd, 0, false, button[0]},
                                 {500, 0, true, button[1]},
                                 {300, 0, true, box[0]},
                                 {300, kKWWinBtnFlagHilited, true, box[2]},
                                 {300, kKWWinBtnFlagPressed, true, box[4]},
                                 {300, 0, false, box[6]},
                                 {301, 0, true, box[1]},
                                 {301, kKWWinBtnFlagHilited, true, box[3]},
                                 {301, kKWWinBtnFlagPressed, true, box[5]},
                                 {301, 0, false, box[7]}};
                    for (const auto& look : looks)
                    {
                        cIKWWin* control = dialog->FindWindowByID(look.id);
                        cKWRefPtr<cIKWWinBtn> btn;
                        ASSERT_TRUE(control && control->QueryInterface(kKWWinBtnIID,
                                                                       btn.AsPPVoid()));
                        if (look.flag)
                            btn->SetBtnFlag(look.flag, true);
                        control->SetFlag(kKWWinFlagEnabled, look.enabled);
                        dialog->Redraw();
                        const KWRect area = AreaIn(dialog, look.id);
                        // The blend over the dialog's face rounds by a step or two.
                        for (const auto& [x, y] : {std::pair{area.left + 2, area.top + 2},
                                                   {area.right - 2, area.bottom - 2}})
                        {
                            const Uint32 drawn = DrawnAt(dialog, x, y);
                            for (int shift : {16, 8, 0})
                                EXPECT_NEAR(int(drawn >> shift & 0xff),
                                            int(look.colour >> shift & 0xff), 4)
                                    << std::hex << look.id << " " << look.flag << " "
                                    << look.enabled << ": " << drawn;
                        }
                        if (look.flag)
                            btn->SetBtnFlag(look.flag, false);
                        control->SetFlag(kKWWinFlagEnabled, true);
                    }
                    Press(dialog, kBudgetDetailCancelID);
                }});
    cVYRBudgetDetailDialog::RunDialog(view.get(), kBudgetDetailOrdinances, 0, 0);
    EXPECT_EQ(runs.size(), 1u);
}

// The 100 % tick stands over its department's slider, whose track is drawn opaque.
TEST_F(BudgetDetailDrawn, TheTickIsDrawnOverTheFundingSlider)
{
    constexpr Uint32 kTick = 0xd02020;
    pictures.Frames(0x140155c8, 3, 14, {kTick});
    Department(kPolice, kPoliceAndFire, 1000, 0);
    DuringRuns({[&](cIKWWin* dialog)
                {
                    ASSERT_TRUE(Shown(dialog, kBudgetDetailTickID));
                    ASSERT_TRUE(Shown(dialog, kBudgetDetailSliderID));
                    const KWRect tick = AreaIn(dialog, kBudgetDetailTickID);
                    const KWRect slider = AreaIn(dialog, kBudgetDetailSliderID);
                    EXPECT_EQ(tick.left, 358) << "at 100 % of a maximum of 1";
                    ASSERT_GT(slider.right, tick.right) << "the tick lies on the slider";
                    dialog->Redraw();
                    const Uint32 drawn = DrawnAt(dialog, tick.left + 1, slider.top + 2);
                    for (int shift : {16, 8, 0})
                        EXPECT_NEAR(int(drawn >> shift & 0xff), int(kTick >> shift & 0xff), 4)
                            << std::hex << drawn;
                    Press(dialog, kBudgetDetailOkID);
                }});
    cVYRBudgetDetailDialog::RunDialog(view.get(), kPoliceAndFire, 0, 0);
    EXPECT_EQ(runs.size(), 1u);
}

// The controller answers only its own interfaces, and its window's shutdown leaves it empty and
// ready to build again.
TEST_F(BudgetDetail, TheControllerAnswersItsInterfacesAndEmptiesAtShutdown)
{
    Department(kPolice, kPoliceAndFire, 1000, 0);
    cKWRefPtr<cVYRBudgetDetailDialog> dialog(new cVYRBudgetDetailDialog());
    void* out = &out;
    EXPECT_FALSE(dialog->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &out) << "left untouched";
    for (Uint32 iid : {1u, kKWWinGenHandlerIID})
    {
        ASSERT_TRUE(dialog->QueryInterface(iid, &out));
        static_cast<cIKWUnknown*>(out)->Release();
    }
    for (int round = 0; round < 2; ++round)
    {
        cKWRefPtr<cIKWWin> window;
        ASSERT_TRUE(dialog->Create(window.AsOutParam(), kPoliceAndFire, 0, 0));
        ASSERT_TRUE(view->AddChild(window.get()));
        EXPECT_TRUE(dialog->IsBuilt());
        EXPECT_EQ(dialog->GetSliderTargetCount(), 1u);
        EXPECT_EQ(dialog->GetRestoreCount(), 1u);
        EXPECT_TRUE(dialog->HoldsPause());
        view->DestroyChild(window.get());
        manager->DestroyPendingWindows();
        window.Reset();
        EXPECT_FALSE(dialog->IsBuilt()) << round;
        EXPECT_EQ(dialog->GetSliderTargetCount(), 0u);
        EXPECT_EQ(dialog->GetRestoreCount(), 0u);
        EXPECT_EQ(dialog->GetWindow(), nullptr);
    }
    dialog->_Finish();
    EXPECT_EQ(driver.hidden, 0) << "one pause, lifted once";
}

// Twelve income ordinances and one that costs: the first section's view ends on a blank row
// whose box hides, the second section's box still switches its own ordinance, amounts show only
// for ordinances that are on, and OK touches only what changed.
TEST_F(BudgetDetail, OrdinanceBoxesSwitchTheirOwnRowsAndOkAppliesOnlyChanges)
{
    for (Uint32 i = 0; i < 12; ++i)
        ordinances.list.push_back({0x100 + i, 10 + i, i % 2 == 0});
    ordinances.list.push_back({0x200, -40, true});
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    // Title, headers 01 and 02, nine rows of two, total caption and amount.
                    EXPECT_EQ(Text(dialog, 0xabcde04), Money(10)) << "on";
                    EXPECT_EQ(Text(dialog, 0xabcde06), "") << "off";
                    EXPECT_EQ(Text(dialog, 0xabcde16), Money(10 + 12 + 14 + 16 + 18 + 20));
                    EXPECT_EQ(Text(dialog, 0xabcde1a), Money(40)) << "the cost";
                    EXPECT_EQ(Text(dialog, 0xabcde1c), Money(40));
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailFirstDownID));
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSecondDownID));
                    Press(dialog, kBudgetDetailFirstDownID);
                    Press(dialog, kBudgetDetailFirstDownID);
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailFirstDownID)) << "4 + 9 >= 12";
                    EXPECT_EQ(Text(dialog, 0xabcde04), Money(14)) << "the fifth";
                    EXPECT_FALSE(Shown(dialog, 308)) << "the blank ninth row";
                    EXPECT_FALSE(Shown(dialog, 508)) << "and its information button";
                    EXPECT_EQ(Text(dialog, 0xabcde13), "");
                    // The second section's box.
                    cKWRefPtr<cIKWWinBtn> box;
                    ASSERT_TRUE(dialog->FindWindowByIDAs(309, kKWWinBtnIID, box.AsPPVoid()));
                    EXPECT_TRUE(box->IsChecked());
                    box->SetChecked(false);
                    Press(dialog, 309);
                    EXPECT_EQ(Text(dialog, 0xabcde1a), "");
                    EXPECT_EQ(Text(dialog, 0xabcde1c), Money(0));
                    EXPECT_TRUE(ordinances.switched.empty()) << "nothing before OK";
                    // The information of the second section's row, over that row.
                    Press(dialog, 509);
                    cIKWWin* info = dialog->FindWindowByID(kBudgetDetailNoticeID);
                    ASSERT_NE(info, nullptr);
                    EXPECT_EQ(info->GetLeft(), 30);
                    EXPECT_EQ(info->GetWidth(), dialog->GetWidth() - 60);
                    Press(dialog, 900);
                    EXPECT_EQ(dialog->FindWindowByID(kBudgetDetailNoticeID), nullptr);
                    Press(dialog, 0xcd);
                }});
    Click(0xaa3ac509);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(ordinances.switched, (std::vector<std::pair<Uint32, bool>>{{0x200, false}}));
    EXPECT_EQ(driver.hidden, 0);

    // Cancel leaves every ordinance as it was.
    ordinances.switched.clear();
    Settle();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    cKWRefPtr<cIKWWinBtn> box;
                    ASSERT_TRUE(dialog->FindWindowByIDAs(300, kKWWinBtnIID, box.AsPPVoid()));
                    box->SetChecked(false);
                    Press(dialog, 300);
                    Press(dialog, kBudgetDetailCancelID);
                }});
    Click(0xaa3ac501);
    EXPECT_TRUE(ordinances.switched.empty());
}

// The data set's two ordinances under the city's own ordinance simulator, offered and both off:
// the one that brings money in stands under income, the one that costs under expenses. A ticked
// box shows what the ordinance comes to a month at once, a cost as a positive figure, and OK
// enacts it, so that the next month books that amount.
TEST_F(BudgetDetail, TheDataSetsOrdinancesStandInTheirSectionsWithTheirMonthsAmounts)
{
    cExemplarServices data(frameWork);
    for (const char* instance : {"a2bf1ddc", "a2bf1e43"})
    {
        std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/exemplars/ordinances/" + instance +
                         ".txt");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << instance;
        data.segment->Put({kKWExemplarType, 0xe7e2c2db, Uint32(std::stoul(instance, nullptr, 16))},
                          TextBytes(text.str()));
    }
    com.then = [](Uint32 classId, Uint32 iid, void** out)
    { return VYRGetCOMDirector().GetClassObject(classId, iid, out); };
    cKWRefPtr<cVYROrdinanceSimulator> simulator(new cVYROrdinanceSimulator());
    gVYRCachedCitySubsystems[kVYRSubsystemOrdinanceSimulator] = simulator.get();
    simulator->Init();
    const auto deliver = [&](Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        static_cast<cIKWMessageTarget*>(simulator.get())->DoMessage(message);
    };
    deliver(kVYRMessageZurBegin);
    constexpr Uint32 kWatch = 0xa2bf1ddc;
    constexpr Uint32 kParking = 0xa2bf1e43;
    ASSERT_EQ(simulator->GetAvailableOrdinanceCount(), 2u);
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    // Title, income headers, one row (box 300), its total; expense headers, one
                    // row (box 301), its total.
                    EXPECT_EQ(Text(dialog, 0xabcde03), "Parking fees");
                    EXPECT_EQ(Text(dialog, 0xabcde09), "Neighbourhood watch");
                    for (Uint32 amount : {0xabcde04, 0xabcde0a})
                        EXPECT_EQ(Text(dialog, amount), "") << std::hex << amount << ": off";
                    EXPECT_EQ(Text(dialog, 0xabcde06), Money(0));
                    EXPECT_EQ(Text(dialog, 0xabcde0c), Money(0));
                    EXPECT_EQ(Colour(0xabcde0a), kRed);
                    cKWRefPtr<cIKWWinBtn> box;
                    ASSERT_TRUE(dialog->FindWindowByIDAs(301, kKWWinBtnIID, box.AsPPVoid()));
                    box->SetChecked(true);
                    Press(dialog, 301);
                    EXPECT_EQ(Text(dialog, 0xabcde0a), Money(50));
                    EXPECT_EQ(Text(dialog, 0xabcde0c), Money(50));
                    EXPECT_EQ(Text(dialog, 0xabcde04), "") << "the income row stays off";
                    Press(dialog, 0xcd);
                }});
    Click(0xaa3ac509);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(simulator->IsOrdinanceOn(kWatch));
    EXPECT_FALSE(simulator->IsOrdinanceOn(kParking));
    deliver(kVYRMessageZurNewMonth);
    EXPECT_EQ(simulator->GetMonthlyExpenses(), 50);
    EXPECT_EQ(simulator->GetMonthlyIncome(), 0);
    Settle();
    simulator->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemOrdinanceSimulator] = &ordinances;
}

// A deal as the dialog sees it: its money a month is twice its quantity while it is active.
class cTestDeal final : public cDealStandIn
{
public:
    cTestDeal(Uint32 type, cIVYRRegionalCity* city, Sint32 quantity, Sint32 step, Uint32 flags)
        : type(type), city(city), quantity(quantity), step(step), flags(flags)
    {
    }
    cIVYRRegionalCity* GetPartnerCity() const override { return city; }
    Uint32 GetDealType() const override { return type; }
    Sint32 GetQuantity() const override { return quantity; }
    void SetQuantity(Sint32 q) override
    {
        if (!HasAnyFlag(kVYRDealGrace | kVYRDealProbation))
            quantity = q;
    }
    Sint64 GetMonthlyAmount() const override { return 2 * Sint64(quantity); }
    void Cancel() override
    {
        flags = (flags | kVYRDealCancelled) & ~kVYRDealActive;
        quantity = 0;
    }
    bool Activate() override
    {
        if (!HasAnyFlag(kVYRDealProposed))
            return false;
        flags = (flags | kVYRDealActive) & ~(kVYRDealProposed | kVYRDealCancelled);
        return true;
    }
    Uint32 GetFlags() const override { return flags; }
    bool SetFlags(Uint32 mask, bool on) override
    {
        flags = on ? flags | mask : flags & ~mask;
        return true;
    }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    Sint32 GetQuantityStep() const override { return step; }
    void SetQuantityStep(Sint32 s) override { step = s; }
    Sint32 GetLargeStep() const override { return large; }
    void SetLargeStep(Sint32 s) override { large = s; }
    Sint32 GetPendingQuantity() const override { return pending; }
    void SetPendingQuantity(Sint32 q) override { pending = q; }
    Sint32 GetPendingStep() const override { return pendingStep; }
    void SetPendingStep(Sint32 s) override { pendingStep = s; }

    Uint32 type;
    cIVYRRegionalCity* city;
    Sint32 quantity;
    Sint32 step;
    Uint32 flags;
    Sint32 large = -1;
    Sint32 pending = -1;
    Sint32 pendingStep = -1;
};

// The deals of the city, each neighbour's capacity by type, and the totals over deals in good
// standing.
class cTestNeighbors final : public cNeighborsStandIn
{
public:
    void ProposeDeals(cVYRNeighborDealList& out, bool) override
    {
        out.clear();
        ++proposals;
    }
    void SetDealsSuspended(bool on) override { suspended = on; }
    void MarkDealsDirty() override { ++dirty; }
    void GetDealsOfType(Uint32 type, cVYRNeighborDealList& out) override
    {
        out.clear();
        for (cTestDeal* deal : deals)
            if (deal->type == type)
                out.emplace_back(deal);
    }
    Float64 GetAvailableDealQuantity(Uint32 type, cIVYRRegionalCity*) override
    {
        return capacity.count(type) ? capacity[type] : 0.0;
    }
    Sint64 Total(bool buying) const
    {
        Sint64 sum = 0;
        for (const cTestDeal* deal : deals)
            if (VYRIsBuyingDealType(deal->type) == buying && !deal->HasAnyFlag(0x3d))
                sum += deal->GetMonthlyAmount();
        return sum;
    }
    Sint64 GetMonthlyDealIncome() const override { return Total(false); }
    Sint64 GetMonthlyDealExpense() const override { return Total(true); }

    std::vector<cTestDeal*> deals;
    std::map<Uint32, Float64> capacity;
    bool suspended = false;
    int dirty = 0;
    int proposals = 0;
};

// A combo box starts only with a font; texts measure 6 pixels a letter and 12 high.
class cDealsFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    Sint32 GetLineHeight() override { return 12; }
    void GetTextExtent(const void*, Uint32 length, KWRect& out) override
    {
        out = {0, 0, Sint32(6 * length), 12};
    }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 6 * length; }
    Uint32 CountLines(const void*, Uint32, Uint32) override { return 1; }
};

class cDealsBuilder final : public cWinBuilderServiceStandIn
{
public:
    cIKWFont* GetFontStyle(Uint32) override { return &font; }
    cDealsFont font;
};

// The neighbour deals dialog over the city's deals, with the tuning exemplars the quantity
// choices read.
class BudgetDeals : public BudgetDetail
{
protected:
    static constexpr Uint32 kDealsButton = 0xaa3ac502;
    static constexpr Uint32 kDealCostsButton = 0xaa3ac50a;
    static constexpr Uint32 kCombo = kBudgetDetailDealComboID;

    void SetUp() override
    {
        BudgetDetail::SetUp();
        resources = new cKWPersistResourceManager();
        frameWork.AddSystemService(resources.get());
        frameWork.AddSystemService(builder.get());
        CacheAppServices();
        for (auto [key, exemplar] : {std::pair{steps, stepKey}, std::pair{scale, scaleKey}})
        {
            key->SetKey(exemplar);
            ASSERT_TRUE(resources->AddResourceWithKey(exemplar, key));
        }
        gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &neighbors;
        for (auto [city, id, name] : {std::tuple{ashby.get(), 7u, "Ashby"},
                                      std::tuple{brook.get(), 8u, "Brook"}})
        {
            city->SetCityID(id);
            city->SetCityName(cPXString(name));
        }
    }
    void TearDown() override
    {
        BudgetDetail::TearDown();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(resources.get());
        resources.Reset();
    }
    // A deal of the city, kept past the dialog's window, which holds it until it goes.
    cTestDeal& Deal(Uint32 type, cIVYRRegionalCity* city, Sint32 quantity, Sint32 step,
                    Uint32 flags)
    {
        owned.push_back(std::make_unique<cTestDeal>(type, city, quantity, step, flags));
        neighbors.deals.push_back(owned.back().get());
        return *owned.back();
    }
    static cKWRefPtr<cIKWWinCombo> Combo(cIKWWin* window, Uint32 id)
    {
        cKWRefPtr<cIKWWinCombo> combo;
        if (window)
            window->FindWindowByIDAs(id, kKWWinComboIID, combo.AsPPVoid());
        return combo;
    }
    static std::vector<std::string> Items(cIKWWinCombo* combo)
    {
        std::vector<std::string> out;
        cPXString text;
        for (Sint32 i = 0; combo && combo->GetItemText(i, text); ++i)
            out.push_back(text.ToChar());
        return out;
    }
    // The player picks the item of the combo box, which tells the dialog.
    static void Choose(cIKWWin* dialog, Uint32 id, Sint32 item)
    {
        cKWRefPtr<cIKWWinCombo> combo = Combo(dialog, id);
        ASSERT_TRUE(combo) << std::hex << id;
        ASSERT_TRUE(combo->SetSelection(item, false));
        dialog->DoWinMsg({kKWWinMsgNotify, kKWWinComboSelectionNotification, id, 0});
    }

    const cKWPersistResourceKey stepKey{0x6534284a, 0x7a4a8458, 0x6a469021};
    const cKWPersistResourceKey scaleKey{0x6534284a, 0xe7e2c2db, 0xc911e35b};
    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cDealsBuilder> builder{new cDealsBuilder};
    cKWRefPtr<cKWExemplar> steps{new cKWExemplar()};
    cKWRefPtr<cKWExemplar> scale{new cKWExemplar()};
    cTestNeighbors neighbors;
    std::vector<std::unique_ptr<cTestDeal>> owned;
    cKWRefPtr<cVYRRegionalCity> ashby{new cVYRRegionalCity()};
    cKWRefPtr<cVYRRegionalCity> brook{new cVYRRegionalCity()};
};

// What a deal's combo box offers: a first item, the quantities by the step from the
// neighbour's capacity and the tuning's minimum, the coarse steps past the quantity, and the
// item of the deal's quantity selected.
TEST_F(BudgetDeals, TheQuantityChoicesFollowCapacityStepAndStatus)
{
    static const std::vector<std::string> kTens = {"", "10", "20", "30"};
    const struct
    {
        const char* what;
        Uint32 status;
        Uint32 flags;
        Sint32 quantity;
        Sint32 step;
        Float64 capacity;
        Sint32 minimum;
        Float32 scale;
        std::vector<std::string> items;
        Sint32 selected;
        bool enabled;
        Sint32 storedStep;
        Sint32 largeStep;
    } cases[] = {
        {"inactive", 0, kVYRDealProposed, 0, 0, 250, 0, 1.0f,
         {"", "25", "50", "75", "100", "125", "150", "175", "200", "225", "250"}, 0, true, 25, 0},
        {"the tuning's minimum", 0, kVYRDealProposed, 0, 0, 250, 40, 1.0f,
         {"", "40", "80", "120", "160", "200", "240"}, 0, true, 40, 0},
        {"coarse steps past the quantity", 1, kVYRDealActive, 100, 20, 1000, 0, 1.0f,
         {"", "20", "40", "60", "80", "100", "200", "300", "400", "500", "600", "700", "800",
          "900", "1000"},
         5, true, 20, 100},
        {"a deal made in one step counts in tenths", 1, kVYRDealActive, 100, 100, 500, 0, 1.0f,
         {"", "50", "100", "150", "200", "250", "300", "350", "400", "450", "500"}, 2, true, 50, 0},
        {"locked", 1, kVYRDealActive | kVYRDealGrace, 60, 20, 1000, 0, 1.0f, {"", "60"}, 1, true,
         60, 60},
        {"garbage shown scaled", 0, kVYRDealProposed, 0, 0, 30, 0, 0.5f,
         {"", "1", "3", "4", "6", "7", "9", "10", "12", "13", "15"}, 0,
         true, 3, 0},
        {"a scale leaving 32 bits shows the quantity", 0, kVYRDealProposed, 0, 0, 30, 0, 1e10f,
         {"", "3", "6", "9", "12", "15", "18", "21", "24", "27", "30"}, 0, true, 3, 0},
        {"a scale that is no number shows the quantity", 0, kVYRDealProposed, 0, 0, 20, 0,
         std::numeric_limits<Float32>::quiet_NaN(),
         {"", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}, 0, true, 2, 0},
        {"blocked by the opposite deal", 2, kVYRDealProposed, 0, 0, 250, 0, 1.0f, {""}, 0, false,
         0, 0},
        {"a step of 0 leaves only the first item", 0, kVYRDealProposed, 0, 0, 5, 0, 1.0f, {""},
         0, true, 0, 0},
        {"an active deal without a step cannot change", 1, kVYRDealActive, 5, 0, 5, 0, 1.0f,
         {"", ""}, 0, false, 0, 0},
        {"no capacity falls back to the quantity", 1, kVYRDealActive, 30, 10, 0, 0, 1.0f, kTens,
         3, true, 10, 0},
        {"a capacity beyond 32 bits is clamped", 0, kVYRDealProposed, 0, 0, 1e30, 0, 1.0f,
         {"", "214748364", "429496728", "644245092", "858993456", "1073741820", "1288490184",
          "1503238548", "1717986912", "1932735276", "2147483640"},
         0, true, 214748364, 0},
    };
    cKWRefPtr<cIKWWin> holder(new cHookWin(manager.get(), nullptr, "holder"));
    ASSERT_NE(VYRAddComboBox(holder.get(), kCombo, 0, 0), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetPropertySint32(steps->GetPropertySet(), 0x8a46933d, c.minimum);
        SetPropertyFloat32(scale->GetPropertySet(), 0x09135482, c.scale);
        neighbors.capacity[kNeighborDealExportGarbage] = c.capacity;
        cTestDeal deal(kNeighborDealExportGarbage, ashby.get(), c.quantity, c.step, c.flags);
        cVYRBudgetDetailDialog::_FillDealQuantityCombo(holder.get(), kCombo,
                                                       kNeighborDealExportGarbage, &deal, 2,
                                                       c.status);
        cKWRefPtr<cIKWWinCombo> combo = Combo(holder.get(), kCombo);
        EXPECT_EQ(Items(combo.get()), c.items);
        EXPECT_EQ(combo->GetSelectionIndex(), c.selected);
        EXPECT_EQ(holder->FindWindowByID(kCombo)->IsEnabled(), c.enabled);
        if (c.status != 2)
        {
            EXPECT_EQ(deal.step, c.storedStep);
            EXPECT_EQ(deal.large, c.largeStep);
        }
    }
    // No combo box of the id: the deal is left alone.
    cTestDeal deal(kNeighborDealExportGarbage, ashby.get(), 10, 7, kVYRDealActive);
    cVYRBudgetDetailDialog::_FillDealQuantityCombo(holder.get(), kCombo + 1,
                                                   kNeighborDealExportGarbage, &deal, 2, 1);
    EXPECT_EQ(deal.step, 7);
    EXPECT_EQ(deal.large, -1);
}

// A quantity text from the data is a format only with one integer placeholder.
TEST_F(BudgetDeals, OnlyATextWithOneIntegerPlaceholderIsAFormat)
{
    const std::pair<const char*, bool> cases[] = {
        {"%d MW", true},       {"%5d m3", true},   {"%i", true},       {"100%% %d", true},
        {"MW", false},         {"%d of %d", false}, {"%s", false},      {"%f", false},
        {"%n", false},         {"%999d", false},   {"%", false},       {"%%", false},
        {"%ld", false},        {"", false},
    };
    for (const auto& [text, holds] : cases)
        EXPECT_EQ(cVYRBudgetDetailDialog::IsQuantityFormat(text), holds) << text;
}

// The deals button opens the deals over the paused city: income deals first, each type under
// its header row; a deal whose neighbour holds the opposite deal cannot be changed; a choice
// changes the deal at once; the right button applies, and what stays only offered is withdrawn.
TEST_F(BudgetDeals, ChoicesChangeDealsAtOnceAndFinishingWithdrawsOffers)
{
    cTestDeal& sellPower = Deal(kNeighborDealSellPower, ashby.get(), 100, 20, kVYRDealActive);
    cTestDeal& buyPower = Deal(kNeighborDealBuyPower, ashby.get(), 0, 0, kVYRDealProposed);
    cTestDeal& buyWater = Deal(kNeighborDealBuyWater, brook.get(), 0, 0, kVYRDealProposed);
    neighbors.capacity = {{kNeighborDealSellPower, 1000}, {kNeighborDealBuyPower, 500},
                          {kNeighborDealBuyWater, 250}};
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    EXPECT_TRUE(neighbors.suspended) << "no evaluation while editing";
                    // Every text has the font's line to show in, those written later too.
                    for (Uint32 id : {kBudgetDetailTitleID, 0xabcde01u, 0xabcde06u, 0xabcde08u})
                        EXPECT_GE(dialog->FindWindowByID(id)->GetHeight(), 12) << std::hex << id;
                    EXPECT_EQ(neighbors.proposals, 1);
                    EXPECT_EQ(sellPower.pending, 100) << "the active deal's pending values";
                    EXPECT_EQ(sellPower.pendingStep, 20);
                    // First section: the power header, then Ashby's row, then the total.
                    EXPECT_TRUE(Shown(dialog, 0xabcde04)) << "the header's quantity title";
                    EXPECT_EQ(Text(dialog, 0xabcde05), Money(200));
                    EXPECT_FALSE(Shown(dialog, kCombo));
                    EXPECT_EQ(Text(dialog, 0xabcde06), "Ashby");
                    EXPECT_FALSE(Shown(dialog, 0xabcde07));
                    EXPECT_EQ(Text(dialog, 0xabcde08), Money(200));
                    EXPECT_EQ(Combo(dialog, kCombo + 1)->GetSelectionIndex(), 5);
                    EXPECT_EQ(Text(dialog, 0xabcde0a), Money(200)) << "the income total";
                    // Second section: power header, Ashby blocked, water header, Brook.
                    EXPECT_EQ(Text(dialog, 0xabcde10), "Ashby");
                    EXPECT_EQ(Items(Combo(dialog, kCombo + 3).get()).size(), 1u);
                    EXPECT_FALSE(dialog->FindWindowByID(kCombo + 3)->IsEnabled());
                    EXPECT_EQ(Text(dialog, 0xabcde16), "Brook");
                    EXPECT_EQ(Text(dialog, 0xabcde18), Money(0)) << "an offer costs nothing";
                    EXPECT_EQ(Items(Combo(dialog, kCombo + 5).get()).size(), 11u);
                    EXPECT_EQ(Text(dialog, 0xabcde1a), Money(0));
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailFirstDownID));
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSecondDownID));

                    Choose(dialog, kCombo + 5, 3);
                    EXPECT_TRUE(buyWater.HasAnyFlag(kVYRDealActive));
                    EXPECT_EQ(buyWater.quantity, 75);
                    EXPECT_EQ(Text(dialog, 0xabcde18), Money(150));
                    EXPECT_EQ(Text(dialog, 0xabcde15), Money(150)) << "the water header";
                    EXPECT_EQ(Text(dialog, 0xabcde1a), Money(150));

                    // Ending Ashby's sale frees the purchase from Ashby.
                    Choose(dialog, kCombo + 1, 0);
                    EXPECT_TRUE(sellPower.HasAnyFlag(kVYRDealCancelled));
                    EXPECT_TRUE(sellPower.HasAnyFlag(kVYRDealProposed));
                    EXPECT_EQ(Text(dialog, 0xabcde0a), Money(0));
                    EXPECT_TRUE(dialog->FindWindowByID(kCombo + 3)->IsEnabled());
                    EXPECT_GT(Items(Combo(dialog, kCombo + 3).get()).size(), 1u);

                    Press(dialog, kBudgetDetailDealCommitID);
                }});
    Click(kDealsButton);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(EndedWith(), std::vector<Sint32>{static_cast<Sint32>(kDialogResultClose)});
    EXPECT_EQ(buyWater.quantity, 75) << "applied";
    EXPECT_TRUE(buyWater.HasAnyFlag(kVYRDealActive));
    EXPECT_TRUE(buyPower.HasAnyFlag(kVYRDealCancelled)) << "the untaken offer is withdrawn";
    EXPECT_EQ(sellPower.quantity, 0);
    EXPECT_FALSE(neighbors.suspended);
    EXPECT_EQ(neighbors.dirty, 1);
    EXPECT_EQ(driver.hidden, 0);
}

// Committing: a pending quantity of 0 ends an active deal, a cancelled one with a quantity
// pending is taken up again.
TEST_F(BudgetDeals, CommittingEndsOrRenewsByThePendingQuantity)
{
    cTestDeal& ending = Deal(kNeighborDealSellWater, ashby.get(), 40, 10, kVYRDealActive);
    cTestDeal& kept = Deal(kNeighborDealSellPower, brook.get(), 40, 10, kVYRDealActive);
    OpenPanel();
    // The deal rows' buttons of the data set's detailed panel open the same dialog.
    ASSERT_NE(Window(kDealsButton), nullptr);
    ASSERT_NE(Window(kDealCostsButton), nullptr);
    DuringRuns({[&](cIKWWin* dialog)
                {
                    ending.pending = 0;
                    kept.pending = 60;
                    kept.pendingStep = 20;
                    Press(dialog, kBudgetDetailDealCommitID);
                }});
    Click(kDealCostsButton);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ending.HasAnyFlag(kVYRDealCancelled));
    EXPECT_EQ(ending.quantity, 0);
    EXPECT_EQ(kept.quantity, 60);
    EXPECT_EQ(kept.step, 20);
}

// Nine Ashby sales make ten rows: the down arrow shows, one click shows the second deal first
// and leaves the last slot blank.
TEST_F(BudgetDeals, TenRowsScrollAndTheLastSlotGoesBlank)
{
    for (int i = 0; i < 9; ++i)
        Deal(kNeighborDealSellPower, ashby.get(), 10 * (i + 1), 10, kVYRDealActive);
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    EXPECT_TRUE(Shown(dialog, kBudgetDetailFirstDownID));
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailSecondDownID));
                    EXPECT_EQ(Text(dialog, 0xabcde08), Money(20));
                    Press(dialog, kBudgetDetailFirstDownID);
                    EXPECT_FALSE(Shown(dialog, kBudgetDetailFirstDownID)) << "2 + 9 >= 10";
                    // The view starts at the second deal; eight rows, then a blank slot.
                    EXPECT_EQ(Text(dialog, 0xabcde05), Money(40));
                    EXPECT_TRUE(Shown(dialog, kCombo));
                    EXPECT_EQ(Text(dialog, 0xabcde1a), Money(180));
                    EXPECT_EQ(Text(dialog, 0xabcde1b), "");
                    EXPECT_FALSE(Shown(dialog, kCombo + 8));
                    Press(dialog, kBudgetDetailOkID);
                }});
    Click(kDealsButton);
    EXPECT_EQ(runs.size(), 1u);
}

// No deal at all: the notice box.
TEST_F(BudgetDeals, NoDealShowsTheNotice)
{
    OpenPanel();
    DuringRuns({[&](cIKWWin* dialog)
                {
                    EXPECT_NE(dialog->FindWindowByID(kBudgetDetailNoticeID), nullptr);
                    EXPECT_EQ(dialog->FindWindowByID(kCombo), nullptr);
                    Press(dialog, kBudgetDetailNoticeCloseID);
                }});
    Click(kDealsButton);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_FALSE(neighbors.suspended);
}

} // namespace
