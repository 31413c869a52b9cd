#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cIVYROrdinance;

constexpr Uint32 kVYROrdinanceSimulatorIID = 0x41193c3a;

// The ordinance simulator, as the budget books it and the demand weighs its effects.
class cIVYROrdinanceSimulator : public cIVYRCitySubsystem
{
public:
    // The product of the enacted ordinances' values of the property; 1.0 without one.
    virtual Float32 GetEffectProduct(Uint32 propertyId, Uint32 index) = 0;
    // The sum of the enacted ordinances' integer values of the property; 0 without one.
    virtual Sint32 GetEffectSum(Uint32 propertyId, Uint32 index) = 0;
    // The month's income from ordinances and expense for them.
    virtual Sint64 GetMonthlyIncome() const = 0;
    virtual Sint64 GetMonthlyExpense() const = 0;
    // The enacted ordinances in id order: up to *count ids are written and *count set to their
    // number; answers how many are enacted.
    virtual Uint32 GetOnOrdinances(Uint32*, Uint32* count)
    {
        *count = 0;
        return 0;
    }
    // No reference added; null when none has the id.
    virtual cIVYROrdinance* GetOrdinance(Uint32) { return nullptr; }
};
