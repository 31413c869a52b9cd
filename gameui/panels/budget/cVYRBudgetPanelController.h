#pragma once

#include "framework/cIKWMessageTarget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <vector>

class cIKWString;
class cIKWWin;
class cIKWWinGen;
class cIKWWinSpinner;
class cIKWWinTextEdit;

// The windows of the budget window's layout.
constexpr Uint32 kVYRBudgetPanelLayout = 0xcbc3c2b9;
constexpr Uint32 kVYRBudgetSummaryPanelID = 0xaa3ac000;
constexpr Uint32 kVYRBudgetDetailedPanelID = 0xaa3ac001;
constexpr Uint32 kVYRBudgetTaxDialogID = 0xaa3ac002;
constexpr Uint32 kVYRBudgetBondDialogID = 0xca4c332d;
// The view's exclusive panel id of the budget window, also the Mayor panel's budget button.
constexpr Uint32 kVYRBudgetExclusivePanelID = 0x41;

// Buttons of the panels.
constexpr Uint32 kVYRBudgetTaxButtonID = 0xaa3ac400;
constexpr Uint32 kVYRBudgetBondButtonID = 0xaa3ac40d;
constexpr Uint32 kVYRBudgetExpandButtonID = 0xaa3ac40e;
constexpr Uint32 kVYRBudgetCollapseButtonID = 0xaa3ac40f;
constexpr Uint32 kVYRBudgetCloseButtonID = 0x6a5bb0fb;
constexpr Uint32 kVYRBudgetDetailedCloseButtonID = 0x4a5bb1b5;
constexpr Uint32 kVYRBudgetMonthlyButtonID = 0x4a8879cc;
constexpr Uint32 kVYRBudgetYearlyButtonID = 0x4a8879cd;
constexpr Uint32 kVYRBudgetDetailedMonthlyButtonID = 0x4a8879dc;
constexpr Uint32 kVYRBudgetDetailedYearlyButtonID = 0x4a8879dd;

// Controls of the tax dialog: spinner, field and income text of category i at these ids + i.
constexpr Uint32 kVYRBudgetTaxFieldID = 0x100;
constexpr Uint32 kVYRBudgetTaxSpinnerID = 0x200;
constexpr Uint32 kVYRBudgetTaxIncomeID = 0x300;
constexpr Uint32 kVYRBudgetTaxKeepButtonID = 0xaa4c353b;
constexpr Uint32 kVYRBudgetTaxRestoreButtonID = 0xca4c352f;

// Controls of the bond dialog.
constexpr Uint32 kVYRBondCaptionID = 0x0a4c34be;
constexpr Uint32 kVYRBondTermLineID = 0x4a4c33ad;
constexpr Uint32 kVYRBondAmountLineID = 0x8a4c33d0;
constexpr Uint32 kVYRBondBalanceLineID = 0x0a4c3405;
constexpr Uint32 kVYRBondPaymentLineID = 0xca4c3426;
constexpr Uint32 kVYRBondTotalID = 0x6a4c3494;
constexpr Uint32 kVYRBondLimitID = 0xea4c34a6;
constexpr Uint32 kVYRBondBorrowedID = 0xca4c349d;
constexpr Uint32 kVYRBondNewTermID = 0x0a4c34db;
constexpr Uint32 kVYRBondSpinnerID = 0x8a4c34d4;
constexpr Uint32 kVYRBondSpinnerAmountID = 0x0a4c3409;
constexpr Uint32 kVYRBondNewPaymentID = 0xca4c34e2;
constexpr Uint32 kVYRBondScrollUpID = 0x2a4c33a6;
constexpr Uint32 kVYRBondScrollDownID = 0xaa4c339c;
constexpr Uint32 kVYRBondIssueButtonID = 0xaa4c33e6;
constexpr Uint32 kVYRBondCloseButtonID = 0x0a4c3354;

