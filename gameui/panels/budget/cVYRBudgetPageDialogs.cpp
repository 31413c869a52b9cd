/*
 * Runs the two pages of the budget window, expenses with a funding slider per department and
 * income with a tax spinner per group. The shared base loads the layout, attaches the page as the
 * window's handler and takes everything down in Close; the window's messages then drive the page
 * through HandleMsg. The pages differ in when they write: slider moves stay in the rows until
 * Apply runs on leaving, while a new tax rate goes to the budget at once. Yearly figures for rows,
 * groups and ordinances are twelve times the monthly ones.
 */
#include "gameui/panels/budget/cVYRBudgetPageDialogs.h"

#include "app/VYRGameHelpers.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <cmath>
#include <limits>

namespace
{
constexpr Uint32 kPageLayoutGroup = 0x96a006b0;

// Expenses page controls.
constexpr Uint32 kPageExpensesOwnButton = 0x101;
constexpr Uint32 kPageExpensesToIncomeButton = 0x102;
constexpr Uint32 kPageExpensesCloseButton = 0x111;

// Income page controls.
constexpr Uint32 kPageIncomeToExpensesButton = 0x101;
// The ids are those of the expenses page with the roles swapped: here 0x101 leads to the other
// page and 0x102 is the page's own button, which gets disabled.
constexpr Uint32 kPageIncomeOwnButton = 0x102;
constexpr Uint32 kPageIncomeCloseButton = 0x107;

// The result may be null; the pages then show zero amounts and write nothing.
cIVYRBudgetSimulator* PageCityBudget()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
}

cIVYROrdinanceSimulator* PageOrdinances()
{
    return VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
}

// A value from a save as a whole number for a control: finite values only, clamped to the
// control's range before they are converted, truncating.
Sint32 PageControlValue(Float64 value, Sint32 lowest, Sint32 highest)
{
    // NaN has no place in the range, so it counts as the lowest value.
    if (std::isnan(value))
        return lowest;
    // Infinities end at the limits, and the clamp comes first because converting a double outside
    // the integer's range is undefined. For a range of 0 to 20, 25.7 gives 20 and 7.9 gives 7.
    return static_cast<Sint32>(std::trunc(
        std::fmin(std::fmax(value, static_cast<Float64>(lowest)), static_cast<Float64>(highest))));
}

// full x fraction, truncated, for any fraction a save may hold.
Sint64 PageScaledCost(Sint64 full, Float64 fraction)
{
    const Float64 cost = static_cast<Float64>(full) * fraction;
    // Zero times an infinite fraction is NaN as well, not only a NaN from the save.
    if (std::isnan(cost))
        return 0;
    // As a double the largest Sint64 rounds up to 2^63, which no longer fits. The test below must
    // therefore include equality.
    constexpr auto kLargest = static_cast<Float64>(std::numeric_limits<Sint64>::max());
    if (cost >= kLargest)
        return std::numeric_limits<Sint64>::max();
    if (cost <= -kLargest)
        return std::numeric_limits<Sint64>::min();
    // Cuts towards zero: 1001 at 0.5 is 500.5 and gives 500.
    return static_cast<Sint64>(cost);
}
} // namespace

// The shared shape

cVYRBudgetPageDialog::cVYRBudgetPageDialog(Uint32 layout)
{
    // A window that loaded only in part is dropped, so afterwards a set mpWindow means that its
    // inner window was there too.
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kPageLayoutGroup, layout), nullptr,
                              kVYRBudgetPageDialogID, kKWWinGenIID, mpWindow.AsPPVoid()) ||
        !mpWindow || !mpWindow->GetWindow())
        mpWindow.Reset();
}

cVYRBudgetPageDialog::~cVYRBudgetPageDialog() = default;

// Called by the derived constructors and not by the base one: while the base is being built, a
// virtual HandleMsg would not reach the derived page.
void cVYRBudgetPageDialog::_Attach()
{
    if (mpWindow)
        mpWindow->SetMsgHandler(this);
}

