#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cIKWString;
class cIVYROrdinance;

constexpr Uint32 kVYROrdinanceSimulatorIID = 0x41193c3a;

// The ordinances of the city: offered, enacted and repealed through it, booked by the budget,
// and read by the simulators that weigh their effects. The operations past the budget's and the
// effects' answer as a city without ordinances, so that stand-ins need only what they are asked
// for.
class cIVYROrdinanceSimulator : public cIVYRCitySubsystem
{
public:
    // Files the ordinance under its id, announcing its offer and enactment again.
    virtual bool AddOrdinance(cIVYROrdinance*) = 0;
    virtual bool RemoveOrdinance(cIVYROrdinance*) = 0;
    virtual bool IsOrdinanceAvailable(Uint32) = 0;
    virtual bool IsOrdinanceOn(Uint32) = 0;
    virtual bool CanEnactOrdinance(Uint32) = 0;
    virtual bool SetOrdinanceAvailable(Uint32, bool) = 0;
    virtual Uint32 GetAvailableOrdinanceCount() = 0;
    // The lists in id order: up to *count ids are written and *count set to their number; each
    // answers how many qualify.
    virtual Uint32 GetAvailableOrdinances(Uint32*, Uint32* count) = 0;
    // Enacts or repeals, charging the fee.
    virtual bool SetOrdinanceOn(Uint32, bool) = 0;
    virtual Uint32 GetOnOrdinanceCount() = 0;
    virtual Uint32 GetOnOrdinances(Uint32*, Uint32* count) = 0;
    virtual bool IsOrdinanceEnabled(Uint32) = 0;
    virtual bool SetOrdinanceEnabled(Uint32, bool) = 0;
    virtual Uint32 GetAllOrdinances(Uint32*, Uint32* count) = 0;
    virtual Uint32 GetOrdinanceIDByName(const cIKWString&) = 0;
    // No reference added; null when none has the id.
    virtual cIVYROrdinance* GetOrdinance(Uint32) = 0;
    // Names compare without letter case.
    virtual cIVYROrdinance* FindOrdinanceByName(const cIKWString&) = 0;
    // The month's expense for ordinances and income from them.
    virtual Sint64 GetMonthlyExpenses() const = 0;
    virtual Sint64 GetMonthlyIncome() const = 0;
    // The sum of the enacted ordinances' integer values of the property; 0 without one.
    virtual Sint32 SumOrdinanceProperty(Uint32 propertyId, Uint32 index) = 0;
    // The product of the enacted ordinances' values of the property; 1.0 without one.
    virtual Float32 MultiplyOrdinanceProperty(Uint32 propertyId, Uint32 index) = 0;

    // The names the simulators call the effect queries and the expense by.
    Float32 GetEffectProduct(Uint32 propertyId, Uint32 index)
    {
        return MultiplyOrdinanceProperty(propertyId, index);
    }
    Sint32 GetEffectSum(Uint32 propertyId, Uint32 index)
    {
        return SumOrdinanceProperty(propertyId, index);
    }
    Sint64 GetMonthlyExpense() const { return GetMonthlyExpenses(); }
};
