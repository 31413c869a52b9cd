/*
 * Runs the tax rates dialog and the bond dialog as modal windows, with the simulation held while
 * each is up. An Open method fills the controls from the budget simulator, enters the modal loop
 * and tidies up when that returns; spinner and field handlers do their work in between. Tax
 * changes reach the budget at once and are undone from saved rates, whereas a new bond is first
 * added to the list of rows and then passed to the budget. A view mode of 1 shows amounts per
 * year, twelve times the monthly ones.
 */
#include "gameui/panels/budget/cVYRBudgetPanelController.h"

#include "resdb/VYRLocalizedText.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr Uint32 kDialogsTextGroup = 0x6a3ff01c;
constexpr Uint32 kBondMonthlyCaption = 0x8a569bd2;
constexpr Uint32 kBondYearlyCaption = 0x4a569ce4;
constexpr Uint32 kBondTermFormat = 0xea569d4b;
// Rows the bond list shows at once. Row d of each column has the column's base id + d.
constexpr Uint32 kBondLines = 4;

// A run of tax categories, with last included, and the text control that shows the sum of their
// incomes.
struct sTaxGroupText
{
    Uint32 first;
    Uint32 last;
    Uint32 window;
};
// The runs must follow each other without gaps: UpdateTaxIncomeTexts reaches a category's own
// income text only through the run that holds it.
constexpr sTaxGroupText kTaxGroupTexts[] = {{0, 2, 0x500}, {3, 7, 0x501}, {8, 11, 0x502}};

Sint32 DialogsRoundHalfEven(Float64 value)
{
    // The default rounding mode takes halves to the even neighbour.
    return static_cast<Sint32>(std::nearbyint(value));
}
} // namespace

// Tax rates dialog

Sint32 cVYRBudgetPanelController::_TenthsOf(Float64 tenths, cIKWWinSpinner* spinner)
{
    Sint32 lowest = 0;
    Sint32 highest = 0;
    // Without a spinner or a usable range, tenths from 0 to 1000 apply, which is a rate of 0.0 to
    // 100.0.
    if (!spinner || !spinner->GetRange(lowest, highest) || lowest > highest)
    {
        lowest = 0;
        highest = 1000;
    }
    // A rate from a save may be anything: only a finite value within the range is converted.
    if (std::isnan(tenths))
        return lowest;
    // Clamping comes before the conversion because casting a floating value outside the integer's
    // range is undefined. Infinities end up at the limits. Halves go to the even tenth: 72.5 gives
    // 72 and 73.5 gives 74.
    const Float64 clamped =
        std::fmin(std::fmax(tenths, static_cast<Float64>(lowest)), static_cast<Float64>(highest));
    return DialogsRoundHalfEven(clamped);
}

// Returns only after the modal loop has ended. The rates are saved before the loop starts, since
// the spinners write straight to the budget while it runs.
void cVYRBudgetPanelController::OpenTaxDialog()
{
    cIKWWin* dialog = _Find(kVYRBudgetTaxDialogID);
    cIVYRBudgetSimulator* budget = _Budget();
    if (!dialog || !budget)
        return;
    for (Uint32 i = 0; i < kVYRTaxGroupCount; ++i)
    {
        cKWRefPtr<cIKWWinSpinner> spinner;
        if (!dialog->FindWindowByIDAs(kVYRBudgetTaxSpinnerID + i, kKWWinSpinnerIID,
                                      spinner.AsPPVoid()) ||
            !spinner)
            continue;
        const Sint32 v =
            _TenthsOf(static_cast<Float64>(budget->GetTaxRate(i)) * 10.0, spinner.get());
        // Saved in tenths, as the spinner counts: a rate of 7.5 is kept as 75, and RestoreTaxRates
        // multiplies it by 0.1 again.
        mSavedTaxRates[i] = static_cast<Float32>(v);
        spinner->SetValue(v);
        cPXString text;
        FormatTenths(static_cast<Uint32>(v) / 10, static_cast<Uint32>(v) % 10, text);
        cKWRefPtr<cIKWWinTextEdit> field;
        if (dialog->FindWindowByIDAs(kVYRBudgetTaxFieldID + i, kKWWinTextEditIID,
                                     field.AsPPVoid()) &&
            field)
        {
            field->SetTextString(text, false);
            // Asks the field to report lost focus and Return, so that a typed rate can be taken
            // over without a click on the spinner.
            field->AddFlags(kKWWinTextEditNotifyOnLostFocus | kKWWinTextEditNotifyOnReturn);
        }
    }
    UpdateTaxIncomeTexts();
    // Keeps the dialog alive through the modal loop, as its visibility is read afterwards.
    const cKWRefPtr<cIKWWin> held(dialog);
    _Raise(dialog);
    _HoldSimulation(mTaxPauseHeld);
    _RunModal(dialog);
    // Both CloseTaxDialog and RestoreTaxRates hide the dialog. If it is still visible, the loop
    // ended by some other way, and that counts as a cancel: the old rates come back.
    if (dialog->IsVisible())
    {
        RestoreTaxRates();
        CloseTaxDialog();
    }
    // Whatever hid the dialog, the pause it took does not outlive it.
    _ReleaseSimulation(mTaxPauseHeld);
}