// The class has two interface bases, and each cast picks the pointer that belongs to the id asked
// for. An unknown id leaves *out untouched.
bool cVYRBudgetPageDialog::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRBudgetPageDialog::Release()
{
    // A count of one or zero ends in deletion, so the unsigned count cannot wrap.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// Null when loading failed and again after Close, so callers test it before use.
cIKWWin* cVYRBudgetPageDialog::GetWindow() const
{
    return mpWindow ? mpWindow->GetWindow() : nullptr;
}

// Takes the window down and lets go of the budget. A second call finds no window and only resets
// empty pointers.
void cVYRBudgetPageDialog::Close()
{
    // The window holds the page as its handler, and removing that handler may drop the last
    // reference while this method is still running.
    const cKWRefPtr<cVYRBudgetPageDialog> self(this);
    if (cKWRefPtr<cIKWWin> window = GetWindow())
    {
        cIKWWinMgr* manager = window->GetWinMgr();
        if (manager && window->GetFlag(kKWWinFlagModal))
            manager->EndModal(window.get(), 1);
        // The handler goes first, so that the destruction below sends no more messages to this
        // page.
        mpWindow->SetMsgHandler(nullptr);
        // A window the manager does not know cannot be destroyed through it and is taken off its
        // parent instead.
        if (manager && manager->IsWindow(window.get()))
            manager->DestroyWindow(window.get());
        else if (cIKWWin* parent = window->GetParent())
            parent->RemoveChild(window.get());
    }
    mpWindow.Reset();
    mpBudget.Reset();
}

// Messages from other windows are ignored, and so is everything that arrives after Close, when
// mpWindow is empty.
bool cVYRBudgetPageDialog::_IsOwn(const cIKWWinGen* window) const
{
    return window && mpWindow && window == mpWindow.get();
}

// A control that the layout lacks is skipped silently, so the callers need not check their ids.
void cVYRBudgetPageDialog::_SetMoneyText(Uint32 id, Sint64 amount) const
{
    cIKWWin* window = GetWindow();
    cKWRefPtr<cIKWWinText> text;
    if (!window || !window->FindWindowByIDAs(id, kKWWinTextIID, text.AsPPVoid()) || !text)
        return;
    cPXString money;
    VYRFormatMoney(amount, money);
    // If the formatter gives nothing, the bare number follows the section sign: 1500 becomes
    // §1500.
    if (money.Strlen() == 0)
        money.Sprintf("\u00a7%lld", static_cast<long long>(amount));
    text->SetCaption(money);
}

void cVYRBudgetPageDialog::_EnableButton(Uint32 id, bool on) const
{
    if (cIKWWin* button = GetWindow() ? GetWindow()->FindWindowByID(id) : nullptr)
        button->SetFlag(kKWWinFlagEnabled, on);
}

// The word tells the receiver which page is wanted. Without a server or a message nothing is sent,
// and the calling page still closes.
void cVYRBudgetPageDialog::_SendToggle(Uint32 word)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageToggleBudgetDialog);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!message || !server)
        return;
    message->SetData1(word);
    server->Send(message.get());
}

void VYRMakeBudgetPageDialog(bool expenses)
{
    // The window holds the page; without one the page goes at once.
    cKWRefPtr<cVYRBudgetPageDialog> page;
    if (expenses)
        page = new cVYRBudgetExpensesDialog();
    else
        page = new cVYRBudgetIncomeDialog();
}

// Expenses

cVYRBudgetExpensesDialog::cVYRBudgetExpensesDialog()
    : cVYRBudgetPageDialog(kVYRBudgetExpensesLayout), mRows{{{0x09188f4c, 0x301, 0x215, 0x216},
                                                             {0x09188f42, 0x302, 0x217, 0x218},
                                                             {0xa2963983, 0x303, 0x219, 0x220},
                                                             {0x28f55a9f, 0x304, 0x221, 0x222},
                                                             {0x8910bc8a, 0x305, 0x223, 0x224},
                                                             {0xc921ceea, 0x306, 0x225, 0x226},
                                                             {0xc921ceeb, 0x307, 0x227, 0x228}}}
{
    // Stands last, when mRows is filled, because the attached message leads to Refresh, which
    // walks the rows.
    _Attach();
}

// For notifications word1 tells what happened and word2 which control it was. Only the two buttons
// that close the page return true.
bool cVYRBudgetExpensesDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!msg || !_IsOwn(window))
        return false;
    if (msg->type == kKWWinGenMsgAttached)
    {
        Refresh();
        return false;
    }
    if (msg->type != kKWWinMsgNotify)
        return false;
    const auto id = static_cast<Uint32>(msg->word2);
    if (msg->word1 == kKWSliderChanged)
    {
        OnSliderChanged(id);
        return false;
    }
    if (msg->word1 != kKWWinBtnMsgClicked)
        return false;
    // Close below drops the window's hold on this page, so the page is kept until the method
    // returns.
    const cKWRefPtr<cVYRBudgetExpensesDialog> self(this);
    if (id == kPageExpensesToIncomeButton)
    {
        _SendToggle(kVYRBudgetToggleToIncome);
        Apply();
        Close();
        return true;
    }
    if (id == kPageExpensesCloseButton)
    {
        // Must come before Close, which resets mpBudget; after that Apply would find no budget and
        // the slider moves would be lost.
        Apply();
        Close();
        return true;
    }
    return false;
}

