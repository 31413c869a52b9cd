/*
 * Builds the budget windows from one layout, fills them with the city's figures and answers the
 * buttons, spinners and text fields on them. The constructor loads the windows and sets the
 * controller as the handler of the summary panel, and Init then sends the notifications of the
 * other windows to that same panel, so input arrives through HandleMsg. Funding messages only mark
 * the figures as old, and the next animation tick runs Refresh, which gathers the figures into
 * mFigures and writes them as text. mPanelVariant picks the summary (0) or detailed (1) panel and
 * mViewMode the monthly (0) or yearly (1) figures, and both must be set before Refresh runs. Close
 * destroys the windows and ends the registration.
 */
#include "gameui/panels/budget/cVYRBudgetPanelController.h"

#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/budget/cVYRBudgetDetailDialog.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWLanguage.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRWindowPlacement.h"

namespace
{
constexpr Uint32 kBudgetLayoutGroup = 0x96a006b0;
constexpr Uint32 kBudgetTextGroup = 0x6a3ff01c;
constexpr Uint32 kBudgetTickPriority = 0xc0;
// The tick stands beside the two funding messages because DoMessage delays the redraw until it
// arrives.
constexpr Uint32 kBudgetMessages[] = {kMessageTypeIdealMonthlyFundingChanged,
                                      kMessageTypeFundingPercentageChanged,
                                      kVYRMessageAnimationTick};
// The top windows the layout puts side by side under one parent. Init and Hide hide them all and
// Close destroys them all, so a further window of this kind belongs in this list.
constexpr Uint32 kBudgetWindows[] = {kVYRBudgetDetailedPanelID, kVYRBudgetSummaryPanelID,
                                     kVYRBudgetTaxDialogID, kVYRBudgetBondDialogID};

constexpr Uint32 kBudgetRed = 0xff770000;
constexpr Uint32 kBudgetNormal = 0xff445566;

// Departments whose summaries the detailed panel shows.
constexpr Uint32 kBudgetIncomeDepartments[2] = {0x0a5a72d1, 0xaa369059};
// Entry i here fills departmentExpense[i], which Refresh writes to
// kBudgetDepartmentExpenseTexts[i], so the three must keep one order. The first department also
// stands in the income list, as it has both an income and an expense.
constexpr Uint32 kBudgetExpenseDepartments[6] = {0xaa369059, 0x4a357b40, 0x6a357b7f,
                                                 0x4a357eaf, 0x6a357b96, 0xea597195};
// Stands in for the last expense department only when that one has no summary.
constexpr Uint32 kBudgetOlderCivicDepartment = 0xea357ecb;

// One window and the two text ids it takes its caption from, both in kBudgetTextGroup. mViewMode
// decides between them.
struct sBudgetCaption
{
    Uint32 window;
    Uint32 monthly;
    Uint32 yearly;
};

// A row may give the same id twice, as for 0xaa3ac104, when the caption does not change with the
// view.
constexpr sBudgetCaption kBudgetCaptions[] = {
    {0xaa3ac108, 0x0a569e48, 0x6a569ffd}, {0xaa3ac109, 0x0a569e48, 0x6a569ffd},
    {0xaa3ac104, 0x4a569ef8, 0x4a569ef8}, {0xaa3ac10a, 0x4a569ef8, 0x4a569ef8},
    {0xaa3ac105, 0xaa5690b0, 0xaa569dcd}, {0xaa3ac10b, 0xaa5690b0, 0xaa569dcd},
    {0xaa3ac106, 0x4a569f44, 0xaa56a0f8}, {0xaa3ac10c, 0x4a569f44, 0xaa56a0f8},
    {0xaa3ac107, 0xca569fa8, 0x4a56a15b}, {0xaa3ac10d, 0xca569fa8, 0x4a56a15b},
    {0xaa3ad120, 0xaa5690b0, 0xaa569dcd}, {0xaa3ad200, 0xaa5690b0, 0xaa569dcd},
    {0xaa3ad121, 0xca569b75, 0x0a569c81}, {0xaa3ad123, 0xca569b75, 0x0a569c81},
    {0xaa3ad201, 0xca569b75, 0x0a569c81}, {0xaa3ad203, 0xca569b75, 0x0a569c81},
    {0xaa3ad122, 0x4a569f44, 0xaa56a0f8}, {0xaa3ad202, 0x4a569f44, 0xaa56a0f8},
};
// The rows only a layout with the second caption set carries.
constexpr Uint32 kBudgetSecondCaptionSet = 0xaa3ad200;

// The detail texts of the detailed panel and the figure each shows.
using tBudgetFigureOf = cVYRBudgetPanelController::sFigure cVYRBudgetPanelController::sFigures::*;
// Holds a pointer to member and not a value, so the constant table can be applied to whatever
// GatherFigures stored last.
struct sBudgetDetailText
{
    Uint32 window;
    tBudgetFigureOf figure;
    // For the department arrays: the entry, else -1.
    Sint32 entry;
};

using tFigures = cVYRBudgetPanelController::sFigures;
const sBudgetDetailText kBudgetDetailTexts[] = {
    {0xaa3ac112, &tFigures::residentialTaxes, -1}, {0xaa3ac113, &tFigures::commercialTaxes, -1},
    {0xaa3ac114, &tFigures::industrialTaxes, -1},  {0xaa3ac115, &tFigures::ordinanceIncome, -1},
    {0xaa3ac11f, &tFigures::ordinanceCosts, -1},   {0xaa3ac120, &tFigures::dealIncome, -1},
    {0xaa3ac121, &tFigures::dealExpense, -1},      {0xaa3ac12a, &tFigures::bondPayments, -1},
};
// Runs parallel to kBudgetIncomeDepartments: the text at index i shows departmentIncome[i].
constexpr Uint32 kBudgetDepartmentIncomeTexts[2] = {0xaa3ac122, 0xaa3ac123};
constexpr Uint32 kBudgetDepartmentExpenseTexts[6] = {0xaa3ac124, 0xaa3ac125, 0xaa3ac126,
                                                     0xaa3ac127, 0xaa3ac128, 0xaa3ac129};

// The controls whose notifications reach the panel window, in the order they are routed.
std::vector<Uint32> BudgetRoutedControls()
{
    std::vector<Uint32> ids = {0xaa3ac40e, 0xaa3ac50e, 0x4a8879cb, 0xaa3ac40f, 0xaa3ac50f,
                               0x4a8879db, 0x4a8879cc, 0x4a8879cd, 0x4a8879dc, 0x4a8879dd};
    // Both ends are included, so each of these two loops adds 14 ids. The ids ending in 0e and 0f
    // are already in the list above. A new button needs its id in this function as well as a case
    // in _OnClick.
    for (Uint32 id = 0xaa3ac400; id <= 0xaa3ac40d; ++id)
        ids.push_back(id);
    for (Uint32 id = 0xaa3ac500; id <= 0xaa3ac50d; ++id)
        ids.push_back(id);
    for (Uint32 id :
         {0x6a5bb0fbu, 0x4a5bb1b5u, kVYRBudgetTaxKeepButtonID, kVYRBudgetTaxRestoreButtonID})
        ids.push_back(id);
    // The spinners and the fields of the tax groups have consecutive ids, one per group. HandleMsg
    // relies on this when it gets the group back by subtracting kVYRBudgetTaxSpinnerID.
    for (Uint32 i = 0; i < kVYRTaxGroupCount; ++i)
    {
        ids.push_back(kVYRBudgetTaxSpinnerID + i);
        ids.push_back(kVYRBudgetTaxFieldID + i);
    }
    for (Uint32 id : {kVYRBondCloseButtonID, kVYRBondIssueButtonID, kVYRBondSpinnerID,
                      kVYRBondScrollUpID, kVYRBondScrollDownID})
        ids.push_back(id);
    return ids;
}

// Visits a window before its children. When visit returns false, the tree below that window is
// skipped but its siblings are still visited. A null window ends the walk quietly.
void BudgetForTree(cIKWWin* window, bool (*visit)(cIKWWin*))
{
    if (!window || !visit(window))
        return;
    // The children are collected first and visited after the enumeration has ended, so visit never
    // runs inside EnumChildren. The pointers are plain, so visit must not destroy a sibling that
    // is still waiting.
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
        BudgetForTree(child, visit);
}

cIKWWin* BudgetViewWindow()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view ? view->GetWindow() : nullptr;
}

