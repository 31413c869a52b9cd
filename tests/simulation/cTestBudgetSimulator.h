/*
 * Answers budget queries with zero, false or null and drops what the setters are given, so a value
 * set here is not read back later. Tests derive from the class and override the calls their
 * subject depends on. The reference count is the one thing it keeps, and that count does not
 * govern the object's lifetime.
 */
#pragma once

// A budget simulator whose every operation answers nothing, for tests that give only the few
// operations they need.

#include "simulation/cIVYRBudgetSimulator.h"

class cTestBudgetSimulator : public cIVYRBudgetSimulator
{
public:
    // The out pointer is left unwritten, so a caller has to go by the result and not by the
    // pointer.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, which lets a test keep the object on the stack or as a
    // member. One release too many stays at 0 instead of wrapping the unsigned count.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    // Init and Shutdown report success, so starting the simulator is not what stops a test.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void SetTotalFunds(Sint64) override {}
    Sint64 GetTotalFunds() const override { return 0; }
    // Money can be neither added nor spent. A test of spending should override these three and
    // GetTotalFunds together, or their answers will not agree.
    bool AddFunds(Sint64) override { return false; }
    bool SpendFunds(Sint64) override { return false; }
    bool CanSpendFunds(Sint64) const override { return false; }
    Sint64 GetBankruptcyLimit() const override { return 0; }
    Sint64 GetYearIncome() const override { return 0; }
    Sint64 GetProjectedYearIncome() const override { return 0; }
    Sint64 GetYearExpense() const override { return 0; }
    Sint64 GetProjectedYearExpense() const override { return 0; }
    Sint64 GetEstimatedMonthlyExpense() const override { return 0; }
    Sint64 GetAuxiliaryValueB() const override { return 0; }
    Sint64 GetEstimatedMonthlyIncome() const override { return 0; }
    Sint64 GetAuxiliaryValueA() const override { return 0; }
    Sint64 GetEstimatedTaxIncome(Uint32) const override { return 0; }
    Sint64 GetLastMonthTaxIncome() const override { return 0; }
    void SetLastMonthExpense(Sint64) override {}
    void SetAuxiliaryValueB(Sint64) override {}
    void SetLastMonthIncome(Sint64) override {}
    void SetAuxiliaryValueA(Sint64) override {}
    void OpenBudgetWindow() override {}
    // Null in spite of the name: no department is created, so a caller has to cope with having
    // none.
    cVYRDepartmentBudget* GetOrCreateDepartmentBudget(Uint32, Uint32) override { return nullptr; }
    bool RemoveDepartmentBudget(Uint32) override { return false; }
    cVYRDepartmentBudget* FindDepartmentBudget(const cIKWString&) const override { return nullptr; }
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32) const override { return nullptr; }
    // The list keeps whatever the caller had in it, since nothing is cleared here; only a list
    // passed in empty reads as no groups.
    void GetBudgetGroups(std::vector<sVYRBudgetGroupInfo>&) const override {}
    void SetBudgetGroupName(Uint32, const cIKWString&) override {}
    void GetDepartmentsOfGroup(Uint32, std::vector<cVYRDepartmentBudget*>&) const override {}
    void OnDepartmentIdealFundingChanged(cVYRDepartmentBudget*) override {}
    void OnDepartmentFundingChanged(cVYRDepartmentBudget*) override {}
    Sint64 GetReservedValue(Uint32) const override { return 0; }
    Float32 GetTaxRate(Uint32) const override { return 0; }
    void SetTaxRate(Uint32, Float32) override {}
    Sint64 GetTaxBase(Uint32) const override { return 0; }
    Sint64 GetBondUnit() const override { return 0; }
    bool IssueBond(Uint32) override { return false; }
    Sint64 GetBondDebt() const override { return 0; }
    Sint64 GetMaximumBondDebt() const override { return 0; }
    Sint64 GetMaximumBondAmount() const override { return 0; }
    Sint64 GetMaximumBondCount() const override { return 0; }
    Sint64 GetMonthlyBondPayments() const override { return 0; }
    void GetBonds(std::vector<sVYRBondInfo>&) const override {}
    Uint32 GetBondTerm() const override { return 0; }
    Sint64 GetBondMonthlyPayment(Sint64) const override { return 0; }
    Sint64 GetBondTotalRepayment(Sint64) const override { return 0; }
    bool GetOccupantBudgetItems(const cIKWPropertyHolder*,
                                std::vector<sVYRBudgetItem>&) const override
    {
        return false;
    }
    // The item stays as the caller passed it, so its fields mean nothing after this result.
    bool FindOccupantBudgetItem(const cIKWPropertyHolder*, Uint32, sVYRBudgetItem&) const override
    {
        return false;
    }
    void SetOccupantBudgetLineItem(cIKWPropertyHolder*, Uint32, Uint32) override {}
    void SetOccupantBudgetCost(cIKWPropertyHolder*, Uint32, Sint64) override {}
    void SetOccupantBudgetPercent(cIKWPropertyHolder*, Uint32, const Float32*) override {}
    void ApplyOccupantBudgetItem(cIKWPropertyHolder*, Uint32) override {}
    void RevokeOccupantBudgetItem(cIKWPropertyHolder*, Uint32) override {}
    cVYRLineItem* GetLineItem(const Uint32*) const override { return nullptr; }
    void CopyOccupantBudgetProperties(const cIKWPropertyHolder*, cIKWPropertyHolder*) override {}
    Uint32 refs = 0;
};
