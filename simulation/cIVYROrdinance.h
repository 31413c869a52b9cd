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
    virtual bool Init() { return true; }
    virtual bool Shutdown() { return true; }
    // Positive amounts are income, the others expenses.
    virtual Sint64 ComputeMonthlyAmount() { return 0; }
    virtual Uint32 GetID() const { return 0; }
    virtual const cIKWString* GetName() const { return nullptr; }
    virtual const cIKWString* GetDescription() const { return nullptr; }
    virtual Uint32 GetFirstYear() const { return 0; }
    virtual const Float32* GetAuxiliaryFactor() const { return nullptr; }
    virtual Sint64 GetEnactFee() const { return 0; }
    virtual Sint64 GetRepealFee() const { return 0; }
    virtual Sint64 GetBaseMonthlyAmount() const { return 0; }
    virtual Float32 GetMonthlyFactor() const { return 0; }
    virtual Uint32 GetAuxiliaryValue() const { return 0; }
    // Its own properties, falling back to its exemplar's; no reference added.
    virtual cIKWPropertyHolder* GetPropertyHolder() = 0;
    virtual bool IsAvailable() const { return false; }
    // Available and enacted.
    virtual bool IsOn() const { return false; }
    virtual bool IsEnabled() const { return false; }
    virtual Sint64 GetCurrentMonthlyAmount() const { return 0; }
    // The kind's availability test.
    virtual bool CheckAvailability() { return false; }
    virtual bool GetGroupFlag() const { return false; }
    virtual bool UpdateMonthlyAmount() { return true; }
    // Also zeroes the month's amount.
    virtual bool SetAvailable(bool) { return true; }
    // Switches with the fee's effect on the month's amount.
    virtual bool SetOn(bool) { return true; }
    virtual bool SetEnabled(bool) { return true; }
    virtual bool SetAvailableFlag(bool) { return true; }
    virtual bool SetOnFlag(bool) { return true; }
    virtual bool SetCurrentMonthlyAmount(Sint64) { return true; }
    virtual bool SetResourceKey(const cKWPersistResourceKey&) { return true; }
    virtual bool LoadFromExemplar(const cKWPersistResourceKey&) { return false; }
};
