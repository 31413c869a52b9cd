#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRBudgetSimulatorIID = 0x6772bd23;

// The city's funds, as zoning pays for itself.
class cIVYRBudgetSimulator : public cIVYRCitySubsystem
{
public:
    virtual Sint64 GetTotalFunds() const = 0;
    // A positive amount succeeds only when the funds cover it; 0 always succeeds; a negative
    // amount is credited.
    virtual bool SpendFunds(Sint64 amount) = 0;
    // Whether SpendFunds would succeed; never charges.
    virtual bool CanSpendFunds(Sint64 amount) const = 0;
};
