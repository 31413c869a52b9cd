/*
 * Declares the simulator that keeps a city's balance and the records its money is booked in: tax
 * groups, bonds, departments gathered into budget groups, and ordinance totals by month.
 * Departments are shared objects in a map keyed by id, and a budget group refers to them by id
 * alone. A department calls back through the two OnDepartment methods when its ideal cost or its
 * funding changes, and it reads and writes the budget items on property holders through this
 * class. The inline queries hand back stored values, so an answer is as recent as the last call
 * that wrote the field.
 */
#pragma once

#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageServer.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <map>
#include <set>
#include <vector>

class cIVYRCity;
class cIVYRLandValueSimulator;
class cIVYROrdinanceSimulator;
class cIVYRNeighborsSimulator;

constexpr Uint16 kVYRBudgetSimulatorVersion = 5;

// The tuning of the city's money, read from its exemplar in every Init.
struct sVYRBudgetTuning
{
    // Starts empty, as defaultTaxRate does, while the two lists between them start with three
    // entries each; code that picks an entry has to check the size first.
    std::vector<Sint64> startingFunds;
    Float32 groupSecondRate = 25.0f;
    // The limit is itself a negative balance: a city with funds of -40000 is still 60000 above the
    // default.
    Sint64 bankruptcyLimit = -100000;
    Sint64 bondUnit = 1000;
    Sint32 maximumBondCount = 5;
    Sint64 maximumBondAmount = 10000;
    // A fraction rather than a percentage: 0.085 stands for 8.5 percent.
    Float32 bondInterestRate = 0.085f;
    Uint32 bondTerm = 120;
    std::vector<Float32> wealthStepFactors{1.0f, 1.0f, 1.0f};
    std::vector<Float32> taxScale{100000.0f, 100000.0f, 100000.0f};
    std::vector<Float32> defaultTaxRate;
};

