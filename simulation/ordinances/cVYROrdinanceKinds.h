#pragma once

#include "simulation/ordinances/cVYROrdinanceSimple.h"
#include "util/cKWRefPtr.h"

class cIVYRBudgetSimulator;
class cIVYRLandfillDeveloper;
class cIVYRParkManager;
class cIVYRPoliceSimulator;
class cIVYRPollutionSimulator;
class cIVYRPowerSimulator;

// The ordinance kinds the game registers, each under its own class id, which is also the
// instance of the exemplar that tunes it. Most are the plain ordinance under another id; the
// others change the month's amount, the availability test or what switching off does.
// The kind registered under the class id, with the behaviour of the base.
template <Uint32 kClassID, typename tBase = cVYROrdinanceSimple>
class cVYROrdinanceKind final : public tBase
{
public:
    static cIKWUnknown* Create() { return static_cast<cIVYROrdinance*>(new cVYROrdinanceKind()); }
    Uint32 GetClassID() const override { return kClassID; }
};

// Sums taken from the budget: a department's total expense and a line item's amount, 0 for
// what does not exist.
Sint64 VYROrdinanceDepartmentTotal(const cIVYRBudgetSimulator* budget, Uint32 department);
Sint64 VYROrdinanceLineItemAmount(const cIVYRBudgetSimulator* budget, Uint32 department,
                                  Uint32 lineItem);

// A kind whose amount reads the budget; the reference is taken on the first amount and let go
// by Shutdown.
class cVYROrdinanceBudgetKind : public cVYROrdinanceSimple
{
public:
    bool Shutdown() override;

protected:
    cIVYRBudgetSimulator* _Budget();

private:
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
};

// base + factor x one line item, summed in double precision.
class cVYROrdinanceLineItem : public cVYROrdinanceBudgetKind
{
public:
    static constexpr Uint32 kClassID = 0x40d07236;
    static constexpr Uint32 kDepartment = 0x09188f42;
    static constexpr Uint32 kLineItem = 0x03110000;
    Sint64 ComputeMonthlyAmount() override;
};

// base + factor x two line items.
class cVYROrdinanceTwoLineItems : public cVYROrdinanceBudgetKind
{
public:
    static constexpr Uint32 kClassID = 0xe0d07233;
    static constexpr Uint32 kDepartment = 0x09188f4c;
    static constexpr Uint32 kLineItemA = 0x03190000;
    static constexpr Uint32 kLineItemB = 0x34a000;
    Sint64 ComputeMonthlyAmount() override;
};

// trunc(factor x a department's total) + base.
class cVYROrdinanceDepartment : public cVYROrdinanceBudgetKind
{
public:
    static constexpr Uint32 kClassID = 0x62f6e7cf;
    static constexpr Uint32 kDepartment = 0x8a416368;
    Sint64 ComputeMonthlyAmount() override;
};

// base + factor x the parks department's total, offered only while the parks cost something.
class cVYROrdinanceParks : public cVYROrdinanceSimple
{
public:
    static constexpr Uint32 kClassID = 0x815b4cef;
    static constexpr Uint32 kDepartment = 0x8a4260a6;
    Sint64 ComputeMonthlyAmount() override;
    bool CheckAvailability() override;
    bool Shutdown() override;

private:
    Sint64 _Total();
    cKWRefPtr<cIVYRParkManager> mpParks;
};

// base + factor x the landfill capacity, offered only with landfill capacity and power.
class cVYROrdinanceLandfill : public cVYROrdinanceSimple
{
public:
    static constexpr Uint32 kClassID = 0x22f6e80c;
    static constexpr Uint32 kPowerKind = 3;
    bool Init() override;
    bool Shutdown() override;
    Sint64 ComputeMonthlyAmount() override;
    bool CheckAvailability() override;

private:
    Uint32 _Capacity();
    cKWRefPtr<cIVYRLandfillDeveloper> mpLandfill;
    cKWRefPtr<cIVYRPowerSimulator> mpPower;
};

// The base amount alone; switching it off demolishes the lots of its kind.
class cVYROrdinanceDemolishing : public cVYROrdinanceSimple
{
public:
    static constexpr Uint32 kClassID = 0xa0d07129;
    static constexpr Uint32 kLotKind = 0x033a0000;
    static constexpr Uint32 kInputControl = 0x88f154fb;
    Sint64 ComputeMonthlyAmount() override { return GetBaseMonthlyAmount(); }
    bool SetOn(bool on) override;
};

// Offered only while the police keep entries; the reference stays until destruction.
class cVYROrdinancePolice : public cVYROrdinanceSimple
{
public:
    static constexpr Uint32 kClassID = 0x62bf1db9;
    bool CheckAvailability() override;

private:
    cKWRefPtr<cIVYRPoliceSimulator> mpPolice;
};

// trunc(factor x the garbage department's total) + base, offered only while the pollution
// figure is above 0.
class cVYROrdinancePollution : public cVYROrdinanceBudgetKind
{
public:
    static constexpr Uint32 kClassID = 0x42bf1e18;
    static constexpr Uint32 kDepartment = 0x6a42a8f5;
    Sint64 ComputeMonthlyAmount() override;
    bool CheckAvailability() override;
    bool Shutdown() override;

private:
    cKWRefPtr<cIVYRPollutionSimulator> mpPollution;
};