// Returns a pointer into the caller's vector, valid only while that vector lives and is not
// changed, or null when no summary has the id.
sVYRBudgetGroupInfo const* BudgetSummaryOf(const std::vector<sVYRBudgetGroupInfo>& summaries,
                                           Uint32 id)
{
    for (const sVYRBudgetGroupInfo& summary : summaries)
        if (summary.groupId == id)
            return &summary;
    return nullptr;
}

// The yearly figure is twelve times the present month: 250 a month gives {250, 3000}. The yearly
// totals come from the simulator's own projection instead, so the yearly lines need not add up to
// them.
cVYRBudgetPanelController::sFigure BudgetYearOf(Sint64 monthly)
{
    return {monthly, monthly * 12};
}
} // namespace

// Life

cVYRBudgetPanelController::cVYRBudgetPanelController(cIKWWin* parent)
{
    // Without a given parent the panel goes into the city view. If there is no view either, the
    // controller stays without a window, and Init, Show, Hide and Refresh return at once.
    if (!parent)
        parent = BudgetViewWindow();
    if (!parent)
        return;
    // Taken before the layout loads, so that the windows it adds can be told from those already
    // there.
    tVYRWindowSet before;
    CollectChildWindows(parent, before);
    // mpWindow is asked for by the summary panel's id. The detailed panel and the two dialogs are
    // not held; they are looked up by id under the parent each time.
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kBudgetLayoutGroup, kVYRBudgetPanelLayout),
                              parent, kVYRBudgetSummaryPanelID, kKWWinGenIID,
                              mpWindow.AsPPVoid()) ||
        !mpWindow || !mpWindow->GetWindow())
    {
        mpWindow.Reset();
        return;
    }
    // The windows the layout added go where their locators say, and keep their order.
    tVYRWindowSet added;
    CollectChildWindowsExcept(parent, before, added);
    AlignWindowsByTags(added, nullptr);
    for (cIKWWin* window : added)
        window->SetFlag(kKWWinFlagSortable, false);
    // The handler notice registers the controller at once.
    mpWindow->SetMsgHandler(this);
    // The panel is clicked, never typed into, but for the tax dialog's fields.
    BudgetForTree(mpWindow->GetWindow(),
                  [](cIKWWin* w)
                  {
                      w->SetFlag(kKWWinFlagAcceptFocus, false);
                      return true;
                  });
    SetCaptions();
}

