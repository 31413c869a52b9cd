#pragma once

#include "framework/cIKWMessageTarget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"

#include <array>

class cIKWWin;
class cIKWWinGen;

constexpr Uint32 kVYRBudgetExpensesLayout = 0x691a0fb4;
constexpr Uint32 kVYRBudgetIncomeLayout = 0xe91a0fa3;
constexpr Uint32 kVYRBudgetPageDialogID = 0x10000000;
// Data word 1 of the toggle message each page sends before it closes.
constexpr Uint32 kVYRBudgetToggleToIncome = 0xc92230ee;
constexpr Uint32 kVYRBudgetToggleToExpenses = 0x892230f2;

// The shape both budget pages share: the window from its layout, held as the window holds the
// page as its handler, and the budget taken when the page is filled.
class cVYRBudgetPageDialog : public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    cVYRBudgetPageDialog(const cVYRBudgetPageDialog&) = delete;
    cVYRBudgetPageDialog& operator=(const cVYRBudgetPageDialog&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    Uint32 GetRefCount() const { return mRefCount; }
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage*) override { return true; }

    // Ends a modal run first, then destroys the window and drops every reference.
    void Close();
    cIKWWin* GetWindow() const;

protected:
    explicit cVYRBudgetPageDialog(Uint32 layout);
    ~cVYRBudgetPageDialog() override;

    // The handler notice reaches the finished page, so each page attaches at the end of its own
    // constructor.
    void _Attach();
    bool _IsOwn(const cIKWWinGen* window) const;
    void _SetMoneyText(Uint32 id, Sint64 amount) const;
    void _EnableButton(Uint32 id, bool on) const;
    static void _SendToggle(Uint32 word);

    cKWRefPtr<cIKWWinGen> mpWindow;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;

private:
    Uint32 mRefCount = 0;
};

// The expenses page: the funding of seven departments on sliders, applied when the page closes
// by its buttons.
class cVYRBudgetExpensesDialog final : public cVYRBudgetPageDialog
{
public:
    struct sRow
    {
        Uint32 department;
        Uint32 slider;
        Uint32 monthlyText;
        Uint32 yearlyText;
        Sint32 percent = 0;
        Sint64 monthlyCost = 0;
        bool changed = false;
    };

    cVYRBudgetExpensesDialog();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    void Refresh();
    void OnSliderChanged(Uint32 sliderId);
    void UpdateTotals();
    void Apply();
    const std::array<sRow, 7>& GetRows() const { return mRows; }

private:
    void _ShowRow(const sRow& row);

    Sint64 mOrdinanceExpense = 0;
    std::array<sRow, 7> mRows;
    // The sliders report the values the page itself puts in while it fills them.
    bool mbFilling = false;
};

// The income page: the tax rates of three groups on spinners, applied at once.
class cVYRBudgetIncomeDialog final : public cVYRBudgetPageDialog
{
public:
    struct sGroup
    {
        Uint32 spinner;
        Uint32 taxGroup;
        Uint32 monthlyText;
        Uint32 yearlyText;
        Sint64 monthly = 0;
        Sint64 yearly = 0;
    };

    cVYRBudgetIncomeDialog();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    void Refresh();
    void ShowTaxGroup(Uint32 taxGroup);
    void OnTaxChanged(Uint32 spinnerId);
    void UpdateTotals();

private:
    sGroup* _GroupOfSpinner(Uint32 spinnerId);
    void _ShowIncome(sGroup& group);

    Sint64 mOrdinanceMonthly = 0;
    Sint64 mOrdinanceYearly = 0;
    std::array<sGroup, 3> mGroups;
};

// Makes the expenses or the income page and leaves it to its window.
void VYRMakeBudgetPageDialog(bool expenses);
