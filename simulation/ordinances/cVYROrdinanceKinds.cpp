/*
 * Works out what ordinances of several kinds cost or earn each month, whether they can be offered,
 * and what switching one off sets in motion. Each monthly amount joins the base and factor from
 * cVYROrdinanceSimple with a figure from the running city, such as a line item's income, a
 * department's expense or the landfill's capacity. Subsystem pointers are fetched when needed, and
 * several kinds release theirs in Shutdown before the base class shuts down. A missing budget or
 * department counts as 0, which leaves the base amount.
 */
#include "simulation/ordinances/cVYROrdinanceKinds.h"

#include "city/VYRCityGlobals.h"
#include "gameui/cIVYRView3DWin.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/parks/cIVYRParkManager.h"

namespace
{

cIVYRBudgetSimulator* KindBudget()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
}

// base + factor x value, summed in double precision and truncated.
Sint64 KindSum(const cVYROrdinanceSimple& kind, Sint64 value)
{
    // Truncating after the sum matters when the signs differ: a base of -10, a factor of 0.5 and a
    // value of 5 give -7.5 and so -7.
    return VYRBudgetTruncate(static_cast<Float64>(kind.GetBaseMonthlyAmount()) +
                             static_cast<Float64>(kind.GetMonthlyFactor()) *
                                 static_cast<Float64>(value));
}

// trunc(factor x value) + base: only the product is truncated.
Sint64 KindProductThenBase(const cVYROrdinanceSimple& kind, Sint64 value)
{
    // With a base of -10, a factor of 0.5 and a value of 5, the product 2.5 becomes 2 and the
    // result is -8, where KindSum gives -7. The two are not interchangeable.
    const Sint64 product = VYRBudgetTruncate(static_cast<Float64>(kind.GetMonthlyFactor()) *
                                             static_cast<Float64>(value));
    return VYRBudgetAdd(product, kind.GetBaseMonthlyAmount());
}

} // namespace

// Reads the department's expense and gives 0 without a budget or department, so the callers need
// no checks of their own.
Sint64 VYROrdinanceDepartmentTotal(const cIVYRBudgetSimulator* budget, Uint32 department)
{
    const cVYRDepartmentBudget* found = budget ? budget->GetDepartmentBudget(department) : nullptr;
    return found ? found->GetMonthlyExpense() : 0;
}

// Reads the income of the item, not its cost; a missing budget, department or item gives 0.
Sint64 VYROrdinanceLineItemAmount(const cIVYRBudgetSimulator* budget, Uint32 department,
                                  Uint32 lineItem)
{
    const cVYRDepartmentBudget* found = budget ? budget->GetDepartmentBudget(department) : nullptr;
    const cVYRLineItem* item = found ? found->GetLineItem(lineItem) : nullptr;
    return item ? item->GetIncome() : 0;
}

// ---- Budget figures