// Leaves the rates as the spinners set them. Hiding the dialog is what tells OpenTaxDialog that
// the choice was made; a dialog left visible would have its rates restored.
void cVYRBudgetPanelController::CloseTaxDialog()
{
    if (cIKWWin* dialog = _Find(kVYRBudgetTaxDialogID))
    {
        dialog->Hide();
        if (cIKWWinMgr* manager = dialog->GetWinMgr())
            manager->EndModal(dialog, 0);
    }
    _ReleaseSimulation(mTaxPauseHeld);
    Refresh();
}

// Writes the saved rates back and ends the modal loop. The pause is not released here but by
// OpenTaxDialog once the loop returns.
void cVYRBudgetPanelController::RestoreTaxRates()
{
    if (cIVYRBudgetSimulator* budget = _Budget())
        for (Uint32 i = 0; i < kVYRTaxGroupCount; ++i)
            budget->SetTaxRate(i, mSavedTaxRates[i] * 0.1f);
    if (cIKWWin* dialog = _Find(kVYRBudgetTaxDialogID))
    {
        dialog->Hide();
        if (cIKWWinMgr* manager = dialog->GetWinMgr())
            manager->EndModal(dialog, 0);
    }
}

// Compares the word with the address of each field in the dialog and never dereferences the word
// itself. The pointer returned carries no reference of its own, so it is valid only while the
// dialog keeps the field.
cIKWWinTextEdit* cVYRBudgetPanelController::_TaxFieldOf(std::uintptr_t word) const
{
    cIKWWin* dialog = _Find(kVYRBudgetTaxDialogID);
    if (!dialog || word == 0)
        return nullptr;
    for (Uint32 i = 0; i < kVYRTaxGroupCount; ++i)
    {
        cKWRefPtr<cIKWWinTextEdit> field;
        if (dialog->FindWindowByIDAs(kVYRBudgetTaxFieldID + i, kKWWinTextEditIID,
                                     field.AsPPVoid()) &&
            field && reinterpret_cast<std::uintptr_t>(field.get()) == word && field->GetWindow())
            return field.get();
    }
    return nullptr;
}

// Takes a value in tenths: 87 is shown as 8 and 7 and sets a rate of 8.7. The rate is applied
// before the income texts are updated, because these are estimates read back from the budget.
void cVYRBudgetPanelController::_OnTaxSpinner(Uint32 row, Sint32 value)
{
    const auto v = static_cast<Uint32>(value);
    cPXString text;
    FormatTenths(v / 10, v % 10, text);
    cKWRefPtr<cIKWWinTextEdit> field;
    if (_FindAs(kVYRBudgetTaxFieldID + row, kKWWinTextEditIID, field.AsPPVoid()) && field)
    {
        field->SetTextString(text, false);
        field->ScrollToTop();
    }
    if (cIVYRBudgetSimulator* budget = _Budget())
        budget->SetTaxRate(row, static_cast<Float32>(v) * 0.1f);
    UpdateTaxIncomeTexts();
}