cVYRBudgetPanelController::~cVYRBudgetPanelController() = default;

// Each interface needs its own cast, because the two bases lie at different addresses in the
// object. The unknown interface uses the handler base, so it gives the same pointer every time. On
// success the caller owns one reference; on failure *out is left as it was.
bool cVYRBudgetPanelController::QueryInterface(Uint32 iid, void** out)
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

// The last release deletes the object. A method that may lose the last outside reference while it
// runs must therefore hold one of its own, as Close and _OnClick do.
Uint32 cVYRBudgetPanelController::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

cIKWWin* cVYRBudgetPanelController::GetWindow() const
{
    return mpWindow ? mpWindow->GetWindow() : nullptr;
}

// Puts the loaded windows into their starting state: all hidden, monthly figures, notifications
// routed. It leaves mPanelVariant alone and gathers no figures; Show does that.
void cVYRBudgetPanelController::Init()
{
    cIKWWin* panel = GetWindow();
    if (!panel)
        return;
    for (Uint32 id : kBudgetWindows)
        if (cIKWWin* window = _Find(id))
            window->Hide();
    // The detailed panel and the dialogs are not children of the summary panel, and HandleMsg
    // accepts only messages of mpWindow. Without this routing their buttons would not be heard.
    if (cIKWWin* parent = panel->GetParent())
        for (Uint32 id : BudgetRoutedControls())
            KWWinSetChildNotifyTargetByID(parent, id, panel);
    // Both panels carry a monthly and a yearly button. The two pairs are set together, so that
    // changing panels never shows a different view mode.
    _SetToggle(kVYRBudgetMonthlyButtonID, true);
    _SetToggle(kVYRBudgetYearlyButtonID, false);
    _SetToggle(kVYRBudgetDetailedMonthlyButtonID, true);
    _SetToggle(kVYRBudgetDetailedYearlyButtonID, false);
    mViewMode = 0;
    cKWRefPtr<cIKWWinSpinner> spinner;
    // The amount text beside the bond spinner starts from the spinner's own value, before any
    // change has been reported.
    if (_FindAs(kVYRBondSpinnerID, kKWWinSpinnerIID, spinner.AsPPVoid()) && spinner)
        SetMoneyText(kVYRBondSpinnerAmountID, spinner->GetValue());
}

// Also serves to change panels: _OnClick sets mPanelVariant and calls it again, and the panel that
// is not wanted is hidden first.
void cVYRBudgetPanelController::Show()
{
    if (!GetWindow())
        return;
    const Uint32 hidden = mPanelVariant == 1 ? kVYRBudgetSummaryPanelID : kVYRBudgetDetailedPanelID;
    const Uint32 shown = mPanelVariant == 1 ? kVYRBudgetDetailedPanelID : kVYRBudgetSummaryPanelID;
    if (cIKWWin* window = _Find(hidden))
        window->Hide();
    if (cIKWWin* window = _Find(shown))
    {
        window->Show();
        // Over the city's other panels, which a small screen puts under it, so that all its
        // buttons can be reached; then kept where it is, as clicks do not reorder it.
        window->SetFlag(kKWWinFlagSortable, true);
        window->BringToFront();
        window->SetFlag(kKWWinFlagSortable, false);
    }
    // Runs even if nothing is marked as old, since RequestRefresh ignores calls while the panel is
    // hidden and the texts may be out of date.
    Refresh();
    _GiveViewFocus();
    mShown = true;
}