// Fetches the budget anew and throws away slider moves not yet applied, since each row is reset to
// what the budget holds.
void cVYRBudgetExpensesDialog::Refresh()
{
    mpBudget = PageCityBudget();
    const cIVYROrdinanceSimulator* ordinances = PageOrdinances();
    mOrdinanceExpense = ordinances ? ordinances->GetMonthlyExpenses() : 0;
    for (sRow& row : mRows)
    {
        // A row whose department is missing keeps these zeros and so adds nothing to the totals.
        row.changed = false;
        row.percent = 0;
        row.monthlyCost = 0;
        const cVYRDepartmentBudget* department =
            mpBudget ? mpBudget->GetDepartmentBudget(row.department) : nullptr;
        if (department)
        {
            cKWRefPtr<cIKWWinSlider> slider;
            // The range used when the layout has no such slider.
            Sint32 lowest = 0;
            Sint32 highest = 100;
            if (GetWindow()->FindWindowByIDAs(row.slider, kKWWinSliderIID, slider.AsPPVoid()) &&
                slider)
            {
                lowest = slider->GetMinValue();
                highest = slider->GetMaxValue();
            }
            // A fraction from a save counts only within the slider's range, for the cost too.
            const Float32* funding = department->GetFundingFraction();
            Float64 fraction = funding && !std::isnan(*funding) ? *funding : lowest / 100.0;
            fraction = std::fmin(std::fmax(fraction, lowest / 100.0), highest / 100.0);
            // Percent and cost come from the same clamped fraction. With a range of 0 to 100, a
            // saved 1.5 becomes 1.0: the slider shows 100 and an ideal cost of 2000 stays 2000.
            row.percent = PageControlValue(fraction * 100.0, lowest, highest);
            row.monthlyCost = PageScaledCost(department->GetIdealMonthlyCost(), fraction);
        }
        _ShowRow(row);
    }
    _SetMoneyText(0x246, mpBudget ? mpBudget->GetTotalFunds() : 0);
    _SetMoneyText(0x240, mpBudget ? mpBudget->GetEstimatedMonthlyIncome() : 0);
    _SetMoneyText(0x241, mpBudget ? mpBudget->GetProjectedYearIncome() : 0);
    _SetMoneyText(0x229, mOrdinanceExpense);
    _SetMoneyText(0x230, mOrdinanceExpense * 12);
    UpdateTotals();
    _EnableButton(kPageExpensesOwnButton, false);
}

void cVYRBudgetExpensesDialog::_ShowRow(const sRow& row)
{
    cKWRefPtr<cIKWWinSlider> slider;
    if (GetWindow() &&
        GetWindow()->FindWindowByIDAs(row.slider, kKWWinSliderIID, slider.AsPPVoid()) && slider)
    {
        // Filling is no change of the player's: the row keeps its own cost and stays unchanged.
        mbFilling = true;
        slider->SetValue(row.percent);
        mbFilling = false;
    }
    _SetMoneyText(row.monthlyText, row.monthlyCost);
    _SetMoneyText(row.yearlyText, row.monthlyCost * 12);
    // Refresh gets here once per row, so the totals pass through values that mix new and old rows
    // until the last row is in.
    UpdateTotals();
}

// Changes only the row and the texts on the page; the department learns of it in Apply.
void cVYRBudgetExpensesDialog::OnSliderChanged(Uint32 sliderId)
{
    // Filling the slider in _ShowRow may bring its change message back here. Without this test the
    // row would be marked as changed and its cost worked out again from the whole percent.
    if (mbFilling)
        return;
    cKWRefPtr<cIKWWinSlider> slider;
    if (!GetWindow() ||
        !GetWindow()->FindWindowByIDAs(sliderId, kKWWinSliderIID, slider.AsPPVoid()) || !slider)
        return;
    const Sint32 percent = slider->GetValue();
    for (sRow& row : mRows)
    {
        if (row.slider != sliderId)
            continue;
        const cVYRDepartmentBudget* department =
            mpBudget ? mpBudget->GetDepartmentBudget(row.department) : nullptr;
        if (!department)
            return;
        row.changed = true;
        row.percent = percent;
        // Multiplies before dividing to keep the precision: 1250 at 85 percent is 106250 / 100 =
        // 1062, whereas dividing first would give 12 * 85 = 1020.
        row.monthlyCost = department->GetIdealMonthlyCost() * percent / 100;
        _SetMoneyText(row.monthlyText, row.monthlyCost);
        _SetMoneyText(row.yearlyText, row.monthlyCost * 12);
        UpdateTotals();
        return;
    }
}