void cVYRBudgetPanelController::_OnTaxFieldEnter(Uint32 id)
{
    if (id < kVYRBudgetTaxFieldID || id >= kVYRBudgetTaxFieldID + kVYRTaxGroupCount)
        return;
    cIKWWin* dialog = _Find(kVYRBudgetTaxDialogID);
    cKWRefPtr<cIKWWinTextEdit> next;
    // The last field wraps round to the first one.
    const Uint32 nextId =
        kVYRBudgetTaxFieldID + (id - kVYRBudgetTaxFieldID + 1) % kVYRTaxGroupCount;
    if (!dialog || !dialog->FindWindowByIDAs(nextId, kKWWinTextEditIID, next.AsPPVoid()) || !next)
        return;
    // Selects the whole text, so that typing replaces the old rate.
    next->SetSelection(0, next->GetTextLength());
    next->ScrollToTop();
    cIKWWin* window = next->GetWindow();
    if (cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr)
        manager->SetFocus(window);
}

// Leaves out unchanged when the text is no number. For example, " +7.5 " reads as 7.5, while "7,5"
// fails because the parse stops at the comma.
bool cVYRBudgetPanelController::ReadTypedNumber(const char* text, Float64& out)
{
    std::string s = text ? text : "";
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    if (s.empty())
    {
        out = 0.0;
        return true;
    }
    // The sign is taken off by hand because from_chars accepts no leading plus. A second sign, as
    // in "--5", then fails the digit test below.
    bool negative = false;
    size_t start = 0;
    if (s[0] == '+' || s[0] == '-')
    {
        negative = s[0] == '-';
        start = 1;
    }
    // Only digits, a point and an exponent: "nan" and "inf" are no rates.
    if (start >= s.size() ||
        !(std::isdigit(static_cast<unsigned char>(s[start])) || s[start] == '.'))
        return false;
    Float64 value = 0.0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // An exponent too large for the type, as in "1e999", comes back as an error here and not as
    // infinity.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return false;
    out = negative ? -value : value;
    return true;
}

// Takes a typed rate over through the spinner: "7.26" becomes 72.6 tenths, is rounded to 73 and is
// shown again as 7.3. Text that can't be read falls back to the budget's current rate or, without
// a budget, to the spinner's value.
void cVYRBudgetPanelController::_OnTaxFieldDone(cIKWWinTextEdit* field)
{
    cIKWWin* fieldWindow = field ? field->GetWindow() : nullptr;
    if (!fieldWindow)
        return;
    const Uint32 id = fieldWindow->GetID();
    if (id < kVYRBudgetTaxFieldID || id >= kVYRBudgetTaxFieldID + kVYRTaxGroupCount)
        return;
    const Uint32 row = id - kVYRBudgetTaxFieldID;
    cKWRefPtr<cIKWWinSpinner> spinner;
    if (!_FindAs(kVYRBudgetTaxSpinnerID + row, kKWWinSpinnerIID, spinner.AsPPVoid()) || !spinner)
        return;
    cPXString text;
    field->GetText(text);
    Float64 typed = 0.0;
    Float64 tenths = 0.0;
    if (ReadTypedNumber(text.ToChar(), typed))
        tenths = typed * 10.0;
    else if (cIVYRBudgetSimulator* budget = _Budget())
        tenths = static_cast<Float64>(budget->GetTaxRate(row)) * 10.0;
    else
        tenths = spinner->GetValue();
    // The spinner clamps and, when its value changes, reports it, which applies the rate.
    spinner->SetValue(_TenthsOf(tenths, spinner.get()));
    // The field is rewritten from the spinner even if the value stayed the same. In that case no
    // change is reported, and the typed text would otherwise remain as it was.
    const auto v = static_cast<Uint32>(spinner->GetValue());
    cPXString shown;
    FormatTenths(v / 10, v % 10, shown);
    field->SetTextString(shown, false);
    field->ScrollToTop();
}