// Hides the open dialogs with the panels but destroys nothing. The variant and the view mode stay,
// so the next Show brings back the same panel.
void cVYRBudgetPanelController::Hide()
{
    if (!GetWindow())
        return;
    for (Uint32 id : kBudgetWindows)
        if (cIKWWin* window = _Find(id))
            window->Hide();
    mShown = false;
}

// Only marks the figures; the redraw follows at the next animation tick. While the panel is hidden
// the call is dropped, because Show refreshes anyway.
void cVYRBudgetPanelController::RequestRefresh()
{
    if (mShown)
        mDirty = true;
}

// Ends the registration first, so that no tick or funding message can start a Refresh while the
// windows are being destroyed. The second _Unregister inside Close then finds nothing to do.
void cVYRBudgetPanelController::Shutdown()
{
    _Unregister();
    Close();
}

void cVYRBudgetPanelController::Close()
{
    // Taking the handler off the window may drop the last outside reference, and the members are
    // still used below.
    const cKWRefPtr<cVYRBudgetPanelController> self(this);
    if (mpWindow)
    {
        // Held, because the pointer is still compared and passed on after other windows have been
        // destroyed.
        cKWRefPtr<cIKWWin> panel(mpWindow->GetWindow());
        mpWindow->SetMsgHandler(nullptr);
        cIKWWinMgr* manager = panel ? panel->GetWinMgr() : nullptr;
        cIKWWin* parent = panel ? panel->GetParent() : nullptr;
        if (manager && parent)
        {
            // The other windows are siblings of the panel and do not go with it, so they are
            // looked up and destroyed by id. The panel itself is in the list too and is left for
            // last, as its parent is what the lookups start from.
            for (Uint32 id : kBudgetWindows)
                if (cIKWWin* window = parent->FindWindowByID(id);
                    window && window != panel.get() && manager->IsWindow(window))
                    manager->DestroyWindow(window);
            if (manager->IsWindow(panel.get()))
                manager->DestroyWindow(panel.get());
        }
    }
    mpWindow.Reset();
    mpBudget.Reset();
    mBondRows.clear();
    mShown = false;
    // Covers the case in which no detach notice came to do this.
    _Unregister();
}

// Called when the handler is attached to the window. mRegistered keeps a second notice from adding
// the targets twice.
void cVYRBudgetPanelController::_Register()
{
    if (mRegistered)
        return;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kBudgetMessages)
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kBudgetTickPriority);
    mRegistered = true;
}

void cVYRBudgetPanelController::_Unregister()
{
    if (!mRegistered)
        return;
    // Cleared before the calls below, so a nested call returns at once.
    mRegistered = false;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kBudgetMessages)
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kVYRAllTickBands);
}

// Lookups

cIKWWin* cVYRBudgetPanelController::_Find(Uint32 id) const
{
    // The search starts at the parent, because the panels and dialogs are siblings there. Null
    // means that the panel, its parent or the id was not found, and callers skip the window in
    // that case.
    cIKWWin* panel = GetWindow();
    cIKWWin* parent = panel ? panel->GetParent() : nullptr;
    return parent ? parent->FindWindowByID(id) : nullptr;
}

// As _Find, but asks for an interface of the window. Callers check both the result and the
// pointer, so an id missing from the layout or of another control type is passed over.
bool cVYRBudgetPanelController::_FindAs(Uint32 id, Uint32 iid, void** out) const
{
    cIKWWin* panel = GetWindow();
    cIKWWin* parent = panel ? panel->GetParent() : nullptr;
    return parent && parent->FindWindowByIDAs(id, iid, out);
}

// Looked up on first use and kept until Close. A failed lookup is not remembered, so the next call
// tries again; callers must expect null.
cIVYRBudgetSimulator* cVYRBudgetPanelController::_Budget()
{
    if (!mpBudget)
        mpBudget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    return mpBudget.get();
}

void cVYRBudgetPanelController::_SetColor(Uint32 id, bool red)
{
    cKWRefPtr<cIKWWinText> text;
    if (_FindAs(id, kKWWinTextIID, text.AsPPVoid()) && text)
        text->SetColor(0, red ? kBudgetRed : kBudgetNormal);
}

void cVYRBudgetPanelController::_SetToggle(Uint32 id, bool on)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (_FindAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
        button->SetChecked(on);
}

// Does nothing when the text is not in the layout, so Refresh can write to the ids of both panels
// without testing for them.
void cVYRBudgetPanelController::SetMoneyText(Uint32 windowId, Sint64 amount)
{
    cKWRefPtr<cIKWWinText> text;
    if (!_FindAs(windowId, kKWWinTextIID, text.AsPPVoid()) || !text)
        return;
    cPXString money;
    VYRFormatMoney(amount, money);
    // Without a language the amount still shows, in its plain digits.
    if (money.Strlen() == 0)
        money.Sprintf("\u00a7%lld", static_cast<long long>(amount));
    text->SetCaption(money);
}