// The city's money: funds, the tax groups' rates and books, bonds, the department budgets with
// their groups, and the budget items occupants carry.
class cVYRBudgetSimulator final
    : public cVYRSimulatorFrame<cIVYRBudgetSimulator, kVYRBudgetSimulatorIID>
{
public:
    struct sTaxGroup
    {
        Float32 rate = 0.0f;
        Float32 secondRate = 0.0f;
        Sint64 monthly[12] = {};
        Sint64 reserved = 0;
        Sint64 taxBase = 0;
        Sint64 taxIncome = 0;
    };

    struct sBond
    {
        // Month and year are separate fields, so two end dates are ordered by year first and by
        // month only within the same year.
        Sint32 endMonth = 0;
        Sint32 endYear = 0;
        Sint64 principal = 0;
        Sint64 totalRepayment = 0;
        Sint64 remainingRepayment = 0;
        Sint64 paid = 0;
        Sint64 monthlyPayment = 0;
        Sint64 outstandingPrincipal = 0;
    };

    struct sBudgetGroup
    {
        Uint32 groupId = 0;
        cPXString name;
        Sint64 expense = 0;
        Sint64 income = 0;
        // Ids, not pointers: a group keeps no department alive, lists each id once and walks them
        // in ascending order. The objects themselves are found through mDepartments.
        std::set<Uint32> departments;
    };

    cVYRBudgetSimulator();
    ~cVYRBudgetSimulator() override;

    static cIKWUnknown* Create();

    void SetTotalFunds(Sint64 funds) override;
    Sint64 GetTotalFunds() const override { return mFunds; }
    bool AddFunds(Sint64 amount) override;
    bool SpendFunds(Sint64 amount) override;
    bool CanSpendFunds(Sint64 amount) const override;
    Sint64 GetBankruptcyLimit() const override { return mTuning.bankruptcyLimit; }
    Sint64 GetYearIncome() const override { return mYearIncome; }
    Sint64 GetProjectedYearIncome() const override;
    Sint64 GetYearExpense() const override { return mYearExpense; }
    Sint64 GetProjectedYearExpense() const override;
    Sint64 GetEstimatedMonthlyExpense() const override;
    Sint64 GetAuxiliaryValueB() const override { return mAuxiliaryB; }
    Sint64 GetEstimatedMonthlyIncome() const override;
    Sint64 GetAuxiliaryValueA() const override { return mAuxiliaryA; }
    Sint64 GetEstimatedTaxIncome(Uint32 group) const override;
    Sint64 GetLastMonthTaxIncome() const override { return mLastMonthTax; }
    // This setter and the three after it only overwrite their field; they move no funds and post
    // no message.
    void SetLastMonthExpense(Sint64 value) override { mLastMonthExpense = value; }
    void SetAuxiliaryValueB(Sint64 value) override { mAuxiliaryB = value; }
    void SetLastMonthIncome(Sint64 value) override { mLastMonthIncome = value; }
    void SetAuxiliaryValueA(Sint64 value) override { mAuxiliaryA = value; }
    void OpenBudgetWindow() override;

    // The result is a plain pointer to a department that mDepartments holds by reference, and
    // callers such as VYRMakeDepartment check it for null.
    cVYRDepartmentBudget* GetOrCreateDepartmentBudget(Uint32 departmentId, Uint32 groupId) override;
    bool RemoveDepartmentBudget(Uint32 departmentId) override;
    cVYRDepartmentBudget* FindDepartmentBudget(const cIKWString& name) const override;
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 departmentId) const override;
    void GetBudgetGroups(std::vector<sVYRBudgetGroupInfo>& out) const override;
    void SetBudgetGroupName(Uint32 groupId, const cIKWString& name) override;
    void GetDepartmentsOfGroup(Uint32 groupId,
                               std::vector<cVYRDepartmentBudget*>& out) const override;
    // A department passes itself here after its ideal costs change, before it posts the matching
    // message.
    void OnDepartmentIdealFundingChanged(cVYRDepartmentBudget* department) override;
    // Reached in two ways: from a changed funding fraction, which is followed by a message, and
    // from AddOccupant, which changes the costs at an unchanged fraction and posts none.
    void OnDepartmentFundingChanged(cVYRDepartmentBudget* department) override;

    // Answers 0 for every argument; no field is read.
    Sint64 GetReservedValue(Uint32) const override { return 0; }

    Float32 GetTaxRate(Uint32 group) const override;
    void SetTaxRate(Uint32 group, Float32 rate) override;
    Sint64 GetTaxBase(Uint32 group) const override;

    Sint64 GetBondUnit() const override { return mTuning.bondUnit; }
    bool IssueBond(Uint32 amount) override;
    // A stored total, not a sum over mBonds, so code that adds, pays or removes a bond has to keep
    // mBondDebt in step with the list.
    Sint64 GetBondDebt() const override { return mBondDebt; }
    Sint64 GetMaximumBondDebt() const override;
    Sint64 GetMaximumBondAmount() const override { return mTuning.maximumBondAmount; }
    Sint64 GetMaximumBondCount() const override { return mTuning.maximumBondCount; }
    Sint64 GetMonthlyBondPayments() const override;
    void GetBonds(std::vector<sVYRBondInfo>& out) const override;
    Uint32 GetBondTerm() const override { return mTuning.bondTerm; }
    Sint64 GetBondMonthlyPayment(Sint64 amount) const override;
    Sint64 GetBondTotalRepayment(Sint64 amount) const override;

    bool GetOccupantBudgetItems(const cIKWPropertyHolder* holder,
                                std::vector<sVYRBudgetItem>& out) const override;
    // Finds one item by its purpose. The index inside the returned item is what the setters below
    // take, so a department looks an item up here before it writes to it.
    bool FindOccupantBudgetItem(const cIKWPropertyHolder* holder, Uint32 purposeId,
                                sVYRBudgetItem& out) const override;
    void SetOccupantBudgetLineItem(cIKWPropertyHolder* holder, Uint32 index,
                                   Uint32 lineItemId) override;
    void SetOccupantBudgetCost(cIKWPropertyHolder* holder, Uint32 index, Sint64 cost) override;
    // The fraction is a share of the item's own cost: 0.5 on an item that costs 200 funds it with
    // 100.
    void SetOccupantBudgetPercent(cIKWPropertyHolder* holder, Uint32 index,
                                  const Float32* fraction) override;
    void ApplyOccupantBudgetItem(cIKWPropertyHolder* holder, Uint32 index) override;
    void RevokeOccupantBudgetItem(cIKWPropertyHolder* holder, Uint32 index) override;
    cVYRLineItem* GetLineItem(const Uint32* ids) const override;
    void CopyOccupantBudgetProperties(const cIKWPropertyHolder* source,
                                      cIKWPropertyHolder* destination) override;

    bool DoMessage(cIKWMessage* message) override;

    // Version 5; version 4 is read too.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRBudgetSimulatorCID; }

    // The month's tax income over the built lots; the groups keep their bases and incomes.
    Sint64 _ComputeTaxes();
    const sVYRBudgetTuning& GetTuning() const { return mTuning; }
    // The index is not checked and must be below kVYRTaxGroupCount. The reference shows the live
    // group, so later accounting is visible through it.
    const sTaxGroup& GetTaxGroup(Uint32 group) const { return mTaxGroups[group]; }
    const std::list<sBond>& GetBondRecords() const { return mBonds; }
    Float32 GetGroupWeight(Uint32 group) const { return mGroupWeights[group]; }
    Sint64 GetConfirmedFunds() const { return mConfirmedFunds; }
    // Months count from 0 to 11 here, as the array has twelve slots and the index is used as
    // given.
    Sint64 GetOrdinanceIncomeByMonth(Uint32 month) const { return mOrdinanceIncome[month]; }
    Sint64 GetYearTaxIncome() const { return mYearTaxIncome; }
    Sint64 GetLastMonthIncome() const { return mLastMonthIncome; }
    Sint64 GetLastMonthExpense() const { return mLastMonthExpense; }
    Sint64 GetYearBondPayments() const { return mYearBondPayments; }
    bool IsBudgetDialogOpen() const { return mbBudgetDialogOpen; }
    const cVYRPiecewiseLinearCurve& GetLandValueCurve() const { return mLandValueCurve; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuningValues();
    void _RegisterCheatCodes();
    void _UnregisterCheatCodes();
    void _PublishLuaTable();
    bool _OnCheatCode(cIKWMessage* message);
    void _MonthlyAccounting();
    // The expense is taken by reference, so the caller's own running total can change during the
    // call.
    void _PayBonds(Sint64& expense, Uint32 month, Uint32 year);
    void _RecordDailyRates();
    void _ResetForNewCity();
    void _Post(Uint32 type) const;
    void _RecordHistory(Uint32 series, Sint32 value) const;
    void _CurrentDate(Uint32& month, Uint32& year) const;
    Sint64 _StartingFunds() const;
    Float32 _DefaultTaxRate() const;
    Float32 _TaxScale() const;
    // The reference points into mBudgetGroups. A std::map leaves its elements in place when others
    // are added, so it stays valid until that very group is erased.
    sBudgetGroup& _GetOrCreateBudgetGroup(Uint32 groupId);
    void _UpdateBudgetGroup(Uint32 groupId);
    void _ShiftOccupantBudgetCost(cIKWPropertyHolder* holder, Uint32 index, bool apply);

    bool mbLoaded = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRLandValueSimulator> mpLandValue;
    cKWRefPtr<cIVYROrdinanceSimulator> mpOrdinances;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    Sint64 mFunds = 0;
    Sint64 mConfirmedFunds = 0;
    Sint64 mBondDebt = 0;
    Sint64 mYearExpense = 0;
    Sint64 mYearIncome = 0;
    Uint32 mExtraFundsCount = 0;
    // Each entry holds a reference, which keeps a department alive while it is listed; pointers
    // handed out by the lookups rely on it.
    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> mDepartments;
    std::map<Uint32, sBudgetGroup> mBudgetGroups;
    sTaxGroup mTaxGroups[kVYRTaxGroupCount];
    Sint64 mLastMonthTax = 0;
    bool mbFixResourceRate = false;
    Sint64 mYearOrdinanceExpense = 0;
    Sint64 mYearOrdinanceIncome = 0;
    Sint64 mOrdinanceExpense[12] = {};
    Sint64 mOrdinanceIncome[12] = {};
    Sint64 mYearTaxIncome = 0;
    Sint64 mReserved[5] = {};
    // A list, so that removing a bond that is paid off leaves iterators to the remaining ones
    // valid.
    std::list<sBond> mBonds;
    Sint64 mYearBondPayments = 0;
    sVYRBudgetTuning mTuning;
    // Twelve weights are spelled out. With a larger kVYRTaxGroupCount the further groups would
    // start at 0 instead of 1, so this list has to grow with the count.
    Float32 mGroupWeights[kVYRTaxGroupCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    cVYRPiecewiseLinearCurve mLandValueCurve;
    Sint64 mLastMonthIncome = 0;
    Sint64 mAuxiliaryA = 0;
    Sint64 mLastMonthExpense = 0;
    Sint64 mAuxiliaryB = 0;
    bool mbBudgetDialogOpen = false;
    bool mbCheatCodesRegistered = false;
    bool mbDeveloperCheatRegistered = false;
};