// Shows the estimated income of each category and the sum of each run. In the yearly view, monthly
// incomes of 100, 200 and 50 appear as 1200, 2400 and 600, with 4200 as their sum. Without a
// budget every amount is 0.
void cVYRBudgetPanelController::UpdateTaxIncomeTexts()
{
    cIVYRBudgetSimulator* budget = _Budget();
    const Uint32 factor = mViewMode == 1 ? 12 : 1;
    for (const sTaxGroupText& group : kTaxGroupTexts)
    {
        Uint32 sum = 0;
        for (Uint32 i = group.first; i <= group.last; ++i)
        {
            const Uint32 a =
                (budget ? static_cast<Uint32>(budget->GetEstimatedTaxIncome(i)) : 0u) * factor;
            SetMoneyText(kVYRBudgetTaxIncomeID + i, a);
            sum += a;
        }
        SetMoneyText(group.window, sum);
    }
}

// Bond dialog

bool cVYRBudgetPanelController::IsTwoIntegerFormat(const char* format)
{
    if (!format)
        return false;
    Uint32 conversions = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // The test for the terminator is needed because strchr also finds the terminating zero of
        // its set, and the loop would run past the end of a format that stops after "%".
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.')
        {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        if (*p != 'd' && *p != 'i' && *p != 'u')
            return false;
        ++conversions;
    }
    return conversions == 2;
}

void cVYRBudgetPanelController::_FormatTerm(Sint32 years, Sint32 months, cIKWString& out) const
{
    cPXString format;
    // Game data as a printf format: used only when it converts exactly the two numbers.
    if (VYRLoadLocalizedText(format, kDialogsTextGroup, kBondTermFormat) &&
        IsTwoIntegerFormat(format.ToChar()))
        out.Sprintf(format.ToChar(), years, months);
    else
        out.Sprintf("%d / %d", years, months);
}

// _ShowBondLines writes only the lines that have a row, so the lines must be emptied first or old
// entries would stay below a shorter list.
void cVYRBudgetPanelController::_ClearBondLines()
{
    const cPXString empty;
    for (Uint32 d = 0; d < kBondLines; ++d)
        for (Uint32 base : {kVYRBondTermLineID, kVYRBondAmountLineID, kVYRBondBalanceLineID,
                            kVYRBondPaymentLineID})
            if (cIKWWin* line = _Find(base + d))
                line->SetCaption(empty);
}

// Sets the range, the value and the issue button from what may still be borrowed. It has to run
// before _ShowBondLines, which switches the button off again when the bond count is at its
// maximum.
void cVYRBudgetPanelController::_SetBondSpinner(bool opening)
{
    cKWRefPtr<cIKWWinSpinner> spinner;
    if (!_FindAs(kVYRBondSpinnerID, kKWWinSpinnerIID, spinner.AsPPVoid()) || !spinner)
        return;
    cIVYRBudgetSimulator* budget = _Budget();
    // Bonds added since the opening are not yet part of the budget's debt and are subtracted
    // separately.
    const Sint64 available =
        budget ? budget->GetMaximumBondDebt() - budget->GetBondDebt() - mBorrowedSinceOpening : 0;
    // A term of 0 months has no repayment to spread a bond over.
    const bool issuable = budget && available > 0 && budget->GetBondTerm() != 0;
    cIKWWin* issue = _Find(kVYRBondIssueButtonID);
    if (!issuable)
    {
        spinner->SetRange(0, 0);
        spinner->SetValue(0);
        if (issue)
            issue->SetFlag(kKWWinFlagEnabled, false);
        return;
    }
    const Sint64 largest = budget->GetMaximumBondAmount();
    // With 40000 still available and a largest bond of 25000, the spinner ends at 25000; with
    // 10000 available, it ends at 10000.
    const Sint64 maximum = available < largest ? available : largest;
    spinner->SetRange(static_cast<Sint32>(budget->GetBondUnit()), static_cast<Sint32>(maximum));
    spinner->SetValue(opening ? static_cast<Sint32>(budget->GetBondUnit())
                              : static_cast<Sint32>(mSelectedBondAmount));
    if (issue)
        issue->SetFlag(kKWWinFlagEnabled, true);
}