// Joins the two parts with the current language's decimal sign: 7 and 5 give "7.5", or "7,5" where
// the sign is a comma. The tenth must be 0 to 9, as 12 would print as "7.12". Without a language
// or a sign the point is used.
void cVYRBudgetPanelController::FormatTenths(Uint32 whole, Uint32 tenth, cIKWString& out)
{
    cPXString separator;
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    const cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    if (!language || !language->GetDecimalSeparator(separator) || separator.Strlen() == 0)
        separator = cPXString(".");
    cPXString text;
    text.Sprintf("%u%s%u", whole, separator.ToChar(), tenth);
    out.FromChar(text.ToChar());
}

// Figures

void cVYRBudgetPanelController::SetCaptions()
{
    // One window of the second set stands for the whole set. If it is missing, the rows of that
    // set are skipped.
    const bool secondSet = _Find(kBudgetSecondCaptionSet) != nullptr;
    for (const sBudgetCaption& row : kBudgetCaptions)
    {
        // Clearing the last hex digit finds the set: 0xaa3ad203 becomes 0xaa3ad200 and is skipped,
        // while 0xaa3ad123 becomes 0xaa3ad120 and is kept.
        if (!secondSet && (row.window & 0xfffffff0u) == kBudgetSecondCaptionSet)
            continue;
        cIKWWin* window = _Find(row.window);
        if (!window)
            continue;
        cPXString text;
        // If the text cannot be loaded, the window keeps the caption it has.
        if (VYRLoadLocalizedText(text, kBudgetTextGroup, mViewMode == 1 ? row.yearly : row.monthly))
            window->SetCaption(text);
    }
}

// Fills mFigures from the budget, ordinance and neighbor simulators and touches no window. Costs
// are stored as positive amounts.
void cVYRBudgetPanelController::GatherFigures()
{
    cIVYRBudgetSimulator* budget = _Budget();
    if (!budget)
    {
        // Without a budget all figures go to zero, so nothing of an earlier gathering stays on
        // view.
        mFigures = {};
        return;
    }
    mFigures.funds = budget->GetTotalFunds();
    mFigures.monthlyIncome = budget->GetEstimatedMonthlyIncome();
    mFigures.projectedYearIncome = budget->GetProjectedYearIncome();
    mFigures.monthlyExpense = budget->GetEstimatedMonthlyExpense();
    mFigures.projectedYearExpense = budget->GetProjectedYearExpense();

    // Sums the tax income of the groups from first to last, both included. The three calls cover
    // groups 0 to 11 without gap or overlap: three residential, five commercial and four
    // industrial.
    const auto taxes = [budget](Uint32 first, Uint32 last)
    {
        Sint64 sum = 0;
        for (Uint32 i = first; i <= last; ++i)
            sum += budget->GetEstimatedTaxIncome(i);
        return BudgetYearOf(sum);
    };
    mFigures.residentialTaxes = taxes(0, 2);
    mFigures.commercialTaxes = taxes(3, 7);
    mFigures.industrialTaxes = taxes(8, 11);

    Sint64 ordinanceIncome = 0;
    Sint64 ordinanceCosts = 0;
    if (auto* ordinances =
            VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator))
    {
        Uint32 count = ordinances->GetAvailableOrdinanceCount();
        std::vector<Uint32> ids(count);
        // count goes in as the room in the vector and comes back as the number of ids. The resize
        // below drops unfilled entries and never grows past what was allocated.
        if (count > 0)
            ordinances->GetAvailableOrdinances(ids.data(), &count);
        ids.resize(std::min<size_t>(count, ids.size()));
        for (Uint32 id : ids)
        {
            if (!ordinances->IsOrdinanceOn(id))
                continue;
            const cIVYROrdinance* ordinance = ordinances->GetOrdinance(id);
            if (!ordinance)
                continue;
            // The sign decides the side: an ordinance at 80 adds 80 to the income, one at -120
            // adds 120 to the costs. One that costs nothing counts as income of 0.
            const auto amount = static_cast<Sint32>(ordinance->GetCurrentMonthlyAmount());
            if (amount >= 0)
                ordinanceIncome += amount;
            else
                ordinanceCosts -= static_cast<Sint64>(amount);
        }
    }
    mFigures.ordinanceIncome = BudgetYearOf(ordinanceIncome);
    mFigures.ordinanceCosts = BudgetYearOf(ordinanceCosts);

    const auto* neighbors =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    mFigures.dealIncome = BudgetYearOf(neighbors ? neighbors->GetMonthlyDealIncome() : 0);
    mFigures.dealExpense = BudgetYearOf(neighbors ? neighbors->GetMonthlyDealExpense() : 0);

    std::vector<sVYRBudgetGroupInfo> summaries;
    budget->GetBudgetGroups(summaries);
    for (size_t i = 0; i < mFigures.departmentIncome.size(); ++i)
        if (const auto* summary = BudgetSummaryOf(summaries, kBudgetIncomeDepartments[i]))
            mFigures.departmentIncome[i] = BudgetYearOf(summary->income);
    for (size_t i = 0; i < mFigures.departmentExpense.size(); ++i)
    {
        const auto* summary = BudgetSummaryOf(summaries, kBudgetExpenseDepartments[i]);
        // True only for the last entry, index 5 of 6, the one place where the older department may
        // stand in.
        if (!summary && i + 1 == mFigures.departmentExpense.size())
            summary = BudgetSummaryOf(summaries, kBudgetOlderCivicDepartment);
        if (summary)
            mFigures.departmentExpense[i] = BudgetYearOf(summary->expense);
    }
    mFigures.bondPayments = BudgetYearOf(budget->GetMonthlyBondPayments());
}

