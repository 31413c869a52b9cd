#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <vector>

class cIKWPropertyHolder;
class cIKWString;
class cVYRDepartmentBudget;
class cVYRLineItem;

constexpr Uint32 kVYRBudgetSimulatorIID = 0x6772bd23;
constexpr Uint32 kVYRBudgetSimulatorCID = 0xe990be01;

// The tax groups: residential by wealth, commercial service by wealth, commercial office medium
// and high, then the four industries.
constexpr Uint32 kVYRTaxGroupCount = 12;

// A bond as the budget windows list it: the time left to its last payment and what is owed.
struct sVYRBondInfo
{
    Sint32 monthsLeft = 0;
    Sint32 yearsLeft = 0;
    Sint64 principal = 0;
    Sint64 outstandingPrincipal = 0;
    Sint64 monthlyPayment = 0;
};

// A budget group as the budget windows list it.
struct sVYRBudgetGroupInfo
{
    Uint32 groupId = 0;
    cPXString name;
    Sint64 expense = 0;
    Sint64 income = 0;
};

// The five parallel arrays of an occupant's budget items; the department array decides how
// many items there are.
constexpr Uint32 kVYRBudgetItemDepartments = 0xea54d283;
constexpr Uint32 kVYRBudgetItemLineItems = 0xea54d284;
constexpr Uint32 kVYRBudgetItemPurposes = 0xea54d285;
constexpr Uint32 kVYRBudgetItemCosts = 0xea54d286;
constexpr Uint32 kVYRBudgetItemPercentages = 0xea54d287;

// One budget item of an occupant: what it costs a department's line item, for one purpose.
struct sVYRBudgetItem
{
    Uint32 departmentId = 0;
    Uint32 lineItemId = 0;
    Uint32 purposeId = 0;
    Sint64 cost = 0;
    Uint32 index = 0;
    Float32 fraction = 1.0f;
};

// The city's money: funds, taxes, monthly books, bonds, department budgets and the budget items
// occupants carry. Departments and line items returned by pointer carry no new reference.
class cIVYRBudgetSimulator : public cIVYRCitySubsystem
{
public:
    // Posts the funds change when the value differs.
    virtual void SetTotalFunds(Sint64 funds) = 0;
    virtual Sint64 GetTotalFunds() const = 0;
    // A negative amount is spent; saturates at the largest amount.
    virtual bool AddFunds(Sint64 amount) = 0;
    // A positive amount succeeds only when the funds cover it; 0 always succeeds; a negative
    // amount is credited.
    virtual bool SpendFunds(Sint64 amount) = 0;
    // Whether SpendFunds would succeed, without charging anything.
    virtual bool CanSpendFunds(Sint64 amount) const = 0;
    virtual Sint64 GetBankruptcyLimit() const = 0;
    virtual Sint64 GetYearIncome() const = 0;
    virtual Sint64 GetProjectedYearIncome() const = 0;
    virtual Sint64 GetYearExpense() const = 0;
    virtual Sint64 GetProjectedYearExpense() const = 0;
    virtual Sint64 GetEstimatedMonthlyExpense() const = 0;
    virtual Sint64 GetAuxiliaryValueB() const = 0;
    virtual Sint64 GetEstimatedMonthlyIncome() const = 0;
    virtual Sint64 GetAuxiliaryValueA() const = 0;
    virtual Sint64 GetEstimatedTaxIncome(Uint32 group) const = 0;
    virtual Sint64 GetLastMonthTaxIncome() const = 0;
    virtual void SetLastMonthExpense(Sint64 value) = 0;
    virtual void SetAuxiliaryValueB(Sint64 value) = 0;
    virtual void SetLastMonthIncome(Sint64 value) = 0;
    virtual void SetAuxiliaryValueA(Sint64 value) = 0;
    virtual void OpenBudgetWindow() = 0;