void cVYRBudgetPanelController::_ShowBondLines()
{
    const Sint64 factor = mViewMode == 1 ? 12 : 1;
    const auto count = static_cast<Uint32>(mBondRows.size());
    Uint32 d = 0;
    Sint32 total = 0;
    // The loop covers all rows, not just the visible ones, because the total includes every bond.
    // Here e counts rows and d the lines filled so far.
    for (Uint32 e = 0; e < count; ++e)
    {
        const sVYRBondInfo& row = mBondRows[e];
        if (e >= mFirstBondRow && d < kBondLines)
        {
            cPXString term;
            _FormatTerm(row.yearsLeft, row.monthsLeft, term);
            if (cIKWWin* line = _Find(kVYRBondTermLineID + d))
                line->SetCaption(term);
            SetMoneyText(kVYRBondAmountLineID + d, row.principal);
            SetMoneyText(kVYRBondBalanceLineID + d, row.outstandingPrincipal);
            SetMoneyText(kVYRBondPaymentLineID + d, row.monthlyPayment * factor);
            ++d;
        }
        // Added as unsigned numbers, since signed overflow would be undefined.
        total = static_cast<Sint32>(static_cast<Uint32>(total) +
                                    static_cast<Uint32>(row.monthlyPayment) *
                                        static_cast<Uint32>(factor));
    }
    SetMoneyText(kVYRBondTotalID, total);
    KWWinShowChildByID(GetWindow() ? GetWindow()->GetParent() : nullptr, kVYRBondScrollUpID,
                       mFirstBondRow > 0, false);
    // The first comparison keeps the unsigned subtraction from wrapping when there are fewer than
    // four rows. With 6 rows the down button shows for a first row of 0 or 1 and disappears at 2.
    KWWinShowChildByID(GetWindow() ? GetWindow()->GetParent() : nullptr, kVYRBondScrollDownID,
                       count > kBondLines && mFirstBondRow < count - kBondLines, false);
    cIVYRBudgetSimulator* budget = _Budget();
    if (budget && static_cast<Sint64>(count) >= budget->GetMaximumBondCount())
    {
        cKWRefPtr<cIKWWinSpinner> spinner;
        if (_FindAs(kVYRBondSpinnerID, kKWWinSpinnerIID, spinner.AsPPVoid()) && spinner)
        {
            spinner->SetRange(0, 0);
            spinner->SetValue(0);
            if (cIKWWin* issue = _Find(kVYRBondIssueButtonID))
                issue->SetFlag(kKWWinFlagEnabled, false);
        }
    }
}

void cVYRBudgetPanelController::OpenBondDialog()
{
    mFirstBondRow = 0;
    mBorrowedSinceOpening = 0;
    mSelectedBondAmount = 0;
    cIVYRBudgetSimulator* budget = _Budget();
    cIKWWin* dialog = _Find(kVYRBudgetBondDialogID);
    if (!budget || !dialog)
        return;
    const Sint64 factor = mViewMode == 1 ? 12 : 1;
    if (cIKWWin* caption = _Find(kVYRBondCaptionID))
    {
        cPXString text;
        if (VYRLoadLocalizedText(text, kDialogsTextGroup,
                                 mViewMode == 1 ? kBondYearlyCaption : kBondMonthlyCaption))
            caption->SetCaption(text);
    }
    _ClearBondLines();
    _SetBondSpinner(true);
    SetMoneyText(kVYRBondLimitID, budget->GetMaximumBondDebt());
    SetMoneyText(kVYRBondBorrowedID, budget->GetBondDebt());
    // Starts from one bond unit, set here directly without relying on a notice from the spinner.
    mSelectedBondAmount = static_cast<Uint32>(budget->GetBondUnit());
    SetMoneyText(kVYRBondNewPaymentID,
                 budget->GetBondMonthlyPayment(static_cast<Uint32>(mSelectedBondAmount * factor)));
    const Uint32 term = budget->GetBondTerm();
    if (cIKWWin* termText = _Find(kVYRBondNewTermID))
    {
        cPXString text;
        // A term of 125 months is shown as 10 years and 5 months.
        _FormatTerm(static_cast<Sint32>(term / 12), static_cast<Sint32>(term % 12), text);
        termText->SetCaption(text);
    }
    mBondRows.clear();
    budget->GetBonds(mBondRows);
    // Rows from this index on are new, and IssueNewBonds passes only those to the budget.
    mBondCount = mBondCountAtOpening = static_cast<Uint32>(mBondRows.size());
    _ShowBondLines();

    const cKWRefPtr<cIKWWin> held(dialog);
    _Raise(dialog);
    if (cIKWWin* parent = dialog->GetParent())
        dialog->MoveTo((parent->GetWidth() - dialog->GetWidth()) / 2,
                       (parent->GetHeight() - dialog->GetHeight()) / 2);
    _HoldSimulation(mBondPauseHeld);
    _RunModal(dialog);
    if (dialog->IsVisible())
        CloseBondDialog();
    _ReleaseSimulation(mBondPauseHeld);
}