// Gathers everything anew and writes it to the panel in use. It does not look at mShown or mDirty,
// so it may be called at any time, also after the window is gone.
void cVYRBudgetPanelController::Refresh()
{
    if (!GetWindow())
        return;
    GatherFigures();
    const sFigures& f = mFigures;
    const bool detailed = mPanelVariant == 1;
    const Uint32 fundsText = detailed ? 0xaa3ac10e : 0xaa3ac100;
    const Uint32 incomeText = detailed ? 0xaa3ac10f : 0xaa3ac101;
    const Uint32 expenseText = detailed ? 0xaa3ac110 : 0xaa3ac102;
    const Uint32 balanceText = detailed ? 0xaa3ac111 : 0xaa3ac103;
    if (mViewMode == 0)
    {
        SetMoneyText(0xaa3ac100, f.funds);
        SetMoneyText(0xaa3ac10e, f.funds);
        const bool fundsRed = f.funds < 0;
        // What the funds would be after one month: funds of 10000 with 1200 expense and 900 income
        // give 9700. Only a value below zero turns the text red; zero keeps the normal colour.
        const Sint64 balance = f.funds - f.monthlyExpense + f.monthlyIncome;
        _SetColor(fundsText, fundsRed);
        _SetColor(detailed ? 0xaa3ac10d : 0xaa3ac107, fundsRed);
        SetMoneyText(incomeText, f.monthlyIncome);
        SetMoneyText(expenseText, f.monthlyExpense);
        SetMoneyText(balanceText, balance);
        _SetColor(balanceText, balance < 0);
        _SetColor(detailed ? 0xaa3ac10a : 0xaa3ac104, balance < 0);
    }
    else
    {
        // The yearly view keeps the colours the last monthly refresh gave.
        SetMoneyText(fundsText, f.funds);
        SetMoneyText(incomeText, f.projectedYearIncome);
        SetMoneyText(expenseText, f.projectedYearExpense);
        SetMoneyText(balanceText, f.funds - f.projectedYearExpense + f.projectedYearIncome);
    }
    // The summary panel has only the four totals above. The lines below belong to the detailed
    // one.
    if (!detailed)
        return;
    const auto pick = [this](const sFigure& figure)
    { return mViewMode == 1 ? figure.yearly : figure.monthly; };
    for (const sBudgetDetailText& text : kBudgetDetailTexts)
        SetMoneyText(text.window, pick(f.*text.figure));
    for (size_t i = 0; i < f.departmentIncome.size(); ++i)
        SetMoneyText(kBudgetDepartmentIncomeTexts[i], pick(f.departmentIncome[i]));
    for (size_t i = 0; i < f.departmentExpense.size(); ++i)
        SetMoneyText(kBudgetDepartmentExpenseTexts[i], pick(f.departmentExpense[i]));
}

// Messages

bool cVYRBudgetPanelController::DoMessage(cIKWMessage* message)
{
    // Funding messages may come in bursts, as while a slider is dragged. Each only sets mDirty, so
    // ten changes between two ticks cost a single Refresh.
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    if (type == kMessageTypeFundingPercentageChanged ||
        type == kMessageTypeIdealMonthlyFundingChanged)
        mDirty = true;
    else if (type == kVYRMessageAnimationTick && mDirty)
    {
        // Cleared before the refresh, so a change reported while it runs is kept for the next
        // tick.
        mDirty = false;
        Refresh();
    }
    return true;
}