// Adds the ordinances to the rows and shows the balances, without writing to the budget. With a
// projected income of 120000 and a monthly total of 9500, the year costs 114000 and leaves 6000;
// funds of 50000 then show as 56000.
void cVYRBudgetExpensesDialog::UpdateTotals()
{
    Sint64 total = mOrdinanceExpense;
    for (const sRow& row : mRows)
        total += row.monthlyCost;
    const Sint64 yearly = total * 12;
    _SetMoneyText(0x242, total);
    _SetMoneyText(0x243, yearly);
    const Sint64 yearBalance = mpBudget ? mpBudget->GetProjectedYearIncome() - yearly : 0;
    _SetMoneyText(0x244, mpBudget ? mpBudget->GetEstimatedMonthlyIncome() - total : 0);
    _SetMoneyText(0x245, yearBalance);
    _SetMoneyText(0x247, mpBudget ? mpBudget->GetTotalFunds() + yearBalance : 0);
}

// Hands the page's state to the budget; called when the player leaves by either button.
void cVYRBudgetExpensesDialog::Apply()
{
    Sint64 total = 0;
    for (const sRow& row : mRows)
    {
        total += row.monthlyCost;
        cVYRDepartmentBudget* department =
            mpBudget ? mpBudget->GetDepartmentBudget(row.department) : nullptr;
        // Rows the player did not move are left alone, so a saved fraction is not replaced by its
        // clamped and truncated percent.
        if (row.changed && department)
        {
            // The slider counts in percent and the department in fractions: 85 becomes about 0.85.
            const Float32 fraction = static_cast<Float32>(row.percent) * 0.01f;
            department->SetFundingFraction(&fraction, 0);
        }
    }
    total += mOrdinanceExpense;
    if (mpBudget)
    {
        // Written even if no slider moved, so the budget's totals match what the page showed.
        mpBudget->SetLastMonthExpense(total);
        mpBudget->SetAuxiliaryValueB(total * 12);
    }
}

// Income

cVYRBudgetIncomeDialog::cVYRBudgetIncomeDialog()
    : cVYRBudgetPageDialog(kVYRBudgetIncomeLayout), mGroups{{{0x501, 1, 0x15, 0x16},
                                                             {0x502, 4, 0x17, 0x18},
                                                             {0x503, 10, 0x19, 0x20}}}
{
    // Stands last, when mGroups is filled, because the attached message leads to Refresh.
    _Attach();
}

bool cVYRBudgetIncomeDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!msg || !_IsOwn(window))
        return false;
    switch (msg->type)
    {
        case kKWWinGenMsgAttached:
            _EnableButton(kPageIncomeOwnButton, false);
            // Refresh on this page does not fetch the budget itself, so it has to be set first.
            mpBudget = PageCityBudget();
            Refresh();
            return false;
        case kKWSpinnerChanged:
            // The spinner message carries the control's id in word1, unlike the button messages
            // with theirs in word2. The range lets through 0x501 to 0x503, the three tax spinners.
            if (msg->word1 > 0x500 && msg->word1 < 0x504)
                OnTaxChanged(static_cast<Uint32>(msg->word1));
            return false;
        case kKWWinMsgNotify:
        {
            if (msg->word1 != kKWWinBtnMsgClicked)
                return false;
            const cKWRefPtr<cVYRBudgetIncomeDialog> self(this);
            if (msg->word2 == kPageIncomeToExpensesButton)
            {
                _SendToggle(kVYRBudgetToggleToExpenses);
                // Nothing has to be applied first, since OnTaxChanged has already given each new
                // rate to the budget.
                Close();
                return true;
            }
            if (msg->word2 == kPageIncomeCloseButton)
            {
                Close();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// Returns a pointer into mGroups, valid as long as the page, or null for an id that belongs to no
// group.
cVYRBudgetIncomeDialog::sGroup* cVYRBudgetIncomeDialog::_GroupOfSpinner(Uint32 spinnerId)
{
    for (sGroup& group : mGroups)
        if (group.spinner == spinnerId)
            return &group;
    return nullptr;
}

void cVYRBudgetIncomeDialog::_ShowIncome(sGroup& group)
{
    // The budget's own rule for a group's monthly tax at its rate.
    group.monthly = mpBudget ? mpBudget->GetEstimatedTaxIncome(group.taxGroup) : 0;
    group.yearly = group.monthly * 12;
    _SetMoneyText(group.monthlyText, group.monthly);
    _SetMoneyText(group.yearlyText, group.yearly);
}

// Sets the spinner from the budget's rate, then the group's amounts and the totals. The amounts
// are refreshed even if the spinner is missing; an unknown group changes nothing.
void cVYRBudgetIncomeDialog::ShowTaxGroup(Uint32 taxGroup)
{
    for (sGroup& group : mGroups)
    {
        if (group.taxGroup != taxGroup)
            continue;
        cKWRefPtr<cIKWWinSpinner> spinner;
        if (mpBudget && GetWindow() &&
            GetWindow()->FindWindowByIDAs(group.spinner, kKWWinSpinnerIID, spinner.AsPPVoid()) &&
            spinner)
        {
            Sint32 lowest = 0;
            Sint32 highest = 100;
            // A range that cannot be read or is reversed is replaced by 0 to 100, because the
            // clamp in PageControlValue needs its limits in order.
            if (!spinner->GetRange(lowest, highest) || lowest > highest)
            {
                lowest = 0;
                highest = 100;
            }
            spinner->SetValue(PageControlValue(mpBudget->GetTaxRate(taxGroup), lowest, highest));
        }
        _ShowIncome(group);
        UpdateTotals();
        return;
    }
}

// The counterpart of ShowTaxGroup: here the value goes from the spinner to the budget.
void cVYRBudgetIncomeDialog::OnTaxChanged(Uint32 spinnerId)
{
    sGroup* group = _GroupOfSpinner(spinnerId);
    cKWRefPtr<cIKWWinSpinner> spinner;
    if (!group || !GetWindow() ||
        !GetWindow()->FindWindowByIDAs(spinnerId, kKWWinSpinnerIID, spinner.AsPPVoid()) || !spinner)
        return;
    const auto rate = static_cast<Uint32>(spinner->GetValue());
    // The rate must be in the budget before _ShowIncome, which asks the budget for the tax it
    // brings; in the other order the page would show the income of the old rate.
    if (mpBudget)
        mpBudget->SetTaxRate(group->taxGroup, static_cast<Float32>(rate));
    _ShowIncome(*group);
    UpdateTotals();
}

// Unlike its namesake on the expenses page, this one also writes: the budget gets the new monthly
// and yearly income each time the totals are shown.
void cVYRBudgetIncomeDialog::UpdateTotals()
{
    Sint64 total = mOrdinanceMonthly;
    for (const sGroup& group : mGroups)
        total += group.monthly;
    const Sint64 yearly = total * 12;
    if (mpBudget)
    {
        mpBudget->SetLastMonthIncome(total);
        mpBudget->SetAuxiliaryValueA(yearly);
    }
    _SetMoneyText(0x32, total);
    _SetMoneyText(0x33, yearly);
    // A monthly total of 10000 makes 120000 a year; against a projected expense of 114000 that
    // leaves 6000, and funds of 50000 show as 56000. Without a budget the balances are zero.
    const Sint64 yearBalance = mpBudget ? yearly - mpBudget->GetProjectedYearExpense() : 0;
    _SetMoneyText(0x36, mpBudget ? total - mpBudget->GetEstimatedMonthlyExpense() : 0);
    _SetMoneyText(0x37, yearBalance);
    _SetMoneyText(0x39, mpBudget ? mpBudget->GetTotalFunds() + yearBalance : 0);
}

void cVYRBudgetIncomeDialog::Refresh()
{
    // Everything is cleared before the first group is shown, because ShowTaxGroup sums all groups
    // each time and would otherwise count amounts from an earlier fill.
    mOrdinanceMonthly = mOrdinanceYearly = 0;
    for (sGroup& group : mGroups)
        group.monthly = group.yearly = 0;
    for (const sGroup& group : mGroups)
        ShowTaxGroup(group.taxGroup);
    _SetMoneyText(0x38, mpBudget ? mpBudget->GetTotalFunds() : 0);
    _SetMoneyText(0x34, mpBudget ? mpBudget->GetEstimatedMonthlyExpense() : 0);
    _SetMoneyText(0x35, mpBudget ? mpBudget->GetProjectedYearExpense() : 0);
    if (const cIVYROrdinanceSimulator* ordinances = PageOrdinances())
    {
        // Read after the groups, so the totals shown up to here lack the ordinances. Without the
        // simulator both amounts stay zero and their two texts are not touched.
        mOrdinanceMonthly = ordinances->GetMonthlyIncome();
        mOrdinanceYearly = mOrdinanceMonthly * 12;
        _SetMoneyText(0x21, mOrdinanceMonthly);
        _SetMoneyText(0x22, mOrdinanceYearly);
    }
    // Needed for the ordinance income: without this last pass the page and the budget would keep
    // the sum of the tax groups alone.
    UpdateTotals();
}