    // The department registry and the budget groups.
    virtual cVYRDepartmentBudget* GetOrCreateDepartmentBudget(Uint32 departmentId,
                                                              Uint32 groupId) = 0;
    virtual bool RemoveDepartmentBudget(Uint32 departmentId) = 0;
    // The first department, by ascending id, whose name begins with the text in any case.
    virtual cVYRDepartmentBudget* FindDepartmentBudget(const cIKWString& name) const = 0;
    virtual cVYRDepartmentBudget* GetDepartmentBudget(Uint32 departmentId) const = 0;
    virtual void GetBudgetGroups(std::vector<sVYRBudgetGroupInfo>& out) const = 0;
    virtual void SetBudgetGroupName(Uint32 groupId, const cIKWString& name) = 0;
    // Each with a new reference.
    virtual void GetDepartmentsOfGroup(Uint32 groupId,
                                       std::vector<cVYRDepartmentBudget*>& out) const = 0;
    virtual void OnDepartmentIdealFundingChanged(cVYRDepartmentBudget* department) = 0;
    virtual void OnDepartmentFundingChanged(cVYRDepartmentBudget* department) = 0;

    // Always 0.
    virtual Sint64 GetReservedValue(Uint32 index) const = 0;

    // Groups of 12 or more answer 0 and are not changed.
    virtual Float32 GetTaxRate(Uint32 group) const = 0;
    virtual void SetTaxRate(Uint32 group, Float32 rate) = 0;
    virtual Sint64 GetTaxBase(Uint32 group) const = 0;

    virtual Sint64 GetBondUnit() const = 0;
    virtual bool IssueBond(Uint32 amount) = 0;
    virtual Sint64 GetBondDebt() const = 0;
    virtual Sint64 GetMaximumBondDebt() const = 0;
    virtual Sint64 GetMaximumBondAmount() const = 0;
    virtual Sint64 GetMaximumBondCount() const = 0;
    virtual Sint64 GetMonthlyBondPayments() const = 0;
    virtual void GetBonds(std::vector<sVYRBondInfo>& out) const = 0;
    virtual Uint32 GetBondTerm() const = 0;
    virtual Sint64 GetBondMonthlyPayment(Sint64 amount) const = 0;
    virtual Sint64 GetBondTotalRepayment(Sint64 amount) const = 0;

    // The budget items an occupant carries in its properties.
    virtual bool GetOccupantBudgetItems(const cIKWPropertyHolder* holder,
                                        std::vector<sVYRBudgetItem>& out) const = 0;
    virtual bool FindOccupantBudgetItem(const cIKWPropertyHolder* holder, Uint32 purposeId,
                                        sVYRBudgetItem& out) const = 0;
    virtual void SetOccupantBudgetLineItem(cIKWPropertyHolder* holder, Uint32 index,
                                           Uint32 lineItemId) = 0;
    virtual void SetOccupantBudgetCost(cIKWPropertyHolder* holder, Uint32 index, Sint64 cost) = 0;
    virtual void SetOccupantBudgetPercent(cIKWPropertyHolder* holder, Uint32 index,
                                          const Float32* fraction) = 0;
    virtual void ApplyOccupantBudgetItem(cIKWPropertyHolder* holder, Uint32 index) = 0;
    virtual void RevokeOccupantBudgetItem(cIKWPropertyHolder* holder, Uint32 index) = 0;
    // ids[0] the department, ids[1] the line item.
    virtual cVYRLineItem* GetLineItem(const Uint32* ids) const = 0;
    virtual void CopyOccupantBudgetProperties(const cIKWPropertyHolder* source,
                                              cIKWPropertyHolder* destination) = 0;
};

// Data word 1 and object 2: the budget simulator.
constexpr Uint32 kVYRMessageFundsChanged = 0x0772fad4;
constexpr Uint32 kVYRMessageBondIssued = 0xc772fada;
constexpr Uint32 kVYRMessageBondFinished = 0xca3fbdce;
// To the program-wide server while the funds are at or below the bankruptcy limit.
constexpr Uint32 kVYRMessageEndGameForBudgetFailure = 0xaa5cf1e3;
// Data word 1 0x892230f2 opens the budget dialog, 0xc92230ee closes it.
constexpr Uint32 kVYRMessageToggleBudgetDialog = 0x29222f02;
// Data word 1 the group id, words 2 and 3 the low words of its expense and income.
constexpr Uint32 kVYRMessageBudgetGroupChanged = 0x0a3e7624;
