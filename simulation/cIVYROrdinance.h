#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

class cIKWPropertyHolder;
class cIKWString;
class cKWPersistResourceKey;

constexpr Uint32 kVYROrdinanceIID = 0xaa5e2247;
// The plain ordinance's class id, answered as an interface id too: the simulator creates every
// kind asking for it.
constexpr Uint32 kVYROrdinanceSimpleCID = 0x8bd4fc74;

// One ordinance of the city: its tuning from its exemplar, its availability, whether it is
// enacted, and its amount of the month. The operations past the property set answer as an
// ordinance that is never offered, so that stand-ins need only what they are asked for.
class cIVYROrdinance : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Positive amounts are income, the others expenses.
    virtual Sint64 ComputeMonthlyAmount() = 0;
    virtual Uint32 GetID() const = 0;
    virtual const cIKWString* GetName() const = 0;
    virtual const cIKWString* GetDescription() const = 0;
    virtual Uint32 GetFirstYear() const = 0;
    virtual const Float32* GetAuxiliaryFactor() const = 0;
    virtual Sint64 GetEnactFee() const = 0;
    virtual Sint64 GetRepealFee() const = 0;
    virtual Sint64 GetBaseMonthlyAmount() const = 0;
    virtual Float32 GetMonthlyFactor() const = 0;
    virtual Uint32 GetAuxiliaryValue() const = 0;
    // Its own properties, falling back to its exemplar's; no reference added.
    virtual cIKWPropertyHolder* GetPropertyHolder() = 0;
    virtual bool IsAvailable() const = 0;
    // Available and enacted.
    virtual bool IsOn() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual Sint64 GetCurrentMonthlyAmount() const = 0;
    // The kind's availability test.
    virtual bool CheckAvailability() = 0;
    virtual bool GetGroupFlag() const = 0;
    virtual bool UpdateMonthlyAmount() = 0;
    // Also zeroes the month's amount.
    virtual bool SetAvailable(bool) = 0;
    // Switches with the fee's effect on the month's amount.
    virtual bool SetOn(bool) = 0;
    virtual bool SetEnabled(bool) = 0;
    virtual bool SetAvailableFlag(bool) = 0;
    virtual bool SetOnFlag(bool) = 0;
    virtual bool SetCurrentMonthlyAmount(Sint64) = 0;
    virtual bool SetResourceKey(const cKWPersistResourceKey&) = 0;
    virtual bool LoadFromExemplar(const cKWPersistResourceKey&) = 0;
};