bool cVYROrdinanceBudgetKind::Shutdown()
{
    mpBudget.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

// The pointer stays in mpBudget until Shutdown. It can be null, which the two lookup functions
// above accept.
cIVYRBudgetSimulator* cVYROrdinanceBudgetKind::_Budget()
{
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    return mpBudget.get();
}

Sint64 cVYROrdinanceLineItem::ComputeMonthlyAmount()
{
    // A base of 50, a factor of 0.25 and an item income of 2000 give 550.
    return KindSum(*this, VYROrdinanceLineItemAmount(_Budget(), kDepartment, kLineItem));
}

Sint64 cVYROrdinanceTwoLineItems::ComputeMonthlyAmount()
{
    const cIVYRBudgetSimulator* budget = _Budget();
    // The two incomes are added before the factor is applied, so truncation happens once.
    return KindSum(*this,
                   VYRBudgetAdd(VYROrdinanceLineItemAmount(budget, kDepartment, kLineItemA),
                                VYROrdinanceLineItemAmount(budget, kDepartment, kLineItemB)));
}

Sint64 cVYROrdinanceDepartment::ComputeMonthlyAmount()
{
    return KindProductThenBase(*this, VYROrdinanceDepartmentTotal(_Budget(), kDepartment));
}

// ---- Parks

Sint64 cVYROrdinanceParks::_Total()
{
    VYRTakeSubsystem(mpParks, kVYRSubsystemParkManager);
    // The parks department is the park manager's, booked in the budget.
    return VYROrdinanceDepartmentTotal(KindBudget(), kDepartment);
}

Sint64 cVYROrdinanceParks::ComputeMonthlyAmount()
{
    return KindSum(*this, _Total());
}

bool cVYROrdinanceParks::CheckAvailability()
{
    // With no parks expense the ordinance would bring only its base amount, so it is not offered.
    return cVYROrdinanceSimple::CheckAvailability() && _Total() != 0;
}

bool cVYROrdinanceParks::Shutdown()
{
    mpParks.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

// ---- Landfill and power

bool cVYROrdinanceLandfill::Init()
{
    mpLandfill =
        VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper);
    mpPower = VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    return cVYROrdinanceSimple::Init();
}

bool cVYROrdinanceLandfill::Shutdown()
{
    mpLandfill.Reset();
    mpPower.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

// Fetches the subsystems again through Init if either is missing, so it also works when they were
// not there earlier. Without a landfill developer the capacity is 0.
Uint32 cVYROrdinanceLandfill::_Capacity()
{
    if (!mpLandfill || !mpPower)
        Init();
    Uint32 filled = 0;
    Uint32 capacity = 0;
    if (mpLandfill)
        mpLandfill->GetFill(filled, capacity);
    return capacity;
}

Sint64 cVYROrdinanceLandfill::ComputeMonthlyAmount()
{
    return KindSum(*this, _Capacity());
}

bool cVYROrdinanceLandfill::CheckAvailability()
{
    // This test has to come first, because _Capacity also fetches the power simulator that the
    // next test uses.
    if (_Capacity() == 0)
        return false;
    if (!mpPower || mpPower->GetPlantCountOfType(kPowerKind) <= 0)
        return false;
    return cVYROrdinanceSimple::CheckAvailability();
}

// ---- Demolishing when switched off

bool cVYROrdinanceDemolishing::SetOn(bool on)
{
    // The base class changes the state first, and its result is returned whatever the steps below
    // do.
    const bool result = cVYROrdinanceSimple::SetOn(on);
    if (on)
        return result;
    // Nothing says which lot value is its stored kind, so no lot is demolished here.
    if (auto* civic = VYRGetCachedCitySubsystemAs<cIVYRCivicBuildingSimulator>(
            kVYRSubsystemCivicBuildingSimulator))
        if (const cVYRCivicBuildingRecord* record = civic->GetBuildingRecord(kLotKind))
        {
            // The record is read-only here, so a changed copy is written back with its other
            // fields intact.
            cVYRCivicBuildingRecord copy = *record;
            copy.status = 1;
            civic->SetBuildingRecord(kLotKind, copy);
        }
    // Pops the input control only if it is this ordinance's own, so that another active tool stays
    // in place.
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin();
        VYRCurrentInputControlId(view) == kInputControl)
        view->PopInputControl(false);
    return result;
}

// ---- Police

bool cVYROrdinancePolice::CheckAvailability()
{
    VYRTakeSubsystem(mpPolice, kVYRSubsystemPoliceSimulator);
    // A city without police stations is not offered the ordinance.
    return cVYROrdinanceSimple::CheckAvailability() && mpPolice && mpPolice->GetStationCount() != 0;
}

// ---- Pollution

Sint64 cVYROrdinancePollution::ComputeMonthlyAmount()
{
    const cIVYRBudgetSimulator* budget = _Budget();
    // Gives the same amount as a department total of 0 would.
    if (!budget)
        return GetBaseMonthlyAmount();
    return KindProductThenBase(*this, VYROrdinanceDepartmentTotal(budget, kDepartment));
}

bool cVYROrdinancePollution::CheckAvailability()
{
    VYRTakeSubsystem(mpPollution, kVYRSubsystemPollutionSimulator);
    if (!cVYROrdinanceSimple::CheckAvailability() || !mpPollution)
        return false;
    const Float32* figure = mpPollution->GetRecyclingEffect();
    // The figure may be missing, and must be above zero for the ordinance to be offered.
    return figure && *figure * 100.0f > 0.0f;
}

bool cVYROrdinancePollution::Shutdown()
{
    // Releases its own pointer first; the budget kind then releases the budget and goes on to the
    // simple kind.
    mpPollution.Reset();
    return cVYROrdinanceBudgetKind::Shutdown();
}