void cVYRBudgetPanelController::CloseBondDialog()
{
    if (cIKWWin* dialog = _Find(kVYRBudgetBondDialogID))
    {
        dialog->Hide();
        if (cIKWWinMgr* manager = dialog->GetWinMgr())
            manager->EndModal(dialog, 0);
    }
    mBondRows.clear();
    _ReleaseSimulation(mBondPauseHeld);
}

// Redraws the list from mBondRows without asking the budget for its bonds, so that a row not yet
// issued appears as well.
void cVYRBudgetPanelController::RefreshBondList()
{
    _ClearBondLines();
    _SetBondSpinner(false);
    if (cIVYRBudgetSimulator* budget = _Budget())
        SetMoneyText(kVYRBondBorrowedID, budget->GetBondDebt() + mBorrowedSinceOpening);
    mBondCount = static_cast<Uint32>(mBondRows.size());
    _ShowBondLines();
}

void cVYRBudgetPanelController::_OnBondSpinner(Sint32 value)
{
    SetMoneyText(kVYRBondSpinnerAmountID, value);
    if (cIVYRBudgetSimulator* budget = _Budget())
        SetMoneyText(kVYRBondNewPaymentID,
                     budget->GetBondMonthlyPayment(value) * (mViewMode == 1 ? 12 : 1));
    mSelectedBondAmount = static_cast<Uint32>(value);
}

void cVYRBudgetPanelController::_IssueBond()
{
    cIVYRBudgetSimulator* budget = _Budget();
    if (!budget || mSelectedBondAmount == 0)
        return;
    const Uint32 term = budget->GetBondTerm();
    // The issue button is off for a term of 0; a click that still comes does nothing.
    if (term == 0)
        return;
    sVYRBondInfo row;
    row.monthsLeft = static_cast<Sint32>(term % 12);
    row.yearsLeft = static_cast<Sint32>(term / 12);
    row.principal = row.outstandingPrincipal = mSelectedBondAmount;
    // Whole-number division drops the remainder: 12500 to repay over 120 months gives 104 a month.
    row.monthlyPayment =
        static_cast<Uint32>(budget->GetBondTotalRepayment(mSelectedBondAmount)) / term;
    mBondRows.push_back(row);
    ++mBondCount;
    mBorrowedSinceOpening += mSelectedBondAmount;
    // The order matters. The refresh adds mBorrowedSinceOpening to the budget's debt, so it must
    // run before the bond is issued, or the amount could be counted twice. Closing comes last
    // because it clears the rows that IssueNewBonds reads.
    RefreshBondList();
    IssueNewBonds();
    CloseBondDialog();
}

void cVYRBudgetPanelController::IssueNewBonds()
{
    cIVYRBudgetSimulator* budget = _Budget();
    if (!budget || mBondCount <= mBondCountAtOpening)
        return;
    // The check against the size matters after CloseBondDialog, which empties the rows but leaves
    // both counts as they are; a further call then issues nothing.
    for (Uint32 i = mBondCountAtOpening; i < mBondCount && i < mBondRows.size(); ++i)
        budget->IssueBond(static_cast<Uint32>(mBondRows[i].principal));
}