bool cVYRBudgetPanelController::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    // Messages of any other window are refused. During a detach mpWindow is still set, because
    // Close resets it only after taking the handler off.
    if (!msg || !window || !mpWindow || window != mpWindow.get())
        return false;
    switch (msg->type)
    {
        case kKWWinGenMsgAttached:
            _Register();
            return false;
        case kKWWinGenMsgDetached:
            _Unregister();
            return false;
        case kKWWinMsgKeyDown:
        {
            // Keys are reported as handled while a modal window runs, so they go no further from
            // here.
            cIKWWinMgr* manager = GetWindow() ? GetWindow()->GetWinMgr() : nullptr;
            return manager && manager->IsModalRunning();
        }
        case kKWWinMsgNotify:
        {
            // A running tutorial decides first which of the panel's commands go through.
            const Uint32 command[4] = {msg->type, Uint32(msg->word1), Uint32(msg->word2),
                                       Uint32(msg->word3)};
            // Returning true ends the command here, before _OnClick sees it.
            if (!VYRTutorialAllows(command))
                return true;
            if (msg->word1 == kKWWinBtnMsgClicked)
                _OnClick(static_cast<Uint32>(msg->word2));
            return false;
        }
        case kKWSpinnerChanged:
        {
            // Called for its effect: it fills mpBudget before either spinner handler runs.
            _Budget();
            const auto id = static_cast<Uint32>(msg->word1);
            const auto value = static_cast<Sint32>(msg->word2);
            // For a tax spinner the handler gets the group index, not the id. The lower bound is
            // tested first because the subtraction is unsigned and would wrap for a smaller id.
            if (id == kVYRBondSpinnerID)
                _OnBondSpinner(value);
            else if (id >= kVYRBudgetTaxSpinnerID &&
                     id < kVYRBudgetTaxSpinnerID + kVYRTaxGroupCount)
                _OnTaxSpinner(id - kVYRBudgetTaxSpinnerID, value);
            return false;
        }
        case kKWMsgTextEditKey:
            // 13 is the carriage return of the Enter key. Other keys need no action until the
            // field loses the focus.
            if (msg->word2 == 13)
                if (cIKWWinTextEdit* field = _TaxFieldOf(msg->word1))
                    _OnTaxFieldEnter(field->GetWindow()->GetID());
            return false;
        case kKWMsgTextEditFocusLost:
            if (cIKWWinTextEdit* field = _TaxFieldOf(msg->word1))
                _OnTaxFieldDone(field);
            return false;
        default:
            return false;
    }
}

// Turns a button id into its action. Most actions have a button in both ranges, so 0xaa3ac406 and
// 0xaa3ac506 open the same dialog, and a change to one case must fit both.
void cVYRBudgetPanelController::_OnClick(Uint32 id)
{
    // Held: a dialog's run may end with the view closing the panel.
    const cKWRefPtr<cVYRBudgetPanelController> self(this);
    switch (id)
    {
        case 0xaa3ac400:
        case 0xaa3ac500:
            OpenTaxDialog();
            return;
        case 0xaa3ac401:
        case 0xaa3ac409:
        case 0xaa3ac501:
        case 0xaa3ac509:
            // The dialog kind is 1, 2 or a department id. The ids used below are those of the
            // department tables at the top.
            OpenDetailDialog(1);
            return;
        case 0xaa3ac402:
        case 0xaa3ac40a:
        case 0xaa3ac502:
        case 0xaa3ac50a:
            OpenDetailDialog(2);
            return;
        case 0xaa3ac403:
        case 0xaa3ac503:
            OpenDetailDialog(0x0a5a72d1);
            return;
        case 0xaa3ac404:
        case 0xaa3ac405:
        case 0xaa3ac504:
        case 0xaa3ac505:
            OpenDetailDialog(0xaa369059);
            return;
        case 0xaa3ac406:
        case 0xaa3ac506:
            OpenDetailDialog(0x4a357b40);
            return;
        case 0xaa3ac407:
        case 0xaa3ac507:
            OpenDetailDialog(0x6a357b7f);
            return;
        case 0xaa3ac408:
        case 0xaa3ac508:
            OpenDetailDialog(0x4a357eaf);
            return;
        case 0xaa3ac40b:
        case 0xaa3ac50b:
            OpenDetailDialog(0x6a357b96);
            return;
        case 0xaa3ac40c:
        case 0xaa3ac50c:
            OpenDetailDialog(0xea597195);
            return;
        case 0xaa3ac40d:
        case 0xaa3ac50d:
            OpenBondDialog();
            return;
        case 0xaa3ac40e:
        case 0xaa3ac50e:
        case 0x4a8879cb:
            mPanelVariant = 1;
            Show();
            return;
        case 0xaa3ac40f:
        case 0xaa3ac50f:
        case 0x4a8879db:
            mPanelVariant = 0;
            Show();
            return;
        case kVYRBudgetCloseButtonID:
        case kVYRBudgetDetailedCloseButtonID:
            // Only hides the panel. The windows and the registration stay until Close or Shutdown.
            Hide();
            return;
        case kVYRBudgetMonthlyButtonID:
        case kVYRBudgetDetailedMonthlyButtonID:
            _SetViewMode(0);
            return;
        case kVYRBudgetYearlyButtonID:
        case kVYRBudgetDetailedYearlyButtonID:
            _SetViewMode(1);
            return;
        case kVYRBudgetTaxKeepButtonID:
            CloseTaxDialog();
            return;
        case kVYRBudgetTaxRestoreButtonID:
            // The old rates are put back before the dialog closes; the keep button only closes it.
            RestoreTaxRates();
            CloseTaxDialog();
            return;
        case kVYRBondCloseButtonID:
            CloseBondDialog();
            return;
        case kVYRBondScrollUpID:
            // The list moves two rows at a time, so the first row has to stay even for the top to
            // be reached exactly.
            if (mFirstBondRow > 0)
                mFirstBondRow -= 2;
            RefreshBondList();
            return;
        case kVYRBondScrollDownID:
        {
            const auto count = static_cast<Uint32>(mBondRows.size());
            // Four rows fit. With 7 rows the first goes 0, 2, 4 and stops, as 4 is not below 3.
            // The test for more than four comes first because count - 4 is unsigned and would wrap
            // to a huge number for a short list.
            if (count > 4 && mFirstBondRow < count - 4)
                mFirstBondRow += 2;
            RefreshBondList();
            return;
        }
        case kVYRBondIssueButtonID:
            _IssueBond();
            return;
        default:
            return;
    }
}

