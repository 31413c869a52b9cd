/*
 * Publishes the city's money, tax rates and neighbour deals for the advice scripts.
 * UpdateVariables reads the budget and neighbour simulators independently, so when one is missing
 * its names are left untouched while the other's are still published. DoMessage only notes that
 * buildings changed and computes nothing.
 */
#include "advisors/advisors/cVYRAdvisorFinance.h"

#include "advisors/advisors/VYRAdvisorPublishing.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"

namespace
{
// Indexed by tax group, so the order must follow the group numbers passed to GetTaxRate. If
// kVYRTaxGroupCount grew without a new name here, the extra elements would be null pointers and
// still be published.
const char* const kFinanceTaxRates[kVYRTaxGroupCount] = {
    "g_tax_rate_r_low",   "g_tax_rate_r_med",           "g_tax_rate_r_high",
    "g_tax_rate_cs_low",  "g_tax_rate_cs_med",          "g_tax_rate_cs_high",
    "g_tax_rate_co_med",  "g_tax_rate_co_high",         "g_tax_rate_i_resource",
    "g_tax_rate_i_dirty", "g_tax_rate_i_manufacturing", "g_tax_rate_i_hightech",
};
} // namespace

cIKWUnknown* cVYRAdvisorFinance::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorFinance());
}

bool cVYRAdvisorFinance::Init(Uint32 tableIndex)
{
    SetVariablesDirty(true);
    return cVYRAdvisorBase::Init(tableIndex);
}

bool cVYRAdvisorFinance::UpdateVariables()
{
    if (auto* budget =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator))
    {
        VYRPublishNumber("g_funds", static_cast<double>(budget->GetTotalFunds()));
        VYRPublishNumber("g_income_monthly",
                         static_cast<double>(budget->GetEstimatedMonthlyIncome()));
        VYRPublishNumber("g_expense_monthly",
                         static_cast<double>(budget->GetEstimatedMonthlyExpense()));
        for (Uint32 group = 0; group < kVYRTaxGroupCount; ++group)
            VYRPublishNumber(kFinanceTaxRates[group], budget->GetTaxRate(group));
        VYRPublishNumber("g_tax_income", static_cast<double>(budget->GetLastMonthTaxIncome()));
        VYRPublishNumber("g_borrowed", static_cast<double>(budget->GetBondDebt()));
        VYRPublishNumber("g_borrowing_limit", static_cast<double>(budget->GetMaximumBondDebt()));
        VYRPublishNumber("g_bond_payments_monthly",
                         static_cast<double>(budget->GetMonthlyBondPayments()));
    }
    if (auto* neighbours =
            VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator))
    {
        VYRPublishNumber("g_nd_income", static_cast<double>(neighbours->GetMonthlyIncome()));
        VYRPublishNumber("g_nd_expense", static_cast<double>(neighbours->GetMonthlyExpense()));
    }
    return true;
}

// The base gets the message only when DoDeferredWork answers false, since the second operand is
// skipped otherwise.
bool cVYRAdvisorFinance::DoMessage(cIKWMessage* message)
{
    // The figures wait for the next refresh; only the mask is kept.
    return DoDeferredWork(message, 1, {kVYROccupantTypeBuilding}, {}) ||
           cVYRAdvisorBase::DoMessage(message);
}