// The city screen's budget window: funds, income, expenses and balance per month or per year in
// a summary or a detailed panel, and the tax rates and bond dialogs it opens. Figures come from
// the city's budget, ordinance and neighbour simulators and are gathered at most once per
// animation tick after a change. The panel window holds the controller as its handler and the
// controller holds the window; Close breaks the pair.
class cVYRBudgetPanelController final : public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    // A monthly amount and its yearly value.
    struct sFigure
    {
        Sint64 monthly = 0;
        Sint64 yearly = 0;
    };
    struct sFigures
    {
        Sint64 funds = 0;
        Sint64 monthlyIncome = 0;
        Sint64 projectedYearIncome = 0;
        Sint64 monthlyExpense = 0;
        Sint64 projectedYearExpense = 0;
        sFigure residentialTaxes;
        sFigure commercialTaxes;
        sFigure industrialTaxes;
        sFigure ordinanceIncome;
        sFigure ordinanceCosts;
        sFigure dealIncome;
        sFigure dealExpense;
        // Incomes of departments 0x0a5a72d1 and 0xaa369059.
        std::array<sFigure, 2> departmentIncome;
        // Expenses of departments 0xaa369059, 0x4a357b40, 0x6a357b7f, 0x4a357eaf, 0x6a357b96
        // and 0xea597195 (or 0xea357ecb).
        std::array<sFigure, 6> departmentExpense;
        sFigure bondPayments;
    };

    // Loads the panel's windows under the city view's window; parent stands in for the view.
    explicit cVYRBudgetPanelController(cIKWWin* parent = nullptr);
    cVYRBudgetPanelController(const cVYRBudgetPanelController&) = delete;
    cVYRBudgetPanelController& operator=(const cVYRBudgetPanelController&) = delete;

    // Ids 1, the handler and the message target.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    Uint32 GetRefCount() const { return mRefCount; }

    void Init();
    void Show();
    void Hide();
    // Only while shown: the panel refreshes on the next animation tick.
    void RequestRefresh();
    bool IsShown() const { return mShown; }
    void Shutdown();
    // Destroys the four windows and drops every reference.
    void Close();

    void Refresh();
    void GatherFigures();
    void SetCaptions();
    // The amount in the current locale's money format, into the text control of the id.
    void SetMoneyText(Uint32 windowId, Sint64 amount);
    static void FormatTenths(Uint32 whole, Uint32 tenth, cIKWString& out);
    // The ordinances (1), the neighbour deals (2) or a department's line items.
    void OpenDetailDialog(Uint32 kind);

    // The tax rates dialog.
    void OpenTaxDialog();
    void CloseTaxDialog();
    void RestoreTaxRates();
    void UpdateTaxIncomeTexts();

    // The bond dialog.
    void OpenBondDialog();
    void CloseBondDialog();
    void RefreshBondList();
    void IssueNewBonds();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage* message) override;

    cIKWWin* GetWindow() const;
    const sFigures& GetFigures() const { return mFigures; }
    Uint32 GetViewMode() const { return mViewMode; }
    Uint8 GetPanelVariant() const { return mPanelVariant; }
    bool IsRegistered() const { return mRegistered; }
    bool IsDirty() const { return mDirty; }
    Uint32 GetFirstBondRow() const { return mFirstBondRow; }
    // A printf format of exactly two integer conversions, which the bond term text must be.
    static bool IsTwoIntegerFormat(const char* format);
    // The decimal number that a typed rate is read as: a point whatever the locale, the whole
    // text used, finite; an empty text reads 0.
    static bool ReadTypedNumber(const char* text, Float64& out);

private:
    ~cVYRBudgetPanelController() override;

    void _Register();
    void _Unregister();
    cIKWWin* _Find(Uint32 id) const;
    bool _FindAs(Uint32 id, Uint32 iid, void** out) const;
    cIVYRBudgetSimulator* _Budget();
    void _SetColor(Uint32 id, bool red);
    void _SetToggle(Uint32 id, bool on);
    void _SetViewMode(Uint32 mode);
    void _OnClick(Uint32 id);
    // Brings the window to the front above its siblings.
    static void _Raise(cIKWWin* window);
    void _RunModal(cIKWWin* window);
    void _GiveViewFocus();
    void _HoldSimulation(bool& held);
    void _ReleaseSimulation(bool& held);

    // The tax field that a notice's first word names, null for any other word: the word is used
    // as a field only once it is known to be one.
    cIKWWinTextEdit* _TaxFieldOf(std::uintptr_t word) const;
    void _OnTaxSpinner(Uint32 row, Sint32 value);
    void _OnTaxFieldEnter(Uint32 id);
    void _OnTaxFieldDone(cIKWWinTextEdit* field);
    // The rate times 10 as the spinner's whole number: finite, within its range, halves to even.
    static Sint32 _TenthsOf(Float64 tenths, cIKWWinSpinner* spinner);

    void _SetBondSpinner(bool opening);
    void _ShowBondLines();
    void _ClearBondLines();
    void _FormatTerm(Sint32 years, Sint32 months, cIKWString& out) const;
    void _OnBondSpinner(Sint32 value);
    void _IssueBond();

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWWinGen> mpWindow;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
    std::vector<sVYRBondInfo> mBondRows;
    sFigures mFigures;
    std::array<Float32, kVYRTaxGroupCount> mSavedTaxRates{};
    Uint32 mFirstBondRow = 0;
    Uint32 mBondCount = 0;
    Uint32 mBondCountAtOpening = 0;
    Uint32 mBorrowedSinceOpening = 0;
    Uint32 mSelectedBondAmount = 0;
    Uint8 mPanelVariant = 0;
    Uint32 mViewMode = 0;
    bool mRegistered = false;
    bool mShown = false;
    bool mDirty = false;
    bool mDetailDialogOpen = false;
    // Each dialog's hidden pause, so that it is released exactly once.
    bool mTaxPauseHeld = false;
    bool mBondPauseHeld = false;
};