// Setting all four buttons keeps the pressed one down when it is clicked again. mViewMode has to
// change before the last two calls, since both read it.
void cVYRBudgetPanelController::_SetViewMode(Uint32 mode)
{
    _SetToggle(kVYRBudgetMonthlyButtonID, mode == 0);
    _SetToggle(kVYRBudgetYearlyButtonID, mode == 1);
    _SetToggle(kVYRBudgetDetailedMonthlyButtonID, mode == 0);
    _SetToggle(kVYRBudgetDetailedYearlyButtonID, mode == 1);
    mViewMode = mode;
    SetCaptions();
    Refresh();
}

// Returns only when the dialog has ended, and the panel may have been closed by then. The caller
// must hold a reference to the controller throughout, as _OnClick does.
void cVYRBudgetPanelController::OpenDetailDialog(Uint32 kind)
{
    // One detail dialog at a time: a button pressed while it runs does nothing.
    if (mDetailDialogOpen)
        return;
    mDetailDialogOpen = true;
    cIKWWin* panel = GetWindow();
    cIKWWin* parent = panel ? panel->GetParent() : nullptr;
    // Without a panel the dialog is placed under the main window.
    if (!parent)
        if (cIKWWinMgr* manager = KWGetCachedWinManager())
            parent = manager->GetMainWindow();
    cVYRBudgetDetailDialog::RunDialog(parent, kind, mViewMode, 0);
    _GiveViewFocus();
    mDetailDialogOpen = false;
    // The dialog may have changed the funding, so the figures are gathered again. If the panel was
    // closed in the meantime, this returns at once.
    Refresh();
}

// Modal runs

void cVYRBudgetPanelController::_Raise(cIKWWin* window)
{
    window->Show();
    // BringToFront needs the window to be sortable. The flag is taken off again so that later
    // clicks leave the order alone.
    window->SetFlag(kKWWinFlagSortable, true);
    window->BringToFront();
    window->SetFlag(kKWWinFlagSortable, false);
}

// Blocks until the modal run ends. Begin and end calls to the application must stay paired around
// it, and the caller must keep the window alive, as it is passed on again afterwards.
void cVYRBudgetPanelController::_RunModal(cIKWWin* window)
{
    cIVYRApp* app = VYRGetCachedApp();
    cIKWWinMgr* manager = window->GetWinMgr();
    if (app)
        app->BeginModalWindow(window, true);
    if (manager)
        manager->DoModal(window);
    _GiveViewFocus();
    if (app)
        app->EndModalWindow(window);
}

// The parent of the panel is the view, so the keys go back to the city instead of a button or a
// closed dialog.
void cVYRBudgetPanelController::_GiveViewFocus()
{
    cIKWWin* panel = GetWindow();
    cIKWWin* view = panel ? panel->GetParent() : nullptr;
    cIKWWinMgr* manager = panel ? panel->GetWinMgr() : nullptr;
    if (view && manager && manager->IsWindow(view))
        manager->SetFocus(view);
}

// The flag belongs to the caller and records whether this holder has paused the simulation.
// Calling twice with the same flag pauses once, so one release is enough.
void cVYRBudgetPanelController::_HoldSimulation(bool& held)
{
    if (held)
        return;
    if (auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
    {
        simulator->HiddenPause();
        // Set only when a pause was really made. Without a simulator it stays false, and the later
        // release does not undo a pause that never happened.
        held = true;
    }
}

void cVYRBudgetPanelController::_ReleaseSimulation(bool& held)
{
    if (!held)
        return;
    // Cleared even if the simulator is gone by now, so the next hold starts anew.
    held = false;
    if (auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
        simulator->HiddenUnpause();
}
