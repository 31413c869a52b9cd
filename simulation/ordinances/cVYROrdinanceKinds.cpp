#include "simulation/ordinances/cVYROrdinanceKinds.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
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
    return VYRBudgetTruncate(static_cast<Float64>(kind.GetBaseMonthlyAmount()) +
                             static_cast<Float64>(kind.GetMonthlyFactor()) *
                                 static_cast<Float64>(value));
}

// trunc(factor x value) + base: only the product is truncated.
Sint64 KindProductThenBase(const cVYROrdinanceSimple& kind, Sint64 value)
{
    const Sint64 product = VYRBudgetTruncate(static_cast<Float64>(kind.GetMonthlyFactor()) *
                                             static_cast<Float64>(value));
    return VYRBudgetAdd(product, kind.GetBaseMonthlyAmount());
}

} // namespace

Sint64 VYROrdinanceDepartmentTotal(const cIVYRBudgetSimulator* budget, Uint32 department)
{
    const cVYRDepartmentBudget* found = budget ? budget->GetDepartmentBudget(department) : nullptr;
    return found ? found->GetMonthlyExpense() : 0;
}

Sint64 VYROrdinanceLineItemAmount(const cIVYRBudgetSimulator* budget, Uint32 department,
                                  Uint32 lineItem)
{
    const cVYRDepartmentBudget* found = budget ? budget->GetDepartmentBudget(department) : nullptr;
    const cVYRLineItem* item = found ? found->GetLineItem(lineItem) : nullptr;
    return item ? item->GetIncome() : 0;
}

// ---- Line items

cIKWUnknown* cVYROrdinanceLineItem::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceLineItem());
}

Sint64 cVYROrdinanceLineItem::ComputeMonthlyAmount()
{
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    return KindSum(*this, VYROrdinanceLineItemAmount(mpBudget.get(), kDepartment, kLineItem));
}

bool cVYROrdinanceLineItem::Shutdown()
{
    mpBudget.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

cIKWUnknown* cVYROrdinanceTwoLineItems::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceTwoLineItems());
}

Sint64 cVYROrdinanceTwoLineItems::ComputeMonthlyAmount()
{
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    const Sint64 sum =
        VYRBudgetAdd(VYROrdinanceLineItemAmount(mpBudget.get(), kDepartment, kLineItemA),
                     VYROrdinanceLineItemAmount(mpBudget.get(), kDepartment, kLineItemB));
    return KindSum(*this, sum);
}

bool cVYROrdinanceTwoLineItems::Shutdown()
{
    mpBudget.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

// ---- Department totals

cIKWUnknown* cVYROrdinanceDepartment::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceDepartment());
}

Sint64 cVYROrdinanceDepartment::ComputeMonthlyAmount()
{
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    return KindProductThenBase(*this, VYROrdinanceDepartmentTotal(mpBudget.get(), kDepartment));
}

bool cVYROrdinanceDepartment::Shutdown()
{
    mpBudget.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

// ---- Parks

cIKWUnknown* cVYROrdinanceParks::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceParks());
}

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
    return cVYROrdinanceSimple::CheckAvailability() && _Total() != 0;
}

bool cVYROrdinanceParks::Shutdown()
{
    mpParks.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

// ---- Landfill and power

cIKWUnknown* cVYROrdinanceLandfill::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceLandfill());
}

bool cVYROrdinanceLandfill::Init()
{
    mpLandfill = VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper);
    mpPower = VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    return cVYROrdinanceSimple::Init();
}

bool cVYROrdinanceLandfill::Shutdown()
{
    mpLandfill.Reset();
    mpPower.Reset();
    return cVYROrdinanceSimple::Shutdown();
}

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
    if (_Capacity() == 0)
        return false;
    if (!mpPower || mpPower->GetPlantCountOfType(kPowerKind) <= 0)
        return false;
    return cVYROrdinanceSimple::CheckAvailability();
}

// ---- Demolishing when switched off

cIKWUnknown* cVYROrdinanceDemolishing::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinanceDemolishing());
}

bool cVYROrdinanceDemolishing::SetOn(bool on)
{
    const bool result = cVYROrdinanceSimple::SetOn(on);
    if (on)
        return result;
    // Waits for city/: collect the lots whose stored kind (the lot's GetLotKind) is kLotKind
    // from the zone developer's lots; the lot interface does not answer the kind yet.
    cVYRLotRefList lots;
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (!lots.empty() && demolition)
        demolition->DemolishLots(true, &lots, 0, 1, false, nullptr, nullptr, nullptr);
    if (auto* civic = VYRGetCachedCitySubsystemAs<cIVYRCivicBuildingSimulator>(
            kVYRSubsystemCivicBuildingSimulator))
        if (const cVYRCivicBuildingRecord* record = civic->GetBuildingRecord(kLotKind))
        {
            cVYRCivicBuildingRecord copy = *record;
            copy.status = 1;
            civic->SetBuildingRecord(kLotKind, copy);
        }
    // Waits for gameui/: remove the city view's active input control when its id is
    // kInputControl.
    return result;
}

// ---- Police

cIKWUnknown* cVYROrdinancePolice::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinancePolice());
}

bool cVYROrdinancePolice::CheckAvailability()
{
    VYRTakeSubsystem(mpPolice, kVYRSubsystemPoliceSimulator);
    return cVYROrdinanceSimple::CheckAvailability() && mpPolice && mpPolice->GetStationCount() != 0;
}

// ---- Pollution

cIKWUnknown* cVYROrdinancePollution::Create()
{
    return static_cast<cIVYROrdinance*>(new cVYROrdinancePollution());
}

Sint64 cVYROrdinancePollution::ComputeMonthlyAmount()
{
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    if (!mpBudget)
        return GetBaseMonthlyAmount();
    return KindProductThenBase(*this, VYROrdinanceDepartmentTotal(mpBudget.get(), kDepartment));
}

bool cVYROrdinancePollution::CheckAvailability()
{
    VYRTakeSubsystem(mpPollution, kVYRSubsystemPollutionSimulator);
    if (!cVYROrdinanceSimple::CheckAvailability() || !mpPollution)
        return false;
    const Float32* figure = mpPollution->GetRecyclingEffect();
    return figure && *figure * 100.0f > 0.0f;
}

bool cVYROrdinancePollution::Shutdown()
{
    mpPollution.Reset();
    mpBudget.Reset();
    return cVYROrdinanceSimple::Shutdown();
}
